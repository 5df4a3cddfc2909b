// envmem.cpp - the memory services: plain blocks, work heaps, E-heaps, cell
// pools and sunk texts. Everything handed out is zero-filled; every pointer or
// handle given back is checked against what is live, so a foreign, stale or
// repeated one is refused instead of followed.

#include "envint.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

constexpr size_t kAlign = 16;
constexpr size_t kChunkSize = 64 * 1024;
// A heap's first chunk; each further one doubles up to kChunkSize, so that the
// many small heaps (return memory of one answer) do not zero 64 KB each.
constexpr size_t kFirstChunk = 4 * 1024;
// Entries larger than this get a block of their own, so a chunk never wastes
// more than a quarter of its space.
constexpr size_t kLargeEntry = kChunkSize / 4;
constexpr int32_t kMaxShortEntry = 32767;

size_t RoundUp(size_t n, size_t unit) { return (n + unit - 1) / unit * unit; }

// Clears the caller's result (when there is one) and answers `rc`.
template <class T>
int16_t Fail(T** out, int16_t rc)
{
    if (out)
        *out = nullptr;
    return rc;
}


// A zero-filled block aligned to 16 bytes, or null; released with std::free.
// calloc gets large blocks straight from the kernel, already zero.
static_assert(alignof(std::max_align_t) >= kAlign);
void* ZeroAlloc(size_t size) { return std::calloc(1, RoundUp(size == 0 ? 1 : size, kAlign)); }

// ---- plain blocks ------------------------------------------------------------

EnvBlockBook g_blocks;   // live MemAlloc blocks and their sizes

void* MemAlloc(uint32_t size, int16_t /*pool*/)
{
    if (EnvFaultHit("MemAlloc") || size == 0)
        return nullptr;
    void* p = ZeroAlloc(size);
    if (!p)
        return nullptr;
    if (!g_blocks.Add(p, size)) {
        std::free(p);
        return nullptr;
    }
    EnvLeakAdd(LK_BLOCKS, +1);
    return p;
}

int16_t MemFree(void* block, uint32_t size, int16_t /*pool*/)
{
    if (!g_blocks.Take(block, size))
        return MEMERR_BAD_ENTRY;
    std::free(block);
    EnvLeakAdd(LK_BLOCKS, -1);
    return KQT_SUCCESS;
}

// ---- heap and pool objects ---------------------------------------------------

// Work heaps, E-heaps and cell pools share one handle table, so that a handle
// of one kind given to an operation of another is recognised as foreign.
struct MemObj {
    virtual ~MemObj() = default;
};

// Work heap: bump allocation from zero-filled chunks; freed only as a whole.
struct WorkHeap : MemObj {
    std::mutex mu;
    std::vector<void*> blocks;   // chunks and large entries
    char* next = nullptr;        // free space of the current chunk
    size_t left = 0;
    size_t chunkSize = kFirstChunk;   // size of the next chunk

    ~WorkHeap() override
    {
        for (void* b : blocks)
            std::free(b);
    }
    // A zero-filled entry aligned to 16 bytes, or null.
    void* Alloc(size_t size)
    {
        size_t need = RoundUp(size, kAlign);
        std::lock_guard<std::mutex> lk(mu);
        if (need > kLargeEntry)
            return Keep(ZeroAlloc(need));
        if (need > left) {
            size_t size = std::max(chunkSize, need);
            char* chunk = static_cast<char*>(Keep(ZeroAlloc(size)));
            if (!chunk)
                return nullptr;
            next = chunk;
            left = size;
            chunkSize = std::min(chunkSize * 2, kChunkSize);
        }
        void* p = next;
        next += need;
        left -= need;
        return p;
    }

private:
    void* Keep(void* block)
    {
        if (block && !Booked([&] { blocks.push_back(block); })) {
            std::free(block);
            return nullptr;
        }
        return block;
    }
};

// E-heap: entries freed one by one, each with the size it was allocated with.
struct EHeap : MemObj {
    std::mutex mu;
    std::unordered_map<void*, uint32_t> entries;   // live entries and their sizes

    ~EHeap() override
    {
        for (auto& e : entries)
            std::free(e.first);
    }
};

// Cell pool: cells of one size carved from extents; grows an extent at a time.
struct CellPool : MemObj {
    std::mutex mu;
    uint32_t cellSize = 0;
    uint32_t cellsPerExtent = 0;
    size_t stride = 0;                               // cell size rounded up to 16
    std::map<uintptr_t, std::vector<bool>> extents;  // start -> cell in use
    std::vector<char*> freeCells;                    // cells given back
    char* fresh = nullptr;                           // cells of the newest extent never used
    uint32_t freshLeft = 0;

    ~CellPool() override
    {
        for (auto& e : extents)
            std::free(reinterpret_cast<void*>(e.first));
    }
    // A cell to hand out (marked in use), or null when storage runs out.
    char* Take()
    {
        char* cell = nullptr;
        if (!freeCells.empty()) {
            cell = freeCells.back();
            freeCells.pop_back();
        } else {
            if (freshLeft == 0 && !Grow())
                return nullptr;
            cell = fresh;
            fresh += stride;
            --freshLeft;
        }
        std::vector<bool>* flags = nullptr;
        size_t index = 0;
        Locate(cell, &flags, &index);
        (*flags)[index] = true;
        return cell;
    }
    bool Grow()
    {
        char* base = static_cast<char*>(ZeroAlloc(stride * cellsPerExtent));
        if (!base)
            return false;
        if (!Booked([&] {
                extents.emplace(reinterpret_cast<uintptr_t>(base),
                                std::vector<bool>(cellsPerExtent, false));
            })) {
            std::free(base);
            return false;
        }
        fresh = base;
        freshLeft = cellsPerExtent;
        return true;
    }
    // Finds the extent flags and index of `cell`; false when `cell` is not the
    // start of a cell of this pool.
    bool Locate(const void* cell, std::vector<bool>** flags, size_t* index)
    {
        uintptr_t p = reinterpret_cast<uintptr_t>(cell);
        auto it = extents.upper_bound(p);
        if (it == extents.begin())
            return false;
        --it;
        uintptr_t offset = p - it->first;
        if (offset >= stride * cellsPerExtent || offset % stride != 0)
            return false;
        *flags = &it->second;
        *index = offset / stride;
        return true;
    }
};

EnvHandles<MemObj, HK_MEM> g_memObjs;

template <class T>
std::shared_ptr<T> GetObj(uint32_t h)
{
    return std::dynamic_pointer_cast<T>(g_memObjs.Get(h));
}

// Registers the heap or pool that `make` builds; MEMERR_NO_STORAGE when there
// is no storage for it or the handle table is full.
template <class Make>
int16_t AddObj(uint32_t* out, Make make)
{
    uint32_t h = 0;
    if (!Booked([&] { h = g_memObjs.Add(make()); }) || h == 0)
        return MEMERR_NO_STORAGE;
    EnvLeakAdd(LK_HEAPS, +1);
    *out = h;
    return KQT_SUCCESS;
}

// Closes a heap or pool of kind T; the storage goes when the last user lets go.
template <class T>
int16_t CloseObj(uint32_t h)
{
    if (!GetObj<T>(h) || !g_memObjs.Remove(h))
        return MEMERR_BAD_HEAP;
    EnvLeakAdd(LK_HEAPS, -1);
    return KQT_SUCCESS;
}

// ---- work heaps --------------------------------------------------------------

int16_t MemHeapOpen(KQT_HHEAP* out, uint32_t /*sizeParm*/, int16_t /*pool*/)
{
    if (out)
        *out = 0;
    if (EnvFaultHit("MemHeapOpen"))
        return MEMERR_NO_STORAGE;
    if (!out)
        return ENVERR_BAD_PARM;
    return AddObj(out, [] { return std::make_shared<WorkHeap>(); });
}

int16_t MemHeapClose(KQT_HHEAP h) { return CloseObj<WorkHeap>(h); }

// Shared by the entry operations: checks the heap and hands out one entry.
int16_t HeapEntry(KQT_HHEAP h, size_t size, bool sizeOk, void** out)
{
    if (!out)
        return ENVERR_BAD_PARM;
    *out = nullptr;
    auto heap = GetObj<WorkHeap>(h);
    if (!heap)
        return MEMERR_BAD_HEAP;
    if (!sizeOk)
        return MEMERR_BAD_SIZE;
    *out = heap->Alloc(size);
    return *out ? KQT_SUCCESS : MEMERR_NO_STORAGE;
}

int16_t MemHeapAllocEntry(KQT_HHEAP h, int32_t size, void** out)
{
    if (EnvFaultHit("MemHeapAllocEntry"))
        return Fail(out, MEMERR_NO_STORAGE);
    bool ok = size >= 1 && size <= kMaxShortEntry;
    return HeapEntry(h, ok ? static_cast<size_t>(size) : 0, ok, out);
}

int16_t MemHeapAllocEntryLong(KQT_HHEAP h, uint32_t size, void** out)
{
    if (EnvFaultHit("MemHeapAllocEntryLong"))
        return Fail(out, MEMERR_NO_STORAGE);
    return HeapEntry(h, size, size >= 1, out);
}

// `count` entries of `size` bytes in one block, each chained to the next
// through its first pointer field; the last one's is null.
int16_t MemHeapAllocMultEntries(KQT_HHEAP h, uint32_t size, uint32_t count, int16_t /*zero*/,
                                void** out)
{
    if (EnvFaultHit("MemHeapAllocMultEntries"))
        return Fail(out, MEMERR_NO_STORAGE);
    // Each entry starts on a 16-byte boundary so its pointer field is aligned.
    size_t stride = RoundUp(size, kAlign);
    size_t total = 0;
    bool ok = size >= sizeof(void*) && count >= 1 &&
              !__builtin_mul_overflow(stride, static_cast<size_t>(count), &total) &&
              total <= UINT32_MAX;
    int16_t rc = HeapEntry(h, total, ok, out);
    if (rc != KQT_SUCCESS)
        return rc;
    char* first = static_cast<char*>(*out);
    for (uint32_t i = 0; i + 1 < count; ++i) {
        void* following = first + (i + 1) * stride;
        std::memcpy(first + i * stride, &following, sizeof following);
    }
    return KQT_SUCCESS;
}

// ---- E-heaps -----------------------------------------------------------------

int16_t MemEHeapOpen(KQT_HHEAP* out, uint32_t /*sizeParm*/, int16_t /*pool*/)
{
    if (out)
        *out = 0;
    if (EnvFaultHit("MemEHeapOpen"))
        return MEMERR_NO_STORAGE;
    if (!out)
        return ENVERR_BAD_PARM;
    return AddObj(out, [] { return std::make_shared<EHeap>(); });
}

int16_t MemEHeapClose(KQT_HHEAP h) { return CloseObj<EHeap>(h); }

int16_t MemEHeapAllocEntry(KQT_HHEAP h, uint32_t size, void** out)
{
    if (EnvFaultHit("MemEHeapAllocEntry"))
        return Fail(out, MEMERR_NO_STORAGE);
    if (!out)
        return ENVERR_BAD_PARM;
    *out = nullptr;
    auto heap = GetObj<EHeap>(h);
    if (!heap)
        return MEMERR_BAD_HEAP;
    if (size == 0)
        return MEMERR_BAD_SIZE;
    void* p = ZeroAlloc(size);
    if (!p)
        return MEMERR_NO_STORAGE;
    if (!Booked([&] {
            std::lock_guard<std::mutex> lk(heap->mu);
            heap->entries.emplace(p, size);
        })) {
        std::free(p);
        return MEMERR_NO_STORAGE;
    }
    *out = p;
    return KQT_SUCCESS;
}

int16_t MemEHeapFreeEntry(KQT_HHEAP h, uint32_t size, void* entry)
{
    auto heap = GetObj<EHeap>(h);
    if (!heap)
        return MEMERR_BAD_HEAP;
    {
        std::lock_guard<std::mutex> lk(heap->mu);
        auto it = heap->entries.find(entry);
        if (it == heap->entries.end() || it->second != size)
            return MEMERR_BAD_ENTRY;
        heap->entries.erase(it);
    }
    std::free(entry);
    return KQT_SUCCESS;
}

// ---- cell pools --------------------------------------------------------------

int16_t MemCellOpen(KQT_HCELL* out, uint32_t extentSize, uint32_t cellSize, int16_t /*subpool*/)
{
    if (out)
        *out = 0;
    if (EnvFaultHit("MemCellOpen"))
        return MEMERR_NO_STORAGE;
    if (!out)
        return ENVERR_BAD_PARM;
    if (cellSize == 0 || extentSize / cellSize == 0)
        return MEMERR_BAD_SIZE;
    return AddObj(out, [&] {
        auto pool = std::make_shared<CellPool>();
        pool->cellSize = cellSize;
        pool->cellsPerExtent = extentSize / cellSize;
        pool->stride = RoundUp(cellSize, kAlign);
        return pool;
    });
}

int16_t MemCellClose(KQT_HCELL h) { return CloseObj<CellPool>(h); }

int16_t MemCellAllocEntry(KQT_HCELL h, void** out)
{
    if (EnvFaultHit("MemCellAllocEntry"))
        return Fail(out, MEMERR_NO_STORAGE);
    if (!out)
        return ENVERR_BAD_PARM;
    *out = nullptr;
    auto pool = GetObj<CellPool>(h);
    if (!pool)
        return MEMERR_BAD_HEAP;
    std::lock_guard<std::mutex> lk(pool->mu);
    char* cell = pool->Take();
    if (!cell)
        return MEMERR_NO_STORAGE;
    // A cell handed out before still holds its last user's data.
    std::memset(cell, 0, pool->cellSize);
    *out = cell;
    return KQT_SUCCESS;
}

int16_t MemCellFreeEntry(KQT_HCELL h, void* cell)
{
    auto pool = GetObj<CellPool>(h);
    if (!pool)
        return MEMERR_BAD_HEAP;
    std::lock_guard<std::mutex> lk(pool->mu);
    std::vector<bool>* flags = nullptr;
    size_t index = 0;
    if (!pool->Locate(cell, &flags, &index) || !(*flags)[index])
        return MEMERR_BAD_ENTRY;
    if (!Booked([&] { pool->freeCells.push_back(static_cast<char*>(cell)); }))
        return MEMERR_NO_STORAGE;   // the cell stays in use
    (*flags)[index] = false;
    return KQT_SUCCESS;
}

// ---- sunk texts --------------------------------------------------------------

// One copy per distinct text for the life of the process. The set's nodes never
// move, so the copies keep their addresses; it is never destroyed, so a copy
// stays valid even while other libraries run their exit code.
struct Sink {
    std::shared_mutex mu;
    std::unordered_set<std::string> texts;
};

// Finds the sunk copy of `text` in *copy, first sinking it when `add` is set.
// 0, MEMERR_NOT_SUNK, or MEMERR_NO_STORAGE with *copy null.
int16_t SinkLookup(const char* text, bool add, const char** copy)
{
    static Sink* sink = new Sink;
    *copy = nullptr;
    bool booked = Booked([&] {
        std::string key(text);
        {
            std::shared_lock<std::shared_mutex> lk(sink->mu);
            auto it = sink->texts.find(key);
            if (it != sink->texts.end()) {
                *copy = it->c_str();
                return;
            }
        }
        if (add) {
            // Another thread may have sunk it meanwhile: insert then finds its copy.
            std::unique_lock<std::shared_mutex> lk(sink->mu);
            *copy = sink->texts.insert(std::move(key)).first->c_str();
        }
    });
    if (!booked)
        return MEMERR_NO_STORAGE;
    return *copy ? KQT_SUCCESS : MEMERR_NOT_SUNK;
}

int16_t MemSinkString(const char* text, const char** out)
{
    if (EnvFaultHit("MemSinkString"))
        return Fail(out, MEMERR_NO_STORAGE);
    if (!text || !out)
        return Fail(out, ENVERR_BAD_PARM);
    return SinkLookup(text, true, out);
}

int16_t MemSinkVerify(const char* text, const char** out, int16_t /*zero*/)
{
    if (!text || !out)
        return Fail(out, KQT_FAILED);
    int16_t rc = SinkLookup(text, false, out);
    if (rc == MEMERR_NO_STORAGE)
        return KQT_FAILED;
    return rc;
}

}  // namespace

void EnvFillMemVec(MEM_PubFunc* v)
{
    v->MemAlloc = MemAlloc;
    v->MemFree = MemFree;
    v->MemHeapOpen = MemHeapOpen;
    v->MemHeapClose = MemHeapClose;
    v->MemHeapAllocEntry = MemHeapAllocEntry;
    v->MemHeapAllocEntryLong = MemHeapAllocEntryLong;
    v->MemHeapAllocMultEntries = MemHeapAllocMultEntries;
    v->MemEHeapOpen = MemEHeapOpen;
    v->MemEHeapClose = MemEHeapClose;
    v->MemEHeapAllocEntry = MemEHeapAllocEntry;
    v->MemEHeapFreeEntry = MemEHeapFreeEntry;
    v->MemCellOpen = MemCellOpen;
    v->MemCellClose = MemCellClose;
    v->MemCellAllocEntry = MemCellAllocEntry;
    v->MemCellFreeEntry = MemCellFreeEntry;
    v->MemSinkString = MemSinkString;
    v->MemSinkVerify = MemSinkVerify;
    v->MemStructToPortStr = MemStructToPortStr;
    v->MemPortStrToStruct = MemPortStrToStruct;
    v->MemPort1StrToStruct = MemPort1StrToStruct;
}
