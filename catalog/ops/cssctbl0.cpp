// cssctbl0 - the table operations: a table handle by name (CSSGetTblHandle),
// the attributes of a table or view (CSSTblAttr), the tables, views, aliases
// and synonyms of an alias listed by the driver (CSSTblList), and the base
// tables of a view (CSSBaseTbls).
#include "cssint.h"

namespace {

// Every public operation here runs its body as a lambda inside CssOperation and leaves through a
// CssOp exit helper, or passes on the code CssOpHandleObj gave it. A name or handle is first
// resolved to a cached object, whose table record is then sampled with ViewOf to choose the path.
// CSSTblList differs: it fills a control record and lets the driver build the list. Results that
// need storage are built in a return heap kept in op->hRtn and reach the caller through
// CssOpHandOver as the last step, so the output pointers stay null on failure.
constexpr const char* kModule = "cssctbl0";

// Serves the trace lines, where a null must not reach %s. The checks and lookups still get the
// caller's own pointer, so null and empty remain distinct there.
const char* Str(const char* s) { return s ? s : ""; }

// Both '%' and '_' count, so a name such as EMP_X is treated as a pattern. The argument must not
// be null.
bool HasPattern(const char* s) { return std::strpbrk(s, "%_") != nullptr; }

// What a table record shows a caller, read under the record mutex.
struct TblView {
    // 'V' marks a view. CSSBaseTbls accepts 'T' and 'V' and answers not found for other values.
    char Type;
    // Looked at for views: a status other than 'V' makes CSSTblAttr and CSSBaseTbls stop with
    // CSSERR_INVALID_VIEW.
    char Status;
    bool PosUpdDel;
    // False sends CSSBaseTbls to CSSCacheAscTbl before it reads the base tables of a view.
    bool Mapped;
};

// Returns copies, so the mutex is free again when the caller decides what to do. The four values
// belong to one moment and do not follow later changes to the record.
TblView ViewOf(const s_CSS_IntTbl* t)
{
    std::shared_lock<KqtReadMostlyLock> lk(CssRecordMutex());
    return TblView{t->Type, t->Status, static_cast<bool>(t->PosUpdDel), static_cast<bool>(t->ViewMapDone)};
}

// The attributes of CSSTblAttr's answer; true when one with a state was
// asked for and is not available.
bool Deliver(const s_CSS_IntObj* obj, const s_CSSTblAttrReq& q, s_CSSTblAttr* out)
{
    const s_CSS_IntTbl* t = obj->pTbl;
    // Held over all the copying, so that an availability state and the value it vouches for are
    // read together.
    std::shared_lock<KqtReadMostlyLock> lk(CssRecordMutex());
    bool missing = false;
    // Decides whether one attribute is copied and notes a miss on the way. If Updatable and Label
    // are asked for and Updatable alone is available, Updatable is delivered, Label is skipped and
    // missing becomes true. An attribute not asked for leaves both out and missing untouched.
    auto state = [&](bool asked, unsigned avail) {
        missing = missing || (asked && avail != CSS_AVAIL_YES);
        return asked && avail == CSS_AVAIL_YES;
    };
    if (q.GetViewStatus) {
        out->ViewStatus = t->Status;
        out->ViewStatusAvail = 1;
    }
    if (q.GetBaseTblCnt) {
        // A record that is not a view is its own single base table. A view without a base table
        // list counts 0.
        out->BaseTblCnt = t->Type != 'V' ? 1 : t->pViewBaseTbl ? t->pViewBaseTbl->NumTbls : 0;
        out->BaseTblCntAvail = 1;
    }
    if (state(q.GetUpdatable, t->UpdatableAvail)) {
        out->Updatable = t->Updatable;
        out->UpdatableAvail = 1;
    }
    if (state(q.GetInsertable, t->InsertableAvail)) {
        out->Insertable = t->Insertable;
        out->InsertableAvail = 1;
    }
    if (state(q.GetDeletable, t->DeletableAvail)) {
        out->Deletable = t->Deletable;
        out->DeletableAvail = 1;
    }
    if (state(q.GetLabel, t->LabelAvail)) {
        // Hands out the pointer held in the record; the text is not copied.
        out->pLabel = t->pLabel;
        out->LabelAvail = 1;
    }
    if (state(q.GetRowCount, t->RowCountAvail)) {
        out->RowCount = t->RowCount;
        out->RowCountAvail = 1;
    }
    // One state covers the three counts, so they are delivered together or not at all.
    if (state(q.GetTrigCnt, t->TrigCntAvail)) {
        out->InsTrigCnt = t->InsTrigCnt;
        out->UpdTrigCnt = t->UpdTrigCnt;
        out->DelTrigCnt = t->DelTrigCnt;
        out->TrigCntAvail = 1;
    }
    // An alias or synonym shows the table it stands for.
    if (q.GetBaseCID) {
        out->BaseCID = t->pCID->pCIDName;
        out->BaseCIDAvail = 1;
    }
    if (q.GetBaseName) {
        out->BaseName = t->pTblName;
        out->BaseNameAvail = 1;
    }
    if (q.GetRemote) {
        out->Remote = t->RemoteObj;
        out->RemoteAvail = 1;
    }
    if (q.GetRemoteLoc) {
        // For a local object the answer is a null location, still marked as available.
        out->RemoteLoc = t->RemoteObj ? t->pCID->pQualName : nullptr;
        out->RemoteLocAvail = 1;
    }
    // Written whatever was asked for, with no availability flag of its own.
    out->OracleIOT = t->Ora8IOT;
    return missing;
}

// The base tables of a view in the order of pViewBaseTbl, or the table itself.
int FillBaseTbls(const s_CSS_IntTbl* t, s_CSS_BaseTbl* out)
{
    // Takes the three name pointers as they are, so an element needs no string storage in the
    // result block but depends on the cached names.
    auto ref = [](const s_CSS_IntTbl* b) {
        return s_CSSTblRef{b->pDBAlias->pName, b->pCID->pCIDName, b->pTblName};
    };
    // The list of base tables is not touched on this path, hence no lock.
    if (t->Type != 'V') {
        out->Tbl[0] = ref(t);
        return out->NumTbls = 1;
    }
    std::shared_lock<KqtReadMostlyLock> lk(CssRecordMutex());
    // Needs a non-null pViewBaseTbl and room in out for NumTbls elements. CSSBaseTbls meets this
    // by stopping on a count of 0 and sizing the block from BaseTblCount.
    for (int i = 0; i < t->pViewBaseTbl->NumTbls; ++i)
        out->Tbl[i] = ref(t->pViewBaseTbl->Tbl[i]);
    return out->NumTbls = t->pViewBaseTbl->NumTbls;
}

// Gives the size that FillBaseTbls needs. A view whose list is null yields 0 instead of a null
// access, and CSSBaseTbls turns that 0 into an error.
int BaseTblCount(const s_CSS_IntTbl* t)
{
    if (t->Type != 'V')
        return 1;
    std::shared_lock<KqtReadMostlyLock> lk(CssRecordMutex());
    return t->pViewBaseTbl ? t->pViewBaseTbl->NumTbls : 0;
}

// The driver's catalog read of CSSTblList, in its bracket (the commits'
// answers do not count here); *tag names what failed.
int16_t ReadTblList(CssOp* op, s_RDBConnCB* conn, CSS_TLCtlRec* rec, const char* alias, const char** tag)
{
    CSS_DBMSFvec* v = CssConnVec(conn);
    *tag = "CSSDBMSGetTblList";
    // A null entry means this driver offers no table list. The tag is already set, so the caller's
    // CssOpBubble has a name to report on this path too.
    if (!v->pCssGetTblList) {
        KqtErrPush(&op->pTd->Edata, 1, CSSERR_INFO_UNAVAIL, "pCssGetTblList");
        return CSSERR_INFO_UNAVAIL;
    }
    CssOpTrcDetail(op, __LINE__, "%s.%s.%s", alias, rec->CidName, rec->TblName);
    // The driver call travels as a lambda so that CssOpConsistentCall can put its own steps around
    // it. It also gets tag, to name the step that failed.
    return CssOpConsistentCall(op, conn, "CSSDBMSGetTblList", tag, [&] { return v->pCssGetTblList(conn, rec); });
}

}  // namespace

// Locates the object, samples its table record and builds the handle in a local, which is copied
// to *pdTable at the very end. On an error the caller's handle therefore keeps its old content.
int16_t CSSGetTblHandle(const char* pDBAliasName, const char* pCreatorID, const char* pTableName, RDB_TblDef* pdTable)
{
    return CssOperation(kModule, "CSSGetTblHandle", [&](CssOp* op) -> int16_t {
        CssOpTrcEntry(op, __LINE__, "%s.%s.%s", Str(pDBAliasName), Str(pCreatorID), Str(pTableName));
        if (!pdTable)
            return CssOpReturnError(op, CSSERR_INVALID_PARM, "CSSERR_INVALID_PARM", __LINE__, "pdTable");
        if (!pTableName)
            return CssOpReturnError(op, CSSERR_INVALID_PARM, "CSSERR_INVALID_PARM", __LINE__, "TableName");
        s_CSS_IntObj* obj = nullptr;
        int16_t rc = CSSLocateTbl(pDBAliasName, nullptr, pCreatorID, pTableName, &obj);
        // The cache's own not-found code is replaced here by the table-specific one that callers
        // see.
        if (rc == CSSERR_CACHENOTFND)
            rc = CSSERR_TBL_NOT_FOUND;
        if (rc != 0)
            return CssOpBubble(op, rc, "CSSLocateTbl", __LINE__);
        const TblView tv = ViewOf(obj->pTbl);
        RDB_TblDef h{};
        // The names in the handle are the cache's pointers, not copies. CSSDBMSService relies on
        // this when it compares alias names by address.
        h.pDBAliasName = obj->pDBAlias->pName;
        h.DBMSType = obj->pDBAlias->DBMSType;
        h.pQualName = obj->pCID->pQualName;
        h.pCIDName = obj->pCID->pCIDName;
        h.QualDelimNeeded = obj->pCID->QualDelimNeeded;
        h.CIDDelimNeeded = obj->pCID->CIDDelimNeeded;
        h.pObjName = obj->pObjName;
        h.ObjDelimNeeded = obj->DelimNeeded;
        // Type comes from the object that was named, BaseType below from the table record it leads
        // to. For an alias or synonym the two can differ.
        h.Type = obj->Type;
        h.PosUpdDelValid = tv.PosUpdDel;
        h.BaseType = tv.Type;
        h.pCacheObj = obj;
        // Stamped while the locate's locks keep the cache as it is.
        CssStampHandle(op->pDb, &h);
        *pdTable = h;
        return CssOpSuccess(op, __LINE__);
    });
}

// The request structure is input and working storage at once: flags are cleared in it and
// CSSGetTblAttr receives it, so the caller may find it changed afterwards.
int16_t CSSTblAttr(RDB_TblDef* pdTbl, s_CSSTblAttrReq* pParmTblAttrReq, s_CSSTblAttr* pTblAttr)
{
    return CssOperation(kModule, "CSSTblAttr", [&](CssOp* op) -> int16_t {
        if (pdTbl)
            CssOpTrcEntry(op, __LINE__, "Type=%c %s.%s.%s", pdTbl->Type ? pdTbl->Type : ' ', Str(pdTbl->pDBAliasName),
                          Str(pdTbl->pCIDName), Str(pdTbl->pObjName));
        if (!pParmTblAttrReq)
            return CssOpReturnError(op, CSSERR_INVALID_PARM, "CSSERR_INVALID_PARM", __LINE__, "pParmTblAttrReq");
        if (!pTblAttr)
            return CssOpReturnError(op, CSSERR_INVALID_PARM, "CSSERR_INVALID_PARM", __LINE__, "pTblAttr");
        // The cache and alias chain filters stay held from here on: nothing
        // is read from the cache without them.
        s_CSS_IntObj* obj = nullptr;
        // A failure is returned as it stands, without a further exit helper. A null pdTbl also
        // arrives here, since the trace above merely skips it.
        if (int16_t rc = CssOpHandleObj(op, pdTbl, &obj))
            return rc;
        s_CSS_IntTbl* t = obj->pTbl;
        s_CSSTblAttrReq& q = *pParmTblAttrReq;
        TblView tv = ViewOf(t);
        // Status has a meaning for views alone, so the request is dropped and Deliver leaves
        // ViewStatus as it was.
        if (tv.Type != 'V')
            q.GetViewStatus = 0;
        // The status is delivered along with the error, even if it was not asked for, so the
        // caller can see why the view was refused.
        if (tv.Type == 'V' && tv.Status != 'V') {
            pTblAttr->ViewStatus = tv.Status;
            pTblAttr->ViewStatusAvail = 1;
            return CssOpReturnError(op, CSSERR_INVALID_VIEW, "CSSERR_INVALID_VIEW", __LINE__);
        }
        // CSSGetTblAttr fetches what is asked and not yet known.
        if (int16_t rc = CSSGetTblAttr(t, &q)) {
            if (rc == CSSERR_CACHENOTFND)
                rc = CSSERR_TBL_NOT_FOUND;
            return CssOpBubble(op, rc, "CSSGetTblAttr", __LINE__);
        }
        // By now the available attributes have been stored in pTblAttr, so the warning comes with
        // a usable partial answer.
        if (Deliver(obj, q, pTblAttr))
            return CssOpWarning(op, CSSWARN_ATTR_NOT_AVAIL, "CSSWARN_ATTR_NOT_AVAIL", __LINE__);
        return CssOpSuccess(op, __LINE__);
    });
}

// Checks the arguments, turns them into a CSS_TLCtlRec and lets the driver fill its list. The
// outputs are cleared before the first lookup, so later failures leave them null.
int16_t CSSTblList(const char* pDBAliasName, const char* pCreatorID, const char* pTableName, int16_t ListTypeFlag,
                   int16_t GetRowCount, s_CSSTblList** ppTblList, CSS_PHRTN phRDBMem)
{
    return CssOperation(kModule, "CSSTblList", [&](CssOp* op) -> int16_t {
        CssOpTrcEntry(op, __LINE__, "%s.%s.%s", Str(pDBAliasName), Str(pCreatorID), Str(pTableName));
        if (!ppTblList || !phRDBMem)
            return CssOpReturnError(op, CSSERR_INVALID_PARM, "CSSERR_INVALID_PARM", __LINE__,
                                    ppTblList ? "phRDBMem" : "ppTblList");
        *ppTblList = nullptr;
        *phRDBMem = 0;
        CSS_TLCtlRec rec{};
        // 'Z' stands in for a kind that was not selected; the flag tests below overwrite the
        // selected ones.
        rec.EleType1 = rec.EleType2 = rec.EleType3 = rec.EleType4 = 'Z';
        ERR_ExtErr* err = &op->pTd->Edata;
        if (CSSCacheLocDBA(pDBAliasName, &rec.pDBA) != 0) {
            // Whatever code the lookup returned, the caller gets CSSERR_INVALID_PARM with the
            // alias as the parameter at fault.
            KqtErrPush(err, 1, CSSERR_INVALID_PARM, "DBaliasName");
            return CssOpBubble(op, CSSERR_INVALID_PARM, "LocateDBAlias", __LINE__);
        }
        s_RDBConnCB* conn = nullptr;
        if (int16_t rc = CssCtlgConn(rec.pDBA, &conn))
            return CssOpBubble(op, rc, "RDBGetCtlgConn", __LINE__);
        // Patterns go to the driver whole or not at all.
        const char* bad = !pCreatorID || std::strlen(pCreatorID) >= sizeof rec.CidName  ? "CreatorID"
                          : !pTableName || std::strlen(pTableName) >= sizeof rec.TblName ? "TableName"
                          : (ListTypeFlag & 0xF) == 0                                    ? "ListTypeFlag"
                                                                                         : nullptr;
        // The first failing test names the parameter. A length equal to the field size is refused
        // because the terminator would not fit, and flags such as 0x10 are refused because none of
        // the low four bits is set.
        if (bad)
            return CssOpReturnError(op, CSSERR_INVALID_PARM, "CSSERR_INVALID_PARM", __LINE__, bad);
        // The bits combine freely: 5 is 1 + 4, giving 'T' in EleType1 and 'A' in EleType3 while
        // the other two stay 'Z'.
        if (ListTypeFlag & 0x1)
            rec.EleType1 = 'T';
        if (ListTypeFlag & 0x2)
            rec.EleType2 = 'V';
        if (ListTypeFlag & 0x4)
            rec.EleType3 = 'A';
        if (ListTypeFlag & 0x8)
            rec.EleType4 = 'S';
        rec.SetRowCnt = GetRowCount == 1;
        // Both copies depend on the length checks above.
        std::strcpy(rec.CidName, pCreatorID);
        std::strcpy(rec.TblName, pTableName);
        // Bit 1 tells that the creator holds a pattern, bit 2 that the name does: SCOTT with EMP%
        // gives 2, S% with EMP% gives 3, and two plain names give 0.
        rec.SelMode = static_cast<int16_t>((HasPattern(rec.CidName) ? 1 : 0) + (HasPattern(rec.TblName) ? 2 : 0));
        // Must precede the driver call, which receives the heap in rec.hListHeap.
        if (int16_t rc = rdbgfloc()->RDBOpenRtnHeap(1, &rec.hListHeap, &op->hRtn))
            return CssOpBubble(op, rc, "RDBOpenRtnHeap", __LINE__);
        const char* tag = nullptr;
        int16_t rc = ReadTblList(op, conn, &rec, rec.pDBA->pName, &tag);
        if (rc == CSSERR_CACHENOTFND)
            rc = CSSERR_TBL_NOT_FOUND;
        if (rc != 0)
            return CssOpBubble(op, rc, tag, __LINE__);
        return CssOpHandOver(op, ppTblList, rec.pTblList, phRDBMem, __LINE__);
    });
}

// For a view, the base tables may first have to be brought into the cache. After that they are
// counted, a block of that size is allocated and the references are filled in.
int16_t CSSBaseTbls(RDB_TblDef* pdTbl, s_CSS_BaseTbl** ppBaseTbls, CSS_PHRTN phRDBMem)
{
    return CssOperation(kModule, "CSSBaseTbls", [&](CssOp* op) -> int16_t {
        if (!ppBaseTbls || !phRDBMem)
            return CssOpReturnError(op, CSSERR_INVALID_PARM, "CSSERR_INVALID_PARM", __LINE__,
                                    ppBaseTbls ? "phRDBMem" : "ppBaseTbls");
        *ppBaseTbls = nullptr;
        *phRDBMem = 0;
        if (pdTbl)
            CssOpTrcEntry(op, __LINE__, "Type=%c, %s.%s.%s", pdTbl->Type ? pdTbl->Type : ' ', Str(pdTbl->pDBAliasName),
                          Str(pdTbl->pCIDName), Str(pdTbl->pObjName));
        s_CSS_IntObj* obj = nullptr;
        if (int16_t rc = CssOpHandleObj(op, pdTbl, &obj))
            return rc;
        s_CSS_IntTbl* t = obj->pTbl;
        TblView tv = ViewOf(t);
        if (tv.Type == 'V' && tv.Status != 'V')
            return CssOpReturnError(op, CSSERR_INVALID_VIEW, "CSSERR_INVALID_VIEW", __LINE__);
        // Comes before the base tables are cached or read; a failure ends the operation with
        // nothing allocated.
        if (int16_t rc = CssBindTable(op->pTb, t))
            return CssOpBubble(op, rc, "CSSBindChain", __LINE__);
        if (tv.Type != 'T' && tv.Type != 'V')
            return CssOpReturnError(op, CSSERR_TBL_NOT_FOUND, "CSSERR_TBL_NOT_FOUND", __LINE__);
        // A view already mapped skips this step and uses the list its record holds.
        if (tv.Type == 'V' && !tv.Mapped) {
            int16_t rc = CSSCacheAscTbl(t);
            if (rc == CSSERR_CACHENOTFND)
                rc = CSSERR_TBL_NOT_FOUND;
            if (rc != 0)
                return CssOpBubble(op, rc, "CSSCacheAscTbl", __LINE__);
        }
        // Counted after the mapping step, which can supply the list; an earlier count could be 0
        // for a view not yet mapped.
        const int n = BaseTblCount(t);
        if (n == 0)
            return CssOpReturnError(op, CSSERR_TBL_NOT_FOUND, "CSSERR_TBL_NOT_FOUND", __LINE__);
        KQT_HHEAP heap = 0;
        if (int16_t rc = rdbgfloc()->RDBOpenRtnHeap(1, &heap, &op->hRtn))
            return CssOpBubble(op, rc, "RDBOpenRtnHeap", __LINE__);
        void* blk = nullptr;
        if (int16_t rc = memgfloc()->MemHeapAllocEntryLong(heap, static_cast<uint32_t>(CssBaseTblSize(n)), &blk))
            return CssOpBubble(op, rc, "MemHeapAllocEntry", __LINE__);
        auto* out = static_cast<s_CSS_BaseTbl*>(blk);
        // The returned count can be ignored because FillBaseTbls also stores it in out->NumTbls.
        FillBaseTbls(t, out);
        return CssOpHandOver(op, ppBaseTbls, out, phRDBMem, __LINE__);
    });
}
