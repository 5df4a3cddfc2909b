// RID scans: batches of at most 1023 RRNs and their answers, new key values
// restarting an open scan (more values than the plan was made with
// included), a failure inside a batch reaching the caller, plans that
// cannot run, and what the end gives back.
#include "ixfix.h"

#include <memory>

using namespace apsfix;

class ApsRidScanTest : public ApsIxTest {
protected:
    // K: 1023 rows of 1, 2500 of 2, one each of 3 to 99; B: the RRN modulo 10.
    void Open(const s_APSEnvCB* envCB = nullptr)
    {
        std::string err;
        ASSERT_TRUE(ixb::ParseColumns("K:I,B:I", &rows, &err)) << err;
        auto add = [&](int32_t k) {
            uint8_t* row = rows.AddRow();
            ixb::SetInt(rows, row, 0, k);
            ixb::SetInt(rows, row, 1, static_cast<int32_t>(rows.Rows() - 1) % 10);
        };
        for (int i = 0; i < 1023; ++i)
            add(1);
        for (int i = 0; i < 2500; ++i)
            add(2);
        for (int k = 3; k < 100; ++k)
            add(k);
        OpenSession(ixfix::BuildFile(rows, {{"IK", {0}}, {"IB", {1}}}, "rid.idx"), envCB);
    }
    s_APSQry_Hdr* Prepare(ixb::Query& q) { return q.Table(1, &rows, static_cast<int32_t>(rows.rowLen)).Get(); }
    // Sets the values of the query's IN list on K (its first predicate).
    void Values(ixb::Query& q, std::vector<std::vector<uint8_t>>* store, std::vector<const void*>* ptrs,
                const std::vector<int32_t>& keys)
    {
        store->clear();
        ptrs->clear();
        for (int32_t k : keys)
            store->push_back(I(k));
        for (auto& v : *store)
            ptrs->push_back(v.data());
        s_SargablePred& sp = q.PredAt(0, 0)->PredType.sarg;
        sp.pValue = ptrs->data();
        sp.NumValues = static_cast<int16_t>(ptrs->size());
    }

};

TEST_F(ApsRidScanTest, BatchesOfAtMost1023)
{
    Open();
    TraceLevels(kTrcL11);
    ixb::Query q;
    q.Pred(1, APS_OP_EQ, {I(1)});
    s_APSQry_Hdr* h = Prepare(q);
    s_APS_RidScan_Results* res = nullptr;
    ASSERT_EQ(aps->pApsRidScanSet(s.stmt, h, &res), 0);
    ASSERT_NE(res, nullptr);
    // Exactly 1023 rows: a full batch, then none.
    ASSERT_EQ(aps->pApsRidScanKey(s.stmt, h), 0);
    EXPECT_EQ(res->RetCode, 2);
    EXPECT_EQ(res->RRNCount, 1023);
    EXPECT_EQ(res->RRNs[1022], 1022);
    ASSERT_EQ(aps->pApsRidScanRRN(s.stmt), 0);
    EXPECT_EQ(res->RetCode, 3);
    EXPECT_EQ(res->RRNCount, 0);
    // 2500 rows: two full batches and the last.
    std::vector<std::vector<uint8_t>> store;
    std::vector<const void*> ptrs;
    Values(q, &store, &ptrs, {2});
    ASSERT_EQ(aps->pApsRidScanKey(s.stmt, h), 0);
    std::vector<int16_t> answers = {res->RetCode};
    std::vector<int16_t> counts = {res->RRNCount};
    while (res->RetCode == 2) {
        ASSERT_EQ(aps->pApsRidScanRRN(s.stmt), 0);
        answers.push_back(res->RetCode);
        counts.push_back(res->RRNCount);
    }
    EXPECT_EQ(answers, (std::vector<int16_t>{2, 2, 1}));
    EXPECT_EQ(counts, (std::vector<int16_t>{1023, 1023, 454}));
    EXPECT_EQ(res->RRNs[453], 1023 + 2499);
    // A key no row has.
    Values(q, &store, &ptrs, {500});
    ASSERT_EQ(aps->pApsRidScanKey(s.stmt, h), 0);
    EXPECT_EQ(res->RetCode, 3);
    VymTrcClear();
    EXPECT_EQ(aps->pApsRidScanEnd(s.stmt), 0);
    EXPECT_EQ(Texts("SL11", "APS_RidScan_End"), std::vector<std::string>{"EXEC-RETURN RowCount=0000003523"});
}

// New values on an open scan begin again from the first; an IN list longer
// than the one the plan was made with gets a larger value area.
TEST_F(ApsRidScanTest, NewKeyValuesRestartTheScan)
{
    Open();
    ixb::Query q;
    q.Pred(1, APS_OP_IN, {I(5), I(6)});
    s_APSQry_Hdr* h = Prepare(q);
    s_APS_RidScan_Results* res = nullptr;
    ASSERT_EQ(aps->pApsRidScanSet(s.stmt, h, &res), 0);
    std::vector<std::vector<uint8_t>> store;
    std::vector<const void*> ptrs;
    Values(q, &store, &ptrs, {2});
    ASSERT_EQ(aps->pApsRidScanKey(s.stmt, h), 0);
    ASSERT_EQ(res->RetCode, 2);   // open, in the middle of key 2
    std::vector<int32_t> keys;
    for (int k = 99; k >= 3; --k)
        keys.push_back(k);
    Values(q, &store, &ptrs, keys);
    ASSERT_EQ(aps->pApsRidScanKey(s.stmt, h), 0);
    EXPECT_EQ(res->RetCode, 1);
    std::vector<int32_t> got(res->RRNs, res->RRNs + res->RRNCount);
    std::vector<int32_t> expected;
    for (int k = 99; k >= 3; --k)
        expected.push_back(3523 + (k - 3));   // one row each, in the order of the values
    EXPECT_EQ(got, expected);
    EXPECT_EQ(s.Spec()->RestartId, 1);
    EXPECT_EQ(aps->pApsRidScanEnd(s.stmt), 0);
}

// A failure inside the batch comes back from APS_RidScan_Key; the block
// keeps the RRNs stored before it and its earlier answer.
TEST_F(ApsRidScanTest, FailureInsideABatchIsReturned)
{
    s_APSEnvCB cb = ixfix::EnvCB();
    cb.pIXMGetBlk = ixfix::FailingReader;
    Open(&cb);
    ixb::Query q;
    q.Pred(1, APS_OP_EQ, {I(2)});
    s_APSQry_Hdr* h = Prepare(q);
    s_APS_RidScan_Results* res = nullptr;
    ASSERT_EQ(aps->pApsRidScanSet(s.stmt, h, &res), 0);
    // The sequence block and the first block of the key's list can be read;
    // the list goes on in the next block, which cannot.
    ixfix::FailReadsAfter(2, 6767);
    VymTrcClear();
    EXPECT_EQ(aps->pApsRidScanKey(s.stmt, h), 6767);
    EXPECT_EQ(res->RetCode, 0);
    EXPECT_EQ(res->RRNCount, 1022);
    EXPECT_EQ(res->RRNs[0], 1023);
    EXPECT_EQ(Texts("EXCP", "APS_RidScan_Key").size(), 1u);
    EXPECT_EQ(aps->pApsRidScanRRN(s.stmt), 6767);   // the failure sticks
    EXPECT_EQ(aps->pApsRidScanEnd(s.stmt), 0);
}

TEST_F(ApsRidScanTest, PlansThatCannotRun)
{
    Open();
    ixb::Query q;
    q.Pred(1, APS_OP_BETWEEN, {I(3), I(9)});
    s_APSQry_Hdr* h = Prepare(q);
    // No plan yet, and ending one that is not there.
    EXPECT_EQ(aps->pApsRidScanKey(s.stmt, h), APSERR_PLAN_INVALID);
    EXPECT_EQ(aps->pApsRidScanRRN(s.stmt), APSERR_PLAN_INVALID);
    EXPECT_EQ(aps->pApsRidScanEnd(s.stmt), 0);
    s_APS_RidScan_Results* res = nullptr;
    ASSERT_EQ(aps->pApsRidScanSet(s.stmt, h, &res), 0);
    // A range needs both its bounds.
    q.PredAt(0, 0)->PredType.sarg.NumValues = 1;
    EXPECT_EQ(aps->pApsRidScanKey(s.stmt, h), APSERR_PLAN_INVALID);
    q.PredAt(0, 0)->PredType.sarg.NumValues = 2;
    ASSERT_EQ(aps->pApsRidScanKey(s.stmt, h), 0);
    EXPECT_EQ(res->RRNCount, 7);
    // A second set ends the first scan and gives back its heap.
    q.ResetSargable();
    ASSERT_EQ(aps->pApsRidScanSet(s.stmt, h, &res), 0);
    EXPECT_EQ(aps->pApsRidScanEnd(s.stmt), 0);
    EXPECT_EQ(s.Spec()->pRIDBlk, nullptr);
    EXPECT_EQ(static_cast<s_APS_StmtBlk*>(s.stmt)->hCHeap, 0u);
    EXPECT_EQ(aps->pApsRidScanKey(s.stmt, h), APSERR_PLAN_INVALID);
    // Without a usable index: 21706, and no RID scan is left on the statement.
    ixb::Query none;
    none.Pred(5, APS_OP_EQ, {I(1)});
    res = reinterpret_cast<s_APS_RidScan_Results*>(1);
    EXPECT_EQ(aps->pApsRidScanSet(s.stmt, Prepare(none), &res), APSERR_PLAN_GEN_NORID);
    EXPECT_EQ(res, nullptr);
    EXPECT_FALSE(s.Spec()->RidScan);
    EXPECT_EQ(static_cast<s_APS_StmtBlk*>(s.stmt)->hCHeap, 0u);
    // The statement still serves a cursor.
    int16_t rc = -1;
    q.ResetSargable();
    EXPECT_EQ(ixfix::CursorRrns(s, rows, q, &rc).size(), 7u);
    EXPECT_EQ(rc, 0);
    // Ending a RID scan on it ends the cursor's plan, but its compile heap
    // is the caller's and stays open.
    KQT_HHEAP cursorHeap = static_cast<s_APS_StmtBlk*>(s.stmt)->hCHeap;
    EXPECT_EQ(aps->pApsRidScanEnd(s.stmt), 0);
    void* blk = nullptr;
    EXPECT_EQ(mem->MemHeapAllocEntryLong(cursorHeap, 16, &blk), 0);
    std::vector<uint8_t> buf(rows.rowLen);
    EXPECT_EQ(aps->pApsFetch(s.stmt, nullptr, nullptr, buf.data(), rows.rowLen), APSERR_PLAN_INVALID);
}
