// The apply request: functions, abort checks, what a request hands over and
// what it releases, the step chain and the results.
#include "aplfix.h"

#include <cstring>

namespace {

using AplReq = AplIntTest;

// The abort byte raised right after each call that precedes a check.
struct AbortCase {
    const char* After;
    const char* NotCalled;   // the call that the stop keeps from running, or ""
};
class AplAbort : public AplIntTest, public ::testing::WithParamInterface<AbortCase> {};

TEST_P(AplAbort, StopsWith16501)
{
    FakeTable& t = Fake("T1", {"ID"}, {"ID"});
    t.DBMSType = 'C';
    cat.AbortAfter = GetParam().After;
    Req r;
    r.Add("DB", nullptr, "T1");
    EXPECT_EQ(Phase1(r), APL_VALIDATION_ERROR);
    EXPECT_EQ(cb->ErrCode, APL_CANCEL);
    const std::string never = GetParam().NotCalled;
    if (!never.empty()) {
        EXPECT_EQ(std::count(cat.Calls.begin(), cat.Calls.end(), never), 0) << never;
    }
    End();

    // Through the request: 16500 with 16501 in the communication area.
    cat.AbortByte = 0;
    cat.Calls.clear();
    Req r2;
    r2.Add("DB", nullptr, "T1");
    r2.P.BuildProcessOrder = 1;
    EXPECT_EQ(Apply('P', r2), APL_ERROR);
    EXPECT_EQ(r2.CA.ErrMsgNum, APL_CANCEL);
    EXPECT_EQ(r2.P.pProcessOrder, nullptr);
    EXPECT_EQ(r2.P.hRDBMemProcOrder, 0u);
}

INSTANTIATE_TEST_SUITE_P(Checks, AplAbort,
                         ::testing::Values(AbortCase{"GethConn", "GetTblHandle"}, AbortCase{"GetTblHandle", "TblCols"},
                                           AbortCase{"TblCols", "TblPK"}, AbortCase{"TblPK", "ColAttr"},
                                           AbortCase{"ColAttr", "DMLDetProcessOrder"},
                                           AbortCase{"DMLDetProcessOrder", ""}));

TEST_F(AplReq, NoTablesGives16504)
{
    Req r;
    EXPECT_EQ(Apply('P', r), APL_ERROR);
    EXPECT_EQ(r.CA.ErrMsgNum, APLERR_NO_TABLES);
}

TEST_F(AplReq, RuleXWithoutAnExitName)
{
    Fake("T1", {"ID"});
    Req r;
    APLInputTbl& t = r.Add("DB", nullptr, "T1");
    t.ConflictsRule = 'X';
    r.P.CheckForConflicts = 1;
    EXPECT_EQ(Apply('P', r), APL_ERROR);
    EXPECT_EQ(r.CA.ErrMsgNum, APLERR_CREXIT_MISSING);
    EXPECT_STREQ(r.CA.ErrTok1, "DB..T1");
}

// What each function runs: 'P' stops after phase 1; the others reach
// validation, which finds no apply file here.
TEST_F(AplReq, FunctionMatrix)
{
    Fake("T1", {"ID", "V"}, {"ID"});
    for (uint8_t func : {'P', 'V', 'C', 'A', 'X'}) {
        Req r;
        r.Add("DB", nullptr, "T1");
        r.P.BuildProcessOrder = 1;
        cat.Calls.clear();
        std::vector<uint8_t> obj;
        if (func == 'X') {
            // an object built by 'C' (kept by the caller) and run by 'X'
            ASSERT_EQ(mem->MemHeapOpen(&heap, 16, 150), 0);
            Req c;
            c.Add("DB", nullptr, "T1");
            ASSERT_EQ(InitPhase1(td, &c.P, &cb, heap), 0);
            ASSERT_EQ(BuildCompiledObject(td, &c.P, cb), 0);
            obj.assign(static_cast<uint8_t*>(c.P.pCompileObjBlk),
                       static_cast<uint8_t*>(c.P.pCompileObjBlk) + c.P.ObjBlkLen);
            rdb->RDBFreeMem(c.P.hRDBMemObj);
            End();
            r.P.pObjBlk = obj.data();
            r.P.ObjBlkLen = static_cast<int32_t>(obj.size());
            cat.Calls.clear();
        }
        int16_t rc = Apply(func, r);
        if (func == 'P') {
            EXPECT_EQ(rc, 0);
            ASSERT_NE(r.P.pProcessOrder, nullptr);
            EXPECT_EQ(r.P.pProcessOrder->NumTbls, 1);
            rdb->RDBFreeMem(r.P.hRDBMemProcOrder);
            continue;
        }
        EXPECT_EQ(rc, APL_ERROR) << func;
        EXPECT_EQ(r.CA.ErrMsgNum, 16604) << func;
        EXPECT_STREQ(r.CA.ErrTok1, "Apply File") << func;
        EXPECT_EQ(r.P.pCompileObjBlk, nullptr) << func;
        EXPECT_EQ(r.P.hRDBMemObj, 0u) << func;
        EXPECT_EQ(r.P.pProcessOrder, nullptr) << func;
        EXPECT_EQ(r.P.hRDBMemProcOrder, 0u) << func;
        if (func == 'X') {
            EXPECT_TRUE(cat.Calls == std::vector<std::string>{"GethConn"}) << "no catalog or order requests";
        }
    }
}

TEST_F(AplReq, InvalidZeroLenBehaviorRunsTheWholeEnding)
{
    Fake("T1", {"ID"});
    Req r;
    r.Add("DB", nullptr, "T1");
    r.P.ZeroLenBehavior = 3;
    int before = VymSysErrCount();
    EXPECT_EQ(Apply('V', r), KQT_FAILED);
    EXPECT_EQ(VymSysErrCount(), before + 1);
    EXPECT_STREQ(VymLastSysErrTitle(), "Invalid ZeroLenBehavior parm");
    EXPECT_STREQ(td->pErrMsg, "KQT_FAILED");
    // the fixture's tear-down finds no heap, storage or return memory left
}

TEST_F(AplReq, ACallersOrderIsUsedAndNeverFreed)
{
    Fake("T1", {"ID"});
    std::vector<char> mem(sizeof(s_RDBProcOrder));
    auto* po = reinterpret_cast<s_RDBProcOrder*>(mem.data());
    po->NumTbls = 1;
    po->Tbl[0] = {"DB", "", "T1", 1, 0};
    Req r;
    r.Add("DB", nullptr, "T1");
    r.P.pInputProcessOrder = po;
    r.P.BuildProcessOrder = 1;
    ASSERT_EQ(Phase1(r), 0);
    EXPECT_EQ(cb->pProcessOrder, po);
    EXPECT_EQ(cb->hRDBMemProcOrder, 0u);
    EXPECT_EQ(r.P.pProcessOrder, nullptr) << "nothing determined, nothing handed over";
    EXPECT_EQ(std::count(cat.Calls.begin(), cat.Calls.end(), "DMLDetProcessOrder"), 0);
    End();
    EXPECT_EQ(Apply('P', r), 0);
    EXPECT_EQ(po->NumTbls, 1);
}

TEST_F(AplReq, ADeterminedOrderBelongsToTheRequestUnlessHandedOver)
{
    Fake("T1", {"ID"});
    Req r;
    r.Add("DB", nullptr, "T1");
    ASSERT_EQ(Phase1(r), 0);
    EXPECT_NE(cb->hRDBMemProcOrder, 0u);
    EXPECT_EQ(r.P.hRDBMemProcOrder, 0u);
    End();
    r.P.BuildProcessOrder = 1;
    ASSERT_EQ(Phase1(r), 0);
    EXPECT_EQ(cb->hRDBMemProcOrder, 0u);
    EXPECT_EQ(r.P.pProcessOrder, cb->pProcessOrder);
    EXPECT_NE(r.P.hRDBMemProcOrder, 0u);
    End(&r);
}

struct OrderCase {
    int16_t Code;
    int16_t Result;
    int16_t ErrCode;
    const char* Tok1;
};
class AplOrderCodes : public AplIntTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(AplOrderCodes, MapsTheCodeAndNamesTheTable)
{
    Fake("T1", {"ID"});
    Fake("T2", {"ID"});
    cat.Fail["DMLDetProcessOrder"] = GetParam().Code;
    Req r;
    r.Add("DB", nullptr, "T1");
    r.Add("DB", nullptr, "T2");
    EXPECT_EQ(Phase1(r), GetParam().Result);
    EXPECT_EQ(cb->ErrCode, GetParam().ErrCode);
    EXPECT_STREQ(cb->ErrTok1, GetParam().Tok1);
    End();
}
INSTANTIATE_TEST_SUITE_P(Codes, AplOrderCodes,
                         ::testing::Values(OrderCase{20001, 17005, 16508, "DB..T2"},
                                           OrderCase{20002, 17005, 16506, "DB..T2"},
                                           OrderCase{20003, 17005, 16509, "DB..T2"},
                                           OrderCase{20004, 17005, 16520, "DB..T2"},
                                           OrderCase{7500, 17005, 16502, ""}, OrderCase{7001, -1, 0, ""}));

TEST_F(AplReq, CatalogServicesNotBound)
{
    Fake("T1", {"ID"});
    css->pCSSGetTblHandle = nullptr;
    Req r;
    r.Add("DB", nullptr, "T1");
    EXPECT_EQ(Apply('P', r), KQT_FAILED);
    EXPECT_STREQ(td->Edata.Token1, "Catalog services not bound");
}

// ---- the step chain -----------------------------------------------------------
struct Step {
    std::string Table;
    char Type;
    int16_t Num;
    int16_t Cycle;
    bool operator==(const Step&) const = default;
};
void PrintTo(const Step& s, std::ostream* os)
{
    *os << s.Table << ":" << s.Type << s.Num << (s.Cycle ? "c" : "");
}

class AplSteps : public AplIntTest {
protected:
    // Four tables: T1 at step 1, a cycle of three at step 2; T9 is not in
    // the extract file.
    std::vector<Step> Chain(uint8_t delsFirst)
    {
        for (const char* n : {"T1", "T2", "T3", "T4", "T9"})
            Fake(n, {"ID"});
        Req r;
        for (const char* n : {"t2", "T1", "T3", "T4", "T9"})
            r.Add("DB", nullptr, n);
        std::vector<char> mem(offsetof(s_RDBProcOrder, Tbl) + 5 * sizeof(s_RDBProcOrderEntry));
        auto* po = reinterpret_cast<s_RDBProcOrder*>(mem.data());
        po->NumTbls = 4;
        po->Tbl[0] = {"DB", "", "T1", 1, 0};
        po->Tbl[1] = {"DB", "", "T2", 2, 1};
        po->Tbl[2] = {"DB", "", "T3", 2, 1};
        po->Tbl[3] = {"DB", "", "T4", 2, 1};
        r.P.pInputProcessOrder = po;
        cat.Fail["TblCols"] = 0;
        EXPECT_EQ(Phase1(r), 0);
        sXFTable x{};
        for (s_APLTable* t = cb->pTableList; t; t = t->pNext)
            if (std::strcmp(t->pTableName, "T9") != 0)
                t->pXFTable = &x;
        cb->ProcessDelsFirst = delsFirst;
        s_Env_Frame f{};
        f.FcA_ThrdBlk = td;
        EXPECT_EQ(AplBuildStepChain(&f, cb), 0);
        std::vector<Step> out;
        for (s_APLNode* n = cb->pProcessNodeList; n; n = n->pNext)
            out.push_back({n->pAPLTable->pTableName, n->ProcessType, n->StepNum, n->CycleNode});
        End();
        return out;
    }
};

TEST_F(AplSteps, InsertsInOrderThenDeletesInReverse)
{
    std::vector<Step> want = {{"T1", 'I', 1, 0}, {"t2", 'I', 2, 1}, {"T3", 'I', 2, 1}, {"T4", 'I', 2, 1},
                              {"T4", 'D', 7, 1}, {"T3", 'D', 7, 1}, {"t2", 'D', 7, 1}, {"T1", 'D', 8, 0}};
    EXPECT_EQ(Chain(0), want);
}

TEST_F(AplSteps, DeletesFirst)
{
    std::vector<Step> want = {{"T4", 'D', 3, 1}, {"T3", 'D', 3, 1}, {"t2", 'D', 3, 1}, {"T1", 'D', 4, 0},
                              {"T1", 'I', 6, 0}, {"t2", 'I', 7, 1}, {"T3", 'I', 7, 1}, {"T4", 'I', 7, 1}};
    EXPECT_EQ(Chain(1), want);
}

// ---- results --------------------------------------------------------------------
TEST_F(AplReq, ResultsPerTableOnlyWithAReturnHeap)
{
    Fake("T1", {"ID"});
    Fake("T2", {"ID"});
    Req r;
    r.Add("DB", nullptr, "T1");
    r.Add("DB", nullptr, "T2");
    ASSERT_EQ(Phase1(r), 0);
    sXFTable x{};
    x.NumInserted = 3;
    x.NumUpdated = 2;
    x.NumDeleted = 1;
    x.NumDBErr = 1;
    x.NumDupPK = 2;
    x.NumNotFound = 4;
    x.NumUnprocessed = 5;
    cb->pTableList->pXFTable = &x;
    s_Env_Frame f{};
    f.FcA_ThrdBlk = td;
    r.P.NumRowsIns = 99;
    ASSERT_EQ(RtnResults(&f, cb, &r.P), 0);
    EXPECT_EQ(r.P.NumRowsIns, 3);
    EXPECT_EQ(r.P.NumErrRows, 3);
    EXPECT_EQ(r.P.NumDelRowsNotFound, 4);
    EXPECT_EQ(r.P.p1stRtnTbl, nullptr);

    KQT_HHEAP rh = 0;
    ASSERT_EQ(mem->MemHeapOpen(&rh, 16, 150), 0);
    r.P.hRtnHeap = rh;
    ASSERT_EQ(RtnResults(&f, cb, &r.P), 0);
    s_APLOutputTable* o = r.P.p1stRtnTbl;
    ASSERT_NE(o, nullptr);
    EXPECT_STREQ(o->TableName, "T1");
    EXPECT_EQ(o->NumRowsUpd, 2);
    ASSERT_NE(o->pNext, nullptr);
    EXPECT_STREQ(o->pNext->TableName, "T2");
    EXPECT_EQ(o->pNext->NumRowsIns, 0);
    EXPECT_EQ(o->pNext->pNext, nullptr);
    EXPECT_EQ(r.P.NumRowsIns, 3) << "totals start from zero each time";
    mem->MemHeapClose(rh);
    End();
}

TEST_F(AplReq, TheStructureTraceWritesEveryLine)
{
    Fake("T1", {"ID"});
    Req r;
    r.Add("DB", nullptr, "T1");
    ASSERT_EQ(Phase1(r), 0);
    sXFTable x{};
    cb->pTableList->pXFTable = &x;
    s_Env_Frame f{};
    f.FcA_ThrdBlk = td;
    ASSERT_EQ(AplBuildStepChain(&f, cb), 0);
    VymTrcCapture(1);
    TraceStructs(&f, td, cb);
    VymTrcCapture(0);
    ASSERT_GE(VymTrcCount(), 1);
    VymTrcRec rec{};
    VymTrcGet(VymTrcCount() - 1, &rec);
    EXPECT_STREQ(rec.Func, "APLTraceStructs");
    End();
}

}  // namespace

namespace {

// Phase 2 on a table that validation found: filter, key copy, column copies
// and compares, steps and the delta area.
TEST_F(AplReq, PhaseTwoCompilesCopiesAndCompares)
{
    Fake("T1", {"ID", "V"}, {"ID"});
    Fake("T2", {"ID"});
    Req r;
    r.Add("DB", nullptr, "T1");
    r.Add("DB", nullptr, "T2");
    ASSERT_EQ(Phase1(r), 0);
    s_APLTable* t = cb->pTableList;
    RDB_ColList* cols = t->pDBMSColList;
    sXFTable x{};
    x.NumDCols = 7;
    t->pXFTable = &x;
    t->pPKColListwRowOffsets = t->pDBMSPKColList;
    t->pPKColListwPKRecOffsets = t->pDBMSPKColList;
    t->CheckForConflicts = 1;
    t->ConflictsRule = 'X';
    sXFCol apply0{}, apply1{}, cr1{};
    apply0.pUser = &cols->Col[0];
    apply1.pUser = &cols->Col[1];
    cr1.pUser = &cols->Col[1];
    cr1.Offset = cols->Col[1].Offset;   // the before image's own offset
    std::vector<char> arr(offsetof(s_APLColArray, Col) + 2 * sizeof(s_APLColEntry));
    auto* ca = reinterpret_cast<s_APLColArray*>(arr.data());
    ca->NumCols = 2;
    ca->Col[0].pApplyXFCol = &apply0;
    ca->Col[1].pApplyXFCol = &apply1;
    ca->Col[1].pCRXFCol = &cr1;
    ca->Col[1].Flags = 0x2;   // Conflictable
    t->pColArray = ca;
    ASSERT_EQ(InitPhase2(td, cb), 0) << td->pErrMsg;
    ASSERT_NE(t->pPKCopyList, nullptr);
    EXPECT_EQ(t->pPKCopyList->NumCols, 1);
    EXPECT_NE(ca->Col[0].pCopyToDBMS, nullptr);
    EXPECT_EQ(ca->Col[0].pCRDBCmpr, nullptr);
    EXPECT_EQ(ca->Col[0].pApplyDBCmpr, nullptr);
    EXPECT_NE(ca->Col[1].pCopyToDBMS, nullptr);
    EXPECT_NE(ca->Col[1].pCRDBCmpr, nullptr);
    EXPECT_NE(ca->Col[1].pApplyDBCmpr, nullptr);
    ASSERT_NE(cb->pDelta, nullptr);
    EXPECT_EQ(cb->pDelta->MaxCols, 7);
    // T2 is not in the extract file: two steps, both of T1
    ASSERT_NE(cb->pProcessNodeList, nullptr);
    EXPECT_EQ(cb->pProcessNodeList->pAPLTable, t);
    EXPECT_EQ(cb->pProcessNodeList->ProcessType, 'I');
    ASSERT_NE(cb->pProcessNodeList->pNext, nullptr);
    EXPECT_EQ(cb->pProcessNodeList->pNext->ProcessType, 'D');
    EXPECT_EQ(cb->pProcessNodeList->pNext->StepNum, 4) << "2N + 1 - 1 with N = 2";
    EXPECT_EQ(cb->pProcessNodeList->pNext->pNext, nullptr);
    End();
}

// The caller's length of the object bounds what is read of it.
TEST_F(AplReq, TheCallersLengthBoundsTheObject)
{
    Fake("T1", {"ID"});
    ASSERT_EQ(mem->MemHeapOpen(&heap, 16, 150), 0);
    Req c;
    c.Add("DB", nullptr, "T1");
    ASSERT_EQ(InitPhase1(td, &c.P, &cb, heap), 0);
    ASSERT_EQ(BuildCompiledObject(td, &c.P, cb), 0);
    std::vector<uint8_t> obj(static_cast<uint8_t*>(c.P.pCompileObjBlk),
                             static_cast<uint8_t*>(c.P.pCompileObjBlk) + c.P.ObjBlkLen);
    rdb->RDBFreeMem(c.P.hRDBMemObj);
    End();
    Req r;
    r.P.pObjBlk = obj.data();
    r.P.ObjBlkLen = static_cast<int32_t>(obj.size() - 1);
    EXPECT_EQ(Apply('X', r), KQT_FAILED);
    EXPECT_STREQ(VymLastSysErrTitle(), "Invalid Compiled Extract Object End");
    EXPECT_STREQ(td->pErrMsg, "RestoreCompiledObj");
    EXPECT_EQ(r.P.ObjBlkLen, 0) << "an out field again once read";
}

}  // namespace
