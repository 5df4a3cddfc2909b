// test_mvsdamage - the index and foreign keys of every DB2 for MVS release
// through the host program: a mirror of a schema with a two-column key, its
// key rows damaged with SQL, and `vym catalog indexes`: a key row the
// catalog's promises do not allow fails naming the index and the cause,
// never an index left out or listed with a column the table lacks; a
// foreign key's damaged rows: the relationship import and list name what
// they leave out.
#include "clirun.h"
#include "db2prog.h"

#include <string>
#include <vector>

namespace {

const char kKeys[] =
    "CREATE TABLE Playlist (PlaylistId INTEGER NOT NULL PRIMARY KEY);"
    "CREATE TABLE PlaylistTrack (PlaylistId INTEGER NOT NULL REFERENCES Playlist (PlaylistId),"
    " TrackId INTEGER NOT NULL, PRIMARY KEY (PlaylistId, TrackId));";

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
// relationships it copied that can be used; its table's relationships name
// it left out.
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
        // Not in the directory: its table's relationships name it left out.
        r = vym_.Run("catalog rels M VYM.PlaylistTrack");
        ASSERT_EQ(r.Exit, 0) << r.Output;
        EXPECT_NE(r.Output.find("vym: relationship FK1 of VYM.PlaylistTrack left out: its key rows break the catalog"),
                  std::string::npos)
            << r.Output;
    }
    ASSERT_NO_FATAL_FAILURE(Mirror("SELECT 1"));
    CliRun r = vym_.Run("catalog mvsrels import M");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_EQ(r.Output, "M: 1 relationship imported\n");
}

INSTANTIATE_TEST_SUITE_P(Releases, MvsDamagedKeys, ::testing::ValuesIn(DamageReleases()),
                         [](const ::testing::TestParamInfo<MvsDamageRelease>& i) {
                             std::string s = i.param.name;
                             s.erase(s.find('.'), 1);
                             return "Mvs" + s;
                         });

}  // namespace
