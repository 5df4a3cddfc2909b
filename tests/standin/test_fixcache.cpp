// Fixtures built once and copied (fixcache.h): a mirror of every release and
// a TEST set fixture of every family are the same bytes and mode wherever and
// however often they are built, which is what makes a copy as good as a
// build; a copy through the cache, from the process or from the build's
// cache, is the bytes and mode of a fresh build; each copy is a file of its
// own, made with the built file's mode whatever the umask; an OUT that
// exists and a failed build are left to the builder, and nothing is kept of
// a failure.
#include "clirun.h"
#include "db2prog.h"
#include "fixcache.h"

#include <sys/stat.h>

#include <filesystem>

namespace vymmirror {
inline void PrintTo(const Release& r, std::ostream* os)
{
    *os << r.familyName << " " << r.name;
}
}  // namespace vymmirror

namespace {

// The DB2 tests' schema with a descending index and a check besides.
const std::string kCachedSchema = std::string(kDb2Schema) +
                            "CREATE INDEX LinesQty ON Lines (Qty DESC, LineNo);"
                            "CREATE TABLE Stock (Item CHAR(8) NOT NULL, Qty INTEGER CHECK (Qty >= 0));";

class FixCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/vymfixcache-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        ASSERT_TRUE(std::filesystem::create_directory(dir_ + "/a"));
        ASSERT_TRUE(std::filesystem::create_directory(dir_ + "/b"));
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // `path` as built or copied; fails the test when it cannot be read.
    static KeptFixture Read(const std::string& path)
    {
        KeptFixture f;
        EXPECT_TRUE(ReadFixtureFile(path, &f)) << path;
        return f;
    }
    // Expects `got` to be `want`'s bytes and mode.
    static void ExpectSame(const KeptFixture& got, const KeptFixture& want, const std::string& what)
    {
        EXPECT_TRUE(got.bytes == want.bytes) << what << ": the bytes differ";
        EXPECT_EQ(got.mode, want.mode) << what;
    }
    std::string dir_;
};

class MirrorOfEveryRelease : public FixCacheTest, public ::testing::WithParamInterface<vymmirror::Release> {};

// Built twice fresh from sources of the same bytes under other names and
// folders, then twice through the cache: four times the same file.
TEST_P(MirrorOfEveryRelease, IsTheSameBytesFreshOrCopied)
{
    const vymmirror::Release& rel = GetParam();
    const std::string src = dir_ + "/a/src.sqlite", copy = dir_ + "/b/other.sqlite";
    ASSERT_EQ(SqliteRun(src, kCachedSchema), "");
    std::filesystem::copy_file(src, copy);
    std::string why;
    ASSERT_TRUE(BuildMirror(src, rel, "ABC", "VYMCAT", dir_ + "/a/first.sqlite", &why)) << why;
    ASSERT_TRUE(BuildMirror(copy, rel, "ABC", "VYMCAT", dir_ + "/b/second.sqlite", &why)) << why;
    const KeptFixture fresh = Read(dir_ + "/a/first.sqlite");
    ExpectSame(Read(dir_ + "/b/second.sqlite"), fresh, "built again");
    // The first call builds or copies the build's cache, the second copies
    // what the process kept.
    for (const char* round : {"once", "twice"}) {
        const std::string out = dir_ + "/b/" + round + ".sqlite";
        ASSERT_TRUE(MirrorOnce(copy, rel, "ABC", "VYMCAT", out, &why)) << round << ": " << why;
        ExpectSame(Read(out), fresh, round);
    }
    // What the build's cache holds for the other test programs.
    std::string source;
    ASSERT_TRUE(ReadBytes(src, &source));
    KeptFixture kept;
    ASSERT_TRUE(ReadCachedFixture(FixtureKey(MirrorInputs(source, rel, "ABC", "VYMCAT", false)), &kept));
    ExpectSame(kept, fresh, "in the build's cache");
}

INSTANTIATE_TEST_SUITE_P(Releases, MirrorOfEveryRelease, ::testing::ValuesIn(vymmirror::Releases()),
                         [](const ::testing::TestParamInfo<vymmirror::Release>& p) {
                             return std::string(1, p.param.family == '2' ? 'M' : p.param.family) +
                                    std::to_string(p.param.dllVer);
                         });

// The TEST set of each family, as PrcTest makes it.
TEST_F(FixCacheTest, TestSetFixtureIsTheSameBytesFreshOrCopied)
{
    for (const FamilyTypes& f : kFamilies) {
        const std::string family(1, f.family);
        vymprocs::FixtureInfo info;
        info.family = f.family;
        info.release = f.release;
        info.owner = "KQTCAT";
        std::string why;
        ASSERT_TRUE(InstallTestSet(dir_ + "/a/first" + family + ".sqlite", info, &why)) << family << ": " << why;
        ASSERT_TRUE(InstallTestSet(dir_ + "/b/second" + family + ".sqlite", info, &why)) << family << ": " << why;
        const KeptFixture fresh = Read(dir_ + "/a/first" + family + ".sqlite");
        ExpectSame(Read(dir_ + "/b/second" + family + ".sqlite"), fresh, family + " built again");
        for (const char* round : {"once", "twice"}) {
            const std::string out = dir_ + "/b/" + round + family + ".sqlite";
            ASSERT_TRUE(TestSetOnce(out, info, &why)) << family << " " << round << ": " << why;
            ExpectSame(Read(out), fresh, family + " " + round);
        }
        KeptFixture kept;
        ASSERT_TRUE(ReadCachedFixture(FixtureKey(TestSetInputs(info)), &kept)) << family;
        ExpectSame(kept, fresh, family + " in the build's cache");
    }
}

// Each copy is a file of its own with the built file's mode; an OUT that
// exists and a failed build go to the builder every time, and a failure is
// not kept.
TEST_F(FixCacheTest, CopiesAreFilesOfTheirOwnAndFailuresAreNotKept)
{
    // Inputs of this test's own, its entry removed at the end.
    const std::vector<std::string> inputs = {"fixcache test", dir_};
    int builds = 0;
    std::string target;
    bool fail = false;
    const auto build = [&] {
        ++builds;
        if (fail)
            return false;
        EXPECT_TRUE(WriteNewFile(target, "built " + dir_, 0640));
        return chmod(target.c_str(), 0640) == 0;
    };
    const auto once = [&](const std::string& name) {
        target = dir_ + "/" + name;
        return BuildOnce(target, inputs, build);
    };
    fail = true;
    EXPECT_FALSE(once("failed"));
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/failed"));
    fail = false;
    ASSERT_TRUE(once("first"));
    EXPECT_EQ(builds, 2);
    const mode_t was = umask(077);
    const bool copied = once("second");
    umask(was);
    ASSERT_TRUE(copied);
    EXPECT_EQ(builds, 2);
    ExpectSame(Read(dir_ + "/second"), Read(dir_ + "/first"), "copied under another umask");
    EXPECT_EQ(Read(dir_ + "/second").mode, 0640u);
    // A test that writes on its copy changes no other.
    ASSERT_EQ(truncate((dir_ + "/second").c_str(), 3), 0);
    ASSERT_TRUE(once("third"));
    ExpectSame(Read(dir_ + "/third"), Read(dir_ + "/first"), "copied after another copy changed");
    // An OUT that exists is the builder's to refuse.
    fail = true;
    EXPECT_FALSE(once("third"));
    EXPECT_EQ(builds, 3);
    EXPECT_EQ(Read(dir_ + "/third").bytes, "built " + dir_);
    unlink(FixtureCachePath(FixtureKey(inputs)).c_str());
}

}  // namespace
