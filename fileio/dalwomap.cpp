// dalwomap - mapped files: a direct-access file small enough is mapped into
// memory at its open, and its reads, writes and positionings become copies
// to and from the view. The file layer hands a mapped FAB here.
//
// The view covers exactly the file's size at the open; a transfer that
// would reach outside it is refused, so the view is never overrun and the
// file never grows through it.
#include "dalint.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstring>

namespace {

const char* const kModule = "dalwomap";

const char* NameOf(const OSIO_FAB* pFAB)
{
    return pFAB->ME.pFileName ? pFAB->ME.pFileName : "";
}

// True when `length` bytes from the FAB's position lie inside the view.
bool InsideView(const OSIO_FAB* pFAB, uint32_t length)
{
    return pFAB->Position >= 0 && pFAB->Position <= pFAB->FileSize &&
           static_cast<int64_t>(length) <= pFAB->FileSize - pFAB->Position;
}

// A transfer refused before it touches the view: recorded with the code of
// the read or write that it stands for.
uint32_t Refuse(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, int16_t code, const char* text,
                const char* pContext)
{
    OSIO_HandleError3(pObj, pThd, code, code, NameOf(pFAB), text, pContext);
    return OSIO_RC_RECORDED;
}

uint32_t RefuseOutside(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, int16_t code, const char* op,
                       uint32_t length, const char* pContext)
{
    char text[96];
    envgfloc()->EnvASPFmtBuf(text, sizeof text, "%s (Offset %" PRId64 " for length %u outside view of %" PRId64 ")",
                             op, pFAB->Position, length, pFAB->FileSize);
    return Refuse(pObj, pThd, pFAB, code, text, pContext);
}

}  // namespace

uint32_t OSIO_MapLimit(void)
{
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageSize = sysconf(_SC_PAGESIZE);
    uint64_t phys = pages > 0 && pageSize > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) : 0;
    // The memory status reports at most what a 32-bit count holds.
    if (phys > UINT32_MAX)
        phys = UINT32_MAX;
    return static_cast<uint32_t>(phys / 16);
}

// 0 when the file is mapped or too large (or empty) to be mapped; the
// system's error code when the mapping failed. Nothing is recorded: the
// file stays usable unmapped.
uint32_t OSIO_MapFile(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, const char*)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_MapFile");
    pFAB->bMapped = 0;
    if (pFAB->FileSize <= 0 || pFAB->FileSize > OSIO_MapLimit())
        return OSIO_Leave(c, 0, __LINE__);
    bool readOnly = pObj->DcbOpenMode == 1;
    int prot = readOnly ? PROT_READ : PROT_READ | PROT_WRITE;
    void* view = mmap(nullptr, static_cast<size_t>(pFAB->FileSize), prot, MAP_SHARED, pFAB->hFile, 0);
    if (view == MAP_FAILED) {
        uint32_t err = static_cast<uint32_t>(errno);
        pFAB->hMapping = OSIO_INVALID_HANDLE;
        return OSIO_Leave(c, err, __LINE__);
    }
    pFAB->pView = view;
    pFAB->hMapping = pFAB->hFile;
    if (KqtTrcLevelOn(&c.Frame, 19))
        KqtTrc(&c.Frame, c.Site, "SL19", __LINE__, "Mapping succeeded for dcb = %8.8lx, name = %s",
               static_cast<unsigned long>(reinterpret_cast<uintptr_t>(pObj)), NameOf(pFAB));
    pFAB->bMapped = 1;
    return OSIO_Leave(c, 0, __LINE__);
}

uint32_t OSIO_UnmapFile(OSIO_Object*, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, const char*)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_UnmapFile");
    if (pFAB->bMapped && pFAB->pView)
        munmap(pFAB->pView, static_cast<size_t>(pFAB->FileSize));
    pFAB->pView = nullptr;
    pFAB->hMapping = OSIO_INVALID_HANDLE;
    pFAB->bMapped = 0;
    return OSIO_Leave(c, 0, __LINE__);
}

// The new position is kept even when it is refused, as the plain layer
// keeps it; every transfer checks it against the view again.
uint32_t OSIO_SetMappedFilePointer(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, int64_t position,
                                   uint32_t method, const char* pContext)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_SetMappedFilePointer");
    if (KqtTrcLevelOn(&c.Frame, 19))
        KqtTrc(&c.Frame, c.Site, "SL19", __LINE__, "Setting mapped file pointer to %" PRId64 " for %s", position,
               NameOf(pFAB));
    switch (method) {
    case OSIO_FILE_BEGIN: pFAB->Position = position; break;
    case OSIO_FILE_CURRENT: pFAB->Position += position; break;
    case OSIO_FILE_END: pFAB->Position = pFAB->FileSize + position; break;
    default: pFAB->Position = -1; break;
    }
    if (pFAB->Position < 0 || pFAB->Position > pFAB->FileSize) {
        char text[64];
        envgfloc()->EnvASPFmtBuf(text, sizeof text, "SetMappedFilePointer (Invalid offset (%" PRId64 ") for method %d",
                                 position, static_cast<int>(method));
        OSIO_HandleError3(pObj, pThd, 9418, 9418, NameOf(pFAB), text, pContext);
        return OSIO_Leave(c, OSIO_RC_RECORDED, __LINE__);
    }
    return OSIO_Leave(c, 0, __LINE__);
}

uint32_t OSIO_GetMappedFilePointer(OSIO_Object*, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, int64_t* position, const char*)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_GetMappedFilePointer");
    if (KqtTrcLevelOn(&c.Frame, 19))
        KqtTrc(&c.Frame, c.Site, "SL19", __LINE__, "Getting mapped file pointer = %" PRId64 " for %s",
               pFAB->Position, NameOf(pFAB));
    if (position)
        *position = pFAB->Position;
    return OSIO_Leave(c, 0, __LINE__);
}

// A read at the very end is the end of the file, as for a plain file: the
// failure result without a record. A read that would pass the end is
// refused as a short read is (9403), without copying anything.
uint32_t OSIO_ReadMappedFile(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, void* pBuffer, uint32_t length,
                             const char* pContext)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_ReadMappedFile");
    if (KqtTrcLevelOn(&c.Frame, 19))
        KqtTrc(&c.Frame, c.Site, "SL19", __LINE__, "Reading %d bytes from mapped file %s", static_cast<int>(length),
               NameOf(pFAB));
    if (length > 0 && pFAB->Position == pFAB->FileSize)
        return OSIO_Leave(c, OSIO_RC_RECORDED, __LINE__);
    if (!InsideView(pFAB, length))
        return OSIO_Leave(c, RefuseOutside(pObj, pThd, pFAB, 9403, "ReadMappedFile", length, pContext), __LINE__);
    std::memcpy(pBuffer, static_cast<const char*>(pFAB->pView) + pFAB->Position, length);
    pFAB->Position += length;
    return OSIO_Leave(c, 0, __LINE__);
}

uint32_t OSIO_WriteMappedFile(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, const void* pBuffer,
                              uint32_t length, const char* pContext)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_WriteMappedFile");
    if (KqtTrcLevelOn(&c.Frame, 19))
        KqtTrc(&c.Frame, c.Site, "SL19", __LINE__, "Writing %d bytes to mapped file %s", static_cast<int>(length),
               NameOf(pFAB));
    // A view mapped for input is read-only: writing into it would fault.
    if (pObj->DcbOpenMode == 1)
        return OSIO_Leave(c, Refuse(pObj, pThd, pFAB, 9417, "WriteMappedFile (view is read-only)", pContext),
                          __LINE__);
    if (!InsideView(pFAB, length))
        return OSIO_Leave(c, RefuseOutside(pObj, pThd, pFAB, 9417, "WriteMappedFile", length, pContext), __LINE__);
    char* target = static_cast<char*>(pFAB->pView) + pFAB->Position;
    std::memcpy(target, pBuffer, length);
    // Exactly these bytes go to the file at once: from their page's start.
    uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    uintptr_t start = reinterpret_cast<uintptr_t>(target) / page * page;
    size_t span = reinterpret_cast<uintptr_t>(target) + length - start;
    if (length > 0 && msync(reinterpret_cast<void*>(start), span, MS_SYNC) != 0) {
        OSIO_HandleError(pObj, pThd, 9417, 9417, pFAB, "OSIO_WriteMappedFile", pContext);
        return OSIO_Leave(c, OSIO_RC_RECORDED, __LINE__);
    }
    pFAB->Position += length;
    return OSIO_Leave(c, 0, __LINE__);
}
