// kqtthrd - starting a thread of the engine, and telling the test runner
// that a process started one.
//
// Every thread the product starts is started by KqtStartThread. When
// VYM_THREAD_LOG names a folder (the test runner sets it), the first thread
// start of a process leaves a file there, named after the process id and
// holding the program's name: the runner fails a test whose processes start
// threads but that is not labelled `threads`, since ThreadSanitizer runs
// only the labelled ones. Without the variable nothing is written.
//
// NB: header only, so that the environment, every component and the test
// programs keep the same rule without linking one more object.
#pragma once

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/single_threaded.h>
#include <unistd.h>

// Writes this process's record into VYM_THREAD_LOG, if set.
inline void KqtWriteThreadRecord()
{
    const char* dir = std::getenv("VYM_THREAD_LOG");
    if (!dir || !*dir)
        return;
    const std::string path = std::string(dir) + "/" + std::to_string(getpid());
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    char name[64] = "?";
    FILE* comm = std::fopen("/proc/self/comm", "re");
    if (comm) {
        if (!std::fgets(name, sizeof name, comm))
            std::snprintf(name, sizeof name, "?\n");
        std::fclose(comm);
    }
    const std::string text = std::string(name);
    ssize_t ignored = write(fd, text.data(), text.size());
    (void)ignored;
    close(fd);
}

// Records, once per process and per module, that this process started a
// thread; a second record of the same process is refused by O_EXCL and
// changes nothing. Never fails the caller, and keeps its errno.
// NB: not seen are threads started by clone() itself, and a thread the C
// library starts (a timer's) in a process that ends without exit().
inline void KqtNoteThreadStart()
{
    static std::atomic<bool> noted{false};
    if (noted.exchange(true))
        return;
    const int savedErrno = errno;
    KqtWriteThreadRecord();
    errno = savedErrno;
}

// Records a thread start that happened outside KqtStartThread (a test's own
// threads, a library's): glibc clears __libc_single_threaded for good when
// a process first starts a thread. Call it where the process ends.
inline void KqtNoteThreadsSoFar()
{
    if (!__libc_single_threaded)
        KqtNoteThreadStart();
}

// Starts a thread as std::thread does (and throws what it throws).
template <class F, class... A>
std::thread KqtStartThread(F&& f, A&&... args)
{
    KqtNoteThreadStart();
    return std::thread(std::forward<F>(f), std::forward<A>(args)...);
}
