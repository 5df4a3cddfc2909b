// cssctri0 - routines and triggers: one procedure, function or package
// described from the cache (CSSGetProcedure, CSSGetFunction, CSSGetPackage),
// the routines whose creator and name match two patterns as the driver lists
// them (CSSProcList), and a table's triggers copied from the cache into
// return memory (CSSTblTriggers).
#include "cssnobj.h"

namespace {

// Single-object lookups and the routine list are table-driven: a constant record supplies the
// names, the driver or cache call and the copy step, and the shared CssLookup or CssList does the
// work. Type-specific records pass through those shared functions as void pointers and are cast
// back inside the callbacks. CSSTblTriggers works by itself: it resolves the table handle, has the
// triggers cached, then builds a linked list in return memory and hands it over.
constexpr const char* kModule = "cssctri0";
// Tested by the support check of kProcList, which lets a request with this bit through for Oracle
// alone.
constexpr int16_t kPackageBit = 4;

const char* Str(const char* s) { return s ? s : ""; }

// Procedures and functions describe themselves alike.
template <class Int, class Out>
void CopyRoutine(const void* rec, void* out)
{
    // The casts are unchecked, so a lookup record must pair this copy with a locate call for the
    // same Int type and an output of type Out.
    const auto* r = static_cast<const Int*>(rec);
    auto* o = static_cast<Out*>(out);
    o->pOwner = r->pCid->pCIDName;
    o->pName = r->pName;
    o->TextLen = r->TextLen;
    o->EleRef = r->EleRef;
}

// Packages need their own copy because they carry two lengths: TextPLen becomes TextLen and
// TextBLen becomes BodyLen. The names are passed on as the cache's pointers.
void CopyPkg(const void* rec, void* out)
{
    const auto* p = static_cast<const s_CSSIntPkg*>(rec);
    auto* o = static_cast<s_CSS_PACKAGE*>(out);
    o->pOwner = p->pCid->pCIDName;
    o->pName = p->pName;
    o->TextLen = p->TextPLen;
    o->BodyLen = p->TextBLen;
    o->EleRef = p->EleRef;
}

const CssLookupKind kGetPrc = {
    kModule, "CSSGetProcedure", "CSSLocatePrc",
    [](const char* d, const char* c, const char* n, void** r) {
        // The shared lookup holds the result as void*, so its address is reinterpreted for the
        // typed locate call. The copy function named below must expect the same record type.
        return CSSLocatePrc(d, c, n, reinterpret_cast<s_CSSIntPrc**>(r));
    },
    CopyRoutine<s_CSSIntPrc, s_CSS_PROCEDURE>,
};

// Shares the copy template with procedures, instantiated for the function types.
const CssLookupKind kGetFun = {
    kModule, "CSSGetFunction", "CSSLocateFun",
    [](const char* d, const char* c, const char* n, void** r) {
        return CSSLocateFun(d, c, n, reinterpret_cast<s_CSSIntFun**>(r));
    },
    CopyRoutine<s_CSSIntFun, s_CSS_FUNCTION>,
};

const CssLookupKind kGetPkg = {
    kModule, "CSSGetPackage", "CSSLocatePkg",
    [](const char* d, const char* c, const char* n, void** r) {
        return CSSLocatePkg(d, c, n, reinterpret_cast<s_CSSIntPkg**>(r));
    },
    CopyPkg,
};

// Packages only for Oracle; no routines through ODBC.
const CssListKind kProcList = {
    kModule, "CSSProcList",
    [](const s_CSS_IntDBAlias* d, int16_t kind) {
        // A kind of 5 contains bit 4 and so passes for Oracle only, while a kind of 3 passes for
        // each type but ODBC.
        return d->DBMSType != DBMS_ODBC && (!(kind & kPackageBit) || d->DBMSType == DBMS_ORACLE);
    },
    "NO_DBMS_SUPPORT", false, "CreatorID", "ProcedureName", "ProcType", 7, "%_", CSSERR_OBJ_NOT_FOUND,
    "CSSDBMSGetProcList",
    [](const CSS_DBMSFvec* v) { return v->pCssGetPrcList != nullptr; },
    [](const CSS_DBMSFvec* v, s_RDBConnCB* c, void* r) { return v->pCssGetPrcList(c, static_cast<s_CSS_FLCtlRec*>(r)); },
};

// One element of the result from a cached trigger.
void FillTrigger(s_CSSTrigger* e, const s_CSS_IntTbl* t, const s_CSS_IntTri* r)
{
    // The table's names come from t and the trigger's from r, since the trigger's owner is kept
    // separately from the table's.
    e->pTblOwner = t->pCID->pCIDName;
    e->pTblName = t->pTblName;
    e->pOwner = r->pOwner;
    e->pName = r->pName;
    // Reduced to 0 or 1; the fields below are taken over unchanged.
    e->Enabled = r->Enabled ? 1 : 0;
    e->Insert = r->Ins;
    e->Update = r->Upd;
    e->Delete = r->Del;
    e->Timing = r->Timing;
    e->Mode = r->Mode;
}

}  // namespace

// The wrapper's typed output must match kGetPrc, because CssLookup receives it as an untyped
// pointer.
int16_t CSSGetProcedure(const char* pDBAliasName, const char* pCreatorID, const char* pPrcName,
                        s_CSS_PROCEDURE* pProcedure)
{
    return CssLookup(kGetPrc, pDBAliasName, pCreatorID, pPrcName, pProcedure);
}

int16_t CSSGetFunction(const char* pDBAliasName, const char* pCreatorID, const char* pFunName, s_CSS_FUNCTION* pFunction)
{
    return CssLookup(kGetFun, pDBAliasName, pCreatorID, pFunName, pFunction);
}

int16_t CSSGetPackage(const char* pDBAliasName, const char* pCreatorID, const char* pPkgName, s_CSS_PACKAGE* pPackage)
{
    return CssLookup(kGetPkg, pDBAliasName, pCreatorID, pPkgName, pPackage);
}

int16_t CSSProcList(const char* pDBAliasName, const char* pCidPattern, const char* pProcPattern, int16_t ProcType,
                    s_CSSProcList** ppProc, CSS_PHRTN phRDBMem)
{
    // Zeroed first, and local to the call: req holds the addresses of its fields, so it has to
    // live until CssList returns.
    s_CSS_FLCtlRec r{};
    // Tells the shared code where this record keeps its alias, heap, list head, kind, pattern mode
    // and name fields, so CssList needs no knowledge of the record's type.
    const CssListReq req{&r, &r.pDBA, &r.hListHeap, reinterpret_cast<void**>(&r.pPrcList), &r.SubType, &r.SelMode,
                         r.CidName, r.PrcName};
    return CssList(kProcList, pDBAliasName, pCidPattern, pProcPattern, ProcType, req, reinterpret_cast<void**>(ppProc),
                   phRDBMem);
}

// Unlike CSSProcList, this reads cached trigger records and makes its own elements, although the
// names inside them still point to the cache's strings.
int16_t CSSTblTriggers(RDB_TblDef* pdTbl, s_CSSTrigger** ppTriList, CSS_PHRTN phRDBMem)
{
    return CssOperation(kModule, "CSSTblTriggers", [&](CssOp* op) -> int16_t {
        if (pdTbl)
            CssOpTrcEntry(op, __LINE__, "%s.%s.%s", Str(pdTbl->pDBAliasName), Str(pdTbl->pCIDName),
                          Str(pdTbl->pObjName));
        if (!ppTriList || !phRDBMem)
            return CssOpReturnError(op, CSSERR_INVALID_PARM, "CSSERR_INVALID_PARM", __LINE__,
                                    ppTriList ? "phRDBMem" : "ppTriList");
        *ppTriList = nullptr;
        *phRDBMem = 0;
        s_CSS_IntObj* obj = nullptr;
        if (int16_t rc = CssOpHandleObj(op, pdTbl, &obj))
            return rc;
        s_CSS_IntTbl* t = obj->pTbl;
        // Taken from the table's cached alias record, once the handle has been resolved.
        const char type = t->pDBAlias->DBMSType;
        if (type == DBMS_ODBC || type == DBMS_DB2MVS) {
            KqtErrPush(&op->pTd->Edata, 0, CSSERR_INFO_UNAVAIL, "NO_DBMS_SUPPORT");
            return CssOpReturnError(op, CSSERR_INFO_UNAVAIL, "CSSERR_INFO_UNAVAIL", __LINE__);
        }
        // Tests the table record, not the handle's own type, so an alias that leads to a table
        // passes and a view is refused.
        if (t->Type != 'T')
            return CssOpReturnError(op, CSSERR_NOT_TABLE, "CSSERR_NOT_TABLE", __LINE__);
        int16_t rc = CSSGetTblTri(t);
        if (rc == CSSERR_CACHENOTFND)
            return CssOpSuccess(op, __LINE__);   // no triggers: both results null
        if (rc != 0)
            return CssOpBubble(op, rc, "CSSGetTblTri", __LINE__);
        KQT_HHEAP heap = 0;
        if ((rc = rdbgfloc()->RDBOpenRtnHeap(1, &heap, &op->hRtn)) != 0)
            return CssOpBubble(op, rc, "RDBOpenRtnHeap", __LINE__);
        s_CSSTrigger* first = nullptr;
        // If an allocation fails partway, the function leaves with *ppTriList still null, so a
        // partial chain is not shown to the caller.
        for (const s_CSS_IntTri* r = CssFirstTri(t); r; r = r->pNext) {
            void* blk = nullptr;
            if ((rc = memgfloc()->MemHeapAllocEntry(heap, sizeof(s_CSSTrigger), &blk)) != 0)
                return CssOpBubble(op, rc, "MemHeapAllocEntry", __LINE__);
            auto* e = static_cast<s_CSSTrigger*>(blk);
            *e = s_CSSTrigger{};
            FillTrigger(e, t, r);
            // At the head: the result lists the cache's chain in reverse.
            e->pNext = first;
            // For a cached chain A, B, C the list grows as A, then B A, then C B A.
            first = e;
        }
        return CssOpHandOver(op, ppTriList, first, phRDBMem, __LINE__);
    });
}
