// test_oradmg - a damaged catalog through every Oracle release: key, index
// and check columns found by their column numbers across a gap in them; a
// key, index or relationship whose rows disagree fails naming the object
// and the cause, never another answer with exit 0.
#include "clirun.h"
#include "envfix.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// d's two-column foreign key to p (FK1), e's foreign key on its second
// column (FK2), a check on that column and an index of two columns.
const char kSchema[] =
    "CREATE TABLE p (pa INTEGER, pb INTEGER, pc TEXT, PRIMARY KEY (pa, pb));"
    "CREATE TABLE d (x INTEGER PRIMARY KEY, u1 INTEGER, u2 INTEGER, pb INTEGER, z INTEGER, born INTEGER,"
    " FOREIGN KEY (u1, u2) REFERENCES p (pa, pb));"
    "CREATE TABLE e (y INTEGER PRIMARY KEY, pb INTEGER CHECK (pb > 1), z INTEGER, FOREIGN KEY (pb) REFERENCES d (x));"
    "CREATE INDEX di ON d (born, z);";

// The catalog rows of a table, a foreign key and an index of the mirror.
const std::string kObj = "(SELECT obj_id FROM cat_object WHERE name = ";
const std::string kFk1 = "fk_id = (SELECT fk_id FROM cat_fkey WHERE obj_id = " + kObj + "'d'))";
const std::string kDi = "idx_id = (SELECT idx_id FROM cat_index WHERE name = 'di')";

class OraDamage : public EnvTest, public ::testing::WithParamInterface<const char*> {
protected:
    HomeSession vym_{home_};   // the tests' commands, in one vym
    void SetUp() override
    {
        EnvTest::SetUp();
        src_ = home_ + "/dmg.sqlite";
        ASSERT_EQ(SqliteRun(src_, kSchema), "");
    }
    // A mirror of the source for this release, `damage` run on it, and the
    // alias O on it.
    void Mirror(const std::string& damage)
    {
        const std::string release = std::string(" --dbms oracle --release ") + GetParam();
        ASSERT_EQ(DamagedMirror(vym_, release, release, src_, home_ + "/O.sqlite", damage, "O"), "");
    }
    std::string src_;
};

// A column row the catalog does not list leaves a gap in the column
// numbers: the foreign key and the check on e's column 2 (pb) stay on pb,
// never on the column that took its place in the list (z).
TEST_P(OraDamage, KeyAndCheckColumnsAreFoundByNumberAcrossAGap)
{
    ASSERT_NO_FATAL_FAILURE(Mirror("DELETE FROM cat_column WHERE obj_id = " + kObj + "'e') AND col_no = 1"));
    const struct {
        const char* op;
        const char* shown;
    } cases[] = {
        {"rels O VYM.e", "pb -> x"},
        {"ddl O VYM.e", " on O.VYM.e.pb type=C "},
    };
    for (const auto& k : cases) {
        CliRun r = vym_.Run(std::string("catalog ") + k.op);
        EXPECT_EQ(r.Exit, 0) << k.op << ": " << r.Output;
        EXPECT_NE(r.Output.find(k.shown), std::string::npos) << k.op << ": " << r.Output;
    }
}

// Key, index and relationship rows that disagree: the operation fails with
// the code of the object's kind and a token naming the object and the
// cause.
TEST_P(OraDamage, DamagedKeyRowsFailNamingTheObject)
{
    const struct {
        std::string damage;
        const char* op;
        const char* code;
        const char* token;
    } cases[] = {
        // a key row repeated (u1, u2, u1), or the first or last missing:
        // sides of unequal length against the parent key's two columns
        {"INSERT INTO cat_fkey_col SELECT fk_id, 3, col_no, ref_col_no FROM cat_fkey_col WHERE " + kFk1 +
             " AND seq = 1",
         "rels O VYM.d", "code 7015", "(Rel=FK1 NumCols=2)"},
        {"DELETE FROM cat_fkey_col WHERE " + kFk1 + " AND seq = 1", "rels O VYM.d", "code 7015", "(Rel=FK1 NumCols=2)"},
        {"DELETE FROM cat_fkey_col WHERE " + kFk1 + " AND seq = 2", "rels O VYM.d", "code 7015", "(Rel=FK1 NumCols=2)"},
        // a key column the dependent does not have, or one paired with a
        // column outside the parent's key: no place in the key
        {"UPDATE cat_fkey_col SET col_no = 99 WHERE " + kFk1 + " AND seq = 2", "rels O VYM.d", "code 7015",
         "(Rel=FK1 ColId=99)"},
        {"UPDATE cat_fkey_col SET ref_col_no = 99 WHERE " + kFk1 + " AND seq = 2", "rels O VYM.p", "code 7015",
         "(Rel=FK1 KeySeq=0)"},
        // the parent key's own column row gone: the parent side is short
        {"UPDATE cat_column SET pk_pos = 0 WHERE obj_id = " + kObj + "'p') AND pk_pos = 2", "rels O VYM.d",
         "code 7015", "(Rel=FK1 NumCols=1)"},
        // a parent table the catalog does not hold: in the relationships
        // and in the foreign key list
        {"UPDATE cat_fkey SET ref_obj_id = 999 WHERE obj_id = " + kObj + "'d')", "rels O VYM.d",
         "cannot be found: code 7003", "(Rel=FK1 Parent Missing)"},
        {"UPDATE cat_fkey SET ref_obj_id = 999 WHERE obj_id = " + kObj + "'d')", "fks O VYM %",
         "cannot be found: code 7003", "(Rel=FK1 Parent Missing)"},
        // (an index column repeated, (born, born), is an index of that
        // shape: test_mirforms)
        // an index key row whose column the table does not have
        {"UPDATE cat_index_col SET col_no = 99 WHERE " + kDi + " AND seq = 2", "indexes O VYM.d", "code 7067",
         "(Idx=di KeySeq=2 Missing)"},
        // an index's first key row missing: its second would end the index before
        {"DELETE FROM cat_index_col WHERE " + kDi + " AND seq = 1", "indexes O VYM.d", "code 7067",
         "(Idx=di KeySeq=2)"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.damage + " / " + k.op);
        ASSERT_NO_FATAL_FAILURE(Mirror(k.damage));
        CliRun r = vym_.Run(std::string("catalog ") + k.op);
        // The relationship commands answer the others: the damaged one left
        // out, named.
        const bool listing = std::string(k.op).rfind("fks", 0) == 0 || std::string(k.op).rfind("rels", 0) == 0;
        EXPECT_EQ(r.Exit, listing ? 0 : 1) << r.Output;
        if (listing)
            EXPECT_NE(r.Output.find(" left out: "), std::string::npos) << r.Output;
        EXPECT_NE(r.Output.find(k.code), std::string::npos) << r.Output;
        EXPECT_NE(r.Output.find(k.token), std::string::npos) << r.Output;
    }
}

INSTANTIATE_TEST_SUITE_P(Releases, OraDamage, ::testing::Values("9.2.0", "9.0.1", "8.1.5", "8.0.3", "7.3"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                             std::string n = std::string("V") + i.param;
                             n.erase(std::remove(n.begin(), n.end(), '.'), n.end());
                             return n;
                         });

}  // namespace
