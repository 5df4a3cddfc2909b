// dalcoopn - opening and closing OSIO objects: by DD name, a new file from
// an open-new parameter block (GUID, time stamp, block size and the other
// settings), an existing file from an open-existing parameter block; the
// close, which completes what was written or, after an error or when
// mastering is bypassed, deletes it; the file information of an open
// object, the validation of a named file, and the block size of an
// unsegmented extract file read from its header.
#include "dalcommit.h"
#include "dalint.h"
#include "daltaprec.h"

#include <pwd.h>
#include <unistd.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <strings.h>

namespace {

const char* const kModule = "dalcoopn";

constexpr uint32_t kHeaderBytes = 1676;                   // the extract file header read for the block size
constexpr int32_t kMinSegmentSize = 16384;
constexpr int32_t kDefaultBlockSize = 8192;
constexpr int32_t kDefaultPageFactor = 2;

void Enter(OsioCall& c, ENV_ThrdDesc* pThd, const char* func)
{
    OSIO_Enter(c, pThd, kModule, func);
}

uint32_t Leave(OsioCall& c, uint32_t result, int32_t line)
{
    return OSIO_Leave(c, result, line);
}

unsigned long Address(const void* p)
{
    return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p));
}

const char* OnOff(int32_t flag)
{
    return flag ? "ON" : "OFF";
}

// A text field the caller filled must end inside the field.
bool Terminated(const char* field, size_t size)
{
    return strnlen(field, size) < size;
}

uint32_t RefuseName(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* field, size_t size, const char* context)
{
    char name[OSIO_PATH_MAX];
    std::snprintf(name, sizeof name, "%.*s", static_cast<int>(size), field);
    OSIO_HandleError3(pObj, pThd, 9442, 9442, name, "Validation of Filename Length", context);
    return OSIO_RC_RECORDED;
}

// An open of an object that is open already leaves that open usable.
// A commit a killed writer left unfinished at `path` is finished (roll
// forward) before the file is opened; a commit that cannot be finished
// fails the open rather than show a mix of two versions. A file at the
// record's name that this user did not write is no record: a read goes on
// with the output as its files stand, a write (`writing`), which needs the
// name, fails naming it and its owner.
uint32_t FinishCommit(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* path, const char* func, bool writing)
{
    DalCommitReport rep = DalCommitRollForward(path);
    if (!rep.Found)
        return 0;
    OsioCall c;
    Enter(c, pThd, "OSIO_FinishCommit");
    if (rep.Foreign && !writing) {
        KqtTrc(&c.Frame, c.Site, "EXCP", __LINE__, "%s", rep.Error.c_str());
        return Leave(c, 0, __LINE__);
    }
    if (KqtTrcLevelOn(&c.Frame, 15))
        KqtTrc(&c.Frame, c.Site, "SL15", __LINE__,
               "Unfinished commit of %s finished: %d renamed, %d renamed before, %d old segments removed", path,
               rep.Renamed, rep.AlreadyNamed, rep.Removed);
    if (rep.Error.empty())
        return Leave(c, 0, __LINE__);
    OSIO_SetError(pObj, pThd, OSIOERR_SUBCOMP_OSIO, 9458, 9458, 0, func, path, rep.Error.c_str());
    return Leave(c, OSIO_RC_RECORDED, __LINE__);
}

// One writer of an output at a time: the lock of the output `path` (target
// `i`), held until the object is closed. A lock another process holds
// fails the open at once, naming that process; where no lock file can be
// made (a folder not made yet, one this user may not write) the write goes
// on without, and a device or FIFO gets none beside it.
uint32_t LockOutput(OSIO_Object* pObj, ENV_ThrdDesc* pThd, int i, const char* path, const char* func)
{
    struct stat st;
    if (stat(path, &st) == 0 && !S_ISREG(st.st_mode))
        return 0;
    auto* lock = new (std::nothrow) DalOutputLock;
    long holder = 0;
    std::string why;
    int got = lock ? lock->Take(path, &holder, &why) : -1;
    if (got == 1) {
        pObj->pOutputLock[i] = lock;
        return 0;
    }
    delete lock;
    if (got == -1)
        return 0;
    // Something at the lock's name that is no lock of this user's, or a
    // live writer: never written through, never a write without the lock.
    const std::string text = got == -2 ? why : std::string(path) + " " + DalLockHeldText(holder);
    OSIO_SetError(pObj, pThd, OSIOERR_SUBCOMP_OSIO, 9457, 9457, 0, func, path, text.c_str());
    return OSIO_RC_RECORDED;
}

// Whether an open of an existing file with `option` changes it.
bool Writing(const char* option)
{
    return std::strncmp(option, "updat", 5) == 0 || std::strncmp(option, "append", 6) == 0;
}

// Locks the output's path and finishes a commit left unfinished there.
uint32_t LockAndFinish(OSIO_Object* pObj, ENV_ThrdDesc* pThd, int i, const char* path, const char* func)
{
    uint32_t r = LockOutput(pObj, pThd, i, path, func);
    return r != 0 ? r : FinishCommit(pObj, pThd, path, func, true);
}

uint32_t RefuseReopen(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* failing, const char* fileName)
{
    OSIO_SetError(pObj, pThd, OSIOERR_SUBCOMP_OSIO, 9457, 9457, 0, failing, fileName, "Attempt to re-open open file");
    OSIO_SetErrorHasOccurred(pObj, pThd, 0);
    OSIO_StartSystemError("Attempt to reopen open file", 9457);
    return OSIO_RC_RECORDED;
}

// What a new open starts from: no error, mastering not bypassed, no file
// access blocks left over from an open that failed.
void FreshOpen(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* context)
{
    OSIO_SetErrorHasOccurred(pObj, pThd, 0);
    pObj->bBypassMastering = 0;
    OSIO_FreeFABs(pObj, pThd, context);
}

// ---- GUID and time stamp ------------------------------------------------------------

// A random GUID (version 4) as its 16 bytes (Data1 to Data3 stored least
// significant byte first) and its text "{8-4-4-4-12}" in upper case.
bool NewGuid(uint8_t bytes[16], char text[OSIO_GUID_TEXT_LEN])
{
    KQT_IID g{};
    if (getrandom(&g, sizeof g, 0) != static_cast<ssize_t>(sizeof g))
        return false;
    g.Data3 = static_cast<uint16_t>((g.Data3 & 0x0FFFu) | 0x4000u);
    g.Data4[0] = static_cast<uint8_t>((g.Data4[0] & 0x3Fu) | 0x80u);
    const uint8_t le[8] = {
        static_cast<uint8_t>(g.Data1), static_cast<uint8_t>(g.Data1 >> 8),
        static_cast<uint8_t>(g.Data1 >> 16), static_cast<uint8_t>(g.Data1 >> 24),
        static_cast<uint8_t>(g.Data2), static_cast<uint8_t>(g.Data2 >> 8),
        static_cast<uint8_t>(g.Data3), static_cast<uint8_t>(g.Data3 >> 8),
    };
    std::memcpy(bytes, le, sizeof le);
    std::memcpy(bytes + 8, g.Data4, sizeof g.Data4);
    int n = std::snprintf(text, OSIO_GUID_TEXT_LEN, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1,
                          g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5],
                          g.Data4[6], g.Data4[7]);
    return n == 38;
}

void TakeTimeStamp(OSIO_Object* pObj)
{
    std::time_t now = std::time(nullptr);
    char buf[32] = {};
    ctime_r(&now, buf);
    std::memset(pObj->TimeStamp, 0, sizeof pObj->TimeStamp);
    std::memcpy(pObj->TimeStamp, buf, 24);
}

void TraceSettings(OsioCall& c, const OSIO_Object* pObj)
{
    KqtTrc(&c.Frame, c.Site, "SL15", __LINE__, "Timestamp = %s, GUID = %s, Compression = %s, Segmentation = %s",
           pObj->TimeStamp, pObj->GUIDText, OnOff(pObj->bCompressed), OnOff(pObj->bSegmented));
}

// ---- the extract file header ------------------------------------------------------------

uint16_t Be16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

uint16_t Le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[1] << 8 | p[0]);
}

uint32_t Be32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           p[3];
}

// The four identifiers, in EBCDIC: "XFHD0010", "XFHD0020", "XFHD0030", "XFHD0050".
const uint8_t kXfhdPrefix[6] = {0xE7, 0xC6, 0xC8, 0xC4, 0xF0, 0xF0};
int XfhdVersion(const uint8_t* h)
{
    if (std::memcmp(h, kXfhdPrefix, sizeof kXfhdPrefix) != 0 || h[7] != 0xF0)
        return 0;
    switch (h[6]) {
    case 0xF1: return 10;
    case 0xF2: return 20;
    case 0xF3: return 30;
    case 0xF5: return 50;
    default: return 0;
    }
}

uint32_t InvalidHeader(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB)
{
    OSIO_HandleError3(pObj, pThd, 9404, 9404, pFAB->ME.pFileName, "Validation of extract file header",
                      "OSIO_GetBlocksize");
    return OSIO_RC_RECORDED;
}

// ---- closing -------------------------------------------------------------------------------

double Seconds(const timeval& tv)
{
    int64_t hundreds = static_cast<int64_t>(tv.tv_sec) * 10000000 + static_cast<int64_t>(tv.tv_usec) * 10;
    return static_cast<double>(hundreds / 10000) / 1000.0;
}

void TraceCloseStatistics(OsioCall& c, const OSIO_Object* pObj, const char* name)
{
    auto load = [](const int64_t& v) { return static_cast<long long>(__atomic_load_n(&v, __ATOMIC_RELAXED)); };
    KqtTrc(&c.Frame, c.Site, "SL15", __LINE__, "Closed KQT file dcb = %8.8lx, name = %s", Address(pObj), name);
    char text[128];
    std::snprintf(text, sizeof text, "Logical I/Os = %lld, Physical I/Os = %lld, Cache Hits = %lld, Backward references = %lld",
                  load(pObj->LogIOs), load(pObj->PhyIOs), load(pObj->CacheHits), load(pObj->BackwardReferences));
    KqtTrc(&c.Frame, c.Site, "SL15", __LINE__, "%s", text);
    std::snprintf(text, sizeof text, "Fast Posts = %lld, WaitForMultipleObjects = %lld", load(pObj->FastPosts),
                  load(pObj->WaitCount));
    KqtTrc(&c.Frame, c.Site, "SL15", __LINE__, "%s", text);
    KqtTrc(&c.Frame, c.Site, "SL15", __LINE__, "Boost Main Thread Priority = %s, Boost IO Thread Priority = %s",
           pObj->bBoostMainThread ? "True" : "False", pObj->bBoostIOThread ? "True" : "False");
    rusage usage{};
    if (getrusage(RUSAGE_THREAD, &usage) == 0)
        KqtTrc(&c.Frame, c.Site, "SL15", __LINE__,
               "Main Thread: User CPU Time = %.3f seconds, Kernel CPU Time = %.3f seconds", Seconds(usage.ru_utime),
               Seconds(usage.ru_stime));
    if (getrusage(RUSAGE_SELF, &usage) == 0)
        KqtTrc(&c.Frame, c.Site, "SL15", __LINE__,
               "Process Times: User CPU Time = %.3f seconds, Kernel CPU Time = %.3f seconds", Seconds(usage.ru_utime),
               Seconds(usage.ru_stime));
    KqtTrc(&c.Frame, c.Site, "SL15", __LINE__, "File Open for %.2f seconds",
           std::difftime(std::time(nullptr), static_cast<std::time_t>(pObj->OpenTime)));
}

// Closes an unsegmented file. The worker is stopped first: no queued
// transfer may reach the file once it is closed or deleted. Output after an
// error, or with mastering bypassed, is deleted; otherwise a file written
// to is closed here, so that a flush that fails is the close's failure.
uint32_t ClosePlain(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB)
{
    if (!pFAB)
        return 0;
    OSIO_TermThread(pObj, pThd);
    if (pObj->bOutput && (OSIO_ErrorHasOccurred(pObj) || pObj->bBypassMastering)) {
        // What was written is a file; a device written to (a full one, say)
        // is no output of this object and stays.
        struct stat st;
        bool regular = pFAB->hFile != OSIO_INVALID_HANDLE && fstat(pFAB->hFile, &st) == 0 && S_ISREG(st.st_mode);
        OSIO_CloseFile(pObj, pThd, pFAB, "OSIO_CloseDcbEx");
        if (regular)
            OSIO_DeleteFile(pObj, pThd, pFAB->ME.pFileName);
        return 0;
    }
    if (pObj->DcbOpenMode != 1 && pFAB->bOpen)
        return OSIO_CloseFile(pObj, pThd, pFAB, "OSIO_CloseDcbEx");
    return 0;
}

// Closes a segmented file once the worker has stopped: output completes
// its last segment (or, after an error or with mastering bypassed, every
// segment written goes), an append writes the new trailer; input and
// update files are closed with the file access blocks.
uint32_t CloseSegmented(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, KQT_HHEAP hHeap,
                        OSIO_Manifest** ppManifestP, OSIO_Manifest** ppManifestS)
{
    OSIO_TermThread(pObj, pThd);
    if (ppManifestP)
        *ppManifestP = nullptr;
    if (ppManifestS)
        *ppManifestS = nullptr;
    if (!pFAB)
        return 0;
    bool failed = OSIO_ErrorHasOccurred(pObj) || pObj->bBypassMastering;
    if (pObj->bOutput) {
        if (failed)
            return OSIO_DeleteOutputFileSegments(pObj, pThd, pFAB, hHeap, ppManifestP, ppManifestS);
        uint32_t r = OSIO_CloseOutputFileSegment(pObj, pThd, 1, pFAB, hHeap, ppManifestP, ppManifestS);
        // A last segment that could not be completed or named leaves the
        // earlier ones under their temporary names: they go too.
        if (r != 0)
            OSIO_DeleteOutputFileSegments(pObj, pThd, pFAB, hHeap, ppManifestP, ppManifestS);
        return r;
    }
    if (pObj->bAppend && !failed)
        return OSIO_CloseAppendedFileSegment(pObj, pThd, pFAB);
    return 0;
}

}  // namespace

// =====================================================================================

uint32_t OSIO_OpenDcb(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* pOption)
{
    OsioCall c;
    Enter(c, pThd, "OSIO_OpenDcb");
    char ddName[DAL_DDNAME_LEN + 1] = {};
    std::memcpy(ddName, pObj->DcbDDName, DAL_DDNAME_LEN);
    if (char* blank = std::strchr(ddName, ' '))
        *blank = '\0';
    char* file = nullptr;
    if (dalgfloc()->pDalFilenameFromDDName(ddName, &file) != 0 || !file) {
        char text[64];
        envgfloc()->EnvASPFmtBuf(text, sizeof text, "Search for DDName %s failed", ddName);
        OSIO_HandleError3(pObj, pThd, 9400, 9400, nullptr, text, "OSIO_OpenDcb");
        return Leave(c, OSIO_RC_RECORDED, __LINE__);
    }
    uint32_t r;
    if (pOption && strcasecmp(pOption, "output") == 0) {
        OSIO_OpenExNewPB onpb{};
        onpb.Size = sizeof onpb;
        envgfloc()->EnvASPSafeCopy(onpb.Target[0].PathName, file, sizeof onpb.Target[0].PathName);
        r = OSIO_OpenDcbExNew(pObj, pThd, &onpb);
    } else {
        OSIO_OpenExExistingPB oepb{};
        envgfloc()->EnvASPSafeCopy(oepb.PathName, file, sizeof oepb.PathName);
        r = OSIO_OpenDcbExExisting(pObj, pThd, &oepb, pOption);
    }
    return Leave(c, r, __LINE__);
}

namespace {

// A segment limit that cannot hold a header, one block and a trailer
// would leave an empty first segment and put every block in a segment of
// its own past the limit. (A compressed page's length is known only once
// it is deflated; the plain blocks after a stop must fit in any case.)
uint32_t RefuseSmallSegments(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* path)
{
    int64_t needed = 2 * static_cast<int64_t>(OSIO_SEGMENT_BLOCK) + pObj->BlockSize;
    const int64_t sizes[] = {pObj->SegmentSize, pObj->NextSegmentSize};
    for (int64_t size : sizes) {
        if (size <= 0 || size >= needed)
            continue;
        char text[128];
        envgfloc()->EnvASPFmtBuf(text, sizeof text,
                                 "Segment size validation (%lld bytes, a segment needs %lld for its header, "
                                 "a block and its trailer)",
                                 static_cast<long long>(size), static_cast<long long>(needed));
        OSIO_HandleError3(pObj, pThd, 9402, 9402, path, text, "OSIO_OpenDcbExNew");
        return OSIO_RC_RECORDED;
    }
    return 0;
}

}  // namespace

uint32_t OSIO_OpenDcbExNew(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_OpenExNewPB* pONPB)
{
    OsioCall c;
    Enter(c, pThd, "OSIO_OpenDcbExNew");
    const OSIO_TargetPB& target = pONPB->Target[0];
    if (!Terminated(target.PathName, sizeof target.PathName))
        return Leave(c, RefuseName(pObj, pThd, target.PathName, sizeof target.PathName, "OSIO_OpenDcbExNew"),
                     __LINE__);
    if (pObj->bOpen)
        return Leave(c, RefuseReopen(pObj, pThd, "Open new file", target.PathName), __LINE__);
    uint32_t r = OSIO_Initialize(pObj, pThd);
    if (r != 0)
        return Leave(c, r, __LINE__);
    FreshOpen(pObj, pThd, "OSIO_OpenDcbExNew");
    uint8_t guid[16];
    if (!NewGuid(guid, pObj->GUIDText)) {
        pObj->GUIDText[0] = '\0';
        OSIO_SetError(pObj, pThd, OSIOERR_SUBCOMP_OSIO, 9469, 9469, 0, "Open new file", target.PathName,
                      "Attempt to obtain GUID");
        return Leave(c, OSIO_RC_RECORDED, __LINE__);
    }
    if (pONPB->Size > offsetof(OSIO_OpenExNewPB, GUID)) {
        std::memcpy(pONPB->GUIDText, pObj->GUIDText, sizeof pONPB->GUIDText);
        std::memcpy(pONPB->GUID, guid, sizeof guid);
    }
    TakeTimeStamp(pObj);
    // Eight hex digits of the GUID tell the temporary files of two writes
    // apart; they stay fixed for the whole output.
    std::snprintf(pObj->TempTag, sizeof pObj->TempTag, "%.8s", pObj->GUIDText + 1);
    pObj->bSegmented = pObj->bCompressed = pObj->bCompressing = 0;
    pObj->bOutput = 1;
    pObj->bAppend = pObj->bUpdate = 0;
    envgfloc()->EnvASPSafeCopy(pObj->OpenMode, "output", sizeof pObj->OpenMode);
    OSIO_ProcessONPB(pObj, pThd, pONPB);
    if (pObj->bCompressed)
        pObj->bCompressing = 1;
    if (KqtTrcLevelOn(&c.Frame, 15)) {
        KqtTrc(&c.Frame, c.Site, "SL15", __LINE__, "Opening new KQT file: dcb = %8.8lx, name = %s", Address(pObj),
               pObj->ONPB.Target[0].PathName);
        TraceSettings(c, pObj);
    }
    if ((r = OSIO_AllocateFABs(pObj, pThd, 1, "OSIO_OpenDcbExNew")) != 0)
        return Leave(c, r, __LINE__);
    OSIO_FAB* fab = &pObj->pFABs[0];
    pObj->NextSeqBlock = 0;
    pObj->MEListP = pObj->MEListS = OSIO_MEList{};
    pObj->bMasteringPending = 0;
    if (pObj->bSegmented) {
        pObj->CurrentSegment = 0;
        r = RefuseSmallSegments(pObj, pThd, pObj->ONPB.Target[0].PathName);
        // A commit left unfinished is finished first, and what writers of
        // these outputs left before their commit goes.
        for (int i = 0; r == 0 && i < (pObj->ONPB.bSecondTarget ? 2 : 1); ++i) {
            const char* path = pObj->ONPB.Target[i].PathName;
            if ((r = LockAndFinish(pObj, pThd, i, path, "OSIO_OpenDcbExNew")) == 0)
                DalRemoveLeftoverTemps(path, pObj->TempTag);
            if (r == 0 && i == 0)
                DalRemoveRecordedTapeCopies(path);   // a killed write's archive copies
        }
        if (r == 0)
            r = OSIO_RefuseSpecialFile(pObj, pThd, pObj->ONPB.Target[0].PathName, "OSIO_OpenDcbExNew");
        if (r == 0)
            r = OSIO_OpenOutputFileSegment(pObj, pThd, fab);
    } else {
        fab->ME.pFileName = pObj->ONPB.Target[0].PathName;
        fab->ME.pVolumeName = pObj->ONPB.Target[0].VolumeName;
        fab->ME.DeviceType = '1';
        r = LockAndFinish(pObj, pThd, 0, pObj->ONPB.Target[0].PathName, "OSIO_OpenDcbExNew");
        if (r == 0)
            r = OSIO_OpenFile(pObj, pThd, fab, "output", 0, 0, "OSIO_OpenDcbExNew");
    }
    if (r == 0)
        pObj->bOpen = 1;
    else
        OSIO_ReleaseOutputLocks(pObj);
    return Leave(c, r, __LINE__);
}

namespace {

const char* const kTapeKey = "SOFTWARE\\Galvendor Quorvix\\VYMTest";

// One value of the test key into `dst` (`width` bytes, a single character
// when 1); an absent or empty value leaves it as it is.
void RegistryOverride(const char* name, char* dst, uint32_t width)
{
    char value[260] = {};
    uint32_t type = 0;
    uint32_t length = sizeof value;
    envgfloc()->EnvGetRegKey(KQT_REG_LOCAL_MACHINE, kTapeKey, name, &type, value, &length);
    value[sizeof value - 1] = '\0';
    if (!value[0])
        return;
    if (width == 1)
        *dst = value[0];
    else
        envgfloc()->EnvASPSafeCopy(dst, value, width);
}

char Upper(char ch)
{
    return static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
}

// The user the process runs as: the creator named in Centera attributes.
const char* OsUser(char* buf, size_t size)
{
    passwd pw{}, *found = nullptr;
    char work[1024];
    if (getpwuid_r(geteuid(), &pw, work, sizeof work, &found) == 0 && found)
        std::snprintf(buf, size, "%s", pw.pw_name);
    else
        std::snprintf(buf, size, "uid %u", static_cast<unsigned>(geteuid()));
    return buf;
}

// The attributes stored with Centera archives made under the test override.
uint32_t CenteraAttributes(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_CenteraAttr** out)
{
    static const char* const kPairs[][2] = {
        {"Vendor", "Galvendor Quorvix"}, {"Product", "Tessaroc Data Suite"}, {"ProductVersion", "5.2.3003"},
        {"Group", "Test"}, {"Request", "1234"}, {"Description", "This is a short description"},
        {"Createdon", "2/14/2003"}, {"Createdby", nullptr},
    };
    constexpr size_t n = sizeof kPairs / sizeof kPairs[0];
    void* block = nullptr;
    uint32_t r = OSIO_HeapAlloc(pObj, pThd, static_cast<uint32_t>(n * sizeof(OSIO_CenteraAttr) + 64), &block,
                                "OSIO_HandleTapeRegistryOverrides");
    if (r != 0)
        return r;
    auto* attrs = static_cast<OSIO_CenteraAttr*>(block);
    char* user = reinterpret_cast<char*>(attrs + n);
    for (size_t i = 0; i < n; ++i) {
        attrs[i].pName = kPairs[i][0];
        attrs[i].pValue = kPairs[i][1] ? kPairs[i][1] : OsUser(user, 64);
        attrs[i].pNext = i + 1 < n ? &attrs[i + 1] : nullptr;
    }
    *out = attrs;
    return 0;
}

}  // namespace

uint32_t OSIO_HandleRegistryOverride(const char* name, char* dst, uint32_t width)
{
    RegistryOverride(name, dst, width);
    return 0;
}

// The test key's tape settings replace those of Target[0] of the object's
// copy of the open-new block. An override that applies is traced, without
// its values (a product's password among them).
uint32_t OSIO_HandleTapeRegistryOverrides(OSIO_Object* pObj, ENV_ThrdDesc* pThd)
{
    OsioCall c;
    Enter(c, pThd, "OSIO_HandleTapeRegistryOverrides");
    char product[32] = {};
    RegistryOverride("TapeArchiveProduct", product, sizeof product);
    char kind = Upper(product[0]);
    OSIO_TargetPB& t = pObj->ONPB.Target[0];
    if (kind != 'T' && kind != 'N' && !(kind == 'C' && !t.pTapeParms))
        return Leave(c, 0, __LINE__);
    void* block = nullptr;
    uint32_t r = OSIO_HeapAlloc(pObj, pThd, sizeof(OSIO_TapeParms), &block, "OSIO_HandleTapeRegistryOverrides");
    if (r != 0)
        return Leave(c, r, __LINE__);
    auto* tp = static_cast<OSIO_TapeParms*>(block);
    t.pTapeParms = tp;
    pObj->pTapeOverride = tp;
    t.bTapeBackup = 1;
    t.pStorageProfileName = "SP1";
    if (kind == 'T') {
        tp->Product = 1;
        RegistryOverride("TapeTSMUserId", tp->u.Tsm.TSMUserId, sizeof tp->u.Tsm.TSMUserId);
        RegistryOverride("TapeTSMPassword", tp->u.Tsm.TSMPassword, sizeof tp->u.Tsm.TSMPassword);
        RegistryOverride("TapeTSMMgmtClass", tp->u.Tsm.TSMMgmtClass, sizeof tp->u.Tsm.TSMMgmtClass);
        RegistryOverride("TapeTSMFilespacePrefix", tp->u.Tsm.TSMFilespacePrefix, sizeof tp->u.Tsm.TSMFilespacePrefix);
        RegistryOverride("TapeTSMOptPath", tp->u.Tsm.TSMOptPath, sizeof tp->u.Tsm.TSMOptPath);
        if (!tp->u.Tsm.TSMFilespacePrefix[0])
            std::snprintf(tp->u.Tsm.TSMFilespacePrefix, sizeof tp->u.Tsm.TSMFilespacePrefix, "%s", "KQTQ7W");
    } else if (kind == 'N') {
        tp->Product = 2;
        RegistryOverride("TapeNWSaveType", &tp->u.Nw.NWSaveType, 1);
        RegistryOverride("TapeNWArchiveVerify", &tp->u.Nw.NWArchiveVerify, 1);
        tp->u.Nw.NWSaveType = Upper(tp->u.Nw.NWSaveType);
        tp->u.Nw.NWArchiveVerify = Upper(tp->u.Nw.NWArchiveVerify);
        RegistryOverride("TapeNWServerName", tp->u.Nw.NWServerName, sizeof tp->u.Nw.NWServerName);
        RegistryOverride("TapeNWPoolName", tp->u.Nw.NWPoolName, sizeof tp->u.Nw.NWPoolName);
        RegistryOverride("TapeNWClonePoolName", tp->u.Nw.NWClonePoolName, sizeof tp->u.Nw.NWClonePoolName);
        RegistryOverride("TapeNWGroupName", tp->u.Nw.NWGroupName, sizeof tp->u.Nw.NWGroupName);
    } else {
        tp->Product = 4;
        RegistryOverride("TapeCenteraAddresses", tp->u.Centera.CenteraAddresses, sizeof tp->u.Centera.CenteraAddresses);
        if ((r = CenteraAttributes(pObj, pThd, &tp->pCenteraAttributes)) != 0)
            return Leave(c, r, __LINE__);
    }
    KqtTrc(&c.Frame, c.Site, "EXCP", __LINE__, "Tape archive settings of product %u taken from the test registry key",
           static_cast<unsigned>(tp->Product));
    return Leave(c, 0, __LINE__);
}

uint32_t OSIO_ProcessONPB(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const OSIO_OpenExNewPB* pONPB)
{
    OsioCall c;
    Enter(c, pThd, "OSIO_ProcessONPB");
    pObj->ONPB = *pONPB;
    OSIO_HandleTapeRegistryOverrides(pObj, pThd);
    // Tape archiving is a matter of mastering segments: the tape overrides
    // come with it.
    const OSIO_OpenExNewPB& p = pObj->ONPB;
    pObj->bSegmented = p.bSegmented != 0;
    pObj->pArg = p.pArg;
    pObj->pAbortFlag = p.pAbortFlag;
    // 0 and -1 leave a segment limited by the room on its volume; a later
    // segment follows the same rule as the first.
    auto limit = [](int64_t size) { return size < kMinSegmentSize && size != 0 && size != -1 ? kMinSegmentSize : size; };
    pObj->SegmentSize = limit(p.SegmentSize);
    pObj->NextSegmentSize = limit(p.NextSegmentSize);
    pObj->PageFactor = p.PageFactor < 1 || p.PageFactor > 15 ? kDefaultPageFactor : p.PageFactor;
    // Readers know one algorithm: any value that asks for compression is it.
    pObj->Compression = p.Compression != 0;
    pObj->bCompressed = pObj->Compression;
    pObj->BlockSize = p.BlockSize > 0 ? p.BlockSize : pObj->DcbBlockSize > 0 ? pObj->DcbBlockSize : kDefaultBlockSize;
    return Leave(c, 0, __LINE__);
}

uint32_t OSIO_OpenDcbExExisting(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_OpenExExistingPB* pOEPB,
                                const char* pOption)
{
    OsioCall c;
    Enter(c, pThd, "OSIO_OpenDcbExExisting");
    if (pOEPB->ppManifest)
        *pOEPB->ppManifest = nullptr;
    OSIO_FAB local{};
    local.hFile = OSIO_INVALID_HANDLE;
    local.hMapping = OSIO_INVALID_HANDLE;
    if (!Terminated(pOEPB->PathName, sizeof pOEPB->PathName))
        return Leave(c, RefuseName(pObj, pThd, pOEPB->PathName, sizeof pOEPB->PathName, "OSIO_OpenDcbExExisting"),
                     __LINE__);
    if (pObj->bOpen) {
        const char* name = pOEPB->PathName;
        if (pOEPB->bUseManifest && pOEPB->pManifest && pOEPB->pManifest->pME && pOEPB->pManifest->pME->pFileName)
            name = pOEPB->pManifest->pME->pFileName;
        return Leave(c, RefuseReopen(pObj, pThd, "Open existing file", name), __LINE__);
    }
    uint32_t r = OSIO_Initialize(pObj, pThd);
    if (r != 0)
        return Leave(c, r, __LINE__);
    FreshOpen(pObj, pThd, "OSIO_OpenDcbExExisting");
    pObj->OEPB = *pOEPB;
    OSIO_OpenExExistingPB& p = pObj->OEPB;
    pObj->pArg = p.pArg;
    pObj->PageCacheSize = p.Reserved1[1];
    pObj->bSegmented = pObj->bCompressed = pObj->bOutput = 0;
    pObj->bAppend = pObj->bUpdate = 0;
    envgfloc()->EnvASPSafeCopy(pObj->OpenMode, pOption ? pOption : "", sizeof pObj->OpenMode);
    const char* option = pOption ? pOption : "";
    pObj->NextSeqBlock = 0;
    pObj->MEListP = pObj->MEListS = OSIO_MEList{};
    OSIO_Manifest* manifest = p.bUseManifest ? p.pManifest : nullptr;
    if (p.bUseArchiveId &&
        (r = OSIO_CreateManifestFromArchiveId(pObj, pThd, p.ArchiveId, &manifest, p.hHeap, p.ppManifest)) != 0)
        return Leave(c, r, __LINE__);
    bool byManifest = p.bUseManifest || p.bUseArchiveId;
    OSIO_FAB* open = &local;
    if (byManifest) {
        if (!manifest || !manifest->pME)
            return Leave(c, OSIO_RC_BAD_CALL, __LINE__);
        const OSIO_ManifestEntry* last = manifest->pME;
        while (last->pNext)
            last = last->pNext;
        if (last->pFileName &&
            (r = FinishCommit(pObj, pThd, last->pFileName, "OSIO_OpenDcbExExisting", Writing(option))) != 0)
            return Leave(c, r, __LINE__);
        if (manifest->TapeBackupProduct != 0 &&
            (r = OSIO_RetrieveArchivedTapeFiles(pObj, pThd, manifest, p.ArchiveId)) != 0)
            return Leave(c, r, __LINE__);
        if ((r = OSIO_ImportManifest(pObj, pThd, manifest, nullptr)) != 0)
            return Leave(c, r, __LINE__);
        // Staged segments carry the file's GUID from their first header on.
        if (!pObj->GUIDText[0])
            envgfloc()->EnvASPSafeCopy(pObj->GUIDText, manifest->GUID, sizeof pObj->GUIDText);
        open = &pObj->pFABs[pObj->FabCount - 1];
        envgfloc()->EnvASPSafeCopy(p.PathName, open->ME.pFileName, sizeof p.PathName);
    } else if ((r = FinishCommit(pObj, pThd, p.PathName, "OSIO_OpenDcbExExisting", Writing(option))) != 0 ||
               (r = OSIO_FabricateLastInputFAB(pObj, pThd, p.PathName, &local)) != 0) {
        return Leave(c, r, __LINE__);
    }
    if (KqtTrcLevelOn(&c.Frame, 15))
        KqtTrc(&c.Frame, c.Site, "SL15", __LINE__, "Opening KQT file dcb = %8.8lx, name = %s for %s", Address(pObj),
               p.PathName, option);
    if ((r = OSIO_OpenFile(pObj, pThd, open, option, 1, 0, "OSIO_OpenDcbExExisting")) != 0)
        return Leave(c, r, __LINE__);
    pObj->bAppend = pObj->DcbOpenMode == 2;
    pObj->bUpdate = pObj->DcbOpenMode == 3;
    r = OSIO_ReadSegmentTrailer(pObj, pThd, open, -1, 0, nullptr);
    if (r == OSIO_RC_NO_TRAILER && byManifest) {
        // A manifest names segments: a last one without a trailer is damaged.
        OSIO_HandleError3(pObj, pThd, 9422, 9422, open->ME.pFileName, "Segment trailer id verification",
                          "OSIO_ReadSegmentTrailer");
        r = OSIO_RC_RECORDED;
    }
    if (r == OSIO_RC_NO_TRAILER) {
        r = 0;
        pObj->bAppend = 0;
        if (pObj->DcbBlockSize <= 0)
            r = OSIO_GetBlocksize(pObj, pThd, &local);
        if (r == 0)
            r = OSIO_AllocateFABs(pObj, pThd, 1, "OSIO_OpenDcbExExisting");
        if (r == 0) {
            OSIO_FAB* fab = &pObj->pFABs[0];
            *fab = local;
            local.hFile = OSIO_INVALID_HANDLE;   // the object's FAB owns the file now
            local.bOpen = 0;
            local.bMapped = 0;
            pObj->bSegmented = 0;
            pObj->Compression = 0;
            pObj->BlockSize = pObj->DcbBlockSize;
            int64_t blocks = fab->FileSize / pObj->BlockSize;
            uint32_t count = blocks > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(blocks);
            fab->PrimaryBlocks = fab->TotalBlocks = count;
            fab->LastBlock = count - 1;
        }
    } else if (r == 0) {
        pObj->bSegmented = 1;
        if (!byManifest) {
            r = OSIO_ReadManifest(pObj, pThd, &local, p.hHeap, p.ppManifest);
            if (r == 0) {
                local.hFile = OSIO_INVALID_HANDLE;   // the last FAB owns the file now
                local.bOpen = 0;
            }
        }
        if (r == 0 && pObj->bAppend) {
            // Only a file whose trailer and manifest check out is changed;
            // appended blocks follow its last block.
            OSIO_FAB* last = &pObj->pFABs[pObj->FabCount - 1];
            pObj->NextSeqBlock = last->LastBlock + 1;
            r = OSIO_PrepareAppend(pObj, pThd, last);
        }
    }
    if (r == 0 && KqtTrcLevelOn(&c.Frame, 15))
        TraceSettings(c, pObj);
    if (r != 0) {
        OSIO_CloseFile(pObj, pThd, open, "OSIO_OpenDcbExExisting");
        OSIO_CloseFile(pObj, pThd, &local, "OSIO_OpenDcbExExisting");
        return Leave(c, OSIO_RC_RECORDED, __LINE__);
    }
    DalDescBlk* d = DalAnchor();
    if (auto status = d ? reinterpret_cast<DalStatusCallback>(DalLclCallback(d, DAL_CB_STATUS)) : nullptr)
        status(pObj->pArg, 0, 11, 1, 0, static_cast<int32_t>(pObj->FabCount), "Status : Segment Count Call");
    pObj->bOpen = 1;
    pObj->DcbBlockSize = static_cast<int16_t>(pObj->BlockSize);
    return Leave(c, 0, __LINE__);
}

uint32_t OSIO_FabricateLastInputFAB(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* pFileName, OSIO_FAB* pFAB)
{
    OsioCall c;
    Enter(c, pThd, "OSIO_FabricateLastInputFAB");
    char dt = '0';
    int32_t dc = 0;
    uint32_t r = OSIO_GetDeviceType(pObj, pThd, pFileName, 1, 0, 0, &dt, &dc);
    if (r != 0)
        return Leave(c, r, __LINE__);
    pFAB->ME.DeviceType = dt;
    pFAB->ME.pFileName = const_cast<char*>(pFileName);
    pFAB->ME.SegmentNumber = -1;
    pFAB->SegmentNumber = 0xFFFFFFFFu;
    return Leave(c, OSIO_RemoveVolumeFromManifestEntryFileNameForJukebox(pObj, pThd, &pFAB->ME), __LINE__);
}

// A jukebox file is named without its volume, which the entry keeps apart.
uint32_t OSIO_RemoveVolumeFromManifestEntryFileNameForJukebox(OSIO_Object* pObj, ENV_ThrdDesc* pThd,
                                                              OSIO_ManifestEntry* pME)
{
    OsioCall c;
    Enter(c, pThd, "OSIO_RemoveVolumeFromManifestEntryFileNameForJukebox");
    if (pME->DeviceType != 'B')
        return Leave(c, 0, __LINE__);
    char dev[OSIO_PATH_MAX], vol[OSIO_PATH_MAX], dir[OSIO_PATH_MAX], file[OSIO_PATH_MAX], full[OSIO_PATH_MAX];
    uint32_t r = OSIO_SplitJukeboxPath(pObj, pThd, pME->pFileName, dev, vol, dir, file);
    if (r == 0)
        r = OSIO_ComposePath(pObj, pThd, full, dev, dir, file);
    if (r != 0)
        return Leave(c, r, __LINE__);
    size_t volLen = std::strlen(vol) + 1;
    size_t fullLen = std::strlen(full) + 1;
    void* storage = nullptr;
    if ((r = OSIO_HeapAlloc(pObj, pThd, static_cast<uint32_t>(volLen + fullLen), &storage,
                            "OSIO_RemoveVolumeFromManifestEntryFileNameForJukebox")) != 0)
        return Leave(c, r, __LINE__);
    char* copy = static_cast<char*>(storage);
    std::memcpy(copy, vol, volLen);
    std::memcpy(copy + volLen, full, fullLen);
    pME->pVolumeName = copy;
    pME->pFileName = copy + volLen;
    return Leave(c, 0, __LINE__);
}

void OSIO_ReleaseOutputLocks(OSIO_Object* pObj)
{
    for (void*& lock : pObj->pOutputLock) {
        delete static_cast<DalOutputLock*>(lock);
        lock = nullptr;
    }
}

uint32_t OSIO_CloseDcbEx(OSIO_Object* pObj, ENV_ThrdDesc* pThd, KQT_HHEAP hHeap, OSIO_Manifest** ppManifestP,
                         OSIO_Manifest** ppManifestS)
{
    OsioCall c;
    Enter(c, pThd, "OSIO_CloseDcbEx");
    uint32_t result = 0;
    OSIO_FAB* last = pObj->FabCount ? &pObj->pFABs[pObj->FabCount - 1] : nullptr;
    const char* name = std::strncmp(pObj->OpenMode, "output", sizeof pObj->OpenMode) == 0
                           ? pObj->ONPB.Target[0].PathName
                           : pObj->OEPB.PathName;
    if (pObj->bOpen) {
        if (pObj->bSegmented) {
            if (KqtTrcLevelOn(&c.Frame, 15))
                KqtTrc(&c.Frame, c.Site, "SL15", __LINE__, "Beginning Close of KQT file %s", name);
            result = CloseSegmented(pObj, pThd, last, hHeap, ppManifestP, ppManifestS);
        } else {
            result = ClosePlain(pObj, pThd, last);
        }
        if (KqtTrcLevelOn(&c.Frame, 15))
            TraceCloseStatistics(c, pObj, name);
        pObj->bOpen = 0;
    }
    OSIO_Terminate(pObj, pThd);
    return Leave(c, result, __LINE__);
}

uint32_t OSIO_GetFileInformationX(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_GetFileInfoPB* pGFIPB)
{
    OsioCall c;
    Enter(c, pThd, "OSIO_GetFileInformationX");
    if (pGFIPB && pGFIPB->Size == sizeof(OSIO_GetFileInfoPB)) {
        *pGFIPB = OSIO_GetFileInfoPB{};
        pGFIPB->Size = sizeof(OSIO_GetFileInfoPB);
        if (pObj->bOpen && pObj->FabCount) {
            const OSIO_FAB& last = pObj->pFABs[pObj->FabCount - 1];
            pGFIPB->bSegmented = pObj->bSegmented;
            pGFIPB->BlockSize = pObj->BlockSize;
            pGFIPB->NumBlocks = last.LastBlock + 1;
            pGFIPB->NumExtendedBlocks = last.ExtBlockCount;
            pGFIPB->NumCompressedBlocks = last.CompressedBlocks;
        }
    }
    return Leave(c, 0, __LINE__);
}

uint32_t OSIO_ValidateFile(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* pFileName, const char* pGUID,
                           int32_t segNum, int32_t* pbStaged)
{
    OsioCall c;
    Enter(c, pThd, "OSIO_ValidateFile");
    OSIO_FAB fab{};
    fab.hFile = OSIO_INVALID_HANDLE;
    fab.hMapping = OSIO_INVALID_HANDLE;
    fab.ME.pFileName = const_cast<char*>(pFileName);
    fab.SegmentNumber = static_cast<uint32_t>(segNum);
    uint32_t r = OSIO_OpenFile(pObj, pThd, &fab, "input", 0, 0, "OSIO_ValidateFile");
    if (r != 0)
        return Leave(c, r, __LINE__);
    if (segNum == -1) {
        r = OSIO_GetBlocksize(pObj, pThd, &fab);
    } else {
        r = OSIO_ReadSegmentTrailer(pObj, pThd, &fab, segNum, 1, pbStaged);
        if (r == 0 && pGUID && std::strcmp(pGUID, pObj->GUIDText) != 0)
            r = 9435;
    }
    OSIO_CloseFile(pObj, pThd, &fab, "OSIO_ValidateFile");
    return Leave(c, r, __LINE__);
}

// The block size of an unsegmented extract file, from its header, into
// DcbBlockSize. A file too short to hold the header, or whose header gives
// no usable block size, is not an extract file.
uint32_t OSIO_GetBlocksize(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB)
{
    OsioCall c;
    Enter(c, pThd, "OSIO_GetBlocksize");
    int64_t here = 0;
    uint32_t r = OSIO_GetFilePointer(pObj, pThd, pFAB, &here, "OSIO_GetBlocksize");
    if (r != 0)
        return Leave(c, r, __LINE__);
    if (pFAB->FileSize < static_cast<int64_t>(kHeaderBytes))
        return Leave(c, InvalidHeader(pObj, pThd, pFAB), __LINE__);
    uint8_t h[kHeaderBytes];
    r = OSIO_SetFilePointer(pObj, pThd, pFAB, 0, OSIO_FILE_BEGIN, "OSIO_GetBlocksize");
    if (r == 0)
        r = OSIO_ReadFile(pObj, pThd, pFAB, h, sizeof h, "OSIO_GetBlocksize");
    if (r != 0)
        return Leave(c, r, __LINE__);
    int version = XfhdVersion(h);
    int64_t blockSize = 0;
    if (version == 10) {
        blockSize = Be16(h + 206);
        if (blockSize == 0) {
            struct stat st;
            if (fstat(pFAB->hFile, &st) != 0) {
                OSIO_HandleError(pObj, pThd, 9405, 9405, pFAB, "GetFileSize", "OSIO_GetBlocksize");
                return Leave(c, OSIO_RC_RECORDED, __LINE__);
            }
            uint16_t count = Be16(h + 198);
            blockSize = count ? (static_cast<int64_t>(st.st_size) - Be32(h + 194)) / count : 0;
        }
    } else if (version != 0) {
        // Read in the file's own byte order, whatever the host's.
        blockSize = h[17] == 2 ? Le16(h + 12) : Be16(h + 12);
    }
    // DcbBlockSize is a signed 16-bit field: nothing else fits it.
    if (version == 0 || blockSize <= 0 || blockSize > INT16_MAX)
        return Leave(c, InvalidHeader(pObj, pThd, pFAB), __LINE__);
    pObj->DcbBlockSize = static_cast<int16_t>(blockSize);
    return Leave(c, OSIO_SetFilePointer(pObj, pThd, pFAB, here, OSIO_FILE_BEGIN, "OSIO_GetBlocksize"), __LINE__);
}
