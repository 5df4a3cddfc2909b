// dalosio.h - the OSIO engine's objects and the records its callers
// exchange with it: the OSIO object with its method table, its file access
// blocks, the manifest, the open parameter blocks, the DECB and the work
// element, the paging and mastering control blocks, the tape parameters.
#pragma once

#include "dalvec.h"
#include "rsmvec.h"

#include <zlib.h>

#include <cstdio>

extern "C" {

// ---------------------------------------------------------------------------
// A segment of a segmented file as the manifest lists it.
struct OSIO_ManifestEntry {
    OSIO_ManifestEntry* pNext;
    int16_t SegmentNumber;
    int16_t DeviceSpecifierLength;
    uint32_t bDeleted;
    uint32_t ReservedI1;
    char DeviceType;
    char ReservedC1[3];
    uint32_t NumberOfBlocks;
    char* pFileName;
    char* pVolumeName;
    char* pServerShareName;
    char* pAltTapeId;
    char* Reserved1;
    char* Reserved2;
    char* Reserved3;
    int64_t SegmentFileSize;    // known inside the component only
};

// Per-segment input paging state.
struct OSIO_PCE;
struct OSIO_PMFICB {
    int32_t bInitialized;
    uint32_t PlaBytes;
    uint32_t* pPla;             // compressed length of each page
    uint32_t PoaBytes;
    int64_t* pPoa;              // file offset of each page
    uint32_t PageCount;
    iLL* pPageCache;            // most recently used first
    OSIO_PCE* pLastPCE;
};

// A file access block: one file of an open OSIO object.
constexpr int OSIO_INVALID_HANDLE = -1;
struct OSIO_FAB {
    int hFile;                  // OSIO_INVALID_HANDLE when closed
    int32_t bOpen;
    int32_t bStaged;
    int64_t ExtBlockOffset;
    uint32_t ExtBlockCount;
    int64_t BytesWritten;
    int64_t SizeLimit;
    int64_t PlaOffset;
    uint32_t PlaHash;
    uint32_t PlaCount;
    OSIO_PMFICB Pmficb;
    OSIO_ManifestEntry ME;      // ME.pFileName names the file
    char* pManifestFileName;
    uint32_t SegmentNumber;
    uint32_t FirstBlock;
    uint32_t LastBlock;
    uint32_t TotalBlocks;
    uint32_t PrimaryBlocks;
    uint32_t CompressedBlocks;
    int64_t UncompressedOffset;
    int64_t FileSize;
    int32_t bTrailerRead;
    int32_t bMapped;
    int hMapping;               // the descriptor the view maps; OSIO_INVALID_HANDLE when not mapped
    void* pView;                // the whole file, FileSize bytes
    int64_t Position;           // last explicit positioning; the next transfer's place when mapped
    void* pStaging;
};

// The staging block of a staged segment (a Centera archive read chunk by
// chunk into a local cache file under the segment's name), in the per-open
// heap together with its chunk table.
struct OSIO_StagedFile {
    OSIO_FAB FAB;               // the cache file: the segment's FAB, not staged
    OSIO_FAB* pSegmentFAB;
    uint32_t ChunkSize;
    uint32_t CacheHits;         // chunk reads served from the cache
    uint32_t CacheMisses;       // chunk reads that staged their chunk first
    uint32_t NumChunks;
    uint32_t NumStagedChunks;   // by this open
    int64_t AppendOffset;       // where the next chunk goes: the table's offset
    double StagingSeconds;
    int64_t* pChunkTable;       // cache offset of each chunk, -1 not staged
};

// The statistics of a staged segment as its close traces them (and hosts
// show them); a ratio whose divisor is 0 is 0.
inline void OSIO_StagedStatistics(const OSIO_StagedFile* sf, int64_t fileSize, char lines[4][160])
{
    auto ratio = [](double a, double b) { return b == 0 ? 0.0 : a / b; };
    double reads = static_cast<double>(sf->CacheHits) + sf->CacheMisses;
    std::snprintf(lines[0], 160, "Total file bytes = %u, staged bytes = %u, staged percent = %.2f",
                  static_cast<uint32_t>(fileSize), static_cast<uint32_t>(sf->AppendOffset),
                  ratio(static_cast<double>(sf->AppendOffset), static_cast<double>(fileSize)) * 100);
    std::snprintf(lines[1], 160,
                  "Chunk size = %u bytes, Total Chunks = %u, Staged Chunks = %u, Staged Chunk Percent = %.2f",
                  sf->ChunkSize, sf->NumChunks, sf->NumStagedChunks, ratio(sf->NumStagedChunks, sf->NumChunks) * 100);
    std::snprintf(lines[2], 160, "Total reads = %u, cache hits = %u, cache misses = %u, hit percentage = %.2f",
                  sf->CacheHits + sf->CacheMisses, sf->CacheHits, sf->CacheMisses, ratio(sf->CacheHits, reads) * 100);
    std::snprintf(lines[3], 160, "Total Staging Seconds = %.2f, Bytes / Second = %.0f, Seconds / Chunk = %.2f",
                  sf->StagingSeconds, ratio(static_cast<double>(sf->AppendOffset), sf->StagingSeconds),
                  ratio(sf->StagingSeconds, sf->NumStagedChunks));
}

// ---------------------------------------------------------------------------
// The manifest of a segmented file: its segments in segment order.
struct OSIO_Manifest {
    char IdString[34];
    char VerString[4];
    char GUID[40];
    char Date[26];
    uint32_t SegmentCount;
    uint32_t bBuiltOnUNIX;
    uint32_t TapeBackupProduct;
    uint32_t ReservedI1;
    char* pStorageProfileName;
    char* pMachineName;
    OSIO_ManifestEntry* pME;
};

// A list of manifest entries: entries are appended at the end.
struct OSIO_MEList {
    OSIO_ManifestEntry* pFirst;
    OSIO_ManifestEntry* pLast;
};

// ---------------------------------------------------------------------------
// Tape archive parameters of a target. From RestorePath on the fields
// depend on the product (1 TSM, 2 Networker, 4 Centera).
struct OSIO_CenteraAttr {
    OSIO_CenteraAttr* pNext;
    const char* pName;
    const char* pValue;
};

struct OSIO_TapeParms {
    uint32_t Size;
    uint32_t Product;
    char RestorePath[260];
    union {
        struct {
            char TSMUserId[33];
            char TSMPassword[33];
            char TSMMgmtClass[17];
            char TSMFilespacePrefix[17];
            char TSMOptPath[260];
        } Tsm;
        struct {
            char Unused[131];
            char NWClientName[65];
            char NWSaveType;
            char NWArchiveVerify;
            char NWServerName[65];
            char NWPoolName[65];
            char NWClonePoolName[65];
            char NWGroupName[33];
        } Nw;
        struct {
            char CenteraAddresses[1024];
        } Centera;
        char Bytes[1032];
    } u;
    int32_t bCenteraStaged;
    int32_t CenteraChunkSize;
    OSIO_CenteraAttr* pCenteraAttributes;
    char Reserved[68];
};
static_assert(offsetof(OSIO_TapeParms, u) == 268);
static_assert(offsetof(OSIO_TapeParms, u.Nw.NWClientName) == 399);
static_assert(offsetof(OSIO_TapeParms, u.Nw.NWGroupName) == 661);
static_assert(offsetof(OSIO_TapeParms, bCenteraStaged) == 1300);

// ---------------------------------------------------------------------------
// The open parameter blocks. Callers build them; the opens copy them whole
// into the object.
struct OSIO_TargetPB {
    int32_t bFixedVolume;
    int32_t bCloseFullVolume;
    int32_t bCloseLastVolume;
    int32_t WriteOption;
    char MediaSetName[33];
    char VolumeName[33];
    char PathName[251];
    char Unused1[3];
    int32_t bTapeBackup;
    int32_t Unused2;
    int32_t MasterOption;
    int32_t bVerify;
    const char* pStorageProfileName;
    OSIO_TapeParms* pTapeParms;
    char Unused3[8];
};
static_assert(offsetof(OSIO_TargetPB, VolumeName) == 49);
static_assert(offsetof(OSIO_TargetPB, PathName) == 82);
static_assert(offsetof(OSIO_TargetPB, bTapeBackup) == 336);
static_assert(offsetof(OSIO_TargetPB, pStorageProfileName) == 352);

struct OSIO_OpenExNewPB {
    uint32_t Size;              // sizeof the block; the GUID goes back only past offsetof(GUID)
    int32_t bSegmented;
    int32_t bSecondTarget;
    OSIO_TargetPB Target[2];
    int32_t BlockSize;          // 0: DcbBlockSize, then 8192
    int32_t Compression;
    int32_t PageFactor;
    int64_t SegmentSize;
    int64_t NextSegmentSize;
    void* pArg;
    int32_t Unused1;
    uint8_t* pAbortFlag;
    char Unused2[52];
    uint8_t GUID[16];           // out
    char GUIDText[40];          // out: "{8-4-4-4-12}" and its terminator
    char Unused3[64];
};
static_assert(offsetof(OSIO_OpenExNewPB, BlockSize) > offsetof(OSIO_OpenExNewPB, Target));
static_assert(offsetof(OSIO_OpenExNewPB, GUIDText) == offsetof(OSIO_OpenExNewPB, GUID) + 16);

struct OSIO_OpenExExistingPB {
    int32_t Strategy;
    int32_t bUseManifest;
    OSIO_Manifest* pManifest;
    char PathName[251];
    char Unused1;
    KQT_HHEAP hHeap;            // heap of a manifest built for the caller
    OSIO_Manifest** ppManifest;
    void* pArg;
    uint32_t ArchiveId;
    int32_t bUseArchiveId;
    int32_t Reserved1[34];      // 0: insist on whole retrieved segments; 1: page cache size
};

struct OSIO_GetFileInfoPB {
    uint32_t Size;              // 56: the block is filled; anything else: left alone
    int32_t bSegmented;
    int32_t BlockSize;
    uint32_t NumBlocks;
    uint32_t NumExtendedBlocks;
    uint32_t NumCompressedBlocks;
    uint32_t Reserved[8];
};
static_assert(sizeof(OSIO_GetFileInfoPB) == 56);

struct OSIOStatistics {
    uint32_t Size;
    uint32_t Reserved;
    int64_t BackwardReferences;
    int64_t LogIOs;
    int64_t CacheHits;
    int64_t PhyIOs;
};
static_assert(sizeof(OSIOStatistics) == 40);

// ---------------------------------------------------------------------------
// One request of a caller: kept by the caller from the schedule to the check.
struct OSIO_WorkElement;
struct DECB {
    OSIO_WorkElement* pWE;      // null when no element could be had
    uint32_t Length;
    OSIO_Object* pObj;          // cleared at every schedule, set when queued
    void* pBuffer;
};

// Synchronisation objects of the worker (dalcothd); null when there is none.
struct OSIO_Lock;
struct OSIO_Semaphore;
struct OSIO_Thread;
struct OSIO_Event;

constexpr int32_t OSIO_REQ_WRITE = 0;
constexpr int32_t OSIO_REQ_READ = 1;
constexpr int32_t OSIO_REQ_STOP_COMPRESSION = 2;

struct OSIO_WorkElement {
    OSIO_ListLink Link;         // the list that holds the element, link offset 0
    void* pBuffer;
    uint32_t Length;
    DECB* pDecb;
    OSIO_Event* hEvent;
    uint32_t Result;
    uint32_t BlockNumber;
    int32_t bPosted;
    int32_t Request;
    OSIO_Error ErrorCopy;
    RSM_ErrorRec RsmErrorCopy;
    int32_t bAbandoned;         // its check ended while the worker held it
    int32_t bInHand;            // taken by the worker (alone or in a run of writes), not yet posted
};

// Handed to a DCB abend exit (type 0x11) when a write finds no room.
struct OSIO_DcbAbendArea {
    uint32_t CompletionCode;    // 0xB37
    uint32_t Reserved1;
    uint32_t Options;           // 0x20
    OSIO_Object* pDcb;
    uint32_t Reserved4;
    uint32_t Reserved5;
};
typedef int32_t (*OSIO_DcbAbendExit)(OSIO_DcbAbendArea* pArea, int32_t reserved);
constexpr uint32_t OSIO_EXIT_LAST = 0x80;
constexpr uint32_t OSIO_EXIT_DCB_ABEND = 0x11;

// ---------------------------------------------------------------------------
// Paging of compressed segments.
struct OSIO_PLANode;

struct OSIO_PMGOCB {
    int32_t bInitialized;
    uint32_t CompressedBufferSize;
    uint32_t PageSize;
    uint32_t BlockSize;
    uint8_t* pPage;
    uint8_t* pPageEnd;
    uint8_t* pWritePos;
    uint8_t* pCompressed;
    z_stream Stream;
    OSIO_PLANode* pFirstNode;
    OSIO_PLANode* pLastNode;
    struct OSIO_PageWindow* pWindow;    // pages in flight on the page pool, or null: deflated in line
    uint32_t PagesFlushed;              // pages handed to compression since the open
};

struct OSIO_PMGICB {
    int32_t bInitialized;
    uint32_t MaxPCEs;
    uint32_t BlockMask;
    uint32_t PageSize;
    uint32_t CompressedBufferSize;
    uint32_t PageFactor;
    uint8_t* pCompressed;
    uint32_t BlockSize;
    z_stream Stream;
    struct OSIO_ReadAhead* pAhead;      // pages inflated ahead of a sequential read, or null
};

// ---------------------------------------------------------------------------
// Mastering of a finished segment to its targets.
struct OSIO_RuleSet;
struct OSIO_MastThread;

struct OSIO_MCBTarget {
    char DeviceType;
    int32_t DeviceClass;
    int32_t bSecondary;
    int32_t bFixedVolume;
    OSIO_MEList* pMEL;
    OSIO_TargetPB* pTarget;
    char AltTapeId[68];
    OSIO_Manifest** ppManifest;
    int32_t bVerify;
    int32_t MasterOption;
    int32_t bCloseFullVolume;
    int32_t bCloseLastVolume;
    int32_t WriteOption;
    char MediaSetName[33];
    char VolumeName[33];
    char PathName[251];
    char SegFileName[251];
    char JukeboxPath[251];
    int32_t TapeBackupProduct;
    OSIO_TapeParms TapeParms;
    char StorageProfileName[13];
};

struct OSIO_MCB {
    const OSIO_RuleSet* pRuleSet;
    int32_t SegmentNumber;
    OSIO_FAB* pFAB;
    OSIO_FAB FAB;
    int64_t FileSize;
    int64_t SegmentSizeLimit;
    char SourcePath[251];
    OSIO_MCBTarget Target[2];
    KQT_HHEAP hHeapIn;
    int32_t bLast;
    int32_t bSecondTarget;
    int32_t bReopen;
    int32_t bRewriteHeader;
    int32_t bSynchronous;
    OSIO_Object* pObj;
    OSIO_MastThread* hThread;          // null when there is none
    int16_t rc;
    uint32_t hr;
    OSIO_Error Error;
    int32_t bTempSource;                // SourcePath is a staging file of its own
    int32_t bCommitted;                 // the last segment's commit record is written: the new file stands
};

// ---------------------------------------------------------------------------
// The OSIO object's method table: 19 methods, each taking the interface
// pointer (the object's address) first.
struct iOSIOVtbl {
    uint32_t (*QueryInterface)(OSIO_Object* pI, const KQT_IID* riid, void** ppvObj);
    uint32_t (*AddRef)(OSIO_Object* pI);
    uint32_t (*Release)(OSIO_Object* pI);
    uint32_t (*Open)(OSIO_Object* pI, const char* pOption);
    uint32_t (*Close)(OSIO_Object* pI, const char* pOption, int32_t bFree);
    uint32_t (*Read)(OSIO_Object* pI, DECB* pDecb, void* pBuffer, int32_t length);
    uint32_t (*Write)(OSIO_Object* pI, DECB* pDecb, void* pBuffer, int32_t length);
    uint32_t (*ReadDirect)(OSIO_Object* pI, DECB* pDecb, void* pBuffer, int32_t length, uint32_t blockAddress);
    uint32_t (*WriteDirect)(OSIO_Object* pI, DECB* pDecb, void* pBuffer, int32_t length, uint32_t blockAddress);
    uint32_t (*Check)(OSIO_Object* pI, DECB* pDecb);
    uint32_t (*GetMappedFilePtr)(OSIO_Object* pI, void** ppMappedFile);
    uint32_t (*OpenExNew)(OSIO_Object* pI, OSIO_OpenExNewPB* pONPB);
    uint32_t (*OpenExExisting)(OSIO_Object* pI, OSIO_OpenExExistingPB* pOEPB, const char* pOption);
    uint32_t (*CloseEx)(OSIO_Object* pI, int32_t bFree, KQT_HHEAP hHeap, OSIO_Manifest** ppManifestP,
                        OSIO_Manifest** ppManifestS);
    uint32_t (*GetGuid)(OSIO_Object* pI, char* pGuid);
    uint32_t (*StopCompression)(OSIO_Object* pI);
    uint32_t (*GetFileInformation)(OSIO_Object* pI, OSIO_GetFileInfoPB* pGFIPB);
    uint32_t (*SetBypassMasteringOnClose)(OSIO_Object* pI);
    uint32_t (*GetIOStatistics)(OSIO_Object* pI, OSIOStatistics* pStat);
};
constexpr int OSIO_METHODS = 19;
static_assert(sizeof(iOSIOVtbl) == OSIO_METHODS * sizeof(void*));

constexpr int OSIO_BLOCK_TRACE_MAX = 7;
constexpr int OSIO_EXIT_LIST_MAX = 8;
constexpr int OSIO_GUID_TEXT_LEN = 40;

struct OSIO_Object {
    // the part that callers read and write directly
    const iOSIOVtbl* pVtbl;
    char DcbDDName[8];                  // blank padded, no terminator
    int16_t DcbBlockSize;
    char DcbUnused1[6];
    uint8_t DcbOpenMode;                // 1 input, 2 output or append, 3 update
    int8_t AccessMethod;                // 1 sequential, 2 direct
    char DcbUnused2[6];
    OSIO_ExitListEntry* pExitList;
    // the engine's part
    FRM_FootPrint Header;               // "OSIO_Object", id 121
    OSIO_ListLink Link;                 // in the open-object list
    int32_t RefCount;
    KQT_HHEAP hHeap;                    // per-open heap
    // the I/O worker
    OSIO_Semaphore* hSemaphore;
    OSIO_Thread* hWorkerThread;
    OSIO_Lock* QueueLock;
    iLL* pPendingQueue;
    iLL* pFreeList;
    iLL* pDoneList;
    OSIO_WorkElement* pCurrentWE;
    // the file and its open state
    int32_t BlockSize;
    int32_t CurrentSegment;
    OSIO_MEList MEListP;                // segments mastered to the primary target
    OSIO_MEList MEListS;                // and to the secondary one
    int32_t Compression;
    int32_t PageFactor;
    int32_t PageCacheSize;
    int16_t FileCodePage;               // from a trailer
    int16_t CodePage;                   // the local one
    OSIO_PMGICB Pmgicb;
    OSIO_PMGOCB Pmgocb;
    int64_t ManifestOffset;
    uint32_t ManifestLength;
    uint32_t ManifestHash;
    char GUIDText[OSIO_GUID_TEXT_LEN];
    char TimeStamp[26];
    char OpenMode[8];
    int64_t SegmentSize;
    int64_t NextSegmentSize;
    int64_t EndOfData;                  // where the data of the segment being finished ended
    int32_t bBuiltOnUNIX;               // copy of the manifest's flag
    // block trace
    uint32_t BlockTrace[OSIO_BLOCK_TRACE_MAX];
    uint32_t BlockTraceCount;
    char PathSeparator[2];
    // flags
    int32_t bBypassMastering;
    int32_t bSegmented;
    int32_t bCompressed;
    int32_t bCompressing;
    int32_t bOutput;
    int32_t bAppend;
    int32_t bUpdate;
    int32_t bNotWindows;
    int32_t bErrorHasOccurred;          // read and written with atomic operations
    // file access blocks
    uint32_t FabCount;
    OSIO_FAB* pFABs;
    uint32_t CurrentFab;
    char LastFileName[260];             // the last file opened, for rebuilding segment names
    // worker flags
    int32_t bTerminate;                 // read and written with atomic operations
    int32_t bOpen;
    int32_t bInitialized;
    int32_t bBoostIOThread;
    int32_t bBoostMainThread;
    int32_t bFastPost;
    int32_t bWorkerInLock;
    int32_t bMasteringPending;
    OSIO_ExitListEntry ExitListCopy[OSIO_EXIT_LIST_MAX];
    // mastering
    OSIO_MCB Mcb[2];
    OSIO_MCB* pMcbWrite;
    OSIO_MCB* pMcbMaster;
    void* pArg;                         // the caller's context for callbacks
    uint8_t* pAbortFlag;
    uint32_t OpenTime;
    // the open parameter blocks as the opens took them
    OSIO_OpenExNewPB ONPB;
    OSIO_OpenExExistingPB OEPB;
    OSIO_TapeParms* pCentera;           // Centera staging record of staged reads, or null
    // statistics; the worker counts while the caller may read them, so they
    // are read and written with atomic operations
    uint32_t LastBlock;
    int64_t BackwardReferences;
    int64_t LogIOs;
    int64_t CacheHits;
    int64_t PhyIOs;                     // successful physical reads and writes
    int64_t FastPosts;
    int64_t WaitCount;
    uint32_t NextSeqBlock;              // the next block of a sequential segmented transfer (worker)
    char TempTag[12];                   // segmented output: the tag of its temporary names, from its first GUID
    OSIO_TapeParms* pTapeOverride;      // the tape record the test registry key made (per-open heap), or null
    int32_t PageThreads;                // threads that deflate and inflate pages ("DalPageThreads"; 1: none)
    uint32_t FailPage;                  // a test's injected failure: the compression of this page (from 1)
    int64_t AheadPages;                 // compressed pages a sequential read took from the read-ahead (worker)
    struct OSIO_ReadBuffer* pReadAhead; // a plain sequential input's bytes read ahead, or null
    uint32_t ShortWriteAt;              // a test's injected full disk: a plain output takes this many bytes (0: off)
    uint32_t HoldWorkerFor;             // a test's hold: the worker takes nothing until this many requests wait (0: off)
    int64_t WriteBackFrom;              // a plain output or segment: the bytes before this are on their way to the disk (worker)
    struct OSIO_SegAhead* pSegAhead;    // a plain segmented sequential input's blocks read ahead, or null
    void* pOutputLock[2];               // an output's targets: the lock held from the open to the close, or null
};

// Callers rely on the positions of the caller-visible part; the open-object
// list finds an object from the position of its link.
static_assert(offsetof(OSIO_Object, DcbDDName) == sizeof(void*));
static_assert(offsetof(OSIO_Object, DcbOpenMode) - offsetof(OSIO_Object, DcbDDName) == 16);
static_assert(offsetof(OSIO_Object, AccessMethod) - offsetof(OSIO_Object, DcbDDName) == 17);
static_assert(offsetof(OSIO_Object, Header) == offsetof(OSIO_Object, pExitList) + sizeof(void*));
static_assert(offsetof(OSIO_Object, Link) == offsetof(OSIO_Object, Header) + sizeof(FRM_FootPrint));
constexpr int16_t OSIO_LINK_OFFSET = static_cast<int16_t>(offsetof(OSIO_Object, Link));

}  // extern "C"
