// fuzz_prcrows - the SQL Server, Sybase and Informix drivers' loops over the
// rows of their catalog procedures, fed by the procedure fixture engine with
// rows the input scripts: the first byte picks the release (SQL Server 2000,
// 7.0, 6.5; Sybase 12.5.0, 11.9.2, 11.3; Informix 9.21, 7.23), the second the
// requests (bit 0 the lists, bit 1 a table's columns, key, indexes,
// triggers, relationships and data definition, bit 2 a view over a view,
// bit 3 routines, types, rules, defaults and synonyms by name and number,
// bit 4 dependencies and name checks), the rest are the rows every
// procedure of the release answers: per row a count byte (its value modulo
// 8 values; 255 ends the rows), per value a kind byte (modulo 4: null, an
// integer of 8 bytes, a floating value of 8 bytes, a text of a length byte's
// characters). The engine fits each row to the procedure's result columns
// (a text longer than its field fails the fetch) and the driver reads what
// it was given. Catalog services, the drivers and the engine run as the
// tests run them, over a mirror of a small schema per release made at the
// start; the cache is refreshed between inputs, so every input reaches the
// drivers. Every request must answer without reading or writing past a
// record, and without leaving a cursor open (the engine logs that as a
// violation).
#include "catwalk.h"
#include "dssvec.h"
#include "fuzzenv.h"
#include "prcvals.h"
#include "vymmirror.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Release {
    char Family;      // DBMSType
    uint8_t Ver;      // DBMSDLLVer
    const char* Cid;  // the mirror's creator
    const char* Owner;   // of its procedures
    std::string Alias;
    std::set<std::string> Procs;
};
std::vector<Release> g_rels = {
    {'G', 26, "dbo", "dbo", "", {}}, {'G', 25, "dbo", "dbo", "", {}}, {'G', 24, "dbo", "dbo", "", {}},
    {'S', 15, "dbo", "dbo", "", {}}, {'S', 14, "dbo", "dbo", "", {}}, {'S', 13, "dbo", "dbo", "", {}},
    {'I', 21, "informix", "vymcat", "", {}}, {'I', 20, "informix", "vymcat", "", {}},
};
CSS_PubFunc* g_css = nullptr;
std::string g_home;

void Stop()
{
    VymEnvStop();
    std::error_code ec;
    std::filesystem::remove_all(g_home, ec);
}

void Exec(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK || sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        abort();
    sqlite3_close(db);
}

// A mirror of the schema for each release and an alias on it.
void MakeAliases()
{
    const std::string src = g_home + "/src.sqlite";
    Exec(src, std::string("CREATE TABLE orders (id INTEGER PRIMARY KEY, name VARCHAR(40) DEFAULT 'x');") +
                  kCatalogWalkSchema);
    vymmirror::Model model;
    std::string why;
    if (!vymmirror::ReadModel(src, &model, &why))
        abort();
    auto* dss = static_cast<DSS_PubFunc*>(VymCompVector(KQT_COMP_DSS));
    int n = 0;
    for (Release& r : g_rels) {
        const std::string out = g_home + "/m" + std::to_string(n) + ".sqlite";
        const vymmirror::Release* rel = vymmirror::FindRelease(r.Family, r.Ver);
        if (!rel || !vymmirror::WriteMirror(model, *rel, r.Cid, r.Owner, out, &why))
            abort();
        Exec(out, kCatalogWalkRoutines);
        r.Procs = InstalledProcs(out);
        r.Alias = "R" + std::to_string(n++);
        DSS_DBAliasRec rec{};
        std::snprintf(rec.Name, sizeof rec.Name, "%s", r.Alias.c_str());
        rec.DBMSType = r.Family;
        rec.DBAliasDBMSDLLVer = r.Ver;
        std::snprintf(rec.ConnectStr, sizeof rec.ConnectStr, "Fixture=%s", out.c_str());
        std::snprintf(rec.StoredProcQual, sizeof rec.StoredProcQual, "%s", r.Owner);
        if (dss->DSSPutDBAlias(&rec) != 0)
            abort();
    }
    if (g_css->pCSSInitAllDBAlias() != 0)
        abort();
}

// The rows the input scripts.
std::vector<vymprocs::Row> Rows(const uint8_t* data, size_t size)
{
    std::vector<vymprocs::Row> rows;
    size_t at = 0;
    while (at < size && rows.size() < 64) {
        const uint8_t count = data[at++];
        if (count == 255)
            break;
        vymprocs::Row row;
        for (int i = 0; i < count % 8 && at < size; ++i)
            row.push_back(FuzzPrcValue(data, size, &at));
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("VYM_LIBDIR", kFuzzLibDir, 0);
    g_home = FuzzEnvStart();
    atexit(Stop);
    if (VymCompStart(KQT_COMP_CSS, "RXvCSS00") != 0)
        abort();
    g_css = static_cast<CSS_PubFunc*>(VymCompVector(KQT_COMP_CSS));
    vymprocs::Register();
    MakeAliases();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const Release& r = g_rels[data[0] % g_rels.size()];
    const uint8_t what = data[1];
    vymprocs::Reset();
    const std::vector<vymprocs::Row> rows = Rows(data + 2, size - 2);
    for (const std::string& p : r.Procs)
        vymprocs::Script(r.Alias, p, {}, rows);
    g_css->pCSSCacheReFresh();
    const CatWalk walk{g_css, static_cast<RDB_PubFunc*>(VymCompVector(KQT_COMP_RDB)),
                       static_cast<MEM_PubFunc*>(VymCompVector(KQT_COMP_MEM)), r.Alias};
    if (what & 1)
        walk.Lists();
    if (what & 2)
        walk.Table(r.Cid, "walk_items");
    if (what & 4)
        walk.Table(r.Cid, "walk_v2");
    if (what & 8)
        walk.Named(r.Cid, "walk_proc", "walk_func");
    if (what & 16)
        walk.Depends({{r.Cid, "walk_items"}, {r.Cid, "walk_v1"}});
    for (const vymprocs::LogEntry& e : vymprocs::Log())
        if (e.what == "violation") {
            std::fprintf(stderr, "%s: %s\n", e.proc.c_str(), e.detail.c_str());
            abort();
        }
    return 0;
}
