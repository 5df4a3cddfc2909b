// odbcshim - see odbcshim.h.
#include "odbcshim.h"

#include <sql.h>
#include <sqlext.h>

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

// Stands between the driver under test and the ODBC library: the functions at the end carry the
// ODBC names, so calls land here first and are passed on through Real. Tests arm counters with the
// OdbcShim functions, and the matching ODBC call counts them down and then fails or reports
// success with info. SQLBindCol records where each column's value goes, which lets SQLFetch
// overwrite values in the caller's buffers after a real fetch. A cut announced by SQLFetch is then
// explained by SQLGetDiagRec and SQLGetDiagField. The counters are atomic, while bindings and
// forged values are guarded by g_mu.
std::atomic<int> g_failFetch{0};
std::atomic<int> g_failOption{0};
std::atomic<int> g_infoFetch{0};
// Below 0 SQLError goes to the real library, 0 means no records are left, and a positive value is
// the number of scripted records still to hand out.
std::atomic<int> g_scriptErrors{-1};
std::atomic<int> g_allocs{0};
std::atomic<int> g_drops{0};
std::atomic<int> g_infoAlloc{0};
std::atomic<int> g_infoDrop{0};
std::atomic<int> g_cutFetch{0};
int g_cutColumn = 0;
// Room for a five character SQLSTATE and its terminator.
char g_cutState[6] = "";
std::atomic<SQLHSTMT> g_cutStmt{nullptr};   // the statement whose fetch says it cut a value

// The columns each statement bound, for the forged answers.
struct Bound {
    // Buf and Ind belong to the caller that bound them and are only borrowed, so an entry must go
    // when the statement is unbound or dropped.
    SQLSMALLINT CType;
    SQLPOINTER Buf;
    SQLLEN* Ind;
};
struct Forge {
    std::string Name;
    int Column;
    long Value;
};
std::mutex g_mu;
// Keyed by statement, then column. The ordering keeps the columns of one statement next to each
// other, which Unbind relies on.
std::map<std::pair<SQLHSTMT, int>, Bound> g_bound;
std::vector<Forge> g_forges;

// Applies the forged values to the row just fetched on `stmt`.
void ApplyForges(SQLHSTMT stmt)
{
    std::lock_guard<std::mutex> lk(g_mu);
    if (g_forges.empty())
        return;
    // Rows are picked by the text in column 4, so nothing is forged unless the caller bound that
    // column as characters.
    auto name = g_bound.find({stmt, 4});
    if (name == g_bound.end() || name->second.CType != SQL_C_CHAR)
        return;
    const char* text = static_cast<const char*>(name->second.Buf);
    for (const Forge& f : g_forges) {
        auto col = g_bound.find({stmt, f.Column});
        // The comparison is exact, so a name that arrives with trailing blanks does not match.
        if (f.Name != text || col == g_bound.end())
            continue;
        const Bound& b = col->second;
        if (b.CType == SQL_C_SLONG) {
            *static_cast<SQLINTEGER*>(b.Buf) = static_cast<SQLINTEGER>(f.Value);
            // Setting the length also turns a NULL from the driver into a value, since the
            // indicator no longer says SQL_NULL_DATA.
            if (b.Ind)
                *b.Ind = sizeof(SQLINTEGER);
        } else if (b.CType == SQL_C_SSHORT) {
            *static_cast<SQLSMALLINT*>(b.Buf) = static_cast<SQLSMALLINT>(f.Value);
            if (b.Ind)
                *b.Ind = sizeof(SQLSMALLINT);
        }
    }
}

void Unbind(SQLHSTMT stmt)
{
    std::lock_guard<std::mutex> lk(g_mu);
    // Starts at the lowest column of the statement and stops at the first entry of another one;
    // erase returns the next valid position.
    for (auto it = g_bound.lower_bound({stmt, 0}); it != g_bound.end() && it->first.first == stmt;)
        it = g_bound.erase(it);
}

template <class F>
F Real(const char* name)
{
    // RTLD_NEXT looks in the libraries loaded after this one. Calling the function by its plain
    // name would come back to the wrapper and recurse.
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// Counts an armed failure down: true when this call is the one to fail.
bool Fire(std::atomic<int>& n)
{
    int v = n.load();
    // A failed exchange reloads v, so concurrent calls each take a different number and just one
    // sees 1. Armed with 2, the first call takes 2 and passes, the second takes 1 and fires, and
    // later calls find 0.
    while (v > 0 && !n.compare_exchange_weak(v, v - 1)) {
    }
    return v == 1;
}

}  // namespace

void OdbcShimFail(const char* call, int nth)
{
    if (std::strcmp(call, "SQLFetch") == 0)
        g_failFetch = nth;
    else if (std::strcmp(call, "SQLSetStmtOption") == 0)
        g_failOption = nth;
}
void OdbcShimFetchInfo(int nth) { g_infoFetch = nth; }
void OdbcShimFetchCut(int nth, int column, const char* state)
{
    g_cutColumn = column;
    std::snprintf(g_cutState, sizeof g_cutState, "%s", state);
    // Armed last, so that a fetch which sees the counter also finds the column and state belonging
    // to it.
    g_cutFetch = nth;
}
void OdbcShimAllocInfo(int nth) { g_infoAlloc = nth; }
void OdbcShimDropInfo(int nth) { g_infoDrop = nth; }
void OdbcShimForge(const char* name, int column, long value)
{
    std::lock_guard<std::mutex> lk(g_mu);
    // Unlike the counters, a forged value is not used up: it applies to each matching row until
    // the reset.
    g_forges.push_back({name, column, value});
}
void OdbcShimScriptErrors(int records) { g_scriptErrors = records; }
int OdbcShimAllocs() { return g_allocs; }
int OdbcShimDrops() { return g_drops; }
void OdbcShimReset()
{
    g_failFetch = 0;
    g_failOption = 0;
    g_infoFetch = 0;
    g_scriptErrors = -1;
    g_allocs = 0;
    g_drops = 0;
    g_infoAlloc = 0;
    g_infoDrop = 0;
    g_cutFetch = 0;
    g_cutStmt = nullptr;
    // Only the forged values are cleared. The bindings stay, because statements still open remain
    // bound in the driver.
    std::lock_guard<std::mutex> lk(g_mu);
    g_forges.clear();
}

extern "C" {

SQLRETURN SQL_API SQLAllocStmt(SQLHDBC dbc, SQLHSTMT* stmt)
{
    ++g_allocs;
    SQLRETURN r = Real<SQLRETURN (*)(SQLHDBC, SQLHSTMT*)>("SQLAllocStmt")(dbc, stmt);
    // The statement really exists at this point; only the return code changes, so the caller still
    // owns a handle it has to free.
    if (r == SQL_SUCCESS && Fire(g_infoAlloc))
        return SQL_SUCCESS_WITH_INFO;
    return r;
}

SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT stmt, SQLUSMALLINT option)
{
    if (option == SQL_DROP)
        ++g_drops;
    // Done before the real call, because once the handle is freed the library may give the same
    // value to a new statement, whose bindings would then be erased.
    if (option == SQL_DROP || option == SQL_UNBIND)
        Unbind(stmt);
    SQLRETURN r = Real<SQLRETURN (*)(SQLHSTMT, SQLUSMALLINT)>("SQLFreeStmt")(stmt, option);
    if (option == SQL_DROP && r == SQL_SUCCESS && Fire(g_infoDrop))
        return SQL_SUCCESS_WITH_INFO;
    return r;
}

SQLRETURN SQL_API SQLSetStmtOption(SQLHSTMT stmt, SQLUSMALLINT option, SQLULEN value)
{
    auto real = Real<SQLRETURN (*)(SQLHSTMT, SQLUSMALLINT, SQLULEN)>("SQLSetStmtOption");
    if (Fire(g_failOption)) {
        real(stmt, 9999, 0);   // an option no driver knows: a real diagnostic
        return SQL_ERROR;
    }
    return real(stmt, option, value);
}

SQLRETURN SQL_API SQLBindCol(SQLHSTMT stmt, SQLUSMALLINT col, SQLSMALLINT ctype, SQLPOINTER buf, SQLLEN width,
                             SQLLEN* ind)
{
    SQLRETURN r = Real<SQLRETURN (*)(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN*)>(
        "SQLBindCol")(stmt, col, ctype, buf, width, ind);
    // Only accepted bindings are recorded, and binding a column again replaces its earlier entry.
    if (r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO) {
        std::lock_guard<std::mutex> lk(g_mu);
        g_bound[{stmt, col}] = Bound{ctype, buf, ind};
    }
    return r;
}

SQLRETURN SQL_API SQLFetch(SQLHSTMT stmt)
{
    // Counts every fetch, including one that would find no more rows. The real fetch is skipped,
    // so the cursor does not move.
    if (Fire(g_failFetch)) {
        // A column no result has: a real diagnostic on the statement.
        char buf[4];
        SQLLEN ind = 0;
        Real<SQLRETURN (*)(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN*)>("SQLGetData")(
            stmt, 9999, SQL_C_CHAR, buf, sizeof buf, &ind);
        return SQL_ERROR;
    }
    // A cut describes only the latest fetch of its statement, so the next fetch on it withdraws
    // the diagnostic.
    if (g_cutStmt == stmt)
        g_cutStmt = nullptr;
    SQLRETURN r = Real<SQLRETURN (*)(SQLHSTMT)>("SQLFetch")(stmt);
    if (r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO)
        ApplyForges(stmt);
    // Only fetches that return a row with plain success count here. When the cut fires, the info
    // counter below is not touched, so that fetch does not count towards it.
    if (r == SQL_SUCCESS && Fire(g_cutFetch)) {
        g_cutStmt = stmt;
        return SQL_SUCCESS_WITH_INFO;
    }
    if (r == SQL_SUCCESS && Fire(g_infoFetch))
        return SQL_SUCCESS_WITH_INFO;
    return r;
}

SQLRETURN SQL_API SQLError(SQLHENV env, SQLHDBC dbc, SQLHSTMT stmt, SQLCHAR* state, SQLINTEGER* native,
                           SQLCHAR* msg, SQLSMALLINT size, SQLSMALLINT* len)
{
    int left = g_scriptErrors.load();
    if (left < 0)
        return Real<SQLRETURN (*)(SQLHENV, SQLHDBC, SQLHSTMT, SQLCHAR*, SQLINTEGER*, SQLCHAR*, SQLSMALLINT,
                                  SQLSMALLINT*)>("SQLError")(env, dbc, stmt, state, native, msg, size, len);
    if (left == 0)
        return SQL_NO_DATA;
    // Each call uses up one record: armed with 3, the states are HY003, HY002 and HY001, and then
    // SQL_NO_DATA until the count is set again.
    g_scriptErrors = left - 1;
    std::snprintf(reinterpret_cast<char*>(state), 6, "HY%03d", left % 1000);
    *native = left;
    // n is the full length of the message even if the buffer cut it, which is also what ODBC
    // reports in this argument.
    int n = std::snprintf(reinterpret_cast<char*>(msg), static_cast<size_t>(size), "scripted diagnostic %d", left);
    if (len)
        *len = static_cast<SQLSMALLINT>(n);
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLGetDiagRec(SQLSMALLINT type, SQLHANDLE h, SQLSMALLINT rec, SQLCHAR* state,
                                SQLINTEGER* native, SQLCHAR* msg, SQLSMALLINT size, SQLSMALLINT* len)
{
    // Only the statement whose last fetch announced the cut gets the scripted record; other
    // handles reach the real library.
    if (type != SQL_HANDLE_STMT || h != g_cutStmt.load())
        return Real<SQLRETURN (*)(SQLSMALLINT, SQLHANDLE, SQLSMALLINT, SQLCHAR*, SQLINTEGER*, SQLCHAR*, SQLSMALLINT,
                                  SQLSMALLINT*)>("SQLGetDiagRec")(type, h, rec, state, native, msg, size, len);
    if (rec != 1)
        return SQL_NO_DATA;
    std::memcpy(state, g_cutState, sizeof g_cutState);
    *native = 0;
    int n = std::snprintf(reinterpret_cast<char*>(msg), static_cast<size_t>(size), "scripted value cut");
    if (len)
        *len = static_cast<SQLSMALLINT>(n);
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLGetDiagField(SQLSMALLINT type, SQLHANDLE h, SQLSMALLINT rec, SQLSMALLINT field, SQLPOINTER info,
                                  SQLSMALLINT size, SQLSMALLINT* len)
{
    if (type != SQL_HANDLE_STMT || h != g_cutStmt.load())
        return Real<SQLRETURN (*)(SQLSMALLINT, SQLHANDLE, SQLSMALLINT, SQLSMALLINT, SQLPOINTER, SQLSMALLINT,
                                  SQLSMALLINT*)>("SQLGetDiagField")(type, h, rec, field, info, size, len);
    // The column number of record 1 is the one field answered, as a 32 bit integer.
    if (rec != 1 || field != SQL_DIAG_COLUMN_NUMBER)
        return SQL_NO_DATA;
    *static_cast<SQLINTEGER*>(info) = g_cutColumn;
    return SQL_SUCCESS;
}

}  // extern "C"
