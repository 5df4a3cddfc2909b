// fuzz_mirsrc - the source schema of `vym fixture mirror`: the input after
// its first byte is a schema script run into a new SQLite database (only
// statements on that database: attaching, vacuuming into a file and pragmas
// are refused), the first byte picks a release that procedures stand in for.
// The model is read or refused with a reason; a model read is written as
// that release's mirror or refused with a reason, leaving nothing; a mirror
// written loads as a procedure fixture.
#include "fuzzenv.h"
#include "prcint.h"
#include "vymmirror.h"

#include <sqlite3.h>
#include <strings.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string g_home;
std::vector<const vymmirror::Release*> g_releases;

void Check(bool ok)
{
    if (!ok)
        abort();
}

void Stop()
{
    std::error_code ec;
    std::filesystem::remove_all(g_home, ec);
}

int OnlyThisDatabase(void*, int action, const char*, const char*, const char*, const char*)
{
    return action == SQLITE_ATTACH || action == SQLITE_DETACH || action == SQLITE_PRAGMA ? SQLITE_DENY : SQLITE_OK;
}

bool Vacuums(const std::string& text)
{
    for (size_t i = 0; i + 6 <= text.size(); ++i)
        if (strncasecmp(text.c_str() + i, "vacuum", 6) == 0)
            return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_home = FuzzTempDir();
    atexit(Stop);
    for (const vymmirror::Release& r : vymmirror::Releases())
        if (r.family == 'O' || r.family == 'G' || r.family == 'S' || r.family == 'I')
            g_releases.push_back(&r);
    Check(!g_releases.empty());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const std::string script(reinterpret_cast<const char*>(data + 1), size - 1);
    if (script.find('\0') != std::string::npos || Vacuums(script))
        return 0;
    const std::string src = g_home + "/src.sqlite", out = g_home + "/out.sqlite";
    std::filesystem::remove(src);
    std::filesystem::remove(out);
    sqlite3* db = nullptr;
    Check(sqlite3_open(src.c_str(), &db) == SQLITE_OK);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_set_authorizer(db, OnlyThisDatabase, nullptr);
    sqlite3_exec(db, script.c_str(), nullptr, nullptr, nullptr);   // what does not run is not there
    sqlite3_close(db);
    vymmirror::Model model;
    std::string why;
    if (!vymmirror::ReadModel(src, &model, &why)) {
        Check(!why.empty());
        return 0;
    }
    const vymmirror::Release& rel = *g_releases[data[0] % g_releases.size()];
    const std::string cid = rel.family == 'O' ? "VYM" : rel.family == 'I' ? "informix" : "dbo";
    if (!vymmirror::WriteMirror(model, rel, cid, cid, out, &why)) {
        Check(!why.empty() && !std::filesystem::exists(out));
        return 0;
    }
    Check(vymprocs::LoadFixture(out, &why) != nullptr);
    return 0;
}
