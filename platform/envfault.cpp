// envfault - leak counters and fault injection for tests.
#include "envint.h"

#include <atomic>
#include <map>
#include <string>

// Counted in stripes by thread: every service that hands out storage counts
// here, and threads must not meet on one cache line for it.
constexpr uint32_t kLeakStripes = 16;
struct alignas(64) LeakStripe {
    std::atomic<int64_t> n[LK_COUNT];
};
static LeakStripe g_leaks[kLeakStripes];

void EnvLeakAdd(EnvLeakKind kind, int64_t delta)
{
    g_leaks[EnvThreadSlot() % kLeakStripes].n[kind].fetch_add(delta, std::memory_order_relaxed);
}

static int64_t LeakCount(EnvLeakKind kind)
{
    int64_t sum = 0;
    for (const LeakStripe& s : g_leaks)
        sum += s.n[kind].load();
    return sum;
}

extern "C" VYM_API void VymLeakCounts(VymLeaks* out)
{
    out->Blocks = LeakCount(LK_BLOCKS);
    out->VStgPages = LeakCount(LK_VSTG_PAGES);
    out->Heaps = LeakCount(LK_HEAPS);
    out->Filters = LeakCount(LK_FILTERS);
    out->Gates = LeakCount(LK_GATES);
    out->Libraries = LeakCount(LK_LIBS);
    out->Threads = LeakCount(LK_THREADS);
}

// Armed faults: service name -> calls still to pass before the failing one.
// The atomic count keeps the common path (nothing armed) free of the lock.
static std::mutex g_faultMu;
static std::map<std::string, int> g_faults;
static std::atomic<int> g_armed{0};

bool EnvFaultHit(const char* service)
{
    if (g_armed.load(std::memory_order_relaxed) == 0)
        return false;
    std::lock_guard<std::mutex> lk(g_faultMu);
    auto it = g_faults.find(service);
    if (it == g_faults.end())
        return false;
    if (--it->second > 0)
        return false;
    g_faults.erase(it);
    g_armed.store(static_cast<int>(g_faults.size()));
    return true;
}

extern "C" VYM_API void VymFaultSet(const char* service, int nth)
{
    std::lock_guard<std::mutex> lk(g_faultMu);
    if (nth > 0)
        g_faults[service] = nth;
    else
        g_faults.erase(service);
    g_armed.store(static_cast<int>(g_faults.size()));
}

extern "C" VYM_API void VymFaultClearAll(void)
{
    std::lock_guard<std::mutex> lk(g_faultMu);
    g_faults.clear();
    g_armed.store(0);
}
