// apscixmc - the index descriptor cache: one header per index file, shared by
// every connection of an environment, with the file's tables and indexes as
// the plan generator and the index operators read them.
#include "apsint.h"

#include <cstring>

namespace {

constexpr int kBlockHead = 4;        // block type, spare and count
// Also the width of the block number that leads an index-set pair, which is why pair lengths are
// computed with it too.
constexpr int kRidLen = 4;
constexpr int kMaxIdxLevels = 64;

// The search stops at the field's width, so a damaged name is not read past its end. A field of n
// bytes can hold at most n - 1 characters.
bool Terminated(const char* field, size_t width)
{
    return std::memchr(field, '\0', width) != nullptr;
}

// The caller must have checked NumKeyCol first, because it bounds the walk through KeyColDef. With
// a MaxKeyTextLen of 20, a column at offset 16 may be 4 bytes long (16 + 4 = 20) but not 5.
bool KeyColsValid(const s_APS_IXDesc* d)
{
    for (int k = 0; k < d->NumKeyCol; ++k) {
        const s_KeyCols& kc = d->KeyColDef[k];
        if (kc.KeyLen == 0 || kc.KeyOffset + kc.KeyLen > d->MaxKeyTextLen)
            return false;
    }
    return true;
}

// The block numbers the scans walk: a sequence set that ends at or after
// its first block, and an index set of at least one level unless the index
// is its sequence set only.
bool BlocksValid(const s_APS_IXDesc* d)
{
    if (d->RBN_LastSeqBlk < d->RBN_1stSeqBlk)
        return false;
    return d->SeqOnly || d->CntIdxLvl >= 1;
}

}  // namespace

// What the generator and the operators rely on: counts within the records'
// room, entries that fit a block and a key image, names that end, and no
// negative statistics.
bool ApsIxDescValid(const s_APS_IXDesc* d)
{
    // Comes first because KeyColsValid, at the end, indexes the column array by this count.
    if (d->NumKeyCol < 1 || d->NumKeyCol > APS_MAX_KEYCOLS)
        return false;
    if (d->MaxKeyTextLen < 1 || d->MaxKeyTextLen > APS_KEY_IMAGE)
        return false;
    // The upper limit is 4096 - 4 = 4092, so at least one entry fits a block and the later
    // narrowing to 16 bits loses nothing.
    if (d->MaxKeyRecLen < kRidLen || d->MaxKeyRecLen > APS_BLOCK_SIZE - kBlockHead)
        return false;
    // The RID must lie wholly inside the entry: for entries of 24 bytes an offset of 20 is the
    // last one accepted.
    if (d->MaxKeyTextLen > d->MaxKeyRecLen || d->RidOffset + kRidLen > d->MaxKeyRecLen)
        return false;
    // The limit on the key text already keeps a pair to 512 + 4 = 516 bytes; this test starts to
    // matter if the key image or block size changes.
    if (d->MaxKeyTextLen + kRidLen > APS_BLOCK_SIZE - kBlockHead)
        return false;
    if (!Terminated(d->IndexName, sizeof d->IndexName) || !Terminated(d->TblDBAName, sizeof d->TblDBAName) ||
        !Terminated(d->TblCIDName, sizeof d->TblCIDName) || !Terminated(d->TblName, sizeof d->TblName))
        return false;
    // Zero passes, so an empty table or index is a valid descriptor.
    const int32_t counts[] = {d->CntTblRid,          d->CntTblBlks,         d->PctTblBlks,
                              d->CntKeyVal,          d->CntIdxBlk,          d->CntSeqBlk,
                              d->CntDupBlk,          d->CntDupRids,         d->CntDistinctKey_1_1,
                              d->CntDistinctKey_1_2, d->CntDistinctKey_1_3, d->CntDistinctKey_1_4};
    for (int32_t n : counts)
        if (n < 0)
            return false;
    if (d->CntIdxLvl < 0 || d->CntIdxLvl > kMaxIdxLevels)
        return false;
    return BlocksValid(d) && KeyColsValid(d);
}

namespace {

// The header and its descriptor chain; the chain may not be longer than the
// header says (a longer one is damaged or circular).
bool FileValid(const s_APS_IXFileHdr* f)
{
    if (!Terminated(f->IXFileName, sizeof f->IXFileName))
        return false;
    // Counting before looking at the descriptor bounds the walk: with a stated count of 2, a
    // circular chain is refused at its third step. A chain shorter than stated passes, and so does
    // an empty one.
    int n = 0;
    for (const s_APS_IXDesc* d = f->pIX1st_Desc; d; d = d->pIXNext_Desc) {
        if (++n > f->Cnt_IX_Desc || !ApsIxDescValid(d))
            return false;
    }
    return true;
}

// The builders rely on blocks arriving zero-filled: they count up CntTbl and CntIdx and read
// p1stTbl and p1stIdx without setting them first. Nothing in this module gives a block back, so
// records stay in the environment's heap even after a failed build.
int16_t CacheAlloc(s_APS_EnvrBlk* env, uint32_t size, void** out)
{
    return memgfloc()->MemHeapAllocEntryLong(env->Head.hProdHeap, size, out);
}

// Tables are matched by TblId alone. The first descriptor that names a table supplies its names
// and statistics; those in later descriptors for the same id are ignored.
int16_t FindOrAddTable(s_APS_EnvrBlk* env, s_APS_IxmHdr* hdr, const s_APS_IXDesc* d, s_APS_IxmTbl** out)
{
    for (s_APS_IxmTbl* t = hdr->p1stTbl; t; t = t->pNext) {
        if (t->TblId == d->TblId) {
            *out = t;
            return KQT_SUCCESS;
        }
    }
    void* blk = nullptr;
    if (int16_t rc = CacheAlloc(env, sizeof(s_APS_IxmTbl), &blk))
        return rc;
    auto* t = static_cast<s_APS_IxmTbl*>(blk);
    std::memcpy(t->DBAName, d->TblDBAName, sizeof t->DBAName);
    std::memcpy(t->CIDName, d->TblCIDName, sizeof t->CIDName);
    std::memcpy(t->TBLName, d->TblName, sizeof t->TBLName);
    // These point into the record itself, so a table record must not be moved or copied byte by
    // byte.
    t->pTblDBA = t->DBAName;
    t->pTblCID = t->CIDName;
    t->pTblName = t->TBLName;
    t->TblId = d->TblId;
    t->CntRid = d->CntTblRid;
    t->CntBlk = d->CntTblBlks;
    t->PctBlk = d->PctTblBlks;
    t->DBMSType = d->DBMSType;
    t->BinPad = d->BinPadChar;
    t->CaseComp = d->CaseInsensitive;
    t->pNext = hdr->p1stTbl;
    hdr->p1stTbl = t;
    ++hdr->CntTbl;
    *out = t;
    return KQT_SUCCESS;
}

// The flag decides which member of the source and target unions is used; a reader of u_Attrs has
// to make the same choice, since the record does not store it.
void CopyKeyCol(const s_KeyCols& src, s_IdxKeyCol* k, bool clientServer)
{
    k->ColNum = src.ColNum;
    k->Nullable = src.Nullable;
    k->Descend = src.Descend;
    k->VarLen = src.VarLen;
    // Offset and length fit 16 bits because KeyColsValid has held their sum to the key text
    // length, at most 512.
    k->KeyOffset = static_cast<int16_t>(src.KeyOffset);
    k->KeyLen = static_cast<int16_t>(src.KeyLen);
    k->LLOffset = static_cast<int16_t>(src.TrueLLOffset);
    if (clientServer) {
        const s_ClientServerColAttrs& a = src.ColAttrs.ClientServer;
        k->Len = a.Len;
        k->u_Attrs.VYM.DataType = a.DataType;
        k->u_Attrs.VYM.Class = a.Class;
        k->u_Attrs.VYM.IntType = a.DBMSIntType;
        k->u_Attrs.VYM.Scale = a.Scale;
        k->u_Attrs.VYM.Prec = a.Precision;
        k->u_Attrs.VYM.Signed = a.Signed;
    } else {
        const s_S390ColAttrs& a = src.ColAttrs.S390;
        k->Len = a.Len;
        k->u_Attrs.MVS.Type = a.Type;
        k->u_Attrs.MVS.Prec = a.Precision;
        k->u_Attrs.MVS.Scale = a.Scale;
    }
}

// Expects a descriptor that passed ApsIxDescValid: the narrowing casts and the divisions below
// depend on its limits.
void FillIndex(s_APS_IxmIdx* x, const s_APS_IXDesc* d, bool byteXChg, bool clientServer)
{
    x->IdxType = d->IndexType;
    x->TblType = d->TblType;
    x->Query = d->OKForQuery;
    x->UnqIdx = d->UnqIdx;
    x->SeqOnly = d->SeqOnly;
    x->ByteXChg = byteXChg;
    x->NumKeyCol = static_cast<int16_t>(d->NumKeyCol);
    x->KeyTxtLen = static_cast<int16_t>(d->MaxKeyTextLen);
    x->KeyRecLen = static_cast<int16_t>(d->MaxKeyRecLen);
    x->RidOffset = static_cast<int16_t>(d->RidOffset);
    // An index-set pair is a block number and the key text; a block holds a
    // 4-byte head and whole entries.
    x->IdxRecLen = static_cast<int16_t>(x->KeyTxtLen + kRidLen);
    // Whole entries only, so the division rounds down. A key text of 20 bytes gives pairs of 24
    // and 4092 / 24 = 170 per block; entries of 28 bytes give 4092 / 28 = 146.
    x->EntIdxBlk = static_cast<int16_t>((APS_BLOCK_SIZE - kBlockHead) / x->IdxRecLen);
    x->EntSeqSet = static_cast<int16_t>((APS_BLOCK_SIZE - kBlockHead) / x->KeyRecLen);
    x->ClsPct = d->ClusterFactor;
    x->RBNISRoot = d->RBN_1stIXSet;
    x->RBNSSRoot = d->RBN_1stSeqBlk;
    x->RBNSSEnd = d->RBN_LastSeqBlk;
    x->RBNDRRoot = d->RBN_DupRid;
    x->RelId = d->RelId;
    x->RBNPairIx = d->RBN_RelatedIXDesc;
    x->CntKeyVal = d->CntKeyVal;
    x->CntIdxLvl = d->CntIdxLvl;
    x->CntIdxBlk = d->CntIdxBlk;
    x->CntSeqBlk = d->CntSeqBlk;
    x->CntDupBlk = d->CntDupBlk;
    x->CntDupRid = d->CntDupRids;
    x->DKey_1_1 = d->CntDistinctKey_1_1;
    x->DKey_1_2 = d->CntDistinctKey_1_2;
    x->DKey_1_3 = d->CntDistinctKey_1_3;
    x->DKey_1_4 = d->CntDistinctKey_1_4;
    std::memcpy(x->Name, d->IndexName, sizeof x->Name);
    // Column records beyond NumKeyCol are left as allocated, so readers must stop at that count.
    for (int k = 0; k < d->NumKeyCol; ++k)
        CopyKeyCol(d->KeyColDef[k], &x->KeyColDef[k], clientServer);
}

int16_t AddIndex(s_APS_EnvrBlk* env, s_APS_IxmHdr* hdr, const s_APS_IXFileHdr* f, const s_APS_IXDesc* d)
{
    s_APS_IxmTbl* t = nullptr;
    if (int16_t rc = FindOrAddTable(env, hdr, d, &t))
        return rc;
    void* blk = nullptr;
    if (int16_t rc = CacheAlloc(env, sizeof(s_APS_IxmIdx), &blk))
        return rc;
    auto* x = static_cast<s_APS_IxmIdx*>(blk);
    const s_APSEnvCB* cb = env->Head.pEnvCB;
    // The file's byte order is compared with that of the caller's environment record, so equal
    // orders need no exchange whichever they are.
    FillIndex(x, d, f->IsBigEndian != cb->BigEndian, cb->OpSys == 'M');
    // Indexes go in at the front while the number counts upwards: three descriptors of one table
    // get 1, 2 and 3, and the chain then reads 3, 2, 1. Code that wants file order must go by
    // IdxNum.
    x->pNext = t->p1stIdx;
    t->p1stIdx = x;
    x->IdxNum = static_cast<int16_t>(++t->CntIdx);
    ++hdr->CntIdx;
    return KQT_SUCCESS;
}

// The result is handed over after the last descriptor has been added, so a failure midway does not
// expose a half-filled header.
int16_t BuildHeader(s_APS_EnvrBlk* env, const s_APS_IXFileHdr* f, s_APS_IxmHdr** out)
{
    void* blk = nullptr;
    if (int16_t rc = CacheAlloc(env, sizeof(s_APS_IxmHdr), &blk))
        return rc;
    auto* hdr = static_cast<s_APS_IxmHdr*>(blk);
    hdr->IX_CodePage = f->IX_CodePage;
    hdr->XF_CodePage = f->XF_CodePage;
    hdr->IsBigEndian = f->IsBigEndian;
    hdr->IsEBCDIC = f->IsEBCDIC;
    hdr->BuildTime = f->IX_BuildTime;
    std::memcpy(hdr->FileName, f->IXFileName, sizeof hdr->FileName);
    for (const s_APS_IXDesc* d = f->pIX1st_Desc; d; d = d->pIXNext_Desc) {
        if (int16_t rc = AddIndex(env, hdr, f, d))
            return rc;
    }
    *out = hdr;
    return KQT_SUCCESS;
}

}  // namespace

// UseCnt is left alone on both paths; counting the new user is up to the caller, and ApsIxmRelease
// counts it down.
int16_t ApsIxmBind(s_APS_EnvrBlk* env, const s_APS_IXFileHdr* file, s_APS_IxmHdr** out)
{
    // Build time and name must both match, so a file rebuilt under the same name gets a new header
    // while connections on the old one keep theirs.
    for (s_APS_IxmHdr* h = env->pIxSet; h; h = h->pNext) {
        if (h->BuildTime == file->IX_BuildTime &&
            std::strncmp(h->FileName, file->IXFileName, sizeof h->FileName) == 0) {
            *out = h;
            return KQT_SUCCESS;
        }
    }
    // Done on a cache miss, before anything is allocated; the builders make no checks of their
    // own.
    if (!FileValid(file))
        return APSERR_EXEC_OPERFAIL;
    s_APS_IxmHdr* hdr = nullptr;
    if (int16_t rc = BuildHeader(env, file, &hdr))
        return rc;
    // The header joins the chain at the front once it is complete. Its own pPrev stays null, which
    // ApsIxmRelease reads as having no predecessor.
    hdr->pNext = env->pIxSet;
    if (env->pIxSet)
        env->pIxSet->pPrev = hdr;
    env->pIxSet = hdr;
    ++env->CntIx;
    *out = hdr;
    return KQT_SUCCESS;
}

void ApsIxmRelease(s_APS_EnvrBlk* env, s_APS_IxmHdr* hdr)
{
    // With two users the first release takes the count from 2 to 1 and stops here; the second
    // brings it to 0 and unlinks the header.
    if (--hdr->UseCnt >= 1)
        return;
    hdr->UseCnt = 0;
    // Without a predecessor the header is either the head, which then moves on, or no longer in
    // the chain, in which case the head must stay as it is.
    if (hdr->pPrev)
        hdr->pPrev->pNext = hdr->pNext;
    else if (env->pIxSet == hdr)
        env->pIxSet = hdr->pNext;
    if (hdr->pNext)
        hdr->pNext->pPrev = hdr->pPrev;
    // Cleared links let a repeated release pass without disturbing the headers still in the chain.
    // The header's memory is not given back here.
    hdr->pNext = hdr->pPrev = nullptr;
}
