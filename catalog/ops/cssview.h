// cssview.h - what the view mapping (cssccvmn), the generic view SELECT
// parser (cssccvgn) and the DB2 one (cssccv2c) share: the records of one
// mapping, all taken zero-filled from its work heap, with sunk names that
// are compared by pointer.
#pragma once

#include "cssint.h"

// Columns of a temporary view made for a common table expression or a table
// expression.
constexpr int16_t CSSV_MAX_ITEMS = 750;
// Table expressions, common table expression bodies and views over views
// nest at most this deep on one thread.
constexpr int CSSV_MAX_NESTING = 32;
// Longest name the parsers take.
constexpr int CSSV_MAX_NAME = 256;
// Longest delimited identifier, delimiters included.
constexpr int CSSV_MAX_DELIMID = 100;

struct s_CSSTempViewCol {
    const char* pColName;
    s_CSS_IntTbl* pBaseTbl;      // null for an expression
    s_CSSIntCol* pBaseCol;
    uint8_t AutoUpdate : 1;
    uint8_t Updatable : 1;
    uint8_t Insertable : 1;
    uint8_t Reserved : 5;
};

// The result of compiling one select: the view itself, a common table
// expression or a table expression.
struct s_CSSTempView {
    s_CSSTempView* pNext;        // next common table expression of the WITH list
    const char* pDBAliasName;
    const char* pCID;            // the view's creator, or the sunk empty name
    const char* pViewName;
    const char* pHomeCID;        // the creator of the view being mapped: unqualified names take it
    uint8_t Updatable : 1;
    uint8_t Insertable : 1;
    uint8_t Deletable : 1;
    uint8_t RsltListFound : 1;
    uint8_t Reserved : 4;
    int16_t NumCols;
    int16_t MaxCols;             // room in Col
    s_CSS_IntTbl* pSoleTbl;      // the one table a compiled select reads, when it reads one
    s_CSSTempViewCol Col[1];
};

struct s_CSSViewSelEntry {
    s_CSSViewSelEntry* pNext;
    const char* pQualifier;
    const char* pCID;
    const char* pTblName;
    const char* pColName;
    const char* pCorrName;
    char Type;                   // 'C' column, '*' all columns of a FROM item, 'X' expression
};

struct s_CSSViewFromEntry {
    s_CSSViewFromEntry* pNext;
    const char* pQualifier;
    const char* pCID;
    const char* pTblName;
    const char* pCorrName;
    char Type;                   // 'X' table or common table expression, else the cached table's
    s_CSS_IntTbl* pCacheTbl;
    s_CSSTempView* pTempView;
};

// What a parser found in one select.
struct CssvSelect {
    uint8_t SelAllCols, ColFuncs, Distinct, GroupBy, Having, Union;
    int16_t NumFromTables;
    s_CSSViewFromEntry* pFromList;
    int16_t NumSelCols;
    s_CSSViewSelEntry* pSelList;
};

// cssccvmn
int16_t CSSCacheCompileSelect(s_RDBConnCB* pConnCB, KQT_HHEAP hHeap, char* pSelectText, s_CSSTempView* pTempView,
                              s_CSSTempView* pCommExprList);
int16_t FindFromEntry(const char* pQualifier, const char* pCreatorID, const char* pTableName,
                      s_CSSViewFromEntry* pFromList, s_CSSViewFromEntry** ppFoundEntry);
int16_t FindCol(s_RDBConnCB* pConnCB, s_CSSViewSelEntry* pSelListEntry, s_CSSViewFromEntry* pFromEntry,
                s_CSSTempViewCol* pViewTempCol);

// The parsers: `pOwner` is the temporary view being compiled (its names go
// into messages and to the temporary views of table expressions); the text
// is written to (a NUL over the parenthesis that closes a table expression
// while it is compiled) and is the same on return.
int16_t CSSCacheParseGenSelect(s_RDBConnCB* pConnCB, KQT_HHEAP hHeap, const s_CSSTempView* pOwner, char* pText,
                               s_CSSTempView* pCommExprList, CssvSelect* pOut);
int16_t CSSCacheParseDB2Select(s_RDBConnCB* pConnCB, KQT_HHEAP hHeap, const s_CSSTempView* pOwner, char* pText,
                               s_CSSTempView* pCommExprList, CssvSelect* pOut);
void ViewExtractDelimID(ENV_ThrdDesc* pThd, s_RDBToken* pToken, char* pID);

// ---- shared by the three readers of view texts ------------------------------
// One reading of a text: its token, its work fields and how it reports.
struct CssvReader {
    s_Env_Frame* Frame;
    const KqtSite* Site;
    s_RDBConnCB* Conn;
    KQT_HHEAP Heap;
    const char* Cid;             // for messages
    const char* View;
    char* Text;                  // the text read (written to while a nested select is compiled)
    s_RDBToken Tok;
    char TempDlmID[CSSV_MAX_DELIMID + 1];
    char TempName[CSSV_MAX_NAME + 1];
};
void CssvStart(CssvReader* r, s_Env_Frame* f, const KqtSite* s, s_RDBConnCB* conn, KQT_HHEAP heap, const char* cid,
               const char* view, char* text);
// Reads the next token: a delimited identifier is unquoted at once; an
// invalid token, or the end of the text unless `endAllowed`, is its error
// (7010, reported).
int16_t CssvRead(CssvReader* r, bool endAllowed);
// The current token as a name (at most 256 characters, folded as the
// catalog stores names, sunk); the invalid-token error for a longer one.
int16_t CssvName(CssvReader* r, const char** out);
// Sinks a text of `len` characters (a token's, or a made-up name).
int16_t CssvSink(CssvReader* r, const char* text, size_t len, char fold, const char** out);
// A zeroed record from the work heap; -1 (reported) when it has none.
int16_t CssvAlloc(CssvReader* r, int32_t size, void** out);
// A temporary view with room for `room` columns.
int16_t CssvNewTempView(CssvReader* r, const char* alias, const char* cid, const char* name, const char* home,
                        int16_t room, s_CSSTempView** out);
// The error exits, each 7010.
int16_t CssvParseError(CssvReader* r, const char* expected, int32_t line);
int16_t CssvInvalidToken(CssvReader* r, int32_t line);
int16_t CssvEndOfStmt(CssvReader* r, int32_t line);
int16_t CssvSyncError(CssvReader* r, int32_t line, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
// Reads on from the token after an opening parenthesis to the one that
// closes it; the token is then that `)`.
int16_t CssvToClosingParen(CssvReader* r);
// Compiles the select from `start` up to `close` (a `)` of the text, under a
// NUL while it is compiled and written back on every exit).
int16_t CssvCompileNested(CssvReader* r, const char* start, const char* close, s_CSSTempView* tv,
                          s_CSSTempView* commList);
bool CssvIsWord(const s_RDBToken& t);
bool CssvIn(int16_t code, std::initializer_list<int16_t> codes);
// What follows SELECT: ALL or DISTINCT (setting `Distinct`), then a bare *
// (setting `SelAllCols` and *allCols), which must stand before FROM. The
// reader is left on the first token of the select list, or on FROM after *.
int16_t CssvSelectQualifier(CssvReader* r, CssvSelect* out, bool* allCols);
