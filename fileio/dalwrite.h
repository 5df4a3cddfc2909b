// dalwrite.h - the one writer of the files programs make for their users:
// vym's plain outputs, ixbuild's row and index files, a catalog fixture's
// mirror, the copies the removable storage service writes on volumes. The
// segmented writer's commit (dalcommit.h) follows the same rules for its
// segments. The rules:
//
// - An output that is one of the command's inputs (by any path or link), a
//   folder, a FIFO, a device or a socket is refused; so is one that exists,
//   unless the command's --force is given.
// - The bytes are written under a temporary name beside the output
//   ("OUT.XXXXXX.tmp"), made exclusively and readable by the writer alone
//   until they are whole.
// - Then the file takes, through its descriptor, the permission bits and
//   the group of the file it replaces when that is a regular file of the
//   writer's own (never a set-user-id, set-group-id or sticky bit), else
//   the creator's default, and is renamed onto the output's name. The
//   rename refuses a name taken meanwhile unless the write may replace
//   what is there.
// - While its writer lives a temporary carries the writer's lock: a later
//   write of the same output removes only the temporaries of its name that
//   are the user's own and that no writer holds (a killed writer's).
#pragma once

#include "dalcommit.h"

#include <time.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <system_error>

// What a commit may do to a file already at the output's name.
enum class DalReplace {
    Never,   // nothing (no --force): a file put there meanwhile stays, and the write fails
    Own,     // a regular file of the writer's own is replaced; anything else, of anyone, is refused (the superuser too)
    Named,   // the name the user gave with --force: a file or link there is replaced where its folder lets this user
};

// True when `out` and `in` are one file: by device and inode where both
// exist (a link or another path to it), else by the paths they resolve to.
inline bool DalSameFile(const std::string& out, const std::string& in)
{
    struct stat a, b;
    if (stat(out.c_str(), &a) == 0 && stat(in.c_str(), &b) == 0)
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    std::error_code e1, e2;
    auto p = std::filesystem::weakly_canonical(out, e1), q = std::filesystem::weakly_canonical(in, e2);
    return !e1 && !e2 && p == q;
}

// Why the file or link at `path` cannot be replaced by this user ("" when
// it can): another user's, in a folder whose sticky bit lets only its owner
// remove it. Found before anything is written.
inline std::string DalReplaceRefusedAt(int dir, const std::string& name)
{
    const std::string why = DalRenameOntoRefused(dir, name, true);
    return why.empty() ? "" : why + " (in a sticky folder another user's file is never replaced, by root neither)";
}

inline std::string DalReplaceRefused(const std::string& path)
{
    int dir = open(DalDirOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string why = dir >= 0 ? DalReplaceRefusedAt(dir, DalBaseOf(path)) : "";
    if (dir >= 0)
        close(dir);
    return why;
}

// Why the output's folder takes no file of this user's ("" when it does,
// or is still to be made, which the write does).
inline std::string DalFolderNotWritable(const std::string& path)
{
    std::string dir = DalDirOf(path);
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) == 0)
        return "";
    const bool readOnly = errno == EROFS;
    return "is in the folder " + dir +
           (readOnly ? ", which is on a read-only file system" : ", which this user may not write") +
           ": write the output to a folder you may write";
}

// An output that exists, not to be replaced without --force.
inline constexpr const char* kDalExists = "exists (--force replaces it)";

// Why a command that reads `inputs` may not write `path`, in words that
// follow the path ("is a directory", "exists (--force replaces it)"); ""
// when it may.
inline std::string DalOutputRefused(const std::string& path, const std::vector<std::string>& inputs, bool force)
{
    if (path.find('\n') != std::string::npos)
        return "holds a newline, which no output name may";
    for (const std::string& in : inputs)
        if (!in.empty() && DalSameFile(path, in))
            return "is " + (in == path ? std::string("a file") : in) + " that the command reads";
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return std::string("is ") + (S_ISDIR(st.st_mode) ? "a directory" : DalKindText(st));
    // A file --force would not replace either is said as that, first.
    if (std::string why = DalReplaceRefused(path); !why.empty())
        return why;
    if (!force && lstat(path.c_str(), &st) == 0)
        return kDalExists;
    return DalFolderNotWritable(path);
}

// The file `fd`, its bytes whole, takes its final mode (DalFinalMode) and,
// where it keeps the replaced file's bits, that file's group too. When the
// writer may not give that group (none of his), the new file keeps the one
// it has without the group's bits: they were meant for the old group. `old`:
// the lstat of what the name holds now, nullptr when nothing. False when
// the mode cannot be set.
inline bool DalTakeFinalMode(int fd, const struct stat* old)
{
    mode_t mode = DalFinalMode(old), kept = 0;
    struct stat st;
    if (old && DalModeToKeep(*old, &kept) && fstat(fd, &st) == 0 && st.st_gid != old->st_gid &&
        fchown(fd, static_cast<uid_t>(-1), old->st_gid) != 0)
        mode &= ~static_cast<mode_t>(S_IRWXG);
    return fchmod(fd, mode) == 0;
}

// ---- temporaries and their writers -----------------------------------------------------

// The writer's lock on its temporary: one byte far past any file's end, so
// that it never meets the locks a database library takes on the file it
// fills (an open file's lock, apart from the engine's whole-file locks).
constexpr off_t DAL_WRITER_LOCK_AT = off_t{1} << 62;

inline bool DalWriterLock(int fd, short type)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = DAL_WRITER_LOCK_AT;
    lock.l_len = 1;
    return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// Whether `name` is "<file>.XXXXXX.tmp", a plain output's temporary.
inline bool DalPlainTempOf(const std::string& name, const std::string& file)
{
    const size_t n = file.size() + 11;
    return name.size() == n && name.compare(0, file.size() + 1, file + ".") == 0 &&
           name.compare(n - 4, 4, ".tmp") == 0 && name.find('.', file.size() + 1) == n - 4;
}

// Removes the temporaries earlier writes of `path` left when they were
// killed: the user's own regular files of its temporary names, private as
// a writer makes them (0600), with one name, that no writer holds; and the
// stale locks the engine left beside them.
inline void DalRemoveLeftovers(const std::string& path)
{
    const std::string file = DalBaseOf(path);
    DIR* d = opendir(DalDirOf(path).c_str());
    if (!d)
        return;
    while (const dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".lock") == 0 &&
            DalPlainTempOf(name.substr(0, name.size() - 5), file)) {
            long holder = 0;
            std::string ignored;
            DalExamineLockFile(dirfd(d), name, &holder, &ignored);   // removes only a stale lock of this user's
            continue;
        }
        if (!DalPlainTempOf(name, file))
            continue;
        int fd = openat(dirfd(d), e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat st;
        if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && st.st_nlink == 1 &&
            (st.st_mode & 07777) == DAL_PRIVATE_MODE && DalWriterLock(fd, F_RDLCK) && DalIsWritersFile(dirfd(d), e->d_name, {st.st_dev, st.st_ino}, geteuid()))
            unlinkat(dirfd(d), e->d_name, 0);
        if (fd >= 0)
            close(fd);
    }
    closedir(d);
}

// ---- one write ---------------------------------------------------------------------------

// Writes all `n` bytes to `fd`; false with errno set when it cannot.
inline bool DalWriteAll(int fd, const void* data, size_t n)
{
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

struct DalWrite {
    std::string Path;    // the output
    std::string Temp;    // its temporary, "" once renamed or removed
    int Fd = -1;         // the temporary's, from its exclusive create (read and write), holding the writer's lock
    struct stat Made {};
    int Dir = -1;                      // the output's folder
    DalHeldLockFile* Held = nullptr;   // the temporary, noted for an interrupt to remove
    std::string ModeFrom;              // whose mode and group the file takes ("": the output's own name)
};

inline bool DalSameId(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Makes the temporary `*temp` (a name ending in "XXXXXX" and `suffix`
// characters, the X's replaced) already carrying the writer's lock: made
// unnamed, locked, then linked at a free name, so that no other writer
// ever finds it there without its lock and takes it for a killed one's.
// Where the file system makes no unnamed file, it is made at its name and
// locked at once. The descriptor (read and write, 0600), -1 with errno.
inline int DalMakeLockedTemp(std::string* temp, int suffix)
{
    auto named = [&] {   // the other way
        int made = mkostemps(temp->data(), suffix, O_CLOEXEC);
        if (made >= 0)
            DalWriterLock(made, F_WRLCK);
        return made;
    };
    const std::string dir = DalDirOf(*temp);
    int fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, DAL_PRIVATE_MODE);
    if (fd < 0)
        return errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL ? named() : -1;
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    const size_t at = temp->size() - static_cast<size_t>(suffix) - 6;
    unsigned seed = static_cast<unsigned>(getpid()) ^ static_cast<unsigned>(reinterpret_cast<uintptr_t>(temp));
    for (int tries = 0; tries < 100 && (tries > 0 || DalWriterLock(fd, F_WRLCK)); ++tries) {
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        seed = seed * 1103515245u + static_cast<unsigned>(now.tv_nsec) + static_cast<unsigned>(tries);
        for (size_t i = 0; i < 6; ++i)
            (*temp)[at + i] = kLetters[(seed >> (i * 5)) % (sizeof kLetters - 1)];
        if (linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, temp->c_str(), AT_SYMLINK_FOLLOW) == 0)
            return fd;
        if (errno != EEXIST)
            break;
    }
    const int err = errno;
    close(fd);
    if (err == ENOENT) {   // no /proc to link from
        temp->replace(at, 6, "XXXXXX");
        return named();
    }
    errno = err;
    return -1;
}

// Whether `name` in the folder `dir` holds the file `made` (never through
// a link).
inline bool DalHolds(int dir, const std::string& name, const struct stat& made)
{
    struct stat named;
    return fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && DalSameId(named, made);
}

// Removes the temporary (when its name in the output's folder still holds
// the file made) and closes it.
inline void DalWriteDiscard(DalWrite* w)
{
    if (!w->Temp.empty() && w->Dir >= 0 && DalHolds(w->Dir, DalBaseOf(w->Temp), w->Made))
        unlinkat(w->Dir, DalBaseOf(w->Temp).c_str(), 0);
    w->Temp.clear();
    DalForgetLockFile(w->Held);
    w->Held = nullptr;
    if (w->Fd >= 0)
        close(w->Fd);
    if (w->Dir >= 0)
        close(w->Dir);
    w->Fd = w->Dir = -1;
}

// Makes the temporary of `path` (`makeFolder`: its folder too, where
// missing) after removing what killed writes of it left, noted (as a lock
// file is) for the program's interrupt to remove. False with why.
inline bool DalWriteBegin(const std::string& path, DalWrite* w, std::string* why, bool makeFolder = false)
{
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (makeFolder && !folder.empty())
        std::filesystem::create_directories(folder, ec);
    DalRemoveLeftovers(path);
    w->Path = path;
    w->Temp = path + ".XXXXXX.tmp";
    w->Dir = open(DalDirOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    {
        DalFileStep step;   // made and noted before an interrupt looks
        w->Fd = w->Dir >= 0 ? DalMakeLockedTemp(&w->Temp, 4) : -1;
        if (w->Fd >= 0)
            w->Held = DalNoteLockFile(w->Dir, w->Fd, DalBaseOf(w->Temp).c_str());
    }
    if (w->Fd < 0 || fstat(w->Fd, &w->Made) != 0) {
        *why = "cannot be written: " + std::string(std::strerror(errno));
        if (w->Fd >= 0)
            unlink(w->Temp.c_str());
        w->Temp.clear();
        DalWriteDiscard(w);
        return false;
    }
    return true;
}

// Why the commit may not rename onto what `name` in the folder `dir`
// holds now ("" when it may, or when it holds nothing). `Named` looks at
// the folder itself (its sticky bit): `dir` is then an open folder.
inline std::string DalReplaceProblem(int dir, const std::string& name, DalReplace replace)
{
    struct stat st;
    DalFound found = DalFoundAt(dir, name, &st);
    if (found == DalFound::None)
        return "";
    if (replace == DalReplace::Never)
        return kDalExists;
    if (replace == DalReplace::Named)
        return DalReplaceRefusedAt(dir, name);
    return found == DalFound::Own ? "" : "is " + DalFoundText(found, st) + ", which this write may not replace";
}

// Gives the whole temporary `temp` (its descriptor `fd`, its file as made
// `made`) its final mode and renames it onto `name`, both names in the
// folder `dir`, as `replace` allows: a name that was free at the check is
// taken only while it is still free. The mode and group are those
// `modeFrom` lends ("": the file at `name`; a segment's copy: its
// output's). False with why (words that follow the output's path); the
// temporary is then the caller's to remove, where its name still holds the
// file made.
inline bool DalRenameWhole(int dir, int fd, const struct stat& made, const std::string& temp, const std::string& name,
                           DalReplace replace, std::string* why, const std::string& modeFrom = "")
{
    *why = DalReplaceProblem(dir, name, replace);
    if (!why->empty())
        return false;
    struct stat old, lender;
    const bool there = fstatat(dir, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    const bool lends = modeFrom.empty() ? there : lstat(modeFrom.c_str(), &lender) == 0;
    bool ok = DalTakeFinalMode(fd, !lends ? nullptr : modeFrom.empty() ? &old : &lender) &&
              (there ? renameat(dir, temp.c_str(), dir, name.c_str())
                     : DalRenameNoReplace(dir, temp.c_str(), dir, name.c_str())) == 0;
    if (!ok) {
        *why = errno == EEXIST ? "was made by another writer meanwhile (kept; nothing renamed)"
                               : "cannot be written: " + std::string(std::strerror(errno));
        return false;
    }
    if (!DalHolds(dir, name, made)) {
        *why = "was replaced just after its rename";
        return false;
    }
    return true;
}

// The commit of a write: DalRenameWhole once the temporary's name is
// found to hold the file made. False with why (words that follow the
// output's path): the temporary is then removed and the output left as it
// was.
inline bool DalWriteCommit(DalWrite* w, DalReplace replace, std::string* why)
{
    if (!DalHolds(w->Dir, DalBaseOf(w->Temp), w->Made)) {
        *why = "cannot be written: its temporary " + w->Temp + " was replaced during the write (nothing renamed)";
        DalWriteDiscard(w);
        return false;
    }
    bool ok = DalRenameWhole(w->Dir, w->Fd, w->Made, DalBaseOf(w->Temp), DalBaseOf(w->Path), replace, why, w->ModeFrom);
    DalWriteDiscard(w);   // a temporary renamed is no longer at its name
    return ok;
}

// Writes `path` whole: `fill` puts the bytes on the temporary's
// descriptor (false with why); once they are whole `check` (when given)
// says why the output may not be written after all ("" when it may); then
// the temporary takes the mode `modeFrom` lends (see DalRenameWhole) and is
// renamed onto `path` as `replace` allows. False with why, in words that
// follow the path, the output left as it was.
inline bool DalWriteOutput(const std::string& path, DalReplace replace,
                           const std::function<bool(int fd, std::string* why)>& fill, std::string* why,
                           bool makeFolder = false, const std::function<std::string()>& check = nullptr,
                           const std::string& modeFrom = "")
{
    DalWrite w;
    if (!DalWriteBegin(path, &w, why, makeFolder))
        return false;
    w.ModeFrom = modeFrom;
    if (!fill(w.Fd, why) || !(*why = check ? check() : "").empty()) {
        DalWriteDiscard(&w);
        return false;
    }
    return DalWriteCommit(&w, replace, why);
}

// ---- files that are made empty or only marked --------------------------------------------

// A new empty file at `path` (an empty SQLite database, which a connection
// then fills), made only where nothing is: never through a link, never
// waiting at a FIFO, in the creator's default mode. True when a regular
// file is at the name now (made here or before).
inline bool DalMakeEmptyFile(const std::string& path)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd >= 0)
        return close(fd) == 0;
    struct stat st;
    return errno == EEXIST && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A test's pause point: makes the marker file `marker` holding `text`
// (only where nothing is: never through a link, never into a file already
// there) and waits until the test removes it.
inline void DalPauseAtMarker(const std::string& marker, const std::string& text)
{
    int fd = open(marker.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    bool named = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    struct stat st;
    while (named && lstat(marker.c_str(), &st) == 0) {
        struct timespec step {0, 10 * 1000 * 1000};
        nanosleep(&step, nullptr);
    }
}
