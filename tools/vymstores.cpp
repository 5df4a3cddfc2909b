// vymstores - the files vym keeps for itself under a home (see vymstores.h).
#include "vymstores.h"

#include "../fileio/dalwrite.h"
#include "../platform/odbcstr.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <system_error>

std::string VymDefaultHome()
{
    const char* env = std::getenv("VYM_HOME");
    return env && *env ? env : "./vym-home";
}

std::string VymAliasFile(const std::string& connectStr)
{
    // The driver the driver manager loads, and the database it opens.
    std::string file;
    if (OdbcAttrValue(connectStr, "fixture", &file))
        return file;
    return OdbcSqliteFileOf(connectStr);
}

namespace {

// The names and connection strings of the aliases the directory `db`
// holds; none when it is no regular file or cannot be read now (a later
// open says why).
std::vector<std::pair<std::string, std::string>> AliasConnections(const std::string& db)
{
    std::vector<std::pair<std::string, std::string>> found;
    struct stat st;
    if (stat(db.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0)
        return found;
    sqlite3* h = nullptr;
    sqlite3_stmt* q = nullptr;
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(h, "SELECT name, connectstr FROM dss_alias", -1, &q, nullptr) == SQLITE_OK)
        while (sqlite3_step(q) == SQLITE_ROW) {
            const unsigned char* name = sqlite3_column_text(q, 0);
            const unsigned char* conn = sqlite3_column_text(q, 1);
            if (name && conn)
                found.emplace_back(reinterpret_cast<const char*>(name), reinterpret_cast<const char*>(conn));
        }
    sqlite3_finalize(q);
    sqlite3_close(h);
    return found;
}

}  // namespace

std::vector<VymStore> VymHomeStores(const std::string& home)
{
    std::vector<VymStore> stores;
    if (home.empty())
        return stores;
    std::error_code ec;
    const std::string dir = std::filesystem::absolute(home, ec).lexically_normal().string();
    const std::string db = dir + "/directory.db";
    stores.push_back({"the home's directory", db});
    for (const char* journal : {"-journal", "-wal", "-shm"})
        stores.push_back({"a journal of the home's directory", db + journal});
    stores.push_back({"the home's registry", dir + "/registry.ini"});
    for (auto& [name, conn] : AliasConnections(db)) {
        const std::string file = VymAliasFile(conn);
        std::fill(conn.begin(), conn.end(), '\0');   // it may hold a password
        if (file.empty())
            continue;
        stores.push_back({"the database of the home's alias " + name, file});
        // SQLite's journals beside it: a hot journal replaced or removed
        // loses the database's last change.
        for (const char* journal : {"-journal", "-wal", "-shm"})
            stores.push_back({"a journal of the database of the home's alias " + name, file + journal});
    }
    return stores;
}

std::string VymStoreRefused(const std::string& path, const std::string& home)
{
    for (const VymStore& s : VymHomeStores(home))
        if (DalSameFile(path, s.Path))
            return "is " + s.What + (s.Path == path ? "" : " " + s.Path) + ", which no output replaces, --force or not";
    return "";
}
