// dalcoseg - the header and trailer of a segment file and the hash that
// protects trailers, page length arrays, manifests and chunk tables.
//
// The hash is a CRC-32 register update over the reflected table of
// 0xEDB88320 with the caller's start value (0 for every user) and no final
// inversion, so it differs from the common CRC-32 checksum.
#include "dalint.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>
#include <string_view>

namespace {

void FillTable(uint32_t table[256])
{
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
}

// The table when the process block is not there (the engine is not started).
const uint32_t* SpareTable()
{
    static const struct Spare {
        uint32_t t[256];
        Spare() { FillTable(t); }
    } spare;
    return spare.t;
}

}  // namespace

void OSIO_BuildHashTable(DalDescBlk* pDesc)
{
    FillTable(pDesc->CrcTable);
}

uint32_t OSIO_Hash(OSIO_Object*, ENV_ThrdDesc*, const void* buffer, uint32_t size, uint32_t prevHash)
{
    DalDescBlk* d = DalAnchor();
    const uint32_t* table = d ? d->CrcTable : SpareTable();
    const auto* p = static_cast<const unsigned char*>(buffer);
    uint32_t h = prevHash;
    for (uint32_t i = 0; i < size; ++i)
        h = (h >> 8) ^ table[(h ^ p[i]) & 0xFFu];
    return h;
}

// ---- the header and trailer block ----------------------------------------------------
//
// 1024 bytes of NUL-terminated ASCII fields at fixed offsets; numbers in
// decimal, hashes as signed decimal.

namespace {

const char* const kModule = "dalcoseg";
const char* const kSegmentId = "Galvendor Quorvix Segmented File";
const char* const kVersion = "100";
constexpr int64_t kSmallestSegment = 2048;

struct Field {
    uint32_t Off;
    uint32_t Width;
};
constexpr Field kId{0, 34}, kVer{34, 6}, kGuid{40, 40}, kTime{80, 25}, kKind{105, 2}, kLast{107, 2}, kSegNo{109, 4},
    kBlockSize{113, 8}, kPrimary{121, 10}, kCompressedCount{131, 10}, kUncompOffset{141, 12}, kAlgorithm{153, 6},
    kPageFactor{159, 4}, kPlaOffset{163, 12}, kPlaCount{175, 10}, kPlaHash{185, 14}, kManOffset{199, 12},
    kManLength{211, 10}, kManHash{221, 14}, kHash{235, 14}, kExtOffset{249, 14}, kExtCount{263, 10},
    kFileName{273, 256}, kCodePage{529, 6}, kStaged{535, 2}, kChunks{537, 8}, kChunkSize{545, 12},
    kChunkOffset{557, 12}, kChunkHash{569, 14};
constexpr uint32_t kHeadCopyBytes = 583;   // what an append copies over the header

// A block under construction; the first field that does not fit is kept
// so the writer refuses the block instead of letting a value run into its
// neighbour.
struct Block {
    char* B;
    const char* Overflow = nullptr;
};

void PutText(Block& b, Field f, const char* text, const char* name)
{
    size_t n = std::strlen(text ? text : "");
    if (n >= f.Width) {
        if (!b.Overflow)
            b.Overflow = name;
        n = f.Width - 1;
    }
    std::memset(b.B + f.Off, 0, f.Width);
    std::memcpy(b.B + f.Off, text ? text : "", n);
}

void PutNum(Block& b, Field f, int64_t value, const char* name)
{
    char text[24];
    std::snprintf(text, sizeof text, "%" PRId64, value);
    PutText(b, f, text, name);
}

void PutHash(Block& b, Field f, uint32_t hash, const char* name)
{
    PutNum(b, f, static_cast<int32_t>(hash), name);
}

// A field as text, cut at its width whatever the bytes hold.
std::string_view Text(const char* block, Field f)
{
    return std::string_view(block + f.Off, strnlen(block + f.Off, f.Width));
}

int64_t Num(const char* block, Field f)
{
    char text[32] = {};
    std::string_view v = Text(block, f);
    std::memcpy(text, v.data(), std::min(v.size(), sizeof text - 1));
    return std::strtoll(text, nullptr, 10);
}

uint32_t HashField(const char* block, Field f)
{
    return static_cast<uint32_t>(static_cast<int32_t>(Num(block, f)));
}

bool IsFlag(const char* block, Field f, char flag)
{
    return block[f.Off] == flag && block[f.Off + 1] == '\0';
}

// The trailer's fields as the traces show them; `stagedFab` is whether the
// reader takes the segment as staged.
void TraceFields(OsioCall& c, const char* b, bool writing, bool stagedFab = false)
{
    if (!KqtTrcLevelOn(&c.Frame, 17))
        return;
    auto s = [&](Field f) { return std::string(Text(b, f)); };
    KqtTrc(&c.Frame, c.Site, "SL17", __LINE__, "%s segmented file trailer: File Name = %s, Version = %s",
           writing ? "Writing" : "Reading", s(kFileName).c_str(), s(kVer).c_str());
    KqtTrc(&c.Frame, c.Site, "SL17", __LINE__, "Timestamp = %s, GUID = %s", s(kTime).c_str(), s(kGuid).c_str());
    KqtTrc(&c.Frame, c.Site, "SL17", __LINE__, "Segment Number = %s, Block Size = %s, %s = %s,  Last Segment = %s",
           s(kSegNo).c_str(), s(kBlockSize).c_str(), writing ? "Primary Block Count" : "Block Count",
           s(kPrimary).c_str(), s(kLast).c_str());
    KqtTrc(&c.Frame, c.Site, "SL17", __LINE__, "Compressed Block Count = %s, Uncompressed Data Offset = %s",
           s(kCompressedCount).c_str(), s(kUncompOffset).c_str());
    KqtTrc(&c.Frame, c.Site, "SL17", __LINE__, "Extended Block Count = %s, Extended Block Offset = %s",
           s(kExtCount).c_str(), s(kExtOffset).c_str());
    KqtTrc(&c.Frame, c.Site, "SL17", __LINE__, "Compression Algorithm = %s, Compression Page Factor = %s",
           s(kAlgorithm).c_str(), s(kPageFactor).c_str());
    if (s(kAlgorithm) == "ZLib")
        KqtTrc(&c.Frame, c.Site, "SL17", __LINE__, "Page Length Array : Offset = %s, Entry Count = %s, Hash = %s",
               s(kPlaOffset).c_str(), s(kPlaCount).c_str(), s(kPlaHash).c_str());
    if (!writing)
        KqtTrc(&c.Frame, c.Site, "SL17", __LINE__, "Existing Staged File = %s", stagedFab ? "True" : "False");
    if (IsFlag(b, kStaged, 'T')) {
        KqtTrc(&c.Frame, c.Site, "SL17", __LINE__, "Staged File Offsets Offset = %s, Hash Value = %s",
               s(kChunkOffset).c_str(), s(kChunkHash).c_str());
        KqtTrc(&c.Frame, c.Site, "SL17", __LINE__, "Staged File ChunkSize = %s, Number of Chunks = %s",
               s(kChunkSize).c_str(), s(kChunks).c_str());
    }
    if (IsFlag(b, kLast, 'T')) {
        KqtTrc(&c.Frame, c.Site, "SL17", __LINE__, "Manifest : Offset  = %s, Length = %s, Hash = %s",
               s(kManOffset).c_str(), s(kManLength).c_str(), s(kManHash).c_str());
        KqtTrc(&c.Frame, c.Site, "SL17", __LINE__, "Code Page = %s", s(kCodePage).c_str());
    }
}

uint32_t Record(OSIO_Object* pObj, ENV_ThrdDesc* pThd, int16_t code, OSIO_FAB* pFAB, const char* text,
                const char* func)
{
    OSIO_HandleError3(pObj, pThd, code, code, pFAB ? pFAB->ME.pFileName : nullptr, text, func);
    return OSIO_RC_RECORDED;
}

// Reads the 1024 bytes at `offset`.
uint32_t ReadBlockAt(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, int64_t offset, char* block)
{
    uint32_t r = OSIO_SetFilePointer(pObj, pThd, pFAB, offset, OSIO_FILE_BEGIN, "OSIO_ReadSegmentTrailer");
    return r ? r : OSIO_ReadFile(pObj, pThd, pFAB, block, OSIO_SEGMENT_BLOCK, "OSIO_ReadSegmentTrailer");
}

// 9422 unless the segment's block size, compression and page factor are
// the open's.
uint32_t CheckAgainstOpen(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, const char* block, int32_t number,
                          const char* func)
{
    bool zlib = Text(block, kAlgorithm) == "ZLib";
    const char* field = nullptr;
    int64_t seg = 0, open = 0;
    if ((seg = Num(block, kBlockSize)) != (open = pObj->BlockSize))
        field = "block size";
    else if ((seg = zlib) != (open = pObj->Compression != 0))
        field = "compression";
    else if (zlib && (seg = Num(block, kPageFactor)) != (open = pObj->PageFactor))
        field = "page factor";
    if (!field)
        return 0;
    char text[96];
    envgfloc()->EnvASPFmtBuf(text, sizeof text, "Segment trailer %s validation (segment %d: %lld, file %lld)", field,
                             number, static_cast<long long>(seg), static_cast<long long>(open));
    return Record(pObj, pThd, 9422, pFAB, text, func);
}

// 9422 naming the first count or offset of a trailer just read that does
// not fit 32 bits, the other counts or the file: `end` is where the data
// must end (the trailer's offset, or the file's size for the head copy).
uint32_t CheckPlacement(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, const char* block, int64_t end,
                        bool tail, const char* func)
{
    const int64_t bs = pObj->BlockSize, top = UINT32_MAX;
    int64_t primary = Num(block, kPrimary), compressed = Num(block, kCompressedCount), ext = Num(block, kExtCount);
    int64_t uncompOffset = Num(block, kUncompOffset), extOffset = Num(block, kExtOffset);
    bool last = IsFlag(block, kLast, 'T'), zlib = Text(block, kAlgorithm) == "ZLib";
    const char* field = nullptr;
    if (primary < 0 || primary > top)
        field = "primary block count";
    else if (compressed < 0 || compressed > primary || (!zlib && compressed != 0))
        field = "compressed block count";
    else if (ext < 0 || primary + ext > top || pFAB->FirstBlock + primary + ext > top + 1)
        field = "extended block count";
    else if (primary > compressed &&
             (uncompOffset < OSIO_SEGMENT_BLOCK || uncompOffset > end || (primary - compressed) > (end - uncompOffset) / bs))
        field = "uncompressed data offset";
    else if (ext > 0 && (!last || extOffset < OSIO_SEGMENT_BLOCK || extOffset > end || ext > (end - extOffset) / bs))
        field = "extended block offset";
    else if (tail && !last && !zlib && (uncompOffset != OSIO_SEGMENT_BLOCK || primary * bs != end - OSIO_SEGMENT_BLOCK))
        field = "segment size";
    if (!field)
        return 0;
    char text[96];
    envgfloc()->EnvASPFmtBuf(text, sizeof text, "Segment trailer %s validation (segment %lld)", field,
                             static_cast<long long>(Num(block, kSegNo)));
    pFAB->bTrailerRead = 0;
    return Record(pObj, pThd, 9422, pFAB, text, func);
}

// A failure of a probe that tells nothing is forgotten.
void Forget(OSIO_Object* pObj, ENV_ThrdDesc* pThd)
{
    OSIO_SetErrorHasOccurred(pObj, pThd, 0);
    DalClearOSIOError();
}

bool IsHeader(const char* block)
{
    return Text(block, kId) == kSegmentId && IsFlag(block, kKind, 'H');
}

// Whether a file shorter than a segment begins with a segment header.
bool StartsWithHeader(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB)
{
    char head[OSIO_SEGMENT_BLOCK] = {};
    uint32_t n = static_cast<uint32_t>(std::min<int64_t>(pFAB->FileSize, kKind.Off + kKind.Width));
    if (pFAB->FileSize < kKind.Off + 1)
        return false;
    uint32_t r = OSIO_SetFilePointer(pObj, pThd, pFAB, 0, OSIO_FILE_BEGIN, "OSIO_ReadSegmentTrailer");
    if (r == 0)
        r = OSIO_ReadFile(pObj, pThd, pFAB, head, n, "OSIO_ReadSegmentTrailer");
    if (r != 0) {
        Forget(pObj, pThd);
        return false;
    }
    return IsHeader(head);
}

}  // namespace

uint32_t OSIO_WriteSegmentHeaderTrailer(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, const char* pFileName,
                                        int32_t bHeader, int32_t bLast)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_WriteSegmentHeaderTrailer");
    char raw[OSIO_SEGMENT_BLOCK] = {};
    Block b{raw};
    PutText(b, kId, kSegmentId, "identification");
    PutText(b, kVer, kVersion, "version");
    PutText(b, kGuid, pObj->GUIDText, "GUID");
    PutText(b, kKind, bHeader ? "H" : "T", "kind");
    PutText(b, kFileName, pFileName, "file name");
    char stamp[25] = {};
    std::memcpy(stamp, pObj->TimeStamp, 24);
    PutText(b, kTime, stamp, "time stamp");
    PutNum(b, kSegNo, pFAB->ME.SegmentNumber, "segment number");
    PutNum(b, kBlockSize, pObj->BlockSize, "block size");
    if (!bHeader) {
        PutText(b, kLast, bLast ? "T" : "F", "last segment");
        PutNum(b, kPrimary, pFAB->PrimaryBlocks, "primary block count");
        PutNum(b, kUncompOffset, pFAB->UncompressedOffset, "uncompressed data offset");
        PutNum(b, kCompressedCount, pFAB->CompressedBlocks, "compressed block count");
        PutText(b, kAlgorithm, pObj->Compression == 1 ? "ZLib" : "None", "algorithm");
        if (pObj->Compression != 0) {
            PutNum(b, kPageFactor, pObj->PageFactor, "page factor");
            PutNum(b, kPlaOffset, pFAB->PlaOffset, "page length array offset");
            PutNum(b, kPlaCount, pFAB->PlaCount, "page length array count");
            PutHash(b, kPlaHash, pFAB->PlaHash, "page length array hash");
        }
        // Staged files are written by the staging code only: never here.
        PutText(b, kStaged, "F", "staged");
        if (bLast) {
            PutNum(b, kExtOffset, pFAB->ExtBlockOffset, "extended block offset");
            PutNum(b, kExtCount, pFAB->ExtBlockCount, "extended block count");
            PutNum(b, kManOffset, pObj->ManifestOffset, "manifest offset");
            PutNum(b, kManLength, pObj->ManifestLength, "manifest length");
            PutHash(b, kManHash, pObj->ManifestHash, "manifest hash");
            PutNum(b, kCodePage, pObj->CodePage, "code page");
        }
        PutHash(b, kHash, OSIO_Hash(pObj, pThd, raw, OSIO_SEGMENT_BLOCK, 0), "trailer hash");
        TraceFields(c, raw, true);
    }
    // A value wider than its field would corrupt the next one: refused.
    if (b.Overflow) {
        char text[64];
        envgfloc()->EnvASPFmtBuf(text, sizeof text, "Segment %s field validation", b.Overflow);
        return OSIO_Leave(c, Record(pObj, pThd, 9422, pFAB, text, "OSIO_WriteSegmentHeaderTrailer"), __LINE__);
    }
    return OSIO_Leave(c, OSIO_WriteFile(pObj, pThd, pFAB, raw, OSIO_SEGMENT_BLOCK, "OSIO_WriteSegmentHeaderTrailer"),
                      __LINE__);
}

uint32_t OSIO_WriteStagedTrailer(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pCacheFAB, int32_t bLast,
                                 uint32_t numChunks, uint32_t chunkSize, int64_t tableOffset, uint32_t tableHash)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_WriteStagedTrailer");
    char raw[OSIO_SEGMENT_BLOCK] = {};
    Block b{raw};
    char stamp[25] = {};
    std::memcpy(stamp, pObj->TimeStamp, 24);
    PutText(b, kId, kSegmentId, "identification");
    PutText(b, kVer, kVersion, "version");
    PutText(b, kGuid, pObj->GUIDText, "GUID");
    PutText(b, kTime, stamp, "time stamp");
    PutText(b, kKind, "T", "kind");
    PutText(b, kLast, bLast ? "T" : "F", "last segment");
    PutNum(b, kSegNo, pCacheFAB->ME.SegmentNumber, "segment number");
    PutText(b, kFileName, pCacheFAB->ME.pFileName ? pCacheFAB->ME.pFileName : "", "file name");
    PutText(b, kStaged, "T", "staged");
    PutNum(b, kChunks, numChunks, "chunk count");
    PutNum(b, kChunkSize, chunkSize, "chunk size");
    PutNum(b, kChunkOffset, tableOffset, "chunk table offset");
    PutHash(b, kChunkHash, tableHash, "chunk table hash");
    PutHash(b, kHash, OSIO_Hash(pObj, pThd, raw, OSIO_SEGMENT_BLOCK, 0), "trailer hash");
    if (b.Overflow) {
        char text[64];
        envgfloc()->EnvASPFmtBuf(text, sizeof text, "Segment %s field validation", b.Overflow);
        return OSIO_Leave(c, Record(pObj, pThd, 9422, pCacheFAB, text, "OSIO_WriteStagedTrailer"), __LINE__);
    }
    return OSIO_Leave(c, OSIO_WriteFile(pObj, pThd, pCacheFAB, raw, OSIO_SEGMENT_BLOCK, "OSIO_WriteStagedTrailer"),
                      __LINE__);
}

namespace {

// The trailer of a staged cache file: the segment it stands for and a
// sound hash; its other fields are the archived segment's own trailer,
// read through the cache.
uint32_t CheckStagedTrailer(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, int32_t segNum, char* block,
                            const char* func)
{
    if (Num(block, kVer) / 100 > 1)
        return Record(pObj, pThd, 9421, pFAB, "Version verification (staged file)", func);
    int32_t number = static_cast<int32_t>(Num(block, kSegNo));
    if (!(number == segNum || (segNum == -1 && IsFlag(block, kLast, 'T'))))
        return Record(pObj, pThd, 9448, pFAB, "Read of trailer (staged file of another segment)", func);
    if (pObj->GUIDText[0] == '\0') {
        std::memcpy(pObj->GUIDText, block + kGuid.Off, sizeof pObj->GUIDText);
        pObj->GUIDText[sizeof pObj->GUIDText - 1] = '\0';
    } else if (Text(block, kGuid) != std::string_view(pObj->GUIDText)) {
        return Record(pObj, pThd, 9435, pFAB, "Trailer GUID verification (staged file)", func);
    }
    char copy[OSIO_SEGMENT_BLOCK];
    std::memcpy(copy, block, sizeof copy);
    std::memset(copy + kHash.Off, 0, kHash.Width);
    if (OSIO_Hash(pObj, pThd, copy, OSIO_SEGMENT_BLOCK, 0) != HashField(block, kHash))
        return Record(pObj, pThd, 9423, pFAB, "Trailer hash code verification", func);
    return 0;
}

}  // namespace

bool OSIO_PeekPageArray(const char* block, int64_t fileSize, int64_t* pPlaOffset, uint32_t* pPlaCount)
{
    if (Text(block, kId) != kSegmentId || !IsFlag(block, kKind, 'T') || IsFlag(block, kStaged, 'T'))
        return false;
    int64_t offset = Num(block, kPlaOffset);
    int64_t count = Num(block, kPlaCount);
    if (count <= 0 || offset < OSIO_SEGMENT_BLOCK || offset + 4 * count > fileSize)
        return false;
    *pPlaOffset = offset;
    *pPlaCount = static_cast<uint32_t>(count);
    return true;
}

// Whether a staged cache is taken over (bSkipStaging clear) is for the
// reader of the trailer to decide.
uint32_t OSIO_ProcessSegmentTrailer(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, int32_t segNum, char* block,
                                    int32_t bSkipStaging, int32_t* pbStaged)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_ProcessSegmentTrailer");
    const char* func = "OSIO_ProcessSegmentTrailer";
    if (pFAB->bTrailerRead)
        return OSIO_Leave(c, 0, __LINE__);
    if (Text(block, kId) != kSegmentId || !IsFlag(block, kKind, 'T'))
        return OSIO_Leave(c, OSIO_RC_NO_TRAILER, __LINE__);
    int32_t staged = IsFlag(block, kStaged, 'T');
    if (pbStaged)
        *pbStaged = staged;
    TraceFields(c, block, false, pFAB->bStaged != 0 || (staged && !bSkipStaging));
    // A staged cache: checked here, taken over by the reader of the trailer.
    if (staged)
        return OSIO_Leave(c, CheckStagedTrailer(pObj, pThd, pFAB, segNum, block, func), __LINE__);
    if (Num(block, kVer) / 100 > 1) {
        char text[64];
        envgfloc()->EnvASPFmtBuf(text, sizeof text, "Version verification (current = %s - file = %s)", kVersion,
                                 std::string(Text(block, kVer)).c_str());
        return OSIO_Leave(c, Record(pObj, pThd, 9421, pFAB, text, func), __LINE__);
    }
    uint32_t r;
    int64_t bs = Num(block, kBlockSize);
    bool last = IsFlag(block, kLast, 'T');
    int32_t number = static_cast<int32_t>(Num(block, kSegNo));
    if (!(number == segNum || (segNum == -1 && last))) {
        char text[64], wanted[16];
        std::snprintf(wanted, sizeof wanted, segNum == -1 ? "'LAST'" : "%d", segNum);
        envgfloc()->EnvASPFmtBuf(text, sizeof text, "Read of trailer (Needed segment %s, got segment %d)", wanted,
                                 number);
        return OSIO_Leave(c, Record(pObj, pThd, 9448, pFAB, text, func), __LINE__);
    }
    // Once the last segment has set the open's block size, page factor and
    // compression, every other segment must agree: its pages and blocks
    // are read into buffers sized by them.
    bool settled = pObj->bOpen && pObj->bSegmented;
    if (settled && (r = CheckAgainstOpen(pObj, pThd, pFAB, block, number, func)) != 0)
        return OSIO_Leave(c, r, __LINE__);
    if (!settled)
        pObj->BlockSize = static_cast<int32_t>(bs);
    pFAB->UncompressedOffset = Num(block, kUncompOffset);
    pFAB->CompressedBlocks = static_cast<uint32_t>(Num(block, kCompressedCount));
    pFAB->ExtBlockOffset = Num(block, kExtOffset);
    pFAB->ExtBlockCount = static_cast<uint32_t>(Num(block, kExtCount));
    uint32_t primary = static_cast<uint32_t>(Num(block, kPrimary));
    if (pFAB->PrimaryBlocks != 0 && pFAB->PrimaryBlocks != primary) {
        char text[64];
        envgfloc()->EnvASPFmtBuf(text, sizeof text, "Comparison of block count in manifest and trailer (m=%d, t=%d)",
                                 static_cast<int>(pFAB->PrimaryBlocks), static_cast<int>(primary));
        return OSIO_Leave(c, Record(pObj, pThd, 9453, pFAB, text, func), __LINE__);
    }
    pFAB->PrimaryBlocks = primary;
    pFAB->TotalBlocks = primary + pFAB->ExtBlockCount;
    if (last) {
        pFAB->LastBlock = pFAB->FirstBlock + pFAB->TotalBlocks - 1;
        pObj->FileCodePage = static_cast<int16_t>(Num(block, kCodePage));
        pObj->CurrentSegment = number;
        pObj->ManifestOffset = Num(block, kManOffset);
        pObj->ManifestLength = static_cast<uint32_t>(Num(block, kManLength));
        pObj->ManifestHash = HashField(block, kManHash);
        bool zlib = Text(block, kAlgorithm) == "ZLib";
        pObj->Compression = zlib ? 1 : 0;
        if (zlib)
            pObj->bCompressed = 1;
        pObj->PageFactor = static_cast<int32_t>(Num(block, kPageFactor));
        std::memcpy(pObj->GUIDText, block + kGuid.Off, sizeof pObj->GUIDText);
        pObj->GUIDText[sizeof pObj->GUIDText - 1] = '\0';
        std::memcpy(pObj->TimeStamp, block + kTime.Off, sizeof pObj->TimeStamp);
        pObj->TimeStamp[sizeof pObj->TimeStamp - 1] = '\0';
    } else if (pObj->GUIDText[0] == '\0') {
        std::memcpy(pObj->GUIDText, block + kGuid.Off, sizeof pObj->GUIDText);
        pObj->GUIDText[sizeof pObj->GUIDText - 1] = '\0';
    } else if (Text(block, kGuid) != std::string_view(pObj->GUIDText)) {
        char text[64];
        // Cut to the message buffer, as the text has always been.
        envgfloc()->EnvASPFmtBuf(text, sizeof text, "Trailer GUID verification (Needed %s", pObj->GUIDText);
        return OSIO_Leave(c, Record(pObj, pThd, 9435, pFAB, text, func), __LINE__);
    }
    pFAB->PlaOffset = Num(block, kPlaOffset);
    pFAB->PlaCount = static_cast<uint32_t>(Num(block, kPlaCount));
    pFAB->PlaHash = HashField(block, kPlaHash);
    uint32_t stored = HashField(block, kHash);
    std::memset(block + kHash.Off, 0, kHash.Width);
    if (OSIO_Hash(pObj, pThd, block, OSIO_SEGMENT_BLOCK, 0) != stored)
        return OSIO_Leave(c, Record(pObj, pThd, 9423, pFAB, "Trailer hash code verification", func), __LINE__);
    // Sizes that no writer gives would drive the reader's arithmetic.
    int64_t pf = Num(block, kPageFactor);
    if (bs <= 0 || (Text(block, kAlgorithm) == "ZLib" && (pf < 1 || pf > 15)))
        return OSIO_Leave(c, Record(pObj, pThd, 9422, pFAB, "Segment trailer block size and page factor validation",
                                    func),
                          __LINE__);
    // The block stays as it came: an append copies it over the header.
    Block b{block};
    PutHash(b, kHash, stored, "trailer hash");
    pFAB->bTrailerRead = 1;
    return OSIO_Leave(c, 0, __LINE__);
}

// The trailer of the segment open in `pFAB`: at the end of the file, or,
// after an append that did not complete, the copy at its head. A file with
// neither trailer is plain (0xE00124CE, nothing recorded) - unless its head
// holds a segment header, whatever its size: a segmented file that lost
// its trailer (a writer stopped early leaves 1024 bytes or a few more) is
// damaged, never plain data. Asked for a numbered segment, a file without
// a trailer is 9422.
uint32_t OSIO_ReadSegmentTrailer(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, int32_t segNum,
                                 int32_t bSkipStaging, int32_t* pbStaged)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_ReadSegmentTrailer");
    const char* func = "OSIO_ReadSegmentTrailer";
    if (pbStaged)
        *pbStaged = 0;
    if (pFAB->bTrailerRead)
        return OSIO_Leave(c, 0, __LINE__);
    int64_t here = 0;
    uint32_t r = OSIO_GetFilePointer(pObj, pThd, pFAB, &here, func);
    if (r != 0)
        return OSIO_Leave(c, r, __LINE__);
    if (pFAB->FileSize < kSmallestSegment) {
        // Too short for a header and a trailer: a segment that a writer
        // left early if it starts with a header, else plain data.
        if (!StartsWithHeader(pObj, pThd, pFAB)) {
            if ((r = OSIO_SetFilePointer(pObj, pThd, pFAB, here, OSIO_FILE_BEGIN, func)) != 0)
                return OSIO_Leave(c, r, __LINE__);
            return OSIO_Leave(c, OSIO_RC_NO_TRAILER, __LINE__);
        }
        return OSIO_Leave(c, Record(pObj, pThd, 9422, pFAB, "Segment size validation (no room for a trailer)", func),
                          __LINE__);
    }
    char block[OSIO_SEGMENT_BLOCK];
    if (ReadBlockAt(pObj, pThd, pFAB, pFAB->FileSize - OSIO_SEGMENT_BLOCK, block) != 0) {
        // A device that failed once may serve a second read.
        KqtTrc(&c.Frame, c.Site, "EXCP", __LINE__, "%s", "Now doing second point forward to last block");
        Forget(pObj, pThd);
        if ((r = ReadBlockAt(pObj, pThd, pFAB, pFAB->FileSize - OSIO_SEGMENT_BLOCK, block)) != 0)
            return OSIO_Leave(c, r, __LINE__);
    }
    int32_t staged = 0;
    r = OSIO_ProcessSegmentTrailer(pObj, pThd, pFAB, segNum, block, bSkipStaging, &staged);
    if (pbStaged)
        *pbStaged = staged;
    if (r == 0 && staged) {
        // A staged cache: its chunk table taken over, the segment's own
        // trailer is then read through it.
        if (bSkipStaging)
            return OSIO_Leave(c, 0, __LINE__);
        r = OSIO_ImportStagingData(pObj, pThd, pFAB, Num(block, kChunkOffset), HashField(block, kChunkHash),
                                   static_cast<uint32_t>(Num(block, kChunkSize)),
                                   static_cast<uint32_t>(Num(block, kChunks)));
        if (r == 0)
            r = OSIO_ReadSegmentTrailer(pObj, pThd, pFAB, segNum, 1, nullptr);
        return OSIO_Leave(c, r, __LINE__);
    }
    if (r == 0)
        r = CheckPlacement(pObj, pThd, pFAB, block, pFAB->FileSize - OSIO_SEGMENT_BLOCK, true, func);
    if (r != OSIO_RC_NO_TRAILER)
        return OSIO_Leave(c, r, __LINE__);
    char head[OSIO_SEGMENT_BLOCK] = {};
    bool headRead = ReadBlockAt(pObj, pThd, pFAB, 0, head) == 0;
    if (!headRead)
        Forget(pObj, pThd);
    if (headRead) {
        r = OSIO_ProcessSegmentTrailer(pObj, pThd, pFAB, segNum, head, bSkipStaging, pbStaged);
        if (r == 0)
            r = CheckPlacement(pObj, pThd, pFAB, head, pFAB->FileSize, false, func);
        if (r != OSIO_RC_NO_TRAILER)
            return OSIO_Leave(c, r, __LINE__);
    }
    bool header = headRead && IsHeader(head);
    if (segNum == -1 && !header) {
        if ((r = OSIO_SetFilePointer(pObj, pThd, pFAB, here, OSIO_FILE_BEGIN, func)) != 0)
            return OSIO_Leave(c, r, __LINE__);
        return OSIO_Leave(c, OSIO_RC_NO_TRAILER, __LINE__);
    }
    return OSIO_Leave(c, Record(pObj, pThd, 9422, pFAB, "Segment trailer id verification", func), __LINE__);
}

// Makes the last segment, whose trailer and manifest have been read and
// checked, ready for appended blocks: the trailer is copied over the head
// of the segment and cut away, so that an append that does not complete
// leaves the segment readable through the copy. When the trailer read was
// that copy already (an earlier append did not complete), what that append
// wrote after the last complete trailer is cut instead. The file is left
// positioned at its end.
uint32_t OSIO_PrepareAppend(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB)
{
    OsioCall c;
    OSIO_Enter(c, pThd, kModule, "OSIO_PrepareAppend");
    const char* func = "OSIO_ReadSegmentTrailer";
    char tail[OSIO_SEGMENT_BLOCK];
    uint32_t r = ReadBlockAt(pObj, pThd, pFAB, pFAB->FileSize - OSIO_SEGMENT_BLOCK, tail);
    if (r != 0)
        return OSIO_Leave(c, r, __LINE__);
    int64_t end;
    if (Text(tail, kId) == kSegmentId && IsFlag(tail, kKind, 'T')) {
        if ((r = OSIO_SetFilePointer(pObj, pThd, pFAB, 0, OSIO_FILE_BEGIN, func)) == 0)
            r = OSIO_WriteFile(pObj, pThd, pFAB, tail, kHeadCopyBytes, func);
        end = pFAB->FileSize - OSIO_SEGMENT_BLOCK;
    } else {
        end = pFAB->ExtBlockOffset + static_cast<int64_t>(pFAB->ExtBlockCount) * pObj->BlockSize;
    }
    if (r == 0)
        r = OSIO_SetFilePointer(pObj, pThd, pFAB, end, OSIO_FILE_BEGIN, func);
    if (r == 0)
        r = OSIO_SetEndOfFile(pObj, pThd, pFAB, func);
    if (r == 0)
        pFAB->FileSize = end;
    return OSIO_Leave(c, r, __LINE__);
}
