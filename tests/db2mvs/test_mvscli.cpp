// test_mvscli - the DB2 for MVS driver through the host program: a mirror of
// the order entry schema, an alias on it, and the catalog commands that the
// driver serves so far (tables, creators, signature, columns); a member not
// built yet names itself.
#include "clirun.h"
#include "db2prog.h"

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
    CliRun r = RunVym(home_, "catalog indexes MVS SALES.orders");
    EXPECT_NE(r.Exit, 0);
    EXPECT_NE(r.Output.find("7005"), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("CSSDB2V0610"), std::string::npos) << r.Output;
}

}  // namespace
