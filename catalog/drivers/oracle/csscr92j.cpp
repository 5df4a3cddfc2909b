// csscr92j - index storage of the Oracle catalog driver: the last step of
// GIdx reads every index's storage and, for a partitioned index, its
// partitioning base, keys, partitions and sub-partitions into the cache's
// record heap; IntIDX moves them onto the cached index and binds their
// table spaces; DdlIDX and DdlUNQ copy them into the data definition
// objects of an index and of a unique key.
#include "csscr92.h"

#include <algorithm>
#include <type_traits>

namespace {

// Columns of the storage lists.
enum { DdPctFree, DdInitTran, DdMaxTran, DdInitExt, DdNextExt, DdMinExt, DdMaxExt, DdPctIncr, DdLists, DdGroups,
       DdTsBlkSize, DdDegree, DdInstances, DdCompCols, DdLogFlag, DdPartFlag, DdType, DdBPool, DdRevFlag, DdTSName };
// The enumerators count from zero and go straight to r.Int, r.Chr and r.Var, so their order has to
// be the column order of the list the record is made with. A name inserted in the middle shifts
// the columns behind it.
enum { PbPartCnt, PbKeyCnt, PbPctFree, PbInitTran, PbMaxTran, PbInitExt, PbNextExt, PbMinExt, PbMaxExt, PbPctIncr,
       PbLists, PbTsBlkSize, PbPartType, PbSubPartType, PbSubKeyCols, PbDefSubCnt, PbPartLoc, PbPartAlign, PbLogFlag,
       PbBPool, PbTSName };
// Keys reads both the partition and the sub-partition key list through these two positions, so the
// two lists have to agree on them.
enum { PkKeyNum, PkKeyPos };
// These positions serve the plain list and the composite one. PsComp is read only for a plain
// partition and PsSubPartCnt only for a composite one; the columns between the ends are read alike
// from both.
enum { PsObjNum, PsPartNum, PsPctFree, PsInitTran, PsMaxTran, PsInitExt, PsNextExt, PsMinExt, PsMaxExt, PsPctIncr,
       PsLists, PsTsBlkSize, PsHiBndLen, PsLogFlag, PsBPool, PsComp, PsName, PsTSName, PsHiBndVal, PsSubPartCnt };
enum { SsObjNum, SsPartNum, SsPctFree, SsInitTran, SsMaxTran, SsInitExt, SsNextExt, SsMinExt, SsMaxExt, SsPctIncr,
       SsLists, SsGroups, SsTsBlkSize, SsLogFlag, SsBPool, SsName, SsTSName };

constexpr int kMaxBound = 1024;   // a partition bound's characters

// Where a list keeps the storage columns (-1: not in the list).
struct StgCols {
    // The three tables below fill these members by position, so a member added or moved here has
    // to be added or moved in each of them too.
    int PctFree, InitTran, MaxTran, InitExt, NextExt, MinExt, MaxExt, PctIncr, Lists, Groups, TsBlkSize;
};
constexpr StgCols kBaseCols{PbPctFree, PbInitTran, PbMaxTran, PbInitExt, PbNextExt, PbMinExt,
                            PbMaxExt,  PbPctIncr,  PbLists,   -1,        PbTsBlkSize};
constexpr StgCols kSlotCols{PsPctFree, PsInitTran, PsMaxTran, PsInitExt, PsNextExt, PsMinExt,
                            PsMaxExt,  PsPctIncr,  PsLists,   -1,        PsTsBlkSize};
constexpr StgCols kSubCols{SsPctFree, SsInitTran, SsMaxTran, SsInitExt, SsNextExt, SsMinExt,
                           SsMaxExt,  SsPctIncr,  SsLists,   SsGroups,  SsTsBlkSize};

// Reads the storage columns of the record's current row through the column table of its list,
// which lets base, partition and sub-partition rows share one routine. The result holds no pointer
// into the record, so it stays good when the next row is fetched.
s_OraStorage Storage(const OraRec& r, const StgCols& k)
{
    s_OraStorage s{};
    s.PctFree = r.Int(k.PctFree);
    s.InitTran = r.Int(k.InitTran);
    s.MaxTran = r.Int(k.MaxTran);
    s.InitExt = r.Int(k.InitExt);
    s.NextExt = r.Int(k.NextExt);
    s.TsBlkSize = r.Int(k.TsBlkSize);
    // The extents in bytes are worked out from the block size, so TsBlkSize has to be read before
    // these two lines.
    s.QInitExt = OraBytes(s.InitExt, s.TsBlkSize);
    s.QNextExt = OraBytes(s.NextExt, s.TsBlkSize);
    s.MinExt = r.Int(k.MinExt);
    s.MaxExt = r.Int(k.MaxExt);
    s.PctIncr = r.Int(k.PctIncr);
    s.FreeList = r.Int(k.Lists);
    // A list without the groups column carries -1 in its table, which must not reach r.Int as a
    // position; the field is then 0. Of the three tables only kSubCols names a real column here.
    s.FreeLGrp = k.Groups >= 0 ? r.Int(k.Groups) : 0;
    return s;
}

// A partition record's storage: the family's block, or 8.0.3's own fields.
template <class P>
void PutStorage(P* p, const s_OraStorage& s)
{
    // The choice is made at compile time by whether the record has a Stg member that takes the
    // block. The branch not chosen is never instantiated, so a record type without Stg still
    // compiles.
    if constexpr (requires { p->Stg = s; })
        p->Stg = s;
    else
        OraIdxPartStorage(p, s);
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
        // The request record has a single column, the object number to look up. An empty answer
        // and an engine error leave by different exits, and both give the caller a value it can
        // return as it is.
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
        // An empty name succeeds with a null pointer. A name with text succeeds only if the sink
        // gave a pointer, so false means storage ran out and not that a name was missing.
        return s.empty() || *out;
    }
    // A zero-filled partition record: 8.0.3's from the request's index heap
    // (its IntIDX copies them into the cache), the others' from the cache's
    // record heap (their IntIDX takes them over).
    void* PartEntry(size_t size)
    {
        // The choice of heap fixes how long the record lives: one from the request's heap must be
        // copied before that heap goes, while one from the record heap can be linked into the
        // cached index as it stands.
        return OraRel().CopyIdxParts ? OraAllocZero(Rec->hIdxHeap, size) : OraRecEntry(size);
    }

    template <class KeysT, class Base>
    int16_t Keys(const CSS_IdxSet* e, OraList list, int32_t count, Base* base, KeysT** out)
    {
        // The count comes from the catalog and sizes the array, so it is held between 0 and
        // CSS_MAX_KEY_COLS before it is used. The same n later bounds the positions that rows may
        // write to.
        const int32_t n = std::clamp<int32_t>(count, 0, CSS_MAX_KEY_COLS);
        // The record ends in an array of name pointers, so its size is the offset of that array
        // plus one pointer for each key. With 8-byte pointers, three keys take the offset plus 24
        // bytes; no keys still take room for one pointer.
        auto* keys =
            static_cast<KeysT*>(PartEntry(offsetof(KeysT, pColName) + std::max<size_t>(n, 1) * sizeof(char*)));
        if (!keys)
            return NoStorage(__LINE__);
        // The record is filled and handed to the base before any row is read, so after a failed
        // read the base still points to a key list whose unread names are null.
        keys->pIdxBase = base;
        keys->NumCols = n;
        *out = keys;
        OraRec in(OraObjEQC), r(list);
        in.SetInt(0, e->IdxOBid);
        OraCursor cur(C, PrcIdxPartKeys);
        if (int16_t rc = cur.Open(&in, &r))
            return OraFail(C, rc, __LINE__);
        // Tells the two kinds of failure apart after the loop. A row handler that gave up has
        // already chosen its exit code, which is passed on unchanged; an engine failure has not
        // been reported yet and goes through OraFail.
        bool refused = false;
        const int16_t rc = OraEachRow(cur, &refused, [&]() -> int16_t {
            const int32_t pos = r.Int(PkKeyPos);
            // Positions beyond the list and column numbers beyond the table are left out.
            const char* name = OraColName(Rec->pTbl, r.Int(PkKeyNum));
            // Key positions count from 1 and the array from 0, so position 1 fills entry 0. With n
            // = 2 a row at position 3 is skipped and reported, and the reading goes on; an entry
            // that no row fills stays null from the zeroed record.
            if (name && pos >= 1 && pos <= n)
                keys->pColName[pos - 1] = name;
            else
                OraKeyRowSkipped(C, std::string("index ") + e->CreatorID + "." + e->IndexName,
                                 list == OraIdxPck ? "partition key" : "sub-partition key", Rec->pTbl, pos,
                                 r.Int(PkKeyNum), n);
            return 0;
        });
        return rc ? (refused ? rc : OraFail(C, rc, __LINE__)) : 0;
    }

    // The partitions of `base`: the family's records (composite ones with
    // their sub-partition counts) or 8.0.3's own.
    template <class Base>
    int16_t Partitions(int32_t obj, Base* base)
    {
        using Slot = std::remove_pointer_t<decltype(base->pPartSlot)>;
        // A compile-time constant, because the 8.0.3 base and partition types lack fields that the
        // others have. The code under `if constexpr` that names those fields is then dropped for
        // 8.0.3.
        constexpr bool own8 = std::is_same_v<Base, s_CSSInt_RecPBaseOra>;
        bool composite = false;
        if constexpr (!own8)
            composite = base->PartType == 3;
        // The list and the procedure are picked by the same flag and have to stay paired, since
        // the record's columns must match what the procedure returns. PartType therefore has to be
        // set on the base before this method is called.
        OraRec in(OraObjEQC), r(composite ? OraIdxCPse : OraIdxPse);
        in.SetInt(0, obj);
        OraCursor cur(C, composite ? PrcIdxComPartSlot : PrcIdxPartSlot);
        if (int16_t rc = cur.Open(&in, &r))
            return OraFail(C, rc, __LINE__);
        // tail points to the link that the next record goes into: first the base's own pointer,
        // then pNext of the newest record. Partitions are thus kept in the order in which the rows
        // arrive, without walking the list.
        Slot** tail = &base->pPartSlot;
        bool refused = false;
        const int16_t rc = OraEachRow(cur, &refused, [&]() -> int16_t {
            // The bound is held to its field: a longer announced length is cut.
            const int32_t len = std::clamp<int32_t>(r.Int(PsHiBndLen), 0, kMaxBound);
            // The bound text sits at the end of the record and gets its length plus one byte. An
            // announced length of 1500 is cut to 1024, so 1025 bytes follow the offset; the last
            // one stays zero and ends the text.
            auto* p = static_cast<Slot*>(PartEntry(offsetof(Slot, HiBoundVal) + static_cast<size_t>(len) + 1));
            if (!p)
                return NoStorage(__LINE__);
            p->pIdxBase = base;
            p->PartId = r.Int(PsPartNum);
            PutStorage(p, Storage(r, kSlotCols));
            // The stored length is the cut one, which matches the space behind HiBoundVal. The
            // later copies in CopyPartitions8 and Bound size themselves by it.
            p->HiBoundLen = len;
            p->Logging = r.Chr(PsLogFlag);
            p->BufPool = r.Chr(PsBPool);
            if constexpr (!own8) {
                p->PartObjId = r.Int(PsObjNum);
                // The count is held at 0 or above and is 0 for a plain partition. PartBase looks
                // at it to decide whether there are sub-partitions to read.
                p->NumSubParts = composite ? std::max(r.Int(PsSubPartCnt), 0) : 0;
                p->Compress = composite ? 'N' : r.Chr(PsComp);
            }
            // The first five characters tell a generated name from a given one: SYS_P21 sets
            // SysName to 'Y', SALES_Q1 sets it to 'N'.
            const std::string_view name = r.Var(PsName);
            if (!SinkOpt(name, &p->pPartName) || !SinkOpt(r.Var(PsTSName), &p->pTSName))
                return NoStorage(__LINE__);
            // 8.0.3 marks an unnamed partition 'N'; the others leave it 0.
            if (!name.empty() || own8)
                p->SysName = name.substr(0, 5) == "SYS_P" ? 'Y' : 'N';
            // The text copied is the shorter of what arrived and what was announced. With 10
            // announced and 7 received, seven characters are copied and zeros follow, while
            // HiBoundLen stays 10.
            const std::string_view bound = r.Var(PsHiBndVal);
            if (!bound.empty())
                std::memcpy(p->HiBoundVal, bound.data(), std::min<size_t>(bound.size(), static_cast<size_t>(len)));
            *tail = p;
            // The record is linked only after it is filled, so a row that fails halfway leaves the
            // list ending at the last complete partition.
            tail = &p->pNext;
            return 0;
        });
        return rc ? (refused ? rc : OraFail(C, rc, __LINE__)) : 0;
    }

    // Reads the sub-partitions of one partition, looked up by the partition's own object number
    // and not by the index's. Partitions therefore has to have run first, since it sets PartObjId.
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
            // An unnamed sub-partition keeps the zero of its fresh record. Otherwise the prefix
            // decides: SYS_SUBP7 gives 'Y', EAST gives 'N'.
            if (!name.empty())
                s->SysName = name.substr(0, 5) == "SYS_S" ? 'Y' : 'N';
            *tail = s;
            tail = &s->pNext;
            return 0;
        });
        return rc ? (refused ? rc : OraFail(C, rc, __LINE__)) : 0;
    }

    // Reads the partitioning in a fixed order: the base row, the keys, the partitions, then the
    // sub-partition keys and the sub-partitions. Later steps rest on fields set by earlier ones,
    // such as PartType, the key counts and NumSubParts.
    int16_t PartBase(CSS_IdxSet* e, s_Ora9i_IdxRec* o)
    {
        OraRec r(OraIdxPbe);
        if (int16_t rc = OneRow(PrcIdxPartBase, e->IdxOBid, &r, __LINE__))
            return rc;
        auto* b = static_cast<s_CSSInt_IdxPBaseOra8i*>(OraRecEntry(sizeof(s_CSSInt_IdxPBaseOra8i)));
        if (!b)
            return NoStorage(__LINE__);
        // The base is hung on the working record before it is filled. OneIndex writes that record
        // back whatever this method returns, so after a failure the index keeps the part that was
        // read.
        o->pPartBase = b;
        b->SlotCnt = r.Int(PbPartCnt);
        b->Stg = Storage(r, kBaseCols);
        // A sub-partitioning type other than 0 overrides the partitioning type with 3, the value
        // that Partitions tests for composite and PartTypeLetter turns into 'C'. A row with type 1
        // and sub-type 2 gives 3; type 1 with sub-type 0 stays 1.
        b->PartType = r.Int(PbSubPartType) != 0 ? 3 : r.Int(PbPartType);
        b->DefSubPartCnt = r.Int(PbDefSubCnt);
        b->Mode = r.Chr(PbPartLoc);
        b->Align = r.Chr(PbPartAlign);
        b->Logging = r.Chr(PbLogFlag);
        b->BufPool = r.Chr(PbBPool);
        if (!SinkOpt(r.Var(PbTSName), &b->pTSName))
            return NoStorage(__LINE__);
        // Key counts and partition keys are taken only when the locality letter is 'G'. Otherwise
        // both counts keep the zero of the fresh record and pPartKeys stays null.
        if (b->Mode == 'G') {
            b->KeyCnt = std::clamp<int32_t>(r.Int(PbKeyCnt), 0, CSS_MAX_KEY_COLS);
            b->SubPartKeyCnt = std::clamp<int32_t>(r.Int(PbSubKeyCols), 0, CSS_MAX_KEY_COLS);
            if (int16_t rc = Keys(e, OraIdxPck, b->KeyCnt, b, &b->pPartKeys))
                return rc;
        }
        if (int16_t rc = Partitions(e->IdxOBid, b))
            return rc;
        // The last partition decides for the whole index. If it counts no sub-partitions, or if
        // there are no partitions, the work ends here and neither sub-partition keys nor
        // sub-partitions are read.
        s_CSSInt_IdxPSlotOra8i* last = b->pPartSlot;
        while (last && last->pNext)
            last = last->pNext;
        if (!last || last->NumSubParts <= 0)
            return 0;
        if (int16_t rc = Keys(e, OraTblPck, b->SubPartKeyCnt, b, &b->pSubPartKeys))
            return rc;
        for (s_CSSInt_IdxPSlotOra8i* p = b->pPartSlot; p; p = p->pNext)
            if (int16_t rc = SubPartitions(p))
                return rc;
        return 0;
    }

    // 8.0.3's partitioning: a base of its own on the index record (the
    // catalog's partitioning letter kept as it comes, the key count read
    // whatever the locality), the key list of a global index, the
    // partitions.
    int16_t PartBase8(CSS_IdxSet* e, CSS_IdxDDL* d)
    {
        OraRec r(OraIdxPbe);
        if (int16_t rc = OneRow(PrcIdxPartBase, e->IdxOBid, &r, __LINE__))
            return rc;
        // OneIndex calls this method only when CopyIdxParts is set, so PartEntry takes the record
        // from the request's index heap.
        auto* b = static_cast<s_CSSInt_RecPBaseOra*>(PartEntry(sizeof(s_CSSInt_RecPBaseOra)));
        if (!b)
            return NoStorage(__LINE__);
        OraIdx8Rec(d)->pPartBase = b;
        b->pIdxBase = d;
        b->SlotCnt = r.Int(PbPartCnt);
        b->KeyCnt = std::clamp<int32_t>(r.Int(PbKeyCnt), 0, CSS_MAX_KEY_COLS);
        OraIdxPartStorage(b, Storage(r, kBaseCols));
        // The letter is fetched by column name, whereas PartBase reads the type as a number by
        // position. It is not turned into 3 for composite ones.
        b->Type = r.ChrOf(":PartType");
        b->Mode = r.Chr(PbPartLoc);
        b->Align = r.Chr(PbPartAlign);
        b->Logging = r.Chr(PbLogFlag);
        b->BufPool = r.Chr(PbBPool);
        if (!SinkOpt(r.Var(PbTSName), &b->pTSName))
            return NoStorage(__LINE__);
        if (b->Mode == 'G')
            if (int16_t rc = Keys(e, OraIdxPck, b->KeyCnt, b, &b->pPartKeys))
                return rc;
        return Partitions(e->IdxOBid, b);
    }

    // Fills the definition record of one index through a working copy in the 9 form. The copy has
    // to be written back with OraIdxRecPut before any return that follows, or the values read into
    // it are lost.
    int16_t OneIndex(CSS_IdxSet* e)
    {
        OraRec r(OraIdxDdl);
        if (int16_t rc = OneRow(PrcDdlIndex, e->IdxOBid, &r, __LINE__))
            return rc;
        CSS_IdxDDL* d = e->pIdxDDL;
        // A definition record that an earlier step left on the index is reused, so what it already
        // holds survives. Only a new one gets its object number here.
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
        // The copy is put back before the error leaves, so the storage values read up to here are
        // kept even though the table space name is not.
        if (!SinkOpt(r.Var(DdTSName), &o->pTSName)) {
            OraIdxRecPut(d, w);
            // 7.3 names the name it could not keep.
            return OraRel().Parts7 ? OraRefuse(C, CSSERR_STRSINKFAIL, __LINE__, "TSName") : NoStorage(__LINE__);
        }
        // Both flags are taken from the catalog's type letter and have to be set before a join
        // index has that letter replaced by 'J' just below.
        e->IOTManaged = o->Type == 'I' || o->Type == 'O';
        e->LOBManaged = o->Type == 'L';
        if (e->Join)
            o->Type = 'J';
        const bool own8 = OraRel().CopyIdxParts;
        // PartBase hangs its records on the working copy, so it has to run before the copy is
        // written back.
        int16_t rc = o->Partition == 'Y' && !own8 ? PartBase(e, o) : 0;
        OraIdxRecPut(d, w);
        // The 8.0.3 base goes straight into the index's own record, so this step comes after
        // OraIdxRecPut; in the other order the write-back would follow the link it sets.
        if (!rc && o->Partition == 'Y' && own8)
            rc = PartBase8(e, d);
        return rc;
    }
};

}  // namespace

int16_t OraIdxStorage(OraCall& c, CSS_IdxRec* rec)
{
    Stg s{c, rec, OraNamesOf(rec->pTbl)};
    int n = 0;
    // The walk ends at the end of the list or after NumIdx entries, whichever comes first. Entries
    // passed over for EmptyUnqRel count towards NumIdx too. The first index that fails ends the
    // step with its code.
    for (CSS_IdxSet* e = rec->pIdx; e && n < rec->NumIdx; e = e->pNext, ++n)
        if (!e->EmptyUnqRel)
            if (int16_t rc = s.OneIndex(e))
                return rc;
    return 0;
}

// ---- internalising ------------------------------------------------------------------------

namespace {

// 8.0.3's copies of an index's partition records in the cache's record
// heap, each hung on the cached index as it is made, their table spaces
// bound; false when an entry cannot be had (the copies made so far stay).
bool CopyPartitions8(const s_CSSInt_RecPBaseOra* from, s_CSSIntIdx* idx, s_CSS_IntDBAlias* dba)
{
    auto* b = static_cast<s_CSSInt_IdxPBaseOra*>(OraRecEntry(sizeof(s_CSSInt_IdxPBaseOra)));
    if (!b)
        return false;
    OraIdx8(idx)->pPartBase = b;
    b->pIdxBase = CssIdxHome(idx);
    b->SlotCnt = from->SlotCnt;
    // The count is held to the limit again because it sizes the key array below and bounds the
    // names copied into it.
    b->KeyCnt = std::clamp<int32_t>(from->KeyCnt, 0, CSS_MAX_KEY_COLS);
    OraIdxPartStorage(b, *from);
    // Only the pointer is copied, here and for the partition names below. The text was stored by
    // OraSink during the read and not in the request's index heap, from which the source records
    // come.
    b->pTSName = from->pTSName;
    b->Type = from->Type;
    b->Mode = from->Mode;
    b->Align = from->Align;
    b->Logging = from->Logging;
    b->BufPool = from->BufPool;
    OraLocTsp(dba, b->pTSName, &b->pTblSpc);
    if (b->Mode == 'G') {
        const size_t n = static_cast<size_t>(b->KeyCnt);
        auto* k = static_cast<s_CSSInt_IdxPKeysOra*>(
            OraRecEntry(offsetof(s_CSSInt_IdxPKeysOra, pColName) + std::max<size_t>(n, 1) * sizeof(char*)));
        if (!k)
            return false;
        b->pPartKeys = k;
        k->pIdxBase = b;
        k->NumCols = b->KeyCnt;
        // The names copied are the fewer of those the source has and those the new array holds: a
        // source with 3 and a KeyCnt of 2 gives 2. Without a source list the entries stay null.
        if (const s_CSSInt_RecPKeysOra* rk = from->pPartKeys)
            std::copy_n(rk->pColName, std::clamp<int32_t>(rk->NumCols, 0, b->KeyCnt), k->pColName);
    }
    s_CSSInt_IdxPSlotOra** tail = &b->pPartSlot;
    for (const s_CSSInt_RecPSlotOra* p = from->pPartSlot; p; p = p->pNext) {
        const size_t len = static_cast<size_t>(std::max(p->HiBoundLen, 0));
        auto* s = static_cast<s_CSSInt_IdxPSlotOra*>(OraRecEntry(offsetof(s_CSSInt_IdxPSlotOra, HiBoundVal) + len + 1));
        if (!s)
            return false;
        s->pIdxBase = b;
        s->PartId = p->PartId;
        OraIdxPartStorage(s, *p);
        s->pPartName = p->pPartName;
        s->pTSName = p->pTSName;
        s->HiBoundLen = static_cast<int32_t>(len);
        s->Logging = p->Logging;
        s->BufPool = p->BufPool;
        s->SysName = p->SysName;
        // Only the text itself is copied; the byte behind it is the zero of the fresh record.
        // Bound later copies that byte along as the terminator.
        std::memcpy(s->HiBoundVal, p->HiBoundVal, len);
        OraLocTsp(dba, s->pTSName, &s->pTblSpc);
        *tail = s;
        tail = &s->pNext;
    }
    return true;
}

}  // namespace

int16_t OraIntIDX(s_CSSIntIdx* idx, CSS_IdxDDL* rec, int16_t)
{
    // Moves one index from the read into the cache by way of working copies in the 9 form. With a
    // null index or record it only traces its entry and succeeds.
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
        // A join index has its columns in the join parts, so its own column counts are cleared.
        // Those parts are taken over by pointer, and their owner links are turned to the cached
        // index.
        idx->NumCols = idx->KeyCols = 0;
        if (from->pJoinCol)
            from->pJoinCol->pOwnIdx = CssIdxHome(idx);
        if (from->pJoinPred)
            from->pJoinPred->pOwnIdx = CssIdxHome(idx);
    }
    // The name is saved because the next line overwrites the whole block, this pointer included.
    // It is put back for 7.3 alone; the other releases take the one from the read.
    const char* cls = to->R.pClsName;
    to->R = *from;
    if (OraRel().Parts7) {
        to->R.Type = 'N';   // 7.3's indexes are all plain ones
        to->R.pClsName = cls;   // and its read names no cluster
    }
    // The constraint states come from the build entry behind the record. Without one, the cached
    // index keeps the states it had.
    if (const CSS_IdxSet* e = rec->pIdxBld) {
        to->Defer = static_cast<char>(e->Defer);
        to->DeferInit = static_cast<char>(e->DeferInit);
        if (!OraRel().Letters8)   // 8.0.3 has no validated state
            to->Validated = e->Validated ? 'Y' : 'N';
    }
    s_CSS_IntDBAlias* dba = idx->pTbl ? idx->pTbl->pDBAlias : nullptr;
    OraLocTsp(dba, to->R.pTSName, &to->pTblSpc);
    // Written back before the 8.0.3 copies are made, because CopyPartitions8 sets pPartBase
    // directly in the cached index. From here on the working copy is only read.
    OraIdxPut(idx, w);
    if (OraRel().CopyIdxParts) {
        // 8.0.3 keeps copies of the read's partition records in the cache.
        const s_CSSInt_RecPBaseOra* rb = to->R.Partition == 'Y' ? OraIdx8Rec(rec)->pPartBase : nullptr;
        if (rb && !CopyPartitions8(rb, idx, dba)) {
            KqtErrPush(&c.Td()->Edata, 1, CSSERR_CREIDXERR, "HeapAllocFail");
            return OraFail(c, KQT_FAILED, __LINE__);
        }
        return OraSuccess(c, __LINE__);
    }
    // These releases take over the records of the read, so the base is reached by pointer and
    // changes to it need no second write-back. The loops below bind the table spaces of the base,
    // its partitions and their sub-partitions.
    s_CSSInt_IdxPBaseOra8i* b = to->R.Partition == 'Y' ? to->R.pPartBase : nullptr;
    if (!b)
        return OraSuccess(c, __LINE__);
    b->pIdxBase = CssIdxHome(idx);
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

    // Hands out zeroed pieces of the build's heap. The first failure clears Ok for good, and later
    // calls return null without asking the heap, so a caller may stop at once and leave the report
    // to OraDdlIDX. Sizes above INT32_MAX are turned down because the heap call takes 32 bits.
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
    // A copy of a partition's bound text with its terminator into *out,
    // when it has one; false when it cannot be had.
    bool Bound(const char* val, int32_t len, const char** out)
    {
        // No bound is not an error: the target pointer is left alone, and it is null in a fresh
        // part.
        if (len <= 0)
            return true;
        auto* text = static_cast<char*>(Part(static_cast<size_t>(len) + 1));
        if (text) {
            // Copies one byte more than the length. The cached record has that byte, since it was
            // allocated with the length plus one, and a bound of 12 characters thus gives a text
            // of 13 bytes.
            std::memcpy(text, val, static_cast<size_t>(len) + 1);
            *out = text;
        }
        return text != nullptr;
    }
    // A copy of a cached key list, of the form the base `base` keeps.
    template <class CK, class DB>
    auto* Keys(const CK* k, DB* base)
    {
        using DK = std::remove_pointer_t<decltype(base->pPartKeys)>;
        const int32_t n = std::max(k->NumCols, 0);
        auto* d = static_cast<DK*>(Part(offsetof(DK, pColName) + std::max<size_t>(n, 1) * sizeof(char*)));
        if (d) {
            d->pIdxBase = base;
            d->NumCols = n;
            std::copy_n(k->pColName, n, d->pColName);
        }
        return d;
    }
};

// The number 3 is the one PartBase sets for an index with sub-partitions. A number outside 1 to 3
// gives 'U'.
char PartTypeLetter(int32_t t) { return t == 1 ? 'R' : t == 2 ? 'H' : t == 3 ? 'C' : 'U'; }

void Joins(IdxDdl& d, const s_Ora9i_IdxRec& from, s_CSSDDL_Index* obj, s_Oracle9i_Idx* o)
{
    if (const s_CSSInt_OraJoinCols* jc = from.pJoinCol) {
        const int32_t n = std::max(jc->ColCnt, 0);
        // The columns lie in an array at the end of the part, with room for at least one. A part
        // is hung on the object only once filled, and a refusal leaves through Ok without trying
        // the second part.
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
    // Part clears Ok when it fails, which ends this loop and the partition loop that called it.
    // Sub-partitions copied before that stay linked.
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

// What a partition base part takes from its cached base alike in every
// release.
template <class D, class C>
void BaseFields(D* base, const C* b, s_CSSDDL_Index* obj)
{
    base->pIdxBase = obj;
    base->SlotCnt = b->SlotCnt;
    base->KeyCnt = b->KeyCnt;
    base->pTSName = b->pTSName;
    base->Mode = b->Mode;
    base->Align = b->Align;
    base->Logging = b->Logging;
    base->BufPool = b->BufPool;
}

void Partitions(IdxDdl& d, const s_CSSInt_IdxPBaseOra8i* b, s_Oracle9i_Idx* o, s_CSSDDL_Index* obj)
{
    auto* base = static_cast<s_CSSDDL_IdxPBaseOra8i*>(d.Part(sizeof(s_CSSDDL_IdxPBaseOra8i)));
    if (!base)
        return;
    o->pPartBase = base;
    BaseFields(base, b, obj);
    OraDdlStorage(base, b->Stg);
    base->SubPartKeyCnt = b->SubPartKeyCnt;
    base->DefSubPartCnt = b->DefSubPartCnt;
    base->Type = PartTypeLetter(b->PartType);
    // A key list that cannot be had leaves a null pointer and clears Ok, so the partition loop
    // below does not start.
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
        // The bound is copied before the partition is linked, so a partition whose bound could not
        // be had does not appear in the list.
        if (!d.Bound(p->HiBoundVal, p->HiBoundLen, &q->pHiBoundVal))
            return;
        *tail = q;
        tail = &q->pNext;
        // Comes last for the partition, when it is linked and its bound is in place; a failure in
        // here is seen by the loop's test of Ok.
        SubPartitions(d, p, q);
    }
}

// An 8.0.3 index partition part's storage from its cached record: extents
// in bytes.
template <class D, class S>
void IdxPartDdlStorage(D* d, const S& s)
{
    d->PctFree = s.PctFree;
    d->InitTran = s.InitTran;
    d->MaxTran = s.MaxTran;
    d->InitExt = s.QInitExt;
    d->NextExt = s.QNextExt;
    d->MinExt = s.MinExt;
    d->MaxExt = s.MaxExt;
    d->PctIncr = s.PctIncr;
    d->FreeList = s.FreeList;
}

// 8.0.3's partition parts from its own cached records: the base (the
// catalog's partitioning letter copied), a global index's key list, the
// partitions with their bounds.
void Partitions8(IdxDdl& d, const s_CSSInt_IdxPBaseOra* b, s_Oracle8_Idx* o, s_CSSDDL_Index* obj)
{
    auto* base = static_cast<s_CSSDDL_IdxPBaseOra*>(d.Part(sizeof(s_CSSDDL_IdxPBaseOra)));
    if (!base)
        return;
    o->pPartBase = base;
    BaseFields(base, b, obj);
    IdxPartDdlStorage(base, *b);
    base->Type = b->Type;
    // The assignment inside the condition makes a failed key copy end the function, while an index
    // without keys to copy goes on to its partitions.
    if (b->Mode == 'G' && b->pPartKeys && !(base->pPartKeys = d.Keys(b->pPartKeys, base)))
        return;
    s_CSSDDL_IdxPSlotOra** tail = &base->pPartSlot;
    for (const s_CSSInt_IdxPSlotOra* p = b->pPartSlot; p; p = p->pNext) {
        auto* q = static_cast<s_CSSDDL_IdxPSlotOra*>(d.Part(sizeof(s_CSSDDL_IdxPSlotOra)));
        if (!q)
            return;
        q->pIdxBase = base;
        q->PartId = p->PartId;
        IdxPartDdlStorage(q, *p);
        q->pPartName = p->pPartName;
        q->pTSName = p->pTSName;
        q->HiBoundLen = p->HiBoundLen;
        q->Logging = p->Logging;
        q->BufPool = p->BufPool;
        q->SysName = p->SysName;
        *tail = q;
        tail = &q->pNext;
        if (!d.Bound(p->HiBoundVal, p->HiBoundLen, &q->pHiBoundVal))
            return;
    }
}

// The index part in the 9 form, of which the release's own bytes are
// written when it is done: storage, flags, join and partition parts.
void IdxPart(IdxDdl& d, const s_CSSIntIdx* idx, const s_Ora9i_Idx* from, s_CSSDDL_Index* obj)
{
    // 8.1.5's part is the 9 part without the join parts, 8.0.3's the 9 part
    // cut after pPartBase.
    OraCutPart<s_Oracle9i_Idx> part(obj->DbmsData.Area, OraRel().IdxObjPart);
    // The fields are set on a working part that is written to the object's area when it goes out
    // of scope. OraDdlIDX relies on this: IdxPart has to have returned before Partitions8 sets
    // pPartBase in that area.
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
    if (idx->Join && OraRel().HasBmj)
        Joins(d, from->R, obj, o);
    if (d.Ok && o->Partition == 'Y' && from->R.pPartBase)
        Partitions(d, from->R.pPartBase, o, obj);
}

KQT_HHEAP DdlHeap(OraCall& c) { return static_cast<CSS_ThrdBlk*>(c.Td()->pCssTb)->hDDLHeap; }

// Traces the index under its own creator if it has one and otherwise under the table's. Null
// pointers are caught here, so the callers may trace before they test their arguments.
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
    // Ok starts out true and gathers the failures of the helpers below, which return nothing
    // themselves. It is looked at before the 8.0.3 step and once more at the end.
    IdxDdl d{DdlHeap(c)};
    IdxPart(d, idx, from, obj);
    // 8.0.3's partition parts go into its own part once the cut part is written.
    if (OraRel().CopyIdxParts && d.Ok) {
        // The cached index is read in its 8.0.3 layout because CopyPartitions8 hung the partition
        // copies there, not in the 9 form held in w.
        u_CSS_DbmsIdxArea part = CssIdxPart(idx);
        const s_Ora8_Idx* i8 = reinterpret_cast<const s_Ora8_Idx*>(part.Area);
        if (i8->Partition == 'Y' && i8->pPartBase)
            Partitions8(d, i8->pPartBase, CssDdlOraPart<s_Oracle8_Idx>(obj), obj);
    }
    // A single report covers any part that could not be had. The parts already linked to the
    // object stay where they are.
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
        // The object's name is replaced only when the read gave a constraint name; otherwise it
        // keeps the one it has.
        if (from->R.pConName)
            obj->pName = from->R.pConName;
        o->Unique = idx->UniqueFlag ? 'Y' : 'N';
        o->pIdxCid = idx->pCreatorID;
        o->pIdxName = idx->pIndexName;
    }
    // A key marked EmptyUnqRel has no storage step in OraIdxStorage either, so there is nothing to
    // copy for it. Whether its states are still written depends on the size of the release's part,
    // tested below.
    if (!idx->EmptyUnqRel) {
        OraKeyStorage(o, from->R);
        o->Logging = from->R.Logging;
        o->BufPool = from->R.BufPool;
    } else if (OraRel().UnqObjPart == sizeof(s_Oracle8_Unq)) {
        // 8.1.5 and 8.0.3 take the key's states with its storage only.
        return OraSuccess(c, __LINE__);
    }
    // Reached with storage copied, or without it on releases whose part is not of the 8 size. On
    // those a key marked EmptyUnqRel still gets its deferral and validation states.
    o->Deferrable = from->Defer;
    o->DeferInitial = from->DeferInit;
    if (!own8)
        o->Validated = from->Validated;
    return OraSuccess(c, __LINE__);
}
