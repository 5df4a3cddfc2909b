// `vym catalog ddl` end to end: the host program on a home whose directory
// holds DB aliases served by the fake driver.
#include "clifix.h"
#include "cssfix.h"

#include <string>

namespace {

class CssDdlCliTest : public CssCliBase {
protected:
    void SetUp() override
    {
        CssCliBase::SetUp();
        PutAliases({AliasRec("FAKE"), AliasRec("FAKE2"), AliasRec("ORA", DBMS_ORACLE), AliasRec("ODBCFAKE", DBMS_ODBC)});
    }
    CliRun Ddl(const std::string& args) { return RunVym(home_, "catalog ddl " + args); }
};

bool Has(const CliRun& r, const std::string& part) { return r.Output.find(part) != std::string::npos; }

TEST_F(CssDdlCliTest, TablesAndColumnsWithTheirCounts)
{
    CliRun r = Ddl("fake KQTDEMO.CUSTOMER KQTDEMO.ORDERS --progress");
    EXPECT_EQ(r.Exit, 0) << r.Output;
    EXPECT_EQ(r.Output.rfind("event 1 table 0/2\nevent 2 table 1/2 FAKE.KQTDEMO.CUSTOMER\n"
                             "event 2 table 2/2 FAKE.KQTDEMO.ORDERS\nevent 99 table 2/2",
                             0),
              0u)
        << r.Output;
    EXPECT_TRUE(Has(r, "tables: 2\n  table FAKE.KQTDEMO.CUSTOMER type=T dbms=C release=29")) << r.Output;
    EXPECT_TRUE(Has(r, "    column CUST_ID generic=22 native=4 length=4")) << r.Output;
    EXPECT_TRUE(Has(r, "primary keys: 0\n")) << r.Output;
    EXPECT_TRUE(Has(r, "packages: 0\n")) << r.Output;
}

TEST_F(CssDdlCliTest, KeysIndexesTriggersAndTies)
{
    CliRun r = Ddl("FAKE KQTDEMO.CUSTOMER --with pkey,index,triggers");
    EXPECT_EQ(r.Exit, 0) << r.Output;
    EXPECT_TRUE(Has(r, "primary keys: 1\n  primary key SYS_C0042 on FAKE.KQTDEMO.CUSTOMER type=D enabled=Y")) << r.Output;
    EXPECT_TRUE(Has(r, "columns=CUST_ID A\n")) << r.Output;
    EXPECT_TRUE(Has(r, "  index KQTDEMO.IX_CITY on FAKE.KQTDEMO.CUSTOMER unique=N name=E columns=CITY A,NAME D\n"))
        << r.Output;
    EXPECT_TRUE(Has(r, "      tie CREIdx 9 -> index IX_CITY\n")) << r.Output;
    EXPECT_TRUE(Has(r, "triggers: 3\n")) << r.Output;
    EXPECT_TRUE(Has(r, "      tie REQTbl 129 -> table FAKE.KQTDEMO.CUSTOMER\n")) << r.Output;
    EXPECT_TRUE(Has(r, "text=\"CREATE TRIGGER CUST_INS AFTER INSERT ON CUSTOMER\"")) << r.Output;
}

TEST_F(CssDdlCliTest, NamedObjectsViewsAndDependencies)
{
    CliRun r = Ddl("ORA KQTDEMO.ORDERS KQTDEMO.CUSTOMER --with views,triggers,sequences,packages "
                   "--object package:KQTDEMO.UTIL --object view:KQTDEMO.CUST_CITY");
    EXPECT_EQ(r.Exit, 0) << r.Output;
    EXPECT_TRUE(Has(r, "  view ORA.KQTDEMO.CUST_CITY named=Y")) << r.Output;
    EXPECT_TRUE(Has(r, "  view ORA.KQTDEMO.ORDER_CUST named=N")) << r.Output;
    // A view's text keeps its line ends: a "--" comment would end with its line.
    EXPECT_TRUE(Has(r, "  view ORA.KQTDEMO.ORDER_CUST named=N text:\n    SELECT O.ORDER_ID, C.NAME, O.AMOUNT\n"
                       "    FROM KQTDEMO.ORDERS O, KQTDEMO.CUSTOMER C\n    WHERE O.CUST_ID = C.CUST_ID\n"))
        << r.Output;
    EXPECT_TRUE(Has(r, "  package ORA.KQTDEMO.UTIL complete=N")) << r.Output;
    // The trigger on ORDERS draws from a sequence: reached through the dependencies.
    EXPECT_TRUE(Has(r, "  sequence ORA.KQTDEMO.ORDER_SEQ\n")) << r.Output;
    // A required procedure the catalog does not hold ends the run with its record.
    r = Ddl("ORA KQTDEMO.ORDERS --with procedures");
    EXPECT_NE(r.Exit, 0);
    EXPECT_TRUE(Has(r, "code 7019")) << r.Output;
    EXPECT_TRUE(Has(r, "(Obj=ORA.KQTDEMO.BILL rc=7019)")) << r.Output;
    // Kinds and object names that do not exist are refused before anything runs.
    r = Ddl("FAKE KQTDEMO.ORDERS --with pkeys");
    EXPECT_NE(r.Exit, 0);
    EXPECT_TRUE(Has(r, "unknown kind pkeys")) << r.Output;
    r = Ddl("FAKE KQTDEMO.ORDERS --object table:KQTDEMO.X");
    EXPECT_NE(r.Exit, 0);
    EXPECT_TRUE(Has(r, "KIND:CREATOR.NAME")) << r.Output;
}

TEST_F(CssDdlCliTest, SimilarRelationshipsAndIndexesInAnotherAlias)
{
    CliRun r = Ddl("FAKE KQTDEMO.CUSTOMER --with index --similar-in FAKE2");
    EXPECT_EQ(r.Exit, 0) << r.Output;
    EXPECT_TRUE(Has(r, "similar in FAKE2:\n  index IX_CITY: similar: IX_CITY\n")) << r.Output;
}

}  // namespace
