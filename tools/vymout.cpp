// vymout - the outputs of vym commands: refused where they would destroy
// what the user has, written under a temporary name and renamed when whole.
#include "vymout.h"
#include "vymparse.h"
#include "vympropose.h"

#include "../fileio/dalwrite.h"
#include "../fileio/dalosio.h"
#include "../fileio/dalsteps.h"

#include "odbcstr.h"
#include "vymhost.h"
#include "vymxfm.h"

#include "dssvec.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

// The steps that make files, of this program and of the engine it loads
// (exported for the engine to find): an interrupt waits for them all.
DalFileSteps vym_file_steps;

std::string VymOsioInUse(DAL_PubFunc* dal)
{
    OSIO_Error* e = nullptr;
    dal->pDalGetLastOSIOError(&e);
    ENV_ThrdDesc* td = static_cast<ENV_PubFunc*>(VymCompVector(KQT_COMP_ENV))->EnvGetTLS();
    if (!e)
        return "";
    // An open refused with EBUSY: another open holds the file against this
    // one's share mode (its advisory lock).
    if (e->rcSummary == 9402 && td && td->Edata.OpsCode == EBUSY)
        return VymInUseReason("it", "", e->rcSummary);
    // The lock of an output: "PATH is being written by process N (one
    // writer of an output at a time)".
    if (e->rcSummary == 9457 && std::strstr(e->Message, " is being written by "))
        return VymUserFailure(XfmShown(e->Message), "wait for it to end, then run again", e->rcSummary);
    return "";
}

namespace {

bool Refuse(const VymOutput& o, const std::string& why)
{
    // A file the user has is replaced only when asked: the command that asks.
    const bool forced = why == kDalExists && DalOutputRefused(o.Path, o.Inputs, true).empty();
    const std::string replace =
        forced ? "; to replace it, run again with: " + VymCommandWith({VymEdit::Flag("--force")}) : "";
    std::fprintf(stderr, "vym: %s: %s %s: refused, nothing written%s\n", o.Command.c_str(), XfmShown(o.Path).c_str(),
                 why.c_str(), replace.c_str());
    return false;
}

// The homes of the runs under way, outermost first: a batch's line may
// name its own --home, and the batch's home stays open meanwhile.
std::vector<const std::string*> g_homes;

// The files of the home that the environment keeps (vymstores.h: its
// directory, journals, registry and its aliases' databases) and the trace
// file: what they are, and where.
std::vector<std::pair<std::string, std::string>> HomeFiles()
{
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> homes;
    for (const std::string* h : g_homes)
        homes.push_back(*h);
    if (homes.empty())
        homes.push_back(VymHome() ? VymHome() : "");
    for (const std::string& home : homes)
        for (const VymStore& s : VymHomeStores(home))
            files.push_back({s.What, s.Path});
    if (const char* trace = std::getenv("VYM_TRACE"); trace && *trace)
        files.push_back({"the trace file (VYM_TRACE)", trace});
    return files;
}

// The name of an open file of this process that `st` is, "" when none is:
// the directory, a lock, the trace, an input.
std::string OpenFileNamed(const struct stat& st)
{
    std::string name;
    DIR* fds = opendir("/proc/self/fd");
    if (!fds)
        return name;
    while (const dirent* e = readdir(fds)) {
        struct stat f;
        std::string link = std::string("/proc/self/fd/") + e->d_name;
        if (e->d_name[0] == '.' || stat(link.c_str(), &f) != 0 || f.st_dev != st.st_dev || f.st_ino != st.st_ino)
            continue;
        std::error_code ec;
        name = std::filesystem::read_symlink(link, ec).string();
        if (name.empty())
            name = "fd " + std::string(e->d_name);
        break;
    }
    closedir(fds);
    return name;
}

// Why the output may never be written, "" when nothing forbids it: it is a
// file of the home, or one the command has open (by device and inode, so
// that a link or another path to it is known too).
std::string NeverWritten(const std::string& path)
{
    for (const auto& [what, file] : HomeFiles())
        if (DalSameFile(path, file))
            return "is " + what + (file == path ? "" : " " + file) + ", which no output replaces, --force or not";
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return "";
    std::string open = OpenFileNamed(st);
    return open.empty() ? "" : "is " + (open == path ? "a file" : open) + " that the command has open";
}

}  // namespace

void VymOutputSetHome(const std::string* home)
{
    if (home)
        g_homes.push_back(home);
    else if (!g_homes.empty())
        g_homes.pop_back();
}

std::string VymAliasFileOf(const std::string& alias)
{
    auto* dss = static_cast<DSS_PubFunc*>(VymCompVector(KQT_COMP_DSS));
    DSS_DBAliasRec r{};
    if (!dss || dss->DSSGetDBAlias(alias.c_str(), &r) != 0)
        return "";
    std::string file = VymAliasFile(r.ConnectStr);
    explicit_bzero(r.ConnectStr, sizeof r.ConnectStr);
    return file;
}

namespace {

// What an existing output is, as a segmented file's segment: not one, the
// last (the archive's own name, whose trailer holds the manifest), or
// another of its segments.
enum class SegmentKind { None, Last, Other };

SegmentKind SegmentKindOf(const std::string& path)
{
    static const char kSegmentId[] = "Galvendor Quorvix Segmented File";
    constexpr size_t kBlock = 1024, kManifestLength = 211, kManifestLengthWidth = 10;
    char head[kBlock], tail[kBlock];
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return SegmentKind::None;
    struct stat st;
    bool read = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= static_cast<off_t>(2 * kBlock) &&
                pread(fd, head, kBlock, 0) == static_cast<ssize_t>(kBlock) &&
                pread(fd, tail, kBlock, st.st_size - static_cast<off_t>(kBlock)) == static_cast<ssize_t>(kBlock);
    close(fd);
    if (!read || std::memcmp(head, kSegmentId, sizeof kSegmentId - 1) != 0)
        return SegmentKind::None;
    // Only the last segment's trailer gives the manifest a length.
    std::string length(tail + kManifestLength, strnlen(tail + kManifestLength, kManifestLengthWidth));
    bool last = std::memcmp(tail, kSegmentId, sizeof kSegmentId - 1) == 0 && std::atoll(length.c_str()) > 0;
    return last ? SegmentKind::Last : SegmentKind::Other;
}

// A segmented write killed in its commit left the output's commit record:
// it is finished before anything else writes the output (else a later
// open would finish it over the file written now); a record that cannot
// be finished refuses the output.
bool PendingCommitFinished(const VymOutput& o)
{
    DalCommitReport rep = DalCommitRollForward(o.Path);
    if (!rep.Found || (rep.Error.empty() && rep.Missing.empty()))
        return true;
    if (rep.Foreign)   // a write would need the record's name
        return Refuse(o, "cannot be written while its commit record's name holds a file this user did not write: " +
                             rep.Error);
    return Refuse(o, "has a commit that cannot be finished: " +
                         (rep.Error.empty() ? "missing " + rep.Missing[0] : rep.Error));
}

}  // namespace

bool VymOutputNameAllowed(const VymOutput& o)
{
    // A commit record names an output's files one a line.
    return o.Path.find('\n') == std::string::npos || Refuse(o, "holds a newline, which no output name may");
}

std::vector<std::string> VymSegmentNamesThere(const std::string& out)
{
    std::vector<std::string> found;
    const std::filesystem::path last(out);
    const std::string file = last.filename().string();
    const size_t dot = file.rfind('.');
    const std::string stem = file.substr(0, dot), ext = dot == std::string::npos ? "" : file.substr(dot);
    std::error_code ec;
    const std::filesystem::path folder = last.parent_path().empty() ? "." : last.parent_path();
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() <= stem.size() + 1 + ext.size() || name.compare(0, stem.size(), stem) != 0 ||
            name[stem.size()] != '_' || name.compare(name.size() - ext.size(), ext.size(), ext) != 0)
            continue;
        const std::string number = name.substr(stem.size() + 1, name.size() - stem.size() - 1 - ext.size());
        if (number[0] != '0' && number.find_first_not_of("0123456789") == std::string::npos)
            found.push_back((last.parent_path() / name).string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

namespace {

// Why a segmented output's earlier segment `seg`, there now, may not be
// written: the output rule's refusals (an input, a folder or special file,
// one that exists without --force, a store of the home), and another
// user's file at a name the user did not give, which a segment never
// replaces, --force or not.
std::string SegmentRefused(const VymOutput& o, const std::string& seg)
{
    std::string why = NeverWritten(seg);
    if (why.empty())
        why = DalOutputRefused(seg, o.Inputs, o.Force);
    if (why.empty())
        why = DalRenameOntoRefusedPath(seg, false);
    return why.empty() ? "" : "would have its segment " + seg + " written, which " + why;
}

// The output rule; `finish`: a commit record a killed segmented write left
// is finished first (not at the command line, where nothing is written).
bool OutputAllowed(const VymOutput& o, bool finish)
{
    if (!VymOutputNameAllowed(o))
        return false;
    if (std::string why = NeverWritten(o.Path); !why.empty())
        return Refuse(o, why);
    if (finish && !PendingCommitFinished(o))
        return false;
    if (std::string why = DalOutputRefused(o.Path, o.Inputs, o.Force); !why.empty())
        return Refuse(o, why);
    // A segmented output replaces an archive under its own name whole.
    SegmentKind segment = SegmentKindOf(o.Path);
    if (segment == SegmentKind::Other || (segment == SegmentKind::Last && !o.Segmented))
        return Refuse(o, "is a segment of a segmented file, which a" + std::string(o.Segmented ? "" : " plain") +
                             " file there would break and leave in part (remove the file's segments first)");
    // Every name a segmented write may write, not its last one's alone.
    if (o.Segmented)
        for (const std::string& seg : VymSegmentNamesThere(o.Path))
            if (std::string why = SegmentRefused(o, seg); !why.empty())
                return Refuse(o, why);
    return true;
}

}  // namespace

bool VymOutputAllowed(const VymOutput& o)
{
    return OutputAllowed(o, true);
}

bool VymOutputAllowedAtParse(const VymOutputAsk& a)
{
    VymOutput o;
    // A refusal names the option that gave the output (--target2, --compile).
    o.Command = a.Option.empty() ? a.Command : a.Command + ": " + a.Option;
    o.Path = a.Path;
    o.Force = a.Force;
    o.Inputs = a.Inputs;
    o.Segmented = a.Segmented;
    return OutputAllowed(o, false);
}

namespace {

// The temporaries the command made and has not yet renamed or removed,
// each with the descriptor of its exclusive create, kept open until then:
// the commit tells the file it made from anything put in its place, and
// an interrupted command removes them (read by a signal handler, hence
// fixed slots).
struct LiveTemp {
    std::atomic<bool> Used{false};
    int Fd = -1;
    char Path[PATH_MAX] = {};
    char Output[PATH_MAX] = {};   // the name the temporary is renamed onto at the commit
};
// Set by an interrupt that found a temporary renamed onto its output
// already: that output holds the new version.
std::atomic<bool> g_replaced{false};
LiveTemp g_live[8];

LiveTemp* LiveOf(const std::string& temp)
{
    for (LiveTemp& t : g_live)
        if (t.Used && temp == t.Path)
            return &t;
    return nullptr;
}

void Release(LiveTemp* t)
{
    if (!t)
        return;
    t->Used = false;
    close(t->Fd);
}

bool CannotWrite(const VymOutput& o, const std::string& why)
{
    std::fprintf(stderr, "vym: %s: %s cannot be written: %s\n", o.Command.c_str(), o.Path.c_str(), why.c_str());
    return false;
}

// The descriptor of `temp` as this command made it: the kept one, or (a
// file in a folder of the command's own) one opened without following a
// link; -1 after the reason when its name holds another file now.
int TempFd(const VymOutput& o, const std::string& temp, LiveTemp* live, struct stat* st)
{
    int fd = live ? live->Fd : open(temp.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat named;
    if (fd >= 0 && fstat(fd, st) == 0 && S_ISREG(st->st_mode) && lstat(temp.c_str(), &named) == 0 &&
        DalSameId(*st, named))
        return fd;
    if (fd >= 0 && !live)
        close(fd);
    CannotWrite(o, "its temporary " + temp + " was replaced during the write (nothing renamed)");
    return -1;
}

}  // namespace

std::string VymOutputTemp(const VymOutput& o)
{
    // Its folder made as the engine makes an output's.
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::path(o.Path).parent_path();
    if (!folder.empty())
        std::filesystem::create_directories(folder, ec);
    std::string temp = o.Path + ".XXXXXX.tmp";
    LiveTemp* slot = nullptr;
    for (LiveTemp& t : g_live)
        if (!t.Used && temp.size() < sizeof t.Path && o.Path.size() < sizeof t.Output) {
            slot = &t;
            break;
        }
    DalRemoveLeftovers(o.Path);
    // Made and noted as one step, so that an interrupt removes it.
    DalFileStep step;
    int fd = slot ? DalMakeLockedTemp(&temp, 4) : -1;
    if (fd < 0) {
        CannotWrite(o, slot ? std::strerror(errno) : "too many outputs at once");
        return "";
    }
    std::memcpy(slot->Path, temp.c_str(), temp.size() + 1);
    std::memcpy(slot->Output, o.Path.c_str(), o.Path.size() + 1);
    slot->Fd = fd;
    slot->Used = true;
    // Private to its owner (0600) until the commit.
    return temp;
}

int VymOutputTempFd(const std::string& temp)
{
    LiveTemp* live = LiveOf(temp);
    return live ? dup(live->Fd) : -1;
}

void VymOutputDiscard(const std::string& temp)
{
    LiveTemp* live = LiveOf(temp);
    struct stat st, named;
    // Only the file made: a name that holds another now is not the
    // command's, nor is one whose descriptor the command no longer holds
    // (its commit gave it up).
    if (live && fstat(live->Fd, &st) == 0 && lstat(temp.c_str(), &named) == 0 && DalSameId(st, named))
        unlink(temp.c_str());
    Release(live);
}

// In a signal handler: each temporary goes only while its name still holds
// the file this process made, proved by the descriptor it holds (device and
// inode): a file someone put at the name since is left alone.
// One whose rename is done (the output's name holds that file) is the new
// version in place, and is said so.
void VymOutputRemoveTemps()
{
    for (LiveTemp& t : g_live) {
        struct stat held, named;
        if (!t.Used || t.Fd < 0 || fstat(t.Fd, &held) != 0)
            continue;
        auto holds = [&held, &named](const char* path) {
            return lstat(path, &named) == 0 && S_ISREG(named.st_mode) && named.st_dev == held.st_dev &&
                   named.st_ino == held.st_ino;
        };
        if (holds(t.Path))
            unlink(t.Path);
        else if (holds(t.Output))
            g_replaced = true;
    }
}

bool VymOutputCommit(const VymOutput& o, const std::string& temp)
{
    // One writer of an output at a time, from the last check to the rename.
    DalOutputLock lock;
    long holder = 0;
    std::string why;
    int got = lock.Take(o.Path, &holder, &why);
    if (got == 0 || got == -2) {
        VymOutputDiscard(temp);
        if (got == 0)   // said as the engine's own refusal of a segmented output is
            std::fprintf(stderr, "vym: %s: %s\n", o.Command.c_str(),
                         VymUserFailure(XfmShown(o.Path) + " " + DalLockHeldText(holder),
                                        "wait for it to end, then run again", DAL_OUTPUT_IN_USE)
                             .c_str());
        return got == 0 ? false : CannotWrite(o, why);
    }
    if (!VymOutputAllowed(o)) {
        VymOutputDiscard(temp);
        return false;
    }
    LiveTemp* live = LiveOf(temp);
    struct stat st;
    int fd = TempFd(o, temp, live, &st);
    if (fd < 0) {
        Release(live);
        return false;
    }
    // Without --force an output made since the check is kept. The
    // temporary lies beside the output: both named in its folder.
    const int dir = open(DalDirOf(o.Path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool ok = dir >= 0 && DalRenameWhole(dir, fd, st, DalBaseOf(temp), DalBaseOf(o.Path),
                                         o.Force ? DalReplace::Named : DalReplace::Never, &why);
    if (dir < 0)
        why = "cannot be written: " + std::string(std::strerror(errno));
    if (!ok) {
        std::fprintf(stderr, "vym: %s: %s %s\n", o.Command.c_str(), XfmShown(o.Path).c_str(), why.c_str());
        if (dir >= 0 && DalHolds(dir, DalBaseOf(temp), st))
            unlinkat(dir, DalBaseOf(temp).c_str(), 0);
    }
    if (dir >= 0)
        close(dir);
    if (ok)
        g_replaced = true;   // from here an interrupt says the new version stands
    if (!live)
        close(fd);
    Release(live);
    return ok;
}

bool VymWriteAll(int fd, const void* data, size_t n)
{
    return DalWriteAll(fd, data, n);
}

namespace {

// The temporaries of a segmented write under way, for an interrupt: its
// folder, the ending of its temporaries' names, its commit record.
struct SegmentedWrite {
    std::atomic<bool> Used{false};
    int DirFd = -1;
    char Ending[16] = {};
    char Record[PATH_MAX] = {};
};
SegmentedWrite g_segmented[2];
char g_kept[1024];
std::atomic<bool> g_keptSet{false};

void Say(const char* text)
{
    ssize_t n = write(STDERR_FILENO, text, std::strlen(text));
    (void)n;
}

struct LinuxDirent64 {
    uint64_t Ino;
    int64_t Off;
    unsigned short Reclen;
    unsigned char Type;
    char Name[1];
};

bool EndsWith(const char* name, const char* ending)
{
    size_t n = std::strlen(name), e = std::strlen(ending);
    return n > e && std::strcmp(name + n - e, ending) == 0;
}

// Removes the write's temporaries (its own regular files); in a signal
// handler, so the folder is read with the system call itself. A pass
// that removed something is followed by another.
void RemoveSegmentedTemps(const SegmentedWrite& w)
{
    alignas(8) static char buf[8192];
    for (int pass = 0, removed = 1; removed && pass < 4; ++pass) {
        removed = 0;
        lseek(w.DirFd, 0, SEEK_SET);
        for (long n; (n = syscall(SYS_getdents64, w.DirFd, buf, sizeof buf)) > 0;)
            for (long at = 0; at < n;) {
                const auto* d = reinterpret_cast<const LinuxDirent64*>(buf + at);
                at += d->Reclen;
                struct stat st;
                if (EndsWith(d->Name, w.Ending) && fstatat(w.DirFd, d->Name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                    S_ISREG(st.st_mode) && st.st_uid == geteuid() && unlinkat(w.DirFd, d->Name, 0) == 0)
                    removed = 1;
            }
    }
}

void OnInterrupt(int sig)
{
    // The signal raised again at the end is blocked until the handler
    // returns: the interrupted code may still look at errno meanwhile.
    const int savedErrno = errno;
    // The other threads make no file from here on, and the files they were
    // making are there to be found.
    DalFileStepsClose();
    VymOutputRemoveTemps();
    // Once a copy of the commit record is written the commit has begun on
    // every target: their new segments all stay for the roll forward. Only
    // a copy this process wrote counts (by device and inode): a file
    // someone else put at the record's name is none.
    bool record = false;
    for (const SegmentedWrite& w : g_segmented) {
        if (!w.Used || !DalRecordWrittenAt(AT_FDCWD, w.Record))
            continue;
        Say("vym: interrupted after the commit record ");
        Say(w.Record);
        Say(" was written: it stays with the new segments, and the next open or write of the output finishes the "
            "commit\n");
        record = true;
    }
    // A copy in another folder (a jukebox output's, on a volume) counts
    // the same.
    if (!record && DalAnyRecordNoted()) {
        Say("vym: interrupted after the commit record was written: it stays with the new segments, and the next "
            "open or write of the output finishes the commit\n");
        record = true;
    }
    for (const SegmentedWrite& w : g_segmented)
        if (w.Used && !record)
            RemoveSegmentedTemps(w);
    // The temporaries the engine made outside the outputs' folders (a
    // jukebox volume's), each by its device and inode.
    if (!record)
        DalRemoveMadeTemps();
    if (!record && g_replaced)
        Say(sig == SIGINT ? "vym: interrupted (SIGINT) after the output was renamed into place: the new version "
                            "stands, the command's temporary files are removed\n"
                          : "vym: terminated (SIGTERM) after the output was renamed into place: the new version "
                            "stands, the command's temporary files are removed\n");
    else if (!record)
        Say(sig == SIGINT ? "vym: interrupted (SIGINT): the command's temporary files are removed, the files it "
                            "was writing kept as they were\n"
                          : "vym: terminated (SIGTERM): the command's temporary files are removed, the files it "
                            "was writing kept as they were\n");
    if (g_keptSet)
        Say(g_kept);
    // The locks of the outputs it was writing go last: no other writer
    // starts on the output while its temporaries are being removed.
    DalRemoveHeldLockFiles();
    signal(sig, SIG_DFL);
    raise(sig);
    errno = savedErrno;
}

}  // namespace

void VymInterruptsHandled()
{
    struct sigaction on {};
    on.sa_handler = OnInterrupt;
    sigemptyset(&on.sa_mask);
    sigaddset(&on.sa_mask, SIGINT);
    sigaddset(&on.sa_mask, SIGTERM);
    // A signal ignored on entry (a background job's SIGINT) stays ignored.
    for (int sig : {SIGINT, SIGTERM}) {
        struct sigaction was {};
        if (sigaction(sig, nullptr, &was) == 0 && was.sa_handler != SIG_IGN)
            sigaction(sig, &on, nullptr);
    }
}

void VymInterruptKept(const std::string& text)
{
    g_keptSet = false;
    std::snprintf(g_kept, sizeof g_kept, "%s\n", text.c_str());
    g_keptSet = !text.empty();
}

void VymOutputNoteSegmented(int target, const std::string& path, const std::string& guid)
{
    SegmentedWrite& w = g_segmented[target & 1];
    VymOutputSegmentedDone(target);
    std::filesystem::path p(path);
    std::string dir = p.parent_path().empty() ? "." : p.parent_path().string();
    std::string ending = "." + guid.substr(guid.empty() ? 0 : 1, 8) + ".tmp";
    std::string record = path + ".commit";
    if (guid.size() < 9 || record.size() >= sizeof w.Record || ending.size() >= sizeof w.Ending)
        return;
    w.DirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (w.DirFd < 0)
        return;
    std::memcpy(w.Ending, ending.c_str(), ending.size() + 1);
    std::memcpy(w.Record, record.c_str(), record.size() + 1);
    w.Used = true;
}

void VymOutputSegmentedDone(int target)
{
    SegmentedWrite& w = g_segmented[target & 1];
    if (!w.Used)
        return;
    w.Used = false;
    close(w.DirFd);
    w.DirFd = -1;
}
