// Segmented output that replaces a file: the new segments are written under
// temporary names and take their names only when the last one is complete,
// so the old file reads until then; names that hold no regular file are
// neither written nor renamed over; a failed open or write removes what it
// created and nothing else.
#include "segfix.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

namespace {

bool IsTemp(const std::string& name)
{
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0;
}

}  // namespace

class SegTempTest : public SegTest {
protected:
    // The bytes of every file of the test's folder.
    std::map<std::string, std::string> Snapshot() const
    {
        std::map<std::string, std::string> all;
        for (const std::string& f : Files())
            all[f] = ReadAll(Path(f));
        return all;
    }
    std::vector<std::string> Temps() const
    {
        std::vector<std::string> temps;
        for (const std::string& f : Files())
            if (IsTemp(f))
                temps.push_back(f);
        return temps;
    }
    // The blocks of the segmented file `path`, read through a new object.
    uint32_t ReadSeg(const std::string& path, uint32_t count, size_t size, std::string* out)
    {
        OSIO_Object* o = Obj();
        uint32_t hr = OpenExisting(o, path);
        if (hr == 0)
            hr = ReadBlocks(o, count, size, 4, out);
        o->pVtbl->Close(o, nullptr, 1);
        return hr;
    }
};

// A rewrite part-way (three of its segments done, as a writer killed then
// leaves it): the old file's segments are untouched and read back, the new
// ones lie under temporary names. Completed, the new file replaces the old
// one and no temporary is left; bypassed, the old file stays as it was.
TEST_F(SegTempTest, ARewriteLeavesTheOldFileReadableUntilItIsComplete)
{
    for (bool complete : {true, false}) {
        SCOPED_TRACE(complete ? "completed" : "bypassed");
        for (const std::string& f : Files())
            std::remove(Path(f).c_str());
        SegSpec old{1024, 2, 16384, false, -1, 40};
        std::string out = Path("re.xf");
        ASSERT_EQ(WriteSeg(out, old), 0u) << Last().Message;
        const std::map<std::string, std::string> before = Snapshot();
        ASSERT_GE(before.size(), 3u);

        OSIO_Object* o = Obj();
        OSIO_OpenExNewPB p = SegPB(out, old);
        ASSERT_EQ(o->pVtbl->OpenExNew(o, &p), 0u) << Last().Message;
        ASSERT_EQ(WriteBlocks(o, 500, 50, 1024, 4), 0u) << Last().Message;
        for (const auto& [name, bytes] : before)
            EXPECT_TRUE(ReadAll(Path(name)) == bytes) << name << " changed before the rewrite completed";
        EXPECT_GE(Temps().size(), 3u);
        for (const std::string& t : Temps())
            EXPECT_EQ(t.rfind("re", 0), 0u) << t;
        std::string back;
        ASSERT_EQ(ReadSeg(out, old.Blocks, 1024, &back), 0u) << Last().Message;
        EXPECT_TRUE(back == SegData(old));

        if (!complete)
            o->pVtbl->SetBypassMasteringOnClose(o);
        ASSERT_EQ(o->pVtbl->Close(o, nullptr, 1), 0u) << Last().Message;
        EXPECT_TRUE(Temps().empty()) << Temps().front();
        back.clear();
        ASSERT_EQ(ReadSeg(out, complete ? 50 : old.Blocks, 1024, &back), 0u) << Last().Message;
        EXPECT_TRUE(back == (complete ? Blocks(500, 50, 1024) : SegData(old)));
        if (!complete) {
            EXPECT_TRUE(Snapshot() == before);
        }
    }
}

// A segment name that holds a directory, a FIFO or a device (here through a
// link) is refused with 9402 naming it before anything is written there,
// and stays; the segments written before it go.
TEST_F(SegTempTest, SpecialFilesAtSegmentNamesAreRefusedAndKept)
{
    struct Case {
        const char* Kind;
        std::function<int(const std::string&)> Make;
        mode_t Type;
    };
    const Case cases[] = {
        {"directory", [](const std::string& p) { return mkdir(p.c_str(), 0700); }, S_IFDIR},
        {"FIFO", [](const std::string& p) { return mkfifo(p.c_str(), 0600); }, S_IFIFO},
        {"device", [](const std::string& p) { return symlink("/dev/null", p.c_str()); }, S_IFCHR},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Kind);
        std::string special = Path("sp_2.xf");
        ASSERT_EQ(k.Make(special), 0);
        OSIO_Object* o = Obj();
        SegSpec s{1024, 2, 16384, false, -1, 50};
        OSIO_OpenExNewPB p = SegPB(Path("sp.xf"), s);
        ASSERT_EQ(o->pVtbl->OpenExNew(o, &p), 0u) << Last().Message;
        EXPECT_NE(WriteBlocks(o, 0, s.Blocks, 1024, 1), 0u);
        EXPECT_EQ(Last().rcSummary, 9402);
        EXPECT_STREQ(Last().FileName, special.c_str());
        EXPECT_NE(std::string(Last().Message).find("Segmented output target validation"), std::string::npos)
            << Last().Message;
        o->pVtbl->Close(o, nullptr, 1);
        struct stat st {};
        ASSERT_EQ(stat(special.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, k.Type);
        EXPECT_EQ(Files(), std::vector<std::string>{"sp_2.xf"});
        std::filesystem::remove(special);
    }
}

// A FIFO that appears at the output's name while it is written is not
// renamed over at the end: the close fails with 9402 naming it, the FIFO
// stays and the segments written go.
TEST_F(SegTempTest, FinalNamingNeverReplacesASpecialFile)
{
    std::string out = Path("late.xf");
    OSIO_Object* o = Obj();
    SegSpec s{1024, 2, 16384, false, -1, 30};
    OSIO_OpenExNewPB p = SegPB(out, s);
    ASSERT_EQ(o->pVtbl->OpenExNew(o, &p), 0u) << Last().Message;
    ASSERT_EQ(WriteBlocks(o, 0, s.Blocks, 1024, 4), 0u) << Last().Message;
    ASSERT_EQ(mkfifo(out.c_str(), 0600), 0);
    EXPECT_EQ(o->pVtbl->Close(o, nullptr, 1), OSIO_RC_RECORDED);
    EXPECT_EQ(Last().rcSummary, 9402);
    EXPECT_STREQ(Last().FileName, out.c_str());
    struct stat st {};
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(Files(), std::vector<std::string>{"late.xf"});
}

// An open that fails once it has created its first segment's file (the
// header cannot be written: the process may not grow a file past 512
// bytes) removes that file, and leaves the old file of the output's name
// and its segments as they were.
TEST_F(SegTempTest, AFailedOpenDeletesOnlyWhatItCreated)
{
    SegSpec s{1024, 2, 16384, false, -1, 40};
    std::string out = Path("fo.xf");
    ASSERT_EQ(WriteSeg(out, s), 0u) << Last().Message;
    const std::map<std::string, std::string> before = Snapshot();

    OSIO_Object* o = Obj();
    OSIO_OpenExNewPB p = SegPB(out, s);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 512;
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    uint32_t hr = o->pVtbl->OpenExNew(o, &p);
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(hr, OSIO_RC_RECORDED);
    EXPECT_NE(Last().rcSummary, 0);
    o->pVtbl->Release(o);
    EXPECT_TRUE(Snapshot() == before) << "files now: " << ::testing::PrintToString(Files());
    std::string back;
    ASSERT_EQ(ReadSeg(out, s.Blocks, 1024, &back), 0u) << Last().Message;
    EXPECT_TRUE(back == SegData(s));
}

// In a folder others may write, another user swaps a segment's temporary
// for a file of his (the tag shows in the names) and puts another at the
// temporary name of a segment the write has yet to make, which fails the
// write: the failed write's clean-up removes neither, also for root, whom
// no sticky bit stops; only the files this write made go.
TEST_F(SegTempTest, AFailedWriteRemovesOnlyTheTemporariesItMade)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a file of another user's needs root";
    SegSpec s{1024, 2, 16384, false, -1, 40};
    OSIO_Object* o = Obj();
    OSIO_OpenExNewPB p = SegPB(Path("pt.xf"), s);
    ASSERT_EQ(o->pVtbl->OpenExNew(o, &p), 0u) << Last().Message;
    const std::string tag = o->TempTag;
    auto plant = [&](const std::string& name) {
        std::ofstream(Path(name)) << "his own";
        EXPECT_EQ(chown(Path(name).c_str(), 65534, 65534), 0);
        struct stat st {};
        EXPECT_EQ(stat(Path(name).c_str(), &st), 0);
        return st.st_ino;
    };
    auto write = [&](uint32_t from, uint32_t to) {
        uint32_t hr = 0;
        std::string b;
        for (uint32_t i = from; hr == 0 && i < to; ++i) {
            b = SegBlock(i, 1024);
            DECB d{};
            hr = o->pVtbl->Write(o, &d, b.data(), 1024);
            if (hr == 0)
                hr = o->pVtbl->Check(o, &d);
        }
        return hr;
    };
    // Segment 0 whole, segment 1 begun: the first temporary is swapped.
    ASSERT_EQ(write(0, 20), 0u) << Last().Message;
    const std::string first = "pt_1.xf." + tag + ".tmp", third = "pt_3.xf." + tag + ".tmp";
    ASSERT_EQ(rename(Path(first).c_str(), Path("moved").c_str()), 0);
    const std::map<std::string, ino_t> his{{first, plant(first)}, {third, plant(third)}};
    uint32_t hr = write(20, s.Blocks);
    uint32_t closed = o->pVtbl->Close(o, nullptr, 1);
    EXPECT_NE(hr ? hr : closed, 0u);
    for (const auto& [name, ino] : his) {
        struct stat st {};
        ASSERT_EQ(stat(Path(name).c_str(), &st), 0) << name << ": his file was removed";
        EXPECT_EQ(st.st_ino, ino) << name;
        EXPECT_EQ(st.st_uid, 65534u) << name;
        EXPECT_EQ(ReadAll(Path(name)), "his own") << name;
    }
    // Nothing else of the write's is left.
    for (const std::string& f : Files())
        EXPECT_TRUE(his.count(f) || f == "moved" || !IsTemp(f)) << f;
}

// A target whose segment names (or their temporary names) would not fit
// the fields that hold them is refused with 9442 at the open, never cut to
// another name; nothing is left behind.
TEST_F(SegTempTest, SegmentNamesTooLongAreRefusedNotCut)
{
    for (size_t length : {249u, 250u}) {
        SCOPED_TRACE(length);
        std::string out = Path("");
        out += std::string(length - out.size() - 3, 'n') + ".xf";
        ASSERT_EQ(out.size(), length);
        OSIO_Object* o = Obj();
        SegSpec s{1024, 2, 16384, false, -1, 4};
        OSIO_OpenExNewPB p = SegPB(out, s);
        EXPECT_EQ(o->pVtbl->OpenExNew(o, &p), OSIO_RC_RECORDED);
        EXPECT_EQ(Last().rcSummary, 9442) << Last().Message;
        o->pVtbl->Release(o);
        EXPECT_TRUE(Files().empty()) << Files().front();
    }
}
