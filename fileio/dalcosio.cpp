// dalcosio - the OSIO object, the file object of the engine: its creation
// and destruction, the reference count, the list of open objects, its 19
// methods, the per-open set-up and tear-down, the engine's process start-up
// and shutdown, segment validation through a temporary object, and the byte
// order of the format's numeric arrays.
#include "dalint.h"
#include "dalsrun.h"

#include <cstring>
#include <ctime>

namespace {

const char* const kModule = "dalcosio";

// ---- frames of the methods and entries -------------------------------------------

using MethodCall = OsioMethodCall;

// Each method pairs this with exactly one Leave or LeaveValue on the same MethodCall. It also
// readies c.Frame and c.Site for tracing and c.pThd for the worker calls, so it has to come before
// any use of them.
void Enter(MethodCall& c, const char* func)
{
    OSIO_MethodEnter(c, kModule, func);
}

uint32_t Leave(MethodCall& c, uint32_t result, int32_t line)
{
    return OSIO_MethodLeave(c, result, line);
}

// For results that are not return codes of the OSIO kind: counts, pointers, interface answers. The
// value is only handed to the frame exit, and the method returns its own copy.
void LeaveValue(MethodCall& c, uintptr_t value, int32_t line)
{
    OSIO_MethodLeaveValue(c, value, line);
}

// Gives the type that the %lx conversions in the trace texts expect.
unsigned long Address(const void* p)
{
    return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p));
}

// A null id matches nothing, so QueryInterface answers it with OSIO_RC_NOINTERFACE instead of
// reading through it.
bool SameIid(const KQT_IID* a, const KQT_IID& b)
{
    return a && std::memcmp(a, &b, sizeof b) == 0;
}

// ---- the open-object list ----------------------------------------------------------

// Runs `step(list)` under the OSIO gate; nothing when the engine is not
// started or the gate cannot be taken.
template <class Step>
void UnderGate(Step step)
{
    DalDescBlk* d = DalAnchor();
    // pOpenObjects is the sign that the engine is started: OSIO_Startup sets it after the gate
    // exists, and OSIO_Shutdown clears it before deleting the gate. The caller is not told when
    // the step was skipped, so a step must be something that can be left out.
    if (!d || !d->pOpenObjects || envgfloc()->EnvClsGate(d->hOsioGate) != 0)
        return;
    step(d->pOpenObjects);
    envgfloc()->EnvOpeGate(d->hOsioGate);
}

// Declared ahead because the definitions depend on each other in a circle: OSIO_Release needs the
// destructor, while the constructor needs kMethods, which in turn needs every method.
OSIO_Object* OSIO_Constructor();
void OSIO_Destructor(OSIO_Object* pObj);

// ---- the methods -----------------------------------------------------------------------

uint32_t OSIO_AddRef(OSIO_Object* pI)
{
    MethodCall c;
    Enter(c, "OSIO_AddRef");
    // The count is taken from the atomic operation itself, not from a second read of RefCount,
    // which another thread could have changed in between.
    uint32_t count = static_cast<uint32_t>(__atomic_add_fetch(&pI->RefCount, 1, __ATOMIC_ACQ_REL));
    LeaveValue(c, count, __LINE__);
    return count;
}

uint32_t OSIO_QueryInterface(OSIO_Object* pI, const KQT_IID* riid, void** ppvObj)
{
    MethodCall c;
    Enter(c, "OSIO_QueryInterface");
    // Both ids lead to the same pointer, since the object has a single interface. A successful
    // query adds a reference that the caller has to release.
    if (!SameIid(riid, IID_KQT_IUnknown) && !SameIid(riid, IID_iOSIO)) {
        if (ppvObj)
            *ppvObj = nullptr;
        LeaveValue(c, OSIO_RC_NOINTERFACE, __LINE__);
        return OSIO_RC_NOINTERFACE;
    }
    if (ppvObj)
        *ppvObj = pI;
    OSIO_AddRef(pI);
    LeaveValue(c, 0, __LINE__);
    return 0;
}

// The release that brings the count to 0 closes the object, whatever its
// state, and frees it.
uint32_t OSIO_Release(OSIO_Object* pI)
{
    MethodCall c;
    Enter(c, "OSIO_Release");
    // The subtraction yields the new count, so with two references the first release returns 1 and
    // the second 0. Only one thread can see the 0, which makes the close and the free below happen
    // once.
    uint32_t count = static_cast<uint32_t>(__atomic_sub_fetch(&pI->RefCount, 1, __ATOMIC_ACQ_REL));
    if (count == 0) {
        // The close comes first because it works on the object, which the destructor frees. Its
        // result is dropped: the caller gets the count, so anyone who needs the outcome of the
        // close has to call Close or CloseEx beforehand.
        OSIO_CloseDcbEx(pI, c.pThd, 0, nullptr, nullptr);
        OSIO_Destructor(pI);
    }
    // Uses the local count and the call frame only, because pI may already be freed here.
    LeaveValue(c, count, __LINE__);
    return count;
}

void ClearOsioError()
{
    dalgfloc()->pDalClearOSIOError();
}

uint32_t OSIO_Open(OSIO_Object* pI, const char* pOption)
{
    MethodCall c;
    Enter(c, "OSIO_Open");
    // Cleared before the open starts, so that an error found afterwards does not stem from an
    // earlier call.
    ClearOsioError();
    return Leave(c, OSIO_OpenDcb(pI, c.pThd, pOption), __LINE__);
}

uint32_t OSIO_CloseEx(OSIO_Object* pI, int32_t bFree, KQT_HHEAP hHeap, OSIO_Manifest** ppManifestP,
                      OSIO_Manifest** ppManifestS)
{
    MethodCall c;
    Enter(c, "OSIO_CloseEx");
    // The result is kept before the optional release, which may free the object. With bFree set
    // the caller gives up its reference and must not use pI again unless it holds another one.
    uint32_t r = OSIO_CloseDcbEx(pI, c.pThd, hHeap, ppManifestP, ppManifestS);
    if (bFree)
        pI->pVtbl->Release(pI);
    return Leave(c, r, __LINE__);
}

uint32_t OSIO_Close(OSIO_Object* pI, const char*, int32_t bFree)
{
    MethodCall c;
    Enter(c, "OSIO_Close");
    // The short form of CloseEx: no heap and no manifests are asked for, and bFree keeps its
    // meaning there. The second parameter is ignored.
    return Leave(c, pI->pVtbl->CloseEx(pI, bFree, 0, nullptr, nullptr), __LINE__);
}

// The four transfers: request 0 write, 1 read; access method 1 sequential
// (block 0), 2 direct.
uint32_t Transfer(const char* func, OSIO_Object* pI, DECB* pDecb, void* pBuffer, int32_t length, int32_t request,
                  int32_t method, uint32_t block)
{
    MethodCall c;
    Enter(c, func);
    // A trace line, not a failure: it goes to the trace alone, never to the
    // user's screen as a system error.
    if (KqtTrcLevelOn(&c.Frame, 21) && request == OSIO_REQ_WRITE && method == 1)
        KqtTrc(&c.Frame, c.Site, "SL21", __LINE__, "Valid Entry into OSIO_Write - All is still well");
    // The level is tested first so that the texts are formatted only when they will be traced. The
    // block number, and the block trace that goes with it, appear only for direct access, as
    // sequential calls pass block 0.
    if (KqtTrcLevelOn(&c.Frame, 19)) {
        const char* what = request == OSIO_REQ_READ ? "Read" : "Write";
        if (method == 1) {
            KqtTrc(&c.Frame, c.Site, "SL19", __LINE__, "Scheduling BSAM %s - dcb = %8.8lx, length = %d", what,
                   Address(pI), length);
        } else {
            KqtTrc(&c.Frame, c.Site, "SL19", __LINE__, "Scheduling BDAM %s - dcb = %8.8lx, length = %d, block # = %d",
                   what, Address(pI), length, static_cast<int>(block));
            OSIO_BlockTrace(pI, c.pThd, block);
        }
    }
    // This only schedules the transfer. A result of 0 means the request was accepted; its outcome
    // is fetched by a later Check with the same DECB, so DECB and buffer have to stay valid until
    // then.
    return Leave(c, OSIO_Schedule(pI, c.pThd, pDecb, request, method, pBuffer, length, block), __LINE__);
}

uint32_t OSIO_Read(OSIO_Object* pI, DECB* pDecb, void* pBuffer, int32_t length)
{
    return Transfer("OSIO_Read", pI, pDecb, pBuffer, length, OSIO_REQ_READ, 1, 0);
}

uint32_t OSIO_Write(OSIO_Object* pI, DECB* pDecb, void* pBuffer, int32_t length)
{
    return Transfer("OSIO_Write", pI, pDecb, pBuffer, length, OSIO_REQ_WRITE, 1, 0);
}

uint32_t OSIO_ReadDirect(OSIO_Object* pI, DECB* pDecb, void* pBuffer, int32_t length, uint32_t blockAddress)
{
    return Transfer("OSIO_ReadDirect", pI, pDecb, pBuffer, length, OSIO_REQ_READ, 2, blockAddress);
}

uint32_t OSIO_WriteDirect(OSIO_Object* pI, DECB* pDecb, void* pBuffer, int32_t length, uint32_t blockAddress)
{
    return Transfer("OSIO_WriteDirect", pI, pDecb, pBuffer, length, OSIO_REQ_WRITE, 2, blockAddress);
}

uint32_t OSIO_Check(OSIO_Object* pI, DECB* pDecb)
{
    MethodCall c;
    Enter(c, "OSIO_Check");
    return Leave(c, OSIO_CheckFile(pI, c.pThd, pDecb), __LINE__);
}

uint32_t OSIO_GetMappedFilePtr(OSIO_Object*, void** ppMappedFile)
{
    MethodCall c;
    Enter(c, "OSIO_GetMappedFilePtr");
    // No mapping is ever handed out: the output is set to null and the call is refused, whatever
    // the state of the object.
    if (ppMappedFile)
        *ppMappedFile = nullptr;
    return Leave(c, OSIO_RC_BAD_CALL, __LINE__);
}

uint32_t OSIO_OpenExNew(OSIO_Object* pI, OSIO_OpenExNewPB* pONPB)
{
    MethodCall c;
    Enter(c, "OSIO_OpenExNew");
    ClearOsioError();
    // A null parameter block is refused before the open code is reached, but the previous error
    // has been cleared by then.
    return Leave(c, pONPB ? OSIO_OpenDcbExNew(pI, c.pThd, pONPB) : OSIO_RC_BAD_CALL, __LINE__);
}

uint32_t OSIO_OpenExExisting(OSIO_Object* pI, OSIO_OpenExExistingPB* pOEPB, const char* pOption)
{
    MethodCall c;
    Enter(c, "OSIO_OpenExExisting");
    ClearOsioError();
    return Leave(c, pOEPB ? OSIO_OpenDcbExExisting(pI, c.pThd, pOEPB, pOption) : OSIO_RC_BAD_CALL, __LINE__);
}

uint32_t OSIO_GetGuid(OSIO_Object* pI, char* pGuid)
{
    MethodCall c;
    Enter(c, "OSIO_GetGuid");
    if (pGuid) {
        // The copy is bounded by the field even if it holds no terminator, leaving room for the
        // one added below. The caller's buffer must therefore hold up to sizeof GUIDText bytes. A
        // null pGuid copies nothing and still returns 0.
        size_t n = strnlen(pI->GUIDText, sizeof pI->GUIDText - 1);
        std::memcpy(pGuid, pI->GUIDText, n);
        pGuid[n] = '\0';
    }
    return Leave(c, 0, __LINE__);
}

uint32_t OSIO_StopCompression(OSIO_Object* pI)
{
    MethodCall c;
    Enter(c, "OSIO_StopCompression");
    // The DECB lives in this frame, so the request is checked before returning rather than left to
    // the caller. If scheduling fails there is nothing to check, and that code is returned as it
    // is.
    DECB decb{};
    uint32_t r = OSIO_Schedule(pI, c.pThd, &decb, OSIO_REQ_STOP_COMPRESSION, 1, nullptr, 0, 0);
    if (r == 0)
        r = pI->pVtbl->Check(pI, &decb);
    return Leave(c, r, __LINE__);
}

uint32_t OSIO_GetFileInformation(OSIO_Object* pI, OSIO_GetFileInfoPB* pGFIPB)
{
    MethodCall c;
    Enter(c, "OSIO_GetFileInformation");
    return Leave(c, OSIO_GetFileInformationX(pI, c.pThd, pGFIPB), __LINE__);
}

uint32_t OSIO_SetBypassMasteringOnClose(OSIO_Object* pI)
{
    MethodCall c;
    Enter(c, "OSIO_SetBypassMasteringOnClose");
    // The flag is kept on this object, whereas the RSM entry below takes no object. That entry is
    // called only when RSM is active and supplies it; without it the flag alone is set and the
    // call still succeeds.
    pI->bBypassMastering = 1;
    RSM_PubFunc* rsm = DalRsmActive();
    if (rsm && rsm->RSM_BYPASS_MASTERING)
        rsm->RSM_BYPASS_MASTERING();
    return Leave(c, 0, __LINE__);
}

// Fetching the counters leaves the object's close as it was: an output
// file is completed, not deleted, after its statistics have been read.
uint32_t OSIO_GetIOStatistics(OSIO_Object* pI, OSIOStatistics* pStat)
{
    MethodCall c;
    Enter(c, "OSIO_GetIOStatistics");
    if (pStat) {
        // Each counter is read whole, but the four loads are not one snapshot: transfers running
        // meanwhile may show in one counter and not yet in another. A null pStat reads nothing and
        // returns 0.
        pStat->BackwardReferences = __atomic_load_n(&pI->BackwardReferences, __ATOMIC_RELAXED);
        pStat->LogIOs = __atomic_load_n(&pI->LogIOs, __ATOMIC_RELAXED);
        pStat->CacheHits = __atomic_load_n(&pI->CacheHits, __ATOMIC_RELAXED);
        pStat->PhyIOs = __atomic_load_n(&pI->PhyIOs, __ATOMIC_RELAXED);
    }
    return Leave(c, 0, __LINE__);
}

// The entries are matched to the slots of iOSIOVtbl by position alone. Read and Write, or
// ReadDirect and WriteDirect, have the same signature, so swapping them would compile and silently
// turn reads into writes.
const iOSIOVtbl kMethods = {
    OSIO_QueryInterface,
    OSIO_AddRef,
    OSIO_Release,
    OSIO_Open,
    OSIO_Close,
    OSIO_Read,
    OSIO_Write,
    OSIO_ReadDirect,
    OSIO_WriteDirect,
    OSIO_Check,
    OSIO_GetMappedFilePtr,
    OSIO_OpenExNew,
    OSIO_OpenExExisting,
    OSIO_CloseEx,
    OSIO_GetGuid,
    OSIO_StopCompression,
    OSIO_GetFileInformation,
    OSIO_SetBypassMasteringOnClose,
    OSIO_GetIOStatistics,
};

// ---- construction and destruction ------------------------------------------------------

OSIO_Object* OSIO_Constructor()
{
    void* mem = memgfloc()->MemAlloc(sizeof(OSIO_Object), OSIO_FAB_SUBPOOL);
    if (!mem)
        return nullptr;
    // Zeroing gives the starting state that other code relies on: RefCount 0, no heap,
    // bInitialized off, and a null Link.pOwner, which marks the object as not listed.
    std::memset(mem, 0, sizeof(OSIO_Object));
    auto* o = static_cast<OSIO_Object*>(mem);
    o->pVtbl = &kMethods;
    KqtSetHeader(&o->Header, sizeof(OSIO_Object), "OSIO_Object", KQT_CBID_OSIO);
    // Done last, so that the object has its method table and header before others can find it in
    // the list. The reference count is still 0 here; Create adds the first reference.
    UnderGate([&](iLL* list) { list->lpVtbl->Insert(list, o); });
    return o;
}

// An object created while the engine was not started was never listed:
// only a listed object is taken out of the list.
void OSIO_Destructor(OSIO_Object* pObj)
{
    pObj->pVtbl = nullptr;
    UnderGate([&](iLL* list) {
        // The owner is read inside the gate, so that the test and the removal are one step for
        // other users of the list.
        if (pObj->Link.pOwner == static_cast<void*>(list))
            list->lpVtbl->Remove(list, pObj, nullptr);
    });
    // Size and subpool repeat those of the allocation in OSIO_Constructor and have to change
    // together with them.
    memgfloc()->MemFree(pObj, sizeof(OSIO_Object), OSIO_FAB_SUBPOOL);
}

// The entries of an exit list up to and with the first one marked last;
// -1 when it has more than the object can hold (an unmarked end included).
int CountExits(const OSIO_ExitListEntry* list)
{
    // No list counts as 0 exits, which is valid. With the last mark on the third entry the result
    // is 3, since the marked entry belongs to the list.
    if (!list)
        return 0;
    for (int i = 0; i < OSIO_EXIT_LIST_MAX; ++i)
        if (list[i].ExitWord & OSIO_EXIT_LAST)
            return i + 1;
    return -1;
}

OSIO_Object* Create(int32_t accessMethod, OSIO_ExitListEntry* pExitList)
{
    // The arguments are checked before anything is allocated, so a refusal leaves nothing to undo.
    int exits = CountExits(pExitList);
    if (exits < 0 || (accessMethod != 1 && accessMethod != 2))
        return nullptr;
    OSIO_Object* o = OSIO_Constructor();
    if (!o)
        return nullptr;
    o->AccessMethod = static_cast<int8_t>(accessMethod);
    if (exits > 0) {
        // The object works from its own copy, so the caller's list may go away after creation.
        // CountExits has limited the number to OSIO_EXIT_LIST_MAX, so the copy fits. Without exits
        // pExitList stays null.
        std::memcpy(o->ExitListCopy, pExitList, exits * sizeof(OSIO_ExitListEntry));
        o->pExitList = o->ExitListCopy;
    }
    void* itf = nullptr;
    // This raises the count from 0 to 1. That one reference belongs to the caller, whose matching
    // Release closes and frees the object.
    o->pVtbl->QueryInterface(o, &IID_iOSIO, &itf);
    return static_cast<OSIO_Object*>(itf);
}

}  // namespace

// =====================================================================================

OSIO_Object* CreateInstanceOfOSIO(int32_t accessMethod, OSIO_ExitListEntry* pExitList)
{
    MethodCall c;
    Enter(c, "CreateInstanceOfOSIO");
    // Null comes back for an access method other than 1 or 2, for an exit list without an end mark
    // in range, and when storage runs out.
    OSIO_Object* o = Create(accessMethod, pExitList);
    LeaveValue(c, reinterpret_cast<uintptr_t>(o), __LINE__);
    return o;
}

OSIO_Object* CreateInstanceOfBSAM(void)
{
    return CreateInstanceOfOSIO(1, nullptr);
}

uint32_t OSIO_Initialize(OSIO_Object* pObj, ENV_ThrdDesc* pThd)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_Initialize");
    // A repeated call on an object already set up changes nothing. The flag is set only at the
    // very end, so after a failure the next call runs the whole set-up again.
    if (pObj->bInitialized)
        return OSIO_Leave(c, 0, __LINE__);
    // Without a thread or its system definition the code page is 0 and the object is treated as
    // not Windows, with "/" as separator.
    KQT_OSYSDEF* sys = pThd ? pThd->pOsysDef : nullptr;
    pObj->CodePage = sys ? static_cast<int16_t>(sys->CodeP1) : 0;
    pObj->OpenTime = static_cast<uint32_t>(std::time(nullptr));
    pObj->pMcbWrite = &pObj->Mcb[0];
    pObj->pMcbMaster = &pObj->Mcb[1];
    int16_t rc = memgfloc()->MemHeapOpen(&pObj->hHeap, 4, 0);
    if (rc != 0) {
        char text[64];
        envgfloc()->EnvASPFmtBuf(text, sizeof text, "Mem_HeapOpen (rc = %d)", static_cast<int>(rc));
        // The heap's own code goes into the recorded error; the caller gets OSIO_RC_RECORDED
        // instead of it.
        OSIO_HandleError3(pObj, pThd, 9424, rc, nullptr, text, "OSIO_Initialize");
        pObj->hHeap = 0;
        return OSIO_Leave(c, OSIO_RC_RECORDED, __LINE__);
    }
    bool windows = sys && sys->OpSys == 'W';
    pObj->bNotWindows = !windows;
    std::strcpy(pObj->PathSeparator, windows ? "\\" : "/");
    uint32_t r = OSIO_InitThread(pObj, pThd);
    if (r != 0) {
        // The next open makes its own heap.
        memgfloc()->MemHeapClose(pObj->hHeap);
        pObj->hHeap = 0;
        return OSIO_Leave(c, r, __LINE__);
    }
    pObj->bInitialized = 1;
    return OSIO_Leave(c, 0, __LINE__);
}

void OSIO_Terminate(OSIO_Object* pObj, ENV_ThrdDesc* pThd)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_Terminate");
    if (pObj->bInitialized) {
        // Cleared first, so that a second call does no more than trace its entry and exit.
        pObj->bInitialized = 0;
        if (KqtTrcLevelOn(&c.Frame, 19))
            OSIO_BlockTrace(pObj, pThd, 0xFFFFFFFFu);
        OSIO_TermThread(pObj, pThd);
        // Comes before the control blocks, buffers and heap below are released, so that mastering
        // is finished with them.
        OSIO_JoinMastering(pObj);
        for (OSIO_MCB& m : pObj->Mcb)
            OSIO_ReleaseMCB(&m);
        OSIO_FreeFABs(pObj, pThd, "OSIO_Terminate");
        OSIO_TermPMGOCB(pObj, pThd);
        OSIO_TermPMGICB(pObj, pThd);
        OSIO_FreeReadAhead(pObj);
        OSIO_FreeSegmentAhead(pObj);
        OSIO_ReleaseOutputLocks(pObj);
        if (pObj->pTapeOverride) {
            // Wiped while the storage is still there, and the target's pointer is cleared along
            // with the object's own, so that neither is left pointing at the old parameters.
            OSIO_Wipe(pObj->pTapeOverride, sizeof(OSIO_TapeParms));
            pObj->ONPB.Target[0].pTapeParms = nullptr;
            pObj->pTapeOverride = nullptr;
        }
        if (pObj->hHeap) {
            // The wipe must precede the heap close: this block goes away with the heap, which is
            // why its pointer is cleared only afterwards.
            if (pObj->pCentera)
                OSIO_Wipe(pObj->pCentera, sizeof(OSIO_TapeParms));
            memgfloc()->MemHeapClose(pObj->hHeap);
            pObj->hHeap = 0;
            pObj->pCentera = nullptr;
        }
    }
    if (KqtTrcExitOn(&c.Frame))
        KqtTrc(&c.Frame, c.Site, "STDX", __LINE__, "%s", "");
    // The frame is closed directly, as there is no result to pass through OSIO_Leave.
    envgfloc()->EnvKnlFrmEpi(&c.Frame, DAL_COMP);
}

namespace {

// The two vector entries that work on an object of their own: a direct
// access object set up for `pArg`, `work` done on it, the object released;
// the result's low 16 bits.
template <class Work>
int16_t OnTemporaryObject(const char* func, void* pArg, Work work)
{
    MethodCall c;
    Enter(c, func);
    DAL_PubFunc* dal = dalgfloc();
    dal->pDalClearOSIOError();
    OSIO_Object* o = dal->pCreateInstanceOfOSIO(2, nullptr);
    // Stays in place when no object could be created, so that case is reported as a bad call.
    uint32_t r = OSIO_RC_BAD_CALL;
    if (o) {
        r = OSIO_Initialize(o, c.pThd);
        if (r == 0) {
            // Set between set-up and work, so that the work finds it on the object. When set-up
            // fails the work is skipped and its code is returned.
            o->pArg = pArg;
            r = work(o, c.pThd);
        }
        // Drops the only reference, so the object is closed and freed here on both the good and
        // the failed path. The result was saved in r before.
        o->pVtbl->Release(o);
    }
    // A value of 0x00012345 comes back as 0x2345, and one whose low half is 0xFFFF as -1. The
    // trace line below goes through uint16_t, so that -1 shows as 65535 and not as a sign-extended
    // pointer-sized number.
    int16_t rc = static_cast<int16_t>(r & 0xFFFFu);
    LeaveValue(c, static_cast<uint16_t>(rc), __LINE__);
    return rc;
}

}  // namespace

int16_t ValidateSegment(const char* pFileName, const char* pGUID, int32_t segNum, void* pArg)
{
    return OnTemporaryObject("ValidateSegment", pArg, [&](OSIO_Object* o, ENV_ThrdDesc* pThd) {
        // The GUID is optional. When given, it is stored on the temporary object, cut to the size
        // of the field, and also passed on for the validation itself.
        if (pGUID)
            envgfloc()->EnvASPSafeCopy(o->GUIDText, pGUID, sizeof o->GUIDText);
        return OSIO_ValidateFile(o, pThd, pFileName, pGUID, segNum, nullptr);
    });
}

int16_t DeleteArchivedTapeFiles(uint32_t archiveId, void* pArg)
{
    return OnTemporaryObject("DeleteArchivedTapeFiles", pArg, [&](OSIO_Object* o, ENV_ThrdDesc* pThd) {
        return OSIO_DeleteArchivedTapeFiles(o, pThd, archiveId);
    });
}

// ---- engine start-up and shutdown ------------------------------------------------------

int16_t OSIO_Startup(void)
{
    // The steps form a chain in which each runs only if the one before succeeded, and the first
    // failure sets both rc and text. A gate created before the list failed stays in the
    // descriptor, where OSIO_Shutdown finds and deletes it.
    DalDescBlk* d = DalAnchor();
    int16_t rc = 0;
    const char* text = nullptr;
    if (!d) {
        rc = KQT_FAILED;
        text = "Unable to obtain DalDescBlk pointer in OSIO_Startup";
    } else if ((rc = envgfloc()->EnvCreGate(&d->hOsioGate)) != 0) {
        text = "Unable to create OSIO serialization gate";
    } else if (!(d->pOpenObjects = CreateInstanceOfLinkedList())) {
        rc = KQT_FAILED;
        text = "Unable to create OSIO object linked list object";
    } else {
        // The list has to know where the link sits inside an object before the first one is
        // inserted.
        d->pOpenObjects->lpVtbl->SetOffset(d->pOpenObjects, OSIO_LINK_OFFSET);
        OSIO_BuildHashTable(d);
    }
    if (text)
        OSIO_StartSystemError(text, rc);
    return rc;
}

// Releases every object still listed until it is gone, then the list and
// the gate. Runs at process end, when no other thread uses the engine.
void OSIO_Shutdown(void)
{
    DalDescBlk* d = DalAnchor();
    if (!d)
        return;
    if (iLL* list = d->pOpenObjects) {
        void* element = nullptr;
        void* released = nullptr;
        // An object still first after its last release was not unlisted:
        // stop rather than touch it again.
        while (list->lpVtbl->Next(list, nullptr, &element) == 0 && element && element != released) {
            auto* obj = static_cast<OSIO_Object*>(element);
            // An object with three references left returns 2, 1 and then 0. That last release
            // closes it and takes it off the list under the gate, so list and gate must outlive
            // this loop.
            while (obj->pVtbl->Release(obj) != 0) {
            }
            released = element;
        }
        list->lpVtbl->Release(list);
        // From here on UnderGate does nothing, so an object destroyed later no longer touches the
        // list.
        d->pOpenObjects = nullptr;
    }
    if (d->hOsioGate) {
        envgfloc()->EnvDelGate(d->hOsioGate);
        d->hOsioGate = 0;
    }
}

// ---- byte order ---------------------------------------------------------------------

namespace {

constexpr bool kHostLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

}  // namespace

uint32_t OSIO_HtoNl(uint32_t value)
{
    // The format's order is little-endian, unlike the usual network order the name suggests. On a
    // little-endian host the value passes unchanged; on a big-endian one 0x11223344 becomes
    // 0x44332211.
    return kHostLittleEndian ? value : __builtin_bswap32(value);
}

uint32_t OSIO_NtoHl(uint32_t value)
{
    // Swapping bytes twice restores the value, so one function serves both directions.
    return OSIO_HtoNl(value);
}

uint64_t OSIO_HtoNll(uint64_t value)
{
    return kHostLittleEndian ? value : __builtin_bswap64(value);
}

uint64_t OSIO_NtoHll(uint64_t value)
{
    return OSIO_HtoNll(value);
}
