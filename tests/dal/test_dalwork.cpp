// The I/O worker of an OSIO object: many requests outstanding, direct
// access, the DCB abend exit on a full device, aborting a wait, elements
// never reused while the worker holds them, a full queue, fast posts, and
// objects used on several threads at once.
#include "osioobj.h"

#include <future>
#include <optional>

TEST_F(OsioObjTest, TenThousandBlocksWithRequestsOutstandingReadBackByteForByte)
{
    constexpr uint32_t kBlocks = 10000;
    constexpr size_t kSize = 1024;
    std::string path = Path("big.dat");
    OSIO_Object* o = Obj();
    ASSERT_EQ(OpenNew(o, path, kSize), 0u);
    ASSERT_EQ(WriteBlocks(o, 0, kBlocks, kSize, 200), 0u);
    OSIOStatistics st = Stats(o);
    EXPECT_EQ(st.LogIOs, kBlocks);
    // Writes queued behind one another go out in gathered transfers.
    EXPECT_GE(st.PhyIOs, kBlocks / 64);
    EXPECT_LE(st.PhyIOs, kBlocks);
    EXPECT_EQ(st.BackwardReferences, 0);
    ASSERT_EQ(o->pVtbl->Close(o, nullptr, 1), 0u);
    ASSERT_EQ(ReadAll(path).size(), kBlocks * kSize);

    o = Obj();
    o->DcbBlockSize = kSize;
    ASSERT_EQ(OpenExisting(o, path), 0u);
    OSIO_GetFileInfoPB info{};
    info.Size = sizeof info;
    o->pVtbl->GetFileInformation(o, &info);
    EXPECT_EQ(info.NumBlocks, kBlocks);
    EXPECT_EQ(info.BlockSize, static_cast<int32_t>(kSize));
    std::string back;
    ASSERT_EQ(ReadBlocks(o, kBlocks, kSize, 200, &back), 0u);
    EXPECT_TRUE(back == Blocks(0, kBlocks, kSize));
    // One more read meets the end of the file: the failure result, nothing recorded.
    char buf[kSize];
    DECB d{};
    ASSERT_EQ(o->pVtbl->Read(o, &d, buf, kSize), 0u);
    EXPECT_EQ(o->pVtbl->Check(o, &d), OSIO_RC_RECORDED);
    EXPECT_EQ(Last().rcSummary, 0);
    o->pVtbl->Close(o, nullptr, 1);
}

// The work elements move between the object's lists several times a
// request. While the component's entries and exits are traced (when the
// object starts) each move is the list's own method, traced as such;
// untraced, the moves go straight to the links and the bytes are the same.
TEST_F(OsioObjTest, ListMovesAreTheListsTracedMethodsWhileEntriesAreTraced)
{
    constexpr uint32_t kBlocks = 8;
    constexpr size_t kSize = 512;
    std::string path = MakeBlockFile("moves.dat", kBlocks, kSize);
    for (uint32_t mask : {0x3u, 0x0u}) {
        SCOPED_TRACE("trace mask " + std::to_string(mask));
        VymSetTraceMask(DAL_COMP, mask);
        VymTrcCapture(1);
        VymTrcClear();
        OSIO_Object* o = Obj();
        o->DcbBlockSize = kSize;
        ASSERT_EQ(OpenExisting(o, path), 0u);
        std::string back;
        ASSERT_EQ(ReadBlocks(o, kBlocks, kSize, 4, &back), 0u);
        EXPECT_TRUE(back == Blocks(0, kBlocks, kSize));
        o->pVtbl->Close(o, nullptr, 1);
        // A schedule takes an element from the free list and queues it; the
        // check gives it back: two of each a request, at the least.
        int inserts = CountTraces("STDE", "", "LL_Insert"), removes = CountTraces("STDE", "", "LL_Remove");
        EXPECT_GE(inserts, mask ? 2 * static_cast<int>(kBlocks) : 0);
        EXPECT_GE(removes, mask ? 2 * static_cast<int>(kBlocks) : 0);
        if (!mask)
            EXPECT_EQ(inserts + removes, 0);
    }
    VymSetTraceMask(DAL_COMP, 0);
}

TEST_F(OsioObjTest, DirectAccessReadsAndWritesBlocksInAnyOrder)
{
    constexpr size_t kSize = 512;
    std::string path = MakeBlockFile("direct.dat", 64, kSize);
    OSIO_Object* o = Obj(2);
    o->DcbBlockSize = kSize;
    ASSERT_EQ(OpenExisting(o, path, "updat"), 0u);
    EXPECT_TRUE(o->bUpdate);
    // New contents for blocks 10, 5 and 7, written in that order.
    std::string fresh[3] = {TestBlock(1010, kSize), TestBlock(1005, kSize), TestBlock(1007, kSize)};
    uint32_t blocks[3] = {10, 5, 7};
    DECB d[3] = {};
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(o->pVtbl->WriteDirect(o, &d[i], fresh[i].data(), kSize, blocks[i]), 0u);
    for (auto& decb : d)
        EXPECT_EQ(o->pVtbl->Check(o, &decb), 0u);
    // 5 comes after 10: one backward reference; 7 is not below 5.
    EXPECT_EQ(Stats(o).BackwardReferences, 1);
    std::string got[3] = {std::string(kSize, '\0'), std::string(kSize, '\0'), std::string(kSize, '\0')};
    uint32_t readOrder[3] = {7, 63, 10};
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(o->pVtbl->ReadDirect(o, &d[i], got[i].data(), kSize, readOrder[i]), 0u);
    for (auto& decb : d)
        EXPECT_EQ(o->pVtbl->Check(o, &decb), 0u);
    EXPECT_EQ(got[0], fresh[2]);
    EXPECT_EQ(got[1], TestBlock(63, kSize));
    EXPECT_EQ(got[2], fresh[0]);
    // Block 64 lies past the end: neither read nor written.
    ASSERT_EQ(o->pVtbl->ReadDirect(o, &d[0], got[0].data(), kSize, 64), 0u);
    EXPECT_EQ(o->pVtbl->Check(o, &d[0]), 9410u);   // the offset error's own result
    EXPECT_EQ(Last().rcSummary, 9410);
    o->pVtbl->Close(o, nullptr, 1);

    std::string want = Blocks(0, 64, kSize);
    for (int i = 0; i < 3; ++i)
        want.replace(blocks[i] * kSize, kSize, fresh[i]);
    EXPECT_TRUE(ReadAll(path) == want);
}

TEST_F(OsioObjTest, FullDeviceCallsTheAbendExitAtEveryCheckOfTheFirstError)
{
    OSIO_ExitListEntry exits[2] = {{0x05, nullptr}, {0x11 | OSIO_EXIT_LAST, reinterpret_cast<void*>(&AbendRecorder::Exit)}};
    OSIO_Object* o = nullptr;
    {
        // All three writes are queued before the worker fails the first.
        HeldWorker hold(3);
        o = Obj(1, exits);
        ASSERT_EQ(OpenNew(o, "/dev/full", 4096), 0u);
    }
    std::string buf(4096, 'x');
    DECB d[3] = {};
    for (auto& decb : d)
        ASSERT_EQ(o->pVtbl->Write(o, &decb, buf.data(), 4096), 0u);
    EXPECT_EQ(o->pVtbl->Check(o, &d[0]), OSIO_RC_RECORDED);
    EXPECT_EQ(Last().rcSummary, 9445);
    EXPECT_STREQ(Last().FileName, "/dev/full");
    // Written after the failure: not performed, the same first error.
    EXPECT_EQ(o->pVtbl->Check(o, &d[1]), static_cast<uint32_t>(OSIOERR_OSIO_ERR));
    EXPECT_EQ(o->pVtbl->Check(o, &d[2]), static_cast<uint32_t>(OSIOERR_OSIO_ERR));
    EXPECT_EQ(Last().rcSummary, 9445);
    ASSERT_EQ(AbendRecorder::Calls().size(), 3u);
    for (const auto& area : AbendRecorder::Calls())
        EXPECT_EQ(area, (std::vector<uintptr_t>{0xB37, 0, 0x20, reinterpret_cast<uintptr_t>(o), 0, 0}));
    EXPECT_EQ(Stats(o).PhyIOs, 0);
    // From now on every request is refused at once.
    EXPECT_EQ(o->pVtbl->Write(o, &d[0], buf.data(), 4096), OSIO_RC_RECORDED);
    EXPECT_EQ(o->pVtbl->Close(o, nullptr, 1), 0u);
    EXPECT_TRUE(Exists("/dev/full"));   // a device is no output to delete

    // Another failure does not call the exit.
    AbendRecorder::Calls().clear();
    o = Obj(2, exits);
    ASSERT_EQ(OpenNew(o, Path("d.dat"), 4096), 0u);
    ASSERT_EQ(o->pVtbl->WriteDirect(o, &d[0], buf.data(), 4096, 3), 0u);
    EXPECT_EQ(o->pVtbl->Check(o, &d[0]), 9410u);   // the offset error's own result
    EXPECT_EQ(Last().rcSummary, 9410);
    EXPECT_TRUE(AbendRecorder::Calls().empty());
    o->pVtbl->Close(o, nullptr, 1);
}

TEST_F(OsioObjTest, ChecksAndSecondChecks)
{
    OSIO_Object* o = Obj();
    ASSERT_EQ(OpenNew(o, Path("c.dat"), 16), 0u);
    std::string b = TestBlock(0, 16);
    DECB d{}, never{};
    EXPECT_EQ(o->pVtbl->Check(o, &never), 2u);
    ASSERT_EQ(o->pVtbl->Write(o, &d, b.data(), 16), 0u);
    EXPECT_EQ(d.pObj, o);
    EXPECT_EQ(d.Length, 16u);
    EXPECT_EQ(d.pBuffer, b.data());
    EXPECT_EQ(o->pVtbl->Check(o, &d), 0u);
    // Checked already: the element is back in the free list.
    EXPECT_EQ(o->pVtbl->Check(o, &d), 2u);
    // A DECB whose element went to another request is not the element's.
    DECB other{};
    ASSERT_EQ(o->pVtbl->Write(o, &other, b.data(), 16), 0u);
    EXPECT_EQ(other.pWE, d.pWE);
    EXPECT_EQ(o->pVtbl->Check(o, &d), 2u);
    EXPECT_EQ(o->pVtbl->Check(o, &other), 0u);
    // Plain files have nothing to compress: a stop is an empty write.
    EXPECT_EQ(o->pVtbl->StopCompression(o), 0u);
    DECB bad{};
    EXPECT_EQ(o->pVtbl->Write(o, &bad, nullptr, 16), OSIO_RC_BAD_CALL);
    EXPECT_EQ(o->pVtbl->Write(o, &bad, b.data(), -1), OSIO_RC_BAD_CALL);
    EXPECT_EQ(o->pVtbl->Close(o, nullptr, 1), 0u);
    EXPECT_EQ(ReadAll(Path("c.dat")), b + b);
}

// Requests of these sizes into a FIFO nobody reads: the first goes
// through, the second (larger than any pipe) holds the worker.
const size_t kHeldSizes[] = {16, 4 << 20, 16, 16, 16, 16};

TEST_F(OsioObjTest, AbortEndsTheWaitAndTheHeldElementIsNeverReused)
{
    std::string fifo = Path("fifo");
    FifoReader reader(fifo);
    uint8_t abort = 0;
    OSIO_Object* o = Obj();
    OSIO_OpenExNewPB p = NewPB(fifo, 16);
    p.pAbortFlag = &abort;
    ASSERT_EQ(o->pVtbl->OpenExNew(o, &p), 0u);
    std::vector<std::string> bufs;
    for (uint32_t i = 0; i < 5; ++i)
        bufs.push_back(TestBlock(i, kHeldSizes[i]));
    auto write = [&](DECB* d, int i) {
        return o->pVtbl->Write(o, d, bufs[i].data(), static_cast<int32_t>(bufs[i].size()));
    };
    DECB d[5] = {};
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(write(&d[i], i), 0u);
    ASSERT_TRUE(WaitFor([&] { return Stats(o).LogIOs == 2; }));
    abort = 1;
    // Done before the abort: returned normally.
    EXPECT_EQ(o->pVtbl->Check(o, &d[0]), 0u);
    // Held by the worker, and still queued: both waits end.
    EXPECT_EQ(o->pVtbl->Check(o, &d[1]), static_cast<uint32_t>(OSIOERR_OSIO_ERR));
    EXPECT_EQ(Last().rcSummary, 9465);
    EXPECT_STREQ(Last().FailingFunction, "Abort flag set");
    EXPECT_EQ(o->pVtbl->Check(o, &d[2]), static_cast<uint32_t>(OSIOERR_OSIO_ERR));
    abort = 0;
    OSIO_WorkElement* held = d[1].pWE;

    // A refused reopen clears the error state, so that requests are taken
    // again: none of them gets the element the worker still holds.
    EXPECT_EQ(o->pVtbl->OpenExNew(o, &p), OSIO_RC_RECORDED);
    for (int i = 3; i < 5; ++i) {
        ASSERT_EQ(write(&d[i], i), 0u);
        EXPECT_NE(d[i].pWE, held);
    }
    reader.Start();
    EXPECT_EQ(o->pVtbl->Check(o, &d[3]), 0u);
    EXPECT_EQ(o->pVtbl->Check(o, &d[4]), 0u);
    // The aborted write went through after all; the queued one did not.
    // Checked again, the aborted request gives its element back, which
    // then serves new requests like any other.
    EXPECT_EQ(o->pVtbl->Check(o, &d[1]), 0u);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(write(&d[i], 4), 0u);
    for (auto& decb : {&d[0], &d[1], &d[2]})
        EXPECT_EQ(o->pVtbl->Check(o, decb), 0u);
    std::string want = bufs[0] + bufs[1] + bufs[3] + bufs[4] + bufs[4] + bufs[4] + bufs[4];
    EXPECT_TRUE(WaitFor([&] { return reader.Size() == want.size(); }));
    EXPECT_TRUE(reader.Data() == want);
    EXPECT_EQ(o->pVtbl->Close(o, nullptr, 1), 0u);
    reader.Stop();
}

TEST_F(OsioObjTest, MoreThan256OutstandingWaitForTheWorkerInsteadOfFailing)
{
    constexpr uint32_t kRequests = 400;
    constexpr size_t kSize = 4096;
    std::string fifo = Path("fifo");
    FifoReader reader(fifo);
    OSIO_Object* o = Obj();
    ASSERT_EQ(OpenNew(o, fifo, kSize), 0u);
    std::vector<std::string> bufs(kRequests);
    std::vector<DECB> d(kRequests);
    std::atomic<uint32_t> scheduled{0};
    std::atomic<bool> failed{false};
    // One caller thread schedules; the worker is held in a full FIFO.
    std::thread caller([&] {
        ENV_ThrdDesc* td = nullptr;
        env->EnvInitThrd(&td, 0);
        for (uint32_t i = 0; i < kRequests; ++i) {
            bufs[i] = TestBlock(i, kSize);
            if (o->pVtbl->Write(o, &d[i], bufs[i].data(), kSize) != 0)
                failed = true;
            ++scheduled;
        }
        for (uint32_t i = 0; i < kRequests; ++i)
            if (o->pVtbl->Check(o, &d[i]) != 0)
                failed = true;
        env->EnvTermThrd(td);
    });
    ASSERT_TRUE(WaitFor([&] { return Stats(o).LogIOs > 0; }));
    // No more than the semaphore holds, and what the worker took, is in.
    EXPECT_LT(scheduled.load(), kRequests);
    reader.Start();
    caller.join();
    EXPECT_FALSE(failed);
    EXPECT_EQ(scheduled.load(), kRequests);
    EXPECT_TRUE(WaitFor([&] { return reader.Size() == kRequests * kSize; }));
    EXPECT_TRUE(reader.Data() == Blocks(0, kRequests, kSize));
    EXPECT_EQ(o->pVtbl->Close(o, nullptr, 1), 0u);
    reader.Stop();
}

TEST_F(OsioObjTest, CloseWithRequestsPendingFreesThemUnperformed)
{
    std::string fifo = Path("fifo");
    FifoReader reader(fifo);
    OSIO_Object* o = Obj();
    ASSERT_EQ(OpenNew(o, fifo, 16), 0u);
    std::vector<std::string> bufs;
    for (uint32_t i = 0; i < 6; ++i)
        bufs.push_back(TestBlock(i, kHeldSizes[i]));
    DECB d[6] = {};
    for (int i = 0; i < 6; ++i)
        ASSERT_EQ(o->pVtbl->Write(o, &d[i], bufs[i].data(), static_cast<int32_t>(bufs[i].size())), 0u);
    ASSERT_TRUE(WaitFor([&] { return Stats(o).LogIOs == 2; }));
    // The close stops the worker after its current write, which the reader
    // lets finish once the stop is requested.
    auto closed = std::async(std::launch::async, [&] {
        ENV_ThrdDesc* td = nullptr;
        env->EnvInitThrd(&td, 0);
        uint32_t hr = o->pVtbl->Close(o, nullptr, 0);
        env->EnvTermThrd(td);
        return hr;
    });
    ASSERT_TRUE(WaitFor([&] { return __atomic_load_n(&o->bTerminate, __ATOMIC_ACQUIRE) != 0; }));
    reader.Start();
    ASSERT_EQ(closed.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(closed.get(), 0u);
    o->pVtbl->Release(o);
    std::string want = bufs[0] + bufs[1];
    EXPECT_TRUE(WaitFor([&] { return reader.Size() >= want.size(); }));
    reader.Stop();
    EXPECT_TRUE(reader.Data() == want);
}

class OsioFastPostTest : public OsioObjTest {
protected:
    void WriteRegistry() override
    {
        std::ofstream(home_ + "/registry.ini") << "[SPECIALPROCESSING]\nDalFastPost = Yes\nDalBoostIOThread = n\n";
    }
};

TEST_F(OsioFastPostTest, CheckOfAFinishedElementNeedsNoWait)
{
    OSIO_Object* o = Obj();
    ASSERT_EQ(OpenNew(o, Path("f.dat"), 16), 0u);
    EXPECT_TRUE(o->bFastPost);
    EXPECT_FALSE(o->bBoostIOThread);
    EXPECT_FALSE(o->bBoostMainThread);
    std::string a = TestBlock(0, 16), b = TestBlock(1, 16);
    DECB da{}, db{};
    ASSERT_EQ(o->pVtbl->Write(o, &da, a.data(), 16), 0u);
    ASSERT_EQ(o->pVtbl->Write(o, &db, b.data(), 16), 0u);
    // The worker performs in order: once b is done, a is.
    EXPECT_EQ(o->pVtbl->Check(o, &db), 0u);
    int64_t fast = o->FastPosts;
    EXPECT_EQ(o->pVtbl->Check(o, &da), 0u);
    EXPECT_EQ(o->FastPosts, fast + 1);
    // Reused, the element waits for its new request, not for the old signal.
    ASSERT_EQ(o->pVtbl->Write(o, &da, b.data(), 16), 0u);
    EXPECT_EQ(o->pVtbl->Check(o, &da), 0u);
    o->pVtbl->Close(o, nullptr, 1);
    EXPECT_EQ(ReadAll(Path("f.dat")), a + b + b);
}

// Each thread its own object and file, at the same time.
TEST_F(OsioObjTest, ObjectsOnSeveralThreadsAtOnce)
{
    constexpr int kThreads = 4;
    constexpr uint32_t kBlocks = 1500;
    constexpr size_t kSize = 2048;
    std::vector<std::thread> threads;
    std::vector<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            ENV_ThrdDesc* td = nullptr;
            env->EnvInitThrd(&td, 0);
            std::string path = Path("t" + std::to_string(t) + ".dat");
            OSIO_Object* o = dal->pCreateInstanceOfOSIO(1, nullptr);
            failures[t] += OpenNew(o, path, kSize) != 0;
            failures[t] += WriteBlocks(o, t * kBlocks, kBlocks, kSize, 32) != 0;
            failures[t] += o->pVtbl->Close(o, nullptr, 0) != 0;
            o->DcbBlockSize = kSize;
            failures[t] += OpenExisting(o, path) != 0;
            std::string back;
            failures[t] += ReadBlocks(o, kBlocks, kSize, 32, &back) != 0;
            failures[t] += back != Blocks(t * kBlocks, kBlocks, kSize);
            failures[t] += o->pVtbl->Close(o, nullptr, 1) != 0;
            env->EnvTermThrd(td);
        });
    }
    for (auto& th : threads)
        th.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(failures[t], 0) << "thread " << t;
    EXPECT_EQ(ListedObjects(), 0u);
}

// ---- sequential writes gathered into large transfers ------------------------------------

namespace {

// Block i of a run of blocks of varying length (1 to 9000 bytes).
std::string VaryingBlock(uint32_t i, size_t)
{
    return TestBlock(i, 1 + (i * 2654435761u) % 9000);
}

}  // namespace

// The same bytes whatever the block size and the requests outstanding (one
// to many in a transfer; a block larger than a transfer goes alone).
TEST_F(OsioObjTest, SequentialWritesGiveTheSameFileWhateverTheBlocksAndRuns)
{
    struct Case {
        size_t Size;
        uint32_t Blocks;
        size_t Depth;
    } cases[] = {{1, 3000, 256},    {512, 2000, 1},   {512, 2000, 200},  {8192, 600, 64},
                 {65536, 60, 32},   {1000, 3001, 16}, {3u << 20, 3, 3},  {(1u << 20) - 1, 5, 4}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.Size) + " bytes, depth " + std::to_string(k.Depth));
        std::string path = Path("seq.dat");
        OSIO_Object* o = Obj();
        ASSERT_EQ(OpenNew(o, path, static_cast<int32_t>(std::min<size_t>(k.Size, 32767))), 0u);
        ASSERT_EQ(WriteBlocks(o, 0, k.Blocks, k.Size, k.Depth), 0u) << Last().Message;
        OSIOStatistics st = Stats(o);
        EXPECT_EQ(st.LogIOs, k.Blocks);
        EXPECT_GE(st.PhyIOs, 1);
        EXPECT_LE(st.PhyIOs, static_cast<int64_t>(k.Blocks));
        ASSERT_EQ(o->pVtbl->Close(o, nullptr, 1), 0u);
        EXPECT_TRUE(ReadAll(path) == Blocks(0, k.Blocks, k.Size));
    }
}

// Writes queued while the worker is held in a full FIFO go out together
// once it is drained: every request answers 0 and the bytes are in order.
TEST_F(OsioObjTest, QueuedWritesOfVaryingLengthGoOutInGatheredTransfers)
{
    constexpr uint32_t kQueued = 250;   // within the 256 requests the queue takes
    std::string fifo = Path("fifo");
    FifoReader reader(fifo);
    OSIO_Object* o = Obj();
    ASSERT_EQ(OpenNew(o, fifo, 16), 0u);
    std::vector<std::string> bufs{TestBlock(0, 4 << 20)};
    for (uint32_t i = 1; i <= kQueued; ++i)
        bufs.push_back(VaryingBlock(i, 0));
    std::vector<DECB> d(bufs.size());
    ASSERT_EQ(o->pVtbl->Write(o, &d[0], bufs[0].data(), static_cast<int32_t>(bufs[0].size())), 0u);
    ASSERT_TRUE(WaitFor([&] { return Stats(o).LogIOs == 1; }));
    for (uint32_t i = 1; i <= kQueued; ++i)
        ASSERT_EQ(o->pVtbl->Write(o, &d[i], bufs[i].data(), static_cast<int32_t>(bufs[i].size())), 0u);
    reader.Start();
    for (auto& decb : d)
        EXPECT_EQ(o->pVtbl->Check(o, &decb), 0u);
    std::string want;
    for (const auto& b : bufs)
        want += b;
    EXPECT_TRUE(WaitFor([&] { return reader.Size() == want.size(); }));
    EXPECT_TRUE(reader.Data() == want);
    OSIOStatistics st = Stats(o);
    EXPECT_EQ(st.LogIOs, kQueued + 1);
    // The held write, then at most 64 requests a transfer (these are far
    // from 1 MiB): four transfers for the 250 queued behind it.
    EXPECT_EQ(st.PhyIOs, 1 + 4);
    EXPECT_EQ(o->pVtbl->Close(o, nullptr, 1), 0u);
    reader.Stop();
}

// A transfer cut short by a full disk in the middle of a run: the blocks
// before answer 0, the block it stopped in gets the first error (with the
// DCB abend exit), the blocks after it are not performed; the same whether
// the run was gathered (the worker held in a FIFO while it formed) or the
// blocks went one by one, and the file holds exactly the bytes taken.
TEST_F(OsioObjTest, AShortTransferInARunFailsTheBlockItStoppedIn)
{
    constexpr uint32_t kBlocks = 10;
    constexpr size_t kSize = 4096;
    constexpr size_t kHead = 4 << 20;      // the FIFO case's first block, which holds the worker
    constexpr uint32_t kFailing = 4;       // of the blocks after the head
    OSIO_ExitListEntry exits[1] = {{0x11 | OSIO_EXIT_LAST, reinterpret_cast<void*>(&AbendRecorder::Exit)}};
    for (bool held : {false, true}) {
        SCOPED_TRACE(held ? "gathered behind a held write" : "a plain file");
        AbendRecorder::Calls().clear();
        dal->pDalClearOSIOError();
        std::string path = Path(held ? "fifo" : "short.dat");
        std::optional<FifoReader> reader;
        if (held)
            reader.emplace(path);
        size_t head = held ? kHead : 0;
        ShortWrites full(head + kFailing * kSize + 100);
        OSIO_Object* o = Obj(1, exits);
        ASSERT_EQ(OpenNew(o, path, kSize), 0u);
        std::string first = TestBlock(99, kHead);
        DECB hd{};
        if (held) {
            ASSERT_EQ(o->pVtbl->Write(o, &hd, first.data(), static_cast<int32_t>(kHead)), 0u);
            ASSERT_TRUE(WaitFor([&] { return Stats(o).LogIOs == 1; }));
        }
        std::vector<std::string> bufs;
        for (uint32_t i = 0; i < kBlocks; ++i)
            bufs.push_back(TestBlock(i, kSize));
        DECB d[kBlocks] = {};
        bool queued[kBlocks] = {};
        size_t failedChecks = 0;
        // Without the FIFO the worker may fail before the last requests
        // come: a schedule after the error is refused, nothing queued.
        for (uint32_t i = 0; i < kBlocks; ++i) {
            uint32_t hr = o->pVtbl->Write(o, &d[i], bufs[i].data(), kSize);
            queued[i] = hr == 0;
            EXPECT_TRUE(hr == 0 || (!held && i > kFailing && hr == OSIO_RC_RECORDED)) << "block " << i;
        }
        if (held) {
            reader->Start();
            EXPECT_EQ(o->pVtbl->Check(o, &hd), 0u);
        }
        for (uint32_t i = 0; i < kBlocks; ++i) {
            if (!queued[i])
                continue;
            uint32_t want = i < kFailing ? 0u : i == kFailing ? OSIO_RC_RECORDED : static_cast<uint32_t>(OSIOERR_OSIO_ERR);
            EXPECT_EQ(o->pVtbl->Check(o, &d[i]), want) << "block " << i;
            if (i >= kFailing) {
                ++failedChecks;
                EXPECT_EQ(Last().rcSummary, 9445) << "block " << i;
            }
        }
        EXPECT_EQ(AbendRecorder::Calls().size(), failedChecks);
        if (held) {
            EXPECT_EQ(failedChecks, kBlocks - kFailing);
        }
        std::string want = (held ? first : "") + Blocks(0, kFailing, kSize) + TestBlock(kFailing, kSize).substr(0, 100);
        if (held) {
            // The run after the head: one short transfer, then the failure.
            EXPECT_EQ(Stats(o).PhyIOs, 2);
            EXPECT_TRUE(WaitFor([&] { return reader->Size() == want.size(); }));
            EXPECT_TRUE(reader->Data() == want);
            o->pVtbl->Close(o, nullptr, 1);
            reader->Stop();
        } else {
            EXPECT_TRUE(ReadAll(path) == want);
            o->pVtbl->Close(o, nullptr, 1);
            EXPECT_FALSE(Exists(path));   // a failed output is deleted at the close
        }
    }
}

// Direct writes are never gathered: each block goes to its own place, one
// transfer each, even with every request queued.
TEST_F(OsioObjTest, DirectWritesAreNotGathered)
{
    constexpr size_t kSize = 512;
    constexpr uint32_t kBlocks = 32;
    std::string path = MakeBlockFile("direct.dat", kBlocks, kSize);
    OSIO_Object* o = Obj(2);
    o->DcbBlockSize = kSize;
    ASSERT_EQ(OpenExisting(o, path, "updat"), 0u);
    std::vector<std::string> fresh;
    for (uint32_t i = 0; i < kBlocks; ++i)
        fresh.push_back(TestBlock(500 + i, kSize));
    DECB d[kBlocks] = {};
    int64_t before = Stats(o).PhyIOs;
    for (uint32_t i = 0; i < kBlocks; ++i)
        ASSERT_EQ(o->pVtbl->WriteDirect(o, &d[i], fresh[i].data(), kSize, i), 0u);
    for (auto& decb : d)
        EXPECT_EQ(o->pVtbl->Check(o, &decb), 0u);
    EXPECT_EQ(Stats(o).PhyIOs - before, kBlocks);
    o->pVtbl->Close(o, nullptr, 1);
    EXPECT_TRUE(ReadAll(path) == Blocks(500, kBlocks, kSize));
}
