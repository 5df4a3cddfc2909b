// test_mirtypes - each release's own list of types, row by row: a column
// declared as the type is mirrored and read back by catalog services as the
// release's type of that name (its generic and native codes in the release's
// data type table, its length, precision and scale); every type of the other
// releases' lists is either written as a type of this release's list or
// refused naming the column and the types of the release that could hold it;
// and a key on a long type (a primary key, a unique or plain index, a
// foreign key's own columns; the migration table a web framework writes into
// every SQLite database it manages) is refused naming the column, nothing
// written.
#include "clirun.h"
#include "cssint.h"
#include "mirint.h"
#include "rdbfld.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace {

using vymmirror::OwnType;
using vymmirror::Release;

// A column of a `catalog ddl` listing.
struct ReadColumn {
    int generic = -1, native = 0, length = 0, precision = 0, scale = 0;
};

// The columns `ddl` lists: "column NAME generic=G native=N length=L precision=P scale=S ...".
std::map<std::string, ReadColumn> DdlColumns(const std::string& out)
{
    std::map<std::string, ReadColumn> cols;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string first, name;
        if (!(words >> first >> name) || first != "column")
            continue;
        ReadColumn c;
        for (std::string w; words >> w;) {
            const size_t eq = w.find('=');
            if (eq == std::string::npos)
                continue;
            const std::string key = w.substr(0, eq);
            const int v = std::atoi(w.c_str() + eq + 1);
            if (key == "generic")
                c.generic = v;
            else if (key == "native")
                c.native = v;
            else if (key == "length")
                c.length = v;
            else if (key == "precision")
                c.precision = v;
            else if (key == "scale")
                c.scale = v;
        }
        cols[name] = c;
    }
    return cols;
}

// Catalog services' data type table of a release.
const s_CSSInt_DBMS_DataType* TypeTable(const Release& r)
{
    switch (r.family) {
    case 'C': return CSS_DTableDb2Lob;
    case '2': return CSS_DTableMvsLob;
    case 'O': return CSS_DTableOraLob;
    case 'S': return CSS_DTableSybLob;
    case 'I': return CSS_DTableInfxLob;
    default: return r.dllVer == 24 ? CSS_DTableMsqlLob : CSS_DTableM070Lob;
    }
}

std::string Trimmed(const char* s)
{
    std::string t = s;
    while (!t.empty() && t.back() == ' ')
        t.pop_back();
    return t;
}

// The row of the release's data type table for a type name the mirror writes
// (Informix's datetime by its first word, SQL Server's and Sybase's integer
// as int, Oracle's TIMESTAMP as the driver's TSTMP; DB2's bit data, which
// its table has no row of, as the binary strings its driver reads it as).
const s_CSSInt_DBMS_DataType* TypeRow(const Release& r, const std::string& written)
{
    std::string name = vymmirror::Upper(written);
    static const s_CSSInt_DBMS_DataType kBitData[] = {{"CHAR FOR BIT DATA", 2, 7, -2, 0, 0},
                                                      {"VARCHAR FOR BIT DATA", 4, 8, -3, 0, 0},
                                                      {"LONGVAR FOR BIT DATA", 4, 8, -4, 0, 0}};
    for (const s_CSSInt_DBMS_DataType& t : kBitData)
        if (name == t.DName)
            return &t;
    if (name.rfind("DATETIME ", 0) == 0)
        name = "DATETIME";
    if ((r.family == 'G' || r.family == 'S') && name == "INTEGER")
        name = "INT";
    if (r.family == 'O' && name == "TIMESTAMP")
        name = "TSTMP";
    for (const s_CSSInt_DBMS_DataType* t = TypeTable(r); t->DName[0]; ++t)
        if (vymmirror::Upper(Trimmed(t->DName)) == name)
            return t;
    return nullptr;
}

// How a test declares a type of a list: a length of 10, a decimal (10,2).
std::string Sample(const OwnType& t)
{
    return t.name + (t.size == 'L' ? "(10)" : t.size == 'D' ? "(10,2)" : "");
}

std::string Creator(const Release& r)
{
    return r.family == 'G' || r.family == 'S' ? "dbo" : "VYM";
}

std::string Options(const Release& r)
{
    return " --dbms " + std::string(1, r.family) + " --release " + r.name;
}

std::string Name(const Release& r)
{
    return std::string(r.familyName) + " " + r.name;
}

class MirrorTypes : public ::testing::TestWithParam<size_t>, protected TempHomeFixture {
protected:
    void SetUp() override { MakeHome("vymtypes"); }
    void TearDown() override { DropHome(); }
    const Release& Rel() const { return vymmirror::Releases()[GetParam()]; }
    CliRun Mirror(const std::string& schema, const std::string& name)
    {
        const std::string src = home_ + "/" + name + ".db";
        EXPECT_EQ(SqliteRun(src, schema), "");
        return vym_->Run("fixture mirror" + Options(Rel()) + " " + ShellWord(src) + " " + ShellWord(Out(name)));
    }
    std::string Out(const std::string& name) const { return home_ + "/" + name + ".sqlite"; }
    // The columns of the tables of a mirror made by Mirror, read by ddl.
    std::map<std::string, ReadColumn> Read(const std::string& name, const std::vector<std::string>& tables)
    {
        std::map<std::string, ReadColumn> all;
        const CliRun a = vym_->Run("alias add " + name + Options(Rel()) + " --fixture " + ShellWord(Out(name)));
        EXPECT_EQ(a.Exit, 0) << a.Output;
        for (const std::string& t : tables) {
            const CliRun r = vym_->Run("catalog ddl " + name + " " + Creator(Rel()) + "." + t + " --base-only");
            EXPECT_EQ(r.Exit, 0) << Name(Rel()) << " " << t << ": " << r.Output;
            for (const auto& [col, c] : DdlColumns(r.Output))
                all[t + "." + col] = c;
        }
        return all;
    }
    // A schema with a column of each type, a long one in a table of its own
    // (Oracle 7.3 holds one LONG a table): the tables' names in `tables`.
    static std::string Schema(const std::vector<std::pair<std::string, std::string>>& cols,
                              const std::vector<bool>& lob, std::vector<std::string>* tables)
    {
        std::string plain = "CREATE TABLE t0 (k INTEGER PRIMARY KEY", longs;
        tables->assign({"t0"});
        for (size_t i = 0; i < cols.size(); ++i) {
            if (!lob[i]) {
                plain += ", " + cols[i].first + " " + cols[i].second;
                continue;
            }
            tables->push_back("t" + std::to_string(i + 1));
            longs += "CREATE TABLE " + tables->back() + " (k INTEGER PRIMARY KEY, " + cols[i].first + " " +
                     cols[i].second + ");";
        }
        return plain + ");" + longs;
    }
};

// Every type of the release's list is written as the release's type of its
// name and read back as it.
TEST_P(MirrorTypes, EachTypeOfTheListIsWrittenAndReadBackAsItself)
{
    const Release& r = Rel();
    const std::vector<OwnType> types = vymmirror::TypesOf(r);
    std::vector<std::pair<std::string, std::string>> cols;
    std::vector<bool> lob;
    for (size_t i = 0; i < types.size(); ++i) {
        cols.emplace_back("c" + std::to_string(i), Sample(types[i]) + (types[i].notNullOnly ? " NOT NULL" : ""));
        lob.push_back(types[i].lob);
    }
    std::vector<std::string> tables;
    const CliRun m = Mirror(Schema(cols, lob, &tables), "own");
    ASSERT_EQ(m.Exit, 0) << Name(r) << ": " << m.Output;
    const auto read = Read("own", tables);
    for (size_t i = 0; i < types.size(); ++i) {
        const OwnType& t = types[i];
        const std::string what = Name(r) + " " + Sample(t) + " (" + t.written.name + ")";
        const std::string table = lob[i] ? "t" + std::to_string(i + 1) : "t0";
        const auto c = read.find(table + ".c" + std::to_string(i));
        ASSERT_NE(c, read.end()) << what;
        const s_CSSInt_DBMS_DataType* row = TypeRow(r, t.written.name);
        ASSERT_NE(row, nullptr) << what << ": no such type in the release's data type table";
        EXPECT_EQ(c->second.generic, row->DCode) << what;
        EXPECT_EQ(c->second.native, row->ICode) << what;
        if (t.size == 'L')
            EXPECT_EQ(c->second.length, 10) << what;
        if (t.size == 'D') {
            EXPECT_EQ(c->second.precision, 10) << what;
            EXPECT_EQ(c->second.scale, 2) << what;
        }
    }
}

// A type of another release's list is written as a type of this release's
// list, or refused naming the column and the types that could hold it.
TEST_P(MirrorTypes, AnotherReleasesTypeIsWrittenAsOneOfTheListOrRefusedWithWhatHoldsIt)
{
    const Release& r = Rel();
    std::set<std::string> own, seen;
    for (const OwnType& t : vymmirror::TypesOf(r))
        own.insert(t.name);
    std::vector<std::pair<std::string, std::string>> cols;
    std::vector<bool> lob;
    for (const Release& other : vymmirror::Releases())
        for (const OwnType& t : vymmirror::TypesOf(other))
            if (!own.count(t.name) && seen.insert(t.name).second) {
                cols.emplace_back("c" + std::to_string(cols.size()), Sample(t));
                lob.push_back(true);   // each in a table of its own
            }
    ASSERT_FALSE(cols.empty());
    std::vector<std::string> tables;
    const CliRun all = Mirror(Schema(cols, lob, &tables), "foreign");
    // Those accepted, mirrored alone.
    std::vector<std::pair<std::string, std::string>> kept;
    std::vector<bool> keptLob;
    for (size_t i = 0; i < cols.size(); ++i) {
        const std::string said = "column \"t" + std::to_string(i + 1) + "." + cols[i].first + "\"";
        const size_t at = all.Output.find(said);
        if (at == std::string::npos) {
            kept.push_back(cols[i]);
            keptLob.push_back(true);
            continue;
        }
        const std::string line = all.Output.substr(at, all.Output.find('\n', at) - at);
        EXPECT_NE(line.find("declare one of " + Name(r) + "'s types that holds it: "), std::string::npos)
            << Name(r) << " " << cols[i].second << ": " << line;
    }
    EXPECT_EQ(all.Exit == 0, kept.size() == cols.size()) << all.Output;
    if (kept.empty())
        return;
    std::vector<std::string> keptTables;
    const CliRun m = Mirror(Schema(kept, keptLob, &keptTables), "kept");
    ASSERT_EQ(m.Exit, 0) << Name(r) << ": " << m.Output;
    const auto read = Read("kept", keptTables);
    // (generic, native) of the release's list as catalog services reads it:
    // a decimal of no fraction is DB2's DECIMAL of the ODBC table's code.
    std::set<std::pair<int, int>> listed;
    for (const OwnType& t : vymmirror::TypesOf(r))
        if (const s_CSSInt_DBMS_DataType* row = TypeRow(r, t.written.name)) {
            listed.insert({row->DCode, row->ICode});
            if (t.size == 'D' && (r.family == 'C' || r.family == '2'))
                listed.insert({RDB_DT_DECIMAL, row->ICode});
        }
    for (size_t i = 0; i < kept.size(); ++i) {
        const auto c = read.find("t" + std::to_string(i + 1) + "." + kept[i].first);
        ASSERT_NE(c, read.end()) << Name(r) << " " << kept[i].second;
        EXPECT_TRUE(listed.count({c->second.generic, c->second.native}))
            << Name(r) << " " << kept[i].second << " read as generic " << c->second.generic << " native "
            << c->second.native << ", no type of the release's list";
    }
}

// A key on a long type is refused by name in every release, nothing written;
// the same key on a VARCHAR of a length is mirrored as a key.
TEST_P(MirrorTypes, AKeyOnALongTypeIsRefusedByName)
{
    const Release& r = Rel();
    std::string schema =
        // The migration table a widespread web framework writes.
        "CREATE TABLE \"schema_migrations\" (\"version\" varchar NOT NULL PRIMARY KEY);"
        "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT, tag TEXT, UNIQUE (tag));"
        "CREATE INDEX notes_body ON notes (body);"
        "CREATE TABLE refs (id INTEGER PRIMARY KEY, note TEXT REFERENCES notes (tag));";
    std::vector<std::string> lobs;
    for (const OwnType& t : vymmirror::TypesOf(r))
        if (t.lob) {
            const std::string n = std::to_string(lobs.size());
            schema += "CREATE TABLE l" + n + " (v " + t.name + " PRIMARY KEY);";
            lobs.push_back("l" + n + ".v");
        }
    const CliRun m = Mirror(schema, "keys");
    EXPECT_NE(m.Exit, 0) << Name(r) << ": " << m.Output;
    EXPECT_FALSE(std::filesystem::exists(Out("keys"))) << Name(r);
    const struct {
        std::string col, key;
    } refused[] = {{"schema_migrations.version", "the primary key"},
                   {"notes.body", "index notes_body"},
                   {"notes.tag", "index "},
                   {"refs.note", "foreign key "}};
    for (const auto& k : refused) {
        const size_t at = m.Output.find("column \"" + k.col + "\"");
        ASSERT_NE(at, std::string::npos) << Name(r) << " " << k.col << ": " << m.Output;
        const std::string line = m.Output.substr(at, m.Output.find('\n', at) - at);
        EXPECT_NE(line.find(" is in " + k.key), std::string::npos) << line;
        EXPECT_NE(line.find("which no key can use; declare one of " + Name(r) + "'s types"), std::string::npos)
            << line;
    }
    for (const std::string& col : lobs)
        EXPECT_NE(m.Output.find("column \"" + col + "\""), std::string::npos) << Name(r) << ": " << m.Output;
    // Every refused key says what to declare, in the lengths a key of the
    // release holds (not a column's).
    std::istringstream lines(m.Output);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(" which no key can use") == std::string::npos)
            continue;
        EXPECT_NE(line.find("declare one of " + Name(r) + "'s types"), std::string::npos) << line;
        for (size_t at = line.find("(1.."); at != std::string::npos; at = line.find("(1..", at + 1))
            EXPECT_LE(std::atoi(line.c_str() + at + 4), vymmirror::KeyBytesMax(r)) << line;
    }
    // The framework's table with a length: a key, read back as one, where
    // the release keys a string of 255 bytes (DB2 for MVS 4.1 holds one as
    // a long string, which no index keys).
    const CliRun ok = Mirror("CREATE TABLE \"schema_migrations\" (\"version\" varchar(255) NOT NULL PRIMARY KEY);",
                             "sized");
    if (vymmirror::KeyLengthMax(r) < 255) {
        EXPECT_NE(ok.Exit, 0) << Name(r) << ": " << ok.Output;
        EXPECT_NE(ok.Output.find("holds it as VARCHAR(255), a long string, which no key can use; declare one of " +
                                 Name(r) + "'s types that holds it: CHAR(1..254), VARCHAR(1..254)"),
                  std::string::npos)
            << ok.Output;
        return;
    }
    ASSERT_EQ(ok.Exit, 0) << Name(r) << ": " << ok.Output;
    ASSERT_EQ(vym_->Run("alias add sized" + Options(r) + " --fixture " + ShellWord(Out("sized"))).Exit, 0);
    const CliRun keys = vym_->Run("catalog keys sized " + Creator(r) + ".schema_migrations");
    EXPECT_EQ(keys.Exit, 0) << keys.Output;
    EXPECT_NE(keys.Output.find("version"), std::string::npos) << Name(r) << ": " << keys.Output;
}

// A foreign key to columns that are no key of its parent is held by no
// release: refused by name, nothing written. A BIT, where the release's list
// has one, is refused nullable or indexed by the releases that hold it only
// NOT NULL and index none (Sybase, SQL Server 6.5), with what to declare.
TEST_P(MirrorTypes, WhatTheProductCannotHoldIsRefusedByName)
{
    const Release& r = Rel();
    const CliRun fk = Mirror("CREATE TABLE t (a INTEGER PRIMARY KEY, h INTEGER);"
                             "CREATE TABLE u (x INTEGER PRIMARY KEY, y INTEGER REFERENCES t (h));",
                             "fk");
    EXPECT_NE(fk.Exit, 0) << Name(r) << ": " << fk.Output;
    EXPECT_FALSE(std::filesystem::exists(Out("fk"))) << Name(r);
    EXPECT_NE(fk.Output.find(" of u references t (h), which is neither its primary key nor a unique key"),
              std::string::npos)
        << Name(r) << ": " << fk.Output;
    bool bit = false, limited = false;
    for (const OwnType& t : vymmirror::TypesOf(r))
        if (t.name == "BIT") {
            bit = true;
            limited = t.notNullOnly;
        }
    if (!bit)
        return;
    // The releases whose list says so, which are these.
    EXPECT_EQ(limited, r.family == 'S' || (r.family == 'G' && std::string(r.name) == "6.5")) << Name(r);
    const CliRun b = Mirror("CREATE TABLE b (k INTEGER PRIMARY KEY, f BIT, g BIT NOT NULL, n BIT NOT NULL);"
                            "CREATE INDEX bg ON b (g);",
                            "bit");
    if (!limited) {
        EXPECT_EQ(b.Exit, 0) << Name(r) << ": " << b.Output;
        return;
    }
    EXPECT_NE(b.Exit, 0) << Name(r) << ": " << b.Output;
    EXPECT_FALSE(std::filesystem::exists(Out("bit"))) << Name(r);
    EXPECT_NE(b.Output.find("column \"b.f\" of type BIT is nullable, and " + Name(r) +
                            " holds a BIT only NOT NULL: declare it NOT NULL, or TINYINT"),
              std::string::npos)
        << b.Output;
    EXPECT_NE(b.Output.find("column \"b.g\" of type BIT is in index bg, and " + Name(r) +
                            " indexes no BIT: declare it TINYINT"),
              std::string::npos)
        << b.Output;
    EXPECT_EQ(b.Output.find("\"b.n\""), std::string::npos) << b.Output;
}

INSTANTIATE_TEST_SUITE_P(EveryRelease, MirrorTypes, ::testing::Range<size_t>(0, vymmirror::Releases().size()),
                         [](const ::testing::TestParamInfo<size_t>& p) {
                             const Release& r = vymmirror::Releases()[p.param];
                             std::string n = std::string(r.familyName) + "_" + r.name;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return n;
                         });

// Every generic type of every release's data type table has a field form, so
// a column list holding it can be laid out (SQL Server's money, small money
// and small datetime could not: their tables were unlisted, code 204).
TEST(DataTypeTables, EveryGenericTypeHasAFieldForm)
{
    const s_CSSInt_DBMS_DataType* tables[] = {CSS_DTableDb2Lob,  CSS_DTableMvsLob,  CSS_DTableOraLob,
                                              CSS_DTableSybLob,  CSS_DTableOdbcLob, CSS_DTableInfxLob,
                                              CSS_DTableMsqlLob, CSS_DTableM070Lob, CSS_DTableM070NcharLob};
    for (const s_CSSInt_DBMS_DataType* table : tables)
        for (const s_CSSInt_DBMS_DataType* t = table; t->DName[0]; ++t) {
            RDB_ColDef c{};
            c.DataType = t->DCode;
            c.Len = 10;
            c.Precision = 10;
            RdbFieldShape shape;
            EXPECT_TRUE(RdbFieldShapeOf(c, &shape)) << Trimmed(t->DName) << " generic " << int{t->DCode};
        }
}

// What the mirror says of a schema's forms in particular releases: a
// floating type whose name holds BINARY is no binary string, a key on a long
// binary type is told the binary types to declare, a primary key that loses
// DESC is named as the key (the family names its index), an identity or
// generated column the catalog holds as a plain one is said, and Informix's
// CHAR holds more than its VARCHAR.
TEST(MirrorSays, FormsOfParticularReleases)
{
    char tmpl[] = "/tmp/vymsays-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string home = tmpl;
    VymSession vym(home);
    const struct {
        const char *family, *release, *schema, *said;
        bool ok;
    } cases[] = {
        {"O", "9.2.0", "CREATE TABLE t (f BINARY_FLOAT, d BINARY_DOUBLE)", "catalog of 1 tables", true},
        {"G", "7.0", "CREATE TABLE t (x IMAGE PRIMARY KEY)",
         "holds it as image, which no key can use; declare one of SQL Server 7.0's types that holds it: "
         "BINARY(1..900), VARBINARY(1..900)\n",
         false},
        {"O", "9.2.0", "CREATE TABLE t (a INTEGER PRIMARY KEY, b BLOB REFERENCES t (a))",
         "is in foreign key FK1, and Oracle 9.2.0 holds it as BLOB, which no key can use; declare one of Oracle "
         "9.2.0's types that holds it: RAW(1..2000)\n",
         false},
        {"G", "7.0", "CREATE TABLE p (a INT, b VARCHAR(10), PRIMARY KEY (b DESC, a))",
         "the primary key of p is ascending: SQL Server 7.0 has no descending key columns (DESC on b)", true},
        {"S", "11.3", "CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT, g INT GENERATED ALWAYS AS (id * 2))",
         "column id of t is a plain column: the mirror of Sybase 11.3 holds no identity columns\n"
         "column g of t is a plain column without its expression: the mirror of Sybase 11.3 holds no generated "
         "columns\n",
         true},
        {"2", "6.1", "CREATE TABLE t (a INT, g INT GENERATED ALWAYS AS (a * 2))",
         "column g of t is a plain column without its expression: DB2 for MVS 6.1 has no generated columns", true},
        {"I", "9.21", "CREATE TABLE t (c CHAR(300), s SERIAL, i INT8)", "catalog of 1 tables", true},
        {"I", "9.21", "CREATE TABLE t (c CHAR(32768))", "(at most 32767)", false},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string src = home + "/s" + std::to_string(++n) + ".db", out = home + "/m" + std::to_string(n);
        ASSERT_EQ(SqliteRun(src, c.schema), "");
        const CliRun r = vym.Run("fixture mirror --dbms " + std::string(c.family) + " --release " + c.release + " " +
                                 ShellWord(src) + " " + ShellWord(out));
        EXPECT_EQ(r.Exit == 0, c.ok) << c.schema << ": " << r.Output;
        EXPECT_NE(r.Output.find(c.said), std::string::npos) << c.schema << ": " << r.Output;
    }
    std::filesystem::remove_all(home);
}

}  // namespace
