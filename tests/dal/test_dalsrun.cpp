// Plain blocks of segmented files in large transfers: writes queued behind
// each other gathered into one transfer, a sequential reader's blocks read
// ahead. The files are the same bytes as when every block goes alone, and
// a failure in a run answers as block by block.
#include "segfix.h"

#include <sys/resource.h>

#include <csignal>
#include <map>

namespace {

class SegRunTest : public SegTest {
protected:
    // Writes `s` (its last block `lastLength` bytes long when not 0) with
    // `depth` requests outstanding into folder `sub`, GUID and time stamp
    // fixed; the index of the first check that fails (s.Blocks when none)
    // and the first failing result (of a check, else of the close).
    uint32_t WriteRun(const std::string& sub, const SegSpec& s, size_t depth, uint32_t lastLength = 0,
                      uint32_t* failedAt = nullptr, OSIO_ExitListEntry* exits = nullptr)
    {
        mkdir(Path(sub).c_str(), 0700);
        OSIO_Object* o = Obj(1, exits);
        OSIO_OpenExNewPB p = SegPB(Path(sub + "/out.xf"), s);
        uint32_t hr = o->pVtbl->OpenExNew(o, &p);
        if (hr == 0) {
            std::snprintf(o->GUIDText, sizeof o->GUIDText, "%s", "{01234567-89AB-CDEF-0123-456789ABCDEF}");
            std::snprintf(o->TimeStamp, sizeof o->TimeStamp, "%s", "Sat Dec 12 12:00:00 2026");
        }
        std::vector<std::string> bufs(depth);
        std::vector<DECB> decbs(depth);
        uint32_t issued = 0, checked = 0;
        if (failedAt)
            *failedAt = s.Blocks;
        while (hr == 0 && checked < s.Blocks) {
            if (issued < s.Blocks && issued - checked < depth) {
                if (static_cast<int32_t>(issued) == s.StopAt) {
                    while (hr == 0 && checked < issued)
                        hr = o->pVtbl->Check(o, &decbs[checked++ % depth]);
                    if (hr == 0)
                        hr = o->pVtbl->StopCompression(o);
                    if (hr != 0)
                        break;
                }
                size_t k = issued % depth;
                bufs[k] = SegBlock(issued, static_cast<size_t>(s.BlockSize));
                if (issued + 1 == s.Blocks && lastLength != 0)
                    bufs[k].resize(lastLength);
                hr = o->pVtbl->Write(o, &decbs[k], bufs[k].data(), static_cast<int32_t>(bufs[k].size()));
                ++issued;
            } else {
                hr = Checked(o, &decbs[checked % depth], checked, failedAt);
                ++checked;
            }
        }
        // A schedule refused after the worker failed leaves requests to check.
        for (; checked < issued; ++checked)
            Checked(o, &decbs[checked % depth], checked, failedAt);
        uint32_t closed = o->pVtbl->Close(o, nullptr, 1);
        return hr ? hr : closed;
    }
    // A check of request `n`; the first that fails is noted in `*failedAt`.
    static uint32_t Checked(OSIO_Object* o, DECB* d, uint32_t n, uint32_t* failedAt)
    {
        uint32_t hr = o->pVtbl->Check(o, d);
        if (hr != 0 && failedAt && n < *failedAt)
            *failedAt = n;
        return hr;
    }
    std::map<std::string, std::string> Contents(const std::string& sub)
    {
        std::map<std::string, std::string> all;
        for (const std::string& f : FilesIn(Path(sub)))
            all[f] = ReadAll(Path(sub + "/" + f));
        return all;
    }
    // The blocks of `s` as they read back: a short last block padded.
    static std::string Expected(const SegSpec& s, uint32_t lastLength)
    {
        std::string all = SegData(s);
        if (lastLength != 0)
            std::fill(all.end() - (s.BlockSize - lastLength), all.end(), '\0');
        return all;
    }
};

// Gathered or one at a time, the segment files are the same bytes; read
// back sequentially with many requests outstanding (read ahead, or runs of
// large blocks read straight into their buffers), or one at a time, every
// block is in its place, across segment ends, after a compressed part and
// with a short last block.
TEST_F(SegRunTest, RunsGiveTheSameSegmentsAsBlockByBlock)
{
    struct Case {
        const char* Name;
        SegSpec Spec;
        uint32_t LastLength;
    };
    const Case cases[] = {
        {"segment ends inside runs", {4096, 2, 16384, false, -1, 40}, 0},
        {"one segment", {4096, 2, 0, false, -1, 300}, 0},
        {"odd block size, short last block", {1000, 2, 20000, false, -1, 177}, 333},
        {"small blocks, many per read-ahead", {512, 2, 100000, false, -1, 900}, 0},
        {"plain after a compressed part", {4096, 2, 40000, true, 9, 120}, 0},
        {"large blocks, read straight into the requests", {65536, 2, 1 << 20, false, -1, 50}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        // The headers name each segment by its path: one folder for both.
        const std::string many = "c" + std::to_string(&k - cases);
        ASSERT_EQ(WriteRun(many, k.Spec, 1, k.LastLength), 0u) << Last().Message;
        std::map<std::string, std::string> want = Contents(many);
        ASSERT_FALSE(want.empty());
        ASSERT_EQ(WriteRun(many, k.Spec, 64, k.LastLength), 0u) << Last().Message;
        EXPECT_TRUE(Contents(many) == want);
        for (size_t depth : {size_t{1}, size_t{64}}) {
            OSIO_Object* o = Obj();
            ASSERT_EQ(OpenExisting(o, Path(many + "/out.xf")), 0u) << Last().Message;
            std::string back;
            EXPECT_EQ(ReadBlocks(o, k.Spec.Blocks, static_cast<size_t>(k.Spec.BlockSize), depth, &back), 0u)
                << Last().Message;
            EXPECT_TRUE(back == Expected(k.Spec, k.LastLength)) << "depth " << depth;
            EXPECT_EQ(o->pVtbl->Close(o, nullptr, 1), 0u);
        }
    }
}

// Runs take one transfer: 64 writes queued before the worker takes one
// are one gathered write, and a sequential reader's file is read a
// mebibyte at a time, not a block at a time.
TEST_F(SegRunTest, RunsAreFewTransfers)
{
    SegSpec s{4096, 2, 0, false, -1, 512};
    OSIO_Object* o = Obj();
    OSIO_OpenExNewPB p = SegPB(Path("out.xf"), s);
    int64_t before = 0;
    {
        HeldWorker hold(64);   // read at the open
        ASSERT_EQ(o->pVtbl->OpenExNew(o, &p), 0u) << Last().Message;
        before = Stats(o).PhyIOs;
        ASSERT_EQ(WriteBlocks(o, 0, 64, 4096, 64, SegBlock), 0u) << Last().Message;
    }
    EXPECT_LE(Stats(o).PhyIOs - before, 2);
    ASSERT_EQ(WriteBlocks(o, 64, s.Blocks - 64, 4096, 64, SegBlock), 0u) << Last().Message;
    ASSERT_EQ(o->pVtbl->Close(o, nullptr, 1), 0u);

    o = Obj();
    ASSERT_EQ(OpenExisting(o, Path("out.xf")), 0u) << Last().Message;
    before = Stats(o).PhyIOs;
    std::string back;
    ASSERT_EQ(ReadBlocks(o, s.Blocks, 4096, 8, &back), 0u) << Last().Message;
    EXPECT_TRUE(back == SegData(s));
    // 2 MiB in 1 MiB fills, and the first block read alone.
    EXPECT_LE(Stats(o).PhyIOs - before, 8);
    EXPECT_EQ(Stats(o).LogIOs, s.Blocks);
    EXPECT_EQ(o->pVtbl->Close(o, nullptr, 1), 0u);
}

// The device fills up inside a run: the same block fails with the same
// first error (9445, the abend exit called) as block by block, the blocks
// before it answered, and nothing is left.
TEST_F(SegRunTest, ADiskFullInARunFailsTheSameBlockAsBlockByBlock)
{
    OSIO_ExitListEntry exits[1] = {{0x11 | OSIO_EXIT_LAST, reinterpret_cast<void*>(&AbendRecorder::Exit)}};
    SegSpec s{4096, 2, 0, false, -1, 200};
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    uint32_t want = 0;
    for (size_t depth : {size_t{1}, size_t{64}}) {
        SCOPED_TRACE("depth " + std::to_string(depth));
        AbendRecorder::Calls().clear();
        std::string sub = "full" + std::to_string(depth);
        rlimit small = old;
        small.rlim_cur = 4096 * 100 + 1000;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        uint32_t at = 0;
        uint32_t hr = WriteRun(sub, s, depth, 0, &at, exits);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
        EXPECT_NE(hr, 0u);
        EXPECT_EQ(Last().rcSummary, 9445) << Last().Message;
        EXPECT_FALSE(AbendRecorder::Calls().empty());
        EXPECT_TRUE(FilesIn(Path(sub)).empty());
        if (depth == 1)
            want = at;
        EXPECT_EQ(at, want);
        EXPECT_LT(at, s.Blocks);
        dal->pDalClearOSIOError();
    }
    std::signal(SIGXFSZ, SIG_DFL);
}

}  // namespace
