// rdbvec.h - the relational connection services (component 4), dynamic SQL
// (component 5) and column services (component 8): their records and vectors.
#pragma once

#include "kqtvec.h"

extern "C" {

// ---- return codes ----------------------------------------------------------
constexpr int16_t RDB_DBMS_ERROR = 7500;        // database error: details in RDB_ThrdBlk
constexpr int16_t RDB_END_OF_DATA = 7501;
constexpr int16_t RDB_CLASSIFIED_ERROR = 7502;  // database error with dberr.NonFatalCode set
constexpr int16_t RDB_UNKNOWN_ALIAS = 7507;
constexpr int16_t RDB_NO_CONSIST_FILTER = 7508;
constexpr int16_t RDB_NO_CTLG_CONN = 7613;      // reason of a 7500 of DBMSType 'R': no catalog connection
constexpr int16_t RDB_NO_SUCH_OBJECT = 7620;    // describe: no such object
constexpr int16_t COL_KEYS_DO_NOT_FIT = 8503;
constexpr int16_t COL_BUFFER_TOO_SHORT = 8510;  // the caller's buffer cannot hold the value
constexpr int16_t COL_VALUE_TOO_LONG = 8511;    // the value does not fit its column
constexpr int16_t COL_BAD_CTYPE = 8512;         // no conversion between the column and that C type
constexpr int16_t COL_BAD_VALUE = 8513;         // a text that is not a value of the column
constexpr int16_t COL_CANNOT_COPY = 8514;       // source and destination columns do not copy

// DBMSType letters.
constexpr char DBMS_DB2UDB = 'C';
constexpr char DBMS_DB2MVS = '2';
constexpr char DBMS_ORACLE = 'O';
constexpr char DBMS_SYBASE = 'S';
constexpr char DBMS_MSSQL = 'G';
constexpr char DBMS_INFORMIX = 'I';
constexpr char DBMS_ODBC = 'M';
constexpr char DBMS_RDB = 'R';               // the relational services themselves (error records)
constexpr uint8_t DBMSDLLVER_ODBC = 16;

// ---- columns ---------------------------------------------------------------
// Generic data types of RDB_ColDef (DataType) used by the services here.
constexpr uint8_t RDB_DT_CHAR = 1;          // Len characters, no terminator
constexpr uint8_t RDB_DT_CHARZ = 2;         // Len characters and a terminator
constexpr uint8_t RDB_DT_VARCHAR = 3;       // 16-bit length, room for Len characters
constexpr uint8_t RDB_DT_VARCHARZ = 4;      // 16-bit length, room for Len characters and a terminator
constexpr uint8_t RDB_DT_BINARY = 7;        // Len bytes
constexpr uint8_t RDB_DT_VARBINARY = 8;     // 16-bit length, room for Len bytes
constexpr uint8_t RDB_DT_BIT = 16;          // 1 byte
constexpr uint8_t RDB_DT_TINYINT = 20;      // 1 byte
constexpr uint8_t RDB_DT_SMALLINT = 21;     // 16-bit signed
constexpr uint8_t RDB_DT_INTEGER = 22;      // 32-bit signed
constexpr uint8_t RDB_DT_INT64 = 23;       // 64-bit signed: BIGINT of the DB2 and SQL Server type tables
constexpr uint8_t RDB_DT_REAL = 24;         // 32-bit float
constexpr uint8_t RDB_DT_DOUBLE = 25;       // 64-bit float
constexpr uint8_t RDB_DT_PACKED = 26;       // packed decimal: Len bytes, two digits a byte, the sign last
constexpr uint8_t RDB_DT_DECIMALF = 27;     // decimal with a fraction (the DB2 families): as DECIMAL
constexpr uint8_t RDB_DT_DECIMAL = 28;      // decimal text, Precision + 2 characters and a terminator
constexpr uint8_t RDB_DT_BIGINT = 29;       // 64-bit signed
constexpr uint8_t RDB_DT_FLOATNUM = 30;     // decimal floating number (Oracle NUMBER, FLOAT): as DECIMAL
constexpr uint8_t RDB_DT_NUMBER = 31;       // decimal number of a precision and scale: as DECIMAL
constexpr uint8_t RDB_DT_NUMERIC = 32;      // as DECIMAL
constexpr uint8_t RDB_DT_DATE = 40;         // "YYYY-MM-DD" and a terminator
constexpr uint8_t RDB_DT_TIME = 42;         // "HH:MM:SS" and a terminator
constexpr uint8_t RDB_DT_TIMESTAMP = 43;    // "YYYY-MM-DD HH:MM:SS.ffffff" and a terminator
constexpr uint8_t RDB_DT_ORADATE = 44;      // date with time, "YYYY-MM-DD HH:MM:SS" and a terminator
constexpr uint8_t RDB_DT_DATETIME = 45;     // as TIMESTAMP
constexpr uint8_t RDB_DT_TSTMP = 52;        // "YYYY-MM-DD HH:MM:SS.fffffffff" and a terminator
constexpr uint8_t RDB_DT_TSTMP_TZ = 53;     // as TSTMP, then " +HH:MM"
constexpr uint8_t RDB_DT_TSTMP_LZ = 54;     // as TSTMP
constexpr uint8_t RDB_DT_INTVL_YM = 64;     // "+YYYYYYYYY-MM" and a terminator
constexpr uint8_t RDB_DT_INTVL_DS = 65;     // "+DDDDDDDDD HH:MM:SS.fffffffff" and a terminator
constexpr uint8_t RDB_DT_CLOB = 70;         // LOB handle
constexpr uint8_t RDB_DT_BLOB = 71;         // LOB handle
constexpr uint8_t RDB_DT_NONE = 199;

struct RDB_ColDef {
    const char* pColName;
    uint8_t DataType;
    uint8_t Class;
    int16_t DBMSIntType;
    int32_t Len;
    int8_t Scale;
    int8_t Precision;
    uint8_t Nullable : 1;
    uint8_t Signed : 1;
    uint8_t DelimNeeded : 1;
    uint8_t ColIsLOB : 1;
    uint8_t LOBTruncated : 1;
    uint8_t CharCounted : 1;     // Len is bytes for Len / 4 characters of UTF-8 (rdbchars.h)
    uint8_t ResvFlags : 2;
    uint8_t ResvArea[5];
};

struct s_RDBColListEntry {
    RDB_ColDef ColDef;
    int32_t Offset;
    int16_t Status;
    int16_t Spare1;
};

// A 32-bit count followed by the entries.
struct RDB_ColList {
    int32_t NumCols;
    s_RDBColListEntry Col[1];
};
// Bytes of a column list of n entries.
inline size_t RdbColListSize(int32_t n)
{
    return offsetof(RDB_ColList, Col) + static_cast<size_t>(n < 1 ? 1 : n) * sizeof(s_RDBColListEntry);
}

// A static column row from which RDBImportStaticColDef builds a list.
struct s_RDB_ImportColDef {
    const char* pName;
    uint8_t DataType;
    int16_t DBMSIntType;
    int32_t Len;
    int8_t Precision;
    int8_t Scale;
    uint8_t Nullable;
    uint8_t Signed;
};

// The table handle filled by CSSGetTblHandle.
struct RDB_TblDef {
    const char* pDBAliasName;
    const char* pQualName;
    const char* pCIDName;
    const char* pObjName;
    char Type;
    char BaseType;
    char DBMSType;
    uint8_t QualDelimNeeded : 1;
    uint8_t CIDDelimNeeded : 1;
    uint8_t ObjDelimNeeded : 1;
    uint8_t PosUpdDelValid : 1;
    uint8_t ResvFlags : 4;
    char Resv[4];
    void* pCacheObj;
    int16_t CacheInstance;
};

// ---- connections -----------------------------------------------------------
// What a connection supports.
struct s_RDBConnAttr {
    char DBMSType;
    char CatalogIDCase;          // 'M': identifiers stored in lower case
    uint8_t CompareCaseSensitive; // bit 0: names compare with case
    uint8_t OwnerAllowed;        // 1: owners may be given in catalog calls
    char PositionedUpd;          // 'N': no positioned update or delete
    uint8_t PosUpdSimulation;
    char DBMSDecPoint;
    char BinPadChar;
    uint8_t LogNotActive;
    char StrDelim;
    char IdDelim;                // the identifier quote
    uint8_t Resv;
    const char* pDBMSVerStr;     // the server's version text ("07.02.0000"), or null
    uint8_t DbmsIsBigEndian;     // 1: the server stores integers high byte first
    uint8_t IfxANSI;             // Informix: 1 for a database in ANSI mode
};

// ODBC handles of an ODBC connection (pDBMSControlArea).
struct s_DSQLOD_ENVCB {
    void* henv;
};
struct s_DSQLOD_CONNCB {
    s_DSQLOD_ENVCB* pEnvCB;
    void* hdbc;
    char CatLikeEscapeChar;
    uint8_t GetPKsAvail;
    uint8_t GetStatsAvail;
    uint8_t Resv;
    char DBMSName[65];
    char DriverName[65];
};

struct s_RDBCB;
struct s_RDBConnSet {
    s_RDBCB* pRDBCB;
};
// The anchor of the relational connection services.
struct s_RDBCB {
    FRM_FootPrint Header;
    KQT_HFILTER hDirSQLFilter;
    uint8_t CSSActive;           // set by catalog services' ProcessInit
};

struct s_RDBConnCB {
    FRM_FootPrint Header;
    void* pCSSDBMSFuncs;         // the catalog driver vector, set by CSSMapDBMSDLL
    char DBMSType;
    uint8_t DBMSDLLVer;
    uint8_t CtlgConn;            // 1: a catalog connection
    uint8_t UseConsistOperFilter;
    KQT_HFILTER hConsistentOperFilter;
    uint8_t RPCExclConsistFilter;
    uint8_t LockDirAccess;
    int16_t Resv;
    const char* pDBAliasName;
    const char* pDBQualifier;
    const char* pDBAliasStoredProcQual;
    void* pDBMSControlArea;      // s_DSQLOD_CONNCB for ODBC connections
    s_RDBConnAttr* pAttr;
    s_RDBConnSet* pParCSetCB;
    const uint8_t* pInputCPXlateTable;    // 256 bytes
    const uint8_t* pOutputCPXlateTable;   // 256 bytes
    void* pSQLLexDef;
    void* pSQLKeyWords;
    void* pPrivate;              // the services' own state
};

// ---- the thread's database error record ------------------------------------
struct s_DBMS_GenericErr {
    uint8_t ErrPresent;
    char DBMSType;
    s_RDBConnCB* hConn;
    int16_t NonFatalCode;        // 1 duplicate, 2/5/6/7 referential, 3 authorization, 10 ignorable
    uint8_t ErrDuringCtlgConn;
    int16_t RetryCount;
    char FuncName[25];
    int16_t ErrStmtLen;
    char ErrStmt[8193];
};

constexpr int RDB_MAX_ERRS = 8;
struct s_ODBC_ErrInfo {
    int16_t NumErrs;
    int16_t Resv;
    char SQLState[RDB_MAX_ERRS][6];
    int32_t NativeError[RDB_MAX_ERRS];
    char MsgText[RDB_MAX_ERRS][512];
};
struct s_DB2CS_ErrInfo {
    int16_t NumErrs;
    int16_t Resv;
    char SQLState[RDB_MAX_ERRS][6];
    int32_t NativeError[RDB_MAX_ERRS];
    int32_t SQLCASqlcode;
    int16_t SQLCASqlerrml;
    char SQLCASqlerrmc[70];
    char MsgText[RDB_MAX_ERRS][512];
};
// An error of the relational services themselves ('R').
struct s_RDB_ErrInfo {
    int32_t Reason;              // e.g. 7613: no catalog connection
    char Text[256];
};

struct RDB_ThrdBlk {
    FRM_FootPrint Header;
    s_DBMS_GenericErr dberr;
    union {
        s_RDB_ErrInfo rdb;
        s_ODBC_ErrInfo odbc;
        s_DB2CS_ErrInfo DB2CS;
    } db;
    struct {
        uint8_t TimingsActive;
        int64_t StartMicros;     // when RDBTraceTimings 'I' started them
        int32_t NumStmts;        // statements run since
        int64_t StmtMicros;      // time spent in them
    } Timings;
};

// One column described by DSQLDescribe.
struct s_DSQLDescCol {
    char Name[129];
    int16_t SQLType;             // the database's type code
    int32_t Len;
    int16_t Precision;
    int16_t Scale;
    uint8_t Nullable;            // 1 nullable
};
struct s_DSQLDescribe {
    int32_t NumCols;
    s_DSQLDescCol Col[1];
};

// ---- SQL tokens ------------------------------------------------------------
// One token of an SQL text, read by RDBGetTok. The caller sets pLexDef and
// pKeyWords (a connection's pSQLLexDef and pSQLKeyWords; null: the plain
// definition) and pString; each call fills the rest and advances pString.
// A copy of the whole record taken before a call restores the position.
//   Type 'W' word (a keyword carries KWCode), 'D' delimited identifier (quotes
//   kept), 'S' string literal, 'N' number, 'L' link qualifier ("@name"),
//   'I' ";", 'P' any other symbol (KWCode 220 to 225 for * ( ) . , =),
//   'E' end of the text.
//   ValidFlag 0: no valid token (an unterminated literal, identifier or
//   comment, or a token longer than 32767 characters: TokLen then 32767).
//   Fold: for an undelimited word, how its catalog form is made: 'U' upper
//   case, 'L' lower case, ' ' as it stands.
struct s_RDBToken {
    const void* pLexDef;
    const void* pKeyWords;
    const char* pString;
    char Type;
    uint8_t ValidFlag;
    int16_t TokLen;
    const char* pTok;
    int16_t KWCode;
    char Fold;
};
constexpr int16_t RDB_TOKLEN_MAX = 32767;
// Codes of KWCode fixed for every reader; the whole table is in rdbtok.cpp.
constexpr int16_t RDBKW_AS = 2;
constexpr int16_t RDBKW_CREATE = 4;           // also COUNT
constexpr int16_t RDBKW_DISTINCT = 13;
constexpr int16_t RDBKW_FROM = 19;
constexpr int16_t RDBKW_GROUP = 22;
constexpr int16_t RDBKW_HAVING = 23;
constexpr int16_t RDBKW_ON = 40;
constexpr int16_t RDBKW_SELECT = 54;
constexpr int16_t RDBKW_VALUES = 64;
constexpr int16_t RDBKW_VIEW = 65;
constexpr int16_t RDBKW_WHERE = 66;
constexpr int16_t RDBKW_WITH = 67;
constexpr int16_t RDBKW_STAR = 220;
constexpr int16_t RDBKW_LPAREN = 221;
constexpr int16_t RDBKW_RPAREN = 222;
constexpr int16_t RDBKW_DOT = 223;
constexpr int16_t RDBKW_COMMA = 224;
constexpr int16_t RDBKW_EQUAL = 225;

// ---- vectors ---------------------------------------------------------------
typedef uint32_t KQT_HRTN;       // return memory handle

struct RDB_PubFunc {
    FRM_FootPrint Header;
    int16_t (*RDBProcessInit)(void);
    void (*RDBProcessTerm)(void);
    int16_t (*RDBThreadAct)(void);
    void (*RDBThreadTerm)(void);
    // connections
    int16_t (*RDBGethConn)(const char* alias, s_RDBConnCB** out);
    int16_t (*RDBGetCtlgConn)(const void* aliasEntry, s_RDBConnCB** out);
    int16_t (*RDBCommitConn)(ENV_ThrdDesc* td, s_RDBConnCB* conn);
    int16_t (*RDBRollbackConn)(ENV_ThrdDesc* td, s_RDBConnCB* conn);
    int16_t (*RDBGetConnAttr)(s_RDBConnCB* conn, s_RDBConnAttr* out);
    int16_t (*RDBGetConsistFilter)(s_RDBConnCB* conn, KQT_HFILTER* out);
    int16_t (*RDBFreeConn)(s_RDBConnCB* conn);
    // return memory
    int16_t (*RDBOpenRtnHeap)(int16_t kind, KQT_HHEAP* heap, KQT_HRTN* handle);
    int16_t (*RDBGetRtnCalloc)(uint32_t size, void** out, KQT_HRTN* handle);
    int16_t (*RDBFreeMem)(KQT_HRTN handle);
    // names and columns
    int16_t (*RDBDelimNeeded)(const char* name, s_RDBConnCB* conn);
    int16_t (*RDBBldDelimID)(s_RDBConnCB* conn, const char* name, char* area, uint32_t size);
    int16_t (*RDBCalcColList)(RDB_ColList* list, int32_t* length);
    int16_t (*RDBImportStaticColDef)(int32_t count, const s_RDB_ImportColDef* rows, RDB_ColList* dest,
                                     int32_t* recLen);
    int16_t (*RDBstrupr)(char* text);
    int16_t (*RDBstricmp)(const char* a, const char* b);
    int16_t (*RDBGetCPXlateTable)(uint16_t fromCP, uint16_t toCP, uint8_t* table256);
    // SQL texts
    int16_t (*RDBGetTok)(s_RDBToken* token);
    // 16 bytes saying how the connection's database evaluates expressions
    // (opaque to callers; the extract file manager reads them).
    int16_t (*RDBGetExprSemantics)(s_RDBConnCB* conn, uint8_t* out16);
    // 'I' starts the thread's timings, 'T' traces and stops them.
    int16_t (*RDBTraceTimings)(char what);
    // Makes `conn` the calling thread's DB2 connection: the one the DB2
    // client runtime runs the thread's static statements on.
    int16_t (*RDBSetDB2Conn)(s_RDBConnCB* conn);
};

struct DSQ_PubFunc {
    FRM_FootPrint Header;
    int16_t (*DSQProcessInit)(void);
    void (*DSQProcessTerm)(void);
    int16_t (*DSQThreadAct)(void);
    void (*DSQThreadTerm)(void);
    int16_t (*DSQLOpenCursor)(ENV_ThrdDesc* td, s_RDBConnCB* conn, const char* text, int16_t textLen,
                              uint8_t r1, uint8_t r2, const RDB_ColList* inList, const void* inRec,
                              int32_t inLen, const RDB_ColList* outList, void* outRec, int32_t outLen,
                              uint32_t* hCursor, int16_t kind, uint8_t caller);
    int16_t (*DSQLFetch)(ENV_ThrdDesc* td, s_RDBConnCB* conn, uint32_t hCursor, const RDB_ColList* outList,
                         uint8_t caller);
    int16_t (*DSQLCloseCursor)(ENV_ThrdDesc* td, s_RDBConnCB* conn, uint32_t hCursor);
    int16_t (*DSQLDescribe)(ENV_ThrdDesc* td, s_RDBConnCB* conn, const char* stmt, int16_t len,
                            s_DSQLDescribe** out, KQT_HRTN* handle);
    int16_t (*DSQLExecStmt)(ENV_ThrdDesc* td, s_RDBConnCB* conn, int16_t* hStmt, const char* text,
                            int16_t len, const RDB_ColList* inList, const void* inRec, int32_t r3, int32_t r4,
                            int32_t r5, int32_t r6, int32_t r7, int32_t r8, uint8_t caller);
    int16_t (*DSQLClearStatements)(ENV_ThrdDesc* td, s_RDBConnCB* conn);
};

// A copy of columns from one row into another (ColCopyCompile fills the rest).
struct s_COLCopyEntry {
    RDB_ColDef Src;
    RDB_ColDef Dst;
    int32_t SrcOffset;
    int32_t DstOffset;
    uint8_t SkipCopy;
    uint8_t MoveType;            // 1 bytes as they are, 2 a variable value by its length
    int16_t Resv;
    int32_t MemcpyLen;
    int32_t MemcpySrcOffset;     // the null indicator's, for a nullable column
    int32_t MemcpyDstOffset;
};
struct s_COLCopyList {
    int16_t NumCols;
    int16_t Resv;
    s_COLCopyEntry Col[1];
};

// A compare of columns of two rows.
struct s_COLCmprEntry {
    RDB_ColDef ColDef;
    int32_t Offset1;
    int32_t Offset2;
    char Order;                  // 'A'
    uint8_t* pDiffFlag;          // set to 1 when the values differ, else 0 (may be null)
};
struct s_COLCmprList {
    int16_t NumCols;
    int16_t CompareType;         // 82 'R': do the rows differ
    uint8_t PadVarChars;         // variable texts compare as if blank padded
    uint8_t PadVarBins;          // variable binaries compare as if padded with BinPadChar
    uint8_t BinPadChar;
    uint8_t IgnoreTimeFrac : 1;  // times and time stamps without their fractions of a second
    uint8_t CaseInsensitive : 1;
    uint8_t FuzzyFloatCmpr : 1;  // floats equal within a relative 1e-6 (REAL) or 1e-12 (DOUBLE)
    uint8_t ResvBits : 5;
    s_COLCmprEntry Col[1];
};

// A sign and magnitude decimal (ColSMToStr): `size` bytes of magnitude at
// `digits`, least significant first, of which the lowest `ndigits` are significant.
constexpr int16_t KQT_DSMVAL_CBID = 0x1010;
struct KQT_DSMVAL {
    int16_t CbId;                // KQT_DSMVAL_CBID
    int16_t sign;                // 1 or -1
    int16_t ndigits;
    int16_t size;                // 16
    const uint8_t* digits;
};

// A move of one value from the form of `Src` into the form of `Dst`
// (ColMoveCompExec). NumCharConvMode 1: a number becomes its decimal text.
struct s_COLMoveDef {
    RDB_ColDef Src;
    RDB_ColDef Dst;
    uint8_t NumCharConvMode;
    uint8_t Resv[7];
    const uint8_t* pCPXlateTable;   // null: no code page translation
};

struct COL_PubFunc {
    FRM_FootPrint Header;
    int16_t (*COLProcessInit)(void);
    void (*COLProcessTerm)(void);
    int16_t (*COLThreadAct)(void);
    void (*COLThreadTerm)(void);
    int16_t (*COLValidateIntRel)(const void* relDef, s_RDBConnCB* parentConn, const RDB_ColList* parentCols,
                                 s_RDBConnCB* depConn, const RDB_ColList* depCols);
    int16_t (*ColCopyCompile)(s_COLCopyList* list);
    int16_t (*ColCopyExec)(const s_COLCopyList* list, const void* srcRow, void* dstRow);
    // The compiled compare is one block from malloc, without pointers into
    // itself: the caller may copy it and free the original.
    int16_t (*ColCmprCompile)(const s_COLCmprList* list, void** compiled, int32_t* len);
    // 0 the values are equal, 1 some differ; a negative value for a bad block.
    int16_t (*ColCmprExec)(const void* compiled, const void* row1, const void* row2);
    // The column as an exit sees it: its ODBC SQL type, length, precision, scale, nullability.
    int16_t (*COLExitColAttr)(ENV_ThrdDesc* td, const RDB_ColDef* col, int16_t* type, int32_t* len, int16_t* prec,
                              int16_t* scale, int16_t* nullable);
    // A value of the row (its field at `value`, its indicator before it) into
    // the caller's buffer as ODBC C type `cType`; *ind the value's length or
    // -1 for NULL. Nothing is written beyond bufLen, nothing read beyond the column.
    int16_t (*COLExitGetCol)(ENV_ThrdDesc* td, char decPoint, char binPad, const RDB_ColDef* col, const void* value,
                             int16_t cType, int32_t bufLen, int16_t prec, int16_t scale, int32_t* ind, void* buf);
    // A value of `len` bytes of C type `cType` (ind -1: NULL) into the row's field.
    int16_t (*COLExitPutCol)(ENV_ThrdDesc* td, char decPoint, char binPad, const RDB_ColDef* col, void* value,
                             int16_t cType, int32_t len, int16_t prec, int16_t scale, int32_t ind, const void* buf);
    // A sign and magnitude decimal as decimal text ("-" and digits, no
    // leading zeros) in `buf` of `bufLen` bytes with its terminator: 0,
    // COL_BAD_VALUE for a block that is not one, COL_BUFFER_TOO_SHORT.
    int16_t (*ColSMToStr)(const KQT_DSMVAL* val, char* buf, int32_t bufLen);
    // One value moved as the definition says; the moves served: a packed
    // decimal into decimal text (a VARCHARZ destination: 16-bit length,
    // the text and its terminator within Len + 3 bytes). 0, COL_CANNOT_COPY
    // for another move, COL_BAD_VALUE for a value that is no packed decimal,
    // COL_BUFFER_TOO_SHORT when the text does not fit.
    int16_t (*ColMoveCompExec)(const s_COLMoveDef* def, const void* src, void* dst);
};

}  // extern "C"
