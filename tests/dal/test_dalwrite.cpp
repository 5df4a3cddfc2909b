// The one writer of outputs (dalwrite.h): what it refuses before writing,
// what a commit does to each kind of object at the output's name under each
// replacement rule (and the mode and group the new file takes), and which
// leftovers a later write removes.
#include "dalwrite.h"

#include "tmpdirfix.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

class WriteTest : public TempDirTest {
protected:
    static std::string Get(const std::string& path)
    {
        std::ifstream f(path, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return f ? s.str() : "(none)";
    }
    // Writes `text` to `path` with the writer; the commit's words into `why`.
    static bool Write(const std::string& path, const std::string& text, DalReplace replace, std::string* why)
    {
        DalWrite w;
        if (!DalWriteBegin(path, &w, why))
            return false;
        struct stat st;
        EXPECT_EQ(fstat(w.Fd, &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u) << "new bytes are the writer's alone until whole";
        EXPECT_EQ(write(w.Fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        return DalWriteCommit(&w, replace, why);
    }
    // A group other than the process's own that the process may give a
    // file: any as root, else a supplementary one; 0 when there is none.
    static gid_t OtherGroup()
    {
        if (geteuid() == 0)
            return getegid() == 65534 ? 1 : 65534;
        gid_t groups[64];
        int n = getgroups(64, groups);
        for (int i = 0; i < n; ++i)
            if (groups[i] != getegid())
                return groups[i];
        return 0;
    }
};

mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// Each object at the output's name, under each rule: replaced, or refused
// with the object left as it was.
TEST_F(WriteTest, CommitReplacesOnlyWhatItsRuleAllows)
{
    const bool root = geteuid() == 0;
    const mode_t creator = DalCreationMode();
    enum What { Nothing, Own, Others, Link, Folder, Fifo };
    const struct {
        What what;
        DalReplace replace;
        bool replaced;
        const char* says;
    } cases[] = {
        {Nothing, DalReplace::Never, true, ""},
        {Nothing, DalReplace::Own, true, ""},
        {Nothing, DalReplace::Named, true, ""},
        {Own, DalReplace::Never, false, "exists (--force replaces it)"},
        {Own, DalReplace::Own, true, ""},
        {Own, DalReplace::Named, true, ""},
        {Others, DalReplace::Never, false, "exists"},
        {Others, DalReplace::Own, false, "a file of user"},   // the superuser too
        {Others, DalReplace::Named, true, ""},                 // not sticky: the folder lets him
        {Link, DalReplace::Own, false, "a symbolic link"},
        {Link, DalReplace::Never, false, "exists"},
        {Folder, DalReplace::Own, false, "a directory"},
        {Folder, DalReplace::Named, false, "a directory"},
        {Fifo, DalReplace::Own, false, "a FIFO"},
        {Fifo, DalReplace::Named, false, "a FIFO"},
    };
    int n = 0;
    for (const auto& c : cases) {
        if (c.what == Others && !root)
            continue;   // giving a file to another user needs root
        const std::string out = Path("out" + std::to_string(++n));
        SCOPED_TRACE(out);
        switch (c.what) {
        case Nothing: break;
        case Own: Put(out, "old"); break;
        case Others:
            Put(out, "his");
            ASSERT_EQ(chown(out.c_str(), 65534, 65534), 0);
            break;
        case Link:
            Put(Path("target"), "target");
            ASSERT_EQ(symlink(Path("target").c_str(), out.c_str()), 0);
            break;
        case Folder: ASSERT_EQ(mkdir(out.c_str(), 0700), 0); break;
        case Fifo: ASSERT_EQ(mkfifo(out.c_str(), 0600), 0); break;
        }
        struct stat before {};
        lstat(out.c_str(), &before);
        std::string why;
        EXPECT_EQ(Write(out, "new", c.replace, &why), c.replaced) << why;
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
        struct stat after {};
        ASSERT_EQ(lstat(out.c_str(), &after), 0);
        if (c.replaced) {
            EXPECT_EQ(Get(out), "new");
            EXPECT_EQ(after.st_uid, geteuid());
            EXPECT_EQ(after.st_mode & 07777, creator);
        } else {
            EXPECT_TRUE(after.st_ino == before.st_ino && after.st_mode == before.st_mode) << "left as it was";
        }
        if (c.what == Link)
            EXPECT_EQ(Get(Path("target")), "target") << "never written through";
    }
    // No temporary stays behind, whatever the outcome.
    for (const auto& e : std::filesystem::directory_iterator(dir_))
        EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();
}

// A file of the writer's own that is replaced lends its mode and group,
// never a set-id bit; a new name takes the creator's default.
TEST_F(WriteTest, ReplacedFileLendsItsModeAndGroup)
{
    const gid_t g = OtherGroup();
    if (g == 0)
        GTEST_SKIP() << "no second group to give a file";
    const std::string out = Path("kept");
    Put(out, "old");
    ASSERT_EQ(chown(out.c_str(), static_cast<uid_t>(-1), g), 0);
    ASSERT_EQ(chmod(out.c_str(), 02640), 0);
    std::string why;
    ASSERT_TRUE(Write(out, "new", DalReplace::Named, &why)) << why;
    struct stat st {};
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_gid, g);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    ASSERT_TRUE(Write(Path("fresh"), "new", DalReplace::Never, &why)) << why;
    EXPECT_EQ(ModeOf(Path("fresh")), DalCreationMode());
}

// A writer who may not give the replaced file's group (none of his) keeps
// its bits without the group's: they were meant for the old group, not for
// the one the new file has.
TEST_F(WriteTest, AGroupThatCannotBeKeptLendsNoGroupBits)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a file of a group its owner is not in is made by root";
    ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
    const std::string out = Path("theirs");
    Put(out, "old");
    ASSERT_EQ(chown(out.c_str(), 1, 3), 0);   // uid 1, not a member of group 3 below
    ASSERT_EQ(chmod(out.c_str(), 0640), 0);
    pid_t child = fork();
    if (child == 0) {
        std::string why;
        bool ok = setgroups(0, nullptr) == 0 && setgid(1) == 0 && setuid(1) == 0 &&
                  Write(out, "new", DalReplace::Named, &why);
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    struct stat st {};
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    EXPECT_EQ(Get(out), "new");
    EXPECT_EQ(st.st_gid, 1u);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// Refusals before anything is written: an input by any name, a folder or
// special file, an existing output without --force.
TEST_F(WriteTest, OutputRefusedBeforeWriting)
{
    const std::string in = Path("in.csv");
    Put(in, "a,b\n");
    ASSERT_EQ(symlink(in.c_str(), Path("link.csv").c_str()), 0);
    ASSERT_EQ(link(in.c_str(), Path("hard.csv").c_str()), 0);
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    const struct {
        std::string out;
        bool force;
        const char* says;
    } cases[] = {
        {in, true, "is a file that the command reads"},
        {"./in.csv", true, "that the command reads"},
        {Path("link.csv"), true, "that the command reads"},
        {Path("hard.csv"), true, "that the command reads"},
        {Path("none/../in.csv"), true, "that the command reads"},
        {dir_, true, "is a directory"},
        {Path("fifo"), true, "is a FIFO"},
        {"/dev/null", true, "is a device"},
        {Path("link.csv"), false, "that the command reads"},
        {Path("other"), false, ""},
        {"two\nlines", true, "holds a newline"},
    };
    Put(Path("other"), "x");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        const std::string why = DalOutputRefused(c.out, {in}, c.force);
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
        EXPECT_FALSE(why.empty());
    }
    EXPECT_EQ(DalOutputRefused(Path("other"), {in}, true), "");
    EXPECT_EQ(DalOutputRefused(Path("new"), {in}, false), "");
    EXPECT_EQ(Get(in), "a,b\n");
}

// A later write removes a killed writer's temporary of the same output, and
// nothing else: not one a live writer holds, another user's, one with a
// second name, or a temporary of another output.
TEST_F(WriteTest, LaterWriteRemovesOnlyItsOwnDeadLeftovers)
{
    const std::string out = Path("rows");
    Put(out + ".dead01.tmp", "killed");
    Put(out + ".live01.tmp", "writing");
    Put(out + ".hard01.tmp", "linked");
    Put(out + ".mine01.tmp", "a file of mine, not private as a writer's temporary is");
    for (const char* t : {".dead01.tmp", ".live01.tmp", ".hard01.tmp"})
        ASSERT_EQ(chmod((out + t).c_str(), 0600), 0);
    ASSERT_EQ(link((out + ".hard01.tmp").c_str(), Path("elsewhere").c_str()), 0);
    Put(Path("other.dead01.tmp"), "another output's");
    Put(out + ".dead0.tmp", "not a temporary's name");
    int live = open((out + ".live01.tmp").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(live, 0);
    ASSERT_TRUE(DalWriterLock(live, F_WRLCK));
    if (geteuid() == 0) {
        Put(out + ".his001.tmp", "his");
        ASSERT_EQ(chown((out + ".his001.tmp").c_str(), 65534, 65534), 0);
    }
    std::string why;
    ASSERT_TRUE(Write(out, "new", DalReplace::Never, &why)) << why;
    EXPECT_EQ(Get(out + ".dead01.tmp"), "(none)");
    EXPECT_EQ(Get(out + ".live01.tmp"), "writing");
    EXPECT_EQ(Get(out + ".hard01.tmp"), "linked");
    EXPECT_EQ(Get(Path("other.dead01.tmp")), "another output's");
    EXPECT_EQ(Get(out + ".dead0.tmp"), "not a temporary's name");
    EXPECT_EQ(Get(out + ".mine01.tmp"), "a file of mine, not private as a writer's temporary is");
    if (geteuid() == 0)
        EXPECT_EQ(Get(out + ".his001.tmp"), "his");
    close(live);
    // Its writer gone, the next write removes it.
    ASSERT_TRUE(Write(out, "newer", DalReplace::Named, &why)) << why;
    EXPECT_EQ(Get(out + ".live01.tmp"), "(none)");
}

// A temporary replaced under the writer is not renamed, and the output
// stays as it was.
TEST_F(WriteTest, TemporaryReplacedDuringTheWriteIsNotRenamed)
{
    const std::string out = Path("out");
    Put(out, "old");
    DalWrite w;
    std::string why;
    ASSERT_TRUE(DalWriteBegin(out, &w, &why)) << why;
    const std::string temp = w.Temp;
    ASSERT_EQ(unlink(temp.c_str()), 0);
    Put(temp, "planted");
    EXPECT_FALSE(DalWriteCommit(&w, DalReplace::Named, &why));
    EXPECT_NE(why.find("was replaced during the write"), std::string::npos) << why;
    EXPECT_EQ(Get(out), "old");
    EXPECT_EQ(Get(temp), "planted");
}

// A segment's copy takes its mode from its output: the output of each
// segment name the engine makes, and of nothing else.
TEST(WriteNames, OutputOfASegmentName)
{
    const struct {
        const char *path, *output;
    } cases[] = {
        {"d/arc_3.xf", "d/arc.xf"},       {"/v/V1/arc_1000.xf", "/v/V1/arc.xf"}, {"a.tar_2.gz", "a.tar.gz"},
        {"noext_7", "noext"},             {"d/arc.xf", "d/arc.xf"},            {"d/arc_1001.xf", "d/arc_1001.xf"},
        {"d/arc_03.xf", "d/arc_03.xf"},   {"d/arc_x.xf", "d/arc_x.xf"},        {"a_2.tar.gz", "a_2.tar.gz"},
        {"d_1/arc.xf", "d_1/arc.xf"},     {"_5", "_5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DalOutputOfSegment(c.path), c.output) << c.path;
}

}  // namespace
