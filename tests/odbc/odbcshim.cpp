// odbcshim - see odbcshim.h.
#include "odbcshim.h"

#include <sql.h>
#include <sqlext.h>

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

std::atomic<int> g_failFetch{0};
std::atomic<int> g_failOption{0};
std::atomic<int> g_infoFetch{0};
std::atomic<int> g_scriptErrors{-1};
std::atomic<int> g_allocs{0};
std::atomic<int> g_drops{0};

template <class F>
F Real(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// Counts an armed failure down: true when this call is the one to fail.
bool Fire(std::atomic<int>& n)
{
    int v = n.load();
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
}

extern "C" {

SQLRETURN SQL_API SQLAllocStmt(SQLHDBC dbc, SQLHSTMT* stmt)
{
    ++g_allocs;
    return Real<SQLRETURN (*)(SQLHDBC, SQLHSTMT*)>("SQLAllocStmt")(dbc, stmt);
}

SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT stmt, SQLUSMALLINT option)
{
    if (option == SQL_DROP)
        ++g_drops;
    return Real<SQLRETURN (*)(SQLHSTMT, SQLUSMALLINT)>("SQLFreeStmt")(stmt, option);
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

SQLRETURN SQL_API SQLFetch(SQLHSTMT stmt)
{
    if (Fire(g_failFetch)) {
        // A column no result has: a real diagnostic on the statement.
        char buf[4];
        SQLLEN ind = 0;
        Real<SQLRETURN (*)(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN*)>("SQLGetData")(
            stmt, 9999, SQL_C_CHAR, buf, sizeof buf, &ind);
        return SQL_ERROR;
    }
    SQLRETURN r = Real<SQLRETURN (*)(SQLHSTMT)>("SQLFetch")(stmt);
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
    g_scriptErrors = left - 1;
    std::snprintf(reinterpret_cast<char*>(state), 6, "HY%03d", left % 1000);
    *native = left;
    int n = std::snprintf(reinterpret_cast<char*>(msg), static_cast<size_t>(size), "scripted diagnostic %d", left);
    if (len)
        *len = static_cast<SQLSMALLINT>(n);
    return SQL_SUCCESS;
}

}  // extern "C"
