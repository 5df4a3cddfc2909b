// apsxexec - the plan operators: the table scan and the fetch, which reach
// the extract file's rows through the caller's callbacks, and the entries of
// the index operators.
#include "apsint.h"

#include <cstring>

namespace {

constexpr const char* kModule = "apsxexec";

// Every exit: the code goes to the head; a recorded failure is traced
// whatever the mask, a delivered result as "Success".
void OperLeave(ApsCall* c, s_APE_Operator* op, s_APE_Return* spec, int16_t rc, bool failed)
{
    KqtGuardUnlink(&c->Frame, &c->Rec);
    op->RetCode = rc;
    c->Frame.FcA_RetData.RetCode = rc;
    if (failed)
        KqtTrc(&c->Frame, c->Site, "EXCP", __LINE__, "Failed rc=%hd Oper=%p,Spec=%p", rc, static_cast<void*>(op),
               static_cast<void*>(spec));
    else if (rc == KQT_SUCCESS && KqtTrcExitOn(&c->Frame))
        KqtTrc(&c->Frame, c->Site, "STDX", __LINE__, "Success");
    envgfloc()->EnvKnlFrmEpi(&c->Frame, KQT_COMP_APS);
}

// A failure found in a callback: every later call answers it again.
template <class T>
int16_t Record(T* op, int16_t rc)
{
    op->SRCRetc = rc;
    op->Err = 1;
    return rc;
}

// The caller's evaluation of a row: a failure code, or 0 and the answer.
int16_t EvalRow(s_APE_Return* spec, uint8_t* row, bool* accept)
{
    sel_eval_cb* cb = spec->hCompRow;
    if (cb->pRow)
        cb->pRow[0] = row;
    int16_t status = 0;
    int16_t rc = spec->CompFunc(cb, &status);
    *accept = status == APS_EVAL_ACCEPT;
    return rc;
}

bool Evaluates(const s_APE_Return* spec) { return spec->hCompRow && spec->CompFunc; }

// Copies no more than the consumer's buffer takes and the row holds.
void Deliver(s_APE_Operator* op, const uint8_t* row, uint32_t len)
{
    uint32_t n = op->ResultLen < len ? op->ResultLen : len;
    if (op->Result && n)
        std::memcpy(op->Result, row, n);
}

void PutRRN(s_APE_Operator* op, int32_t rrn)
{
    if (op->Result && op->ResultLen >= sizeof rrn)
        std::memcpy(op->Result, &rrn, sizeof rrn);
}

// ---- table scan ------------------------------------------------------------------

void EndTblScan(s_APE_TbScan* t, const s_APSEnvCB* cb)
{
    if (!t->Open)
        return;
    t->Open = 0;
    void* scan = t->hXFScan;
    t->hXFScan = nullptr;
    if (cb->pXfmTSEndScan)
        cb->pXfmTSEndScan(scan);
}

int16_t TblScanEod(ApsCall* c, s_APE_TbScan* t)
{
    t->Eod = 1;
    if (!t->SentStat) {
        ApsTrcLevel(&c->Frame, c->Site, 11, __LINE__, "EXEC-TBSCAN XfmRRead=%-10.10ld XfmRProc=%-10.10ld",
                    static_cast<long>(t->XfmRowRead), static_cast<long>(t->RetRowProc));
        t->SentStat = 1;
    }
    return APSERR_NO_DATA;
}

int16_t TblScanNext(ApsCall* c, s_APE_TbScan* t, s_APE_Return* spec, const s_APSEnvCB* cb)
{
    for (;;) {
        std::memset(t->XFBuffer, 0, t->XFBuffLen);
        int16_t rc = cb->pXfmTSGetByScan(t->hXFScan, t->XFBuffer, t->XFBuffLen);
        if (rc == APS_XFM_END_OF_DATA) {
            EndTblScan(t, cb);
            return TblScanEod(c, t);
        }
        if (rc) {
            EndTblScan(t, cb);
            return Record(t, rc);
        }
        ++t->XfmRowRead;
        if (t->RowComp && Evaluates(spec)) {
            bool accept = false;
            if (int16_t erc = EvalRow(spec, t->XFBuffer, &accept)) {
                // Nothing is recorded: the next call starts a new scan.
                EndTblScan(t, cb);
                return erc;
            }
            if (!accept)
                continue;
        }
        ++t->RetRowProc;
        Deliver(&t->OpId, t->XFBuffer, t->XFBuffLen);
        return KQT_SUCCESS;
    }
}

int16_t TblScanCall(ApsCall* c, s_APE_TbScan* t, s_APE_Return* spec)
{
    const s_APSEnvCB* cb = ApsEnvCB(spec);
    if (spec->TermReq) {
        EndTblScan(t, cb);
        t->Eod = 1;
    }
    if (t->TestRow && !t->hXF) {
        // Without an extract file no row can be tested.
        t->Eod = 1;
        return APSERR_DATA_UNKNOWN;
    }
    if (t->Eod)
        return TblScanEod(c, t);
    if (t->Err)
        return t->SRCRetc;
    if (!cb->pXfmTSStrtTblScan || !cb->pXfmTSGetByScan || !cb->pXfmTSEndScan)
        return Record(t, APSERR_EXEC_OPERFAIL);
    if (!t->Open) {
        if (int16_t rc = cb->pXfmTSStrtTblScan(t->hXF, t->hXFTable, &t->hXFScan))
            return Record(t, rc);
        t->Open = 1;
    }
    return TblScanNext(c, t, spec, cb);
}

// ---- fetch ----------------------------------------------------------------------------

int16_t FetchEod(ApsCall* c, s_APE_Fetch* f)
{
    f->Eod = 1;
    if (!f->SentStat && !f->RidScan)
        ApsTrcLevel(&c->Frame, c->Site, 11, __LINE__, "EXEC-FETCH XfmRRead=%-10.10ld XfmRProc=%-10.10ld",
                    static_cast<long>(f->XfmRowRead), static_cast<long>(f->RetRowProc));
    f->SentStat = 1;
    return APSERR_NO_DATA;
}

int16_t FetchDeliver(s_APE_Fetch* f, s_APE_Return* spec)
{
    spec->LastRRN = f->RowRRN;
    ++f->RetRowProc;
    return KQT_SUCCESS;
}

// Reads the row of the RRN in hand: 0 and whether it qualifies, or the
// code that ends the call.
int16_t FetchRead(ApsCall* c, s_APE_Fetch* f, s_APE_Return* spec, bool* accept)
{
    const s_APSEnvCB* cb = ApsEnvCB(spec);
    *accept = false;
    if (!cb->pXfmTSGetByRRN)
        return Record(f, APSERR_EXEC_OPERFAIL);
    std::memset(f->XFBuffer, 0, f->XFBuffLen);
    int16_t rc = cb->pXfmTSGetByRRN(f->hXF, f->hXFTable, f->RowRRN, f->XFBuffer, f->XFBuffLen);
    if (rc == APS_XFM_END_OF_DATA)
        return FetchEod(c, f);
    if (rc)
        return Record(f, rc);
    ++f->XfmRowRead;
    *accept = true;
    if (f->RowComp && Evaluates(spec))
        return EvalRow(spec, f->XFBuffer, accept);
    return KQT_SUCCESS;
}

int16_t FetchNext(ApsCall* c, s_APE_Fetch* f, s_APE_Return* spec)
{
    s_APE_Operator* src = f->pSrcData;
    for (;;) {
        src->pExec(src, spec);
        int16_t rc = src->RetCode;
        if (rc != KQT_SUCCESS && rc != APSERR_NO_DATA)
            return rc;
        if (f->RidScan) {
            // A RID scan takes the RRNs themselves.
            if (rc == APSERR_NO_DATA) {
                f->Eod = 1;
                PutRRN(&f->OpId, 0);
                return APSERR_NO_DATA;
            }
            PutRRN(&f->OpId, f->RowRRN);
            return FetchDeliver(f, spec);
        }
        if (rc == APSERR_NO_DATA) {
            if (f->TestRow && f->Unknown && !f->hXF) {
                f->Eod = 1;
                return APSERR_DATA_UNKNOWN;
            }
            return FetchEod(c, f);
        }
        if (f->TestRow) {
            if (src->Status == APS_RID_DECIDED)
                return FetchDeliver(f, spec);   // proven by the index alone
            if (!f->hXF) {
                f->Eod = 1;
                return APSERR_DATA_UNKNOWN;
            }
        }
        bool accept = false;
        rc = FetchRead(c, f, spec, &accept);
        if (rc != KQT_SUCCESS)
            return rc;
        if (!accept)
            continue;
        if (!f->TestRow)
            Deliver(&f->OpId, f->XFBuffer, f->XFBuffLen);
        return FetchDeliver(f, spec);
    }
}

int16_t FetchCall(ApsCall* c, s_APE_Fetch* f, s_APE_Return* spec)
{
    s_APE_Operator* src = f->pSrcData;
    if (spec->TermReq) {
        if (src)
            src->pExec(src, spec);
        f->Open = 0;
        f->Eod = 1;
    }
    if (spec->Restart && f->OpId.RestartId != spec->RestartId) {
        f->Eod = 0;
        f->Err = 0;
        f->SRCRetc = 0;
        f->OpId.RestartId = spec->RestartId;
        f->Open = 0;
        f->SentStat = 0;
    }
    if (f->Eod)
        return FetchEod(c, f);
    if (f->Err)
        return f->SRCRetc;
    if (!src)
        return Record(f, APSERR_EXEC_OPERFAIL);
    if (!f->Open) {
        src->Result = &f->RowRRN;
        src->ResultLen = sizeof f->RowRRN;
        f->Open = 1;
    }
    return FetchNext(c, f, spec);
}

// ---- index operators -----------------------------------------------------------------------

// The index scan and the RID-list AND and OR are not available in this
// build: they answer termination (so that a cursor can be closed) and
// otherwise fail visibly with the component's operator failure.
template <class T>
int16_t Unavailable(T* op, s_APE_Return* spec, s_APE_Operator* src1, s_APE_Operator* src2)
{
    if (spec->TermReq) {
        if (src1)
            src1->pExec(src1, spec);
        if (src2)
            src2->pExec(src2, spec);
        op->Open = 0;
        op->Eod = 1;
        return APSERR_NO_DATA;
    }
    return Record(op, APSERR_EXEC_OPERFAIL);
}

// One call of an operator: the common frame, the guard and the exit. An
// exception is recorded as 21507 and `release` gives back what is held.
template <class T, class Body, class Release>
void RunOper(s_APE_Operator* oper, s_APE_Return* spec, const char* func, Body body, Release release)
{
    ApsCall c;
    ApsEnter(&c, kModule, func);
    oper->RetCode = KQT_SUCCESS;
    auto* op = reinterpret_cast<T*>(oper);
    int16_t rc;
    bool failed;
    try {
        rc = body(&c, op, spec);
        failed = op->Err && rc == op->SRCRetc;
    } catch (...) {
        rc = Record(op, ApsCaught(&c, __LINE__));
        failed = true;
        try {
            release(op, spec);
        } catch (...) {
        }
    }
    OperLeave(&c, oper, spec, rc, failed);
}

template <class T>
void NothingHeld(T*, s_APE_Return*)
{
}

void EndScanOf(s_APE_TbScan* t, s_APE_Return* spec) { EndTblScan(t, ApsEnvCB(spec)); }

template <class T>
void RunUnavailable(s_APE_Operator* oper, s_APE_Return* spec, const char* func, s_APE_Operator* src1,
                    s_APE_Operator* src2)
{
    RunOper<T>(
        oper, spec, func, [&](ApsCall*, T* op, s_APE_Return* sp) { return Unavailable(op, sp, src1, src2); },
        NothingHeld<T>);
}

}  // namespace

void APS_ApeOper_TblScan(s_APE_Operator* oper, s_APE_Return* spec)
{
    RunOper<s_APE_TbScan>(oper, spec, "APS_ApeOper_TblScan", TblScanCall, EndScanOf);
}

void APS_ApeOper_Fetch(s_APE_Operator* oper, s_APE_Return* spec)
{
    RunOper<s_APE_Fetch>(oper, spec, "APS_ApeOper_Fetch", FetchCall, NothingHeld<s_APE_Fetch>);
}

void APS_ApeOper_IdxScan(s_APE_Operator* oper, s_APE_Return* spec)
{
    RunUnavailable<s_APE_IxScan>(oper, spec, "APS_ApeOper_IdxScan", nullptr, nullptr);
}

void APS_ApeOper_IdxOR(s_APE_Operator* oper, s_APE_Return* spec)
{
    auto* a = reinterpret_cast<s_APE_IxOR*>(oper);
    RunUnavailable<s_APE_IxOR>(oper, spec, "APS_ApeOper_IdxOR", a->pSrcData1, a->pSrcData2);
}

void APS_ApeOper_IdxAND(s_APE_Operator* oper, s_APE_Return* spec)
{
    auto* a = reinterpret_cast<s_APE_IxAND*>(oper);
    RunUnavailable<s_APE_IxAND>(oper, spec, "APS_ApeOper_IdxAND", a->pSrcData1, a->pSrcData2);
}
