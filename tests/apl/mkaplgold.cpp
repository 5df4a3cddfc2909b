// mkaplgold - writes the compiled apply object of aplobjfix.h's records:
// the golden file tests/apl/golden/two-tables.apo.
//   mkaplgold OUT
#include "aplobjfix.h"
#include "vymhost.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkaplgold OUT\n");
        return 2;
    }
    char home[] = "/tmp/mkaplgold-XXXXXX";
    if (!mkdtemp(home) || VymEnvStart(home) != 0) {
        std::fprintf(stderr, "mkaplgold: the environment does not start: %s\n", VymLastError());
        return 1;
    }
    ENV_FWV_V00M00_GFunc(VymTableA(), nullptr, nullptr, 0, 1);
    auto* env = static_cast<ENV_PubFunc*>(VymCompVector(KQT_COMP_ENV));
    auto* rdb = static_cast<RDB_PubFunc*>(VymCompVector(KQT_COMP_RDB));
    auto* mem = static_cast<MEM_PubFunc*>(VymCompVector(KQT_COMP_MEM));
    GoldenRecords g;
    mem->MemHeapOpen(&g.CB.hHeap, 16, 150);   // the build's own bookkeeping
    APLParms p{};
    int rc = BuildCompiledObject(env->EnvGetTLS(), &p, &g.CB);
    mem->MemHeapClose(g.CB.hHeap);
    if (rc == 0) {
        FILE* f = std::fopen(argv[1], "wb");
        rc = !f || std::fwrite(p.pCompileObjBlk, 1, static_cast<size_t>(p.ObjBlkLen), f) != static_cast<size_t>(p.ObjBlkLen);
        if (f)
            std::fclose(f);
        rdb->RDBFreeMem(p.hRDBMemObj);
    }
    ENV_FWV_V00M00_GFunc(nullptr, nullptr, nullptr, 0, 2);
    VymEnvStop();
    std::filesystem::remove_all(home);
    if (rc)
        std::fprintf(stderr, "mkaplgold: the object was not written\n");
    return rc ? 1 : 0;
}
