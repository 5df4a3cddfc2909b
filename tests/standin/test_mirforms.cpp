// test_mirforms - forms of an ordinary schema in the mirror of every
// release: an index naming one column twice (once with a collation) and a
// descending one are listed with their key as the catalog gives it, beside
// the table's other indexes, exit 0; an index on an expression, which no
// mirror catalog holds, refuses the schema naming it; a relationship defined
// with reldef whose parent table is dropped later leaves the table's other
// relationships listed by rels and related, exit 0; a column of a type the
// release cannot hold as its own type (a decimal of more digits than it
// holds, a time with its zone, a time of day alone outside DB2, a binary
// string where the release has none, a fixed one over 254 bytes in DB2, a
// binary string longer than SQL Server 6.5's and Sybase's before 12.5.0, a
// fixed character string longer than the release's fixed type, a type name
// no release has a type for) refuses the schema naming each such column,
// never written as another type.
#include "clirun.h"
#include "vymmirror.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// d: indexes of the forms SQLite takes, a foreign key to par declared in the
// schema, and the columns of two relationships defined with reldef (to par
// and to region).
const char kFormsSource[] =
    "CREATE TABLE par (id INTEGER PRIMARY KEY);"
    "CREATE TABLE d (a INTEGER PRIMARY KEY, name VARCHAR(20), f INTEGER, rid INTEGER,"
    " pid INTEGER REFERENCES par (id));"
    "CREATE INDEX d_ci ON d (name COLLATE NOCASE, name);"
    "CREATE INDEX d_ff ON d (f, f);"
    "CREATE INDEX d_fd ON d (f DESC, name);";
// The parent of a directory relationship, dropped from the schema later.
const char kRegion[] = "CREATE TABLE region (id INTEGER PRIMARY KEY, name VARCHAR(20));";

// One home for the suite, with every release's mirror of the schema with
// region (alias Fn, file Fn.sqlite) and without it (file Gn.sqlite), made
// once.
class MirrorForms : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        char tmpl[] = "/tmp/vymforms-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        home_ = new std::string(tmpl);
        vym_ = new VymSession(*home_);
        const std::string with = *home_ + "/with.sqlite", without = *home_ + "/without.sqlite";
        ASSERT_EQ(SqliteRun(with, std::string(kFormsSource) + kRegion), "");
        ASSERT_EQ(SqliteRun(without, kFormsSource), "");
        int n = 0;
        for (const vymmirror::Release& rel : vymmirror::Releases()) {
            const std::string alias = "F" + std::to_string(++n), what = Name(rel);
            ASSERT_EQ(MirrorFixtureBy(RunCli, Options(rel), with, *home_ + "/" + alias + ".sqlite").Exit, 0) << what;
            ASSERT_EQ(MirrorFixtureBy(RunCli, Options(rel), without, Gone(n)).Exit, 0) << what;
            ASSERT_EQ(vym_->Run("alias add " + alias + Options(rel) + " --fixture " + ShellWord(Mirror(n))).Exit, 0)
                << what;
        }
    }
    static void TearDownTestSuite()
    {
        delete vym_;
        vym_ = nullptr;
        if (home_)
            std::filesystem::remove_all(*home_);
        delete home_;
        home_ = nullptr;
    }
    // A command in the suite's vym, for MirrorFixtureBy.
    static CliRun RunCli(const std::string& args) { return vym_->Run(args); }
    static std::string Name(const vymmirror::Release& rel) { return std::string(rel.familyName) + " " + rel.name; }
    static std::string Options(const vymmirror::Release& rel)
    {
        return " --dbms " + std::string(1, rel.family) + " --release " + rel.name;
    }
    static std::string Creator(const vymmirror::Release& rel)
    {
        return rel.family == 'G' || rel.family == 'S' ? "dbo" : "VYM";
    }
    // Release n's mirror with region, and without it.
    static std::string Mirror(int n) { return *home_ + "/F" + std::to_string(n) + ".sqlite"; }
    static std::string Gone(int n) { return *home_ + "/G" + std::to_string(n) + ".sqlite"; }
    static std::string* home_;
    static VymSession* vym_;
};

std::string* MirrorForms::home_ = nullptr;
VymSession* MirrorForms::vym_ = nullptr;

// The key of index `name` in a --tsv listing ("" when it is not listed).
std::string KeyOf(const std::string& out, const std::string& name)
{
    const size_t at = out.find("\n" + name + "\t");
    if (at == std::string::npos)
        return "";
    const size_t end = out.find('\n', at + 1);
    const std::string line = out.substr(at + 1, end - at - 1);
    return line.substr(line.rfind('\t') + 1);
}

TEST_F(MirrorForms, AColumnTwiceAndADescendingColumnAreListedInEveryRelease)
{
    int n = 0;
    for (const vymmirror::Release& rel : vymmirror::Releases()) {
        const std::string what = Name(rel), alias = "F" + std::to_string(++n);
        CliRun r = vym_->Run("catalog indexes " + alias + " " + Creator(rel) + ".d --tsv");
        ASSERT_EQ(r.Exit, 0) << what << ": " << r.Output;
        for (const char* name : {"d_ci", "d_ff", "d_fd"}) {
            const std::string key = KeyOf(r.Output, name);
            const std::string col = std::string(name) == "d_ci" ? "name" : "f";
            EXPECT_EQ(key.rfind(col + " ", 0), 0u) << what << " " << name << ": " << r.Output;
            if (std::string(name) != "d_fd")
                EXPECT_NE(key.find("," + col + " "), std::string::npos) << what << " " << name << ": " << r.Output;
        }
    }
}

// An index on an expression, which SQLite takes, has no place in any mirror
// catalog: the schema is refused naming it, never mirrored without it.
TEST_F(MirrorForms, AnIndexOnAnExpressionRefusesTheSchemaNamingIt)
{
    const std::string src = *home_ + "/expr.sqlite";
    ASSERT_EQ(SqliteRun(src, std::string(kFormsSource) + "CREATE INDEX d_x ON d (lower(name), f);"), "");
    int n = 0;
    for (const vymmirror::Release& rel : vymmirror::Releases()) {
        CliRun r = MirrorFixtureBy(RunCli, Options(rel), src, *home_ + "/X" + std::to_string(++n) + ".sqlite");
        EXPECT_NE(r.Exit, 0) << Name(rel) << ": " << r.Output;
        EXPECT_NE(r.Output.find("index d_x of d is on an expression"), std::string::npos) << Name(rel) << ": " << r.Output;
    }
}

// A foreign key whose parent is a view, which SQLite takes, has no place in
// any product's catalog: the schema is refused naming it in every release.
TEST_F(MirrorForms, AForeignKeyToAViewRefusesTheSchemaNamingIt)
{
    const std::string src = *home_ + "/fkview.sqlite";
    ASSERT_EQ(SqliteRun(src, std::string(kFormsSource) + "CREATE VIEW pv AS SELECT id FROM par;"
                                                       "CREATE TABLE e (x INTEGER PRIMARY KEY,"
                                                       " y INTEGER CONSTRAINT fk_e_pv REFERENCES pv (id));"),
              "");
    int n = 0;
    for (const vymmirror::Release& rel : vymmirror::Releases()) {
        CliRun r = MirrorFixtureBy(RunCli, Options(rel), src, *home_ + "/V" + std::to_string(++n) + ".sqlite");
        EXPECT_NE(r.Exit, 0) << Name(rel) << ": " << r.Output;
        EXPECT_NE(r.Output.find("foreign key fk_e_pv of e references view pv"), std::string::npos)
            << Name(rel) << ": " << r.Output;
    }
}

// A relationship defined with reldef whose parent table is dropped later
// (the alias moved to the mirror of the schema without it): rels and
// related, asked afresh, still list the table's other relationships (the
// foreign key the schema declares and the directory's one to par), exit 0,
// and name the one left out with its code.
TEST_F(MirrorForms, ARelationshipWhoseParentWentLeavesTheOthersListed)
{
    int n = 0;
    for (const vymmirror::Release& rel : vymmirror::Releases()) {
        const std::string what = Name(rel), alias = " R" + std::to_string(++n), cr = " " + Creator(rel) + ".";
        ASSERT_EQ(vym_->Run("alias add" + alias + Options(rel) + " --fixture " + ShellWord(Mirror(n))).Exit, 0) << what;
        const struct {
            const char *parent, *name, *column;
        } defs[] = {{"region", "FK_REGION", "rid"}, {"par", "DIR_PAR", "pid"}};
        for (const auto& d : defs) {
            CliRun r = vym_->Run("catalog reldef add" + alias + cr + "d" + cr + d.parent + " " + d.name +
                                 " --dep-cols " + d.column + " --par-cols id");
            ASSERT_EQ(r.Exit, 0) << what << " " << d.name << ": " << r.Output;
        }
        CliRun r = vym_->Run("alias add" + alias + " --force" + Options(rel) + " --fixture " + ShellWord(Gone(n)));
        ASSERT_EQ(r.Exit, 0) << what << ": " << r.Output;
    }
    // A new process: nothing of region cached.
    VymSession fresh(*home_);
    n = 0;
    for (const vymmirror::Release& rel : vymmirror::Releases()) {
        const std::string what = Name(rel), alias = " R" + std::to_string(++n), table = " " + Creator(rel) + ".d";
        const std::string leftOut = "vym: warning: relationship FK_REGION of " + Creator(rel) +
                                    ".d left out: its parent table region cannot be found: code 7003 "
                                    "(Rel=FK_REGION ParentTbl=region Missing)\n";
        CliRun r = fresh.Run("catalog rels" + alias + table + " --tsv");
        EXPECT_EQ(r.Exit, 0) << what << ": " << r.Output;
        const std::string par = "\tdependent\t" + alias.substr(1) + "." + Creator(rel) + ".par\t";
        EXPECT_NE(r.Output.find("\nDIR_PAR" + par + "P\t"), std::string::npos) << what << ": " << r.Output;
        EXPECT_NE(r.Output.find(par + "D\t"), std::string::npos) << what << ": " << r.Output;
        // Left out, said: the one relationship whose parent went.
        EXPECT_NE(r.Output.find(leftOut), std::string::npos) << what << ": " << r.Output;
        EXPECT_EQ(r.Output.find("\nFK_REGION\t"), std::string::npos) << what << ": " << r.Output;
        r = fresh.Run("catalog related" + alias + table + " --parents --tsv");
        EXPECT_EQ(r.Exit, 0) << what << ": " << r.Output;
        EXPECT_NE(r.Output.find("par"), std::string::npos) << what << ": " << r.Output;
        EXPECT_EQ(r.Output.find("region"), r.Output.find(leftOut) + leftOut.find("region")) << what << ": " << r.Output;
        EXPECT_NE(r.Output.find(leftOut), std::string::npos) << what << ": " << r.Output;
    }
}

// Columns of types the releases cannot all hold, with the families that
// cannot (DBMSType letters).
TEST_F(MirrorForms, ATypeTheReleaseCannotHoldRefusesTheSchemaNamingTheColumn)
{
    const std::string src = *home_ + "/types.sqlite";
    ASSERT_EQ(SqliteRun(src, "CREATE TABLE w (a INTEGER PRIMARY KEY, d40 DECIMAL(40,2), n50 NUMERIC(50),"
                             " b50 BINARY(50), vb VARBINARY(200), t TIME, d38 DECIMAL(38,2), d31 DECIMAL(31,2),"
                             // the date and time types of the SQL standard as PostgreSQL lists them
                             " tz TIMESTAMP WITH TIME ZONE, tzs TIMESTAMPTZ, ttz TIME WITH TIME ZONE,"
                             " tw TIMESTAMP WITHOUT TIME ZONE, ts TIMESTAMP, dt DATE,"
                             // DB2's longest fixed binary string (CHAR FOR BIT DATA) and one over it
                             " b254 BINARY(254), b255 BINARY(255), vb300 VARBINARY(300))"),
              "");
    // SQL Server and Sybase hold binary strings as their own BINARY and
    // VARBINARY, of at most 255 bytes in SQL Server 6.5 and Sybase before
    // 12.5.0; DB2 holds them as bit data, no release's time of day but DB2's.
    const auto shortBinaries = [](const vymmirror::Release& r) {
        return (r.family == 'G' && r.dllVer == 24) || (r.family == 'S' && r.dllVer != 15);
    };
    const struct {
        const char* col;
        const char* families;
        bool shortBinary;   // refused also where binaries are short
    } refused[] = {{"w.d40", "OGSIC2", false}, {"w.n50", "OGSIC2", false}, {"w.b50", "OI", false},
                   {"w.vb", "OI", false},      {"w.t", "OGSI", false},     {"w.d38", "IC2", false},
                   {"w.d31", "", false},       {"w.tz", "OGSIC2", false},  {"w.tzs", "OGSIC2", false},
                   {"w.ttz", "OGSIC2", false}, {"w.tw", "", false},        {"w.ts", "", false},
                   {"w.dt", "", false},        {"w.b254", "OI", false},    {"w.b255", "OIC2", false},
                   {"w.vb300", "OI", true}};
    int n = 0;
    for (const vymmirror::Release& rel : vymmirror::Releases()) {
        const std::string what = Name(rel), out = *home_ + "/T" + std::to_string(++n) + ".sqlite";
        CliRun r = MirrorFixtureBy(RunCli, Options(rel), src, out);
        EXPECT_NE(r.Exit, 0) << what << ": " << r.Output;
        for (const auto& k : refused)
            EXPECT_EQ(r.Output.find("column \"" + std::string(k.col) + "\"") != std::string::npos,
                      std::string(k.families).find(rel.family) != std::string::npos ||
                          (k.shortBinary && shortBinaries(rel)))
                << what << " " << k.col << ": " << r.Output;
    }
}

// SQLite's own examples of type names for each affinity are written in every
// release; the names PostgreSQL gives types that no release here holds, and
// fixed character strings past the release's fixed type, refuse the schema,
// each named. BOOLEAN is declared NOT NULL: the releases whose BIT takes no
// null refuse a nullable one by name.
TEST_F(MirrorForms, AnUnknownTypeNameOrALongFixedStringIsRefusedAndSqlitesExamplesAreWritten)
{
    const std::string src = *home_ + "/names.sqlite";
    ASSERT_EQ(SqliteRun(src, "CREATE TABLE ok (a INT PRIMARY KEY, i INTEGER, ti TINYINT, si SMALLINT, mi MEDIUMINT,"
                             " bi BIGINT, ubi UNSIGNED BIG INT, i2 INT2, i8 INT8, c20 CHARACTER(20),"
                             " v255 VARCHAR(255), vc VARYING CHARACTER(255), nc NCHAR(55), nac NATIVE CHARACTER(70),"
                             " nv NVARCHAR(100), t TEXT, cl CLOB, bl BLOB, nt, r REAL, d DOUBLE,"
                             " dp DOUBLE PRECISION, f FLOAT, n NUMERIC, d105 DECIMAL(10,5), b BOOLEAN NOT NULL, dt DATE,"
                             " dtt DATETIME, c254 CHAR(254));"
                             "CREATE TABLE no (a INTEGER PRIMARY KEY, u UUID, by BYTEA, m MONEY, j JSON, iv INTERVAL,"
                             " x XML, ie INET, c255 CHAR(255), c256 CHAR(256), c2001 CHAR(2001), c8001 CHAR(8001))"),
              "");
    // The longest fixed character string each release's own type holds.
    const auto fixedMax = [](const vymmirror::Release& r) {
        switch (r.family) {
        case 'O': return r.dllVer == 8 ? 255 : 2000;
        case 'G': return r.dllVer == 24 ? 255 : 8000;
        case 'S': return r.dllVer == 15 ? 16384 : 255;
        case 'I': return 32767;   // Informix's CHAR, beyond its VARCHAR's 255
        default: return 254;
        }
    };
    int n = 0;
    for (const vymmirror::Release& rel : vymmirror::Releases()) {
        const std::string what = Name(rel), out = *home_ + "/N" + std::to_string(++n) + ".sqlite";
        CliRun r = MirrorFixtureBy(RunCli, Options(rel), src, out);
        EXPECT_NE(r.Exit, 0) << what << ": " << r.Output;
        EXPECT_EQ(r.Output.find("column \"ok."), std::string::npos) << what << ": " << r.Output;
        for (const char* col : {"u", "by", "j", "iv", "x", "ie"})
            EXPECT_NE(r.Output.find("column \"no." + std::string(col) + "\""), std::string::npos)
                << what << " " << col << ": " << r.Output;
        // MONEY is SQL Server's, Sybase's and Informix's own type.
        EXPECT_EQ(r.Output.find("column \"no.m\"") == std::string::npos, std::string("GSI").find(rel.family) != std::string::npos)
            << what << ": " << r.Output;
        for (const int len : {255, 256, 2001, 8001})
            EXPECT_EQ(r.Output.find("column \"no.c" + std::to_string(len) + "\"") != std::string::npos,
                      len > fixedMax(rel))
                << what << " CHAR(" << len << "): " << r.Output;
    }
}

// The type, native type, length and precision of column `col` in a --tsv
// column listing ("" when it is not listed).
std::string TypeOfColumn(const std::string& out, const std::string& col)
{
    const size_t at = out.find("\t" + col + "\t");
    if (at == std::string::npos)
        return "";
    const size_t from = at + col.size() + 2;
    size_t cut = from;
    for (int field = 0; field < 4 && cut != std::string::npos; ++field)
        cut = out.find('\t', cut + (field ? 1 : 0));
    return out.substr(from, cut - from);
}

// SQLite's INT8 (PostgreSQL's eight-byte integer) is written as the
// release's type for BIGINT, never a four-byte integer; POINT and FLOATING
// POINT, which SQLite's rules give the integer affinity of their INT, are
// refused by name rather than written as integers.
TEST_F(MirrorForms, Int8IsABigIntegerAndAPointIsRefused)
{
    const std::string src = *home_ + "/int8.sqlite", bad = *home_ + "/point.sqlite";
    ASSERT_EQ(SqliteRun(src, "CREATE TABLE w (a INTEGER PRIMARY KEY, bi BIGINT, i8 INT8)"), "");
    ASSERT_EQ(SqliteRun(bad, "CREATE TABLE p (a INTEGER PRIMARY KEY, pt POINT, fp FLOATING POINT)"), "");
    int n = 0;
    for (const vymmirror::Release& rel : vymmirror::Releases()) {
        const std::string what = Name(rel);
        const std::string alias = "I" + std::to_string(++n), out = *home_ + "/" + alias + ".sqlite";
        const std::string release = Options(rel);
        ASSERT_EQ(MirrorFixtureBy(RunCli, release, src, out).Exit, 0) << what;
        ASSERT_EQ(vym_->Run("alias add " + alias + release + " --fixture '" + out + "'").Exit, 0) << what;
        const std::string creator = Creator(rel);
        CliRun r = vym_->Run("catalog columns " + alias + " " + creator + ".w --tsv");
        ASSERT_EQ(r.Exit, 0) << what << ": " << r.Output;
        EXPECT_NE(TypeOfColumn(r.Output, "bi"), "") << what << ": " << r.Output;
        EXPECT_EQ(TypeOfColumn(r.Output, "i8"), TypeOfColumn(r.Output, "bi")) << what << ": " << r.Output;
        r = MirrorFixtureBy(RunCli, release, bad, *home_ + "/P" + std::to_string(n) + ".sqlite");
        EXPECT_NE(r.Exit, 0) << what << ": " << r.Output;
        for (const char* col : {"pt", "fp"})
            EXPECT_NE(r.Output.find("column \"p." + std::string(col) + "\""), std::string::npos)
                << what << " " << col << ": " << r.Output;
    }
}

// A decimal of negative scale (numeric(5,-2)) or of a scale past its
// precision (decimal(3,5)), both of which PostgreSQL takes, is refused by
// name where the release cannot hold it, never written with scale 0 or
// as a column that makes the whole table unreadable.
TEST_F(MirrorForms, ADecimalScaleNegativeOrPastItsPrecisionIsRefusedWhereNotHeld)
{
    const std::string src = *home_ + "/scale.sqlite";
    ASSERT_EQ(SqliteRun(src, "CREATE TABLE s (a INTEGER PRIMARY KEY, neg NUMERIC(5,-2), past DECIMAL(3,5),"
                             " whole DECIMAL(5,5))"),
              "");
    int n = 0;
    for (const vymmirror::Release& rel : vymmirror::Releases()) {
        const std::string what = Name(rel);
        const std::string alias = "S" + std::to_string(++n), out = *home_ + "/" + alias + ".sqlite";
        const std::string release = Options(rel);
        CliRun r = MirrorFixtureBy(RunCli, release, src, out);
        EXPECT_NE(r.Exit, 0) << what << ": " << r.Output;
        EXPECT_NE(r.Output.find("column \"s.neg\""), std::string::npos) << what << ": " << r.Output;
        EXPECT_EQ(r.Output.find("column \"s.past\"") != std::string::npos, rel.family != 'O')
            << what << ": " << r.Output;
        EXPECT_EQ(r.Output.find("column \"s.whole\""), std::string::npos) << what << ": " << r.Output;
    }
}

}  // namespace
