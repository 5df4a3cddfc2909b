// dalcommit.h - the commit of a segmented output, made recoverable without
// a change to the segments: before its temporaries take their names, the
// writer puts a commit record beside every disk target's output
// ("OUT.commit": the temporaries and their final names in the order they
// are renamed, the old segments the new file does not name, and every copy
// of the record). A writer killed during the renames leaves the record;
// the next open, verify or write of the output finishes the renames it
// names (roll forward) and then removes it, so the output is read whole as
// the old file (no record was made, or a copy of it never was: the copies
// that were go again) or as the new one, never a mix. A writer holds the
// output's lock ("OUT.lock") from its open to its close, so one writer at
// a time commits it, and a roll forward waits for nobody: it fails while
// the lock is held.
//
// The record is text, one item a line, written (readable by its writer
// only) under a temporary name, flushed to the disk and moved to a name
// nothing holds, so a record that exists is whole:
//
//     vym segmented file commit 1
//     owner <the writer's user id>
//     rename <temporary>
//     to <final name>
//     file <the temporary's device> <its inode>
//     claim <device> <inode of the empty file that holds a free final name>
//     remove <old segment>
//     identity <the old file's GUID, which the old segment's header carries>
//     record <copy of this record>
//     end
//
// Plain C++ over the system's calls: the engine and the host's `vym file`
// both use it.
#pragma once

#include "dalsteps.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

// A file as its folder entry names it: device and inode (0, 0: unknown).
struct DalFileId {
    dev_t Dev = 0;
    ino_t Ino = 0;
    bool Known() const { return Dev != 0 || Ino != 0; }
};

struct DalCommit {
    std::vector<std::pair<std::string, std::string>> Renames;   // temporary, final name; in commit order
    std::vector<DalFileId> Files;                               // each temporary as the writer made it
    std::vector<DalFileId> Claims;                              // each final name's claim (unknown: none made)
    long Owner = -1;                                            // the writer's user id, as the record says
    std::vector<std::string> Removals;                          // old segments the new file does not name
    std::vector<std::string> Identities;                        // each removal's old file identity ("" unknown)
    std::vector<std::string> Records;                           // every copy of the record
};

// What finishing a commit did.
struct DalCommitReport {
    bool Found = false;        // a record was there (roll forward)
    bool Damaged = false;      // a record not followed (not whole, not this output's, busy): nothing done
    bool Foreign = false;      // a file at the record's name that this user did not write: ignored (Error says why)
    bool Undone = false;       // a commit that never began: its record and temporaries removed, the old file stands
    int Renamed = 0;           // temporaries that took their names now
    int AlreadyNamed = 0;      // renamed before (the temporary gone, the name there)
    int Removed = 0;           // old segments removed now
    std::vector<std::string> Missing;   // neither the temporary nor the name is there
    int Skipped = 0;           // steps of another target whose copy of the record is gone
    std::string Error;         // a step that failed (the record then stays)
};

constexpr const char* DAL_COMMIT_HEAD = "vym segmented file commit 1";

inline std::string DalCommitRecordOf(const std::string& output)
{
    return output + ".commit";
}

inline std::string DalDirOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The last part of a path.
inline std::string DalBaseOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// ---- what sits at a name the layer touches ----------------------------------------------

// What a name holds, as the layer's rules tell objects apart. A link is
// never followed: it is the link that is there.
enum class DalFound { None, Own, OthersFile, Link, Directory, Special };

// The object at `name` in the folder `dir` (or AT_FDCWD), its status into
// `st`. `Own`: a regular file of the user running this (the effective
// user id): the only kind the layer ever replaces, changes or removes
// without being named to.
inline DalFound DalFoundAt(int dir, const std::string& name, struct stat* st)
{
    if (fstatat(dir, name.c_str(), st, AT_SYMLINK_NOFOLLOW) != 0)
        return DalFound::None;
    if (S_ISLNK(st->st_mode))
        return DalFound::Link;
    if (S_ISDIR(st->st_mode))
        return DalFound::Directory;
    if (!S_ISREG(st->st_mode))
        return DalFound::Special;
    return st->st_uid == geteuid() ? DalFound::Own : DalFound::OthersFile;
}

// The user `uid` as a person reads it: "user NAME (uid N)".
inline std::string DalUserText(uid_t uid)
{
    struct passwd pw, *found = nullptr;
    char buf[1024];
    std::string text = "uid " + std::to_string(static_cast<unsigned long>(uid));
    if (getpwuid_r(uid, &pw, buf, sizeof buf, &found) == 0 && found)
        return std::string("user ") + found->pw_name + " (" + text + ")";
    return text;
}

// The kind of a file that is no regular file, for a message.
inline const char* DalKindText(const struct stat& st)
{
    return S_ISDIR(st.st_mode)    ? "a directory"
           : S_ISLNK(st.st_mode)  ? "a symbolic link"
           : S_ISFIFO(st.st_mode) ? "a FIFO"
           : S_ISSOCK(st.st_mode) ? "a socket"
           : S_ISREG(st.st_mode)  ? "a file"
                                  : "a device";
}

// What was found, for a message: "a directory", "a file of user nobody
// (uid 65534)", ...
inline std::string DalFoundText(DalFound kind, const struct stat& st)
{
    switch (kind) {
    case DalFound::None: return "nothing";
    case DalFound::Own: return "a file of yours";
    case DalFound::OthersFile:
    case DalFound::Link:
    case DalFound::Directory:
    case DalFound::Special: return std::string(DalKindText(st)) + " of " + DalUserText(st.st_uid);
    }
    return "something else";
}

// The permission bits a file written in the place of `old` (its lstat)
// takes over: only those of a regular file of the writer's own, never the
// set-user-id, set-group-id or sticky bit. False: the new file takes the
// creator's default (DalCreationMode).
inline bool DalModeToKeep(const struct stat& old, mode_t* mode)
{
    if (!S_ISREG(old.st_mode) || old.st_uid != geteuid())
        return false;
    *mode = old.st_mode & 0777;
    return true;
}

// A file the layer makes is made readable by its owner only (0600) and
// takes its final mode through its descriptor once its bytes are whole:
// a reader who opens it while it is written never holds a descriptor of
// bytes its final mode keeps from him. The creator's default mode: 0666
// less the umask, read without changing it (another thread may be making
// a file meanwhile).
constexpr mode_t DAL_PRIVATE_MODE = 0600;

inline mode_t DalCreationMode()
{
    mode_t mask = 0;
    bool known = false;
    if (FILE* f = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned value = 0;
        while (!known && std::fgets(line, sizeof line, f))
            known = std::sscanf(line, "Umask: %o", &value) == 1;
        mask = static_cast<mode_t>(value);
        std::fclose(f);
    }
    if (!known)
        umask(mask = umask(022));   // no /proc: the only other way to read it
    return 0666 & ~mask;
}

// The mode a new file written in the place of `old` (its lstat; nullptr:
// nothing there) is given when whole.
inline mode_t DalFinalMode(const struct stat* old)
{
    mode_t mode = 0;
    return old && DalModeToKeep(*old, &mode) ? mode : DalCreationMode();
}

// Why a write may not rename its file onto `name` in `dir` ("" when it
// may): the name is free, or holds a regular file of the writer's own;
// anything of another user's, a link, a directory or a special file is
// never destroyed by a name the writer was not given. `named` (the
// output's own name, which the user gave, with --force): a file or link
// of another user's there is replaced where the writer may replace it, so
// that the rename never fails half way. In a sticky folder (a shared one,
// as /tmp) only a file of the writer's own, or one of the folder's owner's
// where the writer is the superuser, is replaced: another user's file there
// (neither the writer's nor the folder owner's) is refused to root as well,
// as the system refuses to open it for writing (protected_regular).
inline bool DalStickyReplaceable(const struct stat& st, const struct stat& folder)
{
    if (!(folder.st_mode & S_ISVTX) || st.st_uid == geteuid())
        return true;
    return geteuid() == 0 && st.st_uid == folder.st_uid;
}

inline std::string DalRenameOntoRefused(int dir, const std::string& name, bool named)
{
    struct stat st, folder;
    DalFound found = DalFoundAt(dir, name, &st);
    if (found == DalFound::None || found == DalFound::Own)
        return "";
    bool replaceable = found == DalFound::OthersFile || found == DalFound::Link;
    if (named && replaceable && fstat(dir, &folder) == 0 && DalStickyReplaceable(st, folder))
        return "";   // the name the user gave: the file or link there is replaced, never written through
    return "is " + DalFoundText(found, st) + ", which this write may not replace";
}

// The same for a path: its folder opened for the check.
inline std::string DalRenameOntoRefusedPath(const std::string& path, bool named)
{
    int dir = open(DalDirOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string why = dir >= 0 ? DalRenameOntoRefused(dir, DalBaseOf(path), named) : "";
    if (dir >= 0)
        close(dir);
    return why;
}

// Makes the names a directory holds durable.
inline void DalSyncDir(const std::string& dir)
{
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

inline bool DalPathExists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Moves the file `from` to the name `to`, which must hold nothing: a file
// put there meanwhile stays and the move fails (EEXIST). Where the file
// system cannot refuse a name that is taken, a plain rename does.
inline int DalRenameNoReplace(int fromDir, const char* from, int toDir, const char* to)
{
    int r = renameat2(fromDir, from, toDir, to, RENAME_NOREPLACE);
    if (r != 0 && (errno == EINVAL || errno == ENOSYS))
        r = renameat(fromDir, from, toDir, to);
    return r;
}

// The record's text; false when a name cannot be held in it.
inline bool DalCommitText(const DalCommit& c, std::string* text)
{
    *text = std::string(DAL_COMMIT_HEAD) + "\n" + "owner " + std::to_string(static_cast<long>(geteuid())) + "\n";
    auto line = [&](const char* key, const std::string& path) {
        if (path.empty() || path.find('\n') != std::string::npos)
            return false;
        *text += std::string(key) + " " + path + "\n";
        return true;
    };
    bool ok = true;
    for (size_t i = 0; i < c.Renames.size(); ++i) {
        ok = ok && line("rename", c.Renames[i].first) && line("to", c.Renames[i].second);
        auto id = [&](const char* key, const std::vector<DalFileId>& ids) {
            if (ok && i < ids.size() && ids[i].Known())
                *text += std::string(key) + " " + std::to_string(static_cast<unsigned long long>(ids[i].Dev)) + " " +
                         std::to_string(static_cast<unsigned long long>(ids[i].Ino)) + "\n";
        };
        id("file", c.Files);
        id("claim", c.Claims);
    }
    for (size_t i = 0; i < c.Removals.size(); ++i) {
        ok = ok && line("remove", c.Removals[i]);
        if (i < c.Identities.size() && !c.Identities[i].empty())
            ok = ok && line("identity", c.Identities[i]);
    }
    for (const std::string& p : c.Records)
        ok = ok && line("record", p);
    *text += "end\n";
    return ok;
}

// Writes every copy of the record (whole or not at all: a temporary
// flushed and moved to the record's name, which must be free). False with
// `why` when one cannot be written; the copies written are removed again.
// `copied` (tests) is told of each copy once it is in place.
inline bool DalCommitWrite(const DalCommit& c, const std::string& tag, std::string* why,
                           const std::function<void(size_t)>& copied = {})
{
    std::string text;
    if (!DalCommitText(c, &text)) {
        *why = "a name the commit record cannot hold";
        return false;
    }
    for (size_t i = 0; i < c.Records.size(); ++i) {
        const std::string& record = c.Records[i];
        std::string temp = record + "." + tag + ".tmp";
        int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, DAL_PRIVATE_MODE);
        struct stat st {};
        bool written = fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                       fsync(fd) == 0 && fstat(fd, &st) == 0;
        int err = errno;
        if (fd >= 0)
            close(fd);
        // Noted before it takes its name: an interrupt finds it the
        // writer's own there, never a file put at the name by someone else.
        if (written)
            DalNoteRecord(st.st_dev, st.st_ino);
        if (!written || DalRenameNoReplace(AT_FDCWD, temp.c_str(), AT_FDCWD, record.c_str()) != 0) {
            err = written ? errno : err;
            if (written)
                DalForgetRecordAt(AT_FDCWD, temp.c_str());
            if (fd >= 0)
                unlink(temp.c_str());
            for (size_t j = 0; j < i; ++j) {
                DalForgetRecordAt(AT_FDCWD, c.Records[j].c_str());
                unlink(c.Records[j].c_str());
            }
            *why = record + ": " + (err == EEXIST ? std::string("a file of that name was put there") : std::strerror(err));
            return false;
        }
        DalSyncDir(DalDirOf(record));
        if (copied)
            copied(i);   // tests: a writer stopped between its copies
    }
    return true;
}

// The claims of a commit under way: each claim's folder and descriptor,
// noted for an interrupt to remove (as a lock file) until the record
// names them.
struct DalClaimsHeld {
    struct Held {
        int Dir = -1, Fd = -1;
        DalHeldLockFile* Note = nullptr;
    };
    std::vector<Held> Files;
    // The record names the claims now: an interrupt leaves them to it.
    void Forget()
    {
        for (Held& h : Files) {
            DalForgetLockFile(h.Note);
            close(h.Fd);
            close(h.Dir);
        }
        Files.clear();
    }
    ~DalClaimsHeld() { Forget(); }
};

// Gives back the names `c` claimed: each claim still the writer's empty
// file there goes.
inline void DalCommitRelease(DalCommit* c, DalClaimsHeld* held)
{
    for (size_t i = 0; i < c->Claims.size() && i < c->Renames.size(); ++i) {
        struct stat st;
        const std::string& name = c->Renames[i].second;
        if (c->Claims[i].Known() && DalFoundAt(AT_FDCWD, name, &st) == DalFound::Own && st.st_nlink == 1 &&
            st.st_size == 0 && st.st_dev == c->Claims[i].Dev && st.st_ino == c->Claims[i].Ino)
            unlink(name.c_str());
        c->Claims[i] = DalFileId{};
    }
    held->Forget();
}

// Claims every name the commit renames onto that is free: an empty file
// of the writer's own made there exclusively (noted in `c->Claims`, held
// in `held`), which its rename replaces, so that nobody can take the name
// between the check and the rename. False with why (naming the file) when
// a name cannot be claimed: nothing renamed, the claims made given back.
// A target's own output name is never claimed: a claim there that a kill
// left before the record would pass for an empty output of the user's,
// which nothing may remove or read as the file. Run as a DalFileStep.
inline bool DalCommitClaim(DalCommit* c, DalClaimsHeld* held, std::string* why)
{
    c->Claims.assign(c->Renames.size(), DalFileId{});
    for (size_t i = 0; i < c->Renames.size(); ++i) {
        const std::string& name = c->Renames[i].second;
        const bool output = std::any_of(c->Records.begin(), c->Records.end(),
                                        [&](const std::string& r) { return DalCommitRecordOf(name) == r; });
        struct stat st;
        if (output || DalFoundAt(AT_FDCWD, name, &st) != DalFound::None) {
            // Taken already: checked again, for what may have been put
            // there since the names were checked.
            std::string refused = DalRenameOntoRefusedPath(name, output);
            if (refused.empty())
                continue;
            DalCommitRelease(c, held);
            *why = name + " " + refused + " (nothing renamed, the old file stands)";
            return false;
        }
        DalClaimsHeld::Held h;
        h.Dir = open(DalDirOf(name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        h.Fd = h.Dir < 0 ? -1
                         : openat(h.Dir, DalBaseOf(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                  DAL_PRIVATE_MODE);
        if (h.Fd < 0 || fstat(h.Fd, &st) != 0) {
            int err = errno;
            if (h.Fd >= 0)
                close(h.Fd);
            if (h.Dir >= 0)
                close(h.Dir);
            DalCommitRelease(c, held);
            *why = name + (err == EEXIST ? std::string(" was taken before this write could claim it")
                                         : ": " + std::string(std::strerror(err))) +
                   " (nothing renamed, the old file stands)";
            return false;
        }
        h.Note = DalNoteLockFile(h.Dir, h.Fd, DalBaseOf(name).c_str());
        held->Files.push_back(h);
        c->Claims[i] = DalFileId{st.st_dev, st.st_ino};
    }
    return true;
}

// Whether `name` is "<base>.<8 hex digits>.tmp"; the digits into `tag`.
inline bool DalTempOf(const std::string& name, const std::string& base, std::string* tag)
{
    if (name.size() != base.size() + 13 || name.compare(0, base.size() + 1, base + ".") != 0 ||
        name.compare(name.size() - 4, 4, ".tmp") != 0)
        return false;
    *tag = name.substr(base.size() + 1, 8);
    for (char ch : *tag)
        if (!std::isxdigit(static_cast<unsigned char>(ch)))
            return false;
    return true;
}

// Whether `name` is one of the names a write of `file` (a final name, no
// folder) uses under a temporary name: the file, a segment "<stem>_<n><ext>"
// or the commit record.
inline bool DalOutputTemp(const std::string& name, const std::string& file, std::string* tag)
{
    if (DalTempOf(name, file, tag) || DalTempOf(name, DalCommitRecordOf(file), tag))
        return true;
    size_t dot = file.rfind('.');
    std::string stem = dot == std::string::npos ? file : file.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : file.substr(dot);
    if (name.size() < stem.size() + 2 + ext.size() + 13 || name.compare(0, stem.size() + 1, stem + "_") != 0)
        return false;
    size_t end = stem.size() + 1;
    while (end < name.size() && std::isdigit(static_cast<unsigned char>(name[end])))
        ++end;
    return end > stem.size() + 1 && DalTempOf(name, name.substr(0, end) + ext, tag);
}

// ---- segment header and trailer fields, as far as a commit needs them ----------------

// The 1024-byte header (`trailer` false) or trailer (the file's last 1024
// bytes) of the segment file `name` in the folder `dir` (or AT_FDCWD);
// false when it cannot be read or is not one. A link is none.
inline bool DalSegmentBlockAt(int dir, const std::string& name, bool trailer, char block[1024])
{
    int fd = openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    struct stat st;
    bool ok = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 2048 &&
              pread(fd, block, 1024, trailer ? st.st_size - 1024 : 0) == 1024;
    if (fd >= 0)
        close(fd);
    return ok && std::strncmp(block, "Galvendor Quorvix Segmented File", 34) == 0;
}

inline bool DalSegmentBlock(const std::string& path, bool trailer, char block[1024])
{
    return DalSegmentBlockAt(AT_FDCWD, path, trailer, block);
}

inline std::string DalSegmentGuid(const char block[1024])
{
    return std::string(block + 40, strnlen(block + 40, 40));
}

inline int DalSegmentNumber(const char block[1024])
{
    char text[5] = {};
    std::memcpy(text, block + 109, 4);
    return std::atoi(text);
}

// The identity (GUID) a segment's header or trailer carries; "" when it is
// no segment.
inline std::string DalSegmentIdAt(int dir, const std::string& name, bool trailer)
{
    char block[1024];
    return DalSegmentBlockAt(dir, name, trailer, block) ? DalSegmentGuid(block) : "";
}

// ---- reading a record ------------------------------------------------------------------

// A decimal number of digits only; -1 when it is none.
inline long long DalNumber(const std::string& text)
{
    if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::strtoll(text.c_str(), nullptr, 10);
}

// Parses a record's text; false when it is none (`*damaged` false: it does
// not start as one, so it is none of ours) or does not read whole
// (`*damaged` true).
inline bool DalCommitParse(const std::string& all, DalCommit* c, bool* damaged)
{
    *damaged = false;
    *c = DalCommit{};
    if (all.compare(0, std::strlen(DAL_COMMIT_HEAD) + 1, std::string(DAL_COMMIT_HEAD) + "\n") != 0)
        return false;
    std::vector<std::string> lines;
    for (size_t at = 0, nl; at < all.size(); at = nl + 1) {
        if ((nl = all.find('\n', at)) == std::string::npos)
            break;   // a last line without its end: not whole
        lines.push_back(all.substr(at, nl - at));
    }
    bool whole = lines.size() >= 2 && lines.back() == "end";
    std::string from, last;
    for (size_t i = 1; whole && i + 1 < lines.size(); ++i) {
        const std::string& l = lines[i];
        size_t sp = l.find(' ');
        std::string key = l.substr(0, sp), path = sp == std::string::npos ? "" : l.substr(sp + 1);
        if (path.empty() || (key == "to") != !from.empty())
            whole = false;
        else if (key == "owner" && i == 1)
            c->Owner = DalNumber(path);
        else if (key == "rename")
            from = path;
        else if (key == "to") {
            c->Renames.emplace_back(std::exchange(from, {}), path);
            c->Files.emplace_back();
            c->Claims.emplace_back();
        } else if ((key == "file" && last == "to") || (key == "claim" && (last == "to" || last == "file"))) {
            size_t sp2 = path.find(' ');
            long long dev = sp2 == std::string::npos ? -1 : DalNumber(path.substr(0, sp2));
            long long ino = sp2 == std::string::npos ? -1 : DalNumber(path.substr(sp2 + 1));
            whole = dev >= 0 && ino >= 0;
            (key == "file" ? c->Files : c->Claims).back() = {static_cast<dev_t>(dev), static_cast<ino_t>(ino)};
        } else if (key == "remove") {
            c->Removals.push_back(path);
            c->Identities.emplace_back();
        } else if (key == "identity" && last == "remove" && c->Identities.back().empty())
            c->Identities.back() = path;
        else if (key == "record")
            c->Records.push_back(path);
        else
            whole = false;
        last = key;
    }
    *damaged = !whole || !from.empty();
    return !*damaged;
}

// How a record file stands.
enum class DalRecordState { None, Read, Foreign };

// The text of the record `name` in the folder `dir`, when this user may
// follow it: a regular file (no link) of its own that nobody else may
// write. Anything else is `Foreign`, with why.
inline DalRecordState DalRecordTextAt(int dir, const std::string& name, std::string* text, std::string* why,
                                      struct stat* st)
{
    int fd = openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0 && errno == ENOENT)
        return DalRecordState::None;
    if (fd < 0 || fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
        int err = errno;
        struct stat found;
        DalFound kind = DalFoundAt(dir, name, &found);
        *why = fd < 0 && kind == DalFound::Own ? std::string("cannot be read: ") + std::strerror(err)
                                               : "is " + DalFoundText(kind, found) + ", not a commit record";
        if (fd >= 0)
            close(fd);
        return DalRecordState::Foreign;
    }
    if (st->st_uid != geteuid() || (st->st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        close(fd);
        *why = st->st_uid != geteuid() ? "is a file of " + DalUserText(st->st_uid) +
                                             ": it is no record of this user's writes"
                                       : "may be written by others: it is not followed";
        return DalRecordState::Foreign;
    }
    text->clear();
    char buf[4096];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;)
        text->append(buf, static_cast<size_t>(n));
    close(fd);
    return DalRecordState::Read;
}

// Reads a record by its path; false when there is none or it does not
// read whole (`*damaged` then says a record is there). A file of that
// name that does not start as a record is none of ours.
inline bool DalCommitRead(const std::string& record, DalCommit* c, bool* damaged, std::string* text = nullptr)
{
    *damaged = false;
    *c = DalCommit{};
    std::string all, why;
    struct stat st;
    if (DalRecordTextAt(AT_FDCWD, record, &all, &why, &st) != DalRecordState::Read)
        return false;
    bool ok = DalCommitParse(all, c, damaged);
    if (text)
        *text = std::move(all);
    return ok;
}

// ---- the names a commit may touch ---------------------------------------------------------


// Whether `name` is a segment name the writer makes for the file `file`
// (no folder): "<stem>_<n><ext>" with n from 1 to 1000, without leading
// zeros.
inline bool DalSegmentNameOf(const std::string& name, const std::string& file)
{
    size_t dot = file.rfind('.');
    std::string stem = dot == std::string::npos ? file : file.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : file.substr(dot);
    if (name.size() < stem.size() + 2 + ext.size() || name.compare(0, stem.size() + 1, stem + "_") != 0 ||
        name.compare(name.size() - ext.size(), ext.size(), ext) != 0)
        return false;
    std::string digits = name.substr(stem.size() + 1, name.size() - ext.size() - stem.size() - 1);
    if (digits.empty() || digits.size() > 4 || digits[0] == '0')
        return false;
    for (char ch : digits)
        if (!std::isdigit(static_cast<unsigned char>(ch)))
            return false;
    return std::atoi(digits.c_str()) <= 1000;
}

// The output a segment's path "<folder>/<stem>_<n><ext>" belongs to,
// "<folder>/<stem><ext>"; `path` itself when its name is no segment name.
inline std::string DalOutputOfSegment(const std::string& path)
{
    const std::string base = DalBaseOf(path);
    const size_t dot = base.rfind('.'), cut = base.rfind('_', dot == std::string::npos ? std::string::npos : dot);
    if (cut == std::string::npos || cut == 0)
        return path;
    const std::string file = base.substr(0, cut) + (dot == std::string::npos || dot < cut ? "" : base.substr(dot));
    return DalSegmentNameOf(base, file) ? path.substr(0, path.size() - base.size()) + file : path;
}

// Whether `path` is the output `output` or one of its segments, in the
// output's folder (as the record spells both).
inline bool DalNameOfOutput(const std::string& path, const std::string& output)
{
    return DalDirOf(path) == DalDirOf(output) &&
           (DalBaseOf(path) == DalBaseOf(output) || DalSegmentNameOf(DalBaseOf(path), DalBaseOf(output)));
}

// ---- one writer of an output at a time ----------------------------------------------------

// The advisory lock of an output: `flock` on "OUT.lock" beside it, a file
// the holder made (never one found there) holding "vym output lock,
// process N". The file appears whole and locked (made unnamed, then
// linked to its name, where the file system allows), and the holder
// removes it when it lets go, or its interrupt handler does. A lock file
// found at the name is used only when it is provably a lock of this kind
// of the same user: a regular file of the user's own, with one name and
// this content; locked by a process of the user's, it is held (the
// process it names, or else the holder, is named); not locked, or locked
// only by other users' processes (no writer of his), its writer died, and
// it goes. Anything else there (a directory, a link,
// another user's file, a file of the user's own that is no lock) is never
// written, truncated or removed: the write is refused, naming it.
constexpr const char* DAL_LOCK_TEXT = "vym output lock, process ";

// The process a lock file's text names; 0 when it is none of this kind.
inline long DalLockHolderOf(const std::string& text)
{
    if (text.rfind(DAL_LOCK_TEXT, 0) != 0)
        return 0;
    std::string t = text.substr(std::strlen(DAL_LOCK_TEXT));
    if (t.size() < 2 || t.back() != '\n')
        return 0;
    long long pid = DalNumber(t.substr(0, t.size() - 1));
    return pid > 0 && pid <= 0x7fffffff ? static_cast<long>(pid) : 0;
}

// The effective user id of process `pid`; -2 when there is no such
// process, -1 when it cannot be told.
inline long DalProcessUser(long pid)
{
    long uid = -1;
    if (pid <= 0)
        return uid;
    if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
        return -2;
    if (FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "re")) {
        char line[256];
        long real = 0;
        while (uid < 0 && std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "Uid: %ld %ld", &real, &uid) != 2)
                uid = -1;
        std::fclose(f);
    }
    return uid;
}

// Whether the `flock` held on the file `st` may be a writer's of the
// file's owner (a writer runs as the owner of the files it makes, and
// hands its lock to no other process): false when /proc/locks names as
// its holders only processes of other users, or processes that have ended
// (the lock handed on), whose lock keeps nothing of the owner's.
// `*holder`: the process to name, `writer` (the one the file names) when
// it holds the lock or the holders cannot be told, else a holder of the
// owner's.
inline bool DalOwnersLockHeld(const struct stat& st, long writer, long* holder)
{
    *holder = writer;
    FILE* f = std::fopen("/proc/locks", "re");
    if (!f)
        return true;
    bool any = false, told = true, writerHolds = false;
    long owners = 0;
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
        // "1: FLOCK  ADVISORY  READ  1234 08:01:5678 0 EOF"; a waiter's line holds "->".
        char kind[16] = {};
        long pid = 0;
        unsigned major = 0, minor = 0;
        unsigned long long ino = 0;
        if (std::strstr(line, "->") ||
            std::sscanf(line, "%*d: %15s %*s %*s %ld %x:%x:%llu", kind, &pid, &major, &minor, &ino) != 5 ||
            std::strcmp(kind, "FLOCK") != 0 || ino != st.st_ino || makedev(major, minor) != st.st_dev)
            continue;
        any = true;
        const long uid = pid == writer ? -1 : DalProcessUser(pid);
        writerHolds = writerHolds || pid == writer;
        told = told && (pid == writer || uid != -1);
        if (uid == static_cast<long>(st.st_uid) && owners == 0)
            owners = pid;
    }
    std::fclose(f);
    if (!any || !told || writerHolds)
        return true;
    *holder = owners;
    return owners != 0;
}

// What a lock file found at `name` in `dir` is. 1: a stale lock of this
// user's (its writer died), removed now; 0: held by a live process (its
// id into `*holder`, 0 when unknown); -1: gone meanwhile; -2: something
// that is no lock of this user's (why into `*why`), left as it is.
inline int DalExamineLockFile(int dir, const std::string& name, long* holder, std::string* why)
{
    *holder = 0;
    int fd = openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT)
        return -1;
    struct stat st {}, named;
    DalFound kind = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)
                        ? (st.st_uid == geteuid() ? DalFound::Own : DalFound::OthersFile)
                        : DalFoundAt(dir, name, &st);
    char text[64] = {};
    ssize_t n = kind == DalFound::Own ? pread(fd, text, sizeof text - 1, 0) : -1;
    long pid = n > 0 ? DalLockHolderOf(std::string(text, static_cast<size_t>(n))) : 0;
    int answer = -2;
    long live = 0;
    const bool own = kind == DalFound::Own && st.st_nlink == 1;
    // Locked by a process of the user's: a live holder, whatever the file
    // says (the writer it names when that one holds it, else the holder is
    // named). A lock only other users' processes hold is no writer's of
    // his: its writer has ended, and it is stale.
    if (own && flock(fd, LOCK_EX | LOCK_NB) != 0 && (DalOwnersLockHeld(st, pid, &live) || pid == 0)) {
        *holder = live;
        answer = 0;
    } else if (own && pid > 0) {
        // Stale: removed only while the name still holds the file examined.
        answer = fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == st.st_dev &&
                         named.st_ino == st.st_ino && unlinkat(dir, name.c_str(), 0) == 0
                     ? 1
                     : -1;
    } else if (kind == DalFound::None) {
        answer = -1;
    } else {
        *why = "is " + (kind == DalFound::Own ? std::string(st.st_nlink == 1 ? "a file of yours that is no lock of vym's"
                                                                             : "a file of yours with another name")
                                              : DalFoundText(kind, st)) +
               ", not a lock this writer made: it is left as it is (remove it, or write the output elsewhere)";
    }
    if (fd >= 0)
        close(fd);
    return answer;
}

class DalOutputLock {
public:
    DalOutputLock() = default;
    DalOutputLock(const DalOutputLock&) = delete;
    DalOutputLock& operator=(const DalOutputLock&) = delete;
    ~DalOutputLock() { Release(); }

    // 1 taken; 0 another process holds it (its id into `*holder`, 0 when
    // unknown); -1 no lock file can be made (errno: a folder not there yet,
    // or one this user may not write); -2 the name holds something that is
    // no lock of this user's (why into `*why`, the lock file's path first).
    int Take(const std::string& output, long* holder, std::string* why = nullptr)
    {
        Release();
        *holder = 0;
        name_ = DalBaseOf(output) + ".lock";
        if ((dir_ = open(DalDirOf(output).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) < 0)
            return -1;
        std::string found;
        for (int tries = 0; tries < 100; ++tries) {
            {
                DalFileStep step;   // made and noted before an interrupt looks
                if ((fd_ = Make()) >= 0)
                    noted_ = DalNoteLockFile(dir_, fd_, name_.c_str());
            }
            if (fd_ >= 0)
                return 1;
            if (errno != EEXIST)
                break;
            int r = DalExamineLockFile(dir_, name_, holder, &found);
            if (r == 0 || r == -2) {
                if (why)
                    *why = DalDirOf(output) + "/" + name_ + " " + found;
                Release();
                return r;
            }
        }
        int err = errno;
        Release();
        errno = err;
        return -1;
    }

    void Release()
    {
        if (fd_ >= 0) {
            // Only the file this lock made: never one put at its name since.
            struct stat mine, named;
            if (fstat(fd_, &mine) == 0 && fstatat(dir_, name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                mine.st_dev == named.st_dev && mine.st_ino == named.st_ino)
                unlinkat(dir_, name_.c_str(), 0);
            DalForgetLockFile(noted_);
            noted_ = nullptr;
            close(fd_);
        }
        if (dir_ >= 0)
            close(dir_);
        fd_ = dir_ = -1;
    }

    bool Held() const { return fd_ >= 0; }

private:
    // The lock file, made locked and whole at a free name; -1 and errno
    // (EEXIST: the name is taken).
    int Make()
    {
        const std::string text = DAL_LOCK_TEXT + std::to_string(static_cast<long>(getpid())) + "\n";
        auto fill = [&](int fd) {
            return flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                   pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
        };
        int fd = openat(dir_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, DAL_PRIVATE_MODE);
        if (fd >= 0) {
            const std::string proc = "/proc/self/fd/" + std::to_string(fd);
            if (fill(fd) && linkat(AT_FDCWD, proc.c_str(), dir_, name_.c_str(), AT_SYMLINK_FOLLOW) == 0)
                return fd;
            int err = errno;
            close(fd);
            if (err != ENOENT) {   // no /proc: made the other way
                errno = err;
                return -1;
            }
        } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            return -1;
        }
        fd = openat(dir_, name_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, DAL_PRIVATE_MODE);
        if (fd >= 0 && !fill(fd)) {
            int err = errno;
            unlinkat(dir_, name_.c_str(), 0);
            close(fd);
            errno = err == EEXIST ? EIO : err;
            return -1;
        }
        return fd;
    }

    int dir_ = -1, fd_ = -1;
    DalHeldLockFile* noted_ = nullptr;
    std::string name_;
};

// Why an output whose lock another process holds is not written.
// The engine's message number for an output another writer holds.
constexpr long DAL_OUTPUT_IN_USE = 9457;

inline std::string DalLockHeldText(long holder)
{
    return "is being written by " +
           (holder > 0 ? "process " + std::to_string(holder) : std::string("another process")) +
           " (one writer of an output at a time)";
}

// ---- the plan of a commit ------------------------------------------------------------------

// An output a record names, and its folder opened once: every check and
// step of the commit on its files goes through that descriptor, so a
// folder renamed or swapped for a link meanwhile is never acted in.
struct DalCommitTarget {
    std::string Output;        // the output's path as the record spells it
    std::string Name;          // its last part
    int Dir = -1;              // its folder
    bool Trusted = false;      // its steps are taken
    std::string Standing;      // the identity of the file that takes the output's name
};

struct DalCommitStep {
    size_t Target = 0;
    std::string From, To;      // a rename's names; a removal's or a record's name in From
    std::string Id;            // a removal: the old file's identity its header carries ("" unknown)
    DalFileId File;            // a rename: the temporary as the writer made it
    DalFileId Claim;           // a rename: the empty file that held its free name (unknown: none)
};

// What a commit does, checked before any of it is done.
struct DalCommitPlan {
    std::vector<DalCommitTarget> Targets;
    std::vector<DalCommitStep> Renames, Removals, Records;
    std::vector<DalCommitStep> Orphans;   // temporaries of targets left out, still the writer's files
    long Owner = -1;           // the writer's user id
    int Skipped = 0;           // steps of targets left out
    bool Begun = true;         // false: a copy of the record was never written, so nothing was renamed
    std::vector<std::unique_ptr<DalOutputLock>> Locks;   // the outputs' locks a roll forward holds

    DalCommitPlan() = default;
    DalCommitPlan(const DalCommitPlan&) = delete;
    DalCommitPlan& operator=(const DalCommitPlan&) = delete;
    ~DalCommitPlan()
    {
        for (const DalCommitTarget& t : Targets)
            if (t.Dir >= 0)
                close(t.Dir);
    }
};

inline bool DalExistsAt(int dir, const std::string& name, struct stat* st = nullptr)
{
    struct stat s;
    return dir >= 0 && fstatat(dir, name.c_str(), st ? st : &s, AT_SYMLINK_NOFOLLOW) == 0;
}

// Whether `name` in `dir` is the file `id` that the writer `owner` made: a
// regular file of that user's (who must be the user running this), with
// one name, that device and inode. Nothing else is ever renamed.
inline bool DalIsWritersFile(int dir, const std::string& name, const DalFileId& id, long owner)
{
    struct stat st;
    return id.Known() && owner == static_cast<long>(geteuid()) && DalFoundAt(dir, name, &st) == DalFound::Own &&
           st.st_nlink == 1 && st.st_dev == id.Dev && st.st_ino == id.Ino;
}

// Whether the removal `r` may go now: its file is a segment whose header
// carries the old file's identity, not the one the output's name stands
// for. "" when it may (or is gone already), else why not.
inline std::string DalRemovalRefused(const DalCommitPlan& p, const DalCommitStep& r)
{
    const DalCommitTarget& t = p.Targets[r.Target];
    if (!DalExistsAt(t.Dir, r.From))
        return "";
    std::string id = DalSegmentIdAt(t.Dir, r.From, false);
    if (id.empty())
        return "is no segment file";
    if (t.Standing.empty())
        return "cannot be told from " + t.Output + ", which reads as no segmented file";
    if (id == t.Standing)
        return "is a segment of the file " + t.Output + " stands for";
    if (!r.Id.empty() && id != r.Id)
        return "carries another identity than the old file's";
    return "";
}

// Whether an undo of the plan's commit was under way: nothing renamed on
// any target (the caller checked), every temporary known by device and
// inode and either still the writer's file or gone, one of them gone. The
// commit renames only once every copy of the record is written, and then
// each temporary is there or has its name; only an undo, which removes the
// temporaries before the copies, leaves one gone before anything was
// renamed. It is finished, never refused; anything else at a temporary's
// name is refused as before.
inline bool DalUndoBegun(const DalCommitPlan& p)
{
    bool gone = false;
    for (const auto* steps : {&p.Renames, &p.Orphans})
        for (const DalCommitStep& r : *steps) {
            const DalCommitTarget& t = p.Targets[r.Target];
            if (!r.File.Known() || (DalExistsAt(t.Dir, r.From) && !DalIsWritersFile(t.Dir, r.From, r.File, p.Owner)))
                return false;
            gone = gone || (t.Trusted && !DalExistsAt(t.Dir, r.From));
        }
    return gone;
}

// The target a step's file `path` (and a rename's temporary `temp`)
// belongs to, or -1.
inline long DalStepTarget(const DalCommitPlan& p, const std::string& path, bool segmentOnly,
                          const std::string& temp = "")
{
    std::string tag;
    for (size_t i = 0; i < p.Targets.size(); ++i) {
        const DalCommitTarget& t = p.Targets[i];
        bool name = segmentOnly ? DalDirOf(path) == DalDirOf(t.Output) && DalSegmentNameOf(DalBaseOf(path), t.Name)
                                : DalNameOfOutput(path, t.Output);
        if (name && (temp.empty() || (DalDirOf(temp) == DalDirOf(t.Output) &&
                                      DalOutputTemp(DalBaseOf(temp), t.Name, &tag))))
            return static_cast<long>(i);
    }
    return -1;
}

// The outputs the record lists, their folders opened, and which of them
// this record's steps may touch: all (`read` empty: the writer's own
// commit), else the one whose copy is the record read (`read`, its status
// `readSt`, its bytes `text`) and those whose copy is there and reads the
// same (the copies are removed one by one at the end of a commit).
inline bool DalPlanTargets(const DalCommit& c, const std::string& text, const struct stat* readSt,
                           DalCommitPlan* p, std::string* why)
{
    const std::string suffix = ".commit";
    bool self = readSt == nullptr;
    for (const std::string& r : c.Records) {
        if (r.size() <= suffix.size() || r.compare(r.size() - suffix.size(), suffix.size(), suffix) != 0) {
            *why = "names a record " + r + " that is no output's";
            return false;
        }
        DalCommitTarget t;
        t.Output = r.substr(0, r.size() - suffix.size());
        t.Name = DalBaseOf(t.Output);
        t.Dir = open(DalDirOf(r).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat st;
        std::string copy, ignored;
        DalRecordState state = t.Dir < 0 || !readSt ? DalRecordState::None
                                                    : DalRecordTextAt(t.Dir, DalBaseOf(r), &copy, &ignored, &st);
        if (!readSt) {
            t.Trusted = t.Dir >= 0;
        } else if (state == DalRecordState::Read && st.st_dev == readSt->st_dev && st.st_ino == readSt->st_ino) {
            t.Trusted = self = true;
        } else {
            t.Trusted = state == DalRecordState::Read && copy == text;
        }
        if (!readSt && !t.Trusted) {
            *why = DalDirOf(r) + ": " + std::strerror(errno);
            p->Targets.push_back(std::move(t));
            return false;
        }
        p->Targets.push_back(std::move(t));
    }
    if (!self)
        *why = "does not name itself among its copies: it is not this output's";
    return self;
}

// Checks every step of the record `c` against its outputs: it may only
// rename an output's temporaries (one of its names and ".<tag>.tmp", in
// its folder, a regular file) to that output's own names and remove that
// output's old segments (a segment name the writer makes, whose header
// carries the old file's identity), for the outputs whose records it
// lists, itself among them. Steps of an output whose copy of the record
// is gone or differs are left out; a copy gone while that output's
// temporaries are still there was never written, and the commit never
// began (`Begun` false). Anything else makes the record none to follow
// (false, with why). `text` and `readSt`: see DalPlanTargets.
inline bool DalCommitPlanOf(const DalCommit& c, const std::string& text, const struct stat* readSt,
                            DalCommitPlan* p, std::string* why)
{
    if (!DalPlanTargets(c, text, readSt, p, why))
        return false;
    p->Owner = readSt ? c.Owner : static_cast<long>(geteuid());
    std::vector<std::string> renamed(p->Targets.size());   // a target left out: a name its rename took
    for (size_t k = 0; k < c.Renames.size(); ++k) {
        const auto& [from, to] = c.Renames[k];
        long i = DalStepTarget(*p, to, false, from);
        if (i < 0) {
            *why = "names " + from + " -> " + to + ", which is not a temporary of a listed output and its name";
            return false;
        }
        DalCommitTarget& t = p->Targets[static_cast<size_t>(i)];
        DalCommitStep step{static_cast<size_t>(i), DalBaseOf(from), DalBaseOf(to), "",
                           k < c.Files.size() ? c.Files[k] : DalFileId{},
                           k < c.Claims.size() ? c.Claims[k] : DalFileId{}};
        if (!t.Trusted) {
            // A target whose copy is not there (or not this record) while
            // its temporary is still the writer's file: that copy was never
            // written, and the commit never began on any target.
            ++p->Skipped;
            if (DalIsWritersFile(t.Dir, step.To, step.File, p->Owner))
                renamed[static_cast<size_t>(i)] = to;
            if (DalIsWritersFile(t.Dir, step.From, step.File, p->Owner)) {
                p->Begun = false;
                p->Orphans.push_back(std::move(step));
            } else if (DalIsWritersFile(t.Dir, step.To, step.Claim, p->Owner)) {
                p->Orphans.push_back(std::move(step));   // its claim, for an undo to give back
            }
            continue;
        }
        p->Renames.push_back(std::move(step));
    }
    // A target left out that is renamed in part began the commit: no other
    // folder may have it undone.
    for (const DalCommitStep& r : p->Orphans)
        if (!renamed[r.Target].empty()) {
            *why = renamed[r.Target] + " was renamed by this commit, but its folder's copy of the record is gone "
                                       "(unfinished: neither finished nor undone from here)";
            return false;
        }
    // Each target's own state, read from that target (its names against its
    // own copy of the record): one already renamed in part began the commit,
    // and is finished, never undone, whatever another folder now holds.
    const bool anyRenamed =
        std::any_of(renamed.begin(), renamed.end(), [](const std::string& n) { return !n.empty(); }) ||
        std::any_of(p->Renames.begin(), p->Renames.end(), [&](const DalCommitStep& r) {
            return DalIsWritersFile(p->Targets[r.Target].Dir, r.To, r.File, p->Owner);
        });
    if (anyRenamed)
        p->Begun = true;
    else if (DalUndoBegun(*p))
        p->Begun = false;
    // The file each output's name stands for once the renames are done.
    for (size_t i = 0; i < p->Targets.size(); ++i) {
        DalCommitTarget& t = p->Targets[i];
        std::string standing = t.Name;
        for (const DalCommitStep& r : p->Renames)
            if (r.Target == i && r.To == t.Name && DalExistsAt(t.Dir, r.From))
                standing = r.From;
        t.Standing = t.Trusted ? DalSegmentIdAt(t.Dir, standing, true) : "";
    }
    for (size_t k = 0; k < c.Removals.size(); ++k) {
        const std::string& path = c.Removals[k];
        long i = DalStepTarget(*p, path, true);
        if (i < 0) {
            *why = "names " + path + " for removal, which is no segment of a listed output";
            return false;
        }
        if (!p->Targets[static_cast<size_t>(i)].Trusted) {
            ++p->Skipped;
            continue;
        }
        if (!p->Begun)
            continue;   // an undo removes no old segment
        DalCommitStep r{static_cast<size_t>(i), DalBaseOf(path), "", k < c.Identities.size() ? c.Identities[k] : "",
                        {}, {}};
        bool renamed = std::any_of(p->Renames.begin(), p->Renames.end(),
                                   [&](const DalCommitStep& n) { return n.Target == r.Target && n.To == r.From; });
        std::string refused = renamed ? "is a name the new file takes" : DalRemovalRefused(*p, r);
        if (!refused.empty()) {
            *why = "names " + path + " for removal, which " + refused + ": no segment of a listed output to remove";
            return false;
        }
        p->Removals.push_back(std::move(r));
    }
    for (size_t i = 0; i < c.Records.size(); ++i)
        if (p->Targets[i].Trusted)
            p->Records.push_back({i, DalBaseOf(c.Records[i]), "", "", {}, {}});
    return true;
}

// ---- doing it ------------------------------------------------------------------------------

// Removes a copy of the record, made durable; a copy this process wrote
// is forgotten first.
inline void DalRemoveRecordCopy(int dir, const std::string& name)
{
    DalForgetRecordAt(dir, name.c_str());
    unlinkat(dir, name.c_str(), 0);
    fsync(dir);
}

// A commit that never began (a copy of its record never written): the
// copies of the record that were written go, and the temporaries of the
// outputs whose copies these are; every output stays the old file.
// An undo stopped anywhere (`step`, tests: told of each file removed, as
// DalCommitRun's) is finished by the next open: see DalUndoBegun.
inline DalCommitReport DalCommitUndo(const DalCommitPlan& p, const std::function<bool(int)>& step = {})
{
    DalCommitReport rep;
    rep.Undone = true;
    int n = 0;
    auto remove = [&](const DalCommitTarget& t, const std::string& name) {
        return unlinkat(t.Dir, name.c_str(), 0) != 0 || !step || step(++n);
    };
    for (const auto* steps : {&p.Renames, &p.Orphans})
        for (const DalCommitStep& r : *steps) {
            const DalCommitTarget& t = p.Targets[r.Target];
            if (DalIsWritersFile(t.Dir, r.From, r.File, p.Owner) && !remove(t, r.From))
                return rep;
            if (DalIsWritersFile(t.Dir, r.To, r.Claim, p.Owner) && !remove(t, r.To))   // its claim of a free name
                return rep;
        }
    for (const DalCommitStep& r : p.Records) {
        DalForgetRecordAt(p.Targets[r.Target].Dir, r.From.c_str());
        if (!remove(p.Targets[r.Target], r.From))
            return rep;
        fsync(p.Targets[r.Target].Dir);
    }
    return rep;
}

// Carries out a plan: every temporary still there takes its name (in the
// record's order), the old segments go (each checked again just before),
// then every copy of the record. `step` (tests) is told of each step done,
// 1 for the record and on; when it answers false the commit stops there,
// as a process killed then would.
inline DalCommitReport DalCommitRun(const DalCommitPlan& p, const std::function<bool(int)>& step = {})
{
    if (!p.Begun)
        return DalCommitUndo(p, step);
    DalCommitReport rep;
    int n = 1;
    auto next = [&] { return !step || step(++n); };
    std::set<int> dirs;
    for (const DalCommitStep& r : p.Renames) {
        const DalCommitTarget& t = p.Targets[r.Target];
        dirs.insert(t.Dir);
        const std::string from = DalDirOf(t.Output) + "/" + r.From;
        struct stat st;
        DalFound found = DalFoundAt(t.Dir, r.From, &st);
        const bool made = DalIsWritersFile(t.Dir, r.From, r.File, p.Owner);
        const bool done = DalIsWritersFile(t.Dir, r.To, r.File, p.Owner);
        // A name taken since the check by what this write may not replace
        // (another user's file at a new segment's name) stops the renames.
        const std::string onto = made && !done ? DalRenameOntoRefused(t.Dir, r.To, r.To == t.Name) : "";
        if (!onto.empty()) {
            rep.Error = DalDirOf(t.Output) + "/" + r.To + " " + onto + ": " + from +
                        " not renamed onto it (the output is unfinished)";
            return rep;
        }
        if (done)
            ++rep.AlreadyNamed;   // renamed before (whatever took the temporary's name since)
        else if (made && renameat(t.Dir, r.From.c_str(), t.Dir, r.To.c_str()) == 0)
            ++rep.Renamed;
        else if (made && rep.Error.empty())
            rep.Error = from + " -> " + r.To + ": " + std::strerror(errno);
        else if (!made && found == DalFound::None)
            rep.Missing.push_back(DalDirOf(t.Output) + "/" + r.To);
        else if (!made) {
            // Nothing more is renamed: the output is refused as it stands.
            rep.Error = from + (r.File.Known() ? " is " + DalFoundText(found, st) + ", not the file the writer made"
                                              : ": the record does not say which file the writer made there") +
                        ": not renamed to " + r.To + " (the output is unfinished)";
            return rep;
        }
        if (!next())
            return rep;
    }
    for (int dir : dirs)
        fsync(dir);
    if (!rep.Error.empty())
        return rep;   // the record stays: the next open tries again
    for (const DalCommitStep& r : p.Removals)
        if (DalRemovalRefused(p, r).empty() && unlinkat(p.Targets[r.Target].Dir, r.From.c_str(), 0) == 0)
            ++rep.Removed;
    // A target left out keeps its temporaries; the record's claims of its
    // free names go with the record.
    for (const DalCommitStep& r : p.Orphans)
        if (DalIsWritersFile(p.Targets[r.Target].Dir, r.To, r.Claim, p.Owner))
            unlinkat(p.Targets[r.Target].Dir, r.To.c_str(), 0);
    if (!next())
        return rep;
    for (const DalCommitStep& r : p.Records)
        DalRemoveRecordCopy(p.Targets[r.Target].Dir, r.From);
    next();
    return rep;
}

// Finishes the writer's own commit `c` (its record written): checked as a
// roll forward would check it, then carried out (see DalCommitRun).
inline DalCommitReport DalCommitFinish(const DalCommit& c, const std::function<bool(int)>& step = {})
{
    DalCommitPlan p;
    std::string why;
    if (!DalCommitPlanOf(c, "", nullptr, &p, &why)) {
        DalCommitReport rep;
        rep.Error = why;
        return rep;
    }
    return DalCommitRun(p, step);
}

// The lock of every output whose steps the plan takes (those this process
// holds count as held by its caller); false with why when another process
// holds one.
inline bool DalLockTargets(DalCommitPlan& p, std::string* why)
{
    for (const DalCommitTarget& t : p.Targets) {
        long holder = 0;
        auto lock = std::make_unique<DalOutputLock>();
        if (t.Trusted && lock->Take(t.Output, &holder) == 0 && holder != static_cast<long>(getpid())) {
            *why = t.Output + " " + DalLockHeldText(holder);
            return false;
        }
        p.Locks.push_back(std::move(lock));
    }
    return true;
}

// Removes what writers of `output` that never reached their commit left
// under temporary names (regular files of this user's, with one name) and
// as claims of segment names (empty such files),
// except those of the tag `keep` (the write now under way) and of a
// writer still at work (one of its files is locked).
// The number of files removed. `temps` false: the claims only.
inline int DalRemoveLeftoverTemps(const std::string& output, const std::string& keep, bool temps = true)
{
    std::string dir = DalDirOf(output);
    std::string file = output.substr(output.rfind('/') == std::string::npos ? 0 : output.rfind('/') + 1);
    DIR* d = opendir(dir.c_str());
    if (!d)
        return 0;
    struct Leftover {
        std::string Tag, Name;
        DalFileId File;
    };
    std::vector<Leftover> found;   // the user's own files only: nobody else's is ever removed
    std::set<std::string> busy;
    while (dirent* e = readdir(d)) {
        std::string tag;
        if (DalSegmentNameOf(e->d_name, file)) {
            // A killed commit's claim of a free segment name: an empty file
            // of the user's own, which no segment ever is.
            struct stat st;
            if (DalFoundAt(dirfd(d), e->d_name, &st) == DalFound::Own && st.st_nlink == 1 && st.st_size == 0)
                found.push_back({"", e->d_name, DalFileId{st.st_dev, st.st_ino}});
            continue;
        }
        if (!temps || !DalOutputTemp(e->d_name, file, &tag) || tag == keep)
            continue;
        int fd = openat(dirfd(d), e->d_name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        struct stat st;
        bool own = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
                   st.st_nlink == 1;
        long holder = 0;
        if (own)
            found.push_back({tag, e->d_name, DalFileId{st.st_dev, st.st_ino}});
        if (own && flock(fd, LOCK_EX | LOCK_NB) != 0 && DalOwnersLockHeld(st, 0, &holder))
            busy.insert(tag);
        if (fd >= 0)
            close(fd);
    }
    int removed = 0;
    for (const Leftover& f : found)
        if (!busy.count(f.Tag) && DalIsWritersFile(dirfd(d), f.Name, f.File, static_cast<long>(geteuid())) &&
            unlinkat(dirfd(d), f.Name.c_str(), 0) == 0)
            ++removed;
    closedir(d);
    return removed;
}

// The roll forward of the output's commit record, when there is one. It
// waits for no writer: while another process holds the output's lock
// (its commit under way) it fails and leaves the record.
inline DalCommitReport DalCommitRollForward(const std::string& output)
{
    DalCommitReport rep;
    const std::string record = DalCommitRecordOf(output);
    int dir = open(DalDirOf(output).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DalOutputLock lock;
    long holder = 0;
    if (!DalExistsAt(dir, DalBaseOf(record))) {
        // A lock file a killed writer of this user's left goes, and the
        // claims of free segment names its commit made before it could
        // write its record (while this holds the lock: no writer at work
        // makes any meanwhile); nothing else there is touched.
        std::string ignored;
        if (dir >= 0 && DalExamineLockFile(dir, DalBaseOf(output) + ".lock", &holder, &ignored) == 1 &&
            lock.Take(output, &holder) == 1)
            DalRemoveLeftoverTemps(output, "", false);
        if (dir >= 0)
            close(dir);
        return rep;
    }
    rep.Found = true;
    if (lock.Take(output, &holder) == 0 && holder != static_cast<long>(getpid())) {
        close(dir);
        rep.Damaged = true;
        rep.Error = record + ": left as it is: " + output + " " + DalLockHeldText(holder);
        return rep;
    }
    std::string text, why;
    struct stat st;
    DalRecordState state = DalRecordTextAt(dir, DalBaseOf(record), &text, &why, &st);
    close(dir);
    DalCommit c;
    bool damaged = false, parsed = state == DalRecordState::Read && DalCommitParse(text, &c, &damaged);
    DalCommitPlan p;
    const bool planned = parsed && DalCommitPlanOf(c, text, &st, &p, &why);
    if (state == DalRecordState::Foreign) {
        rep.Foreign = true;   // no record of this user's: the output is as its files stand
        rep.Error = record + " " + why + " (ignored, left as it is)";
    } else if (planned && !DalLockTargets(p, &why)) {
        rep.Damaged = true;
        rep.Error = record + ": left as it is: " + why;
    } else if (planned) {
        rep = DalCommitRun(p);
        rep.Found = true;
        rep.Skipped = p.Skipped;
    } else if (parsed) {
        rep.Damaged = true;
        rep.Error = record + ": " + why + " (left as it is)";
    } else if (!damaged) {
        rep.Found = false;   // gone meanwhile, or a file of that name that is no record: none of ours
    } else {
        rep.Damaged = true;
        rep.Error = record + ": not a whole commit record (left as it is): make sure no write of " + output +
                    " is running and look at the files it names (" + DalBaseOf(output) +
                    " and its segments, their \".tmp\" temporaries) before removing it";
    }
    return rep;
}

