// cssccpkr - the primary key cache: one key record per cached table, from
// the key marks of its columns, from the catalog through the driver, from
// the directory's key definitions (for tables the DBMS knows no key of), or,
// for a view, from the keys of its base tables as far as the view shows
// their columns; and the directory's notices that drop keys built on it.
//
// Readers use a table's key under its creator's chain held for read, so a
// key that is replaced or dropped while only read locks are held is
// unlinked, not freed: it stays in the records heap until the cache is
// refreshed. A key is freed only under the write lock of its creator's chain.
#include "cssint.h"

#include <cstdio>

namespace {

const KqtSite kGetSite{KQT_COMP_CSS, "cssccpkr", "CSSGetTblPK"};
const KqtSite kSetSite{KQT_COMP_CSS, "cssccpkr", "CSSCacheSetPKr"};
const KqtSite kViewSite{KQT_COMP_CSS, "cssccpkr", "CSSCacheViewPKr"};
const KqtSite kDelSite{KQT_COMP_CSS, "cssccpkr", "CSSCacheDelPKr"};
const KqtSite kNotifySite{KQT_COMP_CSS, "cssccpkr", "CSSPKDefNotify"};

int16_t Push(ENV_ThrdDesc* td, int16_t code, const char* tag)
{
    KqtErrPush(&td->Edata, 1, code, tag);
    return code;
}

int16_t Put(ENV_ThrdDesc* td, int16_t code, const char* tag)
{
    td->Edata.ExtCode = code;
    KqtSetToken(td->Edata.Token1, tag);
    return code;
}

// The driver's internalise member for keys, through the alias's release.
void IntKey(s_CSSIntPK* k, const s_CSS_IntTbl* t, void* rec, int16_t phase)
{
    CSS_DBMSFvec* v = CssMappedVector(CssAnchor(), static_cast<uint8_t>(t->pDBAlias->DBAliasDBMSDLLVer));
    if (v && v->pCssIntPKDProc)
        v->pCssIntPKDProc(k, rec, phase);
}

unsigned PKAvailOf(const s_CSS_IntTbl* t)
{
    std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
    return t->PKAvail;
}

void SetPKAvail(s_CSS_IntTbl* t, unsigned state)
{
    std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
    t->PKAvail = state;
}

// Links a key as the table's own (the one before, if any, is unlinked only).
void LinkKey(s_CSS_IntTbl* t, s_CSSIntPK* k)
{
    std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
    CssSetTblPK(t, k);
    t->PKAvail = k ? CSS_AVAIL_YES : CSS_AVAIL_UNKNOWN;
}

int16_t AllocKey(ENV_ThrdDesc* td, int n, s_CSSIntPK** out)
{
    void* blk = nullptr;
    if (memgfloc()->MemEHeapAllocEntry(CssAnchor()->hRECCache, CssPKBytes(n), &blk) != 0)
        return Push(td, CSSERR_CREPKRERR, "HeapAllocFail");
    *out = static_cast<s_CSSIntPK*>(blk);
    return 0;
}

bool BadCount(int n) { return n < 1 || n > CSS_MAX_KEY_COLS; }

int16_t CountFailed(ENV_ThrdDesc* td, int n)
{
    char why[KQT_TOKEN_LEN];
    std::snprintf(why, sizeof why, "NumCols=%d", n);
    return Push(td, CSSERR_INVALID_PK, why);
}

// Sinks a non-empty text; an empty one stays null.
int16_t SinkIf(const char* text, const char** out)
{
    if (!text[0])
        return 0;
    return memgfloc()->MemSinkString(text, out) == 0 ? 0 : CSSERR_STRSINKFAIL;
}

void Terminate(CSS_PKRec* r)
{
    r->Owner[CSS_NAME_LEN - 1] = r->Name[CSS_NAME_LEN - 1] = '\0';
    r->IOwner[CSS_NAME_LEN - 1] = r->IName[CSS_NAME_LEN - 1] = '\0';
    for (auto& c : r->ColName)
        c[CSS_NAME_LEN - 1] = '\0';
}

// A key from the column marks gets the names the driver knows.
int16_t CompleteKey(ENV_ThrdDesc* td, s_CSSIntPK* k, const CSS_PKRec& r)
{
    const char *owner = nullptr, *name = nullptr, *iowner = nullptr, *iname = nullptr;
    if (SinkIf(r.Owner, &owner) || SinkIf(r.Name, &name) || SinkIf(r.IOwner, &iowner) || SinkIf(r.IName, &iname))
        return Push(td, CSSERR_STRSINKFAIL, "PKName");
    std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
    if (!k->pCidName && owner)
        k->pCidName = owner;
    if (!k->pName && name) {
        k->pName = name;
        k->SysName = r.SysName;
    }
    if (!k->pIdxOwner && iowner)
        k->pIdxOwner = iowner;
    if (!k->pIdxName && iname)
        k->pIdxName = iname;
    if (k->ObjState)
        k->ObjState = r.ObjState;
    return 0;
}

// A directory key (the table's name, then "*"): its columns spelled as the
// table spells them.
int16_t DirectoryKey(ENV_ThrdDesc* td, s_CSS_IntTbl* t, CSS_PKRec* r)
{
    r->Type = 'P';
    r->Enabled = 1;
    r->BldIndex = 0;
    s_DSS_PKData d{};
    std::snprintf(d.DBAliasName, sizeof d.DBAliasName, "%s", t->pDBAlias->pName);
    std::snprintf(d.TblCreator, sizeof d.TblCreator, "%s", t->pCID->pCIDName);
    std::snprintf(d.TblName, sizeof d.TblName, "%s", t->pTblName);
    DSS_PubFunc* dss = dssgfloc();
    int16_t rc = dss->GetPK(&d);
    if (rc == DSS_NOT_FOUND) {
        std::snprintf(d.TblCreator, sizeof d.TblCreator, "*");
        r->Generic = 1;
        rc = dss->GetPK(&d);
    }
    if (rc == DSS_NOT_FOUND)
        return CSSERR_PK_NOT_FOUND;
    if (rc != 0)
        return rc;
    if (BadCount(d.NumCols))
        return CountFailed(td, d.NumCols);
    r->Name[0] = '\0';
    r->NumCols = d.NumCols;
    const s_CSS_IntColArray* a = CssTblCols(t);
    for (int i = 0; i < d.NumCols; ++i) {
        const s_CSSIntCol* found = nullptr;
        for (int j = 0; a && j < a->NumCols && !found; ++j)
            if (d.Col[i] && rdbgfloc()->RDBstricmp(a->Col[j].pColName, d.Col[i]) == 0)
                found = &a->Col[j];
        if (!found)
            return Push(td, CSSERR_INVALID_PK, d.Col[i] ? d.Col[i] : "");
        std::snprintf(r->ColName[i], CSS_NAME_LEN, "%s", found->pColName);
    }
    return 0;
}

// Builds and links the key a driver or the directory described.
int16_t BuildKey(ENV_ThrdDesc* td, s_CSS_IntTbl* t, CSS_PKRec& r)
{
    if (BadCount(r.NumCols))
        return CountFailed(td, r.NumCols);
    s_CSSIntPK* k = nullptr;
    if (int16_t rc = AllocKey(td, r.NumCols, &k))
        return rc;
    k->Type = r.Type;
    k->Generic = r.Generic;
    k->Enabled = r.Enabled;
    k->BldIndex = r.BldIndex;
    k->SysName = r.SysName;
    k->Defer = r.Defer;
    k->DeferInit = r.DeferInit;
    k->Validated = r.Validated;
    k->ObjState = r.ObjState;
    k->NumCols = r.NumCols;
    bool sunk = SinkIf(r.Owner, &k->pCidName) == 0 && SinkIf(r.Name, &k->pName) == 0 &&
                SinkIf(r.IOwner, &k->pIdxOwner) == 0 && SinkIf(r.IName, &k->pIdxName) == 0;
    for (int i = 0; sunk && i < r.NumCols; ++i)
        sunk = memgfloc()->MemSinkString(r.ColName[i], &k->Col[i].pColName) == 0 && r.ColName[i][0];
    if (!sunk) {
        memgfloc()->MemEHeapFreeEntry(CssAnchor()->hRECCache, CssPKBytes(r.NumCols), k);
        return Push(td, CSSERR_STRSINKFAIL, "PKColName");
    }
    LinkKey(t, k);
    IntKey(k, t, &r, 0);
    return 0;
}

// Whether the key is the answer as it stands.
bool KeyAnswers(const s_CSS_IntTbl* t, const CSS_ThrdBlk* tb)
{
    const s_CSSIntPK* k = CssTblPK(t);
    if (!k)
        return false;
    std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
    return k->pName || !tb->AltDataReq;
}

// Reads the key through the driver (and the directory) and keeps it.
int16_t LoadKey(CssFrame& fr, CSS_ThrdBlk* tb, s_CSS_IntTbl* t)
{
    ENV_ThrdDesc* td = fr.Td();
    CSS_PKRec r{};
    r.pTbl = t;
    r.Type = 'D';
    r.Generic = 0;
    r.Defer = 'N';
    r.DeferInit = 'I';
    s_RDBConnCB* conn = nullptr;
    int16_t rc = CssCtlgConn(t->pDBAlias, &conn);
    if (rc != 0)
        return rc;
    CSS_DBMSFvec* v = CssConnVec(conn);
    if (!v->pCssGetPKDRec) {
        rc = CSSERR_INFO_UNAVAIL;
    } else {
        rc = CssReadStart(&fr.f, kGetSite, conn, t->pDBAlias->pName, t->pCID->pCIDName, t->pTblName);
        if (rc == 0)
            rc = CssReadEnd(conn, v->pCssGetPKDRec(conn, &r));
    }
    Terminate(&r);
    if (rc == 0 && CssTblPK(t))
        return CompleteKey(td, CssTblPK(t), r);
    if ((rc == CSSERR_CACHENOTFND || rc == CSSERR_INFO_UNAVAIL) && tb->pCSSdb->DSSOpen) {
        if ((rc = DirectoryKey(td, t, &r)) == CSSERR_INVALID_PK) {
            LinkKey(t, nullptr);
            SetPKAvail(t, 3);
        }
    }
    if (rc == CSSERR_CACHENOTFND)
        rc = CSSERR_PK_NOT_FOUND;
    return rc == 0 ? BuildKey(td, t, r) : rc;
}

// The failure exit of CSSGetTblPK: "no key" answers are kept until the
// state is reset; a failure to read leaves the state for the next try.
int16_t GetFailed(CssFrame& fr, s_CSS_IntTbl* t, int16_t rc, int32_t line)
{
    if (CSS_ThrdBlk* tb = CssThreadBlock(fr.Td()))
        CssReadAbandon(tb);
    if (t && (rc == CSSERR_PK_NOT_FOUND || rc == CSSERR_INVALID_PK)) {
        LinkKey(t, nullptr);
        SetPKAvail(t, CSS_AVAIL_NO);
    }
    ENV_ThrdDesc* td = fr.Td();
    if (td && rc == CSSERR_PK_NOT_FOUND) {
        td->Edata.ErrCompId = KQT_COMP_CSS;
        td->Edata.RetCode = rc;
        return fr.Result(rc);
    }
    return fr.Result(CssFuncFail(&fr.f, kGetSite, rc, "Primary Key Failure", line));
}

int16_t Success(CssFrame& fr, const KqtSite& s, int32_t line)
{
    if (KqtTrcExitOn(&fr.f))
        KqtTrc(&fr.f, s, "STDX", line, "Success");
    return fr.Result(0);
}

// Maps a view onto its base tables when that is still to be done.
int16_t MapView(ENV_ThrdDesc* td, s_CSS_IntTbl* v)
{
    bool mapped;
    char status;
    {
        std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
        mapped = v->ViewMapDone;
        status = v->Status;
    }
    if (status != 'V')
        return Put(td, CSSERR_INVALID_VIEW, "BadViewState");
    return mapped ? 0 : CSSCacheAscTbl(v);
}

}  // namespace

int16_t CSSGetTblPK(s_CSS_IntTbl* pTbl)
{
    CssFrame fr;
    ENV_ThrdDesc* td = fr.Td();
    CSS_ThrdBlk* tb = CssThreadBlock(td);
    if (!td || !tb || !pTbl)
        return GetFailed(fr, nullptr, KQT_FAILED, __LINE__);
    if (KqtTrcEntryOn(&fr.f))
        KqtTrc(&fr.f, kGetSite, "STDE", __LINE__, "%s.%s.%s.%s", pTbl->pDBAlias->pName,
               pTbl->pCID->pQualName ? pTbl->pCID->pQualName : "", pTbl->pCID->pCIDName, pTbl->pTblName);
    if (CssBindTable(tb, pTbl) != 0)
        return GetFailed(fr, nullptr, KQT_FAILED, __LINE__);
    if (PKAvailOf(pTbl) == CSS_AVAIL_NO)
        return GetFailed(fr, nullptr, CSSERR_PK_NOT_FOUND, __LINE__);
    if (pTbl->Type == 'V') {
        int16_t rc = MapView(td, pTbl);
        if (rc == 0)
            rc = CSSCacheViewPKr(pTbl);
        return rc == 0 ? Success(fr, kGetSite, __LINE__) : GetFailed(fr, pTbl, rc, __LINE__);
    }
    if (KeyAnswers(pTbl, tb))
        return Success(fr, kGetSite, __LINE__);
    if (int16_t rc = CSSGetTblCols(pTbl))
        return GetFailed(fr, nullptr, rc, __LINE__);
    std::lock_guard<std::recursive_mutex> lk(CssLoadMutex(pTbl->pCID));
    if (KeyAnswers(pTbl, tb))
        return Success(fr, kGetSite, __LINE__);
    if (PKAvailOf(pTbl) == CSS_AVAIL_NO)
        return GetFailed(fr, nullptr, CSSERR_PK_NOT_FOUND, __LINE__);
    if (int16_t rc = LoadKey(fr, tb, pTbl))
        return GetFailed(fr, pTbl, rc, __LINE__);
    return Success(fr, kGetSite, __LINE__);
}

int16_t CSSCacheSetPKr(CSS_SetPKRec* pPKRec)
{
    CssFrame fr;
    ENV_ThrdDesc* td = fr.Td();
    if (!td || !pPKRec || !pPKRec->pTbl)
        return fr.Result(KQT_FAILED);
    s_CSS_IntTbl* t = pPKRec->pTbl;
    if (KqtTrcEntryOn(&fr.f))
        KqtTrc(&fr.f, kSetSite, "STDE", __LINE__, "%s.%s.%s.%s", t->pDBAlias->pName,
               t->pCID->pQualName ? t->pCID->pQualName : "", t->pCID->pCIDName, t->pTblName);
    int16_t rc = BadCount(pPKRec->NumCols) ? CountFailed(td, pPKRec->NumCols) : 0;
    s_CSSIntPK* k = nullptr;
    if (rc == 0)
        rc = AllocKey(td, pPKRec->NumCols, &k);
    for (int i = 0; rc == 0 && i < pPKRec->NumCols; ++i)
        if (!pPKRec->pColKey[i] || memgfloc()->MemSinkString(pPKRec->pColKey[i], &k->Col[i].pColName) != 0)
            rc = Push(td, CSSERR_STRSINKFAIL, "PKColName");
    if (rc != 0) {
        if (k)
            memgfloc()->MemEHeapFreeEntry(CssAnchor()->hRECCache, CssPKBytes(pPKRec->NumCols), k);
        KqtTrc(&fr.f, kSetSite, "EXCP", __LINE__, "Error Exit");
        td->Edata.ErrCompId = KQT_COMP_CSS;
        td->Edata.RetCode = rc;
        return fr.Result(rc);
    }
    k->Type = pPKRec->Type;
    k->Generic = pPKRec->Generic;
    k->Enabled = pPKRec->Enabled;
    k->BldIndex = pPKRec->BldIndex;
    k->Defer = pPKRec->Defer;
    k->DeferInit = pPKRec->DeferInit;
    k->Validated = pPKRec->Validated;
    k->NumCols = pPKRec->NumCols;
    // Whole before it is linked: a reader takes a linked key without the load mutex.
    IntKey(k, t, pPKRec, 1);
    LinkKey(t, k);
    return Success(fr, kSetSite, __LINE__);
}

int16_t CSSCacheViewPKr(s_CSS_IntTbl* pView)
{
    CssFrame fr;
    ENV_ThrdDesc* td = fr.Td();
    if (!td || !pView)
        return fr.Result(KQT_FAILED);
    auto fail = [&](int16_t rc, int32_t line) {
        return fr.Result(CssFuncFail(&fr.f, kViewSite, rc, "Compute Primary Key Failure", line));
    };
    const s_CSS_IntBaseTbl* bases;
    int viewCols;
    {
        std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
        bases = pView->pViewBaseTbl;
        viewCols = pView->CntCols;
    }
    if (!bases)
        return fail(Put(td, CSSERR_PK_NOT_FOUND, "ViewKeysNotFound"), __LINE__);
    if (int16_t rc = CSSGetTblCols(pView))
        return fail(rc, __LINE__);
    const s_CSS_IntColArray* vc = CssTblCols(pView);
    CSS_SetPKRec rec{};
    rec.Type = 'P';
    rec.pTbl = pView;
    for (int b = 0; b < bases->NumTbls; ++b) {
        s_CSS_IntTbl* bt = bases->Tbl[b];
        unsigned avail = PKAvailOf(bt);
        if (avail == CSS_AVAIL_UNKNOWN) {
            int16_t rc = CSSGetTblPK(bt);
            if (rc == CSSERR_PK_NOT_FOUND || rc == CSSERR_INFO_UNAVAIL)
                continue;
            if (rc != 0)
                return fail(rc, __LINE__);
        } else if (avail != CSS_AVAIL_YES) {
            continue;
        }
        const s_CSSIntPK* k = CssTblPK(bt);
        if (!k)
            continue;
        if (rec.NumCols + k->NumCols > viewCols || rec.NumCols + k->NumCols > CSS_MAX_KEY_COLS)
            return fail(Put(td, CSSERR_PK_NOT_FOUND, "ViewKeysNotFound"), __LINE__);
        // The mappings are read under the record mutex (a leaf lock): a
        // failure is reported after it is given back.
        bool shownAll = true;
        {
            std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
            for (int i = 0; i < k->NumCols && shownAll; ++i) {
                const char* shown = nullptr;
                for (int j = 0; vc && j < vc->NumCols && !shown; ++j)
                    if (vc->Col[j].pViewBaseTable == bt && vc->Col[j].pViewBaseCol &&
                        vc->Col[j].pViewBaseCol->pColName == k->Col[i].pColName)
                        shown = vc->Col[j].pColName;
                shownAll = shown != nullptr;
                if (shown)
                    rec.pColKey[rec.NumCols++] = shown;
            }
            rec.Enabled = k->Enabled;
            rec.BldIndex = k->BldIndex;
        }
        if (!shownAll)
            return fail(Put(td, CSSERR_PK_NOT_FOUND, "ViewKeysNotFound"), __LINE__);
    }
    if (rec.NumCols == 0)
        return fail(Put(td, CSSERR_PK_NOT_FOUND, "ViewKeysNotFound"), __LINE__);
    // The same key again: the one cached stays (readers may hold it).
    if (const s_CSSIntPK* old = CssTblPK(pView); old && old->NumCols == rec.NumCols) {
        bool same = true;
        for (int i = 0; i < rec.NumCols && same; ++i)
            same = old->Col[i].pColName == rec.pColKey[i];
        if (same)
            return Success(fr, kViewSite, __LINE__);
    }
    if (int16_t rc = CSSCacheSetPKr(&rec))
        return fail(rc, __LINE__);
    return Success(fr, kViewSite, __LINE__);
}

namespace {

// Drops a table's key; it is freed when the caller holds the table's
// creator chain for write (`freeKey`), else only unlinked. The computed keys
// of the table's views go too, freed when they lie in the same creator.
int16_t DropKey(s_CSS_IntTbl* t, s_CSSIntPK* k, bool freeKey)
{
    s_CSSIntPK* own = CssTblPK(t);
    if (!k)
        k = own;
    LinkKey(t, nullptr);
    CssMoveChangeGen(CssAnchor());
    if (k && freeKey && memgfloc()->MemEHeapFreeEntry(CssAnchor()->hRECCache, CssPKBytes(k->NumCols), k) != 0) {
        KqtErrPush(&envgfloc()->EnvGetTLS()->Edata, 1, CSSERR_RECHEAPFAIL, "PKDRec Free");
        return KQT_FAILED;
    }
    s_CSS_IntTbl* views[256];
    int nv = 0;
    {
        std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
        if (t->Type == 'T' && t->ViewTblAvail == CSS_AVAIL_YES && t->pTableViews)
            for (int i = 0; i < t->pTableViews->NumViews && nv < 256; ++i) {
                s_CSS_IntTbl* v = t->pTableViews->View[i];
                if (v->PKAvail == CSS_AVAIL_YES && v->pPK)
                    views[nv++] = v;
            }
    }
    int16_t rc = 0;
    for (int i = 0; i < nv; ++i)
        if (int16_t r = DropKey(views[i], nullptr, freeKey && views[i]->pCID == t->pCID))
            rc = r;
    return rc;
}

}  // namespace

int16_t CSSCacheDelPKr(s_CSS_IntTbl* pTbl, s_CSSIntPK* pPK)
{
    CssFrame fr;
    ENV_ThrdDesc* td = fr.Td();
    if (!td || !pTbl)
        return fr.Result(KQT_FAILED);
    if (KqtTrcEntryOn(&fr.f))
        KqtTrc(&fr.f, kDelSite, "STDE", __LINE__, "%s.%s.%s.%s", pTbl->pDBAlias->pName,
               pTbl->pCID->pQualName ? pTbl->pCID->pQualName : "", pTbl->pCID->pCIDName, pTbl->pTblName);
    // Its callers hold the table's chain for write (a table is deleted
    // under the cache's write lock).
    if (DropKey(pTbl, pPK, true) != 0) {
        KqtTrc(&fr.f, kDelSite, "EXCP", __LINE__, "Error Exit");
        td->Edata.RetCode = KQT_FAILED;
        return fr.Result(KQT_FAILED);
    }
    return Success(fr, kDelSite, __LINE__);
}

// ---- notices of the directory ---------------------------------------------------------

namespace {

// What a notice does to one table's key: 0 nothing, 1 reset the negative
// state, 2 drop the key.
int NoticeEffect(const s_CSS_IntTbl* t, char action, bool generic)
{
    std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
    const s_CSSIntPK* k = t->pPK;
    if (action == 'A') {
        if (t->PKAvail == CSS_AVAIL_NO || t->PKAvail == 3)
            return 1;
        return t->PKAvail == CSS_AVAIL_YES && k && k->Type != 'D' && k->Generic == 1 && !generic ? 2 : 0;
    }
    if ((action == 'D' || action == 'U') && t->PKAvail == CSS_AVAIL_YES && k && k->Type == 'P')
        return k->Generic == (generic ? 1 : 0) ? 2 : 0;
    return 0;
}

s_CSS_IntTbl* FindTable(const s_CSS_IntCID* cid, const char* sunk)
{
    for (s_CSS_IntObj* o = CssFirstObj(cid); o; o = o->pNext)
        if ((o->pObjName == sunk || o->pObjScan == sunk) && o->Type == 'T' && o->pTbl && o->pTbl->pObj == o)
            return o->pTbl;
    return nullptr;
}

int16_t NotifyCreator(s_CSS_IntCID* cid, char action, bool generic, const char* sunk)
{
    if (int16_t rc = CSSBindChain(cid->AccFilter, CSS_LOCK_OBJECT, CSS_MODE_READ))
        return rc;
    s_CSS_IntTbl* t = FindTable(cid, sunk);
    int effect = t ? NoticeEffect(t, action, generic) : 0;
    if (effect == 1) {
        std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
        if (t->PKAvail == CSS_AVAIL_NO || t->PKAvail == 3)
            t->PKAvail = CSS_AVAIL_UNKNOWN;
    } else if (effect == 2) {
        // Not under the chain's write lock: readers arriving while it is
        // waited for would queue behind it, among them a load that holds a
        // load mutex another reader of the chain waits for. The key is
        // dropped under the creator's load mutex instead, so that a key load
        // of the creator does not link the old key after it, and is only
        // unlinked (readers may hold it).
        std::lock_guard<std::recursive_mutex> load(CssLoadMutex(cid));
        if (NoticeEffect(t, action, generic) == 2)
            DropKey(t, nullptr, false);
    }
    return 0;
}

}  // namespace

int16_t CSSPKDefNotify(char action, const char* pDBAliasName, const char* pCreatorName, const char* pTableName)
{
    CssFrame fr;
    ENV_ThrdDesc* td = fr.Td();
    if (!td)
        return fr.Result(KQT_FAILED);
    if (KqtTrcEntryOn(&fr.f))
        KqtTrc(&fr.f, kNotifySite, "STDE", __LINE__, "Action=%c %s.%s.%s", action ? action : ' ',
               pDBAliasName ? pDBAliasName : "", pCreatorName ? pCreatorName : "", pTableName ? pTableName : "");
    auto fail = [&](int16_t rc, int32_t line) {
        CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
        KqtTrc(&fr.f, kNotifySite, "EXCP", line, "Error Exit");
        td->Edata.ErrCompId = KQT_COMP_CSS;
        td->Edata.RetCode = rc;
        return fr.Result(rc);
    };
    const char* sunk = nullptr;
    int16_t rc = pTableName ? memgfloc()->MemSinkVerify(pTableName, &sunk, 0) : MEMERR_NOT_SUNK;
    if (rc == KQT_FAILED)
        return fail(Push(td, KQT_FAILED, "MemSinkVerify"), __LINE__);
    if (rc != 0)
        return Success(fr, kNotifySite, __LINE__);   // no cached object bears the name
    s_CSS_IntDBAlias* dba = nullptr;
    if ((rc = CSSCacheLocDBA(pDBAliasName, &dba)) != 0)
        return fail(rc, __LINE__);
    const bool generic = pCreatorName && pCreatorName[0] == '*';
    if (generic) {
        if ((rc = CSSBindChain(dba->AccFilter, CSS_LOCK_CREATOR, CSS_MODE_READ)) != 0)
            return fail(rc, __LINE__);
        for (s_CSS_IntCID* cid = CssFirstCid(dba); cid && rc == 0; cid = cid->pNext)
            rc = NotifyCreator(cid, action, true, sunk);
    } else {
        s_CSS_IntCID* cid = nullptr;
        rc = CSSCacheLocCid(dba, nullptr, pCreatorName, &cid);
        if (rc == 0)
            rc = NotifyCreator(cid, action, false, sunk);
        else if (rc == CSSERR_CACHENOTFND)
            rc = 0;
    }
    if (rc != 0)
        return fail(rc, __LINE__);
    CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
    return Success(fr, kNotifySite, __LINE__);
}
