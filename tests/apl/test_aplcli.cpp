// `vym apply` and `vym delete-all` on SQLite: a database extracted and
// applied into an empty copy of its tables compares equal row for row;
// updates and deletes on top; a killed run restarted after its last commit;
// and on SQLite and PostgreSQL, what a restart finds of its own file's runs.
#include "aplcounts.h"
#include "apldbfix.h"
#include "aplxf.h"
#include "clirun.h"
#include "xfmfile.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <sstream>
#include <sqlite3.h>
#include <sys/stat.h>

namespace {

// A restart after a killed run: the rows of both runs make the file's 400,
// each inserted once, none in error or left over. A run that ended before
// the kill leaves nothing to apply, and then no counts are shown.
void ExpectRestartedRun(const CliRun& r, const std::string& table)
{
    const Restarted s = RestartedOf(r.Output);
    EXPECT_GT(s.Before, 0) << r.Output;
    EXPECT_EQ(s.Applied + s.Before, 400) << r.Output;
    if (s.Applied == 0)
        return;
    // the restart's own counts, without the rows committed before the kill
    const Counts n = CountsOf(r.Output, table);
    EXPECT_EQ(n.Ins, s.Applied) << r.Output;
    EXPECT_EQ(n.Errors, 0) << r.Output;
    EXPECT_EQ(n.Unprocessed, 0) << r.Output;
}

// Runs `vym --home HOME ARGS` and kills it (kill -9) once its 21st commit
// is made (the first empties the journal, then one a row at
// --commit-every 1): the same point in every run, however loaded the
// machine, never a run that ended first.
void KillAfterTwentyRows(const std::string& home, const std::string& args)
{
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string env = "LD_PRELOAD=" + ShellWord(APL_KILLAT_PATH) + " ASAN_OPTIONS=" +
                            ShellWord(std::string(asan && *asan ? asan : "") + ":verify_asan_link_order=0") +
                            " APLKILL_AFTER=21 ";
    const CliRun r = RunCommand(env + ShellWord(VYM_CLI_PATH) + " --home " + ShellWord(home) + " " + args);
    EXPECT_NE(r.Exit, 0) << "not killed: " << r.Output;
}

class AplCmd : public AplDbTest {
protected:
    HomeSession vym_{home_};   // the tests' commands, in one vym
    void SetUp() override
    {
        AplDbTest::SetUp();
        AddLiteTarget();
        const char* schema[] = {
            "CREATE TABLE parent (id INTEGER NOT NULL PRIMARY KEY, name VARCHAR(20), amt DECIMAL(9,2), d DATE)",
            "CREATE TABLE child (id INTEGER NOT NULL PRIMARY KEY, pid INTEGER REFERENCES parent (id), note VARCHAR(30))"};
        for (const char* db : {"lite.db", "target.db"})
            for (const char* sql : schema)
                Sql(db, sql);
    }
    void Sql(const std::string& db, const std::string& sql) { HomeSql(db, sql); }
    // Every row of the table as text, in key order.
    std::string Dump(const std::string& db, const std::string& table) { return HomeDump(db, table); }
    void Rows(int n)
    {
        std::string sql = "BEGIN;";
        for (int i = 1; i <= n; ++i) {
            sql += "INSERT INTO parent VALUES (" + std::to_string(i) + ", 'p" + std::to_string(i) + "', " +
                   std::to_string(i) + ".25, '2026-01-0" + std::to_string(1 + i % 9) + "');";
            sql += "INSERT INTO child VALUES (" + std::to_string(i) + ", " + std::to_string(i) + ", " +
                   (i % 3 ? "'c" + std::to_string(i) + "'" : std::string("NULL")) + ");";
        }
        Sql("lite.db", sql + "COMMIT;");
    }
};

TEST_F(AplCmd, ExtractApplyCompareEqual)
{
    Rows(25);
    CliRun x = vym_.Run("extract db parent child " + home_ + "/out.xf");
    ASSERT_EQ(x.Exit, 0) << x.Output;
    CliRun a = vym_.Run("apply " + home_ + "/out.xf tgt --commit-every 7");
    ASSERT_EQ(a.Exit, 0) << a.Output;
    EXPECT_NE(a.Output.find("parent"), std::string::npos) << a.Output;
    for (const char* t : {"parent", "child"})
        EXPECT_EQ(Dump("target.db", t), Dump("lite.db", t)) << t;
    // Applied again: every row a duplicate; as the remote side (both) they update.
    CliRun again = vym_.Run("apply " + home_ + "/out.xf tgt --mode insert");
    EXPECT_EQ(again.Exit, 1) << again.Output;
    CliRun both = vym_.Run("apply " + home_ + "/out.xf tgt");
    EXPECT_EQ(both.Exit, 0) << both.Output;

    // Updates on top: the changed rows arrive, the others stay equal.
    Sql("lite.db", "UPDATE parent SET name = 'u' || id, amt = amt * 3, d = '2027-01-01' WHERE id % 4 = 0");
    ASSERT_EQ(vym_.Run("extract db parent " + home_ + "/upd.xf --action update").Exit, 0);
    CliRun u = vym_.Run("apply " + home_ + "/upd.xf tgt --mode update");
    EXPECT_EQ(u.Exit, 0) << u.Output;
    EXPECT_EQ(CountsOf(u.Output, "parent").Upd, 25) << u.Output;
    EXPECT_EQ(Dump("target.db", "parent"), Dump("lite.db", "parent"));

    // Deletes on top: the rows left in the source, extracted as deletes,
    // leave the target with the others only.
    Sql("lite.db", "DELETE FROM child WHERE id > 20");
    CliRun del = vym_.Run("extract db child " + home_ + "/del.xf --action delete");
    ASSERT_EQ(del.Exit, 0) << del.Output;
    CliRun ad = vym_.Run("apply " + home_ + "/del.xf tgt --deletes");
    EXPECT_EQ(ad.Exit, 0) << ad.Output;
    EXPECT_EQ(CountsOf(ad.Output, "child").Del, 20) << ad.Output;
    EXPECT_EQ(Dump("target.db", "child"), "21|21|NULL|\n22|22|c22|\n23|23|c23|\n24|24|NULL|\n25|25|c25|\n");
}

// Updates checked against a conflict file extracted from the before copy:
// the row the central site changed too is rejected (rule R) or applied (A).
TEST_F(AplCmd, ConflictsAgainstABeforeCopy)
{
    Rows(3);
    ASSERT_EQ(vym_.Run("extract db parent " + home_ + "/before.xf").Exit, 0);
    ASSERT_EQ(vym_.Run("apply " + home_ + "/before.xf tgt").Exit, 0);
    Sql("target.db", "UPDATE parent SET name = 'central' WHERE id = 2");
    Sql("lite.db", "UPDATE parent SET name = 'remote' WHERE id = 2");
    Sql("lite.db", "UPDATE parent SET name = 'r3' WHERE id = 3");
    CliRun x = vym_.Run("extract db parent " + home_ + "/upd.xf --action update");
    ASSERT_EQ(x.Exit, 0) << x.Output;
    const std::string apply = "apply " + home_ + "/upd.xf tgt --mode update --conflicts " + home_ + "/before.xf";
    CliRun rejected = vym_.Run(apply + " --rule R");
    EXPECT_EQ(rejected.Exit, 1) << rejected.Output;
    EXPECT_NE(Dump("target.db", "parent").find("2|central|"), std::string::npos);
    EXPECT_NE(Dump("target.db", "parent").find("3|r3|"), std::string::npos);
    CliRun applied = vym_.Run(apply + " --rule A");
    EXPECT_EQ(applied.Exit, 0) << applied.Output;
    EXPECT_EQ(Dump("target.db", "parent"), Dump("lite.db", "parent"));
}

TEST_F(AplCmd, ValidateOnlyAndBadFile)
{
    Rows(2);
    ASSERT_EQ(vym_.Run("extract db parent " + home_ + "/out.xf").Exit, 0);
    CliRun v = vym_.Run("apply " + home_ + "/out.xf tgt --validate-only");
    EXPECT_EQ(v.Exit, 0) << v.Output;
    EXPECT_EQ(Dump("target.db", "parent"), "");
    CliRun bad = vym_.Run("apply " + home_ + "/nosuch.xf tgt");
    EXPECT_EQ(bad.Exit, 1) << bad.Output;
}

// Killed after a commit in the middle of a table, then restarted: the target
// equals the source, nothing doubled or missing. A restart with another
// --mode would treat its rows otherwise: refused by name, nothing applied;
// the command it gives (the run's options again, its own commit interval
// kept: how often a restart commits changes no row) goes on.
TEST_F(AplCmd, KilledRunRestarts)
{
    Rows(400);
    // Each run in a process of its own: the case is a run killed and another started after it.
    ASSERT_EQ(RunVym(home_, "extract db parent " + home_ + "/out.xf").Exit, 0);
    KillAfterTwentyRows(home_, "apply " + ShellWord(home_ + "/out.xf") + " tgt --commit-every 1");
    const std::string partial = Dump("target.db", "parent");
    const auto committed = std::count(partial.begin(), partial.end(), '\n');
    CliRun refused = RunVym(home_, "apply " + home_ + "/out.xf tgt --mode insert --commit-every 50 --restart");
    EXPECT_EQ(refused.Exit, 1) << refused.Output;
    EXPECT_NE(refused.Output.find("vym: --restart of " + home_ + "/out.xf into TGT refused, nothing applied: the run "
                                  "of "),
              std::string::npos)
        << refused.Output;
    EXPECT_NE(refused.Output.find(", which it would go on from, applied the rows with --mode both; this restart "
                                  "gives --mode insert, which would treat them otherwise (--mode insert (the run's: "
                                  "both)): restart it with: vym "),
              std::string::npos)
        << refused.Output;
    EXPECT_EQ(Dump("target.db", "parent"), partial) << refused.Output;
    const std::string goOn = GoOnArgs(refused.Output);
    ASSERT_NE(goOn.find(" --mode both"), std::string::npos) << refused.Output;
    ASSERT_NE(goOn.find(" --commit-every 50"), std::string::npos) << refused.Output;
    ASSERT_NE(goOn.find(" --restart"), std::string::npos) << refused.Output;
    CliRun r = RunCommand(ShellWord(VYM_CLI_PATH) + " " + goOn);
    EXPECT_EQ(r.Exit, 0) << goOn << "\n" << r.Output;
    EXPECT_TRUE(Dump("target.db", "parent") == Dump("lite.db", "parent")) << "killed after " << committed << " rows";
    ExpectRestartedRun(r, "parent");
}

// Large objects arrive byte for byte: empty, NULL, a few bytes and more than
// the 256 KB of a LOB region, binary with every byte value and text; a
// shorter value after a longer one keeps its own length.
TEST_F(AplCmd, LargeObjectsArriveByteForByte)
{
    for (const char* db : {"lite.db", "target.db"})
        Sql(db, "CREATE TABLE doc (id INTEGER NOT NULL PRIMARY KEY, body LONGVARBINARY, note TEXT)");
    Sql("lite.db", "INSERT INTO doc VALUES (1, zeroblob(0), ''), (2, NULL, NULL), (3, x'00ff0a', 'a'), "
                   "(4, randomblob(300000), printf('%.*c', 270000, 'x')), (5, zeroblob(262144), 'b'), (6, x'01', 'c');");
    CliRun x = vym_.Run("extract db doc " + home_ + "/lob.xf");
    ASSERT_EQ(x.Exit, 0) << x.Output;
    CliRun a = vym_.Run("apply " + home_ + "/lob.xf tgt --commit-every 2");
    EXPECT_EQ(a.Exit, 0) << a.Output;
    EXPECT_EQ(CountsOf(a.Output, "doc").Ins, 6) << a.Output;
    // rows only one side holds, compared as values (a blob holds NULs)
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open((home_ + "/lite.db").c_str(), &h), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(h, "ATTACH DATABASE ?1 AS t", -1, &st, nullptr), SQLITE_OK);
    const std::string target = home_ + "/target.db";
    sqlite3_bind_text(st, 1, target.c_str(), -1, SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
    const char* differ = "SELECT (SELECT count(*) FROM (SELECT * FROM main.doc EXCEPT SELECT * FROM t.doc)) + "
                         "(SELECT count(*) FROM (SELECT * FROM t.doc EXCEPT SELECT * FROM main.doc)), "
                         "(SELECT count(*) FROM t.doc WHERE typeof(body) = 'blob')";
    ASSERT_EQ(sqlite3_prepare_v2(h, differ, -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 0);
    EXPECT_EQ(sqlite3_column_int(st, 1), 5) << "the values stay binary";
    sqlite3_finalize(st);
    sqlite3_close(h);
}

// The options of `vym apply`: a compiled object written and run; the error
// limit stopping with its message; delete-all only when permitted (with
// --truncate too); a conflict exit by plain name from the exit folder, its
// log lines shown, and one given with a path refused.
TEST_F(AplCmd, CompileErrorLimitDeleteAllAndExit)
{
    Rows(3);
    const std::string out = home_ + "/out.xf", obj = home_ + "/apply.obj";
    ASSERT_EQ(vym_.Run("extract db parent " + out).Exit, 0);
    CliRun c = vym_.Run("apply " + out + " tgt --compile " + obj);
    ASSERT_EQ(c.Exit, 0) << c.Output;
    EXPECT_NE(c.Output.find("apply: compiled object " + obj), std::string::npos) << c.Output;
    EXPECT_EQ(Dump("target.db", "parent"), "") << "compiling applies nothing";
    CliRun x = vym_.Run("apply " + out + " tgt --compiled " + obj);
    EXPECT_EQ(x.Exit, 0) << x.Output;
    EXPECT_EQ(Dump("target.db", "parent"), Dump("lite.db", "parent"));

    CliRun lim = vym_.Run("apply " + out + " tgt --mode insert --error-limit 1");
    EXPECT_EQ(lim.Exit, 1) << lim.Output;
    EXPECT_NE(lim.Output.find("code 16503"), std::string::npos) << lim.Output;

    // a file flagging delete-all empties the table first only when permitted
    const std::string da = home_ + "/da.xf";
    ASSERT_EQ(vym_.Run("extract db parent " + da + " --delete-all").Exit, 0);
    Sql("target.db", "DELETE FROM parent; INSERT INTO parent VALUES (99, 'stale', 0, NULL);");
    EXPECT_EQ(vym_.Run("apply " + da + " tgt").Exit, 0);
    EXPECT_NE(Dump("target.db", "parent").find("99|stale|"), std::string::npos);
    for (const char* how : {" --delete-all", " --delete-all --truncate"}) {
        Sql("target.db", "INSERT OR REPLACE INTO parent VALUES (99, 'stale', 0, NULL);");
        CliRun d = vym_.Run("apply " + da + " tgt --mode both" + how);
        EXPECT_EQ(d.Exit, 0) << how << d.Output;
        EXPECT_EQ(Dump("target.db", "parent"), Dump("lite.db", "parent")) << how;
    }

    // the conflict exit: the scripted one copied into the exit folder
    ASSERT_EQ(mkdir((home_ + "/exits").c_str(), 0700), 0);
    std::filesystem::copy_file(APL_CREXIT_PATH, home_ + "/exits/crx.so");
    Sql("lite.db", "UPDATE parent SET name = 'remote' WHERE id = 2");
    Sql("target.db", "UPDATE parent SET name = 'central' WHERE id = 2");
    ASSERT_EQ(vym_.Run("extract db parent " + home_ + "/upd.xf --action update").Exit, 0);
    const std::string apply = "apply " + home_ + "/upd.xf tgt --mode update --conflicts " + out + " --rule X --exit ";
    CliRun bad = vym_.Run(apply + "../exits/crx");
    EXPECT_EQ(bad.Exit, 1) << bad.Output;
    EXPECT_NE(bad.Output.find("code 16524"), std::string::npos) << bad.Output;
    // a vym of its own: the exit's script reaches only a process started after it is set
    setenv("APLCR_SCRIPT", "1", 1);
    CliRun ok = RunVym(home_, apply + "crx");
    unsetenv("APLCR_SCRIPT");
    EXPECT_EQ(ok.Exit, 0) << ok.Output;
    EXPECT_NE(ok.Output.find("vym: exit CREXIT: fc=1 tbl=parent"), std::string::npos) << ok.Output;
    EXPECT_EQ(Dump("target.db", "parent"), Dump("lite.db", "parent"));
}

// The rows in error are told with their table, row and reason (a value the
// file's type cannot give the table's column, the database's refusal), ten
// of them and then how many more; an incompatible column names both types
// without a bare code; a file that is no compiled object is said to be none.
TEST_F(AplCmd, ErrorRowsAndFailuresSayWhy)
{
    Sql("lite.db", "CREATE TABLE w (id INTEGER NOT NULL PRIMARY KEY, s VARCHAR(30))");
    Sql("target.db", "CREATE TABLE w (id INTEGER NOT NULL PRIMARY KEY, s VARCHAR(5), CHECK (id <> 3))");
    std::string sql = "BEGIN;";
    for (int i = 1; i <= 24; ++i)
        sql += "INSERT INTO w VALUES (" + std::to_string(i) + ", '" + (i % 2 ? "ok" : "far too long") + "');";
    Sql("lite.db", sql + "COMMIT;");
    const std::string out = home_ + "/w.xf";
    ASSERT_EQ(vym_.Run("extract db w " + out).Exit, 0);
    auto lines = [](const std::string& text, const std::string& start) {
        int n = 0;
        for (size_t at = text.find("\n" + start); at != std::string::npos; at = text.find("\n" + start, at + 1))
            ++n;
        return n;
    };

    CliRun rows = vym_.Run("apply " + out + " tgt");
    EXPECT_EQ(rows.Exit, 1) << rows.Output;
    EXPECT_EQ(CountsOf(rows.Output, "w").Errors, 13) << rows.Output;
    const std::string conv = "vym: w row 2: the value of column s cannot be converted to VARCHAR(5) from VARCHAR(120 bytes) on the file";
    EXPECT_NE(rows.Output.find(conv), std::string::npos) << rows.Output;
    EXPECT_NE(rows.Output.find("vym: w row with key id=3: "), std::string::npos) << rows.Output;
    EXPECT_NE(rows.Output.find("CHECK constraint failed"), std::string::npos) << rows.Output;
    EXPECT_EQ(lines("\n" + rows.Output, "vym: w row "), 10) << rows.Output;
    EXPECT_NE(rows.Output.find("vym: 3 more rows in error"), std::string::npos) << rows.Output;

    Sql("target.db", "DELETE FROM w");
    CliRun lim = vym_.Run("apply " + out + " tgt --error-limit 1");
    EXPECT_EQ(lim.Exit, 1) << lim.Output;
    EXPECT_NE(lim.Output.find("code 16503"), std::string::npos) << lim.Output;
    EXPECT_NE(lim.Output.find(conv), std::string::npos) << lim.Output;
    EXPECT_EQ(lim.Output.find("vym:   column s"), std::string::npos) << lim.Output;

    AddAlias("TG2", 'M', DBMSDLLVER_ODBC, "Driver=SQLite3;Database=" + home_ + "/target2.db");
    Sql("target2.db", "CREATE TABLE w (id INTEGER NOT NULL PRIMARY KEY, s INTEGER)");
    CliRun inc = vym_.Run("apply " + out + " tg2");
    EXPECT_EQ(inc.Exit, 1) << inc.Output;
    EXPECT_NE(inc.Output.find("vym:   column s cannot be converted from its type on the file (VARCHAR(120 bytes) "
                              "on the file, "),
              std::string::npos)
        << inc.Output;
    EXPECT_NE(inc.Output.find(" in the table)"), std::string::npos) << inc.Output;
    EXPECT_EQ(lines("\n" + inc.Output, "vym:   1"), 0) << "a bare code line: " << inc.Output;

    // (over the rows the stopped run committed: started over, as told)
    CliRun obj = vym_.Run("apply " + out + " tgt --start-over --compiled " + out);
    EXPECT_EQ(obj.Exit, 1) << obj.Output;
    EXPECT_NE(obj.Output.find(out + " is refused as a compiled apply object: Invalid Compiled Extract Object Hdr"),
              std::string::npos)
        << obj.Output;
    EXPECT_EQ(obj.Output.find("code -1"), std::string::npos) << obj.Output;
}

static std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// --compile never writes over the extract file, the conflict file or the
// target's database, and over another existing file only with --force.
TEST_F(AplCmd, CompileReplacesNothingTheUserHasUnlessForced)
{
    Rows(2);
    const std::string out = home_ + "/out.xf", obj = home_ + "/apply.obj";
    ASSERT_EQ(vym_.Run("extract db parent " + out).Exit, 0);
    const std::string file = Slurp(out), target = Slurp(home_ + "/target.db");
    for (const std::string& refused : {out, home_ + "/target.db", home_ + "/./" + "out.xf"}) {
        CliRun c = vym_.Run("apply " + out + " tgt --compile " + refused + " --force");
        EXPECT_EQ(c.Exit, 1) << refused << ": " << c.Output;
        // The target's database is refused first as the alias's database.
        EXPECT_TRUE(c.Output.find("that the command reads: refused, nothing written") != std::string::npos ||
                    c.Output.find("which no output replaces, --force or not: refused, nothing written") !=
                        std::string::npos)
            << c.Output;
    }
    EXPECT_EQ(Slurp(out), file);
    EXPECT_EQ(Slurp(home_ + "/target.db"), target);
    {
        std::ofstream f(obj);
        f << "the user's file";
    }
    CliRun c = vym_.Run("apply " + out + " tgt --compile " + obj);
    EXPECT_EQ(c.Exit, 1) << c.Output;
    EXPECT_NE(c.Output.find("exists (--force replaces it)"), std::string::npos) << c.Output;
    EXPECT_EQ(Slurp(obj), "the user's file");
    c = vym_.Run("apply " + out + " tgt --compile " + obj + " --force");
    EXPECT_EQ(c.Exit, 0) << c.Output;
    EXPECT_EQ(vym_.Run("apply " + out + " tgt --compiled " + obj).Exit, 0);
    EXPECT_EQ(Dump("target.db", "parent"), Dump("lite.db", "parent"));
}

TEST_F(AplCmd, DeleteAllCommand)
{
    Rows(3);
    CliRun r = vym_.Run("delete-all db parent child");
    EXPECT_EQ(r.Exit, 0) << r.Output;
    EXPECT_EQ(r.Output, "emptied child\nemptied parent\n");
    EXPECT_EQ(Dump("lite.db", "parent"), "");
}

// Mistakes a new user makes: each fails with the README's exit code and a
// message that names the cause (the file, table or object) and what to do,
// never an internal code alone.
TEST_F(AplCmd, MistakesSayTheirCauseWithTheReadmesCode)
{
    Rows(3);
    const std::string h = home_;
    ASSERT_EQ(vym_.Run("extract db parent child " + h + "/out.xf").Exit, 0);
    ASSERT_EQ(vym_.Run("file write " + h + "/out.xf " + h + "/seg.xf --segmented --segment-size 16384 "
                       "--block-size 1024").Exit, 0);
    std::ofstream(h + "/big.data") << std::string(60000, 'b');   // several segments of 16 KiB
    ASSERT_EQ(vym_.Run("file write " + h + "/big.data " + h + "/arc.xf --segmented --segment-size 16384 "
                       "--block-size 1024").Exit, 0);
    ASSERT_TRUE(std::filesystem::exists(h + "/arc_1.xf"));
    Sql("gone.db", "CREATE TABLE t (id INTEGER)");
    ASSERT_EQ(vym_.Run("alias add gone --odbc 'Driver=SQLite3;Database=" + h + "/gone.db'").Exit, 0);
    std::filesystem::remove(h + "/gone.db");   // moved or deleted since
    struct Case {
        std::string Line;
        int Exit;
        std::vector<std::string> Says;
    } cases[] = {
        {"apply tgt " + h + "/out.xf", 1,
         {"the arguments go the other way round", "vym apply FILE ALIAS",
          "with: vym --home " + h + " apply " + h + "/out.xf tgt\n"}},
        {"--force extract db parent " + h + "/x.xf", 109,
         {"vym: The following argument was not expected: --force", "options go after the command"}},
        {"file read " + h + "/out.xf", 106, {"OUT is missing", "expected FILE OUT"}},
        {"file write " + h + "/out.xf " + h + "/p0.xf --segmented --page-factor 0", 104, {"out of range: 1 to 15"}},
        {"file write " + h + "/out.xf " + h + "/p16.xf --segmented --page-factor 16", 104, {"out of range: 1 to 15"}},
        {"file write " + h + "/out.xf " + h + "/p99.xf --segmented --page-factor 99", 104, {"out of range: 1 to 15"}},
        {"file write " + h + "/out.xf " + h + "/s.xf --segmented --stop-compression -3", 104, {"out of range"}},
        {"file write " + h + "/out.xf " + h + "/b.xf --block-size -5", 104, {"--block-size: -5 is out of range"}},
        {"file write " + h + "/out.xf " + h + "/r.xf --segmented --register", 107, {"--register needs --tape"}},
        {"file write " + h + "/out.xf " + h + "/t.xf --target2 " + h + "/t2.xf", 107, {"need --segmented"}},
        {"file read --staged " + h + "/out.xf " + h + "/st.out", 107, {"--staged needs --archive-id"}},
        {"file verify " + h + "/arc_1.xf", 1, {"not its last one: name the file itself", h + "/arc.xf"}},
        {"delete-all db parent", 1,
         {"code 16521", "rows of child refer to parent", "with: vym --home " + h + " delete-all db parent child\n"}},
        {"catalog tables gone", 1,
         {"its database file " + h + "/gone.db cannot be opened: there is no such file", "vym alias remove GONE",
          "(code 7500)\n"}},
        {"apply " + h + "/out.xf tgt --conflicts " + h + "/out.xf --rule X --exit nosuch.so", 1,
         {"code 16524", "holds no nosuch.so", "ExitDir"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Line);
        CliRun r = vym_.Run(c.Line);
        EXPECT_EQ(r.Exit, c.Exit) << r.Output;
        for (const std::string& says : c.Says)
            EXPECT_NE(r.Output.find(says), std::string::npos) << says << "\n" << r.Output;
        EXPECT_EQ(r.Output.find("Unexpected RC"), std::string::npos) << r.Output;
    }
    EXPECT_EQ(Dump("lite.db", "parent").empty(), false) << "a refused delete-all empties nothing";
}

// A target that cannot be written (opened read-only): the apply says the
// database's reason, with no internal code before it and no counts table
// over no table.
TEST_F(AplCmd, AReadOnlyTargetSaysItsReasonOnly)
{
    Rows(2);
    ASSERT_EQ(vym_.Run("extract db parent " + home_ + "/out.xf").Exit, 0);
    ASSERT_EQ(vym_.Run("alias add ro --odbc 'Driver=SQLite3;Database=file:" + home_ + "/target.db?mode=ro'").Exit, 0);
    CliRun r = vym_.Run("apply " + home_ + "/out.xf ro");
    EXPECT_EQ(r.Exit, 1) << r.Output;
    EXPECT_NE(r.Output.find("readonly"), std::string::npos) << r.Output;
    EXPECT_EQ(r.Output.find("Unexpected RC"), std::string::npos) << r.Output;
    EXPECT_EQ(r.Output.find("INSERTED"), std::string::npos) << r.Output;
}

// A trace of the file engine's writes goes to the trace, never to the
// screen as a system error.
TEST_F(AplCmd, ATraceLineIsNoSystemError)
{
    Rows(2);
    const std::string traced = home_ + "/traced";
    std::filesystem::create_directories(traced);
    std::ofstream(traced + "/registry.ini") << "[TRACE]\nComp9 = 0xFFFFFFFF\n";
    CliRun r = RunCommand("VYM_TRACE=" + ShellWord(home_ + "/trace.txt") + " " + std::string(VYM_CLI_PATH) +
                          " --home " + ShellWord(traced) + " file write " + ShellWord(home_ + "/lite.db") + " " +
                          ShellWord(home_ + "/w.xf") + " </dev/null");
    EXPECT_EQ(r.Exit, 0) << r.Output;
    EXPECT_EQ(r.Output.find("system error"), std::string::npos) << r.Output.substr(0, 400);
    std::ifstream in(home_ + "/trace.txt");
    std::string trace((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(trace.find("Valid Entry into OSIO_Write - All is still well"), std::string::npos);
}

}  // namespace

namespace {

// The same on PostgreSQL (VYM_PG): tables of one schema extracted and applied
// into a second schema (--creator), compared with EXCEPT both ways.
class AplCmdPg : public AplDbTest {
protected:
    HomeSession vym_{home_};   // the tests' commands, in one vym
    void SetUp() override
    {
        AplDbTest::SetUp();
        Backend("pg");
        if (IsSkipped())
            return;
        ASSERT_EQ(rdb->RDBGethConn("PG", &conn_), 0);
        src_ = Own("aplsrc");
        tgt_ = Own("apltgt");
        Drop();
        for (const std::string& sch : {src_, tgt_}) {
            ASSERT_EQ(Exec("CREATE SCHEMA " + sch), 0) << Edata().ErrMsg;
            ASSERT_EQ(Exec("CREATE TABLE " + sch +
                           ".parent (id INTEGER NOT NULL PRIMARY KEY, name VARCHAR(20), amt DECIMAL(9,2), d DATE)"),
                      0)
                << Edata().ErrMsg;
            ASSERT_EQ(Exec("CREATE TABLE " + sch + ".child (id INTEGER NOT NULL PRIMARY KEY, pid INTEGER REFERENCES " +
                           sch + ".parent (id), note VARCHAR(30))"),
                      0)
                << Edata().ErrMsg;
        }
        ASSERT_EQ(rdb->RDBCommitConn(td, conn_), 0);
    }
    void Drop() override
    {
        for (const std::string& sch : {src_, tgt_})
            Exec("DROP SCHEMA IF EXISTS " + sch + " CASCADE");
        rdb->RDBCommitConn(td, conn_);
    }
    // 0 when both schemas' tables hold the same rows.
    int16_t Same(const char* table)
    {
        std::string a = src_ + "." + table, b = tgt_ + "." + table;
        int16_t rc = Exec("DO $$ BEGIN IF EXISTS (SELECT * FROM " + a + " EXCEPT SELECT * FROM " + b +
                          ") OR EXISTS (SELECT * FROM " + b + " EXCEPT SELECT * FROM " + a +
                          ") THEN RAISE EXCEPTION 'rows differ'; END IF; END $$");
        rdb->RDBRollbackConn(td, conn_);
        return rc;
    }
    // 0 when `cond` holds in the database.
    int16_t Holds(const std::string& cond) { return PgHolds(cond); }
    void Commit()
    {
        ASSERT_EQ(rdb->RDBCommitConn(td, conn_), 0);
        rdb->RDBFreeConn(conn_);
        conn_ = nullptr;
    }
    std::string src_, tgt_;
};

TEST_F(AplCmdPg, ExtractApplyCompareEqual)
{
    std::string sql;
    for (int i = 1; i <= 30; ++i) {
        ASSERT_EQ(Exec("INSERT INTO " + src_ + ".parent VALUES (" + std::to_string(i) + ", 'p" + std::to_string(i) +
                       "', " + std::to_string(i) + ".5, DATE '2026-02-0" + std::to_string(1 + i % 9) + "')"),
                  0);
        ASSERT_EQ(Exec("INSERT INTO " + src_ + ".child VALUES (" + std::to_string(i) + ", " + std::to_string(i) +
                       ", " + (i % 4 ? "'c'" : "NULL") + ")"),
                  0);
    }
    ASSERT_EQ(rdb->RDBCommitConn(td, conn_), 0);
    rdb->RDBFreeConn(conn_);
    conn_ = nullptr;
    CliRun x = vym_.Run("extract pg " + src_ + ".parent " + src_ + ".child " + home_ + "/out.xf");
    ASSERT_EQ(x.Exit, 0) << x.Output;
    CliRun a = vym_.Run("apply " + home_ + "/out.xf pg --creator " + tgt_ + " --commit-every 7");
    EXPECT_EQ(a.Exit, 0) << a.Output;
    ASSERT_EQ(rdb->RDBGethConn("PG", &conn_), 0);
    EXPECT_EQ(Same("parent"), 0) << Edata().ErrMsg;
    EXPECT_EQ(Same("child"), 0) << Edata().ErrMsg;

    // Updates on top: the changed rows arrive, the others stay equal.
    ASSERT_EQ(Exec("UPDATE " + src_ + ".parent SET name = 'u' || id, amt = amt * 3 WHERE id % 4 = 0"), 0);
    Commit();
    ASSERT_EQ(vym_.Run("extract pg " + src_ + ".parent " + home_ + "/upd.xf --action update").Exit, 0);
    CliRun u = vym_.Run("apply " + home_ + "/upd.xf pg --creator " + tgt_ + " --mode update");
    EXPECT_EQ(u.Exit, 0) << u.Output;
    ASSERT_EQ(rdb->RDBGethConn("PG", &conn_), 0);
    EXPECT_EQ(Same("parent"), 0) << Edata().ErrMsg;

    // Deletes on top: the rows left in the source, extracted as deletes,
    // leave the target without them.
    ASSERT_EQ(Exec("DELETE FROM " + src_ + ".child WHERE id > 10"), 0);
    Commit();
    ASSERT_EQ(vym_.Run("extract pg " + src_ + ".child " + home_ + "/del.xf --action delete").Exit, 0);
    CliRun d = vym_.Run("apply " + home_ + "/del.xf pg --creator " + tgt_ + " --deletes");
    EXPECT_EQ(d.Exit, 0) << d.Output;
    ASSERT_EQ(rdb->RDBGethConn("PG", &conn_), 0);
    EXPECT_EQ(Holds("(SELECT count(*) FROM " + tgt_ + ".child) = 20 AND NOT EXISTS (SELECT * FROM " + tgt_ +
                    ".child WHERE id <= 10)"),
              0)
        << Edata().ErrMsg;
}

// Killed after a commit in the middle of a table, then restarted with the
// run's --commit-every: the status journal committed with the rows on
// PostgreSQL lets the run go on with nothing doubled or missing.
TEST_F(AplCmdPg, KilledRunRestarts)
{
    ASSERT_EQ(Exec("INSERT INTO " + src_ + ".parent SELECT i, 'p' || i, i * 1.25, DATE '2026-01-01' + i "
                   "FROM generate_series(1, 400) i"),
              0)
        << Edata().ErrMsg;
    Commit();
    // Each run in a process of its own: the case is a run killed and another started after it.
    ASSERT_EQ(RunVym(home_, "extract pg " + src_ + ".parent " + home_ + "/out.xf").Exit, 0);
    KillAfterTwentyRows(home_, "apply " + ShellWord(home_ + "/out.xf") + " pg --creator " + tgt_ + " --commit-every 1");
    CliRun r = RunVym(home_, "apply " + home_ + "/out.xf pg --creator " + tgt_ + " --commit-every 1 --restart");
    EXPECT_EQ(r.Exit, 0) << r.Output;
    ExpectRestartedRun(r, tgt_ + ".parent");
    ASSERT_EQ(rdb->RDBGethConn("PG", &conn_), 0);
    EXPECT_EQ(Same("parent"), 0) << Edata().ErrMsg;
}

// Updates checked against a conflict file extracted from the before copy.
TEST_F(AplCmdPg, ConflictsAgainstABeforeCopy)
{
    for (int i = 1; i <= 3; ++i)
        ASSERT_EQ(Exec("INSERT INTO " + src_ + ".parent VALUES (" + std::to_string(i) + ", 'p', 1.5, NULL)"), 0);
    Commit();
    ASSERT_EQ(vym_.Run("extract pg " + src_ + ".parent " + home_ + "/before.xf").Exit, 0);
    ASSERT_EQ(vym_.Run("apply " + home_ + "/before.xf pg --creator " + tgt_).Exit, 0);
    ASSERT_EQ(rdb->RDBGethConn("PG", &conn_), 0);
    ASSERT_EQ(Exec("UPDATE " + tgt_ + ".parent SET name = 'central' WHERE id = 2"), 0);
    ASSERT_EQ(Exec("UPDATE " + src_ + ".parent SET name = 'remote' WHERE id = 2"), 0);
    ASSERT_EQ(Exec("UPDATE " + src_ + ".parent SET name = 'r3' WHERE id = 3"), 0);
    Commit();
    CliRun x = vym_.Run("extract pg " + src_ + ".parent " + home_ + "/upd.xf --action update");
    ASSERT_EQ(x.Exit, 0) << x.Output;
    const std::string apply = "apply " + home_ + "/upd.xf pg --creator " + tgt_ + " --mode update --conflicts " +
                              home_ + "/before.xf";
    CliRun rejected = vym_.Run(apply + " --rule R");
    EXPECT_EQ(rejected.Exit, 1) << rejected.Output;
    ASSERT_EQ(rdb->RDBGethConn("PG", &conn_), 0);
    EXPECT_EQ(Holds("(SELECT name FROM " + tgt_ + ".parent WHERE id = 2) = 'central' AND (SELECT name FROM " + tgt_ +
                    ".parent WHERE id = 3) = 'r3'"),
              0)
        << Edata().ErrMsg;
    rdb->RDBFreeConn(conn_);
    conn_ = nullptr;
    CliRun applied = vym_.Run(apply + " --rule A");
    EXPECT_EQ(applied.Exit, 0) << applied.Output;
    ASSERT_EQ(rdb->RDBGethConn("PG", &conn_), 0);
    EXPECT_EQ(Same("parent"), 0) << Edata().ErrMsg;
}

// A referential cycle: cx and cy refer to each other. The chain y1 <- x1 <-
// y2 <- x2 <- y3 <- x3 goes in through postponing passes whatever the order
// in the cycle; a pair referring to each other, which the source holds under
// deferred constraints, cannot go in under the target's immediate ones and
// ends in errors of the final pass, the rest applied.
TEST_F(AplCmdPg, ReferentialCycle)
{
    for (const std::string& sch : {src_, tgt_}) {
        const std::string defer = sch == src_ ? " DEFERRABLE INITIALLY DEFERRED" : "";
        ASSERT_EQ(Exec("CREATE TABLE " + sch + ".cx (id INTEGER NOT NULL PRIMARY KEY, pid INTEGER)"), 0)
            << Edata().ErrMsg;
        ASSERT_EQ(Exec("CREATE TABLE " + sch + ".cy (id INTEGER NOT NULL PRIMARY KEY, pid INTEGER REFERENCES " + sch +
                       ".cx (id)" + defer + ")"),
                  0)
            << Edata().ErrMsg;
        ASSERT_EQ(Exec("ALTER TABLE " + sch + ".cx ADD FOREIGN KEY (pid) REFERENCES " + sch + ".cy (id)" + defer), 0)
            << Edata().ErrMsg;
    }
    ASSERT_EQ(Exec("INSERT INTO " + src_ + ".cy VALUES (1, NULL), (2, 1), (3, 2)"), 0) << Edata().ErrMsg;
    ASSERT_EQ(Exec("INSERT INTO " + src_ + ".cx VALUES (1, 1), (2, 2), (3, 3)"), 0) << Edata().ErrMsg;
    Commit();
    const std::string tables = "extract pg " + src_ + ".cx " + src_ + ".cy " + home_;
    ASSERT_EQ(vym_.Run(tables + "/chain.xf").Exit, 0);
    CliRun a = vym_.Run("apply " + home_ + "/chain.xf pg --creator " + tgt_ + " --commit-every 2");
    EXPECT_EQ(a.Exit, 0) << a.Output;
    EXPECT_EQ(CountsOf(a.Output, tgt_ + ".cx").Ins, 3) << a.Output;
    EXPECT_EQ(CountsOf(a.Output, tgt_ + ".cy").Ins, 3) << a.Output;
    ASSERT_EQ(rdb->RDBGethConn("PG", &conn_), 0);
    EXPECT_EQ(Same("cx"), 0) << Edata().ErrMsg;
    EXPECT_EQ(Same("cy"), 0) << Edata().ErrMsg;

    ASSERT_EQ(Exec("INSERT INTO " + src_ + ".cx VALUES (9, 9)"), 0) << Edata().ErrMsg;
    ASSERT_EQ(Exec("INSERT INTO " + src_ + ".cy VALUES (9, 9), (4, 3)"), 0) << Edata().ErrMsg;
    Commit();
    ASSERT_EQ(vym_.Run(tables + "/pair.xf").Exit, 0);
    // the rows there already become updates of themselves (both)
    CliRun p = vym_.Run("apply " + home_ + "/pair.xf pg --creator " + tgt_ + " --mode both");
    EXPECT_EQ(p.Exit, 1) << p.Output;
    EXPECT_EQ(CountsOf(p.Output, tgt_ + ".cx").Errors, 1) << p.Output;
    EXPECT_EQ(CountsOf(p.Output, tgt_ + ".cy").Errors, 1) << p.Output;
    ASSERT_EQ(rdb->RDBGethConn("PG", &conn_), 0);
    EXPECT_EQ(Holds("NOT EXISTS (SELECT * FROM " + tgt_ + ".cx WHERE id = 9) AND NOT EXISTS (SELECT * FROM " + tgt_ +
                    ".cy WHERE id = 9) AND (SELECT pid FROM " + tgt_ + ".cy WHERE id = 4) = 3 AND (SELECT count(*) FROM " +
                    tgt_ + ".cx) = 3"),
              0)
        << Edata().ErrMsg;
}

// Large objects on PostgreSQL: text and bytea empty, NULL, beyond the 256 KB
// of a LOB region and short after it, bytes of every value (zero bytes
// included), compared as values. psqlODBC gives a bytea no buffer length
// (SQL_NO_TOTAL): the catalog lists it as a long binary column all the same.
TEST_F(AplCmdPg, LargeObjectsArriveAsTheyWere)
{
    for (const std::string& sch : {src_, tgt_})
        ASSERT_EQ(Exec("CREATE TABLE " + sch + ".doc (id INTEGER NOT NULL PRIMARY KEY, note TEXT, body BYTEA)"), 0)
            << Edata().ErrMsg;
    ASSERT_EQ(Exec("INSERT INTO " + src_ + ".doc VALUES (1, '', ''::bytea), (2, NULL, NULL), "
                   "(3, 'a', (SELECT string_agg(set_byte('\\x00'::bytea, 0, i), ''::bytea ORDER BY i) "
                   "FROM generate_series(0, 255) i)), "
                   "(4, repeat('xyz', 100000), decode(repeat('00ff0a00', 90000), 'hex')), (5, 'c', '\\x0001'::bytea)"),
              0)
        << Edata().ErrMsg;
    Commit();
    CliRun c = vym_.Run("catalog columns pg " + src_ + ".doc --tsv");
    ASSERT_EQ(c.Exit, 0) << c.Output;
    EXPECT_NE(c.Output.find("\tbody\tLOB\t-4\t32\t0\t0\tYES"), std::string::npos) << c.Output;
    CliRun x = vym_.Run("extract pg " + src_ + ".doc " + home_ + "/lob.xf");
    ASSERT_EQ(x.Exit, 0) << x.Output;
    CliRun a = vym_.Run("apply " + home_ + "/lob.xf pg --creator " + tgt_);
    EXPECT_EQ(a.Exit, 0) << a.Output;
    EXPECT_EQ(CountsOf(a.Output, tgt_ + ".doc").Ins, 5) << a.Output;
    ASSERT_EQ(rdb->RDBGethConn("PG", &conn_), 0);
    EXPECT_EQ(Same("doc"), 0) << Edata().ErrMsg;
    EXPECT_EQ(Holds("(SELECT string_agg(coalesce(length(note), -1) || '/' || coalesce(length(body), -1), ',' "
                    "ORDER BY id) FROM " + tgt_ + ".doc) = '0/0,-1/-1,1/256,300000/360000,1/2'"),
              0)
        << Edata().ErrMsg;
}

// An infinite date or time stamp (which psqlODBC gives as 9999-12-31
// 23:59:59) arrives as that infinity in PostgreSQL, whichever the type and
// sign, and is an error row named by column in SQLite, which holds none;
// the last finite time stamp arrives as it is in both.
TEST_F(AplCmdPg, InfiniteDatesArriveWhereTheTargetHoldsThem)
{
    for (const std::string& sch : {src_, tgt_})
        ASSERT_EQ(Exec("CREATE TABLE " + sch + ".inf (id INTEGER NOT NULL PRIMARY KEY, ts TIMESTAMP, tz TIMESTAMPTZ, "
                       "d DATE)"),
                  0)
            << Edata().ErrMsg;
    ASSERT_EQ(Exec("INSERT INTO " + src_ + ".inf VALUES (1, '9999-12-31 23:59:59', NULL, '9999-12-31'), "
                   "(2, 'infinity', NULL, NULL), (3, NULL, 'infinity', NULL), (4, '-infinity', '-infinity', NULL), "
                   "(5, NULL, NULL, 'infinity'), (6, NULL, NULL, '-infinity')"),
              0);
    Commit();
    AddLiteTarget();
    HomeSql("target.db", "CREATE TABLE inf (id INTEGER NOT NULL PRIMARY KEY, ts TIMESTAMP, tz TIMESTAMP, d DATE)");
    CliRun x = vym_.Run("extract pg " + src_ + ".inf " + home_ + "/inf.xf");
    ASSERT_EQ(x.Exit, 0) << x.Output;
    CliRun a = vym_.Run("apply " + home_ + "/inf.xf pg --creator " + tgt_);
    EXPECT_EQ(a.Exit, 0) << a.Output;
    ASSERT_EQ(rdb->RDBGethConn("PG", &conn_), 0);
    EXPECT_EQ(Same("inf"), 0) << Edata().ErrMsg;
    a = vym_.Run("apply " + home_ + "/inf.xf tgt");
    EXPECT_EQ(a.Exit, 1) << a.Output;
    for (const char* says : {"inf row 2: the value of column ts is infinity, which SQLite cannot hold",
                             "inf row 3: the value of column tz is infinity, which SQLite cannot hold",
                             "inf row 4: the value of column ts is -infinity, which SQLite cannot hold",
                             "inf row 5: the value of column d is infinity, which SQLite cannot hold",
                             "inf row 6: the value of column d is -infinity, which SQLite cannot hold"})
        EXPECT_NE(a.Output.find(says), std::string::npos) << says << "\n" << a.Output;
    EXPECT_EQ(CountsOf(a.Output, "inf").Ins, 1) << a.Output;
}

// A time stamp with time zone keeps its instant whatever zone the sessions
// of the extract and the apply run in (libpq's PGTZ): into PostgreSQL the
// same instant, into SQLite its wall time in UTC; a time stamp without one
// its wall time.
TEST_F(AplCmdPg, TimeStampsWithTimeZoneKeepTheirInstant)
{
    for (const std::string& sch : {src_, tgt_})
        ASSERT_EQ(Exec("CREATE TABLE " + sch + ".tz (id INTEGER NOT NULL PRIMARY KEY, a TIMESTAMPTZ, b TIMESTAMP)"), 0)
            << Edata().ErrMsg;
    ASSERT_EQ(Exec("INSERT INTO " + src_ + ".tz VALUES (1, '2024-03-30 21:00:00+00', '2024-03-30 21:00:00'), "
                   "(2, '2024-12-31 23:59:59.5+05:30', '2024-12-31 23:59:59.5')"),
              0);
    Commit();
    AddLiteTarget();
    HomeSql("target.db", "CREATE TABLE tz (id INTEGER NOT NULL PRIMARY KEY, a TIMESTAMP, b TIMESTAMP)");
    auto inZone = [&](const char* zone, const std::string& args) {
        return RunCommand(std::string("PGTZ=") + zone + " " + ShellWord(VYM_CLI_PATH) + " --home " + ShellWord(home_) +
                          " " + args);
    };
    CliRun x = inZone("Asia/Kolkata", "extract pg " + src_ + ".tz " + home_ + "/tz.xf");
    ASSERT_EQ(x.Exit, 0) << x.Output;
    CliRun a = inZone("America/New_York", "apply " + home_ + "/tz.xf pg --creator " + tgt_);
    EXPECT_EQ(a.Exit, 0) << a.Output;
    a = inZone("America/New_York", "apply " + home_ + "/tz.xf tgt");
    EXPECT_EQ(a.Exit, 0) << a.Output;
    ASSERT_EQ(rdb->RDBGethConn("PG", &conn_), 0);
    EXPECT_EQ(Same("tz"), 0) << Edata().ErrMsg;
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open((home_ + "/target.db").c_str(), &h), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(h, "SELECT group_concat(a || '/' || b, ',') FROM (SELECT * FROM tz ORDER BY id)", -1,
                                 &st, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    const char* got = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    EXPECT_STREQ(got, "2024-03-30 21:00:00/2024-03-30 21:00:00,2024-12-31 18:29:59.5/2024-12-31 23:59:59.5");
    sqlite3_finalize(st);
    sqlite3_close(h);
}

// Columns whose types convert where their values do are applied row by
// row, PostgreSQL to SQLite and back: a boolean (a text to psqlODBC, a BIT
// on SQLite), a char(10) into a CHAR(3) without its blanks, a text into a
// VARCHAR(10), a date into a time stamp and a time stamp at midnight into
// a date; a row whose time stamp is not at midnight is its own error.
TEST_F(AplCmdPg, ColumnsConvertRowByRow)
{
    const std::string cols = "(id INTEGER NOT NULL PRIMARY KEY, f BOOLEAN, c CHAR(10), t TEXT, d DATE, ts TIMESTAMP)";
    ASSERT_EQ(Exec("CREATE TABLE " + src_ + ".cv " + cols), 0) << Edata().ErrMsg;
    ASSERT_EQ(Exec("CREATE TABLE " + tgt_ + ".cv (id INTEGER NOT NULL PRIMARY KEY, f BOOLEAN, c CHAR(3), "
                   "t VARCHAR(10), d TIMESTAMP, ts DATE)"),
              0);
    ASSERT_EQ(Exec("INSERT INTO " + src_ + ".cv VALUES (1, true, 'ab', 'hello', '2024-01-02', '2024-01-03 00:00:00'), "
                   "(2, false, 'abc', 'x', NULL, '2024-01-03 10:00:00'), (3, NULL, NULL, NULL, '2024-02-29', NULL)"),
              0);
    Commit();
    AddLiteTarget();
    HomeSql("target.db", "CREATE TABLE cv (id INTEGER NOT NULL PRIMARY KEY, f BOOLEAN, c CHAR(3), t VARCHAR(10), "
                         "d TIMESTAMP, ts DATE)");
    CliRun x = vym_.Run("extract pg " + src_ + ".cv " + home_ + "/cv.xf");
    ASSERT_EQ(x.Exit, 0) << x.Output;
    CliRun a = vym_.Run("apply " + home_ + "/cv.xf tgt");
    EXPECT_EQ(a.Exit, 1) << a.Output;
    EXPECT_NE(a.Output.find("cv row 2: the value of column ts cannot be converted to DATE from TIMESTAMP on the file"),
              std::string::npos)
        << a.Output;
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open((home_ + "/target.db").c_str(), &h), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(h, "SELECT group_concat(quote(id) || ',' || quote(f) || ',' || quote(c) || ',' || "
                                    "quote(t) || ',' || quote(d) || ',' || quote(ts), ';') FROM (SELECT * FROM cv "
                                    "ORDER BY id)",
                                 -1, &st, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                 "1,1,'ab','hello','2024-01-02','2024-01-03';3,NULL,NULL,NULL,'2024-02-29',NULL");
    sqlite3_finalize(st);
    sqlite3_close(h);
    // And back: SQLite's rows into PostgreSQL's types.
    x = vym_.Run("extract tgt cv " + home_ + "/back.xf");
    ASSERT_EQ(x.Exit, 0) << x.Output;
    a = vym_.Run("apply " + home_ + "/back.xf pg --creator " + src_ + " --mode both");
    EXPECT_EQ(a.Exit, 0) << a.Output;
    ASSERT_EQ(rdb->RDBGethConn("PG", &conn_), 0);
    EXPECT_EQ(Holds("(SELECT string_agg(id || ':' || coalesce(f::text, 'NULL') || ':' || coalesce(c, 'NULL') || "
                    "':' || coalesce(t, 'NULL') || ':' || coalesce(d::text, 'NULL') || ':' || "
                    "coalesce(ts::text, 'NULL'), ',' ORDER BY id) FROM " + src_ + ".cv) = "
                    "'1:true:ab:hello:2024-01-02:2024-01-03 00:00:00,2:false:abc:x:NULL:2024-01-03 10:00:00,"
                    "3:NULL:NULL:NULL:2024-02-29:NULL'"),
              0)
        << Edata().ErrMsg;
}

// An unconstrained NUMERIC declares no precision or scale: the catalog says
// so (0, 0) and its values keep every digit through extract and apply; a
// value of more fraction digits than a NUMERIC(12,2) holds is its row's
// error, never rounded there.
TEST_F(AplCmdPg, UnconstrainedNumericKeepsItsDigits)
{
    for (const std::string& sch : {src_, tgt_})
        ASSERT_EQ(Exec("CREATE TABLE " + sch + ".num (id INTEGER NOT NULL PRIMARY KEY, free NUMERIC, two NUMERIC" +
                       (sch == tgt_ ? "(12,2)" : "") + ", d DECIMAL(28,6))"),
                  0)
            << Edata().ErrMsg;
    ASSERT_EQ(Exec("INSERT INTO " + src_ + ".num VALUES (1, 1.23456789, 1.23456789, 1.234567), "
                   "(2, -98765432109876.000123456789, 2.345, -0.000001), (3, 0.000000000001, -7, NULL), "
                   "(4, NULL, NULL, 0)"),
              0);
    Commit();
    CliRun c = vym_.Run("catalog columns pg " + tgt_ + ".num --tsv");
    ASSERT_EQ(c.Exit, 0) << c.Output;
    EXPECT_NE(c.Output.find("\tfree\tNUMERIC\t2\t40\t0\t0\tYES"), std::string::npos) << c.Output;
    EXPECT_NE(c.Output.find("\ttwo\tNUMERIC\t2\t14\t12\t2\tYES"), std::string::npos) << c.Output;
    EXPECT_NE(c.Output.find("\td\tNUMERIC\t2\t30\t28\t6\tYES"), std::string::npos) << c.Output;
    CliRun x = vym_.Run("extract pg " + src_ + ".num " + home_ + "/out.xf");
    ASSERT_EQ(x.Exit, 0) << x.Output;
    CliRun a = vym_.Run("apply " + home_ + "/out.xf pg --creator " + tgt_);
    EXPECT_EQ(a.Exit, 1) << a.Output;
    for (const char* says : {"num row 1: the value of column two is 1.23456789, which DECIMAL(12,2) cannot hold "
                             "(more than 2 digits after the point)",
                             "num row 2: the value of column two is 2.345, which DECIMAL(12,2) cannot hold (more "
                             "than 2 digits after the point)"})
        EXPECT_NE(a.Output.find(says), std::string::npos) << says << "\n" << a.Output;
    ASSERT_EQ(rdb->RDBGethConn("PG", &conn_), 0);
    EXPECT_EQ(Holds("(SELECT string_agg(id || ':' || coalesce(free::text, 'NULL') || ':' || "
                    "coalesce(two::text, 'NULL') || ':' || coalesce(d::text, 'NULL'), ',' ORDER BY id) FROM " +
                    tgt_ + ".num) = '3:0.000000000001:-7.00:NULL,4:NULL:NULL:0.000000'"),
              0)
        << Edata().ErrMsg;
    // Each digit arrives where the column has room for it.
    Exec("DELETE FROM " + src_ + ".num WHERE id < 3");
    Exec("INSERT INTO " + src_ + ".num VALUES (5, -98765432109876.000123456789, 2.3400, -0.000001)");
    Commit();
    x = vym_.Run("extract pg " + src_ + ".num " + home_ + "/fit.xf");
    ASSERT_EQ(x.Exit, 0) << x.Output;
    a = vym_.Run("apply " + home_ + "/fit.xf pg --creator " + tgt_ + " --mode both");
    EXPECT_EQ(a.Exit, 0) << a.Output;
    ASSERT_EQ(rdb->RDBGethConn("PG", &conn_), 0);
    EXPECT_EQ(Holds("(SELECT string_agg(id || ':' || coalesce(free::text, 'NULL') || ':' || "
                    "coalesce(two::text, 'NULL') || ':' || coalesce(d::text, 'NULL'), ',' ORDER BY id) FROM " +
                    tgt_ + ".num) = '3:0.000000000001:-7.00:NULL,4:NULL:NULL:0.000000,"
                           "5:-98765432109876.000123456789:2.34:-0.000001'"),
              0)
        << Edata().ErrMsg;
}

// Across databases: a SQLite source, whose NUMERIC(12,2) column holds its
// values as floating ones, applied to PostgreSQL NUMERIC(12,2): every
// decimal, date and LOB arrives as it was, a third decimal rounded as the
// database rounds it; a value beyond the target's precision leaves its row in
// error instead of arriving cut.
class AplCmdLiteToPg : public AplCmdPg {
protected:
    void SetUp() override
    {
        AplCmdPg::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(Exec("CREATE TABLE " + tgt_ + ".ledger (id INTEGER NOT NULL PRIMARY KEY, amount NUMERIC(12,2), "
                       "d DATE, doc TEXT)"),
                  0)
            << Edata().ErrMsg;
        Commit();
        Lite("CREATE TABLE ledger (id INTEGER NOT NULL PRIMARY KEY, amount NUMERIC(12,2), d DATE, doc TEXT)");
    }
    void Lite(const std::string& sql) { HomeSql("lite.db", sql); }
    // The source table extracted and applied into the target schema.
    CliRun ExtractApply(const std::string& table = "ledger")
    {
        CliRun x = vym_.Run("extract db " + table + " " + home_ + "/out.xf");
        EXPECT_EQ(x.Exit, 0) << x.Output;
        return vym_.Run("apply " + home_ + "/out.xf pg --creator " + tgt_);
    }
    // The target's rows as "id:amount:date:doc" in key order.
    std::string TargetIs(const std::string& rows)
    {
        EXPECT_EQ(rdb->RDBGethConn("PG", &conn_), 0);
        int16_t rc = Holds("(SELECT coalesce(string_agg(id || ':' || coalesce(amount::text, 'NULL') || ':' || "
                           "coalesce(d::text, 'NULL') || ':' || coalesce(doc, 'NULL'), ',' ORDER BY id), '') FROM " +
                           tgt_ + ".ledger) = '" + rows + "'");
        return rc == 0 ? "" : Edata().ErrMsg;
    }
};

TEST_F(AplCmdLiteToPg, DecimalsDatesAndLobsArriveAsTheyWere)
{
    const std::string big(5000, 'x');
    Lite("INSERT INTO ledger VALUES (1, 1234567890.12, '2026-03-01', 'first');"
         "INSERT INTO ledger VALUES (2, -0.01, '1999-12-31', '');"
         "INSERT INTO ledger VALUES (3, 0, NULL, NULL);"
         "INSERT INTO ledger VALUES (4, 0.05, '2026-01-01', '" + big + "');"
         "INSERT INTO ledger VALUES (5, -9999999999.99, '2000-02-29', 'last');"
         "INSERT INTO ledger VALUES (6, 100, '2026-12-31', 'whole');"
         "INSERT INTO ledger VALUES (7, 0.1 + 0.2, '2026-06-15', 'sum');"
         "INSERT INTO ledger VALUES (8, NULL, '2026-06-16', 'none');"
         "INSERT INTO ledger VALUES (9, 1.005, NULL, 'up');"
         "INSERT INTO ledger VALUES (10, -2.675, NULL, 'down');"
         "INSERT INTO ledger VALUES (11, -0.001, NULL, 'nought');");
    CliRun a = ExtractApply();
    // A double whose digits the column's scale does not hold (0.1 + 0.2 is
    // 0.30000000000000004, 1.005 is 1.00499999999999989...) is its row's
    // error, named, never rounded at the scale.
    EXPECT_EQ(a.Exit, 1) << a.Output;
    EXPECT_EQ(CountsOf(a.Output, tgt_ + ".ledger").Errors, 4) << a.Output;
    for (const char* id : {"7", "9", "10", "11"})
        EXPECT_NE(a.Output.find(tgt_ + ".ledger row " + id + ": the value of column amount is the double "),
                  std::string::npos)
            << a.Output;
    EXPECT_NE(a.Output.find("is the double 0.30000000000000004, which DECIMAL(12,2) cannot hold (more than 2 digits "
                            "after the point)"),
              std::string::npos)
        << a.Output;
    // SQLite keeps NUMERIC values as floating ones and its driver describes
    // the column so: the file carries a double, converted when applied.
    std::ifstream in(home_ + "/out.xf", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    xfm::MemorySource src(bytes);
    xfm::Reader r(&src);
    ASSERT_EQ(r.Open(), XFR_OK) << r.Where();
    EXPECT_EQ(r.Tables()[0].Cols[1].Type, RDB_DT_DOUBLE);
    EXPECT_EQ(TargetIs("1:1234567890.12:2026-03-01:first,2:-0.01:1999-12-31:,3:0.00:NULL:NULL,4:0.05:2026-01-01:" +
                       big + ",5:-9999999999.99:2000-02-29:last,6:100.00:2026-12-31:whole,"
                             "8:NULL:2026-06-16:none"),
              "");
}

// One integer digit too many (also by rounding up), a value no decimal holds:
// each row is refused; the rows beside them arrive.
TEST_F(AplCmdLiteToPg, ValuesTheTargetCannotHoldAreRefused)
{
    Lite("INSERT INTO ledger VALUES (1, 12345678901.5, NULL, NULL);"
         "INSERT INTO ledger VALUES (2, 2.5, NULL, NULL);"
         "INSERT INTO ledger VALUES (3, 9999999999.995, NULL, NULL);"
         "INSERT INTO ledger VALUES (4, 9e999, NULL, NULL);"
         "INSERT INTO ledger VALUES (5, -99999999999, NULL, NULL);");
    CliRun a = ExtractApply();
    EXPECT_EQ(a.Exit, 1) << a.Output;
    EXPECT_EQ(TargetIs("2:2.50:NULL:NULL"), "") << a.Output;
    // The table's line: 1 inserted, 4 in error.
    const Counts n = CountsOf(a.Output, tgt_ + ".ledger");
    EXPECT_EQ(n.Ins, 1) << a.Output;
    EXPECT_EQ(n.Errors, 4) << a.Output;
}

// Rows PostgreSQL refuses are said with their key and PostgreSQL's own
// message: a check constraint, and a key already there when only inserts
// are asked for; the rows beside them arrive.
TEST_F(AplCmdLiteToPg, RefusedRowsSayThePgMessage)
{
    ASSERT_EQ(rdb->RDBGethConn("PG", &conn_), 0);
    ASSERT_EQ(Exec("ALTER TABLE " + tgt_ + ".ledger ADD CHECK (id <> 3)"), 0) << Edata().ErrMsg;
    ASSERT_EQ(Exec("INSERT INTO " + tgt_ + ".ledger (id, doc) VALUES (4, 'there')"), 0) << Edata().ErrMsg;
    Commit();
    Lite("INSERT INTO ledger VALUES (1, 1, NULL, 'a');"
         "INSERT INTO ledger VALUES (3, 3, NULL, 'c');"
         "INSERT INTO ledger VALUES (4, 4, NULL, 'd');"
         "INSERT INTO ledger VALUES (5, 5, NULL, 'e');");
    CliRun x = vym_.Run("extract db ledger " + home_ + "/out.xf");
    ASSERT_EQ(x.Exit, 0) << x.Output;
    CliRun a = vym_.Run("apply " + home_ + "/out.xf pg --creator " + tgt_ + " --mode insert");
    EXPECT_EQ(a.Exit, 1) << a.Output;
    EXPECT_EQ(TargetIs("1:1.00:NULL:a,4:NULL:NULL:there,5:5.00:NULL:e"), "") << a.Output;
    EXPECT_EQ(CountsOf(a.Output, tgt_ + ".ledger").Errors, 2) << a.Output;
    // Each on a line of its own.
    auto line = [&a](const std::string& start) {
        const size_t at = a.Output.find(start);
        return at == std::string::npos ? std::string() : a.Output.substr(at, a.Output.find('\n', at) - at);
    };
    const std::string row = "vym: " + tgt_ + ".ledger row with key id=";
    EXPECT_NE(line(row + "3: ").find("violates check constraint"), std::string::npos) << a.Output;
    EXPECT_NE(line(row + "4: ").find("duplicate key value violates unique constraint"), std::string::npos) << a.Output;
}

// Floating values into a NUMERIC of no declared precision keep every digit
// that reads back as their double; into a NUMERIC(12,2) beside it one of
// more digits than its scale is its row's error, never rounded.
TEST_F(AplCmdLiteToPg, FloatsIntoAnUnconstrainedNumericKeepTheirDigits)
{
    ASSERT_EQ(rdb->RDBGethConn("PG", &conn_), 0);
    ASSERT_EQ(Exec("CREATE TABLE " + tgt_ + ".measure (id INTEGER NOT NULL PRIMARY KEY, v NUMERIC, w NUMERIC(12,2))"), 0)
        << Edata().ErrMsg;
    Commit();
    Lite("CREATE TABLE measure (id INTEGER NOT NULL PRIMARY KEY, v NUMERIC, w NUMERIC(12,2));"
         "INSERT INTO measure VALUES (1, 1.23456789, 1.23);"
         "INSERT INTO measure VALUES (2, -0.000123456789, 2.35);"
         "INSERT INTO measure VALUES (3, 123456789012.125, 0.3);"
         "INSERT INTO measure VALUES (4, 1e-20, NULL);"
         "INSERT INTO measure VALUES (5, 0.1 + 0.2, 0.1 + 0.2);"
         "INSERT INTO measure VALUES (6, 2.345, 2.345);");
    CliRun a = ExtractApply("measure");
    EXPECT_EQ(a.Exit, 1) << a.Output;
    EXPECT_EQ(CountsOf(a.Output, tgt_ + ".measure").Errors, 2) << a.Output;
    for (const char* id : {"5", "6"})
        EXPECT_NE(a.Output.find(tgt_ + ".measure row " + id + ": the value of column w is the double "),
                  std::string::npos)
            << a.Output;
    ASSERT_EQ(rdb->RDBGethConn("PG", &conn_), 0);
    EXPECT_EQ(Holds("(SELECT string_agg(id || ':' || v::text || ':' || coalesce(w::text, 'NULL'), ',' ORDER BY id) "
                    "FROM " + tgt_ + ".measure) = '1:1.23456789:1.23,2:-0.000123456789:2.35,"
                    "3:123456789012.125:0.30,4:0.00000000000000000001:NULL'"),
              0)
        << Edata().ErrMsg;
}


// `vym apply --restart` on SQLite and PostgreSQL (VYM_PG), on tables of this
// process's own: files written with the same stamp and the same rows, one
// for the table and one for its twin.
class AplCmdRestart : public AplDbParamTest {
protected:
    HomeSession vym_{home_};   // the tests' commands, in one vym
    void SetUp() override
    {
        AplDbParamTest::SetUp();
        if (IsSkipped())
            return;
        alias_ = pg_ ? "PG" : "DB";
        ASSERT_EQ(rdb->RDBGethConn(alias_.c_str(), &conn_), 0);
        name_ = Own("aplrst");
        Drop();
        for (const std::string& t : {name_, Twin()})
            ASSERT_EQ(Exec("CREATE TABLE " + t + " (id INTEGER NOT NULL PRIMARY KEY, qty INTEGER)"), 0)
                << Edata().ErrMsg;
        ASSERT_EQ(rdb->RDBCommitConn(td, conn_), 0);
        WriteXf(home_ + "/a.xf", {File(name_)});
        WriteXf(home_ + "/b.xf", {File(Twin())});
    }
    std::string Twin() const { return name_ + "_twin"; }
    // The table as `vym apply` names it.
    std::string Shown(const std::string& t) const { return pg_ ? "public." + t : t; }
    static XfTable File(const std::string& table)
    {
        XfTable t;
        t.Name = table;
        t.Cols = {{"id", 1}, {"qty", 0, true}};
        t.Rows = {{0, {1, 10}}, {0, {2, 20}}, {0, {3, 30}}};
        return t;
    }
    void Drop() override
    {
        for (const std::string& t : {name_, Twin()})
            Exec("DROP TABLE IF EXISTS " + t);
        rdb->RDBCommitConn(td, conn_);
    }
    // True when `cond` holds in the database.
    bool Holds(const std::string& cond)
    {
        if (pg_)
            return PgHolds(cond) == 0;
        sqlite3* h = nullptr;
        EXPECT_EQ(sqlite3_open((home_ + "/lite.db").c_str(), &h), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        const std::string sql = "SELECT (" + cond + ")";
        EXPECT_EQ(sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(h);
        const bool holds = st && sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int(st, 0) == 1;
        sqlite3_finalize(st);
        sqlite3_close(h);
        return holds;
    }
    CliRun Apply(const std::string& file, const std::string& more = "")
    {
        return vym_.Run("apply " + home_ + "/" + file + (pg_ ? " pg --creator public" : " db") + more);
    }
    // Now as the journal records a run's time.
    static std::string NowUtc()
    {
        const time_t now = time(nullptr);
        std::ostringstream at;
        at << std::put_time(std::gmtime(&now), "%Y-%m-%d %H:%M:%S");
        return at.str();
    }
    std::string alias_, name_;
};

// The first file applied; the second, alike in stamp and rows, restarted:
// it has no restart point of its own, so every row is applied. A restart of
// the first file killed after its last commit (the end of its run not
// recorded) then finds everything applied: it says so, with the time of the
// run the restart point holds, shows no counts as its own and changes
// nothing (a row changed in the target since stays changed).
TEST_P(AplCmdRestart, RestartAppliesOnlyWhatItsOwnFileLeft)
{
    const std::string before = NowUtc();
    CliRun a = Apply("a.xf");
    const std::string after = NowUtc();
    ASSERT_EQ(a.Exit, 0) << a.Output;
    EXPECT_EQ(CountsOf(a.Output, Shown(name_)).Ins, 3) << a.Output;

    CliRun b = Apply("b.xf", " --restart");
    EXPECT_EQ(b.Exit, 0) << b.Output;
    EXPECT_EQ(CountsOf(b.Output, Shown(Twin())).Ins, 3) << b.Output;
    EXPECT_EQ(b.Output.find("already applied"), std::string::npos) << b.Output;
    EXPECT_TRUE(Holds("(SELECT COUNT(*) FROM " + Twin() + " WHERE id * 10 = qty) = 3"));

    ASSERT_EQ(Exec("UPDATE " + name_ + " SET qty = 99 WHERE id = 1"), 0) << Edata().ErrMsg;
    ASSERT_EQ(Exec(ForgetRunEnd(home_ + "/a.xf")), 0) << Edata().ErrMsg;
    ASSERT_EQ(rdb->RDBCommitConn(td, conn_), 0);
    CliRun again = Apply("a.xf", " --restart");
    EXPECT_EQ(again.Exit, 0) << again.Output;
    const std::string line = "apply: 0 applied, 3 already applied by the run of ";
    const size_t at = again.Output.find(line);
    ASSERT_NE(at, std::string::npos) << again.Output;
    const std::string time = again.Output.substr(at + line.size(), 19);
    EXPECT_LE(before, time) << again.Output;
    EXPECT_LE(time, after) << again.Output;
    EXPECT_EQ(again.Output.find("INSERTED"), std::string::npos) << "the first run's counts as the restart's own";
    EXPECT_TRUE(Holds("(SELECT COUNT(*) FROM " + name_ + ") = 3 AND (SELECT qty FROM " + name_ + " WHERE id = 1) = 99"));
}

// The restart point of an earlier release, keyed by the file's stamp and
// rows only, may be another file's: a restart finding only such a point is
// refused and applies nothing; a first run removes it, and a restart after
// that run (killed after its last commit) finds the run's own point.
TEST_P(AplCmdRestart, RestartPointOfAnEarlierReleaseIsRefused)
{
    // Values of this process's own: the earlier journal's key is ours alone
    // on a server that other tests share.
    XfTable t = File(name_);
    for (XfRow& r : t.Rows)
        r.Values[1] += getpid() % 100000 * 100;
    WriteXf(home_ + "/old.xf", {t});
    std::ifstream in(home_ + "/old.xf", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    xfm::MemorySource src(bytes);
    xfm::Reader rd(&src);
    ASSERT_EQ(rd.Open(), XFR_OK);
    uint32_t crc = 0;
    for (const xfm::Table& x : rd.Tables())
        crc = xfm::Crc32(crc, &x.Rows.Hash, sizeof x.Rows.Hash);
    char id[96];
    std::snprintf(id, sizeof id, "%.26s-%08x-%zu", rd.Stamp().c_str(), crc, rd.Tables().size());
    const std::string oldId = id;
    ASSERT_EQ(Exec("CREATE TABLE IF NOT EXISTS vym_xfm_runs (file_id VARCHAR(80) NOT NULL, tbl INTEGER NOT NULL,"
                   " seq INTEGER NOT NULL, row_no INTEGER NOT NULL, row_end INTEGER NOT NULL,"
                   " status INTEGER NOT NULL, action INTEGER NOT NULL, PRIMARY KEY (file_id, tbl, seq, row_no))"),
              0)
        << Edata().ErrMsg;
    ASSERT_EQ(Exec("INSERT INTO vym_xfm_runs VALUES ('" + oldId + "', 0, 0, 0, 1, 0, 1)"), 0) << Edata().ErrMsg;
    ASSERT_EQ(rdb->RDBCommitConn(td, conn_), 0);

    CliRun refused = Apply("old.xf", " --restart");
    EXPECT_EQ(refused.Exit, 1) << refused.Output;
    EXPECT_NE(refused.Output.find("the restart point was written by an earlier release"), std::string::npos)
        << refused.Output;
    EXPECT_TRUE(Holds("(SELECT COUNT(*) FROM " + name_ + ") = 0"));

    // A run without --restart is refused the same way; one told to start
    // over forgets those records.
    CliRun plain = Apply("old.xf");
    EXPECT_EQ(plain.Exit, 1) << plain.Output;
    EXPECT_NE(plain.Output.find("the restart point was written by an earlier release"), std::string::npos)
        << plain.Output;
    CliRun first = Apply("old.xf", " --start-over");
    EXPECT_EQ(first.Exit, 0) << first.Output;
    EXPECT_TRUE(Holds("(SELECT COUNT(*) FROM " + name_ + ") = 3 AND (SELECT COUNT(*) FROM vym_xfm_runs WHERE file_id = '" +
                      oldId + "') = 0"));
    ASSERT_EQ(Exec(ForgetRunEnd(home_ + "/old.xf")), 0) << Edata().ErrMsg;
    ASSERT_EQ(rdb->RDBCommitConn(td, conn_), 0);
    CliRun again = Apply("old.xf", " --restart");
    EXPECT_EQ(again.Exit, 0) << again.Output;
    EXPECT_NE(again.Output.find("apply: 0 applied, 3 already applied by the run of "), std::string::npos)
        << again.Output;
}

INSTANTIATE_TEST_SUITE_P(Backends, AplCmdRestart, ::testing::Values("sqlite", "pg"),
                         [](const auto& i) { return std::string(i.param); });

}  // namespace
