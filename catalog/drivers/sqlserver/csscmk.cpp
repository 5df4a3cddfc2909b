// csscmk - rules, defaults and checks of the SQL Server drivers (module
// csscm80k), as far as they are built: the rule and default lists (LLst,
// CSSGETRULELIST; ELst, CSSGETDFLTLIST), the internalise members, which
// have nothing to move, and the data definition members (DdlCHK writes the
// check's NoRepl; rules and defaults have no part of their own).
#include "cssmint.h"

int16_t MssLLst(CSS_HCONN hCtlgConn, CSS_LLCtlRec* q)
{
    MssCall c('k', "LLst", "Get RuleList Failure", hCtlgConn);
    return MssNameList(c, "CSSGETRULELIST", MSS_LLTSQC, MSS_LLTREC, "Rule", q->pDBA, q->hListHeap, &q->pRuleList,
                       &q->NumRecs, q->CidName, q->RuleName, q->SelMode);
}

int16_t MssELst(CSS_HCONN hCtlgConn, CSS_ELCtlRec* q)
{
    MssCall c('k', "ELst", "Get DefaultList Failure", hCtlgConn);
    return MssNameList(c, "CSSGETDFLTLIST", MSS_ELTSQC, MSS_ELTREC, "Default", q->pDBA, q->hListHeap, &q->pDfltList,
                       &q->NumRecs, q->CidName, q->DfltName, q->SelMode);
}

namespace {

// The members that only trace: "%s.%s" with the creator and the name.
template <class R>
int16_t Traced(const char* suffix, const R* r)
{
    MssCall c('k', suffix, "", nullptr);
    MssEntry(c, __LINE__, "%s.%s", r && r->pCid && r->pCid->pCIDName ? r->pCid->pCIDName : "",
             r && r->pName ? r->pName : "");
    return MssSuccess(c, __LINE__, "Success");
}

void CheckEntry(MssCall& c, const s_CSSInt_Chk* k)
{
    const s_CSS_IntTbl* t = k ? k->pTbl : nullptr;
    MssEntry(c, __LINE__, "%s.%s.%s", t && t->pTblName ? t->pTblName : "", k && k->pCidName ? k->pCidName : "",
             k && k->pName ? k->pName : "");
}

}  // namespace

int16_t MssIntCHK(s_CSSInt_Chk* k, CSS_CheckSet*, int16_t)
{
    MssCall c('k', "IntCHK", "", nullptr);
    CheckEntry(c, k);
    return MssSuccess(c, __LINE__, "Success");
}

int16_t MssDdlCHK(s_CSSInt_Chk* k, s_CSSDDL_Check* obj, int16_t)
{
    MssCall c('k', "DdlCHK", "", nullptr);
    CheckEntry(c, k);
    // 6.5 keeps no replication option.
    if (k && obj && !c.R.Mss65)
        obj->DbmsData.Area[0] = static_cast<uint8_t>(k->NoRepl ? 'Y' : 'N');
    return MssSuccess(c, __LINE__, "Success");
}

int16_t MssIntRUL(s_CSSIntRul* r, s_CSS_RuleRec*, int16_t)
{
    return Traced("IntRUL", r);
}

int16_t MssIntDFT(s_CSSIntDft* d, s_CSS_DfltRec*, int16_t)
{
    return Traced("IntDFT", d);
}

int16_t MssDdlRUL(s_CSSIntRul* r, s_CSSDDL_Rule*, int16_t)
{
    return Traced("DdlRUL", r);
}

int16_t MssDdlDFT(s_CSSIntDft* d, s_CSSDDL_Default*, int16_t)
{
    return Traced("DdlDFT", d);
}
