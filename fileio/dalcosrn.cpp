// dalcosrn - plain blocks of segmented files in large transfers. Every
// plain block of a segment is one block size long and a segment's plain
// blocks lie one after another, so a run of sequential blocks within one
// segment is one range of its file: the writes queued behind each other
// go to it in one gathered transfer, and a sequential reader's next blocks
// are read ahead a buffer at a time, as for a plain file.
//
// The read-ahead has two buffers of whole blocks. Requests are copied out
// of the current one: on the caller's thread while the worker is idle and
// nothing is queued, else by the worker; the worker fills the other one
// whenever nothing is queued. A buffer holds the blocks of the segment
// open at its fill, never across a segment's end: the block that starts
// the next segment is read by the worker block by block (which opens that
// segment and checks its trailer) and the read-ahead goes on from there.
// A fill records nothing: a block it could not read is read again alone by
// the request that needs it, which reports what is wrong.
//
// A run of queued reads of 256 KiB or more is read straight into the
// requests' buffers with one transfer, after what the read-ahead holds of
// it, which ends the read-ahead. For a plain file that run is read by the
// check that waits for it, on the caller's own thread (dalcothd): a reader
// that keeps many requests outstanding then reads the file in the same
// large transfers as `dd`, one copy each, without a hand-off to the worker.
#include "dalsrun.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

struct OSIO_SegAhead {
    uint8_t* pData[2];
    uint32_t First[2];      // the first block each buffer holds
    uint32_t Count[2];      // and how many
    int32_t Cur;            // the buffer requests are copied out of
    int32_t NextState;      // the other buffer: OSIO_AHEAD_*
    uint32_t FillFrom;      // the fill under way: its first block,
    int32_t FillBuf;        // into this buffer
    uint32_t Capacity;      // blocks a buffer holds
    uint32_t Bytes;         // bytes a buffer holds
};

namespace {

const char* const kModule = "dalcosrn";

// A buffer of the read-ahead.
constexpr uint32_t kAheadBytes = 1u << 20;
// A run of queued reads at least this long that the read-ahead does not
// hold is read straight into the requests' buffers (one copy, the
// kernel's); shorter runs are served through the buffers, whose fills
// are larger.
constexpr size_t kDirectRunBytes = 256u << 10;

bool OwnFile(const OSIO_FAB* f)
{
    return f->bOpen && !f->bStaged && !f->bMapped && f->hFile != OSIO_INVALID_HANDLE && f->ME.DeviceType != 'B';
}

OSIO_FAB* LastFab(OSIO_Object* pObj)
{
    return pObj->FabCount ? &pObj->pFABs[pObj->FabCount - 1] : nullptr;
}

// ---- gathered writes -------------------------------------------------------------------

// Writes up to `count` blocks (none longer than the block size), each
// short one followed by the zeros that pad it, as one gathered transfer
// (which starts the disk on them every few MiB): as many as its parts can
// hold; `*pDone` gets the blocks written whole.
uint32_t WriteBlocks(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* f, const iovec* blocks, uint32_t count,
                     uint32_t* pDone)
{
    const uint32_t bs = static_cast<uint32_t>(pObj->BlockSize);
    iovec parts[OSIO_RUN_BLOCKS];
    uint32_t endOf[OSIO_RUN_BLOCKS];   // the parts up to the end of each block
    std::vector<char> zeros;
    uint32_t n = 0, taken = 0;
    for (; taken < count; ++taken) {
        bool shortBlock = blocks[taken].iov_len < bs;
        if (n + (shortBlock ? 2 : 1) > OSIO_RUN_BLOCKS)
            break;
        parts[n++] = blocks[taken];
        if (shortBlock) {
            zeros.resize(bs);
            parts[n++] = iovec{zeros.data(), bs - blocks[taken].iov_len};
        }
        endOf[taken] = n;
    }
    uint32_t whole = 0;
    uint32_t r = OSIO_WriteRunTo(pObj, pThd, f, parts, n, &whole, "OSIO_WriteSegmentedFile");
    *pDone = 0;
    while (*pDone < taken && endOf[*pDone] <= whole)
        ++*pDone;
    return r;
}

// ---- read-ahead ----------------------------------------------------------------------------

int32_t NextState(const OSIO_SegAhead* a)
{
    return __atomic_load_n(&a->NextState, __ATOMIC_ACQUIRE);
}

void SetNextState(OSIO_SegAhead* a, int32_t state)
{
    __atomic_store_n(&a->NextState, state, __ATOMIC_RELEASE);
}

bool HoldsBlock(const OSIO_SegAhead* a, int32_t buf, uint32_t blkNo)
{
    return a->Count[buf] != 0 && blkNo >= a->First[buf] && blkNo - a->First[buf] < a->Count[buf];
}

// The run of plain blocks from `from` that lie one after another in the
// segment open now: its file, the offset of its first block and how many
// blocks it has (0: none there).
uint32_t PlainRun(const OSIO_Object* pObj, uint32_t from, int* pFd, int64_t* pAt)
{
    if (pObj->CurrentFab >= pObj->FabCount)
        return 0;
    const OSIO_FAB* f = &pObj->pFABs[pObj->CurrentFab];
    if (!OwnFile(f) || f->TotalBlocks == 0 || from < f->FirstBlock || from > f->LastBlock)
        return 0;
    uint32_t rel = from - f->FirstBlock;
    if (pObj->bCompressed && rel < f->CompressedBlocks)
        return 0;
    // The primary blocks, then the blocks appended after the trailer: two
    // ranges of the file.
    uint32_t end = rel < f->PrimaryBlocks ? f->PrimaryBlocks : f->TotalBlocks;
    end = std::min(end, f->LastBlock - f->FirstBlock + 1);
    if (rel >= end)
        return 0;
    const int64_t bs = pObj->BlockSize;
    *pFd = f->hFile;
    *pAt = rel < f->PrimaryBlocks ? f->UncompressedOffset + (rel - int64_t{f->CompressedBlocks}) * bs
                                  : f->ExtBlockOffset + (rel - int64_t{f->PrimaryBlocks}) * bs;
    return end - rel;
}

// Reads into buffer `buf` the blocks from `from` that lie one after another
// in the plain part of the segment open now; the blocks read whole.
uint32_t Fill(OSIO_Object* pObj, OSIO_SegAhead* a, int32_t buf, uint32_t from)
{
    a->First[buf] = from;
    a->Count[buf] = 0;
    int fd = -1;
    int64_t at = 0;
    uint32_t n = std::min(PlainRun(pObj, from, &fd, &at), a->Capacity);
    if (n == 0)
        return 0;
    const size_t bs = static_cast<size_t>(pObj->BlockSize);
    ssize_t got = pread(fd, a->pData[buf], n * bs, at);
    if (got <= 0)
        return 0;
    __atomic_add_fetch(&pObj->PhyIOs, 1, __ATOMIC_RELAXED);
    a->Count[buf] = static_cast<uint32_t>(static_cast<size_t>(got) / bs);
    return a->Count[buf];
}

// Copies the next block out of the buffers when they hold it, moving to
// the other buffer (and asking for its fill) when the current one is used
// up; the position moves on.
bool Take(OSIO_Object* pObj, OSIO_SegAhead* a, void* pBuffer, uint32_t length)
{
    uint32_t blkNo = pObj->NextSeqBlock;
    if (!HoldsBlock(a, a->Cur, blkNo)) {
        if (NextState(a) != OSIO_AHEAD_READY || !HoldsBlock(a, a->Cur ^ 1, blkNo))
            return false;
        a->Count[a->Cur] = 0;
        a->Cur ^= 1;
        SetNextState(a, OSIO_AHEAD_WANTED);
    }
    const size_t bs = static_cast<size_t>(pObj->BlockSize);
    std::memcpy(pBuffer, a->pData[a->Cur] + (blkNo - a->First[a->Cur]) * bs, std::min<size_t>(length, bs));
    ++pObj->NextSeqBlock;
    return true;
}

// Copies the blocks from the position on that the buffers hold, up to `k`,
// into the run's buffers (whole blocks); how many.
uint32_t CopyHeld(const OSIO_Object* pObj, const OSIO_SegAhead* a, const iovec* blocks, uint32_t k)
{
    const size_t bs = static_cast<size_t>(pObj->BlockSize);
    bool nextReady = NextState(a) == OSIO_AHEAD_READY;
    uint32_t n = 0;
    for (; n < k; ++n) {
        uint32_t blkNo = pObj->NextSeqBlock + n;
        int32_t buf = HoldsBlock(a, a->Cur, blkNo)                   ? a->Cur
                      : nextReady && HoldsBlock(a, a->Cur ^ 1, blkNo) ? a->Cur ^ 1
                                                                      : -1;
        if (buf < 0)
            break;
        std::memcpy(blocks[n].iov_base, a->pData[buf] + (blkNo - a->First[buf]) * bs, bs);
    }
    return n;
}

// The read-ahead's buffers, made by the worker at the first sequential
// read; published to the caller's thread by the queue lock the worker
// posts that read under. Null when memory lacks (blocks are then read one
// by one).
OSIO_SegAhead* Ahead(OSIO_Object* pObj)
{
    if (pObj->pSegAhead)
        return pObj->pSegAhead;
    auto* a = static_cast<OSIO_SegAhead*>(memgfloc()->MemAlloc(sizeof(OSIO_SegAhead), OSIO_FAB_SUBPOOL));
    if (!a)
        return nullptr;
    std::memset(a, 0, sizeof *a);
    a->Capacity = kAheadBytes / static_cast<uint32_t>(pObj->BlockSize);
    a->Bytes = a->Capacity * static_cast<uint32_t>(pObj->BlockSize);
    a->NextState = OSIO_AHEAD_READY;
    for (uint8_t*& data : a->pData)
        data = static_cast<uint8_t*>(memgfloc()->MemAlloc(a->Bytes, OSIO_FAB_SUBPOOL));
    __atomic_store_n(&pObj->pSegAhead, a, __ATOMIC_RELEASE);
    if (a->pData[0] && a->pData[1])
        return a;
    OSIO_FreeSegmentAhead(pObj);
    return nullptr;
}

}  // namespace

// =====================================================================================

bool OSIO_GathersSegmentWrites(const OSIO_Object* pObj)
{
    if (!pObj->bSegmented || pObj->AccessMethod != 1 || pObj->DcbOpenMode != 2 || !pObj->bOutput ||
        pObj->bCompressing || pObj->bAppend || pObj->bUpdate || pObj->BlockSize <= 0 || !pObj->pFABs)
        return false;
    const OSIO_FAB* f = &pObj->pFABs[pObj->FabCount ? pObj->FabCount - 1 : 0];
    return !f->bMapped && !f->bStaged && f->ME.DeviceType != 'B';
}

uint32_t OSIO_WriteSegmentRun(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const iovec* blocks, uint32_t count,
                              uint32_t* pWhole)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_WriteSegmentRun");
    *pWhole = 0;
    const uint32_t bs = static_cast<uint32_t>(pObj->BlockSize);
    uint32_t i = 0;
    while (i < count) {
        OSIO_FAB* f = LastFab(pObj);
        uint32_t r;
        // A block longer than the block size, or a segment that is not a
        // file of its own, is written alone (and fails) as it always was.
        if (!f || blocks[i].iov_len > bs || !OwnFile(f)) {
            if ((r = OSIO_WriteSegmentedFile(pObj, pThd, 0, blocks[i].iov_base,
                                             static_cast<uint32_t>(blocks[i].iov_len))) != 0)
                return OSIO_Leave(c, r, __LINE__);
            *pWhole = ++i;
            continue;
        }
        if (f->BytesWritten + bs > f->SizeLimit && (r = OSIO_OpenOutputFileSegment(pObj, pThd, f)) != 0)
            return OSIO_Leave(c, r, __LINE__);
        // The blocks that fit the segment, up to a block too long.
        uint64_t room = static_cast<uint64_t>(std::max<int64_t>(f->SizeLimit - f->BytesWritten, bs)) / bs;
        uint32_t n = 0;
        while (i + n < count && n < room && blocks[i + n].iov_len <= bs)
            ++n;
        uint32_t done = 0;
        r = WriteBlocks(pObj, pThd, f, blocks + i, n, &done);
        f->PrimaryBlocks += done;
        i += done;
        *pWhole = i;
        if (r != 0)
            return OSIO_Leave(c, r, __LINE__);
    }
    return OSIO_Leave(c, 0, __LINE__);
}

bool OSIO_ReadsSegmentsAhead(const OSIO_Object* pObj)
{
    return pObj->bSegmented && pObj->AccessMethod == 1 && pObj->DcbOpenMode == 1 && !pObj->bOutput &&
           !pObj->bUpdate && pObj->BlockSize > 0 && static_cast<uint32_t>(pObj->BlockSize) <= kAheadBytes / 4;
}

uint32_t OSIO_ReadSegmentAhead(OSIO_Object* pObj, ENV_ThrdDesc* pThd, void* pBuffer, uint32_t length)
{
    OSIO_SegAhead* a = Ahead(pObj);
    uint32_t blkNo = pObj->NextSeqBlock;
    if (a && Take(pObj, a, pBuffer, length))
        return 0;
    // Neither buffer holds it: what they hold goes, the current one is
    // filled from here when the segment open holds the block, else the
    // block is read alone (opening its segment) and the read-ahead starts
    // after it.
    // The other buffer is filled only after a fill of the current one
    // found blocks (a compressed part has none here).
    if (a) {
        a->Count[0] = a->Count[1] = 0;
        SetNextState(a, OSIO_AHEAD_READY);
        if (Fill(pObj, a, a->Cur, blkNo) != 0) {
            SetNextState(a, OSIO_AHEAD_WANTED);
            if (Take(pObj, a, pBuffer, length))
                return 0;
        }
    }
    uint32_t r = OSIO_ReadSegmentedFile(pObj, pThd, blkNo, pBuffer, length);
    if (r != 0)
        return r;
    ++pObj->NextSeqBlock;
    if (a && Fill(pObj, a, a->Cur, blkNo + 1) != 0)
        SetNextState(a, OSIO_AHEAD_WANTED);
    return 0;
}

uint32_t OSIO_ReadSegmentRun(OSIO_Object* pObj, const iovec* blocks, uint32_t count)
{
    const size_t bs = static_cast<size_t>(pObj->BlockSize);
    uint32_t k = 0;
    while (k < count && blocks[k].iov_len == bs)
        ++k;
    if (k < 2 || k * bs < kDirectRunBytes)
        return 0;
    OSIO_SegAhead* a = pObj->pSegAhead;
    uint32_t held = a ? CopyHeld(pObj, a, blocks, k) : 0;
    int fd = -1;
    int64_t at = 0;
    uint32_t n = std::min(PlainRun(pObj, pObj->NextSeqBlock + held, &fd, &at), k - held);
    if (held == 0 && n == 0)
        return 0;
    // What the buffers hold is behind the reader now.
    if (a) {
        a->Count[0] = a->Count[1] = 0;
        SetNextState(a, OSIO_AHEAD_READY);
    }
    uint32_t whole = held;
    if (n > 0) {
        ssize_t got = preadv(fd, blocks + held, static_cast<int>(n), at);
        if (got > 0) {
            __atomic_add_fetch(&pObj->PhyIOs, 1, __ATOMIC_RELAXED);
            whole += static_cast<uint32_t>(static_cast<size_t>(got) / bs);
        }
    }
    pObj->NextSeqBlock += whole;
    return whole;
}

bool OSIO_ChecksReadSegments(const OSIO_Object* pObj)
{
    return !pObj->bCompressed && OSIO_ReadsSegmentsAhead(pObj);
}

bool OSIO_SegmentAheadFilling(const OSIO_Object* pObj)
{
    const OSIO_SegAhead* a = __atomic_load_n(&pObj->pSegAhead, __ATOMIC_ACQUIRE);
    return a && NextState(a) == OSIO_AHEAD_FILLING;
}

bool OSIO_TakeSegmentAhead(OSIO_Object* pObj, void* pBuffer, uint32_t length)
{
    OSIO_SegAhead* a = pObj->pSegAhead;
    return a && Take(pObj, a, pBuffer, length);
}

bool OSIO_SegmentAheadWanted(const OSIO_Object* pObj)
{
    const OSIO_SegAhead* a = __atomic_load_n(&pObj->pSegAhead, __ATOMIC_ACQUIRE);
    return a && NextState(a) == OSIO_AHEAD_WANTED;
}

void OSIO_SegmentAheadStart(OSIO_Object* pObj)
{
    OSIO_SegAhead* a = pObj->pSegAhead;
    a->FillBuf = a->Cur ^ 1;
    a->FillFrom = a->Count[a->Cur] ? a->First[a->Cur] + a->Count[a->Cur] : pObj->NextSeqBlock;
    SetNextState(a, OSIO_AHEAD_FILLING);
}

void OSIO_SegmentAheadFill(OSIO_Object* pObj)
{
    OSIO_SegAhead* a = pObj->pSegAhead;
    Fill(pObj, a, a->FillBuf, a->FillFrom);
}

void OSIO_SegmentAheadDone(OSIO_Object* pObj)
{
    SetNextState(pObj->pSegAhead, OSIO_AHEAD_READY);
}

void OSIO_FreeSegmentAhead(OSIO_Object* pObj)
{
    if (OSIO_SegAhead* a = pObj->pSegAhead) {
        for (uint8_t* data : a->pData)
            if (data)
                memgfloc()->MemFree(data, a->Bytes, OSIO_FAB_SUBPOOL);
        memgfloc()->MemFree(a, sizeof *a, OSIO_FAB_SUBPOOL);
        pObj->pSegAhead = nullptr;
    }
}
