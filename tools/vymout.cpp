// vymout - the outputs of vym commands: refused where they would destroy
// what the user has, written under a temporary name and renamed when whole.
#include "vymout.h"

#include "../fileio/dalcommit.h"

#include "odbcstr.h"
#include "vymhost.h"

#include "dssvec.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace {

std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A SQLite URI "file:PATH?QUERY" as the path it names: percent-escapes
// decoded, the query dropped.
std::string UriPath(const std::string& uri)
{
    std::string p = uri.substr(5);
    p = p.substr(0, p.find('?'));
    if (p.rfind("//", 0) == 0)
        p = p.substr(p.find('/', 2) == std::string::npos ? p.size() : p.find('/', 2));
    std::string out;
    for (size_t i = 0; i < p.size(); ++i) {
        if (p[i] == '%' && i + 2 < p.size() && std::isxdigit(static_cast<unsigned char>(p[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(p[i + 2]))) {
            out += static_cast<char>(std::strtol(p.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += p[i];
        }
    }
    return out;
}

const char* Kind(const struct stat& st)
{
    return S_ISDIR(st.st_mode)                            ? "a directory"
           : S_ISFIFO(st.st_mode)                         ? "a FIFO"
           : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)   ? "a device"
           : S_ISSOCK(st.st_mode)                         ? "a socket"
                                                          : "not a regular file";
}

// True when `out` and `in` are one file: by device and inode where both
// exist, else by the paths they resolve to.
bool SameFile(const std::string& out, const std::string& in)
{
    struct stat a, b;
    if (stat(out.c_str(), &a) == 0 && stat(in.c_str(), &b) == 0)
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    std::error_code e1, e2;
    auto p = std::filesystem::weakly_canonical(out, e1), q = std::filesystem::weakly_canonical(in, e2);
    return !e1 && !e2 && p == q;
}

bool Refuse(const VymOutput& o, const std::string& why)
{
    std::fprintf(stderr, "vym: %s: %s %s: refused, nothing written\n", o.Command.c_str(), o.Path.c_str(),
                 why.c_str());
    return false;
}

const std::string* g_home = nullptr;   // the run's --home

// The files of the home that the environment keeps: what they are, and
// where. A journal of the directory is among them while it is there or not.
std::vector<std::pair<std::string, std::string>> HomeFiles()
{
    std::vector<std::pair<std::string, std::string>> files;
    std::error_code ec;
    std::string home = g_home ? *g_home : VymHome();
    if (!home.empty()) {
        std::string dir = std::filesystem::absolute(home, ec).lexically_normal().string();
        files.push_back({"the home's directory", dir + "/directory.db"});
        for (const char* journal : {"-journal", "-wal", "-shm"})
            files.push_back({"a journal of the home's directory", dir + "/directory.db" + journal});
        files.push_back({"the home's registry", dir + "/registry.ini"});
    }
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
        if (SameFile(path, file))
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
    g_home = home;
}

std::string VymAliasFile(const std::string& connectStr)
{
    // The driver the driver manager loads, and the database it opens.
    std::string file;
    if (OdbcAttrValue(connectStr, "fixture", &file))
        return file;
    if (Lower(OdbcDriverOf(connectStr)).find("sqlite") == std::string::npos ||
        !OdbcAttrValue(connectStr, "database", &file))
        return "";
    return file.rfind("file:", 0) == 0 ? UriPath(file) : file;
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
    return Refuse(o, "has a commit that cannot be finished: " +
                         (rep.Error.empty() ? "missing " + rep.Missing[0] : rep.Error));
}

}  // namespace

bool VymOutputAllowed(const VymOutput& o)
{
    if (std::string why = NeverWritten(o.Path); !why.empty())
        return Refuse(o, why);
    if (!PendingCommitFinished(o))
        return false;
    for (const std::string& in : o.Inputs)
        if (!in.empty() && SameFile(o.Path, in))
            return Refuse(o, "is " + (in == o.Path ? std::string("a file") : in) + " that the command reads");
    struct stat st;
    if (stat(o.Path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return Refuse(o, std::string("is ") + Kind(st));
    if (!o.Force && lstat(o.Path.c_str(), &st) == 0)
        return Refuse(o, "exists (--force replaces it)");
    // A segmented output replaces an archive under its own name whole.
    SegmentKind segment = SegmentKindOf(o.Path);
    if (segment == SegmentKind::Other || (segment == SegmentKind::Last && !o.Segmented))
        return Refuse(o, "is a segment of a segmented file, which a" + std::string(o.Segmented ? "" : " plain") +
                             " file there would break and leave in part (remove the file's segments first)");
    return true;
}

std::string VymOutputTemp(const VymOutput& o)
{
    // Its folder made as the engine makes an output's.
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::path(o.Path).parent_path();
    if (!folder.empty())
        std::filesystem::create_directories(folder, ec);
    std::string temp = o.Path + ".XXXXXX.tmp";
    int fd = mkostemps(temp.data(), 4, O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "vym: %s: %s cannot be written: %s\n", o.Command.c_str(), o.Path.c_str(),
                     std::strerror(errno));
        return "";
    }
    // Made as any new file would be, not private to its owner.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    close(fd);
    return temp;
}

bool VymOutputCommit(const VymOutput& o, const std::string& temp)
{
    // One writer of an output at a time, from the last check to the rename.
    DalOutputLock lock;
    long holder = 0;
    if (lock.Take(o.Path, &holder) == 0) {
        unlink(temp.c_str());
        return Refuse(o, DalLockHeldText(holder));
    }
    if (!VymOutputAllowed(o)) {
        unlink(temp.c_str());
        return false;
    }
    // Without --force an output made since the check is kept.
    if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, o.Path.c_str(), o.Force ? 0 : RENAME_NOREPLACE) == 0)
        return true;
    std::fprintf(stderr, "vym: %s: %s cannot be written: %s\n", o.Command.c_str(), o.Path.c_str(), std::strerror(errno));
    unlink(temp.c_str());
    return false;
}
