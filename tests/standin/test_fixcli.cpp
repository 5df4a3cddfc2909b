// vym fixture mirror and vym alias add --fixture, through the host program.
#include "mirclifix.h"
#include "mirchk.h"
#include "mirint.h"
#include "../../fileio/dalwrite.h"

#include <filesystem>
#include <fstream>
#include <set>

namespace {

TEST_F(FixtureCliTest, MirrorThenAliasOnIt)
{
    std::string out = home_ + "/ora.sqlite";
    CliRun r = vym_.Run("fixture mirror --dbms oracle --release 9.2.0 --proc-qual KQTCAT '" + src_ + "' '" + out + "'");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    r = vym_.Run("fixture mirror --dbms oracle --release 9.2.0 '" + src_ + "' '" + out + "'");
    EXPECT_EQ(r.Exit, 1);
    EXPECT_NE(r.Output.find("exists (--force replaces it): refused, nothing written"), std::string::npos) << r.Output;

    r = vym_.Run("alias add ora1 --dbms O --release 36 --fixture '" + out + "'");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    DSS_DBAliasRec rec{};
    ASSERT_EQ(dss->DSSGetDBAlias("ORA1", &rec), 0);
    EXPECT_EQ(rec.DBMSType, 'O');
    EXPECT_EQ(rec.DBAliasDBMSDLLVer, 36);
    EXPECT_EQ(std::string(rec.ConnectStr), "Fixture=" + out);
    EXPECT_STREQ(rec.StoredProcQual, "KQTCAT");   // the fixture's owner

    // A fixture whose path the directory cannot hold: a file that is there
    // (a missing one is refused first, as no file).
    const std::string longPath = home_ + "/" + std::string(130, 'x');
    std::filesystem::copy_file(out, longPath);
    struct Case {
        std::string args;
        const char* refusal;
    } cases[] = {
        {"--dbms oracle --release 9.0.1 --fixture '" + out + "'", "stands in for Oracle 9.2.0, not for Oracle 9.0.1"},
        {"--dbms sybase --release 12.5.0 --fixture '" + out + "'", "stands in for Oracle 9.2.0, not for Sybase 12.5.0"},
        {"--dbms oracle --release 9.2.0 --fixture '" + src_ + "'", "is not a procedure fixture"},
        {"--dbms oracle --release 9.2.0 --fixture '" + out + "' --proc-qual 'A;B'", "is not 1 to 30 letters"},
        {"--dbms oracle --release 9.3 --fixture '" + out + "'", "release \"9.3\" is not one of O's"},
        {"--dbms oracle --release 9.2.0 --fixture '" + longPath + "'", "is longer than 128 bytes"},
        {"--dbms oracle --release 9.2.0 --fixture /" + std::string(130, 'x'), "there is no such file"},
    };
    for (const Case& k : cases) {
        r = vym_.Run("alias add bad " + k.args);
        EXPECT_EQ(r.Exit, 1) << k.args << r.Output;
        EXPECT_NE(r.Output.find(k.refusal), std::string::npos) << k.args << ": " << r.Output;
    }
    EXPECT_EQ(dss->DSSGetDBAlias("BAD", &rec), DSS_NOT_FOUND);
}

// --force replaces a fixture, but never the database it mirrors, under any
// spelling, nor a directory.
TEST_F(FixtureCliTest, ForceReplacesAFixtureButNeverItsSource)
{
    const std::string out = home_ + "/ora.sqlite";
    {
        std::ofstream f(out);
        f << "the user's file";
    }
    CliRun r = vym_.Run("fixture mirror --dbms oracle --release 9.2.0 '" + src_ + "' '" + out + "' --force");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_EQ(vym_.Run("alias add ora1 --dbms O --release 36 --fixture '" + out + "'").Exit, 0);
    std::filesystem::create_directory(home_ + "/dir");
    for (const std::string& target : {src_, home_ + "/dir/../src.sqlite", home_ + "/dir"}) {
        r = vym_.Run("fixture mirror --dbms oracle --release 9.2.0 '" + src_ + "' '" + target + "' --force");
        EXPECT_EQ(r.Exit, 1) << target << ": " << r.Output;
        EXPECT_NE(r.Output.find("refused, nothing written"), std::string::npos) << r.Output;
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(src_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "SELECT a, b FROM t", nullptr, nullptr, nullptr), SQLITE_OK) << "the source is intact";
    sqlite3_close(db);
    EXPECT_TRUE(std::filesystem::is_directory(home_ + "/dir"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home_ + "/dir"), {}), 0);
}

// A mirror is written as every output is: the temporary a killed mirror
// of the same fixture left is removed (one a live writer holds, or
// another output's, stays), nothing but the fixture is left beside it, and
// a fixture of the user's replaced with --force keeps its mode.
TEST_F(FixtureCliTest, AMirrorRemovesWhatAKilledOneLeftAndKeepsTheReplacedMode)
{
    const std::string out = home_ + "/ora.sqlite";
    std::ofstream(out + ".k1ll3d.tmp") << "a killed mirror's";
    std::ofstream(home_ + "/other.sqlite.k1ll3d.tmp") << "another output's";
    std::ofstream(out + ".l1v1ng.tmp") << "a live mirror's";
    for (const std::string& t : {out + ".k1ll3d.tmp", home_ + "/other.sqlite.k1ll3d.tmp", out + ".l1v1ng.tmp"})
        ASSERT_EQ(chmod(t.c_str(), 0600), 0);   // private, as a writer makes its temporary
    const int live = open((out + ".l1v1ng.tmp").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_TRUE(live >= 0 && DalWriterLock(live, F_WRLCK));
    std::ofstream(out) << "the user's file";
    ASSERT_EQ(chmod(out.c_str(), 0640), 0);
    CliRun r = vym_.Run("fixture mirror --dbms oracle --release 9.2.0 '" + src_ + "' '" + out + "' --force");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    close(live);
    struct stat st {};
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(home_))
        names.insert(e.path().filename().string());
    EXPECT_EQ(names.count("ora.sqlite.k1ll3d.tmp"), 0u);
    EXPECT_EQ(names.count("ora.sqlite.l1v1ng.tmp"), 1u);
    EXPECT_EQ(names.count("other.sqlite.k1ll3d.tmp"), 1u);
    for (const std::string& n : names)
        EXPECT_TRUE(n.rfind("ora.sqlite", 0) != 0 || n == "ora.sqlite" || n == "ora.sqlite.l1v1ng.tmp") << n;
}

TEST_F(FixtureCliTest, ARelativeFixtureIsStoredAbsolute)
{
    std::string out = home_ + "/ifx.sqlite";
    ASSERT_EQ(vym_.Run("fixture mirror --dbms informix --release 9.21 '" + src_ + "' '" + out + "'").Exit, 0);
    // A path relative to the folder vym runs in.
    std::string cmd = "cd '" + home_ + "' && '" + std::string(VYM_CLI_PATH) + "' --home '" + home_ +
                      "' alias add ifx --dbms informix --release 9.21 --fixture ./ifx.sqlite 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    DSS_DBAliasRec rec{};
    ASSERT_EQ(dss->DSSGetDBAlias("IFX", &rec), 0);
    EXPECT_EQ(std::string(rec.ConnectStr), "Fixture=" + out);
    EXPECT_EQ(rec.DBMSType, 'I');
    EXPECT_EQ(rec.DBAliasDBMSDLLVer, 21);
}

// A mirror depends on the source's bytes and the options alone: the same
// source under another name mirrored into another folder gives the same
// bytes in every release, and the same report with the paths changed. The
// release sweeps copy a mirror made once (MirrorFixture) on this ground, and
// the copy is what vym makes.
TEST_F(FixtureCliTest, AMirrorIsTheSameBytesWhereverItIsMade)
{
    const std::string src = Source("same", "CREATE TABLE p (id INTEGER PRIMARY KEY, n VARCHAR(20) NOT NULL);"
                                           "CREATE TABLE c (id INTEGER PRIMARY KEY, p INTEGER REFERENCES p (id));"
                                           "CREATE INDEX cp ON c (p DESC); CREATE VIEW v AS SELECT n FROM p;");
    const std::string other = home_ + "/elsewhere";
    ASSERT_TRUE(std::filesystem::create_directory(other));
    std::filesystem::copy_file(src, other + "/copy.sqlite");
    int n = 0;
    for (const vymmirror::Release& rel : vymmirror::Releases()) {
        const std::string release = "--dbms " + std::string(1, rel.family) + " --release " + rel.name, k = std::to_string(++n);
        const std::string first = home_ + "/first" + k + ".sqlite", second = other + "/second" + k + ".sqlite";
        const CliRun a = vym_.Run("fixture mirror " + release + " '" + src + "' '" + first + "'");
        const CliRun b = vym_.Run("fixture mirror " + release + " '" + other + "/copy.sqlite' '" + second + "'");
        ASSERT_EQ(a.Exit, 0) << What(rel) << ": " << a.Output;
        ASSERT_EQ(b.Exit, 0) << What(rel) << ": " << b.Output;
        std::string bytesA, bytesB;
        ASSERT_TRUE(ReadBytes(first, &bytesA) && ReadBytes(second, &bytesB));
        EXPECT_TRUE(bytesA == bytesB) << What(rel) << ": the mirrors differ";
        EXPECT_EQ(ReplaceEach(a.Output, {first, src}, {second, other + "/copy.sqlite"}), b.Output) << What(rel);
        // Through the cache, twice (made, then copied): the same bytes and report.
        for (const char* round : {"made", "copied"}) {
            const std::string third = other + "/third" + k + round + ".sqlite";
            const CliRun c = MirrorFixtureBy(vym_.Runner(), release, src, third);
            ASSERT_EQ(c.Exit, 0) << What(rel) << " " << round << ": " << c.Output;
            std::string bytesC;
            ASSERT_TRUE(ReadBytes(third, &bytesC));
            EXPECT_TRUE(bytesC == bytesA) << What(rel) << " " << round;
            EXPECT_EQ(c.Output, ReplaceEach(a.Output, {first}, {third})) << What(rel) << " " << round;
            EXPECT_EQ(std::filesystem::status(third).permissions(), std::filesystem::status(first).permissions())
                << What(rel) << " " << round;
        }
    }
}

// Names no text refers to (indexes, triggers, checks) longer than a release
// holds are replaced and reported by every family alike, so that what the
// mirror accepted its driver reads back: the index list of every release
// answers, with the index under its own name or the one reported.
TEST_F(FixtureCliTest, EveryReleaseReadsBackTheIndexesItsMirrorAccepted)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(src_.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "ALTER TABLE t ADD COLUMN c VARCHAR(20);"
                           "CREATE INDEX an_index_name_of_26_chars_ ON t (c);"
                           "CREATE TRIGGER a_trigger_name_of_29_chars___ AFTER INSERT ON t BEGIN SELECT 1; END;",
                           nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    int n = 0;
    for (const vymmirror::Release& rel : vymmirror::Releases()) {
        const std::string out = home_ + "/m" + std::to_string(++n) + ".sqlite", alias = "M" + std::to_string(n);
        const std::string what = std::string(rel.familyName) + " " + rel.name;
        CliRun r = vym_.Run("fixture mirror --dbms " + std::string(1, rel.family) + " --release " + rel.name + " '" +
                                     src_ + "' '" + out + "'");
        ASSERT_EQ(r.Exit, 0) << what << ": " << r.Output;
        const bool renamed = r.Output.find("index an_index_name_of_26_chars_ of t is named IX1") != std::string::npos;
        EXPECT_EQ(renamed, vymmirror::LimitsOf(rel).index < 26) << what << ": " << r.Output;
        ASSERT_EQ(vym_.Run("alias add " + alias + " --dbms " + std::string(1, rel.family) + " --release " +
                                    rel.name + " --fixture '" + out + "'").Exit, 0) << what;
        const std::string creator = rel.family == 'G' || rel.family == 'S' ? "dbo" : "VYM";
        r = vym_.Run("catalog indexes " + alias + " " + creator + ".t");
        EXPECT_EQ(r.Exit, 0) << what << ": " << r.Output;
        EXPECT_NE(r.Output.find(renamed ? "IX1 " : "an_index_name_of_26_chars_ "), std::string::npos)
            << what << ": " << r.Output;
    }
}

// A view over a view maps onto the table under both in every release, its
// names in lower and in upper case (a product folds unquoted names to one).
TEST_F(FixtureCliTest, AViewOverAViewMapsOntoItsTableInEveryRelease)
{
    int n = 0;
    const auto check = [&](const vymmirror::Release& rel, bool lower) {
        const auto name = [&](std::string s) {
            for (char& c : s)
                c = static_cast<char>(lower ? std::tolower(static_cast<unsigned char>(c))
                                            : std::toupper(static_cast<unsigned char>(c)));
            return s;
        };
        const std::string src = home_ + "/vv" + std::to_string(++n) + ".sqlite";
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(src.c_str(), &db), SQLITE_OK);
        const std::string sql = "CREATE TABLE " + name("t") + " (" + name("a") + " INTEGER PRIMARY KEY, " + name("b") +
                                " INTEGER);CREATE VIEW " + name("v1") + " AS SELECT " + name("a") + ", " + name("b") +
                                " FROM " + name("t") + " WHERE " + name("b") + " > 0;CREATE VIEW " + name("v2") +
                                " AS SELECT " + name("a") + " FROM " + name("v1") + ";";
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
        const std::string out = home_ + "/vvm" + std::to_string(n) + ".sqlite", alias = "VV" + std::to_string(n);
        const std::string what = std::string(rel.familyName) + " " + rel.name + (lower ? " lower" : " upper");
        const std::string release = " --dbms " + std::string(1, rel.family) + " --release " + rel.name;
        ASSERT_EQ(vym_.Run("fixture mirror" + release + " '" + src + "' '" + out + "'").Exit, 0) << what;
        ASSERT_EQ(vym_.Run("alias add " + alias + release + " --fixture '" + out + "'").Exit, 0) << what;
        const std::string creator = rel.family == 'G' || rel.family == 'S' ? "dbo" : "VYM";
        CliRun r = vym_.Run("catalog view " + alias + " " + creator + "." + name("v2"));
        EXPECT_EQ(r.Exit, 0) << what << ": " << r.Output;
        EXPECT_NE(r.Output.find("BASE_TABLE   " + alias + "." + creator + "." + name("t")), std::string::npos)
            << what << ": " << r.Output;
    };
    for (const vymmirror::Release& rel : vymmirror::Releases()) {
        check(rel, true);
        check(rel, false);
    }
}
// A primary key the source names (CONSTRAINT ... PRIMARY KEY) keeps its name
// in every release's catalog that names keys, as the product keeps a named
// constraint's.
TEST_F(FixtureCliTest, ANamedPrimaryKeyKeepsItsNameInEveryRelease)
{
    const std::string src = home_ + "/pk.sqlite";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(src.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE PT (X INTEGER NOT NULL, Y INTEGER NOT NULL, "
                               "CONSTRAINT PK_PT PRIMARY KEY (X, Y))",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    int n = 0;
    for (const vymmirror::Release& rel : vymmirror::Releases()) {
        const std::string out = home_ + "/pkm" + std::to_string(++n) + ".sqlite", alias = "PK" + std::to_string(n);
        const std::string what = std::string(rel.familyName) + " " + rel.name;
        const std::string release = " --dbms " + std::string(1, rel.family) + " --release " + rel.name;
        ASSERT_EQ(vym_.Run("fixture mirror" + release + " '" + src + "' '" + out + "'").Exit, 0) << what;
        ASSERT_EQ(vym_.Run("alias add " + alias + release + " --fixture '" + out + "'").Exit, 0) << what;
        const std::string creator = rel.family == 'G' || rel.family == 'S' ? "dbo" : "VYM";
        CliRun r = vym_.Run("catalog keys " + alias + " " + creator + ".PT --tsv");
        EXPECT_EQ(r.Exit, 0) << what << ": " << r.Output;
        // DB2 for MVS's catalog names no key: its index stands for it.
        const std::string key = rel.family == '2' ? "" : "PK_PT";
        EXPECT_EQ(r.Output, "KEYSEQ\tCOLUMN\tKEYNAME\tSOURCE\n1\tX\t" + key + "\tDBMS\n2\tY\t" + key + "\tDBMS\n")
            << what;
    }
}

// A trigger's event is the one it fires on, not every word of its body;
// Oracle lists SQLite's triggers at row level, BEFORE ones as such.
TEST_F(FixtureCliTest, TriggersListTheirOwnEventInEveryRelease)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(src_.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE c (x INTEGER PRIMARY KEY, pa INTEGER);"
                           "CREATE TRIGGER tr1 AFTER INSERT ON c BEGIN UPDATE t SET b = b WHERE a = NEW.pa; "
                           "DELETE FROM t WHERE 0; END;"
                           "CREATE TRIGGER tr2 BEFORE DELETE ON c FOR EACH ROW BEGIN INSERT INTO t VALUES (NULL, ''); END;",
                           nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    int n = 0;
    for (const vymmirror::Release& rel : vymmirror::Releases()) {
        const std::string out = home_ + "/tr" + std::to_string(++n) + ".sqlite", alias = "TR" + std::to_string(n);
        const std::string what = std::string(rel.familyName) + " " + rel.name;
        const std::string release = " --dbms " + std::string(1, rel.family) + " --release " + rel.name;
        ASSERT_EQ(vym_.Run("fixture mirror" + release + " '" + src_ + "' '" + out + "'").Exit, 0) << what;
        ASSERT_EQ(vym_.Run("alias add " + alias + release + " --fixture '" + out + "'").Exit, 0) << what;
        const std::string creator = rel.family == 'G' || rel.family == 'S' ? "dbo" : "VYM";
        CliRun r = vym_.Run("catalog triggers " + alias + " " + creator + ".c --tsv");
        if (r.Output.find("code 7005") != std::string::npos)
            continue;   // a release whose catalog holds no triggers
        ASSERT_EQ(r.Exit, 0) << what << ": " << r.Output;
        EXPECT_NE(r.Output.find("\ttr1\tYES\tINSERT\t"), std::string::npos) << what << ": " << r.Output;
        EXPECT_NE(r.Output.find("\ttr2\tYES\tDELETE\t"), std::string::npos) << what << ": " << r.Output;
        if (rel.family == 'O') {
            EXPECT_NE(r.Output.find("\ttr1\tYES\tINSERT\tA\tR"), std::string::npos) << what << ": " << r.Output;
            EXPECT_NE(r.Output.find("\ttr2\tYES\tDELETE\tB\tR"), std::string::npos) << what << ": " << r.Output;
        }
    }
}

// A stand-in row whose name is longer than the driver's field is never
// taken cut: the fetch reports the truncation (or the driver refuses the
// name), and the command fails saying so.
TEST_F(FixtureCliTest, ANameLongerThanItsFieldFailsTheListInEveryRelease)
{
    int n = 0;
    for (const vymmirror::Release& rel : vymmirror::Releases()) {
        if (rel.family == 'C' || rel.family == '2')
            continue;   // DB2 fixtures: the runtime stand-in's own warnings
        const std::string out = home_ + "/cut" + std::to_string(++n) + ".sqlite", alias = "CUT" + std::to_string(n);
        const std::string what = std::string(rel.familyName) + " " + rel.name;
        const std::string release = " --dbms " + std::string(1, rel.family) + " --release " + rel.name;
        ASSERT_EQ(vym_.Run("fixture mirror" + release + " '" + src_ + "' '" + out + "'").Exit, 0) << what;
        ASSERT_EQ(vym_.Run("alias add " + alias + release + " --fixture '" + out + "'").Exit, 0) << what;
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(out.c_str(), &db), SQLITE_OK);
        const std::string name(rel.nameMax + 40, 'n');
        ASSERT_EQ(sqlite3_exec(db, ("UPDATE cat_column SET name = '" + name + "' WHERE col_no = 2").c_str(), nullptr,
                               nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        const std::string creator = rel.family == 'G' || rel.family == 'S' ? "dbo" : "VYM";
        CliRun r = vym_.Run("catalog columns " + alias + " " + creator + ".t");
        EXPECT_NE(r.Exit, 0) << what << ": " << r.Output;
        EXPECT_TRUE(r.Output.find("fetched column value was truncated") != std::string::npos ||
                    r.Output.find("code 7060") != std::string::npos) << what << ": " << r.Output;
        EXPECT_EQ(r.Output.find(name.substr(0, rel.nameMax) + " "), std::string::npos) << what << ": " << r.Output;
    }
}

// A column row with a length no column can have is refused as a damaged
// catalog row naming the table and the column, alike in every operation
// that reads the columns (the relationships of its table and of that
// table's parent too, though their key does not use the column), never
// printed or dropped with exit 0. A type name the release's data type table
// lacks is a type of the product all the same: the column is kept (generic
// 199, native 0) and every operation answers, the column list too. SQL
// Server 6.5 and Sybase
// 11.x keep the length in a tinyint, where -1 reads 255, a length a column
// can have; SQL Server and Sybase refuse an unknown type code in their own
// driver, and Informix's mirror keeps no type name.
TEST_F(FixtureCliTest, ADamagedColumnLengthFailsEveryOperationAndAnUnknownTypeIsKept)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(src_.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE d (a INTEGER PRIMARY KEY, c CHAR(4), t INTEGER REFERENCES t (a))",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    // The column row of d.c in each family's catalog, and what is set in it.
    const auto damage = [](const vymmirror::Release& rel, const std::string& set) {
        if (rel.family == 'C')
            return "UPDATE udb_columns SET " + set + " WHERE lower(tabname) = 'd' AND lower(colname) = 'c'";
        if (rel.family == '2')
            return "UPDATE mvs_syscolumns SET " + set + " WHERE lower(tbname) = 'd' AND lower(name) = 'c'";
        return "UPDATE cat_column SET " + set + " WHERE col_no = 2 AND obj_id = (SELECT obj_id FROM cat_object "
               "WHERE name = 'd')";
    };
    struct Case {
        const char* what;
        std::string (*set)(const vymmirror::Release&);
        bool damaged;
    } cases[] = {
        {"length -1", [](const vymmirror::Release&) { return std::string("length = -1"); }, true},
        {"unknown type",
         [](const vymmirror::Release& rel) {
             return std::string(rel.family == 'C' ? "typename" : rel.family == '2' ? "coltype" : "type_name") +
                    " = 'XMLTYPE'";
         },
         false},
    };
    int n = 0;
    for (const Case& k : cases)
        for (const vymmirror::Release& rel : vymmirror::Releases()) {
            const std::string name = rel.name;
            const bool tinyint = (rel.family == 'G' && name == "6.5") || (rel.family == 'S' && name != "12.5.0");
            const bool typed = rel.family == 'O' || rel.family == 'C' || rel.family == '2';
            if (k.damaged ? tinyint : !typed)
                continue;
            const std::string out = home_ + "/dmg" + std::to_string(++n) + ".sqlite", alias = "DMG" + std::to_string(n);
            const std::string what = std::string(rel.familyName) + " " + rel.name + " " + k.what;
            const std::string release = " --dbms " + std::string(1, rel.family) + " --release " + rel.name;
            ASSERT_EQ(MirrorFixtureBy(vym_.Runner(), release, src_, out).Exit, 0) << what;
            ASSERT_EQ(vym_.Run("alias add " + alias + release + " --fixture '" + out + "'").Exit, 0) << what;
            ASSERT_EQ(sqlite3_open(out.c_str(), &db), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(db, damage(rel, k.set(rel)).c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
                << what << ": " << sqlite3_errmsg(db);
            EXPECT_EQ(sqlite3_changes(db), 1) << what;
            sqlite3_close(db);
            const std::string creator = rel.family == 'G' || rel.family == 'S' ? "dbo" : "VYM";
            const std::string d = " " + alias + " " + creator + ".d", t = " " + alias + " " + creator + ".t";
            for (const std::string& op : {"columns" + d, "ddl" + d, "keys" + d, "rels" + d, "rels" + t}) {
                CliRun r = vym_.Run("catalog " + op);
                if (!k.damaged) {
                    EXPECT_EQ(r.Exit, 0) << what << " " << op << ": " << r.Output;
                    continue;
                }
                // rels answers the table's other relationships: the one the
                // damaged table holds left out, named with the damage.
                const bool rels = op.rfind("rels", 0) == 0;
                EXPECT_EQ(r.Exit, rels ? 0 : 1) << what << " " << op << ": " << r.Output;
                if (rels)
                    EXPECT_NE(r.Output.find(" left out: "), std::string::npos) << what << " " << op << ": " << r.Output;
                EXPECT_NE(r.Output.find("Damaged column " + creator + ".d.c: length -1"), std::string::npos)
                    << what << " " << op << ": " << r.Output;
            }
            if (!k.damaged) {
                CliRun r = vym_.Run("catalog ddl" + d);
                EXPECT_NE(r.Output.find("column c generic=199 native=0 "), std::string::npos) << what << ": " << r.Output;
                r = vym_.Run("catalog columns" + d);
                EXPECT_NE(r.Output.find("\n2    c "), std::string::npos) << what << ": " << r.Output;
                r = vym_.Run("catalog rels" + d);
                EXPECT_NE(r.Output.find(creator + ".t"), std::string::npos) << what << ": " << r.Output;
            }
        }
}

// A foreign key row whose parent is a view fails the relationships of its
// dependent as an invalid parent key (7007) in every release, the same way:
// a view holds no key, and its relationship chains hold cross-references,
// never constraints.
TEST_F(FixtureCliTest, AForeignKeyWhoseParentIsAViewIsAnInvalidParentKeyInEveryRelease)
{
    const std::string src = Source("fkview", "CREATE TABLE p (a INTEGER PRIMARY KEY, b TEXT);"
                                             "CREATE TABLE d (x INTEGER PRIMARY KEY, a INTEGER REFERENCES p (a));"
                                             "CREATE VIEW pv AS SELECT a, b FROM p;");
    for (const vymmirror::Release& rel : vymmirror::Releases()) {
        const std::string alias = MirrorAlias(rel, src), what = What(rel);
        const std::string out = home_ + "/" + alias + ".sqlite";
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(out.c_str(), &db), SQLITE_OK);
        const std::string sql =
            rel.family == 'C'   ? "UPDATE udb_references SET reftabname = 'pv' WHERE lower(tabname) = 'd'"
            : rel.family == '2' ? "UPDATE mvs_sysrels SET reftbname = 'pv' WHERE lower(tbname) = 'd'"
                                : "UPDATE cat_fkey SET ref_obj_id = (SELECT obj_id FROM cat_object WHERE name = 'pv')";
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << what << ": " << sqlite3_errmsg(db);
        EXPECT_EQ(sqlite3_changes(db), 1) << what;
        sqlite3_close(db);
        // Asked twice: the damaged row is named left out each time, never
        // kept as a relationship that is simply not there.
        for (int i = 0; i < 2; ++i) {
            CliRun r = vym_.Run("catalog rels " + alias + " " + Creator(rel) + ".d");
            EXPECT_EQ(r.Exit, 0) << what << ": " << r.Output;
            EXPECT_NE(r.Output.find(" left out: its parent table pv is a view"), std::string::npos) << what << ": " << r.Output;
            EXPECT_NE(r.Output.find("code 7007"), std::string::npos) << what << ": " << r.Output;
            EXPECT_NE(r.Output.find("ParentTblView=pv"), std::string::npos) << what << ": " << r.Output;
        }
    }
}

// One damaged foreign key (its parent a view) never hides the sound ones:
// fks names it left out and lists the others, exit 0; merge answers every
// table (code 0) and names the one left out.
TEST_F(FixtureCliTest, ADamagedForeignKeyLeavesTheSoundOnesListed)
{
    const std::string src = Source("fkview2", "CREATE TABLE p (a INTEGER PRIMARY KEY, b TEXT);"
                                              "CREATE TABLE d (x INTEGER PRIMARY KEY, a INTEGER REFERENCES p (a));"
                                              "CREATE TABLE e (y INTEGER PRIMARY KEY, a INTEGER REFERENCES p (a));"
                                              "CREATE VIEW pv AS SELECT a, b FROM p;");
    for (const vymmirror::Release& rel : vymmirror::Releases()) {
        const std::string alias = MirrorAlias(rel, src), what = What(rel), cr = " " + Creator(rel) + ".";
        const std::string out = home_ + "/" + alias + ".sqlite";
        const std::string sql =
            rel.family == 'C'   ? "UPDATE udb_references SET reftabname = 'pv' WHERE lower(tabname) = 'd'"
            : rel.family == '2' ? "UPDATE mvs_sysrels SET reftbname = 'pv' WHERE lower(tbname) = 'd'"
                                : "UPDATE cat_fkey SET ref_obj_id = (SELECT obj_id FROM cat_object WHERE name = 'pv')"
                                  " WHERE obj_id = (SELECT obj_id FROM cat_object WHERE name = 'd')";
        ASSERT_EQ(SqliteRun(out, sql), "") << what;
        CliRun r = vym_.Run("catalog fks " + alias + " --source dbms --tsv");
        EXPECT_EQ(r.Exit, 0) << what << ": " << r.Output;
        EXPECT_NE(r.Output.find("is a view: code 7007"), std::string::npos) << what << ": " << r.Output;
        EXPECT_NE(r.Output.find("\t" + alias + "." + Creator(rel) + ".e\t"), std::string::npos) << what << ": " << r.Output;
        EXPECT_EQ(r.Output.find("\t" + alias + "." + Creator(rel) + ".d\t"), std::string::npos) << what << ": " << r.Output;
        r = vym_.Run("catalog merge " + alias + cr + "p" + cr + "d" + cr + "e --source dbms --tsv");
        // merge answers d and the sound one of e, the one on the view left
        // out, named.
        EXPECT_EQ(r.Exit, 0) << what << ": " << r.Output;
        EXPECT_NE(r.Output.find(alias + "." + Creator(rel) + ".d\t0\t"), std::string::npos) << what << ": " << r.Output;
        EXPECT_NE(r.Output.find("\t" + alias + "." + Creator(rel) + ".e\t"), std::string::npos) << what << ": " << r.Output;
        EXPECT_NE(r.Output.find(" left out: its parent table "), std::string::npos) << what << ": " << r.Output;
    }
}

// The awkward cases of a source, each release's answer compared with the
// source's own catalog: its CHECK constraints (as its CREATE TABLE text
// holds them: named as written or as the family names an unnamed one, on
// the column or the table, each with its condition) in every release whose
// mirror holds checks; a view over a table whose column another table
// spells in other case, mapped onto its own table; a descending key column
// served as such, or, where the release has none (Oracle 8.0.3 and 7.3,
// SQL Server 7.0 and 6.5, Sybase 11.3), the index that lost DESC named.
TEST_F(FixtureCliTest, EveryReleaseAnswersTheAwkwardCasesAsTheSourceHoldsThem)
{
    const std::string src = Source("awk", "CREATE TABLE emp (id INTEGER PRIMARY KEY, sal INTEGER CHECK (sal > 0), "
                                          "bonus INTEGER, CONSTRAINT ck_bonus CHECK (bonus < sal));"
                                          "CREATE INDEX ix ON emp (sal DESC, bonus);"
                                          "CREATE TABLE a (\"Id\" INTEGER); CREATE TABLE b (id INTEGER);"
                                          "CREATE VIEW bv AS SELECT b.id FROM b;"
                                          "CREATE VIEW bx AS SELECT x.id FROM b x WHERE id > 0;");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(src.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* q = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_schema WHERE name = 'emp'", -1, &q, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
    std::vector<vymmirror::CheckClause> checks;
    std::string why;
    ASSERT_TRUE(vymmirror::ParseChecks(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)), &checks, &why)) << why;
    sqlite3_finalize(q);
    sqlite3_close(db);
    ASSERT_EQ(checks.size(), 2u);
    const std::set<std::string> ascendingOnly = {"Oracle 8.0.3", "Oracle 7.3", "SQL Server 7.0", "SQL Server 6.5",
                                                 "Sybase 11.3"};
    for (const vymmirror::Release& rel : vymmirror::Releases()) {
        std::string said;
        const std::string alias = MirrorAlias(rel, src, &said), emp = " " + Creator(rel) + ".emp";
        {
            CliRun r = vym_.Run("catalog ddl " + alias + emp);
            EXPECT_EQ(r.Exit, 0) << What(rel) << ": " << r.Output;
            EXPECT_NE(r.Output.find("checks: 2\n"), std::string::npos) << What(rel) << ": " << r.Output;
            for (const vymmirror::CheckClause& k : checks) {
                const std::string condition = k.text.substr(1, k.text.size() - 2);
                const std::string on = k.column.empty() ? ".emp type=T" : ".emp." + k.column + " type=C";
                const std::string named = k.name.empty() ? "" : "check " + k.name + " on ";
                EXPECT_NE(r.Output.find(condition), std::string::npos) << What(rel) << " " << condition;
                EXPECT_NE(r.Output.find(named + alias + "." + Creator(rel) + on), std::string::npos) << What(rel);
            }
        }
        for (const char* view : {".bv", ".bx"}) {
            CliRun r = vym_.Run("catalog view " + alias + " " + Creator(rel) + view);
            EXPECT_EQ(r.Exit, 0) << What(rel) << view << ": " << r.Output;
            EXPECT_NE(r.Output.find("BASE_TABLE   " + alias + "." + Creator(rel) + ".b\n"), std::string::npos)
                << What(rel) << view << ": " << r.Output;
        }
        const bool lost = ascendingOnly.count(What(rel)) > 0;
        EXPECT_EQ(said.find("index ix of emp is ascending: " + What(rel) +
                            " has no descending key columns (DESC on sal)\n") != std::string::npos,
                  lost) << What(rel) << ": " << said;
        CliRun r = vym_.Run("catalog indexes " + alias + emp + " --tsv");
        EXPECT_EQ(r.Exit, 0) << What(rel) << ": " << r.Output;
        EXPECT_NE(r.Output.find(std::string("ix\tNO\tsal ") + (lost ? "ASC" : "DESC") + ",bonus ASC\n"),
                  std::string::npos) << What(rel) << ": " << r.Output;
    }
}

// The Oracle name space check answers in catalog services' type codes on
// every release: a table 1, a view 2, a sequence 3, an index 8 (its table
// the object it belongs to).
TEST_F(FixtureCliTest, OracleNameCheckAnswersCatalogServicesTypes)
{
    const std::string src = Source("cns", "CREATE TABLE emp (id INTEGER PRIMARY KEY, sal INTEGER);"
                                          "CREATE VIEW v AS SELECT id FROM emp; CREATE INDEX ix ON emp (sal);");
    const struct {
        const char* args;
        const char* says;
    } cases[] = {
        {"VYM.emp --type 1", "taken by that object: VYM.emp (type 1)"},
        {"VYM.v --type 2", "taken by that object: VYM.v (type 2)"},
        {"VYM.seq1 --type 3", "taken by that object: VYM.seq1 (type 3)"},
        {"VYM.emp --type 8 --qualifier VYM.ix", "taken by that object: VYM.emp (type 8)"},
        {"VYM.ix --type 8", "conflict: VYM.ix is held by an object of type 8 that refers to VYM.emp"},
        {"VYM.emp --type 2", "conflict: VYM.emp is held by an object of type 1"},
        {"VYM.v --type 1", "conflict: VYM.v is held by an object of type 2"},
        {"VYM.gone --type 1", "free: no object holds VYM.gone"},
    };
    int n = 0;
    for (const vymmirror::Release& rel : vymmirror::Releases()) {
        if (rel.family != 'O')
            continue;
        ++n;
        const std::string alias = MirrorAlias(rel, src);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((home_ + "/" + alias + ".sqlite").c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "INSERT INTO ora_sequence (obj_id, uid, name) VALUES (900, 1, 'seq1')", nullptr,
                               nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        for (const auto& k : cases) {
            CliRun r = vym_.Run("catalog namecheck " + alias + " " + k.args);
            EXPECT_EQ(r.Exit, 0) << What(rel) << " " << k.args << ": " << r.Output;
            EXPECT_EQ(r.Output, std::string(k.says) + "\n") << What(rel) << " " << k.args;
        }
    }
    EXPECT_EQ(n, 5);
}

// A table as wide as the release's product and driver allow is read back
// whole; one column more is refused, naming the table.
TEST_F(FixtureCliTest, ATableWiderThanTheReleaseAllowsIsRefused)
{
    for (const vymmirror::Release& rel : vymmirror::Releases()) {
        const size_t most = vymmirror::LimitsOf(rel).columns;
        if (!most)
            continue;
        std::string sql = "CREATE TABLE w (c1 INTEGER";
        for (size_t i = 2; i <= most; ++i)
            sql += ", c" + std::to_string(i) + " INTEGER";
        const std::string widest = Source("w" + std::to_string(most), sql + ")");
        const std::string alias = MirrorAlias(rel, widest);
        CliRun r = vym_.Run("catalog columns " + alias + " " + Creator(rel) + ".w --tsv");
        EXPECT_EQ(r.Exit, 0) << What(rel) << ": " << r.Output.substr(0, 400);
        EXPECT_NE(r.Output.find("\n" + std::to_string(most) + "\tc" + std::to_string(most) + "\t"), std::string::npos)
            << What(rel);
        const std::string wider = Source("w" + std::to_string(most + 1), sql + ", c0 INTEGER)");
        r = vym_.Run("fixture mirror --dbms " + std::string(1, rel.family) + " --release " + rel.name + " '" +
                              wider + "' '" + home_ + "/wider.sqlite'");
        EXPECT_EQ(r.Exit, 1) << What(rel) << ": " << r.Output;
        EXPECT_NE(r.Output.find("table \"w\" has " + std::to_string(most + 1) + " columns (at most " +
                                std::to_string(most) + ")"), std::string::npos) << What(rel) << ": " << r.Output;
    }
}

}  // namespace
