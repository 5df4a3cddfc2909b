// dalwritedb.h - a new SQLite database written as every output is
// (dalwrite.h): filled on a connection to its temporary, renamed onto its
// name once whole.
#pragma once

#include "dalwrite.h"

#include <sqlite3.h>

#include <functional>

// Writes the database `path`: `fill` makes its content on a connection to
// the temporary, which keeps no journal (a failure throws the temporary
// away whole); then it is renamed onto `path` as `replace` allows. False
// with why: `fill`'s words, or words that follow the path.
inline bool DalWriteDatabase(const std::string& path, DalReplace replace,
                             const std::function<bool(sqlite3*, std::string*)>& fill, std::string* why)
{
    DalWrite w;
    if (!DalWriteBegin(path, &w, why))
        return false;
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(w.Temp.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
              sqlite3_exec(db, "PRAGMA journal_mode=OFF", nullptr, nullptr, nullptr) == SQLITE_OK && fill(db, why);
    if (!ok && why->empty())
        *why = std::string("cannot be written: ") + (db ? sqlite3_errmsg(db) : "no memory");
    sqlite3_close(db);
    if (!ok) {
        DalWriteDiscard(&w);
        return false;
    }
    return DalWriteCommit(&w, replace, why);
}
