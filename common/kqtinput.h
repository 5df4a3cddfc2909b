// kqtinput - the one way a file a user named is opened to be read.
//
// Every file a command line, an alias or a setting names and a program or
// component reads (extract and conflict files, compiled apply objects, row
// and index files, archives and their segments, SQLite databases and
// fixtures, comma-separated text) is opened here. The open never waits (a
// FIFO without a writer would keep it waiting for ever) but for a FIFO read
// as a stream, which waits for its writer as FIFOs do, and what the file is
// decides whether the use may have it:
//   KqtInputUse::Positioned  read by position or more than once: a regular
//                            file only;
//   KqtInputUse::Stream      read once from start to end: a regular file, a
//                            pipe or a FIFO (`--csv <(generator)`, a
//                            named FIFO a producer writes to);
//   KqtInputUse::Database    a SQLite database: a regular file that starts
//                            with SQLite's header;
//   KqtInputUse::DatabaseOrEmpty  the same or an empty file, which SQLite
//                            reads as a database without tables (a
//                            connection's, which the driver may have made).
// A folder, a device or a socket is never an input. The refusal comes with
// its reason in words (KqtInputProblem) and an errno the components can keep
// in their records: EISDIR a folder, ESPIPE a FIFO or socket where a
// positioned file goes, ENODEV a device, EINVAL a file that is no SQLite
// database.
//
// NB: header only, so that the environment, every component, the programs
// and the test programs keep the same rule without linking one more object.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

enum class KqtInputUse { Positioned, Stream, Database, DatabaseOrEmpty };

// The system's error number `err` of a file as what happened and what to do.
inline std::string KqtSystemReason(int err)
{
    switch (err) {
    case ENOENT:
        return "there is no such file";
    case EISDIR:
        return "it is a folder, not a file";
    case ENOTDIR:
        return "a folder of its path is a file";
    case EACCES:
    case EPERM:
        return "this user may not open it (see its permissions and those of its folders)";
    case ELOOP:
        return "it is a link that leads to itself, or through too many links";
    case ENAMETOOLONG:
        return "its name is too long";
    case EROFS:
        return "it is on a read-only file system";
    case ENOSPC:
    case EDQUOT:
        return "the disk is full: free some space on it, or name a file on another disk";
    case ENXIO:
        return "it is a socket or a device that is not there, not a file";
    case ESPIPE:
        return "it is a FIFO or a socket, not a file: it is read by position";
    case ENODEV:
        return "it is a device, not a file";
    default:
        return std::strerror(err);
    }
}

// What a file of mode `mode` is, in words: "a folder", "a FIFO", ...
inline const char* KqtKindText(mode_t mode)
{
    return S_ISREG(mode)                        ? "a file"
           : S_ISDIR(mode)                      ? "a folder"
           : S_ISFIFO(mode)                     ? "a FIFO"
           : S_ISSOCK(mode)                     ? "a socket"
           : S_ISLNK(mode)                      ? "a link"
           : S_ISCHR(mode) || S_ISBLK(mode)     ? "a device"
                                                : "of an unknown kind";
}

namespace kqtinput_detail {

// Why `path` could not be opened with `err`: a missing file says where it
// was looked for (the folder of a relative path, the folder that is not
// there, the link that leads nowhere).
inline std::string OpenFailure(const std::string& path, int err)
{
    if (path.empty())
        return "no file is named";
    if (err == EACCES)
        return "this user may not read it (see its permissions and those of its folders)";
    struct stat st {};
    if (err == ENXIO && stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))   // (replaced since: no kind to say)
        return std::string("it is ") + KqtKindText(st.st_mode) + ", not a file";
    if (err != ENOENT)
        return KqtSystemReason(err);
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        std::error_code ec;
        const std::string to = std::filesystem::read_symlink(path, ec).string();
        return "it is a link to " + (ec ? std::string("a file") : to) + " that is not there";
    }
    const std::filesystem::path p(path);
    const std::filesystem::path dir = p.has_parent_path() ? p.parent_path() : std::filesystem::path(".");
    if (p.has_parent_path() && stat(dir.c_str(), &st) != 0)
        return "there is no folder " + dir.string();
    if (path[0] == '/')
        return "there is no such file";
    std::error_code ec;
    const std::string cwd = std::filesystem::current_path(ec).string();
    return "there is no such file" + (ec ? std::string() : " in the current folder " + cwd);
}

// Why a file of mode `mode` is no input of `use`, and its errno; "" when it is one.
inline std::string KindFailure(mode_t mode, KqtInputUse use, int* err)
{
    if (S_ISREG(mode))
        return "";
    if (S_ISDIR(mode)) {
        *err = EISDIR;
        return KqtSystemReason(EISDIR);
    }
    const bool pipe = S_ISFIFO(mode) || S_ISSOCK(mode);
    if (pipe && use == KqtInputUse::Stream)
        return "";
    *err = pipe ? ESPIPE : ENODEV;
    const std::string what = KqtKindText(mode);
    if (use == KqtInputUse::Stream)
        return "it is " + what + ", not a file";
    return "it is " + what + ", not a file: it is read by position; copy what it gives to a file and name that file";
}

// Why the regular file `fd` is no SQLite database; "" when it starts as one.
inline std::string DatabaseFailure(int fd, off_t size, KqtInputUse use, int* err)
{
    static const char kHeader[] = "SQLite format 3";   // and its terminating zero: 16 bytes
    char head[sizeof kHeader] = {};
    *err = 0;
    if (size == 0 && use == KqtInputUse::DatabaseOrEmpty)
        return "";
    *err = EINVAL;
    if (size == 0)
        return "it is empty, not a SQLite database";
    if (pread(fd, head, sizeof head, 0) != static_cast<ssize_t>(sizeof head) ||
        std::memcmp(head, kHeader, sizeof head) != 0)
        return "it is not a SQLite database";
    *err = 0;
    return "";
}

}  // namespace kqtinput_detail

// Why `path` could not be opened with the system's error `err`, in words.
inline std::string KqtOpenFailure(const std::string& path, int err)
{
    return kqtinput_detail::OpenFailure(path, err);
}

// Why a file of mode `mode` (from stat) is no input of `use`, in words, with
// its errno in *err; "" when it is one. For a check that does not open the
// file (a DD name's allocation).
inline std::string KqtInputKindProblem(mode_t mode, KqtInputUse use, int* err)
{
    return kqtinput_detail::KindFailure(mode, use, err);
}

// A file opened as an input, or the reason it was not.
struct KqtInput {
    int Fd = -1;       // open, read only, close-on-exec; blocking reads
    int Err = 0;       // errno of the refusal
    std::string Why;   // the refusal in words; "" when open
    struct stat St {};
};

// Opens `path` to be read as `use`: the descriptor is the caller's to close.
inline KqtInput KqtOpenInput(const std::string& path, KqtInputUse use)
{
    using namespace kqtinput_detail;
    KqtInput in;
    // A FIFO read as a stream is opened as FIFOs are: the open waits for its
    // writer (`mkfifo f; vym ... f & producer > f`). Its writer may come,
    // write and go at any time: only an open that waits is sure to see it.
    struct stat named {};
    const bool waits = use == KqtInputUse::Stream && stat(path.c_str(), &named) == 0 && S_ISFIFO(named.st_mode);
    int fd = path.empty() ? -1 : open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | (waits ? 0 : O_NONBLOCK));
    if (fd < 0) {
        in.Err = path.empty() ? ENOENT : errno;
        in.Why = OpenFailure(path, in.Err);
        return in;
    }
    int err = 0;
    if (fstat(fd, &in.St) != 0) {
        err = errno;
        in.Why = KqtSystemReason(err);
    } else {
        in.Why = KindFailure(in.St.st_mode, use, &err);
        if (in.Why.empty() && (use == KqtInputUse::Database || use == KqtInputUse::DatabaseOrEmpty))
            in.Why = DatabaseFailure(fd, in.St.st_size, use, &err);
    }
    if (in.Why.empty() && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        err = errno;
        in.Why = KqtSystemReason(err);
    }
    if (!in.Why.empty()) {
        close(fd);
        in.Err = err;
        return in;
    }
    in.Fd = fd;
    return in;
}

// Opens `path` as `use`: a descriptor, or -1 with errno set to the refusal's.
inline int KqtOpenInputFd(const std::string& path, KqtInputUse use)
{
    KqtInput in = KqtOpenInput(path, use);
    if (in.Fd < 0)
        errno = in.Err;
    return in.Fd;
}

// What keeps `path` from being read as `use`, in words; "" when it can be.
inline std::string KqtInputProblem(const std::string& path, KqtInputUse use)
{
    KqtInput in = KqtOpenInput(path, use);
    if (in.Fd >= 0)
        close(in.Fd);
    return in.Why;
}

// What a file of `size` bytes is, when it is more than `limit`: "" when it is not.
inline std::string KqtTooLarge(uint64_t size, uint64_t limit)
{
    if (size <= limit)
        return "";
    return "it is larger than " + std::to_string(limit) + " bytes, more than such a file holds";
}

// The whole of `path`, read as `use`, into *bytes; false with the reason in
// *why. A file of more than `limit` bytes is refused before it is read (a
// sparse file of terabytes, a stream without end). A read that fails
// midway says so (the file changed or the disk failed) rather than give
// part of the file.
// Bytes is std::vector<uint8_t> or std::string (a fixture's bytes, read
// straight into the string its users compare: no second buffer of the
// file's size).
template <class Bytes>
bool KqtReadInput(const std::string& path, KqtInputUse use, Bytes* bytes, std::string* why, uint64_t limit)
{
    KqtInput in = KqtOpenInput(path, use);
    if (in.Fd < 0) {
        *why = in.Why;
        return false;
    }
    bytes->clear();
    std::string failed;
    if (S_ISREG(in.St.st_mode)) {
        failed = KqtTooLarge(static_cast<uint64_t>(in.St.st_size), limit);
        if (failed.empty())
            bytes->reserve(static_cast<size_t>(in.St.st_size));
    }
    uint8_t buf[65536];
    while (failed.empty()) {
        const ssize_t n = read(in.Fd, buf, sizeof buf);
        if (n > 0 && bytes->size() + static_cast<size_t>(n) > limit) {
            failed = KqtTooLarge(bytes->size() + static_cast<size_t>(n), limit);
            break;
        }
        if (n > 0) {
            bytes->insert(bytes->end(), reinterpret_cast<const typename Bytes::value_type*>(buf),
                          reinterpret_cast<const typename Bytes::value_type*>(buf) + n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            failed = "it cannot be read: " + KqtSystemReason(errno);
        break;
    }
    close(in.Fd);
    if (failed.empty())
        return true;
    bytes->clear();
    *why = failed;
    return false;
}
