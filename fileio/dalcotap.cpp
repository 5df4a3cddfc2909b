// dalcotap - archived files back from tape: the manifest of an archive built
// from the archive file directory, the restore of the segments an archived
// file misses before it is opened, and the deletion of a file's archive
// copies. The tape product is reached through removable storage management
// (component 22); the caller's slot 6 fills the tape parameters.
#include "dalcommit.h"
#include "dalint.h"
#include "daltaprec.h"
#include "dssvec.h"
#include "rdbvec.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const kModule = "dalcotap";
const char* const kSegmentId = "Galvendor Quorvix Segmented File";
constexpr uint32_t kCentera = 4;
constexpr uint32_t kNetworker = 2;

void Enter(OsioCall& c, ENV_ThrdDesc* pThd, const char* func)
{
    OSIO_Enter(c, pThd, kModule, func);
}

uint32_t Leave(OsioCall& c, uint32_t result, int32_t line)
{
    return OSIO_Leave(c, result, line);
}

uint32_t Record(OSIO_Object* pObj, ENV_ThrdDesc* pThd, int16_t code, int16_t rc, const char* fileName,
                const char* text, const char* func)
{
    OSIO_HandleError3(pObj, pThd, code, rc, fileName, text, func);
    return OSIO_RC_RECORDED;
}

void Excp(OsioCall& c, int32_t line, const char* text)
{
    KqtTrc(&c.Frame, c.Site, "EXCP", line, "%s", text);
}

DSS_PubFunc* Directory()
{
    auto* d = static_cast<DSS_PubFunc*>(EnvBind.pCompVec[KQT_COMP_DSS]);
    return d && d->DSSGetArchiveFile && d->DSSGetArchiveSegments ? d : nullptr;
}

// A copy of `text` in the per-open heap.
uint32_t HeapText(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* text, char** out, const char* func)
{
    size_t n = std::strlen(text ? text : "") + 1;
    void* p = nullptr;
    if (uint32_t r = OSIO_HeapAlloc(pObj, pThd, static_cast<uint32_t>(n), &p, func))
        return r;
    std::memcpy(p, text ? text : "", n);
    *out = static_cast<char*>(p);
    return 0;
}

// One manifest entry with its texts, in the per-open heap.
struct EntryParms {
    int32_t SegmentNumber;
    int32_t DeviceSpecifierLength;
    char DeviceType;
    int32_t NumBlocks;
    const char* FileName;
    const char* VolName;
    const char* ShareName;
    const char* AltTapeId;
    int64_t Size;
};

uint32_t NewEntry(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const EntryParms& e, OSIO_ManifestEntry** out)
{
    const char* func = "OSIO_CreateManifestEntryFromParms";
    void* p = nullptr;
    if (uint32_t r = OSIO_HeapAlloc(pObj, pThd, sizeof(OSIO_ManifestEntry), &p, func))
        return r;
    auto* me = static_cast<OSIO_ManifestEntry*>(p);
    *me = OSIO_ManifestEntry{};
    me->SegmentNumber = static_cast<int16_t>(e.SegmentNumber & 0xFFFF);
    me->DeviceSpecifierLength = static_cast<int16_t>(e.DeviceSpecifierLength);
    me->DeviceType = e.DeviceType;
    me->NumberOfBlocks = static_cast<uint32_t>(e.NumBlocks);
    me->SegmentFileSize = e.Size;
    uint32_t r = 0;
    if ((r = HeapText(pObj, pThd, e.FileName, &me->pFileName, func)) ||
        (r = HeapText(pObj, pThd, e.VolName, &me->pVolumeName, func)) ||
        (r = HeapText(pObj, pThd, e.ShareName, &me->pServerShareName, func)) ||
        (r = HeapText(pObj, pThd, e.AltTapeId, &me->pAltTapeId, func)))
        return r;
    *out = me;
    return 0;
}

// The segments before the last, as the directory lists them: numbered 0 to
// NumSegs - 2 in order, none twice, none left out.
uint32_t CheckSegments(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const DSS_ArchiveFileRec& file,
                       const DSS_ArchiveSegRec* segs)
{
    int32_t n = 0;
    for (const DSS_ArchiveSegRec* s = segs; s; s = s->pNext, ++n)
        if (s->SegmentNumber != n || n >= file.NumSegs - 1) {
            char text[96];
            envgfloc()->EnvASPFmtBuf(text, sizeof text, "Archive segment validation (segment %d where %d belongs)",
                                     s->SegmentNumber, n);
            return Record(pObj, pThd, 9426, 9426, file.ArchiveFileName, text, "OSIO_CreateManifestFromArchiveId");
        }
    if (n != file.NumSegs - 1) {
        char text[96];
        envgfloc()->EnvASPFmtBuf(text, sizeof text, "Archive segment validation (%d of %d segments listed)", n,
                                 file.NumSegs - 1);
        return Record(pObj, pThd, 9426, 9426, file.ArchiveFileName, text, "OSIO_CreateManifestFromArchiveId");
    }
    return 0;
}

// The entries of the segments before the last, chained in order.
uint32_t SegmentEntries(OSIO_Object* pObj, ENV_ThrdDesc* pThd, DSS_PubFunc* dss, const DSS_ArchiveFileRec& file,
                        OSIO_Manifest* m, OSIO_ManifestEntry** last)
{
    DSS_ArchiveSegRec* segs = nullptr;
    KQT_HRTN handle = 0;
    int16_t rc = dss->DSSGetArchiveSegments(file.ArchiveId, 'A', &segs, &handle);
    if (rc != 0 && rc != DSS_NOT_FOUND) {
        char text[64];
        envgfloc()->EnvASPFmtBuf(text, sizeof text, "DSS_GetArchiveSegments (rc = %d)", rc);
        return Record(pObj, pThd, 9462, rc, file.ArchiveFileName, text, "OSIO_CreateManifestFromArchiveId");
    }
    uint32_t r = CheckSegments(pObj, pThd, file, segs);
    for (const DSS_ArchiveSegRec* s = segs; s && r == 0; s = s->pNext) {
        OSIO_ManifestEntry* e = nullptr;
        r = NewEntry(pObj, pThd,
                     {s->SegmentNumber, s->DeviceSpecifierLength, s->ArchiveMediaFormat, s->NumBlksInSeg,
                      s->SegmentFileName, s->VolName, s->ServerShareName, s->AltTapeID, s->SegmentSize},
                     &e);
        if (r == 0) {
            (*last ? (*last)->pNext : m->pME) = e;
            *last = e;
        }
    }
    auto* rdb = static_cast<RDB_PubFunc*>(EnvBind.pCompVec[KQT_COMP_RDB]);
    if (handle && rdb && rdb->RDBFreeMem)
        rdb->RDBFreeMem(handle);
    return r;
}

// Through a portable string into the caller's heap, as every manifest a
// caller receives.
uint32_t CallerCopy(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_Manifest* m, KQT_HHEAP hHeapIn,
                    OSIO_Manifest** ppManifest, const char* lastName)
{
    const char* func = "OSIO_CreateManifestFromArchiveId";
    s_MemPortStrChunk* chain = nullptr;
    uint32_t total = 0;
    char text[64];
    int16_t rc = memgfloc()->MemStructToPortStr(OSIO_ManifestPortDefs, 1, m, 4096, hHeapIn, &chain, &total);
    if (rc != 0) {
        envgfloc()->EnvASPFmtBuf(text, sizeof text, "Manifest to Portable String (rc = %d) ", rc);
        return Record(pObj, pThd, 9425, rc, lastName, text, func);
    }
    void* out = nullptr;
    if ((rc = memgfloc()->MemPortStrToStruct(OSIO_ManifestPortDefs, chain, hHeapIn, &out)) != 0) {
        envgfloc()->EnvASPFmtBuf(text, sizeof text, "Portable String to Manifest (rc = %d) ", rc);
        return Record(pObj, pThd, 9426, rc, lastName, text, func);
    }
    *ppManifest = static_cast<OSIO_Manifest*>(out);
    return 0;
}

template <class Fn>
Fn Callback(int slot)
{
    DalDescBlk* d = DalAnchor();
    return d ? reinterpret_cast<Fn>(DalLclCallback(d, slot)) : nullptr;
}

// Fills the tape parameters through the caller's slot 6. The record holds
// a product's password: the callers wipe it.
uint32_t FillTapeParms(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const OSIO_Manifest* m, uint32_t archiveId,
                       OSIO_TapeParms* tp)
{
    *tp = OSIO_TapeParms{};
    tp->Size = sizeof(OSIO_TapeParms);
    tp->Product = m->TapeBackupProduct;
    const char* first = m->pME && m->pME->pFileName ? m->pME->pFileName : "";
    const char* profile = m->pStorageProfileName ? m->pStorageProfileName : "";
    auto fill = Callback<DalTapeParmsCallback>(DAL_CB_TAPE_PARMS);
    int16_t rc = fill ? fill(pObj->pArg, archiveId, profile, first, tp) : 0;
    tp->RestorePath[sizeof tp->RestorePath - 1] = '\0';
    if (rc == 9473) {
        OSIO_SetError(pObj, pThd, OSIOERR_SUBCOMP_OSIO, 9473, 9473, 0, "Validation of restore path", tp->RestorePath,
                      profile);
        return OSIO_RC_RECORDED;
    }
    if (rc != 0) {
        OSIO_SetError(pObj, pThd, OSIOERR_SUBCOMP_OSIO, 9470, 9470, rc, "Get Tape Parameters Callback", first, profile);
        return OSIO_RC_RECORDED;
    }
    return 0;
}

// Probing for a file leaves no failure behind.
void ClearProbe(OSIO_Object* pObj, ENV_ThrdDesc* pThd)
{
    OSIO_SetErrorHasOccurred(pObj, pThd, 0);
    dalgfloc()->pDalClearOSIOError();
}

enum class Found { Absent, Valid, Invalid };

// Whether `name` holds segment `segNum` of the file whose GUID is `guid`.
Found Probe(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* name, const char* guid, int32_t segNum)
{
    int32_t exists = 0, isDir = 0;
    OSIO_FileExists(pObj, pThd, name, &exists, &isDir, nullptr);
    ClearProbe(pObj, pThd);
    if (!exists)
        return Found::Absent;
    // Only a regular file is opened: a FIFO or a device there would hold
    // the open for ever.
    struct stat st {};
    if (isDir || stat(name, &st) != 0 || !S_ISREG(st.st_mode))
        return Found::Invalid;
    int16_t rc = dalgfloc()->pValidateSegment(name, guid, segNum, pObj->pArg);
    ClearProbe(pObj, pThd);
    return rc == 0 ? Found::Valid : Found::Invalid;
}

// Whether the header of `name` says it is segment `segNum` of the file
// `guid`: what an earlier restore that did not finish leaves.
bool HeaderNamesSegment(const char* name, const char* guid, int32_t segNum)
{
    char head[OSIO_SEGMENT_BLOCK] = {};
    int fd = open(name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    ssize_t got = pread(fd, head, sizeof head, 0);
    close(fd);
    if (got < 113 + 4)
        return false;
    char number[5] = {};
    std::memcpy(number, head + 109, 4);
    return std::memcmp(head, kSegmentId, std::strlen(kSegmentId) + 1) == 0 &&
           strnlen(head + 40, 40) < 40 && std::strcmp(head + 40, guid) == 0 && head[109] != '\0' &&
           std::atoi(number) == segNum;
}

// Whether `name` is a staged cache: its trailer says so.
bool IsStagedCache(const char* name)
{
    char tail[OSIO_SEGMENT_BLOCK] = {};
    int fd = open(name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    off_t size = lseek(fd, 0, SEEK_END);
    ssize_t got = size >= static_cast<off_t>(sizeof tail) ? pread(fd, tail, sizeof tail, size - sizeof tail) : 0;
    close(fd);
    return got == static_cast<ssize_t>(sizeof tail) && tail[535] == 'T';
}

// The bytes of a header up to its segment number field's end.
constexpr ssize_t kHeaderNamesSegment = 113 + 4;

// A regular file shorter than that whose bytes are the start of a segment
// header's: a restore killed as it created the file. It is taken as absent.
bool CutShortRestore(const char* name)
{
    char head[kHeaderNamesSegment] = {};
    int fd = open(name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    ssize_t got = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size < kHeaderNamesSegment
                      ? pread(fd, head, sizeof head, 0)
                      : -1;
    close(fd);
    size_t idLength = std::strlen(kSegmentId) + 1;
    return got >= 0 && got == st.st_size &&
           std::memcmp(head, kSegmentId, std::min(static_cast<size_t>(got), idLength)) == 0;
}

bool IsLink(const char* name)
{
    struct stat st {};
    return lstat(name, &st) == 0 && S_ISLNK(st.st_mode);
}

// A file in the place of segment `segNum` that is not that segment: an
// unfinished restore of it (a regular file of the user's own, with one
// name) is deleted, while its name still holds the file examined;
// anything else (another user's file, a directory, a FIFO, a device, a
// file of the user's that is no restore of the segment) stays where it is
// and the retrieval fails, naming it. A link (a dangling one too) is never
// restored through.
uint32_t ClearWay(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* name, const char* guid, int32_t segNum)
{
    struct stat st {};
    DalFound found = DalFoundAt(AT_FDCWD, name, &st);
    if (found == DalFound::None)
        return 0;
    if (found == DalFound::Link)
        return Record(pObj, pThd, 9435, 9435, name, "Tape retrieval target validation (a link is in the way)",
                      "OSIO_RetrieveArchivedTapeFiles");
    if (found != DalFound::Own || st.st_nlink != 1) {
        std::string text = "Tape retrieval target validation (" + DalFoundText(found, st) +
                           (found == DalFound::Own ? " with another name" : "") + " is in the way)";
        return Record(pObj, pThd, 9435, 9435, name, text.c_str(), "OSIO_RetrieveArchivedTapeFiles");
    }
    if ((!CutShortRestore(name) && !HeaderNamesSegment(name, guid, segNum)) ||
        !DalIsWritersFile(AT_FDCWD, name, DalFileId{st.st_dev, st.st_ino}, static_cast<long>(geteuid())))
        return Record(pObj, pThd, 9435, 9435, name,
                      "Tape retrieval target validation (a file that is not this segment is in the way)",
                      "OSIO_RetrieveArchivedTapeFiles");
    return OSIO_DeleteFile(pObj, pThd, name);
}

// A restored segment, whole now, takes the creator's default mode through
// its descriptor (the product writes it for its owner alone): only the
// user's own regular file with one name at the restored name.
void RestoredWhole(const char* name)
{
    int fd = open(name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    struct stat st {};
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && st.st_nlink == 1)
        fchmod(fd, DalCreationMode());
    if (fd >= 0)
        close(fd);
}

// The restore folder with its separator, or empty; 9473 when it is given
// and is no folder.
uint32_t RestoreFolder(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const OSIO_TapeParms& tp, const OSIO_Manifest* m,
                       std::string* out)
{
    out->clear();
    if (!tp.RestorePath[0])
        return 0;
    int32_t exists = 0, isDir = 0;
    OSIO_FileExists(pObj, pThd, tp.RestorePath, &exists, &isDir, nullptr);
    if (!exists || !isDir) {
        OSIO_SetError(pObj, pThd, OSIOERR_SUBCOMP_OSIO, 9473, 9473, 0, "Validation of restore path", tp.RestorePath,
                      m->pStorageProfileName ? m->pStorageProfileName : "");
        return OSIO_RC_RECORDED;
    }
    *out = tp.RestorePath;
    char last = out->back();
    if (last != '/' && last != '\\')
        out->push_back(pObj->bNotWindows ? '/' : '\\');
    return 0;
}

// The name of a segment in the restore folder.
uint32_t RestoredName(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const std::string& folder, OSIO_ManifestEntry* e)
{
    char dev[OSIO_PATH_MAX], dir[OSIO_PATH_MAX], file[OSIO_PATH_MAX];
    if (uint32_t r = OSIO_SplitPath(pObj, pThd, e->pFileName, dev, dir, file))
        return r;
    std::string name = folder + file;
    if (name.size() >= OSIO_PATH_MAX)
        return Record(pObj, pThd, 9442, 9442, name.c_str(), "Restore path validation (name too long)",
                      "OSIO_RetrieveArchivedTapeFiles");
    return HeapText(pObj, pThd, name.c_str(), &e->pFileName, "OSIO_RetrieveArchivedTapeFiles");
}

struct Wanted {
    std::vector<RSM_TapeEntry> List;
};

// Steps 11: the entries whose segment is neither in place nor (for staged
// Centera reads) left to staging.
uint32_t ListMissing(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_Manifest* m, const std::string& folder,
                     Wanted* w)
{
    // A staged cache counts as in place only while staging is on: a read
    // that insists on whole segments retrieves them over it.
    bool staging = pObj->pCentera && pObj->pCentera->Product == kCentera && pObj->pCentera->bCenteraStaged;
    auto probe = [&](const char* name, int32_t i) {
        Found f = Probe(pObj, pThd, name, m->GUID, i);
        return f == Found::Valid && m->TapeBackupProduct == kCentera && !staging && IsStagedCache(name) ? Found::Invalid
                                                                                                         : f;
    };
    int32_t i = 0;
    for (OSIO_ManifestEntry* e = m->pME; e; e = e->pNext, ++i) {
        Found f = probe(e->pFileName, i);
        if (f == Found::Valid)
            continue;
        if (f == Found::Absent && IsLink(e->pFileName))
            f = Found::Invalid;   // a dangling link
        if (f == Found::Invalid && folder.empty())
            if (uint32_t r = ClearWay(pObj, pThd, e->pFileName, m->GUID, i))
                return r;
        if (!folder.empty()) {
            if (uint32_t r = RestoredName(pObj, pThd, folder, e))
                return r;
            f = probe(e->pFileName, i);
            if (f == Found::Valid)
                continue;
            if (f == Found::Absent && IsLink(e->pFileName))
                f = Found::Invalid;
            if (f == Found::Invalid)
                if (uint32_t r = ClearWay(pObj, pThd, e->pFileName, m->GUID, i))
                    return r;
        }
        if (staging)
            continue;
        w->List.push_back({i, e->pFileName, m->GUID, e->pAltTapeId ? e->pAltTapeId : ""});
    }
    return 0;
}

bool AllInPlace(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const OSIO_Manifest* m)
{
    int32_t i = 0;
    for (const OSIO_ManifestEntry* e = m->pME; e; e = e->pNext, ++i)
        if (Probe(pObj, pThd, e->pFileName, m->GUID, i) != Found::Valid)
            return false;
    return true;
}

// The Centera record of this open (step 6); staging stays off when all
// segments are in place and the caller insists on whole files.
uint32_t CenteraRecord(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_TapeParms* tp, bool allInPlace, bool* done)
{
    *done = false;
    if (!pObj->pCentera) {
        void* p = nullptr;
        if (uint32_t r = OSIO_HeapAlloc(pObj, pThd, sizeof(OSIO_TapeParms), &p, "OSIO_RetrieveArchivedTapeFiles"))
            return r;
        pObj->pCentera = static_cast<OSIO_TapeParms*>(p);
        *pObj->pCentera = *tp;
    }
    if (allInPlace) {
        if (pObj->OEPB.Reserved1[0] == 0) {
            *done = true;
            return 0;
        }
        tp->bCenteraStaged = 0;
        pObj->pCentera->bCenteraStaged = 0;
    }
    // The test registry key may switch staging on (step 8).
    if (!tp->bCenteraStaged && pObj->OEPB.Reserved1[0] == 0) {
        char staged[8] = {};
        OSIO_HandleRegistryOverride("TapeCenteraStaged", staged, sizeof staged);
        if (staged[0] == 'y' || staged[0] == 'Y') {
            char size[32] = {};
            OSIO_HandleRegistryOverride("TapeCenteraChunkSize", size, sizeof size);
            pObj->pCentera->bCenteraStaged = 1;
            pObj->pCentera->CenteraChunkSize = std::atoi(size);
        }
    }
    return 0;
}

// Step 15: the manager's error is the retrieval's (taken over first: the
// deletes that follow clear the manager's record), and the files restored
// before the failing entry go again.
uint32_t RetrievalFailed(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const Wanted& w, int32_t failing)
{
    size_t n = w.List.size();
    const char* name = failing >= 0 && static_cast<size_t>(failing) < n ? w.List[static_cast<size_t>(failing)].pFileName
                                                                         : "";
    OSIO_TransferRsmError(pObj, pThd, "RSM Archive Retrieval from Tape", name, "");
    for (size_t i = 0; failing > 0 && i < static_cast<size_t>(failing) && i < n; ++i)
        OSIO_DeleteFile(pObj, pThd, w.List[i].pFileName);
    return OSIO_RC_RECORDED;
}

}  // namespace

uint32_t OSIO_CreateManifestFromArchiveId(OSIO_Object* pObj, ENV_ThrdDesc* pThd, uint32_t archiveId,
                                          OSIO_Manifest** out, KQT_HHEAP hHeapIn, OSIO_Manifest** ppManifest)
{
    OsioCall c;
    Enter(c, pThd, "OSIO_CreateManifestFromArchiveId");
    const char* func = "OSIO_CreateManifestFromArchiveId";
    *out = nullptr;
    DSS_PubFunc* dss = Directory();
    if (!dss)
        return Leave(c, Record(pObj, pThd, 9461, 9461, nullptr, "DSS not active", func), __LINE__);
    DSS_ArchiveFileRec file{};
    int16_t rc = dss->DSSGetArchiveFile(archiveId, &file);
    if (rc != 0) {
        char text[64];
        envgfloc()->EnvASPFmtBuf(text, sizeof text, "DSS_GetArchiveFile (rc = %d)", rc);
        return Leave(c, Record(pObj, pThd, 9463, rc, nullptr, text, func), __LINE__);
    }
    void* p = nullptr;
    uint32_t r = OSIO_HeapAlloc(pObj, pThd, sizeof(OSIO_Manifest), &p, func);
    if (r != 0)
        return Leave(c, r, __LINE__);
    auto* m = static_cast<OSIO_Manifest*>(p);
    *m = OSIO_Manifest{};
    std::memcpy(m->IdString, kSegmentId, std::strlen(kSegmentId));
    std::memcpy(m->VerString, "1.0", 3);
    envgfloc()->EnvASPSafeCopy(m->GUID, file.GUID, sizeof m->GUID);
    envgfloc()->EnvASPSafeCopy(m->Date, file.DateTimeOfArchive, sizeof m->Date);
    m->SegmentCount = static_cast<uint32_t>(file.NumSegs);
    m->bBuiltOnUNIX = file.BuiltOnUnix ? 1 : 0;
    m->TapeBackupProduct = static_cast<uint32_t>(file.TapeBackupProductId);
    if ((r = HeapText(pObj, pThd, file.MachineName, &m->pMachineName, func)) ||
        (r = HeapText(pObj, pThd, file.StorageProfileName, &m->pStorageProfileName, func)))
        return Leave(c, r, __LINE__);
    OSIO_ManifestEntry* last = nullptr;
    if (file.NumSegs > 1 && (r = SegmentEntries(pObj, pThd, dss, file, m, &last)) != 0)
        return Leave(c, r, __LINE__);
    OSIO_ManifestEntry* e = nullptr;
    if ((r = NewEntry(pObj, pThd,
                      {file.NumSegs - 1, file.DeviceSpecifierLength, file.ArchiveMediaFormat, file.NumBlksInSeg,
                       file.ArchiveFileName, file.ArchiveFileVolName, file.ServerShareName, file.AltTapeID,
                       file.FileSize},
                      &e)) != 0)
        return Leave(c, r, __LINE__);
    (last ? last->pNext : m->pME) = e;
    if (hHeapIn && ppManifest && (r = CallerCopy(pObj, pThd, m, hHeapIn, ppManifest, file.ArchiveFileName)) != 0)
        return Leave(c, r, __LINE__);
    *out = m;
    return Leave(c, 0, __LINE__);
}

uint32_t OSIO_RetrieveArchivedTapeFiles(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_Manifest* pManifest,
                                        uint32_t archiveId)
{
    OsioCall c;
    Enter(c, pThd, "OSIO_RetrieveArchivedTapeFiles");
    OSIO_Manifest* m = pManifest;
    if (m->TapeBackupProduct == 0 || !Callback<DalTapeParmsCallback>(DAL_CB_TAPE_PARMS))
        return Leave(c, 0, __LINE__);
    if (!m->pStorageProfileName || !m->pStorageProfileName[0]) {
        Excp(c, __LINE__, "Tape Backup Flag set in Manifest, but no Storage Profile Name supplied");
        Excp(c, __LINE__, "No attempt to restore from tape will be made");
        return Leave(c, 0, __LINE__);
    }
    bool allInPlace = AllInPlace(pObj, pThd, m);
    if (allInPlace && m->TapeBackupProduct != kCentera)
        return Leave(c, 0, __LINE__);
    OSIO_TapeParms tp;
    uint32_t r = FillTapeParms(pObj, pThd, m, archiveId, &tp);
    bool done = false;
    if (r == 0 && m->TapeBackupProduct == kCentera)
        r = CenteraRecord(pObj, pThd, &tp, allInPlace, &done);
    if (r == 0 && !done && m->TapeBackupProduct == kNetworker)
        envgfloc()->EnvASPSafeCopy(tp.u.Nw.NWClientName, m->pMachineName ? m->pMachineName : "",
                                   sizeof tp.u.Nw.NWClientName);
    std::string folder;
    Wanted w;
    if (r == 0 && !done && (r = RestoreFolder(pObj, pThd, tp, m, &folder)) == 0)
        r = ListMissing(pObj, pThd, m, folder, &w);
    RSM_PubFunc* rsm = DalRsmActive();
    if (r != 0 || done || w.List.empty() || !rsm || !rsm->RSM_RETRIEVE_TAPE_ARCHIVE) {
        OSIO_Wipe(&tp, sizeof tp);
        return Leave(c, r, __LINE__);
    }
    if (KqtTrcLevelOn(&c.Frame, 15))
        KqtTrc(&c.Frame, c.Site, "SL15", __LINE__, "Backup system retrieval of %s started", w.List.back().pFileName);
    auto start = std::chrono::steady_clock::now();
    int32_t failing = 0;
    int16_t rc = rsm->RSM_RETRIEVE_TAPE_ARCHIVE(&tp, static_cast<int32_t>(w.List.size()), w.List.data(), pObj->pArg,
                                                &failing);
    OSIO_Wipe(&tp, sizeof tp);
    if (KqtTrcLevelOn(&c.Frame, 15))
        KqtTrc(&c.Frame, c.Site, "SL15", __LINE__,
               "Backup system retrieval of %s ended with %s - elapsed time = %.2f seconds", w.List.back().pFileName,
               rc == 0 ? "success" : "failure",
               std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (rc == 0) {
        for (const RSM_TapeEntry& e : w.List)
            RestoredWhole(e.pFileName);
        if (auto status = Callback<DalStatusCallback>(DAL_CB_STATUS))
            for (const RSM_TapeEntry& e : w.List)
                status(pObj->pArg, 0, 10, 5, 0, 0, e.pFileName);
        return Leave(c, 0, __LINE__);
    }
    if (rc == RSM_FAILED_KEPT)
        return Leave(c, RetrievalFailed(pObj, pThd, w, failing), __LINE__);
    // Other answers: the segments still missing fail when they are opened.
    return Leave(c, 0, __LINE__);
}

namespace {

// The archive copies a killed write of the archived file's output left
// (its record beside the output names them), removed while this holds the
// output's lock: never those of a write still at work.
void RemoveKilledWritesCopies(const OSIO_Manifest* m)
{
    const OSIO_ManifestEntry* last = m->pME;
    for (const OSIO_ManifestEntry* e = m->pME; e; e = e->pNext)
        if (e->SegmentNumber >= last->SegmentNumber)
            last = e;
    if (!last || !last->pFileName || !last->pFileName[0])
        return;
    DalOutputLock lock;
    long holder = 0;
    if (lock.Take(last->pFileName, &holder) == 1)
        DalRemoveRecordedTapeCopies(last->pFileName);
}

}  // namespace

uint32_t OSIO_DeleteArchivedTapeFiles(OSIO_Object* pObj, ENV_ThrdDesc* pThd, uint32_t archiveId)
{
    OsioCall c;
    Enter(c, pThd, "OSIO_DeleteArchivedTapeFiles");
    OSIO_Manifest* m = nullptr;
    uint32_t r = OSIO_CreateManifestFromArchiveId(pObj, pThd, archiveId, &m, 0, nullptr);
    if (r != 0)
        return Leave(c, r, __LINE__);
    if (m->TapeBackupProduct == 0 || !Callback<DalTapeParmsCallback>(DAL_CB_TAPE_PARMS))
        return Leave(c, 0, __LINE__);
    if (!m->pStorageProfileName || !m->pStorageProfileName[0]) {
        Excp(c, __LINE__, "Tape Backup Flag set in Manifest, but no Storage Profile Name supplied");
        Excp(c, __LINE__, "No attempt to delete files on tape will be made");
        return Leave(c, 0, __LINE__);
    }
    int32_t count = 0;
    for (OSIO_ManifestEntry* e = m->pME; e; e = e->pNext)
        ++count;
    if (m->TapeBackupProduct == kNetworker) {
        // Nothing is deleted: the caller must not take the copies for gone.
        Excp(c, __LINE__, "Delete not supported for files backed up to Networker");
        char text[160];
        envgfloc()->EnvASPFmtBuf(text, sizeof text,
                                 "Delete of archive copies (not supported for Networker: none of the %d copies "
                                 "deleted)",
                                 static_cast<int>(count));
        return Leave(c, Record(pObj, pThd, 9449, 9449, m->pME->pFileName, text, "OSIO_DeleteArchivedTapeFiles"),
                     __LINE__);
    }
    OSIO_TapeParms tp;
    if ((r = FillTapeParms(pObj, pThd, m, archiveId, &tp)) != 0) {
        OSIO_Wipe(&tp, sizeof tp);
        return Leave(c, r, __LINE__);
    }
    RSM_PubFunc* rsm = DalRsmActive();
    int32_t deleted = 0;
    for (OSIO_ManifestEntry* e = m->pME; e && r == 0; e = e->pNext) {
        RSM_TapeEntry req{e->SegmentNumber, e->pFileName, m->GUID, e->pAltTapeId ? e->pAltTapeId : ""};
        int16_t rc = rsm && rsm->RSM_DELETE_TAPE_ARCHIVE ? rsm->RSM_DELETE_TAPE_ARCHIVE(&tp, &req) : -1;
        if (rc != 0 && rc != RSM_NOTHING_TO_DELETE) {
            // The entry that failed is named, whichever it is, with what
            // was deleted before it.
            char what[96];
            envgfloc()->EnvASPFmtBuf(what, sizeof what, "RSM_DELETE_TAPE_ARCHIVE failed (%d of %d copies deleted)",
                                     static_cast<int>(deleted), static_cast<int>(count));
            OSIO_TransferRsmError(pObj, pThd, what, e->pFileName, "");
            r = OSIO_RC_RECORDED;
        }
        ++deleted;
    }
    OSIO_Wipe(&tp, sizeof tp);
    if (r == 0)
        RemoveKilledWritesCopies(m);
    return Leave(c, r, __LINE__);
}

uint32_t OSIO_DeleteOutputTapeCopies(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const OSIO_MEList* pMEL,
                                     const OSIO_MCBTarget* pTarget)
{
    OsioCall c;
    Enter(c, pThd, "OSIO_DeleteOutputTapeCopies");
    RSM_PubFunc* rsm = DalRsmActive();
    uint32_t product = pTarget ? static_cast<uint32_t>(pTarget->TapeBackupProduct) : 0;
    if (product == 0 || product == kNetworker || !rsm || !rsm->RSM_DELETE_TAPE_ARCHIVE)
        return Leave(c, 0, __LINE__);
    for (const OSIO_ManifestEntry* e = pMEL->pFirst; e; e = e->pNext) {
        if (!e->pAltTapeId || !e->pAltTapeId[0])
            continue;
        RSM_TapeEntry req{e->SegmentNumber, e->pFileName, pObj->GUIDText, e->pAltTapeId};
        int16_t rc = rsm->RSM_DELETE_TAPE_ARCHIVE(&pTarget->TapeParms, &req);
        if (rc != 0 && rc != RSM_NOTHING_TO_DELETE && KqtTrcLevelOn(&c.Frame, 1)) {
            char text[OSIO_PATH_MAX + 96];
            envgfloc()->EnvASPFmtBuf(text, sizeof text, "Archive copy %s of %s of a failed output not deleted (%d)",
                                     e->pAltTapeId, e->pFileName ? e->pFileName : "", static_cast<int>(rc));
            Excp(c, __LINE__, text);
        }
    }
    return Leave(c, 0, __LINE__);
}
