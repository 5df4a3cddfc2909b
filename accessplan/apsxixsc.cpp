// apsxixsc - the index scan operator: descends the index set from the shared
// root block to a sequence-set block for a start key, reads the sequence set
// forward to a stop key, applies its compare blocks to each entry, follows
// duplicate-RID lists and serves an IN list as one key range per value.
// Everything read from the index file is checked before use: a damaged block
// ends the scan with the operator failure, never reads outside a buffer.
#include "apsint.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kFunc = "APS_ApeOper_IdxScan";
constexpr uint32_t kBuffersUnique = 2 * APS_BLOCK_SIZE;   // index-set and sequence-set blocks
constexpr uint32_t kBuffersDup = 3 * APS_BLOCK_SIZE;      // and the duplicate-RID block
constexpr int16_t kSubpool = 151;

enum : int16_t {
    ST_POSITION = 0,
    ST_SEQUENCE = 10,
    ST_DUPLICATE = 20,
};

// One call of the scan.
struct Scan {
    ApsCall* c;
    s_APE_IxScan* s;
    s_APE_Return* spec;
    const s_APSEnvCB* cb;
    s_APS_IxmIdx* idx;
    void* hIX;
    ApsIxGeom g;
    int32_t rows;   // the table's rows; an RRN at or above it is damage (0: not known)
};

enum : uint8_t {
    BLK_INDEX_SET = 1,
    BLK_SEQUENCE = 2,
    BLK_DUPLICATE = 3,
};

// A damaged index block: traced with its number, and 21750.
int16_t Damaged(const Scan& x, uint32_t rbn, const char* what)
{
    KqtTrc(&x.c->Frame, x.c->Site, "EXCP", __LINE__, "Damaged index block RBN=%u of index %s: %s",
           static_cast<unsigned>(rbn), x.idx->Name, what);
    return APSERR_EXEC_OPERFAIL;
}

bool RrnOk(const Scan& x, int32_t rrn) { return rrn >= 0 && (x.rows <= 0 || rrn < x.rows); }

// The row count of the table that holds the index.
int32_t TableRows(const s_APS_IxmHdr* hdr, const s_APS_IxmIdx* idx)
{
    for (const s_APS_IxmTbl* t = hdr->p1stTbl; t; t = t->pNext)
        for (const s_APS_IxmIdx* i = t->p1stIdx; i; i = i->pNext)
            if (i == idx)
                return t->CntRid;
    return 0;
}

uint32_t BufferSize(const s_APE_IxScan* s) { return s->pIdxObj->UnqIdx ? kBuffersUnique : kBuffersDup; }

int16_t ReadBlock(Scan& x, uint32_t rbn, uint8_t* buf)
{
    int16_t rc = x.cb->pIXMGetBlk(x.hIX, rbn, buf);
    ++x.spec->ActIdxIO;
    return rc;
}

// ---- buffers, the root block and the sort lock -----------------------------------

// Gives back the work buffers and the sort lock; the scan can open again.
void Release(s_APE_IxScan* s, s_APE_Return* spec)
{
    if (s->IdxBlk1)
        memgfloc()->MemFree(s->IdxBlk1, BufferSize(s), kSubpool);
    s->IdxBlk1 = s->SeqBlk1 = s->DupBlk1 = nullptr;
    s->Restart_SeqBlk = s->Restart_SeqEnt = s->Restart_DupBlk = nullptr;
    s->IdxBlkId1 = s->SeqBlkId1 = s->DupBlkId1 = APS_RID_EMPTY;
    if (s->LockHeld) {
        s->LockHeld = 0;
        const s_APSEnvCB* cb = ApsEnvCB(spec);
        if (cb->pEnvRelLock)
            cb->pEnvRelLock(spec->pStmt->Head.pEnv->hSortLock);
    }
    s->Open = 0;
}

int16_t Fail(Scan& x, int16_t rc)
{
    ApsRecord(x.s, rc);
    Release(x.s, x.spec);
    return rc;
}

// Reads the root into storage of the environment that every scan of the
// index shares; it is published only once read and checked.
int16_t LoadRoot(Scan& x)
{
    void* blk = nullptr;
    s_APS_EnvrBlk* env = x.spec->pStmt->Head.pEnv;
    if (int16_t rc = memgfloc()->MemHeapAllocEntryLong(env->Head.hProdHeap, APS_BLOCK_SIZE, &blk))
        return rc;
    auto* root = static_cast<uint8_t*>(blk);
    ++x.s->IdxBlkRead;
    if (int16_t rc = ReadBlock(x, x.idx->RBNISRoot, root))
        return rc;
    if (root[0] != BLK_INDEX_SET || !ApsIdxBlkOk(root, x.g))
        return Damaged(x, x.idx->RBNISRoot, "not an index-set block, or its count is out of range");
    x.idx->pIdxRoot = root;
    return KQT_SUCCESS;
}

int16_t RootUnderLock(Scan& x)
{
    bool shared = x.cb->MThread;
    APS_HLOCK lock = x.spec->pStmt->Head.pEnv->hSortLock;
    if (shared) {
        if (!x.cb->pEnvAcqLock || !x.cb->pEnvRelLock)
            return APSERR_EXEC_OPERFAIL;
        if (int16_t rc = x.cb->pEnvAcqLock(lock, 0, 0))
            return rc;
        x.s->LockHeld = 1;
    }
    int16_t rc = x.idx->pIdxRoot ? KQT_SUCCESS : LoadRoot(x);
    if (shared) {
        x.s->LockHeld = 0;
        int16_t rel = x.cb->pEnvRelLock(lock);
        if (rc == KQT_SUCCESS)
            rc = rel;
    }
    return rc;
}

int16_t OpenScan(Scan& x)
{
    if (!x.idx->SeqOnly) {
        if (int16_t rc = RootUnderLock(x))
            return Fail(x, rc);
    }
    s_APE_IxScan* s = x.s;
    auto* base = static_cast<uint8_t*>(memgfloc()->MemAlloc(BufferSize(s), kSubpool));
    if (!base)
        return Fail(x, APSERR_EXEC_OPERFAIL);
    s->IdxBlk1 = base;
    s->SeqBlk1 = base + APS_BLOCK_SIZE;
    s->DupBlk1 = s->pIdxObj->UnqIdx ? nullptr : base + 2 * APS_BLOCK_SIZE;
    s->IdxBlkId1 = s->SeqBlkId1 = s->DupBlkId1 = APS_RID_EMPTY;
    s->LastState = ST_POSITION;
    s->Open = 1;
    return KQT_SUCCESS;
}

// A block into one of the scan's buffers unless it is there already; the
// buffer holds no block while it is being read.
int16_t LoadInto(Scan& x, uint32_t rbn, uint8_t* buf, int32_t* heldId, int32_t* reads)
{
    if (*heldId == static_cast<int32_t>(rbn) && *heldId != APS_RID_EMPTY)
        return KQT_SUCCESS;
    *heldId = APS_RID_EMPTY;
    ++*reads;
    if (int16_t rc = ReadBlock(x, rbn, buf))
        return rc;
    *heldId = static_cast<int32_t>(rbn);
    return KQT_SUCCESS;
}

// ---- compare blocks ---------------------------------------------------------------------

const uint8_t* Area(const s_APE_CmpBlk* c) { return c->pValArea ? c->pValArea : c->pVal; }

bool Nullable(const s_APS_IxmIdx* idx, const s_APE_CmpBlk* c)
{
    return c->SeqNo >= 0 && c->SeqNo < idx->NumKeyCol && idx->KeyColDef[c->SeqNo].Nullable;
}

bool InList(const uint8_t* key, const s_APE_CmpBlk* c)
{
    const uint8_t* v = Area(c);
    for (int i = 0; i < c->MaxVal; ++i, v += c->KeyLen)
        if (std::memcmp(key, v, c->KeyLen) == 0)
            return true;
    return false;
}

// Between the two bounds; `in` says how an equal bound counts.
bool Between(const uint8_t* key, const s_APE_CmpBlk* c)
{
    int lo = std::memcmp(key, Area(c), c->KeyLen);
    int hi = std::memcmp(key, Area(c) + c->KeyLen, c->KeyLen);
    return (c->BegExc ? lo > 0 : lo >= 0) && (c->EndExc ? hi < 0 : hi <= 0);
}

bool NotBetween(const uint8_t* key, const s_APE_CmpBlk* c)
{
    int lo = std::memcmp(key, Area(c), c->KeyLen);
    int hi = std::memcmp(key, Area(c) + c->KeyLen, c->KeyLen);
    return (c->BegExc ? lo < 0 : lo <= 0) || (c->EndExc ? hi > 0 : hi >= 0);
}

bool Like(const uint8_t* key, const s_APE_CmpBlk* c, const s_APS_IxmIdx* idx)
{
    int skip = 0;
    if (Nullable(idx, c)) {
        if (key[0] == 0xFF)
            return false;
        skip = 1;
    }
    const uint8_t* pat = c->pVal + (c->Nulls ? 1 : 0);
    return ApsLikeMatch(key + skip, c->KeyLen - skip, pat, c->ValLen, c->LikeEsc);
}

// IS NULL tests the null indicator, which only a nullable key column has.
bool IsNull(const uint8_t* key, const s_APE_CmpBlk* c, const s_APS_IxmIdx* idx)
{
    return Nullable(idx, c) && key[0] == 0xFF;
}

bool ByteCompare(const uint8_t* key, const s_APE_CmpBlk* c)
{
    int r = std::memcmp(key, c->pVal, c->KeyLen);
    switch (c->RelOp) {
    case APS_OP_EQ:
        return r == 0;
    case APS_OP_GE:
        return r >= 0;
    case APS_OP_GT:
        return r > 0;
    case APS_OP_LE:
        return r <= 0;
    case APS_OP_LT:
        return r < 0;
    case APS_OP_NE:
        return r != 0;
    default:
        return false;
    }
}

bool Compare(const s_APE_CmpBlk* c, const uint8_t* entry, const s_APS_IxmIdx* idx)
{
    const uint8_t* key = entry + c->KeyOffset;
    // A null satisfies IS NULL alone, though the index keeps it above every value.
    if (IsNull(key, c, idx))
        return c->RelOp == APS_OP_ISNULL;
    if (c->MemCmp)
        return ByteCompare(key, c);
    switch (c->RelOp) {
    case APS_OP_IN:
        return c->KeyIn ? std::memcmp(key, c->pVal, c->KeyLen) == 0 : InList(key, c);
    case APS_OP_BETWEEN:
        return Between(key, c);
    case APS_OP_NOTIN:
        return !InList(key, c);
    case APS_OP_NOTBETWEEN:
        return NotBetween(key, c);
    case APS_OP_ISNULL:
        return IsNull(key, c, idx);
    case APS_OP_NOTNULL:
        return !IsNull(key, c, idx);
    case APS_OP_LIKE:
        return Like(key, c, idx);
    case APS_OP_NOTLIKE:
        return !Like(key, c, idx);
    default:
        return false;
    }
}

bool Accept(Scan& x, const uint8_t* entry)
{
    s_APE_IxScan* s = x.s;
    for (int i = 0; i < s->CntIKeys && i < APS_MAX_KEYCOLS; ++i) {
        const s_APE_CmpBlk* c = s->pIKeys[i];
        if (!c)
            continue;
        ++s->SargKApply;
        if (!Compare(c, entry, x.idx))
            return false;
    }
    if (s->CntISarg <= 0)
        return true;
    for (int k = 0; k < APS_MAX_KEYCOLS; ++k) {
        for (const s_APE_CmpBlk* c = s->pISarg[k]; c; c = c->pNext) {
            ++s->SargIApply;
            if (!Compare(c, entry, x.idx))
                return false;
        }
    }
    return true;
}

// ---- key ranges ---------------------------------------------------------------------------

// The lowest and highest value of an IN list that does not drive the ranges:
// every qualifying key lies between them, so the range is exact enough for
// the columns after it as well.
void InBounds(const s_APE_CmpBlk* c, const uint8_t** lo, const uint8_t** hi)
{
    const uint8_t* v = Area(c);
    *lo = *hi = v;
    for (int i = 1; i < c->MaxVal; ++i) {
        v += c->KeyLen;
        if (std::memcmp(v, *lo, c->KeyLen) < 0)
            *lo = v;
        if (std::memcmp(v, *hi, c->KeyLen) > 0)
            *hi = v;
    }
}

// The start and stop key of the current range. The first IN list drives the
// ranges, one per value, and then compares only its current value, so that
// no entry is delivered for two of its values.
void BuildKeys(s_APE_IxScan* s)
{
    std::memset(s->StrtKey, 0, sizeof s->StrtKey);
    std::memset(s->StopKey, 0xFF, sizeof s->StopKey);
    for (int i = 0; i < s->CntIKeys && i < APS_MAX_KEYCOLS; ++i) {
        s_APE_CmpBlk* c = s->pIKeys[i];
        if (!c)
            continue;
        if (c->RelOp == APS_OP_IN && !s->HaveIn) {
            s->KeyINSeq = static_cast<int16_t>(i);
            s->HaveIn = 1;
            c->KeyIn = 1;
        }
        const uint8_t* lo = c->pVal;
        const uint8_t* hi = c->pVal;
        if (c->RelOp == APS_OP_BETWEEN)
            hi = Area(c) + c->KeyLen;
        else if (c->RelOp == APS_OP_IN && !c->KeyIn)
            InBounds(c, &lo, &hi);
        if (!s->BegIdx && c->RelOp < APS_OP_LE)
            std::memcpy(s->StrtKey + c->KeyOffset, lo, c->KeyLen);
        if (!s->EndIdx && c->RelOp != APS_OP_GE && c->RelOp != APS_OP_GT)
            std::memcpy(s->StopKey + c->KeyOffset, hi, c->KeyLen);
        else if (!s->EndIdx && Nullable(s->pIdxObj, c))
            s->StopKey[c->KeyOffset] = 0;   // stop below the nulls, which sort last
    }
}

// The next value of the driving IN list; a value met before is passed over.
bool NextInValue(s_APE_IxScan* s)
{
    s_APE_CmpBlk* c = s->pIKeys[s->KeyINSeq];
    for (;;) {
        ++c->CurSVal;
        c->pVal += c->KeyLen;
        if (c->CurSVal >= c->MaxVal)
            return false;
        bool seen = false;
        const uint8_t* v = Area(c);
        for (int i = 0; i < c->CurSVal && !seen; ++i, v += c->KeyLen)
            seen = std::memcmp(v, c->pVal, c->KeyLen) == 0;
        if (!seen)
            return true;
    }
}

// The entry position: block, next entry and its number.
void SetPosition(s_APE_IxScan* s, int sub, const ApsIxGeom& g)
{
    s->Restart_SeqBlk = s->SeqBlk1;
    s->Restart_SeqSub = sub;
    s->Restart_SeqEnt = const_cast<uint8_t*>(ApsEntry(s->SeqBlk1, sub, g));
}

int16_t LoadSeq(Scan& x, uint32_t rbn)
{
    s_APE_IxScan* s = x.s;
    if (rbn < x.idx->RBNSSRoot || rbn > x.idx->RBNSSEnd)
        return APSERR_EXEC_OPERFAIL;
    if (int16_t rc = LoadInto(x, rbn, s->SeqBlk1, &s->SeqBlkId1, &s->SeqBlkRead))
        return rc;
    if (s->SeqBlk1[0] != BLK_SEQUENCE || !ApsSeqBlkOk(s->SeqBlk1, x.g)) {
        s->SeqBlkId1 = APS_RID_EMPTY;
        return Damaged(x, rbn, "not a sequence block, or its count is beyond the block");
    }
    for (int i = 1; i < ApsBlkCount(s->SeqBlk1); ++i) {
        if (std::memcmp(ApsEntry(s->SeqBlk1, i - 1, x.g), ApsEntry(s->SeqBlk1, i, x.g), x.g.KeyTxtLen) >= 0) {
            s->SeqBlkId1 = APS_RID_EMPTY;
            return Damaged(x, rbn, "keys out of order");
        }
    }
    s->Restart_SeqRBN = static_cast<int32_t>(rbn);
    ++s->SeqBlkScan;
    return KQT_SUCCESS;
}

// Down the index set to the sequence block of the start key; `empty` when
// every key of the index is below it.
// `high` and `low` bound the keys of the block reached: the highest key
// under it, and the key of the pair before it on the way down (`*hasLow`).
int16_t Descend(Scan& x, uint32_t* seqRbn, uint8_t* high, uint8_t* low, bool* hasLow, bool* empty)
{
    s_APE_IxScan* s = x.s;
    const uint8_t* blk = x.idx->pIdxRoot;
    for (int level = 1;; ++level) {
        ++s->IdxBlkScan;
        int i = ApsPairSearch(blk, x.g, s->StrtKey, &s->IdxEntScan);
        if (i >= ApsBlkCount(blk)) {
            *empty = true;
            return KQT_SUCCESS;
        }
        uint32_t child = ApsPairRBN(blk, i, x.g);
        if (i > 0) {
            std::memcpy(low, blk + APS_BLK_HEAD + static_cast<size_t>(i - 1) * x.g.PairLen + 4, x.g.KeyTxtLen);
            *hasLow = true;
        }
        if (level >= x.idx->CntIdxLvl) {
            *seqRbn = child;
            // the highest key under the child
            std::memcpy(high, blk + APS_BLK_HEAD + static_cast<size_t>(i) * x.g.PairLen + 4, x.g.KeyTxtLen);
            return KQT_SUCCESS;
        }
        if (int16_t rc = LoadInto(x, child, s->IdxBlk1, &s->IdxBlkId1, &s->IdxBlkRead))
            return rc;
        if (s->IdxBlk1[0] != BLK_INDEX_SET || !ApsIdxBlkOk(s->IdxBlk1, x.g)) {
            s->IdxBlkId1 = APS_RID_EMPTY;
            return Damaged(x, child, "not an index-set block, or its count is out of range");
        }
        blk = s->IdxBlk1;
    }
}

// The sequence block in hand covers the start key: its first entry is not
// above it and its last entry not below it.
bool HeldBlockCovers(const Scan& x)
{
    const s_APE_IxScan* s = x.s;
    if (s->BegIdx || s->SeqBlkId1 == APS_RID_EMPTY)
        return false;
    int n = ApsBlkCount(s->SeqBlk1);
    if (n == 0)
        return false;
    return std::memcmp(ApsEntry(s->SeqBlk1, 0, x.g), s->StrtKey, x.g.KeyTxtLen) <= 0 &&
           std::memcmp(ApsEntry(s->SeqBlk1, n - 1, x.g), s->StrtKey, x.g.KeyTxtLen) >= 0;
}

// Positions at the first entry of the new range; `empty` when it has none.
int16_t Position(Scan& x, bool* empty)
{
    s_APE_IxScan* s = x.s;
    *empty = false;
    BuildKeys(s);
    uint32_t rbn = x.idx->RBNSSRoot;
    uint8_t high[APS_BLOCK_SIZE], low[APS_BLOCK_SIZE];
    bool descended = false, hasLow = false;
    if (HeldBlockCovers(x)) {
        rbn = static_cast<uint32_t>(s->SeqBlkId1);
    } else if (!s->BegIdx && !x.idx->SeqOnly) {
        if (int16_t rc = Descend(x, &rbn, high, low, &hasLow, empty))
            return rc;
        if (*empty)
            return KQT_SUCCESS;
        descended = true;
    }
    for (;;) {
        if (int16_t rc = LoadSeq(x, rbn))
            return rc;
        int held = ApsBlkCount(s->SeqBlk1);
        if (descended && held > 0 &&
            (std::memcmp(ApsEntry(s->SeqBlk1, held - 1, x.g), high, x.g.KeyTxtLen) > 0 ||
             (hasLow && std::memcmp(ApsEntry(s->SeqBlk1, 0, x.g), low, x.g.KeyTxtLen) <= 0))) {
            s->SeqBlkId1 = APS_RID_EMPTY;
            return Damaged(x, rbn, "a key outside the index set's bounds for the block");
        }
        descended = false;
        int sub = s->BegIdx ? 0 : ApsEntrySearch(s->SeqBlk1, x.g, s->StrtKey, &s->SeqEntScan);
        if (sub < ApsBlkCount(s->SeqBlk1)) {
            SetPosition(s, sub, x.g);
            return KQT_SUCCESS;
        }
        if (rbn >= x.idx->RBNSSEnd) {
            *empty = true;
            return KQT_SUCCESS;
        }
        ++rbn;
    }
}

// ---- entries and duplicate lists -------------------------------------------------------------

int16_t NextDup(Scan& x, int32_t* rrn)
{
    s_APE_IxScan* s = x.s;
    uint32_t rbn = static_cast<uint32_t>(s->Restart_DupRBN);
    if (rbn - x.idx->RBNDRRoot >= static_cast<uint32_t>(x.idx->CntDupBlk))
        return Damaged(x, rbn, "a duplicate list runs past the duplicate area");
    if (int16_t rc = LoadInto(x, rbn, s->DupBlk1, &s->DupBlkId1, &s->DupBlkRead))
        return rc;
    s->Restart_DupBlk = s->DupBlk1;
    int n = ApsBlkCount(s->DupBlk1);
    if (s->DupBlk1[0] != BLK_DUPLICATE || !ApsDupBlkOk(s->DupBlk1) || s->Restart_DupSub >= n) {
        s->DupBlkId1 = APS_RID_EMPTY;
        return Damaged(x, rbn, "not a duplicate block, or its count is beyond the block or the list");
    }
    int32_t rid = ApsDupRid(s->DupBlk1, s->Restart_DupSub, x.g.Swap);
    ++s->DupEntProc;
    int32_t got = rid < 0 && rid != INT32_MIN ? -rid : rid;
    if (rid == INT32_MIN || !RrnOk(x, got))
        return Damaged(x, rbn, "a duplicate RRN beyond the table");
    // Within a list the RRNs ascend; the one delivered before is the previous.
    int32_t prev = -1;
    if (s->LastState == ST_DUPLICATE && s->OpId.Result && s->OpId.ResultLen >= sizeof prev)
        std::memcpy(&prev, s->OpId.Result, sizeof prev);
    if (s->LastState == ST_DUPLICATE && got <= prev)
        return Damaged(x, rbn, "a duplicate list out of order");
    if (rid < 0) {
        s->LastState = ST_SEQUENCE;
        *rrn = -rid;
        return KQT_SUCCESS;
    }
    if (++s->Restart_DupSub >= n) {
        ++s->Restart_DupRBN;
        s->Restart_DupSub = 0;
        ++s->DupBlkProc;   // the list goes on in the next block
    }
    s->LastState = ST_DUPLICATE;
    *rrn = rid;
    return KQT_SUCCESS;
}

// More of a duplicate list from the block in hand into the batch, with the
// checks and counts of NextDup but without a call each. A list's end, the
// block's end and anything amiss are left to NextDup.
void DupRun(Scan& x, ApsRrnBatch* b)
{
    s_APE_IxScan* s = x.s;
    if (s->LastState != ST_DUPLICATE || s->DupBlkId1 != s->Restart_DupRBN || b->Count == 0)
        return;
    int n = ApsBlkCount(s->DupBlk1);   // checked when NextDup read the block
    int32_t prev = b->Rrn[b->Count - 1];
    while (b->Count < b->Cap && s->Restart_DupSub < n) {
        int32_t rid = ApsDupRid(s->DupBlk1, s->Restart_DupSub, x.g.Swap);
        if (rid < 0 || !RrnOk(x, rid) || rid <= prev)
            break;
        ++s->DupEntProc;
        ++s->RetEntProc;
        b->Rrn[b->Count++] = prev = rid;
        if (++s->Restart_DupSub >= n) {
            ++s->Restart_DupRBN;
            s->Restart_DupSub = 0;
            ++s->DupBlkProc;
            break;
        }
    }
    ApsPutRRN(&s->OpId, prev);
}

// A negative RID -n: the list at position n of the duplicate area.
int16_t StartDup(Scan& x, int32_t rid, int32_t* rrn)
{
    s_APE_IxScan* s = x.s;
    if (rid == INT32_MIN || !s->DupBlk1)
        return Damaged(x, static_cast<uint32_t>(s->Restart_SeqRBN), "a duplicate list in a unique index");
    int32_t n = -rid;
    s->Restart_DupRBN = static_cast<int32_t>(x.idx->RBNDRRoot + static_cast<uint32_t>(n / APS_DUP_SLOTS));
    s->Restart_DupSub = n % APS_DUP_SLOTS;
    ++s->DupBlkProc;
    return NextDup(x, rrn);
}

// Walks the sequence set from the position in hand to the next qualifying
// entry; the entry where positioning stopped is judged by its compare
// blocks only, every later one also by the stop key. `ended` at the end of
// the range.
int16_t Walk(Scan& x, bool testFirst, int32_t* rrn, bool* ended)
{
    s_APE_IxScan* s = x.s;
    bool test = testFirst;
    *ended = false;
    for (;;) {
        int sub = s->Restart_SeqSub;
        if (sub >= ApsBlkCount(s->SeqBlk1)) {
            if (static_cast<uint32_t>(s->Restart_SeqRBN) >= x.idx->RBNSSEnd) {
                *ended = true;
                return KQT_SUCCESS;
            }
            // The next block's keys go on above this one's.
            uint8_t last[APS_BLOCK_SIZE];
            int held = ApsBlkCount(s->SeqBlk1);
            if (held > 0)
                std::memcpy(last, ApsEntry(s->SeqBlk1, held - 1, x.g), x.g.KeyTxtLen);
            uint32_t next = static_cast<uint32_t>(s->Restart_SeqRBN) + 1;
            if (int16_t rc = LoadSeq(x, next))
                return rc;
            if (held > 0 && ApsBlkCount(s->SeqBlk1) > 0 &&
                std::memcmp(ApsEntry(s->SeqBlk1, 0, x.g), last, x.g.KeyTxtLen) <= 0) {
                s->SeqBlkId1 = APS_RID_EMPTY;
                return Damaged(x, next, "keys out of order with the block before");
            }
            SetPosition(s, 0, x.g);
            test = true;
            continue;
        }
        const uint8_t* entry = ApsEntry(s->SeqBlk1, sub, x.g);
        if (test && !s->EndIdx && std::memcmp(entry, s->StopKey, x.g.KeyTxtLen) > 0) {
            *ended = true;
            return KQT_SUCCESS;
        }
        test = true;
        ++s->SeqEntProc;
        SetPosition(s, sub + 1, x.g);
        if (!Accept(x, entry))
            continue;
        int32_t rid = ApsEntryRid(entry, x.g);
        if (rid == APS_RID_EMPTY)
            continue;
        s->LastState = ST_SEQUENCE;
        if (rid >= 0) {
            if (!RrnOk(x, rid))
                return Damaged(x, static_cast<uint32_t>(s->Restart_SeqRBN), "an RRN beyond the table");
            *rrn = rid;
            return KQT_SUCCESS;
        }
        return StartDup(x, rid, rrn);
    }
}

// The next RRN of the scan: 0 and the RRN, 21570 after the last range, or a
// failure code.
int16_t NextRrn(Scan& x, int32_t* rrn)
{
    s_APE_IxScan* s = x.s;
    for (;;) {
        bool ended = false;
        int16_t rc;
        if (s->LastState == ST_DUPLICATE) {
            return NextDup(x, rrn);
        } else if (s->LastState == ST_SEQUENCE) {
            rc = Walk(x, true, rrn, &ended);
        } else {
            bool empty = false;
            rc = Position(x, &empty);
            if (rc == KQT_SUCCESS && !empty) {
                s->LastState = ST_SEQUENCE;
                rc = Walk(x, false, rrn, &ended);
            }
            ended = ended || empty;
        }
        if (rc != KQT_SUCCESS || !ended)
            return rc;
        if (!s->HaveIn || !NextInValue(s))
            return APSERR_NO_DATA;
        s->LastState = ST_POSITION;
    }
}

// ---- run state, statistics and the call ----------------------------------------------------

// A new run: the first range again, IN lists from their first value.
void Restart(s_APE_IxScan* s, const s_APE_Return* spec)
{
    s->Eod = 0;
    s->Err = 0;
    s->SRCRetc = 0;
    s->SentStat = 0;
    s->OpId.RestartId = spec->RestartId;
    s->LastState = ST_POSITION;
    s->HaveIn = 0;
    for (int i = 0; i < s->CntIKeys && i < APS_MAX_KEYCOLS; ++i) {
        s_APE_CmpBlk* c = s->pIKeys[i];
        if (c && c->RelOp == APS_OP_IN) {
            c->KeyIn = 0;
            c->CurSVal = 0;
            c->pVal = const_cast<uint8_t*>(Area(c));
        }
    }
}

// One text of the statistics record at its place, cut to its room.
void PutText(char* area, int at, int room, const char* fmt, ...) __attribute__((format(printf, 4, 5)));
void PutText(char* area, int at, int room, const char* fmt, ...)
{
    char text[128];
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    if (n < 0)
        return;
    size_t len = static_cast<size_t>(n) < static_cast<size_t>(room - 1) ? static_cast<size_t>(n) : room - 1;
    std::memcpy(area + at, text, len);
}

// The statistics record: six texts at fixed places of one area, written as
// delimited text.
void TraceStatistics(ApsCall* c, const s_APE_IxScan* s, const s_APE_Return* spec)
{
    if (!KqtTrcLevelOn(&c->Frame, 11))
        return;
    const s_APS_IxmHdr* hdr = spec->pStmt->pConn->pIxBlk;
    KqtTrc(&c->Frame, c->Site, "SL11", __LINE__, "EXEC-IXSCAN Index File Name=%s", hdr ? hdr->FileName : "");
    char area[512] = {};
    auto L = [](int32_t v) { return static_cast<long>(v); };
    PutText(area, 0, 63, "EXEC-IXSCAN IndexName=%-40s", s->pIdxObj->Name);
    PutText(area, 63, 60, "IBlkRead=%-10.10ld IBlkScan=%-10.10ld IEntScan=%-10.10ld", L(s->IdxBlkRead),
            L(s->IdxBlkScan), L(s->IdxEntScan));
    PutText(area, 123, 60, "SBlkRead=%-10.10ld SBlkScan=%-10.10ld SEntScan=%-10.10ld", L(s->SeqBlkRead),
            L(s->SeqBlkScan), L(s->SeqEntScan));
    PutText(area, 183, 60, "SEntProc=%-10.10ld SargKApp=%-10.10ld SargIApp=%-10.10ld", L(s->SeqEntProc),
            L(s->SargKApply), L(s->SargIApply));
    PutText(area, 243, 60, "DBlkRead=%-10.10ld DBlkProc=%-10.10ld DEntProc=%-10.10ld", L(s->DupBlkRead),
            L(s->DupBlkProc), L(s->DupEntProc));
    PutText(area, 303, 20, "CountRid=%-10.10ld", L(s->RetEntProc));
    ENV_ThrdDesc* td = c->Frame.FcA_ThrdBlk;
    if (!td)
        return;
    td->Flags |= KQT_TDF_RECDLMTEXT;
    trcgfloc()->TrcPutVar(KQT_COMP_APS, 0, "SL11", APS_EXEC_MODULE, kFunc, __LINE__, area, 323);
    td->Flags &= ~KQT_TDF_RECDLMTEXT;
}

int16_t Terminate(ApsCall* c, s_APE_IxScan* s, s_APE_Return* spec)
{
    if (!s->SentStat)
        TraceStatistics(c, s, spec);
    s->SentStat = 1;
    Release(s, spec);
    s->Eod = 1;
    return APSERR_NO_DATA;
}

// A call of the scan: one RRN at its result, or with `b` as many as the
// batch takes (each also at its result, as one call each would leave it).
int16_t IdxScanCall(ApsCall* c, s_APE_IxScan* s, s_APE_Return* spec, ApsRrnBatch* b)
{
    if (spec->TermReq)
        return Terminate(c, s, spec);
    if (spec->Restart && s->OpId.RestartId != spec->RestartId)
        Restart(s, spec);
    if (s->Eod)
        return APSERR_NO_DATA;
    if (s->Err)
        return s->SRCRetc;
    const s_APSEnvCB* cb = ApsEnvCB(spec);
    const s_APS_IxmHdr* hdr = spec->pStmt->pConn ? spec->pStmt->pConn->pIxBlk : nullptr;
    if (!s->pIdxObj || !hdr || !cb->pIXMGetBlk)
        return ApsRecord(s, APSERR_EXEC_OPERFAIL);
    Scan x{c, s, spec, cb, s->pIdxObj, hdr->hIX, {}, TableRows(hdr, s->pIdxObj)};
    ApsGeomOf(x.idx->KeyTxtLen, x.idx->KeyRecLen, x.idx->RidOffset, x.idx->ByteXChg, &x.g);
    if (!s->Open) {
        if (int16_t rc = OpenScan(x))
            return rc;
    }
    for (;;) {
        int32_t rrn = 0;
        int16_t rc = NextRrn(x, &rrn);
        if (rc == APSERR_NO_DATA) {
            s->Eod = 1;
            return rc;
        }
        if (rc != KQT_SUCCESS)
            return Fail(x, rc);
        ++s->RetEntProc;
        ApsPutRRN(&s->OpId, rrn);
        s->OpId.Status = s->TermValid ? APS_RID_DECIDED : APS_RID_TEST;
        if (!b)
            return KQT_SUCCESS;
        b->Rrn[b->Count++] = rrn;
        DupRun(x, b);
        if (b->Count >= b->Cap)
            return KQT_SUCCESS;
    }
}

}  // namespace

void APS_ApeOper_IdxScan(s_APE_Operator* oper, s_APE_Return* spec)
{
    ApsRunOper<s_APE_IxScan>(
        oper, spec, kFunc, [](ApsCall* c, s_APE_IxScan* s, s_APE_Return* sp) { return IdxScanCall(c, s, sp, nullptr); },
        Release);
}

void ApsIdxScanBatch(s_APE_Operator* oper, s_APE_Return* spec, ApsRrnBatch* b)
{
    ApsRunOper<s_APE_IxScan>(
        oper, spec, kFunc, [b](ApsCall* c, s_APE_IxScan* s, s_APE_Return* sp) { return IdxScanCall(c, s, sp, b); },
        Release);
}
