// dsqodbc - dynamic SQL (component 5) over ODBC: cursors with bound input
// records, fetches into the caller's output record, describe, immediate
// statements. Products without an ODBC connection go to their engine.
#include "rdbfld.h"
#include "rdbint.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <thread>
#include <vector>

namespace {

// What a bound input points at besides its record: its indicator, and a
// one-byte integer widened to 16 bits (SQLite's driver takes a
// SQL_C_STINYINT parameter as unsigned and would store -128 as 128).
struct BoundInput {
    SQLLEN ind = 0;
    int16_t wide = 0;
};

// One open ODBC cursor. It has no destructor, so dropping the last reference does not release
// stmt; each path that gives up a cursor must free the statement itself, as FreeCursor does.
struct Cursor {
    s_RDBConnCB* conn = nullptr;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    // The record is named at open, while DSQLFetch receives only a column list, so the caller's
    // buffer must stay valid for as long as rows are fetched.
    void* outRec = nullptr;
    int32_t outLen = 0;
    // Set to the opening thread; OwnCursor turns away a fetch or close coming from another one.
    std::thread::id owner;
    std::vector<BoundInput> inds;   // what the bound inputs point at, alive until the cursor closes
};

EnvHandles<Cursor, HK_CURSOR> g_cursors;
std::mutex g_openMu;
// Lets DsqCloseConnCursors find cursors by connection, whichever thread opened them. Guarded by
// g_openMu.
std::map<uint32_t, s_RDBConnCB*> g_open;   // live cursor handles and their connections
std::mutex g_engineMu;
// Holds the registrant's pointers, not copies: a DsqEngine must outlive its registration and also
// calls already under way, since EngineFor hands the pointer out after releasing the lock.
std::map<char, const DsqEngine*> g_engines;

// SQL_SUCCESS_WITH_INFO counts as success because SQLGetData reports a truncated value that way,
// and FetchField cuts long values on purpose.
bool Ok(SQLRETURN r)
{
    return r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO;
}

const DsqEngine* EngineFor(char dbmsType)
{
    std::lock_guard<std::mutex> lk(g_engineMu);
    auto it = g_engines.find(dbmsType);
    return it == g_engines.end() ? nullptr : it->second;
}

int16_t NoEngine(s_RDBConnCB* conn, const char* func)
{
    return RdbOwnError(conn, RDB_DBMS_ERROR, RDB_DBMS_ERROR, func,
                       std::string("no dynamic SQL engine for DBMSType '") + conn->DBMSType + "'");
}

int16_t BadRecord(s_RDBConnCB* conn, const char* func, const std::string& why)
{
    return RdbOwnError(conn, ENVERR_BAD_PARM, ENVERR_BAD_PARM, func, why);
}

// Every field of the list must lie inside a record of `len` bytes.
bool FitsRecord(const RDB_ColList* list, int32_t len, std::string* why)
{
    // Both binding and fetching ignore the result of RdbFieldShapeOf and write or read at Offset
    // unchecked, so this test has to pass before either of them runs.
    for (int32_t i = 0; i < list->NumCols; ++i) {
        const s_RDBColListEntry& e = list->Col[i];
        RdbFieldShape shape;
        if (!RdbFieldShapeOf(e.ColDef, &shape) || RdbFieldKindOf(e.ColDef) == RFK_LOB) {
            *why = "column " + std::to_string(i + 1) + " has a data type dynamic SQL cannot exchange";
            return false;
        }
        // The sum is formed in 64 bits so an offset near INT32_MAX cannot wrap. A 4-byte field at
        // offset 8 needs a len of at least 12; with 11 it is refused.
        if (e.Offset < 0 || static_cast<int64_t>(e.Offset) + shape.size > len) {
            *why = "column " + std::to_string(i + 1) + " lies outside its record";
            return false;
        }
    }
    return true;
}

// c is the layout of the value in memory, sql the type declared for a parameter. Fetching uses
// only c.
struct OdbcTypes {
    SQLSMALLINT c;
    SQLSMALLINT sql;
};

OdbcTypes TypesOf(RdbFieldKind k)
{
    switch (k) {
    case RFK_FIXED_BIN:
    case RFK_VAR_BIN: return {SQL_C_BINARY, SQL_VARBINARY};
    case RFK_INT8: return {SQL_C_SSHORT, SQL_SMALLINT};   // widened: see BoundInput
    case RFK_INT16: return {SQL_C_SSHORT, SQL_SMALLINT};
    case RFK_INT32: return {SQL_C_SLONG, SQL_INTEGER};
    case RFK_INT64: return {SQL_C_SBIGINT, SQL_BIGINT};
    case RFK_FLOAT: return {SQL_C_FLOAT, SQL_REAL};
    case RFK_DOUBLE: return {SQL_C_DOUBLE, SQL_DOUBLE};
    // The text kinds all land here; FetchField recognises them by SQL_C_CHAR.
    default: return {SQL_C_CHAR, SQL_VARCHAR};
    }
}

// Binds input field i of `rec`; false with a reason when its length field is
// out of range.
bool BindInput(SQLHSTMT stmt, const s_RDBColListEntry& e, const char* rec, SQLUSMALLINT n, BoundInput* b,
               std::string* why)
{
    SQLLEN* ind = &b->ind;
    const char* p = rec + e.Offset;
    RdbFieldKind kind = RdbFieldKindOf(e.ColDef);
    RdbFieldShape shape;
    RdbFieldShapeOf(e.ColDef, &shape);
    const char* value = p;
    SQLLEN len = 0;
    switch (kind) {
    case RFK_FIXED_TEXT:
    // Fixed text ends at the first zero byte or at the full length, and trailing blanks are sent
    // as they are. Fixed binary is sent whole, because zero bytes are data there.
    case RFK_FIXED_BIN: len = static_cast<SQLLEN>(kind == RFK_FIXED_TEXT ? strnlen(p, e.ColDef.Len) : e.ColDef.Len); break;
    case RFK_TEXTZ:
        // A result equal to the field size means no zero byte was found: in a 4-byte field "ABC"
        // plus terminator gives 3 and passes, "ABCD" gives 4 and is refused.
        len = static_cast<SQLLEN>(strnlen(p, shape.size));
        if (len == static_cast<SQLLEN>(shape.size)) {
            *why = "input column " + std::to_string(n) + " has no terminator";
            return false;
        }
        break;
    case RFK_VAR_TEXT:
    case RFK_VAR_BIN: {
        int16_t l;
        // Copied rather than read through a pointer, as nothing guarantees that the field is
        // aligned for a 16-bit load.
        std::memcpy(&l, p, 2);
        if (l < 0 || l > e.ColDef.Len) {
            *why = "input column " + std::to_string(n) + " has a length outside 0.." + std::to_string(e.ColDef.Len);
            return false;
        }
        value = p + 2;
        len = l;
        break;
    }
    case RFK_INT8:
        // The cast to a signed byte comes first so that the sign is extended: byte 0x80 becomes
        // -128, not 128. The value then lives in b, no longer in the caller's record.
        b->wide = static_cast<int8_t>(*p);
        value = reinterpret_cast<const char*>(&b->wide);
        len = sizeof b->wide;
        break;
    default: len = static_cast<SQLLEN>(shape.size); break;
    }
    *ind = len;
    OdbcTypes t = TypesOf(kind);
    // An empty value is still declared with size 1, since drivers may reject a column size of zero
    // for a character or binary parameter.
    SQLULEN colSize = len > 0 ? static_cast<SQLULEN>(len) : 1;
    // The driver keeps these addresses and reads value and ind only at SQLExecute, so neither the
    // record nor *b may move or go away before then.
    SQLRETURN r = SQLBindParameter(stmt, n, SQL_PARAM_INPUT, t.c, t.sql, colSize, e.ColDef.Scale,
                                   const_cast<char*>(value), len, ind);
    if (!Ok(r))
        *why = "input column " + std::to_string(n) + " could not be bound";
    return Ok(r);
}

// Prepares `text` on a new statement and binds the input record.
int16_t Prepare(s_RDBConnCB* conn, const char* text, int16_t len, const RDB_ColList* inList, const void* inRec,
                int32_t inLen, const char* func, SQLHSTMT* out, std::vector<BoundInput>* inds)
{
    *out = SQL_NULL_HSTMT;
    SQLHDBC dbc = RdbOdbcHandle(conn);
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!Ok(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt)))
        return RdbOdbcError(conn, SQL_HANDLE_DBC, dbc, func, text, len);
    if (!Ok(SQLPrepare(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)), len))) {
        // The diagnostics belong to the statement handle, so they must be collected before it is
        // freed.
        int16_t rc = RdbOdbcError(conn, SQL_HANDLE_STMT, stmt, func, text, len);
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return rc;
    }
    int32_t n = inList ? inList->NumCols : 0;
    // Sized once before the first bind: growing the vector later would move its elements and leave
    // the driver with dangling indicator addresses.
    inds->assign(n, BoundInput{});
    std::string why;
    if (n > 0 && (!inRec || !FitsRecord(inList, inLen, &why))) {
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return BadRecord(conn, func, why.empty() ? "no input record" : why);
    }
    for (int32_t i = 0; i < n; ++i) {
        if (!BindInput(stmt, inList->Col[i], static_cast<const char*>(inRec), static_cast<SQLUSMALLINT>(i + 1),
                       &(*inds)[i], &why)) {
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
            return BadRecord(conn, func, why);
        }
    }
    *out = stmt;
    return 0;
}

// Liveness is tested before anything reads through conn. The text is counted by len, so it needs
// no terminator, but an empty one is refused.
bool ValidCall(ENV_ThrdDesc*, s_RDBConnCB* conn, const char* text, int16_t len)
{
    return RdbIsLiveConn(conn) && text && len > 0;
}

int16_t DSQLOpenCursor(ENV_ThrdDesc* td, s_RDBConnCB* conn, const char* text, int16_t textLen, uint8_t r1,
                       uint8_t r2, const RDB_ColList* inList, const void* inRec, int32_t inLen,
                       const RDB_ColList* outList, void* outRec, int32_t outLen, uint32_t* hCursor, int16_t kind,
                       uint8_t caller)
{
    if (!hCursor || !ValidCall(td, conn, text, textLen))
        return ENVERR_BAD_PARM;
    *hCursor = 0;
    // A null control area marks a connection without ODBC. The same branch opens each entry point,
    // handing the arguments unchanged to the registered engine.
    if (!conn->pDBMSControlArea) {
        const DsqEngine* e = EngineFor(conn->DBMSType);
        return e ? e->open(td, conn, text, textLen, r1, r2, inList, inRec, inLen, outList, outRec, outLen, hCursor,
                           kind, caller)
                 : NoEngine(conn, "DSQLOpenCursor");
    }
    std::string why;
    // Checked before anything is prepared, so a refusal here leaves no statement to free.
    // DSQLFetch checks again because it is given its own list.
    if (outList && (!outRec || !FitsRecord(outList, outLen, &why)))
        return BadRecord(conn, "DSQLOpenCursor", why.empty() ? "no output record" : why);
    auto c = std::make_shared<Cursor>();
    int16_t rc = Prepare(conn, text, textLen, inList, inRec, inLen, "DSQLOpenCursor", &c->stmt, &c->inds);
    if (rc)
        return rc;
    if (!Ok(SQLExecute(c->stmt))) {
        rc = RdbOdbcError(conn, SQL_HANDLE_STMT, c->stmt, "DSQLOpenCursor", text, textLen);
        SQLFreeHandle(SQL_HANDLE_STMT, c->stmt);
        return rc;
    }
    // The cursor is filled in completely before Add makes it reachable through its handle.
    c->conn = conn;
    c->outRec = outRec;
    c->outLen = outLen;
    c->owner = std::this_thread::get_id();
    SQLHSTMT stmt = c->stmt;
    uint32_t h = g_cursors.Add(c);
    // A zero handle means the cursor was not stored, so nothing else would ever free its
    // statement.
    if (!h) {
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return ENVERR_NO_STORAGE;
    }
    std::lock_guard<std::mutex> lk(g_openMu);
    g_open[h] = conn;
    *hCursor = h;
    return 0;
}

// Copies column n of the current row into its field; values longer than the
// field are cut to its length, a null value leaves the field zero.
int16_t FetchField(Cursor& c, const s_RDBColListEntry& e, SQLUSMALLINT n)
{
    char* p = static_cast<char*>(c.outRec) + e.Offset;
    RdbFieldKind kind = RdbFieldKindOf(e.ColDef);
    RdbFieldShape shape;
    RdbFieldShapeOf(e.ColDef, &shape);
    // Clearing first is what makes a null value read as zero bytes; in fixed text this differs
    // from an empty string, which becomes all blanks.
    std::memset(p, 0, shape.size);
    OdbcTypes t = TypesOf(kind);
    bool text = t.c == SQL_C_CHAR;
    bool var = kind == RFK_VAR_TEXT || kind == RFK_VAR_BIN;
    // room is the number of data bytes the field can take, leaving out the terminator of TEXTZ and
    // the two-byte length in front of the variable kinds.
    size_t room = kind == RFK_TEXTZ ? shape.size - 1 : var || kind == RFK_FIXED_TEXT || kind == RFK_FIXED_BIN
                                                           ? static_cast<size_t>(e.ColDef.Len)
                                                           : shape.size;
    // The extra byte holds the terminator ODBC adds to character data. It also makes space for a
    // one-byte integer, which arrives as 16 bits.
    std::vector<char> buf(room + 1);
    SQLLEN ind = 0;
    SQLRETURN r = SQLGetData(c.stmt, n, t.c, buf.data(), static_cast<SQLLEN>(text ? room + 1 : room), &ind);
    if (!Ok(r))
        return RdbOdbcError(c.conn, SQL_HANDLE_STMT, c.stmt, "DSQLFetch", nullptr, 0);
    if (ind == SQL_NULL_DATA)
        return 0;
    // ind is the full length of the value, not what was delivered: with room 3, "ABCDE" reports 5
    // and got becomes 3. When the driver cannot tell the total, the buffer is taken as full.
    size_t got = ind == SQL_NO_TOTAL || static_cast<size_t>(ind) > room ? room : static_cast<size_t>(ind);
    if (var) {
        int16_t l = static_cast<int16_t>(got);
        std::memcpy(p, &l, 2);
        std::memcpy(p + 2, buf.data(), got);
    } else if (kind == RFK_FIXED_TEXT) {
        std::memset(p, ' ', room);
        std::memcpy(p, buf.data(), got);
    } else {
        // Numbers and fixed binary copy the whole field; buf starts zeroed, so short binary data
        // is padded with zeros. For a one-byte integer just the first of two bytes is taken, the
        // low one on little-endian machines: -128 arrives as 80 FF and is stored as 80.
        std::memcpy(p, buf.data(), text ? got : room);
    }
    return 0;
}

// Gives null for an unknown handle, another connection's cursor or another thread's cursor alike;
// callers report all three as ENVERR_BAD_HANDLE.
std::shared_ptr<Cursor> OwnCursor(s_RDBConnCB* conn, uint32_t h)
{
    std::shared_ptr<Cursor> c = g_cursors.Get(h);
    if (!c || c->conn != conn || c->owner != std::this_thread::get_id())
        return nullptr;
    return c;
}

int16_t DSQLFetch(ENV_ThrdDesc* td, s_RDBConnCB* conn, uint32_t hCursor, const RDB_ColList* outList, uint8_t caller)
{
    if (!RdbIsLiveConn(conn))
        return ENVERR_BAD_PARM;
    if (!conn->pDBMSControlArea) {
        const DsqEngine* e = EngineFor(conn->DBMSType);
        return e ? e->fetch(td, conn, hCursor, outList, caller) : NoEngine(conn, "DSQLFetch");
    }
    std::shared_ptr<Cursor> c = OwnCursor(conn, hCursor);
    if (!c)
        return ENVERR_BAD_HANDLE;
    std::string why;
    if (outList && (!c->outRec || !FitsRecord(outList, c->outLen, &why)))
        return BadRecord(conn, "DSQLFetch", why.empty() ? "no output record" : why);
    // The row is advanced only after the output list has passed, so a call refused for its record
    // does not lose a row.
    SQLRETURN r = SQLFetch(c->stmt);
    if (r == SQL_NO_DATA)
        return RDB_END_OF_DATA;
    if (!Ok(r))
        return RdbOdbcError(conn, SQL_HANDLE_STMT, c->stmt, "DSQLFetch", nullptr, 0);
    SQLSMALLINT have = 0;
    SQLNumResultCols(c->stmt, &have);
    int32_t n = outList ? outList->NumCols : 0;
    // Columns are read in ascending order, which SQLGetData requires of many drivers. If one
    // fails, the fields before it have already been overwritten.
    for (int32_t i = 0; i < n; ++i) {
        if (i >= have) {   // columns the statement does not return stay zero
            RdbFieldShape shape;
            RdbFieldShapeOf(outList->Col[i].ColDef, &shape);
            std::memset(static_cast<char*>(c->outRec) + outList->Col[i].Offset, 0, shape.size);
            continue;
        }
        if (int16_t rc = FetchField(*c, outList->Col[i], static_cast<SQLUSMALLINT>(i + 1)))
            return rc;
    }
    return 0;
}

// Makes no ownership check, because connection cleanup may run on a different thread than the
// opener's. A second call for the same handle gets null from Remove and frees nothing.
void FreeCursor(uint32_t h)
{
    std::shared_ptr<Cursor> c = g_cursors.Remove(h);
    {
        std::lock_guard<std::mutex> lk(g_openMu);
        g_open.erase(h);
    }
    if (c && c->stmt != SQL_NULL_HSTMT)
        SQLFreeHandle(SQL_HANDLE_STMT, c->stmt);
}

int16_t DSQLCloseCursor(ENV_ThrdDesc* td, s_RDBConnCB* conn, uint32_t hCursor)
{
    if (!RdbIsLiveConn(conn))
        return ENVERR_BAD_PARM;
    if (!conn->pDBMSControlArea) {
        const DsqEngine* e = EngineFor(conn->DBMSType);
        return e ? e->close(td, conn, hCursor) : NoEngine(conn, "DSQLCloseCursor");
    }
    if (!OwnCursor(conn, hCursor))
        return ENVERR_BAD_HANDLE;
    FreeCursor(hCursor);
    return 0;
}

// Recognises a missing table by the ODBC state 42S02, PostgreSQL's 42P01 or SQLite's message text.
// It looks at the thread's latest error, so it must be called right after the failure.
bool NoSuchObject(const RDB_ThrdBlk* tb)
{
    if (!tb || tb->dberr.DBMSType == DBMS_RDB)
        return false;
    const s_ODBC_ErrInfo& o = tb->db.odbc;
    return std::strcmp(o.SQLState[0], "42S02") == 0 || std::strcmp(o.SQLState[0], "42P01") == 0 ||
           std::strstr(o.MsgText[0], "no such table") != nullptr;
}

int16_t DSQLDescribe(ENV_ThrdDesc* td, s_RDBConnCB* conn, const char* stmtText, int16_t len, s_DSQLDescribe** out,
                     KQT_HRTN* handle)
{
    if (!out || !handle || !ValidCall(td, conn, stmtText, len))
        return ENVERR_BAD_PARM;
    *out = nullptr;
    *handle = 0;
    if (!conn->pDBMSControlArea) {
        const DsqEngine* e = EngineFor(conn->DBMSType);
        return e ? e->describe(td, conn, stmtText, len, out, handle) : NoEngine(conn, "DSQLDescribe");
    }
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    std::vector<BoundInput> inds;
    // The statement is prepared but not executed, and parameter markers in it stay unbound.
    int16_t rc = Prepare(conn, stmtText, len, nullptr, nullptr, 0, "DSQLDescribe", &stmt, &inds);
    if (rc)
        return rc != RDB_DBMS_ERROR || !NoSuchObject(RdbThreadBlock()) ? rc : RDB_NO_SUCH_OBJECT;
    // Some drivers look at the statement only now.
    SQLSMALLINT n = 0;
    if (!Ok(SQLNumResultCols(stmt, &n))) {
        rc = RdbOdbcError(conn, SQL_HANDLE_STMT, stmt, "DSQLDescribe", stmtText, len);
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return rc != RDB_DBMS_ERROR || !NoSuchObject(RdbThreadBlock()) ? rc : RDB_NO_SUCH_OBJECT;
    }
    void* blk = nullptr;
    // A statement without a result set gives n = 0 but still gets space for one entry, so the
    // block covers at least one Col element; NumCols tells how many are valid.
    rc = RdbGetRtnCalloc(static_cast<uint32_t>(offsetof(s_DSQLDescribe, Col) + (n ? n : 1) * sizeof(s_DSQLDescCol)),
                         &blk, handle);
    if (rc) {
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return rc;
    }
    auto* d = static_cast<s_DSQLDescribe*>(blk);
    d->NumCols = n;
    for (SQLSMALLINT i = 0; i < n; ++i) {
        s_DSQLDescCol& col = d->Col[i];
        SQLSMALLINT nameLen = 0, type = 0, scale = 0, nullable = 0;
        SQLULEN size = 0;
        SQLDescribeCol(stmt, static_cast<SQLUSMALLINT>(i + 1), reinterpret_cast<SQLCHAR*>(col.Name),
                       sizeof col.Name, &nameLen, &type, &size, &scale, &nullable);
        col.SQLType = type;
        // Both sizes are capped instead of wrapping: a column of 65535 gets Len 65535 and
        // Precision 32767.
        col.Len = size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
        col.Precision = static_cast<int16_t>(size > INT16_MAX ? INT16_MAX : size);
        col.Scale = scale;
        // A driver that answers "unknown" is reported the same as not nullable.
        col.Nullable = nullable == SQL_NULLABLE;
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    *out = d;
    return 0;
}

int16_t DSQLExecStmt(ENV_ThrdDesc* td, s_RDBConnCB* conn, int16_t* hStmt, const char* text, int16_t len,
                     const RDB_ColList* inList, const void* inRec, int32_t r3, int32_t r4, int32_t r5, int32_t r6,
                     int32_t r7, int32_t r8, uint8_t caller)
{
    if (!ValidCall(td, conn, text, len))
        return ENVERR_BAD_PARM;
    // Stays zero on the ODBC path: the statement is freed before returning, so there is no handle
    // to give back.
    if (hStmt)
        *hStmt = 0;
    if (!conn->pDBMSControlArea) {
        const DsqEngine* e = EngineFor(conn->DBMSType);
        return e ? e->exec(td, conn, hStmt, text, len, inList, inRec, r3, r4, r5, r6, r7, r8, caller)
                 : NoEngine(conn, "DSQLExecStmt");
    }
    // The input record's length is not passed: its fields are checked
    // against the end of the widest field of the list instead.
    int32_t inLen = 0;
    if (inList && inList->NumCols > 0) {
        for (int32_t i = 0; i < inList->NumCols; ++i) {
            RdbFieldShape shape;
            if (RdbFieldShapeOf(inList->Col[i].ColDef, &shape))
                inLen = std::max<int32_t>(inLen, inList->Col[i].Offset + static_cast<int32_t>(shape.size));
        }
    }
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    std::vector<BoundInput> inds;
    int16_t rc = Prepare(conn, text, len, inList, inRec, inLen, "DSQLExecStmt", &stmt, &inds);
    if (rc)
        return rc;
    SQLRETURN r = SQLExecute(stmt);
    // SQL_NO_DATA is how ODBC reports an UPDATE or DELETE that matched no rows; it counts as
    // success here and returns 0.
    if (!Ok(r) && r != SQL_NO_DATA)
        rc = RdbOdbcError(conn, SQL_HANDLE_STMT, stmt, "DSQLExecStmt", text, len);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return rc;
}

int16_t DSQLClearStatements(ENV_ThrdDesc* td, s_RDBConnCB* conn)
{
    if (!RdbIsLiveConn(conn))
        return ENVERR_BAD_PARM;
    if (!conn->pDBMSControlArea) {
        const DsqEngine* e = EngineFor(conn->DBMSType);
        return e ? e->clear(td, conn) : NoEngine(conn, "DSQLClearStatements");
    }
    // Closes the connection's cursors from all threads, not just the caller's. As the connection
    // has ODBC here, no engine is told that it closed.
    DsqCloseConnCursors(conn);
    return 0;
}

DSQ_PubFunc g_dsqVec;

}  // namespace

void DsqCloseConnCursors(s_RDBConnCB* conn)
{
    if (!conn->pDBMSControlArea) {
        const DsqEngine* e = EngineFor(conn->DBMSType);
        if (e && e->connClosed)
            e->connClosed(conn);
    }
    // Engine cursors are not entered in g_open, so for an engine connection this finds nothing.
    // Handles are gathered first and freed after the lock is released, because FreeCursor locks
    // g_openMu itself and would deadlock.
    std::vector<uint32_t> mine;
    {
        std::lock_guard<std::mutex> lk(g_openMu);
        for (const auto& [h, c] : g_open)
            if (c == conn)
                mine.push_back(h);
    }
    for (uint32_t h : mine)
        FreeCursor(h);
}

// Does nothing on ODBC connections, nor when the engine leaves the optional callback null.
void DsqEngineEndTran(s_RDBConnCB* conn, bool commit)
{
    if (conn->pDBMSControlArea)
        return;
    const DsqEngine* e = EngineFor(conn->DBMSType);
    if (e && e->endTran)
        e->endTran(conn, commit);
}

void DsqEngineConnOpened(s_RDBConnCB* conn)
{
    if (conn->pDBMSControlArea)
        return;
    const DsqEngine* e = EngineFor(conn->DBMSType);
    if (e && e->connOpened)
        e->connOpened(conn);
}

// A second registration for the same type replaces the first; withdrawing one that is absent has
// no effect.
void DsqSetEngine(char dbmsType, const DsqEngine* engine)
{
    std::lock_guard<std::mutex> lk(g_engineMu);
    if (engine)
        g_engines[dbmsType] = engine;
    else
        g_engines.erase(dbmsType);
}

void* DsqVector()
{
    DSQ_PubFunc& v = g_dsqVec;
    // Cleared before filling, so a slot not assigned below is null. Repeated calls refill the same
    // object and return the same address.
    v = DSQ_PubFunc{};
    EnvSetHeader(&v.Header, sizeof v, "DSQPubFunc", KQT_CBID_PROCESS);
    v.DSQLOpenCursor = DSQLOpenCursor;
    v.DSQLFetch = DSQLFetch;
    v.DSQLCloseCursor = DSQLCloseCursor;
    v.DSQLDescribe = DSQLDescribe;
    v.DSQLExecStmt = DSQLExecStmt;
    v.DSQLClearStatements = DSQLClearStatements;
    return &v;
}
