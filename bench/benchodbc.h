// benchodbc.h - what the ODBC benchmarks share: a connection of their own
// for the baselines and the fill, a DB alias in the bench home, and `vym`
// run as the program a user runs (VYM_PROGRAM), in that home.
#pragma once

#include "dssvec.h"
#include "vymhost.h"

#include <sql.h>
#include <sqlext.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace bench {

inline bool Ok(SQLRETURN r) { return r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO; }

struct Conn {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    bool Open(const std::string& s, bool autocommit = true)
    {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
        std::string cs = s;
        if (!Ok(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(cs.data()), SQL_NTS, nullptr, 0, nullptr,
                                 SQL_DRIVER_NOPROMPT)))
            return false;
        SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT,
                          reinterpret_cast<SQLPOINTER>(autocommit ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF), 0);
        return true;
    }
    // A statement run once; its failure told on stderr.
    bool Exec(const std::string& sql)
    {
        SQLHSTMT st = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st);
        std::string s = sql;
        bool ok = Ok(SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(s.data()), SQL_NTS));
        if (!ok) {
            SQLCHAR state[6] = {}, msg[512] = {};
            SQLINTEGER native = 0;
            SQLSMALLINT len = 0;
            SQLGetDiagRec(SQL_HANDLE_STMT, st, 1, state, &native, msg, sizeof msg, &len);
            std::fprintf(stderr, "bench: %s: %s %s\n", sql.c_str(), state, msg);
        }
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        return ok;
    }
    ~Conn()
    {
        if (dbc != SQL_NULL_HDBC) {
            SQLDisconnect(dbc);
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        }
        if (env != SQL_NULL_HENV)
            SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
};

// An ODBC DB alias `name` in the running environment's directory.
inline bool PutAlias(const std::string& name, const std::string& conn)
{
    auto* dss = static_cast<DSS_PubFunc*>(VymCompVector(KQT_COMP_DSS));
    DSS_DBAliasRec rec{};
    std::snprintf(rec.Name, sizeof rec.Name, "%s", name.c_str());
    rec.DBMSType = DBMS_ODBC;
    rec.DBAliasDBMSDLLVer = DBMSDLLVER_ODBC;
    std::snprintf(rec.ConnectStr, sizeof rec.ConnectStr, "%s", conn.c_str());
    return dss->DSSPutDBAlias(&rec) == 0;
}

// `vym --home HOME ARGS...` as a child process, its output thrown away; true
// when it exits 0.
inline bool RunVym(const std::string& home, std::vector<std::string> args)
{
    std::vector<std::string> all = {"vym", "--home", home};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        execv(VYM_PROGRAM, argv.data());
        _exit(127);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace bench
