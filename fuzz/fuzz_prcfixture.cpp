// fuzz_prcfixture - whole procedure fixture files as the engine loads them
// (LoadFixture): a mirror of each family stood in for by procedures (Oracle,
// SQL Server, Sybase, Informix), made at the start from a small source; the
// first byte picks one, the rest damages a copy of it, row by row: per
// change a table, a row and a column byte and a value (prcvals.h). The copy
// loads, or is refused with a reason; a copy that loads runs every
// procedure body with no inputs, each answering rows or a reason.
#include "fuzzenv.h"
#include "fuzzsqlite.h"
#include "fixshare.h"
#include "prcint.h"
#include "prcvals.h"
#include "vymmirror.h"

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Mirror {
    char Family;
    uint8_t Ver;
    const char* Cid;
    std::string Path;
};
std::vector<Mirror> g_mirrors = {{'O', 36, "VYM", ""}, {'G', 26, "dbo", ""}, {'S', 15, "dbo", ""}, {'I', 21, "informix", ""}};
std::string g_home;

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

void MakeMirrors()
{
    const std::string src = g_home + "/src.sqlite";
    sqlite3* db = nullptr;
    Check(sqlite3_open(src.c_str(), &db) == SQLITE_OK &&
          sqlite3_exec(db,
                       "CREATE TABLE orders (id INTEGER PRIMARY KEY, name VARCHAR(40) DEFAULT 'x' CHECK (name <> ''));"
                       "CREATE TABLE lines (id INTEGER, oid INTEGER REFERENCES orders(id));"
                       "CREATE UNIQUE INDEX lines_id ON lines (id);"
                       "CREATE VIEW v1 AS SELECT id FROM orders;",
                       nullptr, nullptr, nullptr) == SQLITE_OK);
    sqlite3_close(db);
    vymmirror::Model model;
    std::string why;
    Check(vymmirror::ReadModel(src, &model, &why));
    int n = 0;
    for (Mirror& m : g_mirrors) {
        m.Path = g_home + "/m" + std::to_string(n++) + ".sqlite";
        const vymmirror::Release* rel = vymmirror::FindRelease(m.Family, m.Ver);
        Check(rel && vymmirror::WriteMirror(model, *rel, m.Cid, m.Cid, m.Path, &why));
    }
}

std::string Quoted(const std::string& name)
{
    std::string q = "\"";
    for (char c : name)
        q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

// Applies the changes the input describes to the copy.
void Damage(const std::string& path, const uint8_t* data, size_t size)
{
    sqlite3* db = nullptr;
    Check(sqlite3_open(path.c_str(), &db) == SQLITE_OK);
    const std::vector<FuzzTable> tables = FuzzTablesOf(db);
    for (size_t at = 0; at + 4 <= size && !tables.empty();) {   // three picks and a value
        const FuzzTable& t = tables[data[at] % tables.size()];
        const uint8_t row = data[at + 1];
        const std::string& col = t.Cols[data[at + 2] % t.Cols.size()];
        at += 3;
        const vymprocs::Value v = FuzzPrcValue(data, size, &at);
        const std::string sql = "UPDATE " + Quoted(t.Name) + " SET " + Quoted(col) + " = ? WHERE rowid = (SELECT rowid FROM " +
                                Quoted(t.Name) + " ORDER BY rowid LIMIT 1 OFFSET " + std::to_string(row) + ")";
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK) {
            vymfix::BindValues(s, {v});
            sqlite3_step(s);   // a change a constraint of the fixture refuses is not made
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_home = FuzzTempDir();
    atexit(Stop);
    MakeMirrors();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const Mirror& m = g_mirrors[data[0] % g_mirrors.size()];
    const std::string copy = g_home + "/copy.sqlite";
    std::filesystem::copy_file(m.Path, copy, std::filesystem::copy_options::overwrite_existing);
    Damage(copy, data + 1, size - 1);
    std::string why;
    std::shared_ptr<vymprocs::Fixture> fx = vymprocs::LoadFixture(copy, &why);
    if (!fx) {
        Check(!why.empty());
        return 0;
    }
    for (const auto& [name, def] : fx->procs) {
        if (def.body.empty())
            continue;
        std::vector<vymprocs::Row> rows;
        why.clear();
        Check(vymprocs::RunBody(*fx, def, {}, &rows, &why) || !why.empty());
    }
    return 0;
}
