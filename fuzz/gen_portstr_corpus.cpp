// gen_portstr_corpus - writes the seed strings of fuzz_portstr into a folder:
// gen_portstr_corpus fuzz/corpus/portstr
#include "portstr_defs.h"
#include "vymhost.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace fuzzdefs;

namespace {

MEM_PubFunc* g_mem = nullptr;

bool Save(const std::string& dir, const char* name, int16_t id, const void* data)
{
    KQT_HHEAP heap = 0;
    s_MemPortStrChunk* chain = nullptr;
    bool ok = g_mem->MemHeapOpen(&heap, 4, 0) == 0 &&
              g_mem->MemStructToPortStr(kTable, id, data, 0, heap, &chain, nullptr) == 0;
    if (ok) {
        std::ofstream f(dir + "/" + name, std::ios::binary);
        for (const s_MemPortStrChunk* c = chain; c; c = c->pNext)
            f.write(KqtChunkData(c), c->Len);
        ok = f.good();
    }
    g_mem->MemHeapClose(heap);
    if (!ok)
        fprintf(stderr, "gen_portstr_corpus: %s not written\n", name);
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: gen_portstr_corpus <folder>\n");
        return 2;
    }
    std::filesystem::create_directories(argv[1]);
    char tmpl[] = "/tmp/vymfuzzgen-XXXXXX";
    if (!mkdtemp(tmpl) || VymEnvStart(tmpl) != 0)
        return 1;
    g_mem = static_cast<MEM_PubFunc*>(VymCompVector(KQT_COMP_MEM));

    Head bare{"BARE", 0, nullptr, nullptr, nullptr};
    Info info{7, "TAG", "info text", &bare};
    Entry e3{nullptr, 3, {'B', 'x'}, "seg3.dat", nullptr, nullptr, 0};
    Entry e2{&e3, 2, {'1', 0}, "seg2.dat", "moved", &info, 0};
    Entry e1{&e2, 1, {'1', 0}, "seg1.dat", nullptr, nullptr, 0};
    Head full{"VYM", 3, "host", &e1, &info};

    std::vector<Entry> chain(40);
    for (size_t i = 0; i < chain.size(); ++i)
        chain[i] = Entry{i + 1 < chain.size() ? &chain[i + 1] : nullptr, static_cast<int16_t>(i), {'C', 0}, "n",
                         nullptr, nullptr, 0};
    Head longer{"CHAIN", 40, nullptr, chain.data(), nullptr};

    bool ok = Save(argv[1], "head-full", kHead, &full) && Save(argv[1], "head-bare", kHead, &bare) &&
              Save(argv[1], "entry-chain", kEntry, &e1) && Save(argv[1], "info-owner", kInfo, &info) &&
              Save(argv[1], "head-chain40", kHead, &longer);
    VymEnvStop();
    std::filesystem::remove_all(tmpl);
    return ok ? 0 : 1;
}
