// vymtestmain - the main of every test program: the same surroundings for
// each test however it is started (ctest, by hand, under a debugger).
#include <gtest/gtest.h>

#include "kqtthrd.h"

#include <dlfcn.h>
#include <pthread.h>

#include <cstdlib>

// Allocations that the database drivers themselves never give back; they
// are outside the project's code.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:psqlodbcw.so\nleak:psqlodbca.so\nleak:libsqlite3odbc.so\n";
}

// Every thread a test program starts, its tests' own (std::thread,
// std::async) or a library's, in the program or in a child it forks, is
// recorded for the test runner as it starts (see kqtthrd.h): the
// ThreadSanitizer stage runs only the tests labelled `threads`. This
// definition takes the place of the C library's for the whole process
// (libstdc++'s calls come here too); under a sanitizer it hands on to the
// sanitizer's own (its definition of pthread_create is weak), else to the
// C library's.
extern "C" int __interceptor_pthread_create(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)
    __attribute__((weak));

extern "C" int pthread_create(pthread_t* __restrict thread, const pthread_attr_t* __restrict attr,
                              void* (*start)(void*), void* __restrict arg) noexcept
{
    int rc = EAGAIN;
    if (__interceptor_pthread_create) {
        rc = __interceptor_pthread_create(thread, attr, start, arg);
    } else {
        using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
        static const Create next = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
        if (next)
            rc = next(thread, attr, start, arg);
    }
    if (rc == 0)
        KqtNoteThreadStart();
    return rc;
}

int main(int argc, char** argv)
{
    setenv("TZ", "UTC", 1);
    setenv("VYM_QUIET_SYSERR", "1", 0);
    // A thread started past the hook (the C library's own, a timer's) is
    // seen at exit, also in a forked child that calls exit.
    std::atexit(KqtNoteThreadsSoFar);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
