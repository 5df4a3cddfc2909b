// apsxbmap - the index OR and index AND operators: the RRNs of two sources
// go into a bit map (one bit per row for OR, a pair of bits per row for AND),
// which is then read in ascending order. The map is one block of memory, or
// a paged map of 16384-byte blocks of which a few stay in memory while the
// others wait in a temporary file of the caller's.
#include "apsint.h"

#include <atomic>
#include <cstring>
#include <initializer_list>

namespace {

constexpr uint32_t kBlk = 16384;
constexpr int16_t kSubpool = 151;
constexpr uint32_t kMaxPlaces = 65535;       // places of the temporary file a locator can name

// One call of an OR or AND.
struct Map {
    ApsCall* c;
    s_APE_IxAND* a;
    s_APE_Return* spec;
    const s_APSEnvCB* cb;
    bool isOr;
    int64_t lastRange;      // range looked up last while building, and its block
    uint8_t* lastBlock;
};

// An OR keeps one bit per RRN, an AND two: a range of a paged map is
// 2^17 or 2^16 RRNs.
int Shift(const Map& m) { return m.isOr ? 17 : 16; }
uint32_t MapBytes(const s_APE_IxAND* a) { return a->HashSize ? a->HashSize : 1; }
uint8_t* Slot(const s_APE_IxAND* a, uint16_t slot) { return a->pHashBlk + static_cast<size_t>(slot - 1) * kBlk; }
bool InUse(const s_APE_Locator& l) { return l.FileBlk || l.IndxBlk; }

// ---- one-block maps kept by the connection -----------------------------------------------
// A run's one-block map is cleared and kept by the statement's connection
// for a later run (of any of its statements) instead of being freed, and a
// run takes a kept map before allocating one. A kept map is all zeros, as
// storage from MemAlloc is. Each map has a head that records its room.

constexpr uint32_t kMapHead = 16;

uint32_t RoomOf(const uint8_t* map)
{
    uint32_t room;
    std::memcpy(&room, map - kMapHead, sizeof room);
    return room;
}

void FreeMap(uint8_t* map)
{
    memgfloc()->MemFree(map - kMapHead, RoomOf(map) + kMapHead, kSubpool);
}

s_APS_ConnBlk* ConnOf(const s_APE_Return* spec)
{
    s_APS_ConnBlk* conn = spec->pStmt ? spec->pStmt->pConn : nullptr;
    return conn && conn->Head.BlkId == APS_TAG_CONN ? conn : nullptr;
}

std::atomic_ref<uint8_t*> CacheSlot(s_APS_ConnBlk* conn, int i) { return std::atomic_ref<uint8_t*>(conn->pMapCache[i]); }

// A zero-filled map of at least `bytes`: the smallest kept one that is large
// enough, else a new one.
uint8_t* TakeMap(s_APS_ConnBlk* conn, uint32_t bytes)
{
    while (conn) {
        int best = -1;
        uint8_t* bestMap = nullptr;
        for (int i = 0; i < APS_MAP_CACHE; ++i) {
            uint8_t* m = CacheSlot(conn, i).load();
            if (m && RoomOf(m) >= bytes && (!bestMap || RoomOf(m) < RoomOf(bestMap))) {
                best = i;
                bestMap = m;
            }
        }
        if (!bestMap)
            break;
        if (CacheSlot(conn, best).compare_exchange_strong(bestMap, nullptr))
            return bestMap;
        // another statement of the connection took it first: look again
    }
    if (bytes > UINT32_MAX - kMapHead)
        return nullptr;
    auto* blk = static_cast<uint8_t*>(memgfloc()->MemAlloc(bytes + kMapHead, kSubpool));
    if (!blk)
        return nullptr;
    std::memcpy(blk, &bytes, sizeof bytes);
    return blk + kMapHead;
}

// Clears the `used` bytes of a map (the rest was never written) and keeps it
// for the connection, or frees it when every slot is taken.
void GiveMap(s_APS_ConnBlk* conn, uint8_t* map, uint32_t used)
{
    if (conn) {
        std::memset(map, 0, used);
        for (int i = 0; i < APS_MAP_CACHE; ++i) {
            uint8_t* none = nullptr;
            if (CacheSlot(conn, i).compare_exchange_strong(none, map))
                return;
        }
    }
    FreeMap(map);
}

// Gives back the map and the temporary file.
void Release(s_APE_IxAND* a, s_APE_Return* spec, const s_APSEnvCB* cb)
{
    if (a->pHashMap)
        GiveMap(ConnOf(spec), a->pHashMap, MapBytes(a));
    if (a->pHashBlk)
        memgfloc()->MemFree(a->pHashBlk, a->StgSize, kSubpool);
    if (a->hTempFile && cb->pEnvCloseFile)
        cb->pEnvCloseFile(a->hTempFile);
    a->pHashMap = a->pHashBlk = nullptr;
    a->pLoc = nullptr;
    a->hTempFile = nullptr;
    a->UseFile = 0;
    a->Restart_pCLoc = nullptr;
    a->Restart_pCBlk = a->Restart_pMapByte = nullptr;
    a->Open = 0;
}

int16_t Fail(Map& m, int16_t rc)
{
    ApsRecord(m.a, rc);
    Release(m.a, m.spec, m.cb);
    return rc;
}

void TraceStatistics(Map& m)
{
    const s_APE_IxAND* a = m.a;
    auto L = [](int32_t v) { return static_cast<long>(v); };
    ApsTrcLevel(&m.c->Frame, m.c->Site, 11, __LINE__,
                m.isOr ? "EXEC-IXOR Sr1Rid=%-10.10ld Sr2Rid=%-10.10ld RetRid=%-10.10ld GetBlk=%-6.6ld PutBlk=%6.6ld"
                       : "EXEC-IXAND Sr1Rid=%-10.10ld Sr2Rid=%-10.10ld RetRid=%-10.10ld GetBlk=%-6.6ld PutBlk=%6.6ld",
                L(a->Src1Rids), L(a->Src2Rids), L(a->RetnRids), L(a->ReadRids), L(a->WriteRid));
}

int16_t EndOfData(Map& m, bool terminating)
{
    Release(m.a, m.spec, m.cb);
    m.a->Eod = 1;
    if (terminating && !m.a->SentStat) {
        TraceStatistics(m);
        m.a->SentStat = 1;
    }
    return APSERR_NO_DATA;
}

// ---- the temporary file -------------------------------------------------------------

int16_t Seek(Map& m, uint16_t place)
{
    uint32_t low = 0, high = 0;
    return m.cb->pEnvSetFilePtr(m.a->hTempFile, static_cast<int32_t>((place - 1u) * kBlk), 0, &low, &high);
}

// Moves one block to or from its place in the temporary file.
int16_t FileMove(Map& m, uint16_t place, uint8_t* blk, bool toFile)
{
    if (int16_t rc = Seek(m, place))
        return rc;
    uint32_t n = 0;
    int16_t rc = toFile ? m.cb->pEnvWriteFile(m.a->hTempFile, blk, kBlk, &n)
                        : m.cb->pEnvReadFile(m.a->hTempFile, blk, kBlk, &n);
    if (rc)
        return rc;
    ++(toFile ? m.a->WriteRid : m.a->ReadRids);
    return n == kBlk ? KQT_SUCCESS : APSERR_EXEC_OPERFAIL;
}

bool HasFileCallbacks(const s_APSEnvCB* cb)
{
    return cb->pEnvCreTmpFile && cb->pEnvCloseFile && cb->pEnvReadFile && cb->pEnvWriteFile && cb->pEnvSetFilePtr;
}

// ---- the paged map's memory slots --------------------------------------------------------

// Takes a memory slot from another range: a range that already has a place
// in the file goes first, else the first range in memory; its block goes to
// the file.
int16_t Steal(Map& m, uint32_t requested, uint16_t* slot)
{
    s_APE_IxAND* a = m.a;
    if (!a->hTempFile) {
        if (!HasFileCallbacks(m.cb))
            return APSERR_EXEC_OPERFAIL;
        if (int16_t rc = m.cb->pEnvCreTmpFile(m.isOr ? "ApsOr" : "ApsAnd", &a->hTempFile))
            return rc;
    }
    int64_t victim = -1, fallback = -1;
    for (uint32_t r = 0; r < a->CntLoc && victim < 0; ++r) {
        if (r == requested || !a->pLoc[r].IndxBlk)
            continue;
        if (a->pLoc[r].FileBlk)
            victim = r;
        else if (fallback < 0)
            fallback = r;
    }
    if (victim < 0)
        victim = fallback;
    if (victim < 0)
        return APSERR_EXEC_OPERFAIL;
    s_APE_Locator& v = a->pLoc[victim];
    if (!v.FileBlk) {
        if (a->UseFile / kBlk >= kMaxPlaces)
            return APSERR_EXEC_OPERFAIL;
        v.FileBlk = static_cast<uint16_t>(a->UseFile / kBlk + 1);
        a->UseFile += kBlk;
    }
    if (int16_t rc = FileMove(m, v.FileBlk, Slot(a, v.IndxBlk), true))
        return rc;
    *slot = v.IndxBlk;
    v.IndxBlk = 0;
    return KQT_SUCCESS;
}

// The block of a range in a memory slot: its own, a free one, `spare` (the
// slot of a range that is done) or one taken from another range.
int16_t BlockOf(Map& m, uint32_t range, uint16_t spare, uint8_t** out)
{
    s_APE_IxAND* a = m.a;
    s_APE_Locator& loc = a->pLoc[range];
    if (!InUse(loc))
        ++a->UseLoc;
    if (!loc.IndxBlk) {
        uint16_t slot = spare;
        bool fresh = false;   // a slot never used is zero-filled
        if (!slot && a->UseBlk < a->CntBlk) {
            slot = static_cast<uint16_t>(++a->UseBlk);
            fresh = true;
        } else if (!slot) {
            if (int16_t rc = Steal(m, range, &slot))
                return rc;
        }
        loc.IndxBlk = slot;
        if (loc.FileBlk) {
            if (int16_t rc = FileMove(m, loc.FileBlk, Slot(a, slot), false))
                return rc;
        } else if (!fresh) {
            std::memset(Slot(a, slot), 0, kBlk);
        }
    }
    *out = Slot(a, loc.IndxBlk);
    return KQT_SUCCESS;
}

// ---- building the map ------------------------------------------------------------------------

int16_t Allocate(Map& m)
{
    s_APE_IxAND* a = m.a;
    if (!m.spec->AndOrMax) {
        a->pHashMap = TakeMap(ConnOf(m.spec), MapBytes(a));
        return a->pHashMap ? KQT_SUCCESS : APSERR_EXEC_OPERFAIL;
    }
    // At least one slot, whatever the caller's limit left for it.
    uint32_t slots = m.spec->AO16K ? m.spec->AO16K : 1;
    a->CntBlk = slots > kMaxPlaces ? kMaxPlaces : slots;
    a->CntLoc = (m.isOr ? m.spec->OFLoc : m.spec->AFLoc) / sizeof(s_APE_Locator);
    uint64_t size = static_cast<uint64_t>(a->CntBlk) * kBlk + static_cast<uint64_t>(a->CntLoc) * sizeof(s_APE_Locator);
    if (size > UINT32_MAX)
        return APSERR_EXEC_OPERFAIL;
    a->StgSize = static_cast<uint32_t>(size);
    a->pHashBlk = static_cast<uint8_t*>(memgfloc()->MemAlloc(a->StgSize, kSubpool));
    if (!a->pHashBlk)
        return APSERR_EXEC_OPERFAIL;
    a->pLoc = reinterpret_cast<s_APE_Locator*>(a->pHashBlk + static_cast<size_t>(a->CntBlk) * kBlk);
    a->UseBlk = 0;
    return KQT_SUCCESS;
}

// Sets the bit of an RRN; `second` for the AND's source 2. An RRN outside the
// map means the index file's row count is wrong.
int16_t SetBit(Map& m, int32_t rrn, bool second)
{
    s_APE_IxAND* a = m.a;
    if (rrn < 0)
        return APSERR_EXEC_OPERFAIL;
    uint32_t r = static_cast<uint32_t>(rrn);
    uint8_t* map = a->pHashMap;
    if (m.spec->AndOrMax) {
        uint32_t range = r >> Shift(m);
        if (range >= a->CntLoc)
            return APSERR_EXEC_OPERFAIL;
        if (second && !InUse(a->pLoc[range]))
            return KQT_SUCCESS;   // no RRN of source 1 lies in this range
        if (range != m.lastRange) {
            if (int16_t rc = BlockOf(m, range, 0, &m.lastBlock))
                return rc;
            m.lastRange = range;
        }
        map = m.lastBlock;
        r &= (1u << Shift(m)) - 1;
    } else if ((m.isOr ? r / 8 : r / 4) >= a->HashSize) {
        return APSERR_EXEC_OPERFAIL;
    }
    if (m.isOr)
        map[r / 8] |= static_cast<uint8_t>(0x80u >> (r % 8));
    else
        map[r / 4] |= static_cast<uint8_t>(0x80u >> (2 * (r % 4) + (second ? 1 : 0)));
    return KQT_SUCCESS;
}

// Sets the bits of a batch of RRNs; the one-block map without a call each.
int16_t SetBits(Map& m, const int32_t* rrns, int n, bool second)
{
    s_APE_IxAND* a = m.a;
    if (m.spec->AndOrMax) {
        for (int i = 0; i < n; ++i)
            if (int16_t rc = SetBit(m, rrns[i], second))
                return rc;
        return KQT_SUCCESS;
    }
    uint8_t* map = a->pHashMap;
    uint32_t size = a->HashSize;
    for (int i = 0; i < n; ++i) {
        uint32_t r = static_cast<uint32_t>(rrns[i]);
        uint32_t byte = m.isOr ? r / 8 : r / 4;
        if (rrns[i] < 0 || byte >= size)
            return APSERR_EXEC_OPERFAIL;
        map[byte] |= static_cast<uint8_t>(m.isOr ? 0x80u >> (r % 8) : 0x80u >> (2 * (r % 4) + (second ? 1 : 0)));
    }
    return KQT_SUCCESS;
}

// Takes every RRN of a source, the one in hand (`rc` 0) first; the rest one
// call each, or in batches from the component's own operators.
int16_t Drain(Map& m, s_APE_Operator* src, int16_t rc, bool second, int32_t* count)
{
    if (rc == KQT_SUCCESS) {
        ++*count;
        if (int16_t set = SetBit(m, m.a->RowRRN, second))
            return set;
    }
    bool batched = ApsBatchable(src, &m.c->Frame);
    int32_t rrns[APS_RRN_BATCH];
    while (rc == KQT_SUCCESS) {
        if (!batched) {
            src->pExec(src, m.spec);
            rc = src->RetCode;
            if (rc == KQT_SUCCESS) {
                ++*count;
                if (int16_t set = SetBit(m, m.a->RowRRN, second))
                    return set;
            }
            continue;
        }
        ApsRrnBatch b{rrns, APS_RRN_BATCH, 0};
        ApsOperBatch(src, m.spec, &b);
        rc = src->RetCode;
        *count += b.Count;
        if (int16_t set = SetBits(m, rrns, b.Count, second))
            return set;
    }
    return rc == APSERR_NO_DATA ? KQT_SUCCESS : rc;
}

int16_t CallSource(Map& m, s_APE_Operator* src)
{
    src->pExec(src, m.spec);
    return src->RetCode;
}

// Reads both sources completely into the map. `ended` when the run has
// nothing to deliver before the map is read.
int16_t Build(Map& m, bool* ended)
{
    s_APE_IxAND* a = m.a;
    s_APE_Operator* s1 = a->pSrcData1;
    s_APE_Operator* s2 = a->pSrcData2;
    *ended = false;
    if (!s1 || !s2)
        return APSERR_EXEC_OPERFAIL;
    for (s_APE_Operator* s : {s1, s2}) {
        s->Result = &a->RowRRN;
        s->ResultLen = sizeof a->RowRRN;
    }
    int16_t rc = CallSource(m, s1);
    if (rc != KQT_SUCCESS && rc != APSERR_NO_DATA)
        return rc;
    if (!m.isOr && rc == APSERR_NO_DATA) {
        *ended = true;   // nothing of source 1: the AND is empty
        return KQT_SUCCESS;
    }
    if (int16_t arc = Allocate(m))
        return arc;
    m.lastRange = -1;
    if (int16_t drc = Drain(m, s1, rc, false, &a->Src1Rids))
        return drc;
    rc = CallSource(m, s2);
    if (rc != KQT_SUCCESS && rc != APSERR_NO_DATA)
        return rc;
    if (!m.isOr && !m.spec->AndOrMax && rc == APSERR_NO_DATA) {
        *ended = true;
        return KQT_SUCCESS;
    }
    if (int16_t drc = Drain(m, s2, rc, !m.isOr, &a->Src2Rids))
        return drc;
    if (m.isOr)
        a->TermValid = s1->Status == APS_RID_DECIDED && s2->Status == APS_RID_DECIDED;
    a->Restart_CntMap = 0;
    a->Restart_BitSet = 0;
    a->Restart_pMapByte = a->pHashMap;
    a->Restart_pCBlk = nullptr;
    a->Open = 1;
    return KQT_SUCCESS;
}

// ---- delivering the map ------------------------------------------------------------------------

// The next hit of a map of `size` bytes from the recorded byte and bit: its
// place in the map (the RRN within it).
bool NextHit(const uint8_t* map, uint32_t size, bool isOr, uint32_t* byte, uint32_t* bit, uint32_t* place)
{
    uint32_t b = *byte, p = *bit;
    while (b < size) {
        unsigned v = map[b];
        unsigned hits = isOr ? v : (v & (v << 1) & 0xAAu);   // a pair: both of its bits
        hits &= 0xFFu >> p;
        if (hits) {
            unsigned q = static_cast<unsigned>(__builtin_clz(hits)) - 24;
            *place = isOr ? b * 8 + q : b * 4 + q / 2;
            p = q + (isOr ? 1 : 2);
            *byte = p >= 8 ? b + 1 : b;
            *bit = p >= 8 ? 0 : p;
            return true;
        }
        ++b;
        p = 0;
        while (b + 8 <= size) {   // empty stretches a word at a time
            uint64_t w;
            std::memcpy(&w, map + b, sizeof w);
            if (w)
                break;
            b += 8;
        }
    }
    *byte = size;
    *bit = 0;
    return false;
}

int64_t NextRangeInUse(const s_APE_IxAND* a, int64_t from)
{
    for (int64_t r = from; r < a->CntLoc; ++r)
        if (InUse(a->pLoc[r]))
            return r;
    return -1;
}

// Makes `range` the range being read; `spare` is the slot of the range just done.
int16_t EnterRange(Map& m, int64_t range, uint16_t spare)
{
    s_APE_IxAND* a = m.a;
    uint8_t* blk = nullptr;
    if (int16_t rc = BlockOf(m, static_cast<uint32_t>(range), spare, &blk))
        return rc;
    a->Restart_CBlkId = static_cast<int32_t>(range);
    a->Restart_pCLoc = &a->pLoc[range];
    a->Restart_pCBlk = blk;
    a->Restart_CntMap = 0;
    a->Restart_BitSet = 0;
    ++a->Restart_UseLoc;
    return KQT_SUCCESS;
}

// The next RRN of the paged map: 0 and the RRN, 21570 when it is read, or a
// failure code.
int16_t NextPaged(Map& m, int32_t* rrn)
{
    s_APE_IxAND* a = m.a;
    if (!a->Restart_pCBlk) {
        int64_t first = NextRangeInUse(a, 0);
        if (first < 0)
            return APSERR_NO_DATA;
        if (int16_t rc = EnterRange(m, first, 0))
            return rc;
    }
    for (;;) {
        uint32_t place = 0;
        if (NextHit(a->Restart_pCBlk, kBlk, m.isOr, &a->Restart_CntMap, &a->Restart_BitSet, &place)) {
            a->Restart_pMapByte = a->Restart_pCBlk + a->Restart_CntMap;
            *rrn = static_cast<int32_t>((static_cast<uint32_t>(a->Restart_CBlkId) << Shift(m)) + place);
            return KQT_SUCCESS;
        }
        // The range is done and is not needed again: its slot is free.
        s_APE_Locator& done = a->pLoc[a->Restart_CBlkId];
        uint16_t spare = done.IndxBlk;
        done.IndxBlk = 0;
        int64_t next = NextRangeInUse(a, a->Restart_CBlkId + 1);
        if (next < 0)
            return APSERR_NO_DATA;
        if (int16_t rc = EnterRange(m, next, spare))
            return rc;
    }
}

// The next RRN of the map: 0 and the RRN, 21570 when it is read, or a
// failure code.
int16_t NextRrn(Map& m, int32_t* rrn)
{
    s_APE_IxAND* a = m.a;
    if (m.spec->AndOrMax)
        return NextPaged(m, rrn);
    uint32_t place = 0;
    bool hit = NextHit(a->pHashMap, a->HashSize, m.isOr, &a->Restart_CntMap, &a->Restart_BitSet, &place);
    a->Restart_pMapByte = a->pHashMap + a->Restart_CntMap;
    *rrn = static_cast<int32_t>(place);
    return hit ? KQT_SUCCESS : APSERR_NO_DATA;
}

// Fills the batch from the one-block map eight bytes at a time (read most
// significant bit first) while eight remain from the delivery position,
// which moves past the last hit taken; the last bytes are left to NextHit.
void BatchOneBlock(Map& m, ApsRrnBatch* b)
{
    s_APE_IxAND* a = m.a;
    const uint8_t* map = a->pHashMap;
    uint32_t byte = a->Restart_CntMap, bit = a->Restart_BitSet;
    const uint32_t perByte = m.isOr ? 8 : 4;   // RRNs of a map byte
    const unsigned step = m.isOr ? 1 : 2;      // bits of an RRN
    while (b->Count < b->Cap && byte + 8 <= a->HashSize) {
        uint64_t w;
        std::memcpy(&w, map + byte, sizeof w);
        w = __builtin_bswap64(w);
        // An AND hit is the first bit of a pair whose both bits are set.
        uint64_t hits = (m.isOr ? w : w & (w << 1) & 0xAAAAAAAAAAAAAAAAull) & (~0ull >> bit);
        unsigned next = 64;
        while (hits && b->Count < b->Cap) {
            unsigned q = static_cast<unsigned>(__builtin_clzll(hits));
            b->Rrn[b->Count++] = static_cast<int32_t>(byte * perByte + q / step);
            hits &= ~(1ull << (63 - q));
            next = q + step;
        }
        byte += next / 8;
        bit = next % 8;
    }
    a->Restart_CntMap = byte;
    a->Restart_BitSet = bit;
    a->Restart_pMapByte = a->pHashMap + byte;
}

// One RRN at the result, or with `b` as many as the batch takes.
int16_t Deliver(Map& m, ApsRrnBatch* b)
{
    s_APE_IxAND* a = m.a;
    if (b && !m.spec->AndOrMax) {
        int from = b->Count;
        BatchOneBlock(m, b);
        if (b->Count > from) {
            a->RetnRids += b->Count - from;
            ApsPutRRN(&a->OpId, b->Rrn[b->Count - 1]);
            a->OpId.Status = a->TermValid ? APS_RID_DECIDED : APS_RID_TEST;
        }
        if (b->Count >= b->Cap)
            return KQT_SUCCESS;
    }
    for (;;) {
        int32_t rrn = 0;
        int16_t rc = NextRrn(m, &rrn);
        if (rc == APSERR_NO_DATA)
            return EndOfData(m, false);
        if (rc != KQT_SUCCESS)
            return Fail(m, rc);
        ++a->RetnRids;
        ApsPutRRN(&a->OpId, rrn);
        a->OpId.Status = a->TermValid ? APS_RID_DECIDED : APS_RID_TEST;
        if (!b)
            return KQT_SUCCESS;
        b->Rrn[b->Count++] = rrn;
        if (b->Count >= b->Cap)
            return KQT_SUCCESS;
    }
}

// ---- the call -------------------------------------------------------------------------------------

void Restart(Map& m)
{
    s_APE_IxAND* a = m.a;
    a->Eod = 0;
    a->Err = 0;
    a->SRCRetc = 0;
    a->SentStat = 0;
    a->OpId.RestartId = m.spec->RestartId;
    Release(a, m.spec, m.cb);
}

int16_t AndOrCall(ApsCall* c, s_APE_IxAND* a, s_APE_Return* spec, bool isOr, ApsRrnBatch* b)
{
    Map m{c, a, spec, ApsEnvCB(spec), isOr, -1, nullptr};
    if (spec->TermReq) {
        for (s_APE_Operator* s : {a->pSrcData1, a->pSrcData2})
            if (s)
                s->pExec(s, spec);
        return EndOfData(m, true);
    }
    if (spec->Restart && a->OpId.RestartId != spec->RestartId)
        Restart(m);
    if (a->Eod)
        return APSERR_NO_DATA;
    if (a->Err)
        return a->SRCRetc;
    if (!a->Open) {
        bool ended = false;
        if (int16_t rc = Build(m, &ended))
            return Fail(m, rc);
        if (ended)
            return EndOfData(m, false);
    }
    return Deliver(m, b);
}

void ReleaseOf(s_APE_IxAND* a, s_APE_Return* spec) { Release(a, spec, ApsEnvCB(spec)); }

}  // namespace

void APS_ApeOper_IdxOR(s_APE_Operator* oper, s_APE_Return* spec)
{
    ApsRunOper<s_APE_IxOR>(
        oper, spec, "APS_ApeOper_IdxOR",
        [](ApsCall* c, s_APE_IxOR* a, s_APE_Return* sp) { return AndOrCall(c, a, sp, true, nullptr); }, ReleaseOf);
}

void APS_ApeOper_IdxAND(s_APE_Operator* oper, s_APE_Return* spec)
{
    ApsRunOper<s_APE_IxAND>(
        oper, spec, "APS_ApeOper_IdxAND",
        [](ApsCall* c, s_APE_IxAND* a, s_APE_Return* sp) { return AndOrCall(c, a, sp, false, nullptr); }, ReleaseOf);
}

void ApsAndOrBatch(s_APE_Operator* oper, s_APE_Return* spec, ApsRrnBatch* b)
{
    bool isOr = oper->pExec == APS_ApeOper_IdxOR;
    ApsRunOper<s_APE_IxAND>(
        oper, spec, isOr ? "APS_ApeOper_IdxOR" : "APS_ApeOper_IdxAND",
        [b, isOr](ApsCall* c, s_APE_IxAND* a, s_APE_Return* sp) { return AndOrCall(c, a, sp, isOr, b); }, ReleaseOf);
}

void ApsMapCacheFree(s_APS_ConnBlk* conn)
{
    for (int i = 0; i < APS_MAP_CACHE; ++i)
        if (uint8_t* map = CacheSlot(conn, i).exchange(nullptr))
            FreeMap(map);
}
