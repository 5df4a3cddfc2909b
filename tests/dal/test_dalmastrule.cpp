// The mastering machinery called directly: the rule table and the waits for
// a mastering thread (time limit, abort byte, the thread left running).
#include "osiofix.h"

#include <atomic>

namespace {

using MastRuleTest = OsioTest;

// The rule set of every pair of device classes (Target[0]'s the row,
// Target[1]'s the column, 0 without a second target); classes 0 (no device)
// and 6 (read-only CD) have none, which the open refuses with 9411.
TEST_F(MastRuleTest, RuleTableByDeviceClasses)
{
    const char* rows[7] = {"-------", "ABBCDB-", "AEFGHE-", "IJKLMN-", "OPQRSP-", "ABBTDB-", "-------"};
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 7; ++c) {
            int set = OSIO_RuleSetName(r, c);
            EXPECT_EQ(set ? static_cast<char>(set) : '-', rows[r][c]) << r << "," << c;
        }
    EXPECT_EQ(OSIO_RuleSetName(7, 0), 0);
    EXPECT_EQ(OSIO_RuleSetName(1, -1), 0);
}

// A wait gives up after its time limit (9474) and on the abort byte (9465),
// ending with 10000 while the thread runs on; a later wait, or the join of
// the close, collects the thread.
TEST_F(MastRuleTest, WaitsGiveUpOnTheLimitAndTheAbortByteWhileTheThreadRunsOn)
{
    OSIO_SetMasteringPollStep(5);
    OSIO_MCB& m = obj.Mcb[0];
    std::atomic<bool> release{false};
    auto* th = new OSIO_MastThread;
    m.hThread = th;
    m.hr = 0;
    th->Thread = std::thread([th, &release] {
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::lock_guard<std::mutex> lk(th->Mu);
        th->Ended = true;
        th->Cv.notify_all();
    });
    EXPECT_EQ(OSIO_WaitMastering(&obj, td, &m, 30), static_cast<uint32_t>(OSIOERR_OSIO_ERR));
    EXPECT_EQ(Last().rcSummary, 9474);
    EXPECT_EQ(std::string(Last().Message).rfind("Mastering timeout expired", 0), 0u);
    EXPECT_EQ(m.hThread, th);
    DalClearOSIOError();
    uint8_t abortByte = 1;
    obj.pAbortFlag = &abortByte;
    EXPECT_EQ(OSIO_WaitMastering(&obj, td, &m, 0xFFFFFFFFu), static_cast<uint32_t>(OSIOERR_OSIO_ERR));
    EXPECT_EQ(Last().rcSummary, 9465);
    EXPECT_EQ(m.hThread, th);
    release = true;
    OSIO_JoinMastering(&obj);
    EXPECT_EQ(m.hThread, nullptr);
    obj.pAbortFlag = nullptr;
    OSIO_SetMasteringPollStep(0);
}

// A thread that ended with an error: the wait records it again on the
// caller's thread and returns the thread's result.
TEST_F(MastRuleTest, TheThreadsErrorIsRecordedAgainOnTheWaitingThread)
{
    OSIO_MCB& m = obj.Mcb[1];
    auto* th = new OSIO_MastThread;
    m.hThread = th;
    m.hr = OSIO_RC_RECORDED;
    m.rc = static_cast<int16_t>(OSIO_RC_RECORDED & 0xFFFF);
    m.Error.rcSubComp = OSIOERR_SUBCOMP_OSIO;
    m.Error.rcSummary = m.Error.rc = 9445;
    std::snprintf(m.Error.Message, sizeof m.Error.Message, "%s", "Space allocation on volume V (needed 1 - available 0)");
    th->Thread = std::thread([th] {
        std::lock_guard<std::mutex> lk(th->Mu);
        th->Ended = true;
        th->Cv.notify_all();
    });
    EXPECT_EQ(OSIO_WaitMastering(&obj, td, &m, 0xFFFFFFFFu), OSIO_RC_RECORDED);
    EXPECT_EQ(Last().rcSummary, 9445);
    EXPECT_STREQ(Last().Message, "Space allocation on volume V (needed 1 - available 0)");
    EXPECT_EQ(m.hThread, nullptr);
}

}  // namespace
