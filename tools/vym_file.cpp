// vym_file - `vym file`: copy a file into and out of an OSIO file, plain or
// segmented (and compressed), describe one with every header and trailer
// field and its manifest, and verify one, through the OSIO object of
// dynamic file allocation. Transfers are queued to the object's worker and
// checked in order, with a ring of requests outstanding.
#include "vymcli.h"
#include "vymhost.h"
#include "vymout.h"
#include "vymprogress.h"
#include "vymreason.h"
#include "vymxfm.h"

#include "../fileio/dalarch.h"
#include "../fileio/dalcommit.h"
#include "../fileio/dalosio.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr int kOutstanding = 64;              // requests queued ahead of the checks
constexpr int32_t kAssumedBlockSize = 8192;   // a file without an extract header is read in these
constexpr int16_t kWrongSegment = 9448;   // a segment other than the one asked for
constexpr int16_t kInvalidExtractFile = 9404;
// Failures whose reason the file itself tells better than the message table.
constexpr int16_t kOpenFailed = 9402, kReadFailed = 9403, kFileNotFound = 9447;
constexpr int16_t kNoSpace = 9445;   // the volume is full
constexpr int32_t kMaxPlainBlockSize = 16 * 1024 * 1024;
constexpr int32_t kMaxSegmentedBlockSize = 9999999;   // the trailer's field: 8 characters, NUL-ended
constexpr int32_t kMaxReadBlockSize = INT16_MAX;      // what a read takes

struct FileArgs {
    std::string In;
    std::string Out;
    std::string File;
    int32_t BlockSize = 0;
    bool Segmented = false;
    bool Compress = false;
    int64_t SegmentSize = 0;
    int32_t PageFactor = 0;
    int64_t StopCompression = -1;
    bool Force = false;   // write: an existing OUT may be replaced
    // mastering
    std::string Target2;
    std::string Volume;
    std::string Volume2;
    std::string MediaSet;
    bool FixedVolume = false;
    bool Verify = false;
    bool CloseFullVolume = false;
    bool CloseLastVolume = false;
    uint32_t Tape = 0;
    std::string StorageProfile;
    bool Progress = false;
    bool Register = false;
    // archived files
    uint32_t ArchiveId = 0;
    bool ByArchive = false;
    std::string RestorePath;
    bool Staged = false;
    int32_t ChunkSize = 0;
};

FileArgs g_args;

// --progress on a terminal: bytes moved, MiB/s and the time left (when the
// total is known).
class Meter : public VymProgress {
public:
    explicit Meter(int64_t total) : VymProgress(g_args.Progress, kBytes, total) {}
};

DAL_PubFunc* StartDal(const std::string& home, int* exitCode)
{
    return static_cast<DAL_PubFunc*>(VymCliStartComponent(home, DAL_COMP, "RXvDAL00", exitCode));
}

std::string Absolute(const std::string& path)
{
    std::error_code ec;
    std::string full = std::filesystem::absolute(path, ec).string();
    return ec ? path : full;
}

// The engine's message as shown: each of its lines indented under the
// first, and a value in parentheses set apart from the field that follows
// it ("(0000001c)DDName" reads "(0000001c) - DDName").
std::string Separated(const char* message)
{
    std::string out;
    for (const char* p = message; *p; ++p) {
        if (*p == '\n') {
            out += "\n           ";
            continue;
        }
        out += *p;
        if (*p == ')' && std::isalnum(static_cast<unsigned char>(p[1])))
            out += " - ";
    }
    return out;
}

// The failure in the user's words: what could not be done to which file
// (`what`: "open PATH"), why, and the number of the component's message.
// The reason comes from the file itself where that tells it (missing, a
// folder, not readable, a full disk), and the engine's record (the function
// that failed, the system's code) stays in its trace; else from the message
// table, with the engine's message after it.
void ShowFailure(DAL_PubFunc* dal, const std::string& what, uint32_t hr)
{
    OSIO_Error* e = nullptr;
    dal->pDalGetLastOSIOError(&e);
    if (!e || e->rcSummary == 0) {
        std::fprintf(stderr, "vym: %s failed (code %8.8x)\n", what.c_str(), hr);
        return;
    }
    if (const std::string busy = VymOsioInUse(dal); !busy.empty()) {
        std::fprintf(stderr, "vym: %s: %s\n", what.c_str(), busy.c_str());
        return;
    }
    const std::string file = e->FileName[0] ? e->FileName : what.substr(what.find(' ') + 1);
    std::string why;
    switch (e->rcSummary) {
    case kFileNotFound:
    case kOpenFailed:
    case kReadFailed:
        why = KqtInputProblem(file, KqtInputUse::Positioned);
        break;
    case kNoSpace:
        why = VymSystemReason(ENOSPC);
        break;
    default:
        break;
    }
    // Where the file does not tell, the engine's message does (a lock or
    // commit record and its owner, the copy that failed).
    const bool worded = !why.empty();
    if (!worded) {
        auto* err = static_cast<ERR_PubFunc*>(VymCompVector(KQT_COMP_ERR));
        const char* text = nullptr;
        err->ErrGetMsgText(DAL_COMP, e->rcSummary, nullptr, &text);
        why = text && *text ? text : "failed";
        why[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(why[0])));
    }
    std::fprintf(stderr, "vym: %s: %s (message %d)\n", what.c_str(), why.c_str(), e->rcSummary);
    // A segment of the file is named; its temporary (PATH.XXXXXX.tmp) is not.
    const std::string named = what.substr(what.find(' ') + 1);
    if (e->FileName[0] && std::string(e->FileName) != named && std::string(e->FileName).rfind(named + ".", 0) != 0)
        std::fprintf(stderr, "  file:    %s\n", e->FileName);
    if (!worded && e->Message[0])
        std::fprintf(stderr, "  message: %s\n", Separated(e->Message).c_str());
}

int16_t SummaryCode(DAL_PubFunc* dal)
{
    OSIO_Error* e = nullptr;
    dal->pDalGetLastOSIOError(&e);
    return e ? static_cast<int16_t>(e->rcSummary) : 0;
}

bool FitsPath(const std::string& path)
{
    if (path.size() < sizeof OSIO_TargetPB{}.PathName)
        return true;
    std::fprintf(stderr, "vym: %s: path longer than %zu characters\n", path.c_str(), sizeof OSIO_TargetPB{}.PathName - 1);
    return false;
}

// ---- one file under two names -------------------------------------------------------

// True when `a` and `b` name one existing file: through links or another
// spelling of the path, only the device and inode tell.
bool SameFile(const struct stat& a, const std::string& b)
{
    struct stat sb;
    return stat(b.c_str(), &sb) == 0 && a.st_dev == sb.st_dev && a.st_ino == sb.st_ino;
}

// Refuses (true, saying so) an output `out` that is the file `in` stands
// for; `what` says which part of the output it would be.
bool OutputIsInput(const char* command, const struct stat& in, const std::string& inName, const std::string& out,
                   const char* what = "")
{
    if (!SameFile(in, out))
        return false;
    std::fprintf(stderr, "vym: file %s: %s and %s are the same file%s: refused, nothing written\n", command,
                 inName.c_str(), out.c_str(), what);
    return true;
}

// Refuses (true, saying so) a second target that is the first: the same
// path once resolved, or the same file by device and inode.
bool SecondTargetIsFirst(const std::string& out, const std::string& out2)
{
    if (out2.empty())
        return false;
    std::error_code e1, e2;
    auto p = std::filesystem::weakly_canonical(out, e1), q = std::filesystem::weakly_canonical(out2, e2);
    struct stat a, b;
    bool same = (!e1 && !e2 && p == q) || (stat(out.c_str(), &a) == 0 && stat(out2.c_str(), &b) == 0 &&
                                           a.st_dev == b.st_dev && a.st_ino == b.st_ino);
    if (same)
        std::fprintf(stderr, "vym: file write: --target2 %s is the output %s itself: a second target must be "
                             "another file (refused, nothing written)\n", out2.c_str(), out.c_str());
    return same;
}

// A segmented file's earlier segments are named after its last one with
// `_n` before the extension: refuses (true) a file of that form beside
// `out` that is the file `in`, whatever number of segments the write needs.
bool SegmentNameIsInput(const struct stat& in, const std::string& inName, const std::string& out)
{
    for (const std::string& seg : VymSegmentNamesThere(out))
        if (OutputIsInput("write", in, inName, seg, " (a segment of the output would replace it)"))
            return true;
    return false;
}

// ---- the ring of outstanding requests ---------------------------------------------

// Up to kOutstanding requests in flight, checked in the order they were
// made: request n uses slot n % kOutstanding.
struct Ring {
    explicit Ring(size_t blockSize) : Buffers(kOutstanding, std::vector<char>(blockSize)), Decbs(kOutstanding) {}
    std::vector<std::vector<char>> Buffers;
    std::vector<DECB> Decbs;
    std::vector<int32_t> Lengths = std::vector<int32_t>(kOutstanding, 0);
    uint64_t Issued = 0;
    uint64_t Checked = 0;

    size_t Next() const { return Issued % kOutstanding; }
    size_t Oldest() const { return Checked % kOutstanding; }
    bool Full() const { return Issued - Checked == kOutstanding; }
    bool Empty() const { return Issued == Checked; }
};

// A request refused because the worker failed before leaves the error on
// the worker's side: the checks of the blocks still outstanding hand it to
// this thread, so that the first recorded error is the one shown.
void CollectWorkerError(OSIO_Object* o, Ring* ring)
{
    while (!ring->Empty()) {
        o->pVtbl->Check(o, &ring->Decbs[ring->Oldest()]);
        ++ring->Checked;
    }
}


// ---- opening an existing file --------------------------------------------------------

// A segmented file is named by its last segment, the file's own name: an
// earlier segment ("arc_1.xf") opened by name says which file to name
// instead.
void SayNameTheLastSegment(const std::string& path)
{
    std::filesystem::path p(path);
    std::string stem = p.stem().string(), ext = p.extension().string();
    size_t us = stem.rfind('_');
    bool numbered = us != std::string::npos && us + 1 < stem.size() &&
                    stem.find_first_not_of("0123456789", us + 1) == std::string::npos;
    std::string last = numbered ? (p.parent_path() / (stem.substr(0, us) + ext)).string() : "";
    std::fprintf(stderr, "vym: %s is a segment of a segmented file, not its last one: name the file itself%s\n",
                 path.c_str(), last.empty() ? " (its last segment, which holds the manifest)"
                                            : (" (its last segment), here " + last).c_str());
}

// Opens `path` for input. Without a block size the file's extract header
// gives it; a file without one is read in blocks of 8192 bytes.
OSIO_Object* OpenInput(DAL_PubFunc* dal, const std::string& path, int32_t blockSize, const char** origin,
                       KQT_HHEAP heap = 0, OSIO_Manifest** ppManifest = nullptr)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        OSIO_Object* o = dal->pCreateInstanceOfOSIO(1, nullptr);
        if (!o) {
            std::fprintf(stderr, "vym: no OSIO object could be created\n");
            return nullptr;
        }
        int32_t preset = attempt == 0 ? blockSize : kAssumedBlockSize;
        o->DcbBlockSize = static_cast<int16_t>(preset);
        OSIO_OpenExExistingPB oepb{};
        std::snprintf(oepb.PathName, sizeof oepb.PathName, "%s", path.c_str());
        oepb.bUseArchiveId = g_args.ByArchive;
        oepb.ArchiveId = g_args.ArchiveId;
        oepb.hHeap = heap;
        oepb.ppManifest = ppManifest;
        uint32_t hr = o->pVtbl->OpenExExisting(o, &oepb, "input");
        if (hr == 0) {
            OSIO_GetFileInfoPB info{};
            info.Size = sizeof info;
            o->pVtbl->GetFileInformation(o, &info);
            *origin = info.bSegmented  ? "from the segment trailer"
                      : preset == 0    ? "from the extract file header"
                      : attempt == 0   ? "as given"
                                       : "assumed: not an extract file";
            return o;
        }
        bool retry = attempt == 0 && blockSize == 0 && SummaryCode(dal) == kInvalidExtractFile;
        if (!retry)
            ShowFailure(dal, "open " + path, hr);
        if (!retry && SummaryCode(dal) == kWrongSegment)
            SayNameTheLastSegment(path);
        o->pVtbl->Release(o);
        if (!retry)
            return nullptr;
    }
    return nullptr;
}

bool ValidBlockSize(int32_t blockSize, int32_t max, const char* why = "")
{
    if (blockSize >= 0 && blockSize <= max)
        return true;
    std::fprintf(stderr, "vym: --block-size %d: expected 1 to %d (0: the default)%s\n", blockSize, max, why);
    return false;
}

// ---- commands --------------------------------------------------------------------------

// A target's mastering settings from the options.
void SetTarget(OSIO_TargetPB* t, const std::string& path, const std::string& volume)
{
    std::snprintf(t->PathName, sizeof t->PathName, "%s", path.c_str());
    std::snprintf(t->VolumeName, sizeof t->VolumeName, "%s", volume.c_str());
    std::snprintf(t->MediaSetName, sizeof t->MediaSetName, "%s", g_args.MediaSet.c_str());
    t->bFixedVolume = g_args.FixedVolume;
    t->bVerify = g_args.Verify;
    t->bCloseFullVolume = g_args.CloseFullVolume;
    t->bCloseLastVolume = g_args.CloseLastVolume;
}

void SetTargets(OSIO_OpenExNewPB* p, OSIO_TapeParms* tape)
{
    SetTarget(&p->Target[0], p->Target[0].PathName, g_args.Volume);
    if (!g_args.Target2.empty()) {
        p->bSecondTarget = 1;
        SetTarget(&p->Target[1], Absolute(g_args.Target2), g_args.Volume2);
    }
    if (g_args.Tape) {
        tape->Size = sizeof *tape;
        tape->Product = g_args.Tape;
        p->Target[0].bTapeBackup = 1;
        p->Target[0].pTapeParms = tape;
        p->Target[0].pStorageProfileName = g_args.StorageProfile.c_str();
    }
}

void WipeTape(OSIO_TapeParms* tape)
{
    volatile unsigned char* b = reinterpret_cast<volatile unsigned char*>(tape);
    for (size_t i = 0; i < sizeof *tape; ++i)
        b[i] = 0;
}

// --progress: the engine's status calls, one line each.
int16_t PrintStatus(void*, int32_t bSecondary, int32_t kind, int32_t phase, int32_t ok, int32_t segNum,
                    const char* text)
{
    std::printf("status: target %d, kind %d, phase %d, %s, segment %d: %s\n", bSecondary + 1, kind, phase,
                ok ? "ok" : "-", segNum, text ? text : "");
    std::fflush(stdout);
    return 0;
}

// Slot 6: the tape parameters of an archive read or deleted; the restore
// folder of --restore-path.
int16_t FillTapeParms(void*, uint32_t, const char*, const char*, OSIO_TapeParms* tp)
{
    std::snprintf(tp->RestorePath, sizeof tp->RestorePath, "%s", g_args.RestorePath.c_str());
    tp->bCenteraStaged = g_args.Staged;
    tp->CenteraChunkSize = g_args.ChunkSize;
    return 0;
}

// --staged: what the staging of each segment read cost.
void PrintStagingStatistics(const OSIO_Object* o)
{
    for (uint32_t i = 0; i < o->FabCount; ++i) {
        const OSIO_FAB& f = o->pFABs[i];
        auto* sf = static_cast<const OSIO_StagedFile*>(f.pStaging);
        if (!f.bStaged || !sf)
            continue;
        char lines[4][160];
        OSIO_StagedStatistics(sf, f.FileSize, lines);
        std::printf("staged segment %u: %s\n", i, f.ME.pFileName ? f.ME.pFileName : "");
        for (const char* line : lines)
            std::printf("  %s\n", line);
    }
}

// Status kind 10, phase 5: a segment restored from tape.
int16_t PrintRestored(void*, int32_t, int32_t kind, int32_t phase, int32_t, int32_t, const char* text)
{
    if (kind == 10 && phase == 5)
        std::printf("restored: %s\n", text ? text : "");
    return 0;
}

void SetArchiveCallbacks(DAL_PubFunc* dal)
{
    DalCallbackVecEx callbacks{};
    callbacks.Size = sizeof callbacks;
    callbacks.Basic.Slot[DAL_CB_STATUS] = reinterpret_cast<DalCallbackFn>(PrintRestored);
    callbacks.More[DAL_CB_TAPE_PARMS - DAL_BASIC_CALLBACKS] = reinterpret_cast<DalCallbackFn>(FillTapeParms);
    dal->pDalSetCallbacksEx(&callbacks);
}

// Why the last directory call failed, from the thread's error area.
void ShowDirectoryError()
{
    auto* env = static_cast<ENV_PubFunc*>(VymCompVector(KQT_COMP_ENV));
    ENV_ThrdDesc* td = env ? env->EnvGetTLS() : nullptr;
    if (td && td->Edata.ErrMsg[0])
        std::fprintf(stderr, "  %s\n", td->Edata.ErrMsg);
}

// --register: the archive file directory's records of the file just
// written, so that it opens again by its archive id.
bool RegisterArchive(const OSIO_Manifest* m)
{
    auto* dss = static_cast<DSS_PubFunc*>(VymCompVector(KQT_COMP_DSS));
    DSS_ArchiveFileRec file{};
    std::vector<DSS_ArchiveSegRec> segs;
    uint32_t id = 0;
    if (!dss || !DalArchiveRecords(m, &file, &segs) ||
        dss->DSSPutArchive(&file, segs.data(), static_cast<int32_t>(segs.size()), &id) != 0) {
        std::fprintf(stderr, "vym: write: the archive could not be registered\n");
        ShowDirectoryError();
        return false;
    }
    std::printf("archive id: %u\n", id);
    return true;
}

// The segment files of a target as its manifest names them.
void PrintTargetFiles(int target, const OSIO_Manifest* m)
{
    for (const OSIO_ManifestEntry* e = m ? m->pME : nullptr; e; e = e->pNext) {
        std::printf("  target %d segment %d: %s", target, e->SegmentNumber, e->pFileName ? e->pFileName : "");
        if (e->pVolumeName && e->pVolumeName[0])
            std::printf(" (volume %s)", e->pVolumeName);
        if (e->pAltTapeId && e->pAltTapeId[0])
            std::printf(" (tape %s)", e->pAltTapeId);
        std::printf("\n");
    }
}

// Whether the home's removable storage management archives to tape (a
// TapeArchive in its [RSM] section); false after saying so, before a
// --tape write has written anything.
bool TapeArchiveConfigured()
{
    bool found = false;
    VymConfigWalk(
        [](void* ctx, const char* section, const char* name, const char* value) {
            if (strcasecmp(section, "RSM") == 0 && strcasecmp(name, "TapeArchive") == 0 && value && *value)
                *static_cast<bool*>(ctx) = true;
        },
        &found);
    if (!found)
        std::fprintf(stderr, "vym: write: --tape: the [RSM] section of the home's registry.ini names no TapeArchive "
                             "(removable storage management archives to no tape): nothing written\n");
    return found;
}

int CmdWrite(const std::string& home)
{
    if (g_args.Compress && !g_args.Segmented) {
        std::fprintf(stderr, "vym: write: --compress needs --segmented\n");
        return kExitNeeds;
    }
    if ((g_args.Tape || !g_args.Target2.empty()) && !g_args.Segmented) {
        std::fprintf(stderr, "vym: write: --target2 and --tape need --segmented\n");
        return kExitNeeds;
    }
    if (g_args.Tape && g_args.StorageProfile.empty()) {
        std::fprintf(stderr, "vym: write: --tape needs --storage-profile\n");
        return kExitNeeds;
    }
    if (g_args.Register && !g_args.Tape) {
        std::fprintf(stderr, "vym: write: --register needs --tape\n");
        return kExitNeeds;
    }
    bool fits = g_args.Segmented
                    ? ValidBlockSize(g_args.BlockSize, kMaxSegmentedBlockSize,
                                     ": the block size field of a segment header and trailer holds 7 digits")
                    : ValidBlockSize(g_args.BlockSize, kMaxPlainBlockSize);
    if (!fits)
        return kExitNumber;   // the range --segmented narrows, said as the parser says any other
    // Every output checked before the input is opened: the open of a FIFO
    // waits for its writer, which may never come. The input is known by
    // its status (which never waits), and opened as that very file.
    std::string out = Absolute(g_args.Out);
    struct stat inStat;
    bool known = stat(g_args.In.c_str(), &inStat) == 0;
    if (!known)
        std::fprintf(stderr, "vym: write: the input %s cannot be read: %s\n", g_args.In.c_str(),
                     KqtOpenFailure(g_args.In, errno).c_str());
    const VymOutput target{"file write", out, g_args.Force, {g_args.In}, g_args.Segmented};
    const std::string out2 = g_args.Target2.empty() ? "" : Absolute(g_args.Target2);
    if (!known || OutputIsInput("write", inStat, g_args.In, out) || SecondTargetIsFirst(out, out2) ||
        (g_args.Segmented && SegmentNameIsInput(inStat, g_args.In, out)) ||
        (!out2.empty() && (!VymOutputNameAllowed({"file write", out2, false, {}, true}) ||
                           OutputIsInput("write", inStat, g_args.In, out2, " (--target2)") ||
                           SegmentNameIsInput(inStat, g_args.In, out2))) ||
        !VymOutputAllowed(target))
        return kExitFault;
    // Copied from start to end: a pipe will do.
    KqtInput input = KqtOpenInput(g_args.In, KqtInputUse::Stream);
    std::FILE* in = input.Fd >= 0 ? fdopen(input.Fd, "rb") : nullptr;
    struct stat opened;
    if (in && (fstat(fileno(in), &opened) != 0 || opened.st_dev != inStat.st_dev || opened.st_ino != inStat.st_ino)) {
        std::fprintf(stderr, "vym: write: the input %s was replaced while the outputs were checked: run again\n",
                     g_args.In.c_str());
        std::fclose(in);
        return kExitFault;
    }
    if (!in) {
        std::fprintf(stderr, "vym: write: the input %s cannot be read: %s\n", g_args.In.c_str(),
                     input.Fd < 0 ? input.Why.c_str() : VymSystemReason(errno).c_str());
        if (input.Fd >= 0)
            close(input.Fd);
        return kExitFault;
    }
    int exitCode = kExitOk;
    DAL_PubFunc* dal = FitsPath(g_args.Segmented ? out : out + ".XXXXXX.tmp") ? StartDal(home, &exitCode) : nullptr;
    if (dal && g_args.Tape && !TapeArchiveConfigured()) {
        VymEnvStop();
        dal = nullptr;
    }
    // A plain file is written under a temporary name and renamed when whole;
    // the engine names a segmented one so itself.
    const std::string temp = !dal || g_args.Segmented ? out : VymOutputTemp(target);
    if (dal && temp.empty()) {
        VymEnvStop();
        dal = nullptr;
    }
    if (!dal) {
        std::fclose(in);
        return exitCode == kExitOk ? kExitFault : exitCode;
    }
    OSIO_Object* o = dal->pCreateInstanceOfOSIO(1, nullptr);
    OSIO_OpenExNewPB onpb{};
    onpb.Size = sizeof onpb;
    onpb.BlockSize = g_args.BlockSize;
    onpb.bSegmented = g_args.Segmented;
    onpb.Compression = g_args.Compress;
    onpb.PageFactor = g_args.PageFactor;
    onpb.SegmentSize = onpb.NextSegmentSize = g_args.SegmentSize;
    std::snprintf(onpb.Target[0].PathName, sizeof onpb.Target[0].PathName, "%s", temp.c_str());
    OSIO_TapeParms tape{};
    SetTargets(&onpb, &tape);
    if (g_args.Progress) {
        DalCallbackVecEx callbacks{};
        callbacks.Size = sizeof callbacks;
        callbacks.Basic.Slot[0] = reinterpret_cast<DalCallbackFn>(PrintStatus);
        dal->pDalSetCallbacksEx(&callbacks);
    }
    uint32_t hr = o ? o->pVtbl->OpenExNew(o, &onpb) : OSIO_RC_BAD_CALL;
    uint64_t blocks = 0, bytes = 0;
    if (hr != 0) {
        ShowFailure(dal, "open " + out, hr);
        exitCode = kExitFault;
    } else {
        // An interrupt removes this write's temporaries on both targets.
        std::string tag(OSIO_GUID_TEXT_LEN, '\0');
        o->pVtbl->GetGuid(o, tag.data());
        for (int i = 0; g_args.Segmented && i < (out2.empty() ? 1 : 2); ++i)
            VymOutputNoteSegmented(i, i == 0 ? out : out2, tag.c_str());
        Ring ring(static_cast<size_t>(o->BlockSize));
        Meter meter(S_ISREG(inStat.st_mode) ? static_cast<int64_t>(inStat.st_size) : -1);
        bool more = true;
        int readErr = 0;
        while (hr == 0 && (more || !ring.Empty())) {
            meter.Update(static_cast<int64_t>(bytes));
            if (ring.Full() || (!more && !ring.Empty())) {
                hr = o->pVtbl->Check(o, &ring.Decbs[ring.Oldest()]);
                ++ring.Checked;
                continue;
            }
            if (static_cast<int64_t>(blocks) == g_args.StopCompression) {
                // Every block before is in a page: the stop is queued behind them.
                while (hr == 0 && !ring.Empty())
                    hr = o->pVtbl->Check(o, &ring.Decbs[ring.Checked++ % kOutstanding]);
                if (hr == 0)
                    hr = o->pVtbl->StopCompression(o);
                g_args.StopCompression = -1;
                continue;
            }
            std::vector<char>& buf = ring.Buffers[ring.Next()];
            size_t got = std::fread(buf.data(), 1, buf.size(), in);
            if (got < buf.size() && std::ferror(in) && readErr == 0)
                readErr = errno;
            more = got == buf.size();
            if (got == 0)
                continue;
            hr = o->pVtbl->Write(o, &ring.Decbs[ring.Next()], buf.data(), static_cast<int32_t>(got));
            if (hr != 0)
                break;   // not scheduled
            ++ring.Issued;
            ++blocks;
            bytes += got;
        }
        if (hr == 0)
            meter.Finish(static_cast<int64_t>(bytes));
        if (hr != 0)
            CollectWorkerError(o, &ring);
        if (std::ferror(in)) {
            // A partial copy is no copy: the close deletes it.
            std::fprintf(stderr, "vym: write: the input %s cannot be read: %s; nothing of %s is kept\n",
                         g_args.In.c_str(), VymSystemReason(readErr).c_str(), out.c_str());
            o->pVtbl->SetBypassMasteringOnClose(o);
            exitCode = kExitFault;
        }
        if (hr != 0) {
            ShowFailure(dal, "write " + out, hr);
            exitCode = kExitFault;
        }
        std::string guid(OSIO_GUID_TEXT_LEN, '\0');
        o->pVtbl->GetGuid(o, guid.data());
        auto* mem = static_cast<MEM_PubFunc*>(VymCompVector(KQT_COMP_MEM));
        KQT_HHEAP heap = 0;
        bool listed = g_args.Segmented && mem && mem->MemHeapOpen(&heap, 4096, 0) == 0;
        OSIO_Manifest *m0 = nullptr, *m1 = nullptr;
        if (exitCode == kExitOk && g_args.Segmented && !VymOutputAllowed(target)) {
            o->pVtbl->SetBypassMasteringOnClose(o);
            exitCode = kExitFault;
        }
        uint32_t closeHr = o->pVtbl->CloseEx(o, 0, listed ? heap : 0, &m0, &m1);
        VymOutputSegmentedDone(0);
        VymOutputSegmentedDone(1);
        if (closeHr != 0 && exitCode == kExitOk) {
            ShowFailure(dal, "close " + out, closeHr);
            exitCode = kExitFault;
        }
        if (exitCode == kExitOk && !g_args.Segmented && !VymOutputCommit(target, temp))
            exitCode = kExitFault;
        if (exitCode == kExitOk) {
            std::printf("%s: %llu blocks of %d bytes, %llu bytes, GUID %s\n", out.c_str(),
                        static_cast<unsigned long long>(blocks), o->BlockSize, static_cast<unsigned long long>(bytes),
                        guid.c_str());
            PrintTargetFiles(1, m0);
            PrintTargetFiles(2, m1);
            if (g_args.Register && !RegisterArchive(m0))
                exitCode = kExitFault;
        }
        if (listed)
            mem->MemHeapClose(heap);
        WipeTape(&tape);
    }
    if (o)
        o->pVtbl->Release(o);
    if (exitCode != kExitOk && !g_args.Segmented)
        VymOutputDiscard(temp);   // what a failed plain write left (the engine may have deleted it)
    std::fclose(in);
    VymEnvStop();
    return exitCode;
}

// The engine started and FILE open for input.
struct Input {
    DAL_PubFunc* Dal = nullptr;
    MEM_PubFunc* Mem = nullptr;
    OSIO_Object* Obj = nullptr;
    std::string File;
    const char* Origin = "";
    KQT_HHEAP Heap = 0;                 // the manifest's, when one was asked for
    OSIO_Manifest* Manifest = nullptr;
};

// Closes the object and stops the engine.
void CloseInput(Input& in)
{
    in.Obj->pVtbl->Close(in.Obj, nullptr, 1);
    if (in.Heap)
        in.Mem->MemHeapClose(in.Heap);
    VymEnvStop();
}

// False after saying so when the archive file directory holds no archive
// `id` (a directory that cannot answer is left to the engine to report).
bool ArchiveKnown(uint32_t id)
{
    auto* dss = static_cast<DSS_PubFunc*>(VymCompVector(KQT_COMP_DSS));
    DSS_ArchiveFileRec file{};
    if (!dss || dss->DSSGetArchiveFile(id, &file) != DSS_NOT_FOUND)
        return true;
    std::fprintf(stderr, "vym: no archive %u in the directory\n", id);
    return false;
}

// A file at the output's commit record name that this user did not write
// is no record of his: the file is read as its files stand, and the user
// is told which file was ignored.
void NoteForeignRecord(const std::string& file)
{
    int dir = open(DalDirOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string text, why;
    struct stat st;
    if (dir >= 0 && DalRecordTextAt(dir, DalBaseOf(DalCommitRecordOf(file)), &text, &why, &st) ==
                        DalRecordState::Foreign)
        std::fprintf(stderr, "vym: %s %s (ignored, left as it is: %s is read as its files stand)\n",
                     DalCommitRecordOf(file).c_str(), why.c_str(), file.c_str());
    if (dir >= 0)
        close(dir);
}

// False (with the exit code, and the environment stopped again) when the
// file cannot be opened.
bool OpenInputFile(const std::string& home, Input* in, int* exitCode, bool manifest = false)
{
    *exitCode = kExitFault;
    in->File = g_args.ByArchive ? "archive " + std::to_string(g_args.ArchiveId) : Absolute(g_args.File);
    if (!ValidBlockSize(g_args.BlockSize, kMaxReadBlockSize)) {
        *exitCode = kExitNumber;
        return false;
    }
    if (!g_args.ByArchive && !FitsPath(in->File))
        return false;
    if (!(in->Dal = StartDal(home, exitCode)))
        return false;
    if (!g_args.ByArchive)
        NoteForeignRecord(in->File);
    if (g_args.ByArchive && !ArchiveKnown(g_args.ArchiveId)) {
        *exitCode = kExitFault;
        VymEnvStop();
        return false;
    }
    if (g_args.ByArchive)
        SetArchiveCallbacks(in->Dal);
    in->Mem = static_cast<MEM_PubFunc*>(VymCompVector(KQT_COMP_MEM));
    if (manifest && in->Mem->MemHeapOpen(&in->Heap, 4096, 0) != 0)
        in->Heap = 0;
    if (!(in->Obj = OpenInput(in->Dal, in->File, g_args.BlockSize, &in->Origin, in->Heap,
                              in->Heap ? &in->Manifest : nullptr))) {
        if (in->Heap)
            in->Mem->MemHeapClose(in->Heap);
        *exitCode = kExitFault;
        VymEnvStop();
        return false;
    }
    // An archive opens at its last segment, found or restored.
    if (g_args.ByArchive)
        in->File = in->Obj->OEPB.PathName;
    *exitCode = kExitOk;
    return true;
}

// The segment file the engine opens for a manifest entry: next to the file
// named, when a copy of the archive lies there.
const char* SegmentFile(const OSIO_Object* o, const OSIO_ManifestEntry* e)
{
    uint32_t i = static_cast<uint32_t>(e->SegmentNumber);
    const char* name = i < o->FabCount ? o->pFABs[i].ME.pFileName : nullptr;
    return name ? name : e->pFileName;
}

const char* Text(const char* s)
{
    return s ? s : "";
}

// The output of `read` must be none of the files read: neither the file
// named nor, for a segmented one, any segment its manifest names.
bool OutputIsAnInput(const Input& in)
{
    struct stat st;
    for (const OSIO_ManifestEntry* e = in.Manifest ? in.Manifest->pME : nullptr; e; e = e->pNext)
        if (const char* seg = SegmentFile(in.Obj, e); seg && stat(seg, &st) == 0 &&
            OutputIsInput("read", st, seg, g_args.Out, " (a segment of the file read)"))
            return true;
    return stat(in.File.c_str(), &st) == 0 && OutputIsInput("read", st, in.File, g_args.Out);
}

uint64_t BlocksInPages(const Input& in);

// A segmented file's uncompressed blocks carry no check of their own: a
// read says so once.
void WarnUncheckedBlocks(const Input& in, const OSIO_GetFileInfoPB& info)
{
    uint64_t inPages = info.bSegmented ? BlocksInPages(in) : info.NumBlocks;
    if (inPages < info.NumBlocks)
        std::fprintf(stderr, "vym: read %s: %llu of the %u blocks are uncompressed and carry no check: their contents "
                             "are not verified\n",
                     in.File.c_str(), static_cast<unsigned long long>(info.NumBlocks - inPages), info.NumBlocks);
}

// The file's blocks into OUT, which follows the output rule (an existing
// file only with --force, never a file read, a directory or a device):
// written under a temporary name beside it with write(2) and renamed over
// it when whole; a failed read leaves no output.
int CmdRead(const std::string& home)
{
    Input in;
    int exitCode = kExitOk;
    if (!OpenInputFile(home, &in, &exitCode, true))
        return exitCode;
    OSIO_Object* o = in.Obj;
    std::vector<std::string> inputs{in.File};
    for (const OSIO_ManifestEntry* e = in.Manifest ? in.Manifest->pME : nullptr; e; e = e->pNext)
        inputs.push_back(Text(SegmentFile(o, e)));
    const VymOutput target{"file read", Absolute(g_args.Out), g_args.Force, inputs};
    struct stat st;
    std::string temp;
    if (stat(in.File.c_str(), &st) != 0)
        std::fprintf(stderr, "vym: %s: %s\n", in.File.c_str(), std::strerror(errno));
    else if (!OutputIsAnInput(in) && VymOutputAllowed(target))
        temp = VymOutputTemp(target);
    int out = temp.empty() ? -1 : VymOutputTempFd(temp);
    if (out < 0) {
        if (!temp.empty()) {
            std::fprintf(stderr, "vym: %s: %s\n", temp.c_str(), std::strerror(errno));
            VymOutputDiscard(temp);
        }
        CloseInput(in);
        return kExitFault;
    }
    // Whole blocks, then what is left as a request of its own length; a
    // segmented file holds whole blocks only.
    const int64_t blockSize = o->BlockSize;
    OSIO_GetFileInfoPB info{};
    info.Size = sizeof info;
    o->pVtbl->GetFileInformation(o, &info);
    WarnUncheckedBlocks(in, info);
    int64_t remaining = info.bSegmented ? static_cast<int64_t>(info.NumBlocks) * blockSize : st.st_size;
    const int64_t total = remaining;
    Ring ring(static_cast<size_t>(blockSize));
    Meter meter(total);
    int64_t written = 0;
    uint32_t hr = 0;
    while (hr == 0 && exitCode == kExitOk && (remaining > 0 || !ring.Empty())) {
        meter.Update(written);
        if (ring.Full() || (remaining == 0 && !ring.Empty())) {
            size_t slot = ring.Oldest();
            ++ring.Checked;
            if ((hr = o->pVtbl->Check(o, &ring.Decbs[slot])) != 0)
                break;
            size_t n = static_cast<size_t>(ring.Lengths[slot]);
            if (!VymWriteAll(out, ring.Buffers[slot].data(), n)) {
                std::fprintf(stderr, "vym: %s: %s\n", g_args.Out.c_str(), std::strerror(errno));
                exitCode = kExitFault;
            }
            written += static_cast<int64_t>(n);
            continue;
        }
        size_t slot = ring.Next();
        int32_t length = static_cast<int32_t>(remaining < blockSize ? remaining : blockSize);
        hr = o->pVtbl->Read(o, &ring.Decbs[slot], ring.Buffers[slot].data(), length);
        if (hr != 0)
            break;   // not scheduled
        ring.Lengths[slot] = length;
        ++ring.Issued;
        remaining -= length;
    }
    if (hr == 0 && exitCode == kExitOk)
        meter.Finish(written);
    if (hr != 0) {
        CollectWorkerError(o, &ring);
        ShowFailure(in.Dal, "read " + in.File, hr);
        exitCode = kExitFault;
    }
    if ((fsync(out) != 0 || close(out) != 0) && exitCode == kExitOk) {
        std::fprintf(stderr, "vym: %s: %s\n", g_args.Out.c_str(), std::strerror(errno));
        exitCode = kExitFault;
    }
    if (exitCode == kExitOk && !VymOutputCommit(target, temp))
        exitCode = kExitFault;
    if (exitCode != kExitOk)
        VymOutputDiscard(temp);   // a partial copy is no copy
    if (g_args.Staged)
        PrintStagingStatistics(o);
    if (exitCode == kExitOk)
        std::printf("%s: %lld bytes in blocks of %lld bytes (%s)\n", g_args.Out.c_str(),
                    static_cast<long long>(total), static_cast<long long>(blockSize), in.Origin);
    CloseInput(in);
    return exitCode;
}

// The fields of a segment header and trailer, in block order.
struct SegField {
    const char* Name;
    uint32_t Off;
    uint32_t Width;
};
const SegField kSegFields[] = {
    {"identification", 0, 34},        {"version", 34, 6},
    {"GUID", 40, 40},                 {"time stamp", 80, 25},
    {"kind", 105, 2},                 {"last segment", 107, 2},
    {"segment number", 109, 4},       {"block size", 113, 8},
    {"primary blocks", 121, 10},      {"compressed blocks", 131, 10},
    {"uncompressed offset", 141, 12}, {"compression", 153, 6},
    {"page factor", 159, 4},          {"page array offset", 163, 12},
    {"page array entries", 175, 10},  {"page array hash", 185, 14},
    {"manifest offset", 199, 12},     {"manifest length", 211, 10},
    {"manifest hash", 221, 14},       {"trailer hash", 235, 14},
    {"extended offset", 249, 14},     {"extended blocks", 263, 10},
    {"file name", 273, 256},          {"code page", 529, 6},
    {"staged", 535, 2},               {"chunks", 537, 8},
    {"chunk size", 545, 12},          {"chunk table offset", 557, 12},
    {"chunk table hash", 569, 14},
};

std::string FieldText(const char* block, const SegField& f)
{
    return std::string(block + f.Off, strnlen(block + f.Off, f.Width));
}

// `path` opened to read when it is a regular file (no link): an open of a
// FIFO or device put at a segment's name never waits. Null otherwise.
std::FILE* OpenRegular(const std::string& path)
{
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        close(fd);
        errno = EINVAL;
        fd = -1;
    }
    std::FILE* f = fd >= 0 ? fdopen(fd, "rb") : nullptr;
    if (fd >= 0 && !f)
        close(fd);
    return f;
}

// The header and the trailer of a segment file; false when either cannot be read.
bool ReadSegmentBlocks(const std::string& path, char head[1024], char tail[1024])
{
    std::FILE* f = OpenRegular(path);
    bool ok = f && std::fread(head, 1, 1024, f) == 1024 && std::fseek(f, -1024, SEEK_END) == 0 &&
              std::fread(tail, 1, 1024, f) == 1024;
    if (f)
        std::fclose(f);
    return ok;
}

// The blocks the file holds in compressed pages, as its trailers count them.
uint64_t BlocksInPages(const Input& in)
{
    uint64_t n = 0;
    char head[1024], tail[1024];
    for (const OSIO_ManifestEntry* e = in.Manifest ? in.Manifest->pME : nullptr; e; e = e->pNext)
        if (ReadSegmentBlocks(Text(SegmentFile(in.Obj, e)), head, tail))
            n += std::strtoull(FieldText(tail, kSegFields[9]).c_str(), nullptr, 10);
    return n;
}

// One segment file's header and trailer fields; false (and a message on
// stderr) when the segment cannot be read.
bool PrintSegment(const std::string& file, const std::string& path)
{
    char head[1024], tail[1024];
    if (!ReadSegmentBlocks(path, head, tail)) {
        std::printf("  %s: cannot be read\n", path.c_str());
        std::fprintf(stderr, "vym: info %s: segment file %s cannot be read\n", file.c_str(), path.c_str());
        return false;
    }
    // The fields are the file's own texts (a segment's file name among
    // them): printed with their control bytes escaped.
    std::printf("segment file: %s\n", XfmShown(path).c_str());
    std::printf("  %-20s %-40s %s\n", "field", "header", "trailer");
    for (const SegField& f : kSegFields)
        std::printf("  %-20s %-40s %s\n", f.Name, XfmShown(FieldText(head, f)).c_str(),
                    XfmShown(FieldText(tail, f)).c_str());
    return true;
}



// A text of an entry that is usually empty, after its label when it is not.
std::string Tagged(const char* label, const char* s)
{
    return s && *s ? std::string(" ") + label + " " + s : std::string();
}

void PrintManifest(const OSIO_Manifest* m)
{
    std::printf("manifest:\n");
    std::printf("  identification:  %.34s\n  version:         %.4s\n  GUID:            %.40s\n", m->IdString,
                m->VerString, m->GUID);
    std::printf("  date:            %.26s\n", m->Date);   // not carried: empty when read from a file
    std::printf("  segments:        %u\n  built on UNIX:   %u\n  tape product:    %u\n  reserved:        %u\n",
                m->SegmentCount, m->bBuiltOnUNIX, m->TapeBackupProduct, m->ReservedI1);
    // Names read from the file, printed with their control bytes escaped.
    auto shown = [](const char* s) { return XfmShown(Text(s)); };
    std::printf("  machine:         %s\n  storage profile: %s\n", shown(m->pMachineName).c_str(),
                shown(m->pStorageProfileName).c_str());
    // RESERVED: ReservedI1 and the three bytes of ReservedC1; the reserved
    // texts and the tape id follow the file name when they are set.
    std::printf("  %-4s %-6s %-4s %-10s %-7s %-10s %-8s %-8s %s\n", "SEG", "DEVICE", "DSL", "BLOCKS", "DELETED",
                "RESERVED", "VOLUME", "SHARE", "FILE");
    for (const OSIO_ManifestEntry* e = m->pME; e; e = e->pNext) {
        char reserved[32];
        std::snprintf(reserved, sizeof reserved, "%u/%02X%02X%02X", e->ReservedI1,
                      static_cast<unsigned char>(e->ReservedC1[0]), static_cast<unsigned char>(e->ReservedC1[1]),
                      static_cast<unsigned char>(e->ReservedC1[2]));
        std::printf("  %-4d %-6c %-4d %-10u %-7s %-10s %-8s %-8s %s%s%s%s%s\n", e->SegmentNumber,
                    e->DeviceType ? e->DeviceType : '?', e->DeviceSpecifierLength, e->NumberOfBlocks,
                    e->bDeleted ? "yes" : "no", reserved, shown(e->pVolumeName).c_str(),
                    shown(e->pServerShareName).c_str(), shown(e->pFileName).c_str(),
                    XfmShown(Tagged("tape", e->pAltTapeId)).c_str(), XfmShown(Tagged("r1", e->Reserved1)).c_str(),
                    XfmShown(Tagged("r2", e->Reserved2)).c_str(), XfmShown(Tagged("r3", e->Reserved3)).c_str());
    }
}

// The engine's information on an open file, and its GUID (empty text when
// it is unsegmented).
std::string FileInfo(OSIO_Object* o, OSIO_GetFileInfoPB* info)
{
    *info = OSIO_GetFileInfoPB{};
    info->Size = sizeof *info;
    o->pVtbl->GetFileInformation(o, info);
    std::string guid(OSIO_GUID_TEXT_LEN, '\0');
    o->pVtbl->GetGuid(o, guid.data());
    return guid;
}

// verify and info read a segmented file's header and trailer: a named
// file that cannot be read so (a FIFO, a device, a folder) is refused
// before an open that could wait for ever; one that is not there is the
// engine's to look for. True when refused.
bool NotAFile(const char* command, const std::string& file)
{
    const KqtInput in = KqtOpenInput(file, KqtInputUse::Positioned);
    if (in.Fd >= 0)
        close(in.Fd);
    const std::string& why = in.Err == ENOENT ? std::string() : in.Why;
    if (why.empty())
        return false;
    std::fprintf(stderr, "vym: %s %s cannot be read: %s\n", command, file.c_str(), why.c_str());
    return true;
}

int CmdInfo(const std::string& home)
{
    if (!g_args.ByArchive && NotAFile("info", Absolute(g_args.File)))
        return kExitFault;
    Input in;
    int exitCode = kExitOk;
    if (!OpenInputFile(home, &in, &exitCode, true))
        return exitCode;
    OSIO_Object* o = in.Obj;
    OSIO_GetFileInfoPB info{};
    std::string guid = FileInfo(o, &info);
    std::printf("file:        %s\n", in.File.c_str());
    std::printf("segmented:   %s\n", info.bSegmented ? "yes" : "no");
    std::printf("block size:  %d (%s)\n", info.BlockSize, in.Origin);
    std::printf("blocks:      %u\n", info.NumBlocks);
    std::printf("GUID:        %s\n", guid[0] ? guid.c_str() : "(none: unsegmented)");
    if (info.bSegmented && in.Manifest) {
        std::printf("extended:    %u (last segment)\n", info.NumExtendedBlocks);
        std::printf("compressed:  %u (last segment)\n", info.NumCompressedBlocks);
        PrintManifest(in.Manifest);
        // A segment that is gone or cut short is a damaged file, not a description.
        for (const OSIO_ManifestEntry* e = in.Manifest->pME; e; e = e->pNext)
            if (!PrintSegment(in.File, Text(SegmentFile(o, e))))
                exitCode = kExitFault;
    }
    CloseInput(in);
    return exitCode;
}

// What verify saw: plain blocks (an uncompressed file, the blocks after a
// stop of compression, appended blocks) carry no check of their own, so
// only their place in the segments was verified, not their contents.
void PrintVerified(const std::string& file, uint32_t segments, const OSIO_GetFileInfoPB& info, uint64_t inPages)
{
    std::printf("%s: %s, %s of %d bytes: ", file.c_str(), VymCount(segments, "segment").c_str(),
                VymCount(info.NumBlocks, "block").c_str(), info.BlockSize);
    uint64_t plain = info.NumBlocks > inPages ? info.NumBlocks - inPages : 0;
    // Each page is a zlib stream of its own, and no hash covers the pages'
    // bytes: two pages of one length swapped read back reordered, unseen.
    const char* pages = "every hash verified and every page inflated; page order is not checked (nothing in the "
                        "file binds a page to its place)";
    if (plain == 0)
        std::printf("%s\n", pages);
    else if (plain == info.NumBlocks)
        std::printf("blocks carry no check (uncompressed): only the segment structure was verified\n");
    else
        std::printf("%s; %llu of the blocks carry no check (uncompressed): only their place in the segments was "
                    "verified\n",
                    pages, static_cast<unsigned long long>(plain));
}

// ---- a file whose writer died -------------------------------------------------------

// Segment k of the file named `last` by the naming rule: OUT_k+1.ext, or,
// when the write did not complete, the temporary name it was written
// under (OUT_k+1.ext.XXXXXXXX.tmp); empty when there is neither.
std::string SegmentByNamingRule(const std::string& last, int k)
{
    namespace fs = std::filesystem;
    fs::path p(last);
    std::string name = p.stem().string() + "_" + std::to_string(k + 1) + p.extension().string();
    fs::path own = p.parent_path() / name;
    std::error_code ec;
    // Only regular files (no link): a FIFO put at one of these names is
    // never opened.
    if (fs::is_regular_file(fs::symlink_status(own, ec)))
        return own.string();
    std::vector<std::string> temps;
    for (const auto& e : fs::directory_iterator(p.parent_path(), ec)) {
        std::string n = e.path().filename().string();
        if (fs::is_regular_file(e.symlink_status(ec)) && n.size() == name.size() + 13 &&
            n.compare(0, name.size() + 1, name + ".") == 0 &&
            n.compare(n.size() - 4, 4, ".tmp") == 0 &&
            std::all_of(n.begin() + static_cast<long>(name.size()) + 1, n.end() - 4,
                        [](unsigned char c) { return std::isxdigit(c); }))
            temps.push_back(e.path().string());
    }
    std::sort(temps.begin(), temps.end());
    return temps.empty() ? std::string() : temps.front();
}

// The segment hash: the CRC-32 register from 0 without the final inversion.
uint32_t SegmentHash(const unsigned char* data, size_t size)
{
    return ~static_cast<uint32_t>(crc32(0xFFFFFFFFul, data, static_cast<uInt>(size)));
}

// The pages of a compressed segment: the page length array's hash and
// every page inflated. Empty when they are sound, else what is wrong.
std::string CheckPages(const std::string& path, const char* tail)
{
    if (FieldText(tail, kSegFields[11]) != "ZLib")
        return "";
    int64_t offset = std::atoll(FieldText(tail, kSegFields[13]).c_str());
    int64_t entries = std::atoll(FieldText(tail, kSegFields[14]).c_str());
    auto hash = static_cast<uint32_t>(std::atol(FieldText(tail, kSegFields[15]).c_str()));
    std::FILE* f = OpenRegular(path);
    if (!f)
        return std::strerror(errno);
    std::vector<unsigned char> pla(static_cast<size_t>(std::max<int64_t>(entries, 0)) * 4);
    bool read = entries >= 0 && fseeko(f, offset, SEEK_SET) == 0 && std::fread(pla.data(), 1, pla.size(), f) == pla.size();
    std::string why = !read ? "page length array outside the file"
                      : SegmentHash(pla.data(), pla.size()) != hash ? "page length array hash differs"
                                                                    : "";
    fseeko(f, 1024, SEEK_SET);
    for (int64_t i = 0; why.empty() && i < entries; ++i) {
        uint32_t len = pla[i * 4] | pla[i * 4 + 1] << 8 | pla[i * 4 + 2] << 16 | static_cast<uint32_t>(pla[i * 4 + 3]) << 24;
        std::vector<unsigned char> page(len), out(1 << 20);
        z_stream z{};
        bool ok = len > 0 && len <= (1u << 30) && std::fread(page.data(), 1, len, f) == len && inflateInit(&z) == Z_OK;
        if (ok) {
            z.next_in = page.data();
            z.avail_in = len;
            int rc = Z_OK;
            while (rc == Z_OK) {
                z.next_out = out.data();
                z.avail_out = static_cast<uInt>(out.size());
                rc = inflate(&z, Z_NO_FLUSH);
            }
            ok = rc == Z_STREAM_END && z.avail_in == 0;   // the stream fills its length exactly
            inflateEnd(&z);
        }
        if (!ok)
            why = "page " + std::to_string(i) + " does not inflate";
    }
    std::fclose(f);
    return why;
}

// verify of a file whose last segment is not there: every segment the
// naming rule finds is reported complete (trailer, hashes and pages
// checked by the engine's segment validation and here) or unfinished; the
// file is not complete, and nothing is deleted.
int VerifyUnfinished(const std::string& home, const std::string& file)
{
    int exitCode = kExitOk;
    DAL_PubFunc* dal = StartDal(home, &exitCode);
    if (!dal)
        return exitCode == kExitOk ? kExitFault : exitCode;
    std::string guid;
    int k = 0;
    for (std::string seg; !(seg = SegmentByNamingRule(file, k)).empty(); ++k) {
        char head[1024], tail[1024];
        bool readable = ReadSegmentBlocks(seg, head, tail);
        if (k == 0 && readable)
            guid = FieldText(head, kSegFields[2]);
        int16_t rc = readable ? dal->pValidateSegment(seg.c_str(), guid.c_str(), k, nullptr) : 9422;
        std::string pages = rc == 0 ? CheckPages(seg, tail) : "";
        if (rc == 0 && pages.empty()) {
            std::printf("segment %d: %s: complete, %s blocks\n", k, seg.c_str(),
                        FieldText(tail, kSegFields[8]).c_str());
            continue;
        }
        OSIO_Error* e = nullptr;
        dal->pDalGetLastOSIOError(&e);
        std::string why = !pages.empty() ? pages : e && e->Message[0] ? Separated(e->Message) : "";
        int code = !pages.empty() ? 9430 : e && e->rcSummary ? e->rcSummary : rc;
        std::printf("segment %d: %s: unfinished (%d%s%s)\n", k, seg.c_str(), code, why.empty() ? "" : ": ",
                    why.c_str());
    }
    std::filesystem::path p(file);
    const std::string first = (p.parent_path() / (p.stem().string() + "_1" + p.extension().string())).string();
    struct stat st;
    if (k == 0 && lstat(first.c_str(), &st) == 0)
        std::fprintf(stderr, "vym: verify %s: no such file (the last segment is missing), and its first "
                             "segment's name %s holds %s, not a segment file (left as it is)\n",
                     file.c_str(), first.c_str(), DalKindText(st));
    else if (k == 0)
        std::fprintf(stderr, "vym: verify %s: %s, and no segment of it\n", file.c_str(),
                     KqtInputProblem(file, KqtInputUse::Positioned).c_str());
    else
        std::printf("%s: the last segment is missing: the file was not completed (%s found)\n", file.c_str(),
                    VymCount(static_cast<unsigned long long>(k), "segment file").c_str());
    VymEnvStop();
    return kExitFault;
}

// The header of every segment names the file, and every block reads: the
// engine checks each trailer, page length array and manifest hash, and
// inflates every page, on the way.
// A commit that a killed writer left unfinished: verify finishes it (as any
// open would) and says so, and what it did. False when it cannot be
// finished.
bool FinishCommit(const std::string& file)
{
    DalCommitReport rep = DalCommitRollForward(file);
    if (!rep.Found)
        return true;
    if (rep.Foreign)
        return true;   // no record of this user's: the file is verified as its files stand (and told so)
    if (rep.Damaged) {
        std::fprintf(stderr, "vym: verify %s: %s\n", file.c_str(), rep.Error.c_str());
        return false;
    }
    if (rep.Undone) {
        std::printf("%s: an unfinished commit was found that had not begun (a copy of its record was never "
                    "written): undone, the old file stands\n",
                    file.c_str());
        return true;
    }
    if (!rep.Error.empty() || !rep.Missing.empty()) {
        for (const std::string& m : rep.Missing)
            std::fprintf(stderr, "vym: verify %s: %s: neither the file nor the temporary the writer made is there\n",
                         file.c_str(), m.c_str());
        if (!rep.Error.empty())
            std::fprintf(stderr, "vym: verify %s: the commit cannot be finished: %s\n", file.c_str(),
                         rep.Error.c_str());
        std::fprintf(stderr, "vym: verify %s: an unfinished commit was found that cannot be finished: the output "
                             "is refused (%d files renamed now, %d before)\n",
                     file.c_str(), rep.Renamed, rep.AlreadyNamed);
        return false;
    }
    std::printf("%s: an unfinished commit was found and finished: %d files renamed (%d renamed before), "
                "%d old segments removed\n",
                file.c_str(), rep.Renamed, rep.AlreadyNamed, rep.Removed);
    if (rep.Skipped > 0)
        std::printf("%s: %d steps of another target left out: its copy of the record is gone or differs\n",
                    file.c_str(), rep.Skipped);
    return true;
}

int CmdVerify(const std::string& home)
{
    if (NotAFile("verify", Absolute(g_args.File)))
        return kExitFault;
    if (!FinishCommit(Absolute(g_args.File)))
        return kExitFault;
    struct stat st;
    if (stat(g_args.File.c_str(), &st) != 0 && errno == ENOENT) {
        NoteForeignRecord(Absolute(g_args.File));
        return VerifyUnfinished(home, Absolute(g_args.File));
    }
    Input in;
    int exitCode = kExitOk;
    if (!OpenInputFile(home, &in, &exitCode, true))
        return exitCode;
    OSIO_Object* o = in.Obj;
    OSIO_GetFileInfoPB info{};
    std::string guid = FileInfo(o, &info);
    uint32_t segments = 0;
    uint64_t inPages = 0;   // blocks in compressed pages: the only ones a check (zlib's) covers
    for (const OSIO_ManifestEntry* e = in.Manifest ? in.Manifest->pME : nullptr; e; e = e->pNext, ++segments) {
        char head[1024], tail[1024];
        bool ok = ReadSegmentBlocks(Text(SegmentFile(o, e)), head, tail) &&
                  FieldText(head, kSegFields[0]) == "Galvendor Quorvix Segmented File" &&
                  FieldText(head, kSegFields[4]) == "H" && FieldText(head, kSegFields[2]) == guid.c_str() &&
                  std::atoi(FieldText(head, kSegFields[6]).c_str()) == e->SegmentNumber;
        if (!ok) {
            std::fprintf(stderr, "vym: verify %s: the header of segment %d (%s) does not belong to it\n",
                         in.File.c_str(), e->SegmentNumber, XfmShown(Text(SegmentFile(o, e))).c_str());
            exitCode = kExitFault;
        } else {
            inPages += std::strtoull(FieldText(tail, kSegFields[9]).c_str(), nullptr, 10);
        }
    }
    Ring ring(static_cast<size_t>(o->BlockSize));
    uint32_t hr = 0;
    uint64_t count = info.bSegmented ? info.NumBlocks : 0;
    for (uint64_t n = 0; hr == 0 && n < count; ++n) {
        DECB& d = ring.Decbs[0];
        hr = o->pVtbl->Read(o, &d, ring.Buffers[0].data(), o->BlockSize);
        if (hr == 0)
            hr = o->pVtbl->Check(o, &d);
    }
    if (hr != 0) {
        ShowFailure(in.Dal, "verify " + in.File, hr);
        exitCode = kExitFault;
    }
    OSIOStatistics stats{};
    stats.Size = sizeof stats;
    o->pVtbl->GetIOStatistics(o, &stats);
    if (!info.bSegmented) {
        std::fprintf(stderr, "vym: verify %s: not a segmented file (nothing to verify)\n", in.File.c_str());
        exitCode = kExitFault;
    }
    if (exitCode == kExitOk)
        PrintVerified(in.File, segments, info, inPages);
    CloseInput(in);
    return exitCode;
}

int CmdDeleteArchive(const std::string& home)
{
    int exitCode = kExitOk;
    DAL_PubFunc* dal = StartDal(home, &exitCode);
    if (!dal)
        return exitCode == kExitOk ? kExitFault : exitCode;
    if (!ArchiveKnown(g_args.ArchiveId)) {
        VymEnvStop();
        return kExitFault;
    }
    SetArchiveCallbacks(dal);
    std::string what = "delete-archive " + std::to_string(g_args.ArchiveId);
    int16_t rc = dal->pDeleteArchivedTapeFiles(g_args.ArchiveId, nullptr);
    auto* dss = static_cast<DSS_PubFunc*>(VymCompVector(KQT_COMP_DSS));
    if (rc != 0) {
        // Copies remain: the record is their only handle.
        ShowFailure(dal, what, static_cast<uint16_t>(rc));
        std::fprintf(stderr, "vym: %s: archive copies remain: the directory record is kept\n", what.c_str());
        exitCode = kExitFault;
    } else if (!dss || dss->DSSDelArchive(g_args.ArchiveId) != 0) {
        // The copies are gone: the directory's record must not outlive them.
        std::fprintf(stderr, "vym: %s: the copies are deleted, the directory record is not\n", what.c_str());
        ShowDirectoryError();
        exitCode = kExitFault;
    } else {
        std::printf("archive %u: archive copies and directory record deleted\n", g_args.ArchiveId);
    }
    VymEnvStop();
    return exitCode;
}

VymCommands g_fileCommands({"file"}, [](CLI::App& app, VymCliContext& ctx) {
    // Each command line starts from the options' defaults (a batch parses many).
    g_args = FileArgs{};
    CLI::App* file = app.add_subcommand("file", "Files through the OSIO engine of dynamic file allocation");
    file->require_subcommand(1);
    CLI::App* write = file->add_subcommand("write", "Copy IN into a new file OUT, plain or segmented");
    VymInputFile(write->add_option("IN", g_args.In, "File to copy (read once: a pipe will do)"), VymKind::Stream)->required();
    VymCheckedByCommand(VymOutputFile(write->add_option("OUT", g_args.Out, "File to create (an existing one only with --force)")))->required();
    write->add_flag("--force", g_args.Force, "Replace an existing OUT (never IN, a directory, a device or a FIFO)");
    write->add_option("--block-size", g_args.BlockSize, "Block size in bytes (default 8192)")
        ->check(CLI::Range(0, kMaxPlainBlockSize));
    write->add_flag("--segmented", g_args.Segmented, "Write segment files with headers, trailers and a manifest");
    write->add_flag("--compress", g_args.Compress, "Compress the blocks in zlib pages (segmented files)");
    write->add_option("--segment-size", g_args.SegmentSize,
                      "Largest segment in bytes (at least 16384; default: the room on the volume)")
        ->check(CLI::Range(int64_t{16384}, INT64_MAX));
    write->add_option("--page-factor", g_args.PageFactor, "A page holds 2^N blocks, N 1 to 15 (default 2)")
        ->check(CLI::Range(1, 15));
    write->add_option("--stop-compression", g_args.StopCompression,
                      "Block number from which blocks are written uncompressed (0 or more)")
        ->check(CLI::Range(int64_t{0}, INT64_MAX));
    VymOutputFile(write->add_option("--target2", g_args.Target2, "Second target: a copy of every segment (segmented files)"));
    VymDeclare(write->add_option("--volume", g_args.Volume, "Volume of the first target (removable disk, CD or jukebox)"), VymKind::Name);
    VymDeclare(write->add_option("--volume2", g_args.Volume2, "Volume of the second target"), VymKind::Name);
    VymDeclare(write->add_option("--media-set", g_args.MediaSet, "Media set of jukebox volumes"), VymKind::Name);
    write->add_flag("--fixed-volume", g_args.FixedVolume, "Use the named volume only (a missing one fails)");
    write->add_flag("--verify", g_args.Verify, "Compare jukebox copies and verify CD masters");
    write->add_flag("--close-full-volume", g_args.CloseFullVolume, "Flush and close a volume a segment does not fit");
    write->add_flag("--close-last-volume", g_args.CloseLastVolume, "Close the volume of the last segment");
    write->add_option("--tape", g_args.Tape, "Archive every segment to tape: product 1, 2 or 4")
        ->check(CLI::Range(1, 4))
        ->check(CLI::IsMember({1, 2, 4}));
    VymDeclare(write->add_option("--storage-profile", g_args.StorageProfile, "Storage profile of the tape archive (12 characters)"), VymKind::Name);
    write->add_flag("--progress", g_args.Progress,
                    "Print the engine's status calls and, on a terminal, bytes, MiB/s and the time left");
    write->add_flag("--register", g_args.Register,
                    "Record the file in the archive file directory and print its archive id (with --tape)");
    write->callback([&ctx] { ctx.exitCode = CmdWrite(ctx.home); });
    CLI::App* read = file->add_subcommand("read", "Copy a file FILE out into OUT (a segmented one in whole blocks)");
    VymCheckedByCommand(VymOutputWhen(VymInputFile(read->add_option("FILE", g_args.File, "File to read (with --archive-id: only OUT)")), "--archive-id"))->required();
    VymCheckedByCommand(VymOutputFile(read->add_option("OUT", g_args.Out, "File to write (an existing one only with --force)")));
    read->add_flag("--force", g_args.Force, "Replace an existing OUT (never a file read, a directory or a device)");
    read->add_option("--block-size", g_args.BlockSize,
                     "Block size in bytes (default: the extract file header's, else 8192)")
        ->check(CLI::Range(0, kMaxReadBlockSize));
    read->add_option("--archive-id", g_args.ArchiveId, "Read the archived file of this id (segments restored)")
        ->check(CLI::Range(uint32_t{0}, UINT32_MAX))
        ->each([](const std::string&) { g_args.ByArchive = true; });
    read->add_flag("--progress", g_args.Progress, "On a terminal, print bytes, MiB/s and the time left");
    VymFolder(read->add_option("--restore-path", g_args.RestorePath, "Folder into which missing segments are restored"));
    read->add_flag("--staged", g_args.Staged,
                   "Centera archives: stage the segments chunk by chunk into caches (statistics printed)");
    read->add_option("--chunk-size", g_args.ChunkSize, "Bytes per staged chunk (default 4194304)")
        ->check(CLI::Range(0, INT32_MAX));
    read->callback([&ctx] {
        if (g_args.ByArchive && g_args.Out.empty())
            std::swap(g_args.Out, g_args.File);
        if (g_args.Out.empty() || (!g_args.ByArchive && g_args.File.empty()) ||
            (g_args.ByArchive && !g_args.File.empty())) {
            std::fprintf(stderr, "vym: file read: %s: expected FILE OUT (the file to read, then the file to "
                                 "write), or --archive-id N OUT\n",
                         g_args.Out.empty() ? "OUT is missing" : "one argument too many");
            ctx.exitCode = g_args.Out.empty() ? kExitMissing : kExitExtra;
            return;
        }
        if (g_args.Staged && !g_args.ByArchive) {
            std::fprintf(stderr, "vym: read: --staged needs --archive-id\n");
            ctx.exitCode = kExitNeeds;
            return;
        }
        ctx.exitCode = CmdRead(ctx.home);
    });
    CLI::App* info = file->add_subcommand("info", "Describe a file as the OSIO engine opens it");
    VymCheckedByCommand(VymInputFile(info->add_option("FILE", g_args.File, "File to describe")));
    info->add_option("--archive-id", g_args.ArchiveId, "Describe the archived file of this id (segments restored)")
        ->check(CLI::Range(uint32_t{0}, UINT32_MAX))
        ->each([](const std::string&) { g_args.ByArchive = true; });
    VymFolder(info->add_option("--restore-path", g_args.RestorePath, "Folder into which missing segments are restored"));
    info->add_option("--block-size", g_args.BlockSize,
                     "Block size in bytes (default: the extract file header's, else 8192)")
        ->check(CLI::Range(0, kMaxReadBlockSize));
    info->callback([&ctx] {
        if (g_args.ByArchive == !g_args.File.empty()) {
            std::fprintf(stderr, "vym: info: FILE, or --archive-id N\n");
            ctx.exitCode = kExitFault;
            return;
        }
        ctx.exitCode = CmdInfo(ctx.home);
    });
    CLI::App* del = file->add_subcommand("delete-archive", "Delete the archive copies of an archived file");
    del->add_option("ID", g_args.ArchiveId, "Archive id")->required()->check(CLI::Range(uint32_t{0}, UINT32_MAX));
    del->callback([&ctx] { ctx.exitCode = CmdDeleteArchive(ctx.home); });
    CLI::App* verify = file->add_subcommand("verify", "Check every hash of a segmented file and inflate every page");
    VymCheckedByCommand(VymInputFile(verify->add_option("FILE", g_args.File, "Last segment of the file (its own name)")))->required();
    verify->callback([&ctx] { ctx.exitCode = CmdVerify(ctx.home); });
});

}  // namespace
