// Plain blocks of segmented files in large transfers: writes queued behind
// each other gathered into one transfer, a sequential reader's blocks read
// ahead. The files are the same bytes as when every block goes alone, and
// a failure in a run answers as block by block.
#include "segfix.h"

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <map>
#include <optional>

namespace {

class SegRunTest : public SegTest {
protected:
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
        ASSERT_EQ(WriteDeep(many, k.Spec, 1, nullptr, k.LastLength), 0u) << Last().Message;
        std::map<std::string, std::string> want = Contents(many);
        ASSERT_FALSE(want.empty());
        ASSERT_EQ(WriteDeep(many, k.Spec, 64, nullptr, k.LastLength), 0u) << Last().Message;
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

// Many reads of whole blocks queued: the checks that wait for them read
// them on the caller's thread, a run at a time (after what the read-ahead
// holds); fewer (depth 4, runs of 128 KiB) are left to the worker and its
// read-ahead, and a reader that queues more than the worker's semaphore
// counts (300) goes on. Whoever reads them, the bytes and the statistics
// are the same, and a segment cut under the reader gives the same first
// error after the same blocks: the worker no longer reads ahead of the
// checks and fails a block before the reader gets to it (its next
// schedule refused). Beyond the semaphore's count it still does, and
// where such a reader stops after a cut varies.
TEST_F(SegRunTest, ReadsTheChecksPerformAnswerAsTheWorkers)
{
    SegSpec s{32768, 2, 4 << 20, false, -1, 300};
    ASSERT_EQ(WriteDeep("r", s, 64), 0u) << Last().Message;
    const std::string data = SegData(s);
    const uint32_t bs = 32768;
    // The segment file that holds block 8, the first: its bytes to restore
    // after a cut.
    std::string cutFile;
    for (const std::string& f : FilesIn(Path("r")))
        if (ReadAll(Path("r/" + f)).find(SegBlock(8, bs)) != std::string::npos)
            cutFile = Path("r/" + f);
    ASSERT_FALSE(cutFile.empty());
    const std::string whole = ReadAll(cutFile);
    struct Outcome {
        uint32_t Result = 0;
        std::string Bytes;              // of the blocks read before any failure
        int32_t Summary = 0, Rc = 0;
        std::string Message;
        int64_t LogIOs = 0, BackwardReferences = 0;
        bool operator==(const Outcome&) const = default;
    };
    for (bool cut : {false, true}) {
        std::optional<Outcome> want;
        for (size_t depth : {size_t{1}, size_t{4}, size_t{64}, size_t{300}}) {
            if (cut && depth == 300)
                continue;
            SCOPED_TRACE(std::string(cut ? "cut" : "whole") + ", depth " + std::to_string(depth));
            std::ofstream(cutFile, std::ios::binary | std::ios::trunc) << whole;
            OSIO_Object* o = Obj();
            ASSERT_EQ(OpenExisting(o, Path("r/out.xf")), 0u) << Last().Message;
            // Some blocks one at a time before the cut, three quarters into
            // the segment: past what the read-ahead holds then.
            Outcome got;
            ASSERT_EQ(ReadBlocks(o, 8, bs, 1, &got.Bytes), 0u) << Last().Message;
            if (cut) {
                ASSERT_EQ(truncate(cutFile.c_str(), static_cast<off_t>(whole.size() * 3 / 4)), 0);
            }
            std::string rest;
            got.Result = ReadBlocks(o, s.Blocks - 8, bs, depth, &rest);
            got.Bytes += rest;
            if (got.Result != 0) {
                got.Bytes.resize(got.Bytes.size() - bs);   // the failing block's buffer
                got.Summary = Last().rcSummary;
                got.Rc = Last().rc;
                got.Message = Last().Message;
            }
            // Requests queued behind a failure are answered or not as
            // the reader stops: only a whole file's counts compare.
            if (!cut) {
                OSIOStatistics st = Stats(o);
                got.LogIOs = st.LogIOs;
                got.BackwardReferences = st.BackwardReferences;
            }
            o->pVtbl->Close(o, nullptr, 1);
            dal->pDalClearOSIOError();
            if (!want)
                want = got;
            EXPECT_TRUE(got == *want) << got.Result << " " << got.Bytes.size() << " " << got.Message << " "
                                      << got.LogIOs << " " << got.BackwardReferences;
        }
        ASSERT_TRUE(want);
        if (!cut) {
            EXPECT_EQ(want->Result, 0u);
            EXPECT_TRUE(want->Bytes == data);
            EXPECT_EQ(want->LogIOs, s.Blocks);
            EXPECT_EQ(want->BackwardReferences, 0);
        } else {
            EXPECT_NE(want->Result, 0u);
            EXPECT_NE(want->Summary, 0) << want->Message;
            // The blocks before the cut, and not one after it.
            EXPECT_GT(want->Bytes.size(), 72u * bs);
            EXPECT_LE(want->Bytes.size(), (whole.size() * 3 / 4 - 1024) / bs * bs);
            EXPECT_TRUE(data.compare(0, want->Bytes.size(), want->Bytes) == 0);
        }
    }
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
        uint32_t hr = WriteDeep(sub, s, depth, exits, 0, &at);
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
