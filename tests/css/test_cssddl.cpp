// Data definition objects: ties and their tables, the builders over the
// fake catalog and over hand-made cached tables, CSSGetDDLObject's runs,
// events, aborts and failures, and the similarity checks.
#include "cssddlb.h"
#include "relfix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Tables = std::vector<std::pair<const char*, const char*>>;

// A request block with room for its tables, freed (and its heap closed) at the end.
struct Request {
    s_CSSDDL_Definitions* D = nullptr;
    std::vector<s_CSSDDL_ObjId> Objs;
    s_CSSDDL_ObjList* List = nullptr;
    explicit Request(const Tables& tables, const char* alias = "FAKE")
    {
        D = static_cast<s_CSSDDL_Definitions*>(std::calloc(1, CssDdlDefBytes(static_cast<int>(tables.size()))));
        D->TblCount = static_cast<int32_t>(tables.size());
        D->hExcHeap = 1;
        for (size_t i = 0; i < tables.size(); ++i) {
            D->TblSet[i].pDBAlias = alias;
            D->TblSet[i].pCID = tables[i].first;
            D->TblSet[i].pName = tables[i].second;
        }
    }
    void Named(const std::vector<s_CSSDDL_ObjId>& objs)
    {
        std::free(List);
        List = static_cast<s_CSSDDL_ObjList*>(std::calloc(1, CssDdlObjListBytes(static_cast<int>(objs.size()))));
        List->Count = static_cast<int16_t>(objs.size());
        for (size_t i = 0; i < objs.size(); ++i)
            List->ObjId[i] = objs[i];
        D->pExpObj = List;
    }
    ~Request()
    {
        if (D->hDefHeap)
            memgfloc()->MemHeapClose(D->hDefHeap);
        std::free(List);
        std::free(D);
    }
};

s_CSSDDL_ObjId Obj(const char* cid, const char* name, int16_t type, const char* alias = "FAKE")
{
    s_CSSDDL_ObjId o{};
    o.pDBAlias = alias;
    o.pCID = cid;
    o.pName = name;
    o.Type = type;
    return o;
}

// Progress events of the runs, and an abort raised at one of them.
std::vector<int> g_events;
uint8_t g_abort;
int g_abortAt;
int g_abortNth;
void Progress(void*, s_CSSDDL_ProgressReport* r)
{
    g_events.push_back(r->FuncCode);
    if (r->FuncCode == g_abortAt && --g_abortNth == 0)
        g_abort = 1;
}

template <class T>
int Length(T* first)
{
    int n = 0;
    for (T* p = first; p; p = p->pNext)
        ++n;
    return n;
}

std::vector<int32_t> TieIds(const s_CSSDDL_TieDesc* t)
{
    std::vector<int32_t> out;
    for (; t; t = t->pNextTar)
        out.push_back(t->TieId);
    return out;
}

bool Marked(const u_CSSDDL_DbmsData& d)
{
    return std::memcmp(d.Area, FAKEDRV_DDL_MARK, sizeof FAKEDRV_DDL_MARK) == 0;
}

class CssDdlTest : public CssConTest {
protected:
    void SetUp() override
    {
        CssConTest::SetUp();
        DSS_DBAliasRec ora = AliasRec("ORA", DBMS_ORACLE);
        AddAlias(ora);
        ASSERT_EQ(CSSCreateDBAlias(&ora), 0);
        g_events.clear();
        g_abort = 0;
        g_abortAt = 0;
        g_abortNth = 0;
    }
    void TearDown() override
    {
        VymFaultClearAll();
        CssConTest::TearDown();
    }
    // Every list's count equals its length; empty lists have null end pointers.
    static void ExpectConsistent(s_CSSDDL_Definitions* d)
    {
        for (int k = 0; k < CSSDDL_NUM_LISTS; ++k) {
            int n = 0;
            void* last = nullptr;
            for (void* p = *CssDdlListHead(d, k); p; p = *static_cast<void**>(p)) {
                ++n;
                last = p;
            }
            EXPECT_EQ(n, *CssDdlListCount(d, k)) << "list " << k;
            EXPECT_EQ(static_cast<void*>(*CssDdlListEnd(d, k)), last) << "list " << k;
        }
    }
    // What a failed run leaves: no heap, no lists, no entries' objects, no
    // run marked on the thread, no lock held.
    void ExpectCleared(s_CSSDDL_Definitions* d)
    {
        EXPECT_EQ(d->hDefHeap, 0u);
        for (int k = 0; k < CSSDDL_NUM_LISTS; ++k) {
            EXPECT_EQ(*CssDdlListHead(d, k), nullptr);
            EXPECT_EQ(*CssDdlListCount(d, k), 0);
        }
        for (int i = 0; i < d->TblCount; ++i) {
            EXPECT_EQ(d->TblSet[i].pTbl, nullptr);
            EXPECT_EQ(d->TblSet[i].pRef, nullptr);
        }
        EXPECT_EQ(tb->DDLGenActive, 0);
        EXPECT_EQ(tb->pDDLDef, nullptr);
        for (int i = 0; i < tb->CacheCnt; ++i)
            EXPECT_EQ(tb->CacheFltr[i], 0u) << "lock " << i;
    }
};

// ---- ties -------------------------------------------------------------------------------
class CssDdlTieTest : public CssDdlTest {
protected:
    void SetUp() override
    {
        CssDdlTest::SetUp();
        ASSERT_EQ(memgfloc()->MemHeapOpen(&def.hDefHeap, 4, 0), 0);
    }
    void TearDown() override
    {
        memgfloc()->MemHeapClose(def.hDefHeap);
        CssDdlTest::TearDown();
    }
    s_CSSDDL_Definitions def{};
    int a, b, c;
};

TEST_F(CssDdlTieTest, UniqueOptionAddsOneTiePerTargetAndChainsNewestFirst)
{
    s_CSSDDL_TieDesc* chain = nullptr;
    EXPECT_EQ(CSSBldDDLTie(&def, &a, &b, &chain, 7, 1), 0);
    EXPECT_EQ(CSSBldDDLTie(&def, &a, &b, &chain, 7, 1), 0);
    EXPECT_EQ(TieIds(chain), (std::vector<int32_t>{7}));
    EXPECT_EQ(CSSBldDDLTie(&def, &a, &b, &chain, 8, 0), 0);
    EXPECT_EQ(CSSBldDDLTie(&def, &c, &b, &chain, 9, 0), 0);
    EXPECT_EQ(TieIds(chain), (std::vector<int32_t>{9, 8, 7}));
    EXPECT_EQ(chain->TarDef.pObj, &c);
    EXPECT_EQ(chain->EleRef.pObj, &b);
}

TEST_F(CssDdlTieTest, ExhaustedHeapAnswers7080TieDDLObjAndLinksNothing)
{
    s_CSSDDL_TieDesc* chain = nullptr;
    VymFaultSet("MemHeapAllocEntry", 1);
    EXPECT_EQ(CSSBldDDLTie(&def, &a, &b, &chain, 7, 0), CSSERR_CREDDLERR);
    EXPECT_EQ(chain, nullptr);
    EXPECT_EQ(Edata().ExtCode, CSSERR_CREDDLERR);
    EXPECT_STREQ(Edata().Token1, "TieDDLObj");
}

TEST(CssDdlDepTypes, LowestBitNamesTheObjectTypeAndUnknownBitsGiveZero)
{
    const std::pair<int32_t, int16_t> rows[] = {
        {0, 1}, {1, 1}, {2, 2}, {4, 12}, {8, 3}, {16, 16}, {32, 15}, {64, 17}, {128, 14}, {256, 13}, {512, 15},
        {6, 2}, {1024, 0}, {0x8000, 0}, {0x40000000, 0},
    };
    for (auto [type, code] : rows)
        EXPECT_EQ(DepToDdlObj(type), code) << type;
}

// The dependency tie tables: the chain that gets the tie and its kind.
TEST_F(CssDdlTieTest, DependencyTiesFollowTheTables)
{
    s_CSSDDL_Table tbl{};
    s_CSSDDL_Trigger tri{};
    s_CSSDDL_Synonym syn{};
    s_CSSDDL_Alias als{};
    s_CSSDDL_View vue{};
    s_CSSDDL_Sequence seq{};
    s_CSSDDL_Procedure prc{};
    auto dob = [](void* o, int16_t type) {
        s_CSSDep_Obj x{};
        x.Type = type;
        x.pCallRef = o;
        return x;
    };
    s_CSSDep_Obj dTri = dob(&tri, CSS_DEP_TRIGGER), pTbl = dob(&tbl, CSS_DEP_TABLE);
    // A trigger's own table (mode 98) gets no second tie.
    EXPECT_EQ(CSSUpdDDLDep(&def, "FAKE", &dTri, &pTbl, 98), 0);
    EXPECT_EQ(tri.pREQTbl, nullptr);
    EXPECT_EQ(CSSUpdDDLDep(&def, "FAKE", &dTri, &pTbl, 1), 0);
    EXPECT_EQ(CSSUpdDDLDep(&def, "FAKE", &dTri, &pTbl, 1), 0);   // unique per target
    EXPECT_EQ(TieIds(tri.pREQTbl), (std::vector<int32_t>{129}));
    // A synonym on a table: 113 on the synonym, 13 on the table.
    s_CSSDep_Obj dSyn = dob(&syn, CSS_DEP_SYNONYM);
    EXPECT_EQ(CSSUpdDDLDep(&def, "FAKE", &dSyn, &pTbl, 1), 0);
    EXPECT_EQ(TieIds(syn.pREQObj), (std::vector<int32_t>{113}));
    EXPECT_EQ(TieIds(tbl.pCRESyn), (std::vector<int32_t>{13}));
    EXPECT_EQ(tbl.pCRESyn->TarDef.pObj, &syn);
    // An alias on a view: 123 and 55.
    s_CSSDep_Obj dAls = dob(&als, CSS_DEP_ALIAS), pVue = dob(&vue, CSS_DEP_VIEW);
    EXPECT_EQ(CSSUpdDDLDep(&def, "FAKE", &dAls, &pVue, 1), 0);
    EXPECT_EQ(TieIds(als.pREQObj), (std::vector<int32_t>{123}));
    EXPECT_EQ(TieIds(vue.pCREAls), (std::vector<int32_t>{55}));
    // A trigger drawing from a sequence and from a synonym: both kind 134.
    s_CSSDep_Obj pSeq = dob(&seq, CSS_DEP_SEQUENCE), pSyn = dob(&syn, CSS_DEP_SYNONYM);
    EXPECT_EQ(CSSUpdDDLDep(&def, "FAKE", &dTri, &pSeq, 1), 0);
    EXPECT_EQ(CSSUpdDDLDep(&def, "FAKE", &dTri, &pSyn, 1), 0);
    EXPECT_EQ(TieIds(tri.pREQSeq), (std::vector<int32_t>{134}));
    EXPECT_EQ(TieIds(tri.pREQSyn), (std::vector<int32_t>{134}));
    // Pairs the tables do not list add nothing: a view on a sequence, an
    // alias on a procedure, a table on anything.
    s_CSSDep_Obj dVue = dob(&vue, CSS_DEP_VIEW), pPrc = dob(&prc, CSS_DEP_PROCEDURE);
    EXPECT_EQ(CSSUpdDDLDep(&def, "FAKE", &dVue, &pSeq, 1), 0);
    EXPECT_EQ(CSSUpdDDLDep(&def, "FAKE", &dAls, &pPrc, 1), 0);
    EXPECT_EQ(CSSUpdDDLDep(&def, "FAKE", &pTbl, &pVue, 1), 0);
    EXPECT_EQ(seq.pCRESyn, nullptr);
    EXPECT_EQ(prc.pCRESyn, nullptr);
    EXPECT_EQ(TieIds(als.pREQObj), (std::vector<int32_t>{123}));
    EXPECT_EQ(tbl.pREQUdt, nullptr);
}

// ---- CSSGetDDLObject over the fake catalog ----------------------------------------------------
TEST_F(CssDdlTest, TwoTablesWithoutOptionsSendEvents1_2_2_99)
{
    Request r(Tables{{"KQTDEMO", "CUSTOMER"}, {"KQTDEMO", "ORDERS"}});
    r.D->pNotifyExit = Progress;
    ASSERT_EQ(CSSGetDDLObject(r.D), 0) << Edata().ExtCode << " " << Edata().Token1 << " / " << Edata().AuxCode << " "
                                       << Edata().Token2 << " / " << Edata().AncCode << " " << Edata().Token3;
    EXPECT_EQ(g_events, (std::vector<int>{1, 2, 2, 99}));
    EXPECT_NE(r.D->hDefHeap, 0u);
    EXPECT_EQ(r.D->Cnt.CntTbl, 2);
    ExpectConsistent(r.D);
    s_CSSDDL_Table* t = r.D->p1stTbl;
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->pName, "CUSTOMER");
    EXPECT_EQ(t->Type, 'T');
    EXPECT_EQ(t->ColCount, 3);
    EXPECT_EQ(Length(t->pCols), 3);
    EXPECT_STREQ(t->pCols->pName, "CUST_ID");
    EXPECT_EQ(t->pCols->pTbl, t);
    EXPECT_TRUE(Marked(t->DbmsData));
    EXPECT_TRUE(Marked(t->pCols->DbmsData));
    EXPECT_EQ(r.D->TblSet[0].pTbl, t);
    EXPECT_EQ(r.D->TblSet[1].pTbl, t->pNext);
    EXPECT_EQ(tb->DDLGenActive, 0);
}

TEST_F(CssDdlTest, KeysIndexesTriggersAndRelationshipsOfTwoTables)
{
    Request r(Tables{{"KQTDEMO", "CUSTOMER"}, {"KQTDEMO", "ORDERS"}});
    r.D->Pkd = r.D->Index = r.D->Unq = r.D->Trigger = r.D->Rel = 1;
    r.D->pNotifyExit = Progress;
    ASSERT_EQ(CSSGetDDLObject(r.D), 0) << Edata().ExtCode << " " << Edata().Token1 << " / " << Edata().AuxCode << " "
                                       << Edata().Token2 << " / " << Edata().AncCode << " " << Edata().Token3;
    ExpectConsistent(r.D);
    EXPECT_EQ(r.D->Cnt.CntPkd, 2);
    s_CSSDDL_Table* cust = r.D->TblSet[0].pTbl;
    s_CSSDDL_Table* ord = r.D->TblSet[1].pTbl;
    ASSERT_NE(cust->pCREPkd, nullptr);
    EXPECT_EQ(cust->pCREPkd->ColCount, 1);
    EXPECT_STREQ(cust->pCREPkd->Col[0].pColName, "CUST_ID");
    EXPECT_EQ(cust->pCREPkd->Col[0].Ordering, 'A');
    EXPECT_TRUE(Marked(cust->pCREPkd->DbmsData));
    // The primary-key indexes are no index objects.
    for (s_CSSDDL_Index* x = r.D->p1stIdx; x; x = x->pNext)
        EXPECT_STRNE(x->pName, "PK_CUSTOMER");
    ASSERT_NE(cust->pCREIdx, nullptr);
    s_CSSDDL_Index* ix = cust->pCREIdx->TarDef.pIdx;
    EXPECT_STREQ(ix->pName, "IX_CITY");
    EXPECT_EQ(ix->ColCount, 2);
    EXPECT_EQ(ix->Col[1].Ordering, 'D');
    EXPECT_EQ(cust->pCREIdx->TieId, 9);
    // Three triggers on CUSTOMER, newest first on the table, each tied back.
    EXPECT_EQ(r.D->Cnt.CntTri, 3);
    EXPECT_EQ(TieIds(cust->pCRETri), (std::vector<int32_t>{14, 14, 14}));
    for (s_CSSDDL_Trigger* t = r.D->p1stTri; t; t = t->pNext) {
        EXPECT_EQ(TieIds(t->pREQTbl), (std::vector<int32_t>{129}));
        EXPECT_EQ(t->pREQTbl->TarDef.pTbl, cust);
        ASSERT_NE(t->pText, nullptr);
        EXPECT_EQ(std::string(t->pText).rfind("CREATE TRIGGER", 0), 0u);
        EXPECT_EQ(t->TextLen, static_cast<int32_t>(std::strlen(t->pText)));
    }
    EXPECT_EQ(cust->pCRETri->TarDef.pTri, r.D->p1stTri->pNext->pNext);
    // ORDERS -> CUSTOMER, both in the request; the self reference of CUSTOMER too.
    bool ordCust = false;
    for (s_CSSDDL_RelKey* k = r.D->p1stRel; k; k = k->pNext)
        if (std::string(k->pName) == "FK_ORD_CUST") {
            ordCust = true;
            EXPECT_EQ(k->pParTbl, cust);
            EXPECT_EQ(k->pDepTbl, ord);
            EXPECT_EQ(k->RelType, 'D');
            EXPECT_TRUE(Marked(k->DbmsData));
        }
    EXPECT_TRUE(ordCust);
    ASSERT_NE(ord->pCRERel, nullptr);
    EXPECT_EQ(ord->pCRERel->TieId, 11);
    EXPECT_EQ(g_events.front(), 1);
    EXPECT_EQ(g_events.back(), 99);
}

// A primary key of a table the catalog has no index for: its object is
// built all the same (no orderings), with or without the index objects.
TEST_F(CssDdlTest, APrimaryKeyWithoutAnIndexKeepsItsObject)
{
    ctl->Script(static_cast<int>(CssDrvSlot(44)), CSSERR_CACHENOTFND, -1);
    for (const bool index : {false, true}) {
        Request r(Tables{{"KQTDEMO", "CUSTOMER"}});
        r.D->Pkd = 1;
        r.D->Index = index;
        ASSERT_EQ(CSSGetDDLObject(r.D), 0) << index << ": " << Edata().ExtCode << " " << Edata().Token1;
        EXPECT_EQ(r.D->Cnt.CntPkd, 1) << index;
        s_CSSDDL_PriKey* k = r.D->TblSet[0].pTbl->pCREPkd;
        ASSERT_NE(k, nullptr) << index;
        ASSERT_EQ(k->ColCount, 1);
        EXPECT_STREQ(k->Col[0].pColName, "CUST_ID");
        EXPECT_EQ(k->Col[0].Ordering, 0);
        EXPECT_EQ(r.D->TblSet[0].TableRC, 0);
    }
}

TEST_F(CssDdlTest, ChecksOfTheTableAndItsColumns)
{
    Request r(Tables{{"KQTDEMO", "CUSTOMER"}});
    ASSERT_EQ(CSSGetDDLObject(r.D), 0) << Edata().ExtCode << " " << Edata().Token1 << " / " << Edata().AuxCode << " "
                                       << Edata().Token2 << " / " << Edata().AncCode << " " << Edata().Token3;
    s_CSSDDL_Table* t = r.D->p1stTbl;
    s_CSSDDL_Column* city = t->pCols->pNext->pNext;
    EXPECT_EQ(TieIds(t->pCREChk), (std::vector<int32_t>{15}));
    EXPECT_EQ(t->pCREChk->TarDef.pChk->Type, 'T');
    EXPECT_EQ(TieIds(city->pCREChk), (std::vector<int32_t>{25, 25}));
    EXPECT_EQ(city->pCREChk->TarDef.pChk->Type, 'C');
    EXPECT_EQ(city->pCREChk->TarDef.pChk->pCol, city);
    EXPECT_EQ(r.D->Cnt.CntChk, 3);
}

TEST_F(CssDdlTest, BaseTableDataStillBuildsColumnChecksButNoKeysOrTableChecks)
{
    Request r(Tables{{"KQTDEMO", "CUSTOMER"}});
    r.D->BaseTblData = r.D->Pkd = r.D->Index = r.D->Trigger = 1;
    ASSERT_EQ(CSSGetDDLObject(r.D), 0) << Edata().ExtCode << " " << Edata().Token1 << " / " << Edata().AuxCode << " "
                                       << Edata().Token2 << " / " << Edata().AncCode << " " << Edata().Token3;
    EXPECT_EQ(r.D->Cnt.CntPkd + r.D->Cnt.CntIdx + r.D->Cnt.CntTri, 0);
    EXPECT_EQ(r.D->p1stTbl->pCREChk, nullptr);
    ExpectConsistent(r.D);
}

TEST_F(CssDdlTest, RuleOrDefaultAloneSetsUdtInTheCallersBlock)
{
    for (int which = 0; which < 2; ++which) {
        Request r(Tables{{"KQTDEMO", "ORDERS"}});
        // Bit-fields: one or the other set (clang cannot assign through ?: here).
        if (which)
            r.D->Default = 1;
        else
            r.D->Rule = 1;
        ASSERT_EQ(CSSGetDDLObject(r.D), 0);
        EXPECT_EQ(r.D->Udt, 1u);
    }
}

TEST_F(CssDdlTest, ChecksBeforeAnythingOpenNoHeap)
{
    VymLeaks before = Leaks();
    EXPECT_EQ(CSSGetDDLObject(nullptr), CSSERR_INVALID_PARM);
    EXPECT_STREQ(Edata().Token1, "NoDDLDefBlock");
    Request none(Tables{});
    none.D->TblCount = 0;
    EXPECT_EQ(CSSGetDDLObject(none.D), CSSERR_INVALID_PARM);
    EXPECT_STREQ(Edata().Token1, "NoTableNames");
    Request noHeap(Tables{{"KQTDEMO", "CUSTOMER"}});
    noHeap.D->hExcHeap = 0;
    EXPECT_EQ(CSSGetDDLObject(noHeap.D), CSSERR_INVALID_PARM);
    EXPECT_STREQ(Edata().Token1, "NoExcHeapHdl");
    EXPECT_EQ(noHeap.D->hDefHeap, 0u);
    EXPECT_EQ(Leaks().Heaps, before.Heaps);
}

TEST_F(CssDdlTest, MissingTableEndsTheRunWithItsRecord)
{
    Request r(Tables{{"KQTDEMO", "CUSTOMER"}, {"KQTDEMO", "NOSUCH"}});
    r.D->pNotifyExit = Progress;
    EXPECT_EQ(CSSGetDDLObject(r.D), CSSERR_DDLOBJECT_ERROR);
    EXPECT_EQ(Edata().ExtCode, CSSERR_DDLOBJECT_ERROR);
    EXPECT_EQ(std::string(Edata().Token1).rfind("Tbl=FAKE.KQTDEMO.NOSUCH rc=", 0), 0u) << Edata().Token1;
    EXPECT_NE(r.D->TblSet[1].TableRC, 0);
    EXPECT_EQ(g_events, (std::vector<int>{1, 2}));
    ExpectCleared(r.D);
}

TEST_F(CssDdlTest, AbortFromTheProgressExitEmptiesTheLists)
{
    VymLeaks before = Leaks();
    Request r(Tables{{"KQTDEMO", "CUSTOMER"}, {"KQTDEMO", "ORDERS"}});
    r.D->pAbortSemaphore = &g_abort;
    r.D->pNotifyExit = Progress;
    r.D->Index = r.D->Trigger = 1;
    g_abortAt = 2;
    g_abortNth = 1;
    EXPECT_EQ(CSSGetDDLObject(r.D), CSSERR_PRODUCT_ABORT);
    EXPECT_EQ(g_events, (std::vector<int>{1, 2}));
    ExpectCleared(r.D);
    EXPECT_EQ(Leaks().Heaps, before.Heaps);
    // The block serves a new call once the byte is clear again.
    g_abort = 0;
    g_abortAt = 0;
    EXPECT_EQ(CSSGetDDLObject(r.D), 0);
    ExpectConsistent(r.D);
}

// A refresh or reset asked from the progress exit while the run holds
// cache locks (or at all during the run) answers -1 and the run goes on.
int16_t g_dropRc[2];
void RefreshFromExit(void*, s_CSSDDL_ProgressReport* r)
{
    g_events.push_back(r->FuncCode);
    if (r->FuncCode == 2 && g_events.size() == 2)
        g_dropRc[0] = CSSCacheReFresh();
    if (r->FuncCode == 11)
        g_dropRc[1] = CSS_ProcessReset();
}

TEST_F(CssDdlTest, RefreshOrResetFromTheProgressExitAnswersMinusOne)
{
    Request r(Tables{{"KQTDEMO", "CUSTOMER"}, {"KQTDEMO", "ORDERS"}});
    r.D->View = r.D->Trigger = 1;
    r.D->pNotifyExit = RefreshFromExit;
    g_dropRc[0] = g_dropRc[1] = 0;
    const int16_t instance = CssCurInstance(a);
    ASSERT_EQ(CSSGetDDLObject(r.D), 0) << Edata().ExtCode << " " << Edata().Token1;
    EXPECT_EQ(g_dropRc[0], KQT_FAILED);
    EXPECT_EQ(g_dropRc[1], KQT_FAILED);
    EXPECT_EQ(CssCurInstance(a), instance);
    ExpectConsistent(r.D);
    // Outside a run both work again.
    EXPECT_EQ(CSSCacheReFresh(), 0);
}

// A second request on the same thread, asked from the progress exit, is refused.
int16_t g_nestedRc;
void NestedFromExit(void*, s_CSSDDL_ProgressReport* r)
{
    if (r->FuncCode != 1)
        return;
    Request inner(Tables{{"KQTDEMO", "ORDERS"}});
    g_nestedRc = CSSGetDDLObject(inner.D);
}

TEST_F(CssDdlTest, ASecondRequestOnTheThreadIsRefused)
{
    Request r(Tables{{"KQTDEMO", "CUSTOMER"}});
    r.D->pNotifyExit = NestedFromExit;
    g_nestedRc = 0;
    ASSERT_EQ(CSSGetDDLObject(r.D), 0) << Edata().ExtCode << " " << Edata().Token1;
    EXPECT_EQ(g_nestedRc, CSSERR_INVALID_PARM);
    ExpectConsistent(r.D);
}

// Requests on several threads at once, each with its own block and heap.
TEST_F(CssDdlTest, RequestsOnSeveralThreads)
{
    std::atomic<int> failures{0};
    Threads(4, [&](int i) {
        for (int n = 0; n < 3; ++n) {
            Request r(Tables{{"KQTDEMO", "CUSTOMER"}, {"KQTDEMO", "ORDERS"}});
            r.D->Pkd = r.D->Index = r.D->Trigger = r.D->Rel = 1;
            r.D->View = (i + n) % 2;
            if (CSSGetDDLObject(r.D) != 0 || r.D->Cnt.CntTbl != 2 || r.D->Cnt.CntTri != 3)
                ++failures;
        }
    });
    EXPECT_EQ(failures.load(), 0);
}

// ---- a refresh or an alias removal between the request's steps ----------------------------
// Once a table is built the request gives its locks back; a refresh or an
// alias removal on another thread may then free its cached records. Run
// from the progress exit after the last table, or from the driver's
// relationship member while the request holds the merged links.
ENV_PubFunc* g_env;
int16_t (*g_drop)();
std::atomic<int> g_dropped;   // 0 none asked, 1 under way, 2 done
int16_t g_otherRc;
std::thread g_other;

int16_t RefreshCache() { return CSSCacheReFresh(); }
int16_t RemoveFake() { return CSSRemoveDBAlias("FAKE"); }

// Starts the drop on a thread of its own; waits for it at most `wait`.
void DropOnOtherThread(std::chrono::milliseconds wait)
{
    g_dropped = 1;
    g_other = std::thread([] {
        ENV_ThrdDesc* td = nullptr;
        g_env->EnvInitThrd(&td, 0);
        CSS_ThreadAct();
        g_otherRc = g_drop();
        CSS_ThreadTerm();
        g_env->EnvTermThrd(td);
        g_dropped = 2;
    });
    for (auto end = std::chrono::steady_clock::now() + wait; g_dropped != 2 && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void DropAfterLastTable(void*, s_CSSDDL_ProgressReport* r)
{
    if (r->FuncCode == CSSDDL_EV_TABLE && r->CurTable == r->MaxTable && g_dropped == 0)
        DropOnOtherThread(std::chrono::seconds(30));
}

// Between the views step's look at its tables and its dependency query.
void DropAtViewsStart(void*, s_CSSDDL_ProgressReport* r)
{
    if (r->FuncCode == CSSDDL_EV_VIEWS_START && g_dropped == 0)
        DropOnOtherThread(std::chrono::seconds(30));
}

// The driver's relationship member reads the cached link it is given.
int16_t g_sysName;
int16_t DropUnderRelMember(int, void* link, void*, void*, int16_t)
{
    if (g_dropped == 0)
        DropOnOtherThread(std::chrono::milliseconds(300));
    if (link)
        g_sysName = static_cast<s_CSS_Rel_Link*>(link)->SysName;
    return 0;
}

class CssDdlDropTest : public CssDdlTest {
protected:
    void SetUp() override
    {
        CssDdlTest::SetUp();
        g_env = env;
        g_dropped = 0;
        g_otherRc = 99;
    }
    void TearDown() override
    {
        if (g_other.joinable())
            g_other.join();
        CssDdlTest::TearDown();
    }
    // CUSTOMER and ORDERS with their views and relationships.
    static void Ask(Request& r)
    {
        r.D->View = r.D->Rel = 1;
    }
};

TEST_F(CssDdlDropTest, ARefreshAfterTheTablesLeavesTheAnswerWhole)
{
    Request whole(Tables{{"KQTDEMO", "CUSTOMER"}, {"KQTDEMO", "ORDERS"}});
    Ask(whole);
    ASSERT_EQ(CSSGetDDLObject(whole.D), 0) << Edata().ExtCode << " " << Edata().Token1;
    ASSERT_GT(whole.D->Cnt.CntRel, 0);
    ASSERT_GT(whole.D->Cnt.CntVue, 0);
    const int16_t instance = CssCurInstance(a);
    Request r(Tables{{"KQTDEMO", "CUSTOMER"}, {"KQTDEMO", "ORDERS"}});
    Ask(r);
    r.D->pNotifyExit = DropAfterLastTable;
    g_drop = RefreshCache;
    ASSERT_EQ(CSSGetDDLObject(r.D), 0) << Edata().ExtCode << " " << Edata().Token1;
    g_other.join();
    EXPECT_EQ(g_otherRc, 0);
    EXPECT_EQ(CssCurInstance(a), instance + 1);
    EXPECT_EQ(r.D->Cnt.CntRel, whole.D->Cnt.CntRel);
    EXPECT_EQ(r.D->Cnt.CntVue, whole.D->Cnt.CntVue);
    ExpectConsistent(r.D);
}

// A table whose alias went fails as that table, in the views step and in
// the relationships step alike, and so does the views step's dependency
// query when the alias goes just before it.
TEST_F(CssDdlDropTest, AnAliasRemovedAfterTheTablesFailsAsItsTable)
{
    const struct {
        const char* what;
        bool rels;
        void (*exit)(void*, s_CSSDDL_ProgressReport*);
    } cases[] = {
        {"views", false, DropAfterLastTable},
        {"relationships", true, DropAfterLastTable},
        {"views' dependency query", false, DropAtViewsStart},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        if (!Alias("FAKE")) {
            DSS_DBAliasRec fake = AliasRec("FAKE");
            ASSERT_EQ(CSSCreateDBAlias(&fake), 0);
        }
        g_dropped = 0;
        Request r(Tables{{"KQTDEMO", "CUSTOMER"}, {"KQTDEMO", "ORDERS"}});
        if (k.rels)
            r.D->Rel = 1;
        else
            r.D->View = 1;
        r.D->pNotifyExit = k.exit;
        g_drop = RemoveFake;
        EXPECT_EQ(CSSGetDDLObject(r.D), CSSERR_DDLOBJECT_ERROR);
        g_other.join();
        EXPECT_EQ(g_otherRc, 0);
        EXPECT_EQ(std::string(Edata().Token1).rfind("Tbl=FAKE.KQTDEMO.CUSTOMER rc=", 0), 0u) << Edata().Token1;
        EXPECT_NE(r.D->TblSet[0].TableRC, 0);
        ExpectCleared(r.D);
    }
}

// The driver's relationship member runs under the step's locks: a refresh
// asked meanwhile waits until the request has finished with the links.
TEST_F(CssDdlDropTest, ARefreshWaitsWhileTheDriverReadsTheMergedLinks)
{
    Request r(Tables{{"KQTDEMO", "CUSTOMER"}, {"KQTDEMO", "ORDERS"}});
    r.D->Rel = 1;
    ctl->Serve(static_cast<int>(CssDrvSlot(292)), DropUnderRelMember);
    g_drop = RefreshCache;
    ASSERT_EQ(CSSGetDDLObject(r.D), 0) << Edata().ExtCode << " " << Edata().Token1;
    EXPECT_GT(r.D->Cnt.CntRel, 0);
    g_other.join();
    EXPECT_EQ(g_otherRc, 0);
}

// An alias removal asked from the request's own progress exit is refused
// like a refresh, and the run goes on.
int16_t g_removeRc;
void RemoveFromExit(void*, s_CSSDDL_ProgressReport* r)
{
    if (r->FuncCode == CSSDDL_EV_TABLE)
        g_removeRc = CSSRemoveDBAlias("FAKE");
}

TEST_F(CssDdlTest, AnAliasRemovalFromTheProgressExitIsRefused)
{
    Request r(Tables{{"KQTDEMO", "CUSTOMER"}, {"KQTDEMO", "ORDERS"}});
    r.D->View = r.D->Rel = 1;
    r.D->pNotifyExit = RemoveFromExit;
    g_removeRc = 0;
    ASSERT_EQ(CSSGetDDLObject(r.D), 0) << Edata().ExtCode << " " << Edata().Token1;
    EXPECT_EQ(g_removeRc, KQT_FAILED);
    EXPECT_NE(Alias("FAKE"), nullptr);
    ExpectConsistent(r.D);
}

TEST_F(CssDdlTest, TheFullSequenceOfEvents)
{
    Request r(Tables{{"KQTDEMO", "CUSTOMER"}, {"KQTDEMO", "ORDERS"}});
    r.D->Rel = r.D->View = 1;
    r.Named({Obj("KQTDEMO", "CUST_CITY", CSSDDL_VIEW)});
    r.D->pNotifyExit = Progress;
    ASSERT_EQ(CSSGetDDLObject(r.D), 0) << Edata().ExtCode << " " << Edata().Token1;
    EXPECT_EQ(g_events, (std::vector<int>{1, 2, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 99}));
}

// A failing relationship build ends the run like a table: 7500 for 7500,
// else 7019, with its record.
TEST_F(CssDdlTest, AFailingRelationshipBuildEndsTheRun)
{
    for (int16_t code : {int16_t{KQT_DBMS_ERROR}, int16_t{4242}}) {
        Request r(Tables{{"KQTDEMO", "CUSTOMER"}, {"KQTDEMO", "ORDERS"}});
        r.D->Rel = 1;
        ctl->Script(static_cast<int>(CssDrvSlot(292)), code, 1);
        EXPECT_EQ(CSSGetDDLObject(r.D), code == KQT_DBMS_ERROR ? int16_t{KQT_DBMS_ERROR} : int16_t{CSSERR_DDLOBJECT_ERROR});
        EXPECT_EQ(std::string(Edata().Token1), "Rels rc=" + std::to_string(code));
        ExpectCleared(r.D);
    }
}

// A relationship whose key columns the driver failed to give (-1, 7500) fails
// the run, naming the table; the same request made again answers as one made
// where nothing failed, never without that relationship.
TEST_F(CssDdlTest, ARequestAfterAFailedRelationshipBuildAnswersWhole)
{
    const Tables tables{{"KQTDEMO", "CUSTOMER"}, {"KQTDEMO", "ORDERS"}};
    auto ask = [&](s_CSSDDL_ObjectCount* c) {
        Request r(tables);
        r.D->Rel = 1;
        const int16_t rc = CSSGetDDLObject(r.D);
        *c = r.D->Cnt;
        return rc;
    };
    s_CSSDDL_ObjectCount alone{};
    ASSERT_EQ(ask(&alone), 0) << Edata().ExtCode << " " << Edata().Token1;
    ASSERT_GT(alone.CntRel, 0);
    for (int16_t code : {int16_t{KQT_FAILED}, int16_t{KQT_DBMS_ERROR}}) {
        SCOPED_TRACE(code);
        ASSERT_EQ(CSSCacheReFresh(), 0);
        ctl->Script(static_cast<int>(CssDrvSlot(56)), code, 1);
        s_CSSDDL_ObjectCount c{};
        EXPECT_EQ(ask(&c), code == KQT_DBMS_ERROR ? int16_t{KQT_DBMS_ERROR} : int16_t{CSSERR_DDLOBJECT_ERROR});
        EXPECT_EQ(std::string(Edata().Token1), "Rels rc=" + std::to_string(code));
        // Below the run's record: the table whose relationships failed, and how.
        EXPECT_EQ(Edata().AuxCode, code);
        EXPECT_EQ(std::string(Edata().Token2), "Tbl=FAKE.KQTDEMO.CUSTOMER rc=" + std::to_string(code));
        ASSERT_EQ(ask(&c), 0) << Edata().ExtCode << " " << Edata().Token1;
        EXPECT_EQ(std::memcmp(&c, &alone, sizeof c), 0) << "relationships " << c.CntRel << " of " << alone.CntRel;
    }
}

// Tables of more than 32 DB aliases: every alias gets its view expansion.
TEST_F(CssDdlTest, TheAliasListGrowsPast32)
{
    std::vector<std::string> names;
    for (int i = 0; i < 34; ++i)
        names.push_back("FK" + std::to_string(i));
    for (const std::string& n : names) {
        DSS_DBAliasRec rec = AliasRec(n.c_str());
        AddAlias(rec);
        ASSERT_EQ(CSSCreateDBAlias(&rec), 0);
    }
    Request r(Tables(names.size(), {"KQTDEMO", "CUSTOMER"}));
    for (size_t i = 0; i < names.size(); ++i)
        r.D->TblSet[i].pDBAlias = names[i].c_str();
    r.D->View = 1;
    r.D->pNotifyExit = Progress;
    ASSERT_EQ(CSSGetDDLObject(r.D), 0) << Edata().ExtCode << " " << Edata().Token1;
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), 7), 34);
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), 11), 34);
    // Each alias's CUSTOMER has its own view CUST_CITY.
    int custCity = 0;
    for (s_CSSDDL_View* v = r.D->p1stVue; v; v = v->pNext)
        custCity += std::string(v->pName) == "CUST_CITY";
    EXPECT_EQ(custCity, 34);
}

TEST_F(CssDdlTest, NamedObjectsAndAnUnacceptedType)
{
    Request r(Tables{{"KQTDEMO", "CUSTOMER"}});
    r.Named({Obj("KQTDEMO", "CUST_CITY", CSSDDL_VIEW), Obj("KQTDEMO", "CUST_CITY", CSSDDL_VIEW),
             Obj("KQTDEMO", "ORDER_SEQ", CSSDDL_SEQUENCE), Obj("KQTDEMO", "CUST_ALS", CSSDDL_ALIAS),
             Obj("KQTDEMO", "TAX", CSSDDL_FUNCTION), Obj("KQTDEMO", "ADD_ORDER", CSSDDL_PROCEDURE)});
    r.D->pNotifyExit = Progress;
    ASSERT_EQ(CSSGetDDLObject(r.D), 0) << Edata().ExtCode << " " << Edata().Token1;
    ExpectConsistent(r.D);
    // A view named twice is built twice, both named by the caller.
    EXPECT_EQ(r.D->Cnt.CntVue, 2);
    EXPECT_EQ(r.D->p1stVue->ExpObj, 'Y');
    EXPECT_NE(r.D->p1stVue->pText, nullptr);
    EXPECT_EQ(r.List->ObjId[0].OType.pVue, r.D->p1stVue);
    EXPECT_EQ(r.List->ObjId[0].ObjRC, 0);
    EXPECT_TRUE(Marked(r.D->p1stVue->DbmsData));
    EXPECT_EQ(r.D->Cnt.CntSeq, 1);
    EXPECT_EQ(r.D->Cnt.CntAls, 1);
    // DB2 UDB: a function without its text, a procedure without its text.
    ASSERT_EQ(r.D->Cnt.CntFun, 1);
    EXPECT_EQ(r.D->p1stFun->pText, nullptr);
    ASSERT_EQ(r.D->Cnt.CntPrc, 1);
    EXPECT_EQ(r.D->p1stPrc->pText, nullptr);
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), 6), 6);

    Request bad(Tables{{"KQTDEMO", "CUSTOMER"}});
    bad.Named({Obj("KQTDEMO", "CUST_INS", CSSDDL_TRIGGER)});
    EXPECT_EQ(CSSGetDDLObject(bad.D), CSSERR_INVALID_PARM);
    EXPECT_STREQ(Edata().Token1, "Obj=CUST_INS Type=12");
    ExpectCleared(bad.D);
}

TEST_F(CssDdlTest, OraclePackagesWithAndWithoutBodyAndRoutineTexts)
{
    Request r(Tables{{"KQTDEMO", "CUSTOMER"}}, "ORA");
    r.Named({Obj("KQTDEMO", "BILLING", CSSDDL_PACKAGE, "ORA"), Obj("KQTDEMO", "UTIL", CSSDDL_PACKAGE, "ORA"),
             Obj("KQTDEMO", "TAX", CSSDDL_FUNCTION, "ORA"), Obj("KQTDEMO", "ADD_ORDER", CSSDDL_PROCEDURE, "ORA")});
    ASSERT_EQ(CSSGetDDLObject(r.D), 0) << Edata().ExtCode << " " << Edata().Token1;
    ASSERT_EQ(r.D->Cnt.CntPkg, 2);
    s_CSSDDL_Package* billing = r.D->p1stPkg;
    EXPECT_EQ(billing->Complete, 'Y');
    ASSERT_NE(billing->pBdyText, nullptr);
    EXPECT_EQ(std::string(billing->pBdyText).rfind("PACKAGE BODY", 0), 0u);
    EXPECT_EQ(billing->BdyTextLen, static_cast<int32_t>(std::strlen(billing->pBdyText)));
    EXPECT_EQ(billing->pNext->Complete, 'N');
    EXPECT_EQ(billing->pNext->pBdyText, nullptr);
    EXPECT_NE(billing->pNext->pPkgText, nullptr);
    EXPECT_TRUE(Marked(billing->DbmsData));
    ASSERT_EQ(r.D->Cnt.CntFun, 1);
    EXPECT_NE(r.D->p1stFun->pText, nullptr);
    ASSERT_EQ(r.D->Cnt.CntPrc, 1);
    EXPECT_NE(r.D->p1stPrc->pText, nullptr);
    // A package whose locate answers 7005 (not Oracle) answers 7005.
    Request db2(Tables{{"KQTDEMO", "CUSTOMER"}});
    db2.Named({Obj("KQTDEMO", "BILLING", CSSDDL_PACKAGE)});
    EXPECT_EQ(CSSGetDDLObject(db2.D), CSSERR_DDLOBJECT_ERROR);
    EXPECT_EQ(db2.List->ObjId[0].ObjRC, CSSERR_INFO_UNAVAIL);
    EXPECT_STREQ(Edata().Token1, "Obj=FAKE.KQTDEMO.BILLING rc=7005");
}

TEST_F(CssDdlTest, ATableNamedAsAViewIs7019NotAView)
{
    Request r(Tables{{"KQTDEMO", "CUSTOMER"}});
    r.Named({Obj("KQTDEMO", "ORDERS", CSSDDL_VIEW)});
    EXPECT_EQ(CSSGetDDLObject(r.D), CSSERR_DDLOBJECT_ERROR);
    EXPECT_EQ(r.List->ObjId[0].ObjRC, CSSERR_DDLOBJECT_ERROR);
    EXPECT_STREQ(Edata().Token1, "Obj=FAKE.KQTDEMO.ORDERS rc=7019");
    EXPECT_EQ(Edata().AuxCode, CSSERR_OBJ_NOT_FOUND);
    EXPECT_STREQ(Edata().Token2, "KQTDEMO.ORDERS is not a view");
    ExpectCleared(r.D);
}

TEST_F(CssDdlTest, ViewExpansionAddsEachViewOnceAndKeepsNamedOnes)
{
    Request r(Tables{{"KQTDEMO", "CUSTOMER"}, {"KQTDEMO", "ORDERS"}});
    r.D->View = 1;
    r.Named({Obj("KQTDEMO", "CUST_CITY", CSSDDL_VIEW)});
    r.D->pNotifyExit = Progress;
    ASSERT_EQ(CSSGetDDLObject(r.D), 0) << Edata().ExtCode << " " << Edata().Token1 << " / " << Edata().AuxCode << " "
                                       << Edata().Token2 << " / " << Edata().AncCode << " " << Edata().Token3;
    ExpectConsistent(r.D);
    int custCity = 0, orderCust = 0;
    for (s_CSSDDL_View* v = r.D->p1stVue; v; v = v->pNext) {
        custCity += std::string(v->pName) == "CUST_CITY";
        orderCust += std::string(v->pName) == "ORDER_CUST";
        if (std::string(v->pName) == "ORDER_CUST") {
            EXPECT_EQ(v->ExpObj, 'N');
        }
    }
    EXPECT_EQ(custCity, 1);    // named: the expansion does not add it again
    EXPECT_EQ(orderCust, 1);   // reached from both tables, built once
    for (int ev : {7, 8, 9, 10, 11, 12})
        EXPECT_NE(std::find(g_events.begin(), g_events.end(), ev), g_events.end()) << ev;
    // Linking ties the views to their tables (49 in pREQTbl).
    for (s_CSSDDL_View* v = r.D->p1stVue; v; v = v->pNext)
        if (std::string(v->pName) == "ORDER_CUST") {
            EXPECT_EQ(TieIds(v->pREQTbl), (std::vector<int32_t>{49, 49}));
        }
}

// Each alias's dependency queries start from clean names: a name of the
// second alias its graph lacks (the procedure) sits where the first alias
// had a view, whose result object the first query's memory held.
TEST_F(CssDdlTest, ARequestOverTwoAliasesStartsEachAliasFromCleanNames)
{
    Request r(Tables{{"KQTDEMO", "CUSTOMER"}, {"KQTDEMO", "ORDERS"}, {"KQTDEMO", "CUSTOMER"}});
    r.D->TblSet[2].pDBAlias = "ORA";
    r.D->View = 1;
    r.Named({Obj("KQTDEMO", "ADD_ORDER", CSSDDL_PROCEDURE, "ORA")});
    ASSERT_EQ(CSSGetDDLObject(r.D), 0) << Edata().ExtCode << " " << Edata().Token1 << " / " << Edata().AuxCode << " "
                                       << Edata().Token2;
    ExpectConsistent(r.D);
    EXPECT_EQ(r.D->Cnt.CntPrc, 1);
    // CUST_CITY on each alias's CUSTOMER, tied to its own table only.
    int custCity = 0;
    for (s_CSSDDL_View* v = r.D->p1stVue; v; v = v->pNext)
        if (std::string(v->pName) == "CUST_CITY") {
            ++custCity;
            EXPECT_EQ(TieIds(v->pREQTbl), (std::vector<int32_t>{49})) << v->pDBAlias;
        }
    EXPECT_EQ(custCity, 2);
}

TEST_F(CssDdlTest, ARequiredPackageTheCatalogDoesNotHoldIsSkipped)
{
    const FakeDrvDep deps[] = {
        {"KQTDEMO", "CUSTOMER", CSS_DEP_TABLE, "KQTDEMO", "CUST_INS", CSS_DEP_TRIGGER, 98},
        {"KQTDEMO", "GHOST", CSS_DEP_PACKAGE, "KQTDEMO", "CUST_INS", CSS_DEP_TRIGGER},
        {"KQTDEMO", "ORDER_SEQ", CSS_DEP_SEQUENCE, "KQTDEMO", "CUST_INS", CSS_DEP_TRIGGER},
    };
    ctl->DepSet(deps, 3);
    Request r(Tables{{"KQTDEMO", "CUSTOMER"}}, "ORA");
    r.D->Trigger = r.D->Package = r.D->Sequence = 1;
    ASSERT_EQ(CSSGetDDLObject(r.D), 0) << Edata().ExtCode << " " << Edata().Token1 << " / " << Edata().AuxCode << " "
                                       << Edata().Token2 << " / " << Edata().AncCode << " " << Edata().Token3;
    ExpectConsistent(r.D);
    EXPECT_EQ(r.D->Cnt.CntPkg, 0);
    ASSERT_EQ(r.D->Cnt.CntSeq, 1);
    // The trigger is tied to the sequence (134), and to its table only by its builder.
    for (s_CSSDDL_Trigger* t = r.D->p1stTri; t; t = t->pNext)
        if (std::string(t->pName) == "CUST_INS") {
            EXPECT_EQ(TieIds(t->pREQSeq), (std::vector<int32_t>{134}));
            EXPECT_EQ(TieIds(t->pREQTbl), (std::vector<int32_t>{129}));
            ASSERT_NE(t->pRefName, nullptr);
            EXPECT_EQ(t->pRefName->Count, 3);
        }
    ctl->DepSet(nullptr, 0);
}

// A failure at each allocation of a full run leaves nothing behind.
TEST_F(CssDdlTest, FailureAtEachAllocationLeavesNothing)
{
    for (const char* service : {"MemHeapAllocEntry", "MemHeapAllocEntryLong", "MemHeapAllocMultEntries", "MemAlloc",
                                "MemHeapOpen"}) {
        for (int nth = 1; nth < 400; ++nth) {
            CSSCacheReFresh();   // every allocation of the loads is met again
            Request r(Tables{{"KQTDEMO", "CUSTOMER"}, {"KQTDEMO", "ORDERS"}});
            r.D->Pkd = r.D->Index = r.D->Unq = r.D->Trigger = r.D->Rel = r.D->View = r.D->Sequence = 1;
            r.Named({Obj("KQTDEMO", "BILLING", CSSDDL_PACKAGE)});
            VymLeaks before = Leaks();
            VymFaultSet(service, nth);
            int16_t rc = CSSGetDDLObject(r.D);
            VymFaultClearAll();
            if (rc == 0) {
                ExpectConsistent(r.D);
                break;   // the fault was never reached
            }
            SCOPED_TRACE(std::string(service) + " #" + std::to_string(nth));
            ExpectCleared(r.D);
            EXPECT_EQ(Leaks().Heaps, before.Heaps);
            if (HasFailure())
                return;
        }
    }
}

TEST_F(CssDdlTest, ExceptionInADriverMemberFailsTheRunWithMinusOne)
{
    Request r(Tables{{"KQTDEMO", "CUSTOMER"}});
    ctl->Throw(static_cast<int>(CssDrvSlot(268)), 1);
    EXPECT_EQ(CSSGetDDLObject(r.D), KQT_FAILED);
    ExpectCleared(r.D);
    // The table's temporary rule set went back with the exception.
    EXPECT_EQ(Table("KQTDEMO", "CUSTOMER")->pRSet, nullptr);
}

// ---- the table builder over hand-made cached tables ------------------------------------------------
// A cached table of its own: columns with user types, rules and defaults
// as the column cache would hold them.
class CssDdlTblTest : public CssDdlTieTest {
protected:
    void SetUp() override
    {
        CssDdlTieTest::SetUp();
        base = Table("KQTDEMO", "ORDERS");
        ASSERT_NE(base, nullptr);
        tbl = *base;
        tbl.pRSet = nullptr;
        tbl.TChkActv = 0;
        tbl.ChkEleBld = 1;
        def.Udt = def.Rule = def.Default = 1;
        ClearLists();
    }
    void ClearLists()
    {
        for (int k = 0; k < CSSDDL_NUM_LISTS; ++k)
            *CssDdlListEnd(&def, k) = CssDdlListHead(&def, k);
    }
    // n columns, all zero but their names.
    void Columns(int n)
    {
        block.assign(CssColBlockBytes(n, false), 0);
        cols = reinterpret_cast<s_CSS_IntColArray*>(block.data());
        cols->NumCols = static_cast<int16_t>(n);
        aux.assign(static_cast<size_t>(n), s_CSS_IntAuxCol{});
        for (int i = 0; i < n; ++i) {
            names.push_back("C" + std::to_string(i));
            cols->Col[i].pColName = names.back().c_str();
            cols->Col[i].pAuxData = &aux[static_cast<size_t>(i)];
        }
        tbl.pCols = cols;
        tbl.CntCols = static_cast<int16_t>(n);
    }
    FakeDrvColArea& Area(int i) { return *reinterpret_cast<FakeDrvColArea*>(aux[static_cast<size_t>(i)].DBMS.Area); }
    void TypeRule(int i, s_CSSIntUdt* u)
    {
        cols->Col[i].Udt = cols->Col[i].UdtRule = 1;
        aux[static_cast<size_t>(i)].pUdt = u;
        cols->UdtRuleActv = 1;
    }
    void OwnRule(int i, s_CSSIntRul* rule)
    {
        cols->Col[i].SysRule = 1;
        Area(i).pRul = rule;
        cols->SysRuleActv = 1;
    }
    int16_t Build()
    {
        tid = s_CSSDDL_TblId{};
        tid.pDBAlias = "FAKE";
        tid.pCID = "KQTDEMO";
        tid.pName = "ORDERS";
        tid.pRef = &tbl;
        return CSSBldDDLTbl(&def, &tid);
    }
    // A 'D' key on (A, B) and a one-column index on A, descending, that
    // enforces the key or not.
    void KeyAndIndex(bool enforces, s_CSSIntPK** ppk = nullptr, s_CSSIntIdx** pix = nullptr)
    {
        Columns(1);
        pkBlock.assign(CssPKBytes(2), 0);
        auto* pk = reinterpret_cast<s_CSSIntPK*>(pkBlock.data());
        pk->Type = 'D';
        pk->Enabled = 1;
        pk->NumCols = 2;
        pk->pName = "PK_X";
        pk->Col[0].pColName = "A";
        pk->Col[1].pColName = "B";
        ixBlock.assign(CssIdxBytes(1), 0);
        auto* ix = reinterpret_cast<s_CSSIntIdx*>(ixBlock.data());
        ix->PrimaryKey = enforces;
        ix->NumCols = 1;
        ix->pIndexName = enforces ? "PK_X_IDX" : "OTHER";
        ix->Col[0].pColName = "A";
        ix->Col[0].Ordering = 'D';
        tbl.pPK = pk;
        tbl.PKAvail = CSS_AVAIL_YES;
        tbl.p1stIdx = ix;
        tbl.IdxAvail = CSS_AVAIL_YES;
        if (ppk)
            *ppk = pk;
        if (pix)
            *pix = ix;
    }
    static s_CSSIntRul MakeRule(const char* name)
    {
        s_CSSIntRul r{};
        r.pName = name;
        r.LenText = 1;
        r.Text[0] = 'x';
        return r;
    }

    s_CSS_IntTbl* base = nullptr;
    s_CSS_IntTbl tbl{};
    std::vector<char> block;
    s_CSS_IntColArray* cols = nullptr;
    std::vector<s_CSS_IntAuxCol> aux;
    std::vector<std::string> names;
    std::vector<char> pkBlock, ixBlock;
    s_CSSDDL_TblId tid{};
};

TEST_F(CssDdlTblTest, DateColumnsTakeTheGenericLengthExceptOnInformix)
{
    Columns(3);
    const struct {
        uint8_t Type;
        int32_t Expect;
    } rows[] = {{50, 10}, {52, 26}, {54, 26}};
    for (int i = 0; i < 3; ++i) {
        cols->Col[i].Class = 7;
        cols->Col[i].DataType = rows[i].Type;
        cols->Col[i].Len = 10;
        cols->Col[i].DBMSLen = 26;
    }
    tbl.DBMSAuxData.DBMSType = DBMS_ORACLE;
    ASSERT_EQ(Build(), 0);
    s_CSSDDL_Column* c = tid.pTbl->pCols;
    for (int i = 0; i < 3; ++i, c = c->pNext)
        EXPECT_EQ(c->Length, rows[i].Expect) << i;
    tbl.DBMSAuxData.DBMSType = DBMS_INFORMIX;
    ASSERT_EQ(Build(), 0);
    EXPECT_EQ(tid.pTbl->pCols->Length, 26);
    EXPECT_EQ(tbl.pRSet, nullptr);
}

TEST_F(CssDdlTblTest, TwoColumnsOfOneTypeMakeOneTypeObjectAndOneTie)
{
    Columns(2);
    s_CSSIntUdt money{};
    money.pName = "MONEY";
    for (int i = 0; i < 2; ++i) {
        cols->Col[i].Udt = 1;
        aux[static_cast<size_t>(i)].pUdt = &money;
        aux[static_cast<size_t>(i)].pUserType = "MONEY";
    }
    ASSERT_EQ(Build(), 0);
    EXPECT_EQ(def.Cnt.CntUdt, 1);
    EXPECT_EQ(TieIds(tid.pTbl->pREQUdt), (std::vector<int32_t>{3}));
    EXPECT_EQ(tid.pTbl->pCols->pDataType, def.p1stUdt);
    EXPECT_EQ(tid.pTbl->pCols->pNext->pDataType, def.p1stUdt);
    EXPECT_EQ(tid.pTbl->pCols->UdtType, 1);
    // A second table reuses it without a tie of its own.
    s_CSSDDL_Table* first = tid.pTbl;
    ASSERT_EQ(Build(), 0);
    EXPECT_EQ(def.Cnt.CntUdt, 1);
    EXPECT_EQ(tid.pTbl->pREQUdt, nullptr);
    EXPECT_EQ(tid.pTbl->pCols->pDataType, first->pCols->pDataType);
}

TEST_F(CssDdlTblTest, ARuleOfAColumnAndOfATypeIsOneObjectUsedByBoth)
{
    Columns(2);
    s_CSSIntRul rule = MakeRule("ZIP_RULE");
    s_CSSIntUdt zip{};
    zip.pName = "ZIP";
    zip.pRul = &rule;
    OwnRule(0, &rule);
    TypeRule(1, &zip);
    ASSERT_EQ(Build(), 0);
    ASSERT_EQ(def.Cnt.CntRul, 1);
    EXPECT_EQ(def.p1stRul->Usage, 'B');
    EXPECT_EQ(def.p1stRul->pText, rule.Text);
    EXPECT_EQ(TieIds(tid.pTbl->pREQRul), (std::vector<int32_t>{7}));
    // The checks made from the rules: 'R' for the column's own, 'U' for the type's.
    s_CSSDDL_Column* c0 = tid.pTbl->pCols;
    s_CSSDDL_Column* c1 = c0->pNext;
    ASSERT_NE(c0->pCREChk, nullptr);
    EXPECT_EQ(c0->pCREChk->TarDef.pChk->Type, 'R');
    ASSERT_NE(c1->pCREChk, nullptr);
    EXPECT_EQ(c1->pCREChk->TarDef.pChk->Type, 'U');
    EXPECT_EQ(c1->pCREChk->TieId, 25);
    // Stored where the driver said: the column's own in its object, the type's in the type object.
    EXPECT_EQ(reinterpret_cast<FakeDdlArea*>(c0->DbmsData.Area)->pRul, def.p1stRul);
    ASSERT_NE(c1->pDataType, nullptr);
    EXPECT_EQ(reinterpret_cast<FakeDdlArea*>(c1->pDataType->DbmsData.Area)->pRul, def.p1stRul);
    EXPECT_EQ(tbl.pRSet, nullptr);
}

TEST_F(CssDdlTblTest, RuleWithoutUdtOptionStillMakesTheTypesCheckAndRule)
{
    Columns(1);
    s_CSSIntRul rule = MakeRule("R1");
    s_CSSIntUdt t{};
    t.pName = "T";
    t.pRul = &rule;
    TypeRule(0, &t);
    def.Udt = 0;
    ASSERT_EQ(Build(), 0);
    EXPECT_EQ(def.Cnt.CntUdt, 0);
    EXPECT_EQ(def.Cnt.CntRul, 1);
    EXPECT_EQ(def.p1stRul->Usage, 'U');
    EXPECT_EQ(tid.pTbl->pCols->pCREChk->TarDef.pChk->Type, 'U');
}

TEST_F(CssDdlTblTest, DefaultsOfColumnsAndTypes)
{
    Columns(2);
    s_CSSIntDft zero{};
    zero.pName = "ZERO_DFT";
    zero.LenText = 1;
    s_CSSIntUdt t{};
    t.pName = "T";
    t.pDft = &zero;
    cols->Col[0].SysDflt = 1;
    Area(0).pDft = &zero;
    cols->Col[1].Udt = cols->Col[1].UdtDflt = 1;
    aux[1].pUdt = &t;
    cols->SysDfltActv = cols->UdtDfltActv = 1;
    ASSERT_EQ(Build(), 0);
    ASSERT_EQ(def.Cnt.CntDft, 1);
    EXPECT_EQ(def.p1stDft->Usage, 'B');
    EXPECT_EQ(TieIds(tid.pTbl->pREQDft), (std::vector<int32_t>{8}));
}

TEST_F(CssDdlTblTest, FailuresFreeTheRuleSetAndSetTableRC)
{
    Columns(2);
    VymLeaks before = Leaks();
    ctl->Script(static_cast<int>(CssDrvSlot(268)), 4242, 1);
    EXPECT_EQ(Build(), 4242);
    EXPECT_EQ(tid.TableRC, 4242);
    EXPECT_EQ(tbl.pRSet, nullptr);
    VymFaultSet("MemAlloc", 1);
    EXPECT_EQ(Build(), CSSERR_CTLBLKFAIL);
    EXPECT_STREQ(Edata().Token1, "CSSTmpRSet");
    VymFaultClearAll();
    VymFaultSet("MemHeapAllocMultEntries", 1);
    EXPECT_EQ(Build(), CSSERR_CREDDLERR);
    EXPECT_STREQ(Edata().Token1, "DDLColObjectSet");
    VymFaultClearAll();
    EXPECT_EQ(Leaks().Blocks, before.Blocks);
}

// ---- keys and indexes over hand-made records ---------------------------------------------------
TEST_F(CssDdlTblTest, OracleKeyWithoutIndexIsDisabledAndItsOrderingsStayZero)
{
    // An index, but none that enforces the key.
    KeyAndIndex(false);
    tbl.DBMSAuxData.DBMSType = DBMS_ORACLE;
    ASSERT_EQ(Build(), 0);
    ASSERT_EQ(CSSBldDDLPkd(&def, &tid), 0) << Edata().Token1;
    CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
    EXPECT_EQ(tid.TableRC, 0);
    s_CSSDDL_PriKey* k = tid.pTbl->pCREPkd;
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->Enabled, 'N');
    EXPECT_EQ(k->PKType, 'D');
    EXPECT_EQ(k->Col[0].Ordering, 0);
    EXPECT_EQ(k->Col[1].Ordering, 0);
    // The same key of a DB2 table stays enabled.
    tbl.DBMSAuxData.DBMSType = DBMS_DB2UDB;
    ASSERT_EQ(Build(), 0);
    ASSERT_EQ(CSSBldDDLPkd(&def, &tid), 0);
    CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
    EXPECT_EQ(tid.pTbl->pCREPkd->Enabled, 'Y');
}

// Builders called directly on one cached table, from several threads, each
// with its own definitions: the key builder notes the enforcing index on the
// cached key, so the builders of one table take turns.
TEST_F(CssDdlTblTest, DirectBuildersOfOneTableTakeTurnsAcrossThreads)
{
    KeyAndIndex(true);
    std::atomic<int> failures{0};
    Threads(4, [&](int) {
        for (int n = 0; n < 20; ++n) {
            s_CSSDDL_Definitions d{};
            if (memgfloc()->MemHeapOpen(&d.hDefHeap, 4, 0) != 0) {
                ++failures;
                return;
            }
            for (int k = 0; k < CSSDDL_NUM_LISTS; ++k)
                *CssDdlListEnd(&d, k) = CssDdlListHead(&d, k);
            d.Index = d.Unq = 1;
            s_CSSDDL_TblId t{};
            t.pDBAlias = "FAKE";
            t.pCID = "KQTDEMO";
            t.pName = "ORDERS";
            t.pRef = &tbl;
            if (CSSBldDDLTbl(&d, &t) != 0 || CSSBldDDLPkd(&d, &t) != 0 || CSSBldDDLIdx(&d, &t) != 0 ||
                !t.pTbl || !t.pTbl->pCREPkd || t.pTbl->pCREPkd->Col[0].Ordering != 'D')
                ++failures;
            CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
            memgfloc()->MemHeapClose(d.hDefHeap);
        }
    });
    EXPECT_EQ(failures.load(), 0);
}

// A key longer than its index takes orderings only from the positions the index has.
TEST_F(CssDdlTblTest, KeyOrderingsComeOnlyFromIndexPositionsThatExist)
{
    s_CSSIntPK* pk = nullptr;
    s_CSSIntIdx* ix = nullptr;
    KeyAndIndex(true, &pk, &ix);
    ASSERT_EQ(Build(), 0);
    ASSERT_EQ(CSSBldDDLPkd(&def, &tid), 0) << Edata().Token1;
    CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
    s_CSSDDL_PriKey* k = tid.pTbl->pCREPkd;
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->Enabled, 'Y');
    EXPECT_EQ(k->Col[0].Ordering, 'D');
    EXPECT_EQ(k->Col[1].Ordering, 0);
    EXPECT_EQ(pk->pReqIdx, ix);
}

TEST_F(CssDdlTblTest, IndexSkipRulesAndAnExpressionColumn)
{
    Columns(1);
    struct Flags {
        const char* Name;
        void (*Set)(s_CSSIntIdx*);
        bool Built;
        bool Unq;
    };
    const Flags rows[] = {
        {"PLAIN", [](s_CSSIntIdx*) {}, true, false},
        {"PK", [](s_CSSIntIdx* x) { x->PrimaryKey = 1; }, false, false},
        {"IOT", [](s_CSSIntIdx* x) { x->IOTManaged = 1; }, false, false},
        {"LOB", [](s_CSSIntIdx* x) { x->LOBManaged = 1; }, false, false},
        {"DRI", [](s_CSSIntIdx* x) { x->DriRel = 1; }, false, false},
        {"UNQREL", [](s_CSSIntIdx* x) { x->UnqRel = 1; }, false, true},
        {"EMPTYUNQ", [](s_CSSIntIdx* x) { x->UnqRel = x->EmptyUnqRel = 1; }, false, true},
        {"PARTIAL", [](s_CSSIntIdx* x) { x->PartialFlag = 1; }, true, false},
    };
    const int n = static_cast<int>(sizeof rows / sizeof rows[0]);
    std::vector<std::vector<char>> blocks;
    s_CSSIntIdx* chain = nullptr;
    for (int i = n - 1; i >= 0; --i) {
        blocks.emplace_back(CssIdxBytes(1), 0);
        auto* x = reinterpret_cast<s_CSSIntIdx*>(blocks.back().data());
        x->pIndexName = rows[i].Name;
        x->NumCols = 1;
        x->Col[0].pColName = "C0";
        x->Col[0].Ordering = 'A';
        if (i == 0) {
            x->Col[0].IsExpr = 1;
            x->Col[0].pExprText = "UPPER(C0)";
        }
        rows[i].Set(x);
        x->pNext = chain;
        chain = x;
    }
    tbl.p1stIdx = chain;
    tbl.IdxAvail = CSS_AVAIL_YES;
    ASSERT_EQ(Build(), 0);
    def.Index = def.Unq = 1;
    ASSERT_EQ(CSSBldDDLIdx(&def, &tid), 0);
    CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
    std::vector<std::string> built, unq;
    for (s_CSSDDL_Index* x = def.p1stIdx; x; x = x->pNext)
        built.push_back(x->pName);
    for (s_CSSDDL_UnqKey* u = def.p1stUnq; u; u = u->pNext)
        unq.push_back(std::string(u->pName) + u->Enabled);
    EXPECT_EQ(built, (std::vector<std::string>{"PLAIN", "PARTIAL"}));
    EXPECT_EQ(unq, (std::vector<std::string>{"UNQRELY", "EMPTYUNQN"}));
    EXPECT_STREQ(def.p1stIdx->Col[0].pColName, "UPPER(C0)");
    EXPECT_EQ(def.p1stIdx->Col[0].IsExpr, 1);
    EXPECT_EQ(TieIds(tid.pTbl->pCREUnq), (std::vector<int32_t>{16, 16}));
    // A partial index of a view is not built.
    tbl.Type = 'V';
    def.Index = 1;
    def.Unq = 0;
    int before = def.Cnt.CntIdx;
    ASSERT_EQ(CSSBldDDLIdx(&def, &tid), 0);
    CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
    EXPECT_EQ(def.Cnt.CntIdx - before, 1);
}

// ---- the similarity checks -------------------------------------------------------------------
class CssDdlChkTest : public CssDdlTest {
protected:
    void Run(Request& r)
    {
        r.D->Index = r.D->Rel = 1;
        ASSERT_EQ(CSSGetDDLObject(r.D), 0) << Edata().ExtCode << " " << Edata().Token1 << " / " << Edata().AuxCode << " "
                                       << Edata().Token2 << " / " << Edata().AncCode << " " << Edata().Token3;
    }
    static s_CSSDDL_RelKey* RelNamed(const s_CSSDDL_Definitions* d, const std::string& name)
    {
        for (s_CSSDDL_RelKey* x = d->p1stRel; x; x = x->pNext)
            if (x->pName == name)
                return x;
        return nullptr;
    }
    char buf[129] = {};
    char* out = buf;
};

TEST_F(CssDdlChkTest, IndexFoundByColumnsAndOrderingOnly)
{
    Request r(Tables{{"KQTDEMO", "CUSTOMER"}});
    Run(r);
    s_CSSDDL_Index* ix = r.D->p1stIdx;
    ASSERT_NE(ix, nullptr);
    EXPECT_EQ(CSSChkDDLIdx(ix, &out), 0);
    EXPECT_STREQ(buf, "IX_CITY");
    ix->Col[1].Ordering = 'A';
    buf[0] = 0;
    VymTrcCapture(1);
    EXPECT_EQ(CSSChkDDLIdx(ix, &out), CSSERR_OBJECT_NOT_FOUND);
    EXPECT_STREQ(Edata().Token1, "No Similar Index");
    EXPECT_EQ(CountTrace("EXCP", "Error Exit", "CSSChkDDLIdx"), 0);
    EXPECT_EQ(buf[0], 0);
    ix->Col[1].Ordering = 'D';
    // An index the DBMS named is no candidate.
    s_CSSIntIdx* cached = CssTblIdx(Table("KQTDEMO", "CUSTOMER"));
    for (s_CSSIntIdx* x = cached; x; x = x->pNext)
        x->SysName = 1;
    EXPECT_EQ(CSSChkDDLIdx(ix, &out), CSSERR_OBJECT_NOT_FOUND);
    for (s_CSSIntIdx* x = cached; x; x = x->pNext)
        x->SysName = 0;
    ix->ColCount = 0;
    EXPECT_EQ(CSSChkDDLIdx(ix, &out), CSSERR_INVALID_PARM);
    EXPECT_STREQ(Edata().Token1, "RelIdx bad ColCount");
    for (int i = 0; i < tb->CacheCnt; ++i)
        EXPECT_EQ(tb->CacheFltr[i], 0u);
}

TEST_F(CssDdlChkTest, RelationshipWithAndWithoutParentColumns)
{
    Request r(Tables{{"KQTDEMO", "CUSTOMER"}, {"KQTDEMO", "ORDERS"}});
    Run(r);
    s_CSSDDL_RelKey* k = RelNamed(r.D, "FK_ORD_CUST");
    ASSERT_NE(k, nullptr);
    uint8_t sys = 9;
    EXPECT_EQ(CSSChkDDLRel(k, &out, &sys), 0) << Edata().Token1;
    EXPECT_STREQ(buf, "FK_ORD_CUST");
    EXPECT_EQ(sys, 0);
    // Other parent columns: not similar; without them: similar.
    std::vector<char> par(RdbRelColListSize(1), 0);
    auto* p = reinterpret_cast<s_RDBRelIntColList*>(par.data());
    p->NumCols = 1;
    p->Col[0].pColName = "NAME";
    s_CSSDDL_RelKey other = *k;
    other.RelDetail.pParCols = p;
    EXPECT_EQ(CSSChkDDLRel(&other, &out, &sys), CSSERR_FK_NOT_FOUND);
    EXPECT_STREQ(Edata().Token1, "No Similar Constraint");
    other.RelDetail.pParCols = nullptr;
    EXPECT_EQ(CSSChkDDLRel(&other, &out, &sys), 0);
    other.RelDetail.pDepCols = nullptr;
    EXPECT_EQ(CSSChkDDLRel(&other, &out, &sys), CSSERR_INVALID_PARM);
    EXPECT_STREQ(Edata().Token1, "RelDDL DepCols NULL");
}

// Key columns are compared in order: the two-column relationship is
// similar only with its columns in their own order, on both sides.
TEST_F(CssDdlChkTest, TwoColumnKeysInAnotherOrderAreNotSimilar)
{
    AddTwoColumnRel();
    Request r(Tables{{"KQTDEMO", "CUSTOMER"}, {"SALES", "REGION"}});
    Run(r);
    s_CSSDDL_RelKey* k = RelNamed(r.D, "FK_REG_CUST2");
    ASSERT_NE(k, nullptr);
    ASSERT_EQ(k->RelDetail.pDepCols->NumCols, 2);
    auto list = [](std::vector<char>& mem, const Strs& cols) {
        mem.assign(RdbRelColListSize(static_cast<int>(cols.size())), 0);
        auto* l = reinterpret_cast<s_RDBRelIntColList*>(mem.data());
        l->NumCols = static_cast<int16_t>(cols.size());
        for (size_t i = 0; i < cols.size(); ++i)
            l->Col[i].pColName = cols[i].c_str();
        return l;
    };
    const Strs same{"CUST_ID", "NAME"}, swapped{"NAME", "CUST_ID"}, none{};
    struct Case {
        const Strs& Dep;
        const Strs& Par;   // empty: no parent columns given
        int16_t Rc;
    } cases[] = {
        {same, none, 0},
        {same, same, 0},
        {swapped, none, CSSERR_FK_NOT_FOUND},
        {swapped, same, CSSERR_FK_NOT_FOUND},
        {same, swapped, CSSERR_FK_NOT_FOUND},
        {swapped, swapped, CSSERR_FK_NOT_FOUND},
    };
    for (const Case& c : cases) {
        std::vector<char> dep, par;
        s_CSSDDL_RelKey probe = *k;
        probe.RelDetail.pDepCols = list(dep, c.Dep);
        probe.RelDetail.pParCols = c.Par.empty() ? nullptr : list(par, c.Par);
        buf[0] = 0;
        uint8_t sys = 9;
        const std::string what = c.Dep[0] + "," + c.Dep[1] + " / " + (c.Par.empty() ? "-" : c.Par[0] + "," + c.Par[1]);
        EXPECT_EQ(CSSChkDDLRel(&probe, &out, &sys), c.Rc) << what;
        if (c.Rc == 0) {
            EXPECT_STREQ(buf, "FK_REG_CUST2") << what;
            EXPECT_EQ(sys, 0) << what;
        } else {
            EXPECT_STREQ(Edata().Token1, "No Similar Constraint") << what;
            EXPECT_EQ(buf[0], 0) << what;
            EXPECT_EQ(sys, 9) << what;
        }
    }
    EXPECT_EQ(tb->CacheCnt, 0);
}

TEST_F(CssDdlChkTest, ANameLongerThanTheBufferIsCutAt128)
{
    Request r(Tables{{"KQTDEMO", "CUSTOMER"}});
    Run(r);
    s_CSSDDL_Index* ix = r.D->p1stIdx;
    s_CSSIntIdx* cached = CssTblIdx(Table("KQTDEMO", "CUSTOMER"));
    const std::string longName(300, 'N');
    const char* keep = nullptr;
    for (s_CSSIntIdx* x = cached; x; x = x->pNext)
        if (std::string(x->pIndexName) == "IX_CITY") {
            keep = x->pIndexName;
            x->pIndexName = longName.c_str();
        }
    char guard[256];
    std::memset(guard, 'G', sizeof guard);
    char* p = guard;
    EXPECT_EQ(CSSChkDDLIdx(ix, &p), 0);
    EXPECT_EQ(std::strlen(guard), 128u);
    EXPECT_EQ(guard[129], 'G');
    for (s_CSSIntIdx* x = cached; x; x = x->pNext)
        if (x->pIndexName == longName.c_str())
            x->pIndexName = keep;
}

// The columns' attributes of a table (its default values and codes among
// them), fetched and let go: each column's name, default code and default
// value; "rc N" when the fetch failed.
std::string FetchColAttrs(RDB_TblDef* h)
{
    s_CSSColAttrReq cq{};
    cq.GetUpdatable = cq.GetDefaultType = cq.GetDefaultValue = 1;
    s_CSSColAttr* cols = nullptr;
    KQT_HRTN mem = 0;
    std::string out;
    // 7002: some asked for are not available; the others are answered.
    if (int16_t rc = CSSColAttr(h, &cq, &cols, &mem); rc != 0 && rc != CSSWARN_ATTR_NOT_AVAIL)
        out = "rc " + std::to_string(rc);
    for (int k = 0; cols && out.empty() && k < cols->NumCols; ++k) {
        const s_CSSColAttrCol& c = cols->Col[k];
        out += std::string(c.pName ? c.pName : "") + ":" + std::to_string(c.DefaultType) + ":" +
               (c.pDefaultValue ? c.pDefaultValue : "-") + " ";
    }
    if (mem)
        rdbgfloc()->RDBFreeMem(mem);
    return out;
}

// ---- requests beside the writers of the records they read -------------------------------
// Requests over two aliases (views, relationships, a named procedure) on
// several threads, while other threads fetch table and column attributes
// (which set flag bits of the tables), refresh the cache (so that they are
// set again), and add and drop a directory relationship between the
// request's tables with 'P' notices (which delete its constraint). Every
// answer is the single-threaded one, with that relationship or without it.
// Run under ThreadSanitizer too: the flag words are read and written under
// the record mutex.
TEST_F(CssDdlTest, RequestsOverTwoAliasesBesideTheFlagWritersAnswerAsAlone)
{
    DirRel dir{'P', "FAKE", "KQTDEMO", "ORDERS", "FAKE", "KQTDEMO", "CUSTOMER", "DIR_OC"};
    ASSERT_EQ(PutDirRel(dss, dir), 0);
    auto ask = [](Request& r) {
        r.D->TblSet[2].pDBAlias = r.D->TblSet[3].pDBAlias = "ORA";
        r.D->View = r.D->Rel = 1;
        r.Named({Obj("KQTDEMO", "ADD_ORDER", CSSDDL_PROCEDURE, "ORA")});
    };
    const Tables tables{{"KQTDEMO", "CUSTOMER"}, {"KQTDEMO", "ORDERS"}, {"KQTDEMO", "CUSTOMER"}, {"KQTDEMO", "ORDERS"}};
    Request alone(tables);
    ask(alone);
    ASSERT_EQ(CSSGetDDLObject(alone.D), 0) << Edata().ExtCode << " " << Edata().Token1;
    const s_CSSDDL_ObjectCount want = alone.D->Cnt;
    ASSERT_GT(want.CntRel, 0);
    ASSERT_EQ(CSSCacheReFresh(), 0);
    constexpr int kRequesters = 3, kRounds = 12;
    std::atomic<int> requesting{kRequesters};
    std::string wrong[kRequesters + 2];
    Threads(kRequesters + 2, [&](int i) {
        if (i < kRequesters) {
            for (int n = 0; n < kRounds && wrong[i].empty(); ++n) {
                Request r(tables);
                ask(r);
                const int16_t rc = CSSGetDDLObject(r.D);
                const ERR_ExtErr& e = env->EnvGetTLS()->Edata;
                const s_CSSDDL_ObjectCount& c = r.D->Cnt;
                if (rc != 0)
                    wrong[i] = "rc " + std::to_string(rc) + " " + std::to_string(e.ExtCode) + " " + e.Token1;
                else if (c.CntVue != want.CntVue || c.CntPrc != want.CntPrc ||
                         (c.CntRel != want.CntRel && c.CntRel != want.CntRel - 1))
                    wrong[i] = "views " + std::to_string(c.CntVue) + " procedures " + std::to_string(c.CntPrc) +
                               " relationships " + std::to_string(c.CntRel);
            }
            --requesting;
            return;
        }
        for (int n = 0; requesting > 0; ++n) {
            if (i == kRequesters) {
                // Attributes of each alias's tables, fetched anew after each refresh.
                for (const char* alias : {"FAKE", "ORA"})
                    for (const char* name : {"CUSTOMER", "ORDERS"}) {
                        RDB_TblDef h{};
                        if (CSSGetTblHandle(alias, "KQTDEMO", name, &h) != 0)
                            continue;
                        s_CSSTblAttrReq q{};
                        q.GetUpdatable = q.GetRowCount = 1;
                        s_CSSTblAttr out{};
                        CSSTblAttr(&h, &q, &out);
                        FetchColAttrs(&h);
                    }
                if (n % 4 == 3)
                    CSSCacheReFresh();
            } else {
                CSSRelDefNotify(n % 2 ? 'D' : 'A', 'P', "FAKE", "KQTDEMO", "ORDERS", "FAKE", "KQTDEMO", "CUSTOMER",
                                "DIR_OC");
            }
            std::this_thread::yield();
        }
    });
    for (int i = 0; i < kRequesters; ++i)
        EXPECT_EQ(wrong[i], "") << "requester " << i;
}

// ---- requests beside every kind of notice -----------------------------------------------
// Every kind of notice (a table's key, a directory relationship, a generic
// relationship, an alias changed and another created and removed) and
// refreshes, each on a thread of its own, while other threads make data
// definition requests over two aliases (with the generic relationship's
// tables), merge the same tables' relationships, walk them, and fetch the
// tables' keys and column attributes. Every answer is the one the same
// request gives alone before and after, less the relationships the notices
// take out of the cache meanwhile (the directory and the generic one, never
// the driver's). Run under AddressSanitizer (a notice that gave back the
// links a paused request held was read after it was freed) and
// ThreadSanitizer.
// The driver's relationship member reads the link's flags, as the Oracle
// and SQL Server members do.
std::atomic<int> g_linkReads;
int16_t ReadLinkMember(int, void* link, void*, void*, int16_t)
{
    if (const auto* l = static_cast<const s_CSS_Rel_Link*>(link))
        g_linkReads += l->SysName + l->Enabled + l->NoRepl + l->DeleteRule;
    return 0;
}

class CssDdlNoticeTest : public CssDdlTest {
protected:
    void SetUp() override
    {
        CssDdlTest::SetUp();
        ctl->Serve(static_cast<int>(CssDrvSlot(292)), ReadLinkMember);
        ASSERT_EQ(PutDirRel(dss, DirRel{'P', "FAKE", "KQTDEMO", "ORDERS", "FAKE", "KQTDEMO", "CUSTOMER", "DIR_OC"}), 0);
        DirRel gen{'G', "*", "*", "NOKEY", "*", "*", "DOCS", "GEN_ND", {"A"}, {"CODE"}};
        gen.DataType = RDB_DT_CHAR;
        ASSERT_EQ(PutDirRel(dss, gen), 0);
        spare = AliasRec("SPARE");
        AddAlias(spare);
    }
    static const Tables& Tbls()
    {
        static const Tables t{{"KQTDEMO", "CUSTOMER"}, {"KQTDEMO", "ORDERS"}, {"LAB", "NOKEY"},
                              {"LAB", "DOCS"},         {"KQTDEMO", "CUSTOMER"}, {"KQTDEMO", "ORDERS"}};
        return t;
    }
    static void Ask(Request& r)
    {
        r.D->TblSet[4].pDBAlias = r.D->TblSet[5].pDBAlias = "ORA";
        r.D->Pkd = r.D->Index = r.D->Trigger = r.D->View = r.D->Rel = 1;
        r.Named({Obj("KQTDEMO", "ADD_ORDER", CSSDDL_PROCEDURE, "ORA")});
    }
    static std::string Failed(const char* what, int16_t rc)
    {
        const ERR_ExtErr& e = envgfloc()->EnvGetTLS()->Edata;
        return "failed: " + std::string(what) + " rc " + std::to_string(rc) + " " + std::to_string(e.ExtCode) + " " +
               e.Token1;
    }
    // The answer of one request kind, or what failed. The relationships are
    // answered apart, sorted by name, in `rels`.
    static std::string Answer(int kind, Strs* rels)
    {
        rels->clear();
        std::string out;
        switch (kind) {
        case 0: out = Whole(rels); break;
        case 1: out = MergeAll(rels); break;
        case 2: out = Walk(rels); break;
        default: out = KeysAndColumns(); break;
        }
        CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
        std::sort(rels->begin(), rels->end());
        return out;
    }
    static constexpr int kKinds = 4;
    // A whole request: its counts but the relationships'.
    static std::string Whole(Strs* rels)
    {
        Request r(Tbls());
        Ask(r);
        if (int16_t rc = CSSGetDDLObject(r.D))
            return Failed("request", rc);
        for (auto* k = static_cast<s_CSSDDL_RelKey*>(*CssDdlListHead(r.D, CSSDDL_L_REL)); k; k = k->pNext)
            rels->push_back(k->pName ? k->pName : "");
        // Every list's count, the relationships' apart.
        s_CSSDDL_ObjectCount c = r.D->Cnt;
        c.CntRel = 0;
        std::string out = "counts";
        for (int32_t n : std::vector<int32_t>(&c.CntTbl, &c.CntTbl + CSSDDL_NUM_LISTS))
            out += " " + std::to_string(n);
        return out;
    }
    // The merge of the request's tables.
    static std::string MergeAll(Strs* rels)
    {
        const Tables& t = Tbls();
        const int n = static_cast<int>(t.size());
        std::vector<char> mem(CssRelTblListBytes(n), 0);
        auto* l = reinterpret_cast<s_CSSRelTblList*>(mem.data());
        l->NumTbls = static_cast<int16_t>(n);
        for (int k = 0; k < n; ++k) {
            l->Tbl[k].pDBAlias = k < 4 ? "FAKE" : "ORA";
            l->Tbl[k].pCID = t[static_cast<size_t>(k)].first;
            l->Tbl[k].pTblName = t[static_cast<size_t>(k)].second;
        }
        KQT_HRTN h = 0;
        int16_t rc = CSSMergeRels(1, 3, l, &h);
        for (int k = 0; rc == 0 && k < n; ++k) {
            rc = l->Tbl[k].ErrorRC;
            const s_CSSRelListEnt* e = l->Tbl[k].p1st;
            for (int j = 0; e && j < l->Tbl[k].NumRels; ++j, e = e->pNext)
                rels->push_back(e->pRelName ? e->pRelName : "");
        }
        if (h)
            rdbgfloc()->RDBFreeMem(h);
        return rc ? Failed("merge", rc) : "";
    }
    // The relationships of ORDERS, followed to every table they reach.
    static std::string Walk(Strs* rels) { return WalkOf("KQTDEMO", "ORDERS", 1, rels); }
    // The relationships of one table (`all`: and of the tables they reach).
    static std::string WalkOf(const char* cid, const char* tbl, uint8_t all, Strs* rels)
    {
        s_CSSFKList* f = nullptr;
        KQT_HRTN mem = 0;
        const int16_t rc = CSSAllTblRels("FAKE", cid, tbl, "%", "%", "%", "%", 3, all, &f, &mem);
        for (s_CSSFKList* e = rc == 0 ? f : nullptr; e; e = e->pNext)
            rels->push_back(e->RelName);
        if (mem)
            rdbgfloc()->RDBFreeMem(mem);
        return rc ? Failed("walk", rc) : "";
    }
    // CUSTOMER's key in both aliases and the column attributes of ORDERS.
    static std::string KeysAndColumns()
    {
        std::string out;
        RDB_TblDef h{};
        for (const char* alias : {"FAKE", "ORA"}) {
            if (int16_t rc = CSSGetTblHandle(alias, "KQTDEMO", "CUSTOMER", &h))
                return Failed("handle", rc);
            s_CSSPK pk{};
            if (int16_t rc = CSSTblPK(&h, &pk, 0))
                return Failed("key", rc);
            out += std::to_string(pk.NumCols) + " ";
        }
        if (int16_t rc = CSSGetTblHandle("ORA", "KQTDEMO", "ORDERS", &h))
            return Failed("handle", rc);
        return out + FetchColAttrs(&h);
    }
    // What differs from the answer alone: "" when nothing does. The
    // relationships the notices change may be missing; no other may.
    static std::string Differs(const std::string& got, const Strs& rels, const std::string& want,
                               const Strs& wantRels)
    {
        if (got != want)
            return got + " where alone " + want;
        std::string out;
        for (const std::string& n : rels)
            if (!std::binary_search(wantRels.begin(), wantRels.end(), n))
                out += " more " + n;
        for (const std::string& n : wantRels)
            if (n != "DIR_OC" && n != "GEN_ND" && !std::binary_search(rels.begin(), rels.end(), n))
                out += " lost " + n;
        return out;
    }
    // One notice of kind `kind`, the `n`th of its thread.
    int16_t Notice(int kind, int n)
    {
        switch (kind) {
        case 0:
            return CSSPKDefNotify(n % 2 ? 'U' : 'A', "FAKE", "KQTDEMO", n % 4 < 2 ? "CUSTOMER" : "DOCS");
        case 1:
            return CSSRelDefNotify(n % 2 ? 'D' : 'A', 'P', "FAKE", "KQTDEMO", "ORDERS", "FAKE", "KQTDEMO", "CUSTOMER",
                                   "DIR_OC");
        case 2:
            return CSSRelDefNotify("UDA"[n % 3], 'G', "*", "*", "NOKEY", "*", "*", "DOCS", "GEN_ND");
        case 3: {
            DSS_DBAliasRec ora = AliasRec("ORA", DBMS_ORACLE);
            if (int16_t rc = CSSUpdateDBAlias(&ora))
                return rc;
            return n % 2 ? CSSRemoveDBAlias("SPARE") : CSSCreateDBAlias(&spare);
        }
        default:
            return n % 8 == 7 ? CSSCacheReFresh() : 0;
        }
    }
    // `step` with every read of a relationship definition failing (-1: a lock).
    static void WhileTheDirectoryFails(const std::function<void()>& step)
    {
        DSS_PubFunc* dir = static_cast<DSS_PubFunc*>(EnvBind.pCompVec[KQT_COMP_DSS]);
        const auto read = dir->IntGetKQTRel;
        dir->IntGetKQTRel = [](const char*, const char*, const char*, const char*, char, s_RDBRelIntHdr*,
                               KQT_HHEAP) -> int16_t { return KQT_FAILED; };
        step();
        dir->IntGetKQTRel = read;
    }
    // Each request kind's answer alone, none failed; keys and columns first,
    // before any request has read them.
    static void AnswersAlone(std::string* want, Strs* wantRels)
    {
        for (int k = kKinds - 1; k >= 0; --k) {
            want[k] = Answer(k, &wantRels[k]);
            ASSERT_NE(want[k].rfind("failed: ", 0), 0u) << want[k];
        }
    }
    DSS_DBAliasRec spare{};
};

TEST_F(CssDdlNoticeTest, EveryKindOfNoticeBesideEveryRequestKind)
{
    std::string want[kKinds];
    Strs wantRels[kKinds];
    ASSERT_NO_FATAL_FAILURE(AnswersAlone(want, wantRels));
    // The driver's, the directory's and the generic relationship.
    for (const char* name : {"FK_ORD_CUST", "DIR_OC", "GEN_ND"})
        ASSERT_TRUE(std::binary_search(wantRels[0].begin(), wantRels[0].end(), name)) << name;
    ASSERT_EQ(CSSCacheReFresh(), 0);
    // Sixteen threads: the notices and refreshes, and askers of each kind.
    constexpr int kNotices = 5, kAskers = 16 - kNotices, kRounds = 6;
    std::atomic<int> asking{kAskers};
    std::string wrong[kAskers];
    std::atomic<int> noticeFailures{0};
    Threads(kAskers + kNotices, [&](int i) {
        if (i >= kAskers) {
            for (int n = 0; asking > 0; ++n) {
                if (int16_t rc = Notice(i - kAskers, n); rc != 0 && i - kAskers != 3)
                    ++noticeFailures;
                std::this_thread::yield();
            }
            return;
        }
        for (int n = 0; n < kRounds && wrong[i].empty(); ++n) {
            const int kind = (i + n) % kKinds;
            Strs rels;
            const std::string got = Answer(kind, &rels);
            if (std::string d = Differs(got, rels, want[kind], wantRels[kind]); !d.empty())
                wrong[i] = "kind " + std::to_string(kind) + ": " + d;
        }
        --asking;
    });
    for (int i = 0; i < kAskers; ++i)
        EXPECT_EQ(wrong[i], "") << "asker " << i;
    EXPECT_EQ(noticeFailures.load(), 0);
    // The notices leave the cache as the directory says: each answer alone again.
    ASSERT_EQ(CSSRelDefNotify('A', 'P', "FAKE", "KQTDEMO", "ORDERS", "FAKE", "KQTDEMO", "CUSTOMER", "DIR_OC"), 0);
    ASSERT_EQ(CSSRelDefNotify('A', 'G', "*", "*", "NOKEY", "*", "*", "DOCS", "GEN_ND"), 0);
    for (int k = 0; k < kKinds; ++k) {
        Strs rels;
        EXPECT_EQ(Answer(k, &rels), want[k]) << "kind " << k;
        EXPECT_EQ(rels, wantRels[k]) << "kind " << k;
    }
    EXPECT_EQ(CssCacheCheck(), 0);
}

// A directory relationship added while the directory cannot be read (-1: a
// lock) is built when next asked, though its tables were built before.
TEST_F(CssDdlNoticeTest, ARelationshipAddedWhileTheDirectoryFailsIsBuiltWhenAsked)
{
    Strs alone;
    ASSERT_EQ(Answer(2, &alone), "");
    ASSERT_TRUE(std::binary_search(alone.begin(), alone.end(), std::string("DIR_OC")));
    auto notice = [](char action) {
        return CSSRelDefNotify(action, 'P', "FAKE", "KQTDEMO", "ORDERS", "FAKE", "KQTDEMO", "CUSTOMER", "DIR_OC");
    };
    ASSERT_EQ(notice('D'), 0);
    Strs without;
    ASSERT_EQ(Answer(2, &without), "");
    WhileTheDirectoryFails([&] { notice('A'); });
    Strs again;
    EXPECT_EQ(Answer(2, &again), "");
    EXPECT_EQ(again, alone);
}

// The same through a view: a relationship of its base table added while
// the directory cannot be read is shown by the view when next asked.
TEST_F(CssDdlNoticeTest, AViewShowsARelationshipAddedWhileTheDirectoryFailed)
{
    DirRel self{'P', "FAKE", "KQTDEMO", "CUSTOMER", "FAKE", "KQTDEMO", "CUSTOMER", "DIR_SELF", {"NAME"}, {"NAME"}};
    ASSERT_EQ(PutDirRel(dss, self), 0);
    auto viewRels = [] {
        Strs names;
        names.push_back(WalkOf("LAB", "CUST_NAMES", 0, &names));
        CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
        std::sort(names.begin(), names.end());
        return names;
    };
    auto notice = [](char action) {
        return CSSRelDefNotify(action, 'P', "FAKE", "KQTDEMO", "CUSTOMER", "FAKE", "KQTDEMO", "CUSTOMER", "DIR_SELF");
    };
    ASSERT_EQ(notice('A'), 0);
    const Strs alone = viewRels();
    ASSERT_TRUE(std::binary_search(alone.begin(), alone.end(), std::string("DIR_SELF"))) << alone.size();
    ASSERT_EQ(notice('D'), 0);
    viewRels();
    WhileTheDirectoryFails([&] { notice('A'); });
    EXPECT_EQ(viewRels(), alone);
}

// The driver fails the relationship members (-1, 7500) at moments through
// the requests of several threads: a request may fail, but one that answers
// answers as alone, and once the driver answers again every request answers
// whole, never without a relationship whose build failed for a call's sake.
TEST_F(CssDdlNoticeTest, DriverFailuresAmongThreadsLeaveEveryAnswerWhole)
{
    std::string want[kKinds];
    Strs wantRels[kKinds];
    ASSERT_NO_FATAL_FAILURE(AnswersAlone(want, wantRels));
    ASSERT_EQ(CSSCacheReFresh(), 0);
    constexpr int kAskers = 12, kRounds = 6;
    std::atomic<int> asking{kAskers};
    std::atomic<int> refreshFailures{0}, failed{0};
    std::string wrong[kAskers];
    Threads(kAskers + 1, [&](int i) {
        if (i == kAskers) {
            const int16_t codes[] = {int16_t{KQT_FAILED}, int16_t{KQT_DBMS_ERROR}};
            // Refreshes now and then, so that relationships are built again.
            for (int n = 0; asking > 0; ++n) {
                if (n % 16 == 15 && CSSCacheReFresh() != 0)
                    ++refreshFailures;
                ctl->Script(static_cast<int>(CssDrvSlot(n % 3 ? 56 : 292)), codes[n % 2], 1);
                std::this_thread::yield();
            }
            ctl->Script(static_cast<int>(CssDrvSlot(56)), 0, 0);
            ctl->Script(static_cast<int>(CssDrvSlot(292)), 0, 0);
            return;
        }
        for (int n = 0; n < kRounds && wrong[i].empty(); ++n) {
            const int kind = (i + n) % kKinds;
            Strs rels;
            const std::string got = Answer(kind, &rels);
            if (got.rfind("failed: ", 0) == 0) {
                ++failed;
                continue;
            }
            if (got != want[kind] || rels != wantRels[kind])
                wrong[i] = "kind " + std::to_string(kind) + ": " + Differs(got, rels, want[kind], wantRels[kind]);
        }
        --asking;
    });
    for (int i = 0; i < kAskers; ++i)
        EXPECT_EQ(wrong[i], "") << "asker " << i;
    EXPECT_EQ(refreshFailures.load(), 0);
    RecordProperty("failed_requests", failed.load());
    for (int k = 0; k < kKinds; ++k) {
        Strs rels;
        EXPECT_EQ(Answer(k, &rels), want[k]) << "kind " << k;
        EXPECT_EQ(rels, wantRels[k]) << "kind " << k;
    }
    EXPECT_EQ(CssCacheCheck(), 0);
}

}  // namespace
