// dalcomst - mastering of output segments: the rule table indexed by the
// device classes of the two targets, the rule machinery that runs a rule
// set's open rules when a segment is set up and its close rules when it is
// closed, and rule set A (one disk target, mastered synchronously on the
// thread that closes the segment): the disk volume and the size limits,
// the segment written in place, its completion (manifest entry, manifest
// and trailer, the final name of the last segment). The other rule sets
// (second targets, CD, jukebox and tape targets, temporary staging files,
// mastering threads) are not available yet: they are refused with 9219.
#include "dalint.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool IsDisk(char deviceType)
{
    return deviceType == '1' || deviceType == '2' || deviceType == '3';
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
    // The name is composed in a path buffer: one too long for the field is
    // refused, never cut.
    char segName[OSIO_PATH_MAX];
    if ((r = OSIO_CreateSegmentFileName(pObj, pThd, t->PathName, pMcb->SegmentNumber, segName)) != 0)
        return r;
    if (std::strlen(segName) >= sizeof t->SegFileName) {
        OSIO_HandleError3(pObj, pThd, 9442, 9442, segName, "Validation of Filename Length", "OSIO_SetupForMastering");
        return OSIO_RC_RECORDED;
    }
    Copy(t->SegFileName, segName, sizeof t->SegFileName);
    return 0;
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

// Every segment was written under its temporary name, so that the file
// the output replaces stays whole until its last segment is complete.
// The names are checked first (a name that holds no regular file is
// refused, nothing renamed); then the earlier segments take their names,
// and the last one, which carries the manifest, takes the target's name
// last. rename(2) replaces a regular file of that name in one step.
uint32_t NameSegments(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_MCB* pMcb, OSIO_MCBTarget* t)
{
    const char* func = "OSIO_RuleCompleteSegment";
    uint32_t r;
    for (OSIO_ManifestEntry* e = t->pMEL->pFirst; e; e = e->pNext)
        if (IsDisk(e->DeviceType) && (r = OSIO_RefuseSpecialFile(pObj, pThd, e->pFileName, func)) != 0)
            return r;
    if ((r = OSIO_RefuseSpecialFile(pObj, pThd, t->SegFileName, func)) != 0)
        return r;
    for (OSIO_ManifestEntry* e = t->pMEL->pFirst; e && e != t->pMEL->pLast; e = e->pNext) {
        char temp[OSIO_PATH_MAX];
        if (!IsDisk(e->DeviceType))
            continue;
        if ((r = OSIO_TempSegmentName(pObj, pThd, e->pFileName, temp, sizeof temp)) != 0 ||
            (r = OSIO_RenameFile(pObj, pThd, temp, e->pFileName)) != 0)
            return r;
    }
    if ((r = OSIO_RenameFile(pObj, pThd, pMcb->SourcePath, t->SegFileName)) != 0)
        return r;
    Copy(pMcb->SourcePath, t->SegFileName, sizeof pMcb->SourcePath);
    return 0;
}

// Whether the segment is being written under the temporary name of its
// own segment name (rule set A).
bool WrittenInPlace(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const OSIO_MCB* pMcb, const OSIO_MCBTarget* t)
{
    char temp[OSIO_PATH_MAX];
    return OSIO_TempSegmentName(pObj, pThd, t->SegFileName, temp, sizeof temp) == 0 &&
           std::strcmp(temp, pMcb->SourcePath) == 0;
}

// The last segment gets the target's name; its entry goes into the
// manifest entry list and the segment is finished on the target.
uint32_t RuleCompleteSegment(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_MCB* pMcb, OSIO_MCBTarget* t)
{
    bool inPlace = false;
    if (pMcb->bLast) {
        inPlace = WrittenInPlace(pObj, pThd, pMcb, t);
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
    if (pMcb->bLast && inPlace && (r = NameSegments(pObj, pThd, pMcb, t)) != 0)
        return r;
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

// The segment is written in the folder where it ends up, under a
// temporary name that this open creates (and so may delete): a file of
// the segment's own name is left alone until the whole output is
// complete, and a name that holds no regular file is refused before
// anything is written.
uint32_t RuleSetSourcePath(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_MCB* pMcb, OSIO_MCBTarget* t)
{
    const char* func = "OSIO_RuleSetSourcePath";
    char temp[OSIO_PATH_MAX];
    uint32_t r = OSIO_RefuseSpecialFile(pObj, pThd, t->SegFileName, func);
    if (r == 0)
        r = OSIO_TempSegmentName(pObj, pThd, t->SegFileName, temp, sizeof temp);
    if (r != 0)
        return r;
    if (std::strlen(temp) >= sizeof pMcb->SourcePath) {
        OSIO_HandleError3(pObj, pThd, 9442, 9442, temp, "Validation of Filename Length", func);
        return OSIO_RC_RECORDED;
    }
    int fd = open(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        OSIO_HandleError2(pObj, pThd, 9402, 9402, temp, "CreateFile", func);
        return OSIO_RC_RECORDED;
    }
    close(fd);
    Copy(pMcb->SourcePath, temp, sizeof pMcb->SourcePath);
    return 0;
}

// Tape archiving is refused when the segment is set up; a target without a
// tape product has nothing to archive.
uint32_t RuleArchiveToTape(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_MCB*, OSIO_MCBTarget* t)
{
    if (t->TapeBackupProduct == 0)
        return 0;
    return NotYet(pObj, pThd, "Tape archiving is not yet available", t->SegFileName);
}

// ---- the rule machinery ----------------------------------------------------------------

typedef uint32_t (*RuleFn)(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_MCB* pMcb, OSIO_MCBTarget* pTarget);

struct Rule {
    RuleFn pRule;
    int32_t Target;         // 0 the previous rule's, 1 Target[0], 2 Target[1]
    int32_t Condition;      // 0 every segment, 1 segment 0 only, 2 later segments only
};

}  // namespace

struct OSIO_RuleSet {
    char Name;
    const Rule* pOpenRules;
    int32_t NumOpenRules;
    const Rule* pCloseRules;
    int32_t NumCloseRules;
};

namespace {

const Rule kOpenA[] = {{RuleDetermineDiskVolume, 1, 0}, {RuleSetSourcePath, 1, 0}};
const Rule kCloseA[] = {{RuleCompleteSegment, 1, 0}, {RuleArchiveToTape, 1, 0}};
const OSIO_RuleSet kSetA = {'A', kOpenA, 2, kCloseA, 2};

// The rule set of each pair of device classes: Target[0]'s class the row,
// Target[1]'s the column (0 without a second target). Only set A is served.
const char kRuleTable[7][8] = {
    "-------", "ABBCDB-", "AEFGHE-", "IJKLMN-", "OPQRSP-", "ABBTDB-", "-------",
};

const char* const kSetNotYet[] = {
    "Mastering rule set B is not yet available", "Mastering rule set C is not yet available",
    "Mastering rule set D is not yet available", "Mastering rule set E is not yet available",
    "Mastering rule set F is not yet available", "Mastering rule set G is not yet available",
    "Mastering rule set H is not yet available", "Mastering rule set I is not yet available",
    "Mastering rule set J is not yet available", "Mastering rule set K is not yet available",
    "Mastering rule set L is not yet available", "Mastering rule set M is not yet available",
    "Mastering rule set N is not yet available", "Mastering rule set O is not yet available",
    "Mastering rule set P is not yet available", "Mastering rule set Q is not yet available",
    "Mastering rule set R is not yet available", "Mastering rule set S is not yet available",
    "Mastering rule set T is not yet available",
};

bool Applies(const Rule& rule, int32_t segNum)
{
    return rule.Condition == 0 || (rule.Condition == 1 && segNum == 0) || (rule.Condition == 2 && segNum != 0);
}

// Runs rules in order while they succeed; the abort byte is honoured
// between them. After a failure the segment file is closed and removed.
uint32_t RunRules(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_MCB* pMcb, const Rule* rules, int32_t count)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_RunRules");
    if (KqtTrcLevelOn(&c.Frame, 15))
        KqtTrc(&c.Frame, c.Site, "SL15", __LINE__, "Entering Run Rules for %s", pMcb->SourcePath);
    OSIO_MCBTarget* t = nullptr;
    uint32_t r = 0;
    for (int32_t i = 0; i < count && r == 0 && !OSIO_ErrorHasOccurred(pObj); ++i) {
        if (Aborted(pObj)) {
            OSIO_HandleError3(pObj, pThd, 9465, 9465, nullptr, "Abort flag set", "OSIO_RunRules");
            return OSIO_Leave(c, RulesFailed(pObj, pThd, pMcb, c), __LINE__);
        }
        if (!Applies(rules[i], pMcb->SegmentNumber))
            continue;
        if (rules[i].Target != 0)
            t = &pMcb->Target[rules[i].Target - 1];
        if (rules[i].pRule)
            r = rules[i].pRule(pObj, pThd, pMcb, t);
    }
    if (r != 0 || OSIO_ErrorHasOccurred(pObj))
        return OSIO_Leave(c, RulesFailed(pObj, pThd, pMcb, c), __LINE__);
    if (KqtTrcLevelOn(&c.Frame, 15))
        KqtTrc(&c.Frame, c.Site, "SL15", __LINE__, "Exiting Run Rules for %s", pMcb->SourcePath);
    return OSIO_Leave(c, 0, __LINE__);
}

}  // namespace

uint32_t OSIO_TempSegmentName(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* pFinalName, char* pTempName,
                              size_t size)
{
    int n = std::snprintf(pTempName, size, "%s.%s%s", pFinalName ? pFinalName : "", pObj->TempTag, OSIO_TEMP_SUFFIX);
    if (n >= 0 && static_cast<size_t>(n) < size)
        return 0;
    pTempName[0] = '\0';
    OSIO_HandleError3(pObj, pThd, 9442, 9442, pFinalName, "Validation of Filename Length", "OSIO_TempSegmentName");
    return OSIO_RC_RECORDED;
}

uint32_t OSIO_RefuseSpecialFile(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* pPath, const char* pContext)
{
    struct stat st {};
    if (!pPath || stat(pPath, &st) != 0 || S_ISREG(st.st_mode))
        return 0;
    const char* kind = S_ISDIR(st.st_mode)                            ? "a directory"
                       : S_ISFIFO(st.st_mode)                         ? "a FIFO"
                       : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)   ? "a device"
                                                                      : "not a regular file";
    char text[96];
    envgfloc()->EnvASPFmtBuf(text, sizeof text, "Segmented output target validation (%s)", kind);
    OSIO_HandleError3(pObj, pThd, 9402, 9402, pPath, text, pContext);
    return OSIO_RC_RECORDED;
}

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
    uint32_t r = CopyParmsToMCB(pObj, pThd, pMcb, &pMcb->Target[0], target, &pObj->MEListP);
    if (r == 0 && pObj->ONPB.bSecondTarget) {
        pMcb->Target[1].bSecondary = 1;
        pMcb->bSecondTarget = 1;
        r = CopyParmsToMCB(pObj, pThd, pMcb, &pMcb->Target[1], &pObj->ONPB.Target[1], &pObj->MEListS);
    }
    if (r != 0)
        return OSIO_Leave(c, r, __LINE__);
    int32_t row = pMcb->Target[0].DeviceClass, column = pMcb->bSecondTarget ? pMcb->Target[1].DeviceClass : 0;
    char set = row >= 0 && row < 7 && column >= 0 && column < 7 ? kRuleTable[row][column] : '-';
    if (set == '-') {
        OSIO_HandleError3(pObj, pThd, 9411, 9411, target->PathName, "Device validation for mastering",
                          "OSIO_SetupForMastering");
        return OSIO_Leave(c, OSIO_RC_RECORDED, __LINE__);
    }
    if (set != 'A')
        return OSIO_Leave(c, NotYet(pObj, pThd, kSetNotYet[set - 'B'], target->PathName), __LINE__);
    if (target->bTapeBackup && target->pTapeParms && target->pTapeParms->Product)
        return OSIO_Leave(c, NotYet(pObj, pThd, "Tape archiving is not yet available", target->PathName), __LINE__);
    pMcb->pRuleSet = &kSetA;
    pMcb->bSynchronous = 1;
    if ((r = RunRules(pObj, pThd, pMcb, kSetA.pOpenRules, kSetA.NumOpenRules)) != 0)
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
    r = OSIO_GetFilePointer(pObj, pThd, &pMcb->FAB, &pMcb->FileSize, "OSIO_StartMastering");
    if (r != 0)
        r = RulesFailed(pObj, pThd, pMcb, c);   // never judge the volume's room on an unknown size
    else
        r = RunRules(pObj, pThd, pMcb, pMcb->pRuleSet->pCloseRules, pMcb->pRuleSet->NumCloseRules);
    pMcb->hr = r;
    pMcb->rc = static_cast<int16_t>(r & 0xFFFFu);
    return OSIO_Leave(c, r, __LINE__);
}

// Synchronous mastering has ended when it was started.
uint32_t OSIO_WaitMastering(OSIO_Object*, ENV_ThrdDesc*, OSIO_MCB*, uint32_t)
{
    return 0;
}
