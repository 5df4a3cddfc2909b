// csscdep0 - the dependency queries over an alias's dependency graph: the
// views on a set of tables (CSSTableDepViews), what a set of objects
// requires and what refers to it, transitively (CSSObjDepends), what one
// object requires (CSSObjRefers), and the tables that the triggers on a set
// of tables require (CSSTblsRelTrig).
//
// Each query builds the graph of the creators it needs, then walks it with
// the alias's list gate held. It takes the alias's creator chain for read
// before the gate: a build holds that chain for write while it waits for
// the gate, so a query holding the gate never waits for the chain.
// Results live in one return heap that the caller releases.
#include "cssdepg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr const char* kModule = "csscdep0";

bool Empty(const char* s) { return !s || !*s; }
bool IsPattern(const char* s) { return std::strpbrk(s, "%_") != nullptr; }

// An owner or name selection: none, a LIKE pattern, or a sunk exact text.
struct Selection {
    const char* Pattern = nullptr;
    const char* Sunk = nullptr;
    bool Keeps(const char* text) const
    {
        if (Pattern)
            return CSSLikeString(text, Pattern) != 0;
        return !Sunk || text == Sunk;
    }
};

// One running query: the request, what it holds and what it has made.
struct DepQuery {
    CssOp* Op;
    s_CSS_DepReq* Req;
    s_CSS_IntDBAlias* Dba = nullptr;
    bool GateTook = false;
    s_CSSDep_NameSet* Excl = nullptr;
    uint32_t ExclSize = 0;
    KQT_HHEAP Heap = 0;
    uint32_t Token = 0;
    s_CSSDep_Obj Head{};                 // stands for the head of the result chain
    s_CSSDep_Obj* Tail = &Head;
    int32_t Count = 0;
    std::vector<s_CSSDep_Obj*> Inputs;   // the objects the input entries made
    Selection Owner, Name;
    int16_t Levels = 0;
    DepQuery(CssOp* op, s_CSS_DepReq* req) : Op(op), Req(req) {}
};

// What every exit does: the gate, the exclusion copy, the return memory
// unless handed over, and the cache locks unless a data definition run or
// an outer operation keeps them.
void CleanUp(DepQuery& q)
{
    if (q.GateTook) {
        CssDepGateGive(q.Dba);
        q.GateTook = false;
    }
    if (q.Excl) {
        memgfloc()->MemFree(q.Excl, q.ExclSize, 0);
        q.Excl = nullptr;
    }
    CssOp* op = q.Op;
    if (op->hRtn) {
        rdbgfloc()->RDBFreeMem(op->hRtn);
        op->hRtn = 0;
    }
    if (op->pTb && !op->pTb->DDLGenActive && !op->pTb->SrvRequest)
        CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
}

int16_t Bubble(DepQuery& q, int16_t rc, const char* tag, int32_t line)
{
    CleanUp(q);
    return KqtBubble(&q.Op->Frame, q.Op->Site, rc, tag, line);
}

// A bad parameter: 7011 in AuxCode with its name in Token2.
int16_t BadParm(DepQuery& q, const char* name, int32_t line)
{
    ERR_ExtErr& e = q.Op->pTd->Edata;
    e.AuxCode = CSSERR_INVALID_PARM;
    KqtSetToken(e.Token2, name);
    CleanUp(q);
    return KqtReturnError(&q.Op->Frame, q.Op->Site, CSSERR_INVALID_PARM, "CSSERR_INVALID_PARM", line);
}

int16_t Success(DepQuery& q, int32_t line)
{
    CleanUp(q);
    KqtGuardUnlink(&q.Op->Frame, &q.Op->Xcpt);
    return KqtSuccess(&q.Op->Frame, q.Op->Site, line);
}

// Runs a query in the common frame; an exception runs the clean-up and gives -1.
template <class Body>
int16_t DepOperation(const char* func, s_CSS_DepReq* req, Body body)
{
    CssOp op;
    if (CssOpEnter(&op, kModule, func) == 0) {
        DepQuery q(&op, req);
        try {
            body(q);
        } catch (...) {
            CleanUp(q);
            KqtGuardException(&op.Frame, op.Site, &op.Xcpt, __LINE__);
        }
    }
    return CssOpLeave(&op);
}

// The checks of every query, then the entry trace; non-zero: the exit has run.
int16_t CommonChecks(DepQuery& q)
{
    if (!q.Req)
        return BadParm(q, "ReqBlk", __LINE__);
    if (Empty(q.Req->pDBAliasName))
        return BadParm(q, "DBAliasName", __LINE__);
    CssOpTrcEntry(q.Op, __LINE__, "%s", q.Req->pDBAliasName);
    return 0;
}

int16_t InputChecks(DepQuery& q)
{
    if (!q.Req->pInputSet)
        return BadParm(q, "InputSetPtr", __LINE__);
    if (q.Req->pInputSet->Count < 1)
        return BadParm(q, "InputSetCnt", __LINE__);
    return 0;
}

// The graph of an owner's creator; *dba the alias once known. Non-zero: the exit has run.
int16_t BuildFor(DepQuery& q, const char* owner)
{
    s_CSS_IntCID* cid = nullptr;
    int16_t rc = CSSCacheBldDepGraph(q.Req->pDBAliasName, owner, &cid);
    if (rc == CSSERR_INFO_UNAVAIL) {
        CleanUp(q);
        return KqtWarning(&q.Op->Frame, q.Op->Site, rc, "CSSERR_INFO_UNAVAIL", __LINE__);
    }
    if (rc != 0 && rc != CSSERR_CACHENOTFND)
        return Bubble(q, rc, "BldDepGraph", __LINE__);
    KqtErrClear(&q.Op->pTd->Edata);
    if (!q.Dba && cid)
        q.Dba = cid->pDBAlias;
    return 0;
}

// The alias's creator chain for read, then the list gate, the query's token
// and the return heap (`heap`: not for CSSObjRefers). Non-zero: the exit has run.
int16_t Enter(DepQuery& q, bool heap)
{
    if (!q.Dba) {
        if (int16_t rc = CSSCacheLocDBA(q.Req->pDBAliasName, &q.Dba))
            return Bubble(q, rc, "LocateDBAlias", __LINE__);
    }
    if (int16_t rc = CSSBindChain(q.Dba->AccFilter, CSS_LOCK_CREATOR, CSS_MODE_READ))
        return Bubble(q, rc, "CSSBindChain", __LINE__);
    if (int16_t rc = CssDepGateTake(q.Dba, &q.GateTook); rc != 0) {
        ERR_ExtErr& e = q.Op->pTd->Edata;
        e.AncCode = e.ExtCode;
        std::memcpy(e.Token3, e.Token1, sizeof e.Token3);
        e.AuxCode = CSSERR_DEPCTLGATEFAIL;
        KqtSetToken(e.Token2, "ListGateAcq");
        CleanUp(q);
        return KqtReturnError(&q.Op->Frame, q.Op->Site, KQT_FAILED, "KQT_FAILED", __LINE__);
    }
    if (!heap)
        return 0;
    s_CSS_DepListCtl& g = q.Dba->DepCtl;
    if (++g.ScanToken == 0)
        ++g.ScanToken;
    q.Token = g.ScanToken;
    if (int16_t rc = rdbgfloc()->RDBOpenRtnHeap(1, &q.Heap, &q.Op->hRtn))
        return Bubble(q, rc, "RDBOpenRtnHeap", __LINE__);
    return 0;
}

// Makes a node's result object at the end of the chain.
int16_t MakeObj(DepQuery& q, s_Cssint_DepNode* node, s_CSSDep_Obj** out)
{
    if (int16_t rc = CSSBldDepObj(q.Op->pTd, q.Heap, q.Token, node, &q.Tail, out))
        return rc;
    ++q.Count;
    return 0;
}

bool InResult(const DepQuery& q, const s_Cssint_DepNode* n) { return n->ScanToken == q.Token && n->pDepObj; }

// The input objects; `callRef`: they carry the entries' references.
// Non-zero: the exit has run.
int16_t MakeInputs(DepQuery& q, bool callRef)
{
    s_CSSDep_NameSet* in = q.Req->pInputSet;
    for (int i = 0; i < in->Count; ++i) {
        s_CSSDep_Name& e = in->Set[i];
        s_Cssint_DepNode* node = nullptr;
        int16_t rc = CSSCacheLocDep(q.Dba, e.pOwner, e.pName, e.Type, &node);
        if (rc == CSSERR_CACHENOTFND) {
            KqtErrClear(&q.Op->pTd->Edata);
            e.Status = CSS_DEP_NOTFOUND;
            continue;
        }
        if (rc != 0)
            return Bubble(q, rc, "LocateDep", __LINE__);
        // An object named twice in the set has one result object.
        if (InResult(q, node)) {
            e.pDepObj = node->pDepObj;
            continue;
        }
        s_CSSDep_Obj* obj = nullptr;
        if ((rc = MakeObj(q, node, &obj)))
            return Bubble(q, rc, "BldDepObj", __LINE__);
        e.pDepObj = obj;
        if (callRef)
            obj->pCallRef = e.pCallRef;
        q.Inputs.push_back(obj);
    }
    return 0;
}

// The graph built for every owner of the input set, the request entered
// and the input objects made: the start of each query over an input set.
int16_t OpenInputs(DepQuery& q, bool callRef)
{
    s_CSSDep_NameSet* in = q.Req->pInputSet;
    for (int i = 0; i < in->Count; ++i)
        if (int16_t rc = BuildFor(q, in->Set[i].pOwner))
            return rc;
    if (int16_t rc = Enter(q, true))
        return rc;
    return MakeInputs(q, callRef);
}

// A descriptor between a required and a referring result object, on both chains.
int16_t Describe(DepQuery& q, s_CSSDep_Obj* req, s_CSSDep_Obj* ref, int16_t mode)
{
    void* blk = nullptr;
    if (int16_t rc = memgfloc()->MemHeapAllocEntry(q.Heap, sizeof(s_CSSDep_Desc), &blk); rc != 0 || !blk)
        return rc ? rc : int16_t{KQT_FAILED};
    auto* d = static_cast<s_CSSDep_Desc*>(blk);
    d->pReqObj = req;
    d->pRefObj = ref;
    d->Mode = mode;
    d->pNextReq = ref->pReqChain;
    ref->pReqChain = d;
    CssDepCount(&ref->ReqCnt);
    d->pNextRef = req->pRefChain;
    req->pRefChain = d;
    CssDepCount(&req->RefCnt);
    return 0;
}

// Hands the results to the caller (none: the return memory goes), then the exit.
int16_t Results(DepQuery& q, int32_t line)
{
    if (q.Count > 0) {
        s_CSS_DepReq* r = q.Req;
        r->ResultCnt = static_cast<int16_t>(q.Count > INT16_MAX ? INT16_MAX : q.Count);
        r->p1stResult = q.Head.pNext;
        r->pLastResult = q.Tail;
        r->hRDBMem = q.Op->hRtn;
        q.Op->hRtn = 0;
    }
    return Success(q, line);
}

// Distinct tables among a view node's requirements in the graph.
int DistinctTables(const s_Cssint_DepNode* view)
{
    std::vector<const s_Cssint_DepNode*> seen;
    for (const s_DepLink* l = view->pHocReq; l; l = l->pNextReq)
        if (l->ReqType == CSS_DEP_TABLE && std::find(seen.begin(), seen.end(), l->pReqNode) == seen.end())
            seen.push_back(l->pReqNode);
    return static_cast<int>(seen.size());
}

// Distinct input tables among a view object's descriptors.
int DistinctInputs(const s_CSSDep_Obj* view)
{
    std::vector<const s_CSSDep_Obj*> seen;
    for (const s_CSSDep_Desc* d = view->pReqChain; d; d = d->pNextReq)
        if (std::find(seen.begin(), seen.end(), d->pReqObj) == seen.end())
            seen.push_back(d->pReqObj);
    return static_cast<int>(seen.size());
}

// Partial dependents: a view that also requires tables outside the input
// set is 3; one on only some of the inputs and nothing else is 4.
void MarkPartial(DepQuery& q, s_CSSDep_Obj* firstView)
{
    for (s_CSSDep_Obj* o = firstView; o; o = o->pNext) {
        const int inputs = DistinctInputs(o);
        if (inputs == 0 || !o->pCacheRef)
            continue;
        const int tables = DistinctTables(o->pCacheRef);
        if (tables > inputs)
            o->Status = CSS_DEP_PARTIAL_OUT;
        else if (tables == inputs && inputs < q.Req->pInputSet->Count)
            o->Status = CSS_DEP_PARTIAL_IN;
    }
}

// Objects without descriptors get 2, and so do the input entries they stand for.
void MarkUnrelated(DepQuery& q)
{
    for (s_CSSDep_Obj* o = q.Head.pNext; o; o = o->pNext)
        if (!o->pReqChain && !o->pRefChain)
            o->Status = CSS_DEP_NODESC;
    s_CSSDep_NameSet* in = q.Req->pInputSet;
    for (int i = 0; i < in->Count; ++i)
        if (in->Set[i].pDepObj && in->Set[i].pDepObj->Status == CSS_DEP_NODESC)
            in->Set[i].Status = CSS_DEP_NODESC;
}

// ---- selections and exclusions --------------------------------------------------------

// A selection from a caller's text. Non-zero: the exit has run.
int16_t Select(DepQuery& q, const char* text, const char* tag, Selection* sel)
{
    if (Empty(text))
        return 0;
    if (IsPattern(text)) {
        sel->Pattern = text;
        return 0;
    }
    if (int16_t rc = memgfloc()->MemSinkString(text, &sel->Sunk); rc != 0 || !sel->Sunk)
        return Bubble(q, rc ? rc : int16_t{KQT_FAILED}, tag, __LINE__);
    return 0;
}

// The level limit, the selections and the copy of the exclusion set with
// sunk names. An entry's empty owner or name and type 0 stand for any.
// Non-zero: the exit has run.
int16_t WalkOptions(DepQuery& q)
{
    s_CSS_DepReq* r = q.Req;
    q.Levels = r->MaxLevelCnt;
    if (int16_t rc = Select(q, r->pSelOwner, "MemSinkSelOwner", &q.Owner))
        return rc;
    if (int16_t rc = Select(q, r->pSelName, "MemSinkSelName", &q.Name))
        return rc;
    s_CSSDep_NameSet* x = r->pExclSet;
    if (!x)
        return 0;
    const int n = x->Count < 0 ? 0 : x->Count;
    q.ExclSize = CssDepNameSetSize(n);
    q.Excl = static_cast<s_CSSDep_NameSet*>(memgfloc()->MemAlloc(q.ExclSize, 0));
    if (!q.Excl)
        return Bubble(q, KQT_FAILED, "ExclSetMemAlloc", __LINE__);
    std::memset(q.Excl, 0, q.ExclSize);
    q.Excl->Count = static_cast<int16_t>(n);
    MEM_PubFunc* mem = memgfloc();
    for (int i = 0; i < n; ++i) {
        s_CSSDep_Name& from = x->Set[i];
        s_CSSDep_Name& to = q.Excl->Set[i];
        if (!Empty(from.pOwner))
            if (int16_t rc = mem->MemSinkString(from.pOwner, &to.pOwner))
                return Bubble(q, rc, "MemSinkpOwner", __LINE__);
        if (!Empty(from.pName))
            if (int16_t rc = mem->MemSinkString(from.pName, &to.pName))
                return Bubble(q, rc, "MemSinkpName", __LINE__);
        to.Type = from.Type;
        from.Status = 0;
        from.pDepObj = nullptr;
    }
    return 0;
}

// An exclusion entry excludes an object when every field it sets matches;
// an entry that sets nothing excludes nothing.
bool Excluded(const DepQuery& q, const s_Cssint_DepNode* n, int16_t type)
{
    if (!q.Excl)
        return false;
    for (int i = 0; i < q.Excl->Count; ++i) {
        const s_CSSDep_Name& x = q.Excl->Set[i];
        if (!x.pOwner && !x.pName && x.Type == 0)
            continue;
        if ((!x.pOwner || x.pOwner == n->pOwner) && (!x.pName || x.pName == n->pName) && (x.Type == 0 || x.Type == type))
            return true;
    }
    return false;
}

bool Passes(const DepQuery& q, const s_Cssint_DepNode* n, int16_t type)
{
    return q.Owner.Keeps(n->pOwner) && q.Name.Keeps(n->pName) && !Excluded(q, n, type);
}

// The breadth-first walk over the result chain: `visit` relates one object
// to its neighbours; with a level limit the walk stops after that many levels.
template <class Visit>
int16_t Walk(DepQuery& q, Visit visit)
{
    s_CSSDep_Obj* levelLast = q.Tail;
    int16_t left = q.Levels;
    for (s_CSSDep_Obj* o = q.Head.pNext; o; o = o->pNext) {
        if (o->pCacheRef)
            if (int16_t rc = visit(o))
                return rc;
        if (q.Levels != 0 && o == levelLast) {
            levelLast = q.Tail;
            if (--left < 1)
                break;
        }
    }
    return 0;
}

// CSSObjDepends: one neighbour of `cur` through `link`. Non-zero: a failure
// with its tag in *tag.
int16_t Relate(DepQuery& q, s_CSSDep_Obj* cur, const s_DepLink* link, bool req, const char** tag)
{
    s_Cssint_DepNode* other = req ? link->pReqNode : link->pRefNode;
    const int16_t type = req ? link->ReqType : link->RefType;
    if (!Passes(q, other, type))
        return 0;
    s_CSSDep_Obj* obj = nullptr;
    if (InResult(q, other)) {
        obj = other->pDepObj;
    } else {
        if ((q.Req->ProcOpts & CSS_DEP_OPT_AMONG) || !(type & q.Req->InclTypes))
            return 0;
        *tag = "BldDepObj";
        if (int16_t rc = MakeObj(q, other, &obj))
            return rc;
    }
    *tag = "MemHeapAllocEntryDepDsc";
    return req ? Describe(q, obj, cur, link->DepMode) : Describe(q, cur, obj, link->DepMode);
}

}  // namespace

int16_t CSSTableDepViews(s_CSS_DepReq* pReq)
{
    return DepOperation("CSSTableDepViews", pReq, [](DepQuery& q) -> int16_t {
        if (int16_t rc = CommonChecks(q))
            return rc;
        if (int16_t rc = InputChecks(q))
            return rc;
        if (int16_t rc = OpenInputs(q, true))
            return rc;
        s_CSSDep_NameSet* in = q.Req->pInputSet;
        s_CSSDep_Obj* firstView = nullptr;
        for (s_CSSDep_Obj* tbl : q.Inputs) {
            for (const s_DepLink* l = tbl->pCacheRef->pHocRef; l; l = l->pNextRef) {
                if (!(l->RefType & CSS_DEP_VIEW))
                    continue;
                s_CSSDep_Obj* view = InResult(q, l->pRefNode) ? l->pRefNode->pDepObj : nullptr;
                if (!view)
                    if (int16_t rc = MakeObj(q, l->pRefNode, &view))
                        return Bubble(q, rc, "BldDepObj", __LINE__);
                if (!firstView)
                    firstView = view;
                if (int16_t rc = Describe(q, tbl, view, l->DepMode))
                    return Bubble(q, rc, "MemHeapAllocEntryDepDsc", __LINE__);
            }
            if (!tbl->pRefChain) {
                tbl->Status = CSS_DEP_NODESC;
                for (int i = 0; i < in->Count; ++i)
                    if (in->Set[i].pDepObj == tbl)
                        in->Set[i].Status = CSS_DEP_NODESC;
            }
        }
        if ((q.Req->ProcOpts & CSS_DEP_OPT_PARTIAL) && firstView)
            MarkPartial(q, firstView);
        return Results(q, __LINE__);
    });
}

int16_t CSSObjDepends(s_CSS_DepReq* pReq)
{
    return DepOperation("CSSObjDepends", pReq, [](DepQuery& q) -> int16_t {
        if (int16_t rc = CommonChecks(q))
            return rc;
        const int16_t opts = q.Req->ProcOpts;
        if (!(opts & (CSS_DEP_OPT_REQUIRES | CSS_DEP_OPT_REFERRERS)))
            return BadParm(q, "ProcOpts xxxChain", __LINE__);
        if (int16_t rc = InputChecks(q))
            return rc;
        if (int16_t rc = WalkOptions(q))
            return rc;
        if (int16_t rc = OpenInputs(q, true))
            return rc;
        const char* tag = "";
        int16_t rc = Walk(q, [&](s_CSSDep_Obj* o) -> int16_t {
            s_Cssint_DepNode* n = o->pCacheRef;
            if (opts & CSS_DEP_OPT_REQUIRES)
                for (const s_DepLink* l = n->pHocReq; l; l = l->pNextReq)
                    if (int16_t r = Relate(q, o, l, true, &tag))
                        return r;
            if (opts & CSS_DEP_OPT_REFERRERS)
                for (const s_DepLink* l = n->pHocRef; l; l = l->pNextRef)
                    if (int16_t r = Relate(q, o, l, false, &tag))
                        return r;
            return 0;
        });
        if (rc != 0)
            return Bubble(q, rc, tag, __LINE__);
        MarkUnrelated(q);
        return Results(q, __LINE__);
    });
}

int16_t CSSObjRefers(s_CSS_DepReq* pReq)
{
    return DepOperation("CSSObjRefers", pReq, [](DepQuery& q) -> int16_t {
        if (int16_t rc = CommonChecks(q))
            return rc;
        s_CSS_DepReq* r = q.Req;
        s_CSSDep_Name* obj = r->pRefObject;
        if (!obj)
            return BadParm(q, "RefObjectPtr", __LINE__);
        r->Status = 0;
        if (int16_t rc = BuildFor(q, obj->pOwner))
            return rc;
        if (int16_t rc = Enter(q, false))
            return rc;
        s_Cssint_DepNode* node = nullptr;
        int16_t rc = CSSCacheLocDep(q.Dba, obj->pOwner, obj->pName, obj->Type, &node);
        if (rc == CSSERR_CACHENOTFND) {
            KqtErrClear(&q.Op->pTd->Edata);
            r->Status = CSS_DEP_NOTFOUND;
            return Success(q, __LINE__);
        }
        if (rc != 0)
            return Bubble(q, rc, "LocateDep", __LINE__);
        if (node->ReqCnt <= 0) {
            r->Status = CSS_DEP_NODESC;
            return Success(q, __LINE__);
        }
        // One entry per requirement, as many as the set has room for.
        const int n = node->ReqCnt;
        void* blk = nullptr;
        if ((rc = rdbgfloc()->RDBGetRtnCalloc(CssDepNameSetSize(n), &blk, &q.Op->hRtn)) != 0 || !blk)
            return Bubble(q, rc ? rc : int16_t{KQT_FAILED}, "RDBGetRtnCalloc", __LINE__);
        auto* set = static_cast<s_CSSDep_NameSet*>(blk);
        set->Count = static_cast<int16_t>(n);
        int i = 0;
        for (const s_DepLink* l = node->pHocReq; l && i < n; l = l->pNextReq, ++i) {
            const s_Cssint_DepNode* req = l->pReqNode;
            // DB2 UDB: a function instance stands for the function it requires.
            if (q.Dba->DBMSType == DBMS_DB2UDB && req->Type == CSS_DEP_FUNCINST)
                for (const s_DepLink* f = req->pHocReq; f; f = f->pNextReq)
                    if (f->ReqType == CSS_DEP_FUNCTION) {
                        req = f->pReqNode;
                        break;
                    }
            set->Set[i].pOwner = req->pOwner;
            set->Set[i].pName = req->pName;
            set->Set[i].Type = req->Type;
            set->Set[i].Status = l->DepMode;
        }
        set->Count = static_cast<int16_t>(i);
        r->ResultCnt = set->Count;
        r->pRefObjSet = set;
        r->hRDBMem = q.Op->hRtn;
        q.Op->hRtn = 0;
        return Success(q, __LINE__);
    });
}

int16_t CSSTblsRelTrig(s_CSS_DepReq* pReq)
{
    return DepOperation("CSSTblsRelTrig", pReq, [](DepQuery& q) -> int16_t {
        if (int16_t rc = CommonChecks(q))
            return rc;
        if (int16_t rc = InputChecks(q))
            return rc;
        if (!(q.Req->ProcOpts & (CSS_DEP_OPT_REQUIRES | CSS_DEP_OPT_REFERRERS)))
            return BadParm(q, "xxxChain", __LINE__);
        if (q.Req->InclTypes == 0)
            return BadParm(q, "InclTypes", __LINE__);
        if (int16_t rc = WalkOptions(q))
            return rc;
        if (int16_t rc = OpenInputs(q, false))
            return rc;
        int16_t rc = Walk(q, [&](s_CSSDep_Obj* o) -> int16_t {
            for (const s_DepLink* t = o->pCacheRef->pHocRef; t; t = t->pNextRef) {
                if (t->RefType != CSS_DEP_TRIGGER)
                    continue;
                for (const s_DepLink* l = t->pRefNode->pHocReq; l; l = l->pNextReq) {
                    if (l->ReqType != CSS_DEP_TABLE || !Passes(q, l->pReqNode, l->ReqType) || InResult(q, l->pReqNode))
                        continue;
                    s_CSSDep_Obj* tbl = nullptr;
                    if (int16_t r = MakeObj(q, l->pReqNode, &tbl))
                        return r;
                }
            }
            return 0;
        });
        if (rc != 0)
            return Bubble(q, rc, "BldDepObj", __LINE__);
        MarkUnrelated(q);
        return Results(q, __LINE__);
    });
}
