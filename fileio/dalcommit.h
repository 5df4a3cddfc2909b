// dalcommit.h - the commit of a segmented output, made recoverable without
// a change to the segments: before its temporaries take their names, the
// writer puts a commit record beside every disk target's output
// ("OUT.commit": the temporaries and their final names in the order they
// are renamed, the old segments the new file does not name, and every copy
// of the record). A writer killed during the renames leaves the record;
// the next open, verify or write of the output finishes the renames it
// names (roll forward) and then removes it, so the output is read whole as
// the old file (no record was made) or as the new one, never a mix.
//
// The record is text, one item a line, written under a temporary name,
// flushed to the disk and renamed into place, so a record that exists is
// whole:
//
//     vym segmented file commit 1
//     rename <temporary>
//     to <final name>
//     remove <old segment>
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
#include <set>
#include <string>
#include <utility>
#include <vector>

struct DalCommit {
    std::vector<std::pair<std::string, std::string>> Renames;   // temporary, final name; in commit order
    std::vector<std::string> Removals;                          // old segments the new file does not name
    std::vector<std::string> Records;                           // every copy of the record
};

// What finishing a commit did.
struct DalCommitReport {
    bool Found = false;        // a record was there (roll forward)
    bool Damaged = false;      // a record that does not read whole: nothing done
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
// copies written are removed again.
inline bool DalCommitWrite(const DalCommit& c, const std::string& tag, std::string* why)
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
    for (const std::string& p : c.Removals)
        ok = ok && line("remove", p);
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

// Reads a record; false when there is none or it does not read whole
// (`*damaged` then says a record is there). A file of that name that does
// not start as a record is none of ours.
inline bool DalCommitRead(const std::string& record, DalCommit* c, bool* damaged, std::string* text = nullptr)
{
    *damaged = false;
    *c = DalCommit{};
    std::FILE* f = std::fopen(record.c_str(), "re");
    if (!f)
        return false;
    std::string all;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
        all.append(buf, n);
    std::fclose(f);
    std::vector<std::string> lines;
    for (size_t at = 0, nl; at < all.size(); at = nl + 1) {
        if ((nl = all.find('\n', at)) == std::string::npos)
            break;   // a last line without its end: not whole
        lines.push_back(all.substr(at, nl - at));
    }
    if (all.compare(0, std::strlen(DAL_COMMIT_HEAD) + 1, std::string(DAL_COMMIT_HEAD) + "\n") != 0)
        return false;
    bool whole = lines.size() >= 2 && lines.back() == "end";
    std::string from;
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
        else if (key == "remove")
            c->Removals.push_back(path);
        else if (key == "record")
            c->Records.push_back(path);
        else
            whole = false;
    }
    *damaged = !whole || !from.empty();
    if (text)
        *text = std::move(all);
    return !*damaged;
}

// The last part of a path.
inline std::string DalBaseOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether `path` is the output `output` or one of its segments
// ("<stem>_<n><ext>"), in the output's folder (as the record spells both).
inline bool DalNameOfOutput(const std::string& path, const std::string& output)
{
    if (DalDirOf(path) != DalDirOf(output))
        return false;
    const std::string name = DalBaseOf(path), file = DalBaseOf(output);
    if (name == file)
        return true;
    size_t dot = file.rfind('.');
    std::string stem = dot == std::string::npos ? file : file.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : file.substr(dot);
    if (name.size() < stem.size() + 2 + ext.size() || name.compare(0, stem.size() + 1, stem + "_") != 0 ||
        name.compare(name.size() - ext.size(), ext.size(), ext) != 0)
        return false;
    for (size_t i = stem.size() + 1; i < name.size() - ext.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

inline bool DalSameFile(const std::string& a, const std::string& b)
{
    struct stat sa, sb;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// What a record read at `record` (its bytes `text`) may do. A record names
// files that the next open, verify or write renames and removes, and
// anyone who may write the output's folder can put one there: it may only
// rename an output's temporaries (one of its names and ".<tag>.tmp", in
// its folder) to that output's own names and remove that output's old segments, for
// the outputs whose records it lists (one of them the record read). The
// steps of another target's output are taken only where that target's
// copy of the record is there and reads the same (the copies are removed
// one by one at the end of a commit, so a missing copy means that
// target's steps are done); they are left out otherwise (`*skipped`). A
// step outside every listed output, or a record that does not list
// itself, makes the record none to trust (false, with why).
inline bool DalCommitConfine(DalCommit* c, const std::string& record, const std::string& text, int* skipped,
                             std::string* why)
{
    std::vector<std::pair<std::string, bool>> outputs;   // output, its copy of the record is this one
    const std::string suffix = ".commit";
    bool self = false;
    for (const std::string& r : c->Records) {
        if (r.size() <= suffix.size() || r.compare(r.size() - suffix.size(), suffix.size(), suffix) != 0) {
            *why = "names a record " + r + " that is no output's";
            return false;
        }
        bool here = DalSameFile(r, record);
        self = self || here;
        std::string copy;
        bool damaged = false;
        DalCommit ignored;
        bool same = here || (DalCommitRead(r, &ignored, &damaged, &copy) && copy == text);
        outputs.emplace_back(r.substr(0, r.size() - suffix.size()), same);
    }
    if (!self) {
        *why = "does not name itself among its copies: it is not this output's";
        return false;
    }
    // The output a step's file belongs to: 1 trusted, 0 another target's
    // without its copy, -1 none listed.
    auto owner = [&](const std::string& path, const std::string& temp = "") {
        int found = -1;
        std::string tag;
        for (const auto& [out, trusted] : outputs)
            if (DalNameOfOutput(path, out) &&
                (temp.empty() || (DalDirOf(temp) == DalDirOf(out) && DalOutputTemp(DalBaseOf(temp), DalBaseOf(out), &tag))))
                found = std::max(found, trusted ? 1 : 0);
        return found;
    };
    DalCommit kept;
    for (const auto& [from, to] : c->Renames) {
        int o = owner(to, from);
        if (o < 0) {
            *why = "names " + from + " -> " + to + ", which is not a temporary of a listed output and its name";
            return false;
        }
        if (o == 1)
            kept.Renames.emplace_back(from, to);
        else
            ++*skipped;
    }
    for (const std::string& p : c->Removals) {
        int o = owner(p);
        if (o < 0) {
            *why = "names " + p + " for removal, which is no segment of a listed output";
            return false;
        }
        if (o == 1)
            kept.Removals.push_back(p);
        else
            ++*skipped;
    }
    for (size_t i = 0; i < c->Records.size(); ++i)
        if (outputs[i].second)
            kept.Records.push_back(c->Records[i]);
    *c = std::move(kept);
    return true;
}

// Finishes a commit whose record is written: every temporary still there
// takes its name (in the record's order), the old segments go, then every
// copy of the record. `step` (tests) is told of each step done, 1 for the
// record and on; when it answers false the commit stops there, as a
// process killed then would.
inline DalCommitReport DalCommitFinish(const DalCommit& c, const std::function<bool(int)>& step = {})
{
    DalCommitReport rep;
    int n = 1;
    auto next = [&] { return !step || step(++n); };
    std::set<std::string> dirs;
    for (const auto& [from, to] : c.Renames) {
        dirs.insert(DalDirOf(to));
        if (rename(from.c_str(), to.c_str()) == 0)
            ++rep.Renamed;
        else if (errno == ENOENT && DalPathExists(to))
            ++rep.AlreadyNamed;
        else if (errno == ENOENT)
            rep.Missing.push_back(to);
        else if (rep.Error.empty())
            rep.Error = from + " -> " + to + ": " + std::strerror(errno);
        if (!next())
            return rep;
    }
    for (const std::string& dir : dirs)
        DalSyncDir(dir);
    if (!rep.Error.empty())
        return rep;   // the record stays: the next open tries again
    for (const std::string& p : c.Removals)
        if (unlink(p.c_str()) == 0)
            ++rep.Removed;
    if (!next())
        return rep;
    for (const std::string& r : c.Records) {
        unlink(r.c_str());
        DalSyncDir(DalDirOf(r));
    }
    next();
    return rep;
}

// The roll forward of the output's commit record, when there is one.
inline DalCommitReport DalCommitRollForward(const std::string& output)
{
    DalCommit c;
    DalCommitReport rep;
    std::string record = DalCommitRecordOf(output);
    bool damaged = false;
    std::string text, why;
    int skipped = 0;
    const bool read = DalCommitRead(record, &c, &damaged, &text);
    if (read && DalCommitConfine(&c, record, text, &skipped, &why)) {
        rep = DalCommitFinish(c);
        rep.Found = true;
        rep.Skipped = skipped;
    } else if (read) {
        rep.Found = rep.Damaged = true;
        rep.Error = record + ": " + why + " (left as it is)";
    } else if (damaged) {
        rep.Found = rep.Damaged = true;
        rep.Error = record + ": not a whole commit record (left as it is)";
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

// ---- segment header and trailer fields, as far as a commit needs them ----------------

// The 1024-byte header (`trailer` false) or trailer (the file's last 1024
// bytes) of a segment file; false when it cannot be read or is not one.
inline bool DalSegmentBlock(const std::string& path, bool trailer, char block[1024])
{
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    struct stat st;
    bool ok = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 2048 &&
              pread(fd, block, 1024, trailer ? st.st_size - 1024 : 0) == 1024;
    if (fd >= 0)
        close(fd);
    return ok && std::strncmp(block, "Galvendor Quorvix Segmented File", 34) == 0;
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
