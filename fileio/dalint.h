// dalint.h - what the modules of file allocation share among themselves:
// the entry bracket of the Dal entry points, the DAL gate, the settings,
// the OSIO error layer, the linked list, the segment hash, the open heap and
// file access blocks, and the file layer: files, paths and devices, mapped
// files, search, copy and compare.
#pragma once

#include "dalosio.h"
#include "kqtfrm.h"
#include "kqtblk.h"
#include "rsmvec.h"
#include "kqtthrd.h"

#include <sys/uio.h>

#include <condition_variable>
#include <mutex>
#include <thread>

// ---- the entry bracket (dalwmain) ------------------------------------------
// Source module named in the exit processing of every Dal entry point.
extern const char* const DAL_EXIT_MODULE;

// One call of an entry point: its frame, its guard record and its outcome.
struct DalCall {
    s_Env_Frame Frame;
    ERR_XcptRec Rec;
    ENV_ThrdDesc* pThd = nullptr;
    DalDescBlk* pDesc = nullptr;
    const char* Func;
    int16_t Kind = KQT_ASP_SUCCESS;
    int16_t Code = 0;
    int32_t Line = 0;
    const char* Text = "";
    bool Gated = false;         // the body holds the DAL gate
    char WorkBuf[256];

    explicit DalCall(const char* func) : Frame{}, Rec{}, Func(func), WorkBuf{} {}
};

enum DalGateUse { DAL_NO_GATE, DAL_GATED };

// Records the outcome of a body; returns `code`.
int16_t DalOutcome(DalCall& c, int16_t kind, int16_t code, int32_t line, const char* text = "");
// Section 1 up to the work: guard, anchor, cleared error area, entry trace,
// the gate. False when the work must not run (the outcome is recorded).
bool DalEnterBody(DalCall& c, DalGateUse gate);
void DalBodyException(DalCall& c, int32_t line);
void DalExitSection(DalCall& c);
void DalExitException(DalCall& c, int32_t line);
// Exit processing and the frame's end; the code the entry point returns.
int16_t DalFinish(DalCall& c);

// Runs `body(DalCall&)` inside the bracket: exceptions end it with -1, the
// gate taken for it is given back whatever happens.
template <class Body>
int16_t DalEntry(const char* func, DalGateUse gate, Body body)
{
    DalCall c(func);
    envgfloc()->EnvKnlFrmPro(&c.Frame, DAL_COMP);
    try {
        if (DalEnterBody(c, gate))
            body(c);
    } catch (...) {
        DalBodyException(c, __LINE__);
    }
    try {
        DalExitSection(c);
    } catch (...) {
        DalExitException(c, __LINE__);
    }
    return DalFinish(c);
}

// Internal functions that get the thread descriptor: the same exit
// processing, without guards.
struct DalIntCall {
    s_Env_Frame Frame;
    const char* Func;
    char WorkBuf[256];
};
void DalIntEnter(DalIntCall& c, ENV_ThrdDesc* pThd, const char* func);
int16_t DalIntLeave(DalIntCall& c, int16_t kind, int16_t code, int32_t line, const char* text = "");

// ---- process, thread and gate (dalcproc) ------------------------------------
DalDescBlk* DalAnchor();
DalThrdBlk* DalThreadBlock(ENV_ThrdDesc* pThd);
int16_t DalLclSetStdDDNames(ENV_ThrdDesc* pThd, DalDescBlk* pDesc);
int16_t DalIntCloseGate(ENV_ThrdDesc* pThd, DalDescBlk* pDesc);
int16_t DalIntOpenGate(ENV_ThrdDesc* pThd, DalDescBlk* pDesc);

// ---- the DD table (dalwmain) ---------------------------------------------------
int16_t DalIntFindDDEntry(ENV_ThrdDesc* pThd, DalDescBlk* pDesc, const char* ddName, DalDDEntry** out);
int16_t DalIntNewDDEntry(ENV_ThrdDesc* pThd, DalDescBlk* pDesc, const char* ddName, const char* fileName,
                         int32_t bDeleteOnFree, DalAllocMsg* msg);
int16_t DalIntFindFile(ENV_ThrdDesc* pThd, DalDescBlk* pDesc, const char* fileName, uint64_t* size);

// ---- the vector's entries (dalcproc, dalwmain, dalwopts, dalcoerr, dalcllst, dalcdynm)
int16_t DalProcessInit(void);
void DalProcessTerm(void);
int16_t DalThreadAct(void);
void DalThreadTerm(void);
int16_t DalAllocExisting(DalExistParm* parm, DalAllocMsg* msg);
int16_t DalAllocNew(DalNewParm* parm, DalAllocMsg* msg);
int16_t DalAllocSysout(void* request, DalAllocMsg* msg);
int16_t DalFree(const char* ddName, DalAllocMsg* msg);
int16_t DalFind(const char* ddName);
int16_t DalCatList(void* request, DalAllocMsg* msg);
int16_t DalSetJFCB(void* request);
int16_t DalSetDCB(const char* ddName, int16_t* blockSize, int16_t* recordLen, char fileType);
int16_t DalGetStdDDNamePtr(int32_t index, char** out);
int16_t DalFilenameFromDDName(const char* ddName, char** out);
char* DalWrapGetStdDDNamePtr(int32_t index);
iLL* CreateInstanceOfLinkedList(void);
// A list's moves as its methods make them, without the method's frame,
// trace and cleared error area: for the work queues, whose elements move
// several times a request under the queue lock. Take unlinks the given
// element, or the first one for null (null when the list is empty); After
// gives the element after the given one, or the first for null.
void OSIO_ListAppend(iLL* pI, void* element);
void OSIO_ListPrepend(iLL* pI, void* element);
void* OSIO_ListTake(iLL* pI, void* element);
void* OSIO_ListAfter(iLL* pI, void* element);
uint32_t OSIO_ListCount(iLL* pI);
int16_t DalSetTempDirName(const char* dirName);
int16_t DalSetCallbacks(DalCallbackVec* callbacks);
DalCallbackVec* DalGetCallbacks(void);
int16_t DalGetLastOSIOError(OSIO_Error** out);
int16_t DalSetOption(int32_t option, const char* value);
int16_t DalClearOSIOError(void);
int16_t DalGetTempFileName(char* out);
int16_t DalSetCallbacksEx(DalCallbackVecEx* callbacks);
DalCallbackVecEx* DalGetCallbacksEx(void);
int16_t DalGetTempPath(char* out);

// ---- settings shared with the engine's threads (dalwopts) ----------------------
// The temporary directory as set (empty: the system's), copied under the
// settings lock.
void DalLclTempDir(DalDescBlk* pDesc, char out[DAL_FILENAME_MAX]);
// Callback slot 0 to 15, read under the settings lock; null when not supplied.
DalCallbackFn DalLclCallback(DalDescBlk* pDesc, int slot);

// ---- removable storage management ------------------------------------------------
// The vector of component 22 when the service is active, else null.
RSM_PubFunc* DalRsmActive();

// ---- OSIO error layer (dalcoerr) ----------------------------------------------
uint32_t OSIO_SetError(OSIO_Object* pObj, ENV_ThrdDesc* pThd, int32_t rcSubComp, int32_t rcSummary, int32_t rc,
                       int32_t rcDetail, const char* failingFunction, const char* fileName, const char* message);
uint32_t OSIO_ErrorMessage(OSIO_Object* pObj, ENV_ThrdDesc* pThd, int32_t rcSummary, int32_t rc,
                           const char* failingFunction, const char* fileName, const char* message, int32_t bTrace);
uint32_t OSIO_HandleError(OSIO_Object* pObj, ENV_ThrdDesc* pThd, int16_t rcSummary, int16_t rc, OSIO_FAB* pFAB,
                          const char* failingFunction, const char* context);
uint32_t OSIO_HandleErrorI(OSIO_Object* pObj, ENV_ThrdDesc* pThd, uint32_t sysErr, int16_t rcSummary, int16_t rc,
                           OSIO_FAB* pFAB, const char* failingFunction, const char* context);
uint32_t OSIO_HandleError2(OSIO_Object* pObj, ENV_ThrdDesc* pThd, int16_t rcSummary, int16_t rc,
                           const char* fileName, const char* failingFunction, const char* context);
uint32_t OSIO_HandleError2I(OSIO_Object* pObj, ENV_ThrdDesc* pThd, uint32_t sysErr, int16_t rcSummary, int16_t rc,
                            const char* fileName, const char* failingFunction, const char* context);
uint32_t OSIO_HandleError3(OSIO_Object* pObj, ENV_ThrdDesc* pThd, int16_t rcSummary, int16_t rc,
                           const char* fileName, const char* failingFunction, const char* context);
uint32_t OSIO_HandleErrorNT(OSIO_Object* pObj, ENV_ThrdDesc* pThd, int16_t rcSummary, int16_t rc,
                            const char* fileName, const char* failingFunction, const char* context);
uint32_t OSIO_HandleOffsetError(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, int32_t bRead,
                                int64_t offset, int32_t length);
uint32_t OSIO_TransferRsmError(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* failingFunction,
                               const char* fileName, const char* volumeName);
uint32_t OSIO_SetErrorHasOccurred(OSIO_Object* pObj, ENV_ThrdDesc* pThd, int32_t value);
// Whether a failure has marked the object; the worker and the caller both
// read and set it.
int32_t OSIO_ErrorHasOccurred(const OSIO_Object* pObj);
// Whether the caller's abort byte is set; another thread of the caller
// sets it while the worker, a mastering thread or a check reads it.
bool OSIO_AbortRequested(const OSIO_Object* pObj);
uint32_t OSIO_ReportVolume(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* volumeName);
uint32_t OSIO_BlockTrace(OSIO_Object* pObj, ENV_ThrdDesc* pThd, uint32_t blockNo);
uint32_t OSIO_SetAuxCode(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, int16_t rc);
void OSIO_StartSystemError(const char* message, int32_t code);
// Writes a text and a line feed where a debugger attached to the process sees it.
void OSIO_DebugOutput(const char* text);
// The low 16 bits of an OSIO result into the thread's RetCode, and the
// "STDX" trace "hr = %hd" when exit tracing is on; returns `result`.
uint32_t OSIO_Return(s_Env_Frame* frame, const KqtSite& site, uint32_t result, int32_t line);

// ---- the segment hash (dalcoseg) ---------------------------------------------------
void OSIO_BuildHashTable(DalDescBlk* pDesc);
uint32_t OSIO_Hash(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const void* buffer, uint32_t size, uint32_t prevHash);

// ---- engine start-up and shutdown, the OSIO object (dalcosio) ----------------------
int16_t OSIO_Startup(void);
void OSIO_Shutdown(void);
OSIO_Object* CreateInstanceOfOSIO(int32_t accessMethod, OSIO_ExitListEntry* pExitList);
OSIO_Object* CreateInstanceOfBSAM(void);
int16_t ValidateSegment(const char* pFileName, const char* pGUID, int32_t segNum, void* pArg);
// Deletes the archive copies of an archived file, on an object of its own.
int16_t DeleteArchivedTapeFiles(uint32_t archiveId, void* pArg);
// Per-open set-up (heap, worker) and tear-down.
uint32_t OSIO_Initialize(OSIO_Object* pObj, ENV_ThrdDesc* pThd);
void OSIO_Terminate(OSIO_Object* pObj, ENV_ThrdDesc* pThd);
// Lets go of the locks an output object holds on its targets (see OSIO_OpenDcbExNew).
void OSIO_ReleaseOutputLocks(OSIO_Object* pObj);
// Byte order of the numeric arrays of the segmented file format: least
// significant byte first.
uint32_t OSIO_HtoNl(uint32_t value);
uint32_t OSIO_NtoHl(uint32_t value);
uint64_t OSIO_HtoNll(uint64_t value);
uint64_t OSIO_NtoHll(uint64_t value);

// ---- the I/O worker and its work elements (dalcothd) -------------------------------
uint32_t OSIO_InitThread(OSIO_Object* pObj, ENV_ThrdDesc* pThd);
void OSIO_TermThread(OSIO_Object* pObj, ENV_ThrdDesc* pThd);
uint32_t OSIO_Schedule(OSIO_Object* pObj, ENV_ThrdDesc* pThd, DECB* pDecb, int32_t request, int32_t accessMethod,
                       void* pBuffer, int32_t length, uint32_t blkNo);
uint32_t OSIO_CheckFile(OSIO_Object* pObj, ENV_ThrdDesc* pThd, DECB* pDecb);
uint32_t OSIO_DcbAbend(OSIO_Object* pObj, ENV_ThrdDesc* pThd, int16_t rcSummary);
uint32_t OSIO_WaitForWorkCompletion(OSIO_Object* pObj, ENV_ThrdDesc* pThd);
OSIO_WorkElement* OSIO_NewWorkElement(OSIO_Object* pObj, ENV_ThrdDesc* pThd);
void OSIO_DeleteWorkElement(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_WorkElement* pWE);
void OSIO_DeleteWEsAndQueue(OSIO_Object* pObj, ENV_ThrdDesc* pThd, iLL** ppList);

// ---- opening and closing (dalcoopn) ------------------------------------------------
uint32_t OSIO_OpenDcb(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* pOption);
uint32_t OSIO_OpenDcbExNew(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_OpenExNewPB* pONPB);
// One value of the test registry key into `dst` (`width` bytes, a single
// character when 1); an absent or empty value leaves it as it is. 0.
uint32_t OSIO_HandleRegistryOverride(const char* name, char* dst, uint32_t width);
// The tape settings of the test registry key over Target[0] of the copy.
uint32_t OSIO_HandleTapeRegistryOverrides(OSIO_Object* pObj, ENV_ThrdDesc* pThd);
uint32_t OSIO_ProcessONPB(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const OSIO_OpenExNewPB* pONPB);
uint32_t OSIO_OpenDcbExExisting(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_OpenExExistingPB* pOEPB,
                                const char* pOption);
uint32_t OSIO_FabricateLastInputFAB(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* pFileName, OSIO_FAB* pFAB);
uint32_t OSIO_CloseDcbEx(OSIO_Object* pObj, ENV_ThrdDesc* pThd, KQT_HHEAP hHeap, OSIO_Manifest** ppManifestP,
                         OSIO_Manifest** ppManifestS);
uint32_t OSIO_GetFileInformationX(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_GetFileInfoPB* pGFIPB);
uint32_t OSIO_ValidateFile(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* pFileName, const char* pGUID,
                           int32_t segNum, int32_t* pbStaged);
uint32_t OSIO_GetBlocksize(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB);
uint32_t OSIO_RemoveVolumeFromManifestEntryFileNameForJukebox(OSIO_Object* pObj, ENV_ThrdDesc* pThd,
                                                              OSIO_ManifestEntry* pME);

// ---- segment headers and trailers (dalcoseg) ---------------------------------------
constexpr uint32_t OSIO_SEGMENT_BLOCK = 1024;      // a header, a trailer
uint32_t OSIO_WriteSegmentHeaderTrailer(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, const char* pFileName,
                                        int32_t bHeader, int32_t bLast);
// 0, 0xE00124CE for a plain file (nothing recorded), or a recorded failure.
uint32_t OSIO_ReadSegmentTrailer(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, int32_t segNum,
                                 int32_t bSkipStaging, int32_t* pbStaged);
// The last segment made ready for appended blocks (its trailer moved to its head).
uint32_t OSIO_PrepareAppend(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB);
uint32_t OSIO_ProcessSegmentTrailer(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, int32_t segNum, char* block,
                                    int32_t bSkipStaging, int32_t* pbStaged);
// Where the page length array of a segment's trailer block lies, nothing
// recorded: false unless `block` is a complete trailer of a segment with
// pages (not a staged cache) whose array lies inside a file of `fileSize`
// bytes. Only a guide for reading ahead: the segment's own open checks
// the trailer in full.
bool OSIO_PeekPageArray(const char* block, int64_t fileSize, int64_t* pPlaOffset, uint32_t* pPlaCount);

// ---- paged compression (dalcopag) ------------------------------------------------------
constexpr uint32_t OSIO_PLA_NODE_ENTRIES = 4088;
uint32_t OSIO_InitPMGOCB(OSIO_Object* pObj, ENV_ThrdDesc* pThd);
uint32_t OSIO_TermPMGOCB(OSIO_Object* pObj, ENV_ThrdDesc* pThd);
uint32_t OSIO_InitPMGICB(OSIO_Object* pObj, ENV_ThrdDesc* pThd);
uint32_t OSIO_TermPMGICB(OSIO_Object* pObj, ENV_ThrdDesc* pThd);
uint32_t OSIO_InitPMFICB(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB);
uint32_t OSIO_TermPMFICB(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB);
uint32_t OSIO_WritePagedBlock(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, const void* pBlock,
                              uint32_t length);
uint32_t OSIO_FlushPage(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, int32_t bClosingSegment);
uint32_t OSIO_ReadPagedBlock(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, uint32_t srb, void* pBlock,
                             uint32_t length);
uint32_t OSIO_InsertPageArrayEntry(OSIO_Object* pObj, ENV_ThrdDesc* pThd, uint32_t length);
void OSIO_FreePageArray(OSIO_Object* pObj, ENV_ThrdDesc* pThd);
uint32_t OSIO_WritePageArray(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB);
uint32_t OSIO_ReadPageArray(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB);
OSIO_PCE* OSIO_FindPCE(OSIO_Object* pObj, ENV_ThrdDesc* pThd, uint32_t index, iLL* pI);
uint32_t OSIO_AllocPCE(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_PCE** ppPCE);
void OSIO_DeletePCE(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_PCE* pPCE);
void OSIO_DeletePCEs(OSIO_Object* pObj, ENV_ThrdDesc* pThd, iLL** ppList);
uint32_t OSIO_StopSegmentCompression(OSIO_Object* pObj, ENV_ThrdDesc* pThd);

// ---- the page pool (dalcopool) ---------------------------------------------------------
// One page to deflate or inflate: the worker fills it, a pool thread sets
// Zrc, OutLength and then bDone (under the pool's lock).
struct OSIO_PageJob {
    const uint8_t* pIn;
    uint32_t InLength;
    uint8_t* pOut;
    uint32_t OutSize;
    uint32_t OutLength;
    int32_t Zrc;
    int32_t bDeflate;
    int32_t bFail;          // a test's injected failure of this page
    int32_t bDone;
};
struct OSIO_PagePool;
// The threads asked for (at least one started), or null.
OSIO_PagePool* OSIO_PagePoolStart(int32_t threads);
int32_t OSIO_PagePoolSize(const OSIO_PagePool* pPool);
void OSIO_PagePoolSubmit(OSIO_PagePool* pPool, OSIO_PageJob* pJob);
void OSIO_PagePoolWait(OSIO_PagePool* pPool, OSIO_PageJob* pJob);
// Joins the threads (a job being worked on is finished, queued ones dropped).
void OSIO_PagePoolStop(OSIO_PagePool* pPool);
// One page as one complete zlib stream, and back; the stream is reset after.
int OSIO_DeflatePage(z_stream* pStream, const uint8_t* pIn, uint32_t inLength, uint8_t* pOut, uint32_t outSize,
                     uint32_t* pOutLength);
int OSIO_InflatePage(z_stream* pStream, const uint8_t* pIn, uint32_t inLength, uint8_t* pOut, uint32_t outSize,
                     uint32_t* pOutLength);

// ---- segmented files (dalcosgf) -----------------------------------------------------------
uint32_t OSIO_CreateSegmentFileName(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* pBaseName, int32_t segNum,
                                    char* pSegName);
uint32_t OSIO_OpenOutputFileSegment(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB);
uint32_t OSIO_CloseOutputFileSegment(OSIO_Object* pObj, ENV_ThrdDesc* pThd, int32_t bLast, OSIO_FAB* pFAB,
                                     KQT_HHEAP hHeapIn, OSIO_Manifest** ppManifestP, OSIO_Manifest** ppManifestS);
uint32_t OSIO_FinishOutputFileSegment(OSIO_Object* pObj, ENV_ThrdDesc* pThd, int32_t bReopen, int32_t bRewriteHeader,
                                      int32_t bSecondary, OSIO_FAB* pFAB, int32_t bLast, OSIO_ManifestEntry* pME,
                                      OSIO_MEList* pMEL, KQT_HHEAP hHeapIn, int32_t tapeBackupProduct,
                                      const char* pStorageProfileName, OSIO_Manifest** ppManifest);
uint32_t OSIO_CloseAppendedFileSegment(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB);
uint32_t OSIO_DeleteOutputFileSegments(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, KQT_HHEAP hHeapIn,
                                       OSIO_Manifest** ppManifestP, OSIO_Manifest** ppManifestS);
// A segment's alternate tape id into the last entry of `pMEL`; for the last
// segment the caller's manifest is built again.
uint32_t OSIO_UpdateSegmentAltTapeId(OSIO_Object* pObj, ENV_ThrdDesc* pThd, int32_t bLast, const char* pAltTapeId,
                                     OSIO_MEList* pMEL, KQT_HHEAP hHeapIn, int32_t tapeBackupProduct,
                                     const char* pStorageProfileName, OSIO_Manifest** ppManifest);
uint32_t OSIO_DeleteOutputFilesUsingManifest(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_MEList* pMEL,
                                             KQT_HHEAP hHeapIn, OSIO_Manifest** ppManifest);
uint32_t OSIO_ReadSegmentedFile(OSIO_Object* pObj, ENV_ThrdDesc* pThd, uint32_t blkNo, void* pBuffer, uint32_t length);
uint32_t OSIO_WriteSegmentedFile(OSIO_Object* pObj, ENV_ThrdDesc* pThd, uint32_t blkNo, const void* pBuffer,
                                 uint32_t length);
uint32_t OSIO_UpdateSegmentedFile(OSIO_Object* pObj, ENV_ThrdDesc* pThd, uint32_t blkNo, const void* pBuffer,
                                  uint32_t length);

// ---- mastering of output segments (dalcomst) -------------------------------------------------
uint32_t OSIO_SetupForMastering(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, int32_t segNum, OSIO_MCB* pMcb);
uint32_t OSIO_StartMastering(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_MCB* pMcb, int32_t bLast, OSIO_FAB* pFAB,
                             KQT_HHEAP hHeapIn, OSIO_Manifest** ppManifestP, OSIO_Manifest** ppManifestS);
uint32_t OSIO_WaitMastering(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_MCB* pMcb, uint32_t limit);
// A mastering thread: it sets `Ended` (under `Mu`, notifying `Cv`) when
// its close rules are done.
struct OSIO_MastThread {
    std::thread Thread;
    std::mutex Mu;
    std::condition_variable Cv;
    bool Ended = false;
};
// Whether the calling thread is a mastering thread.
bool OSIO_OnMasteringThread();
// Joins the mastering threads a wait gave up on (abort, time-out): nothing
// they use is freed before.
void OSIO_JoinMastering(OSIO_Object* pObj);
// Wipes what an MCB holds of the tape parameters (a product's password).
void OSIO_ReleaseMCB(OSIO_MCB* pMcb);
// Zeroes memory that held a secret, in a way the compiler keeps.
void OSIO_Wipe(void* p, size_t n);
// The step in which mastering waits look at the abort byte and the time
// limit (0: the default, 15000 ms); for tests.
void OSIO_SetMasteringPollStep(uint32_t ms);
// The rule set ('A' to 'T') of two device classes, 0 for none.
int OSIO_RuleSetName(int32_t class0, int32_t class1);
void OSIO_SetSegmentSizes(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_MCB* pMcb, OSIO_MCBTarget* pTarget,
                          int64_t roomFirst, int64_t roomLater);
// Output segments are written under a temporary name beside their own:
// the segment's name, a dot, the output's `TempTag` (eight hex digits of
// its GUID) and this suffix. They take their names when the last segment is complete; a
// write that was killed leaves them under these names, which no read
// opens.
constexpr const char* OSIO_TEMP_SUFFIX = ".tmp";
uint32_t OSIO_TempSegmentName(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* pFinalName, char* pTempName,
                              size_t size);
// The name a manifest entry's segment takes at the commit, whatever its
// target's kind: a jukebox entry's path with its volume put in, any other
// its file name. Its temporary is OSIO_TempSegmentName of this name.
uint32_t OSIO_EntryFinalName(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const OSIO_ManifestEntry* pEntry, char* pOut,
                             size_t size);
// The temporaries this process created (`fd` open on the new file), by
// name: a temporary is reopened only without following a link, and a noted
// one only while its name still holds the file created (else the open fails,
// ESTALE), so that nothing outside the output's own files is ever written.
void OSIO_NoteTemporary(const char* pName, int fd);
void OSIO_ForgetTemporary(const char* pName);
// Opens the noted temporary `pName` (`flags` without O_CREAT) when its name
// still holds the file created; -1 and errno otherwise.
int OSIO_OpenNotedTemporary(const char* pName, int flags);
// Closes a descriptor of the engine's files (-1: none) and sets it to -1;
// a file the open made that is closed so is not whole and keeps its
// private mode.
void OSIO_CloseDescriptor(int* fd);
// 9402 for a path that exists and is no regular file (a directory, a
// device, a FIFO): segmented output neither writes there nor renames
// anything over it.
uint32_t OSIO_RefuseSpecialFile(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* pPath, const char* pContext);

// ---- the manifest (dalcoman) ----------------------------------------------------------------
extern const s_MemPortStrStructDef OSIO_ManifestPortDefs[];
uint32_t OSIO_CopyManifestEntry(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const OSIO_ManifestEntry* pFrom,
                                OSIO_ManifestEntry* pTo);
uint32_t OSIO_AddManifestEntry(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_MEList* pMEL, const OSIO_ManifestEntry* pME);
uint32_t OSIO_WriteManifest(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, OSIO_MEList* pMEL,
                            KQT_HHEAP hHeapIn, int32_t tapeBackupProduct, const char* pStorageProfileName,
                            OSIO_Manifest** ppManifest);
uint32_t OSIO_ReadManifest(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, KQT_HHEAP hHeapIn,
                           OSIO_Manifest** ppManifest);
uint32_t OSIO_ImportManifest(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const OSIO_Manifest* pManifest, OSIO_FAB* pFAB);

// ---- archived files (dalcotap) ----------------------------------------------------------
// The manifest of archive `archiveId` from the archive file directory, in the
// object's heap; with `hHeapIn` and `ppManifest` also a copy for the caller.
uint32_t OSIO_CreateManifestFromArchiveId(OSIO_Object* pObj, ENV_ThrdDesc* pThd, uint32_t archiveId,
                                          OSIO_Manifest** out, KQT_HHEAP hHeapIn, OSIO_Manifest** ppManifest);
// Restores the missing segments of an archived file before its open; the
// manifest's file names then name the restored files.
uint32_t OSIO_RetrieveArchivedTapeFiles(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_Manifest* pManifest,
                                        uint32_t archiveId);
// Deletes the archive copies of every segment of archive `archiveId`.
uint32_t OSIO_DeleteArchivedTapeFiles(OSIO_Object* pObj, ENV_ThrdDesc* pThd, uint32_t archiveId);
// Deletes the archive copies a failed output made of the segments in
// `pMEL` (written to `pTarget`): no copy outlives it without a directory
// record. A copy that cannot be deleted is named in an exception trace.
uint32_t OSIO_DeleteOutputTapeCopies(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const OSIO_MEList* pMEL,
                                     const OSIO_MCBTarget* pTarget);

// ---- staged files (dalcostg) -----------------------------------------------------------
constexpr uint32_t OSIO_DEFAULT_CHUNK_SIZE = 4194304;
uint32_t OSIO_OpenStagedFile(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, const char* pContext);
uint32_t OSIO_ImportStagingData(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, int64_t tableOffset,
                                uint32_t hash, uint32_t chunkSize, uint32_t numChunks);
uint32_t OSIO_CloseStagedFile(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, const char* pContext);
uint32_t OSIO_SetStagedFilePointer(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, int64_t offset,
                                   uint32_t method, const char* pContext);
uint32_t OSIO_GetStagedFilePointer(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, int64_t* pPosition,
                                   const char* pContext);
uint32_t OSIO_ReadStagedFile(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, void* pBuffer, uint32_t length,
                             const char* pContext);
uint32_t OSIO_WriteStagedFile(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, const void* pData,
                              uint32_t length, const char* pContext);
uint32_t OSIO_StageFile(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, int64_t chunkStart, uint32_t index);
// The trailer of a staged cache file at the current position of `pCacheFAB`:
// the segment's identity and the chunk table's place.
uint32_t OSIO_WriteStagedTrailer(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pCacheFAB, int32_t bLast,
                                 uint32_t numChunks, uint32_t chunkSize, int64_t tableOffset, uint32_t tableHash);

// ---- the frame of an OSIO function (dalcoerr) -----------------------------------
// Every OSIO function pushes a frame for the thread it is given, traces its
// entry and exit, and leaves its 16-bit result in the thread's RetCode.
struct OsioCall {
    s_Env_Frame Frame;
    KqtSite Site;
};
void OSIO_Enter(OsioCall& c, ENV_ThrdDesc* pThd, const char* module, const char* func);
uint32_t OSIO_Leave(OsioCall& c, uint32_t result, int32_t line);

// The frame of a method of the component's objects and of the entries that
// create them: on the calling thread, whose error area is cleared.
struct OsioMethodCall {
    s_Env_Frame Frame;
    KqtSite Site;
    ENV_ThrdDesc* pThd;
};
void OSIO_MethodEnter(OsioMethodCall& c, const char* module, const char* func);
// The result's low 16 bits into RetCode, traced as "hr = %hd".
uint32_t OSIO_MethodLeave(OsioMethodCall& c, uint32_t result, int32_t line);
// QueryInterface, AddRef, Release and the creators: traced as "Value = %8.8lx".
void OSIO_MethodLeaveValue(OsioMethodCall& c, uintptr_t value, int32_t line);

// ---- open heap and file access blocks (dalcoitm) --------------------------------
constexpr int16_t OSIO_FAB_SUBPOOL = 191;
uint32_t OSIO_HeapAlloc(OSIO_Object* pObj, ENV_ThrdDesc* pThd, uint32_t size, void** out, const char* caller);
uint32_t OSIO_AllocateFABs(OSIO_Object* pObj, ENV_ThrdDesc* pThd, int32_t count, const char* caller);
uint32_t OSIO_FreeFABs(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* caller);

// ---- the file layer (dalwoapi) ------------------------------------------------------
// Path buffers hold 259 characters and the terminator; a jukebox volume name
// at most 32 characters.
constexpr uint32_t OSIO_PATH_MAX = 260;
constexpr uint32_t OSIO_VOLUME_MAX = 33;
// Positioning methods.
constexpr uint32_t OSIO_FILE_BEGIN = 0;
constexpr uint32_t OSIO_FILE_CURRENT = 1;
constexpr uint32_t OSIO_FILE_END = 2;

uint32_t OSIO_OpenFile(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, const char* pOption,
                       int32_t bMushWithFileName, int32_t bSecondary, const char* pContext);
uint32_t OSIO_CloseFile(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, const char* pContext);
uint32_t OSIO_ReadFile(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, void* pBuffer, uint32_t length,
                       const char* pContext);
uint32_t OSIO_WriteFile(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, const void* pBuffer, uint32_t length,
                        const char* pContext);
uint32_t OSIO_SetFilePointer(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, int64_t position, uint32_t method,
                             const char* pContext);
uint32_t OSIO_GetFilePointer(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, int64_t* pPosition,
                             const char* pContext);
uint32_t OSIO_GetFileSize(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, const char* pContext, int64_t* pSize);
uint32_t OSIO_SetEndOfFile(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, const char* pContext);
uint32_t OSIO_FlushFileBuffers(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, const char* pContext);
uint32_t OSIO_ReadWriteFile(OSIO_Object* pObj, ENV_ThrdDesc* pThd, int32_t bRead, uint32_t blkNo, void* pBuffer,
                            int32_t length);
// A plain file read sequentially is read ahead in large transfers: the
// request served from them on the caller's thread (the caller holds the
// queue lock and the worker is idle), when the bytes are there.
bool OSIO_TakeReadAhead(OSIO_Object* pObj, void* pBuffer, uint32_t length);
// A large request (64 KiB or more) that finds the read-ahead used up is
// read from the file straight into the caller's buffer, on the caller's
// thread under the same conditions; false, with any bytes it read put back
// into the read-ahead for the worker, when the request is not read whole.
bool OSIO_ReadDirect(OSIO_Object* pObj, void* pBuffer, uint32_t length);
// The worker's run of such requests (each 64 KiB or more, 1 MiB in all)
// read with one transfer straight into their buffers; the number of
// requests read whole (0: the run was not read so), those after them are
// left to their own reads, which answer as before.
uint32_t OSIO_ReadRun(OSIO_Object* pObj, const struct iovec* blocks, uint32_t count);
// The worker fills the read-ahead's other buffer while the caller copies
// out of the current one: wanted once the caller moves to a buffer, then
// filling (the worker's, outside the lock), then ready. Wanted is read
// also outside the lock; start and done are set under it.
enum { OSIO_AHEAD_WANTED = 0, OSIO_AHEAD_FILLING = 1, OSIO_AHEAD_READY = 2 };
bool OSIO_ReadAheadWanted(const OSIO_Object* pObj);
void OSIO_ReadAheadStart(OSIO_Object* pObj);
uint32_t OSIO_ReadAheadFill(OSIO_Object* pObj, ENV_ThrdDesc* pThd);
void OSIO_ReadAheadDone(OSIO_Object* pObj);
// The next block of a sequential compressed read when the page last
// inflated holds it: copied, counted as a cache hit, the position moved on.
// For the caller's thread while the worker is idle.
bool OSIO_TakePagedBlock(OSIO_Object* pObj, void* pBuffer, uint32_t length);
void OSIO_FreeReadAhead(OSIO_Object* pObj);
// A plain sequential output: the worker takes the writes queued behind
// the one it picks up, as far as they fit one transfer, and writes them
// gathered (OSIO_WriteRun). `blocks` are the requests' buffers in order;
// 0 when every byte reached the file, else the failure is recorded as a
// single write's would be and *pWhole says how many blocks went in whole
// before the one it hit.
bool OSIO_GathersWrites(const OSIO_Object* pObj);
constexpr uint32_t OSIO_RUN_BYTES = 1u << 20;   // a run's bytes (its first block may be larger alone)
constexpr uint32_t OSIO_RUN_BLOCKS = 64;        // a run's requests
uint32_t OSIO_WriteRun(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const struct iovec* blocks, uint32_t count,
                       uint32_t* pWhole);
uint32_t OSIO_RecoverableRead(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* pWhich, const char* pFileName,
                              int* pH, int64_t* pOffset, void* pBuffer, uint32_t len, uint32_t* pBytesRead);
// The system's last error (errno) and, when `buffer` is given, its text.
uint32_t OSIO_GetWin32Error(char* buffer, uint32_t bufferLen);

// ---- paths, volumes and devices (dalwoapi) -------------------------------------------
uint32_t OSIO_SplitPath(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* pFullPath, char* pDeviceSpecifier,
                        char* pDirectory, char* pFilename);
uint32_t OSIO_ComposePath(OSIO_Object* pObj, ENV_ThrdDesc* pThd, char* pFullPath, const char* pDeviceSpecifier,
                          const char* pDirectory, const char* pFilename);
uint32_t OSIO_SplitJukeboxPath(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* pFullPath, char* pDeviceSpecifier,
                               char* pVolume, char* pDirectory, char* pFilename);
uint32_t OSIO_ComposeJukeboxPath(OSIO_Object* pObj, ENV_ThrdDesc* pThd, char* pFullPath, const char* pDeviceSpecifier,
                                 const char* pVolume, const char* pDirectory, const char* pFilename);
uint32_t OSIO_ReplaceVolumeInJukeboxPath(OSIO_Object* pObj, ENV_ThrdDesc* pThd, char* pPathOut, const char* pPathIn,
                                         const char* pVolume);
uint32_t OSIO_InsertVolumeInJukeboxPath(OSIO_Object* pObj, ENV_ThrdDesc* pThd, char* pPathOut, const char* pPathIn,
                                        const char* pVolume);
uint32_t OSIO_GetDeviceType(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* pFileSpec, int32_t bAllowReadable,
                            int32_t bRequireUpdatable, int32_t bSecondary, char* pDT, int32_t* pDC);
uint32_t OSIO_FileExists(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* pPathName, int32_t* pbExists,
                         int32_t* pbDir, int64_t* pFileSize);
int16_t OSIO_BuildDirectory(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* pPath, const char* pContext);
uint32_t OSIO_GetVolumeInformation(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* pFileSpec, char* pVolName,
                                   uint32_t volNameSize, char* pFSName, uint32_t FSNameSize);
uint32_t OSIO_SetVolumeLabel(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* pFileSpec, const char* pVolName);
uint32_t OSIO_GetDiskFreeSpace(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* pFilePath, const char* pContext,
                               int64_t* pSpaceAvail, int64_t* pSpaceTotal);
// The volume name (none here) and the file system type of the mount that
// holds `path`, "Unknown" when there is none; no report, no frame (the error
// layer fills its record with it).
void DalLclVolumeFacts(const char* path, char* volName, uint32_t volNameSize, char* fsName, uint32_t fsNameSize);

// ---- file search, renaming, copying and comparing (dalwoapi) ---------------------------
uint32_t OSIO_FindFile(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, int32_t bSecondary,
                       const char* pContext);
uint32_t OSIO_MushFileName(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB);
uint32_t OSIO_FindUNIXFilename(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* pPathIn, int32_t* pbFound,
                               char* pPathOut);
uint32_t OSIO_FindUNIXPath(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* pPathIn, const char* pPartialPathIn,
                           int32_t bIgnoreCase, int32_t bIgnoreFiles, int32_t* pbFound, char* pPathOut);
uint32_t OSIO_RenameFile(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* pOldName, const char* pNewName);
uint32_t OSIO_DeleteFile(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* pName);
// Deletes `pName` only while it holds the temporary this process made there.
uint32_t OSIO_DeleteNotedTemporary(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* pName);
uint32_t OSIO_CopyFile(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* pFrom, const char* pTo, int32_t bSecondary,
                       int32_t segNum);
uint32_t OSIO_CompareFiles(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* pFrom, const char* pTo,
                           int32_t bSecondary, int32_t segNum);

// ---- mapped files (dalwomap) -----------------------------------------------------------
// The largest file that is mapped: a sixteenth of the physical memory, as a
// 32-bit count of bytes reports it.
uint32_t OSIO_MapLimit(void);
uint32_t OSIO_MapFile(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, const char* pContext);
uint32_t OSIO_UnmapFile(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, const char* pContext);
uint32_t OSIO_SetMappedFilePointer(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, int64_t position,
                                   uint32_t method, const char* pContext);
uint32_t OSIO_GetMappedFilePointer(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, int64_t* position,
                                   const char* pContext);
uint32_t OSIO_ReadMappedFile(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, void* pBuffer, uint32_t length,
                             const char* pContext);
uint32_t OSIO_WriteMappedFile(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, const void* pBuffer,
                              uint32_t length, const char* pContext);
