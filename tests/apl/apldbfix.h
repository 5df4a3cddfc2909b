// apldbfix.h - what the apply tests on real databases share: the backend a
// test's parameter names ("pg" PostgreSQL through VYM_PG, else SQLite), a
// connection with statements run on it, SQLite databases of the home, and
// names of this process's own for the tables and schemas it makes.
#pragma once

#include "aplfix.h"

#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <string>

class AplDbTest : public AplIntTest {
protected:
    // "pg" adds the alias PG, skipping the test without VYM_PG (the caller
    // returns when IsSkipped()); anything else is SQLite.
    void Backend(const char* param)
    {
        pg_ = std::string(param) == "pg";
        if (pg_)
            AddPgAlias();
    }
    // The SQLite target database of the home (target.db), alias TGT.
    void AddLiteTarget() { AddAlias("TGT", 'M', DBMSDLLVER_ODBC, "Driver=SQLite3;Database=" + home_ + "/target.db"); }
    // A name of this process's own, so that runs side by side do not meet.
    static std::string Own(const std::string& stem) { return stem + std::to_string(getpid()); }
    // The fixture's tables or schemas dropped, committed: before they are
    // made and at the end while connected.
    virtual void Drop() {}
    void TearDown() override
    {
        if (conn_)
            Drop();
        AplIntTest::TearDown();
    }
    int16_t Exec(const std::string& sql)
    {
        int16_t h = 0;
        return dsq->DSQLExecStmt(td, conn_, &h, sql.c_str(), static_cast<int16_t>(sql.size()), nullptr, nullptr, 0, 0,
                                 0, 0, 0, 0, 'C');
    }
    // 0 when `cond` holds in the PostgreSQL database; the unit of work is rolled back.
    int16_t PgHolds(const std::string& cond)
    {
        int16_t rc = Exec("DO $$ BEGIN IF NOT (" + cond + ") THEN RAISE EXCEPTION 'does not hold'; END IF; END $$");
        rdb->RDBRollbackConn(td, conn_);
        return rc;
    }
    // `sql` with each "T." naming the table in `schema` (with its dot; "" none).
    static std::string Named(std::string sql, const std::string& schema)
    {
        for (size_t at = sql.find("T."); at != std::string::npos; at = sql.find("T.", at))
            sql.replace(at, 2, schema), at += schema.size();
        return sql;
    }
    // Runs SQL in the SQLite database `db` of the home.
    void HomeSql(const std::string& db, const std::string& sql)
    {
        sqlite3* h = nullptr;
        ASSERT_EQ(sqlite3_open((home_ + "/" + db).c_str(), &h), SQLITE_OK);
        char* msg = nullptr;
        EXPECT_EQ(sqlite3_exec(h, sql.c_str(), nullptr, nullptr, &msg), SQLITE_OK) << sql.substr(0, 300) << ": "
                                                                                    << (msg ? msg : "");
        sqlite3_free(msg);
        sqlite3_close(h);
    }

    // SQL that makes the journal's last run of the extract file `path` one
    // killed after its last commit: every row applied, the end of the run
    // not recorded (a run that ended has no run to resume).
    static std::string ForgetRunEnd(const std::string& path)
    {
        return "DELETE FROM vym_xfm_journal WHERE tbl < 0 AND file_name = '" +
               std::filesystem::canonical(path).string() + "'";
    }
    // The rows `sql` selects from the SQLite database `db` of the home, a
    // line each, values as text ("NULL" for none) each followed by '|'.
    std::string HomeRows(const std::string& db, const std::string& sql)
    {
        sqlite3* h = nullptr;
        EXPECT_EQ(sqlite3_open((home_ + "/" + db).c_str(), &h), SQLITE_OK);
        sqlite3_busy_timeout(h, 5000);   // a running apply holds the database now and then
        sqlite3_stmt* st = nullptr;
        std::string out;
        EXPECT_EQ(sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
        while (st && sqlite3_step(st) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                const unsigned char* v = sqlite3_column_text(st, i);
                out += v ? reinterpret_cast<const char*>(v) : "NULL";
                out += '|';
            }
            out += '\n';
        }
        sqlite3_finalize(st);
        sqlite3_close(h);
        return out;
    }
    // Every row of a table of the SQLite database `db` of the home as text,
    // in key order.
    std::string HomeDump(const std::string& db, const std::string& table)
    {
        return HomeRows(db, "SELECT * FROM " + table + " ORDER BY id");
    }

    bool pg_ = false;
    s_RDBConnCB* conn_ = nullptr;
};

// The same on the backend the test's parameter names ("sqlite" or "pg").
class AplDbParamTest : public AplDbTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        AplDbTest::SetUp();
        Backend(GetParam());
    }
};
