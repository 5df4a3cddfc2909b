// The commit record of a segmented output (dalcommit.h): a commit stopped
// after any of its steps is finished by the roll forward to exactly the new
// names; a record that does not read whole is left alone and nothing is
// renamed; the leftovers of writers that never reached their commit go,
// those of a writer at work and other files stay.
#include "dalcommit.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

class CommitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/vymcommitXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    static void Put(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
    static std::string Get(const std::string& path)
    {
        std::ifstream f(path);
        if (!f)
            return "(none)";
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    // The old file (three segments) and the new one (two) under temporaries.
    DalCommit Prepare()
    {
        for (const char* n : {"arc_1.xf", "arc_2.xf", "arc.xf"})
            Put(Path(n), std::string("old ") + n);
        DalCommit c;
        for (const char* n : {"arc_1.xf", "arc.xf"}) {
            Put(Path(std::string(n) + ".0123abcd.tmp"), std::string("new ") + n);
            c.Renames.emplace_back(Path(std::string(n) + ".0123abcd.tmp"), Path(n));
        }
        c.Removals.push_back(Path("arc_2.xf"));
        c.Records.push_back(DalCommitRecordOf(Path("arc.xf")));
        return c;
    }
    std::string dir_;
};

// Stopped after each step (the record, each rename, the removals, the
// record's removal), then rolled forward: the new file, whole, every time.
TEST_F(CommitTest, ACommitStoppedAfterAnyStepRollsForwardToTheNewFile)
{
    for (int stop = 1; stop <= 5; ++stop) {
        DalCommit c = Prepare();
        std::string why;
        ASSERT_TRUE(DalCommitWrite(c, "0123abcd", &why)) << why;
        if (stop > 1)
            DalCommitFinish(c, [&](int step) { return step < stop; });
        DalCommitReport rep = DalCommitRollForward(Path("arc.xf"));
        EXPECT_EQ(rep.Found, stop < 5) << stop;
        EXPECT_TRUE(rep.Error.empty() && rep.Missing.empty()) << stop << ": " << rep.Error;
        EXPECT_EQ(Get(Path("arc_1.xf")), "new arc_1.xf") << stop;
        EXPECT_EQ(Get(Path("arc.xf")), "new arc.xf") << stop;
        EXPECT_EQ(Get(Path("arc_2.xf")), "(none)") << stop;
        EXPECT_EQ(Get(Path("arc.xf.commit")), "(none)") << stop;
        EXPECT_EQ(Get(Path("arc.xf.0123abcd.tmp")), "(none)") << stop;
    }
}

// A record cut short or changed is no commit: nothing renamed, nothing
// removed, the record left for a person to look at (and a file of that
// name that is no record at all is not taken for one).
TEST_F(CommitTest, ARecordThatDoesNotReadWholeIsLeftAlone)
{
    DalCommit c = Prepare();
    std::string why;
    ASSERT_TRUE(DalCommitWrite(c, "0123abcd", &why)) << why;
    std::string whole = Get(Path("arc.xf.commit"));
    for (const std::string& bad : {whole.substr(0, whole.size() - 4), whole.substr(0, whole.size() - 1),
                                   whole + "rename extra\n", std::string("somebody's notes\nend\n")}) {
        Put(Path("arc.xf.commit"), bad);
        DalCommitReport rep = DalCommitRollForward(Path("arc.xf"));
        bool record = bad.rfind(DAL_COMMIT_HEAD, 0) == 0;   // else no record of ours: no failure either
        EXPECT_EQ(rep.Found && rep.Damaged, record) << bad;
        EXPECT_EQ(rep.Found, record) << bad;
        EXPECT_EQ(Get(Path("arc.xf")), "old arc.xf");
        EXPECT_EQ(Get(Path("arc_2.xf")), "old arc_2.xf");
        EXPECT_EQ(Get(Path("arc.xf.commit")), bad);
    }
}

// A record is a file anyone who may write the output's folder can put
// there: one that names files other than this output's temporaries, names
// and old segments, or that is no copy of this output's, is left alone
// and nothing anywhere is renamed or removed.
TEST_F(CommitTest, ARecordNamingOtherFilesIsNotFollowed)
{
    const std::string other = Path("elsewhere");
    ASSERT_EQ(mkdir(other.c_str(), 0755), 0);
    const std::string victim = other + "/arc_1.xf", mine = Path("mine.txt");
    const std::string tmp = Path("arc_1.xf.0123abcd.tmp");
    const std::string self = "record " + Path("arc.xf.commit") + "\n";
    const std::string head = std::string(DAL_COMMIT_HEAD) + "\n";
    struct Case {
        const char* what;
        std::string body;
    } cases[] = {
        {"a removal in another folder", "remove " + victim + "\n" + self},
        {"a removal of a file that is no segment", "remove " + mine + "\n" + self},
        {"a rename onto another file", "rename " + tmp + "\nto " + mine + "\n" + self},
        {"a rename into another folder", "rename " + tmp + "\nto " + victim + "\n" + self},
        {"a rename of a file that is no temporary", "rename " + mine + "\nto " + Path("arc_1.xf") + "\n" + self},
        {"a record that lists no copy of itself", "remove " + Path("arc_2.xf") + "\nrecord " + other +
                                                      "/arc.xf.commit\n"},
        {"a record that is no output's", "remove " + Path("arc_2.xf") + "\n" + self + "record " + mine + "\n"},
    };
    for (const Case& c : cases) {
        Prepare();
        Put(victim, "victim");
        Put(mine, "mine");
        Put(tmp, "temporary");
        const std::string text = head + c.body + "end\n";
        Put(Path("arc.xf.commit"), text);
        DalCommitReport rep = DalCommitRollForward(Path("arc.xf"));
        EXPECT_TRUE(rep.Found && rep.Damaged) << c.what << ": " << rep.Error;
        EXPECT_EQ(rep.Renamed + rep.Removed, 0) << c.what;
        EXPECT_EQ(Get(victim), "victim") << c.what;
        EXPECT_EQ(Get(mine), "mine") << c.what;
        EXPECT_EQ(Get(tmp), "temporary") << c.what;
        EXPECT_EQ(Get(Path("arc_1.xf")), "old arc_1.xf") << c.what;
        EXPECT_EQ(Get(Path("arc_2.xf")), "old arc_2.xf") << c.what;
        EXPECT_EQ(Get(Path("arc.xf.commit")), text) << c.what;
    }
}

// A commit of two targets: the second target's steps are taken only where
// its copy of the record is there and reads the same; without it (the
// copies are removed one by one at the end of a commit) they are left out,
// and the record read is finished all the same.
TEST_F(CommitTest, AnotherTargetsStepsNeedItsCopyOfTheRecord)
{
    const std::string t2 = Path("t2");
    ASSERT_EQ(mkdir(t2.c_str(), 0755), 0);
    for (const char* copy : {"same", "gone", "differs"}) {
        DalCommit c = Prepare();
        Put(t2 + "/arc.xf", "old t2");
        Put(t2 + "/arc_2.xf", "old t2 arc_2.xf");
        Put(t2 + "/arc.xf.0123abcd.tmp", "new t2");
        c.Renames.emplace_back(t2 + "/arc.xf.0123abcd.tmp", t2 + "/arc.xf");
        c.Removals.push_back(t2 + "/arc_2.xf");
        c.Records.push_back(DalCommitRecordOf(t2 + "/arc.xf"));
        std::string why;
        ASSERT_TRUE(DalCommitWrite(c, "0123abcd", &why)) << why;
        if (std::string(copy) == "gone")
            unlink((t2 + "/arc.xf.commit").c_str());
        if (std::string(copy) == "differs")
            Put(t2 + "/arc.xf.commit", std::string(DAL_COMMIT_HEAD) + "\nend\n");
        DalCommitReport rep = DalCommitRollForward(Path("arc.xf"));
        EXPECT_TRUE(rep.Found && !rep.Damaged && rep.Error.empty()) << copy << ": " << rep.Error;
        EXPECT_EQ(Get(Path("arc.xf")), "new arc.xf") << copy;
        EXPECT_EQ(Get(Path("arc_2.xf")), "(none)") << copy;
        EXPECT_EQ(Get(Path("arc.xf.commit")), "(none)") << copy;
        const bool taken = std::string(copy) == "same";
        EXPECT_EQ(Get(t2 + "/arc.xf"), taken ? "new t2" : "old t2") << copy;
        EXPECT_EQ(Get(t2 + "/arc_2.xf"), taken ? "(none)" : "old t2 arc_2.xf") << copy;
        EXPECT_EQ(rep.Skipped, taken ? 0 : 2) << copy;
        std::system(("rm -rf '" + t2 + "'/*").c_str());
    }
}

// Only the temporary names of this output go, not those of the write under
// way, of a writer at work (a file of its tag locked) or of other files.
TEST_F(CommitTest, LeftoversOfWritersThatNeverCommittedGo)
{
    const std::vector<std::string> gone = {"arc.xf.11111111.tmp", "arc_1.xf.11111111.tmp", "arc_12.xf.11111111.tmp",
                                           "arc.xf.commit.11111111.tmp"};
    const std::vector<std::string> kept = {"arc.xf.22222222.tmp", "arc_1.xf.33333333.tmp", "arc_2.xf.33333333.tmp",
                                           "other.xf.11111111.tmp", "arc_x.xf.11111111.tmp", "arc.xf.1111111.tmp",
                                           "arc.xf"};
    for (const auto& n : gone)
        Put(Path(n), "x");
    for (const auto& n : kept)
        Put(Path(n), "x");
    int fd = open(Path("arc_1.xf.33333333.tmp").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    EXPECT_EQ(DalRemoveLeftoverTemps(Path("arc.xf"), "22222222"), static_cast<int>(gone.size()));
    close(fd);
    for (const auto& n : gone)
        EXPECT_EQ(Get(Path(n)), "(none)") << n;
    for (const auto& n : kept)
        EXPECT_EQ(Get(Path(n)), "x") << n;
}

}  // namespace
