// The process order of an apply request from the database's foreign keys
// (the DML services' own), on SQLite and PostgreSQL, and `vym process-order`.
#include "apldbfix.h"
#include "clirun.h"

#include <map>

namespace {

// Creates seven tables linked by foreign keys in a real database and checks the process order
// derived from those keys, once through an apply request and once through the command. SetUp
// connects under the backend's alias and clears leftover tables. Each test then calls Schema
// itself, which commits the tables. Table names share one prefix, so T must build each name used
// in SQL or a request.
class AplDbOrder : public AplDbParamTest {
protected:
    void SetUp() override
    {
        AplDbParamTest::SetUp();
        // A skip raised in the base SetUp returns only from that call, so it has to be tested
        // again here.
        if (IsSkipped())
            return;
        alias_ = pg_ ? "PG" : "DB";
        ASSERT_EQ(rdb->RDBGethConn(alias_, &conn_), 0);
        prefix_ = Own("apl") + "_";
        Drop();
    }
    std::string T(const char* n) { return prefix_ + n; }
    void Drop() override
    {
        // Children go before their parents (c, b, a). The x, y, z cycle has no such order, so
        // PostgreSQL needs CASCADE.
        for (const char* n : {"c", "b", "a", "x", "y", "z", "s"})
            Exec("DROP TABLE IF EXISTS " + T(n) + (pg_ ? " CASCADE" : ""));
        rdb->RDBCommitConn(td, conn_);
    }
    // a <- b <- c; x -> y -> z -> x; s -> s.
    void Schema()
    {
        const std::pair<const char*, const char*> tables[] = {{"a", ""},  {"b", "a"}, {"c", "b"}, {"x", "y"},
                                                              {"y", "z"}, {"z", "x"}, {"s", "s"}};
        for (auto [t, p] : tables) {
            // SQLite accepts a reference to a table not created yet, as x to y here. PostgreSQL
            // does not, so its keys are added once all tables exist.
            std::string ref = !pg_ && *p ? " REFERENCES " + T(p) + " (id)" : "";
            ASSERT_EQ(Exec("CREATE TABLE " + T(t) + " (id INTEGER NOT NULL PRIMARY KEY, pid INTEGER" + ref + ")"), 0)
                << Edata().ErrMsg;
        }
        if (pg_)
            for (auto [t, p] : tables)
                if (*p) {
                    ASSERT_EQ(Exec("ALTER TABLE " + T(t) + " ADD FOREIGN KEY (pid) REFERENCES " + T(p) + " (id)"), 0);
                }
        ASSERT_EQ(rdb->RDBCommitConn(td, conn_), 0);
    }
    const char* alias_ = "DB";
    std::string prefix_;
};

TEST_P(AplDbOrder, ChainCycleAndSelfReference)
{
    Schema();
    // A deque leaves its elements in place as it grows, so the c_str() pointers handed out below
    // stay valid; a vector could move the strings.
    std::deque<std::string> names;
    Req r;
    // Listed out of dependency order, c before a, so echoing the request would fail.
    for (const char* n : {"c", "s", "z", "a", "y", "b", "x"}) {
        const std::string& name = names.emplace_back(T(n));
        Fake(name.c_str(), {"id", "pid"}, {"id"});
        r.Add(alias_, pg_ ? "public" : nullptr, name.c_str(), {"id"});
    }
    cat.RealOrder = true;
    r.P.BuildProcessOrder = 1;
    ASSERT_EQ(Apply('P', r), 0) << r.CA.ErrMsgNum << " " << r.CA.ErrTok1 << " " << td->Edata.Token1;
    const s_RDBProcOrder* po = r.P.pProcessOrder;
    ASSERT_NE(po, nullptr);
    ASSERT_EQ(po->NumTbls, 7);
    std::map<std::string, std::pair<int, int>> got;
    for (int i = 0; i < po->NumTbls; ++i)
        got[std::string(po->Tbl[i].pTableName).substr(prefix_.size())] = {po->Tbl[i].StepNumber, po->Tbl[i].InACycle};
    // Chain steps must strictly rise, while the members of a cycle share one step.
    EXPECT_LT(got["a"].first, got["b"].first);
    EXPECT_LT(got["b"].first, got["c"].first);
    EXPECT_EQ(got["x"].first, got["y"].first);
    EXPECT_EQ(got["y"].first, got["z"].first);
    EXPECT_EQ(got["x"].second, 1);
    EXPECT_EQ(got["s"].second, 2);
    EXPECT_EQ(got["a"].second, 0);
    rdb->RDBFreeMem(r.P.hRDBMemProcOrder);
}

INSTANTIATE_TEST_SUITE_P(Backends, AplDbOrder, ::testing::Values("sqlite", "pg"));

using AplCli = AplDbOrder;

TEST_P(AplCli, ProcessOrderCommand)
{
    Schema();
    rdb->RDBFreeConn(conn_);
    conn_ = nullptr;
    // PostgreSQL tables are named with their schema, SQLite ones without.
    const std::string q = pg_ ? "public." : "";
    const std::string alias = pg_ ? "pg" : "db";
    CliRun run = RunVym(home_, "process-order " + alias + " " + q + T("c") + " " + q + T("s") + " " + q + T("a") + " " +
                                   q + T("b") + " --tsv");
    ASSERT_EQ(run.Exit, 0) << run.Output;
    EXPECT_EQ(run.Output, "STEP\tCYCLE\tTABLE\n1\tself\t" + q + T("s") + "\n2\t-\t" + q + T("a") + "\n3\t-\t" + q +
                              T("b") + "\n4\t-\t" + q + T("c") + "\n");
    CliRun bad = RunVym(home_, "process-order " + alias + " " + q + T("a") + " " + q + "nosuch");
    EXPECT_EQ(bad.Exit, 1);
    // Without a schema the name has an empty middle part: "DB..nosuch", against
    // "PG.public.nosuch".
    const std::string want = "code 16508 Table not found (" + std::string(pg_ ? "PG.public" : "DB.") + ".nosuch)";
    EXPECT_NE(bad.Output.find(want), std::string::npos) << bad.Output;
    // Drop works through conn_, so the connection given up above is taken again.
    ASSERT_EQ(rdb->RDBGethConn(alias_, &conn_), 0);
}

// The alias shares the fixture but names a separate suite, which needs its own instantiation.
INSTANTIATE_TEST_SUITE_P(Backends, AplCli, ::testing::Values("sqlite", "pg"));

}  // namespace
