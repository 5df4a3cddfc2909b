// fuzz_prcengine - the procedure fixture engine's call text parser and its
// body runner: the first byte's bit 0 picks which, the rest of its value the
// family or fixture. The parser takes the rest of the input as a statement
// text of a family (Oracle, SQL Server, Sybase, Informix): a call it accepts
// names a procedure, its markers are counted or its binds named; a text is
// rendered with an owner (a plain one and the system procedures' "sp_") and
// compared with itself. The body runner runs a procedure of a mirror fixture
// (Oracle 9.2.0, SQL Server 2000 and 6.5, Sybase 12.5.0 and 11.3, Informix
// 9.21 and 7.23, made at the start): the second byte picks the procedure
// among those with a body, the rest are its inputs (per value a kind byte,
// modulo 4: null, an integer of 8 bytes, a floating value of 8 bytes, a text
// of a length byte's characters). A body answers rows, at most the engine's
// bound, or a refusal with its reason. The engine's parser and fixture
// modules are compiled into the target.
#include "fuzzenv.h"
#include "prcint.h"
#include "prcvals.h"
#include "vymmirror.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Mirror {
    char Family;
    uint8_t Ver;
    const char* Cid;
    std::shared_ptr<vymprocs::Fixture> Fx;
    std::vector<const vymprocs::ProcDef*> Bodies;
};
std::vector<Mirror> g_mirrors = {
    {'O', 36, "VYM", nullptr, {}}, {'G', 26, "dbo", nullptr, {}}, {'G', 24, "dbo", nullptr, {}},
    {'S', 15, "dbo", nullptr, {}}, {'S', 13, "dbo", nullptr, {}}, {'I', 21, "informix", nullptr, {}},
    {'I', 20, "informix", nullptr, {}},
};
const char kFamilies[] = {'O', 'G', 'S', 'I'};
std::string g_home;

void Stop()
{
    g_mirrors.clear();
    std::error_code ec;
    std::filesystem::remove_all(g_home, ec);
}

void MakeMirrors()
{
    const std::string src = g_home + "/src.sqlite";
    sqlite3* db = nullptr;
    if (sqlite3_open(src.c_str(), &db) != SQLITE_OK ||
        sqlite3_exec(db,
                     "CREATE TABLE orders (id INTEGER PRIMARY KEY, name VARCHAR(40) DEFAULT 'x' CHECK (name <> ''));"
                     "CREATE TABLE lines (id INTEGER, oid INTEGER REFERENCES orders(id));"
                     "CREATE UNIQUE INDEX lines_id ON lines (id);"
                     "CREATE VIEW v1 AS SELECT id FROM orders;"
                     "CREATE TRIGGER t1 AFTER INSERT ON orders BEGIN DELETE FROM lines; END;",
                     nullptr, nullptr, nullptr) != SQLITE_OK)
        abort();
    sqlite3_close(db);
    vymmirror::Model model;
    std::string why;
    if (!vymmirror::ReadModel(src, &model, &why))
        abort();
    int n = 0;
    for (Mirror& m : g_mirrors) {
        const std::string out = g_home + "/m" + std::to_string(n++) + ".sqlite";
        const vymmirror::Release* rel = vymmirror::FindRelease(m.Family, m.Ver);
        if (!rel || !vymmirror::WriteMirror(model, *rel, m.Cid, m.Cid, out, &why))
            abort();
        if (!(m.Fx = vymprocs::LoadFixture(out, &why)))
            abort();
        for (const auto& [name, def] : m.Fx->procs)
            if (!def.body.empty())
                m.Bodies.push_back(&def);
        if (m.Bodies.empty())
            abort();
    }
}

std::vector<vymprocs::Value> Values(const uint8_t* data, size_t size)
{
    std::vector<vymprocs::Value> out;
    size_t at = 0;
    while (at < size && out.size() < 16)
        out.push_back(FuzzPrcValue(data, size, &at));
    return out;
}

void Parse(char family, const std::string& text)
{
    vymprocs::CallText call;
    std::string why;
    if (vymprocs::ParseCall(family, text, &call, &why)) {
        if (call.call && call.name.empty())
            abort();
        if (call.markers < -1)
            abort();
    } else if (why.empty()) {
        abort();
    }
    // A rendered text differs from its template only where a placeholder stood.
    for (const char* owner : {"VYM", "sp_"}) {
        const std::string shown = vymprocs::RenderText(text, owner);
        if (text.find("{{") == std::string::npos && shown != text)
            abort();
        (void)vymprocs::FirstDifference(shown, text);
    }
}

void Run(const Mirror& m, uint8_t pick, const uint8_t* data, size_t size)
{
    const vymprocs::ProcDef& def = *m.Bodies[pick % m.Bodies.size()];
    std::vector<vymprocs::Row> rows;
    std::string why;
    if (!vymprocs::RunBody(*m.Fx, def, Values(data, size), &rows, &why) && why.empty())
        abort();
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
    if (size < 2)
        return 0;
    if (data[0] % 2 == 0)
        Parse(kFamilies[(data[0] / 2) % 4], std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    else
        Run(g_mirrors[(data[0] / 2) % g_mirrors.size()], data[1], data + 2, size - 2);
    return 0;
}
