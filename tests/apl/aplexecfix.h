// aplexecfix.h - the fixture of apply's execution tests: statements run on
// the fixture's SQLite database, its rows read back, requests for tables of
// an id and one value column on "ap.xf", and a log exit that records its
// row calls.
#pragma once

#include "aplexit.h"
#include "aplfix.h"
#include "aplxf.h"

#include <sqlite3.h>
#include <unistd.h>


inline std::vector<std::pair<int16_t, int16_t>> g_rowLogs;   // LogCode, XFMStatus
inline int16_t g_rowAnswer = 0;

inline int16_t RowLog(void* p)
{
    auto* l = static_cast<s_APLLogCB*>(p);
    g_rowLogs.emplace_back(l->LogCode, l->XFMStatus);
    return l->LogCode == APL_LOG_ROW_FAILED ? g_rowAnswer : 0;
}

class AplExec : public AplIntTest {
protected:
    void SetUp() override
    {
        AplIntTest::SetUp();
        home.Enter(home_);
        ASSERT_EQ(rdb->RDBGethConn("DB", &conn_), 0);
        g_rowLogs.clear();
        g_rowAnswer = 0;
    }
    void TearDown() override
    {
        home.Leave();
        AplIntTest::TearDown();
    }
    void Exec(const std::string& sql)
    {
        int16_t h = 0;
        ASSERT_EQ(dsq->DSQLExecStmt(td, conn_, &h, sql.c_str(), static_cast<int16_t>(sql.size()), nullptr, nullptr, 0,
                                    0, 0, 0, 0, 0, 'C'),
                  0)
            << sql << ": " << Edata().ErrMsg;
        ASSERT_EQ(rdb->RDBCommitConn(td, conn_), 0);
    }
    // The rows of `table` as "id:val" texts in id order, read outside the request.
    std::string Rows(const std::string& table, const char* val = "qty")
    {
        sqlite3* h = nullptr;
        EXPECT_EQ(sqlite3_open((home_ + "/lite.db").c_str(), &h), SQLITE_OK);
        std::string out, sql = "SELECT id, " + std::string(val) + " FROM " + table + " ORDER BY id";
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(h);
        while (st && sqlite3_step(st) == SQLITE_ROW) {
            if (!out.empty())
                out += ' ';
            out += std::to_string(sqlite3_column_int(st, 0)) + ":" +
                   (sqlite3_column_type(st, 1) == SQLITE_NULL ? "-" : std::to_string(sqlite3_column_int(st, 1)));
        }
        sqlite3_finalize(st);
        sqlite3_close(h);
        return out;
    }
    // A request for the tables (each with columns id and `val`) on "ap.xf".
    Req& Request(Req& r, std::initializer_list<const char*> tables, const char* val = "qty")
    {
        for (const char* t : tables) {
            if (!FindFake(t))
                Fake(t, {"id", val}, {"id"});
            r.Add("DB", nullptr, t, {"id", val});
        }
        std::snprintf(r.P.ApplyDDName, sizeof r.P.ApplyDDName, "ap.xf");
        return r;
    }
    // True when no one holds the alias's consistency filter: this thread
    // takes it for write at once (its own hold left behind would answer 219).
    bool FilterFree()
    {
        KQT_HFILTER f = 0;
        EXPECT_EQ(rdb->RDBGetConsistFilter(conn_, &f), 0);
        if (env->EnvAWriteFilter(f, 0, 0) != 0)
            return false;
        EXPECT_EQ(env->EnvRWriteFilter(f), 0);
        return true;
    }
    static XfTable Table(const char* name, std::vector<XfRow> rows, uint8_t flags = XF_DELTA_INSERTS,
                         const char* val = "qty")
    {
        XfTable t;
        t.Name = name;
        t.DeltaFlags = flags;
        t.Cols = {{"id", 1}, {val, 0, true}};
        t.Rows = std::move(rows);
        return t;
    }
    InHome home;
    s_RDBConnCB* conn_ = nullptr;
};
