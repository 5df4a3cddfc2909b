// csscoidx - the ODBC catalog driver's index member CSSODBCV0210GIdx: the
// indexes of one table through SQLStatistics, one index set per index name.
#include "cssoint.h"

namespace {

// Ends the current set: its key count, linked behind the previous one.
void CloseSet(CSS_IdxSet* set, int16_t keys, CSS_IdxSet*** next)
{
    // There is no set before the first index, so the first name change has nothing to end.
    if (!set)
        return;
    // The key count is known only when the set is complete, so it is stored here and not while the
    // columns arrive. The caller's link pointer then moves to this set's pNext, which keeps the
    // sets in row order.
    set->NumCols = keys;
    **next = set;
    *next = &set->pNext;
}

}  // namespace

int16_t CSSODBCV0210GIdx(CSS_HCONN hCtlgConn, CSS_IdxRec* pBIdx)
{
    CsoCall c("csscoidx", "CSSODBCV0210GIdx", "Index Failure", hCtlgConn);
    s_CSS_IntObj* obj = pBIdx->pTbl->pObj;
    const char* alias = CsoAliasOf(obj);
    const char* cid = CsoCidOf(obj);
    CsoEntry(c, __LINE__, "%s.%s.%s", alias, cid, obj->pObjName);
    if (!c.Cb->GetStatsAvail)
        return CsoUnsupported(c, "ODBC Driver SQLStatistics");
    CSS_ODBC_ObjExp row{};
    if (CsoOpen(c, 0) || CsoStatistics(c, 0, cid, obj->pObjName, SQL_INDEX_ALL))
        return CsoFailTail(c, RDB_DBMS_ERROR, __LINE__);
    // The row buffer is written by each fetch, so it stays in this member's frame for the whole
    // loop.
    if (!CsoBindObjExp(c, 0, row))
        return CsoFailTail(c, CsoOdbcFail(c, 0, CSO_BINDCOL), __LINE__);

    char current[CSO_NAME] = "";
    CSS_IdxSet* set = nullptr;
    CSS_IdxSet** next = &pBIdx->pIdx;
    int16_t keys = 0;
    for (int f; (f = CsoFetch(c, 0)) != 0;) {
        if (f < 0)
            return CsoFailTail(c, RDB_DBMS_ERROR, __LINE__);
        // A table statistics row describes the table and belongs to no index.
        if (row.TypeLen != SQL_NULL_DATA && row.Type == SQL_TABLE_STAT) {
            row = CSS_ODBC_ObjExp{};
            continue;
        }
        char name[CSO_NAME];
        CsoName(name, row.IdxName, row.IdxNameLen);
        // A new name starts a new set. This works because SQLStatistics orders its rows so that
        // the columns of one index are adjacent. Rows IX1/A, IX1/B, IX2/C give two sets with 2 and
        // 1 columns.
        if (!set || std::strcmp(name, current) != 0) {
            std::memcpy(current, name, sizeof name);
            ++pBIdx->NumIdx;
            CloseSet(set, keys, &next);
            keys = 0;
            void* mem = nullptr;
            // The number of columns is not known yet, so each set is allocated for the full
            // CSS_MAX_KEY_COLS.
            if (memgfloc()->MemHeapAllocEntryLong(pBIdx->hIdxHeap, CssIdxSetBytes(CSS_MAX_KEY_COLS), &mem) != 0 ||
                !mem) {
                set = nullptr;
                return CsoNoElement(c, CSSERR_CTLBLKFAIL, __LINE__, "GetTblIdx Cid=%s,Tbl=%s", cid, obj->pObjName);
            }
            set = static_cast<CSS_IdxSet*>(mem);
            std::memcpy(set->IndexName, name, sizeof name);
            // A null NON_UNIQUE does not count as unique.
            set->UniqueFlag = row.NonUnqLen != SQL_NULL_DATA && row.NonUnq == SQL_FALSE;
            set->ClusterFlag = row.TypeLen != SQL_NULL_DATA && row.Type == SQL_INDEX_CLUSTERED;
        }
        // A set holds 64 key columns: a longer key is refused, never written past them.
        if (keys == CSS_MAX_KEY_COLS)
            return CsoRefuse(c, CSSERR_CREIDXERR, __LINE__, "IdxCols>%d Idx=%s", CSS_MAX_KEY_COLS, current);
        s_CSSIdxCol& col = set->Col[keys];
        CsoName(col.ColName, row.ColName, row.ColNameLen);
        // Only a collation starting with A is ascending; a null or empty one is stored as D.
        col.Ordering = row.CollateLen > 0 && row.Collate[0] == 'A' ? 'A' : 'D';
        ++keys;
        row = CSS_ODBC_ObjExp{};
    }
    // NumIdx is only counted up here, so this test needs a record that came in with 0.
    if (pBIdx->NumIdx == 0)
        return CsoNotFound(c, true, __LINE__, "DBAlias=%s Cid=%s,Tbl=%s", alias, cid, obj->pObjName);
    // No name change follows the last index, so its set is ended after the loop.
    CloseSet(set, keys, &next);
    return CsoFinish(c, __LINE__);
}
