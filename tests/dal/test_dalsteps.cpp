// The steps that make files, and the signal that ends the command while
// threads make them (dalsteps.h): a handler that closes the steps and then
// removes what it finds leaves nothing, however busy the threads were.
#include "dalsteps.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

int g_dirFd = -1;

struct Dirent64 {
    uint64_t Ino;
    int64_t Off;
    unsigned short Reclen;
    unsigned char Type;
    char Name[1];
};

// As the command's handler does: close the steps, remove every file of
// the folder (read with the system call itself), end by the signal.
void RemoveAllAndEnd(int sig)
{
    // The signal raised again is blocked until the handler returns.
    const int savedErrno = errno;
    DalFileStepsClose();
    alignas(8) static char buf[8192];
    lseek(g_dirFd, 0, SEEK_SET);
    for (long n; (n = syscall(SYS_getdents64, g_dirFd, buf, sizeof buf)) > 0;)
        for (long at = 0; at < n;) {
            const auto* d = reinterpret_cast<const Dirent64*>(buf + at);
            at += d->Reclen;
            if (d->Name[0] != '.')
                unlinkat(g_dirFd, d->Name, 0);
        }
    signal(sig, SIG_DFL);
    raise(sig);
    errno = savedErrno;
}

// Each thread makes files as fast as it can, keeping its last 20.
[[noreturn]] void MakeFilesUntilEnded(int threads)
{
    signal(SIGINT, RemoveAllAndEnd);
    std::vector<std::thread> makers;
    for (int t = 0; t < threads; ++t)
        makers.emplace_back([t] {
            for (long n = 0;; ++n) {
                char name[64];
                {
                    DalFileStep step;
                    std::snprintf(name, sizeof name, "f%d_%ld", t, n);
                    int fd = openat(g_dirFd, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
                    if (fd >= 0)
                        close(fd);
                }
                std::snprintf(name, sizeof name, "f%d_%ld", t, n - 20);
                if (n >= 20)
                    unlinkat(g_dirFd, name, 0);
            }
        });
    for (;;)
        pause();
}

TEST(FileStepsTest, AnInterruptWhileThreadsMakeFilesLeavesNoneOfThem)
{
    char tmpl[] = "/tmp/vymstepsXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::filesystem::path dir = tmpl;
    for (int round = 0; round < 12; ++round) {
        g_dirFd = open(tmpl, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(g_dirFd, 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
            MakeFilesUntilEnded(4);
        close(g_dirFd);
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::filesystem::is_empty(dir) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(round * 3));
        kill(pid, SIGINT);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << "round " << round << ": " << status;
        std::vector<std::string> left;
        for (const auto& e : std::filesystem::directory_iterator(dir))
            left.push_back(e.path().filename().string());
        ASSERT_TRUE(left.empty()) << "round " << round << ": " << left.size() << " left, " << left[0];
    }
    std::filesystem::remove_all(dir);
}

// A step the handler interrupted on its own thread is not waited for (it
// would wait for ever); the close still returns.
TEST(FileStepsTest, TheHandlersOwnThreadsStepIsNotWaitedFor)
{
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        DalFileStep step;
        _exit(DalFileStepsClose(2000) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Another thread's step held up past the limit: the close gives up rather
// than hold the signal up for ever.
TEST(FileStepsTest, AStepHeldUpPastTheLimitIsNotWaitedForEver)
{
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Waits until the thread is inside its step: a slot taken is not
        // enough, as a step that begins after the close gives its slot up.
        static std::atomic<bool> inStep{false};
        std::thread([] {
            DalFileStep step;
            inStep = true;
            for (;;)
                pause();
        }).detach();
        while (!inStep)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        _exit(DalFileStepsClose(50) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
