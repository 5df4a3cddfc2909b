// dalcoseg - segments of a segmented file: so far the hash that protects
// their trailers, page length arrays, manifests and chunk tables.
//
// The hash is a CRC-32 register update over the reflected table of
// 0xEDB88320 with the caller's start value (0 for every user) and no final
// inversion, so it differs from the common CRC-32 checksum.
#include "dalint.h"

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
