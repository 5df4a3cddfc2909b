// dalosio.h - the OSIO engine's objects: the OSIO object, its file access
// blocks and the manifest entry each of them embeds. The members that the
// error reports, the open-object list and the shutdown use are here; the
// worker, open state, paging, mastering and parameter-block members join
// them with the engine.
#pragma once

#include "dalvec.h"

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

// ---------------------------------------------------------------------------
// The OSIO object's method table starts like every object of the component:
// QueryInterface, AddRef, Release.
struct iOSIOVtbl {
    uint32_t (*QueryInterface)(OSIO_Object* pI, const KQT_IID* riid, void** ppvObj);
    uint32_t (*AddRef)(OSIO_Object* pI);
    uint32_t (*Release)(OSIO_Object* pI);
};

constexpr int OSIO_BLOCK_TRACE_MAX = 7;
constexpr int OSIO_EXIT_LIST_MAX = 8;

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
    int32_t BlockSize;
    int32_t bBuiltOnUNIX;               // copy of the manifest's flag
    uint32_t BlockTrace[OSIO_BLOCK_TRACE_MAX];
    uint32_t BlockTraceCount;
    char PathSeparator[2];
    int32_t bBypassMastering;
    int32_t bSegmented;
    int32_t bCompressed;
    int32_t bCompressing;
    int32_t bOutput;
    int32_t bAppend;
    int32_t bUpdate;
    int32_t bNotWindows;
    int32_t bErrorHasOccurred;
    uint32_t FabCount;
    OSIO_FAB* pFABs;
    uint32_t CurrentFab;
    char LastFileName[260];             // the last file opened, for rebuilding segment names
    OSIO_ExitListEntry ExitListCopy[OSIO_EXIT_LIST_MAX];
    void* pArg;                         // the caller's context for callbacks
    uint8_t* pAbortFlag;
    uint32_t OpenTime;
    void* pCentera;                     // Centera staging record of staged reads, or null
    // statistics
    uint32_t LastBlock;
    int64_t BackwardReferences;
    int64_t LogIOs;
    int64_t CacheHits;
    int64_t PhyIOs;                     // successful physical reads and writes
    int64_t FastPosts;
    int64_t WaitCount;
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
