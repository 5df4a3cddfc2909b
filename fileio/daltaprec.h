// The record of the archive copies a write of an output has made so far.
//
// Until the commit (and the directory record of a registered file) only
// the writer's memory names the archive copies of the segments before the
// last: a killed write would leave them in the archive for ever. So each
// copy, once made, is noted (its path, device and inode) in a record
// beside the output, "OUTPUT.tapecopies", the user's own (0600), synced
// before the write goes on. A write that ends, whole or failed (its
// copies then deleted), drops the record. The next write of the output
// and `delete-archive` of any of its archives, holding the output's lock,
// remove the copies a record left by a killed write names, each only
// while its path still holds that very file of the user's (no link
// followed, nobody else's file), then drop the record.
#pragma once

#include "dalcommit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <sstream>
#include <string>

inline const char* DalTapeRecordHeader()
{
    return "vym tape copies 1\n";
}

inline std::string DalTapeRecordOf(const std::string& output)
{
    return output + ".tapecopies";
}

// Notes the copy at `copy` in the record of `output`; false when the
// record cannot be written (a name holding what is not the user's own
// record, a full disk).
inline bool DalNoteTapeCopy(const std::string& output, const std::string& copy)
{
    static std::mutex mu;   // the copies of both targets are noted in one record
    std::lock_guard<std::mutex> hold(mu);
    struct stat made;
    if (copy.empty() || lstat(copy.c_str(), &made) != 0 || !S_ISREG(made.st_mode) ||
        copy.find('\n') != std::string::npos)
        return false;
    std::string path = copy;
    char cwd[4096];
    if (path[0] != '/' && getcwd(cwd, sizeof cwd))
        path = std::string(cwd) + "/" + path;   // read again from wherever the next write runs
    const std::string record = DalTapeRecordOf(output);
    int fd = open(record.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    struct stat st;
    bool ok = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
              st.st_nlink == 1 && (st.st_mode & 077) == 0;
    std::string line = std::to_string(made.st_dev) + " " + std::to_string(made.st_ino) + " " + path + "\n";
    if (ok && st.st_size == 0)
        line = DalTapeRecordHeader() + line;
    ok = ok && write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) && fsync(fd) == 0;
    if (fd >= 0)
        close(fd);
    if (ok && st.st_size == 0) {
        int dir = open(DalDirOf(output).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            fsync(dir);   // the record's name lasts as its lines do
            close(dir);
        }
    }
    return ok;
}

// Drops the record of `output` (the user's own file only).
inline void DalDropTapeRecord(const std::string& output)
{
    const std::string record = DalTapeRecordOf(output);
    int dir = open(DalDirOf(output).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st;
    if (dir >= 0 && DalFoundAt(dir, DalBaseOf(record), &st) == DalFound::Own && st.st_nlink == 1)
        unlinkat(dir, DalBaseOf(record).c_str(), 0);
    if (dir >= 0)
        close(dir);
}

// Removes the copies the record of `output` names (a killed write's; the
// caller holds the output's lock) and drops the record. A record that is
// not the user's own, or not one at all, is left as it is. The number of
// copies removed.
inline int DalRemoveRecordedTapeCopies(const std::string& output)
{
    const std::string record = DalTapeRecordOf(output);
    int fd = open(record.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    bool own = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
               st.st_nlink == 1 && (st.st_mode & 022) == 0 && st.st_size < (1 << 20);
    std::string text;
    char buf[4096];
    for (ssize_t n; own && (n = read(fd, buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<size_t>(n));
    if (fd >= 0)
        close(fd);
    const std::string header = DalTapeRecordHeader();
    if (!own || text.compare(0, header.size(), header) != 0)
        return 0;
    std::istringstream lines(text.substr(header.size()));
    int removed = 0;
    for (std::string line; std::getline(lines, line);) {
        // A line a kill cut short names nothing: its copy's device and
        // inode are read whole or not at all.
        unsigned long long dev = 0, ino = 0;
        int at = 0;
        if (lines.eof() || std::sscanf(line.c_str(), "%llu %llu %n", &dev, &ino, &at) != 2 || at <= 0 ||
            line[static_cast<size_t>(at)] != '/')
            continue;
        const std::string copy = line.substr(static_cast<size_t>(at));
        int dir = open(DalDirOf(copy).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0 && DalIsWritersFile(dir, DalBaseOf(copy), DalFileId{static_cast<dev_t>(dev), static_cast<ino_t>(ino)},
                                         static_cast<long>(geteuid())) &&
            unlinkat(dir, DalBaseOf(copy).c_str(), 0) == 0)
            ++removed;
        if (dir >= 0)
            close(dir);
    }
    DalDropTapeRecord(output);
    return removed;
}
