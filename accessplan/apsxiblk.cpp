// apsxiblk - the blocks of the index file as the index scan and the key
// lookup read them: counts checked against what fits a block, binary
// searches over index-set pairs and sequence-set entries, block numbers and
// RIDs in either byte order.
#include "apsint.h"

#include <cstring>

void ApsGeomOf(int32_t keyTxtLen, int32_t keyRecLen, int32_t ridOffset, bool swap, ApsIxGeom* g)
{
    g->KeyTxtLen = keyTxtLen;
    g->KeyRecLen = keyRecLen;
    g->RidOffset = ridOffset;
    g->PairLen = keyTxtLen + 4;
    g->MaxPairs = (APS_BLOCK_SIZE - APS_BLK_HEAD) / g->PairLen;
    g->MaxEntries = keyRecLen > 0 ? (APS_BLOCK_SIZE - APS_BLK_HEAD) / keyRecLen : 0;
    g->Swap = swap;
}

bool ApsIdxBlkOk(const uint8_t* blk, const ApsIxGeom& g)
{
    uint16_t n = ApsBlkCount(blk);
    return n >= 1 && n <= g.MaxPairs;
}

bool ApsSeqBlkOk(const uint8_t* blk, const ApsIxGeom& g) { return ApsBlkCount(blk) <= g.MaxEntries; }

namespace {

// Lower bound over `n` keys `stride` bytes apart, the first at `first`.
int LowerBound(const uint8_t* first, int n, int stride, int keyLen, const uint8_t* key, int32_t* probes)
{
    int lo = 0, hi = n;
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        ++*probes;
        int cmp = std::memcmp(first + static_cast<size_t>(mid) * stride, key, keyLen);
        if (cmp == 0)
            return mid;   // keys are unique: an equal key ends the search
        if (cmp < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

}  // namespace

int ApsPairSearch(const uint8_t* blk, const ApsIxGeom& g, const uint8_t* key, int32_t* probes)
{
    return LowerBound(blk + APS_BLK_HEAD + 4, ApsBlkCount(blk), g.PairLen, g.KeyTxtLen, key, probes);
}

int ApsEntrySearch(const uint8_t* blk, const ApsIxGeom& g, const uint8_t* key, int32_t* probes)
{
    return LowerBound(blk + APS_BLK_HEAD, ApsBlkCount(blk), g.KeyRecLen, g.KeyTxtLen, key, probes);
}

uint32_t ApsPairRBN(const uint8_t* blk, int i, const ApsIxGeom& g)
{
    return ApsBlkWord(blk + APS_BLK_HEAD + static_cast<size_t>(i) * g.PairLen, g.Swap);
}
