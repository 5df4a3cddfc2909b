// vym fixture mirror --dbms sqlserver, vym alias add on the mirror, and the
// catalog commands tables, creators, signature, keys, indexes, rels and ddl
// through the host program.
#include "clirun.h"
#include "mssfix.h"

namespace {

class MssCliTest : public MssTest {
protected:
    HomeSession vym_{home_};   // the tests' commands, in one vym
    // vym fixture mirror of the schema for this release (with `options`),
    // then vym alias add `alias` on it; what the mirror printed.
    std::string MirrorAndAlias(const std::string& alias, const std::string& options = "")
    {
        const std::string out = home_ + "/" + alias + ".sqlite";
        const std::string rel = std::string(" --dbms sqlserver --release ") + Rel().Name;
        CliRun r = MirrorFixtureBy(vym_.Runner(), rel + options, src_, out);
        EXPECT_EQ(r.Exit, 0) << r.Output;
        CliRun a = vym_.Run("alias add " + alias + rel + " --fixture '" + out + "'");
        EXPECT_EQ(a.Exit, 0) << a.Output;
        return r.Output;
    }
};

TEST_P(MssCliTest, MirrorAliasTablesCreatorsSignature)
{
    // The SQL Server mirror's creator and procedures are dbo's.
    std::string said = MirrorAndAlias("MSS");
    EXPECT_NE(said.find("(creator dbo, procedures of dbo)"), std::string::npos) << said;

    CliRun r = vym_.Run("catalog tables MSS --tsv");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_EQ(r.Output, "CREATOR\tNAME\tTYPE\ndbo\tlines\tTABLE\ndbo\torders\tTABLE\ndbo\tv1\tVIEW\n");
    r = vym_.Run("catalog creators MSS --tsv");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_EQ(r.Output, "CREATOR\ndbo\n");
    r = vym_.Run("catalog creators MSS nobody");
    EXPECT_EQ(r.Exit, 1);
    EXPECT_NE(r.Output.find("code 7017"), std::string::npos) << r.Output;
    r = vym_.Run("catalog signature MSS");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_EQ(r.Output, "Jan  1 2001 12:00AMvymcat\n");
    // Segments (2000 and 7.0: file groups) through the storage commands.
    r = vym_.Run("catalog spaces MSS --tsv");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find(Is65() ? "logsegment\tA\tN" : "PRIMARY\tA\tN"), std::string::npos) << r.Output;
    // Columns through the driver's columns procedure.
    r = vym_.Run("catalog columns MSS dbo.orders --tsv");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("\n1\tid\t"), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("\n2\tname\tVARCHAR\t12\t40\t"), std::string::npos) << r.Output;
    r = vym_.Run("catalog columns MSS dbo.v1 --tsv");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("\n1\tid\t"), std::string::npos) << r.Output;
    // The view's text through the driver's view text member.
    r = vym_.Run("catalog source MSS dbo.v1");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_EQ(r.Output, "SELECT id FROM orders\n");
    r = vym_.Run("catalog source MSS dbo.orders");
    EXPECT_EQ(r.Exit, 1);
}

// Keys, indexes, relationships and data definition objects through the
// host program: the key of orders, the unique index of lines with its
// descending column (2000 only), the reference of lines to orders, the
// table's SQL Server part, and the checks of items.
TEST_P(MssCliTest, KeysIndexesRelsAndDdl)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(src_.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE UNIQUE INDEX u1 ON lines (id, oid DESC);"
                           "CREATE TABLE items (sku TEXT CHECK (length(sku) = 8), CHECK (sku <> 'none'));",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    MirrorAndAlias("MSS");
    CliRun r = vym_.Run("catalog keys MSS dbo.orders");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("id"), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("PK__orders"), std::string::npos) << r.Output;
    r = vym_.Run("catalog indexes MSS dbo.lines");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find(Rel().Ver == 26 ? "id ASC,oid DESC" : "id ASC,oid ASC"), std::string::npos) << r.Output;
    r = vym_.Run("catalog rels MSS dbo.lines");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("MSS.dbo.orders"), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("oid -> id"), std::string::npos) << r.Output;
    r = vym_.Run("catalog ddl MSS dbo.lines --with pkey,index");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find(Is65() ? "sqlserver segment=default default=Y" : "sqlserver filegroup=PRIMARY default=Y"),
              std::string::npos)
        << r.Output;
    EXPECT_NE(r.Output.find("index dbo.u1"), std::string::npos) << r.Output;
    // The checks of the source's CREATE TABLE text.
    r = vym_.Run("catalog ddl MSS dbo.items");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("checks: 2"), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("items.sku type=C enabled=Y name=S text=\"(length(sku) = 8)\""), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("type=T enabled=Y name=S text=\"(sku <> 'none')\""), std::string::npos) << r.Output;
}

// Procedures of the system owner "sp_": the alias takes the fixture's owner,
// catalog services the system procedure form, and the calls match the
// installed texts (28 blanks before "{call sp_").
TEST_P(MssCliTest, SystemProcedureOwner)
{
    MirrorAndAlias("SPX", " --proc-qual sp_");
    CliRun r = vym_.Run("catalog creators SPX --tsv");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_EQ(r.Output, "CREATOR\ndbo\n");
    r = vym_.Run("catalog tables SPX dbo 'o%' --tsv");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_EQ(r.Output, "CREATOR\tNAME\tTYPE\ndbo\torders\tTABLE\n");
    r = vym_.Run("catalog signature SPX");
    ASSERT_EQ(r.Exit, 0) << r.Output;
}

// A catalog whose procedures answer a NULL name, type or length, which the
// catalog never holds, is damaged: the command fails with the driver's
// refusal naming the field (a data definition its table), never an empty
// name, a length of 0 or a bare code of the layers after it.
TEST_P(MssCliTest, ANullNameTypeOrLengthFailsTheCommandNamingIt)
{
    struct Case {
        const char* proc;
        const char* from;
        const char* to;
        const char* command;
        const char* token;
    } cases[] = {
        {"CSSGETCOLUMN", "c.name AS ColName", "NULL AS ColName", "columns", "ColName"},
        {"CSSGETCOLUMN", "coalesce(t.stype, 0) AS DataType", "NULL AS DataType", "columns", "DataType"},
        {"CSSGETCOLUMN", "ELSE c.length END AS ColLen", "ELSE NULL END AS ColLen", "columns", "ColLen"},
        {"CSSGETCOLUMN", "ELSE c.length END AS ColLen", "ELSE NULL END AS ColLen", "ddl", "ColLen"},
        {"CSSGETTBLLIST", "SELECT u.name, o.name,", "SELECT u.name, NULL,", "tables", "TblName"},
        {"CSSGETCIDLIST", "SELECT name, uid", "SELECT NULL, uid", "creators", "CName"},
    };
    int n = 0;
    for (const Case& k : cases) {
        const std::string alias = "BAD" + std::to_string(++n), what = std::string(k.command) + " " + k.token;
        MirrorAndAlias(alias);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((home_ + "/" + alias + ".sqlite").c_str(), &db), SQLITE_OK);
        const std::string sql = "UPDATE proc SET body = replace(body, '" + std::string(k.from) + "', '" + k.to +
                                "') WHERE name LIKE '%" + k.proc + "' AND instr(body, '" + k.from + "') > 0";
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        EXPECT_EQ(sqlite3_changes(db), 1) << what;
        sqlite3_close(db);
        const std::string object = std::string(k.command) == "tables" || std::string(k.command) == "creators"
                                       ? ""
                                       : " dbo.orders";
        CliRun r = vym_.Run("catalog " + std::string(k.command) + " " + alias + object);
        EXPECT_NE(r.Exit, 0) << what << ": " << r.Output;
        // A data definition names the table whose columns failed.
        const std::string said = std::string(k.command) == "ddl"
                                     ? "code 7019 Table(s) had errors during processing (Tbl=" + alias + ".dbo.orders rc=-1)"
                                     : "code 7060 Control Block Mgmt Failure (" + std::string(k.token) + ")";
        EXPECT_NE(r.Output.find(said), std::string::npos) << what << ": " << r.Output;
        EXPECT_EQ(r.Output.find("length=0"), std::string::npos) << what << ": " << r.Output;
    }
}

INSTANTIATE_TEST_SUITE_P(Releases, MssCliTest, ::testing::ValuesIn(kMssReleases), MssParamName);

}  // namespace
