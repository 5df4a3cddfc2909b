// `vym apply --restart` after a run of the file killed (kill -9) at each
// point of its work, the run following an earlier one of the same file that
// ended, the target emptied between: a restart resumes the run that was
// killed, never the one that ended. And after the file was moved, copied or
// extracted again in its place: its restart is refused, nothing applied
// (the killed run's committed rows would be applied again), going on from
// the run under its own path where that file is there; --start-over applies
// it from its first row. A run without --restart over the killed run's
// committed rows is refused too, proposing the restart. Each kill is made at a chosen commit of the run's connections
// by a library preloaded into `vym` (aplkillat), the same point every time.
#include "aplcounts.h"
#include "apldbfix.h"
#include "clirun.h"

#include <cctype>
#include <filesystem>
#include <string>

namespace aplrerun {

constexpr int kRerunRows = 250;          // of each table
constexpr int kRerunCommitEvery = 100;   // rows

// A kill: at the nth commit of a run, before it is made or once it is.
struct Kill {
    const char* When = nullptr;   // "BEFORE" or "AFTER"; null: no kill
    int Commit = 0;
};

// What becomes of the file between the killed run and the restart.
enum class Change { None, Moved, Copied, Linked, Extracted };

class AplRerun : public AplDbTest {
protected:
    void SetUp() override
    {
        AplDbTest::SetUp();
        AddLiteTarget();
        std::string sql = "BEGIN;" + Schema();
        for (int i = 1; i <= kRerunRows; ++i) {
            const std::string n = std::to_string(i);
            sql += "INSERT INTO parent VALUES (" + n + ", 'p" + n + "');";
            sql += "INSERT INTO child VALUES (" + n + ", " + std::to_string(kRerunRows + 1 - i) + ", 'c" + n + "');";
        }
        HomeSql("lite.db", sql + "COMMIT;");
    }
    static std::string Schema()
    {
        return "CREATE TABLE parent (id INTEGER NOT NULL PRIMARY KEY, name VARCHAR(20));"
               "CREATE TABLE child (id INTEGER NOT NULL PRIMARY KEY, pid INTEGER REFERENCES parent (id),"
               " note VARCHAR(30));";
    }
    // A target of the tables and no journal: each case starts from nothing.
    void NewTarget()
    {
        std::filesystem::remove(home_ + "/target.db");
        HomeSql("target.db", Schema());
    }
    CliRun Extract(const std::string& file) { return RunVym(home_, "extract db parent child " + file); }
    // `vym apply FILE tgt` with its options, killed as `kill` says.
    CliRun Apply(const std::string& file, const std::string& more, Kill kill = {})
    {
        return ApplyWith(kill.When ? "APLKILL_" + std::string(kill.When) + "=" + std::to_string(kill.Commit) : "", file,
                         more);
    }
    // The same with `aplkillat` preloaded and told `what` (VAR=VALUE ...).
    CliRun ApplyWith(const std::string& what, const std::string& file, const std::string& more)
    {
        const std::string env = what.empty() ? "" : "LD_PRELOAD=" + ShellWord(APL_KILLAT_PATH) + " ASAN_OPTIONS=" +
                                                        ShellWord(AsanOptions()) + " " + what + " ";
        return RunCommand(env + ShellWord(VYM_CLI_PATH) + " --home " + ShellWord(home_) + " apply " + ShellWord(file) +
                          " tgt --commit-every " + std::to_string(kRerunCommitEvery) + more);
    }
    // The sanitizer's options of this run, its own library not first among
    // the preloaded ones allowed.
    static std::string AsanOptions()
    {
        const char* now = std::getenv("ASAN_OPTIONS");
        return std::string(now && *now ? now : "") + ":verify_asan_link_order=0";
    }
    bool TargetIsSource()
    {
        return HomeDump("target.db", "parent") == HomeDump("lite.db", "parent") &&
               HomeDump("target.db", "child") == HomeDump("lite.db", "child");
    }
    void EmptyTarget() { HomeSql("target.db", "DELETE FROM child; DELETE FROM parent;"); }
};

// A run's commits: the first empties the journal of the file's earlier runs,
// then one every 100 rows and one at the end of each table (parent: 2, 3, 4;
// child: 5, 6, 7), and the last records the end of the run.
struct Case {
    const char* Name;
    Kill Run;            // the second run of the file
    Kill Restart;        // a first restart (none: not made)
    Change File;
    int Applied, Before; // what the last restart says (-1: nothing)
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.Name;
}

// Kills of the run, then of its restart and changes of the file.
const Case kRunKills[] = {
    // killed before it changed anything: the run that ended is not the one to resume
    {"killed before its first commit", {"BEFORE", 1}, {}, Change::None, -1, -1},
    {"killed between commits", {"AFTER", 3}, {}, Change::None, 300, 200},
    {"killed in the second table", {"AFTER", 5}, {}, Change::None, 150, 350},
    {"killed after its last commit", {"AFTER", 7}, {}, Change::None, 0, 500},
    {"killed after it ended", {"AFTER", 8}, {}, Change::None, -1, -1},
};
const Case kRestartKills[] = {
    {"restart killed before its first commit", {"AFTER", 2}, {"BEFORE", 1}, Change::None, 400, 100},
    // the restart's first commit after 100 rows of its own, its second at the
    // end of parent: parent whole, child not begun
    {"restart killed between commits", {"AFTER", 2}, {"AFTER", 2}, Change::None, 250, 250},
    {"file moved", {"AFTER", 3}, {}, Change::Moved, -1, -1},
    {"file copied", {"AFTER", 3}, {}, Change::Copied, -1, -1},
    {"file reached by a hard link", {"AFTER", 3}, {}, Change::Linked, -1, -1},
    {"file extracted again in its place", {"AFTER", 3}, {}, Change::Extracted, -1, -1},
};

class AplRerunCase : public AplRerun, public ::testing::WithParamInterface<Case> {};

TEST_P(AplRerunCase, RestartResumesOnlyTheRunKilled)
{
    const std::string xf = home_ + "/run.xf";
    const Case& c = GetParam();
    NewTarget();
    ASSERT_EQ(Extract(xf).Exit, 0);
    CliRun first = Apply(xf, "");
    ASSERT_EQ(first.Exit, 0) << first.Output;
    EmptyTarget();
    CliRun killed = Apply(xf, "", c.Run);
    EXPECT_NE(killed.Exit, 0) << "not killed: " << killed.Output;
    std::string restartFile = xf;
    if (c.File == Change::Moved || c.File == Change::Copied || c.File == Change::Linked) {
        restartFile = home_ + "/other.xf";
        std::filesystem::remove(restartFile);
        if (c.File == Change::Moved)
            std::filesystem::rename(xf, restartFile);
        else if (c.File == Change::Linked)
            std::filesystem::create_hard_link(xf, restartFile);
        else
            std::filesystem::copy_file(xf, restartFile);
    } else if (c.File == Change::Extracted) {
        std::filesystem::remove(xf);
        ASSERT_EQ(Extract(xf).Exit, 0);
    }
    if (c.Restart.When) {
        CliRun again = Apply(restartFile, " --restart", c.Restart);
        EXPECT_NE(again.Exit, 0) << "restart not killed: " << again.Output;
    }
    std::string how = " --restart";
    if (c.File != Change::None) {
        // Another file than the run's (or the run's under another path):
        // refused with --restart or without, nothing applied; a copy's or a
        // link's proposal goes on from the run under the original's path.
        const std::string before = HomeDump("target.db", "parent") + HomeDump("target.db", "child");
        CliRun plain = Apply(restartFile, "");
        EXPECT_EQ(plain.Exit, 1) << plain.Output;
        CliRun refused = Apply(restartFile, " --restart");
        EXPECT_EQ(refused.Exit, 1) << refused.Output;
        for (const CliRun* r : {&plain, &refused})
            EXPECT_NE(r->Output.find(c.File == Change::Extracted ? "it was replaced since" : "its very bytes"),
                      std::string::npos)
                << r->Output;
        EXPECT_EQ(HomeDump("target.db", "parent") + HomeDump("target.db", "child"), before) << refused.Output;
        const std::string proposed = ProposedArgs(refused.Output);
        EXPECT_EQ(ProposedArgs(plain.Output), proposed) << plain.Output;
        EXPECT_EQ(proposed.empty(), c.File != Change::Copied && c.File != Change::Linked) << refused.Output;
        if (!proposed.empty()) {
            CliRun on = RunCommand(ShellWord(VYM_CLI_PATH) + " " + proposed);
            EXPECT_EQ(on.Exit, 0) << proposed << "\n" << on.Output;
            EXPECT_EQ(RestartedOf(on.Output).Applied, 300) << on.Output;
            EXPECT_TRUE(TargetIsSource()) << on.Output;
            return;
        }
        how = " --start-over";
    }
    CliRun r = Apply(restartFile, how);
    EXPECT_EQ(r.Exit, 0) << r.Output;
    const Restarted s = RestartedOf(r.Output);
    EXPECT_EQ(s.Applied, c.Applied) << r.Output;
    EXPECT_EQ(s.Before, c.Before) << r.Output;
    EXPECT_TRUE(TargetIsSource()) << r.Output;
    // A restart that applied rows shows its own counts: every row once,
    // those the killed run committed as updates when it starts over.
    const Counts p = CountsOf(r.Output, "parent"), k = CountsOf(r.Output, "child");
    if (c.Applied != 0) {
        const int applied = c.Applied == -1 ? 2 * kRerunRows : c.Applied;
        EXPECT_EQ(p.Ins + p.Upd + k.Ins + k.Upd, applied) << r.Output;
        EXPECT_EQ(p.Errors + k.Errors + p.Unprocessed + k.Unprocessed, 0) << r.Output;
    } else {
        EXPECT_EQ(p.Ins, -1) << "the killed run's counts as the restart's own: " << r.Output;
    }
}

// A run without --restart over a killed run's committed rows is refused,
// nothing applied, proposing the restart, which goes on as printed; with
// --start-over it applies the file from its first row.
TEST_F(AplRerun, APlainRunOverAnInterruptedRunIsRefused)
{
    const std::string xf = home_ + "/run.xf";
    NewTarget();
    ASSERT_EQ(Extract(xf).Exit, 0);
    EXPECT_NE(Apply(xf, "", {"AFTER", 3}).Exit, 0) << "not killed";
    const std::string before = HomeDump("target.db", "parent") + HomeDump("target.db", "child");
    for (const char* more : {"", " --validate-only"}) {
        CliRun plain = Apply(xf, more);
        EXPECT_EQ(plain.Exit, 1) << plain.Output;
        EXPECT_NE(plain.Output.find("without --restart refused, nothing applied: a run of the file interrupted at "),
                  std::string::npos)
            << plain.Output;
        EXPECT_NE(plain.Output.find("committed 200 of its rows"), std::string::npos) << plain.Output;
        EXPECT_EQ(HomeDump("target.db", "parent") + HomeDump("target.db", "child"), before) << plain.Output;
        EXPECT_NE(ProposedArgs(plain.Output).find(" --restart"), std::string::npos) << plain.Output;
    }
    CliRun on = RunCommand(ShellWord(VYM_CLI_PATH) + " " + ProposedArgs(Apply(xf, "").Output));
    EXPECT_EQ(on.Exit, 0) << on.Output;
    EXPECT_EQ(RestartedOf(on.Output).Applied, 300) << on.Output;
    EXPECT_EQ(RestartedOf(on.Output).Before, 200) << on.Output;
    EXPECT_TRUE(TargetIsSource()) << on.Output;
    // Killed again, and started over as said: every row applied by this run.
    EmptyTarget();
    EXPECT_NE(Apply(xf, "", {"AFTER", 3}).Exit, 0) << "not killed";
    HomeSql("target.db", "DELETE FROM child; DELETE FROM parent;");
    CliRun over = Apply(xf, " --start-over");
    EXPECT_EQ(over.Exit, 0) << over.Output;
    EXPECT_EQ(RestartedOf(over.Output).Applied, -1) << over.Output;
    EXPECT_TRUE(TargetIsSource()) << over.Output;
    EXPECT_NE(Apply(xf, " --start-over --restart").Exit, 0);
}

std::string CaseName(const ::testing::TestParamInfo<Case>& i)
{
    std::string name;
    for (const char* p = i.param.Name; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p)))
            name += name.empty() || p[-1] != ' ' ? *p : static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    return name;
}

INSTANTIATE_TEST_SUITE_P(Runs, AplRerunCase, ::testing::ValuesIn(kRunKills), CaseName);
INSTANTIATE_TEST_SUITE_P(Restarts, AplRerunCase, ::testing::ValuesIn(kRestartKills), CaseName);

// A file written over in place while apply reads it (another extract of the
// same size, its texts changed): the run fails by name, having applied rows
// of the file it opened only; the restart is refused, saying the file was
// replaced, nothing applied; --start-over applies the new one from its
// first row: the target holds its rows.
TEST_F(AplRerun, FileChangedUnderTheRunFails)
{
    NewTarget();
    const std::string xf = home_ + "/run.xf", next = home_ + "/next.xf";
    ASSERT_EQ(Extract(xf).Exit, 0);
    HomeSql("lite.db", "UPDATE parent SET name = 'q' || substr(name, 2); UPDATE child SET note = 'd' || substr(note, 2);");
    ASSERT_EQ(Extract(next).Exit, 0);
    ASSERT_EQ(std::filesystem::file_size(xf), std::filesystem::file_size(next));
    // written over once the first 100 rows are committed
    CliRun r = ApplyWith("APLSWAP_AFTER=2 APLSWAP_FROM=" + ShellWord(next) + " APLSWAP_TO=" + ShellWord(xf), xf, "");
    EXPECT_EQ(r.Exit, 1) << r.Output;
    EXPECT_NE(r.Output.find("code 11390 The extract file changed while it was read (block "), std::string::npos) << r.Output;
    const std::string parents = HomeDump("target.db", "parent");
    EXPECT_GE(std::count(parents.begin(), parents.end(), '\n'), kRerunCommitEvery) << "the rows committed before";
    EXPECT_EQ(parents.find("|q"), std::string::npos) << "a row of the file written over: " << parents;
    EXPECT_EQ(HomeDump("target.db", "child").find("|d"), std::string::npos) << "a row of the file written over";

    CliRun again = Apply(xf, " --restart");
    EXPECT_EQ(again.Exit, 1) << again.Output;
    EXPECT_NE(again.Output.find("it was replaced since"), std::string::npos) << again.Output;
    EXPECT_EQ(HomeDump("target.db", "parent"), parents) << "applied over the rows committed: " << again.Output;
    CliRun over = Apply(xf, " --start-over");
    EXPECT_EQ(over.Exit, 0) << over.Output;
    EXPECT_EQ(RestartedOf(over.Output).Applied, -1) << over.Output;
    EXPECT_TRUE(TargetIsSource()) << over.Output;
}

// A restart whose first commit fails (rolled back): its counts are its own,
// none applied and the rows after the point unprocessed, never the rows
// the point holds taken off its counts; the next restart goes on from the
// same point.
TEST_F(AplRerun, RestartWhoseCommitFailsCountsItsOwnRows)
{
    const std::string xf = home_ + "/run.xf";
    NewTarget();
    ASSERT_EQ(Extract(xf).Exit, 0);
    EXPECT_NE(Apply(xf, "", {"AFTER", 3}).Exit, 0) << "not killed";
    CliRun failed = ApplyWith("APLFAIL_AT=1", xf, " --restart");
    EXPECT_EQ(failed.Exit, 1) << failed.Output;
    const Counts p = CountsOf(failed.Output, "parent"), k = CountsOf(failed.Output, "child");
    EXPECT_EQ(p.Ins, 0) << failed.Output;
    EXPECT_EQ(p.Unprocessed, kRerunRows - 2 * kRerunCommitEvery) << failed.Output;
    EXPECT_EQ(k.Ins, 0) << failed.Output;
    CliRun r = Apply(xf, " --restart");
    EXPECT_EQ(r.Exit, 0) << r.Output;
    EXPECT_EQ(RestartedOf(r.Output).Applied, 2 * kRerunRows - 2 * kRerunCommitEvery) << r.Output;
    EXPECT_TRUE(TargetIsSource()) << r.Output;
}

}  // namespace aplrerun
