// The cache locks under several threads: readers share, a writer excludes,
// readers that escalate together all finish. Run under ThreadSanitizer too:
// the plain counters below are data races the moment exclusion fails.
#include "cssfix.h"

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

}  // namespace
