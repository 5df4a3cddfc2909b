// dalcomst - mastering of output segments, the part that a single disk
// target needs: setting a segment up (its disk volume, its size limit, the
// path it is written to), and completing it when it is closed (manifest
// entry, manifest and trailer, the final name of the last segment). The
// segment is mastered synchronously, on the thread that closes it. Second
// targets, CD, jukebox and tape targets, temporary staging files and
// mastering threads are not available yet: they are refused with 9219.
#include "dalint.h"

#include <cstdio>
#include <cstring>

namespace {

const char* const kModule = "dalcomst";
constexpr int64_t kVolumeReserve = 32768;

uint32_t NotYet(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* text, const char* fileName)
{
    return OSIO_NotYetAvailable(pObj, pThd, text, fileName, "OSIO_SetupForMastering");
}

void Copy(char* dst, const char* src, size_t size)
{
    std::snprintf(dst, size, "%s", src ? src : "");
}

// The target as the MCB keeps it, and the name of this segment on it.
uint32_t CopyParmsToMCB(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_MCB* pMcb, OSIO_MCBTarget* t,
                        OSIO_TargetPB* pTarget, OSIO_MEList* pMEL)
{
    t->pMEL = pMEL;
    t->pTarget = pTarget;
    t->WriteOption = pTarget->WriteOption;
    t->bCloseFullVolume = pTarget->bCloseFullVolume;
    t->bCloseLastVolume = pTarget->bCloseLastVolume;
    t->bVerify = pTarget->bVerify;
    t->MasterOption = pTarget->MasterOption;
    uint32_t r = OSIO_GetDeviceType(pObj, pThd, pTarget->PathName, 0, 0, 0, &t->DeviceType, &t->DeviceClass);
    if (r != 0)
        return r;
    Copy(t->VolumeName, pTarget->VolumeName, sizeof t->VolumeName);
    Copy(t->MediaSetName, pTarget->MediaSetName, sizeof t->MediaSetName);
    t->bFixedVolume = pTarget->bFixedVolume;
    Copy(t->PathName, pTarget->PathName, sizeof t->PathName);
    return OSIO_CreateSegmentFileName(pObj, pThd, t->PathName, pMcb->SegmentNumber, t->SegFileName);
}

bool DiskDevice(char dt)
{
    return dt == '1' || dt == '2' || dt == '3';
}

// Room enough on the volume of the segment's file; in the open rules the
// room also bounds the segment sizes.
uint32_t RuleDetermineDiskVolume(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_MCB* pMcb, OSIO_MCBTarget* t)
{
    int64_t minimum = 32 * static_cast<int64_t>(pObj->BlockSize);
    int16_t rc = OSIO_BuildDirectory(pObj, pThd, t->SegFileName, "OSIO_RuleDetermineDiskVolume");
    if (rc != 0)
        return OSIO_RC_RECORDED;
    int64_t avail = 0, total = 0;
    uint32_t r = OSIO_GetDiskFreeSpace(pObj, pThd, t->SegFileName, "OSIO_RuleDetermineDiskVolume", &avail, &total);
    if (r != 0)
        return r;
    bool opening = pMcb->FileSize == 0;
    bool enough = opening ? avail > minimum : pMcb->FileSize <= avail && avail > minimum;
    if (!enough) {
        char text[128];
        envgfloc()->EnvASPFmtBuf(text, sizeof text, "Space allocation on volume %s (needed %d - available %d)",
                                 t->VolumeName, static_cast<int>(opening ? minimum : pMcb->FileSize),
                                 static_cast<int>(avail));
        OSIO_HandleError3(pObj, pThd, 9445, 9445, t->SegFileName, text, "OSIO_RuleDetermineDiskVolume");
        OSIO_ReportVolume(pObj, pThd, t->VolumeName);
        return OSIO_RC_RECORDED;
    }
    if (opening)
        OSIO_SetSegmentSizes(pObj, pThd, pMcb, t, avail, total);
    return 0;
}

// The last segment gets the target's name; its entry goes into the
// manifest entry list and the segment is finished on the target.
uint32_t RuleCompleteSegment(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_MCB* pMcb, OSIO_MCBTarget* t)
{
    bool inPlace = false;
    if (pMcb->bLast) {
        inPlace = std::strcmp(t->SegFileName, pMcb->SourcePath) == 0;
        Copy(t->SegFileName, t->PathName, sizeof t->SegFileName);
    }
    OSIO_ManifestEntry me{};
    me.SegmentNumber = static_cast<int16_t>(pMcb->SegmentNumber);
    me.DeviceType = t->DeviceType;
    me.NumberOfBlocks = pMcb->FAB.PrimaryBlocks;
    me.pFileName = t->SegFileName;
    me.pVolumeName = t->VolumeName;
    me.pServerShareName = const_cast<char*>("");
    me.pAltTapeId = t->AltTapeId;
    uint32_t r = OSIO_FinishOutputFileSegment(pObj, pThd, pMcb->bReopen, pMcb->bRewriteHeader, t->bSecondary,
                                              &pMcb->FAB, pMcb->bLast, &me, t->pMEL, pMcb->hHeapIn,
                                              t->TapeBackupProduct, t->StorageProfileName, t->ppManifest);
    if (r != 0)
        return r;
    if (pMcb->bLast && inPlace) {
        OSIO_DeleteFile(pObj, pThd, t->SegFileName);
        DalClearOSIOError();
        OSIO_SetErrorHasOccurred(pObj, pThd, 0);
        if ((r = OSIO_RenameFile(pObj, pThd, pMcb->SourcePath, t->SegFileName)) != 0)
            return r;
        Copy(pMcb->SourcePath, t->SegFileName, sizeof pMcb->SourcePath);
    }
    if (!pMcb->bReopen) {
        int32_t exists = 0, dir = 0;
        OSIO_FileExists(pObj, pThd, pMcb->SourcePath, &exists, &dir, &pMcb->FileSize);
        pMcb->bReopen = 1;
    }
    return 0;
}

// After a failure the segment is closed and its file removed.
uint32_t RulesFailed(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_MCB* pMcb, OsioCall& c)
{
    OSIO_FAB* fab = pMcb->pFAB ? pMcb->pFAB : &pMcb->FAB;
    if (fab->hFile != OSIO_INVALID_HANDLE)
        OSIO_CloseFile(pObj, pThd, fab, "OSIO_RunRules");
    OSIO_DeleteFile(pObj, pThd, pMcb->SourcePath);
    if (KqtTrcLevelOn(&c.Frame, 15))
        KqtTrc(&c.Frame, c.Site, "SL15", __LINE__, "%s", "Exiting Run Rules after error, close and delete");
    return OSIO_RC_RECORDED;
}

bool Aborted(const OSIO_Object* pObj)
{
    return pObj->pAbortFlag && __atomic_load_n(pObj->pAbortFlag, __ATOMIC_RELAXED) != 0;
}

// Rule set A, the only one served: the open rules choose the disk volume
// and write the segment in place; the close rules complete it.
uint32_t RunRules(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_MCB* pMcb, bool closing)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_RunRules");
    if (KqtTrcLevelOn(&c.Frame, 15))
        KqtTrc(&c.Frame, c.Site, "SL15", __LINE__, "Entering Run Rules for %s", pMcb->SourcePath);
    OSIO_MCBTarget* t = &pMcb->Target[0];
    uint32_t r = 0;
    if (Aborted(pObj)) {
        OSIO_HandleError3(pObj, pThd, 9465, 9465, nullptr, "Abort flag set", "OSIO_RunRules");
        return OSIO_Leave(c, RulesFailed(pObj, pThd, pMcb, c), __LINE__);
    }
    if (!closing) {
        r = RuleDetermineDiskVolume(pObj, pThd, pMcb, t);
        if (r == 0)
            Copy(pMcb->SourcePath, t->SegFileName, sizeof pMcb->SourcePath);
    } else {
        r = RuleCompleteSegment(pObj, pThd, pMcb, t);
    }
    if (r != 0 || OSIO_ErrorHasOccurred(pObj))
        return OSIO_Leave(c, RulesFailed(pObj, pThd, pMcb, c), __LINE__);
    if (KqtTrcLevelOn(&c.Frame, 15))
        KqtTrc(&c.Frame, c.Site, "SL15", __LINE__, "Exiting Run Rules for %s", pMcb->SourcePath);
    return OSIO_Leave(c, 0, __LINE__);
}

}  // namespace

void OSIO_SetSegmentSizes(OSIO_Object* pObj, ENV_ThrdDesc*, OSIO_MCB* pMcb, OSIO_MCBTarget*, int64_t roomFirst,
                          int64_t roomLater)
{
    if (pMcb->SegmentNumber != 0)
        return;
    int64_t first = roomFirst > kVolumeReserve ? roomFirst - kVolumeReserve : roomFirst;
    int64_t later = roomLater - kVolumeReserve;
    if (pMcb->SegmentSizeLimit <= 0 || pMcb->SegmentSizeLimit > first) {
        pMcb->SegmentSizeLimit = first;
        pObj->SegmentSize = first;
        if (pMcb->pFAB)
            pMcb->pFAB->SizeLimit = first;
    }
    if (pObj->NextSegmentSize <= 0 || pObj->NextSegmentSize > later)
        pObj->NextSegmentSize = later;
}

uint32_t OSIO_SetupForMastering(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, int32_t segNum, OSIO_MCB* pMcb)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_SetupForMastering");
    std::memset(static_cast<void*>(pMcb), 0, sizeof *pMcb);
    pMcb->SegmentNumber = segNum;
    pMcb->pFAB = pFAB;
    pMcb->pObj = pObj;
    pMcb->SegmentSizeLimit = segNum == 0 ? pObj->SegmentSize : pObj->NextSegmentSize;
    pMcb->bRewriteHeader = 1;
    OSIO_TargetPB* target = &pObj->ONPB.Target[0];
    if (pObj->ONPB.bSecondTarget)
        return OSIO_Leave(c, NotYet(pObj, pThd, "Mastering to a second target is not yet available", target->PathName),
                          __LINE__);
    uint32_t r = CopyParmsToMCB(pObj, pThd, pMcb, &pMcb->Target[0], target, &pObj->MEListP);
    if (r != 0)
        return OSIO_Leave(c, r, __LINE__);
    if (!DiskDevice(pMcb->Target[0].DeviceType))
        return OSIO_Leave(c, NotYet(pObj, pThd, "Mastering to this device is not yet available", target->PathName),
                          __LINE__);
    if (target->bTapeBackup && target->pTapeParms && target->pTapeParms->Product)
        return OSIO_Leave(c, NotYet(pObj, pThd, "Tape archiving is not yet available", target->PathName), __LINE__);
    pMcb->bSynchronous = 1;
    if ((r = RunRules(pObj, pThd, pMcb, false)) != 0)
        return OSIO_Leave(c, r, __LINE__);
    pFAB->SizeLimit = pMcb->SegmentSizeLimit;
    pFAB->SegmentNumber = static_cast<uint32_t>(segNum);
    pFAB->ME.SegmentNumber = static_cast<int16_t>(segNum);
    pFAB->ME.DeviceType = pMcb->Target[0].DeviceType;
    pFAB->ME.pFileName = pMcb->SourcePath;
    return OSIO_Leave(c, 0, __LINE__);
}

// The open file moves into the MCB, which completes the segment on the
// closing thread.
uint32_t OSIO_StartMastering(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_MCB* pMcb, int32_t bLast, OSIO_FAB* pFAB,
                             KQT_HHEAP hHeapIn, OSIO_Manifest** ppManifestP, OSIO_Manifest** ppManifestS)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_StartMastering");
    pMcb->hThread = nullptr;
    pMcb->Target[0].ppManifest = ppManifestP;
    pMcb->Target[1].ppManifest = ppManifestS;
    pMcb->hHeapIn = hHeapIn;
    pMcb->bLast = bLast;
    uint32_t r = OSIO_FlushFileBuffers(pObj, pThd, pFAB, "OSIO_StartMastering");
    if (r != 0)
        return OSIO_Leave(c, r, __LINE__);
    pMcb->FAB = *pFAB;
    pMcb->pFAB = &pMcb->FAB;
    pFAB->hFile = OSIO_INVALID_HANDLE;
    pFAB->bOpen = 0;
    // The segment's data so far: the close rules compare it with the room
    // on the volume.
    OSIO_GetFilePointer(pObj, pThd, &pMcb->FAB, &pMcb->FileSize, "OSIO_StartMastering");
    r = RunRules(pObj, pThd, pMcb, true);
    pMcb->hr = r;
    pMcb->rc = static_cast<int16_t>(r & 0xFFFFu);
    return OSIO_Leave(c, r, __LINE__);
}

// Synchronous mastering has ended when it was started.
uint32_t OSIO_WaitMastering(OSIO_Object*, ENV_ThrdDesc*, OSIO_MCB*, uint32_t)
{
    return 0;
}
