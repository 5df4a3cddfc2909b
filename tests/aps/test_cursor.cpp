// Cursors, row tests and the table scan and fetch operators.
#include "apsfix.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

using namespace apsfix;

class ApsCursorTest : public ApsStmtTest {
protected:
    void SetUp() override
    {
        ApsStmtTest::SetUp();
        if (HasFatalFailure())
            return;
        FillTable(&table, 50);
        ASSERT_EQ(aps->pApsOpenConn(c, &table, nullptr), 0);
    }
    int16_t Open(Query& q)
    {
        eval.query = q.Get();
        return aps->pApsOpenCsr(s, CompileHeap(), eval.query);
    }
    // Fetches to the end; the column 0 values (the RRNs) of the rows.
    std::vector<int32_t> FetchAll(int16_t* last = nullptr)
    {
        std::vector<int32_t> ids;
        std::vector<uint8_t> buf(table.rowLen);
        int16_t rc;
        while ((rc = aps->pApsFetch(s, &eval.cb, CompFunc, buf.data(), table.rowLen)) == 0)
            ids.push_back(IntCol(buf.data(), 0));
        if (last)
            *last = rc;
        return ids;
    }
    std::vector<int32_t> Expected(const s_APSQry_Hdr* q)
    {
        std::vector<int32_t> ids;
        for (const auto& row : table.rows)
            if (QueryAccepts(q, row.data()))
                ids.push_back(IntCol(row.data(), 0));
        return ids;
    }
    s_APE_TbScan* Scan() { return reinterpret_cast<s_APE_TbScan*>(Spec(s)->p1stStep); }

    RowEval eval;
};

TEST_F(ApsCursorTest, QueryWithoutPredicatesReturnsEveryRow)
{
    Query q;
    q.Table(1, &table, static_cast<int32_t>(table.rowLen));
    ASSERT_EQ(Open(q), 0);
    EXPECT_EQ(eval.query->NeedFullRowCompare, 1);
    EXPECT_TRUE(Spec(s)->TblScan);
    int16_t last = 0;
    std::vector<int32_t> ids = FetchAll(&last);
    EXPECT_EQ(last, APSERR_NO_DATA);
    EXPECT_EQ(ids, Expected(eval.query));
    EXPECT_EQ(ids.size(), 50u);
    EXPECT_EQ(eval.calls, 0);   // nothing to compare
    EXPECT_EQ(Spec(s)->RowCnt, 50);
    EXPECT_TRUE(Spec(s)->Eod);
    EXPECT_EQ(aps->pApsCloseCsr(s), 0);
}

// Without an index file every query is a table scan that keeps exactly the
// rows the caller's compare accepts.
TEST_F(ApsCursorTest, TableScanReturnsExactlyTheRowsCompFuncAccepts)
{
    std::vector<std::function<void(Query&)>> queries = {
        [](Query& q) { q.Term({{1, APS_OP_EQ, {3}}}); },
        [](Query& q) { q.Term({{1, APS_OP_IN, {1, 4, 9}}, {0, APS_OP_GT, {20}}}); },
        [](Query& q) { q.Term({{0, APS_OP_BETWEEN, {10, 15}, 1, 0, 1}}).Term({{1, APS_OP_EQ, {0}}}); },
        [](Query& q) { q.Term({{0, APS_OP_NOTBETWEEN, {5, 45}}, {1, APS_OP_NE, {2}, 0}}); },
        [](Query& q) { q.Term({{0, APS_OP_LT, {0}}}); },
    };
    for (size_t i = 0; i < queries.size(); ++i) {
        Query q;
        q.Table(1, &table, static_cast<int32_t>(table.rowLen));
        queries[i](q);
        eval.calls = 0;
        ASSERT_EQ(Open(q), 0) << i;
        EXPECT_EQ(eval.query->NeedFullRowCompare, 2) << i;
        std::vector<int32_t> ids = FetchAll();
        EXPECT_EQ(ids, Expected(eval.query)) << i;
        EXPECT_EQ(eval.calls, 50) << i;
        s_APE_TbScan* t = Scan();
        EXPECT_EQ(t->XfmRowRead, 50) << i;
        EXPECT_EQ(t->RetRowProc, static_cast<int32_t>(ids.size())) << i;
        EXPECT_EQ(aps->pApsCloseCsr(s), 0);
    }
}

TEST_F(ApsCursorTest, EmptyTableEndsAtOnceWithZeroStatistics)
{
    table.rows.clear();
    TraceLevels(kTrcL11);
    Query q;
    q.Table(1, &table, 16).Stats(1000, 1000, 100);
    ASSERT_EQ(Open(q), 0);
    std::vector<uint8_t> buf(16);
    EXPECT_EQ(aps->pApsFetch(s, &eval.cb, CompFunc, buf.data(), 16), APSERR_NO_DATA);
    EXPECT_EQ(table.scansStarted, 1);
    EXPECT_EQ(table.scansEnded, 1);
    EXPECT_EQ(Texts("SL11"), std::vector<std::string>{"EXEC-TBSCAN XfmRRead=0000000000 XfmRProc=0000000000"});
    VymTrcClear();
    EXPECT_EQ(aps->pApsCloseCsr(s), 0);
    EXPECT_EQ(aps->pApsCloseCsr(s), 0);
    // One pair of run statistics, however often the cursor is closed.
    std::vector<std::string> stats = Texts("SL11");
    ASSERT_EQ(stats.size(), 2u);
    double cost = 1000 * 0.33 + 0 + 10 + 0.005;
    double actual = 10 + 0 + 0 * 0.33 + 0.005;
    EXPECT_EQ(Spec(s)->Cost, cost);
    EXPECT_EQ(Spec(s)->ActCost, actual);
    EXPECT_EQ(stats[0], Fmt("EXEC-RET EstCards=0000001000 EstTblIO=0000000010 EstIdxIO=0000000000 EstCost=%7.2f", cost));
    EXPECT_EQ(stats[1], Fmt("EXEC-RET RowCount=0000000000 ActTblIO=0000000010 ActIdxIO=0000000000 ActCost=%7.2f", actual));
}

TEST_F(ApsCursorTest, ActualCostWeighsRowsAndBlocks)
{
    Query q;
    q.Table(1, &table, 16);
    ASSERT_EQ(Open(q), 0);
    std::vector<uint8_t> buf(16);
    ASSERT_EQ(aps->pApsFetch(s, &eval.cb, CompFunc, buf.data(), 16), 0);
    Spec(s)->RowCnt = 100;
    Spec(s)->ActTblIO = 10;
    Spec(s)->ActIdxIO = 5;
    ASSERT_EQ(aps->pApsCloseCsr(s), 0);
    EXPECT_EQ(Spec(s)->ActCost, 10 + 5 + 100 * 0.33 + 0.005);
    EXPECT_DOUBLE_EQ(Spec(s)->ActCost, 48.005);
}

// Block counts of large files add up in double, past the 32-bit range.
TEST_F(ApsCursorTest, ActualCostOfLargeBlockCountsDoesNotWrap)
{
    Query q;
    q.Table(1, &table, 16);
    ASSERT_EQ(Open(q), 0);
    std::vector<uint8_t> buf(16);
    ASSERT_EQ(aps->pApsFetch(s, &eval.cb, CompFunc, buf.data(), 16), 0);
    Spec(s)->RowCnt = INT32_MAX;
    Spec(s)->ActTblIO = INT32_MAX;
    Spec(s)->ActIdxIO = INT32_MAX;
    ASSERT_EQ(aps->pApsCloseCsr(s), 0);
    EXPECT_EQ(Spec(s)->ActCost, 2.0 * INT32_MAX + INT32_MAX * 0.33 + 0.005);
}

TEST_F(ApsCursorTest, FetchWithoutAPlanIsRefused)
{
    std::vector<uint8_t> buf(16);
    EXPECT_EQ(aps->pApsFetch(s, &eval.cb, CompFunc, buf.data(), 16), APSERR_PLAN_INVALID);
    EXPECT_EQ(aps->pApsCloseCsr(s), 0);   // nothing to close
    // An open that fails leaves no plan to run, not even an earlier one.
    Query good;
    good.Table(1, &table, 16);
    ASSERT_EQ(Open(good), 0);
    Query bad;
    bad.Table(1, &table, -1);
    EXPECT_EQ(Open(bad), APSERR_PLAN_GEN_FAIL);
    EXPECT_EQ(aps->pApsFetch(s, &eval.cb, CompFunc, buf.data(), 16), APSERR_PLAN_INVALID);
    std::vector<std::string> excp = Texts("EXCP", "APS_Fetch");
    ASSERT_EQ(excp.size(), 2u);
    EXPECT_EQ(excp[0].rfind("Failed rc=21705 hdl=", 0), 0u);
}

TEST_F(ApsCursorTest, FetchAnswersAndExitTexts)
{
    TraceLevels(kTrcEntryExit);
    table.rows.resize(1);
    Query q;
    q.Table(1, &table, 16);
    ASSERT_EQ(Open(q), 0);
    VymTrcClear();
    std::vector<uint8_t> buf(16);
    EXPECT_EQ(aps->pApsFetch(s, &eval.cb, CompFunc, buf.data(), 16), 0);
    EXPECT_EQ(aps->pApsFetch(s, &eval.cb, CompFunc, buf.data(), 16), APSERR_NO_DATA);
    std::vector<std::string> exits = Texts("STDX", "APS_Fetch");
    EXPECT_EQ(exits, (std::vector<std::string>{"Success", "No Data"}));
    EXPECT_TRUE(Texts("EXCP").empty());
    std::vector<VymTrcRec> recs = Captured();
    bool operTraced = false;
    for (const VymTrcRec& r : recs)
        operTraced |= std::strcmp(r.Module, "apsxexec") == 0 && std::strcmp(r.Func, "APS_ApeOper_TblScan") == 0;
    EXPECT_TRUE(operTraced);
    // Fetches after the end keep answering from the operators; so does one
    // after a close.
    EXPECT_EQ(aps->pApsFetch(s, &eval.cb, CompFunc, buf.data(), 16), APSERR_NO_DATA);
    EXPECT_EQ(aps->pApsCloseCsr(s), 0);
    EXPECT_EQ(aps->pApsFetch(s, &eval.cb, CompFunc, buf.data(), 16), APSERR_NO_DATA);
    EXPECT_EQ(table.scansStarted, 1);
}

TEST_F(ApsCursorTest, CallbackFailureIsStickyAndEndsTheScan)
{
    table.failScanAt = 3;
    table.failCode = 9123;
    Query q;
    q.Table(1, &table, 16);
    ASSERT_EQ(Open(q), 0);
    std::vector<uint8_t> buf(16);
    EXPECT_EQ(aps->pApsFetch(s, &eval.cb, CompFunc, buf.data(), 16), 0);
    EXPECT_EQ(aps->pApsFetch(s, &eval.cb, CompFunc, buf.data(), 16), 0);
    EXPECT_EQ(aps->pApsFetch(s, &eval.cb, CompFunc, buf.data(), 16), 9123);
    EXPECT_EQ(table.scansEnded, 1);
    int reads = table.scanReads;
    EXPECT_EQ(aps->pApsFetch(s, &eval.cb, CompFunc, buf.data(), 16), 9123);
    EXPECT_EQ(table.scanReads, reads);   // answered without calling anything
    EXPECT_TRUE(Scan()->Err);
    EXPECT_EQ(Scan()->SRCRetc, 9123);
    std::vector<std::string> excp = Texts("EXCP", "APS_ApeOper_TblScan");
    ASSERT_EQ(excp.size(), 2u);
    EXPECT_EQ(excp[0].rfind("Failed rc=9123 Oper=", 0), 0u);
    EXPECT_NE(excp[0].find(",Spec="), std::string::npos);
    // Closing after a failure reports nothing new (termination answers 21570).
    EXPECT_EQ(aps->pApsCloseCsr(s), 0);
}

TEST_F(ApsCursorTest, StartFailureIsRecorded)
{
    table.failStart = 11305;
    Query q;
    q.Table(1, &table, 16);
    ASSERT_EQ(Open(q), 0);
    std::vector<uint8_t> buf(16);
    EXPECT_EQ(aps->pApsFetch(s, &eval.cb, CompFunc, buf.data(), 16), 11305);
    EXPECT_EQ(aps->pApsFetch(s, &eval.cb, CompFunc, buf.data(), 16), 11305);
    EXPECT_EQ(table.scansStarted, 0);
}

// A failing compare is not recorded: the scan is given up, so the next call
// starts again from the first row.
TEST_F(ApsCursorTest, CompareFailureRestartsTheScan)
{
    Query q;
    q.Table(1, &table, 16).Term({{1, APS_OP_EQ, {0}}});
    ASSERT_EQ(Open(q), 0);
    eval.failAt = 13;   // rows 0 and 10 accepted, then the 13th compare fails
    eval.failCode = 555;
    std::vector<uint8_t> buf(16);
    ASSERT_EQ(aps->pApsFetch(s, &eval.cb, CompFunc, buf.data(), 16), 0);
    ASSERT_EQ(aps->pApsFetch(s, &eval.cb, CompFunc, buf.data(), 16), 0);
    EXPECT_EQ(IntCol(buf.data(), 0), 10);
    EXPECT_EQ(aps->pApsFetch(s, &eval.cb, CompFunc, buf.data(), 16), 555);
    EXPECT_EQ(table.scansEnded, 1);
    EXPECT_FALSE(Scan()->Err);
    ASSERT_EQ(aps->pApsFetch(s, &eval.cb, CompFunc, buf.data(), 16), 0);
    EXPECT_EQ(IntCol(buf.data(), 0), 0);   // from the first row again
    EXPECT_EQ(table.scansStarted, 2);
    EXPECT_EQ(aps->pApsCloseCsr(s), 0);
}

TEST_F(ApsCursorTest, ExceptionInAnOperatorIsRecordedAs21507)
{
    table.throwScanAt = 2;
    Query q;
    q.Table(1, &table, 16);
    ASSERT_EQ(Open(q), 0);
    std::vector<uint8_t> buf(16);
    EXPECT_EQ(aps->pApsFetch(s, &eval.cb, CompFunc, buf.data(), 16), 0);
    EXPECT_EQ(aps->pApsFetch(s, &eval.cb, CompFunc, buf.data(), 16), APSERR_EXCEPTION);
    EXPECT_EQ(aps->pApsFetch(s, &eval.cb, CompFunc, buf.data(), 16), APSERR_EXCEPTION);
    EXPECT_EQ(table.scansEnded, 1);
    EXPECT_EQ(env->EnvGetTLS()->Edata.ExtCode, 0);
}

TEST_F(ApsCursorTest, RowsAreCopiedWithinBothBuffers)
{
    Query q;
    q.Table(1, &table, 16);
    ASSERT_EQ(Open(q), 0);
    std::vector<uint8_t> small(6, 0xEE);
    ASSERT_EQ(aps->pApsFetch(s, &eval.cb, CompFunc, small.data(), 6), 0);
    EXPECT_EQ(std::memcmp(small.data(), table.rows[0].data(), 6), 0);
    std::vector<uint8_t> large(64, 0xEE);
    ASSERT_EQ(aps->pApsFetch(s, &eval.cb, CompFunc, large.data(), 64), 0);
    EXPECT_EQ(std::memcmp(large.data(), table.rows[1].data(), 16), 0);
    EXPECT_EQ(large[16], 0xEE);   // nothing past the row
    EXPECT_EQ(aps->pApsFetch(s, &eval.cb, CompFunc, nullptr, 16), 0);   // no buffer: no copy
    EXPECT_EQ(aps->pApsCloseCsr(s), 0);
}

TEST_F(ApsCursorTest, ReopeningAndFreeingGiveTheScanBack)
{
    Query q;
    q.Table(1, &table, 16);
    ASSERT_EQ(Open(q), 0);
    std::vector<uint8_t> buf(16);
    ASSERT_EQ(aps->pApsFetch(s, &eval.cb, CompFunc, buf.data(), 16), 0);
    ASSERT_EQ(Open(q), 0);   // replaces the open plan
    EXPECT_EQ(table.scansEnded, 1);
    ASSERT_EQ(aps->pApsFetch(s, &eval.cb, CompFunc, buf.data(), 16), 0);
    EXPECT_EQ(IntCol(buf.data(), 0), 0);
    EXPECT_EQ(aps->pApsFreeHandle(APS_HTYPE_STMT, s), 0);   // closes the cursor
    s = nullptr;
    EXPECT_EQ(table.scansEnded, 2);
}

TEST_F(ApsCursorTest, RowTestAnswers)
{
    struct Case {
        std::vector<PredDef> term;
        bool extractFile;
        uint8_t status;
    } cases[] = {
        {{{1, APS_OP_EQ, {4}}}, true, APS_ROW_TRUE},
        {{{1, APS_OP_EQ, {40}}}, true, APS_ROW_FALSE},
        {{}, true, APS_ROW_TRUE},
        {{{1, APS_OP_EQ, {4}}}, false, APS_ROW_UNKNOWN},
    };
    for (const Case& k : cases) {
        ASSERT_EQ(aps->pApsOpenConn(c, k.extractFile ? &table : nullptr, nullptr), 0);
        Query q;
        q.Table(1, &table, 16);
        if (!k.term.empty())
            q.Term({k.term[0]});
        eval.query = q.Get();
        int before = table.scansStarted;
        ASSERT_EQ(aps->pApsTestRow(s, CompileHeap(), eval.query, &eval.cb, CompFunc), 0);
        EXPECT_EQ(eval.query->TestRowStatus, k.status);
        EXPECT_EQ(table.scansStarted - before, k.extractFile ? 1 : 0);
        EXPECT_FALSE(Spec(s)->TestRow);   // a later cursor is no row test
    }
    // A later cursor on the statement returns rows again.
    ASSERT_EQ(aps->pApsOpenConn(c, &table, nullptr), 0);
    Query all;
    all.Table(1, &table, 16);
    ASSERT_EQ(Open(all), 0);
    EXPECT_EQ(FetchAll().size(), 50u);
}

TEST_F(ApsCursorTest, RowTestStatusIsTraced)
{
    TraceLevels(kTrcL11);
    Query q;
    q.Table(1, &table, 16).Term({{1, APS_OP_EQ, {4}}});
    eval.query = q.Get();
    ASSERT_EQ(aps->pApsTestRow(s, CompileHeap(), eval.query, &eval.cb, CompFunc), 0);
    std::vector<std::string> l11 = Texts("SL11", "APS_TestRow");
    EXPECT_EQ(l11, std::vector<std::string>{"RowStatus=TRUE"});
}

TEST_F(ApsCursorTest, RowTestFailureIsReturned)
{
    table.failStart = 777;
    Query q;
    q.Table(1, &table, 16).Term({{1, APS_OP_EQ, {4}}});
    eval.query = q.Get();
    eval.query->TestRowStatus = 0;
    EXPECT_EQ(aps->pApsTestRow(s, CompileHeap(), eval.query, &eval.cb, CompFunc), 777);
    EXPECT_EQ(eval.query->TestRowStatus, 0);
    EXPECT_FALSE(Spec(s)->TestRow);
}
