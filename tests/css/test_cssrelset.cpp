// Relationships among table sets: CSSAllTblRels, CSSAllRelTbls, CSSRelTbls
// and CSSMergeRels over one fixture graph (CUSTOMER <- ORDERS <- REGION, a
// self reference, directory and generic relationships, a view), the FK list
// functions, and what a failed merge leaves to its caller.
#include "relfix.h"

#include <algorithm>
#include <set>

namespace {

// CUSTOMER <- ORDERS (FK_ORD_CUST) <- REGION (FK_REG_ORD); CUSTOMER with
// itself (FK_CUST_SELF); REGION -> CUSTOMER on NAME in the directory
// (DIR_REG_CUST, seen through the view CUST_CITY); generic ORDERS -> CUSTOMER
// (GEN_OC, hidden by FK_ORD_CUST) and LAB.NOKEY -> LAB.DOCS (GEN_NK_DOC).
class RelSetTest : public CssRelTest {
protected:
    // Both catalogs are filled before a test makes its first CSS call, since a creator's links are
    // built once and rows added after that build would not be seen.
    void SetUp() override
    {
        CssRelTest::SetUp();
        RelCatalog() = {
            {"KQTDEMO", "CUSTOMER", "KQTDEMO", "ORDERS", "FK_ORD_CUST", 'C'},
            {"KQTDEMO", "ORDERS", "SALES", "REGION", "FK_REG_ORD"},
            {"KQTDEMO", "CUSTOMER", "KQTDEMO", "CUSTOMER", "FK_CUST_SELF"},
        };
        // The names repeat those in RelCatalog, which is what ties the rows here to their
        // relationships.
        ConCatalog() = {
            {"FK_ORD_CUST", 0, {{1, 2, 1}, {0, 1, 1}}},
            {"FK_REG_ORD", 0, {{1, 1, 1}, {0, 1, 1}}},
            {"FK_CUST_SELF", 0, {{0, 1, 1}, {1, 1, 1}}},
        };
        ctl->Serve(static_cast<int>(CssDrvSlot(56)), ServeConSet);
        // DirRel names the dependent side first and the parent side second, the reverse of the
        // rows in RelCatalog: SALES.REGION depends on KQTDEMO.CUSTOMER here.
        DirRel dir{'P', "FAKE", "SALES", "REGION", "FAKE", "KQTDEMO", "CUSTOMER", "DIR_REG_CUST", {"NAME"}, {"NAME"}};
        dir.DataType = RDB_DT_VARCHAR;
        dir.Description = "regions by customer name";
        // A fatal assertion in SetUp keeps the test body from running, so no test works on a
        // half-filled directory.
        ASSERT_EQ(PutDirRel(dss, dir), 0);
        // The stars leave alias and creator open, so the table names decide where the record
        // applies. It joins the same two tables as FK_ORD_CUST, which is why it drops out of a
        // list that also takes DBMS relationships.
        DirRel oc{'G', "*", "*", "ORDERS", "*", "*", "CUSTOMER", "GEN_OC"};
        oc.DataType = RDB_DT_INTEGER;
        oc.Description = "generic orders";
        ASSERT_EQ(PutDirRel(dss, oc), 0);
        // No DBMS relationship joins these two tables, so this generic one stays visible when both
        // kinds are asked for.
        DirRel nk{'G', "*", "*", "NOKEY", "*", "*", "DOCS", "GEN_NK_DOC", {"A"}, {"CODE"}};
        nk.DataType = RDB_DT_CHAR;
        ASSERT_EQ(PutDirRel(dss, nk), 0);
    }
    void TearDown() override
    {
        // The rows outlive the fixture object, so they are cleared here to keep them out of tests
        // of other fixtures.
        ConCatalog().clear();
        CssRelTest::TearDown();
    }

    // Holds strings by value, because the list it is copied from is gone once AllRels has released
    // the memory. Dep and Par join alias, creator and table with dots, as in FAKE.SALES.REGION.
    struct Fk {
        std::string Rel;
        char Type;
        std::string Dep, Par, Description;
        char Enabled;
    };
    // A null list gives an empty vector, which is how a failed call and an empty answer both come
    // out.
    static std::vector<Fk> Read(s_CSSFKList* f)
    {
        std::vector<Fk> out;
        for (; f; f = f->pNext)
            out.push_back({f->RelName, f->Type, std::string(f->DepDBAlias) + "." + f->DepCID + "." + f->DepTblName,
                           std::string(f->ParDBAlias) + "." + f->ParCID + "." + f->ParTblName, f->Description,
                           f->Enabled});
        return out;
    }
    static Strs RelNames(const std::vector<Fk>& v)
    {
        Strs out;
        for (const Fk& f : v)
            out.push_back(f.Rel);
        return out;
    }
    // CSSAllTblRels; the memory released, the elements copied.
    std::vector<Fk> AllRels(const char* cid, const char* tbl, uint8_t relType, uint8_t getAll,
                            const char* selCid = "%", const char* selRel = "%", int16_t* rcOut = nullptr)
    {
        // Both outputs start as non-null junk, so an output that the call leaves unset cannot pass
        // for an empty list.
        s_CSSFKList* first = reinterpret_cast<s_CSSFKList*>(this);
        KQT_HRTN mem = 77;
        int16_t rc = CSSAllTblRels("FAKE", cid, tbl, "%", selCid, "%", selRel, relType, getAll, &first, &mem);
        // A caller that passes rcOut expects a failure and judges the code itself; without it, a
        // nonzero code fails the test here.
        if (rcOut)
            *rcOut = rc;
        else
            EXPECT_EQ(rc, 0) << Edata().ExtCode << " " << Edata().Token1;
        // The copy is taken before RDBFreeMem ends the life of the list, and the list is not
        // walked after a failure.
        std::vector<Fk> out = Read(rc == 0 ? first : nullptr);
        // List and memory handle must agree: either there are elements and a handle to free, or
        // neither.
        EXPECT_EQ(first == nullptr, mem == 0u);
        if (rc == 0 && mem) {
            EXPECT_EQ(rdb->RDBFreeMem(mem), 0);
        }
        return out;
    }
    // CSSAllRelTbls as "CREATOR.NAME" texts in list order.
    Strs RelTables(const char* cid, const char* tbl, uint8_t base, uint8_t dir, s_CSSTblRelList* excl = nullptr)
    {
        // Junk start values again, for the same reason as in AllRels.
        s_CSSTblRelList* list = reinterpret_cast<s_CSSTblRelList*>(this);
        KQT_HRTN mem = 77;
        // In the calls below, direction 1 asks for parents, 2 for children, 3 for both and 0 for
        // none. A base of 1 lets the start table itself be listed when a self reference leads back
        // to it.
        EXPECT_EQ(CSSAllRelTbls("FAKE", cid, tbl, excl, "%", "%", "%", base, dir, &list, &mem), 0)
            << Edata().ExtCode << " " << Edata().Token1;
        Strs out;
        for (s_CSSTblRelList* e = list; e; e = e->pNext)
            out.push_back(std::string(e->pTblCID) + "." + e->pTblName);
        EXPECT_EQ(list == nullptr, mem == 0u);
        if (mem)
            rdb->RDBFreeMem(mem);
        return out;
    }
};

// The entry keeps the three pointers without copying the text, so the strings must outlive it; the
// tests pass literals. The empty braces clear the remaining fields, among them the relationship
// chain, its count and the flags.
s_CSSRelTblEntry Entry(const char* alias, const char* cid, const char* tbl)
{
    s_CSSRelTblEntry e{};
    e.pDBAlias = alias;
    e.pCID = cid;
    e.pTblName = tbl;
    return e;
}

std::vector<std::string> Cols(const s_RDBRelIntColList* l)
{
    std::vector<std::string> out;
    // The null test comes first in the condition, so an absent column list gives an empty vector.
    for (int i = 0; l && i < l->NumCols; ++i)
        out.push_back(l->Col[i].pColName);
    return out;
}

int Count(const Strs& v, const std::string& s) { return static_cast<int>(std::count(v.begin(), v.end(), s)); }

TEST_F(RelSetTest, AllTblRelsWalksBreadthFirstAndListsEachRelationshipOnce)
{
    // The last argument, 0, stops at the relationships that touch CUSTOMER itself; 1 goes on
    // through the tables they lead to.
    Strs direct = RelNames(AllRels("KQTDEMO", "CUSTOMER", 3, 0));
    // A set ignores both order and repeats, so the size check that follows is what would catch a
    // relationship listed twice.
    EXPECT_EQ(std::set<std::string>(direct.begin(), direct.end()),
              (std::set<std::string>{"FK_ORD_CUST", "FK_CUST_SELF", "DIR_REG_CUST"}));
    EXPECT_EQ(direct.size(), 3u);   // the self reference once, the generic one hidden

    Strs all = RelNames(AllRels("KQTDEMO", "CUSTOMER", 3, 1));
    ASSERT_EQ(all.size(), 4u);
    // The full walk must begin with the direct list in the same order. That is what makes it
    // breadth first: the nearest relationships come before the one found a step further on.
    EXPECT_EQ(Strs(all.begin(), all.begin() + 3), direct);
    EXPECT_EQ(all[3], "FK_REG_ORD");   // reached through ORDERS
    for (const std::string& r : all)
        EXPECT_EQ(Count(all, r), 1) << r;

    // Starting at the other end reaches the same four.
    Strs back = RelNames(AllRels("SALES", "REGION", 3, 1));
    // From REGION the walk meets FK_REG_ORD and DIR_REG_CUST first, then FK_ORD_CUST and
    // FK_CUST_SELF through ORDERS and CUSTOMER. The order differs, so the names are compared as
    // sets.
    EXPECT_EQ(std::set<std::string>(back.begin(), back.end()), std::set<std::string>(all.begin(), all.end()));
    EXPECT_EQ(back.size(), 4u);
}

TEST_F(RelSetTest, AllTblRelsByKindWithDirectoryFields)
{
    // Type 1 selects the DBMS relationships and 2 the directory and generic ones; 3, used above,
    // is both together.
    std::vector<Fk> dbms = AllRels("KQTDEMO", "CUSTOMER", 1, 0);
    for (const Fk& f : dbms) {
        EXPECT_EQ(f.Type, 'D') << f.Rel;
        EXPECT_EQ(f.Enabled, 'Y') << f.Rel;
        EXPECT_EQ(f.Description, "");
    }
    // GEN_OC shows here although FK_ORD_CUST joins the same tables, because the DBMS relationships
    // are not part of this request and so hide nothing.
    std::vector<Fk> others = AllRels("KQTDEMO", "CUSTOMER", 2, 0);
    ASSERT_EQ(others.size(), 2u);
    // Sorting by name frees the checks by index from the order of the list.
    std::sort(others.begin(), others.end(), [](const Fk& a, const Fk& b) { return a.Rel < b.Rel; });
    EXPECT_EQ(others[0].Rel, "DIR_REG_CUST");
    EXPECT_EQ(others[0].Type, 'P');
    EXPECT_EQ(others[0].Dep, "FAKE.SALES.REGION");
    EXPECT_EQ(others[0].Description, "regions by customer name");
    EXPECT_EQ(others[0].Enabled, 0);
    // A generic relationship applied to the creator: "*" for the creators and aliases.
    EXPECT_EQ(others[1].Rel, "GEN_OC");
    EXPECT_EQ(others[1].Type, 'G');
    EXPECT_EQ(others[1].Dep, "*.*.ORDERS");
    EXPECT_EQ(others[1].Par, "*.*.CUSTOMER");
    EXPECT_EQ(others[1].Description, "generic orders");
    // RelType 0 lists nothing: both outputs null.
    EXPECT_TRUE(AllRels("KQTDEMO", "CUSTOMER", 0, 1).empty());
}

TEST_F(RelSetTest, GenericChainsAreCutByACreatorPatternTheTableDoesNotMatch)
{
    // In these patterns the underscore stands for one character and the percent sign for a run of
    // them, so LA_ matches LAB while SAL% does not.
    EXPECT_EQ(RelNames(AllRels("LAB", "NOKEY", 3, 0, "LA_")), Strs{"GEN_NK_DOC"});
    EXPECT_EQ(RelNames(AllRels("LAB", "NOKEY", 3, 0, "LAB")), Strs{"GEN_NK_DOC"});
    EXPECT_TRUE(AllRels("LAB", "NOKEY", 3, 0, "SAL%").empty());
    // Here the relationship name is filtered, and the start is the parent side, DOCS, instead of
    // the dependent side.
    EXPECT_EQ(RelNames(AllRels("LAB", "DOCS", 3, 1, "%", "GEN%")), Strs{"GEN_NK_DOC"});
}

TEST_F(RelSetTest, AllTblRelsFailsWholeForAMissingTableOrName)
{
    int16_t rc = 0;
    // Passing rc turns off the success check in AllRels, which still tests that the list and the
    // handle agree.
    AllRels("KQTDEMO", "NO_SUCH", 3, 1, "%", "%", &rc);
    EXPECT_EQ(rc, CSSERR_TBL_NOT_FOUND);
    s_CSSFKList* f = nullptr;
    KQT_HRTN mem = 0;
    // A null name is refused before any lookup matters, and Token1 carries the name of the
    // parameter at fault. The same holds for the two functions called below.
    EXPECT_EQ(CSSAllTblRels("FAKE", "KQTDEMO", "CUSTOMER", "%", nullptr, "%", "%", 3, 0, &f, &mem),
              CSSERR_INVALID_PARM);
    EXPECT_STREQ(Edata().Token1, "pSelCIDName");
    s_CSSTblRelList* t = nullptr;
    EXPECT_EQ(CSSAllRelTbls("FAKE", "KQTDEMO", nullptr, nullptr, "%", "%", "%", 0, 3, &t, &mem), CSSERR_INVALID_PARM);
    EXPECT_STREQ(Edata().Token1, "pTblName");
    s_CSSRelTblList list{};
    EXPECT_EQ(CSSRelTbls("FAKE", nullptr, "CUSTOMER", &list), CSSERR_INVALID_PARM);
    EXPECT_STREQ(Edata().Token1, "pCIDName");
}

TEST_F(RelSetTest, AllRelTblsParentsChildrenSelfAndExclusions)
{
    // Children of CUSTOMER, descending names within a creator.
    EXPECT_EQ(RelTables("KQTDEMO", "CUSTOMER", 0, 2), (Strs{"KQTDEMO.ORDERS", "SALES.REGION"}));
    // The base of 1 adds CUSTOMER through FK_CUST_SELF. It stands after ORDERS because names
    // descend within KQTDEMO, and SALES follows as the next creator.
    EXPECT_EQ(RelTables("KQTDEMO", "CUSTOMER", 1, 2), (Strs{"KQTDEMO.ORDERS", "KQTDEMO.CUSTOMER", "SALES.REGION"}));
    EXPECT_EQ(RelTables("KQTDEMO", "ORDERS", 0, 1), Strs{"KQTDEMO.CUSTOMER"});
    EXPECT_EQ(RelTables("KQTDEMO", "ORDERS", 0, 3), (Strs{"KQTDEMO.CUSTOMER", "SALES.REGION"}));
    EXPECT_TRUE(RelTables("KQTDEMO", "ORDERS", 0, 0).empty());
    // A view in the exclusion list excludes its base table; an unknown one is ignored.
    s_CSSTblRelList gone{nullptr, "FAKE", "KQTDEMO", "NO_SUCH"};
    // The view leads the chain and the unknown table follows it. With CUSTOMER excluded through
    // its view, REGION is left of the two tables related to ORDERS.
    s_CSSTblRelList view{&gone, "FAKE", "KQTDEMO", "CUST_CITY"};
    EXPECT_EQ(RelTables("KQTDEMO", "ORDERS", 0, 3, &view), Strs{"SALES.REGION"});
    // From the view: the tables its complete cross-references reach (NAME only).
    EXPECT_EQ(RelTables("KQTDEMO", "CUST_CITY", 1, 3), Strs{"SALES.REGION"});
}

TEST_F(RelSetTest, RelTblsInItsFourModes)
{
    // A relationship of CUSTOMER with itself on NAME, which both views show.
    RelCatalog().push_back({"KQTDEMO", "CUSTOMER", "KQTDEMO", "CUSTOMER", "FK_CUST_NAME"});
    // Both sides use column 2, NAME, whereas FK_CUST_SELF uses column 1. The rows go in before the
    // first CSSRelTbls call so that the link build includes them.
    ConCatalog().push_back({"FK_CUST_NAME", 0, {{0, 2, 1}, {1, 2, 1}}});
    struct Case {
        const char* Cid;
        const char* Tbl;
        int16_t Rc;
        uint8_t Related;
    };
    auto run = [&](const char* cid, const char* tbl, const std::vector<Case>& cases) {
        // The entries trail the list header, so the buffer is sized by the number of cases and not
        // by the size of the struct.
        std::vector<char> mem(CssRelTblListBytes(static_cast<int>(cases.size())), 0);
        auto* l = reinterpret_cast<s_CSSRelTblList*>(mem.data());
        l->NumTbls = static_cast<int16_t>(cases.size());
        for (size_t k = 0; k < cases.size(); ++k) {
            l->Tbl[k] = Entry("FAKE", cases[k].Cid, cases[k].Tbl);
            // No case expects 99 or 9, so an entry that the call passes over shows up as a
            // mismatch.
            l->Tbl[k].ErrorRC = 99;
            l->Tbl[k].RelatedFlag = 9;
        }
        // The call as a whole succeeds even when one table is unknown; that failure is told in the
        // ErrorRC of its own entry.
        ASSERT_EQ(CSSRelTbls("FAKE", cid, tbl, l), 0) << Edata().ExtCode << " " << Edata().Token1;
        for (size_t k = 0; k < cases.size(); ++k) {
            SCOPED_TRACE(std::string(tbl) + " ~ " + cases[k].Tbl);
            EXPECT_EQ(l->Tbl[k].ErrorRC, cases[k].Rc);
            EXPECT_EQ(l->Tbl[k].RelatedFlag, cases[k].Related);
        }
    };
    run("KQTDEMO", "CUSTOMER",
        {{"KQTDEMO", "ORDERS", 0, 1},       // table-table
         {"LAB", "DOCS", 0, 0},
         {"KQTDEMO", "CUSTOMER", 0, 1},     // itself, through the self reference
         {"KQTDEMO", "CUST_CITY", 0, 1},    // table-view
         {"KQTDEMO", "NO_SUCH", CSSERR_TBL_NOT_FOUND, 0}});
    run("KQTDEMO", "CUST_CITY",
        {{"SALES", "REGION", 0, 1},         // view-table, through NAME
         {"KQTDEMO", "ORDERS", 0, 0},       // CUST_ID is not shown
         {"KQTDEMO", "CV1", 0, 1}});        // view-view, the self reference on NAME
    // A list of zero tables is a valid request and succeeds.
    s_CSSRelTblList empty{};
    EXPECT_EQ(CSSRelTbls("FAKE", "KQTDEMO", "CUSTOMER", &empty), 0);
}

// ---- CSSMergeRels ----

class MergeTest : public RelSetTest {
protected:
    // Backs the list that List returns. The next call of List refills it, so a pointer from an
    // earlier call must not be used afterwards.
    std::vector<char> mem_;
    s_CSSRelTblList* List(const std::vector<std::pair<const char*, const char*>>& tbls, const char* alias = "FAKE")
    {
        mem_.assign(CssRelTblListBytes(static_cast<int>(tbls.size())), 0);
        auto* l = reinterpret_cast<s_CSSRelTblList*>(mem_.data());
        l->NumTbls = static_cast<int16_t>(tbls.size());
        for (size_t k = 0; k < tbls.size(); ++k) {
            l->Tbl[k] = Entry(alias, tbls[k].first, tbls[k].second);
            // Handles count from 1, so the second entry has handle 2 and a 0 in a result would
            // mean that no handle was passed on.
            l->Tbl[k].UserHandle = reinterpret_cast<void*>(k + 1);
        }
        return l;
    }
    // Writes each chained relationship as name, dependent table and the dependent's handle.
    // FK_ORD_CUST>ORDERS#3 means that ORDERS was the third table in the list.
    static Strs Rels(const s_CSSRelTblEntry& e)
    {
        Strs out;
        for (const s_CSSRelListEnt* r = e.p1st; r; r = r->pNext)
            out.push_back(std::string(r->pRelName) + ">" + r->pDepTblName + "#" +
                          std::to_string(reinterpret_cast<uintptr_t>(r->DepUserHandle)));
        return out;
    }
};

TEST_F(MergeTest, EachRelationshipOnceOnItsParent)
{
    s_CSSRelTblList* l = List({{"SALES", "REGION"}, {"KQTDEMO", "CUSTOMER"}, {"KQTDEMO", "ORDERS"}});
    // The request is made for CUSTOMER alone, so the null pCacheRef checked on ORDERS shows that
    // it works per entry.
    l->Tbl[1].CacheSrvReq = 'D';
    KQT_HRTN mem = 0;
    ASSERT_EQ(CSSMergeRels(1, 1, l, &mem), 0) << Edata().ExtCode << " " << Edata().Token1;
    ASSERT_NE(mem, 0u);
    EXPECT_TRUE(Rels(l->Tbl[0]).empty());
    // REGION takes part in FK_REG_ORD only as the dependent. Relationship and flag go to the
    // parent, so its own entry stays empty.
    EXPECT_EQ(l->Tbl[0].RelatedFlag, 0);
    // The self pair once, with the table's own handle.
    Strs cust = Rels(l->Tbl[1]);
    std::sort(cust.begin(), cust.end());
    EXPECT_EQ(cust, (Strs{"FK_CUST_SELF>CUSTOMER#2", "FK_ORD_CUST>ORDERS#3"}));
    EXPECT_EQ(l->Tbl[1].NumRels, 2);
    EXPECT_EQ(Rels(l->Tbl[2]), Strs{"FK_REG_ORD>REGION#1"});
    EXPECT_EQ(l->Tbl[2].RelatedFlag, 1);
    // Key columns on request, the cached link where asked for.
    EXPECT_EQ(Cols(l->Tbl[2].p1st->Rel.pParCols), Strs{"ORDER_ID"});
    EXPECT_EQ(l->Tbl[2].p1st->pCacheRef, nullptr);
    EXPECT_NE(l->Tbl[1].p1st->pCacheRef, nullptr);
    EXPECT_EQ(rdb->RDBFreeMem(mem), 0);
}

TEST_F(MergeTest, RelTypeThreeHidesTheGenericOneAndTwoShowsIt)
{
    s_CSSRelTblList* l = List({{"KQTDEMO", "CUSTOMER"}, {"KQTDEMO", "ORDERS"}});
    KQT_HRTN mem = 0;
    ASSERT_EQ(CSSMergeRels(0, 3, l, &mem), 0);
    Strs both = Rels(l->Tbl[0]);
    EXPECT_EQ(Count(both, "GEN_OC>ORDERS#2"), 0);
    EXPECT_EQ(Count(both, "FK_ORD_CUST>ORDERS#2"), 1);
    rdb->RDBFreeMem(mem);
    // The first merge appended to the entries and its memory has just been freed, so the second
    // merge needs a new list.
    l = List({{"KQTDEMO", "CUSTOMER"}, {"KQTDEMO", "ORDERS"}});
    ASSERT_EQ(CSSMergeRels(0, 2, l, &mem), 0);
    EXPECT_EQ(Rels(l->Tbl[0]), Strs{"GEN_OC>ORDERS#2"});
    rdb->RDBFreeMem(mem);
    // CSSMergeRels refuses type 0, whereas CSSAllTblRels accepts it and returns an empty list.
    EXPECT_EQ(CSSMergeRels(0, 0, l, &mem), CSSERR_INVALID_PARM);
    EXPECT_STREQ(Edata().Token1, "RelType");
}

TEST_F(MergeTest, EmptyListAndNonFatalEntryCodes)
{
    VymLeaks before = Leaks();
    s_CSSRelTblList empty{};
    // The nonzero start value shows that the empty list sets the handle to 0.
    KQT_HRTN mem = 5;
    ASSERT_EQ(CSSMergeRels(0, 3, &empty, &mem), 0);
    EXPECT_EQ(mem, 0u);
    ExpectSameHoldings(before);
    s_CSSRelTblList* l = List({{"KQTDEMO", "NO_SUCH"}, {"KQTDEMO", "CUSTOMER"}, {"KQTDEMO", "ORDERS"}});
    ASSERT_EQ(CSSMergeRels(0, 1, l, &mem), 0);
    EXPECT_EQ(l->Tbl[0].ErrorRC, CSSERR_TBL_NOT_FOUND);
    EXPECT_EQ(l->Tbl[0].NumRels, 0);
    // The unknown table ahead of it does not stop the merge: CUSTOMER still gets FK_ORD_CUST and
    // FK_CUST_SELF.
    EXPECT_EQ(l->Tbl[1].NumRels, 2);
    rdb->RDBFreeMem(mem);
}

// A fatal code after relationships were appended: the caller's entries are
// as they came, and no return memory is left.
TEST_F(MergeTest, AFatalFailureRestoresTheEntriesAndFreesTheHeap)
{
    {
        s_CSSRelTblList* warm = List({{"KQTDEMO", "CUSTOMER"}, {"KQTDEMO", "ORDERS"}});
        KQT_HRTN mem = 0;
        // This first merge fills the caches. Without it, what the failing call caches would count
        // as a difference in the holdings compared at the end.
        ASSERT_EQ(CSSMergeRels(0, 1, warm, &mem), 0);   // everything cached
        rdb->RDBFreeMem(mem);
    }
    VymLeaks before = Leaks();
    s_CSSRelTblList* l = List({{"KQTDEMO", "CUSTOMER"}, {"KQTDEMO", "ORDERS"}, {"KQTDEMO", "CUSTOMER"}});
    // The bad alias stands last, so the first two entries have been related before the fatal code
    // arises.
    l->Tbl[2].pDBAlias = "NOPE";
    s_CSSRelListEnt mine{};
    // The caller may hand in a chain of its own. The failed merge must take back what it appended
    // behind this element, hence the checks on pLast and on mine.pNext.
    l->Tbl[0].p1st = l->Tbl[0].pLast = &mine;
    l->Tbl[0].NumRels = 1;
    KQT_HRTN mem = 9;
    EXPECT_EQ(CSSMergeRels(1, 1, l, &mem), CSSERR_DBALIAS_UNKNOWN);
    EXPECT_EQ(l->Tbl[2].ErrorRC, CSSERR_DBALIAS_UNKNOWN);
    EXPECT_EQ(l->Tbl[0].NumRels, 1);
    EXPECT_EQ(l->Tbl[0].p1st, &mine);
    EXPECT_EQ(l->Tbl[0].pLast, &mine);
    EXPECT_EQ(mine.pNext, nullptr);
    EXPECT_EQ(l->Tbl[0].RelatedFlag, 0);
    EXPECT_EQ(l->Tbl[1].NumRels, 0);
    EXPECT_EQ(l->Tbl[1].p1st, nullptr);
    ExpectSameHoldings(before);
    // Entry 0 in an unknown alias fails at the first pair.
    l = List({{"KQTDEMO", "CUSTOMER"}}, "NOPE");
    EXPECT_EQ(CSSMergeRels(0, 3, l, &mem), CSSERR_DBALIAS_UNKNOWN);
}

}  // namespace
