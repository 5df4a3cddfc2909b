// test_mem.cpp - memory services and control block / variable storage:
// zero fill, size limits, entry chains, sharing between threads, sunk texts,
// refusal of bad handles and bad frees, and injected failures.

#include "envfix.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using MemTest = EnvTest;

// The bytes are read as unsigned char, which may look at an object of another type. A length of 0
// gives true.
bool AllZero(const void* p, size_t n)
{
    const unsigned char* b = static_cast<const unsigned char*>(p);
    return std::all_of(b, b + n, [](unsigned char c) { return c == 0; });
}

// The tests fill a block with a pattern and ask this later, to show that refused calls or other
// threads left the block alone.
bool AllBytes(const void* p, size_t n, unsigned char v)
{
    const unsigned char* b = static_cast<const unsigned char*>(p);
    return std::all_of(b, b + n, [v](unsigned char c) { return c == v; });
}

bool Aligned(const void* p, size_t unit) { return reinterpret_cast<uintptr_t>(p) % unit == 0; }

// The counts cover the whole process and needn't start at zero, so the tests take one before and
// one after and compare the difference.
VymLeaks Leaks()
{
    VymLeaks l{};
    VymLeakCounts(&l);
    return l;
}

// ---- zero fill -----------------------------------------------------------------

TEST_F(MemTest, EverythingHandedOutIsZeroEvenAfterReuse)
{
    constexpr uint32_t n = 200;
    KQT_HHEAP eheap = 0;
    KQT_HCELL cells = 0;
    // The E-heap and the cell pool stay open through all rounds, so that an entry given back in
    // one round can be handed out again in the next. The pool's extent of 4 * n bytes holds four
    // cells.
    ASSERT_EQ(mem->MemEHeapOpen(&eheap, 64, 254), 0);
    ASSERT_EQ(mem->MemCellOpen(&cells, 4 * n, n, 191), 0);
    // A work heap entry is given back by closing its heap.
    KQT_HHEAP work = 0;
    // The lambda leaves its handle in work, where the matching put finds it to close the heap. Get
    // and put therefore have to alternate: a second get would overwrite the handle of a heap still
    // open.
    auto workEntry = [&](bool longEntry) {
        void* p = nullptr;
        EXPECT_EQ(mem->MemHeapOpen(&work, 4, 0), 0);
        if (longEntry)
            EXPECT_EQ(mem->MemHeapAllocEntryLong(work, 3 * 65536, &p), 0);
        else
            EXPECT_EQ(mem->MemHeapAllocEntry(work, n, &p), 0);
        return p;
    };
    const long page = sysconf(_SC_PAGESIZE);

    // The size is the number of bytes checked for zero and then overwritten, so it must not exceed
    // what get obtained. What get returns is passed to put, which has to name the same size or
    // class.
    struct Source {
        const char* name;
        size_t size;
        std::function<void*()> get;
        std::function<void(void*)> put;
    };
    // The lambdas hold references to the locals above, so the table is usable only while the heaps
    // they name are open.
    const Source sources[] = {
        {"MemAlloc", n, [&] { return mem->MemAlloc(n, 0); },
         [&](void* p) { EXPECT_EQ(mem->MemFree(p, n, 0), 0); }},
        {"work heap entry", n, [&] { return workEntry(false); },
         [&](void*) { EXPECT_EQ(mem->MemHeapClose(work), 0); }},
        {"work heap long entry", 3 * 65536, [&] { return workEntry(true); },
         [&](void*) { EXPECT_EQ(mem->MemHeapClose(work), 0); }},
        {"E-heap entry", n,
         [&] {
             void* p = nullptr;
             EXPECT_EQ(mem->MemEHeapAllocEntry(eheap, n, &p), 0);
             return p;
         },
         [&](void* p) { EXPECT_EQ(mem->MemEHeapFreeEntry(eheap, n, p), 0); }},
        {"cell", n,
         [&] {
             void* p = nullptr;
             EXPECT_EQ(mem->MemCellAllocEntry(cells, &p), 0);
             return p;
         },
         [&](void* p) { EXPECT_EQ(mem->MemCellFreeEntry(cells, p), 0); }},
        {"control block", n,
         [&] {
             void* p = nullptr;
             // Class 2 is given here and again at the release, because a control block is released
             // only under the class it was acquired with.
             EXPECT_EQ(env->EnvStgAcq(2, n, &p), 0);
             return p;
         },
         [&](void* p) { EXPECT_EQ(env->EnvStgRel(2, p), 0); }},
        {"variable storage", static_cast<size_t>(2 * page),
         [&] {
             void* p = nullptr;
             // Two whole pages are asked for, so the size checked and the storage handed out are
             // the same.
             EXPECT_EQ(env->EnvGetVStg(&p, 2 * page, 0, 0), 0);
             return p;
         },
         [&](void* p) { EXPECT_EQ(env->EnvFreeVStg(p, 2 * page, 0), 0); }},
    };
    for (const Source& s : sources) {
        SCOPED_TRACE(s.name);
        // The first round may get memory that was zero anyway. The later rounds can get back the
        // bytes set to 0xA5 just before the release, and these have to be zero again.
        for (int round = 0; round < 3; ++round) {
            void* p = s.get();
            ASSERT_NE(p, nullptr);
            EXPECT_TRUE(AllZero(p, s.size));
            std::memset(p, 0xA5, s.size);
            s.put(p);
        }
    }
    EXPECT_EQ(mem->MemCellClose(cells), 0);
    EXPECT_EQ(mem->MemEHeapClose(eheap), 0);
}

// ---- plain blocks --------------------------------------------------------------

TEST_F(MemTest, MemFreeRefusesWhatItDidNotHandOut)
{
    // A size of 0 gives null rather than an empty block.
    EXPECT_EQ(mem->MemAlloc(0, 0), nullptr);
    // The count is taken before the block exists, so the later checks can show that it rises by
    // one and falls back once.
    int64_t before = Leaks().Blocks;
    void* p = mem->MemAlloc(64, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Leaks().Blocks, before + 1);

    char onStack[64];
    // The size is part of the check: the right address with 63 instead of 64 is refused, and the
    // block stays allocated.
    EXPECT_EQ(mem->MemFree(p, 63, 0), MEMERR_BAD_ENTRY);
    EXPECT_EQ(mem->MemFree(onStack, 64, 0), MEMERR_BAD_ENTRY);
    EXPECT_EQ(mem->MemFree(nullptr, 64, 0), MEMERR_BAD_ENTRY);
    // The refused frees left the block alone.
    std::memset(p, 1, 64);
    EXPECT_EQ(mem->MemFree(p, 64, 0), 0);
    // The same address and size that were accepted a moment ago are refused now, since the block
    // is no longer on record.
    EXPECT_EQ(mem->MemFree(p, 64, 0), MEMERR_BAD_ENTRY);
    EXPECT_EQ(Leaks().Blocks, before);
}

// ---- work heaps ----------------------------------------------------------------

TEST_F(MemTest, ShortEntriesAreLimitedTo32767Bytes)
{
    KQT_HHEAP h = 0;
    ASSERT_EQ(mem->MemHeapOpen(&h, 1, 0), 0);
    // Each row is a size and its expected code. 32767 is the largest accepted and 32768 the first
    // refused, and 0 and -1 bound the range from below.
    const std::pair<int32_t, int16_t> cases[] = {
        {1, 0}, {17, 0}, {32767, 0}, {32768, MEMERR_BAD_SIZE}, {0, MEMERR_BAD_SIZE},
        {-1, MEMERR_BAD_SIZE}, {70000, MEMERR_BAD_SIZE},
    };
    for (auto [size, rc] : cases) {
        SCOPED_TRACE(size);
        // The pointer starts as a value that isn't null, so the check below shows that a refused
        // call clears it.
        void* p = reinterpret_cast<void*>(1);
        EXPECT_EQ(mem->MemHeapAllocEntry(h, size, &p), rc);
        if (rc != 0) {
            EXPECT_EQ(p, nullptr);
            continue;
        }
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(Aligned(p, 16));
        // Only accepted sizes reach this point. A negative one would turn into a huge length here,
        // which is why the refused cases leave the loop body earlier.
        EXPECT_TRUE(AllZero(p, size));
    }
    void* p = reinterpret_cast<void*>(1);
    // The long call has no limit at 32767, as the 100000 bytes below show, but it refuses 0 just
    // as the short one does.
    EXPECT_EQ(mem->MemHeapAllocEntryLong(h, 0, &p), MEMERR_BAD_SIZE);
    EXPECT_EQ(p, nullptr);
    ASSERT_EQ(mem->MemHeapAllocEntryLong(h, 100000, &p), 0);
    EXPECT_TRUE(Aligned(p, 16));
    EXPECT_TRUE(AllZero(p, 100000));
    EXPECT_EQ(mem->MemHeapClose(h), 0);
}

TEST_F(MemTest, MultEntriesAreChainedThroughTheirFirstPointer)
{
    KQT_HHEAP h = 0;
    ASSERT_EQ(mem->MemHeapOpen(&h, 5, 0), 0);
    // The sizes probe different layouts: 12 is no multiple of a pointer's alignment on a 64-bit
    // system, an entry of sizeof(void*) holds nothing but its link, 100 times 700 makes 70000
    // bytes in all, and 40000 is more than the short call gives for a single entry.
    const std::pair<uint32_t, uint32_t> cases[] = {   // size, count
        {12, 5}, {sizeof(void*), 1}, {100, 700}, {40000, 3},
    };
    for (auto [size, count] : cases) {
        SCOPED_TRACE(testing::Message() << size << " x " << count);
        void* first = nullptr;
        ASSERT_EQ(mem->MemHeapAllocMultEntries(h, size, count, 0, &first), 0);
        std::vector<char*> entries;
        // The walk ends at a null link or once it has collected count + 1 entries. The second
        // limit keeps a chain that runs in a circle from looping forever, and the size check after
        // the loop then fails.
        for (char* e = static_cast<char*>(first); e && entries.size() <= count;) {
            entries.push_back(e);
            void* next = nullptr;
            // The first bytes of an entry hold the address of the next one, null in the last.
            // Copying them out makes no demand on the alignment or the type of the entry.
            std::memcpy(&next, e, sizeof next);
            // Only the bytes behind the link have to be zero. For the smallest entry that leaves a
            // length of 0, which passes.
            EXPECT_TRUE(AllZero(e + sizeof(void*), size - sizeof(void*)));
            e = static_cast<char*>(next);
        }
        ASSERT_EQ(entries.size(), count);
        // Once the addresses are in order, comparing neighbours is enough to find an overlap,
        // whatever order the chain had.
        std::sort(entries.begin(), entries.end());
        for (size_t i = 0; i < entries.size(); ++i) {
            EXPECT_TRUE(Aligned(entries[i], alignof(void*)));
            if (i > 0) {
                EXPECT_GE(entries[i] - entries[i - 1], static_cast<ptrdiff_t>(size));
            }
        }
    }
    // An entry too small for its link, a size of 0 and a count of 0 are refused. The last row
    // multiplies to 0x200000000, which is 0 in 32 bits, so a product taken in that width would
    // look like a tiny request.
    const std::pair<uint32_t, uint32_t> bad[] = {
        {sizeof(void*) - 1, 3}, {0, 3}, {16, 0}, {0x80000000u, 4},
    };
    for (auto [size, count] : bad) {
        SCOPED_TRACE(testing::Message() << size << " x " << count);
        void* first = reinterpret_cast<void*>(1);
        EXPECT_EQ(mem->MemHeapAllocMultEntries(h, size, count, 0, &first), MEMERR_BAD_SIZE);
        EXPECT_EQ(first, nullptr);
    }
    EXPECT_EQ(mem->MemHeapClose(h), 0);
}

TEST_F(MemTest, WorkHeapServesFourThreadsAtOnceWithoutOverlap)
{
    KQT_HHEAP h = 0;
    ASSERT_EQ(mem->MemHeapOpen(&h, 28, 0), 0);
    constexpr int kThreads = 4;
    constexpr int kEntries = 4000;
    struct Entry {
        unsigned char* p;
        uint32_t size;
    };
    // The outer vector has its full size before the threads start, and each thread adds only to
    // its own inner one, so the test needs no lock for its own records.
    std::vector<std::vector<Entry>> got(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEntries; ++i) {
                void* p = nullptr;
                uint32_t size;
                int16_t rc;
                // This is true for i = 499, 999 and so on up to 3999, eight times in a thread,
                // with sizes from 20499 to 23999.
                if (i % 500 == 499) {   // now and then one too large for a chunk
                    size = 20000 + i;
                    rc = mem->MemHeapAllocEntryLong(h, size, &p);
                } else {
                    // The sizes run from 1 to 300 and differ between threads. With i = 10 and t =
                    // 2, 372 leaves 72 after division by 300, which gives 73.
                    size = 1 + (i * 37 + t) % 300;
                    rc = mem->MemHeapAllocEntry(h, static_cast<int32_t>(size), &p);
                }
                // The checks stand in this order because the contents may be read only after the
                // call has succeeded. A thread that stops here has fewer entries, so the count
                // checked after the join fails too.
                if (rc != 0 || !p || !Aligned(p, 16) || !AllZero(p, size)) {
                    ADD_FAILURE() << "thread " << t << " entry " << i << " rc " << rc;
                    return;
                }
                // The mark is t + 1 and not t, so that the first thread's bytes also differ from
                // the zero fill.
                std::memset(p, t + 1, size);
                got[t].push_back({static_cast<unsigned char*>(p), size});
            }
        });
    }
    for (auto& th : threads)
        th.join();

    // Each entry still holds what its own thread wrote, and no two share a byte.
    std::vector<Entry> all;
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(got[t].size(), static_cast<size_t>(kEntries));
        // The marks are read only after all the threads have ended, so an entry written over by
        // another thread at any time during the run shows here.
        for (const Entry& e : got[t]) {
            EXPECT_TRUE(AllBytes(e.p, e.size, static_cast<unsigned char>(t + 1)));
            all.push_back(e);
        }
    }
    // Sorted by address, each entry has to start at or after the end of the one before it, so one
    // pass covers all 16000.
    std::sort(all.begin(), all.end(), [](const Entry& a, const Entry& b) { return a.p < b.p; });
    for (size_t i = 1; i < all.size(); ++i)
        ASSERT_GE(all[i].p, all[i - 1].p + all[i - 1].size) << "entries overlap";

    EXPECT_EQ(mem->MemHeapClose(h), 0);
    void* p = nullptr;
    // The handle was good until the close. Afterwards both an allocation and a second close are
    // refused with the heap's own code.
    EXPECT_EQ(mem->MemHeapAllocEntry(h, 8, &p), MEMERR_BAD_HEAP);
    EXPECT_EQ(mem->MemHeapClose(h), MEMERR_BAD_HEAP);
}

// Handles live in shards by the thread that opened them: a heap opened on
// one thread is used and closed on another, a closed one is refused on every
// thread, and the live count follows.
TEST_F(MemTest, HeapHandlesWorkAcrossThreads)
{
    constexpr int kThreads = 8, kHeaps = 50;
    // Both counts are taken while no thread of the test is running, so the difference is exactly
    // the heaps opened between them: 8 times 50 is 400.
    VymLeaks before{}, after{};
    VymLeakCounts(&before);
    std::vector<std::vector<KQT_HHEAP>> opened(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kHeaps; ++i) {
                KQT_HHEAP h = 0;
                // A failed assertion in a lambda leaves only the lambda. The thread then ends with
                // fewer handles, and the count below shows it.
                ASSERT_EQ(mem->MemHeapOpen(&h, 4, 0), 0);
                opened[t].push_back(h);
            }
        });
    for (auto& th : threads)
        th.join();
    VymLeakCounts(&after);
    EXPECT_EQ(after.Heaps - before.Heaps, kThreads * kHeaps);

    std::vector<KQT_HHEAP> all;
    for (const auto& v : opened)
        all.insert(all.end(), v.begin(), v.end());
    // std::unique finds only duplicates that stand next to each other, so the handles have to be
    // sorted first.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::unique(all.begin(), all.end()), all.end()) << "a handle was handed out twice";

    // Each thread closes the heaps another one opened, then finds them refused.
    threads.clear();
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Thread t takes the list of thread t + 1, and thread 7 that of thread 0, so each heap
            // is closed by one thread only. No heap is opened in this phase, so a closed handle
            // can't come back into use before it is tried again.
            for (KQT_HHEAP h : opened[(t + 1) % kThreads]) {
                void* p = nullptr;
                EXPECT_EQ(mem->MemHeapAllocEntry(h, 16, &p), 0);
                EXPECT_EQ(mem->MemHeapClose(h), 0);
                EXPECT_EQ(mem->MemHeapAllocEntry(h, 16, &p), MEMERR_BAD_HEAP);
                EXPECT_EQ(mem->MemHeapClose(h), MEMERR_BAD_HEAP);
            }
        });
    for (auto& th : threads)
        th.join();
    VymLeakCounts(&after);
    // All 400 heaps were closed on threads other than their own, and the count has to be back
    // where it started.
    EXPECT_EQ(after.Heaps, before.Heaps);
}

// ---- E-heaps -------------------------------------------------------------------

TEST_F(MemTest, EHeapFreesOnlyItsOwnEntriesWithTheirSize)
{
    // Both heaps give out an entry of 100 bytes, so the refusal of the other heap's entry below
    // can only come from whose it is, not from its size.
    KQT_HHEAP h = 0, other = 0;
    ASSERT_EQ(mem->MemEHeapOpen(&h, 64, 254), 0);
    ASSERT_EQ(mem->MemEHeapOpen(&other, 1, 254), 0);
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(mem->MemEHeapAllocEntry(h, 0, &p), MEMERR_BAD_SIZE);
    EXPECT_EQ(p, nullptr);
    void* theirs = nullptr;
    ASSERT_EQ(mem->MemEHeapAllocEntry(h, 100, &p), 0);
    ASSERT_EQ(mem->MemEHeapAllocEntry(other, 100, &theirs), 0);

    char onStack[100];
    // The size has to match exactly: one byte less and one byte more than the 100 allocated are
    // both refused.
    EXPECT_EQ(mem->MemEHeapFreeEntry(h, 99, p), MEMERR_BAD_ENTRY);
    EXPECT_EQ(mem->MemEHeapFreeEntry(h, 101, p), MEMERR_BAD_ENTRY);
    EXPECT_EQ(mem->MemEHeapFreeEntry(h, 100, onStack), MEMERR_BAD_ENTRY);
    EXPECT_EQ(mem->MemEHeapFreeEntry(h, 100, theirs), MEMERR_BAD_ENTRY);
    EXPECT_EQ(mem->MemEHeapFreeEntry(h, 100, nullptr), MEMERR_BAD_ENTRY);
    std::memset(p, 7, 100);   // still ours after the refused frees
    EXPECT_EQ(mem->MemEHeapFreeEntry(h, 100, p), 0);
    EXPECT_EQ(mem->MemEHeapFreeEntry(h, 100, p), MEMERR_BAD_ENTRY);

    // Entries left over are freed by the close (the sanitizer sees any leak).
    for (uint32_t size = 1; size < 5000; size += 499)
        ASSERT_EQ(mem->MemEHeapAllocEntry(h, size, &p), 0);
    EXPECT_EQ(mem->MemEHeapClose(h), 0);
    EXPECT_EQ(mem->MemEHeapClose(other), 0);
}

TEST_F(MemTest, EHeapIsSharedByManyThreads)
{
    KQT_HHEAP h = 0;
    ASSERT_EQ(mem->MemEHeapOpen(&h, 64, 254), 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            // Each thread keeps its own list, so what is tested under sharing is the heap and not
            // the test's records.
            std::vector<std::pair<void*, uint32_t>> live;
            for (int i = 0; i < 3000; ++i) {
                uint32_t size = 1 + (i * 13 + t) % 500;
                void* p = nullptr;
                // The contents are looked at only if the allocation succeeded, since the first
                // half of the condition decides then.
                if (mem->MemEHeapAllocEntry(h, size, &p) != 0 || !AllZero(p, size)) {
                    ADD_FAILURE() << "thread " << t << " entry " << i;
                    return;
                }
                // Filling the entry makes a missing zero fill visible when the memory is given out
                // again, to this thread or another.
                std::memset(p, 0xEE, size);
                live.emplace_back(p, size);
                // Of every three entries one is given back, so 2000 of a thread's 3000 are still
                // live at the end. At i = 2 the list holds three and the middle one goes.
                if (i % 3 == 2) {   // give back an older one, keep the rest for the close
                    // The pair is copied out before the erase, which would otherwise leave nothing
                    // valid to free.
                    auto [q, qsize] = live[live.size() / 2];
                    live.erase(live.begin() + live.size() / 2);
                    EXPECT_EQ(mem->MemEHeapFreeEntry(h, qsize, q), 0);
                }
            }
        });
    }
    for (auto& th : threads)
        th.join();
    // The heap is closed only after all the threads have ended, with about 8000 entries still in
    // it that the close has to take care of.
    EXPECT_EQ(mem->MemEHeapClose(h), 0);
}

// ---- cell pools ----------------------------------------------------------------

TEST_F(MemTest, CellPoolGrowsAndRefusesBadFrees)
{
    constexpr uint32_t kCell = 268;   // 8 cells to an extent of 2144 bytes
    KQT_HCELL pool = 0, other = 0;
    ASSERT_EQ(mem->MemCellOpen(&pool, 2144, kCell, 191), 0);
    ASSERT_EQ(mem->MemCellOpen(&other, 2144, kCell, 191), 0);

    std::vector<char*> cells;
    // Eight cells fill the first extent and eight the second, so the last four make the pool grow
    // a second time.
    for (int i = 0; i < 20; ++i) {   // two and a half extents
        void* c = nullptr;
        ASSERT_EQ(mem->MemCellAllocEntry(pool, &c), 0);
        EXPECT_TRUE(AllZero(c, kCell));
        std::memset(c, 0x5A, kCell);
        cells.push_back(static_cast<char*>(c));
    }
    // A copy is sorted, because the checks further down name cells by the order in which they were
    // allocated.
    std::vector<char*> sorted = cells;
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 1; i < sorted.size(); ++i)
        EXPECT_GE(sorted[i] - sorted[i - 1], static_cast<ptrdiff_t>(kCell));

    void* theirs = nullptr;
    ASSERT_EQ(mem->MemCellAllocEntry(other, &theirs), 0);
    char onStack[kCell];
    EXPECT_EQ(mem->MemCellFreeEntry(pool, cells[3]), 0);
    EXPECT_EQ(mem->MemCellFreeEntry(pool, cells[3]), MEMERR_BAD_ENTRY);   // already free
    // The address lies inside a live cell but is not its start, so belonging to the pool's memory
    // is not enough.
    EXPECT_EQ(mem->MemCellFreeEntry(pool, cells[4] + 1), MEMERR_BAD_ENTRY);
    EXPECT_EQ(mem->MemCellFreeEntry(pool, onStack), MEMERR_BAD_ENTRY);
    EXPECT_EQ(mem->MemCellFreeEntry(pool, theirs), MEMERR_BAD_ENTRY);
    EXPECT_EQ(mem->MemCellFreeEntry(pool, nullptr), MEMERR_BAD_ENTRY);
    // Cell 4 was the target of the off-by-one free, and its pattern is still whole.
    EXPECT_TRUE(AllBytes(cells[4], kCell, 0x5A));

    void* again = nullptr;
    ASSERT_EQ(mem->MemCellAllocEntry(pool, &again), 0);
    // The cell freed last is used before the pool turns to one that has not been handed out yet.
    // It held the pattern 0x5A before, so the zero check after this shows that it was cleared
    // again.
    EXPECT_EQ(again, cells[3]);
    EXPECT_TRUE(AllZero(again, kCell));
    // Nineteen of the first cells and the one handed out again are still live. The close accepts
    // that, so they need not be freed one by one.
    EXPECT_EQ(mem->MemCellClose(pool), 0);
    EXPECT_EQ(mem->MemCellClose(other), 0);
}

TEST_F(MemTest, CellPoolNeedsAtLeastOneCellPerExtent)
{
    // Each row is an extent and a cell size that gives no cell to an extent: a cell of 0 bytes, a
    // cell of 268 in an extent of 100, and an extent of 0.
    const std::pair<uint32_t, uint32_t> cases[] = {{2144, 0}, {100, 268}, {0, 8}};
    for (auto [extent, cell] : cases) {
        SCOPED_TRACE(testing::Message() << extent << " / " << cell);
        // The value 99 makes it visible that a refused open sets the handle to 0.
        KQT_HCELL pool = 99;
        EXPECT_EQ(mem->MemCellOpen(&pool, extent, cell, 191), MEMERR_BAD_SIZE);
        EXPECT_EQ(pool, 0u);
    }
}

// ---- sunk texts ----------------------------------------------------------------

TEST_F(MemTest, EqualTextsSinkToOneCopyFromAnyThread)
{
    constexpr int kThreads = 8;
    constexpr int kTexts = 50;
    // All the places exist before the threads start, and a thread writes only in its own row, so
    // the results need no lock.
    std::vector<std::vector<const char*>> sunk(kThreads, std::vector<const char*>(kTexts));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kTexts; ++i) {
                // Each thread sinks its own buffer, so only the content is shared.
                std::string text = "SINKTEST.NAME" + std::to_string((i + t) % kTexts);
                // The threads go through the same 50 texts from different starting points: thread
                // 3 begins with text 3 and ends with text 2. As i runs once through all 50 values,
                // each place in the row is filled.
                int idx = (i + t) % kTexts;
                EXPECT_EQ(mem->MemSinkString(text.c_str(), &sunk[t][idx]), 0);
            }
        });
    }
    for (auto& th : threads)
        th.join();
    for (int i = 0; i < kTexts; ++i) {
        std::string text = "SINKTEST.NAME" + std::to_string(i);
        ASSERT_NE(sunk[0][i], nullptr);
        EXPECT_STREQ(sunk[0][i], text.c_str());
        // This compares addresses and not letters, so it holds only if all the threads were given
        // the same single copy.
        for (int t = 1; t < kThreads; ++t)
            EXPECT_EQ(sunk[t][i], sunk[0][i]) << text;
        const char* found = nullptr;
        // Looking a text up gives the address that sinking it gave, even though the caller's own
        // buffer is a different one.
        EXPECT_EQ(mem->MemSinkVerify(text.c_str(), &found, 0), 0);
        EXPECT_EQ(found, sunk[0][i]);
    }
}

TEST_F(MemTest, SinkRefusesNullAndReportsTextsNeverSunk)
{
    // The pointer starts on a text, so the check below shows that a lookup without a result clears
    // it.
    const char* out = "x";
    EXPECT_EQ(mem->MemSinkVerify("SINKTEST never sunk anywhere", &out, 0), MEMERR_NOT_SUNK);
    EXPECT_EQ(out, nullptr);
    // The two services answer a null text differently: the lookup gives -1 and the sink gives
    // ENVERR_BAD_PARM.
    EXPECT_EQ(mem->MemSinkVerify(nullptr, &out, 0), -1);
    EXPECT_EQ(mem->MemSinkString(nullptr, &out), ENVERR_BAD_PARM);

    // The empty text is a text like any other.
    const char* empty = nullptr;
    ASSERT_EQ(mem->MemSinkString("", &empty), 0);
    // The empty text gets a real address, so a caller can tell it from a text that was not found,
    // for which the pointer is null.
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty, "");
    EXPECT_EQ(mem->MemSinkVerify("", &out, 0), 0);
    EXPECT_EQ(out, empty);
}

// ---- bad handles ---------------------------------------------------------------

TEST_F(MemTest, BadHeapAndPoolHandlesAreRefused)
{
    // The values 0, 1 and 2 are used as places in liveOfKind, so the order here and the order
    // there have to stay the same.
    enum Kind { kWork, kEHeap, kCells };
    // One closed (stale) handle of each kind.
    KQT_HHEAP staleWork = 0, staleE = 0;
    KQT_HCELL staleCells = 0;
    // These are opened and closed again at once, which leaves handles that were once good. Each is
    // later given to operations of all three kinds.
    ASSERT_EQ(mem->MemHeapOpen(&staleWork, 1, 0), 0);
    ASSERT_EQ(mem->MemEHeapOpen(&staleE, 1, 254), 0);
    ASSERT_EQ(mem->MemCellOpen(&staleCells, 1024, 64, 0), 0);
    ASSERT_EQ(mem->MemHeapClose(staleWork), 0);
    ASSERT_EQ(mem->MemEHeapClose(staleE), 0);
    ASSERT_EQ(mem->MemCellClose(staleCells), 0);
    // Live handles of each kind, to be given to operations of another kind.
    KQT_HHEAP work = 0, eheap = 0;
    KQT_HCELL cells = 0;
    ASSERT_EQ(mem->MemHeapOpen(&work, 1, 0), 0);
    ASSERT_EQ(mem->MemEHeapOpen(&eheap, 1, 254), 0);
    ASSERT_EQ(mem->MemCellOpen(&cells, 1024, 64, 0), 0);
    const uint32_t liveOfKind[] = {work, eheap, cells};

    char buf[64];
    void* p = nullptr;
    struct Op {
        const char* name;
        Kind kind;
        std::function<int16_t(uint32_t)> call;
    };
    // The other arguments are usable sizes and real addresses, so the handle is the reason for a
    // refusal. The two calls that free get a buffer that is no entry and still have to answer
    // MEMERR_BAD_HEAP, so the handle is checked before the entry.
    const Op ops[] = {
        {"MemHeapClose", kWork, [&](uint32_t h) { return mem->MemHeapClose(h); }},
        {"MemHeapAllocEntry", kWork, [&](uint32_t h) { return mem->MemHeapAllocEntry(h, 8, &p); }},
        {"MemHeapAllocEntryLong", kWork,
         [&](uint32_t h) { return mem->MemHeapAllocEntryLong(h, 8, &p); }},
        {"MemHeapAllocMultEntries", kWork,
         [&](uint32_t h) { return mem->MemHeapAllocMultEntries(h, 16, 2, 0, &p); }},
        {"MemEHeapClose", kEHeap, [&](uint32_t h) { return mem->MemEHeapClose(h); }},
        {"MemEHeapAllocEntry", kEHeap,
         [&](uint32_t h) { return mem->MemEHeapAllocEntry(h, 8, &p); }},
        {"MemEHeapFreeEntry", kEHeap,
         [&](uint32_t h) { return mem->MemEHeapFreeEntry(h, 64, buf); }},
        {"MemCellClose", kCells, [&](uint32_t h) { return mem->MemCellClose(h); }},
        {"MemCellAllocEntry", kCells, [&](uint32_t h) { return mem->MemCellAllocEntry(h, &p); }},
        {"MemCellFreeEntry", kCells, [&](uint32_t h) { return mem->MemCellFreeEntry(h, buf); }},
    };
    for (const Op& op : ops) {
        SCOPED_TRACE(op.name);
        // The last two values are live handles of the two other kinds. For an E-heap operation,
        // kind 1, the places are 2 and 0, the cell pool and the work heap. Its own live handle is
        // left out, because that call would succeed or close it.
        const uint32_t handles[] = {0u, 0xFFFFFFFFu, 0x00ABCDEFu, staleWork, staleE,
                                    staleCells, liveOfKind[(op.kind + 1) % 3],
                                    liveOfKind[(op.kind + 2) % 3]};
        for (uint32_t h : handles)
            EXPECT_EQ(op.call(h), MEMERR_BAD_HEAP) << std::hex << h;
    }
    // These closes succeed, which shows that the close calls of the wrong kind above left the live
    // objects open.
    EXPECT_EQ(mem->MemHeapClose(work), 0);
    EXPECT_EQ(mem->MemEHeapClose(eheap), 0);
    EXPECT_EQ(mem->MemCellClose(cells), 0);
}

TEST_F(MemTest, ControlBlocksCheckClassAndOwner)
{
    void* p = reinterpret_cast<void*>(1);
    // The classes 0 and 3 are refused on either side of 1 and 2, and the pointer is cleared with
    // the refusal.
    EXPECT_EQ(env->EnvStgAcq(3, 16, &p), ENVERR_BAD_PARM);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(env->EnvStgAcq(0, 16, &p), ENVERR_BAD_PARM);
    EXPECT_EQ(env->EnvStgAcq(1, 0, &p), ENVERR_BAD_PARM);

    ASSERT_EQ(env->EnvStgAcq(1, 540, &p), 0);
    char onStack[16];
    EXPECT_EQ(env->EnvStgRel(2, p), ENVERR_BAD_HANDLE);   // acquired as process class
    EXPECT_EQ(env->EnvStgRel(1, nullptr), ENVERR_BAD_HANDLE);
    EXPECT_EQ(env->EnvStgRel(1, onStack), ENVERR_BAD_HANDLE);
    std::memset(p, 3, 540);   // still ours
    // The refused releases changed nothing, so the right class and address still work, once.
    EXPECT_EQ(env->EnvStgRel(1, p), 0);
    EXPECT_EQ(env->EnvStgRel(1, p), ENVERR_BAD_HANDLE);
}

// ---- variable storage ----------------------------------------------------------

TEST_F(MemTest, VariableStorageGivesPagesBackByTailAndHead)
{
    // The page size is asked from the system, so the test holds on systems with larger pages too.
    // The type is wide enough to be compared with addresses.
    const uintptr_t ps = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(env->EnvGetVStg(&out, 0, 0, 0), ENVERR_BAD_PARM);
    EXPECT_EQ(out, nullptr);

    int64_t before = Leaks().VStgPages;
    // One byte more than five pages is rounded up to six. With pages of 4096 bytes that is 20481
    // bytes asked for and 24576 given, and the whole sixth page is zero and can be written.
    ASSERT_EQ(env->EnvGetVStg(&out, 5 * ps + 1, 0, 0), 0);   // six pages
    char* r = static_cast<char*>(out);
    EXPECT_TRUE(Aligned(r, ps));
    EXPECT_TRUE(AllZero(r, 6 * ps));
    std::memset(r, 0x11, 6 * ps);
    EXPECT_EQ(Leaks().VStgPages, before + 6);

    // The last page alone, given by a size that is not a whole page.
    EXPECT_EQ(env->EnvFreeVStg(r + 5 * ps, 1, 0), 0);
    EXPECT_EQ(Leaks().VStgPages, before + 5);

    char onStack[16];
    // With pages 0 to 4 left, a piece must begin at page 0 or end with page 4. Page 2 alone does
    // neither, and three pages from page 3 reach into page 5, which is already gone.
    const std::pair<void*, uintptr_t> bad[] = {
        {r + 1, ps},             // not on a page boundary
        {r + 2 * ps, ps},        // from the middle
        {r + 3 * ps, 3 * ps},    // past the end (the freed page included)
        {r + 5 * ps, ps},        // already freed
        {nullptr, ps},
        {onStack, ps},
    };
    for (auto [region, size] : bad) {
        SCOPED_TRACE(testing::Message() << "offset " << (static_cast<char*>(region) - r));
        EXPECT_EQ(env->EnvFreeVStg(region, static_cast<uint32_t>(size), 0), ENVERR_BAD_HANDLE);
    }
    // A size of 0 is refused as a bad argument, although the address is the start of a live
    // region.
    EXPECT_EQ(env->EnvFreeVStg(r, 0, 0), ENVERR_BAD_PARM);
    // Nothing was given back by the refused frees.
    EXPECT_TRUE(AllBytes(r, 5 * ps, 0x11));
    EXPECT_EQ(Leaks().VStgPages, before + 5);

    // Pages 3 and 4 form the new tail, since page 5 went before. That leaves pages 0 to 2, and
    // giving back page 0 next leaves 1 and 2.
    EXPECT_EQ(env->EnvFreeVStg(r + 3 * ps, 2 * ps, 0), 0);   // tail again
    EXPECT_EQ(env->EnvFreeVStg(r, ps, 0), 0);                // head
    EXPECT_TRUE(AllBytes(r + ps, 2 * ps, 0x11));
    // Once its head has gone the region begins at r + ps, so the old start is no longer accepted
    // and the rest has to be freed from the new one.
    EXPECT_EQ(env->EnvFreeVStg(r, ps, 0), ENVERR_BAD_HANDLE);
    EXPECT_EQ(env->EnvFreeVStg(r + ps, 2 * ps, 0), 0);        // the rest
    EXPECT_EQ(env->EnvFreeVStg(r + ps, ps, 0), ENVERR_BAD_HANDLE);
    EXPECT_EQ(Leaks().VStgPages, before);
}

// ---- leak counters and injected failures --------------------------------------

TEST_F(MemTest, LeakCountersFollowLiveObjects)
{
    VymLeaks before = Leaks();
    KQT_HHEAP work = 0, eheap = 0;
    KQT_HCELL cells = 0;
    void* block = nullptr;
    void* cb = nullptr;
    const char* sunk = nullptr;
    ASSERT_EQ(mem->MemHeapOpen(&work, 1, 0), 0);
    ASSERT_EQ(mem->MemEHeapOpen(&eheap, 1, 254), 0);
    ASSERT_EQ(mem->MemCellOpen(&cells, 1024, 64, 0), 0);
    ASSERT_NE(block = mem->MemAlloc(10, 0), nullptr);
    ASSERT_EQ(env->EnvStgAcq(1, 10, &cb), 0);
    ASSERT_EQ(mem->MemSinkString("SINKTEST leak counters", &sunk), 0);   // not a leak
    VymLeaks during = Leaks();
    // A work heap, an E-heap and a cell pool all go into the same count, which makes 3. The plain
    // block and the control block share the other one, which makes 2, and the sunk text adds to
    // neither.
    EXPECT_EQ(during.Heaps, before.Heaps + 3);
    EXPECT_EQ(during.Blocks, before.Blocks + 2);

    EXPECT_EQ(mem->MemHeapClose(work), 0);
    EXPECT_EQ(mem->MemEHeapClose(eheap), 0);
    EXPECT_EQ(mem->MemCellClose(cells), 0);
    EXPECT_EQ(mem->MemFree(block, 10, 0), 0);
    EXPECT_EQ(env->EnvStgRel(1, cb), 0);
    VymLeaks after = Leaks();
    EXPECT_EQ(after.Heaps, before.Heaps);
    EXPECT_EQ(after.Blocks, before.Blocks);
}

TEST_F(MemTest, InjectedFailuresChangeNothing)
{
    // These two are opened before a failure is armed, since the attempts on entries need a heap
    // and a pool that work. They stay open throughout and so weigh equally in both counts.
    KQT_HHEAP eheap = 0;
    KQT_HCELL cells = 0;
    ASSERT_EQ(mem->MemEHeapOpen(&eheap, 1, 254), 0);
    ASSERT_EQ(mem->MemCellOpen(&cells, 1024, 64, 0), 0);

    // Sunk texts outlive the test; a fresh one keeps a repeated run meaningful.
    static int run = 0;
    const std::string fresh = "SINKTEST injected " + std::to_string(++run);
    // Each attempt gives back whatever it obtained, so only its answer differs.
    struct Case {
        // The name is what VymFaultSet is armed with, so it has to be the service that attempt
        // calls.
        const char* service;
        // The code depends on the group the service belongs to: the Mem services answer
        // MEMERR_NO_STORAGE, the Env ones ENVERR_NO_STORAGE.
        int16_t failRc;
        std::function<int16_t()> attempt;
    };
    const Case cases[] = {
        {"MemHeapOpen", MEMERR_NO_STORAGE,
         [&] {
             // The handle starts as 77, so that a failed open has to be seen setting it to 0. The
             // pointers in the other attempts start as 1 for the same reason.
             KQT_HHEAP h = 77;
             int16_t rc = mem->MemHeapOpen(&h, 1, 0);
             if (rc == 0)
                 EXPECT_EQ(mem->MemHeapClose(h), 0);
             else
                 EXPECT_EQ(h, 0u);
             return rc;
         }},
        {"EnvStgAcq", ENVERR_NO_STORAGE,
         [&] {
             void* p = reinterpret_cast<void*>(1);
             int16_t rc = env->EnvStgAcq(2, 64, &p);
             if (rc == 0)
                 EXPECT_EQ(env->EnvStgRel(2, p), 0);
             else
                 EXPECT_EQ(p, nullptr);
             return rc;
         }},
        {"MemAlloc", MEMERR_NO_STORAGE,
         [&] {
             void* p = mem->MemAlloc(64, 0);
             // MemAlloc has no code to return, so null is turned into one here. Both returns are
             // cast because a lambda without a stated return type needs the same type in each.
             if (!p)
                 return static_cast<int16_t>(MEMERR_NO_STORAGE);
             EXPECT_EQ(mem->MemFree(p, 64, 0), 0);
             return static_cast<int16_t>(0);
         }},
        {"EnvGetVStg", ENVERR_NO_STORAGE,
         [&] {
             void* p = reinterpret_cast<void*>(1);
             int16_t rc = env->EnvGetVStg(&p, 100, 0, 0);
             // Freeing with 100 bytes returns the whole page, because the size is rounded up here
             // as it was when the storage was obtained.
             if (rc == 0)
                 EXPECT_EQ(env->EnvFreeVStg(p, 100, 0), 0);
             else
                 EXPECT_EQ(p, nullptr);
             return rc;
         }},
        {"MemEHeapAllocEntry", MEMERR_NO_STORAGE,
         [&] {
             void* p = reinterpret_cast<void*>(1);
             int16_t rc = mem->MemEHeapAllocEntry(eheap, 32, &p);
             if (rc == 0)
                 EXPECT_EQ(mem->MemEHeapFreeEntry(eheap, 32, p), 0);
             else
                 EXPECT_EQ(p, nullptr);
             return rc;
         }},
        {"MemCellAllocEntry", MEMERR_NO_STORAGE,
         [&] {
             void* p = reinterpret_cast<void*>(1);
             int16_t rc = mem->MemCellAllocEntry(cells, &p);
             if (rc == 0)
                 EXPECT_EQ(mem->MemCellFreeEntry(cells, p), 0);
             else
                 EXPECT_EQ(p, nullptr);
             return rc;
         }},
        {"MemSinkString", MEMERR_NO_STORAGE,
         [&] {
             const char* s = "x";
             // A text that was sunk stays sunk, so unlike the other attempts a success here is not
             // undone. That is why the text must be new in each run: one left from an earlier run
             // would be found by the lookup below.
             int16_t rc = mem->MemSinkString(fresh.c_str(), &s);
             if (rc != 0) {
                 // The pointer is checked before the lookup, which writes to the same variable.
                 EXPECT_EQ(s, nullptr);
                 EXPECT_EQ(mem->MemSinkVerify(fresh.c_str(), &s, 0), MEMERR_NOT_SUNK);
             }
             return rc;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.service);
        VymLeaks before = Leaks();
        // One failure is armed, for the next call of this service. The first attempt uses it up,
        // and the second runs as usual.
        VymFaultSet(c.service, 1);
        EXPECT_EQ(c.attempt(), c.failRc);
        // The counts are compared around the failed attempt alone, before the second one runs, so
        // anything the failure had left behind would show and be laid to the right call.
        VymLeaks after = Leaks();
        EXPECT_EQ(after.Blocks, before.Blocks);
        EXPECT_EQ(after.Heaps, before.Heaps);
        EXPECT_EQ(after.VStgPages, before.VStgPages);
        EXPECT_EQ(c.attempt(), 0);   // only the armed call fails
    }
    EXPECT_EQ(mem->MemCellClose(cells), 0);
    EXPECT_EQ(mem->MemEHeapClose(eheap), 0);
}

}  // namespace
