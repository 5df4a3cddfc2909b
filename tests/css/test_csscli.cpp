// `vym catalog tables`, `columns`, `keys`, `indexes` and `rels` end to end:
// the host program started on a home whose directory holds a DB alias
// served by the fake driver.
#include "clifix.h"
#include "relfix.h"

#include <cstdio>
#include <string>

namespace {

class CssCliTest : public CssCliBase {
protected:
    void SetUp() override
    {
        CssCliBase::SetUp();
        PutAliases({AliasRec("FAKE")});
    }
};

TEST_F(CssCliTest, TablesAsTabSeparatedValues)
{
    CliRun r = Run("catalog tables fake KQTDEMO 'CUST%' --tsv");
    EXPECT_EQ(r.Exit, 0) << r.Output;
    EXPECT_EQ(r.Output,
              "CREATOR\tNAME\tTYPE\n"
              "KQTDEMO\tCUSTOMER\tTABLE\n"
              "KQTDEMO\tCUST_CITY\tVIEW\n"
              "KQTDEMO\tCUST\tALIAS\n");
}

TEST_F(CssCliTest, TablesInColumnsForPeople)
{
    CliRun r = Run("catalog tables FAKE SALES");
    EXPECT_EQ(r.Exit, 0) << r.Output;
    EXPECT_EQ(r.Output.substr(0, r.Output.find('\n')),
              "CREATOR                         NAME                            TYPE");
    EXPECT_NE(r.Output.find("SALES                           REGION                          TABLE\n"),
              std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("SALES                           ORD_SYN                         SYNONYM\n"),
              std::string::npos) << r.Output;
}

TEST_F(CssCliTest, AnUnknownAliasFailsWithTheReason)
{
    CliRun r = Run("catalog tables NOSUCH");
    EXPECT_EQ(r.Exit, 1);
    EXPECT_EQ(r.Output, "vym: there is no DB alias NOSUCH in the directory\n");
    r = Run("catalog keys NOSUCH KQTDEMO.ORDERS");
    EXPECT_EQ(r.Exit, 1);
    EXPECT_EQ(r.Output, "vym: there is no DB alias NOSUCH in the directory\n");
}

TEST_F(CssCliTest, ColumnsShowTypesLengthsAndKeyPositions)
{
    CliRun r = Run("catalog columns fake KQTDEMO.ORDERS --tsv");
    EXPECT_EQ(r.Exit, 0) << r.Output;
    EXPECT_EQ(r.Output,
              "NO\tNAME\tTYPE\tNATIVE\tLENGTH\tPRECISION\tSCALE\tNULLABLE\tKEYSEQ\n"
              "1\tORDER_ID\tNUMERIC\t4\t4\t0\t0\tNO\t1\n"
              "2\tCUST_ID\tNUMERIC\t4\t4\t0\t0\tNO\t\n"
              "3\tAMOUNT\tNUMERIC\t3\t11\t9\t2\tYES\t\n"
              "4\tNOTES\tLOB\t-1\t65536\t0\t0\tYES\t\n");
}

TEST_F(CssCliTest, KeysInKeyOrderWithTheirName)
{
    CliRun r = Run("catalog keys FAKE LAB.DOCS --tsv");
    EXPECT_EQ(r.Exit, 0) << r.Output;
    EXPECT_EQ(r.Output, "KEYSEQ\tCOLUMN\tKEYNAME\tSOURCE\n1\tC\t\tDBMS\n2\tA\t\tDBMS\n");
    r = Run("catalog keys FAKE LAB.NOKEY");
    EXPECT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("(no primary key)"), std::string::npos) << r.Output;
}

TEST_F(CssCliTest, IndexesWithUniquenessAndColumnOrder)
{
    CliRun r = Run("catalog indexes FAKE KQTDEMO.CUSTOMER --tsv");
    EXPECT_EQ(r.Exit, 0) << r.Output;
    EXPECT_EQ(r.Output, "NAME\tUNIQUE\tCOLUMNS\nPK_CUSTOMER\tYES\tCUST_ID ASC\nIX_CITY\tNO\tCITY ASC,NAME DESC\n");
    r = Run("catalog indexes FAKE KQTDEMO.CUSTOMER");
    EXPECT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("IX_CITY                         NO      CITY ASC,NAME DESC\n"), std::string::npos)
        << r.Output;
}

TEST_F(CssCliTest, AnUnknownTableFailsWithTheReason)
{
    CliRun r = Run("catalog columns FAKE KQTDEMO.NOSUCH");
    EXPECT_EQ(r.Exit, 1);
    EXPECT_NE(r.Output.find("KQTDEMO.NOSUCH cannot be found in FAKE: code 7003"), std::string::npos) << r.Output;
}

// Relationships defined in the directory between the fake catalog's tables.
TEST_F(CssCliTest, RelsOfATableWithTheirKeys)
{
    auto* dss = static_cast<DSS_PubFunc*>(VymCompVector(KQT_COMP_DSS));
    ASSERT_EQ(PutDirRel(dss, {'P', "FAKE", "KQTDEMO", "ORDERS", "FAKE", "KQTDEMO", "CUSTOMER", "DIR_ORD_CUST"}), 0);
    ASSERT_EQ(PutDirRel(dss, {'P', "FAKE", "SALES", "REGION", "FAKE", "KQTDEMO", "CUSTOMER", "DIR_REG_CUST",
                              {"NAME"}, {"NAME"}}),
              0);
    CliRun r = Run("catalog rels fake KQTDEMO.CUSTOMER --tsv");
    EXPECT_EQ(r.Exit, 0) << r.Output;
    EXPECT_EQ(r.Output,
              "RELATIONSHIP\tROLE\tOTHER\tTYPE\tDELETE_RULE\tDEPENDENT_COLUMNS\tPARENT_COLUMNS\n"
              "DIR_ORD_CUST\tparent\tFAKE.KQTDEMO.ORDERS\tP\t-\tCUST_ID\tCUST_ID\n"
              "DIR_REG_CUST\tparent\tFAKE.SALES.REGION\tP\t-\tNAME\tNAME\n");
    r = Run("catalog rels FAKE KQTDEMO.ORDERS");
    EXPECT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("DIR_ORD_CUST              dependent  FAKE.KQTDEMO.CUSTOMER"), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("CUST_ID -> CUST_ID"), std::string::npos) << r.Output;
    r = Run("catalog rels FAKE CUSTOMER");
    EXPECT_EQ(r.Exit, 1);
    EXPECT_NE(r.Output.find("name the table as CREATOR.NAME"), std::string::npos) << r.Output;
}

// Every numeric option's range is checked by one rule: a value that is not
// a number of the option's kind in its range is of the wrong type (104),
// said with the range as the option takes it; a command that lacks its
// output file lacks a required argument (106).
TEST_F(CssCliTest, NumericOptionsAndMissingArgumentsExitAsTheTableSays)
{
    const struct {
        const char* Args;
        int Exit;
        const char* Says;
    } cases[] = {
        {"apply F A --commit-every -1", 104, "--commit-every: -1 is out of range: 0 to 2147483647\n"},
        {"apply F A --error-limit -7", 104, "--error-limit: -7 is out of range: 0 to 2147483647\n"},
        {"apply F A --error-limit abc", 104, "--error-limit: abc is not a whole number: 0 to 2147483647\n"},
        {"apply F A --commit-every 1.5", 104, "--commit-every: 1.5 is not a whole number: 0 to 2147483647\n"},
        {"catalog namecheck FAKE KQTDEMO.X --type 300", 104, "--type: 300 is out of range: 0 to 255\n"},
        {"catalog namecheck FAKE KQTDEMO.X --type x", 104, "--type: x is not a whole number: 0 to 255\n"},
        {"file read a b --chunk-size -5", 104, "--chunk-size: -5 is out of range: 0 to 2147483647\n"},
        {"file write a b --segmented --segment-size 1", 104,
         "--segment-size: 1 is out of range: 16384 to 9223372036854775807\n"},
        {"file write a b --segmented --segment-size 0", 104,
         "--segment-size: 0 is out of range: 16384 to 9223372036854775807\n"},
        {"file write a b --segmented --segment-size -1", 104,
         "--segment-size: -1 is out of range: 16384 to 9223372036854775807\n"},
        {"file write a b --segmented --segment-size 16383", 104, "16383 is out of range: 16384 to 9223372036854775807\n"},
        {"extract FAKE KQTDEMO.ORDERS", 106, "vym: extract needs at least one table and the output file\n"},
        {"extract FAKE KQTDEMO.ORDERS out.xf --compress", 107, "vym: --compress needs --segmented\n"},
    };
    for (const auto& c : cases) {
        CliRun r = Run(c.Args);
        EXPECT_EQ(r.Exit, c.Exit) << c.Args << "\n" << r.Output;
        EXPECT_NE(r.Output.find(c.Says), std::string::npos) << c.Args << "\n" << r.Output;
        EXPECT_EQ(r.Output.find("0.000000"), std::string::npos) << c.Args << "\n" << r.Output;
    }
    // The smallest segment size is taken.
    const std::string in = home_ + "/in.bin";
    FILE* f = std::fopen(in.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const std::string block(40000, 'x');
    std::fwrite(block.data(), 1, block.size(), f);
    std::fclose(f);
    CliRun r = Run("file write '" + in + "' '" + home_ + "/seg.xf' --segmented --segment-size 16384");
    EXPECT_EQ(r.Exit, 0) << r.Output;
}

}  // namespace
