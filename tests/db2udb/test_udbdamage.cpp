// test_udbdamage - damaged key rows of a DB2 UDB mirror, every release:
// each damage (a key position without its place, a count below the names
// or rows, a check on a column the table lacks; an index naming one column
// twice is no damage, test_mirforms) run on a copy of the release's mirror
// fails the command naming the object and the cause (a relationship
// command leaves the damaged relationship out, named so, with exit 0), or,
// where the release reads nothing of the damaged field, gives the
// undamaged answer. 5.x keeps a key as names without
// positions (slot lists, key texts): a row out of its place leaves its
// place empty there, never the names closed up into another key.
#include "clirun.h"
#include "db2prog.h"

#include <string>

namespace {

// A two-column key on p, a two-column foreign key of d on it, a unique
// index and a check on one column.
const char kSource[] =
    "CREATE TABLE p (a INTEGER NOT NULL, b INTEGER NOT NULL, c VARCHAR(10), PRIMARY KEY (a, b));"
    "CREATE TABLE d (x INTEGER PRIMARY KEY, pa INTEGER NOT NULL, pb INTEGER NOT NULL,"
    " z VARCHAR(20) CHECK (z <> ''), born DATE, CONSTRAINT fk_d_p FOREIGN KEY (pa, pb) REFERENCES p (a, b));"
    "CREATE UNIQUE INDEX ix_d ON d (z, born);";

const char* const kReleases[] = {"7.20", "7.10", "6.10", "5.20", "5.00"};

struct Case {
    const char* damage;
    const char* command;
    const char* code;    // the error every release names it with
    const char* token;   // the start of the object and its cause
    const char* kept500 = nullptr;   // 5.00 reads nothing of it: its answer holds this
};

const Case kCases[] = {
    // A position no slot has: 5.x names the empty slot, the others the position.
    {"UPDATE udb_keycoluse SET colseq = 0 WHERE tabname = 'd' AND colname = 'pb'", "rels U VYM.d", "code 7015",
     "(Rel=fk_d_p KeySeq="},
    {"UPDATE udb_keycoluse SET colseq = -1 WHERE tabname = 'd' AND colname = 'pa'", "rels U VYM.d", "code 7015",
     "(Rel=fk_d_p KeySeq="},
    {"UPDATE udb_keycoluse SET colseq = 0 WHERE tabname = 'p' AND colname = 'b'", "rels U VYM.d", "code 7007",
     "(Rel=fk_d_p KeySeq="},
    // A gap after the last position: the answer would be right, but the
    // key's rows are not those of its count.
    {"UPDATE udb_keycoluse SET colseq = 99 WHERE tabname = 'd' AND colname = 'pb'", "rels U VYM.d", "code 7015",
     "(Rel=fk_d_p KeySeq="},
    {"UPDATE udb_keycoluse SET colseq = 99 WHERE tabname = 'p' AND colname = 'b'", "rels U VYM.p", "code 7007",
     "(Rel=fk_d_p KeySeq="},
    {"UPDATE udb_indexcoluse SET colseq = -1 WHERE indname = 'ix_d' AND colname = 'born'", "indexes U VYM.d",
     "code 7067", "(Idx=ix_d KeySeq="},
    {"UPDATE udb_indexcoluse SET colseq = 0 WHERE indname = 'ix_d' AND colname = 'z'", "indexes U VYM.d", "code 7067",
     "(Idx=ix_d KeySeq="},
    // Counts below the key's names or rows.
    {"UPDATE udb_references SET colcount = 1 WHERE constname = 'fk_d_p'", "rels U VYM.d", "code 7015", "(Rel=fk_d_p "},
    {"UPDATE udb_indexes SET colcount = 1 WHERE indname = 'ix_d'", "indexes U VYM.d", "code 7067",
     "(Idx=ix_d NumCols=1)", " z ASC,born ASC\n"},
    // A check on a column the table lacks: the driver refuses it (7075
    // "Col=zz <check>", test_db2chk), so the table's checks cannot be had
    // (7080 "AddTblChks"), never a check of the whole table.
    {"UPDATE udb_colchecks SET colname = 'zz' WHERE tabname = 'd'", "ddl U VYM.d", "code 7019",
     "(Tbl=U.VYM.d rc=7080)"},
};

class UdbDamagedKeys : public Db2Test, public ::testing::WithParamInterface<const char*> {
protected:
    HomeSession vym_{home_};
};

TEST_P(UdbDamagedKeys, EachDamageIsNamedNeverAnotherKey)
{
    const std::string src = home_ + "/src.sqlite", release = std::string("--dbms db2udb --release ") + GetParam();
    ASSERT_EQ(SqliteRun(src, kSource), "");
    const bool udb500 = std::string(GetParam()) == "5.00";
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.damage);
        ASSERT_EQ(DamagedMirror(vym_, release, release, src, home_ + "/U.sqlite", c.damage, "U"), "");
        CliRun r = vym_.Run(std::string("catalog ") + c.command);
        if (udb500 && c.kept500) {
            EXPECT_EQ(r.Exit, 0) << r.Output;
            EXPECT_NE(r.Output.find(c.kept500), std::string::npos) << r.Output;
            continue;
        }
        if (std::string(c.command).rfind("rels", 0) == 0) {
            // d's only relationship left out, named; no row of it.
            EXPECT_EQ(r.Exit, 0) << r.Output;
            EXPECT_NE(r.Output.find("vym: warning: relationship fk_d_p of VYM.d left out: "), std::string::npos)
                << r.Output;
            EXPECT_EQ(r.Output.find("\nfk_d_p "), std::string::npos) << r.Output;
        } else {
            EXPECT_NE(r.Exit, 0) << r.Output;
        }
        EXPECT_NE(r.Output.find(c.code), std::string::npos) << r.Output;
        EXPECT_NE(r.Output.find(c.token), std::string::npos) << r.Output;
    }
}

INSTANTIATE_TEST_SUITE_P(Releases, UdbDamagedKeys, ::testing::ValuesIn(kReleases),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                             std::string s = i.param;
                             s.erase(s.find('.'), 1);
                             return "Udb" + s;
                         });

}  // namespace
