// dalcothd - the I/O worker of an OSIO object. A schedule fills the
// caller's DECB, queues a work element and posts the object's semaphore;
// the worker takes the elements in order, performs each, and posts it
// done; the check waits for the element, hands a failure over to the
// caller's thread, gives the DCB abend exit its chance and recycles the
// element. Some sequential reads are served on the caller's thread while
// the worker is idle, counted and posted as the worker would: at the
// schedule from what is read ahead (ServedHere), and at the check a run of
// queued reads of a plain segmented input in one transfer (ReadQueued);
// what they cannot serve whole is left to the worker.
//
// The synchronisation objects of one object (its queue lock, semaphore,
// element events and the worker's end) share the queue lock's mutex, so
// that a check can wait for "its element or the worker's end" on one
// condition, in slices that let it look at the caller's abort byte.
#include "dalint.h"
#include "dalsrun.h"

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

const char* const kModule = "dalcothd";

constexpr int32_t kSemaphoreMax = 256;
constexpr uint32_t kStillActive = 259;                         // the exit code of a running thread
constexpr std::chrono::milliseconds kCheckSlice{100};          // a check looks at the abort byte between slices
constexpr std::chrono::milliseconds kErrorPause{100};          // the first schedule refused after an error
constexpr std::chrono::seconds kStartLimit{30};                // a worker that does not report by then did not start
const char* const kSection = "SPECIALPROCESSING";
constexpr uint32_t kMaxPageThreads = 64;

// Schedules refused after an error in the whole process; only the first
// msgMax of them pause and trace.
std::atomic<int> g_msgCount{0};
constexpr int kMsgMax = 1;

}  // namespace

// The queue lock (a critical section) and the condition on which posted
// elements, room in the semaphore and the worker's start and end are announced.
struct OSIO_Lock {
    std::mutex Mu;
    std::condition_variable Changed;
    int32_t Waiters = 0;        // threads waiting on Changed: the worker wakes them only then
    int32_t Abandoned = 0;      // elements whose check ended while the worker held them
    bool ReadsLeft = false;     // a check left the reads its thread reads (ReadQueued) to the worker
    bool TracedMoves = false;   // the list moves go through the list's methods (Traced)
};

// Counts queued elements; the worker waits on it.
struct OSIO_Semaphore {
    OSIO_Lock* pLock;
    std::condition_variable Posted;
    int32_t Count;
    int32_t Max;
};

// An auto-reset event: signalled once per performance, consumed by a wait.
struct OSIO_Event {
    OSIO_Lock* pLock;
    bool Signalled;
};

struct OSIO_Thread {
    OSIO_Lock* pLock;
    std::thread Thread;
    bool Ready;                 // the worker runs its loop
    bool Ended;
    uint32_t ExitCode;
    bool TimesKnown;
    int64_t UserTime;           // 100 ns units
    int64_t KernelTime;
};

namespace {

// ---- frames ---------------------------------------------------------------------

void Enter(OsioCall& c, ENV_ThrdDesc* pThd, const char* func)
{
    OSIO_Enter(c, pThd, kModule, func);
}

uint32_t Leave(OsioCall& c, uint32_t result, int32_t line)
{
    return OSIO_Leave(c, result, line);
}

// Functions without a result leave the thread's RetCode alone.
void LeaveVoid(OsioCall& c, int32_t line)
{
    if (KqtTrcExitOn(&c.Frame))
        KqtTrc(&c.Frame, c.Site, "STDX", line, "%s", "");
    envgfloc()->EnvKnlFrmEpi(&c.Frame, DAL_COMP);
}

// ---- lists ------------------------------------------------------------------------

// The elements move between the object's lists under the queue lock, some
// seven times a request. While the component's entries or exits are traced
// (as they were when the object started its worker) each move goes through
// the list's method, which traces it; otherwise straight to the links,
// without a method's frame and cleared error area per move.
bool Traced(const OSIO_Object* pObj)
{
    return pObj->QueueLock->TracedMoves;
}

bool Holds(iLL* list, const OSIO_WorkElement* we)
{
    return list && we->Link.pOwner == static_cast<void*>(list);
}

OSIO_WorkElement* TakeFirst(const OSIO_Object* pObj, iLL* list)
{
    void* e = nullptr;
    if (!list)
        return nullptr;
    if (!Traced(pObj))
        e = OSIO_ListTake(list, nullptr);
    else
        list->lpVtbl->Remove(list, nullptr, &e);
    return static_cast<OSIO_WorkElement*>(e);
}

// The element after `we` in the list, or its first for null.
OSIO_WorkElement* After(const OSIO_Object* pObj, iLL* list, OSIO_WorkElement* we)
{
    void* e = nullptr;
    if (!Traced(pObj))
        e = OSIO_ListAfter(list, we);
    else
        list->lpVtbl->Next(list, we, &e);
    return static_cast<OSIO_WorkElement*>(e);
}

void Append(const OSIO_Object* pObj, iLL* list, OSIO_WorkElement* we)
{
    if (!Traced(pObj))
        OSIO_ListAppend(list, we);
    else
        list->lpVtbl->Insert(list, we);
}

void Prepend(const OSIO_Object* pObj, iLL* list, OSIO_WorkElement* we)
{
    if (!Traced(pObj))
        OSIO_ListPrepend(list, we);
    else
        list->lpVtbl->InsertFront(list, we);
}

void Unlink(const OSIO_Object* pObj, iLL* list, OSIO_WorkElement* we)
{
    if (!Traced(pObj))
        OSIO_ListTake(list, we);
    else
        list->lpVtbl->Remove(list, we, nullptr);
}

uint32_t CountOf(const OSIO_Object* pObj, iLL* list)
{
    uint32_t count = 0;
    if (!Traced(pObj))
        count = OSIO_ListCount(list);
    else
        list->lpVtbl->GetCount(list, &count);
    return count;
}

// ---- switches -----------------------------------------------------------------------

// "Y..." or "y..." in the environment's SPECIALPROCESSING section; an absent
// value is off.
int32_t Switch(const char* name)
{
    char value[8] = {};
    uint32_t type = 0;
    uint32_t length = sizeof value;   // reset for each value: a read shortens it to the value found
    envgfloc()->EnvGetRegKey(KQT_REG_ENV_SECTION, kSection, name, &type, value, &length);
    return value[0] == 'Y' || value[0] == 'y';
}

// A number in the environment's SPECIALPROCESSING section; 0 when absent.
uint32_t Number(const char* name)
{
    char value[16] = {};
    uint32_t type = 0;
    uint32_t length = sizeof value;
    envgfloc()->EnvGetRegKey(KQT_REG_ENV_SECTION, kSection, name, &type, value, &length);
    value[sizeof value - 1] = '\0';
    return static_cast<uint32_t>(std::strtoul(value, nullptr, 10));
}

// The threads that deflate and inflate pages: "DalPageThreads", else one
// per processor; 1 works in line on the I/O worker.
int32_t PageThreads()
{
    uint32_t n = Number("DalPageThreads");
    if (n == 0)
        n = std::thread::hardware_concurrency();
    return static_cast<int32_t>(std::clamp<uint32_t>(n, 1, kMaxPageThreads));
}

void ReadSwitches(OSIO_Object* pObj)
{
    pObj->bFastPost = Switch("DalFastPost");
    pObj->bBoostIOThread = Switch("DalBoostIOThread");
    pObj->bBoostMainThread = Switch("DalBoostMainThread");
    // The step of mastering waits in milliseconds (tests shorten it).
    OSIO_SetMasteringPollStep(Number("DalMasteringPollMs"));
    pObj->PageThreads = PageThreads();
    pObj->FailPage = Number("DalTestFailPage");
    pObj->ShortWriteAt = Number("DalTestShortWrite");
    pObj->HoldWorkerFor = Number("DalTestHoldWorker");
}

int32_t Terminating(const OSIO_Object* pObj)
{
    return __atomic_load_n(&pObj->bTerminate, __ATOMIC_ACQUIRE);
}

// Queued posts the worker has not taken; written under the queue lock.
int32_t Posts(const OSIO_Semaphore* sem)
{
    return __atomic_load_n(&sem->Count, __ATOMIC_ACQUIRE);
}

void SetPosts(OSIO_Semaphore* sem, int32_t count)
{
    __atomic_store_n(&sem->Count, count, __ATOMIC_RELEASE);
}

// Whether the worker has performed the element; written under the queue
// lock, read also after the check gave the element back.
int32_t Posted(const OSIO_WorkElement* we)
{
    return __atomic_load_n(&we->bPosted, __ATOMIC_ACQUIRE);
}

void SetPosted(OSIO_WorkElement* we, int32_t value)
{
    __atomic_store_n(&we->bPosted, value, __ATOMIC_RELEASE);
}

// ---- the worker thread ------------------------------------------------------------------

int64_t Hundreds(const timeval& tv)
{
    return static_cast<int64_t>(tv.tv_sec) * 10000000 + static_cast<int64_t>(tv.tv_usec) * 10;
}

// Announces the worker's end with its exit code and CPU times.
void Finish(OSIO_Thread* self, uint32_t exitCode, bool timesKnown, int64_t user, int64_t kernel)
{
    std::lock_guard<std::mutex> lk(self->pLock->Mu);
    self->Ended = true;
    self->ExitCode = exitCode;
    self->TimesKnown = timesKnown;
    self->UserTime = user;
    self->KernelTime = kernel;
    self->pLock->Changed.notify_all();
}

// A block of a segmented file: a sequential transfer takes the next block
// of the file, a direct one the block it names. Reading past the last
// block sequentially is the end of the file (nothing recorded), as for a
// plain file.
uint32_t SegmentedTransfer(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_WorkElement* we)
{
    bool sequential = pObj->AccessMethod == 1;
    uint32_t blkNo = sequential ? pObj->NextSeqBlock : we->BlockNumber;
    uint32_t result;
    if (we->Request == OSIO_REQ_READ) {
        const OSIO_FAB* last = pObj->FabCount ? &pObj->pFABs[pObj->FabCount - 1] : nullptr;
        if (sequential && last && blkNo > last->LastBlock)
            return OSIO_RC_RECORDED;
        if (sequential && OSIO_ReadsSegmentsAhead(pObj))
            return OSIO_ReadSegmentAhead(pObj, pThd, we->pBuffer, we->Length);   // moves the position itself
        result = OSIO_ReadSegmentedFile(pObj, pThd, blkNo, we->pBuffer, we->Length);
    } else {
        result = OSIO_WriteSegmentedFile(pObj, pThd, blkNo, we->pBuffer, we->Length);
    }
    if (result == 0 && sequential)
        ++pObj->NextSeqBlock;
    return result;
}

// Counts a request the worker takes, as the statistics count them.
void CountRequest(OSIO_Object* pObj, const OSIO_WorkElement* we)
{
    __atomic_add_fetch(&pObj->LogIOs, 1, __ATOMIC_RELAXED);
    if (we->BlockNumber < __atomic_load_n(&pObj->LastBlock, __ATOMIC_RELAXED))
        __atomic_add_fetch(&pObj->BackwardReferences, 1, __ATOMIC_RELAXED);
    __atomic_store_n(&pObj->LastBlock, we->BlockNumber, __ATOMIC_RELAXED);
}

// The element's result; a failure keeps the thread's error record (and
// the removable storage service's, for 24000) for the check to hand over.
void Record(ENV_ThrdDesc* pThd, OSIO_WorkElement* we, uint32_t result)
{
    we->Result = result;
    DalThrdBlk* t = DalThreadBlock(pThd);
    if (result != 0 && t) {
        if (t->LastError.rc == 24000) {
            auto* rsm = static_cast<RSM_PubFunc*>(EnvBind.pCompVec[KQT_COMP_RSM]);
            RSM_ErrorRec* r = nullptr;
            if (rsm && rsm->RSM_GET_LAST_ERROR)
                rsm->RSM_GET_LAST_ERROR(&r);
            if (r)
                we->RsmErrorCopy = *r;
        }
        we->ErrorCopy = t->LastError;
    }
}

uint32_t OSIO_ProcessWE(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_WorkElement* we)
{
    OsioCall c;
    Enter(c, pThd, "OSIO_ProcessWE");
    CountRequest(pObj, we);
    uint32_t result;
    if (OSIO_ErrorHasOccurred(pObj))
        result = OSIOERR_OSIO_ERR;
    else if (we->Request == OSIO_REQ_STOP_COMPRESSION)
        result = OSIO_StopSegmentCompression(pObj, pThd);
    else if (pObj->bSegmented)
        result = SegmentedTransfer(pObj, pThd, we);
    else
        result = OSIO_ReadWriteFile(pObj, pThd, we->Request == OSIO_REQ_READ, we->BlockNumber, we->pBuffer,
                                    static_cast<int32_t>(we->Length));
    Record(pThd, we, result);
    return Leave(c, result, __LINE__);
}

// A run of sequential writes in one gathered transfer. Every request is
// completed only after its bytes reached the file: those written whole
// before a failure answer 0, the one it hit gets the first error, and the
// requests after it are not performed, as if each had been written alone.
void ProcessRun(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_WorkElement* const* run, uint32_t count)
{
    OsioCall c;
    Enter(c, pThd, "OSIO_ProcessRun");
    iovec blocks[OSIO_RUN_BLOCKS];
    for (uint32_t i = 0; i < count; ++i) {
        CountRequest(pObj, run[i]);
        blocks[i] = iovec{run[i]->pBuffer, run[i]->Length};
    }
    uint32_t whole = 0;
    uint32_t result = OSIO_ErrorHasOccurred(pObj) ? OSIOERR_OSIO_ERR
                      : pObj->bSegmented      ? OSIO_WriteSegmentRun(pObj, pThd, blocks, count, &whole)
                                              : OSIO_WriteRun(pObj, pThd, blocks, count, &whole);
    for (uint32_t i = 0; i < count; ++i)
        Record(pThd, run[i], i < whole ? 0 : i == whole ? result : OSIOERR_OSIO_ERR);
    LeaveVoid(c, __LINE__);
}

// The requests of `kind` queued behind `run[0]` (posted, in queue order)
// that fit one transfer with it join its run; the length of the run. A
// plain sequential output's writes go to the file in one transfer; the
// reads of a plain sequential input that reads ahead are copied out of the
// read-ahead in turn and posted together, one wake-up for the run instead
// of one per block. The caller holds the queue lock.
uint32_t TakeRunOf(OSIO_Object* pObj, OSIO_WorkElement** run, int32_t kind)
{
    uint32_t count = 1;
    uint64_t bytes = run[0]->Length;
    OSIO_Semaphore* sem = pObj->hSemaphore;
    while (count < OSIO_RUN_BLOCKS && Posts(sem) > 0) {
        OSIO_WorkElement* next = After(pObj, pObj->pPendingQueue, nullptr);
        if (!next || next->Request != kind || bytes + next->Length > OSIO_RUN_BYTES)
            break;
        TakeFirst(pObj, pObj->pPendingQueue);
        SetPosts(sem, Posts(sem) - 1);
        bytes += next->Length;
        run[count++] = next;
    }
    return count;
}

// A run of large sequential reads of a plain file, or of whole blocks of a
// segmented one: read in one transfer into the requests' own buffers while
// the read-ahead is used up; the requests it did not read whole (the end
// of the file or segment, a failure) are performed one by one as before,
// so they answer as they always did.
void ProcessReads(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_WorkElement* const* run, uint32_t count)
{
    iovec blocks[OSIO_RUN_BLOCKS];
    for (uint32_t i = 0; i < count; ++i)
        blocks[i] = iovec{run[i]->pBuffer, run[i]->Length};
    uint32_t whole = OSIO_ErrorHasOccurred(pObj) ? 0
                     : pObj->bSegmented        ? OSIO_ReadSegmentRun(pObj, blocks, count)
                                               : OSIO_ReadRun(pObj, blocks, count);
    for (uint32_t i = 0; i < count; ++i) {
        if (i < whole) {
            CountRequest(pObj, run[i]);
            Record(pThd, run[i], 0);
        } else {
            OSIO_ProcessWE(pObj, pThd, run[i]);
        }
    }
}

// Whether a read-ahead (of a plain file's bytes or of a segmented file's
// blocks) asks the worker to fill its other buffer.
bool AheadWanted(const OSIO_Object* pObj)
{
    return OSIO_ReadAheadWanted(pObj) || OSIO_SegmentAheadWanted(pObj);
}

// The fill of a read-ahead's other buffer while nothing is queued; the
// caller holds the queue lock in `lk`, which the fill itself goes without.
void FillAhead(OSIO_Object* pObj, ENV_ThrdDesc* pThd, std::unique_lock<std::mutex>& lk)
{
    bool segments = OSIO_SegmentAheadWanted(pObj);
    if (segments)
        OSIO_SegmentAheadStart(pObj);
    else
        OSIO_ReadAheadStart(pObj);
    lk.unlock();
    if (segments)
        OSIO_SegmentAheadFill(pObj);
    else
        OSIO_ReadAheadFill(pObj, pThd);
    lk.lock();
    if (segments)
        OSIO_SegmentAheadDone(pObj);
    else
        OSIO_ReadAheadDone(pObj);
    // A check may wait for the worker to be idle (ReadQueued).
    if (pObj->QueueLock->Waiters > 0)
        pObj->QueueLock->Changed.notify_all();
}

// A test's hold ("DalTestHoldWorker" N): the worker takes its first
// request only once N are queued, so that a test queues requests behind
// one that fails before the worker can fail it. The caller holds the lock.
uint32_t Holding(const OSIO_Object* pObj)
{
    uint32_t n = pObj->HoldWorkerFor;
    return n > 0 && static_cast<uint32_t>(Posts(pObj->hSemaphore)) < n ? n : 0;
}

// Whether the worker has queued elements to take: none while a check reads
// on its own thread (ReadQueued), and the reads that checks read only when
// a check left them to it. The caller holds the lock.
bool WorkQueued(const OSIO_Object* pObj)
{
    return Posts(pObj->hSemaphore) > 0 && Holding(pObj) == 0 &&
           (!OSIO_ChecksReadSegments(pObj) || pObj->QueueLock->ReadsLeft);
}

// Takes one element per wake-up, in queue order (with the writes that join
// it in a run), and performs it without the lock; the stop request ends
// the loop at the next wake-up. Nothing is taken or filled while a check
// performs reads itself (the current element is then the check's).
uint32_t OSIO_ThreadProcess(OSIO_Object* pObj, ENV_ThrdDesc* pThd)
{
    OsioCall c;
    Enter(c, pThd, "OSIO_ThreadProcess");
    OSIO_Lock* lock = pObj->QueueLock;
    OSIO_Semaphore* sem = pObj->hSemaphore;
    OSIO_WorkElement* run[OSIO_RUN_BLOCKS];
    for (;;) {
        uint32_t count = 0;
        bool gathered = false;
        {
            std::unique_lock<std::mutex> lk(lock->Mu);
            sem->Posted.wait(lk, [&] {
                return (!pObj->pCurrentWE && (WorkQueued(pObj) || AheadWanted(pObj))) || Terminating(pObj);
            });
            if (Terminating(pObj))
                return Leave(c, 0, __LINE__);
            // Nothing queued: the read-ahead's other buffer is filled while
            // the caller copies requests out of the current one.
            if (!WorkQueued(pObj)) {
                FillAhead(pObj, pThd, lk);
                continue;
            }
            pObj->HoldWorkerFor = 0;
            lock->ReadsLeft = false;
            int32_t posts = Posts(sem);
            SetPosts(sem, posts - 1);
            pObj->bWorkerInLock = 1;
            if ((run[0] = TakeFirst(pObj, pObj->pPendingQueue)) != nullptr) {
                gathered = run[0]->Request == OSIO_REQ_WRITE &&
                           (OSIO_GathersWrites(pObj) || OSIO_GathersSegmentWrites(pObj));
                if (gathered)
                    count = TakeRunOf(pObj, run, OSIO_REQ_WRITE);
                else if (run[0]->Request == OSIO_REQ_READ && (pObj->pReadAhead || pObj->pSegAhead))
                    count = TakeRunOf(pObj, run, OSIO_REQ_READ);
                else
                    count = 1;
            }
            for (uint32_t i = 0; i < count; ++i)
                run[i]->bInHand = 1;
            pObj->pCurrentWE = run[0];
            pObj->bWorkerInLock = 0;
            if (posts == sem->Max && lock->Waiters > 0)
                lock->Changed.notify_all();   // a schedule may wait for room
        }
        if (count == 0)
            continue;
        if (gathered)
            ProcessRun(pObj, pThd, run, count);
        else if (count > 1 && run[0]->Request == OSIO_REQ_READ && (pObj->pReadAhead || pObj->pSegAhead))
            ProcessReads(pObj, pThd, run, count);
        else
            for (uint32_t i = 0; i < count; ++i)
                OSIO_ProcessWE(pObj, pThd, run[i]);
        bool waiters;
        {
            std::lock_guard<std::mutex> lk(lock->Mu);
            for (uint32_t i = 0; i < count; ++i) {
                OSIO_WorkElement* we = run[i];
                we->bInHand = 0;
                Append(pObj, pObj->pDoneList, we);
                we->hEvent->Signalled = true;
                SetPosted(we, 1);
            }
            pObj->pCurrentWE = nullptr;
            waiters = lock->Waiters > 0;
        }
        // The lock lives until the worker has been joined.
        if (waiters)
            lock->Changed.notify_all();
    }
}

void OSIO_ThreadMain(OSIO_Object* pObj)
{
    OSIO_Thread* self = pObj->hWorkerThread;
    ENV_ThrdDesc* td = nullptr;
    envgfloc()->EnvInitThrd(&td, 0);
    if (!td) {
        // Unknown to the environment the worker could record nothing: it
        // does not start.
        Finish(self, OSIO_RC_RECORDED, false, 0, 0);
        return;
    }
    s_Env_Frame frame;
    envgfloc()->EnvKnlFrmPro(&frame, DAL_COMP);
    {
        std::lock_guard<std::mutex> lk(self->pLock->Mu);
        self->Ready = true;
        self->pLock->Changed.notify_all();
    }
    ERR_XcptRec rec{};
    KqtGuardLink(&frame, &rec, "OSIO_ThreadMain");
    uint32_t result;
    try {
        result = OSIO_ThreadProcess(pObj, td);
    } catch (...) {
        // The lock guards have given the queue lock back on the way out.
        pObj->bWorkerInLock = 0;
        errgfloc()->ErrRetryMgr(nullptr, &rec);
        OSIO_HandleError2(pObj, td, 9452, 9452, nullptr, "Exception occurred", "OSIO_ThreadMain");
        result = OSIO_RC_RECORDED;
    }
    KqtGuardUnlink(&frame, &rec);
    rusage usage{};
    bool timesKnown = getrusage(RUSAGE_THREAD, &usage) == 0;
    envgfloc()->EnvKnlFrmEpi(&frame, DAL_COMP);
    envgfloc()->EnvTermThrd(td);
    Finish(self, result, timesKnown, Hundreds(usage.ru_utime), Hundreds(usage.ru_stime));
}

// Starts the worker and waits until it reports that it runs, or ends.
bool StartWorker(OSIO_Object* pObj, int* err)
{
    OSIO_Thread* t = pObj->hWorkerThread;
    try {
        t->Thread = KqtStartThread(OSIO_ThreadMain, pObj);
    } catch (const std::system_error& e) {
        *err = e.code().value();
        return false;
    }
    std::unique_lock<std::mutex> lk(t->pLock->Mu);
    bool reported = t->pLock->Changed.wait_for(lk, kStartLimit, [&] { return t->Ready || t->Ended; });
    *err = !reported ? ETIMEDOUT : EAGAIN;
    return t->Ready && !t->Ended;
}

// Stops the worker (it ends after its current element) and waits for it.
void StopWorker(OSIO_Object* pObj)
{
    OSIO_Thread* t = pObj->hWorkerThread;
    __atomic_store_n(&pObj->bTerminate, 1, __ATOMIC_RELEASE);
    {
        std::lock_guard<std::mutex> lk(pObj->QueueLock->Mu);
        pObj->hSemaphore->Posted.notify_all();
    }
    if (t->Thread.joinable())
        t->Thread.join();
}

void ReleaseLists(OSIO_Object* pObj, ENV_ThrdDesc* pThd)
{
    OSIO_DeleteWEsAndQueue(pObj, pThd, &pObj->pPendingQueue);
    OSIO_DeleteWEsAndQueue(pObj, pThd, &pObj->pFreeList);
    OSIO_DeleteWEsAndQueue(pObj, pThd, &pObj->pDoneList);
}

// Stops the worker, when there is one, and releases everything the start
// made; `trace`, when given, is the frame that reports the worker's times.
void StopAndRelease(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OsioCall* trace)
{
    if (OSIO_Thread* t = pObj->hWorkerThread) {
        StopWorker(pObj);
        if (trace && KqtTrcLevelOn(&trace->Frame, 15) && t->TimesKnown)
            KqtTrc(&trace->Frame, trace->Site, "SL15", __LINE__,
                   "DAL I/O Thread: User CPU Time = %.3f seconds, Kernel CPU Time = %.3f seconds",
                   static_cast<double>(t->UserTime / 10000) / 1000.0,
                   static_cast<double>(t->KernelTime / 10000) / 1000.0);
        delete t;
        pObj->hWorkerThread = nullptr;
    }
    delete pObj->hSemaphore;
    pObj->hSemaphore = nullptr;
    ReleaseLists(pObj, pThd);
    delete pObj->QueueLock;
    pObj->QueueLock = nullptr;
    pObj->pCurrentWE = nullptr;
}

// What a start that failed has made goes again, so that the next open
// starts from nothing.
void UndoStart(OSIO_Object* pObj, ENV_ThrdDesc* pThd)
{
    StopAndRelease(pObj, pThd, nullptr);
}

// ---- checks ---------------------------------------------------------------------------

// An element is in flight from its schedule until its check takes it back.
bool InFlight(const OSIO_Object* pObj, const OSIO_WorkElement* we)
{
    return !Holds(pObj->pFreeList, we);
}

void ReportEnded(uint32_t exitCode)
{
    OSIO_StartSystemError("Worker Thread Terminated", static_cast<int32_t>(exitCode));
}

// Hands the failure of a performed element to the caller's thread.
void HandOver(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_WorkElement* we)
{
    const OSIO_Error& e = we->ErrorCopy;
    OSIO_SetError(pObj, pThd, e.rcSubComp, e.rcSummary, e.rc, e.rcDetail, e.FailingFunction, e.FileName, e.Message);
    if (e.rc == 24000) {
        RSM_PubFunc* rsm = DalRsmActive();
        if (rsm && rsm->RSM_SET_ERROR)
            rsm->RSM_SET_ERROR(&we->RsmErrorCopy);
    }
    OSIO_DcbAbend(pObj, pThd, static_cast<int16_t>(e.rcSummary & 0xFFFF));
}

// Gives the element back to the free list, unless the worker still holds
// it (alone or in a run): then it is marked, and a later schedule takes it
// back once posted. The caller holds the queue lock.
void GiveBack(OSIO_Object* pObj, OSIO_WorkElement* we)
{
    if (we->bInHand) {
        we->bAbandoned = 1;
        ++pObj->QueueLock->Abandoned;
        return;
    }
    if (Holds(pObj->pPendingQueue, we))
        Unlink(pObj, pObj->pPendingQueue, we);
    else if (Holds(pObj->pDoneList, we))
        Unlink(pObj, pObj->pDoneList, we);
    if (we->bAbandoned) {
        we->bAbandoned = 0;
        --pObj->QueueLock->Abandoned;
    }
    Append(pObj, pObj->pFreeList, we);
}

// Marked elements posted since their check ended go back to the free list.
// The caller holds the queue lock.
void ReclaimAbandoned(OSIO_Object* pObj)
{
    if (pObj->QueueLock->Abandoned == 0)
        return;
    OSIO_WorkElement* next = After(pObj, pObj->pDoneList, nullptr);
    while (OSIO_WorkElement* we = next) {
        next = After(pObj, pObj->pDoneList, we);
        if (we->bAbandoned)
            GiveBack(pObj, we);
    }
}

// A sequential read the read-ahead holds, or the next block of a
// compressed one in the page last inflated, served on the caller's thread
// while the worker is idle (nothing queued, nothing in hand: it touches
// the read-ahead's current buffer, the pages and the position only while
// it performs an element; it may be filling the read-ahead's other
// buffer), and posted done at once, counted as the worker counts. A
// buffer used up asks the worker to fill it again. The caller holds the
// queue lock.
bool ServedHere(OSIO_Object* pObj, OSIO_WorkElement* we)
{
    if (CountOf(pObj, pObj->pPendingQueue) != 0 || pObj->pCurrentWE || OSIO_ErrorHasOccurred(pObj))
        return false;
    if (!OSIO_TakeReadAhead(pObj, we->pBuffer, we->Length) && !OSIO_TakePagedBlock(pObj, we->pBuffer, we->Length) &&
        !OSIO_TakeSegmentAhead(pObj, we->pBuffer, we->Length) && !OSIO_ReadDirect(pObj, we->pBuffer, we->Length))
        return false;
    __atomic_add_fetch(&pObj->LogIOs, 1, __ATOMIC_RELAXED);
    if (we->BlockNumber < __atomic_load_n(&pObj->LastBlock, __ATOMIC_RELAXED))
        __atomic_add_fetch(&pObj->BackwardReferences, 1, __ATOMIC_RELAXED);
    __atomic_store_n(&pObj->LastBlock, we->BlockNumber, __ATOMIC_RELAXED);
    Append(pObj, pObj->pDoneList, we);
    we->hEvent->Signalled = true;
    SetPosted(we, 1);
    if (AheadWanted(pObj))
        pObj->hSemaphore->Posted.notify_one();
    return true;
}

// The worker holds no element and fills nothing: the object's position,
// files and modes (a segment the worker opens may change the open mode)
// are not being changed. The caller holds the queue lock.
bool WorkerIdle(const OSIO_Object* pObj)
{
    return !pObj->pCurrentWE && !OSIO_SegmentAheadFilling(pObj);
}

// Whether `we`, still queued, is a read its check may read (ReadQueued)
// or leave to the worker: the worker idle and nothing left to it yet, on
// a plain sequential segmented input. The caller holds the queue lock.
bool CheckMayTake(const OSIO_Object* pObj, const OSIO_WorkElement* we)
{
    return WorkerIdle(pObj) && !pObj->QueueLock->ReadsLeft && Holds(pObj->pPendingQueue, we) &&
           OSIO_ChecksReadSegments(pObj);
}

// Whether the check of `we` may read queued reads on its own thread now.
bool MayReadHere(const OSIO_Object* pObj, const OSIO_WorkElement* we)
{
    return CheckMayTake(pObj, we) && Holding(pObj) == 0 && !OSIO_ErrorHasOccurred(pObj);
}

// Posts a performed element done; the caller holds the queue lock.
void PostDone(OSIO_Object* pObj, OSIO_WorkElement* we)
{
    we->bInHand = 0;
    Append(pObj, pObj->pDoneList, we);
    we->hEvent->Signalled = true;
    SetPosted(we, 1);
}

// The check of `we` reads the queued reads up to it on its own thread, a
// run at a time from the queue's head, as the worker would (the run in
// hand is the current element meanwhile): one transfer into the requests'
// buffers (OSIO_ReadSegmentRun), each posted and counted as the worker
// does. What a run does not read whole (short runs, which the read-ahead
// serves, a segment not yet open, the end of the file, a failure) goes
// back to the queue's head and is left to the worker, which performs and
// records it as before. The caller holds the queue lock in `lk`.
void ReadQueued(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_WorkElement* we, std::unique_lock<std::mutex>& lk)
{
    OSIO_Semaphore* sem = pObj->hSemaphore;
    OSIO_WorkElement* run[OSIO_RUN_BLOCKS];
    while (MayReadHere(pObj, we)) {
        if ((run[0] = TakeFirst(pObj, pObj->pPendingQueue)) == nullptr)
            return;
        SetPosts(sem, Posts(sem) - 1);
        uint32_t count = TakeRunOf(pObj, run, OSIO_REQ_READ);
        iovec blocks[OSIO_RUN_BLOCKS];
        for (uint32_t i = 0; i < count; ++i) {
            run[i]->bInHand = 1;
            blocks[i] = iovec{run[i]->pBuffer, run[i]->Length};
        }
        pObj->pCurrentWE = run[0];
        lk.unlock();
        uint32_t whole = run[0]->Request == OSIO_REQ_READ ? OSIO_ReadSegmentRun(pObj, blocks, count) : 0;
        lk.lock();
        for (uint32_t i = 0; i < whole; ++i) {
            CountRequest(pObj, run[i]);
            Record(pThd, run[i], 0);
            PostDone(pObj, run[i]);
        }
        for (uint32_t i = count; i-- > whole;) {
            run[i]->bInHand = 0;
            Prepend(pObj, pObj->pPendingQueue, run[i]);
        }
        SetPosts(sem, Posts(sem) + static_cast<int32_t>(count - whole));
        pObj->pCurrentWE = nullptr;
        if (pObj->QueueLock->Waiters > 0)
            pObj->QueueLock->Changed.notify_all();
        if (whole < count)
            break;
    }
    // Not read here with the worker idle: the worker's.
    if (CheckMayTake(pObj, we)) {
        pObj->QueueLock->ReadsLeft = true;
        sem->Posted.notify_one();
    }
}

// Waits on the lock's condition, counted, so that the worker knows to wake.
// A condition met already is answered without reading the clock (a check
// whose reads its own thread just read).
template <class Pred>
bool WaitChanged(OSIO_Lock* lock, std::unique_lock<std::mutex>& lk, std::chrono::milliseconds slice, Pred pred)
{
    if (pred())
        return true;
    ++lock->Waiters;
    bool met = lock->Changed.wait_for(lk, slice, pred);
    --lock->Waiters;
    return met;
}

}  // namespace

// =====================================================================================

uint32_t OSIO_InitThread(OSIO_Object* pObj, ENV_ThrdDesc* pThd)
{
    OsioCall c;
    Enter(c, pThd, "OSIO_InitThread");
    if (pObj->bInitialized)
        return Leave(c, 0, __LINE__);
    pObj->pPendingQueue = CreateInstanceOfLinkedList();
    pObj->pFreeList = CreateInstanceOfLinkedList();
    pObj->pDoneList = CreateInstanceOfLinkedList();
    ReadSwitches(pObj);
    pObj->QueueLock = new (std::nothrow) OSIO_Lock;
    if (pObj->QueueLock)
        pObj->QueueLock->TracedMoves = KqtTrcEntryOn(&c.Frame) || KqtTrcExitOn(&c.Frame);
    pObj->hSemaphore = nullptr;
    pObj->hWorkerThread = nullptr;
    pObj->pCurrentWE = nullptr;
    __atomic_store_n(&pObj->bTerminate, 0, __ATOMIC_RELEASE);
    if (!pObj->pPendingQueue || !pObj->pFreeList || !pObj->pDoneList) {
        OSIO_HandleError3(pObj, pThd, 9406, 9406, nullptr, "Create Linked List", "OSIO_InitThread");
        UndoStart(pObj, pThd);
        return Leave(c, OSIO_RC_RECORDED, __LINE__);
    }
    if (pObj->QueueLock)
        pObj->hSemaphore = new (std::nothrow) OSIO_Semaphore{pObj->QueueLock, {}, 0, kSemaphoreMax};
    if (!pObj->hSemaphore) {
        errno = ENOMEM;
        OSIO_HandleError2(pObj, pThd, 9407, 9407, nullptr, "CreateSemaphore", "OSIO_InitThread");
        UndoStart(pObj, pThd);
        return Leave(c, OSIO_RC_RECORDED, __LINE__);
    }
    pObj->hWorkerThread = new (std::nothrow) OSIO_Thread{pObj->QueueLock, {}, false, false, kStillActive, false, 0, 0};
    int err = ENOMEM;
    if (!pObj->hWorkerThread || !StartWorker(pObj, &err)) {
        errno = err;
        OSIO_HandleError(pObj, pThd, 9408, 9408, nullptr, "_beginthreadex", "OSIO_InitThread");
        UndoStart(pObj, pThd);
        return Leave(c, OSIO_RC_RECORDED, __LINE__);
    }
    // Raising a thread's priority needs a privilege ordinary processes do
    // not have here: the two boost switches are kept for the close's
    // statistics only.
    pObj->bInitialized = 1;
    return Leave(c, 0, __LINE__);
}

void OSIO_TermThread(OSIO_Object* pObj, ENV_ThrdDesc* pThd)
{
    OsioCall c;
    Enter(c, pThd, "OSIO_TermThread");
    StopAndRelease(pObj, pThd, &c);
    LeaveVoid(c, __LINE__);
}

OSIO_WorkElement* OSIO_NewWorkElement(OSIO_Object* pObj, ENV_ThrdDesc* pThd)
{
    OsioCall c;
    Enter(c, pThd, "OSIO_NewWorkElement");
    auto* we = static_cast<OSIO_WorkElement*>(memgfloc()->MemAlloc(sizeof(OSIO_WorkElement), OSIO_FAB_SUBPOOL));
    if (we) {
        std::memset(we, 0, sizeof *we);
        we->hEvent = new (std::nothrow) OSIO_Event{pObj->QueueLock, false};
        if (!we->hEvent) {
            OSIO_DeleteWorkElement(pObj, pThd, we);
            we = nullptr;
        }
    }
    LeaveVoid(c, __LINE__);
    return we;
}

void OSIO_DeleteWorkElement(OSIO_Object*, ENV_ThrdDesc* pThd, OSIO_WorkElement* pWE)
{
    OsioCall c;
    Enter(c, pThd, "OSIO_DeleteWorkElement");
    if (pWE) {
        delete pWE->hEvent;
        pWE->hEvent = nullptr;
        memgfloc()->MemFree(pWE, sizeof(OSIO_WorkElement), OSIO_FAB_SUBPOOL);
    }
    LeaveVoid(c, __LINE__);
}

void OSIO_DeleteWEsAndQueue(OSIO_Object* pObj, ENV_ThrdDesc* pThd, iLL** ppList)
{
    OsioCall c;
    Enter(c, pThd, "OSIO_DeleteWEsAndLinkedList");
    if (iLL* list = *ppList) {
        void* e = nullptr;
        while (list->lpVtbl->Remove(list, nullptr, &e) == 0 && e)
            OSIO_DeleteWorkElement(pObj, pThd, static_cast<OSIO_WorkElement*>(e));
        list->lpVtbl->Release(list);
        *ppList = nullptr;
    }
    LeaveVoid(c, __LINE__);
}

uint32_t OSIO_Schedule(OSIO_Object* pObj, ENV_ThrdDesc* pThd, DECB* pDecb, int32_t request, int32_t accessMethod,
                       void* pBuffer, int32_t length, uint32_t blkNo)
{
    OsioCall c;
    Enter(c, pThd, "OSIO_Schedule");
    if (!pDecb)
        return Leave(c, OSIO_RC_BAD_CALL, __LINE__);
    pDecb->pObj = nullptr;
    if (accessMethod != pObj->AccessMethod) {
        OSIO_StartSystemError("Dcb access method wrong", pObj->AccessMethod);
        return Leave(c, OSIO_RC_BAD_CALL, __LINE__);
    }
    if (!pObj->bOpen) {
        OSIO_StartSystemError("I/O attempt on unopened dcb", 0);
        return Leave(c, OSIO_RC_BAD_CALL, __LINE__);
    }
    // The worker would move `length` bytes through the caller's buffer.
    if (length < 0 || (length > 0 && !pBuffer)) {
        OSIO_StartSystemError("I/O request length or buffer invalid", length);
        return Leave(c, OSIO_RC_BAD_CALL, __LINE__);
    }
    if (OSIO_ErrorHasOccurred(pObj)) {
        if (g_msgCount.fetch_add(1) < kMsgMax) {
            std::this_thread::sleep_for(kErrorPause);
            KqtTrc(&c.Frame, c.Site, "EXCP", __LINE__,
                   "Call to OSIO_Schedule after error - this call (and subsequent) ignored");
        }
        return Leave(c, OSIO_RC_RECORDED, __LINE__);
    }
    OSIO_Lock* lock = pObj->QueueLock;
    OSIO_Semaphore* sem = pObj->hSemaphore;
    std::unique_lock<std::mutex> lk(lock->Mu);
    ReclaimAbandoned(pObj);
    OSIO_WorkElement* we = TakeFirst(pObj, pObj->pFreeList);
    if (!we)
        we = OSIO_NewWorkElement(pObj, pThd);
    if (!we) {
        lk.unlock();
        OSIO_StartSystemError("Unable to allocate I/O work element", 0);
        pDecb->pWE = nullptr;
        return Leave(c, 0, __LINE__);
    }
    pDecb->pWE = we;
    pDecb->Length = static_cast<uint32_t>(length);
    pDecb->pObj = pObj;
    pDecb->pBuffer = pBuffer;
    we->Result = 0;
    we->pDecb = pDecb;
    we->pBuffer = pBuffer;
    we->Length = static_cast<uint32_t>(length);
    we->BlockNumber = blkNo;
    we->Request = request;
    // An element is posted at most once per schedule: a signal its last
    // check left unconsumed must not end the next one's wait.
    SetPosted(we, 0);
    we->hEvent->Signalled = false;
    if (request == OSIO_REQ_READ && ServedHere(pObj, we))
        return Leave(c, 0, __LINE__);
    Append(pObj, pObj->pPendingQueue, we);
    // With every post still unconsumed the schedule waits for the worker to
    // take one; a worker that has ended takes none.
    OSIO_Thread* worker = pObj->hWorkerThread;
    if (Posts(sem) >= sem->Max) {
        lock->ReadsLeft = true;   // no check reads them before the room is made
        sem->Posted.notify_one();
    }
    while (Posts(sem) >= sem->Max && !worker->Ended)
        WaitChanged(lock, lk, kCheckSlice, [&] { return Posts(sem) < sem->Max || worker->Ended; });
    uint32_t result = 0;
    if (Posts(sem) < sem->Max) {
        SetPosts(sem, Posts(sem) + 1);
        // A read that its check reads wakes nobody (a busy worker is
        // awake: its modes are not looked at then).
        bool checkReads = request == OSIO_REQ_READ && WorkerIdle(pObj) && OSIO_ChecksReadSegments(pObj);
        if (!checkReads || lock->ReadsLeft)
            sem->Posted.notify_one();
    } else {
        lk.unlock();
        result = EOVERFLOW;
        OSIO_StartSystemError("Release Semaphore Failed", static_cast<int32_t>(result));
    }
    return Leave(c, result, __LINE__);
}

uint32_t OSIO_CheckFile(OSIO_Object* pObj, ENV_ThrdDesc* pThd, DECB* pDecb)
{
    OsioCall c;
    Enter(c, pThd, "OSIO_Check");
    OSIO_WorkElement* we = pDecb ? pDecb->pWE : nullptr;
    OSIO_Lock* lock = pObj->QueueLock;
    OSIO_Thread* worker = pObj->hWorkerThread;
    std::unique_lock<std::mutex> lk;
    if (we && we->pDecb == pDecb && we->hEvent && worker && lock)
        lk = std::unique_lock<std::mutex>(lock->Mu);
    // A DECB checked already finds its element back in the free list.
    if (!lk.owns_lock() || !InFlight(pObj, we)) {
        if (lk.owns_lock())
            lk.unlock();
        OSIO_StartSystemError("Check on inactive or invalid decb", 0);
        return Leave(c, 2, __LINE__);
    }
    uint32_t result = 0;
    bool ended = false;
    uint32_t exitCode = 0;
    ReadQueued(pObj, pThd, we, lk);
    if (pObj->bFastPost && Posted(we)) {
        ++pObj->FastPosts;
    } else {
        for (;;) {
            WaitChanged(lock, lk, kCheckSlice,
                        [&] { return we->hEvent->Signalled || worker->Ended || MayReadHere(pObj, we); });
            ReadQueued(pObj, pThd, we, lk);
            if (we->hEvent->Signalled) {
                we->hEvent->Signalled = false;
                ++pObj->WaitCount;
                break;
            }
            if (worker->Ended) {
                ended = true;
                exitCode = worker->ExitCode;
                break;
            }
            if (OSIO_AbortRequested(pObj))
                break;
        }
    }
    bool posted = Posted(we) != 0;
    GiveBack(pObj, we);
    lk.unlock();
    if (posted) {
        // Back in the free list, the element is the caller's alone.
        result = we->Result;
        if (result != 0)
            HandOver(pObj, pThd, we);
    } else if (ended) {
        ReportEnded(exitCode);
        result = static_cast<uint32_t>(-1);
    } else {
        OSIO_HandleError3(pObj, pThd, 9465, 9465, nullptr, "Abort flag set", "OSIO_Check");
        result = OSIOERR_OSIO_ERR;
    }
    return Leave(c, result, __LINE__);
}

uint32_t OSIO_DcbAbend(OSIO_Object* pObj, ENV_ThrdDesc* pThd, int16_t rcSummary)
{
    OsioCall c;
    Enter(c, pThd, "OSIO_DcbAbend");
    if (pObj->pExitList && rcSummary == 9445) {
        for (int i = 0; i < OSIO_EXIT_LIST_MAX; ++i) {
            const OSIO_ExitListEntry& e = pObj->pExitList[i];
            if ((e.ExitWord & ~OSIO_EXIT_LAST) == OSIO_EXIT_DCB_ABEND) {
                OSIO_DcbAbendArea area{0xB37, 0, 0x20, pObj, 0, 0};
                if (e.pExitRoutine)
                    reinterpret_cast<OSIO_DcbAbendExit>(e.pExitRoutine)(&area, 0);
                break;
            }
            if (e.ExitWord & OSIO_EXIT_LAST)
                break;
        }
    }
    return Leave(c, 0, __LINE__);
}

uint32_t OSIO_WaitForWorkCompletion(OSIO_Object* pObj, ENV_ThrdDesc* pThd)
{
    OsioCall c;
    Enter(c, pThd, "OSIO_WaitForWorkCompletion");
    uint32_t pending = 0;
    if (pObj->QueueLock) {
        std::lock_guard<std::mutex> lk(pObj->QueueLock->Mu);
        pObj->pPendingQueue->lpVtbl->GetCount(pObj->pPendingQueue, &pending);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return Leave(c, 0, __LINE__);
}
