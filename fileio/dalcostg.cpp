// dalcostg - staged files: a segment archived on Centera read chunk by chunk
// through removable storage management into a local cache file under the
// segment's name. The cache is a segment file of its own: a header, the
// chunks in the order they were staged, the chunk table (one 64-bit cache
// offset per chunk, least significant byte first, -1 for a chunk not staged)
// and a trailer that says where the table is. Every chunk staged goes where
// the table stood and is followed by a new table and trailer and a flush, so
// the file is a whole staged segment after every chunk; a failed staging
// writes the table and trailer back where they were.
#include "dalint.h"

#include <chrono>
#include <cinttypes>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const kModule = "dalcostg";
constexpr int64_t kNotStaged = -1;
// The chunk table lives in memory whole: 8 million chunks at most.
constexpr uint32_t kMaxChunks = 8u << 20;

// Records the error in the object through OSIO_HandleError3 and answers OSIO_RC_RECORDED, so
// callers can return the result directly and the specific code travels in the record, not in the
// return value.
uint32_t Recorded(OSIO_Object* pObj, ENV_ThrdDesc* pThd, int16_t code, const char* name, const char* text,
                  const char* func)
{
    OSIO_HandleError3(pObj, pThd, code, code, name, text, func);
    return OSIO_RC_RECORDED;
}

// Gives an empty string for a null name, so the result can go straight into a %s or an error text.
const char* NameOf(const OSIO_FAB* pFAB)
{
    return pFAB->ME.pFileName ? pFAB->ME.pFileName : "";
}

// Null until NewBlock has run for this segment; callers use that to tell a first open from a later
// one, or a segment that was never opened.
OSIO_StagedFile* Block(OSIO_FAB* pFAB)
{
    return static_cast<OSIO_StagedFile*>(pFAB->pStaging);
}

// A transfer on a staged segment whose cache was never opened.
uint32_t NotOpen(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, const char* pContext)
{
    OSIO_HandleError3(pObj, pThd, 9476, 9476, pFAB->ME.pFileName ? pFAB->ME.pFileName : "", "Staged file not open",
                      pContext ? pContext : "");
    return OSIO_RC_RECORDED;
}

// The bytes of chunk `index`: the last one ends with the segment.
uint32_t ChunkLength(const OSIO_StagedFile* sf, int64_t fileSize, uint32_t index)
{
    // With a ChunkSize of 1000 and a segment of 2500 bytes, chunk 0 has 1000 bytes, chunk 2 starts
    // at 2000 and has 500, and chunk 3 would start past the end and gets 0. The product is 64 bits
    // wide, so large segments do not wrap.
    int64_t start = static_cast<int64_t>(index) * sf->ChunkSize;
    int64_t left = fileSize - start;
    return static_cast<uint32_t>(left < sf->ChunkSize ? (left < 0 ? 0 : left) : sf->ChunkSize);
}

// The staging block and its table from the per-open heap, every chunk
// unstaged; the segment's FAB points at it and is marked staged.
uint32_t NewBlock(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, uint32_t chunkSize, uint32_t numChunks,
                  const char* func)
{
    void* p = nullptr;
    // Block and table are one allocation, so three chunks add 24 bytes behind the structure. The
    // size fits 32 bits because both callers refuse more than kMaxChunks, which keeps the table
    // within 64 MiB.
    uint32_t size = static_cast<uint32_t>(sizeof(OSIO_StagedFile) + sizeof(int64_t) * numChunks);
    if (uint32_t r = OSIO_HeapAlloc(pObj, pThd, size, &p, func))
        return r;
    auto* sf = static_cast<OSIO_StagedFile*>(p);
    *sf = OSIO_StagedFile{};
    sf->pChunkTable = reinterpret_cast<int64_t*>(sf + 1);
    sf->ChunkSize = chunkSize;
    sf->NumChunks = numChunks;
    sf->pSegmentFAB = pFAB;
    for (uint32_t i = 0; i < numChunks; ++i)
        sf->pChunkTable[i] = kNotStaged;
    // The cache gets its own FAB, copied from the segment's before that one is marked staged. The
    // flags and handles are reset because the copy stands for an ordinary file that is not open
    // yet; its name is still the segment's.
    sf->FAB = *pFAB;
    sf->FAB.bStaged = 0;
    sf->FAB.bOpen = 0;
    sf->FAB.bMapped = 0;
    sf->FAB.hFile = OSIO_INVALID_HANDLE;
    sf->FAB.hMapping = OSIO_INVALID_HANDLE;
    sf->FAB.pStaging = sf;
    pFAB->pStaging = sf;
    // From here on OwnFile in dalcosrn is false for the segment, so the read-ahead and direct runs
    // do not read blocks through this FAB's own handle.
    pFAB->bStaged = 1;
    return 0;
}

// 9475 for a segment whose archived size is not known.
uint32_t NoSize(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, const char* func)
{
    return Recorded(pObj, pThd, 9475, NameOf(pFAB), "Staged open failed - no segment size in manifest", func);
}

bool IsLast(const OSIO_Object* pObj, const OSIO_FAB* pFAB)
{
    // Compares addresses, so it needs the FAB inside pObj->pFABs. The cache's copy in the staging
    // block would not match, which is why the block keeps pSegmentFAB.
    return pObj->FabCount > 0 && pFAB == &pObj->pFABs[pObj->FabCount - 1];
}

// The table at AppendOffset, the trailer after it, nothing after that;
// then the cache is flushed.
uint32_t WriteTableAndTrailer(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_StagedFile* sf, const char* func)
{
    OSIO_FAB* cache = &sf->FAB;
    // A converted copy is written, so the table in memory stays in host order for lookups. The
    // hash is taken over these stored bytes, the same form OSIO_ImportStagingData checks before it
    // converts them.
    std::vector<uint64_t> stored(sf->NumChunks);
    for (uint32_t i = 0; i < sf->NumChunks; ++i)
        stored[i] = OSIO_HtoNll(static_cast<uint64_t>(sf->pChunkTable[i]));
    uint32_t bytes = static_cast<uint32_t>(stored.size() * sizeof(uint64_t));
    uint32_t hash = OSIO_Hash(pObj, pThd, stored.data(), bytes, 0);
    // The writes below go to the cache FAB directly, not through OSIO_WriteStagedFile, so
    // AppendOffset still marks the table's start: the trailer records it, and the next chunk
    // overwrites the table there.
    uint32_t r = OSIO_SetFilePointer(pObj, pThd, cache, sf->AppendOffset, OSIO_FILE_BEGIN, func);
    if (r == 0)
        r = OSIO_WriteFile(pObj, pThd, cache, stored.data(), bytes, func);
    if (r == 0)
        r = OSIO_WriteStagedTrailer(pObj, pThd, cache, IsLast(pObj, sf->pSegmentFAB), sf->NumChunks, sf->ChunkSize,
                                    sf->AppendOffset, hash);
    // A failed delivery can leave bytes beyond the rewritten trailer. Cutting the file here keeps
    // the trailer at its very end, where OSIO_ImportStagingData's size check needs it.
    if (r == 0)
        r = OSIO_SetEndOfFile(pObj, pThd, cache, func);
    if (r == 0)
        r = OSIO_FlushFileBuffers(pObj, pThd, cache, func);
    return r;
}

// What the product delivers for one chunk, counted.
struct Delivery {
    OSIO_Object* pObj;
    ENV_ThrdDesc* pThd;
    OSIO_FAB* pFAB;
    // Received never passes Expected, so the unsigned difference of the two cannot wrap. Refused
    // stays set once set, which makes later pieces fail too.
    uint32_t Expected;
    uint32_t Received;
    bool Refused;
};

// Receives a chunk in one or more pieces and appends each at the cache's current file position,
// which OSIO_StageFile set beforehand. With 500 bytes expected and 400 received, a piece of 200 is
// refused whole, since only 100 are left.
uint32_t TapePartialReadCallback(void* context, const void* data, uint32_t length)
{
    auto* d = static_cast<Delivery*>(context);
    // More than the chunk holds would overwrite what follows it: refused.
    if (d->Refused || length > d->Expected - d->Received) {
        d->Refused = true;
        return OSIO_RC_BAD_CALL;
    }
    uint32_t r = OSIO_WriteStagedFile(d->pObj, d->pThd, d->pFAB, data, length, "OSIO_TapePartialReadCallback");
    if (r != 0)
        d->Refused = true;
    else
        d->Received += length;
    return r;
}

}  // namespace

uint32_t OSIO_OpenStagedFile(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, const char* pContext)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_OpenStagedFile");
    const char* func = "OSIO_OpenStagedFile";
    uint32_t r = 0;
    // A block that already exists keeps its table and counters, so only the cache file is opened
    // again and chunks staged earlier remain usable.
    if (OSIO_StagedFile* sf = Block(pFAB)) {
        r = OSIO_OpenFile(pObj, pThd, &sf->FAB, "updat", 0, 0, pContext);
        if (r == 0)
            pObj->DcbOpenMode = 1;
        return OSIO_Leave(c, r, __LINE__);
    }
    // The configured chunk size applies only to a new cache. An existing one keeps the size in its
    // trailer, because its table was laid out with it.
    int32_t wanted = pObj->pCentera ? pObj->pCentera->CenteraChunkSize : 0;
    uint32_t chunk = wanted > 0 ? static_cast<uint32_t>(wanted) : OSIO_DEFAULT_CHUNK_SIZE;
    int64_t size = pFAB->ME.SegmentFileSize;
    if (size <= 0)
        return OSIO_Leave(c, NoSize(pObj, pThd, pFAB, func), __LINE__);
    // Rounds up so that a partial last chunk counts: 2500 bytes in chunks of 1000 give (2500 +
    // 999) / 1000 = 3.
    int64_t chunks = (size + chunk - 1) / chunk;
    if (chunks > kMaxChunks)
        return OSIO_Leave(c, Recorded(pObj, pThd, 9422, NameOf(pFAB), "Staged chunk size validation (too many chunks)",
                                      func),
                          __LINE__);
    if ((r = NewBlock(pObj, pThd, pFAB, chunk, static_cast<uint32_t>(chunks), func)) != 0)
        return OSIO_Leave(c, r, __LINE__);
    // The segment's FAB carries the size and position within the archived segment, while sf->FAB
    // is positioned within the cache file. The two differ because chunks lie in the order they
    // were staged.
    pFAB->FileSize = size;
    pFAB->Position = 0;
    OSIO_StagedFile* sf = Block(pFAB);
    if ((r = OSIO_OpenFile(pObj, pThd, &sf->FAB, "output", 0, 0, pContext)) != 0)
        return OSIO_Leave(c, r, __LINE__);
    if ((r = OSIO_WriteSegmentHeaderTrailer(pObj, pThd, &sf->FAB, NameOf(pFAB), 1, IsLast(pObj, pFAB))) != 0)
        return OSIO_Leave(c, r, __LINE__);
    // The first chunk goes right behind the header. Writing a table of unstaged entries there now
    // makes the new cache a complete file before anything has been retrieved.
    sf->AppendOffset = OSIO_SEGMENT_BLOCK;
    r = WriteTableAndTrailer(pObj, pThd, sf, func);
    // The cache is opened for output, but the object is a reader: 1 is the mode
    // OSIO_ReadsSegmentsAhead asks for, 2 the one for gathered writes.
    pObj->DcbOpenMode = 1;
    return OSIO_Leave(c, r, __LINE__);
}

uint32_t OSIO_ImportStagingData(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, int64_t tableOffset,
                                uint32_t hash, uint32_t chunkSize, uint32_t numChunks)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_ImportStagingData");
    const char* func = "OSIO_ImportStagingData";
    int64_t size = pFAB->ME.SegmentFileSize;
    if (size <= 0)
        return OSIO_Leave(c, NoSize(pObj, pThd, pFAB, func), __LINE__);
    // The trailer's numbers must describe this file and this segment before
    // anything is allocated or sought.
    int64_t tableBytes = static_cast<int64_t>(numChunks) * 8;
    // The zero test comes first because chunkSize divides below. For a 2500-byte segment in chunks
    // of 1000, numChunks must be 3, and the 24-byte table plus one trailer block must end exactly
    // at the file's end. FileSize is still that of the cache file here.
    if (chunkSize == 0 || numChunks == 0 || numChunks > kMaxChunks ||
        static_cast<int64_t>(numChunks) != (size + chunkSize - 1) / chunkSize || tableOffset < OSIO_SEGMENT_BLOCK ||
        tableOffset + tableBytes + OSIO_SEGMENT_BLOCK != pFAB->FileSize)
        return OSIO_Leave(c, Recorded(pObj, pThd, 9422, NameOf(pFAB), "Staged chunk table validation", func),
                          __LINE__);
    // The cache was opened through the segment's own FAB to read its trailer. That handle is
    // closed before the file is opened again through the staging block's FAB, which does the
    // transfers from then on.
    uint32_t r = OSIO_CloseFile(pObj, pThd, pFAB, func);
    if (r == 0)
        r = NewBlock(pObj, pThd, pFAB, chunkSize, numChunks, func);
    if (r != 0)
        return OSIO_Leave(c, r, __LINE__);
    OSIO_StagedFile* sf = Block(pFAB);
    pFAB->FileSize = size;
    pFAB->Position = 0;
    if ((r = OSIO_OpenFile(pObj, pThd, &sf->FAB, "updat", 0, 0, func)) != 0)
        return OSIO_Leave(c, r, __LINE__);
    // The segment counts as open although its own handle is closed, since its reads go through the
    // cache's FAB.
    pFAB->bOpen = 1;
    pObj->DcbOpenMode = 1;
    std::vector<uint64_t> stored(numChunks);
    r = OSIO_SetFilePointer(pObj, pThd, &sf->FAB, tableOffset, OSIO_FILE_BEGIN, func);
    if (r == 0)
        r = OSIO_ReadFile(pObj, pThd, &sf->FAB, stored.data(), static_cast<uint32_t>(tableBytes), func);
    if (r != 0)
        return OSIO_Leave(c, r, __LINE__);
    // A mismatch does not stop the loop below: the table is still filled with checked offsets, and
    // the hash error remains the one reported.
    if (OSIO_Hash(pObj, pThd, stored.data(), static_cast<uint32_t>(tableBytes), 0) != hash)
        r = Recorded(pObj, pThd, 9477, NameOf(pFAB), "Staged hash value verification", func);
    for (uint32_t i = 0; i < numChunks; ++i) {
        // The value for an unstaged chunk has all bits set, so it reads the same in either byte
        // order.
        int64_t at = static_cast<int64_t>(OSIO_NtoHll(stored[i]));
        // A chunk lies between the header and the table, or is not staged.
        if (at != kNotStaged && (at < OSIO_SEGMENT_BLOCK || at > tableOffset - ChunkLength(sf, size, i))) {
            if (r == 0)
                r = Recorded(pObj, pThd, 9422, NameOf(pFAB), "Staged chunk offset validation", func);
            // An offset out of range is dropped to unstaged, so it can never be used to read the
            // header or the table as data. Only the first error is recorded.
            at = kNotStaged;
        }
        sf->pChunkTable[i] = at;
    }
    // The next chunk staged will overwrite the old table, and a new one follows it.
    sf->AppendOffset = tableOffset;
    return OSIO_Leave(c, r, __LINE__);
}

uint32_t OSIO_CloseStagedFile(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, const char* pContext)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_CloseStagedFile");
    OSIO_StagedFile* sf = Block(pFAB);
    if (!sf)
        return OSIO_Leave(c, 0, __LINE__);
    if (KqtTrcLevelOn(&c.Frame, 15)) {
        char lines[4][160];
        OSIO_StagedStatistics(sf, pFAB->FileSize, lines);
        KqtTrc(&c.Frame, c.Site, "SL15", __LINE__, "%s", " ");
        KqtTrc(&c.Frame, c.Site, "SL15", __LINE__, "Staged retrieval statistics for %s(%s)", NameOf(pFAB),
               NameOf(&sf->FAB));
        for (const char* line : lines)
            KqtTrc(&c.Frame, c.Site, "SL15", __LINE__, "%s", line);
        KqtTrc(&c.Frame, c.Site, "SL15", __LINE__, "%s", " ");
    }
    // Only the cache file is closed. The staging block stays attached to the segment, so
    // OSIO_OpenStagedFile can reopen the cache with its table.
    return OSIO_Leave(c, OSIO_CloseFile(pObj, pThd, &sf->FAB, pContext), __LINE__);
}

uint32_t OSIO_SetStagedFilePointer(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, int64_t offset,
                                   uint32_t method, const char* pContext)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_SetStagedFilePointer");
    // Only the position is computed; the cache file is not touched until OSIO_ReadStagedFile seeks
    // in it. An unknown method gives -1 and so fails the range test below, while the position
    // right at the end is allowed.
    int64_t to = method == OSIO_FILE_BEGIN     ? offset
                 : method == OSIO_FILE_CURRENT ? pFAB->Position + offset
                 : method == OSIO_FILE_END     ? pFAB->FileSize + offset
                                               : -1;
    pFAB->Position = to;
    if (KqtTrcLevelOn(&c.Frame, 19))
        KqtTrc(&c.Frame, c.Site, "SL19", __LINE__, "Setting Staged file pointer to %" PRId64 " for %s", offset,
               NameOf(pFAB));
    if (to < 0 || to > pFAB->FileSize) {
        char text[64];
        envgfloc()->EnvASPFmtBuf(text, sizeof text, "SetStagedFilePointer (Invalid offset (%lld) for method %d",
                                 static_cast<long long>(offset), static_cast<int>(method));
        OSIO_HandleError3(pObj, pThd, 9418, 9418, NameOf(pFAB), pContext ? pContext : "", text);
        return OSIO_Leave(c, OSIO_RC_RECORDED, __LINE__);
    }
    return OSIO_Leave(c, 0, __LINE__);
}

uint32_t OSIO_GetStagedFilePointer(OSIO_Object*, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, int64_t* pPosition, const char*)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_GetStagedFilePointer");
    if (KqtTrcLevelOn(&c.Frame, 19))
        KqtTrc(&c.Frame, c.Site, "SL19", __LINE__, "Getting Staged file pointer = %" PRId64 " for %s", pFAB->Position,
               NameOf(pFAB));
    if (pPosition)
        *pPosition = pFAB->Position;
    return OSIO_Leave(c, 0, __LINE__);
}

uint32_t OSIO_ReadStagedFile(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, void* pBuffer, uint32_t length,
                             const char* pContext)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_ReadStagedFile");
    OSIO_StagedFile* sf = Block(pFAB);
    if (!sf)
        return OSIO_Leave(c, NotOpen(pObj, pThd, pFAB, pContext), __LINE__);
    if (KqtTrcLevelOn(&c.Frame, 19))
        KqtTrc(&c.Frame, c.Site, "SL19", __LINE__, "Reading %d bytes from Staged file %s", static_cast<int>(length),
               NameOf(pFAB));
    auto* out = static_cast<char*>(pBuffer);
    while (length > 0) {
        // Each pass serves the part of the request that lies in one chunk. With chunks of 1000, a
        // read of 300 bytes at position 900 takes 100 bytes from chunk 0, then 200 from chunk 1,
        // which may lie anywhere in the cache.
        int64_t index = pFAB->Position / sf->ChunkSize;
        int64_t start = index * sf->ChunkSize;
        int64_t within = pFAB->Position - start;
        // Reading past the segment's end is an error, not a short read. Bytes copied by earlier
        // passes are already in the buffer and the position has moved past them.
        if (pFAB->Position < 0 || index >= sf->NumChunks || pFAB->Position >= pFAB->FileSize)
            return OSIO_Leave(c, Recorded(pObj, pThd, 9476, NameOf(pFAB), "Cache index exceeds number of chunks",
                                          pContext ? pContext : ""),
                              __LINE__);
        uint32_t i = static_cast<uint32_t>(index);
        uint32_t r = 0;
        if (sf->pChunkTable[i] == kNotStaged) {
            // Staging fills this chunk's table entry and leaves the cache's file pointer behind
            // the new trailer, so the lookup and the seek below must come after it.
            if ((r = OSIO_StageFile(pObj, pThd, pFAB, start, i)) != 0)
                return OSIO_Leave(c, r, __LINE__);
            ++sf->CacheMisses;
        } else {
            ++sf->CacheHits;
        }
        uint32_t n = static_cast<uint32_t>(std::min<int64_t>(length, ChunkLength(sf, pFAB->FileSize, i) - within));
        r = OSIO_SetFilePointer(pObj, pThd, &sf->FAB, sf->pChunkTable[i] + within, OSIO_FILE_BEGIN, pContext);
        if (r == 0)
            r = OSIO_ReadFile(pObj, pThd, &sf->FAB, out, n, pContext);
        if (r != 0)
            return OSIO_Leave(c, r, __LINE__);
        out += n;
        length -= n;
        pFAB->Position += n;
    }
    return OSIO_Leave(c, 0, __LINE__);
}

// Appends at the cache's current file position without seeking and leaves the segment's Position
// alone. AppendOffset grows with each piece, so after a whole chunk it stands at the chunk's end,
// where the new table goes.
uint32_t OSIO_WriteStagedFile(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, const void* pData,
                              uint32_t length, const char* pContext)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_WriteStagedFile");
    OSIO_StagedFile* sf = Block(pFAB);
    if (!sf)
        return OSIO_Leave(c, NotOpen(pObj, pThd, pFAB, pContext), __LINE__);
    uint32_t r = OSIO_WriteFile(pObj, pThd, &sf->FAB, pData, length, pContext);
    if (r == 0)
        sf->AppendOffset += length;
    return OSIO_Leave(c, r, __LINE__);
}

// Retrieves one chunk over the old table and then writes table and trailer behind it. If
// AppendOffset is 5000 and 500 bytes arrive as 300 and 200, the chunk's entry becomes 5000 and the
// new table starts at 5500.
uint32_t OSIO_StageFile(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, int64_t chunkStart, uint32_t index)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_StageFile");
    const char* func = "OSIO_StageFile";
    OSIO_StagedFile* sf = Block(pFAB);
    int64_t at = sf->AppendOffset;
    uint32_t r = OSIO_SetFilePointer(pObj, pThd, &sf->FAB, at, OSIO_FILE_BEGIN, func);
    if (r != 0)
        return OSIO_Leave(c, r, __LINE__);
    if (KqtTrcLevelOn(&c.Frame, 17))
        KqtTrc(&c.Frame, c.Site, "SL17", __LINE__, "Appending Chunk %d at offset %u at offset %u in cache file",
               static_cast<int>(index), static_cast<uint32_t>(chunkStart), static_cast<uint32_t>(at));
    // The request below names the full ChunkSize even for the last chunk, so the length that must
    // arrive is worked out here and may be smaller.
    Delivery d{pObj, pThd, pFAB, ChunkLength(sf, pFAB->FileSize, index), 0, false};
    RSM_TapeEntry req{pFAB->ME.SegmentNumber, NameOf(pFAB), pObj->GUIDText,
                      pFAB->ME.pAltTapeId ? pFAB->ME.pAltTapeId : ""};
    RSM_PubFunc* rsm = DalRsmActive();
    // The time covers the whole call, including the cache writes done in the callback, and is
    // added for failed retrievals too.
    auto begin = std::chrono::steady_clock::now();
    // Without an active interface or its partial retrieval entry the code is -1, which takes the
    // failure path below. The 64-bit start is passed as two halves, low first: 5000000000 becomes
    // 705032704 and 1.
    int16_t rc = rsm && rsm->RSM_STAGE_PARTIAL
                     ? rsm->RSM_STAGE_PARTIAL(pObj->pCentera, &req, &d, TapePartialReadCallback, pObj->pArg,
                                              static_cast<uint32_t>(chunkStart),
                                              static_cast<uint32_t>(static_cast<uint64_t>(chunkStart) >> 32),
                                              sf->ChunkSize)
                     : -1;
    sf->StagingSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    // Only a chunk that arrived whole is staged; any answer but 0 fails.
    if (rc != 0 || d.Refused || d.Received != d.Expected) {
        // RSM_FAILED_KEPT passes on the interface's own error. Other failures, including code 0
        // with too few bytes, are described here with the counts received and expected.
        if (rc == RSM_FAILED_KEPT) {
            OSIO_TransferRsmError(pObj, pThd, "RSM Archive Partial Retrieval from Tape", NameOf(pFAB), "");
        } else {
            char text[96];
            envgfloc()->EnvASPFmtBuf(text, sizeof text, "Partial retrieval of chunk %u: code %d, %u of %u bytes",
                                     index, static_cast<int>(rc), d.Received, d.Expected);
            OSIO_SetError(pObj, pThd, OSIOERR_SUBCOMP_RSM, 9449, 9449, rc, "RSM Archive Partial Retrieval from Tape",
                          NameOf(pFAB), text);
        }
        // The cache stays as it was before this chunk.
        sf->AppendOffset = at;
        WriteTableAndTrailer(pObj, pThd, sf, func);
        return OSIO_Leave(c, OSIO_RC_RECORDED, __LINE__);
    }
    // The entry is set only after the whole chunk has arrived, so a failed one stays unstaged and
    // the next read of it tries again.
    sf->pChunkTable[index] = at;
    ++sf->NumStagedChunks;
    return OSIO_Leave(c, WriteTableAndTrailer(pObj, pThd, sf, func), __LINE__);
}
