// The commit record of a segmented output (dalcommit.h): a commit stopped
// after any of its steps is finished by the roll forward to exactly the new
// names; a record that does not read whole is left alone and nothing is
// renamed; the leftovers of writers that never reached their commit go,
// those of a writer at work and other files stay.
#include "dalcommit.h"

#include <gtest/gtest.h>

#include <fcntl.h>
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
