// test_mssdamage - the keys, checks and indexes of every SQL Server and
// Sybase release through the host program, over a mirror whose catalog
// rows were damaged: a key or check column is found by its number across a
// gap in the column numbers, and a key or index whose rows disagree fails
// naming it and the cause, never another answer with exit 0.
#include "clirun.h"
#include "envfix.h"

#include <string>

namespace {

struct DamageRelease {
    const char* Dbms;
    const char* Name;
};

const DamageRelease kDamageReleases[] = {{"sqlserver", "2000"}, {"sqlserver", "7.0"},    {"sqlserver", "6.5"},
                                         {"sybase", "12.5.0"},  {"sybase", "11.9.2"}, {"sybase", "11.3"}};

std::string DamageParamName(const ::testing::TestParamInfo<DamageRelease>& p)
{
    std::string name = std::string(p.param.Dbms) + "_" + p.param.Name;
    for (char& ch : name)
        if (ch == '.')
            ch = '_';
    return name;
}

// A parent with a two-column key, a table whose key and check columns lie
// behind a column that can be taken out (pa), and an index of two columns.
const char kSchema[] =
    "CREATE TABLE p (u1 INTEGER NOT NULL, u2 INTEGER NOT NULL, PRIMARY KEY (u1, u2));"
    "CREATE TABLE p2 (k INTEGER PRIMARY KEY);"
    "CREATE TABLE d (a INTEGER PRIMARY KEY, pa INTEGER, pb INTEGER CHECK (pb > 0), z VARCHAR(20), x1 INTEGER,"
    " x2 INTEGER, born VARCHAR(20), FOREIGN KEY (pb) REFERENCES p2 (k), FOREIGN KEY (x1, x2) REFERENCES p (u1, u2));"
    "CREATE INDEX ix_born ON d (born, z);";

// The mirror's rows of the two-column foreign key (which it names FK1, the
// first of the source's), of index ix_born and of table d.
const char kPair[] = "(SELECT fk_id FROM cat_fkey WHERE ref_obj_id = (SELECT obj_id FROM cat_object WHERE name = 'p'))";
const char kIndex[] = "(SELECT idx_id FROM cat_index WHERE name = 'ix_born')";
const char kTableD[] = "(SELECT obj_id FROM cat_object WHERE name = 'd')";

class MssDamage : public EnvTest, public ::testing::WithParamInterface<DamageRelease> {
protected:
    HomeSession vym_{home_};   // the tests' commands, in one vym
    void SetUp() override
    {
        EnvTest::SetUp();
        src_ = home_ + "/src.sqlite";
        ASSERT_EQ(SqliteRun(src_, kSchema), "");
    }
    std::string Release() const { return std::string(" --dbms ") + GetParam().Dbms + " --release " + GetParam().Name; }
    // A mirror of the source with `damage` run on it and an alias on it
    // (its name returned).
    std::string Damaged(const std::string& damage)
    {
        const std::string alias = "D" + std::to_string(++mirrors_);
        EXPECT_EQ(DamagedMirror(vym_, Release(), Release(), src_, home_ + "/" + alias + ".sqlite", damage, alias), "")
            << damage;
        return alias;
    }
    std::string src_;
    int mirrors_ = 0;
};

// A column row taken out leaves a gap in the numbers: the keys and the
// check behind it keep their own columns, never the neighbour that moved
// into the place.
TEST_P(MssDamage, KeyAndCheckColumnsAreFoundByNumberAcrossAGap)
{
    const std::string alias =
        Damaged(std::string("DELETE FROM cat_column WHERE name = 'pa' AND obj_id = ") + kTableD);
    CliRun rels = vym_.Run("catalog rels " + alias + " dbo.d --tsv");
    ASSERT_EQ(rels.Exit, 0) << rels.Output;
    EXPECT_NE(rels.Output.find("\tx1,x2\tu1,u2\n"), std::string::npos) << rels.Output;
    EXPECT_NE(rels.Output.find("\tpb\tk\n"), std::string::npos) << rels.Output;
    CliRun ddl = vym_.Run("catalog ddl " + alias + " dbo.d");
    ASSERT_EQ(ddl.Exit, 0) << ddl.Output;
    EXPECT_NE(ddl.Output.find(" on " + alias + ".dbo.d.pb type=C"), std::string::npos) << ddl.Output;
    CliRun idx = vym_.Run("catalog indexes " + alias + " dbo.d --tsv");
    ASSERT_EQ(idx.Exit, 0) << idx.Output;
    EXPECT_NE(idx.Output.find("born ASC,z ASC"), std::string::npos) << idx.Output;
}

// Each kind of damaged key or index row, asked for as a user would: the
// request fails with the code of the side or object whose rows disagree,
// naming it and the cause; a relationship command leaves the damaged
// relationship out, named so, and answers the others.
TEST_P(MssDamage, DamagedKeyAndIndexRowsFailNamingThem)
{
    const std::string pair = std::string(" WHERE fk_id = ") + kPair;
    const std::string index = std::string(" WHERE idx_id = ") + kIndex;
    struct Case {
        std::string damage;
        const char* command;   // with the alias after its first word
        const char* code;
        const char* token;   // after "Rel=<name> " or "Idx=ix_born "
        bool rel;
    } cases[] = {
        {"INSERT INTO cat_fkey_col SELECT fk_id, 3, col_no, ref_col_no FROM cat_fkey_col" + pair + " AND seq = 1",
         "rels dbo.d", "code 7015", "KeySeq=3 Repeated", true},
        {"DELETE FROM cat_fkey_col" + pair, "rels dbo.d", "code 7015", "KeySeq=1 Missing", true},
        {"DELETE FROM cat_object WHERE name = 'p'", "rels dbo.d", "cannot be found: code 7003", "Parent Missing", true},
        {"DELETE FROM cat_object WHERE name = 'p'", "fks dbo", "cannot be found: code 7003", "Parent Missing", true},
        // A foreign key whose dependent table is gone is left out by name
        // (7003) as one whose parent is gone; the creator's read stands.
        // (The foreign key lists go by dependent: none lists it.)
        {"DELETE FROM cat_object WHERE name = 'd'", "rels dbo.p", "cannot be found: code 7003", "Dependent Missing",
         true},
        // (an index naming a column twice is an index of that shape: test_mirforms)
        {"UPDATE cat_index_col SET col_no = 99" + index + " AND seq = 2", "indexes dbo.d", "code 7067",
         "KeySeq=2 Missing", false},
        {"UPDATE cat_index_col SET col_no = 99" + index + " AND seq = 1", "indexes dbo.d", "code 7067",
         "KeySeq=1 Missing", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damage + " / " + c.command);
        const std::string alias = Damaged(c.damage);
        const std::string command(c.command);
        const size_t cut = command.find(' ');
        CliRun r = vym_.Run("catalog " + command.substr(0, cut) + " " + alias + command.substr(cut));
        // The relationship commands answer the others: the damaged one left
        // out, named.
        const bool listing = command.rfind("fks", 0) == 0 || command.rfind("rels", 0) == 0;
        EXPECT_EQ(r.Exit, listing ? 0 : 1) << r.Output;
        if (listing)
            EXPECT_NE(r.Output.find(" left out: "), std::string::npos) << r.Output;
        EXPECT_NE(r.Output.find(c.code), std::string::npos) << r.Output;
        const std::string named = c.rel ? "Rel=FK1 " : "Idx=ix_born ";
        EXPECT_NE(r.Output.find(named + c.token), std::string::npos) << r.Output;
    }
}

// A dependent table gone: its foreign keys are left out by name, each with
// 7003, and its parents' other relationships are answered.
TEST_P(MssDamage, AForeignKeyWhoseDependentWentIsLeftOutAndTheOthersListed)
{
    const std::string src = home_ + "/lost.sqlite";
    ASSERT_EQ(SqliteRun(src, "CREATE TABLE p (k INTEGER PRIMARY KEY);"
                             "CREATE TABLE d (a INTEGER PRIMARY KEY, dk INTEGER REFERENCES p (k));"
                             "CREATE TABLE e (b INTEGER PRIMARY KEY, ek INTEGER REFERENCES p (k));"),
              "");
    ASSERT_EQ(DamagedMirror(vym_, Release(), Release(), src, home_ + "/L.sqlite",
                            "DELETE FROM cat_object WHERE name = 'd'", "L"),
              "");
    CliRun r = vym_.Run("catalog rels L dbo.p --tsv");
    EXPECT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("\tparent\tL.dbo.e\tD\t"), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find(" to dbo.p left out: its dependent table cannot be found: code 7003 (Rel="),
              std::string::npos)
        << r.Output;
    EXPECT_NE(r.Output.find(" Dependent Missing)"), std::string::npos) << r.Output;
    CliRun x = vym_.Run("catalog ddl L dbo.p --with rels");
    EXPECT_EQ(x.Exit, 0) << x.Output;
    EXPECT_NE(x.Output.find("tables: 1\n"), std::string::npos) << x.Output;
}

// A view whose text cannot be read (empty, not a query, naming itself):
// its columns are listed, and its key, which cannot be told, is named with
// its code rather than shown as none.
TEST_P(MssDamage, AViewWhoseTextCannotBeReadNamesItsKey)
{
    const std::string src = home_ + "/view.sqlite";
    ASSERT_EQ(SqliteRun(src, "CREATE TABLE t (a INTEGER PRIMARY KEY, b INTEGER); CREATE VIEW v AS SELECT a, b FROM t;"),
              "");
    for (const char* text : {"''", "'garbage'", "'CREATE VIEW v AS SELECT a, b FROM v'"}) {
        SCOPED_TRACE(text);
        ASSERT_EQ(DamagedMirror(vym_, Release(), Release(), src, home_ + "/V.sqlite",
                                std::string("UPDATE cat_object SET view_text = ") + text + " WHERE name = 'v'", "V"),
                  "");
        CliRun r = vym_.Run("catalog columns V dbo.v --tsv");
        EXPECT_EQ(r.Exit, 0) << r.Output;
        EXPECT_NE(r.Output.find("\ta\t"), std::string::npos) << r.Output;
        EXPECT_NE(r.Output.find("vym: warning: the key of view dbo.v cannot be read, KEYSEQ left empty: code 70"),
                  std::string::npos)
            << r.Output;
    }
}

INSTANTIATE_TEST_SUITE_P(Releases, MssDamage, ::testing::ValuesIn(kDamageReleases), DamageParamName);

}  // namespace
