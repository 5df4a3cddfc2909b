// CSSRelDefNotify: directory relationships ('P') and generic ones ('G')
// added, changed and deleted while the cache holds nothing, holds the
// creators, or has built their links; a query after each notice sees the
// change. Also the notice's refusals and a 'G' notice racing lookups.
#include "relfix.h"

#include <atomic>

namespace {

enum State { NONE, CACHED, BUILT };

class RelDefTest : public CssRelTest {
protected:
    void SetUp() override
    {
        CssRelTest::SetUp();
        RelCatalog() = {{"KQTDEMO", "CUSTOMER", "KQTDEMO", "ORDERS", "FK_ORD_CUST"}};
        ConCatalog() = {{"FK_ORD_CUST", 0, {{1, 2, 1}, {0, 1, 1}}}};
        ctl->Serve(static_cast<int>(CssDrvSlot(56)), ServeConSet);
    }
    void TearDown() override
    {
        ConCatalog().clear();
        CssRelTest::TearDown();
    }
    // REGION -> `par` on NAME ('P'), or NOKEY -> `par` on CODE ('G').
    void Define(char kind, const char* par)
    {
        if (kind == 'P') {
            DirRel d{'P', "FAKE", "SALES", "REGION", "FAKE", std::strcmp(par, "REGION") == 0 ? "SALES" : "KQTDEMO",
                     par, "DIR_RC", {"NAME"}, {"NAME"}};
            d.DataType = RDB_DT_VARCHAR;
            ASSERT_EQ(PutDirRel(dss, d), 0);
        } else {
            DirRel d{'G', "*", "*", "NOKEY", "*", "*", par, "GEN_ND", {std::strcmp(par, "DOCS") == 0 ? "A" : "CODE"},
                     {"CODE"}};
            d.DataType = RDB_DT_CHAR;
            ASSERT_EQ(PutDirRel(dss, d), 0);
        }
    }
    void Undefine(char kind)
    {
        if (kind == 'P')
            ASSERT_EQ(dss->IntDelKQTRel("FAKE", "SALES", "REGION", "DIR_RC", 'P', nullptr, nullptr), 0);
        else
            ASSERT_EQ(dss->IntDelKQTRel("*", "*", "NOKEY", "GEN_ND", 'G', nullptr, nullptr), 0);
    }
    int16_t Notify(char action, char kind, const char* par)
    {
        if (kind == 'P')
            return CSSRelDefNotify(action, 'P', "FAKE", "SALES", "REGION", "FAKE",
                                   std::strcmp(par, "REGION") == 0 ? "SALES" : "KQTDEMO", par, "DIR_RC");
        return CSSRelDefNotify(action, 'G', "*", "*", "NOKEY", "*", "*", par, "GEN_ND");
    }
    // The relationships of the dependent table as "NAME>PARENT".
    Strs Query(char kind)
    {
        const char* cid = kind == 'P' ? "SALES" : "LAB";
        const char* tbl = kind == 'P' ? "REGION" : "NOKEY";
        s_CSSFKList* first = nullptr;
        KQT_HRTN mem = 0;
        EXPECT_EQ(CSSAllTblRels("FAKE", cid, tbl, "%", "%", "%", "%", 3, 0, &first, &mem), 0)
            << Edata().ExtCode << " " << Edata().Token1;
        Strs out;
        for (s_CSSFKList* f = first; f; f = f->pNext)
            out.push_back(std::string(f->RelName) + ">" + f->ParTblName);
        if (mem)
            rdb->RDBFreeMem(mem);
        return out;
    }
    // The cache as the case wants it: nothing, the creators only, or every
    // link and constraint built (generic links read too).
    void Prepare(char kind, State st)
    {
        ASSERT_EQ(CSSCacheReFresh(), 0);
        CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
        if (st == CACHED) {
            Table(kind == 'P' ? "SALES" : "LAB", kind == 'P' ? "REGION" : "NOKEY");
            Table("KQTDEMO", "CUSTOMER");
        } else if (st == BUILT) {
            Query(kind);
            s_CSSFKList* first = nullptr;
            KQT_HRTN mem = 0;
            ASSERT_EQ(CSSAllTblRels("FAKE", kind == 'P' ? "KQTDEMO" : "LAB", kind == 'P' ? "CUSTOMER" : "DOCS", "%",
                                    "%", "%", "%", 3, 0, &first, &mem),
                      0);
            if (mem)
                rdb->RDBFreeMem(mem);
        }
    }
    s_CSS_IntTbl* Table(const char* cid, const char* name)
    {
        s_CSS_IntObj* obj = nullptr;
        EXPECT_EQ(CSSLocateTbl("FAKE", nullptr, cid, name, &obj), 0);
        CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
        return obj ? obj->pTbl : nullptr;
    }
};

TEST_F(RelDefTest, EachNoticeIsSeenByTheNextQuery)
{
    struct Case {
        char Action;
        char Kind;
        State St;
        Strs Want;
    } const cases[] = {
        {'A', 'P', NONE, {"DIR_RC>CUSTOMER"}},   {'A', 'P', CACHED, {"DIR_RC>CUSTOMER"}},
        {'A', 'P', BUILT, {"DIR_RC>CUSTOMER"}},  {'U', 'P', NONE, {"DIR_RC>REGION"}},
        {'U', 'P', CACHED, {"DIR_RC>REGION"}},   {'U', 'P', BUILT, {"DIR_RC>REGION"}},
        {'D', 'P', NONE, {}},                    {'D', 'P', CACHED, {}},
        {'D', 'P', BUILT, {}},                   {'A', 'G', NONE, {"GEN_ND>DOCS"}},
        {'A', 'G', BUILT, {"GEN_ND>DOCS"}},      {'U', 'G', NONE, {"GEN_ND>NOKEY"}},
        {'U', 'G', BUILT, {"GEN_ND>NOKEY"}},     {'D', 'G', NONE, {}},
        {'D', 'G', BUILT, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.Action) + c.Kind + " state " + std::to_string(c.St));
        const char* first = c.Kind == 'P' ? "CUSTOMER" : "DOCS";
        const char* other = c.Kind == 'P' ? "REGION" : "NOKEY";
        // The definition as it was before the change.
        if (c.Action != 'A')
            Define(c.Kind, first);
        Prepare(c.Kind, c.St);
        // The directory changes, then the notice follows.
        if (c.Action != 'A')
            Undefine(c.Kind);
        if (c.Action == 'A')
            Define(c.Kind, first);
        else if (c.Action == 'U')
            Define(c.Kind, other);
        EXPECT_EQ(Notify(c.Action, c.Kind, c.Action == 'U' ? other : first), 0)
            << Edata().ExtCode << " " << Edata().Token1;
        EXPECT_EQ(Query(c.Kind), c.Want);
        EXPECT_EQ(CssCacheCheck(), 0);
        if (c.Action != 'D')
            Undefine(c.Kind);
    }
}

// An 'A' notice twice, or after a build read the new definition: one link.
TEST_F(RelDefTest, AnAddedRelationshipIsLinkedOnce)
{
    for (char kind : {'P', 'G'}) {
        SCOPED_TRACE(kind);
        Prepare(kind, BUILT);
        Define(kind, kind == 'P' ? "CUSTOMER" : "DOCS");
        ASSERT_EQ(Notify('A', kind, kind == 'P' ? "CUSTOMER" : "DOCS"), 0);
        ASSERT_EQ(Notify('A', kind, kind == 'P' ? "CUSTOMER" : "DOCS"), 0);
        EXPECT_EQ(Query(kind).size(), 1u);
        Undefine(kind);
    }
    // The definition read by the creators' build before the notice came.
    Define('P', "CUSTOMER");
    Prepare('P', BUILT);
    ASSERT_EQ(Notify('A', 'P', "CUSTOMER"), 0);
    EXPECT_EQ(Query('P'), Strs{"DIR_RC>CUSTOMER"});
    s_CSS_IntCID* sales = Cid("FAKE", "SALES");
    ASSERT_NE(sales, nullptr);
    EXPECT_EQ(Names(sales->pDepRelKQT, false), Strs{"DIR_RC"});
}

TEST_F(RelDefTest, RefusedNotices)
{
    struct Case {
        char Action;
        char Kind;
        const char* Par;
        const char* Rel;
        const char* Fault;
        int16_t Rc;
        const char* Token;
    } const cases[] = {
        {'X', 'P', "CUSTOMER", "DIR_RC", nullptr, CSSERR_INVALID_PARM, "RelDefAction"},
        {'X', 'G', "DOCS", "GEN_ND", nullptr, CSSERR_INVALID_PARM, "RelDefAction"},
        {'A', 'P', "CUSTOMER", "DIR_RC", "MemSinkString", CSSERR_STRSINKFAIL, "ParDBAliasName"},
        {'D', 'G', nullptr, "GEN_ND", "MemSinkString", CSSERR_STRSINKFAIL, "DepDBAliasName"},
        {'A', 'G', "DOCS", nullptr, nullptr, CSSERR_INVALID_PARM, "RelName"},
        {'A', 'P', nullptr, "DIR_RC", nullptr, CSSERR_INVALID_PARM, "ParDBAliasName"},
    };
    Prepare('P', BUILT);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.Action) + c.Kind + " " + c.Token);
        if (c.Fault)
            VymFaultSet(c.Fault, 1);
        const char* parAlias = c.Par ? "FAKE" : nullptr;
        EXPECT_EQ(CSSRelDefNotify(c.Action, c.Kind, "FAKE", "SALES", "REGION", parAlias, "KQTDEMO", c.Par, c.Rel),
                  c.Rc);
        VymFaultClearAll();
        EXPECT_EQ(Edata().ExtCode, c.Rc);
        EXPECT_STREQ(Edata().Token1, c.Token);
        EXPECT_EQ(HoldOf(env, a->hCacheFilter), 0);
    }
    // A deletion names no parent; an unknown kind changes nothing.
    EXPECT_EQ(CSSRelDefNotify('D', 'P', "FAKE", "SALES", "REGION", nullptr, nullptr, nullptr, "DIR_RC"), 0);
    EXPECT_EQ(CSSRelDefNotify('A', 'Q', "FAKE", "SALES", "REGION", nullptr, nullptr, nullptr, "DIR_RC"), 0);
    EXPECT_EQ(CSSRelDefNotify('A', 'P', "NOPE", "SALES", "REGION", "FAKE", "KQTDEMO", "CUSTOMER", "DIR_RC"),
              CSSERR_DBALIAS_UNKNOWN);
}

// 'G' notices change the generic chain and free model links while other
// threads locate and list relationships: they wait for each other.
TEST_F(RelDefTest, GenericNoticesRaceLookups)
{
    Define('G', "DOCS");
    Prepare('G', BUILT);
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    Threads(3, [&](int i) {
        if (i == 0) {
            for (int round = 0; round < 40; ++round) {
                const char* par = round % 2 ? "NOKEY" : "DOCS";
                if (Notify('U', 'G', par) != 0 || Notify('D', 'G', par) != 0 || Notify('A', 'G', par) != 0)
                    ++bad;
            }
            stop = true;
            return;
        }
        while (!stop) {
            s_CSSFKList* f = nullptr;
            KQT_HRTN mem = 0;
            int16_t rc = CSSAllTblRels("FAKE", "LAB", "NOKEY", "%", "%", "%", "%", 3, 1, &f, &mem);
            if (rc != 0)
                ++bad;
            if (mem)
                rdbgfloc()->RDBFreeMem(mem);
            s_CSS_Rel_Link* l = nullptr;
            rc = CSSCacheLocRel('M', 1, "FAKE", "LAB", "NOKEY", "GEN_ND", &l);
            // Between the notices naming NOKEY (no primary key) as the parent
            // the relationship is found invalid (7007): a sound answer.
            if (rc != 0 && rc != CSSERR_FK_NOT_FOUND && rc != CSSERR_INVALID_PK)
                ++bad;
            CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
        }
    });
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(CssCacheCheck(), 0);
    Undefine('G');
}

}  // namespace
