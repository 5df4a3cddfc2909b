// dalcoseg - segments of a segmented file: so far the hash that protects
// their trailers, page length arrays, manifests and chunk tables.
//
// The hash is a CRC-32 register update over the reflected table of
// 0xEDB88320 with the caller's start value (0 for every user) and no final
// inversion, so it differs from the common CRC-32 checksum.
#include "dalint.h"

#include <cstring>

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

namespace {

const char* const kSegmentId = "Galvendor Quorvix Segmented File";
constexpr uint32_t kBlockBytes = 1024;     // header and trailer
constexpr int64_t kSmallestSegment = 2048;

// A header ("H") or trailer ("T") of a segment file starts the block.
bool IsSegmentBlock(const char* block)
{
    return std::strncmp(block, kSegmentId, 34) == 0 && (block[105] == 'T' || block[105] == 'H') && block[106] == '\0';
}

// Reads the 1024 bytes at `offset`; false when they cannot be read.
bool ReadBlockAt(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, int64_t offset, char* block)
{
    return OSIO_SetFilePointer(pObj, pThd, pFAB, offset, OSIO_FILE_BEGIN, "OSIO_ReadSegmentTrailer") == 0 &&
           OSIO_ReadFile(pObj, pThd, pFAB, block, kBlockBytes, "OSIO_ReadSegmentTrailer") == 0;
}

}  // namespace

// Segmented files are read by the segment layer, which this library does
// not hold yet: a file that carries a segment trailer at its end, or a
// segment header or trailer at its head, is refused visibly rather than
// read as a plain file. Any other file is plain, and stays positioned
// where it was.
uint32_t OSIO_ReadSegmentTrailer(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, int32_t, int32_t,
                                 int32_t* pbStaged)
{
    OsioCall c;
    OSIO_Enter(c, pThd, "dalcoseg", "OSIO_ReadSegmentTrailer");
    if (pbStaged)
        *pbStaged = 0;
    if (pFAB->FileSize < kSmallestSegment)
        return OSIO_Leave(c, OSIO_RC_NO_TRAILER, __LINE__);
    int64_t here = 0;
    uint32_t r = OSIO_GetFilePointer(pObj, pThd, pFAB, &here, "OSIO_ReadSegmentTrailer");
    if (r != 0)
        return OSIO_Leave(c, r, __LINE__);
    char tail[kBlockBytes], head[kBlockBytes];
    bool tailRead = ReadBlockAt(pObj, pThd, pFAB, pFAB->FileSize - kBlockBytes, tail);
    bool headRead = ReadBlockAt(pObj, pThd, pFAB, 0, head);
    if ((tailRead && IsSegmentBlock(tail)) || (headRead && IsSegmentBlock(head)))
        return OSIO_Leave(c, OSIO_NotYetAvailable(pObj, pThd, "Segmented files are not yet available",
                                                  pFAB->ME.pFileName, "OSIO_ReadSegmentTrailer"),
                          __LINE__);
    // A probe that could not be read tells nothing: its failure is forgotten.
    if (!tailRead || !headRead) {
        OSIO_SetErrorHasOccurred(pObj, pThd, 0);
        DalClearOSIOError();
    }
    if ((r = OSIO_SetFilePointer(pObj, pThd, pFAB, here, OSIO_FILE_BEGIN, "OSIO_ReadSegmentTrailer")) != 0)
        return OSIO_Leave(c, r, __LINE__);
    return OSIO_Leave(c, OSIO_RC_NO_TRAILER, __LINE__);
}
