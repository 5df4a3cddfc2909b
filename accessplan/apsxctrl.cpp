// apsxctrl - the descriptor cache for callers (APS_QueryIdxSet) and the RID
// scans: a plan whose root hands out RRNs, run in batches of up to 1023 for
// each set of key values the caller installs.
#include "apsint.h"

#include <climits>
#include <cstring>

namespace {

constexpr const char* kModule = "apsxctrl";
constexpr int16_t kSubpool = 151;
constexpr int32_t kEndRestartId = INT32_MAX;
constexpr int16_t kBatch = 1023;

enum : int16_t {
    RID_LAST = 1,   // the batch is the last
    RID_FULL = 2,   // the batch is full, more may follow
    RID_NONE = 3,   // no RRN (more)
};

int16_t QueryIdxSetBody(void* hConn, s_APS_IxmHdr** pFirst)
{
    if (pFirst)
        *pFirst = nullptr;
    s_APS_ConnBlk* conn = nullptr;
    if (int16_t rc = ApsCheckConn(hConn, &conn))
        return rc;
    if (!pFirst)
        return APSERR_INVALID_HANDLE;
    *pFirst = conn->Head.pEnv->pIxSet;
    return KQT_SUCCESS;
}

bool PlanValid(const s_APE_Return* spec)
{
    return std::memcmp(spec->Valid, APS_PLAN_VALID, sizeof spec->Valid) == 0;
}

// A valid, unterminated RID-scan plan with its results block.
bool RidPlanUsable(const s_APE_Return* spec)
{
    return PlanValid(spec) && !spec->TermReq && spec->RidScan && spec->pRIDBlk && spec->CntPredLoc >= 1 &&
           spec->p1stStep;
}

// Ends the statement's RID scan: its operators give back what they hold,
// its heap (plan and results block) goes, the plan is no longer valid. The
// root's failure code, or 0.
int16_t EndRidScan(ApsCall* c, s_APS_StmtBlk* stmt)
{
    s_APE_Return* spec = &stmt->Spec;
    if (!PlanValid(spec))
        return KQT_SUCCESS;
    spec->Restart = 0;
    spec->RestartId = kEndRestartId;
    int16_t rc = KQT_SUCCESS;
    if (!spec->TermReq && spec->Open && spec->p1stStep) {
        rc = ApsTerminate(spec);
        if (!spec->SentStat)
            ApsTrcLevel(&c->Frame, c->Site, 11, __LINE__, "EXEC-RETURN RowCount=%-10.10ld",
                        static_cast<long>(spec->RowCnt));
        spec->SentStat = 1;
        spec->Eod = 1;
        spec->Open = 0;
    }
    spec->TermReq = 1;
    // Only the heap of a RID scan is ours; a cursor's compile heap is the caller's.
    if (spec->RidScan && stmt->hCHeap)
        memgfloc()->MemHeapClose(stmt->hCHeap);
    if (spec->RidScan)
        stmt->hCHeap = 0;
    std::memset(spec->Valid, 0, sizeof spec->Valid);
    spec->RidScan = 0;
    spec->pRIDBlk = nullptr;
    spec->p1stStep = nullptr;
    return rc == KQT_SUCCESS || rc == APSERR_NO_DATA ? KQT_SUCCESS : rc;
}

// ---- APS_RidScan_Set ---------------------------------------------------------------------

int16_t SetBody(ApsCall* c, void* hPlan, s_APSQry_Hdr* query, s_APS_RidScan_Results** out, KQT_HHEAP* genHeap)
{
    s_APS_StmtBlk* stmt = nullptr;
    if (int16_t rc = ApsCheckStmt(hPlan, &stmt))
        return rc;
    if (!out)
        return APSERR_INVALID_HANDLE;
    s_APE_Return* spec = &stmt->Spec;
    // What the statement ran before ends first: a RID scan gives back its
    // heap, a cursor its scans.
    if (spec->RidScan && stmt->hCHeap)
        EndRidScan(c, stmt);
    else
        ApsCsrClose(stmt);
    std::memset(spec->Valid, 0, sizeof spec->Valid);
    MEM_PubFunc* mem = memgfloc();
    if (int16_t rc = mem->MemHeapOpen(&stmt->hCHeap, 2, kSubpool))
        return rc;
    spec->RidScan = 1;
    if (int16_t rc = ApsGenerate(stmt, query, genHeap))
        return rc;
    void* blk = nullptr;
    if (int16_t rc = mem->MemHeapAllocEntryLong(stmt->hCHeap, sizeof(s_APS_RidScan_Results), &blk))
        return rc;
    spec->pRIDBlk = static_cast<s_APS_RidScan_Results*>(blk);
    *out = spec->pRIDBlk;
    return KQT_SUCCESS;
}

// A failed set leaves no RID scan behind.
void SetFailed(void* hPlan)
{
    s_APS_StmtBlk* stmt = nullptr;
    if (ApsCheckStmt(hPlan, &stmt) != KQT_SUCCESS || !stmt->Spec.RidScan)
        return;
    if (stmt->hCHeap)
        memgfloc()->MemHeapClose(stmt->hCHeap);
    stmt->hCHeap = 0;
    std::memset(stmt->Spec.Valid, 0, sizeof stmt->Spec.Valid);
    stmt->Spec.RidScan = 0;
    stmt->Spec.pRIDBlk = nullptr;
    stmt->Spec.p1stStep = nullptr;
}

// ---- APS_RidScan_Key ---------------------------------------------------------------------

// The bytes the scan reads from a compare block's values: each value as
// stored, and a key column's length for each value (two for a range).
int64_t RoomNeeded(const s_APE_CmpBlk* c, int16_t n, int16_t valLen)
{
    int64_t stride = valLen + (c->Nulls ? 1 : 0);
    int64_t need = n * stride;
    int64_t byKey = static_cast<int64_t>(n) * c->KeyLen;
    if (c->RelOp == APS_OP_BETWEEN || c->RelOp == APS_OP_NOTBETWEEN)
        byKey = 2 * static_cast<int64_t>(c->KeyLen);
    return need > byKey ? need : byKey;
}

// Installs a predicate's current values in its compare block; a value area
// too small for them is replaced by a larger one from the plan's heap.
int16_t LoadValues(s_APS_StmtBlk* stmt, const s_APSQry_Pred* p, s_APE_CmpBlk* c)
{
    const s_SargablePred& s = p->PredType.sarg;
    if (s.ValLen < 0 || s.NumValues < 0 || (s.NumValues > 0 && !s.pValue))
        return APSERR_PLAN_INVALID;
    for (int v = 0; v < s.NumValues; ++v)
        if (!s.pValue[v])
            return APSERR_PLAN_INVALID;
    int16_t n = s.NumValues;
    if (c->RelOp == APS_OP_LIKE || c->RelOp == APS_OP_NOTLIKE) {
        bool esc = n > 1;
        c->LikeEsc = esc ? *static_cast<const uint8_t*>(s.pValue[1]) : 0;
        c->Escape = esc;
        n = n > 1 ? 1 : n;
    }
    if (!ApsEnoughValues(c->RelOp, n))
        return APSERR_PLAN_INVALID;
    int64_t need = RoomNeeded(c, n, s.ValLen);
    if (need > c->ValRoom || !c->pValArea) {
        void* blk = nullptr;
        if (need > INT32_MAX)
            return APSERR_PLAN_INVALID;
        if (int16_t rc = memgfloc()->MemHeapAllocEntryLong(stmt->hCHeap, static_cast<uint32_t>(need ? need : 1), &blk))
            return rc;
        c->pValArea = static_cast<uint8_t*>(blk);
        c->ValRoom = static_cast<int32_t>(need);
    }
    std::memset(c->pValArea, 0, static_cast<size_t>(c->ValRoom));
    size_t stride = static_cast<size_t>(s.ValLen) + (c->Nulls ? 1 : 0);
    for (int v = 0; v < n; ++v)
        std::memcpy(c->pValArea + v * stride + (c->Nulls ? 1 : 0), s.pValue[v], static_cast<size_t>(s.ValLen));
    c->ValLen = s.ValLen;
    c->MaxVal = n;
    c->CurSVal = 0;
    c->KeyIn = 0;
    c->pVal = c->pValArea;
    return KQT_SUCCESS;
}

// The query's predicates that a scan of the plan applies, by their records.
int16_t LoadLocator(s_APS_StmtBlk* stmt, const s_APSQry_Hdr* q, const s_APE_Pred_Loc* loc)
{
    int seen = 0;
    for (const s_APSQry_Term* t = q->p1stTerm; t; t = t->pNext) {
        for (const s_APSQry_Pred* p = t->p1stPred; p; p = p->pNext) {
            if (++seen > q->TotalPreds)
                return APSERR_PLAN_INVALID;   // more predicates than the query says: a damaged chain
            if (!p->Sargable)
                continue;
            for (int e = 0; e < loc->PredCnt; ++e) {
                if (loc->Ele[e].pPred != p)
                    continue;
                if (int16_t rc = LoadValues(stmt, p, loc->Ele[e].pCmpBlk))
                    return rc;
            }
        }
    }
    return KQT_SUCCESS;
}

int16_t KeyBody(void* hPlan, const s_APSQry_Hdr* q)
{
    s_APS_StmtBlk* stmt = nullptr;
    if (int16_t rc = ApsCheckStmt(hPlan, &stmt))
        return rc;
    s_APE_Return* spec = &stmt->Spec;
    if (!RidPlanUsable(spec) || !q || q->TotalPreds < 1 || q->TotalTerms < 1)
        return APSERR_PLAN_INVALID;
    for (int i = 0; i < spec->CntPredLoc && i < APS_MAX_SCANS; ++i) {
        if (!spec->pPredLoc[i])
            continue;
        if (int16_t rc = LoadLocator(stmt, q, spec->pPredLoc[i]))
            return rc;
    }
    if (spec->Open) {
        spec->Restart = 1;
        ++spec->RestartId;
    }
    return KQT_SUCCESS;
}

// ---- APS_RidScan_RRN ---------------------------------------------------------------------

// The RRNs of one batch from the root: one call each, or in batches the
// operators hand on among themselves when they can.
int16_t FillBatch(ApsCall* c, s_APE_Return* spec, s_APS_RidScan_Results* blk)
{
    s_APE_Operator* root = spec->p1stStep;
    int32_t rrn = 0;
    root->Result = &rrn;
    root->ResultLen = sizeof rrn;
    int16_t rc;
    if (ApsBatchable(root, &c->Frame)) {
        ApsRrnBatch b{blk->RRNs, kBatch, 0};
        ApsOperBatch(root, spec, &b);
        spec->Restart = 0;
        rc = root->RetCode;
        blk->RRNCount = static_cast<int16_t>(b.Count);
        spec->RowCnt += b.Count;
    } else {
        root->pExec(root, spec);
        spec->Restart = 0;
        rc = root->RetCode;
        while (rc == KQT_SUCCESS) {
            blk->RRNs[blk->RRNCount++] = rrn;
            ++spec->RowCnt;
            if (blk->RRNCount >= kBatch)
                break;
            root->pExec(root, spec);
            rc = root->RetCode;
        }
    }
    root->Result = nullptr;
    root->ResultLen = 0;
    return rc;
}

int16_t BatchBody(ApsCall* c, void* hPlan)
{
    s_APS_StmtBlk* stmt = nullptr;
    if (int16_t rc = ApsCheckStmt(hPlan, &stmt))
        return rc;
    s_APE_Return* spec = &stmt->Spec;
    if (!RidPlanUsable(spec))
        return APSERR_PLAN_INVALID;
    s_APS_RidScan_Results* blk = spec->pRIDBlk;
    blk->RRNCount = 0;
    spec->Open = 1;
    int16_t rc = FillBatch(c, spec, blk);
    if (rc != KQT_SUCCESS && rc != APSERR_NO_DATA)
        return rc;   // the RRNs stored so far stay, the batch's answer does not change
    blk->RetCode = blk->RRNCount == 0 && rc == APSERR_NO_DATA ? RID_NONE : blk->RRNCount >= kBatch ? RID_FULL : RID_LAST;
    return KQT_SUCCESS;
}

}  // namespace

int16_t APS_QueryIdxSet(void* hConn, s_APS_IxmHdr** pFirst)
{
    return ApsHandleEntry(kModule, "APS_QueryIdxSet", hConn, [&](ApsCall*) { return QueryIdxSetBody(hConn, pFirst); });
}

int16_t APS_RidScan_Set(void* hPlan, s_APSQry_Hdr* pQuery, s_APS_RidScan_Results** pResults)
{
    ApsCall c;
    KQT_HHEAP genHeap = 0;
    if (pResults)
        *pResults = nullptr;
    int16_t rc = ApsGuarded(&c, kModule, "APS_RidScan_Set",
                            [&] { return SetBody(&c, hPlan, pQuery, pResults, &genHeap); });
    // The generation heap goes on every path, an exception's included.
    if (genHeap)
        memgfloc()->MemHeapClose(genHeap);
    if (rc != KQT_SUCCESS) {
        SetFailed(hPlan);
        if (pResults)
            *pResults = nullptr;
    }
    return ApsLeave(&c, rc, __LINE__, "Failed rc=%hd hdl=%p", rc, hPlan);
}

// The batch's own outcome comes back: a failure inside it is not success.
int16_t APS_RidScan_Key(void* hPlan, s_APSQry_Hdr* pQuery)
{
    return ApsHandleEntry(kModule, "APS_RidScan_Key", hPlan, [&](ApsCall* c) {
        int16_t krc = KeyBody(hPlan, pQuery);
        if (krc != KQT_SUCCESS)
            return krc;
        int16_t myRet = APS_RidScan_RRN(hPlan);
        if (KqtTrcExitOn(&c->Frame))
            KqtTrc(&c->Frame, c->Site, "STDX", __LINE__, "MyRet=%hd", myRet);
        return myRet;
    });
}

int16_t APS_RidScan_RRN(void* hPlan)
{
    return ApsHandleEntry(kModule, "APS_RidScan_RRN", hPlan, [&](ApsCall* c) { return BatchBody(c, hPlan); });
}

int16_t APS_RidScan_End(void* hPlan)
{
    return ApsHandleEntry(kModule, "APS_RidScan_End", hPlan, [&](ApsCall* c) {
        s_APS_StmtBlk* stmt = nullptr;
        int16_t check = ApsCheckStmt(hPlan, &stmt);
        return check ? check : EndRidScan(c, stmt);
    });
}
