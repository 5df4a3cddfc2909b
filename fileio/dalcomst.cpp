// dalcomst - mastering of output segments: the rule table indexed by the
// device classes of the two targets, the rule machinery that runs a rule
// set's open rules when a segment is set up and its close rules when it is
// closed, and the rules: disk, CD and jukebox volumes, the segment written
// in place or in a staging file of its own, its completion (manifest entry,
// manifest and trailer, the final names of the segments), copies to a
// second disk or a jukebox, CD masters, jukebox flushes and compares, tape
// archives. Rule set A without tape archiving runs on the thread that
// closes the segment; every other set runs the close rules of segment n on
// a mastering thread while segment n+1 is written.
//
// Disk targets (local, network, removable) receive their segments under
// temporary names. Once every segment of every target is written, the
// commit rule of the last segment writes a commit record beside each disk
// target's output and renames the temporaries of target 1, then target 2:
// a rewrite leaves the old file whole on every target until then, and a
// process killed during the renames leaves the record, by which the next
// open finishes them (dalcommit.h). What follows the commit (a tape copy)
// never deletes a file of the new output.
#include "dalwrite.h"
#include "dalint.h"
#include "dalsteps.h"
#include "daltaprec.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* const kModule = "dalcomst";
constexpr int64_t kVolumeReserve = 32768;
constexpr int64_t kJukeboxReserve = 102400;
constexpr int64_t kCdSectorsReserved = 12250;

std::atomic<uint32_t> g_pollStepMs{15000};

// The targets' volume names carry the current volume from one segment to
// the next; the open rules of segment n+1 and the close rules of segment n
// read and write them on two threads.
std::mutex g_volumeMu;

void Copy(char* dst, const char* src, size_t size)
{
    std::snprintf(dst, size, "%s", src ? src : "");
}

void VolumeToTarget(OSIO_MCBTarget* t)
{
    std::lock_guard<std::mutex> lk(g_volumeMu);
    Copy(t->pTarget->VolumeName, t->VolumeName, sizeof t->pTarget->VolumeName);
}

void VolumeFromTarget(OSIO_MCBTarget* t)
{
    std::lock_guard<std::mutex> lk(g_volumeMu);
    Copy(t->VolumeName, t->pTarget->VolumeName, sizeof t->VolumeName);
}

bool IsDisk(char deviceType)
{
    return deviceType == '1' || deviceType == '2' || deviceType == '3';
}

bool IsJukebox(const OSIO_MCBTarget* t)
{
    return t->DeviceType == 'B';
}

uint32_t RsmResult(int16_t code)
{
    return 0xE0010000u | static_cast<uint16_t>(code);
}

// The removable storage call a rule needs; 9449 when the service does not
// offer it (a CD or jukebox path comes from the service, so it should).
template <class Fn>
Fn RsmCall(OSIO_Object* pObj, ENV_ThrdDesc* pThd, Fn RSM_PubFunc::*entry, const char* name, const char* file)
{
    RSM_PubFunc* rsm = DalRsmActive();
    Fn fn = rsm ? rsm->*entry : nullptr;
    if (!fn) {
        char text[128];
        envgfloc()->EnvASPFmtBuf(text, sizeof text, "Removable storage call %s not available", name);
        OSIO_HandleError3(pObj, pThd, 9449, 9449, file, text, "OSIO_RunRules");
    }
    return fn;
}

template <class Fn>
Fn Callback(int slot)
{
    DalDescBlk* d = DalAnchor();
    return d ? reinterpret_cast<Fn>(DalLclCallback(d, slot)) : nullptr;
}

// Slots 1, 3 and 4: a new medium for a full removable disk.
typedef int16_t (*MountNewFn)(void* pArg, int32_t bSecondary, const char* drive, int32_t deviceType, int32_t state,
                              char* label);
typedef int16_t (*NewMediumFn)(void* pArg, int32_t bSecondary, const char* drive, int32_t deviceType, int32_t state,
                               int32_t segNum, char* label);
typedef int16_t (*ChangeMediumFn)(void* pArg, int32_t bSecondary, const char* drive, int32_t deviceType,
                                  int32_t state, char* label);
constexpr int kSlotMountNew = 1;
constexpr int kSlotNewMedium = 3;
constexpr int kSlotChangeMedium = 4;

void Status(OSIO_Object* pObj, int32_t bSecondary, int32_t kind, int32_t phase, int32_t ok, int32_t segNum,
            const char* text)
{
    if (auto status = Callback<DalStatusCallback>(DAL_CB_STATUS))
        status(pObj->pArg, bSecondary, kind, phase, ok, segNum, text);
}

// The target as the MCB keeps it, and the name of this segment on it. A
// jukebox path loses its volume here: the volume rule puts the chosen one in.
uint32_t CopyParmsToMCB(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_MCB* pMcb, OSIO_MCBTarget* t,
                        OSIO_TargetPB* pTarget, OSIO_MEList* pMEL, int32_t bSecondary)
{
    t->pMEL = pMEL;
    t->pTarget = pTarget;
    t->bSecondary = bSecondary;
    t->WriteOption = pTarget->WriteOption;
    t->bCloseFullVolume = pTarget->bCloseFullVolume;
    t->bCloseLastVolume = pTarget->bCloseLastVolume;
    t->bVerify = pTarget->bVerify;
    t->MasterOption = pTarget->MasterOption;
    uint32_t r = OSIO_GetDeviceType(pObj, pThd, pTarget->PathName, 0, 0, bSecondary, &t->DeviceType, &t->DeviceClass);
    if (r != 0)
        return r;
    const OSIO_TapeParms* tape = pTarget->pTapeParms;
    int32_t dc = t->DeviceClass;
    if (pTarget->bTapeBackup && tape && tape->Product && (dc == 1 || dc == 2 || dc == 5)) {
        t->TapeBackupProduct = static_cast<int32_t>(tape->Product);
        t->TapeParms = *tape;
        Copy(t->StorageProfileName, pTarget->pStorageProfileName, sizeof t->StorageProfileName);
    }
    char path[OSIO_PATH_MAX];
    Copy(path, pTarget->PathName, sizeof path);
    if (IsJukebox(t)) {
        char device[OSIO_PATH_MAX], volume[OSIO_PATH_MAX], dir[OSIO_PATH_MAX], file[OSIO_PATH_MAX];
        if ((r = OSIO_SplitJukeboxPath(pObj, pThd, pTarget->PathName, device, volume, dir, file)) != 0 ||
            (r = OSIO_ComposePath(pObj, pThd, path, device, dir, file)) != 0)
            return r;
        if (volume[0] && std::strcmp(volume, "?") != 0) {
            std::lock_guard<std::mutex> lk(g_volumeMu);
            Copy(pTarget->VolumeName, volume, sizeof pTarget->VolumeName);
        }
    }
    VolumeFromTarget(t);
    Copy(t->MediaSetName, pTarget->MediaSetName, sizeof t->MediaSetName);
    t->bFixedVolume = pTarget->bFixedVolume;
    if (std::strlen(path) >= sizeof t->PathName) {
        OSIO_HandleError3(pObj, pThd, 9442, 9442, path, "Validation of Filename Length", "OSIO_SetupForMastering");
        return OSIO_RC_RECORDED;
    }
    Copy(t->PathName, path, sizeof t->PathName);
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

// ---- disk volumes -------------------------------------------------------------------------

uint32_t RecordNoSpace(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_MCBTarget* t, const char* label, int64_t needed,
                       int64_t avail, const char* func)
{
    char text[128];
    envgfloc()->EnvASPFmtBuf(text, sizeof text, "Space allocation on volume %s (needed %d - available %d)", label,
                             static_cast<int>(needed), static_cast<int>(avail));
    OSIO_HandleError3(pObj, pThd, 9445, 9445, t->SegFileName, text, func);
    OSIO_ReportVolume(pObj, pThd, label);
    return OSIO_RC_RECORDED;
}

// The room on the volume of the segment's file: a removable disk's as the
// removable storage service reports it, when it does.
uint32_t DiskRoom(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_MCBTarget* t, int64_t* avail, int64_t* total)
{
    RSM_PubFunc* rsm = DalRsmActive();
    if (t->DeviceClass == 2 && rsm && rsm->RSM_GET_FREE_SPACE &&
        rsm->RSM_GET_FREE_SPACE(t->SegFileName, t->VolumeName, avail, total) == 0)
        return 0;
    return OSIO_GetDiskFreeSpace(pObj, pThd, t->SegFileName, "OSIO_RuleDetermineDiskVolume", avail, total);
}

// A full removable disk: the caller's callbacks may provide a new medium.
// 0 a new one is in, 1 none (the space is insufficient), else a failure.
uint32_t AskForMedium(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_MCB* pMcb, OSIO_MCBTarget* t, bool noMedium,
                      char* label, size_t labelSize)
{
    auto mountNew = Callback<MountNewFn>(kSlotMountNew);
    auto newMedium = Callback<NewMediumFn>(kSlotNewMedium);
    auto change = Callback<ChangeMediumFn>(kSlotChangeMedium);
    if (!mountNew || !newMedium || !change)
        return 1;
    char fsName[34];
    OSIO_GetVolumeInformation(pObj, pThd, t->SegFileName, label, static_cast<uint32_t>(labelSize), fsName,
                              sizeof fsName);
    int32_t state = noMedium ? 1 : 6;
    if (!noMedium)
        change(pObj->pArg, t->bSecondary, t->SegFileName, '3', 6, label);
    if (newMedium(pObj->pArg, t->bSecondary, t->SegFileName, '3', state, pMcb->SegmentNumber, label) != 0)
        return 1;
    if (mountNew(pObj->pArg, t->bSecondary, t->SegFileName, '3', state, label) != 0) {
        OSIO_HandleError3(pObj, pThd, 9446, 9446, t->SegFileName, "Mount New", "OSIO_RuleDetermineDiskVolume");
        return 0xE00124E6u;
    }
    return 0;
}

// Room enough on the volume of the segment's file; in the open rules the
// room also bounds the segment sizes.
uint32_t RuleDetermineDiskVolume(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_MCB* pMcb, OSIO_MCBTarget* t)
{
    const char* func = "OSIO_RuleDetermineDiskVolume";
    int64_t minimum = 32 * static_cast<int64_t>(pObj->BlockSize);
    if (OSIO_BuildDirectory(pObj, pThd, t->SegFileName, func) != 0)
        return OSIO_RC_RECORDED;
    bool opening = pMcb->FileSize == 0;
    bool mounted = false;
    char label[33] = "";
    int64_t avail = 0, total = 0;
    for (;;) {
        uint32_t r = DiskRoom(pObj, pThd, t, &avail, &total);
        if (r != 0)
            return r;
        bool noMedium = t->DeviceClass == 2 && avail == -1;
        if (noMedium)
            avail = 0;
        bool enough = opening ? avail > minimum : pMcb->FileSize <= avail && avail > minimum;
        if (enough)
            break;
        if (t->DeviceClass != 2 || (r = AskForMedium(pObj, pThd, pMcb, t, noMedium, label, sizeof label)) == 1)
            return RecordNoSpace(pObj, pThd, t, label[0] ? label : t->VolumeName, opening ? minimum : pMcb->FileSize,
                                 avail, func);
        if (r != 0)
            return r;
        mounted = true;
    }
    if (label[0] || mounted)
        Copy(t->VolumeName, label, sizeof t->VolumeName);
    if (opening)
        OSIO_SetSegmentSizes(pObj, pThd, pMcb, t, avail, total);
    if (t->DeviceClass == 2) {
        OsioCall c;
        OSIO_Enter(c, pThd, kModule, func);
        if (KqtTrcLevelOn(&c.Frame, 17))
            KqtTrc(&c.Frame, c.Site, "SL17", __LINE__, "For removable, volume = %s, freespace = %u, segment size = %u",
                   t->VolumeName, static_cast<unsigned>(avail), static_cast<unsigned>(pMcb->SegmentSizeLimit));
        OSIO_Leave(c, 0, __LINE__);
    }
    if (mounted)
        return OSIO_SetVolumeLabel(pObj, pThd, t->SegFileName, label);
    return 0;
}

// ---- CD and jukebox volumes ---------------------------------------------------------------

// Why a copy on a volume (a CD master, a jukebox copy) may not take `path`:
// only nothing or a file of the user's own there (which the copy's rename
// replaces once whole); another user's file, a link or a folder is
// refused, for the superuser too.
uint32_t RefuseVolumeName(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* path, const char* func)
{
    std::string why = DalReplaceProblem(AT_FDCWD, path, DalReplace::Own);   // the copy's own commit rule
    if (why.empty())
        return 0;
    why = std::string("Volume: ") + path + " " + why + " (nothing written): remove it or write elsewhere";
    OSIO_SetError(pObj, pThd, OSIOERR_SUBCOMP_OSIO, 9458, 9458, 0, func, path, why.c_str());
    return OSIO_RC_RECORDED;
}

// The same for every name the output `last` (its own name on the volume)
// may take there: its name and each of its segments' that the folder
// holds. Checked before a copy is made, so that a write refused by a name
// its later segments take leaves no copy of its first ones.
uint32_t RefuseVolumeNames(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const std::string& last, const char* func)
{
    uint32_t r = RefuseVolumeName(pObj, pThd, last.c_str(), func);
    DIR* d = r == 0 ? opendir(DalDirOf(last).c_str()) : nullptr;
    const std::string file = DalBaseOf(last), dir = last.substr(0, last.size() - file.size());
    while (const dirent* e = d ? readdir(d) : nullptr)
        if (DalSegmentNameOf(e->d_name, file) && (r = RefuseVolumeName(pObj, pThd, (dir + e->d_name).c_str(), func)) != 0)
            break;
    if (d)
        closedir(d);
    return r;
}

// The jukebox path with the volume put in; a file of the user's own of
// that name on the volume is replaced by the segment's copy.
uint32_t PathWithVolume(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* path, const char* volume, char* out,
                        size_t size)
{
    char full[OSIO_PATH_MAX];
    uint32_t r = OSIO_InsertVolumeInJukeboxPath(pObj, pThd, full, path, volume);
    if (r != 0)
        return r;
    if (std::strlen(full) >= size) {
        OSIO_HandleError3(pObj, pThd, 9442, 9442, full, "Validation of Filename Length",
                          "OSIO_CreatePathWithVolumeForJukebox");
        return OSIO_RC_RECORDED;
    }
    Copy(out, full, size);
    return RefuseVolumeName(pObj, pThd, out, "OSIO_CreatePathWithVolumeForJukebox");
}

uint32_t RuleDetermineCDVolume(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_MCB* pMcb, OSIO_MCBTarget* t)
{
    auto cdVolume = RsmCall(pObj, pThd, &RSM_PubFunc::RSM_CD_VOLUME, "RSM_CD_VOLUME", t->SegFileName);
    if (!cdVolume)
        return OSIO_RC_RECORDED;
    char volume[33];
    Copy(volume, t->VolumeName, sizeof volume);
    uint64_t request = static_cast<uint64_t>(std::max<int64_t>(32768, pMcb->FileSize));
    RSM_CdRec rec{};
    int16_t rc = cdVolume(t->SegFileName, static_cast<uint32_t>(request), static_cast<uint32_t>(request >> 32), 0,
                          t->bCloseFullVolume, pMcb->SegmentNumber, t->VolumeName, volume, &rec, pObj->pArg,
                          t->bSecondary);
    if (rc != 0)
        return RsmResult(rc);
    Copy(t->VolumeName, volume, sizeof t->VolumeName);
    VolumeToTarget(t);
    // The master goes to the segment's name and, last, to the output's own:
    // anything there but a file of the user's own refuses the write before
    // a copy is made.
    const char* func = "OSIO_RuleDetermineCDVolume";
    if (uint32_t r = RefuseVolumeNames(pObj, pThd, t->PathName, func); r != 0)
        return r;
    int64_t sector = rec.Word[4];
    int64_t first = static_cast<int64_t>(rec.Word[2]) * sector;
    int64_t later = sector * (static_cast<int64_t>(rec.Word[3]) - kCdSectorsReserved);
    if (pMcb->FileSize == 0)
        OSIO_SetSegmentSizes(pObj, pThd, pMcb, t, first, later);
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_RuleDetermineCDVolume");
    if (KqtTrcLevelOn(&c.Frame, 17))
        KqtTrc(&c.Frame, c.Site, "SL17", __LINE__, "For CD, volume = %s, free space = %u, max segment size = %u",
               t->VolumeName, static_cast<unsigned>(first), static_cast<unsigned>(pMcb->SegmentSizeLimit));
    return OSIO_Leave(c, 0, __LINE__);
}

struct JukeboxState {
    char Volume[33];
    char Previous[33];
    int64_t Free = 0;
    int64_t Size = 0;
    // The volumes given up for want of room, with the room each had: the
    // service handing one back means no volume it knows takes the segment.
    std::vector<std::pair<std::string, int64_t>> Full;
};

// One look at the named volume: 0 settled, 1 a new volume is needed, 2 the
// volume fits but was not fixed, else a failure.
uint32_t CheckJukeboxVolume(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_MCB* pMcb, OSIO_MCBTarget* t,
                            JukeboxState& s, RSM_PubFunc* rsm)
{
    int16_t rc = rsm->RSM_GET_FREE_SPACE(t->SegFileName, s.Volume, &s.Free, &s.Size);
    s.Size -= kJukeboxReserve;
    if (rc == RSM_VOLUME_MISSING) {
        if (t->bFixedVolume) {
            OSIO_ReportVolume(pObj, pThd, s.Volume);
            OSIO_HandleError3(pObj, pThd, RSM_VOLUME_MISSING, RSM_VOLUME_MISSING, t->SegFileName,
                              "Jukebox volume does not exist", "OSIO_RuleDetermineJukeboxVolume");
            return OSIO_RC_RECORDED;
        }
        return 1;
    }
    if (rc != 0)
        return RsmResult(rc);
    auto giveUp = [&] {
        s.Full.emplace_back(s.Volume, s.Free);
        Copy(s.Previous, s.Volume, sizeof s.Previous);
        s.Volume[0] = '\0';
        t->bFixedVolume = 0;
        return 1u;
    };
    if (pMcb->FileSize == 0) {
        t->bFixedVolume = 1;
        if (s.Free < 32768)
            return giveUp();
        OSIO_SetSegmentSizes(pObj, pThd, pMcb, t, s.Free, s.Size);
        return 0;
    }
    if (pMcb->FileSize <= s.Free)
        return t->bFixedVolume ? 0 : 2;
    if (t->bCloseFullVolume) {
        rc = rsm->RSM_FLUSH_FILE(t->SegFileName, s.Volume, t->WriteOption, pMcb->SegmentNumber, 1, 0x3FFFFFFF,
                                 pObj->pArg, t->bSecondary);
        if (rc != 0)
            return RsmResult(rc);
    }
    return giveUp();
}

// The leftovers of killed writes of the output `last` (a path on one
// volume) on every volume of its jukebox: each a real folder of the user's
// own (never through a link, never another user's), the same rule as for
// any output's folder.
void RemoveLeftoversOnVolumes(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* last)
{
    char device[OSIO_PATH_MAX], dir[OSIO_PATH_MAX], file[OSIO_PATH_MAX];
    if (OSIO_SplitJukeboxPath(pObj, pThd, last, device, nullptr, dir, file) != 0 || !device[0])
        return;
    DIR* d = opendir(device);
    while (const dirent* e = d ? readdir(d) : nullptr) {
        struct stat st {};
        if (e->d_name[0] == '.' || fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
            continue;
        DalRemoveLeftoverTemps(std::string(device) + e->d_name + "/" + dir + file, pObj->TempTag);
    }
    if (d)
        closedir(d);
}

uint32_t RuleDetermineJukeboxVolume(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_MCB* pMcb, OSIO_MCBTarget* t)
{
    const char* func = "OSIO_RuleDetermineJukeboxVolume";
    if (!RsmCall(pObj, pThd, &RSM_PubFunc::RSM_GET_FREE_SPACE, "RSM_GET_FREE_SPACE", t->SegFileName) ||
        !RsmCall(pObj, pThd, &RSM_PubFunc::RSM_JUKEBOX_VOLUME, "RSM_JUKEBOX_VOLUME", t->SegFileName) ||
        !RsmCall(pObj, pThd, &RSM_PubFunc::RSM_FLUSH_FILE, "RSM_FLUSH_FILE", t->SegFileName))
        return OSIO_RC_RECORDED;
    RSM_PubFunc* rsm = DalRsmActive();
    JukeboxState s;
    Copy(s.Volume, t->VolumeName, sizeof s.Volume);
    Copy(s.Previous, t->VolumeName, sizeof s.Previous);
    for (;;) {
        uint32_t look = 2;
        if (s.Volume[0] && (look = CheckJukeboxVolume(pObj, pThd, pMcb, t, s, rsm)) == 0)
            break;
        if (look > 2)
            return look;
        int32_t mode = look == 2 ? 2 : s.Free == 0 ? 4 : 6;
        char chosen[33] = "";
        int16_t rc = rsm->RSM_JUKEBOX_VOLUME(t->SegFileName, t->MediaSetName, t->WriteOption, pMcb->SegmentNumber,
                                             s.Volume, s.Previous, mode, pObj->pArg, t->bSecondary, chosen);
        if (rc != 0)
            return RsmResult(rc);
        for (const auto& [full, room] : s.Full)
            if (strcasecmp(full.c_str(), chosen) == 0)
                return RecordNoSpace(pObj, pThd, t, chosen, std::max<int64_t>(32768, pMcb->FileSize), room, func);
        Copy(s.Volume, chosen, sizeof s.Volume);
        Copy(t->VolumeName, chosen, sizeof t->VolumeName);
        VolumeToTarget(t);
        t->bFixedVolume = 1;
    }
    for (char* p = s.Volume; *p; ++p)
        *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    Copy(t->VolumeName, s.Volume, sizeof t->VolumeName);
    {
        OsioCall c;
        OSIO_Enter(c, pThd, kModule, func);
        if (KqtTrcLevelOn(&c.Frame, 17))
            KqtTrc(&c.Frame, c.Site, "SL17", __LINE__, "For jukebox, volume = %s, freespace = %u, segment size = %u",
                   s.Volume, static_cast<unsigned>(s.Free), static_cast<unsigned>(pMcb->SegmentSizeLimit));
        OSIO_Leave(c, 0, __LINE__);
    }
    // The output's own name on the volume (its last segment's) is checked
    // as the segment's is, before a copy is made.
    char last[OSIO_PATH_MAX];
    uint32_t r = PathWithVolume(pObj, pThd, t->PathName, s.Volume, last, sizeof last);
    if (r == 0)
        r = RefuseVolumeNames(pObj, pThd, last, func);
    // What killed writes of this output left under their temporary names
    // goes, as on a disk target at the open: on every volume of the
    // jukebox, since a killed write's segments may lie on volumes this one
    // never chooses.
    if (r == 0 && pMcb->SegmentNumber == 0)
        RemoveLeftoversOnVolumes(pObj, pThd, last);
    if (r == 0)
        DalRemoveLeftoverTemps(last, pObj->TempTag);
    Copy(t->JukeboxPath, t->SegFileName, sizeof t->JukeboxPath);
    if (r == 0)
        r = PathWithVolume(pObj, pThd, t->JukeboxPath, s.Volume, t->SegFileName, sizeof t->SegFileName);
    if (r != 0)
        return r;
    if (OSIO_BuildDirectory(pObj, pThd, t->SegFileName, func) != 0)
        return OSIO_RC_RECORDED;
    VolumeToTarget(t);
    return 0;
}

// ---- where the segment is written ----------------------------------------------------------

// Creates a segment's temporary file, which this output alone writes: a
// file or a link already at that name (planted, dangling) is refused,
// never written through. It is its owner's alone (0600) until the commit
// gives it its final mode, once every byte is written. The file is noted:
// every later open of the name must find this file there.
uint32_t CreateTemporary(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* temp, const char* func)
{
    DalFileStep step;
    int fd = open(temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, DAL_PRIVATE_MODE);
    if (fd < 0) {
        OSIO_HandleError2(pObj, pThd, 9402, 9402, temp, "CreateFile", func);
        return OSIO_RC_RECORDED;
    }
    OSIO_NoteTemporary(temp, fd);
    close(fd);
    return 0;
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
    if ((r = CreateTemporary(pObj, pThd, temp, func)) != 0)
        return r;
    Copy(pMcb->SourcePath, temp, sizeof pMcb->SourcePath);
    return 0;
}

// A staging file of the segment's own in the temporary directory, created
// here (exclusively, readable by its owner only) with the prefix "KQT".
uint32_t RuleCreateTempFilename(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_MCB* pMcb, OSIO_MCBTarget*)
{
    const char* func = "OSIO_RuleCreateFile";
    char dir[DAL_FILENAME_MAX] = "";
    if (DalDescBlk* d = DalAnchor())
        DalLclTempDir(d, dir);
    if (!dir[0]) {
        const char* env = std::getenv("TMPDIR");
        Copy(dir, env && *env ? env : "/tmp", sizeof dir);
    }
    size_t n = std::strlen(dir);
    while (n > 1 && dir[n - 1] == '/')
        dir[--n] = '\0';
    char name[OSIO_PATH_MAX + 32];
    int len = std::snprintf(name, sizeof name, "%s/KQTXXXXXX.tmp", dir);
    if (len < 0 || static_cast<size_t>(len) >= sizeof pMcb->SourcePath) {
        OSIO_HandleError2(pObj, pThd, 9440, 9440, dir, "GetTempPath", func);
        return OSIO_RC_RECORDED;
    }
    int fd = mkostemps(name, 4, O_CLOEXEC);
    if (fd < 0) {
        OSIO_HandleError2(pObj, pThd, 9441, 9441, dir, "GetTempFileName", func);
        return OSIO_RC_RECORDED;
    }
    OSIO_NoteTemporary(name, fd);
    close(fd);
    Copy(pMcb->SourcePath, name, sizeof pMcb->SourcePath);
    pMcb->bTempSource = 1;
    return 0;
}

uint32_t RuleDeleteFile(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_MCB* pMcb, OSIO_MCBTarget*)
{
    return OSIO_DeleteFile(pObj, pThd, pMcb->SourcePath);
}

// ---- completion and final names ------------------------------------------------------------

// A name the commit renames onto (`named`: the output's own, which the
// caller gave) that holds what this write may not replace: another user's
// file or link at a segment's or the record's name, or anything there the
// writer could not rename over half way through.
uint32_t RefuseForeignName(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const std::string& path, bool named,
                           const char* func)
{
    std::string why = DalRenameOntoRefusedPath(path, named);
    if (why.empty())
        return 0;
    why = "Commit: " + path + " " + why + " (nothing renamed, the old file stands): remove it or write elsewhere";
    OSIO_SetError(pObj, pThd, OSIOERR_SUBCOMP_OSIO, 9458, 9458, 0, func, path.c_str(), why.c_str());
    return OSIO_RC_RECORDED;
}

// The names a target's files take at the commit, whatever its kind: a
// name that holds no regular file, or one of another user's, is refused
// before anything is renamed.
uint32_t CheckFinalNames(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_MCBTarget* t)
{
    const char* func = "OSIO_RuleCompleteSegment";
    uint32_t r;
    for (OSIO_ManifestEntry* e = t->pMEL->pFirst; e; e = e->pNext) {
        char name[OSIO_PATH_MAX];
        if ((r = OSIO_EntryFinalName(pObj, pThd, e, name, sizeof name)) != 0 ||
            (r = OSIO_RefuseSpecialFile(pObj, pThd, name, func)) != 0 ||
            (r = RefuseForeignName(pObj, pThd, name, std::strcmp(name, t->SegFileName) == 0, func)) != 0)
            return r;
    }
    if ((r = OSIO_RefuseSpecialFile(pObj, pThd, t->SegFileName, func)) != 0 ||
        (r = RefuseForeignName(pObj, pThd, t->SegFileName, std::strcmp(t->SegFileName, t->PathName) == 0, func)) != 0)
        return r;
    return RefuseForeignName(pObj, pThd, DalCommitRecordOf(t->SegFileName), false, func);
}

// Whether the segment is being written under the temporary name of its
// own segment name on this target.
bool WrittenInPlace(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const OSIO_MCB* pMcb, const OSIO_MCBTarget* t)
{
    char temp[OSIO_PATH_MAX];
    return OSIO_TempSegmentName(pObj, pThd, t->SegFileName, temp, sizeof temp) == 0 &&
           std::strcmp(temp, pMcb->SourcePath) == 0;
}

// Where the segment's bytes lie on a target now: every target's segments
// keep their temporary names until the commit.
uint32_t FileOnTarget(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const OSIO_MCB* pMcb, const OSIO_MCBTarget* t,
                      char* out, size_t size)
{
    if (!pMcb->bCommitted)
        return OSIO_TempSegmentName(pObj, pThd, t->SegFileName, out, size);
    Copy(out, t->SegFileName, size);
    return 0;
}

// The remote name of the device part of a path, as the removable storage
// service splits it; empty when it does not.
void ServerShare(const char* path, char* out, size_t size, int16_t* specLength)
{
    out[0] = '\0';
    RSM_PubFunc* rsm = DalRsmActive();
    char remote[RSM_NAME_MAX] = "";
    int32_t length = 0;
    if (rsm && rsm->RSM_SPLIT_PATH && rsm->RSM_SPLIT_PATH(path, &length, remote) == 0) {
        Copy(out, remote, size);
        *specLength = static_cast<int16_t>(length);
    }
}

// The segment is finished for this target: its manifest entry goes into the
// target's list, and the last segment carries the target's manifest (the
// commit rule gives the segments their names).
uint32_t RuleCompleteSegment(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_MCB* pMcb, OSIO_MCBTarget* t)
{
    bool inPlace = false;
    uint32_t r;
    if (pMcb->bLast) {
        inPlace = WrittenInPlace(pObj, pThd, pMcb, t);
        if (IsJukebox(t)) {
            Copy(t->JukeboxPath, t->PathName, sizeof t->JukeboxPath);
            if ((r = PathWithVolume(pObj, pThd, t->JukeboxPath, t->VolumeName, t->SegFileName,
                                    sizeof t->SegFileName)) != 0)
                return r;
        } else {
            Copy(t->SegFileName, t->PathName, sizeof t->SegFileName);
        }
    }
    char share[RSM_NAME_MAX];
    OSIO_ManifestEntry me{};
    me.SegmentNumber = static_cast<int16_t>(pMcb->SegmentNumber);
    me.DeviceType = t->DeviceType;
    me.NumberOfBlocks = pMcb->FAB.PrimaryBlocks;
    me.pFileName = IsJukebox(t) ? t->JukeboxPath : t->SegFileName;
    me.pVolumeName = t->VolumeName;
    ServerShare(me.pFileName, share, sizeof share, &me.DeviceSpecifierLength);
    me.pServerShareName = share;
    me.pAltTapeId = t->AltTapeId;
    r = OSIO_FinishOutputFileSegment(pObj, pThd, pMcb->bReopen, pMcb->bRewriteHeader, t->bSecondary, &pMcb->FAB,
                                     pMcb->bLast, &me, t->pMEL, pMcb->hHeapIn, t->TapeBackupProduct,
                                     t->StorageProfileName, t->ppManifest);
    if (!IsDisk(t->DeviceType))
        Status(pObj, t->bSecondary, 8, 3, r == 0, pMcb->SegmentNumber, t->VolumeName);
    if (r != 0)
        return r;
    if (pMcb->bLast && inPlace && (r = CheckFinalNames(pObj, pThd, t)) != 0)
        return r;
    if (!pMcb->bReopen) {
        int32_t exists = 0, dir = 0;
        OSIO_FileExists(pObj, pThd, pMcb->SourcePath, &exists, &dir, &pMcb->FileSize);
        pMcb->bReopen = 1;
    }
    return 0;
}

// ---- the commit ------------------------------------------------------------------------------

// A test's pause in the commit: at step "DalTestCommitPause" (-2 after
// the names are checked, before they are claimed; 0 before the record, -1
// after its first copy, 1 after every copy, then one a rename,
// the removal of old segments and the record's removal) the commit
// creates the file "DalTestCommitMarker" and waits until it is gone; a
// test kills the process there.
bool CommitPause(int step)
{
    char value[OSIO_PATH_MAX] = {};
    uint32_t type = 0, length = 16;
    envgfloc()->EnvGetRegKey(KQT_REG_ENV_SECTION, "SPECIALPROCESSING", "DalTestCommitPause", &type, value, &length);
    if (!value[0] || std::atoi(value) != step)
        return true;
    length = sizeof value;
    std::memset(value, 0, sizeof value);
    envgfloc()->EnvGetRegKey(KQT_REG_ENV_SECTION, "SPECIALPROCESSING", "DalTestCommitMarker", &type, value, &length);
    value[sizeof value - 1] = '\0';
    if (value[0])
        DalPauseAtMarker(value, "");
    return true;
}

// The old segments of a rewritten output that the new one does not name:
// those after its new count up to the old last segment's number, each
// only when its header carries the old file's GUID.
void OldSegments(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const OSIO_MCBTarget* t, int32_t newCount, DalCommit* out)
{
    char block[1024];
    if (!DalSegmentBlock(t->SegFileName, true, block))
        return;
    std::string guid = DalSegmentGuid(block);
    int oldLast = DalSegmentNumber(block);
    for (int32_t n = newCount - 1; n < oldLast && n < 1000; ++n) {
        char name[OSIO_PATH_MAX];
        if (OSIO_CreateSegmentFileName(pObj, pThd, t->SegFileName, n, name) == 0 && DalSegmentBlock(name, false, block) &&
            DalSegmentGuid(block) == guid) {
            out->Removals.push_back(name);
            out->Identities.push_back(guid);
        }
    }
}

// Whether the temporary `temp` is still the file this write created there
// (never a link or another file put in its place): its device and inode
// into `id`; its bytes whole, it takes its final `mode` through the
// descriptor that checked it: that of the file it replaces (`old`, its
// lstat; nullptr: none), with its group, as every output does.
uint32_t ClaimTemporary(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* temp, const struct stat* old,
                       DalFileId* id)
{
    int fd = OSIO_OpenNotedTemporary(temp, O_RDONLY);
    struct stat st {};
    bool ok = fd >= 0 && fstat(fd, &st) == 0 && DalTakeFinalMode(fd, old);
    *id = DalFileId{st.st_dev, st.st_ino};
    if (fd >= 0)
        close(fd);
    if (ok)
        return 0;
    OSIO_SetError(pObj, pThd, OSIOERR_SUBCOMP_OSIO, 9458, 9458, 0, "OSIO_RuleCommitOutput", temp,
                  "Commit: a temporary segment file is not the one this write made (nothing renamed)");
    return OSIO_RC_RECORDED;
}

// A target's part of the commit, whatever its kind (disk, removable disk,
// jukebox volume, CD): its temporaries and their names, in segment order
// (the last segment, which carries the manifest, last), the old segments
// that go, and its copies of the record: one beside the output's name in
// every folder its segments take (a jukebox output that filled a volume
// goes on on another), the output's own last. The temporaries take
// the permission bits of the file they replace where that is the writer's
// own regular file (a link, or another user's file, lends nothing), else
// the creator's default. The
// last segment written in place lies under the temporary of its segment
// name (`SourcePath`).
uint32_t CommitTarget(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const OSIO_MCB* pMcb, OSIO_MCBTarget* t,
                      DalCommit* commit)
{
    uint32_t r = CheckFinalNames(pObj, pThd, t);
    if (r != 0)
        return r;
    char segName[OSIO_PATH_MAX], inPlace[OSIO_PATH_MAX];
    if ((r = OSIO_CreateSegmentFileName(pObj, pThd, t->SegFileName, pMcb->SegmentNumber, segName)) != 0 ||
        (r = OSIO_TempSegmentName(pObj, pThd, segName, inPlace, sizeof inPlace)) != 0)
        return r;
    bool lastInPlace = !pMcb->bTempSource && std::strcmp(inPlace, pMcb->SourcePath) == 0;
    struct stat old {};
    const struct stat* replaced = lstat(t->SegFileName, &old) == 0 ? &old : nullptr;
    const std::string own = t->SegFileName, ownDir = DalDirOf(own);
    std::vector<std::string> records;
    int32_t count = 0;
    for (OSIO_ManifestEntry* e = t->pMEL->pFirst; e; e = e->pNext, ++count) {
        char name[OSIO_PATH_MAX], temp[OSIO_PATH_MAX];
        if ((r = OSIO_EntryFinalName(pObj, pThd, e, name, sizeof name)) != 0 ||
            (r = OSIO_TempSegmentName(pObj, pThd, name, temp, sizeof temp)) != 0)
            return r;
        if (!e->pNext && lastInPlace)
            Copy(temp, pMcb->SourcePath, sizeof temp);
        DalFileId id;
        if ((r = ClaimTemporary(pObj, pThd, temp, replaced, &id)) != 0)
            return r;
        commit->Renames.emplace_back(temp, name);
        commit->Files.push_back(id);
        std::string record = DalCommitRecordOf(DalDirOf(name) + "/" + DalBaseOf(own));
        if (DalDirOf(name) != ownDir && std::find(records.begin(), records.end(), record) == records.end())
            records.push_back(record);
    }
    OldSegments(pObj, pThd, t, count, commit);
    records.push_back(DalCommitRecordOf(own));
    commit->Records.insert(commit->Records.end(), records.begin(), records.end());
    return 0;
}

// The last segment's commit, once every segment of every target is
// written: the record beside each target's output, then the renames
// (target 1 first), the old segments the new file does not name, and the
// records. From the record on the new output stands: a failure after it
// leaves the record for the next open to finish, and nothing of the new
// output is deleted.
uint32_t RuleCommitOutput(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_MCB* pMcb, OSIO_MCBTarget*)
{
    const char* func = "OSIO_RuleCommitOutput";
    if (!pMcb->bLast)
        return 0;
    DalCommit commit;
    uint32_t r;
    for (int i = 0; i < (pMcb->bSecondTarget ? 2 : 1); ++i) {
        if ((r = CommitTarget(pObj, pThd, pMcb, &pMcb->Target[i], &commit)) != 0)
            return r;
    }
    if (commit.Renames.empty())
        return 0;
    // Every temporary is there before the record names it: a commit never
    // starts that could not end in the whole new file.
    for (const auto& [temp, name] : commit.Renames) {
        struct stat st {};
        if (lstat(temp.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            OSIO_SetError(pObj, pThd, OSIOERR_SUBCOMP_OSIO, 9458, 9458, 0, func, temp.c_str(),
                          "Commit: a temporary segment file is missing (nothing renamed)");
            return OSIO_RC_RECORDED;
        }
    }
    // Checked as a roll forward checks it, before anything is written: the
    // folders are opened once here, and every step goes through them.
    DalCommitPlan plan;
    std::string why;
    if (!DalCommitPlanOf(commit, "", nullptr, &plan, &why)) {
        OSIO_SetError(pObj, pThd, OSIOERR_SUBCOMP_OSIO, 9458, 9458, 0, func, commit.Records[0].c_str(),
                      ("Commit: " + why + " (nothing renamed)").c_str());
        return OSIO_RC_RECORDED;
    }
    // Every free name the renames take is held from here on: nobody can
    // take one before its rename.
    bool written;
    DalClaimsHeld claims;
    CommitPause(-2);
    {
        DalFileStep step;
        written = DalCommitClaim(&commit, &claims, &why);
    }
    if (!written) {
        OSIO_SetError(pObj, pThd, OSIOERR_SUBCOMP_OSIO, 9458, 9458, 0, func, commit.Records[0].c_str(),
                      ("Commit: " + why).c_str());
        return OSIO_RC_RECORDED;
    }
    CommitPause(0);
    {
        // All the record's copies or none, as an interrupt sees them.
        DalFileStep step;
        written = DalCommitWrite(commit, pObj->TempTag, &why, [](size_t copy) {
            if (copy == 0)
                CommitPause(-1);
        });
        if (!written)
            DalCommitRelease(&commit, &claims);
        claims.Forget();
    }
    if (!written) {
        OSIO_SetError(pObj, pThd, OSIOERR_SUBCOMP_OSIO, 9458, 9458, 0, "Commit record", commit.Records[0].c_str(),
                      why.c_str());
        return OSIO_RC_RECORDED;
    }
    pMcb->bCommitted = 1;
    CommitPause(1);
    DalCommitReport rep = DalCommitRun(plan, CommitPause);
    for (const auto& [temp, name] : commit.Renames)
        OSIO_ForgetTemporary(temp.c_str());
    for (const auto& [temp, name] : commit.Renames)
        if (std::strcmp(pMcb->SourcePath, temp.c_str()) == 0)
            Copy(pMcb->SourcePath, name.c_str(), sizeof pMcb->SourcePath);
    if (rep.Error.empty() && rep.Missing.empty())
        return 0;
    std::string text = rep.Error.empty() ? "Commit: missing " + rep.Missing[0] : "Commit: " + rep.Error;
    text += " (the commit record stays: the next open finishes the commit)";
    OSIO_SetError(pObj, pThd, OSIOERR_SUBCOMP_OSIO, 9458, 9458, 0, func, commit.Records[0].c_str(), text.c_str());
    return OSIO_RC_RECORDED;
}

// ---- copies, masters, flushes, archives -------------------------------------------------------

uint32_t RuleCopyFile(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_MCB* pMcb, OSIO_MCBTarget* t)
{
    int32_t kind = IsJukebox(t) ? 6 : 7;
    char text[600];
    envgfloc()->EnvASPFmtBuf(text, sizeof text, "Status: Beginning copy of staged file %s to %s", pMcb->SourcePath,
                             t->SegFileName);
    Status(pObj, t->bSecondary, kind, 1, 0, pMcb->SegmentNumber, text);
    // Every target (a disk, a jukebox volume) receives the segment under
    // its temporary name; the commit names them all.
    char dest[OSIO_PATH_MAX];
    uint32_t r = OSIO_TempSegmentName(pObj, pThd, t->SegFileName, dest, sizeof dest);
    if (r == 0)
        r = OSIO_RefuseSpecialFile(pObj, pThd, t->SegFileName, "OSIO_RuleCopyFile");
    if (r == 0)
        r = CreateTemporary(pObj, pThd, dest, "OSIO_RuleCopyFile");
    if (r == 0)
        r = OSIO_CopyFile(pObj, pThd, pMcb->SourcePath, dest, t->bSecondary, pMcb->SegmentNumber);
    envgfloc()->EnvASPFmtBuf(text, sizeof text, "Status: Copy of staged file to %s %s", t->SegFileName,
                             r == 0 ? "succeeded" : "failed");
    Status(pObj, t->bSecondary, kind, 2, r == 0, pMcb->SegmentNumber, text);
    if (r == 0 && pMcb->bLast)
        r = CheckFinalNames(pObj, pThd, t);
    return r;
}

uint32_t CompareJukeboxFiles(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_MCB* pMcb, OSIO_MCBTarget* t)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_CompareJukeboxFilesInMastering");
    char text[600];
    envgfloc()->EnvASPFmtBuf(text, sizeof text, "Status: Beginning compare of jukebox file %s to %s", pMcb->SourcePath,
                             t->SegFileName);
    Status(pObj, t->bSecondary, 6, 12, 0, pMcb->SegmentNumber, text);
    if (KqtTrcLevelOn(&c.Frame, 15))
        KqtTrc(&c.Frame, c.Site, "SL15", __LINE__, "Jukebox file verification for %s beginning", t->SegFileName);
    char copy[OSIO_PATH_MAX];
    uint32_t r = FileOnTarget(pObj, pThd, pMcb, t, copy, sizeof copy);
    if (r == 0)
        r = OSIO_CompareFiles(pObj, pThd, pMcb->SourcePath, copy, t->bSecondary, pMcb->SegmentNumber);
    envgfloc()->EnvASPFmtBuf(text, sizeof text, "Status: Compare of jukebox file %s %s", t->SegFileName,
                             r == 0 ? "succeeded" : "failed");
    Status(pObj, t->bSecondary, 6, 13, r == 0, pMcb->SegmentNumber, text);
    if (KqtTrcLevelOn(&c.Frame, 15))
        KqtTrc(&c.Frame, c.Site, "SL15", __LINE__, "Jukebox file verification for %s complete", t->SegFileName);
    return OSIO_Leave(c, r, __LINE__);
}

uint32_t RuleFlushFile(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_MCB* pMcb, OSIO_MCBTarget* t)
{
    auto flush = RsmCall(pObj, pThd, &RSM_PubFunc::RSM_FLUSH_FILE, "RSM_FLUSH_FILE", t->SegFileName);
    if (!flush)
        return OSIO_RC_RECORDED;
    bool closeVolume = pMcb->bLast && t->bCloseLastVolume;
    int16_t rc = flush(t->SegFileName, t->VolumeName, t->WriteOption, pMcb->SegmentNumber, closeVolume ? 1 : -1,
                       closeVolume ? 0x3FFFFFFF : -1, pObj->pArg, t->bSecondary);
    if (rc != 0)
        return RsmResult(rc);
    return t->bVerify ? CompareJukeboxFiles(pObj, pThd, pMcb, t) : 0;
}

// The master the service wrote at the temporary `temp` is noted as this
// write's own (a regular file of the user's, with one name: anything else
// there is refused and left alone), so that the commit renames it and a
// failure removes it. `last`: the target whose final names are checked
// now that its last segment is mastered.
uint32_t NoteMaster(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* temp, OSIO_MCBTarget* last)
{
    int fd = open(temp, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    bool own = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && st.st_nlink == 1;
    if (own)
        OSIO_NoteTemporary(temp, fd);
    if (fd >= 0)
        close(fd);
    if (!own) {
        OSIO_SetError(pObj, pThd, OSIOERR_SUBCOMP_OSIO, 9458, 9458, 0, "OSIO_RuleMasterFile", temp,
                      "Master: the file at the segment's temporary name is not the one this write made (nothing renamed)");
        return OSIO_RC_RECORDED;
    }
    return last ? CheckFinalNames(pObj, pThd, last) : 0;
}

uint32_t RuleMasterFile(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_MCB* pMcb, OSIO_MCBTarget* t)
{
    RSM_PubFunc* rsm = DalRsmActive();
    if (!RsmCall(pObj, pThd, &RSM_PubFunc::RSM_MASTER_OPEN, "RSM_MASTER_OPEN", t->SegFileName) ||
        !RsmCall(pObj, pThd, &RSM_PubFunc::RSM_MASTER_ADD, "RSM_MASTER_ADD", t->SegFileName) ||
        !RsmCall(pObj, pThd, &RSM_PubFunc::RSM_MASTER_WRITE, "RSM_MASTER_WRITE", t->SegFileName) ||
        !RsmCall(pObj, pThd, &RSM_PubFunc::RSM_MASTER_CLOSE, "RSM_MASTER_CLOSE", t->SegFileName))
        return OSIO_RC_RECORDED;
    int32_t closeVolume = 0;
    if (pMcb->bLast) {
        char other = pMcb->Target[1].DeviceType;
        bool firstOfTwo = pMcb->bSecondTarget && t == &pMcb->Target[0];
        closeVolume = firstOfTwo && other != '1' && other != '2' && other != 'B' && other != '3' ? 0 : 1;
    }
    bool closeLast = pMcb->bLast && t->bCloseLastVolume;
    uint64_t size = static_cast<uint64_t>(pMcb->FileSize);
    char volume[33];
    Copy(volume, t->VolumeName, sizeof volume);
    void* handle = nullptr;
    int16_t rc = rsm->RSM_MASTER_OPEN(t->SegFileName, static_cast<uint32_t>(size), static_cast<uint32_t>(size >> 32),
                                      t->bCloseFullVolume, pMcb->SegmentNumber, t->VolumeName, volume, pObj->pArg,
                                      t->bSecondary, pObj->pAbortFlag, &handle);
    if (rc != 0)
        return RsmResult(rc);
    Copy(t->VolumeName, volume, sizeof t->VolumeName);
    VolumeToTarget(t);
    // The master goes to the segment's temporary name on the CD, as every
    // target's copy does: the commit gives it its name.
    char temp[OSIO_PATH_MAX];
    if (uint32_t r = OSIO_TempSegmentName(pObj, pThd, t->SegFileName, temp, sizeof temp); r != 0) {
        rsm->RSM_MASTER_CLOSE(handle);
        return r;
    }
    RSM_ErrorRec kept{};
    rc = rsm->RSM_MASTER_ADD(handle, pMcb->SourcePath, temp);
    if (rc == 0)
        rc = rsm->RSM_MASTER_WRITE(handle, t->WriteOption, closeLast ? 1 : 0, closeLast ? 0x3FFFFFFF : 0, closeVolume,
                                   t->MasterOption, t->bVerify);
    if (rc != 0) {
        RSM_ErrorRec* e = nullptr;
        if (rsm->RSM_GET_LAST_ERROR && rsm->RSM_GET_LAST_ERROR(&e) == 0 && e)
            kept = *e;
    }
    int16_t closed = rsm->RSM_MASTER_CLOSE(handle);
    if (rc == 0 && closed != 0)
        OSIO_DeleteFile(pObj, pThd, temp);
    if (rc == 0)
        return closed ? RsmResult(closed) : NoteMaster(pObj, pThd, temp, pMcb->bLast ? t : nullptr);
    if (rsm->RSM_SET_ERROR)
        rsm->RSM_SET_ERROR(&kept);
    return RsmResult(rc);
}

uint32_t RuleArchiveToTape(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_MCB* pMcb, OSIO_MCBTarget* t)
{
    if (t->TapeBackupProduct == 0)
        return 0;
    auto archive = RsmCall(pObj, pThd, &RSM_PubFunc::RSM_ARCHIVE_TO_TAPE, "RSM_ARCHIVE_TO_TAPE", t->SegFileName);
    if (!archive)
        return OSIO_RC_RECORDED;
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_RuleArchiveToTape");
    char source[OSIO_PATH_MAX];
    uint32_t r = FileOnTarget(pObj, pThd, pMcb, t, source, sizeof source);
    if (r != 0)
        return OSIO_Leave(c, r, __LINE__);
    if (KqtTrcLevelOn(&c.Frame, 15))
        KqtTrc(&c.Frame, c.Site, "SL15", __LINE__, "Backup system backup of %s started", t->SegFileName);
    auto started = std::chrono::steady_clock::now();
    char copy[OSIO_PATH_MAX] = "";
    RSM_ArchiveReq req{pMcb->SegmentNumber, t->SegFileName, pObj->GUIDText, t->AltTapeId, source, copy,
                       static_cast<int32_t>(sizeof copy)};
    int16_t rc = archive(&t->TapeParms, &req, pObj->pArg, t->bSecondary);
    // Noted at once: a write killed before its end leaves the copy named
    // for the next write of the output to remove.
    copy[sizeof copy - 1] = '\0';
    if (rc == 0 && copy[0] && !DalNoteTapeCopy(pObj->ONPB.Target[0].PathName, copy))
        KqtTrc(&c.Frame, c.Site, "EXCP", __LINE__, "Archive copy %s not noted in the record of %s", copy,
               pObj->ONPB.Target[0].PathName);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (KqtTrcLevelOn(&c.Frame, 15))
        KqtTrc(&c.Frame, c.Site, "SL15", __LINE__, "Backup system backup of %s ended with %s - elapsed time = %.2f seconds",
               t->SegFileName, rc == 0 ? "success" : "failure", seconds);
    if (rc != 0)
        return OSIO_Leave(c, RsmResult(rc), __LINE__);
    t->AltTapeId[sizeof t->AltTapeId - 1] = '\0';
    if (t->AltTapeId[0])
        r = OSIO_UpdateSegmentAltTapeId(pObj, pThd, pMcb->bLast, t->AltTapeId, t->pMEL, pMcb->hHeapIn,
                                        t->TapeBackupProduct, t->StorageProfileName, t->ppManifest);
    return OSIO_Leave(c, r, __LINE__);
}

// ---- the rule machinery ----------------------------------------------------------------

typedef uint32_t (*RuleFn)(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_MCB* pMcb, OSIO_MCBTarget* pTarget);

struct Rule {
    RuleFn pRule;
    int32_t Target;         // 0 the previous rule's, 1 Target[0], 2 Target[1]
    int32_t Condition;      // 0 every segment, 1 segment 0 only, 2 later segments only
};

}  // namespace

uint32_t OSIO_EntryFinalName(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const OSIO_ManifestEntry* e, char* out,
                             size_t size)
{
    if (e->DeviceType != 'B' || !e->pVolumeName || !e->pVolumeName[0]) {
        Copy(out, e->pFileName ? e->pFileName : "", size);
        return 0;
    }
    char full[OSIO_PATH_MAX];
    uint32_t r = OSIO_InsertVolumeInJukeboxPath(pObj, pThd, full, e->pFileName, e->pVolumeName);
    if (r == 0 && std::strlen(full) >= size) {
        OSIO_HandleError3(pObj, pThd, 9442, 9442, full, "Validation of Filename Length", "OSIO_EntryFinalName");
        return OSIO_RC_RECORDED;
    }
    if (r == 0)
        Copy(out, full, size);
    return r;
}

struct OSIO_RuleSet {
    char Name;
    const Rule* pOpenRules;
    int32_t NumOpenRules;
    const Rule* pCloseRules;
    int32_t NumCloseRules;
};

namespace {

// Short names of the rules and of their targets and conditions.
constexpr RuleFn DiskVol = RuleDetermineDiskVolume, SetSrc = RuleSetSourcePath, TempFile = RuleCreateTempFilename,
                 CdVol = RuleDetermineCDVolume, JbVol = RuleDetermineJukeboxVolume, Complete = RuleCompleteSegment,
                 CopyF = RuleCopyFile, MasterF = RuleMasterFile, FlushF = RuleFlushFile, Tape = RuleArchiveToTape,
                 Delete = RuleDeleteFile, Commit = RuleCommitOutput;
constexpr int32_t T1 = 1, T2 = 2, Every = 0, First = 1, Later = 2;

#define RULES(name, ...) const Rule name[] = {__VA_ARGS__};
RULES(kOpenA, {DiskVol, T1, Every}, {SetSrc, T1, Every})
RULES(kCloseA, {Complete, T1, Every}, {Commit, 0, Every}, {Tape, T1, Every})
RULES(kOpenB, {DiskVol, T1, Every}, {SetSrc, T1, Every}, {DiskVol, T2, First})
RULES(kCloseB, {DiskVol, T2, Later}, {Complete, T2, Every}, {CopyF, T2, Every}, {Tape, T2, Every},
      {Complete, T1, Every}, {Commit, 0, Every}, {Tape, T1, Every})
RULES(kOpenC, {DiskVol, T1, Every}, {SetSrc, T1, Every}, {CdVol, T2, First})
RULES(kCloseC, {CdVol, T2, Later}, {Complete, T2, Every}, {MasterF, T2, Every}, {Complete, T1, Every},
      {Commit, 0, Every}, {Tape, T1, Every})
RULES(kOpenD, {DiskVol, T1, Every}, {SetSrc, T1, Every}, {JbVol, T2, First})
RULES(kCloseD, {JbVol, T2, Later}, {Complete, T2, Every}, {CopyF, T2, Every}, {FlushF, T2, Every},
      {Complete, T1, Every}, {Commit, 0, Every}, {Tape, T1, Every})
RULES(kOpenE, {DiskVol, T2, Every}, {DiskVol, T1, First}, {SetSrc, T2, Every})
RULES(kCloseE, {DiskVol, T1, Later}, {Complete, T1, Every}, {CopyF, T1, Every}, {Complete, T2, Every},
      {Commit, 0, Every}, {Tape, T2, Every})
RULES(kOpenF, {TempFile, 0, Every}, {DiskVol, T1, First}, {DiskVol, T2, First})
RULES(kCloseF, {DiskVol, T1, Later}, {Complete, T1, Every}, {CopyF, T1, Every}, {DiskVol, T2, Later},
      {Complete, T2, Every}, {CopyF, T2, Every}, {Commit, 0, Every}, {Delete, 0, Every})
RULES(kOpenG, {TempFile, 0, Every}, {DiskVol, T1, First}, {CdVol, T2, First})
RULES(kCloseG, {DiskVol, T1, Later}, {Complete, T1, Every}, {CopyF, T1, Every}, {CdVol, T2, Later},
      {Complete, T2, Every}, {MasterF, T2, Every}, {Commit, 0, Every}, {Delete, 0, Every})
RULES(kOpenH, {TempFile, 0, Every}, {DiskVol, T1, First}, {JbVol, T2, First})
RULES(kCloseH, {DiskVol, T1, Later}, {Complete, T1, Every}, {CopyF, T1, Every}, {JbVol, T2, Later},
      {Complete, T2, Every}, {CopyF, T2, Every}, {Commit, 0, Every}, {Delete, 0, Every})
RULES(kOpenI, {TempFile, 0, Every}, {CdVol, T1, First})
RULES(kCloseI, {CdVol, T1, Later}, {Complete, T1, Every}, {MasterF, T1, Every}, {Commit, 0, Every},
      {Delete, 0, Every})
RULES(kOpenJ, {DiskVol, T2, Every}, {SetSrc, T2, Every}, {CdVol, T1, First})
RULES(kCloseJ, {CdVol, T1, Later}, {Complete, T1, Every}, {MasterF, T1, Every}, {Complete, T2, Every},
      {Commit, 0, Every}, {Tape, T2, Every})
RULES(kOpenK, {TempFile, 0, Every}, {CdVol, T1, First}, {DiskVol, T2, First})
RULES(kCloseK, {CdVol, T1, Later}, {Complete, T1, Every}, {MasterF, T1, Every}, {DiskVol, T2, Later},
      {Complete, T2, Every}, {CopyF, T2, Every}, {Commit, 0, Every}, {Delete, 0, Every})
RULES(kOpenL, {TempFile, 0, Every}, {CdVol, T1, First})
RULES(kCloseL, {CdVol, T1, Later}, {Complete, T1, Every}, {MasterF, T1, Every}, {CdVol, T2, Every},
      {Complete, T2, Every}, {MasterF, T2, Every}, {Commit, 0, Every}, {Delete, 0, Every})
RULES(kOpenM, {TempFile, 0, Every}, {CdVol, T1, First}, {JbVol, T2, First})
RULES(kCloseM, {CdVol, T1, Later}, {Complete, T1, Every}, {MasterF, T1, Every}, {JbVol, T2, Later},
      {Complete, T2, Every}, {CopyF, T2, Every}, {FlushF, T2, Every}, {Commit, 0, Every}, {Delete, 0, Every})
RULES(kOpenN, {TempFile, 0, Every}, {CdVol, T1, First}, {DiskVol, T2, First})
RULES(kCloseN, {CdVol, T1, Later}, {Complete, T1, Every}, {MasterF, T1, Every}, {DiskVol, T2, Later},
      {Complete, T2, Every}, {CopyF, T2, Every}, {Commit, 0, Every}, {Tape, T2, Every}, {Delete, 0, Every})
RULES(kOpenO, {TempFile, 0, Every}, {JbVol, T1, First})
RULES(kCloseO, {JbVol, T1, Later}, {Complete, T1, Every}, {CopyF, T1, Every}, {FlushF, T1, Every},
      {Commit, 0, Every}, {Delete, 0, Every})
RULES(kOpenP, {DiskVol, T2, Every}, {SetSrc, T2, Every}, {JbVol, T1, First})
RULES(kCloseP, {JbVol, T1, Later}, {Complete, T1, Every}, {CopyF, T1, Every}, {FlushF, T1, Every},
      {Complete, T2, Every}, {Commit, 0, Every}, {Tape, T2, Every})
RULES(kOpenQ, {TempFile, 0, Every}, {JbVol, T1, First}, {DiskVol, T2, First})
RULES(kCloseQ, {JbVol, T1, Later}, {Complete, T1, Every}, {CopyF, T1, Every}, {DiskVol, T2, Later},
      {Complete, T2, Every}, {CopyF, T2, Every}, {Commit, 0, Every}, {Delete, 0, Every})
RULES(kOpenR, {TempFile, 0, Every}, {JbVol, T1, First}, {CdVol, T2, First})
RULES(kCloseR, {JbVol, T1, Later}, {Complete, T1, Every}, {CopyF, T1, Every}, {FlushF, T1, Every},
      {CdVol, T2, Later}, {Complete, T2, Every}, {MasterF, T2, Every}, {Commit, 0, Every}, {Delete, 0, Every})
RULES(kOpenS, {TempFile, 0, Every}, {JbVol, T1, First})
RULES(kCloseS, {JbVol, T1, Later}, {Complete, T1, Every}, {CopyF, T1, Every}, {FlushF, T1, Every},
      {JbVol, T2, Every}, {Complete, T2, Every}, {CopyF, T2, Every}, {FlushF, T2, Every}, {Commit, 0, Every},
      {Delete, 0, Every})
RULES(kOpenT, {TempFile, 0, Every}, {DiskVol, T1, First}, {CdVol, T2, First})
RULES(kCloseT, {DiskVol, T1, Later}, {Complete, T1, Every}, {CopyF, T1, Every}, {Tape, T1, Every},
      {CdVol, T2, Later}, {Complete, T2, Every}, {MasterF, T2, Every}, {Commit, 0, Every}, {Delete, 0, Every})
#undef RULES

#define SET(x) {#x[0], kOpen##x, std::size(kOpen##x), kClose##x, std::size(kClose##x)}
const OSIO_RuleSet kSets[] = {SET(A), SET(B), SET(C), SET(D), SET(E), SET(F), SET(G), SET(H), SET(I), SET(J),
                              SET(K), SET(L), SET(M), SET(N), SET(O), SET(P), SET(Q), SET(R), SET(S), SET(T)};
#undef SET

// The rule set of each pair of device classes: Target[0]'s class the row,
// Target[1]'s the column (0 without a second target); '-' none.
const char kRuleTable[7][8] = {
    "-------", "ABBCDB-", "AEFGHE-", "IJKLMN-", "OPQRSP-", "ABBTDB-", "-------",
};

const OSIO_RuleSet* SetOf(int32_t row, int32_t column)
{
    char set = row >= 0 && row < 7 && column >= 0 && column < 7 ? kRuleTable[row][column] : '-';
    return set == '-' ? nullptr : &kSets[set - 'A'];
}

bool Applies(const Rule& rule, int32_t segNum)
{
    return rule.Condition == 0 || (rule.Condition == 1 && segNum == 0) || (rule.Condition == 2 && segNum != 0);
}

// After a failure the segment is closed and its file removed, unless the
// output is committed: then the file is the new output's (a failed tape
// copy leaves the new output whole).
uint32_t RulesFailed(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_MCB* pMcb, OsioCall& c)
{
    OSIO_FAB* fab = pMcb->pFAB ? pMcb->pFAB : &pMcb->FAB;
    if (fab->hFile != OSIO_INVALID_HANDLE)
        OSIO_CloseFile(pObj, pThd, fab, "OSIO_RunRules");
    if (!pMcb->bCommitted || pMcb->bTempSource)
        OSIO_DeleteFile(pObj, pThd, pMcb->SourcePath);
    if (KqtTrcLevelOn(&c.Frame, 15))
        KqtTrc(&c.Frame, c.Site, "SL15", __LINE__, "%s", "Exiting Run Rules after error, close and delete");
    return OSIO_RC_RECORDED;
}

// A removable storage failure reaches the rules as its code; what the
// service says of it becomes the thread's error, so that no failure goes
// unrecorded.
void TakeOverRsmError(OSIO_Object* pObj, ENV_ThrdDesc* pThd, uint32_t r, const OSIO_MCBTarget* t)
{
    if ((r & 0xFFFF0000u) != 0xE0010000u || r == OSIO_RC_RECORDED)
        return;
    DalThrdBlk* tb = DalThreadBlock(pThd);
    if (tb && tb->LastError.rcSummary != 0 && (r & 0xFFFFu) != static_cast<uint32_t>(RSM_FAILED_KEPT))
        return;
    const char* file = !t ? nullptr : IsJukebox(t) ? t->PathName : t->SegFileName;
    const char* volume = !t ? nullptr : IsJukebox(t) ? "?" : t->VolumeName;
    OSIO_TransferRsmError(pObj, pThd, "RSM Call in OSIO_RunRules", file, volume);
}

// Whether the rules must stop: a failure of the object, or one this
// mastering thread recorded (it marks the object only when a wait
// collects it).
bool Failed(OSIO_Object* pObj, ENV_ThrdDesc* pThd)
{
    if (OSIO_ErrorHasOccurred(pObj))
        return true;
    DalThrdBlk* tb = OSIO_OnMasteringThread() ? DalThreadBlock(pThd) : nullptr;
    return tb && tb->LastError.rcSummary != 0;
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
    for (int32_t i = 0; i < count && r == 0 && !Failed(pObj, pThd); ++i) {
        if (OSIO_AbortRequested(pObj)) {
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
    if (r != 0)
        TakeOverRsmError(pObj, pThd, r, t);
    if (r != 0 || Failed(pObj, pThd))
        return OSIO_Leave(c, RulesFailed(pObj, pThd, pMcb, c), __LINE__);
    if (KqtTrcLevelOn(&c.Frame, 15))
        KqtTrc(&c.Frame, c.Site, "SL15", __LINE__, "Exiting Run Rules for %s", pMcb->SourcePath);
    return OSIO_Leave(c, 0, __LINE__);
}

// ---- the close rules and the mastering thread -----------------------------------------------

uint32_t MasterProcess(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_MCB* pMcb)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_MasterProcess");
    const OSIO_MCBTarget* t = pMcb->Target;
    bool status = !IsDisk(t[0].DeviceType) || (pMcb->bSecondTarget && !IsDisk(t[1].DeviceType));
    if (status && pMcb->SegmentNumber == 0)
        Status(pObj, 0, 8, 1, 0, 0, "Status : Beginning mastering process");
    RSM_PubFunc* rsm = DalRsmActive();
    if (rsm && rsm->RSM_MASTERING_POINT)
        rsm->RSM_MASTERING_POINT(pMcb->SegmentNumber, 1, pObj->pArg);
    uint32_t r = RunRules(pObj, pThd, pMcb, pMcb->pRuleSet->pCloseRules, pMcb->pRuleSet->NumCloseRules);
    if (rsm && rsm->RSM_MASTERING_POINT)
        rsm->RSM_MASTERING_POINT(pMcb->SegmentNumber, 2, pObj->pArg);
    // Every copy made and named where the file is: the record of its
    // archive copies has done its work (a failure drops it once the
    // copies are deleted).
    if (r == 0 && pMcb->bLast)
        DalDropTapeRecord(pObj->ONPB.Target[0].PathName);
    if (status && pMcb->bLast)
        Status(pObj, 0, 8, 2, r == 0, pMcb->SegmentNumber, "Status : Ending mastering process");
    return OSIO_Leave(c, r, __LINE__);
}

thread_local bool t_mastering = false;

void MasterThreadMain(OSIO_MCB* pMcb)
{
    t_mastering = true;
    OSIO_MastThread* self = pMcb->hThread;
    OSIO_Object* pObj = pMcb->pObj;
    ENV_ThrdDesc* td = nullptr;
    envgfloc()->EnvInitThrd(&td, 0);
    uint32_t hr = OSIO_RC_RECORDED;
    int16_t rc = static_cast<int16_t>(OSIOERR_OSIO_ERR);
    if (td) {
        s_Env_Frame frame;
        envgfloc()->EnvKnlFrmPro(&frame, DAL_COMP);
        ERR_XcptRec rec{};
        KqtGuardLink(&frame, &rec, "OSIO_MasterThread");
        try {
            hr = MasterProcess(pObj, td, pMcb);
            rc = static_cast<int16_t>(hr & 0xFFFFu);
        } catch (...) {
            errgfloc()->ErrRetryMgr(nullptr, &rec);
            hr = OSIO_RC_RECORDED;
            rc = static_cast<int16_t>(OSIOERR_OSIO_ERR);
            OSIO_HandleError2(pObj, td, 9451, 9451, nullptr, "Exception occurred", "OSIO_MasterThread");
        }
        KqtGuardUnlink(&frame, &rec);
        if (rc != 0)
            if (DalThrdBlk* tb = DalThreadBlock(td))
                pMcb->Error = tb->LastError;
        envgfloc()->EnvKnlFrmEpi(&frame, DAL_COMP);
        envgfloc()->EnvTermThrd(td);
    } else {
        // Unknown to the environment the thread can record nothing.
        std::snprintf(pMcb->Error.Message, sizeof pMcb->Error.Message, "%s", "EnvInitThrd (mastering)");
        pMcb->Error.rcSummary = pMcb->Error.rc = 9408;
        pMcb->Error.rcSubComp = OSIOERR_SUBCOMP_OSIO;
    }
    pMcb->hr = hr;
    pMcb->rc = rc;
    std::lock_guard<std::mutex> lk(self->Mu);
    self->Ended = true;
    self->Cv.notify_all();
}

// Joins an ended or running mastering thread of the MCB; its result stays
// in the MCB.
void Join(OSIO_MCB* pMcb)
{
    if (OSIO_MastThread* th = pMcb->hThread) {
        th->Thread.join();
        delete th;
        pMcb->hThread = nullptr;
    }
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
    // An MCB whose thread a wait gave up on (abort, time-out) is reused only
    // once that thread has ended.
    Join(pMcb);
    OSIO_ReleaseMCB(pMcb);
    std::memset(static_cast<void*>(pMcb), 0, sizeof *pMcb);
    pMcb->SegmentNumber = segNum;
    pMcb->pFAB = pFAB;
    pMcb->pObj = pObj;
    pMcb->SegmentSizeLimit = segNum == 0 ? pObj->SegmentSize : pObj->NextSegmentSize;
    pMcb->bRewriteHeader = 1;
    OSIO_TargetPB* target = &pObj->ONPB.Target[0];
    uint32_t r = CopyParmsToMCB(pObj, pThd, pMcb, &pMcb->Target[0], target, &pObj->MEListP, 0);
    if (r == 0 && pObj->ONPB.bSecondTarget) {
        pMcb->bSecondTarget = 1;
        r = CopyParmsToMCB(pObj, pThd, pMcb, &pMcb->Target[1], &pObj->ONPB.Target[1], &pObj->MEListS, 1);
    } else if (r == 0 && pMcb->Target[0].DeviceClass == 4) {
        pMcb->bRewriteHeader = 0;
    }
    if (r != 0)
        return OSIO_Leave(c, r, __LINE__);
    const OSIO_RuleSet* set =
        SetOf(pMcb->Target[0].DeviceClass, pMcb->bSecondTarget ? pMcb->Target[1].DeviceClass : 0);
    if (!set) {
        OSIO_HandleError3(pObj, pThd, 9411, 9411, target->PathName, "Device validation for mastering",
                          "OSIO_SetupForMastering");
        return OSIO_Leave(c, OSIO_RC_RECORDED, __LINE__);
    }
    pMcb->pRuleSet = set;
    pMcb->bSynchronous = set->Name == 'A' && pMcb->Target[0].TapeBackupProduct == 0;
    if ((r = RunRules(pObj, pThd, pMcb, set->pOpenRules, set->NumOpenRules)) != 0)
        return OSIO_Leave(c, r, __LINE__);
    pFAB->SizeLimit = pMcb->SegmentSizeLimit;
    pFAB->SegmentNumber = static_cast<uint32_t>(segNum);
    pFAB->ME.SegmentNumber = static_cast<int16_t>(segNum);
    pFAB->ME.DeviceType = pMcb->Target[0].DeviceType;
    pFAB->ME.pFileName = pMcb->SourcePath;
    return OSIO_Leave(c, 0, __LINE__);
}

// The open file moves into the MCB; the close rules run on this thread
// (rule set A without tape) or on a mastering thread of their own.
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
        return OSIO_Leave(c, RulesFailed(pObj, pThd, pMcb, c), __LINE__);   // never judge a volume on an unknown size
    if (pMcb->bSynchronous) {
        r = MasterProcess(pObj, pThd, pMcb);
        pMcb->hr = r;
        pMcb->rc = static_cast<int16_t>(r & 0xFFFFu);
        return OSIO_Leave(c, r, __LINE__);
    }
    auto* th = new (std::nothrow) OSIO_MastThread;
    if (th) {
        pMcb->hThread = th;
        try {
            th->Thread = KqtStartThread(MasterThreadMain, pMcb);
        } catch (const std::system_error&) {
            pMcb->hThread = nullptr;
            delete th;
            th = nullptr;
        }
    }
    if (!th) {
        OSIO_HandleError2(pObj, pThd, 9408, 9408, nullptr, "_beginthreadex (mastering)", "OSIO_StartMastering");
        return OSIO_Leave(c, RulesFailed(pObj, pThd, pMcb, c), __LINE__);
    }
    return OSIO_Leave(c, 0, __LINE__);
}

// Waits for the close rules in steps (15 s unless a test sets another);
// between steps the abort byte and the time limit are checked. A wait that
// gives up leaves the thread running: the next use of the MCB and the
// close join it.
uint32_t OSIO_WaitMastering(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_MCB* pMcb, uint32_t limit)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_WaitMastering");
    OSIO_MastThread* th = pMcb->hThread;
    if (pMcb->bSynchronous || !th)
        return OSIO_Leave(c, 0, __LINE__);
    uint64_t waited = 0;
    for (;;) {
        uint32_t step = g_pollStepMs.load(std::memory_order_relaxed);
        bool ended;
        {
            std::unique_lock<std::mutex> lk(th->Mu);
            ended = th->Cv.wait_for(lk, std::chrono::milliseconds(step), [&] { return th->Ended; });
        }
        if (ended) {
            Join(pMcb);
            if (pMcb->rc != 0) {
                const OSIO_Error& e = pMcb->Error;
                OSIO_SetError(pObj, pThd, e.rcSubComp, e.rcSummary, e.rc, e.rcDetail, e.FailingFunction, e.FileName,
                              e.Message);
            }
            return OSIO_Leave(c, pMcb->hr, __LINE__);
        }
        if (OSIO_AbortRequested(pObj)) {
            OSIO_HandleError3(pObj, pThd, 9465, 9465, nullptr, "Abort flag set", "OSIO_WaitMastering");
            return OSIO_Leave(c, OSIOERR_OSIO_ERR, __LINE__);
        }
        waited += step;
        if (limit != 0xFFFFFFFFu && waited >= limit) {
            OSIO_HandleError3(pObj, pThd, 9474, 9474, nullptr, "Mastering timeout expired", "OSIO_WaitMastering");
            return OSIO_Leave(c, OSIOERR_OSIO_ERR, __LINE__);
        }
    }
}

bool OSIO_OnMasteringThread()
{
    return t_mastering;
}

void OSIO_JoinMastering(OSIO_Object* pObj)
{
    for (OSIO_MCB& m : pObj->Mcb)
        Join(&m);
}

void OSIO_ReleaseMCB(OSIO_MCB* pMcb)
{
    for (OSIO_MCBTarget& t : pMcb->Target)
        OSIO_Wipe(&t.TapeParms, sizeof t.TapeParms);
}

void OSIO_Wipe(void* p, size_t n)
{
    volatile unsigned char* b = static_cast<volatile unsigned char*>(p);
    while (n--)
        *b++ = 0;
}

void OSIO_SetMasteringPollStep(uint32_t ms)
{
    g_pollStepMs.store(ms ? ms : 15000, std::memory_order_relaxed);
}

int OSIO_RuleSetName(int32_t class0, int32_t class1)
{
    const OSIO_RuleSet* set = SetOf(class0, class1);
    return set ? set->Name : 0;
}
