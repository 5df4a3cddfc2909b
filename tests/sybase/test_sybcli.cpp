// vym fixture mirror --dbms sybase, vym alias add on the mirror, and the
// catalog commands tables, creators, signature, spaces, columns, keys,
// indexes and rels through the host program, on the three releases.
#include "clirun.h"
#include "sybfix.h"

#include <sqlite3.h>

namespace {

class SybCliTest : public SybTest {
protected:
    HomeSession vym_{home_};   // the tests' commands, in one vym
};

TEST_P(SybCliTest, MirrorAliasTablesCreatorsSignature)
{
    const std::string out = home_ + "/syb.sqlite";
    const std::string rel = std::string(" --dbms sybase --release ") + Rel().Name;
    CliRun r = vym_.Run("fixture mirror" + rel + " '" + src_ + "' '" + out + "'");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("(creator dbo, procedures of dbo)"), std::string::npos) << r.Output;
    r = vym_.Run("alias add SYB" + rel + " --fixture '" + out + "'");
    ASSERT_EQ(r.Exit, 0) << r.Output;

    r = vym_.Run("catalog tables SYB --tsv");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_EQ(r.Output, "CREATOR\tNAME\tTYPE\ndbo\tlines\tTABLE\ndbo\torders\tTABLE\ndbo\tv1\tVIEW\n");
    r = vym_.Run("catalog tables SYB dbo 'o%' --tsv");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_EQ(r.Output, "CREATOR\tNAME\tTYPE\ndbo\torders\tTABLE\n");
    r = vym_.Run("catalog creators SYB --tsv");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_EQ(r.Output, "CREATOR\ndbo\n");
    r = vym_.Run("catalog creators SYB nobody");
    EXPECT_EQ(r.Exit, 1);
    EXPECT_NE(r.Output.find("code 7017"), std::string::npos) << r.Output;
    r = vym_.Run("catalog signature SYB");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_EQ(r.Output, "Jan  1 2003 12:00AMvymcat\n");
    r = vym_.Run("catalog spaces SYB --tsv");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("logsegment\tA\tN"), std::string::npos) << r.Output;
}

// Columns, keys, indexes and relationships through the host program: the
// key of orders named as the server names it, the unique index of lines
// with its descending column (11.3: ascending), the reference of lines to
// orders.
TEST_P(SybCliTest, ColumnsKeysIndexesRels)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(src_.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE UNIQUE INDEX u1 ON lines (id, oid DESC);", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    const std::string out = home_ + "/syb.sqlite";
    const std::string rel = std::string(" --dbms sybase --release ") + Rel().Name;
    CliRun r = vym_.Run("fixture mirror" + rel + " '" + src_ + "' '" + out + "'");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    r = vym_.Run("alias add SYB" + rel + " --fixture '" + out + "'");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    r = vym_.Run("catalog columns SYB dbo.orders --tsv");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("\n1\tid\t"), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("\n2\tname\tVARCHAR\t12\t40\t"), std::string::npos) << r.Output;
    r = vym_.Run("catalog columns SYB dbo.v1 --tsv");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("\n1\tid\t"), std::string::npos) << r.Output;
    r = vym_.Run("catalog keys SYB dbo.orders");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("orders_10"), std::string::npos) << r.Output;
    r = vym_.Run("catalog indexes SYB dbo.lines");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find(Is11() ? "id ASC,oid ASC" : "id ASC,oid DESC"), std::string::npos) << r.Output;
    r = vym_.Run("catalog rels SYB dbo.lines");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("SYB.dbo.orders"), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("oid -> id"), std::string::npos) << r.Output;
    // The table's Sybase part: the default segment, all pages locked.
    r = vym_.Run("catalog ddl SYB dbo.lines --with pkey,index");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find(Is11() ? "sybase segment=default default=Y\n"
                                   : "sybase segment=default default=Y lock=A exprowsize=0"),
              std::string::npos)
        << r.Output;
    EXPECT_NE(r.Output.find("index dbo.u1"), std::string::npos) << r.Output;
}

// A name longer than Sybase's 30 characters is refused by the mirror,
// named, and nothing is left at OUT.
TEST_P(SybCliTest, MirrorRefusesNamesOverThirty)
{
    const std::string src = home_ + "/long.sqlite";
    const std::string longName(31, 't');
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(src.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, ("CREATE TABLE " + longName + " (id INTEGER);").c_str(), nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    const std::string out = home_ + "/long-out.sqlite";
    CliRun r = vym_.Run(std::string("fixture mirror --dbms sybase --release ") + Rel().Name + " '" + src +
                                 "' '" + out + "'");
    EXPECT_NE(r.Exit, 0);
    EXPECT_NE(r.Output.find(longName), std::string::npos) << r.Output;
    EXPECT_NE(access(out.c_str(), F_OK), 0);
}

// Procedures of the system owner "sp_": the list form with 28 blanks and the
// owner in place of the '.'.
TEST_P(SybCliTest, SystemProcedureOwner)
{
    const std::string out = home_ + "/spx.sqlite";
    const std::string rel = std::string(" --dbms sybase --release ") + Rel().Name;
    CliRun r = vym_.Run("fixture mirror" + rel + " --proc-qual sp_ '" + src_ + "' '" + out + "'");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    r = vym_.Run("alias add SPX" + rel + " --fixture '" + out + "'");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    r = vym_.Run("catalog creators SPX --tsv");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_EQ(r.Output, "CREATOR\ndbo\n");
    r = vym_.Run("catalog signature SPX");
    ASSERT_EQ(r.Exit, 0) << r.Output;
}

INSTANTIATE_TEST_SUITE_P(Releases, SybCliTest, ::testing::ValuesIn(kSybReleases), MssParamName);

}  // namespace
