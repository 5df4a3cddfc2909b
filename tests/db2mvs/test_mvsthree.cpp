// test_mvsthree - the DB2 for MVS releases 6.1, 5.1 and 4.1 side by side in
// one home: the same order entry schema mirrored for each release (with a
// table of long texts and binaries), the same script of the objects SQLite
// cannot make (tests/fixtures/db2mvs/releases.sql), an alias on each, and
// every catalog command through catalog services and the release's own
// driver, each answer as its release gives it. Two commands on two releases
// at once share the home.
#include "clirun.h"
#include "db2prog.h"

#include <sqlite3.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct MvsRel {
    const char* name;   // as `--release` takes it
    const char* alias;
    int ver;            // DBMSDLLVer
};

void PrintTo(const MvsRel& r, std::ostream* os)
{
    *os << r.name;
}

const MvsRel kReleases[] = {{"6.1", "M61", 6}, {"5.1", "M51", 5}, {"4.1", "M41", 4}};

// The releases whose driver library this build makes (VYM_MVS_RELEASES).
std::vector<MvsRel> Built()
{
    return BuiltReleases(kReleases, VYM_MVS_RELEASES);
}

class MvsSideBySide : public Db2Test, public ::testing::WithParamInterface<MvsRel> {
protected:
    HomeSession vym_{home_};   // the tests' commands, in one vym
    void SetUp() override
    {
        Db2Test::SetUp();
        OrderEntry(std::string(VYM_FIXTURE_DIR) + "/orderentry.sql");
        // Long texts and binaries, a default and an identity.
        Exec(home_ + "/oe.sqlite",
             "CREATE TABLE memos (memo_id INTEGER PRIMARY KEY AUTOINCREMENT, topic VARCHAR(255) NOT NULL,"
             " body TEXT, pic BLOB, tag BINARY(4), state CHAR(1) NOT NULL DEFAULT 'N');"
             "CREATE TRIGGER memos_ins AFTER INSERT ON memos BEGIN SELECT 1; END;");
        std::ifstream in(std::string(VYM_DB2MVS_FIXTURE_DIR) + "/releases.sql");
        std::stringstream script;
        script << in.rdbuf();
        for (const MvsRel& r : Built()) {
            const std::string fixture = home_ + "/oe-" + r.alias + ".sqlite";
            CliRun c = MirrorFixtureBy(vym_.Runner(),
                                       std::string("--dbms db2mvs --release ") + r.name + " --creator SALES",
                                       home_ + "/oe.sqlite", fixture);
            ASSERT_EQ(c.Exit, 0) << r.name << ": " << c.Output;
            Exec(fixture, script.str());
            c = vym_.Run(std::string("alias add ") + r.alias + " --dbms db2mvs --release " + r.name +
                                  " --fixture '" + fixture + "'");
            ASSERT_EQ(c.Exit, 0) << r.name << ": " << c.Output;
        }
    }
    static void Exec(const std::string& path, const std::string& sql)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    // `vym catalog COMMAND ALIAS ARGS` on the release's alias.
    CliRun Catalog(const std::string& command, const std::string& args = "")
    {
        return vym_.Run("catalog " + command + " " + GetParam().alias + (args.empty() ? "" : " " + args));
    }
    // Runs and expects success with every line in the output.
    void Expect(const std::string& command, const std::string& args, const std::vector<std::string>& lines)
    {
        ExpectLines(Catalog(command, args), command, args, lines);
    }
    // Runs and expects the failure `code`.
    void Refused(const std::string& command, const std::string& args, const char* code)
    {
        CliRun r = Catalog(command, args);
        EXPECT_NE(r.Exit, 0) << command << " " << args << "\n" << r.Output;
        EXPECT_NE(r.Output.find(code), std::string::npos) << command << " " << args << ": " << code << "\n"
                                                          << r.Output;
    }
    bool From61() const { return GetParam().ver >= 6; }
    bool Is41() const { return GetParam().ver == 4; }
};

TEST_P(MvsSideBySide, TablesViewsAndSignature)
{
    Expect("tables", "", {"SALES                           customers                       TABLE",
                          "SALES                           order_totals                    VIEW",
                          "SALES                           memos                           TABLE"});
    Expect("signature", "", {std::string("VYMMVS 0") + std::to_string(GetParam().ver) + ".01.0000"});
}

// Columns by their generic type: the same numbers and decimals in every
// release; a long text 6.1's CLOB, a LOB, and 5.1's and 4.1's LONG VARCHAR,
// a long VARCHAR; 4.1 takes a VARCHAR of 255 as long (-1).
TEST_P(MvsSideBySide, ColumnsByGenericType)
{
    Expect("columns", "SALES.orders --tsv", {"order_id\tNUMERIC\t4\t4", "total\tNUMERIC\t3\t14\t12\t2\tYES"});
    Expect("columns", "SALES.items --tsv", {"weight\tNUMERIC\t3\t21\t19\t0", "descr\tVARCHAR\t12\t60"});
    Expect("columns", "SALES.items --tsv", {From61() ? "notes\tLOB\t-99\t32" : "notes\tVARCHAR\t-1\t32700"});
    Expect("columns", "SALES.memos --tsv",
           {Is41() ? "topic\tVARCHAR\t-1\t255" : "topic\tVARCHAR\t12\t255", "state\tCHAR\t1\t1\t0\t0\tNO",
            From61() ? "body\tLOB\t-99\t32" : "body\tVARCHAR\t-1\t32700"});
}

TEST_P(MvsSideBySide, KeysAndIndexes)
{
    Expect("keys", "SALES.order_lines", {"order_id", "line_no"});
    Expect("indexes", "SALES.orders", {"orders_recent                   NO      ordered DESC,order_id ASC"});
    Expect("indexes", "SALES.order_lines",
           {"YES     order_id ASC,line_no ASC", "order_lines_item                NO      item_no ASC"});
}

// Relationships imported into the directory, then read again after the
// catalog's time stamp changed: the copy refreshed, the same answer.
TEST_P(MvsSideBySide, RelationshipsImportedAndRefreshed)
{
    CliRun r = vym_.Run(std::string("catalog mvsrels import ") + GetParam().alias);
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find(std::string(GetParam().alias) + ": 5 relationships imported"), std::string::npos)
        << r.Output;
    const std::string fk3 = std::string("FK3                       parent     ") + GetParam().alias +
                            ".SALES.order_lines                 D     A       order_id -> order_id";
    Expect("rels", "SALES.orders", {fk3});
    Exec(home_ + "/oe-" + GetParam().alias + ".sqlite",
         "UPDATE mvs_sysrels SET timestamp = '2026-12-13-10.00.00.000000' WHERE relname = 'FK3'");
    Expect("rels", "SALES.orders", {fk3});
}

TEST_P(MvsSideBySide, ChecksAndViewText)
{
    Expect("ddl", "SALES.orders --with pkey,index,unique,rels", {"checks: 1\n", "check IdPos on "});
    Expect("source", "SALES.order_totals", {"SUM(l.\"amount\")"});
}

// The tables' own spaces in DSNDB04 in every release; LOB spaces in VYMDB
// only from 6.1.
TEST_P(MvsSideBySide, StorageAndDatabases)
{
    Expect("space", "ORDERLIN --db DSNDB04", {"SPACE DSNDB04.ORDERLIN\n  exists: yes\n  type: A\n  implicit: Y\n"});
    Expect("space", "NOSUCH --db DSNDB04", {"SPACE DSNDB04.NOSUCH\n  exists: no\n"});
    Expect("spaces", "DSNDB04 --tsv", {"CUSTOMER\tA\tY\nITEMS\tA\tY\nMEMOS\tA\tY\nORDERLIN\tA\tY\nORDERS\tA\tY\n"});
    CliRun r = Catalog("spaces", "VYMDB --tsv");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_EQ(r.Output.find("LOBTS1\tA\tN\n") != std::string::npos, From61()) << r.Output;
}

TEST_P(MvsSideBySide, AliasesAndDependencies)
{
    Expect("object", "alias SALES.OrdAlias", {"refers to: SALES.orders", "reference type: 1", "remote: no"});
    Expect("objects", "aliases --tsv", {"SALES\tOrdAlias\tALIAS\tSALES.orders\tNO\tNO",
                                        "SALES\tTotAlias\tALIAS\tSALES.order_totals\tNO\tNO"});
    Expect("deps", "SALES.order_totals:view --requires --tsv",
           {"\tview\t\tSALES\torder_lines\ttable\t99\n", "\tview\t\tSALES\torders\ttable\t99\n"});
}

// The name space: what every release checks alike, and the types 5.1 and
// 4.1 do not handle (triggers, distinct types, functions, procedures,
// auxiliary tables): 7023.
TEST_P(MvsSideBySide, NameSpace)
{
    struct Case {
        const char* args;
        const char* says;
    } alike[] = {
        {"SALES.orders --type 1", "taken by that object: SALES.orders (type 1)"},
        {"SALES.order_totals --type 1", "conflict: SALES.order_totals is held by an object of type 2"},
        {"SALES.new_table --type 1", "free: no object holds SALES.new_table"},
        {"SALES.OrdAlias --type 13", "taken by that object: SALES.OrdAlias (type 13)"},
        {"SALES.OrdSyn --type 14", "taken by that object: SALES.OrdSyn (type 14)"},
        {"SALES.orders --type 7 --qualifier SALES.IdPos", "taken by that object: SALES.orders (type 7)"},
        {"SALES.orders --type 10 --qualifier SALES.OrdPar", "taken by that object: SALES.orders (type 10)"},
        {"SALES.order_lines --type 8 --qualifier IXC.LinesIx", "taken by that object: SALES.order_lines (type 8)"},
        {"DSNDB04.ORDERS --type 18", "taken by that object: DSNDB04.ORDERS (type 18)"},
        {"SYSIBM.SYSDEFLT --type 22", "taken by that object: SYSIBM.SYSDEFLT (type 22)"},
    };
    for (const Case& k : alike)
        Expect("namecheck", k.args, {k.says});
    const char* newer[] = {"SALES.orders --type 12 --qualifier SALES.ORDNEW", "SALES.MONEY --type 6",
                           "SALES.Concat --type 15 --count 2", "SALES.Restock --type 16", "SALES.Aux --type 28"};
    for (const char* args : newer) {
        if (From61()) {
            CliRun r = Catalog("namecheck", args);
            EXPECT_EQ(r.Exit, 0) << args << ": " << r.Output;
        } else {
            Expect("namecheck", args, {"conflict: the object types conflict for"});   // 7023
        }
    }
}

// Triggers, routines and routine lists: 7005 from the 5.1 and 4.1 drivers;
// distinct types: 7005 from catalog services, which has no member to call.
TEST_P(MvsSideBySide, TriggersRoutinesAndDistinctTypes)
{
    if (From61()) {
        Expect("source", "SALES.ORDNEW --kind trigger --table SALES.orders", {"CREATE TRIGGER ORDNEW AFTER INSERT"});
        Expect("objects", "routines --tsv", {"SALES\tConcat\tFUNCTION"});
        Expect("objects", "types --tsv", {"MONEY"});
        return;
    }
    Refused("source", "SALES.ORDNEW --kind trigger --table SALES.orders", "7005");
    Refused("objects", "routines --tsv", "7005");
    Refused("objects", "procedures --tsv", "7005");
    Refused("object", "procedure SALES.Restock", "7005");
    Refused("objects", "types --tsv", "7005");
}

// Two commands on two releases at once in the one home: each answers as
// when alone.
TEST_P(MvsSideBySide, TwoReleasesAtOnce)
{
    const std::vector<MvsRel> built = Built();
    if (built.size() < 2)
        GTEST_SKIP() << "one release built";
    size_t mine = 0;
    while (std::string(built[mine].alias) != GetParam().alias)
        ++mine;
    const MvsRel& other = built[(mine + 1) % built.size()];
    CliRun alone = Catalog("columns", "SALES.memos --tsv");
    CliRun otherAlone = vym_.Run(std::string("catalog columns ") + other.alias + " SALES.memos --tsv");
    for (int round = 0; round < 3; ++round) {
        CliRun own, theirs;
        std::thread a([&] { own = Catalog("columns", "SALES.memos --tsv"); });
        std::thread b([&] { theirs = RunVym(home_, std::string("catalog columns ") + other.alias + " SALES.memos --tsv"); });
        a.join();
        b.join();
        EXPECT_EQ(own.Output, alone.Output) << round;
        EXPECT_EQ(theirs.Output, otherAlone.Output) << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Releases, MvsSideBySide, ::testing::ValuesIn(Built()),
                         [](const ::testing::TestParamInfo<MvsRel>& i) { return std::string(i.param.alias); });

}  // namespace
