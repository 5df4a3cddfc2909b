// csscr92b - the table's data definition of the Oracle catalog driver:
// DdlTBL copies a cached table's Oracle storage detail (read by ETbl) into
// the Oracle part of its data definition object and the parts hung on it,
// allocated from the build's heap, and reads the one thing the cache does
// not hold: the sub-partition templates of a list-sub-partitioned table.
#include "cssddlor.h"
#include "csscr92.h"

#include <algorithm>
#include <cstring>

namespace {

enum { StTSName, StName, StHiBndVal };

// One DdlTBL call: the engine call, the build's heap, the cached table, its
// Oracle part, the object and the tag of a part that could not be had.
struct Ddl {
    OraCall& C;
    KQT_HHEAP Heap;
    s_CSS_IntTbl* Tbl;
    const s_AuxOra92* Aux;
    s_CSSDDL_Table* Obj;
    s_Oracle9i_Tbl* Ora;
    const char* FailTag = nullptr;
    s_CSSDDL_TblPBaseOra* Base8 = nullptr;   // 8.0.3's partition base, set in its own part
};

// A part's label: "DDLOra8i..." or 8.0.3's own "DDLOra8...".
const char* Label(const char* l8i, const char* l8) { return OraRel().Letters8 ? l8 : l8i; }

// A zero-filled part of `size` bytes from the build's heap; null with the
// tag kept when refused.
void* Part(Ddl& d, size_t size, const char* tag)
{
    void* out = nullptr;
    if (size > INT32_MAX || memgfloc()->MemHeapAllocEntry(d.Heap, static_cast<int32_t>(size), &out) != 0 || !out) {
        d.FailTag = tag;
        return nullptr;
    }
    return out;
}

// The high bound text of a slot, terminated, in a part of its own; true
// with nothing allocated when the slot has none.
bool HiBound(Ddl& d, int32_t len, const char* text, const char* tag, const char** out)
{
    if (len <= 0)
        return true;
    auto* p = static_cast<char*>(Part(d, static_cast<size_t>(len) + 1, tag));
    if (!p)
        return false;
    std::memcpy(p, text, static_cast<size_t>(len));
    *out = p;
    return true;
}

// Appends a copy of every LOB of `src` to the chain at `head`.
bool CopyLobs(Ddl& d, const s_CSSInt_TblPLobOra8i* src, s_CSSDDL_TblPLobOra8i** head, const char* tag)
{
    s_CSSDDL_TblPLobOra8i** tail = head;
    while (*tail)
        tail = &(*tail)->pNext;
    for (; src; src = src->pNext) {
        auto* l = static_cast<s_CSSDDL_TblPLobOra8i*>(Part(d, sizeof(s_CSSDDL_TblPLobOra8i), tag));
        if (!l)
            return false;
        l->pColName = src->pColName;
        l->pSTSName = src->pTSName;
        l->pLOBSName = src->pLOBSName;
        l->Chunk = src->Chunk;
        l->PctVers = src->PctVers;
        l->SInitExt = src->QInitExt;
        l->SNextExt = src->QNextExt;
        l->TsBlkSize = src->TsBlkSize;
        l->SMinExt = src->MinExt;
        l->SMaxExt = src->MaxExt;
        l->SPctIncr = src->PctIncr;
        l->SFreeList = src->FreeList;
        l->SFreeGrp = src->FreeGrp;
        l->RowStg = src->RowStg;
        l->Cache = src->Cache;
        l->SLogging = src->Logging;
        l->SBufPool = src->BufPool;
        l->SSysName = src->SSysName;
        *tail = l;
        tail = &l->pNext;
    }
    return true;
}

// Each cached group in front of the chain: the object lists them in the
// reverse of the cache's order.
bool SupplementalGroups(Ddl& d)
{
    for (const s_CSSInt_OraSuppLog* g = d.Aux->pSupp; g; g = g->pNext) {
        const int16_t n = std::clamp<int16_t>(g->ColCnt, 0, std::max<int16_t>(g->ColRoom, 0));
        const size_t size = offsetof(s_CSSDDL_OraSuppLog, pColName) + static_cast<size_t>(std::max<int16_t>(n, 1)) *
                                                                           sizeof(const char*);
        auto* o = static_cast<s_CSSDDL_OraSuppLog*>(Part(d, size, "DDLOraSuppLog"));
        if (!o)
            return false;
        o->pTbl = d.Obj;
        o->pName = g->pName;
        o->ColCnt = n;
        o->Always = g->Defer;
        std::copy_n(g->pColName, n, o->pColName);
        o->pNext = d.Ora->pSupp;
        d.Ora->pSupp = o;
    }
    return true;
}

// A key column list with room for `room` names (at least the cached count).
template <class Base, class Src, class Keys>
bool KeyList(Ddl& d, Base* base, const Src* src, int32_t room, const char* tag, Keys** out)
{
    if (!src)
        return true;
    const int32_t n = std::max<int32_t>(src->NumCols, 0);
    room = std::max({room, n, 1});
    const size_t size = offsetof(Keys, pColName) + static_cast<size_t>(room) * sizeof(const char*);
    auto* k = static_cast<Keys*>(Part(d, size, tag));
    if (!k)
        return false;
    k->pTblBase = base;
    k->NumCols = n;
    std::copy_n(src->pColName, n, k->pColName);
    *out = k;
    return true;
}

bool SubSlots(Ddl& d, s_CSSDDL_TblPSlotOra8i* slot, const s_CSSInt_TblSubPSlotOra92* src)
{
    s_CSSDDL_TblSubPSlotOra8i** tail = &slot->pSubPartSlot;
    for (; src; src = src->pNext) {
        auto* s = static_cast<s_CSSDDL_TblSubPSlotOra8i*>(
            Part(d, sizeof(s_CSSDDL_TblSubPSlotOra8i), "DDLOra8iSubPartSlot"));
        if (!s)
            return false;
        *tail = s;
        tail = &s->pNext;
        s->pParSlot = slot;
        s->pSubPartName = src->pSubPartName;
        s->SubPartId = src->SubPartId;
        OraDdlSlot(s, src);
        s->HiBoundLen = src->HiBoundLen;
        if (!HiBound(d, src->HiBoundLen, src->HiBoundVal, "DDLOra8iSubPartSlot", &s->pHiBoundVal) ||
            !CopyLobs(d, src->pSubPartLOB, &s->pSubPartLOB, "DDLOra8iSubLOB"))
            return false;
    }
    return true;
}

// The values a partition base part takes alike from its cached base, and a
// partition part from its cached partition, in every release.
template <class To, class From>
void BaseFields(Ddl& d, To* b, const From* pb)
{
    b->pTblBase = d.Obj;
    b->SlotCnt = pb->SlotCnt;
    b->KeyCnt = pb->KeyCnt;
    OraDdlStorage(b, pb->Stg);
    b->pTSName = pb->pTSName;
    b->Logging = pb->Logging;
    b->BufPool = pb->BufPool;
}
template <class To, class Base, class From>
void SlotFields(To* s, Base* base, const From* src)
{
    s->pTblBase = base;
    s->PartId = src->PartId;
    OraDdlSlot(s, src);
    s->pPartName = src->pPartName;
    s->HiBoundLen = src->HiBoundLen;
}

bool Slots(Ddl& d, s_CSSDDL_TblPBaseOra8i* base, const s_CSSInt_TblPSlotOra92* src)
{
    s_CSSDDL_TblPSlotOra8i** tail = &base->pPartSlot;
    for (; src; src = src->pNext) {
        auto* s = static_cast<s_CSSDDL_TblPSlotOra8i*>(Part(d, sizeof(s_CSSDDL_TblPSlotOra8i), Label("DDLOra8iPartSlot", "DDLOra8PartSlot")));
        if (!s)
            return false;
        *tail = s;
        tail = &s->pNext;
        SlotFields(s, base, src);
        s->NumSubParts = src->NumSubParts;
        s->Compress = src->Compress;
        if (!HiBound(d, src->HiBoundLen, src->HiBoundVal, Label("DDLOra8iPartSlot", "DDLOra8PartSlot"), &s->pHiBoundVal) ||
            !SubSlots(d, s, src->pSubPartSlot) || !CopyLobs(d, src->pPartLOB, &s->pPartLOB, "DDLOra8iLOB"))
            return false;
    }
    return true;
}

char PartTypeCode(int32_t t) { return t == 1 ? 'R' : t == 2 ? 'H' : t == 3 ? 'C' : t == 4 ? 'L' : 'U'; }
char SubPartTypeCode(int32_t t) { return t == 2 ? 'H' : t == 4 ? 'L' : 'U'; }
char CompressCode(int32_t c) { return c == 1 ? 'Y' : c == 2 ? 'N' : 'U'; }

bool PartitionBase(Ddl& d)
{
    const s_CSSInt_TblPBaseOra92* pb = d.Aux->pPartBase;
    if (!pb)
        return true;
    auto* b = static_cast<s_CSSDDL_TblPBaseOra8i*>(Part(d, sizeof(s_CSSDDL_TblPBaseOra8i), Label("DDLOra8iPartBase", "DDLOra8PartBase")));
    if (!b)
        return false;
    d.Ora->pTblPart = b;
    BaseFields(d, b, pb);
    b->PLobSeg = d.Aux->PLobSeg;
    b->PartType = pb->PartType == 4 && !OraRel().ListParts ? 'U' : PartTypeCode(pb->PartType);
    b->DefSubPartCnt = pb->DefSubPartCnt;
    b->SubPartKeyCnt = pb->SubPartKeyCnt;
    if (OraRel().Has92Parts) {
        b->Compress = CompressCode(pb->Compress);
        b->SubPartType = SubPartTypeCode(pb->SubPartType);
        d.Ora->Compress = b->Compress;
    }
    return KeyList(d, b, pb->pPartKeys, pb->KeyCnt, Label("DDLOra8iPartKeys", "DDLOra8PartKeys"), &b->pPartKeys) &&
           KeyList(d, b, pb->pSubPartKeys, pb->SubPartKeyCnt, "DDLOra8iSubPartKeys", &b->pSubPartKeys) &&
           CopyLobs(d, pb->pDefPartLOB, &b->pDefPartLOB, "DDLOra8iDefLOB") && Slots(d, b, pb->pPartSlot);
}

// 8.0.3's partition base, keys and partitions in its own parts.
bool PartitionBase8(Ddl& d)
{
    const s_CSSInt_TblPBaseOra* pb = OraAux8(&d.Tbl->DBMSAuxData)->pPartBase;
    if (!pb)
        return true;
    auto* b = static_cast<s_CSSDDL_TblPBaseOra*>(Part(d, sizeof(s_CSSDDL_TblPBaseOra), "DDLOra8PartBase"));
    if (!b)
        return false;
    d.Base8 = b;
    BaseFields(d, b, pb);
    if (!KeyList(d, b, pb->pPartKeys, pb->KeyCnt, "DDLOra8PartKeys", &b->pPartKeys))
        return false;
    s_CSSDDL_TblPSlotOra** tail = &b->pPartSlot;
    for (const s_CSSInt_TblPSlotOra* src = pb->pPartSlot; src; src = src->pNext) {
        auto* s = static_cast<s_CSSDDL_TblPSlotOra*>(Part(d, sizeof(s_CSSDDL_TblPSlotOra), "DDLOra8PartSlot"));
        if (!s)
            return false;
        *tail = s;
        tail = &s->pNext;
        SlotFields(s, b, src);
        if (!HiBound(d, src->HiBoundLen, src->HiBoundVal, "DDLOra8PartSlot", &s->pHiBoundVal))
            return false;
    }
    return true;
}

bool IndexOrganised(Ddl& d)
{
    if (const s_CSSInt_TblIOTBOra* src = d.Aux->pIOTBase) {
        auto* b = static_cast<s_CSSDDL_TblIOTBOra*>(Part(d, sizeof(s_CSSDDL_TblIOTBOra), "DDLOra8IOTBase"));
        if (!b)
            return false;
        d.Ora->pIOTBase = b;
        b->pTblBase = d.Obj;
        b->PctFree = src->PctFree;
        b->PctThres = src->PctThres;
        b->InitTran = src->InitTran;
        b->MaxTran = src->MaxTran;
        b->InitExt = src->QInitExt;
        b->NextExt = src->QNextExt;
        b->MinExt = src->MinExt;
        b->MaxExt = src->MaxExt;
        b->PctIncr = src->PctIncr;
        b->FreeList = src->FreeList;
        b->FreeGrp = src->FreeGrp;
        b->pInclCol = src->pInclCol;
        b->pTSName = src->pTSName;
        b->Logging = src->Logging;
        b->BufPool = src->BufPool;
        if (OraRel().IotMapping) {
            b->Mapping = src->Mapping;
            b->Compress = src->Compress;
        }
    }
    if (const s_CSSInt_TblIOTOOra* src = d.Aux->pIOTOver) {
        auto* o = static_cast<s_CSSDDL_TblIOTOOra*>(Part(d, sizeof(s_CSSDDL_TblIOTOOra), "DDLOra8IOTOver"));
        if (!o)
            return false;
        d.Ora->pIOTOver = o;
        o->pTblBase = d.Obj;
        OraDdlStorage(o, src->Stg);
        o->pTSName = src->pTSName;
        o->Logging = src->Logging;
        o->BufPool = src->BufPool;
    }
    return true;
}

bool LobColumns(Ddl& d)
{
    s_CSSDDL_TblLOBOra** tail = &d.Ora->pLOBDesc;
    for (const s_CSSInt_TblLOBOra* src = d.Aux->pLOBDesc; src; src = src->pNext) {
        auto* l = static_cast<s_CSSDDL_TblLOBOra*>(Part(d, sizeof(s_CSSDDL_TblLOBOra), Label("DDLOra8iLOBDesc", "DDLOra8LOBDesc")));
        if (!l)
            return false;
        *tail = l;
        tail = &l->pNext;
        l->pTblBase = d.Obj;
        l->pColName = src->pColName;
        l->pSTSName = src->pSTSName;
        l->pLOBSName = src->pLOBSName;
        l->Chunk = src->Chunk;
        l->PctVers = src->PctVers;
        l->SInitExt = src->QSInitExt;
        l->SNextExt = src->QSNextExt;
        l->SMinExt = src->SMinExt;
        l->SMaxExt = src->SMaxExt;
        l->SPctIncr = src->SPctIncr;
        l->SFreeList = src->SFreeList;
        l->SFreeGrp = src->SFreeGrp;
        l->RowStg = src->RowStg;
        l->Cache = src->Cache;
        l->SLogging = src->SLogging;
        l->SBufPool = src->SBufPool;
        l->pITSName = src->pITSName;
        l->pLOBIName = src->pLOBIName;
        l->InitTran = src->InitTran;
        l->MaxTran = src->MaxTran;
        l->IInitExt = src->QIInitExt;
        l->INextExt = src->QINextExt;
        l->IMinExt = src->IMinExt;
        l->IMaxExt = src->IMaxExt;
        l->IPctIncr = src->IPctIncr;
        l->IFreeList = src->IFreeList;
        l->IFreeGrp = src->IFreeGrp;
        l->ILogging = src->ILogging;
        l->IBufPool = src->IBufPool;
        l->SSysName = src->SSysName;
        l->ISysName = src->ISysName;
        if (OraRel().Has92Parts) {
            l->Retention = src->Retention;
            l->Freepools = src->Freepools;
        }
    }
    return true;
}

// The storage values a table part and the table's data definition part
// share, field for field, whatever the layouts around them.
template <class To, class From>
void CopyStorage(To* to, const From* from)
{
    to->PctFree = from->PctFree;
    to->PctUsed = from->PctUsed;
    to->InitTran = from->InitTran;
    to->MaxTran = from->MaxTran;
    to->InitExt = from->QInitExt;
    to->NextExt = from->QNextExt;
    to->MinExt = from->MinExt;
    to->MaxExt = from->MaxExt;
    to->PctIncr = from->PctIncr;
    to->FreeList = from->FreeList;
    to->FreeLGrp = from->FreeLGrp;
    to->Parallel = from->Parallel;
    to->ParaInst = from->ParaInst;
}

// The table part: storage, flags and the compression code.
void TablePart(Ddl& d)
{
    const s_AuxOra92* a = d.Aux;
    s_Oracle9i_Tbl* o = d.Ora;
    d.Obj->pTSpcName = a->pTBSpace;
    o->pClsName = a->pCluster;
    CopyStorage(o, a);
    o->Cache = a->Cache;
    o->TblType = a->TblType;
    o->Logged = a->Logged;
    o->BufPool = a->BufPool;
    o->LobSeg = a->LobSeg;
    if (OraRel().RowOptions) {
        o->RowMove = (a->TblFlag & 0x20000) ? 'Y' : 'N';
        o->Monitor = (a->TblFlag & 0x200000) ? 'Y' : 'N';
    }
    // 8.1.5's table part has no row dependencies; 9.2.0 alone compresses.
    if (OraRel().Has9Types)
        o->RowDepend = (a->TblFlag & 0x800000) ? 'Y' : 'N';
    if (OraRel().Has92Parts)
        o->Compress = a->Compress == 'Y' ? 'Y' : 'U';
}

// The sub-partition templates: one part per row, its high bound right
// after it. 0, or the service's code with the cursor closed; a part that
// could not be had leaves FailTag set. NumTemplates always counts the
// templates chained, so a read that stops half way leaves no count that
// promises more than the chain holds.
int16_t Templates(Ddl& d, s_CSSDDL_TblPBaseOra8i* b)
{
    OraRec in(OraObjEQC), row(OraStlRec);
    in.SetInt(0, d.Tbl->DBMSIntID);
    OraCursor cur(d.C, PrcSubTemplate);
    int16_t rc = cur.Open(&in, &row);
    s_CSSDDL_SubPTemplateOra** tail = &b->pSubTemplate;
    while (rc == 0 && (rc = cur.Fetch()) == 0) {
        const std::string_view hi = row.Var(StHiBndVal), ts = row.Var(StTSName), name(row.Var(StName));
        auto* t = static_cast<s_CSSDDL_SubPTemplateOra*>(
            Part(d, sizeof(s_CSSDDL_SubPTemplateOra) + hi.size() + 1, "DDLSubTemplate"));
        const char* sunkName = t ? OraSink(name) : nullptr;
        const char* sunkTs = t && !ts.empty() ? OraSink(ts) : nullptr;
        if (!t || !sunkName || (!ts.empty() && !sunkTs)) {
            d.FailTag = "DDLSubTemplate";
            return 0;
        }
        char* text = reinterpret_cast<char*>(t + 1);
        std::memcpy(text, hi.data(), hi.size());
        t->pName = sunkName;
        t->pTSName = sunkTs;
        t->pHiBoundVal = text;
        *tail = t;
        tail = &t->pNext;
        ++b->NumTemplates;
    }
    return rc == RDB_END_OF_DATA ? 0 : rc;
}

// Everything the cache holds, by the table's kind; false when a part
// could not be had.
bool CopyDetail(Ddl& d)
{
    const char kind = d.Ora->TblType;
    return SupplementalGroups(d) && (kind != 'P' || (OraRel().Aux8 ? PartitionBase8(d) : PartitionBase(d))) &&
           ((kind != 'I' && kind != 'O') || IndexOrganised(d)) && (d.Ora->LobSeg != 'Y' || LobColumns(d));
}

// The catalog connection of the build: the thread block's, else one got
// for the table's alias and kept there. A failure leaves the block as it was.
int16_t CatalogConnection(OraCall& c, s_CSS_IntTbl* tbl)
{
    ENV_ThrdDesc* td = c.Td();
    auto* tb = static_cast<CSS_ThrdBlk*>(td->pCssTb);
    if (!tb)
        return KQT_FAILED;
    s_RDBConnCB* conn = tb->hRDBConn;
    if (conn && conn != reinterpret_cast<s_RDBConnCB*>(-1)) {
        c.Conn = conn;
        return 0;
    }
    conn = nullptr;
    int16_t rc = rdbgfloc()->RDBGetCtlgConn(tbl ? tbl->pDBAlias : nullptr, &conn);
    if (rc == RDB_DBMS_ERROR && td->pRdbTb) {
        const auto* rtb = static_cast<const RDB_ThrdBlk*>(td->pRdbTb);
        if (rtb->dberr.DBMSType == DBMS_RDB && rtb->db.rdb.Reason == RDB_NO_CTLG_CONN)
            rc = CSSERR_TBL_NOT_FOUND;
    }
    if (rc == 0 && !conn)
        rc = KQT_FAILED;
    if (rc)
        return rc;
    tb->hRDBConn = conn;
    c.Conn = conn;
    return 0;
}

}  // namespace

namespace {

// 7.3's table part: its storage, the cluster's name and the catalog's cache
// number as a letter; the cluster and its columns are left as they are.
void TablePart7(s_CSS_IntTbl* tbl, s_CSSDDL_Table* obj)
{
    const s_AuxOra7* a = OraAux7(&tbl->DBMSAuxData);
    s_Oracle7_Tbl* o = CssDdlOra7(obj);
    obj->pTSpcName = a->pTBSpace;
    o->pClsName = a->pCluster;
    CopyStorage(o, a);
    o->Cache = a->Cache > 0 ? 'Y' : 'N';
}

}  // namespace

int16_t OraDdlTBL(s_CSS_IntTbl* tbl, s_CSSDDL_Table* obj, int16_t mode)
{
    OraCall c('b', "DdlTBL", "Update Fields Failure", nullptr);
    const OraNames n = OraNamesOf(tbl);
    // Only a release with sub-partition templates makes a catalog call; the
    // others build from the cache alone and leave the thread's connection be.
    if (int16_t rc = OraRel().HasTemplates ? CatalogConnection(c, tbl) : 0) {
        if (rc == CSSERR_TBL_NOT_FOUND)
            KqtErrPush(&c.Td()->Edata, 1, rc, (std::string(n.Cid) + "." + n.Tbl).c_str());
        return OraFail(c, rc, __LINE__);
    }
    OraEntry(c, __LINE__, "%s.%s", n.Cid, n.Tbl);
    if (mode != 0)
        return OraSuccess(c, __LINE__);
    if (!tbl || !obj)
        return OraRefuse(c, CSSERR_INVALID_PARM, __LINE__, "%s", tbl ? "DDLTable" : "IntTable");
    if (OraRel().AuxByETbl) {
        // Built from the cache alone: no call, no part of its own to allocate.
        TablePart7(tbl, obj);
        return OraSuccess(c, __LINE__);
    }
    c.Owner = tbl->pDBAlias ? tbl->pDBAlias->pStoredProcQual : nullptr;
    auto* tb = static_cast<CSS_ThrdBlk*>(c.Td()->pCssTb);
    int16_t rc = 0;
    const char* failTag = nullptr;
    s_CSSDDL_TblPBaseOra* base8 = nullptr;
    {
        // 8.1.5's part is the 9 part cut after Monitor, 8.0.3's after
        // pLOBDesc: built in a copy and only its own fields written, keeping
        // what the object already holds.
        OraCutPart<s_Oracle9i_Tbl> part(obj->DbmsData.Area, OraRel().TblObjPart);
        OraAuxWork aux(&tbl->DBMSAuxData, true);   // the cached table is only read
        Ddl d{c, tb->hDDLHeap, tbl, aux.Get(), obj, &part.W};
        TablePart(d);
        s_CSSDDL_TblPBaseOra8i* b = nullptr;
        // (8.0.3's base is not of the 9 part's kind: the release is asked first)
        if (CopyDetail(d) && OraRel().HasTemplates && (b = d.Ora->pTblPart) && b->SubPartType == 'L')
            rc = Templates(d, b);
        failTag = d.FailTag;
        base8 = d.Base8;
    }
    // 8.0.3's own partition base, in its own part once that is written.
    if (base8)
        CssDdlOra8(obj)->pTblPart = base8;
    if (failTag) {
        KqtErrPush(&c.Td()->Edata, 1, CSSERR_CREDDLERR, failTag);
        return OraFail(c, CSSERR_CREDDLERR, __LINE__);
    }
    return rc ? OraFail(c, rc, __LINE__) : OraSuccess(c, __LINE__);
}
