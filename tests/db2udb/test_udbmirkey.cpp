// test_udbmirkey - the keys of every DB2 UDB release through the host
// program: a mirror of a schema whose keys carry constraint names lists
// each foreign key of the source with its columns; a damaged key row
// leaves its relationship out, named with the side whose key is invalid,
// and the table's other relationships listed, or fails naming the index,
// never a column listed that the key lacks; a view shows its table's key
// index as unique.
#include "clirun.h"
#include "db2prog.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Primary keys named by their constraints (the catalog's key names differ
// from their indexes'), a two-column key and a foreign key that names its
// parent's columns in another order than the key's.
const char kNamedKeys[] =
    "CREATE TABLE Artist (ArtistId INTEGER NOT NULL, Name VARCHAR(120),"
    " CONSTRAINT PK_Artist PRIMARY KEY (ArtistId));"
    "CREATE TABLE Album (AlbumId INTEGER NOT NULL, Title VARCHAR(160) NOT NULL, ArtistId INTEGER NOT NULL,"
    " CONSTRAINT PK_Album PRIMARY KEY (AlbumId),"
    " FOREIGN KEY (ArtistId) REFERENCES Artist (ArtistId) ON DELETE CASCADE);"
    "CREATE TABLE Track (TrackId INTEGER NOT NULL, Name VARCHAR(200) NOT NULL, AlbumId INTEGER,"
    " CONSTRAINT PK_Track PRIMARY KEY (TrackId), FOREIGN KEY (AlbumId) REFERENCES Album (AlbumId));"
    "CREATE TABLE Playlist (PlaylistId INTEGER NOT NULL, CONSTRAINT PK_Playlist PRIMARY KEY (PlaylistId));"
    "CREATE TABLE PlaylistTrack (PlaylistId INTEGER NOT NULL, TrackId INTEGER NOT NULL,"
    " CONSTRAINT PK_PlaylistTrack PRIMARY KEY (PlaylistId, TrackId),"
    " FOREIGN KEY (TrackId) REFERENCES Track (TrackId), FOREIGN KEY (PlaylistId) REFERENCES Playlist (PlaylistId));"
    "CREATE TABLE Rating (Stars INTEGER, TrackNo INTEGER NOT NULL, ListNo INTEGER NOT NULL,"
    " FOREIGN KEY (TrackNo, ListNo) REFERENCES PlaylistTrack (TrackId, PlaylistId));"
    "CREATE VIEW AlbumTitles AS SELECT AlbumId, Title FROM Album;"
    "CREATE TABLE Cost (\"COST-CENTER\" INTEGER, Amount INTEGER); CREATE INDEX IX1 ON Cost (\"COST-CENTER\");";

// One foreign key as the source's own catalog holds it.
struct SourceKey {
    std::string Dependent, Parent, DepCols, ParCols;
};

std::vector<SourceKey> SourceKeys(const std::string& path)
{
    std::vector<SourceKey> out;
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    const char* sql = "SELECT m.name, f.\"table\", group_concat(f.\"from\", ','), group_concat(f.\"to\", ',') "
                      "FROM sqlite_master m, pragma_foreign_key_list(m.name) f WHERE m.type = 'table' "
                      "GROUP BY m.name, f.id ORDER BY m.name, f.id";
    EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    const auto text = [&](int i) { return std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, i))); };
    while (sqlite3_step(st) == SQLITE_ROW)
        out.push_back({text(0), text(1), text(2), text(3)});
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

std::vector<std::string> Split(const std::string& s, char sep)
{
    std::vector<std::string> out(1);
    for (char ch : s) {
        if (ch == sep)
            out.emplace_back();
        else
            out.back().push_back(ch);
    }
    return out;
}

// A key's columns as pairs "dependent=parent", sorted: the catalog holds
// them in the parent key's order, the source as written.
std::vector<std::string> Pairs(const std::string& depCols, const std::string& parCols)
{
    const std::vector<std::string> d = Split(depCols, ','), p = Split(parCols, ',');
    std::vector<std::string> out;
    for (size_t i = 0; i < d.size() && i < p.size(); ++i)
        out.push_back(d[i] + "=" + p[i]);
    std::sort(out.begin(), out.end());
    return out;
}

// The key pairs of the row of `rels --tsv` in which the table is the
// dependent of `parent`; empty when there is none.
std::vector<std::string> ListedPairs(const std::string& output, const std::string& parent)
{
    for (const std::string& line : Split(output, '\n')) {
        const std::vector<std::string> f = Split(line, '\t');
        if (f.size() == 7 && f[1] == "dependent" && f[2] == "U.VYM." + parent && f[3] == "D")
            return Pairs(f[5], f[6]);
    }
    return {};
}

// `r`, the run of `rels` of a table with the relationship `fk` damaged: exit
// 0, the relationship left out and named with `code` and `token`, no row of
// it, and the table's sound relationships (`sound`, rows of --tsv) listed.
void ExpectLeftOut(const CliRun& r, const std::string& fk, const std::string& code, const std::string& token,
                   const std::vector<std::string>& sound)
{
    EXPECT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("vym: warning: relationship " + fk + " of "), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find(" left out: "), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find(code), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find(token), std::string::npos) << r.Output;
    EXPECT_EQ(r.Output.find("\n" + fk + "\t"), std::string::npos) << r.Output;
    for (const std::string& row : sound)
        EXPECT_NE(r.Output.find(row), std::string::npos) << row << "\n" << r.Output;
}

class UdbMirrorKeys : public Db2Test, public ::testing::WithParamInterface<const char*> {
protected:
    HomeSession vym_{home_};   // the tests' commands, in one vym
    void SetUp() override
    {
        Db2Test::SetUp();
        src_ = home_ + "/keys.sqlite";
        ASSERT_EQ(SqliteRun(src_, kNamedKeys), "");
    }
    // A mirror of the source for this release, `damage` run on it, and the
    // alias U on it.
    void Mirror(const std::string& damage = "")
    {
        const std::string release = std::string("--dbms db2udb --release ") + GetParam();
        ASSERT_EQ(DamagedMirror(vym_, release, release, src_, home_ + "/U.sqlite", damage, "U"), "");
    }
    bool Udb5() const { return GetParam()[0] == '5'; }
    std::string src_;
};

// Every foreign key of the source is a relationship of its dependent table,
// with the source's columns paired as the source pairs them; `fks` lists
// the same relationships.
TEST_P(UdbMirrorKeys, RelationshipsToNamedKeysAreThoseOfTheSource)
{
    ASSERT_NO_FATAL_FAILURE(Mirror());
    const std::vector<SourceKey> keys = SourceKeys(src_);
    ASSERT_EQ(keys.size(), 5u);
    CliRun fks = vym_.Run("catalog fks U VYM --tsv");
    ASSERT_EQ(fks.Exit, 0) << fks.Output;
    for (const SourceKey& k : keys) {
        SCOPED_TRACE(k.Dependent + " -> " + k.Parent);
        EXPECT_NE(fks.Output.find("\tU.VYM." + k.Dependent + "\tU.VYM." + k.Parent + "\t"), std::string::npos)
            << fks.Output;
        CliRun r = vym_.Run("catalog rels U VYM." + k.Dependent + " --tsv");
        ASSERT_EQ(r.Exit, 0) << r.Output;
        EXPECT_EQ(ListedPairs(r.Output, k.Parent), Pairs(k.DepCols, k.ParCols)) << r.Output;
    }
}

// A key row the constraint build could not pair: the listing leaves the
// relationship out, named with the invalid key of its side and the cause,
// and lists Album's sound relationship (Track's foreign key on it). 5.x
// keeps a key's columns as a list in key order, without positions to
// damage.
TEST_P(UdbMirrorKeys, DamagedKeyRowsFailNamingTheRelationship)
{
    // Album's foreign key, named by the system as the first of the model.
    const std::string fk = "SQL000000000000001";
    struct Case {
        const char* damage;
        const char* code;
        const char* token;
        bool udb5;
    } cases[] = {
        {"UPDATE udb_references SET colcount = -1 WHERE constname = 'SQL000000000000001'", "code 7015", "NumCols=-1", true},
        {"UPDATE udb_references SET colcount = 99 WHERE constname = 'SQL000000000000001'", "code 7015", "NumCols=99", true},
        {"UPDATE udb_references SET colcount = 0 WHERE constname = 'SQL000000000000001'", "code 7015", "NumCols=0", true},
        {"UPDATE udb_keycoluse SET colseq = 99 WHERE constname = 'SQL000000000000001'", "code 7015", "KeySeq=99", false},
        {"UPDATE udb_keycoluse SET colseq = 99 WHERE constname = 'PK_Artist'", "code 7007", "KeySeq=99", false},
        {"UPDATE udb_keycoluse SET colname = 'zz' WHERE constname = 'SQL000000000000001'", "code 7015", "Col=zz", true},
        {"UPDATE udb_keycoluse SET colname = 'zz' WHERE constname = 'PK_Artist'", "code 7007", "Col=zz", true},
        // A parent key the catalog does not hold under the name the
        // relationship gives.
        {"UPDATE udb_references SET refkeyname = 'SYS_C9' WHERE constname = 'SQL000000000000001'", "code 7007",
         "KeySeq=1 Missing", true},
    };
    for (const Case& c : cases) {
        if (Udb5() && !c.udb5)
            continue;
        SCOPED_TRACE(c.damage);
        ASSERT_NO_FATAL_FAILURE(Mirror(c.damage));
        CliRun r = vym_.Run("catalog rels U VYM.Album --tsv");
        ExpectLeftOut(r, fk, c.code, "Rel=" + fk + " " + c.token, {"\tparent\tU.VYM.Track\tD\t"});
    }
}

// An index key row the table cannot have fails the listing naming the
// index, never a column listed that the table lacks nor one moved to the
// front. 5.x keeps an index's columns as a text in key order, without
// positions to damage.
TEST_P(UdbMirrorKeys, DamagedIndexKeyRowsFailNamingTheIndex)
{
    const std::string key = "WHERE indname = (SELECT indname FROM udb_indexes WHERE tabname = 'PlaylistTrack')";
    struct Case {
        std::string damage;
        const char* token;
        bool udb5;
    } cases[] = {
        {"UPDATE udb_indexcoluse SET colname = 'zz' " + key + " AND colseq = 2", " Col=zz", true},
        {"UPDATE udb_indexcoluse SET colseq = -1 " + key + " AND colseq = 2", " KeySeq=-1", false},
    };
    for (const Case& c : cases) {
        if (Udb5() && !c.udb5)
            continue;
        SCOPED_TRACE(c.damage);
        ASSERT_NO_FATAL_FAILURE(Mirror(c.damage));
        CliRun r = vym_.Run("catalog indexes U VYM.PlaylistTrack");
        EXPECT_NE(r.Exit, 0) << r.Output;
        EXPECT_NE(r.Output.find("code 7067"), std::string::npos) << r.Output;
        EXPECT_NE(r.Output.find("(Idx=SYS_C"), std::string::npos) << r.Output;
        EXPECT_NE(r.Output.find(c.token), std::string::npos) << r.Output;
    }
}

// A view over a table takes its primary key's index as a unique one, as
// every family shows it.
TEST_P(UdbMirrorKeys, AViewShowsItsTablesKeyIndexUnique)
{
    ASSERT_NO_FATAL_FAILURE(Mirror());
    CliRun r = vym_.Run("catalog view U VYM.AlbumTitles --tsv");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("INDEX\t"), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("\tUNIQUE AlbumId\n"), std::string::npos) << r.Output;
    r = vym_.Run("catalog indexes U VYM.AlbumTitles");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find(" YES "), std::string::npos) << r.Output;
}

// Key rows that disagree with their count or with each other, each release:
// the relationship is left out, named with the invalid key of its side and
// the cause, or the index read fails with 7067 naming it, where the
// relationship was listed with one column twice or the index with no
// columns or with fewer than its count. 5.00
// reads no index column count (it counts the key text's names): its answer
// stays the catalog's columns.
TEST_P(UdbMirrorKeys, KeyRowsAgainstTheirCountFailNamingTheObject)
{
    const bool udb500 = std::string(GetParam()) == "5.00";
    const std::string ix = "WHERE indname = (SELECT indname FROM udb_indexes WHERE tabname = 'PlaylistTrack')";
    struct Case {
        std::string damage;
        const char* command;
        const char* code;
        const char* token;
    } cases[] = {
        {"UPDATE udb_keycoluse SET colname = 'TrackNo' WHERE constname = 'SQL000000000000004'", "rels U VYM.Rating",
         "code 7015", "(Rel=SQL000000000000004 Col=TrackNo Twice)"},
        {"UPDATE udb_keycoluse SET colname = 'PlaylistId' WHERE constname = 'PK_PlaylistTrack'", "rels U VYM.Rating",
         "code 7007", "(Rel=SQL000000000000004 Col=PlaylistId Twice)"},
        {"UPDATE udb_indexes SET colcount = 0 " + ix, "indexes U VYM.PlaylistTrack", "code 7067", " NumCols=0)"},
        {"UPDATE udb_indexes SET colcount = 3 " + ix, "indexes U VYM.PlaylistTrack", "code 7067", " NumCols=3)"},
        {"UPDATE udb_indexes SET colcount = -1 " + ix, "indexes U VYM.PlaylistTrack", "code 7067", " NumCols=-1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damage);
        ASSERT_NO_FATAL_FAILURE(Mirror(c.damage));
        CliRun r = vym_.Run(std::string("catalog ") + c.command);
        if (udb500 && c.code == std::string("code 7067")) {
            ASSERT_EQ(r.Exit, 0) << r.Output;
            EXPECT_NE(r.Output.find("PlaylistId ASC,TrackId ASC"), std::string::npos) << r.Output;
            continue;
        }
        if (c.code != std::string("code 7067")) {
            // Rating has no other relationship.
            ExpectLeftOut(r, "SQL000000000000004", c.code, c.token, {});
            continue;
        }
        EXPECT_NE(r.Exit, 0) << r.Output;
        EXPECT_NE(r.Output.find(c.code), std::string::npos) << r.Output;
        EXPECT_NE(r.Output.find(c.token), std::string::npos) << r.Output;
    }
}

// An index on a column whose name holds a sign is that one column in every
// release (5.x reads the index's columns from a key text divided by signs).
TEST_P(UdbMirrorKeys, AnIndexOnAColumnNamedWithADashIsThatColumn)
{
    ASSERT_NO_FATAL_FAILURE(Mirror());
    CliRun r = vym_.Run("catalog indexes U VYM.Cost");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find(" COST-CENTER ASC\n"), std::string::npos) << r.Output;
}

// The foreign key list takes the table names the release allows (6.10 and
// later 128 characters, 5.x 18): one of 19 to 30 characters is listed as
// rels reads it, never skipped as longer than the list's field.
TEST_P(UdbMirrorKeys, TheForeignKeyListTakesTheReleasesTableNames)
{
    if (Udb5())
        GTEST_SKIP() << "5.x holds table names of 18 characters";
    const std::string src = home_ + "/long.sqlite";
    ASSERT_EQ(SqliteRun(src, "CREATE TABLE parent_table_twenty_four (k INTEGER PRIMARY KEY);"
                             "CREATE TABLE a_dependent_table_of_29_chars (a INTEGER PRIMARY KEY,"
                             " k INTEGER REFERENCES parent_table_twenty_four (k));"),
              "");
    const std::string release = std::string("--dbms db2udb --release ") + GetParam();
    ASSERT_EQ(DamagedMirror(vym_, release, release, src, home_ + "/L.sqlite", "", "L"), "");
    CliRun r = vym_.Run("catalog fks L VYM --tsv");
    EXPECT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("\tL.VYM.a_dependent_table_of_29_chars\tL.VYM.parent_table_twenty_four\tD\t"),
              std::string::npos)
        << r.Output;
    EXPECT_EQ(r.Output.find("skipped"), std::string::npos) << r.Output;
}

INSTANTIATE_TEST_SUITE_P(Releases, UdbMirrorKeys, ::testing::Values("7.20", "7.10", "6.10", "5.20", "5.00"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                             std::string s = i.param;
                             s.erase(s.find('.'), 1);
                             return "Udb" + s;
                         });

}  // namespace
