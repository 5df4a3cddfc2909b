// cssccchk - the check constraint cache: a table's check constraints, read
// from the catalog through the driver when a data definition object of the
// table is built, each filed under the table or under the column it checks.
#include "cssint.h"

#include <cstdio>
#include <vector>

namespace {

const KqtSite kAddSite{KQT_COMP_CSS, "cssccchk", "CSSCacheAddChk"};
const KqtSite kDelSite{KQT_COMP_CSS, "cssccchk", "CSSCacheDelChk"};

// Each of the three buffers is cut at its last byte, so that the code after this can print and
// sink the names as C strings even when a driver filled a buffer to the end.
void Terminate(CSS_CheckSet* e)
{
    e->Owner[CSS_NAME_LEN - 1] = '\0';
    e->Name[CSS_CHKNAME_LEN - 1] = '\0';
    e->ColName[CSS_NAME_LEN - 1] = '\0';
}

// One cached constraint from a driver's element.
int16_t BuildCheck(ENV_ThrdDesc* td, const s_CSS_IntTbl* t, const CSS_CheckSet* e, s_CSSInt_Chk** out)
{
    void* blk = nullptr;
    // A negative length, or a length without a text pointer, fails just as an allocation does;
    // length 0 with a null pText is accepted. The block's size comes from TextLen, so every later
    // free must compute it from the same value.
    if (e->TextLen < 0 || (e->TextLen > 0 && !e->pText) ||
        memgfloc()->MemEHeapAllocEntry(CssAnchor()->hRECCache, CssChkBytes(e->TextLen), &blk) != 0) {
        char why[512];   // Token1 keeps the first 63 characters
        std::snprintf(why, sizeof why, "HeapAllocFail %s.%s.%s.%s", t->pDBAlias->pName, t->pCID->pCIDName,
                      t->pTblName, e->Name);
        KqtErrPush(&td->Edata, 1, CSSERR_CRECONERR, why);
        return CSSERR_CRECONERR;
    }
    auto* c = static_cast<s_CSSInt_Chk*>(blk);
    MEM_PubFunc* mem = memgfloc();
    if ((e->Owner[0] && mem->MemSinkString(e->Owner, &c->pCidName) != 0) || mem->MemSinkString(e->Name, &c->pName) != 0) {
        // c->TextLen is not set yet, so the size is taken from the element.
        mem->MemEHeapFreeEntry(CssAnchor()->hRECCache, CssChkBytes(e->TextLen), c);
        KqtErrPush(&td->Edata, 1, CSSERR_STRSINKFAIL, "ChkName");
        return CSSERR_STRSINKFAIL;
    }
    c->pTbl = const_cast<s_CSS_IntTbl*>(t);
    c->DBMSIntId = e->DBMSIntId;
    c->TextLen = e->TextLen;
    c->ColId = e->ColId;
    c->Enabled = e->Enabled;
    c->SysName = e->SysName;
    c->Column = e->Column;
    c->Validated = e->Validated;
    c->VirtExp = e->VirtExp;
    c->Defer = e->Defer;
    c->DeferInit = e->DeferInit;
    c->ObjState = e->ObjState;
    if (e->TextLen > 0)
        std::memcpy(c->Text, e->pText, static_cast<size_t>(e->TextLen));
    *out = c;
    return 0;
}

// A column check names a cached column by its number from 1.
int16_t CheckColumn(ENV_ThrdDesc* td, const s_CSS_IntColArray* a, const CSS_CheckSet* e)
{
    // File indexes Col[ColId - 1] without a test of its own, so the range is settled here. With
    // NumCols 3, ColId 3 passes and 0 or 4 is refused; a table check passes whatever its ColId.
    if (!e->Column || (a && e->ColId >= 1 && e->ColId <= a->NumCols))
        return 0;
    char why[512];   // Token1 keeps the first 63 characters
    std::snprintf(why, sizeof why, "ColId=%hd %s", e->ColId, e->Name);
    KqtErrPush(&td->Edata, 1, CSSERR_CRECONERR, why);
    return CSSERR_CRECONERR;
}

// Files one check; the caller holds CssRecordMutex exclusively.
void File(s_CSS_IntTbl* t, s_CSS_IntColArray* a, s_CSSInt_Chk* c)
{
    if (c->Column) {
        s_CSSIntCol& col = a->Col[c->ColId - 1];
        a->ColChkActv = 1;
        col.ColCheck = 1;
        // New entries go to the head of the list, so checks filed as A then B are found as B, A.
        // Column lists are linked through pCNext, table lists through pNext.
        c->pCNext = col.pAuxData->pChk;
        col.pAuxData->pChk = c;
    } else {
        c->pNext = t->pChk;
        // The release store comes after pNext is set, so a reader that loads the head with acquire
        // order sees a complete entry.
        __atomic_store_n(&t->pChk, c, __ATOMIC_RELEASE);
    }
}

void TraceFiled(CssFrame& fr, const s_CSS_IntTbl* t, const s_CSS_IntColArray* a, const s_CSSInt_Chk* c)
{
    if (!KqtTrcLevelOn(&fr.f, 16))
        return;
    char kind[5];
    KqtLevelKind(16, kind);
    KqtTrc(&fr.f, kAddSite, kind, __LINE__, "%s.%s.%s.%s(%s %hd)", t->pDBAlias->pName, t->pCID->pCIDName,
           t->pTblName, c->pName, c->Column ? a->Col[c->ColId - 1].pColName : "Table",
           static_cast<short>(c->Column ? c->ColId : 0));
}

}  // namespace

// Reads the table's checks through the driver once and files them in three passes: validate all,
// build all, then link all under the record mutex. A failure before the last pass leaves ChkEleBld
// at 0, so a later call reads again.
int16_t CSSCacheAddChk(s_CSS_IntTbl* pTbl)
{
    CssFrame fr;
    ENV_ThrdDesc* td = fr.Td();
    CSS_ThrdBlk* tb = CssThreadBlock(td);
    // The line is a parameter because __LINE__ inside the lambda would name the lambda and not the
    // place that failed.
    auto fail = [&](int16_t rc, int32_t line) {
        if (KqtTrcExitOn(&fr.f))
            KqtTrc(&fr.f, kAddSite, "STDX", line, "MyRet=%hd", rc);
        if (tb)
            CssReadAbandon(tb);
        return fr.Result(CssFuncFail(&fr.f, kAddSite, rc, "Add Check Failure", line));
    };
    if (!td || !tb || !pTbl)
        return fail(KQT_FAILED, __LINE__);
    if (KqtTrcEntryOn(&fr.f))
        KqtTrc(&fr.f, kAddSite, "STDE", __LINE__, "%s.%s.%s", pTbl->pDBAlias->pName, pTbl->pCID->pCIDName,
               pTbl->pTblName);
    // The columns must be cached first: column checks are validated against them and hang from
    // their auxiliary blocks.
    if (int16_t rc = CSSGetTblCols(pTbl))
        return fail(rc, __LINE__);
    // Held until return, so a second thread loading the same table waits here and then finds
    // ChkEleBld set, without a second catalog read.
    std::lock_guard<std::recursive_mutex> load(CssLoadMutex(pTbl->pCID));
    {
        std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
        if (pTbl->ChkEleBld)
            return fr.Result(0);   // delivered once already
    }
    s_RDBConnCB* conn = nullptr;
    if (int16_t rc = CssCtlgConn(pTbl->pDBAlias, &conn))
        return fail(rc, __LINE__);
    CSS_CheckRec rec{};
    rec.pTbl = pTbl;
    if (memgfloc()->MemHeapOpen(&rec.hChkHeap, 1, 0) != 0) {
        KqtErrPush(&td->Edata, 1, CSSERR_CTLBLKFAIL, "OpenChkBldHeap");
        return fail(CSSERR_CTLBLKFAIL, __LINE__);
    }
    // Closes the build heap on every return from here on. The cached entries outlive it because
    // BuildCheck copies the text and sinks the names.
    struct HeapClose {
        KQT_HHEAP H;
        ~HeapClose() { memgfloc()->MemHeapClose(H); }
    } closer{rec.hChkHeap};
    CSS_DBMSFvec* v = CssConnVec(conn);
    // A driver without this entry point gives CSSERR_INFO_UNAVAIL, and the two steps below are
    // skipped.
    int16_t rc = v->pCssGetChkData ? 0 : CSSERR_INFO_UNAVAIL;
    if (rc == 0)
        rc = CssReadStart(&fr.f, kAddSite, conn, pTbl->pDBAlias->pName, pTbl->pCID->pCIDName, pTbl->pTblName);
    if (rc == 0)
        rc = CssReadEnd(conn, v->pCssGetChkData(conn, &rec));
    if (rc != 0)
        return fail(rc, __LINE__);
    s_CSS_IntColArray* a = CssTblCols(pTbl);
    // Every element is checked before any is filed.
    CSS_CheckSet* e = rec.pChk;
    // The loop ends at the count or at the end of the list, whichever comes first: NumChk 3 with
    // two linked elements handles two.
    for (int n = 0; n < rec.NumChk && e; ++n, e = e->pNext) {
        Terminate(e);
        if ((rc = CheckColumn(td, a, e)) != 0)
            return fail(rc, __LINE__);
    }
    // Every check is built before any is filed, and the table is marked
    // as having them in the same step as they are filed: a reader that sees
    // the mark finds them all, and a failure leaves none behind.
    CSS_DBMSFvec* iv = CssMappedVector(CssAnchor(), static_cast<uint8_t>(pTbl->pDBAlias->DBAliasDBMSDLLVer));
    std::vector<s_CSSInt_Chk*> built;
    e = rec.pChk;
    for (int n = 0; n < rec.NumChk && e; ++n, e = e->pNext) {
        s_CSSInt_Chk* c = nullptr;
        if ((rc = BuildCheck(td, pTbl, e, &c)) != 0) {
            // BuildCheck has already given back the block it failed on, so just the earlier ones
            // are freed here.
            for (s_CSSInt_Chk* b : built)
                memgfloc()->MemEHeapFreeEntry(CssAnchor()->hRECCache, CssChkBytes(b->TextLen), b);
            return fail(rc, __LINE__);
        }
        if (iv && iv->pCssIntCHKProc)
            iv->pCssIntCHKProc(c, e, 0);
        built.push_back(c);
    }
    {
        std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
        for (s_CSSInt_Chk* c : built)
            File(pTbl, a, c);
        // Set even when the driver delivered no checks, so a table without any is not read again.
        pTbl->ChkEleBld = 1;
    }
    for (const s_CSSInt_Chk* c : built)
        TraceFiled(fr, pTbl, a, c);
    return fr.Success(kAddSite, __LINE__);
}

// Takes the table's and its columns' check lists off and frees every entry. A failed free does not
// stop the rest; it is remembered and reported once at the end.
int16_t CSSCacheDelChk(s_CSS_IntTbl* pTbl)
{
    CssFrame fr;
    if (!fr.Td() || !pTbl)
        return fr.Result(KQT_FAILED);
    MEM_PubFunc* mem = memgfloc();
    KQT_HHEAP heap = CssAnchor()->hRECCache;
    bool failed = false;
    auto drop = [&](s_CSSInt_Chk* c, bool column) {
        for (s_CSSInt_Chk* next = nullptr; c; c = next) {
            // The link is read before the entry that holds it is freed.
            next = column ? c->pCNext : c->pNext;
            failed |= mem->MemEHeapFreeEntry(heap, CssChkBytes(c->TextLen), c) != 0;
        }
    };
    // Unlinked under the record mutex, which readers of the columns' checks
    // hold (CssColMergedOf), and freed after it is given back.
    s_CSSInt_Chk* own = nullptr;
    std::vector<s_CSSInt_Chk*> cols;
    s_CSS_IntColArray* a = CssTblCols(pTbl);
    {
        std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
        own = pTbl->pChk;
        __atomic_store_n(&pTbl->pChk, nullptr, __ATOMIC_RELEASE);
        for (int i = 0; a && i < a->NumCols; ++i)
            if (s_CSS_IntAuxCol* x = a->Col[i].pAuxData; x && x->pChk) {
                // Saving the head is enough, since drop reaches the rest of the column's list
                // through pCNext.
                cols.push_back(x->pChk);
                x->pChk = nullptr;
            }
    }
    drop(own, false);
    for (s_CSSInt_Chk* c : cols)
        drop(c, true);
    if (!failed)
        return fr.Result(0);
    KqtErrPush(&fr.Td()->Edata, 1, CSSERR_RECHEAPFAIL, "ChkRec Free");
    return fr.Result(CssFuncFail(&fr.f, kDelSite, KQT_FAILED, "Delete Check Failure", __LINE__));
}
