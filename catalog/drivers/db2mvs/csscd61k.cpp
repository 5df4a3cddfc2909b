// csscd61k - the check constraints of the DB2 for MVS driver: a table's
// checks with their conditions (GChk, request 16), a check on one column
// tied to that column's place among the cached columns; a check naming a
// column the table has not fails naming it. The internalise and data
// definition members of checks, rules and defaults are trace-only
// (csscd61d).
#include "cssd2int.h"
#include "csscd61v.h"
#include "cssobj.h"

#include <cstdio>

namespace {

// A check on one column whose column the cached table has not: 7075
// "Damaged check CREATOR.TABLE.CHECK: column <name>", as catalog services
// names a check tied to no column, never read as a check of the whole
// table.
int16_t CheckOfNoColumn(MvsOp& op, const s_CSS_IntTbl* t, const CSS_CheckSet* chk)
{
    for (const CSS_CheckSet* e = chk; e; e = e->pNext) {
        if (!e->Column || Db2ColumnOfTable(t, e->ColName))
            continue;
        char why[KQT_TOKEN_LEN];
        std::snprintf(why, sizeof why, "Damaged check %s.%s.%s: column %s", t->pCID ? t->pCID->pCIDName : "",
                      t->pTblName, e->Name, e->ColName);
        KqtErrPush(&op.Td()->Edata, 1, CSSERR_CRECONERR, why);
        return CSSERR_CRECONERR;
    }
    return 0;
}

}  // namespace

int16_t MvsGChk(CSS_HCONN hCtlgConn, CSS_CheckRec* pBChk)
{
    MvsOp op(MVS_M_GCHK);
    const s_CSS_IntTbl* t = pBChk ? pBChk->pTbl : nullptr;
    if (const int16_t rc = MvsEnterObjectAs(op, __LINE__, MvsDiff().GChkEntry, t ? t->pDBAlias : nullptr,
                                            t ? t->pCID : nullptr, t ? t->pTblName : nullptr))
        return rc;
    if (const int16_t rc = MvsESql(hCtlgConn, reinterpret_cast<uint8_t*>(pBChk), MVS_RQ_GCHK))
        return MvsExit(op, rc, __LINE__);
    if (const int16_t rc = CheckOfNoColumn(op, t, pBChk->pChk))
        return MvsExit(op, rc, __LINE__);
    Db2TieColumnChecks(t, pBChk->pChk);
    return MvsExit(op, 0, __LINE__);
}
