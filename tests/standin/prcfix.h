// prcfix.h - a fixture of the TEST procedure set per family, an alias on
// it, a connection through it, and column lists with their records.
#pragma once

#include "fixcache.h"
#include "rdbfix.h"
#include "vymprocs.h"

#include <vector>

// A column list built from static rows, with its record.
struct Record {
    std::vector<char> list;
    std::vector<char> rec;
    RDB_ColList* List() { return reinterpret_cast<RDB_ColList*>(list.data()); }
    int32_t Len() const { return static_cast<int32_t>(rec.size()); }
    char* At(int col) { return rec.data() + List()->Col[col].Offset; }
    void SetVar(int col, const std::string& s)
    {
        SetVarLen(col, static_cast<int16_t>(s.size()));
        std::memcpy(At(col) + 2, s.data(), s.size());
    }
    void SetVarLen(int col, int16_t n) { std::memcpy(At(col), &n, 2); }
    std::string Var(int col)
    {
        int16_t n;
        std::memcpy(&n, At(col), 2);
        return std::string(At(col) + 2, static_cast<size_t>(n));
    }
    int16_t VarLen(int col)
    {
        int16_t n;
        std::memcpy(&n, At(col), 2);
        return n;
    }
    void SetInt(int col, int32_t v) { std::memcpy(At(col), &v, 4); }
    int32_t Int(int col)
    {
        int32_t v;
        std::memcpy(&v, At(col), 4);
        return v;
    }
    int16_t Small(int col)
    {
        int16_t v;
        std::memcpy(&v, At(col), 2);
        return v;
    }
};

// The generic data types of one family's columns in the TEST set.
struct FamilyTypes {
    char family;
    uint16_t release;
    uint8_t charT;
    uint8_t varT;
    const char* prefix;   // of its procedure names
};
inline const FamilyTypes kFamilies[] = {
    {'O', 36, RDB_DT_CHAR, RDB_DT_VARCHAR, "VYMT92Z0100_TESTPKG.VYMT0100_"},
    {'G', 26, RDB_DT_CHARZ, RDB_DT_VARCHARZ, "VYMTM80V0100_"},
    {'S', 15, RDB_DT_CHAR, RDB_DT_VARCHAR, "VYMTS125V0101_"},
    {'I', 21, RDB_DT_CHARZ, RDB_DT_VARCHARZ, "VYMTI92V101_"},
};
inline const FamilyTypes& TypesOf(char family)
{
    for (const FamilyTypes& f : kFamilies)
        if (f.family == family)
            return f;
    return kFamilies[0];
}

// The TEST set installed for `info` in the SQLite database `path` (made when
// missing); false with the reason.
inline bool InstallTestSet(const std::string& path, const vymprocs::FixtureInfo& info, std::string* why)
{
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK;
    if (!ok)
        *why = "cannot open " + path;
    ok = ok && vymprocs::InstallFixture(db, info, vymprocs::TestSetSql(), why);
    sqlite3_close(db);
    return ok;
}

// What a TEST set fixture depends on.
inline std::vector<std::string> TestSetInputs(const vymprocs::FixtureInfo& info)
{
    return {"procs", std::string(1, info.family), std::to_string(info.release), info.owner, info.creator,
            info.ansi ? "ansi" : "", vymprocs::TestSetSql()};
}

// InstallTestSet, built once for the same `info` (fixcache.h).
inline bool TestSetOnce(const std::string& path, const vymprocs::FixtureInfo& info, std::string* why)
{
    return BuildOnce(path, TestSetInputs(info), [&] { return InstallTestSet(path, info, why); });
}

class PrcTest : public RdbTest {
protected:
    void SetUp() override
    {
        RdbTest::SetUp();
        vymprocs::Register();
    }
    void TearDown() override
    {
        vymprocs::Unregister();
        vymprocs::Reset();
        RdbTest::TearDown();
    }
    // A fixture of the TEST set for `family` in the home; its path.
    std::string MakeFixture(char family, const std::string& owner = "KQTCAT", const std::string& file = "")
    {
        std::string path = home_ + "/" + (file.empty() ? std::string("fx_") + family + ".sqlite" : file);
        vymprocs::FixtureInfo info;
        info.family = family;
        info.release = TypesOf(family).release;
        info.owner = owner;
        std::string why;
        EXPECT_TRUE(TestSetOnce(path, info, &why)) << why;
        return path;
    }
    // An alias of `family` on a fresh TEST fixture, and a connection to it.
    s_RDBConnCB* Connect(char family, const char* alias = "FX")
    {
        AddAlias(alias, family, TypesOf(family).release, "Fixture=" + MakeFixture(family));
        s_RDBConnCB* c = nullptr;
        EXPECT_EQ(rdb->RDBGethConn(alias, &c), 0) << Edata().ErrMsg;
        return c;
    }
    Record Make(std::vector<s_RDB_ImportColDef> rows)
    {
        Record r;
        r.list.resize(RdbColListSize(static_cast<int32_t>(rows.size())));
        int32_t len = 0;
        EXPECT_EQ(rdb->RDBImportStaticColDef(static_cast<int32_t>(rows.size()), rows.data(), r.List(), &len), 0);
        r.rec.assign(static_cast<size_t>(len), 0);
        return r;
    }
    // TESTGETROW's parameters and result columns in `family`'s types.
    Record GetRowIn(char family) { return Make({{"KeyNum", 22, 0, 4, 0, 0, 0, 1}, {"KeyName", TypesOf(family).varT, 0, 30, 0, 0, 0, 0}}); }
    Record GetRowOut(char family)
    {
        const FamilyTypes& t = TypesOf(family);
        return Make({{"NumOut", 22, 0, 4, 0, 0, 0, 1},
                     {"SmallOut", 21, 0, 2, 0, 0, 0, 1},
                     {"FlagOut", t.charT, 0, 1, 0, 0, 0, 0},
                     {"NameOut", t.varT, 0, 30, 0, 0, 0, 0},
                     {"LongOut", t.varT, 0, 8, 0, 0, 0, 0}});
    }
    int16_t Open(s_RDBConnCB* c, const std::string& text, Record* in, Record* out, uint32_t* cur, int16_t kind)
    {
        return dsq->DSQLOpenCursor(env->EnvGetTLS(), c, text.c_str(), static_cast<int16_t>(text.size()), 0, 1,
                                   in ? in->List() : nullptr, in ? in->rec.data() : nullptr, in ? in->Len() : 0,
                                   out ? out->List() : nullptr, out ? out->rec.data() : nullptr,
                                   out ? out->Len() : 0, cur, kind, 'C');
    }
    int16_t Fetch(s_RDBConnCB* c, uint32_t cur, Record& out)
    {
        return dsq->DSQLFetch(env->EnvGetTLS(), c, cur, out.List(), 'C');
    }
    int16_t Close(s_RDBConnCB* c, uint32_t cur) { return dsq->DSQLCloseCursor(env->EnvGetTLS(), c, cur); }
    // How many log entries are of kind `what`.
    static int Count(const std::string& what)
    {
        int n = 0;
        for (const vymprocs::LogEntry& e : vymprocs::Log())
            n += e.what == what;
        return n;
    }
};

// The TESTGETROW call of each family, with `owner`.
inline std::string GetRowText(char family, const std::string& owner = "KQTCAT")
{
    switch (family) {
    case 'O':
        return "BEGIN" + std::string(31 - owner.size(), ' ') + owner +
               ".VYMT92Z0100_TESTPKG.VYMT0100_TESTGETROW(:RowsToGet,:KeyNum,:KeyName,:NumOut,:SmallOut,:FlagOut,"
               ":NameOut,:LongOut);  END; ";
    case 'G': return "{call " + owner + ".VYMTM80V0100_TESTGETROW(?,?)}";
    case 'S': return owner + ".VYMTS125V0101_TESTGETROW";
    default: return "EXECUTE PROCEDURE \"" + owner + "\".VYMTI92V101_TESTGETROW(?,?)";
    }
}
inline int16_t GetRowKind(char family)
{
    return family == 'O' ? 4 : 3;
}
