// aplcmain - the apply request: APLApply runs the phases in order, ends every
// request the same way (files closed, exits ended, return memory released,
// the request heap closed) and hands the outcome to the caller.
#include "aplint.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/time.h>

namespace {

const char* const kModule = "aplcmain";

// How the ending reports a non-zero result that is not an apply error.
enum class EndKind { Unexpected, ReturnedError };

struct Request {
    s_Env_Frame* f = nullptr;
    ENV_ThrdDesc* td = nullptr;
    uint8_t func = 0;
    APLParms* parms = nullptr;
    s_APLCA* ca = nullptr;
    KQT_HHEAP heap = 0;
    s_AplCB* cb = nullptr;
};

KqtSite Site(const char* func) { return AplSite(kModule, func); }

// ---- phase timing ------------------------------------------------------------
struct Timer {
    s_Env_Frame* f;
    ENV_ThrdDesc* td;
    const char* name;
    bool on;
    timeval start{};
    Timer(s_Env_Frame* frame, ENV_ThrdDesc* t, const char* phase)
        : f(frame), td(t), name(phase), on(KqtTrcLevelOn(frame, 31))
    {
        if (!on)
            return;
        AplRdb()->RDBTraceTimings('I');
        if (auto* tb = static_cast<RDB_ThrdBlk*>(td->pRdbTb))
            tb->Timings.TimingsActive = 1;
        gettimeofday(&start, nullptr);
    }
    void Stop()
    {
        if (!on)
            return;
        on = false;
        timeval end{};
        gettimeofday(&end, nullptr);
        long ms = (end.tv_sec - start.tv_sec) * 1000 + (end.tv_usec / 1000 - start.tv_usec / 1000);
        KqtTrc(f, Site("APLApply"), "EXCP", __LINE__, "%.1900s; TotTime=%ld MilliSec", name, ms);
        AplRdb()->RDBTraceTimings('T');
        if (auto* tb = static_cast<RDB_ThrdBlk*>(td->pRdbTb))
            std::memset(&tb->Timings, 0, sizeof tb->Timings);
    }
};

// ---- the request's options -------------------------------------------------------
void CopyText(char* dst, size_t size, const char* src)
{
    std::snprintf(dst, size, "%.*s", static_cast<int>(strnlen(src, size - 1)), src);
}

void CopyOptions(uint8_t func, const APLParms* p, s_AplCB* cb)
{
    cb->Func = func;
    cb->OnRemote = p->OnRemote;
    cb->UpdateDupInserts = p->UpdateDupInserts;
    cb->TrialRun = p->TrialRun;
    cb->ValidateSQL = p->ValidateSQL;
    cb->CommitEveryN = p->CommitEveryN;
    cb->PermitDeleteAll = p->PermitDeleteAll;
    cb->UseTruncateTbl = p->UseTruncateTbl;
    cb->ProcessDelsFirst = p->ProcessDelsFirst;
    cb->ErrRowLimit = p->ErrRowLimit;
    cb->RestartFlag = p->RestartFlag;
    cb->pRunWords = p->pRunWords;
    CopyText(cb->ApplyDDName, sizeof cb->ApplyDDName, p->ApplyDDName);
    CopyText(cb->ControlFileDDName, sizeof cb->ControlFileDDName, p->ControlFileDDName);
    if (p->CheckForConflicts && p->ConflictResDDName[0]) {
        CopyText(cb->ConflictResDDName, sizeof cb->ConflictResDDName, p->ConflictResDDName);
        cb->CheckForConflicts = 1;
    }
    CopyText(cb->UserName, sizeof cb->UserName, p->UserName);
    CopyText(cb->SubscriptionName, sizeof cb->SubscriptionName, p->SubscriptionName);
    CopyText(cb->SyncSetName, sizeof cb->SyncSetName, p->SyncSetName);
    cb->pProdAnchor = p->pProdAnchor;
    cb->pAbortSemaphore = p->pAbortSemaphore;
    cb->pNotifyExit = p->pNotifyExit;
    cb->pProcessTableExit = p->pProcessTableExit;
    cb->pProcessTableExitAnchor = p->pProcessTableExitAnchor;
    cb->pErrorLogExit = p->pErrorLogExit;
    cb->pAPExitProdAnchor = p->pAPExitProdAnchor;
    cb->pAPExit = p->pAPExit;
    cb->pSPLog = p->pSPLog;
    cb->InclKQTRelsInProcOrder = p->InclKQTRelsInProcOrder;
    cb->NotifyLimit = 50;
}

// Step 10: the counters start from what the extract file recorded.
void StartCounters(s_AplCB* cb)
{
    for (s_APLTable* t = cb->pTableList; t; t = t->pNext) {
        const sXFTable* x = t->pXFTable;
        if (!x)
            continue;
        t->NumProcessedRows = AplProcessedRows(*x);
        t->NumRowsProcessedAtLastCommit = t->NumProcessedRows;
        t->NumRowsAtLastNotify = t->NumProcessedRows;
        t->NumErrorRows = AplErrorRows(*x);
        cb->TotalErrors += t->NumErrorRows;
    }
    AplKeepCounts(cb);
}

bool AnyDeleteAll(const s_AplCB* cb)
{
    for (const s_APLTable* t = cb->pTableList; t; t = t->pNext)
        if (t->pXFTable && (t->pXFTable->DeltaFlags & XF_DELTA_DELETE_ALL))
            return true;
    return false;
}

// Whether the request can apply some of the rows of a table the file flags
// for delete-all once it is emptied: only inserts can be, as an update or
// delete row then finds no row. A table of update rows only, or of inserts
// under update rows only, would be emptied and get none of its rows back.
// A table without rows on the file is emptied as the file asks.
bool DeleteAllRowsApply(const s_AplCB* cb, const s_APLTable* t)
{
    const sXFTable* x = t->pXFTable;
    if (!x || !(x->DeltaFlags & XF_DELTA_DELETE_ALL) || x->NumRows <= 0)
        return true;
    return (x->DeltaFlags & XF_DELTA_INSERTS) && (t->AllowInserts || cb->OnRemote);
}

// A delete-all none of whose table's rows can then be applied is refused
// before any table is emptied: APL_ERROR with the table's token and why.
int16_t RefuseEmptyingDeleteAll(s_Env_Frame* f, s_AplCB* cb)
{
    for (const s_APLTable* t = cb->pTableList; t; t = t->pNext) {
        if (DeleteAllRowsApply(cb, t))
            continue;
        char tok[APL_TOKEN_LEN];
        BldTblTok(t->pDBAlias, t->pCreatorID, t->pTableName, tok);
        cb->ErrCode = APL_ERROR;
        AplSetTok(cb->ErrTok1, tok);
        AplSetTok(cb->ErrTok2, "Delete All refused: once emptied, the table gets none of its rows on the file (only "
                               "inserts the request allows apply to an empty table); nothing deleted");
        KqtTrc(f, Site("APLApply"), "EXCP", __LINE__, "Delete All refused, no row of Table %s can be applied", tok);
        return APL_VALIDATION_ERROR;
    }
    return 0;
}

// A compiled object keeps the conflict checks of its compile, the conflict
// resolution file is the run's: a file for an object that checks nothing
// would be ignored, an object's checks without a file switched off. Either
// refuses the run before anything is opened.
int16_t RefuseUnpairedConflicts(s_Env_Frame* f, s_AplCB* cb)
{
    bool checks = false;
    for (const s_APLTable* t = cb->pTableList; t; t = t->pNext)
        checks = checks || t->CheckForConflicts;
    if (checks == (cb->CheckForConflicts && cb->ConflictResDDName[0]))
        return 0;
    cb->ErrCode = APL_ERROR;
    AplSetTok(cb->ErrTok1, "Compiled Object");
    AplSetTok(cb->ErrTok2, checks ? "it checks conflicts: the run needs its conflict resolution file"
                                  : "it checks no conflicts: a conflict resolution file needs an object compiled with one");
    KqtTrc(f, Site("APLApply"), "EXCP", __LINE__, "Compiled object and conflict resolution file do not pair");
    return APL_VALIDATION_ERROR;
}

// A compiled object's tables are those of the creator it was compiled
// for: a run that names another creator for a table would have its rows
// applied to the object's table in silence. Refused before anything is
// opened.
int16_t RefuseOtherCreator(s_Env_Frame* f, s_AplCB* cb, const APLInputTbl* in)
{
    for (; in; in = in->pNext) {
        if (!in->pCreatorID || !in->pTableName)
            continue;
        bool named = false, paired = false;
        for (const s_APLTable* t = cb->pTableList; t && !paired; t = t->pNext) {
            if (!t->pTableName || std::strcmp(t->pTableName, in->pTableName) != 0)
                continue;
            named = true;
            paired = t->pCreatorID && std::strcmp(t->pCreatorID, in->pCreatorID) == 0;
        }
        if (!named || paired)
            continue;
        cb->ErrCode = APL_ERROR;
        AplSetTok(cb->ErrTok1, "Compiled Object");
        AplSetTok(cb->ErrTok2, "it was compiled for the tables of another creator than the run's");
        KqtTrc(f, Site("APLApply"), "EXCP", __LINE__, "Compiled object table %s is not of creator %s",
               in->pTableName, in->pCreatorID);
        return APL_VALIDATION_ERROR;
    }
    return 0;
}

// How the request treats a table's rows, as the status journal keeps it
// with the table's target: the kinds of row it applies, a duplicate
// insert's update, the conflict rule and exit, and the delete-all. A
// restart must treat them alike; how often it commits is its own.
std::string RowsText(const s_AplCB* cb, const s_APLTable* t)
{
    std::string out;
    for (const auto& [on, kind] : {std::pair{t->AllowInserts || cb->OnRemote, "inserts"},
                                   {t->AllowUpdates || cb->OnRemote, "updates"},
                                   {t->AllowDeletes || cb->OnRemote, "deletes"}})
        if (on)
            out += (out.empty() ? "" : "+") + std::string(kind);
    out = out.empty() ? "no rows" : out;
    // Only a table that takes updates has a duplicate insert's update.
    if (cb->OnRemote || (cb->UpdateDupInserts && t->AllowUpdates))
        out += ", a duplicate insert updates";
    if (t->CheckForConflicts) {
        out += ", conflicts rule " + std::string(1, static_cast<char>(t->ConflictsRule ? t->ConflictsRule : 'R'));
        if (t->ConflictsRule == 'X')
            out += " exit " + KqtExitLibFile(t->ConflictResExitDLLName);
    }
    if (cb->PermitDeleteAll && t->pXFTable && (t->pXFTable->DeltaFlags & XF_DELTA_DELETE_ALL))
        out += ", delete-all";
    return out;
}

// Each table's target given to the extract file manager before anything is
// applied: a run records it, a restart is refused where its table or its
// way with rows differs from the run's (APLERR_RESTART_DIFFERS).
int16_t SetTargets(s_Env_Frame* f, ENV_ThrdDesc* td, s_AplCB* cb)
{
    for (const s_APLTable* t = cb->pTableList; t; t = t->pNext) {
        if (!t->pXFTable)
            continue;
        // The table as the catalog found it, whatever creator was asked.
        const char* creator = t->TblDef.pCIDName ? t->TblDef.pCIDName : t->pCreatorID;
        const char* name = t->TblDef.pObjName ? t->TblDef.pObjName : t->pTableName;
        const std::string rows = RowsText(cb, t);
        const sXFTarget target{creator, name, rows.c_str(), cb->pRunWords};
        const int16_t rc = AplXfm()->XFMSetTarget(cb->hXFMApply, t->pXFTable, t->hConn, &target);
        if (rc == XFM_RUN_DIFFERS) {
            char tok[APL_TOKEN_LEN];
            BldTblTok(t->pDBAlias, t->pCreatorID, t->pTableName, tok);
            cb->ErrCode = APLERR_RESTART_DIFFERS;
            AplSetTok(cb->ErrTok1, tok);
            // How, whole: a token holds 160 bytes, the text runs on in the next.
            const std::string how = td ? td->Edata.ErrMsg : "";
            char* toks[] = {cb->ErrTok2, cb->ErrTok3, cb->ErrTok4};
            for (size_t i = 0; i < 3 && i * (APL_TOKEN_LEN - 1) < how.size(); ++i)
                AplSetTok(toks[i], how.substr(i * (APL_TOKEN_LEN - 1), APL_TOKEN_LEN - 1).c_str());
            KqtTrc(f, Site("APLApply"), "EXCP", __LINE__, "Restart refused for Table %s: %s", tok, how.c_str());
            return APL_VALIDATION_ERROR;
        }
        if (rc)
            return KqtUnexpected(f, Site("APLApply"), rc, "XFMSetTarget", __LINE__);
    }
    return 0;
}

// On a restart, whether the earlier run of the file recorded a final status
// for a row: its delete-all came before every row and was committed on its
// own; done again, it would empty the tables of what that run applied.
int16_t EarlierRunApplied(s_Env_Frame* f, s_AplCB* cb, bool* applied)
{
    *applied = false;
    for (s_APLTable* t = cb->pTableList; cb->RestartFlag && t && !*applied; t = t->pNext) {
        if (!t->pXFTable)
            continue;
        sXFRestartPoint rp{};
        if (int16_t rc = AplXfm()->XFMRestartPoint(cb->hXFMApply, t->hConn, &rp))
            return KqtUnexpected(f, Site("APLApply"), rc, "XFMRestartPoint", __LINE__);
        *applied = rp.NumDone > 0;
    }
    return 0;
}

// The counts the request reports of `t`: those of its last commit when the
// ending rolls back what came after.
s_APLCounts Reported(const s_AplCB* cb, const s_APLTable* t)
{
    return cb->XFMToBeAborted ? t->Committed : AplCountsOf(*t);
}

// What the request did by itself, from the counts it reports of a table and
// those the table had when it began.
s_APLRunCounts RunCounts(const s_APLCounts& n, const s_APLCounts& start)
{
    return {n.Ins - start.Ins - n.InsAsUpd, n.Upd - start.Upd + n.InsAsUpd, n.Del - start.Del,
            n.ErrorRows - start.ErrorRows, n.NotFound - start.NotFound, n.ExitErr - start.ExitErr};
}

void AddCounts(APLParms* p, const s_APLCounts& n)
{
    p->NumRowsIns += n.Ins;
    p->NumRowsUpd += n.Upd;
    p->NumRowsDel += n.Del;
    p->NumErrRows += n.ErrorRows;
    p->NumExitErr += n.ExitErr;
    p->NumDelRowsNotFound += n.NotFound;
    p->NumUnprocessed += n.Unprocessed;
}

void CopyName(char* dst, size_t size, const char* src)
{
    std::snprintf(dst, size, "%s", src ? src : "");
}

}  // namespace

// Step 13: one region per LOB column of the widest table.
int16_t AplAllocLobBuffers(s_Env_Frame* f, s_AplCB* cb)
{
    for (int32_t i = 0; i < cb->MaxLobCount; ++i) {
        void* e = nullptr;
        if (int16_t rc = memgfloc()->MemHeapAllocEntry(cb->hHeap, sizeof(s_APLTmpLOBBuff), &e))
            return KqtUnexpected(f, Site("APLApply"), rc, "HeapAllocEntry", __LINE__);
        auto* b = static_cast<s_APLTmpLOBBuff*>(e);
        if (int16_t rc = envgfloc()->EnvGetVStg(&b->pBuffer, APL_LOB_BUFF_LEN, APL_LOB_POOL, 0))
            return KqtUnexpected(f, Site("APLApply"), rc, "EnvVstgGetRegion", __LINE__);
        b->BufferLen = APL_LOB_BUFF_LEN;
        s_APLTmpLOBBuff** at = &cb->pTmpLOBBuffers;
        while (*at)
            at = &(*at)->pNext;
        *at = b;
    }
    return 0;
}

s_APLCounts AplCountsOf(const s_APLTable& t)
{
    const sXFTable& x = *t.pXFTable;
    return {x.NumInserted, x.NumUpdated, x.NumDeleted, x.NumNotFound, x.NumExitErr,
            x.NumDBErr + x.NumDupPK + x.NumConvErr + x.NumMismatched, x.NumUnprocessed, t.InsAsUpd};
}

int32_t AplProcessedRows(const sXFTable& x)
{
    return x.NumUpdated + x.NumDeleted + x.NumInserted + x.NumExitErr + x.NumNotFound;
}

int32_t AplErrorRows(const sXFTable& x)
{
    return x.NumDBErr + x.NumDupPK + x.NumConvErr + x.NumMismatched;
}

void AplKeepCounts(s_AplCB* cb)
{
    for (s_APLTable* t = cb->pTableList; t; t = t->pNext)
        if (t->pXFTable)
            t->Committed = AplCountsOf(*t);
}

int16_t AplCommit(s_AplCB* cb, s_RDBConnCB* conn)
{
    // A trial keeps its counts as a commit would and leaves the work open
    // for the rollback at its end.
    int16_t rc = cb->TrialRun ? 0 : AplXfm()->XFMCommit(cb->hXFMApply, conn);
    if (rc == 0)
        for (s_APLTable* t = cb->pTableList; t; t = t->pNext)
            if (t->pXFTable && t->hConn == conn)
                t->Committed = AplCountsOf(*t);
    return rc;
}

// The totals of the request, and per table in the caller's return heap.
int16_t RtnResults(s_Env_Frame* f, s_AplCB* cb, APLParms* p)
{
    p->NumRowsIns = p->NumRowsUpd = p->NumRowsDel = p->NumErrRows = 0;
    p->NumExitErr = p->NumDelRowsNotFound = p->NumUnprocessed = 0;
    for (s_APLTable* t = cb->pTableList; t; t = t->pNext)
        if (t->pXFTable)
            AddCounts(p, Reported(cb, t));
    if (!p->hRtnHeap || cb->NumAPLTables < 1)
        return 0;
    void* first = nullptr;
    if (int16_t rc = memgfloc()->MemHeapAllocMultEntries(p->hRtnHeap, sizeof(s_APLOutputTable),
                                                         static_cast<uint32_t>(cb->NumAPLTables), 0, &first))
        return KqtUnexpected(f, Site("RtnResults"), rc, "Mem_HeapAllocEntry", __LINE__);
    // The entries come chained through their first field, pNext.
    p->p1stRtnTbl = static_cast<s_APLOutputTable*>(first);
    s_APLOutputTable* o = p->p1stRtnTbl;
    for (s_APLTable* t = cb->pTableList; t && o; t = t->pNext, o = o->pNext) {
        CopyName(o->DBAliasName, sizeof o->DBAliasName, t->pDBAlias);
        CopyName(o->CreatorID, sizeof o->CreatorID, t->pCreatorID);
        CopyName(o->TableName, sizeof o->TableName, t->pTableName);
        if (t->pXFTable) {
            const s_APLCounts n = Reported(cb, t);
            o->NumRowsIns = n.Ins;
            o->NumRowsUpd = n.Upd;
            o->NumRowsDel = n.Del;
            o->NumErrorRows = n.ErrorRows;
            o->NumDelRowsNotFound = n.NotFound;
            o->NumExitErr = n.ExitErr;
            o->NumUnprocessed = n.Unprocessed;
            o->Run = RunCounts(n, t->AtStart);
        } else {
            o->Run = s_APLRunCounts{};
        }
    }
    return 0;
}

// ---- the trace of the request's structures (SL30) -----------------------------
namespace {

struct TraceBuf {
    s_Env_Frame* f;
    ENV_ThrdDesc* td;
    char buf[4000];
    size_t used = 0;

    void Write(const char* func, const char* data, size_t len)
    {
        uint32_t had = td->Flags & KQT_TDF_RECDLMTEXT;
        td->Flags |= KQT_TDF_RECDLMTEXT;
        trcgfloc()->TrcPutVar(KQT_COMP_APL, 0, "EXCP", kModule, func, __LINE__, data, static_cast<int32_t>(len));
        if (!had)
            td->Flags &= ~KQT_TDF_RECDLMTEXT;
    }
    void Flush(const char* func)
    {
        if (used)
            Write(func, buf, used);
        used = 0;
    }
    // PutTraceLine: each line kept with its terminator.
    void Line(const char* text)
    {
        size_t n = std::strlen(text) + 1;
        if (used && used + n > sizeof buf)
            Flush("DXXTraceStructs");
        if (n > sizeof buf) {
            Write("DXXTraceStructs", text, n);
            return;
        }
        std::memcpy(buf + used, text, n);
        used += n;
    }
    void Fmt(const char* fmt, ...) __attribute__((format(printf, 2, 3)))
    {
        char line[1024];
        va_list ap;
        va_start(ap, fmt);
        std::vsnprintf(line, sizeof line, fmt, ap);
        va_end(ap);
        Line(line);
    }
    // PutLongTraceLine: pieces of 100 characters.
    void Long(const char* text)
    {
        size_t n = std::strlen(text);
        for (size_t at = 0; at < n; at += 100) {
            char piece[101];
            std::snprintf(piece, sizeof piece, "%.100s", text + at);
            Line(piece);
        }
    }
};

void TraceStatements(TraceBuf& tb, const s_APLTable* t)
{
    const struct {
        DML_HSTMT h;
        const char* label;
    } stmts[] = {{t->hDMLStmtSel, "Std Select"}, {t->hDMLStmtIns, "Std Insert"}, {t->hDMLStmtUpd, "Std Update"},
                 {t->hDMLStmtDel, "Std Delete"}, {t->hDMLStmtDelAll, "Delete All"},
                 {t->hDMLStmtUpdDupIns, "Update After Dup Insert"}};
    for (const auto& s : stmts) {
        const char* text = nullptr;
        int16_t nullKey = 0, longVC = 0;
        if (!s.h || AplDml()->DMLGetStmtInfo(s.h, &text, &nullKey, &longVC) != 0)
            continue;
        tb.Fmt("%s,  NullKeyFlag=%hd, SybLongVCFlag=%hd", s.label, nullKey, longVC);
        tb.Long(text ? text : "");
    }
}

}  // namespace

void TraceStructs(s_Env_Frame* f, ENV_ThrdDesc* td, const s_AplCB* cb)
{
    auto tb = std::make_unique<TraceBuf>(TraceBuf{f, td, {}, 0});
    tb->Fmt("Parms: Func=%hd, OnRmt=%hd, ValSQL=%hd, ChkCnfl=%hd, DelAll=%hd, TrnTbl=%hd", (short)cb->Func,
            (short)cb->OnRemote, (short)cb->ValidateSQL, (short)cb->CheckForConflicts, (short)cb->PermitDeleteAll,
            (short)cb->UseTruncateTbl);
    tb->Fmt("    CmtEvtyN=%ld, ErrLim=%ld, Restart=%hd, UserName=%s", (long)cb->CommitEveryN, (long)cb->ErrRowLimit,
            (short)cb->RestartFlag, cb->UserName);
    for (const s_APLTable* t = cb->pTableList; t; t = t->pNext) {
        tb->Fmt("TABLE:  %s.%s.%s   DBMSType=%c", t->pDBAlias, t->pCreatorID, t->pTableName,
                t->TblDef.DBMSType ? t->TblDef.DBMSType : ' ');
        tb->Fmt("   PKTyp=%c, SrcUpdDel=%hd, RICyc=%hd, SelRef=%hd, DecPt=%c", t->PKType ? t->PKType : ' ',
                t->SearchedUpdDel, t->InRICycle, t->SelfRefTable, t->DecPoint ? t->DecPoint : ' ');
        tb->Fmt("   UpdOK=%hd, InsOK=%hd, DelOK=%hd, PKLen=%hd, RowLen=%ld", (short)t->AllowUpdates,
                (short)t->AllowInserts, (short)t->AllowDeletes, t->PKLen, (long)t->FetchRowLen);
        tb->Fmt("ChkCnfl=%hd, AllColCnfl=%hd, ChkAllCnflCol=%hd, CnflRul=%c, Exit=%s", (short)t->CheckForConflicts,
                (short)t->AllColsConflictable, (short)t->ChkAllConflictableCols,
                t->ConflictsRule ? t->ConflictsRule : ' ', t->ConflictResExitDLLName);
        TraceStatements(*tb, t);
    }
    tb->Line(" ");
    tb->Line("Process Order:");
    for (const s_APLNode* n = cb->pProcessNodeList; n; n = n->pNext)
        tb->Fmt("StepNum=%hd, CycleNode=%hd, Type=%c, %s.%s", n->StepNum, n->CycleNode, n->ProcessType,
                n->pAPLTable->pCreatorID, n->pAPLTable->pTableName);
    tb->Flush("APLTraceStructs");
}

// ---- ending a request ---------------------------------------------------------------
namespace {

// Step 2: the apply error into the communication area.
void CopyApplyError(Request& r)
{
    s_AplCB* cb = r.cb;
    if (!cb->ErrCode)
        return;
    r.ca->ErrMsgNum = cb->ErrCode;
    const char* toks[4] = {cb->ErrTok1, cb->ErrTok2, cb->ErrTok3, cb->ErrTok4};
    char* outs[4] = {r.ca->ErrTok1, r.ca->ErrTok2, r.ca->ErrTok3, r.ca->ErrTok4};
    for (int i = 0; i < 4; ++i) {
        if (!toks[i][0])
            continue;
        KqtTrc(r.f, Site("APLApply"), "EXCP", __LINE__, "Error Token%d = %s", i + 1, toks[i]);
        AplSetTok(outs[i], toks[i]);
    }
    r.parms->ProcessIsRestartable = cb->ProcessIsRestartable;
}

// What the ending saves of the thread and puts back before returning.
struct SavedThread {
    s_DBMS_GenericErr dberr;
    decltype(RDB_ThrdBlk::db) db;
    ERR_ExtErr edata;
    int32_t opsCodeErr;
};

// Steps 5 to 10: files, handles and exits. A failure is recorded (the first
// one wins) and the release goes on, so that nothing stays open.
void CloseFiles(Request& r, int16_t R, int16_t* fail, const char** failTag)
{
    s_AplCB* cb = r.cb;
    auto note = [&](int16_t rc, const char* tag) {
        if (rc && !*fail) {
            *fail = KQT_FAILED;
            *failTag = tag;
        }
    };
    for (s_APLTmpLOBBuff* b = cb->pTmpLOBBuffers; b; b = b->pNext)
        if (b->pBuffer)
            envgfloc()->EnvFreeVStg(b->pBuffer, static_cast<uint32_t>(b->BufferLen), APL_LOB_POOL);
    cb->pTmpLOBBuffers = nullptr;
    if (cb->hDML) {
        int16_t rc = AplDml()->DMLClose(cb->hDML);
        cb->hDML = 0;
        if (rc && R)
            note(rc, "DML_Close");
        else if (rc)
            // Every change is committed: the request keeps its result, but the
            // failure must not pass unseen.
            KqtTrc(r.f, Site("APLApply"), "EXCP", __LINE__, "DMLClose failed rc=%hd after a successful request", rc);
    }
    if (cb->hXFMApply) {
        XFM_PubFunc* xfm = AplXfm();
        if (cb->TrialRun) {
            // Every table's work and the statuses rolled back: a trial keeps nothing.
            for (s_APLTable* t = cb->pTableList; t; t = t->pNext)
                if (t->hConn)
                    AplRdb()->RDBRollbackConn(r.td, t->hConn);
            note(xfm->XFMAbort(cb->hXFMApply, nullptr), "XFM_Abort");
        } else if (cb->XFMToBeAborted)
            note(xfm->XFMAbort(cb->hXFMApply, cb->pAbortTbl ? cb->pAbortTbl->hConn : nullptr), "XFM_Abort");
        else if (cb->ErrCode && cb->ProcessIsRestartable)
            note(xfm->XFMCloseX(cb->hXFMApply, 2), "XFM_Close");
        else
            note(xfm->XFMClose(cb->hXFMApply), "XFM_Close");
        cb->hXFMApply = 0;
    }
    if (cb->hXFMCR) {
        note(AplXfm()->XFMClose(cb->hXFMCR), "XFM_Close");
        cb->hXFMCR = 0;
    }
    AplEndExitCalls(r.f, cb);
    for (s_APLTable* t = cb->pTableList; t; t = t->pNext)
        if (t->DLLToken) {
            envgfloc()->EnvUnloadExtDLL(t->DLLToken);
            t->DLLToken = 0;
        }
    if (cb->hHeapExitAreas) {
        memgfloc()->MemHeapClose(cb->hHeapExitAreas);
        cb->hHeapExitAreas = 0;
    }
}

// Steps 11 to 13: return memory and the restored object's copy.
void ReleaseMemory(Request& r, int16_t R, int16_t* fail, const char** failTag)
{
    RDB_PubFunc* rdb = AplRdb();
    APLParms* p = r.parms;
    if (R && p->hRDBMemObj) {
        rdb->RDBFreeMem(p->hRDBMemObj);
        p->pCompileObjBlk = nullptr;
        p->hRDBMemObj = 0;
        p->ObjBlkLen = 0;
    }
    if (s_AplCB* cb = r.cb) {
        for (s_APLTable* t = cb->pTableList; t; t = t->pNext)
            if (t->hMemColList) {
                rdb->RDBFreeMem(t->hMemColList);
                t->hMemColList = 0;
            }
        if (cb->hRDBMemProcOrder) {
            rdb->RDBFreeMem(cb->hRDBMemProcOrder);
            cb->hRDBMemProcOrder = 0;
        }
        if (cb->pCopiedCompiledObj) {
            if (envgfloc()->EnvFreeVStg(cb->pCopiedCompiledObj, static_cast<uint32_t>(cb->CopiedObjLen), 0) && fail &&
                !*fail) {
                *fail = KQT_FAILED;
                *failTag = "ENVFreeRegion";
            }
            cb->pCopiedCompiledObj = nullptr;
        }
    }
    if (R && p->hRDBMemProcOrder) {
        rdb->RDBFreeMem(p->hRDBMemProcOrder);
        p->pProcessOrder = nullptr;
        p->hRDBMemProcOrder = 0;
    }
}

int16_t Finish(Request& r, int16_t R, const char* step, EndKind kind)
{
    KqtSite s = Site("APLApply");
    if (R == 0)
        return KqtSuccess(r.f, s, __LINE__);
    if (R == APL_STOP || R == APL_VALIDATION_ERROR) {
        KqtTrc(r.f, s, "EXCP", __LINE__, R == APL_STOP ? "APL_STOP from %s, Err=%hd" : "Validation Error from %s(), Err=%hd",
               step, r.ca->ErrMsgNum);
        return KqtReturnError(r.f, s, APL_ERROR, "APL_ERROR", __LINE__);
    }
    if (kind == EndKind::ReturnedError)
        return KqtReturnError(r.f, s, KQT_FAILED, step, __LINE__);
    return KqtUnexpected(r.f, s, R, step, __LINE__);
}

// Ends the request with the result so far R and the failing step's name.
int16_t EndRequest(Request& r, int16_t R, const char* step, EndKind kind = EndKind::Unexpected)
{
    if (!r.cb) {
        if (r.heap)
            memgfloc()->MemHeapClose(r.heap);
        r.heap = 0;
        ReleaseMemory(r, R ? R : KQT_FAILED, nullptr, nullptr);
        return KqtUnexpected(r.f, Site("APLApply"), KQT_FAILED, step, __LINE__);
    }
    CopyApplyError(r);
    r.parms->LogExitRC = r.cb->LogExitRC;
    auto saved = std::make_unique<SavedThread>();
    auto* rtb = static_cast<RDB_ThrdBlk*>(r.td->pRdbTb);
    if (rtb) {
        saved->dberr = rtb->dberr;
        saved->db = rtb->db;
    }
    saved->edata = r.td->Edata;
    saved->opsCodeErr = r.td->OpsCodeErr;

    int16_t fail = 0;
    const char* failTag = nullptr;
    CloseFiles(r, R, &fail, &failTag);
    ReleaseMemory(r, R ? R : fail, &fail, &failTag);
    // A clean-up failure fails the request: what it would have handed over goes too.
    if (fail && !R)
        ReleaseMemory(r, fail, nullptr, nullptr);
    memgfloc()->MemHeapClose(r.heap);
    r.heap = 0;
    r.cb = nullptr;

    if (rtb) {
        rtb->dberr = saved->dberr;
        rtb->db = saved->db;
    }
    r.td->Edata = saved->edata;
    r.td->OpsCodeErr = saved->opsCodeErr;
    if (fail)
        return KqtUnexpected(r.f, Site("APLApply"), fail, failTag, __LINE__);
    return Finish(r, R, step, kind);
}

// Step 2: the thread's database error record.
void ClearDbErr(ENV_ThrdDesc* td)
{
    auto* tb = static_cast<RDB_ThrdBlk*>(td->pRdbTb);
    if (!tb)
        return;
    s_DBMS_GenericErr& e = tb->dberr;
    e.ErrPresent = 0;
    e.DBMSType = 0;
    e.hConn = nullptr;
    e.NonFatalCode = 0;
    e.ErrDuringCtlgConn = 0;
    e.RetryCount = 0;
    e.ErrStmtLen = 0;
    e.FuncName[0] = 0;
    e.ErrStmt[0] = 0;
    tb->db.odbc.NumErrs = 0;
    tb->db.odbc.Resv = 0;
}

void ClearOut(APLParms* p, s_APLCA* ca)
{
    std::memset(ca, 0, sizeof *ca);
    p->ObjBlkLen = 0;
    p->pCompileObjBlk = nullptr;
    p->hRDBMemObj = 0;
    p->pProcessOrder = nullptr;
    p->hRDBMemProcOrder = 0;
    p->p1stRtnTbl = nullptr;
    p->ProcessIsRestartable = 0;
    p->NumRowsIns = p->NumRowsUpd = p->NumRowsDel = p->NumDelRowsNotFound = 0;
    p->NumExitErr = p->NumErrRows = p->NumUnprocessed = 0;
}

// Steps 4 to 14.
int16_t RunRequest(Request& r, uint32_t givenLen)
{
    s_Env_Frame* f = r.f;
    if (int16_t rc = memgfloc()->MemHeapOpen(&r.heap, 16, 150))
        return KqtUnexpected(f, Site("APLApply"), rc, "Mem_HeapOpen", __LINE__);
    if (r.func == 'X') {
        int16_t rc = RestoreCompiledObject(r.td, r.parms, &r.cb, r.heap, givenLen);
        if (rc == APL_VALIDATION_ERROR)
            return EndRequest(r, rc, "RestoreCompiledObject");
        if (rc)
            return EndRequest(r, KQT_FAILED, "RestoreCompiledObj");
    } else {
        Timer t(f, r.td, "InitPhase1");
        int16_t rc = InitPhase1(r.td, r.parms, &r.cb, r.heap);
        t.Stop();
        if (rc == APL_VALIDATION_ERROR)
            return EndRequest(r, rc, "InitPhase1");
        if (rc)
            return EndRequest(r, KQT_FAILED, "InitPhase1");
        if (r.func == 'P')
            return EndRequest(r, 0, "InitPhase1");
        if (r.func == 'C') {
            if (int16_t rc2 = BuildCompiledObject(r.td, r.parms, r.cb))
                return EndRequest(r, rc2, "BuildCompiledObject");
        }
    }
    s_AplCB* cb = r.cb;
    CopyOptions(r.func, r.parms, cb);
    if (r.parms->ZeroLenBehavior > 2) {
        errgfloc()->ErrSysErr("Invalid ZeroLenBehavior parm", "");
        return EndRequest(r, KQT_FAILED, "KQT_FAILED", EndKind::ReturnedError);
    }
    cb->DMLParms.ZeroLenBehavior = r.parms->ZeroLenBehavior;
    if (r.func == 'X') {
        if (int16_t rc = RefuseUnpairedConflicts(f, cb))
            return EndRequest(r, rc, "RestoreCompiledObject");
        if (int16_t rc = RefuseOtherCreator(f, cb, r.parms->pTables))
            return EndRequest(r, rc, "RestoreCompiledObject");
    }
    {
        Timer t(f, r.td, "Validations");
        int16_t rc = Validations(r.td, cb);
        t.Stop();
        if (rc)
            return EndRequest(r, rc, "Validations");
    }
    if (r.func == 'C' || r.func == 'V')
        return EndRequest(r, 0, "Validations");
    {
        Timer t(f, r.td, "InitPhase2");
        int16_t rc = InitPhase2(r.td, cb);
        t.Stop();
        if (rc)
            return EndRequest(r, rc, "InitPhase2");
    }
    StartCounters(cb);
    if (KqtTrcLevelOn(f, 30))
        TraceStructs(f, r.td, cb);
    if (int16_t rc = SetTargets(f, r.td, cb))
        return EndRequest(r, rc, "XFMSetTarget");
    bool deleteAll = cb->PermitDeleteAll && AnyDeleteAll(cb), earlier = false;
    if (deleteAll) {
        if (int16_t rc = EarlierRunApplied(f, cb, &earlier))
            return EndRequest(r, rc, "XFMRestartPoint");
        if (earlier)
            KqtTrc(f, Site("APLApply"), "EXCP", __LINE__, "Delete All done by an earlier run of the file: not again");
    }
    if (deleteAll && !earlier) {
        if (int16_t rc = RefuseEmptyingDeleteAll(f, cb))
            return EndRequest(r, rc, "DeleteAll");
        Timer t(f, r.td, "DeleteAll");
        int16_t rc = DeleteAll(r.td, cb);
        t.Stop();
        if (rc)
            return EndRequest(r, rc, "DeleteAll");
    }
    if (AplAllocLobBuffers(f, cb))
        return EndRequest(r, KQT_FAILED, "EnvVstgGetRegion");
    int16_t rc = Execute(r.td, cb);
    if (rc == KQT_FAILED)
        return EndRequest(r, rc, "Execute");
    int16_t rr = RtnResults(f, cb, r.parms);
    if (rc)
        return EndRequest(r, rc, "Execute");
    return EndRequest(r, rr, "RtnResults");
}

}  // namespace

int16_t AplEndRequest(s_Env_Frame* f, ENV_ThrdDesc* td, APLParms* parms, s_APLCA* ca, s_AplCB* cb, KQT_HHEAP heap,
                      int16_t R, const char* step)
{
    Request r;
    r.f = f;
    r.td = td;
    r.parms = parms;
    r.ca = ca;
    r.cb = cb;
    r.heap = heap;
    return EndRequest(r, R, step);
}

int16_t APLApply(uint8_t func, APLParms* parms, s_APLCA* ca)
{
    s_Env_Frame frame;
    envgfloc()->EnvKnlFrmPro(&frame, KQT_COMP_APL);
    ENV_ThrdDesc* td = frame.FcA_ThrdBlk ? frame.FcA_ThrdBlk : envgfloc()->EnvGetTLS();
    frame.FcA_ThrdBlk = td;
    int16_t rc = KQT_FAILED;
    if (!td) {
        envgfloc()->EnvKnlFrmEpi(&frame, KQT_COMP_APL);
        return KQT_FAILED;
    }
    KqtSite s = Site("APLApply");
    if (KqtTrcEntryOn(&frame))
        KqtTrc(&frame, s, "STDE", __LINE__, "Apply Function = %c", func ? func : ' ');
    KqtErrClear(&td->Edata);
    ClearDbErr(td);
    if (!parms || !ca) {
        rc = KqtReturnError(&frame, s, KQT_FAILED, "KQT_FAILED", __LINE__, parms ? "s_APLCA" : "APLParms");
        envgfloc()->EnvKnlFrmEpi(&frame, KQT_COMP_APL);
        return rc;
    }
    uint32_t givenLen = func == 'X' && parms->ObjBlkLen > 0 ? static_cast<uint32_t>(parms->ObjBlkLen) : 0;
    ClearOut(parms, ca);

    Request r;
    r.f = &frame;
    r.td = td;
    r.func = func;
    r.parms = parms;
    r.ca = ca;
    ERR_XcptRec rec{};
    KqtGuardLink(&frame, &rec, "APLApply");
    try {
        rc = RunRequest(r, givenLen);
        KqtGuardUnlink(&frame, &rec);
    } catch (...) {
        if (r.cb && r.cb->hDML)
            AplDml()->DMLClose(r.cb->hDML);
        if (r.heap)
            memgfloc()->MemHeapClose(r.heap);
        rc = KqtGuardException(&frame, s, &rec, __LINE__);
    }
    envgfloc()->EnvKnlFrmEpi(&frame, KQT_COMP_APL);
    return rc;
}
