// dalcoitm - the two per-open resources of an OSIO object: its open heap,
// from which everything one open needs is taken and which goes as a whole
// at the close, and its array of file access blocks, one per file.
#include "dalint.h"

#include <unistd.h>

#include <cstring>

namespace {

const char* const kModule = "dalcoitm";

}  // namespace

uint32_t OSIO_HeapAlloc(OSIO_Object* pObj, ENV_ThrdDesc* pThd, uint32_t size, void** out, const char* caller)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_HeapAlloc");
    if (!pObj || !out)
        return OSIO_Leave(c, OSIO_RC_BAD_CALL, __LINE__);
    int16_t rc = memgfloc()->MemHeapAllocEntryLong(pObj->hHeap, size, out);
    if (rc != 0 || !*out) {
        char text[64];
        envgfloc()->EnvASPFmtBuf(text, sizeof text, "Memory Allocation for %d bytes (rc = %d)", static_cast<int>(size),
                                 static_cast<int>(rc));
        OSIO_HandleError3(pObj, pThd, 9424, rc, nullptr, text, caller);
        return OSIO_Leave(c, OSIO_RC_RECORDED, __LINE__);
    }
    std::memset(*out, 0, size);
    return OSIO_Leave(c, 0, __LINE__);
}

// An array that exists already is kept: the manifest import reads the FAB
// of the last segment from it while it fills the new one.
uint32_t OSIO_AllocateFABs(OSIO_Object* pObj, ENV_ThrdDesc* pThd, int32_t count, const char* caller)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_AllocateFABs");
    if (!pObj)
        return OSIO_Leave(c, OSIO_RC_BAD_CALL, __LINE__);
    uint64_t bytes = count > 0 ? static_cast<uint64_t>(count) * sizeof(OSIO_FAB) : 0;
    void* array = bytes && bytes <= UINT32_MAX ? memgfloc()->MemAlloc(static_cast<uint32_t>(bytes), OSIO_FAB_SUBPOOL)
                                              : nullptr;
    if (!array) {
        char text[64];
        envgfloc()->EnvASPFmtBuf(text, sizeof text, "File Access Block Allocation of %d bytes", static_cast<int>(bytes));
        OSIO_HandleError3(pObj, pThd, 9420, 9420, nullptr, text, caller);
        return OSIO_Leave(c, OSIO_RC_RECORDED, __LINE__);
    }
    auto* fabs = static_cast<OSIO_FAB*>(array);
    std::memset(fabs, 0, static_cast<size_t>(bytes));
    for (int32_t i = 0; i < count; ++i) {
        fabs[i].hFile = OSIO_INVALID_HANDLE;
        fabs[i].hMapping = OSIO_INVALID_HANDLE;
        fabs[i].SegmentNumber = static_cast<uint32_t>(i);
    }
    pObj->pFABs = fabs;
    pObj->FabCount = static_cast<uint32_t>(count);
    pObj->CurrentFab = 0;
    return OSIO_Leave(c, 0, __LINE__);
}

uint32_t OSIO_FreeFABs(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* caller)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_FreeFABs");
    if (!pObj || !pObj->pFABs)
        return OSIO_Leave(c, 0, __LINE__);
    for (uint32_t i = 0; i < pObj->FabCount; ++i) {
        OSIO_FAB* fab = &pObj->pFABs[i];
        OSIO_TermPMFICB(pObj, pThd, fab);
        OSIO_CloseFile(pObj, pThd, fab, caller);
        // A close whose flush failed keeps the file open for another try;
        // the array goes now, so its descriptor goes with it.
        if (fab->hFile != OSIO_INVALID_HANDLE) {
            OSIO_CloseDescriptor(&fab->hFile);
            fab->bOpen = 0;
        }
    }
    memgfloc()->MemFree(pObj->pFABs, pObj->FabCount * static_cast<uint32_t>(sizeof(OSIO_FAB)), OSIO_FAB_SUBPOOL);
    pObj->pFABs = nullptr;
    pObj->FabCount = 0;
    pObj->CurrentFab = 0;
    return OSIO_Leave(c, 0, __LINE__);
}
