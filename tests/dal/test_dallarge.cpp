// Large plain sequential blocks. Reads of 64 KiB and more are read from
// the file straight into the caller's buffer, on the caller's thread while
// the worker is idle or by the worker in one transfer over a run of queued
// requests, while smaller requests keep the read-ahead: the bytes, the end
// of the file, the short last request, the first error, abort and close
// answer as they do for any read. Large writes keep the first error and
// the order whether they go one by one or gathered.
#include "osioobj.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// What a run of sequential requests gave back: every check's result in
// order, the bytes of those that answered 0 (their length in Length), and
// the buffer of the first that did not. Read against expected bytes, Bytes
// stays empty and Same tells whether each answered buffer held the
// expected bytes at its place.
struct ReadBack {
    std::vector<uint32_t> Results;
    std::string Bytes;
    std::string FirstFailed;
    size_t Length = 0;
    bool Same = true;
};

// Requests of the lengths of `pattern` in turn, `count` in all, with up
// to `depth` outstanding, checked in order; a refused schedule counts as
// its result. With `expect`, each answered buffer is compared where it
// lies in `expect` instead of being kept: under ThreadSanitizer, keeping
// the bytes of a large run (a copy checked byte range by byte range)
// took a third of the longest test.
ReadBack ReadPattern(OSIO_Object* o, const std::vector<size_t>& pattern, size_t count, size_t depth,
                     const std::string* expect = nullptr)
{
    ReadBack r;
    // Grown once: under ThreadSanitizer, copying the bytes again at every
    // growth took most of a large test's time.
    if (!expect)
        r.Bytes.reserve(count * *std::max_element(pattern.begin(), pattern.end()));
    std::vector<std::string> bufs(depth);
    std::vector<DECB> decbs(depth);
    std::vector<uint32_t> refused(depth);
    size_t issued = 0, checked = 0;
    while (checked < count) {
        if (issued < count && issued - checked < depth) {
            size_t s = issued++ % depth;
            bufs[s].assign(pattern[(issued - 1) % pattern.size()], '\0');
            decbs[s] = DECB{};
            refused[s] = o->pVtbl->Read(o, &decbs[s], bufs[s].data(), static_cast<int32_t>(bufs[s].size()));
            continue;
        }
        size_t s = checked++ % depth;
        uint32_t hr = refused[s] != 0 ? refused[s] : o->pVtbl->Check(o, &decbs[s]);
        r.Results.push_back(hr);
        if (hr == 0 && expect) {
            r.Same = r.Same && r.Length + bufs[s].size() <= expect->size() &&
                     expect->compare(r.Length, bufs[s].size(), bufs[s]) == 0;
            r.Length += bufs[s].size();
        } else if (hr == 0) {
            r.Bytes += bufs[s];
            r.Length += bufs[s].size();
        } else if (r.FirstFailed.empty())
            r.FirstFailed = bufs[s];
    }
    return r;
}

// The first n bytes of blocks 0, 1, ... of 4093 bytes each: a prefix of
// the longest asked for so far, made once.
std::string FileBytes(size_t n)
{
    static std::string made;
    if (made.size() < n) {
        made.reserve(n + 4093);
        for (uint32_t i = static_cast<uint32_t>(made.size() / 4093); made.size() < n; ++i)
            made += TestBlock(i, 4093);
    }
    return made.substr(0, n);
}

}  // namespace

class LargeBlockTest : public OsioObjTest {
protected:
    // A plain input read sequentially; the requests take their own lengths.
    OSIO_Object* OpenInput(const std::string& path, uint8_t* abort = nullptr)
    {
        OSIO_Object* o = Obj();
        o->DcbBlockSize = 8192;
        EXPECT_EQ(OpenExisting(o, path), 0u) << Last().Message;
        o->pAbortFlag = abort;
        return o;
    }
    std::string WriteFile(const std::string& name, const std::string& data)
    {
        std::string path = Path(name);
        std::ofstream(path, std::ios::binary) << data;
        return path;
    }
};

// Blocks around the size read straight into the caller's buffer, with one
// to many outstanding, over files that end on a block or inside one: the
// bytes are the file's, and the request at the end answers as a read of
// the file does (the end: nothing recorded; a short block: 9403, its
// bytes delivered).
TEST_F(LargeBlockTest, BlocksAroundTheDirectSizeReadTheFileToItsEnd)
{
    const size_t sizes[] = {8192, 32768, 65535, 65536, 65537, 99999, 262144, (1u << 20) + 5, 3u << 20};
    for (size_t size : sizes) {
        size_t blocks = std::max<size_t>(3, (6u << 20) / size);
        for (size_t tail : {size_t{0}, size_t{1}, size / 2}) {
            std::string data = FileBytes(blocks * size + tail);
            std::string path = WriteFile("large.dat", data);
            for (size_t depth : {size_t{1}, size_t{8}, size_t{64}}) {
                SCOPED_TRACE("size " + std::to_string(size) + " tail " + std::to_string(tail) + " depth " +
                             std::to_string(depth));
                OSIO_Object* o = OpenInput(path);
                ReadBack r = ReadPattern(o, {size}, blocks + 1, depth, &data);
                ASSERT_EQ(r.Results.size(), blocks + 1);
                EXPECT_EQ(std::count(r.Results.begin(), r.Results.begin() + blocks, 0u),
                          static_cast<long>(blocks));
                EXPECT_EQ(r.Results.back(), OSIO_RC_RECORDED);
                EXPECT_EQ(Last().rcSummary, tail == 0 ? 0 : 9403);
                EXPECT_TRUE(r.Length == blocks * size && r.Same);
                EXPECT_TRUE(r.FirstFailed.compare(0, tail, data, blocks * size, tail) == 0);
                OSIOStatistics st = Stats(o);
                EXPECT_EQ(st.LogIOs, static_cast<int64_t>(blocks + 1));
                // One outstanding, a large block is its own transfer into
                // the caller's buffer, not a share of a 1 MiB read-ahead.
                if (size >= 65536 && depth == 1)
                    EXPECT_GE(st.PhyIOs, static_cast<int64_t>(blocks));
                o->pVtbl->Close(o, nullptr, 1);
                dal->pDalClearOSIOError();
            }
        }
    }
    EXPECT_EQ(ListedObjects(), 0u);
}

// Large and small requests taking turns on one file, so that a request
// finds the read-ahead used up, partly used or full, and large reads come
// behind small ones in the queue: the bytes are the file's in order, and
// the request that passes the end is 9403.
TEST_F(LargeBlockTest, LargeAndSmallRequestsOnOneFileKeepTheOrder)
{
    const std::vector<std::vector<size_t>> patterns = {
        {65536, 100, 65536, 8192, 262144, 1, 65537, 4096, 131072},
        {65535, 65536, 65537},
        {3u << 20, 65536, 8192, 70000},
        {8192, 8192, 8192, 65536, 65536, 65536, 65536, 1000},
    };
    std::string data = FileBytes((5u << 20) + 777);
    std::string path = WriteFile("mixed.dat", data);
    for (size_t p = 0; p < patterns.size(); ++p) {
        const std::vector<size_t>& pattern = patterns[p];
        size_t count = 0;
        for (size_t offset = 0; offset <= data.size(); ++count)
            offset += pattern[count % pattern.size()];
        for (size_t depth : {size_t{1}, size_t{5}, size_t{64}}) {
            SCOPED_TRACE("pattern " + std::to_string(p) + " depth " + std::to_string(depth));
            OSIO_Object* o = OpenInput(path);
            ReadBack r = ReadPattern(o, pattern, count, depth, &data);
            ASSERT_EQ(r.Results.size(), count);
            EXPECT_EQ(std::count(r.Results.begin(), r.Results.end() - 1, 0u), static_cast<long>(count - 1));
            EXPECT_EQ(r.Results.back(), OSIO_RC_RECORDED);
            EXPECT_EQ(Last().rcSummary, 9403);
            EXPECT_TRUE(r.Same);
            EXPECT_TRUE(r.FirstFailed.compare(0, data.size() - r.Length, data, r.Length) == 0);
            o->pVtbl->Close(o, nullptr, 1);
            dal->pDalClearOSIOError();
        }
    }
}

// A file that shrinks under a run of large requests queued to the worker
// (held until all are queued): those before the new end answer 0, the one
// the end cuts gets 9403 with the bytes there were (or, cut on its start,
// the end of the file, nothing recorded), and those after it are not
// performed (the first error) or meet the end again.
TEST_F(LargeBlockTest, AFileCutUnderARunOfQueuedLargeReads)
{
    constexpr size_t kSize = 65536;
    constexpr size_t kRequests = 16;
    std::string data = FileBytes(40 * kSize);
    for (size_t cut : {10 * kSize + kSize / 2, 10 * kSize, 1 * kSize + 3}) {
        SCOPED_TRACE(cut);
        std::string path = WriteFile("cut.dat", data);
        OSIO_Object* o = nullptr;
        {
            HeldWorker hold(kRequests);
            o = OpenInput(path);
        }
        ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(cut)), 0);
        std::vector<std::string> bufs(kRequests, std::string(kSize, '\0'));
        std::vector<DECB> d(kRequests);
        for (size_t i = 0; i < kRequests; ++i)
            ASSERT_EQ(o->pVtbl->Read(o, &d[i], bufs[i].data(), kSize), 0u);
        size_t whole = cut / kSize;
        bool shortBlock = cut % kSize != 0;
        for (size_t i = 0; i < kRequests; ++i) {
            SCOPED_TRACE(i);
            uint32_t hr = o->pVtbl->Check(o, &d[i]);
            if (i < whole) {
                EXPECT_EQ(hr, 0u);
                EXPECT_TRUE(bufs[i] == data.substr(i * kSize, kSize));
            } else if (i == whole || !shortBlock) {
                EXPECT_EQ(hr, OSIO_RC_RECORDED);
            } else {
                EXPECT_EQ(hr, static_cast<uint32_t>(OSIOERR_OSIO_ERR));
            }
        }
        EXPECT_EQ(Last().rcSummary, shortBlock ? 9403 : 0);
        if (shortBlock)
            EXPECT_TRUE(bufs[whole].compare(0, cut % kSize, data, whole * kSize, cut % kSize) == 0);
        o->pVtbl->Close(o, nullptr, 1);
        dal->pDalClearOSIOError();
    }
}

// The same cut met by requests the caller serves itself (one outstanding):
// the block it cuts is 9403, and the next request is refused.
TEST_F(LargeBlockTest, AFileCutUnderLargeReadsOnTheCallersThread)
{
    constexpr size_t kSize = 65536;
    std::string data = FileBytes(20 * kSize);
    std::string path = WriteFile("cut1.dat", data);
    OSIO_Object* o = OpenInput(path);
    ReadBack first = ReadPattern(o, {kSize}, 3, 1);
    EXPECT_EQ(first.Results, std::vector<uint32_t>(3, 0u));
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(5 * kSize + 100)), 0);
    ReadBack r = ReadPattern(o, {kSize}, 4, 1);
    EXPECT_EQ(r.Results, (std::vector<uint32_t>{0, 0, OSIO_RC_RECORDED, OSIO_RC_RECORDED}));
    EXPECT_EQ(Last().rcSummary, 9403);
    EXPECT_TRUE(first.Bytes + r.Bytes == data.substr(0, 5 * kSize));
    EXPECT_TRUE(r.FirstFailed.compare(0, 100, data, 5 * kSize, 100) == 0);
    o->pVtbl->Close(o, nullptr, 1);
    dal->pDalClearOSIOError();
}

// An abort while large reads wait in the queue (the worker held): every
// wait ends with 9465 and the close frees the requests unperformed.
TEST_F(LargeBlockTest, AbortWhileLargeReadsAreQueued)
{
    constexpr size_t kSize = 65536;
    std::string path = WriteFile("abort.dat", FileBytes(20 * kSize));
    uint8_t abort = 0;
    OSIO_Object* o = nullptr;
    {
        HeldWorker hold(1000);
        o = OpenInput(path, &abort);
    }
    std::vector<std::string> bufs(8, std::string(kSize, '\0'));
    std::vector<DECB> d(8);
    for (size_t i = 0; i < d.size(); ++i)
        ASSERT_EQ(o->pVtbl->Read(o, &d[i], bufs[i].data(), kSize), 0u);
    abort = 1;
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(o->pVtbl->Check(o, &d[i]), static_cast<uint32_t>(OSIOERR_OSIO_ERR));
        EXPECT_EQ(Last().rcSummary, 9465);
    }
    EXPECT_EQ(Stats(o).LogIOs, 0);
    o->pVtbl->Close(o, nullptr, 1);
    dal->pDalClearOSIOError();
    EXPECT_EQ(ListedObjects(), 0u);
}

// A close with large reads in flight, after any number of blocks: nothing
// is left (the ASan and TSan builds check that), and the file reads whole.
TEST_F(LargeBlockTest, ACloseWithLargeReadsInFlightLeavesNothing)
{
    constexpr size_t kSize = 65536;
    std::string data = FileBytes(100 * kSize);
    std::string path = WriteFile("close.dat", data);
    for (size_t stop : {size_t{0}, size_t{1}, size_t{5}, size_t{40}}) {
        SCOPED_TRACE(stop);
        OSIO_Object* o = OpenInput(path);
        ReadBack r = ReadPattern(o, {kSize}, stop, 1);
        EXPECT_TRUE(r.Bytes == data.substr(0, stop * kSize));
        std::vector<std::string> bufs(64, std::string(kSize, '\0'));
        std::vector<DECB> d(64);
        for (size_t i = 0; i < d.size(); ++i)
            ASSERT_EQ(o->pVtbl->Read(o, &d[i], bufs[i].data(), kSize), 0u);
        EXPECT_EQ(o->pVtbl->Close(o, nullptr, 1), 0u);
    }
    EXPECT_EQ(ListedObjects(), 0u);
    OSIO_Object* o = OpenInput(path);
    ReadBack r = ReadPattern(o, {kSize, 8192}, 200, 64);
    EXPECT_TRUE(r.Bytes == data.substr(0, r.Bytes.size()));
    o->pVtbl->Close(o, nullptr, 1);
    dal->pDalClearOSIOError();
}

// Large and small sequential writes in any mix and depth, gathered by the
// worker (a block larger than a transfer alone): the file is the blocks in
// order, and every request was counted.
TEST_F(LargeBlockTest, WritesAroundTheDirectSizeGiveTheBlocksInOrder)
{
    const std::vector<std::vector<size_t>> patterns = {
        {8192}, {32768}, {65535}, {65536}, {262144}, {3u << 20},
        {65536, 100, 65537, 8192, 262144, 1, 131072},
    };
    for (size_t p = 0; p < patterns.size(); ++p) {
        const std::vector<size_t>& pattern = patterns[p];
        size_t count = std::max<size_t>(4, (4u << 20) / pattern[0]);
        // The blocks and the file they make, made once for the three depths
        // (under ThreadSanitizer, making them took most of the test's time).
        std::vector<std::string> blocks(count);
        std::string want;
        want.reserve(count * *std::max_element(pattern.begin(), pattern.end()));
        for (size_t i = 0; i < count; ++i) {
            blocks[i] = TestBlock(static_cast<uint32_t>(i), pattern[i % pattern.size()]);
            want += blocks[i];
        }
        for (size_t depth : {size_t{1}, size_t{8}, size_t{64}}) {
            SCOPED_TRACE("pattern " + std::to_string(p) + " depth " + std::to_string(depth));
            std::string path = Path("w.dat");
            OSIO_Object* o = Obj();
            ASSERT_EQ(OpenNew(o, path, 8192), 0u);
            // Each request writes from a slot buffer of its own, taken again
            // once its check has answered.
            std::vector<std::string> bufs(depth);
            std::vector<DECB> d(depth);
            size_t issued = 0, checked = 0;
            while (checked < count) {
                if (issued < count && issued - checked < depth) {
                    size_t s = issued % depth;
                    bufs[s] = blocks[issued];
                    ASSERT_EQ(o->pVtbl->Write(o, &d[s], bufs[s].data(), static_cast<int32_t>(bufs[s].size())), 0u);
                    ++issued;
                } else {
                    ASSERT_EQ(o->pVtbl->Check(o, &d[checked++ % depth]), 0u) << Last().Message;
                }
            }
            EXPECT_EQ(Stats(o).LogIOs, static_cast<int64_t>(count));
            ASSERT_EQ(o->pVtbl->Close(o, nullptr, 1), 0u);
            EXPECT_TRUE(ReadAll(path) == want);
        }
    }
}

// A full disk met by large writes, one outstanding or all queued behind a
// held worker (one gathered transfer), inside a block or on its start: the blocks before answer 0, the block it stops in gets 9445
// with the DCB abend exit, the blocks after are not performed, the file
// holds exactly the bytes taken until the close deletes it.
TEST_F(LargeBlockTest, AFullDiskUnderLargeWritesFailsTheBlockItStoppedIn)
{
    constexpr size_t kSize = 65536;
    constexpr uint32_t kBlocks = 8;
    constexpr uint32_t kFailing = 4;
    OSIO_ExitListEntry exits[1] = {{0x11 | OSIO_EXIT_LAST, reinterpret_cast<void*>(&AbendRecorder::Exit)}};
    for (size_t into : {size_t{100}, size_t{0}}) {
        for (bool queued : {false, true}) {
            SCOPED_TRACE(std::string(queued ? "queued" : "one at a time") + ", " + std::to_string(into) +
                         " bytes into the block");
            AbendRecorder::Calls().clear();
            dal->pDalClearOSIOError();
            std::string path = Path("full.dat");
            ShortWrites full(kFailing * kSize + into);
            OSIO_Object* o = nullptr;
            {
                std::optional<HeldWorker> hold;
                if (queued)
                    hold.emplace(kBlocks);
                o = Obj(1, exits);
                ASSERT_EQ(OpenNew(o, path, 8192), 0u);
            }
            std::vector<std::string> bufs;
            for (uint32_t i = 0; i < kBlocks; ++i)
                bufs.push_back(TestBlock(i, kSize));
            std::vector<uint32_t> results;
            DECB d[kBlocks] = {};
            if (queued) {
                for (uint32_t i = 0; i < kBlocks; ++i)
                    ASSERT_EQ(o->pVtbl->Write(o, &d[i], bufs[i].data(), kSize), 0u);
                for (uint32_t i = 0; i < kBlocks; ++i)
                    results.push_back(o->pVtbl->Check(o, &d[i]));
            } else {
                for (uint32_t i = 0; i < kBlocks; ++i) {
                    uint32_t hr = o->pVtbl->Write(o, &d[i], bufs[i].data(), kSize);
                    results.push_back(hr != 0 ? hr : o->pVtbl->Check(o, &d[i]));
                }
            }
            for (uint32_t i = 0; i < kBlocks; ++i) {
                uint32_t want = i < kFailing    ? 0u
                                : i == kFailing ? OSIO_RC_RECORDED
                                : queued        ? static_cast<uint32_t>(OSIOERR_OSIO_ERR)
                                                : OSIO_RC_RECORDED;   // refused at the schedule
                EXPECT_EQ(results[i], want) << "block " << i;
            }
            EXPECT_EQ(Last().rcSummary, 9445);
            EXPECT_EQ(AbendRecorder::Calls().size(), queued ? kBlocks - kFailing : 1u);
            EXPECT_TRUE(ReadAll(path) == Blocks(0, kFailing, kSize) + TestBlock(kFailing, kSize).substr(0, into));
            o->pVtbl->Close(o, nullptr, 1);
            EXPECT_FALSE(Exists(path));
        }
    }
    dal->pDalClearOSIOError();
}

// A plain output that is a FIFO, written far past the point where the
// disk is handed the bytes written so far: a pipe cannot take that hint,
// and the reader at its other end gets every block in order.
TEST_F(LargeBlockTest, AFifoOutputTakesLargeGatheredWritesWhole)
{
    constexpr size_t kSize = 65536;
    constexpr uint32_t kBlocks = 384;   // 24 MiB
    std::string path = Path("out.fifo");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    std::string got;
    std::thread reader([&] { got = ReadAll(path); });
    OSIO_Object* o = Obj();
    uint32_t opened = OpenNew(o, path, 8192);
    uint32_t written = opened == 0 ? WriteBlocks(o, 0, kBlocks, kSize, 16) : opened;
    uint32_t closed = o->pVtbl->Close(o, nullptr, 1);
    if (opened != 0)
        std::ofstream(path, std::ios::binary).flush();   // lets the reader end
    reader.join();
    ASSERT_EQ(opened, 0u) << Last().Message;
    EXPECT_EQ(written, 0u) << Last().Message;
    EXPECT_EQ(closed, 0u) << Last().Message;
    EXPECT_TRUE(got == Blocks(0, kBlocks, kSize)) << got.size();
}
