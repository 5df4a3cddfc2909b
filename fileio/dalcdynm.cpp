// dalcdynm - binds file allocation to its vector; the public conversions of
// manifests.
#include "dalint.h"

#include <cstring>

namespace {

// The manifest from its portable string, allocated in the caller's heap.
int16_t OSIO_PortStrToManifest(KQT_HHEAP hHeap, const char* pString, uint32_t length, OSIO_Manifest** out)
{
    if (out)
        *out = nullptr;
    return DalEntry("OSIO_PortStrToManifest", DAL_NO_GATE, [&](DalCall& c) {
        void* m = nullptr;
        int16_t rc = memgfloc()->MemPort1StrToStruct(OSIO_ManifestPortDefs, pString, length, hHeap, &m);
        if (rc != 0) {
            KqtTrc(&c.Frame, KqtSite{DAL_COMP, "dalcoman", "OSIO_PortStrToManifest"}, "EXCP", __LINE__,
                   "Mem_PortStrToStruct failed with rc = %d", rc);
            DalOutcome(c, KQT_ASP_PASSED_ON, rc, __LINE__);
            return;
        }
        if (out)
            *out = static_cast<OSIO_Manifest*>(m);
        DalOutcome(c, KQT_ASP_SUCCESS, 0, __LINE__);
    });
}

// The portable string of a manifest, as a chain of pieces in the caller's heap.
int16_t OSIO_ManifestToPortStr(KQT_HHEAP hHeap, OSIO_Manifest* pManifest, s_MemPortStrChunk** chain, uint32_t* length)
{
    if (chain)
        *chain = nullptr;
    if (length)
        *length = 0;
    return DalEntry("OSIO_ManifestToPortStr", DAL_NO_GATE, [&](DalCall& c) {
        if (!pManifest || !chain) {
            DalOutcome(c, KQT_ASP_OWN_FAILURE, DALERR_PARM_INVALID, __LINE__, "manifest or chain missing");
            return;
        }
        uint32_t total = 0;
        int16_t rc = memgfloc()->MemStructToPortStr(OSIO_ManifestPortDefs, 1, pManifest, 0, hHeap, chain, &total);
        if (rc != 0) {
            DalOutcome(c, KQT_ASP_PASSED_ON, rc, __LINE__);
            return;
        }
        if (length)
            *length = total;
        DalOutcome(c, KQT_ASP_SUCCESS, 0, __LINE__);
    });
}

// The entries in vector order.
const DAL_PubFunc kEntries = {
    {},
    DalProcessInit,
    DalProcessTerm,
    DalThreadAct,
    DalThreadTerm,
    DalAllocExisting,
    DalAllocNew,
    DalAllocSysout,
    DalFree,
    DalFind,
    DalCatList,
    DalSetJFCB,
    DalSetDCB,
    DalGetStdDDNamePtr,
    DalFilenameFromDDName,
    DalWrapGetStdDDNamePtr,
    CreateInstanceOfLinkedList,
    CreateInstanceOfOSIO,
    DalSetTempDirName,
    DalSetCallbacks,
    DalGetCallbacks,
    DalGetLastOSIOError,
    DalSetOption,
    ValidateSegment,
    DalClearOSIOError,
    OSIO_PortStrToManifest,
    OSIO_ManifestToPortStr,
    DalGetTempFileName,
    DalSetCallbacksEx,
    DalGetCallbacksEx,
    DalGetTempPath,
    DeleteArchivedTapeFiles,
};

}  // namespace

// Mode 1 fills the 31 entries, any other mode clears them; the vector's
// header belongs to the environment and is left alone.
void QHdynamn(int16_t mode)
{
    DAL_PubFunc* v = dalgfloc();
    if (!v)
        return;
    char* entries = reinterpret_cast<char*>(v) + sizeof(FRM_FootPrint);
    const size_t size = sizeof(DAL_PubFunc) - sizeof(FRM_FootPrint);
    if (mode == 1)
        std::memcpy(entries, reinterpret_cast<const char*>(&kEntries) + sizeof(FRM_FootPrint), size);
    else
        std::memset(entries, 0, size);
}
