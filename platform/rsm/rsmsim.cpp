// rsmsim - the removable storage simulator, component 22: folders acting as
// removable disks, CDs (a master is a copy), read-only CD drives and
// jukeboxes (the first level below the folder is the volume), an archive
// folder for tape that returns an AltTapeId, free space per folder or
// volume, injected failures, counters and a pause point before the close
// rules of a segment. Configured from the [RSM] section of registry.ini at
// the environment's start, or by a host through vymrsm.h.
#include "../envint.h"
#include "kqtinput.h"
#include "../vymhost.h"
#include "../vymrsm.h"
#include "../../fileio/dalwrite.h"
#include "rsmvec.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <strings.h>

#include <algorithm>
#include <cstdarg>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int64_t kDefaultFree = int64_t{1} << 40;
constexpr int64_t kCdSize = 700LL * 1024 * 1024;
constexpr int32_t kSector = 2048;

struct Folder {
    std::string Path;
    char DeviceType;
    std::string FSName;
    int64_t Free;       // -1: the real free space
};

struct Failure {
    std::string Call;
    int16_t Code;
    int16_t Tertiary;
    int32_t Nth;
};

struct Master {
    std::vector<std::pair<std::string, std::string>> Files;   // source, destination
};

struct Sim {
    std::mutex Mu;
    bool Present = false;
    std::vector<Folder> Folders;
    std::map<std::string, int64_t> VolumeFree;          // "<jukebox>/<volume>"
    std::vector<std::pair<std::string, std::string>> Names;
    std::string TapeArchive;
    std::vector<Failure> Failures;
    std::map<std::string, int32_t> Calls;
    int32_t PauseSegment = -1;
    std::string PauseMarker;
    VymRsmCounters Counters{};
    int32_t Running = 0;
    int32_t NextVolume = 1;
    int32_t NextTapeId = 1;
    int16_t FailEntryCode = 0;      // a retrieval fails at this entry
    int32_t FailEntry = -1;
    int32_t ShortNth = -1;          // this staging call (0: every one) delivers less
    int32_t ShortBytes = 0;
    std::vector<std::string> Log;
    const Folder* LastClassified = nullptr;
    RSM_ErrorRec LastError{};
    char ErrorText[256] = "";
};

Sim g_sim;

const Folder* Find(const char* path)
{
    std::string p = path ? path : "";
    for (const Folder& f : g_sim.Folders)
        if (p.compare(0, f.Path.size(), f.Path) == 0 && (p.size() == f.Path.size() || p[f.Path.size()] == '/'))
            return &f;
    return nullptr;
}

void Note(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void Note(const char* fmt, ...)
{
    char line[600];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    g_sim.Log.emplace_back(line);
}

// The injected failure of this call of `call`, or 0; the last error then
// tells of it.
int16_t Injected(const char* call)
{
    int32_t n = ++g_sim.Calls[call];
    for (const Failure& f : g_sim.Failures)
        if (f.Call == call && (f.Nth == 0 || f.Nth == n)) {
            std::snprintf(g_sim.ErrorText, sizeof g_sim.ErrorText, "Simulated failure of %s (call %d)", call, n);
            g_sim.LastError = RSM_ErrorRec{f.Code, 0, f.Tertiary, 0, g_sim.ErrorText};
            Note("%s failed %d", call, f.Code);
            return f.Code;
        }
    return 0;
}

std::string VolumeKey(const Folder& f, const std::string& volume)
{
    return f.Path + "/" + volume;
}

// The volume named in a path below a jukebox folder: its first level.
std::string VolumeOfPath(const Folder& f, const char* path)
{
    std::string rest = std::string(path).substr(std::min(std::strlen(path), f.Path.size() + 1));
    return rest.substr(0, rest.find('/'));
}

// Why the volume `name` of the jukebox folder `f` may not be used ("" when
// it may): only a real folder of the user's own (the effective user's, the
// superuser's too), looked at without following a link. `make`: a name
// that holds nothing is made a new folder of his, private (0700).
std::string VolumeProblem(const Folder& f, const std::string& name, bool make)
{
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return "is no volume name";
    std::error_code ec;
    if (make)
        fs::create_directories(f.Path, ec);   // the configured jukebox folder itself
    int dir = open(f.Path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return errno == ENOENT ? "does not exist" : "cannot be reached: " + f.Path + ": " + std::strerror(errno);
    if (make && mkdirat(dir, name.c_str(), 0700) == 0) {
        close(dir);
        return "";
    }
    struct stat st {};
    int got = fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW);
    int err = errno;
    close(dir);
    if (got != 0)
        return err == ENOENT ? "does not exist" : std::string("cannot be looked at: ") + std::strerror(err);
    if (S_ISLNK(st.st_mode))
        return "is a symbolic link, which a volume never is";
    if (!S_ISDIR(st.st_mode))
        return "is no folder";
    if (st.st_uid != geteuid())
        return "is a folder of another user's (uid " + std::to_string(st.st_uid) + "), not the writer's";
    return "";
}

// Copies what `in` holds into `fd` (either may be missing: false), closing both.
bool CopyInto(FILE* in, int fd)
{
    bool ok = in && fd >= 0;
    char buf[64 * 1024];
    for (size_t n; ok && (n = std::fread(buf, 1, sizeof buf, in)) > 0;)
        ok = write(fd, buf, n) == static_cast<ssize_t>(n);
    ok = ok && !std::ferror(in);
    if (fd >= 0)
        ok = close(fd) == 0 && ok;
    if (in)
        std::fclose(in);
    return ok;
}

// An archive copy or a volume's file opened to be read: a regular file
// only (no FIFO or device put at its name, which would keep a restore
// waiting or writing for ever), or null.
FILE* OpenCopy(const std::string& from)
{
    const int fd = KqtOpenInputFd(from, KqtInputUse::Positioned);
    FILE* f = fd >= 0 ? fdopen(fd, "rb") : nullptr;
    if (fd >= 0 && !f)
        close(fd);
    return f;
}

// A copy written by the one writer of outputs: under a temporary name
// beside `to`, its owner's alone until whole, then renamed onto `to` as
// `replace` allows (the final mode that of the file of his it replaces,
// else the creator's default). A failure leaves nothing new.
bool CopyAs(const std::string& from, const std::string& to, DalReplace replace)
{
    FILE* in = OpenCopy(from);
    std::string why;
    // A segment's copy takes what its output's name lends, as every
    // segment of a segmented output does.
    bool ok = in && DalWriteOutput(to, replace, [&in](int fd, std::string*) {
        return CopyInto(std::exchange(in, nullptr), dup(fd));
    }, &why, true, nullptr, DalOutputOfSegment(to));
    if (in)
        std::fclose(in);
    return ok;
}

// A copy to a name anyone who may write its folder can take first (a CD
// volume, the tape archive): a file of the user's own there is replaced;
// a link, or anything not his, refuses the copy.
bool CopyOver(const std::string& from, const std::string& to)
{
    return CopyAs(from, to, DalReplace::Own);
}

// A master to a segment's temporary name (the engine's "NAME.<tag>.tmp",
// which its commit renames): a file the master makes there, never one
// found at the name, never through a link, and its owner's alone (0600):
// the commit gives it its final mode. A failure removes what it made.
bool MasterPrivate(const std::string& from, const std::string& to)
{
    FILE* in = OpenCopy(from);
    std::error_code ec;
    fs::create_directories(fs::path(to).parent_path(), ec);   // as every copy's folder is made
    int fd = in ? open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600) : -1;
    struct stat made {};
    bool ok = fd >= 0 && fstat(fd, &made) == 0;
    ok = CopyInto(std::exchange(in, nullptr), fd >= 0 ? dup(fd) : -1) && ok && fsync(fd) == 0;
    if (fd >= 0)
        close(fd);
    if (in)
        std::fclose(in);
    struct stat now {};
    if (!ok && fd >= 0 && lstat(to.c_str(), &now) == 0 && now.st_dev == made.st_dev && now.st_ino == made.st_ino)
        unlink(to.c_str());
    return ok;
}

bool IsSegmentTemporary(const std::string& to)
{
    const std::string suffix = ".tmp";
    return to.size() > suffix.size() && to.compare(to.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// A restore, as a product writes it for the user who asked: a file the
// restore makes (one put at the name since the caller cleared it is never
// written into or replaced), never through a link, his alone until whole.
bool Restore(const std::string& from, const std::string& to)
{
    return CopyAs(from, to, DalReplace::Never);
}

// ---- the service's entries -------------------------------------------------------------

int16_t IsActive()
{
    return 0;
}

int16_t DeviceClass(const char* path, RSM_DeviceRec* rec, void* pArg, int32_t)
{
    std::lock_guard<std::mutex> lk(g_sim.Mu);
    ++g_sim.Counters.ClassCalls;
    g_sim.Counters.LastArg = pArg;
    const Folder* f = Find(path);
    if (!f)
        return 1;   // not this service's business: the path's form decides
    g_sim.LastClassified = f;
    rec->DeviceType = f->DeviceType;
    return 0;
}

// The volume facts are asked by the first character of a path only: they
// are those of the device classified last.
int16_t VolumeInfo(char, RSM_VolumeRec* rec, void*, int32_t)
{
    std::lock_guard<std::mutex> lk(g_sim.Mu);
    ++g_sim.Counters.VolumeCalls;
    if (!g_sim.LastClassified)
        return 1;
    std::snprintf(rec->FSName, sizeof rec->FSName, "%s", g_sim.LastClassified->FSName.c_str());
    return 0;
}

// A jukebox folder is the device part of the paths below it.
int16_t SplitPath(const char* path, int32_t* length, char* remote)
{
    std::lock_guard<std::mutex> lk(g_sim.Mu);
    const Folder* f = Find(path);
    *length = f && f->DeviceType == 'B' ? static_cast<int32_t>(f->Path.size() + 1) : 0;
    if (remote)
        remote[0] = '\0';
    return 0;
}

int16_t MapName(const char* name, int32_t, char* out)
{
    std::lock_guard<std::mutex> lk(g_sim.Mu);
    ++g_sim.Counters.MapCalls;
    out[0] = '\0';
    for (const auto& [foreign, local] : g_sim.Names)
        if (foreign == name)
            std::snprintf(out, RSM_NAME_MAX, "%s", local.c_str());
    return 0;
}

int16_t GetLastError(RSM_ErrorRec** out)
{
    *out = &g_sim.LastError;
    return 0;
}

int16_t ClearError()
{
    std::lock_guard<std::mutex> lk(g_sim.Mu);
    g_sim.LastError = RSM_ErrorRec{};
    return 0;
}

int16_t SetError(const RSM_ErrorRec* saved)
{
    std::lock_guard<std::mutex> lk(g_sim.Mu);
    if (saved) {
        g_sim.LastError.Primary = saved->Primary;
        g_sim.LastError.Secondary = saved->Secondary;
        g_sim.LastError.Tertiary = saved->Tertiary;
        g_sim.LastError.TertiaryHigh = saved->TertiaryHigh;
    }
    return 0;
}

// A failure whose details the service keeps (24000, or the code given).
int16_t Kept(int16_t code, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
int16_t Kept(int16_t code, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(g_sim.ErrorText, sizeof g_sim.ErrorText, fmt, ap);
    va_end(ap);
    g_sim.LastError = RSM_ErrorRec{code, 0, 0, 0, g_sim.ErrorText};
    return code;
}

int16_t FreeSpace(const char* segFile, const char* volume, int64_t* freeBytes, int64_t* size)
{
    std::lock_guard<std::mutex> lk(g_sim.Mu);
    ++g_sim.Counters.FreeSpaceCalls;
    if (int16_t rc = Injected("GET_FREE_SPACE"))
        return rc;
    const Folder* f = Find(segFile);
    if (!f)
        return 1;
    if (f->DeviceType == 'B') {
        std::string vol = volume && *volume ? volume : VolumeOfPath(*f, segFile);
        auto it = g_sim.VolumeFree.find(VolumeKey(*f, vol));
        std::string why = vol.empty() ? "does not exist" : VolumeProblem(*f, vol, false);
        if (why == "does not exist" && it == g_sim.VolumeFree.end())
            return RSM_VOLUME_MISSING;
        if (!why.empty())
            return Kept(RSM_FAILED_KEPT, "Jukebox volume %s %s (nothing written)", VolumeKey(*f, vol).c_str(),
                        why.c_str());
        *freeBytes = it == g_sim.VolumeFree.end() ? kDefaultFree : it->second;
    } else if (f->Free >= 0) {
        *freeBytes = f->Free;
    } else {
        return 1;   // the disk's own free space
    }
    *size = std::max<int64_t>(*freeBytes, kCdSize);
    return 0;
}

int16_t JukeboxVolume(const char* segFile, const char*, int32_t, int32_t segNum, const char* volume,
                      const char* previous, int32_t mode, void* pArg, int32_t bSecondary, char* volumeOut)
{
    std::lock_guard<std::mutex> lk(g_sim.Mu);
    ++g_sim.Counters.JukeboxVolumeCalls;
    g_sim.Counters.LastArg = pArg;
    Note("JUKEBOX_VOLUME seg=%d mode=%d volume=%s previous=%s secondary=%d", segNum, mode, volume, previous,
         bSecondary);
    if (int16_t rc = Injected("JUKEBOX_VOLUME"))
        return rc;
    const Folder* f = Find(segFile);
    if (!f || f->DeviceType != 'B')
        return 1;
    // Mode 2 keeps a named volume; otherwise another one with room.
    if (mode == 2 && volume && *volume) {
        std::snprintf(volumeOut, 33, "%s", volume);
        return 0;
    }
    for (const auto& [key, free] : g_sim.VolumeFree) {
        std::string prefix = f->Path + "/";
        std::string name = key.substr(prefix.size());
        if (key.compare(0, prefix.size(), prefix) == 0 && free >= 32768 && name != (previous ? previous : "") &&
            name != (volume ? volume : "")) {
            std::snprintf(volumeOut, 33, "%s", name.c_str());
            return 0;
        }
    }
    // A new volume is a new folder of the user's own; a name another user
    // took first (a link, his folder, anything not the user's folder) is
    // refused by name, nothing written there.
    char name[33];
    std::snprintf(name, sizeof name, "VOL%03d", g_sim.NextVolume++);
    std::string why = VolumeProblem(*f, name, true);
    if (!why.empty())
        return Kept(RSM_FAILED_KEPT, "Jukebox volume %s %s (nothing written)", VolumeKey(*f, name).c_str(),
                    why.c_str());
    std::snprintf(volumeOut, 33, "%s", name);
    return 0;
}

int16_t FlushFile(const char* segFile, const char* volume, int32_t, int32_t segNum, int32_t flag, int32_t limit,
                  void*, int32_t bSecondary)
{
    std::lock_guard<std::mutex> lk(g_sim.Mu);
    ++g_sim.Counters.FlushCalls;
    Note("FLUSH_FILE seg=%d flag=%d limit=%d volume=%s file=%s secondary=%d", segNum, flag, limit, volume, segFile,
         bSecondary);
    return Injected("FLUSH_FILE");
}

int16_t CdVolume(const char* segFile, uint32_t reqLow, uint32_t reqHigh, int32_t, int32_t, int32_t segNum,
                 const char* volume, char* volumeOut, RSM_CdRec* rec, void*, int32_t bSecondary)
{
    std::lock_guard<std::mutex> lk(g_sim.Mu);
    ++g_sim.Counters.CdVolumeCalls;
    uint64_t request = (static_cast<uint64_t>(reqHigh) << 32) | reqLow;
    Note("CD_VOLUME seg=%d request=%llu secondary=%d", segNum, static_cast<unsigned long long>(request), bSecondary);
    if (int16_t rc = Injected("CD_VOLUME"))
        return rc;
    const Folder* f = Find(segFile);
    if (!f)
        return 1;
    int64_t free = f->Free >= 0 ? f->Free : kCdSize;
    std::snprintf(volumeOut, 33, "%s", volume && *volume ? volume : "CD001");
    rec->Word[2] = static_cast<int32_t>(free / kSector);
    rec->Word[3] = static_cast<int32_t>(kCdSize / kSector);
    rec->Word[4] = kSector;
    return 0;
}

int16_t MasterOpen(const char* segFile, uint32_t, uint32_t, int32_t, int32_t segNum, const char* volume,
                   char* volumeOut, void*, int32_t bSecondary, const uint8_t*, void** handle)
{
    std::lock_guard<std::mutex> lk(g_sim.Mu);
    Note("MASTER_OPEN seg=%d file=%s secondary=%d", segNum, segFile, bSecondary);
    if (int16_t rc = Injected("MASTER_OPEN"))
        return rc;
    std::snprintf(volumeOut, 33, "%s", volume && *volume ? volume : "CD001");
    *handle = new Master;
    return 0;
}

int16_t MasterAdd(void* handle, const char* source, const char* segFile)
{
    std::lock_guard<std::mutex> lk(g_sim.Mu);
    Note("MASTER_ADD source=%s file=%s", source, segFile);
    if (int16_t rc = Injected("MASTER_ADD"))
        return rc;
    static_cast<Master*>(handle)->Files.emplace_back(source, segFile);
    return 0;
}

int16_t MasterWrite(void* handle, int32_t, int32_t flag, int32_t, int32_t closeVolume, int32_t, int32_t bVerify)
{
    std::lock_guard<std::mutex> lk(g_sim.Mu);
    Note("MASTER_WRITE flag=%d close=%d verify=%d", flag, closeVolume, bVerify);
    if (int16_t rc = Injected("MASTER_WRITE"))
        return rc;
    for (const auto& [from, to] : static_cast<Master*>(handle)->Files)
        if (!(IsSegmentTemporary(to) ? MasterPrivate(from, to) : CopyOver(from, to))) {
            std::snprintf(g_sim.ErrorText, sizeof g_sim.ErrorText, "Master of %s failed", to.c_str());
            g_sim.LastError = RSM_ErrorRec{RSM_FAILED_KEPT, 0, 0, 0, g_sim.ErrorText};
            return RSM_FAILED_KEPT;
        }
    ++g_sim.Counters.Masters;
    return 0;
}

int16_t MasterClose(void* handle)
{
    delete static_cast<Master*>(handle);
    return 0;
}

// Where the archive copy of a segment lies: its AltTapeId, the GUID
// without braces and the segment number.
std::string ArchiveCopy(const char* altTapeId, const char* guidText, int32_t segNum)
{
    std::string guid = guidText ? guidText : "";
    guid.erase(std::remove_if(guid.begin(), guid.end(), [](char c) { return c == '{' || c == '}'; }), guid.end());
    return g_sim.TapeArchive + "/" + (altTapeId ? altTapeId : "") + "_" + guid + "_" + std::to_string(segNum);
}

int16_t RetrieveTapeArchive(const void*, int32_t count, const RSM_TapeEntry* list, void* pArg, int32_t* failing)
{
    std::lock_guard<std::mutex> lk(g_sim.Mu);
    ++g_sim.Counters.Retrievals;
    g_sim.Counters.LastArg = pArg;
    Note("RETRIEVE_TAPE_ARCHIVE entries=%d", count);
    *failing = 0;
    if (int16_t rc = Injected("RETRIEVE_TAPE_ARCHIVE"))
        return rc;
    for (int32_t i = 0; i < count; ++i) {
        *failing = i;
        const RSM_TapeEntry& e = list[i];
        Note("RETRIEVE seg=%d file=%s tape=%s", e.Index, e.pFileName, e.pAltTapeId);
        if (i == g_sim.FailEntry)
            return Kept(g_sim.FailEntryCode, "Simulated failure of RETRIEVE_TAPE_ARCHIVE at entry %d", i);
        std::string from = ArchiveCopy(e.pAltTapeId, e.pGUIDText, e.Index);
        if (g_sim.TapeArchive.empty() || !Restore(from, e.pFileName))
            return Kept(RSM_FAILED_KEPT, "No archive copy of %s (%s) could be restored", e.pFileName, from.c_str());
        ++g_sim.Counters.Retrieved;
    }
    *failing = count;
    return 0;
}

int16_t DeleteTapeArchive(const void*, const RSM_TapeEntry* e)
{
    std::lock_guard<std::mutex> lk(g_sim.Mu);
    ++g_sim.Counters.Deletions;
    Note("DELETE_TAPE_ARCHIVE seg=%d file=%s tape=%s", e->Index, e->pFileName, e->pAltTapeId);
    if (int16_t rc = Injected("DELETE_TAPE_ARCHIVE"))
        return rc;
    std::error_code ec;
    if (g_sim.TapeArchive.empty() || !fs::remove(ArchiveCopy(e->pAltTapeId, e->pGUIDText, e->Index), ec))
        return Kept(RSM_NOTHING_TO_DELETE, "Nothing archived for %s", e->pFileName);
    return 0;
}

// The bytes of a chunk go out in portions of varying size, as a product
// delivers them.
int16_t StagePartial(const void*, const RSM_TapeEntry* e, void* context, RSM_PartialReadFn fn, void* pArg,
                     uint32_t startLow, uint32_t startHigh, uint32_t chunkSize)
{
    std::vector<char> data;
    {
        std::lock_guard<std::mutex> lk(g_sim.Mu);
        int32_t n = ++g_sim.Counters.Stagings;
        g_sim.Counters.LastArg = pArg;
        uint64_t start = (static_cast<uint64_t>(startHigh) << 32) | startLow;
        Note("STAGE_PARTIAL seg=%d start=%llu size=%u", e->Index, static_cast<unsigned long long>(start), chunkSize);
        if (int16_t rc = Injected("STAGE_PARTIAL"))
            return rc;
        std::string from = ArchiveCopy(e->pAltTapeId, e->pGUIDText, e->Index);
        FILE* f = g_sim.TapeArchive.empty() ? nullptr : OpenCopy(from);
        if (!f)
            return Kept(RSM_FAILED_KEPT, "No archive copy of %s (%s)", e->pFileName, from.c_str());
        data.resize(chunkSize);
        size_t got = fseeko(f, static_cast<off_t>(start), SEEK_SET) == 0 ? std::fread(data.data(), 1, chunkSize, f) : 0;
        std::fclose(f);
        data.resize(got);
        if (g_sim.ShortNth == 0 || g_sim.ShortNth == n)
            data.resize(data.size() > static_cast<size_t>(g_sim.ShortBytes) ? data.size() - g_sim.ShortBytes : 0);
    }
    static const uint32_t kPortions[] = {1, 4093, 65536, 517, 1u << 20};
    size_t at = 0;
    for (size_t i = 0; at < data.size(); ++i) {
        uint32_t portion = static_cast<uint32_t>(std::min<size_t>(kPortions[i % 5], data.size() - at));
        {
            std::lock_guard<std::mutex> lk(g_sim.Mu);
            ++g_sim.Counters.Portions;
        }
        if (fn(context, data.data() + at, portion) != 0) {
            std::lock_guard<std::mutex> lk(g_sim.Mu);
            return Kept(RSM_FAILED_KEPT, "Delivery of %s refused by the receiver", e->pFileName);
        }
        at += portion;
    }
    return 0;
}

// The segment is copied into the archive folder under the GUID and its
// number; the AltTapeId names the copy.
int16_t ArchiveToTape(const void*, RSM_ArchiveReq* req, void*, int32_t bSecondary)
{
    std::lock_guard<std::mutex> lk(g_sim.Mu);
    Note("ARCHIVE_TO_TAPE seg=%d file=%s secondary=%d", req->SegmentNumber, req->pSegFileName, bSecondary);
    if (int16_t rc = Injected("ARCHIVE_TO_TAPE"))
        return rc;
    if (g_sim.TapeArchive.empty())
        return 1;
    char id[RSM_ALT_TAPE_ID_MAX];
    std::snprintf(id, sizeof id, "VT%06d", g_sim.NextTapeId++);
    std::string to = ArchiveCopy(id, req->pGUIDText, req->SegmentNumber);
    if (!CopyOver(req->pSourcePath ? req->pSourcePath : req->pSegFileName, to)) {
        std::snprintf(g_sim.ErrorText, sizeof g_sim.ErrorText, "Archive of %s failed", req->pSegFileName);
        g_sim.LastError = RSM_ErrorRec{RSM_FAILED_KEPT, 0, 0, 0, g_sim.ErrorText};
        return RSM_FAILED_KEPT;
    }
    std::snprintf(req->pAltTapeId, RSM_ALT_TAPE_ID_MAX, "%s", id);
    if (req->pCopyPath && req->CopyPathSize > 0)
        std::snprintf(req->pCopyPath, static_cast<size_t>(req->CopyPathSize), "%s", to.c_str());
    ++g_sim.Counters.Archives;
    return 0;
}

// Phase 1 before the close rules, 2 after them. At the pause point the
// marker file is made and the mastering waits until it is gone.
int16_t MasteringPoint(int32_t segNum, int32_t phase, void*)
{
    std::string marker;
    {
        std::lock_guard<std::mutex> lk(g_sim.Mu);
        if (phase == 2) {
            --g_sim.Running;
            return 0;
        }
        ++g_sim.Counters.Masterings;
        g_sim.Counters.MaxConcurrent = std::max(g_sim.Counters.MaxConcurrent, ++g_sim.Running);
        if (segNum == g_sim.PauseSegment)
            marker = g_sim.PauseMarker;
    }
    if (marker.empty())
        return 0;
    DalPauseAtMarker(marker, "");
    return 0;
}

// Fills the entries of component 22 in table A.
void Install()
{
    g_sim.Present = true;
    auto* v = static_cast<RSM_PubFunc*>(VymCompVector(KQT_COMP_RSM));
    if (!v)
        return;
    v->RSM_IS_ACTIVE = IsActive;
    v->RSM_GET_DEVICE_CLASS = DeviceClass;
    v->RSM_GET_VOLUME_INFO = VolumeInfo;
    v->RSM_SPLIT_PATH = SplitPath;
    v->RSM_MAP_NAME = MapName;
    v->RSM_GET_LAST_ERROR = GetLastError;
    v->RSM_CLEAR_ERROR = ClearError;
    v->RSM_SET_ERROR = SetError;
    v->RSM_GET_FREE_SPACE = FreeSpace;
    v->RSM_JUKEBOX_VOLUME = JukeboxVolume;
    v->RSM_FLUSH_FILE = FlushFile;
    v->RSM_CD_VOLUME = CdVolume;
    v->RSM_MASTER_OPEN = MasterOpen;
    v->RSM_MASTER_ADD = MasterAdd;
    v->RSM_MASTER_WRITE = MasterWrite;
    v->RSM_MASTER_CLOSE = MasterClose;
    v->RSM_ARCHIVE_TO_TAPE = ArchiveToTape;
    v->RSM_MASTERING_POINT = MasteringPoint;
    v->RSM_RETRIEVE_TAPE_ARCHIVE = RetrieveTapeArchive;
    v->RSM_DELETE_TAPE_ARCHIVE = DeleteTapeArchive;
    v->RSM_STAGE_PARTIAL = StagePartial;
}

char DeviceTypeOfKind(const std::string& kind)
{
    if (kind == "removable")
        return '3';
    if (kind == "cd")
        return '5';
    if (kind == "cdrom")
        return '4';
    if (kind == "jukebox")
        return 'B';
    return kind.size() == 1 ? kind[0] : '\0';
}

std::vector<std::string> Fields(const std::string& value)
{
    std::vector<std::string> out;
    size_t from = 0;
    for (;;) {
        size_t comma = value.find(',', from);
        std::string f = value.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        f.erase(0, f.find_first_not_of(' '));
        f.erase(f.find_last_not_of(' ') + 1);
        out.push_back(f);
        if (comma == std::string::npos)
            return out;
        from = comma + 1;
    }
}

int64_t Number(const std::vector<std::string>& f, size_t i, int64_t otherwise)
{
    return i < f.size() && !f[i].empty() ? std::strtoll(f[i].c_str(), nullptr, 10) : otherwise;
}

// One value of the [RSM] section: FolderN = KIND,PATH[,FREE[,FSNAME]];
// VolumeN = JUKEBOX,VOLUME,FREE; TapeArchive = PATH; FailN =
// CALL,CODE[,TERTIARY[,NTH]]; PauseSegment = N; PauseMarker = PATH.
void Configure(void*, const char* section, const char* name, const char* value)
{
    if (strcasecmp(section, "RSM") != 0)
        return;
    std::string n = name;
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return std::tolower(c); });
    std::vector<std::string> f = Fields(value);
    if (n.rfind("folder", 0) == 0 && f.size() >= 2)
        VymRsmAddFolder(f[1].c_str(), DeviceTypeOfKind(f[0]), f.size() > 3 ? f[3].c_str() : "",
                        Number(f, 2, -1));
    else if (n.rfind("volume", 0) == 0 && f.size() >= 3)
        VymRsmSetFree(f[0].c_str(), f[1].c_str(), Number(f, 2, kDefaultFree));
    else if (n == "tapearchive")
        VymRsmSetTapeArchive(value);
    else if (n.rfind("fail", 0) == 0 && f.size() >= 2)
        VymRsmFail(f[0].c_str(), static_cast<int16_t>(Number(f, 1, 0)), static_cast<int16_t>(Number(f, 2, 0)),
                   static_cast<int32_t>(Number(f, 3, 0)));
    else if (n == "failentry" && f.size() >= 2)
        VymRsmFailEntry(static_cast<int16_t>(Number(f, 0, 0)), static_cast<int32_t>(Number(f, 1, -1)));
    else if (n == "stageshort" && f.size() >= 2)
        VymRsmStageShort(static_cast<int32_t>(Number(f, 0, -1)), static_cast<int32_t>(Number(f, 1, 0)));
    else if (n == "pausesegment")
        g_sim.PauseSegment = static_cast<int32_t>(Number(f, 0, -1));
    else if (n == "pausemarker")
        g_sim.PauseMarker = value;
}

}  // namespace

// At the environment's start: the simulator as registry.ini describes it.
void EnvRsmConfigure()
{
    VymRsmReset();
    VymConfigWalk(Configure, nullptr);
}

extern "C" VYM_API void VymRsmReset(void)
{
    std::lock_guard<std::mutex> lk(g_sim.Mu);
    g_sim.Present = false;
    g_sim.Folders.clear();
    g_sim.VolumeFree.clear();
    g_sim.Names.clear();
    g_sim.TapeArchive.clear();
    g_sim.Failures.clear();
    g_sim.Calls.clear();
    g_sim.PauseSegment = -1;
    g_sim.PauseMarker.clear();
    g_sim.Counters = VymRsmCounters{};
    g_sim.Running = 0;
    g_sim.NextVolume = 1;
    g_sim.NextTapeId = 1;
    g_sim.FailEntryCode = 0;
    g_sim.FailEntry = -1;
    g_sim.ShortNth = -1;
    g_sim.ShortBytes = 0;
    g_sim.Log.clear();
    g_sim.LastClassified = nullptr;
    g_sim.LastError = RSM_ErrorRec{};
    if (auto* v = static_cast<RSM_PubFunc*>(VymCompVector(KQT_COMP_RSM))) {
        FRM_FootPrint header = v->Header;
        *v = RSM_PubFunc{};
        v->Header = header;
    }
}

extern "C" VYM_API int16_t VymRsmAddFolder(const char* path, char deviceType, const char* fsName, int64_t freeBytes)
{
    if (!path || !*path || !deviceType)
        return ENVERR_BAD_PARM;
    std::lock_guard<std::mutex> lk(g_sim.Mu);
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    g_sim.Folders.push_back({p, deviceType, fsName ? fsName : "", freeBytes});
    g_sim.LastClassified = nullptr;   // the vector may have moved
    Install();
    return 0;
}

extern "C" VYM_API int16_t VymRsmSetFree(const char* path, const char* volume, int64_t freeBytes)
{
    std::lock_guard<std::mutex> lk(g_sim.Mu);
    std::string p = path ? path : "";
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    for (Folder& f : g_sim.Folders)
        if (f.Path == p) {
            if (volume && *volume) {
                g_sim.VolumeFree[VolumeKey(f, volume)] = freeBytes;
                VolumeProblem(f, volume, true);   // a name that is no folder of the user's is refused at its use
            } else {
                f.Free = freeBytes;
            }
            return 0;
        }
    return ENVERR_BAD_PARM;
}

extern "C" VYM_API int16_t VymRsmSetTapeArchive(const char* path)
{
    if (!path || !*path)
        return ENVERR_BAD_PARM;
    std::lock_guard<std::mutex> lk(g_sim.Mu);
    g_sim.TapeArchive = path;
    std::error_code ec;
    fs::create_directories(path, ec);
    Install();
    return 0;
}

extern "C" VYM_API int16_t VymRsmMapName(const char* foreign, const char* local)
{
    std::lock_guard<std::mutex> lk(g_sim.Mu);
    g_sim.Names.emplace_back(foreign ? foreign : "", local ? local : "");
    Install();
    return 0;
}

extern "C" VYM_API int16_t VymRsmFail(const char* call, int16_t code, int16_t tertiary, int32_t nth)
{
    if (!call || !code)
        return ENVERR_BAD_PARM;
    std::lock_guard<std::mutex> lk(g_sim.Mu);
    g_sim.Failures.push_back({call, code, tertiary, nth});
    return 0;
}

extern "C" VYM_API int16_t VymRsmFailEntry(int16_t code, int32_t entry)
{
    if (!code || entry < 0)
        return ENVERR_BAD_PARM;
    std::lock_guard<std::mutex> lk(g_sim.Mu);
    g_sim.FailEntryCode = code;
    g_sim.FailEntry = entry;
    return 0;
}

extern "C" VYM_API int16_t VymRsmStageShort(int32_t nth, int32_t missing)
{
    if (nth < 0 || missing <= 0)
        return ENVERR_BAD_PARM;
    std::lock_guard<std::mutex> lk(g_sim.Mu);
    g_sim.ShortNth = nth;
    g_sim.ShortBytes = missing;
    return 0;
}

extern "C" VYM_API int16_t VymRsmPause(int32_t segment, const char* marker)
{
    std::lock_guard<std::mutex> lk(g_sim.Mu);
    g_sim.PauseSegment = segment;
    g_sim.PauseMarker = marker ? marker : "";
    return 0;
}

extern "C" VYM_API void VymRsmGetCounters(VymRsmCounters* out)
{
    std::lock_guard<std::mutex> lk(g_sim.Mu);
    *out = g_sim.Counters;
}

extern "C" VYM_API int32_t VymRsmLogCount(void)
{
    std::lock_guard<std::mutex> lk(g_sim.Mu);
    return static_cast<int32_t>(g_sim.Log.size());
}

extern "C" VYM_API int16_t VymRsmLogLine(int32_t index, char* out, uint32_t size)
{
    std::lock_guard<std::mutex> lk(g_sim.Mu);
    if (index < 0 || static_cast<size_t>(index) >= g_sim.Log.size() || !out || !size)
        return ENVERR_BAD_PARM;
    std::snprintf(out, size, "%s", g_sim.Log[static_cast<size_t>(index)].c_str());
    return 0;
}
