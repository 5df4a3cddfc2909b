// csscrel1 - relationships among table sets: CSSRelTbls (which tables of a
// list are related to one table or view), CSSAllTblRels (the relationships
// of a table or view, on request followed breadth first to every table they
// reach) and CSSAllRelTbls (the parents and children of a table or view).
// They read only the constraint sets and views' cross-references of the
// cache; results live in return memory that the caller releases once.
#include "cssint.h"
#include "cssrel.h"

namespace {

const char* Str(const char* s) { return s ? s : ""; }
bool HasPattern(const char* s) { return std::strpbrk(s, "%_") != nullptr; }
bool Like(const char* text, const char* pattern) { return CSSLikeString(text, pattern) != 0; }

// The first missing name or pattern, by its parameter name.
const char* Missing(std::initializer_list<std::pair<const char*, const char*>> args)
{
    for (const auto& a : args)
        if (!a.first)
            return a.second;
    return nullptr;
}

int16_t NotInCatalog(int16_t rc) { return rc == CSSERR_CACHENOTFND ? int16_t{CSSERR_TBL_NOT_FOUND} : rc; }

// The two work lists of an operation; what is not handed to the caller is
// released with them, on every exit.
struct WorkLists {
    s_CSS_Rel_TblHdr A{};
    s_CSS_Rel_TblHdr B{};
    ~WorkLists()
    {
        for (s_CSS_Rel_TblHdr* h : {&A, &B})
            if (h->hRDBMem)
                rdbgfloc()->RDBFreeMem(h->hRDBMem);
    }
};

// A cross-reference that a view's relationships go through: all its key
// columns shown, and the other table not a base table of the view too.
bool Followed(const s_CSS_Rel_ViewXref* x) { return x->Complete && !x->ViewRef; }

s_CSS_Rel_Constraint* Head(s_CSS_IntTbl* t, int chain)
{
    return chain == 0 ? t->CChain.pPar : chain == 1 ? t->CChain.pDep : chain == 2 ? t->CChain.pGPar : t->CChain.pGDep;
}

// Calls f(constraint) for the constraints of one chain of a table, or for
// those a view's followed cross-references of that chain point at.
template <class F>
int16_t EachCon(s_CSS_IntTbl* t, int chain, F f)
{
    const bool par = chain % 2 == 0;
    if (t->Type == 'T') {
        for (s_CSS_Rel_Constraint* c = Head(t, chain); c; c = par ? c->pParNext : c->pDepNext)
            if (int16_t rc = f(c))
                return rc;
        return 0;
    }
    s_CSS_Rel_Constraint* head = Head(t, chain);
    for (s_CSS_Rel_ViewXref* x = CssXrefHead(head); x; x = x->pVueNext)
        if (Followed(x))
            if (int16_t rc = f(x->pConstraint))
                return rc;
    return 0;
}

// ---- CSSRelTbls ----

// Whether a constraint chain of a table holds one with `other` at the end.
bool TableHas(s_CSS_IntTbl* t, int chain, const s_CSS_IntTbl* other)
{
    const bool par = chain % 2 == 0;
    for (s_CSS_Rel_Constraint* c = Head(t, chain); c; c = par ? c->pParNext : c->pDepNext)
        if ((par ? c->pDepTbl : c->pParTbl) == other)
            return true;
    return false;
}

// Whether a view's followed cross-references of a chain reach `table` at either end.
bool ViewReaches(s_CSS_IntTbl* v, int chain, const s_CSS_IntTbl* table)
{
    s_CSS_Rel_Constraint* head = Head(v, chain);
    for (s_CSS_Rel_ViewXref* x = CssXrefHead(head); x; x = x->pVueNext)
        if (Followed(x) && (x->pConstraint->pParTbl == table || x->pConstraint->pDepTbl == table))
            return true;
    return false;
}

bool ViewsShare(s_CSS_IntTbl* p, int pc, s_CSS_IntTbl* e, int ec)
{
    s_CSS_Rel_Constraint* ph = Head(p, pc);
    s_CSS_Rel_Constraint* eh = Head(e, ec);
    for (s_CSS_Rel_ViewXref* x = CssXrefHead(ph); x; x = x->pVueNext) {
        if (!Followed(x))
            continue;
        for (s_CSS_Rel_ViewXref* y = CssXrefHead(eh); y; y = y->pVueNext)
            if (y->pConstraint == x->pConstraint)
                return true;
    }
    return false;
}

bool Related(int mode, s_CSS_IntTbl* p, s_CSS_IntTbl* e)
{
    switch (mode) {
    case 1:
        return TableHas(p, 0, e) || TableHas(p, 1, e) || TableHas(p, 2, e) || TableHas(p, 3, e);
    case 2:
        return ViewReaches(e, 0, p) || ViewReaches(e, 1, p) || ViewReaches(e, 2, p) || ViewReaches(e, 3, p);
    case 3:
        return ViewReaches(p, 0, e) || ViewReaches(p, 1, e) || ViewReaches(p, 2, e) || ViewReaches(p, 3, e);
    default:
        return ViewsShare(p, 0, e, 1) || ViewsShare(p, 1, e, 0) || ViewsShare(p, 2, e, 3) || ViewsShare(p, 3, e, 2);
    }
}

void ExamineEntry(s_CSSRelTblEntry& e, s_CSS_IntTbl* prim)
{
    e.ErrorRC = 0;
    e.RelatedFlag = 0;
    if (!e.pDBAlias || !e.pCID || !e.pTblName) {
        e.ErrorRC = CSSERR_INVALID_PARM;
        return;
    }
    s_CSS_IntObj* obj = nullptr;
    e.ErrorRC = NotInCatalog(CSSLocateTbl(e.pDBAlias, nullptr, e.pCID, e.pTblName, &obj));
    if (e.ErrorRC == 0 && (!obj || !obj->pTbl))
        e.ErrorRC = CSSERR_TBL_NOT_FOUND;
    if (e.ErrorRC != 0)
        return;
    s_CSS_IntTbl* t = obj->pTbl;
    if (CssTblRemote(t)) {
        e.ErrorRC = CSSERR_REMOTE_TABLE;
        return;
    }
    if (t->Type == 'V' && !CssTblRelsBld(t) && (e.ErrorRC = CSSCacheBldConXref(t)) != 0)
        return;
    const int mode = (prim->Type == 'T' ? 0 : 2) + (t->Type == 'T' ? 1 : 2);
    e.RelatedFlag = Related(mode, prim, t) ? 1 : 0;
}

}  // namespace

int16_t CSSRelTbls(const char* pDBAlias, const char* pCIDName, const char* pTblName, s_CSSRelTblList* pRelTblList)
{
    return CssOperation("csscrel1", "CSSRelTbls", [&](CssOp* op) -> int16_t {
        CssOpTrcEntry(op, __LINE__, "%s.%s,%s", Str(pDBAlias), Str(pCIDName), Str(pTblName));
        if (const char* m = Missing({{pDBAlias, "pDBAlias"}, {pCIDName, "pCIDName"}, {pTblName, "pTblName"},
                                     {reinterpret_cast<const char*>(pRelTblList), "pRelTblList"}}))
            return CssOpReturnError(op, CSSERR_INVALID_PARM, "CSSERR_INVALID_PARM", __LINE__, m);
        s_CSS_IntTbl* prim = nullptr;
        if (int16_t rc = CSSCacheBldConSet(pDBAlias, pCIDName, pTblName, &prim))
            return CssOpBubble(op, NotInCatalog(rc), "CSSCacheBldConSet", __LINE__);
        for (int k = 0; k < pRelTblList->NumTbls; ++k)
            ExamineEntry(pRelTblList->Tbl[k], prim);
        KqtErrClear(&op->pTd->Edata);
        return CssOpSuccess(op, __LINE__);
    });
}

// ---- CSSAllTblRels ----

namespace {

struct RelWalk {
    CssOp* Op;
    const char* SelDBA;
    const char* SelCID;
    const char* SelTbl;
    const char* SelRel;
    uint8_t RelType;
    WorkLists W;   // A: the tables expanded, B: the result
    const char* Tag = nullptr;
};

bool TypeWanted(uint8_t relType, const s_CSS_Rel_Link* l) { return l->TypeDBM ? (relType & 1) : (relType & 2); }

int16_t ListRel(RelWalk& w, s_CSS_Rel_Constraint* c, bool par)
{
    const s_CSS_IntTbl* o = par ? c->pDepTbl : c->pParTbl;
    s_CSS_Rel_Link* l = c->pRelLink;
    if (!TypeWanted(w.RelType, l) || !Like(o->pDBAlias->pName, w.SelDBA) || !Like(o->pCID->pCIDName, w.SelCID) ||
        !Like(o->pTblName, w.SelTbl) || !Like(l->pRelName, w.SelRel) ||
        CSSFindTblList(&w.W.A, o->pDBAlias->pName, o->pCID->pCIDName, o->pTblName))
        return 0;
    w.Tag = "CSSAddFKList";
    return CSSAddFKList(&w.W.B, l);
}

int16_t Expand(RelWalk& w, const char* alias, const char* cid, const char* name)
{
    s_CSS_IntTbl* t = nullptr;
    w.Tag = "CSSCacheBldConSet";
    if (int16_t rc = CSSCacheBldConSet(alias, cid, name, &t))
        return NotInCatalog(rc);
    const bool generic = !HasPattern(w.SelCID) || Like(t->pCID->pCIDName, w.SelCID);
    auto scan = [&](int chain) {
        const bool par = chain % 2 == 0;
        return EachCon(t, chain, [&](s_CSS_Rel_Constraint* c) { return ListRel(w, c, par); });
    };
    int16_t rc = 0;
    if ((rc = scan(0)) || (generic && (rc = scan(2))))
        return rc;
    // Expanded between the parent and the dependent scans: a relationship
    // of a table with itself is listed once, from the parent side.
    w.Tag = t->Type == 'T' ? "CSSAddTblList" : "CSSBldBaseTbl";
    rc = t->Type == 'T' ? CSSAddTblList(&w.W.A, t->pDBAlias->pName, t->pCID->pCIDName, t->pTblName)
                        : CSSBldBaseTbl(&w.W.A, t);
    if (rc || (rc = scan(1)) || (generic && (rc = scan(3))))
        return rc;
    return 0;
}

const char* TableName(const s_CSS_Rel_Link* l, bool par)
{
    const s_CSS_IntTbl* t = __atomic_load_n(par ? &l->Rptr.Lnk.pParTbl : &l->Rptr.Lnk.pDepTbl, __ATOMIC_ACQUIRE);
    return t ? t->pTblName : par ? l->pParTblName : l->pDepTblName;
}

bool Expanded(RelWalk& w, const s_CSS_IntCID* c, const char* tbl)
{
    return CSSFindTblList(&w.W.A, c->pDBAlias->pName, c->pCIDName, tbl) != 0;
}

// Breadth first: each listed relationship's end not expanded yet, in the
// order listed, until the list ends.
int16_t WalkOn(RelWalk& w)
{
    for (s_CSSFKList* e = w.W.B.p1stFk ? &w.W.B.p1stFk->FKl : nullptr; e; e = e->pNext) {
        const s_CSS_Rel_Link* l = CssFkElement(e)->pRLnk;
        const s_CSS_IntCID* dc = l->Rptr.Lnk.pDepCID;
        const s_CSS_IntCID* pc = l->Rptr.Lnk.pParCID;
        // The tables by the names they are cached under (the link may spell
        // them otherwise where the alias folds names), as the expanded list
        // holds them.
        const char* dt = TableName(l, false);
        const char* pt = TableName(l, true);
        int16_t rc = 0;
        if (!Expanded(w, dc, dt))
            rc = Expand(w, dc->pDBAlias->pName, dc->pCIDName, dt);
        else if (!Expanded(w, pc, pt))
            rc = Expand(w, pc->pDBAlias->pName, pc->pCIDName, pt);
        if (rc)
            return rc;
    }
    return 0;
}

}  // namespace

int16_t CSSAllTblRels(const char* pDBAlias, const char* pCIDName, const char* pTblName, const char* pSelDBAlias,
                      const char* pSelCIDName, const char* pSelTblName, const char* pSelRelName, uint8_t RelType,
                      uint8_t GetAll, s_CSSFKList** pp1stFKlt, CSS_PHRTN phRDBMem)
{
    return CssOperation("csscrel1", "CSSAllTblRels", [&](CssOp* op) -> int16_t {
        CssOpTrcEntry(op, __LINE__, "%s.%s,%s %s.%s.%s %s", Str(pDBAlias), Str(pCIDName), Str(pTblName),
                      Str(pSelDBAlias), Str(pSelCIDName), Str(pSelTblName), Str(pSelRelName));
        if (const char* m = Missing({{pDBAlias, "pDBAlias"}, {pCIDName, "pCIDName"}, {pTblName, "pTblName"},
                                     {pSelDBAlias, "pSelDBAlias"}, {pSelCIDName, "pSelCIDName"},
                                     {pSelTblName, "pSelTblName"}, {pSelRelName, "pSelRelName"},
                                     {reinterpret_cast<const char*>(pp1stFKlt), "pp1stFKlt"},
                                     {reinterpret_cast<const char*>(phRDBMem), "phRDBMem"}}))
            return CssOpReturnError(op, CSSERR_INVALID_PARM, "CSSERR_INVALID_PARM", __LINE__, m);
        RelWalk w{op, pSelDBAlias, pSelCIDName, pSelTblName, pSelRelName, RelType, {}, nullptr};
        int16_t rc = Expand(w, pDBAlias, pCIDName, pTblName);
        if (rc == 0 && GetAll)
            rc = WalkOn(w);
        if (rc)
            return CssOpBubble(op, rc, w.Tag, __LINE__);
        KqtErrClear(&op->pTd->Edata);
        *pp1stFKlt = nullptr;
        *phRDBMem = 0;
        if (w.W.B.p1stFk) {
            *pp1stFKlt = &w.W.B.p1stFk->FKl;
            *phRDBMem = w.W.B.hRDBMem;
            w.W.B.hRDBMem = 0;
        }
        return CssOpSuccess(op, __LINE__);
    });
}

// ---- CSSAllRelTbls ----

int16_t CSSAllRelTbls(const char* pDBAlias, const char* pCIDName, const char* pTblName, s_CSSTblRelList* pExclList,
                      const char* pSelDBAlias, const char* pSelCIDName, const char* pSelTblName, uint8_t BaseTblFlag,
                      uint8_t Direction, s_CSSTblRelList** ppTblList, CSS_PHRTN phRDBMem)
{
    return CssOperation("csscrel1", "CSSAllRelTbls", [&](CssOp* op) -> int16_t {
        CssOpTrcEntry(op, __LINE__, "%s.%s.%s %s.%s.%s", Str(pDBAlias), Str(pCIDName), Str(pTblName),
                      Str(pSelDBAlias), Str(pSelCIDName), Str(pSelTblName));
        if (const char* m = Missing({{pDBAlias, "pDBAlias"}, {pCIDName, "pCIDName"}, {pTblName, "pTblName"},
                                     {pSelDBAlias, "pSelDBAlias"}, {pSelCIDName, "pSelCIDName"},
                                     {pSelTblName, "pSelTblName"},
                                     {reinterpret_cast<const char*>(ppTblList), "ppTblList"},
                                     {reinterpret_cast<const char*>(phRDBMem), "phRDBMem"}}))
            return CssOpReturnError(op, CSSERR_INVALID_PARM, "CSSERR_INVALID_PARM", __LINE__, m);
        s_CSS_IntTbl* start = nullptr;
        if (int16_t rc = CSSCacheBldConSet(pDBAlias, pCIDName, pTblName, &start))
            return CssOpBubble(op, NotInCatalog(rc), "CSSCacheBldConSet", __LINE__);
        WorkLists w;   // A: excluded, B: the result
        for (const s_CSSTblRelList* x = pExclList; x; x = x->pNext) {
            s_CSS_IntObj* obj = nullptr;
            int16_t rc = CSSLocateTbl(x->pTblDBAlias, nullptr, x->pTblCID, x->pTblName, &obj);
            if (rc == KQT_FAILED)
                return CssOpBubble(op, rc, "CSSLocateTblExcl", __LINE__);
            if (rc != 0 || !obj || !obj->pTbl || CssTblRemote(obj->pTbl))
                continue;   // nothing cached to exclude
            if ((rc = CSSBldBaseTbl(&w.A, obj->pTbl)))
                return CssOpBubble(op, rc, "CSSBldBaseTbl", __LINE__);
        }
        if (!BaseTblFlag)
            if (int16_t rc = CSSBldBaseTbl(&w.A, start))
                return CssOpBubble(op, rc, "CSSBldBaseTbl", __LINE__);
        const bool generic = !HasPattern(pSelCIDName) || Like(pCIDName, pSelCIDName);
        auto list = [&](s_CSS_Rel_Constraint* c, bool par) -> int16_t {
            const s_CSS_IntTbl* o = par ? c->pDepTbl : c->pParTbl;
            if (!Like(o->pDBAlias->pName, pSelDBAlias) || !Like(o->pCID->pCIDName, pSelCIDName) ||
                !Like(o->pTblName, pSelTblName) ||
                (w.A.p1stTbl && CSSFindTblList(&w.A, o->pDBAlias->pName, o->pCID->pCIDName, o->pTblName)))
                return 0;
            return CSSAddTblList(&w.B, o->pDBAlias->pName, o->pCID->pCIDName, o->pTblName);
        };
        for (int chain = 0; chain < 4; ++chain) {
            const bool par = chain % 2 == 0;   // the start is the parent: its children
            if ((par && !(Direction & 2)) || (!par && !(Direction & 1)) || (chain >= 2 && !generic))
                continue;
            if (int16_t rc = EachCon(start, chain, [&](s_CSS_Rel_Constraint* c) { return list(c, par); }))
                return CssOpBubble(op, rc, "CSSAddTblList", __LINE__);
        }
        KqtErrClear(&op->pTd->Edata);
        *ppTblList = nullptr;
        *phRDBMem = 0;
        if (w.B.p1stTbl) {
            *ppTblList = w.B.p1stTbl;
            *phRDBMem = w.B.hRDBMem;
            w.B.hRDBMem = 0;
        }
        return CssOpSuccess(op, __LINE__);
    });
}
