// `vym catalog reldef add|remove` and `vym catalog fks` end to end against
// the fake driver: a definition stored, listed and removed again.
#include "clirun.h"
#include "relfix.h"

#include <string>

namespace {

class CssRelCliTest : public CssTest {
protected:
    void SetUp() override
    {
        CssTest::SetUp();
        auto* dss = static_cast<DSS_PubFunc*>(VymCompVector(KQT_COMP_DSS));
        DSS_DBAliasRec rec = AliasRec("FAKE");
        ASSERT_EQ(dss->DSSPutDBAlias(&rec), 0);
    }
    CliRun Run(const std::string& args) { return RunVym(home_, args); }
};

TEST_F(CssRelCliTest, DefineListAndRemoveARelationship)
{
    CliRun r = Run("catalog reldef add fake KQTDEMO.ORDERS KQTDEMO.CUSTOMER ORD_CUST --dep-cols CUST_ID "
                   "--par-cols CUST_ID --description 'orders of a customer'");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_EQ(r.Output, "relationship ORD_CUST defined (P): FAKE.KQTDEMO.ORDERS -> FAKE.KQTDEMO.CUSTOMER\n");
    r = Run("catalog reldef add FAKE SALES.REGION X.CUSTOMER GEN_RC --generic --dep-cols NAME --par-cols NAME");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    r = Run("catalog fks FAKE --tsv");
    EXPECT_EQ(r.Exit, 0) << r.Output;
    EXPECT_EQ(r.Output,
              "RELATIONSHIP\tDEPENDENT\tPARENT\tTYPE\tDESCRIPTION\n"
              "GEN_RC\tFAKE.*.REGION\tFAKE.*.CUSTOMER\tG\t\n"
              "ORD_CUST\tFAKE.KQTDEMO.ORDERS\tFAKE.KQTDEMO.CUSTOMER\tP\torders of a customer\n");
    r = Run("catalog reldef add FAKE KQTDEMO.ORDERS KQTDEMO.CUSTOMER ORD_CUST --dep-cols CUST_ID --par-cols CUST_ID");
    EXPECT_EQ(r.Exit, 1);
    EXPECT_NE(r.Output.find("it is defined already"), std::string::npos) << r.Output;
    r = Run("catalog reldef remove FAKE KQTDEMO.ORDERS ORD_CUST");
    EXPECT_EQ(r.Exit, 0) << r.Output;
    r = Run("catalog fks FAKE KQTDEMO % % --source dir --tsv");
    EXPECT_EQ(r.Output, "RELATIONSHIP\tDEPENDENT\tPARENT\tTYPE\tDESCRIPTION\n");
    r = Run("catalog reldef remove FAKE KQTDEMO.ORDERS ORD_CUST");
    EXPECT_EQ(r.Exit, 1);
    EXPECT_NE(r.Output.find("it is not defined"), std::string::npos) << r.Output;
}

TEST_F(CssRelCliTest, BadArgumentsAreSaid)
{
    struct Case {
        const char* Args;
        const char* Said;
    } const cases[] = {
        {"catalog fks FAKE --source all", "--source is dbms, dir or both"},
        {"catalog fks NOPE", "there is no DB alias NOPE"},
        {"catalog reldef add FAKE ORDERS KQTDEMO.CUSTOMER R --dep-cols A --par-cols A", "CREATOR.NAME"},
        {"catalog reldef add FAKE A.B C.D R --dep-cols A,B --par-cols A", "as many dependent as parent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Args);
        CliRun r = Run(c.Args);
        EXPECT_EQ(r.Exit, 1);
        EXPECT_NE(r.Output.find(c.Said), std::string::npos) << r.Output;
    }
}

}  // namespace
