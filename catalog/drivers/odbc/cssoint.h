// cssoint.h - what the modules of the ODBC catalog driver rx0csso0 share:
// the row buffers of the ODBC catalog calls, the step names of the
// diagnostics, and the conventions every member follows (frame, statements,
// exits).
//
// The driver reads the catalog of an ODBC data source through the ODBC
// catalog functions on the connection that the relational connection
// services opened (s_DSQLOD_CONNCB in pDBMSControlArea). It keeps no state:
// every statement lives within one member call.
#pragma once

#include "cssdrvx.h"
#include "cssint.h"
#include "kqtfrm.h"

#include <sql.h>
#include <sqlext.h>

#include <cstdarg>

// ---- row buffers -----------------------------------------------------------
// Texts are bound with their full width (terminator included); every length
// indicator is an SQLLEN, since that is what the driver manager writes.
constexpr int CSO_NAME = 65;    // 64 characters and the terminator
constexpr int CSO_TYPE_NAME = 1025;   // 1024 bytes of a type name and the terminator
constexpr int CSO_DESC = 129;

// One row of SQLTables.
struct CSS_ODBC_ObjRec {
    char Qual[CSO_NAME];
    char Cid[CSO_NAME];
    char Name[CSO_NAME];
    char Type[CSO_NAME];
    char Desc[CSO_DESC];
    SQLLEN QualLen, CidLen, NameLen, TypeLen, DescLen;
};

// One row of SQLStatistics.
struct CSS_ODBC_ObjExp {
    char Qual[CSO_NAME];
    char Cid[CSO_NAME];
    char Name[CSO_NAME];
    char IdxQual[CSO_NAME];
    char IdxName[CSO_NAME];
    char ColName[CSO_NAME];
    char FilterCond[CSO_NAME];
    int16_t NonUnq;
    int16_t Type;
    int16_t IdxSeq;
    char Collate[2];
    int32_t RowCnt;
    int32_t PageCnt;
    SQLLEN QualLen, CidLen, NameLen, IdxQualLen, IdxNameLen, ColNameLen, FilterCondLen, NonUnqLen, TypeLen,
        IdxSeqLen, CollateLen, RowCntLen, PageCntLen;
};

// One row of SQLColumns.
struct CSS_ODBC_ColRec {
    char Qual[CSO_NAME];
    char Cid[CSO_NAME];
    char Name[CSO_NAME];
    char ColName[CSO_NAME];
    char DataName[CSO_TYPE_NAME];   // a declared type keeps its comments: longer than a name
    char Desc[CSO_DESC];
    int16_t DataType;
    int32_t Length;
    int32_t Precision;
    int16_t Scale;
    int16_t Radix;
    int16_t Nulls;
    int32_t TypMod;   // psqlODBC's column 25 (TYPMOD): -1 for a NUMERIC declared without precision
    SQLLEN QualLen, CidLen, NameLen, ColNameLen, DataNameLen, DescLen, DataTypeLen, LengthLen, PrecisionLen,
        ScaleLen, RadixLen, NullsLen, TypModLen;
};

// One row of SQLPrimaryKeys (PK_NAME is not read).
struct CSS_ODBC_PKdRec {
    char Qual[CSO_NAME];
    char Cid[CSO_NAME];
    char Name[CSO_NAME];
    char ColName[CSO_NAME];
    char PKdName[CSO_NAME];
    int16_t KeySeq;
    SQLLEN QualLen, CidLen, NameLen, ColNameLen, PKdNameLen, KeySeqLen;
};

// ---- steps: the ODBC call a member is making, named in the diagnostics -----
enum CsoStep : int16_t {
    CSO_ALLOCSTMT = 0,
    CSO_FREESTMT = 1,
    CSO_SETSTMTOPTION = 2,
    CSO_BINDCOL = 3,
    CSO_FETCH = 4,
    CSO_EXTENDEDFETCH = 5,
    CSO_COLUMNS = 6,
    CSO_SPECIALCOLUMNS = 7,
    CSO_TABLES = 8,
    CSO_STATISTICS = 9,
    CSO_PRIMARYKEYS = 10,
    CSO_FOREIGNKEYS = 11,
    CSO_NUMRESULTCOLS = 12,
};
extern const char* const APIErr[13];

// Texts passed to SQLTables as the list of table types, with their lengths.
inline constexpr char QryType[] = "'TABLE','VIEW','SYSTEM TABLE'";
inline constexpr char QryTyp0[] = "'TABLE','SYSTEM TABLE'";
inline constexpr char QryTyp1[] = "'VIEW'";
static_assert(sizeof QryType - 1 == 29 && sizeof QryTyp0 - 1 == 22 && sizeof QryTyp1 - 1 == 6);

// ---- one member call ---------------------------------------------------------
// The frame, the connection and its ODBC control area, the member's title for
// ErrSysErr, and the statements it holds (at most two).
struct CsoCall {
    CssFrame Fr;
    KqtSite Site;
    const char* Title;
    s_RDBConnCB* Conn;
    s_DSQLOD_CONNCB* Cb;
    SQLHSTMT Stmt[2] = {SQL_NULL_HSTMT, SQL_NULL_HSTMT};
    int16_t Step = 0;          // the ODBC call under way (APIErr)
    SQLRETURN LastFetch = 0;   // what the last SQLFetch answered
    int FailStmt = 0;          // the statement of the failing call
    bool TailTrace = true;     // the failure tail writes "MyRet=%hd"

    CsoCall(const char* module, const char* func, const char* title, s_RDBConnCB* conn);
    ENV_ThrdDesc* Td() const { return Fr.Td(); }
    s_RDBConnAttr* Attr() const { return Conn->pAttr; }
    bool OwnerAllowed() const { return Conn->pAttr && Conn->pAttr->OwnerAllowed == 1; }
};

bool CsoOk(SQLRETURN r);
// Entry trace ("STDE") when entry tracing is on.
void CsoEntry(CsoCall& c, int32_t line, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
// Allocates statement i (step 0) and sets its options (step 2). 0 or 7500.
int16_t CsoOpen(CsoCall& c, int i);
// The two halves of CsoOpen, for members that escape their names in between.
int16_t CsoAlloc(CsoCall& c, int i);
int16_t CsoOptions(CsoCall& c, int i);
// The diagnostics of the failing call on statement i at `step`: 7500.
int16_t CsoOdbcFail(CsoCall& c, int i, int16_t step);
// Drops statement i (step 1); 0, or 7500 when the driver refuses.
int16_t CsoDrop(CsoCall& c, int i);
// Closes statement i for its next use (SQL_CLOSE); 0 or 7500.
int16_t CsoClose(CsoCall& c, int i);
// Binds one column of statement i (step 3); false when the driver refuses.
bool CsoBind(CsoCall& c, int i, SQLUSMALLINT col, SQLSMALLINT ctype, void* buf, SQLLEN width, SQLLEN* ind);
// Fetches the next row of statement i (step 4): 1 a row, 0 no more rows,
// -1 the driver failed (its diagnostics collected: the member answers 7500).
int CsoFetch(CsoCall& c, int i);

// The catalog calls on statement i. The owner goes only where the data source
// takes owners; the catalog is always null. 0, or 7500 when the driver refuses.
int16_t CsoTables(CsoCall& c, int i, const char* cid, const char* name, const char* types);
int16_t CsoStatistics(CsoCall& c, int i, const char* cid, const char* name, SQLUSMALLINT unique);
int16_t CsoPrimaryKeys(CsoCall& c, int i, const char* cid, const char* name);
// Fetches the SQLStatistics rows of statement i, bound to `s`, up to the table
// statistics row (TYPE 0): its CARDINALITY, or -1 when there is none. With
// `infoEnds`, a row that comes with SQL_SUCCESS_WITH_INFO ends the search and
// gives its CARDINALITY whatever its TYPE (the table request's row count).
// 0 or 7500.
int16_t CsoTableRowCount(CsoCall& c, int i, CSS_ODBC_ObjExp& s, int32_t* count, bool infoEnds = false);
// A list or column element of `size` bytes from the request's heap; null when
// the heap refuses.
void* CsoElement(KQT_HHEAP heap, int32_t size);

// Exits. Each returns the member's result through the frame.
int16_t CsoSuccess(CsoCall& c, int32_t line);
// Drops the statements still held and answers success, or the failure tail
// when the driver refuses a drop.
int16_t CsoFinish(CsoCall& c, int32_t line);
// The thread's error area: `code` as the extended and the return code, with
// `token` in Token1.
void CsoSetError(CsoCall& c, int16_t code, const char* token);
// Not found (7071): the text formatted into WorkBuff and Token1; statements
// dropped. `tail`: the member passes through the failure tail.
int16_t CsoNotFound(CsoCall& c, bool tail, int32_t line, const char* fmt, ...) __attribute__((format(printf, 4, 5)));
// Capability missing or not supported (7005 with `text` in Token1).
int16_t CsoUnsupported(CsoCall& c, const char* text);
// An element not allocated: 7060 pushed with the text; the failure tail with `rc`.
int16_t CsoNoElement(CsoCall& c, int16_t rc, int32_t line, const char* fmt, ...) __attribute__((format(printf, 4, 5)));
// A refused record: `code` with the text in Token1, the failure tail with -1.
int16_t CsoRefuse(CsoCall& c, int16_t code, int32_t line, const char* fmt, ...) __attribute__((format(printf, 4, 5)));
// The failure tail: traces, error area, statements dropped, report.
int16_t CsoFailTail(CsoCall& c, int16_t rc, int32_t line);

// A name from a row: copied by its length indicator, at most 64 characters;
// NULL (-1) gives an empty name.
void CsoName(char* out, const char* text, SQLLEN len);
// The text of a 65-character request field, and its length.
inline SQLSMALLINT CsoLen(const char* s) { return static_cast<SQLSMALLINT>(strnlen(s, CSO_NAME - 1)); }
// A C text as an ODBC argument (the calls do not write it).
inline SQLCHAR* CsoArg(const char* s) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s)); }
// The alias and the creator of a cached object, empty where it has none.
inline const char* CsoAliasOf(const s_CSS_IntObj* o)
{
    return o->pDBAlias && o->pDBAlias->pName ? o->pDBAlias->pName : "";
}
inline const char* CsoCidOf(const s_CSS_IntObj* o)
{
    return o->pCID && o->pCID->pCIDName ? o->pCID->pCIDName : "";
}

// Binds the columns of an SQLTables row (1 to 5) or an SQLStatistics row (all 13).
bool CsoBindObjRec(CsoCall& c, int i, CSS_ODBC_ObjRec& r);
bool CsoBindObjExp(CsoCall& c, int i, CSS_ODBC_ObjExp& r);

// One row of SQLColumns as a column element of the request (csscocol).
// False when the row gives a size no column can have (a negative length,
// precision or scale, a precision past 16 bits where it is kept): `why`
// names the field, its value and the column.
bool CsoFillColumn(CSS_ColEle* e, const CSS_ODBC_ColRec& r, CSS_ColRec* req, int16_t colNo, char* why,
                   size_t size);
// SQLite's driver gives a column declared without a size (BLOB, CLOB, a
// VARCHAR of no length, a column of no type) as a BINARY or VARCHAR of 255,
// though SQLite holds values of any length in it: such a row becomes the
// LONG VARBINARY or LONG VARCHAR of no fixed maximum that it is (csscocol).
void CsoSqliteSizeless(CSS_ODBC_ColRec* r);
// A SQLite column row as its declared type says (TYPE_NAME, read as SQLite
// reads a type name): SQLite's driver takes sizes from it its own way
// (COLUMN_SIZE 5 for "decimal(10, 5)", 0 for "DECIMAL(10 ,5)", 4 for
// "CHAR(3,4)"). A DECIMAL(p,s) or NUMERIC(p,s) it types as text becomes
// that decimal, one of no precision a free decimal (also where typed as a
// double: SQLite keeps its integers as 64-bit integers, of more digits than
// a double holds); a character or binary string has its first number as
// its length (none: CsoSqliteSizeless); an INTEGER, a text whose names hold
// INT or INTEGER ("UNSIGNED BIG INT") and an UNSIGNED SMALLINT or TINYINT
// become a BIGINT. False, with `why` naming the column and its type, for a
// type text that cannot be read or a precision, scale or length that is no
// size ("DECIMAL(10.5,2)", "DECIMAL(5,-2)", "DECIMAL(2,5)").
bool CsoSqliteDeclared(CSS_ODBC_ColRec* r, char* why, size_t size);
// A PostgreSQL column row as the server describes it. psqlODBC gives the
// unsigned 32-bit oid and xid as SQL_INTEGER, and wraps a value past 2^31
// (4294967295 as -1), and cid as a text: such a row becomes a BIGINT, which
// holds every value. A NUMERIC's precision and scale are the server's type
// modifier's (psqlODBC's column 25), which psqlODBC's DECIMAL_DIGITS gives
// unsigned (2046 for numeric(5,-2)); false, with `why` naming the column,
// for a negative scale or one past the precision, which no decimal field
// of the relational services holds.
bool CsoPgDeclared(CSS_ODBC_ColRec* r, char* why, size_t size);
// The kind, flags and states of a table request from its TABLE_TYPE (csscotbl).
void CsoSetTableKind(CSS_TblRec* t, const CSS_ODBC_ObjRec& row, s_RDBConnAttr* attr);

// The catalog services anchor (null while catalog services is not started).
CSS_DescBlk* CsoAnchor();

// ---- members ----------------------------------------------------------------
void QHdynamn(int16_t mode);
void CSSODBCV0210SrchPat(void* hCtlgConn, const char* pInp_Cid, char* pOut_Cid, const char* pInp_Tbl,
                         char* pOut_Tbl);
void CSSODBCV0210Err(void* pErr_Conn, void* pErr_OConn, void* pStmt, int16_t APICall);

int16_t CSSODBCV0210GTbl(CSS_HCONN hCtlgConn, CSS_TblRec* pBTbl);
int16_t CSSODBCV0210ETbl(CSS_HCONN hCtlgConn, CSS_TblRec* pBTbl);
int16_t CSSODBCV0210TLst(CSS_HCONN hCtlgConn, CSS_TLCtlRec* pTblLst);
int16_t CSSODBCV0210GCol(CSS_HCONN hCtlgConn, CSS_ColRec* pBCol);
int16_t CSSODBCV0210ECol(CSS_HCONN hCtlgConn, CSS_ColRec* pBCol);
int16_t CSSODBCV0210GIdx(CSS_HCONN hCtlgConn, CSS_IdxRec* pBIdx);
int16_t CSSODBCV0210GPKd(CSS_HCONN hCtlgConn, CSS_PKRec* pBPKd);
int16_t CSSODBCV0210PLst(CSS_HCONN hCtlgConn, CSS_PLCtlRec* pPkdLst);
int16_t CSSODBCV0210CLst(CSS_HCONN hCtlgConn, CSS_CLCtlRec* pCidLst);
int16_t CSSODBCV0210GRel(CSS_HCONN hCtlgConn, CSS_Cid_RelSet* pBRel);
int16_t CSSODBCV0210GCon(CSS_HCONN hCtlgConn, CSS_RelConSet* pBCon);
int16_t CSSODBCV0210RLst(CSS_HCONN hCtlgConn, CSS_RLCtlRec* pRelLst);

// Writes the member (binding) or null (unbinding) into the vector slot.
template <class F, class G>
void CsoPut(F& slot, G fn, bool bind)
{
    slot = bind ? fn : nullptr;
}

// The members that do nothing, filled into the internalise and data
// definition members (csscoerr and the modules of their suffixes).
void CsoFillNoOps(CSS_DBMSFvec* v, bool bind);
