// `vym catalog view` end to end: a view of the fake driver's catalog seen
// through aliases of each DBMS type whose views the mapping reads.
#include "clifix.h"
#include "relfix.h"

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
                        "found inconsistencies (ViewName=BAD_VIEW)\n");
    r = Run("catalog view FC KQTDEMO.CUSTOMER");
    EXPECT_EQ(r.Exit, 1);
    EXPECT_EQ(r.Output, "vym: KQTDEMO.CUSTOMER in FC is not a view\n");
}

}  // namespace
