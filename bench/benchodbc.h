// benchodbc.h - what the ODBC benchmarks share: a connection of their own
// for the baselines and the fill, a DB alias in the bench home, and `vym`
// run as the program a user runs (VYM_PROGRAM), in that home.
#pragma once

#include "dssvec.h"
#include "vymhost.h"

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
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

// `args` (the program's name first) run as a child process, `program`
// looked up on PATH unless it is a path, its standard output into `out`
// (thrown away when empty); true when it exits 0.
inline bool Run(const char* program, std::vector<std::string> args, const std::string& out = "")
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        if (!std::freopen(out.empty() ? "/dev/null" : out.c_str(), "w", stdout))
            _exit(126);
        execvp(program, argv.data());
        _exit(127);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// `vym --home HOME ARGS...` as a child process, its output thrown away; true
// when it exits 0.
inline bool RunVym(const std::string& home, std::vector<std::string> args)
{
    std::vector<std::string> all = {"vym", "--home", home};
    all.insert(all.end(), args.begin(), args.end());
    return Run(VYM_PROGRAM, all);
}

// The table of a date, a variable binary and a large object: `bin` is 0 to
// 10 bytes of kPattern from byte i % 7 (NULL in every 13th row), `doc` 0 to
// 1499 bytes from byte i % 97 (NULL in every 17th row), so that each row's
// binaries differ in length and bytes from the row before.
inline uint8_t PatternByte(size_t k) { return static_cast<uint8_t>((k * 131 + 7) % 256); }
constexpr size_t kPatternLen = 1600;
inline std::string PatternHex(size_t n)
{
    static const char* hex = "0123456789abcdef";
    std::string s;
    for (size_t k = 0; k < n; ++k) {
        s += hex[PatternByte(k) >> 4];
        s += hex[PatternByte(k) & 15];
    }
    return s;
}
inline std::string MediaCreate(bool pg)
{
    return std::string("CREATE TABLE bench_media (id INTEGER NOT NULL PRIMARY KEY, d DATE, bin ") +
           (pg ? "BYTEA, doc BYTEA)" : "VARBINARY(16), doc BLOB)");
}
inline std::string MediaFill(bool pg, long rows)
{
    const std::string n = std::to_string(rows);
    const std::string bin = pg ? "decode('" + PatternHex(16) + "', 'hex')" : "x'" + PatternHex(16) + "'";
    const std::string doc = pg ? "decode('" + PatternHex(kPatternLen) + "', 'hex')" : "x'" + PatternHex(kPatternLen) + "'";
    const std::string values =
        std::string(" i, ") + (pg ? "DATE '2000-01-01' + (i % 9000)" : "date('2000-01-01', '+' || (i % 9000) || ' days')") +
        ", CASE WHEN i % 13 = 0 THEN NULL ELSE substr(" + bin + ", 1 + i % 7, i % 11) END" +
        ", CASE WHEN i % 17 = 0 THEN NULL ELSE substr(" + doc + ", 1 + i % 97, i % 1500) END";
    return pg ? "INSERT INTO bench_media SELECT" + values + " FROM generate_series(1, " + n + ") i"
              : "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < " + n +
                    ") INSERT INTO bench_media SELECT" + values + " FROM s";
}

// What a table holds: its rows in key order, each value as the driver gives
// it (the columns `binary` names as their bytes, the others as text, NULL
// apart from every value), hashed; two tables hold the same rows when their
// digests are equal.
struct Digest {
    long rows = -1;   // -1: the table could not be read
    uint64_t hash = 14695981039346656037ull;
    bool operator==(const Digest&) const = default;
    void Add(const void* p, size_t n)
    {
        for (size_t i = 0; i < n; ++i)
            hash = (hash ^ static_cast<const unsigned char*>(p)[i]) * 1099511628211ull;
    }
};

inline Digest TableDigest(const std::string& conn, const std::string& table, const std::string& columns,
                          const std::vector<bool>& binary)
{
    Digest d;
    Conn c;
    if (!c.Open(conn))
        return d;
    SQLHSTMT st = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, c.dbc, &st);
    std::string sql = "SELECT " + columns + " FROM " + table + " ORDER BY 1";
    if (!Ok(SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS))) {
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        return d;
    }
    long rows = 0;
    bool ok = true;
    std::vector<char> buf(65536);
    while (ok && Ok(SQLFetch(st))) {
        ++rows;
        for (size_t col = 0; ok && col < binary.size(); ++col) {
            const SQLSMALLINT type = binary[col] ? SQL_C_BINARY : SQL_C_CHAR;
            const size_t room = binary[col] ? buf.size() : buf.size() - 1;
            for (bool first = true;; first = false) {
                SQLLEN ind = 0;
                SQLRETURN r = SQLGetData(st, static_cast<SQLUSMALLINT>(col + 1), type, buf.data(),
                                         static_cast<SQLLEN>(buf.size()), &ind);
                if (r == SQL_NO_DATA)
                    break;
                if (!Ok(r)) {
                    ok = false;
                    break;
                }
                if (first)
                    d.Add(ind == SQL_NULL_DATA ? "N" : "V", 1);
                if (ind == SQL_NULL_DATA)
                    break;
                d.Add(buf.data(), ind == SQL_NO_TOTAL || static_cast<size_t>(ind) > room ? room : size_t(ind));
                if (r == SQL_SUCCESS)
                    break;
            }
            d.Add("|", 1);
        }
    }
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    if (ok)
        d.rows = rows;
    return d;
}

}  // namespace bench
