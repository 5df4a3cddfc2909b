// `vym catalog deps` end to end: the host program on a home whose directory
// holds DB aliases served by the fake driver and its compiled-in
// dependencies.
#include "clifix.h"
#include "cssdep.h"
#include "cssfix.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Runs the dependency command against a fake catalog and compares its exit code and printed text,
// in full or by fragments. The fixture stores two aliases, and its helper puts the subcommand in
// front of the arguments each test passes. The first test instead calls the function table entries
// directly, so it sets up the aliases and frees the result memory itself. The other tests share
// one set of sample objects, so a dependency added to ORDERS, BILL or STEP_A changes several exact
// listings at once.
class CssDepCliTest : public CssCliBase {
protected:
    void SetUp() override
    {
        CssCliBase::SetUp();
        // FAKE answers the dependency queries; ODBCFAKE differs in its DBMS type and serves the
        // refusal checked in WhatCannotBeAnsweredIsSaid.
        PutAliases({AliasRec("FAKE"), AliasRec("ODBCFAKE", DBMS_ODBC)});
    }
    CliRun Run(const std::string& args) { return vym_.Run("catalog deps " + args); }
};

// Entries 288 to 300 reach the dependency queries.
TEST_F(CssDepCliTest, TheDependencyEntriesAreTheQueries)
{
    // The null check must be an ASSERT, since the next line calls through the pointer. A null
    // request has to fail in the return value and in the error data alike, with the parameter
    // named.
    for (auto q : {css->pCSSTableDepViews, css->pCSSObjDepends, css->pCSSObjRefers, css->pCSSTblsRelTrig}) {
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q(nullptr), CSSERR_INVALID_PARM);
        EXPECT_EQ(Edata().AuxCode, CSSERR_INVALID_PARM);
        EXPECT_STREQ(Edata().Token2, "ReqBlk");
    }
    s_CSSDep_Name obj{"KQTDEMO", "BILL", CSS_DEP_PROCEDURE, 0, nullptr, nullptr};
    s_CSS_DepReq r{};
    r.pDBAliasName = "FAKE";
    r.pRefObject = &obj;
    // The request names FAKE, so the aliases are initialised before the query is made.
    ASSERT_EQ(css->pCSSInitAllDBAlias(), 0);
    ASSERT_EQ(css->pCSSObjRefers(&r), 0);
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.ResultCnt, 2);
    // The results belong to the caller and are released through their memory handle, after the
    // last read of the request.
    static_cast<RDB_PubFunc*>(VymCompVector(KQT_COMP_RDB))->RDBFreeMem(r.hRDBMem);
}

TEST_F(CssDepCliTest, WhatAnObjectRequiresAndWhatRefersToIt)
{
    // The alias is given in lower case on purpose: it must still find FAKE. One level stops at the
    // direct referrers, so BILL is listed without its requirement on TAX, and ORDER_CUST without
    // the one on CUSTOMER.
    CliRun r = Run("fake KQTDEMO.ORDERS --levels 1 --tsv");
    EXPECT_EQ(r.Exit, 0) << r.Output;
    // Each row has nine fields. An object row fills the first four and leaves the rest empty; a
    // requires row has the dependent object in fields 2 to 4 and the required one in 6 to 8. The
    // whole text is compared, so row order counts too.
    EXPECT_EQ(r.Output,
              "KIND\tOWNER\tNAME\tTYPE\tSTATUS\tREQ_OWNER\tREQ_NAME\tREQ_TYPE\tMODE\n"
              "object\tKQTDEMO\tORDERS\ttable\t\t\t\t\t\n"
              "object\tKQTDEMO\tBILL\tprocedure\t\t\t\t\t\n"
              "requires\tKQTDEMO\tBILL\tprocedure\t\tKQTDEMO\tORDERS\ttable\t1\n"
              "object\tPUBLIC\tORDERS\tsynonym\t\t\t\t\t\n"
              "requires\tPUBLIC\tORDERS\tsynonym\t\tKQTDEMO\tORDERS\ttable\t1\n"
              "object\tKQTDEMO\tORD_AUDIT\ttrigger\t\t\t\t\t\n"
              "requires\tKQTDEMO\tORD_AUDIT\ttrigger\t\tKQTDEMO\tORDERS\ttable\t1\n"
              "object\tKQTDEMO\tORDER_CUST\tview\t\t\t\t\t\n"
              "requires\tKQTDEMO\tORDER_CUST\tview\t\tKQTDEMO\tORDERS\ttable\t1\n");
    // Requirements only, of chosen types, in columns.
    r = Run("FAKE KQTDEMO.BILLING:package --requires --types procedure,instance,function");
    EXPECT_EQ(r.Exit, 0) << r.Output;
    // KQTDEMO.TAX_I has 13 characters, so 27 spaces fill it to 40 and two more separate it from
    // the type.
    EXPECT_NE(r.Output.find("KQTDEMO.TAX_I" + std::string(27 + 2, ' ') + "instance"), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("  requires KQTDEMO.TAX (function), mode 1\n"), std::string::npos) << r.Output;
    // Tables are not among the chosen types, so ORDERS may show up neither as an object nor as a
    // requirement.
    EXPECT_EQ(r.Output.find("ORDERS"), std::string::npos) << r.Output;
}

TEST_F(CssDepCliTest, ExclusionsSelectionsAndCycles)
{
    // An exclusion may leave out either half of the name: "PUBLIC." matches by creator alone,
    // ".BILL:procedure" by name and type under any creator.
    CliRun r = Run("FAKE KQTDEMO.ORDERS --referrers --levels 1 --exclude PUBLIC. --exclude .BILL:procedure --tsv");
    EXPECT_EQ(r.Exit, 0) << r.Output;
    EXPECT_EQ(r.Output.find("PUBLIC"), std::string::npos) << r.Output;
    EXPECT_EQ(r.Output.find("BILL"), std::string::npos) << r.Output;
    // Shows that the two absences above do not come from an empty listing.
    EXPECT_NE(r.Output.find("ORD_AUDIT"), std::string::npos) << r.Output;
    // The cycle A -> B -> C -> A, C owned by SALES.
    r = Run("FAKE LAB.STEP_A:procedure --requires --owner LAB --tsv");
    EXPECT_EQ(r.Exit, 0) << r.Output;
    // The owner filter ends the walk at STEP_B: its requirement on the SALES member of the cycle
    // is dropped together with that object.
    EXPECT_EQ(r.Output,
              "KIND\tOWNER\tNAME\tTYPE\tSTATUS\tREQ_OWNER\tREQ_NAME\tREQ_TYPE\tMODE\n"
              "object\tLAB\tSTEP_A\tprocedure\t\t\t\t\t\n"
              "requires\tLAB\tSTEP_A\tprocedure\t\tLAB\tSTEP_B\tprocedure\t1\n"
              "object\tLAB\tSTEP_B\tprocedure\t\t\t\t\t\n");
    // The shortest cycle, an object that requires itself: the walk has to end and still report the
    // requirement.
    r = Run("FAKE LAB.RECURSE:procedure --tsv");
    EXPECT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("requires\tLAB\tRECURSE\tprocedure\t\tLAB\tRECURSE\tprocedure\t1\n"), std::string::npos)
        << r.Output;
}

// Both directions (the default) are each dependency once, each followed in
// its own direction: a view's tables are not climbed back up to the other
// objects that use them.
TEST_F(CssDepCliTest, BothDirectionsListEachDependencyOnceInItsOwnDirection)
{
    const std::string view = "object\tKQTDEMO\tORDER_CUST\tview\t\t\t\t\t\n"
                             "requires\tKQTDEMO\tORDER_CUST\tview\t\tKQTDEMO\tORDERS\ttable\t1\n"
                             "requires\tKQTDEMO\tORDER_CUST\tview\t\tKQTDEMO\tCUSTOMER\ttable\t1\n";
    CliRun r = Run("FAKE KQTDEMO.ORDER_CUST:view --tsv");
    EXPECT_EQ(r.Exit, 0) << r.Output;
    // The two tables come as bare object rows, CUSTOMER before ORDERS, although the view's
    // requirements list ORDERS first.
    EXPECT_EQ(r.Output, "KIND\tOWNER\tNAME\tTYPE\tSTATUS\tREQ_OWNER\tREQ_NAME\tREQ_TYPE\tMODE\n" + view +
                            "object\tKQTDEMO\tCUSTOMER\ttable\t\t\t\t\t\n"
                            "object\tKQTDEMO\tORDERS\ttable\t\t\t\t\t\n");
    // A cycle met from both sides, and a table with what refers to it: each
    // requirement once.
    for (const char* args : {"FAKE LAB.STEP_A:procedure --tsv", "FAKE KQTDEMO.ORDERS --tsv",
                             "FAKE KQTDEMO.ORDERS KQTDEMO.ORDER_CUST:view --among --tsv"}) {
        r = Run(args);
        EXPECT_EQ(r.Exit, 0) << args << "\n" << r.Output;
        std::vector<std::string> lines;
        // Cuts the output at each newline; text after the last newline would not be collected.
        for (size_t at = 0, nl; (nl = r.Output.find('\n', at)) != std::string::npos; at = nl + 1)
            lines.push_back(r.Output.substr(at, nl - at));
        // adjacent_find compares neighbours only, so equal lines must first be brought together by
        // sorting. Object rows are covered as well as requirements.
        std::sort(lines.begin(), lines.end());
        EXPECT_EQ(std::adjacent_find(lines.begin(), lines.end()), lines.end()) << args << "\n" << r.Output;
    }
    r = Run("FAKE KQTDEMO.ORDERS --tsv");
    // Reaching CUST_CITY would take a turn: up from ORDERS to ORDER_CUST, down to CUSTOMER, then
    // up again.
    EXPECT_EQ(r.Output.find("CUST_CITY"), std::string::npos) << r.Output;   // a view on CUSTOMER only
    EXPECT_NE(r.Output.find("requires\tKQTDEMO\tORDER_CUST\tview\t\tKQTDEMO\tORDERS\ttable\t1\n"), std::string::npos)
        << r.Output;
}

TEST_F(CssDepCliTest, ViewsRefersAndTriggerTables)
{
    CliRun r = Run("FAKE KQTDEMO.CUSTOMER SALES.REGION --views --partial --tsv");
    EXPECT_EQ(r.Exit, 0) << r.Output;
    // CUSTOMER and REGION are asked for. CUST_CITY uses CUSTOMER alone, so it covers only some of
    // them; ORDER_CUST uses CUSTOMER but also ORDERS, which was not named; CUST_REGION has an
    // empty status because neither note applies.
    EXPECT_NE(r.Output.find("object\tKQTDEMO\tCUST_CITY\tview\tpartial: only some of the tables\t"), std::string::npos)
        << r.Output;
    EXPECT_NE(r.Output.find("object\tKQTDEMO\tORDER_CUST\tview\tpartial: also other tables\t"), std::string::npos)
        << r.Output;
    EXPECT_NE(r.Output.find("object\tSALES\tCUST_REGION\tview\t\t"), std::string::npos) << r.Output;
    r = Run("FAKE KQTDEMO.BILL:procedure --refers --tsv");
    EXPECT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("requires\tKQTDEMO\tBILL\tprocedure\t\tKQTDEMO\tTAX\tfunction\t1\n"), std::string::npos)
        << r.Output;
    r = Run("FAKE KQTDEMO.ORDERS --trigger-tables --tsv");
    EXPECT_EQ(r.Exit, 0) << r.Output;
    // A table can be listed just to say that it has no dependency; the STATUS field carries that.
    EXPECT_NE(r.Output.find("object\tSALES\tREGION\ttable\tno dependency\t"), std::string::npos) << r.Output;
}

TEST_F(CssDepCliTest, WhatCannotBeAnsweredIsSaid)
{
    CliRun r = Run("ODBCFAKE KQTDEMO.ORDERS");
    EXPECT_EQ(r.Exit, 1);
    // Comparing the whole output also proves that no header row is printed before the refusal.
    EXPECT_EQ(r.Output, "vym: ODBCFAKE gives no dependencies: its catalog driver has no dependency service (ODBC "
                        "aliases have none)\n");
    // A table the catalog does not hold is missing (7003); one it holds
    // without dependencies is said so.
    for (const char* refers : {"", " --refers"}) {
        r = Run(std::string("FAKE KQTDEMO.NOSUCH") + refers);
        EXPECT_EQ(r.Exit, 1) << r.Output;
        EXPECT_NE(r.Output.find("vym: KQTDEMO.NOSUCH cannot be found in FAKE: code 7003"), std::string::npos)
            << r.Output;
    }
    // Said instead of an empty table, not before one.
    for (const char* refers : {"", " --refers", " --tsv"}) {
        r = Run(std::string("FAKE LAB.DOCS") + refers);
        // Having no dependencies is a valid answer, hence exit code 0, unlike the missing table
        // above. Even with --tsv the sentence replaces the header.
        EXPECT_EQ(r.Exit, 0) << r.Output;
        EXPECT_EQ(r.Output, "vym: LAB.DOCS (table) has no dependencies in the catalog\n") << refers;
    }
    r = Run("FAKE KQTDEMO.ORDERS:index");
    EXPECT_EQ(r.Exit, 1);
    EXPECT_NE(r.Output.find("unknown object type index"), std::string::npos) << r.Output;
    // A name without a creator is refused with the expected form, not looked up under some default
    // creator.
    r = Run("FAKE ORDERS");
    EXPECT_EQ(r.Exit, 1);
    EXPECT_NE(r.Output.find("name the object as CREATOR.NAME[:TYPE]"), std::string::npos) << r.Output;
    r = Run("FAKE KQTDEMO.ORDERS KQTDEMO.BILL --refers");
    EXPECT_EQ(r.Exit, 1);
    EXPECT_NE(r.Output.find("--refers takes one object"), std::string::npos) << r.Output;
    r = Run("NOSUCH KQTDEMO.ORDERS");
    EXPECT_EQ(r.Exit, 1);
    EXPECT_EQ(r.Output, "vym: there is no DB alias NOSUCH in the directory\n");
    // A creator of 65 characters must be rejected with a message, not cut short and searched for.
    r = Run("FAKE " + std::string(65, 'C') + ".T");
    EXPECT_EQ(r.Exit, 1);
    EXPECT_NE(r.Output.find("is too long"), std::string::npos) << r.Output;
}

}  // namespace
