// cssccv2c - the view SELECT parser of DB2 UDB and DB2 for MVS, and the
// unquoting of delimited identifiers that every view reader uses. Beyond
// the generic parser it knows joins with ON conditions, table expressions
// with correlation names, and the last words (durations, special registers)
// that make a select item an expression.
#include "cssview.h"

#include <cstring>

namespace {

// Parses a view's SELECT as a small state machine: SelectHead finds the start, RunDb2 moves from
// step to step, and each step function leaves the current token where the next one expects it.
// Select items and FROM items are appended to the lists of the output record, and the parse stops
// at GROUP, HAVING, UNION or the end. A SELECT inside FROM is compiled into a temporary view of
// its own. Separately, ViewExtractDelimID rewrites a delimited identifier token as an ordinary
// word.
const KqtSite kDb2Site{KQT_COMP_CSS, "cssccv2c", "CSSCacheParseDB2View"};
const KqtSite kDelimSite{KQT_COMP_CSS, "cssccv2c", "ViewExtractDelimID"};

// Item has a second role: Clause and Where use it to say that no new clause has started.
enum class Step { Item, SelectExpr, EndExpr, NextSelCol, FromList, Where, Group, Having, Union, FromSubSelect, Done };

struct Db2Parse {
    CssvReader R;
    bool Mvs;                    // DB2 for MVS
    bool Mvs5;                   // DB2 for MVS 5.1 on
    const s_CSSTempView* Owner;
    s_CSSTempView* CommList;
    CssvSelect* Out;
    // Each tail points at the link that the next entry will fill, at first the list head itself,
    // so an empty list needs no special case.
    s_CSSViewSelEntry** SelTail;
    s_CSSViewFromEntry** FromTail;
    s_CSSViewSelEntry* Sel;
    s_CSSViewFromEntry* From;
    // F1 is the item's first token, and L1 and L2 are its last two. EndExpr judges the item by L1,
    // L2 and NumWords alone.
    s_RDBToken F1, F2, L1, L2;
    int NumWords;
    // Shared by SelectExpr, Where and the skipping of ON conditions. Each of them sets it to zero
    // before use, so no depth carries over between steps.
    int ParenCount;
    bool SkipONClause;

    // Also used for punctuation such as dots and parentheses. Where a keyword is meant, most
    // callers test Word() as well.
    int16_t Code() const { return R.Tok.KWCode; }
    bool Word() const { return R.Tok.Type == 'W'; }
    bool JoinWord() const { return Word() && CssvIn(Code(), {20, 26, 28, 29, 45, 50}); }
};

template <typename T>
int16_t Append(Db2Parse& p, T*** tail, T** out, int16_t* count)
{
    void* e = nullptr;
    if (int16_t rc = CssvAlloc(&p.R, sizeof(T), &e))
        return rc;
    *out = static_cast<T*>(e);
    **tail = *out;
    *tail = &(*out)->pNext;
    // Counted only after the entry is linked, so a failed allocation leaves list and count in
    // agreement.
    ++*count;
    return 0;
}

bool ColFunc(const Db2Parse& p)
{
    return p.Word() && (CssvIn(p.Code(), {3, 4, 30, 33, 58}) || (p.Mvs5 && CssvIn(p.Code(), {86, 73, 74})));
}

// The start of a select item: an expression, or a column reference of up to four parts.
int16_t Item(Db2Parse& p, Step* next)
{
    // The entry exists before the item is classified, so expressions take a place in the list just
    // as columns do.
    if (int16_t rc = Append(p, &p.SelTail, &p.Sel, &p.Out->NumSelCols))
        return rc;
    p.F1 = p.R.Tok;
    p.NumWords = 0;
    // The token is not consumed and NumWords stays 0, so SelectExpr will count this same token as
    // the item's first word.
    if (!p.Word() || CssvIn(p.Code(), {3, 4, 30, 33, 58, 39, 63}) || (p.Mvs5 && CssvIn(p.Code(), {86, 73, 74})) ||
        (p.Mvs && CssvIn(p.Code(), {6, 7, 8}))) {
        p.Sel->Type = 'X';
        *next = Step::SelectExpr;
        return 0;
    }
    const char* parts[4] = {};
    int n = 0;
    for (;;) {
        if (int16_t rc = CssvName(&p.R, &parts[n++]))
            return rc;
        if (int16_t rc = CssvRead(&p.R, false))
            return rc;
        if (p.Code() != RDBKW_DOT)
            break;
        if (int16_t rc = CssvRead(&p.R, false))
            return rc;
        // A dot after the fourth part is more than a column reference can have, so A.B.C.D.E is
        // carried on as an expression from its fifth part.
        if (n == 4) {
            p.Sel->Type = 'X';
            *next = Step::SelectExpr;
            return 0;
        }
    }
    // A name of several parts is no longer a plain word. Clearing its word type and code keeps
    // EndExpr from taking the first part for a keyword when this token becomes L1.
    if (n > 1) {
        p.F1.Type = 'c';
        p.F1.KWCode = 0;
    }
    // The whole reference counts as one word, however many parts it has, so in T.COL X the X is
    // word two.
    p.NumWords = 1;
    // Parts were gathered from left to right but are assigned from the right, since the last one
    // is always the column. T.COL gives pColName COL and pTblName T, and leaves the other two
    // unset.
    const char** slot[4] = {&p.Sel->pColName, &p.Sel->pTblName, &p.Sel->pCID, &p.Sel->pQualifier};
    for (int i = 0; i < n; ++i)
        *slot[i] = parts[n - 1 - i];
    p.Sel->Type = p.Sel->pColName[0] == '*' ? '*' : 'C';
    *next = p.Code() == RDBKW_FROM || p.Code() == RDBKW_COMMA ? Step::NextSelCol : Step::SelectExpr;
    return 0;
}

// The rest of an item, up to FROM or ',' outside parentheses.
int16_t SelectExpr(Db2Parse& p)
{
    p.ParenCount = 0;
    for (;;) {
        // Commas within parentheses belong to the item: in SUBSTR(A,1,3) X the two commas are at
        // depth 1 and only the token after X can end it.
        if (p.ParenCount == 0 && (p.Code() == RDBKW_FROM || p.Code() == RDBKW_COMMA))
            return 0;
        ++p.NumWords;
        // L1 and L2 slide along as tokens arrive. For A + B C, Item has counted A, so the plus
        // sign is word 2 with L1 = A; B moves L1 to the plus sign, and C leaves L1 = B and L2 = C
        // with NumWords 4.
        if (p.NumWords == 2) {
            p.F2 = p.R.Tok;
            p.L1 = p.F1;
        } else if (p.NumWords > 2) {
            p.L1 = p.L2;
        }
        p.L2 = p.R.Tok;
        if (p.Code() == RDBKW_LPAREN)
            ++p.ParenCount;
        else if (p.Code() == RDBKW_RPAREN)
            --p.ParenCount;
        if (ColFunc(p))
            p.Out->ColFuncs = 1;
        if (int16_t rc = CssvRead(&p.R, false))
            return rc;
    }
}

bool WordCode(const s_RDBToken& t, std::initializer_list<int16_t> codes)
{
    return t.Type == 'W' && CssvIn(t.KWCode, codes);
}

// The item's type and correlation name from its last words.
int16_t EndExpr(Db2Parse& p)
{
    // A single word leaves no room for a correlation name, and Item has already set the type.
    if (p.NumWords == 1)
        return 0;
    const s_RDBToken& l1 = p.L1;
    const s_RDBToken& l2 = p.L2;
    // These endings belong to the expression itself, so the last word must not be taken for a
    // correlation name. Some codes decide alone, others only as a pair: code 9 counts after code 5
    // but not after other words.
    if (l2.Type != 'W' || WordCode(l2, {10, 11, 24, 25, 31, 32, 34, 35, 36, 37, 52, 53, 68, 69}) ||
        (WordCode(l1, {5}) && WordCode(l2, {9, 12, 46, 51, 55, 57, 59, 60, 61, 63})) ||
        (WordCode(l1, {48}) && WordCode(l2, {42})) || (WordCode(l1, {21}) && WordCode(l2, {47})) ||
        (WordCode(l1, {16}) && WordCode(l2, {56}))) {
        p.Sel->Type = 'X';
        return 0;
    }
    // COL X has two words and COL AS X three with AS as L1, so both keep the type Item gave them.
    // Anything longer is an expression.
    if (!(p.NumWords == 2 || (p.NumWords == 3 && WordCode(l1, {RDBKW_AS}))))
        p.Sel->Type = 'X';
    const bool udb = p.R.Conn->DBMSType == DBMS_DB2UDB;
    // On DB2 for MVS before version 5 this word has no such meaning and may still serve as a
    // correlation name below.
    if (WordCode(l2, {14}) && (udb || p.Mvs5)) {
        p.Sel->Type = 'X';
        return 0;
    }
    // The last word is a name only if the token before it can end an expression or is AS. In A + B
    // the token before B is an operator, so B stays an operand. A name longer than CSSV_MAX_NAME
    // is left out without an error.
    if (CssvIn(l1.Type, {'W', 'c', 'S', 'N'}) || (l1.Type == 'P' && l1.KWCode == RDBKW_RPAREN)) {
        if (l2.TokLen <= CSSV_MAX_NAME)
            return CssvSink(&p.R, l2.pTok, static_cast<size_t>(l2.TokLen), l2.Fold, &p.Sel->pCorrName);
    }
    return 0;
}

// The clause a word starts after a FROM item (Step::Item when none).
Step Clause(const Db2Parse& p)
{
    if (p.R.Tok.Type == 'E' || p.R.Tok.Type == 'I')
        return Step::Done;
    if (!p.Word())
        return Step::Item;
    switch (p.Code()) {
    case RDBKW_WHERE: return Step::Where;
    case RDBKW_GROUP: return Step::Group;
    case RDBKW_HAVING: return Step::Having;
    case 62: case 15: case 27: return Step::Union;
    case RDBKW_WITH: case 44: case 17: case 43: return Step::Done;
    default: return Step::Item;
    }
}

int16_t ValuesError(Db2Parse& p, int32_t line)
{
    return CssvSyncError(&p.R, line, "Unsupported VALUES clause found in view %s.%s", p.R.Cid, p.R.View);
}

// A table name of up to three parts and its correlation name (steps 27 to 29).
int16_t TableItem(Db2Parse& p)
{
    if (int16_t rc = Append(p, &p.FromTail, &p.From, &p.Out->NumFromTables))
        return rc;
    const char* parts[3] = {};
    int n = 0;
    for (;;) {
        if (int16_t rc = CssvName(&p.R, &parts[n++]))
            return rc;
        if (int16_t rc = CssvRead(&p.R, true))
            return rc;
        if (p.Code() != RDBKW_DOT)
            break;
        // Unlike a select item, a table name with too many parts cannot be an expression, so a dot
        // after the third part is an error.
        if (n == 3)
            return CssvInvalidToken(&p.R, __LINE__);
        if (int16_t rc = CssvRead(&p.R, false))
            return rc;
    }
    const char** slot[3] = {&p.From->pTblName, &p.From->pCID, &p.From->pQualifier};
    for (int i = 0; i < n; ++i)
        *slot[i] = parts[n - 1 - i];
    if (p.Word() && p.Code() == RDBKW_AS)
        if (int16_t rc = CssvRead(&p.R, false))
            return rc;
    // A word that continues the FROM clause or starts the next clause is not a correlation name.
    // It stays the current token for FromList to handle.
    if (!p.Word() || p.JoinWord() || p.Code() == RDBKW_ON || Clause(p) != Step::Item)
        return 0;
    if (int16_t rc = CssvName(&p.R, &p.From->pCorrName))
        return rc;
    return CssvRead(&p.R, true);
}

// The FROM list, one token or item at a time.
int16_t FromList(Db2Parse& p, Step* next)
{
    for (;;) {
        if (Step s = Clause(p); s != Step::Item) {
            *next = s;
            return 0;
        }
        int16_t rc = 0;
        if (p.Word() && p.Code() == RDBKW_ON) {
            p.SkipONClause = true;
            p.ParenCount = 0;
            rc = CssvRead(&p.R, true);
        } else if (p.SkipONClause) {
            // The depth counts only parentheses opened since ON. In (A JOIN B ON A.X = B.X) the
            // closing one arrives at depth 0, so it belongs to the join around it and ends the
            // condition. In ON (A.X = B.X) JOIN C the depth goes to 1 and back to 0, and JOIN ends
            // it.
            if (p.ParenCount == 0 && (p.Code() == RDBKW_RPAREN || p.JoinWord() || p.Code() == RDBKW_COMMA)) {
                p.SkipONClause = false;
            } else if (p.Code() == RDBKW_LPAREN) {
                ++p.ParenCount;
            } else if (p.Code() == RDBKW_RPAREN) {
                --p.ParenCount;
            }
            rc = CssvRead(&p.R, true);
        } else if (p.Code() == RDBKW_LPAREN) {
            // A parenthesis may open a table expression or just group joins. If neither SELECT nor
            // VALUES follows, it is dropped and the next token is handled in the next round.
            if ((rc = CssvRead(&p.R, true)) != 0)
                return rc;
            if (p.Word() && p.Code() == RDBKW_SELECT) {
                *next = Step::FromSubSelect;
                return 0;
            }
            if (p.Word() && p.Code() == RDBKW_VALUES)
                return ValuesError(p, __LINE__);
        } else if (p.JoinWord() || !p.Word()) {
            rc = CssvRead(&p.R, true);
        } else {
            rc = TableItem(p);
        }
        if (rc != 0)
            return rc;
    }
}

// The WHERE clause up to a clause at depth 0.
int16_t Where(Db2Parse& p, Step* next)
{
    p.ParenCount = 0;
    for (;;) {
        if (p.Code() == RDBKW_LPAREN)
            ++p.ParenCount;
        else if (p.Code() == RDBKW_RPAREN)
            --p.ParenCount;
        // Clause words count only at depth 0. In WHERE X IN (SELECT Y FROM T GROUP BY Y) GROUP BY
        // Z the first GROUP is at depth 1 and is passed over, and the second ends the clause.
        if (p.ParenCount == 0 && p.Word()) {
            const int16_t c = p.Code();
            *next = c == RDBKW_GROUP ? Step::Group : c == RDBKW_HAVING ? Step::Having
                  : CssvIn(c, {62, 15, 27}) ? Step::Union : Step::Item;
            if (*next != Step::Item)
                return 0;
        }
        if (int16_t rc = CssvRead(&p.R, true))
            return rc;
        if (p.R.Tok.Type == 'E' || p.R.Tok.Type == 'I') {
            *next = Step::Done;
            return 0;
        }
    }
}

// A table expression with its correlation name.
int16_t FromSubSelect(Db2Parse& p)
{
    if (int16_t rc = Append(p, &p.FromTail, &p.From, &p.Out->NumFromTables))
        return rc;
    // A table expression has no table name of its own; the empty string stands in for it, and type
    // X with pTempView tells where its columns come from.
    p.From->pTblName = CssAnchor()->pNULLStr;
    p.From->Type = 'X';
    // The bounds of the inner text are kept as pointers because the reader has to move on to the
    // correlation name, which the temporary view needs as its name, before the inner SELECT can be
    // compiled.
    const char* start = p.R.Tok.pTok;
    if (int16_t rc = CssvToClosingParen(&p.R))
        return rc;
    const char* close = p.R.Tok.pTok;
    if (int16_t rc = CssvRead(&p.R, false))
        return rc;
    if (p.Word() && p.Code() == RDBKW_AS)
        if (int16_t rc = CssvRead(&p.R, false))
            return rc;
    // The correlation name is required here, whereas TableItem treats it as optional.
    if (!p.Word())
        return CssvParseError(&p.R, "SubSelect corr. name", __LINE__);
    if (int16_t rc = CssvName(&p.R, &p.From->pCorrName))
        return rc;
    if (int16_t rc = CssvRead(&p.R, true))
        return rc;
    s_CSSTempView* tv = nullptr;
    if (int16_t rc = CssvNewTempView(&p.R, p.Owner->pDBAliasName, CssAnchor()->pNULLStr, p.From->pCorrName,
                                     p.Owner->pHomeCID, CSSV_MAX_ITEMS, &tv))
        return rc;
    p.From->pTempView = tv;
    if (int16_t rc = CssvCompileNested(&p.R, start, close, tv, p.CommList))
        return rc;
    if (p.Word() && p.Code() == RDBKW_VALUES)
        return ValuesError(p, __LINE__);
    return 0;
}

// The head: SELECT after any parentheses, ALL or DISTINCT, a bare *.
int16_t SelectHead(Db2Parse& p, Step* next)
{
    for (;;) {
        if (int16_t rc = CssvRead(&p.R, false))
            return rc;
        if (p.Code() == RDBKW_VALUES)
            return ValuesError(p, __LINE__);
        if (p.Code() == RDBKW_LPAREN)
            continue;
        if (p.Code() == RDBKW_SELECT)
            break;
        return CssvParseError(&p.R, "SELECT", __LINE__);
    }
    // With a bare star Item is bypassed, so it appends no entry for it.
    bool allCols = false;
    if (int16_t rc = CssvSelectQualifier(&p.R, p.Out, &allCols))
        return rc;
    *next = allCols ? Step::NextSelCol : Step::Item;
    return 0;
}

// The result code is tested after the switch, so a step that sets the next state unconditionally
// is still stopped by its error. GROUP, HAVING and UNION each set a flag and return; the text
// behind them is not read.
int16_t RunDb2(Db2Parse& p)
{
    Step step = Step::Item;
    if (int16_t rc = SelectHead(p, &step))
        return rc;
    for (;;) {
        int16_t rc = 0;
        switch (step) {
        case Step::Item:
            rc = Item(p, &step);
            break;
        case Step::SelectExpr:
            rc = SelectExpr(p);
            step = Step::EndExpr;
            break;
        case Step::EndExpr:
            rc = EndExpr(p);
            step = Step::NextSelCol;
            break;
        case Step::NextSelCol:
            // The current token is either FROM or the separator before the next item, and is read
            // over in both cases.
            if (p.Code() == RDBKW_FROM) {
                rc = CssvRead(&p.R, false);
                p.SkipONClause = false;
                step = Step::FromList;
            } else {
                rc = CssvRead(&p.R, false);
                step = Step::Item;
            }
            break;
        case Step::FromList:
            rc = FromList(p, &step);
            break;
        case Step::Where:
            rc = Where(p, &step);
            break;
        case Step::Group:
            p.Out->GroupBy = 1;
            return 0;
        case Step::Having:
            p.Out->Having = 1;
            return 0;
        case Step::Union:
            p.Out->Union = 1;
            return 0;
        case Step::FromSubSelect:
            rc = FromSubSelect(p);
            step = Step::FromList;
            break;
        case Step::Done:
            return 0;
        }
        if (rc != 0)
            return rc;
    }
}

}  // namespace

int16_t CSSCacheParseDB2Select(s_RDBConnCB* pConnCB, KQT_HHEAP hHeap, const s_CSSTempView* pOwner, char* pText,
                               s_CSSTempView* pCommExprList, CssvSelect* pOut)
{
    CssFrame fr;
    *pOut = CssvSelect{};
    Db2Parse p{};
    CssvStart(&p.R, &fr.f, &kDb2Site, pConnCB, hHeap, pOwner->pCID, pOwner->pViewName, pText);
    if (KqtTrcEntryOn(&fr.f))
        KqtTrc(&fr.f, kDb2Site, "STDE", __LINE__, "%s", pText);
    p.Mvs = pConnCB->DBMSType == DBMS_DB2MVS;
    // Stays false for DB2 UDB whatever its version, so code that means both products has to test
    // UDB separately, as EndExpr does.
    p.Mvs5 = p.Mvs && pConnCB->DBMSDLLVer >= 5;
    p.Owner = pOwner;
    p.CommList = pCommExprList;
    p.Out = pOut;
    // Must follow the reset of the output record and precede the parse, since Append writes
    // through these pointers.
    p.SelTail = &pOut->pSelList;
    p.FromTail = &pOut->pFromList;
    // On an error the output record keeps the entries parsed so far, so callers must go by the
    // return code.
    if (int16_t rc = RunDb2(p))
        return fr.Result(rc);
    if (KqtTrcExitOn(&fr.f))
        KqtTrc(&fr.f, kDb2Site, "STDX", __LINE__, "Parse View Results: %hd select items, %hd FROM items",
               pOut->NumSelCols, pOut->NumFromTables);
    return KqtSuccess(&fr.f, kDb2Site, __LINE__);
}

// The result goes into the caller's buffer, which needs room for TokLen - 1 bytes: at most the
// characters between the delimiters plus the terminator. On either early exit the buffer is not
// written.
void ViewExtractDelimID(ENV_ThrdDesc*, s_RDBToken* pToken, char* pID)
{
    CssFrame fr;
    if (KqtTrcEntryOn(&fr.f))
        KqtTrc(&fr.f, kDelimSite, "STDE", __LINE__, "%s", "");
    if (!pToken->ValidFlag) {
        if (KqtTrcExitOn(&fr.f))
            KqtTrc(&fr.f, kDelimSite, "STDX", __LINE__, "Invalid DelimID");
        return;
    }
    // Fewer than two characters cannot hold both delimiters. Clearing ValidFlag lets the caller
    // recognise the rejected token.
    if (pToken->TokLen > CSSV_MAX_DELIMID || pToken->TokLen < 2) {
        pToken->ValidFlag = 0;
        if (KqtTrcExitOn(&fr.f))
            KqtTrc(&fr.f, kDelimSite, "STDX", __LINE__, "DelimID too large");
        return;
    }
    // The closing delimiter doubled stands for one: "" inside "...", ]] inside [...].
    const char open = pToken->pTok[0];
    const char close = open == '[' ? ']' : open;
    int16_t len = pToken->TokLen;
    int out = 0;
    // The token "A""B" has length 6: A is copied, the first inner quote is copied and its twin
    // skipped, which lowers len to 5, then B is copied. The result is A"B with length 5 - 2 = 3.
    for (int i = 1; i < pToken->TokLen - 1; ++i) {
        pID[out++] = pToken->pTok[i];
        if (pToken->pTok[i] == close) {
            ++i;
            --len;
        }
    }
    pID[out] = '\0';
    // The token now points into the caller's buffer, which must therefore outlive it. With type W
    // and keyword code 0, a delimited name spelled like a keyword, such as "FROM", is parsed as a
    // plain name.
    pToken->pTok = pID;
    pToken->TokLen = static_cast<int16_t>(len - 2);
    pToken->Type = 'W';
    pToken->KWCode = 0;
    pToken->Fold = ' ';
    if (KqtTrcExitOn(&fr.f))
        KqtTrc(&fr.f, kDelimSite, "STDX", __LINE__, "DelimID = *%s*", pID);
}
