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
// The record is text, one item a line, written under a temporary name,
// flushed to the disk and renamed into place, so a record that exists is
// whole:
//
//     vym segmented file commit 1
//     rename <temporary>
//     to <final name>
//     remove <old segment>
//     identity <the old file's GUID, which the old segment's header carries>
//     record <copy of this record>
//     end
//
// Plain C++ over the system's calls: the engine and the host's `vym file`
// both use it.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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

struct DalCommit {
    std::vector<std::pair<std::string, std::string>> Renames;   // temporary, final name; in commit order
    std::vector<std::string> Removals;                          // old segments the new file does not name
    std::vector<std::string> Identities;                        // each removal's old file identity ("" unknown)
    std::vector<std::string> Records;                           // every copy of the record
};

// What finishing a commit did.
struct DalCommitReport {
    bool Found = false;        // a record was there (roll forward)
    bool Damaged = false;      // a record not followed (not whole, not this output's, busy): nothing done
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

// Writes every copy of the record (whole or not at all: a temporary
// flushed and renamed). False with `why` when one cannot be written; the
// copies written are removed again. `copied` (tests) is told of each copy
// once it is in place.
inline bool DalCommitWrite(const DalCommit& c, const std::string& tag, std::string* why,
                           const std::function<void(size_t)>& copied = {})
{
    std::string text = std::string(DAL_COMMIT_HEAD) + "\n";
    auto line = [&](const char* key, const std::string& path) {
        if (path.empty() || path.find('\n') != std::string::npos)
            return false;
        text += std::string(key) + " " + path + "\n";
        return true;
    };
    bool ok = true;
    for (const auto& [from, to] : c.Renames)
        ok = ok && line("rename", from) && line("to", to);
    for (size_t i = 0; i < c.Removals.size(); ++i) {
        ok = ok && line("remove", c.Removals[i]);
        if (i < c.Identities.size() && !c.Identities[i].empty())
            ok = ok && line("identity", c.Identities[i]);
    }
    for (const std::string& p : c.Records)
        ok = ok && line("record", p);
    text += "end\n";
    if (!ok) {
        *why = "a name the commit record cannot hold";
        return false;
    }
    for (size_t i = 0; i < c.Records.size(); ++i) {
        const std::string& record = c.Records[i];
        std::string temp = record + "." + tag + ".tmp";
        int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        bool written = fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                       fsync(fd) == 0;
        int err = errno;
        if (fd >= 0)
            close(fd);
        if (!written || rename(temp.c_str(), record.c_str()) != 0) {
            err = written ? errno : err;
            unlink(temp.c_str());
            for (size_t j = 0; j < i; ++j)
                unlink(c.Records[j].c_str());
            *why = record + ": " + std::strerror(err);
            return false;
        }
        DalSyncDir(DalDirOf(record));
        if (copied)
            copied(i);   // tests: a writer stopped between its copies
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
        else if (key == "rename")
            from = path;
        else if (key == "to")
            c->Renames.emplace_back(std::exchange(from, {}), path);
        else if (key == "remove") {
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
        *why = fd < 0 ? std::string("cannot be read: ") + std::strerror(errno) : "is not a regular file";
        if (fd >= 0)
            close(fd);
        return DalRecordState::Foreign;
    }
    if (st->st_uid != geteuid() || (st->st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        close(fd);
        *why = st->st_uid != geteuid() ? "is owned by another user: it is no record of this user's writes"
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

// The last part of a path.
inline std::string DalBaseOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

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

// Whether `path` is the output `output` or one of its segments, in the
// output's folder (as the record spells both).
inline bool DalNameOfOutput(const std::string& path, const std::string& output)
{
    return DalDirOf(path) == DalDirOf(output) &&
           (DalBaseOf(path) == DalBaseOf(output) || DalSegmentNameOf(DalBaseOf(path), DalBaseOf(output)));
}

// ---- one writer of an output at a time ----------------------------------------------------

// The advisory lock of an output: `flock` on "OUT.lock" beside it, which
// holds the holder's process id. The holder removes the file when it lets
// go; a lock taken on a file removed meanwhile is taken again on the new
// one, so two holders never hold two files of one name.
class DalOutputLock {
public:
    DalOutputLock() = default;
    DalOutputLock(const DalOutputLock&) = delete;
    DalOutputLock& operator=(const DalOutputLock&) = delete;
    ~DalOutputLock() { Release(); }

    // 1 taken, 0 another process holds it (its id into `*holder`, 0 when
    // unknown), -1 the lock file cannot be made (errno).
    int Take(const std::string& output, long* holder)
    {
        Release();
        *holder = 0;
        name_ = DalBaseOf(output) + ".lock";
        if ((dir_ = open(DalDirOf(output).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) < 0)
            return -1;
        for (int tries = 0; tries < 100; ++tries) {
            fd_ = openat(dir_, name_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
            if (fd_ < 0)
                break;
            if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
                char text[24] = {};
                if (pread(fd_, text, sizeof text - 1, 0) > 0)
                    *holder = std::atol(text);
                close(fd_);   // not ours: its file stays
                fd_ = -1;
                Release();
                return 0;
            }
            struct stat mine, named;
            if (fstat(fd_, &mine) == 0 && fstatat(dir_, name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                mine.st_dev == named.st_dev && mine.st_ino == named.st_ino) {
                // The id is for messages only: never written into a file
                // that is not the lock's own (another name of a file, put
                // there by whoever may write the folder, or not ours).
                std::string pid = std::to_string(static_cast<long>(getpid())) + "\n";
                if (mine.st_nlink == 1 && mine.st_uid == geteuid() && ftruncate(fd_, 0) == 0 &&
                    pwrite(fd_, pid.data(), pid.size(), 0) < 0) {
                }
                return 1;
            }
            close(fd_);   // removed by its last holder meanwhile: take the new one
            fd_ = -1;
        }
        int err = errno;
        Release();
        errno = err;
        return -1;
    }

    void Release()
    {
        if (fd_ >= 0) {
            // Only the file this lock holds: never one put at its name since.
            struct stat mine, named;
            if (fstat(fd_, &mine) == 0 && fstatat(dir_, name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                mine.st_dev == named.st_dev && mine.st_ino == named.st_ino)
                unlinkat(dir_, name_.c_str(), 0);
            close(fd_);
        }
        if (dir_ >= 0)
            close(dir_);
        fd_ = dir_ = -1;
    }

    bool Held() const { return fd_ >= 0; }

private:
    int dir_ = -1, fd_ = -1;
    std::string name_;
};

// Why an output whose lock another process holds is not written.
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
    bool CopyGone = false;     // its copy of the record is not there
    std::string Standing;      // the identity of the file that takes the output's name
};

struct DalCommitStep {
    size_t Target = 0;
    std::string From, To;      // a rename's names; a removal's or a record's name in From
    std::string Id;            // a removal: the old file's identity its header carries ("" unknown)
};

// What a commit does, checked before any of it is done.
struct DalCommitPlan {
    std::vector<DalCommitTarget> Targets;
    std::vector<DalCommitStep> Renames, Removals, Records;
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
            t.CopyGone = t.Dir >= 0 && state == DalRecordState::None;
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
    for (const auto& [from, to] : c.Renames) {
        long i = DalStepTarget(*p, to, false, from);
        if (i < 0) {
            *why = "names " + from + " -> " + to + ", which is not a temporary of a listed output and its name";
            return false;
        }
        DalCommitTarget& t = p->Targets[static_cast<size_t>(i)];
        struct stat st;
        bool there = DalExistsAt(t.Dir, DalBaseOf(from), &st);
        if (!t.Trusted) {
            ++p->Skipped;
            p->Begun = p->Begun && !(t.CopyGone && there);
            continue;
        }
        if (there && !S_ISREG(st.st_mode)) {
            *why = "names " + from + " to rename, which is not a regular file";
            return false;
        }
        p->Renames.push_back({static_cast<size_t>(i), DalBaseOf(from), DalBaseOf(to), ""});
    }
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
        DalCommitStep r{static_cast<size_t>(i), DalBaseOf(path), "", k < c.Identities.size() ? c.Identities[k] : ""};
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
            p->Records.push_back({i, DalBaseOf(c.Records[i]), "", ""});
    return true;
}

// ---- doing it ------------------------------------------------------------------------------

// A commit that never began (a copy of its record never written): the
// copies of the record that were written go, and the temporaries of the
// outputs whose copies these are; every output stays the old file.
inline DalCommitReport DalCommitUndo(const DalCommitPlan& p)
{
    DalCommitReport rep;
    rep.Undone = true;
    for (const DalCommitStep& r : p.Renames)
        unlinkat(p.Targets[r.Target].Dir, r.From.c_str(), 0);
    for (const DalCommitStep& r : p.Records) {
        unlinkat(p.Targets[r.Target].Dir, r.From.c_str(), 0);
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
        return DalCommitUndo(p);
    DalCommitReport rep;
    int n = 1;
    auto next = [&] { return !step || step(++n); };
    std::set<int> dirs;
    for (const DalCommitStep& r : p.Renames) {
        const DalCommitTarget& t = p.Targets[r.Target];
        dirs.insert(t.Dir);
        if (renameat(t.Dir, r.From.c_str(), t.Dir, r.To.c_str()) == 0)
            ++rep.Renamed;
        else if (errno == ENOENT && DalExistsAt(t.Dir, r.To))
            ++rep.AlreadyNamed;
        else if (errno == ENOENT)
            rep.Missing.push_back(DalDirOf(t.Output) + "/" + r.To);
        else if (rep.Error.empty())
            rep.Error = DalDirOf(t.Output) + "/" + r.From + " -> " + r.To + ": " + std::strerror(errno);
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
    if (!next())
        return rep;
    for (const DalCommitStep& r : p.Records) {
        unlinkat(p.Targets[r.Target].Dir, r.From.c_str(), 0);
        fsync(p.Targets[r.Target].Dir);
    }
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
        // A lock file a killed writer left goes (taken and let go).
        if (DalExistsAt(dir, DalBaseOf(output) + ".lock"))
            lock.Take(output, &holder);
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
        rep.Damaged = true;
        rep.Error = record + ": " + why + " (left as it is)";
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

// Removes what writers of `output` that never reached their commit left
// under temporary names, except those of the tag `keep` (the write now
// under way) and of a writer still at work (one of its files is locked).
// The number of files removed.
inline int DalRemoveLeftoverTemps(const std::string& output, const std::string& keep)
{
    std::string dir = DalDirOf(output);
    std::string file = output.substr(output.rfind('/') == std::string::npos ? 0 : output.rfind('/') + 1);
    DIR* d = opendir(dir.c_str());
    if (!d)
        return 0;
    std::vector<std::pair<std::string, std::string>> found;   // tag, path
    std::set<std::string> busy;
    while (dirent* e = readdir(d)) {
        std::string tag;
        if (!DalOutputTemp(e->d_name, file, &tag) || tag == keep)
            continue;
        std::string path = dir + "/" + e->d_name;
        found.emplace_back(tag, path);
        int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0)
            busy.insert(tag);
        if (fd >= 0)
            close(fd);
    }
    closedir(d);
    int removed = 0;
    for (const auto& [tag, path] : found)
        if (!busy.count(tag) && unlink(path.c_str()) == 0)
            ++removed;
    return removed;
}

