// csscr92e - table storage detail of the Oracle catalog driver: ETbl reads
// a cached table's counts and, when the Oracle part is wanted, its storage,
// supplemental log groups, partitions and sub-partitions with their LOBs,
// its index-organised base and overflow and its LOB segments into records
// of the cache's record heap; for a view, its query text.
//
// Catalog rows are checked before use: a column number outside the cached
// column array, more key or group columns than announced, a group column
// before its group or a high bound longer than its column is skipped, never
// written past an entry; a skipped key or group column leaves a notice for
// the caller.
#include "csscr92.h"
#include "cssnotice.h"

#include <cstdio>

namespace {

enum { ExRowCount, ExColCount, ExIns, ExUpd, ExDel };
// OraTblDDef
enum {
    DdPctFree, DdPctUsed, DdInitTran, DdMaxTran, DdInitExt, DdNextExt, DdMinExt, DdMaxExt, DdPctIncr, DdLists,
    DdGroups, DdTsBlkSize, DdParallel, DdInstances, DdCacheStat, DdClsObjId, DdSpcObjId, DdTblFlag, DdObjFlag,
    DdChkCount, DdSpare1, DdTSName, DdClsIot
};
enum { SlConName, SlConId, SlColId, SlDefer };

// One ETbl call: the engine call, the request, the cached table, its Oracle
// part in the request and the object number input.
struct ETbl {
    OraCall& C;
    CSS_TblRec* Rec;
    s_CSS_IntTbl* Tbl;
    s_AuxOra92* Aux;
    OraNames N;
    OraRec In{OraObjEQC};
};

// The number of cached columns of a table.
int32_t CachedCols(const s_CSS_IntTbl* t)
{
    const s_CSS_IntColArray* cols = t ? CssTblCols(t) : nullptr;
    return cols ? std::max<int32_t>(cols->NumCols, 0) : 0;
}

int16_t NoEntry(ETbl& e, int32_t line)
{
    return OraNoStorage(e.C, line, Ora8iTexts() ? "GetPartEle Cid=%s,Tbl=%s" : "%s.%s", e.N.Cid, e.N.Tbl);
}

// A sunk name, or null for an empty one; `ok` false when the sink refuses.
const char* SinkOpt(std::string_view s, bool* ok)
{
    if (s.empty())
        return nullptr;
    const char* p = OraSink(s);
    if (!p)
        *ok = false;
    return p;
}

char BufPool(int32_t cacheStat)
{
    return cacheStat == 1 ? 'K' : cacheStat == 2 ? 'R' : 'D';
}

// Not found names the alias as 8.1.5 and 7.3 write it.
int16_t NotFound(ETbl& e, int32_t line)
{
    return OraNotFound(e.C, line, OraAliasTexts() ? "DBAlias=%s Cid=%s,Tbl=%s" : "%s.%s.%s", e.N.Alias, e.N.Cid, e.N.Tbl);
}

// The storage row of the table, the part marked as Oracle's of this release.
int16_t StorageRow(ETbl& e, OraRec* r)
{
    int16_t rc = OraOneRow(e.C, PrcDdlObject, &e.In, r);
    if (rc == RDB_END_OF_DATA)
        return NotFound(e, __LINE__);
    if (rc)
        return OraFail(e.C, rc, __LINE__);
    e.Rec->TblAux.DBMSType = DBMS_ORACLE;
    e.Rec->TblAux.DBMSRel = OraRel().DllVer;
    return 0;
}

// The storage values every release's table part holds alike.
template <class Aux>
void StorageValues(const OraRec& r, Aux* a)
{
    a->PctFree = r.Int(DdPctFree);
    a->PctUsed = r.Int(DdPctUsed);
    a->InitTran = r.Int(DdInitTran);
    a->MaxTran = r.Int(DdMaxTran);
    a->InitExt = r.Int(DdInitExt);
    a->NextExt = r.Int(DdNextExt);
    a->MinExt = r.Int(DdMinExt);
    a->MaxExt = r.Int(DdMaxExt);
    a->PctIncr = r.Int(DdPctIncr);
    a->FreeList = r.Int(DdLists);
    a->FreeLGrp = r.Int(DdGroups);
    a->TsBlkSize = r.Int(DdTsBlkSize);
    a->Parallel = r.Int(DdParallel);
    a->ParaInst = r.Int(DdInstances);
    a->ChkCount = static_cast<int16_t>(r.Int(DdChkCount));
    a->QInitExt = int64_t{a->InitExt} * a->TsBlkSize;
    a->QNextExt = int64_t{a->NextExt} * a->TsBlkSize;
}

int16_t Storage(ETbl& e)
{
    OraRec r(OraTblDdl);
    if (int16_t rc = StorageRow(e, &r))
        return rc;
    s_AuxOra92* a = e.Aux;
    StorageValues(r, a);
    a->TblFlag = r.Int(DdTblFlag);
    a->ObjFlag = r.Int(DdObjFlag);
    if (OraRel().Has92Parts)
        a->Compress = (r.Int(DdSpare1) & 0x800) ? 'Y' : 'N';
    bool ok = true;
    if (!r.Var(DdTSName).empty()) {
        a->SpcObjId = r.Int(DdSpcObjId);
        a->pTBSpace = SinkOpt(r.Var(DdTSName), &ok);
    }
    if (!r.Var(DdClsIot).empty()) {
        a->ClsObjId = r.Int(DdClsObjId);
        if (a->TblType == 'C')
            a->pCluster = SinkOpt(r.Var(DdClsIot), &ok);
        else if (a->TblType == 'I' || a->TblType == 'O')
            a->pIOTName = SinkOpt(r.Var(DdClsIot), &ok);
    }
    a->Cache = (a->TblFlag & 0x8) ? 'Y' : 'N';
    a->Logged = (a->TblFlag & 0x20) ? 'N' : 'Y';
    a->BufPool = BufPool(r.Int(DdCacheStat));
    // 8.1.5 names the name that could not be kept.
    if (!ok && OraRel().SinkChecked)
        return OraRefuse(e.C, CSSERR_STRSINKFAIL, __LINE__, "%s",
                         !r.Var(DdTSName).empty() && !a->pTBSpace ? "TBSpace" : "Cluster");
    return ok ? 0 : NoEntry(e, __LINE__);
}

// A name of 7.3's part sunk where the row gives one, with its object id; a
// name that cannot be kept fails the read naming it (what came before stays).
int16_t Named7(ETbl& e, std::string_view name, int32_t id, int32_t* idOut, const char** out, const char* tag)
{
    if (name.empty())
        return 0;
    *idOut = id;
    if (!(*out = OraSink(name)))
        return OraRefuse(e.C, CSSERR_STRSINKFAIL, __LINE__, "%s", tag);
    return 0;
}

// 7.3's storage: the one row into its own part, the cache value kept as
// the catalog's number, then the table space and cluster names.
int16_t Storage7(ETbl& e)
{
    OraRec r(OraTblDdl);
    if (int16_t rc = StorageRow(e, &r))
        return rc;
    s_AuxOra7* a = OraAux7(&e.Rec->TblAux);
    StorageValues(r, a);
    a->Cache = r.IntOf(":Cache");
    if (int16_t rc = Named7(e, r.Var(DdTSName), r.Int(DdSpcObjId), &a->SpcObjId, &a->pTBSpace, "TBSpace"))
        return rc;
    return Named7(e, r.VarOf(":ClusterName"), r.Int(DdClsObjId), &a->ClsObjId, &a->pCluster, "Cluster");
}

// Why a supplemental log group's column row cannot be kept, or null: the
// group's first row came before it, the table has its column and the group
// room for it (`announced`: the count the group's first row gave).
std::string SupplementalFault(const ETbl& e, const s_CSSInt_OraSuppLog* group, int32_t colNo, int32_t announced)
{
    if (!group)
        return "it comes before its group's first row";
    if (!OraColName(e.Tbl, colNo))
        return "the table has no column " + std::to_string(colNo);
    if (group->ColCnt < group->ColRoom)
        return "";
    if (announced > group->ColRoom)
        return "its group announced " + std::to_string(announced) + " columns of a table of " +
               std::to_string(CachedCols(e.Tbl));
    return "it is past the " + std::to_string(announced) + " columns its group announced";
}

// The supplemental log groups, appended in arrival order; a row of a group
// comes after the group's first row ('A') and within its announced count:
// any other is skipped with a notice naming it.
int16_t Supplemental(ETbl& e)
{
    OraRec r(OraTblSlog);
    OraCursor cur(e.C, PrcGetSuppl);
    if (int16_t rc = cur.Open(&e.In, &r))
        return OraFail(e.C, rc, __LINE__);
    s_CSSInt_OraSuppLog* group = nullptr;
    s_CSSInt_OraSuppLog** tail = &e.Aux->pSupp;
    int32_t announced = 0;
    int16_t rc = 0;
    while ((rc = cur.Fetch()) == 0) {
        if (r.Chr(SlDefer) == 'A') {
            // A group names columns of the table: no more than it has.
            announced = r.Int(SlColId);
            int32_t room = std::clamp<int32_t>(announced, 0, CachedCols(e.Tbl));
            size_t size = offsetof(s_CSSInt_OraSuppLog, pColName) + static_cast<size_t>(std::max(room, 1)) * sizeof(char*);
            group = static_cast<s_CSSInt_OraSuppLog*>(OraRecEntry(size));
            bool ok = group != nullptr;
            if (ok) {
                group->pTbl = e.Tbl;
                group->DBMSIntId = r.Int(SlConId);
                group->ColRoom = static_cast<int16_t>(std::min<int32_t>(room, INT16_MAX));
                group->pName = SinkOpt(r.Var(SlConName), &ok);
            }
            if (!ok) {
                cur.Close();
                return NoEntry(e, __LINE__);
            }
            *tail = group;
            tail = &group->pNext;
            continue;
        }
        const int32_t colNo = r.Int(SlColId);
        if (const std::string why = SupplementalFault(e, group, colNo, announced); !why.empty()) {
            const std::string name = group && group->pName ? std::string(" ") + group->pName : "";
            CssSkipNotice(e.C.Td(), "Oracle", CssNoticeTable(e.Tbl),
                          "supplemental log group" + name + " column " + std::to_string(colNo), why);
            continue;
        }
        group->pColName[group->ColCnt++] = OraColName(e.Tbl, colNo);
        group->Defer = r.Chr(SlDefer);
    }
    cur.Close();
    return rc == RDB_END_OF_DATA ? 0 : OraFail(e.C, rc, __LINE__);
}

// ---- partitions ----------------------------------------------------------------------
enum {
    PbCnt, PbKeyCnt, PbType, PbPctFree, PbPctUsed, PbInitTran, PbMaxTran, PbInitExt, PbNextExt, PbMinExt, PbMaxExt,
    PbPctIncr, PbLists, PbGroups, PbTsBlkSize, PbLog, PbBPool, PbTSName, PbSpare2
};
enum { PkNum, PkPos };
// Partition slots (simple and composite share their first 21 columns).
enum {
    PsObj, PsNum, PsPctFree, PsPctUsed, PsInitTran, PsMaxTran, PsInitExt, PsNextExt, PsMinExt, PsMaxExt, PsPctIncr,
    PsLists, PsGroups, PsTsBlkSize, PsHiLen, PsLog, PsBPool, PsComp, PsName, PsTSName, PsHiVal, PsSubCnt
};
enum {
    SsObj, SsNum, SsPctFree, SsPctUsed, SsInitTran, SsMaxTran, SsInitExt, SsNextExt, SsMinExt, SsMaxExt, SsPctIncr,
    SsLists, SsGroups, SsTsBlkSize, SsLog, SsBPool, SsName, SsTSName, SsHiLen, SsHiVal
};
enum {
    PlSegObj, PlChunk, PlPctVers, PlInitExt, PlNextExt, PlMinExt, PlMaxExt, PlPctIncr, PlLists, PlGroups, PlTsBlkSize,
    PlColNum, PlRowStg, PlFlags, PlBPool, PlSysName, PlTSName, PlSegName
};
enum {
    PdChunk, PdPctVers, PdInitExt, PdNextExt, PdMinExt, PdMaxExt, PdPctIncr, PdLists, PdGroups, PdTsBlkSize, PdRowStg,
    PdFlags, PdBPool, PdColName, PdTSName
};

// The storage integers of a row whose columns run from PctFree to TsBlkSize
// (PctUsed at pctFree + 1 unless `noUsed`).
void StorageOf(const OraRec& r, int pctFree, s_OraStorage* s, bool noUsed = false)
{
    int c = pctFree;
    s->PctFree = r.Int(c++);
    if (!noUsed)
        s->PctUsed = r.Int(c++);
    s->InitTran = r.Int(c++);
    s->MaxTran = r.Int(c++);
    s->InitExt = r.Int(c++);
    s->NextExt = r.Int(c++);
    s->MinExt = r.Int(c++);
    s->MaxExt = r.Int(c++);
    s->PctIncr = r.Int(c++);
    s->FreeList = r.Int(c++);
    s->FreeLGrp = r.Int(c++);
    s->TsBlkSize = r.Int(c++);
    s->QInitExt = int64_t{s->InitExt} * s->TsBlkSize;
    s->QNextExt = int64_t{s->NextExt} * s->TsBlkSize;
}

// Cache and logging of a LOB from its flags.
void LobFlags(int32_t flags, char* cache, char* logging)
{
    switch (OraRel().LobMask ? flags & OraRel().LobMask : flags) {
    case 1: *cache = 'N'; *logging = 'Y'; break;
    case 2: *cache = 'N'; *logging = 'N'; break;
    case 8: *cache = 'R'; *logging = 'Y'; break;
    case 16: *cache = 'R'; *logging = 'N'; break;
    default: *cache = 'Y'; *logging = 'Y'; break;
    }
}

// Runs a row loop of `p` for object number `objNum`, calling `use` for each
// row; `use` answers 0 or the member's failure (already through the exit).
template <class Use>
int16_t Loop(ETbl& e, OraProcId p, OraList out, int32_t objNum, Use use)
{
    OraRec r(out);
    OraRec in(OraObjEQC);
    in.SetInt(0, objNum);
    OraCursor cur(e.C, p);
    if (int16_t rc = cur.Open(&in, &r))
        return OraFail(e.C, rc, __LINE__);
    int16_t rc = 0;
    while ((rc = cur.Fetch()) == 0)
        if (int16_t f = use(r)) {
            cur.Close();
            return f;
        }
    cur.Close();
    return rc == RDB_END_OF_DATA ? 0 : OraFail(e.C, rc, __LINE__);
}

// A key list of `room` names filled by position; rows outside it, or naming
// a column the table lacks, are skipped with a notice.
template <class Base, class KeyList>
int16_t Keys(ETbl& e, OraProcId p, Base* pb, int32_t room, KeyList** out)
{
    // A key names columns of the table: no more than it has, whatever the catalog announces.
    room = std::clamp<int32_t>(room, 0, CachedCols(e.Tbl));
    auto* k = static_cast<KeyList*>(
        OraRecEntry(offsetof(KeyList, pColName) + static_cast<size_t>(std::max(room, 1)) * sizeof(char*)));
    if (!k)
        return NoEntry(e, __LINE__);
    k->pTblBase = pb;
    k->NumCols = room;
    *out = k;
    const char* what = p == PrcPartKeys ? "partition key" : "sub-partition key";
    return Loop(e, p, OraTblPck, e.Rec->DBMSIntID, [&](const OraRec& r) -> int16_t {
        const int32_t pos = r.Int(PkPos);
        const char* col = OraColName(e.Tbl, r.Int(PkNum));
        if (col && pos >= 1 && pos <= room)
            k->pColName[pos - 1] = col;
        else
            OraKeyRowSkipped(e.C, CssNoticeTable(e.Tbl), what, e.Tbl, pos, r.Int(PkNum), room);
        return 0;
    });
}

// A partition LOB entry from a LOB row, appended to `*tail`.
int16_t PartLob(ETbl& e, const OraRec& r, bool deflt, s_CSSInt_TblPLobOra8i*** tail)
{
    auto* l = static_cast<s_CSSInt_TblPLobOra8i*>(OraRecEntry(sizeof(s_CSSInt_TblPLobOra8i)));
    if (!l)
        return NoEntry(e, __LINE__);
    bool ok = true;
    const int base = deflt ? static_cast<int>(PdChunk) : static_cast<int>(PlChunk);
    l->Chunk = r.Int(base);
    l->PctVers = r.Int(base + 1);
    l->InitExt = r.Int(base + 2);
    l->NextExt = r.Int(base + 3);
    l->MinExt = r.Int(base + 4);
    l->MaxExt = r.Int(base + 5);
    l->PctIncr = r.Int(base + 6);
    l->FreeList = r.Int(base + 7);
    l->FreeGrp = r.Int(base + 8);
    l->TsBlkSize = r.Int(base + 9);
    l->QInitExt = int64_t{l->InitExt} * l->TsBlkSize;
    l->QNextExt = int64_t{l->NextExt} * l->TsBlkSize;
    if (deflt) {
        l->RowStg = r.Chr(PdRowStg);
        LobFlags(r.Int(PdFlags), &l->Cache, &l->Logging);
        l->BufPool = r.Chr(PdBPool);
        l->SSysName = 'N';
        l->pColName = SinkOpt(r.Var(PdColName), &ok);
        l->pTSName = SinkOpt(r.Var(PdTSName), &ok);
    } else {
        l->SegObjId = r.Int(PlSegObj);
        l->RowStg = r.Chr(PlRowStg);
        LobFlags(r.Int(PlFlags), &l->Cache, &l->Logging);
        l->BufPool = r.Chr(PlBPool);
        l->SSysName = r.Chr(PlSysName);
        l->pColName = OraColName(e.Tbl, r.Int(PlColNum));
        l->pTSName = SinkOpt(r.Var(PlTSName), &ok);
        l->pLOBSName = SinkOpt(r.Var(PlSegName), &ok);
    }
    if (!ok)
        return NoEntry(e, __LINE__);
    **tail = l;
    *tail = &l->pNext;
    return 0;
}

int16_t Lobs(ETbl& e, OraProcId p, int32_t objNum, s_CSSInt_TblPLobOra8i** head)
{
    s_CSSInt_TblPLobOra8i** tail = head;
    const bool deflt = p == PrcPartDLob;
    return Loop(e, p, deflt ? OraParDLob : OraParLob, objNum,
                [&](const OraRec& r) { return PartLob(e, r, deflt, &tail); });
}

// The high bound of a row: at most what its column carries and what the
// row announces; the entry has room for it.
std::string_view HiBound(const OraRec& r, int lenCol, int valCol)
{
    std::string_view v = r.Var(valCol);
    const int32_t n = std::max<int32_t>(r.Int(lenCol), 0);
    return v.substr(0, static_cast<size_t>(n));
}

// The partition base row read into a new base record hung on `*hang`,
// with the values every release's base record holds; 0, or the member's
// failure.
template <class Base>
int16_t BaseRow(ETbl& e, OraRec& r, Base** hang)
{
    int16_t rc = OraOneRow(e.C, PrcPartBase, &e.In, &r);
    if (rc == RDB_END_OF_DATA)
        return NotFound(e, __LINE__);
    if (rc)
        return OraFail(e.C, rc, __LINE__);
    auto* pb = static_cast<Base*>(OraRecEntry(sizeof(Base)));
    if (!pb)
        return NoEntry(e, __LINE__);
    *hang = pb;
    pb->pTblBase = e.Tbl;
    pb->SlotCnt = r.Int(PbCnt);
    pb->KeyCnt = r.Int(PbKeyCnt);
    StorageOf(r, PbPctFree, &pb->Stg);
    pb->Logging = r.Chr(PbLog);
    pb->BufPool = r.Chr(PbBPool);
    bool ok = true;
    pb->pTSName = SinkOpt(r.Var(PbTSName), &ok);
    return ok ? 0 : NoEntry(e, __LINE__);
}

// A partition record of a partition row with room for its bound, holding
// the values every release's record holds; null when it cannot be had,
// `good` false when a name cannot be kept.
template <class Slot, class Base>
Slot* SlotOf(const OraRec& p, Base* pb, bool* good)
{
    std::string_view hi = HiBound(p, PsHiLen, PsHiVal);
    auto* s = static_cast<Slot*>(OraRecEntry(offsetof(Slot, HiBoundVal) + hi.size() + 1));
    if (!s)
        return nullptr;
    s->pTblBase = pb;
    s->PartId = p.Int(PsNum);
    StorageOf(p, PsPctFree, &s->Stg);
    s->HiBoundLen = static_cast<int32_t>(hi.size());
    s->Logging = p.Chr(PsLog);
    s->BufPool = p.Chr(PsBPool);
    std::string_view name = p.Var(PsName);
    s->pPartName = SinkOpt(name, good);
    s->SysName = name.substr(0, 5) == "SYS_P" ? 'Y' : 'N';
    s->pTSName = SinkOpt(p.Var(PsTSName), good);
    if (!hi.empty())   // a release without the column has no text at all
        std::memcpy(s->HiBoundVal, hi.data(), hi.size());
    return s;
}

int16_t Partitions(ETbl& e)
{
    OraRec r(OraTblPbe);
    int16_t rc = BaseRow(e, r, &e.Aux->pPartBase);
    if (rc)
        return rc;
    s_CSSInt_TblPBaseOra92* pb = e.Aux->pPartBase;
    std::string spare(r.Var(PbSpare2));
    if (!OraRel().Has92Parts) {
        // Columns of their own; the sub-partition type only makes the base composite.
        pb->DefSubPartCnt = r.IntOf(":DefSubPartCnt");
        pb->SubPartKeyCnt = r.IntOf(":SubPartKeyCols");
    } else if (!spare.empty()) {
        unsigned comp = 0, defSub = 0, subKeys = 0, subType = 0;
        std::sscanf(spare.c_str(), "%3x%4x%2x%2x", &comp, &defSub, &subKeys, &subType);
        pb->Compress = static_cast<int32_t>(comp);
        pb->DefSubPartCnt = static_cast<int32_t>(defSub);
        pb->SubPartKeyCnt = static_cast<int32_t>(subKeys);
        pb->SubPartType = static_cast<int32_t>(subType);
    }
    const bool sub = OraRel().Has92Parts ? pb->SubPartType != 0 : r.IntOf(":SubPartType") != 0;
    pb->PartType = sub ? 3 : r.Int(PbType);
    if ((rc = Keys(e, PrcPartKeys, pb, pb->KeyCnt, &pb->pPartKeys)))
        return rc;
    const bool composite = pb->PartType == 3;
    s_CSSInt_TblPSlotOra92** tail = &pb->pPartSlot;
    s_CSSInt_TblPSlotOra92* last = nullptr;
    rc = Loop(e, composite ? PrcComPartSlot : PrcPartSlot, composite ? OraTblCPse : OraTblPse, e.Rec->DBMSIntID,
              [&](const OraRec& p) -> int16_t {
                  bool good = true;
                  auto* s = SlotOf<s_CSSInt_TblPSlotOra92>(p, pb, &good);
                  if (!s || !good)
                      return NoEntry(e, __LINE__);
                  s->PartObjId = p.Int(PsObj);
                  s->Compress = p.Chr(PsComp);
                  s->NumSubParts = composite ? p.Int(PsSubCnt) : 0;
                  *tail = s;
                  tail = &s->pNext;
                  last = s;
                  return 0;
              });
    if (rc)
        return rc;
    if (last && last->NumSubParts > 0) {
        if ((rc = Keys(e, PrcSubPartKeys, pb, pb->SubPartKeyCnt, &pb->pSubPartKeys)))
            return rc;
        for (s_CSSInt_TblPSlotOra92* p = pb->pPartSlot; p; p = p->pNext) {
            s_CSSInt_TblSubPSlotOra92** st = &p->pSubPartSlot;
            rc = Loop(e, PrcSubPartSlot, OraTblSPse, p->PartObjId, [&](const OraRec& q) -> int16_t {
                std::string_view hi = HiBound(q, SsHiLen, SsHiVal);
                auto* s = static_cast<s_CSSInt_TblSubPSlotOra92*>(
                    OraRecEntry(offsetof(s_CSSInt_TblSubPSlotOra92, HiBoundVal) + hi.size() + 1));
                if (!s)
                    return NoEntry(e, __LINE__);
                bool good = true;
                s->pParSlot = p;
                s->SubPartObjId = q.Int(SsObj);
                s->SubPartId = q.Int(SsNum);
                StorageOf(q, SsPctFree, &s->Stg);
                s->Logging = q.Chr(SsLog);
                s->BufPool = q.Chr(SsBPool);
                std::string_view name = q.Var(SsName);
                s->pSubPartName = SinkOpt(name, &good);
                s->SysName = name.substr(0, 5) == "SYS_S" ? 'Y' : 'N';
                s->pTSName = SinkOpt(q.Var(SsTSName), &good);
                s->HiBoundLen = static_cast<int32_t>(hi.size());
                if (!hi.empty())   // a release without the column has no text at all
                    std::memcpy(s->HiBoundVal, hi.data(), hi.size());
                if (!good)
                    return NoEntry(e, __LINE__);
                *st = s;
                st = &s->pNext;
                return 0;
            });
            if (rc)
                return rc;
            if (e.Aux->PLobSeg == 'Y')
                for (s_CSSInt_TblSubPSlotOra92* s = p->pSubPartSlot; s; s = s->pNext)
                    if ((rc = Lobs(e, PrcSubPartLob, s->SubPartObjId, &s->pSubPartLOB)))
                        return rc;
        }
    }
    if (e.Aux->PLobSeg == 'Y') {
        if ((rc = Lobs(e, PrcPartDLob, e.Rec->DBMSIntID, &pb->pDefPartLOB)))
            return rc;
        for (s_CSSInt_TblPSlotOra92* p = pb->pPartSlot; p; p = p->pNext)
            if ((rc = Lobs(e, composite ? PrcComPartLob : PrcPartLob, p->PartObjId, &p->pPartLOB)))
                return rc;
    }
    return 0;
}

// 8.0.3's partitions: a base, its keys and its partitions in records of its
// own, hung on its own table part (no partitioning type, sub-partitions,
// partition LOBs or compression).
int16_t Partitions8(ETbl& e)
{
    OraRec r(OraTblPbe);
    s_CSSInt_TblPBaseOra** hang = &OraAux8(&e.Rec->TblAux)->pPartBase;
    int16_t rc = BaseRow(e, r, hang);
    if (rc)
        return rc;
    s_CSSInt_TblPBaseOra* pb = *hang;
    if ((rc = Keys(e, PrcPartKeys, pb, pb->KeyCnt, &pb->pPartKeys)))
        return rc;
    s_CSSInt_TblPSlotOra** tail = &pb->pPartSlot;
    return Loop(e, PrcPartSlot, OraTblPse, e.Rec->DBMSIntID, [&](const OraRec& p) -> int16_t {
        bool good = true;
        auto* s = SlotOf<s_CSSInt_TblPSlotOra>(p, pb, &good);
        if (!s || !good)
            return NoEntry(e, __LINE__);
        *tail = s;
        tail = &s->pNext;
        return 0;
    });
}

// ---- index-organised tables and LOB segments -------------------------------------------
enum {
    IoPctFree, IoPctThres, IoInitTran, IoMaxTran, IoInitExt, IoNextExt, IoMinExt, IoMaxExt, IoPctIncr, IoLists,
    IoGroups, IoTsBlkSize, IoInclCol, IoLog, IoBPool, IoTSName, IoCompCols
};
enum { OvLog = 12, OvBPool, OvTSName };

int16_t Iot(ETbl& e)
{
    OraRec r(OraTblIot);
    int16_t rc = OraOneRow(e.C, PrcIotBase, &e.In, &r);
    if (rc == RDB_END_OF_DATA)
        return NotFound(e, __LINE__);
    if (rc)
        return OraFail(e.C, rc, __LINE__);
    auto* b = static_cast<s_CSSInt_TblIOTBOra*>(OraRecEntry(sizeof(s_CSSInt_TblIOTBOra)));
    if (!b)
        return NoEntry(e, __LINE__);
    e.Aux->pIOTBase = b;
    b->pTblBase = e.Tbl;
    s_OraStorage s{};
    StorageOf(r, IoPctFree, &s);   // PctThres stands where PctUsed stands elsewhere
    b->PctFree = s.PctFree;
    b->PctThres = s.PctUsed;
    b->InitTran = s.InitTran;
    b->MaxTran = s.MaxTran;
    b->InitExt = s.InitExt;
    b->NextExt = s.NextExt;
    b->QInitExt = s.QInitExt;
    b->QNextExt = s.QNextExt;
    b->TsBlkSize = s.TsBlkSize;
    b->MinExt = s.MinExt;
    b->MaxExt = s.MaxExt;
    b->PctIncr = s.PctIncr;
    b->FreeList = s.FreeList;
    b->FreeGrp = s.FreeLGrp;
    b->Logging = r.Chr(IoLog);
    b->BufPool = r.Chr(IoBPool);
    b->Compress = r.Int(IoCompCols);
    if (OraRel().IotMapping)
        b->Mapping = (e.Aux->TblFlag & 0x1) ? 'Y' : 'N';
    if (r.Int(IoInclCol) > 0)
        b->pInclCol = OraColName(e.Tbl, r.Int(IoInclCol));
    bool ok = true;
    b->pTSName = SinkOpt(r.Var(IoTSName), &ok);
    if (!ok)
        return NoEntry(e, __LINE__);
    if (e.Aux->TblType != 'O')
        return 0;
    OraRec v(OraTblIoo);
    rc = OraOneRow(e.C, PrcIotOver, &e.In, &v);
    if (rc == RDB_END_OF_DATA)
        return NotFound(e, __LINE__);
    if (rc)
        return OraFail(e.C, rc, __LINE__);
    auto* o = static_cast<s_CSSInt_TblIOTOOra*>(OraRecEntry(sizeof(s_CSSInt_TblIOTOOra)));
    if (!o)
        return NoEntry(e, __LINE__);
    e.Aux->pIOTOver = o;
    o->pTblBase = e.Tbl;
    StorageOf(v, 0, &o->Stg);
    o->Logging = v.Chr(OvLog);
    o->BufPool = v.Chr(OvBPool);
    o->pTSName = SinkOpt(v.Var(OvTSName), &ok);
    return ok ? 0 : NoEntry(e, __LINE__);
}

enum {
    LbCol, LbObj, LbIdx, LbChunk, LbPctVers, LbSInit, LbSNext, LbSMin, LbSMax, LbSPctIncr, LbSLists, LbSGroups,
    LbSBlk, LbInitTran, LbMaxTran, LbIInit, LbINext, LbIMin, LbIMax, LbIPctIncr, LbILists, LbIGroups, LbIBlk,
    LbRowStg, LbFlags, LbSegBPool, LbIdxLog, LbIdxBPool, LbSegSys, LbIdxSys, LbSegName, LbSegTS, LbIdxName,
    LbIdxTS, LbFreepools
};

int16_t LobSegments(ETbl& e)
{
    s_CSSInt_TblLOBOra** tail = &e.Aux->pLOBDesc;
    return Loop(e, PrcLobBase, OraTblLob, e.Rec->DBMSIntID, [&](const OraRec& r) -> int16_t {
        auto* l = static_cast<s_CSSInt_TblLOBOra*>(OraRecEntry(sizeof(s_CSSInt_TblLOBOra)));
        if (!l)
            return NoEntry(e, __LINE__);
        bool ok = true;
        l->pTblBase = e.Tbl;
        l->pColName = OraColName(e.Tbl, r.Int(LbCol));
        l->SegObjId = r.Int(LbObj);
        l->IdxObjId = r.Int(LbIdx);
        l->Chunk = r.Int(LbChunk);
        l->PctVers = r.Int(LbPctVers);
        l->SInitExt = r.Int(LbSInit);
        l->SNextExt = r.Int(LbSNext);
        l->SMinExt = r.Int(LbSMin);
        l->SMaxExt = r.Int(LbSMax);
        l->SPctIncr = r.Int(LbSPctIncr);
        l->SFreeList = r.Int(LbSLists);
        l->SFreeGrp = r.Int(LbSGroups);
        l->STsBlkSize = r.Int(LbSBlk);
        l->QSInitExt = int64_t{l->SInitExt} * l->STsBlkSize;
        l->QSNextExt = int64_t{l->SNextExt} * l->STsBlkSize;
        l->InitTran = r.Int(LbInitTran);
        l->MaxTran = r.Int(LbMaxTran);
        l->IInitExt = r.Int(LbIInit);
        l->INextExt = r.Int(LbINext);
        l->IMinExt = r.Int(LbIMin);
        l->IMaxExt = r.Int(LbIMax);
        l->IPctIncr = r.Int(LbIPctIncr);
        l->IFreeList = r.Int(LbILists);
        l->IFreeGrp = r.Int(LbIGroups);
        l->ITsBlkSize = r.Int(LbIBlk);
        l->QIInitExt = int64_t{l->IInitExt} * l->ITsBlkSize;
        l->QINextExt = int64_t{l->INextExt} * l->ITsBlkSize;
        l->RowStg = r.Chr(LbRowStg);
        const int32_t flags = r.Int(LbFlags);
        LobFlags(flags, &l->Cache, &l->SLogging);
        if (OraRel().Letters8) {
            // 8.0.3 returns the letters themselves.
            l->Cache = r.ChrOf(":SegCache");
            l->SLogging = r.ChrOf(":SegLog");
        }
        if (OraRel().Has92Parts)
            l->Retention = (flags & 0x40) ? 'Y' : 'N';
        l->SBufPool = r.Chr(LbSegBPool);
        l->ILogging = r.Chr(LbIdxLog);
        l->IBufPool = r.Chr(LbIdxBPool);
        l->SSysName = r.Chr(LbSegSys);
        l->ISysName = r.Chr(LbIdxSys);
        l->Freepools = r.Int(LbFreepools);
        l->pLOBSName = SinkOpt(r.Var(LbSegName), &ok);
        l->pSTSName = SinkOpt(r.Var(LbSegTS), &ok);
        l->pLOBIName = SinkOpt(r.Var(LbIdxName), &ok);
        l->pITSName = SinkOpt(r.Var(LbIdxTS), &ok);
        if (!ok)
            return NoEntry(e, __LINE__);
        *tail = l;
        tail = &l->pNext;
        return 0;
    });
}

int16_t TableDetail(ETbl& e);

}  // namespace

int16_t OraETbl(CSS_HCONN conn, CSS_TblRec* rec)
{
    OraCall c('t', "ETbl", "Get ExtTable Failure", conn);
    s_CSS_IntObj* o = rec->pObj;
    s_CSS_IntTbl* t = o ? o->pTbl : nullptr;
    const OraNames n = OraNamesOf(t);
    OraEntry(c, __LINE__, Ora8iTexts() ? "Get ExtTable Entered DBAlias=%s Cid=%s Obj=%s" : "%s.%s.%s", n.Alias, n.Cid,
             n.Tbl);
    if (Ora8iTexts())
        c.ExitText = "Get ExtTable Exit";
    if (!o || !t || o->VirtTable)
        return OraSuccess(c, __LINE__);
    c.Owner = o->pDBAlias ? o->pDBAlias->pStoredProcQual : nullptr;
    OraAuxWork aux(&rec->TblAux);
    ETbl e{c, rec, t, aux.Get(), n};
    e.In.SetInt(0, rec->DBMSIntID);
    if (t->Type == 'V') {
        if (!rec->UpdRqBlk.GetViewStatus || !rec->pViewText)
            return OraSuccess(c, __LINE__);
        // Fetched into its own record; the caller's buffer gets what came.
        OraRec txt(OraVueTxt);
        rec->pViewText->LenViewText = 0;
        int16_t rc = OraOneRow(c, PrcGetView, &e.In, &txt);
        if (rc == RDB_END_OF_DATA)
            return NotFound(e, __LINE__);
        if (rc)
            return OraFail(c, rc, __LINE__);
        std::string_view s = txt.Var(0);
        size_t len = std::min(s.size(), sizeof rec->pViewText->ViewText);
        std::memcpy(rec->pViewText->ViewText, s.data(), len);
        rec->pViewText->LenViewText = static_cast<int32_t>(len);
        return OraSuccess(c, __LINE__);
    }
    if (t->Type != 'T')
        return OraSuccess(c, __LINE__);
    OraRec x(OraTblExp);
    int16_t rc = OraOneRow(c, PrcExpObject, &e.In, &x);
    if (rc == RDB_END_OF_DATA)
        return NotFound(e, __LINE__);
    if (rc)
        return OraFail(c, rc, __LINE__);
    rec->RowCount = x.Int(ExRowCount);
    rec->CntCols = static_cast<int16_t>(x.Int(ExColCount));
    rec->RowCountAvail = CSS_AVAIL_YES;
    rec->InsTCnt = static_cast<int16_t>(x.Int(ExIns));
    rec->UpdTCnt = static_cast<int16_t>(x.Int(ExUpd));
    rec->DelTCnt = static_cast<int16_t>(x.Int(ExDel));
    rec->TrigCntAvail = CSS_AVAIL_YES;
    if (rec->GetDBMSAux != 'Y')
        return OraSuccess(c, __LINE__);
    // 7.3 has nothing past the storage row.
    rc = OraRel().AuxByETbl ? Storage7(e) : TableDetail(e);
    aux.Put();
    if (rc)
        return rc;
    // Set only once everything was read: a failed call leaves no check mark.
    if (*OraAuxOf(&rec->TblAux).ChkCount > 0)
        CssMarkTblChecks(t, true);
    return OraSuccess(c, __LINE__);
}

namespace {

int16_t TableDetail(ETbl& e)
{
    if (int16_t rc = Storage(e))
        return rc;
    if (OraRel().HasSuppl)
        if (int16_t rc = Supplemental(e))
            return rc;
    if (e.Aux->TblType == 'P')
        if (int16_t rc = OraRel().Aux8 ? Partitions8(e) : Partitions(e))
            return rc;
    if (e.Aux->TblType == 'I' || e.Aux->TblType == 'O')
        if (int16_t rc = Iot(e))
            return rc;
    if (e.Aux->LobSeg == 'Y')
        if (int16_t rc = LobSegments(e))
            return rc;
    return 0;
}

}  // namespace
