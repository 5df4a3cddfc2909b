// kqtsqlite - no SQLite open of this process waits: SQLite's own open of a
// FIFO put at a database's name (after any check of the name) would wait
// for a writer for ever. Every library of the process that opens SQLite
// databases (the directory, the SQLite ODBC driver, the fixtures' engines,
// the mirror) shares the one SQLite library, and so its open: whichever of
// them comes first installs the open that never waits, for all.
//
// NB: header only, for the libraries that link SQLite themselves.
#pragma once

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace kqtsqlite_detail {

// SQLite's open of a file: refused (ESPIPE, ENODEV) for a FIFO, a socket or
// a device other than the one SQLite reads its seed from.
inline int NeverWaitingOpen(const char* path, int flags, int mode)
{
    const int fd = open(path, flags | O_NONBLOCK, mode);
    if (fd < 0)
        return -1;
    struct stat st {};
    int err = fstat(fd, &st) != 0 ? errno : 0;
    if (!err && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)))
        err = ESPIPE;
    else if (!err && (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) && std::strcmp(path, "/dev/urandom") != 0)
        err = ENODEV;
    else if (!err && !(flags & O_NONBLOCK) && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        err = errno;
    if (!err)
        return fd;
    close(fd);
    errno = err;
    return -1;
}

}  // namespace kqtsqlite_detail

// Installs the open that never waits; call before a library's first open.
inline void KqtSqliteOpensNeverWait()
{
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
        if (vfs && vfs->iVersion >= 3 && vfs->xSetSystemCall)
            vfs->xSetSystemCall(vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(&kqtsqlite_detail::NeverWaitingOpen));
    });
}
