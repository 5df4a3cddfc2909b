// csscidx0 - the index operations: the indexes of a table handle from the
// index cache, filtered by kind (CSSTblIndexes), and the indexes of a whole
// DB alias straight from the driver, optionally leaving out the tables whose
// primary key is defined in the directory (CSSIdxList).
#include "cssclrd.h"
#include "cssint.h"

namespace {

constexpr const char* kModule = "csscidx0";

// Trace arguments go to %s, which must not be given a null pointer.
const char* Str(const char* s) { return s ? s : ""; }

// Whether a cached index belongs in a list of the given kind.
bool Listed(const s_CSSIntIdx* x, int16_t kind)
{
    // These kinds are left out whatever the caller asks for, even with a blank.
    if (x->Join || x->IOTManaged || x->LOBManaged || x->EmptyUnqRel)
        return false;
    // A unique index that is not clustering is listed for ' ' and 'U' but not for 'C'. An unknown
    // kind matches nothing and is not reported as an error.
    return kind == ' ' || (kind == 'U' && x->UniqueFlag) || (kind == 'C' && x->ClusterFlag);
}

// Copies one cached index into the return heap. The names are copied as pointers, so the entry
// shares their text with the cache. The caller links the entry into its list.
int16_t CopyIndex(KQT_HHEAP heap, const s_CSSIntIdx* x, s_CSSIndexList** out)
{
    void* blk = nullptr;
    // The size depends on NumCols because the column array is part of the entry, which is why all
    // columns fit in this one allocation.
    if (int16_t rc = memgfloc()->MemHeapAllocEntryLong(heap, static_cast<uint32_t>(CssIndexListBytes(x->NumCols)), &blk))
        return rc;
    auto* e = static_cast<s_CSSIndexList*>(blk);
    e->pCreatorID = x->pCreatorID;
    e->pIndexName = x->pIndexName;
    e->UniqueFlag = x->UniqueFlag;
    e->ClusterFlag = x->ClusterFlag;
    e->PartialFlag = x->PartialFlag;
    e->UDB52Incl = x->UDB52Incl;
    e->PKIdx = x->PrimaryKey;
    e->Functional = x->Functional;
    e->HighKeyCnt = x->HighKeyCnt;
    e->NumCols = x->NumCols;
    for (int i = 0; i < x->NumCols; ++i) {
        e->Col[i].pColName = x->Col[i].pColName;
        e->Col[i].Ordering = x->Col[i].Ordering;
        e->Col[i].IsExpr = x->Col[i].IsExpr;
    }
    *out = e;
    return 0;
}

// The driver's index list, in its catalog read bracket; *tag names what failed.
int16_t ReadIdxList(CssOp* op, s_RDBConnCB* conn, CSS_ILCtlRec* rec, const char** tag)
{
    CSS_DBMSFvec* v = CssConnVec(conn);
    *tag = "CSSDBMSGetIdxList";
    // A driver may lack this function. The tag is already set by then, so the caller can report
    // this return like a failed read.
    if (!v->pCssGetIdxList) {
        KqtErrPush(&op->pTd->Edata, 1, CSSERR_INFO_UNAVAIL, "pCssGetIdxList");
        return CSSERR_INFO_UNAVAIL;
    }
    CssOpTrcDetail(op, __LINE__, "%s ExcTbl=%hd InclType=%hd", rec->pDBA->pName, rec->ExclType, rec->InclType);
    return CssOpListRead(op, conn, "CSSDBMSGetIdxList", tag, [&]() -> int16_t {
        int16_t rc = v->pCssGetIdxList(conn, rec);
        if (rc == CSSERR_CACHENOTFND) {
            // No index: an empty list.
            rec->pIdxList = nullptr;
            // Pointer and count are reset together, and the code becomes 0 so that the read counts
            // as successful.
            rec->NumRecs = 0;
            rc = 0;
        }
        return rc;
    });
}

}  // namespace

int16_t CSSTblIndexes(RDB_TblDef* pdTbl, int16_t ListTypeFlag, s_CSSIndexList** ppIdxList, CSS_PHRTN phRDBMem)
{
    return CssOperation(kModule, "CSSTblIndexes", [&](CssOp* op) -> int16_t {
        if (!ppIdxList || !phRDBMem)
            return CssOpReturnError(op, CSSERR_INVALID_PARM, "CSSERR_INVALID_PARM", __LINE__,
                                    ppIdxList ? "phRDBMem" : "ppIdxList");
        *ppIdxList = nullptr;
        *phRDBMem = 0;
        // A null handle only skips the trace here; CssOpHandleObj then rejects it as invalid.
        if (pdTbl)
            CssOpTrcEntry(op, __LINE__, "%s.%s.%s", Str(pdTbl->pDBAliasName), Str(pdTbl->pCIDName),
                          Str(pdTbl->pObjName));
        s_CSS_IntObj* obj = nullptr;
        if (int16_t rc = CssOpHandleObj(op, pdTbl, &obj))
            return rc;
        s_CSS_IntTbl* t = obj->pTbl;
        char type, status;
        {
            // Type and status are read under one lock, so the view test below sees a pair that
            // belongs together.
            std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
            type = t->Type;
            status = t->Status;
        }
        if (type == 'V' && status != 'V')
            return CssOpReturnError(op, CSSERR_INVALID_VIEW, "CSSERR_INVALID_VIEW", __LINE__);
        // Must come before CssTblIdx below, which reads the list this call provides.
        int16_t rc = CSSGetTblIdx(t);
        if (rc == CSSERR_CACHENOTFND)
            return CssOpSuccess(op, __LINE__);   // no index: an empty list
        if (rc != 0)
            return CssOpBubble(op, rc, "CSSGetTblIdx", __LINE__);
        KQT_HHEAP heap = 0;
        // The handle goes into op->hRtn, so a failure while copying frees the entries made so far.
        if ((rc = rdbgfloc()->RDBOpenRtnHeap(1, &heap, &op->hRtn)) != 0)
            return CssOpBubble(op, rc, "RDBOpenRtnHeap", __LINE__);
        s_CSSIndexList* head = nullptr;
        for (const s_CSSIntIdx* x = CssTblIdx(t); x; x = x->pNext) {
            if (!Listed(x, ListTypeFlag))
                continue;
            s_CSSIndexList* e = nullptr;
            if ((rc = CopyIndex(heap, x, &e)) != 0)
                return CssOpBubble(op, rc, "MemHeapAllocEntry", __LINE__);
            // Each entry goes in front, so the result runs in reverse: cached indexes A, B, C come
            // out as C, B, A.
            e->pNext = head;
            head = e;
        }
        if ((rc = CSSUnBindChain(0, 0, CSS_UNBIND_ALL)) != 0)
            return CssOpBubble(op, rc, "UnLock CS Cache", __LINE__);
        return CssOpHandOver(op, ppIdxList, head, phRDBMem, __LINE__);
    });
}

int16_t CSSIdxList(const char* pDBAliasName, int16_t ExcludeTable, int16_t IncludeType,
                   s_CSSDbmsIndexList** ppIDXList, CSS_PHRTN phRDBMem)
{
    // Both live outside the operation's body, so they outlast the driver call that reads the
    // exclusion list and are released however the operation ends.
    s_CSS_Rel_TblHdr excl{};
    KQT_HRTN hDir = 0;
    // The exclusion list and the directory's key list live only for the call.
    struct Release {
        // References, because the handles are still zero here and are set only while the operation
        // runs; the destructor must see their final values.
        s_CSS_Rel_TblHdr& X;
        KQT_HRTN& D;
        ~Release()
        {
            if (X.hRDBMem)
                rdbgfloc()->RDBFreeMem(X.hRDBMem);
            if (D)
                rdbgfloc()->RDBFreeMem(D);
        }
    } release{excl, hDir};
    return CssOperation(kModule, "CSSIdxList", [&](CssOp* op) -> int16_t {
        CssOpTrcEntry(op, __LINE__, "%s ExcTbl=%hd InclType=%hd", Str(pDBAliasName), ExcludeTable, IncludeType);
        if (!ppIDXList || !phRDBMem)
            return CssOpReturnError(op, CSSERR_INVALID_PARM, "CSSERR_INVALID_PARM", __LINE__,
                                    ppIDXList ? "phRDBMem" : "ppIDXList");
        *ppIDXList = nullptr;
        *phRDBMem = 0;
        CSS_ILCtlRec rec{};
        if (int16_t rc = CssOpLocateAlias(op, pDBAliasName, "DBaliasName", &rec.pDBA))
            return rc;
        // ODBC aliases are refused before a catalog connection is asked for.
        if (rec.pDBA->DBMSType == DBMS_ODBC)
            return CssOpReturnError(op, CSSERR_INFO_UNAVAIL, "CSSERR_INFO_UNAVAIL", __LINE__, "ODBC DBAlias");
        s_RDBConnCB* conn = nullptr;
        if (int16_t rc = CssCtlgConn(rec.pDBA, &conn))
            return CssOpBubble(op, rc, "RDBGetCtlgConn", __LINE__);
        // The value is a set of bits, and 0 excludes nothing. Only bit 1 is acted on here: 5
        // contains it and reads the directory, 4 does not. The whole value also goes to the driver
        // in rec.
        if (ExcludeTable < 0 || ExcludeTable > 7)
            return CssOpReturnError(op, CSSERR_INVALID_PARM, "CSSERR_INVALID_PARM", __LINE__, "ExcludeTable");
        // Unlike ExcludeTable, 0 is refused.
        if (IncludeType < 1 || IncludeType > 7)
            return CssOpReturnError(op, CSSERR_INVALID_PARM, "CSSERR_INVALID_PARM", __LINE__, "IncludeType");
        rec.ExclType = ExcludeTable;
        rec.InclType = IncludeType;
        if (ExcludeTable & 1) {
            s_DSSPKList* keys = nullptr;
            // The two "%" patterns ask for the keys of all creators and tables under the alias.
            int16_t rc = dssgfloc()->IdxPK(pDBAliasName, "%", "%", &keys, &hDir);
            if (rc == KQT_FAILED)
                return CssOpBubble(op, rc, "DSSIdxPK", __LINE__);
            // Any code other than 0 and KQT_FAILED is taken as no keys, so the list is then read
            // without exclusions.
            for (const s_DSSPKList* k = rc == 0 ? keys : nullptr; k; k = k->pNext)
                if ((rc = CSSAddTblList(&excl, pDBAliasName, k->TblCreator, k->TblName)) != 0)
                    return CssOpBubble(op, rc, "CSSAddTblList", __LINE__);
            // With no table added, pExclList stays null and the driver gets no exclusion list.
            if (excl.p1stTbl)
                rec.pExclList = &excl;
        }
        // The driver is handed this heap in rec, so its entries can go to the caller without
        // another copy.
        if (int16_t rc = rdbgfloc()->RDBOpenRtnHeap(1, &rec.hListHeap, &op->hRtn))
            return CssOpBubble(op, rc, "RDBOpenRtnHeap", __LINE__);
        const char* tag = nullptr;
        if (int16_t rc = ReadIdxList(op, conn, &rec, &tag))
            return CssOpBubble(op, rc, tag, __LINE__);
        if (rec.pIdxList) {
            *ppIDXList = rec.pIdxList;
            *phRDBMem = op->hRtn;
            // The caller now owns the memory; a handle left here could let a later failure exit
            // free the list it was just given.
            op->hRtn = 0;
        }
        return CssOpSuccess(op, __LINE__);
    });
}
