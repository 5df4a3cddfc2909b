// cssccidx - the index cache: the chain of a cached table's indexes, newest
// first, read from the catalog through the driver the first time an index is
// wanted; for a view, the indexes it inherits from its base tables as far as
// it shows their key columns. A primary key index supplies or completes the
// table's key.
//
// A load builds its new records apart and links them in one step once every
// one is complete, so a reader never walks a half-built chain and a load that
// fails leaves the chain as it was: only the driver's "no index" is kept as
// the table's state, a failure to read is tried again next time.
#include "cssint.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

const KqtSite kGetSite{KQT_COMP_CSS, "cssccidx", "CSSGetTblIdx"};
const KqtSite kAddSite{KQT_COMP_CSS, "cssccidx", "CSSCacheAddIdx"};
const KqtSite kViewSite{KQT_COMP_CSS, "cssccidx", "CSSCacheViewIdx"};
const KqtSite kDelSite{KQT_COMP_CSS, "cssccidx", "CSSCacheDelIdx"};

int16_t Push(ENV_ThrdDesc* td, int16_t code, const char* tag)
{
    KqtErrPush(&td->Edata, 1, code, tag);
    return code;
}

void TraceNames(CssFrame& fr, const KqtSite& s, const s_CSS_IntTbl* t, const char* fmt, int32_t line)
{
    if (KqtTrcEntryOn(&fr.f))
        KqtTrc(&fr.f, s, "STDE", line, fmt, t->pDBAlias->pName, t->pCID->pCIDName, t->pTblName);
}

int16_t Success(CssFrame& fr, const KqtSite& s, int32_t line)
{
    if (KqtTrcExitOn(&fr.f))
        KqtTrc(&fr.f, s, "STDX", line, "Success");
    return fr.Result(0);
}

// "No index" is an answer: ErrCompId and RetCode, no error trace.
int16_t NoIndex(CssFrame& fr)
{
    if (ENV_ThrdDesc* td = fr.Td()) {
        td->Edata.ErrCompId = KQT_COMP_CSS;
        td->Edata.RetCode = CSSERR_CACHENOTFND;
    }
    return fr.Result(CSSERR_CACHENOTFND);
}

int16_t Failed(CssFrame& fr, const KqtSite& s, int16_t rc, const char* title, int32_t line)
{
    if (rc == CSSERR_CACHENOTFND)
        return NoIndex(fr);
    if (CSS_ThrdBlk* tb = CssThreadBlock(fr.Td()))
        CssReadAbandon(tb);
    return fr.Result(CssFuncFail(&fr.f, s, rc, title, line));
}

unsigned IdxAvailOf(const s_CSS_IntTbl* t)
{
    std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
    return t->IdxAvail;
}

void SetIdxAvail(s_CSS_IntTbl* t, unsigned state)
{
    std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
    t->IdxAvail = state;
}

// Whether the cached chain answers: indexes linked, and their data
// definition parts too while a data definition object is built.
bool Cached(const s_CSS_IntTbl* t, const CSS_ThrdBlk* tb)
{
    if (!CssTblIdx(t))
        return false;
    std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
    return !(tb->DDLGenActive && !t->IdxDDLAcq);
}

int16_t AllocIndex(ENV_ThrdDesc* td, int n, s_CSSIntIdx** out)
{
    void* blk = nullptr;
    if (memgfloc()->MemEHeapAllocEntry(CssAnchor()->hRECCache, CssIdxBytes(n), &blk) != 0)
        return Push(td, CSSERR_CREIDXERR, "HeapAllocFail");
    *out = static_cast<s_CSSIntIdx*>(blk);
    return 0;
}

// A dropped index is wiped first: a driver may keep a secret of the index in
// its release part (DB2 for MVS: the data set password).
int16_t FreeIndex(s_CSSIntIdx* x)
{
    const uint32_t size = CssIdxBytes(x->NumCols);
    explicit_bzero(x, size);
    return memgfloc()->MemEHeapFreeEntry(CssAnchor()->hRECCache, size, x);
}

int16_t Sink(ENV_ThrdDesc* td, const char* text, const char** out, const char* field)
{
    return memgfloc()->MemSinkString(text, out) == 0 ? 0 : Push(td, CSSERR_STRSINKFAIL, field);
}

void TerminateSet(CSS_IdxSet* e)
{
    e->CreatorID[CSS_NAME_LEN - 1] = e->IndexName[CSS_NAME_LEN - 1] = '\0';
    for (int i = 0; i < e->NumCols; ++i) {
        e->Col[i].ColName[CSS_NAME_LEN - 1] = '\0';
        e->Col[i].ColExpr[CSS_IDXEXPR_LEN - 1] = '\0';
    }
}

// Column counts come from the driver: within what an index set holds.
int16_t CheckCounts(ENV_ThrdDesc* td, const CSS_IdxSet* e)
{
    if (e->NumCols >= 0 && e->NumCols <= CSS_MAX_KEY_COLS && e->KeyCols >= 0 && e->KeyCols <= e->NumCols)
        return 0;
    char why[KQT_TOKEN_LEN];
    std::snprintf(why, sizeof why, "NumCols=%hd KeyCols=%hd", e->NumCols, e->KeyCols);
    return Push(td, CSSERR_CREIDXERR, why);
}

// A new index record from a driver's element.
int16_t BuildIndex(ENV_ThrdDesc* td, s_CSS_IntTbl* t, CSS_IdxSet* e, s_CSSIntIdx** out)
{
    if (int16_t rc = CheckCounts(td, e))
        return rc;
    // One column may stand twice in an index (SQLite and PostgreSQL take
    // "(name COLLATE NOCASE, name)" or "(f, f)"): listed as the catalog
    // gives it. Positions and columns the table lacks are the drivers' to
    // refuse.
    TerminateSet(e);
    s_CSSIntIdx* x = nullptr;
    if (int16_t rc = AllocIndex(td, e->NumCols, &x))
        return rc;
    x->pTbl = t;
    x->ClusterFlag = e->ClusterFlag;
    x->UniqueFlag = e->UniqueFlag;
    x->SysName = e->SysName;
    x->PrimaryKey = e->IdxPK;
    x->UnqRel = e->UnqRel;
    x->DriRel = e->DriRel;
    x->BldIndex = e->BldIndex;
    x->IOTManaged = e->IOTManaged;
    x->LOBManaged = e->LOBManaged;
    x->EmptyUnqRel = e->EmptyUnqRel;
    x->Functional = e->Functional;
    x->Join = e->Join;
    x->Explicit = e->Explicit;
    x->NumCols = e->NumCols;
    x->IdxOBid = e->IdxOBid;
    x->HighKeyCnt = e->KeyCols > 0 ? e->KeyCols : e->NumCols;
    int16_t rc = Sink(td, e->CreatorID, &x->pCreatorID, "CidName");
    if (rc == 0)
        rc = Sink(td, e->IndexName, &x->pIndexName, "IdxName");
    for (int i = 0; rc == 0 && !e->Join && i < e->NumCols; ++i) {
        rc = Sink(td, e->Col[i].ColName, &x->Col[i].pColName, "ColName");
        x->Col[i].Ordering = e->Col[i].Ordering;
        if (rc == 0 && e->Functional && e->Col[i].IsExpr) {
            rc = Sink(td, e->Col[i].ColExpr, &x->Col[i].pExprText, "ColName");
            x->Col[i].IsExpr = 1;
        }
    }
    if (rc != 0) {
        FreeIndex(x);
        return rc;
    }
    *out = x;
    return 0;
}

s_CSSIntIdx* FindByOBid(s_CSSIntIdx* head, int32_t id)
{
    for (; head; head = head->pNext)
        if (head->IdxOBid == id)
            return head;
    return nullptr;
}

// The driver's internalise member, through the table's release.
int16_t IntIndex(const s_CSS_IntTbl* t, s_CSSIntIdx* x, CSS_IdxSet* e)
{
    if (!e->pIdxDDL)
        return 0;
    e->pIdxDDL->pIdxBld = e;
    CSS_DBMSFvec* v = CssMappedVector(CssAnchor(), t->DBMSAuxData.DBMSRel);
    return v && v->pCssIntIDXProc ? v->pCssIntIDXProc(x, e->pIdxDDL, 0) : 0;
}

// An index already linked whose definition data is read again: its driver
// fills a scratch copy, and the copy's part is stored under the record mutex
// (the drivers' data definition members copy it out from other threads).
// The fields a driver may set beside its part are stored only when they
// change, readers take the flag word without the mutex.
int16_t IntLinkedIndex(const s_CSS_IntTbl* t, s_CSSIntIdx* x, CSS_IdxSet* e)
{
    if (!e->pIdxDDL)
        return 0;
    const uint32_t size = CssIdxBytes(x->NumCols);
    std::vector<std::max_align_t> buf(size / sizeof(std::max_align_t) + 1);
    auto* copy = reinterpret_cast<s_CSSIntIdx*>(buf.data());
    CssRecordRead([&] { std::memcpy(copy, x, size); });
    copy->pHome = x;
    const int16_t rc = IntIndex(t, copy, e);
    if (rc == 0) {
        std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
        x->DBMS = copy->DBMS;
        if (x->HighKeyCnt != copy->HighKeyCnt)
            x->HighKeyCnt = copy->HighKeyCnt;
        if (x->UDB52Incl != copy->UDB52Incl)
            x->UDB52Incl = copy->UDB52Incl;
        if (x->NumCols != copy->NumCols || x->KeyCols != copy->KeyCols) {
            x->NumCols = copy->NumCols;   // a join index keeps no key columns
            x->KeyCols = copy->KeyCols;
        }
    }
    // A driver may keep a secret of the index in its part.
    explicit_bzero(buf.data(), buf.size() * sizeof(std::max_align_t));
    return rc;
}

// A primary key index describes the table's key when it has none, and is
// linked to the key as its enforcing index.
void LinkKeyIndex(s_CSS_IntTbl* t, s_CSSIntIdx* x, const CSS_IdxSet* e)
{
    if (!CssTblPK(t)) {
        CSS_SetPKRec pk{};
        pk.pTbl = t;
        pk.Enabled = 1;
        pk.BldIndex = x->BldIndex;
        pk.Type = 'D';
        pk.Defer = e->Defer;
        pk.DeferInit = e->DeferInit;
        pk.Validated = e->Validated;
        pk.NumCols = x->NumCols;
        for (int i = 0; i < x->NumCols; ++i)
            pk.pColKey[i] = x->Col[i].pColName;
        CSSCacheSetPKr(&pk);
    }
    std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
    if (s_CSSIntPK* k = t->pPK) {
        k->pReqIdx = x;
        k->BldIndex = x->BldIndex;
        k->IdxAvail = 1;
    }
}

// The new records of a load, in the order of the driver's elements.
struct NewIndex {
    s_CSSIntIdx* Idx;
    CSS_IdxSet* Set;
};

int16_t BuildAll(ENV_ThrdDesc* td, s_CSS_IntTbl* t, CSS_IdxRec& rec, std::vector<NewIndex>* made)
{
    s_CSSIntIdx* cached = CssTblIdx(t);
    CSS_IdxSet* e = rec.pIdx;
    for (int n = 0; n < rec.NumIdx && e; ++n, e = e->pNext) {
        if (s_CSSIntIdx* x = cached ? FindByOBid(cached, e->IdxOBid) : nullptr) {
            if (int16_t rc = IntLinkedIndex(t, x, e))
                return rc;
            continue;
        }
        s_CSSIntIdx* x = nullptr;
        if (int16_t rc = BuildIndex(td, t, e, &x))
            return rc;
        made->push_back({x, e});
        if (int16_t rc = IntIndex(t, x, e))
            return rc;
    }
    return 0;
}

// Links the new records at the head of the chain: the last element first.
void LinkAll(s_CSS_IntTbl* t, const std::vector<NewIndex>& made, bool ddl)
{
    std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
    s_CSSIntIdx* head = t->p1stIdx;
    for (const NewIndex& m : made) {
        m.Idx->pNext = head;
        head = m.Idx;
    }
    CssSetTblIdx(t, head);
    if (head)
        t->IdxAvail = CSS_AVAIL_YES;
    if (ddl)
        t->IdxDDLAcq = 1;
}

// A work heap that is closed however the load ends.
struct WorkHeap {
    KQT_HHEAP H = 0;
    bool Open = false;
    ~WorkHeap()
    {
        if (Open)
            memgfloc()->MemHeapClose(H);
    }
};

}  // namespace

int16_t CSSCacheAddIdx(s_CSS_IntTbl* pTbl)
{
    CssFrame fr;
    ENV_ThrdDesc* td = fr.Td();
    CSS_ThrdBlk* tb = CssThreadBlock(td);
    const char* title = "Add Table Index Failure";
    if (!td || !tb || !pTbl)
        return Failed(fr, kAddSite, KQT_FAILED, title, __LINE__);
    TraceNames(fr, kAddSite, pTbl, "%s.%s.%s", __LINE__);
    // Its callers through the vector may hold nothing yet: the filters are
    // taken before the load mutex, never waited for while it is held.
    if (CssBindTable(tb, pTbl) != 0)
        return Failed(fr, kAddSite, KQT_FAILED, title, __LINE__);
    std::lock_guard<std::recursive_mutex> lk(CssLoadMutex(pTbl->pCID));
    if (IdxAvailOf(pTbl) == CSS_AVAIL_NO)
        return NoIndex(fr);
    if (int16_t rc = CSSGetTblCols(pTbl))
        return Failed(fr, kAddSite, rc, title, __LINE__);
    s_RDBConnCB* conn = nullptr;
    if (int16_t rc = CssCtlgConn(pTbl->pDBAlias, &conn))
        return Failed(fr, kAddSite, rc, title, __LINE__);
    CSS_IdxRec rec{};
    rec.pTbl = pTbl;
    rec.ReqDDLData = tb->DDLGenActive;
    WorkHeap heap;
    if (memgfloc()->MemHeapOpen(&heap.H, 5, 0) != 0) {
        td->Edata.ExtCode = CSSERR_CTLBLKFAIL;
        KqtSetToken(td->Edata.Token1, "OpenIdxBldHeap");
        return Failed(fr, kAddSite, CSSERR_CTLBLKFAIL, title, __LINE__);
    }
    heap.Open = true;
    rec.hIdxHeap = heap.H;
    CSS_DBMSFvec* v = CssConnVec(conn);
    int16_t rc = v->pCssGetIdxRec ? 0 : Push(td, CSSERR_INFO_UNAVAIL, "pCssGetIdxRec");
    if (rc == 0)
        rc = CssReadStart(&fr.f, kAddSite, conn, pTbl->pDBAlias->pName, pTbl->pCID->pCIDName, pTbl->pTblName);
    if (rc == 0)
        rc = CssReadEnd(conn, v->pCssGetIdxRec(conn, &rec));
    if (rc == 0 && rec.NumIdx < 0)
        rc = Push(td, CSSERR_CREIDXERR, "NumIdx");
    std::vector<NewIndex> made;
    if (rc == 0)
        rc = BuildAll(td, pTbl, rec, &made);
    if (rc != 0) {
        for (const NewIndex& m : made)
            FreeIndex(m.Idx);
        return Failed(fr, kAddSite, rc, title, __LINE__);
    }
    LinkAll(pTbl, made, rec.DDLData);
    for (const NewIndex& m : made)
        if (m.Idx->PrimaryKey)
            LinkKeyIndex(pTbl, m.Idx, m.Set);
    return Success(fr, kAddSite, __LINE__);
}

// ---- the indexes of a view ---------------------------------------------------------------

namespace {

// A base index as far as the view shows its key columns.
struct ViewSet {
    s_CSS_IntTbl* Tbl;
    s_CSSIntIdx* Base;
    std::vector<const char*> Cols;
    std::vector<uint8_t> Order;
    int16_t HighKeyCnt = 0;
};

// The first view column that shows column `name` of base table `bt`.
const s_CSSIntCol* Shows(const s_CSS_IntColArray* vc, const s_CSS_IntTbl* bt, const char* name)
{
    for (int j = 0; vc && j < vc->NumCols; ++j)
        if (vc->Col[j].pViewBaseTable == bt && vc->Col[j].pViewBaseCol && vc->Col[j].pViewBaseCol->pColName == name)
            return &vc->Col[j];
    return nullptr;
}

void CollectSets(const s_CSS_IntColArray* vc, s_CSS_IntTbl* bt, std::vector<ViewSet>* sets)
{
    for (s_CSSIntIdx* x = CssTblIdx(bt); x; x = x->pNext) {
        ViewSet s{bt, x, {}, {}};
        int next = 0;   // the key position that extends the leading run
        for (int k = 0; k < x->NumCols; ++k) {
            const s_CSSIntCol* c = Shows(vc, bt, x->Col[k].pColName);
            if (!c)
                continue;
            if (k == next) {
                ++s.HighKeyCnt;
                ++next;
            }
            s.Cols.push_back(c->pColName);
            s.Order.push_back(x->Col[k].Ordering);
        }
        if (!s.Cols.empty())
            sets->push_back(std::move(s));
    }
}

int16_t BuildViewIndex(ENV_ThrdDesc* td, const ViewSet& s, s_CSSIntIdx** out)
{
    const int n = static_cast<int>(s.Cols.size());
    s_CSSIntIdx* x = nullptr;
    if (int16_t rc = AllocIndex(td, n, &x))
        return rc;
    const s_CSSIntIdx* b = s.Base;
    x->pTbl = s.Tbl;
    x->pBaseIdx = s.Base;
    x->ClusterFlag = b->ClusterFlag;
    // A primary key's index is unique, whether or not its driver marks it
    // so (DB2 UDB marks only the key): the view has no key to show it by.
    x->UniqueFlag = b->UniqueFlag || b->PrimaryKey;
    x->PartialFlag = n < b->NumCols;
    x->SysName = b->SysName;
    x->UnqRel = b->UnqRel;
    x->BldIndex = b->BldIndex;
    x->NumCols = x->KeyCols = static_cast<int16_t>(n);
    x->HighKeyCnt = s.HighKeyCnt;
    x->pCreatorID = b->pCreatorID;
    x->pIndexName = b->pIndexName;
    for (int i = 0; i < n; ++i) {
        x->Col[i].pColName = s.Cols[i];
        x->Col[i].Ordering = s.Order[i];
    }
    *out = x;
    return 0;
}

}  // namespace

int16_t CSSCacheViewIdx(s_CSS_IntTbl* pView)
{
    CssFrame fr;
    ENV_ThrdDesc* td = fr.Td();
    CSS_ThrdBlk* tb = CssThreadBlock(td);
    const char* title = "Compute View Indices Failure";
    if (!td || !tb || !pView)
        return Failed(fr, kViewSite, KQT_FAILED, title, __LINE__);
    TraceNames(fr, kViewSite, pView, "%s.%s.%s", __LINE__);
    const s_CSS_IntBaseTbl* bases;
    {
        std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
        bases = pView->pViewBaseTbl;
    }
    if (!bases) {
        SetIdxAvail(pView, CSS_AVAIL_NO);
        return NoIndex(fr);
    }
    const bool haveIdx = CssTblIdx(pView) != nullptr;
    std::vector<ViewSet> sets;
    if (int16_t rc = CSSGetTblCols(pView))
        return Failed(fr, kViewSite, rc, title, __LINE__);
    const s_CSS_IntColArray* vc = CssTblCols(pView);
    for (int b = 0; b < bases->NumTbls; ++b) {
        s_CSS_IntTbl* bt = bases->Tbl[b];
        const unsigned avail = IdxAvailOf(bt);
        if (avail == CSS_AVAIL_UNKNOWN || (haveIdx && tb->DDLGenActive)) {
            int16_t rc = CSSGetTblIdx(bt);
            if (rc == CSSERR_CACHENOTFND || rc == CSSERR_INFO_UNAVAIL)
                continue;
            if (rc != 0)
                return Failed(fr, kViewSite, rc, title, __LINE__);
        } else if (avail != CSS_AVAIL_YES) {
            continue;
        }
        if (!haveIdx)
            CollectSets(vc, bt, &sets);
    }
    if (haveIdx)
        return Success(fr, kViewSite, __LINE__);
    if (sets.empty()) {
        SetIdxAvail(pView, CSS_AVAIL_NO);
        return NoIndex(fr);
    }
    std::vector<s_CSSIntIdx*> made;
    for (const ViewSet& s : sets) {
        s_CSSIntIdx* x = nullptr;
        if (int16_t rc = BuildViewIndex(td, s, &x)) {
            for (s_CSSIntIdx* m : made)
                FreeIndex(m);
            return Failed(fr, kViewSite, rc, title, __LINE__);
        }
        made.push_back(x);
    }
    // Sets were found in base chain order and each is put at the head of the
    // view's chain, so the view lists them in the reverse of the set order.
    std::lock_guard<std::recursive_mutex> load(CssLoadMutex(pView->pCID));
    std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
    if (pView->p1stIdx) {
        for (s_CSSIntIdx* m : made)
            FreeIndex(m);
        return Success(fr, kViewSite, __LINE__);
    }
    s_CSSIntIdx* head = nullptr;
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
        (*it)->pNext = head;
        head = *it;
    }
    CssSetTblIdx(pView, head);
    pView->IdxAvail = CSS_AVAIL_YES;
    return Success(fr, kViewSite, __LINE__);
}

int16_t CSSGetTblIdx(s_CSS_IntTbl* pTbl)
{
    CssFrame fr;
    ENV_ThrdDesc* td = fr.Td();
    CSS_ThrdBlk* tb = CssThreadBlock(td);
    const char* title = "Table Index Failure";
    if (!td || !tb || !pTbl)
        return Failed(fr, kGetSite, KQT_FAILED, title, __LINE__);
    TraceNames(fr, kGetSite, pTbl, "=%s.%s.%s", __LINE__);
    if (CssBindTable(tb, pTbl) != 0)
        return Failed(fr, kGetSite, KQT_FAILED, title, __LINE__);
    if (Cached(pTbl, tb))
        return Success(fr, kGetSite, __LINE__);
    if (pTbl->Type != 'V') {
        // Looked at again under the load mutex: another thread may have
        // loaded them meanwhile.
        std::lock_guard<std::recursive_mutex> load(CssLoadMutex(pTbl->pCID));
        if (Cached(pTbl, tb))
            return Success(fr, kGetSite, __LINE__);
        int16_t rc = CSSCacheAddIdx(pTbl);
        if (rc == CSSERR_CACHENOTFND) {
            // Only the catalog's "no index" is kept as the table's state.
            std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
            if (!pTbl->p1stIdx)
                pTbl->IdxAvail = CSS_AVAIL_NO;
            return NoIndex(fr);
        }
        return rc == 0 ? Success(fr, kGetSite, __LINE__) : Failed(fr, kGetSite, rc, title, __LINE__);
    }
    char status;
    bool mapped;
    {
        std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
        status = pTbl->Status;
        mapped = pTbl->ViewMapDone;
    }
    if (status != 'V') {
        td->Edata.ExtCode = CSSERR_INVALID_VIEW;
        KqtSetToken(td->Edata.Token1, "BadViewState");
        return Failed(fr, kGetSite, CSSERR_INVALID_VIEW, title, __LINE__);
    }
    int16_t rc = mapped ? 0 : CSSCacheAscTbl(pTbl);
    if (rc == 0)
        rc = CSSCacheViewIdx(pTbl);
    if (rc != 0)
        return Failed(fr, kGetSite, rc, title, __LINE__);
    return Success(fr, kGetSite, __LINE__);
}

int16_t CSSCacheDelIdx(s_CSS_IntTbl* pTbl, s_CSSIntIdx* pIdx)
{
    CssFrame fr;
    ENV_ThrdDesc* td = fr.Td();
    if (!td || !pTbl)
        return fr.Result(KQT_FAILED);
    if (pIdx && KqtTrcEntryOn(&fr.f))
        KqtTrc(&fr.f, kDelSite, "STDE", __LINE__, "%s.%s.%s.%s", pTbl->pDBAlias->pName, pTbl->pCID->pCIDName,
               pTbl->pTblName, pIdx->pIndexName);
    // Runs where the table's chain is held for write (the table record goes).
    for (;;) {
        s_CSSIntIdx* x = nullptr;
        {
            std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
            for (s_CSSIntIdx** link = &pTbl->p1stIdx; *link; link = &(*link)->pNext)
                if (!pIdx || *link == pIdx) {
                    x = *link;
                    __atomic_store_n(link, x->pNext, __ATOMIC_RELEASE);
                    break;
                }
        }
        if (!x)
            break;
        // The indexes that views computed from it go with it.
        std::vector<std::pair<s_CSS_IntTbl*, s_CSSIntIdx*>> derived;
        {
            std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
            if (pTbl->Type == 'T' && pTbl->ViewTblAvail == CSS_AVAIL_YES && pTbl->pTableViews)
                for (int i = 0; i < pTbl->pTableViews->NumViews; ++i) {
                    s_CSS_IntTbl* v = pTbl->pTableViews->View[i];
                    if (v->IdxAvail != CSS_AVAIL_YES)
                        continue;
                    for (s_CSSIntIdx* vx = v->p1stIdx; vx; vx = vx->pNext)
                        if (vx->pTbl == pTbl && vx->pIndexName == x->pIndexName) {
                            derived.emplace_back(v, vx);
                            break;
                        }
                }
        }
        for (auto& d : derived)
            CSSCacheDelIdx(d.first, d.second);
        if (FreeIndex(x) != 0) {
            KqtErrPush(&td->Edata, 1, CSSERR_RECHEAPFAIL, "IdxRec Free");
            return fr.Result(CssFuncFail(&fr.f, kDelSite, KQT_FAILED, "Delete Table Index Failure", __LINE__));
        }
        if (pIdx)
            break;
    }
    return fr.Result(0);
}
