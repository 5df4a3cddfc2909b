// The cache locks under several threads: readers share, a writer excludes,
// readers that escalate together all finish. Run under ThreadSanitizer too:
// the plain counters below are data races the moment exclusion fails.
#include "cssfix.h"

#include <string>

namespace {

class CssConcTest : public CssIntTest {};

TEST_F(CssConcTest, ReadersHoldTheCacheTogether)
{
    constexpr int kThreads = 4;
    Meeting allIn(kThreads);
    int held[kThreads] = {};
    Threads(kThreads, [&](int i) {
        ASSERT_EQ(CSSBindChain(a->hCacheFilter, CSS_LOCK_CACHE, CSS_MODE_READ), 0);
        ASSERT_EQ(CSSBindChain(a->AccFilter, CSS_LOCK_DBALIAS, CSS_MODE_READ), 0);
        allIn.Arrive();   // every reader holds both at once
        held[i] = CssThreadBlock(env->EnvGetTLS())->CacheCnt;
        CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
    });
    for (int n : held)
        EXPECT_EQ(n, 2);
}

TEST_F(CssConcTest, AWriterExcludesReadersAndOtherWriters)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 200;
    int counter = 0;   // written only under the write hold
    int seenOdd = 0;
    Threads(kThreads, [&](int i) {
        for (int r = 0; r < kRounds; ++r) {
            ASSERT_EQ(CSSBindChain(a->AccFilter, CSS_LOCK_DBALIAS, CSS_MODE_READ), 0);
            if (i % 2 == 0) {
                // A reader: never sees a writer half way.
                if (counter % 2 != 0)
                    ++seenOdd;
            } else {
                ASSERT_EQ(CSSBindChain(a->AccFilter, CSS_LOCK_DBALIAS, CSS_MODE_WRITE), 0);
                ++counter;
                ++counter;
            }
            CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
        }
    });
    EXPECT_EQ(counter, 2 * kRounds * (kThreads / 2));
    EXPECT_EQ(seenOdd, 0);
}

TEST_F(CssConcTest, TwoReadersEscalatingTogetherBothFinish)
{
    Meeting bothRead(2);
    int writes = 0;
    uint8_t modes[2] = {};
    Threads(2, [&](int i) {
        ASSERT_EQ(CSSBindChain(a->hCacheFilter, CSS_LOCK_CACHE, CSS_MODE_READ), 0);
        bothRead.Arrive();
        ASSERT_EQ(CSSBindChain(a->hCacheFilter, CSS_LOCK_CACHE, CSS_MODE_WRITE), 0);
        CSS_ThrdBlk* mine = CssThreadBlock(env->EnvGetTLS());
        modes[i] = mine->CacheMode[0];
        ++writes;
        CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
    });
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(modes[0], CSS_MODE_WRITE + CSS_LOCK_CACHE);
    EXPECT_EQ(modes[1], CSS_MODE_WRITE + CSS_LOCK_CACHE);
}

TEST_F(CssConcTest, CatalogReadsOfADirectoryLockedConnectionRunOneAtATime)
{
    TestConn conn(env, true, false, true);
    int inside = 0;
    int most = 0;
    Threads(4, [&](int) {
        for (int r = 0; r < 100; ++r) {
            ASSERT_EQ(CSSConsistStart(&conn.cb, 2, 1), 0);
            ++inside;
            most = std::max(most, inside);
            --inside;
            CSSConsistEnd(&conn.cb);
        }
    });
    EXPECT_EQ(most, 1);
}

// ---- the table cache on several threads ----------------------------------------

class CssTblConcTest : public CssTblTest {};

// Threads loading the same table at once link one object: each may read
// the catalog, but the later links find the first one and drop their own.
TEST_F(CssTblConcTest, ThreadsLoadingOneTableLinkOneObject)
{
    constexpr int kThreads = 4;
    Meeting start(kThreads);
    RDB_TblDef h[kThreads] = {};
    int16_t rc[kThreads] = {};
    Threads(kThreads, [&](int i) {
        start.Arrive();
        rc[i] = CSSGetTblHandle("FAKE", "KQTDEMO", "ORDERS", &h[i]);
    });
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(rc[i], 0);
        EXPECT_EQ(h[i].pCacheObj, h[0].pCacheObj);
    }
    int objects = 0;
    for (s_CSS_IntCID* cid = Alias("FAKE")->p1stCID; cid; cid = cid->pNext)
        for (s_CSS_IntObj* o = CssFirstObj(cid); o; o = o->pNext)
            objects += std::string(o->pObjName) == "ORDERS";
    EXPECT_EQ(objects, 1);
    int creators = 0;
    for (s_CSS_IntCID* cid = Alias("FAKE")->p1stCID; cid; cid = cid->pNext)
        ++creators;
    EXPECT_EQ(creators, 1);
    EXPECT_GE(Calls(36), 1);
    EXPECT_LE(Calls(36), kThreads);
}

// What CSSTblAttr may answer CUST's readers below. A table's attributes are
// fetched once per cache, with whatever the first request asks: when a
// reader's mapping of CUST_CITY fetched CUSTOMER's update bits first, the
// row count was never asked and the answer is 7002 without it. Whatever is
// delivered is the catalog's.
bool CustAttributesHold(int16_t rc, const s_CSSTblAttr& out)
{
    const bool values = (!out.UpdatableAvail || out.Updatable == 1) && (!out.RowCountAvail || out.RowCount == 42) &&
                        out.BaseTblCntAvail && out.BaseTblCnt == 1;
    const bool whole = out.UpdatableAvail && out.RowCountAvail;
    return values && (rc == 0 ? whole : rc == CSSWARN_ATTR_NOT_AVAIL && !whole);
}

// Readers of tables, attributes and views keep working while the cache is
// refreshed under them: their handles are located again.
TEST_F(CssTblConcTest, ReadersAndRefreshesInterleave)
{
    constexpr int kReaders = 3;
    constexpr int kRounds = 30;
    constexpr int kRefreshes = kRounds / 3;
    int failures[kReaders + 1] = {};
    std::string first[kReaders + 1];   // each thread's first failure
    auto check = [&](int i, bool ok, const char* call, int16_t rc) {
        if (ok)
            return;
        if (!failures[i]++) {
            const ERR_ExtErr& e = env->EnvGetTLS()->Edata;
            first[i] = std::string(call) + " answered " + std::to_string(rc) + " ExtCode=" + std::to_string(e.ExtCode) +
                       " Token1=" + e.Token1;
        }
    };
    Threads(kReaders + 1, [&](int i) {
        if (i == kReaders) {
            for (int r = 0; r < kRefreshes; ++r) {
                int16_t rc = CSSCacheReFresh();
                check(i, rc == 0, "CSSCacheReFresh", rc);
            }
            return;
        }
        RDB_TblDef view{}, table{};
        for (int r = 0; r < kRounds; ++r) {
            int16_t rc = CSSGetTblHandle("FAKE", "KQTDEMO", r % 2 ? "CUST_CITY" : "ORDER_CUST", &view);
            check(i, rc == 0, "CSSGetTblHandle of a view", rc);
            rc = CSSGetTblHandle("FAKE", "KQTDEMO", "CUST", &table);
            check(i, rc == 0, "CSSGetTblHandle of CUST", rc);
            s_CSSTblAttrReq q{};
            q.GetUpdatable = q.GetRowCount = q.GetBaseTblCnt = 1;
            s_CSSTblAttr out{};
            rc = CSSTblAttr(&table, &q, &out);
            check(i, CustAttributesHold(rc, out), "CSSTblAttr of CUST", rc);
            s_CSS_BaseTbl* base = nullptr;
            KQT_HRTN mem = 0;
            rc = CSSBaseTbls(&view, &base, &mem);
            check(i, rc == 0, "CSSBaseTbls", rc);
            if (mem)
                rdbgfloc()->RDBFreeMem(mem);
        }
    });
    for (int i = 0; i <= kReaders; ++i)
        EXPECT_EQ(failures[i], 0) << "thread " << i << ": " << first[i];
    EXPECT_EQ(a->CacheInstance, 5000 + kRefreshes);
    EXPECT_EQ(tb->CacheCnt, 0);
}

}  // namespace
