// fuzz_portstr - arbitrary bytes for the portable string reader. Whatever it
// accepts must write back, and read and write again to the same bytes.
#include "portstr_defs.h"
#include "fuzzenv.h"
#include "vymhost.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

MEM_PubFunc* g_mem = nullptr;
std::string g_home;

void Stop()
{
    VymEnvStop();
    std::filesystem::remove_all(g_home);
}

std::string Bytes(const s_MemPortStrChunk* c)
{
    std::string s;
    for (; c; c = c->pNext)
        s.append(KqtChunkData(c), c->Len);
    return s;
}

// Writes `data` (a structure of the string's outermost id) in small pieces.
std::string Write(int16_t id, const void* data, KQT_HHEAP heap)
{
    s_MemPortStrChunk* chain = nullptr;
    uint32_t total = 0;
    if (g_mem->MemStructToPortStr(fuzzdefs::kTable, id, data, 64, heap, &chain, &total) != 0)
        abort();   // what was read must write back
    std::string s = Bytes(chain);
    if (s.size() != total)
        abort();
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_home = FuzzEnvStart();
    g_mem = static_cast<MEM_PubFunc*>(VymCompVector(KQT_COMP_MEM));
    atexit(Stop);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    KQT_HHEAP heap = 0;
    if (g_mem->MemHeapOpen(&heap, 4, 0) != 0)
        abort();
    void* out = nullptr;
    int16_t rc = g_mem->MemPort1StrToStruct(fuzzdefs::kTable, data, static_cast<uint32_t>(size), heap, &out);
    if (rc == 0) {
        const int16_t id = static_cast<int16_t>(data[5] | (data[6] << 8));   // after magic and version
        const std::string once = Write(id, out, heap);
        void* again = nullptr;
        if (g_mem->MemPort1StrToStruct(fuzzdefs::kTable, once.data(), static_cast<uint32_t>(once.size()), heap,
                                       &again) != 0 ||
            Write(id, again, heap) != once)
            abort();
    } else if (out != nullptr) {
        abort();   // a refused string hands nothing out
    }
    g_mem->MemHeapClose(heap);   // everything read lives in the heap
    return 0;
}
