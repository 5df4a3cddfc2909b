// The life cycle of catalog services through its vector: the anchor and the
// thread blocks, a start that fails at each step, process end, the cache
// reset and its limit.
#include "cssfix.h"
#include "cssnotice.h"

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

std::string Name19(const FRM_FootPrint& h)
{
    return std::string(h.CBName, sizeof h.CBName);
}

s_RDBCB* RdbAnchor(ENV_PubFunc* env)
{
    void* a = nullptr;
    env->EnvGetCompDB(0, KQT_COMP_RDB, &a);
    return static_cast<s_RDBCB*>(a);
}

TEST_F(CssTest, StartBuildsTheAnchorAndTheThreadBlock)
{
    CSS_DescBlk* a = Anchor();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Header.CBLength, sizeof(CSS_DescBlk));
    EXPECT_EQ(a->Header.FootPrintId, '>');
    EXPECT_EQ(std::string(a->Header.Prefix, 4), "KQT_");
    EXPECT_EQ(Name19(a->Header), "CSSProcessBlock    ");
    EXPECT_EQ(a->Header.CBId, 1);
    EXPECT_EQ(+a->CfOpen, 1);
    EXPECT_EQ(+a->CfInit, 1);
    EXPECT_EQ(a->CacheInstance, 5000);
    EXPECT_NE(a->hCacheFilter, 0u);
    EXPECT_NE(a->AccFilter, 0u);
    EXPECT_NE(a->hDBACache, 0u);
    EXPECT_NE(a->hRECCache, 0u);
    EXPECT_NE(a->hDEPCache, 0u);
    EXPECT_EQ(a->pDBAliasList, nullptr);
    // The three texts are the sink's own copies.
    const char* sunk = nullptr;
    ASSERT_EQ(mem->MemSinkVerify("", &sunk, 0), 0);
    EXPECT_EQ(a->pNULLStr, sunk);
    ASSERT_EQ(mem->MemSinkVerify("0P0", &sunk, 0), 0);
    EXPECT_EQ(a->pRelColId, sunk);
    ASSERT_EQ(mem->MemSinkVerify("*", &sunk, 0), 0);
    EXPECT_EQ(a->dGCid.pCIDName, sunk);
    for (int v = 0; v < CSS_NUM_DBMSVER; ++v)
        EXPECT_EQ(a->pDBMSVec[v], nullptr);
    EXPECT_EQ(RdbAnchor(env)->CSSActive, 1);

    CSS_ThrdBlk* tb = Tb();
    ASSERT_NE(tb, nullptr);
    EXPECT_EQ(tb->Header.CBLength, sizeof(CSS_ThrdBlk));
    EXPECT_EQ(Name19(tb->Header), "CSSThreadBlock     ");
    EXPECT_EQ(tb->Header.CBId, 2);
    EXPECT_EQ(tb->pCSSdb, a);
    EXPECT_EQ(tb->CacheCnt, 0);

    const char* id = nullptr;
    const char* text = nullptr;
    ASSERT_EQ(err->ErrGetMsgText(KQT_COMP_CSS, CSSERR_BINDCHAINFAIL, &id, &text), 0);
    EXPECT_STREQ(id, "CSSERR_BINDCHAINFAIL");
    EXPECT_STREQ(text, "Bind Chain error");
}

class CssOptionsTest : public CssTest {
    std::string ExtraRegistry() override { return "[OPTIONS]\nComp7 = 0x5\n"; }
};

TEST_F(CssOptionsTest, TheOptionWordIsReadAtStart)
{
    EXPECT_EQ(Anchor()->Options, 5u);
}

// A start that fails: what the error area shows, and that nothing is left.
struct StartFault {
    const char* Service;
    int Nth;
    int32_t ExtCode;
    const char* Token1;
    int32_t AuxCode;
    const char* Token2;
};

void PrintTo(const StartFault& f, std::ostream* os)
{
    *os << f.Service << " #" << f.Nth;
}

const StartFault kStartFaults[] = {
    {"EnvStgAcq", 1, CSSERR_PBLKFAIL, "CSSProcessBlock", 0, ""},
    {"EnvSetCompDB", 1, ENVERR_FAULT, "EnvSetCompDB", CSSERR_CTLBLKFAIL, "PublishProcessBlock"},
    {"EnvCreFilter", 1, ENVERR_NO_STORAGE, "EnvCreFilter", CSSERR_FILTERFAIL, "CreateCommonCacheFilter"},
    {"EnvCreFilter", 2, ENVERR_NO_STORAGE, "EnvCreFilter", CSSERR_DFILTERFAIL, "CreateDBAChainFilter"},
    {"MemEHeapOpen", 1, MEMERR_NO_STORAGE, "MemEHeapOpen", CSSERR_DBAHEAPFAIL, "CreateDBAliasHeap"},
    {"MemEHeapOpen", 2, MEMERR_NO_STORAGE, "MemEHeapOpen", CSSERR_RECHEAPFAIL, "CreateRecordsHeap"},
    {"MemEHeapOpen", 3, MEMERR_NO_STORAGE, "MemEHeapOpen", CSSERR_DEPCTLHEAPFAIL, "CreateDependsHeap"},
    {"MemSinkString", 1, MEMERR_NO_STORAGE, "MemSinkString", CSSERR_STRSINKFAIL, "SinkNULLStr"},
    {"MemSinkString", 2, MEMERR_NO_STORAGE, "MemSinkString", CSSERR_STRSINKFAIL, "SinkRelColId"},
    {"MemSinkString", 3, MEMERR_NO_STORAGE, "MemSinkString", CSSERR_STRSINKFAIL, "SinkGenCIDName"},
};

class CssStartFaultTest : public EnvTest, public ::testing::WithParamInterface<StartFault> {
protected:
    void WriteRegistry() override { WriteCssRegistry(home_); }
};

TEST_P(CssStartFaultTest, FailedStartLeavesNothingBehind)
{
    const StartFault& f = GetParam();
    VymLeaks before = Leaks();
    ENV_ThrdDesc* td = env->EnvGetTLS();
    VymFaultSet(f.Service, f.Nth);
    EXPECT_EQ(VymCompStart(KQT_COMP_CSS, "RXvCSS00"), KQT_FAILED);
    VymFaultClearAll();

    const ERR_ExtErr& e = td->Edata;
    EXPECT_EQ(e.ErrCompId, KQT_COMP_CSS);
    EXPECT_EQ(e.RetCode, KQT_FAILED);
    EXPECT_EQ(e.ExtCode, f.ExtCode);
    EXPECT_STREQ(e.Token1, f.Token1);
    EXPECT_EQ(e.AuxCode, f.AuxCode);
    EXPECT_STREQ(e.Token2, f.Token2);

    void* anchor = reinterpret_cast<void*>(1);
    env->EnvGetCompDB(0, KQT_COMP_CSS, &anchor);
    EXPECT_EQ(anchor, nullptr);
    EXPECT_EQ(RdbAnchor(env)->CSSActive, 0);
    ExpectSameHoldings(before);
    // The library went away with its message table.
    EXPECT_NE(err->ErrGetMsgText(KQT_COMP_CSS, CSSERR_PBLKFAIL, nullptr, nullptr), 0);

    // Nothing of the failed start stands in the way of the next one.
    ASSERT_EQ(VymCompStart(KQT_COMP_CSS, "RXvCSS00"), 0) << VymLastError();
    EXPECT_EQ(VymCompStop(KQT_COMP_CSS), 0);
}

INSTANTIATE_TEST_SUITE_P(EachStep, CssStartFaultTest, ::testing::ValuesIn(kStartFaults),
                         [](const ::testing::TestParamInfo<StartFault>& i) {
                             return std::string(i.param.Token2[0] ? i.param.Token2 : "ProcessBlock");
                         });

TEST_F(CssTest, ProcessTermEndsAndClearsAndASecondOneDoesNothing)
{
    css->pCssProcessTerm();
    void* anchor = nullptr;
    env->EnvGetCompDB(0, KQT_COMP_CSS, &anchor);
    EXPECT_EQ(anchor, nullptr);
    EXPECT_EQ(RdbAnchor(env)->CSSActive, 0);
    EXPECT_NE(err->ErrGetMsgText(KQT_COMP_CSS, CSSERR_PBLKFAIL, nullptr, nullptr), 0);
    VymLeaks once = Leaks();
    css->pCssProcessTerm();
    ExpectSameHoldings(once);
    // Without an anchor a thread cannot be activated; the area is untouched.
    css->pCssThreadTerm();
    std::memset(&Edata(), 0x33, sizeof Edata());
    ERR_ExtErr saved = Edata();
    EXPECT_EQ(css->pCssThreadAct(), KQT_FAILED);
    EXPECT_EQ(std::memcmp(&saved, &Edata(), sizeof saved), 0);
}

// Only a host that unloads drivers at process end ('W') has ProcessTerm do
// it; the vector blocks go back either way.
TEST_F(CssTest, ProcessTermUnloadsDriversOnlyOnWAndGivesTheVectorsBack)
{
    // 'W' first: the driver is loaded by that start alone.
    for (char opSys : {'W', 'U'}) {
        SCOPED_TRACE(opSys);
        if (!Anchor()) {
            ASSERT_EQ(css->pCssProcessInit(), 0);
        }
        VymLeaks before = Leaks();
        ASSERT_NE(MapDriver(css->pCSSMapDBMSDLL), nullptr);
        EXPECT_EQ(Leaks().Libraries, before.Libraries + 1);
        char saved = td->pOsysDef->OpSys;
        td->pOsysDef->OpSys = opSys;
        css->pCssProcessTerm();
        td->pOsysDef->OpSys = saved;
        VymLeaks after = Leaks();
        EXPECT_EQ(after.Blocks, before.Blocks - 1);   // the anchor, and the vector block with it
        EXPECT_EQ(after.Libraries, before.Libraries + (opSys == 'W' ? 0 : 1));
    }
}

// Catalog services stopped and started again while its driver stays loaded:
// the new start maps (and binds) the driver to a new vector block, and a
// catalog connection of the earlier start is mapped again before use.
TEST_F(CssTest, AStopAndStartMapsTheDriverAnewAndLeaksNothing)
{
    auto* dss = static_cast<DSS_PubFunc*>(VymCompVector(KQT_COMP_DSS));
    auto* rdb = static_cast<RDB_PubFunc*>(VymCompVector(KQT_COMP_RDB));
    DSS_DBAliasRec rec = AliasRec("FAKE");
    ASSERT_EQ(dss->DSSPutDBAlias(&rec), 0);
    ASSERT_EQ(css->pCSSInitAllDBAlias(), 0);
    RDB_TblDef h{};
    ASSERT_EQ(css->pCSSGetTblHandle("FAKE", "KQTDEMO", "CUSTOMER", &h), 0);
    s_RDBConnCB* conn = nullptr;
    s_CSS_IntDBAlias* dba = nullptr;
    ASSERT_EQ(css->pCSSCacheLocDBA("FAKE", &dba), 0);
    ASSERT_EQ(rdb->RDBGetCtlgConn(dba, &conn), 0);
    css->pCSSUnBindChain(0, 0, CSS_UNBIND_ALL);
    ASSERT_NE(conn->pCSSDBMSFuncs, nullptr);

    css->pCssThreadTerm();
    css->pCssProcessTerm();
    ASSERT_EQ(css->pCssProcessInit(), 0);
    ASSERT_EQ(css->pCssThreadAct(), 0);
    EXPECT_EQ(Anchor()->pDBMSVec[kFakeDrvVer], nullptr);
    ASSERT_EQ(css->pCSSInitAllDBAlias(), 0);
    // The same thread's cached connection still names the old block.
    RDB_TblDef again{};
    ASSERT_EQ(css->pCSSGetTblHandle("FAKE", "KQTDEMO", "CUSTOMER", &again), 0);
    CSS_DBMSFvec* now = Anchor()->pDBMSVec[kFakeDrvVer];
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(conn->pCSSDBMSFuncs, now);
    EXPECT_NE(now->pCssGetTblRec, nullptr);
}

// An alias with a creator and a dependency graph, as the cache keeps them.
s_CSS_IntDBAlias* AddAlias(ENV_PubFunc* env, MEM_PubFunc* mem, CSS_DescBlk* a)
{
    void* p = nullptr;
    EXPECT_EQ(mem->MemEHeapAllocEntry(a->hDBACache, sizeof(s_CSS_IntDBAlias), &p), 0);
    auto* dba = static_cast<s_CSS_IntDBAlias*>(p);
    EXPECT_EQ(mem->MemEHeapAllocEntry(a->hRECCache, sizeof(s_CSS_IntCID), &p), 0);
    auto* cid = static_cast<s_CSS_IntCID*>(p);
    EXPECT_EQ(env->EnvCreFilter(&dba->AccFilter), 0);
    EXPECT_EQ(env->EnvCreFilter(&cid->AccFilter), 0);
    EXPECT_EQ(env->EnvCreGate(&dba->DepCtl.ListGate), 0);
    EXPECT_EQ(env->EnvGetVStg(reinterpret_cast<void**>(&dba->DepCtl.pList), 8192, CSS_HEAP_POOL, 0), 0);
    dba->DepCtl.Size = 8192;
    dba->DepCtl.CMax = 8192 / sizeof(void*);
    dba->p1stCID = cid;
    cid->pDBAlias = dba;
    dba->pNext = a->pDBAliasList;
    a->pDBAliasList = dba;
    return dba;
}

TEST_F(CssTest, TwoResetsEmptyTheCacheAndRaiseTheInstanceByTwo)
{
    CSS_DescBlk* a = Anchor();
    VymLeaks before = Leaks();
    AddAlias(env, mem, a);
    AddAlias(env, mem, a);
    a->dGCid.RelLinkBld = 1;
    a->dGCid.pParRelGEN = reinterpret_cast<s_CSS_Rel_Link*>(a);
    VymTrcCapture(1);
    VymSetTraceMask(KQT_COMP_CSS, 0x2);
    EXPECT_EQ(css->pCssProcessReset(), 0);
    EXPECT_EQ(css->pCssProcessReset(), 0);
    VymSetTraceMask(KQT_COMP_CSS, 0);
    EXPECT_EQ(a->CacheInstance, 5002);
    EXPECT_EQ(a->pDBAliasList, nullptr);
    EXPECT_EQ(+a->dGCid.RelLinkBld, 0);
    EXPECT_EQ(a->dGCid.pParRelGEN, nullptr);
    EXPECT_NE(a->hDBACache, 0u);
    EXPECT_NE(a->hRECCache, 0u);
    EXPECT_NE(a->hDEPCache, 0u);
    ExpectSameHoldings(before);   // the records went with their heaps
    EXPECT_EQ(CountTrace("STDX", "Enter"), 2);
    EXPECT_EQ(CountTrace("STDX", "CSS Cache Reset completed"), 2);
    VymTrcCapture(0);
    VymTrcClear();
}

TEST_F(CssTest, ProcessTermReleasesTheAliasesLocksAndGraphs)
{
    VymLeaks before = Leaks();
    AddAlias(env, mem, Anchor());
    css->pCssProcessTerm();
    VymLeaks after = Leaks();
    EXPECT_EQ(after.Gates, before.Gates);
    EXPECT_EQ(after.VStgPages, before.VStgPages);
    EXPECT_EQ(after.Filters, before.Filters - 2);   // and the anchor's two
}

TEST_F(CssTest, ResetRefusesBeforeTheInstanceWouldWrap)
{
    CSS_DescBlk* a = Anchor();
    a->CacheInstance = CSS_LAST_CACHE_INSTANCE - 1;
    ASSERT_EQ(css->pCssProcessReset(), 0);
    EXPECT_EQ(a->CacheInstance, CSS_LAST_CACHE_INSTANCE);
    s_CSS_IntDBAlias* dba = AddAlias(env, mem, a);
    KQT_HHEAP rec = a->hRECCache;
    int reports = VymSysErrCount();
    EXPECT_EQ(css->pCssProcessReset(), KQT_FAILED);
    EXPECT_EQ(a->CacheInstance, CSS_LAST_CACHE_INSTANCE);
    EXPECT_EQ(Edata().ExtCode, CSSERR_CTLBLKFAIL);
    EXPECT_STREQ(Edata().Token1, "CacheInstance Exhausted");
    EXPECT_EQ(VymSysErrCount(), reports + 1);
    // Nothing was dropped: the cache stays as it was.
    EXPECT_EQ(a->pDBAliasList, dba);
    EXPECT_EQ(a->hRECCache, rec);
}

TEST_F(CssTest, ResetStopsAtAHeapThatCannotBeReopened)
{
    CSS_DescBlk* a = Anchor();
    VymTrcCapture(1);
    VymFaultSet("MemEHeapOpen", 2);
    EXPECT_EQ(css->pCssProcessReset(), MEMERR_NO_STORAGE);
    VymFaultClearAll();
    EXPECT_EQ(a->CacheInstance, 5001);
    EXPECT_NE(a->hDBACache, 0u);
    EXPECT_EQ(a->hRECCache, 0u);
    EXPECT_EQ(a->hDEPCache, 0u);
    EXPECT_EQ(Edata().ExtCode, MEMERR_NO_STORAGE);
    EXPECT_EQ(Edata().AuxCode, CSSERR_RECHEAPFAIL);
    EXPECT_STREQ(Edata().Token2, "CreateRecordsHeap");
    EXPECT_EQ(CountTrace("EXCP", "Cache Reset Error"), 1);
    VymTrcCapture(0);
    VymTrcClear();
}

TEST_F(CssTest, ThreadBlockThatCannotBeAcquired)
{
    css->pCssThreadTerm();
    css->pCssThreadTerm();   // never activated again: nothing to do
    EXPECT_EQ(td->pCssTb, nullptr);
    VymFaultSet("EnvStgAcq", 1);
    EXPECT_EQ(css->pCssThreadAct(), KQT_FAILED);
    VymFaultClearAll();
    EXPECT_EQ(td->pCssTb, nullptr);
    EXPECT_EQ(Edata().ExtCode, CSSERR_TBLKFAIL);
    EXPECT_STREQ(Edata().Token1, "CssThreadBlock");
    EXPECT_EQ(Edata().ErrCompId, KQT_COMP_CSS);
    EXPECT_EQ(Edata().RetCode, KQT_FAILED);
    EXPECT_EQ(css->pCssThreadAct(), 0);
    EXPECT_NE(td->pCssTb, nullptr);
}

TEST_F(CssTest, ThreadsStartedLaterGetTheirOwnBlocks)
{
    CSS_ThrdBlk* blocks[3] = {};
    Meeting allAlive(3);   // so that no block is given back and reused meanwhile
    RunThreads(env, 3, [&](int i) {
        blocks[i] = static_cast<CSS_ThrdBlk*>(env->EnvGetTLS()->pCssTb);
        EXPECT_NE(blocks[i], nullptr);
        EXPECT_EQ(blocks[i]->pCSSdb, Anchor());
        allAlive.Arrive();
    });
    EXPECT_NE(blocks[0], blocks[1]);
    EXPECT_NE(blocks[1], blocks[2]);
    EXPECT_NE(blocks[0], Tb());
}


// The notices drivers leave for the caller: kept in the order they came,
// each text once, the first 16 by name and the rest counted; taking them
// empties the area.
TEST_F(CssTest, NoticesAreKeptInOrderOnceEachAndCountedPastTheRoom)
{
    ENV_ThrdDesc* td = env->EnvGetTLS();
    ASSERT_NE(td, nullptr);
    EXPECT_EQ(Tb()->Notices.Count, 0);
    CssSkipNotice(td, "Oracle", "table VYM.P", "row 0", "the first");
    CssSkipNotice(td, "Oracle", "table VYM.P", "row 0", "the first");   // the same row met again
    for (int i = 1; i < CSS_NOTICE_MAX + 4; ++i)
        CssSkipNotice(td, "Oracle", "table VYM.P", "row " + std::to_string(i), "the catalog says so");
    CssNotice(nullptr, "a thread without catalog services: dropped");
    std::vector<std::string> got;
    CssTakeNotices(td, [&](const char* text) { got.emplace_back(text); });
    ASSERT_EQ(got.size(), static_cast<size_t>(CSS_NOTICE_MAX + 1));
    EXPECT_EQ(got[0], "Oracle: table VYM.P: row 0 skipped: the first");
    EXPECT_EQ(got[CSS_NOTICE_MAX - 1], "Oracle: table VYM.P: row 15 skipped: the catalog says so");
    EXPECT_EQ(got[CSS_NOTICE_MAX], "4 more rows skipped, not named");
    got.clear();
    CssTakeNotices(td, [&](const char* text) { got.emplace_back(text); });
    EXPECT_TRUE(got.empty());
    // A text longer than the area's slot is cut within it, never past it.
    CssNotice(td, std::string(3 * CSS_NOTICE_LEN, 'x'));
    CssTakeNotices(td, [&](const char* text) { got.emplace_back(text); });
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], std::string(CSS_NOTICE_LEN - 1, 'x'));
}

}  // namespace
