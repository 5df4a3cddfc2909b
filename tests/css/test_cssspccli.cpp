// `vym catalog space`, `spaces` and `databases` end to end: the host program
// on a home whose directory holds DB aliases of several products, all served
// by the fake driver.
#include "clifix.h"
#include "cssfix.h"

#include <string>

namespace {

// The base class goes first because the aliases are put into the home it prepares. UDB takes the
// type AliasRec gives by default.
class CssSpaceCliTest : public CssCliBase {
protected:
    void SetUp() override
    {
        CssCliBase::SetUp();
        PutAliases({AliasRec("MVS", DBMS_DB2MVS), AliasRec("UDB"), AliasRec("SYB", DBMS_SYBASE), AliasRec("ODBC", DBMS_ODBC)});
    }
};

TEST_F(CssSpaceCliTest, Space)
{
    // The alias is typed in lower case and still finds MVS.
    Expect("catalog space mvs TSONE --db PAYROLL", 0,
           "SPACE PAYROLL.TSONE\n  exists: yes\n  type: S\n  implicit: N\n  default: N\n");
    // A space that does not exist is a normal answer: exit code 0, and the lines after "exists"
    // are left out.
    Expect("catalog space MVS NOSUCH --db DSNDB04", 0, "SPACE DSNDB04.NOSUCH\n  exists: no\n");
    Expect("catalog space SYB default", 0, "SPACE default\n  exists: yes\n  type: A\n  implicit: N\n  default: Y\n");
    // Errors end with exit code 1 and show the token from the error data in parentheses.
    ExpectHas("catalog space MVS TSONE", 1, "(DBNameRequired)");
    ExpectHas("catalog space ODBC USERSPACE1", 1, "code 7005");
}

TEST_F(CssSpaceCliTest, SpaceDdlListsThePartitionsInOrder)
{
    CliRun r = RunVym(home_, "catalog space MVS TSPART --db DSNDB04 --ddl");
    EXPECT_EQ(r.Exit, 0) << r.Output;
    // The searches only note positions, and the comparisons below turn them into an order.
    const size_t p1 = r.Output.find("  partition 1: priqty 720 ");
    const size_t p2 = r.Output.find("  partition 2: priqty 1440 ");
    const size_t p3 = r.Output.find("  partition 3: priqty 2160 secqty 0 freepage 0 pctfree 5 vcat VCATC stogroup SYSDEFLT\n");
    EXPECT_NE(p1, std::string::npos) << r.Output;
    EXPECT_LT(p1, p2);
    EXPECT_LT(p2, p3);
    // find returns the largest value when it finds nothing, so a missing third line would still
    // satisfy the comparison above. A missing second line fails it.
    EXPECT_NE(p3, std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("  creator: SYSADM\n  buffer pool: BP0\n  partitions: 3\n"), std::string::npos) << r.Output;
}

TEST_F(CssSpaceCliTest, Lists)
{
    Expect("catalog databases MVS --tsv", 0, "NAME\tDEFAULT\nDSNDB04\tY\nPAYROLL\tN\n");
    Expect("catalog spaces MVS DSNDB04 --tsv", 0, "NAME\tTYPE\tIMPLICIT\nTSPART\tP\tN\nTSONE\tS\tY\n");
    Expect("catalog spaces UDB --tsv", 0, "NAME\tTYPE\tIMPLICIT\nUSERSPACE1\tA\tN\nSYSCATSPACE\tS\tN\n");
    // An empty list still prints its header and exits with 0.
    Expect("catalog spaces MVS EMPTYDB --tsv", 0, "NAME\tTYPE\tIMPLICIT\n");
    ExpectHas("catalog databases UDB", 1, "(NotDB2MVS)");
    ExpectHas("catalog databases ODBC", 1, "code 7005");
    ExpectHas("catalog spaces UDB SOMEDB", 1, "(DBNameInvalid)");
}

}  // namespace
