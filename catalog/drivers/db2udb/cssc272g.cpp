// cssc272g - the triggers and routines of the DB2 UDB driver: a table's
// triggers and one trigger's text (GTri, requests 24 and 25), the routines
// matching a creator and a name (FLst, request 28).
#include "cssdbint.h"
#include "cssobj.h"

namespace {

const char* Or(const char* s) { return s ? s : ""; }

}  // namespace

int16_t Db2GTri(CSS_HCONN hCtlgConn, s_CSS_TrigRec* pBTri)
{
    Db2Op op("cssc272g", "GTri", "Get Trigger Failure");
    const s_CSS_IntTbl* t = pBTri->pTbl;
    const bool list = pBTri->ReqType == 'B';
    const s_CSS_IntTbl* of = list ? t : pBTri->pTri ? pBTri->pTri->pTbl : nullptr;
    const char* alias = of && of->pDBAlias ? Or(of->pDBAlias->pName) : "";
    if (list)
        Db2EntryOf(op, __LINE__, t ? t->pDBAlias : nullptr, t ? t->pCID : nullptr, t ? t->pTblName : nullptr);
    else
        Db2Entry(op, __LINE__, "%s.%s.%s", alias, pBTri->pTri ? Or(pBTri->pTri->pOwner) : "",
                 pBTri->pTri ? Or(pBTri->pTri->pName) : "");
    if (int16_t rc = Db2ESql(hCtlgConn, reinterpret_cast<uint8_t*>(pBTri), list ? DB2_RQ_GTRI : DB2_RQ_TTXT))
        return Db2FailKeep(op, rc, __LINE__);
    return Db2Success(op, __LINE__);
}

int16_t Db2FLst(CSS_HCONN hCtlgConn, s_CSS_FLCtlRec* pPrcLst)
{
    Db2Op op("cssc272g", "FLst", "Get FuncList Failure");
    Db2Entry(op, __LINE__, "%s.%s", pPrcLst->CidName, pPrcLst->PrcName);
    if (!Db2SelModeOk(op, pPrcLst->SelMode))
        return Db2Fail(op, CSSERR_INFO_UNAVAIL, __LINE__);
    if (int16_t rc = Db2ESql(hCtlgConn, reinterpret_cast<uint8_t*>(pPrcLst), DB2_RQ_FLST))
        return Db2FailKeep(op, rc, __LINE__);
    return Db2Success(op, __LINE__);
}

// Definitions ('B') of functions (request 26) and procedures (27); texts
// ('T') are read by requests 32 and 33. Packages: this release has none.
int16_t Db2GPrc(CSS_HCONN hCtlgConn, s_CSS_ProcRec* pBPrc)
{
    Db2Op op("cssc272g", "GPrc", "Get Function Failure");
    Db2Entry(op, __LINE__, "%s.%s.%s", pBPrc->pDBA ? Or(pBPrc->pDBA->pName) : "", pBPrc->Owner, pBPrc->Name);
    const char sub = pBPrc->SubType;
    if (sub != 'F' && sub != 'P')
        return op.Fr.Result(DB2_NOT_FOUND);   // nothing traced or recorded as an error
    int16_t request = -1;
    if (pBPrc->ReqType == 'B')
        request = sub == 'F' ? DB2_RQ_GFUN : DB2_RQ_GPRC;
    else if (pBPrc->ReqType == 'T')
        request = sub == 'F' ? DB2_RQ_FTXT : DB2_RQ_PTXT;
    if (request >= 0)
        if (int16_t rc = Db2ESql(hCtlgConn, reinterpret_cast<uint8_t*>(pBPrc), request))
            return Db2Fail(op, rc, __LINE__);
    return Db2Success(op, __LINE__);
}
