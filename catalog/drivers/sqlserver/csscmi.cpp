// csscmi - indexes of the SQL Server drivers (module csscm80i): the indexes
// of one cached table (GIdx, CSSGETINDEX) with their storage options, the
// indexes of a database (ILst, CSSINDEXLIST, filtered by kind and by an
// exclusion list), the driver's part of a cached index (IntIDX) and of the
// index and unique key data definition objects (DdlIDX, DdlUNQ). The Sybase
// drivers run the same members: 11.3 on 6.5's records, 12.5.0 and 11.9.2 on
// their own (31 sorted keys, statuses, fill factor and page settings).
#include "cssmint.h"

namespace {

// The key columns of an index row from column `base`: a name each, and in
// 2000 a sort flag after each name (blank: ascending; Sybase's taken as it is).
struct KeyCols {
    int Base;
    bool Sorted;
    bool AsIs = false;
    int Name(int k) const { return Base + (Sorted ? 2 * k : k); }
    int Order(int k) const { return Base + 2 * k + 1; }
};

// Copies `count` key columns of a row; false (naming the field in *what)
// when a name does not fit.
template <class Col>
bool CopyKeys(const MssRec& out, const KeyCols& k, int count, Col* cols, const char** what)
{
    for (int i = 0; i < count; ++i) {
        if (!MssName(out, k.Name(i), cols[i].ColName, sizeof cols[i].ColName)) {
            *what = "ColName";
            return false;
        }
        char flag = k.Sorted ? out.First(k.Order(i)) : ' ';
        cols[i].Ordering = k.AsIs && k.Sorted ? flag : flag != ' ' ? 'D' : 'A';
    }
    return true;
}

// An index key the catalog damaged: a column without its name (a key row
// naming a column the table lacks) or one its table does not have (`t`'s
// cached columns, when there are any). False with the cause in why. A
// column named twice is an index of that shape, listed as it stands.
template <class Col>
bool KeysWhole(const Col* cols, int count, const s_CSS_IntTbl* t, char* why, size_t cap)
{
    const s_CSS_IntColArray* have = t ? CssTblCols(t) : nullptr;
    for (int i = 0; i < count; ++i) {
        const char* name = cols[i].ColName;
        if (!name[0]) {
            std::snprintf(why, cap, "KeySeq=%d Missing", i + 1);
            return false;
        }
        bool found = !have;
        for (int j = 0; have && j < have->NumCols && !found; ++j)
            found = have->Col[j].pColName && std::strcmp(have->Col[j].pColName, name) == 0;
        if (!found) {
            std::snprintf(why, cap, "Col=%.30s", name);
            return false;
        }
    }
    return true;
}

// An index whose key is not whole: -1 with 7067 naming the index.
int16_t BadIndexKey(MssCall& c, int32_t line, const char* index, const char* why)
{
    return MssRefuse(c, CSSERR_CREIDXERR, line, "Idx=%.64s %s", index, why);
}

// The record shapes of the index rows: 2000 and 7.0; 6.5 and Sybase 11.3
// (segment, 16 keys); Sybase 12.5.0 and 11.9.2 (statuses, 31 sorted keys).
enum IdxShape { SHAPE_MSS80, SHAPE_SEG, SHAPE_SYB125 };
IdxShape ShapeOf(const MssTraits& r)
{
    return r.SegShape() ? SHAPE_SEG : r.Syb() ? SHAPE_SYB125 : SHAPE_MSS80;
}
// The key columns a row holds.
int KeyMax(IdxShape s)
{
    return s == SHAPE_SYB125 ? SYB_IDX_KEYS : MSS_IDX_KEYS;
}

// A key count that fits the key columns of the row and of the index set:
// -1/7060 "KeyCnt" otherwise, never a write past the records.
bool KeyCountFits(int n, IdxShape s)
{
    return n >= 0 && n <= KeyMax(s);
}

// The storage options of one GIdx row into the index set's DDL part.
bool FillIdxDdl(const MssRec& out, IdxShape shape, CSS_IdxDDL* ddl)
{
    if (shape == SHAPE_SYB125) {
        auto* d = MssIdxPart<s_Syb125_IdxRec>(ddl->DBMS);
        if (!MssName(out, 1, d->SegName, sizeof d->SegName))
            return false;
        d->DupValid = static_cast<uint8_t>(out.First(2));
        d->IgnDupKey = static_cast<uint8_t>(out.First(3));
        d->IgnDupRow = static_cast<uint8_t>(out.First(4));
        d->Status = static_cast<int16_t>(out.Int(8));
        d->Status2 = out.Int(9);
        d->FillFactor = static_cast<int16_t>(out.Int(10));
        d->MaxRowPage = static_cast<int16_t>(out.Int(11));
        d->ResPageGap = static_cast<int16_t>(out.Int(12));
        return true;
    }
    if (shape == SHAPE_SEG) {
        auto* d = MssIdxPart<s_Mss65_IdxRec>(ddl->DBMS);
        if (!MssName(out, 1, d->SegName, sizeof d->SegName))
            return false;
        d->DupValid = static_cast<uint8_t>(out.First(2));
        d->IgnDupKey = static_cast<uint8_t>(out.First(3));
        d->IgnDupRow = static_cast<uint8_t>(out.First(4));
        d->MaxRowPage = static_cast<int16_t>(out.Int(8));
        return true;
    }
    auto* d = MssIdxPart<s_Mss80_IdxRec>(ddl->DBMS);
    if (!MssName(out, 1, d->GrpName, sizeof d->GrpName))
        return false;
    d->GrpId = static_cast<int16_t>(out.Int(2));
    d->DupValid = static_cast<uint8_t>(out.First(3));
    d->IgnDupKey = static_cast<uint8_t>(out.First(4));
    d->IgnDupRow = static_cast<uint8_t>(out.First(5));
    d->PadIndex = static_cast<uint8_t>(out.First(9));
    d->GrpDflt = static_cast<uint8_t>(out.First(10));
    d->FillFactor = static_cast<uint8_t>(out.Int(11));
    d->MaxRowPage = static_cast<int16_t>(out.Int(12));
    return true;
}

// A name the database gave a constraint's index: "PK__" or "UQ__", with
// case; Sybase's from the table's name.
bool SystemName(const MssTraits& r, const char* name, const char* table)
{
    if (r.Syb())
        return SybSysName(name, table);
    return std::strncmp(name, "PK__", 4) == 0 || std::strncmp(name, "UQ__", 4) == 0;
}

}  // namespace

int16_t MssGIdx(CSS_HCONN hCtlgConn, CSS_IdxRec* q)
{
    MssCall c('i', "GIdx", "Get Index Failure", hCtlgConn);
    s_CSS_IntTbl* tbl = q->pTbl;
    MssNames nm = MssNamesOf(tbl);
    if (int16_t rc = MssTblStart(c, __LINE__, tbl, nm,
                                 c.R.Syb11 ? "Get Index Entered DBAlias=%s Cid=%s Obj=%s"
                                           : "Entered DBAlias=%s Cid=%s Obj=%s"))
        return rc;
    const IdxShape shape = ShapeOf(c.R);
    const bool seg = shape == SHAPE_SEG, syb = c.R.Syb();
    const bool m65 = seg || syb;   // 6.5's texts
    MssRec in(c.List(MSS_TBLEQC)), out(c.List(MSS_IDXREC));
    in.SetInt(0, tbl->DBMSIntID);
    if (int16_t rc = MssStatementFor(c, "CSSGETINDEX", 1, tbl->pDBAlias, false))
        return rc;
    const KeyCols keys{seg ? 10 : 14, c.R.Ver == 26 || shape == SHAPE_SYB125, syb};
    const int flags = seg || syb ? 5 : 6;   // pkdidx, then unqidx and clsidx
    const int keyCnt = seg ? 9 : 13;
    auto noElement = [&] {
        return MssNoElement(c, __LINE__, m65 ? "GetIdxEle Cid=%s,Tbl=%s" : "IdxEle %s.%s", nm.Cid, nm.Name);
    };
    int32_t count = 0;
    int16_t rc = MssRowLoop(
        c, &in, out, q->hIdxHeap, &q->pIdx, &count,
        [&](CSS_IdxSet* e) -> int16_t {
            // On a failure NumIdx counts the elements chained so far.
            q->NumIdx = static_cast<int16_t>(count);
            int n = out.Int(keyCnt);
            if (!KeyCountFits(n, shape))
                return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "KeyCnt");
            auto* ddl = static_cast<CSS_IdxDDL*>(MssElement(q->hIdxHeap, sizeof(CSS_IdxDDL)));
            if (!ddl)
                return noElement();
            e->pIdxDDL = ddl;
            q->DDLData = 1;
            std::snprintf(e->CreatorID, sizeof e->CreatorID, "%s", nm.Cid);
            if (!MssName(out, 0, e->IndexName, sizeof e->IndexName))
                return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "IndexName");
            if (!FillIdxDdl(out, shape, ddl))
                return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, m65 ? "SegName" : "GrpName");
            char unq = out.First(flags + 1);
            e->IdxPK = out.First(flags) == 'Y';
            e->UniqueFlag = unq != 'D';
            e->UnqRel = unq == 'R';
            e->ClusterFlag = out.First(flags + 2) == 'Y';
            e->BldIndex = 0;
            e->SysName = SystemName(c.R, e->IndexName, nm.Name);
            e->NumCols = static_cast<int16_t>(n);
            const char* what = nullptr;
            if (!CopyKeys(out, keys, n, e->Col, &what))
                return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "%s", what);
            char why[64];
            if (!KeysWhole(e->Col, n, tbl, why, sizeof why))
                return BadIndexKey(c, __LINE__, e->IndexName, why);
            return 0;
        },
        noElement, static_cast<int32_t>(CssIdxSetBytes(shape == SHAPE_SYB125 ? SYB_IDX_KEYS + 1 : MSS_IDX_KEYS)));
    if (rc)
        return rc;
    q->NumIdx = static_cast<int16_t>(count);
    if (count == 0)
        return m65 ? MssNotFound(c, __LINE__, "DBAlias=%s Cid=%s,Tbl=%s", nm.Alias, nm.Cid, nm.Name)
                   : MssNotFound(c, __LINE__, "Name=%s.%s.%s", nm.Alias, nm.Cid, nm.Name);
    return MssSuccess(c, __LINE__, syb ? "Get Index Exit" : "Exit Success");
}

int16_t MssILst(CSS_HCONN hCtlgConn, CSS_ILCtlRec* q)
{
    MssCall c('i', "ILst", "Index List Failure", hCtlgConn);
    const char* alias = q->pDBA && q->pDBA->pName ? q->pDBA->pName : "";
    MssEntry(c, __LINE__, c.R.Syb11 ? "Index List DBAlias=%s" : "DBAlias=%s", alias);
    if (!c.Svc)
        return MssNoBlock(c, __LINE__);
    const IdxShape shape = ShapeOf(c.R);
    const bool syb = c.R.Syb();
    const bool m65 = c.R.Mss65 || syb;   // 6.5's texts
    MssRec in(c.List(MSS_ILTSQC)), out(c.List(MSS_ILTREC));
    in.SetInt(0, q->ExclType);
    in.SetInt(1, q->InclType);
    if (int16_t rc = MssStatementFor(c, "CSSINDEXLIST", 2, q->pDBA, false))
        return rc;
    if (int16_t rc = MssOpen(c, &in, out))
        return MssFailTail(c, rc, __LINE__, false);
    CSS_PubFunc* css = cssgfloc();
    const bool exclude = (q->ExclType & 1) && q->pExclList && css && css->pCSSFindTblList;
    const KeyCols keys{5, c.R.Ver == 26 || shape == SHAPE_SYB125, syb};
    s_CSSDbmsIndexList** next = &q->pIdxList;
    int rows = 0;
    for (int16_t rc; (rc = MssFetch(c, out)) != RDB_END_OF_DATA; out.Zero()) {
        if (rc)
            return MssFailTail(c, rc, __LINE__, false);
        ++rows;
        char cidName[CSS_NAME_LEN], tblName[CSS_NAME_LEN];
        if (!MssName(out, 0, cidName, sizeof cidName))
            return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "CreatorID");
        if (!MssName(out, 1, tblName, sizeof tblName))
            return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "TableName");
        if (exclude && css->pCSSFindTblList(q->pExclList, alias, cidName, tblName))
            continue;
        char unq = out.First(3);
        if (!CssDrvIndexWanted(unq, q->InclType))
            continue;
        int n = out.Int(4);
        if (!KeyCountFits(n, shape))
            return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "KeyCnt");
        void* p = nullptr;
        if (memgfloc()->MemHeapAllocEntryLong(q->hListHeap, static_cast<uint32_t>(CssDbmsIndexListBytes(n)), &p) ||
            !p)
            return MssNoElement(c, __LINE__, m65 ? "GetIdxEle DBA=%s" : "IdxEle DBA=%s", alias);
        auto* e = static_cast<s_CSSDbmsIndexList*>(p);
        std::snprintf(e->DBAliasName, sizeof e->DBAliasName, "%s", alias);
        std::memcpy(e->CreatorID, cidName, sizeof cidName);
        std::memcpy(e->TableName, tblName, sizeof tblName);
        if (syb)
            std::memcpy(e->DefinerID, cidName, sizeof cidName);
        if (!MssName(out, 2, e->IndexName, sizeof e->IndexName))
            return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "IndexName");
        e->PrimaryKey = unq == 'P';
        e->Unique = unq == 'U';
        e->NumCols = static_cast<int16_t>(n);
        const char* what = nullptr;
        if (!CopyKeys(out, keys, n, e->Col, &what))
            return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "%s", what);
        char why[64];
        if (!KeysWhole(e->Col, n, nullptr, why, sizeof why))
            return BadIndexKey(c, __LINE__, e->IndexName, why);
        e->pNext = nullptr;
        *next = e;
        next = &e->pNext;
        ++q->NumRecs;
    }
    MssClose(c);
    // Rows all filtered out are still rows: an empty list, not "none".
    if (rows == 0)
        return MssNotFound(c, __LINE__, "DBAlias=%s No Index records", alias);
    return MssSuccess(c, __LINE__, syb ? "Get Index Exit" : "Exit Success");
}

namespace {

const char* IdxCid(const s_CSSIntIdx* x)
{
    return x && x->pTbl && x->pTbl->pCID && x->pTbl->pCID->pCIDName ? x->pTbl->pCID->pCIDName : "";
}

void IdxEntry(MssCall& c, const s_CSSIntIdx* x)
{
    MssEntry(c, __LINE__, "%s.%s.%s", IdxCid(x), x && x->pTbl && x->pTbl->pTblName ? x->pTbl->pTblName : "",
             x && x->pIndexName ? x->pIndexName : "");
}

}  // namespace

int16_t MssIntIDX(s_CSSIntIdx* x, CSS_IdxDDL* ddl, int16_t)
{
    MssCall c('i', "IntIDX", "Update Fields Failure", nullptr);
    IdxEntry(c, x);
    if (!x || !ddl)
        return MssSuccess(c, __LINE__, "Success");
    const char* name;
    const char** sunk;
    const IdxShape shape = ShapeOf(c.R);
    if (shape == SHAPE_SYB125) {
        const auto* d = MssIdxPart<s_Syb125_IdxRec>(ddl->DBMS);
        auto* a = MssIdxPart<s_Syb125_Idx>(x->DBMS);
        a->Status = d->Status;
        a->Status2 = d->Status2;
        a->FillFactor = d->FillFactor;
        a->MaxRowPage = d->MaxRowPage;
        a->ResPageGap = d->ResPageGap;
        a->DupValid = d->DupValid;
        a->IgnDupKey = d->IgnDupKey;
        a->IgnDupRow = d->IgnDupRow;
        name = d->SegName;
        sunk = &a->pSegName;
    } else if (shape == SHAPE_SEG) {
        const auto* d = MssIdxPart<s_Mss65_IdxRec>(ddl->DBMS);
        auto* a = MssIdxPart<s_Mss65_Idx>(x->DBMS);
        a->MaxRowPage = d->MaxRowPage;
        a->DupValid = d->DupValid;
        a->IgnDupKey = d->IgnDupKey;
        a->IgnDupRow = d->IgnDupRow;
        name = d->SegName;
        sunk = &a->pSegName;
    } else {
        const auto* d = MssIdxPart<s_Mss80_IdxRec>(ddl->DBMS);
        auto* a = MssIdxPart<s_Mss80_Idx>(x->DBMS);
        a->GroupId = d->GrpId;
        a->MaxRowPage = d->MaxRowPage;
        a->DupValid = d->DupValid;
        a->IgnDupKey = d->IgnDupKey;
        a->IgnDupRow = d->IgnDupRow;
        a->PadIndex = d->PadIndex;
        a->GrpIsDflt = d->GrpDflt;
        a->FillFact = d->FillFactor;
        name = d->GrpName;
        sunk = &a->pGrpName;
    }
    if (int16_t rc = memgfloc()->MemSinkString(name, sunk)) {
        // The 7.0 text serves 2000 too, 12.5.0's 11.9.2.
        KqtErrPush(&c.Td()->Edata, 1, CSSERR_STRSINKFAIL,
                   c.R.Pick("Index MSS 7.0", "Index MSS 6.5", "Index DB2 5.1 Data", "Index SyBase 11.n Data"));
        return MssFailTail(c, rc, __LINE__, false);
    }
    return MssSuccess(c, __LINE__, "Success");
}

int16_t MssDdlIDX(s_CSSIntIdx* x, s_CSSDDL_Index* obj, int16_t)
{
    MssCall c('i', "DdlIDX", "", nullptr);
    IdxEntry(c, x);
    if (!x || !obj)
        return MssSuccess(c, __LINE__, "Success");
    const char clustered = x->ClusterFlag ? 'Y' : 'N';
    u_CSS_DbmsIdxArea part = CssIdxPart(x);
    const IdxShape shape = ShapeOf(c.R);
    if (shape == SHAPE_SYB125) {
        const auto* a = MssIdxPart<s_Syb125_Idx>(part);
        auto* d = MssDdlPart<s_Sybase125_Idx>(obj->DbmsData);
        d->Clustered = clustered;
        d->DupValid = static_cast<char>(a->DupValid);
        d->IgnDupKey = static_cast<char>(a->IgnDupKey);
        d->IgnDupRow = static_cast<char>(a->IgnDupRow);
        d->MaxRowPage = a->MaxRowPage;
        d->pSegName = a->pSegName;
        d->FillFactor = a->FillFactor;
        d->ResPageGap = a->ResPageGap;
        d->SortedData = a->Status & 0x200 ? 'Y' : 'N';
    } else if (shape == SHAPE_SEG) {
        const auto* a = MssIdxPart<s_Mss65_Idx>(part);
        auto* d = MssDdlPart<s_Sqlserver65_Idx>(obj->DbmsData);
        d->Clustered = clustered;
        d->DupValid = static_cast<char>(a->DupValid);
        d->IgnDupKey = static_cast<char>(a->IgnDupKey);
        d->IgnDupRow = static_cast<char>(a->IgnDupRow);
        d->MaxRowPage = a->MaxRowPage;
        d->pSegName = a->pSegName;
    } else {
        const auto* a = MssIdxPart<s_Mss80_Idx>(part);
        auto* d = MssDdlPart<s_Sqlserver80_Idx>(obj->DbmsData);
        d->Clustered = clustered;
        d->DupValid = static_cast<char>(a->DupValid);
        d->IgnDupKey = static_cast<char>(a->IgnDupKey);
        d->IgnDupRow = static_cast<char>(a->IgnDupRow);
        d->MaxRowPage = a->MaxRowPage;
        d->pGrpName = a->pGrpName;
        d->GrpIsDflt = static_cast<char>(a->GrpIsDflt);
        d->FillFactor = a->FillFact;
        d->PadIndex = static_cast<char>(a->PadIndex);
    }
    return MssSuccess(c, __LINE__, "Success");
}

// The storage of a unique key or primary key from the index that supports
// it (`mss65`: 6.5's shape, Sybase 11.3's too).
void MssKeyStorage(const s_CSSIntIdx* x, u_CSSDDL_DbmsData& out, bool mss65)
{
    const char clustered = x->ClusterFlag ? 'Y' : 'N';
    u_CSS_DbmsIdxArea part = CssIdxPart(x);
    if (!mss65 && MssRel().Syb()) {
        const auto* a = MssIdxPart<s_Syb125_Idx>(part);
        auto* d = MssDdlPart<s_Sybase125_Unq>(out);
        d->pSegName = a->pSegName;
        d->MaxRowPage = a->MaxRowPage;
        d->Clustered = clustered;
        d->FillFactor = a->FillFactor;
        d->ResPageGap = a->ResPageGap;
        return;
    }
    if (mss65) {
        const auto* a = MssIdxPart<s_Mss65_Idx>(part);
        auto* d = MssDdlPart<s_Sqlserver65_Unq>(out);
        d->Clustered = clustered;
        d->MaxRowPage = a->MaxRowPage;
        d->pSegName = a->pSegName;
        return;
    }
    const auto* a = MssIdxPart<s_Mss80_Idx>(part);
    auto* d = MssDdlPart<s_Sqlserver80_Unq>(out);
    d->pGrpName = a->pGrpName;
    d->MaxRowPage = a->MaxRowPage;
    d->Clustered = clustered;
    d->FillFactor = a->FillFact;
    d->GrpIsDflt = static_cast<char>(a->GrpIsDflt);
}

int16_t MssDdlUNQ(s_CSSIntIdx* x, s_CSSDDL_UnqKey* obj, int16_t)
{
    MssCall c('i', "DdlUNQ", "", nullptr);
    IdxEntry(c, x);
    if (x && obj)
        MssKeyStorage(x, obj->DbmsData, c.R.SegShape());
    return MssSuccess(c, __LINE__, "Success");
}
