// cssc272k - the check constraints of the DB2 UDB driver: a table's checks
// with their texts (GChk, request 16), a single-column check resolved to
// its cached column, and the expression of a generated column hung on that
// column (IntCHK); the hooks of check data definitions, rules and defaults.
#include "cssdb2fr.h"
#include "cssdbint.h"
#include "cssobj.h"

#include <algorithm>

int16_t Db2GChk(CSS_HCONN hCtlgConn, CSS_CheckRec* pBChk)
{
    Db2Op op("cssc272k", "GChk", "Get Checks Failure");
    s_CSS_IntTbl* t = pBChk->pTbl;
    Db2EntryOf(op, __LINE__, t ? t->pDBAlias : nullptr, t ? t->pCID : nullptr, t && t->pTblName ? t->pTblName : "");
    if (int16_t rc = Db2ESql(hCtlgConn, reinterpret_cast<uint8_t*>(pBChk), DB2_RQ_GCHK))
        return Db2Fail(op, rc, __LINE__);
    // A single-column check belongs to the cached column of its name (equal
    // names share one sunk copy); a column the table lacks is a damaged row.
    if (const CSS_CheckSet* lost = Db2TieColumnChecks(t, pBChk->pChk))
        return Db2Fail(op, Db2RefuseCheck(op.Td(), lost->ColName, lost->Name), __LINE__);
    return Db2Success(op, __LINE__, Db2ExitText("Exit"));
}

int16_t Db2IntCHK(s_CSSInt_Chk* pInt, CSS_CheckSet* pBld, int16_t /*phase*/)
{
    Db2Op op("cssc272k", "IntCHK", "Update Fields Failure");
    const s_CSS_IntTbl* t = pInt ? pInt->pTbl : nullptr;
    Db2Entry(op, __LINE__, "%s.%s.%s", t && t->pTblName ? t->pTblName : "", pInt && pInt->pCidName ? pInt->pCidName : "",
             pInt && pInt->pName ? pInt->pName : "");
    // 6.10 has no generated columns: its checks are never a column's expression.
    s_CSS_IntColArray* cols = t ? CssTblCols(t) : nullptr;
    if (Db2Bound().Forms610 || !pInt || !pBld || !cols || !pInt->Column || !pInt->VirtExp)
        return Db2Success(op, __LINE__);
    // The text stays in the cached check: the column points at it.
    const int16_t at = static_cast<int16_t>(pBld->ColId - 1);
    if (at >= 0 && at < cols->NumCols && cols->Col[at].pAuxData) {
        s_D272_Col* d = Db2Col(cols->Col[at].pAuxData);
        d->LenVCol = pInt->TextLen;
        d->pVCol = pInt->Text;
    }
    return Db2Success(op, __LINE__);
}

// The members with nothing to do: a check's data definition stays as catalog
// services built it; the driver reads no rules and no defaults.
int16_t Db2DdlCHK(s_CSSInt_Chk* pInt, s_CSSDDL_Check* /*pBld*/, int16_t /*mode*/)
{
    const s_CSS_IntTbl* t = pInt ? pInt->pTbl : nullptr;
    return Db2Hook("cssc272k", "DdlCHK", __LINE__, "%s.%s.%s", t && t->pTblName ? t->pTblName : "",
                   pInt && pInt->pCidName ? pInt->pCidName : "", pInt && pInt->pName ? pInt->pName : "");
}

int16_t Db2IntRUL(s_CSSIntRul* pInt, s_CSS_RuleRec* /*pBld*/, int16_t /*phase*/)
{
    return Db2HookNamed("cssc272k", "IntRUL", __LINE__, pInt);
}

int16_t Db2DdlRUL(s_CSSIntRul* pInt, s_CSSDDL_Rule* /*pBld*/, int16_t /*mode*/)
{
    return Db2HookNamed("cssc272k", "DdlRUL", __LINE__, pInt);
}

int16_t Db2IntDFT(s_CSSIntDft* pInt, s_CSS_DfltRec* /*pBld*/, int16_t /*phase*/)
{
    return Db2HookNamed("cssc272k", "IntDFT", __LINE__, pInt);
}

int16_t Db2DdlDFT(s_CSSIntDft* pInt, s_CSSDDL_Default* /*pBld*/, int16_t /*mode*/)
{
    return Db2HookNamed("cssc272k", "DdlDFT", __LINE__, pInt);
}
