// cssci92k - check constraints of the Informix drivers (module cssci92k,
// 7.23 cssci72k): a table's checks (GChk, CSSGCHK: one row per constraint
// and column) with the text of each (CSSECHK: pieces of 32 characters) and
// a check's part of its data definition object (DdlCHK).
#include "cssifx.h"

#include <cstdio>

namespace {

const char* Text(const char* s) { return s ? s : ""; }

// Texts up to this many characters are gathered on the stack and copied
// once into an area of their size; longer ones grow on the heap by doubling.
constexpr int32_t kStackText = 8192;

template <class K>
int16_t ReadChecks(IfxCall& c, CSS_CheckRec* q, const IfxNames& n)
{
    s_CSS_IntTbl* tbl = q->pTbl;
    IfxObjEQC in{tbl->DBMSIntID};
    typename K::ChkRec out{};
    CSS_CheckSet** next = &q->pChk;
    while (*next)
        next = &(*next)->pNext;
    CSS_CheckSet* cur = nullptr;
    int32_t prev = 0, rows = 0;
    int16_t rc = IfxRowLoop(c, IFX_TBLEQC, in, IFX_CHKREC, out, &rows, [&]() -> int16_t {
        // The row names its column by the catalog's number; the entry by
        // the column's place in the cached table (numbers may leave gaps).
        // A number no column has is a damaged row, never another column.
        int16_t col = out.ColId;
        if (col > 0 && CssTblCols(tbl)) {
            const int i = IfxColumnIndex(tbl, col);
            if (i < 0) {
                char name[CSS_NAME_LEN];
                IfxTrim(out.Name, c.R.Name, name, sizeof name);
                return IfxRefuse(c, CSSERR_CRECONERR, __LINE__, "ColId=%d %s", col, name);
            }
            col = static_cast<int16_t>(i + 1);
        }
        // Another column of the current constraint: a table constraint.
        if (cur && out.ChkId == prev) {
            cur->ColId = 0;
            return 0;
        }
        if (cur && cur->ColId > 0)
            cur->Column = 1;
        auto* e = static_cast<CSS_CheckSet*>(IfxElement(q->hChkHeap, sizeof(CSS_CheckSet)));
        if (!e)
            return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "ChkEle %s.%s", n.Cid, n.Name);
        ++q->NumChk;
        prev = out.ChkId;
        e->DBMSIntId = out.ChkId;
        e->ColId = col;
        e->Enabled = out.ObjSta.C != 'D';
        e->ObjState = static_cast<uint8_t>(out.ObjSta.C);
        IfxTrim(out.Owner, c.R.Owner, e->Owner, sizeof e->Owner);
        IfxTrim(out.Name, c.R.Name, e->Name, sizeof e->Name);
        // The name Informix gives an unnamed check.
        char sys[32];
        std::snprintf(sys, sizeof sys, "c%d_%d", tbl->DBMSIntID, out.ChkId);
        e->SysName = std::strcmp(e->Name, sys) == 0;
        *next = cur = e;
        next = &e->pNext;
        return 0;
    });
    if (rc)
        return rc;
    if (rows == 0)
        return IfxNotFound(c, __LINE__, "%s.%s", n.Cid, n.Name);
    if (cur && cur->ColId > 0)
        cur->Column = 1;
    return 0;
}

// The text of one check from its pieces: each piece's TrueLen characters,
// a blank after a piece shorter than 32. TrueLen must lie within what the
// piece returned: never read past the record.
int16_t ReadText(IfxCall& c, CSS_CheckRec* q, CSS_CheckSet* e, const IfxNames& n)
{
    rdbgfloc()->RDBCommitConn(c.Td(), c.Conn);
    if (int16_t rc = IfxStatementFor(c, "CSSECHK", 1, q->pTbl->pDBAlias))
        return rc;
    IfxChkSQC in{e->DBMSIntId};
    IfxChkTxt out{};
    char stack[kStackText];
    char* text = stack;
    int32_t cap = kStackText - 1, len = 0;
    stack[0] = '\0';
    int32_t rows = 0;
    int16_t rc = IfxRowLoop(c, IFX_CHKSQC, in, IFX_CHKTXT, out, &rows, [&]() -> int16_t {
        int piece = IfxPieceLen(out);
        if (piece < 0)
            return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "TrueLen=%d %s", out.TrueLen, e->Name);
        if (len + piece + 1 > cap) {
            int32_t bytes = (cap + 1) * 2;
            auto* area = static_cast<char*>(IfxElement(q->hChkHeap, static_cast<size_t>(bytes), true));
            if (!area)
                return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "ChkEle %s.%s", n.Cid, n.Name);
            std::memcpy(area, text, static_cast<size_t>(len) + 1);
            text = area;
            cap = bytes - 1;
        }
        std::memcpy(text + len, out.Text.Text, static_cast<size_t>(piece));
        len += piece;
        if (piece < IFX_CHK_PIECE)
            text[len++] = ' ';
        text[len] = '\0';
        return 0;
    });
    if (rc)
        return rc;
    if (text == stack) {
        auto* area = static_cast<char*>(IfxElement(q->hChkHeap, static_cast<size_t>(len) + 1, true));
        if (!area)
            return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "ChkEle %s.%s", n.Cid, n.Name);
        std::memcpy(area, stack, static_cast<size_t>(len) + 1);
        text = area;
    }
    e->TextLen = len;
    e->pText = text;
    return 0;
}

template <class K>
int16_t GChk(IfxCall& c, CSS_CheckRec* q, const IfxNames& n)
{
    if (int16_t rc = IfxStatementFor(c, "CSSGCHK", 1, q->pTbl->pDBAlias))
        return rc;
    // The entries this call appends start where the chain now ends.
    CSS_CheckSet** mine = &q->pChk;
    while (*mine)
        mine = &(*mine)->pNext;
    if (int16_t rc = ReadChecks<K>(c, q, n))
        return rc;
    for (CSS_CheckSet* e = *mine; e; e = e->pNext)
        if (int16_t rc = ReadText(c, q, e, n))
            return rc;
    return IfxSuccess(c, __LINE__);
}

}  // namespace

int16_t IfxGChk(CSS_HCONN hCtlgConn, CSS_CheckRec* q)
{
    IfxCall c('k', "GChk", "Get ExtChk Failure", hCtlgConn);
    IfxNames n = IfxNamesOf(q ? q->pTbl : nullptr);
    if (int16_t rc = IfxTblStart(c, __LINE__, q ? q->pTbl : nullptr, n))
        return rc;
    return IfxIs921() ? GChk<Ifx921>(c, q, n) : GChk<Ifx723>(c, q, n);
}

int16_t IfxDdlCHK(s_CSSInt_Chk* chk, s_CSSDDL_Check* d, int16_t)
{
    IfxCall c('k', "DdlCHK", "DDL CHK Failure", nullptr);
    IfxEntry(c, __LINE__, "%s.%s.%s", chk && chk->pTbl ? Text(chk->pTbl->pTblName) : "",
             chk ? Text(chk->pCidName) : "", chk ? Text(chk->pName) : "");
    if (chk && d) {
        s_Informix72_Chk* x = IfxDdlChk(d->DbmsData);
        x->pOwner = chk->pCidName;
        x->ObjState = static_cast<char>(chk->ObjState);
    }
    return IfxSuccess(c, __LINE__);
}
