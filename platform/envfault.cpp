// envfault - leak counters and fault injection for tests.
#include "envint.h"

#include <atomic>
#include <map>
#include <string>

static std::atomic<int64_t> g_leaks[LK_COUNT];

void EnvLeakAdd(EnvLeakKind kind, int64_t delta)
{
    g_leaks[kind].fetch_add(delta, std::memory_order_relaxed);
}

extern "C" VYM_API void VymLeakCounts(VymLeaks* out)
{
    out->Blocks = g_leaks[LK_BLOCKS].load();
    out->VStgPages = g_leaks[LK_VSTG_PAGES].load();
    out->Heaps = g_leaks[LK_HEAPS].load();
    out->Filters = g_leaks[LK_FILTERS].load();
    out->Gates = g_leaks[LK_GATES].load();
    out->Libraries = g_leaks[LK_LIBS].load();
    out->Threads = g_leaks[LK_THREADS].load();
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
