// dalcdynm - binds file allocation to its vector, and answers the entries
// whose engine is not in this library yet with a visible failure.
#include "dalint.h"

#include <cstring>

namespace {

// Entries of the OSIO engine that this library does not provide yet: the
// call fails with DALERR_NOSUPPORT, naming the entry.
int16_t NotYetAvailable(const char* func, const char* text)
{
    return DalEntry(func, DAL_NO_GATE, [&](DalCall& c) {
        DalOutcome(c, KQT_ASP_UNAVAILABLE, DALERR_NOSUPPORT, __LINE__, text);
    });
}

int16_t OSIO_PortStrToManifest(KQT_HHEAP, const char*, uint32_t, OSIO_Manifest** out)
{
    if (out)
        *out = nullptr;
    return NotYetAvailable("OSIO_PortStrToManifest", "OSIO_PortStrToManifest is not yet available");
}

int16_t OSIO_ManifestToPortStr(KQT_HHEAP, OSIO_Manifest*, s_MemPortStrChunk** chain, uint32_t* length)
{
    if (chain)
        *chain = nullptr;
    if (length)
        *length = 0;
    return NotYetAvailable("OSIO_ManifestToPortStr", "OSIO_ManifestToPortStr is not yet available");
}

int16_t DeleteArchivedTapeFiles(uint32_t, void*)
{
    return NotYetAvailable("DeleteArchivedTapeFiles", "DeleteArchivedTapeFiles is not yet available");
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
