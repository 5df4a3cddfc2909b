// csscmnop - the members without action of the SQL Server drivers: aliases
// and synonyms (module csscm80a), sequences (csscm80q), which SQL Server does
// not keep, and the storage objects other than segments (csscm80m). Each
// traces its entry and exit and answers 0.
#include "cssmint.h"

namespace {

const char* CidOf(const s_CSS_IntCID* cid)
{
    return cid && cid->pCIDName ? cid->pCIDName : "";
}

int16_t NoOp(char family, const char* suffix, const char* cid, const char* name, bool entry = true)
{
    MssCall c(family, suffix, "", nullptr);
    if (entry)
        MssEntry(c, __LINE__, "%s.%s", cid ? cid : "", name ? name : "");
    return MssSuccess(c, __LINE__, "Success");
}

template <class T>
int16_t Named(char family, const char* suffix, const T* rec)
{
    return NoOp(family, suffix, rec ? CidOf(rec->pCid) : "", rec && rec->pName ? rec->pName : "");
}

int16_t IntALS(s_CSSIntAls* r, s_CSS_SynRec*, int16_t) { return Named('a', "IntALS", r); }
int16_t DdlALS(s_CSSIntAls* r, s_CSSDDL_Alias*, int16_t) { return Named('a', "DdlALS", r); }
int16_t IntSYN(s_CSSIntSyn* r, s_CSS_SynRec*, int16_t) { return Named('a', "IntSYN", r); }
int16_t DdlSYN(s_CSSIntSyn* r, s_CSSDDL_Synonym*, int16_t) { return Named('a', "DdlSYN", r); }
int16_t IntSEQ(s_CSSIntSeq* r, CSS_SeqRec*, int16_t) { return Named('q', "IntSEQ", r); }
int16_t DdlSEQ(s_CSSIntSeq* r, s_CSSDDL_Sequence*, int16_t) { return Named('q', "DdlSEQ", r); }

// The table space member names the request's creator and name; the cluster,
// node group, storage group, rollback and buffer pool records are not kept
// by catalog services, so those members have no names to trace.
int16_t IntTSP(void*, CSS_TspRec* q, int16_t) { return NoOp('m', "IntTSP", q ? q->Cid : "", q ? q->Name : ""); }
int16_t DdlTSP(void*, void*, int16_t) { return NoOp('m', "DdlTSP", "", "", false); }
template <int N>
int16_t Storage(void*, void*, int16_t)
{
    static const char* const names[] = {"IntCLS", "DdlCLS", "IntNOD", "DdlNOD", "IntSTG",
                                        "DdlSTG", "IntROL", "DdlROL", "IntBUF", "DdlBUF"};
    return NoOp('m', names[N], "", "");
}

template <class F, class G>
void Put(F& slot, G fn, bool bind)
{
    slot = bind ? fn : nullptr;
}

}  // namespace

void MssFillNoOps(CSS_DBMSFvec* v, bool b)
{
    Put(v->pCssIntALSProc, IntALS, b);
    Put(v->pCssDdlALSProc, DdlALS, b);
    Put(v->pCssIntSYNProc, IntSYN, b);
    Put(v->pCssDdlSYNProc, DdlSYN, b);
    Put(v->pCssIntSEQProc, IntSEQ, b);
    Put(v->pCssDdlSEQProc, DdlSEQ, b);
    Put(v->pCssIntTSPProc, IntTSP, b);
    Put(v->pCssDdlTSPProc, DdlTSP, b);
    Put(v->pCssIntCLSProc, Storage<0>, b);
    Put(v->pCssDdlCLSProc, Storage<1>, b);
    Put(v->pCssIntNODProc, Storage<2>, b);
    Put(v->pCssDdlNODProc, Storage<3>, b);
    Put(v->pCssIntSTGProc, Storage<4>, b);
    Put(v->pCssDdlSTGProc, Storage<5>, b);
    Put(v->pCssIntROLProc, Storage<6>, b);
    Put(v->pCssDdlROLProc, Storage<7>, b);
    Put(v->pCssIntBUFProc, Storage<8>, b);
    Put(v->pCssDdlBUFProc, Storage<9>, b);
}
