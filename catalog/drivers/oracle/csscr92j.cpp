// csscr92j - index storage of the Oracle catalog driver: the last step of
// GIdx reads every index's storage and, for a partitioned index, its
// partitioning base, keys, partitions and sub-partitions into the cache's
// record heap; IntIDX moves them onto the cached index and binds their
// table spaces; DdlIDX and DdlUNQ copy them into the data definition
// objects of an index and of a unique key.
#include "csscr92.h"

#include <algorithm>

namespace {

// Columns of the storage lists.
enum { DdPctFree, DdInitTran, DdMaxTran, DdInitExt, DdNextExt, DdMinExt, DdMaxExt, DdPctIncr, DdLists, DdGroups,
       DdTsBlkSize, DdDegree, DdInstances, DdCompCols, DdLogFlag, DdPartFlag, DdType, DdBPool, DdRevFlag, DdTSName };
enum { PbPartCnt, PbKeyCnt, PbPctFree, PbInitTran, PbMaxTran, PbInitExt, PbNextExt, PbMinExt, PbMaxExt, PbPctIncr,
       PbLists, PbTsBlkSize, PbPartType, PbSubPartType, PbSubKeyCols, PbDefSubCnt, PbPartLoc, PbPartAlign, PbLogFlag,
       PbBPool, PbTSName };
enum { PkKeyNum, PkKeyPos };
enum { PsObjNum, PsPartNum, PsPctFree, PsInitTran, PsMaxTran, PsInitExt, PsNextExt, PsMinExt, PsMaxExt, PsPctIncr,
       PsLists, PsTsBlkSize, PsHiBndLen, PsLogFlag, PsBPool, PsComp, PsName, PsTSName, PsHiBndVal, PsSubPartCnt };
enum { SsObjNum, SsPartNum, SsPctFree, SsInitTran, SsMaxTran, SsInitExt, SsNextExt, SsMinExt, SsMaxExt, SsPctIncr,
       SsLists, SsGroups, SsTsBlkSize, SsLogFlag, SsBPool, SsName, SsTSName };

constexpr int kMaxBound = 1024;   // a partition bound's characters

// Where a list keeps the storage columns (-1: not in the list).
struct StgCols {
    int PctFree, InitTran, MaxTran, InitExt, NextExt, MinExt, MaxExt, PctIncr, Lists, Groups, TsBlkSize;
};
constexpr StgCols kBaseCols{PbPctFree, PbInitTran, PbMaxTran, PbInitExt, PbNextExt, PbMinExt,
                            PbMaxExt,  PbPctIncr,  PbLists,   -1,        PbTsBlkSize};
constexpr StgCols kSlotCols{PsPctFree, PsInitTran, PsMaxTran, PsInitExt, PsNextExt, PsMinExt,
                            PsMaxExt,  PsPctIncr,  PsLists,   -1,        PsTsBlkSize};
constexpr StgCols kSubCols{SsPctFree, SsInitTran, SsMaxTran, SsInitExt, SsNextExt, SsMinExt,
                           SsMaxExt,  SsPctIncr,  SsLists,   SsGroups,  SsTsBlkSize};

s_OraStorage Storage(const OraRec& r, const StgCols& k)
{
    s_OraStorage s{};
    s.PctFree = r.Int(k.PctFree);
    s.InitTran = r.Int(k.InitTran);
    s.MaxTran = r.Int(k.MaxTran);
    s.InitExt = r.Int(k.InitExt);
    s.NextExt = r.Int(k.NextExt);
    s.TsBlkSize = r.Int(k.TsBlkSize);
    s.QInitExt = OraBytes(s.InitExt, s.TsBlkSize);
    s.QNextExt = OraBytes(s.NextExt, s.TsBlkSize);
    s.MinExt = r.Int(k.MinExt);
    s.MaxExt = r.Int(k.MaxExt);
    s.PctIncr = r.Int(k.PctIncr);
    s.FreeList = r.Int(k.Lists);
    s.FreeLGrp = k.Groups >= 0 ? r.Int(k.Groups) : 0;
    return s;
}

// One index's storage step: the engine call, the request, the set.
struct Stg {
    OraCall& C;
    CSS_IdxRec* Rec;
    OraNames N;

    int16_t NoStorage(int32_t line) { return OraNoStorage(C, line, "GetIdxEle Cid=%s,Tbl=%s", N.Cid, N.Tbl); }
    int16_t NotFound(int32_t line) { return OraNotFound(C, line, "DBAlias=%s Cid=%s,Tbl=%s", N.Alias, N.Cid, N.Tbl); }
    // The answer of a one-row call: 0, or the member's exit.
    int16_t OneRow(OraProcId p, int32_t obj, OraRec* out, int32_t line)
    {
        OraRec in(OraObjEQC);
        in.SetInt(0, obj);
        const int16_t rc = OraOneRow(C, p, &in, out);
        if (rc == RDB_END_OF_DATA)
            return NotFound(line);
        return rc ? OraFail(C, rc, line) : 0;
    }
    // A sunk name, or null for an empty one; false when the sink refuses.
    static bool SinkOpt(std::string_view s, const char** out)
    {
        *out = s.empty() ? nullptr : OraSink(s);
        return s.empty() || *out;
    }

    int16_t Keys(int32_t obj, OraList list, int32_t count, s_CSSInt_IdxPBaseOra8i* base,
                 s_CSSInt_IdxPKeysOra8i** out)
    {
        const int32_t n = std::clamp<int32_t>(count, 0, CSS_MAX_KEY_COLS);
        auto* keys = static_cast<s_CSSInt_IdxPKeysOra8i*>(
            OraRecEntry(offsetof(s_CSSInt_IdxPKeysOra8i, pColName) + std::max<size_t>(n, 1) * sizeof(char*)));
        if (!keys)
            return NoStorage(__LINE__);
        keys->pIdxBase = base;
        keys->NumCols = n;
        *out = keys;
        OraRec in(OraObjEQC), r(list);
        in.SetInt(0, obj);
        OraCursor cur(C, PrcIdxPartKeys);
        if (int16_t rc = cur.Open(&in, &r))
            return OraFail(C, rc, __LINE__);
        bool refused = false;
        const int16_t rc = OraEachRow(cur, &refused, [&]() -> int16_t {
            const int32_t pos = r.Int(PkKeyPos);
            // Positions beyond the list and column numbers beyond the table are ignored.
            if (pos >= 1 && pos <= n)
                if (const char* name = OraColName(Rec->pTbl, r.Int(PkKeyNum)))
                    keys->pColName[pos - 1] = name;
            return 0;
        });
        return rc ? (refused ? rc : OraFail(C, rc, __LINE__)) : 0;
    }

    int16_t Partitions(int32_t obj, s_CSSInt_IdxPBaseOra8i* base)
    {
        const bool composite = base->PartType == 3;
        OraRec in(OraObjEQC), r(composite ? OraIdxCPse : OraIdxPse);
        in.SetInt(0, obj);
        OraCursor cur(C, composite ? PrcIdxComPartSlot : PrcIdxPartSlot);
        if (int16_t rc = cur.Open(&in, &r))
            return OraFail(C, rc, __LINE__);
        s_CSSInt_IdxPSlotOra8i** tail = &base->pPartSlot;
        bool refused = false;
        const int16_t rc = OraEachRow(cur, &refused, [&]() -> int16_t {
            // The bound is held to its field: a longer announced length is cut.
            const int32_t len = std::clamp<int32_t>(r.Int(PsHiBndLen), 0, kMaxBound);
            auto* p = static_cast<s_CSSInt_IdxPSlotOra8i*>(
                OraRecEntry(offsetof(s_CSSInt_IdxPSlotOra8i, HiBoundVal) + static_cast<size_t>(len) + 1));
            if (!p)
                return NoStorage(__LINE__);
            p->pIdxBase = base;
            p->PartObjId = r.Int(PsObjNum);
            p->PartId = r.Int(PsPartNum);
            p->Stg = Storage(r, kSlotCols);
            p->HiBoundLen = len;
            p->Logging = r.Chr(PsLogFlag);
            p->BufPool = r.Chr(PsBPool);
            p->NumSubParts = composite ? std::max(r.Int(PsSubPartCnt), 0) : 0;
            p->Compress = composite ? 'N' : r.Chr(PsComp);
            const std::string_view name = r.Var(PsName);
            if (!SinkOpt(name, &p->pPartName) || !SinkOpt(r.Var(PsTSName), &p->pTSName))
                return NoStorage(__LINE__);
            if (!name.empty())
                p->SysName = name.substr(0, 5) == "SYS_P" ? 'Y' : 'N';
            const std::string_view bound = r.Var(PsHiBndVal);
            std::memcpy(p->HiBoundVal, bound.data(), std::min<size_t>(bound.size(), static_cast<size_t>(len)));
            *tail = p;
            tail = &p->pNext;
            return 0;
        });
        return rc ? (refused ? rc : OraFail(C, rc, __LINE__)) : 0;
    }

    int16_t SubPartitions(s_CSSInt_IdxPSlotOra8i* part)
    {
        OraRec in(OraObjEQC), r(OraIdxSPse);
        in.SetInt(0, part->PartObjId);
        OraCursor cur(C, PrcIdxSubPartSlot);
        if (int16_t rc = cur.Open(&in, &r))
            return OraFail(C, rc, __LINE__);
        s_CSSInt_IdxSubPSlotOra8i** tail = &part->pSubPartSlot;
        bool refused = false;
        const int16_t rc = OraEachRow(cur, &refused, [&]() -> int16_t {
            auto* s = static_cast<s_CSSInt_IdxSubPSlotOra8i*>(OraRecEntry(sizeof(s_CSSInt_IdxSubPSlotOra8i)));
            if (!s)
                return NoStorage(__LINE__);
            s->pParSlot = part;
            s->SubPartObjId = r.Int(SsObjNum);
            s->SubPartId = r.Int(SsPartNum);
            s->Stg = Storage(r, kSubCols);
            s->Logging = r.Chr(SsLogFlag);
            s->BufPool = r.Chr(SsBPool);
            const std::string_view name = r.Var(SsName);
            if (!SinkOpt(name, &s->pSubPartName) || !SinkOpt(r.Var(SsTSName), &s->pTSName))
                return NoStorage(__LINE__);
            if (!name.empty())
                s->SysName = name.substr(0, 5) == "SYS_S" ? 'Y' : 'N';
            *tail = s;
            tail = &s->pNext;
            return 0;
        });
        return rc ? (refused ? rc : OraFail(C, rc, __LINE__)) : 0;
    }

    int16_t PartBase(CSS_IdxSet* e, s_Ora9i_IdxRec* o)
    {
        OraRec r(OraIdxPbe);
        if (int16_t rc = OneRow(PrcIdxPartBase, e->IdxOBid, &r, __LINE__))
            return rc;
        auto* b = static_cast<s_CSSInt_IdxPBaseOra8i*>(OraRecEntry(sizeof(s_CSSInt_IdxPBaseOra8i)));
        if (!b)
            return NoStorage(__LINE__);
        o->pPartBase = b;
        b->SlotCnt = r.Int(PbPartCnt);
        b->Stg = Storage(r, kBaseCols);
        // 8.0.3 names the partitioning by the catalog's letter, kept as it comes.
        b->PartType = OraRel().Letters8 ? static_cast<unsigned char>(r.ChrOf(":PartType"))
                      : r.Int(PbSubPartType) != 0 ? 3
                                                  : r.Int(PbPartType);
        b->DefSubPartCnt = r.Int(PbDefSubCnt);
        b->Mode = r.Chr(PbPartLoc);
        b->Align = r.Chr(PbPartAlign);
        b->Logging = r.Chr(PbLogFlag);
        b->BufPool = r.Chr(PbBPool);
        if (!SinkOpt(r.Var(PbTSName), &b->pTSName))
            return NoStorage(__LINE__);
        if (b->Mode == 'G') {
            b->KeyCnt = std::clamp<int32_t>(r.Int(PbKeyCnt), 0, CSS_MAX_KEY_COLS);
            b->SubPartKeyCnt = std::clamp<int32_t>(r.Int(PbSubKeyCols), 0, CSS_MAX_KEY_COLS);
            if (int16_t rc = Keys(e->IdxOBid, OraIdxPck, b->KeyCnt, b, &b->pPartKeys))
                return rc;
        }
        if (int16_t rc = Partitions(e->IdxOBid, b))
            return rc;
        s_CSSInt_IdxPSlotOra8i* last = b->pPartSlot;
        while (last && last->pNext)
            last = last->pNext;
        if (!last || last->NumSubParts <= 0)
            return 0;
        if (int16_t rc = Keys(e->IdxOBid, OraTblPck, b->SubPartKeyCnt, b, &b->pSubPartKeys))
            return rc;
        for (s_CSSInt_IdxPSlotOra8i* p = b->pPartSlot; p; p = p->pNext)
            if (int16_t rc = SubPartitions(p))
                return rc;
        return 0;
    }

    int16_t OneIndex(CSS_IdxSet* e)
    {
        OraRec r(OraIdxDdl);
        if (int16_t rc = OneRow(PrcDdlIndex, e->IdxOBid, &r, __LINE__))
            return rc;
        CSS_IdxDDL* d = e->pIdxDDL;
        if (!d && (d = e->pIdxDDL = static_cast<CSS_IdxDDL*>(OraAllocZero(Rec->hIdxHeap, sizeof(CSS_IdxDDL)))))
            d->IdxOBid = e->IdxOBid;
        if (!d)
            return NoStorage(__LINE__);
        Rec->DDLData = 1;
        s_Ora9i_IdxRec w = OraIdxRecGet(d);
        s_Ora9i_IdxRec* o = &w;
        o->PctFree = r.Int(DdPctFree);
        o->InitTran = r.Int(DdInitTran);
        o->MaxTran = r.Int(DdMaxTran);
        o->InitExt = r.Int(DdInitExt);
        o->NextExt = r.Int(DdNextExt);
        o->TsBlkSize = r.Int(DdTsBlkSize);
        o->QInitExt = OraBytes(o->InitExt, o->TsBlkSize);
        o->QNextExt = OraBytes(o->NextExt, o->TsBlkSize);
        o->MinExt = r.Int(DdMinExt);
        o->MaxExt = r.Int(DdMaxExt);
        o->PctIncr = r.Int(DdPctIncr);
        o->FreeList = r.Int(DdLists);
        o->FreeLGrp = r.Int(DdGroups);
        o->Degree = r.Int(DdDegree);
        o->ParaInst = r.Int(DdInstances);
        o->Compress = r.Int(DdCompCols);
        o->Logging = r.Chr(DdLogFlag);
        o->Partition = r.Chr(DdPartFlag);
        o->Type = r.Chr(DdType);
        o->BufPool = r.Chr(DdBPool);
        o->RevFlag = r.Chr(DdRevFlag);
        if (!SinkOpt(r.Var(DdTSName), &o->pTSName)) {
            OraIdxRecPut(d, w);
            // 7.3 names the name it could not keep.
            return OraRel().Parts7 ? OraRefuse(C, CSSERR_STRSINKFAIL, __LINE__, "TSName") : NoStorage(__LINE__);
        }
        e->IOTManaged = o->Type == 'I' || o->Type == 'O';
        e->LOBManaged = o->Type == 'L';
        if (e->Join)
            o->Type = 'J';
        const int16_t rc = o->Partition == 'Y' ? PartBase(e, o) : 0;
        OraIdxRecPut(d, w);
        return rc;
    }
};

}  // namespace

int16_t OraIdxStorage(OraCall& c, CSS_IdxRec* rec)
{
    Stg s{c, rec, OraNamesOf(rec->pTbl)};
    int n = 0;
    for (CSS_IdxSet* e = rec->pIdx; e && n < rec->NumIdx; e = e->pNext, ++n)
        if (!e->EmptyUnqRel)
            if (int16_t rc = s.OneIndex(e))
                return rc;
    return 0;
}

// ---- internalising ------------------------------------------------------------------------

namespace {

// A copy of `size` bytes of a record in the cache's record heap; null when
// refused.
template <class T>
T* CacheCopy(const T* from, size_t size)
{
    auto* to = static_cast<T*>(OraRecEntry(size));
    if (to)
        std::memcpy(to, from, size);
    return to;
}

// A copy of an index's partition base, its key list and its partitions
// (each with its bound), taken from the cache's record heap; null when an
// entry cannot be had (the copies made so far stay in the cache).
s_CSSInt_IdxPBaseOra8i* CopyPartitions(const s_CSSInt_IdxPBaseOra8i* from)
{
    s_CSSInt_IdxPBaseOra8i* b = CacheCopy(from, sizeof *from);
    if (!b)
        return nullptr;
    b->pPartKeys = nullptr;
    b->pPartSlot = nullptr;
    if (const s_CSSInt_IdxPKeysOra8i* k = from->pPartKeys) {
        const size_t n = static_cast<size_t>(std::max(k->NumCols, 0));
        if (!(b->pPartKeys = CacheCopy(k, offsetof(s_CSSInt_IdxPKeysOra8i, pColName) + std::max<size_t>(n, 1) * sizeof(char*))))
            return nullptr;
        b->pPartKeys->pIdxBase = b;
    }
    s_CSSInt_IdxPSlotOra8i** tail = &b->pPartSlot;
    for (const s_CSSInt_IdxPSlotOra8i* p = from->pPartSlot; p; p = p->pNext) {
        const size_t bound = static_cast<size_t>(std::max(p->HiBoundLen, 0));
        s_CSSInt_IdxPSlotOra8i* s = CacheCopy(p, offsetof(s_CSSInt_IdxPSlotOra8i, HiBoundVal) + bound + 1);
        if (!s)
            return nullptr;
        s->pNext = nullptr;
        s->pIdxBase = b;
        *tail = s;
        tail = &s->pNext;
    }
    return b;
}

}  // namespace

int16_t OraIntIDX(s_CSSIntIdx* idx, CSS_IdxDDL* rec, int16_t)
{
    OraCall c('j', "IntIDX", "Update Fields Failure", nullptr);
    const OraNames n = OraNamesOf(idx ? idx->pTbl : nullptr);
    OraEntry(c, __LINE__, "%s.%s.%s", n.Cid, n.Tbl, idx && idx->pIndexName ? idx->pIndexName : "");
    if (!idx || !rec)
        return OraSuccess(c, __LINE__);
    const s_Ora9i_IdxRec rw = OraIdxRecGet(rec);
    const s_Ora9i_IdxRec* from = &rw;
    s_Ora9i_Idx w = OraIdxGet(idx);
    s_Ora9i_Idx* to = &w;
    // 8.1.5 knows no join indexes: a set so marked keeps its key columns.
    if (idx->Join && OraRel().HasBmj) {
        idx->NumCols = idx->KeyCols = 0;
        if (from->pJoinCol)
            from->pJoinCol->pOwnIdx = idx;
        if (from->pJoinPred)
            from->pJoinPred->pOwnIdx = idx;
    }
    const char* cls = to->R.pClsName;
    to->R = *from;
    if (OraRel().Parts7) {
        to->R.Type = 'N';   // 7.3's indexes are all plain ones
        to->R.pClsName = cls;   // and its read names no cluster
    }
    if (const CSS_IdxSet* e = rec->pIdxBld) {
        to->Defer = static_cast<char>(e->Defer);
        to->DeferInit = static_cast<char>(e->DeferInit);
        if (!OraRel().Letters8)   // 8.0.3 has no validated state
            to->Validated = e->Validated ? 'Y' : 'N';
    }
    s_CSS_IntDBAlias* dba = idx->pTbl ? idx->pTbl->pDBAlias : nullptr;
    OraLocTsp(dba, to->R.pTSName, &to->pTblSpc);
    OraIdxPut(idx, w);
    s_CSSInt_IdxPBaseOra8i* b = to->R.Partition == 'Y' ? to->R.pPartBase : nullptr;
    if (!b)
        return OraSuccess(c, __LINE__);
    if (OraRel().CopyIdxParts) {
        // 8.0.3 keeps copies of the read's partition records in the cache.
        b = CopyPartitions(b);
        if (!b) {
            KqtErrPush(&c.Td()->Edata, 1, CSSERR_CREIDXERR, "HeapAllocFail");
            return OraFail(c, KQT_FAILED, __LINE__);
        }
        to->R.pPartBase = b;
        OraIdxPut(idx, w);
    }
    b->pIdxBase = idx;
    OraLocTsp(dba, b->pTSName, &b->pTblSpc);
    for (s_CSSInt_IdxPSlotOra8i* p = b->pPartSlot; p; p = p->pNext) {
        OraLocTsp(dba, p->pTSName, &p->pTblSpc);
        for (s_CSSInt_IdxSubPSlotOra8i* s = p->pSubPartSlot; s; s = s->pNext)
            OraLocTsp(dba, s->pTSName, &s->pTblSpc);
    }
    return OraSuccess(c, __LINE__);
}

// ---- data definition --------------------------------------------------------------------

namespace {

// One DdlIDX call: the build's heap and whether every part was had.
struct IdxDdl {
    KQT_HHEAP Heap;
    bool Ok = true;

    void* Part(size_t size)
    {
        void* out = nullptr;
        if (!Ok || size > INT32_MAX || memgfloc()->MemHeapAllocEntry(Heap, static_cast<int32_t>(size), &out) != 0 ||
            !out) {
            Ok = false;
            return nullptr;
        }
        std::memset(out, 0, size);
        return out;
    }
    s_CSSDDL_IdxPKeysOra8i* Keys(const s_CSSInt_IdxPKeysOra8i* k, s_CSSDDL_IdxPBaseOra8i* base)
    {
        const int32_t n = std::max(k->NumCols, 0);
        auto* d = static_cast<s_CSSDDL_IdxPKeysOra8i*>(
            Part(offsetof(s_CSSDDL_IdxPKeysOra8i, pColName) + std::max<size_t>(n, 1) * sizeof(char*)));
        if (d) {
            d->pIdxBase = base;
            d->NumCols = n;
            std::copy_n(k->pColName, n, d->pColName);
        }
        return d;
    }
};

char PartTypeLetter(int32_t t) { return t == 1 ? 'R' : t == 2 ? 'H' : t == 3 ? 'C' : 'U'; }

void Joins(IdxDdl& d, const s_Ora9i_IdxRec& from, s_CSSDDL_Index* obj, s_Oracle9i_Idx* o)
{
    if (const s_CSSInt_OraJoinCols* jc = from.pJoinCol) {
        const int32_t n = std::max(jc->ColCnt, 0);
        auto* l = static_cast<s_CSSDDL_OraJoinCols*>(
            d.Part(offsetof(s_CSSDDL_OraJoinCols, Col) + std::max<size_t>(n, 1) * sizeof(s_ddlorajoin_col)));
        if (!l)
            return;
        l->pIdxBase = obj;
        l->NumCols = n;
        std::copy_n(jc->Col, n, l->Col);
        o->pJoinCols = l;
    }
    if (const s_CSSInt_OraJoinPred* jp = from.pJoinPred) {
        const int32_t n = std::max(jp->PredCnt, 0);
        auto* l = static_cast<s_CSSDDL_OraJoinPred*>(
            d.Part(offsetof(s_CSSDDL_OraJoinPred, Pred) + std::max<size_t>(n, 1) * sizeof(s_ddlorajoin_pred)));
        if (!l)
            return;
        l->pIdxBase = obj;
        l->NumPred = n;
        std::copy_n(jp->Pred, n, l->Pred);
        o->pJoinPred = l;
    }
}

void SubPartitions(IdxDdl& d, const s_CSSInt_IdxPSlotOra8i* from, s_CSSDDL_IdxPSlotOra8i* to)
{
    s_CSSDDL_IdxSubPSlotOra8i** tail = &to->pSubPartSlot;
    for (const s_CSSInt_IdxSubPSlotOra8i* s = from->pSubPartSlot; s && d.Ok; s = s->pNext) {
        auto* q = static_cast<s_CSSDDL_IdxSubPSlotOra8i*>(d.Part(sizeof(s_CSSDDL_IdxSubPSlotOra8i)));
        if (!q)
            return;
        q->pParSlot = to;
        q->SubPartId = s->SubPartId;
        OraDdlSlot(q, s);
        q->pSubPartName = s->pSubPartName;
        *tail = q;
        tail = &q->pNext;
    }
}

void Partitions(IdxDdl& d, const s_CSSInt_IdxPBaseOra8i* b, s_Oracle9i_Idx* o, s_CSSDDL_Index* obj)
{
    auto* base = static_cast<s_CSSDDL_IdxPBaseOra8i*>(d.Part(sizeof(s_CSSDDL_IdxPBaseOra8i)));
    if (!base)
        return;
    o->pPartBase = base;
    base->pIdxBase = obj;
    base->SlotCnt = b->SlotCnt;
    base->KeyCnt = b->KeyCnt;
    OraDdlStorage(base, b->Stg);
    base->pTSName = b->pTSName;
    base->Mode = b->Mode;
    base->Align = b->Align;
    base->Logging = b->Logging;
    base->BufPool = b->BufPool;
    base->SubPartKeyCnt = b->SubPartKeyCnt;
    base->DefSubPartCnt = b->DefSubPartCnt;
    base->Type = OraRel().Letters8 ? static_cast<char>(b->PartType) : PartTypeLetter(b->PartType);
    if (b->Mode == 'G' && b->pPartKeys)
        base->pPartKeys = d.Keys(b->pPartKeys, base);
    if (b->SubPartKeyCnt > 0 && b->pSubPartKeys)
        base->pSubPartKeys = d.Keys(b->pSubPartKeys, base);
    s_CSSDDL_IdxPSlotOra8i** tail = &base->pPartSlot;
    for (const s_CSSInt_IdxPSlotOra8i* p = b->pPartSlot; p && d.Ok; p = p->pNext) {
        auto* q = static_cast<s_CSSDDL_IdxPSlotOra8i*>(d.Part(sizeof(s_CSSDDL_IdxPSlotOra8i)));
        if (!q)
            return;
        q->pIdxBase = base;
        q->PartId = p->PartId;
        OraDdlSlot(q, p);
        q->pPartName = p->pPartName;
        q->HiBoundLen = p->HiBoundLen;
        q->NumSubParts = p->NumSubParts;
        q->Compress = p->Compress;
        if (p->HiBoundLen > 0) {
            auto* text = static_cast<char*>(d.Part(static_cast<size_t>(p->HiBoundLen) + 1));
            if (!text)
                return;
            std::memcpy(text, p->HiBoundVal, static_cast<size_t>(p->HiBoundLen) + 1);
            q->pHiBoundVal = text;
        }
        *tail = q;
        tail = &q->pNext;
        SubPartitions(d, p, q);
    }
}

KQT_HHEAP DdlHeap(OraCall& c) { return static_cast<CSS_ThrdBlk*>(c.Td()->pCssTb)->hDDLHeap; }

void EntryNames(OraCall& c, s_CSSIntIdx* idx)
{
    const OraNames n = OraNamesOf(idx ? idx->pTbl : nullptr);
    OraEntry(c, __LINE__, "%s.%s.%s", idx && idx->pCreatorID ? idx->pCreatorID : n.Cid, n.Tbl,
             idx && idx->pIndexName ? idx->pIndexName : "");
}

}  // namespace

int16_t OraDdlIDX(s_CSSIntIdx* idx, s_CSSDDL_Index* obj, int16_t)
{
    OraCall c('j', "DdlIDX", "Update Fields Failure", nullptr);
    EntryNames(c, idx);
    if (!idx || !obj)
        return OraSuccess(c, __LINE__);
    const s_Ora9i_Idx w = OraIdxGet(idx);
    const s_Ora9i_Idx* from = &w;
    if (OraRel().Parts7) {
        // 7.3's part: storage, names and type; no partitions or joins.
        auto* o7 = CssDdlOraPart<s_Oracle7_Idx>(obj);
        OraIdxStorage(o7, from->R);
        o7->pTSName = from->R.pTSName;
        o7->pClsName = from->R.pClsName;
        o7->Type = from->R.Type;
        return OraSuccess(c, __LINE__);
    }
    // 8.1.5's part is the 9 part without the join parts, 8.0.3's the 9 part
    // cut after pPartBase.
    OraCutPart<s_Oracle9i_Idx> part(obj->DbmsData.Area, OraRel().IdxObjPart);
    s_Oracle9i_Idx* o = &part.W;
    o->Functional = idx->Functional ? 'Y' : 'N';
    OraIdxStorage(o, from->R);
    o->Degree = from->R.Degree;
    o->ParaInst = from->R.ParaInst;
    o->Compress = from->R.Compress;
    o->pTSName = from->R.pTSName;
    o->pClsName = from->R.pClsName;
    o->Logging = from->R.Logging;
    o->Partition = from->R.Partition;
    o->Type = from->R.Type;
    o->BufPool = from->R.BufPool;
    o->RevFlag = from->R.RevFlag;
    o->Validated = from->Validated;
    IdxDdl d{DdlHeap(c)};
    if (idx->Join && OraRel().HasBmj)
        Joins(d, from->R, obj, o);
    if (d.Ok && o->Partition == 'Y' && from->R.pPartBase)
        Partitions(d, from->R.pPartBase, o, obj);
    if (!d.Ok) {
        KqtErrPush(&c.Td()->Edata, 1, CSSERR_CREDDLERR, OraRel().IdxPartTag);
        return OraFail(c, CSSERR_CREDDLERR, __LINE__);
    }
    return OraSuccess(c, __LINE__);
}

int16_t OraDdlUNQ(s_CSSIntIdx* idx, s_CSSDDL_UnqKey* obj, int16_t)
{
    OraCall c('j', "DdlUNQ", "Update Fields Failure", nullptr);
    EntryNames(c, idx);
    if (!idx || !obj)
        return OraSuccess(c, __LINE__);
    const s_Ora9i_Idx w = OraIdxGet(idx);
    const s_Ora9i_Idx* from = &w;
    if (OraRel().Parts7) {
        // 7.3's part is the index's storage alone.
        if (!idx->EmptyUnqRel)
            OraKeyStorage(CssDdlOraPart<s_Oracle7_Unq>(obj), from->R);
        return OraSuccess(c, __LINE__);
    }
    // 8.1.5's and 8.0.3's part is the 9 part cut after Validated, which
    // 8.0.3 never sets.
    const bool own8 = OraRel().IdxLayout == OraIdxLayout::Ora8;
    OraCutPart<s_Oracle9i_Unq> part(obj->DbmsData.Area, OraRel().UnqObjPart);
    s_Oracle9i_Unq* o = &part.W;
    // 8.1.5 keeps no constraint named apart from its index.
    if (idx->Explicit && OraRel().Explicit) {
        if (from->R.pConName)
            obj->pName = from->R.pConName;
        o->Unique = idx->UniqueFlag ? 'Y' : 'N';
        o->pIdxCid = idx->pCreatorID;
        o->pIdxName = idx->pIndexName;
    }
    if (!idx->EmptyUnqRel) {
        OraKeyStorage(o, from->R);
        o->Logging = from->R.Logging;
        o->BufPool = from->R.BufPool;
    }
    o->Deferrable = from->Defer;
    o->DeferInitial = from->DeferInit;
    if (!own8)
        o->Validated = from->Validated;
    return OraSuccess(c, __LINE__);
}
