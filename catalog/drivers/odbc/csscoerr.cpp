// csscoerr - the ODBC catalog driver's conventions shared by every member
// (frame, statements, exits), the collection of ODBC diagnostics into the
// thread's RDB_ThrdBlk (CSSODBCV0210Err), and the members that do nothing.
#include "cssoint.h"

#include <cstdio>

// CSSODBCV0210Err indexes this table with the step code it is given, so the order of the names
// must match the CSO_ step codes. A code outside 0 to 12 gives an empty function name.
const char* const APIErr[13] = {
    "SQLAllocStmt",     "SQLFreeStmt", "SQLSetStmtOption",  "SQLBindCol",    "SQLFetch",
    "SQLExtendedFetch", "SQLColumns",  "SQLSpecialColumns", "SQLTables",     "SQLStatistics",
    "SQLPrimaryKeys",   "SQLForeignKeys", "SQLNumResultCols",
};


namespace {
const KqtSite kErrSite{KQT_COMP_CSS, "csscoerr", "CSSODBCV0210Err"};
}

CSS_DescBlk* CsoAnchor()
{
    return CssDrvAnchor();
}

// A null connection leaves Cb null as well. The do-nothing members rely on that form, while a
// member that opens statements needs a real connection, because CsoAlloc reads the connection
// handle through Cb without a test.
CsoCall::CsoCall(const char* module, const char* func, const char* title, s_RDBConnCB* conn)
    : Site{KQT_COMP_CSS, module, func}, Title(title), Conn(conn),
      Cb(conn ? static_cast<s_DSQLOD_CONNCB*>(conn->pDBMSControlArea) : nullptr)
{
}

bool CsoOk(SQLRETURN r) { return r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO; }

void CsoEntry(CsoCall& c, int32_t line, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    CssDrvEntryV(&c.Fr.f, c.Site, line, fmt, ap);
    va_end(ap);
}

// Records which statement failed and collects the ODBC diagnostics while the handle still exists.
// It must run before CsoFailTail, which drops the statements. The result is the same code each
// time, so callers can return it directly.
int16_t CsoOdbcFail(CsoCall& c, int i, int16_t step)
{
    c.FailStmt = i;
    CSSODBCV0210Err(c.Conn, c.Cb, c.Stmt[i], step);
    return RDB_DBMS_ERROR;
}

// Returns 0 with the new handle in slot i, or RDB_DBMS_ERROR with the diagnostics already
// collected. The handle goes into a local first, so that on failure the slot can stay null while
// CsoOdbcFail reads it.
int16_t CsoAlloc(CsoCall& c, int i)
{
    c.Step = CSO_ALLOCSTMT;
    SQLHSTMT st = SQL_NULL_HSTMT;
    SQLRETURN r = SQLAllocStmt(static_cast<SQLHDBC>(c.Cb->hdbc), &st);
    if (r != SQL_SUCCESS) {
        // The statement handle is still null: SQLError reports the connection's diagnostics.
        c.Stmt[i] = SQL_NULL_HSTMT;
        int16_t rc = CsoOdbcFail(c, i, CSO_ALLOCSTMT);
        // Only SQL_SUCCESS goes on, but a statement allocated with
        // SQL_SUCCESS_WITH_INFO exists: the failure tail drops it.
        if (r == SQL_SUCCESS_WITH_INFO)
            c.Stmt[i] = st;
        // The code was taken before the slot was filled, so storing the handle does not change
        // which diagnostics were read.
        return rc;
    }
    c.Stmt[i] = st;
    return 0;
}

// Both options must be set before a catalog call opens a cursor on the statement. The first one
// that fails ends the test, so its diagnostics are the ones collected. Unlike CsoAlloc, this step
// accepts SQL_SUCCESS_WITH_INFO.
int16_t CsoOptions(CsoCall& c, int i)
{
    c.Step = CSO_SETSTMTOPTION;
    if (!CsoOk(SQLSetStmtOption(c.Stmt[i], SQL_CONCURRENCY, SQL_CONCUR_READ_ONLY)) ||
        !CsoOk(SQLSetStmtOption(c.Stmt[i], SQL_CURSOR_TYPE, SQL_CURSOR_FORWARD_ONLY)))
        return CsoOdbcFail(c, i, CSO_SETSTMTOPTION);
    return 0;
}

// Options are set only on a statement that was allocated. A member that has work to do between the
// two steps, as CSSODBCV0210GTbl has, calls them separately.
int16_t CsoOpen(CsoCall& c, int i) { return CsoAlloc(c, i) ? RDB_DBMS_ERROR : CsoOptions(c, i); }

int16_t CsoDrop(CsoCall& c, int i)
{
    // An empty slot counts as dropped, which lets CsoFinish ask for both slots even when the
    // member opened just one.
    if (c.Stmt[i] == SQL_NULL_HSTMT)
        return 0;
    c.Step = CSO_FREESTMT;
    SQLRETURN r = SQLFreeStmt(c.Stmt[i], SQL_DROP);
    if (r == SQL_SUCCESS_WITH_INFO) {
        // Dropped, though it fails the member: the handle is gone, so it is
        // neither asked for diagnostics nor dropped again by the failure tail.
        c.Stmt[i] = SQL_NULL_HSTMT;
        return CsoOdbcFail(c, i, CSO_FREESTMT);
    }
    // On other failures the slot keeps its handle, because CsoOdbcFail still has to read the
    // diagnostics from it. DropAll then tries the drop once more in the failure tail.
    if (r != SQL_SUCCESS)
        return CsoOdbcFail(c, i, CSO_FREESTMT);
    c.Stmt[i] = SQL_NULL_HSTMT;
    return 0;
}

// SQL_CLOSE ends the cursor but keeps the statement and its column bindings, so a loop can run the
// next catalog call on the same statement without binding again. Here even SQL_SUCCESS_WITH_INFO
// fails the member.
int16_t CsoClose(CsoCall& c, int i)
{
    c.Step = CSO_FREESTMT;
    if (SQLFreeStmt(c.Stmt[i], SQL_CLOSE) != SQL_SUCCESS)
        return CsoOdbcFail(c, i, CSO_FREESTMT);
    return 0;
}

// The driver writes to buf and ind at each later fetch, so both must live as long as the statement
// is fetched from. A failure is only reported as false: the caller collects the diagnostics with
// CsoOdbcFail and CSO_BINDCOL.
bool CsoBind(CsoCall& c, int i, SQLUSMALLINT col, SQLSMALLINT ctype, void* buf, SQLLEN width, SQLLEN* ind)
{
    c.Step = CSO_BINDCOL;
    return CsoOk(SQLBindCol(c.Stmt[i], col, ctype, buf, width, ind));
}

// Returns 1 for a row, 0 at the end of the rows and -1 on failure, with the diagnostics already
// collected in the last case. Callers therefore go straight to CsoFailTail on a negative result.
int CsoFetch(CsoCall& c, int i)
{
    c.Step = CSO_FETCH;
    SQLRETURN r = SQLFetch(c.Stmt[i]);
    // The raw return code is kept because the result 1 hides whether the row came with
    // SQL_SUCCESS_WITH_INFO, which CsoTableRowCount needs to know.
    c.LastFetch = r;
    if (r == SQL_NO_DATA)
        return 0;
    if (!CsoOk(r)) {
        CsoOdbcFail(c, i, CSO_FETCH);
        return -1;
    }
    return 1;
}

// The owner argument of a catalog call: null where the data source takes no owners.
static SQLCHAR* OwnerArg(const CsoCall& c, const char* cid) { return c.OwnerAllowed() ? CsoArg(cid) : nullptr; }
// Makes the same test as OwnerArg, so that a null owner goes with length 0 and a real owner with
// its own length.
static SQLSMALLINT OwnerLen(const CsoCall& c, const char* cid) { return c.OwnerAllowed() ? CsoLen(cid) : 0; }

// The catalog argument is left out. Owner and name are search patterns to SQLTables, so a caller
// that wants one exact table must escape them first.
int16_t CsoTables(CsoCall& c, int i, const char* cid, const char* name, const char* types)
{
    c.Step = CSO_TABLES;
    if (!CsoOk(SQLTables(c.Stmt[i], nullptr, 0, OwnerArg(c, cid), OwnerLen(c, cid), CsoArg(name), CsoLen(name),
                         CsoArg(types), static_cast<SQLSMALLINT>(std::strlen(types)))))
        return CsoOdbcFail(c, i, CSO_TABLES);
    return 0;
}

// SQL_QUICK lets the driver leave out row and page counts that the server does not have at hand,
// so a caller must be ready for a missing count.
int16_t CsoStatistics(CsoCall& c, int i, const char* cid, const char* name, SQLUSMALLINT unique)
{
    c.Step = CSO_STATISTICS;
    if (!CsoOk(SQLStatistics(c.Stmt[i], nullptr, 0, OwnerArg(c, cid), OwnerLen(c, cid), CsoArg(name), CsoLen(name),
                             unique, SQL_QUICK)))
        return CsoOdbcFail(c, i, CSO_STATISTICS);
    return 0;
}

// Owner and name are plain names here, not patterns, so names read from a SQLTables row can be
// passed on as they are.
int16_t CsoPrimaryKeys(CsoCall& c, int i, const char* cid, const char* name)
{
    c.Step = CSO_PRIMARYKEYS;
    if (!CsoOk(SQLPrimaryKeys(c.Stmt[i], nullptr, 0, OwnerArg(c, cid), OwnerLen(c, cid), CsoArg(name),
                              CsoLen(name))))
        return CsoOdbcFail(c, i, CSO_PRIMARYKEYS);
    return 0;
}

// Reads the statistics rows through s, which must already be bound to statement i. The first table
// statistics row gives the count: after two index rows, a SQL_TABLE_STAT row with RowCnt 1200 sets
// 1200. If the rows end without one, the count stays -1 and the result is still 0. The rest of the
// rows stay unread, so the caller has to close or drop the statement.
int16_t CsoTableRowCount(CsoCall& c, int i, CSS_ODBC_ObjExp& s, int32_t* count, bool infoEnds)
{
    *count = -1;
    for (;;) {
        int f = CsoFetch(c, i);
        if (f < 0)
            return RDB_DBMS_ERROR;
        if (f == 0)
            return 0;
        // With infoEnds set, a row that came with SQL_SUCCESS_WITH_INFO ends the search whatever
        // its type, and its RowCnt is taken.
        if ((infoEnds && c.LastFetch == SQL_SUCCESS_WITH_INFO) ||
            (s.TypeLen != SQL_NULL_DATA && s.Type == SQL_TABLE_STAT)) {
            *count = s.RowCnt;
            return 0;
        }
    }
}

// A failed allocation and a null block both come back as null, so callers test the pointer alone.
// The block belongs to the heap passed in and is not freed by this driver's failure tail.
void* CsoElement(KQT_HHEAP heap, int32_t size)
{
    void* mem = nullptr;
    if (memgfloc()->MemHeapAllocEntry(heap, size, &mem) != 0)
        return nullptr;
    return mem;
}

// Drops every statement still held, once each, whatever the driver answers.
static void DropAll(CsoCall& c)
{
    for (SQLHSTMT& st : c.Stmt) {
        // The result is ignored, since this runs on exits whose outcome is already settled.
        // Clearing the slot makes a second pass harmless.
        if (st != SQL_NULL_HSTMT)
            SQLFreeStmt(st, SQL_DROP);
        st = SQL_NULL_HSTMT;
    }
}

static void SetCodes(ENV_ThrdDesc* td, int16_t rc)
{
    td->Edata.ErrCompId = KQT_COMP_CSS;
    td->Edata.RetCode = rc;
}

// Sets the same code as extended code and return code, with the token beside it. It neither drops
// statements nor leaves the member: the caller does both.
void CsoSetError(CsoCall& c, int16_t code, const char* token)
{
    ENV_ThrdDesc* td = c.Td();
    td->Edata.ExtCode = code;
    KqtSetToken(td->Edata.Token1, token);
    SetCodes(td, code);
}

// Drops nothing, so a member that holds statements must drop them first or leave through
// CsoFinish.
int16_t CsoSuccess(CsoCall& c, int32_t line) { return c.Fr.Success(c.Site, line); }

// The normal exit of members that still hold statements. A failed drop turns the success into
// RDB_DBMS_ERROR. If the first drop fails the second is skipped, and the failure tail takes care
// of what is left.
int16_t CsoFinish(CsoCall& c, int32_t line)
{
    if (CsoDrop(c, 0) || CsoDrop(c, 1))
        return CsoFailTail(c, RDB_DBMS_ERROR, line);
    return CsoSuccess(c, line);
}

// Reports that no row matched. With tail set, the exit goes through the shared failure tail;
// without it, the statements are dropped here and the code is returned directly, as the table load
// does.
int16_t CsoNotFound(CsoCall& c, bool tail, int32_t line, const char* fmt, ...)
{
    ENV_ThrdDesc* td = c.Td();
    va_list ap;
    va_start(ap, fmt);
    CssDrvNotFoundV(td, fmt, ap);
    va_end(ap);
    SetCodes(td, CSSERR_CACHENOTFND);
    if (tail)
        return CsoFailTail(c, CSSERR_CACHENOTFND, line);
    DropAll(c);
    return c.Fr.Result(CSSERR_CACHENOTFND);
}

// Leaves without the failure tail and without asking ODBC for diagnostics, since no ODBC call has
// failed. The text names the function or information that is unavailable.
int16_t CsoUnsupported(CsoCall& c, const char* text)
{
    CsoSetError(c, CSSERR_INFO_UNAVAIL, text);
    DropAll(c);
    return c.Fr.Result(CSSERR_INFO_UNAVAIL);
}

// The message is pushed before the tail runs. The code goes with the message and rc goes to the
// tail, so the two may differ.
static int16_t PushAndFail(CsoCall& c, int16_t code, int16_t rc, int32_t line, const char* fmt, va_list ap)
{
    CssDrvPushV(c.Td(), code, fmt, ap);
    return CsoFailTail(c, rc, line);
}

// Pushes CSSERR_CTLBLKFAIL in each case but lets the caller pick the result: the list members pass
// KQT_FAILED, the index member passes CSSERR_CTLBLKFAIL itself.
int16_t CsoNoElement(CsoCall& c, int16_t rc, int32_t line, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int16_t r = PushAndFail(c, CSSERR_CTLBLKFAIL, rc, line, fmt, ap);
    va_end(ap);
    return r;
}

// The reverse of CsoNoElement: the caller picks the pushed code, and KQT_FAILED is passed as the
// result. It is used for keys with more columns than a record can hold.
int16_t CsoRefuse(CsoCall& c, int16_t code, int32_t line, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int16_t r = PushAndFail(c, code, KQT_FAILED, line, fmt, ap);
    va_end(ap);
    return r;
}

// The shared exit for failures. DropAll is handed over as a callable, so diagnostics must have
// been read from the handles before this call. The comparison tells the tail whether this is a
// real failure or just a missing object.
int16_t CsoFailTail(CsoCall& c, int16_t rc, int32_t line)
{
    return CssDrvFailTail(c.Fr, c.Site, c.Title, rc, line, c.TailTrace, rc != CSSERR_CACHENOTFND,
                          [&] { DropAll(c); });
}

// Copies a fetched name and terminates it; out must hold CSO_NAME bytes. Negative lengths other
// than SQL_NO_TOTAL, such as SQL_NULL_DATA, give an empty name. With the text ABC and a reported
// length of 5, strnlen stops at the terminator and 3 bytes are copied.
void CsoName(char* out, const char* text, SQLLEN len)
{
    size_t n = 0;
    if (len >= 0)
        n = std::min<size_t>(static_cast<size_t>(len), CSO_NAME - 1);
    else if (len == SQL_NO_TOTAL)
        n = CSO_NAME - 1;
    // The driver may report the full length of a name it cut to the buffer.
    n = strnlen(text, n);
    std::memcpy(out, text, n);
    out[n] = '\0';
}

void CSSODBCV0210Err(void* pErr_Conn, void* pErr_OConn, void* pStmt, int16_t APICall)
{
    CssFrame fr;
    auto* conn = static_cast<s_RDBConnCB*>(pErr_Conn);
    auto* cb = static_cast<s_DSQLOD_CONNCB*>(pErr_OConn);
    ENV_ThrdDesc* td = fr.Td();
    auto* tb = td ? static_cast<RDB_ThrdBlk*>(td->pRdbTb) : nullptr;
    // Without a thread block there is nowhere to store the diagnostics, and without the control
    // block there are no handles to ask, so nothing is changed.
    if (!tb || !cb)
        return;
    SQLHENV henv = cb->pEnvCB ? static_cast<SQLHENV>(cb->pEnvCB->henv) : SQL_NULL_HENV;
    SQLHDBC hdbc = static_cast<SQLHDBC>(cb->hdbc);
    SQLHSTMT hstmt = static_cast<SQLHSTMT>(pStmt);
    s_ODBC_ErrInfo& info = tb->db.odbc;
    // A SQLSTATE has five characters, so six bytes hold it with its terminator.
    char state[6] = "";
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    // SQLError hands out one diagnostic per call and removes it, so each can be read just once. A
    // null statement makes it report on the connection instead.
    SQLRETURN r = SQLError(henv, hdbc, hstmt, reinterpret_cast<SQLCHAR*>(state), &native,
                           reinterpret_cast<SQLCHAR*>(info.MsgText[0]), 511, &len);
    if (!CsoOk(r)) {
        // Nothing to report: no earlier error of this thread may pass for this one.
        tb->dberr.ErrPresent = 0;
        return;
    }
    s_DBMS_GenericErr& e = tb->dberr;
    e.ErrPresent = 1;
    e.DBMSType = DBMS_ODBC;
    e.hConn = conn;
    e.NonFatalCode = -1;
    info.NumErrs = 1;
    std::memcpy(info.SQLState[0], state, sizeof state);
    info.NativeError[0] = native;
    std::snprintf(e.FuncName, sizeof e.FuncName, "%s", APICall >= 0 && APICall < 13 ? APIErr[APICall] : "");
    e.ErrStmtLen = 0;
    e.ErrStmt[0] = '\0';
    // Entry 0 is filled above, so the loop starts at 1 and stops at the array size or when the
    // driver has no more to give. With two diagnostics, the second lands in entry 1, NumErrs
    // becomes 2, and the next call ends the loop.
    for (int i = 1; i < RDB_MAX_ERRS; ++i) {
        SQLINTEGER nat = 0;
        r = SQLError(henv, hdbc, hstmt, reinterpret_cast<SQLCHAR*>(info.SQLState[i]), &nat,
                     reinterpret_cast<SQLCHAR*>(info.MsgText[i]), 511, &len);
        if (!CsoOk(r))
            break;
        info.NativeError[i] = nat;
        ++info.NumErrs;
    }
    if (KqtTrcLevelOn(&fr.f, 16))
        KqtTrc(&fr.f, kErrSite, "SL16", __LINE__, "%s SQLSTATE=%s Native=%d", e.FuncName, info.SQLState[0],
               static_cast<int>(info.NativeError[0]));
    // Called last, when the error block is complete.
    errgfloc()->ErrDbmsErr();
}

// ---- the members that do nothing ----------------------------------------------
namespace {

// What the entry trace names of a cached record.
void Describe(const s_CSS_IntTbl* t, char* out, size_t size)
{
    // A null at any level prints as an empty name: creator HR and table EMP give HR.EMP, while a
    // null record gives a single dot.
    std::snprintf(out, size, "%s.%s", t && t->pCID && t->pCID->pCIDName ? t->pCID->pCIDName : "",
                  t && t->pTblName ? t->pTblName : "");
}
// Takes the record types other than s_CSS_IntTbl, for which the plain overload above wins. It
// prints just the address, so it also works for void records and for null.
template <class R>
void Describe(const R* rec, char* out, size_t size)
{
    std::snprintf(out, size, "Rec=%p", static_cast<const void*>(rec));
}

// One instantiation per module and name pair, so each do-nothing member reports under its own
// name. The strings are template arguments and therefore must be named arrays with static storage,
// as declared below.
template <const char* Module, const char* Name, bool Trace = true>
struct NoOp {
    template <class R>
    static int16_t Done(const R* rec)
    {
        // No connection is passed on, so these members cannot reach ODBC.
        CsoCall c(Module, Name, "", nullptr);
        if (Trace) {
            // Room for two names, the dot between them and the terminator.
            char what[2 * CSO_NAME + 2];
            Describe(rec, what, sizeof what);
            CsoEntry(c, __LINE__, "%s", what);
        }
        return CsoSuccess(c, __LINE__);
    }
    // The common shape of a member: the cached record comes first and is the one named in the
    // trace. The other two arguments are not read.
    template <class R1, class R2>
    static int16_t Fn(R1* rec, R2*, int16_t)
    {
        return Done(rec);
    }
    // The column members receive the column array first, so the trace names the table in second
    // place instead.
    template <class R2, class R3>
    static int16_t FnCol(s_CSS_IntColArray*, R2* tbl, R3*, int16_t)
    {
        return Done(tbl);
    }
};

// CSO_NAME_OF(IntTBL), for example, declares kIntTBL with the text CSSODBCV0210IntTBL.
#define CSO_NAME_OF(n) constexpr char k##n[] = "CSSODBCV0210" #n;
constexpr char kTbl[] = "csscotbl";
constexpr char kCol[] = "csscocol";
constexpr char kIdx[] = "csscoidx";
constexpr char kPkd[] = "csscopkd";
constexpr char kRel[] = "csscorel";
constexpr char kErr[] = "csscoerr";
CSO_NAME_OF(IntTBL) CSO_NAME_OF(DdlTBL) CSO_NAME_OF(IntCOL) CSO_NAME_OF(DdlCOL) CSO_NAME_OF(IntIDX)
CSO_NAME_OF(DdlIDX) CSO_NAME_OF(DdlUNQ) CSO_NAME_OF(IntPKD) CSO_NAME_OF(DdlPKD) CSO_NAME_OF(IntREL)
CSO_NAME_OF(DdlREL) CSO_NAME_OF(IntALS) CSO_NAME_OF(DdlALS) CSO_NAME_OF(IntSYN) CSO_NAME_OF(DdlSYN)
CSO_NAME_OF(IntCHK) CSO_NAME_OF(DdlCHK) CSO_NAME_OF(IntRUL) CSO_NAME_OF(DdlRUL) CSO_NAME_OF(IntDFT)
CSO_NAME_OF(DdlDFT) CSO_NAME_OF(IntTRI) CSO_NAME_OF(DdlTRI) CSO_NAME_OF(IntPRC) CSO_NAME_OF(DdlPRC)
CSO_NAME_OF(IntFUN) CSO_NAME_OF(DdlFUN) CSO_NAME_OF(IntPKG) CSO_NAME_OF(DdlPKG) CSO_NAME_OF(IntSEQ)
CSO_NAME_OF(DdlSEQ) CSO_NAME_OF(IntTSP) CSO_NAME_OF(DdlTSP) CSO_NAME_OF(IntCLS) CSO_NAME_OF(DdlCLS)
CSO_NAME_OF(IntNOD) CSO_NAME_OF(DdlNOD) CSO_NAME_OF(IntSTG) CSO_NAME_OF(DdlSTG) CSO_NAME_OF(IntROL)
CSO_NAME_OF(DdlROL) CSO_NAME_OF(IntBUF) CSO_NAME_OF(DdlBUF) CSO_NAME_OF(IntUDT) CSO_NAME_OF(DdlUDT)
#undef CSO_NAME_OF

}  // namespace

// Each entry pairs a vector member with a NoOp whose record types must fit that member's
// signature. When b is true, a call through such a member returns success without touching the
// records.
void CsoFillNoOps(CSS_DBMSFvec* v, bool b)
{
    // internalise members
    CsoPut(v->pCssIntTBLProc, &NoOp<kTbl, kIntTBL>::Fn<s_CSS_IntTbl, CSS_TblRec>, b);
    // The column members need FnCol because of their extra leading argument.
    CsoPut(v->pCssIntCOLProc, &NoOp<kCol, kIntCOL>::FnCol<s_CSS_IntTbl, CSS_ColRec>, b);
    CsoPut(v->pCssIntIDXProc, &NoOp<kIdx, kIntIDX>::Fn<s_CSSIntIdx, CSS_IdxDDL>, b);
    CsoPut(v->pCssIntPKDProc, &NoOp<kPkd, kIntPKD>::Fn<s_CSSIntPK, void>, b);
    CsoPut(v->pCssIntCHKProc, &NoOp<kErr, kIntCHK>::Fn<s_CSSInt_Chk, CSS_CheckSet>, b);
    CsoPut(v->pCssIntTRIProc, &NoOp<kErr, kIntTRI>::Fn<s_CSS_IntTri, s_CSS_TrigSet>, b);
    CsoPut(v->pCssIntRELProc, &NoOp<kRel, kIntREL>::Fn<s_CSS_Rel_Link, CSS_Cid_RelEnt>, b);
    CsoPut(v->pCssIntSEQProc, &NoOp<kErr, kIntSEQ>::Fn<s_CSSIntSeq, CSS_SeqRec>, b);
    CsoPut(v->pCssIntPRCProc, &NoOp<kErr, kIntPRC>::Fn<s_CSSIntPrc, s_CSS_ProcRec>, b);
    CsoPut(v->pCssIntFUNProc, &NoOp<kErr, kIntFUN>::Fn<s_CSSIntFun, s_CSS_ProcRec>, b);
    CsoPut(v->pCssIntPKGProc, &NoOp<kErr, kIntPKG>::Fn<s_CSSIntPkg, s_CSS_ProcRec>, b);
    CsoPut(v->pCssIntALSProc, &NoOp<kErr, kIntALS>::Fn<s_CSSIntAls, s_CSS_SynRec>, b);
    CsoPut(v->pCssIntSYNProc, &NoOp<kErr, kIntSYN>::Fn<s_CSSIntSyn, s_CSS_SynRec>, b);
    CsoPut(v->pCssIntUDTProc, &NoOp<kErr, kIntUDT>::Fn<s_CSSIntUdt, CSS_UdtRec>, b);
    CsoPut(v->pCssIntRULProc, &NoOp<kErr, kIntRUL>::Fn<s_CSSIntRul, s_CSS_RuleRec>, b);
    CsoPut(v->pCssIntDFTProc, &NoOp<kErr, kIntDFT>::Fn<s_CSSIntDft, s_CSS_DfltRec>, b);
    // From here to the end of the group the first record is void, so the trace can show no more
    // than its address.
    CsoPut(v->pCssIntTSPProc, &NoOp<kErr, kIntTSP>::Fn<void, CSS_TspRec>, b);
    CsoPut(v->pCssIntCLSProc, &NoOp<kErr, kIntCLS>::Fn<void, void>, b);
    CsoPut(v->pCssIntBUFProc, &NoOp<kErr, kIntBUF>::Fn<void, void>, b);
    CsoPut(v->pCssIntSTGProc, &NoOp<kErr, kIntSTG>::Fn<void, void>, b);
    CsoPut(v->pCssIntNODProc, &NoOp<kErr, kIntNOD>::Fn<void, void>, b);
    CsoPut(v->pCssIntROLProc, &NoOp<kErr, kIntROL>::Fn<void, void>, b);
    // data definition members
    CsoPut(v->pCssDdlTBLProc, &NoOp<kTbl, kDdlTBL>::Fn<s_CSS_IntTbl, s_CSSDDL_Table>, b);
    CsoPut(v->pCssDdlCOLProc, &NoOp<kCol, kDdlCOL>::FnCol<s_CSS_IntTbl, s_CSSDDL_Column>, b);
    CsoPut(v->pCssDdlIDXProc, &NoOp<kIdx, kDdlIDX>::Fn<s_CSSIntIdx, s_CSSDDL_Index>, b);
    // Unique keys are traced under the index module's name.
    CsoPut(v->pCssDdlUNQProc, &NoOp<kIdx, kDdlUNQ>::Fn<s_CSSIntIdx, s_CSSDDL_UnqKey>, b);
    CsoPut(v->pCssDdlPKDProc, &NoOp<kPkd, kDdlPKD>::Fn<s_CSSIntPK, s_CSSDDL_PriKey>, b);
    CsoPut(v->pCssDdlCHKProc, &NoOp<kErr, kDdlCHK>::Fn<s_CSSInt_Chk, s_CSSDDL_Check>, b);
    CsoPut(v->pCssDdlTRIProc, &NoOp<kErr, kDdlTRI>::Fn<s_CSS_IntTri, s_CSSDDL_Trigger>, b);
    CsoPut(v->pCssDdlRELProc, &NoOp<kRel, kDdlREL>::Fn<s_CSS_Rel_Link, s_CSSDDL_RelKey>, b);
    CsoPut(v->pCssDdlSEQProc, &NoOp<kErr, kDdlSEQ>::Fn<s_CSSIntSeq, s_CSSDDL_Sequence>, b);
    CsoPut(v->pCssDdlPRCProc, &NoOp<kErr, kDdlPRC>::Fn<s_CSSIntPrc, s_CSSDDL_Procedure>, b);
    CsoPut(v->pCssDdlFUNProc, &NoOp<kErr, kDdlFUN>::Fn<s_CSSIntFun, s_CSSDDL_Function>, b);
    CsoPut(v->pCssDdlPKGProc, &NoOp<kErr, kDdlPKG>::Fn<s_CSSIntPkg, s_CSSDDL_Package>, b);
    CsoPut(v->pCssDdlALSProc, &NoOp<kErr, kDdlALS>::Fn<s_CSSIntAls, s_CSSDDL_Alias>, b);
    CsoPut(v->pCssDdlSYNProc, &NoOp<kErr, kDdlSYN>::Fn<s_CSSIntSyn, s_CSSDDL_Synonym>, b);
    CsoPut(v->pCssDdlUDTProc, &NoOp<kErr, kDdlUDT>::Fn<s_CSSIntUdt, s_CSSDDL_Datatype>, b);
    CsoPut(v->pCssDdlRULProc, &NoOp<kErr, kDdlRUL>::Fn<s_CSSIntRul, s_CSSDDL_Rule>, b);
    CsoPut(v->pCssDdlDFTProc, &NoOp<kErr, kDdlDFT>::Fn<s_CSSIntDft, s_CSSDDL_Default>, b);
    // The table space member writes no entry trace.
    CsoPut(v->pCssDdlTSPProc, &NoOp<kErr, kDdlTSP, false>::Fn<void, void>, b);
    CsoPut(v->pCssDdlCLSProc, &NoOp<kErr, kDdlCLS>::Fn<void, void>, b);
    CsoPut(v->pCssDdlBUFProc, &NoOp<kErr, kDdlBUF>::Fn<void, void>, b);
    CsoPut(v->pCssDdlSTGProc, &NoOp<kErr, kDdlSTG>::Fn<void, void>, b);
    CsoPut(v->pCssDdlNODProc, &NoOp<kErr, kDdlNOD>::Fn<void, void>, b);
    CsoPut(v->pCssDdlROLProc, &NoOp<kErr, kDdlROL>::Fn<void, void>, b);
}
