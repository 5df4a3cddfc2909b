// cssc272i - the index operations of the DB2 UDB driver: a table's indexes
// with their key columns (GIdx, request 4), the database's index list by
// kind with its exclusions (ILst, request 20), the storage values moved into
// the cached index (IntIDX) and into its data definition object (DdlIDX),
// and the unique key's data definition hook (DdlUNQ). IntIDX and DdlIDX
// take what the bound release's catalog gives of an index: 7.20's storage
// values, 5.20's percent free alone, nothing in 5.00.
#include "cssdbint.h"
#include "cssddl.h"
#include "cssobj.h"

namespace {

const char* CidOf(const s_CSS_IntTbl* t) { return t && t->pCID && t->pCID->pCIDName ? t->pCID->pCIDName : ""; }

// The entry text of the index hooks: "creator.table.index".
void IndexEntry(Db2Op& op, int32_t line, const s_CSSIntIdx* x)
{
    const s_CSS_IntTbl* t = x ? x->pTbl : nullptr;
    Db2Entry(op, line, "%s.%s.%s", CidOf(t), t && t->pTblName ? t->pTblName : "",
             x && x->pIndexName ? x->pIndexName : "");
}

// What the bound release's index read delivers: 7.20, 7.10 and 6.10 the
// percent free, minimum percent used and reverse scans; 5.20 the percent
// free; 5.00 no storage values and no included columns.
enum class IdxForm { Full, PctFree, None };

IdxForm IdxFormOf(uint8_t dllVer)
{
    switch (dllVer) {
    case DBMSDLLVER_DB2UDB_0520: return IdxForm::PctFree;
    case DBMSDLLVER_DB2UDB_0500: return IdxForm::None;
    default: return IdxForm::Full;
    }
}

}  // namespace

int16_t Db2GIdx(CSS_HCONN hCtlgConn, CSS_IdxRec* pBIdx)
{
    Db2Op op("cssc272i", "GIdx", "Get Index Failure");
    const s_CSS_IntTbl* t = pBIdx->pTbl;
    Db2EntryOf(op, __LINE__, t ? t->pDBAlias : nullptr, t ? t->pCID : nullptr, t && t->pTblName ? t->pTblName : "");
    if (int16_t rc = Db2ESql(hCtlgConn, reinterpret_cast<uint8_t*>(pBIdx), DB2_RQ_GIDX))
        return Db2Fail(op, rc, __LINE__);
    // The index the table read named as its primary key's also serves it.
    const int32_t key = t ? Db2Aux(&t->DBMSAuxData)->KeyOBid : 0;
    for (CSS_IdxSet* e = pBIdx->pIdx; e; e = e->pNext)
        if (e->IdxOBid == key) {
            e->IdxPK = 1;
            break;
        }
    return Db2Success(op, __LINE__, "Exit");
}

int16_t Db2ILst(CSS_HCONN hCtlgConn, CSS_ILCtlRec* pIdxLst)
{
    Db2Op op("cssc272i", "ILst", "Get IdxList Failure");
    Db2Entry(op, __LINE__, "%s", pIdxLst->pDBA && pIdxLst->pDBA->pName ? pIdxLst->pDBA->pName : "");
    if (int16_t rc = Db2ESql(hCtlgConn, reinterpret_cast<uint8_t*>(pIdxLst), DB2_RQ_ILST))
        return Db2Fail(op, rc, __LINE__);
    return Db2Success(op, __LINE__, "Exit");
}

int16_t Db2IntIDX(s_CSSIntIdx* pInt, CSS_IdxDDL* pBld, int16_t /*mode*/)
{
    Db2Op op("cssc272i", "IntIDX", "Update Fields Failure");
    IndexEntry(op, __LINE__, pInt);
    const IdxForm form = IdxFormOf(Db2Bound().DllVer);
    if (!pInt || !pBld || form == IdxForm::None)
        return Db2Success(op, __LINE__);
    if (form == IdxForm::Full)
        *Db2Idx(pInt->DBMS) = *Db2Idx(pBld->DBMS);
    else
        Db2Idx(pInt->DBMS)->PctFree = Db2Idx(pBld->DBMS)->PctFree;
    // A unique index whose key is followed by included columns.
    const CSS_IdxSet* set = pBld->pIdxBld;
    if (pInt->UniqueFlag && set && set->NumCols != set->KeyCols) {
        pInt->HighKeyCnt = set->KeyCols;
        pInt->UDB52Incl = 1;
    }
    return Db2Success(op, __LINE__);
}

int16_t Db2DdlIDX(s_CSSIntIdx* pInt, s_CSSDDL_Index* pBld, int16_t /*mode*/)
{
    Db2Op op("cssc272i", "DdlIDX", "Update Fields Failure");
    IndexEntry(op, __LINE__, pInt);
    const IdxForm form = IdxFormOf(Db2Bound().DllVer);
    if (!pInt || !pBld || form == IdxForm::None)
        return Db2Success(op, __LINE__);
    static_assert(sizeof(s_Db2CS72_Idx) <= sizeof pBld->DbmsData.Area);
    auto* d = reinterpret_cast<s_Db2CS72_Idx*>(pBld->DbmsData.Area);
    u_CSS_DbmsIdxArea part = CssIdxPart(pInt);
    const s_D272_Idx* x = Db2Idx(part);
    d->PctFree = x->PctFree;
    if (form == IdxForm::Full) {
        d->MinPctUsed = x->MinPctUsed;
        d->RevScan = x->RevScan;
    }
    d->Clustered = pInt->ClusterFlag ? 'Y' : 'N';
    if (pInt->UDB52Incl)
        d->KeyCount = pInt->HighKeyCnt;
    return Db2Success(op, __LINE__);
}

int16_t Db2DdlUNQ(s_CSSIntIdx* pInt, s_CSSDDL_UnqKey* /*pBld*/, int16_t /*mode*/)
{
    Db2Op op("cssc272i", "DdlUNQ", "Update Fields Failure");
    IndexEntry(op, __LINE__, pInt);
    return Db2Success(op, __LINE__);
}
