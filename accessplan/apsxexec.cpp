// apsxexec - the plan operators' common exit, and the table scan and the
// fetch, which reach the extract file's rows through the caller's callbacks.
#include "apsint.h"

#include <cstring>

namespace {

// The caller's evaluation of a row: a failure code, or 0 and the answer.
int16_t EvalRow(s_APE_Return* spec, uint8_t* row, bool* accept)
{
    // The row goes into slot 0 of the evaluator's row list, and a control block without a list is
    // passed as it is. The answer is written even when the callback fails, so callers look at the
    // return code first.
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
    // The smaller length wins: a 4-byte result buffer and a 100-byte row copy 4 bytes, and a
    // length of 0 copies nothing.
    uint32_t n = op->ResultLen < len ? op->ResultLen : len;
    if (op->Result && n)
        std::memcpy(op->Result, row, n);
}

// ---- table scan ------------------------------------------------------------------

void EndTblScan(s_APE_TbScan* t, const s_APSEnvCB* cb)
{
    if (!t->Open)
        return;
    // Flag and handle are cleared before the callback runs, so a second call stops at the Open
    // test and a scan is ended once.
    t->Open = 0;
    void* scan = t->hXFScan;
    t->hXFScan = nullptr;
    if (cb->pXfmTSEndScan)
        cb->pXfmTSEndScan(scan);
}

// Eod makes the end sticky: later calls come straight back here from TblScanCall, and SentStat
// keeps the statistics to one trace line.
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
        // Clearing the buffer for each read keeps bytes of the previous row out of a row that
        // fills less of it.
        std::memset(t->XFBuffer, 0, t->XFBuffLen);
        int16_t rc = cb->pXfmTSGetByScan(t->hXFScan, t->XFBuffer, t->XFBuffLen);
        if (rc == APS_XFM_END_OF_DATA) {
            EndTblScan(t, cb);
            return TblScanEod(c, t);
        }
        if (rc) {
            EndTblScan(t, cb);
            return ApsRecord(t, rc);
        }
        ++t->XfmRowRead;
        // Without a row comparison or an evaluator the row counts as accepted. A rejected row
        // stays in XfmRowRead but not in RetRowProc: 10 read and 3 accepted give 10 and 3.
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
    // Termination closes the scan and then runs into the end-of-data path below, so the statistics
    // are still traced.
    if (spec->TermReq) {
        EndTblScan(t, cb);
        t->Eod = 1;
    }
    // Tested before Eod, so repeated calls keep answering unknown instead of turning into no data.
    if (t->TestRow && !t->hXF) {
        // Without an extract file no row can be tested.
        t->Eod = 1;
        return APSERR_DATA_UNKNOWN;
    }
    if (t->Eod)
        return TblScanEod(c, t);
    if (t->Err)
        return t->SRCRetc;
    // All three callbacks are required before a scan starts, because one that could not be ended
    // would stay open.
    if (!cb->pXfmTSStrtTblScan || !cb->pXfmTSGetByScan || !cb->pXfmTSEndScan)
        return ApsRecord(t, APSERR_EXEC_OPERFAIL);
    // The scan starts with the first call that needs a row. Open is set only after the start
    // succeeds, so EndTblScan never ends a scan that did not begin.
    if (!t->Open) {
        if (int16_t rc = cb->pXfmTSStrtTblScan(t->hXF, t->hXFTable, &t->hXFScan))
            return ApsRecord(t, rc);
        t->Open = 1;
    }
    return TblScanNext(c, t, spec, cb);
}

// ---- fetch ----------------------------------------------------------------------------

int16_t FetchEod(ApsCall* c, s_APE_Fetch* f)
{
    f->Eod = 1;
    // A RID scan traces no fetch statistics, since it reads no rows here.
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
        return ApsRecord(f, APSERR_EXEC_OPERFAIL);
    std::memset(f->XFBuffer, 0, f->XFBuffLen);
    int16_t rc = cb->pXfmTSGetByRRN(f->hXF, f->hXFTable, f->RowRRN, f->XFBuffer, f->XFBuffLen);
    if (rc == APS_XFM_END_OF_DATA) {
        // The index named a row the table does not have: never a shorter answer.
        KqtTrc(&c->Frame, c->Site, "EXCP", __LINE__, "Damaged index: RRN %ld beyond the table",
               static_cast<long>(f->RowRRN));
        return ApsRecord(f, APSERR_EXEC_OPERFAIL);
    }
    if (rc)
        return ApsRecord(f, rc);
    ++f->XfmRowRead;
    *accept = true;
    // Without an evaluation the row read above qualifies; otherwise EvalRow overwrites the answer.
    if (f->RowComp && Evaluates(spec))
        return EvalRow(spec, f->XFBuffer, accept);
    return KQT_SUCCESS;
}

int16_t FetchNext(ApsCall* c, s_APE_Fetch* f, s_APE_Return* spec)
{
    s_APE_Operator* src = f->pSrcData;
    for (;;) {
        // The source writes its RRN straight into RowRRN, because FetchCall pointed its Result
        // there.
        src->pExec(src, spec);
        int16_t rc = src->RetCode;
        if (rc != KQT_SUCCESS && rc != APSERR_NO_DATA)
            return rc;
        if (f->RidScan) {
            // A RID scan takes the RRNs themselves.
            if (rc == APSERR_NO_DATA) {
                f->Eod = 1;
                ApsPutRRN(&f->OpId, 0);
                return APSERR_NO_DATA;
            }
            ApsPutRRN(&f->OpId, f->RowRRN);
            return FetchDeliver(f, spec);
        }
        if (rc == APSERR_NO_DATA) {
            // With Unknown set and no extract file, running out of RRNs does not prove that no row
            // matches, so the answer is unknown rather than no data.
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
        // A row test answers through the return code alone, so no row is copied.
        if (!f->TestRow)
            Deliver(&f->OpId, f->XFBuffer, f->XFBuffLen);
        return FetchDeliver(f, spec);
    }
}

// A RID-mode fetch passes its source's RRNs on: with a batch, the source
// fills it (in batches itself where it can), and the fetch counts them as
// it counts one a call.
int16_t FetchRidBatch(ApsCall* c, s_APE_Fetch* f, s_APE_Return* spec, ApsRrnBatch* b)
{
    s_APE_Operator* src = f->pSrcData;
    // A source that cannot batch is asked for one RRN at a time, and FetchNext does the counting.
    // The RRN is stored before the capacity test, so the batch must have room for at least one on
    // entry.
    if (!ApsBatchable(src, &c->Frame)) {
        for (;;) {
            int16_t rc = FetchNext(c, f, spec);
            if (rc != KQT_SUCCESS)
                return rc;
            b->Rrn[b->Count++] = f->RowRRN;
            if (b->Count >= b->Cap)
                return KQT_SUCCESS;
        }
    }
    // The batch may already hold RRNs, so only the growth is counted: from 10 to 15 adds 5 to
    // RetRowProc.
    int from = b->Count;
    ApsOperBatch(src, spec, b);
    int16_t rc = src->RetCode;
    if (b->Count > from) {
        f->RowRRN = b->Rrn[b->Count - 1];
        f->RetRowProc += b->Count - from;
        spec->LastRRN = f->RowRRN;
        ApsPutRRN(&f->OpId, f->RowRRN);
    }
    // RRNs and the end can arrive together: the result then becomes 0, while LastRRN keeps the
    // last RRN and the batch its entries.
    if (rc == APSERR_NO_DATA) {
        f->Eod = 1;
        ApsPutRRN(&f->OpId, 0);
    }
    return rc;
}

int16_t FetchCall(ApsCall* c, s_APE_Fetch* f, s_APE_Return* spec, ApsRrnBatch* b)
{
    s_APE_Operator* src = f->pSrcData;
    // The source is called so that it can end as well. EndRidScan clears Restart before
    // terminating, so the restart step below does not undo this Eod.
    if (spec->TermReq) {
        if (src)
            src->pExec(src, spec);
        f->Open = 0;
        f->Eod = 1;
    }
    // Each new RestartId resets the fetch once: with its own id at 0 and the plan's at 1 it resets
    // and takes 1, and further calls match. The row counters run on across restarts.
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
        return ApsRecord(f, APSERR_EXEC_OPERFAIL);
    if (!f->Open) {
        src->Result = &f->RowRRN;
        src->ResultLen = sizeof f->RowRRN;
        f->Open = 1;
    }
    return b && f->RidScan ? FetchRidBatch(c, f, spec, b) : FetchNext(c, f, spec);
}

// The fetch's counterpart to EndScanOf: it reads by RRN in single callbacks and keeps no scan
// handle to give back.
template <class T>
void NothingHeld(T*, s_APE_Return*)
{
}

void EndScanOf(s_APE_TbScan* t, s_APE_Return* spec) { EndTblScan(t, ApsEnvCB(spec)); }

}  // namespace

bool ApsBatchable(const s_APE_Operator* src, const s_Env_Frame* f)
{
    // With entry or exit tracing on, RRNs go through pExec one call at a time.
    if (!src || KqtTrcEntryOn(f) || KqtTrcExitOn(f))
        return false;
    APS_OperFunc x = src->pExec;
    if (x == APS_ApeOper_IdxScan || x == APS_ApeOper_IdxOR || x == APS_ApeOper_IdxAND)
        return true;
    // The cast holds only because pExec was compared first. A fetch outside RID mode hands out
    // rows, not RRNs, and cannot fill a batch.
    return x == APS_ApeOper_Fetch && reinterpret_cast<const s_APE_Fetch*>(src)->RidScan;
}

// Call this only after ApsBatchable said yes: the last branch takes whatever remains to be an OR
// or AND operator.
void ApsOperBatch(s_APE_Operator* src, s_APE_Return* spec, ApsRrnBatch* b)
{
    APS_OperFunc x = src->pExec;
    if (x == APS_ApeOper_IdxScan)
        ApsIdxScanBatch(src, spec, b);
    else if (x == APS_ApeOper_Fetch)
        ApsFetchBatch(src, spec, b);
    else
        ApsAndOrBatch(src, spec, b);
}

void ApsOperLeave(ApsCall* c, s_APE_Operator* op, s_APE_Return* spec, int16_t rc, bool failed)
{
    KqtGuardUnlink(&c->Frame, &c->Rec);
    // Operators return nothing, so callers read the outcome from RetCode after pExec. An end of
    // data passed with failed unset leaves without a trace line.
    op->RetCode = rc;
    c->Frame.FcA_RetData.RetCode = rc;
    if (failed)
        KqtTrc(&c->Frame, c->Site, "EXCP", __LINE__, "Failed rc=%hd Oper=%p,Spec=%p", rc, static_cast<void*>(op),
               static_cast<void*>(spec));
    else if (rc == KQT_SUCCESS && KqtTrcExitOn(&c->Frame))
        KqtTrc(&c->Frame, c->Site, "STDX", __LINE__, "Success");
    envgfloc()->EnvKnlFrmEpi(&c->Frame, KQT_COMP_APS);
}

void APS_ApeOper_TblScan(s_APE_Operator* oper, s_APE_Return* spec)
{
    ApsRunOper<s_APE_TbScan>(oper, spec, "APS_ApeOper_TblScan", TblScanCall, EndScanOf);
}

void APS_ApeOper_Fetch(s_APE_Operator* oper, s_APE_Return* spec)
{
    ApsRunOper<s_APE_Fetch>(
        oper, spec, "APS_ApeOper_Fetch",
        [](ApsCall* c, s_APE_Fetch* f, s_APE_Return* sp) { return FetchCall(c, f, sp, nullptr); },
        NothingHeld<s_APE_Fetch>);
}

// Same path and trace name as the one-row entry, but with a batch, which FetchCall uses only in
// RID mode.
void ApsFetchBatch(s_APE_Operator* oper, s_APE_Return* spec, ApsRrnBatch* b)
{
    ApsRunOper<s_APE_Fetch>(
        oper, spec, "APS_ApeOper_Fetch",
        [b](ApsCall* c, s_APE_Fetch* f, s_APE_Return* sp) { return FetchCall(c, f, sp, b); },
        NothingHeld<s_APE_Fetch>);
}
