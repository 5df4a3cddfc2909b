// cssccrel - table lists and relationships by name. A table list is a
// sorted chain of table names in return memory, built by the operation that owns it (an index list's exclusion list, the
// relationship operations' results and work lists) and searched by drivers
// through the vector while that operation's driver call runs.
//
// The chain is ordered by DB alias name ascending, creator ascending and
// table name DESCENDING (unsigned bytes), with no table twice; the elements
// point at the texts they were given.
#include "cssint.h"
#include "cssrel.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace {

const KqtSite kAddSite{KQT_COMP_CSS, "cssccrel", "CSSAddTblList"};
const KqtSite kFindSite{KQT_COMP_CSS, "cssccrel", "CSSFindTblList"};

const char* Str(const char* s) { return s ? s : ""; }

// strcmp compares as unsigned bytes.
int Cmp(const char* a, const char* b) { return std::strcmp(Str(a), Str(b)); }

// The element at which the walk for a table ends (null: the end of the
// chain), and the link that points at it.
s_CSSTblRelList** Walk(s_CSS_Rel_TblHdr* h, const char* dba, const char* cid, const char* tbl)
{
    s_CSSTblRelList** at = &h->p1stTbl;
    for (; *at; at = &(*at)->pNext) {
        const s_CSSTblRelList* e = *at;
        int c = Cmp(e->pTblDBAlias, dba);
        if (c == 0)
            c = Cmp(e->pTblCID, cid);
        if (c == 0)
            c = -Cmp(e->pTblName, tbl);   // table names descend
        if (c >= 0)
            break;
    }
    return at;
}

bool Same(const s_CSSTblRelList* e, const char* dba, const char* cid, const char* tbl)
{
    return e && Cmp(e->pTblDBAlias, dba) == 0 && Cmp(e->pTblCID, cid) == 0 && Cmp(e->pTblName, tbl) == 0;
}

}  // namespace

int16_t CSSAddTblList(s_CSS_Rel_TblHdr* pThdr, const char* pDbaName, const char* pCidName, const char* pTblName)
{
    CssFrame fr;
    if (!fr.Td() || !pThdr)
        return fr.Result(KQT_FAILED);
    if (KqtTrcEntryOn(&fr.f))
        KqtTrc(&fr.f, kAddSite, "STDE", __LINE__, "%s.%s.%s", Str(pDbaName), Str(pCidName), Str(pTblName));
    if (!pThdr->hRDBMem) {
        if (int16_t rc = rdbgfloc()->RDBOpenRtnHeap(1, &pThdr->hRDBHeap, &pThdr->hRDBMem))
            return fr.Result(CssFuncFail(&fr.f, kAddSite, rc, "Add Table List Failure", __LINE__));
    }
    s_CSSTblRelList** at = Walk(pThdr, pDbaName, pCidName, pTblName);
    if (!Same(*at, pDbaName, pCidName, pTblName)) {
        void* blk = nullptr;
        if (int16_t rc = memgfloc()->MemHeapAllocEntry(pThdr->hRDBHeap, sizeof(s_CSSTblRelList), &blk))
            return fr.Result(CssFuncFail(&fr.f, kAddSite, rc, "Add Table List Failure", __LINE__));
        auto* e = static_cast<s_CSSTblRelList*>(blk);
        e->pTblDBAlias = pDbaName;
        e->pTblCID = pCidName;
        e->pTblName = pTblName;
        e->pNext = *at;
        *at = e;
        ++pThdr->NumEnt;
    }
    return fr.Success(kAddSite, __LINE__);
}

int CSSFindTblList(s_CSS_Rel_TblHdr* pThdr, const char* pDbaName, const char* pCidName, const char* pTblName)
{
    CssFrame fr;
    if (!fr.Td())
        return 0;
    if (KqtTrcEntryOn(&fr.f))
        KqtTrc(&fr.f, kFindSite, "STDE", __LINE__, "%s.%s.%s", Str(pDbaName), Str(pCidName), Str(pTblName));
    const bool found = pThdr && Same(*Walk(pThdr, pDbaName, pCidName, pTblName), pDbaName, pCidName, pTblName);
    if (KqtTrcExitOn(&fr.f))
        KqtTrc(&fr.f, kFindSite, "STDX", __LINE__, "%s", found ? "TRUE" : "FALSE");
    fr.Result(0);
    return found ? 1 : 0;
}

// ---- relationships by name -------------------------------------------------------------
//
// One link located by alias, creator, table and relationship name in a
// search order (building the creator's links, applying a generic
// relationship to the creator as a model link, building the link's
// constraint and turning its invalid states into codes); the relationships
// between two tables or views with their key columns; and the model links of
// one table made from the generic relationships.

namespace {

const KqtSite kLocSite{KQT_COMP_CSS, "cssccrel", "CSSCacheLocRel"};
const KqtSite kKeySite{KQT_COMP_CSS, "cssccrel", "CSSBldRelKeys"};
const KqtSite kEntSite{KQT_COMP_CSS, "cssccrel", "CSSBldRelEnt"};
const KqtSite kTblSite{KQT_COMP_CSS, "cssccrel", "CSSCacheBldTblRLink"};

int16_t RelFailed(CssFrame& fr, const KqtSite& s, int16_t rc, const char* title, int32_t line)
{
    if (ENV_ThrdDesc* td = fr.Td())
        if (CSS_ThrdBlk* tb = CssThreadBlock(td))
            CssReadAbandon(tb);
    return fr.Result(CssFuncFail(&fr.f, s, rc, title, line));
}

int16_t RelSuccess(CssFrame& fr, const KqtSite& s, int32_t line)
{
    if (KqtTrcExitOn(&fr.f))
        KqtTrc(&fr.f, s, "STDX", line, "Success");
    return fr.Result(0);
}

// A code of this module with its insert text, formatted in the thread's
// Buffer; `shift` moves the earlier code down a level first.
int16_t Answer(ENV_ThrdDesc* td, int16_t code, bool shift, const char* fmt, ...) __attribute__((format(printf, 4, 5)));
int16_t Answer(ENV_ThrdDesc* td, int16_t code, bool shift, const char* fmt, ...)
{
    CSS_ThrdBlk* tb = CssThreadBlock(td);
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(tb->Buffer, sizeof tb->Buffer, fmt, ap);
    va_end(ap);
    if (shift)
        KqtErrShift(&td->Edata, 1);
    td->Edata.ExtCode = code;
    KqtSetToken(td->Edata.Token1, tb->Buffer);
    return code;
}

const char* SunkOrNull(const char* text, int16_t* rc)
{
    const char* sunk = nullptr;
    *rc = memgfloc()->MemSinkVerify(Str(text), &sunk, 0);
    return *rc == 0 ? sunk : nullptr;
}

// ---- model links --------------------------------------------------------------------

// Copies a generic link as a model link between the given creators and
// tables, and links it into the creators' model chains and the generic
// link's lists.
int16_t MakeModelLink(s_CSS_Rel_Link* gen, s_CSS_IntCID* par, s_CSS_IntCID* dep, s_CSS_IntTbl* ptbl,
                      s_CSS_IntTbl* dtbl, s_CSS_Rel_Link** out)
{
    void* blk = nullptr;
    if (memgfloc()->MemEHeapAllocEntry(CssAnchor()->hRECCache, sizeof(s_CSS_Rel_Link), &blk) != 0 || !blk)
        return KQT_FAILED;
    auto* m = static_cast<s_CSS_Rel_Link*>(blk);
    *m = *gen;
    m->TypeGEN = 0;
    m->TypeMDL = 1;
    m->pConstraint = nullptr;
    m->pParColList = m->pDepColList = nullptr;
    m->pPredList = nullptr;
    m->Rptr.Lnk = s_Lnk_Ptrs{par, dep, ptbl, dtbl};
    m->Ivals.MDL = s_Int_Val_Mdl{};
    m->Ivals.MDL.pGenericSrc = gen;
    m->pParNext = par->pParRelGEN;
    par->pParRelGEN = m;
    m->pDepNext = dep->pDepRelGEN;
    dep->pDepRelGEN = m;
    std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
    m->Ivals.MDL.pParMdlNext = gen->Rptr.Gen.pParNext;
    gen->Rptr.Gen.pParNext = m;
    m->Ivals.MDL.pDepMdlNext = gen->Rptr.Gen.pDepNext;
    gen->Rptr.Gen.pDepNext = m;
    *out = m;
    return 0;
}

// Whether a model link of the generic link exists for the creator.
bool HasModelFor(const s_CSS_Rel_Link* gen, const s_CSS_IntCID* cid)
{
    std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
    for (const s_CSS_Rel_Link* m = gen->Rptr.Gen.pParNext; m; m = m->Ivals.MDL.pParMdlNext)
        if (m->Rptr.Lnk.pParCID == cid)
            return true;
    for (const s_CSS_Rel_Link* m = gen->Rptr.Gen.pDepNext; m; m = m->Ivals.MDL.pDepMdlNext)
        if (m->Rptr.Lnk.pDepCID == cid)
            return true;
    return false;
}

// A cached alias by name, the error area left as it was; null when none.
s_CSS_IntDBAlias* AliasNamed(const char* name)
{
    ENV_ThrdDesc* td = envgfloc()->EnvGetTLS();
    const ERR_ExtErr saved = td->Edata;
    s_CSS_IntDBAlias* dba = nullptr;
    if (CSSCacheLocDBA(name, &dba) != 0)
        dba = nullptr;
    td->Edata = saved;
    return dba;
}

// The other table of a generic link for a table; null to pass the link over.
s_CSS_IntTbl* OtherTable(const s_CSS_IntTbl* t, const char* alias, const char* name)
{
    ENV_ThrdDesc* td = envgfloc()->EnvGetTLS();
    const ERR_ExtErr saved = td->Edata;
    s_CSS_IntObj* obj = nullptr;
    s_CSS_IntTbl* other = nullptr;
    if (CSSLocateTbl(alias, nullptr, t->pCID->pCIDName, name, &obj) == 0 && obj->pTbl && obj->pTbl->Type == 'T' &&
        !CssTblRemote(obj->pTbl))
        other = obj->pTbl;
    td->Edata = saved;
    return other;
}

}  // namespace

int16_t CSSCacheBldTblRLink(s_CSS_IntTbl* pTbl)
{
    CssFrame fr;
    ENV_ThrdDesc* td = fr.Td();
    if (!td || !pTbl)
        return fr.Result(KQT_FAILED);
    const char* alias = pTbl->pDBAlias->pName;
    if (KqtTrcEntryOn(&fr.f))
        KqtTrc(&fr.f, kTblSite, "STDE", __LINE__, "%s.%s.%s", alias, pTbl->pCID->pCIDName, pTbl->pTblName);
    if (!CssGenLinksBuilt())
        return RelSuccess(fr, kTblSite, __LINE__);
    for (s_CSS_Rel_Link* g = CssAnchor()->dGCid.pParRelGEN; g; g = g->pParNext) {
        const bool par = (g->GenPDBA || g->Rptr.Gen.pParDBAName == alias) &&
                         CssSameName(pTbl->pDBAlias, g->pParTblName, pTbl->pTblName);
        const bool dep = (g->GenDDBA || g->Rptr.Gen.pDepDBAName == alias) &&
                         CssSameName(pTbl->pDBAlias, g->pDepTblName, pTbl->pTblName);
        if ((!par && !dep) || HasModelFor(g, pTbl->pCID))
            continue;
        const char* otherAlias = !par ? (g->GenPDBA ? alias : g->Rptr.Gen.pParDBAName)
                                 : !dep ? (g->GenDDBA ? alias : g->Rptr.Gen.pDepDBAName)
                                        : alias;
        // Both aliases' creator chains before the other table is looked for.
        s_CSS_IntDBAlias* other = AliasNamed(otherAlias);
        if (!other)
            continue;
        if (CssHoldCreatorChains({pTbl->pDBAlias, other}) != 0) {
            Answer(td, CSSERR_CRELNKERR, true, "DBA=%s Cid=%s Tbl=%s Rel=%s", alias, pTbl->pCID->pCIDName,
                   pTbl->pTblName, g->pRelName);
            return fr.Result(CssFuncFail(&fr.f, kTblSite, KQT_FAILED, "Build Table Generic RLinks", __LINE__));
        }
        if (HasModelFor(g, pTbl->pCID))
            continue;   // made by another thread while the chains were let go
        s_CSS_IntTbl* ptbl = pTbl;
        s_CSS_IntTbl* dtbl = pTbl;
        if (!par)
            ptbl = OtherTable(pTbl, otherAlias, g->pParTblName);
        else if (!dep)
            dtbl = OtherTable(pTbl, otherAlias, g->pDepTblName);
        if (!ptbl || !dtbl)
            continue;
        s_CSS_Rel_Link* m = nullptr;
        if (MakeModelLink(g, ptbl->pCID, dtbl->pCID, ptbl, dtbl, &m) != 0) {
            Answer(td, CSSERR_CRELNKERR, true, "DBA=%s Cid=%s Tbl=%s Rel=%s", alias, pTbl->pCID->pCIDName,
                   pTbl->pTblName, g->pRelName);
            return fr.Result(CssFuncFail(&fr.f, kTblSite, KQT_FAILED, "Build Table Generic RLinks", __LINE__));
        }
    }
    return RelSuccess(fr, kTblSite, __LINE__);
}

// ---- locating one link ----------------------------------------------------------------------

namespace {

s_CSS_Rel_Link* SearchChain(const s_CSS_IntDBAlias* dba, s_CSS_Rel_Link* head, bool parChain, const char* tbl,
                            const char* rel)
{
    for (s_CSS_Rel_Link* l = head; l; l = parChain ? l->pParNext : l->pDepNext)
        if (CssSameName(dba, parChain ? l->pParTblName : l->pDepTblName, tbl) && CssSameName(dba, l->pRelName, rel))
            return l;
    return nullptr;
}

s_CSS_Rel_Link* SearchGeneric(bool parSide, const char* alias, const char* tbl, const char* rel)
{
    s_CSS_Rel_Link* head = CssAnchor()->dGCid.pParRelGEN;
    for (int pass = 0; pass < 2; ++pass)
        for (s_CSS_Rel_Link* g = head; g; g = g->pParNext) {
            const bool aliasFits = pass == 0 ? (parSide ? g->Rptr.Gen.pParDBAName : g->Rptr.Gen.pDepDBAName) == alias
                                             : (parSide ? g->GenPDBA : g->GenDDBA);
            if (aliasFits && (parSide ? g->pParTblName : g->pDepTblName) == tbl && g->pRelName == rel)
                return g;
        }
    return nullptr;
}

// The search of one kind: D, P, Y, M, G, Z.
s_CSS_Rel_Link* Search(char kind, bool parSide, const s_CSS_IntCID* cid, const char* alias, const char* tbl,
                       const char* rel)
{
    s_CSS_Rel_Link* l = nullptr;
    if (cid && (kind == 'D' || kind == 'Y' || kind == 'Z')) {
        l = SearchChain(cid->pDBAlias, parSide ? cid->pParRelDBMS : cid->pDepRelDBMS, parSide, tbl, rel);
        if (l || kind == 'D')
            return l;
    }
    if (cid && (kind == 'P' || kind == 'Y' || kind == 'Z')) {
        l = SearchChain(cid->pDBAlias, parSide ? cid->pParRelKQT : cid->pDepRelKQT, parSide, tbl, rel);
        if (l || kind == 'P')
            return l;
    }
    if (cid && (kind == 'M' || kind == 'Y' || kind == 'Z')) {
        l = SearchChain(cid->pDBAlias, parSide ? cid->pParRelGEN : cid->pDepRelGEN, parSide, tbl, rel);
        if (l || kind == 'Y')
            return l;
    }
    if (kind == 'G' || kind == 'M' || kind == 'Z')
        return SearchGeneric(parSide, alias, tbl, rel);
    return nullptr;
}

// The creator that a link build answered 7071 for (it is cached by then).
int16_t OwnCreator(const char* alias, const char* name, s_CSS_IntCID** out)
{
    s_CSS_IntDBAlias* dba = nullptr;
    int16_t rc = CSSCacheLocDBA(alias, &dba);
    if (rc == 0)
        rc = CSSCacheLocCid(dba, nullptr, name, out);
    if (rc == 0)
        KqtErrClear(&envgfloc()->EnvGetTLS()->Edata);
    return rc;
}

int16_t LocFailed(CssFrame& fr, int16_t rc, int32_t line)
{
    return RelFailed(fr, kLocSite, rc, "Locate RelLink Failed", line);
}

}  // namespace

int16_t CSSCacheLocRel(char Type, uint8_t Mode, const char* pDBAliasName, const char* pCreatorID,
                       const char* pTableName, const char* pRelName, s_CSS_Rel_Link** ppRLink)
{
    CssFrame fr;
    ENV_ThrdDesc* td = fr.Td();
    if (ppRLink)
        *ppRLink = nullptr;
    if (!td || !CssThreadBlock(td) || !ppRLink)
        return fr.Result(KQT_FAILED);
    const char *alias = Str(pDBAliasName), *cidName = Str(pCreatorID), *table = Str(pTableName), *rel = Str(pRelName);
    if (KqtTrcEntryOn(&fr.f))
        KqtTrc(&fr.f, kLocSite, "STDE", __LINE__, "%s.%s.%s.%s Type=%c", alias, cidName, table, rel, Type);
    auto notFound = [&](int32_t line) {
        Answer(td, CSSERR_FK_NOT_FOUND, false, "Name=%s.%s.%s.%s", alias, cidName, table, rel);
        return LocFailed(fr, CSSERR_FK_NOT_FOUND, line);
    };
    s_CSS_IntCID* cid = nullptr;
    if (Type != 'G') {
        int16_t rc = CSSCacheBldCidRLink(pDBAliasName, nullptr, pCreatorID, &cid);
        // A creator without relationships of its own may still have model
        // links, or have a generic relationship applied to it now.
        if (rc == CSSERR_CACHENOTFND && (rc = OwnCreator(pDBAliasName, pCreatorID, &cid)) == CSSERR_CACHENOTFND)
            return notFound(__LINE__);
        if (rc != 0)
            return LocFailed(fr, rc, __LINE__);
    }
    if (!CssGenLinksBuilt())
        if (int16_t rc = CSSCacheBldGenRLink())
            return LocFailed(fr, rc, __LINE__);
    const char* sunk[3] = {};
    const char* texts[3] = {alias, table, rel};
    const char* formats[3] = {"DBAlias=%s", "Table=%s", "RelName=%s"};
    // Where the alias folds names, a spelling never sunk may still name a
    // cached link: it is compared as it stands.
    const bool folds = cid && CssAliasFolds(cid->pDBAlias);
    for (int i = 0; i < 3; ++i) {
        int16_t rc = 0;
        sunk[i] = SunkOrNull(texts[i], &rc);
        if (rc == MEMERR_NOT_SUNK && folds && i > 0) {
            sunk[i] = texts[i];
            continue;
        }
        if (rc == MEMERR_NOT_SUNK) {
            Answer(td, CSSERR_FK_NOT_FOUND, true, formats[i], texts[i]);
            return LocFailed(fr, CSSERR_FK_NOT_FOUND, __LINE__);
        }
        if (rc != 0)
            return LocFailed(fr, rc, __LINE__);
    }
    const bool parSide = Mode == 0;
    s_CSS_Rel_Link* l = nullptr;
    // A DB2 for MVS creator whose copy in the directory is stale or missing
    // is refreshed once per call, and the link looked for again.
    constexpr int kMaxSearches = 8;
    int searches = 0;
    for (bool refreshed = false;;) {
        l = Search(Type, parSide, cid, sunk[0], sunk[1], sunk[2]);
        if (!l)
            return notFound(__LINE__);
        if ((Type == 'M' || Type == 'Z') && l->TypeGEN) {
            s_CSS_Rel_Link* m = nullptr;
            if (MakeModelLink(l, cid, cid, nullptr, nullptr, &m) != 0) {
                Answer(td, CSSERR_CRELNKERR, true, "Name=%s.%s.%s.%s", alias, cidName, table, rel);
                return LocFailed(fr, KQT_FAILED, __LINE__);
            }
            l = m;
        }
        if (CssLinkMarks(l).BldErr || CssLinkCon(l) || l->TypeGEN)
            break;
        const uint32_t letGo = CssLetGoCount();
        int16_t rc = CSSCacheBldCon(l);
        // The build gave the creator chains up to take them for write: the
        // link is looked for again (another thread may have changed or
        // removed it meanwhile). Once held for write they are not given up
        // again, so this repeats only while more aliases are taken.
        if (rc != KQT_FAILED && rc != RDB_DBMS_ERROR && CssLetGoCount() != letGo && ++searches < kMaxSearches) {
            KqtErrClear(&td->Edata);
            continue;
        }
        if (rc == 0 || rc == CSSERR_INVALID_FK || rc == CSSERR_INVALID_PK || rc == CSSERR_INVALID_REL) {
            KqtErrClear(&td->Edata);
            break;
        }
        if (refreshed || !CssMvsRefreshAsked(rc, cid->pDBAlias)) {
            KqtErrShift(&td->Edata, 2);
            return notFound(__LINE__);
        }
        // Unmarked first: a refresh that fails (a transient error) leaves
        // the link to be tried again by the next call.
        CssMarkLink(l, [](s_CSS_Rel_Link* x) { x->BldErr = 0; });
        if (CSSCacheRefCidRLink(cid) != 0) {
            KqtErrShift(&td->Edata, 2);
            return notFound(__LINE__);
        }
        refreshed = true;
        KqtErrClear(&td->Edata);
    }
    if (!l->TypeGEN) {
        // Marked by a failed build: the answer's code and text as for any
        // marked link, with the build's own code and record kept a level
        // below it, so that each time it is asked the cause is named.
        const bool kept = CssAnswerLinkBuild(td, l) != 0;
        const s_CSS_IntCID* d = l->Rptr.Lnk.pDepCID;
        const s_CSS_IntCID* p = l->Rptr.Lnk.pParCID;
        const CssLinkBuildMarks marks = CssLinkMarks(l);
        if (marks.InvFK) {
            Answer(td, CSSERR_INVALID_FK, kept, "DBA=%s Cid=%s Tbl=%s Rel=%s", d->pDBAlias->pName, d->pCIDName,
                   l->pDepTblName, rel);
            return LocFailed(fr, CSSERR_INVALID_FK, __LINE__);
        }
        if (marks.InvPK) {
            Answer(td, CSSERR_INVALID_PK, kept, "DBA=%s Cid=%s Tbl=%s Rel=%s", p->pDBAlias->pName, p->pCIDName,
                   l->pParTblName, rel);
            return LocFailed(fr, CSSERR_INVALID_PK, __LINE__);
        }
        if (l->DrefInv) {
            Answer(td, CSSERR_INVALID_REL, kept, "Name=%s,%s.%s.%s", d->pDBAlias->pName, d->pCIDName,
                   l->pDepTblName, rel);
            return LocFailed(fr, CSSERR_INVALID_REL, __LINE__);
        }
        if (marks.BldErr) {
            if (kept)
                KqtErrShift(&td->Edata, 2);
            return notFound(__LINE__);
        }
        if (kept)
            KqtErrClear(&td->Edata);
    }
    *ppRLink = l;
    return RelSuccess(fr, kLocSite, __LINE__);
}

// ---- relationships between two tables ---------------------------------------------------------

int16_t CSSBldRelEnt(s_CSS_Rel_Constraint* pCon, s_CSS_Rel_ViewXref* pPVxr, s_CSS_Rel_ViewXref* pDVxr,
                     s_CSS_IntTbl* pPVTbl, s_CSS_IntTbl* pDVTbl, void* pUserHandle, s_CSSRelListEnt** ppRent,
                     uint8_t Detail, uint8_t Reverse, KQT_HHEAP hRDBHeap)
{
    CssFrame fr;
    ENV_ThrdDesc* td = fr.Td();
    if (!td || !pCon || !ppRent)
        return fr.Result(KQT_FAILED);
    const s_CSS_Rel_Link* l = pCon->pRelLink;
    const s_CSS_IntTbl* pt = pCon->pParTbl;
    const s_CSS_IntTbl* dt = pCon->pDepTbl;
    if (KqtTrcEntryOn(&fr.f))
        KqtTrc(&fr.f, kEntSite, "STDE", __LINE__, "%s.%s.%s %s.%s.%s.%s", pt->pDBAlias->pName, pt->pCID->pCIDName,
               pt->pTblName, dt->pDBAlias->pName, dt->pCID->pCIDName, dt->pTblName, l->pRelName);
    void* blk = nullptr;
    if (int16_t rc = memgfloc()->MemHeapAllocEntry(hRDBHeap, sizeof(s_CSSRelListEnt), &blk))
        return RelFailed(fr, kEntSite, rc, "Build Rel Entry Failure", __LINE__);
    auto* e = static_cast<s_CSSRelListEnt*>(blk);
    e->pRelName = l->pRelName;
    e->DeleteRule = l->DeleteRule;
    e->Type = l->Type;
    e->DepUserHandle = pUserHandle;
    e->ReverseRel = Reverse;
    const s_CSS_IntTbl* depNamed = pDVTbl ? pDVTbl : dt;
    e->pDepDBAlias = depNamed->pDBAlias->pName;
    e->pDepCID = depNamed->pCID->pCIDName;
    e->pDepTblName = depNamed->pTblName;
    if (pDVTbl) {
        e->pDepBaseDBA = dt->pDBAlias->pName;
        e->pDepBaseCID = dt->pCID->pCIDName;
        e->pDepBaseTblName = dt->pTblName;
    }
    if (pPVTbl) {
        e->pParBaseDBA = pt->pDBAlias->pName;
        e->pParBaseCID = pt->pCID->pCIDName;
        e->pParBaseTblName = pt->pTblName;
    }
    e->CompleteFlag = pDVxr && !pDVxr->Complete ? 0 : 1;
    if (Detail && e->CompleteFlag) {
        s_CSS_IntTbl* parT = pCon->pParTbl;
        s_CSS_IntTbl* depT = pCon->pDepTbl;
        s_CSS_Rel_ViewXref *parX = nullptr, *depX = nullptr;
        if (pPVTbl) {
            (Reverse ? depT : parT) = pPVTbl;
            (Reverse ? depX : parX) = pPVxr;
        }
        if (pDVTbl) {
            (Reverse ? parT : depT) = pDVTbl;
            (Reverse ? parX : depX) = pDVxr;
        }
        if (int16_t rc = CSSCacheCpyConDtl(pCon->pRelLink, parT, depT, parX, depX, &e->Rel, hRDBHeap))
            return RelFailed(fr, kEntSite, rc, "Build Rel Entry Failure", __LINE__);
    }
    *ppRent = e;
    return RelSuccess(fr, kEntSite, __LINE__);
}

namespace {

// The list under construction and what its entries must satisfy.
struct KeyScan {
    s_CSSRelList* List;
    s_CSSRelListEnt* Last = nullptr;
    KQT_HHEAP Heap;
    const char* Rel;             // sunk, or null for every relationship
    uint8_t Complete;
    uint8_t Detail;
    s_CSS_IntTbl* T1;
    s_CSS_IntTbl* T2;
};

bool NameFits(const KeyScan& k, const s_CSS_Rel_Constraint* c) { return !k.Rel || c->pRelLink->pRelName == k.Rel; }

int16_t Add(KeyScan& k, s_CSS_Rel_Constraint* c, s_CSS_Rel_ViewXref* px, s_CSS_Rel_ViewXref* dx, s_CSS_IntTbl* pv,
            s_CSS_IntTbl* dv, bool reverse)
{
    s_CSSRelListEnt* e = nullptr;
    if (int16_t rc = CSSBldRelEnt(c, px, dx, pv, dv, nullptr, &e, k.Detail, reverse, k.Heap))
        return rc;
    (k.Last ? k.Last->pNext : k.List->pFirst) = e;
    k.Last = e;
    ++k.List->NumRels;
    return 0;
}

// Table and table: the first table's parent chain, then its dependent chain.
int16_t ScanTables(KeyScan& k, bool generic)
{
    s_CSS_Rel_Constraint* par = generic ? k.T1->CChain.pGPar : k.T1->CChain.pPar;
    s_CSS_Rel_Constraint* dep = generic ? k.T1->CChain.pGDep : k.T1->CChain.pDep;
    for (s_CSS_Rel_Constraint* c = par; c; c = c->pParNext)
        if (c->pDepTbl == k.T2 && NameFits(k, c))
            if (int16_t rc = Add(k, c, nullptr, nullptr, nullptr, nullptr, false))
                return rc;
    if (k.T1 == k.T2)
        return 0;
    for (s_CSS_Rel_Constraint* c = dep; c; c = c->pDepNext)
        if (c->pParTbl == k.T2 && NameFits(k, c))
            if (int16_t rc = Add(k, c, nullptr, nullptr, nullptr, nullptr, true))
                return rc;
    return 0;
}

bool IsViewOf(const s_CSS_IntTbl* table, const s_CSS_IntTbl* view)
{
    const s_CSS_IntViewTbl* v = table->pTableViews;
    for (int i = 0; v && i < v->NumViews; ++i)
        if (v->View[i] == view)
            return true;
    return false;
}

// A view that joins the other table with more tables relates nothing to it.
bool JoinsOther(const s_CSS_IntTbl* table, const s_CSS_IntTbl* view)
{
    return IsViewOf(table, view) && view->pViewBaseTbl && view->pViewBaseTbl->NumTbls > 1;
}

bool XrefCounts(const KeyScan& k, const s_CSS_Rel_ViewXref* x)
{
    return !x->ViewRef && (x->Complete || !k.Complete) && NameFits(k, x->pConstraint);
}

s_CSS_Rel_ViewXref* Xrefs(s_CSS_IntTbl* v, int chain)
{
    s_CSS_Rel_Constraint*& h = chain == 0 ? v->CChain.pPar
                               : chain == 1 ? v->CChain.pDep
                               : chain == 2 ? v->CChain.pGPar
                                            : v->CChain.pGDep;
    return CssXrefHead(h);
}

// The first table and the second, a view.
int16_t ScanTableView(KeyScan& k, bool generic)
{
    if (JoinsOther(k.T1, k.T2))
        return 0;
    for (int chain : {generic ? 2 : 0, generic ? 3 : 1})
        for (s_CSS_Rel_ViewXref* x = Xrefs(k.T2, chain); x; x = x->pVueNext) {
            s_CSS_Rel_Constraint* c = x->pConstraint;
            if (!XrefCounts(k, x) || (c->pParTbl != k.T1 && c->pDepTbl != k.T1))
                continue;
            if (int16_t rc = Add(k, c, nullptr, x, nullptr, k.T2, c->pDepTbl == k.T1))
                return rc;
        }
    return 0;
}

// The first, a view, and the second table.
int16_t ScanViewTable(KeyScan& k, bool generic)
{
    if (JoinsOther(k.T2, k.T1))
        return 0;
    for (int chain : {generic ? 2 : 0, generic ? 3 : 1})
        for (s_CSS_Rel_ViewXref* x = Xrefs(k.T1, chain); x; x = x->pVueNext) {
            s_CSS_Rel_Constraint* c = x->pConstraint;
            const bool depChain = chain % 2 == 1;
            if (!XrefCounts(k, x) || (depChain && x->SelfRef) || (c->pParTbl != k.T2 && c->pDepTbl != k.T2))
                continue;
            if (int16_t rc = Add(k, c, x, nullptr, k.T1, nullptr, c->pParTbl == k.T2))
                return rc;
        }
    return 0;
}

// Two views: each cross-reference of the first paired with the second's of
// the same constraint (searched from the head each time, so that pairs
// listed in another order are found too).
int16_t ScanViews(KeyScan& k, bool generic)
{
    const int pairs[2][2] = {{generic ? 2 : 0, generic ? 3 : 1}, {generic ? 3 : 1, generic ? 2 : 0}};
    for (int p = 0; p < 2; ++p) {
        if (p == 1 && k.T1 == k.T2)
            break;
        for (s_CSS_Rel_ViewXref* x = Xrefs(k.T1, pairs[p][0]); x; x = x->pVueNext) {
            if (!XrefCounts(k, x))
                continue;
            for (s_CSS_Rel_ViewXref* y = Xrefs(k.T2, pairs[p][1]); y; y = y->pVueNext)
                if (y->pConstraint == x->pConstraint) {
                    if (int16_t rc = Add(k, x->pConstraint, x, y, k.T1, k.T2, y->ParChain))
                        return rc;
                    break;
                }
        }
    }
    return 0;
}

int16_t Scan(KeyScan& k, bool generic)
{
    const bool v1 = k.T1->Type != 'T';
    const bool v2 = k.T2->Type != 'T';
    if (!v1 && !v2)
        return ScanTables(k, generic);
    if (!v1)
        return ScanTableView(k, generic);
    if (!v2)
        return ScanViewTable(k, generic);
    return ScanViews(k, generic);
}

int16_t KeysFailed(CssFrame& fr, int16_t rc, int32_t line)
{
    return RelFailed(fr, kKeySite, rc, "Build Rel Keys Failure", line);
}

}  // namespace

int16_t CSSBldRelKeys(const char* p1stDBAlias, const char* p1stCIDName, const char* p1stTblName,
                      const char* p2ndDBAlias, const char* p2ndCIDName, const char* p2ndTblName, const char* pRelName,
                      uint8_t Complete, uint8_t Detail, s_CSSRelList** ppRelList, KQT_HRTN* phRDBMem)
{
    CssFrame fr;
    ENV_ThrdDesc* td = fr.Td();
    if (ppRelList)
        *ppRelList = nullptr;
    if (phRDBMem)
        *phRDBMem = 0;
    if (!td || !CssThreadBlock(td) || !ppRelList || !phRDBMem)
        return fr.Result(KQT_FAILED);
    if (KqtTrcEntryOn(&fr.f))
        KqtTrc(&fr.f, kKeySite, "STDE", __LINE__, "%s.%s.%s %s.%s.%s.%s", Str(p1stDBAlias), Str(p1stCIDName),
               Str(p1stTblName), Str(p2ndDBAlias), Str(p2ndCIDName), Str(p2ndTblName), Str(pRelName));
    // Both aliases' creator chains first: the builds below reach into both.
    s_CSS_IntDBAlias* a1 = AliasNamed(p1stDBAlias);
    s_CSS_IntDBAlias* a2 = AliasNamed(p2ndDBAlias);
    if (a1 && a2)
        if (int16_t rc = CssHoldCreatorChains({a1, a2}))
            return KeysFailed(fr, rc, __LINE__);
    s_CSS_IntTbl* t1 = nullptr;
    if (int16_t rc = CSSCacheBldConSet(p1stDBAlias, p1stCIDName, Str(p1stTblName), &t1))
        return KeysFailed(fr, rc, __LINE__);
    s_CSS_IntObj* obj = nullptr;
    int16_t rc = CSSLocateTbl(p2ndDBAlias, nullptr, p2ndCIDName, p2ndTblName, &obj);
    if (rc == 0 && !obj->pTbl)
        rc = CSSERR_TBL_NOT_FOUND;
    if (rc != 0)
        return KeysFailed(fr, rc, __LINE__);
    s_CSS_IntTbl* t2 = obj->pTbl;
    if (CssTblRemote(t2)) {
        Answer(td, CSSERR_REMOTE_TABLE, false, "DBA=%s CID=%s Tbl=%s", Str(p2ndDBAlias), Str(p2ndCIDName),
               Str(p2ndTblName));
        return KeysFailed(fr, CSSERR_REMOTE_TABLE, __LINE__);
    }
    if (t2->Type == 'V' && !CssTblRelsBld(t2))
        if ((rc = CSSCacheBldConXref(t2)))
            return KeysFailed(fr, rc, __LINE__);
    const char* rel = nullptr;
    if (pRelName) {
        rel = SunkOrNull(pRelName, &rc);
        if (rc == MEMERR_NOT_SUNK) {
            Answer(td, CSSERR_FK_NOT_FOUND, false, "Name=%s.%s.%s", Str(p1stDBAlias), Str(p1stCIDName),
                   Str(p1stTblName));
            return KeysFailed(fr, CSSERR_FK_NOT_FOUND, __LINE__);
        }
        if (rc != 0)
            return KeysFailed(fr, rc, __LINE__);
    }
    KQT_HHEAP heap = 0;
    KQT_HRTN mem = 0;
    if ((rc = rdbgfloc()->RDBOpenRtnHeap(1, &heap, &mem)))
        return KeysFailed(fr, rc, __LINE__);
    void* blk = nullptr;
    if ((rc = memgfloc()->MemHeapAllocEntry(heap, sizeof(s_CSSRelList), &blk))) {
        const ERR_ExtErr saved = td->Edata;
        rdbgfloc()->RDBFreeMem(mem);
        td->Edata.ExtCode = saved.ExtCode;
        std::memcpy(td->Edata.Token1, saved.Token1, sizeof saved.Token1);
        return KeysFailed(fr, rc, __LINE__);
    }
    auto* list = static_cast<s_CSSRelList*>(blk);
    list->pParDBAlias = t1->pDBAlias->pName;
    list->pParCID = t1->pCID->pCIDName;
    list->pParTblName = t1->pTblName;
    list->pDepDBAlias = t2->pDBAlias->pName;
    list->pDepCID = t2->pCID->pCIDName;
    list->pDepTblName = t2->pTblName;
    KeyScan k{list, nullptr, heap, rel, Complete, Detail, t1, t2};
    rc = Scan(k, false);
    if (rc == 0 && list->NumRels == 0)
        rc = Scan(k, true);
    if (rc != 0) {
        rdbgfloc()->RDBFreeMem(mem);
        return KeysFailed(fr, rc, __LINE__);
    }
    if (list->NumRels > 0) {
        *ppRelList = list;
        *phRDBMem = mem;
        return RelSuccess(fr, kKeySite, __LINE__);
    }
    rdbgfloc()->RDBFreeMem(mem);
    if (pRelName) {
        s_CSS_Rel_Link* l = nullptr;
        rc = CSSCacheLocRel('Y', 1, t2->pDBAlias->pName, t2->pCID->pCIDName, t2->pTblName, pRelName, &l);
        if (rc != 0)
            return KeysFailed(fr, rc, __LINE__);
    }
    Answer(td, CSSERR_FK_NOT_FOUND, false, "Name=%s.%s.%s", Str(p1stDBAlias), Str(p1stCIDName), Str(p1stTblName));
    return KeysFailed(fr, CSSERR_FK_NOT_FOUND, __LINE__);
}

// ---- relationship definition notices ------------------------------------------------------
//
// A relationship definition of the directory was added, changed or deleted:
// the cached links of kind 'P' (with their constraints) or the generic links
// of kind 'G' (with the model links made from them) follow it. Only what is
// cached changes; what is not is read from the directory when first needed.

namespace {

const KqtSite kNotSite{KQT_COMP_CSS, "cssccrel", "CSSRelDefNotify"};

enum NoticeName { N_DA, N_DC, N_DT, N_PA, N_PC, N_PT, N_RN, N_COUNT };
const char* const kNoticeParm[N_COUNT] = {"DepDBAliasName", "DepCreatorID", "DepTableName", "ParDBAliasName",
                                          "ParCreatorID",   "ParTableName", "RelName"};

struct Notice {
    CssFrame& Fr;
    ENV_ThrdDesc* Td;
    CSS_ThrdBlk* Tb;
    CSS_DescBlk* A;
    char Action;
    char Kind;
    const char* In[N_COUNT];
    const char* S[N_COUNT] = {};   // sunk
    s_CSS_IntDBAlias* PDba = nullptr;
    s_CSS_IntDBAlias* DDba = nullptr;
    s_CSS_IntCID* PCid = nullptr;
    s_CSS_IntCID* DCid = nullptr;
};

int16_t NoticeFail(Notice& n, int16_t rc, int32_t line)
{
    n.Td->Edata.ErrCompId = KQT_COMP_CSS;
    n.Td->Edata.RetCode = rc;
    KqtTrc(&n.Fr.f, kNotSite, "EXCP", line, "Error Exit");
    if (!n.Tb->SrvRequest)
        CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
    return n.Fr.Result(rc);
}

int16_t NoticeDone(Notice& n, int32_t line)
{
    if (!n.Tb->SrvRequest)
        CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
    return n.Fr.Success(kNotSite, line);
}

// The names the notice uses, sunk: a missing one is 7011, one the sink
// refuses 7058, each naming the parameter.
int16_t SinkNames(Notice& n, std::initializer_list<int> which)
{
    for (int i : which) {
        if (!n.In[i]) {
            KqtErrPush(&n.Td->Edata, 1, CSSERR_INVALID_PARM, kNoticeParm[i]);
            return CSSERR_INVALID_PARM;
        }
        if (memgfloc()->MemSinkString(n.In[i], &n.S[i]) != 0 || !n.S[i]) {
            KqtErrPush(&n.Td->Edata, 1, CSSERR_STRSINKFAIL, kNoticeParm[i]);
            return CSSERR_STRSINKFAIL;
        }
    }
    return 0;
}

// A cached creator, or null when it is not cached (the error area cleared).
int16_t NoticeCreator(Notice& n, s_CSS_IntDBAlias* dba, const char* name, s_CSS_IntCID** out)
{
    *out = nullptr;
    int16_t rc = CSSCacheLocCid(dba, nullptr, name, out);
    if (rc == CSSERR_CACHENOTFND) {
        *out = nullptr;
        KqtErrClear(&n.Td->Edata);
        return 0;
    }
    return rc;
}

// A creator that must hold a link whose other creator has built its links.
int16_t AddNoticeCreator(Notice& n, s_CSS_IntDBAlias* dba, const char* name, s_CSS_IntCID** out)
{
    s_CSS_CidRec c{};
    c.pDBA = dba;
    if (std::strlen(name) >= sizeof c.CName) {
        KqtErrPush(&n.Td->Edata, 1, CSSERR_INVALID_PARM, "CIDName");
        return CSSERR_INVALID_PARM;
    }
    std::strcpy(c.CName, name);
    return CSSCacheAddCid(&c, out);
}

s_CSS_Rel_Link* FindDepLink(const s_CSS_IntCID* dep, const char* tbl, const char* rel)
{
    for (s_CSS_Rel_Link* l = dep ? dep->pDepRelKQT : nullptr; l; l = l->pDepNext)
        if (CssSameName(dep->pDBAlias, l->pDepTblName, tbl) && CssSameName(dep->pDBAlias, l->pRelName, rel))
            return l;
    return nullptr;
}

bool Unlink(s_CSS_Rel_Link** head, const s_CSS_Rel_Link* l, bool parChain)
{
    for (s_CSS_Rel_Link** p = head; *p; p = parChain ? &(*p)->pParNext : &(*p)->pDepNext)
        if (*p == l) {
            *p = parChain ? l->pParNext : l->pDepNext;
            return true;
        }
    return false;
}

int16_t NewLink(Notice& n, s_CSS_Rel_Link** out)
{
    void* blk = nullptr;
    int16_t rc = memgfloc()->MemEHeapAllocEntry(n.A->hRECCache, sizeof(s_CSS_Rel_Link), &blk);
    if (rc != 0 || !blk) {
        KqtErrPush(&n.Td->Edata, 1, CSSERR_CRELNKERR, "GenRelLink");
        return rc ? rc : int16_t{KQT_FAILED};
    }
    *out = static_cast<s_CSS_Rel_Link*>(blk);
    **out = s_CSS_Rel_Link{};
    return 0;
}

// The cached table of a link's side, or null (the error area left as it was).
s_CSS_IntTbl* SideTbl(ENV_ThrdDesc* td, const s_CSS_IntCID* cid, const char* tbl)
{
    const ERR_ExtErr saved = td->Edata;
    s_CSS_IntObj* obj = nullptr;
    s_CSS_IntTbl* t = nullptr;
    if (CSSLocateTbl(cid->pDBAlias->pName, nullptr, cid->pCIDName, tbl, &obj) == 0 && obj)
        t = obj->pTbl;
    td->Edata = saved;
    return t;
}

void ClearRelsBld(s_CSS_IntTbl* t, bool generic)
{
    if (!t)
        return;
    std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
    if (generic)
        t->RelsGBld = 0;
    else
        t->RelsBld = 0;
}

// A view is marked built again only when its base tables were built whole:
// one whose build failed (a lock, the connection) is built when next asked.
void XrefViews(const s_CSS_IntTbl* t)
{
    const s_CSS_IntViewTbl* v = t->pTableViews;
    for (int i = 0; v && i < v->NumViews; ++i) {
        ClearRelsBld(v->View[i], false);
        CSSCacheBldConXref(v->View[i]);
    }
}

// The creator chains of both sides for write, then the cached creators.
int16_t PSides(Notice& n)
{
    const bool par = n.Action != 'D';
    int16_t rc = 0;
    if (par && (rc = CSSCacheLocDBA(n.S[N_PA], &n.PDba)))
        return rc;
    if ((rc = CSSCacheLocDBA(n.S[N_DA], &n.DDba)) || (rc = CssHoldCreatorChains({n.PDba, n.DDba})))
        return rc;
    if (par && (rc = NoticeCreator(n, n.PDba, n.S[N_PC], &n.PCid)))
        return rc;
    return NoticeCreator(n, n.DDba, n.S[N_DC], &n.DCid);
}

int16_t AddP(Notice& n)
{
    const bool built = (n.PCid && n.PCid->RelLinkBld) || (n.DCid && n.DCid->RelLinkBld);
    if (!built)
        return 0;   // the link builds read the definition
    // Held already: sent twice, or read by a build after it was stored.
    if (FindDepLink(n.DCid, n.S[N_DT], n.S[N_RN]))
        return 0;
    int16_t rc = 0;
    if ((!n.PCid && (rc = AddNoticeCreator(n, n.PDba, n.In[N_PC], &n.PCid))) ||
        (!n.DCid && (rc = AddNoticeCreator(n, n.DDba, n.In[N_DC], &n.DCid))))
        return rc;
    s_CSS_Rel_Link* l = nullptr;
    if ((rc = NewLink(n, &l)))
        return rc;
    l->TypeKQT = 1;
    l->Type = 'P';
    l->pRelName = n.S[N_RN];
    l->pParTblName = n.S[N_PT];
    l->pDepTblName = n.S[N_DT];
    l->Rptr.Lnk.pParCID = n.PCid;
    l->Rptr.Lnk.pDepCID = n.DCid;
    l->pParNext = n.PCid->pParRelKQT;
    n.PCid->pParRelKQT = l;
    l->pDepNext = n.DCid->pDepRelKQT;
    n.DCid->pDepRelKQT = l;
    s_CSS_IntTbl* pt = SideTbl(n.Td, n.PCid, l->pParTblName);
    s_CSS_IntTbl* dt = SideTbl(n.Td, n.DCid, l->pDepTblName);
    if (!pt || !dt)
        return 0;   // the constraint build resolves them
    l->Rptr.Lnk.pParTbl = pt;
    l->Rptr.Lnk.pDepTbl = dt;
    const ERR_ExtErr saved = n.Td->Edata;
    // Left unbuilt and unmarked (a failure of the call: a lock, the
    // connection; or a damaged row), the link is built by the tables' next
    // walk, never passed over as built.
    if ((CssTblRelsBld(pt) || CssTblRelsBld(dt)) && CSSCacheBldCon(l) != 0 && !CssLinkCon(l) &&
        !CssLinkMarks(l).BldErr) {
        ClearRelsBld(pt, false);
        ClearRelsBld(dt, false);
    }
    XrefViews(pt);
    XrefViews(dt);
    n.Td->Edata = saved;
    return 0;
}

// The link the notice names, with the chains of its present parent's alias
// held for write too.
int16_t NamedPLink(Notice& n, s_CSS_Rel_Link** out)
{
    *out = FindDepLink(n.DCid, n.S[N_DT], n.S[N_RN]);
    if (!*out)
        return 0;
    s_CSS_IntDBAlias* old = (*out)->Rptr.Lnk.pParCID->pDBAlias;
    if (old == n.DDba || old == n.PDba)
        return 0;
    if (int16_t rc = CssHoldCreatorChains({n.PDba, n.DDba, old}))
        return rc;
    *out = FindDepLink(n.DCid, n.S[N_DT], n.S[N_RN]);   // looked at again: the chains were let go
    return 0;
}

int16_t ChangeP(Notice& n)
{
    s_CSS_Rel_Link* l = nullptr;
    if (int16_t rc = NamedPLink(n, &l); rc || !l)
        return rc;
    if (s_CSS_Rel_Constraint* c = CssLinkCon(l))
        CSSCacheDelCon(c);
    s_CSS_IntCID* old = l->Rptr.Lnk.pParCID;
    bool there = false;
    for (const s_CSS_Rel_Link* p = old->pParRelKQT; p && !there; p = p->pParNext)
        there = p == l;
    if (!there || (old == n.PCid && l->pParTblName == n.S[N_PT]))
        return 0;
    if (!n.PCid)
        if (int16_t rc = AddNoticeCreator(n, n.PDba, n.In[N_PC], &n.PCid))
            return rc;
    Unlink(&old->pParRelKQT, l, true);
    CssMoveChangeGen(n.A);   // the link's parent is replaced in place
    l->pParTblName = n.S[N_PT];
    l->Rptr.Lnk.pParCID = n.PCid;
    l->Rptr.Lnk.pParTbl = SideTbl(n.Td, n.PCid, l->pParTblName);
    l->pParNext = n.PCid->pParRelKQT;
    n.PCid->pParRelKQT = l;
    ClearRelsBld(l->Rptr.Lnk.pParTbl, false);
    ClearRelsBld(l->Rptr.Lnk.pDepTbl, false);
    return 0;
}

int16_t DeleteP(Notice& n)
{
    s_CSS_Rel_Link* l = nullptr;
    if (int16_t rc = NamedPLink(n, &l); rc || !l)
        return rc;
    Unlink(&l->Rptr.Lnk.pParCID->pParRelKQT, l, true);
    Unlink(&n.DCid->pDepRelKQT, l, false);
    if (s_CSS_Rel_Constraint* c = CssLinkCon(l))
        CSSCacheDelCon(c);
    // Marked, not freed: a build that gave its locks up may hold it.
    CssMarkDropped(l);
    return 0;
}

int16_t KindP(Notice& n)
{
    if (int16_t rc = PSides(n))
        return rc;
    if (!n.DCid && (n.Action != 'A' || !n.PCid))
        return 0;   // no cached link can concern it
    if (n.Action == 'A')
        return AddP(n);
    if (n.Action == 'U')
        return ChangeP(n);
    return DeleteP(n);
}

// ---- kind 'G' ----

s_CSS_Rel_Link** FindGeneric(Notice& n)
{
    for (s_CSS_Rel_Link** p = &n.A->dGCid.pParRelGEN; *p; p = &(*p)->pParNext) {
        const s_CSS_Rel_Link* g = *p;
        if (g->Rptr.Gen.pDepDBAName == n.S[N_DA] && g->pDepTblName == n.S[N_DT] && g->pRelName == n.S[N_RN])
            return p;
    }
    return nullptr;
}

// A model link off its creators' chains, its constraint removed, marked
// dropped: a data definition request that gave its locks up after its
// merge may still hold it (it looks again when it takes them back).
void DropModel(s_CSS_Rel_Link* m)
{
    Unlink(&m->Rptr.Lnk.pParCID->pParRelGEN, m, true);
    Unlink(&m->Rptr.Lnk.pDepCID->pDepRelGEN, m, false);
    if (s_CSS_Rel_Constraint* c = CssLinkCon(m))
        CSSCacheDelCon(c);
    CssMarkDropped(m);
}

int16_t AddG(Notice& n)
{
    if (FindGeneric(n))
        return 0;   // held already
    s_CSS_Rel_Link* l = nullptr;
    if (int16_t rc = NewLink(n, &l))
        return rc;
    l->TypeGEN = 1;
    l->Type = 'G';
    l->Rptr.Gen.pParDBAName = n.S[N_PA];
    l->Rptr.Gen.pDepDBAName = n.S[N_DA];
    l->GenPDBA = n.S[N_PA] == n.A->dGCid.pCIDName;
    l->GenDDBA = n.S[N_DA] == n.A->dGCid.pCIDName;
    l->pRelName = n.S[N_RN];
    l->pParTblName = n.S[N_PT];
    l->pDepTblName = n.S[N_DT];
    l->pParNext = n.A->dGCid.pParRelGEN;
    n.A->dGCid.pParRelGEN = l;
    return 0;
}

int16_t ChangeG(Notice& n)
{
    s_CSS_Rel_Link** at = FindGeneric(n);
    if (!at)
        return 0;
    s_CSS_Rel_Link* g = *at;
    const bool moved = g->Rptr.Gen.pParDBAName != n.S[N_PA] || g->pParTblName != n.S[N_PT];
    for (s_CSS_Rel_Link *m = g->Rptr.Gen.pParNext, *next = nullptr; m; m = next) {
        next = m->Ivals.MDL.pParMdlNext;
        if (moved) {
            DropModel(m);
            continue;
        }
        if (s_CSS_Rel_Constraint* c = CssLinkCon(m)) {
            CSSCacheDelCon(c);
        } else {
            ClearRelsBld(m->Rptr.Lnk.pParTbl, true);
            ClearRelsBld(m->Rptr.Lnk.pDepTbl, true);
        }
    }
    if (moved) {
        g->Rptr.Gen.pParNext = g->Rptr.Gen.pDepNext = nullptr;
        g->Rptr.Gen.pParDBAName = n.S[N_PA];
        g->pParTblName = n.S[N_PT];
        g->GenPDBA = n.S[N_PA] == n.A->dGCid.pCIDName;
    }
    return 0;
}

int16_t DeleteG(Notice& n)
{
    s_CSS_Rel_Link** at = FindGeneric(n);
    if (!at)
        return 0;
    s_CSS_Rel_Link* g = *at;
    *at = g->pParNext;
    for (s_CSS_Rel_Link *m = g->Rptr.Gen.pParNext, *next = nullptr; m; m = next) {
        next = m->Ivals.MDL.pParMdlNext;
        DropModel(m);
    }
    CssMarkDropped(g);
    return 0;
}

int16_t KindG(Notice& n)
{
    // The generic chain and every creator's model chains change, and model
    // links are freed: no reader may be inside the cache meanwhile.
    if (!n.Tb->SrvRequest)
        if (int16_t rc = CSSBindChain(n.A->hCacheFilter, CSS_LOCK_CACHE, CSS_MODE_WRITE))
            return rc;
    if (!CssGenLinksBuilt())
        return 0;   // their first build reads the directory
    if (n.Action == 'A')
        return AddG(n);
    if (n.Action == 'U')
        return ChangeG(n);
    return DeleteG(n);
}

}  // namespace

int16_t CSSRelDefNotify(char Action, char Type, const char* pDepDBAliasName, const char* pDepCreatorID,
                        const char* pDepTableName, const char* pParDBAliasName, const char* pParCreatorID,
                        const char* pParTableName, const char* pRelName)
{
    CssFrame fr;
    ENV_ThrdDesc* td = fr.Td();
    CSS_ThrdBlk* tb = td ? CssThreadBlock(td) : nullptr;
    if (!td || !tb || !CssAnchor()) {
        if (td)
            KqtErrPush(&td->Edata, 1, CSSERR_TBLKFAIL, "CssThreadBlock");
        return fr.Result(KQT_FAILED);
    }
    CssErrReset(td);
    Notice n{fr, td, tb, CssAnchor(), Action, Type,
             {pDepDBAliasName, pDepCreatorID, pDepTableName, pParDBAliasName, pParCreatorID, pParTableName, pRelName}};
    if (KqtTrcEntryOn(&fr.f))
        KqtTrc(&fr.f, kNotSite, "STDE", __LINE__, "Act=%c Type=%c %s.%s.%s %s.%s.%s.%s", Action ? Action : ' ',
               Type ? Type : ' ', Str(pParDBAliasName), Str(pParCreatorID), Str(pParTableName), Str(pDepDBAliasName),
               Str(pDepCreatorID), Str(pDepTableName), Str(pRelName));
    if (Action != 'A' && Action != 'U' && Action != 'D') {
        KqtErrPush(&td->Edata, 0, CSSERR_INVALID_PARM, "RelDefAction");
        return NoticeFail(n, CSSERR_INVALID_PARM, __LINE__);
    }
    if (Type != 'P' && Type != 'G')
        return NoticeDone(n, __LINE__);
    // A deletion names no parent.
    int16_t rc = Action == 'D' ? SinkNames(n, {N_DA, N_DC, N_DT, N_RN})
                                               : SinkNames(n, {N_PA, N_PC, N_PT, N_DA, N_DC, N_DT, N_RN});
    if (rc == 0)
        rc = Type == 'P' ? KindP(n) : KindG(n);
    if (rc != 0)
        return NoticeFail(n, rc, __LINE__);
    return NoticeDone(n, __LINE__);
}

// ---- a view's base tables, FK lists --------------------------------------------------------

namespace {

const KqtSite kBaseSite{KQT_COMP_CSS, "cssccrel", "CSSBldBaseTbl"};
const KqtSite kFkSite{KQT_COMP_CSS, "cssccrel", "CSSAddFkList"};

int16_t ListFail(CssFrame& fr, const KqtSite& s, int16_t rc, int32_t line)
{
    if (ENV_ThrdDesc* td = fr.Td()) {
        td->Edata.ErrCompId = KQT_COMP_CSS;
        td->Edata.RetCode = rc;
    }
    KqtTrc(&fr.f, s, "EXCP", line, "Error Exit");
    return fr.Result(rc);
}

void Put(char* field, size_t size, const char* text) { std::snprintf(field, size, "%s", Str(text)); }

// The directory definition of a directory or model link: the one whose
// names are the element's (the lookup takes them as LIKE patterns).
const s_DSSRelList* ExactDef(const s_DSSRelList* chain, const s_CSSFKList& e)
{
    for (const s_DSSRelList* d = chain; d; d = d->pNext)
        if (std::strcmp(d->DepDBAliasName, e.DepDBAlias) == 0 && std::strcmp(d->DepCreatorID, e.DepCID) == 0 &&
            std::strcmp(d->DepTableName, e.DepTblName) == 0 && std::strcmp(d->RelName, e.RelName) == 0 &&
            d->Type == e.Type)
            return d;
    return nullptr;
}

}  // namespace

int16_t CSSBldBaseTbl(s_CSS_Rel_TblHdr* pThdr, s_CSS_IntTbl* pTbl)
{
    CssFrame fr;
    ENV_ThrdDesc* td = fr.Td();
    if (!td || !pThdr || !pTbl)
        return fr.Result(KQT_FAILED);
    if (KqtTrcEntryOn(&fr.f))
        KqtTrc(&fr.f, kBaseSite, "STDE", __LINE__, "%s.%s.%s Type=%c", pTbl->pDBAlias->pName, pTbl->pCID->pCIDName,
               pTbl->pTblName, pTbl->Type);
    if (pTbl->Type == 'T') {
        if (int16_t rc = CSSAddTblList(pThdr, pTbl->pDBAlias->pName, pTbl->pCID->pCIDName, pTbl->pTblName))
            return ListFail(fr, kBaseSite, rc, __LINE__);
        return fr.Success(kBaseSite, __LINE__);
    }
    if (pTbl->Type != 'V')
        return fr.Success(kBaseSite, __LINE__);
    bool mapped = false;
    char status = 0;
    {
        std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
        mapped = pTbl->ViewMapDone;
        status = pTbl->Status;
    }
    if (status != 'V') {
        KqtErrPush(&td->Edata, 0, CSSERR_INVALID_VIEW, "BadViewState");
        return ListFail(fr, kBaseSite, CSSERR_INVALID_VIEW, __LINE__);
    }
    if (!mapped)
        if (int16_t rc = CSSCacheAscTbl(pTbl))
            return ListFail(fr, kBaseSite, rc, __LINE__);
    const s_CSS_IntBaseTbl* b = pTbl->pViewBaseTbl;
    for (int i = 0; b && i < b->NumTbls; ++i) {
        const s_CSS_IntTbl* t = b->Tbl[i];
        if (int16_t rc = CSSAddTblList(pThdr, t->pDBAlias->pName, t->pCID->pCIDName, t->pTblName))
            return ListFail(fr, kBaseSite, rc, __LINE__);
    }
    return fr.Success(kBaseSite, __LINE__);
}

int16_t CSSAddFKList(s_CSS_Rel_TblHdr* pThdr, s_CSS_Rel_Link* pRLnk)
{
    CssFrame fr;
    ENV_ThrdDesc* td = fr.Td();
    if (!td || !pThdr || !pRLnk || pRLnk->TypeGEN)
        return fr.Result(KQT_FAILED);
    const s_CSS_Rel_Link* l = pRLnk;
    const s_CSS_IntCID* pc = l->Rptr.Lnk.pParCID;
    const s_CSS_IntCID* dc = l->Rptr.Lnk.pDepCID;
    if (KqtTrcEntryOn(&fr.f))
        KqtTrc(&fr.f, kFkSite, "STDE", __LINE__, "%s.%s.%s %s.%s.%s.%s", pc->pDBAlias->pName, pc->pCIDName,
               l->pParTblName, dc->pDBAlias->pName, dc->pCIDName, l->pDepTblName, l->pRelName);
    if (!pThdr->hRDBMem) {
        if (int16_t rc = rdbgfloc()->RDBOpenRtnHeap(1, &pThdr->hRDBHeap, &pThdr->hRDBMem))
            return ListFail(fr, kFkSite, rc, __LINE__);
        pThdr->pPrevFk = nullptr;   // the next element goes to p1stFk
    }
    if (l->TypeMDL) {
        // A relationship the DBMS or the directory defines between the same
        // two tables in the same direction hides the generic one.
        for (const s_CSSINT_FK_List* e = pThdr->p1stFk; e; e = CssFkElement(e->FKl.pNext)) {
            const s_CSS_Rel_Link* o = e->pRLnk;
            if (!o->TypeMDL && o->Rptr.Lnk.pParCID == pc && o->Rptr.Lnk.pDepCID == dc &&
                o->Rptr.Lnk.pParTbl == l->Rptr.Lnk.pParTbl && o->Rptr.Lnk.pDepTbl == l->Rptr.Lnk.pDepTbl)
                return fr.Success(kFkSite, __LINE__);
        }
    }
    s_CSSINT_FK_List rec{};
    s_CSSFKList& f = rec.FKl;
    rec.pRLnk = pRLnk;
    Put(f.DepDBAlias, sizeof f.DepDBAlias, l->GenDDBA ? "*" : dc->pDBAlias->pName);
    Put(f.DepCID, sizeof f.DepCID, l->TypeMDL ? "*" : dc->pCIDName);
    Put(f.DepTblName, sizeof f.DepTblName, l->pDepTblName);
    Put(f.RelName, sizeof f.RelName, l->pRelName);
    Put(f.ParDBAlias, sizeof f.ParDBAlias, l->GenPDBA ? "*" : pc->pDBAlias->pName);
    Put(f.ParCID, sizeof f.ParCID, l->TypeMDL ? "*" : pc->pCIDName);
    Put(f.ParTblName, sizeof f.ParTblName, l->pParTblName);
    f.Type = l->Type;
    if (l->TypeDBM) {
        f.Enabled = l->Enabled ? 'Y' : 'N';
        if (dc->pDBAlias->DBMSType == DBMS_INFORMIX && l->ObjState && l->ObjState != 'E' && l->ObjState != 'D')
            f.Enabled = static_cast<char>(l->ObjState);
    } else {
        s_DSSRelList* chain = nullptr;
        KQT_HRTN mem = 0;
        int16_t rc = dssgfloc()->IdxKQTRel(f.DepDBAlias, f.DepCID, f.DepTblName, f.RelName, &chain, &mem);
        const s_DSSRelList* d = rc == 0 ? ExactDef(chain, f) : nullptr;
        if (rc == 0 && !d)
            rc = DSS_NOT_FOUND;
        // Stored under another spelling where the alias folds names.
        CssDirNames spelt;
        if (rc == DSS_NOT_FOUND && l->TypeKQT && CssDirSpelling(dc->pDBAlias, f.DepCID, f.DepTblName, f.RelName, &spelt)) {
            if (mem)
                rdbgfloc()->RDBFreeMem(mem);
            mem = 0;
            s_CSSFKList g = f;
            Put(g.DepCID, sizeof g.DepCID, spelt.Cid.c_str());
            Put(g.DepTblName, sizeof g.DepTblName, spelt.Tbl.c_str());
            Put(g.RelName, sizeof g.RelName, spelt.Rel.c_str());
            rc = dssgfloc()->IdxKQTRel(g.DepDBAlias, g.DepCID, g.DepTblName, g.RelName, &chain, &mem);
            d = rc == 0 ? ExactDef(chain, g) : nullptr;
            if (rc == 0 && !d)
                rc = DSS_NOT_FOUND;
        }
        if (rc == DSS_NOT_FOUND) {
            if (mem)
                rdbgfloc()->RDBFreeMem(mem);
            KqtTrc(&fr.f, kFkSite, "EXCP", __LINE__, "RelDef Not Found DBAlias=%s Cid=%s Tbl=%s Rel=%s", f.DepDBAlias,
                   f.DepCID, f.DepTblName, f.RelName);
            std::snprintf(td->WorkBuff, KQT_WORKBUFF_LEN, "RDef=%s", l->pRelName);
            KqtErrPush(&td->Edata, 0, CSSERR_FK_NOT_FOUND, td->WorkBuff);
            return ListFail(fr, kFkSite, CSSERR_FK_NOT_FOUND, __LINE__);
        }
        if (rc != 0)
            return ListFail(fr, kFkSite, rc, __LINE__);
        Put(f.Description, sizeof f.Description, d->Description);
        Put(f.ModUserId, sizeof f.ModUserId, d->ModUserId);
        Put(f.ModDateTime, sizeof f.ModDateTime, d->ModDateTime);
        Put(f.BaseDepCreatorID, sizeof f.BaseDepCreatorID, d->BaseDepCreatorID);
        Put(f.BaseParCreatorID, sizeof f.BaseParCreatorID, d->BaseParCreatorID);
        rdbgfloc()->RDBFreeMem(mem);
    }
    void* blk = nullptr;
    if (int16_t rc = memgfloc()->MemHeapAllocEntry(pThdr->hRDBHeap, sizeof(s_CSSINT_FK_List), &blk))
        return ListFail(fr, kFkSite, rc, __LINE__);
    auto* e = static_cast<s_CSSINT_FK_List*>(blk);
    *e = rec;
    if (pThdr->pPrevFk)
        pThdr->pPrevFk->FKl.pNext = &e->FKl;
    else
        pThdr->p1stFk = e;
    pThdr->pPrevFk = e;
    ++pThdr->NumEnt;
    return fr.Success(kFkSite, __LINE__);
}
