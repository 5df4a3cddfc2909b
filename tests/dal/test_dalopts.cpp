// Temporary directory and files, the find retry options, the callback
// table, and the DAL gate held across nested calls and against other threads.
#include "dalfix.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>

// Adds to the DalTest fixture a way to read the temporary directory back through the public entry
// point, so the tests see what a caller would get and not a field of the descriptor.
class DalOptsTest : public DalTest {
protected:
    // Uses EXPECT because a gtest ASSERT cannot be used in a function that returns a value. The
    // zeroed buffer makes a failed call that writes nothing come back as an empty string.
    std::string TempPath()
    {
        char out[DAL_FILENAME_MAX] = {};
        EXPECT_EQ(dal->pDalGetTempPath(out), 0);
        return out;
    }
};

TEST_F(DalOptsTest, TemporaryDirectoryUpTo256Characters)
{
    // One name on each side of the limit, built from different letters so that a wrongly stored
    // name cannot pass for the accepted one.
    std::string ok(256, 'd'), tooLong(257, 'e');
    ASSERT_EQ(dal->pDalSetTempDirName("first"), 0);
    EXPECT_EQ(TempPath(), "first");   // as given: no separator added
    ASSERT_EQ(dal->pDalSetTempDirName(ok.c_str()), 0);
    EXPECT_EQ(TempPath(), ok);
    EXPECT_EQ(dal->pDalSetTempDirName(tooLong.c_str()), KQT_FAILED);
    EXPECT_STREQ(Edata().Token1, "Directory Name for Temp Files is too long");
    // A refused name leaves the earlier directory in force.
    EXPECT_EQ(TempPath(), ok);
    ASSERT_EQ(dal->pDalSetTempDirName((dir_ + "/").c_str()), 0);
    EXPECT_EQ(TempPath(), dir_ + "/");
}

TEST_F(DalOptsTest, SystemTemporaryDirectoryWithItsSeparator)
{
    const char* saved = std::getenv("TMPDIR");
    // The text is copied because the setenv and unsetenv calls below may invalidate the pointer
    // getenv returned. After that, saved serves only as a null test.
    std::string keep = saved ? saved : "";
    setenv("TMPDIR", dir_.c_str(), 1);
    EXPECT_EQ(TempPath(), dir_ + "/");
    unsetenv("TMPDIR");
    EXPECT_EQ(TempPath(), "/tmp/");
    // The value is 301 characters long, too much for the caller's buffer, and is reported as
    // ENAMETOOLONG instead of being cut short.
    setenv("TMPDIR", ("/" + std::string(300, 't')).c_str(), 1);
    char out[DAL_FILENAME_MAX];
    EXPECT_EQ(dal->pDalGetTempPath(out), DALERR_GETTEMPPATH_FAILED);
    EXPECT_EQ(Edata().OpsCode, ENAMETOOLONG);
    EXPECT_STREQ(Edata().Token1, "GetTempPath failed in DAL_GetTempPath");
    // Building a file name needs the directory first, so the path's own failure code comes
    // through, not DALERR_GETTEMPFILENAME_FAILED.
    EXPECT_EQ(dal->pDalGetTempFileName(out), DALERR_GETTEMPPATH_FAILED);
    // The environment belongs to the whole process, so later tests would see the 301-character
    // value if it were not put back. An unset variable has to be unset again, not set to an empty
    // string.
    if (saved)
        setenv("TMPDIR", keep.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

TEST_F(DalOptsTest, TemporaryFileNamesAreUniqueEmptyAndPrivate)
{
    ASSERT_EQ(dal->pDalSetTempDirName(dir_.c_str()), 0);   // without its separator
    char a[DAL_FILENAME_MAX], b[DAL_FILENAME_MAX];
    ASSERT_EQ(dal->pDalGetTempFileName(a), 0);
    ASSERT_EQ(dal->pDalGetTempFileName(b), 0);
    EXPECT_STRNE(a, b);
    for (const char* f : {a, b}) {
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test. The slash in the prefix shows that the separator is supplied when the
        // directory was set without one.
        EXPECT_EQ(std::string(f).rfind(dir_ + "/KQT", 0), 0u) << f;
        struct stat st;
        ASSERT_EQ(stat(f, &st), 0);
        EXPECT_EQ(st.st_size, 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    // Setting a directory that does not exist succeeds. The mistake shows up only when a file has
    // to be created there, as ENOENT.
    ASSERT_EQ(dal->pDalSetTempDirName((dir_ + "/missing").c_str()), 0);
    EXPECT_EQ(dal->pDalGetTempFileName(a), DALERR_GETTEMPFILENAME_FAILED);
    EXPECT_EQ(Edata().OpsCode, ENOENT);
    EXPECT_STREQ(Edata().Token1, "GetTempFilenameFailed in DAL_AllocNew");
    // A directory so long that no name fits the 260-byte buffer.
    ASSERT_EQ(dal->pDalSetTempDirName(("/" + std::string(255, 'x')).c_str()), 0);
    EXPECT_EQ(dal->pDalGetTempFileName(a), DALERR_GETTEMPFILENAME_FAILED);
    EXPECT_EQ(Edata().OpsCode, ENAMETOOLONG);
}

TEST_F(DalOptsTest, OptionsAreReadAsAtoiReadsThem)
{
    struct Case {
        const char* text;
        int32_t value;
    } cases[] = {
        {"3", 3}, {"  42abc", 42}, {"abc", 0}, {"", 0}, {"-5", -5}, {"+7", 7}, {"99999999999", INT32_MAX},
        {nullptr, 0},
    };
    // Option 1 lands in FindRetries and option 2 in FindRetryWait. "  42abc" gives 42 because
    // leading blanks are skipped and reading stops at the first letter; 99999999999 is held at
    // INT32_MAX, and a null text counts as 0.
    for (const Case& c : cases) {
        ASSERT_EQ(dal->pDalSetOption(1, c.text), 0);
        ASSERT_EQ(dal->pDalSetOption(2, c.text), 0);
        EXPECT_EQ(Desc()->FindRetries, c.value) << (c.text ? c.text : "(null)");
        EXPECT_EQ(Desc()->FindRetryWait, c.value);
    }
    ASSERT_EQ(dal->pDalSetOption(1, "4"), 0);
    for (int32_t bad : {0, 3, -1}) {
        EXPECT_EQ(dal->pDalSetOption(bad, "9"), KQT_FAILED) << bad;
        EXPECT_EQ(Edata().RetCode, KQT_FAILED);
    }
    // The refused options carried "9", so a 4 here shows that none of them reached the field. The
    // gate depth below shows that the failing calls let the gate go as well.
    EXPECT_EQ(Desc()->FindRetries, 4);
    EXPECT_EQ(ThreadBlock()->GateDepth, 0);
}

TEST_F(DalOptsTest, FilesOnRemovableDevicesAreLookedForAgain)
{
    FakeRsm rsm;
    rsm.Install();
    std::string missing = dir_ + "/absent";
    // Attempts are the first look plus the retries, so '7' with "3" gives 4. Classes '1' and 'B'
    // get a single look whatever the count, and a count of 0 or -2 adds none.
    struct Case {
        int16_t active;
        char deviceClass;
        const char* retries;
        int attempts;
    } cases[] = {
        {0, '7', "3", 4}, {0, 'A', "2", 3}, {0, '4', "1", 2}, {0, '1', "3", 1}, {0, 'B', "3", 1},
        {0, '7', "0", 1}, {0, '7', "-2", 1}, {1, '7', "3", 1},   // not active: no device class asked
    };
    ASSERT_EQ(dal->pDalSetOption(2, "0"), 0);
    VymTrcCapture(1);
    for (const Case& c : cases) {
        rsm.Active = c.active;
        rsm.DeviceClass = c.deviceClass;
        // The fake is shared by the cases, so its counter must start again for the per-case check
        // below.
        rsm.ClassCalls = 0;
        ASSERT_EQ(dal->pDalSetOption(1, c.retries), 0);
        VymTrcClear();
        DalAllocMsg msg{};
        EXPECT_EQ(AllocExisting("RETRY", missing, &msg), DALERR_DS_NOTFOUND);
        EXPECT_EQ(msg.Reason, DAL_REASON_NOT_FOUND);
        // Each failed look leaves one trace line, which makes the number of lines the number of
        // attempts.
        EXPECT_EQ(CountTraces("EXCP", "FindFirstFile for " + missing + " failed with Win32 code 2"), c.attempts)
            << c.deviceClass << " " << c.retries;
        // An active value of 0 means the service is there. The class is then asked for once,
        // however many looks follow.
        EXPECT_EQ(rsm.ClassCalls, c.active == 0 ? 1 : 0);
        EXPECT_EQ(Edata().AuxCode, KQT_FAILED);   // the finder's failure, moved down
    }
}

TEST_F(DalOptsTest, CallbackTables)
{
    // Makes distinct addresses that serve only for comparison; there is no function behind them to
    // call.
    auto fn = [](int i) { return reinterpret_cast<DalCallbackFn>(static_cast<uintptr_t>(0x1000 + i)); };
    DalCallbackVecEx full{};
    full.Size = 12345;
    for (int i = 0; i < DAL_BASIC_CALLBACKS; ++i)
        full.Basic.Slot[i] = fn(i);
    for (int i = 0; i < DAL_CALLBACKS - DAL_BASIC_CALLBACKS; ++i)
        full.More[i] = fn(DAL_BASIC_CALLBACKS + i);
    ASSERT_EQ(dal->pDalSetCallbacksEx(&full), 0);
    DalCallbackVecEx* t = dal->pDalGetCallbacksEx();
    // The table is handed out by address, not as a copy, so t also shows what the next setter
    // writes.
    ASSERT_EQ(t, &Desc()->Callbacks);
    EXPECT_EQ(std::memcmp(t, &full, sizeof full), 0);   // the size too, as given

    DalCallbackVec basic{};
    // Numbering from 100 keeps these entries different from the ones already stored, so a slot
    // left over from the first table would be noticed.
    for (int i = 0; i < DAL_BASIC_CALLBACKS; ++i)
        basic.Slot[i] = fn(100 + i);
    ASSERT_EQ(dal->pDalSetCallbacks(&basic), 0);
    // The basic setter fills in the real size itself, replacing 12345, and clears the slots beyond
    // the basic ones.
    EXPECT_EQ(t->Size, sizeof(DalCallbackVecEx));
    for (int i = 0; i < DAL_BASIC_CALLBACKS; ++i)
        EXPECT_EQ(t->Basic.Slot[i], fn(100 + i));
    for (DalCallbackFn more : t->More)
        EXPECT_EQ(more, nullptr);
    EXPECT_EQ(dal->pDalGetCallbacks(), &t->Basic);
    EXPECT_EQ(dal->pDalSetCallbacks(nullptr), KQT_FAILED);
}

// A gated entry point called while the thread holds the gate only counts;
// another thread waits for the gate until the holder lets it go.
TEST_F(DalOptsTest, TwoThreadsNestingTheGate)
{
    std::string f = MakeFile("gate", 1);
    // This allocation has to come before the fake service and its hook are installed, or its own
    // file lookup could run the hook too early.
    ASSERT_EQ(AllocExisting("NESTED", f), 0);
    FakeRsm rsm;
    rsm.Install();
    std::atomic<bool> otherStarted{false}, otherDone{false};
    int16_t otherRc = -99;
    int depthInside = -1, depthAfterNested = -1;
    int16_t nestedRc = -99;
    // Declared outside the hook because the thread outlives it: it can finish only after the hook
    // has returned and the gate is free.
    std::thread other;
    // Runs in the middle of pDalAllocExisting, while this thread holds the gate at depth 1.
    rsm.OnDeviceClass = [&] {
        depthInside = ThreadBlock()->GateDepth;
        nestedRc = dal->pDalFind("NESTED");   // same thread, gate held
        depthAfterNested = ThreadBlock()->GateDepth;
        other = std::thread([&] {
            ENV_ThrdDesc* td = nullptr;
            ASSERT_EQ(env->EnvInitThrd(&td, 0), 0);
            // Raised just before the call that should block, so that the pause below begins once
            // the other thread is about to ask for the gate.
            otherStarted = true;
            otherRc = dal->pDalFind("NESTED");
            otherDone = true;
            EXPECT_EQ(static_cast<DalThrdBlk*>(td->pDalTb)->GateDepth, 0);
            env->EnvTermThrd(td);
        });
        ASSERT_TRUE(WaitFor([&] { return otherStarted.load(); }));
        // Gives the other thread time to get through if the gate did not stop it.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_FALSE(otherDone.load()) << "the other thread passed a held gate";
    };
    DalExistParm p = Existing(0, "NESTED", "");
    DalAllocMsg msg{};
    EXPECT_EQ(dal->pDalAllocExisting(&p, &msg), 0);   // its file lookup asks for the device class
    ASSERT_TRUE(WaitFor([&] { return otherDone.load(); }));
    // The join also orders the other thread's plain write to otherRc before the read below.
    other.join();
    EXPECT_EQ(depthInside, 1);
    EXPECT_EQ(nestedRc, 0);
    EXPECT_EQ(depthAfterNested, 1);
    EXPECT_EQ(otherRc, 0);
    EXPECT_EQ(ThreadBlock()->GateDepth, 0);
}
