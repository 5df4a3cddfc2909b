// csscd61k - the check constraints of the DB2 for MVS driver: a table's
// checks with their conditions (GChk, request 16), a check on one column
// tied to that column's place among the cached columns. The internalise
// and data definition members of checks, rules and defaults are
// trace-only (csscd61d).
#include "cssd2int.h"
#include "cssobj.h"

#include <algorithm>

int16_t MvsGChk(CSS_HCONN hCtlgConn, CSS_CheckRec* pBChk)
{
    MvsOp op(MVS_M_GCHK);
    const s_CSS_IntTbl* t = pBChk ? pBChk->pTbl : nullptr;
    if (const int16_t rc = MvsEnterObject(op, __LINE__, t ? t->pDBAlias : nullptr, t ? t->pCID : nullptr,
                                          t ? t->pTblName : nullptr))
        return rc;
    if (const int16_t rc = MvsESql(hCtlgConn, reinterpret_cast<uint8_t*>(pBChk), MVS_RQ_GCHK))
        return MvsExit(op, rc, __LINE__);
    // Equal names share one sunk copy: the column is found by that copy,
    // so a name that differs in case or trailing blanks leaves the check
    // the table's.
    const s_CSS_IntColArray* cols = CssTblCols(t);
    const int16_t n = cols ? std::min<int16_t>(t->CntCols, cols->NumCols) : 0;
    for (CSS_CheckSet* e = pBChk->pChk; e; e = e->pNext) {
        if (!e->Column)
            continue;
        const char* sunk = nullptr;
        int16_t at = -1;
        if (memgfloc()->MemSinkVerify(e->ColName, &sunk, 0) == 0 && sunk)
            for (int16_t i = 0; i < n && at < 0; ++i)
                if (cols->Col[i].pColName == sunk)
                    at = i;
        if (at < 0)
            e->Column = 0;
        else
            e->ColId = static_cast<int16_t>(at + 1);
    }
    return MvsExit(op, 0, __LINE__);
}
