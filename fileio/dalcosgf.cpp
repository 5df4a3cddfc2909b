// dalcosgf - segmented files: the names of segment files, opening, closing
// and finishing output segments (each starts with a header, ends with its
// trailer, and the last one carries the manifest), appending to the last
// segment, deleting the output after a failure, and the reads, writes and
// updates of blocks of the whole file.
#include "dalint.h"
#include "daltaprec.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

const char* const kModule = "dalcosgf";

uint32_t Record(OSIO_Object* pObj, ENV_ThrdDesc* pThd, int16_t code, const char* fileName, const char* text,
                const char* func)
{
    OSIO_HandleError3(pObj, pThd, code, code, fileName, text, func);
    return OSIO_RC_RECORDED;
}

OSIO_FAB* LastFab(OSIO_Object* pObj)
{
    return pObj->FabCount ? &pObj->pFABs[pObj->FabCount - 1] : nullptr;
}

// Writes a block of `length` bytes, at most one block size, as one block
// size: every plain block of a segment is one block size long, so that
// the place of a block follows from its number.
uint32_t WriteBlock(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, const void* pBuffer, uint32_t length,
                    const char* func)
{
    uint32_t bs = static_cast<uint32_t>(pObj->BlockSize);
    if (length > bs) {
        char text[64];
        envgfloc()->EnvASPFmtBuf(text, sizeof text, "Block length validation (%u bytes, block size %u)", length, bs);
        return Record(pObj, pThd, 9417, pFAB->ME.pFileName, text, func);
    }
    if (length == bs)
        return OSIO_WriteFile(pObj, pThd, pFAB, pBuffer, length, func);
    std::vector<char> block(bs, '\0');
    std::memcpy(block.data(), pBuffer, length);
    return OSIO_WriteFile(pObj, pThd, pFAB, block.data(), bs, func);
}

// The file offset of plain block r of a segment (r counted from the
// segment's first block).
int64_t PlainOffset(const OSIO_Object* pObj, const OSIO_FAB* pFAB, uint32_t r)
{
    int64_t bs = pObj->BlockSize;
    if (r < pFAB->PrimaryBlocks)
        return pFAB->UncompressedOffset + static_cast<int64_t>(r - pFAB->CompressedBlocks) * bs;
    return pFAB->ExtBlockOffset + static_cast<int64_t>(r - pFAB->PrimaryBlocks) * bs;
}

bool Holds(const OSIO_FAB* f, uint32_t blkNo)
{
    return f->TotalBlocks != 0 && blkNo >= f->FirstBlock && blkNo <= f->LastBlock;
}

// The segment that holds `blkNo`, opened and its trailer read; null with
// the result in `*pr` when there is none or it cannot be opened.
OSIO_FAB* SegmentOf(OSIO_Object* pObj, ENV_ThrdDesc* pThd, uint32_t blkNo, int32_t bRead, uint32_t length, uint32_t* pr)
{
    *pr = 0;
    OSIO_FAB* cur = pObj->CurrentFab < pObj->FabCount ? &pObj->pFABs[pObj->CurrentFab] : nullptr;
    if (cur && cur->bOpen && Holds(cur, blkNo))
        return cur;
    uint32_t i = 0;
    while (i < pObj->FabCount && !Holds(&pObj->pFABs[i], blkNo))
        ++i;
    if (i == pObj->FabCount) {
        OSIO_FAB* last = LastFab(pObj);
        *pr = OSIO_HandleOffsetError(pObj, pThd, last, bRead,
                                     static_cast<int64_t>(blkNo) * pObj->BlockSize + 583, static_cast<int32_t>(length));
        return nullptr;
    }
    if (cur && cur != &pObj->pFABs[i]) {
        // The segment left gives back its pages and page lengths: a read
        // holds the pages of one segment at a time, and going back to it
        // reads its page length array again.
        OSIO_TermPMFICB(pObj, pThd, cur);
        if (cur->bOpen && (*pr = OSIO_CloseFile(pObj, pThd, cur, "OSIO_ReadSegmentedFile")))
            return nullptr;
    }
    OSIO_FAB* f = &pObj->pFABs[i];
    if (!f->bOpen) {
        if ((*pr = OSIO_OpenFile(pObj, pThd, f, pObj->OpenMode, 1, 0, "OSIO_ReadSegmentedFile")) != 0)
            return nullptr;
        if ((*pr = OSIO_ReadSegmentTrailer(pObj, pThd, f, static_cast<int32_t>(i), 0, nullptr)) != 0) {
            // A file where a segment should be that is no segment is
            // reported as such and left as it is.
            if (*pr == OSIO_RC_NO_TRAILER)
                *pr = Record(pObj, pThd, 9422, f->ME.pFileName, "Segment trailer id verification",
                             "OSIO_ReadSegmentTrailer");
            OSIO_CloseFile(pObj, pThd, f, "OSIO_ReadSegmentedFile");
            return nullptr;
        }
    }
    pObj->CurrentFab = i;
    return f;
}

}  // namespace

uint32_t OSIO_CreateSegmentFileName(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* pBaseName, int32_t segNum,
                                    char* pSegName)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_CreateSegmentFileName");
    char device[OSIO_PATH_MAX], dir[OSIO_PATH_MAX], file[OSIO_PATH_MAX], name[OSIO_PATH_MAX + 16];
    uint32_t r = OSIO_SplitPath(pObj, pThd, pBaseName, device, dir, file);
    if (r != 0)
        return OSIO_Leave(c, r, __LINE__);
    const char* dot = std::strrchr(file, '.');
    size_t stem = dot ? static_cast<size_t>(dot - file) : std::strlen(file);
    std::snprintf(name, sizeof name, "%.*s_%d%s", static_cast<int>(stem), file, segNum + 1, dot ? dot : "");
    return OSIO_Leave(c, OSIO_ComposePath(pObj, pThd, pSegName, device, dir, name), __LINE__);
}

uint32_t OSIO_OpenOutputFileSegment(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_OpenOutputFileSegment");
    uint32_t r;
    if (pFAB->bOpen && (r = OSIO_CloseOutputFileSegment(pObj, pThd, 0, pFAB, 0, nullptr, nullptr)) != 0)
        return OSIO_Leave(c, r, __LINE__);
    // A segment number must fit the three digits of its field.
    if (pObj->CurrentSegment > 999)
        return OSIO_Leave(c, Record(pObj, pThd, 9448, pObj->ONPB.Target[0].PathName,
                                    "Segment number validation (more than 1000 segments)", "OSIO_OpenOutputFileSegment"),
                          __LINE__);
    *pFAB = OSIO_FAB{};
    pFAB->hFile = OSIO_INVALID_HANDLE;
    pFAB->hMapping = OSIO_INVALID_HANDLE;
    if (pObj->bCompressing)
        pFAB->CompressedBlocks = 0xFFFFFFFFu;
    else
        pFAB->UncompressedOffset = OSIO_SEGMENT_BLOCK;
    if ((r = OSIO_SetupForMastering(pObj, pThd, pFAB, pObj->CurrentSegment, pObj->pMcbWrite)) != 0)
        return OSIO_Leave(c, r, __LINE__);
    pFAB->SegmentNumber = static_cast<uint32_t>(pObj->CurrentSegment);
    // The header names the segment by its own name, not the temporary one
    // it is written under.
    r = OSIO_OpenFile(pObj, pThd, pFAB, pObj->OpenMode, 0, 0, "OSIO_OpenOutputFileSegment");
    if (r == 0)
        r = OSIO_WriteSegmentHeaderTrailer(pObj, pThd, pFAB, pObj->pMcbWrite->Target[0].SegFileName, 1, 0);
    if (r != 0) {
        // The set-up created the segment's file: it goes, and the failed
        // segment is no output to delete again.
        if (pFAB->hFile != OSIO_INVALID_HANDLE)
            OSIO_CloseFile(pObj, pThd, pFAB, "OSIO_OpenOutputFileSegment");
        OSIO_DeleteFile(pObj, pThd, pFAB->ME.pFileName);
        pFAB->ME.pFileName = nullptr;
        return OSIO_Leave(c, r, __LINE__);
    }
    ++pObj->CurrentSegment;
    return OSIO_Leave(c, 0, __LINE__);
}

uint32_t OSIO_CloseOutputFileSegment(OSIO_Object* pObj, ENV_ThrdDesc* pThd, int32_t bLast, OSIO_FAB* pFAB,
                                     KQT_HHEAP hHeapIn, OSIO_Manifest** ppManifestP, OSIO_Manifest** ppManifestS)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_CloseOutputFileSegment");
    uint32_t r;
    if (pObj->bCompressing) {
        OSIO_WaitForWorkCompletion(pObj, pThd);
        if ((r = OSIO_WritePageArray(pObj, pThd, pFAB)) != 0)
            return OSIO_Leave(c, r, __LINE__);
        pFAB->CompressedBlocks = pFAB->PrimaryBlocks;
    }
    if (pObj->bMasteringPending) {
        pObj->bMasteringPending = 0;
        if ((r = OSIO_WaitMastering(pObj, pThd, pObj->pMcbMaster, 0xFFFFFFFFu)) != 0)
            return OSIO_Leave(c, r, __LINE__);
    }
    std::swap(pObj->pMcbWrite, pObj->pMcbMaster);
    r = OSIO_StartMastering(pObj, pThd, pObj->pMcbMaster, bLast, pFAB, hHeapIn, ppManifestP, ppManifestS);
    if (r == 0 && !bLast)
        pObj->bMasteringPending = 1;
    else if (r == 0)
        r = OSIO_WaitMastering(pObj, pThd, pObj->pMcbMaster, 0xFFFFFFFFu);
    return OSIO_Leave(c, r, __LINE__);
}

uint32_t OSIO_FinishOutputFileSegment(OSIO_Object* pObj, ENV_ThrdDesc* pThd, int32_t bReopen, int32_t bRewriteHeader,
                                      int32_t bSecondary, OSIO_FAB* pFAB, int32_t bLast, OSIO_ManifestEntry* pME,
                                      OSIO_MEList* pMEL, KQT_HHEAP hHeapIn, int32_t tapeBackupProduct,
                                      const char* pStorageProfileName, OSIO_Manifest** ppManifest)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_FinishOutputFileSegment");
    const char* func = "OSIO_FinishOutputFileSegment";
    uint32_t r = 0;
    if (bReopen && (r = OSIO_OpenFile(pObj, pThd, pFAB, "updat", 0, bSecondary, func)) != 0)
        return OSIO_Leave(c, r, __LINE__);
    if (bRewriteHeader) {
        int64_t here = 0;
        r = OSIO_GetFilePointer(pObj, pThd, pFAB, &here, func);
        if (r == 0)
            r = OSIO_SetFilePointer(pObj, pThd, pFAB, 0, OSIO_FILE_BEGIN, func);
        if (r == 0)
            r = OSIO_WriteSegmentHeaderTrailer(pObj, pThd, pFAB, pME->pFileName, 1, 0);
        if (r == 0)
            r = OSIO_SetFilePointer(pObj, pThd, pFAB, here, OSIO_FILE_BEGIN, func);
        if (r != 0)
            return OSIO_Leave(c, r, __LINE__);
    }
    if (bReopen) {
        r = OSIO_SetFilePointer(pObj, pThd, pFAB, pObj->EndOfData, OSIO_FILE_BEGIN, func);
        if (r == 0)
            r = OSIO_SetEndOfFile(pObj, pThd, pFAB, func);
    } else {
        r = OSIO_GetFilePointer(pObj, pThd, pFAB, &pObj->EndOfData, func);
    }
    if (r == 0)
        r = OSIO_AddManifestEntry(pObj, pThd, pMEL, pME);
    if (r == 0 && bLast) {
        r = OSIO_WriteManifest(pObj, pThd, pFAB, pMEL, 0, tapeBackupProduct, pStorageProfileName, nullptr);
        if (r == 0)
            r = OSIO_GetFilePointer(pObj, pThd, pFAB, &pFAB->ExtBlockOffset, func);
    }
    if (r == 0)
        r = OSIO_WriteSegmentHeaderTrailer(pObj, pThd, pFAB, pME->pFileName, 0, bLast);
    int64_t size = 0;
    if (r == 0)
        r = OSIO_GetFilePointer(pObj, pThd, pFAB, &size, func);
    if (r == 0)
        r = OSIO_CloseFile(pObj, pThd, pFAB, func);
    if (r != 0)
        return OSIO_Leave(c, r, __LINE__);
    if (pMEL->pLast)
        pMEL->pLast->SegmentFileSize = size;
    if (bLast && ppManifest && hHeapIn)
        r = OSIO_WriteManifest(pObj, pThd, nullptr, pMEL, hHeapIn, tapeBackupProduct, pStorageProfileName, ppManifest);
    return OSIO_Leave(c, r, __LINE__);
}

uint32_t OSIO_UpdateSegmentAltTapeId(OSIO_Object* pObj, ENV_ThrdDesc* pThd, int32_t bLast, const char* pAltTapeId,
                                     OSIO_MEList* pMEL, KQT_HHEAP hHeapIn, int32_t tapeBackupProduct,
                                     const char* pStorageProfileName, OSIO_Manifest** ppManifest)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_UpdateSegmentAltTapeId");
    if (!pMEL->pLast)
        return OSIO_Leave(c, OSIO_RC_BAD_CALL, __LINE__);
    void* copy = nullptr;
    size_t n = std::strlen(pAltTapeId);
    uint32_t r = OSIO_HeapAlloc(pObj, pThd, static_cast<uint32_t>(n + 1), &copy, "OSIO_UpdateSegmentAltTapeId");
    if (r != 0)
        return OSIO_Leave(c, r, __LINE__);
    std::memcpy(copy, pAltTapeId, n + 1);
    pMEL->pLast->pAltTapeId = static_cast<char*>(copy);
    if (bLast && ppManifest && hHeapIn)
        r = OSIO_WriteManifest(pObj, pThd, nullptr, pMEL, hHeapIn, tapeBackupProduct, pStorageProfileName, ppManifest);
    return OSIO_Leave(c, r, __LINE__);
}

uint32_t OSIO_CloseAppendedFileSegment(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_CloseAppendedFileSegment");
    uint32_t r = OSIO_WriteSegmentHeaderTrailer(pObj, pThd, pFAB, pFAB->ME.pFileName, 0, 1);
    uint32_t closed = OSIO_CloseFile(pObj, pThd, pFAB, "OSIO_CloseAppendedFileSegment");
    return OSIO_Leave(c, r ? r : closed, __LINE__);
}

namespace {

// The MCB of the object whose segment is written to `source`; null when
// neither is.
const OSIO_MCB* McbOf(OSIO_Object* pObj, const char* source)
{
    const OSIO_MCB* mcbs[] = {pObj->pMcbWrite, pObj->pMcbMaster};
    for (const OSIO_MCB* m : mcbs)
        if (m && source == m->SourcePath)
            return m;
    return nullptr;
}

}  // namespace

// Removes what a failed or aborted output wrote: every segment finished so
// far (the manifest entry list names them) and the one being written.
// Only disk files go, and only the temporary files this output created:
// the files of the segments' own names (an earlier file the output would
// have replaced) stay. The caller's manifests mark the segments deleted.
uint32_t OSIO_DeleteOutputFileSegments(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, KQT_HHEAP hHeapIn,
                                       OSIO_Manifest** ppManifestP, OSIO_Manifest** ppManifestS)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_DeleteOutputFileSegments");
    uint32_t r = 0;
    if (pObj->bMasteringPending) {
        pObj->bMasteringPending = 0;
        r = OSIO_WaitMastering(pObj, pThd, pObj->pMcbMaster, 0xFFFFFFFFu);
    }
    // A wait given up (abort) leaves its thread running: it ends before
    // anything it writes is deleted.
    OSIO_JoinMastering(pObj);
    // The failed output's archive copies go, whether or not it was
    // committed: no directory record will name them.
    for (const OSIO_MCB* m : {pObj->pMcbMaster, pObj->pMcbWrite})
        if (m && (m->Target[0].TapeBackupProduct || m->Target[1].TapeBackupProduct)) {
            OSIO_DeleteOutputTapeCopies(pObj, pThd, &pObj->MEListP, &m->Target[0]);
            OSIO_DeleteOutputTapeCopies(pObj, pThd, &pObj->MEListS, &m->Target[1]);
            DalRemoveRecordedTapeCopies(pObj->ONPB.Target[0].PathName);   // a copy made but not yet in the list
            break;
        }
    // Once the commit record is written the new output stands (what the
    // record names and the renames did not reach, the next open finishes).
    for (const OSIO_MCB* m : {pObj->pMcbWrite, pObj->pMcbMaster})
        if (m && m->bCommitted) {
            if (pFAB && pFAB->hFile != OSIO_INVALID_HANDLE)
                OSIO_CloseFile(pObj, pThd, pFAB, "OSIO_DeleteOutputFileSegments");
            return OSIO_Leave(c, r, __LINE__);
        }
    if (pFAB && pFAB->ME.pFileName && pFAB->ME.pFileName[0]) {
        if (pFAB->hFile != OSIO_INVALID_HANDLE)
            OSIO_CloseFile(pObj, pThd, pFAB, "OSIO_DeleteOutputFileSegments");
        OSIO_ManifestEntry me = pFAB->ME;
        const OSIO_MCB* m = McbOf(pObj, pFAB->ME.pFileName);
        if (m && m->bTempSource)
            OSIO_DeleteNotedTemporary(pObj, pThd, pFAB->ME.pFileName);   // a staging file of the segment's own
        if (m)
            me.pFileName = const_cast<char*>(m->Target[0].SegFileName);
        OSIO_GetDeviceType(pObj, pThd, me.pFileName, 1, 0, 0, &me.DeviceType, nullptr);
        me.NumberOfBlocks = pFAB->PrimaryBlocks;
        OSIO_AddManifestEntry(pObj, pThd, &pObj->MEListP, &me);
    }
    OSIO_DeleteOutputFilesUsingManifest(pObj, pThd, &pObj->MEListP, hHeapIn, ppManifestP);
    OSIO_DeleteOutputFilesUsingManifest(pObj, pThd, &pObj->MEListS, hHeapIn, ppManifestS);
    return OSIO_Leave(c, r, __LINE__);
}

uint32_t OSIO_DeleteOutputFilesUsingManifest(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_MEList* pMEL,
                                             KQT_HHEAP hHeapIn, OSIO_Manifest** ppManifest)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_DeleteOutputFilesUsingManifest");
    uint32_t r = 0;
    if (hHeapIn && ppManifest &&
        (r = OSIO_WriteManifest(pObj, pThd, nullptr, pMEL, hHeapIn, 0, nullptr, ppManifest)) != 0)
        return OSIO_Leave(c, r, __LINE__);
    OSIO_ManifestEntry* copy = ppManifest && *ppManifest ? (*ppManifest)->pME : nullptr;
    // The segments of an output not completed are still under their
    // temporary names, on every target whatever its kind (a jukebox
    // volume's and a CD's copies too); only the files this write made
    // there go.
    for (OSIO_ManifestEntry* e = pMEL->pFirst; e; e = e->pNext, copy = copy ? copy->pNext : nullptr) {
        char name[OSIO_PATH_MAX], temp[OSIO_PATH_MAX];
        if (OSIO_EntryFinalName(pObj, pThd, e, name, sizeof name) == 0 &&
            OSIO_TempSegmentName(pObj, pThd, name, temp, sizeof temp) == 0 &&
            OSIO_DeleteNotedTemporary(pObj, pThd, temp) == 0 && copy)
            copy->bDeleted = 1;
    }
    return OSIO_Leave(c, 0, __LINE__);
}

uint32_t OSIO_WriteSegmentedFile(OSIO_Object* pObj, ENV_ThrdDesc* pThd, uint32_t blkNo, const void* pBuffer,
                                 uint32_t length)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_WriteSegmentedFile");
    OSIO_FAB* fab = LastFab(pObj);
    if (!fab)
        return OSIO_Leave(c, OSIO_RC_BAD_CALL, __LINE__);
    if (pObj->bCompressing)
        return OSIO_Leave(c, OSIO_WritePagedBlock(pObj, pThd, fab, pBuffer, length), __LINE__);
    if (pObj->bUpdate)
        return OSIO_Leave(c, OSIO_UpdateSegmentedFile(pObj, pThd, blkNo, pBuffer, length), __LINE__);
    uint32_t r;
    int64_t bs = pObj->BlockSize;
    if (!pObj->bAppend && fab->BytesWritten + bs > fab->SizeLimit &&
        (r = OSIO_OpenOutputFileSegment(pObj, pThd, fab)) != 0)
        return OSIO_Leave(c, r, __LINE__);
    if ((r = WriteBlock(pObj, pThd, fab, pBuffer, length, "OSIO_WriteSegmentedFile")) != 0)
        return OSIO_Leave(c, r, __LINE__);
    if (pObj->bAppend) {
        ++fab->ExtBlockCount;
        ++fab->TotalBlocks;
        fab->LastBlock = fab->FirstBlock + fab->TotalBlocks - 1;
    } else {
        ++fab->PrimaryBlocks;
    }
    return OSIO_Leave(c, 0, __LINE__);
}

uint32_t OSIO_ReadSegmentedFile(OSIO_Object* pObj, ENV_ThrdDesc* pThd, uint32_t blkNo, void* pBuffer, uint32_t length)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_ReadSegmentedFile");
    uint32_t r = 0;
    OSIO_FAB* f = SegmentOf(pObj, pThd, blkNo, 1, length, &r);
    if (!f)
        return OSIO_Leave(c, r, __LINE__);
    uint32_t rel = blkNo - f->FirstBlock;
    if (pObj->bCompressed && rel < f->CompressedBlocks)
        return OSIO_Leave(c, OSIO_ReadPagedBlock(pObj, pThd, f, rel, pBuffer, length), __LINE__);
    uint32_t n = std::min(length, static_cast<uint32_t>(pObj->BlockSize));
    r = OSIO_SetFilePointer(pObj, pThd, f, PlainOffset(pObj, f, rel), OSIO_FILE_BEGIN, "OSIO_ReadSegmentedFile");
    if (r == 0)
        r = OSIO_ReadFile(pObj, pThd, f, pBuffer, n, "OSIO_ReadSegmentedFile");
    return OSIO_Leave(c, r, __LINE__);
}

uint32_t OSIO_UpdateSegmentedFile(OSIO_Object* pObj, ENV_ThrdDesc* pThd, uint32_t blkNo, const void* pBuffer,
                                  uint32_t length)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_UpdateSegmentedFile");
    uint32_t r = 0;
    OSIO_FAB* f = SegmentOf(pObj, pThd, blkNo, 1, length, &r);
    if (!f)
        return OSIO_Leave(c, r, __LINE__);
    uint32_t rel = blkNo - f->FirstBlock;
    if (pObj->bCompressed && rel < f->CompressedBlocks) {
        char text[96];
        envgfloc()->EnvASPFmtBuf(text, sizeof text, "Update of compressed block %u (segment block %u)", blkNo, rel);
        return OSIO_Leave(c, Record(pObj, pThd, 9454, f->ME.pFileName, text, "OSIO_UpdateSegmentedFile"), __LINE__);
    }
    r = OSIO_SetFilePointer(pObj, pThd, f, PlainOffset(pObj, f, rel), OSIO_FILE_BEGIN, "OSIO_UpdateSegmentedFile");
    if (r == 0)
        r = WriteBlock(pObj, pThd, f, pBuffer, length, "OSIO_UpdateSegmentedFile");
    return OSIO_Leave(c, r, __LINE__);
}
