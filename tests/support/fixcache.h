// fixcache.h - fixtures built once and copied. Many tests' SetUp built the
// same mirror or procedure fixture again (SQLite running the catalog's
// script took most of their time); BuildOnce builds a fixture the first
// time its inputs are seen and gives every later test a copy of that file,
// the same bytes with the same mode. Kept in the process (the later tests
// of a group) and in the build's tests/fixture-cache (the other groups, one
// process each), keyed by every input the bytes depend on and by the build
// of the test program, its libraries and SQLite, so that a rebuild never
// gets an old fixture. Any failure of the cache falls back to building. A
// test that is about building a fixture calls the builder itself.
#pragma once

#include "keptfile.h"
#include "vymmirror.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// What a fixture depends on besides its inputs ("" when it cannot be told:
// nothing is then kept).
inline const std::string& FixtureBuildStamp()
{
    static const std::string stamp = [] {
        const std::string build = ReadBuildStamp("/proc/self/exe");
        return build.empty() ? build : build + sqlite3_sourceid();
    }();
    return stamp;
}

// A fixture file as built: its bytes and its permission bits.
struct KeptFixture {
    std::string bytes;
    mode_t mode = 0;
};

// `path`'s bytes and mode; false when it cannot be read or is empty.
inline bool ReadFixtureFile(const std::string& path, KeptFixture* out)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !ReadBytes(path, &out->bytes) || out->bytes.empty())
        return false;
    out->mode = st.st_mode & 07777;
    return true;
}

// A new file `out` with the bytes and mode of `kept`; false with nothing
// left at `out` when it could not.
inline bool CopyFixture(const KeptFixture& kept, const std::string& out)
{
    return WriteNewFile(out, kept.bytes, kept.mode);
}

// The entry of the build's cache for `key`: the mode in octal on a line of
// its own, then the bytes (one file, so that it is renamed into place whole).
inline std::string FixtureCachePath(const std::string& key)
{
    return std::string(VymBuildPath("tests/fixture-cache")) + "/" + key + ".fixture";
}

inline bool ReadCachedFixture(const std::string& key, KeptFixture* out)
{
    if (!ReadBytes(FixtureCachePath(key), &out->bytes))
        return false;
    const size_t eol = out->bytes.find('\n');
    char* end = nullptr;
    const unsigned long mode = std::strtoul(out->bytes.c_str(), &end, 8);
    if (eol == std::string::npos || eol == 0 || end != out->bytes.c_str() + eol || mode > 07777 ||
        eol + 1 == out->bytes.size())
        return false;
    out->mode = static_cast<mode_t>(mode);
    out->bytes.erase(0, eol + 1);
    return true;
}

// The key of a fixture built of `inputs` by this build ("" when the build
// cannot be told).
inline std::string FixtureKey(const std::vector<std::string>& inputs)
{
    const std::string& stamp = FixtureBuildStamp();
    if (stamp.empty())
        return "";
    std::vector<const std::string*> parts = {&stamp};
    for (const std::string& input : inputs)
        parts.push_back(&input);
    return CacheKey(parts);
}

// Makes the fixture file `out` with `build` (true when it made it), or
// copies the file that an earlier `build` of the same `inputs` made. An
// `out` that exists already is left to `build`, which decides what then
// happens to it.
inline bool BuildOnce(const std::string& out, const std::vector<std::string>& inputs, const std::function<bool()>& build)
{
    struct stat st {};
    const std::string key = FixtureKey(inputs);
    if (key.empty() || out.empty() || lstat(out.c_str(), &st) == 0 || errno != ENOENT)
        return build();
    static std::mutex lock;
    static std::map<std::string, KeptFixture> built;
    std::lock_guard<std::mutex> hold(lock);
    auto it = built.find(key);
    if (it != built.end() && CopyFixture(it->second, out))
        return true;
    KeptFixture kept;
    if (ReadCachedFixture(key, &kept) && CopyFixture(kept, out)) {
        built[key] = std::move(kept);
        return true;
    }
    if (!build())
        return false;
    if (ReadFixtureFile(out, &kept)) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%o\n", static_cast<unsigned>(kept.mode));
        KeepInCache(FixtureCachePath(key), mode + kept.bytes);
        built[key] = std::move(kept);
    }
    return true;
}

// The mirror of the SQLite database `src` written into `out` with these
// arguments (vymmirror::ReadModel, then WriteMirror); false with the reason.
inline bool BuildMirror(const std::string& src, const vymmirror::Release& release, const std::string& creator,
                        const std::string& owner, const std::string& out, std::string* why, bool ansi = false)
{
    vymmirror::Model model;
    return vymmirror::ReadModel(src, &model, why) &&
           vymmirror::WriteMirror(model, release, creator, owner, out, why, nullptr, ansi);
}

// What a mirror of a source of bytes `source` depends on.
inline std::vector<std::string> MirrorInputs(const std::string& source, const vymmirror::Release& release,
                                             const std::string& creator, const std::string& owner, bool ansi)
{
    return {"mirror", source, std::string(1, release.family), release.name, std::to_string(release.dllVer),
            creator, owner, ansi ? "ansi" : ""};
}

// BuildMirror, built once as above for a source of the same bytes and the
// same arguments.
inline bool MirrorOnce(const std::string& src, const vymmirror::Release& release, const std::string& creator,
                       const std::string& owner, const std::string& out, std::string* why, bool ansi = false)
{
    const auto build = [&] { return BuildMirror(src, release, creator, owner, out, why, ansi); };
    // A source with a write-ahead log still open is more than its file.
    std::string source;
    if (std::filesystem::exists(src + "-wal") || !ReadBytes(src, &source) || source.empty())
        return build();
    return BuildOnce(out, MirrorInputs(source, release, creator, owner, ansi), build);
}
