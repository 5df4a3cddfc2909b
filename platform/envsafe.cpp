// envsafe - whether a file or folder of the environment may be trusted: it
// must be owned by the effective user or root and not be writable by group
// or others, so that no other local user can plant code or settings in it.
#include "envint.h"
#include "kqtinput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

std::string EnvUntrusted(const struct stat& st, EnvSafeKind kind, bool ownerOnly)
{
    if (kind == EnvSafeKind::Folder && !S_ISDIR(st.st_mode))
        return std::string("it is ") + KqtKindText(st.st_mode) + ", not a folder";
    if (kind == EnvSafeKind::File && !S_ISREG(st.st_mode))
        return std::string("it is ") + KqtKindText(st.st_mode) + ", not a file";
    uid_t me = geteuid();
    if (st.st_uid != me && st.st_uid != 0)
        return "owned by uid " + std::to_string(st.st_uid) + ", not by this user (uid " + std::to_string(me) +
               ") or root";
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    if (ownerOnly && (st.st_mode & (S_IRWXG | S_IRWXO)))
        return std::string("open to group or others (mode ") + mode + ", at most 0600 allowed)";
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return std::string("writable by group or others (mode ") + mode + ")";
    return "";
}

std::string EnvUntrustedPath(const std::string& path, EnvSafeKind kind)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return std::string("cannot be examined: ") + KqtSystemReason(errno);
    return EnvUntrusted(st, kind, false);
}

int EnvOpenTrusted(const std::string& path, int flags, bool ownerOnly, std::string* why)
{
    // Non-blocking, so that a FIFO or a device in the file's place cannot hang the open.
    int fd = open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) {
        int err = errno;
        *why = std::string("cannot be opened: ") + KqtOpenFailure(path, err);
        errno = err;
        return -1;
    }
    struct stat st {};
    *why = fstat(fd, &st) != 0 ? std::string("cannot be examined: ") + KqtSystemReason(errno)
                               : EnvUntrusted(st, EnvSafeKind::File, ownerOnly);
    if (why->empty())
        return fd;
    close(fd);
    errno = EACCES;
    return -1;
}
