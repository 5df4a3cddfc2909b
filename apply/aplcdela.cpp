// aplcdela - delete-all: the tables an apply file flags emptied before any
// row is applied (in delete order, each committed with the file), and the
// stand-alone entry that empties a process order last table first.
#include "aplint.h"
#include "aplexit.h"

#include <cstring>
#include <string>

namespace {

const char* const kModule = "aplcdela";
KqtSite Site(const char* func) { return AplSite(kModule, func); }

RDB_ThrdBlk* RdbTb(ENV_ThrdDesc* td) { return static_cast<RDB_ThrdBlk*>(td->pRdbTb); }
int16_t NonFatal(ENV_ThrdDesc* td) { return RdbTb(td) ? RdbTb(td)->dberr.NonFatalCode : 0; }

// A name as the connection needs it: delimited by the relational services'
// rules when it must be. An empty name stays empty. No fixed area: the
// texts are as long as the names make them.
bool Delimited(s_RDBConnCB* conn, const char* name, std::string* out)
{
    name = name ? name : "";
    if (!*name || AplRdb()->RDBDelimNeeded(name, conn) != 1) {
        *out = name;
        return true;
    }
    std::string area(2 * std::strlen(name) + 3, '\0');
    if (AplRdb()->RDBBldDelimID(conn, name, area.data(), static_cast<uint32_t>(area.size())) != 0)
        return false;
    out->assign(area.c_str());
    return true;
}

// creator.table (or the table alone without a creator).
bool QualName(s_RDBConnCB* conn, const char* creator, const char* table, std::string* out)
{
    std::string c, t;
    if (!Delimited(conn, creator, &c) || !Delimited(conn, table, &t))
        return false;
    *out = c.empty() ? t : c + "." + t;
    return true;
}

int16_t RunText(ENV_ThrdDesc* td, s_RDBConnCB* conn, const std::string& text)
{
    if (text.size() > 32767)
        return KQT_FAILED;
    int16_t h = 0;
    return AplDsq()->DSQLExecStmt(td, conn, &h, text.c_str(), static_cast<int16_t>(text.size()), nullptr, nullptr, 0,
                                  0, 0, 0, 0, 0, 67);
}

// The truncate form of the products that have one; false when none was run
// or it failed (the delete then decides).
int16_t Truncate(ENV_ThrdDesc* td, s_RDBConnCB* conn, char dbmsType, const char* creator, const char* table,
                 bool* done)
{
    *done = false;
    if (dbmsType != 'G' && dbmsType != 'S' && dbmsType != 'O')
        return 0;
    std::string name;
    if (!QualName(conn, creator, table, &name))
        return KQT_FAILED;
    std::string text = dbmsType == 'O' ? "TRUNCATE TABLE " + name + " DROP STORAGE" : "truncate table " + name;
    *done = RunText(td, conn, text) == 0;
    return 0;
}

int16_t StopWith(s_Env_Frame* f, s_AplCB* cb, int16_t code, const s_APLTable* t, int32_t line, const char* fmt)
{
    char tok[APL_TOKEN_LEN];
    BldTblTok(t->pDBAlias, t->pCreatorID, t->pTableName, tok);
    cb->ErrCode = code;
    AplSetTok(cb->ErrTok1, tok);
    KqtTrc(f, Site("DeleteAll"), "EXCP", line, fmt, tok);
    return KqtReturnError(f, Site("DeleteAll"), APL_STOP, "APL_STOP", line);
}

int16_t DeleteAllBody(s_Env_Frame* f, ENV_ThrdDesc* td, s_AplCB* cb)
{
    for (s_APLNode* n = cb->pProcessNodeList; n; n = n->pNext) {
        s_APLTable* t = n->pAPLTable;
        if (n->ProcessType != 'D' || !t->pXFTable || !(t->pXFTable->DeltaFlags & XF_DELTA_DELETE_ALL))
            continue;
        t->pXFTable->DeltaFlags = static_cast<uint8_t>(t->pXFTable->DeltaFlags & ~XF_DELTA_DELETE_ALL);
        int16_t rc = AplDsq()->DSQLClearStatements(td, t->hConn);
        if (rc == RDB_DBMS_ERROR)
            return StopWith(f, cb, APLERR_DELALL_DBERR, t, __LINE__, "DBMS Error on ClearStmts before Delete All%.0s");
        if (rc)
            return KqtUnexpected(f, Site("DeleteAll"), rc, "DSQLClearStmts", __LINE__);
        bool truncated = false;
        if (cb->UseTruncateTbl &&
            Truncate(td, t->hConn, t->TblDef.DBMSType, t->pCreatorID, t->pTableName, &truncated))
            return KqtUnexpected(f, Site("DeleteAll"), KQT_FAILED, "RDBBldDelimID", __LINE__);
        if (!truncated) {
            if (!t->hDMLStmtDelAll)
                continue;
            rc = AplDml()->DMLDeleteExecute(t->hDMLStmtDelAll);
            const int16_t cls = rc == RDB_CLASSIFIED_ERROR ? NonFatal(td) : 0;
            if (rc == RDB_CLASSIFIED_ERROR && cls == 10)
                continue;   // ignorable: the table stays as it is, uncommitted
            if (rc == RDB_CLASSIFIED_ERROR && cls == 3)
                return StopWith(f, cb, APLERR_DELALL_AUTH, t, __LINE__, "DBMS Atz Error on Delete All for Table %s");
            if (rc == RDB_CLASSIFIED_ERROR && (cls == 2 || (cls >= 4 && cls <= 9)))
                return StopWith(f, cb, APLERR_DELALL_CONSTRAINT, t, __LINE__,
                                "DBMS Constraint Error on Delete All for Table %s");
            if (rc == RDB_CLASSIFIED_ERROR || rc == RDB_DBMS_ERROR)
                return StopWith(f, cb, APLERR_DELALL_DBERR, t, __LINE__, "DBMS Error on Delete All for Table %s");
            if (rc)
                return KqtUnexpected(f, Site("DeleteAll"), rc, "DMLExecuteDelete", __LINE__);
        }
        rc = AplCommit(cb, t->hConn);
        if (rc == 0) {
            cb->ProcessIsRestartable = 1;
            continue;
        }
        if (rc != XFM_PROCESS_TABLE_FAILED && rc != RDB_DBMS_ERROR && rc != XFM_COMMIT_DBERR)
            return KqtUnexpected(f, Site("DeleteAll"), rc, "XFMCommit", __LINE__);
        cb->pAbortTbl = t;
        cb->XFMToBeAborted = 1;
        if (rc == XFM_PROCESS_TABLE_FAILED) {
            cb->ErrCode = APLERR_COMT_UPD_PT_FAILED;
            return KqtReturnError(f, Site("DeleteAll"), APL_STOP, "APL_STOP", __LINE__);
        }
        return StopWith(f, cb, APLERR_DELALL_DBERR, t, __LINE__, "DBMS Error on Commit after Del All for Table %s");
    }
    if (cb->pErrorLogExit) {
        s_APLLogCB l{};
        l.LogCode = APL_LOG_DELETE_ALL_DONE;
        l.pProdAnchor = cb->pProdAnchor;
        if (int16_t rc = cb->pErrorLogExit(&l)) {
            cb->LogExitRC = rc;
            cb->ErrCode = APLERR_LOG_EXIT_ABORT;
            KqtTrc(f, Site("DeleteAll"), "EXCP", __LINE__, "Apply APLERR_LOG_EXIT_ABORT");
            return KqtReturnError(f, Site("DeleteAll"), APL_STOP, "APL_STOP", __LINE__);
        }
    }
    return 0;
}

// ---- stand-alone -------------------------------------------------------------------
// A failure of step `step` for entry `e`: its apply message, or -1.
int16_t EntryFailure(s_Env_Frame* f, const s_RDBProcOrderEntry& e, int16_t rc, const char* step, int32_t line)
{
    KqtSite s = Site("StandaloneDeleteAll");
    const char* table = e.pTableName ? e.pTableName : "";
    switch (rc) {
    case RDB_DBMS_ERROR:
        KqtTrc(f, s, "EXCP", line, "RDBERR_DBERR for Func %s, Tbl=%s", step, table);
        return KqtReturnError(f, s, APLERR_DBERR, "APLERR_DBERR", line);
    case CSSERR_INVALID_VIEW:
        KqtTrc(f, s, "EXCP", line, "Validation Error = INVALID_VIEW, Tbl=%s", table);
        return KqtReturnError(f, s, APLERR_INVALID_VIEW, "APLERR_INVALID_VIEW", line);
    case CSSERR_TBL_NOT_FOUND:
        KqtTrc(f, s, "EXCP", line, "Validation Error = TBL_NOT_FOUND, Tbl=%s", table);
        return KqtReturnError(f, s, APLERR_TBL_NOT_FOUND, "APLERR_TBL_NOT_FOUND", line);
    case CSSERR_DBALIAS_UNKNOWN:
    case RDB_UNKNOWN_ALIAS:
        KqtTrc(f, s, "EXCP", line, "Validation Error = DBALIAS_UNKNOWN, DBAlias=%s", e.pDBAlias ? e.pDBAlias : "");
        return KqtReturnError(f, s, APLERR_DBALIAS_UNKNOWN, "APLERR_DBALIAS_UNKNOWN", line);
    default:
        return KqtUnexpected(f, s, rc, step, line);
    }
}

int16_t EmptyEntry(s_Env_Frame* f, ENV_ThrdDesc* td, s_RDBProcOrderEntry& e, uint8_t useTruncate)
{
    KqtSite s = Site("StandaloneDeleteAll");
    s_RDBConnCB* conn = nullptr;
    if (int16_t rc = AplRdb()->RDBGethConn(e.pDBAlias, &conn))
        return EntryFailure(f, e, rc, "GethConn", __LINE__);
    s_RDBConnAttr attr{};
    if (int16_t rc = AplRdb()->RDBGetConnAttr(conn, &attr))
        return KqtUnexpected(f, s, rc, "RDBGetConnAttr", __LINE__);
    if (!attr.OwnerAllowed)
        e.pCreatorID = "";
    RDB_TblDef def{};
    if (!AplCss() || !AplCss()->pCSSGetTblHandle)
        return AplSysFail(f, s, "Catalog services not bound", __LINE__);
    if (int16_t rc = AplCss()->pCSSGetTblHandle(e.pDBAlias, e.pCreatorID, e.pTableName, &def))
        return EntryFailure(f, e, rc, "GetTblHandle", __LINE__);
    if (int16_t rc = AplDsq()->DSQLClearStatements(td, conn))
        return EntryFailure(f, e, rc, "ClearStmts", __LINE__);
    bool truncated = false;
    if (useTruncate && Truncate(td, conn, def.DBMSType, e.pCreatorID, e.pTableName, &truncated))
        return KqtUnexpected(f, s, KQT_FAILED, "RDBBldDelimID", __LINE__);
    if (!truncated) {
        std::string name;
        if (!QualName(conn, e.pCreatorID, e.pTableName, &name))
            return KqtUnexpected(f, s, KQT_FAILED, "RDBBldDelimID", __LINE__);
        int16_t rc = RunText(td, conn, "delete  from " + name);
        const int16_t cls = rc == RDB_CLASSIFIED_ERROR ? NonFatal(td) : 0;
        if (rc == RDB_CLASSIFIED_ERROR && cls == 10)
            return 0;
        if (rc == RDB_CLASSIFIED_ERROR && cls == 3) {
            KqtTrc(f, s, "EXCP", __LINE__, "DBMS Atz Error on Delete All for Table %s", e.pTableName);
            return KqtReturnError(f, s, APLERR_DELALL_AUTH, "APLERR_DELALL_AUTH", __LINE__);
        }
        if (rc == RDB_CLASSIFIED_ERROR && (cls == 2 || (cls >= 4 && cls <= 9))) {
            KqtTrc(f, s, "EXCP", __LINE__, "DBMS Constraint Error on Delete All for Table %s", e.pTableName);
            return KqtReturnError(f, s, APLERR_DELALL_CONSTRAINT, "APLERR_DELALL_CONSTRAINT", __LINE__);
        }
        if (rc == RDB_CLASSIFIED_ERROR || rc == RDB_DBMS_ERROR)
            return EntryFailure(f, e, RDB_DBMS_ERROR, "Delete", __LINE__);
        if (rc)
            return KqtUnexpected(f, s, rc, "DMLExecuteDelete", __LINE__);
    }
    if (int16_t rc = AplRdb()->RDBCommitConn(td, conn))
        return rc == RDB_DBMS_ERROR ? EntryFailure(f, e, rc, "Commit", __LINE__) : KqtUnexpected(f, s, rc, "XFMCommit", __LINE__);
    return 0;
}

}  // namespace

int16_t DeleteAll(ENV_ThrdDesc* td, s_AplCB* cb)
{
    return AplInFrame(td, Site("DeleteAll"), [&](s_Env_Frame* f) { return DeleteAllBody(f, td, cb); });
}

int16_t APLStandAloneDeleteAll(s_RDBProcOrder* order, uint8_t useTruncate, int16_t* failIdx)
{
    s_Env_Frame frame;
    envgfloc()->EnvKnlFrmPro(&frame, KQT_COMP_APL);
    if (!frame.FcA_ThrdBlk)
        frame.FcA_ThrdBlk = envgfloc()->EnvGetTLS();
    ENV_ThrdDesc* td = frame.FcA_ThrdBlk;
    KqtSite s = Site("StandaloneDeleteAll");
    if (KqtTrcEntryOn(&frame))
        KqtTrc(&frame, s, "STDE", __LINE__, "%s", "");
    if (failIdx)
        *failIdx = 0;
    int16_t rc = 0;
    try {
        if (!td)
            rc = KQT_FAILED;
        for (int16_t i = order && td ? static_cast<int16_t>(order->NumTbls - 1) : -1; i >= 0 && !rc; --i) {
            rc = EmptyEntry(&frame, td, order->Tbl[i], useTruncate);
            if (rc && failIdx)
                *failIdx = i;
        }
    } catch (...) {
        rc = KqtUnexpected(&frame, s, KQT_FAILED, "Exception", __LINE__);
    }
    if (!rc)
        rc = KqtSuccess(&frame, s, __LINE__);
    envgfloc()->EnvKnlFrmEpi(&frame, KQT_COMP_APL);
    return rc;
}
