// vymtestmain - the main of every test program: the same surroundings for
// each test however it is started (ctest, by hand, under a debugger).
#include <gtest/gtest.h>

#include "kqtthrd.h"

#include <cstdlib>

// Allocations that the database drivers themselves never give back; they
// are outside the project's code.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:psqlodbcw.so\nleak:psqlodbca.so\nleak:libsqlite3odbc.so\n";
}

int main(int argc, char** argv)
{
    setenv("TZ", "UTC", 1);
    setenv("VYM_QUIET_SYSERR", "1", 0);
    ::testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();
    // The test runner learns whether these tests started threads (their
    // own or the product's): the ThreadSanitizer stage runs only those.
    KqtNoteThreadsSoFar();
    return rc;
}
