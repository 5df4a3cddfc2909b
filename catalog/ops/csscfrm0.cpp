// csscfrm0 - the common frame of a catalog operation: the call frame with its
// exception record, the thread's blocks, the exits that record the outcome
// and release every cache lock (and the return memory of a failed call), the
// lighter exit of the cache functions, and the stamps of table handles.
#include "cssint.h"

#include <cstdarg>
#include <cstdio>

namespace {

// Inner operations called while an outer one keeps the locks for them
// (SrvRequest) leave the locks to it.
void UnlockAll(CssOp* op)
{
    // A null pTb means CssOpEnter found no thread block, so there is no lock record whose chains
    // could be released.
    if (op->pTb && !op->pTb->SrvRequest)
        CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
}

void FreeReturnMemory(CssOp* op)
{
    // A zero handle means that nothing was opened or that the memory already belongs to the
    // caller. Clearing it after the free makes a second clean-up harmless.
    if (op->hRtn) {
        rdbgfloc()->RDBFreeMem(op->hRtn);
        op->hRtn = 0;
    }
}

void FailCleanUp(CssOp* op)
{
    UnlockAll(op);
    FreeReturnMemory(op);
}

}  // namespace

// Returns 0 when the body may run. Otherwise the outcome is already in the frame and the body must
// be skipped, but CssOpLeave still has to follow because the frame prologue has run.
int16_t CssOpEnter(CssOp* op, const char* module, const char* func)
{
    // Every field is set before the first step that can fail, since the exits decide by pTb and
    // hRtn what there is to release.
    op->Site = KqtSite{KQT_COMP_CSS, module, func};
    op->Xcpt = ERR_XcptRec{};
    op->pTd = nullptr;
    op->pTb = nullptr;
    op->pDb = nullptr;
    op->hRtn = 0;
    envgfloc()->EnvKnlFrmPro(&op->Frame, KQT_COMP_CSS);
    KqtGuardLink(&op->Frame, &op->Xcpt, func);
    op->pTd = envgfloc()->EnvGetTLS();
    if (!op->pTd) {
        // Without a thread descriptor there is no error area to fill, so the code goes straight
        // into the frame, where CssOpLeave picks it up.
        op->Frame.FcA_RetData.RetCode = KQT_FAILED;
        return KQT_FAILED;
    }
    CssErrReset(op->pTd);
    op->pTb = CssThreadBlock(op->pTd);
    op->pDb = op->pTb ? op->pTb->pCSSdb : nullptr;
    if (!op->pTb || !op->pDb) {
        // A thread on which CSS_ThreadAct never ran has no lock record and
        // no anchor to work with.
        KqtErrPush(&op->pTd->Edata, 1, CSSERR_TBLKFAIL, "CssThreadBlock");
        return KqtReturnError(&op->Frame, op->Site, KQT_FAILED, "CSSERR_TBLKFAIL", __LINE__);
    }
    return 0;
}

void CssOpTrcEntry(CssOp* op, int32_t line, const char* fmt, ...)
{
    if (!op->pTd || !KqtTrcEntryOn(&op->Frame))
        return;
    va_list ap;
    va_start(ap, fmt);
    KqtTrcV(&op->Frame, op->Site, "STDE", line, fmt, ap);
    va_end(ap);
}

void CssOpTrcDetail(CssOp* op, int32_t line, const char* fmt, ...)
{
    // The level is tested first, so a call with this trace off formats nothing.
    if (!KqtTrcLevelOn(&op->Frame, 16))
        return;
    char kind[5];
    KqtLevelKind(16, kind);
    va_list ap;
    va_start(ap, fmt);
    KqtTrcV(&op->Frame, op->Site, kind, line, fmt, ap);
    va_end(ap);
}

// Passes on the code of a failed inner call after giving up the locks and the return memory. An
// operation leaves through one exit only, so a caller that gets a code from here returns it as it
// is.
int16_t CssOpBubble(CssOp* op, int16_t rc, const char* tag, int32_t line)
{
    FailCleanUp(op);
    return KqtBubble(&op->Frame, op->Site, rc, tag, line);
}

int16_t CssOpReturnError(CssOp* op, int16_t rc, const char* symName, int32_t line, const char* parm)
{
    FailCleanUp(op);
    return KqtReturnError(&op->Frame, op->Site, rc, symName, line, parm);
}

int16_t CssOpWarning(CssOp* op, int16_t rc, const char* symName, int32_t line)
{
    UnlockAll(op);
    return KqtWarning(&op->Frame, op->Site, rc, symName, line);
}

int16_t CssOpUnexpected(CssOp* op, int16_t rc, const char* service, int32_t line)
{
    FailCleanUp(op);
    return KqtUnexpected(&op->Frame, op->Site, rc, service, line);
}

int16_t CssOpSuccess(CssOp* op, int32_t line)
{
    UnlockAll(op);
    KqtGuardUnlink(&op->Frame, &op->Xcpt);
    return KqtSuccess(&op->Frame, op->Site, line);
}

int16_t CssOpException(CssOp* op, int32_t line)
{
    FailCleanUp(op);
    return KqtGuardException(&op->Frame, op->Site, &op->Xcpt, line);
}

int16_t CssOpLeave(CssOp* op)
{
    // The result comes from the frame, not from an argument: whichever exit ran has left its code
    // there.
    envgfloc()->EnvKnlFrmEpi(&op->Frame, KQT_COMP_CSS);
    return op->Frame.FcA_RetData.RetCode;
}

// Works on a bare frame without a CssOp, so it releases neither locks nor return memory; a caller
// holding any must deal with them itself.
int16_t CssFuncFail(s_Env_Frame* f, const KqtSite& s, int16_t rc, const char* title, int32_t line)
{
    f->FcA_RetData.RetCode = rc;
    ENV_ThrdDesc* td = f->FcA_ThrdBlk;
    if (!td)
        return rc;
    td->Edata.ErrCompId = KQT_COMP_CSS;
    td->Edata.RetCode = rc;
    // These three codes are ordinary answers to a lookup. They are still recorded in Edata but
    // leave no exception trace.
    bool quiet = rc == CSSERR_TBL_NOT_FOUND || rc == CSSERR_DBALIAS_UNKNOWN || rc == CSSERR_CACHENOTFND;
    if (!quiet)
        KqtTrc(f, s, "EXCP", line, "Error Exit");
    // Only the general failure code goes to the system error report, and not while the thread has
    // KQT_TDF_ERRACTIVE set.
    if (rc == KQT_FAILED && !(td->Flags & KQT_TDF_ERRACTIVE))
        errgfloc()->ErrSysErr(title, td->Edata.Token1);
    return rc;
}

// Records a negative answer in the thread's error data with no exception trace. The frame must
// have a thread descriptor, as it is used here without a test.
int16_t CssQuietAnswer(CssFrame& fr, const KqtSite& s, int16_t code, bool shift, const char* reason,
                       const char* what, int32_t line)
{
    ERR_ExtErr& e = fr.Td()->Edata;
    // The shift has to come before ExtCode and Token1 are overwritten below.
    if (shift)
        KqtErrShift(&e, 1);
    e.ExtCode = code;
    KqtSetToken(e.Token1, reason);
    e.ErrCompId = KQT_COMP_CSS;
    e.RetCode = code;
    if (KqtTrcExitOn(&fr.f))
        KqtTrc(&fr.f, s, "STDX", line, "%s Reason=%s", what, e.Token1);
    return fr.Result(code);
}

CssStamp CssHandleStamp(const CSS_DescBlk* anchor, const RDB_TblDef* pdTbl)
{
    const int16_t stamp = pdTbl->CacheInstance;
    const int16_t now = CssCurInstance(anchor);
    // With a current instance of 5, a stamp of 5 is current, 3 is stale as long as it is not below
    // the first instance, and 6 is invalid because no cache that new exists yet.
    if (stamp < CSS_FIRST_CACHE_INSTANCE || stamp > now)
        return CSS_STAMP_INVALID;
    return stamp == now ? CSS_STAMP_CURRENT : CSS_STAMP_STALE;
}

void CssStampHandle(const CSS_DescBlk* anchor, RDB_TblDef* pdTbl)
{
    // Stamp a handle only once its pCacheObj belongs to the current instance; otherwise an old
    // pointer would pass as current.
    pdTbl->CacheInstance = CssCurInstance(anchor);
}

int16_t CssOpCheckHandle(CssOp* op, const RDB_TblDef* pdTbl, bool* stale)
{
    *stale = false;
    // A null handle counts as invalid, like one with an impossible stamp. Staleness is no error:
    // it is reported through *stale for the caller to resolve.
    CssStamp st = pdTbl ? CssHandleStamp(op->pDb, pdTbl) : CSS_STAMP_INVALID;
    if (st == CSS_STAMP_INVALID)
        return CssOpReturnError(op, CSSERR_INVALID_HANDLE, "CSSERR_INVALID_HANDLE", __LINE__);
    *stale = st == CSS_STAMP_STALE;
    return 0;
}

int16_t CssOpLocateAlias(CssOp* op, const char* name, const char* parm, s_CSS_IntDBAlias** ppDBA)
{
    int16_t rc = CSSCacheLocDBA(name, ppDBA);
    if (rc != 0) {
        // The bad parameter's name is added to the error data, but the returned code stays that of
        // the lookup. The failure exit has then run, so callers return at once.
        KqtErrPush(&op->pTd->Edata, 1, CSSERR_INVALID_PARM, parm);
        return CssOpBubble(op, rc, "LocateDBAlias", __LINE__);
    }
    return 0;
}

int16_t CssOpHandleObj(CssOp* op, RDB_TblDef* pdTbl, s_CSS_IntObj** ppObj)
{
    *ppObj = nullptr;
    CSS_DescBlk* a = op->pDb;
    // The cache chain is taken before the alias chain, both for read. On success they stay held,
    // and the operation's exit releases them.
    if (!op->pTb->SrvRequest) {
        if (int16_t rc = CSSBindChain(a->hCacheFilter, CSS_LOCK_CACHE, CSS_MODE_READ))
            return CssOpBubble(op, rc, "CSSBindChain", __LINE__);
        if (int16_t rc = CSSBindChain(a->AccFilter, CSS_LOCK_DBALIAS, CSS_MODE_READ))
            return CssOpBubble(op, rc, "CSSBindChain", __LINE__);
    }
    bool stale = false;
    if (int16_t rc = CssOpCheckHandle(op, pdTbl, &stale))
        return rc;
    if (!stale) {
        if (!pdTbl->pCacheObj)
            return CssOpReturnError(op, CSSERR_INVALID_HANDLE, "CSSERR_INVALID_HANDLE", __LINE__);
        *ppObj = static_cast<s_CSS_IntObj*>(pdTbl->pCacheObj);
        return 0;
    }
    // Located again by the names the handle keeps (sunk, so still valid).
    s_CSS_IntObj* obj = nullptr;
    // The old pCacheObj is not followed here, since it belongs to an earlier cache instance.
    int16_t rc = CSSLocateTbl(pdTbl->pDBAliasName, pdTbl->pQualName, pdTbl->pCIDName, pdTbl->pObjName, &obj);
    if (rc == CSSERR_CACHENOTFND)
        rc = CSSERR_TBL_NOT_FOUND;
    if (rc != 0)
        return CssOpBubble(op, rc, "CSSLocateTbl", __LINE__);
    // Pointer and stamp are renewed together, so the next call with this handle takes the short
    // path above.
    pdTbl->pCacheObj = obj;
    CssStampHandle(a, pdTbl);
    *ppObj = obj;
    return 0;
}
