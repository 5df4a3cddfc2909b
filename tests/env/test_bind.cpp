// Binding, life cycle and the common frame of a component library.
#include "envfix.h"
#include "kqterr.h"
#include "tstcomp.h"

#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

// The first argument is the table that holds the component vectors and the last is the action,
// where 1 binds.
typedef void (*BindFunc)(void***, void***, void*, uint32_t, int16_t);

// The vector can be fetched before the component starts and after it stops; what changes is
// whether its entries are filled.
TST_PubFunc* TstVec()
{
    return static_cast<TST_PubFunc*>(VymCompVector(TST_COMP));
}

// The entries a bound test component fills, in vector order.
void* const* Entries(TST_PubFunc* v)
{
    // Treats the function pointers from pTstProcessInit onwards as an array, which holds as long
    // as they stay adjacent members of the vector.
    return reinterpret_cast<void* const*>(&v->pTstProcessInit);
}
// Must grow with TST_PubFunc, or a new entry goes unchecked in AllEntries.
constexpr int kTstEntries = 7;

// Asks for all entries in the same state. A half-filled vector answers false for both values of
// `filled`, so checking for false would not prove that it is empty.
bool AllEntries(TST_PubFunc* v, bool filled)
{
    for (int i = 0; i < kTstEntries; ++i)
        if ((Entries(v)[i] != nullptr) != filled)
            return false;
    return true;
}

// Takes the count first and then copies that many records, so the component should not be tracing
// meanwhile.
std::vector<VymTrcRec> Captured()
{
    std::vector<VymTrcRec> out(VymTrcCount());
    for (size_t i = 0; i < out.size(); ++i)
        VymTrcGet(static_cast<int>(i), &out[i]);
    return out;
}

}  // namespace

class BindTest : public EnvTest {};

TEST_F(BindTest, LifeCycleOnTwoThreadsLeavesNothingBehind)
{
    // Copied before the start, to show after the stop that binding and unbinding touch the entries
    // but leave the header as it was.
    FRM_FootPrint header = TstVec()->Header;
    // The running environment holds objects of its own, so the counts are compared with this
    // starting point and not with 0.
    VymLeaks before{};
    VymLeakCounts(&before);
    ASSERT_EQ(VymCompStart(TST_COMP, "RXvTST00"), 0) << VymLastError();
    TST_PubFunc* v = TstVec();
    EXPECT_TRUE(AllEntries(v, true));
    void* anchor = nullptr;
    ASSERT_EQ(env->EnvGetCompDB(0, TST_COMP, &anchor), 0);
    EXPECT_NE(anchor, nullptr);

    int32_t out = 0;
    EXPECT_EQ(v->pTstEcho(42, &out), 0);
    EXPECT_EQ(out, 42);
    // KqtThrdSlot gives the address of the thread's slot for the component; what the slot holds is
    // the thread block. The single echo above makes its count 1.
    auto* mine = static_cast<TST_ThrdBlk*>(*KqtThrdSlot(env->EnvGetTLS(), TST_COMP));
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->Calls, 1);

    // A second thread gets its own thread block through EnvInitThrd.
    std::thread worker([&] {
        ENV_ThrdDesc* td = nullptr;
        ASSERT_EQ(env->EnvInitThrd(&td, 0), 0);
        auto* blk = static_cast<TST_ThrdBlk*>(*KqtThrdSlot(td, TST_COMP));
        ASSERT_NE(blk, nullptr);
        EXPECT_NE(blk, mine);
        int32_t o = 0;
        EXPECT_EQ(v->pTstEcho(7, &o), 0);
        // The worker's call is counted in its own block, and the main thread's count is still 1
        // after the join. A shared block would show 2.
        EXPECT_EQ(blk->Calls, 1);
        EXPECT_EQ(env->EnvTermThrd(td), 0);
        EXPECT_EQ(env->EnvGetTLS(), nullptr);
    });
    // The worker has to be finished before the component stops, because it calls through the
    // vector.
    worker.join();
    EXPECT_EQ(mine->Calls, 1);

    ASSERT_EQ(VymCompStop(TST_COMP), 0);
    EXPECT_TRUE(AllEntries(v, false));
    EXPECT_EQ(std::memcmp(&v->Header, &header, sizeof header), 0);
    // Asking for the anchor of a stopped component still succeeds, but the answer is null. The
    // variable held the old anchor, so the null was written by this call.
    EXPECT_EQ(env->EnvGetCompDB(0, TST_COMP, &anchor), 0);
    EXPECT_EQ(anchor, nullptr);
    // Back to what the environment's own services hold.
    VymLeaks l{};
    VymLeakCounts(&l);
    EXPECT_EQ(l.Blocks, before.Blocks);
    EXPECT_EQ(l.Heaps, before.Heaps);
    EXPECT_EQ(l.Filters, before.Filters);
    EXPECT_EQ(l.Gates, before.Gates);
    EXPECT_EQ(l.Libraries, before.Libraries);
}

TEST_F(BindTest, AnyActionOtherThanOneUnbindsAndRebindingIsHarmless)
{
    // Opens the library directly and calls its export by hand. No component is started, so the
    // test sees nothing but the filling and clearing of the vector.
    void* h = dlopen((std::string(VymLibDir()) + "/rx0tst00.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(h, nullptr) << dlerror();
    auto bind = reinterpret_cast<BindFunc>(dlsym(h, "ENV_FWV_V00M00_GFunc"));
    ASSERT_NE(bind, nullptr);
    TST_PubFunc* v = TstVec();
    for (int16_t action : {0, 2, 5, -1}) {
        bind(VymTableA(), nullptr, nullptr, 0, 1);
        // Binding a second time must leave the vector filled, and one unbind must then clear it:
        // bindings are not counted.
        bind(VymTableA(), nullptr, nullptr, 0, 1);
        EXPECT_TRUE(AllEntries(v, true));
        bind(VymTableA(), nullptr, nullptr, 0, action);
        EXPECT_TRUE(AllEntries(v, false)) << "action " << action;
        bind(VymTableA(), nullptr, nullptr, 0, action);   // already unbound
        EXPECT_TRUE(AllEntries(v, false));
    }
    // Closed after the last unbind, since a filled vector would otherwise point into unloaded
    // code.
    dlclose(h);
}

TEST_F(BindTest, ProcessInitFailureUnloadsTheLibrary)
{
    // Makes the first EnvCreGate call fail, so the start breaks off after the library was bound.
    // The vector must be empty again, and the leak check in TearDown expects a library count of 0.
    VymFaultSet("EnvCreGate", 1);
    EXPECT_NE(VymCompStart(TST_COMP, "RXvTST00"), 0);
    EXPECT_TRUE(AllEntries(TstVec(), false));
}

TEST_F(BindTest, LoaderNameRuleAndFailures)
{
    char path[512];
    ASSERT_EQ(VymMapLibName("RXvCSS21", path, sizeof path), 0);
    // The rule turns the name to lower case, puts 0 in place of the v and adds the ending:
    // RXvCSS21 becomes rx0css21.so in the library folder.
    EXPECT_EQ(std::string(path), std::string(VymLibDir()) + "/rx0css21.so");
    struct Case {
        const char* name;
        int16_t rc;
    } cases[] = {
        {"RXvNONE0", ENVERR_LIB_NOT_FOUND},   // no such file
        {"RXvNOX00", ENVERR_NO_EXPORT},       // a library without the export
        {"../etc", ENVERR_BAD_PARM},          // not a component name
        {"RXvCSS210", ENVERR_BAD_PARM},       // longer than 8 characters
        {"", ENVERR_BAD_PARM},
        {nullptr, ENVERR_BAD_PARM},
    };
    for (const Case& c : cases)
        EXPECT_EQ(env->EnvLoadSpgm(TST_COMP, 0, c.name), c.rc) << (c.name ? c.name : "(null)");
    // This name was never loaded in this test, so there is no load to undo.
    EXPECT_EQ(env->EnvUnloadSpgm(TST_COMP, 0, "RXvTST00"), ENVERR_NOT_FOUND);
}

// SetUp calls WriteRegistry after home_ is set and before the environment starts, so the map is in
// place when the configuration is read. The entries give a file name without folder or ending.
class NameMapTest : public EnvTest {
    void WriteRegistry() override
    {
        FILE* f = std::fopen((home_ + "/registry.ini").c_str(), "w");
        std::fputs("[LIBRARIES]\nRXvALT00 = rx0tst00\nRXvBAD00 = ../rx0tst00\n", f);
        std::fclose(f);
    }
};

TEST_F(NameMapTest, ConfiguredNameMapOverridesTheRule)
{
    // By the rule this name would lead to rx0alt00.so; the map sends it to the test component's
    // library instead.
    ASSERT_EQ(env->EnvLoadSpgm(TST_COMP, 0, "RXvALT00"), 0);
    EXPECT_TRUE(AllEntries(TstVec(), true));
    // One load per name: the second load only counts.
    ASSERT_EQ(env->EnvLoadSpgm(TST_COMP, 0, "rxvalt00"), 0);
    // Names are compared without regard to case, so the two loads share one count. This unload
    // takes it from 2 to 1 and the entries stay; the next one reaches 0 and clears them.
    EXPECT_EQ(env->EnvUnloadSpgm(TST_COMP, 0, "RXvALT00"), 0);
    EXPECT_TRUE(AllEntries(TstVec(), true));
    EXPECT_EQ(env->EnvUnloadSpgm(TST_COMP, 0, "RXvALT00"), 0);
    EXPECT_TRUE(AllEntries(TstVec(), false));
    // A mapped file name must stay inside the library folder.
    EXPECT_EQ(env->EnvLoadSpgm(TST_COMP, 0, "RXvBAD00"), ENVERR_BAD_PARM);
}

// Each test starts with the component running and trace records being captured. The component is
// not stopped here: the base TearDown relies on VymEnvStop to take it down before the leaks are
// counted.
class FrameTest : public EnvTest {
protected:
    void SetUp() override
    {
        EnvTest::SetUp();
        ASSERT_EQ(VymCompStart(TST_COMP, "RXvTST00"), 0) << VymLastError();
        VymTrcCapture(1);
    }
    void TearDown() override
    {
        VymTrcCapture(0);
        VymTrcClear();
        EnvTest::TearDown();
    }
    ERR_ExtErr& Edata() { return env->EnvGetTLS()->Edata; }
};

TEST_F(FrameTest, EntryAndExitTracesFollowTheMask)
{
    int32_t out;
    VymSetTraceMask(TST_COMP, 0);
    ASSERT_EQ(TstVec()->pTstEcho(5, &out), 0);
    EXPECT_EQ(VymTrcCount(), 0);

    // The mask is made of bits: 2 turns on exit records, as the bubble test uses it, and 3 adds
    // the entry records.
    VymSetTraceMask(TST_COMP, 3);
    ASSERT_EQ(TstVec()->pTstEcho(5, &out), 0);
    auto recs = Captured();
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_STREQ(recs[0].Kind, "STDE");
    EXPECT_STREQ(recs[0].Text, "value=5");
    EXPECT_STREQ(recs[0].Module, "tstcdynm");
    EXPECT_STREQ(recs[0].Func, "TstEcho");
    EXPECT_STREQ(recs[1].Kind, "STDX");
    // The expected text is built from the record's own line number, so moving code in the
    // component does not break the test. The same is done for the error and bubble texts below.
    EXPECT_EQ(std::string(recs[1].Text), "rc=KQT_SUCCESS, Line=" + std::to_string(recs[1].Line));
    // Frames are popped: nothing is left on the thread.
    EXPECT_EQ(env->EnvGetTLS()->pFrame, nullptr);
}

TEST_F(FrameTest, ReturnErrorNamesTheParameter)
{
    VymSetTraceMask(TST_COMP, 0);
    EXPECT_EQ(TstVec()->pTstEcho(1, nullptr), 30001);
    EXPECT_EQ(Edata().ErrCompId, TST_COMP);
    EXPECT_EQ(Edata().RetCode, 30001);
    EXPECT_EQ(Edata().ExtCode, 30001);
    EXPECT_STREQ(Edata().Token1, "out");
    EXPECT_STREQ(env->EnvGetTLS()->pErrMsg, "TSTERR_TEST");
    // The error record appears although the mask is 0, so it does not depend on entry or exit
    // tracing.
    auto recs = Captured();
    ASSERT_GE(recs.size(), 1u);
    EXPECT_STREQ(recs[0].Kind, "EXCP");
    EXPECT_EQ(std::string(recs[0].Text), "Return Error at line=" + std::to_string(recs[0].Line));
}

TEST_F(FrameTest, BubbledFailuresAreTracedByCode)
{
    struct Case {
        int16_t code;
        uint32_t mask;
        const char* kind;   // null: nothing traced
    } cases[] = {
        {-1, 0, "EXCP"},      // -1 and 7500 always
        {7500, 0, "EXCP"},
        {7011, 0, nullptr},   // others only with exit tracing
        {7011, 2, "STDX"},
    };
    for (const Case& c : cases) {
        // Drops the records of the previous case, since Captured() returns all that are held and
        // recs[0] must belong to this one.
        VymTrcClear();
        VymSetTraceMask(TST_COMP, c.mask);
        EXPECT_EQ(TstVec()->pTstFail(c.code), c.code);
        // The code reaches the error area and ErrRC in each case, even when no record is written
        // for it.
        EXPECT_EQ(Edata().RetCode, c.code);
        EXPECT_EQ(env->EnvGetTLS()->ErrRC, c.code);
        auto recs = Captured();
        if (!c.kind) {
            EXPECT_TRUE(recs.empty()) << c.code;
            continue;
        }
        ASSERT_GE(recs.size(), 1u) << c.code;
        EXPECT_STREQ(recs[0].Kind, c.kind);
        EXPECT_EQ(std::string(recs[0].Text),
                  "Bubble RC from TstCallee at Line=" + std::to_string(recs[0].Line));
    }
}

TEST_F(FrameTest, ExceptionInGuardedBodyAnswersMinusOne)
{
    int before = VymRetryCount();
    EXPECT_EQ(TstVec()->pTstThrow(), -1);
    EXPECT_EQ(VymRetryCount(), before + 1);
    EXPECT_EQ(Edata().RetCode, -1);
    // The exception left the body without a normal return, yet the frame is off the thread's
    // chain. A frame left there would point into a stack area no longer in use.
    EXPECT_EQ(env->EnvGetTLS()->pFrame, nullptr);
}

// ---- the error area ----------------------------------------------------------

static ERR_ExtErr Filled()
{
    // Each field gets a different value, so after a shift it is clear which one moved where.
    ERR_ExtErr e{};
    e.IntCode = 1;
    e.ExtCode = 2;
    e.AuxCode = 3;
    e.AncCode = 4;
    std::strcpy(e.Token1, "t1");
    std::strcpy(e.Token2, "t2");
    std::strcpy(e.Token3, "t3");
    std::strcpy(e.Token4, "t4");
    return e;
}

// The new code and text go into ExtCode and Token1, and older values move down by as many levels
// as asked. Codes pass from ExtCode 2 to AuxCode, AuxCode 3 to AncCode and AncCode 4 to IntCode.
// At depth 1 only the 2 moves, so the 3 is lost and the 4 stays; at depth 3 the 1 is lost. The
// tokens shift likewise: depth 2 drops t3 and keeps t4.
TEST(ErrArea, ShiftByOneTwoAndThreeLevels)
{
    struct Case {
        int depth;
        int32_t intc, aux, anc;
        const char *t2, *t3, *t4;
    } cases[] = {
        {1, 1, 2, 4, "t1", "t3", "t4"},
        {2, 1, 2, 3, "t1", "t2", "t4"},
        {3, 4, 2, 3, "t1", "t2", "t3"},
    };
    for (const Case& c : cases) {
        ERR_ExtErr e = Filled();
        KqtErrPush(&e, c.depth, 7061, "RXvCSS21");
        EXPECT_EQ(e.ExtCode, 7061) << c.depth;
        EXPECT_STREQ(e.Token1, "RXvCSS21");
        EXPECT_EQ(e.IntCode, c.intc) << c.depth;
        EXPECT_EQ(e.AuxCode, c.aux) << c.depth;
        EXPECT_EQ(e.AncCode, c.anc) << c.depth;
        EXPECT_STREQ(e.Token2, c.t2);
        EXPECT_STREQ(e.Token3, c.t3);
        EXPECT_STREQ(e.Token4, c.t4);
    }
}

TEST(ErrArea, Token1IsCutAt63Characters)
{
    ERR_ExtErr e{};
    std::string longText(100, 'x');
    KqtErrPush(&e, 1, 7011, longText.c_str());
    EXPECT_EQ(std::strlen(e.Token1), 63u);
    // Exactly 63 characters is the longest text kept whole.
    KqtSetToken(e.Token2, std::string(63, 'y').c_str());
    EXPECT_EQ(std::string(e.Token2), std::string(63, 'y'));
}

// Threads register and deregister, and enter the component, while the host
// starts and stops it: nobody may see the list of started components change
// under them or call into a library that is being unloaded.
TEST_F(BindTest, ThreadsComeAndGoWhileTheHostStartsAndStopsAComponent)
{
    constexpr int kThreads = 6;
    constexpr int kRounds = 60;
    std::atomic<bool> stop{false};
    // The workers count their failures and the main thread checks the total after the join.
    std::atomic<int> failures{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < kThreads; ++i) {
        // The index is captured by value because the loop variable goes on changing while the
        // thread runs.
        workers.emplace_back([&, i] {
            while (!stop.load()) {
                ENV_ThrdDesc* td = nullptr;
                if (env->EnvInitThrd(&td, 0) != 0 || !td) {
                    ++failures;
                    break;
                }
                // Half of them also enter the component, which activates
                // it on their thread when it started after they registered.
                if (i % 2) {
                    // Prologue and epilogue must pair on the same frame, and the frame must be
                    // gone before the thread deregisters. The entry itself is not called, as the
                    // component may be stopped at this moment.
                    s_Env_Frame f;
                    env->EnvKnlFrmPro(&f, TST_COMP);
                    env->EnvKnlFrmEpi(&f, TST_COMP);
                }
                if (env->EnvTermThrd(td) != 0)
                    ++failures;
            }
        });
    }
    for (int r = 0; r < kRounds; ++r) {
        ASSERT_EQ(VymCompStart(TST_COMP, "RXvTST00"), 0) << VymLastError();
        ASSERT_EQ(VymCompStop(TST_COMP), 0);
    }
    stop = true;
    for (std::thread& t : workers)
        t.join();
    EXPECT_EQ(failures.load(), 0);
}

// A thread that registered before the component started gets its thread
// block when it first enters the component, and gives it back when it
// deregisters; one still registered when the component stops loses it then.
TEST_F(BindTest, ThreadsRegisteredBeforeAStartAreActivatedOnEntry)
{
    // The four promises fix the order between the threads: registered, started, entered, stopped.
    // Each is set once, and the other side waits for it before its next step.
    std::promise<void> registered, started, entered, stopped;
    std::thread early([&] {
        ENV_ThrdDesc* td = nullptr;
        ASSERT_EQ(env->EnvInitThrd(&td, 0), 0);
        registered.set_value();
        started.get_future().wait();
        // The start alone does not give a block to a thread that was already registered; the echo
        // below does, on its first entry.
        EXPECT_EQ(*KqtThrdSlot(td, TST_COMP), nullptr);
        int32_t out = 0;
        EXPECT_EQ(TstVec()->pTstEcho(5, &out), 0);
        auto* blk = static_cast<TST_ThrdBlk*>(*KqtThrdSlot(td, TST_COMP));
        ASSERT_NE(blk, nullptr);
        EXPECT_EQ(blk->Calls, 1);
        entered.set_value();
        stopped.get_future().wait();
        // The stop ran on the main thread and still cleared this thread's slot, so the block must
        // not be used after that.
        EXPECT_EQ(*KqtThrdSlot(td, TST_COMP), nullptr);
        EXPECT_EQ(env->EnvTermThrd(td), 0);
    });
    registered.get_future().wait();
    // Taken while the early thread is registered, and compared before it is released to
    // deregister. What the thread itself holds is thus in both counts, and a difference could only
    // come from the component.
    VymLeaks before{};
    VymLeakCounts(&before);
    ASSERT_EQ(VymCompStart(TST_COMP, "RXvTST00"), 0) << VymLastError();
    started.set_value();
    entered.get_future().wait();
    ASSERT_EQ(VymCompStop(TST_COMP), 0);
    VymLeaks after{};
    VymLeakCounts(&after);
    EXPECT_EQ(after.Blocks, before.Blocks);
    stopped.set_value();
    early.join();
}

// The error area is cleared whole: every one of its bytes, whatever was in
// it, at any alignment of the area.
TEST(ErrAreaTest, ClearZeroesEveryByte)
{
    // The buffer is aligned to 64, so the shift alone decides the alignment of the area. Of the 16
    // spare bytes, 4 remain behind it at shift 12.
    alignas(64) unsigned char room[sizeof(ERR_ExtErr) + 16];
    for (size_t shift : {size_t{0}, size_t{4}, size_t{12}}) {
        SCOPED_TRACE("shift " + std::to_string(shift));
        std::memset(room, 0xA5, sizeof room);
        auto* e = reinterpret_cast<ERR_ExtErr*>(room + shift);
        KqtErrClear(e);
        for (size_t i = 0; i < sizeof room; ++i) {
            bool inside = i >= shift && i < shift + sizeof(ERR_ExtErr);
            // Bytes outside the area must keep 0xA5, so a clear that starts too early or runs too
            // far fails as well as one that stops short.
            ASSERT_EQ(room[i], inside ? 0 : 0xA5) << "byte " << i;
        }
    }
}
