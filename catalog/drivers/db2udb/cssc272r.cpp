// cssc272r - the relationship operations of the DB2 UDB driver: the
// relationships of a creator from either end (GRel, request 7), the key
// columns of one relationship (GCon, request 8), the foreign key list by
// exact or pattern names (RLst, request 11) and the rule letters of a
// relationship's data definition object (DdlREL); the internalise hook
// (IntREL).
#include "cssdbint.h"
#include "cssddl.h"
#include "cssrel.h"

namespace {

const char* AliasOf(const s_CSS_IntDBAlias* a) { return a && a->pName ? a->pName : ""; }
const char* CidOf(const s_CSS_IntCID* c) { return c && c->pCIDName ? c->pCIDName : ""; }
const char* TblOf(const s_CSS_IntTbl* t) { return t && t->pTblName ? t->pTblName : ""; }

}  // namespace

int16_t Db2GRel(CSS_HCONN hCtlgConn, CSS_Cid_RelSet* pRel)
{
    Db2Op op("cssc272r", "GRel", "RelLink Failure");
    Db2Entry(op, __LINE__, "%s.%s", AliasOf(pRel->pDBA), pRel->pCIDName ? pRel->pCIDName : "");
    if (int16_t rc = Db2ESql(hCtlgConn, reinterpret_cast<uint8_t*>(pRel), DB2_RQ_GREL))
        return Db2Fail(op, rc, __LINE__);
    return Db2Success(op, __LINE__);
}

int16_t Db2GCon(CSS_HCONN hCtlgConn, CSS_RelConSet* pCon)
{
    Db2Op op("cssc272r", "GCon", "Constraint Failure");
    Db2Entry(op, __LINE__, "%s.%s.%s %s.%s", AliasOf(pCon->pDBA), CidOf(pCon->pPCID), TblOf(pCon->pPTBL),
             CidOf(pCon->pDCID), TblOf(pCon->pDTBL));
    if (int16_t rc = Db2ESql(hCtlgConn, reinterpret_cast<uint8_t*>(pCon), DB2_RQ_GCON))
        return Db2Fail(op, rc, __LINE__);
    // The sections give the key position of each column: catalog services
    // finds the columns in their tables by name.
    pCon->CType = 1;
    return Db2Success(op, __LINE__);
}

int16_t Db2RLst(CSS_HCONN hCtlgConn, CSS_RLCtlRec* pRelLst)
{
    Db2Op op("cssc272r", "RLst", "RelList Failure");
    Db2Entry(op, __LINE__, "%s.%s.%s", pRelLst->CidName, pRelLst->TblName, pRelLst->RelName);
    if (pRelLst->SelMode < 0 || pRelLst->SelMode > 7) {
        op.Td()->Edata.ExtCode = CSSERR_INFO_UNAVAIL;
        return Db2Fail(op, CSSERR_INFO_UNAVAIL, __LINE__);
    }
    if (int16_t rc = Db2ESql(hCtlgConn, reinterpret_cast<uint8_t*>(pRelLst), DB2_RQ_RLST))
        return Db2Fail(op, rc, __LINE__);
    return Db2Success(op, __LINE__);
}

int16_t Db2DdlREL(s_CSS_Rel_Link* pLnk, s_CSSDDL_RelKey* pBld, int16_t /*mode*/)
{
    Db2Op op("cssc272r", "DdlREL", "Update Fields Failure");
    Db2Entry(op, __LINE__, "%s.%s", pLnk && pLnk->pRelOwner ? pLnk->pRelOwner : "", pLnk && pLnk->pDepTblName ? pLnk->pDepTblName : "");
    if (pLnk && pBld) {
        static_assert(sizeof(s_Db2CS72_Rel) <= sizeof pBld->DbmsData.Area);
        auto* d = reinterpret_cast<s_Db2CS72_Rel*>(pBld->DbmsData.Area);
        d->DeleteRule = static_cast<char>(pLnk->DeleteRule);
        d->UpdateRule = static_cast<char>(pLnk->UpdateRule);
    }
    return Db2Success(op, __LINE__);
}

// A relationship read into the cache needs nothing of the driver.
int16_t Db2IntREL(s_CSS_Rel_Link* pLnk, CSS_Cid_RelEnt* /*pBld*/, int16_t /*phase*/)
{
    return Db2Hook("cssc272r", "IntREL", __LINE__, "%s.%s", pLnk && pLnk->pRelOwner ? pLnk->pRelOwner : "",
                   pLnk && pLnk->pDepTblName ? pLnk->pDepTblName : "");
}
