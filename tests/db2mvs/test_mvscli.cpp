// test_mvscli - the DB2 for MVS driver through the host program: a mirror of
// the order entry schema, an alias on it, and the catalog commands that the
// driver serves so far (tables, creators, signature, columns); a member not
// built yet names itself.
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
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((home_ + "/oe-mvs.sqlite").c_str(), &db), SQLITE_OK);
    std::ifstream in(VYM_DB2MVS_FIXTURE_DIR "/partitions.sql");
    std::stringstream sql;
    sql << in.rdbuf();
    ASSERT_EQ(sqlite3_exec(db, sql.str().c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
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
    std::ifstream in(VYM_DB2MVS_FIXTURE_DIR "/types.sql");
    std::stringstream sql;
    sql << in.rdbuf();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((home_ + "/oe-mvs.sqlite").c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.str().c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
    r = RunVym(home_, "catalog objects MVS types");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    for (const char* name : {"MONEY", "WHOLE", "BITS", "NOTE"})
        EXPECT_NE(r.Output.find(name), std::string::npos) << name << " in " << r.Output;
}

TEST_F(MvsCli, MemberNotBuiltYetIsNamed)
{
    CliRun r = RunVym(home_, "catalog spaces MVS VYMDB");
    EXPECT_NE(r.Exit, 0);
    EXPECT_NE(r.Output.find("7005"), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("CSSDB2V0610"), std::string::npos) << r.Output;
}

}  // namespace

namespace {

// The triggers and routines through the host program: a trigger and the
// routines script added to the mirror.
class MvsCliRtn : public MvsCli {
protected:
    void SetUp() override
    {
        MvsCli::SetUp();
        std::ifstream in(VYM_DB2MVS_FIXTURE_DIR "/routines.sql");
        std::stringstream sql;
        sql << in.rdbuf()
            << "INSERT INTO mvs_systriggers (schema, name, tbowner, tbname, trigtime, trigevent, text) VALUES "
               "('SALES   ', 'ORDNEW', 'SALES   ', 'orders', 'A', 'I', "
               "'CREATE TRIGGER ORDNEW AFTER INSERT ON orders BEGIN SELECT 1; END');";
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((home_ + "/oe-mvs.sqlite").c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql.str().c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
};

// A trigger's text, the routine lists and one routine of each kind. (The
// triggers of a table are refused by CSSTblTriggers for DB2 for MVS, and the
// data definition of triggers and routines needs the dependency service.)
TEST_F(MvsCliRtn, TriggersAndRoutinesThroughTheDriver)
{
    CliRun r = RunVym(home_, "catalog source MVS SALES.ORDNEW --kind trigger --table SALES.orders");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("CREATE TRIGGER ORDNEW AFTER INSERT ON orders"), std::string::npos) << r.Output;
    r = RunVym(home_, "catalog object MVS function ABC.AddOne");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("FUNCTION ABC.AddOne"), std::string::npos) << r.Output;
    r = RunVym(home_, "catalog object MVS procedure ABC.Transfer");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("PROCEDURE ABC.Transfer"), std::string::npos) << r.Output;
    r = RunVym(home_, "catalog object MVS procedure ABC.AddOne");
    EXPECT_NE(r.Exit, 0) << r.Output;   // a function only
    const struct {
        const char* kind;
        int rows;
    } lists[] = {{"routines", 7}, {"procedures", 2}, {"functions", 5}};
    for (const auto& l : lists) {
        r = RunVym(home_, std::string("catalog objects MVS ") + l.kind + " --tsv");
        ASSERT_EQ(r.Exit, 0) << r.Output;
        int rows = 0;
        for (size_t at = r.Output.find("\nABC\t"); at != std::string::npos; at = r.Output.find("\nABC\t", at + 1))
            ++rows;
        EXPECT_EQ(rows, l.rows) << l.kind << ": " << r.Output;
    }
    EXPECT_NE(r.Output.find("ABC\tSplit\tFUNCTION"), std::string::npos) << r.Output;
}

}  // namespace
