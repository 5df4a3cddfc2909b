// The ending of a request: what it closes, in which way, what it hands over
// and what it releases, whatever failed before or during it.
#include "aplfix.h"

namespace {

// The fakes append one entry per close here, in call order, so a test that compares the whole
// vector checks the order of the closes as well as which ones were made.
std::vector<std::string> g_closed;

// Return codes for the faked closes. They are globals because the fakes are lambdas without
// captures, stored as plain function pointers; SetUp resets them to 0.
int16_t g_dmlCloseRc = 0;
int16_t g_xfmCloseRc = 0;

class AplEnd : public AplIntTest {
protected:
    void SetUp() override
    {
        AplIntTest::SetUp();
        xfm = static_cast<XFM_PubFunc*>(VymCompVector(KQT_COMP_XFM));
        // The whole vector is copied since three of its entries are replaced below; for dml one
        // pointer is enough.
        savedXfm = *xfm;
        savedDmlClose = dml->DMLClose;
        g_closed.clear();
        g_dmlCloseRc = g_xfmCloseRc = 0;
        dml->DMLClose = [](DML_HANDLE h) -> int16_t {
            g_closed.push_back("DMLClose:" + std::to_string(h));
            return g_dmlCloseRc;
        };
        xfm->XFMAbort = [](XFM_HANDLE h, s_RDBConnCB* conn) -> int16_t {
            g_closed.push_back("XFMAbort:" + std::to_string(h) + (conn ? ":conn" : ":null"));
            return 0;
        };
        xfm->XFMCloseX = [](XFM_HANDLE h, int16_t how) -> int16_t {
            g_closed.push_back("XFMCloseX:" + std::to_string(h) + ":" + std::to_string(how));
            return 0;
        };
        xfm->XFMClose = [](XFM_HANDLE h) -> int16_t {
            g_closed.push_back("XFMClose:" + std::to_string(h));
            return g_xfmCloseRc;
        };
        Fake("T1", {"ID"});
        r.Add("DB", nullptr, "T1");
        ASSERT_EQ(Phase1(r), 0);
        f.FcA_ThrdBlk = td;
    }
    void TearDown() override
    {
        // The fakes were written into the vectors themselves, so the saved entries go back before
        // the base tear-down runs.
        if (xfm) {
            *xfm = savedXfm;
            dml->DMLClose = savedDmlClose;
        }
        AplIntTest::TearDown();
    }
    // The ending closes the heap and frees the control block.
    int16_t Ending(int16_t R, const char* step)
    {
        int16_t rc = AplEndRequest(&f, td, &r.P, &r.CA, cb, heap, R, step);
        // Cleared because the call released both: a test reads its results from r, td or g_closed
        // afterwards, not from cb.
        heap = 0;
        cb = nullptr;
        return rc;
    }

    XFM_PubFunc* xfm = nullptr;
    XFM_PubFunc savedXfm{};
    decltype(DML_PubFunc::DMLClose) savedDmlClose = nullptr;
    Req r;
    s_Env_Frame f{};
};

// R is the return code handed to the ending, Result the one expected back, and Call the log entry
// expected for the handle in hXFMApply.
struct XfmCase {
    const char* Name;
    int16_t ToBeAborted;
    int16_t ErrCode;
    int16_t Restartable;
    int16_t R;
    int16_t Result;
    const char* Call;
};

class AplEndXfm : public AplEnd, public ::testing::WithParamInterface<XfmCase> {};

TEST_P(AplEndXfm, ClosesTheExtractFileTheRightWay)
{
    const XfmCase& c = GetParam();
    // Three different handle numbers let the log show which handle each call got. Only the close
    // of 7 varies by case; 8 is expected to get a plain XFMClose every time.
    cb->hXFMApply = 7;
    cb->hXFMCR = 8;
    cb->hDML = 5;
    cb->XFMToBeAborted = c.ToBeAborted;
    cb->pAbortTbl = cb->pTableList;
    cb->ErrCode = c.ErrCode;
    cb->ProcessIsRestartable = c.Restartable;
    AplSetTok(cb->ErrTok2, "second");
    EXPECT_EQ(Ending(c.R, "Execute"), c.Result);
    std::vector<std::string> want = {"DMLClose:5", c.Call, "XFMClose:8"};
    EXPECT_EQ(g_closed, want);
    EXPECT_EQ(r.CA.ErrMsgNum, c.ErrCode);
    if (c.ErrCode) {
        EXPECT_STREQ(r.CA.ErrTok2, "second");
        EXPECT_EQ(r.P.ProcessIsRestartable, c.Restartable);
    }
}

// The two stopped cases differ only in Restartable: with 1, handle 7 is closed by XFMCloseX with
// 2, with 0 by XFMClose. Both turn 17000 into 16500.
INSTANTIATE_TEST_SUITE_P(
    Ways, AplEndXfm,
    ::testing::Values(XfmCase{"aborted", 1, 16502, 1, 17000, 16500, "XFMAbort:7:conn"},
                      XfmCase{"stopped_after_a_commit", 0, 16502, 1, 17000, 16500, "XFMCloseX:7:2"},
                      XfmCase{"stopped_before_any_commit", 0, 16502, 0, 17000, 16500, "XFMClose:7"},
                      XfmCase{"done", 0, 0, 1, 0, 0, "XFMClose:7"}),
    [](const ::testing::TestParamInfo<XfmCase>& i) { return std::string(i.param.Name); });

TEST_F(AplEnd, ADmlCloseFailureAfterSuccessIsTracedNotReturned)
{
    cb->hDML = 5;
    g_dmlCloseRc = 7500;
    VymTrcCapture(1);
    EXPECT_EQ(Ending(0, "RtnResults"), 0);
    VymTrcCapture(0);
    bool traced = false;
    for (int i = 0; i < VymTrcCount(); ++i) {
        VymTrcRec rec{};
        VymTrcGet(i, &rec);
        traced = traced || (std::string(rec.Kind) == "EXCP" &&
                            std::string(rec.Text) == "DMLClose failed rc=7500 after a successful request");
    }
    EXPECT_TRUE(traced);
}

TEST_F(AplEnd, ADmlCloseFailureAfterAnotherFailureFailsTheRequest)
{
    cb->hDML = 5;
    cb->hXFMApply = 7;
    g_dmlCloseRc = 7500;
    cb->ErrCode = APLERR_DBERR;
    // Unlike the stopped cases above, which return 16500, the failing DMLClose makes the result
    // KQT_FAILED.
    EXPECT_EQ(Ending(APL_STOP, "Execute"), KQT_FAILED);
    EXPECT_STREQ(td->pErrMsg, "DML_Close");
    // the rest is released all the same
    EXPECT_EQ(g_closed.back(), "XFMClose:7");
}

TEST_F(AplEnd, AFailedCloseAfterSuccessReleasesWhatWouldHaveBeenHandedOver)
{
    // The request begun by SetUp is ended first, because BuildProcessOrder has to be set before
    // Phase1 runs.
    End(&r);
    r.P.BuildProcessOrder = 1;
    ASSERT_EQ(Phase1(r), 0);
    // Without this check the zero expected at the end would prove nothing, as there might have
    // been no memory to release.
    ASSERT_NE(r.P.hRDBMemProcOrder, 0u);
    cb->hXFMApply = 7;
    g_xfmCloseRc = 11387;
    EXPECT_EQ(Ending(0, "RtnResults"), KQT_FAILED);
    EXPECT_STREQ(td->pErrMsg, "XFM_Close");
    EXPECT_EQ(r.P.pProcessOrder, nullptr);
    EXPECT_EQ(r.P.hRDBMemProcOrder, 0u);
}

TEST_F(AplEnd, AFailedLobBufferRunsTheWholeEnding)
{
    cb->MaxLobCount = 3;
    cb->hXFMApply = 7;
    // The second call fails, so of the three buffers wanted only the first is obtained. It must
    // already hang off cb, or the ending could not find it to release it.
    VymFaultSet("EnvGetVStg", 2);
    EXPECT_EQ(AplAllocLobBuffers(&f, cb), KQT_FAILED);
    EXPECT_STREQ(td->pErrMsg, "EnvVstgGetRegion");
    ASSERT_NE(cb->pTmpLOBBuffers, nullptr);
    EXPECT_EQ(Ending(KQT_FAILED, "EnvVstgGetRegion"), KQT_FAILED);
    EXPECT_EQ(g_closed, std::vector<std::string>{"XFMClose:7"}) << "the extract file is not left in use";
    // the fixture's tear-down finds the first region given back
}

TEST_F(AplEnd, LobBuffersOnePerColumn)
{
    cb->MaxLobCount = 2;
    ASSERT_EQ(AplAllocLobBuffers(&f, cb), 0);
    ASSERT_NE(cb->pTmpLOBBuffers, nullptr);
    ASSERT_NE(cb->pTmpLOBBuffers->pNext, nullptr);
    // Two columns give a chain of exactly two buffers, each linked by pNext and the last ending in
    // null.
    EXPECT_EQ(cb->pTmpLOBBuffers->pNext->pNext, nullptr);
    EXPECT_EQ(cb->pTmpLOBBuffers->BufferLen, 262144);
    EXPECT_EQ(Ending(0, "RtnResults"), 0);
}

}  // namespace
