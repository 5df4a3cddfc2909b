// dalvec.h - dynamic file allocation (component 9, "RXvDAL00"): its vector,
// its process and thread blocks, the DD table, the allocation requests, the
// callback table, the OSIO error record and the linked list object.
#pragma once

#include "envcgref.h"

#include <cstddef>
#include <cstdint>

extern "C" {

constexpr int16_t DAL_COMP = KQT_COMP_DAL;

// ---------------------------------------------------------------------------
// Codes of the component (texts in DALErrMsg).
constexpr int16_t DALERR_PBLKFAIL = 9217;
constexpr int16_t DALERR_TBLKFAIL = 9218;
constexpr int16_t DALERR_NOSUPPORT = 9219;
constexpr int16_t DALERR_CELL_FAIL = 9220;
constexpr int16_t DALERR_INV_STD_INDEX = 9221;
constexpr int16_t DALERR_GATE_CREATE_FAIL = 9222;
constexpr int16_t DALERR_NULL_THREAD_BLK = 9223;
constexpr int16_t DALERR_MEMCELL_OPEN_FAILED = 9224;
constexpr int16_t DALERR_OSIO_STARTUP_FAILED = 9225;
constexpr int16_t DALERR_SET_COMPDB_FAILED = 9226;
constexpr int16_t DALERR_GATE_CREATE_FAILED = 9227;
constexpr int16_t DALERR_DS_NOTFOUND = 9300;
constexpr int16_t DALERR_DD_INUSE = 9304;
constexpr int16_t DALERR_PARM_INVALID = 9305;
constexpr int16_t DALERR_DELETEFILE_FAILED = 9308;
constexpr int16_t DALERR_CREATEFILE_FAILED = 9309;
constexpr int16_t DALERR_GETTEMPPATH_FAILED = 9310;
constexpr int16_t DALERR_GETTEMPFILENAME_FAILED = 9311;

// Reason codes of DalAllocMsg.
constexpr int16_t DAL_REASON_DD_INUSE = 410;      // DD name in use, or no DD entry obtained
constexpr int16_t DAL_REASON_NOT_ALLOC = 438;     // DD name not allocated
constexpr int16_t DAL_REASON_NOT_FOUND = 1708;    // file not found

// Flags of the allocation requests.
constexpr uint8_t DAL_EXIST_ALLOCATE = 0x40;      // DalExistParm: allocate (else information only)
constexpr uint8_t DAL_NEW_TEMPORARY = 0x80;       // DalNewParm: exactly this value asks for a temporary file

constexpr int DAL_DDNAME_LEN = 8;          // characters of a DD name
constexpr int DAL_FILENAME_MAX = 260;      // request file names, temporary paths
constexpr int DAL_DDFILE_LEN = 251;        // file name kept in a DD entry
constexpr int DAL_TEMPDIR_MAX = 256;       // longest temporary directory accepted
constexpr int DAL_STD_DDNAMES = 10;
constexpr int DAL_CALLBACKS = 16;
constexpr int DAL_BASIC_CALLBACKS = 6;

// ---------------------------------------------------------------------------
// The DD table: one cell of the DD cell pool per allocated DD name.
struct DalDDEntry {
    DalDDEntry* pNext;              // next older entry
    char DDName[DAL_DDNAME_LEN + 1];   // blank padded, then a zero byte
    char FileName[DAL_DDFILE_LEN];
    int32_t bDeleteOnFree;
};

// DalAllocExisting: allocate a DD name to an existing file, or describe a file.
struct DalExistParm {
    uint8_t Flags;                          // DAL_EXIST_ALLOCATE
    char DDName[DAL_DDNAME_LEN + 1];        // empty: a generated "SYS%05ld"
    char FileName[DAL_FILENAME_MAX];
    char AssignedDDName[DAL_DDNAME_LEN + 1];
    uint8_t ResultFlag;                     // 1 on success
    char ResolvedFileName[DAL_DDFILE_LEN];  // information requests
    int16_t BlockSize;
    int16_t LastBlockLen;                   // bytes in the last block
    uint16_t BlockCount;
};

// DalAllocNew: create a file (or a temporary file) and allocate the DD name.
struct DalNewParm {
    uint8_t Flags;                          // DAL_NEW_TEMPORARY
    char DDName[DAL_DDNAME_LEN + 1];
    char FileName[DAL_FILENAME_MAX];        // receives the temporary file's name
};

struct DalAllocMsg {
    int16_t Reason;
    int16_t Reserved[3];
};

// ---------------------------------------------------------------------------
// Callbacks of the caller of file allocation. Each slot holds a function of
// the type its caller states; the table stores them untyped.
typedef void (*DalCallbackFn)(void);

struct DalCallbackVec {
    DalCallbackFn Slot[DAL_BASIC_CALLBACKS];
};

struct DalCallbackVecEx {
    uint32_t Size;
    DalCallbackVec Basic;                                   // slots 0 to 5
    DalCallbackFn More[DAL_CALLBACKS - DAL_BASIC_CALLBACKS];   // slots 6 to 15
};

// The slots the file search, copy and compare call, with the types their
// callers supply. The answers are 16-bit codes; the first argument is the
// opener's context value.
constexpr int DAL_CB_STATUS = 0;
constexpr int DAL_CB_MOUNT = 2;
constexpr int DAL_CB_RESPECIFY = 5;
constexpr int DAL_CB_PATH_MAX = 260;   // the path buffer handed to the respecify slot

// Slot 0: a status message (its answer is not examined).
typedef int16_t (*DalStatusCallback)(void* pArg, int32_t bSecondary, int32_t kind, int32_t code, int32_t value,
                                     int32_t segNum, const char* text);
// Slot 6: fill the tape parameters of an archive for its retrieval or the
// deletion of its copies (handed over zeroed but for Size and Product).
// 0: filled, 9473: the restore path is invalid, others: a failure.
constexpr int DAL_CB_TAPE_PARMS = 6;
struct OSIO_TapeParms;
typedef int16_t (*DalTapeParmsCallback)(void* pArg, uint32_t archiveId, const char* storageProfile,
                                        const char* firstFile, OSIO_TapeParms* parms);
// Slot 2: mount the volume of a missing file. 0: mounted, 2: not handled.
typedef int16_t (*DalMountCallback)(void* pArg, int32_t bSecondary, const char* fileName, int32_t n51, int32_t n8,
                                    const char* volumeName, int32_t segNum);
// Slot 5: give another path for a missing file. 0: `newPath` holds it.
typedef int16_t (*DalRespecifyCallback)(void* pArg, int32_t bSecondary, const char* fileName, int32_t segNum,
                                        char* newPath);

// ---------------------------------------------------------------------------
// The first OSIO failure of a thread since the last DalClearOSIOError.
struct OSIO_Error {
    int32_t rcSummary;          // 0: nothing recorded
    int32_t rcSubComp;          // 9500 OSIO, 9501 removable storage
    int32_t rc;
    int32_t rcDetail;
    char FailingFunction[128];
    char FileName[261];
    char Message[512];
    char VolumeName[33];
    char FSName[34];
};
static_assert(sizeof(OSIO_Error) == 984);
static_assert(offsetof(OSIO_Error, FileName) == 144);
static_assert(offsetof(OSIO_Error, VolumeName) == 917);

constexpr int32_t OSIOERR_SUBCOMP_OSIO = 9500;
constexpr int32_t OSIOERR_SUBCOMP_RSM = 9501;
constexpr int32_t OSIOERR_OSIO_ERR = 10000;

// 32-bit results of the OSIO functions and methods.
constexpr uint32_t OSIO_RESULT(int32_t code) { return 0xE0010000u + static_cast<uint32_t>(code); }
constexpr uint32_t OSIO_RC_RECORDED = 0xE0012710u;     // described by the thread's OSIO_Error
constexpr uint32_t OSIO_RC_NO_TRAILER = 0xE00124CEu;   // plain file: no segment trailer
constexpr uint32_t OSIO_RC_NO_SPACE = 0xE00124E5u;
constexpr uint32_t OSIO_RC_BAD_CALL = 0xE000FFFFu;     // nothing there / not open / wrong method
constexpr uint32_t OSIO_RC_NOINTERFACE = 0x80004002u;

// ---------------------------------------------------------------------------
// The link inside every element of a linked list object.
struct OSIO_ListLink {
    OSIO_ListLink* pNext;
    OSIO_ListLink* pPrev;
    void* pOwner;               // the list that holds the element, or null
};

// The linked list object's interface: the object's address, whose first
// word points to the method table.
struct iLL;
struct iLLVtbl {
    uint32_t (*QueryInterface)(iLL* pI, const KQT_IID* riid, void** ppvObj);
    uint32_t (*AddRef)(iLL* pI);
    uint32_t (*Release)(iLL* pI);
    uint32_t (*SetOffset)(iLL* pI, int32_t offset);
    uint32_t (*Insert)(iLL* pI, void* element);
    uint32_t (*Remove)(iLL* pI, void* element, void** out);
    uint32_t (*Next)(iLL* pI, void* element, void** out);
    uint32_t (*Prev)(iLL* pI, void* element, void** out);
    uint32_t (*GetCount)(iLL* pI, uint32_t* out);
    uint32_t (*InsertFront)(iLL* pI, void* element);
};
struct iLL {
    const iLLVtbl* lpVtbl;
};

struct LinkedListObject {
    iLL Itf;
    FRM_FootPrint Header;       // "LinkedListObject", id 120
    int32_t RefCount;
    OSIO_ListLink* pFirst;
    OSIO_ListLink* pLast;
    uint32_t Count;
    int16_t LinkOffset;         // from the start of an element to its link
};
static_assert(offsetof(LinkedListObject, Itf) == 0);

// ---------------------------------------------------------------------------
// The process block: the anchor of component 9.
struct DalDescBlk {
    FRM_FootPrint Header;                   // "DALProcessBlock", id 1
    uint32_t Status;                        // bits 0 and 1: registered
    uint32_t CrcTable[256];                 // the segment hash
    KQT_HGATE hDalGate;                     // DD table, SYS counter, options
    KQT_HCELL hDDCells;                     // pool of DalDDEntry cells
    DalDDEntry* pDDHead;                    // newest entry
    int32_t SysCount;                       // generated DD names so far
    char StdDDNames[DAL_STD_DDNAMES][DAL_DDNAME_LEN + 1];
    KQT_HGATE hOsioGate;                    // list of open OSIO objects
    iLL* pOpenObjects;
    DalCallbackVecEx Callbacks;
    char TempDir[DAL_FILENAME_MAX];         // empty: the system's
    int32_t FindRetries;                    // option 1
    int32_t FindRetryWait;                  // option 2, seconds
};
static_assert(offsetof(DalDescBlk, CrcTable) == 36);
static_assert(offsetof(DalDescBlk, StdDDNames) > offsetof(DalDescBlk, SysCount));
static_assert(offsetof(DalDescBlk, FindRetryWait) > offsetof(DalDescBlk, TempDir));

// The thread block, in the pDalTb slot of the thread's descriptor.
struct DalThrdBlk {
    FRM_FootPrint Header;                   // "DALThreadBlock", id 2
    int32_t GateDepth;                      // DAL gate holds of the thread
    OSIO_Error LastError;
};
static_assert(sizeof(DalThrdBlk) == 1020);

// ---------------------------------------------------------------------------
// Types of the OSIO engine named by the vector.
struct OSIO_Object;
struct OSIO_Manifest;
struct s_MemPortStrChunk;

// An entry of a DCB exit list: bit 0x80 of the word marks the last entry.
struct OSIO_ExitListEntry {
    uint32_t ExitWord;
    void* pExitRoutine;
};

// ---------------------------------------------------------------------------
// The file allocation vector: slot n is byte offset 32 + 4n of the 32-bit layout.
struct DAL_PubFunc {
    FRM_FootPrint Header;
    int16_t (*pDalProcessInit)(void);
    void (*pDalProcessTerm)(void);
    int16_t (*pDalThreadAct)(void);
    void (*pDalThreadTerm)(void);
    int16_t (*pDalAllocExisting)(DalExistParm* parm, DalAllocMsg* msg);
    int16_t (*pDalAllocNew)(DalNewParm* parm, DalAllocMsg* msg);
    int16_t (*pDalAllocSysout)(void* request, DalAllocMsg* msg);
    int16_t (*pDalFree)(const char* ddName, DalAllocMsg* msg);
    int16_t (*pDalFind)(const char* ddName);
    int16_t (*pDalCatList)(void* request, DalAllocMsg* msg);
    int16_t (*pDalSetJFCB)(void* request);
    int16_t (*pDalSetDCB)(const char* ddName, int16_t* blockSize, int16_t* recordLen, char fileType);
    int16_t (*pDalGetStdDDNamePtr)(int32_t index, char** out);
    int16_t (*pDalFilenameFromDDName)(const char* ddName, char** out);
    char* (*pDalWrapGetStdDDNamePtr)(int32_t index);
    iLL* (*pCreateInstanceOfLinkedList)(void);
    OSIO_Object* (*pCreateInstanceOfOSIO)(int32_t accessMethod, OSIO_ExitListEntry* pExitList);
    int16_t (*pDalSetTempDirName)(const char* dirName);
    int16_t (*pDalSetCallbacks)(DalCallbackVec* callbacks);
    DalCallbackVec* (*pDalGetCallbacks)(void);
    int16_t (*pDalGetLastOSIOError)(OSIO_Error** out);
    int16_t (*pDalSetOption)(int32_t option, const char* value);
    int16_t (*pValidateSegment)(const char* fileName, const char* guid, int32_t segNum, void* pArg);
    int16_t (*pDalClearOSIOError)(void);
    int16_t (*pOSIO_PortStrToManifest)(KQT_HHEAP heap, const char* portStr, uint32_t length,
                                       OSIO_Manifest** out);
    int16_t (*pOSIO_ManifestToPortStr)(KQT_HHEAP heap, OSIO_Manifest* manifest, s_MemPortStrChunk** chain,
                                       uint32_t* length);
    int16_t (*pDalGetTempFileName)(char* out);
    int16_t (*pDalSetCallbacksEx)(DalCallbackVecEx* callbacks);
    DalCallbackVecEx* (*pDalGetCallbacksEx)(void);
    int16_t (*pDalGetTempPath)(char* out);
    int16_t (*pDeleteArchivedTapeFiles)(uint32_t archiveId, void* pArg);
};

// Slot of byte offset n of the 32-bit layout.
constexpr size_t DalSlotOffset(size_t offset32) { return sizeof(FRM_FootPrint) + (offset32 - 32) / 4 * sizeof(void*); }
constexpr int DAL_VEC_ENTRIES = 31;
static_assert(sizeof(DAL_PubFunc) == sizeof(FRM_FootPrint) + DAL_VEC_ENTRIES * sizeof(void*));
static_assert(DAL_VEC_ENTRIES <= KQT_VEC_SLOTS);
static_assert(offsetof(DAL_PubFunc, pDalAllocExisting) == DalSlotOffset(48));
static_assert(offsetof(DAL_PubFunc, pCreateInstanceOfLinkedList) == DalSlotOffset(92));
static_assert(offsetof(DAL_PubFunc, pDalGetLastOSIOError) == DalSlotOffset(112));
static_assert(offsetof(DAL_PubFunc, pDalClearOSIOError) == DalSlotOffset(124));
static_assert(offsetof(DAL_PubFunc, pDalGetTempFileName) == DalSlotOffset(136));
static_assert(offsetof(DAL_PubFunc, pDeleteArchivedTapeFiles) == DalSlotOffset(152));

}  // extern "C"

inline DAL_PubFunc* dalgfloc() { return static_cast<DAL_PubFunc*>(EnvBind.pCompVec[KQT_COMP_DAL]); }
