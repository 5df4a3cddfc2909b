// dalcopag - paged compression of segment files: blocks collected into
// pages of 2^pf blocks, each page one complete zlib stream written after
// the segment header, the page length array written before the trailer,
// the filler that ends the compressed part when compression stops, and the
// page cache that serves reads of compressed blocks.
#include "dalint.h"
#include "kqtinput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

struct OSIO_PLANode {
    OSIO_PLANode* pNext;
    uint32_t Count;
    uint32_t Entries[OSIO_PLA_NODE_ENTRIES];    // little-endian
};

struct OSIO_PCE {
    OSIO_ListLink Link;     // link offset 0
    uint32_t PageIndex;
    uint8_t* pPage;
    uint32_t Length;        // bytes the page inflated to
};

// A page on the page pool: as blocks and as its zlib stream, and the job
// that turns one into the other.
struct OSIO_PageSlot {
    uint8_t* pPage;
    uint8_t* pPacked;
    OSIO_PageJob Job;
    uint32_t PageIndex;     // read-ahead: the page the slot holds,
    uint32_t Segment;       // of this segment (the index of its FAB),
    int64_t Offset;         // read at this offset
    int32_t bBusy;          // read-ahead: submitted and not yet taken
    int32_t bPeeked;        // read-ahead: read before its segment was open, from
    dev_t Dev;              // this file
    ino_t Ino;
    int32_t bCheckSize;     // output: a full page, which may start the next segment
};

// Full pages deflated on the page pool: a ring of slots, each a page being
// collected or in flight. Pages are handed out at Tail and written at Head,
// in the order they were collected; at most Slots pages are held, whatever
// the size of the file.
struct OSIO_PageWindow {
    OSIO_PagePool* pPool;
    uint32_t Slots;
    OSIO_PageSlot* pSlot;
    uint64_t Head;
    uint64_t Tail;
    int32_t bWriting;       // a page is being written (a segment may close meanwhile)
};

// Pages of a sequential read inflated ahead on the page pool: the slots
// are a ring taken in the order the pages are read ahead, each keyed by
// its segment and page. Near a segment's end the first pages of the
// next segment are read ahead too, from its trailer's page lengths, before
// the reader opens it. Only the I/O worker reads the files; a page the
// read-ahead could not read is loaded when it is asked for, so that its
// error is recorded by the request that reads it, as without read-ahead,
// and a page read ahead is taken only where the segment's own checked page
// length array places it in the same file.
struct OSIO_ReadAhead {
    OSIO_PagePool* pPool;
    uint32_t Slots;
    OSIO_PageSlot* pSlot;
    uint32_t Segment;       // the segment of the next page to read ahead
    uint32_t Next;          // the next page to read ahead
    uint32_t Ring;          // the slot it goes to (modulo Slots)
    // The next segment, before it is open: its file, where its next page
    // lies, and the lengths of its first pages (at most Slots).
    int Fd;
    uint32_t PeekSegment;
    uint32_t PeekCount;
    uint32_t* pPeekLength;
    int64_t PeekOffset;
    struct stat PeekStat;
};

namespace {

const char* const kModule = "dalcopag";
constexpr int16_t kPool = OSIO_FAB_SUBPOOL;
const char kFiller[6] = {'F', 'I', 'L', 'L', ' ', '\0'};

uint32_t Record(OSIO_Object* pObj, ENV_ThrdDesc* pThd, int16_t code, const char* fileName, const char* text,
                const char* func)
{
    OSIO_HandleError3(pObj, pThd, code, code, fileName, text, func);
    return OSIO_RC_RECORDED;
}

// Pages are held in memory whole: none larger than this is set up.
constexpr uint64_t kLargestPage = uint64_t{1} << 30;

uint64_t PageSize(const OSIO_Object* pObj)
{
    return (uint64_t{1} << pObj->PageFactor) * static_cast<uint64_t>(pObj->BlockSize);
}

// Half a page more than the page; never less than zlib needs for a page
// that does not compress at all, so a tiny page cannot fail.
uint32_t CompressedBufferSize(uint32_t page)
{
    return std::max<uint32_t>(page + page / 2, static_cast<uint32_t>(compressBound(page)));
}

void* Alloc(uint32_t size)
{
    return size ? memgfloc()->MemAlloc(size, kPool) : nullptr;
}

void Free(void* p, uint32_t size)
{
    if (p)
        memgfloc()->MemFree(p, size, kPool);
}

}  // namespace

// ---- output ------------------------------------------------------------------------

namespace {

// Pages held on the pool per thread: one being deflated, one waiting.
constexpr uint32_t kSlotsPerThread = 2;

void FreeSlots(OSIO_PagePool** ppPool, uint32_t* pSlots, OSIO_PageSlot** ppSlot, uint32_t page, uint32_t packed)
{
    OSIO_PagePoolStop(*ppPool);
    *ppPool = nullptr;
    for (uint32_t k = 0; *ppSlot && k < *pSlots; ++k) {
        Free((*ppSlot)[k].pPage, page);
        Free((*ppSlot)[k].pPacked, packed);
    }
    Free(*ppSlot, *pSlots * static_cast<uint32_t>(sizeof(OSIO_PageSlot)));
    *ppSlot = nullptr;
    *pSlots = 0;
}

// The slots of a window or a read-ahead and their pool; false, with
// nothing left, when memory or threads lack.
bool StartSlots(OSIO_PagePool** ppPool, uint32_t* pSlots, OSIO_PageSlot** ppSlot, int32_t threads, uint32_t page,
                uint32_t packed)
{
    uint32_t n = static_cast<uint32_t>(threads) * kSlotsPerThread;
    auto* slot = static_cast<OSIO_PageSlot*>(Alloc(n * static_cast<uint32_t>(sizeof(OSIO_PageSlot))));
    if (!slot)
        return false;
    std::memset(slot, 0, n * sizeof(OSIO_PageSlot));
    *ppSlot = slot;
    *pSlots = n;
    bool ok = true;
    for (uint32_t k = 0; ok && k < n; ++k) {
        slot[k].pPage = static_cast<uint8_t*>(Alloc(page));
        slot[k].pPacked = static_cast<uint8_t*>(Alloc(packed));
        ok = slot[k].pPage && slot[k].pPacked;
    }
    if (ok && (*ppPool = OSIO_PagePoolStart(threads)) != nullptr)
        return true;
    FreeSlots(ppPool, pSlots, ppSlot, page, packed);
    return false;
}

void FreeWindow(OSIO_PMGOCB& o)
{
    if (OSIO_PageWindow* w = o.pWindow) {
        FreeSlots(&w->pPool, &w->Slots, &w->pSlot, o.PageSize, o.CompressedBufferSize);
        Free(w, sizeof(OSIO_PageWindow));
        o.pWindow = nullptr;
    }
}

// The pool and its slots; false when memory or threads lack (the pages are
// then deflated in line, as with one thread).
bool StartWindow(OSIO_PMGOCB& o, int32_t threads)
{
    auto* w = static_cast<OSIO_PageWindow*>(Alloc(sizeof(OSIO_PageWindow)));
    if (!w)
        return false;
    std::memset(w, 0, sizeof *w);
    if (StartSlots(&w->pPool, &w->Slots, &w->pSlot, threads, o.PageSize, o.CompressedBufferSize)) {
        o.pWindow = w;
        return true;
    }
    Free(w, sizeof(OSIO_PageWindow));
    return false;
}

// The page being collected: the slot at Tail, free once Head has passed it.
void CollectInto(OSIO_PMGOCB& o, uint8_t* page)
{
    o.pPage = page;
    o.pPageEnd = page ? page + o.PageSize : nullptr;
    o.pWritePos = page;
}

// The deflate buffers of the I/O worker itself.
uint32_t StartInLine(OSIO_Object* pObj, ENV_ThrdDesc* pThd, uint64_t page)
{
    OSIO_PMGOCB& o = pObj->Pmgocb;
    char text[96];
    if (!(o.pPage = static_cast<uint8_t*>(Alloc(o.PageSize)))) {
        envgfloc()->EnvASPFmtBuf(text, sizeof text, "Memory Allocation for %lld bytes for Uncompressed Page Buffer",
                                 static_cast<long long>(page));
        return Record(pObj, pThd, 9424, nullptr, text, "OSIO_InitPMGOCB");
    }
    if (!(o.pCompressed = static_cast<uint8_t*>(Alloc(o.CompressedBufferSize)))) {
        envgfloc()->EnvASPFmtBuf(text, sizeof text, "Memory Allocation for %d bytes for Compressed Page Buffer",
                                 static_cast<int>(o.CompressedBufferSize));
        return Record(pObj, pThd, 9424, nullptr, text, "OSIO_InitPMGOCB");
    }
    CollectInto(o, o.pPage);
    return 0;
}

// The page buffers: the window's slots, or the worker's own two.
void FreeBuffers(OSIO_PMGOCB& o)
{
    if (o.pWindow)
        FreeWindow(o);
    else
        Free(o.pPage, o.PageSize);
    Free(o.pCompressed, o.CompressedBufferSize);
    o.pPage = o.pCompressed = nullptr;
}

}  // namespace

uint32_t OSIO_InitPMGOCB(OSIO_Object* pObj, ENV_ThrdDesc* pThd)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_InitPMGOCB");
    OSIO_PMGOCB& o = pObj->Pmgocb;
    o = OSIO_PMGOCB{};
    uint64_t page = PageSize(pObj);
    o.PageSize = page > kLargestPage ? 0 : static_cast<uint32_t>(page);
    o.CompressedBufferSize = CompressedBufferSize(o.PageSize);
    o.BlockSize = static_cast<uint32_t>(pObj->BlockSize);
    uint32_t r = 0;
    if (o.PageSize && pObj->PageThreads > 1 && StartWindow(o, pObj->PageThreads))
        CollectInto(o, o.pWindow->pSlot[0].pPage);
    else
        r = StartInLine(pObj, pThd, page);
    int zrc = r == 0 ? deflateInit(&o.Stream, Z_DEFAULT_COMPRESSION) : Z_OK;
    if (r != 0 || zrc != Z_OK) {
        FreeBuffers(o);
        o = OSIO_PMGOCB{};
        if (r != 0)
            return OSIO_Leave(c, r, __LINE__);
        char text[96];
        envgfloc()->EnvASPFmtBuf(text, sizeof text, "zLib deflate initialization(code = %d) ", zrc);
        return OSIO_Leave(c, Record(pObj, pThd, 9427, nullptr, text, "OSIO_InitPMGOCB"), __LINE__);
    }
    o.bInitialized = 1;
    return OSIO_Leave(c, 0, __LINE__);
}

void OSIO_FreePageArray(OSIO_Object* pObj, ENV_ThrdDesc*)
{
    OSIO_PMGOCB& o = pObj->Pmgocb;
    for (OSIO_PLANode* n = o.pFirstNode; n;) {
        OSIO_PLANode* next = n->pNext;
        Free(n, sizeof *n);
        n = next;
    }
    o.pFirstNode = o.pLastNode = nullptr;
}

uint32_t OSIO_TermPMGOCB(OSIO_Object* pObj, ENV_ThrdDesc* pThd)
{
    OSIO_PMGOCB& o = pObj->Pmgocb;
    if (!o.bInitialized)
        return 0;
    deflateEnd(&o.Stream);
    FreeBuffers(o);
    OSIO_FreePageArray(pObj, pThd);
    o = OSIO_PMGOCB{};
    return 0;
}

uint32_t OSIO_InsertPageArrayEntry(OSIO_Object* pObj, ENV_ThrdDesc* pThd, uint32_t length)
{
    OSIO_PMGOCB& o = pObj->Pmgocb;
    OSIO_PLANode* n = o.pLastNode;
    if (!n || n->Count >= OSIO_PLA_NODE_ENTRIES) {
        n = static_cast<OSIO_PLANode*>(Alloc(sizeof(OSIO_PLANode)));
        if (!n)
            return Record(pObj, pThd, 9412, nullptr, "Allocation of OSIO Page Length Array Block",
                          "OSIO_InsertPageArrayEntry");
        std::memset(n, 0, sizeof *n);
        (o.pLastNode ? o.pLastNode->pNext : o.pFirstNode) = n;
        o.pLastNode = n;
    }
    n->Entries[n->Count++] = OSIO_HtoNl(length);
    return 0;
}

namespace {

// A page deflated (`zrc`, `length` bytes at `out`, from `blocks` blocks)
// goes into the segment: a full one that does not fit any more starts the
// next segment first. The page length array and the segment's counts
// follow the pages in the order they are written.
uint32_t WritePage(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, int zrc, const uint8_t* out,
                   uint32_t length, uint32_t blocks, bool checkSize)
{
    if (zrc != Z_STREAM_END) {
        char text[64];
        envgfloc()->EnvASPFmtBuf(text, sizeof text, "zLib deflate(code = %d) ", zrc);
        return Record(pObj, pThd, 9429, pFAB->ME.pFileName, text, "OSIO_FlushPage");
    }
    uint32_t r;
    if (checkSize && pFAB->BytesWritten + static_cast<int64_t>(length) > pFAB->SizeLimit &&
        (r = OSIO_OpenOutputFileSegment(pObj, pThd, pFAB)) != 0)
        return r;
    pFAB->PrimaryBlocks += blocks;
    if ((r = OSIO_WriteFile(pObj, pThd, pFAB, out, length, "OSIO_FlushPage")) != 0)
        return r;
    if ((r = OSIO_InsertPageArrayEntry(pObj, pThd, length)) != 0)
        return r;
    pFAB->SizeLimit -= 4;
    return 0;
}

// Whether the next page compressed fails by a test's request.
int32_t FailThisPage(OSIO_Object* pObj)
{
    return pObj->FailPage != 0 && ++pObj->Pmgocb.PagesFlushed == pObj->FailPage;
}

// Waits for the oldest page in flight and writes it.
uint32_t WriteOldest(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB)
{
    OSIO_PMGOCB& o = pObj->Pmgocb;
    OSIO_PageWindow* w = o.pWindow;
    OSIO_PageSlot& slot = w->pSlot[w->Head % w->Slots];
    OSIO_PagePoolWait(w->pPool, &slot.Job);
    ++w->Head;
    w->bWriting = 1;
    uint32_t r = WritePage(pObj, pThd, pFAB, slot.Job.Zrc, slot.pPacked, slot.Job.OutLength,
                           slot.Job.InLength / o.BlockSize, slot.bCheckSize != 0);
    w->bWriting = 0;
    return r;
}

// The page collected goes to the pool; pages are written while the window
// is full (or, closing the segment, until none is left). A segment closed
// by a page being written finds nothing to flush: the pages after it go on
// into the next segment.
uint32_t FlushToPool(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, uint32_t n, int32_t bClosingSegment)
{
    OSIO_PMGOCB& o = pObj->Pmgocb;
    OSIO_PageWindow* w = o.pWindow;
    if (w->bWriting)
        return 0;
    if (!o.pPage)
        return OSIOERR_OSIO_ERR;
    if (n != 0) {
        OSIO_PageSlot& slot = w->pSlot[w->Tail % w->Slots];
        slot.Job = OSIO_PageJob{slot.pPage, n, slot.pPacked, o.CompressedBufferSize, 0, Z_OK, 1, FailThisPage(pObj), 0};
        slot.bCheckSize = !bClosingSegment;
        OSIO_PagePoolSubmit(w->pPool, &slot.Job);
        ++w->Tail;
    }
    uint32_t r = 0;
    while (r == 0 && w->Head != w->Tail && (bClosingSegment || w->Tail - w->Head >= w->Slots))
        r = WriteOldest(pObj, pThd, pFAB);
    // After a failure the slot may still be in flight: nothing more is
    // collected (every later request fails on the recorded error).
    CollectInto(o, r == 0 ? w->pSlot[w->Tail % w->Slots].pPage : nullptr);
    return r;
}

}  // namespace

uint32_t OSIO_FlushPage(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, int32_t bClosingSegment)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_FlushPage");
    OSIO_PMGOCB& o = pObj->Pmgocb;
    uint32_t n = static_cast<uint32_t>(o.pWritePos - o.pPage);
    if (!o.bInitialized)
        return OSIO_Leave(c, 0, __LINE__);
    if (o.pWindow)
        return OSIO_Leave(c, FlushToPool(pObj, pThd, pFAB, n, bClosingSegment), __LINE__);
    if (n == 0)
        return OSIO_Leave(c, 0, __LINE__);
    o.pWritePos = o.pPage;
    uint32_t length = 0;
    int zrc = FailThisPage(pObj) ? Z_STREAM_ERROR
                                 : OSIO_DeflatePage(&o.Stream, o.pPage, n, o.pCompressed, o.CompressedBufferSize,
                                                    &length);
    return OSIO_Leave(c, WritePage(pObj, pThd, pFAB, zrc, o.pCompressed, length, n / o.BlockSize, !bClosingSegment),
                      __LINE__);
}

// One block for the page being collected; a short block is padded with
// zeros to the block size (every block of a page is one block size long).
uint32_t OSIO_WritePagedBlock(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, const void* pBlock,
                              uint32_t length)
{
    OSIO_PMGOCB& o = pObj->Pmgocb;
    uint32_t r;
    if (!o.bInitialized && (r = OSIO_InitPMGOCB(pObj, pThd)) != 0)
        return r;
    if (!o.pPage)
        return OSIOERR_OSIO_ERR;
    if (o.pWritePos >= o.pPageEnd && (r = OSIO_FlushPage(pObj, pThd, pFAB, 0)) != 0)
        return r;
    uint32_t n = std::min(length, o.BlockSize);
    std::memcpy(o.pWritePos, pBlock, n);
    std::memset(o.pWritePos + n, 0, o.BlockSize - n);
    o.pWritePos += o.BlockSize;
    return 0;
}

uint32_t OSIO_WritePageArray(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_WritePageArray");
    uint32_t r = OSIO_FlushPage(pObj, pThd, pFAB, 1);
    if (r != 0)
        return OSIO_Leave(c, r, __LINE__);
    if ((r = OSIO_GetFilePointer(pObj, pThd, pFAB, &pFAB->PlaOffset, "OSIO_WritePageArray")) != 0)
        return OSIO_Leave(c, r, __LINE__);
    uint32_t hash = 0, count = 0;
    for (OSIO_PLANode* n = pObj->Pmgocb.pFirstNode; n; n = n->pNext) {
        uint32_t bytes = n->Count * 4;
        hash = OSIO_Hash(pObj, pThd, n->Entries, bytes, hash);
        if ((r = OSIO_WriteFile(pObj, pThd, pFAB, n->Entries, bytes, "OSIO_WritePageArray")) != 0)
            return OSIO_Leave(c, r, __LINE__);
        count += n->Count;
    }
    pFAB->PlaCount = count;
    pFAB->PlaHash = hash;
    OSIO_FreePageArray(pObj, pThd);
    return OSIO_Leave(c, 0, __LINE__);
}

// The rest of the file is written in plain blocks: the segment's pages and
// their array are finished, and a filler brings the data to a multiple of
// 512 bytes. The trailers still say "ZLib": the pages before stay
// compressed.
uint32_t OSIO_StopSegmentCompression(OSIO_Object* pObj, ENV_ThrdDesc* pThd)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_StopSegmentCompression");
    if (!pObj->bSegmented || !pObj->bOutput || !pObj->bCompressing || !pObj->FabCount)
        return OSIO_Leave(c, 0, __LINE__);
    OSIO_FAB* fab = &pObj->pFABs[pObj->FabCount - 1];
    uint32_t r = OSIO_WritePageArray(pObj, pThd, fab);
    if (r != 0)
        return OSIO_Leave(c, r, __LINE__);
    OSIO_TermPMGOCB(pObj, pThd);
    int64_t p = 0;
    if ((r = OSIO_GetFilePointer(pObj, pThd, fab, &p, "OSIO_StopSegmentCompression")) != 0)
        return OSIO_Leave(c, r, __LINE__);
    char filler[512];
    for (size_t i = 0; i < sizeof filler; ++i)
        filler[i] = kFiller[i % sizeof kFiller];
    uint32_t fill = 512 - static_cast<uint32_t>(p % 512);
    if ((r = OSIO_WriteFile(pObj, pThd, fab, filler, fill, "OSIO_StopSegmentCompression")) != 0)
        return OSIO_Leave(c, r, __LINE__);
    fab->CompressedBlocks = fab->PrimaryBlocks;
    fab->UncompressedOffset = p + fill;
    pObj->bCompressing = 0;
    return OSIO_Leave(c, 0, __LINE__);
}

// ---- input ---------------------------------------------------------------------------

namespace {

// The next segment's file and page lengths let go.
void DropPeek(OSIO_ReadAhead* a)
{
    if (a->Fd >= 0)
        close(a->Fd);
    a->Fd = -1;
    a->PeekCount = 0;
}

void FreeAhead(OSIO_PMGICB& i)
{
    if (OSIO_ReadAhead* a = i.pAhead) {
        // The pool stops (its threads joined) before the slots are freed.
        uint32_t slots = a->Slots;
        FreeSlots(&a->pPool, &a->Slots, &a->pSlot, i.PageSize, i.CompressedBufferSize);
        DropPeek(a);
        Free(a->pPeekLength, slots * 4);
        Free(a, sizeof(OSIO_ReadAhead));
        i.pAhead = nullptr;
    }
}

// Read-ahead for a sequential reader with pool threads; without memory or
// threads the pages are inflated when asked for, as for a direct reader.
void StartAhead(OSIO_PMGICB& i, int32_t threads)
{
    auto* a = static_cast<OSIO_ReadAhead*>(Alloc(sizeof(OSIO_ReadAhead)));
    if (!a)
        return;
    std::memset(a, 0, sizeof *a);
    a->Fd = -1;
    if (!StartSlots(&a->pPool, &a->Slots, &a->pSlot, threads, i.PageSize, i.CompressedBufferSize)) {
        Free(a, sizeof(OSIO_ReadAhead));
        return;
    }
    if (!(a->pPeekLength = static_cast<uint32_t*>(Alloc(a->Slots * 4)))) {
        i.pAhead = a;
        FreeAhead(i);
        return;
    }
    i.pAhead = a;
}

}  // namespace

uint32_t OSIO_InitPMGICB(OSIO_Object* pObj, ENV_ThrdDesc* pThd)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_InitPMGICB");
    OSIO_PMGICB& i = pObj->Pmgicb;
    i = OSIO_PMGICB{};
    if (pObj->PageCacheSize <= 0 || pObj->PageCacheSize > 255)
        pObj->PageCacheSize = 2;
    i.MaxPCEs = static_cast<uint32_t>(pObj->PageCacheSize);
    i.PageFactor = static_cast<uint32_t>(pObj->PageFactor);
    i.BlockMask = (1u << i.PageFactor) - 1;
    i.BlockSize = static_cast<uint32_t>(pObj->BlockSize);
    uint64_t page = PageSize(pObj);
    i.PageSize = page > kLargestPage ? 0 : static_cast<uint32_t>(page);
    i.CompressedBufferSize = i.PageSize ? CompressedBufferSize(i.PageSize) : 0;
    char text[96];
    if (!(i.pCompressed = static_cast<uint8_t*>(Alloc(i.CompressedBufferSize)))) {
        envgfloc()->EnvASPFmtBuf(text, sizeof text, "Memory Allocation for %lld bytes for Compressed Page Buffer",
                                 static_cast<long long>(i.PageSize ? i.CompressedBufferSize : page + page / 2));
        i = OSIO_PMGICB{};
        return OSIO_Leave(c, Record(pObj, pThd, 9424, nullptr, text, "OSIO_InitPMGICB"), __LINE__);
    }
    int zrc = inflateInit(&i.Stream);
    if (zrc != Z_OK) {
        Free(i.pCompressed, i.CompressedBufferSize);
        i.pCompressed = nullptr;
        envgfloc()->EnvASPFmtBuf(text, sizeof text, "zLib inflate initialization(code = %d) ", zrc);
        return OSIO_Leave(c, Record(pObj, pThd, 9428, nullptr, text, "OSIO_InitPMGICB"), __LINE__);
    }
    if (i.PageSize && pObj->AccessMethod == 1 && pObj->PageThreads > 1)
        StartAhead(i, pObj->PageThreads);
    i.bInitialized = 1;
    return OSIO_Leave(c, 0, __LINE__);
}

uint32_t OSIO_TermPMGICB(OSIO_Object* pObj, ENV_ThrdDesc*)
{
    OSIO_PMGICB& i = pObj->Pmgicb;
    if (!i.bInitialized)
        return 0;
    FreeAhead(i);
    inflateEnd(&i.Stream);
    Free(i.pCompressed, i.CompressedBufferSize);
    i = OSIO_PMGICB{};
    return 0;
}

// The segment's page lengths and the offsets they give. The array is
// checked against the file before anything is allocated for it, and the
// pages must end where the array begins.
uint32_t OSIO_ReadPageArray(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_ReadPageArray");
    const char* func = "OSIO_ReadPageArray";
    OSIO_PMFICB& m = pFAB->Pmficb;
    uint32_t n = pFAB->PlaCount;
    if (n == 0)
        return OSIO_Leave(c, 0, __LINE__);
    if (pFAB->PlaOffset < OSIO_SEGMENT_BLOCK || pFAB->PlaOffset + 4 * static_cast<int64_t>(n) > pFAB->FileSize)
        return OSIO_Leave(c, Record(pObj, pThd, 9434, pFAB->ME.pFileName, "Page length array position validation",
                                    func),
                          __LINE__);
    int64_t here = 0;
    uint32_t r = OSIO_GetFilePointer(pObj, pThd, pFAB, &here, func);
    if (r == 0)
        r = OSIO_SetFilePointer(pObj, pThd, pFAB, pFAB->PlaOffset, OSIO_FILE_BEGIN, func);
    if (r != 0)
        return OSIO_Leave(c, r, __LINE__);
    char text[64];
    auto* pla = static_cast<uint32_t*>(Alloc(4 * n));
    if (!pla) {
        envgfloc()->EnvASPFmtBuf(text, sizeof text, "Memory Allocation for %d bytes for PLA", static_cast<int>(4 * n));
        return OSIO_Leave(c, Record(pObj, pThd, 9416, pFAB->ME.pFileName, text, func), __LINE__);
    }
    auto* poa = static_cast<int64_t*>(Alloc(8 * n));
    if (!poa) {
        Free(pla, 4 * n);
        envgfloc()->EnvASPFmtBuf(text, sizeof text, "Memory Allocation for %d bytes for POA", static_cast<int>(8 * n));
        return OSIO_Leave(c, Record(pObj, pThd, 9416, pFAB->ME.pFileName, text, func), __LINE__);
    }
    uint32_t hash = 0;
    int64_t offset = OSIO_SEGMENT_BLOCK;
    for (uint32_t done = 0; done < n && r == 0;) {
        uint32_t piece = std::min<uint32_t>(n - done, OSIO_PLA_NODE_ENTRIES);
        r = OSIO_ReadFile(pObj, pThd, pFAB, pla + done, piece * 4, func);
        if (r != 0)
            break;
        hash = OSIO_Hash(pObj, pThd, pla + done, piece * 4, hash);
        for (uint32_t k = done; k < done + piece; ++k) {
            pla[k] = OSIO_NtoHl(pla[k]);
            poa[k] = offset;
            offset += pla[k];
        }
        done += piece;
    }
    if (r == 0 && hash != pFAB->PlaHash)
        r = Record(pObj, pThd, 9434, pFAB->ME.pFileName, "Page length array hash value verification", func);
    if (r == 0 && offset > pFAB->PlaOffset)
        r = Record(pObj, pThd, 9434, pFAB->ME.pFileName, "Page length array length validation", func);
    if (r == 0)
        r = OSIO_SetFilePointer(pObj, pThd, pFAB, here, OSIO_FILE_BEGIN, func);
    if (r != 0) {
        Free(pla, 4 * n);
        Free(poa, 8 * n);
        return OSIO_Leave(c, r, __LINE__);
    }
    m.PlaBytes = 4 * n;
    m.pPla = pla;
    m.PoaBytes = 8 * n;
    m.pPoa = poa;
    m.PageCount = n;
    return OSIO_Leave(c, 0, __LINE__);
}

uint32_t OSIO_InitPMFICB(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_InitPMFICB");
    OSIO_PMFICB& m = pFAB->Pmficb;
    m = OSIO_PMFICB{};
    uint32_t r = OSIO_ReadPageArray(pObj, pThd, pFAB);
    if (r != 0)
        return OSIO_Leave(c, r, __LINE__);
    if (!(m.pPageCache = CreateInstanceOfLinkedList())) {
        OSIO_TermPMFICB(pObj, pThd, pFAB);
        return OSIO_Leave(c, Record(pObj, pThd, 9431, pFAB->ME.pFileName, "Linked list creation for InitPMFICB",
                                    "OSIO_InitPMFICB"),
                          __LINE__);
    }
    m.bInitialized = 1;
    return OSIO_Leave(c, 0, __LINE__);
}

void OSIO_DeletePCE(OSIO_Object* pObj, ENV_ThrdDesc*, OSIO_PCE* pPCE)
{
    Free(pPCE->pPage, pObj->Pmgicb.PageSize);
    Free(pPCE, sizeof *pPCE);
}

void OSIO_DeletePCEs(OSIO_Object* pObj, ENV_ThrdDesc* pThd, iLL** ppList)
{
    if (!*ppList)
        return;
    void* e = nullptr;
    while ((*ppList)->lpVtbl->Remove(*ppList, nullptr, &e) == 0 && e)
        OSIO_DeletePCE(pObj, pThd, static_cast<OSIO_PCE*>(e));
    (*ppList)->lpVtbl->Release(*ppList);
    *ppList = nullptr;
}

uint32_t OSIO_TermPMFICB(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB)
{
    OSIO_PMFICB& m = pFAB->Pmficb;
    OSIO_DeletePCEs(pObj, pThd, &m.pPageCache);
    Free(m.pPla, m.PlaBytes);
    Free(m.pPoa, m.PoaBytes);
    m = OSIO_PMFICB{};
    return 0;
}

OSIO_PCE* OSIO_FindPCE(OSIO_Object*, ENV_ThrdDesc*, uint32_t index, iLL* pI)
{
    void* e = nullptr;
    for (pI->lpVtbl->Next(pI, nullptr, &e); e; pI->lpVtbl->Next(pI, e, &e)) {
        auto* pce = static_cast<OSIO_PCE*>(e);
        if (pce->PageIndex != index)
            continue;
        uint32_t count = 0;
        pI->lpVtbl->GetCount(pI, &count);
        if (count > 1) {
            pI->lpVtbl->Remove(pI, pce, nullptr);
            pI->lpVtbl->InsertFront(pI, pce);
        }
        return pce;
    }
    return nullptr;
}

uint32_t OSIO_AllocPCE(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_PCE** ppPCE)
{
    auto* pce = static_cast<OSIO_PCE*>(Alloc(sizeof(OSIO_PCE)));
    uint8_t* page = pce ? static_cast<uint8_t*>(Alloc(pObj->Pmgicb.PageSize)) : nullptr;
    if (!page) {
        Free(pce, sizeof(OSIO_PCE));
        *ppPCE = nullptr;
        return Record(pObj, pThd, 9424, nullptr, "Page Cache Element/Buffer Allocation", "OSIO_NewPCE");
    }
    std::memset(pce, 0, sizeof *pce);
    std::memset(page, 0, pObj->Pmgicb.PageSize);
    pce->pPage = page;
    *ppPCE = pce;
    return 0;
}

namespace {

// The outcome of inflating page `index`: a stream that did not end is a
// damaged page.
uint32_t Inflated(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, int zrc)
{
    if (zrc == Z_STREAM_END)
        return 0;
    char text[96];
    envgfloc()->EnvASPFmtBuf(text, sizeof text, "zLib inflate(code = %d) ", zrc);
    return Record(pObj, pThd, 9430, pFAB->ME.pFileName, text, "OSIO_ReadPagedBlock");
}

// Reads and inflates page `index` into `pce`; the page must be as long as
// the blocks it is said to hold.
uint32_t LoadPage(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, uint32_t index, OSIO_PCE* pce)
{
    const char* func = "OSIO_ReadPagedBlock";
    OSIO_PMGICB& i = pObj->Pmgicb;
    OSIO_PMFICB& m = pFAB->Pmficb;
    uint32_t length = m.pPla[index];
    char text[96];
    if (length > i.CompressedBufferSize) {
        envgfloc()->EnvASPFmtBuf(text, sizeof text, "Page length validation (page %u: %u bytes, buffer %u)", index,
                                 length, i.CompressedBufferSize);
        return Record(pObj, pThd, 9430, pFAB->ME.pFileName, text, func);
    }
    uint32_t r = OSIO_SetFilePointer(pObj, pThd, pFAB, m.pPoa[index], OSIO_FILE_BEGIN, func);
    if (r == 0)
        r = OSIO_ReadFile(pObj, pThd, pFAB, i.pCompressed, length, func);
    if (r != 0)
        return r;
    int zrc = OSIO_InflatePage(&i.Stream, i.pCompressed, length, pce->pPage, i.PageSize, &pce->Length);
    return Inflated(pObj, pThd, pFAB, zrc);
}

uint32_t SegmentIndex(const OSIO_Object* pObj, const OSIO_FAB* pFAB)
{
    return static_cast<uint32_t>(pFAB - pObj->pFABs);
}

// Pages are read from the segment's own file here only when it is open
// and neither staged nor mapped (those are loaded when asked for).
bool PagesFromItsFile(const OSIO_FAB* pFAB)
{
    return !pFAB->bStaged && !pFAB->bMapped && pFAB->hFile != OSIO_INVALID_HANDLE;
}

// Forgets the pages read ahead, once the pool is done with them.
void ResetAhead(OSIO_ReadAhead* a, uint32_t segment, uint32_t next)
{
    for (uint32_t k = 0; k < a->Slots; ++k) {
        if (a->pSlot[k].bBusy)
            OSIO_PagePoolWait(a->pPool, &a->pSlot[k].Job);
        a->pSlot[k].bBusy = 0;
    }
    a->Segment = segment;
    a->Next = next;
}

// Reads `length` bytes at `offset` of `fd` into the slot of page `page` and
// hands them to the pool; false when they cannot be read here.
bool Submit(OSIO_Object* pObj, OSIO_ReadAhead* a, int fd, uint32_t segment, uint32_t page, int64_t offset,
            uint32_t length)
{
    OSIO_PMGICB& i = pObj->Pmgicb;
    OSIO_PageSlot& slot = a->pSlot[a->Ring++ % a->Slots];
    if (slot.bBusy) {
        // An older page never taken (the cache served it): dropped.
        OSIO_PagePoolWait(a->pPool, &slot.Job);
        slot.bBusy = 0;
    }
    if (length > i.CompressedBufferSize || pread(fd, slot.pPacked, length, offset) != static_cast<ssize_t>(length))
        return false;
    __atomic_add_fetch(&pObj->PhyIOs, 1, __ATOMIC_RELAXED);
    slot.Job = OSIO_PageJob{slot.pPacked, length, slot.pPage, i.PageSize, 0, Z_OK, 0, 0, 0};
    slot.PageIndex = page;
    slot.Segment = segment;
    slot.Offset = offset;
    slot.bPeeked = fd == a->Fd;
    slot.Dev = a->PeekStat.st_dev;
    slot.Ino = a->PeekStat.st_ino;
    slot.bBusy = 1;
    OSIO_PagePoolSubmit(a->pPool, &slot.Job);
    return true;
}

// Opens segment `segment`, not yet open, for reading ahead: its trailer
// and the lengths of its first pages, read without recording anything. A
// segment that is not a plain file with pages on disk here is not read
// ahead (its own open says what is wrong with it).
bool Peek(OSIO_Object* pObj, OSIO_ReadAhead* a, uint32_t segment)
{
    DropPeek(a);
    if (segment >= pObj->FabCount || pObj->pFABs[segment].bOpen || pObj->pFABs[segment].bStaged ||
        !pObj->pFABs[segment].ME.pFileName)
        return false;
    a->Fd = KqtOpenInputFd(pObj->pFABs[segment].ME.pFileName, KqtInputUse::Positioned);   // a FIFO never waits
    char block[OSIO_SEGMENT_BLOCK];
    int64_t plaOffset = 0;
    uint32_t plaCount = 0;
    bool ok = a->Fd >= 0 && fstat(a->Fd, &a->PeekStat) == 0 && S_ISREG(a->PeekStat.st_mode) &&
              a->PeekStat.st_size >= 2 * OSIO_SEGMENT_BLOCK &&
              pread(a->Fd, block, sizeof block, a->PeekStat.st_size - OSIO_SEGMENT_BLOCK) ==
                  static_cast<ssize_t>(sizeof block) &&
              OSIO_PeekPageArray(block, a->PeekStat.st_size, &plaOffset, &plaCount);
    uint32_t n = ok ? std::min(plaCount, a->Slots) : 0;
    if (!ok || pread(a->Fd, a->pPeekLength, 4 * n, plaOffset) != static_cast<ssize_t>(4 * n)) {
        DropPeek(a);
        return false;
    }
    for (uint32_t k = 0; k < n; ++k)
        a->pPeekLength[k] = OSIO_NtoHl(a->pPeekLength[k]);
    a->PeekSegment = segment;
    a->PeekCount = n;
    a->PeekOffset = OSIO_SEGMENT_BLOCK;
    return true;
}

// Reads the compressed pages after page `page` of the segment in `pFAB`
// that the slots have room for and hands them to the pool: the rest of
// this segment, then the first pages of the next. A page that cannot be
// read here (too long, a short or failed read, a staged or mapped segment)
// ends the read-ahead until it has been loaded when asked for.
void ReadAhead(OSIO_Object* pObj, OSIO_FAB* pFAB, uint32_t page)
{
    OSIO_PMFICB& m = pFAB->Pmficb;
    OSIO_ReadAhead* a = pObj->Pmgicb.pAhead;
    if (!PagesFromItsFile(pFAB))
        return;
    uint32_t seg = SegmentIndex(pObj, pFAB);
    if (a->Segment == seg) {
        if (a->Fd >= 0 && a->PeekSegment == seg)
            DropPeek(a);   // open now: its own page lengths hold
        uint64_t end = std::min<uint64_t>(m.PageCount, uint64_t{page} + 1 + a->Slots);
        for (; a->Next < end; ++a->Next)
            if (!Submit(pObj, a, pFAB->hFile, seg, a->Next, m.pPoa[a->Next], m.pPla[a->Next]))
                return;
        if (a->Next < m.PageCount || !Peek(pObj, a, seg + 1))
            return;
        a->Segment = seg + 1;
        a->Next = 0;
    }
    if (a->Segment != seg + 1 || a->Fd < 0 || a->PeekSegment != seg + 1)
        return;
    // The pages left in this segment hold slots too.
    uint32_t room = a->Slots - std::min(a->Slots, m.PageCount - std::min(m.PageCount, page + 1));
    for (uint32_t end = std::min(a->PeekCount, room); a->Next < end; ++a->Next) {
        uint32_t length = a->pPeekLength[a->Next];
        if (!Submit(pObj, a, a->Fd, seg + 1, a->Next, a->PeekOffset, length))
            return;
        a->PeekOffset += length;
    }
}

// The slot holding page `index` of the segment in `pFAB` where its own
// page length array places it, in its own file; null when none does.
OSIO_PageSlot* Find(OSIO_ReadAhead* a, const OSIO_Object* pObj, const OSIO_FAB* pFAB, uint32_t index)
{
    const OSIO_PMFICB& m = pFAB->Pmficb;
    uint32_t seg = SegmentIndex(pObj, pFAB);
    for (uint32_t k = 0; k < a->Slots; ++k) {
        OSIO_PageSlot& slot = a->pSlot[k];
        if (!slot.bBusy || slot.Segment != seg || slot.PageIndex != index)
            continue;
        struct stat st;
        bool same = slot.Offset == m.pPoa[index] && slot.Job.InLength == m.pPla[index] &&
                    (!slot.bPeeked ||
                     (fstat(pFAB->hFile, &st) == 0 && st.st_dev == slot.Dev && st.st_ino == slot.Ino));
        return same ? &slot : nullptr;
    }
    return nullptr;
}

// Page `index` for a sequential reader: taken from the read-ahead when it
// is there (its inflated buffer swapped into `pce`), else loaded; then the
// pages after it are read ahead.
uint32_t LoadAhead(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, uint32_t index, OSIO_PCE* pce)
{
    OSIO_ReadAhead* a = pObj->Pmgicb.pAhead;
    OSIO_PageSlot* slot = Find(a, pObj, pFAB, index);
    uint32_t r;
    if (slot) {
        OSIO_PagePoolWait(a->pPool, &slot->Job);
        slot->bBusy = 0;
        __atomic_add_fetch(&pObj->AheadPages, 1, __ATOMIC_RELAXED);
        std::swap(pce->pPage, slot->pPage);
        pce->Length = slot->Job.OutLength;
        r = Inflated(pObj, pThd, pFAB, slot->Job.Zrc);
    } else {
        ResetAhead(a, SegmentIndex(pObj, pFAB), index + 1);
        r = LoadPage(pObj, pThd, pFAB, index, pce);
    }
    if (r == 0)
        ReadAhead(pObj, pFAB, index);
    return r;
}

}  // namespace

uint32_t OSIO_ReadPagedBlock(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, uint32_t srb, void* pBlock,
                             uint32_t length)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_ReadPagedBlock");
    OSIO_PMGICB& i = pObj->Pmgicb;
    OSIO_PMFICB& m = pFAB->Pmficb;
    uint32_t r;
    if (!m.bInitialized) {
        if (!i.bInitialized && (r = OSIO_InitPMGICB(pObj, pThd)) != 0)
            return OSIO_Leave(c, r, __LINE__);
        if ((r = OSIO_InitPMFICB(pObj, pThd, pFAB)) != 0)
            return OSIO_Leave(c, r, __LINE__);
    }
    uint32_t page = srb >> i.PageFactor;
    uint32_t inPage = srb & i.BlockMask;
    if (page >= m.PageCount) {
        char text[64];
        envgfloc()->EnvASPFmtBuf(text, sizeof text, "Page index validation %u %u", page, m.PageCount);
        return OSIO_Leave(c, Record(pObj, pThd, 9455, pFAB->ME.pFileName, text, "OSIO_ReadPagedBlock"), __LINE__);
    }
    OSIO_PCE* pce = m.pLastPCE && m.pLastPCE->PageIndex == page ? m.pLastPCE
                                                                   : OSIO_FindPCE(pObj, pThd, page, m.pPageCache);
    if (pce) {
        __atomic_add_fetch(&pObj->CacheHits, 1, __ATOMIC_RELAXED);
    } else {
        uint32_t count = 0;
        m.pPageCache->lpVtbl->GetCount(m.pPageCache, &count);
        if (count < i.MaxPCEs) {
            if ((r = OSIO_AllocPCE(pObj, pThd, &pce)) != 0)
                return OSIO_Leave(c, r, __LINE__);
        } else {
            void* e = nullptr;
            m.pPageCache->lpVtbl->Prev(m.pPageCache, nullptr, &e);
            pce = static_cast<OSIO_PCE*>(e);
            m.pPageCache->lpVtbl->Remove(m.pPageCache, pce, nullptr);
        }
        m.pPageCache->lpVtbl->InsertFront(m.pPageCache, pce);
        pce->PageIndex = page;
        r = i.pAhead ? LoadAhead(pObj, pThd, pFAB, page, pce) : LoadPage(pObj, pThd, pFAB, page, pce);
        if (r != 0) {
            pce->PageIndex = UINT32_MAX;   // holds no page now
            m.pLastPCE = nullptr;
            return OSIO_Leave(c, r, __LINE__);
        }
    }
    m.pLastPCE = pce;
    // A page shorter than the blocks the trailer places in it is damaged.
    if ((static_cast<uint64_t>(inPage) + 1) * i.BlockSize > pce->Length) {
        char text[64];
        envgfloc()->EnvASPFmtBuf(text, sizeof text, "Page length validation (page %u: %u bytes inflated)", page,
                                 pce->Length);
        return OSIO_Leave(c, Record(pObj, pThd, 9430, pFAB->ME.pFileName, text, "OSIO_ReadPagedBlock"), __LINE__);
    }
    std::memcpy(pBlock, pce->pPage + static_cast<size_t>(inPage) * i.BlockSize, std::min(length, i.BlockSize));
    return OSIO_Leave(c, 0, __LINE__);
}

namespace {

// Page `page` of the segment in `f`, the one after the page last inflated,
// read and inflated on the caller's thread when there is no pool to read
// it ahead: otherwise the worker would be woken for every page and the
// caller woken back. It goes into the page cache's oldest element once
// the cache is full (the worker grows it). Anything out of the ordinary (a
// page too long, a read or an inflation that fails) leaves that element
// holding no page and the request to the worker, which loads the page
// again and records what is wrong with it.
const OSIO_PCE* LoadHere(OSIO_Object* pObj, OSIO_FAB* f, uint32_t page)
{
    OSIO_PMGICB& i = pObj->Pmgicb;
    OSIO_PMFICB& m = f->Pmficb;
    if (i.pAhead || !PagesFromItsFile(f) || page >= m.PageCount || m.pPla[page] > i.CompressedBufferSize)
        return nullptr;
    uint32_t count = 0;
    m.pPageCache->lpVtbl->GetCount(m.pPageCache, &count);
    if (OSIO_FindPCE(pObj, nullptr, page, m.pPageCache) || count < i.MaxPCEs)
        return nullptr;
    void* e = nullptr;
    m.pPageCache->lpVtbl->Prev(m.pPageCache, nullptr, &e);
    auto* pce = static_cast<OSIO_PCE*>(e);
    pce->PageIndex = UINT32_MAX;
    if (m.pLastPCE == pce)
        m.pLastPCE = nullptr;
    uint32_t length = m.pPla[page];
    if (pread(f->hFile, i.pCompressed, length, m.pPoa[page]) != static_cast<ssize_t>(length))
        return nullptr;
    __atomic_add_fetch(&pObj->PhyIOs, 1, __ATOMIC_RELAXED);
    if (OSIO_InflatePage(&i.Stream, i.pCompressed, length, pce->pPage, i.PageSize, &pce->Length) != Z_STREAM_END)
        return nullptr;
    pce->PageIndex = page;
    m.pPageCache->lpVtbl->Remove(m.pPageCache, pce, nullptr);
    m.pPageCache->lpVtbl->InsertFront(m.pPageCache, pce);
    m.pLastPCE = pce;
    return pce;
}

}  // namespace

bool OSIO_TakePagedBlock(OSIO_Object* pObj, void* pBuffer, uint32_t length)
{
    if (!pObj->bSegmented || !pObj->bCompressed || pObj->bOutput || pObj->AccessMethod != 1 ||
        pObj->CurrentFab >= pObj->FabCount)
        return false;
    OSIO_FAB* f = &pObj->pFABs[pObj->CurrentFab];
    const OSIO_PMGICB& i = pObj->Pmgicb;
    const OSIO_PMFICB& m = f->Pmficb;
    uint32_t blkNo = pObj->NextSeqBlock;
    if (!f->bOpen || !i.bInitialized || !m.bInitialized || !m.pLastPCE || f->TotalBlocks == 0 ||
        blkNo < f->FirstBlock || blkNo > f->LastBlock || blkNo - f->FirstBlock >= f->CompressedBlocks)
        return false;
    uint32_t rel = blkNo - f->FirstBlock;
    uint32_t inPage = rel & i.BlockMask;
    uint32_t page = rel >> i.PageFactor;
    const OSIO_PCE* pce = m.pLastPCE;
    bool loaded = false;
    if (uint64_t{pce->PageIndex} + 1 == page) {
        pce = LoadHere(pObj, f, page);
        loaded = true;
    }
    // A page too short for the block is for the worker to report.
    if (!pce || pce->PageIndex != page || (static_cast<uint64_t>(inPage) + 1) * i.BlockSize > pce->Length)
        return false;
    std::memcpy(pBuffer, pce->pPage + static_cast<size_t>(inPage) * i.BlockSize, std::min(length, i.BlockSize));
    if (!loaded)
        __atomic_add_fetch(&pObj->CacheHits, 1, __ATOMIC_RELAXED);
    ++pObj->NextSeqBlock;
    return true;
}
