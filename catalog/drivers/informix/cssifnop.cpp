// cssifnop - the internalise and data definition members of the Informix
// drivers that have nothing to do: each traces its entry (the object's
// creator and name where its record has them, a relationship's and a
// check's three names) and its exit and answers 0 without touching its
// arguments. Their modules are those of their object families (cssci92p
// keys, r relationships, k checks, rules and defaults, m storage, a synonyms
// and aliases, g triggers and routines, q sequences, u user types). The
// members every driver has alike come from cssdrvx.h's table.
#include "cssifx.h"
#include "cssdrvx.h"

namespace {

const char* Text(const char* s) { return s ? s : ""; }

int16_t Trace(char family, const char* suffix, const char* cid, const char* name)
{
    IfxCall c(family, suffix, "Update Fields Failure", nullptr);
    IfxEntry(c, __LINE__, "%s.%s", Text(cid), Text(name));
    return IfxSuccess(c, __LINE__);
}

using Nop = CssDrvTraceOnly<Trace>;

int16_t IntPKD(s_CSSIntPK* r, void*, int16_t) { return Trace('p', "IntPKD", r ? r->pCidName : "", r ? r->pName : ""); }
// Members whose entry names three things.
int16_t Trace3(char family, const char* suffix, const char* a, const char* b, const char* c3)
{
    IfxCall c(family, suffix, "Update Fields Failure", nullptr);
    IfxEntry(c, __LINE__, "%s.%s.%s", Text(a), Text(b), Text(c3));
    return IfxSuccess(c, __LINE__);
}
int16_t IntREL(s_CSS_Rel_Link* l, CSS_Cid_RelEnt*, int16_t)
{
    return l ? Trace3('r', "IntREL", l->pRelOwner, l->pDepTblName, l->pRelName) : Trace3('r', "IntREL", "", "", "");
}
int16_t IntCHK(s_CSSInt_Chk* r, CSS_CheckSet*, int16_t)
{
    if (!r)
        return Trace3('k', "IntCHK", "", "", "");
    return Trace3('k', "IntCHK", r->pTbl ? r->pTbl->pTblName : "", r->pCidName, r->pName);
}
int16_t IntTRI(s_CSS_IntTri* r, s_CSS_TrigSet*, int16_t) { return Trace('g', "IntTRI", r ? Text(r->pOwner) : "", r ? Text(r->pName) : ""); }
int16_t DdlTSP(void*, void*, int16_t) { return Trace('m', "DdlTSP", "", ""); }

}  // namespace

void IfxFillTraceOnly(CSS_DBMSFvec* v, bool b)
{
    CssDrvSet(v->pCssIntPKDProc, IntPKD, b);
    CssDrvSet(v->pCssIntRELProc, IntREL, b);
    CssDrvSet(v->pCssIntCHKProc, IntCHK, b);
    CssDrvSet(v->pCssIntRULProc, Nop::IntRUL, b);
    CssDrvSet(v->pCssDdlRULProc, Nop::DdlRUL, b);
    CssDrvSet(v->pCssIntDFTProc, Nop::IntDFT, b);
    CssDrvSet(v->pCssDdlDFTProc, Nop::DdlDFT, b);
    CssDrvSet(v->pCssIntALSProc, Nop::IntALS, b);
    CssDrvSet(v->pCssDdlALSProc, Nop::DdlALS, b);
    CssDrvSet(v->pCssIntSYNProc, Nop::IntSYN, b);
    CssDrvSet(v->pCssIntTRIProc, IntTRI, b);
    CssDrvSet(v->pCssIntPRCProc, Nop::IntPRC, b);
    CssDrvSet(v->pCssDdlPRCProc, Nop::DdlPRC, b);
    CssDrvSet(v->pCssIntFUNProc, Nop::IntFUN, b);
    CssDrvSet(v->pCssDdlFUNProc, Nop::DdlFUN, b);
    CssDrvSet(v->pCssIntPKGProc, Nop::IntPKG, b);
    CssDrvSet(v->pCssDdlPKGProc, Nop::DdlPKG, b);
    CssDrvSet(v->pCssIntSEQProc, Nop::IntSEQ, b);
    CssDrvSet(v->pCssDdlSEQProc, Nop::DdlSEQ, b);
    CssDrvSet(v->pCssIntUDTProc, Nop::IntUDT, b);
    CssDrvSet(v->pCssDdlUDTProc, Nop::DdlUDT, b);
    CssDrvSet(v->pCssDdlTSPProc, DdlTSP, b);
    CssDrvSetStorage<Nop>(v, b);
}
