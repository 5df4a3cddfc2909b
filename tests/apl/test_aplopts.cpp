// `vym apply` on SQLite by its options: a file of inserts, updates and
// deletes applied under each combination of --mode, --deletes, --delete-all
// and --restart, the target's rows and the printed counts compared; a table
// whose every column is in its key applied again; a table without a key;
// names from a forged file printed with their control bytes escaped.
#include "aplcounts.h"
#include "apldbfix.h"
#include "aplxf.h"
#include "clirun.h"

#include <sqlite3.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

class AplOpts : public AplDbTest {
protected:
    HomeSession vym_{home_};   // the tests' commands, in one vym
    void SetUp() override
    {
        AplDbTest::SetUp();
        AddLiteTarget();
    }
    // A new target database holding `sql`.
    void NewTarget(const std::string& sql)
    {
        unlink((home_ + "/target.db").c_str());
        HomeSql("target.db", sql);
    }
    // The rows of `table` (columns `cols`) as "a:b ..." texts, in key order.
    std::string Rows(const std::string& table, const std::string& cols = "id, v")
    {
        sqlite3* h = nullptr;
        EXPECT_EQ(sqlite3_open((home_ + "/target.db").c_str(), &h), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        const std::string sql = "SELECT " + cols + " FROM \"" + table + "\" ORDER BY 1, 2";
        EXPECT_EQ(sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(h);
        std::string out;
        while (st && sqlite3_step(st) == SQLITE_ROW) {
            out += out.empty() ? "" : " ";
            out += std::to_string(sqlite3_column_int(st, 0)) + ":" + std::to_string(sqlite3_column_int(st, 1));
        }
        sqlite3_finalize(st);
        sqlite3_close(h);
        return out;
    }
    CliRun Apply(const std::string& file, const std::string& more)
    {
        return vym_.Run("apply " + home_ + "/" + file + " tgt" + (more.empty() ? "" : " " + more));
    }
};

// The file: a new row, two duplicates (one changed, one as it is), an
// update and one of a row not there, a delete and one of a row not there;
// flagged for a delete-all too. The target holds 1:10 2:20 3:30 4:40.
XfTable MixedFile()
{
    XfTable t;
    t.Name = "t";
    t.DeltaFlags = XF_DELTA_INSERTS | XF_DELTA_UPDATES | XF_DELTA_DELETES | XF_DELTA_DELETE_ALL;
    t.Cols = {{"id", 1}, {"v", 0, true}};
    t.Rows = {{XF_ACTION_INSERT, {5, 50}}, {XF_ACTION_INSERT, {1, 11}}, {XF_ACTION_INSERT, {2, 20}},
              {XF_ACTION_UPDATE, {3, 33}}, {XF_ACTION_UPDATE, {9, 99}}, {XF_ACTION_DELETE, {4, 0}},
              {XF_ACTION_DELETE, {8, 0}}};
    return t;
}

struct OptCase {
    const char* first;   // an earlier run of the file that stops part way, or ""
    const char* args;
    const char* rows;    // the target afterwards
    int ins, upd, del, notFound, errors, exit;
    int unprocessed = 0;   // left by a stop at the error limit
};

// Delete rows only with --deletes, in every mode (refused: error rows); a
// duplicate insert updates the row of its key under the default mode and
// is counted as updated; a delete-all empties the table first, unless the
// run could then apply none of its rows (no inserts allowed); a restart
// counts its own rows only, never runs the earlier run's delete-all again
// and is refused when it would treat the rows otherwise than the run; its
// error limit counts its own error rows. The earlier runs stop at their
// first error row (--error-limit 1).
TEST_F(AplOpts, OptionCombinations)
{
    const char* stopAtDup = "--mode insert --error-limit 1 --commit-every 1";
    const char* stopAtUpdate = "--mode insert --delete-all --error-limit 1 --commit-every 1";
    const OptCase cases[] = {
        {"", "", "1:11 2:20 3:33 4:40 5:50", 1, 3, 0, 1, 2, 1},
        {"", "--deletes", "1:11 2:20 3:33 5:50", 1, 3, 1, 2, 0, 0},
        {"", "--mode both --deletes", "1:11 2:20 3:33 5:50", 1, 3, 1, 2, 0, 0},
        {"", "--mode insert", "1:10 2:20 3:30 4:40 5:50", 1, 0, 0, 0, 6, 1},
        {"", "--mode insert --deletes", "1:10 2:20 3:30 5:50", 1, 0, 1, 1, 4, 1},
        {"", "--mode update", "1:10 2:20 3:33 4:40", 0, 1, 0, 1, 5, 1},
        {"", "--mode update --deletes", "1:10 2:20 3:33", 0, 1, 1, 2, 3, 1},
        {"", "--delete-all", "1:11 2:20 5:50", 3, 0, 0, 2, 2, 1},
        {"", "--delete-all --deletes", "1:11 2:20 5:50", 3, 0, 0, 4, 0, 0},
        // once emptied, the table could take none of the rows: refused, nothing deleted, no counts
        {"", "--mode update --delete-all", "1:10 2:20 3:30 4:40", -1, -1, -1, -1, -1, 1},
        // the earlier run inserted 5 and refused 1; the file stays in error
        {stopAtDup, "--restart --mode insert --commit-every 1", "1:10 2:20 3:30 4:40 5:50", 0, 0, 0, 0, 5, 1},
        // the limit counts the restart's own error rows, not the one the run left
        {stopAtDup, "--restart --mode insert --commit-every 1 --error-limit 1", "1:10 2:20 3:30 4:40 5:50", 0, 0, 0, 0, 1,
         1, 4},
        {stopAtDup, "--restart --mode insert --commit-every 1 --error-limit 2", "1:10 2:20 3:30 4:40 5:50", 0, 0, 0, 0, 2,
         1, 3},
        // rows treated otherwise than by the run: refused, nothing applied
        {stopAtDup, "--restart", "1:10 2:20 3:30 4:40 5:50", -1, -1, -1, -1, -1, 1},
        {stopAtDup, "--restart --mode insert --commit-every 1 --deletes", "1:10 2:20 3:30 4:40 5:50", -1, -1, -1, -1,
         -1, 1},
        // the earlier run emptied the table, inserted 5, 1 and 2 and refused the update of 3
        {stopAtUpdate, "--restart --mode insert --delete-all --commit-every 1", "1:11 2:20 5:50", 0, 0, 0, 0, 3, 1},
    };
    for (const OptCase& c : cases) {
        const std::string what = std::string(c.first) + (c.first[0] ? " then " : "") + c.args;
        NewTarget("CREATE TABLE t (id INTEGER NOT NULL PRIMARY KEY, v INTEGER);"
                  "INSERT INTO t VALUES (1, 10), (2, 20), (3, 30), (4, 40);");
        WriteXf(home_ + "/m.xf", {MixedFile()});
        if (c.first[0])
            EXPECT_EQ(Apply("m.xf", c.first).Exit, 1) << what;
        const CliRun r = Apply("m.xf", c.args);
        EXPECT_EQ(r.Exit, c.exit) << what << "\n" << r.Output;
        EXPECT_EQ(Rows("t"), c.rows) << what;
        const Counts n = CountsOf(r.Output, "t");
        EXPECT_EQ(n.Ins, c.ins) << what << "\n" << r.Output;
        EXPECT_EQ(n.Upd, c.upd) << what << "\n" << r.Output;
        EXPECT_EQ(n.Del, c.del) << what << "\n" << r.Output;
        EXPECT_EQ(n.NotFound, c.notFound) << what << "\n" << r.Output;
        EXPECT_EQ(n.Errors, c.errors) << what << "\n" << r.Output;
        EXPECT_EQ(n.Unprocessed, c.ins < 0 ? -1 : c.unprocessed) << what << "\n" << r.Output;
        // A refused restart names what differs and the command that goes on.
        if (c.first[0] && c.ins < 0)
            EXPECT_NE(r.Output.find("refused, nothing applied: the run of"), std::string::npos) << r.Output;
    }
}

// Delete rows refused without --deletes say why, and nothing is deleted.
TEST_F(AplOpts, DeleteRowsWithoutDeletesSayWhy)
{
    NewTarget("CREATE TABLE t (id INTEGER NOT NULL PRIMARY KEY, v INTEGER);"
              "INSERT INTO t VALUES (1, 10), (4, 40);");
    XfTable f = MixedFile();
    f.DeltaFlags = XF_DELTA_DELETES;
    f.Rows = {{XF_ACTION_DELETE, {4, 0}}, {XF_ACTION_DELETE, {1, 0}}};
    WriteXf(home_ + "/d.xf", {f});
    const CliRun r = Apply("d.xf", "");
    EXPECT_EQ(r.Exit, 1) << r.Output;
    EXPECT_NE(r.Output.find("vym: t row with key id=4: deletes are not allowed from the table"), std::string::npos)
        << r.Output;
    EXPECT_EQ(Rows("t"), "1:10 4:40");
}

// A table whose every column is in its key, applied again in the default
// mode: a duplicate is the row already there, counted as updated, not an
// error; a row whose parent is missing stays a row in error; under
// --mode insert a duplicate is an error as for any table.
TEST_F(AplOpts, AllKeyTableAppliedAgain)
{
    NewTarget("CREATE TABLE p (id INTEGER NOT NULL PRIMARY KEY);"
              "CREATE TABLE pt (a INTEGER NOT NULL REFERENCES p (id), b INTEGER NOT NULL, PRIMARY KEY (a, b));"
              "INSERT INTO p VALUES (1); INSERT INTO pt VALUES (1, 1);");
    XfTable t;
    t.Name = "pt";
    t.Cols = {{"a", 1}, {"b", 2}};
    t.Rows = {{XF_ACTION_INSERT, {1, 1}}, {XF_ACTION_INSERT, {1, 2}}, {XF_ACTION_INSERT, {7, 1}}};
    WriteXf(home_ + "/pt.xf", {t});
    const CliRun r = Apply("pt.xf", "");
    EXPECT_EQ(r.Exit, 1) << r.Output;
    Counts n = CountsOf(r.Output, "pt");
    EXPECT_EQ(n.Ins, 1) << r.Output;
    EXPECT_EQ(n.Upd, 1) << r.Output;
    EXPECT_EQ(n.Errors, 1) << r.Output;
    EXPECT_NE(r.Output.find("vym: pt row with key a=7, b=1: "), std::string::npos) << r.Output;
    EXPECT_EQ(Rows("pt", "a, b"), "1:1 1:2");

    t.Rows.pop_back();
    WriteXf(home_ + "/pt.xf", {t});
    const CliRun again = Apply("pt.xf", "");
    EXPECT_EQ(again.Exit, 0) << again.Output;
    n = CountsOf(again.Output, "pt");
    EXPECT_EQ(n.Ins, 0) << again.Output;
    EXPECT_EQ(n.Upd, 2) << again.Output;
    EXPECT_EQ(n.Errors, 0) << again.Output;
    const CliRun ins = Apply("pt.xf", "--mode insert");
    EXPECT_EQ(ins.Exit, 1) << ins.Output;
    EXPECT_EQ(CountsOf(ins.Output, "pt").Errors, 2) << ins.Output;
    EXPECT_EQ(Rows("pt", "a, b"), "1:1 1:2");
}

// A table without a primary key: its inserts are applied; an update or a
// delete has no key to find its row by and is that row's error, saying so.
TEST_F(AplOpts, TableWithoutAKey)
{
    NewTarget("CREATE TABLE nk (id INTEGER, v INTEGER); INSERT INTO nk VALUES (7, 70);");
    XfTable t;
    t.Name = "nk";
    t.DeltaFlags = XF_DELTA_INSERTS | XF_DELTA_UPDATES | XF_DELTA_DELETES;
    t.Cols = {{"id", 0, true}, {"v", 0, true}};
    t.Rows = {{XF_ACTION_INSERT, {1, 10}}, {XF_ACTION_INSERT, {1, 10}}, {XF_ACTION_UPDATE, {7, 71}},
              {XF_ACTION_DELETE, {7, 70}}};
    WriteXf(home_ + "/nk.xf", {t});
    for (const char* args : {"--deletes", "--mode insert --deletes"}) {
        NewTarget("CREATE TABLE nk (id INTEGER, v INTEGER); INSERT INTO nk VALUES (7, 70);");
        const CliRun r = Apply("nk.xf", args);
        EXPECT_EQ(r.Exit, 1) << args << "\n" << r.Output;
        const Counts n = CountsOf(r.Output, "nk");
        EXPECT_EQ(n.Ins, 2) << args << "\n" << r.Output;
        EXPECT_EQ(n.Errors, 2) << args << "\n" << r.Output;
        EXPECT_EQ(Rows("nk"), "1:10 1:10 7:70") << args;
        if (std::string(args) == "--deletes") {
            EXPECT_NE(r.Output.find("vym: nk update row: the table has no primary key or unique index to find the "
                                    "row by"),
                      std::string::npos)
                << r.Output;
            EXPECT_NE(r.Output.find("vym: nk delete row: the table has no primary key or unique index to find the "
                                    "row by"),
                      std::string::npos)
                << r.Output;
        }
    }
}

// Names read from a file are printed with their control bytes escaped: a
// table's in the counts and in the rows in error, a column's in a key and
// in a failure.
TEST_F(AplOpts, NamesFromTheFileAreEscaped)
{
    const std::string esc = "\x1b[2J";
    NewTarget("CREATE TABLE \"e" + esc + "\" (\"k" + esc + "\" INTEGER NOT NULL PRIMARY KEY, v INTEGER);"
              "INSERT INTO \"e" + esc + "\" VALUES (1, 1);");
    XfTable t;
    t.Name = "e" + esc;
    t.Cols = {{"k" + esc, 1}, {"v", 0, true}};
    t.Rows = {{XF_ACTION_INSERT, {2, 2}}, {XF_ACTION_DELETE, {1, 0}}};
    t.DeltaFlags = XF_DELTA_INSERTS | XF_DELTA_DELETES;
    WriteXf(home_ + "/e.xf", {t});
    const CliRun r = Apply("e.xf", "");
    EXPECT_EQ(r.Exit, 1) << r.Output;
    EXPECT_EQ(r.Output.find('\x1b'), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("\ne\\x1B[2J "), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("vym: e\\x1B[2J row with key k\\x1B[2J=1: "), std::string::npos) << r.Output;

    t.Cols[1].Name = "w" + esc;   // a column the table does not have
    WriteXf(home_ + "/e.xf", {t});
    const CliRun bad = Apply("e.xf", "");
    EXPECT_EQ(bad.Exit, 1) << bad.Output;
    EXPECT_EQ(bad.Output.find('\x1b'), std::string::npos) << bad.Output;
    EXPECT_NE(bad.Output.find("w\\x1B[2J"), std::string::npos) << bad.Output;
}

// The same on PostgreSQL (VYM_PG), where a refused statement is rolled
// back by itself: in a schema of this process's own, the all-key table's
// duplicate is the row there and the keyless table's update and delete rows
// are errors, the rows beside them applied.
class AplOptsPg : public AplDbTest {
protected:
    void SetUp() override
    {
        AplDbTest::SetUp();
        Backend("pg");
        if (IsSkipped())
            return;
        schema_ = Own("aplopts");
        ASSERT_EQ(rdb->RDBGethConn("PG", &conn_), 0);
        Drop();
        for (const std::string& sql :
             {"CREATE SCHEMA " + schema_, "CREATE TABLE " + schema_ + ".p (id INTEGER NOT NULL PRIMARY KEY)",
              "CREATE TABLE " + schema_ + ".pt (a INTEGER NOT NULL REFERENCES " + schema_ +
                  ".p (id), b INTEGER NOT NULL, PRIMARY KEY (a, b))",
              "CREATE TABLE " + schema_ + ".nk (id INTEGER, v INTEGER)", "INSERT INTO " + schema_ + ".p VALUES (1)",
              "INSERT INTO " + schema_ + ".pt VALUES (1, 1)", "INSERT INTO " + schema_ + ".nk VALUES (7, 70)"})
            ASSERT_EQ(Exec(sql), 0) << sql << ": " << Edata().ErrMsg;
        ASSERT_EQ(rdb->RDBCommitConn(td, conn_), 0);
    }
    void Drop() override
    {
        Exec("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
        rdb->RDBCommitConn(td, conn_);
    }
    std::string schema_;
};

TEST_F(AplOptsPg, AllKeyAndKeylessTables)
{
    if (IsSkipped())
        return;
    XfTable pt;
    pt.Name = "pt";
    pt.Cols = {{"a", 1}, {"b", 2}};
    pt.Rows = {{XF_ACTION_INSERT, {1, 1}}, {XF_ACTION_INSERT, {1, 2}}, {XF_ACTION_INSERT, {7, 1}}};
    XfTable nk;
    nk.Name = "nk";
    nk.DeltaFlags = XF_DELTA_INSERTS | XF_DELTA_UPDATES | XF_DELTA_DELETES;
    nk.Cols = {{"id", 0, true}, {"v", 0, true}};
    nk.Rows = {{XF_ACTION_INSERT, {1, 10}}, {XF_ACTION_UPDATE, {7, 71}}, {XF_ACTION_DELETE, {7, 70}}};
    WriteXf(home_ + "/pg.xf", {pt, nk});
    const CliRun r = RunVym(home_, "apply " + home_ + "/pg.xf pg --creator " + schema_ + " --deletes");
    EXPECT_EQ(r.Exit, 1) << r.Output;
    const Counts a = CountsOf(r.Output, schema_ + ".pt");
    EXPECT_EQ(a.Ins, 1) << r.Output;
    EXPECT_EQ(a.Upd, 1) << r.Output;
    EXPECT_EQ(a.Errors, 1) << r.Output;
    const Counts b = CountsOf(r.Output, schema_ + ".nk");
    EXPECT_EQ(b.Ins, 1) << r.Output;
    EXPECT_EQ(b.Errors, 2) << r.Output;
    EXPECT_NE(r.Output.find("vym: " + schema_ + ".nk delete row: the table has no primary key"), std::string::npos)
        << r.Output;
    EXPECT_EQ(PgHolds("(SELECT string_agg(a || ':' || b, ' ' ORDER BY a, b) FROM " + schema_ + ".pt) = '1:1 1:2'"),
              0);
    EXPECT_EQ(PgHolds("(SELECT string_agg(id || ':' || v, ' ' ORDER BY id) FROM " + schema_ + ".nk) = '1:10 7:70'"),
              0);
}

}  // namespace
