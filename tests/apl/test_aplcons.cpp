// `vym apply` into targets whose constraints refuse some rows, on SQLite and
// PostgreSQL (VYM_PG): a refused row (check, not null, too long, foreign
// key) is that row's error and the rest arrive; the error limit stops where
// it says (a restart's at its own error rows); a restart with the run's
// options applies what is left; and after every ending the counts printed
// are the rows the target holds.
#include "aplcounts.h"
#include "apldbfix.h"
#include "clirun.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

// Source tables in SQLite (alias DB), extracted; the target is a SQLite
// database of its own (alias TGT) or a schema of this process's own on
// PostgreSQL (alias PG, --creator).
class AplCons : public AplDbParamTest {
protected:
    HomeSession vym_{home_};   // the tests' commands, in one vym
    void SetUp() override
    {
        AplDbParamTest::SetUp();
        if (IsSkipped())
            return;
        if (pg_) {
            schema_ = Own("aplcons");
            ASSERT_EQ(rdb->RDBGethConn("PG", &conn_), 0);
            Drop();
            ASSERT_EQ(Exec("CREATE SCHEMA " + schema_), 0) << Edata().ErrMsg;
            ASSERT_EQ(rdb->RDBCommitConn(td, conn_), 0);
        } else {
            AddLiteTarget();
            ASSERT_EQ(rdb->RDBGethConn("TGT", &conn_), 0);
        }
    }
    void Drop() override
    {
        if (pg_) {
            Exec("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
            rdb->RDBCommitConn(td, conn_);
        }
    }
    // `vym ARGS` on the home: in the tests' session, or in a process of its
    // own for a test whose runs are stopped by a fault.
    CliRun Vym(const std::string& args) { return apart_ ? RunVym(home_, args) : vym_.Run(args); }
    // Runs SQL in the source database.
    void Source(const std::string& sql) { HomeSql("lite.db", sql); }
    // A target table (`cols` as in CREATE TABLE), committed.
    void Target(const std::string& name, const std::string& cols)
    {
        ASSERT_EQ(Exec("CREATE TABLE " + Name(name) + " (" + cols + ")"), 0) << Edata().ErrMsg;
        ASSERT_EQ(rdb->RDBCommitConn(td, conn_), 0);
    }
    // A table of the target as SQL names it, and as `vym apply` shows it.
    std::string Name(const std::string& t) const { return pg_ ? schema_ + "." + t : t; }
    // The number of rows of a target table as a new unit of work sees them.
    int RowsOf(const std::string& t)
    {
        if (!pg_) {
            sqlite3* h = nullptr;
            EXPECT_EQ(sqlite3_open((home_ + "/target.db").c_str(), &h), SQLITE_OK);
            sqlite3_stmt* st = nullptr;
            const std::string sql = "SELECT COUNT(*) FROM " + t;
            EXPECT_EQ(sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(h);
            const int n = st && sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
            sqlite3_finalize(st);
            sqlite3_close(h);
            return n;
        }
        // The count comes back as the text of an exception.
        rdb->RDBRollbackConn(td, conn_);
        Exec("DO $$ DECLARE n bigint; BEGIN SELECT COUNT(*) INTO n FROM " + Name(t) +
             "; RAISE EXCEPTION 'rows=%', n; END $$");
        rdb->RDBRollbackConn(td, conn_);
        const char* at = std::strstr(Edata().ErrMsg, "rows=");
        return at ? std::atoi(at + 5) : -1;
    }
    CliRun Extract(const std::string& table)
    {
        CliRun x = Vym("extract db " + table + " " + home_ + "/" + table + ".xf --force");
        EXPECT_EQ(x.Exit, 0) << x.Output;
        return x;
    }
    CliRun Apply(const std::string& table, const std::string& more = "")
    {
        return Vym("apply " + home_ + "/" + table + ".xf " + (pg_ ? "pg --creator " + schema_ : "tgt") + more);
    }
    // 1000 rows (i, i) of the table `checked` in the source, extracted.
    void Thousand()
    {
        std::string sql = "CREATE TABLE checked (id INTEGER NOT NULL PRIMARY KEY, v INTEGER); BEGIN;";
        for (int i = 1; i <= 1000; ++i)
            sql += "INSERT INTO checked VALUES (" + std::to_string(i) + ", " + std::to_string(i) + ");";
        Source(sql + "COMMIT;");
        Extract("checked");
    }
    // The run `r` printed for `table` these inserted, error and unprocessed
    // rows of its own, and the table holds `held` rows (a first run's: the
    // inserted ones).
    void ExpectHeld(const CliRun& r, const std::string& table, int ins, int errors, int unprocessed, int held = -1)
    {
        const Counts n = CountsOf(r.Output, Name(table));
        EXPECT_EQ(n.Ins, ins) << r.Output;
        EXPECT_EQ(n.Errors, errors) << r.Output;
        EXPECT_EQ(n.Unprocessed, unprocessed) << r.Output;
        EXPECT_EQ(RowsOf(table), held < 0 ? ins : held);
    }
    // A restart `r` says it applied (inserted, updated or deleted) `applied`
    // rows after the `before` the earlier runs applied, and that those runs
    // left `inError` rows in error: rows in error are neither, said apart.
    static void ExpectRestart(const CliRun& r, int applied, int before, int inError)
    {
        const std::string line = "apply: " + std::to_string(applied) + " applied, " + std::to_string(before) +
                                 " already applied by the run of ";
        const size_t at = r.Output.find(line);
        ASSERT_NE(at, std::string::npos) << r.Output;
        const size_t from = at + line.size() + 19;   // after the run's time
        const std::string left =
            inError ? ", which left " + std::to_string(inError) + (inError == 1 ? " row" : " rows") + " in error" : "";
        EXPECT_EQ(r.Output.substr(from, r.Output.find('\n', from) - from), left) << r.Output;
    }
    // A run `r` that ended with rows in error says why it exits 1.
    void ExpectNotWhole(const CliRun& r, const std::string& why) const
    {
        EXPECT_EQ(r.Exit, 1) << r.Output;
        EXPECT_NE(r.Output.find("vym: " + home_ + "/checked.xf is not wholly applied (exit 1): " + why + "\n"),
                  std::string::npos)
            << r.Output;
    }
    std::string schema_;
    bool apart_ = false;
};

}  // namespace

namespace {

const char* const kCheck = "id INTEGER NOT NULL PRIMARY KEY, v INTEGER CHECK (v % 100 <> 7)";

// Every 100th row from the 7th breaks the check: those 10 are errors, the
// other 990 arrive, and the counts say what the table holds.
TEST_P(AplCons, CheckViolationsAreRowErrorsAndTheRestArrive)
{
    Thousand();
    Target("checked", kCheck);
    CliRun a = Apply("checked", " --commit-every 100");
    EXPECT_EQ(a.Exit, 1) << a.Output;
    EXPECT_EQ(a.Output.find("vym: apply of"), std::string::npos) << a.Output;
    ExpectHeld(a, "checked", 990, 10, 0);

    // The errors are the rows' final statuses: a restart of the run (killed
    // after its last commit, its end not recorded) finds nothing left. It
    // counts as applied the 990 rows inserted, not the 10 in error, which
    // it names apart and which keep the file not wholly applied.
    ASSERT_EQ(Exec(ForgetRunEnd(home_ + "/checked.xf")), 0) << Edata().ErrMsg;
    ASSERT_EQ(rdb->RDBCommitConn(td, conn_), 0);
    CliRun r = Apply("checked", " --commit-every 100 --restart");
    ExpectRestart(r, 0, 990, 10);
    ExpectNotWhole(r, "10 rows in error (10 of them left by earlier runs of the file, which a restart does not try "
                      "again)");
    EXPECT_EQ(RowsOf("checked"), 990);
}

// A PostgreSQL alias whose connection string asks psqlODBC to roll back the
// whole transaction on an error still keeps the rows before a refused one.
TEST_P(AplCons, ARefusedRowNeverRollsBackTheRowsBeforeIt)
{
    if (!pg_)
        GTEST_SKIP() << "PostgreSQL's driver setting";
    AddAlias("PGTX", 'M', DBMSDLLVER_ODBC, std::string(std::getenv("VYM_PG")) + ";Protocol=7.4-1");
    Thousand();
    Target("checked", kCheck);
    CliRun a = Vym("apply " + home_ + "/checked.xf pgtx --creator " + schema_);
    EXPECT_EQ(a.Exit, 1) << a.Output;
    ExpectHeld(a, "checked", 990, 10, 0);
}

// A value missing where the target wants one, a text longer than its column,
// a parent that is not there, a second row of a unique value: each is its
// row's error, the rows beside them arrive.
TEST_P(AplCons, EachKindOfRefusalIsItsRowsError)
{
    Source("CREATE TABLE kinds (id INTEGER NOT NULL PRIMARY KEY, v INTEGER, s VARCHAR(20), p INTEGER, u INTEGER);"
           "INSERT INTO kinds VALUES (1, 1, 'ok', 1, 1);"
           "INSERT INTO kinds VALUES (2, NULL, 'ok', 1, 2);"
           "INSERT INTO kinds VALUES (3, 3, 'far too long', 1, 3);"
           "INSERT INTO kinds VALUES (4, 4, 'ok', 99, 4);"
           "INSERT INTO kinds VALUES (5, 5, 'ok', 1, 1);"
           "INSERT INTO kinds VALUES (6, 6, 'ok', 1, 6);");
    Extract("kinds");
    Target("parent", "id INTEGER NOT NULL PRIMARY KEY");
    ASSERT_EQ(Exec("INSERT INTO " + Name("parent") + " VALUES (1)"), 0) << Edata().ErrMsg;
    Target("kinds", "id INTEGER NOT NULL PRIMARY KEY, v INTEGER NOT NULL, s VARCHAR(5), p INTEGER REFERENCES " +
                        Name("parent") + " (id), u INTEGER UNIQUE");
    for (const char* mode : {"insert", "both"}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(Exec("DELETE FROM " + Name("kinds")), 0) << Edata().ErrMsg;
        ASSERT_EQ(rdb->RDBCommitConn(td, conn_), 0);
        CliRun a = Apply("kinds", std::string(" --mode ") + mode);
        EXPECT_EQ(a.Exit, 1) << a.Output;
        EXPECT_EQ(a.Output.find("vym: apply of"), std::string::npos) << a.Output;
        ExpectHeld(a, "kinds", 2, 4, 0);
        // Each row in error said with why: the NULL, the long text, the key's refusals.
        EXPECT_NE(a.Output.find("kinds row 2: the value of column v is NULL on the file and the column is NOT NULL"),
                  std::string::npos)
            << a.Output;
        EXPECT_NE(a.Output.find("kinds row 3: the value of column s cannot be converted to VARCHAR(5)"),
                  std::string::npos)
            << a.Output;
        EXPECT_NE(a.Output.find("kinds row with key id=4: "), std::string::npos) << a.Output;
        EXPECT_NE(a.Output.find("kinds row with key id=5: "), std::string::npos) << a.Output;
    }
}

// The error limit stops at the row that reaches it, the rows before it kept
// and counted; a restart with the run's options goes on. A restart's limit
// counts its own error rows, not those the runs before it left: given the
// same limit of 3 it stops at its own third (row 507), not at its first; a
// restart without a limit then applies the rest.
TEST_P(AplCons, ErrorLimitStopsWhereItSaysAndARestartGoesOn)
{
    Thousand();
    Target("checked", kCheck);
    CliRun a = Apply("checked", " --error-limit 3 --commit-every 50");
    EXPECT_EQ(a.Exit, 1) << a.Output;
    EXPECT_NE(a.Output.find("code 16503"), std::string::npos) << a.Output;
    ExpectHeld(a, "checked", 204, 3, 793);

    CliRun l = Apply("checked", " --error-limit 3 --commit-every 50 --restart");
    EXPECT_EQ(l.Exit, 1) << l.Output;
    EXPECT_NE(l.Output.find("code 16503"), std::string::npos) << l.Output;
    // its own rows 208 to 507: 297 inserted, 307, 407 and 507 in error
    ExpectHeld(l, "checked", 297, 3, 493, 501);

    CliRun r = Apply("checked", " --commit-every 50 --restart");
    // applied rows only: the 501 the runs before inserted, their 6 errors apart
    ExpectRestart(r, 489, 501, 6);
    ExpectNotWhole(r, "10 rows in error (6 of them left by earlier runs of the file, which a restart does not try "
                      "again)");
    // its own rows: 990 - 501 inserted, 10 - 6 in error
    ExpectHeld(r, "checked", 489, 4, 0, 990);
}

// Deletes of rows that are not there are counted as not found, not as
// errors: they never reach the error limit.
TEST_P(AplCons, RowsNotFoundDoNotReachTheErrorLimit)
{
    Source("CREATE TABLE gone (id INTEGER NOT NULL PRIMARY KEY, v INTEGER);"
           "INSERT INTO gone VALUES (1, 1); INSERT INTO gone VALUES (2, 2); INSERT INTO gone VALUES (3, 3);");
    CliRun x = Vym("extract db gone " + home_ + "/gone.xf --action delete");
    ASSERT_EQ(x.Exit, 0) << x.Output;
    Target("gone", "id INTEGER NOT NULL PRIMARY KEY, v INTEGER");
    ASSERT_EQ(Exec("INSERT INTO " + Name("gone") + " VALUES (3, 3)"), 0) << Edata().ErrMsg;
    ASSERT_EQ(rdb->RDBCommitConn(td, conn_), 0);
    CliRun a = Apply("gone", " --deletes --error-limit 1");
    EXPECT_EQ(a.Exit, 0) << a.Output;
    const Counts n = CountsOf(a.Output, Name("gone"));
    EXPECT_EQ(n.Del, 1) << a.Output;
    EXPECT_EQ(n.NotFound, 2) << a.Output;
    EXPECT_EQ(n.Unprocessed, 0) << a.Output;
    EXPECT_EQ(RowsOf("gone"), 0);
}

// A database error that is no row's fault stops the run: what was not
// committed is rolled back and not counted; a restart goes on from the last
// commit.
TEST_P(AplCons, AStopCountsOnlyWhatWasCommitted)
{
    apart_ = true;   // runs stopped by a fault of the database, then restarted
    Thousand();
    Target("checked", kCheck);
    if (pg_) {
        ASSERT_EQ(Exec("CREATE FUNCTION " + Name("boom") + "() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                       "IF NEW.id = 250 THEN RAISE EXCEPTION 'boom'; END IF; RETURN NEW; END $$"),
                  0)
            << Edata().ErrMsg;
        ASSERT_EQ(Exec("CREATE TRIGGER boom BEFORE INSERT ON " + Name("checked") + " FOR EACH ROW EXECUTE FUNCTION " +
                       Name("boom") + "()"),
                  0)
            << Edata().ErrMsg;
    } else {
        // a failure of the trigger's own, not a rule refusing the row
        ASSERT_EQ(Exec("CREATE TRIGGER boom BEFORE INSERT ON checked WHEN NEW.id = 250 BEGIN "
                       "SELECT abs(-9223372036854775807 - 1); END"),
                  0)
            << Edata().ErrMsg;
    }
    ASSERT_EQ(rdb->RDBCommitConn(td, conn_), 0);
    CliRun a = Apply("checked", " --commit-every 100");
    EXPECT_EQ(a.Exit, 1) << a.Output;
    EXPECT_NE(a.Output.find("code 16502"), std::string::npos) << a.Output;
    // the last commit after row 202: 200 rows and the errors of rows 7 and 107
    ExpectHeld(a, "checked", 200, 2, 798);

    ASSERT_EQ(Exec("DROP TRIGGER boom" + std::string(pg_ ? " ON " + Name("checked") : "")), 0) << Edata().ErrMsg;
    ASSERT_EQ(rdb->RDBCommitConn(td, conn_), 0);
    CliRun r = Apply("checked", " --commit-every 100 --restart");
    // applied rows only: 790 of its own, 200 before; the 2 errors of the run apart
    ExpectRestart(r, 790, 200, 2);
    ExpectNotWhole(r, "10 rows in error (2 of them left by earlier runs of the file, which a restart does not try "
                      "again)");
    // its own rows: 990 - 200 inserted, 10 - 2 in error
    ExpectHeld(r, "checked", 790, 8, 0, 990);
}

// A text column of the file applied to an INTEGER column: refused before
// any row, saying why in the apply message table's words.
TEST_P(AplCons, ATextColumnIntoAnIntegerOneIsNotCompatible)
{
    Source("CREATE TABLE typed (id INTEGER NOT NULL PRIMARY KEY, v VARCHAR(10));"
           "INSERT INTO typed VALUES (1, 'one');");
    Extract("typed");
    Target("typed", "id INTEGER NOT NULL PRIMARY KEY, v INTEGER");
    CliRun a = Apply("typed");
    EXPECT_EQ(a.Exit, 1) << a.Output;
    EXPECT_NE(a.Output.find("code 16716 Val:Columns not compatible"), std::string::npos) << a.Output;
    EXPECT_NE(a.Output.find("column v cannot be converted"), std::string::npos) << a.Output;
    EXPECT_EQ(RowsOf("typed"), 0);
}

// A SQLite target on a small memory file system of the test's own, which
// fills up in the middle of the run (mounting one needs root).
class AplConsDisk : public AplIntTest {
protected:
    void SetUp() override
    {
        AplIntTest::SetUp();
        char dir[] = "/tmp/aplfull-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        mnt_ = dir;
        if (std::system(("mount -t tmpfs -o size=256k tmpfs " + mnt_ + " 2>/dev/null").c_str()) != 0) {
            rmdir(dir);
            mnt_.clear();
            GTEST_SKIP() << "no small file system can be mounted here (not root)";
        }
        AddAlias("TGT", 'M', DBMSDLLVER_ODBC, "Driver=SQLite3;Database=" + mnt_ + "/target.db");
    }
    void TearDown() override
    {
        if (!mnt_.empty()) {
            EXPECT_EQ(std::system(("umount " + mnt_).c_str()), 0);
            rmdir(mnt_.c_str());
        }
        AplIntTest::TearDown();
    }
    static void Lite(const std::string& db, const std::string& sql)
    {
        sqlite3* h = nullptr;
        ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(h, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(h);
        sqlite3_close(h);
    }
    int Held()
    {
        sqlite3* h = nullptr;
        EXPECT_EQ(sqlite3_open((mnt_ + "/target.db").c_str(), &h), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(h, "SELECT COUNT(*) FROM wide", -1, &st, nullptr), SQLITE_OK);
        const int n = st && sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
        sqlite3_finalize(st);
        sqlite3_close(h);
        return n;
    }
    std::string mnt_;
};

// The run stops saying the disk is full, keeps what it committed and counts
// only that; with room made, a restart applies the rest.
TEST_F(AplConsDisk, AFullDiskSaysSoAndCountsWhatWasCommitted)
{
    // Each run in a process of its own: the case is a run stopped by a full disk and another after it.
    const std::string table = "CREATE TABLE wide (id INTEGER NOT NULL PRIMARY KEY, doc VARCHAR(300))";
    // 2000 rows of 200 bytes each: more than the device holds.
    std::string rows = "BEGIN;";
    for (int i = 1; i <= 2000; ++i)
        rows += "INSERT INTO wide VALUES (" + std::to_string(i) + ", printf('%0200d', " + std::to_string(i) + "));";
    Lite(home_ + "/lite.db", table + ";" + rows + "COMMIT;");
    Lite(mnt_ + "/target.db", table);
    ASSERT_EQ(RunVym(home_, "extract db wide " + home_ + "/wide.xf").Exit, 0);
    CliRun a = RunVym(home_, "apply " + home_ + "/wide.xf tgt --commit-every 100");
    EXPECT_EQ(a.Exit, 1) << a.Output;
    EXPECT_NE(a.Output.find("disk full"), std::string::npos) << a.Output;
    EXPECT_EQ(a.Output.find("rollback"), std::string::npos) << a.Output;
    const int held = Held();
    EXPECT_GT(held, 0) << a.Output;
    EXPECT_LT(held, 2000) << a.Output;
    const Counts n = CountsOf(a.Output, "wide");
    EXPECT_EQ(n.Ins, held) << a.Output;
    EXPECT_EQ(n.Unprocessed, 2000 - held) << a.Output;

    // Room made: a restart with the run's --commit-every applies the rest.
    ASSERT_EQ(std::system(("mount -o remount,size=4m " + mnt_).c_str()), 0);
    CliRun r = RunVym(home_, "apply " + home_ + "/wide.xf tgt --commit-every 100 --restart");
    EXPECT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("apply: " + std::to_string(2000 - held) + " applied, " + std::to_string(held) +
                            " already applied by the run of"),
              std::string::npos)
        << r.Output;
    EXPECT_EQ(CountsOf(r.Output, "wide").Ins, 2000 - held) << r.Output;
    EXPECT_EQ(Held(), 2000);
}

INSTANTIATE_TEST_SUITE_P(Backends, AplCons, ::testing::Values("sqlite", "pg"),
                         [](const auto& i) { return std::string(i.param); });

}  // namespace
