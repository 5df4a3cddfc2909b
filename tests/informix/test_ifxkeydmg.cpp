// test_ifxkeydmg - keys, indexes and checks of a damaged or unusual catalog
// through the host program, in both releases: a key, index or check column
// is found by its column number (a dropped column leaves a gap), and a key
// or index whose catalog rows disagree fails naming the object and the
// cause, never another answer with exit 0.
#include "clirun.h"
#include "ifxfix.h"

#include <string>

namespace {

// par: a two-column primary key; kid: a foreign key on it and an index
// with a descending column; gap: a key, an index, a check and a foreign key
// on columns after the first, whose row the gap tests drop.
const char kKeys[] =
    "CREATE TABLE par (k1 INTEGER NOT NULL, k2 INTEGER NOT NULL, PRIMARY KEY (k1, k2));"
    "CREATE TABLE kid (id INTEGER PRIMARY KEY, u1 INTEGER, u2 INTEGER, born DATE,"
    " FOREIGN KEY (u1, u2) REFERENCES par (k1, k2));"
    "CREATE INDEX ix_born ON kid (born DESC, u1);"
    "CREATE TABLE one (id INTEGER PRIMARY KEY);"
    "CREATE TABLE gap (pa INTEGER, pb INTEGER CHECK (pb > 0) REFERENCES one (id), z INTEGER NOT NULL, w INTEGER,"
    " PRIMARY KEY (z));"
    "CREATE INDEX ix_gap ON gap (pb, z DESC);";

// The foreign key of kid and its index, as the mirror's rows select them.
const char kKidFk[] = "(SELECT f.fk_id FROM cat_fkey f JOIN cat_object o ON o.obj_id = f.obj_id WHERE o.name = 'kid')";
const char kBornIx[] = "(SELECT idx_id FROM cat_index WHERE name = 'ix_born')";

class IfxKeyDamage : public IfxTest {
protected:
    HomeSession vym_{home_};
    void SetUp() override
    {
        IfxTest::SetUp();
        AddSource(kKeys);
    }
    // A mirror of the source for this release with `damage` run on it, and
    // the alias `alias` on it.
    void MirrorAlias(const std::string& alias, const std::string& damage)
    {
        const std::string rel = std::string(" --dbms informix --release ") + Rel().Name;
        ASSERT_EQ(DamagedMirror(vym_, rel + " --creator informix", rel, src_, home_ + "/" + alias + ".sqlite", damage,
                                alias),
                  "")
            << damage;
    }
};

// A column row missing (its number left free): the key, the index, the
// check and the foreign key on the later columns name those columns, never
// the ones now in their places.
TEST_P(IfxKeyDamage, ColumnsAreMatchedByNumberAcrossAGap)
{
    ASSERT_NO_FATAL_FAILURE(MirrorAlias("GAP", "DELETE FROM cat_column WHERE name = 'pa'"));
    struct Case {
        const char* command;
        const char* said;
    } cases[] = {
        {"keys GAP informix.gap --tsv", "\n1\tz\t"},
        {"indexes GAP informix.gap --tsv", "\tpb ASC,z DESC\n"},
        {"rels GAP informix.gap --tsv", "\tpb\tid\n"},
        {"ddl GAP informix.gap", " on GAP.informix.gap.pb type="},
    };
    for (const Case& k : cases) {
        CliRun r = vym_.Run(std::string("catalog ") + k.command);
        EXPECT_EQ(r.Exit, 0) << k.command << ": " << r.Output;
        EXPECT_NE(r.Output.find(k.said), std::string::npos) << k.command << ": " << r.Output;
    }
}

// Key and index rows that disagree, each in a copy of the mirror: the
// command fails with the code of the side or object and a token naming
// the cause.
TEST_P(IfxKeyDamage, DamagedKeyRowsFailNamingTheObject)
{
    const std::string fk = kKidFk, ix = kBornIx;
    struct Case {
        std::string damage;
        const char* command;
        const char* code;
        const char* token;
    } cases[] = {
        // A two-column key missing its second, its first or both rows, or
        // with a row repeated; a key column its table lacks, on either side.
        {"DELETE FROM cat_fkey_col WHERE seq = 2 AND fk_id = " + fk, "rels", "code 7015",
         "(Rel=r103_3002 KeySeq=2 Missing)"},
        {"DELETE FROM cat_fkey_col WHERE seq = 1 AND fk_id = " + fk, "rels", "code 7015",
         "(Rel=r103_3002 KeySeq=2 Missing)"},
        {"DELETE FROM cat_fkey_col WHERE fk_id = " + fk, "rels", "code 7015", "(Rel=r103_3002 KeySeq=1 Missing)"},
        {"INSERT INTO cat_fkey_col SELECT fk_id, 3, col_no, ref_col_no FROM cat_fkey_col WHERE seq = 1 AND fk_id = " +
             fk,
         "rels", "code 7015", "(Rel=r103_3002 KeySeq=2 ColNo=2 Repeated)"},
        {"UPDATE cat_fkey_col SET col_no = 99 WHERE seq = 2 AND fk_id = " + fk, "rels", "code 7015",
         "(Rel=r103_3002 KeySeq=2 ColNo=99)"},
        {"UPDATE cat_fkey_col SET ref_col_no = 99 WHERE seq = 2 AND fk_id = " + fk, "rels", "code 7007",
         "(Rel=r103_3002 KeySeq=2 ColNo=99)"},
        // A parent the catalog lacks, in the table's relationships and in
        // the list of foreign keys (left out, named, exit 0).
        {"UPDATE cat_fkey SET ref_obj_id = 999 WHERE fk_id = " + fk, "rels", "cannot be found: code 7003",
         "(Rel=r103_3002 Parent Missing)"},
        {"UPDATE cat_fkey SET ref_obj_id = 999 WHERE fk_id = " + fk, "fks", "cannot be found: code 7003",
         "(Rel=r103_3002 Parent Missing)"},
        // An index key slot naming a column the table lacks (one naming a
        // column twice is an index of that shape, test_mirforms).
        {"UPDATE cat_index_col SET col_no = 99 WHERE seq = 2 AND idx_id = " + ix, "indexes", "code 7060",
         "(Key=99 ix_born)"},
    };
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.damage);
        const std::string alias = "DMG" + std::to_string(++n);
        ASSERT_NO_FATAL_FAILURE(MirrorAlias(alias, k.damage));
        const std::string command = std::string(k.command) == "fks" ? "catalog fks " + alias
                                                                     : std::string("catalog ") + k.command + " " +
                                                                           alias + " informix.kid";
        CliRun r = vym_.Run(command);
        // The relationship commands answer the others: the damaged one left
        // out, named.
        const bool listing = std::string(k.command) == "fks" || std::string(k.command) == "rels";
        EXPECT_EQ(r.Exit, listing ? 0 : 1) << command << ": " << r.Output;
        if (listing)
            EXPECT_NE(r.Output.find(" left out: "), std::string::npos) << command << ": " << r.Output;
        EXPECT_NE(r.Output.find(k.code), std::string::npos) << command << ": " << r.Output;
        EXPECT_NE(r.Output.find(k.token), std::string::npos) << command << ": " << r.Output;
    }
}

INSTANTIATE_TEST_SUITE_P(Releases, IfxKeyDamage, ::testing::ValuesIn(kIfxReleases), IfxParamName);

}  // namespace
