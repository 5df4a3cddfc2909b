// envstg.cpp - control block storage (process or thread class) and
// page-granular variable storage. Both keep a record of what is live, so a
// foreign, repeated or mismatched release is refused and frees nothing.

#include "envint.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <new>
#include <mutex>
#include <unordered_map>

namespace {

// ---- control blocks ----------------------------------------------------------

constexpr int16_t kClsProcess = 1;
constexpr int16_t kClsThread = 2;

EnvBlockBook g_cbs;   // live control blocks and their class

// ---- variable storage --------------------------------------------------------

std::mutex g_vsMu;
std::map<uintptr_t, size_t> g_regions;   // live regions: start -> length in bytes

size_t PageSize()
{
    static const size_t size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

size_t PagesOf(size_t bytes) { return (bytes + PageSize() - 1) / PageSize(); }


// Gives back [start, start + len), which must lie inside one live region and
// be all of it, its head or its tail. Called with g_vsMu held.
int16_t ReleaseRange(uintptr_t start, size_t len)
{
    auto it = g_regions.upper_bound(start);
    if (it == g_regions.begin())
        return ENVERR_BAD_HANDLE;
    --it;
    uintptr_t regStart = it->first;
    uintptr_t regEnd = regStart + it->second;
    if (start >= regEnd || len > regEnd - start)
        return ENVERR_BAD_HANDLE;
    bool head = start == regStart;
    bool tail = start + len == regEnd;
    if (!head && !tail)
        return ENVERR_BAD_HANDLE;   // splitting a region in two is not offered
    // The rest of a region whose head goes gets a record of its own; made
    // first, as it is the only step that may lack storage.
    uintptr_t rest = start + len;
    if (head && !tail && !Booked([&] { g_regions.emplace(rest, regEnd - rest); }))
        return ENVERR_NO_STORAGE;
    if (munmap(reinterpret_cast<void*>(start), len) != 0) {
        if (head && !tail)
            g_regions.erase(rest);
        return ENVERR_NO_STORAGE;
    }
    if (head)
        g_regions.erase(it);
    else
        it->second -= len;
    return KQT_SUCCESS;
}

}  // namespace

int16_t EnvStgAcq(int16_t cls, uint32_t size, void** out)
{
    if (out)
        *out = nullptr;
    if (EnvFaultHit("EnvStgAcq"))
        return ENVERR_NO_STORAGE;
    if (!out || (cls != kClsProcess && cls != kClsThread) || size == 0)
        return ENVERR_BAD_PARM;
    void* block = std::calloc(1, size);
    if (!block)
        return ENVERR_NO_STORAGE;
    if (!g_cbs.Add(block, cls)) {
        std::free(block);
        return ENVERR_NO_STORAGE;
    }
    EnvLeakAdd(LK_BLOCKS, +1);
    *out = block;
    return KQT_SUCCESS;
}

int16_t EnvStgRel(int16_t cls, void* block)
{
    if (!g_cbs.Take(block, cls))
        return ENVERR_BAD_HANDLE;
    std::free(block);
    EnvLeakAdd(LK_BLOCKS, -1);
    return KQT_SUCCESS;
}

int16_t EnvGetVStg(void** out, uint32_t size, int16_t /*pool*/, int16_t /*zero*/)
{
    if (out)
        *out = nullptr;
    if (EnvFaultHit("EnvGetVStg"))
        return ENVERR_NO_STORAGE;
    if (!out || size == 0)
        return ENVERR_BAD_PARM;
    size_t pages = PagesOf(size);
    size_t len = pages * PageSize();
    // Anonymous mappings come zero-filled.
    void* p = mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return ENVERR_NO_STORAGE;
    if (!Booked([&] {
            std::lock_guard<std::mutex> lk(g_vsMu);
            g_regions.emplace(reinterpret_cast<uintptr_t>(p), len);
        })) {
        munmap(p, len);
        return ENVERR_NO_STORAGE;
    }
    EnvLeakAdd(LK_VSTG_PAGES, static_cast<int64_t>(pages));
    *out = p;
    return KQT_SUCCESS;
}

int16_t EnvFreeVStg(void* region, uint32_t size, int16_t /*pool*/)
{
    if (size == 0)
        return ENVERR_BAD_PARM;
    uintptr_t start = reinterpret_cast<uintptr_t>(region);
    if (start == 0 || start % PageSize() != 0)
        return ENVERR_BAD_HANDLE;
    size_t pages = PagesOf(size);
    {
        std::lock_guard<std::mutex> lk(g_vsMu);
        int16_t rc = ReleaseRange(start, pages * PageSize());
        if (rc != KQT_SUCCESS)
            return rc;
    }
    EnvLeakAdd(LK_VSTG_PAGES, -static_cast<int64_t>(pages));
    return KQT_SUCCESS;
}
