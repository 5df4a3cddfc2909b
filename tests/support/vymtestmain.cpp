// vymtestmain - the main of every test program: the same surroundings for
// each test however it is started (ctest, by hand, under a debugger).
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>

namespace {

// The paths handed out, kept for the life of the program.
const char* Keep(std::string path)
{
    static std::mutex m;
    static std::deque<std::string> kept;
    std::lock_guard<std::mutex> lock(m);
    kept.push_back(std::move(path));
    return kept.back().c_str();
}

const char* Under(const char* root, const char* rel)
{
    return Keep(*rel ? std::string(root) + "/" + rel : std::string(root));
}

}   // namespace

const char* VymSourcePath(const char* rel) { return Under(VYM_TEST_SOURCE_ROOT, rel); }
const char* VymBuildPath(const char* rel) { return Under(VYM_TEST_BINARY_ROOT, rel); }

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
    return RUN_ALL_TESTS();
}
