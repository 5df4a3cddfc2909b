// The Oracle driver's referential constraints: a creator's set, the key
// columns of one constraint, foreign key lists, and through the host program.
#include "orafix.h"
#include "cssrel.h"

#include <string>

namespace {

// Checks how the driver builds a creator's set of constraints and the key columns of one
// constraint from scripted rows, then reads foreign key lists from the mirror and relationships
// through the host program. Each request record carries an alias and a memory heap, and its
// results hang from it as a linked list. The procedures opened and closed are read from the shared
// log, which is reset between scenarios.
constexpr const char* kRelLink = "VADU92Z0100_CSSRELCON.VUDO0100_CSSGETRELLINK";
constexpr const char* kConDetail = "VADU92Z0100_CSSRELCON.VUDO0100_CSSGETCONDETAIL";

class OraRelTest : public OraHeapTest {
protected:
    // A row of the constraint procedure: dependent and parent creators,
    // their numbers, the constraint's name and delete rule.
    static vymprocs::Row Rel(const std::string& dep, const std::string& par, int64_t depId, int64_t parId,
                             const std::string& name, int64_t rule, int64_t enable = 1)
    {
        // 900 and 800 are the numbers of the dependent and the parent constraint, read back as
        // DepConIntId and ParConIntId. The delete rule comes last.
        return {dep, std::string("D"), name, par, std::string("P"), depId, parId, int64_t{900}, int64_t{800},
                enable, std::string("N"), std::string("I"), std::string("Y"), rule};
    }
    // Leaving num at 0 says that the creator's number is not known, so the driver has to learn it
    // from the rows.
    CSS_Cid_RelSet Set(const char* creator, int32_t num = 0)
    {
        CSS_Cid_RelSet s{};
        s.pDBA = &dba;
        s.pCIDName = creator;
        s.DBMSIntId = num;
        s.hMemHeap = heap;
        return s;
    }
};

TEST_F(OraRelTest, TheCreatorsNumberFromAParentRowAndAnEarlyEnd)
{
    vymprocs::Script("ORA", kRelLink, {},
                     {Rel("OTHER", "SHOP", 7, 5, "FK_A", 1),      // SHOP only the parent: its number is 5
                      Rel("SHOP", "SHOP", 5, 5, "SYS_C01", 2, 0),
                      Rel("SHOP", "X", 5, 9, "FK_C", 3),
                      Rel("SHOP", "X", 5, 9, "FK_D", 4),
                      Rel("NOBODY", "X", 8, 9, "FK_E", 1),        // involves neither: the set ends
                      Rel("SHOP", "SHOP", 5, 5, "FK_F", 1)});
    CSS_Cid_RelSet s = Set("SHOP");
    ASSERT_EQ(vec->pCssGetRelSet(conn, &s), 0) << td->Edata.Token1;
    // The last row names SHOP again, but it comes after the row that ends the set, so the count is
    // 4 and not 5.
    ASSERT_EQ(s.NumRels, 4);
    std::vector<const CSS_Cid_RelEnt*> e;
    for (const CSS_Cid_RelEnt* p = s.pRel; p; p = p->pNext)
        e.push_back(p);
    ASSERT_EQ(e.size(), 4u);
    // Rule 1 becomes 'C' and rule 2, in the next entry, 'N'.
    EXPECT_EQ(e[0]->DeleteRule, 'C');
    EXPECT_EQ(e[1]->DeleteRule, 'N');
    EXPECT_EQ(e[2]->DeleteRule, 0);     // rule 3
    EXPECT_EQ(e[3]->DeleteRule, 'R');   // any other
    // The name SYS_C01 marks the constraint as named by the system, and the 0 passed as its last
    // argument makes it not enabled.
    EXPECT_EQ(e[1]->SysName, 1);
    EXPECT_EQ(e[1]->Enabled, 0);
    EXPECT_EQ(e[0]->Enabled, 1);
    EXPECT_EQ(e[0]->ParConIntId, 800);
    EXPECT_EQ(e[0]->DepConIntId, 900);
    EXPECT_STREQ(e[0]->DepCIDName, "OTHER");
    EXPECT_STREQ(e[3]->RelName, "FK_D");
    // an unknown creator number is sent as -1
    bool sentMinusOne = false;
    for (const vymprocs::LogEntry& l : vymprocs::Log())
        sentMinusOne |= l.what == "open" && l.detail.find("-1") != std::string::npos;
    EXPECT_TRUE(sentMinusOne);
}

TEST_F(OraRelTest, NoneIsNotFoundAndAFaultClosesTheCursor)
{
    vymprocs::Script("ORA", kRelLink, {}, {});
    CSS_Cid_RelSet s = Set("SHOP", 5);
    EXPECT_EQ(vec->pCssGetRelSet(conn, &s), CSSERR_CACHENOTFND);
    EXPECT_STREQ(td->Edata.Token1, "DBAlias=ORA Cid=SHOP");
    vymprocs::Reset();
    // No rows are scripted after the reset, yet the answer must be the fault's own 7500 and not
    // the not-found code.
    vymprocs::InjectFault({kRelLink, 1, vymprocs::At::Fetch, 1, 7500});
    s = Set("SHOP", 5);
    EXPECT_EQ(vec->pCssGetRelSet(conn, &s), 7500);
    EXPECT_EQ(Count("close"), 1);
}

TEST_F(OraRelTest, KeyColumnsOfBothSides)
{
    // Each row gives the constraint's number, the column's number and its place in the key. Parent
    // 800 has columns 1 and 3, dependent 900 has columns 2 and 4.
    vymprocs::Script("ORA", kConDetail, {},
                     {{int64_t{800}, int64_t{1}, int64_t{1}}, {int64_t{800}, int64_t{3}, int64_t{2}},
                      {int64_t{900}, int64_t{2}, int64_t{1}}, {int64_t{900}, int64_t{4}, int64_t{2}}});
    CSS_RelConSet s{};
    s.pDBA = &dba;
    s.hMemHeap = heap;
    s.ParConIntId = 800;
    s.DepConIntId = 900;
    ASSERT_EQ(vec->pCssGetConSet(conn, &s), 0) << td->Edata.Token1;
    // NumRecs counts the rows of both sides, NumCols the columns of one: four rows make a key of
    // two columns.
    EXPECT_EQ(s.NumRecs, 4);
    EXPECT_EQ(s.NumCols, 2);
    EXPECT_EQ(s.CType, 0);
    ASSERT_NE(s.pCon, nullptr);
    // Type tells the sides apart: 0 for the entries of the parent constraint, 1 for those of the
    // dependent one, which begin at the third entry.
    EXPECT_EQ(s.pCon->Type, 0);
    EXPECT_EQ(s.pCon->pNext->ColSeq, 3);
    EXPECT_EQ(s.pCon->pNext->pNext->Type, 1);
    vymprocs::Reset();
    vymprocs::Script("ORA", kConDetail, {}, {});
    CSS_RelConSet none{};
    none.pDBA = &dba;
    none.hMemHeap = heap;
    EXPECT_EQ(vec->pCssGetConSet(conn, &none), CSSERR_CACHENOTFND);
}

TEST_F(OraRelTest, ForeignKeyListsCallTheDigitOfTheirPatterns)
{
    const struct {
        const char* Cid;
        const char* Tbl;
        const char* Rel;
        char Digit;
        int Count;
    } cases[] = {{"SHOP", "ORDERS", "%", '4', 1}, {"SHOP", "%", "%", '6', 1}, {"S%", "CUSTOMER", "%", '5', 0},
                 {"SHOP", "ORDERS", "NOPE", '0', 0}};
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.Cid) + "." + k.Tbl + "." + k.Rel);
        vymprocs::Reset();
        CSS_RLCtlRec l{};
        l.pDBA = &dba;
        l.hListHeap = heap;
        std::snprintf(l.CidName, sizeof l.CidName, "%s", k.Cid);
        std::snprintf(l.TblName, sizeof l.TblName, "%s", k.Tbl);
        std::snprintf(l.RelName, sizeof l.RelName, "%s", k.Rel);
        // Wildcards add 1 for the creator, 2 for the table and 4 for the constraint: SHOP, % and %
        // give 2 + 4 = 6, and S%, CUSTOMER and % give 1 + 4 = 5. The procedure opened must end in
        // the same digit.
        l.SelMode = static_cast<int16_t>((std::strpbrk(k.Cid, "%_") ? 1 : 0) | (std::strpbrk(k.Tbl, "%_") ? 2 : 0) |
                                         (std::strpbrk(k.Rel, "%_") ? 4 : 0));
        const int16_t rc = vec->pCssGetRelList(conn, &l);
        ASSERT_EQ(Opens().size(), 1u);
        EXPECT_EQ(Opens()[0].back(), k.Digit);
        // CUSTOMER is the parent in the one foreign key here, and the table asked for is the
        // dependent one, so it yields no entry.
        if (k.Count == 0) {
            EXPECT_EQ(rc, CSSERR_CACHENOTFND);
            continue;
        }
        ASSERT_EQ(rc, 0) << td->Edata.Token1;
        EXPECT_EQ(l.NumRecs, k.Count);
        EXPECT_STREQ(l.pFkList->DepTblName, "ORDERS");
        EXPECT_STREQ(l.pFkList->ParTblName, "CUSTOMER");
        EXPECT_STREQ(l.pFkList->DepDBAlias, "ORA");
        EXPECT_EQ(l.pFkList->Type, 'D');
    }
}

TEST_F(OraRelTest, RelationshipsThroughTheHostProgram)
{
    const std::string home = home_ + "/cli";
    CliRun r = MirrorThroughHost(home);
    ASSERT_EQ(r.Exit, 0) << r.Output;
    // This needs the mirror made just above, where the tables belong to VYM.
    r = Cli("catalog rels SHOP VYM.ORDERS");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("dependent"), std::string::npos) << r.Output;
    // The dependent column CUST must stand beside the parent column ID, which shows that the key
    // columns of both sides were paired.
    EXPECT_NE(r.Output.find("CUST -> ID"), std::string::npos) << r.Output;
}

}  // namespace
