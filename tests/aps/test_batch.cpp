// Index OR and AND as RID scans over real index scans: the RRNs that move in
// batches between the operators when entry and exit tracing is off give the
// answer, the statistics and the batches of the call-per-RRN path; with
// tracing on the trace is the one the call-per-RRN path writes. One-block bit
// maps are kept by the connection between runs, cleared, and given back with it.
#include "ixfix.h"

#include <algorithm>
#include <iterator>
#include <random>
#include <sstream>

using namespace apsfix;

namespace {

// What a run leaves to compare: the batches as the caller got them and the
// counts of every operator.
struct ScanRun {
    std::vector<int32_t> rrns;
    std::vector<int> retCodes;
    std::vector<int64_t> counts;
    int16_t rc = 0;
    bool operator==(const ScanRun&) const = default;
};

void Counts(const s_APE_Operator* op, std::vector<int64_t>* out)
{
    if (!op)
        return;
    out->push_back(op->Ident);
    if (op->Ident == APS_OPER_FETCH) {
        auto* f = reinterpret_cast<const s_APE_Fetch*>(op);
        out->insert(out->end(), {f->RetRowProc, f->XfmRowRead, f->Eod});
        Counts(f->pSrcData, out);
    } else if (op->Ident == APS_OPER_IXSCAN) {
        auto* s = reinterpret_cast<const s_APE_IxScan*>(op);
        out->insert(out->end(), {s->RetEntProc, s->SeqEntProc, s->SeqBlkRead, s->DupBlkRead, s->DupBlkProc,
                                 s->DupEntProc, s->SargKApply, s->Eod});
    } else {
        auto* a = reinterpret_cast<const s_APE_IxAND*>(op);
        out->insert(out->end(), {a->Src1Rids, a->Src2Rids, a->RetnRids, a->TermValid, a->Eod});
        Counts(a->pSrcData1, out);
        Counts(a->pSrcData2, out);
    }
}

std::vector<int32_t> Union(const std::vector<int32_t>& a, const std::vector<int32_t>& b)
{
    std::vector<int32_t> out;
    std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
}

std::vector<int32_t> Intersection(const std::vector<int32_t>& a, const std::vector<int32_t>& b)
{
    std::vector<int32_t> out;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
}

std::vector<int32_t> Sample(std::mt19937& rng, int rows, int n)
{
    std::vector<int32_t> v;
    for (int i = 0; i < n; ++i)
        v.push_back(static_cast<int32_t>(rng() % rows));
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
}

// The trace of an OR of two index scans read as a RID scan, with entry and
// exit tracing and the statistics on, as the operators wrote it when each
// call handed on one RRN.
const char* const kGoldenTrace = R"(STDE APS_RidScan_Set Entered
STDE APS_GenPlan Entered
STDX APS_GenPlan Success
STDX APS_RidScan_Set Success
STDE APS_RidScan_Key Entered
STDE APS_RidScan_RRN Entered
STDE APS_ApeOper_Fetch Entered
STDE APS_ApeOper_IdxOR Entered
STDE APS_ApeOper_IdxScan Entered
STDX APS_ApeOper_IdxScan Success
STDE APS_ApeOper_IdxScan Entered
STDX APS_ApeOper_IdxScan Success
STDE APS_ApeOper_IdxScan Entered
STDX APS_ApeOper_IdxScan Success
STDE APS_ApeOper_IdxScan Entered
STDE APS_ApeOper_IdxScan Entered
STDX APS_ApeOper_IdxScan Success
STDE APS_ApeOper_IdxScan Entered
STDX APS_ApeOper_IdxScan Success
STDE APS_ApeOper_IdxScan Entered
STDX APS_ApeOper_IdxScan Success
STDE APS_ApeOper_IdxScan Entered
STDX APS_ApeOper_IdxOR Success
STDX APS_ApeOper_Fetch Success
STDE APS_ApeOper_Fetch Entered
STDE APS_ApeOper_IdxOR Entered
STDX APS_ApeOper_IdxOR Success
STDX APS_ApeOper_Fetch Success
STDE APS_ApeOper_Fetch Entered
STDE APS_ApeOper_IdxOR Entered
STDX APS_ApeOper_IdxOR Success
STDX APS_ApeOper_Fetch Success
STDE APS_ApeOper_Fetch Entered
STDE APS_ApeOper_IdxOR Entered
STDX APS_ApeOper_IdxOR Success
STDX APS_ApeOper_Fetch Success
STDE APS_ApeOper_Fetch Entered
STDE APS_ApeOper_IdxOR Entered
STDX APS_ApeOper_IdxOR Success
STDX APS_ApeOper_Fetch Success
STDE APS_ApeOper_Fetch Entered
STDE APS_ApeOper_IdxOR Entered
STDX APS_RidScan_RRN Success
STDX APS_RidScan_Key MyRet=0
STDX APS_RidScan_Key Success
STDE APS_RidScan_End Entered
STDE APS_ApeOper_Fetch Entered
STDE APS_ApeOper_IdxOR Entered
STDE APS_ApeOper_IdxScan Entered
SL11 APS_ApeOper_IdxScan EXEC-IXSCAN Index File Name=batch1.idx
SL11 APS_ApeOper_IdxScan EXEC-IXSCAN IndexName=IY                                      
SL11 APS_ApeOper_IdxScan IBlkRead=0000000000 IBlkScan=0000000000 IEntScan=0000000000
SL11 APS_ApeOper_IdxScan SBlkRead=0000000001 SBlkScan=0000000001 SEntScan=0000000006
SL11 APS_ApeOper_IdxScan SEntProc=0000000001 SargKApp=0000000001 SargIApp=0000000000
SL11 APS_ApeOper_IdxScan DBlkRead=0000000001 DBlkProc=0000000001 DEntProc=0000000003
SL11 APS_ApeOper_IdxScan CountRid=0000000003
STDE APS_ApeOper_IdxScan Entered
SL11 APS_ApeOper_IdxScan EXEC-IXSCAN Index File Name=batch1.idx
SL11 APS_ApeOper_IdxScan EXEC-IXSCAN IndexName=IX                                      
SL11 APS_ApeOper_IdxScan IBlkRead=0000000000 IBlkScan=0000000000 IEntScan=0000000000
SL11 APS_ApeOper_IdxScan SBlkRead=0000000001 SBlkScan=0000000001 SEntScan=0000000006
SL11 APS_ApeOper_IdxScan SEntProc=0000000001 SargKApp=0000000001 SargIApp=0000000000
SL11 APS_ApeOper_IdxScan DBlkRead=0000000001 DBlkProc=0000000001 DEntProc=0000000003
SL11 APS_ApeOper_IdxScan CountRid=0000000003
SL11 APS_ApeOper_IdxOR EXEC-IXOR Sr1Rid=0000000003 Sr2Rid=0000000003 RetRid=0000000005 GetBlk=000000 PutBlk=000000
SL11 APS_RidScan_End EXEC-RETURN RowCount=0000000005
STDX APS_RidScan_End Success
)";

std::vector<int32_t> Range(int32_t from, int32_t to)
{
    std::vector<int32_t> v;
    for (int32_t r = from; r < to; ++r)
        v.push_back(r);
    return v;
}

}  // namespace

class ApsBatchTest : public ApsIxTest {
protected:
    // Columns X, Y, Z: 1 in the rows of lists[0], [1], [2], elsewhere a value
    // of the row's own (so that the indexes look selective to the planner).
    void Open(int n, const std::vector<std::vector<int32_t>>& lists, const s_APSEnvCB* envCB = nullptr)
    {
        std::string err;
        rows = ixb::RowFile{};
        ASSERT_TRUE(ixb::ParseColumns("X:I,Y:I,Z:I", &rows, &err)) << err;
        for (int r = 0; r < n; ++r) {
            uint8_t* row = rows.AddRow();
            for (int c = 0; c < 3; ++c) {
                bool in = c < static_cast<int>(lists.size()) &&
                          std::binary_search(lists[c].begin(), lists[c].end(), r);
                ixb::SetInt(rows, row, c, in ? 1 : r + 2);
            }
        }
        s.Close();
        index.reset();
        OpenSession(ixfix::BuildFile(rows, {{"IX", {0}}, {"IY", {1}}, {"IZ", {2}}}, "batch" + std::to_string(++files_) + ".idx"),
                    envCB);
    }

    // X = 1 OR Y = 1 [OR Z = 1], or X = 1 AND Y = 1.
    static void Make(ixb::Query& q, bool isOr, int preds = 2)
    {
        for (int c = 1; c <= preds; ++c) {
            if (c > 1 && isOr)
                q.Term();
            q.Pred(static_cast<int16_t>(c), APS_OP_EQ, {I(1)});
        }
    }

    // One RID scan of the query with the trace mask given; its batches and counts.
    ScanRun RidScan(ixb::Query& q, uint32_t mask, std::string* plan = nullptr)
    {
        ScanRun run;
        q.ResetSargable();
        s_APSQry_Hdr* h = q.Table(1, &rows, static_cast<int32_t>(rows.rowLen)).Get();
        TraceLevels(mask);
        s_APS_RidScan_Results* res = nullptr;
        run.rc = aps->pApsRidScanSet(s.stmt, h, &res);
        if (run.rc == 0)
            run.rc = aps->pApsRidScanKey(s.stmt, h);
        while (run.rc == 0) {
            run.rrns.insert(run.rrns.end(), res->RRNs, res->RRNs + res->RRNCount);
            run.retCodes.push_back(res->RetCode);
            if (res->RetCode != 2)
                break;
            run.rc = aps->pApsRidScanRRN(s.stmt);
        }
        if (plan)
            *plan = Tree(s.Spec()->p1stStep);
        Counts(s.Spec()->p1stStep, &run.counts);
        run.counts.insert(run.counts.end(), {s.Spec()->RowCnt, s.Spec()->ActIdxIO, s.Spec()->LastRRN});
        int16_t end = aps->pApsRidScanEnd(s.stmt);
        if (!run.rc)
            run.rc = end;
        TraceLevels(0);
        return run;
    }

    // The same query through the call-per-RRN path (entry tracing on, not
    // captured) and the batched one.
    void Compare(const std::string& what, bool isOr, int preds, const std::vector<int32_t>& expected)
    {
        ixb::Query q;
        Make(q, isOr, preds);
        std::string plan;
        RidScan(q, 0);   // the roots are read once for the connection's indexes
        VymTrcCapture(0);
        ScanRun perCall = RidScan(q, 0x1);
        VymTrcCapture(1);
        ScanRun batched = RidScan(q, 0, &plan);
        EXPECT_EQ(batched.rc, 0) << what;
        EXPECT_NE(plan.find(isOr ? "OR(" : "AND("), std::string::npos) << what << ": " << plan;
        EXPECT_EQ(batched.rrns, expected) << what;
        EXPECT_TRUE(perCall == batched) << what << ": the batched run differs from the call-per-RRN run";
    }

    int files_ = 0;
};

// Random lists of every kind, and lists whose lengths fall at either side of
// the 1023 RRNs of a batch and of a duplicate block.
TEST_F(ApsBatchTest, BatchedRunsMatchTheCallPerRrnPath)
{
    std::mt19937 rng(4711);
    constexpr int kRows = 6000;
    struct Case {
        std::string what;
        std::vector<int32_t> a, b;
    };
    std::vector<int32_t> r1 = Sample(rng, kRows, 1500), r2 = Sample(rng, kRows, 2500);
    std::vector<Case> cases = {
        {"both empty", {}, {}},
        {"first empty", {}, Sample(rng, kRows, 700)},
        {"second empty", Sample(rng, kRows, 700), {}},
        {"disjoint", Range(0, 1500), Range(1500, 4000)},
        {"identical", r1, r1},
        {"random", r1, r2},
        {"1023 and 1024", Range(0, 1023), Range(3000, 4024)},
        {"2046 and 2047, overlapping", Range(1000, 3046), Range(2000, 4047)},
        {"one RRN each, the last rows", {kRows - 1}, {kRows - 2}},
        {"every row", Range(0, kRows), Sample(rng, kRows, 100)},
    };
    for (const Case& c : cases) {
        Open(kRows, {c.a, c.b});
        Compare(c.what + " (OR)", true, 2, Union(c.a, c.b));
        Compare(c.what + " (AND)", false, 2, Intersection(c.a, c.b));
    }
    // An OR as a source of an OR.
    std::vector<int32_t> r3 = Sample(rng, kRows, 1800);
    Open(kRows, {r1, r2, r3});
    Compare("three terms", true, 3, Union(Union(r1, r2), r3));
}

// With entry and exit tracing on, every operator is called once per RRN and
// the trace is the one the operators wrote before batches were taken.
TEST_F(ApsBatchTest, TraceWithEntryAndExitTracingIsOneCallPerRrn)
{
    Open(40, {{3, 7, 9}, {1, 7, 30}});
    ixb::Query q;
    Make(q, true);
    VymTrcClear();
    ScanRun run = RidScan(q, kTrcEntryExit | kTrcL11);
    ASSERT_EQ(run.rc, 0);
    EXPECT_EQ(run.rrns, (std::vector<int32_t>{1, 3, 7, 9, 30}));
    std::ostringstream got;
    for (const VymTrcRec& r : Captured())
        if (r.Comp == KQT_COMP_APS)
            got << r.Kind << ' ' << r.Func << ' ' << r.Text << '\n';
    EXPECT_EQ(got.str(), kGoldenTrace);
}

// The one-block map of a run stays with the connection, cleared, and the
// next run takes it: a larger run then a smaller one leaves no stale bits,
// nor does a run abandoned half-read. Freeing the connection gives it back.
TEST_F(ApsBatchTest, ConnectionKeepsItsMapsBetweenRuns)
{
    constexpr int kRows = 20000;
    std::mt19937 rng(99);
    std::vector<int32_t> big = Sample(rng, kRows, 9000), other = Sample(rng, kRows, 300),
                         small = Sample(rng, kRows, 40);
    Open(kRows, {big, other, small});
    auto blocks = [] {
        VymLeaks l{};
        VymLeakCounts(&l);
        return l.Blocks;
    };
    auto query = [](ixb::Query& q, bool isOr, int16_t c1, int16_t c2) {
        q.Pred(c1, APS_OP_EQ, {I(1)});
        if (isOr)
            q.Term();
        q.Pred(c2, APS_OP_EQ, {I(1)});
    };
    ixb::Query large, smaller, both;
    query(large, true, 1, 2);     // X = 1 OR Y = 1
    query(smaller, true, 3, 2);   // Z = 1 OR Y = 1
    query(both, false, 1, 3);     // X = 1 AND Z = 1

    int64_t before = blocks();
    ScanRun first = RidScan(large, 0);
    ASSERT_EQ(first.rc, 0);
    EXPECT_EQ(first.rrns, Union(big, other));
    EXPECT_EQ(blocks(), before + 1);   // the OR's map, kept
    ScanRun second = RidScan(smaller, 0);
    ASSERT_EQ(second.rc, 0);
    EXPECT_EQ(second.rrns, Union(small, other));
    EXPECT_EQ(blocks(), before + 1);   // the same map again

    // A large run abandoned after its first batch, then a smaller one.
    large.ResetSargable();
    s_APSQry_Hdr* h = large.Table(1, &rows, static_cast<int32_t>(rows.rowLen)).Get();
    s_APS_RidScan_Results* res = nullptr;
    ASSERT_EQ(aps->pApsRidScanSet(s.stmt, h, &res), 0);
    ASSERT_EQ(aps->pApsRidScanKey(s.stmt, h), 0);
    ASSERT_EQ(res->RetCode, 2);   // half read: the map still holds bits
    EXPECT_EQ(aps->pApsRidScanEnd(s.stmt), 0);
    EXPECT_EQ(blocks(), before + 1);
    ScanRun third = RidScan(smaller, 0);
    EXPECT_EQ(third.rrns, second.rrns);

    // An AND's map (two bits a row) is larger: a second one is kept, and
    // the OR takes its own again.
    ScanRun a = RidScan(both, 0);
    ASSERT_EQ(a.rc, 0);
    EXPECT_EQ(a.rrns, Intersection(big, small));
    EXPECT_EQ(blocks(), before + 2);
    EXPECT_EQ(RidScan(smaller, 0).rrns, second.rrns);
    EXPECT_EQ(blocks(), before + 2);

    // Statements hand their maps to the connection, which gives them back
    // when it is freed.
    EXPECT_EQ(aps->pApsFreeHandle(APS_HTYPE_STMT, s.stmt), 0);
    s.stmt = nullptr;
    EXPECT_EQ(blocks(), before + 2);
    EXPECT_EQ(aps->pApsFreeHandle(APS_HTYPE_CONN, s.conn), 0);
    s.conn = nullptr;
    EXPECT_EQ(blocks(), before);
}

// A paged map is the caller's bounded storage: it goes at the end of its run.
TEST_F(ApsBatchTest, PagedMapsAreNotKept)
{
    constexpr int kRows = 300000;
    std::mt19937 rng(3);
    std::vector<int32_t> a = Sample(rng, kRows, 3000), b = Sample(rng, kRows, 3000);
    s_APSEnvCB cb1 = ixfix::EnvCB();
    cb1.MaxBitMapBuffers = 16384 + 64;
    Open(kRows, {a, b}, &cb1);
    VymLeaks l0{};
    VymLeakCounts(&l0);
    ixb::Query q;
    Make(q, true);
    std::string plan;
    ScanRun run = RidScan(q, 0, &plan);
    ASSERT_EQ(run.rc, 0);
    EXPECT_EQ(run.rrns, Union(a, b));
    VymLeaks l1{};
    VymLeakCounts(&l1);
    EXPECT_EQ(l1.Blocks, l0.Blocks);
}
