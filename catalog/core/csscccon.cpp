// csscccon - relationship constraints: a link's key columns resolved into
// indexes of the two tables' column arrays, from the driver (DBMS links) or
// from the directory's definition ('P' and generic links), chained on the
// tables; the cross-references through which a view shows its base tables'
// constraints; copies of a link's key lists for callers; and their removal.
//
// Counts and positions that come from a driver or the directory are checked
// before they are used: a key of more than 128 columns on both sides, a key
// position or column number outside its key or table, fails the build as an
// invalid key of its side instead of writing past the work array. A column
// given by number is the one the catalog numbered so, across any gap; a key
// naming one column twice is invalid too.
#include "cssint.h"
#include "cssnotice.h"
#include "cssrel.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

const KqtSite kConSite{KQT_COMP_CSS, "csscccon", "CSSCacheBldCon"};
const KqtSite kSetSite{KQT_COMP_CSS, "csscccon", "CSSCacheBldConSet"};
const KqtSite kXrfSite{KQT_COMP_CSS, "csscccon", "CSSCacheBldConXref"};
const KqtSite kCpySite{KQT_COMP_CSS, "csscccon", "CSSCacheCpyConDtl"};
const KqtSite kDelSite{KQT_COMP_CSS, "csscccon", "CSSCacheDelCon"};
const KqtSite kDSetSite{KQT_COMP_CSS, "csscccon", "CSSCacheDelConSet"};
constexpr int kConTraceLevel = 16;
constexpr int16_t kNumberedCol = 999;   // a column given by number or the parent key marker
constexpr int16_t kNoType = 199;        // the data type of a key column a view does not show

s_CSS_IntColArray* ColsOf(const s_CSS_IntTbl* t) { return CssTblCols(t); }
s_CSSIntPK* PKOf(const s_CSS_IntTbl* t) { return CssTblPK(t); }
KQT_HHEAP RecHeap() { return CssAnchor()->hRECCache; }

CSS_ThrdBlk* CurBlock() { return CssThreadBlock(envgfloc()->EnvGetTLS()); }

// The lighter failure exit of these functions.
int16_t ConFailed(CssFrame& fr, const KqtSite& s, int16_t rc, const char* title, int32_t line)
{
    if (KqtTrcExitOn(&fr.f))
        KqtTrc(&fr.f, s, "STDX", line, "MyRet=%hd", static_cast<short>(rc));
    return fr.Result(CssFuncFail(&fr.f, s, rc, title, line));
}

int16_t ConSuccess(CssFrame& fr, const KqtSite& s, int32_t line)
{
    if (KqtTrcExitOn(&fr.f))
        KqtTrc(&fr.f, s, "STDX", line, "Success");
    return fr.Result(0);
}

// The insert text of a failure, in the thread's Buffer.
void SetBuffer(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void SetBuffer(const char* fmt, ...)
{
    CSS_ThrdBlk* tb = CurBlock();
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(tb->Buffer, sizeof tb->Buffer, fmt, ap);
    va_end(ap);
}

// The seven names of a link: parent alias, creator, table; dependent alias,
// creator, table; relationship.
struct LinkNames {
    const char* N[7];
};
LinkNames NamesOf(const s_CSS_Rel_Link* l)
{
    const s_CSS_IntCID* p = l->Rptr.Lnk.pParCID;
    const s_CSS_IntCID* d = l->Rptr.Lnk.pDepCID;
    return {{p ? p->pDBAlias->pName : "", p ? p->pCIDName : "", l->pParTblName, d ? d->pDBAlias->pName : "",
             d ? d->pCIDName : "", l->pDepTblName, l->pRelName}};
}

// ---- key column lists of the records heap ---------------------------------------------
void FreeColList(s_RDBRelIntColList* l)
{
    if (l)
        memgfloc()->MemEHeapFreeEntry(RecHeap(), RdbRelColListSize(l->NumCols), l);
}
void FreePredList(s_RDBRelIntPredList* l)
{
    if (!l)
        return;
    MEM_PubFunc* mem = memgfloc();
    for (int i = 0; i < l->NumPreds; ++i) {
        if (s_RDBRelIntExpr* e = l->Pred[i].pParExpr)
            mem->MemEHeapFreeEntry(RecHeap(), RdbRelExprSize(e->Len), e);
        if (s_RDBRelIntExpr* e = l->Pred[i].pDepExpr)
            mem->MemEHeapFreeEntry(RecHeap(), RdbRelExprSize(e->Len), e);
    }
    mem->MemEHeapFreeEntry(RecHeap(), RdbRelPredListSize(l->NumPreds), l);
}

// What one constraint build works with; what it allocated is given back
// unless the build hands it to the link.
struct ConBuild {
    s_CSS_Rel_Link* L;
    ENV_ThrdDesc* Td;
    const s_Env_Frame* F;
    s_CSS_IntTbl* Par = nullptr;
    s_CSS_IntTbl* Dep = nullptr;
    int16_t Work[CSS_MAX_CON_COLS] = {};
    int16_t NumPar = 0;
    int16_t NumDep = 0;
    s_RDBRelIntColList* ParList = nullptr;
    s_RDBRelIntColList* DepList = nullptr;
    s_RDBRelIntPredList* Preds = nullptr;
    KQT_HHEAP ElemHeap = 0;
    RDB_ColList* Check[2] = {};
    uint32_t CheckSize[2] = {};

    ~ConBuild() { Release(); }
    void Release()
    {
        // The lists a kept constraint's link took are no longer here.
        FreeColList(ParList);
        FreeColList(DepList);
        FreePredList(Preds);
        ParList = DepList = nullptr;
        Preds = nullptr;
        if (ElemHeap)
            memgfloc()->MemHeapClose(ElemHeap);
        ElemHeap = 0;
        for (int i = 0; i < 2; ++i)
            if (Check[i])
                memgfloc()->MemFree(Check[i], CheckSize[i], 0);
        Check[0] = Check[1] = nullptr;
    }
};

// A key count that the work array and the lists can hold.
bool CountsFit(int nDep, int nPar)
{
    return nDep >= 1 && nPar >= 1 && nDep <= DSS_MAX_KEYCOLS && nPar <= DSS_MAX_KEYCOLS &&
           nDep + nPar <= CSS_MAX_CON_COLS;
}

// Failures of the call rather than of the link (-1, 7500: a lock, the
// connection, the driver's server): they end a walk over a table's links and
// leave the link unmarked, so that the next build tries it again. Every other
// failure is the link's own: it keeps its mark and its code, and the walk
// goes on to the table's other relationships.
bool IsFatal(int16_t rc) { return rc == KQT_FAILED || rc == RDB_DBMS_ERROR; }

// A key the driver refused because the catalog rows damage it: every driver
// answers -1 with 7015 (the dependent's side) or 7007 (the parent's) in the
// error area, naming the relationship. It is a damaged row, not a failed
// call: answered with its code, so that a set of tables (CSSMergeRels) gives
// the tables it joins that code, never the -1 that fails the whole set.
bool DriverRefusedKey(const ENV_ThrdDesc* td, int16_t rc)
{
    return rc == KQT_FAILED && td &&
           (td->Edata.ExtCode == CSSERR_INVALID_FK || td->Edata.ExtCode == CSSERR_INVALID_PK);
}

// A column the driver refused while reading a table's columns (a type or
// size no column can have, a column row without its type): the driver
// answers -1 with the refusal's own code in the error area (7001 through
// ODBC, 7060 from SQL Server's and Sybase's damaged rows). It is the
// table's damage, not a failed call: the refusal's code, so that the link
// is passed over and the walk goes on.
int16_t RefusedColumnCode(const ENV_ThrdDesc* td, int16_t rc)
{
    if (rc != KQT_FAILED || !td)
        return rc;
    const int32_t code = td->Edata.ExtCode;
    const bool tableData = code >= CSSERR_INVALID_HANDLE && code <= CSSERR_DFLT_NOT_FOUND;
    const bool damagedRow = code == CSSERR_CRECOLERR || code == CSSERR_CTLBLKFAIL;
    return tableData || damagedRow ? static_cast<int16_t>(code) : rc;
}

// The thread's Buffer named by the relationship: "Rel=R " in front.
void NameRel(const s_CSS_Rel_Link* l)
{
    CSS_ThrdBlk* tb = CurBlock();
    if (std::strncmp(tb->Buffer, "Rel=", 4) != 0) {
        char what[sizeof tb->Buffer];
        std::snprintf(what, sizeof what, "%s", tb->Buffer);
        SetBuffer("Rel=%s %s", l->pRelName, what);
    }
}

// An invalid key of one side: 7007 with InvPK for the parent, 7015 with InvFK
// for the dependent, the record in the thread's Buffer naming the
// relationship.
int16_t BadKey(ConBuild& b, bool parent)
{
    NameRel(b.L);
    CssMarkLink(b.L, [parent](s_CSS_Rel_Link* l) {
        if (parent)
            l->InvPK = 1;
        else
            l->InvFK = 1;
    });
    return parent ? CSSERR_INVALID_PK : CSSERR_INVALID_FK;
}

// A side whose table cannot be located: 7003, the record naming the
// relationship and the table.
int16_t MissingTable(const s_CSS_Rel_Link* l)
{
    NameRel(l);
    return CSSERR_TBL_NOT_FOUND;
}

// The table of one side, located and with its columns cached.
int16_t SideTable(ConBuild& b, bool parent)
{
    s_CSS_Rel_Link* l = b.L;
    s_CSS_IntTbl*& slot = parent ? l->Rptr.Lnk.pParTbl : l->Rptr.Lnk.pDepTbl;
    const s_CSS_IntCID* cid = parent ? l->Rptr.Lnk.pParCID : l->Rptr.Lnk.pDepCID;
    const char* name = parent ? l->pParTblName : l->pDepTblName;
    int16_t rc = 0;
    const char* what = parent ? "ParentTblLocate" : "DependentTblLocate";
    // Threads that reach the link through either table's alias may resolve
    // it at once: the table pointer is published atomically.
    s_CSS_IntTbl* t = __atomic_load_n(&slot, __ATOMIC_ACQUIRE);
    // A DBMS relationship whose parent the catalog lacks arrives without
    // the parent's names: damaged, named as such.
    if (!t && !name[0]) {
        SetBuffer("Rel=%s %s Missing", l->pRelName, parent ? "Parent" : "Dependent");
        return MissingTable(l);
    }
    if (!t) {
        s_CSS_IntObj* obj = nullptr;
        rc = CSSLocateTbl(cid->pDBAlias->pName, nullptr, cid->pCIDName, name, &obj);
        if (rc == 0 && obj->pTbl)
            __atomic_store_n(&slot, t = obj->pTbl, __ATOMIC_RELEASE);
        else if (rc == 0)
            rc = CSSERR_TBL_NOT_FOUND;
        // A table the catalog does not hold (dropped since the relationship
        // was defined, or never there): the link's build error, 7003, named.
        if (rc == CSSERR_TBL_NOT_FOUND) {
            KqtErrClear(&b.Td->Edata);
            SetBuffer("Rel=%s %s=%s Missing", l->pRelName, parent ? "ParentTbl" : "DependentTbl", name);
            return MissingTable(l);
        }
    }
    if (rc == 0 && t->Type == 'V') {
        SetBuffer("Rel=%s %s=%s", l->pRelName, parent ? "ParentTblView" : "DependentTblView", name);
        return BadKey(b, parent);
    }
    if (rc == 0 && !ColsOf(t)) {
        what = parent ? "ParentTblColLocate" : "DependentTblColLocate";
        rc = RefusedColumnCode(b.Td, CSSGetTblCols(t));
        if (rc == 0 && !ColsOf(t))
            rc = CSSERR_TBL_NOT_FOUND;
    }
    if (rc == 0) {
        (parent ? b.Par : b.Dep) = t;
        return 0;
    }
    KqtErrShift(&b.Td->Edata, 1);
    // Named by the relationship, above the table's or column's own record
    // (a damaged column fails every relationship of its table alike).
    SetBuffer("Rel=%s %s", l->pRelName, what);
    return IsFatal(rc) ? rc : int16_t{CSSERR_TBL_NOT_FOUND};
}

// The index of the column whose sunk name is `name`, or -1.
int FindSunkCol(const s_CSS_IntTbl* t, const char* name)
{
    const s_CSS_IntColArray* a = ColsOf(t);
    for (int i = 0; i < a->NumCols; ++i)
        if (a->Col[i].pColName == name)
            return i;
    return -1;
}

int FindColByName(const s_CSS_IntTbl* t, const char* name)
{
    const s_CSS_IntColArray* a = ColsOf(t);
    RDB_PubFunc* rdb = rdbgfloc();
    for (int i = 0; i < a->NumCols; ++i)
        if (name && rdb->RDBstricmp(a->Col[i].pColName, name) == 0)
            return i;
    return -1;
}

// The index of the column whose catalog number is `no`, or -1 when none has
// it. Numbers may leave gaps (a dropped column keeps its number), so a key
// column given by number is found by it, never by its place; only a table
// whose driver gives no numbers counts by place.
int FindNumberedCol(const s_CSS_IntTbl* t, long no)
{
    const s_CSS_IntColArray* a = ColsOf(t);
    bool numbered = false;
    for (int i = 0; i < a->NumCols; ++i) {
        if (no >= 1 && a->Col[i].ColNo == no)
            return i;
        numbered = numbered || a->Col[i].ColNo != 0;
    }
    return !numbered && no >= 1 && no <= a->NumCols ? static_cast<int>(no - 1) : -1;
}

void TakeCol(s_RDBRelIntColEntry* e, const s_CSSIntCol& c)
{
    e->pColName = c.pColName;
    e->DataType = c.DataType;
    e->DelimNeeded = c.DelimNeeded;
}

// Work array position of key column k of a side.
int16_t& Slot(ConBuild& b, bool parent, int k) { return b.Work[parent ? b.NumDep + k : k]; }

// Whether an earlier key column of the side is column `idx`: a key holds a
// column once.
bool TakenBefore(ConBuild& b, bool parent, int k, int idx)
{
    for (int j = 0; j < k; ++j)
        if (Slot(b, parent, j) == idx)
            return true;
    return false;
}

// ---- DBMS links: the driver's answer -----------------------------------------------------

int16_t ReadConSet(CssFrame& fr, ConBuild& b, CSS_RelConSet* req)
{
    s_CSS_Rel_Link* l = b.L;
    s_RDBConnCB* conn = nullptr;
    if (int16_t rc = CssCtlgConn(b.Par->pDBAlias, &conn))
        return rc;
    req->pDBA = b.Par->pDBAlias;
    req->pPCID = l->Rptr.Lnk.pParCID;
    req->pDCID = l->Rptr.Lnk.pDepCID;
    req->pPTBL = b.Par;
    req->pDTBL = b.Dep;
    req->pRLnk = l;
    req->ParConIntId = l->Ivals.DBMS.ParConIntId;
    req->DepConIntId = l->Ivals.DBMS.DepConIntId;
    req->pRelName = l->pRelName;
    req->pTimeStamp = l->Ivals.DBMS.pTimeStamp;
    if (memgfloc()->MemHeapOpen(&b.ElemHeap, 1, 0) != 0) {
        b.ElemHeap = 0;
        KqtErrShift(&b.Td->Edata, 1);
        SetBuffer("OpenRelConSetHeap");
        return CSSERR_CTLBLKFAIL;
    }
    req->hMemHeap = b.ElemHeap;
    const LinkNames n = NamesOf(l);
    if (KqtTrcLevelOn(&fr.f, kConTraceLevel)) {
        char kind[5];
        KqtLevelKind(kConTraceLevel, kind);
        KqtTrc(&fr.f, kConSite, kind, __LINE__, "%s.%s.%s %s.%s.%s.%s", n.N[0], n.N[1], n.N[2], n.N[3], n.N[4],
               n.N[5], n.N[6]);
    }
    CSS_DBMSFvec* v = CssConnVec(conn);
    if (int16_t rc = CSSConsistStart(conn, 2, 1))
        return rc;
    int16_t commit = rdbgfloc()->RDBCommitConn(b.Td, conn);
    int16_t drv = CSSERR_INFO_UNAVAIL;
    if (commit == 0 && v->pCssGetConSet)
        drv = v->pCssGetConSet(conn, req);
    return CssReadEnd(conn, commit != 0 ? commit : drv);
}

// CType 3: ready lists, kept by the constraint. Dependent columns given by
// number ("%4.4hd" and 999) or by sunk name; a parent list that starts with
// the marker "0P0" (999) stands for the parent's primary key.
int16_t ResolveReadyLists(ConBuild& b, CSS_RelConSet* req)
{
    b.DepList = req->pRDepCol;
    b.ParList = req->pRParCol;
    req->pRDepCol = req->pRParCol = nullptr;
    if (!b.DepList || !b.ParList) {
        SetBuffer("DBMSKey CName=%s", "KeyList");
        return BadKey(b, !b.ParList);
    }
    b.NumDep = b.DepList->NumCols;
    b.NumPar = b.ParList->NumCols;
    if (!CountsFit(b.NumDep, b.NumPar)) {
        SetBuffer("DBMSKey CSeq=%hd CName=%s", static_cast<short>(b.NumDep), "KeyColCount");
        return BadKey(b, b.NumDep >= 1 && b.NumDep <= DSS_MAX_KEYCOLS);
    }
    const s_CSS_IntColArray* dcols = ColsOf(b.Dep);
    const bool numbered = b.DepList->Col[0].DataType == kNumberedCol;
    for (int k = 0; k < b.NumDep; ++k) {
        s_RDBRelIntColEntry& e = b.DepList->Col[k];
        int idx = -1;
        if (numbered) {
            char digits[5] = {};
            if (e.pColName)
                std::memcpy(digits, e.pColName, strnlen(e.pColName, 4));
            idx = FindNumberedCol(b.Dep, std::strtol(digits, nullptr, 10));
        } else {
            idx = FindSunkCol(b.Dep, e.pColName);
        }
        if (idx < 0) {
            SetBuffer("DBMSKey CSeq=%hd CName=%s", static_cast<short>(k + 1), e.pColName ? e.pColName : "");
            return BadKey(b, false);
        }
        if (TakenBefore(b, false, k, idx)) {
            SetBuffer("Rel=%s Col=%s Repeated", b.L->pRelName, dcols->Col[idx].pColName);
            return BadKey(b, false);
        }
        if (numbered)
            TakeCol(&e, dcols->Col[idx]);
        Slot(b, false, k) = static_cast<int16_t>(idx);
    }
    const CSS_DescBlk* a = CssAnchor();
    if (b.ParList->Col[0].pColName == a->pRelColId && b.ParList->Col[0].DataType == kNumberedCol) {
        const s_CSSIntPK* pk = PKOf(b.Par);
        if (!pk && CSSGetTblPK(b.Par) == 0)
            pk = PKOf(b.Par);
        // The marker list must have room for every column of the key.
        if (!pk || pk->NumCols < 1 || pk->NumCols > b.NumPar) {
            SetBuffer("DBMSKey CSeq=%hd CName=%s", static_cast<short>(pk ? pk->NumCols : 0), a->pRelColId);
            return BadKey(b, true);
        }
        for (int i = 0; i < pk->NumCols; ++i) {
            int idx = FindSunkCol(b.Par, pk->Col[i].pColName);
            if (idx < 0) {
                SetBuffer("DBMSKey CSeq=%hd CName=%s", static_cast<short>(i + 1), pk->Col[i].pColName);
                return BadKey(b, true);
            }
            TakeCol(&b.ParList->Col[i], ColsOf(b.Par)->Col[idx]);
        }
    }
    for (int k = 0; k < b.NumPar; ++k) {
        const s_RDBRelIntColEntry& e = b.ParList->Col[k];
        int idx = FindSunkCol(b.Par, e.pColName);
        if (idx < 0) {
            SetBuffer("DBMSKey CSeq=%hd CName=%s", static_cast<short>(k + 1), e.pColName ? e.pColName : "");
            return BadKey(b, true);
        }
        if (TakenBefore(b, true, k, idx)) {
            SetBuffer("Rel=%s Col=%s Repeated", b.L->pRelName, e.pColName);
            return BadKey(b, true);
        }
        Slot(b, true, k) = static_cast<int16_t>(idx);
    }
    return 0;
}

int16_t AllocColList(ConBuild& b, int n, s_RDBRelIntColList** out)
{
    void* blk = nullptr;
    if (memgfloc()->MemEHeapAllocEntry(RecHeap(), RdbRelColListSize(n), &blk) != 0 || !blk) {
        KqtErrShift(&b.Td->Edata, 1);
        SetBuffer("RDBRelIntCol");
        return CSSERR_CTLBLKFAIL;
    }
    *out = static_cast<s_RDBRelIntColList*>(blk);
    (*out)->NumCols = static_cast<int16_t>(n);
    return 0;
}

// CType 0 and 1: one element per key column of either side, by position in
// the table (0) or by name (1). Each key position is filled exactly once.
int16_t ResolveElements(ConBuild& b, CSS_RelConSet* req)
{
    const int n = req->NumCols;
    if (!CountsFit(n, n)) {
        SetBuffer("DBMSKey CSeq=%hd CName=%s", static_cast<short>(n), "KeyColCount");
        return BadKey(b, false);
    }
    b.NumDep = b.NumPar = static_cast<int16_t>(n);
    if (int16_t rc = AllocColList(b, n, &b.ParList))
        return rc;
    if (int16_t rc = AllocColList(b, n, &b.DepList))
        return rc;
    bool filled[CSS_MAX_CON_COLS] = {};
    for (CSS_Rel_ConEnt* e = req->pCon; e; e = e->pNext) {
        const bool parent = e->Type == 0;
        s_CSS_IntTbl* t = parent ? b.Par : b.Dep;
        const int16_t maxCol = ColsOf(t)->NumCols;
        e->ColName[sizeof e->ColName - 1] = '\0';
        if (KqtTrcLevelOn(b.F, kConTraceLevel)) {
            char kind[5];
            KqtLevelKind(kConTraceLevel, kind);
            KqtTrc(b.F, kConSite, kind, __LINE__, "Type=%c MaxCol=%hd ColSeq=%hd ColIdx=%hd", parent ? 'P' : 'D',
                   maxCol, e->ColSeq, e->ColIdx);
        }
        const int k = --e->ColIdx;
        int idx = -1;
        if (req->CType == 1) {
            const char* sunk = nullptr;
            if (memgfloc()->MemSinkVerify(e->ColName, &sunk, 0) == 0)
                idx = FindSunkCol(t, sunk);
        } else if (e->ColSeq >= 1 && e->ColSeq <= maxCol) {
            idx = e->ColSeq - 1;
        }
        const int pos = parent ? n + k : k;
        if (k < 0 || k >= n || idx < 0 || filled[pos]) {
            SetBuffer("DBMSKey CSeq=%hd CName=%s", e->ColSeq, e->ColName);
            return BadKey(b, parent);
        }
        filled[pos] = true;
        TakeCol(&(parent ? b.ParList : b.DepList)->Col[k], ColsOf(t)->Col[idx]);
        Slot(b, parent, k) = static_cast<int16_t>(idx);
    }
    for (int i = 0; i < 2 * n; ++i)
        if (!filled[i]) {
            SetBuffer("DBMSKey CSeq=%hd CName=%s", static_cast<short>(i % n + 1), "Missing");
            return BadKey(b, i >= n);
        }
    return 0;
}

bool IsChar(uint8_t cls) { return cls == 1 || cls == 3; }
bool IsBin(uint8_t cls) { return cls == 2 || cls == 4; }

// A character column paired with a binary one: 7016.
int16_t CheckPairs(ConBuild& b)
{
    const s_CSS_IntColArray* pc = ColsOf(b.Par);
    const s_CSS_IntColArray* dc = ColsOf(b.Dep);
    for (int k = 0; k < b.NumDep && k < b.NumPar; ++k) {
        const s_CSSIntCol& d = dc->Col[Slot(b, false, k)];
        const s_CSSIntCol& p = pc->Col[Slot(b, true, k)];
        if ((IsChar(d.Class) && IsBin(p.Class)) || (IsBin(d.Class) && IsChar(p.Class))) {
            b.L->DrefInv = 1;
            SetBuffer("BadKeys PTbl=%s PCol=%s DTbl=%s DCol=%s", b.Par->pTblName, p.pColName, b.Dep->pTblName,
                      d.pColName);
            return CSSERR_INVALID_REL;
        }
    }
    return 0;
}

int16_t DbmsKeys(CssFrame& fr, ConBuild& b)
{
    CSS_RelConSet req{};
    int16_t rc = ReadConSet(fr, b, &req);
    if (rc == 0)
        rc = req.CType == 3 ? ResolveReadyLists(b, &req) : ResolveElements(b, &req);
    FreeColList(req.pRDepCol);
    FreeColList(req.pRParCol);
    if (rc == 0)
        rc = CheckPairs(b);
    return rc;
}

// ---- directory links: the definition --------------------------------------------------------

int16_t ReadDefinition(ConBuild& b, s_RDBRelIntHdr* def)
{
    s_CSS_Rel_Link* l = b.L;
    const LinkNames n = NamesOf(l);
    int16_t rc = 0;
    CssDirNames spelt;
    if (l->TypeKQT) {
        rc = dssgfloc()->IntGetKQTRel(n.N[3], n.N[4], n.N[5], n.N[6], DSS_REL_DEFINED, def, RecHeap());
        if (rc == DSS_NOT_FOUND && CssDirSpelling(l->Rptr.Lnk.pDepCID->pDBAlias, n.N[4], n.N[5], n.N[6], &spelt))
            rc = dssgfloc()->IntGetKQTRel(n.N[3], spelt.Cid.c_str(), spelt.Tbl.c_str(), spelt.Rel.c_str(),
                                          DSS_REL_DEFINED, def, RecHeap());
    } else if (l->GenDDBA)
        rc = dssgfloc()->IntGetKQTRel("*", "*", n.N[5], n.N[6], DSS_REL_GENERIC, def, RecHeap());
    else
        rc = dssgfloc()->IntGetKQTRel(n.N[3], "*", n.N[5], n.N[6], DSS_REL_GENERIC, def, RecHeap());
    if (rc == DSS_NOT_FOUND) {
        KqtTrc(b.F, kConSite, "EXCP", __LINE__, "RelDef Not Found DBAlias=%s Cid=%s Tbl=%s Rel=%s", n.N[3], n.N[4],
               n.N[5], n.N[6]);
        SetBuffer("RDef=%s", n.N[6]);
        return CSSERR_FK_NOT_FOUND;
    }
    if (rc != 0)
        return rc;
    b.ParList = def->pParColList;
    b.DepList = def->pDepColList;
    b.Preds = def->pPredList;
    return 0;
}

// A column list for the validation, in key order, from the cached columns.
int16_t CheckList(ConBuild& b, bool parent, RDB_ColList** out)
{
    const int n = parent ? b.NumPar : b.NumDep;
    const uint32_t size = static_cast<uint32_t>(RdbColListSize(n));
    auto* list = static_cast<RDB_ColList*>(memgfloc()->MemAlloc(size, 0));
    if (!list)
        return KQT_FAILED;
    std::memset(list, 0, size);
    b.Check[parent] = list;
    b.CheckSize[parent] = size;
    list->NumCols = n;
    const s_CSS_IntColArray* cols = ColsOf(parent ? b.Par : b.Dep);
    for (int k = 0; k < n; ++k) {
        const s_CSSIntCol& c = cols->Col[Slot(b, parent, k)];
        RDB_ColDef& d = list->Col[k].ColDef;
        d.pColName = c.pColName;
        d.DataType = c.DataType;
        d.Class = c.Class;
        d.DBMSIntType = c.DBMSIntType;
        d.Len = c.Len;
        d.Scale = c.Scale;
        d.Precision = c.Precision;
        d.Nullable = c.Nullable;
        d.Signed = c.Signed;
        d.DelimNeeded = c.DelimNeeded;
    }
    *out = list;
    return 0;
}

// A definition whose key types differ from the cached columns' is checked by
// the column services.
int16_t VerifyDefinition(ConBuild& b, const s_RDBRelIntHdr* def)
{
    const LinkNames n = NamesOf(b.L);
    char* wb = b.Td->WorkBuff;
    s_RDBConnCB *pconn = nullptr, *dconn = nullptr;
    RDB_ColList *plist = nullptr, *dlist = nullptr;
    const char* diag = nullptr;
    if (CssCtlgConn(b.Par->pDBAlias, &pconn) != 0)
        diag = "ParCtlgConn";
    else if (CssCtlgConn(b.Dep->pDBAlias, &dconn) != 0)
        diag = "DepCtlgConn";
    else if (CheckList(b, true, &plist) != 0)
        diag = "ParRDBColList";
    else if (CheckList(b, false, &dlist) != 0)
        diag = "DepRDBColList";
    if (diag) {
        std::snprintf(wb, KQT_WORKBUFF_LEN, "%s", diag);
        KqtErrShift(&b.Td->Edata, 1);
        SetBuffer("BadKQTDef Verify diag=%s Rel=%s.%s.%s.%s", wb, n.N[3], n.N[4], n.N[5], n.N[6]);
        return CSSERR_CTLBLKFAIL;
    }
    int16_t rc = colgfloc()->COLValidateIntRel(def, pconn, plist, dconn, dlist);
    if (rc == COL_KEYS_DO_NOT_FIT) {
        b.L->DrefInv = 1;
        KqtErrShift(&b.Td->Edata, 1);
        SetBuffer("BadKQTDef Verify fail Rel=%s.%s.%s.%s", def->pDepDBAliasName, def->pDepCreatorID,
                  def->pDepTableName, def->pRelName);
        return CSSERR_INVALID_REL;
    }
    return rc;
}

int16_t DirectoryKeys(ConBuild& b)
{
    s_RDBRelIntHdr def{};
    if (int16_t rc = ReadDefinition(b, &def))
        return rc;
    b.NumDep = b.DepList ? b.DepList->NumCols : 0;
    b.NumPar = b.ParList ? b.ParList->NumCols : 0;
    if (!CountsFit(b.NumDep, b.NumPar)) {
        SetBuffer("KQTKey CName=%s", "KeyColCount");
        return BadKey(b, b.NumDep >= 1 && b.NumDep <= DSS_MAX_KEYCOLS);
    }
    bool mismatch = false;
    for (int side = 0; side < 2; ++side) {
        const bool parent = side == 1;
        s_RDBRelIntColList* list = parent ? b.ParList : b.DepList;
        s_CSS_IntTbl* t = parent ? b.Par : b.Dep;
        for (int k = 0; k < list->NumCols; ++k) {
            int idx = FindColByName(t, list->Col[k].pColName);
            if (idx < 0) {
                SetBuffer("KQTKey CName=%s", list->Col[k].pColName ? list->Col[k].pColName : "");
                return BadKey(b, parent);
            }
            if (TakenBefore(b, parent, k, idx)) {
                SetBuffer("Rel=%s Col=%s Repeated", b.L->pRelName, ColsOf(t)->Col[idx].pColName);
                return BadKey(b, parent);
            }
            mismatch |= list->Col[k].DataType != ColsOf(t)->Col[idx].DataType;
            Slot(b, parent, k) = static_cast<int16_t>(idx);
        }
    }
    if (mismatch)
        return VerifyDefinition(b, &def);
    return 0;
}

// ---- the constraint record -----------------------------------------------------------------

int16_t MakeConstraint(ConBuild& b, s_CSS_Rel_Constraint** out)
{
    void* blk = nullptr;
    const uint32_t size = CssConBytes(b.NumDep, b.NumPar);
    if (memgfloc()->MemEHeapAllocEntry(RecHeap(), size, &blk) != 0 || !blk) {
        KqtErrShift(&b.Td->Edata, 1);
        SetBuffer("Constraint");
        return CSSERR_CRECONERR;
    }
    auto* c = static_cast<s_CSS_Rel_Constraint*>(blk);
    c->pParTbl = b.Par;
    c->pDepTbl = b.Dep;
    c->pRelLink = b.L;
    c->NumParCols = b.NumPar;
    c->NumDepCols = b.NumDep;
    for (int i = 0; i < b.NumDep + b.NumPar; ++i)
        c->ColSeq[i] = b.Work[i];
    *out = c;
    return 0;
}

// Links the constraint into its tables' chains and hands the key lists to
// the link, unless a thread that reached the link through the other
// table's alias has built it meanwhile (false: this one is not kept).
bool ChainConstraint(ConBuild& b, s_CSS_Rel_Constraint* c)
{
    s_CSS_Rel_Link* l = b.L;
    std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
    if (CssLinkCon(l) || CssLinkDropped(l))
        return false;
    s_CSS_IntTbl* par = c->pParTbl;
    s_CSS_IntTbl* dep = c->pDepTbl;
    if (l->TypeMDL) {
        c->pParNext = par->CChain.pGPar;
        par->CChain.pGPar = c;
        c->pDepNext = dep->CChain.pGDep;
        dep->CChain.pGDep = c;
        par->ConGPAvail = dep->ConGDAvail = CSS_AVAIL_YES;
    } else {
        c->pParNext = par->CChain.pPar;
        par->CChain.pPar = c;
        c->pDepNext = dep->CChain.pDep;
        dep->CChain.pDep = c;
        par->ConEPAvail = dep->ConEDAvail = CSS_AVAIL_YES;
    }
    if (par == dep)
        l->SelfRef = 1;
    l->pParColList = b.ParList;
    l->pDepColList = b.DepList;
    l->pPredList = l->TypeDBM ? nullptr : b.Preds;
    if (!l->TypeDBM)
        b.Preds = nullptr;
    l->NumParCols = b.NumPar;
    l->NumDepCols = b.NumDep;
    b.ParList = b.DepList = nullptr;
    __atomic_store_n(&l->pConstraint, c, __ATOMIC_RELEASE);
    return true;
}

// Marks the link BldErr with the build's code and record, unless the call
// failed rather than the link (the next build then tries it again) or the
// link is marked already (its first failure stays its answer).
void MarkBuildError(s_CSS_Rel_Link* l, int16_t rc, const ERR_ExtErr& e, const char* record)
{
    if (IsFatal(rc))
        return;
    CssMarkLink(l, [&](s_CSS_Rel_Link* x) {
        if (x->BldErr)
            return;
        x->BldErr = 1;
        x->BuildErr = CssLinkBuildError{};
        x->BuildErr.Code = rc;
        KqtSetToken(x->BuildErr.Rec, record);
        if (record == e.Token1) {
            x->BuildErr.Aux = e.AuxCode;
            KqtSetToken(x->BuildErr.AuxRec, e.Token2);
        }
    });
}

int16_t BldConFailed(CssFrame& fr, ConBuild& b, int16_t rc, int32_t line)
{
    ENV_ThrdDesc* td = b.Td;
    CSS_ThrdBlk* tb = CurBlock();
    CssReadAbandon(tb);
    if (rc == CSSERR_BADTIMESTAMP || rc == CSSERR_FK_NOT_FOUND) {
        // The error area stays as it is: the caller decides (a refresh).
        MarkBuildError(b.L, rc, td->Edata, tb->Buffer);
        if (KqtTrcExitOn(&fr.f))
            KqtTrc(&fr.f, kConSite, "STDX", line, "MyRet=%hd", static_cast<short>(rc));
        return fr.Result(rc);
    }
    if (tb->Buffer[0]) {
        td->Edata.ExtCode = rc;
        KqtSetToken(td->Edata.Token1, tb->Buffer);
    }
    if (td->Edata.ExtCode == rc)
        MarkBuildError(b.L, rc, td->Edata, td->Edata.Token1);
    else
        MarkBuildError(b.L, rc, td->Edata, "");
    return ConFailed(fr, kConSite, rc, "Build Constraint Failure", line);
}

}  // namespace

int16_t CssAnswerLinkBuild(ENV_ThrdDesc* td, const s_CSS_Rel_Link* l)
{
    const CssLinkBuildError e = CssLinkBuildErrorOf(l);
    if (e.Code == 0 || !td)
        return e.Code;
    KqtErrClear(&td->Edata);
    if (e.Aux)
        KqtErrPush(&td->Edata, 0, e.Aux, e.AuxRec);
    KqtErrPush(&td->Edata, e.Aux ? 1 : 0, e.Code, e.Rec);
    return static_cast<int16_t>(e.Code);
}

// ---- the functions ----------------------------------------------------------------------------

int16_t CSSCacheBldCon(s_CSS_Rel_Link* pRLnk)
{
    CssFrame fr;
    ENV_ThrdDesc* td = fr.Td();
    CSS_ThrdBlk* tb = CssThreadBlock(td);
    if (!td || !tb || !pRLnk)
        return fr.Result(KQT_FAILED);
    const LinkNames n = NamesOf(pRLnk);
    if (KqtTrcEntryOn(&fr.f))
        KqtTrc(&fr.f, kConSite, "STDE", __LINE__, "%s.%s.%s %s.%s.%s.%s", n.N[0], n.N[1], n.N[2], n.N[3], n.N[4],
               n.N[5], n.N[6]);
    tb->Buffer[0] = '\0';
    if (CssLinkCon(pRLnk))
        return ConSuccess(fr, kConSite, __LINE__);
    ConBuild b{pRLnk, td, &fr.f};
    if (CssLinkMarks(pRLnk).BldErr || pRLnk->TypeGEN) {
        KqtTrc(&fr.f, kConSite, "EXCP", __LINE__,
               "Constraint BldErr PDBAlias=%s PCid=%s PTbl=%sDDBAlias=%s DCid=%s DTbl=%s Rel=%s", n.N[0], n.N[1],
               n.N[2], n.N[3], n.N[4], n.N[5], n.N[6]);
        SetBuffer("ConstraintBldErr");
        return BldConFailed(fr, b, CSSERR_CRECONERR, __LINE__);
    }
    int16_t rc = 0;
    // The two tables may lie under two aliases: both creator chains first
    // (the lock bookkeeping leaves the error area as it found it).
    const ERR_ExtErr before = td->Edata;
    if ((rc = CssHoldCreatorChains({pRLnk->Rptr.Lnk.pParCID->pDBAlias, pRLnk->Rptr.Lnk.pDepCID->pDBAlias})))
        return BldConFailed(fr, b, rc, __LINE__);
    td->Edata = before;
    // Taken off its chains while this thread let them go: nothing to build.
    // It stays readable (marked, not freed), so the test itself is safe.
    if (CssLinkDropped(pRLnk)) {
        std::snprintf(tb->Buffer, sizeof tb->Buffer, "RDef=%s", n.N[6]);
        KqtErrPush(&td->Edata, 1, CSSERR_FK_NOT_FOUND, tb->Buffer);
        return fr.Result(CSSERR_FK_NOT_FOUND);
    }
    if ((rc = SideTable(b, true)) || (rc = SideTable(b, false)))
        return BldConFailed(fr, b, rc, __LINE__);
    rc = pRLnk->TypeDBM ? DbmsKeys(fr, b) : DirectoryKeys(b);
    if (DriverRefusedKey(td, rc))
        rc = static_cast<int16_t>(td->Edata.ExtCode);
    s_CSS_Rel_Constraint* con = nullptr;
    if (rc == 0)
        rc = MakeConstraint(b, &con);
    if (rc != 0) {
        // What the failed build allocated goes back; the error area it
        // describes stays as it is.
        const ERR_ExtErr saved = td->Edata;
        b.Release();
        td->Edata = saved;
        return BldConFailed(fr, b, rc, __LINE__);
    }
    if (!ChainConstraint(b, con))
        memgfloc()->MemEHeapFreeEntry(RecHeap(), CssConBytes(b.NumDep, b.NumPar), con);
    return ConSuccess(fr, kConSite, __LINE__);
}

namespace {

// Builds the constraint of every link of the table in one chain of its
// creator; -1 and 7500, and a damaged catalog row, end the walk; other
// failures leave the link marked.
// A build that gave the thread's creator chains up (to take them for write)
// may have let the chain change: the walk starts again from its head, where
// the links built are passed over. With `mayRefresh` (the DBMS chains, until
// the call has refreshed once), a stale or missing DB2 for MVS copy clears
// the link's mark and refreshes the creator's links; *again then asks for
// the walk to start over.
// A foreign key whose dependent table the catalog lacks has no name a list
// of foreign keys could give (they are listed by their dependents): the walk
// over its parent names it as left out, with its build's code and record.
void NoticeLostDependent(const s_CSS_Rel_Link* l, const s_CSS_IntTbl* parent)
{
    if (l->pDepTblName[0])
        return;
    const CssLinkBuildError e = CssLinkBuildErrorOf(l);
    if (e.Code == 0)
        return;
    CssNotice(envgfloc()->EnvGetTLS(), std::string("relationship ") + l->pRelName + " to " + parent->pCID->pCIDName +
                                           "." + parent->pTblName +
                                           " left out: its dependent table cannot be found: code " +
                                           std::to_string(e.Code) + " (" + e.Rec + ")");
}

int16_t WalkChain(s_CSS_Rel_Link* const* head, bool parChain, s_CSS_IntTbl* t, bool* mayRefresh = nullptr,
                  bool* again = nullptr)
{
    for (s_CSS_Rel_Link* l = *head; l;) {
        const char* name = parChain ? l->pParTblName : l->pDepTblName;
        const s_CSS_IntCID* cid = parChain ? l->Rptr.Lnk.pParCID : l->Rptr.Lnk.pDepCID;
        const bool mine = cid == t->pCID && CssSameName(t->pDBAlias, name, t->pTblName);
        if (mine && parChain && !CssLinkCon(l) && CssLinkMarks(l).BldErr)
            NoticeLostDependent(l, t);
        if (!mine || CssLinkCon(l) || CssLinkMarks(l).BldErr) {
            l = parChain ? l->pParNext : l->pDepNext;
            continue;
        }
        const uint32_t letGo = CssLetGoCount();
        int16_t rc = CSSCacheBldCon(l);
        if (IsFatal(rc))
            return rc;
        if (CssLetGoCount() != letGo) {
            KqtErrClear(&envgfloc()->EnvGetTLS()->Edata);
            l = *head;
            continue;
        }
        if (parChain && CssLinkMarks(l).BldErr)
            NoticeLostDependent(l, t);
        if (mayRefresh && *mayRefresh && CssMvsRefreshAsked(rc, t->pDBAlias)) {
            *mayRefresh = false;
            CssMarkLink(l, [](s_CSS_Rel_Link* x) { x->BldErr = 0; });
            if ((rc = CSSCacheRefCidRLink(t->pCID)))
                return rc;
            *again = true;
            return 0;
        }
        l = parChain ? l->pParNext : l->pDepNext;
    }
    return 0;
}

int16_t SetFailed(CssFrame& fr, int16_t rc, int32_t line)
{
    CssReadAbandon(CurBlock());
    return ConFailed(fr, kSetSite, rc, "Build Constraint Set Failure", line);
}

int16_t XrefFailed(CssFrame& fr, int16_t rc, int32_t line)
{
    CssReadAbandon(CurBlock());
    return ConFailed(fr, kXrfSite, rc, "Build View Constraint Xref Failure", line);
}

bool IsBaseOf(const s_CSS_IntTbl* view, const s_CSS_IntTbl* t)
{
    const s_CSS_IntBaseTbl* b = view->pViewBaseTbl;
    for (int i = 0; b && i < b->NumTbls; ++i)
        if (b->Tbl[i] == t)
            return true;
    return false;
}

bool HasXref(s_CSS_Rel_ViewXref* head, const s_CSS_Rel_Constraint* c)
{
    for (s_CSS_Rel_ViewXref* x = head; x; x = x->pVueNext)
        if (x->pConstraint == c)
            return true;
    return false;
}

// One pass of the cross-reference build: the constraints of one chain of a
// base table seen through the view.
int16_t XrefPass(ENV_ThrdDesc* td, s_CSS_IntTbl* view, s_CSS_IntTbl* base, int chain)
{
    // chain: 0 pPar, 1 pDep, 2 pGPar, 3 pGDep
    const bool parSide = chain == 0 || chain == 2;
    s_CSS_Rel_Constraint* head = chain == 0 ? base->CChain.pPar
                                 : chain == 1 ? base->CChain.pDep
                                 : chain == 2 ? base->CChain.pGPar
                                              : base->CChain.pGDep;
    s_CSS_Rel_Constraint*& vhead = chain == 0 ? view->CChain.pPar
                                   : chain == 1 ? view->CChain.pDep
                                   : chain == 2 ? view->CChain.pGPar
                                                : view->CChain.pGDep;
    const s_CSS_IntColArray* vcols = ColsOf(view);
    for (s_CSS_Rel_Constraint* c = head; c; c = parSide ? c->pParNext : c->pDepNext) {
        // Built again (a base table failed before), a view keeps one
        // cross-reference per constraint, generic ones too.
        if (HasXref(CssXrefHead(vhead), c))
            continue;
        const int n = parSide ? c->NumParCols : c->NumDepCols;
        const int16_t* seq = parSide ? c->ColSeq + c->NumDepCols : c->ColSeq;
        const s_CSS_IntColArray* bcols = ColsOf(base);
        if (n < 1 || n > CSS_MAX_XREF_COLS || !bcols || !vcols)
            continue;
        int16_t shown[CSS_MAX_XREF_COLS];
        int numShown = 0;
        for (int k = 0; k < n; ++k) {
            shown[k] = -1;
            if (seq[k] < 0 || seq[k] >= bcols->NumCols)
                continue;
            const s_CSSIntCol* bc = &bcols->Col[seq[k]];
            for (int v = 0; v < vcols->NumCols; ++v)
                if (vcols->Col[v].pViewBaseCol == bc) {
                    shown[k] = static_cast<int16_t>(v);
                    ++numShown;
                    break;
                }
        }
        if (numShown == 0)
            continue;
        void* blk = nullptr;
        if (memgfloc()->MemEHeapAllocEntry(RecHeap(), CssXrefBytes(n), &blk) != 0 || !blk) {
            KqtErrPush(&td->Edata, 1, CSSERR_CREXRFERR, "HeapAllocFail");
            return KQT_FAILED;
        }
        auto* x = static_cast<s_CSS_Rel_ViewXref*>(blk);
        const s_CSS_IntTbl* other = parSide ? c->pDepTbl : c->pParTbl;
        x->pConstraint = c;
        x->SelfRef = c->pParTbl == c->pDepTbl;
        x->Complete = numShown == n;
        x->ParChain = parSide;
        x->ViewRef = IsBaseOf(view, other) && view->pViewBaseTbl->NumTbls > 1;
        x->NumVueCols = static_cast<uint8_t>(n);
        for (int k = 0; k < n; ++k)
            x->ColSeq[k] = shown[k];
        std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
        x->pVueNext = CssXrefHead(vhead);
        CssXrefHead(vhead) = x;
        switch (chain) {
        case 0: view->ConEPAvail = CSS_AVAIL_YES; break;
        case 1: view->ConEDAvail = CSS_AVAIL_YES; break;
        case 2: view->ConGPAvail = CSS_AVAIL_YES; break;
        default: view->ConGDAvail = CSS_AVAIL_YES; break;
        }
    }
    return 0;
}

}  // namespace

int16_t CSSCacheBldConSet(const char* pDBAliasName, const char* pCIDName, const char* pTblName, s_CSS_IntTbl** ppTbl)
{
    CssFrame fr;
    ENV_ThrdDesc* td = fr.Td();
    if (!td || !CssThreadBlock(td) || !ppTbl)
        return fr.Result(KQT_FAILED);
    if (KqtTrcEntryOn(&fr.f))
        KqtTrc(&fr.f, kSetSite, "STDE", __LINE__, "%s.%s.%s", pDBAliasName ? pDBAliasName : "",
               pCIDName ? pCIDName : "", pTblName ? pTblName : "");
    s_CSS_IntTbl* t = *ppTbl;
    if (pTblName) {
        s_CSS_IntObj* obj = nullptr;
        int16_t rc = CSSLocateTbl(pDBAliasName, nullptr, pCIDName, pTblName, &obj);
        if (rc == 0 && !obj->pTbl)
            rc = CSSERR_TBL_NOT_FOUND;
        if (rc != 0)
            return SetFailed(fr, rc, __LINE__);
        *ppTbl = t = obj->pTbl;
    }
    if (!t)
        return SetFailed(fr, KQT_FAILED, __LINE__);
    if (CssTblRemote(t)) {
        KqtErrPush(&td->Edata, 0, CSSERR_REMOTE_TABLE, "RemoteTable");
        return SetFailed(fr, CSSERR_REMOTE_TABLE, __LINE__);
    }
    s_CSS_IntCID* cid = nullptr;
    int16_t rc = CSSCacheBldCidRLink(t->pDBAlias->pName, nullptr, t->pCID->pCIDName, &cid);
    const bool haveLinks = rc == 0;
    if (rc == CSSERR_CACHENOTFND)
        KqtErrClear(&td->Edata);
    else if (rc != 0)
        return SetFailed(fr, rc, __LINE__);
    if (t->Type == 'V') {
        // A view shows its base tables' relationships, whatever its own
        // creator takes part in.
        if (!CssTblRelsBld(t))
            return fr.Result(CSSCacheBldConXref(t));
        return ConSuccess(fr, kSetSite, __LINE__);
    }
    if (haveLinks && !CssTblRelsBld(t)) {
        s_CSS_IntCID* c = t->pCID;
        bool mayRefresh = true;
        for (bool again = true; again;) {
            again = false;
            if ((rc = WalkChain(&c->pParRelDBMS, true, t, &mayRefresh, &again)) ||
                (!again && (rc = WalkChain(&c->pDepRelDBMS, false, t, &mayRefresh, &again))))
                return SetFailed(fr, rc, __LINE__);
        }
        if ((rc = WalkChain(&c->pParRelKQT, true, t)) || (rc = WalkChain(&c->pDepRelKQT, false, t)))
            return SetFailed(fr, rc, __LINE__);
    }
    rc = CSSCacheBldTblRLink(t);
    if (IsFatal(rc))
        return SetFailed(fr, rc, __LINE__);
    s_CSS_IntCID* c = t->pCID;
    if ((rc = WalkChain(&c->pParRelGEN, true, t)) || (rc = WalkChain(&c->pDepRelGEN, false, t)))
        return SetFailed(fr, rc, __LINE__);
    KqtErrClear(&td->Edata);
    if (c->RelLinkBld) {
        std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
        t->RelsBld = t->RelsGBld = 1;
    }
    return ConSuccess(fr, kSetSite, __LINE__);
}

int16_t CSSCacheBldConXref(s_CSS_IntTbl* pTbl)
{
    CssFrame fr;
    ENV_ThrdDesc* td = fr.Td();
    if (!td || !pTbl)
        return fr.Result(KQT_FAILED);
    if (KqtTrcEntryOn(&fr.f))
        KqtTrc(&fr.f, kXrfSite, "STDE", __LINE__, "%s.%s.%s", pTbl->pDBAlias->pName, pTbl->pCID->pCIDName,
               pTbl->pTblName);
    bool mapped = false;
    char status = 0;
    {
        std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
        mapped = pTbl->ViewMapDone;
        status = pTbl->Status;
    }
    if (status != 'V') {
        char text[KQT_TOKEN_LEN];
        std::snprintf(text, sizeof text, "Name=%s.%s.%s", pTbl->pDBAlias->pName, pTbl->pCID->pCIDName, pTbl->pTblName);
        KqtErrPush(&td->Edata, 1, CSSERR_INVALID_VIEW, text);
        return XrefFailed(fr, CSSERR_INVALID_VIEW, __LINE__);
    }
    if (!ColsOf(pTbl))
        if (int16_t rc = CSSGetTblCols(pTbl))
            return XrefFailed(fr, rc, __LINE__);
    if (!mapped)
        if (int16_t rc = CSSCacheAscTbl(pTbl))
            return XrefFailed(fr, rc, __LINE__);
    s_CSS_IntBaseTbl* bases = pTbl->pViewBaseTbl;
    // A base table whose constraints could not all be built is passed over,
    // and the view is not marked built: asked again, it is built again.
    bool whole = true;
    for (int i = 0; bases && i < bases->NumTbls; ++i) {
        s_CSS_IntTbl* bt = bases->Tbl[i];
        int16_t rc = CSSCacheBldConSet(bt->pDBAlias->pName, bt->pCID->pCIDName, nullptr, &bt);
        if (IsFatal(rc))
            return XrefFailed(fr, rc, __LINE__);
        whole = whole && rc == 0;
    }
    KqtErrClear(&td->Edata);
    for (int i = 0; bases && i < bases->NumTbls; ++i) {
        s_CSS_IntTbl* bt = bases->Tbl[i];
        const uint32_t states[4] = {bt->ConEPAvail, bt->ConEDAvail, bt->ConGPAvail, bt->ConGDAvail};
        for (int chain = 0; chain < 4; ++chain)
            if (states[chain] == CSS_AVAIL_YES)
                if (int16_t rc = XrefPass(td, pTbl, bt, chain))
                    return XrefFailed(fr, rc, __LINE__);
    }
    if (whole && pTbl->pCID->RelLinkBld) {
        std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
        pTbl->RelsBld = 1;
    }
    return ConSuccess(fr, kXrfSite, __LINE__);
}

namespace {

// A copy of a key column list in the caller's heap.
int16_t CopyColList(KQT_HHEAP heap, const s_RDBRelIntColList* from, s_RDBRelIntColList** out)
{
    *out = nullptr;
    if (!from)
        return 0;
    void* blk = nullptr;
    const uint32_t size = RdbRelColListSize(from->NumCols);
    if (int16_t rc = memgfloc()->MemHeapAllocEntryLong(heap, size, &blk))
        return rc;
    std::memcpy(blk, from, size);
    *out = static_cast<s_RDBRelIntColList*>(blk);
    return 0;
}

// The predicates in one entry: the pointer array, then each predicate's
// parent expression and dependent expression.
int16_t CopyPreds(KQT_HHEAP heap, const s_RDBRelIntPredList* from, s_RDBRelIntPredList** out)
{
    *out = nullptr;
    if (!from)
        return 0;
    uint32_t size = RdbRelPredListSize(from->NumPreds);
    for (int i = 0; i < from->NumPreds; ++i)
        size += RdbRelExprSize(from->Pred[i].pParExpr->Len) + RdbRelExprSize(from->Pred[i].pDepExpr->Len);
    void* blk = nullptr;
    if (int16_t rc = memgfloc()->MemHeapAllocEntryLong(heap, size, &blk))
        return rc;
    auto* list = static_cast<s_RDBRelIntPredList*>(blk);
    list->NumPreds = from->NumPreds;
    char* at = static_cast<char*>(blk) + RdbRelPredListSize(from->NumPreds);
    for (int i = 0; i < from->NumPreds; ++i) {
        const s_RDBRelIntExpr* exprs[2] = {from->Pred[i].pParExpr, from->Pred[i].pDepExpr};
        s_RDBRelIntExpr* copies[2];
        for (int j = 0; j < 2; ++j) {
            const uint32_t n = RdbRelExprSize(exprs[j]->Len);
            std::memcpy(at, exprs[j], n);
            copies[j] = reinterpret_cast<s_RDBRelIntExpr*>(at);
            at += n;
        }
        list->Pred[i].pParExpr = copies[0];
        list->Pred[i].pDepExpr = copies[1];
    }
    *out = list;
    return 0;
}

// The key columns of a view side named by the view's columns.
void ThroughView(s_RDBRelIntColList* list, const s_CSS_IntTbl* view, const s_CSS_Rel_ViewXref* x)
{
    const s_CSS_IntColArray* vcols = ColsOf(view);
    const char* empty = CssAnchor()->pNULLStr;
    for (int i = 0; list && i < list->NumCols; ++i) {
        const int16_t v = x && i < x->NumVueCols ? x->ColSeq[i] : -1;
        if (v < 0 || !vcols || v >= vcols->NumCols) {
            list->Col[i].pColName = empty;
            list->Col[i].DataType = kNoType;
            list->Col[i].DelimNeeded = 0;
        } else {
            list->Col[i].pColName = vcols->Col[v].pColName;
            list->Col[i].DelimNeeded = vcols->Col[v].DelimNeeded;
        }
    }
}

}  // namespace

int16_t CSSCacheCpyConDtl(s_CSS_Rel_Link* pRLnk, s_CSS_IntTbl* pPTar, s_CSS_IntTbl* pDTar, s_CSS_Rel_ViewXref* pPVxrf,
                          s_CSS_Rel_ViewXref* pDVxrf, RDB_RelData* pRelData, KQT_HHEAP hRDBHeap)
{
    CssFrame fr;
    ENV_ThrdDesc* td = fr.Td();
    CSS_ThrdBlk* tb = CssThreadBlock(td);
    if (!td || !tb || !pRLnk || !pRelData)
        return fr.Result(KQT_FAILED);
    KQT_HHEAP heap = tb->DDLGenActive ? tb->hDDLHeap : hRDBHeap;
    RDB_RelData out{};
    int16_t rc = 0;
    if ((rc = CopyPreds(heap, pRLnk->pPredList, &out.pPreds)) ||
        (rc = CopyColList(heap, pRLnk->pParColList, &out.pParCols)) ||
        (rc = CopyColList(heap, pRLnk->pDepColList, &out.pDepCols))) {
        KqtErrPush(&td->Edata, 1, CSSERR_CTLBLKFAIL, "RelIntAreas");
        return ConFailed(fr, kCpySite, rc, "Copy Constraint RelData Failure", __LINE__);
    }
    if (pPTar && pPTar->Type == 'V')
        ThroughView(out.pParCols, pPTar, pPVxrf);
    if (pDTar && pDTar->Type == 'V')
        ThroughView(out.pDepCols, pDTar, pDVxrf);
    *pRelData = out;
    return fr.Result(0);
}

namespace {

bool Unchain(s_CSS_Rel_Constraint** head, s_CSS_Rel_Constraint* c, bool parChain)
{
    for (s_CSS_Rel_Constraint** p = head; *p; p = parChain ? &(*p)->pParNext : &(*p)->pDepNext)
        if (*p == c) {
            *p = parChain ? c->pParNext : c->pDepNext;
            return true;
        }
    return false;
}

// Takes the views' cross-references to a constraint on one side off their chains.
void DropXrefs(const s_CSS_IntTbl* t, const s_CSS_Rel_Constraint* c, bool parSide, bool generic)
{
    const s_CSS_IntViewTbl* views = t->pTableViews;
    for (int i = 0; views && i < views->NumViews; ++i) {
        s_CSS_IntTbl* v = views->View[i];
        s_CSS_Rel_Constraint*& head = parSide ? (generic ? v->CChain.pGPar : v->CChain.pPar)
                                              : (generic ? v->CChain.pGDep : v->CChain.pDep);
        for (s_CSS_Rel_ViewXref** p = &CssXrefHead(head); *p;) {
            s_CSS_Rel_ViewXref* x = *p;
            if (x->pConstraint != c) {
                p = &x->pVueNext;
                continue;
            }
            *p = x->pVueNext;   // kept until the next refresh, like its constraint
        }
        if (!head) {
            // Bit fields: no conditional lvalue (clang refuses one).
            if (parSide && generic)
                v->ConGPAvail = 0;
            else if (parSide)
                v->ConEPAvail = 0;
            else if (generic)
                v->ConGDAvail = 0;
            else
                v->ConEDAvail = 0;
        }
    }
}

}  // namespace

int16_t CSSCacheDelCon(s_CSS_Rel_Constraint* pCon)
{
    CssFrame fr;
    ENV_ThrdDesc* td = fr.Td();
    if (!td || !pCon)
        return fr.Result(KQT_FAILED);
    s_CSS_Rel_Link* l = pCon->pRelLink;
    const LinkNames n = NamesOf(l);
    if (KqtTrcEntryOn(&fr.f))
        KqtTrc(&fr.f, kDelSite, "STDE", __LINE__, "%s.%s.%s %s.%s.%s.%s", n.N[0], n.N[1], n.N[2], n.N[3], n.N[4],
               n.N[5], n.N[6]);
    const char* title = "Delete Constraint Failure";
    s_CSS_IntTbl* par = pCon->pParTbl;
    s_CSS_IntTbl* dep = pCon->pDepTbl;
    char text[KQT_TOKEN_LEN];
    std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
    bool generic = false;
    if (!Unchain(&par->CChain.pPar, pCon, true)) {
        generic = Unchain(&par->CChain.pGPar, pCon, true);
        if (!generic) {
            std::snprintf(text, sizeof text, "PTbl=%s Rel=%s", par->pTblName, l->pRelName);
            KqtErrPush(&td->Edata, 1, CSSERR_LOCCONERR, text);
            return ConFailed(fr, kDelSite, KQT_FAILED, title, __LINE__);
        }
    }
    if (!Unchain(generic ? &dep->CChain.pGDep : &dep->CChain.pDep, pCon, false)) {
        std::snprintf(text, sizeof text, "DTbl=%s Rel=%s", dep->pTblName, l->pRelName);
        KqtErrPush(&td->Edata, 1, CSSERR_LOCCONERR, text);
        return ConFailed(fr, kDelSite, KQT_FAILED, title, __LINE__);
    }
    // The constraint, its cross-references and the link's key lists are
    // taken off, not freed: a thread that gave its locks up meanwhile may
    // still hold them. The records heap gives them back at the next refresh.
    DropXrefs(par, pCon, true, generic);
    DropXrefs(dep, pCon, false, generic);
    __atomic_store_n(&l->pConstraint, nullptr, __ATOMIC_RELEASE);
    l->pParColList = l->pDepColList = nullptr;
    l->pPredList = nullptr;
    l->NumParCols = l->NumDepCols = 0;
    l->InvPK = l->InvFK = l->BldErr = l->SelfRef = 0;
    CssMoveChangeGen(CssAnchor());
    if (generic) {
        if (!par->CChain.pGPar)
            par->ConGPAvail = 0;
        if (!dep->CChain.pGDep)
            dep->ConGDAvail = 0;
        par->RelsGBld = dep->RelsGBld = 0;
    } else {
        if (!par->CChain.pPar)
            par->ConEPAvail = 0;
        if (!dep->CChain.pDep)
            dep->ConEDAvail = 0;
        par->RelsBld = dep->RelsBld = 0;
    }
    return fr.Result(0);
}

int16_t CSSCacheDelConSet(s_CSS_IntTbl* pTbl, char Type)
{
    CssFrame fr;
    ENV_ThrdDesc* td = fr.Td();
    if (!td || !pTbl)
        return fr.Result(KQT_FAILED);
    const char* title = "Delete Constraint Set Failure";
    if (KqtTrcEntryOn(&fr.f))
        KqtTrc(&fr.f, kDSetSite, "STDE", __LINE__, "%s.%s.%s", pTbl->pDBAlias->pName, pTbl->pCID->pCIDName,
               pTbl->pTblName);
    if (pTbl->Type == 'V') {
        char text[KQT_TOKEN_LEN];
        std::snprintf(text, sizeof text, "BadView=%s", pTbl->pTblName);
        KqtErrPush(&td->Edata, 1, CSSERR_NOT_TABLE, text);
        return ConFailed(fr, kDSetSite, CSSERR_NOT_TABLE, title, __LINE__);
    }
    if (int16_t rc = CssHoldCreatorChains({pTbl->pDBAlias}))
        return ConFailed(fr, kDSetSite, rc, title, __LINE__);
    auto wanted = [Type](const s_CSS_Rel_Link* l) {
        return Type == 'A' || (Type == 'D' && l->TypeDBM) || (Type == 'P' && l->TypeKQT);
    };
    auto drop = [&](s_CSS_Rel_Constraint* head, bool parChain, bool all) {
        for (s_CSS_Rel_Constraint *c = head, *next = nullptr; c; c = next) {
            next = parChain ? c->pParNext : c->pDepNext;
            if (all || wanted(c->pRelLink))
                CSSCacheDelCon(c);
        }
    };
    if (Type == 'D' || Type == 'P' || Type == 'A') {
        drop(pTbl->CChain.pPar, true, false);
        drop(pTbl->CChain.pDep, false, false);
        std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
        if (!pTbl->CChain.pPar)
            pTbl->ConEPAvail = 0;
        if (!pTbl->CChain.pDep)
            pTbl->ConEDAvail = 0;
        pTbl->RelsBld = 0;
    }
    if (Type == 'G' || Type == 'A') {
        drop(pTbl->CChain.pGPar, true, true);
        drop(pTbl->CChain.pGDep, false, true);
        std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
        pTbl->ConGPAvail = pTbl->ConGDAvail = 0;
        pTbl->RelsGBld = 0;
    }
    return ConSuccess(fr, kDSetSite, __LINE__);
}

// ---- records that go ------------------------------------------------------------------------
//
// Links and constraints join records of two creators, often of two aliases:
// a creator or table that is deleted must not stay reachable from the
// chains of those that survive it. A link with a creator that goes is taken
// off both creators' chains (and a model link off its generic link's
// lists); a link that only points at a table that goes forgets the table,
// which is located again when the link is next used. Their constraints go
// first, with the views' cross-references to them. Unlinked links are not
// freed: callers' results may name them, and the records heap gives them
// back at the next refresh.
//
// A surviving creator that loses a DBMS or directory link has its links read
// again when next asked (the other side may come back, under a re-created
// alias); before that, the links its own build made are taken off too, so
// that the new build does not link them a second time: those within the
// creator and those whose other creator has not built its links (a built
// one made the link, or passed over it, and is passed over again; creators
// whose links are read again at the same time count as not built).

namespace {

using CidSet = std::unordered_set<const s_CSS_IntCID*>;
using TblSet = std::unordered_set<const s_CSS_IntTbl*>;

s_CSS_Rel_Link** ParHead(s_CSS_IntCID* c, const s_CSS_Rel_Link* l)
{
    return l->TypeDBM ? &c->pParRelDBMS : l->TypeKQT ? &c->pParRelKQT : &c->pParRelGEN;
}
s_CSS_Rel_Link** DepHead(s_CSS_IntCID* c, const s_CSS_Rel_Link* l)
{
    return l->TypeDBM ? &c->pDepRelDBMS : l->TypeKQT ? &c->pDepRelKQT : &c->pDepRelGEN;
}

void UnlinkFrom(s_CSS_Rel_Link** head, const s_CSS_Rel_Link* l, bool parChain)
{
    for (s_CSS_Rel_Link** p = head; *p; p = parChain ? &(*p)->pParNext : &(*p)->pDepNext)
        if (*p == l) {
            *p = parChain ? l->pParNext : l->pDepNext;
            return;
        }
}

// A model link off the lists of the generic link it was made from.
void UnlinkModel(const s_CSS_Rel_Link* m)
{
    s_CSS_Rel_Link* gen = m->Ivals.MDL.pGenericSrc;
    if (!gen)
        return;
    std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
    for (s_CSS_Rel_Link** p = &gen->Rptr.Gen.pParNext; *p; p = &(*p)->Ivals.MDL.pParMdlNext)
        if (*p == m) {
            *p = m->Ivals.MDL.pParMdlNext;
            break;
        }
    for (s_CSS_Rel_Link** p = &gen->Rptr.Gen.pDepNext; *p; p = &(*p)->Ivals.MDL.pDepMdlNext)
        if (*p == m) {
            *p = m->Ivals.MDL.pDepMdlNext;
            break;
        }
}

// Calls f(link, parChain) for every link of a creator's six chains.
template <class F>
void EachLink(const s_CSS_IntCID* c, F f)
{
    for (s_CSS_Rel_Link* h : {c->pParRelDBMS, c->pParRelKQT, c->pParRelGEN})
        for (s_CSS_Rel_Link* l = h; l; l = l->pParNext)
            f(l, true);
    for (s_CSS_Rel_Link* h : {c->pDepRelDBMS, c->pDepRelKQT, c->pDepRelGEN})
        for (s_CSS_Rel_Link* l = h; l; l = l->pDepNext)
            f(l, false);
}

// What a deletion takes off the chains, found before anything changes.
struct Detach {
    CidSet Cids;                             // creators that go
    TblSet Tbls;                             // tables that go
    std::vector<s_CSS_Rel_Link*> Hit;        // links that point at them
    std::vector<s_CSS_Rel_Link*> Rebuilt;    // links a surviving creator's new build would make again
    std::vector<s_CSS_IntCID*> Partners;     // surviving creators whose links are read again
    std::unordered_set<const s_CSS_Rel_Link*> Seen;

    bool CidGoes(const s_CSS_IntCID* c) const { return Cids.count(c) != 0; }
    bool TblGoes(const s_CSS_IntTbl* t) const { return t && Tbls.count(t) != 0; }
    bool Touches(const s_CSS_Rel_Link* l) const
    {
        const s_Lnk_Ptrs& p = l->Rptr.Lnk;
        const s_CSS_Rel_Constraint* c = CssLinkCon(l);
        return CidGoes(p.pParCID) || CidGoes(p.pDepCID) || TblGoes(p.pParTbl) || TblGoes(p.pDepTbl) ||
               (c && (TblGoes(c->pParTbl) || TblGoes(c->pDepTbl)));
    }
    void AddPartner(s_CSS_IntCID* c)
    {
        if (!CidGoes(c) && c->RelLinkBld && std::find(Partners.begin(), Partners.end(), c) == Partners.end())
            Partners.push_back(c);
    }
};

void FindHits(Detach& d, const std::vector<s_CSS_IntCID*>& goes)
{
    std::vector<const s_CSS_IntCID*> scan(goes.begin(), goes.end());
    for (const s_CSS_IntDBAlias* e = CssAnchor()->pDBAliasList; e; e = e->pNext)
        for (const s_CSS_IntCID* c = CssFirstCid(e); c; c = c->pNext)
            if (!d.CidGoes(c))
                scan.push_back(c);
    for (const s_CSS_IntCID* c : scan)
        EachLink(c, [&](s_CSS_Rel_Link* l, bool) {
            if (d.Seen.count(l) || !d.Touches(l))
                return;
            d.Seen.insert(l);
            d.Hit.push_back(l);
            const s_Lnk_Ptrs& p = l->Rptr.Lnk;
            if (!l->TypeMDL && (d.CidGoes(p.pParCID) || d.CidGoes(p.pDepCID))) {
                d.AddPartner(p.pParCID);
                d.AddPartner(p.pDepCID);
            }
        });
    for (s_CSS_IntCID* c : d.Partners)
        EachLink(c, [&](s_CSS_Rel_Link* l, bool parChain) {
            if (l->TypeMDL || d.Seen.count(l))
                return;
            const s_CSS_IntCID* other = parChain ? l->Rptr.Lnk.pDepCID : l->Rptr.Lnk.pParCID;
            const bool readAgain = std::find(d.Partners.begin(), d.Partners.end(), other) != d.Partners.end();
            if (other == c || !other->RelLinkBld || readAgain) {
                d.Seen.insert(l);
                d.Rebuilt.push_back(l);
            }
        });
}

void DropConstraint(s_CSS_Rel_Link* l)
{
    if (s_CSS_Rel_Constraint* c = CssLinkCon(l))
        CSSCacheDelCon(c);
}

void DropLink(s_CSS_Rel_Link* l)
{
    DropConstraint(l);
    UnlinkFrom(ParHead(l->Rptr.Lnk.pParCID, l), l, true);
    UnlinkFrom(DepHead(l->Rptr.Lnk.pDepCID, l), l, false);
    if (l->TypeMDL)
        UnlinkModel(l);
    CssMarkDropped(l);
}

// A surviving creator whose links are read again: its tables walk their
// links again too.
void ReadAgain(s_CSS_IntCID* c)
{
    c->RelLinkBld = 0;
    std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
    for (s_CSS_IntObj* o = CssFirstObj(c); o; o = o->pNext)
        if (o->pTbl && o->pTbl->pObj == o)
            o->pTbl->RelsBld = o->pTbl->RelsGBld = 0;
}

// Constraints still chained on a table that goes (none reached it through a
// link of a cached creator).
void DropTableConstraints(s_CSS_IntTbl* t)
{
    if (t->Type != 'T')
        return;
    for (int chain = 0; chain < 4; ++chain) {
        const bool par = chain % 2 == 0;
        s_CSS_Rel_Constraint* head = chain == 0 ? t->CChain.pPar
                                     : chain == 1 ? t->CChain.pDep
                                     : chain == 2 ? t->CChain.pGPar
                                                  : t->CChain.pGDep;
        for (s_CSS_Rel_Constraint *c = head, *next = nullptr; c; c = next) {
            next = par ? c->pParNext : c->pDepNext;
            CSSCacheDelCon(c);
        }
    }
}

}  // namespace

int16_t CssDetachRelations(const std::vector<s_CSS_IntCID*>& cids, const std::vector<s_CSS_IntTbl*>& tbls)
{
    Detach d;
    d.Cids.insert(cids.begin(), cids.end());
    d.Tbls.insert(tbls.begin(), tbls.end());
    FindHits(d, cids);
    // The creator chains that change, for write, as the link builds take them.
    std::vector<s_CSS_IntDBAlias*> aliases;
    auto add = [&](const s_CSS_IntCID* c) {
        if (std::find(aliases.begin(), aliases.end(), c->pDBAlias) == aliases.end())
            aliases.push_back(c->pDBAlias);
    };
    for (const std::vector<s_CSS_Rel_Link*>* v : {&d.Hit, &d.Rebuilt})
        for (const s_CSS_Rel_Link* l : *v) {
            add(l->Rptr.Lnk.pParCID);
            add(l->Rptr.Lnk.pDepCID);
        }
    if (!aliases.empty()) {
        ENV_ThrdDesc* td = envgfloc()->EnvGetTLS();
        const ERR_ExtErr before = td->Edata;
        if (int16_t rc = CssHoldCreatorChains(aliases))
            return rc;
        td->Edata = before;
    }
    for (s_CSS_Rel_Link* l : d.Hit) {
        s_Lnk_Ptrs& p = l->Rptr.Lnk;
        if (d.CidGoes(p.pParCID) || d.CidGoes(p.pDepCID)) {
            DropLink(l);
            continue;
        }
        DropConstraint(l);
        if (d.TblGoes(p.pParTbl))
            __atomic_store_n(&p.pParTbl, nullptr, __ATOMIC_RELEASE);
        if (d.TblGoes(p.pDepTbl))
            __atomic_store_n(&p.pDepTbl, nullptr, __ATOMIC_RELEASE);
    }
    for (s_CSS_Rel_Link* l : d.Rebuilt)
        DropLink(l);
    for (s_CSS_IntCID* c : d.Partners)
        ReadAgain(c);
    for (s_CSS_IntTbl* t : tbls)
        DropTableConstraints(t);
    return 0;
}

void CssDropDbmsLink(s_CSS_Rel_Link* l)
{
    DropConstraint(l);
    UnlinkFrom(ParHead(l->Rptr.Lnk.pParCID, l), l, true);
    UnlinkFrom(DepHead(l->Rptr.Lnk.pDepCID, l), l, false);
    CssMarkDropped(l);
}

namespace {

// What CssForgetDbmsLinks takes off, found before anything changes.
struct Forget {
    std::vector<s_CSS_IntCID*> Again;      // creators that read their links again
    std::vector<s_CSS_Rel_Link*> Dbms, Dir;
    std::vector<s_CSS_IntDBAlias*> Aliases;

    bool In(const s_CSS_IntCID* c) const { return std::find(Again.begin(), Again.end(), c) != Again.end(); }
    void Add(s_CSS_IntCID* c)
    {
        if (c && !In(c))
            Again.push_back(c);
    }
};

// The creators given and those at the other end of their DBMS links; then
// every DBMS or directory link of theirs that a new build would make again:
// its other creator reads its links again too, or has not read them yet.
Forget PlanForget(const std::vector<s_CSS_IntCID*>& cids)
{
    Forget f;
    for (s_CSS_IntCID* c : cids) {
        f.Add(c);
        EachLink(c, [&](s_CSS_Rel_Link* l, bool) {
            if (l->TypeDBM) {
                f.Add(l->Rptr.Lnk.pParCID);
                f.Add(l->Rptr.Lnk.pDepCID);
            }
        });
    }
    std::unordered_set<const s_CSS_Rel_Link*> seen;
    for (s_CSS_IntCID* c : f.Again)
        EachLink(c, [&](s_CSS_Rel_Link* l, bool parChain) {
            const s_CSS_IntCID* other = parChain ? l->Rptr.Lnk.pDepCID : l->Rptr.Lnk.pParCID;
            if ((!l->TypeDBM && !l->TypeKQT) || !other || (!f.In(other) && other->RelLinkBld) ||
                !seen.insert(l).second)
                return;
            (l->TypeDBM ? f.Dbms : f.Dir).push_back(l);
            for (const s_CSS_IntCID* e : {l->Rptr.Lnk.pParCID, l->Rptr.Lnk.pDepCID})
                if (std::find(f.Aliases.begin(), f.Aliases.end(), e->pDBAlias) == f.Aliases.end())
                    f.Aliases.push_back(e->pDBAlias);
        });
    return f;
}

}  // namespace

int CssForgetDbmsLinks(const std::vector<s_CSS_IntCID*>& cids)
{
    Forget f = PlanForget(cids);
    if (f.Aliases.size() > 1) {
        // A directory link into another alias: its chains too, for write;
        // what was found is looked for again once they are held.
        ENV_ThrdDesc* td = envgfloc()->EnvGetTLS();
        const ERR_ExtErr before = td->Edata;
        if (CssHoldCreatorChains(f.Aliases) != 0)
            return -1;
        td->Edata = before;
        f = PlanForget(cids);
    }
    // Each link once, though two creators' chains reach it. DBMS links are
    // marked dropped; directory links are only unlinked (results
    // may still name them).
    for (s_CSS_Rel_Link* l : f.Dir)
        DropLink(l);
    for (s_CSS_Rel_Link* l : f.Dbms)
        CssDropDbmsLink(l);
    for (s_CSS_IntCID* c : f.Again)
        ReadAgain(c);
    return static_cast<int>(f.Dbms.size());
}

// ---- the cross-check -------------------------------------------------------------------------

namespace {

// The records reachable from the alias chain, and what points from one to another.
struct CacheCheck {
    std::unordered_set<const s_CSS_IntCID*> Cids;
    std::unordered_set<const s_CSS_IntTbl*> Tbls;
    std::unordered_set<const s_CSS_Rel_Constraint*> Cons;
    int Stale = 0;

    void Expect(bool live, const char* what, const char* owner)
    {
        if (live)
            return;
        ++Stale;
        CssFrame fr;
        static const KqtSite kSite{KQT_COMP_CSS, "csscccon", "CssCacheCheck"};
        KqtTrc(&fr.f, kSite, "EXCP", __LINE__, "Stale %s of %s", what, owner);
    }
    bool Tbl(const s_CSS_IntTbl* t) const { return !t || Tbls.count(t); }
};

void CheckLink(CacheCheck& k, const s_CSS_Rel_Link* l, const s_CSS_Rel_Link* gens)
{
    const char* rel = l->pRelName ? l->pRelName : "";
    const s_Lnk_Ptrs& p = l->Rptr.Lnk;
    k.Expect(k.Cids.count(p.pParCID) && k.Cids.count(p.pDepCID), "link creator", rel);
    k.Expect(k.Tbl(p.pParTbl) && k.Tbl(p.pDepTbl), "link table", rel);
    if (const s_CSS_Rel_Constraint* c = CssLinkCon(l)) {
        k.Expect(k.Tbl(c->pParTbl) && k.Tbl(c->pDepTbl) && c->pRelLink == l, "constraint", rel);
        k.Cons.insert(c);
    }
    if (l->TypeMDL) {
        bool found = false;
        for (const s_CSS_Rel_Link* g = gens; g && !found; g = g->pParNext)
            found = g == l->Ivals.MDL.pGenericSrc;
        k.Expect(found, "model link source", rel);
    }
}

void CheckTable(CacheCheck& k, const s_CSS_IntTbl* t)
{
    const char* name = t->pTblName ? t->pTblName : "";
    for (int i = 0; t->pViewBaseTbl && i < t->pViewBaseTbl->NumTbls; ++i)
        k.Expect(k.Tbls.count(t->pViewBaseTbl->Tbl[i]) != 0, "base table", name);
    for (int i = 0; t->pTableViews && i < t->pTableViews->NumViews; ++i)
        k.Expect(k.Tbls.count(t->pTableViews->View[i]) != 0, "view", name);
    if (const s_CSS_IntColArray* a = CssTblCols(t))
        for (int i = 0; t->Type == 'V' && i < a->NumCols; ++i)
            k.Expect(k.Tbl(a->Col[i].pViewBaseTable), "view column's base table", name);
    const s_CSS_Rel_Constraint* heads[4] = {t->CChain.pPar, t->CChain.pDep, t->CChain.pGPar, t->CChain.pGDep};
    for (int chain = 0; chain < 4; ++chain) {
        if (t->Type == 'V') {
            for (const s_CSS_Rel_ViewXref* x = reinterpret_cast<const s_CSS_Rel_ViewXref*>(heads[chain]); x;
                 x = x->pVueNext)
                k.Expect(k.Cons.count(x->pConstraint) != 0, "view cross-reference", name);
            continue;
        }
        const bool par = chain % 2 == 0;
        for (const s_CSS_Rel_Constraint* c = heads[chain]; c; c = par ? c->pParNext : c->pDepNext)
            k.Expect(k.Cons.count(c) != 0, "constraint", name);
    }
}

}  // namespace

int CssCacheCheck()
{
    CacheCheck k;
    const CSS_DescBlk* a = CssAnchor();
    if (!a)
        return 0;
    std::vector<const s_CSS_IntCID*> cids;
    for (const s_CSS_IntDBAlias* e = a->pDBAliasList; e; e = e->pNext)
        for (const s_CSS_IntCID* c = CssFirstCid(e); c; c = c->pNext) {
            k.Cids.insert(c);
            cids.push_back(c);
            for (const s_CSS_IntObj* o = CssFirstObj(c); o; o = o->pNext)
                if (o->pTbl && o->pTbl->pObj == o)
                    k.Tbls.insert(o->pTbl);
        }
    for (const s_CSS_IntCID* c : cids)
        for (const s_CSS_IntObj* o = CssFirstObj(c); o; o = o->pNext)
            k.Expect(k.Tbl(o->pTbl), "object's table", o->pObjName ? o->pObjName : "");
    const s_CSS_Rel_Link* gens = a->dGCid.pParRelGEN;
    for (const s_CSS_IntCID* c : cids)
        EachLink(c, [&](const s_CSS_Rel_Link* l, bool) { CheckLink(k, l, gens); });
    for (const s_CSS_Rel_Link* g = gens; g; g = g->pParNext) {
        for (const s_CSS_Rel_Link* m = g->Rptr.Gen.pParNext; m; m = m->Ivals.MDL.pParMdlNext)
            k.Expect(k.Cids.count(m->Rptr.Lnk.pParCID) != 0, "model link creator", g->pRelName);
        for (const s_CSS_Rel_Link* m = g->Rptr.Gen.pDepNext; m; m = m->Ivals.MDL.pDepMdlNext)
            k.Expect(k.Cids.count(m->Rptr.Lnk.pDepCID) != 0, "model link creator", g->pRelName);
    }
    for (const s_CSS_IntTbl* t : k.Tbls)
        CheckTable(k, t);
    return k.Stale;
}
