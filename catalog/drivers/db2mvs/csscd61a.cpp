// csscd61a - the alias members of the DB2 for MVS driver: GSyn, the target
// of one alias (request 29: its creator and name, its location when it lies
// elsewhere, its kind); YLst, the aliases matching a creator and a name,
// each exact or a pattern (request 30); DdlALS, the alias's location into
// its data definition. Synonyms are neither read nor listed here.
#include "cssd2int.h"
#include "csscd61v.h"
#include "cssd2mv.h"
#include "cssobj.h"

namespace {

const char* Str(const char* s) { return s ? s : ""; }

}  // namespace

int16_t MvsGSyn(CSS_HCONN hCtlgConn, s_CSS_SynRec* pBSyn)
{
    MvsOp op(MVS_M_GSYN);
    MvsEntry(op, __LINE__, "%s.%s.%s", pBSyn->pDBA ? Str(pBSyn->pDBA->pName) : "", pBSyn->Owner, pBSyn->Name);
    if (pBSyn->SubType != 'A') {
        // Not an alias: no catalog read, the thread's error area as it was.
        if (KqtTrcExitOn(&op.Fr.f))
            KqtTrc(&op.Fr.f, op.Site, "STDX", __LINE__, "MyRet=%hd", CSSERR_CACHENOTFND);
        return op.Fr.Result(CSSERR_CACHENOTFND);
    }
    if (const char* why = MvsNamesRefused(pBSyn->Owner, pBSyn->Name, 0, 0))
        return MvsRefuse(op, __LINE__, pBSyn->Owner, pBSyn->Name, why);
    return MvsExit(op, MvsESql(hCtlgConn, reinterpret_cast<uint8_t*>(pBSyn), MVS_RQ_GSYN), __LINE__);
}

int16_t MvsYLst(CSS_HCONN hCtlgConn, s_CSS_YLCtlRec* pSynLst)
{
    MvsOp op(MVS_M_YLST);
    op.Title = MvsDiff().YLstTitle;
    MvsEntry(op, __LINE__, "Cid=%s Syn=%s", pSynLst->CidName, pSynLst->SynName);
    if (const char* why = MvsNamesRefused(pSynLst->CidName, pSynLst->SynName, pSynLst->SelMode, 3))
        return MvsRefuse(op, __LINE__, pSynLst->CidName, pSynLst->SynName, why);
    return MvsExit(op, MvsESql(hCtlgConn, reinterpret_cast<uint8_t*>(pSynLst), MVS_RQ_YLST), __LINE__);
}

int16_t MvsDdlALS(s_CSSIntAls* pInt, s_CSSDDL_Alias* pBld, int16_t /*value*/)
{
    MvsOp op(MVS_M_DDLALS);
    MvsEntry(op, __LINE__, "%s.%s", pInt && pInt->pCid ? Str(pInt->pCid->pCIDName) : "", pInt ? Str(pInt->pName) : "");
    if (pInt && pBld)
        MvsDdlAls(pBld)->pLocation = pInt->pLocation;
    return MvsExit(op, 0, __LINE__);
}
