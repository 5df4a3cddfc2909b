// apsxhndl - the public entries of access plan services for handles,
// connections and cursors, and the entry pattern they share.
#include "apsint.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kModule = "apsxhndl";
constexpr int16_t kSubpool = 151;
// 524288 is 128 units of 4096, so the lower limit is itself a whole number of units and needs no
// further rounding.
constexpr uint32_t kMinSortStg = 524288;
constexpr uint32_t kSortUnit = 4096;
// Written into the plan's RestartId when a cursor is closed, together with Restart = 0.
constexpr int32_t kEndRestartId = INT32_MAX;

// A new handle goes to the front of its owner's chain.
template <class T>
void ChainPush(T*& first, T* h)
{
    // The old links of h are overwritten, so h must not be on a chain at this point.
    h->Head.pPrev = nullptr;
    h->Head.pNext = first;
    if (first)
        first->Head.pPrev = h;
    first = h;
}

// Takes a handle out of its owner's chain; the owner may already be gone
// (zeroed), in which case only the neighbours are joined.
template <class T>
void ChainUnlink(T*& first, T* h)
{
    // The links are cast back to T, so a chain may hold handles of one block type only. When h has
    // no predecessor but is not the chain's first either, the owner's pointer is left alone. That
    // is the case of a zeroed owner.
    T* prev = static_cast<T*>(h->Head.pPrev);
    T* next = static_cast<T*>(h->Head.pNext);
    if (prev)
        prev->Head.pNext = next;
    else if (first == h)
        first = next;
    if (next)
        next->Head.pPrev = prev;
    h->Head.pNext = h->Head.pPrev = nullptr;
}

bool PlanValid(const s_APE_Return* spec)
{
    // Compares the whole Valid field as raw bytes. OpenCsrBody zeroes the field before a
    // generation, so the plan it replaces fails this test.
    return std::memcmp(spec->Valid, APS_PLAN_VALID, sizeof spec->Valid) == 0;
}

// ---- handles -------------------------------------------------------------------

// The sort storage: the wanted size in whole 4096-byte units, at least 512 KB.
uint32_t SortStorageSize(uint32_t wanted)
{
    // Rounds up first, then applies the limits. 600000 becomes 147 units, 602112 bytes; 100000
    // becomes 102400 and is then raised to 524288. The sum is done in 64 bits because a wanted
    // size near UINT32_MAX would wrap when rounded up; such a size ends as 4294963200, the largest
    // multiple of 4096 that fits the result.
    uint64_t n = wanted;
    if (n > kSortUnit)
        n = (n + kSortUnit - 1) / kSortUnit * kSortUnit;
    if (n < kMinSortStg)
        n = kMinSortStg;
    if (n > UINT32_MAX)
        n = UINT32_MAX / kSortUnit * kSortUnit;
    return static_cast<uint32_t>(n);
}

// A zero-filled handle block from the caller's heap, its head filled.
template <class T>
int16_t NewHandle(KQT_HHEAP heap, uint32_t tag, s_APS_EnvrBlk* env, s_APSEnvCB* envCB, T** out)
{
    // On failure *out is left as it was and the allocator's code is passed on. The block belongs
    // to the caller's heap: the free functions below zero a handle but do not return its memory.
    void* blk = nullptr;
    if (int16_t rc = memgfloc()->MemHeapAllocEntryLong(heap, sizeof(T), &blk))
        return rc;
    T* h = static_cast<T*>(blk);
    h->Head.BlkId = tag;
    h->Head.hProdHeap = heap;
    h->Head.pEnv = env;
    h->Head.pEnvCB = envCB;
    *out = h;
    return KQT_SUCCESS;
}

// Builds an environment in three steps: the block, the sort storage, and with MThread set also the
// sort lock. Each failing step undoes those before it, and *out is set only when all have
// succeeded.
int16_t AllocEnv(KQT_HHEAP heap, s_APSEnvCB* envCB, void** out)
{
    if (!envCB)
        return APSERR_INVALID_HANDLE;
    s_APS_EnvrBlk* e = nullptr;
    if (int16_t rc = NewHandle(heap, APS_TAG_ENV, nullptr, envCB, &e))
        return rc;
    // An environment is its own pEnv. NewHandle was given null because the block did not exist
    // yet.
    e->Head.pEnv = e;
    e->TotSortStg = SortStorageSize(envCB->MaxSortHeap);
    e->pSortHeap = memgfloc()->MemAlloc(e->TotSortStg, kSubpool);
    if (!e->pSortHeap) {
        // Zeroing clears the tag, so a stray pointer to the block no longer passes as an
        // environment.
        std::memset(e, 0, sizeof *e);
        return APSERR_ACQSTG_FAILED;
    }
    if (envCB->MThread) {
        // With MThread set, a missing lock callback is a failure. Without it hSortLock stays zero,
        // which FreeEnv takes as no lock to delete.
        int16_t rc = envCB->pEnvCreLock ? envCB->pEnvCreLock(&e->hSortLock) : APSERR_EXEC_OPERFAIL;
        if (rc) {
            // Nothing of a handle that is not handed out may stay behind.
            memgfloc()->MemFree(e->pSortHeap, e->TotSortStg, kSubpool);
            std::memset(e, 0, sizeof *e);
            return rc;
        }
    }
    *out = e;
    return KQT_SUCCESS;
}

// The context handle must be an environment. A wrong tag answers APSERR_INVALID_HANDLE here,
// whereas ApsCheckConn reports a wrong tag as APSERR_INVALID_HTYPE.
int16_t AllocConn(KQT_HHEAP heap, void* ctx, void** out)
{
    auto* env = static_cast<s_APS_EnvrBlk*>(ctx);
    if (!env || env->Head.BlkId != APS_TAG_ENV)
        return APSERR_INVALID_HANDLE;
    s_APS_ConnBlk* c = nullptr;
    if (int16_t rc = NewHandle(heap, APS_TAG_CONN, env, env->Head.pEnvCB, &c))
        return rc;
    // The chain and CntCn change together, and FreeConn reverses both.
    ChainPush(env->pConnSet, c);
    ++env->CntCn;
    *out = c;
    return KQT_SUCCESS;
}

// The context handle must be a connection. The statement takes its environment and control block
// from the connection's head, so both share the same ones.
int16_t AllocStmt(KQT_HHEAP heap, void* ctx, void** out)
{
    auto* conn = static_cast<s_APS_ConnBlk*>(ctx);
    if (!conn || conn->Head.BlkId != APS_TAG_CONN)
        return APSERR_INVALID_HANDLE;
    s_APS_StmtBlk* s = nullptr;
    if (int16_t rc = NewHandle(heap, APS_TAG_STMT, conn->Head.pEnv, conn->Head.pEnvCB, &s))
        return rc;
    s->pConn = conn;
    ChainPush(conn->pStmtSet, s);
    *out = s;
    return KQT_SUCCESS;
}

int16_t AllocBody(unsigned char type, KQT_HHEAP heap, s_APSEnvCB* envCB, void* ctx, void** out)
{
    // Without a place for the result nothing is allocated, since the new handle could not be
    // handed back.
    if (!out)
        return APSERR_INVALID_HANDLE;
    *out = nullptr;
    switch (type) {
    case APS_HTYPE_ENV:
        return AllocEnv(heap, envCB, out);
    case APS_HTYPE_CONN:
        return AllocConn(heap, ctx, out);
    case APS_HTYPE_STMT:
        return AllocStmt(heap, ctx, out);
    default:
        return APSERR_INVALID_HTYPE;
    }
}

// Everything that reads the connection's fields comes before the memset. Statements still chained
// to it are not freed; their pConn then points to a zeroed block, which ChainUnlink copes with
// when they are freed later.
void FreeConn(s_APS_ConnBlk* conn)
{
    s_APS_EnvrBlk* env = conn->Head.pEnv;
    if (env) {
        ChainUnlink(env->pConnSet, conn);
        if (conn->pIxBlk)
            ApsIxmRelease(env, conn->pIxBlk);
        // An environment freed earlier has a zeroed tag, and its count must not drop below zero.
        if (env->Head.BlkId == APS_TAG_ENV)
            --env->CntCn;
    }
    ApsMapCacheFree(conn);
    std::memset(conn, 0, sizeof *conn);
}

// The size in TotSortStg is needed to free the sort storage, and the control block to delete the
// lock, so the environment is zeroed last.
void FreeEnv(s_APS_EnvrBlk* env)
{
    s_APSEnvCB* cb = env->Head.pEnvCB;
    if (env->pSortHeap)
        memgfloc()->MemFree(env->pSortHeap, env->TotSortStg, kSubpool);
    if (env->hSortLock && cb && cb->pEnvDelLock)
        cb->pEnvDelLock(env->hSortLock);
    std::memset(env, 0, sizeof *env);
}

void FreeStmt(s_APS_StmtBlk* stmt)
{
    // The close comes first because it may run the plan's root operator once more, for which the
    // plan and its heap must still be there.
    ApsCsrClose(stmt);
    // The compile heap handed in at the open is closed here only for a plan with RidScan set;
    // otherwise the statement merely forgets it.
    if (stmt->Spec.RidScan && stmt->hCHeap)
        memgfloc()->MemHeapClose(stmt->hCHeap);
    stmt->hCHeap = 0;
    if (stmt->pConn)
        ChainUnlink(stmt->pConn->pStmtSet, stmt);
    std::memset(stmt, 0, sizeof *stmt);
}

// The stated type and the tag in the block must agree. Since freeing zeroes the tag, a second free
// of a block whose memory still exists answers APSERR_INVALID_HANDLE.
int16_t FreeBody(unsigned char type, void* h)
{
    if (!h)
        return APSERR_INVALID_HANDLE;
    uint32_t tag = static_cast<s_APS_HndlHdr*>(h)->BlkId;
    switch (type) {
    case APS_HTYPE_CONN:
        if (tag != APS_TAG_CONN)
            return APSERR_INVALID_HANDLE;
        FreeConn(static_cast<s_APS_ConnBlk*>(h));
        return KQT_SUCCESS;
    case APS_HTYPE_ENV:
        if (tag != APS_TAG_ENV)
            return APSERR_INVALID_HANDLE;
        FreeEnv(static_cast<s_APS_EnvrBlk*>(h));
        return KQT_SUCCESS;
    case APS_HTYPE_STMT:
        if (tag != APS_TAG_STMT)
            return APSERR_INVALID_HANDLE;
        FreeStmt(static_cast<s_APS_StmtBlk*>(h));
        return KQT_SUCCESS;
    default:
        return APSERR_INVALID_HTYPE;
    }
}

// ---- connections -----------------------------------------------------------------

int16_t OpenConnBody(void* hConn, void* hXF, void* hIX)
{
    if (!hConn)
        return APSERR_INVALID_HANDLE;
    auto* conn = static_cast<s_APS_ConnBlk*>(hConn);
    if (conn->Head.BlkId != APS_TAG_CONN)
        return APSERR_INVALID_HTYPE;
    s_APS_EnvrBlk* env = conn->Head.pEnv;
    if (!env)
        return APSERR_INVALID_HANDLE;
    if (env->Head.BlkId != APS_TAG_ENV)
        return APSERR_INVALID_HTYPE;
    // A new open replaces the previous binding: the index file used before
    // is given back, so that a reopen neither counts twice nor keeps using
    // another file's indexes.
    s_APS_IxmHdr* prev = conn->pIxBlk;
    // The new index file is bound completely before the connection is touched, so every failure
    // return up to that point leaves the old binding in force.
    s_APS_IxmHdr* hdr = nullptr;
    if (hIX) {
        s_APSEnvCB* cb = env->Head.pEnvCB;
        if (!cb || !cb->pIXMIntGetInfo)
            return APSERR_EXEC_OPERFAIL;
        s_APS_IXFileHdr* info = nullptr;
        if (int16_t rc = cb->pIXMIntGetInfo(hIX, &info))
            return rc;
        if (!info)
            return APSERR_EXEC_OPERFAIL;
        if (int16_t rc = ApsIxmBind(env, info, &hdr))
            return rc;
        hdr->hIX = hIX;
        // The new use is counted before the previous one is released. When both are the same
        // block, it is still in use at the moment of the release.
        ++hdr->UseCnt;
    }
    if (prev)
        ApsIxmRelease(env, prev);
    conn->pIxBlk = hdr;
    conn->hXF = hXF;
    // Without an index file the mode is APS_MODE_NO_IX, whether or not hXF was given.
    conn->Mode = !hIX ? APS_MODE_NO_IX : hXF ? APS_MODE_XF_IX : APS_MODE_IX;
    return KQT_SUCCESS;
}

// ---- cursors ---------------------------------------------------------------------

int16_t OpenCsrBody(void* hPlan, KQT_HHEAP hCmplHeap, s_APSQry_Hdr* query, KQT_HHEAP* genHeap)
{
    s_APS_StmtBlk* stmt = nullptr;
    if (int16_t rc = ApsCheckStmt(hPlan, &stmt))
        return rc;
    // The plan being replaced ends its run first (its scans are given back),
    // and stays unusable unless the new generation succeeds.
    ApsCsrClose(stmt);
    std::memset(stmt->Spec.Valid, 0, sizeof stmt->Spec.Valid);
    // Kept in the statement because FreeStmt may have to close this heap.
    stmt->hCHeap = hCmplHeap;
    return ApsGenerate(stmt, query, genHeap);
}

int16_t FetchBody(void* hPlan, sel_eval_cb* hComp, APS_CompFunc compFunc, void* pBuffer, uint32_t buffLen)
{
    s_APS_StmtBlk* stmt = nullptr;
    if (int16_t rc = ApsCheckStmt(hPlan, &stmt))
        return rc;
    s_APE_Return* spec = &stmt->Spec;
    spec->hCompRow = hComp;
    spec->CompFunc = compFunc;
    // Open is set after the first call of the root and cleared by the close, so this reset happens
    // at the start of a run and not between rows. TermReq has to go back to 0, or the operators
    // would take the fetch for a request to terminate.
    if (!spec->Open) {
        spec->RestartId = 0;
        spec->Restart = 0;
        spec->TermReq = 0;
        spec->SentStat = 0;
        spec->Eod = 0;
        spec->Err = 0;
    }
    if (!PlanValid(spec) || !spec->p1stStep)
        return APSERR_PLAN_INVALID;
    s_APE_Operator* root = spec->p1stStep;
    // Without a buffer nothing is copied (a row test).
    root->Result = pBuffer;
    // The length follows the buffer: a null buffer gets length 0 whatever the caller passed.
    root->ResultLen = pBuffer ? buffLen : 0;
    root->pExec(root, spec);
    // Set whatever the root answered, so that a run whose first fetch failed is still terminated
    // by the close, which skips plans that are not open.
    spec->Open = 1;
    int16_t rc = root->RetCode;
    // Only a delivered row counts. APSERR_NO_DATA marks the end of data, and other codes,
    // APSERR_DATA_UNKNOWN among them, go back to the caller with neither change.
    if (rc == KQT_SUCCESS)
        ++spec->RowCnt;
    else if (rc == APSERR_NO_DATA)
        spec->Eod = 1;
    return rc;
}

// The two statistics lines of a finished run.
void TraceRunCost(const s_Env_Frame* f, const KqtSite& s, const s_APE_Return* spec)
{
    ApsTrcLevel(f, s, 11, __LINE__,
                "EXEC-RET EstCards=%-10.10ld EstTblIO=%-10.10ld EstIdxIO=%-10.10ld EstCost=%7.2f",
                static_cast<long>(spec->Cards), static_cast<long>(spec->EstTblIO),
                static_cast<long>(spec->EstIdxIO), spec->Cost);
    ApsTrcLevel(f, s, 11, __LINE__,
                "EXEC-RET RowCount=%-10.10ld ActTblIO=%-10.10ld ActIdxIO=%-10.10ld ActCost=%7.2f",
                static_cast<long>(spec->RowCnt), static_cast<long>(spec->ActTblIO),
                static_cast<long>(spec->ActIdxIO), spec->ActCost);
}

// Runs a whole cursor through the public entries, so each inner call has its own frame, guard and
// trace lines. The outcome goes into query->TestRowStatus; the return code tells only whether the
// test could be made.
int16_t TestRowBody(ApsCall* c, void* hPlan, KQT_HHEAP hCmplHeap, s_APSQry_Hdr* query, sel_eval_cb* hComp,
                    APS_CompFunc compFunc)
{
    s_APS_StmtBlk* stmt = nullptr;
    if (int16_t rc = ApsCheckStmt(hPlan, &stmt))
        return rc;
    s_APE_Return* spec = &stmt->Spec;
    // Set before the open so that the plan is generated with the flag in place.
    spec->TestRow = 1;
    int16_t rc = APS_OpenCsr(hPlan, hCmplHeap, query);
    if (rc != KQT_SUCCESS) {
        spec->TestRow = 0;   // a later cursor on the statement is no row test
        return rc;
    }
    // With neither an index in the plan nor a file handle on the connection nothing is fetched,
    // and the row stays UNKNOWN.
    int16_t answer = APSERR_DATA_UNKNOWN;
    if (spec->IXIdx || stmt->pConn->hXF) {
        answer = APS_Fetch(hPlan, hComp, compFunc, nullptr, 0);
        APS_CloseCsr(hPlan);
    }
    spec->TestRow = 0;
    // Any other code is a real failure and is returned without touching TestRowStatus.
    if (answer != KQT_SUCCESS && answer != APSERR_NO_DATA && answer != APSERR_DATA_UNKNOWN)
        return answer;
    const char* text = "UNKNOWN";
    query->TestRowStatus = APS_ROW_UNKNOWN;
    // One fetched row means the row satisfies the query, no data means it does not.
    if (answer == KQT_SUCCESS) {
        query->TestRowStatus = APS_ROW_TRUE;
        text = "TRUE";
    } else if (answer == APSERR_NO_DATA) {
        query->TestRowStatus = APS_ROW_FALSE;
        text = "FALSE";
    }
    ApsTrcLevel(&c->Frame, c->Site, 11, __LINE__, "RowStatus=%s", text);
    return KQT_SUCCESS;
}

}  // namespace

// ---- plan generation for a statement ---------------------------------------------------

int16_t ApsGenerate(s_APS_StmtBlk* stmt, s_APSQry_Hdr* query, KQT_HHEAP* genHeap)
{
    MEM_PubFunc* mem = memgfloc();
    // The heap is opened through the caller's variable and not closed here, even on failure.
    // APS_OpenCsr closes it once the guarded part is over.
    if (int16_t rc = mem->MemHeapOpen(genHeap, 2, kSubpool))
        return rc;
    void* blk = nullptr;
    if (int16_t rc = mem->MemHeapAllocEntryLong(*genHeap, sizeof(s_APS_GenQuery), &blk))
        return rc;
    auto* gq = static_cast<s_APS_GenQuery*>(blk);
    gq->hHeap = *genHeap;
    s_APS_ConnBlk* conn = stmt->pConn;
    int16_t rc = APS_GenPlan(conn->Head.pEnv, conn, stmt, stmt->Head.pEnvCB, gq, query);
    // gq lives in the generation heap, so what the caller needs from it is copied into the query
    // before that heap is closed.
    if (rc == KQT_SUCCESS)
        query->NeedFullRowCompare = gq->FullScan;
    return rc;
}

// ---- the entry pattern ---------------------------------------------------------------

void ApsEnter(ApsCall* c, const char* module, const char* func)
{
    // The guard is linked last, once the frame is set up. ApsLeave and ApsLeaveAnswer go the other
    // way: they unlink the guard first and end the frame last, so each call entered here must end
    // in exactly one of them.
    c->Site = KqtSite{KQT_COMP_APS, module, func};
    c->Rec = ERR_XcptRec{};
    envgfloc()->EnvKnlFrmPro(&c->Frame, KQT_COMP_APS);
    if (KqtTrcEntryOn(&c->Frame))
        KqtTrc(&c->Frame, c->Site, "STDE", __LINE__, "Entered");
    KqtGuardLink(&c->Frame, &c->Rec, func);
}

int16_t ApsCaught(ApsCall* c, int32_t line)
{
    c->Rec.Line = line;
    errgfloc()->ErrRetryMgr(nullptr, &c->Rec);
    return APSERR_EXCEPTION;
}

// Success is traced only when exit tracing is on, but a failure is traced every time. The
// arguments after failFmt are used for a failure alone, and text beyond 255 characters is cut off.
int16_t ApsLeave(ApsCall* c, int16_t rc, int32_t line, const char* failFmt, ...)
{
    KqtGuardUnlink(&c->Frame, &c->Rec);
    c->Frame.FcA_RetData.RetCode = rc;
    if (rc == KQT_SUCCESS) {
        if (KqtTrcExitOn(&c->Frame))
            KqtTrc(&c->Frame, c->Site, "STDX", line, "Success");
    } else {
        char text[256];
        va_list ap;
        va_start(ap, failFmt);
        std::vsnprintf(text, sizeof text, failFmt, ap);
        va_end(ap);
        // The finished text goes through "%s", so a percent sign in it is not read as a format.
        KqtTrc(&c->Frame, c->Site, "EXCP", line, "%s", text);
    }
    envgfloc()->EnvKnlFrmEpi(&c->Frame, KQT_COMP_APS);
    return rc;
}

// For nonzero codes that are answers and not failures, such as the end of data: they are traced as
// a normal exit, without an EXCP line.
int16_t ApsLeaveAnswer(ApsCall* c, int16_t rc, int32_t line, const char* exitText)
{
    KqtGuardUnlink(&c->Frame, &c->Rec);
    c->Frame.FcA_RetData.RetCode = rc;
    if (KqtTrcExitOn(&c->Frame))
        KqtTrc(&c->Frame, c->Site, "STDX", line, "%s", exitText);
    envgfloc()->EnvKnlFrmEpi(&c->Frame, KQT_COMP_APS);
    return rc;
}

void ApsTrcLevel(const s_Env_Frame* f, const KqtSite& s, int level, int32_t line, const char* fmt, ...)
{
    // Tested before the formatting, so a level that is off costs no more than this check.
    if (!KqtTrcLevelOn(f, level))
        return;
    char text[1024];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    // Room for a four-character kind such as SL11 and its terminator.
    char kind[5];
    KqtLevelKind(level, kind);
    KqtTrc(f, s, kind, line, "%s", text);
}

// ---- handle checks ----------------------------------------------------------------------

static int16_t CheckEnvOf(s_APS_EnvrBlk* env)
{
    if (!env)
        return APSERR_INVALID_HANDLE;
    return env->Head.BlkId == APS_TAG_ENV ? KQT_SUCCESS : APSERR_INVALID_HTYPE;
}

int16_t ApsCheckConn(void* h, s_APS_ConnBlk** out)
{
    // A null handle and a wrong tag get different codes, and *out is written only on success.
    if (!h)
        return APSERR_INVALID_HANDLE;
    auto* conn = static_cast<s_APS_ConnBlk*>(h);
    if (conn->Head.BlkId != APS_TAG_CONN)
        return APSERR_INVALID_HTYPE;
    if (int16_t rc = CheckEnvOf(conn->Head.pEnv))
        return rc;
    *out = conn;
    return KQT_SUCCESS;
}

int16_t ApsCheckStmt(void* h, s_APS_StmtBlk** out)
{
    if (!h)
        return APSERR_INVALID_HANDLE;
    auto* stmt = static_cast<s_APS_StmtBlk*>(h);
    if (stmt->Head.BlkId != APS_TAG_STMT)
        return APSERR_INVALID_HTYPE;
    // The check climbs from the statement to its connection and on to the environment. A statement
    // whose connection has been freed is thus refused, as the zeroed block no longer has its tag.
    s_APS_ConnBlk* conn = nullptr;
    if (int16_t rc = ApsCheckConn(stmt->pConn, &conn))
        return rc;
    *out = stmt;
    return KQT_SUCCESS;
}

// ---- cursor close, shared by APS_CloseCsr, APS_OpenCsr and APS_FreeHandle ------------------

static int16_t CsrCloseTraced(s_APS_StmtBlk* stmt, const s_Env_Frame* f, const KqtSite& s)
{
    s_APE_Return* spec = &stmt->Spec;
    // A cursor that was never fetched from, or is closed already, has nothing to end and counts as
    // success. This lets the open and the free call the close without asking first.
    if (!PlanValid(spec) || !spec->Open || !spec->p1stStep)
        return KQT_SUCCESS;
    spec->Restart = 0;
    spec->RestartId = kEndRestartId;
    // Terminates the operators only if that has not been requested before in this run.
    int16_t rc = spec->TermReq ? KQT_SUCCESS : ApsTerminate(spec);
    if (!spec->SentStat) {
        // One per table or index I/O, 0.33 per row and a fixed 0.005. With 10 table I/Os, 4 index
        // I/Os and 3 rows this gives 14 + 0.99 + 0.005 = 14.995.
        spec->ActCost = static_cast<double>(spec->ActTblIO) + spec->ActIdxIO + spec->RowCnt * 0.33 + 0.005;
        TraceRunCost(f, s, spec);
        spec->SentStat = 1;
    }
    spec->Eod = 1;
    spec->Open = 0;
    // APSERR_NO_DATA is the usual answer of an operator that was told to terminate, so it is no
    // failure of the close.
    return rc == KQT_SUCCESS || rc == APSERR_NO_DATA ? KQT_SUCCESS : rc;
}

// Termination is one more call of the root with TermReq set. The index scan, for one, then writes
// its statistics and gives back its buffers and lock in place of delivering a row.
int16_t ApsTerminate(s_APE_Return* spec)
{
    spec->TermReq = 1;
    s_APE_Operator* root = spec->p1stStep;
    root->Result = nullptr;
    root->ResultLen = 0;
    root->pExec(root, spec);
    return root->RetCode;
}

int16_t ApsCsrClose(s_APS_StmtBlk* stmt)
{
    // Internal callers have no call record at hand, so the trace uses the thread's current frame,
    // or a zeroed local one if there is none. The lines appear under APS_CloseCsr whichever
    // function asked for the close.
    s_Env_Frame* f = nullptr;
    ENV_ThrdDesc* td = envgfloc()->EnvGetTLS();
    if (td)
        f = td->pFrame;
    static const KqtSite site{KQT_COMP_APS, kModule, "APS_CloseCsr"};
    if (f)
        return CsrCloseTraced(stmt, f, site);
    s_Env_Frame local{};
    return CsrCloseTraced(stmt, &local, site);
}

// ---- public entries -----------------------------------------------------------------------

int16_t APS_AllocHandle(unsigned char allocType, KQT_HHEAP hProdHeap, s_APSEnvCB* pEnvCB, void* ctxHandle,
                        void** pNewHandle)
{
    ApsCall c;
    int16_t rc = ApsGuarded(&c, kModule, "APS_AllocHandle",
                            [&] { return AllocBody(allocType, hProdHeap, pEnvCB, ctxHandle, pNewHandle); });
    // Covers the exception path too, where AllocBody may have been left at any point.
    if (rc != KQT_SUCCESS && pNewHandle)
        *pNewHandle = nullptr;
    return ApsLeave(&c, rc, __LINE__, "Failed rc=%hd htype=%c ctx=%p new=%p", rc, allocType, ctxHandle,
                    static_cast<void*>(pNewHandle));
}

int16_t APS_FreeHandle(unsigned char freeType, void* freeHandle)
{
    ApsCall c;
    int16_t rc = ApsGuarded(&c, kModule, "APS_FreeHandle", [&] { return FreeBody(freeType, freeHandle); });
    return ApsLeave(&c, rc, __LINE__, "Failed rc=%hd htype=%c hdl=%p", rc, freeType, freeHandle);
}

int16_t APS_OpenConn(void* hConn, void* hXF, void* hIX)
{
    return ApsHandleEntry(kModule, "APS_OpenConn", hConn, [&](ApsCall*) { return OpenConnBody(hConn, hXF, hIX); });
}

int16_t APS_OpenCsr(void* hPlan, KQT_HHEAP hCmplHeap, s_APSQry_Hdr* pQuery)
{
    ApsCall c;
    // Declared outside the guarded part, so the heap is still known here after an exception.
    KQT_HHEAP genHeap = 0;
    int16_t rc = ApsGuarded(&c, kModule, "APS_OpenCsr",
                            [&] { return OpenCsrBody(hPlan, hCmplHeap, pQuery, &genHeap); });
    // The generation heap goes on every path, an exception's included.
    if (genHeap)
        memgfloc()->MemHeapClose(genHeap);
    return ApsLeave(&c, rc, __LINE__, "Failed rc=%hd hdl=%p", rc, hPlan);
}

int16_t APS_Fetch(void* hPlan, sel_eval_cb* hComp, APS_CompFunc compFunc, void* pBuffer, uint32_t buffLen)
{
    ApsCall c;
    int16_t rc = ApsGuarded(&c, kModule, "APS_Fetch",
                            [&] { return FetchBody(hPlan, hComp, compFunc, pBuffer, buffLen); });
    if (rc == APSERR_NO_DATA)
        return ApsLeaveAnswer(&c, rc, __LINE__, "No Data");
    if (rc == APSERR_DATA_UNKNOWN)
        return ApsLeaveAnswer(&c, rc, __LINE__, "Data Unknown");
    return ApsLeave(&c, rc, __LINE__, "Failed rc=%hd hdl=%p", rc, hPlan);
}

int16_t APS_CloseCsr(void* hPlan)
{
    return ApsHandleEntry(kModule, "APS_CloseCsr", hPlan, [&](ApsCall* c) {
        s_APS_StmtBlk* stmt = nullptr;
        int16_t check = ApsCheckStmt(hPlan, &stmt);
        // Calls the traced close directly because this entry has its own frame and site to trace
        // under.
        return check ? check : CsrCloseTraced(stmt, &c->Frame, c->Site);
    });
}

int16_t APS_TestRow(void* hPlan, KQT_HHEAP hCmplHeap, s_APSQry_Hdr* pQuery, sel_eval_cb* hComp,
                    APS_CompFunc compFunc)
{
    return ApsHandleEntry(kModule, "APS_TestRow", hPlan, [&](ApsCall* c) {
        return TestRowBody(c, hPlan, hCmplHeap, pQuery, hComp, compFunc);
    });
}

// ---- key lookup -----------------------------------------------------------------------------

namespace {

// One key lookup: the caller's reader and one block buffer of its own.
struct Lookup {
    // blk is the single buffer for index-set, sequence and duplicate blocks alike. Every
    // LookupRead overwrites it, so pointers into it do not outlast the next read and values needed
    // later must be copied out first.
    const s_APS_IXDesc* d;
    void* hReader;
    APS_BlkReader reader;
    const uint8_t* key;
    ApsIxGeom g;
    alignas(8) uint8_t blk[APS_BLOCK_SIZE];
};

int16_t LookupRead(Lookup& k, uint32_t rbn) { return k.reader(k.hReader, rbn, k.blk); }

// Down the index set to the sequence block that may hold the key: 0 and the
// block read, 21570 when every key is below it, a reader code or 21750.
int16_t FindSeqBlock(Lookup& k)
{
    const s_APS_IXDesc* d = k.d;
    int32_t probes = 0;
    uint32_t rbn = d->SeqOnly ? d->RBN_1stSeqBlk : d->RBN_1stIXSet;
    // Reads one index-set block per level: with CntIdxLvl 2, two of them and then the sequence
    // block. An index that is SeqOnly has no levels to descend and starts at its first sequence
    // block.
    for (int level = 1; !d->SeqOnly && level <= d->CntIdxLvl; ++level) {
        if (int16_t rc = LookupRead(k, rbn))
            return rc;
        if (!ApsIdxBlkOk(k.blk, k.g))
            return APSERR_EXEC_OPERFAIL;
        int i = ApsPairSearch(k.blk, k.g, k.key, &probes);
        // A pair holds the highest key under its child. If the search runs past the last pair, the
        // key is above everything in the index.
        if (i >= ApsBlkCount(k.blk))
            return APSERR_NO_DATA;
        rbn = ApsPairRBN(k.blk, i, k.g);
    }
    // The number came out of a block, so it is checked against the sequence set before it is used
    // for a read.
    if (rbn < d->RBN_1stSeqBlk || rbn > d->RBN_LastSeqBlk)
        return APSERR_EXEC_OPERFAIL;
    if (int16_t rc = LookupRead(k, rbn))
        return rc;
    return ApsSeqBlkOk(k.blk, k.g) ? KQT_SUCCESS : APSERR_EXEC_OPERFAIL;
}

// Appends an RRN, chaining a new node when the current one is full.
int16_t AddRRN(KQT_HHEAP heap, sIXMRrnList** first, sIXMRrnList** cur, int32_t* count, int32_t rrn)
{
    // Derived from the array itself, so it follows a change of the node's size.
    constexpr int32_t kPerNode = sizeof((*cur)->RRN) / sizeof((*cur)->RRN[0]);
    if (!*cur || (*cur)->NumRRNs >= kPerNode) {
        void* blk = nullptr;
        if (int16_t rc = memgfloc()->MemHeapAllocEntry(heap, sizeof(sIXMRrnList), &blk))
            return rc;
        auto* node = static_cast<sIXMRrnList*>(blk);
        if (*cur)
            (*cur)->pNext = node;
        else
            *first = node;
        *cur = node;
    }
    (*cur)->RRN[(*cur)->NumRRNs++] = rrn;
    ++*count;
    return KQT_SUCCESS;
}

// The duplicate list at position n; its last RID is stored negated.
int16_t ReadDupList(Lookup& k, int32_t n, KQT_HHEAP heap, sIXMRrnList** first, sIXMRrnList** cur,
                    int32_t* count)
{
    const s_APS_IXDesc* d = k.d;
    // Position n counts slots across the whole duplicate area. If a block had 100 slots, n = 250
    // would be slot 50 of the third block, blkNo 2. Later blocks of the list are read from slot 0.
    uint32_t blkNo = static_cast<uint32_t>(n / APS_DUP_SLOTS);
    int slot = n % APS_DUP_SLOTS;
    for (;; ++blkNo, slot = 0) {
        if (blkNo >= static_cast<uint32_t>(d->CntDupBlk))
            return APSERR_EXEC_OPERFAIL;   // the list runs past the duplicate area
        if (int16_t rc = LookupRead(k, d->RBN_DupRid + blkNo))
            return rc;
        int filled = ApsBlkCount(k.blk);
        if (!ApsDupBlkOk(k.blk) || slot >= filled)
            return APSERR_EXEC_OPERFAIL;
        for (; slot < filled; ++slot) {
            int32_t rid = ApsDupRid(k.blk, slot, k.g.Swap);
            // INT32_MIN has no positive counterpart, so it cannot be a negated RID.
            if (rid == INT32_MIN)
                return APSERR_EXEC_OPERFAIL;
            if (int16_t rc = AddRRN(heap, first, cur, count, rid < 0 ? -rid : rid))
                return rc;
            if (rid < 0)
                return KQT_SUCCESS;
        }
    }
}

int16_t KeyRRNBody(const s_APS_IXDesc* pDesc, void* hReader, const void* key, APS_BlkReader reader,
                   const s_APS_GetRRN_Opts* pOpts, int32_t* pCount, sIXMRrnList** pFirst)
{
    // hReader is not tested because it is only passed through to the reader, which alone knows
    // what it means.
    if (!pDesc || !key || !reader || !pOpts || !pCount || !pFirst)
        return APSERR_INVALID_HANDLE;
    if (!ApsIxDescValid(pDesc))
        return APSERR_EXEC_OPERFAIL;
    Lookup k;
    k.d = pDesc;
    k.hReader = hReader;
    k.reader = reader;
    k.key = static_cast<const uint8_t*>(key);
    // Numbers in the index are swapped when the index and the system differ in byte order.
    ApsGeomOf(pDesc->MaxKeyTextLen, pDesc->MaxKeyRecLen, pDesc->RidOffset,
              pOpts->SysBigEndian != pOpts->IdxBigEndian, &k.g);
    if (int16_t rc = FindSeqBlock(k))
        return rc;
    int32_t probes = 0;
    int i = ApsEntrySearch(k.blk, k.g, k.key, &probes);
    // The search gives the first entry not below the key, which may lie past the end or hold a
    // higher key. Only full equality is a match.
    if (i >= ApsBlkCount(k.blk) || std::memcmp(ApsEntry(k.blk, i, k.g), k.key, k.g.KeyTxtLen) != 0)
        return APSERR_NO_DATA;
    int32_t rid = ApsEntryRid(ApsEntry(k.blk, i, k.g), k.g);
    if (rid == APS_RID_EMPTY)
        return APSERR_NO_DATA;
    if (rid == INT32_MIN)
        return APSERR_EXEC_OPERFAIL;
    // Nodes taken stay in the caller's heap; the outputs say nothing unless
    // the whole list was read.
    sIXMRrnList* first = nullptr;
    sIXMRrnList* cur = nullptr;
    int32_t count = 0;
    // The RID is a copy, which matters because ReadDupList reuses the block buffer. A RID of 17 is
    // the single RRN 17 with a count of 1; -250 means a duplicate list starting at position 250.
    int16_t rc = rid >= 0 ? AddRRN(pOpts->hSetHeap, &first, &cur, &count, rid)
                          : ReadDupList(k, -rid, pOpts->hSetHeap, &first, &cur, &count);
    if (rc != KQT_SUCCESS)
        return rc;
    *pCount = count;
    *pFirst = first;
    return KQT_SUCCESS;
}

}  // namespace

int16_t APS_GetKeyRRN(const s_APS_IXDesc* pDesc, void* hReader, const void* key, APS_BlkReader reader,
                      const s_APS_GetRRN_Opts* pOpts, int32_t* pCount, sIXMRrnList** pFirst)
{
    ApsCall c;
    // Cleared before the guarded part, so no match, a failure or an exception leaves a count of 0
    // and no list.
    if (pCount)
        *pCount = 0;
    if (pFirst)
        *pFirst = nullptr;
    int16_t rc = ApsGuarded(&c, kModule, "APS_GetKeyRRN",
                            [&] { return KeyRRNBody(pDesc, hReader, key, reader, pOpts, pCount, pFirst); });
    if (rc == APSERR_NO_DATA)
        return ApsLeaveAnswer(&c, rc, __LINE__, "No Match Found");
    if (rc == KQT_SUCCESS) {
        char text[64] = "";
        // The count is formatted only when exit tracing is on, the same condition under which
        // ApsLeaveAnswer prints the text.
        if (KqtTrcExitOn(&c.Frame))
            std::snprintf(text, sizeof text, "Success Count=%ld", static_cast<long>(*pCount));
        return ApsLeaveAnswer(&c, rc, __LINE__, text);
    }
    return ApsLeave(&c, rc, __LINE__, "Failed rc=%hd", rc);
}
