// The common frame of a catalog operation, exercised by a small operation
// that reads the catalog through the fake driver the way the catalog
// operations do: cache locks, return memory, a consistent read, the driver
// member, and each exit. Also the stamps of table handles and the message table.
#include "cssfix.h"

#include <cstring>
#include <string>

namespace {

// Runs SampleOp through CssOperation and steers it to its different exits with what the fake
// driver answers at slot 0. The CssOp holds the alias block, the thread block and the return
// memory, and the exit functions record the code and message and release what the operation still
// owns. The tests then look for leftovers in the filters, the lock count and the heaps, and check
// the error data and the trace. Further tests call CssFuncFail, the handle stamp functions and two
// static tables directly, without SampleOp.
struct SampleResult {
    KQT_HRTN hRtn = 0;
};

// Binds the cache and alias chain filters, opens return memory, reads
// through the driver inside a consistent read and hands the memory over.
int16_t SampleOp(s_RDBConnCB* conn, CSS_DBMSFvec* vec, SampleResult* out)
{
    return CssOperation("tstcsamp", "SampleOp", [&](CssOp* op) {
        CssOpTrcEntry(op, __LINE__, "Conn=%08X", static_cast<unsigned>(reinterpret_cast<uintptr_t>(conn)));
        // Checked before the first bind, so this exit has nothing to release and the driver is not
        // called.
        if (!out)
            return CssOpReturnError(op, CSSERR_INVALID_PARM, "CSSERR_INVALID_PARM", __LINE__, "pResult");
        CSS_DescBlk* a = op->pDb;
        if (int16_t rc = CSSBindChain(a->hCacheFilter, CSS_LOCK_CACHE, CSS_MODE_READ))
            return CssOpBubble(op, rc, "CSSBindChain", __LINE__);
        if (int16_t rc = CSSBindChain(a->AccFilter, CSS_LOCK_DBALIAS, CSS_MODE_READ))
            return CssOpBubble(op, rc, "CSSBindChain", __LINE__);
        KQT_HHEAP heap = 0;
        // From here op->hRtn owns the return memory. An exit that leaves it set gives the memory
        // back, so only the success and warning paths, which pass it to the caller, set it to 0.
        if (int16_t rc = rdbgfloc()->RDBOpenRtnHeap(1, &heap, &op->hRtn))
            return CssOpUnexpected(op, rc, "RDBOpenRtnHeap", __LINE__);
        // Not cleared in this function; the exit does that, and ExpectAllReleased checks it.
        op->pTb->hRDBConn = conn;
        if (int16_t rc = CSSConsistStart(conn, 2, 1))
            return CssOpBubble(op, rc, "CSSConsistStart", __LINE__);
        int16_t rc = vec->pCssGetTblRec(conn, nullptr);
        // Ended before rc is looked at, so all three ways out below leave the consistent read
        // closed. If the member throws, this line is skipped and the frame has to release the
        // connection's filters instead.
        CSSConsistEnd(conn);
        if (rc == CSSWARN_ATTR_NOT_AVAIL) {
            out->hRtn = op->hRtn;
            // Without this the exit would free memory whose handle the caller has just received.
            op->hRtn = 0;
            return CssOpWarning(op, rc, "CSSWARN_ATTR_NOT_AVAIL", __LINE__);
        }
        if (rc)
            return CssOpBubble(op, rc, "CSSDBMSGetTblRec", __LINE__);
        out->hRtn = op->hRtn;   // the caller's now
        op->hRtn = 0;
        return CssOpSuccess(op, __LINE__);
    });
}

class CssFrameTest : public CssIntTest {
protected:
    void SetUp() override
    {
        CssIntTest::SetUp();
        vec = MapDriver(CSSMapDBMSDLL);
        ASSERT_NE(vec, nullptr);
        ctl = FakeDriverCtl(vec);
        // Taken after the driver is mapped, so heaps belonging to the mapping do not count as
        // leaks.
        base = Leaks();
    }
    // Nothing the operation took is left: no cache lock, no consistency
    // filter, no return memory.
    void ExpectAllReleased(TestConn& conn)
    {
        // The thread's own count and the filters are checked separately, since a count of 0 would
        // not reveal a filter that is still held.
        EXPECT_EQ(tb->CacheCnt, 0);
        EXPECT_EQ(HoldOf(env, a->hCacheFilter), 0);
        EXPECT_EQ(HoldOf(env, a->AccFilter), 0);
        EXPECT_EQ(HoldOf(env, conn.Oper()), 0);
        EXPECT_EQ(HoldOf(env, conn.Dir()), 0);
        EXPECT_EQ(+tb->LockedCall, 0);
        EXPECT_EQ(tb->hRDBConn, nullptr);
        EXPECT_EQ(Leaks().Heaps, base.Heaps);
    }

    CSS_DBMSFvec* vec = nullptr;
    FakeDrvCtl* ctl = nullptr;
    VymLeaks base{};
};

TEST_F(CssFrameTest, AnExceptionInADriverMemberReleasesEverythingAndAnswersMinusOne)
{
    TestConn conn(env, true, false, true);
    // Slot 0 is called between CSSConsistStart and CSSConsistEnd, so the exception leaves with
    // locks, return memory and the consistent read all open.
    ctl->Throw(0, 1);
    int retries = VymRetryCount();
    VymTrcCapture(1);
    SampleResult res;
    EXPECT_EQ(SampleOp(&conn.cb, vec, &res), KQT_FAILED);
    EXPECT_EQ(res.hRtn, 0u);
    ExpectAllReleased(conn);
    // The member ran once although the retry count below rises by one, so the operation is not run
    // again.
    EXPECT_EQ(ctl->CallCount(0), 1);
    EXPECT_EQ(VymRetryCount(), retries + 1);
    EXPECT_EQ(Edata().ErrCompId, KQT_COMP_CSS);
    EXPECT_EQ(Edata().RetCode, KQT_FAILED);
    EXPECT_EQ(CountTrace("EXCP", "Bubble RC from Exception at Line="), 1);
    EXPECT_EQ(td->pFrame, nullptr);   // the frame is popped
}

TEST_F(CssFrameTest, ADriverFailureBubblesWithItsTagAndReleasesEverything)
{
    TestConn conn(env, true, false, true);
    ctl->Script(0, RDB_DBMS_ERROR, 1);
    VymTrcCapture(1);
    SampleResult res;
    EXPECT_EQ(SampleOp(&conn.cb, vec, &res), RDB_DBMS_ERROR);
    ExpectAllReleased(conn);
    // This is the text SampleOp hands to CssOpBubble, not the name of the vector's member; the
    // trace record below repeats it.
    EXPECT_STREQ(td->pErrMsg, "CSSDBMSGetTblRec");
    EXPECT_EQ(td->ErrRC, RDB_DBMS_ERROR);
    EXPECT_EQ(Edata().RetCode, RDB_DBMS_ERROR);
    // 7500 and -1 are traced whatever the mask.
    EXPECT_EQ(CountTrace("EXCP", "Bubble RC from CSSDBMSGetTblRec at Line="), 1);
}

TEST_F(CssFrameTest, SuccessHandsTheReturnMemoryOverAndReleasesTheLocks)
{
    TestConn conn(env, true, false, true);
    ctl->Script(0, 0, 1);
    // Lets both the entry (STDE) and exit (STDX) records through; the warning test gets its exit
    // record with 0x2 alone. The mask goes back to 0 right after the call.
    VymSetTraceMask(KQT_COMP_CSS, 0x3);
    VymTrcCapture(1);
    SampleResult res;
    EXPECT_EQ(SampleOp(&conn.cb, vec, &res), 0);
    VymSetTraceMask(KQT_COMP_CSS, 0);
    EXPECT_NE(res.hRtn, 0u);
    EXPECT_EQ(tb->CacheCnt, 0);
    EXPECT_EQ(HoldOf(env, a->hCacheFilter), 0);
    EXPECT_EQ(HoldOf(env, conn.Oper()), 0);
    EXPECT_EQ(CountTrace("STDE", "Conn=", "SampleOp"), 1);
    EXPECT_EQ(CountTrace("STDX", "rc=KQT_SUCCESS, Line="), 1);
    // The answer 0 shows that the memory was still there after the operation ended, and that
    // freeing it is now the caller's job.
    EXPECT_EQ(rdbgfloc()->RDBFreeMem(res.hRtn), 0);
}

TEST_F(CssFrameTest, AWarningKeepsThePartialResult)
{
    TestConn conn(env, false, false, false);
    ctl->Script(0, CSSWARN_ATTR_NOT_AVAIL, 1);
    VymSetTraceMask(KQT_COMP_CSS, 0x2);
    VymTrcCapture(1);
    SampleResult res;
    EXPECT_EQ(SampleOp(&conn.cb, vec, &res), CSSWARN_ATTR_NOT_AVAIL);
    VymSetTraceMask(KQT_COMP_CSS, 0);
    EXPECT_EQ(tb->CacheCnt, 0);
    // Unlike a failure, a warning leaves the caller with memory to free, so callers must not treat
    // a non-zero code as "nothing returned".
    EXPECT_NE(res.hRtn, 0u);
    EXPECT_EQ(Edata().RetCode, CSSWARN_ATTR_NOT_AVAIL);
    EXPECT_EQ(CountTrace("STDX", "rc=7002, CSSWARN_ATTR_NOT_AVAIL, Line="), 1);
    EXPECT_EQ(rdbgfloc()->RDBFreeMem(res.hRtn), 0);
}

TEST_F(CssFrameTest, AParameterCheckNamesTheParameter)
{
    VymTrcCapture(1);
    // The null connection does not matter here: it is only traced before the missing result ends
    // the operation.
    EXPECT_EQ(SampleOp(nullptr, vec, nullptr), CSSERR_INVALID_PARM);
    EXPECT_EQ(Edata().ExtCode, CSSERR_INVALID_PARM);
    EXPECT_STREQ(Edata().Token1, "pResult");
    EXPECT_STREQ(td->pErrMsg, "CSSERR_INVALID_PARM");
    EXPECT_EQ(CountTrace("EXCP", "Return Error at line="), 1);
    EXPECT_EQ(ctl->CallCount(-1), 0);   // the driver was never called
}

TEST_F(CssFrameTest, ALockThatCannotBeHadEndsTheOperationCleanly)
{
    TestConn conn(env, false, false, false);
    KQT_HFILTER acc = a->AccFilter;
    // A filter that cannot be bound. The cache filter is bound before it, so the exit has one lock
    // to undo.
    a->AccFilter = 0x1FFFFF;
    SampleResult res;
    EXPECT_EQ(SampleOp(&conn.cb, vec, &res), KQT_FAILED);
    // Restored before the checks, so a failing one cannot leave the alias with the bad filter.
    a->AccFilter = acc;
    EXPECT_EQ(Edata().ExtCode, CSSERR_DFILTERFAIL);
    EXPECT_STREQ(td->pErrMsg, "CSSBindChain");
    EXPECT_EQ(tb->CacheCnt, 0);
    EXPECT_EQ(HoldOf(env, a->hCacheFilter), 0);
    EXPECT_EQ(ctl->CallCount(-1), 0);
}

// An operation called while an outer one keeps the locks for it leaves them.
TEST_F(CssFrameTest, InnerOperationsLeaveTheOuterOnesLocks)
{
    TestConn conn(env, false, false, false);
    ASSERT_EQ(CSSBindChain(a->hCacheFilter, CSS_LOCK_CACHE, CSS_MODE_READ), 0);
    // Marks the locks as kept by an outer operation, so the exit of SampleOp leaves them alone.
    tb->SrvRequest = 1;
    SampleResult res;
    ctl->Script(0, 0, 1);
    EXPECT_EQ(SampleOp(&conn.cb, vec, &res), 0);
    EXPECT_EQ(HoldOf(env, a->hCacheFilter), 'R');
    // More than the outer bind alone: what the inner operation bound also stays until the outer
    // one unbinds.
    EXPECT_EQ(tb->CacheCnt, 2);
    // Gives up the locks and clears SrvRequest too, so later operations release their own locks
    // again.
    CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
    EXPECT_EQ(+tb->SrvRequest, 0);
    EXPECT_EQ(HoldOf(env, a->hCacheFilter), 0);
    rdbgfloc()->RDBFreeMem(res.hRtn);
}

TEST_F(CssIntTest, AnOperationOnAThreadWithoutItsBlockAnswers6146)
{
    td->pCssTb = nullptr;
    // Shows that CssOperation itself refuses: without a thread block the body is not entered at
    // all.
    bool ran = false;
    EXPECT_EQ(CssOperation("tstcsamp", "Probe", [&](CssOp* op) {
                  ran = true;
                  return CssOpSuccess(op, __LINE__);
              }),
              KQT_FAILED);
    td->pCssTb = tb;
    EXPECT_FALSE(ran);
    EXPECT_EQ(Edata().ExtCode, CSSERR_TBLKFAIL);
    EXPECT_STREQ(Edata().Token1, "CssThreadBlock");
    EXPECT_EQ(Edata().RetCode, KQT_FAILED);
}

// ---- the lighter exit of cache functions -------------------------------------------

struct FuncFailCase {
    int16_t Rc;
    // Sets KQT_TDF_ERRACTIVE before the call, as if an error report were already under way on this
    // thread.
    bool ErrActive;
    bool Traced;
    bool Reported;
};

// KQT_FAILED is traced in both states but reported only when no report is active. The three "not
// found" or "unknown" codes leave neither trace nor report, and a heap failure is traced without a
// report.
const FuncFailCase kFuncFails[] = {
    {KQT_FAILED, false, true, true},
    {KQT_FAILED, true, true, false},   // a report is in progress already
    {CSSERR_CACHENOTFND, false, false, false},
    {CSSERR_TBL_NOT_FOUND, false, false, false},
    {CSSERR_DBALIAS_UNKNOWN, false, false, false},
    {CSSERR_RECHEAPFAIL, false, true, false},
};

TEST_F(CssIntTest, CacheFunctionsFailQuietlyOnlyWithNotFound)
{
    const KqtSite site{KQT_COMP_CSS, "tstcsamp", "CacheFunc"};
    VymTrcCapture(1);
    for (const FuncFailCase& c : kFuncFails) {
        SCOPED_TRACE(c.Rc);
        VymTrcClear();
        int reports = VymSysErrCount();
        // CssFuncFail needs an open frame, so each row opens its own and closes it again after the
        // call.
        s_Env_Frame f;
        env->EnvKnlFrmPro(&f, KQT_COMP_CSS);
        if (c.ErrActive)
            td->Flags |= KQT_TDF_ERRACTIVE;
        KqtSetToken(Edata().Token1, "why");
        EXPECT_EQ(CssFuncFail(&f, site, c.Rc, "Cache Func Failure", __LINE__), c.Rc);
        // Cleared for each row, so the flag set for the second one does not silence those that
        // follow.
        td->Flags &= ~KQT_TDF_ERRACTIVE;
        env->EnvKnlFrmEpi(&f, KQT_COMP_CSS);
        EXPECT_EQ(Edata().ErrCompId, KQT_COMP_CSS);
        // Holds for the quiet codes too: they skip the trace and the report, not the return code.
        EXPECT_EQ(Edata().RetCode, c.Rc);
        EXPECT_EQ(CountTrace("EXCP", "Error Exit"), c.Traced ? 1 : 0);
        EXPECT_EQ(VymSysErrCount(), reports + (c.Reported ? 1 : 0));
        if (c.Reported) {
            EXPECT_STREQ(VymLastSysErrTitle(), "Cache Func Failure");
        }
    }
}

// ---- table handles ---------------------------------------------------------------------

TEST_F(CssIntTest, HandlesStampedBeforeTwoResetsAreStaleAndStrangeStampsInvalid)
{
    RDB_TblDef early{};
    CssStampHandle(a, &early);
    // Instances start at 5000 and each CSS_ProcessReset adds one, so two resets lead to 5002.
    EXPECT_EQ(early.CacheInstance, 5000);
    EXPECT_EQ(CssHandleStamp(a, &early), CSS_STAMP_CURRENT);
    ASSERT_EQ(CSS_ProcessReset(), 0);
    ASSERT_EQ(CSS_ProcessReset(), 0);
    EXPECT_EQ(a->CacheInstance, 5002);
    EXPECT_EQ(CssHandleStamp(a, &early), CSS_STAMP_STALE);   // to be located again by its names

    // With the cache at 5002, stamps 5000 and 5001 are stale and 5002 is current. Below 5000 or
    // above the current instance, as with 4999 or 5003, a stamp cannot have been issued and is
    // invalid.
    struct {
        int16_t Stamp;
        CssStamp Expected;
    } cases[] = {
        {0, CSS_STAMP_INVALID},    {4999, CSS_STAMP_INVALID}, {5000, CSS_STAMP_STALE},
        {5001, CSS_STAMP_STALE},   {5002, CSS_STAMP_CURRENT}, {5003, CSS_STAMP_INVALID},
        {-5000, CSS_STAMP_INVALID},
    };
    for (const auto& c : cases) {
        RDB_TblDef h{};
        h.CacheInstance = c.Stamp;
        EXPECT_EQ(CssHandleStamp(a, &h), c.Expected) << c.Stamp;
    }
}

// What an operation taking a handle makes of it before anything else.
int16_t HandleOp(RDB_TblDef* pdTbl, bool* stale)
{
    return CssOperation("tstcsamp", "HandleOp", [&](CssOp* op) {
        // A refused handle has already ended the operation inside CssOpCheckHandle, so its code is
        // returned without another exit call.
        if (int16_t rc = CssOpCheckHandle(op, pdTbl, stale))
            return rc;
        return CssOpSuccess(op, __LINE__);
    });
}

TEST_F(CssIntTest, OperationsRefuseInvalidHandlesWith7001)
{
    ASSERT_EQ(CSS_ProcessReset(), 0);
    ASSERT_EQ(CSS_ProcessReset(), 0);
    // Staleness is no error: 5000 answers 0 and only sets the flag, leaving the operation to
    // locate the table again.
    struct {
        int16_t Stamp;
        int16_t Rc;
        bool Stale;
    } cases[] = {{4999, CSSERR_INVALID_HANDLE, false}, {5000, 0, true}, {5002, 0, false},
                 {5003, CSSERR_INVALID_HANDLE, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Stamp);
        RDB_TblDef h{};
        h.CacheInstance = c.Stamp;
        // Starts as the opposite of the expected value, so the check passes only if the operation
        // wrote the flag, even for a refused handle.
        bool stale = !c.Stale;
        EXPECT_EQ(HandleOp(&h, &stale), c.Rc);
        EXPECT_EQ(stale, c.Stale);
        if (c.Rc) {
            EXPECT_EQ(Edata().RetCode, CSSERR_INVALID_HANDLE);
            EXPECT_STREQ(td->pErrMsg, "CSSERR_INVALID_HANDLE");
        }
    }
    bool stale = false;
    EXPECT_EQ(HandleOp(nullptr, &stale), CSSERR_INVALID_HANDLE);
}

// ---- the message table ---------------------------------------------------------------

TEST_F(CssIntTest, TheMessageTableHas63RowsAndEndsWithAnEmptyRow)
{
    int rows = 0;
    // The end is marked by code 0, so a real message must not use that code or the rows after it
    // would be lost.
    while (CSSErrMsg[rows].ErrCode != 0)
        ++rows;
    EXPECT_EQ(rows, 63);
    EXPECT_STREQ(CSSErrMsg[rows].pErrId, "");
    EXPECT_STREQ(CSSErrMsg[rows].pText, "");
    // Table order: the three "not in catalog" codes of user types, rules and
    // defaults come last.
    EXPECT_EQ(CSSErrMsg[0].ErrCode, 6145);
    // The codes fall from 7080 at index 59 to 7027 at index 60, so the table is not sorted and a
    // search must not assume that it is.
    EXPECT_EQ(CSSErrMsg[59].ErrCode, 7080);
    EXPECT_EQ(CSSErrMsg[60].ErrCode, 7027);
    EXPECT_STREQ(CSSErrMsg[62].pText, "Default Not in DBMS Catalog");
    const char* id = nullptr;
    const char* text = nullptr;
    ASSERT_EQ(errgfloc()->ErrGetMsgText(KQT_COMP_CSS, CSSERR_OBJ_NOT_CREATABLE, &id, &text), 0);
    EXPECT_STREQ(id, "CSSERR_OBJ_NOT_CREATABLE");
    EXPECT_STREQ(text, "CheckNameSpace object not found, not creatable");
}

}  // namespace

namespace {

// Driver names by release: retired ones begin "xx"; unassigned ones have no library.
TEST_F(CssIntTest, DriverNamesFollowTheReleaseNumbers)
{
    // The array index is the release number, so an entry put in or taken out would give later
    // releases the wrong library. CssDrvReleaseTest relies on entry 16.
    struct {
        int Ver;
        const char* Name;
    } cases[] = {{0, "xxvCSS20"}, {1, "RXvCSS21"}, {6, "RXvCSSD2"}, {8, "RXvCSSR0"}, {12, "xxvCSSS0"},
                 {16, "RXvCSSO0"}, {26, "RXvCSSM2"}, {28, "RXvCSS24"}, {29, "RXvCSS25"}, {35, "RXvCSSxx"},
                 {36, "RXvCSSR4"}, {47, "RXvCSSxx"}};
    for (const auto& c : cases)
        EXPECT_STREQ(Ctl_DllName[c.Ver], c.Name) << c.Ver;
}

}  // namespace
