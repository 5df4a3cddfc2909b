// dalwoapi - the file layer of the OSIO engine: every byte the engine reads
// or writes passes through here. It opens the file a file access block
// names in one of four open options, reads, writes, positions, truncates,
// flushes and closes it with 64-bit positions; takes paths apart and puts
// them together (jukebox paths carry a volume name as their first level),
// decides the device of a path and whether an operation may use it, and
// gives volume facts; finds missing files through the caller's callbacks,
// rebuilds segment names, and renames, deletes, copies and compares files.
//
// The files are reached through POSIX calls that keep the results of the
// file functions the engine was built on: an open that creates always
// empties the file, share modes are taken as advisory whole-file locks so
// that a second writer of an open file is refused, a read of 0 bytes at the
// end is the end of the file, and a full device (ENOSPC, EDQUOT, EFBIG) is
// 9445. Paths use '/'; the system has no drive letters.
#include "dalwrite.h"
#include "dalint.h"
#include "dalsrun.h"
#include "dalsteps.h"
#include "kqtinput.h"

#include <fcntl.h>
#include <mntent.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>

namespace {

const char* const kModule = "dalwoapi";

constexpr int kMaxRetrys = 4;                                   // five attempts of a recovering read
constexpr std::chrono::milliseconds kRecoverySleep{2000};       // before a recovering read reopens
constexpr std::chrono::milliseconds kCompareSleep{1000};        // before a comparison starts
constexpr uint32_t kCopyBlock = 4096;                           // copies and comparisons with progress

const char* Or(const char* text, const char* otherwise = "")
{
    return text ? text : otherwise;
}

const char* FabName(const OSIO_FAB* pFAB)
{
    return Or(pFAB->ME.pFileName);
}

bool IsJukebox(const OSIO_FAB* pFAB)
{
    return pFAB->ME.DeviceType == 'B';
}

void* ArgOf(const OSIO_Object* pObj)
{
    return pObj ? pObj->pArg : nullptr;
}

const char* SeparatorOf(const OSIO_Object* pObj)
{
    return pObj && pObj->PathSeparator[0] ? pObj->PathSeparator : "/";
}

bool IsSep(char ch)
{
    return ch == '/' || ch == '\\';
}

// ---- the system calls in the form of the file functions -----------------------

// Share modes of an open: what other opens of the file may do meanwhile.
enum OsioShare { SHARE_NONE, SHARE_READ, SHARE_READ_WRITE };
// Creation: empty the file or make it; the file must exist; make it when missing.
enum OsioCreation { CREATE_ALWAYS, OPEN_EXISTING, OPEN_ALWAYS };

// The temporaries this process created, by name: the file each name got.
struct FileId {
    dev_t Dev;
    ino_t Ino;
};
std::mutex g_tempsMutex;
std::unordered_map<std::string, FileId> g_temps;
// The descriptors of the files an open made (private to their owner until
// whole), each with the file it holds: the close of a whole file gives it
// the creator's default mode (SysMadeWhole), and every close forgets it
// (OSIO_CloseDescriptor), so that no other file ever passes for one made.
std::unordered_map<int, FileId> g_made;

// A name under which an output is written before it takes its own: the
// engine's segment and staging temporaries and the vym commands' plain ones.
bool IsTemporaryName(const char* name)
{
    size_t n = std::strlen(name), s = std::strlen(OSIO_TEMP_SUFFIX);
    return n > s && std::strcmp(name + n - s, OSIO_TEMP_SUFFIX) == 0;
}

bool NotedTemporary(const char* name, FileId* id)
{
    std::lock_guard<std::mutex> hold(g_tempsMutex);
    auto it = g_temps.find(name);
    if (it == g_temps.end())
        return false;
    *id = it->second;
    return true;
}

// A test's pause before a temporary is opened for writing: the first whose
// name starts with the `[SPECIALPROCESSING]` value "DalTestTempPause" makes
// the file "DalTestTempMarker", holding its name, and waits until it is
// gone (a test puts a link in the temporary's place meanwhile).
void TestTempPause(const char* name)
{
    static std::atomic<bool> paused{false};
    char prefix[OSIO_PATH_MAX] = {}, marker[OSIO_PATH_MAX] = {};
    uint32_t type = 0, length = sizeof prefix - 1;
    envgfloc()->EnvGetRegKey(KQT_REG_ENV_SECTION, "SPECIALPROCESSING", "DalTestTempPause", &type, prefix, &length);
    if (!prefix[0] || std::strncmp(name, prefix, std::strlen(prefix)) != 0 || paused.exchange(true))
        return;
    length = sizeof marker - 1;
    envgfloc()->EnvGetRegKey(KQT_REG_ENV_SECTION, "SPECIALPROCESSING", "DalTestTempMarker", &type, marker, &length);
    if (marker[0])
        DalPauseAtMarker(marker, name);
}

constexpr int kSysOpenTries = 100;   // a name made and removed again as often: given up (ENOENT)

// Opens `name` with `access` (O_RDONLY, O_WRONLY or O_RDWR); -1 and errno on
// failure. A directory is not a file. A file another open holds against
// this share mode is refused (EBUSY) before anything changes in it. A
// temporary is never written through a link, and one this process created
// is opened only while its name holds that file. `regularOnly` (a
// segment): the open never waits (a FIFO at the name), and anything but a
// regular file is refused (EINVAL).
int SysOpen(const char* name, int access, OsioShare share, OsioCreation creation, bool regularOnly = false)
{
    if (!name || !*name) {
        errno = ENOENT;
        return -1;
    }
    bool temporary = IsTemporaryName(name), output = creation != OPEN_EXISTING;
    FileId id{};
    bool noted = temporary && NotedTemporary(name, &id);
    if (temporary && output)
        TestTempPause(name);
    int flags = access | O_CLOEXEC | (noted || (temporary && output) ? O_NOFOLLOW : 0) | (output && !noted ? O_CREAT : 0) |
                (regularOnly ? O_NONBLOCK : 0);
    // A file that is only read is an input like any other a user names: a
    // regular file, opened without waiting (a FIFO at its name), refused
    // with ESPIPE, ENODEV or EISDIR otherwise.
    const bool input = access == O_RDONLY && !output && !noted;
    int fd;
    bool made = false;
    struct stat st;
    {
        std::optional<DalFileStep> step;
        if (flags & O_CREAT)
            step.emplace();
        // Another try only when a file at the name went between the two
        // opens: a missing folder or a dangling link fails with ENOENT.
        int vanished = 0;
        do {
            // A file made here is its owner's alone until it is whole (SysMadeWhole).
            fd = (flags & O_CREAT) ? open(name, flags | O_EXCL, DAL_PRIVATE_MODE) : -1;
            made = fd >= 0;
            bool there = fd < 0 && (flags & O_CREAT) && errno == EEXIST;
            if (fd < 0 && input)
                fd = KqtOpenInputFd(name, KqtInputUse::Positioned);
            else if (fd < 0 && (!(flags & O_CREAT) || there))
                fd = open(name, flags & ~O_CREAT);
            vanished = there && fd < 0 && errno == ENOENT && lstat(name, &st) != 0 ? vanished + 1 : kSysOpenTries;
        } while (fd < 0 && (errno == EINTR || vanished < kSysOpenTries));
    }
    if (fd < 0)
        return -1;
    int err = 0;
    int lock = share == SHARE_NONE ? LOCK_EX : share == SHARE_READ ? LOCK_SH : 0;
    if (fstat(fd, &st) != 0)
        err = errno;
    else if (S_ISDIR(st.st_mode))
        err = EISDIR;
    else if (regularOnly && !S_ISREG(st.st_mode))
        err = EINVAL;
    else if (noted && (st.st_dev != id.Dev || st.st_ino != id.Ino))
        err = ESTALE;   // another file put in the temporary's place
    else if (temporary && output && !made && !noted &&
             (st.st_uid != geteuid() || st.st_nlink != 1 || (st.st_mode & (S_IRWXG | S_IRWXO)) != 0))
        err = EACCES;   // a host's temporary is its user's private file with one name, not one put in its place
    else if (lock && flock(fd, lock | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        err = EBUSY;
    else if (creation == CREATE_ALWAYS && S_ISREG(st.st_mode) && ftruncate(fd, 0) != 0)
        err = errno;
    if (err) {
        close(fd);
        errno = err;
        return -1;
    }
    if (made) {
        std::lock_guard<std::mutex> hold(g_tempsMutex);
        g_made[fd] = FileId{st.st_dev, st.st_ino};
    }
    return fd;
}

// A file an open made, its bytes whole now: it takes the creator's default
// mode through its descriptor.
void SysMadeWhole(int fd)
{
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0)
        return;
    std::lock_guard<std::mutex> hold(g_tempsMutex);
    auto it = g_made.find(fd);
    if (it != g_made.end() && it->second.Dev == st.st_dev && it->second.Ino == st.st_ino)
        fchmod(fd, DalCreationMode());
    if (it != g_made.end())
        g_made.erase(it);
}

// A regular file: reading it never waits for another process.
bool RegularFile(int fd)
{
    struct stat st{};
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// Steps the blocks of a vectored transfer past the `n` bytes it moved:
// `*first` becomes the first block not yet whole, its base and length what
// is left of it.
void Advance(iovec* left, uint32_t* first, size_t n)
{
    while (n > 0) {
        size_t step = std::min(n, left[*first].iov_len);
        left[*first].iov_base = static_cast<char*>(left[*first].iov_base) + step;
        left[*first].iov_len -= step;
        n -= step;
        if (left[*first].iov_len == 0)
            ++*first;
    }
}

// Reads until `len` bytes or the end of the file; false and errno on failure.
bool SysRead(int fd, void* buf, uint32_t len, uint32_t* got)
{
    *got = 0;
    while (*got < len) {
        ssize_t n = read(fd, static_cast<char*>(buf) + *got, len - *got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        *got += static_cast<uint32_t>(n);
    }
    return true;
}

// Writes all `len` bytes; false and errno when fewer could be written.
bool SysWrite(int fd, const void* buf, uint32_t len)
{
    uint32_t put = 0;
    while (put < len) {
        ssize_t n = write(fd, static_cast<const char*>(buf) + put, len - put);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = 0;
            return false;
        }
        put += static_cast<uint32_t>(n);
    }
    return true;
}

void CloseFd(int* fd)
{
    OSIO_CloseDescriptor(fd);
}

// The volume has no room left for the write.
bool DiskFull(int err)
{
    return err == ENOSPC || err == EDQUOT || err == EFBIG;
}

// The device of an open file is gone (a jukebox that lost its medium).
bool DeviceGone(int err)
{
    return err == ENODEV || err == ENXIO;
}

// The longest mount point that holds `path` gives the file system type; a
// file that does not exist yet lies where its folder lies.
bool FileSystemOf(const char* path, std::string* type)
{
    std::error_code ec;
    std::filesystem::path full = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
    if (ec)
        return false;
    std::string p = full.string();
    FILE* mounts = setmntent("/proc/self/mounts", "r");
    if (!mounts)
        return false;
    size_t best = 0;
    mntent entry;
    char buf[4096];
    while (getmntent_r(mounts, &entry, buf, sizeof buf)) {
        size_t n = std::strlen(entry.mnt_dir);
        bool inside = p.compare(0, n, entry.mnt_dir) == 0 && (n == 1 || p.size() == n || p[n] == '/');
        if (inside && n >= best) {
            best = n;
            *type = entry.mnt_type;
        }
    }
    endmntent(mounts);
    return best > 0;
}

// ---- path texts ------------------------------------------------------------------

// The C runtime's split of the original host: a drive ("X:"), the directory
// up to and with its last separator, and the rest (name and extension).
struct CrtParts {
    std::string Drive, Dir, Name;
};

CrtParts CrtSplit(const char* path)
{
    CrtParts p;
    std::string s = Or(path);
    size_t start = 0;
    if (s.size() >= 2 && s[1] == ':') {
        p.Drive = s.substr(0, 2);
        start = 2;
    }
    size_t last = s.find_last_of("/\\");
    if (last != std::string::npos && last >= start) {
        p.Dir = s.substr(start, last + 1 - start);
        p.Name = s.substr(last + 1);
    } else {
        p.Name = s.substr(start);
    }
    return p;
}

// Copies a part into an optional buffer of `size` bytes; false when it
// does not fit (nothing is written then).
bool Put(char* out, const std::string& text, uint32_t size = OSIO_PATH_MAX)
{
    if (!out)
        return true;
    if (text.size() >= size)
        return false;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

// A path or name too long for the fields that hold it: refused, never cut.
uint32_t RefuseName(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* name, const char* what, const char* context)
{
    OSIO_HandleError3(pObj, pThd, 9442, 9442, name, what, context);
    return OSIO_RC_RECORDED;
}

// The length of the device part that removable storage management names.
size_t RsmDeviceLength(const std::string& text)
{
    RSM_PubFunc* rsm = DalRsmActive();
    int32_t n = 0;
    if (rsm && rsm->RSM_SPLIT_PATH)
        rsm->RSM_SPLIT_PATH(text.c_str(), &n, nullptr);
    return n > 0 ? std::min(static_cast<size_t>(n), text.size()) : 0;
}

// ---- devices -----------------------------------------------------------------------

// Device class of each device type character (dtdc); 0 for the others.
int32_t ClassOf(char dt)
{
    static const struct {
        char Type;
        int32_t Class;
    } dtdc[] = {
        {'0', 0}, {'1', 1}, {'2', 5}, {'3', 2}, {'4', 6}, {'5', 3}, {'6', 3},
        {'7', 6}, {'8', 3}, {'9', 3}, {'A', 2}, {'B', 4},
    };
    for (const auto& e : dtdc)
        if (e.Type == dt)
            return e.Class;
    return 0;
}

bool Accepted(int32_t dc, int32_t bAllowReadable, int32_t bRequireUpdatable)
{
    switch (dc) {
    case 1: case 2: case 4: case 5: return true;
    case 3: return !bRequireUpdatable;
    case 6: return bAllowReadable && !bRequireUpdatable;
    default: return false;
    }
}

// The device from the form of the path: no drive letter names a drive on
// this system, two backslashes a network share, anything else the local disk.
char DeviceOfPathForm(const char* spec)
{
    if (!spec || !*spec || spec[1] == ':')
        return '0';
    if (spec[0] == '\\' && spec[1] == '\\')
        return '2';
    return '1';
}

bool IsUdf(const char* fsName, size_t size)
{
    std::string fs(fsName, strnlen(fsName, size));
    return strcasecmp(fs.c_str(), "UDF") == 0 || strcasecmp(fs.c_str(), "CDUDF") == 0;
}

// What removable storage management says of the path, when it is active and
// answers; a CD whose file system is UDF counts as a removable disk.
bool RsmDevice(OSIO_Object* pObj, const char* spec, int32_t bSecondary, char* dt)
{
    RSM_PubFunc* rsm = DalRsmActive();
    if (!rsm || !rsm->RSM_GET_DEVICE_CLASS)
        return false;
    RSM_DeviceRec rec{};
    if (rsm->RSM_GET_DEVICE_CLASS(spec, &rec, ArgOf(pObj), bSecondary) != 0)
        return false;
    *dt = rec.DeviceType;
    if ((*dt == '4' || *dt == '5' || *dt == '6') && rsm->RSM_GET_VOLUME_INFO) {
        RSM_VolumeRec vol{};
        if (rsm->RSM_GET_VOLUME_INFO(spec[0], &vol, ArgOf(pObj), bSecondary) == 0 &&
            IsUdf(vol.FSName, sizeof vol.FSName))
            *dt = '3';
    }
    return true;
}

// ---- callbacks ------------------------------------------------------------------------

template <class Fn>
Fn Callback(int slot)
{
    DalDescBlk* d = DalAnchor();
    return d ? reinterpret_cast<Fn>(DalLclCallback(d, slot)) : nullptr;
}

void Status(OSIO_Object* pObj, DalStatusCallback status, int32_t bSecondary, int32_t kind, int32_t code,
            int32_t value, int32_t segNum, const char* text)
{
    if (status)
        status(ArgOf(pObj), bSecondary, kind, code, value, segNum, text);
}

// Progress in percent of `total`, reported when it changed.
void Progress(OSIO_Object* pObj, DalStatusCallback status, int32_t bSecondary, int32_t code, int64_t done,
              int64_t total, int32_t segNum, const char* text, int32_t* last)
{
    if (total <= 0)
        return;
    int32_t percent = static_cast<int32_t>(done * 100 / total);
    if (percent != *last) {
        Status(pObj, status, bSecondary, 6, code, percent, segNum, text);
        *last = percent;
    }
}

}  // namespace

// =====================================================================================
// Files
// =====================================================================================

void OSIO_CloseDescriptor(int* fd)
{
    if (*fd == OSIO_INVALID_HANDLE)
        return;
    {
        std::lock_guard<std::mutex> hold(g_tempsMutex);
        g_made.erase(*fd);
    }
    close(*fd);
    *fd = OSIO_INVALID_HANDLE;
}

uint32_t OSIO_GetWin32Error(char* buffer, uint32_t bufferLen)
{
    int code = errno;
    if (buffer && bufferLen > 0) {
        char text[256];
        const char* t = strerror_r(code, text, sizeof text);
        std::snprintf(buffer, bufferLen, "%s", t);
    }
    errno = code;
    return static_cast<uint32_t>(code);
}

namespace {

// How an open option opens the file.
struct OpenWay {
    int Access;
    OsioShare Share;
    OsioCreation Creation;
    uint8_t Mode;               // DcbOpenMode
    bool CheckDevice;           // the device must be updatable
};

// The way of an option other than "output", or null when it is not one
// (or "append" on a direct-access object).
const OpenWay* ExistingFileWay(const OSIO_Object* pObj, const char* option)
{
    static const OpenWay input{O_RDONLY, SHARE_READ, OPEN_EXISTING, 1, false};
    static const OpenWay updat{O_RDWR, SHARE_NONE, OPEN_ALWAYS, 3, true};
    static const OpenWay append{O_RDWR, SHARE_NONE, OPEN_EXISTING, 2, true};
    if (std::strcmp(option, "input") == 0)
        return &input;
    if (std::strcmp(option, "updat") == 0)
        return &updat;
    if (std::strcmp(option, "append") == 0 && pObj->AccessMethod == 1)
        return &append;
    return nullptr;
}

uint32_t CheckUpdatable(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, int32_t bSecondary)
{
    return OSIO_GetDeviceType(pObj, pThd, pFAB->ME.pFileName, 0, 1, bSecondary, nullptr, nullptr);
}

}  // namespace

namespace {

// 9422 for a segment name that holds no regular file (a link is followed,
// as a segment may lie elsewhere); 0 when it does or is not there (the
// open says so).
uint32_t RefuseNonRegularSegment(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, const char* pContext)
{
    struct stat st;
    if (stat(pFAB->ME.pFileName, &st) != 0 || S_ISREG(st.st_mode))
        return 0;
    char text[96];
    envgfloc()->EnvASPFmtBuf(text, sizeof text, "Segment file validation (%s, not a segment file)",
                             DalKindText(st));
    OSIO_HandleError3(pObj, pThd, 9422, 9422, pFAB->ME.pFileName, text, pContext);
    return OSIO_RC_RECORDED;
}

}  // namespace

uint32_t OSIO_OpenFile(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, const char* pOption,
                       int32_t bMushWithFileName, int32_t bSecondary, const char* pContext)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_OpenFile");
    if (!pObj || !pFAB)
        return OSIO_Leave(c, OSIO_RC_BAD_CALL, __LINE__);
    const char* option = Or(pOption);
    pFAB->bOpen = 0;
    pFAB->BytesWritten = 0;
    pFAB->hFile = OSIO_INVALID_HANDLE;
    if (KqtTrcLevelOn(&c.Frame, 17))
        KqtTrc(&c.Frame, c.Site, "SL17", __LINE__, "Opening KQT file %s for %s", FabName(pFAB), option);
    // A staged segment is read through its cache file.
    if (pFAB->bStaged && pObj->pCentera) {
        uint32_t r = OSIO_OpenStagedFile(pObj, pThd, pFAB, pContext);
        if (r == 0)
            pFAB->bOpen = 1;
        return OSIO_Leave(c, r, __LINE__);
    }
    // The object keeps the name of the last file opened in a path field.
    if (strnlen(FabName(pFAB), OSIO_PATH_MAX) >= OSIO_PATH_MAX)
        return OSIO_Leave(c, RefuseName(pObj, pThd, FabName(pFAB), "Validation of Filename Length", pContext),
                          __LINE__);

    static const OpenWay output{O_RDWR, SHARE_NONE, CREATE_ALWAYS, 2, true};
    const OpenWay* way = &output;
    uint32_t r;
    if (std::strcmp(option, "output") != 0) {
        if (bMushWithFileName && (r = OSIO_MushFileName(pObj, pThd, pFAB)) != 0)
            return OSIO_Leave(c, r, __LINE__);
        if ((r = OSIO_FindFile(pObj, pThd, pFAB, bSecondary, pContext)) != 0)
            return OSIO_Leave(c, r, __LINE__);
        if (!(way = ExistingFileWay(pObj, option))) {
            char text[128];
            envgfloc()->EnvASPFmtBuf(text, sizeof text, "Invalid Open Option '%s'", option);
            OSIO_HandleError3(pObj, pThd, 9401, 9401, FabName(pFAB), text, pContext);
            return OSIO_Leave(c, OSIO_RC_RECORDED, __LINE__);
        }
    }
    // A segment of a segmented file is a regular file: anything else at its
    // name (a FIFO, a device, put there by whoever may write the folder) is
    // refused before an open that could wait for ever.
    const bool segment = std::strcmp(option, "output") != 0 && pObj->bSegmented && !pFAB->bStaged;
    if (segment && (r = RefuseNonRegularSegment(pObj, pThd, pFAB, pContext)) != 0)
        return OSIO_Leave(c, r, __LINE__);
    // A mastering thread reopens finished segments while the object writes
    // the next one: the object's mode and last file stay the writer's.
    bool mastering = OSIO_OnMasteringThread();
    if (!mastering && pObj->DcbOpenMode != way->Mode)
        pObj->DcbOpenMode = way->Mode;
    if (way->CheckDevice && (r = CheckUpdatable(pObj, pThd, pFAB, bSecondary)) != 0)
        return OSIO_Leave(c, r, __LINE__);

    // A jukebox file is shared with removable storage management.
    OsioShare share = IsJukebox(pFAB) ? SHARE_READ_WRITE : way->Share;
    pFAB->hFile = SysOpen(pFAB->ME.pFileName, way->Access, share, way->Creation, segment);
    if (pFAB->hFile == OSIO_INVALID_HANDLE) {
        OSIO_HandleError(pObj, pThd, 9402, 9402, pFAB, "OpenFile-CreateFile", pContext);
        return OSIO_Leave(c, OSIO_RC_RECORDED, __LINE__);
    }
    if (KqtTrcLevelOn(&c.Frame, 17))
        KqtTrc(&c.Frame, c.Site, "SL17", __LINE__, "Open of KQT file %s succeeded", FabName(pFAB));
    pFAB->bOpen = 1;
    if (!mastering)
        envgfloc()->EnvASPSafeCopy(pObj->LastFileName, FabName(pFAB), sizeof pObj->LastFileName);

    struct stat st;
    if (fstat(pFAB->hFile, &st) != 0) {
        OSIO_HandleError(pObj, pThd, 9402, 9402, pFAB, "OpenFile-GetFileSize", pContext);
        OSIO_CloseFile(pObj, pThd, pFAB, pContext);
        return OSIO_Leave(c, OSIO_RC_RECORDED, __LINE__);
    }
    pFAB->FileSize = st.st_size;
    if (pObj->AccessMethod == 2 && !IsJukebox(pFAB) && !pFAB->pStaging) {
        OSIO_MapFile(pObj, pThd, pFAB, pContext);   // an unmapped file is used through the system calls
    } else if (std::strcmp(option, "append") == 0 &&
               (r = OSIO_SetFilePointer(pObj, pThd, pFAB, 0, OSIO_FILE_END, "OpenFile for Append")) != 0) {
        OSIO_CloseFile(pObj, pThd, pFAB, pContext);
        return OSIO_Leave(c, r, __LINE__);
    }
    return OSIO_Leave(c, 0, __LINE__);
}

// A flush that fails leaves the file open, so that the close can be tried
// again; the file access blocks close it when they are freed.
uint32_t OSIO_CloseFile(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, const char*)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_CloseFile");
    if (!pObj || !pFAB)
        return OSIO_Leave(c, OSIO_RC_BAD_CALL, __LINE__);
    if (pFAB->bMapped)
        OSIO_UnmapFile(pObj, pThd, pFAB, "OSIO_CloseFile");
    if (pFAB->bStaged)
        OSIO_CloseStagedFile(pObj, pThd, pFAB, "OSIO_CloseFile");
    if (pFAB->hFile != OSIO_INVALID_HANDLE) {
        if (pObj->DcbOpenMode != 1) {
            uint32_t r = OSIO_FlushFileBuffers(pObj, pThd, pFAB, "OSIO_CloseFile");
            if (r != 0)
                return OSIO_Leave(c, r, __LINE__);
        }
        if (KqtTrcLevelOn(&c.Frame, 17))
            KqtTrc(&c.Frame, c.Site, "SL17", __LINE__, "Closing KQT file %s", FabName(pFAB));
        // Only a file whose writes all went through is whole: after a
        // failure it stays its owner's alone until it is deleted.
        if (!OSIO_ErrorHasOccurred(pObj))
            SysMadeWhole(pFAB->hFile);
        CloseFd(&pFAB->hFile);
    }
    pFAB->bOpen = 0;
    return OSIO_Leave(c, 0, __LINE__);
}

namespace {

// Closes the jukebox file whose device went away, waits, opens it again and
// returns to the FAB's position; what went wrong on the way is forgotten
// once the file is back.
void RecoverJukeboxRead(OsioCall& c, OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB)
{
    KqtTrc(&c.Frame, c.Site, "EXCP", __LINE__,
           "Beginning read recovery after ERROR_DEV_NOT_EXIST for %s at position %" PRId64, FabName(pFAB),
           pFAB->Position);
    CloseFd(&pFAB->hFile);
    std::this_thread::sleep_for(kRecoverySleep);
    pFAB->hFile = SysOpen(pFAB->ME.pFileName, O_RDONLY, SHARE_READ, OPEN_EXISTING);
    if (pFAB->hFile != OSIO_INVALID_HANDLE) {
        OSIO_SetFilePointer(pObj, pThd, pFAB, pFAB->Position, OSIO_FILE_BEGIN, "ReadFile recovery");
        OSIO_SetErrorHasOccurred(pObj, pThd, 0);
        DalClearOSIOError();
    }
    errno = ENODEV;
}

}  // namespace

// A read of 0 bytes at the end of the file answers the failure result
// without recording anything: callers tell the end from a failure by the
// absence of a record.
uint32_t OSIO_ReadFile(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, void* pBuffer, uint32_t length,
                       const char* pContext)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_ReadFile");
    if (!pObj || !pFAB)
        return OSIO_Leave(c, OSIO_RC_BAD_CALL, __LINE__);
    if (pFAB->bMapped) {
        uint32_t r = OSIO_ReadMappedFile(pObj, pThd, pFAB, pBuffer, length, pContext);
        if (r == 0)
            __atomic_add_fetch(&pObj->PhyIOs, 1, __ATOMIC_RELAXED);
        return OSIO_Leave(c, r, __LINE__);
    }
    if (pFAB->bStaged)
        return OSIO_Leave(c, OSIO_ReadStagedFile(pObj, pThd, pFAB, pBuffer, length, pContext), __LINE__);
    if (KqtTrcLevelOn(&c.Frame, 19))
        KqtTrc(&c.Frame, c.Site, "SL19", __LINE__, "Reading %d bytes from %s", static_cast<int>(length),
               FabName(pFAB));
    // A jukebox gets up to five attempts, any other device one.
    int attempt = IsJukebox(pFAB) ? 0 : kMaxRetrys;
    uint32_t got = 0;
    bool ok;
    for (;;) {
        ok = SysRead(pFAB->hFile, pBuffer, length, &got);
        if (ok || attempt++ >= kMaxRetrys)
            break;
        if (DeviceGone(errno) && pObj->DcbOpenMode == 1)
            RecoverJukeboxRead(c, pObj, pThd, pFAB);
    }
    if (ok && got == length) {
        __atomic_add_fetch(&pObj->PhyIOs, 1, __ATOMIC_RELAXED);
        return OSIO_Leave(c, 0, __LINE__);
    }
    if (ok && got == 0)
        return OSIO_Leave(c, OSIO_RC_RECORDED, __LINE__);
    if (ok)
        errno = 0;   // a short read: no system error
    OSIO_HandleError(pObj, pThd, 9403, 9403, pFAB, "OSIO_ReadFile", pContext);
    return OSIO_Leave(c, OSIO_RC_RECORDED, __LINE__);
}

uint32_t OSIO_WriteFile(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, const void* pBuffer, uint32_t length,
                        const char* pContext)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_WriteFile");
    if (!pObj || !pFAB)
        return OSIO_Leave(c, OSIO_RC_BAD_CALL, __LINE__);
    uint32_t r = 0;
    if (pFAB->bMapped) {
        r = OSIO_WriteMappedFile(pObj, pThd, pFAB, pBuffer, length, pContext);
    } else if (pFAB->bStaged) {
        r = OSIO_WriteStagedFile(pObj, pThd, pFAB, pBuffer, length, pContext);
    } else {
        if (KqtTrcLevelOn(&c.Frame, 19))
            KqtTrc(&c.Frame, c.Site, "SL19", __LINE__, "Writing %d bytes to %s", static_cast<int>(length),
                   FabName(pFAB));
        if (!SysWrite(pFAB->hFile, pBuffer, length)) {
            int16_t code = DiskFull(errno) ? 9445 : 9417;
            OSIO_HandleError(pObj, pThd, code, code, pFAB, "OSIO_WriteFile", pContext);
            r = OSIO_RC_RECORDED;
        }
    }
    if (r == 0) {
        pFAB->BytesWritten += length;
        __atomic_add_fetch(&pObj->PhyIOs, 1, __ATOMIC_RELAXED);
    }
    return OSIO_Leave(c, r, __LINE__);
}

// The FAB keeps the point of the last explicit positioning (a method other
// than the three gives -1); FILE_END counts from the size at the open,
// while the system moves to the real end.
uint32_t OSIO_SetFilePointer(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, int64_t position, uint32_t method,
                             const char* pContext)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_SetFilePointer");
    if (!pFAB)
        return OSIO_Leave(c, OSIO_RC_BAD_CALL, __LINE__);
    if (pFAB->bMapped)
        return OSIO_Leave(c, OSIO_SetMappedFilePointer(pObj, pThd, pFAB, position, method, pContext), __LINE__);
    if (pFAB->bStaged)
        return OSIO_Leave(c, OSIO_SetStagedFilePointer(pObj, pThd, pFAB, position, method, pContext), __LINE__);
    if (KqtTrcLevelOn(&c.Frame, 19))
        KqtTrc(&c.Frame, c.Site, "SL19", __LINE__, "Setting file pointer to %" PRId64 " for %s", position,
               FabName(pFAB));
    int whence = -1;
    switch (method) {
    case OSIO_FILE_BEGIN: pFAB->Position = position; whence = SEEK_SET; break;
    case OSIO_FILE_CURRENT: pFAB->Position += position; whence = SEEK_CUR; break;
    case OSIO_FILE_END: pFAB->Position = pFAB->FileSize + position; whence = SEEK_END; break;
    default: pFAB->Position = -1; break;
    }
    bool ok = whence >= 0 && lseek(pFAB->hFile, position, whence) >= 0;
    if (whence < 0)
        errno = EINVAL;
    if (!ok) {
        OSIO_HandleError(pObj, pThd, 9418, 9418, pFAB, "OSIO_SetFilePointer", pContext);
        return OSIO_Leave(c, OSIO_RC_RECORDED, __LINE__);
    }
    return OSIO_Leave(c, 0, __LINE__);
}

uint32_t OSIO_GetFilePointer(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, int64_t* pPosition,
                             const char* pContext)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_GetFilePointer");
    if (!pFAB)
        return OSIO_Leave(c, OSIO_RC_BAD_CALL, __LINE__);
    if (pFAB->bMapped)
        return OSIO_Leave(c, OSIO_GetMappedFilePointer(pObj, pThd, pFAB, pPosition, pContext), __LINE__);
    if (pFAB->bStaged)
        return OSIO_Leave(c, OSIO_GetStagedFilePointer(pObj, pThd, pFAB, pPosition, pContext), __LINE__);
    int64_t position = 0;
    if (pFAB->hFile != OSIO_INVALID_HANDLE) {
        off_t p = lseek(pFAB->hFile, 0, SEEK_CUR);
        if (p < 0) {
            OSIO_HandleError(pObj, pThd, 9419, 9419, pFAB, "OSIO_GetFilePointer", pContext);
            return OSIO_Leave(c, OSIO_RC_RECORDED, __LINE__);
        }
        position = p;
    }
    if (KqtTrcLevelOn(&c.Frame, 19))
        KqtTrc(&c.Frame, c.Site, "SL19", __LINE__, "Got file pointer = %" PRId64 " for %s", position, FabName(pFAB));
    if (pPosition)
        *pPosition = position;
    return OSIO_Leave(c, 0, __LINE__);
}

namespace {

// One system call on the FAB's file; its failure is recorded under `code`.
template <class Op>
uint32_t FileCall(const char* func, int16_t code, const char* failing, OSIO_Object* pObj, ENV_ThrdDesc* pThd,
                  OSIO_FAB* pFAB, const char* pContext, Op op)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, func);
    if (!pFAB)
        return OSIO_Leave(c, OSIO_RC_BAD_CALL, __LINE__);
    if (!op(pFAB->hFile)) {
        OSIO_HandleError(pObj, pThd, code, code, pFAB, failing, pContext);
        return OSIO_Leave(c, OSIO_RC_RECORDED, __LINE__);
    }
    return OSIO_Leave(c, 0, __LINE__);
}

}  // namespace

uint32_t OSIO_GetFileSize(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, const char* pContext, int64_t* pSize)
{
    return FileCall("OSIO_GetFileSize", 9478, "GetFileSize", pObj, pThd, pFAB, pContext, [&](int fd) {
        struct stat st;
        if (fstat(fd, &st) != 0)
            return false;
        if (pSize)
            *pSize = st.st_size;
        return true;
    });
}

// Cuts the file at its current position.
uint32_t OSIO_SetEndOfFile(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, const char* pContext)
{
    return FileCall("OSIO_SetEndOfFile", 9443, "OSIO_SetEndOfFile", pObj, pThd, pFAB, pContext, [](int fd) {
        off_t here = lseek(fd, 0, SEEK_CUR);
        return here >= 0 && ftruncate(fd, here) == 0;
    });
}

// A device that keeps nothing to flush (a character device) is flushed.
uint32_t OSIO_FlushFileBuffers(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, const char* pContext)
{
    return FileCall("OSIO_FlushFileBuffers", 9466, "OSIO_FlushFileBuffers", pObj, pThd, pFAB, pContext,
                    [](int fd) { return fsync(fd) == 0 || errno == EINVAL || errno == EROFS; });
}

// Block I/O of an unsegmented object on its first FAB. A direct block that
// passes the size taken at the open is neither read nor written (9410).
// ---- read-ahead of a plain sequential input ------------------------------------------

// Two buffers: the caller (or the worker) copies requests out of the
// current one while the worker fills the other from the file, so that a
// sequential reader is served on its own thread with one copy, and the
// file is read in large transfers. The current buffer and its position
// belong to whoever serves requests (the caller only while the worker is
// idle and nothing is queued); the other buffer is the worker's while it
// is filled, its state changed under the queue lock.
struct OSIO_ReadBuffer {
    uint8_t* pData[2];
    int32_t Cur;            // the buffer requests are copied out of
    uint32_t Pos;           // its next byte to hand out
    uint32_t End;           // its bytes read
    int32_t NextState;      // the other buffer: OSIO_AHEAD_*
    uint32_t NextEnd;       // the bytes its fill read
    bool Regular;           // a regular file: the caller's thread may read it itself (a FIFO could block it)
};

namespace {

// The transfer of a read-ahead; blocks larger than a quarter of it are
// read one request at a time, as before.
constexpr uint32_t kReadAheadBytes = 1u << 20;

// A request at least this long that finds the read-ahead used up is read
// straight into the caller's buffer: one copy (the kernel's) instead of
// two, and one system call per request is cheap at this size.
constexpr uint32_t kDirectReadBytes = 64u << 10;

bool ReadsAhead(const OSIO_Object* pObj, const OSIO_FAB* pFAB)
{
    return pObj->AccessMethod == 1 && pObj->DcbOpenMode == 1 && !pObj->bSegmented && !pFAB->bMapped &&
           !pFAB->bStaged && !IsJukebox(pFAB) && pObj->BlockSize > 0 &&
           static_cast<uint32_t>(pObj->BlockSize) <= kReadAheadBytes / 4;
}

int32_t NextState(const OSIO_ReadBuffer* b)
{
    return __atomic_load_n(&b->NextState, __ATOMIC_ACQUIRE);
}

void SetNextState(OSIO_ReadBuffer* b, int32_t state)
{
    __atomic_store_n(&b->NextState, state, __ATOMIC_RELEASE);
}

// The other buffer becomes the current one; the worker is asked to fill
// the one given up.
void Swap(OSIO_ReadBuffer* b)
{
    b->Cur ^= 1;
    b->Pos = 0;
    b->End = b->NextEnd;
    b->NextEnd = 0;
    SetNextState(b, OSIO_AHEAD_WANTED);
}

// Copies `len` bytes that the two buffers hold, moving to the other buffer
// when the current one runs out; false (nothing taken) when they hold fewer.
bool TakeBuffered(OSIO_ReadBuffer* b, uint8_t* dst, uint32_t len)
{
    bool ready = NextState(b) == OSIO_AHEAD_READY;
    if (static_cast<uint64_t>(b->End - b->Pos) + (ready ? b->NextEnd : 0) < len)
        return false;
    uint32_t n = std::min(len, b->End - b->Pos);
    std::memcpy(dst, b->pData[b->Cur] + b->Pos, n);
    b->Pos += n;
    if (b->Pos == b->End && ready && b->NextEnd > 0) {
        Swap(b);
        std::memcpy(dst + n, b->pData[b->Cur], len - n);
        b->Pos = len - n;
    }
    return true;
}

// Reads the file into the other buffer; a failure records nothing (the
// request that needs those bytes reads the file again and reports it).
void Fill(OsioCall& c, OSIO_Object* pObj, OSIO_FAB* pFAB, OSIO_ReadBuffer* b, bool* pOk)
{
    if (KqtTrcLevelOn(&c.Frame, 19))
        KqtTrc(&c.Frame, c.Site, "SL19", __LINE__, "Reading %d bytes from %s", static_cast<int>(kReadAheadBytes),
               FabName(pFAB));
    uint32_t got = 0;
    *pOk = SysRead(pFAB->hFile, b->pData[b->Cur ^ 1], kReadAheadBytes, &got);
    b->NextEnd = got;
    if (got > 0)
        __atomic_add_fetch(&pObj->PhyIOs, 1, __ATOMIC_RELAXED);
}

// Both buffers handed out and no fill asked for or under way: the next
// bytes are the file's own, at its position.
bool Drained(const OSIO_ReadBuffer* b)
{
    int32_t state = NextState(b);
    return b->Pos == b->End && (state == OSIO_AHEAD_WANTED || (state == OSIO_AHEAD_READY && b->NextEnd == 0));
}

// Once a request was read straight from the file, the other buffer is
// left empty instead of filled: large requests go on without the copy.
void KeepDrained(OSIO_ReadBuffer* b)
{
    b->NextEnd = 0;
    SetNextState(b, OSIO_AHEAD_READY);
}

// A request served by the worker: the bytes the buffers hold, then the
// file read into them as long as the request needs more. The end of the
// file (nothing left) and a short read (fewer bytes than asked, which are
// consumed) answer as a read of the file does.
uint32_t ReadAhead(OsioCall& c, OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, void* pBuffer, uint32_t len)
{
    OSIO_ReadBuffer* b = pObj->pReadAhead;
    auto* dst = static_cast<uint8_t*>(pBuffer);
    uint32_t got = 0;
    bool ok = true;
    for (;;) {
        uint32_t n = std::min(len - got, b->End - b->Pos);
        std::memcpy(dst + got, b->pData[b->Cur] + b->Pos, n);
        b->Pos += n;
        got += n;
        if (got == len)
            return 0;
        // The current buffer is used up: a large rest goes straight into
        // the caller's buffer (a short read or a failure answers below as
        // the read-ahead's would).
        if (len - got >= kDirectReadBytes && Drained(b)) {
            uint32_t n = 0;
            ok = SysRead(pFAB->hFile, dst + got, len - got, &n);
            if (n > 0)
                __atomic_add_fetch(&pObj->PhyIOs, 1, __ATOMIC_RELAXED);
            got += n;
            KeepDrained(b);
            if (got == len)
                return 0;
            break;
        }
        // Else the other buffer holds the next bytes when its fill read
        // any, or the file is read into it now.
        if (NextState(b) != OSIO_AHEAD_READY || b->NextEnd == 0) {
            Fill(c, pObj, pFAB, b, &ok);
            SetNextState(b, OSIO_AHEAD_READY);
        }
        if (b->NextEnd == 0)
            break;
        Swap(b);
    }
    if (ok && got == 0)
        return OSIO_RC_RECORDED;
    if (ok)
        errno = 0;   // a short read: no system error
    OSIO_HandleError(pObj, pThd, 9403, 9403, pFAB, "OSIO_ReadFile", "OSIO_ReadWriteFile");
    return OSIO_RC_RECORDED;
}

}  // namespace

bool OSIO_TakeReadAhead(OSIO_Object* pObj, void* pBuffer, uint32_t length)
{
    OSIO_ReadBuffer* b = pObj->pReadAhead;
    return b && TakeBuffered(b, static_cast<uint8_t*>(pBuffer), length);
}

bool OSIO_ReadDirect(OSIO_Object* pObj, void* pBuffer, uint32_t length)
{
    OSIO_ReadBuffer* b = pObj->pReadAhead;
    // A longer one goes to the worker: its bytes would not fit back.
    if (!b || !b->Regular || length < kDirectReadBytes || length > kReadAheadBytes || !Drained(b))
        return false;
    uint32_t got = 0;
    bool ok = SysRead(pObj->pFABs[0].hFile, pBuffer, length, &got);
    KeepDrained(b);
    if (got > 0)
        __atomic_add_fetch(&pObj->PhyIOs, 1, __ATOMIC_RELAXED);
    if (ok && got == length)
        return true;
    // The end of the file, a short read or a failure: the bytes read go
    // back into the current buffer, and the worker, reading on from there,
    // answers the request as it would have without this read.
    std::memcpy(b->pData[b->Cur], pBuffer, got);
    b->Pos = 0;
    b->End = got;
    return false;
}

uint32_t OSIO_ReadRun(OSIO_Object* pObj, const iovec* blocks, uint32_t count)
{
    OSIO_ReadBuffer* b = pObj->pReadAhead;
    uint64_t total = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (blocks[i].iov_len < kDirectReadBytes)
            return 0;
        total += blocks[i].iov_len;
    }
    if (!b || count < 2 || total > kReadAheadBytes || !Drained(b))
        return 0;
    // One transfer, taken again from where it stopped (a signal, a pipe's
    // share) until the run is read or the file ends or fails.
    iovec left[OSIO_RUN_BLOCKS];
    std::copy(blocks, blocks + count, left);
    uint32_t first = 0;
    int fd = pObj->pFABs[0].hFile;
    while (first < count) {
        ssize_t n = readv(fd, left + first, static_cast<int>(count - first));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        __atomic_add_fetch(&pObj->PhyIOs, 1, __ATOMIC_RELAXED);
        Advance(left, &first, static_cast<size_t>(n));
    }
    KeepDrained(b);
    // The bytes of the block the run stopped in go back into the current
    // buffer, for that block's own read to take up and answer.
    if (first < count) {
        size_t part = blocks[first].iov_len - left[first].iov_len;
        std::memcpy(b->pData[b->Cur], blocks[first].iov_base, part);
        b->Pos = 0;
        b->End = static_cast<uint32_t>(part);
    }
    return first;
}

bool OSIO_ReadAheadWanted(const OSIO_Object* pObj)
{
    const OSIO_ReadBuffer* b = __atomic_load_n(&pObj->pReadAhead, __ATOMIC_ACQUIRE);
    return b && NextState(b) == OSIO_AHEAD_WANTED;
}

void OSIO_ReadAheadStart(OSIO_Object* pObj)
{
    SetNextState(pObj->pReadAhead, OSIO_AHEAD_FILLING);
}

uint32_t OSIO_ReadAheadFill(OSIO_Object* pObj, ENV_ThrdDesc* pThd)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_ReadAheadFill");
    bool ok = true;
    Fill(c, pObj, &pObj->pFABs[0], pObj->pReadAhead, &ok);
    return OSIO_Leave(c, 0, __LINE__);
}

void OSIO_ReadAheadDone(OSIO_Object* pObj)
{
    SetNextState(pObj->pReadAhead, OSIO_AHEAD_READY);
}

void OSIO_FreeReadAhead(OSIO_Object* pObj)
{
    if (OSIO_ReadBuffer* b = pObj->pReadAhead) {
        for (uint8_t* data : b->pData)
            if (data)
                memgfloc()->MemFree(data, kReadAheadBytes, OSIO_FAB_SUBPOOL);
        memgfloc()->MemFree(b, sizeof *b, OSIO_FAB_SUBPOOL);
        pObj->pReadAhead = nullptr;
    }
}

// ---- gathered writes of a plain sequential output ---------------------------------------

namespace {

// One system transfer of the blocks left, at the file's position. A test's
// full disk ("DalTestShortWrite") cuts the transfer at its limit and fails
// the one that starts there, as a volume that fills up does.
ssize_t Transfer(OSIO_Object* pObj, int fd, iovec* iov, int count, uint64_t offset)
{
    if (pObj->ShortWriteAt == 0)
        return writev(fd, iov, count);
    uint64_t room = offset < pObj->ShortWriteAt ? pObj->ShortWriteAt - offset : 0;
    if (room == 0) {
        errno = ENOSPC;
        return -1;
    }
    int n = 0;
    for (uint64_t seen = 0; n < count && seen < room; ++n)
        seen += iov[n].iov_len;
    iovec last = iov[n - 1];
    uint64_t over = 0;
    for (int k = 0; k < n; ++k)
        over += iov[k].iov_len;
    iov[n - 1].iov_len -= static_cast<size_t>(over > room ? over - room : 0);
    ssize_t put = writev(fd, iov, n);
    iov[n - 1] = last;
    return put;
}

// The close flushes every byte written to the disk anyway: handing the
// disk each few MiB as soon as they are written lets it work while the
// caller goes on, instead of all at the close. Only a start: nothing
// waits, and a file that cannot take the hint (a FIFO, a file system
// without it) is written as before.
constexpr int64_t kWriteBackBytes = int64_t{8} << 20;

void StartWriteBack(OSIO_Object* pObj, const OSIO_FAB* pFAB)
{
    int64_t to = pFAB->BytesWritten;
    int64_t from = pObj->WriteBackFrom <= to ? pObj->WriteBackFrom : 0;  // an earlier open's file
    if (to - from < kWriteBackBytes)
        return;
    sync_file_range(pFAB->hFile, from, to - from, SYNC_FILE_RANGE_WRITE);
    pObj->WriteBackFrom = to;
}

}  // namespace

bool OSIO_GathersWrites(const OSIO_Object* pObj)
{
    if (pObj->bSegmented || pObj->AccessMethod != 1 || pObj->DcbOpenMode != 2 || !pObj->pFABs)
        return false;
    const OSIO_FAB* pFAB = &pObj->pFABs[0];
    return !pFAB->bMapped && !pFAB->bStaged && !IsJukebox(pFAB);
}

uint32_t OSIO_WriteRun(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const iovec* blocks, uint32_t count, uint32_t* pWhole)
{
    *pWhole = 0;
    if (!pObj || !pObj->pFABs)
        return OSIO_RC_BAD_CALL;
    return OSIO_WriteRunTo(pObj, pThd, &pObj->pFABs[0], blocks, count, pWhole, "OSIO_ReadWriteFile");
}

// The same into the file of `pFAB` (a segment of a segmented output);
// `pContext` names the caller in a failure's record.
uint32_t OSIO_WriteRunTo(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, const iovec* blocks, uint32_t count,
                         uint32_t* pWhole, const char* pContext)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_WriteRun");
    *pWhole = 0;
    if (!pObj || !pFAB || count == 0 || count > OSIO_RUN_BLOCKS)
        return OSIO_Leave(c, OSIO_RC_BAD_CALL, __LINE__);
    iovec left[OSIO_RUN_BLOCKS];
    std::copy(blocks, blocks + count, left);
    if (KqtTrcLevelOn(&c.Frame, 19)) {
        uint64_t total = 0;
        for (uint32_t i = 0; i < count; ++i)
            total += blocks[i].iov_len;
        KqtTrc(&c.Frame, c.Site, "SL19", __LINE__, "Writing %d bytes to %s in %d blocks", static_cast<int>(total),
               FabName(pFAB), static_cast<int>(count));
    }
    // A transfer may take fewer bytes than offered: the rest goes again,
    // from the block it stopped in, until every byte is in or one fails.
    uint32_t first = 0;
    uint64_t put = 0;
    int64_t transfers = 0;
    bool ok = true;
    for (;;) {
        while (first < count && left[first].iov_len == 0)
            ++first;
        if (first == count)
            break;
        ssize_t n = Transfer(pObj, pFAB->hFile, left + first, static_cast<int>(count - first),
                             static_cast<uint64_t>(pFAB->BytesWritten) + put);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = 0;
            ok = false;
            break;
        }
        ++transfers;
        put += static_cast<uint64_t>(n);
        Advance(left, &first, static_cast<size_t>(n));
    }
    *pWhole = first;
    for (uint32_t i = 0; i < first; ++i)
        pFAB->BytesWritten += static_cast<int64_t>(blocks[i].iov_len);
    __atomic_add_fetch(&pObj->PhyIOs, transfers, __ATOMIC_RELAXED);
    if (ok) {
        StartWriteBack(pObj, pFAB);
        return OSIO_Leave(c, 0, __LINE__);
    }
    int16_t code = DiskFull(errno) ? 9445 : 9417;
    OSIO_HandleError(pObj, pThd, code, code, pFAB, "OSIO_WriteFile", pContext);
    return OSIO_Leave(c, OSIO_RC_RECORDED, __LINE__);
}

namespace {

// The read-ahead's buffers, made by the worker at the first read; published
// to the caller's thread by the queue lock the worker posts the read under.
void NewReadAhead(OSIO_Object* pObj)
{
    auto* b = static_cast<OSIO_ReadBuffer*>(memgfloc()->MemAlloc(sizeof(OSIO_ReadBuffer), OSIO_FAB_SUBPOOL));
    if (!b)
        return;
    *b = OSIO_ReadBuffer{{nullptr, nullptr}, 0, 0, 0, OSIO_AHEAD_READY, 0, RegularFile(pObj->pFABs[0].hFile)};
    for (uint8_t*& data : b->pData)
        data = static_cast<uint8_t*>(memgfloc()->MemAlloc(kReadAheadBytes, OSIO_FAB_SUBPOOL));
    if (b->pData[0] && b->pData[1]) {
        __atomic_store_n(&pObj->pReadAhead, b, __ATOMIC_RELEASE);
        return;
    }
    for (uint8_t* data : b->pData)
        if (data)
            memgfloc()->MemFree(data, kReadAheadBytes, OSIO_FAB_SUBPOOL);
    memgfloc()->MemFree(b, sizeof *b, OSIO_FAB_SUBPOOL);
}

}  // namespace

uint32_t OSIO_ReadWriteFile(OSIO_Object* pObj, ENV_ThrdDesc* pThd, int32_t bRead, uint32_t blkNo, void* pBuffer,
                            int32_t length)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_ReadWriteFile");
    if (!pObj || !pObj->pFABs)
        return OSIO_Leave(c, OSIO_RC_BAD_CALL, __LINE__);
    OSIO_FAB* pFAB = &pObj->pFABs[0];
    if (KqtTrcLevelOn(&c.Frame, 19))
        OSIO_BlockTrace(pObj, pThd, blkNo);
    // Block numbers count from 0 upwards: the offset never turns negative.
    int64_t offset = static_cast<int64_t>(blkNo) * pObj->BlockSize;
    bool direct = pObj->AccessMethod == 2;
    if (direct && offset + length > pFAB->FileSize)
        return OSIO_Leave(c, OSIO_HandleOffsetError(pObj, pThd, pFAB, bRead, offset, length), __LINE__);
    // A sequential update reads the block it stands behind again.
    bool bsamUpdate = pObj->AccessMethod == 1 && pObj->DcbOpenMode == 3 && bRead;
    uint32_t method = OSIO_FILE_BEGIN;
    if (bsamUpdate) {
        offset = -static_cast<int64_t>(pObj->DcbBlockSize);
        method = OSIO_FILE_CURRENT;
    }
    if (direct || bsamUpdate) {
        uint32_t r = OSIO_SetFilePointer(pObj, pThd, pFAB, offset, method, "OSIO_ReadWriteFile");
        if (r != 0)
            return OSIO_Leave(c, r, __LINE__);
    }
    uint32_t len = static_cast<uint32_t>(length);
    if (bRead && !direct && !bsamUpdate && ReadsAhead(pObj, pFAB)) {
        if (!pObj->pReadAhead)
            NewReadAhead(pObj);
        // Without the memory for it, each request reads the file itself.
        if (pObj->pReadAhead)
            return OSIO_Leave(c, ReadAhead(c, pObj, pThd, pFAB, pBuffer, len), __LINE__);
    }
    uint32_t r = bRead ? OSIO_ReadFile(pObj, pThd, pFAB, pBuffer, len, "OSIO_ReadWriteFile")
                       : OSIO_WriteFile(pObj, pThd, pFAB, pBuffer, len, "OSIO_ReadWriteFile");
    return OSIO_Leave(c, r, __LINE__);
}

// A read on a handle of the caller's that survives the loss of the device:
// a handle that is not open is opened and positioned in the first pass and
// read in the next; a failed read closes it, waits, reopens and returns to
// the offset. Five passes in all.
uint32_t OSIO_RecoverableRead(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* pWhich, const char* pFileName,
                              int* pH, int64_t* pOffset, void* pBuffer, uint32_t len, uint32_t* pBytesRead)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_RecoverableRead");
    const char* which = Or(pWhich);
    const char* name = Or(pFileName);
    uint32_t result = 0;
    bool reported = false;
    bool done = false;
    uint32_t got = 0;
    char text[64];
    for (int pass = 0; pass <= kMaxRetrys && !done; ++pass) {
        bool wasOpen = *pH != OSIO_INVALID_HANDLE;
        if (wasOpen) {
            done = SysRead(*pH, pBuffer, len, &got);
            if (!done) {
                envgfloc()->EnvASPFmtBuf(text, sizeof text, "ReadFile-%s", which);
                OSIO_HandleError2(pObj, pThd, 9467, 9403, name, text, "OSIO_RecoverableRead");
                reported = true;
            }
        }
        if (done)
            break;
        if (wasOpen) {
            char msg[OSIO_PATH_MAX + 128];
            std::snprintf(msg, sizeof msg,
                          "Beginning read recovery after ERROR_DEV_NOT_EXIST for %s-%s at position %" PRId64, name,
                          which, *pOffset);
            KqtTrc(&c.Frame, c.Site, "EXCP", __LINE__, "%s", msg);
            OSIO_DebugOutput(msg);
            result = 10000;
            CloseFd(pH);
            std::this_thread::sleep_for(kRecoverySleep);
        }
        *pH = SysOpen(pFileName, O_RDONLY, SHARE_READ, OPEN_EXISTING);
        if (*pH == OSIO_INVALID_HANDLE) {
            envgfloc()->EnvASPFmtBuf(text, sizeof text, "CreateFile-%s", which);
            OSIO_HandleError2(pObj, pThd, 9467, 9402, name, text, "OSIO_RecoverableRead");
            reported = true;
        } else if (lseek(*pH, *pOffset, SEEK_SET) < 0) {
            int err = errno;
            result = static_cast<uint32_t>(err);
            CloseFd(pH);
            errno = err;
            envgfloc()->EnvASPFmtBuf(text, sizeof text, "SetFilePointer-%s", which);
            OSIO_HandleError2(pObj, pThd, 9467, 9418, name, text, "OSIO_RecoverableRead");
            reported = true;
        }
    }
    if (!done)
        return OSIO_Leave(c, result ? result : 10000, __LINE__);
    *pOffset += got;
    if (pBytesRead)
        *pBytesRead = got;
    if (reported) {
        OSIO_SetErrorHasOccurred(pObj, pThd, 0);
        DalClearOSIOError();
    }
    return OSIO_Leave(c, 0, __LINE__);
}

// =====================================================================================
// Paths, volumes and devices
// =====================================================================================

// A path splits into a device specifier, a directory (with its trailing
// separator) and a file name that give the path back when joined.
uint32_t OSIO_SplitPath(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* pFullPath, char* pDeviceSpecifier,
                        char* pDirectory, char* pFilename)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_SplitPath");
    if (!pFullPath || strnlen(pFullPath, OSIO_PATH_MAX) >= OSIO_PATH_MAX)
        return OSIO_Leave(c, RefuseName(pObj, pThd, pFullPath, "Validation of Filename Length", "OSIO_SplitPath"),
                          __LINE__);
    CrtParts crt = CrtSplit(pFullPath);
    std::string text = crt.Drive + crt.Dir;
    std::string device, directory;
    if (text.size() >= 2 && text[0] == '\\' && text[1] == '\\') {
        // a network path: server and share make the device
        size_t server = text.find_first_of("/\\", 2);
        if (server == std::string::npos)
            return OSIO_Leave(c,
                              RefuseName(pObj, pThd, pFullPath, "Validation of Filename Syntax - 2", "OSIO_SplitPath"),
                              __LINE__);
        size_t share = text.find_first_of("/\\", server + 1);
        if (share == std::string::npos)
            return OSIO_Leave(c, RefuseName(pObj, pThd, pFullPath, "Validation of Filename Syntax", "OSIO_SplitPath"),
                              __LINE__);
        device = text.substr(0, share + 1);
        directory = text.substr(share + 1);
    } else if (!crt.Drive.empty()) {
        // No drive has a current directory here: a drive-relative path is
        // taken from the drive's root.
        device = crt.Drive + "\\";
        directory = !crt.Dir.empty() && IsSep(crt.Dir[0]) ? crt.Dir.substr(1) : crt.Dir;
    } else {
        size_t n = RsmDeviceLength(text);
        if (n == 0 && !text.empty() && text[0] == '/')
            n = 1;
        device = text.substr(0, n);
        directory = text.substr(n);
    }
    Put(pDeviceSpecifier, device);
    Put(pDirectory, directory);
    Put(pFilename, crt.Name);
    return OSIO_Leave(c, 0, __LINE__);
}

uint32_t OSIO_ComposePath(OSIO_Object* pObj, ENV_ThrdDesc* pThd, char* pFullPath, const char* pDeviceSpecifier,
                          const char* pDirectory, const char* pFilename)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_ComposePath");
    std::string path = std::string(Or(pDeviceSpecifier)) + Or(pDirectory) + Or(pFilename);
    if (!Put(pFullPath, path)) {
        pFullPath[0] = '\0';
        return OSIO_Leave(c, RefuseName(pObj, pThd, path.c_str(), "Composition of Filename", "OSIO_ComposePath"),
                          __LINE__);
    }
    return OSIO_Leave(c, 0, __LINE__);
}

uint32_t OSIO_SplitJukeboxPath(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* pFullPath, char* pDeviceSpecifier,
                               char* pVolume, char* pDirectory, char* pFilename)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_SplitJukeboxPath");
    char device[OSIO_PATH_MAX], all[OSIO_PATH_MAX], file[OSIO_PATH_MAX];
    uint32_t r = OSIO_SplitPath(pObj, pThd, pFullPath, device, all, file);
    if (r != 0)
        return OSIO_Leave(c, r, __LINE__);
    std::string dir = all, volume;
    size_t sep = dir.find_first_of("/\\");
    if (sep != std::string::npos) {
        volume = dir.substr(0, sep);
        dir = dir.substr(sep + 1);
    }
    if (volume.size() >= OSIO_VOLUME_MAX)
        return OSIO_Leave(c, RefuseName(pObj, pThd, pFullPath, "Validation of Jukebox Volume Name",
                                        "OSIO_SplitJukeboxPath"),
                          __LINE__);
    Put(pDeviceSpecifier, device);
    Put(pVolume, volume, OSIO_VOLUME_MAX);
    Put(pDirectory, dir);
    Put(pFilename, file);
    return OSIO_Leave(c, 0, __LINE__);
}

// An empty volume name is written as "?".
uint32_t OSIO_ComposeJukeboxPath(OSIO_Object* pObj, ENV_ThrdDesc* pThd, char* pFullPath, const char* pDeviceSpecifier,
                                 const char* pVolume, const char* pDirectory, const char* pFilename)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_ComposeJukeboxPath");
    std::string volume = Or(pVolume);
    std::string path = std::string(Or(pDeviceSpecifier)) + (volume.empty() ? "?" : volume) + SeparatorOf(pObj) +
                       Or(pDirectory) + Or(pFilename);
    const char* refused = volume.size() >= OSIO_VOLUME_MAX ? "Validation of Jukebox Volume Name"
                          : path.size() >= OSIO_PATH_MAX   ? "Composition of Filename"
                                                           : nullptr;
    if (refused) {
        if (pFullPath)
            pFullPath[0] = '\0';
        return OSIO_Leave(c, RefuseName(pObj, pThd, path.c_str(), refused, "OSIO_ComposeJukeboxPath"), __LINE__);
    }
    Put(pFullPath, path);
    return OSIO_Leave(c, 0, __LINE__);
}

uint32_t OSIO_ReplaceVolumeInJukeboxPath(OSIO_Object* pObj, ENV_ThrdDesc* pThd, char* pPathOut, const char* pPathIn,
                                         const char* pVolume)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_ReplaceVolumeInJukeboxPath");
    char device[OSIO_PATH_MAX], dir[OSIO_PATH_MAX], file[OSIO_PATH_MAX];
    uint32_t r = OSIO_SplitJukeboxPath(pObj, pThd, pPathIn, device, nullptr, dir, file);
    if (r == 0)
        r = OSIO_ComposeJukeboxPath(pObj, pThd, pPathOut, device, pVolume, dir, file);
    return OSIO_Leave(c, r, __LINE__);
}

uint32_t OSIO_InsertVolumeInJukeboxPath(OSIO_Object* pObj, ENV_ThrdDesc* pThd, char* pPathOut, const char* pPathIn,
                                        const char* pVolume)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_InsertVolumeInJukeboxPath");
    char device[OSIO_PATH_MAX], dir[OSIO_PATH_MAX], file[OSIO_PATH_MAX];
    uint32_t r = OSIO_SplitPath(pObj, pThd, pPathIn, device, dir, file);
    if (r == 0)
        r = OSIO_ComposeJukeboxPath(pObj, pThd, pPathOut, device, pVolume, dir, file);
    return OSIO_Leave(c, r, __LINE__);
}

// The device type character and class of a path, and whether the operation
// may use it; the two are given back also when it may not.
uint32_t OSIO_GetDeviceType(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* pFileSpec, int32_t bAllowReadable,
                            int32_t bRequireUpdatable, int32_t bSecondary, char* pDT, int32_t* pDC)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_GetDeviceType");
    char dt = '0';
    if (pFileSpec && *pFileSpec && !RsmDevice(pObj, pFileSpec, bSecondary, &dt))
        dt = DeviceOfPathForm(pFileSpec);
    int32_t dc = ClassOf(dt);
    if (pDT)
        *pDT = dt;
    if (pDC)
        *pDC = dc;
    if (!Accepted(dc, bAllowReadable, bRequireUpdatable)) {
        OSIO_HandleError3(pObj, pThd, 9411, 9411, pFileSpec, "Device validation for operation", "OSIO_GetDeviceType");
        return OSIO_Leave(c, OSIO_RC_RECORDED, __LINE__);
    }
    return OSIO_Leave(c, 0, __LINE__);
}

uint32_t OSIO_FileExists(OSIO_Object*, ENV_ThrdDesc* pThd, const char* pPathName, int32_t* pbExists, int32_t* pbDir,
                         int64_t* pFileSize)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_FileExists");
    struct stat st;
    bool exists = pPathName && stat(pPathName, &st) == 0;
    bool dir = exists && S_ISDIR(st.st_mode);
    if (exists && !dir && pFileSize)
        *pFileSize = st.st_size;
    if (pbExists)
        *pbExists = exists;
    if (pbDir)
        *pbDir = dir;
    return OSIO_Leave(c, 0, __LINE__);
}

namespace {

bool ExistsAsDir(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const std::string& path, bool* exists)
{
    int32_t e = 0, d = 0;
    OSIO_FileExists(pObj, pThd, path.c_str(), &e, &d, nullptr);
    *exists = e;
    return d;
}

// Past the server and share of a path that begins with two separators.
size_t PastServerAndShare(const std::string& p)
{
    size_t i = p.find_first_of("/\\", 2);
    if (i == std::string::npos)
        return p.size();
    i = p.find_first_of("/\\", i + 1);
    return i == std::string::npos ? p.size() : i;
}

}  // namespace

// Creates the missing directory levels of the directory of `pPath`; 0, or
// 10000 with the failure recorded.
int16_t OSIO_BuildDirectory(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* pPath, const char* pContext)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_BuildDirectory");
    if (!pPath || !*pPath)
        return static_cast<int16_t>(OSIO_Leave(c, 0, __LINE__));
    if (strnlen(pPath, OSIO_PATH_MAX) >= OSIO_PATH_MAX) {
        errno = ENAMETOOLONG;
        OSIO_HandleError2(pObj, pThd, 9444, 9444, pPath, "CreateDirectory", pContext);
        return static_cast<int16_t>(OSIO_Leave(c, OSIOERR_OSIO_ERR, __LINE__));
    }
    char directory[OSIO_PATH_MAX];
    uint32_t r = OSIO_SplitPath(pObj, pThd, pPath, nullptr, directory, nullptr);
    if (r != 0)
        return static_cast<int16_t>(OSIO_Leave(c, r & 0xFFFFu, __LINE__));
    CrtParts crt = CrtSplit(pPath);
    if (!directory[0] || crt.Dir.empty() || crt.Dir == "\\" || crt.Dir == "/")
        return static_cast<int16_t>(OSIO_Leave(c, 0, __LINE__));
    std::string p = crt.Drive + crt.Dir;
    p.pop_back();   // the trailing separator
    bool exists = false;
    if (ExistsAsDir(pObj, pThd, p, &exists))
        return static_cast<int16_t>(OSIO_Leave(c, 0, __LINE__));
    size_t i = 0;
    if (!crt.Drive.empty())
        i = 2;
    else if (p.size() >= 2 && IsSep(p[0]) && IsSep(p[1]))
        i = PastServerAndShare(p);
    while (i < p.size()) {
        if (IsSep(p[i]))
            ++i;
        size_t end = p.find_first_of("/\\", i);
        if (end == std::string::npos)
            end = p.size();
        std::string level = p.substr(0, end);
        bool isDir = ExistsAsDir(pObj, pThd, level, &exists);
        const char* failure = nullptr;
        if (!exists) {
            // made meanwhile by someone else counts as made
            if (mkdir(level.c_str(), 0777) != 0 && !(errno == EEXIST && ExistsAsDir(pObj, pThd, level, &exists)))
                failure = "CreateDirectory";
        } else if (!isDir) {
            errno = ENOTDIR;
            failure = "CreateDirectory (level not directory)";
        }
        if (failure) {
            OSIO_HandleError2(pObj, pThd, 9444, 9444, level.c_str(), failure, pContext);
            return static_cast<int16_t>(OSIO_Leave(c, OSIOERR_OSIO_ERR, __LINE__));
        }
        i = end;
    }
    return static_cast<int16_t>(OSIO_Leave(c, 0, __LINE__));
}

void DalLclVolumeFacts(const char* path, char* volName, uint32_t volNameSize, char* fsName, uint32_t fsNameSize)
{
    if (volName && volNameSize)
        volName[0] = '\0';
    std::string type;
    if (!path || !*path || !FileSystemOf(path, &type))
        type = "Unknown";
    if (fsName && fsNameSize)
        envgfloc()->EnvASPSafeCopy(fsName, type.c_str(), fsNameSize);
}

// Linux keeps no volume label a program reads for a path: the volume name
// stays empty, and the file system is the type of the mount that holds it.
uint32_t OSIO_GetVolumeInformation(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* pFileSpec, char* pVolName,
                                   uint32_t volNameSize, char* pFSName, uint32_t FSNameSize)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_GetVolumeInformation");
    uint32_t r = OSIO_SplitPath(pObj, pThd, pFileSpec, nullptr, nullptr, nullptr);
    if (r != 0)
        return OSIO_Leave(c, r, __LINE__);
    DalLclVolumeFacts(pFileSpec, pVolName, volNameSize, pFSName, FSNameSize);
    return OSIO_Leave(c, 0, __LINE__);
}

// Nor is there a label a program sets for a path: the request has no effect,
// as a label that cannot be set has none.
uint32_t OSIO_SetVolumeLabel(OSIO_Object*, ENV_ThrdDesc* pThd, const char*, const char*)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_SetVolumeLabel");
    return OSIO_Leave(c, 0, __LINE__);
}

// The free and total bytes of the file system that holds the directory of
// `pFilePath`; -1 for both when it cannot be asked (the result is still 0).
uint32_t OSIO_GetDiskFreeSpace(OSIO_Object*, ENV_ThrdDesc* pThd, const char* pFilePath, const char*,
                               int64_t* pSpaceAvail, int64_t* pSpaceTotal)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_GetDiskFreeSpace");
    CrtParts crt = CrtSplit(pFilePath);
    std::string place = crt.Drive;
    place += crt.Dir;
    if (place.empty())
        place.push_back('.');
    struct statvfs vfs;
    if (statvfs(place.c_str(), &vfs) != 0) {
        if (pSpaceAvail)
            *pSpaceAvail = -1;
        if (pSpaceTotal)
            *pSpaceTotal = -1;
        KqtTrc(&c.Frame, c.Site, "EXCP", __LINE__, "GetDiskFreeSpaceEx for %s failed with hr = %8.8lx", place.c_str(),
               static_cast<unsigned long>(errno));
        return OSIO_Leave(c, 0, __LINE__);
    }
    int64_t total = static_cast<int64_t>(vfs.f_blocks) * static_cast<int64_t>(vfs.f_frsize);
    int64_t free = static_cast<int64_t>(vfs.f_bfree) * static_cast<int64_t>(vfs.f_frsize);
    if (KqtTrcLevelOn(&c.Frame, 15)) {
        KqtTrc(&c.Frame, c.Site, "SL15", __LINE__, "GetDiskFreeSpaceEx for %s:", place.c_str());
        char text[64];
        envgfloc()->EnvASPFmtBuf(text, sizeof text, "    Bytes on disk = %" PRId64 ", Free bytes = %" PRId64, total,
                                 free);
        KqtTrc(&c.Frame, c.Site, "SL15", __LINE__, "%s", text);
    }
    if (pSpaceAvail)
        *pSpaceAvail = free;
    if (pSpaceTotal)
        *pSpaceTotal = total;
    return OSIO_Leave(c, 0, __LINE__);
}

// =====================================================================================
// File search, renaming, copying and comparing
// =====================================================================================

namespace {

// Removable media: a removable disk, a CD written through removable storage
// management, a read-only CD.
bool HoldsRemovableMedia(int32_t dc)
{
    return dc == 2 || dc == 3 || dc == 6;
}

// Waits for the file on a volume just mounted: option 1 passes, option 2
// seconds apart.
void WaitForVolume(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, int32_t bSecondary, int32_t retries,
                   int32_t wait, DalStatusCallback status)
{
    int32_t segNum = static_cast<int32_t>(pFAB->SegmentNumber);
    for (int32_t pass = 0; pass < retries; ++pass) {
        int32_t exists = 0;
        OSIO_FileExists(pObj, pThd, pFAB->ME.pFileName, &exists, nullptr, nullptr);
        if (pass == 0)
            Status(pObj, status, bSecondary, 9, 1, 1, segNum, "Beginning Mount Retry");
        if (exists)
            break;
        if (wait > 0)
            std::this_thread::sleep_for(std::chrono::seconds(wait));
    }
    Status(pObj, status, bSecondary, 9, 2, 0, segNum, "Beginning Mount Retry");
}

// The respecify path slot's new path, kept in the open heap as the file's
// name.
uint32_t TakeNewPath(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, const char* path)
{
    size_t n = std::strlen(path);
    void* copy = nullptr;
    uint32_t r = OSIO_HeapAlloc(pObj, pThd, static_cast<uint32_t>(n + 1), &copy, "OSIO_FindFile");
    if (r != 0)
        return r;
    std::memcpy(copy, path, n + 1);
    pFAB->ME.pFileName = static_cast<char*>(copy);
    return 0;
}

// A failed callback of the search: its answer in the record.
uint32_t CallbackFailed(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, int16_t summary, const char* format,
                        int16_t answer, bool traced, const char* pContext)
{
    char text[64];
    envgfloc()->EnvASPFmtBuf(text, sizeof text, format, static_cast<int>(answer));
    if (traced)
        OSIO_HandleError3(pObj, pThd, summary, answer, FabName(pFAB), text, pContext);
    else
        OSIO_HandleErrorNT(pObj, pThd, summary, answer, FabName(pFAB), text, pContext);
    return OSIO_RC_RECORDED;
}

}  // namespace

// Makes sure the FAB's file exists. A missing file is asked for through the
// caller's callbacks: a volume holding removable media is to be mounted
// (slot 2, then waited for), or a new path given (slot 5); without a
// callback that takes the request the file is not found (9447). The UNIX
// lookup finds nothing on this system, so the search goes on with the
// callbacks and records its failure. The caller's abort byte ends it.
uint32_t OSIO_FindFile(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, int32_t bSecondary,
                       const char* pContext)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_FindFile");
    if (!pObj || !pFAB)
        return OSIO_Leave(c, OSIO_RC_BAD_CALL, __LINE__);
    DalDescBlk* d = DalAnchor();
    int32_t retries = d ? d->FindRetries : 0;
    int32_t wait = d ? d->FindRetryWait : 0;
    auto status = Callback<DalStatusCallback>(DAL_CB_STATUS);
    auto mount = Callback<DalMountCallback>(DAL_CB_MOUNT);
    auto respecify = Callback<DalRespecifyCallback>(DAL_CB_RESPECIFY);
    int32_t segNum = static_cast<int32_t>(pFAB->SegmentNumber);
    for (;;) {
        int32_t exists = 0;
        OSIO_FileExists(pObj, pThd, pFAB->ME.pFileName, &exists, nullptr, nullptr);
        if (exists)
            return OSIO_Leave(c, 0, __LINE__);
        int32_t found = 0;
        char unixPath[OSIO_PATH_MAX];
        OSIO_FindUNIXFilename(pObj, pThd, pFAB->ME.pFileName, &found, unixPath);
        char dt = '0';
        int32_t dc = 0;
        uint32_t r = OSIO_GetDeviceType(pObj, pThd, pFAB->ME.pFileName, 1, 0, bSecondary, &dt, &dc);
        if (r != 0)
            return OSIO_Leave(c, r, __LINE__);
        int16_t answer = 2;
        if (HoldsRemovableMedia(dc) && mount)
            answer = mount(ArgOf(pObj), bSecondary, FabName(pFAB), 51, 8, Or(pFAB->ME.pVolumeName), segNum);
        if (answer != 0 && answer != 2)
            return OSIO_Leave(c, CallbackFailed(pObj, pThd, pFAB, 9446, "Mount request (rc = %d)", answer, true,
                                                pContext),
                              __LINE__);
        if (answer == 2 && respecify) {
            char path[DAL_CB_PATH_MAX] = {};
            answer = respecify(ArgOf(pObj), bSecondary, FabName(pFAB), segNum, path);
            if (answer != 0)
                return OSIO_Leave(c, CallbackFailed(pObj, pThd, pFAB, 9447, "Respecify path request (rc = %d)",
                                                    answer, answer != -2, pContext),
                                  __LINE__);
            path[sizeof path - 1] = '\0';
            if ((r = TakeNewPath(pObj, pThd, pFAB, path)) != 0)
                return OSIO_Leave(c, r, __LINE__);
        }
        if (answer == 0 && HoldsRemovableMedia(dc))
            WaitForVolume(pObj, pThd, pFAB, bSecondary, retries, wait, status);
        if (answer != 0) {
            OSIO_HandleError3(pObj, pThd, 9447, 9447, FabName(pFAB), "File Find", pContext);
            return OSIO_Leave(c, OSIO_RC_RECORDED, __LINE__);
        }
        if (OSIO_AbortRequested(pObj)) {
            OSIO_HandleError3(pObj, pThd, 9465, 9465, FabName(pFAB), "Abort flag set", pContext);
            return OSIO_Leave(c, OSIO_RC_RECORDED, __LINE__);
        }
    }
}

namespace {

// A directory written on the original host names its levels with
// backslashes: here they are separators.
void ToLocalSeparators(std::string* dir)
{
    std::replace(dir->begin(), dir->end(), '\\', '/');
}

}  // namespace

// Rebuilds the name of a segment that is not where its name says: the first
// segment of a data set built on the original host is looked for where
// removable storage management maps its device; a later segment on the
// device and in the directory of the file opened last (on its own jukebox
// volume).
uint32_t OSIO_MushFileName(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_MushFileName");
    if (!pObj || !pFAB)
        return OSIO_Leave(c, OSIO_RC_BAD_CALL, __LINE__);
    int32_t exists = 0;
    OSIO_FileExists(pObj, pThd, pFAB->ME.pFileName, &exists, nullptr, nullptr);
    if (exists)
        return OSIO_Leave(c, 0, __LINE__);
    char dev[OSIO_PATH_MAX], dir[OSIO_PATH_MAX], file[OSIO_PATH_MAX];
    uint32_t r = OSIO_SplitPath(pObj, pThd, pFAB->ME.pFileName, dev, dir, file);
    if (r != 0)
        return OSIO_Leave(c, r, __LINE__);
    std::string device = dev, directory = dir;
    if (!pObj->LastFileName[0]) {
        const char* share = Or(pFAB->ME.pServerShareName);
        RSM_PubFunc* rsm = DalRsmActive();
        if ((!device.empty() || *share) && !pObj->bBuiltOnUNIX && rsm && rsm->RSM_MAP_NAME) {
            char mapped[RSM_NAME_MAX] = {};
            rsm->RSM_MAP_NAME(device.empty() ? share : device.c_str(), 0, mapped);
            mapped[sizeof mapped - 1] = '\0';
            if (mapped[0]) {
                device = mapped;
                ToLocalSeparators(&directory);
            }
        }
    } else {
        const char* manifestName = pFAB->pManifestFileName;
        if (!manifestName || std::strcmp(FabName(pFAB), manifestName) != 0)
            return OSIO_Leave(c, 0, __LINE__);   // rebuilt already
        char dt = '0';
        if ((r = OSIO_GetDeviceType(pObj, pThd, pObj->LastFileName, 1, 0, 0, &dt, nullptr)) != 0)
            return OSIO_Leave(c, r, __LINE__);
        char lastDev[OSIO_PATH_MAX], lastDir[OSIO_PATH_MAX];
        r = dt == 'B' ? OSIO_SplitJukeboxPath(pObj, pThd, pObj->LastFileName, lastDev, nullptr, lastDir, nullptr)
                      : OSIO_SplitPath(pObj, pThd, pObj->LastFileName, lastDev, lastDir, nullptr);
        if (r != 0)
            return OSIO_Leave(c, r, __LINE__);
        device = lastDev;
        if (lastDir[0])
            directory = lastDir;
    }
    // A relative name lies on the device of the current directory.
    char dt = '0';
    if ((r = OSIO_GetDeviceType(pObj, pThd, device.empty() ? "." : device.c_str(), 1, 0, 0, &dt, nullptr)) != 0)
        return OSIO_Leave(c, r, __LINE__);
    pFAB->ME.DeviceType = dt;
    std::string name = device;
    const char* volume = Or(pFAB->ME.pVolumeName);
    if (dt == 'B' && *volume)
        name += std::string(volume) + SeparatorOf(pObj);
    name += directory + file;
    if (name.size() >= OSIO_PATH_MAX)
        return OSIO_Leave(c, RefuseName(pObj, pThd, name.c_str(), "Rebuild of Filename", "OSIO_MushFileName"),
                          __LINE__);
    void* copy = nullptr;
    if ((r = OSIO_HeapAlloc(pObj, pThd, static_cast<uint32_t>(name.size() + 1), &copy, "OSIO_MushFileName")) != 0)
        return OSIO_Leave(c, r, __LINE__);
    std::memcpy(copy, name.c_str(), name.size() + 1);
    pFAB->ME.pFileName = static_cast<char*>(copy);
    return OSIO_Leave(c, 0, __LINE__);
}

// The lookups of files built on UNIX by the original host find nothing.
uint32_t OSIO_FindUNIXFilename(OSIO_Object*, ENV_ThrdDesc* pThd, const char*, int32_t*, char*)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_FindUNIXFilename");
    return OSIO_Leave(c, OSIO_RC_BAD_CALL, __LINE__);
}

uint32_t OSIO_FindUNIXPath(OSIO_Object*, ENV_ThrdDesc* pThd, const char*, const char*, int32_t, int32_t, int32_t*,
                           char*)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_FindUNIXPath");
    return OSIO_Leave(c, OSIO_RC_BAD_CALL, __LINE__);
}

uint32_t OSIO_RenameFile(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* pOldName, const char* pNewName)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_RenameFile");
    int answer = rename(Or(pOldName), Or(pNewName));
    if (answer != 0) {
        char text[256];
        OSIO_GetWin32Error(text, sizeof text);
        KqtTrc(&c.Frame, c.Site, "EXCP", __LINE__, "%s", text);
        OSIO_DebugOutput(text);
        OSIO_SetError(pObj, pThd, OSIOERR_SUBCOMP_OSIO, 9458, 9459, answer, "MoveFile", pOldName, text);
        return OSIO_Leave(c, OSIO_RC_RECORDED, __LINE__);
    }
    if (KqtTrcLevelOn(&c.Frame, 15))
        KqtTrc(&c.Frame, c.Site, "SL15", __LINE__, "Rename of %s to %s succeeded", Or(pOldName), Or(pNewName));
    return OSIO_Leave(c, 0, __LINE__);
}

void OSIO_NoteTemporary(const char* pName, int fd)
{
    struct stat st {};
    if (fstat(fd, &st) != 0)
        return;
    std::lock_guard<std::mutex> hold(g_tempsMutex);
    // An interrupt finds it too, wherever it lies (a jukebox volume, a CD).
    if (g_temps.count(pName))
        DalForgetMadeTemp(pName);
    DalNoteMadeTemp(pName, st.st_dev, st.st_ino);
    g_temps[pName] = FileId{st.st_dev, st.st_ino};
}

void OSIO_ForgetTemporary(const char* pName)
{
    std::lock_guard<std::mutex> hold(g_tempsMutex);
    if (g_temps.erase(pName))
        DalForgetMadeTemp(pName);
}

int OSIO_OpenNotedTemporary(const char* pName, int flags)
{
    FileId id{};
    if (!NotedTemporary(pName, &id)) {
        errno = ENOENT;
        return -1;
    }
    int fd = open(pName, (flags & ~O_CREAT) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (fd >= 0 && (fstat(fd, &st) != 0 || st.st_dev != id.Dev || st.st_ino != id.Ino)) {
        close(fd);
        errno = ESTALE;
        return -1;
    }
    return fd;
}

// A temporary of this write goes only while its name holds the file this
// process made there (device and inode, never through a link): whatever
// anyone else put at the name is left, also for root, who may remove
// another user's file even in a sticky folder. A name that holds no file of
// ours has nothing of ours to delete.
uint32_t OSIO_DeleteNotedTemporary(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* pName)
{
    FileId id{};
    struct stat st {};
    if (!pName || !NotedTemporary(pName, &id) || lstat(pName, &st) != 0 || st.st_dev != id.Dev ||
        st.st_ino != id.Ino)
        return 0;
    return OSIO_DeleteFile(pObj, pThd, pName);
}

// A file that is not there is deleted already.
uint32_t OSIO_DeleteFile(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* pName)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_DeleteFile");
    int32_t exists = 0;
    if (pName && *pName)
        OSIO_FileExists(pObj, pThd, pName, &exists, nullptr, nullptr);
    if (!exists)
        return OSIO_Leave(c, 0, __LINE__);
    OSIO_ForgetTemporary(pName);
    if (unlink(pName) != 0) {
        OSIO_HandleError2(pObj, pThd, 9439, 9439, pName, "DeleteFile", "OSIO_DeleteFile");
        return OSIO_Leave(c, OSIO_RC_RECORDED, __LINE__);
    }
    if (KqtTrcLevelOn(&c.Frame, 15))
        KqtTrc(&c.Frame, c.Site, "SL15", __LINE__, "Delete of file %s succeeded", pName);
    return OSIO_Leave(c, 0, __LINE__);
}

namespace {

// A copy failure: recorded for the file it concerns; both files closed.
uint32_t CopyFailed(OSIO_Object* pObj, ENV_ThrdDesc* pThd, int16_t rc, const char* file, const char* step, int* from,
                    int* to)
{
    int err = errno;
    CloseFd(from);
    CloseFd(to);
    errno = err;
    OSIO_HandleError2(pObj, pThd, 9437, rc, file, step, "OSIO_CopyFile");
    return OSIO_RC_RECORDED;
}

// The system's copy: the target is made or emptied and receives the source.
uint32_t SystemCopy(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* pFrom, const char* pTo)
{
    int to = OSIO_INVALID_HANDLE;
    int from = SysOpen(pFrom, O_RDONLY, SHARE_READ, OPEN_EXISTING);
    if (from != OSIO_INVALID_HANDLE)
        to = SysOpen(pTo, O_WRONLY, SHARE_NONE, CREATE_ALWAYS);
    if (to == OSIO_INVALID_HANDLE)
        return CopyFailed(pObj, pThd, 9402, pTo, "CopyFile", &from, &to);
    for (;;) {
        ssize_t n = copy_file_range(from, nullptr, to, nullptr, 1 << 20, 0);
        if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
            char buf[65536];
            n = read(from, buf, sizeof buf);
            if (n > 0 && !SysWrite(to, buf, static_cast<uint32_t>(n)))
                n = -1;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return CopyFailed(pObj, pThd, 9402, pTo, "CopyFile", &from, &to);
        if (n == 0)
            break;
    }
    SysMadeWhole(to);
    CloseFd(&from);
    CloseFd(&to);
    return 0;
}

// Opens the copy's target: a segment's noted temporary (on a jukebox
// volume too) as this write made it, never a file put in its place; any
// other file on a jukebox volume is written by the one writer of outputs (a
// temporary beside it, renamed once whole over nothing or a file of the
// user's own); any other target as the system's copy opens it.
int CopyTarget(const char* pTo, bool toJukebox, DalWrite* w)
{
    std::string why;
    if (int fd = OSIO_OpenNotedTemporary(pTo, O_WRONLY | O_TRUNC); fd >= 0 || errno == ESTALE)
        return fd;
    if (!toJukebox)
        return SysOpen(pTo, O_WRONLY, SHARE_NONE, CREATE_ALWAYS);
    if (!DalWriteBegin(pTo, w, &why))
        return OSIO_INVALID_HANDLE;
    w->ModeFrom = DalOutputOfSegment(pTo);   // a segment's copy takes what its output lends
    int fd = dup(w->Fd);
    if (fd < 0)
        DalWriteDiscard(w);
    return fd;
}

// The jukebox file, whole, takes its name; 9437 naming what is in the way.
uint32_t CommitCopy(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* pTo, DalWrite* w)
{
    std::string why;
    if (w->Temp.empty() || DalWriteCommit(w, DalReplace::Own, &why))
        return 0;
    why = std::string("Jukebox copy: ") + pTo + " " + why + " (nothing copied)";
    OSIO_SetError(pObj, pThd, OSIOERR_SUBCOMP_OSIO, 9437, 9402, 0, "OSIO_CopyFile", pTo, why.c_str());
    return OSIO_RC_RECORDED;
}

// The block copy with progress, when a jukebox is one of the two sides.
uint32_t JukeboxCopy(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* pFrom, const char* pTo, bool fromJukebox,
                     bool toJukebox, int32_t bSecondary, int32_t segNum)
{
    int64_t size = 0;
    OSIO_FileExists(pObj, pThd, pFrom, nullptr, nullptr, &size);
    auto status = Callback<DalStatusCallback>(DAL_CB_STATUS);
    int to = OSIO_INVALID_HANDLE;
    int from = SysOpen(pFrom, O_RDONLY, fromJukebox ? SHARE_READ_WRITE : SHARE_READ, OPEN_EXISTING);
    if (from == OSIO_INVALID_HANDLE)
        return CopyFailed(pObj, pThd, 9402, pFrom, "CreateFile(from)", &from, &to);
    DalWrite w;
    to = CopyTarget(pTo, toJukebox, &w);
    if (to == OSIO_INVALID_HANDLE)
        return CopyFailed(pObj, pThd, 9402, pTo, "CreateFile(to)", &from, &to);
    char buf[kCopyBlock];
    uint32_t got = 0;
    int64_t copied = 0;
    int32_t last = 0;
    do {
        bool read = SysRead(from, buf, kCopyBlock, &got);
        if (!read || (got > 0 && !SysWrite(to, buf, got))) {
            int err = errno;
            DalWriteDiscard(&w);
            errno = err;
            return read ? CopyFailed(pObj, pThd, 9417, pTo, "WriteFile", &from, &to)
                        : CopyFailed(pObj, pThd, 9403, pFrom, "ReadFile", &from, &to);
        }
        copied += got;
        Progress(pObj, status, bSecondary, 11, copied, size, segNum, "Status : Jukebox copy in progress", &last);
    } while (got == kCopyBlock);
    SysMadeWhole(to);
    CloseFd(&from);
    CloseFd(&to);
    return CommitCopy(pObj, pThd, pTo, &w);
}

}  // namespace

// Both sides must be updatable devices. A jukebox side is copied block by
// block with progress reports, anything else by the system's copy.
uint32_t OSIO_CopyFile(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* pFrom, const char* pTo, int32_t bSecondary,
                       int32_t segNum)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_CopyFile");
    char dtFrom = '0', dtTo = '0';
    uint32_t r = OSIO_GetDeviceType(pObj, pThd, pFrom, 0, 1, bSecondary, &dtFrom, nullptr);
    if (r == 0)
        r = OSIO_GetDeviceType(pObj, pThd, pTo, 0, 1, bSecondary, &dtTo, nullptr);
    if (r == 0)
        r = dtFrom != 'B' && dtTo != 'B'
                ? SystemCopy(pObj, pThd, pFrom, pTo)
                : JukeboxCopy(pObj, pThd, pFrom, pTo, dtFrom == 'B', dtTo == 'B', bSecondary, segNum);
    return OSIO_Leave(c, r, __LINE__);
}

// Compares the two files block by block, each read surviving the loss of
// the device; 0 when they are equal. A target longer than its source is
// different: the source's last short read meets a longer one.
uint32_t OSIO_CompareFiles(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* pFrom, const char* pTo,
                           int32_t bSecondary, int32_t segNum)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_CompareFiles");
    auto status = Callback<DalStatusCallback>(DAL_CB_STATUS);
    std::this_thread::sleep_for(kCompareSleep);
    int64_t size = 0;
    OSIO_FileExists(pObj, pThd, pFrom, nullptr, nullptr, &size);
    int hFrom = OSIO_INVALID_HANDLE, hTo = OSIO_INVALID_HANDLE;
    int64_t offFrom = 0, offTo = 0;
    char bufFrom[kCopyBlock], bufTo[kCopyBlock];
    uint32_t gotFrom = 0, gotTo = 0;
    int32_t last = 0;
    uint32_t result = 0;
    do {
        result = OSIO_RecoverableRead(pObj, pThd, "From", pFrom, &hFrom, &offFrom, bufFrom, kCopyBlock, &gotFrom);
        if (result == 0)
            result = OSIO_RecoverableRead(pObj, pThd, "To", pTo, &hTo, &offTo, bufTo, kCopyBlock, &gotTo);
        if (result != 0)
            break;
        if (gotFrom != gotTo || std::memcmp(bufFrom, bufTo, gotTo) != 0) {
            char text[80];
            envgfloc()->EnvASPFmtBuf(text, sizeof text, "Compare (at offset %u)",
                                     static_cast<unsigned>(offFrom & 0xFFFFFFFF));
            errno = 0;
            OSIO_HandleError2(pObj, pThd, 9467, 9468, pFrom, text, "OSIO_CompareFiles");
            result = OSIO_RC_RECORDED;
            break;
        }
        Progress(pObj, status, bSecondary, 14, offFrom, size, segNum, "Status : Jukebox compare in progress", &last);
    } while (gotFrom == kCopyBlock);
    CloseFd(&hFrom);
    CloseFd(&hTo);
    return OSIO_Leave(c, result, __LINE__);
}
