// fuzzsqlite.h - what the harnesses that damage a SQLite file (a fixture,
// a directory) read of it first: its tables, each with its columns.
#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

struct FuzzTable {
    std::string Name;
    std::vector<std::string> Cols;
};

// The tables of the database, each with its columns, in name order.
inline std::vector<FuzzTable> FuzzTablesOf(sqlite3* db)
{
    std::vector<FuzzTable> out;
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT t.name, c.name FROM sqlite_schema t, pragma_table_info(t.name) c "
                           "WHERE t.type = 'table' AND t.name NOT LIKE 'sqlite%' ORDER BY t.name, c.cid",
                       -1, &s, nullptr);
    while (s && sqlite3_step(s) == SQLITE_ROW) {
        const std::string t = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        if (out.empty() || out.back().Name != t)
            out.push_back({t, {}});
        out.back().Cols.push_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)));
    }
    sqlite3_finalize(s);
    return out;
}
