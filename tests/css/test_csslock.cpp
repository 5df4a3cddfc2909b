// The cache locks and consistent catalog reads: the thread's lock record,
// escalation, its limit, the three release modes, and the connection's
// consistency and directory SQL filters.
#include "cssfix.h"

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Owns the filters a test creates. Each one is remembered in filters_ and deleted after the test,
// so a test may stop at a failed ASSERT with recorded locks still bound.
class CssLockTest : public CssIntTest {
protected:
    KQT_HFILTER NewFilter()
    {
        KQT_HFILTER f = 0;
        EXPECT_EQ(env->EnvCreFilter(&f), 0);
        filters_.push_back(f);
        return f;
    }
    void TearDown() override
    {
        // The order matters: recorded locks go first because a held filter cannot be deleted, and
        // the base teardown comes last because the loop still uses env.
        CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
        for (KQT_HFILTER f : filters_)
            EXPECT_EQ(env->EnvDelFilter(f), 0);   // 210 when one is still held
        CssIntTest::TearDown();
    }
    char Hold(KQT_HFILTER f) { return HoldOf(env, f); }

    std::vector<KQT_HFILTER> filters_;
};

TEST_F(CssLockTest, BindingAFilterHeldAlreadyRecordsItOnce)
{
    KQT_HFILTER f = NewFilter();
    EXPECT_EQ(CSSBindChain(f, CSS_LOCK_CACHE, CSS_MODE_READ), 0);
    EXPECT_EQ(CSSBindChain(f, CSS_LOCK_CACHE, CSS_MODE_READ), 0);
    EXPECT_EQ(tb->CacheCnt, 1);
    // A read entry stores the bare lock type; a write entry adds CSS_MODE_WRITE to it.
    EXPECT_EQ(tb->CacheMode[0], CSS_LOCK_CACHE);
    EXPECT_EQ(tb->CacheFltr[0], f);
    EXPECT_EQ(Hold(f), 'R');
    // One release undoes both binds, so the second bind did not stack another hold on the filter
    // that a count of one would have hidden.
    EXPECT_EQ(CSSUnBindChain(0, 0, CSS_UNBIND_ALL), 0);
    EXPECT_EQ(tb->CacheCnt, 0);
    EXPECT_EQ(Hold(f), 0);
}

TEST_F(CssLockTest, EscalationRewritesTheRecordedModeAndIsReleasedAsWrite)
{
    KQT_HFILTER f = NewFilter();
    ASSERT_EQ(CSSBindChain(f, CSS_LOCK_DBALIAS, CSS_MODE_READ), 0);
    EXPECT_EQ(CSSBindChain(f, CSS_LOCK_DBALIAS, CSS_MODE_WRITE), 0);
    EXPECT_EQ(tb->CacheCnt, 1);
    // The entry is rewritten in place: type 2 becomes 128 + 2 = 130. The release reads the kind of
    // hold from this value, so it has to follow the escalation.
    EXPECT_EQ(tb->CacheMode[0], CSS_MODE_WRITE + CSS_LOCK_DBALIAS);
    EXPECT_EQ(Hold(f), 'W');
    EXPECT_EQ(CSSBindChain(f, CSS_LOCK_DBALIAS, CSS_MODE_WRITE), 0);   // 219: held for write
    EXPECT_EQ(CSSBindChain(f, CSS_LOCK_DBALIAS, CSS_MODE_READ), 0);    // 218: held for write
    EXPECT_EQ(tb->CacheCnt, 1);
    CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
    EXPECT_EQ(Hold(f), 0);   // a read release would have left the write hold

    // The release of all locks reset the count to 0, so this filter lands in slot 0 again.
    KQT_HFILTER g = NewFilter();   // write without a read hold first
    EXPECT_EQ(CSSBindChain(g, CSS_LOCK_OBJECT, CSS_MODE_WRITE), 0);
    EXPECT_EQ(tb->CacheMode[0], CSS_MODE_WRITE + CSS_LOCK_OBJECT);
    EXPECT_EQ(Hold(g), 'W');
}

TEST_F(CssLockTest, AnEscalatedHoldTheRecordDidNotKnowIsRecorded)
{
    KQT_HFILTER f = NewFilter();
    // The thread now has a read hold while CacheCnt is still 0. The write bind therefore finds no
    // entry to rewrite and has to append one, or the release of all locks would miss the filter.
    ASSERT_EQ(env->EnvAReadFilter(f, 0, 0), 0);   // taken outside the record
    EXPECT_EQ(CSSBindChain(f, CSS_LOCK_CREATOR, CSS_MODE_WRITE), 0);
    EXPECT_EQ(tb->CacheCnt, 1);
    EXPECT_EQ(tb->CacheMode[0], CSS_MODE_WRITE + CSS_LOCK_CREATOR);
    CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
    EXPECT_EQ(Hold(f), 0);
}

TEST_F(CssLockTest, The255thLockFailsWithArrayFullAndHoldsNothing)
{
    // Every turn needs a filter of its own, since binding one that is already held takes no new
    // slot.
    for (int i = 0; i < CSS_MAX_LOCKS; ++i)
        ASSERT_EQ(CSSBindChain(NewFilter(), CSS_LOCK_OBJECT, CSS_MODE_READ), 0) << i;
    KQT_HFILTER extra = NewFilter();
    // Reports are compared with this starting count, so earlier ones do not disturb the check for
    // exactly one more.
    int reports = VymSysErrCount();
    EXPECT_EQ(CSSBindChain(extra, CSS_LOCK_OBJECT, CSS_MODE_READ), KQT_FAILED);
    EXPECT_EQ(Edata().ExtCode, CSSERR_BINDCHAINFAIL);
    EXPECT_STREQ(Edata().Token1, "Array Full");
    EXPECT_EQ(Edata().AuxCode, 0);   // nothing moved
    EXPECT_EQ(Edata().ErrCompId, KQT_COMP_CSS);
    EXPECT_EQ(Edata().RetCode, KQT_FAILED);
    EXPECT_EQ(VymSysErrCount(), reports + 1);
    EXPECT_STREQ(VymLastSysErrTitle(), "Bind Cache Failure");
    EXPECT_EQ(tb->CacheCnt, CSS_MAX_LOCKS);
    EXPECT_EQ(Hold(extra), 0);   // not left held where no release would find it
    CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
    // The list includes the extra filter as well as those that filled the record.
    for (KQT_HFILTER f : filters_)
        EXPECT_EQ(Hold(f), 0);
}

TEST_F(CssLockTest, ReleaseByHandleAndByTypeLeaveHoles)
{
    // Bound in this order, the four take slots 0 to 3, which the slot checks below rely on.
    KQT_HFILTER cache = NewFilter(), creator = NewFilter(), object1 = NewFilter(), object2 = NewFilter();
    ASSERT_EQ(CSSBindChain(cache, CSS_LOCK_CACHE, CSS_MODE_READ), 0);
    ASSERT_EQ(CSSBindChain(creator, CSS_LOCK_CREATOR, CSS_MODE_READ), 0);
    ASSERT_EQ(CSSBindChain(object1, CSS_LOCK_OBJECT, CSS_MODE_READ), 0);
    ASSERT_EQ(CSSBindChain(object2, CSS_LOCK_OBJECT, CSS_MODE_WRITE), 0);

    KQT_HFILTER unknown = NewFilter();
    // A handle without an entry is not an error: the call answers 0 and the record keeps its
    // count.
    EXPECT_EQ(CSSUnBindChain(unknown, 0, CSS_UNBIND_HANDLE), 0);
    EXPECT_EQ(tb->CacheCnt, 4);

    EXPECT_EQ(CSSUnBindChain(creator, 0, CSS_UNBIND_HANDLE), 0);
    // The released slot is zeroed but the count stays 4, so it marks the end of the used slots and
    // not the number of locks held. At 3 it would cut off slot 3, where object2 still sits.
    EXPECT_EQ(tb->CacheCnt, 4);
    EXPECT_EQ(tb->CacheFltr[1], 0u);
    EXPECT_EQ(tb->CacheMode[1], 0);
    EXPECT_EQ(Hold(creator), 0);

    // The type has to match whether or not CSS_MODE_WRITE was added to the stored value: object1
    // is stored as the bare type and object2 as the type plus 128.
    EXPECT_EQ(CSSUnBindChain(0, CSS_LOCK_OBJECT, CSS_UNBIND_TYPE), 0);   // read and write entries alike
    EXPECT_EQ(tb->CacheCnt, 4);
    EXPECT_EQ(Hold(object1), 0);
    EXPECT_EQ(Hold(object2), 0);
    EXPECT_EQ(Hold(cache), 'R');

    EXPECT_EQ(CSSUnBindChain(0, 0, 9), 0);   // any other mode releases nothing
    EXPECT_EQ(Hold(cache), 'R');
    CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
    EXPECT_EQ(Hold(cache), 0);
}

TEST_F(CssLockTest, ReleasesLeaveTheErrorAreaAsTheyFoundIt)
{
    KQT_HFILTER f = NewFilter();
    ASSERT_EQ(CSSBindChain(f, CSS_LOCK_CACHE, CSS_MODE_READ), 0);
    env->EnvRReadFilter(f);   // released behind the record's back: its release answers 202
    // Filling every byte with a pattern makes any field the failing release writes, and the unbind
    // does not put back, show up in the comparison.
    std::memset(&Edata(), 0x41, sizeof Edata());
    Edata().Token1[63] = '\0';
    ERR_ExtErr saved = Edata();
    EXPECT_EQ(CSSUnBindChain(0, 0, CSS_UNBIND_ALL), 0);
    EXPECT_EQ(std::memcmp(&saved, &Edata(), sizeof saved), 0);
}

// A filter that cannot be acquired: 7050 to 7053 by lock type.
TEST_F(CssLockTest, AFailedAcquisitionNamesItsLockType)
{
    const KQT_HFILTER stale = 0x1FFFFF;   // no such filter: 201
    for (int16_t type = CSS_LOCK_CACHE; type <= CSS_LOCK_OBJECT; ++type) {
        for (int16_t mode : {CSS_MODE_READ, CSS_MODE_WRITE}) {
            // Type and mode are packed into one number for the failure message: type 2 with mode
            // 128 shows as 2128.
            SCOPED_TRACE(type * 1000 + mode);
            // The planted token is expected in Token2 afterwards: reporting the failure moves the
            // earlier Token1 along before writing its own.
            KqtSetToken(Edata().Token1, "before");
            EXPECT_EQ(CSSBindChain(stale, type, mode), KQT_FAILED);
            // The codes run in step with the types: type 1 gives 7050 + 1 - 1 = 7050, type 2 gives
            // 7051.
            EXPECT_EQ(Edata().ExtCode, CSSERR_FILTERFAIL + type - 1);
            EXPECT_STREQ(Edata().Token1, "Filter Acquire Error");
            EXPECT_EQ(Edata().AuxCode, ENVERR_BAD_HANDLE);
            EXPECT_STREQ(Edata().Token2, "before");
            EXPECT_EQ(tb->CacheCnt, 0);
        }
    }
}

TEST_F(CssLockTest, BindingTracesItsEntryAndOutcome)
{
    KQT_HFILTER f = NewFilter();
    VymSetTraceMask(KQT_COMP_CSS, 0x3);
    // Capture starts once the filter exists, so the counts cover just the two binds below: one
    // that succeeds and one that fails.
    VymTrcCapture(1);
    ASSERT_EQ(CSSBindChain(f, CSS_LOCK_DBALIAS, CSS_MODE_WRITE), 0);
    EXPECT_EQ(CSSBindChain(0x1FFFFF, CSS_LOCK_CACHE, CSS_MODE_READ), KQT_FAILED);
    VymSetTraceMask(KQT_COMP_CSS, 0);
    char entry[64];
    // Type and mode are written as literal numbers, so changing the value of either constant
    // breaks this match.
    std::snprintf(entry, sizeof entry, "Token=%08X Type=2 Mode=128", f);
    EXPECT_EQ(CountTrace("STDE", entry), 1);
    EXPECT_EQ(CountTrace("STDX", "Success"), 1);
    EXPECT_EQ(CountTrace("STDX", "MyRet=-1"), 1);
}

TEST_F(CssLockTest, AThreadWithoutItsBlockCannotBind)
{
    KQT_HFILTER f = NewFilter();
    // The block must be put back before the test ends because teardown releases through it. The
    // checks in between are EXPECTs, which carry on after a failure and so always reach that line.
    td->pCssTb = nullptr;
    EXPECT_EQ(CSSBindChain(f, CSS_LOCK_CACHE, CSS_MODE_READ), KQT_FAILED);
    EXPECT_EQ(Edata().ExtCode, CSSERR_TBLKFAIL);
    EXPECT_EQ(Hold(f), 0);
    td->pCssTb = tb;
}

// ---- consistent reads ---------------------------------------------------------

struct ConsistCase {
    bool UseOper, RpcExcl, LockDir;
    // In both modes 1 asks for a read hold and 2 for a write hold.
    int16_t ConnMode, OperMode;
    char Oper, Dir;   // expected holds
};

// GoogleTest finds this by argument lookup and prints the expected holds instead of the raw bytes
// of the struct.
void PrintTo(const ConsistCase& c, std::ostream* os)
{
    *os << "oper " << (c.Oper ? c.Oper : '-') << ", directory " << (c.Dir ? c.Dir : '-');
}

// ConnMode decides the directory hold and OperMode the consistency hold: in the last row 2 and 1
// give 'W' and 'R'. A mode has no effect when its filter is not asked for, as in the first row.
const ConsistCase kConsistCases[] = {
    {false, false, false, 2, 1, 0, 0},
    {true, false, false, 2, 1, 'R', 0},
    {true, true, false, 2, 1, 'W', 0},   // even readers take it exclusively
    {true, false, false, 2, 2, 'W', 0},
    {false, false, true, 1, 1, 0, 'R'},
    {false, false, true, 2, 1, 0, 'W'},   // what every catalog read asks for
    {true, false, true, 2, 1, 'R', 'W'},
};

class CssConsistTest : public CssIntTest, public ::testing::WithParamInterface<ConsistCase> {};

TEST_P(CssConsistTest, StartTakesWhatTheConnectionAsksForAndEndGivesItBack)
{
    const ConsistCase& c = GetParam();
    TestConn conn(env, c.UseOper, c.RpcExcl, c.LockDir);
    // A stale code is planted so that the start has something to clear.
    Edata().ExtCode = 99;
    ASSERT_EQ(CSSConsistStart(&conn.cb, c.ConnMode, c.OperMode), 0);
    EXPECT_EQ(Edata().ExtCode, 0);   // cleared
    EXPECT_EQ(HoldOf(env, conn.Oper()), c.Oper);
    EXPECT_EQ(HoldOf(env, conn.Dir()), c.Dir);
    // The unary plus promotes the flag to a plain integer value, so it is compared and printed as
    // a number.
    EXPECT_EQ(+tb->OperFltrHeldR, c.Oper == 'R');
    EXPECT_EQ(+tb->OperFltrHeldW, c.Oper == 'W');
    EXPECT_EQ(+tb->ConnFltrHeldR, c.Dir == 'R');
    EXPECT_EQ(+tb->ConnFltrHeldW, c.Dir == 'W');
    EXPECT_EQ(+tb->LockedCall, c.Oper || c.Dir);
    EXPECT_EQ(CSSConsistEnd(&conn.cb), 0);
    EXPECT_EQ(HoldOf(env, conn.Oper()), 0);
    EXPECT_EQ(HoldOf(env, conn.Dir()), 0);
    EXPECT_EQ(+tb->LockedCall, 0);
    EXPECT_EQ(CSSConsistEnd(&conn.cb), 0);   // a second end releases nothing
}

// Named after what the connection asks for: Oper (consistency filter),
// Excl (readers exclusive), Dir (directory SQL filter), the two modes.
INSTANTIATE_TEST_SUITE_P(Connections, CssConsistTest, ::testing::ValuesIn(kConsistCases),
                         [](const ::testing::TestParamInfo<ConsistCase>& i) {
                             const ConsistCase& c = i.param;
                             // Test names must be unique and free of punctuation. The last row
                             // becomes OperDirConn2Oper1; a row that differs only in its expected
                             // holds would clash.
                             return std::string(c.UseOper ? "Oper" : "") + (c.RpcExcl ? "Excl" : "") +
                                    (c.LockDir ? "Dir" : "") + "Conn" + std::to_string(c.ConnMode) + "Oper" +
                                    std::to_string(c.OperMode);
                         });

TEST_F(CssIntTest, ReleaseOfAllLocksEndsAnOpenConsistentRead)
{
    TestConn conn(env, true, false, true);
    KQT_HFILTER cache = a->hCacheFilter;
    ASSERT_EQ(CSSBindChain(cache, CSS_LOCK_CACHE, CSS_MODE_READ), 0);
    // The release of all locks is given no connection, so the thread's block has to name the one
    // whose read is open.
    tb->hRDBConn = &conn.cb;
    ASSERT_EQ(CSSConsistStart(&conn.cb, 2, 1), 0);
    tb->SrvRequest = 1;
    EXPECT_EQ(CSSUnBindChain(0, 0, CSS_UNBIND_ALL), 0);
    EXPECT_EQ(HoldOf(env, cache), 0);
    EXPECT_EQ(HoldOf(env, conn.Oper()), 0);
    EXPECT_EQ(HoldOf(env, conn.Dir()), 0);
    EXPECT_EQ(+tb->OperFltrHeldR | tb->OperFltrHeldW | tb->ConnFltrHeldR | tb->ConnFltrHeldW, 0);
    EXPECT_EQ(tb->hRDBConn, nullptr);
    EXPECT_EQ(+tb->SrvRequest, 0);
}

TEST_F(CssIntTest, AFailedStartKeepsWhatItTookForTheReleaseOfAllLocks)
{
    TestConn conn(env, true, false, true);
    // The real handle is kept so that the connection can get it back before it goes out of scope.
    KQT_HFILTER dir = conn.rdbcb.hDirSQLFilter;
    conn.rdbcb.hDirSQLFilter = 0x1FFFFF;   // a directory filter that cannot be had
    int reports = VymSysErrCount();
    tb->hRDBConn = &conn.cb;
    EXPECT_EQ(CSSConsistStart(&conn.cb, 2, 1), ENVERR_BAD_HANDLE);
    EXPECT_EQ(Edata().ExtCode, ENVERR_BAD_HANDLE);   // as the filter service left it
    EXPECT_EQ(VymSysErrCount(), reports);            // not reported
    // The consistency filter is taken before the directory filter, and a failure on the second
    // does not roll back the first. The caller has to release it, which works because the flag is
    // already set.
    EXPECT_EQ(HoldOf(env, conn.Oper()), 'R');
    EXPECT_EQ(+tb->OperFltrHeldR, 1);
    CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
    EXPECT_EQ(HoldOf(env, conn.Oper()), 0);
    conn.rdbcb.hDirSQLFilter = dir;
}

TEST_F(CssIntTest, AWriteReadOverAReadOneKeepsTheWriteHold)
{
    TestConn conn(env, true, false, false);
    ASSERT_EQ(CSSConsistStart(&conn.cb, 2, 1), 0);
    // The write request raises the thread's read hold (216).
    ASSERT_EQ(CSSConsistStart(&conn.cb, 2, 2), 0);
    EXPECT_EQ(HoldOf(env, conn.Oper()), 'W');
    // The escalation moves the hold from one flag to the other. With both set, the end would have
    // two releases to make for a single hold.
    EXPECT_EQ(+tb->OperFltrHeldW, 1);
    EXPECT_EQ(+tb->OperFltrHeldR, 0);
    // One end is enough for the two starts, as they share one hold.
    CSSConsistEnd(&conn.cb);
    EXPECT_EQ(HoldOf(env, conn.Oper()), 0);
}

TEST_F(CssIntTest, DirectoryFilterTrafficIsTracedAtLevel13)
{
    TestConn conn(env, false, false, true);
    // Level n is bit n - 1 of the mask, so level 13 is 1 << 12, added here to the two lowest
    // levels.
    VymSetTraceMask(KQT_COMP_CSS, 0x3 | (1u << 12));
    VymTrcCapture(1);
    ASSERT_EQ(CSSConsistStart(&conn.cb, 2, 1), 0);
    CSSConsistEnd(&conn.cb);
    // The second round differs only in ConnMode, which turns the directory hold from write to
    // read. Each message is therefore expected once, and the entry trace with ConnMode=2 matches
    // the first start alone.
    ASSERT_EQ(CSSConsistStart(&conn.cb, 1, 1), 0);
    CSSConsistEnd(&conn.cb);
    VymSetTraceMask(KQT_COMP_CSS, 0);
    EXPECT_EQ(CountTrace("SL13", "Acquire hDirSQLFilter Write"), 1);
    EXPECT_EQ(CountTrace("SL13", "Release hDirSQLFilter Write"), 1);
    EXPECT_EQ(CountTrace("SL13", "Acquire hDirSQLFilter Read"), 1);
    EXPECT_EQ(CountTrace("SL13", "Release hDirSQLFilter Read"), 1);
    EXPECT_EQ(CountTrace("STDE", "ConnMode=2 OperMode=1"), 1);
}

TEST_F(CssIntTest, AConsistentReadNeedsAConnection)
{
    // A missing connection is refused with the error code itself as the return value, where a
    // failed bind returns KQT_FAILED. The end accepts null and answers 0.
    EXPECT_EQ(CSSConsistStart(nullptr, 2, 1), CSSERR_INVALID_PARM);
    EXPECT_EQ(Edata().ExtCode, CSSERR_INVALID_PARM);
    EXPECT_STREQ(Edata().Token1, "hRDBConn");
    EXPECT_EQ(CSSConsistEnd(nullptr), 0);
}

}  // namespace
