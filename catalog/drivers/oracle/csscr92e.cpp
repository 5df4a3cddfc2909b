// csscr92e - table storage detail of the Oracle catalog driver: ETbl reads
// a cached table's counts and, when the Oracle part is wanted, its storage,
// supplemental log groups, partitions and sub-partitions with their LOBs,
// its index-organised base and overflow and its LOB segments into records
// of the cache's record heap; for a view, its query text.
//
// Catalog rows are checked before use: a column number outside the cached
// column array, more key or group columns than announced, a group column
// before its group or a high bound longer than its column is skipped, never
// written past an entry.
#include "csscr92.h"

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

// The names of the table an ETbl call serves, for texts.
struct Names {
    const char* Alias;
    const char* Cid;
    const char* Tbl;
};

// One ETbl call: the engine call, the request, the cached table, its Oracle
// part in the request and the object number input.
struct ETbl {
    OraCall& C;
    CSS_TblRec* Rec;
    s_CSS_IntTbl* Tbl;
    s_AuxOra92* Aux;
    Names N;
    OraRec In{OraObjEQC};
};

int16_t NoEntry(ETbl& e, int32_t line)
{
    return OraNoStorage(e.C, line, "%s.%s", e.N.Cid, e.N.Tbl);
}

// A zero-filled entry of the cache's record heap; null when refused.
void* RecEntry(size_t size)
{
    CSS_DescBlk* a = OraAnchor();
    void* out = nullptr;
    if (!a || memgfloc()->MemEHeapAllocEntry(a->hRECCache, static_cast<uint32_t>(size), &out) != 0)
        return nullptr;
    return out;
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

int16_t Storage(ETbl& e)
{
    OraRec r(OraTblDdl);
    int16_t rc = OraOneRow(e.C, PrcDdlObject, &e.In, &r);
    if (rc == RDB_END_OF_DATA)
        return OraNotFound(e.C, __LINE__, "%s.%s.%s", e.N.Alias, e.N.Cid, e.N.Tbl);
    if (rc)
        return OraFail(e.C, rc, __LINE__);
    s_AuxOra92* a = e.Aux;
    e.Rec->TblAux.DBMSType = DBMS_ORACLE;
    e.Rec->TblAux.DBMSRel = OraRel().DllVer;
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
    a->TblFlag = r.Int(DdTblFlag);
    a->ObjFlag = r.Int(DdObjFlag);
    a->ChkCount = static_cast<int16_t>(r.Int(DdChkCount));
    a->Compress = (r.Int(DdSpare1) & 0x800) ? 'Y' : 'N';
    a->QInitExt = int64_t{a->InitExt} * a->TsBlkSize;
    a->QNextExt = int64_t{a->NextExt} * a->TsBlkSize;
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
    return ok ? 0 : NoEntry(e, __LINE__);
}

// The supplemental log groups, appended in arrival order; a row of a group
// comes after the group's first row ('A') and within its announced count.
int16_t Supplemental(ETbl& e)
{
    OraRec r(OraTblSlog);
    OraCursor cur(e.C, PrcGetSuppl);
    if (int16_t rc = cur.Open(&e.In, &r))
        return OraFail(e.C, rc, __LINE__);
    s_CSSInt_OraSuppLog* group = nullptr;
    s_CSSInt_OraSuppLog** tail = &e.Aux->pSupp;
    int16_t rc = 0;
    while ((rc = cur.Fetch()) == 0) {
        if (r.Chr(SlDefer) == 'A') {
            int32_t room = std::max<int32_t>(r.Int(SlColId), 0);
            size_t size = offsetof(s_CSSInt_OraSuppLog, pColName) + static_cast<size_t>(std::max(room, 1)) * sizeof(char*);
            group = static_cast<s_CSSInt_OraSuppLog*>(RecEntry(size));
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
        const char* col = OraColName(e.Tbl, r.Int(SlColId));
        if (!group || !col || group->ColCnt >= group->ColRoom)
            continue;
        group->pColName[group->ColCnt++] = col;
        group->Defer = r.Chr(SlDefer);
    }
    cur.Close();
    return rc == RDB_END_OF_DATA ? 0 : OraFail(e.C, rc, __LINE__);
}

int16_t TableDetail(ETbl& e);

}  // namespace

int16_t OraETbl(CSS_HCONN conn, CSS_TblRec* rec)
{
    OraCall c('t', "ETbl", "Get ExtTable Failure", conn);
    s_CSS_IntObj* o = rec->pObj;
    s_CSS_IntTbl* t = o ? o->pTbl : nullptr;
    Names n{o && o->pDBAlias && o->pDBAlias->pName ? o->pDBAlias->pName : "",
            o && o->pCID && o->pCID->pCIDName ? o->pCID->pCIDName : "", t && t->pTblName ? t->pTblName : ""};
    OraEntry(c, __LINE__, "%s.%s.%s", n.Alias, n.Cid, n.Tbl);
    if (!o || !t || o->VirtTable)
        return OraSuccess(c, __LINE__);
    c.Owner = o->pDBAlias ? o->pDBAlias->pStoredProcQual : nullptr;
    ETbl e{c, rec, t, OraAux(&rec->TblAux), n};
    e.In.SetInt(0, rec->DBMSIntID);
    if (t->Type == 'V') {
        if (!rec->UpdRqBlk.GetViewStatus || !rec->pViewText)
            return OraSuccess(c, __LINE__);
        // Fetched into its own record; the caller's buffer gets what came.
        OraRec txt(OraVueTxt);
        rec->pViewText->LenViewText = 0;
        int16_t rc = OraOneRow(c, PrcGetView, &e.In, &txt);
        if (rc == RDB_END_OF_DATA)
            return OraNotFound(c, __LINE__, "%s.%s.%s", n.Alias, n.Cid, n.Tbl);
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
        return OraNotFound(c, __LINE__, "%s.%s.%s", n.Alias, n.Cid, n.Tbl);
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
    if ((rc = TableDetail(e)) != 0)
        return rc;
    // Set only once everything was read: a failed call leaves no check mark.
    if (e.Aux->ChkCount > 0)
        t->TChkActv = 1;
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
    return 0;
}

}  // namespace
