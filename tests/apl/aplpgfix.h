// aplpgfix.h - what the value matrices share: the rows of a PostgreSQL
// query read over ODBC as the server writes them, and a fixture with the
// SQLite target of the home and, with VYM_PG, a source and a target schema
// of this process's own.
#pragma once

#include "apldbfix.h"

#include <sql.h>
#include <sqlext.h>

#include <optional>
#include <string>
#include <vector>

// The rows `query` gives on PostgreSQL (VYM_PG), in a session of UTC, each
// value as its text (nullopt for NULL).
inline std::vector<std::vector<std::optional<std::string>>> PgSelect(const std::string& query)
{
    std::vector<std::vector<std::optional<std::string>>> out;
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT st = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    std::string conn = std::getenv("VYM_PG");
    EXPECT_TRUE(SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(conn.data()), SQL_NTS, nullptr,
                                               0, nullptr, SQL_DRIVER_NOPROMPT)));
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st);
    std::string zone = "SET TIME ZONE 'UTC'", sql = query;
    SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(zone.data()), SQL_NTS);
    SQLFreeStmt(st, SQL_CLOSE);
    EXPECT_TRUE(SQL_SUCCEEDED(SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS))) << sql;
    SQLSMALLINT cols = 0;
    SQLNumResultCols(st, &cols);
    while (SQL_SUCCEEDED(SQLFetch(st))) {
        out.emplace_back();
        for (SQLUSMALLINT i = 1; i <= cols; ++i) {
            char text[2048] = {};
            SQLLEN ind = 0;
            SQLGetData(st, i, SQL_C_CHAR, text, sizeof text, &ind);
            out.back().push_back(ind == SQL_NULL_DATA ? std::nullopt : std::optional<std::string>(text));
        }
    }
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return out;
}

// The SQLite target of the home (alias TGT) and, with VYM_PG, the schemas
// src_ and tgt_ named after Stem(), made anew and dropped at the end.
class AplSchemasTest : public AplDbTest {
protected:
    virtual std::string Stem() const = 0;
    void SetUp() override
    {
        AplDbTest::SetUp();
        AddLiteTarget();
        if (const char* s = std::getenv("VYM_PG"); s && *s) {
            AddPgAlias();
            pg_ = true;
            ASSERT_EQ(rdb->RDBGethConn("PG", &conn_), 0) << Edata().ErrMsg;
            src_ = Own(Stem() + "src");
            tgt_ = Own(Stem() + "tgt");
            Drop();
            for (const std::string& sch : {src_, tgt_})
                ASSERT_EQ(Exec("CREATE SCHEMA " + sch), 0) << Edata().ErrMsg;
            ASSERT_EQ(rdb->RDBCommitConn(td, conn_), 0);
        }
    }
    void Drop() override
    {
        for (const std::string& sch : {src_, tgt_})
            Exec("DROP SCHEMA IF EXISTS " + sch + " CASCADE");
        rdb->RDBCommitConn(td, conn_);
    }

    std::string src_, tgt_;
};
