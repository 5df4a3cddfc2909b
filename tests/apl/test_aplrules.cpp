// `vym apply --conflicts` by its rules: update, delete and duplicate insert
// rows whose target rows were changed since the before image, left as they
// were, or are gone (a text holding a NUL changed after it, a long value
// changed in its last byte among them), under rule A, R and X with an exit
// answering apply, reject or abort; --exit without rule X refused; the
// update rows of a table whose every column is in its key; --validate-only
// on files a run would refuse in part. SQLite, and PostgreSQL with VYM_PG.
#include "aplcounts.h"
#include "apldbfix.h"
#include "clirun.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

// The rows of t: key, a text v and n. Each key stands for one state of the
// target row when the file arrives: 1 and 5 left as they were (5 holding a
// NUL), 2, 4 and 6 changed (4 after its NUL, 6 in the last of its 100,000
// bytes), 3 gone.
const std::set<int> kChanged = {2, 4, 6};
const int kGone = 3;
const std::set<int> kNulRows = {4, 5};   // SQLite only: PostgreSQL's text holds no NUL

class AplRules : public AplDbParamTest {
protected:
    HomeSession vym_{home_};   // the commands without an exit's script, in one vym
    void SetUp() override
    {
        AplDbParamTest::SetUp();
        if (IsSkipped())
            return;
        AddLiteTarget();
        if (pg_) {
            ASSERT_EQ(rdb->RDBGethConn("PG", &conn_), 0);
            src_ = Own("aplrsrc");
            tgt_ = Own("aplrtgt");
            Drop();
            for (const std::string& sch : {src_, tgt_})
                ASSERT_EQ(Exec("CREATE SCHEMA " + sch), 0) << Edata().ErrMsg;
            ASSERT_EQ(rdb->RDBCommitConn(td, conn_), 0);
        }
        ASSERT_EQ(mkdir((home_ + "/exits").c_str(), 0700), 0);
        std::filesystem::copy_file(APL_CREXIT_PATH, home_ + "/exits/crx.so");
    }
    void Drop() override
    {
        for (const std::string& sch : {src_, tgt_})
            Exec("DROP SCHEMA IF EXISTS " + sch + " CASCADE");
        rdb->RDBCommitConn(td, conn_);
    }
    // SQL run in the source (extracted from) or the target (applied to).
    void Source(const std::string& sql) { Run(true, sql); }
    void Target(const std::string& sql) { Run(false, sql); }
    void Run(bool source, const std::string& sql)
    {
        if (!pg_) {
            HomeSql(source ? "lite.db" : "target.db", Named(sql, ""));
            return;
        }
        ASSERT_EQ(Exec(Named(sql, (source ? src_ : tgt_) + ".")), 0) << sql << ": " << Edata().ErrMsg;
        ASSERT_EQ(rdb->RDBCommitConn(td, conn_), 0);
    }
    std::string Nul(const char* a, const char* b) const
    {
        return std::string("'") + a + "' || char(0) || '" + b + "'";
    }
    std::string Long(int n, const char* last = "") const
    {
        const std::string xs = pg_ ? "repeat('x', " + std::to_string(n) + ")"
                                   : "printf('%.*c', " + std::to_string(n) + ", 'x')";
        return last[0] ? xs + " || '" + last + "'" : xs;
    }
    std::set<int> Present() const
    {
        std::set<int> ids = {1, 2, 3, 6};
        if (!pg_)
            ids.insert(kNulRows.begin(), kNulRows.end());
        return ids;
    }
    // The table t with its rows as the before image has them.
    void Fill(bool source, const std::string& table)
    {
        Run(source, "CREATE TABLE T." + table + " (id INTEGER NOT NULL PRIMARY KEY, v TEXT, n INTEGER)");
        std::string rows = "(1, 'a', 1), (2, 'b', 2), (3, 'c', 3), (6, " + Long(100000) + ", 6)";
        if (!pg_)
            rows += ", (4, " + Nul("b", "c") + ", 4), (5, " + Nul("b", "c") + ", 5)";
        Run(source, "INSERT INTO T." + table + " VALUES " + rows);
    }
    // The target as the central site left it since the before image.
    void CentralTarget()
    {
        if (pg_)
            Target("DROP TABLE IF EXISTS T.t");
        else
            unlink((home_ + "/target.db").c_str());
        Fill(false, "t");
        Target("UPDATE T.t SET v = 'central' WHERE id = 2");
        Target("DELETE FROM T.t WHERE id = 3");
        Target("UPDATE T.t SET v = " + Long(99999, "y") + " WHERE id = 6");
        if (!pg_)
            Target("UPDATE T.t SET v = " + Nul("b", "X") + " WHERE id = 4");
    }
    // The target's rows as "id:n ..." in key order are `rows`.
    void ExpectRows(const std::string& rows, const std::string& what)
    {
        if (pg_) {
            EXPECT_EQ(PgHolds("(SELECT COALESCE(string_agg(id || ':' || n, ' ' ORDER BY id), '') FROM " + tgt_ +
                              ".t) = '" + rows + "'"),
                      0)
                << what;
            return;
        }
        sqlite3* h = nullptr;
        EXPECT_EQ(sqlite3_open((home_ + "/target.db").c_str(), &h), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(h, "SELECT id, n FROM t ORDER BY id", -1, &st, nullptr), SQLITE_OK);
        std::string out;
        while (st && sqlite3_step(st) == SQLITE_ROW)
            out += (out.empty() ? "" : " ") + std::to_string(sqlite3_column_int(st, 0)) + ":" +
                   std::to_string(sqlite3_column_int(st, 1));
        sqlite3_finalize(st);
        sqlite3_close(h);
        EXPECT_EQ(out, rows) << what;
    }
    std::string Apply(const std::string& file) const
    {
        return "apply " + home_ + "/" + file + (pg_ ? " pg --creator " + tgt_ : " tgt");
    }
    std::string Extract(const std::string& file, const std::string& more = "", const std::string& table = "t") const
    {
        return "extract " + (pg_ ? "pg " + src_ + "." : std::string("db ")) + table + " " + home_ + "/" + file + more;
    }
    std::string Table(const char* name = "t") const { return pg_ ? tgt_ + "." + name : name; }
    // The before image of t, then its rows changed by the remote site (n
    // times 10) as update, delete and insert files.
    void Files()
    {
        Fill(true, "t");
        ASSERT_EQ(vym_.Run(Extract("before.xf")).Exit, 0);
        Source("UPDATE T.t SET n = n * 10");
        for (const char* kind : {"update", "delete", "insert"})
            ASSERT_EQ(vym_.Run(Extract(std::string(kind) + ".xf", std::string(" --action ") + kind)).Exit, 0);
    }
    // `table` of the target holds `n` rows.
    void ExpectCount(const std::string& table, int n, const std::string& what)
    {
        if (pg_) {
            EXPECT_EQ(PgHolds("(SELECT count(*) FROM " + tgt_ + "." + table + ") = " + std::to_string(n)), 0) << what;
            return;
        }
        sqlite3* h = nullptr;
        EXPECT_EQ(sqlite3_open((home_ + "/target.db").c_str(), &h), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(h, ("SELECT count(*) FROM " + table).c_str(), -1, &st, nullptr), SQLITE_OK);
        EXPECT_EQ(st && sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1, n) << what;
        sqlite3_finalize(st);
        sqlite3_close(h);
    }

    std::string src_, tgt_;
};

// How a conflict is decided: the rule and, for X, the exit's answer.
struct Decision {
    const char* rule;
    const char* script;   // APLCR_SCRIPT, or ""
    bool applies, aborts;
};

std::string Join(const std::vector<std::string>& parts)
{
    std::string out;
    for (const std::string& p : parts)
        out += (out.empty() ? "" : " ") + p;
    return out;
}

int Lines(const std::string& text, const std::string& start)
{
    int n = 0;
    for (size_t at = text.find(start); at != std::string::npos; at = text.find(start, at + 1))
        ++n;
    return n;
}

// Every rule on update, delete and duplicate insert rows of every target
// state. An update or delete of a row the target changed too is a
// conflict: applied (A, or the exit's 1), rejected as an error row (R, or
// the exit's 2), or the end of the run (the exit's 3; the rows before it
// stay). A row the target left as it was is applied, one gone is not found.
// A duplicate insert updates its row unchecked: an insert has no before
// image, so no rule applies and the exit is never called.
TEST_P(AplRules, ConflictsByRuleKindAndTargetState)
{
    if (IsSkipped())
        return;
    ASSERT_NO_FATAL_FAILURE(Files());
    const std::set<int> present = Present();

    const Decision decisions[] = {{"A", "", true, false},
                                  {"R", "", false, false},
                                  {"X", "1", true, false},
                                  {"X", "2", false, false},
                                  {"X", "3", false, true}};
    for (const char* kind : {"update", "delete", "insert"}) {
        const std::string k = kind;
        for (const Decision& d : decisions) {
            const std::string what = k + " rows, rule " + d.rule + (d.script[0] ? " answering " : "") + d.script;
            // What the target holds afterwards, and the counts.
            std::vector<std::string> rows;
            int ins = 0, upd = 0, del = 0, notFound = 0, errors = 0, exitCalls = 0, exitCode = 0;
            if (k == "insert") {
                for (int id : present)
                    rows.push_back(std::to_string(id) + ":" + std::to_string(id * 10));
                ins = 1, upd = static_cast<int>(present.size()) - 1;
            } else {
                bool stopped = false;
                for (int id : present) {
                    if (id == kGone) {
                        notFound += stopped ? 0 : 1;
                        continue;
                    }
                    const bool conflict = kChanged.count(id) != 0;
                    if (conflict && !stopped && d.script[0])
                        ++exitCalls;
                    if (conflict && d.aborts)
                        stopped = true;
                    const bool applied = !stopped && (!conflict || d.applies);
                    if (conflict && !applied && !stopped)
                        ++errors;
                    (k == "update" ? upd : del) += applied ? 1 : 0;
                    if (k == "update" || !applied)
                        rows.push_back(std::to_string(id) + ":" + std::to_string(applied ? id * 10 : id));
                }
                exitCode = errors || d.aborts ? 1 : 0;
            }
            CentralTarget();
            const std::string args =
                Apply(k + ".xf") + (k == "update" ? " --mode update" : k == "delete" ? " --deletes" : "") +
                " --conflicts " + home_ + "/before.xf --rule " + d.rule + (d.rule[0] == 'X' ? " --exit crx" : "");
            // the exit's script reaches only a vym started after it is set
            if (d.script[0])
                setenv("APLCR_SCRIPT", d.script, 1);
            const CliRun r = d.script[0] ? RunVym(home_, args) : vym_.Run(args);
            unsetenv("APLCR_SCRIPT");
            EXPECT_EQ(r.Exit, exitCode) << what << "\n" << r.Output;
            ExpectRows(Join(rows), what + "\n" + r.Output);
            // the exit's row calls (function code 1 or 2), its end calls aside
            EXPECT_EQ(Lines(r.Output, "vym: exit CREXIT: fc=1 ") + Lines(r.Output, "vym: exit CREXIT: fc=2 "), exitCalls)
                << what << "\n" << r.Output;
            if (d.aborts && k != "insert") {
                EXPECT_NE(r.Output.find("code 16526"), std::string::npos) << what << "\n" << r.Output;
                continue;   // an abort counts what it committed: the rows before the conflict
            }
            const Counts n = CountsOf(r.Output, Table());
            EXPECT_EQ(n.Ins, ins) << what << "\n" << r.Output;
            EXPECT_EQ(n.Upd, upd) << what << "\n" << r.Output;
            EXPECT_EQ(n.Del, del) << what << "\n" << r.Output;
            EXPECT_EQ(n.NotFound, notFound) << what << "\n" << r.Output;
            EXPECT_EQ(n.Errors, errors) << what << "\n" << r.Output;
            EXPECT_EQ(Lines(r.Output, "the row was changed in the table too and the table's conflict rule rejects it"),
                      errors)
                << what << "\n" << r.Output;
        }
    }
}

// The conflict exit is called under rule X only: --exit with another rule
// is refused before anything is applied.
TEST_P(AplRules, ExitNeedsRuleX)
{
    if (IsSkipped() || pg_)
        return;
    ASSERT_NO_FATAL_FAILURE(Files());
    CentralTarget();
    for (const char* rule : {" --rule A", " --rule R", ""}) {
        const CliRun r = vym_.Run(Apply("update.xf") + " --mode update --conflicts " + home_ + "/before.xf --exit crx" + rule);
        EXPECT_EQ(r.Exit, 107) << rule << "\n" << r.Output;
        EXPECT_NE(r.Output.find("vym: --exit needs --rule X: rule "), std::string::npos) << rule << "\n" << r.Output;
        ExpectRows("1:1 2:2 4:4 5:5 6:6", rule);
    }
}

// A table whose every column is in its key has nothing an update row could
// change: each update row is an error row saying so, in every mode that
// allows updates, and the table stays as it was.
TEST_P(AplRules, UpdateRowsOfAnAllKeyTable)
{
    if (IsSkipped())
        return;
    for (bool source : {true, false})
        Run(source, "CREATE TABLE T.pt (a INTEGER NOT NULL, b INTEGER NOT NULL, PRIMARY KEY (a, b));"
                    "INSERT INTO T.pt VALUES (1, 1), (1, 2)");
    ASSERT_EQ(vym_.Run(Extract("pt.xf", " --action update", "pt")).Exit, 0);
    for (const char* mode : {"update", "both"}) {
        const CliRun r = vym_.Run(Apply("pt.xf") + " --mode " + mode);
        EXPECT_EQ(r.Exit, 1) << mode << "\n" << r.Output;
        const Counts n = CountsOf(r.Output, Table("pt"));
        EXPECT_EQ(n.Upd, 0) << mode << "\n" << r.Output;
        EXPECT_EQ(n.Errors, 2) << mode << "\n" << r.Output;
        EXPECT_EQ(Lines(r.Output, ": the table has no column outside its key to update"), 2) << mode << "\n" << r.Output;
        ExpectCount("pt", 2, mode);
    }
}

// The lines a run says of its rows in error and of its counts.
std::string Said(const std::string& output, const std::string& table)
{
    std::string out;
    size_t at = 0;
    for (size_t end; (end = output.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = output.substr(at, end - at);
        if (line.rfind("vym: " + table + " row", 0) == 0 || line.rfind(table + " ", 0) == 0)
            out += line + "\n";
    }
    return out;
}

// --validate-only on each file a run refuses in part: the rows a run would
// refuse are said as the run says them, with the run's counts and exit
// status, and the target is left as it was. A file every row of which
// applies validates, exit 0.
TEST_P(AplRules, ValidateOnlySaysWhatARunWouldRefuse)
{
    if (IsSkipped())
        return;
    struct Case {
        const char* what;
        const char* target;   // the target table's columns
        int held;             // of the source's rows 1 to 3, how many the target holds first
        const char* action;
        const char* args;
        int exit;
    };
    const Case cases[] = {
        {"a NOT NULL column the file lacks", "id INTEGER NOT NULL PRIMARY KEY, w VARCHAR(20), z INTEGER NOT NULL", 0,
         "insert", "", 1},
        {"deletes without --deletes", "id INTEGER NOT NULL PRIMARY KEY, w VARCHAR(20)", 3, "delete", "", 1},
        {"duplicates under --mode insert", "id INTEGER NOT NULL PRIMARY KEY, w VARCHAR(20)", 1, "insert",
         "--mode insert", 1},
        {"updates under --mode insert", "id INTEGER NOT NULL PRIMARY KEY, w VARCHAR(20)", 3, "update",
         "--mode insert", 1},
        {"a value too long", "id INTEGER NOT NULL PRIMARY KEY, w VARCHAR(5)", 0, "insert", "", 1},
        {"every row applies", "id INTEGER NOT NULL PRIMARY KEY, w VARCHAR(20)", 1, "insert", "", 0},
    };
    Source("CREATE TABLE T.s (id INTEGER NOT NULL PRIMARY KEY, w VARCHAR(20));"
           "INSERT INTO T.s VALUES (1, 'ok'), (2, 'far too long'), (3, 'x')");
    for (const Case& c : cases) {
        const std::string file = "s" + std::to_string(&c - cases) + ".xf";
        ASSERT_EQ(vym_.Run(Extract(file, std::string(" --action ") + c.action, "s")).Exit, 0) << c.what;
        auto reset = [&] {
            if (pg_)
                Target("DROP TABLE IF EXISTS T.s");
            Target(std::string(pg_ ? "" : "DROP TABLE IF EXISTS T.s;") + "CREATE TABLE T.s (" + c.target + ")");
            const std::string held[] = {"(1, 'ok'", "(2, 'far'", "(3, 'x'"};
            const bool z = std::string(c.target).find(" z ") != std::string::npos;
            for (int i = 0; i < c.held; ++i)
                Target("INSERT INTO T.s VALUES " + held[i] + (z ? ", 0)" : ")"));
        };
        reset();
        const std::string args = Apply(file) + (c.args[0] ? " " : "") + c.args;
        const CliRun trial = vym_.Run(args + " --validate-only");
        ExpectCount("s", c.held, c.what);
        const CliRun run = vym_.Run(args);
        EXPECT_EQ(trial.Exit, c.exit) << c.what << "\n" << trial.Output;
        EXPECT_EQ(run.Exit, c.exit) << c.what << "\n" << run.Output;
        EXPECT_EQ(Said(trial.Output, Table("s")), Said(run.Output, Table("s"))) << c.what;
        EXPECT_NE(Said(trial.Output, Table("s")), "") << c.what << "\n" << trial.Output;
        const std::string verdict = c.exit ? "would fail as above (a trial, rolled back: nothing applied)"
                                           : "validates against";
        EXPECT_NE(trial.Output.find(verdict), std::string::npos) << c.what << "\n" << trial.Output;
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, AplRules, ::testing::Values("sqlite", "pg"));

}  // namespace
