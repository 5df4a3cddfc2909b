// Relationships read on several threads while definitions and aliases
// change: a thread that gives its creator-chain locks up to take them again
// (for write, or in handle order) reads nothing another thread freed
// meanwhile, and walks across two aliases in both directions never wait for
// each other in a circle (a hang ends the program through RunThreads' bound).
#include "relfix.h"

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

namespace {

// XA_REG: FAKE2.SALES.REGION depends on FAKE.KQTDEMO.CUSTOMER; AX_ORD:
// FAKE.KQTDEMO.ORDERS depends on FAKE2.SALES.REGION; besides the driver's
// links within each alias (ORDERS and REGION -> CUSTOMER, CUSTOMER itself).
class RelThreadsTest : public CssConTest {
protected:
    void SetUp() override
    {
        CssConTest::SetUp();
        ASSERT_EQ(PutDirRel(dss, Def("XA_REG", "REGION")), 0);
        DirRel ax{'P', "FAKE", "KQTDEMO", "ORDERS", "FAKE2", "SALES", "REGION", "AX_ORD", {"CUST_ID"}, {"CUST_ID"}};
        ax.DataType = RDB_DT_INTEGER;
        ASSERT_EQ(PutDirRel(dss, ax), 0);
    }
    // FAKE2.SALES.`dep` -> FAKE.KQTDEMO.CUSTOMER on NAME.
    static DirRel Def(const char* name, const char* dep)
    {
        DirRel d{'P', "FAKE2", "SALES", dep, "FAKE", "KQTDEMO", "CUSTOMER", name, {"NAME"}, {"NAME"}};
        d.DataType = RDB_DT_VARCHAR;
        return d;
    }
    // CSSMergeRels over the tables of both aliases; the answer, or the
    // first entry's code that is no sound answer.
    static int16_t Merge(uint8_t relType = 3)
    {
        const char* names[][3] = {{"FAKE", "KQTDEMO", "CUSTOMER"},
                                  {"FAKE", "KQTDEMO", "ORDERS"},
                                  {"FAKE2", "SALES", "REGION"},
                                  {"FAKE2", "KQTDEMO", "CUSTOMER"},
                                  {"FAKE", "SALES", "REGION"}};
        const int n = static_cast<int>(std::size(names));
        std::vector<char> mem(CssRelTblListBytes(n), 0);
        auto* l = reinterpret_cast<s_CSSRelTblList*>(mem.data());
        l->NumTbls = static_cast<int16_t>(n);
        for (int k = 0; k < n; ++k) {
            l->Tbl[k].pDBAlias = names[k][0];
            l->Tbl[k].pCID = names[k][1];
            l->Tbl[k].pTblName = names[k][2];
        }
        KQT_HRTN h = 0;
        int16_t rc = CSSMergeRels(1, relType, l, &h);
        if (h)
            rdbgfloc()->RDBFreeMem(h);
        for (int k = 0; rc == 0 && k < n; ++k)
            if (l->Tbl[k].ErrorRC != 0 && l->Tbl[k].ErrorRC != CSSERR_TBL_NOT_FOUND)
                rc = l->Tbl[k].ErrorRC;
        return rc;
    }
    // CSSAllTblRels from a table, every relationship transitively: the names.
    static int16_t AllRels(const char* alias, const char* cid, const char* tbl, std::set<std::string>* names)
    {
        s_CSSFKList* f = nullptr;
        KQT_HRTN mem = 0;
        int16_t rc = CSSAllTblRels(alias, cid, tbl, "%", "%", "%", "%", 3, 1, &f, &mem);
        for (s_CSSFKList* e = f; names && e; e = e->pNext)
            names->insert(e->RelName);
        if (mem)
            rdbgfloc()->RDBFreeMem(mem);
        return rc;
    }
    // A directory relationship of FAKE2.SALES.REGION added, moved to a parent
    // of its own alias (which clears the tables' constraint sets) and
    // removed, each change told to catalog services.
    int16_t Churn()
    {
        int16_t rc = PutDirRel(dss, Def("XR_MT", "REGION"));
        if (rc == 0)
            rc = CSSRelDefNotify('A', 'P', "FAKE2", "SALES", "REGION", "FAKE", "KQTDEMO", "CUSTOMER", "XR_MT");
        if (rc == 0)
            rc = CSSRelDefNotify('U', 'P', "FAKE2", "SALES", "REGION", "FAKE2", "KQTDEMO", "CUSTOMER", "XR_MT");
        if (rc == 0)
            rc = dss->IntDelKQTRel("FAKE2", "SALES", "REGION", "XR_MT", 'P', nullptr, nullptr);
        if (rc == 0)
            rc = CSSRelDefNotify('D', 'P', "FAKE2", "SALES", "REGION", nullptr, nullptr, nullptr, "XR_MT");
        return rc;
    }
};

// Two threads merge the tables of two aliases (building the constraints of
// links across them, which takes both aliases' creator chains for write)
// while another adds, moves and removes a directory relationship between
// them: the merge never follows a link the removal gave back.
TEST_F(RelThreadsTest, MergeWhileADirectoryRelationshipComesAndGoes)
{
    ASSERT_EQ(Merge(), 0) << Edata().ExtCode << " " << Edata().Token1;
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::atomic<int> merges{0};
    Threads(3, [&](int i) {
        if (i == 2) {
            for (int n = 0; n < 100; ++n)
                if (Churn() != 0)
                    ++bad;
            stop = true;
            return;
        }
        while (!stop || merges < 20) {
            if (Merge() != 0)
                ++bad;
            ++merges;
        }
    });
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(CssCacheCheck(), 0);
    // What is left answers as the directory says.
    std::set<std::string> names;
    ASSERT_EQ(AllRels("FAKE2", "SALES", "REGION", &names), 0);
    EXPECT_EQ(names.count("XR_MT"), 0u);
    EXPECT_EQ(names.count("XA_REG"), 1u);
}

// A link removed by a notice while another thread may still hold it (one
// that gave its creator chains up to take them for write) stays readable
// until the next refresh, and a constraint build that reaches it builds
// nothing: "not found".
TEST_F(RelThreadsTest, ARemovedLinkStaysReadableAndIsNotBuilt)
{
    ASSERT_EQ(PutDirRel(dss, Def("XR_MT", "REGION")), 0);
    ASSERT_EQ(Merge(), 0);
    // Changed with the same parent: its constraint goes.
    ASSERT_EQ(CSSRelDefNotify('U', 'P', "FAKE2", "SALES", "REGION", "FAKE", "KQTDEMO", "CUSTOMER", "XR_MT"), 0);
    s_CSS_Rel_Link* l = Cid("FAKE2", "SALES")->pDepRelKQT;
    while (l && std::strcmp(l->pRelName, "XR_MT") != 0)
        l = l->pDepNext;
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(CssLinkCon(l), nullptr);
    ASSERT_EQ(dss->IntDelKQTRel("FAKE2", "SALES", "REGION", "XR_MT", 'P', nullptr, nullptr), 0);
    ASSERT_EQ(CSSRelDefNotify('D', 'P', "FAKE2", "SALES", "REGION", nullptr, nullptr, nullptr, "XR_MT"), 0);
    EXPECT_STREQ(l->pRelName, "XR_MT");
    EXPECT_EQ(CSSCacheBldCon(l), CSSERR_FK_NOT_FOUND);
    CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
    EXPECT_EQ(CssLinkCon(l), nullptr);
    EXPECT_EQ(Names(Cid("FAKE2", "SALES")->pDepRelKQT, false), Strs{"XA_REG"});
    EXPECT_EQ(CssCacheCheck(), 0);
}

// Threads walk every relationship from either end of the two aliases on a
// cold cache, round after round: the link builds that take both aliases'
// creator chains for write never wait in a circle with a walk holding them
// for read, and every walk finds the same relationships.
TEST_F(RelThreadsTest, ColdWalksAcrossTwoAliasesInBothDirections)
{
    std::set<std::string> want;
    ASSERT_EQ(AllRels("FAKE2", "SALES", "REGION", &want), 0);
    ASSERT_TRUE(want.count("XA_REG") && want.count("AX_ORD"));
    for (int round = 0; round < 12; ++round) {
        ASSERT_EQ(Unbound(CSSCacheReFresh()), 0);
        const int n = 4;
        std::vector<std::set<std::string>> got(n);
        std::vector<int16_t> rc(n, -2);
        Threads(n, [&](int i) {
            rc[i] = i % 2 ? AllRels("FAKE2", "SALES", "REGION", &got[i]) : AllRels("FAKE", "KQTDEMO", "ORDERS", &got[i]);
            CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
        });
        for (int i = 0; i < n; ++i) {
            ASSERT_EQ(rc[i], 0) << "round " << round << " thread " << i;
            EXPECT_EQ(got[i], want) << "round " << round << " thread " << i;
        }
    }
    EXPECT_EQ(CssCacheCheck(), 0);
}

// Merges and table-set lookups over two aliases while one of them is
// removed and created again: each ends, with an answer or "not there".
TEST_F(RelThreadsTest, MergeAndRelTblsWhileAnAliasComesAndGoes)
{
    ASSERT_EQ(Merge(), 0);
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::atomic<int> answered{0};
    int16_t churn = 0;
    Threads(4, [&](int i) {
        if (i == 3) {
            for (int n = 0; n < 60 && churn == 0; ++n) {
                DSS_DBAliasRec rec = AliasRec("FAKE2");
                if ((churn = CSSRemoveDBAlias("FAKE2")) != 0 || (churn = CSSCreateDBAlias(&rec)) != 0)
                    break;
                // The walks read (and build) across both aliases meanwhile.
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
            }
            stop = true;
            return;
        }
        while (!stop) {
            int16_t rc = 0;
            if (i < 2) {
                rc = Merge();
            } else {
                std::vector<char> mem(CssRelTblListBytes(2), 0);
                auto* l = reinterpret_cast<s_CSSRelTblList*>(mem.data());
                l->NumTbls = 2;
                l->Tbl[0].pDBAlias = "FAKE2";
                l->Tbl[0].pCID = "SALES";
                l->Tbl[0].pTblName = "REGION";
                l->Tbl[1].pDBAlias = "FAKE";
                l->Tbl[1].pCID = "KQTDEMO";
                l->Tbl[1].pTblName = "ORDERS";
                rc = CSSRelTbls("FAKE", "KQTDEMO", "CUSTOMER", l);
            }
            if (rc != 0 && rc != CSSERR_DBALIAS_UNKNOWN)
                ++bad;
            if (rc == 0)
                ++answered;
            CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
        }
    });
    EXPECT_EQ(churn, 0);
    EXPECT_EQ(bad.load(), 0);
    EXPECT_GT(answered.load(), 0);
    EXPECT_EQ(CssCacheCheck(), 0);
}

}  // namespace
