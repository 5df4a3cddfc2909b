// csscd61k - the check constraints of the DB2 for MVS driver: a table's
// checks with their conditions (GChk, request 16), a check on one column
// tied to that column's place among the cached columns; a check naming a
// column the table has not fails naming it, as DB2 UDB's. The internalise
// and data definition members of checks, rules and defaults are trace-only
// (csscd61d).
#include "cssd2int.h"
#include "csscd61v.h"
#include "cssobj.h"

int16_t MvsGChk(CSS_HCONN hCtlgConn, CSS_CheckRec* pBChk)
{
    MvsOp op(MVS_M_GCHK);
    const s_CSS_IntTbl* t = pBChk ? pBChk->pTbl : nullptr;
    if (const int16_t rc = MvsEnterObjectAs(op, __LINE__, MvsDiff().GChkEntry, t ? t->pDBAlias : nullptr,
                                            t ? t->pCID : nullptr, t ? t->pTblName : nullptr))
        return rc;
    if (const int16_t rc = MvsESql(hCtlgConn, reinterpret_cast<uint8_t*>(pBChk), MVS_RQ_GCHK))
        return MvsExit(op, rc, __LINE__);
    // A check on one column whose column the cached table has not (by case,
    // trailing blanks or name) is a damaged row, never the table's check.
    if (const CSS_CheckSet* lost = Db2TieColumnChecks(t, pBChk->pChk))
        return MvsExit(op, Db2RefuseCheck(op.Td(), lost->ColName, lost->Name), __LINE__);
    return MvsExit(op, 0, __LINE__);
}
