// dalwritedb.h - a new SQLite database written as every output is
// (dalwrite.h): filled in memory, its bytes written under a temporary name
// and renamed onto its name once whole.
#pragma once

#include "dalwrite.h"

#include <sqlite3.h>

#include <functional>

// Writes the database `path`: `fill` makes its content on a database in
// memory (no file of a name anyone could swap is opened by name); its
// bytes are then written as every output's are (DalWriteOutput) and renamed
// onto `path` as `replace` allows. False with why: `fill`'s words, or
// words that follow the path.
inline bool DalWriteDatabase(const std::string& path, DalReplace replace,
                             const std::function<bool(sqlite3*, std::string*)>& fill, std::string* why)
{
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK &&
              fill(db, why);
    sqlite3_int64 size = 0;
    unsigned char* bytes = ok ? sqlite3_serialize(db, "main", &size, 0) : nullptr;
    if (why->empty() && !bytes)
        *why = std::string("cannot be written: ") + (db ? sqlite3_errmsg(db) : "no memory");
    sqlite3_close(db);
    if (!bytes)
        return false;
    ok = DalWriteOutput(path, replace, [&](int fd, std::string* w) {
        if (DalWriteAll(fd, bytes, static_cast<size_t>(size)))
            return true;
        *w = "cannot be written: " + std::string(std::strerror(errno));
        return false;
    }, why);
    sqlite3_free(bytes);
    return ok;
}
