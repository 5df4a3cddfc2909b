// The OSIO error layer, the segment hash, the engine's start-up and
// shutdown and the DAL gate, called directly.
#include "osiofix.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

// Calls the error reporters, the hash, the engine's start and stop and the gate directly and
// checks what each leaves behind. A reporter's effects show in three places: the thread's
// OSIO_Error record, read through Last(), the thread's Edata and the captured traces. The record
// keeps its first failure, so tests that report several failures in a row call DalClearOSIOError
// between them. The engine and the gate are shared through DalAnchor(), so a test that shuts the
// engine down or swaps a handle puts it back before it ends.
class DalIntTest : public OsioTest {
protected:
    // A file access block for `name`, open on `fd` (or closed).
    static OSIO_FAB Fab(const char* name, int fd = OSIO_INVALID_HANDLE, int64_t size = 0)
    {
        // Clearing the block is not enough for the two handles, because 0 is a valid descriptor;
        // both are set to the invalid value explicitly. The block keeps the caller's name pointer,
        // so the string must outlive it.
        OSIO_FAB f{};
        f.hFile = fd;
        f.hMapping = OSIO_INVALID_HANDLE;
        f.ME.pFileName = const_cast<char*>(name);
        f.FileSize = size;
        return f;
    }
};

TEST_F(DalIntTest, FirstErrorWinsUntilCleared)
{
    // The numbers land in the record as sub-component 9500, summary 9403, code 9403 and detail 0,
    // in the order they are passed.
    EXPECT_EQ(OSIO_SetError(&obj, td, 9500, 9403, 9403, 0, "Read", "/no/first", "first message"), 0u);
    EXPECT_EQ(obj.bErrorHasOccurred, 1);
    // Reset by hand so that the next check proves the second failure raises the flag itself,
    // although its texts and codes are dropped.
    obj.bErrorHasOccurred = 0;
    EXPECT_EQ(OSIO_SetError(&obj, td, 9501, 9417, 17, 3, "Write", "/no/second", "second message"), 0u);
    EXPECT_EQ(obj.bErrorHasOccurred, 1);   // set by the second failure too
    OSIO_Error& e = Last();
    // The record lies inside the thread block, so the reference stays good across the clear below
    // and shows each later change.
    EXPECT_EQ(&e, &static_cast<DalThrdBlk*>(td->pDalTb)->LastError);
    EXPECT_EQ(e.rcSummary, 9403);
    EXPECT_EQ(e.rcSubComp, 9500);
    EXPECT_EQ(e.rc, 9403);
    EXPECT_STREQ(e.FailingFunction, "Read");
    EXPECT_STREQ(e.FileName, "/no/first");
    EXPECT_STREQ(e.Message, "first message");
    EXPECT_STRNE(e.FSName, "");   // the file system the path lies on
    EXPECT_STREQ(e.VolumeName, "");

    FakeRsm rsm;
    rsm.Install();
    EXPECT_EQ(DalClearOSIOError(), 0);
    EXPECT_EQ(rsm.ClearCalls, 1);
    EXPECT_EQ(e.rcSummary, 0);
    EXPECT_STREQ(e.Message, "");
    EXPECT_STREQ(e.FSName, "");
    OSIO_SetError(&obj, td, 9501, 9417, 17, 3, "Write", "", "second message");
    EXPECT_EQ(e.rcSummary, 9417);
    EXPECT_EQ(e.rcDetail, 3);
    EXPECT_STREQ(e.FSName, "");   // no file: no volume asked
}

TEST_F(DalIntTest, LongTextsAreCutToTheirFields)
{
    // Each text is longer than its field holds: 200 characters are cut to 127, 400 to 260 and 700
    // to 511. The strlen checks also need the cut text to be terminated.
    std::string longName(400, 'n'), longMsg(700, 'm'), longFunc(200, 'f');
    OSIO_SetError(&obj, td, 9500, 9402, 9402, 0, longFunc.c_str(), longName.c_str(), longMsg.c_str());
    OSIO_Error& e = Last();
    EXPECT_EQ(std::strlen(e.FailingFunction), 127u);
    EXPECT_EQ(std::strlen(e.FileName), 260u);
    EXPECT_EQ(std::strlen(e.Message), 511u);
}

TEST_F(DalIntTest, ThreadWithoutThreadBlockGetsTheEmptyRecord)
{
    // The thread block belongs to one thread, so a second thread is needed to get a descriptor
    // without one.
    std::thread other([&] {
        ENV_ThrdDesc* otd = nullptr;
        ASSERT_EQ(env->EnvInitThrd(&otd, 0), 0);   // this component is not started: no thread block
        EXPECT_EQ(otd->pDalTb, nullptr);
        OSIO_Object o{};
        // With nowhere to store the failure, the reporter still flags the object. Readers then get
        // a non-null record with summary 0, so they need no null check of their own.
        EXPECT_EQ(OSIO_HandleError3(&o, otd, 9402, 9402, "f", "Open", "OSIO_OpenFile"), 0u);
        EXPECT_EQ(o.bErrorHasOccurred, 1);
        OSIO_Error* e = nullptr;
        DalGetLastOSIOError(&e);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->rcSummary, 0);
        EXPECT_EQ(DalClearOSIOError(), 0);
        env->EnvTermThrd(otd);
    });
    other.join();
    // The failure reported on the other thread must not appear in this thread's record.
    EXPECT_EQ(Last().rcSummary, 0);
}

TEST_F(DalIntTest, HandleErrorTakesTheSystemErrorAndThePosition)
{
    errno = ENOENT;
    EXPECT_EQ(OSIO_HandleError(&obj, td, 9402, 9402, nullptr, "OpenFile-CreateFile", "OSIO_OpenFile"),
              static_cast<uint32_t>(ENOENT));
    // Reporting makes calls of its own, yet a caller may still test errno afterwards, so the value
    // has to survive.
    EXPECT_EQ(errno, ENOENT);
    OSIO_Error& e = Last();
    EXPECT_EQ(e.rcSubComp, OSIOERR_SUBCOMP_OSIO);
    EXPECT_EQ(e.rcDetail, 0);
    EXPECT_STREQ(e.Message,
                 "OSIO Error in OpenFile-CreateFile called from OSIO_OpenFile\nNo such file or directory "
                 "(00000002)DDName = QHDFEXTR - Filename = [unknown] - position = [unknown]");
    EXPECT_STREQ(e.FileName, "[unknown]");
    EXPECT_EQ(td->Edata.OpsCode, ENOENT);
    EXPECT_EQ(td->Edata.AncCode, ENOENT);
    EXPECT_STREQ(td->Edata.Token3, "No such file or directory");
    EXPECT_EQ(td->Edata.RetCode, ENOENT);

    // With an open file: its current position.
    std::string path = home_ + "/pos";
    int fd = open(path.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, std::string(150, 'p').data(), 150), 150);
    // Only the descriptor stands at 100, while the block's own fields are still zero. The 100 in
    // the message therefore comes from asking the system.
    ASSERT_EQ(lseek(fd, 100, SEEK_SET), 100);
    OSIO_FAB fab = Fab(path.c_str(), fd);
    DalClearOSIOError();
    EXPECT_EQ(OSIO_HandleErrorI(&obj, td, EIO, 9403, 9403, &fab, "ReadFile", "OSIO_ReadFile"),
              static_cast<uint32_t>(EIO));
    EXPECT_EQ(std::string(Last().Message), "OSIO Error in ReadFile called from OSIO_ReadFile\nInput/output error "
                                           "(00000005)DDName = QHDFEXTR - Filename = " + path + " - position = 100");
    EXPECT_EQ(std::string(Last().FileName), path);
    // A failure to read the position itself shows no position.
    DalClearOSIOError();
    // The descriptor is still open and could be asked, so the unknown position follows from the
    // failure being reported, not from a second failed attempt.
    OSIO_HandleErrorI(&obj, td, EIO, 9419, 9419, &fab, "GetFilePointer", "x");
    EXPECT_NE(std::string(Last().Message).find("position = [unknown]"), std::string::npos);
    close(fd);
}

TEST_F(DalIntTest, MessageFormatsOfTheOtherReporters)
{
    VymTrcCapture(1);
    // The reports are stored as callables so that each one runs only after the record and the
    // traces have been cleared for it.
    struct Case {
        std::function<uint32_t()> report;
        // The system error for the first three rows; reporters that take none return 0, and a code
        // such as 4083 then shows only in the text.
        uint32_t result;
        const char* message;
        // False only for the OSIO_HandleErrorNT row, which fills the record but writes no
        // exception trace.
        bool traced;
    } cases[] = {
        {[&] { return OSIO_HandleError2I(&obj, td, ENOSPC, 9417, 9417, "/d/f", "WriteFile", "OSIO_WriteFile"); },
         ENOSPC, "WriteFile failed in OSIO_WriteFile\nCode = 0000001c - Error = No space left on device\n for Filename /d/f",
         true},
        {[&] { return OSIO_HandleError2I(&obj, td, 13, 9444, 9444, "", "mkdir", "OSIO_BuildDirectory"); }, 13,
         "mkdir failed in OSIO_BuildDirectory\nCode = 0000000d - Error = Permission denied", true},
        {[&] { errno = EBADF; return OSIO_HandleError2(&obj, td, 9443, 9443, nullptr, "ftruncate", "Trunc"); },
         EBADF, "ftruncate failed in Trunc\nCode = 00000009 - Error = Bad file descriptor", true},
        {[&] { return OSIO_HandleError3(&obj, td, 9424, 4083, "/d/g", "Mem_HeapOpen (rc = 4083)", "OSIO_Initialize"); },
         0, "Mem_HeapOpen (rc = 4083) failed in OSIO_Initialize for file /d/g", true},
        {[&] { return OSIO_HandleError3(&obj, td, 9420, 9420, nullptr, "FAB", "OSIO_AllocateFABs"); }, 0,
         "FAB failed in OSIO_AllocateFABs", true},
        {[&] { return OSIO_HandleErrorNT(&obj, td, 9447, 9447, "/d/h", "File Find", "OSIO_FindFile"); }, 0,
         "File Find failed in OSIO_FindFile for file /d/h", false},
    };
    for (const Case& c : cases) {
        // Without this the first row's message would stay in the record and the later rows would
        // be compared with it.
        DalClearOSIOError();
        VymTrcClear();
        EXPECT_EQ(c.report(), c.result) << c.message;
        EXPECT_STREQ(Last().Message, c.message);
        EXPECT_EQ(Last().rcSubComp, OSIOERR_SUBCOMP_OSIO);
        EXPECT_EQ(CountTraces("EXCP", c.message), c.traced ? 1 : 0) << c.message;
        EXPECT_EQ(td->Edata.RetCode, static_cast<int16_t>(c.result));
    }
}

TEST_F(DalIntTest, OffsetErrorNamesOffsetLengthAndSize)
{
    OSIO_FAB fab = Fab("/data/extract.xf", OSIO_INVALID_HANDLE, 4096);
    // 4000 + 100 = 4100 passes the size of 4096 by 4 bytes. The block is closed, so the check
    // rests on its FileSize alone. The result is the code 9410, not 0 as from OSIO_SetError.
    EXPECT_EQ(OSIO_HandleOffsetError(&obj, td, &fab, 1, 4000, 100), 9410u);
    EXPECT_STREQ(Last().Message, "Read operation for DDName QHDFEXTR, file /data/extract.xf suppressed : \n"
                                 "Offset of 4000 for length of 100 exceeds filesize of 4096");
    EXPECT_EQ(Last().rcSummary, 9410);
    EXPECT_EQ(Last().rc, 9410);
    EXPECT_STREQ(Last().FailingFunction, "Read");
    EXPECT_EQ(td->Edata.AuxCode, 9410);
    EXPECT_STREQ(td->Edata.Token2, "offset plus length exceeds filesize for io operation");
    EXPECT_EQ(td->Edata.RetCode, 9410);
    DalClearOSIOError();
    OSIO_FAB noName = Fab(nullptr, OSIO_INVALID_HANDLE, 10);
    // The fourth argument picks the word: 1 gave Read above, 0 gives Write. Here 8 + 4 = 12
    // exceeds 10, and a null name is shown as unknown.
    OSIO_HandleOffsetError(&obj, td, &noName, 0, 8, 4);
    EXPECT_STREQ(Last().Message, "Write operation for DDName QHDFEXTR, file [unknown] suppressed : \n"
                                 "Offset of 8 for length of 4 exceeds filesize of 10");
}

TEST_F(DalIntTest, RemovableStorageErrorsAreTakenOver)
{
    FakeRsm rsm;
    rsm.Install();
    // The first two rows differ only in 250 against 251 and in their text. The 250 is turned into
    // OSIO's own 9465 with detail 0, while 251 keeps the storage layer's 23799, 5 and 251. In the
    // third row the passed file name is left out of the record.
    struct Case {
        RSM_ErrorRec rec;
        int32_t subComp, summary, rc, detail;
        const char* file;
    } cases[] = {
        {{23799, 5, 250, 0, "cancelled"}, 9500, 9465, 9465, 0, "/v/f"},
        {{23799, 5, 251, 0, "other"}, 9501, 23799, 5, 251, "/v/f"},
        {{24000, 23585, -3, 0x7FFF, "no name"}, 9501, 24000, 23585, -3, ""},
    };
    for (const Case& c : cases) {
        DalClearOSIOError();
        rsm.LastError = c.rec;
        EXPECT_EQ(OSIO_TransferRsmError(&obj, td, "RSM_MASTER_WRITE", "/v/f", "VOL001"), 0u);
        OSIO_Error& e = Last();
        EXPECT_EQ(e.rcSubComp, c.subComp) << c.rec.pText;
        EXPECT_EQ(e.rcSummary, c.summary);
        EXPECT_EQ(e.rc, c.rc);
        EXPECT_EQ(e.rcDetail, c.detail);
        EXPECT_STREQ(e.FileName, c.file);
        EXPECT_STREQ(e.Message, c.rec.pText);
        EXPECT_STREQ(e.VolumeName, "VOL001");
    }
    // With the service removed there is no error to take over, so the transfer records a failure
    // of its own, 9449, and accepts a null volume.
    FakeRsm::Remove();
    DalClearOSIOError();
    OSIO_TransferRsmError(&obj, td, "RSM_X", "", nullptr);
    EXPECT_EQ(Last().rcSummary, 9449);
    EXPECT_EQ(Last().rcSubComp, OSIOERR_SUBCOMP_RSM);
}

TEST_F(DalIntTest, ReportedVolumeReplacesTheRecordedOne)
{
    VymTrcCapture(1);
    // Neither a volume nor a recorded error exists yet, so nothing is traced.
    OSIO_ReportVolume(&obj, td, nullptr);
    EXPECT_EQ(CountTraces("EXCP", "Volume = "), 0);
    // A path that exists gives the record a file system name, which the trace lines below must
    // repeat.
    OSIO_SetError(&obj, td, 9500, 9417, 9417, 0, "Write", home_.c_str(), "m");
    std::string fs = Last().FSName;
    OSIO_ReportVolume(&obj, td, "FIRST");
    // Unlike the rest of the record, the volume name does not keep its first value.
    OSIO_ReportVolume(&obj, td, "SECOND");
    EXPECT_STREQ(Last().VolumeName, "SECOND");
    EXPECT_EQ(CountTraces("EXCP", "Volume = SECOND, File system = " + fs), 1);
    OSIO_ReportVolume(&obj, td, "");   // keeps the name, reports it again
    EXPECT_EQ(CountTraces("EXCP", "Volume = SECOND, File system = " + fs), 2);
}

TEST_F(DalIntTest, BlockTraceWritesSevenNumbersToALine)
{
    // Bits count from 0, so level n is bit n - 1; the traces of this level carry the kind SL19.
    VymSetTraceMask(DAL_COMP, 1u << 18);   // detail level 19
    VymTrcCapture(1);
    // The numbers gather in the object, and the seventh completes a line and writes it without a
    // flush.
    for (uint32_t b = 1; b <= 7; ++b)
        OSIO_BlockTrace(&obj, td, b);
    OSIO_BlockTrace(&obj, td, 8);
    // This value is no block number but the request to write what is waiting, here the single 8.
    OSIO_BlockTrace(&obj, td, 0xFFFFFFFFu);
    OSIO_BlockTrace(&obj, td, 0xFFFFFFFFu);   // nothing collected: nothing written
    std::vector<std::string> lines;
    for (const VymTrcRec& r : CapturedTraces())
        if (std::strcmp(r.Kind, "SL19") == 0)
            lines.push_back(r.Text);
    char addr[32];
    // The precision gives at least eight hex digits; a longer address is printed whole, so the
    // expected text is built from the object's real address.
    std::snprintf(addr, sizeof addr, "%8.8lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(&obj)));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string("Block Trace(") + addr +
                            ") : 0000000001 0000000002 0000000003 0000000004 0000000005 0000000006 0000000007");
    EXPECT_EQ(lines[1], std::string("Block Trace(") + addr + ") : 0000000008");
    EXPECT_EQ(obj.BlockTraceCount, 0u);
}

TEST_F(DalIntTest, AuxCodeAndSystemErrorReports)
{
    std::string longName(100, 'a');
    OSIO_FAB fab = Fab(longName.c_str());
    EXPECT_EQ(OSIO_SetAuxCode(&obj, td, &fab, 9403), 0u);
    EXPECT_EQ(td->Edata.AuxCode, 9403);
    EXPECT_EQ(std::strlen(td->Edata.Token2), 63u);
    // A missing block must empty the token, or the name from the call before would be reported
    // with the new code.
    OSIO_SetAuxCode(&obj, td, nullptr, 1);
    EXPECT_STREQ(td->Edata.Token2, "");

    // The counter is not reset here, so only its increase is checked.
    int before = VymSysErrCount();
    OSIO_StartSystemError("Worker Thread Terminated", 0x2A);
    EXPECT_EQ(VymSysErrCount(), before + 1);
    EXPECT_STREQ(VymLastSysErrTitle(), "Worker Thread Terminated");
}

TEST_F(DalIntTest, HashIsTheRegisterWithoutInversions)
{
    // The last argument is the starting register. The result has its top bit set, so it turns
    // negative when held as a signed number.
    EXPECT_EQ(OSIO_Hash(nullptr, td, "abc", 3, 0), 0xCA6598D0u);
    EXPECT_EQ(static_cast<int32_t>(OSIO_Hash(nullptr, td, "abc", 3, 0)), -899311408);
    EXPECT_EQ(OSIO_Hash(nullptr, td, "", 0, 0x1234u), 0x1234u);
    // The result of one piece is the start of the next: "ab" followed by "c" gives the hash of
    // "abc", so data can be hashed in parts.
    uint32_t ab = OSIO_Hash(nullptr, td, "ab", 2, 0);
    EXPECT_EQ(OSIO_Hash(nullptr, td, "c", 1, ab), 0xCA6598D0u);
}

TEST_F(DalIntTest, EngineStartFailuresAreReportedByText)
{
    struct Case {
        const char* service;
        int16_t rc;
        const char* title;
    } cases[] = {
        {"EnvCreGate", ENVERR_NO_STORAGE, "Unable to create OSIO serialization gate"},
        {"MemAlloc", KQT_FAILED, "Unable to create OSIO object linked list object"},
    };
    for (const Case& c : cases) {
        // The fixture's engine is running, so it is stopped first; otherwise the start would have
        // nothing to create and the fault might not be met.
        OSIO_Shutdown();
        VymFaultSet(c.service, 1);
        EXPECT_EQ(OSIO_Startup(), c.rc) << c.service;
        EXPECT_STREQ(VymLastSysErrTitle(), c.title);
        OSIO_Shutdown();   // gives back what the start obtained
        // A plain start succeeds again, which shows that the fault is spent and the partial start
        // left nothing in the way.
        ASSERT_EQ(OSIO_Startup(), 0);
    }
    DalDescBlk* d = DalAnchor();
    ASSERT_NE(d, nullptr);
    // The links lie inside the listed objects, so the list must know their offset to get from an
    // object to its link.
    EXPECT_EQ(reinterpret_cast<LinkedListObject*>(d->pOpenObjects)->LinkOffset, OSIO_LINK_OFFSET);
}

namespace {

// Objects that unlist and free themselves at their last release, as OSIO
// objects do.
int g_freed = 0;
// Returns the holds that remain, and 0 once the object is gone; after a 0 the caller must not
// touch the pointer.
uint32_t FakeRelease(OSIO_Object* o)
{
    if (--o->RefCount > 0)
        return static_cast<uint32_t>(o->RefCount);
    iLL* list = DalAnchor()->pOpenObjects;
    // Unlisting comes before the delete because the list's links are part of the object's memory.
    list->lpVtbl->Remove(list, o, nullptr);
    delete o;
    ++g_freed;
    return 0;
}
// All other methods stay null, so the shutdown can call nothing but Release on these objects.
const iOSIOVtbl kFakeMethods = [] {
    iOSIOVtbl v{};
    v.Release = FakeRelease;
    return v;
}();

}  // namespace

TEST_F(DalIntTest, ShutdownReleasesEveryListedObject)
{
    iLL* list = DalAnchor()->pOpenObjects;
    g_freed = 0;
    // An object with five holds goes only after five releases, so one release per object would
    // leave two of the three listed.
    for (int refs : {1, 2, 5}) {
        auto* o = new OSIO_Object{};
        o->pVtbl = &kFakeMethods;
        o->RefCount = refs;
        list->lpVtbl->Insert(list, o);
    }
    OSIO_Shutdown();
    EXPECT_EQ(g_freed, 3);
    // The anchor outlives the shutdown, and its cleared list and gate fields show that the engine
    // is down.
    EXPECT_EQ(DalAnchor()->pOpenObjects, nullptr);
    EXPECT_EQ(DalAnchor()->hOsioGate, 0u);
    ASSERT_EQ(OSIO_Startup(), 0);
}

TEST_F(DalIntTest, GateCountsNestedHoldsAndRecoversFromAFailedClose)
{
    DalDescBlk* d = DalAnchor();
    auto* t = static_cast<DalThrdBlk*>(td->pDalTb);
    // The same thread may close the gate again while holding it; the depth runs 1, 2, 1, 0, and
    // each close needs its own open.
    ASSERT_EQ(DalIntCloseGate(td, d), 0);
    ASSERT_EQ(DalIntCloseGate(td, d), 0);
    EXPECT_EQ(t->GateDepth, 2);
    ASSERT_EQ(DalIntOpenGate(td, d), 0);
    EXPECT_EQ(t->GateDepth, 1);
    ASSERT_EQ(DalIntOpenGate(td, d), 0);
    EXPECT_EQ(t->GateDepth, 0);

    // A gate that cannot be closed leaves no hold counted.
    KQT_HGATE real = d->hDalGate;
    d->hDalGate = 0x12345;
    EXPECT_EQ(DalIntCloseGate(td, d), ENVERR_BAD_HANDLE);
    // The hold is counted only when the close succeeds; a stray count would no longer match the
    // opens that follow.
    EXPECT_EQ(t->GateDepth, 0);
    // The real handle must be back before DalFind, which passes through the same gate.
    d->hDalGate = real;
    EXPECT_EQ(DalFind("X"), DALERR_DS_NOTFOUND);   // the gate works again

    // No thread block: 9223.
    td->pDalTb = nullptr;
    EXPECT_EQ(DalIntCloseGate(td, d), DALERR_NULL_THREAD_BLK);
    EXPECT_EQ(DalIntOpenGate(td, d), DALERR_NULL_THREAD_BLK);
    // Put back so that the thread has its block again for whatever runs after this test.
    td->pDalTb = t;
}

TEST_F(DalIntTest, ExceptionInAnEntryIsAFailureAndFreesTheGate)
{
    int before = VymRetryCount();
    // The exception must end inside DalEntry and become a return code. The checks below then need
    // the gate's hold given back and the entry's frame taken off the thread.
    int16_t rc = DalEntry("DalTestThrow", DAL_GATED, [](DalCall&) { throw std::runtime_error("boom"); });
    EXPECT_EQ(rc, KQT_FAILED);
    EXPECT_EQ(VymRetryCount(), before + 1);
    EXPECT_EQ(static_cast<DalThrdBlk*>(td->pDalTb)->GateDepth, 0);
    EXPECT_EQ(td->pFrame, nullptr);
    EXPECT_EQ(DalFind("X"), DALERR_DS_NOTFOUND);   // gate free again
}
