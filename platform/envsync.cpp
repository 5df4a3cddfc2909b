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

#include <condition_variable>
#include <set>
#include <thread>

namespace {

using ThreadId = std::thread::id;
const ThreadId kNoThread{};

struct Filter {
    std::mutex mu;
    std::condition_variable cv;
    std::set<ThreadId> readers;
    ThreadId writer = kNoThread;
    int waitingReaders = 0;
    int waitingWriters = 0;
    bool deleted = false;   // a caller that found it just before its deletion answers 201
};

struct Gate {
    std::mutex mu;
    std::condition_variable cv;
    ThreadId holder = kNoThread;
    int waiters = 0;
    bool deleted = false;
};

EnvHandles<Filter, HK_FILTER> g_filters;
EnvHandles<Gate, HK_GATE> g_gates;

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

bool IsFree(const Filter& f)
{
    return f.writer == kNoThread && f.readers.empty();
}

// Queues for write and takes the hold once nobody else has the filter.
void WaitForWrite(Filter& f, std::unique_lock<std::mutex>& lk)
{
    ++f.waitingWriters;
    f.cv.wait(lk, [&] { return IsFree(f); });
    --f.waitingWriters;
    f.writer = Me();
}

int16_t AcquireRead(Filter& f)
{
    std::unique_lock<std::mutex> lk(f.mu);
    if (f.deleted)
        return ENVERR_BAD_HANDLE;
    if (f.writer == Me())
        return ENVERR_FLT_HELD_WRITE;
    // Checked before any wait: a reader must never queue behind a writer
    // that is itself waiting for this reader.
    if (f.readers.count(Me()))
        return ENVERR_FLT_HELD_READ;
    // Queued writers go first, so a stream of readers cannot starve them.
    ++f.waitingReaders;
    f.cv.wait(lk, [&] { return f.writer == kNoThread && f.waitingWriters == 0; });
    --f.waitingReaders;
    f.readers.insert(Me());
    return KQT_SUCCESS;
}

// Write acquisition and escalation are one operation: no hold -> write (0),
// read hold -> raised to write (216), write hold -> 219.
int16_t AcquireWrite(Filter& f)
{
    std::unique_lock<std::mutex> lk(f.mu);
    if (f.deleted)
        return ENVERR_BAD_HANDLE;
    if (f.writer == Me())
        return ENVERR_FLT_HELD_WRITE2;
    if (!f.readers.erase(Me())) {
        WaitForWrite(f, lk);
        return KQT_SUCCESS;
    }
    if (f.readers.empty()) {
        f.writer = Me();   // the sole reader: raised in place
        return ENVERR_FLT_ESCALATED;
    }
    // Other readers remain: our read hold is already given up, which lets
    // another escalating reader finish first; then wait our turn.
    f.cv.notify_all();
    WaitForWrite(f, lk);
    return ENVERR_FLT_ESCALATED;
}

int16_t ReleaseRead(Filter& f)
{
    std::lock_guard<std::mutex> lk(f.mu);
    if (f.deleted)
        return ENVERR_BAD_HANDLE;
    if (!f.readers.erase(Me()))
        return ENVERR_NOT_HELD;
    if (f.readers.empty())
        f.cv.notify_all();
    return KQT_SUCCESS;
}

int16_t ReleaseWrite(Filter& f)
{
    std::lock_guard<std::mutex> lk(f.mu);
    if (f.deleted)
        return ENVERR_BAD_HANDLE;
    if (f.writer != Me())
        return ENVERR_NOT_HELD;
    f.writer = kNoThread;
    f.cv.notify_all();
    return KQT_SUCCESS;
}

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
    KQT_HFILTER h = g_filters.Add(std::make_shared<Filter>());
    if (h == 0)
        return Answer(ENVERR_NO_STORAGE);
    EnvLeakAdd(LK_FILTERS, 1);
    *out = h;
    return KQT_SUCCESS;
}

int16_t EnvDelFilter(KQT_HFILTER h)
{
    std::shared_ptr<Filter> f = g_filters.Get(h);
    if (!f)
        return Answer(ENVERR_BAD_HANDLE);
    {
        std::lock_guard<std::mutex> lk(f->mu);
        if (f->deleted)
            return Answer(ENVERR_BAD_HANDLE);
        if (!IsFree(*f) || f->waitingReaders > 0 || f->waitingWriters > 0)
            return Answer(ENVERR_IN_USE);
        f->deleted = true;
    }
    g_filters.Remove(h);
    EnvLeakAdd(LK_FILTERS, -1);
    return KQT_SUCCESS;
}

// r1 and r2 are reserved; callers pass 0.
int16_t EnvAReadFilter(KQT_HFILTER h, int32_t /*r1*/, int32_t /*r2*/)
{
    std::shared_ptr<Filter> f = g_filters.Get(h);
    if (!f)
        return EnvSetExtCode(ENVERR_BAD_HANDLE);
    return EnvSetExtCode(AcquireRead(*f));
}

int16_t EnvAWriteFilter(KQT_HFILTER h, int32_t /*r1*/, int32_t /*r2*/)
{
    std::shared_ptr<Filter> f = g_filters.Get(h);
    if (!f)
        return EnvSetExtCode(ENVERR_BAD_HANDLE);
    return EnvSetExtCode(AcquireWrite(*f));
}

int16_t EnvEscalateFilter(KQT_HFILTER h)
{
    std::shared_ptr<Filter> f = g_filters.Get(h);
    if (!f)
        return EnvSetExtCode(ENVERR_BAD_HANDLE);
    return EnvSetExtCode(AcquireWrite(*f));
}

int16_t EnvRReadFilter(KQT_HFILTER h)
{
    std::shared_ptr<Filter> f = g_filters.Get(h);
    if (!f)
        return Answer(ENVERR_BAD_HANDLE);
    return Answer(ReleaseRead(*f));
}

int16_t EnvRWriteFilter(KQT_HFILTER h)
{
    std::shared_ptr<Filter> f = g_filters.Get(h);
    if (!f)
        return Answer(ENVERR_BAD_HANDLE);
    return Answer(ReleaseWrite(*f));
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
