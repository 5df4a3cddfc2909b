// `vym catalog reldef add|remove`, `fks`, `rels`, `related` and `merge` end
// to end against the fake driver: definitions stored, listed, followed and
// removed again.
#include "clifix.h"
#include "relfix.h"

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Drives the relationship commands of `vym catalog` as a user would: a test passes a command line
// to Run and checks the exit status and the printed text. Commands of one test share what earlier
// ones stored in the directory, so their order matters: a definition must be added before it can
// be listed, refused as a duplicate or removed. CssRelCliTest starts with the alias FAKE alone,
// and CssRelGraphCliTest adds a second alias and a small graph of relationships to it.
// CssMvsRelCliTest stands apart with aliases of its own. Tests that need the sample tables run
// `demo` first and then work on the alias ORDERS.
class CssRelCliTest : public CssCliBase {
protected:
    void SetUp() override
    {
        CssCliBase::SetUp();
        PutAliases({AliasRec("FAKE")});
    }
};

TEST_F(CssRelCliTest, DefineListAndRemoveARelationship)
{
    // The alias is typed in lower case here, while the confirmation and the listing below name it
    // FAKE.
    CliRun r = Run("catalog reldef add fake KQTDEMO.ORDERS KQTDEMO.CUSTOMER ORD_CUST --dep-cols CUST_ID "
                   "--par-cols CUST_ID --description 'orders of a customer'");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_EQ(r.Output, "relationship ORD_CUST defined (P): FAKE.KQTDEMO.ORDERS -> FAKE.KQTDEMO.CUSTOMER\n");
    // With --generic the creators SALES and X are not kept: the listing below shows * in their
    // place.
    r = Run("catalog reldef add FAKE SALES.REGION X.CUSTOMER GEN_RC --generic --dep-cols NAME --par-cols NAME");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    r = Run("catalog fks FAKE --tsv");
    EXPECT_EQ(r.Exit, 0) << r.Output;
    // The whole text is compared, so the row order counts too: GEN_RC comes before ORD_CUST
    // although it was defined after it. A relationship without a description still has its empty
    // last cell, hence the tab before the line end.
    EXPECT_EQ(r.Output,
              "RELATIONSHIP\tDEPENDENT\tPARENT\tTYPE\tDESCRIPTION\n"
              "GEN_RC\tFAKE.*.REGION\tFAKE.*.CUSTOMER\tG\t\n"
              "ORD_CUST\tFAKE.KQTDEMO.ORDERS\tFAKE.KQTDEMO.CUSTOMER\tP\torders of a customer\n");
    // The same dependent table and name as the first definition, now without a description: a
    // second add is refused and does not overwrite the first.
    r = Run("catalog reldef add FAKE KQTDEMO.ORDERS KQTDEMO.CUSTOMER ORD_CUST --dep-cols CUST_ID --par-cols CUST_ID");
    EXPECT_EQ(r.Exit, 1);
    EXPECT_NE(r.Output.find("it is defined already"), std::string::npos) << r.Output;
    r = Run("catalog reldef remove FAKE KQTDEMO.ORDERS ORD_CUST");
    EXPECT_EQ(r.Exit, 0) << r.Output;
    // GEN_RC is still defined at this point, but its dependent creator is *, and a listing for the
    // creator KQTDEMO leaves it out. The header alone therefore shows that ORD_CUST is gone.
    r = Run("catalog fks FAKE KQTDEMO % % --source dir --tsv");
    EXPECT_EQ(r.Output, "RELATIONSHIP\tDEPENDENT\tPARENT\tTYPE\tDESCRIPTION\n");
    // Removing a definition that does not exist is an error with exit 1, not a silent success.
    r = Run("catalog reldef remove FAKE KQTDEMO.ORDERS ORD_CUST");
    EXPECT_EQ(r.Exit, 1);
    EXPECT_NE(r.Output.find("it is not defined"), std::string::npos) << r.Output;
}

// On SQLite, which matches names in any case, a table's relationships are
// the same however its name is spelt, each row placed by the tables its
// relationship joins; the merge and the --among lookup of one pair agree.
TEST_F(CssRelCliTest, RelationshipsOfATableSpeltInAnyCase)
{
    // SetUp stores FAKE alone; the alias ORDERS and its tables, used from here on, come from this
    // command.
    ASSERT_EQ(Run("demo").Exit, 0);
    // The ODBC catalog driver reads no relationships of the demo's data source: those
    // listed are the directory's, which standard error says first.
    const std::string dirOnly = "vym: the ODBC catalog driver does not read the foreign keys that the data source "
                                "of ORDERS declares (code 7005): the relationships defined with reldef are listed\n";
    // The notice from standard error is part of the compared text and stands before the table. The
    // creator is empty, so a table is written ORDERS..customers. In the first row orders is the
    // parent of order_lines, in the second it depends on customers.
    const std::string rows = dirOnly + "RELATIONSHIP\tROLE\tOTHER\tTYPE\tDELETE_RULE\tDEPENDENT_COLUMNS\tPARENT_COLUMNS\n"
                             "FK_LINE_ORDER\tparent\tORDERS..order_lines\tP\t-\torder_id\torder_id\n"
                             "FK_ORDER_CUST\tdependent\tORDERS..customers\tP\t-\tcust_id\tcust_id\n";
    // The three spellings must give identical text, with the other table named as the catalog
    // spells it.
    for (const char* name : {".orders", ".ORDERS", ".Orders"})
        Expect(std::string("catalog rels ORDERS ") + name + " --tsv", 0, rows);
    // Here the dependent table appears as it was typed, ORDERS..ORDERS, where `rels` above prints
    // the catalog's spelling.
    ExpectHas("catalog merge ORDERS .ORDERS .Customers --tsv", 0, "FK_ORDER_CUST\tORDERS..ORDERS\tP\n");
    Expect("catalog related ORDERS .Customers --among .ORDERS --tsv", 0,
           dirOnly + "TABLE\tRELATED\tERROR\nORDERS..ORDERS\tYES\t0\n");
}

// A definition is checked against the catalog before it is stored: each
// refusal names what is wrong and stores nothing; key columns are stored as
// the catalog spells them.
TEST_F(CssRelCliTest, ADefinitionIsCheckedBeforeItIsStored)
{
    ASSERT_EQ(Run("demo").Exit, 0);
    // Args follows "catalog reldef add ORDERS "; Said is a fragment of the refusal. The cases all
    // use the name R1, so one listing of R1 after the loop shows whether one of them was stored.
    struct Case {
        const char* Args;
        const char* Said;
    } const cases[] = {
        {".orders .customers R1 --dep-cols nope --par-cols cust_id", "the dependent table .orders has no column nope"},
        {".orders .customers R1 --dep-cols cust_id --par-cols nope", "the parent table .customers has no column nope"},
        {".orders .nosuch R1 --dep-cols cust_id --par-cols cust_id", "the parent table .nosuch cannot be found in ORDERS"},
        {".nosuch .customers R1 --dep-cols cust_id --par-cols cust_id", "the dependent table .nosuch cannot be found"},
        {".orders .customers R1 --dep-cols cust_id --par-cols name", "cust_id (numeric) cannot refer to name (character)"},
        {".orders .customers R1 --dep-cols cust_id,CUST_ID --par-cols cust_id,name",
         "the column CUST_ID is named twice in --dep-cols"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Args);
        ExpectHas(std::string("catalog reldef add ORDERS ") + c.Args, 1, c.Said);
    }
    ExpectHas("catalog fks ORDERS % % R1 --source dir --tsv", 0, "RELATIONSHIP\tDEPENDENT\tPARENT\tTYPE\tDESCRIPTION\n");
    // The check above finds the header, which would be there with rows below it as well; looking
    // for a cell R1 is what proves that nothing was stored.
    EXPECT_EQ(Run("catalog fks ORDERS % % R1 --source dir --tsv").Output.find("R1\t"), std::string::npos);
    // Tables and columns are typed in another case than the catalog's. The definition is accepted,
    // and its columns must come back as cust_id.
    ASSERT_EQ(Run("catalog reldef add ORDERS .ORDERS .Customers R1 --dep-cols CUST_ID --par-cols Cust_Id").Exit, 0);
    CliRun r = Run("catalog rels ORDERS .orders --tsv");
    const size_t at = r.Output.find("R1\tdependent\tORDERS..");
    ASSERT_NE(at, std::string::npos) << r.Output;
    // From the match, the tabs after R1 and dependent are at offsets 2 and 12, so a search from
    // offset 16, inside ORDERS, finds the tab that ends the OTHER cell. The 21 characters from
    // there are the rest of the row: type, delete rule, both column lists and the line end.
    EXPECT_EQ(r.Output.substr(r.Output.find('\t', at + 16), 21), "\tP\t-\tcust_id\tcust_id\n") << r.Output;
}

// A name that a relationship of the dependent table in the DBMS catalog has
// is refused (the definition would stand beside it under one name).
TEST_F(CssRelCliTest, ANameOfADbmsRelationshipOfTheTableIsRefused)
{
    ASSERT_EQ(Run("demo").Exit, 0);
    const std::string out = home_ + "/ifx.sqlite";
    // A copy of the demo's tables in the form of an Informix catalog, so that the relationships
    // are declared by the DBMS (type D) and not by the directory.
    ASSERT_EQ(Run("fixture mirror --dbms informix --release 9.21 --creator informix '" + home_ +
                  "/orderentry.sqlite' '" + out + "'").Exit, 0);
    ASSERT_EQ(Run("alias add IFX --dbms informix --release 9.21 --fixture '" + out + "'").Exit, 0);
    CliRun r = Run("catalog rels IFX informix.orders --tsv");
    const size_t at = r.Output.find("\tdependent\tIFX.informix.customers\tD");
    ASSERT_NE(at, std::string::npos) << r.Output;
    // The name is read from the listing instead of being written into the test. It runs from just
    // after the preceding line end up to the tab at `at`: with the line end at 100 and `at` at 112
    // it starts at 101 and is 11 characters long.
    const std::string name = r.Output.substr(r.Output.rfind('\n', at) + 1, at - r.Output.rfind('\n', at) - 1);
    ExpectHas("catalog reldef add IFX informix.orders informix.customers " + name + " --dep-cols cust_id --par-cols cust_id",
              1, name + " is a relationship of informix.orders in the DBMS catalog already");
    // The same tables and columns under another name are accepted, so it is the name that was
    // refused and not a second relationship between the pair.
    ExpectHas("catalog reldef add IFX informix.orders informix.customers MINE --dep-cols cust_id --par-cols cust_id", 0,
              "relationship MINE defined");
}

TEST_F(CssRelCliTest, BadArgumentsAreSaid)
{
    // Said is a fragment of the message, so the words around it may change without breaking the
    // test.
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

// SALES.REGION -> KQTDEMO.ORDERS -> KQTDEMO.CUSTOMER, CUSTOMER with itself,
// FAKE2's ORDERS -> FAKE's CUSTOMER, and the generic *.NOKEY -> *.DOCS.
class CssRelGraphCliTest : public CssRelCliTest {
protected:
    void SetUp() override
    {
        // The base stores the alias FAKE, which the definitions below need.
        CssRelCliTest::SetUp();
        auto* dss = static_cast<DSS_PubFunc*>(VymCompVector(KQT_COMP_DSS));
        DSS_DBAliasRec rec = AliasRec("FAKE2");
        ASSERT_EQ(dss->DSSPutDBAlias(&rec), 0);
        // Stored through the directory interface because its two ends lie in different aliases,
        // while the `reldef add` commands below name one alias for both tables.
        ASSERT_EQ(PutDirRel(dss, {'P', "FAKE2", "KQTDEMO", "ORDERS", "FAKE", "KQTDEMO", "CUSTOMER", "X_ORD_CUST"}), 0);
        for (const char* args : {
                 "catalog reldef add FAKE SALES.REGION KQTDEMO.ORDERS DIR_REG_ORD --dep-cols CUST_ID --par-cols CUST_ID",
                 "catalog reldef add FAKE KQTDEMO.ORDERS KQTDEMO.CUSTOMER DIR_ORD_CUST --dep-cols CUST_ID "
                 "--par-cols CUST_ID",
                 "catalog reldef add FAKE KQTDEMO.CUSTOMER KQTDEMO.CUSTOMER DIR_CUST_SELF --dep-cols CUST_ID "
                 "--par-cols CUST_ID",
                 "catalog reldef add FAKE LAB.NOKEY LAB.DOCS GEN_NK_DOC --generic --dep-cols CODE --par-cols A",
             }) {
            CliRun r = Run(args);
            // A failed definition ends SetUp, and the test body is then not run on half a graph.
            // The message carries the command, since the loop runs several from one place.
            ASSERT_EQ(r.Exit, 0) << args << "\n" << r.Output;
        }
    }
};

TEST_F(CssRelGraphCliTest, RelsOfOneTableAndTransitively)
{
    // ROLE is what the queried table is in the relationship, and OTHER is the table at the far
    // end. With --all there is no single table to take a role from, so both ends are printed as
    // DEPENDENT and PARENT.
    struct Case {
        const char* Args;
        std::string Output;
    } const cases[] = {
        // Other aliases' relationships too, each seen from the table.
        {"rels FAKE KQTDEMO.CUSTOMER --tsv",
         "RELATIONSHIP\tROLE\tOTHER\tTYPE\tDELETE_RULE\tDEPENDENT_COLUMNS\tPARENT_COLUMNS\n"
         "DIR_CUST_SELF\tself\tFAKE.KQTDEMO.CUSTOMER\tP\t-\tCUST_ID\tCUST_ID\n"
         "DIR_ORD_CUST\tparent\tFAKE.KQTDEMO.ORDERS\tP\t-\tCUST_ID\tCUST_ID\n"
         "X_ORD_CUST\tparent\tFAKE2.KQTDEMO.ORDERS\tP\t-\tCUST_ID\tCUST_ID\n"},
        // Breadth first from REGION: its parent ORDERS, then ORDERS' other relationships, then CUSTOMER's.
        {"rels FAKE SALES.REGION --all --tsv",
         "RELATIONSHIP\tDEPENDENT\tPARENT\tTYPE\tDELETE_RULE\tDEPENDENT_COLUMNS\tPARENT_COLUMNS\n"
         "DIR_REG_ORD\tFAKE.SALES.REGION\tFAKE.KQTDEMO.ORDERS\tP\t-\tCUST_ID\tCUST_ID\n"
         "DIR_ORD_CUST\tFAKE.KQTDEMO.ORDERS\tFAKE.KQTDEMO.CUSTOMER\tP\t-\tCUST_ID\tCUST_ID\n"
         "DIR_CUST_SELF\tFAKE.KQTDEMO.CUSTOMER\tFAKE.KQTDEMO.CUSTOMER\tP\t-\tCUST_ID\tCUST_ID\n"
         "X_ORD_CUST\tFAKE2.KQTDEMO.ORDERS\tFAKE.KQTDEMO.CUSTOMER\tP\t-\tCUST_ID\tCUST_ID\n"},
        {"rels FAKE SALES.REGION --tsv",
         "RELATIONSHIP\tROLE\tOTHER\tTYPE\tDELETE_RULE\tDEPENDENT_COLUMNS\tPARENT_COLUMNS\n"
         "DIR_REG_ORD\tdependent\tFAKE.KQTDEMO.ORDERS\tP\t-\tCUST_ID\tCUST_ID\n"},
        // A generic relationship names the creator it was applied to.
        {"rels FAKE LAB.NOKEY --tsv",
         "RELATIONSHIP\tROLE\tOTHER\tTYPE\tDELETE_RULE\tDEPENDENT_COLUMNS\tPARENT_COLUMNS\n"
         "GEN_NK_DOC\tdependent\tFAKE.LAB.DOCS\tG\t-\tCODE\tA\n"},
        {"rels FAKE KQTDEMO.CUSTOMER --source dbms --tsv",
         "RELATIONSHIP\tROLE\tOTHER\tTYPE\tDELETE_RULE\tDEPENDENT_COLUMNS\tPARENT_COLUMNS\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Args);
        CliRun r = Run(std::string("catalog ") + c.Args);
        EXPECT_EQ(r.Exit, 0) << r.Output;
        // Comparing the whole text fixes the order of the walk and shows that DIR_CUST_SELF, which
        // has CUSTOMER at both ends, is listed once.
        EXPECT_EQ(r.Output, c.Output);
    }
}

TEST_F(CssRelGraphCliTest, RelatedTables)
{
    // Tables are told apart by alias as well: FAKE2's ORDERS is a child of CUSTOMER but plays no
    // part in the answers for FAKE's ORDERS.
    struct Case {
        const char* Args;
        std::string Output;
    } const cases[] = {
        {"related FAKE KQTDEMO.ORDERS --tsv", "ROLE\tTABLE\nparent\tFAKE.KQTDEMO.CUSTOMER\nchild\tFAKE.SALES.REGION\n"},
        {"related FAKE KQTDEMO.ORDERS --parents --tsv", "ROLE\tTABLE\nparent\tFAKE.KQTDEMO.CUSTOMER\n"},
        {"related FAKE KQTDEMO.ORDERS --exclude KQTDEMO.CUSTOMER --tsv", "ROLE\tTABLE\nchild\tFAKE.SALES.REGION\n"},
        // A view excludes its base table.
        {"related FAKE KQTDEMO.ORDERS --exclude KQTDEMO.CUST_CITY --tsv", "ROLE\tTABLE\nchild\tFAKE.SALES.REGION\n"},
        // The table itself only with --with-self.
        {"related FAKE KQTDEMO.CUSTOMER --children --tsv",
         "ROLE\tTABLE\nchild\tFAKE.KQTDEMO.ORDERS\nchild\tFAKE2.KQTDEMO.ORDERS\n"},
        {"related FAKE KQTDEMO.CUSTOMER --children --with-self --tsv",
         "ROLE\tTABLE\nchild\tFAKE.KQTDEMO.ORDERS\nchild\tFAKE.KQTDEMO.CUSTOMER\nchild\tFAKE2.KQTDEMO.ORDERS\n"},
        {"related FAKE KQTDEMO.ORDERS --among SALES.REGION LAB.DOCS KQTDEMO.NOSUCH KQTDEMO.CUSTOMER --tsv",
         "TABLE\tRELATED\tERROR\nFAKE.SALES.REGION\tYES\t0\nFAKE.LAB.DOCS\tNO\t0\nFAKE.KQTDEMO.NOSUCH\t?\t7003\n"
         "FAKE.KQTDEMO.CUSTOMER\tYES\t0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Args);
        CliRun r = Run(std::string("catalog ") + c.Args);
        // A table that cannot be read (NOSUCH) leaves the answer incomplete.
        EXPECT_EQ(r.Exit, c.Output.find("\t7003\n") == std::string::npos ? 0 : 1) << r.Output;
        // With --among the rows keep the order in which the tables were given, and a table that
        // could not be examined has ? instead of YES or NO.
        EXPECT_EQ(r.Output, c.Output);
    }
}

TEST_F(CssRelGraphCliTest, MergeListsEachRelationshipOnceOnItsParent)
{
    // A table that cannot be read leaves the answer incomplete (exit 1).
    CliRun r = Run("catalog merge FAKE SALES.REGION KQTDEMO.ORDERS KQTDEMO.NOSUCH KQTDEMO.CUSTOMER --keys --tsv");
    EXPECT_EQ(r.Exit, 1) << r.Output;
    // A relationship is listed under its parent. REGION is the parent of none, yet keeps a row
    // with code 0 and empty cells, which sets it apart from NOSUCH with 7003. CUSTOMER takes one
    // row for each of its two relationships. X_ORD_CUST is absent because its dependent, FAKE2's
    // ORDERS, is not in the set.
    EXPECT_EQ(r.Output,
              "PARENT\tERROR\tRELATIONSHIP\tDEPENDENT\tTYPE\tDELETE_RULE\tDEPENDENT_COLUMNS\tPARENT_COLUMNS\n"
              "FAKE.SALES.REGION\t0\t\t\t\t\t\t\n"
              "FAKE.KQTDEMO.ORDERS\t0\tDIR_REG_ORD\tFAKE.SALES.REGION\tP\t-\tCUST_ID\tCUST_ID\n"
              "FAKE.KQTDEMO.NOSUCH\t7003\t\t\t\t\t\t\n"
              "FAKE.KQTDEMO.CUSTOMER\t0\tDIR_ORD_CUST\tFAKE.KQTDEMO.ORDERS\tP\t-\tCUST_ID\tCUST_ID\n"
              "FAKE.KQTDEMO.CUSTOMER\t0\tDIR_CUST_SELF\tFAKE.KQTDEMO.CUSTOMER\tP\t-\tCUST_ID\tCUST_ID\n");
    r = Run("catalog merge FAKE KQTDEMO.ORDERS KQTDEMO.CUSTOMER --source dbms");
    EXPECT_EQ(r.Exit, 0) << r.Output;
    // The relationships that SetUp defines within FAKE between tables of this set have names
    // starting with DIR_ and live in the directory, so none may show when the DBMS alone is asked.
    EXPECT_EQ(r.Output.find("DIR_"), std::string::npos) << r.Output;
}

// The ERROR cell of each table of one set, as `merge` (second cell) or
// `related --among` (third) prints it.
std::map<std::string, std::string> ErrorCells(const std::string& tsv, int cell)
{
    std::map<std::string, std::string> out;
    std::istringstream in(tsv);
    std::string line;
    std::getline(in, line);   // header
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::istringstream row(line);
        // Empty cells between tabs are kept, so positions stay right, but an empty cell at the
        // very end of a row is not delivered, which can leave the row one cell short.
        for (std::string c; std::getline(row, c, '\t');)
            cells.push_back(c);
        // emplace keeps the first entry for a key, so a table with several rows, as CUSTOMER can
        // have in `merge`, gives the cell of its first row. A row too short for the cell yields
        // "(none)", which makes the comparison fail visibly.
        out.emplace(cells[0], cells.size() > static_cast<size_t>(cell) ? cells[cell] : "(none)");
    }
    return out;
}

// Both commands say each table's code the same way: 0 when it was examined.
TEST_F(CssRelGraphCliTest, MergeAndAmongFillTheErrorCellAlike)
{
    const std::string set = "SALES.REGION KQTDEMO.NOSUCH KQTDEMO.CUSTOMER";
    const CliRun merge = Run("catalog merge FAKE " + set + " --tsv");
    const CliRun among = Run("catalog related FAKE KQTDEMO.ORDERS --among " + set + " --tsv");
    // Being maps, the results are compared by table, whatever the order of the rows. ORDERS, the
    // table that --among relates the set to, has no row of its own.
    const std::map<std::string, std::string> want{
        {"FAKE.SALES.REGION", "0"}, {"FAKE.KQTDEMO.NOSUCH", "7003"}, {"FAKE.KQTDEMO.CUSTOMER", "0"}};
    EXPECT_EQ(ErrorCells(merge.Output, 1), want) << merge.Output;
    EXPECT_EQ(ErrorCells(among.Output, 2), want) << among.Output;
}

TEST_F(CssRelGraphCliTest, AQueryAfterRemovalSeesItGone)
{
    // DIR_ORD_CUST is the one link from FAKE's ORDERS to CUSTOMER, so the walk from REGION now
    // ends at ORDERS.
    ASSERT_EQ(Run("catalog reldef remove FAKE KQTDEMO.ORDERS DIR_ORD_CUST").Exit, 0);
    CliRun r = Run("catalog rels FAKE SALES.REGION --all --tsv");
    EXPECT_EQ(r.Exit, 0) << r.Output;
    EXPECT_EQ(r.Output.find("DIR_ORD_CUST"), std::string::npos) << r.Output;
    // The remaining relationship must still be listed; otherwise an empty answer would pass the
    // check above.
    EXPECT_NE(r.Output.find("DIR_REG_ORD"), std::string::npos) << r.Output;
}

TEST_F(CssRelGraphCliTest, BadArgumentsOfTheSetCommands)
{
    // These faults are in the arguments or in the tables they name; each case must end with exit 1
    // and a message that contains Said.
    struct Case {
        const char* Args;
        const char* Said;
    } const cases[] = {
        {"catalog rels FAKE KQTDEMO.CUSTOMER --source all", "--source is dbms, dir or both"},
        {"catalog rels FAKE KQTDEMO.NOSUCH", "KQTDEMO.NOSUCH cannot be found in FAKE"},
        {"catalog related FAKE KQTDEMO.ORDERS --parents --among SALES.REGION", "--among takes none of"},
        {"catalog related FAKE KQTDEMO.ORDERS --exclude REGION", "CREATOR.NAME"},
        {"catalog merge FAKE SALES.REGION ORDERS", "CREATOR.NAME"},
        {"catalog merge NOPE SALES.REGION", "there is no DB alias NOPE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Args);
        CliRun r = Run(c.Args);
        EXPECT_EQ(r.Exit, 1);
        EXPECT_NE(r.Output.find(c.Said), std::string::npos) << r.Output;
    }
}

// `vym catalog mvsrels import|remove`: the DB2 for MVS copy of an alias's
// relationships in the directory, and the keys read from it.
class CssMvsRelCliTest : public CssCliBase {
protected:
    void SetUp() override
    {
        CssCliBase::SetUp();
        // MVS is the alias the import works on; ODBC is there to be refused for its DBMS.
        PutAliases({AliasRec("MVS", DBMS_DB2MVS), AliasRec("ODBC", DBMS_ODBC)});
    }
};

TEST_F(CssMvsRelCliTest, ImportReadAndRemove)
{
    Expect("catalog mvsrels import mvs", 0, "MVS: 4 relationships imported\n");
    // A second import replaces the copy rather than adding to it: the removal below counts 4
    // relationships, not 8.
    Expect("catalog mvsrels import MVS", 0, "MVS: 4 relationships imported\n");
    // The keys come from the copy: the parent's primary key, the column by number.
    ExpectHas("catalog rels MVS KQTDEMO.ORDERS --tsv", 0, "FK_ORD_CUST\tdependent\tMVS.KQTDEMO.CUSTOMER\tD\tC\tCUST_ID\tCUST_ID\n");
    Expect("catalog mvsrels remove MVS", 0, "MVS: 4 relationships removed\n");
    // Unlike `reldef remove`, removing when nothing is left succeeds and reports 0.
    Expect("catalog mvsrels remove MVS", 0, "MVS: 0 relationships removed\n");
    // The alias exists but is not a DB2 for MVS one, which is a different refusal from the unknown
    // alias on the next line.
    ExpectHas("catalog mvsrels import ODBC", 1, "(NotDB2MVS)");
    ExpectHas("catalog mvsrels import NOSUCH", 1, "NOSUCH");
}

}  // namespace
