// The component's spine: binding, process and thread life cycle, the
// message table, the standard DD names and the entries not served here.
#include "dalfix.h"

#include <dlfcn.h>

namespace {

// Shape of the exported function that the binding test looks up with dlsym. The last argument is
// the action: 1 fills the entries, and the other values tried there clear them.
typedef void (*BindFunc)(void***, void***, void*, uint32_t, int16_t);

// Views the vector as a plain array of pointers that starts at pDalProcessInit, so the header in
// front is left out. This holds only while the entries lie next to each other and are all of
// pointer size.
void* const* Entries(DAL_PubFunc* v)
{
    return reinterpret_cast<void* const*>(&v->pDalProcessInit);
}

// Each comparison adds 1 for a filled entry and 0 for a null one, so a fully bound vector gives
// DAL_VEC_ENTRIES and a cleared one 0.
int FilledEntries(DAL_PubFunc* v)
{
    int n = 0;
    for (int i = 0; i < DAL_VEC_ENTRIES; ++i)
        n += Entries(v)[i] != nullptr;
    return n;
}

// Returns the counts by value, so a test can keep one snapshot as its base and compare a later one
// with it.
VymLeaks Leaks()
{
    VymLeaks l{};
    VymLeakCounts(&l);
    return l;
}

}  // namespace

// Tests that need the component down call TerminateProcess, do their work, and bring process and
// thread state back before they end, because the environment still stops the component afterwards.
class DalSpineTest : public DalTest {
protected:
    // Stops the component's process state, leaving the library bound.
    void TerminateProcess()
    {
        // The thread goes first: once the process anchor is gone, ThreadTerm leaves the thread
        // block in place, as a test further down shows.
        dal->pDalThreadTerm();
        dal->pDalProcessTerm();
        // A failed ASSERT leaves only this helper; the calling test runs on.
        ASSERT_EQ(Desc(), nullptr);
    }
    // Starts it again, so that the environment can stop it at the end.
    void RestartProcess()
    {
        // The reverse order of the stop: ThreadAct fails while there is no process anchor.
        ASSERT_EQ(dal->pDalProcessInit(), 0);
        ASSERT_EQ(dal->pDalThreadAct(), 0);
    }
};

TEST_F(DalSpineTest, BindingFillsAllEntriesAndAnyOtherActionClearsThem)
{
    EXPECT_EQ(FilledEntries(dal), DAL_VEC_ENTRIES);
    // Copied before anything is cleared, to show below that an action touches the entries and not
    // the header.
    FRM_FootPrint header = dal->Header;
    void* h = dlopen((std::string(VymLibDir()) + "/rx0dal00.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(h, nullptr) << dlerror();
    auto bind = reinterpret_cast<BindFunc>(dlsym(h, "ENV_FWV_V00M00_GFunc"));
    ASSERT_NE(bind, nullptr);
    // Each round ends with action 1, so the next one starts from a full vector and the last leaves
    // `dal` usable for the teardown.
    for (int16_t action : {0, 2, 7}) {
        bind(VymTableA(), nullptr, nullptr, 0, action);
        EXPECT_EQ(FilledEntries(dal), 0) << "action " << action;
        EXPECT_EQ(std::memcmp(&dal->Header, &header, sizeof header), 0);
        bind(VymTableA(), nullptr, nullptr, 0, 1);
        EXPECT_EQ(FilledEntries(dal), DAL_VEC_ENTRIES);
    }
    dlclose(h);
}

TEST_F(DalSpineTest, BlocksCarryTheirHeadersAndStartEmpty)
{
    DalDescBlk* d = Desc();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Header.CBLength, sizeof(DalDescBlk));
    EXPECT_EQ(d->Header.CBId, KQT_CBID_PROCESS);
    // The whole field is compared, trailing blanks included. The length is passed explicitly, so
    // the comparison does not depend on a terminating null.
    EXPECT_EQ(std::string(d->Header.CBName, sizeof d->Header.CBName), "DALProcessBlock    ");
    // Both low bits must be set; the other bits of the status are not looked at.
    EXPECT_EQ(d->Status & 0x3u, 0x3u);
    EXPECT_EQ(d->pDDHead, nullptr);
    EXPECT_EQ(d->SysCount, 0);
    EXPECT_EQ(d->TempDir[0], '\0');
    EXPECT_NE(d->hOsioGate, 0u);
    ASSERT_NE(d->pOpenObjects, nullptr);
    // Starts at 99 so that a GetCount that returns 0 without storing a count is noticed.
    uint32_t count = 99;
    EXPECT_EQ(d->pOpenObjects->lpVtbl->GetCount(d->pOpenObjects, &count), 0u);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(d->CrcTable[1], 0x77073096u);   // the reflected table of 0xEDB88320

    DalThrdBlk* t = ThreadBlock();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Header.CBLength, sizeof(DalThrdBlk));
    EXPECT_EQ(t->Header.CBId, KQT_CBID_THREAD);
    EXPECT_EQ(std::string(t->Header.CBName, 14), "DALThreadBlock");
    EXPECT_EQ(t->GateDepth, 0);
    EXPECT_EQ(t->LastError.rcSummary, 0);
}

TEST_F(DalSpineTest, StandardDDNames)
{
    // Every name is eight characters wide, hence the blank after QHDFPNS; EXPECT_STREQ would fail
    // without it.
    const char* names[DAL_STD_DDNAMES] = {"QHDFEXTR", "QHDFCTRL", "QHDFSMSG", "QHDFRPRT", "QHDFPNS ",
                                          "QHDFCNVT", "QHDFCOMP", "QHDF2EXT", "QHDF2CTR", "QHDFCRPT"};
    for (int i = 0; i < DAL_STD_DDNAMES; ++i) {
        char* name = nullptr;
        EXPECT_EQ(dal->pDalGetStdDDNamePtr(i, &name), 0);
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(name, names[i]) << i;
        // Compares the pointers, not the texts: both entries must hand out the same storage.
        EXPECT_EQ(dal->pDalWrapGetStdDDNamePtr(i), name);
    }
    setenv("VYM_QUIET_SYSERR", "1", 1);
    // 10 is the first index past the ten names, -1 the nearest one below them.
    for (int32_t bad : {10, -1}) {
        // A non-null start value, never dereferenced, so that the null found afterwards must have
        // been stored by the call.
        char* name = reinterpret_cast<char*>(1);
        int before = VymSysErrCount();
        // A bad index still returns 0. The caller learns of it from the null name, the error data
        // and one more system error.
        EXPECT_EQ(dal->pDalGetStdDDNamePtr(bad, &name), 0);
        EXPECT_EQ(name, nullptr);
        EXPECT_EQ(Edata().ExtCode, DALERR_INV_STD_INDEX);
        EXPECT_STREQ(Edata().Token1, std::to_string(bad).c_str());
        EXPECT_EQ(VymSysErrCount(), before + 1);
        EXPECT_STREQ(VymLastSysErrTitle(), "Invalid index passed to DalGetStdDDNamePtr");
        EXPECT_EQ(dal->pDalWrapGetStdDDNamePtr(bad), nullptr);
    }
}

TEST_F(DalSpineTest, MessageTableIsRegisteredWithExactTexts)
{
    // Texts are compared letter for letter, so a row must repeat the component's spelling exactly,
    // oddities included.
    struct Row {
        int32_t code;
        const char* id;
        const char* text;
    } rows[] = {
        {9223, "DALERR_NULL_THREAD_BLK", "Thread block null"},
        {9300, "DALERR_DS_NOTFOUND", "Alloc:Dataset not found or Free:DDName no allocated"},
        {9304, "DALERR_DD_INUSE", "Alloc:DDName is in use"},
        {9311, "DALERR_GETTEMPFILENAME_FAILED", "Get temp filename failed"},
        {9432, "OSIOERR_TRAILER_NOT_READ", "Attempt to read manifiest, but trailer not read"},
        {9465, "OSIOERR_ABORT_FLAG_SET", "Abort flag set"},
        {9501, "OSIOERR_SUBCOMP_RSM", "RSM subcomponent"},
        {10000, "OSIOERR_OSIO_ERR", "OSIO error encounted"},   // the first of its two rows
    };
    for (const Row& r : rows) {
        const char* id = nullptr;
        const char* text = nullptr;
        ASSERT_EQ(err->ErrGetMsgText(DAL_COMP, r.code, &id, &text), 0) << r.code;
        EXPECT_STREQ(id, r.id);
        EXPECT_STREQ(text, r.text);
    }
    TerminateProcess();
    // Code 9300 was found in the loop above, so its absence here shows that process termination
    // withdrew the table.
    EXPECT_NE(err->ErrGetMsgText(DAL_COMP, 9300, nullptr, nullptr), 0);
    RestartProcess();
}

TEST_F(DalSpineTest, EntriesOfMainframeSystemsFailVisibly)
{
    DalAllocMsg msg{};
    struct Case {
        // Wrapping each call in a lambda lets entries with different parameter lists share one
        // table.
        std::function<int16_t()> call;
        int16_t rc;
        const char* text;
    } cases[] = {
        {[&] { return dal->pDalAllocSysout(nullptr, &msg); }, -1, "DAAllocSysout called in non-MVS environment"},
        {[&] { return dal->pDalCatList(nullptr, &msg); }, -1, "DACatList called in non-MVS environment"},
        {[&] { return dal->pDalSetJFCB(nullptr); }, -1, "DASetJFCB called in non-MVS environment"},
        {[&] { return dal->pDalSetDCB("X", nullptr, nullptr, 0); }, -1, "DASetDCB called in non-MVS environment"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(), c.rc) << c.text;
        // The return code alone would not tell these entries apart; the text in Token1 names the
        // one that was called.
        EXPECT_EQ(Edata().ExtCode, c.rc) << c.text;
        EXPECT_STREQ(Edata().Token1, c.text);
        EXPECT_EQ(Edata().ErrCompId, DAL_COMP);
    }
}

TEST_F(DalSpineTest, ProcessInitFailuresBeforeRegistrationLeaveNothing)
{
    TerminateProcess();
    // Taken after the stop, so each failed start must come back to exactly these counts.
    VymLeaks base = Leaks();
    struct Case {
        const char* service;
        // Which call of the service is to fail, counted from 1.
        int nth;
        int16_t rc;
    } cases[] = {
        {"MemCellOpen", 1, DALERR_MEMCELL_OPEN_FAILED},
        {"EnvCreGate", 1, DALERR_GATE_CREATE_FAILED},
        {"EnvSetCompDB", 1, DALERR_SET_COMPDB_FAILED},
        {"EnvStgAcq", 1, KQT_FAILED},
    };
    setenv("VYM_QUIET_SYSERR", "1", 1);
    for (const Case& c : cases) {
        VymFaultSet(c.service, c.nth);
        EXPECT_EQ(dal->pDalProcessInit(), c.rc) << c.service;
        EXPECT_EQ(Desc(), nullptr) << c.service;
        EXPECT_EQ(Edata().RetCode, c.rc);
        EXPECT_EQ(Edata().ErrCompId, DAL_COMP);
        VymLeaks now = Leaks();
        EXPECT_EQ(now.Blocks, base.Blocks) << c.service;
        EXPECT_EQ(now.Heaps, base.Heaps) << c.service;
        EXPECT_EQ(now.Gates, base.Gates) << c.service;
        EXPECT_NE(err->ErrGetMsgText(DAL_COMP, 9300, nullptr, nullptr), 0);
    }
    // The block that could not be obtained is reported by name.
    EXPECT_STREQ(Edata().Token1, "DALProcessBlock");
    // Edata still holds the failure of the loop's last case, so the EnvStgAcq row has to stay last
    // in the table.
    EXPECT_EQ(Edata().ExtCode, KQT_FAILED);
    // rfind with position 0 matches only at the start, which leaves the line number that follows
    // open.
    EXPECT_EQ(std::string(VymLastSysErrTitle()).rfind("Memory Alloc Error, at Line=", 0), 0u);
    RestartProcess();
}

TEST_F(DalSpineTest, EngineStartFailureKeepsTheAnchorForProcessTerm)
{
    TerminateProcess();
    VymLeaks base = Leaks();
    setenv("VYM_QUIET_SYSERR", "1", 1);
    VymFaultSet("EnvCreGate", 2);   // the first gate is the DAL gate, the second the engine's
    EXPECT_EQ(dal->pDalProcessInit(), DALERR_OSIO_STARTUP_FAILED);
    EXPECT_STREQ(VymLastSysErrTitle(), "Unable to create OSIO serialization gate");
    ASSERT_NE(Desc(), nullptr);
    EXPECT_STREQ(env->EnvGetTLS()->pErrMsg, "DALERR_OSIO_STARTUP_FAILED");
    // No ThreadTerm is needed before this: TerminateProcess ended the thread, and no ThreadAct has
    // followed the failed start.
    dal->pDalProcessTerm();
    EXPECT_EQ(Desc(), nullptr);
    VymLeaks now = Leaks();
    EXPECT_EQ(now.Blocks, base.Blocks);
    EXPECT_EQ(now.Heaps, base.Heaps);
    EXPECT_EQ(now.Gates, base.Gates);
    RestartProcess();
}

TEST_F(DalSpineTest, ThreadActWithoutAnchorFailsAndThreadTermThenKeepsTheBlock)
{
    TerminateProcess();
    // Capture has to be on before the failing call, since its exception record is counted below.
    VymTrcCapture(1);
    EXPECT_EQ(dal->pDalThreadAct(), KQT_FAILED);
    EXPECT_STREQ(env->EnvGetTLS()->pErrMsg, "KQT_FAILED");
    EXPECT_EQ(Edata().RetCode, KQT_FAILED);
    EXPECT_EQ(CountTraces("EXCP", "Return Error at line=", "DAL_ThreadAct"), 1);

    // A thread block made while the process state existed survives a
    // ThreadTerm without anchor.
    ASSERT_EQ(dal->pDalProcessInit(), 0);
    ASSERT_EQ(dal->pDalThreadAct(), 0);
    void* blk = env->EnvGetTLS()->pDalTb;
    // Process before thread, on purpose: this way ThreadTerm runs without an anchor.
    dal->pDalProcessTerm();
    dal->pDalThreadTerm();
    EXPECT_EQ(env->EnvGetTLS()->pDalTb, blk);
    ASSERT_EQ(dal->pDalProcessInit(), 0);
    dal->pDalThreadTerm();   // anchor back: the block goes
    EXPECT_EQ(env->EnvGetTLS()->pDalTb, nullptr);
    // Gives the thread a block again, so the test ends in the state it started from.
    ASSERT_EQ(dal->pDalThreadAct(), 0);
}

TEST_F(DalSpineTest, SecondThreadActReplacesTheBlockWithoutLosingIt)
{
    VymLeaks before = Leaks();
    void* first = env->EnvGetTLS()->pDalTb;
    ASSERT_EQ(dal->pDalThreadAct(), 0);
    // A new address together with an unchanged block count means that one block was obtained and
    // the old one released.
    EXPECT_NE(env->EnvGetTLS()->pDalTb, first);
    EXPECT_EQ(Leaks().Blocks, before.Blocks);
}

TEST_F(DalSpineTest, ProcessInitAndTermAreTraced)
{
    TerminateProcess();
    VymSetTraceMask(DAL_COMP, 0x3);
    // Switched on while the component is down, so the records of the coming start are caught from
    // the first one.
    VymTrcCapture(1);
    RestartProcess();
    EXPECT_EQ(CountTraces("STDE", "Dal Initialization!", "DalProcessInit"), 1);
    EXPECT_EQ(CountTraces("STDX", "rc=KQT_SUCCESS, Line=", "DalProcessInit"), 1);
    EXPECT_EQ(CountTraces("STDX", "rc=KQT_SUCCESS, Line=", "DAL_ThreadAct"), 1);
    TerminateProcess();
    EXPECT_EQ(CountTraces("STDE", "Dal Termination!", "DalProcessTerm"), 1);
    RestartProcess();
}

TEST_F(DalSpineTest, EntryPointsWithoutProcessStateFail)
{
    TerminateProcess();
    EXPECT_EQ(dal->pDalFind("X"), KQT_FAILED);
    EXPECT_EQ(dal->pDalSetTempDirName("/tmp"), KQT_FAILED);
    DalCallbackVec cb{};
    EXPECT_EQ(dal->pDalSetCallbacks(&cb), KQT_FAILED);
    DalCallbackVecEx cbx{};
    EXPECT_EQ(dal->pDalSetCallbacksEx(&cbx), KQT_FAILED);
    // The getters have no return code to fail with, so a null pointer is their answer.
    EXPECT_EQ(dal->pDalGetCallbacks(), nullptr);
    EXPECT_EQ(dal->pDalGetCallbacksEx(), nullptr);
    RestartProcess();
}

TEST_F(DalSpineTest, EntryPointsTraceUnderTheirOwnNames)
{
    VymSetTraceMask(DAL_COMP, 0x3);
    VymTrcCapture(1);
    // A name that is not allocated takes the error path, so this one call yields the entry, gate
    // and exception records checked below.
    EXPECT_EQ(dal->pDalFind("NONE"), DALERR_DS_NOTFOUND);
    auto recs = CapturedTraces();
    // Has to be an ASSERT, because recs[0] is read next.
    ASSERT_FALSE(recs.empty());
    EXPECT_STREQ(recs[0].Kind, "STDE");
    EXPECT_STREQ(recs[0].Func, "DalFind");
    EXPECT_STREQ(recs[0].Module, "dalwmain");
    EXPECT_STREQ(recs[0].Text, "");
    EXPECT_EQ(CountTraces("STDE", "", "DalIntCloseGate"), 1);
    EXPECT_EQ(CountTraces("STDE", "", "DalIntDDEntry"), 1);   // DalIntFindDDEntry's trace name
    EXPECT_EQ(CountTraces("STDE", "", "DalIntOpenGate"), 1);
    EXPECT_EQ(CountTraces("EXCP", "Return Error at line=", "DalFind"), 1);

    // Drops the records of DalFind, so the count below covers the next call alone.
    VymTrcClear();
    EXPECT_EQ(dal->pDalAllocSysout(nullptr, nullptr), KQT_FAILED);
    EXPECT_EQ(CountTraces("EXCP", "Not available: DAAllocSysout called in non-MVS environment", "DAAllocSysout"), 1);

    VymTrcClear();
    EXPECT_EQ(dal->pDalSetOption(1, "2"), 0);
    EXPECT_EQ(CountTraces("STDX", "rc=KQT_SUCCESS, Line=", "DalSetOption"), 1);
}
