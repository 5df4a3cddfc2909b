// The index OR and AND operators over two sources that hand out given RRNs:
// each RRN once and in ascending order, the one-block and the paged map
// (one memory slot spilling to a temporary file), empty sources, RRNs
// outside the map, failures, termination and restart.
#include "apsfix.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>

using namespace apsfix;

namespace {

FakeSource g_fakes[2];

int16_t g_tmpFail = 0;
int16_t FailingTmpFile(const char*, void**) { return g_tmpFail; }

std::vector<int32_t> Union(std::vector<int32_t> a, const std::vector<int32_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    std::set<int32_t> s(a.begin(), a.end());
    return std::vector<int32_t>(s.begin(), s.end());
}

}  // namespace

class ApsBitMapTest : public ApsStmtTest {
protected:

    // A RID plan FETCH(OR(..)) or FETCH(AND(..)) over a table of `rows` rows
    // whose two index scans are replaced by the fake sources.
    void Plan(bool isOr, std::vector<int32_t> src1, std::vector<int32_t> src2, int32_t rows = 10000,
              uint32_t maxBitMap = 64u << 20)
    {
        g_fakes[0] = FakeSource{};
        g_fakes[1] = FakeSource{};
        g_fakes[0].rids = std::move(src1);
        g_fakes[1].rids = std::move(src2);
        g_fakes[0].status = g_fakes[1].status = APS_RID_DECIDED;
        IxDef a, b;
        a.name = "IXA";
        a.keys = {{1}};
        b.name = "IXB";
        b.keys = {{2}};
        a.cntTblRid = b.cntTblRid = rows;
        ix = std::make_unique<IndexFile>("bm.idx", ++buildTime, std::vector<IxDef>{a, b});
        ASSERT_EQ(aps->pApsOpenConn(c, nullptr, ix.get()), 0);
        cb.MaxBitMapBuffers = maxBitMap;
        Spec(s)->RidScan = 1;
        query = std::make_unique<Query>();
        if (isOr)
            query->Term({{1, APS_OP_EQ, {5}}}).Term({{2, APS_OP_EQ, {7}}});
        else
            query->Term({{1, APS_OP_EQ, {5}}, {2, APS_OP_EQ, {7}}});
        ASSERT_EQ(aps->pApsOpenCsr(s, CompileHeap(), query->Get()), 0);
        ASSERT_EQ(Op()->OpId.Ident, isOr ? APS_OPER_IXOR : APS_OPER_IXAND);
        UseFakeSource(Op()->pSrcData1, &g_fakes[0]);
        UseFakeSource(Op()->pSrcData2, &g_fakes[1]);
    }
    s_APE_IxAND* Op() { return reinterpret_cast<s_APE_IxAND*>(reinterpret_cast<s_APE_Fetch*>(Spec(s)->p1stStep)->pSrcData); }
    std::vector<int32_t> Drain(int16_t* last)
    {
        std::vector<int32_t> out;
        int32_t rrn = -1;
        while ((*last = aps->pApsFetch(s, nullptr, nullptr, &rrn, 4)) == 0)
            out.push_back(rrn);
        return out;
    }

    std::unique_ptr<IndexFile> ix;
    std::unique_ptr<Query> query;
    int32_t buildTime = 10;
};

TEST_F(ApsBitMapTest, OrDeliversEachRrnOnceInAscendingOrder)
{
    Plan(true, {9, 0, 3, 3, 9999}, {3, 5, 0});
    int16_t rc;
    EXPECT_EQ(Drain(&rc), (std::vector<int32_t>{0, 3, 5, 9, 9999}));
    EXPECT_EQ(rc, APSERR_NO_DATA);
    EXPECT_FALSE(Spec(s)->AndOrMax);
    EXPECT_EQ(Op()->Src1Rids, 5);
    EXPECT_EQ(Op()->Src2Rids, 3);
    EXPECT_EQ(Op()->RetnRids, 5);
    EXPECT_TRUE(Op()->TermValid);   // both sources decided their rows
    EXPECT_EQ(Op()->pHashMap, nullptr);   // given back at the end
}

TEST_F(ApsBitMapTest, AndDeliversTheCommonRrns)
{
    struct Case {
        std::vector<int32_t> a, b, both;
    } cases[] = {
        {{1, 5, 9, 12, 0}, {5, 12, 13, 0}, {0, 5, 12}},
        {{1, 2}, {3, 4}, {}},
        {{7}, {}, {}},
    };
    for (const Case& k : cases) {
        Plan(false, k.a, k.b);
        int16_t rc;
        EXPECT_EQ(Drain(&rc), k.both);
        EXPECT_EQ(rc, APSERR_NO_DATA);
        EXPECT_EQ(aps->pApsCloseCsr(s), 0);
    }
}

TEST_F(ApsBitMapTest, AndWithAnEmptyFirstSourceNeverCallsTheSecond)
{
    Plan(false, {}, {1, 2});
    int16_t rc;
    EXPECT_TRUE(Drain(&rc).empty());
    EXPECT_EQ(rc, APSERR_NO_DATA);
    EXPECT_EQ(g_fakes[1].calls, 0);
}

TEST_F(ApsBitMapTest, OrOfEmptySourcesEndsInBothMapForms)
{
    for (uint32_t limit : {64u << 20, 16384u + 64}) {
        Plan(true, {}, {}, 400000, limit);
        int16_t rc;
        EXPECT_TRUE(Drain(&rc).empty());
        EXPECT_EQ(rc, APSERR_NO_DATA);
        EXPECT_EQ(Spec(s)->AndOrMax, limit < 100000);
        EXPECT_EQ(Op()->WriteRid, 0);
        EXPECT_EQ(aps->pApsCloseCsr(s), 0);
    }
}

// RRNs spread over four ranges of 131072 with one 16 KB slot: blocks go to
// the temporary file and come back, and the answer is the one-block map's.
TEST_F(ApsBitMapTest, PagedOrWithOneSlotSpillsAndReadsBack)
{
    std::vector<int32_t> a = {5, 300000, 140000, 6, 300001, 140001, 7};
    // The build ends in the last range, so delivery begins with a range whose
    // block is in the file while another range holds the slot.
    std::vector<int32_t> b = {5, 131071, 131072, 262143, 262144, 399999};
    TraceLevels(kTrcL11);
    Plan(true, a, b, 400000, 16384 + 16);
    ASSERT_TRUE(Spec(s)->AndOrMax);
    ASSERT_EQ(Spec(s)->AO16K, 1u);
    int16_t rc;
    EXPECT_EQ(Drain(&rc), Union(a, b));
    EXPECT_EQ(rc, APSERR_NO_DATA);
    s_APE_IxAND* op = Op();
    EXPECT_GT(op->WriteRid, 0);
    EXPECT_GT(op->ReadRids, 0);
    EXPECT_EQ(op->CntBlk, 1u);
    EXPECT_EQ(op->UseLoc, 4u);
    EXPECT_EQ(LiveTempFiles(), 0);   // released with the map at the end
    EXPECT_EQ(aps->pApsCloseCsr(s), 0);
    char line[256];
    std::snprintf(line, sizeof line,
                  "EXEC-IXOR Sr1Rid=0000000007 Sr2Rid=0000000006 RetRid=0000000012 GetBlk=%06d PutBlk=%06d",
                  op->ReadRids, op->WriteRid);
    EXPECT_EQ(Texts("SL11", "APS_ApeOper_IdxOR"), std::vector<std::string>{line});
    // The same sources in one block of memory.
    Plan(true, a, b, 400000);
    EXPECT_EQ(Drain(&rc), Union(a, b));
}

TEST_F(ApsBitMapTest, PagedAndIgnoresTheSecondSourceOutsideTheFirstsRanges)
{
    Plan(false, {5, 200000, 9}, {70000, 5, 200000, 70001, 8}, 400000, 16384 + 64);
    ASSERT_TRUE(Spec(s)->AndOrMax);
    int16_t rc;
    EXPECT_EQ(Drain(&rc), (std::vector<int32_t>{5, 200000}));
    EXPECT_EQ(Op()->UseLoc, 2u);   // ranges 0 and 3: range 1 was never taken
    EXPECT_EQ(LiveTempFiles(), 0);
}

TEST_F(ApsBitMapTest, RrnOutsideTheMapFailsAndReleasesIt)
{
    for (uint32_t limit : {64u << 20, 16384u + 64}) {
        Plan(true, {3, 600000}, {1}, 400000, limit);   // past the fourth range as well
        VymTrcClear();
        int16_t rc;
        EXPECT_TRUE(Drain(&rc).empty());
        EXPECT_EQ(rc, APSERR_EXEC_OPERFAIL);
        EXPECT_EQ(Op()->pHashMap, nullptr);
        EXPECT_EQ(Op()->pHashBlk, nullptr);
        EXPECT_EQ(Texts("EXCP", "APS_ApeOper_IdxOR").size(), 1u);
        EXPECT_EQ(aps->pApsCloseCsr(s), 0);
    }
}

TEST_F(ApsBitMapTest, FailuresAreRecordedAndTheMapGoes)
{
    Plan(false, {1, 2, 3}, {2, 3});
    g_fakes[1].failAt = 2;
    g_fakes[1].failCode = 4444;
    int16_t rc;
    EXPECT_TRUE(Drain(&rc).empty());
    EXPECT_EQ(rc, 4444);
    int calls = g_fakes[0].calls + g_fakes[1].calls;
    int32_t rrn;
    EXPECT_EQ(aps->pApsFetch(s, nullptr, nullptr, &rrn, 4), 4444);   // again, without asking the sources
    EXPECT_EQ(g_fakes[0].calls + g_fakes[1].calls, calls);
    EXPECT_EQ(Op()->pHashMap, nullptr);
    EXPECT_EQ(aps->pApsCloseCsr(s), 0);

    // The temporary file cannot be made: its code, nothing left behind.
    cb.pEnvCreTmpFile = FailingTmpFile;
    g_tmpFail = 5151;
    Plan(true, {5, 300000, 140000}, {1}, 400000, 16384 + 16);
    EXPECT_TRUE(Drain(&rc).empty());
    EXPECT_EQ(rc, 5151);
    EXPECT_EQ(Op()->pHashBlk, nullptr);
}

TEST_F(ApsBitMapTest, TerminationThenRestart)
{
    Plan(true, {4, 2}, {8});
    int32_t rrn = -1;
    ASSERT_EQ(aps->pApsFetch(s, nullptr, nullptr, &rrn, 4), 0);
    EXPECT_EQ(rrn, 2);
    EXPECT_EQ(aps->pApsCloseCsr(s), 0);
    EXPECT_EQ(g_fakes[0].terminations, 1);
    EXPECT_EQ(g_fakes[1].terminations, 1);
    EXPECT_EQ(Op()->pHashMap, nullptr);
    // Terminated: a new call without a restart has nothing to give.
    s_APE_Return* spec = Spec(s);
    spec->TermReq = 0;
    Op()->OpId.pExec(&Op()->OpId, spec);
    EXPECT_EQ(Op()->OpId.RetCode, APSERR_NO_DATA);
    // A restart drains the (restarted) sources again and delivers their new combination.
    g_fakes[0].rids = {11, 1};
    g_fakes[0].pos = g_fakes[1].pos = 0;
    spec->Restart = 1;
    spec->RestartId = 5;
    Op()->OpId.Result = &rrn;
    Op()->OpId.pExec(&Op()->OpId, spec);
    EXPECT_EQ(Op()->OpId.RetCode, 0);
    EXPECT_EQ(rrn, 1);
    EXPECT_EQ(Op()->OpId.RestartId, 5);
    Op()->OpId.pExec(&Op()->OpId, spec);
    EXPECT_EQ(rrn, 8);
    spec->Restart = 0;
    spec->TermReq = 1;
    Op()->OpId.pExec(&Op()->OpId, spec);
    spec->TermReq = 0;
}
