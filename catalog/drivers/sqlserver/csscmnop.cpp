// csscmnop - the members without action of the SQL Server drivers: aliases
// and synonyms (module csscm80a), sequences (csscm80q), which SQL Server does
// not keep, the storage objects other than segments (csscm80m), and the
// internalise and data definition members of routines (g), rules and
// defaults (k) and user types (u). Each traces its entry and exit and
// answers 0; the members every driver has alike come from cssdrvx.h's table.
#include "cssmint.h"

int16_t MssTrace(char family, const char* suffix, const char* cid, const char* name)
{
    MssCall c(family, suffix, "", nullptr);
    MssEntry(c, __LINE__, "%s.%s", cid ? cid : "", name ? name : "");
    return MssSuccess(c, __LINE__, "Success");
}

namespace {

// The table space member names the request's creator and name; its data
// definition member traces no entry.
int16_t IntTSP(void*, CSS_TspRec* q, int16_t) { return MssTrace('m', "IntTSP", q ? q->Cid : "", q ? q->Name : ""); }
int16_t DdlTSP(void*, void*, int16_t)
{
    MssCall c('m', "DdlTSP", "", nullptr);
    return MssSuccess(c, __LINE__, "Success");
}

}  // namespace

void MssFillNoOps(CSS_DBMSFvec* v, bool b)
{
    CssDrvSet(v->pCssIntALSProc, MssNop::IntALS, b);
    CssDrvSet(v->pCssDdlALSProc, MssNop::DdlALS, b);
    CssDrvSet(v->pCssIntSYNProc, MssNop::IntSYN, b);
    CssDrvSet(v->pCssDdlSYNProc, MssNop::DdlSYN, b);
    CssDrvSet(v->pCssIntSEQProc, MssNop::IntSEQ, b);
    CssDrvSet(v->pCssDdlSEQProc, MssNop::DdlSEQ, b);
    CssDrvSet(v->pCssIntTSPProc, IntTSP, b);
    CssDrvSet(v->pCssDdlTSPProc, DdlTSP, b);
    CssDrvSetStorage<MssNop>(v, b);
}
