// Records that go while others point at them: an alias, a creator or a table
// removed in any order leaves no link, constraint or view list of the records
// that survive it pointing at freed memory (the cache's cross-check finds
// none, and the relationship comes back when the other side does); a view
// mapping that fails part way publishes nothing; CSSTblFK takes only a table
// object; and one failure gives one report.
#include "relfix.h"

#include <set>

namespace {

// XA: FAKE2.SALES.REGION depends on FAKE.KQTDEMO.CUSTOMER; AX: FAKE.KQTDEMO.ORDERS
// depends on FAKE2.SALES.REGION. Directory links between two aliases of the
// fake driver, besides the driver's own links within each alias.
class CssDropTest : public CssConTest {
protected:
    void SetUp() override
    {
        CssConTest::SetUp();
        DirRel xa{'P', "FAKE2", "SALES", "REGION", "FAKE", "KQTDEMO", "CUSTOMER", "XA_REG", {"NAME"}, {"NAME"}};
        xa.DataType = RDB_DT_VARCHAR;
        ASSERT_EQ(PutDirRel(dss, xa), 0);
        DirRel ax{'P', "FAKE", "KQTDEMO", "ORDERS", "FAKE2", "SALES", "REGION", "AX_ORD", {"CUST_ID"}, {"CUST_ID"}};
        ax.DataType = RDB_DT_INTEGER;
        ASSERT_EQ(PutDirRel(dss, ax), 0);
    }
    // CSSTblFK with the key lists; *parAlias: the parent's alias.
    int16_t FK(const char* alias, const char* cid, const char* tbl, const char* rel, std::string* parAlias = nullptr)
    {
        s_CSS_FKData fk{};
        fk.pDepDBAlias = alias;
        fk.pDepCID = cid;
        fk.pDepTblName = tbl;
        fk.pRelName = rel;
        KQT_HRTN mem = 0;
        int16_t rc = CSSTblFK(&fk, 1, &mem);
        if (rc == 0) {
            EXPECT_EQ(Cols(fk.Rel.pParCols).size(), 1u);
            if (parAlias)
                *parAlias = fk.pParDBAlias;
            rdbgfloc()->RDBFreeMem(mem);
        }
        return rc;
    }
    int16_t XA(std::string* parAlias = nullptr) { return FK("FAKE2", "SALES", "REGION", "XA_REG", parAlias); }
    int16_t AX(std::string* parAlias = nullptr) { return FK("FAKE", "KQTDEMO", "ORDERS", "AX_ORD", parAlias); }
    // Both relationships read from their parents' side too.
    void ReadFromParents()
    {
        for (const char* const* n : {kXaNames, kAxNames}) {
            s_CSSRelList* list = nullptr;
            KQT_HRTN mem = 0;
            ASSERT_EQ(CSSRelKeys(n[0], n[1], n[2], n[3], n[4], n[5], 1, 1, &list, &mem), 0) << n[5];
            rdbgfloc()->RDBFreeMem(mem);
        }
    }
    s_CSS_IntObj* Object(const char* alias, const char* cid, const char* tbl)
    {
        s_CSS_IntObj* obj = nullptr;
        EXPECT_EQ(CSSLocateTbl(alias, nullptr, cid, tbl, &obj), 0);
        CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
        return obj;
    }
    // Deletes under the DB alias chain held for write, as an alias removal does.
    template <class F>
    int16_t Exclusive(F f)
    {
        EXPECT_EQ(CSSBindChain(a->hCacheFilter, CSS_LOCK_CACHE, CSS_MODE_READ), 0);
        EXPECT_EQ(CSSBindChain(a->AccFilter, CSS_LOCK_DBALIAS, CSS_MODE_WRITE), 0);
        int16_t rc = f();
        CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
        return rc;
    }
    static constexpr const char* kXaNames[6] = {"FAKE", "KQTDEMO", "CUSTOMER", "FAKE2", "SALES", "REGION"};
    static constexpr const char* kAxNames[6] = {"FAKE2", "SALES", "REGION", "FAKE", "KQTDEMO", "ORDERS"};
};

// Every way a record that a relationship of another alias points at goes:
// the relationship answers as for a parent that is not cached, and is read
// again when the side comes back.
TEST_F(CssDropTest, RemovalTakesOtherAliasesLinksOffInEveryOrder)
{
    struct Case {
        const char* Name;
        std::function<int16_t()> Remove;
        int16_t XaAfter;     // CSSTblFK of XA_REG right after
        int16_t AxAfter;     // ... of AX_ORD
        const char* Back;    // the alias to create again, if removed
    };
    const Case cases[] = {
        {"alias FAKE", [] { return CSSRemoveDBAlias("FAKE"); }, CSSERR_FK_NOT_FOUND, -2, "FAKE"},
        {"alias FAKE2", [] { return CSSRemoveDBAlias("FAKE2"); }, -2, CSSERR_FK_NOT_FOUND, "FAKE2"},
        {"creator FAKE.KQTDEMO", [&] { return Exclusive([&] { return CSSCacheDelCid(Cid("FAKE", "KQTDEMO")); }); },
         0, 0, nullptr},
        {"creator FAKE2.SALES", [&] { return Exclusive([&] { return CSSCacheDelCid(Cid("FAKE2", "SALES")); }); }, 0,
         0, nullptr},
        {"table FAKE.CUSTOMER",
         [&] { return Exclusive([&] { return CSSCacheDelTbl(Object("FAKE", "KQTDEMO", "CUSTOMER")); }); }, 0, 0,
         nullptr},
        {"table FAKE2.REGION",
         [&] { return Exclusive([&] { return CSSCacheDelTbl(Object("FAKE2", "SALES", "REGION")); }); }, 0, 0,
         nullptr},
        {"table FAKE.ORDERS",
         [&] { return Exclusive([&] { return CSSCacheDelTbl(Object("FAKE", "KQTDEMO", "ORDERS")); }); }, 0, 0,
         nullptr},
    };
    for (const Case& c : cases) {
        for (int variant = 0; variant < 4; ++variant) {
            const bool bothSides = variant & 1;
            const bool askBetween = variant & 2;   // asked before the alias is back
            SCOPED_TRACE(std::string(c.Name) + (bothSides ? ", read from both sides" : "") +
                         (askBetween ? ", asked in between" : ""));
            ASSERT_EQ(Unbound(CSSCacheReFresh()), 0);
            std::string par;
            ASSERT_EQ(XA(&par), 0);
            EXPECT_EQ(par, "FAKE");
            ASSERT_EQ(AX(&par), 0);
            EXPECT_EQ(par, "FAKE2");
            if (bothSides)
                ReadFromParents();
            ASSERT_EQ(CssCacheCheck(), 0);

            ASSERT_EQ(c.Remove(), 0);
            EXPECT_EQ(CssCacheCheck(), 0);
            if (askBetween) {
                if (c.XaAfter != -2) {
                    EXPECT_EQ(XA(), c.XaAfter);
                }
                if (c.AxAfter != -2) {
                    EXPECT_EQ(AX(), c.AxAfter);
                }
                EXPECT_EQ(CssCacheCheck(), 0);
            }
            if (c.Back) {
                ASSERT_EQ(CSSCreateDBAlias(&Rec(c.Back)), 0);
                // A creator that read its links while the other alias was
                // away keeps them until the next refresh.
                if (askBetween) {
                    ASSERT_EQ(Unbound(CSSCacheReFresh()), 0);
                }
            }
            EXPECT_EQ(XA(&par), 0);
            EXPECT_EQ(par, "FAKE");
            EXPECT_EQ(AX(&par), 0);
            EXPECT_EQ(par, "FAKE2");
            if (bothSides)
                ReadFromParents();
            EXPECT_EQ(CssCacheCheck(), 0);
        }
    }
}

// Both aliases removed, one after the other, in both orders.
TEST_F(CssDropTest, BothAliasesRemovedInEitherOrderLeaveNothingBehind)
{
    for (bool fakeFirst : {true, false}) {
        SCOPED_TRACE(fakeFirst ? "FAKE first" : "FAKE2 first");
        ASSERT_EQ(Unbound(CSSCacheReFresh()), 0);
        ASSERT_EQ(XA(), 0);
        ASSERT_EQ(AX(), 0);
        ReadFromParents();
        const char* order[2] = {fakeFirst ? "FAKE" : "FAKE2", fakeFirst ? "FAKE2" : "FAKE"};
        for (const char* name : order) {
            ASSERT_EQ(CSSRemoveDBAlias(name), 0);
            EXPECT_EQ(CssCacheCheck(), 0);
        }
        for (const char* name : order)
            ASSERT_EQ(CSSCreateDBAlias(&Rec(name)), 0);
        EXPECT_EQ(XA(), 0);
        EXPECT_EQ(AX(), 0);
        EXPECT_EQ(CssCacheCheck(), 0);
    }
}

// One thread reads XA_REG from FAKE2 while another removes FAKE and creates
// and reads it again: every answer is the relationship or "not found".
TEST_F(CssDropTest, ReadingALinkWhileItsParentsAliasComesAndGoes)
{
    ASSERT_EQ(XA(), 0);
    std::set<int16_t> seen;
    int16_t churn = 0;
    Threads(2, [&](int i) {
        if (i == 0) {
            for (int n = 0; n < 300; ++n)
                seen.insert(XA());
            return;
        }
        for (int n = 0; n < 30 && churn == 0; ++n) {
            DSS_DBAliasRec rec = AliasRec("FAKE");
            if ((churn = CSSRemoveDBAlias("FAKE")) != 0 || (churn = CSSCreateDBAlias(&rec)) != 0)
                break;
            if (n % 2 == 0) {
                s_CSSRelList* list = nullptr;
                KQT_HRTN mem = 0;
                if (CSSRelKeys("FAKE", "KQTDEMO", "CUSTOMER", "FAKE2", "SALES", "REGION", 1, 1, &list, &mem) == 0)
                    rdbgfloc()->RDBFreeMem(mem);
            }
        }
    });
    EXPECT_EQ(churn, 0);
    for (int16_t rc : seen)
        EXPECT_TRUE(rc == 0 || rc == CSSERR_FK_NOT_FOUND || rc == CSSERR_TBL_NOT_FOUND) << rc;
    EXPECT_EQ(CssCacheCheck(), 0);
    ASSERT_EQ(Unbound(CSSCacheReFresh()), 0);
    EXPECT_EQ(XA(), 0);
}

// An allocation that fails anywhere in a view's mapping (the base table
// list, either base table's view list) leaves the view unmapped and on no
// base table's list; removing the alias then reads nothing freed.
TEST_F(CssDropTest, AViewMappingThatFailsPartWayPublishesNothing)
{
    for (const char* service : {"MemEHeapAllocEntry", "MemAlloc"}) {
        bool mapped = false;
        for (int n = 1; n <= 60 && !mapped; ++n) {
            SCOPED_TRACE(std::string(service) + " " + std::to_string(n));
            s_CSS_IntTbl* bases[2] = {Table("KQTDEMO", "ORDERS"), Table("KQTDEMO", "CUSTOMER")};
            s_CSS_IntTbl* v = Table("KQTDEMO", "ORDER_CUST");
            ASSERT_NE(v, nullptr);
            for (s_CSS_IntTbl* t : {bases[0], bases[1], v})
                ASSERT_EQ(Unbound(CSSGetTblCols(t)), 0);
            VymFaultSet(service, n);
            const int16_t rc = Unbound(CSSCacheAscTbl(v));
            VymFaultClearAll();
            mapped = rc == 0;
            EXPECT_EQ(CssCacheCheck(), 0);
            if (!mapped) {
                EXPECT_FALSE(v->ViewMapDone);
                EXPECT_EQ(v->pViewBaseTbl, nullptr);
                for (s_CSS_IntTbl* b : bases)
                    for (int i = 0; b->pTableViews && i < b->pTableViews->NumViews; ++i)
                        EXPECT_NE(b->pTableViews->View[i], v);
                const s_CSS_IntColArray* cols = CssTblCols(v);
                for (int i = 0; i < cols->NumCols; ++i)
                    EXPECT_EQ(cols->Col[i].pViewBaseTable, nullptr);
            } else {
                ASSERT_NE(v->pViewBaseTbl, nullptr);
                EXPECT_EQ(v->pViewBaseTbl->NumTbls, 2);
            }
            ASSERT_EQ(CSSRemoveDBAlias("FAKE"), 0);
            ASSERT_EQ(CSSCreateDBAlias(&Rec("FAKE")), 0);
        }
        EXPECT_TRUE(mapped) << service;
    }
}

// A located alias or synonym shares its table's record: CSSTblFK asks the
// object itself.
TEST_F(CssDropTest, TblFKOfAnAliasOrSynonymIsNotATable)
{
    struct {
        const char* Cid;
        const char* Name;
    } const cases[] = {{"KQTDEMO", "CUST"}, {"SALES", "ORD_SYN"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(FK("FAKE", c.Cid, c.Name, "FK_ORD_CUST"), CSSERR_NOT_TABLE);
    }
    EXPECT_EQ(FK("FAKE", "KQTDEMO", "ORDERS", "FK_ORD_CUST"), 0);
}

// A failure is reported once, by the level that finds it; the next
// operation's failure is reported again.
TEST_F(CssDropTest, OneFailureGivesOneReport)
{
    struct {
        const char* Cid;
        const char* Name;
        const char* Title;
    } const cases[] = {{"KQTDEMO", "CUSTOMER", "Add Table Index Failure"},
                       {"KQTDEMO", "ORDER_CUST", "Add Table Index Failure"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        for (int round = 0; round < 2; ++round) {
            ASSERT_EQ(Unbound(CSSCacheReFresh()), 0);
            RDB_TblDef h = Handle(c.Cid, c.Name);
            const int reports = VymSysErrCount();
            ctl->Script(static_cast<int>(CssDrvSlot(44)), KQT_FAILED, 1);
            s_CSSIndexList* list = nullptr;
            KQT_HRTN mem = 0;
            EXPECT_EQ(CSSTblIndexes(&h, ' ', &list, &mem), KQT_FAILED);
            EXPECT_EQ(VymSysErrCount(), reports + 1);
            EXPECT_STREQ(VymLastSysErrTitle(), c.Title);
        }
    }
}

}  // namespace
