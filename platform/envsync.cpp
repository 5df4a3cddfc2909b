// envsync.cpp - filters (reader/writer locks) and gates (mutexes).
//
// Both are reached through 32-bit handles, so a null, stale or foreign handle
// is answered with 201 instead of being followed.
//
// A filter is re-entrant per thread but not counted: asking again for a hold
// the thread already has answers 217, 218 or 219 at once, and one release
// frees the hold. A write request from a thread that holds the filter for
// read is an escalation (216): the sole reader is raised in place, any other
// reader gives up its read hold and queues for write, so two readers
// escalating at once cannot deadlock. Callers must re-check what they read
// before escalating. Queued writers go before newly arriving readers.
//
// A gate is a plain mutex that knows its holder, so a thread closing its own
// gate again gets 212 instead of a deadlock.
//
// Every failure is also stored in ExtCode of the calling thread. Filter
// acquisitions store their answer even when it is 0: callers judge the
// outcome from ExtCode, and a code left there by an earlier call must not be
// mistaken for this one's.

#include "envint.h"

#include <atomic>
#include <condition_variable>
#include <thread>

namespace {

using ThreadId = std::thread::id;
const ThreadId kNoThread{};

ThreadId Me()
{
    return std::this_thread::get_id();
}

// Failures also go to ExtCode; a success leaves the error area alone.
int16_t Answer(int16_t code)
{
    return code == KQT_SUCCESS ? code : EnvSetExtCode(code);
}

// ---- filters ---------------------------------------------------------------
//
// Readers must not meet on one lock: a read hold is counted in one of
// kStripes reader counters, each on a cache line of its own and picked by
// the thread, and the thread remembers its holds in a thread-local record
// (which also answers 217 to 219 without touching the filter). A reader
// counts itself in, then looks at `ctl`: while no writer holds or waits,
// the filter's generation is current and it is not being deleted, the hold
// is taken; otherwise it counts itself out and queues under the filter's
// mutex. A writer (or a deletion) first blocks the fast path in `ctl`, then
// sums the counters. Both sides use sequentially consistent operations, so
// either the writer sees the reader's count or the reader sees the block.

constexpr int kStripes = 16;
constexpr uint32_t kGenMask = 0xFFu;
constexpr uint32_t kLive = 1u << 8;      // created and not deleted
constexpr uint32_t kBlocked = 1u << 9;   // readers take the slow path

// A reader counter carries the generation it counts for (bits 24-31), so a
// thread holding a stale handle cannot count itself into the filter that
// took over the slot, not even for a moment: a deletion would find it in use.
struct alignas(64) ReaderCount {
    std::atomic<uint32_t> n{0};
};
constexpr uint32_t kCountMask = 0xFFFFFFu;

struct alignas(64) Filter {
    std::atomic<uint32_t> ctl{0};   // generation (bits 0-7), kLive, kBlocked
    ReaderCount readers[kStripes];
    // Under mu:
    std::mutex mu;
    std::condition_variable cv;
    ThreadId writer = kNoThread;
    int waitingReaders = 0;
    int waitingWriters = 0;
};

uint32_t GenOf(KQT_HFILTER h)
{
    return (h >> 20) & kGenMask;
}

// Filters live in chunks that are never freed while the process runs, so a
// lookup needs no lock: a thread that finds a filter just as it is deleted
// (and its slot perhaps reused) sees another generation and answers 201.
class FilterTable {
public:
    // 0 when the table is full or there is no storage.
    KQT_HFILTER Add()
    {
        std::lock_guard<std::mutex> lk(mu_);
        uint32_t idx;
        try {
            if (!free_.empty()) {
                idx = free_.back();
                free_.pop_back();
            } else {
                if (used_ >= kChunk * kChunks - 1)
                    return 0;
                idx = used_;
                std::atomic<Filter*>& chunk = chunks_[idx / kChunk];
                if (!chunk.load(std::memory_order_relaxed))
                    chunk.store(new Filter[kChunk], std::memory_order_release);
                ++used_;
                // Room for every slot, so that Free never allocates.
                free_.reserve(used_);
            }
        } catch (const std::bad_alloc&) {
            return 0;
        }
        Filter* f = At(idx);
        const uint32_t gen = ((f->ctl.load(std::memory_order_relaxed) & kGenMask) + 1) & kGenMask;
        for (ReaderCount& c : f->readers)
            Restamp(c, gen);
        f->ctl.store(gen | kLive, std::memory_order_seq_cst);
        return (static_cast<uint32_t>(HK_FILTER) << 28) | (gen << 20) | (idx + 1);
    }
    // The filter in the handle's slot, whatever its generation; null when
    // the handle cannot name a filter.
    Filter* Find(KQT_HFILTER h) const
    {
        const uint32_t idx = h & 0xFFFFFu;
        if ((h >> 28) != HK_FILTER || idx == 0 || idx > kChunk * kChunks)
            return nullptr;
        return At(idx - 1);
    }
    // The slot of a deleted filter, for reuse.
    void Free(KQT_HFILTER h)
    {
        std::lock_guard<std::mutex> lk(mu_);
        free_.push_back((h & 0xFFFFFu) - 1);
    }

private:
    // Waits out a stale handle's passing count (it sees the filter deleted
    // and counts itself out at once), then stamps the new generation.
    static void Restamp(ReaderCount& c, uint32_t gen)
    {
        uint32_t v = c.n.load(std::memory_order_seq_cst);
        for (;;) {
            if ((v & kCountMask) != 0) {
                std::this_thread::yield();
                v = c.n.load(std::memory_order_seq_cst);
            } else if (c.n.compare_exchange_weak(v, gen << 24, std::memory_order_seq_cst)) {
                return;
            }
        }
    }
    static constexpr uint32_t kChunk = 256;
    static constexpr uint32_t kChunks = 4096;
    Filter* At(uint32_t idx) const
    {
        Filter* chunk = chunks_[idx / kChunk].load(std::memory_order_acquire);
        return chunk ? &chunk[idx % kChunk] : nullptr;
    }
    std::atomic<Filter*> chunks_[kChunks] = {};
    std::mutex mu_;   // Add and Free
    std::vector<uint32_t> free_;
    uint32_t used_ = 0;
};

FilterTable g_filters;

// The filters the thread holds, each once: holds are not counted.
struct Hold {
    KQT_HFILTER h;
    bool write;
};
thread_local std::vector<Hold> t_holds __attribute__((tls_model("initial-exec")));

Hold* FindHold(KQT_HFILTER h)
{
    for (Hold& x : t_holds)
        if (x.h == h)
            return &x;
    return nullptr;
}

void DropHold(Hold* x)
{
    *x = t_holds.back();
    t_holds.pop_back();
}

bool IsCurrent(const Filter& f, KQT_HFILTER h)
{
    return (f.ctl.load(std::memory_order_seq_cst) & (kGenMask | kLive)) == (GenOf(h) | kLive);
}

uint32_t Readers(const Filter& f)
{
    uint32_t n = 0;
    for (const ReaderCount& c : f.readers)
        n += c.n.load(std::memory_order_seq_cst) & kCountMask;
    return n;
}

std::atomic<uint32_t>& MyCount(Filter& f)
{
    return f.readers[EnvThreadSlot() % kStripes].n;
}

// Opens or blocks the readers' fast path as the filter's state asks; under f.mu.
void Publish(Filter& f)
{
    const uint32_t base = f.ctl.load(std::memory_order_relaxed) & (kGenMask | kLive);
    const bool block = f.writer != kNoThread || f.waitingWriters > 0;
    f.ctl.store(base | (block ? kBlocked : 0), std::memory_order_seq_cst);
}

int16_t AcquireReadSlow(Filter& f, KQT_HFILTER h)
{
    std::unique_lock<std::mutex> lk(f.mu);
    // A writer may have counted this thread's passing visit and gone to wait.
    f.cv.notify_all();
    ++f.waitingReaders;
    // Queued writers go first, so a stream of readers cannot starve them.
    f.cv.wait(lk, [&] { return !IsCurrent(f, h) || (f.writer == kNoThread && f.waitingWriters == 0); });
    --f.waitingReaders;
    if (!IsCurrent(f, h))
        return ENVERR_BAD_HANDLE;
    MyCount(f).fetch_add(1, std::memory_order_seq_cst);
    t_holds.push_back({h, false});
    return KQT_SUCCESS;
}

int16_t AcquireRead(Filter& f, KQT_HFILTER h)
{
    // Answered before any wait: a reader must never queue behind a writer
    // that is itself waiting for this reader.
    if (const Hold* x = FindHold(h))
        return x->write ? ENVERR_FLT_HELD_WRITE : ENVERR_FLT_HELD_READ;
    t_holds.reserve(t_holds.size() + 1);
    std::atomic<uint32_t>& mine = MyCount(f);
    uint32_t v = mine.load(std::memory_order_seq_cst);
    do {
        if ((v >> 24) != GenOf(h))
            return ENVERR_BAD_HANDLE;
    } while (!mine.compare_exchange_weak(v, v + 1, std::memory_order_seq_cst));
    if (f.ctl.load(std::memory_order_seq_cst) == (GenOf(h) | kLive)) {
        t_holds.push_back({h, false});
        return KQT_SUCCESS;
    }
    mine.fetch_sub(1, std::memory_order_seq_cst);
    if (!IsCurrent(f, h))
        return ENVERR_BAD_HANDLE;
    return AcquireReadSlow(f, h);
}

// Write acquisition and escalation are one operation: no hold -> write (0),
// read hold -> raised to write (216), write hold -> 219.
int16_t AcquireWrite(Filter& f, KQT_HFILTER h)
{
    // Room first: growing the record would move the hold found.
    t_holds.reserve(t_holds.size() + 1);
    Hold* x = FindHold(h);
    if (x && x->write)
        return ENVERR_FLT_HELD_WRITE2;
    const bool escalating = x != nullptr;
    std::unique_lock<std::mutex> lk(f.mu);
    if (!IsCurrent(f, h))
        return ENVERR_BAD_HANDLE;
    ++f.waitingWriters;
    Publish(f);
    if (escalating) {
        // Our read hold is given up first, which lets another escalating
        // reader finish before us; the sole reader finds the filter free
        // at once and so is raised in place.
        MyCount(f).fetch_sub(1, std::memory_order_seq_cst);
        DropHold(x);
        f.cv.notify_all();
    }
    f.cv.wait(lk, [&] { return f.writer == kNoThread && Readers(f) == 0; });
    --f.waitingWriters;
    f.writer = Me();
    Publish(f);
    t_holds.push_back({h, true});
    return escalating ? ENVERR_FLT_ESCALATED : KQT_SUCCESS;
}

int16_t ReleaseRead(Filter& f, KQT_HFILTER h)
{
    if (!IsCurrent(f, h))
        return ENVERR_BAD_HANDLE;
    Hold* x = FindHold(h);
    if (!x || x->write)
        return ENVERR_NOT_HELD;
    DropHold(x);
    MyCount(f).fetch_sub(1, std::memory_order_seq_cst);
    // A writer waiting for the readers to leave is told.
    if (f.ctl.load(std::memory_order_seq_cst) & kBlocked) {
        std::lock_guard<std::mutex> lk(f.mu);
        f.cv.notify_all();
    }
    return KQT_SUCCESS;
}

int16_t ReleaseWrite(Filter& f, KQT_HFILTER h)
{
    if (!IsCurrent(f, h))
        return ENVERR_BAD_HANDLE;
    Hold* x = FindHold(h);
    if (!x || !x->write)
        return ENVERR_NOT_HELD;
    DropHold(x);
    std::lock_guard<std::mutex> lk(f.mu);
    f.writer = kNoThread;
    Publish(f);
    f.cv.notify_all();
    return KQT_SUCCESS;
}

// 0 when deleted; the fast path is blocked while the readers are counted,
// so no reader slips in between the count and the deletion.
int16_t Delete(Filter& f, KQT_HFILTER h)
{
    std::lock_guard<std::mutex> lk(f.mu);
    if (!IsCurrent(f, h))
        return ENVERR_BAD_HANDLE;
    if (f.writer != kNoThread || f.waitingReaders > 0 || f.waitingWriters > 0)
        return ENVERR_IN_USE;
    const uint32_t gen = GenOf(h);
    f.ctl.store(gen | kLive | kBlocked, std::memory_order_seq_cst);
    if (Readers(f) != 0) {
        Publish(f);
        f.cv.notify_all();
        return ENVERR_IN_USE;
    }
    f.ctl.store(gen, std::memory_order_seq_cst);
    return KQT_SUCCESS;
}

struct Gate {
    std::mutex mu;
    std::condition_variable cv;
    ThreadId holder = kNoThread;
    int waiters = 0;
    bool deleted = false;
};

EnvHandles<Gate, HK_GATE> g_gates;

// ---- gates -----------------------------------------------------------------

std::shared_ptr<Gate> FindGate(KQT_HGATE g)
{
    return g == 0 ? nullptr : g_gates.Get(g);
}

}  // namespace

// ---- filter services -------------------------------------------------------

int16_t EnvCreFilter(KQT_HFILTER* out)
{
    if (!out)
        return Answer(ENVERR_BAD_PARM);
    *out = 0;
    if (EnvFaultHit("EnvCreFilter"))
        return Answer(ENVERR_NO_STORAGE);
    KQT_HFILTER h = g_filters.Add();
    if (h == 0)
        return Answer(ENVERR_NO_STORAGE);
    EnvLeakAdd(LK_FILTERS, 1);
    *out = h;
    return KQT_SUCCESS;
}

int16_t EnvDelFilter(KQT_HFILTER h)
{
    Filter* f = g_filters.Find(h);
    if (!f)
        return Answer(ENVERR_BAD_HANDLE);
    if (int16_t rc = Delete(*f, h))
        return Answer(rc);
    g_filters.Free(h);
    EnvLeakAdd(LK_FILTERS, -1);
    return KQT_SUCCESS;
}

// r1 and r2 are reserved; callers pass 0.
int16_t EnvAReadFilter(KQT_HFILTER h, int32_t /*r1*/, int32_t /*r2*/)
{
    Filter* f = g_filters.Find(h);
    return EnvSetExtCode(f ? AcquireRead(*f, h) : int16_t{ENVERR_BAD_HANDLE});
}

int16_t EnvAWriteFilter(KQT_HFILTER h, int32_t /*r1*/, int32_t /*r2*/)
{
    Filter* f = g_filters.Find(h);
    return EnvSetExtCode(f ? AcquireWrite(*f, h) : int16_t{ENVERR_BAD_HANDLE});
}

int16_t EnvEscalateFilter(KQT_HFILTER h)
{
    return EnvAWriteFilter(h, 0, 0);
}

int16_t EnvRReadFilter(KQT_HFILTER h)
{
    Filter* f = g_filters.Find(h);
    return Answer(f ? ReleaseRead(*f, h) : int16_t{ENVERR_BAD_HANDLE});
}

int16_t EnvRWriteFilter(KQT_HFILTER h)
{
    Filter* f = g_filters.Find(h);
    return Answer(f ? ReleaseWrite(*f, h) : int16_t{ENVERR_BAD_HANDLE});
}

// ---- gate services ---------------------------------------------------------

int16_t EnvCreGate(KQT_HGATE* out)
{
    if (!out)
        return Answer(ENVERR_BAD_PARM);
    *out = 0;
    if (EnvFaultHit("EnvCreGate"))
        return Answer(ENVERR_NO_STORAGE);
    uint32_t handle = g_gates.Add(std::make_shared<Gate>());
    if (handle == 0)
        return Answer(ENVERR_NO_STORAGE);
    EnvLeakAdd(LK_GATES, 1);
    *out = handle;
    return KQT_SUCCESS;
}

int16_t EnvDelGate(KQT_HGATE h)
{
    std::shared_ptr<Gate> g = FindGate(h);
    if (!g)
        return Answer(ENVERR_BAD_HANDLE);
    {
        std::lock_guard<std::mutex> lk(g->mu);
        if (g->deleted)
            return Answer(ENVERR_BAD_HANDLE);
        if (g->holder != kNoThread || g->waiters > 0)
            return Answer(ENVERR_IN_USE);
        g->deleted = true;
    }
    g_gates.Remove(h);
    EnvLeakAdd(LK_GATES, -1);
    return KQT_SUCCESS;
}

int16_t EnvClsGate(KQT_HGATE h)
{
    std::shared_ptr<Gate> g = FindGate(h);
    if (!g)
        return Answer(ENVERR_BAD_HANDLE);
    std::unique_lock<std::mutex> lk(g->mu);
    if (g->deleted)
        return Answer(ENVERR_BAD_HANDLE);
    if (g->holder == Me())
        return Answer(ENVERR_GATE_HELD);
    ++g->waiters;
    g->cv.wait(lk, [&] { return g->holder == kNoThread; });
    --g->waiters;
    g->holder = Me();
    return KQT_SUCCESS;
}

int16_t EnvOpeGate(KQT_HGATE h)
{
    std::shared_ptr<Gate> g = FindGate(h);
    if (!g)
        return Answer(ENVERR_BAD_HANDLE);
    std::lock_guard<std::mutex> lk(g->mu);
    if (g->deleted)
        return Answer(ENVERR_BAD_HANDLE);
    if (g->holder != Me())
        return Answer(ENVERR_NOT_HELD);
    g->holder = kNoThread;
    g->cv.notify_one();
    return KQT_SUCCESS;
}
