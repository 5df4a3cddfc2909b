// `vym catalog view` end to end: a view of the fake driver's catalog seen
// through aliases of each DBMS type whose views the mapping reads.
#include "clifix.h"
#include "relfix.h"

#include <sqlite3.h>

#include <string>

namespace {

class CssViewCliTest : public CssCliBase {
protected:
    void SetUp() override
    {
        CssCliBase::SetUp();
        PutAliases({AliasRec("FC", 'C'), AliasRec("F2", '2'), AliasRec("FO", 'O'), AliasRec("FS", 'S'), AliasRec("FG", 'G')});
    }
};

TEST_F(CssViewCliTest, AViewsFlagsBaseTablesAndInheritedKeysPerDbmsType)
{
    for (char type : {'C', '2', 'O', 'S', 'G'}) {
        const std::string alias = std::string("F") + type;
        SCOPED_TRACE(alias);
        CliRun r = Run("catalog view " + alias + " LAB.ORD_KEYS --tsv");
        EXPECT_EQ(r.Exit, 0) << r.Output;
        EXPECT_EQ(r.Output, "KIND\tNAME\tDETAIL\n"
                            "UPDATABLE\tNO\t\n"
                            "INSERTABLE\tNO\t\n"
                            "DELETABLE\tNO\t\n"
                            "BASE_TABLE\t" + alias + ".KQTDEMO.ORDERS\t\n"
                            "BASE_TABLE\t" + alias + ".KQTDEMO.CUSTOMER\t\n"
                            "PRIMARY_KEY\t\tORDER_ID,CUST_ID\n"
                            "INDEX\tPK_CUSTOMER\tUNIQUE CUST_ID\n"
                            "INDEX\tIX_CITY\tCITY\n"
                            "INDEX\tPK_ORDERS\tUNIQUE ORDER_ID\n");
        r = Run("catalog view " + alias + " KQTDEMO.CUST_CITY --tsv");
        EXPECT_EQ(r.Exit, 0) << r.Output;
        // CUST_ID, which the table needs, is not shown: no rows can be inserted.
        EXPECT_EQ(r.Output, "KIND\tNAME\tDETAIL\n"
                            "UPDATABLE\tYES\t\n"
                            "INSERTABLE\tNO\t\n"
                            "DELETABLE\tYES\t\n"
                            "BASE_TABLE\t" + alias + ".KQTDEMO.CUSTOMER\t\n"
                            "INDEX\tIX_CITY\tCITY,NAME\n");
    }
}

TEST_F(CssViewCliTest, AViewThatDoesNotFitItsTextAndATableAreRefused)
{
    CliRun r = Run("catalog view FC KQTDEMO.BAD_VIEW");
    EXPECT_EQ(r.Exit, 1);
    EXPECT_EQ(r.Output, "vym: the view KQTDEMO.BAD_VIEW cannot be mapped onto its base tables: code 7010 View parsing "
                        "found inconsistencies (ViewName=BAD_VIEW)\n"
                        "vym: the view parser: Number of View columns does not match the select list for view "
                        "KQTDEMO.BAD_VIEW\n");
    r = Run("catalog view FC KQTDEMO.CUSTOMER");
    EXPECT_EQ(r.Exit, 1);
    EXPECT_EQ(r.Output, "vym: KQTDEMO.CUSTOMER in FC is not a view\n");
}

}  // namespace

namespace {

// Views the generic parser meets on a SQL Server mirror of a SQLite source:
// a view of only aggregates, a view of 1,024 columns, and forms the parser
// does not read.
class CssViewFormsCliTest : public CssCliBase {
protected:
    void SetUp() override
    {
        CssCliBase::SetUp();
        std::string wide = "CREATE TABLE W (C1 INTEGER";
        for (int i = 2; i <= 1024; ++i)
            wide += ", C" + std::to_string(i) + " INTEGER";
        wide += ");";
        const std::string src = home_ + "/src.sqlite";
        const std::string sql = wide +
                                "CREATE TABLE T (ID INTEGER PRIMARY KEY, A INTEGER);"
                                "CREATE VIEW V_AGG AS SELECT COUNT(*) AS N, MAX(A) AS M FROM T;"
                                "CREATE VIEW V_WIDE AS SELECT * FROM W;"
                                "CREATE VIEW V_JOIN AS SELECT T.ID, W.C1 FROM T JOIN W ON W.C1 = T.ID;";
        EXPECT_EQ(SqliteRun(src, sql), "");
        const std::string out = home_ + "/mss.sqlite";
        ASSERT_EQ(Run("fixture mirror --dbms sqlserver --release 2000 '" + src + "' '" + out + "'").Exit, 0);
        ASSERT_EQ(Run("alias add MSS --dbms sqlserver --release 2000 --fixture '" + out + "'").Exit, 0);
    }
};

TEST_F(CssViewFormsCliTest, AggregatesWideViewsAndFormsNotRead)
{
    // Only aggregates: the table the select reads is its base table.
    CliRun r = Run("catalog view MSS dbo.V_AGG --tsv");
    EXPECT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("BASE_TABLE\tMSS.dbo.T\t\n"), std::string::npos) << r.Output;
    // 1,024 columns: the work records are long heap entries.
    r = Run("catalog view MSS dbo.V_WIDE --tsv");
    EXPECT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("BASE_TABLE\tMSS.dbo.W\t\n"), std::string::npos) << r.Output;
    // A join the generic parser does not read is a view parsing error
    // (7010), said with the parser's reason, also when the data definition
    // of the view fails for it (7019 over 7009).
    const std::string why = "\nvym: the view parser: View dbo.V_JOIN: its FROM clause has a form the view parser does "
                            "not read (JOIN: a join, a set operation or a derived table)\n";
    r = Run("catalog view MSS dbo.V_JOIN --tsv");
    EXPECT_EQ(r.Exit, 1) << r.Output;
    EXPECT_EQ(r.Output, "vym: the view dbo.V_JOIN cannot be mapped onto its base tables: code 7010 View parsing found "
                        "inconsistencies (ViewName=V_JOIN)" + why);
    r = Run("catalog ddl MSS dbo.V_JOIN");
    EXPECT_EQ(r.Exit, 1) << r.Output;
    EXPECT_NE(r.Output.find("code 7019"), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find(why), std::string::npos) << r.Output;
}

// The join forms named where the FROM list shows them: a join word read as
// a table name or as a correlation name.
TEST_F(CssViewFormsCliTest, EveryJoinFormIsNamed)
{
    const std::string src = home_ + "/src.sqlite";
    const char* sql = "CREATE TABLE U (ID INTEGER PRIMARY KEY, B INTEGER);"
                      "CREATE VIEW V_LEFT AS SELECT T.ID, U.B FROM T LEFT JOIN U ON U.ID = T.ID;"
                      "CREATE VIEW V_INNER AS SELECT t1.ID FROM T t1 INNER JOIN U ON U.ID = t1.ID;"
                      "CREATE VIEW V_CROSS AS SELECT T.ID FROM T CROSS JOIN U;";
    EXPECT_EQ(SqliteRun(src, sql), "");
    const std::string out = home_ + "/mss2.sqlite";
    ASSERT_EQ(Run("fixture mirror --dbms sqlserver --release 2000 '" + src + "' '" + out + "'").Exit, 0);
    ASSERT_EQ(Run("alias add MSS2 --dbms sqlserver --release 2000 --fixture '" + out + "'").Exit, 0);
    const struct {
        const char* View;
        const char* Word;
    } cases[] = {{"V_LEFT", "LEFT"}, {"V_INNER", "INNER"}, {"V_CROSS", "CROSS"}};
    for (const auto& c : cases) {
        CliRun r = Run(std::string("catalog view MSS2 dbo.") + c.View);
        EXPECT_EQ(r.Exit, 1) << r.Output;
        EXPECT_NE(r.Output.find("its FROM clause has a form the view parser does not read (" + std::string(c.Word) +
                                ": a join"),
                  std::string::npos)
            << c.View << "\n" << r.Output;
    }
}

}  // namespace
