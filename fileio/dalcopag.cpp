// dalcopag - paged compression of segment files: blocks collected into
// pages of 2^pf blocks, each page one complete zlib stream written after
// the segment header, the page length array written before the trailer,
// the filler that ends the compressed part when compression stops, and the
// page cache that serves reads of compressed blocks.
#include "dalint.h"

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
    char text[96];
    if (!(o.pPage = static_cast<uint8_t*>(Alloc(o.PageSize)))) {
        envgfloc()->EnvASPFmtBuf(text, sizeof text, "Memory Allocation for %lld bytes for Uncompressed Page Buffer",
                                 static_cast<long long>(page));
        o = OSIO_PMGOCB{};
        return OSIO_Leave(c, Record(pObj, pThd, 9424, nullptr, text, "OSIO_InitPMGOCB"), __LINE__);
    }
    if (!(o.pCompressed = static_cast<uint8_t*>(Alloc(o.CompressedBufferSize)))) {
        Free(o.pPage, o.PageSize);
        envgfloc()->EnvASPFmtBuf(text, sizeof text, "Memory Allocation for %d bytes for Compressed Page Buffer",
                                 static_cast<int>(o.CompressedBufferSize));
        o = OSIO_PMGOCB{};
        return OSIO_Leave(c, Record(pObj, pThd, 9424, nullptr, text, "OSIO_InitPMGOCB"), __LINE__);
    }
    o.pPageEnd = o.pPage + o.PageSize;
    o.pWritePos = o.pPage;
    int zrc = deflateInit(&o.Stream, Z_DEFAULT_COMPRESSION);
    if (zrc != Z_OK) {
        Free(o.pPage, o.PageSize);
        Free(o.pCompressed, o.CompressedBufferSize);
        o = OSIO_PMGOCB{};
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
    Free(o.pPage, o.PageSize);
    Free(o.pCompressed, o.CompressedBufferSize);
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

uint32_t OSIO_FlushPage(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, int32_t bClosingSegment)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_FlushPage");
    OSIO_PMGOCB& o = pObj->Pmgocb;
    uint32_t n = static_cast<uint32_t>(o.pWritePos - o.pPage);
    if (!o.bInitialized || n == 0)
        return OSIO_Leave(c, 0, __LINE__);
    o.pWritePos = o.pPage;
    o.Stream.next_in = o.pPage;
    o.Stream.avail_in = n;
    o.Stream.next_out = o.pCompressed;
    o.Stream.avail_out = o.CompressedBufferSize;
    int zrc = deflate(&o.Stream, Z_FINISH);
    uint32_t length = static_cast<uint32_t>(o.Stream.total_out);
    deflateReset(&o.Stream);
    if (zrc != Z_STREAM_END) {
        char text[64];
        envgfloc()->EnvASPFmtBuf(text, sizeof text, "zLib deflate(code = %d) ", zrc);
        return OSIO_Leave(c, Record(pObj, pThd, 9429, pFAB->ME.pFileName, text, "OSIO_FlushPage"), __LINE__);
    }
    uint32_t r;
    if (!bClosingSegment && pFAB->BytesWritten + static_cast<int64_t>(length) > pFAB->SizeLimit &&
        (r = OSIO_OpenOutputFileSegment(pObj, pThd, pFAB)) != 0)
        return OSIO_Leave(c, r, __LINE__);
    pFAB->PrimaryBlocks += n / o.BlockSize;
    if ((r = OSIO_WriteFile(pObj, pThd, pFAB, o.pCompressed, length, "OSIO_FlushPage")) != 0)
        return OSIO_Leave(c, r, __LINE__);
    if ((r = OSIO_InsertPageArrayEntry(pObj, pThd, length)) != 0)
        return OSIO_Leave(c, r, __LINE__);
    pFAB->SizeLimit -= 4;
    return OSIO_Leave(c, 0, __LINE__);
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
    i.bInitialized = 1;
    return OSIO_Leave(c, 0, __LINE__);
}

uint32_t OSIO_TermPMGICB(OSIO_Object* pObj, ENV_ThrdDesc*)
{
    OSIO_PMGICB& i = pObj->Pmgicb;
    if (!i.bInitialized)
        return 0;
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
    i.Stream.next_in = i.pCompressed;
    i.Stream.avail_in = length;
    i.Stream.next_out = pce->pPage;
    i.Stream.avail_out = i.PageSize;
    int zrc = inflate(&i.Stream, Z_FINISH);
    pce->Length = static_cast<uint32_t>(i.Stream.total_out);
    inflateReset(&i.Stream);
    if (zrc != Z_STREAM_END) {
        envgfloc()->EnvASPFmtBuf(text, sizeof text, "zLib inflate(code = %d) ", zrc);
        return Record(pObj, pThd, 9430, pFAB->ME.pFileName, text, func);
    }
    return 0;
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
        if ((r = LoadPage(pObj, pThd, pFAB, page, pce)) != 0) {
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
