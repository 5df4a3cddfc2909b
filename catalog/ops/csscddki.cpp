// csscddki - the data definition objects that live on a table: its primary
// key (CSSBldDDLPkd), its indexes and unique keys (CSSBldDDLIdx, and
// CSSICreDDLIdx for one index, also entry 332 for the drivers' key
// members), its triggers (CSSBldDDLTri) and the relationships among the
// request's tables (CSSBldDDLRel).
#include "cssddlb.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr const char* kModule = "csscddki";

const char* Str(const char* s) { return s ? s : ""; }

// A cache load's answer that is an error of the request: -1, 7500, and
// 7067, an index the cache refuses (a damaged row, such as a key naming one
// column twice), never taken for an index the table lacks.
bool Fatal(int16_t rc) { return rc == KQT_FAILED || rc == KQT_DBMS_ERROR || rc == CSSERR_CREIDXERR; }

CSS_DBMSFvec* VecOf(const s_CSSDDL_Table* t) { return t ? CssDdlVector(t->DBMSDLLVer) : nullptr; }

void TraceEntry(CssDdlBld& b, const s_CSSDDL_TblId* pTid, int32_t line)
{
    if (b.EntryOn())
        KqtTrc(&b.Fr.f, b.Site, "STDE", line, "%s.%s.%s", Str(pTid->pDBAlias), Str(pTid->pCID), Str(pTid->pName));
}

// The index that enforces a 'D' key: the key's own or the table's first
// primary-key index, which is then noted on the cached key (the drivers'
// key members read it there) under the record mutex, as the index load
// notes it and as key copies read it.
s_CSSIntIdx* KeyIndex(s_CSSIntPK* pk, const s_CSS_IntTbl* tbl)
{
    if (s_CSSIntIdx* own = CssRecordRead([pk] { return pk->pReqIdx; }))
        return own;
    s_CSSIntIdx* x = CssTblIdx(tbl);
    while (x && !x->PrimaryKey)
        x = x->pNext;
    if (x) {
        std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
        if (!pk->pReqIdx) {
            pk->pReqIdx = x;
            pk->IdxAvail = 1;
        }
        x = pk->pReqIdx;
    }
    return x;
}

int16_t BuildPkd(CssDdlBld& b, s_CSSDDL_Definitions* pDef, s_CSSDDL_TblId* pTid)
{
    s_CSS_IntTbl* tbl = pTid->pRef;
    CSS_ThrdBlk* tb = CssThreadBlock(b.Td);
    if (tb)
        tb->AltDataReq = 1;
    int16_t rc = CSSGetTblPK(tbl);
    if (tb)
        tb->AltDataReq = 0;
    s_CSSIntPK* pk = CssTblPK(tbl);
    if (rc == 0 && !pk)
        rc = CSSERR_PK_NOT_FOUND;
    if (rc != 0) {
        pTid->TableRC = rc;
        if (Fatal(rc))
            return rc;
        pTid->TableRC = 0;
        return 0;
    }
    // The enforcing index only gives the key's orderings: a key the catalog
    // holds without an index (none read, 7071) keeps its object.
    if (pk->Type == 'D' && (rc = CSSGetTblIdx(tbl)) != 0) {
        if (Fatal(rc)) {
            pTid->TableRC = rc;
            return rc;
        }
        KqtErrClear(&b.Td->Edata);
    }
    const int n = pk->NumCols < 0 ? 0 : pk->NumCols;
    auto* k = static_cast<s_CSSDDL_PriKey*>(
        CssDdlAlloc(pDef, offsetof(s_CSSDDL_PriKey, Col) + static_cast<size_t>(n < 1 ? 1 : n) * sizeof(s_CSSDDL_PriCol)));
    if (!k)
        return b.NoHeap("PriKeyDDLObj");
    s_CSSDDL_Table* t = pTid->pTbl;
    CssDdlAppend(pDef, CSSDDL_L_PKD, k);
    t->pCREPkd = k;
    k->pTbl = t;
    // The key's flags share their byte with IdxAvail, which is noted under
    // the record mutex: read under it.
    CssRecordRead([&] {
        k->PKType = static_cast<char>(pk->Type);
        k->Enabled = pk->Enabled ? 'Y' : 'N';
        k->Generic = pk->Generic == 1 ? 'Y' : 'N';
        k->NameOpt = pk->SysName ? 'S' : 'E';
        k->pName = pk->pName;
        k->ColCount = static_cast<int16_t>(n);
        for (int j = 0; j < n; ++j)
            k->Col[j].pColName = pk->Col[j].pColName;
        return 0;
    });
    if (pk->Type != 'D')
        return 0;
    if (s_CSSIntIdx* x = KeyIndex(pk, tbl)) {
        // Only positions the index has give an ordering.
        for (int j = 0; j < n && j < x->NumCols; ++j)
            k->Col[j].Ordering = x->Col[j].Ordering;
    } else if (t->DBMSType == DBMS_ORACLE) {
        k->Enabled = 'N';
    }
    CSS_DBMSFvec* v = VecOf(t);
    return v && v->pCssDdlPKDProc ? v->pCssDdlPKDProc(pk, k, 0) : 0;
}

bool PartialOfView(const s_CSSIntIdx* x, const s_CSS_IntTbl* tbl) { return x->PartialFlag && tbl->Type == 'V'; }

bool SkipIndex(const s_CSSIntIdx* x, const s_CSS_IntTbl* tbl)
{
    return PartialOfView(x, tbl) || x->PrimaryKey || x->IOTManaged || x->LOBManaged || x->EmptyUnqRel || x->DriRel ||
           x->UnqRel;
}

bool UniqueKeyIndex(const s_CSSIntIdx* x, const s_CSS_IntTbl* tbl)
{
    return !PartialOfView(x, tbl) && !x->PrimaryKey && !x->IOTManaged && !x->LOBManaged && !x->DriRel && x->UnqRel;
}

int16_t UniqueKey(CssDdlBld& b, s_CSSDDL_Definitions* pDef, s_CSSDDL_Table* t, s_CSSIntIdx* x)
{
    const int n = x->NumCols < 0 ? 0 : x->NumCols;
    auto* u = static_cast<s_CSSDDL_UnqKey*>(
        CssDdlAlloc(pDef, offsetof(s_CSSDDL_UnqKey, Col) + static_cast<size_t>(n < 1 ? 1 : n) * sizeof(s_CSSDDL_UnqCol)));
    if (!u)
        return b.NoHeap("TblDDLObj");
    CssDdlAppend(pDef, CSSDDL_L_UNQ, u);
    if (int16_t rc = CSSBldDDLTie(pDef, u, t, &t->pCREUnq, 16, 0))
        return rc;
    u->pTbl = t;
    u->Enabled = x->EmptyUnqRel ? 'N' : 'Y';
    u->NameOpt = x->SysName ? 'S' : 'E';
    u->pName = x->pIndexName;
    u->ColCount = static_cast<int16_t>(n);
    for (int j = 0; j < n; ++j) {
        u->Col[j].pColName = x->Col[j].pColName;
        u->Col[j].Ordering = x->Col[j].Ordering;
    }
    CSS_DBMSFvec* v = VecOf(t);
    return v && v->pCssDdlUNQProc ? v->pCssDdlUNQProc(x, u, 0) : 0;
}

int16_t BuildIdx(CssDdlBld& b, s_CSSDDL_Definitions* pDef, s_CSSDDL_TblId* pTid)
{
    s_CSS_IntTbl* tbl = pTid->pRef;
    if (int16_t rc = CSSGetTblIdx(tbl)) {
        pTid->TableRC = rc;
        if (Fatal(rc))
            return rc;
        pTid->TableRC = 0;
        return 0;
    }
    if (pDef->Index)
        for (s_CSSIntIdx* x = CssTblIdx(tbl); x; x = x->pNext) {
            if (SkipIndex(x, tbl))
                continue;
            s_CSSDDL_Index* out = nullptr;
            if (int16_t rc = CSSICreDDLIdx(pDef, &out, pTid->pTbl, tbl, x))
                return rc;
        }
    if (pDef->Unq)
        for (s_CSSIntIdx* x = CssTblIdx(tbl); x; x = x->pNext)
            if (UniqueKeyIndex(x, tbl))
                if (int16_t rc = UniqueKey(b, pDef, pTid->pTbl, x))
                    return rc;
    return 0;
}

int16_t OneTrigger(CssDdlBld& b, s_CSSDDL_Definitions* pDef, s_CSSDDL_Table* t, s_CSS_IntTri* k)
{
    auto* o = static_cast<s_CSSDDL_Trigger*>(CssDdlAlloc(pDef, sizeof(s_CSSDDL_Trigger)));
    if (!o)
        return b.NoHeap("TriDDLObj");
    CssDdlAppend(pDef, CSSDDL_L_TRI, o);
    o->pDBAlias = t->pDBAlias;
    o->pCid = k->pOwner;
    o->pName = k->pName;
    o->pTbl = t;
    o->Enabled = k->Enabled ? 'Y' : 'N';
    o->Ins = k->Ins;
    o->Upd = k->Upd;
    o->Del = k->Del;
    o->Timing = k->Timing;
    o->Mode = k->Mode;
    bool copyFailed = false;
    if (CssDdlTakeText(pDef, k, CSS_OTYPE_TRIGGER, &o->pText, &o->TextLen, &copyFailed) != 0)
        return b.NoHeap("TriDDLObj");
    if (CssDdlRefList(pDef, t->pDBAlias, k->pOwner, k->pName, CSS_DEP_TRIGGER, &o->pRefName) != 0)
        return b.NoHeap("TriDDLObj");
    CSS_DBMSFvec* v = VecOf(t);
    if (v && v->pCssDdlTRIProc)
        if (int16_t rc = v->pCssDdlTRIProc(k, o, 0))
            return rc;
    if (int16_t rc = CSSBldDDLTie(pDef, o, t, &t->pCRETri, 14, 0))
        return rc;
    return CSSBldDDLTie(pDef, t, o, &o->pREQTbl, 129, 0);
}

int16_t BuildTri(CssDdlBld& b, s_CSSDDL_Definitions* pDef, s_CSSDDL_TblId* pTid)
{
    s_CSS_IntTbl* tbl = pTid->pRef;
    const s_CSS_IntDBAlias* dba = tbl->pDBAlias;
    if (dba->DBMSType == DBMS_DB2MVS && dba->DBAliasDBMSDLLVer != 6) {
        pTid->TableRC = 0;
        return 0;
    }
    if (int16_t rc = CSSGetTblTri(tbl)) {
        pTid->TableRC = rc;
        if (Fatal(rc))
            return rc;
        pTid->TableRC = 0;
        KqtErrClear(&b.Td->Edata);
        return 0;
    }
    for (s_CSS_IntTri* k = CssFirstTri(tbl); k; k = k->pNext)
        if (int16_t rc = OneTrigger(b, pDef, pTid->pTbl, k))
            return rc;
    return 0;
}

// What the relationship object takes of its link's flag word, read under
// the record mutex: a 'P' notice or a DB2 for MVS copy removal deleting the
// link's constraint clears other bits of that word meanwhile.
struct LinkMarks {
    char RelType;
    char NameOpt;
    char Enabled;
    char GenParDBA;
    char GenDepDBA;
};
LinkMarks MarksOf(const s_CSS_Rel_Link* l)
{
    return CssRecordRead([l] {
        return LinkMarks{l->TypeDBM ? 'D' : l->TypeKQT ? 'P' : 'G', l->SysName ? 'S' : 'E', l->Enabled ? 'Y' : 'N',
                         l->GenPDBA ? 'Y' : 'N', l->GenDDBA ? 'Y' : 'N'};
    });
}

// One merged relationship whose tables are both in the request.
int16_t OneRel(CssDdlBld& b, s_CSSDDL_Definitions* pDef, s_CSSDDL_Table* par, const s_CSSRelListEnt* e)
{
    auto* depTid = static_cast<s_CSSDDL_TblId*>(e->DepUserHandle);
    s_CSSDDL_Table* dep = depTid ? depTid->pTbl : nullptr;
    if (!dep || !par)
        return 0;
    auto* r = static_cast<s_CSSDDL_RelKey*>(CssDdlAlloc(pDef, sizeof(s_CSSDDL_RelKey)));
    if (!r)
        return b.NoHeap("RelDDLObj");
    CssDdlAppend(pDef, CSSDDL_L_REL, r);
    if (int16_t rc = CSSBldDDLTie(pDef, r, dep, &dep->pCRERel, 11, 0))
        return rc;
    const s_CSS_Rel_Link* l = e->pCacheRef;
    const LinkMarks m = l ? MarksOf(l) : LinkMarks{e->Type, 'E', 'N', 'N', 'N'};
    r->pParTbl = par;
    r->pDepTbl = dep;
    r->NameOpt = m.NameOpt;
    r->Enabled = m.Enabled;
    r->RelType = m.RelType;
    r->GenParDBA = m.GenParDBA;
    r->GenDepDBA = m.GenDepDBA;
    r->pName = e->pRelName;
    r->RelDetail = e->Rel;
    CSS_DBMSFvec* v = VecOf(dep);
    return v && v->pCssDdlRELProc ? v->pCssDdlRELProc(e->pCacheRef, r, 0) : 0;
}

// The request's tables (not views) for the merge, each found anew where the
// cache changed since its load; the step's locks stay held. 0, or the
// failure of a table that has gone.
int16_t RelTables(s_CSSDDL_Definitions* pDef, int16_t* inst, s_CSSRelTblList* list)
{
    if (int16_t rc = CssDdlHoldCache())
        return rc;
    int n = 0;
    for (int i = 0; i < pDef->TblCount; ++i) {
        s_CSSDDL_TblId& tid = pDef->TblSet[i];
        if (!tid.pTbl)
            continue;
        if (int16_t rc = CssDdlTableAgain(&tid, &inst[i]))
            return rc;
        if (tid.pRef->Type == 'V')
            continue;
        s_CSSRelTblEntry& e = list->Tbl[n++];
        e.pDBAlias = tid.pTbl->pDBAlias;
        e.pCID = tid.pTbl->pCid;
        e.pTblName = tid.pTbl->pName;
        e.UserHandle = &tid;
        e.CacheSrvReq = 'D';
    }
    list->NumTbls = static_cast<int16_t>(n);
    return 0;
}

// How often the merge is run again when a refresh or an alias removal came
// between it and the step taking its locks back: only when the step was
// called under cache locks, which keep it from taking the drop gate.
constexpr int kMergeTries = 3;

// A merged relationship the step builds: complete, and its link not taken
// off by a notice (or a copy removal) since the merge let its locks go
// (`moved`: the change generation moved meanwhile). A link taken off stays
// readable until the next refresh, so looking is safe; the answer is then
// the one after the notice. A link whose constraint was emptied meanwhile
// is built from what the merge copied, as before the notice.
bool Builds(const s_CSSRelListEnt* m, bool moved)
{
    return m->CompleteFlag && !(moved && m->pCacheRef && CssLinkDropped(m->pCacheRef));
}

// The merged relationships hold cached links: they are built under the
// step's locks, taken back after the merge gave them up. The drop gate
// keeps refreshes and alias removals out meanwhile; notices are seen
// through the change generation.
int16_t BuildRel(CssDdlBld& b, s_CSSDDL_Definitions* pDef, int16_t* inst, s_CSSRelTblList* list, size_t size,
                 KQT_HRTN* hMem)
{
    CSS_PubFunc* css = cssgfloc();
    std::shared_lock<std::shared_mutex> gate(CssDropGate(), std::defer_lock);
    if (CSS_ThrdBlk* tb = CssThreadBlock(b.Td); tb && !CssThreadHoldsLocks(tb))
        gate.lock();
    for (int attempt = 0; attempt < kMergeTries; ++attempt) {
        std::memset(list, 0, size);
        if (*hMem)
            rdbgfloc()->RDBFreeMem(*hMem);
        *hMem = 0;
        if (int16_t rc = RelTables(pDef, inst, list))
            return rc;
        const int n = list->NumTbls;
        if (n < 1)
            return 0;
        const int16_t before = CssCurInstance(CssAnchor());
        const uint32_t gen = CssChangeGen(CssAnchor());
        // A table whose relationships could not all be built fails the
        // step by name (the relationship's record, "Tbl=A.C.T rc=N" above
        // it): never an answer without them.
        if (int16_t rc = CssRelSetFailure(b.Td, list, css->pCSSMergeRels(1, 3, list, hMem)))
            return rc;
        if (int16_t rc = CssDdlHoldCache())
            return rc;
        if (CssCurInstance(CssAnchor()) != before)
            continue;
        const bool moved = CssChangeGen(CssAnchor()) != gen;
        for (int k = 0; k < n; ++k) {
            const s_CSSRelTblEntry& e = list->Tbl[k];
            const s_CSSRelListEnt* m = e.p1st;
            for (int j = 0; m && j < e.NumRels; ++j, m = m->pNext)
                if (Builds(m, moved))
                    if (int16_t rc = OneRel(b, pDef, static_cast<s_CSSDDL_TblId*>(e.UserHandle)->pTbl, m))
                        return rc;
        }
        return 0;
    }
    KqtErrPush(&b.Td->Edata, 1, CSSERR_CTLBLKFAIL, "RelsCacheChanged");
    return KQT_FAILED;
}

// The table builders share their frame: entry trace, body, TableRC on failure.
template <class Body>
int16_t TableStep(const char* func, s_CSSDDL_Definitions* pDef, s_CSSDDL_TblId* pTid, Body body)
{
    CssDdlBld b(kModule, func);
    TraceEntry(b, pTid, __LINE__);
    if (!pTid->pRef || !pTid->pTbl)
        return b.Fail(CSSERR_INVALID_PARM, __LINE__);
    // The key builder notes its index on the cached key: builders of one
    // cached table take turns, also when called one by one.
    CssDdlTableTurn turn(pTid->pRef);
    if (int16_t rc = body(b, pDef, pTid)) {
        pTid->TableRC = rc;
        return b.Fail(rc, __LINE__);
    }
    return b.Ok(__LINE__);
}

}  // namespace

int16_t CSSBldDDLPkd(s_CSSDDL_Definitions* pDef, s_CSSDDL_TblId* pTid)
{
    return TableStep("CSSBldDDLPkd", pDef, pTid, BuildPkd);
}

int16_t CSSBldDDLIdx(s_CSSDDL_Definitions* pDef, s_CSSDDL_TblId* pTid)
{
    return TableStep("CSSBldDDLIdx", pDef, pTid, BuildIdx);
}

int16_t CSSBldDDLTri(s_CSSDDL_Definitions* pDef, s_CSSDDL_TblId* pTid)
{
    return TableStep("CSSBldDDLTri", pDef, pTid, BuildTri);
}

int16_t CSSICreDDLIdx(s_CSSDDL_Definitions* pDef, s_CSSDDL_Index** ppDIdx, s_CSSDDL_Table* pTab, s_CSS_IntTbl* pTbl,
                      s_CSSIntIdx* pIdx)
{
    CssDdlBld b(kModule, "CSSICreDDLIdx");
    const char* title = "Create DDL Object failed";
    if (ppDIdx)
        *ppDIdx = nullptr;
    if (!pDef || !ppDIdx || !pTab || !pTbl || !pIdx) {
        if (b.Td)
            KqtErrPush(&b.Td->Edata, 0, CSSERR_INVALID_PARM, !pDef ? "pDef" : !ppDIdx ? "ppDIdx" : "pIdx");
        return b.Fail(CSSERR_INVALID_PARM, __LINE__, title);
    }
    if (b.EntryOn())
        KqtTrc(&b.Fr.f, b.Site, "STDE", __LINE__, "%s.%s.%s.%s", Str(pTab->pDBAlias), Str(pTab->pCid), Str(pTab->pName),
               Str(pIdx->pIndexName));
    const int n = pIdx->NumCols < 0 ? 0 : pIdx->NumCols;
    auto* o = static_cast<s_CSSDDL_Index*>(
        CssDdlAlloc(pDef, offsetof(s_CSSDDL_Index, Col) + static_cast<size_t>(n < 1 ? 1 : n) * sizeof(s_CSSDDL_IdxCol)));
    if (!o)
        return b.Fail(b.NoHeap("DDLIdx"), __LINE__, title);
    CssDdlAppend(pDef, CSSDDL_L_IDX, o);
    if (int16_t rc = CSSBldDDLTie(pDef, o, pTab, &pTab->pCREIdx, 9, 0))
        return b.Fail(rc, __LINE__, title);
    o->pTbl = pTab;
    o->DBMSType = pTab->DBMSType;
    o->DBMSDLLVer = pTab->DBMSDLLVer;
    o->NameOpt = pIdx->SysName ? 'S' : 'E';
    o->Unique = pIdx->UniqueFlag ? 'Y' : 'N';
    o->pUserId = pIdx->pCreatorID;
    o->pName = pIdx->pIndexName;
    o->ColCount = static_cast<int16_t>(n);
    for (int j = 0; j < n; ++j) {
        const s_CSSIntIdxCol& c = pIdx->Col[j];
        o->Col[j].IsExpr = c.IsExpr;
        o->Col[j].pColName = c.IsExpr == 1 ? c.pExprText : c.pColName;
        o->Col[j].Ordering = c.Ordering;
    }
    CSS_DBMSFvec* v = VecOf(pTab);
    s_CSSIntIdx* src = pTbl->Type == 'V' ? pIdx->pBaseIdx : pIdx;
    if (v && v->pCssDdlIDXProc && src)
        if (int16_t rc = v->pCssDdlIDXProc(src, o, 0))
            return b.Fail(rc, __LINE__, title);
    *ppDIdx = o;
    return b.Ok(__LINE__);
}

int16_t CSSBldDDLRel(s_CSSDDL_Definitions* pDef, int16_t* pLoadInst)
{
    CssDdlBld b(kModule, "CSSBldDDLRel");
    if (b.EntryOn())
        KqtTrc(&b.Fr.f, b.Site, "STDE", __LINE__, "TblCount=%ld", static_cast<long>(pDef->TblCount));
    const uint32_t size = static_cast<uint32_t>(CssRelTblListBytes(pDef->TblCount));
    auto* list = static_cast<s_CSSRelTblList*>(memgfloc()->MemAlloc(size, 0));
    if (!list) {
        b.Td->Edata.ExtCode = CSSERR_CTLBLKFAIL;
        KqtSetToken(b.Td->Edata.Token1, "MergeRelPlist");
        return b.Fail(CSSERR_CTLBLKFAIL, __LINE__);
    }
    // Without recorded instances every table is found anew.
    std::vector<int16_t> none;
    if (!pLoadInst) {
        none.assign(static_cast<size_t>(pDef->TblCount), int16_t{0});
        pLoadInst = none.data();
    }
    KQT_HRTN hMem = 0;
    int16_t rc = 0;
    auto release = [&] {
        CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
        memgfloc()->MemFree(list, size, 0);
        if (hMem)
            rdbgfloc()->RDBFreeMem(hMem);
    };
    try {
        rc = BuildRel(b, pDef, pLoadInst, list, size, &hMem);
    } catch (...) {
        release();
        throw;
    }
    release();
    return rc ? b.Fail(rc, __LINE__) : b.Ok(__LINE__);
}
