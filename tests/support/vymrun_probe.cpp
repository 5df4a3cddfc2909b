// vymrun_probe - tests that the test runner (vymrun.sh) must fail, and one
// it must pass: run only by the runner's own test (vymrun_check.sh), never
// in the tree's run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define VYM_PROBE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VYM_PROBE_ASAN 1
#endif
#endif

TEST(ProbeOk, Passes)
{
    SUCCEED();
}

// A thread started by the test's own code, in a suite nobody labelled.
TEST(ProbeThread, StartsAThread)
{
    int seen = 0;
    std::thread([&] { seen = 1; }).join();
    EXPECT_EQ(seen, 1);
}

// A thread started only in a child process, which ends without exiting
// normally: the parent itself never starts one.
TEST(ProbeForkThread, StartsAThreadInAChild)
{
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::thread([] {}).join();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Every test passes, then the process exits 1 (as a leak check at exit
// does).
TEST(ProbeExit, PassesThenExitsOne)
{
    std::atexit([] { std::_Exit(1); });
    SUCCEED();
}

// A child process with a sanitizer report, whose status and output the
// test throws away; without AddressSanitizer the report is only printed.
TEST(ProbeReport, ChildReportUnseen)
{
#ifdef VYM_PROBE_ASAN
    const std::string self = "/proc/" + std::to_string(getpid()) + "/exe";
    const std::string cmd = "VYM_PROBE_CHILD=1 '" + self + "' --gtest_filter=ProbeChild.* >/dev/null 2>&1";
    int ignored = std::system(cmd.c_str());
    (void)ignored;
#else
    std::fprintf(stderr, "==%d==ERROR: AddressSanitizer: a report printed by the probe\n", getpid());
#endif
    SUCCEED();
}

// The child of ProbeReport: reads past the end of a heap block.
TEST(ProbeChild, ReadsPastTheEnd)
{
    if (!std::getenv("VYM_PROBE_CHILD"))
        GTEST_SKIP() << "the child of ProbeReport";
    volatile char* p = new char[8];
    volatile char c = p[8];
    (void)c;
    delete[] p;
}
