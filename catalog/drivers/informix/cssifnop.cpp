// cssifnop - the internalise and data definition members of the Informix
// drivers that have nothing to do: each traces its entry (the object's
// creator and name where its record has them) and its exit and answers 0
// without touching its arguments. Their modules are those of their object
// families (cssci92p keys, r relationships, k checks, rules and defaults,
// m storage, a synonyms and aliases, g triggers and routines, q sequences,
// u user types).
#include "cssifx.h"

namespace {

int16_t Trace(char family, const char* suffix, const char* cid, const char* name)
{
    IfxCall c(family, suffix, "Update Fields Failure", nullptr);
    IfxEntry(c, __LINE__, "%s.%s", cid ? cid : "", name ? name : "");
    return IfxSuccess(c, __LINE__);
}

const char* CidOf(const s_CSS_IntCID* cid) { return cid && cid->pCIDName ? cid->pCIDName : ""; }

// Records that name their creator (a cached creator) and their name.
template <class T>
int16_t Named(char family, const char* suffix, const T* r)
{
    return Trace(family, suffix, r ? CidOf(r->pCid) : "", r && r->pName ? r->pName : "");
}

int16_t IntPKD(s_CSSIntPK* r, void*, int16_t) { return Trace('p', "IntPKD", r ? r->pCidName : "", r ? r->pName : ""); }
int16_t IntREL(s_CSS_Rel_Link*, CSS_Cid_RelEnt*, int16_t) { return Trace('r', "IntREL", "", ""); }
int16_t IntCHK(s_CSSInt_Chk* r, CSS_CheckSet*, int16_t) { return Trace('k', "IntCHK", r ? r->pCidName : "", r ? r->pName : ""); }
int16_t IntRUL(s_CSSIntRul* r, s_CSS_RuleRec*, int16_t) { return Named('k', "IntRUL", r); }
int16_t DdlRUL(s_CSSIntRul* r, s_CSSDDL_Rule*, int16_t) { return Named('k', "DdlRUL", r); }
int16_t IntDFT(s_CSSIntDft* r, s_CSS_DfltRec*, int16_t) { return Named('k', "IntDFT", r); }
int16_t DdlDFT(s_CSSIntDft* r, s_CSSDDL_Default*, int16_t) { return Named('k', "DdlDFT", r); }
int16_t IntALS(s_CSSIntAls* r, s_CSS_SynRec*, int16_t) { return Named('a', "IntALS", r); }
int16_t DdlALS(s_CSSIntAls* r, s_CSSDDL_Alias*, int16_t) { return Named('a', "DdlALS", r); }
int16_t IntSYN(s_CSSIntSyn* r, s_CSS_SynRec*, int16_t) { return Named('a', "IntSYN", r); }
int16_t IntTRI(s_CSS_IntTri* r, s_CSS_TrigSet*, int16_t) { return Trace('g', "IntTRI", "", r ? r->pName : ""); }
int16_t IntPRC(s_CSSIntPrc* r, s_CSS_ProcRec*, int16_t) { return Named('g', "IntPRC", r); }
int16_t DdlPRC(s_CSSIntPrc* r, s_CSSDDL_Procedure*, int16_t) { return Named('g', "DdlPRC", r); }
int16_t IntFUN(s_CSSIntFun* r, s_CSS_ProcRec*, int16_t) { return Named('g', "IntFUN", r); }
int16_t DdlFUN(s_CSSIntFun* r, s_CSSDDL_Function*, int16_t) { return Named('g', "DdlFUN", r); }
int16_t IntPKG(s_CSSIntPkg* r, s_CSS_ProcRec*, int16_t) { return Named('g', "IntPKG", r); }
int16_t DdlPKG(s_CSSIntPkg* r, s_CSSDDL_Package*, int16_t) { return Named('g', "DdlPKG", r); }
int16_t IntSEQ(s_CSSIntSeq* r, CSS_SeqRec*, int16_t) { return Named('q', "IntSEQ", r); }
int16_t DdlSEQ(s_CSSIntSeq* r, s_CSSDDL_Sequence*, int16_t) { return Named('q', "DdlSEQ", r); }
int16_t IntUDT(s_CSSIntUdt* r, CSS_UdtRec*, int16_t) { return Named('u', "IntUDT", r); }
int16_t DdlUDT(s_CSSIntUdt* r, s_CSSDDL_Datatype*, int16_t) { return Named('u', "DdlUDT", r); }

// The storage members that have no records of their own.
template <int N>
int16_t Storage(void*, void*, int16_t)
{
    static const char* const names[] = {"DdlTSP", "IntCLS", "DdlCLS", "IntNOD", "DdlNOD", "IntSTG",
                                        "DdlSTG", "IntROL", "DdlROL", "IntBUF", "DdlBUF"};
    return Trace('m', names[N], "", "");
}

template <class F, class G>
void Put(F& slot, G fn, bool bind)
{
    slot = bind ? fn : nullptr;
}

}  // namespace

void IfxFillTraceOnly(CSS_DBMSFvec* v, bool b)
{
    Put(v->pCssIntPKDProc, IntPKD, b);
    Put(v->pCssIntRELProc, IntREL, b);
    Put(v->pCssIntCHKProc, IntCHK, b);
    Put(v->pCssIntRULProc, IntRUL, b);
    Put(v->pCssDdlRULProc, DdlRUL, b);
    Put(v->pCssIntDFTProc, IntDFT, b);
    Put(v->pCssDdlDFTProc, DdlDFT, b);
    Put(v->pCssIntALSProc, IntALS, b);
    Put(v->pCssDdlALSProc, DdlALS, b);
    Put(v->pCssIntSYNProc, IntSYN, b);
    Put(v->pCssIntTRIProc, IntTRI, b);
    Put(v->pCssIntPRCProc, IntPRC, b);
    Put(v->pCssDdlPRCProc, DdlPRC, b);
    Put(v->pCssIntFUNProc, IntFUN, b);
    Put(v->pCssDdlFUNProc, DdlFUN, b);
    Put(v->pCssIntPKGProc, IntPKG, b);
    Put(v->pCssDdlPKGProc, DdlPKG, b);
    Put(v->pCssIntSEQProc, IntSEQ, b);
    Put(v->pCssDdlSEQProc, DdlSEQ, b);
    Put(v->pCssIntUDTProc, IntUDT, b);
    Put(v->pCssDdlUDTProc, DdlUDT, b);
    Put(v->pCssDdlTSPProc, Storage<0>, b);
    Put(v->pCssIntCLSProc, Storage<1>, b);
    Put(v->pCssDdlCLSProc, Storage<2>, b);
    Put(v->pCssIntNODProc, Storage<3>, b);
    Put(v->pCssDdlNODProc, Storage<4>, b);
    Put(v->pCssIntSTGProc, Storage<5>, b);
    Put(v->pCssDdlSTGProc, Storage<6>, b);
    Put(v->pCssIntROLProc, Storage<7>, b);
    Put(v->pCssDdlROLProc, Storage<8>, b);
    Put(v->pCssIntBUFProc, Storage<9>, b);
    Put(v->pCssDdlBUFProc, Storage<10>, b);
}
