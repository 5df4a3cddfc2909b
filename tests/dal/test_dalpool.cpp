// Pages deflated on the page pool: whatever the number of its threads, the
// segment files are the same bytes, and a failure while pages are in flight
// is the same first error with the same clean-up as in line.
#include "segfix.h"

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>

namespace {

const char* const kPoolSizes[] = {"1", "2", "8"};

class PoolTest : public SegTest {
protected:
    void TearDown() override
    {
        VymConfigSet("SPECIALPROCESSING", "DalPageThreads", "");
        VymConfigSet("SPECIALPROCESSING", "DalTestFailPage", "");
        SegTest::TearDown();
    }
    static void Threads(const char* n) { VymConfigSet("SPECIALPROCESSING", "DalPageThreads", n); }
};

struct FirstError {
    int32_t Summary, Rc;
    std::string Message, File;
    bool operator==(const FirstError&) const = default;
};

// Each write has its own folder and temporary names: those are left out.
std::string Normal(std::string text, const std::string& dir)
{
    for (size_t at; !dir.empty() && (at = text.find(dir)) != std::string::npos;)
        text.replace(at, dir.size(), "DIR");
    return std::regex_replace(text, std::regex("\\.[0-9A-F]{8}\\.tmp"), ".TAG.tmp");
}

FirstError Of(const OSIO_Error& e, const std::string& dir = "")
{
    return {e.rcSummary, e.rc, Normal(e.Message, dir), Normal(e.FileName, dir)};
}

}  // namespace

// Every setting written with 1, 2 and 8 threads: the same files, byte for
// byte, and they read back as written.
TEST_F(PoolTest, SegmentsAreTheSameBytesWhateverThePoolSize)
{
    setenv("VYM_MACHINE_NAME", "poolhost", 1);
    struct Case {
        const char* Name;
        SegSpec Spec;
        size_t Depth;
    };
    const Case cases[] = {
        {"pages of 4, small segments", {4096, 2, 16384, true, -1, 23}, 1},
        {"pages of 4, deep queue", {4096, 2, 16384, true, -1, 97}, 16},
        {"short last page", {512, 3, 20000, true, -1, 61}, 8},
        {"page factor 3", {1024, 3, 9000, true, -1, 40}, 4},
        {"page factor 1", {2048, 1, 16384, true, -1, 40}, 8},
        {"page factor 4, one segment", {1000, 4, 0, true, -1, 200}, 32},
        {"stopped at 5", {4096, 2, 16384, true, 5, 19}, 4},
        {"stopped at 0", {4096, 2, 16384, true, 0, 9}, 4},
        {"stopped on a page boundary", {512, 2, 30000, true, 8, 50}, 8},
        {"stopped after many pages", {512, 1, 12000, true, 150, 170}, 16},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        std::map<std::string, std::string> want;
        for (const char* n : kPoolSizes) {
            SCOPED_TRACE(std::string("threads ") + n);
            Threads(n);
            // The headers name each segment by its path: one folder for all.
            std::string sub = "p";
            ASSERT_EQ(WriteDeep(sub, k.Spec, k.Depth), 0u) << Last().Message;
            std::map<std::string, std::string> got = Contents(sub);
            ASSERT_FALSE(got.empty());
            if (want.empty())
                want = got;
            EXPECT_TRUE(got == want);
            OSIO_Object* o = Obj();
            ASSERT_EQ(OpenExisting(o, Path(sub + "/out.xf")), 0u) << Last().Message;
            std::string back;
            EXPECT_EQ(ReadBlocks(o, k.Spec.Blocks, static_cast<size_t>(k.Spec.BlockSize), 8, &back), 0u)
                << Last().Message;
            EXPECT_TRUE(back == SegData(k.Spec));
            EXPECT_EQ(o->pVtbl->Close(o, nullptr, 1), 0u);
            std::filesystem::remove_all(Path(sub));
        }
    }
    unsetenv("VYM_MACHINE_NAME");
}

// The golden files come out of every pool size.
TEST_F(PoolTest, TheGoldenFilesComeOutOfEveryPoolSize)
{
    const std::string golden = VYM_DAL_GOLDEN_DIR;
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    for (const char* n : kPoolSizes) {
        SCOPED_TRACE(std::string("threads ") + n);
        Threads(n);
        std::string sub = Path(std::string("g") + n);
        ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
        ASSERT_EQ(chdir(sub.c_str()), 0);
        setenv("VYM_MACHINE_NAME", "goldhost", 1);
        uint32_t hr = WriteSeg("gold.xf", SegSpec{1024, 1, 16384, true, 34, 40}, true);
        unsetenv("VYM_MACHINE_NAME");
        ASSERT_EQ(chdir(cwd), 0);
        ASSERT_EQ(hr, 0u) << Last().Message;
        ASSERT_EQ(FilesIn(sub), (std::vector<std::string>{"gold.xf", "gold_1.xf"}));
        for (const std::string& f : FilesIn(sub))
            EXPECT_TRUE(ReadAll(sub + "/" + f) == ReadAll(golden + "/" + f)) << f;
    }
}

// A page whose compression fails, with pages before and after it in
// flight: the same first error for every pool size, nothing left behind.
TEST_F(PoolTest, AFailingPageCompressionIsTheSameFirstErrorForEveryPoolSize)
{
    struct Case {
        const char* Name;
        const char* Page;
        SegSpec Spec;
        size_t Depth;
    };
    const Case cases[] = {
        {"third page, small segments", "3", {4096, 2, 16384, true, -1, 60}, 8},
        {"first page", "1", {1024, 1, 0, true, -1, 40}, 16},
        {"the last, short page at the close", "11", {1024, 2, 0, true, -1, 42}, 16},
        {"a page after many", "40", {512, 1, 8000, true, -1, 100}, 32},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        std::optional<FirstError> want;
        for (const char* n : kPoolSizes) {
            SCOPED_TRACE(std::string("threads ") + n);
            Threads(n);
            VymConfigSet("SPECIALPROCESSING", "DalTestFailPage", k.Page);
            std::string sub = std::string("f") + n;
            EXPECT_NE(WriteDeep(sub, k.Spec, k.Depth), 0u);
            FirstError got = Of(Last(), Path(sub));
            EXPECT_EQ(got.Summary, 9429);
            EXPECT_EQ(got.Message.rfind("zLib deflate(code = -2)  failed in OSIO_FlushPage for file DIR/out", 0), 0u)
                << got.Message;
            if (!want)
                want = got;
            EXPECT_TRUE(got == *want) << got.Message << " in " << got.File;
            EXPECT_TRUE(FilesIn(Path(sub)).empty());
            dal->pDalClearOSIOError();
        }
    }
}

// The device fills up in the middle of a page while others are in flight:
// 9445 for every pool size, the abend exit called, nothing left behind.
TEST_F(PoolTest, ADiskFullMidPageIsTheSameFirstErrorForEveryPoolSize)
{
    OSIO_ExitListEntry exits[1] = {{0x11 | OSIO_EXIT_LAST, reinterpret_cast<void*>(&AbendRecorder::Exit)}};
    SegSpec s{4096, 2, 0, true, -1, 200};   // about 270 KB of pages
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    std::optional<FirstError> want;
    for (const char* n : kPoolSizes) {
        SCOPED_TRACE(std::string("threads ") + n);
        Threads(n);
        AbendRecorder::Calls().clear();
        rlimit small = old;
        small.rlim_cur = 100000;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        uint32_t hr = WriteDeep(std::string("d") + n, s, 16, exits);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
        EXPECT_NE(hr, 0u);
        FirstError got = Of(Last(), Path(std::string("d") + n));
        EXPECT_EQ(got.Summary, 9445);
        if (!want)
            want = got;
        EXPECT_TRUE(got == *want) << got.Message << " in " << got.File;
        EXPECT_FALSE(AbendRecorder::Calls().empty());
        EXPECT_TRUE(FilesIn(Path(std::string("d") + n)).empty());
        dal->pDalClearOSIOError();
    }
    std::signal(SIGXFSZ, SIG_DFL);
}

// The abort byte set while pages are in flight: the output stops at the
// next segment at the latest with 9465 and leaves nothing, whatever the
// pool size.
TEST_F(PoolTest, TheAbortByteStopsACompressedOutputWhateverThePoolSize)
{
    for (const char* n : kPoolSizes) {
        SCOPED_TRACE(std::string("threads ") + n);
        Threads(n);
        std::string sub = Path(std::string("a") + n);
        ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
        uint8_t abort = 0;
        // A few segments full.
        OSIO_Object* o = AbortableOutput(sub + "/ab.xf", SegSpec{1024, 1, 8192, true, -1, 0}, &abort, 40, 8);
        abort = 1;
        uint32_t hr = 0;
        std::vector<std::string> blocks;
        for (uint32_t i = 40; hr == 0 && i < 400; i += 8)
            hr = WriteBlocks(o, i, 8, 1024, 8, SegBlock, &blocks);
        ExpectAbortRecorded(hr);
        o->pVtbl->Close(o, nullptr, 1);
        EXPECT_TRUE(FilesIn(sub).empty());
        dal->pDalClearOSIOError();
    }
}

// A sequential reader inflates pages ahead on the pool: a damaged page is
// reported by the request that reads it, with the same first error, and
// the blocks before it arrive whole, whatever the pool size.
TEST_F(PoolTest, ADamagedPageReadAheadFailsAtItsOwnBlock)
{
    SegSpec s{1024, 1, 0, true, -1, 80};
    Threads("1");
    ASSERT_EQ(WriteDeep("r", s, 8), 0u) << Last().Message;
    // Page 17 starts after the header and the pages before it, each one
    // zlib stream of two blocks at the default level.
    int64_t offset = 1024;
    std::string data = SegData(s);
    for (int k = 0; k < 17; ++k) {
        uLongf n = compressBound(2048);
        std::string z(n, '\0');
        ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(z.data()), &n,
                            reinterpret_cast<const Bytef*>(data.data() + 2048 * k), 2048, Z_DEFAULT_COMPRESSION),
                  Z_OK);
        offset += static_cast<int64_t>(n);
    }
    Patch(Path("r/out.xf"), offset + 2, std::string(8, '\x7f'));
    std::optional<FirstError> want;
    for (const char* n : kPoolSizes) {
        SCOPED_TRACE(std::string("threads ") + n);
        Threads(n);
        OSIO_Object* o = Obj();
        ASSERT_EQ(OpenExisting(o, Path("r/out.xf")), 0u) << Last().Message;
        std::string back;
        // One request at a time: a request made after the worker failed is
        // refused at once, so a deeper queue stops at a block that varies.
        EXPECT_EQ(ReadBlocks(o, s.Blocks, 1024, 1, &back), OSIO_RC_RECORDED) << Last().Message;
        ASSERT_EQ(back.size(), 35u * 1024) << Last().Message;   // blocks 0 to 33, then the failing one
        EXPECT_TRUE(back.compare(0, 34 * 1024, data, 0, 34 * 1024) == 0);
        FirstError got = Of(Last());
        EXPECT_EQ(got.Summary, 9430);
        if (!want)
            want = got;
        EXPECT_TRUE(got == *want) << got.Message;
        o->pVtbl->Close(o, nullptr, 1);
        dal->pDalClearOSIOError();
    }
}

// Without a pool to read pages ahead, a reader with one request at a time
// gets each new page read and inflated on its own thread while the worker
// idles; with many queued the worker loads them. Whoever loads a page,
// and however many pages the cache keeps, the bytes and the statistics
// are the same, and a file cut under a reader of one request at a time
// gives the same first error after the same blocks. (With many queued, a
// request made after the failure is refused at once, so where such a
// reader stops varies.)
TEST_F(PoolTest, InLinePagesLoadedByTheCallerAnswerAsTheWorkers)
{
    SegSpec s{1024, 1, 0, true, -1, 80};
    Threads("1");
    ASSERT_EQ(WriteDeep("r", s, 8), 0u) << Last().Message;
    const std::string data = SegData(s);
    const std::string file = Path("r/out.xf");
    const std::string whole = ReadAll(file);
    struct Outcome {
        uint32_t Result = 0;
        std::string Bytes;              // of the blocks read before any failure
        int64_t LogIOs = 0, PhyIOs = 0, CacheHits = 0;
        bool operator==(const Outcome&) const = default;
    };
    for (size_t cut : {size_t{0}, whole.size() / 2}) {
        std::optional<Outcome> want;
        std::optional<FirstError> firstError;
        for (int16_t cache : {1, 2, 5}) {
            for (size_t depth : {size_t{1}, size_t{64}}) {
                if (cut != 0 && depth != 1)
                    continue;
                SCOPED_TRACE("cut " + std::to_string(cut) + ", cache " + std::to_string(cache) + ", depth " +
                             std::to_string(depth));
                std::ofstream(file, std::ios::binary | std::ios::trunc) << whole;
                OSIO_Object* o = Obj();
                OSIO_OpenExExistingPB p{};
                std::snprintf(p.PathName, sizeof p.PathName, "%s", file.c_str());
                p.Reserved1[1] = cache;
                ASSERT_EQ(o->pVtbl->OpenExExisting(o, &p, "input"), 0u) << Last().Message;
                // The first pages are read before the cut: the open reads
                // the page lengths from the end of the file.
                Outcome got;
                ASSERT_EQ(ReadBlocks(o, 4, 1024, 1, &got.Bytes), 0u) << Last().Message;
                if (cut) {
                    ASSERT_EQ(truncate(file.c_str(), static_cast<off_t>(cut)), 0);
                }
                std::string rest;
                got.Result = ReadBlocks(o, s.Blocks - 4, 1024, depth, &rest);
                got.Bytes += rest;
                if (got.Result != 0) {
                    got.Bytes.resize(got.Bytes.size() - 1024);   // the failing block's buffer
                    FirstError e = Of(Last(), Path(""));
                    if (!firstError)
                        firstError = e;
                    EXPECT_TRUE(e == *firstError) << e.Message;
                }
                OSIOStatistics st = Stats(o);
                got.LogIOs = st.LogIOs;
                got.PhyIOs = st.PhyIOs;
                got.CacheHits = st.CacheHits;
                o->pVtbl->Close(o, nullptr, 1);
                dal->pDalClearOSIOError();
                if (!want)
                    want = got;
                EXPECT_TRUE(got == *want) << got.Result << " " << got.Bytes.size() << " " << got.PhyIOs << " "
                                          << got.CacheHits;
            }
        }
        ASSERT_TRUE(want);
        if (cut == 0) {
            EXPECT_EQ(want->Result, 0u);
            EXPECT_TRUE(want->Bytes == data);
            EXPECT_EQ(want->CacheHits, int64_t{s.Blocks} / 2);   // the second block of each page
        } else {
            ASSERT_TRUE(firstError);
            EXPECT_EQ(firstError->Summary, 9403) << firstError->Message;
            EXPECT_EQ(want->Result, OSIO_RC_RECORDED);
            EXPECT_EQ(want->Bytes.size() % 2048, 0u);   // up to the page the cut is in
            EXPECT_GT(want->Bytes.size(), 4u * 1024);
            EXPECT_TRUE(data.compare(0, want->Bytes.size(), want->Bytes) == 0);
        }
    }
}

// A plain file read sequentially is read ahead in large transfers: the
// bytes are the file's for every block size and queue depth, far fewer
// physical reads than requests are made, and the end of the file and a
// short last block answer as a read of the file does.
TEST_F(OsioObjTest, PlainSequentialReadsComeFromLargeTransfers)
{
    struct Case {
        size_t Size;
        uint32_t Blocks;
        size_t Depth;
    } cases[] = {{512, 5000, 1}, {8192, 700, 64}, {65536, 40, 8}, {1000, 3001, 16}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Size);
        std::string path = MakeBlockFile("plain.dat", k.Blocks, k.Size);
        OSIO_Object* o = Obj();
        o->DcbBlockSize = static_cast<int16_t>(std::min<size_t>(k.Size, 32767));
        ASSERT_EQ(OpenExisting(o, path), 0u) << Last().Message;
        int64_t opened = Stats(o).PhyIOs;   // the open's look at the header and trailer
        std::string back;
        ASSERT_EQ(ReadBlocks(o, k.Blocks, k.Size, k.Depth, &back), 0u) << Last().Message;
        EXPECT_TRUE(back == Blocks(0, k.Blocks, k.Size));
        OSIOStatistics st = Stats(o);
        EXPECT_EQ(st.LogIOs, k.Blocks);
        // Blocks of 64 KiB and more are read straight into the caller's
        // buffers: one transfer a block at most (each one, when the worker
        // is idle at every request, none gathered into a run).
        int64_t transfers = st.PhyIOs - opened;
        if (k.Size < 65536)
            EXPECT_LE(transfers * 4, static_cast<int64_t>(k.Blocks));
        else
            EXPECT_LE(transfers, static_cast<int64_t>(k.Blocks));
        // One more read meets the end of the file: the failure result, nothing recorded.
        std::string buf(k.Size, '\0');
        DECB d{};
        ASSERT_EQ(o->pVtbl->Read(o, &d, buf.data(), static_cast<int32_t>(k.Size)), 0u);
        EXPECT_EQ(o->pVtbl->Check(o, &d), OSIO_RC_RECORDED);
        EXPECT_EQ(Last().rcSummary, 0);
        o->pVtbl->Close(o, nullptr, 1);
    }
    // A last block shorter than asked: 9403, as the file's own read says.
    std::string path = Path("short.dat");
    std::ofstream(path, std::ios::binary) << Blocks(0, 300, 4096) << "tail";
    OSIO_Object* o = Obj();
    o->DcbBlockSize = 4096;
    ASSERT_EQ(OpenExisting(o, path), 0u) << Last().Message;
    std::string back;
    EXPECT_EQ(ReadBlocks(o, 301, 4096, 1, &back), OSIO_RC_RECORDED);
    EXPECT_EQ(Last().rcSummary, 9403);
    EXPECT_TRUE(back.compare(0, 300 * 4096, Blocks(0, 300, 4096)) == 0);
    o->pVtbl->Close(o, nullptr, 1);
}

// Requests of varying lengths, some across the end of a read-ahead buffer
// and some longer than a buffer (the DCB block size is small; a request
// takes its own length), with one to many outstanding: the bytes are the
// file's, in order, up to its end, whose short last request is 9403.
TEST_F(OsioObjTest, PlainSequentialReadsOfAnyLengthCrossTheReadAheadBuffers)
{
    std::string data;
    for (uint32_t i = 0; data.size() < (5u << 20) + 777; ++i)
        data += TestBlock(i, 4093);
    std::string path = Path("any.dat");
    std::ofstream(path, std::ios::binary) << data;
    const size_t lengths[] = {1, 4096, 65536, 3u << 20, 1000, (1u << 20) - 3, 1u << 20, 8191};
    for (size_t depth : {size_t{1}, size_t{7}, size_t{64}}) {
        SCOPED_TRACE("depth " + std::to_string(depth));
        OSIO_Object* o = Obj();
        o->DcbBlockSize = 8192;
        ASSERT_EQ(OpenExisting(o, path), 0u) << Last().Message;
        std::vector<std::string> bufs(depth);
        std::vector<DECB> decbs(depth);
        size_t issued = 0, checked = 0, offset = 0;
        uint32_t hr = 0;
        std::string back;
        // Requests cycle through the lengths until one passes the end.
        size_t limit = SIZE_MAX;
        while (hr == 0 && checked < limit) {
            if (issued < limit && issued - checked < depth) {
                size_t s = issued % depth;
                bufs[s].assign(lengths[issued % std::size(lengths)], '\0');
                offset += bufs[s].size();
                if (offset > data.size())
                    limit = issued + 1;
                hr = o->pVtbl->Read(o, &decbs[s], bufs[s].data(), static_cast<int32_t>(bufs[s].size()));
                ++issued;
            } else {
                size_t s = checked++ % depth;
                hr = o->pVtbl->Check(o, &decbs[s]);
                if (hr == 0)
                    back += bufs[s];
            }
        }
        EXPECT_EQ(hr, OSIO_RC_RECORDED);
        EXPECT_EQ(Last().rcSummary, 9403);
        EXPECT_EQ(checked, limit);
        ASSERT_EQ(back.size(), offset - bufs[(limit - 1) % depth].size());
        EXPECT_TRUE(back == data.substr(0, back.size()));
        o->pVtbl->Close(o, nullptr, 1);
        dal->pDalClearOSIOError();
    }
}

// A close after any number of blocks, with the worker filling the
// read-ahead's other buffer or about to: the buffers are freed, the file
// closed, nothing is left (ASan and TSan builds check that), and a new
// object reads the file whole.
TEST_F(OsioObjTest, ACloseWhileTheReadAheadIsFilledLeavesNothing)
{
    constexpr size_t kSize = 8192;
    constexpr uint32_t kBlocks = 600;   // about 4.7 MiB: several fills
    std::string path = MakeBlockFile("close.dat", kBlocks, kSize);
    for (uint32_t stop : {0u, 1u, 2u, 127u, 128u, 129u, 300u, 599u}) {
        SCOPED_TRACE(stop);
        OSIO_Object* o = Obj();
        o->DcbBlockSize = kSize;
        ASSERT_EQ(OpenExisting(o, path), 0u) << Last().Message;
        std::string back;
        if (stop > 0)
            ASSERT_EQ(ReadBlocks(o, stop, kSize, 16, &back), 0u) << Last().Message;
        EXPECT_TRUE(back == Blocks(0, stop, kSize));
        EXPECT_EQ(o->pVtbl->Close(o, nullptr, 1), 0u);
    }
    EXPECT_EQ(ListedObjects(), 0u);
    OSIO_Object* o = Obj();
    o->DcbBlockSize = kSize;
    ASSERT_EQ(OpenExisting(o, path), 0u) << Last().Message;
    std::string back;
    ASSERT_EQ(ReadBlocks(o, kBlocks, kSize, 64, &back), 0u) << Last().Message;
    EXPECT_TRUE(back == Blocks(0, kBlocks, kSize));
    o->pVtbl->Close(o, nullptr, 1);
}

namespace {

// Compressed files of several segments of the smallest size: a few pages
// each, or one.
struct SpanCase {
    const char* Name;
    SegSpec Spec;
};
const SpanCase kSpanCases[] = {
    {"a page or two a segment", {8192, 1, 16384, true, -1, 60}},
    {"several pages a segment", {4096, 1, 16384, true, -1, 120}},
    {"many pages a segment", {1024, 1, 16384, true, -1, 400}},
    {"page factor 2, short last page", {2048, 2, 16384, true, -1, 143}},
    {"compression stopped in a later segment", {4096, 1, 16384, true, 50, 120}},
};

int64_t AheadPages(OSIO_Object* o)
{
    return __atomic_load_n(&o->AheadPages, __ATOMIC_RELAXED);
}

// Compressed pages of a file written by `s` (none after a stop).
uint32_t PageCount(const SegSpec& s)
{
    uint32_t blocks = s.StopAt < 0 ? s.Blocks : static_cast<uint32_t>(s.StopAt);
    uint32_t per = 1u << s.PageFactor;
    return (blocks + per - 1) / per;
}

// One file of several small segments, written with one thread.
class SpanTest : public PoolTest {
protected:
    const SegSpec& s = kSpanCases[1].Spec;
    const std::string data = SegData(s);
    const size_t bs = static_cast<size_t>(s.BlockSize);
    void WriteSpan(const std::string& sub)
    {
        Threads("1");
        ASSERT_EQ(WriteDeep(sub, s, 8), 0u) << Last().Message;
    }
};

}  // namespace

// A sequential read goes on reading ahead into the next segment before it
// is opened: every page but the first comes from the read-ahead, and the
// bytes are the file's whatever the pool size and queue depth (one request
// at a time, the blocks after a page's first are served on the caller's
// thread).
TEST_F(PoolTest, ReadAheadCrossesSegmentEnds)
{
    for (const SpanCase& k : kSpanCases) {
        SCOPED_TRACE(k.Name);
        Threads("1");
        ASSERT_EQ(WriteDeep("s", k.Spec, 8), 0u) << Last().Message;
        ASSERT_GE(FilesIn(Path("s")).size(), 3u);
        for (const char* n : kPoolSizes) {
            for (size_t depth : {1, 16}) {
                SCOPED_TRACE(std::string("threads ") + n + ", depth " + std::to_string(depth));
                Threads(n);
                OSIO_Object* o = Obj();
                ASSERT_EQ(OpenExisting(o, Path("s/out.xf")), 0u) << Last().Message;
                std::string back;
                EXPECT_EQ(ReadBlocks(o, k.Spec.Blocks, static_cast<size_t>(k.Spec.BlockSize), depth, &back), 0u)
                    << Last().Message;
                EXPECT_TRUE(back == SegData(k.Spec));
                if (k.Spec.StopAt < 0) {
                    EXPECT_EQ(AheadPages(o), std::string(n) == "1" ? 0 : int64_t{PageCount(k.Spec)} - 1);
                    // Every block counted once, each page's first a miss,
                    // wherever it was served.
                    OSIOStatistics st = Stats(o);
                    EXPECT_EQ(st.LogIOs, k.Spec.Blocks);
                    EXPECT_EQ(st.CacheHits, int64_t{k.Spec.Blocks} - PageCount(k.Spec));
                }
                EXPECT_EQ(o->pVtbl->Close(o, nullptr, 1), 0u);
            }
        }
        std::filesystem::remove_all(Path("s"));
    }
}

// Direct reads are served by the page cache as before, whatever the pool
// size: backwards from the last block, and forwards from the last page of
// each segment across its end.
TEST_F(SpanTest, DirectReadsAcrossSegmentEndsAreUnchanged)
{
    WriteSpan("d");
    std::vector<uint32_t> backwards;
    for (uint32_t b = s.Blocks; b-- > 0;)
        backwards.push_back(b);
    for (const char* n : kPoolSizes) {
        SCOPED_TRACE(std::string("threads ") + n);
        Threads(n);
        OSIO_Object* o = Obj(2);
        ASSERT_EQ(OpenExisting(o, Path("d/out.xf")), 0u) << Last().Message;
        std::string back;
        ASSERT_EQ(ReadDirect(o, backwards, bs, &back), 0u) << Last().Message;
        for (uint32_t b = 0; b < s.Blocks; ++b)
            EXPECT_TRUE(back.compare(b * bs, bs, data, (s.Blocks - 1 - b) * bs, bs) == 0) << b;
        // From every block to a few past it: each start in the last page
        // of a segment crosses into the next.
        for (uint32_t from = 0; from < s.Blocks; ++from) {
            std::vector<uint32_t> run;
            for (uint32_t b = from; b < std::min(s.Blocks, from + 5); ++b)
                run.push_back(b);
            std::string got;
            ASSERT_EQ(ReadDirect(o, run, bs, &got), 0u) << from << ": " << Last().Message;
            EXPECT_TRUE(got == data.substr(from * bs, run.size() * bs)) << from;
        }
        EXPECT_EQ(AheadPages(o), 0);
        EXPECT_EQ(o->pVtbl->Close(o, nullptr, 1), 0u);
    }
}

// The file closed after every number of blocks read, with pages of this
// segment and the next in flight on the pool: nothing read from freed
// slots, no thread or buffer left (ASan, TSan).
TEST_F(SpanTest, ACloseWithPagesReadAheadInFlightFreesThemAll)
{
    WriteSpan("c");
    for (const char* n : {"2", "8"}) {
        Threads(n);
        for (uint32_t stop = 0; stop <= s.Blocks; ++stop) {
            SCOPED_TRACE(std::string("threads ") + n + ", closed after " + std::to_string(stop));
            OSIO_Object* o = Obj();
            ASSERT_EQ(OpenExisting(o, Path("c/out.xf")), 0u) << Last().Message;
            std::string back;
            EXPECT_EQ(ReadBlocks(o, stop, bs, 4, &back), 0u) << Last().Message;
            EXPECT_TRUE(back == data.substr(0, stop * bs));
            EXPECT_EQ(o->pVtbl->Close(o, nullptr, 1), 0u);
        }
    }
    EXPECT_EQ(ListedObjects(), 0u);
}

// A segment damaged or replaced after its first pages were read ahead:
// the read of the segment before it is whole, and its own first block
// fails as it does without read-ahead (the pages read ahead are not used).
TEST_F(SpanTest, ASegmentChangedAfterItsPagesWereReadAheadIsReadFromItsOwnFile)
{
    WriteSpan("w");
    ASSERT_GE(FilesIn(Path("w")).size(), 3u);
    // The second segment and its first block.
    OSIO_Object* probe = Obj(2);
    ASSERT_EQ(OpenExisting(probe, Path("w/out.xf")), 0u) << Last().Message;
    ASSERT_GE(probe->FabCount, 3u);
    const std::string second = probe->pFABs[1].ME.pFileName;
    const uint32_t first = probe->pFABs[1].FirstBlock;
    EXPECT_EQ(probe->pVtbl->Close(probe, nullptr, 1), 0u);
    ASSERT_GT(first, 2u);
    const std::string good = ReadAll(second);
    ASSERT_GT(good.size(), 3000u);
    struct Change {
        const char* Name;
        bool Replace;       // a new file in its place, else the same file patched
    } changes[] = {{"replaced by a damaged copy", true}, {"its trailer damaged in place", false}};
    for (const Change& ch : changes) {
        std::optional<FirstError> want;
        for (const char* n : kPoolSizes) {
            SCOPED_TRACE(std::string(ch.Name) + ", threads " + n);
            Threads(n);
            OSIO_Object* o = Obj();
            ASSERT_EQ(OpenExisting(o, Path("w/out.xf")), 0u) << Last().Message;
            std::string back;
            ASSERT_EQ(ReadBlocks(o, first, bs, 1, &back), 0u) << Last().Message;
            EXPECT_TRUE(back == data.substr(0, first * bs));
            std::string bad = good;
            if (ch.Replace) {
                bad[1024 + 2] ^= 0x55;   // inside its first page
                std::ofstream(second + ".new", std::ios::binary) << bad;
                ASSERT_EQ(std::rename((second + ".new").c_str(), second.c_str()), 0);
            } else {
                Patch(second, static_cast<int64_t>(good.size()) - 1024 + 300, "XXXX");
            }
            EXPECT_EQ(ReadBlocks(o, 1, bs, 1, &back), OSIO_RC_RECORDED);
            FirstError got = Of(Last(), Path("w"));
            EXPECT_NE(got.Summary, 0);
            if (!want)
                want = got;
            EXPECT_TRUE(got == *want) << got.Message;
            o->pVtbl->Close(o, nullptr, 1);
            dal->pDalClearOSIOError();
            std::ofstream(second, std::ios::binary | std::ios::trunc) << good;
        }
    }
}
