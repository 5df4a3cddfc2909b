// cssc272a - the aliases of the DB2 UDB driver: one alias with its target
// and the target's kind (GSyn, request 29; DB2 has no synonyms), and the
// aliases matching a creator and a name pattern (YLst, request 30), and
// the hooks of aliases and synonyms.
#include "cssdbint.h"
#include "cssobj.h"

int16_t Db2GSyn(CSS_HCONN hCtlgConn, s_CSS_SynRec* pBSyn)
{
    Db2Op op("cssc272a", "GSyn", "Get Alias Failure");
    Db2Entry(op, __LINE__, "%s.%s.%s", pBSyn->pDBA && pBSyn->pDBA->pName ? pBSyn->pDBA->pName : "", pBSyn->Owner,
             pBSyn->Name);
    if (pBSyn->SubType != 'A')
        return Db2FailKeep(op, DB2_NOT_FOUND, __LINE__);   // no synonyms: the error area stays as it is
    if (int16_t rc = Db2ESql(hCtlgConn, reinterpret_cast<uint8_t*>(pBSyn), DB2_RQ_GSYN))
        return Db2FailKeep(op, rc, __LINE__);
    return Db2Success(op, __LINE__);
}

int16_t Db2YLst(CSS_HCONN hCtlgConn, s_CSS_YLCtlRec* pSynLst)
{
    Db2Op op("cssc272a", "YLst", "Get Alias List Failure");
    Db2Entry(op, __LINE__, "%s.%s", pSynLst->CidName, pSynLst->SynName);
    if (!Db2SelModeOk(op, pSynLst->SelMode))
        return Db2Fail(op, CSSERR_INFO_UNAVAIL, __LINE__);
    if (int16_t rc = Db2ESql(hCtlgConn, reinterpret_cast<uint8_t*>(pSynLst), DB2_RQ_YLST))
        return Db2FailKeep(op, rc, __LINE__);
    return Db2Success(op, __LINE__);
}

// The alias and synonym members with nothing to do.
int16_t Db2IntALS(s_CSSIntAls* pInt, s_CSS_SynRec* /*pBld*/, int16_t /*phase*/)
{
    return Db2HookNamed("cssc272a", "IntALS", __LINE__, pInt);
}

int16_t Db2DdlALS(s_CSSIntAls* pInt, s_CSSDDL_Alias* /*pBld*/, int16_t /*mode*/)
{
    return Db2HookNamed("cssc272a", "DdlALS", __LINE__, pInt);
}

int16_t Db2IntSYN(s_CSSIntSyn* pInt, s_CSS_SynRec* /*pBld*/, int16_t /*phase*/)
{
    return Db2HookNamed("cssc272a", "IntSYN", __LINE__, pInt);
}

int16_t Db2DdlSYN(s_CSSIntSyn* pInt, s_CSSDDL_Synonym* /*pBld*/, int16_t /*mode*/)
{
    return Db2HookNamed("cssc272a", "DdlSYN", __LINE__, pInt);
}
