// vymroots - where the source and build trees are, for every test program
// (support/vympaths.h). Alone in this small source: the trees' paths are in
// its flags, so a clone elsewhere compiles only this again and takes the
// rest from the compiler cache.
#include "vympaths.h"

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
