// test_mvsdamage - the index and foreign keys of every DB2 for MVS release
// through the host program: a mirror of a schema with a two-column key, its
// key rows damaged with SQL, and `vym catalog indexes`: a key row the
// catalog's promises do not allow fails naming the index and the cause,
// never an index left out or listed with a column the table lacks; a
// foreign key's damaged rows: the relationship import and list name what
// they leave out. Column numbers, key counts and check columns of another
// schema: a column numbered 0 is a damaged column, never a table without
// it; a foreign key's columns are found by their numbers across a gap a
// dropped column left; a foreign key naming one column twice, a key column
// whose row is gone and a check on a column the table has not are named,
// never answered as another key or check.
#include "clirun.h"
#include "db2prog.h"

#include <string>
#include <vector>

namespace {

const char kKeys[] =
    "CREATE TABLE Playlist (PlaylistId INTEGER NOT NULL PRIMARY KEY);"
    "CREATE TABLE PlaylistTrack (PlaylistId INTEGER NOT NULL REFERENCES Playlist (PlaylistId),"
    " TrackId INTEGER NOT NULL, PRIMARY KEY (PlaylistId, TrackId));";

// A two-column key on p, a foreign key of d on it behind a column that can
// be dropped (w), a check on one column of d.
const char kNumbered[] =
    "CREATE TABLE p (a INTEGER NOT NULL, b INTEGER NOT NULL, c VARCHAR(10), PRIMARY KEY (a, b));"
    "CREATE TABLE d (x INTEGER PRIMARY KEY, w VARCHAR(8), pa INTEGER NOT NULL, pb INTEGER NOT NULL,"
    " z VARCHAR(20) CHECK (z <> ''), amt DECIMAL(9,2),"
    " CONSTRAINT fk_d_p FOREIGN KEY (pa, pb) REFERENCES p (a, b));";

struct MvsDamageRelease {
    const char* name;   // as `--release` takes it
};

void PrintTo(const MvsDamageRelease& r, std::ostream* os)
{
    *os << r.name;
}

const MvsDamageRelease kDamageReleases[] = {{"6.1"}, {"5.1"}, {"4.1"}};

std::vector<MvsDamageRelease> DamageReleases()
{
    return BuiltReleases(kDamageReleases, VYM_MVS_RELEASES);
}

class MvsDamagedKeys : public Db2Test, public ::testing::WithParamInterface<MvsDamageRelease> {
protected:
    HomeSession vym_{home_};   // the tests' commands, in one vym
    void SetUp() override
    {
        Db2Test::SetUp();
        src_ = home_ + "/keys.sqlite";
        ASSERT_EQ(SqliteRun(src_, kKeys), "");
    }
    // A mirror of the source for this release, `damage` run on it, and the
    // alias M on it.
    void Mirror(const std::string& damage)
    {
        const std::string release = std::string("--dbms db2mvs --release ") + GetParam().name;
        ASSERT_EQ(DamagedMirror(vym_, release + " --creator VYM", release, src_, home_ + "/M.sqlite", damage, "M"), "");
    }
    std::string src_;
};

// Each kind of damage to the two-column key of PlaylistTrack's primary
// index: the read fails with 7067 naming the index and the cause.
TEST_P(MvsDamagedKeys, DamagedIndexKeyRowsFailNamingTheIndex)
{
    const std::string ix = "(SELECT name FROM mvs_sysindexes WHERE tbname = 'PlaylistTrack')";
    const std::string key = "UPDATE mvs_syskeys SET ";
    const std::string second = " WHERE ixname = " + ix + " AND colseq = 2";
    struct Case {
        std::string damage;
        const char* token;
    } cases[] = {
        {key + "colname = 'zz'" + second, "Col=zz"},
        {key + "colseq = 99" + second, "KeySeq=99"},
        {key + "colseq = 0" + second, "KeySeq=1 Missing"},   // sorts first
        {"DELETE FROM mvs_syskeys" + second, "KeySeq=2 Missing"},
        {"DELETE FROM mvs_syskeys WHERE ixname = " + ix + " AND colseq = 1", "KeySeq=1 Missing"},
        {"UPDATE mvs_sysindexes SET colcount = 0 WHERE name = " + ix, "NumCols=0"},
        {"UPDATE mvs_sysindexes SET colcount = -1 WHERE name = " + ix, "NumCols=-1"},
        {"UPDATE mvs_sysindexes SET colcount = 1 WHERE name = " + ix, "KeySeq=2"},
        {"UPDATE mvs_sysindexes SET colcount = 3 WHERE name = " + ix, "KeySeq=3 Missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damage);
        ASSERT_NO_FATAL_FAILURE(Mirror(c.damage));
        CliRun r = vym_.Run("catalog indexes M VYM.PlaylistTrack");
        EXPECT_NE(r.Exit, 0) << r.Output;
        EXPECT_NE(r.Output.find("code 7067"), std::string::npos) << r.Output;
        EXPECT_NE(r.Output.find("(Idx=SYS_C"), std::string::npos) << r.Output;
        EXPECT_NE(r.Output.find(std::string(" ") + c.token + ")"), std::string::npos) << r.Output;
    }
    // The mirror as made: the key whole, in key order.
    ASSERT_NO_FATAL_FAILURE(Mirror("SELECT 1"));
    CliRun r = vym_.Run("catalog indexes M VYM.PlaylistTrack");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("PlaylistId ASC,TrackId ASC"), std::string::npos) << r.Output;
}

// A foreign key whose rows break the catalog (a key column number or
// position past the key, a count below 1): the import passes it over, as it
// is to, says so on standard error naming it, and counts only the
// relationships it copied that can be used; its table's relationships, asked
// as a whole, fail naming it.
TEST_P(MvsDamagedKeys, TheImportNamesWhatItPassesOverAndCountsOnlyWhatItImported)
{
    const std::string fk = "UPDATE mvs_sysforeignkeys SET ";
    const std::string rel = " WHERE tbname = 'PlaylistTrack'";
    const std::string damages[] = {fk + "colno = 99" + rel, fk + "colseq = 99" + rel,
                                   "UPDATE mvs_sysrels SET colcount = -1" + rel};
    for (const std::string& d : damages) {
        SCOPED_TRACE(d);
        ASSERT_NO_FATAL_FAILURE(Mirror(d));
        CliRun r = vym_.Run("catalog mvsrels import M");
        ASSERT_EQ(r.Exit, 0) << r.Output;
        EXPECT_NE(r.Output.find("M: 0 relationships imported"), std::string::npos) << r.Output;
        EXPECT_NE(r.Output.find("vym: M: relationship FK1 of VYM.PlaylistTrack passed over: its key rows break the "
                                "catalog"),
                  std::string::npos)
            << r.Output;
        // Its table's relationships name it left out, the others listed,
        // exit 0: as the catalog's key rows break (a column number no column
        // has), or as it has no copy in the directory.
        for (const char* command : {"rels M VYM.PlaylistTrack", "rels M VYM.PlaylistTrack --all --tsv"}) {
            r = vym_.Run(std::string("catalog ") + command);
            EXPECT_EQ(r.Exit, 0) << command << "\n" << r.Output;
            EXPECT_NE(r.Output.find("vym: warning: relationship FK1 of VYM.PlaylistTrack left out: "), std::string::npos)
                << command << "\n" << r.Output;
            // The warning names the code and the build's record (a key row
            // the catalog breaks is the record of the directory's copy,
            // below the relationship's own).
            const size_t at = r.Output.find("vym: warning: relationship FK1 ");
            const std::string warning = r.Output.substr(at == std::string::npos ? r.Output.size() : at);
            const std::string line = warning.substr(0, warning.find('\n'));
            EXPECT_NE(line.find("code 7015 ("), std::string::npos) << command << "\n" << r.Output;
            EXPECT_NE(line.find(d.find("colno") != std::string::npos ? "(Rel=FK1 DBMSKey CSeq=1 CName=0099)"
                                                                      : "(Rel=FK1 KeyRows Damaged)"),
                      std::string::npos)
                << command << "\n" << r.Output;
            EXPECT_TRUE(!line.empty() && line.back() == ')') << command << "\n" << r.Output;
            EXPECT_NE(r.Output.find("RELATIONSHIP"), std::string::npos) << command << "\n" << r.Output;
            EXPECT_EQ(r.Output.find("cannot be built"), std::string::npos) << command << "\n" << r.Output;
        }
    }
    ASSERT_NO_FATAL_FAILURE(Mirror("SELECT 1"));
    CliRun r = vym_.Run("catalog mvsrels import M");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_EQ(r.Output, "M: 1 relationship imported\n");
}

// Each damage with the command that meets it (on its table): the answer it
// must give (exit status, lines it holds) and a line it must not hold (the
// answer the damage gave before it was named).
TEST_P(MvsDamagedKeys, DamagedNumbersCountsAndCheckColumnsAreNamedOrReadByNumber)
{
    const std::string d = "lower(tbname) = 'd'";
    const std::string lastFk = "(SELECT rowid FROM mvs_sysforeignkeys WHERE " + d + " ORDER BY colseq DESC LIMIT 1)";
    const std::string firstFkNo = "(SELECT colno FROM mvs_sysforeignkeys WHERE " + d + " ORDER BY colseq LIMIT 1)";
    struct Case {
        std::string damage, command, table;
        int exit;
        std::vector<std::string> lines;
        std::string never;
    } cases[] = {
        {"UPDATE mvs_syscolumns SET colno = 0 WHERE " + d + " AND name = 'amt'", "columns", "VYM.d", 1,
         {"code 7068", "(Damaged column VYM.d.amt: number 0)"}, ""},
        // The gap a dropped column leaves: the key stays on its columns.
        {"DELETE FROM mvs_syscolumns WHERE " + d + " AND name = 'w'", "rels", "VYM.d", 0,
         {"dependent  ", "pa,pb -> a,b"}, "pb,z"},
        {"UPDATE mvs_sysforeignkeys SET colno = " + firstFkNo + " WHERE rowid = " + lastFk, "rels", "VYM.d", 0,
         {"vym: warning: relationship fk_d_p of VYM.d left out: ", "code 7015 (", "(Rel=fk_d_p Col=pa Repeated)"}, "pa,pa"},
        // The last key column's row gone: fewer key columns than KEYCOLUMNS.
        {"DELETE FROM mvs_syscolumns WHERE lower(tbname) = 'p' AND name = 'b'", "keys", "VYM.p", 1,
         {"code 7007", "(Tbl=p KeyColumns=2 KeySeq=2 Missing)"}, ""},
        {"UPDATE mvs_syscheckdep SET colname = 'zz' WHERE " + d, "ddl", "VYM.d", 1, {"code 7"}, "type=T"},
    };
    const std::string release = std::string("--dbms db2mvs --release ") + GetParam().name;
    const std::string src = home_ + "/numbered.sqlite";
    ASSERT_EQ(SqliteRun(src, kNumbered), "");
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damage);
        // An alias of its own: the directory keeps the relationships it read
        // of an alias.
        const std::string alias = "M" + std::to_string(++n);
        ASSERT_EQ(DamagedMirror(vym_, release + " --creator VYM", release, src, home_ + "/" + alias + ".sqlite",
                                c.damage, alias),
                  "");
        const CliRun r = vym_.Run("catalog " + c.command + " " + alias + " " + c.table);
        EXPECT_EQ(r.Exit, c.exit) << r.Output;
        for (const std::string& line : c.lines)
            EXPECT_NE(r.Output.find(line), std::string::npos) << line << "\n" << r.Output;
        if (!c.never.empty())
            EXPECT_EQ(r.Output.find(c.never), std::string::npos) << r.Output;
    }
}

INSTANTIATE_TEST_SUITE_P(Releases, MvsDamagedKeys, ::testing::ValuesIn(DamageReleases()),
                         [](const ::testing::TestParamInfo<MvsDamageRelease>& i) {
                             std::string s = i.param.name;
                             s.erase(s.find('.'), 1);
                             return "Mvs" + s;
                         });

}  // namespace
