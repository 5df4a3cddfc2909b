// cssccvgn - the generic view SELECT parser (every DBMS type but the DB2
// families), with the token reading, naming and error exits that the view
// head and the DB2 parser share. The parser does not check SQL: it finds
// the select items, the FROM items and the first clause after the FROM
// list that bears on updatability, and reads nothing after it.
#include "cssview.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

const KqtSite kGenSite{KQT_COMP_CSS, "cssccvgn", "CSSCacheParseGenView"};

// Keeps a `)` under a NUL only while a nested select is compiled.
struct ParenHold {
    char* At;
    // The destructor writes `)` without remembering what stood there, so `at` must point at a `)`
    // in writable text.
    explicit ParenHold(char* at) : At(at) { *At = '\0'; }
    ~ParenHold() { *At = ')'; }
    // A copy would put the `)` back when it died, while the first holder still needs the NUL in
    // place.
    ParenHold(const ParenHold&) = delete;
    ParenHold& operator=(const ParenHold&) = delete;
};

// Token text is taken by its length, not up to a NUL, and cut to 25 characters to keep messages
// short. A token without text gives an empty string.
std::string Found(const s_RDBToken& t)
{
    return std::string(t.pTok ? t.pTok : "", t.pTok ? static_cast<size_t>(std::min<int16_t>(t.TokLen, 25)) : 0);
}

// The parser's reason, traced and kept whole in the error area's message
// for the caller to show, then 7010.
int16_t ViewSync(CssvReader* r, int32_t line, const char* why)
{
    KqtTrc(r->Frame, *r->Site, "EXCP", line, "%s", why);
    // Without a thread block there is no error area to fill; the trace and the return code then
    // carry the failure alone.
    if (ENV_ThrdDesc* td = r->Frame->FcA_ThrdBlk) {
        td->Edata.ErrCompId = KQT_COMP_CSS;
        td->Edata.RetCode = CSSERR_VIEWSYNC;
        std::snprintf(td->Edata.ErrMsg, sizeof td->Edata.ErrMsg, "%s", why);
    }
    return KqtReturnError(r->Frame, *r->Site, CSSERR_VIEWSYNC, "CSSERR_VIEWSYNC", line);
}

}  // namespace

bool CssvIsWord(const s_RDBToken& t)
{
    return t.Type == 'W';
}

bool CssvIn(int16_t code, std::initializer_list<int16_t> codes)
{
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// Called with SELECT as the current token. On success the current token is the first one of the
// first select item, or FROM when a lone star was found; callers go on from that token without
// another read.
int16_t CssvSelectQualifier(CssvReader* r, CssvSelect* out, bool* allCols)
{
    *allCols = false;
    if (int16_t rc = CssvRead(r, false))
        return rc;
    bool word = r->Tok.Type == 'W';
    // Code 1 is accepted in the same place as DISTINCT but sets no flag, so it is simply stepped
    // over.
    if (word && (r->Tok.KWCode == 1 || r->Tok.KWCode == RDBKW_DISTINCT)) {
        if (r->Tok.KWCode == RDBKW_DISTINCT)
            out->Distinct = 1;
        if (int16_t rc = CssvRead(r, false))
            return rc;
    }
    // Only a star that opens the list counts here. `SELECT * FROM T` sets SelAllCols and makes no
    // select entry, while `SELECT *, A FROM T` ends in the parse error below because `,` is not
    // FROM. `T.*` does not come this way; Item handles it.
    if (r->Tok.KWCode != RDBKW_STAR)
        return 0;
    out->SelAllCols = 1;
    *allCols = true;
    if (int16_t rc = CssvRead(r, false))
        return rc;
    if (r->Tok.KWCode != RDBKW_FROM)
        return CssvParseError(r, "FROM", __LINE__);
    return 0;
}

// Sets up a reader without reading anything; the first CssvRead fetches the first token. The
// frame, site and text are held by pointer, so they must outlive the reader, and the text must be
// writable because CssvCompileNested changes it for a while.
void CssvStart(CssvReader* r, s_Env_Frame* f, const KqtSite* s, s_RDBConnCB* conn, KQT_HHEAP heap, const char* cid,
               const char* view, char* text)
{
    r->Frame = f;
    r->Site = s;
    r->Conn = conn;
    r->Heap = heap;
    // The error exits print both names with %s, so a null is replaced by an empty string here,
    // once for all of them.
    r->Cid = cid ? cid : "";
    r->View = view ? view : "";
    r->Text = text;
    r->Tok = s_RDBToken{};
    // The lexer is handed nothing but the token, so its definition table, keyword table and text
    // must be in the token before the first read. Clearing the token after this point would lose
    // them.
    r->Tok.pLexDef = conn->pSQLLexDef;
    r->Tok.pKeyWords = conn->pSQLKeyWords;
    r->Tok.pString = text;
}

// The message quotes the current token as the one found, so call this before reading on.
int16_t CssvParseError(CssvReader* r, const char* expected, int32_t line)
{
    char why[512];
    std::snprintf(why, sizeof why, "View Parse Error in view %s.%s, expected %s, found %s", r->Cid, r->View, expected,
                  Found(r->Tok).c_str());
    return ViewSync(r, line, why);
}

int16_t CssvInvalidToken(CssvReader* r, int32_t line)
{
    char why[512];
    std::snprintf(why, sizeof why, "View Parse Error in view %s.%s, invalid token found, %s", r->Cid, r->View,
                  Found(r->Tok).c_str());
    return ViewSync(r, line, why);
}

int16_t CssvEndOfStmt(CssvReader* r, int32_t line)
{
    char why[512];
    std::snprintf(why, sizeof why, "View Parse Error in view %s.%s, unexpected end of stmt", r->Cid, r->View);
    return ViewSync(r, line, why);
}

int16_t CssvSyncError(CssvReader* r, int32_t line, const char* fmt, ...)
{
    char msg[1024];
    va_list ap;
    va_start(ap, fmt);
    // A longer message is cut to 1023 characters and its NUL.
    std::vsnprintf(msg, sizeof msg, fmt, ap);
    va_end(ap);
    return ViewSync(r, line, msg);
}

// Replaces the current token with the next one. A caller that still needs the old token must copy
// it first, and must also copy its text if that lies in TempDlmID. Pass endAllowed as true only
// where the statement may properly stop, and then test for the end.
int16_t CssvRead(CssvReader* r, bool endAllowed)
{
    rdbgfloc()->RDBGetTok(&r->Tok);
    // The text of a delimited token goes through the one buffer TempDlmID, which the next
    // delimited token uses again. The valid flag is tested after this step, so it is seen as the
    // extraction left it.
    if (r->Tok.Type == 'D' && r->Tok.ValidFlag)
        ViewExtractDelimID(r->Frame->FcA_ThrdBlk, &r->Tok, r->TempDlmID);
    if (!r->Tok.ValidFlag)
        return CssvInvalidToken(r, __LINE__);
    if (r->Tok.Type == 'E' && !endAllowed)
        return CssvEndOfStmt(r, __LINE__);
    return 0;
}

// Folds the text into TempName and sinks it as a shared string. 'U' folds to upper case, 'L' to
// lower case, and any other value, such as the blank some callers pass, keeps the case. Text over
// CSSV_MAX_NAME is cut without an error, so callers that must refuse it check the length
// beforehand.
int16_t CssvSink(CssvReader* r, const char* text, size_t len, char fold, const char** out)
{
    len = std::min<size_t>(len, CSSV_MAX_NAME);
    for (size_t i = 0; i < len; ++i) {
        // toupper and tolower are defined for unsigned char values and EOF; a plain char above 127
        // could reach them as a negative number.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        r->TempName[i] = static_cast<char>(fold == 'U' ? std::toupper(c) : fold == 'L' ? std::tolower(c) : c);
    }
    r->TempName[len] = '\0';
    if (int16_t rc = memgfloc()->MemSinkString(r->TempName, out))
        return KqtUnexpected(r->Frame, *r->Site, rc, "MemCreCommStr", __LINE__);
    return 0;
}

int16_t CssvName(CssvReader* r, const char** out)
{
    // A name that is too long is refused here, since CssvSink would cut it and two long names
    // could then become the same one.
    if (r->Tok.TokLen > CSSV_MAX_NAME)
        return CssvInvalidToken(r, __LINE__);
    return CssvSink(r, r->Tok.pTok, static_cast<size_t>(r->Tok.TokLen), r->Tok.Type == 'W' ? r->Tok.Fold : ' ', out);
}

// The entry comes back zeroed, and the parser counts on that: a new list entry already ends its
// list, and names that are not set stay null.
int16_t CssvAlloc(CssvReader* r, int32_t size, void** out)
{
    *out = nullptr;
    // A select of a thousand columns and more needs a long entry.
    MEM_PubFunc* mem = memgfloc();
    // The short call serves sizes up to 32767 bytes; 32768 is the first size that goes to the long
    // one.
    int16_t rc = size > INT16_MAX ? mem->MemHeapAllocEntryLong(r->Heap, static_cast<uint32_t>(size), out)
                                  : mem->MemHeapAllocEntry(r->Heap, size, out);
    // A zero return code with a null pointer counts as a failure too, and is given KQT_FAILED so
    // that the error exit has a code to report.
    if (rc != 0 || !*out)
        return KqtUnexpected(r->Frame, *r->Site, rc ? rc : KQT_FAILED, "MemHeapAlloc", __LINE__);
    std::memset(*out, 0, static_cast<size_t>(size));
    return 0;
}

int16_t CssvNewTempView(CssvReader* r, const char* alias, const char* cid, const char* name, const char* home,
                        int16_t room, s_CSSTempView** out)
{
    void* p = nullptr;
    // One block holds the header and its columns: the bytes before Col plus one column struct for
    // each place. A room of 0 still allocates one column, though MaxCols stays 0. The names are
    // stored as pointers, so they must live as long as the view.
    const int32_t size = static_cast<int32_t>(offsetof(s_CSSTempView, Col) +
                                              std::max<int16_t>(room, 1) * sizeof(s_CSSTempViewCol));
    if (int16_t rc = CssvAlloc(r, size, &p))
        return rc;
    *out = static_cast<s_CSSTempView*>(p);
    (*out)->pDBAliasName = alias;
    (*out)->pCID = cid;
    (*out)->pViewName = name;
    (*out)->pHomeCID = home;
    (*out)->MaxCols = room;
    return 0;
}

// Expects the opening parenthesis to have been read already, and stops with the matching `)` as
// the current token. The statement ending first is an error, raised by CssvRead.
int16_t CssvToClosingParen(CssvReader* r)
{
    int depth = 0;
    for (;;) {
        if (int16_t rc = CssvRead(r, false))
            return rc;
        // In `SELECT A, (B) FROM T)` the inner `(` lifts depth to 1. The inner `)` compares 1 with
        // 0, fails and takes depth back to 0, so the last `)` finds 0 and ends the loop.
        if (r->Tok.KWCode == RDBKW_LPAREN)
            ++depth;
        else if (r->Tok.KWCode == RDBKW_RPAREN && depth-- == 0)
            return 0;
    }
}

// Compiles the text from `start` up to the `)` at `close`. Both must point into the reader's own
// text, and the reader must not read while the NUL is in place, or it would see the statement end
// there.
int16_t CssvCompileNested(CssvReader* r, const char* start, const char* close, s_CSSTempView* tv,
                          s_CSSTempView* commList)
{
    // The offset into Text gives a writable pointer to the same character without casting const
    // away.
    char* at = r->Text + (close - r->Text);
    int16_t rc;
    {
        // The inner block ends the hold before the return code is looked at, so the `)` is back on
        // the error path as well.
        ParenHold hold(at);
        rc = CSSCacheCompileSelect(r->Conn, r->Heap, r->Text + (start - r->Text), tv, commList);
    }
    if (rc != 0)
        return KqtBubble(r->Frame, *r->Site, rc, "CompileSelect", __LINE__);
    return 0;
}

// ---- the generic parser ---------------------------------------------------------
namespace {

// Each value names what RunGen does next with the current token. Group, Having and Union only set
// a flag and finish.
enum class Step { Item, SelectExpr, EndExpr, NextSelCol, From, FromItem, SkipTableName, WhereEtc, Group, Having,
                  Union, FromSubSelect, Done };

struct GenParse {
    CssvReader R;
    char Type;                   // DBMSType
    const s_CSSTempView* Owner;
    s_CSSTempView* CommList;
    CssvSelect* Out;
    // The tails point at the link the next entry goes into: first the list head in Out, then the
    // pNext of the last entry. Appending therefore needs no case for an empty list and keeps the
    // order of the text.
    s_CSSViewSelEntry** SelTail;
    s_CSSViewFromEntry** FromTail;
    s_CSSViewSelEntry* Sel;
    s_CSSViewFromEntry* From;
    // F1 is the first token of a select item, L1 the last but one and L2 the last. A name with its
    // dots counts as one token here. EndExpr decides from L1, L2 and NumWords alone.
    s_RDBToken F1, F2, L1, L2;
    int NumWords;
    int ParenCount;
    bool SybCorrFound;
    int16_t TempCorrCnt;
    char SaveDlmID[CSSV_MAX_DELIMID + 1];   // the unquoted text of a token read again

    bool Oracle() const { return Type == DBMS_ORACLE; }
    bool SybLike() const { return Type == DBMS_SYBASE || Type == DBMS_MSSQL; }
    int16_t Code() const { return R.Tok.KWCode; }
    bool EndLike() const { return R.Tok.Type == 'E' || R.Tok.Type == 'I'; }
};

// The clause a code starts after a FROM item or, with inWhere, within the
// WHERE clause (Step::Item when none).
Step Clause(const GenParse& p, bool inWhere)
{
    const int16_t c = p.Code();
    if (p.R.Tok.Type != 'W')
        return Step::Item;
    const bool known = p.Oracle() || p.SybLike() || p.Type == DBMS_INFORMIX;
    if (!known)
        return Step::Item;
    // Within the WHERE scan these codes start nothing new, so WhereEtc reads over them and stops
    // only at a later clause.
    if (!inWhere && (c == RDBKW_WHERE || (p.Oracle() && (c == 77 || c == 81))))
        return Step::WhereEtc;
    if (c == RDBKW_GROUP)
        return Step::Group;
    if (c == RDBKW_HAVING)
        return Step::Having;
    if (p.Oracle() && CssvIn(c, {27, 62, 82, 84}))
        return Step::Union;
    // These end the parse without setting a flag in the result.
    if (CssvIn(c, {17, 44, RDBKW_WITH}))
        return Step::Done;
    return Step::Item;
}

}  // namespace

namespace {

int16_t NewSel(GenParse& p)
{
    void* e = nullptr;
    if (int16_t rc = CssvAlloc(&p.R, sizeof(s_CSSViewSelEntry), &e))
        return rc;
    p.Sel = static_cast<s_CSSViewSelEntry*>(e);
    *p.SelTail = p.Sel;
    p.SelTail = &p.Sel->pNext;
    // The entry is linked and counted before its fields are filled, so after an error the last
    // entry in the list may be incomplete.
    ++p.Out->NumSelCols;
    return 0;
}

int16_t NewFrom(GenParse& p)
{
    void* e = nullptr;
    if (int16_t rc = CssvAlloc(&p.R, sizeof(s_CSSViewFromEntry), &e))
        return rc;
    p.From = static_cast<s_CSSViewFromEntry*>(e);
    *p.FromTail = p.From;
    p.FromTail = &p.From->pNext;
    ++p.Out->NumFromTables;
    return 0;
}

// A link-qualifier token after a name: the text after its '@'.
int16_t LinkQualifier(GenParse& p, const char** out)
{
    if (p.R.Tok.TokLen > CSSV_MAX_NAME)
        return CssvInvalidToken(&p.R, __LINE__);
    // Both the pointer and the length step over the '@': `@LNK` of length 4 is sunk as `LNK` of
    // length 3, with its case kept.
    return CssvSink(&p.R, p.R.Tok.pTok + 1, static_cast<size_t>(p.R.Tok.TokLen - 1), ' ', out);
}

// Up to `max` name parts separated by '.', an optional link qualifier after
// them; *fifth is set when a '.' follows the last allowed part.
int16_t NameParts(GenParse& p, int max, const char** parts, int* n, const char** link, bool* tooMany)
{
    *n = 0;
    *link = nullptr;
    *tooMany = false;
    // Parts are stored in the order written, so `parts` needs room for `max` pointers. On return
    // the current token is the one after the name. When there are too many parts it is the extra
    // '.' instead: with max 3, `A.B.C.D` stops at the third dot with *n at 3.
    for (;;) {
        if (int16_t rc = CssvName(&p.R, &parts[(*n)++]))
            return rc;
        if (int16_t rc = CssvRead(&p.R, true))
            return rc;
        if (p.R.Tok.Type == 'L') {
            if (int16_t rc = LinkQualifier(p, link))
                return rc;
            // A link ends the name, so a '.' after it is not followed.
            return CssvRead(&p.R, true);
        }
        if (p.Code() != RDBKW_DOT)
            return 0;
        if (*n == max) {
            *tooMany = true;
            return 0;
        }
        if (int16_t rc = CssvRead(&p.R, false))
            return rc;
    }
}

// SelectExpr asks this for each word it passes, at any depth of parentheses, so `1 + F(A)` sets
// ColFuncs when F has one of these codes.
bool ColFunc(const GenParse& p)
{
    return CssvIn(p.Code(), {3, 4, 30, 33, 58}) || (p.Oracle() && p.Code() >= 71 && p.Code() <= 74);
}

// The start of a select item.
int16_t Item(GenParse& p, Step* next)
{
    if (int16_t rc = NewSel(p))
        return rc;
    p.SybCorrFound = false;
    // name = expression
    if (p.R.Tok.TokLen <= CSSV_MAX_NAME) {
        // Telling `name = expression` from a plain item takes one token of lookahead, so the
        // current token is kept to return to.
        s_RDBToken saved = p.R.Tok;
        // The lookahead may overwrite TempDlmID, so text that lies there is moved out and the
        // saved token is pointed at the copy.
        if (saved.pTok == p.R.TempDlmID) {
            std::memcpy(p.SaveDlmID, p.R.TempDlmID, sizeof p.SaveDlmID);
            saved.pTok = p.SaveDlmID;
        }
        if (int16_t rc = CssvRead(&p.R, true))
            return rc;
        if (p.R.Tok.Type == 'P' && p.Code() == RDBKW_EQUAL) {
            if (int16_t rc = CssvSink(&p.R, saved.pTok, static_cast<size_t>(saved.TokLen),
                                      saved.Type == 'W' ? saved.Fold : ' ', &p.Sel->pCorrName))
                return rc;
            // The name before the `=` is final; the flag keeps EndExpr from replacing it with the
            // last word of the expression.
            p.SybCorrFound = true;
            if (int16_t rc = CssvRead(&p.R, false))
                return rc;
        } else {
            // Putting the whole token back also returns the reading position it holds, so the
            // token looked at is read again in its turn.
            p.R.Tok = saved;
        }
    }
    p.F1 = p.R.Tok;
    p.NumWords = 0;
    // An item that opens with one of these cannot be a plain column. Codes 39 and 63, and 75 and
    // 76 for Oracle, are in this list but not in ColFunc, so they make the item an expression
    // without setting ColFuncs.
    if (!CssvIsWord(p.R.Tok) || CssvIn(p.Code(), {3, 4, 30, 33, 58, 39, 63}) ||
        (p.Oracle() && p.Code() >= 71 && p.Code() <= 76)) {
        p.Sel->Type = 'X';
        *next = Step::SelectExpr;
        return 0;
    }
    const char* parts[4] = {};
    const char* link = nullptr;
    int n = 0;
    bool tooMany = false;
    if (int16_t rc = NameParts(p, 4, parts, &n, &link, &tooMany))
        return rc;
    if (tooMany) {
        // More than four parts cannot be a column name with its qualifiers. The parts are dropped,
        // and SelectExpr goes on from the token after the dot.
        p.Sel->Type = 'X';
        *next = Step::SelectExpr;
        return CssvRead(&p.R, false);
    }
    if (n > 1) {
        // A dotted name now stands for one token. Type 'c' marks it as such, and the cleared code
        // keeps the first part's keyword code from being taken for the whole name's.
        p.F1.Type = 'c';
        p.F1.KWCode = 0;
    }
    p.NumWords = 1;
    const char** slot[4] = {&p.Sel->pColName, &p.Sel->pTblName, &p.Sel->pCID, &p.Sel->pQualifier};
    // The last part is the column, and the qualifiers are filled leftwards from it: `T.A` gives
    // column A and table T, and `Q.C.T.A` also gives pCID C and pQualifier Q.
    for (int i = 0; i < n; ++i)
        *slot[i] = parts[n - 1 - i];
    // A link takes the place of a fourth part as the qualifier.
    if (link)
        p.Sel->pQualifier = link;
    p.Sel->Type = p.Sel->pColName[0] == '*' ? '*' : 'C';
    // Oracle supplies these values itself and they are not columns of the table, so they are typed
    // like an expression even though they read as plain names.
    if (p.Oracle()) {
        for (const char* pseudo : {"ROWLABEL", "LEVEL", "ROWID", "ROWNUM"})
            if (rdbgfloc()->RDBstricmp(p.Sel->pColName, pseudo) == 0)
                p.Sel->Type = 'X';
    }
    *next = p.Code() == RDBKW_FROM || p.Code() == RDBKW_COMMA || p.EndLike() ? Step::NextSelCol : Step::SelectExpr;
    return 0;
}

// The rest of an item, up to FROM or ',' outside parentheses.
int16_t SelectExpr(GenParse& p)
{
    // The first pass handles the token that is already current; nothing is read before it.
    p.ParenCount = 0;
    for (;;) {
        // The depth test keeps commas inside an argument list from ending the item: in `F(A, B),
        // C` only the second comma does.
        if (p.ParenCount == 0 && (p.Code() == RDBKW_FROM || p.Code() == RDBKW_COMMA))
            return 0;
        ++p.NumWords;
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
        if (CssvIsWord(p.R.Tok) && ColFunc(p))
            p.Out->ColFuncs = 1;
        if (int16_t rc = CssvRead(&p.R, true))
            return rc;
        if (p.EndLike())
            return 0;
    }
}

// The item's type and correlation name from its last tokens.
int16_t EndExpr(GenParse& p)
{
    // A single token or a lone name keeps the type Item gave it and has no correlation name.
    if (p.NumWords == 1)
        return 0;
    // A last token that is not a word, such as the `)` of `F(A)`, cannot be a correlation name.
    if (!CssvIsWord(p.L2)) {
        p.Sel->Type = 'X';
        return 0;
    }
    // `A B` has two tokens and `A AS B` has three with AS as L1, so both keep type 'C'. `A + B`
    // has three with `+` as L1 and becomes 'X'.
    if (!(p.NumWords == 2 || (p.NumWords == 3 && p.L1.Type == 'W' && p.L1.KWCode == RDBKW_AS)))
        p.Sel->Type = 'X';
    if (p.SybCorrFound)
        return 0;
    // The last word is a name only when the token before it can end an expression or is a word
    // such as AS. In `F(A) S` the `)` qualifies and S is the name.
    if (CssvIn(p.L1.Type, {'W', 'c', 'S', 'N'}) || (p.L1.Type == 'P' && p.L1.KWCode == RDBKW_RPAREN)) {
        if (p.L2.TokLen <= CSSV_MAX_NAME)
            return CssvSink(&p.R, p.L2.pTok, static_cast<size_t>(p.L2.TokLen), p.L2.Fold, &p.Sel->pCorrName);
    }
    return 0;
}

// Reads past a parenthesised list without nesting, and one token more.
int16_t SkipFlatList(GenParse& p)
{
    // Starts on the `(` and stops at the first `)` it meets; the end of the statement inside the
    // list is an error.
    do {
        if (int16_t rc = CssvRead(&p.R, false))
            return rc;
    } while (p.Code() != RDBKW_RPAREN);
    return CssvRead(&p.R, true);
}

// One FROM item.
int16_t FromItem(GenParse& p, Step* next)
{
    if (p.EndLike()) {
        *next = Step::Done;
        return 0;
    }
    // The end and the clause words must be ruled out before the name is read, or WHERE would be
    // entered as a table.
    if (Step s = Clause(p, false); s != Step::Item) {
        *next = s;
        return 0;
    }
    if (p.Oracle()) {
        if (p.R.Tok.Type == 'W' && p.Code() == 83)
            if (int16_t rc = CssvRead(&p.R, false))
                return rc;
        if (p.Code() == RDBKW_LPAREN) {
            if (int16_t rc = CssvRead(&p.R, false))
                return rc;
            // SELECT must come straight after the parenthesis. It stays the current token, because
            // FromSubSelect takes the start of the nested text from it.
            if (p.Code() != RDBKW_SELECT)
                return CssvParseError(&p.R, "SELECT", __LINE__);
            *next = Step::FromSubSelect;
            return 0;
        }
    }
    if (int16_t rc = NewFrom(p))
        return rc;
    const char* parts[3] = {};
    const char* link = nullptr;
    int n = 0;
    bool tooMany = false;
    if (int16_t rc = NameParts(p, 3, parts, &n, &link, &tooMany))
        return rc;
    // Unlike a select item, a FROM item with too many parts has no expression to fall back on, so
    // it is an error.
    if (tooMany)
        return CssvInvalidToken(&p.R, __LINE__);
    const char** slot[3] = {&p.From->pTblName, &p.From->pCID, &p.From->pQualifier};
    // Filled from the right as in Item: `C.T` gives table T and pCID C.
    for (int i = 0; i < n; ++i)
        *slot[i] = parts[n - 1 - i];
    if (link)
        p.From->pQualifier = link;
    if (p.Oracle() && p.R.Tok.Type == 'W' && p.Code() == 85) {
        if (int16_t rc = CssvRead(&p.R, false))
            return rc;
        if (p.Code() != RDBKW_LPAREN)
            return CssvParseError(&p.R, "(", __LINE__);
        if (int16_t rc = SkipFlatList(p))
            return rc;
    }
    if (p.SybLike() && p.Code() == RDBKW_LPAREN)
        if (int16_t rc = SkipFlatList(p))
            return rc;
    *next = Step::SkipTableName;
    return 0;
}

// What follows a FROM item.
int16_t SkipTableName(GenParse& p, Step* next)
{
    *next = Step::FromItem;
    // A comma must be followed by another item, so the statement may not end here.
    if (p.Code() == RDBKW_COMMA)
        return CssvRead(&p.R, false);
    if (p.EndLike()) {
        *next = Step::Done;
        return 0;
    }
    if (Step s = Clause(p, false); s != Step::Item) {
        *next = s;
        return 0;
    }
    const bool hint = p.SybLike() && p.R.Tok.Type == 'W' && CssvIn(p.Code(), {78, 79, 80});
    // Past the comma, end and clause tests, any token but a Sybase or SQL Server hint word is
    // taken as the correlation name.
    if (!hint) {
        if (int16_t rc = CssvName(&p.R, &p.From->pCorrName))
            return rc;
        if (int16_t rc = CssvRead(&p.R, true))
            return rc;
    }
    if (p.SybLike()) {
        if (p.Code() == RDBKW_LPAREN)
            if (int16_t rc = SkipFlatList(p))
                return rc;
        if (p.R.Tok.Type == 'W' && (p.Code() == 78 || p.Code() == 79))
            if (int16_t rc = CssvRead(&p.R, true))
                return rc;
        if (p.R.Tok.Type == 'W' && p.Code() == 80)
            if (int16_t rc = CssvRead(&p.R, true))
                return rc;
    }
    if (p.Code() == RDBKW_COMMA)
        return CssvRead(&p.R, false);
    // Without a comma the current token goes to FromItem as it is. In `FROM A X WHERE`, X becomes
    // the name of A, and FromItem then sees WHERE and moves to that clause.
    return 0;
}

// The WHERE clause, up to a clause at depth 0.
int16_t WhereEtc(GenParse& p, Step* next)
{
    p.ParenCount = 0;
    for (;;) {
        if (p.Code() == RDBKW_LPAREN)
            ++p.ParenCount;
        else if (p.Code() == RDBKW_RPAREN)
            --p.ParenCount;
        // A GROUP or HAVING within a nested select in parentheses belongs to that select, so
        // clauses count only at depth 0.
        if (p.ParenCount == 0)
            if (Step s = Clause(p, true); s != Step::Item) {
                *next = s;
                return 0;
            }
        if (int16_t rc = CssvRead(&p.R, true))
            return rc;
        if (p.EndLike()) {
            *next = Step::Done;
            return 0;
        }
    }
}

// An Oracle table expression in the FROM list.
int16_t FromSubSelect(GenParse& p)
{
    // Entered with SELECT as the current token. The outer parser first finds the closing
    // parenthesis and the name after it, and only then has the text between compiled into a
    // temporary view of its own.
    if (int16_t rc = NewFrom(p))
        return rc;
    p.From->pTblName = CssAnchor()->pNULLStr;
    p.From->Type = 'X';
    const char* start = p.R.Tok.pTok;
    if (int16_t rc = CssvToClosingParen(&p.R))
        return rc;
    const char* close = p.R.Tok.pTok;
    // This read must come before the nested compile, because the name it may find is also the name
    // of the temporary view.
    if (int16_t rc = CssvRead(&p.R, true))
        return rc;
    if (CssvIsWord(p.R.Tok)) {
        // The name stays the current token. SkipTableName reads it again into the same field and
        // moves on; a read here would make it take the following token as the name.
        if (int16_t rc = CssvName(&p.R, &p.From->pCorrName))
            return rc;
    } else {
        char made[32];
        // The counter starts at 0 for each parse, so the first unnamed table expression is CORR-1
        // and the next CORR-2.
        std::snprintf(made, sizeof made, "CORR-%hd", ++p.TempCorrCnt);
        if (int16_t rc = CssvSink(&p.R, made, std::strlen(made), ' ', &p.From->pCorrName))
            return rc;
    }
    s_CSSTempView* tv = nullptr;
    if (int16_t rc = CssvNewTempView(&p.R, p.Owner->pDBAliasName, CssAnchor()->pNULLStr, p.From->pCorrName,
                                     p.Owner->pHomeCID, CSSV_MAX_ITEMS, &tv))
        return rc;
    p.From->pTempView = tv;
    return CssvCompileNested(&p.R, start, close, tv, p.CommList);
}

void TraceResults(const GenParse& p, int32_t line)
{
    const CssvSelect& o = *p.Out;
    const s_Env_Frame* f = p.R.Frame;
    const KqtSite& s = *p.R.Site;
    KqtTrc(f, s, "STDX", line, "Parse View Results");
    KqtTrc(f, s, "STDX", line, "     SelAllColsFlag=%hd,   ColFuncsFlag=%hd", o.SelAllCols, o.ColFuncs);
    KqtTrc(f, s, "STDX", line, "     DISTINCT Flag=%hd,    GROUP BY Flag=%hd", o.Distinct, o.GroupBy);
    KqtTrc(f, s, "STDX", line, "     HAVING Flag=%hd,      UNION Flag=%hd", o.Having, o.Union);
    KqtTrc(f, s, "STDX", line, "     Number of Select columns = %hd", o.NumSelCols);
    for (const s_CSSViewSelEntry* e = o.pSelList; e; e = e->pNext) {
        // Expressions can have no column name, and a null must not reach %s.
        if (e->pColName)
            KqtTrc(f, s, "STDX", line, "         Type=%c, %s", e->Type, e->pColName);
        else
            KqtTrc(f, s, "STDX", line, "         Type=%c", e->Type);
        if (e->pCorrName)
            KqtTrc(f, s, "STDX", line, "             CorrName=%s", e->pCorrName);
    }
    KqtTrc(f, s, "STDX", line, "     Number of FROM tables = %hd", o.NumFromTables);
    for (const s_CSSViewFromEntry* e = o.pFromList; e; e = e->pNext) {
        KqtTrc(f, s, "STDX", line, "          From=%s", e->pTblName ? e->pTblName : "");
        KqtTrc(f, s, "STDX", line, "             CorrName=%s", e->pCorrName ? e->pCorrName : "");
    }
}

// The head of the statement.
int16_t SelectHead(GenParse& p, Step* next)
{
    for (;;) {
        if (int16_t rc = CssvRead(&p.R, false))
            return rc;
        if (p.Code() == RDBKW_VALUES)
            return CssvSyncError(&p.R, __LINE__, "Unsupported VALUES clause found in view %s.%s", p.R.Cid, p.R.View);
        // Opening parentheses before the SELECT are passed over without being counted.
        if (p.Code() == RDBKW_LPAREN)
            continue;
        if (p.Code() == RDBKW_SELECT)
            break;
        return CssvParseError(&p.R, "SELECT", __LINE__);
    }
    bool allCols = false;
    if (int16_t rc = CssvSelectQualifier(&p.R, p.Out, &allCols))
        return rc;
    *next = allCols ? Step::From : Step::Item;
    return 0;
}

// The loop hands one token stream from step to step. Some handlers choose the next step
// themselves; for the others it is set here. The return code is tested after each step, so a step
// set beside an error is not run.
int16_t RunGen(GenParse& p)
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
            // A select list that ends without FROM is accepted and leaves the FROM list empty.
            if (p.EndLike())
                step = Step::Done;
            else if (p.Code() == RDBKW_FROM)
                step = Step::From;
            else {
                rc = CssvRead(&p.R, false);
                step = Step::Item;
            }
            break;
        case Step::From:
            rc = CssvRead(&p.R, false);
            step = Step::FromItem;
            break;
        case Step::FromItem:
            rc = FromItem(p, &step);
            break;
        case Step::SkipTableName:
            rc = SkipTableName(p, &step);
            break;
        case Step::WhereEtc:
            rc = WhereEtc(p, &step);
            break;
        case Step::Group:
            // The parse stops at the first such clause, so a HAVING after this GROUP BY is not
            // recorded.
            p.Out->GroupBy = 1;
            step = Step::Done;
            break;
        case Step::Having:
            p.Out->Having = 1;
            step = Step::Done;
            break;
        case Step::Union:
            p.Out->Union = 1;
            step = Step::Done;
            break;
        case Step::FromSubSelect:
            rc = FromSubSelect(p);
            step = Step::SkipTableName;
            break;
        case Step::Done:
            return 0;
        }
        if (rc != 0)
            return rc;
    }
}

}  // namespace

// Parses one select into *pOut, which is cleared first. The entries are allocated from hHeap and
// are not freed here, not even on an error, when *pOut may hold part of the lists.
int16_t CSSCacheParseGenSelect(s_RDBConnCB* pConnCB, KQT_HHEAP hHeap, const s_CSSTempView* pOwner, char* pText,
                               s_CSSTempView* pCommExprList, CssvSelect* pOut)
{
    CssFrame fr;
    *pOut = CssvSelect{};
    GenParse p{};
    CssvStart(&p.R, &fr.f, &kGenSite, pConnCB, hHeap, pOwner->pCID, pOwner->pViewName, pText);
    if (KqtTrcEntryOn(&fr.f))
        KqtTrc(&fr.f, kGenSite, "STDE", __LINE__, "%s", pText);
    p.Type = pConnCB->DBMSType;
    p.Owner = pOwner;
    p.CommList = pCommExprList;
    p.Out = pOut;
    // The tails point into *pOut, so they must be set before RunGen makes the first entry.
    p.SelTail = &pOut->pSelList;
    p.FromTail = &pOut->pFromList;
    if (int16_t rc = RunGen(p))
        return fr.Result(rc);
    if (KqtTrcExitOn(&fr.f))
        TraceResults(p, __LINE__);
    return KqtSuccess(&fr.f, kGenSite, __LINE__);
}
