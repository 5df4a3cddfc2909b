// test_mvscli - the DB2 for MVS driver through the host program: a mirror of
// the order entry schema, an alias on it, and the catalog commands that the
// driver serves so far (tables, creators, signature, columns, table spaces,
// databases, dependencies); a member not built yet names itself.
#include "clirun.h"
#include "db2prog.h"

#include <sqlite3.h>

#include <fstream>
#include <sstream>

namespace {

class MvsCli : public Db2Test {
protected:
    void SetUp() override
    {
        Db2Test::SetUp();
        OrderEntry(VYM_FIXTURE_DIR "/orderentry.sql");
        CliRun r = RunVym(home_, "fixture mirror --dbms db2mvs --release 6.1 --creator SALES '" + home_ +
                                     "/oe.sqlite' '" + home_ + "/oe-mvs.sqlite'");
        ASSERT_EQ(r.Exit, 0) << r.Output;
        r = RunVym(home_, "alias add MVS --dbms db2mvs --release 6.1 --fixture '" + home_ + "/oe-mvs.sqlite'");
        ASSERT_EQ(r.Exit, 0) << r.Output;
    }
    // A script of tests/fixtures/db2mvs run on the alias's mirror.
    void MirrorScript(const char* file)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((home_ + "/oe-mvs.sqlite").c_str(), &db), SQLITE_OK);
        std::ifstream in(std::string(VYM_DB2MVS_FIXTURE_DIR "/") + file);
        std::stringstream sql;
        sql << in.rdbuf();
        char* msg = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.str().c_str(), nullptr, nullptr, &msg), SQLITE_OK) << (msg ? msg : "");
        sqlite3_free(msg);
        sqlite3_close(db);
    }
};

TEST_F(MvsCli, TablesCreatorsAndSignatureThroughTheDriver)
{
    CliRun r = RunVym(home_, "catalog tables MVS");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    for (const char* line : {"SALES                           customers                       TABLE",
                             "SALES                           order_totals                    VIEW"})
        EXPECT_NE(r.Output.find(line), std::string::npos) << r.Output;
    r = RunVym(home_, "catalog creators MVS 'SA%'");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("SALES"), std::string::npos) << r.Output;
    r = RunVym(home_, "catalog signature MVS");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("VYMMVS 06.01.0000"), std::string::npos) << r.Output;
}

TEST_F(MvsCli, ColumnsAsTheCatalogMapsSqlitesTypes)
{
    CliRun r = RunVym(home_, "catalog columns MVS SALES.orders --tsv");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("order_id\tNUMERIC\t4\t4"), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("total\tNUMERIC\t3\t14\t12\t2\tYES"), std::string::npos) << r.Output;
    r = RunVym(home_, "catalog columns MVS SALES.items --tsv");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("weight\tNUMERIC\t3\t21\t19\t0"), std::string::npos) << r.Output;   // BIGINT
    EXPECT_NE(r.Output.find("notes\tLOB\t-99\t32"), std::string::npos) << r.Output;    // TEXT: a CLOB
}

// Keys as an ODBC alias of the source lists them; indexes with the names the
// mirror gives the ones SQLite makes itself, descending keys kept.
TEST_F(MvsCli, KeysAndIndexesThroughTheDriver)
{
    CliRun r = RunVym(home_, "alias add SRC --odbc 'Driver=SQLite3;Database=" + home_ + "/oe.sqlite'");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    for (const char* t : {"orders", "order_lines", "items", "customers"}) {
        CliRun mvs = RunVym(home_, std::string("catalog keys MVS SALES.") + t);
        CliRun src = RunVym(home_, std::string("catalog keys SRC main.") + t);
        ASSERT_EQ(mvs.Exit, 0) << mvs.Output;
        EXPECT_EQ(mvs.Output, src.Output) << t;
    }
    r = RunVym(home_, "catalog indexes MVS SALES.orders");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("orders_recent                   NO      ordered DESC,order_id ASC"), std::string::npos)
        << r.Output;
    r = RunVym(home_, "catalog indexes MVS SALES.order_lines");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("YES     order_id ASC,line_no ASC"), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("order_lines_item                NO      item_no ASC"), std::string::npos) << r.Output;
}

// Relationships from the catalog, their key columns from the directory's
// copy; a time stamp the catalog changed makes the next read refresh the
// copy and answer.
TEST_F(MvsCli, RelationshipsImportedAndRefreshed)
{
    CliRun r = RunVym(home_, "catalog mvsrels import MVS");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("MVS: 4 relationships imported"), std::string::npos) << r.Output;
    const char* fk3 = "FK3                       parent     MVS.SALES.order_lines                 D     A       "
                      "order_id -> order_id";
    r = RunVym(home_, "catalog rels MVS SALES.orders");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find(fk3), std::string::npos) << r.Output;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((home_ + "/oe-mvs.sqlite").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "UPDATE mvs_sysrels SET timestamp = '2026-12-13-10.00.00.000000' WHERE relname = 'FK3'",
                           nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    r = RunVym(home_, "catalog rels MVS SALES.orders");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find(fk3), std::string::npos) << r.Output;
    r = RunVym(home_, "catalog fks MVS");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("FK2                       MVS.SALES.order_lines                 MVS.SALES.items"),
              std::string::npos) << r.Output;
}

// The data definition objects of a catalog with a partitioned index and
// checks (tests/fixtures/db2mvs/partitions.sql): the partitions in order
// with their limit keys, the checks, and no data set password shown.
TEST_F(MvsCli, DataDefinitionWithPartitionsAndChecks)
{
    ASSERT_NO_FATAL_FAILURE(MirrorScript("partitions.sql"));
    CliRun r = RunVym(home_, "catalog ddl MVS SALES.orders SALES.order_lines --with pkey,index,unique,rels");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    for (const char* line :
         {"    mvs type=2 rule=D notnull=N close=N erase=N subpages=1 bpool=BP3 piecesize=0 copy=N password=yes\n"
          "      partition 1 pqty=48 sqty=12 freepage=0 pctfree=10 storage=I SGPART1 gbpcache=C limit=100\n"
          "      partition 2 pqty=48 sqty=12 freepage=0 pctfree=10 storage=I SGPART2 gbpcache=A limit=200\n"
          "      partition 3 pqty=96 sqty=24 freepage=0 pctfree=10 storage=I SGPART3 gbpcache=N limit=MAXVALUE\n",
          "checks: 2\n", "check QTYPOS on MVS.SALES.order_lines.qty type=C", "text=\"line_no <= order_id * 1000\"",
          "relationship FK3 parent=MVS.SALES.orders dependent=MVS.SALES.order_lines"})
        EXPECT_NE(r.Output.find(line), std::string::npos) << line << "\n" << r.Output;
    EXPECT_EQ(r.Output.find("IXPASS1"), std::string::npos);
}

// The storage detail of a table with a LOB column: the driver's phase 1
// registers the column's auxiliary table through catalog services, which
// it may call again only once the record mutex is given back.
TEST_F(MvsCli, DataDefinitionOfATableWithALobColumnEnds)
{
    CliRun r = RunVym(home_, "catalog ddl MVS SALES.items");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("column notes generic=70 native=-99 length=1048576"), std::string::npos) << r.Output;
}

// A view's text as the catalog keeps it in pieces, and the distinct types a
// script adds to the fixture, through the host program.
TEST_F(MvsCli, ViewTextAndDistinctTypesThroughTheDriver)
{
    CliRun r = RunVym(home_, "catalog source MVS SALES.order_totals");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("SUM(l.amount) AS amount"), std::string::npos) << r.Output;
    ASSERT_NO_FATAL_FAILURE(MirrorScript("types.sql"));
    r = RunVym(home_, "catalog objects MVS types");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    for (const char* name : {"MONEY", "WHOLE", "BITS", "NOTE"})
        EXPECT_NE(r.Output.find(name), std::string::npos) << name << " in " << r.Output;
}

// Table spaces and databases (tests/fixtures/db2mvs/spaces.sql adds a
// segmented and a partitioned space to DSNDB04), the dependencies of a view
// and a LOB column's table space and auxiliary index in the data definition.
TEST_F(MvsCli, SpacesDatabasesAndDependenciesThroughTheDriver)
{
    ASSERT_NO_FATAL_FAILURE(MirrorScript("spaces.sql"));
    const auto expect = [&](const std::string& args, std::initializer_list<const char*> lines) {
        CliRun r = RunVym(home_, args);
        ASSERT_EQ(r.Exit, 0) << args << "\n" << r.Output;
        for (const char* line : lines)
            EXPECT_NE(r.Output.find(line), std::string::npos) << args << ": " << line << "\n" << r.Output;
    };
    expect("catalog space MVS TSPART --db DSNDB04 --ddl",
           {"SPACE DSNDB04.TSPART\n  exists: yes\n  type: A\n  implicit: N\n", "  buffer pool: BP32K\n  partitions: 2\n",
            "  partition 1: priqty 32767 secqty 40 freepage 0 pctfree 5 vcat VYMCAT stogroup SGPART1\n",
            "  partition 2: priqty 48 secqty 12"});
    expect("catalog space MVS NOSUCH --db DSNDB04", {"SPACE DSNDB04.NOSUCH\n  exists: no\n"});
    expect("catalog spaces MVS DSNDB04 --tsv", {"TSPART\tA\tN\n", "TSSEG\tA\tY\n"});
    expect("catalog spaces MVS VYMDB --tsv", {"LOBTS1\tA\tN\n", "VYMTS\tA\tN\n"});
    expect("catalog databases MVS --tsv", {"DSNDB04\tY\n", "SALESDB\tN\n", "VYMDB\tN\n"});
    expect("catalog deps MVS SALES.order_totals:view --requires --tsv",
           {"\tview\t\tSALES\torder_lines\ttable\t99\n", "\tview\t\tSALES\torders\ttable\t99\n"});
    expect("catalog ddl MVS SALES.items",
           {"      lob part 1 space=VYMDB.LOBTS1 (found) aux=SALES.AUXT1 index=SALES.AUXIX1 (found)\n",
            "table spaces: 1\n  table space MVS.VYMDB.LOBTS1 creator=SALES implicit=N parts=0",
            "lob=1 large=0 memcluster=0 status=A\n"});
}

TEST_F(MvsCli, MemberNotBuiltYetIsNamed)
{
    CliRun r = RunVym(home_, "catalog namecheck MVS ABC.NEWT --type 1");
    EXPECT_NE(r.Exit, 0);
    EXPECT_NE(r.Output.find("7005"), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("CSSDB2V0610"), std::string::npos) << r.Output;
}

}  // namespace
