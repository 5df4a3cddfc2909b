// What `vym apply` promises over every case rather than the cases named, on
// SQLite and PostgreSQL (VYM_PG), a parent and a child table with a foreign
// key and a trigger: a trial (--validate-only) leaves every table of the
// target as it was, whatever else is given; a conflict file gives the same
// answer whichever alias it was extracted through; and a run killed and
// restarted any number of times ends where one uninterrupted run ends.
#include "aplcounts.h"
#include "apldbfix.h"
#include "aplpgfix.h"
#include "clirun.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace aplinvar {

const char* const kTables[] = {"parent", "child", "audit"};

std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
}

class AplInvar : public AplDbParamTest {
protected:
    HomeSession vym_{home_};
    void SetUp() override
    {
        AplDbParamTest::SetUp();
        if (IsSkipped())
            return;
        AddLiteTarget();
        // The source again under a second alias, and a copy of it under a third.
        if (pg_) {
            AddAlias("PGB", 'M', DBMSDLLVER_ODBC, std::getenv("VYM_PG"));
            ASSERT_EQ(rdb->RDBGethConn("PG", &conn_), 0);
            src_ = Own("aplisrc");
            tgt_ = Own("aplitgt");
            cpy_ = Own("aplicpy");
            cpy2_ = Own("aplicpytwo");
            snap_ = Own("aplisnap");
            Drop();
            for (const std::string& sch : {src_, tgt_, cpy_, cpy2_, snap_})
                ASSERT_EQ(Exec("CREATE SCHEMA " + sch), 0) << Edata().ErrMsg;
            ASSERT_EQ(rdb->RDBCommitConn(td, conn_), 0);
        } else {
            AddAlias("DBB", 'M', DBMSDLLVER_ODBC, SqliteConn());
            AddAlias("CPY", 'M', DBMSDLLVER_ODBC, "Driver=SQLite3;Database=" + home_ + "/copy.db");
        }
    }
    void Drop() override
    {
        for (const std::string& sch : {src_, tgt_, cpy_, cpy2_, snap_})
            Exec("DROP SCHEMA IF EXISTS " + sch + " CASCADE");
        Exec("DELETE FROM vym_xfm_journal WHERE file_name LIKE '" + home_ + "/%'");
        rdb->RDBCommitConn(td, conn_);
    }
    enum Db { Src, Tgt, Cpy };
    // SQL run in a database, each "T." naming its schema on PostgreSQL.
    void Sql(Db db, const std::string& sql)
    {
        if (!pg_) {
            HomeSql(db == Src ? "lite.db" : db == Tgt ? "target.db" : "copy.db", Named(sql, ""));
            return;
        }
        ASSERT_EQ(Exec(Named(sql, Schema(db) + ".")), 0) << sql << ": " << Edata().ErrMsg;
        ASSERT_EQ(rdb->RDBCommitConn(td, conn_), 0);
    }
    const std::string& Schema(Db db) const { return db == Src ? src_ : db == Tgt ? tgt_ : cpy_; }
    void MakeTables(Db db)
    {
        Sql(db, "CREATE TABLE T.parent (id INTEGER NOT NULL PRIMARY KEY, name VARCHAR(20));"
                "CREATE TABLE T.child (id INTEGER NOT NULL PRIMARY KEY, pid INTEGER REFERENCES T.parent (id),"
                " note VARCHAR(30))");
        if (db != Tgt)
            return;
        // The target's trigger counts the child rows inserted.
        Sql(db, "CREATE TABLE T.audit (what VARCHAR(10))");
        if (pg_)
            Sql(db, "CREATE FUNCTION T.seen() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN INSERT INTO T.audit "
                    "VALUES ('ins'); RETURN NEW; END $$; CREATE TRIGGER seen AFTER INSERT ON T.child FOR EACH ROW "
                    "EXECUTE FUNCTION T.seen()");
        else
            Sql(db, "CREATE TRIGGER seen AFTER INSERT ON child BEGIN INSERT INTO audit VALUES ('ins'); END");
    }
    // Rows 1 to n of each table in the source (and its copy).
    void FillSource(int n)
    {
        std::string parents, children;
        for (int i = 1; i <= n; ++i) {
            const std::string k = std::to_string(i);
            parents += "INSERT INTO T.parent VALUES (" + k + ", 'p" + k + "');";
            children += "INSERT INTO T.child VALUES (" + k + ", " + k + ", 'c" + k + "');";
        }
        const std::string sql = parents + children;
        for (Db db : {Src, Cpy}) {
            MakeTables(db);
            Sql(db, sql);
        }
    }
    // The source's alias, a second alias on the source's database, an alias on its copy.
    std::string Alias() const { return pg_ ? "pg" : "db"; }
    std::string SecondAlias() const { return pg_ ? "pgb" : "dbb"; }
    std::string CopyAlias() const { return pg_ ? "pgb" : "cpy"; }
    // `vym extract` of the tables through `alias` into FILE of the home.
    void Extract(const std::string& alias, Db db, const std::string& file, const std::string& more = "",
                 const std::string& tables = "parent child")
    {
        std::string names;
        for (size_t at = 0; at < tables.size();) {
            const size_t end = std::min(tables.find(' ', at), tables.size());
            names += (pg_ ? Schema(db) + "." : "") + tables.substr(at, end - at) + " ";
            at = end + 1;
        }
        CliRun x = vym_.Run("extract " + alias + " " + names + home_ + "/" + file + " --force" + more);
        ASSERT_EQ(x.Exit, 0) << x.Output;
    }
    std::string Apply(const std::string& file) const
    {
        return "apply " + home_ + "/" + file + (pg_ ? " pg --creator " + tgt_ : " tgt");
    }
    // What every table of the target holds, its journal of runs among them.
    std::string SumsSql(bool journal = true) const
    {
        std::string sql;
        for (const char* t : kTables)
            sql += std::string(sql.empty() ? "" : " UNION ALL ") + "SELECT '" + t +
                   "' AS t, md5(COALESCE(string_agg(x::text, ',' ORDER BY x::text), '')) AS s FROM " + tgt_ + "." + t +
                   " x";
        if (!journal)
            return sql;
        return sql + " UNION ALL SELECT 'journal', md5(COALESCE(string_agg(j::text, ',' ORDER BY j::text), '')) "
                     "FROM vym_xfm_journal j WHERE file_name LIKE '" + home_ + "/%'";
    }
    // A snapshot of every table of the target: its rows (SQLite) or sums
    // kept in a table of their own (PostgreSQL).
    // (`journal`: the journal of runs too, whose records carry their run's time).
    std::string Snapshot(bool journal = true)
    {
        if (pg_) {
            Exec("DROP TABLE IF EXISTS " + snap_ + ".s");
            EXPECT_EQ(Exec("CREATE TABLE " + snap_ + ".s AS " + SumsSql(journal)), 0) << Edata().ErrMsg;
            rdb->RDBCommitConn(td, conn_);
            return "";
        }
        std::string all;
        for (const char* t : {"parent ORDER BY 1", "child ORDER BY 1", "audit ORDER BY 1"})
            all += std::string(t) + ":\n" + HomeRows("target.db", std::string("SELECT * FROM ") + t);
        if (journal && !HomeRows("target.db", "SELECT name FROM sqlite_master WHERE name = 'vym_xfm_journal'").empty())
            all += HomeRows("target.db", "SELECT * FROM vym_xfm_journal ORDER BY 1, 2, 3, 4, 5");
        return all;
    }
    // Whether every table of the target is as the snapshot `before` found it.
    bool Unchanged(const std::string& before, bool journal = true)
    {
        if (pg_)
            return PgHolds("NOT EXISTS ((SELECT * FROM " + snap_ + ".s) EXCEPT (" + SumsSql(journal) +
                           ")) AND NOT EXISTS ((" + SumsSql(journal) + ") EXCEPT (SELECT * FROM " + snap_ + ".s))") == 0;
        return Snapshot(journal) == before;
    }
    // The target's rows as the central site left them: row 2 of each
    // table changed there, a row 5 of its own, rows 4 not there.
    void CentralTarget()
    {
        Sql(Tgt, "DELETE FROM T.child; DELETE FROM T.parent; DELETE FROM T.audit;"
                 "INSERT INTO T.parent VALUES (1, 'p1'), (2, 'central'), (3, 'p3'), (5, 'p5');"
                 "INSERT INTO T.child VALUES (1, 1, 'c1'), (2, 2, 'central'), (5, 5, 'c5')");
        ForgetRuns();
    }
    // The target's status journal without the runs of this test's files: a
    // target put back as it was holds none of their committed rows, and a
    // run without --restart goes on as a first run.
    void ForgetRuns()
    {
        const std::string ours = " WHERE file_name LIKE '" + std::filesystem::canonical(home_).string() + "/%'";
        for (const char* table : {"vym_xfm_journal", "vym_xfm_target", "vym_xfm_commits"}) {
            if (!pg_) {
                if (!HomeRows("target.db", std::string("SELECT name FROM sqlite_master WHERE name = '") + table + "'")
                         .empty())
                    HomeSql("target.db", std::string("DELETE FROM ") + table + ours);
                continue;
            }
            Exec(std::string("DELETE FROM ") + table + ours);
            rdb->RDBCommitConn(td, conn_);
        }
    }
    // The source's rows then changed by the remote site, as files of
    // inserts, updates and deletes flagged for delete-all; before.xf holds
    // the before image.
    void Files()
    {
        FillSource(4);
        MakeTables(Tgt);
        ASSERT_NO_FATAL_FAILURE(Extract(Alias(), Src, "before.xf"));
        ASSERT_NO_FATAL_FAILURE(Extract(SecondAlias(), Src, "before-second.xf"));
        ASSERT_NO_FATAL_FAILURE(Extract(CopyAlias(), Cpy, "before-copy.xf"));
        Sql(Src, "UPDATE T.parent SET name = name || 'x'; UPDATE T.child SET note = note || 'x'");
        for (const char* kind : {"insert", "update", "delete"})
            ASSERT_NO_FATAL_FAILURE(
                Extract(Alias(), Src, std::string(kind) + ".xf", std::string(" --delete-all --action ") + kind));
    }
    // The words before a command that preload aplkillat into its run of
    // `vym`, told `what` (VAR=VALUE), the sanitizer's own library not first
    // among the preloaded ones allowed.
    static std::string Killat(const std::string& what)
    {
        const char* now = std::getenv("ASAN_OPTIONS");
        return "LD_PRELOAD=" + ShellWord(APL_KILLAT_PATH) + " ASAN_OPTIONS=" +
               ShellWord(std::string(now ? now : "") + ":verify_asan_link_order=0") + " " + what + " ";
    }
    // Whether the target's journal records that the last run of `file` ended.
    bool RunEnded(const std::string& file)
    {
        const std::string sql = "SELECT 1 FROM vym_xfm_journal WHERE tbl < 0 AND file_name = '" +
                                std::filesystem::canonical(file).string() + "'";
        return pg_ ? PgHolds("EXISTS (" + sql + ")") == 0 : !HomeRows("target.db", sql).empty();
    }

    std::string src_, tgt_, cpy_, cpy2_, snap_;
};

// The options a trial is combined with: every --mode, --deletes and
// --delete-all against every conflict rule (X with the scripted exit of the
// exit folder, which applies, rejects and then stops the run), and by turns
// the file, --truncate beside --delete-all and each of the others.
struct TrialCase {
    std::string File, Options;
};

std::vector<TrialCase> TrialCases()
{
    const char* const files[] = {"insert.xf", "update.xf", "delete.xf"};
    const char* const others[] = {"", " --commit-every 1", " --error-limit 1", " --restart",
                                  " --commit-every 1 --error-limit 1 --restart"};
    std::vector<TrialCase> cases;
    size_t n = 0;
    // The turns are of 3 and 5 cases, which share no factor with the 4
    // rules of the innermost loop: each file and each other option meets
    // each rule.
    for (const char* mode : {"insert", "update", "both"})
        for (const char* deletes : {"", " --deletes"})
            for (const char* deleteAll : {"", " --delete-all"})
                for (const char* rule : {"", " --conflicts BEFORE --rule A", " --conflicts BEFORE --rule R",
                                         " --conflicts BEFORE --rule X --exit crx"}) {
                    const std::string truncate = deleteAll[0] && n % 3 == 0 ? " --truncate" : "";
                    cases.push_back({files[n % std::size(files)], std::string(" --mode ") + mode + deletes + deleteAll +
                                                                      truncate + rule + others[n % std::size(others)]});
                    ++n;
                }
    return cases;
}

// A trial changes nothing: after each, every table of the target (the
// journal of runs too, which keeps an earlier run's restart point) holds
// what it held before, whatever else was given.
TEST_P(AplInvar, ATrialChangesNoTable)
{
    if (IsSkipped())
        return;
    ASSERT_NO_FATAL_FAILURE(Files());
    // An earlier run of the file leaves its records in the journal.
    CliRun first = vym_.Run(Apply("insert.xf"));
    ASSERT_EQ(first.Exit, 0) << first.Output;
    CentralTarget();
    const std::string before = Snapshot();
    ASSERT_TRUE(std::filesystem::create_directory(home_ + "/exits"));
    std::filesystem::copy_file(APL_CREXIT_PATH, home_ + "/exits/crx.so");
    // The exit's script reaches only a process started after it is set: a
    // vym of its own for each case of rule X.
    setenv("APLCR_SCRIPT", "1,2,3", 1);
    for (const TrialCase& c : TrialCases()) {
        std::string opts = c.Options;
        if (const size_t at = opts.find("BEFORE"); at != std::string::npos)
            opts.replace(at, 6, home_ + "/before.xf");
        const std::string trial = Apply(c.File) + opts + " --validate-only";
        CliRun x = opts.find("--rule X") != std::string::npos ? RunVym(home_, trial) : vym_.Run(trial);
        EXPECT_NE(x.Output.find("(a trial, rolled back: nothing applied)"), std::string::npos) << c.File << opts << ": "
                                                                                               << x.Output;
        const bool emptied = x.Output.find("apply: a run would empty parent, child before applying the rows "
                                           "(--delete-all)") != std::string::npos;
        EXPECT_EQ(emptied, opts.find("--delete-all") != std::string::npos && x.Output.find("Delete All refused") == std::string::npos)
            << c.File << opts << ": " << x.Output;
        ASSERT_TRUE(Unchanged(before)) << c.File << c.Options << ": " << x.Output << (pg_ ? "" : Snapshot());
    }
    unsetenv("APLCR_SCRIPT");
    // After a run stopped part way, a restart that adds --delete-all would
    // treat the rows otherwise than the run: its trial is refused by name,
    // and neither empties the tables nor says it would.
    CliRun stopped = vym_.Run(Apply("insert.xf") + " --mode insert --error-limit 1");
    ASSERT_EQ(stopped.Exit, 1) << stopped.Output;
    const std::string after = Snapshot();
    CliRun added = vym_.Run(Apply("insert.xf") + " --mode insert --delete-all --restart --validate-only");
    EXPECT_EQ(added.Exit, 1) << added.Output;
    EXPECT_NE(added.Output.find("/insert.xf into " + std::string(pg_ ? "PG" : "TGT") + " refused, nothing applied: "),
              std::string::npos)
        << added.Output;
    EXPECT_NE(added.Output.find("--delete-all added (the run had none)"), std::string::npos) << added.Output;
    EXPECT_EQ(added.Output.find("would empty"), std::string::npos) << added.Output;
    EXPECT_TRUE(Unchanged(after)) << added.Output;
    // After a run with --delete-all stopped part way (killed once rows of
    // its own are committed: with its tables emptied first, no row stops it
    // at an error), a restart with the run's options does not run the
    // delete-all again (it comes before a run's first row): its trial says
    // so, never that the tables would be emptied.
    const std::string run = Apply("insert.xf") + " --mode insert --delete-all --commit-every 1";
    ForgetRuns();   // a new run, not over the stopped one's rows
    CliRun killed =
        RunCommand(Killat("APLKILL_AFTER=4") + ShellWord(VYM_CLI_PATH) + " --home " + ShellWord(home_) + " " + run);
    ASSERT_EQ(killed.Exit, 137) << killed.Output;
    const std::string emptied = Snapshot();
    CliRun x = vym_.Run(run + " --restart --validate-only");
    EXPECT_EQ(x.Exit, 0) << x.Output;
    EXPECT_NE(x.Output.find("apply: parent, child would not be emptied: a delete-all comes before a run's first row"),
              std::string::npos)
        << x.Output;
    EXPECT_EQ(x.Output.find("would empty"), std::string::npos) << x.Output;
    EXPECT_TRUE(Unchanged(emptied)) << x.Output;
}

// A conflict file gives the same answer whether it was extracted through
// the apply file's alias, through a second alias on the same database or
// through an alias on a copy: its tables pair with the apply file's by
// name. Row 2 of each table, changed in the target too, is rejected by
// rule R each time. A conflict file that lacks a table of the apply file
// refuses the run, naming it, before anything is applied.
TEST_P(AplInvar, AConflictFileAnswersAlikeThroughEveryAlias)
{
    if (IsSkipped())
        return;
    ASSERT_NO_FATAL_FAILURE(Files());
    std::string answer;
    for (const char* before : {"before.xf", "before-second.xf", "before-copy.xf"}) {
        CentralTarget();
        CliRun x = vym_.Run(Apply("update.xf") + " --conflicts " + home_ + "/" + before + " --rule R");
        const Counts p = CountsOf(x.Output, pg_ ? tgt_ + ".parent" : "parent");
        const Counts c = CountsOf(x.Output, pg_ ? tgt_ + ".child" : "child");
        const std::string said = std::to_string(x.Exit) + " " + std::to_string(p.Upd) + "/" + std::to_string(p.Errors) +
                                 " " + std::to_string(c.Upd) + "/" + std::to_string(c.Errors);
        EXPECT_EQ(said, "1 2/1 1/1") << before << ": " << x.Output;
        EXPECT_NE(x.Output.find("row with key id=2: the row was changed in the table too"), std::string::npos)
            << before << ": " << x.Output;
        if (answer.empty())
            answer = Snapshot(false);
        else
            EXPECT_TRUE(Unchanged(answer, false)) << before << ": " << x.Output;
    }
    // The before image of parent only.
    ASSERT_NO_FATAL_FAILURE(Extract(CopyAlias(), Cpy, "parent-only.xf", "", "parent"));
    CentralTarget();
    const std::string central = Snapshot();
    CliRun x = vym_.Run(Apply("update.xf") + " --conflicts " + home_ + "/parent-only.xf --rule R");
    EXPECT_EQ(x.Exit, 1) << x.Output;
    EXPECT_NE(x.Output.find("vym: table " + (pg_ ? tgt_ + "." : std::string()) + "child of " + home_ +
                            "/update.xf is not on the conflict file " + home_ +
                            "/parent-only.xf: its rows could not be checked for conflicts: refused, nothing applied"),
              std::string::npos)
        << x.Output;
    EXPECT_TRUE(Unchanged(central)) << x.Output;
}

// Tables of one name under two creators (PostgreSQL schemas) each pair
// with their own before images on the conflict file, through the apply
// file's alias and through a second alias alike: rule R rejects the one
// row changed in the target, rule A applies each table's own rows. A
// conflict file from a copy under two other creators cannot tell which
// before images are whose: refused by name, nothing applied.
TEST_P(AplInvar, TablesOfOneNameUnderTwoCreatorsPairWithTheirOwnBeforeImages)
{
    if (IsSkipped() || !pg_)
        return;   // SQLite has no creators
    auto made = [&](const std::string& sch, const std::string& rows) {
        Exec("DROP TABLE IF EXISTS " + sch + ".t");
        ASSERT_EQ(Exec("CREATE TABLE " + sch + ".t (id INTEGER NOT NULL PRIMARY KEY, v VARCHAR(20));INSERT INTO " + sch +
                       ".t VALUES " + rows),
                  0)
            << Edata().ErrMsg;
        ASSERT_EQ(rdb->RDBCommitConn(td, conn_), 0);
    };
    const std::string one = "(1, 'a1'), (2, 'b1'), (3, 'c1')", two = "(1, 'a2'), (2, 'b2'), (3, 'c2')";
    // The tables as they were, row 2 of the first then changed in the target.
    auto central = [&] {
        made(src_, one);
        made(tgt_, two);
        ASSERT_EQ(Exec("UPDATE " + src_ + ".t SET v = 'central' WHERE id = 2"), 0);
        ASSERT_EQ(rdb->RDBCommitConn(td, conn_), 0);
    };
    auto rows = [&](const std::string& sch) {
        std::string out;
        for (const auto& r : PgSelect("SELECT id, v FROM " + sch + ".t ORDER BY id"))
            out += (out.empty() ? "" : " ") + r[1].value_or("NULL");
        return out;
    };
    const std::string tables = src_ + ".t " + tgt_ + ".t ";
    ASSERT_NO_FATAL_FAILURE(central());
    made(src_, one);
    for (const char* alias : {"pg", "pgb"})
        ASSERT_EQ(vym_.Run("extract " + std::string(alias) + " " + tables + home_ + "/before-" + alias + ".xf").Exit, 0);
    made(cpy_, one);
    made(cpy2_, two);
    ASSERT_EQ(vym_.Run("extract pgb " + cpy_ + ".t " + cpy2_ + ".t " + home_ + "/before-copy.xf").Exit, 0);
    ASSERT_EQ(Exec("UPDATE " + src_ + ".t SET v = v || 'x'; UPDATE " + tgt_ + ".t SET v = v || 'x'"), 0);
    ASSERT_EQ(rdb->RDBCommitConn(td, conn_), 0);
    ASSERT_EQ(vym_.Run("extract pg " + tables + home_ + "/update.xf --action update").Exit, 0);
    const std::string apply = "apply " + home_ + "/update.xf pg --conflicts " + home_ + "/before-";
    for (const char* alias : {"pg", "pgb"}) {
        SCOPED_TRACE(alias);
        ASSERT_NO_FATAL_FAILURE(central());
        CliRun r = vym_.Run(apply + alias + ".xf --rule R");
        EXPECT_EQ(r.Exit, 1) << r.Output;
        const Counts p = CountsOf(r.Output, src_ + ".t"), c = CountsOf(r.Output, tgt_ + ".t");
        EXPECT_EQ(std::to_string(p.Upd) + "/" + std::to_string(p.Errors) + " " + std::to_string(c.Upd) + "/" +
                      std::to_string(c.Errors),
                  "2/1 3/0")
            << r.Output;
        EXPECT_EQ(rows(src_) + " | " + rows(tgt_), "a1x central c1x | a2x b2x c2x") << r.Output;
        ASSERT_NO_FATAL_FAILURE(central());
        CliRun a = vym_.Run(apply + alias + ".xf --rule A");
        EXPECT_EQ(a.Exit, 0) << a.Output;
        EXPECT_EQ(rows(src_) + " | " + rows(tgt_), "a1x b1x c1x | a2x b2x c2x") << a.Output;
    }
    ASSERT_NO_FATAL_FAILURE(central());
    CliRun x = vym_.Run(apply + "copy.xf --rule R");
    EXPECT_EQ(x.Exit, 1) << x.Output;
    EXPECT_NE(x.Output.find("(PG." + src_ + ".t) (the conflict resolution file holds several tables of its name, none "
                            "of its creator: which of them holds its before images cannot be told)"),
              std::string::npos)
        << x.Output;
    EXPECT_NE(x.Output.find("conflict resolution file: " + cpy_ + ".t, " + cpy2_ + ".t; extract file: " + src_ + ".t, " +
                            tgt_ + ".t"),
              std::string::npos)
        << x.Output;
    EXPECT_EQ(rows(src_) + " | " + rows(tgt_), "a1 central c1 | a2 b2 c2") << x.Output;
    // A conflict file of one table of the name, of neither creator: whose
    // before images it holds cannot be told either, and it is said so.
    ASSERT_EQ(vym_.Run("extract pgb " + cpy_ + ".t " + home_ + "/before-one.xf").Exit, 0);
    CliRun lone = vym_.Run(apply + "one.xf --rule R");
    EXPECT_EQ(lone.Exit, 1) << lone.Output;
    EXPECT_NE(lone.Output.find("(the conflict resolution file's one table of its name is of none of the creators of "
                               "the file's tables of that name: whose it is cannot be told)"),
              std::string::npos)
        << lone.Output;
    EXPECT_NE(lone.Output.find("conflict resolution file: " + cpy_ + ".t; extract file: " + src_ + ".t, " + tgt_ + ".t"),
              std::string::npos)
        << lone.Output;
    EXPECT_EQ(rows(src_) + " | " + rows(tgt_), "a1 central c1 | a2 b2 c2") << lone.Output;
    // A file of no creator (SQLite's) applied under --creator: the before
    // images of the target's creator are its own.
    HomeSql("target.db", "DROP TABLE IF EXISTS t; CREATE TABLE t (id INTEGER NOT NULL PRIMARY KEY, v VARCHAR(20));"
                         "INSERT INTO t VALUES (1, 'a1x'), (2, 'b1x'), (3, 'c1x');");
    ASSERT_EQ(vym_.Run("extract tgt t " + home_ + "/update-other.xf --action update").Exit, 0);
    ASSERT_NO_FATAL_FAILURE(central());
    CliRun o = vym_.Run("apply " + home_ + "/update-other.xf pg --creator " + src_ + " --conflicts " + home_ +
                        "/before-pg.xf --rule R");
    EXPECT_EQ(o.Exit, 1) << o.Output;
    EXPECT_NE(o.Output.find("row with key id=2: the row was changed in the table too"), std::string::npos) << o.Output;
    EXPECT_EQ(rows(src_) + " | " + rows(tgt_), "a1x central c1x | a2 b2 c2") << o.Output;
    HomeSql("target.db", "DROP TABLE t;");
}

// Beside --compiled every option is kept by the run or refused: the rule
// and the exit are the object's (108, as --mode and --deletes), so is the
// creator (another one refused before anything is applied), and the
// conflict file pairs with the object's checks. An object compiled without
// checks refuses a conflict file, one compiled with them needs it (either
// refused with nothing applied), and with it rejects what the run of the
// file rejects.
TEST_P(AplInvar, ACompiledObjectKeepsItsConflictChecksOrRefuses)
{
    if (IsSkipped())
        return;
    ASSERT_NO_FATAL_FAILURE(Files());
    const std::string plain = home_ + "/plain.apo", checked = home_ + "/checked.apo";
    const std::string before = " --conflicts " + home_ + "/before.xf";
    CentralTarget();
    ASSERT_EQ(vym_.Run(Apply("update.xf") + " --compile " + plain).Exit, 0);
    ASSERT_EQ(vym_.Run(Apply("update.xf") + before + " --rule R --compile " + checked).Exit, 0);
    for (const char* opt : {" --rule R", " --rule A", " --rule X --exit crx.so"}) {
        CliRun x = vym_.Run(Apply("update.xf") + " --compiled " + checked + before + opt);
        EXPECT_EQ(x.Exit, 108) << opt << ": " << x.Output;
        EXPECT_NE(x.Output.find(" excludes --compiled"), std::string::npos) << opt << ": " << x.Output;
    }
    const std::string central = Snapshot();
    struct Refusal {
        std::string Object, Options;
        const char* Says;
    } refusals[] = {
        {plain, before, "it checks no conflicts: a conflict resolution file needs an object compiled with one"},
        {checked, "", "it checks conflicts: the run needs its conflict resolution file"},
    };
    for (const Refusal& r : refusals) {
        CliRun x = vym_.Run(Apply("update.xf") + " --compiled " + r.Object + r.Options);
        EXPECT_EQ(x.Exit, 1) << r.Object << r.Options << ": " << x.Output;
        EXPECT_NE(x.Output.find(r.Says), std::string::npos) << r.Object << r.Options << ": " << x.Output;
        EXPECT_TRUE(Unchanged(central)) << r.Object << r.Options << ": " << x.Output;
    }
    // The creator is the object's: a run that names another is refused, nothing applied.
    CliRun other = vym_.Run("apply " + home_ + "/update.xf " + (pg_ ? "pg" : "tgt") + " --creator other --compiled " + plain);
    EXPECT_EQ(other.Exit, 1) << other.Output;
    // (SQLite keeps no creators: a --creator is refused before the object is read.)
    EXPECT_NE(other.Output.find(pg_ ? "it was compiled for the tables of another creator than the run's"
                                    : "--creator other: the database of TGT keeps no creators"),
              std::string::npos)
        << other.Output;
    EXPECT_TRUE(Unchanged(central)) << other.Output;
    // Kept: the object's rule R rejects row 2 of each table as the run of the file does.
    CliRun run = vym_.Run(Apply("update.xf") + before + " --rule R");
    EXPECT_EQ(run.Exit, 1) << run.Output;
    const std::string ran = Snapshot(false);
    CentralTarget();
    CliRun x = vym_.Run(Apply("update.xf") + " --compiled " + checked + before);
    EXPECT_EQ(x.Exit, 1) << x.Output;
    EXPECT_NE(x.Output.find("row with key id=2: the row was changed in the table too"), std::string::npos) << x.Output;
    EXPECT_TRUE(Unchanged(ran, false)) << x.Output;
}

// Every option `vym apply` accepts has the effect its help gives: each
// case runs a file into the central target with and without the option,
// and the two outcomes must differ as the help says. An option accepted
// and left without effect fails its case.
struct Effect {
    const char* Option;   // as given; BEFORE names the before image, OBJ an object
    const char* File;
    const char* Base;     // the options of both runs
    const char* Says;     // what the help promises
    std::function<bool(const CliRun& without, const CliRun& with, const Counts& p0, const Counts& p1)> Holds;
};

TEST_P(AplInvar, EveryAcceptedOptionHasItsEffect)
{
    if (IsSkipped() || pg_)
        return;   // the options are the command's own: one back end shows them
    ASSERT_NO_FATAL_FAILURE(Files());
    auto changed = [](const CliRun& a, const CliRun& b) { return a.Output != b.Output; };
    const Effect effects[] = {
        {" --mode insert", "insert.xf", "", "a duplicate insert is an error, not an update",
         [](auto&, auto&, const Counts& a, const Counts& b) { return a.Upd == 3 && b.Upd == 0 && b.Errors == 3; }},
        {" --mode update", "insert.xf", "", "insert rows are refused",
         [](auto&, auto&, const Counts& a, const Counts& b) { return a.Ins == 1 && b.Ins == 0; }},
        {" --deletes", "delete.xf", "", "delete rows are applied",
         [](auto&, auto&, const Counts& a, const Counts& b) { return a.Del == 0 && b.Del > 0; }},
        {" --delete-all", "insert.xf", "", "the flagged tables are emptied first: no duplicate, row 5 gone",
         [](auto&, auto&, const Counts& a, const Counts& b) { return a.Upd == 3 && b.Ins == 4 && b.Upd == 0; }},
        {" --conflicts BEFORE", "update.xf", "", "row 2, changed in the target, rejected (rule R)",
         [](auto&, auto&, const Counts& a, const Counts& b) { return a.Errors == 0 && b.Errors == 1; }},
        {" --rule A", "update.xf", " --conflicts BEFORE", "the conflict applied",
         [](auto&, auto&, const Counts& a, const Counts& b) { return a.Errors == 1 && b.Errors == 0 && b.Upd == 3; }},
        {" --error-limit 1", "insert.xf", " --mode insert", "the run stops at its first error row",
         [](auto&, auto&, const Counts& a, const Counts& b) { return a.Unprocessed == 0 && b.Unprocessed > 0; }},
        {" --validate-only", "insert.xf", "", "nothing applied",
         [](const CliRun& a, const CliRun& b, auto&, auto&) {
             return a.Output.find("nothing applied") == std::string::npos &&
                    b.Output.find("(a trial, rolled back: nothing applied)") != std::string::npos;
         }},
        {" --compile OBJ", "insert.xf", "", "the object written, nothing applied",
         [](const CliRun&, const CliRun& b, const Counts& a, const Counts& p) {
             return a.Ins == 1 && p.Ins == -1 && b.Output.find("apply: compiled object ") != std::string::npos;
         }},
        // With the run's options: row 1, the stopped run's error, not tried again; the restart's
        // limit counts its own error rows and stops it at row 2, one row further on.
        {" --restart", "insert.xf", " --mode insert --error-limit 1", "the rows before the stop not applied again",
         [](auto&, auto&, const Counts& a, const Counts& b) {
             return a.Errors == 1 && b.Errors == 1 && b.Unprocessed == a.Unprocessed - 1;
         }},
        // The exit (scripted in APLCR_SCRIPT) answers 1: apply the conflict.
        // After the same stopped run: applied from its first row again, stopped at the same row.
        {" --start-over", "insert.xf", " --mode insert --error-limit 1", "the file applied from its first row again",
         [](const CliRun&, const CliRun& b, const Counts& a, const Counts& p) {
             return a.Errors == 1 && p.Errors == 1 && p.Unprocessed == a.Unprocessed &&
                    b.Output.find("vym: --start-over: ") != std::string::npos;
         }},
        {" --rule X --exit crx", "update.xf", " --conflicts BEFORE", "the exit decides: row 2 applied",
         [](auto&, auto&, const Counts& a, const Counts& b) { return a.Errors == 1 && b.Errors == 0 && b.Upd == 3; }},
        {" --force", "insert.xf", " --compile KEPT", "an existing object replaced",
         [](const CliRun& a, const CliRun& b, auto&, auto&) { return a.Exit == 1 && b.Exit == 0; }},
    };
    // The conflict exit in the exit folder, and an object --force replaces.
    ASSERT_TRUE(std::filesystem::create_directory(home_ + "/exits"));
    std::filesystem::copy_file(APL_CREXIT_PATH, home_ + "/exits/crx.so");
    std::ofstream(home_ + "/kept.apo") << "an object of the user's";
    for (const Effect& e : effects) {
        SCOPED_TRACE(std::string(e.Option) + ": " + e.Says);
        auto named = [&](std::string opts) {
            for (const auto& [from, to] : {std::pair<std::string, std::string>{"BEFORE", home_ + "/before.xf"},
                                           {"OBJ", home_ + "/effect.apo --force"}, {"KEPT", home_ + "/kept.apo"}})
                if (const size_t at = opts.find(from); at != std::string::npos)
                    opts.replace(at, from.size(), to);
            return opts;
        };
        CentralTarget();
        CliRun without = vym_.Run(Apply(e.File) + named(e.Base));
        CentralTarget();
        if (std::string(e.Option) == " --restart" || std::string(e.Option) == " --start-over")   // after the same stopped run
            vym_.Run(Apply(e.File) + named(e.Base));
        // A vym of its own: the exit's script reaches only a process started after it is set.
        setenv("APLCR_SCRIPT", "1,1,1,1", 1);
        CliRun with = RunVym(home_, Apply(e.File) + named(e.Base) + named(e.Option));
        unsetenv("APLCR_SCRIPT");
        EXPECT_TRUE(changed(without, with)) << with.Output;
        EXPECT_TRUE(e.Holds(without, with, CountsOf(without.Output, "parent"), CountsOf(with.Output, "parent")))
            << "without:\n" << without.Output << "with:\n" << with.Output;
    }
    // --commit-every: the run commits after every row (the commits counted by aplkillat).
    const std::string log = home_ + "/commits.log";
    auto commits = [&](const std::string& more) {
        std::filesystem::remove(log);
        CentralTarget();
        RunCommand(Killat("APLKILL_LOG=" + ShellWord(log)) + ShellWord(VYM_CLI_PATH) + " --home " + ShellWord(home_) +
                   " " + Apply("insert.xf") + more);
        const std::string lines = ReadText(log);
        return std::count(lines.begin(), lines.end(), '\n');
    };
    EXPECT_GT(commits(" --commit-every 1"), commits("") + 4);
}

// The long options `vym apply --help` lists, as the parser holds them.
std::vector<std::string> HelpOptions(const std::string& help)
{
    std::vector<std::string> out;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find_first_not_of(' ');
        if (at != std::string::npos && at > 0 && line.compare(at, 2, "--") == 0)
            out.push_back(line.substr(at, line.find_first_of(" ,", at) - at));
    }
    return out;
}

// What --compile and --compiled do with each option beside them: 0 kept,
// 1 refused before anything is applied (by apply: the object decides; or
// by the target), 107 or 108 refused by the parser; `Effect` (beside --compiled, when kept) how the run with it
// differs from the run without.
struct Beside {
    const char* Option;   // as given
    int Compile, Compiled;
    std::function<bool(const Counts& without, const Counts& with)> Effect;
};

// Every option `vym apply --help` lists is kept beside --compile and
// beside --compiled, with its effect, or refused: none is accepted and
// dropped. A new option fails the test until it is placed in the table.
// A restart holds to the run's conflict exit by the library it loads: a
// name without a dot loads NAME.so, so "crx" and "crx.so" are one exit and
// the restart goes on; another library is another rule, refused by name.
TEST_P(AplInvar, ARestartKnowsAnExitByTheLibraryItLoads)
{
    if (IsSkipped() || pg_)
        return;   // the options are the command's own: one back end shows them
    ASSERT_NO_FATAL_FAILURE(Files());
    ASSERT_TRUE(std::filesystem::create_directory(home_ + "/exits"));
    std::filesystem::copy_file(APL_CREXIT_PATH, home_ + "/exits/crx.so");
    std::filesystem::copy_file(APL_CREXIT_PATH, home_ + "/exits/other.so");
    const std::string opts = " --conflicts " + home_ + "/before.xf --rule X --commit-every 1";
    // The exit rejects every conflict (2): the run stops at its first error row.
    setenv("APLCR_SCRIPT", "2,2,2,2", 1);
    CentralTarget();
    const CliRun ran = RunVym(home_, Apply("update.xf") + opts + " --exit crx --error-limit 1");
    unsetenv("APLCR_SCRIPT");
    ASSERT_EQ(ran.Exit, 1) << ran.Output;
    const CliRun other = RunVym(home_, Apply("update.xf") + opts + " --exit other --restart");
    EXPECT_EQ(other.Exit, 1) << other.Output;
    EXPECT_NE(other.Output.find("refused, nothing applied"), std::string::npos) << other.Output;
    EXPECT_NE(other.Output.find("--exit other.so (the run's: crx.so)"), std::string::npos) << other.Output;
    const CliRun same = RunVym(home_, Apply("update.xf") + opts + " --exit crx.so --restart");
    EXPECT_EQ(same.Output.find("refused"), std::string::npos) << same.Output;
    EXPECT_NE(same.Output.find("already applied by the run of"), std::string::npos) << same.Output;
}

TEST_P(AplInvar, EveryOptionBesideACompiledObjectIsKeptOrRefused)
{
    if (IsSkipped() || pg_)
        return;   // the options are the command's own: one back end shows them
    ASSERT_NO_FATAL_FAILURE(Files());
    const Beside table[] = {
        {" --mode update", 0, 108, nullptr},
        {" --deletes", 0, 108, nullptr},
        {" --creator other", 1, 1, nullptr},   // SQLite keeps no creators (PostgreSQL's: every test of it)
        {" --commit-every 1", 108, 0, nullptr},   // its effect: EveryAcceptedOptionHasItsEffect's commits
        {" --error-limit 1", 108, 0, [](const Counts& a, const Counts& b) { return a.Unprocessed == 0 && b.Unprocessed > 0; }},
        {" --restart", 108, 0, [](const Counts& a, const Counts& b) { return a.Errors == 3 && b.Errors == 2; }},
        {" --start-over", 108, 0, nullptr},
        {" --delete-all", 108, 0, [](const Counts& a, const Counts& b) { return a.Errors == 3 && b.Ins == 4 && b.Errors == 0; }},
        {" --truncate", 107, 107, nullptr},   // needs --delete-all
        {" --conflicts BEFORE", 0, 1, nullptr},
        {" --conflicts BEFORE --rule A", 0, 108, nullptr},
        {" --exit crx", 107, 107, nullptr},   // needs --conflicts (beside --compiled: 108, tested above)
        {" --validate-only", 108, 108, nullptr},
        {" --compile OBJ2", -1, 108, nullptr},   // -1: the option itself
        {" --compiled OBJ", 108, -1, nullptr},
        {" --force", 0, 107, nullptr},
    };
    std::vector<std::string> placed;
    for (const Beside& b : table) {
        const std::string given = b.Option, last = given.substr(given.rfind(" --") + 1);
        placed.push_back(last.substr(0, last.find(' ')));
    }
    for (const std::string& o : HelpOptions(vym_.Run("apply --help").Output))
        EXPECT_NE(std::find(placed.begin(), placed.end(), o), placed.end()) << o << " is not placed";
    const std::string obj = home_ + "/insert.apo", obj2 = home_ + "/beside.apo";
    auto named = [&](std::string opts) {
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"BEFORE", home_ + "/before.xf"},
                                       {"OBJ2", obj2}, {"OBJ", obj}})
            if (const size_t at = opts.find(from); at != std::string::npos)
                opts.replace(at, from.size(), to);
        return opts;
    };
    CentralTarget();
    ASSERT_EQ(vym_.Run(Apply("insert.xf") + " --mode insert --compile " + obj).Exit, 0);
    const std::string central = Snapshot(false);
    for (const Beside& b : table) {
        SCOPED_TRACE(b.Option);
        std::filesystem::remove(obj2);
        if (b.Compile != -1) {
            CliRun c = vym_.Run(Apply("insert.xf") + named(b.Option) + " --compile " + obj2);
            EXPECT_EQ(c.Exit, b.Compile) << c.Output;
            EXPECT_EQ(std::filesystem::exists(obj2), b.Compile == 0) << c.Output;
            EXPECT_TRUE(Unchanged(central, false)) << c.Output;
        }
        if (b.Compiled == -1)
            continue;
        const std::string run = Apply("insert.xf") + " --compiled " + obj;
        if (std::string(b.Option) == " --restart")   // after a stopped run
            vym_.Run(run + " --error-limit 1");
        CliRun x = vym_.Run(run + named(b.Option));
        const bool refused = x.Exit == 1 && (x.Output.find("(Compiled Object)") != std::string::npos ||
                                             x.Output.find("refused, nothing applied") != std::string::npos);
        EXPECT_EQ(x.Exit > 1 ? x.Exit : refused ? 1 : 0, b.Compiled) << x.Output;
        if (b.Compiled != 0)
            EXPECT_TRUE(Unchanged(central, false)) << x.Output;
        if (b.Effect) {
            CentralTarget();
            CliRun without = vym_.Run(run);
            EXPECT_TRUE(b.Effect(CountsOf(without.Output, "parent"), CountsOf(x.Output, "parent")))
                << "without:\n" << without.Output << "with:\n" << x.Output;
        }
        CentralTarget();
    }
}

// A kill -9 of `vym apply` at a commit of its connections, made by the
// preloaded aplkillat: before the commit is made or once it is.
struct Kill {
    bool Before;
    int Commit;
};

constexpr int kKillRows = 45;        // of each table
constexpr int kKillCommitEvery = 3;  // rows
constexpr int kKillRounds = 3;
// A run's commits: the journal emptied of the file's earlier runs, one
// every 3 rows and one at the end of each table, the end of the run.
constexpr int kKillCommits = 2 + 2 * (kKillRows / kKillCommitEvery + 1);

class AplInvarKills : public AplInvar {
protected:
    void SetUp() override
    {
        AplInvar::SetUp();
        if (IsSkipped())
            return;
        FillSource(kKillRows);
        MakeTables(Tgt);
        ASSERT_NO_FATAL_FAILURE(Extract(Alias(), Src, "rows.xf"));
    }
    // `vym apply` of rows.xf, --mode insert, killed as `kill` says (none: not killed).
    CliRun ApplyRows(const std::string& more, const Kill* kill)
    {
        const std::string env =
            kill ? Killat(std::string("APLKILL_") + (kill->Before ? "BEFORE=" : "AFTER=") + std::to_string(kill->Commit))
                 : "";
        return RunCommand(env + ShellWord(VYM_CLI_PATH) + " --home " + ShellWord(home_) + " " + Apply("rows.xf") +
                          " --mode insert --commit-every " + std::to_string(kKillCommitEvery) + more);
    }
    // One round from an empty target: the run killed at kills[0], each of
    // its restarts at the next, then a restart left to end. The target's
    // tables, the trigger's among them, hold what one uninterrupted run
    // leaves, and the restart's counts are the rows it applied itself.
    void Round(const std::vector<Kill>& kills)
    {
        Sql(Tgt, "DELETE FROM T.child; DELETE FROM T.parent; DELETE FROM T.audit");
        std::string said;
        bool ended = false;
        bool unforgotten = true;   // no attempt of this round has committed yet
        for (size_t k = 0; k < kills.size() && !ended; ++k) {
            const Kill& kill = kills[k];
            said += std::string(k ? ", restart" : "run") + " killed " + (kill.Before ? "before" : "after") +
                    " commit " + std::to_string(kill.Commit);
            CliRun x = ApplyRows(k ? " --restart" : "", &kill);
            // A run that ended before its kill point, or was killed once it
            // recorded its end, leaves nothing to restart (a restart would
            // start over). Killed before its first commit, a run (or a
            // restart that started over) has not yet forgotten the end of
            // the round before.
            unforgotten = unforgotten && kill.Before && kill.Commit == 1;
            ended = x.Exit == 0 || (!unforgotten && RunEnded(home_ + "/rows.xf"));
            ASSERT_TRUE(ended || x.Exit != 1) << said << ": " << x.Output;
        }
        SCOPED_TRACE(said);
        if (ended) {
            EXPECT_TRUE(Unchanged(once_, false));
            return;
        }
        CliRun r = ApplyRows(" --restart", nullptr);
        EXPECT_EQ(r.Exit, 0) << r.Output;
        EXPECT_TRUE(Unchanged(once_, false)) << r.Output;
        const Restarted rs = RestartedOf(r.Output);
        const Counts p = CountsOf(r.Output, pg_ ? tgt_ + ".parent" : "parent");
        const Counts c = CountsOf(r.Output, pg_ ? tgt_ + ".child" : "child");
        const int own = rs.Applied == -1 ? 2 * kKillRows : rs.Applied;
        if (rs.Applied != -1) {
            EXPECT_EQ(rs.Applied + rs.Before, 2 * kKillRows) << r.Output;
        }
        if (own > 0) {
            EXPECT_EQ(p.Ins + c.Ins, own) << r.Output;
        }
        EXPECT_EQ(p.Errors + c.Errors, own > 0 ? 0 : -2) << r.Output;
    }

    std::string once_;   // the target after one uninterrupted run (its snapshot)
};

// A journal that lost records of the file's runs (emptied or dropped by
// something else while a restart ran, and made again by the restart's
// next write) holds only the restart's records: the rows the run before
// committed would be applied again. The next restart refuses the point,
// saying so, and changes nothing.
TEST_P(AplInvarKills, ARestartRefusesAJournalThatLostRecords)
{
    if (IsSkipped())
        return;
    // The run's commits of the parent rows are numbered 0 to 10, its restart's 11 on.
    const Kill run{false, 12}, restart{false, 3};
    ASSERT_EQ(ApplyRows("", &run).Exit, 137);
    ASSERT_EQ(ApplyRows(" --restart", &restart).Exit, 137);
    const std::string lost = "DELETE FROM vym_xfm_journal WHERE tbl >= 0 AND seq < 11 AND file_name = '" +
                             std::filesystem::canonical(home_ + "/rows.xf").string() + "'";
    if (pg_) {
        ASSERT_EQ(Exec(lost), 0) << Edata().ErrMsg;
        ASSERT_EQ(rdb->RDBCommitConn(td, conn_), 0);
    } else {
        HomeSql("target.db", lost);
    }
    const std::string before = Snapshot();
    CliRun r = ApplyRows(" --restart", nullptr);
    EXPECT_EQ(r.Exit, 1) << r.Output;
    EXPECT_NE(r.Output.find("the status journal lost records of this file's runs"), std::string::npos) << r.Output;
    EXPECT_EQ(RestartedOf(r.Output).Applied, -1) << r.Output;
    EXPECT_TRUE(Unchanged(before)) << r.Output;
}

// The sequence of kills a review found applying committed rows again on
// PostgreSQL (the run killed after its 12th commit, its restart after 3
// more), then random sequences of one to three kills (the run, then its
// restarts, each killed at a random commit): each ends as one
// uninterrupted run.
TEST_P(AplInvarKills, KilledRunsAndRestartsEndAsOneRun)
{
    if (IsSkipped())
        return;
    CliRun one = ApplyRows("", nullptr);
    ASSERT_EQ(one.Exit, 0) << one.Output;
    once_ = Snapshot(false);
    ASSERT_NO_FATAL_FAILURE(Round({{false, 12}, {false, 3}}));
    // APLINVAR_SEED repeats a sequence a failure named.
    const char* given = std::getenv("APLINVAR_SEED");
    const unsigned s = given ? static_cast<unsigned>(std::stoul(given)) : std::random_device{}();
    std::mt19937 rnd(s);
    SCOPED_TRACE("seed " + std::to_string(s));
    for (int round = 0; round < kKillRounds; ++round) {
        std::vector<Kill> kills(1 + rnd() % 3);
        for (Kill& k : kills)
            k = {rnd() % 2 == 0, 1 + static_cast<int>(rnd() % kKillCommits)};
        ASSERT_NO_FATAL_FAILURE(Round(kills));
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, AplInvar, ::testing::Values("sqlite", "pg"));
INSTANTIATE_TEST_SUITE_P(Backends, AplInvarKills, ::testing::Values("sqlite", "pg"));

}  // namespace aplinvar
