// rdbodbc - ODBC connections of the relational connection services and the
// recording of database errors in the thread's RDB_ThrdBlk.
#include "kqterr.h"
#include "kqtinput.h"
#include "odbcstr.h"
#include "rdbint.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include <strings.h>

namespace {

std::mutex g_envMu;
SQLHENV g_henv = SQL_NULL_HENV;
s_DSQLOD_ENVCB g_envCB;

bool Ok(SQLRETURN r)
{
    return r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO;
}

// The process's ODBC environment, in ODBC 2 behaviour: the catalog calls
// then report date and time types by their ODBC 2 numbers.
SQLHENV OdbcEnv()
{
    std::lock_guard<std::mutex> lk(g_envMu);
    if (g_henv != SQL_NULL_HENV)
        return g_henv;
    SQLHENV env = SQL_NULL_HENV;
    if (!Ok(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return SQL_NULL_HENV;
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC2), 0);
    g_henv = env;
    g_envCB.henv = env;
    return env;
}

// What psqlODBC is asked on every connection, each unless the connection
// string sets it (by its name or its short name): character columns up to
// 8000 characters described by their declared size (its default, 255, cuts
// the size it gives of longer ones and makes a VARCHAR(1000) a long
// column), `text` as the long type it is (psqlODBC gives it as long only
// while its largest long size, 8190, is above the largest VARCHAR), and a
// column of unknown size described by the largest size rather than by the
// longest value of one result.
std::string PsqlSettings(std::string_view cs)
{
    struct Setting {
        const char* Name;
        const char* Short;
        const char* Value;
    };
    static const Setting kSettings[] = {
        {"MaxVarcharSize", "B0", "8000"},
        {"TextAsLongVarchar", "B7", "1"},
        {"UnknownSizes", "A9", "0"},
    };
    const std::string driver = OdbcDriverOf(cs);
    if (!strcasestr(driver.c_str(), "postgres") && !strcasestr(driver.c_str(), "psqlodbc"))
        return "";
    // CX packs many of psqlODBC's settings in one value: what it holds stands.
    if (OdbcAttrValue(cs, "CX", nullptr))
        return "";
    std::string out;
    for (const Setting& s : kSettings)
        if (!OdbcAttrValue(cs, s.Name, nullptr) && !OdbcAttrValue(cs, s.Short, nullptr))
            out += std::string(";") + s.Name + "=" + s.Value;
    return out;
}

// "no ODBC driver named X; installed: A, B" when the connection string names
// a driver (by name, not by its library's path) that the driver manager does
// not list; empty otherwise.
std::string MissingDriver(SQLHENV env, const std::string& connectStr)
{
    const std::string driver = OdbcDriverOf(connectStr);
    if (driver.empty() || driver.find('/') != std::string::npos)
        return "";
    std::string installed;
    SQLCHAR name[256], attrs[2];
    SQLSMALLINT nameLen = 0, attrsLen = 0;
    for (SQLUSMALLINT dir = SQL_FETCH_FIRST;
         Ok(SQLDrivers(env, dir, name, sizeof name, &nameLen, attrs, sizeof attrs, &attrsLen)); dir = SQL_FETCH_NEXT) {
        const char* n = reinterpret_cast<const char*>(name);
        if (strcasecmp(n, driver.c_str()) == 0)
            return "";
        installed += (installed.empty() ? "" : ", ") + std::string(n);
    }
    return "no ODBC driver named " + driver + "; installed: " + (installed.empty() ? "none" : installed);
}

bool ContainsNoCase(const char* text, const char* word)
{
    size_t n = std::strlen(word);
    for (const char* p = text; *p; ++p)
        if (strncasecmp(p, word, n) == 0)
            return true;
    return false;
}

// The kind of a database error that callers act on: 1 duplicate key,
// 2 referential integrity, 3 authorization, 0 anything else.
int16_t Classify(const char* state, const char* msg)
{
    // SQLite's driver answers a general error with its own constraint text.
    bool integrity = std::strncmp(state, "23", 2) == 0 || ContainsNoCase(msg, "constraint failed");
    if (std::strcmp(state, "23505") == 0 || (integrity && (ContainsNoCase(msg, "UNIQUE") || ContainsNoCase(msg, "PRIMARY KEY"))))
        return 1;
    if (std::strcmp(state, "23503") == 0 || (integrity && ContainsNoCase(msg, "FOREIGN KEY")))
        return 2;
    if (std::strcmp(state, "42501") == 0 || std::strncmp(state, "28", 2) == 0)
        return 3;
    return 0;
}

void ClearErr(RDB_ThrdBlk* tb)
{
    s_DBMS_GenericErr& e = tb->dberr;
    e.ErrPresent = 0;
    e.DBMSType = 0;
    e.hConn = nullptr;
    e.NonFatalCode = 0;
    e.ErrDuringCtlgConn = 0;
    e.RetryCount = 0;
    e.ErrStmtLen = 0;
    e.FuncName[0] = '\0';
    e.ErrStmt[0] = '\0';
    std::memset(&tb->db, 0, sizeof tb->db);
}

void SetGeneric(RDB_ThrdBlk* tb, s_RDBConnCB* conn, char dbmsType, const char* func, const char* stmt,
                size_t stmtLen)
{
    s_DBMS_GenericErr& e = tb->dberr;
    e.ErrPresent = 1;
    e.DBMSType = dbmsType;
    e.hConn = conn;
    e.ErrDuringCtlgConn = conn && conn->CtlgConn;
    std::snprintf(e.FuncName, sizeof e.FuncName, "%s", func ? func : "");
    size_t n = stmt ? std::min(stmtLen, sizeof e.ErrStmt - 1) : 0;
    if (n)
        std::memcpy(e.ErrStmt, stmt, n);
    e.ErrStmt[n] = '\0';
    e.ErrStmtLen = static_cast<int16_t>(n);
}

// Error area: the code, and the first message as the insert text.
int16_t Report(int16_t rc, const char* insert, const char* msg)
{
    if (ENV_ThrdDesc* td = EnvCurTD()) {
        td->Edata.ErrCompId = KQT_COMP_RDB;
        td->Edata.RetCode = rc;
        KqtErrPush(&td->Edata, 1, rc, insert);
        std::snprintf(td->Edata.ErrMsg, sizeof td->Edata.ErrMsg, "%s", msg);
    }
    g_ErrPubFunc.ErrDbmsErr();
    return rc;
}

}  // namespace

RDB_ThrdBlk* RdbThreadBlock()
{
    ENV_ThrdDesc* td = EnvCurTD();
    return td ? static_cast<RDB_ThrdBlk*>(td->pRdbTb) : nullptr;
}

int16_t RdbOdbcError(s_RDBConnCB* conn, SQLSMALLINT handleType, SQLHANDLE handle, const char* func,
                     const char* stmt, size_t stmtLen)
{
    s_ODBC_ErrInfo info{};
    for (SQLSMALLINT i = 1; i <= RDB_MAX_ERRS; ++i) {
        SQLCHAR state[6] = "";
        SQLINTEGER native = 0;
        SQLSMALLINT len = 0;
        SQLCHAR* msg = reinterpret_cast<SQLCHAR*>(info.MsgText[info.NumErrs]);
        if (!Ok(SQLGetDiagRec(handleType, handle, i, state, &native, msg, sizeof info.MsgText[0], &len)))
            break;
        std::memcpy(info.SQLState[info.NumErrs], state, sizeof state);
        info.NativeError[info.NumErrs] = native;
        ++info.NumErrs;
    }
    if (info.NumErrs == 0) {
        std::snprintf(info.SQLState[0], 6, "HY000");
        std::snprintf(info.MsgText[0], sizeof info.MsgText[0], "%s failed without a diagnostic", func);
        info.NumErrs = 1;
    }
    int16_t kind = Classify(info.SQLState[0], info.MsgText[0]);
    if (RDB_ThrdBlk* tb = RdbThreadBlock()) {
        ClearErr(tb);
        SetGeneric(tb, conn, conn ? conn->DBMSType : DBMS_ODBC, func, stmt, stmtLen);
        tb->dberr.NonFatalCode = kind;
        tb->db.odbc = info;
    }
    char insert[KQT_TOKEN_LEN];
    std::snprintf(insert, sizeof insert, "SQLSTATE %s in %s", info.SQLState[0], func);
    return Report(kind ? RDB_CLASSIFIED_ERROR : RDB_DBMS_ERROR, insert, info.MsgText[0]);
}

int16_t RdbOwnError(s_RDBConnCB* conn, int16_t rc, int32_t reason, const char* func, const std::string& text)
{
    if (RDB_ThrdBlk* tb = RdbThreadBlock()) {
        ClearErr(tb);
        SetGeneric(tb, conn, DBMS_RDB, func, nullptr, 0);
        tb->db.rdb.Reason = reason;
        std::snprintf(tb->db.rdb.Text, sizeof tb->db.rdb.Text, "%s", text.c_str());
    }
    return Report(rc, text.c_str(), text.c_str());
}

SQLHDBC RdbOdbcHandle(const s_RDBConnCB* conn)
{
    auto* cb = static_cast<const s_DSQLOD_CONNCB*>(conn->pDBMSControlArea);
    return cb ? static_cast<SQLHDBC>(cb->hdbc) : SQL_NULL_HDBC;
}

static void GetInfoText(SQLHDBC dbc, SQLUSMALLINT what, char* out, SQLSMALLINT size)
{
    SQLSMALLINT len = 0;
    if (!Ok(SQLGetInfo(dbc, what, out, size, &len)))
        out[0] = '\0';
}

static SQLUINTEGER GetInfoWord(SQLHDBC dbc, SQLUSMALLINT what)
{
    SQLUINTEGER v = 0;
    SQLGetInfo(dbc, what, &v, sizeof v, nullptr);
    return v;
}

static SQLUSMALLINT GetInfoShort(SQLHDBC dbc, SQLUSMALLINT what)
{
    SQLUSMALLINT v = 0;
    SQLGetInfo(dbc, what, &v, sizeof v, nullptr);
    return v;
}

// What the driver tells of itself goes into the control area and the
// connection's attributes.
static void DescribeConnection(s_RDBConnCB* conn, s_DSQLOD_CONNCB* cb)
{
    SQLHDBC dbc = static_cast<SQLHDBC>(cb->hdbc);
    char text[65];
    GetInfoText(dbc, SQL_SEARCH_PATTERN_ESCAPE, text, sizeof text);
    cb->CatLikeEscapeChar = text[0];
    GetInfoText(dbc, SQL_DBMS_NAME, cb->DBMSName, sizeof cb->DBMSName);
    GetInfoText(dbc, SQL_DRIVER_NAME, cb->DriverName, sizeof cb->DriverName);
    SQLUSMALLINT avail = SQL_FALSE;
    SQLGetFunctions(dbc, SQL_API_SQLPRIMARYKEYS, &avail);
    cb->GetPKsAvail = avail == SQL_TRUE;
    avail = SQL_FALSE;
    SQLGetFunctions(dbc, SQL_API_SQLSTATISTICS, &avail);
    cb->GetStatsAvail = avail == SQL_TRUE;

    s_RDBConnAttr* a = conn->pAttr;
    a->DBMSType = conn->DBMSType;
    a->OwnerAllowed = GetInfoWord(dbc, SQL_OWNER_USAGE) != 0;
    a->PositionedUpd = GetInfoWord(dbc, SQL_POSITIONED_STATEMENTS) ? 'Y' : 'N';
    SQLUSMALLINT idCase = GetInfoShort(dbc, SQL_IDENTIFIER_CASE);
    a->CatalogIDCase = idCase == SQL_IC_LOWER ? 'M' : ' ';
    a->CompareCaseSensitive = idCase == SQL_IC_SENSITIVE ? 1 : 0;
    GetInfoText(dbc, SQL_IDENTIFIER_QUOTE_CHAR, text, sizeof text);
    a->IdDelim = text[0] == ' ' ? '\0' : text[0];
    a->DBMSDecPoint = '.';
    a->StrDelim = '\'';
    a->BinPadChar = '\0';
}

// SQLite checks foreign keys only when asked, per connection, and not
// inside a transaction: ask before autocommit goes off, so that a
// referential error shows at the statement that makes it.
// Whether the connection's DBMS name starts with `product`.
static bool IsDbms(SQLHDBC dbc, const char* product)
{
    char name[65];
    GetInfoText(dbc, SQL_DBMS_NAME, name, sizeof name);
    return strncasecmp(name, product, std::strlen(product)) == 0;
}

static void EnforceForeignKeys(SQLHDBC dbc)
{
    SQLHSTMT st = SQL_NULL_HSTMT;
    if (!Ok(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st)))
        return;
    SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(const_cast<char*>("PRAGMA foreign_keys = ON")), SQL_NTS);
    SQLFreeHandle(SQL_HANDLE_STMT, st);
}

// A time stamp with time zone is given and taken as the wall time of the
// session's zone: in a zone of each connection's own it would move by the
// difference between them from one database to another. PostgreSQL
// sessions run in UTC (set before autocommit goes off, so that no rollback
// undoes it), whatever zone the server or the connection string gives; a
// session that cannot be set so fails its connection, as every value with
// a zone would move.
static int16_t SessionsInUtc(s_RDBConnCB* conn, SQLHDBC dbc)
{
    SQLHSTMT st = SQL_NULL_HSTMT;
    if (!Ok(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st)))
        return RdbOdbcError(conn, SQL_HANDLE_DBC, dbc, "SQLAllocHandle", nullptr, 0);
    const char* sql = "SET TIME ZONE 'UTC'";
    SQLRETURN r = SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS);
    int16_t rc = Ok(r) ? 0 : RdbOdbcError(conn, SQL_HANDLE_STMT, st, "SQLDriverConnect", sql, std::strlen(sql));
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    return rc;
}

// SQLite reads its file first at a statement: a file that is not a database
// ("file is not a database") fails the connection here, rather than showing
// as a database without tables.
static int16_t CheckSqliteFile(s_RDBConnCB* conn, SQLHDBC dbc)
{
    SQLHSTMT st = SQL_NULL_HSTMT;
    if (!Ok(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st)))
        return RdbOdbcError(conn, SQL_HANDLE_DBC, dbc, "SQLAllocHandle", nullptr, 0);
    const char* sql = "SELECT count(*) FROM sqlite_master";
    SQLRETURN r = SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS);
    int16_t rc = Ok(r) ? 0 : RdbOdbcError(conn, SQL_HANDLE_STMT, st, "SQLDriverConnect", sql, std::strlen(sql));
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    return rc;
}

// The SQLite database a connection string names, looked at before the
// driver opens it: the driver would wait for ever at a FIFO, and says only
// "connect failed" of a folder or a file this user may not read. A file
// that is not there is left to the driver, which makes it unless `noCreate`.
// "" when the driver may open it.
static std::string SqliteFileProblem(const std::string& connectStr, bool noCreate)
{
    const std::string file = OdbcSqliteFileOf(connectStr);
    if (file.empty() || file[0] == ':')
        return "";
    const KqtInput in = KqtOpenInput(file, KqtInputUse::DatabaseOrEmpty);
    if (in.Fd >= 0)
        close(in.Fd);
    if (in.Fd >= 0 || (in.Err == ENOENT && !noCreate))
        return "";
    return "the SQLite database " + file + " cannot be opened: " + in.Why;
}

int16_t RdbOdbcConnect(s_RDBConnCB* conn, const std::string& connectStr)
{
    SQLHENV env = OdbcEnv();
    if (env == SQL_NULL_HENV)
        return RdbOwnError(conn, RDB_DBMS_ERROR, RDB_DBMS_ERROR, "SQLAllocHandle", "the ODBC environment could not be created");
    SQLHDBC dbc = SQL_NULL_HDBC;
    if (!Ok(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc)))
        return RdbOdbcError(conn, SQL_HANDLE_ENV, env, "SQLAllocHandle", nullptr, 0);
    SQLCHAR out[1024];
    SQLSMALLINT outLen = 0;
    const std::string psql = PsqlSettings(connectStr);
    std::string cs;
    cs.reserve(connectStr.size() + psql.size() + 16);   // sized once: no unwiped copy of a password left behind
    cs = connectStr;
    // A host may ask that SQLite's driver make no empty database where none
    // is ([ODBC] SqliteNoCreate = 1): a mistyped path then fails to connect.
    const char* noCreateSet = EnvConfigGet("ODBC", "SqliteNoCreate");
    const bool noCreate = noCreateSet && *noCreateSet == '1';
    if (noCreate && strcasestr(OdbcDriverOf(connectStr).c_str(), "sqlite"))
        cs += std::string(cs.empty() || cs.back() == ';' ? "" : ";") + "NoCreat=1";
    const std::string unusable = SqliteFileProblem(connectStr, noCreate);
    if (!unusable.empty()) {
        explicit_bzero(cs.data(), cs.size());
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        return RdbOwnError(conn, RDB_DBMS_ERROR, RDB_DBMS_ERROR, "SQLDriverConnect", unusable);
    }
    // A failed statement rolls back itself alone, never the work before it
    // (apply goes on after a row the table refuses): psqlODBC's statement-
    // level rollback, whatever the string asks, since its last setting wins.
    const std::string driver = OdbcDriverOf(connectStr);
    if (strcasestr(driver.c_str(), "postgres") || strcasestr(driver.c_str(), "psqlodbc"))
        cs += std::string(cs.empty() || cs.back() == ';' ? "" : ";") + "Protocol=7.4-2";
    if (!psql.empty())
        cs.append(psql, cs.empty() || cs.back() == ';' ? 1 : 0, std::string::npos);
    SQLRETURN r = SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(cs.data()), SQL_NTS, out, sizeof out,
                                   &outLen, SQL_DRIVER_NOPROMPT);
    // The connection string may hold a password: no copy is kept.
    explicit_bzero(out, sizeof out);
    explicit_bzero(cs.data(), cs.size());
    if (!Ok(r)) {
        // The driver manager's answer to a driver it does not have names none.
        const std::string missing = MissingDriver(env, connectStr);
        int16_t rc = missing.empty()
                         ? RdbOdbcError(conn, SQL_HANDLE_DBC, dbc, "SQLDriverConnect", nullptr, 0)
                         : RdbOwnError(conn, RDB_DBMS_ERROR, RDB_DBMS_ERROR, "SQLDriverConnect", missing);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        return rc;
    }
    const bool sqlite = IsDbms(dbc, "SQLite");
    if (int16_t rc = sqlite ? CheckSqliteFile(conn, dbc) : IsDbms(dbc, "PostgreSQL") ? SessionsInUtc(conn, dbc) : 0) {
        SQLDisconnect(dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        return rc;
    }
    if (sqlite)
        EnforceForeignKeys(dbc);
    SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
    auto* cb = new (std::nothrow) s_DSQLOD_CONNCB{};
    if (!cb) {
        SQLDisconnect(dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        return RdbOwnError(conn, RDB_DBMS_ERROR, RDB_DBMS_ERROR, "SQLDriverConnect", "no storage for the connection");
    }
    cb->pEnvCB = &g_envCB;
    cb->hdbc = dbc;
    conn->pDBMSControlArea = cb;
    DescribeConnection(conn, cb);
    return 0;
}

void RdbOdbcDisconnect(s_RDBConnCB* conn)
{
    auto* cb = static_cast<s_DSQLOD_CONNCB*>(conn->pDBMSControlArea);
    if (!cb)
        return;
    SQLHDBC dbc = static_cast<SQLHDBC>(cb->hdbc);
    SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    delete cb;
    conn->pDBMSControlArea = nullptr;
}

int16_t RdbOdbcEndTran(s_RDBConnCB* conn, bool commit)
{
    SQLHDBC dbc = RdbOdbcHandle(conn);
    if (dbc == SQL_NULL_HDBC)
        return 0;
    if (Ok(SQLEndTran(SQL_HANDLE_DBC, dbc, commit ? SQL_COMMIT : SQL_ROLLBACK)))
        return 0;
    return RdbOdbcError(conn, SQL_HANDLE_DBC, dbc, commit ? "SQLEndTran commit" : "SQLEndTran rollback", nullptr, 0);
}

void RdbOdbcFreeEnv()
{
    std::lock_guard<std::mutex> lk(g_envMu);
    if (g_henv != SQL_NULL_HENV)
        SQLFreeHandle(SQL_HANDLE_ENV, g_henv);
    g_henv = SQL_NULL_HENV;
    g_envCB.henv = nullptr;
}
