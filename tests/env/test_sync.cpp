// test_sync.cpp - filters (reader/writer locks) and gates (mutexes).

#include "envfix.h"
#include "kqtrdlock.h"
#include "kqtslot.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Ends the test process when a scenario has not finished within 20 s: a
// deadlocked thread cannot be joined, so waiting on would hang the run.
class Watchdog {
public:
    Watchdog() : thread_([this] { Watch(); }) {}
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lk(mu_);
            done_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }

private:
    void Watch()
    {
        std::unique_lock<std::mutex> lk(mu_);
        if (!cv_.wait_for(lk, 20s, [&] { return done_; })) {
            std::fprintf(stderr, "scenario did not finish within 20 s: deadlock\n");
            std::abort();
        }
    }
    std::mutex mu_;
    std::condition_variable cv_;
    bool done_ = false;
    std::thread thread_;
};

// Lets a group of threads wait for each other (bounded by the Watchdog).
class Meeting {
public:
    explicit Meeting(int count) : left_(count) {}
    void ArriveAndWait()
    {
        std::unique_lock<std::mutex> lk(mu_);
        if (--left_ == 0)
            cv_.notify_all();
        cv_.wait(lk, [&] { return left_ == 0; });
    }

private:
    std::mutex mu_;
    std::condition_variable cv_;
    int left_;
};

enum class Hold { None, Read, Write, Escalate };

class SyncTest : public EnvTest {
protected:
    KQT_HFILTER NewFilter()
    {
        KQT_HFILTER f = 0;
        EXPECT_EQ(env->EnvCreFilter(&f), 0);
        EXPECT_NE(f, 0u);
        return f;
    }
    KQT_HGATE NewGate()
    {
        KQT_HGATE g = 0;
        EXPECT_EQ(env->EnvCreGate(&g), 0);
        EXPECT_NE(g, 0u);
        return g;
    }
    int16_t Acquire(KQT_HFILTER f, Hold how)
    {
        switch (how) {
        case Hold::Read:
            return env->EnvAReadFilter(f, 0, 0);
        case Hold::Write:
            return env->EnvAWriteFilter(f, 0, 0);
        case Hold::Escalate:
            return env->EnvEscalateFilter(f);
        case Hold::None:
            break;
        }
        return 0;
    }
    int16_t Release(KQT_HFILTER f, Hold how)
    {
        return how == Hold::Read ? env->EnvRReadFilter(f) : env->EnvRWriteFilter(f);
    }
    int32_t& ExtCode() { return env->EnvGetTLS()->Edata.ExtCode; }
};

// ---- filters ---------------------------------------------------------------

TEST_F(SyncTest, ReadersHoldAFilterTogether)
{
    Watchdog dog;
    KQT_HFILTER f = NewFilter();
    constexpr int kReaders = 4;
    Meeting allHolding(kReaders);
    std::vector<std::thread> readers;
    for (int i = 0; i < kReaders; ++i)
        readers.emplace_back([&] {
            EXPECT_EQ(env->EnvAReadFilter(f, 0, 0), 0);
            allHolding.ArriveAndWait();   // never met if readers excluded each other
            EXPECT_EQ(env->EnvRReadFilter(f), 0);
        });
    for (std::thread& t : readers)
        t.join();
    EXPECT_EQ(env->EnvDelFilter(f), 0);
}

TEST_F(SyncTest, WriterExcludesReadersAndWriters)
{
    Watchdog dog;
    KQT_HFILTER f = NewFilter();
    std::atomic<int> reading{0}, writing{0};
    std::atomic<bool> overlap{false};
    std::vector<std::thread> workers;
    for (int i = 0; i < 6; ++i)
        workers.emplace_back([&, i] {
            for (int n = 0; n < 300; ++n) {
                if ((n + i) % 3 == 0) {
                    ASSERT_EQ(env->EnvAWriteFilter(f, 0, 0), 0);
                    if (writing.fetch_add(1) != 0 || reading.load() != 0)
                        overlap = true;
                    std::this_thread::yield();
                    writing.fetch_sub(1);
                    ASSERT_EQ(env->EnvRWriteFilter(f), 0);
                } else {
                    ASSERT_EQ(env->EnvAReadFilter(f, 0, 0), 0);
                    reading.fetch_add(1);
                    if (writing.load() != 0)
                        overlap = true;
                    std::this_thread::yield();
                    reading.fetch_sub(1);
                    ASSERT_EQ(env->EnvRReadFilter(f), 0);
                }
            }
        });
    for (std::thread& t : workers)
        t.join();
    EXPECT_FALSE(overlap);
    EXPECT_EQ(env->EnvDelFilter(f), 0);
}

// A repeated request answers at once, in the result and in ExtCode, and one
// release frees the hold however often it was requested.
TEST_F(SyncTest, RepeatedHoldsAnswerWithoutCounting)
{
    struct Case {
        const char* name;
        Hold first;
        Hold second;
        int16_t answer;
        Hold held;   // what the thread holds afterwards
    };
    const Case cases[] = {
        {"read then read", Hold::Read, Hold::Read, ENVERR_FLT_HELD_READ, Hold::Read},
        {"write then read", Hold::Write, Hold::Read, ENVERR_FLT_HELD_WRITE, Hold::Write},
        {"write then write", Hold::Write, Hold::Write, ENVERR_FLT_HELD_WRITE2, Hold::Write},
        {"write then escalate", Hold::Write, Hold::Escalate, ENVERR_FLT_HELD_WRITE2, Hold::Write},
        {"read then escalate", Hold::Read, Hold::Escalate, ENVERR_FLT_ESCALATED, Hold::Write},
        {"read then write", Hold::Read, Hold::Write, ENVERR_FLT_ESCALATED, Hold::Write},
        {"escalate without a hold", Hold::None, Hold::Escalate, 0, Hold::Write},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KQT_HFILTER f = NewFilter();
        ExtCode() = 4711;   // a fresh acquisition must not leave an old code behind
        EXPECT_EQ(Acquire(f, c.first), 0);
        EXPECT_EQ(ExtCode(), c.first == Hold::None ? 4711 : 0);

        EXPECT_EQ(Acquire(f, c.second), c.answer);
        EXPECT_EQ(ExtCode(), c.answer);

        Hold other = c.held == Hold::Read ? Hold::Write : Hold::Read;
        EXPECT_EQ(Release(f, other), ENVERR_NOT_HELD);
        EXPECT_EQ(Release(f, c.held), 0);
        EXPECT_EQ(Release(f, c.held), ENVERR_NOT_HELD);
        EXPECT_EQ(env->EnvDelFilter(f), 0);   // nobody holds it any more
    }
}

TEST_F(SyncTest, SoleReaderEscalatesInPlace)
{
    Watchdog dog;
    KQT_HFILTER f = NewFilter();
    ASSERT_EQ(env->EnvAReadFilter(f, 0, 0), 0);
    EXPECT_EQ(env->EnvEscalateFilter(f), ENVERR_FLT_ESCALATED);
    EXPECT_EQ(ExtCode(), ENVERR_FLT_ESCALATED);

    // Now a write hold, the read hold gone: another thread cannot read.
    std::atomic<bool> otherRead{false};
    std::thread other([&] {
        EXPECT_EQ(env->EnvAReadFilter(f, 0, 0), 0);
        otherRead = true;
        EXPECT_EQ(env->EnvRReadFilter(f), 0);
    });
    EXPECT_EQ(env->EnvAReadFilter(f, 0, 0), ENVERR_FLT_HELD_WRITE);
    EXPECT_EQ(env->EnvRReadFilter(f), ENVERR_NOT_HELD);
    std::this_thread::sleep_for(20ms);   // gives the reader a chance to get in wrongly
    EXPECT_FALSE(otherRead);
    EXPECT_EQ(env->EnvRWriteFilter(f), 0);
    other.join();
    EXPECT_TRUE(otherRead);
    EXPECT_EQ(env->EnvDelFilter(f), 0);
}

// Whichever escalates first is not the sole reader and must give way to the
// other; both end up holding for write, one after the other.
TEST_F(SyncTest, TwoReadersEscalatingBothFinish)
{
    Watchdog dog;
    KQT_HFILTER f = NewFilter();
    Meeting bothReading(2);
    std::atomic<int> writing{0};
    std::atomic<bool> overlap{false};
    // ExtCode is kept only for threads the environment knows: the main one.
    int32_t mainExt = 0;
    auto escalate = [&](bool onMain) {
        EXPECT_EQ(env->EnvAReadFilter(f, 0, 0), 0);
        bothReading.ArriveAndWait();
        int16_t rc = env->EnvEscalateFilter(f);
        if (onMain)
            mainExt = ExtCode();
        if (writing.fetch_add(1) != 0)
            overlap = true;
        std::this_thread::yield();
        writing.fetch_sub(1);
        EXPECT_EQ(env->EnvRReadFilter(f), ENVERR_NOT_HELD);   // the read hold was raised
        EXPECT_EQ(env->EnvRWriteFilter(f), 0);
        return rc;
    };
    int16_t workerRc = -1;
    std::thread worker([&] { workerRc = escalate(false); });
    int16_t mainRc = escalate(true);
    worker.join();

    EXPECT_EQ(mainRc, ENVERR_FLT_ESCALATED);
    EXPECT_EQ(mainExt, ENVERR_FLT_ESCALATED);
    EXPECT_EQ(workerRc, ENVERR_FLT_ESCALATED);
    EXPECT_FALSE(overlap);
    EXPECT_EQ(env->EnvDelFilter(f), 0);
}

TEST_F(SyncTest, ReaderReacquiresWhileWriterWaits)
{
    Watchdog dog;
    KQT_HFILTER f = NewFilter();
    ASSERT_EQ(env->EnvAReadFilter(f, 0, 0), 0);
    std::thread writer([&] {
        EXPECT_EQ(env->EnvAWriteFilter(f, 0, 0), 0);
        EXPECT_EQ(env->EnvRWriteFilter(f), 0);
    });
    std::this_thread::sleep_for(50ms);   // lets the writer queue; not required to pass
    EXPECT_EQ(env->EnvAReadFilter(f, 0, 0), ENVERR_FLT_HELD_READ);
    EXPECT_EQ(env->EnvRReadFilter(f), 0);
    writer.join();
    EXPECT_EQ(env->EnvDelFilter(f), 0);
}

// Two readers hand the filter to each other so that it is never free; a
// writer must still get in instead of waiting for ever.
TEST_F(SyncTest, QueuedWriterIsNotStarvedByOverlappingReaders)
{
    Watchdog dog;
    KQT_HFILTER f = NewFilter();
    std::mutex mu;
    std::condition_variable cv;
    int holds = 0;
    bool writerDone = false;
    auto reader = [&] {
        std::unique_lock<std::mutex> lk(mu);
        while (!writerDone) {
            lk.unlock();
            EXPECT_EQ(env->EnvAReadFilter(f, 0, 0), 0);
            lk.lock();
            int mine = ++holds;
            cv.notify_all();
            // Keep the hold until the other reader has one; give up after a
            // while, as a queued writer keeps the other reader out.
            cv.wait_for(lk, 50ms, [&] { return holds > mine || writerDone; });
            lk.unlock();
            EXPECT_EQ(env->EnvRReadFilter(f), 0);
            lk.lock();
        }
    };
    std::thread r1(reader), r2(reader);
    {
        std::unique_lock<std::mutex> lk(mu);
        cv.wait(lk, [&] { return holds >= 10; });
    }
    EXPECT_EQ(env->EnvAWriteFilter(f, 0, 0), 0);
    {
        std::lock_guard<std::mutex> lk(mu);
        writerDone = true;
    }
    cv.notify_all();
    EXPECT_EQ(env->EnvRWriteFilter(f), 0);
    r1.join();
    r2.join();
    EXPECT_EQ(env->EnvDelFilter(f), 0);
}

TEST_F(SyncTest, ReleaseWithoutHoldAnswersNotHeld)
{
    KQT_HFILTER f = NewFilter();
    EXPECT_EQ(env->EnvRReadFilter(f), ENVERR_NOT_HELD);
    EXPECT_EQ(ExtCode(), ENVERR_NOT_HELD);
    EXPECT_EQ(env->EnvRWriteFilter(f), ENVERR_NOT_HELD);

    // Another thread's hold is not ours to release.
    Meeting holding(2), released(2);
    std::thread reader([&] {
        EXPECT_EQ(env->EnvAReadFilter(f, 0, 0), 0);
        holding.ArriveAndWait();
        released.ArriveAndWait();
        EXPECT_EQ(env->EnvRReadFilter(f), 0);
    });
    holding.ArriveAndWait();
    EXPECT_EQ(env->EnvRReadFilter(f), ENVERR_NOT_HELD);
    EXPECT_EQ(env->EnvRWriteFilter(f), ENVERR_NOT_HELD);
    released.ArriveAndWait();
    reader.join();
    EXPECT_EQ(env->EnvDelFilter(f), 0);
}

TEST_F(SyncTest, DeletingAHeldFilterIsRefused)
{
    for (Hold how : {Hold::Read, Hold::Write}) {
        SCOPED_TRACE(how == Hold::Read ? "read" : "write");
        KQT_HFILTER f = NewFilter();
        ASSERT_EQ(Acquire(f, how), 0);
        EXPECT_EQ(env->EnvDelFilter(f), ENVERR_IN_USE);
        EXPECT_EQ(ExtCode(), ENVERR_IN_USE);
        // The filter is kept and still works.
        EXPECT_EQ(Release(f, how), 0);
        EXPECT_EQ(env->EnvDelFilter(f), 0);
    }
}

TEST_F(SyncTest, CreationCountsAndFaults)
{
    VymLeaks before{}, after{};
    VymLeakCounts(&before);
    KQT_HFILTER f1 = NewFilter(), f2 = NewFilter();
    KQT_HGATE g = NewGate();
    VymLeakCounts(&after);
    EXPECT_EQ(after.Filters - before.Filters, 2);
    EXPECT_EQ(after.Gates - before.Gates, 1);

    VymFaultSet("EnvCreFilter", 1);
    KQT_HFILTER f3 = 77;
    EXPECT_EQ(env->EnvCreFilter(&f3), ENVERR_NO_STORAGE);
    EXPECT_EQ(f3, 0u);
    VymFaultSet("EnvCreGate", 1);
    KQT_HGATE g2 = 77;
    EXPECT_EQ(env->EnvCreGate(&g2), ENVERR_NO_STORAGE);
    EXPECT_EQ(g2, 0u);
    VymLeakCounts(&before);
    EXPECT_EQ(before.Filters, after.Filters);
    EXPECT_EQ(before.Gates, after.Gates);

    EXPECT_EQ(env->EnvCreFilter(nullptr), ENVERR_BAD_PARM);
    EXPECT_EQ(env->EnvCreGate(nullptr), ENVERR_BAD_PARM);

    EXPECT_EQ(env->EnvDelFilter(f1), 0);
    EXPECT_EQ(env->EnvDelFilter(f2), 0);
    EXPECT_EQ(env->EnvDelGate(g), 0);
}

TEST_F(SyncTest, BadHandlesAreRefused)
{
    KQT_HFILTER liveFilter = NewFilter();
    KQT_HGATE liveGate = NewGate();
    KQT_HFILTER staleFilter = NewFilter();
    KQT_HGATE staleGate = NewGate();
    ASSERT_EQ(env->EnvDelFilter(staleFilter), 0);
    ASSERT_EQ(env->EnvDelGate(staleGate), 0);

    struct Call {
        const char* name;
        int16_t (*fn)(ENV_PubFunc*, uint32_t);
    };
    const Call filterCalls[] = {
        {"EnvAReadFilter", [](ENV_PubFunc* e, uint32_t h) { return e->EnvAReadFilter(h, 0, 0); }},
        {"EnvAWriteFilter", [](ENV_PubFunc* e, uint32_t h) { return e->EnvAWriteFilter(h, 0, 0); }},
        {"EnvEscalateFilter", [](ENV_PubFunc* e, uint32_t h) { return e->EnvEscalateFilter(h); }},
        {"EnvRReadFilter", [](ENV_PubFunc* e, uint32_t h) { return e->EnvRReadFilter(h); }},
        {"EnvRWriteFilter", [](ENV_PubFunc* e, uint32_t h) { return e->EnvRWriteFilter(h); }},
        {"EnvDelFilter", [](ENV_PubFunc* e, uint32_t h) { return e->EnvDelFilter(h); }},
    };
    const Call gateCalls[] = {
        {"EnvClsGate", [](ENV_PubFunc* e, uint32_t h) { return e->EnvClsGate(h); }},
        {"EnvOpeGate", [](ENV_PubFunc* e, uint32_t h) { return e->EnvOpeGate(h); }},
        {"EnvDelGate", [](ENV_PubFunc* e, uint32_t h) { return e->EnvDelGate(h); }},
    };
    // Null, stale, the other kind's live handle and a made-up value.
    const uint32_t notFilters[] = {0, staleFilter, liveGate, 0xFFFFFFFFu};
    const uint32_t notGates[] = {0, staleGate, liveFilter, 0xFFFFFFFFu};

    for (const Call& c : filterCalls)
        for (uint32_t h : notFilters) {
            SCOPED_TRACE(testing::Message() << c.name << " " << std::hex << h);
            ExtCode() = 0;
            EXPECT_EQ(c.fn(env, h), ENVERR_BAD_HANDLE);
            EXPECT_EQ(ExtCode(), ENVERR_BAD_HANDLE);
        }
    for (const Call& c : gateCalls)
        for (uint32_t h : notGates) {
            SCOPED_TRACE(testing::Message() << c.name << " " << std::hex << h);
            ExtCode() = 0;
            EXPECT_EQ(c.fn(env, h), ENVERR_BAD_HANDLE);
            EXPECT_EQ(ExtCode(), ENVERR_BAD_HANDLE);
        }

    // The live objects were not touched by the calls above.
    EXPECT_EQ(env->EnvDelFilter(liveFilter), 0);
    EXPECT_EQ(env->EnvDelGate(liveGate), 0);
}

// A deleted filter's slot is used again first, under a new generation: the
// old handle is refused by every call and touches nothing of the new filter.
TEST_F(SyncTest, AReusedSlotRefusesTheOldHandle)
{
    KQT_HFILTER old = NewFilter();
    ASSERT_EQ(env->EnvDelFilter(old), 0);
    KQT_HFILTER reused = NewFilter();
    ASSERT_EQ(reused & 0xFFFFFu, old & 0xFFFFFu);
    ASSERT_NE(reused, old);
    ASSERT_EQ(env->EnvAReadFilter(reused, 0, 0), 0);
    EXPECT_EQ(env->EnvAReadFilter(old, 0, 0), ENVERR_BAD_HANDLE);
    EXPECT_EQ(env->EnvRReadFilter(old), ENVERR_BAD_HANDLE);
    EXPECT_EQ(env->EnvEscalateFilter(old), ENVERR_BAD_HANDLE);
    EXPECT_EQ(env->EnvDelFilter(old), ENVERR_BAD_HANDLE);
    // The new filter's read hold is still there and still ours alone.
    EXPECT_EQ(env->EnvAReadFilter(reused, 0, 0), ENVERR_FLT_HELD_READ);
    EXPECT_EQ(env->EnvDelFilter(reused), ENVERR_IN_USE);
    EXPECT_EQ(env->EnvRReadFilter(reused), 0);
    EXPECT_EQ(env->EnvDelFilter(reused), 0);
}

// Slots are reused under new generations on several threads while another
// thread keeps using a handle deleted before: it is refused every time.
TEST_F(SyncTest, StaleHandleStaysRefusedWhileSlotsAreReused)
{
    Watchdog dog;
    KQT_HFILTER stale = NewFilter();
    ASSERT_EQ(env->EnvDelFilter(stale), 0);
    std::atomic<bool> done{false};
    std::atomic<int> answeredOther{0};
    std::thread prober([&] {
        while (!done.load()) {
            if (env->EnvAReadFilter(stale, 0, 0) != ENVERR_BAD_HANDLE)
                ++answeredOther;
            if (env->EnvRReadFilter(stale) != ENVERR_BAD_HANDLE)
                ++answeredOther;
        }
    });
    // Fewer creations than generations, so the stale one never comes back.
    constexpr int kThreads = 4, kRounds = 50;
    std::vector<std::thread> users;
    for (int t = 0; t < kThreads; ++t)
        users.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                KQT_HFILTER f = 0;
                ASSERT_EQ(env->EnvCreFilter(&f), 0);
                EXPECT_EQ(env->EnvAReadFilter(f, 0, 0), 0);
                EXPECT_EQ(env->EnvEscalateFilter(f), ENVERR_FLT_ESCALATED);
                EXPECT_EQ(env->EnvRWriteFilter(f), 0);
                EXPECT_EQ(env->EnvDelFilter(f), 0);
            }
        });
    for (std::thread& u : users)
        u.join();
    done = true;
    prober.join();
    EXPECT_EQ(answeredOther.load(), 0);
}

// Many readers take and give back read holds (asking twice each time) while
// other threads write and escalate: a writer is never in together with
// anybody, every answer is the one the thread's own holds call for, and the
// filter ends free.
TEST_F(SyncTest, ReadersWritersAndEscalationsUnderLoad)
{
    Watchdog dog;
    KQT_HFILTER f = NewFilter();
    std::atomic<int> readersIn{0}, writersIn{0}, wrong{0};
    int guarded = 0;   // changed only under the write hold
    constexpr int kRounds = 400;
    auto check = [&](bool ok) {
        if (!ok)
            ++wrong;
    };
    auto reader = [&] {
        for (int i = 0; i < kRounds; ++i) {
            check(env->EnvAReadFilter(f, 0, 0) == 0);
            ++readersIn;
            check(writersIn.load() == 0);
            check(env->EnvAReadFilter(f, 0, 0) == ENVERR_FLT_HELD_READ);
            --readersIn;   // the escalation may give the read hold up and wait
            check(env->EnvAWriteFilter(f, 0, 0) == ENVERR_FLT_ESCALATED);
            // Now a writer: alone, and read requests answer 218, write ones 219.
            if (writersIn.fetch_add(1) != 0 || readersIn.load() != 0)
                ++wrong;
            ++guarded;
            check(env->EnvAReadFilter(f, 0, 0) == ENVERR_FLT_HELD_WRITE);
            check(env->EnvAWriteFilter(f, 0, 0) == ENVERR_FLT_HELD_WRITE2);
            --writersIn;
            check(env->EnvRReadFilter(f) == ENVERR_NOT_HELD);
            check(env->EnvRWriteFilter(f) == 0);
        }
    };
    auto plainReader = [&] {
        for (int i = 0; i < kRounds * 4; ++i) {
            check(env->EnvAReadFilter(f, 0, 0) == 0);
            ++readersIn;
            check(writersIn.load() == 0);
            check(env->EnvAReadFilter(f, 0, 0) == ENVERR_FLT_HELD_READ);
            --readersIn;
            check(env->EnvRReadFilter(f) == 0);
            check(env->EnvRReadFilter(f) == ENVERR_NOT_HELD);
        }
    };
    auto writer = [&] {
        for (int i = 0; i < kRounds; ++i) {
            check(env->EnvAWriteFilter(f, 0, 0) == 0);
            if (writersIn.fetch_add(1) != 0 || readersIn.load() != 0)
                ++wrong;
            ++guarded;
            --writersIn;
            check(env->EnvRWriteFilter(f) == 0);
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < 6; ++i)
        threads.emplace_back(plainReader);
    for (int i = 0; i < 2; ++i)
        threads.emplace_back(reader);
    threads.emplace_back(writer);
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(guarded, 3 * kRounds);
    EXPECT_EQ(env->EnvDelFilter(f), 0);
}

// A deletion racing with readers either wins (the readers then answer 201)
// or finds the filter in use; never both, and no reader is left holding a
// deleted filter.
TEST_F(SyncTest, DeletionRacingWithReadersIsDecidedOnce)
{
    Watchdog dog;
    for (int round = 0; round < 50; ++round) {
        KQT_HFILTER f = NewFilter();
        Meeting start(3);
        std::atomic<int> held{0};
        auto reader = [&] {
            start.ArriveAndWait();
            int16_t rc = env->EnvAReadFilter(f, 0, 0);
            EXPECT_TRUE(rc == 0 || rc == ENVERR_BAD_HANDLE) << rc;
            if (rc == 0) {
                ++held;
                EXPECT_EQ(env->EnvRReadFilter(f), 0);
            }
        };
        std::thread r1(reader), r2(reader);
        start.ArriveAndWait();
        int16_t rc = ENVERR_IN_USE;
        while (rc == ENVERR_IN_USE)
            rc = env->EnvDelFilter(f);
        EXPECT_EQ(rc, 0);
        r1.join();
        r2.join();
        EXPECT_EQ(env->EnvAReadFilter(f, 0, 0), ENVERR_BAD_HANDLE);
    }
}

// ---- the read-mostly lock ------------------------------------------------------

// Readers always see both halves of a pair the writers change together.
TEST(ReadMostlyLockTest, ReadersNeverSeeAHalfDoneChange)
{
    Watchdog dog;
    KqtReadMostlyLock lock;
    long first = 0, second = 0;   // plain data: ThreadSanitizer sees any race
    std::atomic<int> torn{0};
    auto reader = [&] {
        for (int i = 0; i < 20000; ++i) {
            std::shared_lock<KqtReadMostlyLock> lk(lock);
            if (first != second)
                ++torn;
        }
    };
    auto writer = [&] {
        for (int i = 0; i < 2000; ++i) {
            std::lock_guard<KqtReadMostlyLock> lk(lock);
            ++first;
            ++second;
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < 6; ++i)
        threads.emplace_back(reader);
    threads.emplace_back(writer);
    threads.emplace_back(writer);
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(first, 4000);
    EXPECT_EQ(second, 4000);
}

TEST(ReadMostlyLockTest, TryLocksRespectTheOtherSide)
{
    KqtReadMostlyLock lock;
    ASSERT_TRUE(lock.try_lock_shared());
    EXPECT_TRUE(lock.try_lock_shared());   // readers share
    std::thread([&] { EXPECT_FALSE(lock.try_lock()); }).join();
    lock.unlock_shared();
    lock.unlock_shared();
    ASSERT_TRUE(lock.try_lock());
    std::thread([&] {
        EXPECT_FALSE(lock.try_lock_shared());
        EXPECT_FALSE(lock.try_lock());
    }).join();
    lock.unlock();
    EXPECT_TRUE(lock.try_lock_shared());
    lock.unlock_shared();
}

// ---- thread slots ----------------------------------------------------------

// Threads started again and again, eight at a time beside this one (as a
// benchmark or a rebuilt pool does): the live threads of every round hold
// numbers that fall on different stripes of 16, this thread's included.
TEST(ThreadSlotTest, LiveThreadsNeverShareAStripe)
{
    Watchdog dog;
    const uint32_t mine = KqtThreadSlot();
    for (int round = 0; round < 8; ++round) {
        uint32_t slots[8] = {};
        std::atomic<int> arrived{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < 8; ++i)
            threads.emplace_back([&, i] {
                slots[i] = KqtThreadSlot();
                // Every thread of the round alive at once.
                arrived.fetch_add(1);
                while (arrived.load() < 8)
                    std::this_thread::yield();
            });
        for (std::thread& t : threads)
            t.join();
        std::set<uint32_t> stripes{mine % 16};
        for (uint32_t s : slots)
            stripes.insert(s % 16);
        EXPECT_EQ(stripes.size(), 9u) << "round " << round;
    }
    EXPECT_EQ(KqtThreadSlot(), mine);
}

// The lowest free number first; numbers in turn once all 1024 are taken.
TEST(ThreadSlotTest, TheBookHandsOutTheLowestFreeNumber)
{
    KqtSlotBook book;
    for (uint32_t i = 0; i < 1024; ++i)
        ASSERT_EQ(book.Take(), i);
    EXPECT_EQ(book.Take(), 1024u);
    book.Give(70);
    book.Give(3);
    book.Give(1024);   // beyond the bits: not reused
    EXPECT_EQ(book.Take(), 3u);
    EXPECT_EQ(book.Take(), 70u);
    EXPECT_EQ(book.Take(), 1025u);
}

// ---- gates -----------------------------------------------------------------

TEST_F(SyncTest, GateAdmitsOneThreadAtATime)
{
    Watchdog dog;
    KQT_HGATE g = NewGate();
    std::atomic<int> inside{0};
    std::atomic<bool> overlap{false};
    std::vector<std::thread> workers;
    for (int i = 0; i < 4; ++i)
        workers.emplace_back([&] {
            for (int n = 0; n < 500; ++n) {
                ASSERT_EQ(env->EnvClsGate(g), 0);
                if (inside.fetch_add(1) != 0)
                    overlap = true;
                std::this_thread::yield();
                inside.fetch_sub(1);
                ASSERT_EQ(env->EnvOpeGate(g), 0);
            }
        });
    for (std::thread& t : workers)
        t.join();
    EXPECT_FALSE(overlap);
    EXPECT_EQ(env->EnvDelGate(g), 0);
}

TEST_F(SyncTest, GateMisuseIsAnsweredNotDeadlocked)
{
    Watchdog dog;
    KQT_HGATE g = NewGate();
    EXPECT_EQ(env->EnvOpeGate(g), ENVERR_NOT_HELD);
    ASSERT_EQ(env->EnvClsGate(g), 0);

    EXPECT_EQ(env->EnvClsGate(g), ENVERR_GATE_HELD);
    EXPECT_EQ(ExtCode(), ENVERR_GATE_HELD);
    EXPECT_EQ(env->EnvDelGate(g), ENVERR_IN_USE);
    std::thread other([&] { EXPECT_EQ(env->EnvOpeGate(g), ENVERR_NOT_HELD); });
    other.join();

    // Still held by this thread after all that: one open frees it.
    EXPECT_EQ(env->EnvOpeGate(g), 0);
    EXPECT_EQ(env->EnvOpeGate(g), ENVERR_NOT_HELD);
    EXPECT_EQ(env->EnvDelGate(g), 0);
}

}  // namespace
