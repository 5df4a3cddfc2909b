// fuzz_aplobj - arbitrary bytes as a compiled apply object for the restore:
// an object is refused or read back whole; nothing is read outside the
// bytes given, and every input leaves the environment holding what it held.
#include "aplint.h"
#include "vymhost.h"
#include "vymtest.h"

#include <cstdint>
#include <cstdlib>

namespace {

ENV_ThrdDesc* Start()
{
    static ENV_ThrdDesc* td = [] {
        char home[] = "/tmp/fuzz_aplobj-XXXXXX";
        if (!mkdtemp(home) || VymEnvStart(home) != 0)
            abort();
        ENV_FWV_V00M00_GFunc(VymTableA(), nullptr, nullptr, 0, 1);
        return static_cast<ENV_PubFunc*>(VymCompVector(KQT_COMP_ENV))->EnvGetTLS();
    }();
    return td;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ENV_ThrdDesc* td = Start();
    if (size == 0 || size > (1u << 24))
        return 0;
    VymLeaks before{};
    VymLeakCounts(&before);
    auto* mem = static_cast<MEM_PubFunc*>(VymCompVector(KQT_COMP_MEM));
    KQT_HHEAP heap = 0;
    if (mem->MemHeapOpen(&heap, 16, 150))
        abort();
    APLParms p{};
    p.pObjBlk = data;
    s_AplCB* cb = nullptr;
    int16_t rc = RestoreCompiledObject(td, &p, &cb, heap, static_cast<uint32_t>(size));
    if (rc == 0) {
        // Everything restored can be walked.
        int n = 0;
        for (const s_APLTable* t = cb->pTableList; t; t = t->pNext, ++n)
            for (int32_t i = 0; t->pDBMSColList && i < t->pDBMSColList->NumCols; ++i)
                if (t->pDBMSColList->Col[i].ColDef.pColName)
                    (void)*t->pDBMSColList->Col[i].ColDef.pColName;
        if (n != cb->NumAPLTables)
            abort();
    }
    if (cb && cb->pCopiedCompiledObj)
        static_cast<ENV_PubFunc*>(VymCompVector(KQT_COMP_ENV))
            ->EnvFreeVStg(cb->pCopiedCompiledObj, static_cast<uint32_t>(cb->CopiedObjLen), 0);
    mem->MemHeapClose(heap);
    VymLeaks after{};
    VymLeakCounts(&after);
    if (after.VStgPages != before.VStgPages || after.Heaps != before.Heaps || after.Blocks != before.Blocks)
        abort();
    return 0;
}
