// aplcexec - execution: the process steps in order, referential cycles in
// postponing passes and a final pass, each table's rows applied under its
// consistency filter and committed together with their statuses.
#include "aplint.h"
#include "aplexit.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>
#include <sys/time.h>

namespace {

const char* const kModule = "aplcexec";
KqtSite Site(const char* func) { return AplSite(kModule, func); }

// Internal results between table and row processing.
constexpr int16_t APL_NO_ROWS_WERE_PROCESSED = 17001;
constexpr int16_t APL_ROW_ERROR = 17002;
constexpr int16_t APL_RI_ERROR = 17003;
constexpr int16_t APL_NOT_FOUND = 17004;
constexpr int16_t APL_CONVERSION_ERROR = 17006;

// Statuses of rows that the conflict checks or the apply exit settle.
constexpr int16_t APL_ST_DEL_NO_BEFORE = -8010;
constexpr int16_t APL_ST_UPD_NOT_ALLOWED = -8011;
constexpr int16_t APL_ST_UPD_NO_BEFORE = -8012;
constexpr int16_t APL_ST_EXIT_SKIP_UPD = -8019;
constexpr int16_t APL_ST_EXIT_SKIP_INS = -8020;
constexpr int16_t APL_ST_EXIT_SKIP_DEL = -8021;

struct Ctx {
    s_Env_Frame* f;
    ENV_ThrdDesc* td;
    s_AplCB* cb;
    bool insAsUpd = false;   // the row's insert updated the row of its key
};

RDB_ThrdBlk* RdbTb(ENV_ThrdDesc* td) { return static_cast<RDB_ThrdBlk*>(td->pRdbTb); }
int16_t NonFatal(ENV_ThrdDesc* td) { return RdbTb(td) ? RdbTb(td)->dberr.NonFatalCode : 0; }

// A stop: ErrCode (and the table token for database errors) recorded, 17000.
int16_t Stop(Ctx& c, int16_t code, const s_APLTable* t, int32_t line)
{
    if (code) {
        c.cb->ErrCode = code;
        if (t && code == APLERR_DBERR)
            BldTblTok(t->pDBAlias, t->pCreatorID, t->pTableName, c.cb->ErrTok1);
    }
    KqtTrc(c.f, Site("ProcessTable"), "EXCP", line, "Return Error at line=%ld", static_cast<long>(line));
    return APL_STOP;
}

bool AbortAsked(Ctx& c)
{
    if (!AplAbortAsked(c.cb->pAbortSemaphore))
        return false;
    c.cb->ErrCode = APL_CANCEL;
    return true;
}

// ---- notify and log exits ---------------------------------------------------------------
void Notify(s_AplCB* cb, const s_APLTable* t, int16_t code)
{
    if (!cb->pNotifyExit || !t || !t->pXFTable)
        return;
    s_APLProgress p{};
    p.pProdAnchor = cb->pProdAnchor;
    p.pDBAlias = t->pDBAlias;
    p.pCreatorID = t->pCreatorID;
    p.pTableName = t->pTableName;
    p.ProgressCode = code;
    const sXFTable* x = t->pXFTable;
    p.TblTotToBeProcessed = x->NumRows;
    p.TblNumRowsIns = x->NumInserted;
    p.TblNumRowsUpd = x->NumUpdated;
    p.TblNumRowsDel = x->NumDeleted;
    p.TblNumDelNotFound = x->NumNotFound;
    p.TblNumExitErr = x->NumExitErr;
    p.TblNumRowsFailed = x->NumDBErr + x->NumDupPK + x->NumConvErr + x->NumMismatched;
    for (const s_APLTable* o = cb->pTableList; o; o = o->pNext) {
        const sXFTable* y = o->pXFTable;
        if (!y)
            continue;
        p.TotToBeProcessed += y->NumRows;
        p.TotProcessedSoFar += y->NumInserted + y->NumUpdated + y->NumDeleted + y->NumNotFound + y->NumExitErr;
        p.TotRowsFailed += y->NumDBErr + y->NumDupPK + y->NumConvErr + y->NumMismatched;
    }
    cb->pNotifyExit(&p);
}

// The log exit with `l` (names and anchor filled here); 0, or 17000 with 16530.
int16_t LogRow(Ctx& c, const s_APLTable* t, int16_t code, s_APLLogCB l, int16_t* answer = nullptr)
{
    if (!c.cb->pErrorLogExit)
        return 0;
    l.LogCode = code;
    l.pProdAnchor = c.cb->pProdAnchor;
    l.pDBAliasName = t->pDBAlias;
    l.pCreatorID = t->pCreatorID;
    l.pTableName = t->pTableName;
    int16_t rc = c.cb->pErrorLogExit(&l);
    if (answer)
        *answer = rc;
    if (rc == 0 || (answer && rc == APL_LOG_ROW_ACCEPTED && code == APL_LOG_ROW_FAILED))
        return 0;
    c.cb->LogExitRC = rc;
    KqtTrc(c.f, Site("ProcessTableRows"), "EXCP", __LINE__, "Apply APLERR_LOG_EXIT_ABORT");
    return Stop(c, APLERR_LOG_EXIT_ABORT, t, __LINE__);
}

// The log exit's record of a row: the extract row, its delta, the database
// row and the before image when they were read.
s_APLLogCB RowLogCB(const s_AplCB* cb, const s_APLTable* t, const void* row, void* dbRow, const void* before)
{
    s_APLLogCB l{};
    l.pXFTable = t->pXFTable;
    l.pXFMDelta = cb->pDelta;
    l.pRDBColList = t->pAplXFColList;
    l.pXFMRow = const_cast<void*>(row);
    l.pDBMSRow = dbRow;
    l.pCRRow = const_cast<void*>(before);
    l.pRDBColListCR = before ? t->pCRXFColList : nullptr;
    return l;
}

// The file's error row limit reached: 16503, 17000.
int16_t ErrorLimit(Ctx& c, const s_APLTable* t)
{
    KqtTrc(c.f, Site("ProcessTableRows"), "EXCP", __LINE__, "Apply ERR_ROW_LIMIT_EXCEEDED");
    return Stop(c, APLERR_ERR_ROW_LIMIT_EXCEEDED, t, __LINE__);
}

// A row of the apply file (or a before image) that failed conversion, told
// to the log exit with the column and row the manager names.
int16_t LogConversion(Ctx& c, const s_APLTable* t, bool beforeImage)
{
    s_APLLogCB l{};
    l.pXFTable = t->pXFTable;
    (beforeImage ? l.pRDBColListCR : l.pRDBColList) = beforeImage ? t->pCRXFColList : t->pAplXFColList;
    l.ColIndex = c.td->Edata.AuxCode;
    l.XFMRowNumber = c.td->Edata.IntCode;
    return LogRow(c, t, beforeImage ? APL_LOG_CR_CONV : APL_LOG_ROW_CONV, l);
}

// ---- rows ---------------------------------------------------------------------------
int16_t CopyKey(Ctx& c, s_APLTable* t, const void* row)
{
    if (!t->pPKCopyList)
        return 0;
    if (int16_t rc = AplCol()->ColCopyExec(t->pPKCopyList, row, t->pPKRecArea))
        return KqtUnexpected(c.f, Site("ProcessTableRows"), rc, "COLCopyExec", __LINE__);
    return 0;
}

// Reads the database row of the key into pFetchArea: 0 found, 17002 with
// *status for none (or no right), 17000 on a database error, -1.
int16_t FetchDbRow(Ctx& c, s_APLTable* t, int16_t notFound, int16_t* status, bool keepOpen = false)
{
    DML_PubFunc* dml = AplDml();
    int16_t rc = dml->DMLSelectOpen(t->hDMLStmtSel);
    if (rc == RDB_CLASSIFIED_ERROR && NonFatal(c.td) == 3) {
        *status = 3;
        return APL_ROW_ERROR;
    }
    if (rc == RDB_DBMS_ERROR || rc == RDB_CLASSIFIED_ERROR)
        return Stop(c, APLERR_DBERR, t, __LINE__);
    if (rc)
        return KqtUnexpected(c.f, Site("ProcessTableRows"), rc, "DMLSelectOpen", __LINE__);
    rc = dml->DMLSelectFetch(t->hDMLStmtSel);
    int16_t result = 0;
    if (rc == RDB_END_OF_DATA) {
        *status = notFound;
        result = APL_ROW_ERROR;
    } else if (rc == RDB_CLASSIFIED_ERROR && NonFatal(c.td) == 3) {
        *status = 3;
        result = APL_ROW_ERROR;
    } else if (rc == RDB_DBMS_ERROR || rc == RDB_CLASSIFIED_ERROR) {
        result = Stop(c, APLERR_DBERR, t, __LINE__);
    } else if (rc) {
        result = KqtUnexpected(c.f, Site("ProcessTableRows"), rc, "DMLSelectFetch", __LINE__);
    }
    if (result || !keepOpen) {
        int16_t crc = dml->DMLSelectClose(t->hDMLStmtSel);
        if (!result && crc)
            return crc == RDB_DBMS_ERROR || crc == RDB_CLASSIFIED_ERROR
                       ? Stop(c, APLERR_DBERR, t, __LINE__)
                       : KqtUnexpected(c.f, Site("ProcessTableRows"), crc, "DMLSelectClose", __LINE__);
    }
    return result;
}

// True for a table whose every column on the file is in its key.
bool AllKey(const s_APLTable* t)
{
    const s_APLColArray* ca = t->pColArray;
    if (!ca || ca->NumCols < 1 || !t->hDMLStmtSel)
        return false;
    for (int16_t i = 0; i < ca->NumCols; ++i)
        if (!ca->Col[i].pApplyXFCol->KeySeq)
            return false;
    return true;
}

// A duplicate insert of a table whose every column is in its key: the row
// of its key is the row itself, nothing to update. It is read to be sure
// it is there (a refusal an ODBC driver reports as referential is tried as
// a duplicate too): 0, 17002 when it is not, 17000, -1.
int16_t DupIsTheRow(Ctx& c, s_APLTable* t, const void* row)
{
    s_AplCB* cb = c.cb;
    if (int16_t rc = CopyKey(c, t, row))
        return rc;
    int16_t st = 0;
    if (int16_t rc = FetchDbRow(c, t, 0, &st))
        return rc;
    std::memcpy(cb->pTempRow, cb->pFetchArea, static_cast<size_t>(t->FetchRowLen));
    return LogRow(c, t, APL_LOG_DUP_AS_UPDATE, RowLogCB(cb, t, row, cb->pTempRow, nullptr));
}

// The update that turns a duplicate insert into an update of the non-key
// updatable columns; made on first use.
int16_t UpdateDupRow(Ctx& c, s_APLTable* t, const void* row)
{
    s_AplCB* cb = c.cb;
    if (AllKey(t))
        return DupIsTheRow(c, t, row);
    if (!t->hDMLStmtUpdDupIns) {
        int32_t n = 0;
        for (int16_t i = 0; i < t->pColArray->NumCols; ++i)
            if (!t->pColArray->Col[i].pApplyXFCol->KeySeq && t->pColArray->Col[i].pApplyXFCol->Updatable)
                ++n;
        if (n == 0)
            return APL_ROW_ERROR;
        void* m = nullptr;
        if (int16_t rc = memgfloc()->MemHeapAllocEntryLong(cb->hHeap, static_cast<uint32_t>(RdbColListSize(n)), &m))
            return KqtUnexpected(c.f, Site("UpdateDupRow"), rc, "HeapAllocEntry", __LINE__);
        auto* l = static_cast<RDB_ColList*>(m);
        l->NumCols = n;
        int32_t k = 0;
        for (int16_t i = 0; i < t->pColArray->NumCols; ++i) {
            const sXFCol* ac = t->pColArray->Col[i].pApplyXFCol;
            if (!ac->KeySeq && ac->Updatable)
                l->Col[k++] = t->pAplXFColList->Col[i];
        }
        t->pUpdDupInsColList = l;
        if (int16_t rc = AplDml()->DMLUpdateCreate(cb->hDML, &t->hDMLStmtUpdDupIns, t->hConn, &t->TblDef, l,
                                                   &cb->DMLParms, t->FetchRowLen, cb->pFetchArea, 0,
                                                   t->pPKColListwPKRecOffsets, t->PKLen, t->pPKRecArea))
            return KqtUnexpected(c.f, Site("UpdateDupRow"), rc, "DMLUpdateBld", __LINE__);
    }
    if (t->pUpdDupInsColList->NumCols == 0)
        return APL_ROW_ERROR;
    if (int16_t rc = CopyKey(c, t, row))
        return rc;
    if (cb->pErrorLogExit) {
        int16_t st = 0;
        if (int16_t rc = FetchDbRow(c, t, 0, &st))
            return rc;
        std::memcpy(cb->pTempRow, cb->pFetchArea, static_cast<size_t>(t->FetchRowLen));
    }
    std::memcpy(cb->pFetchArea, row, static_cast<size_t>(t->FetchRowLen));
    int16_t rc = AplDml()->DMLUpdateExecute(t->hDMLStmtUpdDupIns);
    if (rc == RDB_DBMS_ERROR)
        return Stop(c, APLERR_DBERR, t, __LINE__);
    if (rc == RDB_CLASSIFIED_ERROR || rc == RDB_END_OF_DATA)
        return APL_ROW_ERROR;
    if (rc)
        return KqtUnexpected(c.f, Site("UpdateDupRow"), rc, "DMLExecuteUpdate", __LINE__);
    return LogRow(c, t, APL_LOG_DUP_AS_UPDATE, RowLogCB(cb, t, row, cb->pTempRow, nullptr));
}

int16_t ApplyInsert(Ctx& c, s_APLTable* t, const void* row, int16_t* status)
{
    s_AplCB* cb = c.cb;
    if (!cb->OnRemote && !t->AllowInserts) {
        *status = -8008;
        return APL_ROW_ERROR;
    }
    std::memcpy(cb->pFetchArea, row, static_cast<size_t>(t->FetchRowLen));
    if (int16_t rc = CopyKey(c, t, row))
        return rc;
    int16_t rc = AplDml()->DMLInsertExecute(t->hDMLStmtIns);
    if (rc == 0)
        return *status = 0;
    if (rc == RDB_DBMS_ERROR)
        return Stop(c, APLERR_DBERR, t, __LINE__);
    if (rc != RDB_CLASSIFIED_ERROR)
        return KqtUnexpected(c.f, Site("ApplyInsert"), rc, "DMLExecuteInsert", __LINE__);
    const int16_t cls = NonFatal(c.td);
    *status = cls;
    // The remote side, or a request that asks it, updates the row of the
    // key; of a table whose every column is in its key, that row is the row.
    const bool canUpdate = (cb->OnRemote || cb->UpdateDupInserts) && (t->hDMLStmtUpd || AllKey(t));
    if (canUpdate && (cls == 1 || (cls == 2 && t->TblDef.DBMSType == 'M'))) {
        // An ODBC source may report a duplicate key as a referential error.
        int16_t urc = UpdateDupRow(c, t, row);
        if (urc == 0) {
            c.insAsUpd = true;
            return *status = 0;
        }
        if (urc != APL_ROW_ERROR)
            return urc;
        if (cls == 2)
            return APL_RI_ERROR;
        *status = -8003;
        return APL_ROW_ERROR;
    }
    if (cls == 1) {
        *status = -8003;
        return APL_ROW_ERROR;
    }
    return cls == 2 || cls == 5 ? APL_RI_ERROR : APL_ROW_ERROR;
}

// The change of a fetched row: 0, 17002 / 17003 with the status, 17000, -1.
int16_t ExecChange(Ctx& c, s_APLTable* t, bool del, int16_t notFound, int16_t* status)
{
    DML_PubFunc* dml = AplDml();
    int16_t rc = del ? dml->DMLDeleteExecute(t->hDMLStmtDel) : dml->DMLUpdateExecute(t->hDMLStmtUpd);
    if (!t->SearchedUpdDel) {
        int16_t crc = dml->DMLSelectClose(t->hDMLStmtSel);
        if (crc && !rc)
            return crc == RDB_DBMS_ERROR || crc == RDB_CLASSIFIED_ERROR ? Stop(c, APLERR_DBERR, t, __LINE__)
                                                                        : KqtUnexpected(c.f, Site("ApplyRow"), crc,
                                                                                        "DMLSelectClose", __LINE__);
    }
    if (rc == 0)
        return *status = 0;
    if (rc == RDB_END_OF_DATA) {
        // The row went away between the read and the change: never counted as done.
        *status = notFound;
        return APL_ROW_ERROR;
    }
    if (rc == RDB_DBMS_ERROR)
        return Stop(c, APLERR_DBERR, t, __LINE__);
    if (rc != RDB_CLASSIFIED_ERROR)
        return KqtUnexpected(c.f, Site("ApplyRow"), rc, del ? "DMLExecuteDelete" : "DMLExecuteUpdate", __LINE__);
    const int16_t cls = NonFatal(c.td);
    *status = cls;
    if (del)
        return cls == 2 || cls == 6 || cls == 7 ? APL_RI_ERROR : APL_ROW_ERROR;
    return cls == 2 || cls == 5 ? APL_RI_ERROR : APL_ROW_ERROR;
}

// Bytes of a field of `d` in a record: where a one-byte column laid out
// right after it begins. 0 for a column the record cannot hold.
int32_t FieldSize(const RDB_ColDef& d)
{
    std::vector<uint64_t> area(RdbColListSize(2) / sizeof(uint64_t) + 1);
    auto* l = reinterpret_cast<RDB_ColList*>(area.data());
    l->NumCols = 2;
    l->Col[0].ColDef = d;
    l->Col[0].ColDef.Nullable = 0;
    l->Col[1].ColDef.DataType = RDB_DT_CHAR;
    l->Col[1].ColDef.Len = 1;
    int32_t len = 0;
    return AplRdb()->RDBCalcColList(l, &len) ? 0 : l->Col[1].Offset;
}

bool IsVarField(uint8_t type)
{
    return type == RDB_DT_VARCHAR || type == RDB_DT_VARCHARZ || type == RDB_DT_VARBINARY;
}

// The conflict file's key column of key sequence `seq`, or null.
const sXFCol* CRKeyCol(const s_APLTable* t, int32_t seq)
{
    for (const sXFCol* sc = t->pCRXFTable->pSCol; sc; sc = sc->pNext)
        if (sc->KeySeq == seq)
            return sc;
    return nullptr;
}

// The key of the conflict file's index from the key record. The index holds
// each key column as the file lays it out, one after another without
// alignment: the 16-bit null indicator of a column the file lets be null,
// then the field, the bytes a value leaves unused (and a null's) zeroed. The
// key record aligns each field after its indicator, so a nullable key column
// would never match there. A key column the table holds as a LOB (its
// field a handle) is on the file as a variable text or binary: its value
// goes in so. False when a value cannot be on the file at all (longer than
// the file's field, or a LOB where the file has no variable field).
bool CRLookupKey(const s_APLTable* t, std::vector<uint8_t>* key)
{
    key->clear();
    const RDB_ColList* rec = t->pPKColListwPKRecOffsets;
    const auto* area = static_cast<const uint8_t*>(t->pPKRecArea);
    for (int32_t i = 0; i < rec->NumCols; ++i) {
        const s_RDBColListEntry& e = rec->Col[i];
        RDB_ColDef fileDef = e.ColDef;
        if (const sXFCol* sc = CRKeyCol(t, i + 1)) {
            fileDef.DataType = sc->Type;
            fileDef.Len = sc->Len;
            fileDef.Precision = static_cast<int8_t>(sc->Precision);
            fileDef.Scale = static_cast<int8_t>(sc->Scale);
            fileDef.Nullable = sc->Nullable;
            fileDef.CharCounted = sc->CharCounted;
        }
        int16_t ind = 0;
        if (e.ColDef.Nullable)
            std::memcpy(&ind, area + e.Offset - 2, 2);
        if (fileDef.Nullable) {
            const auto* b = reinterpret_cast<const uint8_t*>(&ind);
            key->insert(key->end(), b, b + 2);
        }
        const size_t at = key->size();
        key->resize(at + static_cast<size_t>(FieldSize(fileDef)));
        if (ind < 0)
            continue;
        const uint8_t* v = area + e.Offset;
        if (e.ColDef.DataType == RDB_DT_CLOB || e.ColDef.DataType == RDB_DT_BLOB) {
            const s_RDB_LOB_Handle* h = nullptr;
            std::memcpy(&h, v, sizeof h);
            if (!IsVarField(fileDef.DataType) || !h || h->Len < 0 || h->Len > fileDef.Len || h->Len > UINT16_MAX ||
                (h->Len > 0 && !h->pData))
                return false;
            const auto n = static_cast<uint16_t>(h->Len);
            std::memcpy(key->data() + at, &n, 2);
            if (n > 0)
                std::memcpy(key->data() + at + 2, h->pData, n);
            continue;
        }
        size_t used = static_cast<size_t>(FieldSize(e.ColDef));
        if (IsVarField(e.ColDef.DataType)) {
            uint16_t n = 0;
            std::memcpy(&n, v, 2);
            used = std::min(used, size_t{2} + n);
        }
        std::memcpy(key->data() + at, v, std::min(used, key->size() - at));
    }
    if (key->empty())
        key->push_back(0);   // a table without a key still hands the lookup an area
    return true;
}

// The row's before image on the conflict file, by its key: 0 with *before,
// 17004 none, 17006 a conversion error (told to the log exit), 17000, -1.
int16_t GetRowFromCRXF(Ctx& c, s_APLTable* t, const void* row, const void** before)
{
    if (int16_t rc = CopyKey(c, t, row))
        return rc;
    std::vector<uint8_t> key;
    if (!CRLookupKey(t, &key))
        return APL_NOT_FOUND;
    void* img = nullptr;
    int16_t rc = AplXfm()->XFMGetByKey(c.cb->hXFMCR, key.data(), &img, nullptr, nullptr, nullptr, nullptr);
    if (rc == 0) {
        c.cb->pLogExitCRRow = img;
        *before = img;
        return 0;
    }
    if (rc == XFM_END_OF_TABLE)
        return APL_NOT_FOUND;
    if (rc == XFM_ERROR_LIMIT)
        return ErrorLimit(c, t);
    if (rc == XFM_CONVERSION_ERROR) {
        if (int16_t lrc = LogConversion(c, t, true))
            return lrc;
        return APL_CONVERSION_ERROR;
    }
    return KqtUnexpected(c.f, Site("GetRowFromCRXF"), rc, "XFMGetByKey", __LINE__);
}

// The select left open for a positioned change, closed on a path that
// changes nothing; 0, or 17000 / -1 when the close fails.
int16_t CloseSelect(Ctx& c, s_APLTable* t)
{
    if (t->SearchedUpdDel)
        return 0;
    int16_t rc = AplDml()->DMLSelectClose(t->hDMLStmtSel);
    if (rc == RDB_DBMS_ERROR || rc == RDB_CLASSIFIED_ERROR)
        return Stop(c, APLERR_DBERR, t, __LINE__);
    return rc ? KqtUnexpected(c.f, Site("ApplyUpdate"), rc, "DMLSelectClose", __LINE__) : 0;
}

// What the columns of one update row found.
struct Findings {
    bool DoUpdate = false;
    bool ConflictFound = false;
    bool ChangedOnRemote = false;   // a conflictable column changed by the row
    bool ChangedOnCentral = false;  // a conflictable column the sparse row leaves, changed in the database
};

// 0 equal, 1 different; -1 when the compare is refused.
int16_t Differs(Ctx& c, const void* cmp, const void* row1, const void* row2)
{
    int16_t rc = AplCol()->ColCmprExec(cmp, row1, row2);
    if (rc < 0)
        return KqtUnexpected(c.f, Site("ApplyUpdate"), rc, "COLCmprExec", __LINE__);
    return rc ? 1 : 0;
}

// Each column of the row against the database row (pTempRow) and the before
// image: the per-row flags, the changed columns laid over pFetchArea.
int16_t CompareColumns(Ctx& c, s_APLTable* t, const void* row, const void* before, Findings* r)
{
    s_AplCB* cb = c.cb;
    const bool chk = before != nullptr;
    const sXFDELTA* d = cb->pDelta;
    for (int16_t i = 0; i < t->pColArray->NumCols; ++i) {
        s_APLColEntry& ce = t->pColArray->Col[i];
        ce.Flags = static_cast<uint16_t>(ce.Flags & ~APL_CE_ROW_FLAGS);
        const bool conflictable = ce.Flags & APL_CE_CONFLICTABLE;
        if (chk && ce.pCRDBCmpr) {
            int16_t dif = Differs(c, ce.pCRDBCmpr, cb->pTempRow, before);
            if (dif < 0)
                return dif;
            if (dif)
                ce.Flags |= APL_CE_UPDONCENTRAL;
        }
        const bool carried = !d->bSparseRow || d->Col[i];
        if (!carried) {
            if (t->ChkAllConflictableCols && chk && conflictable && (ce.Flags & APL_CE_UPDONCENTRAL))
                r->ChangedOnCentral = true;
            continue;
        }
        const bool key = ce.pApplyXFCol->KeySeq != 0;
        if (!(ce.Flags & APL_CE_ALLOWUPDATE)) {
            if (cb->pErrorLogExit && !key && !(ce.Flags & APL_CE_ERRLOGGED)) {
                ce.Flags |= APL_CE_ERRLOGGED;
                s_APLLogCB l{};
                l.pColName = t->pAplXFColList->Col[i].ColDef.pColName;
                if (int16_t rc = LogRow(c, t, APL_LOG_COL_NOT_UPDATABLE, l))
                    return rc;
            }
            continue;
        }
        if (!key)
            ce.Flags |= APL_CE_UPDONREMOTE;
        if (chk && conflictable && ce.pApplyDBCmpr) {
            int16_t dif = Differs(c, ce.pApplyDBCmpr, row, cb->pTempRow);
            if (dif < 0)
                return dif;
            if (!dif)
                continue;   // the database holds the value already: no change, no conflict
            r->ChangedOnRemote = true;
            if (ce.Flags & APL_CE_UPDONCENTRAL) {
                ce.Flags |= APL_CE_INCONFLICT;
                r->ConflictFound = true;
            }
        }
        if (ce.pCopyToDBMS)
            if (int16_t rc = AplCol()->ColCopyExec(ce.pCopyToDBMS, row, cb->pFetchArea))
                return KqtUnexpected(c.f, Site("ApplyUpdate"), rc, "COLCopyExec", __LINE__);
        r->DoUpdate = true;
    }
    return 0;
}

// A conflict settled by the table's rule: 0 with *apply, 17000 when the
// exit asks to stop or fails.
int16_t SettleConflict(Ctx& c, s_APLTable* t, int32_t funcCode, const void* row, const void* before, bool* apply)
{
    s_AplCB* cb = c.cb;
    *apply = false;
    if (t->ConflictsRule == 'A') {
        *apply = true;
        return 0;
    }
    if (t->ConflictsRule != 'X' || !t->pConflictResExit)
        return 0;
    int16_t answer = 0;
    int16_t rc = AplCallCRExit(c.f, c.td, cb, t, funcCode, row, before, &answer);
    if (rc == APLERR_CREXIT_ABEND)
        return Stop(c, 0, t, __LINE__);
    if (rc)
        return rc;
    if (answer == KQT_CR_APPLY || answer == KQT_CR_REJECT) {
        *apply = answer == KQT_CR_APPLY;
        return 0;
    }
    char tok[APL_TOKEN_LEN];
    BldTblTok(t->pDBAlias, t->pCreatorID, t->pTableName, tok);
    AplSetTok(cb->ErrTok1, tok);
    AplSetTok(cb->ErrTok2, t->ConflictResExitDLLName);
    if (answer == KQT_CR_ABORT) {
        KqtTrc(c.f, Site("ApplyUpdate"), "EXCP", __LINE__, "Conflict Resolution Exit %s for Table %s indicates to Abort the Apply",
               t->ConflictResExitDLLName, tok);
        return Stop(c, APLERR_CREXIT_ABORT, t, __LINE__);
    }
    std::snprintf(cb->ErrTok3, sizeof cb->ErrTok3, "%hd", answer);
    KqtTrc(c.f, Site("ApplyUpdate"), "EXCP", __LINE__,
           "Conflict Resolution Exit %s for Table %s returned invalid return code: %s", t->ConflictResExitDLLName, tok,
           cb->ErrTok3);
    return Stop(c, APLERR_CREXIT_INVALID_RC, t, __LINE__);
}

// How an update or a delete reads its rows: whether it checks conflicts,
// its statuses for no before image and no database row, and the names an
// unexpected answer of the before image's lookup is reported under.
struct RowRead {
    bool check;
    int16_t noBefore, notFound;
    const char* func;
    const char* tag;
};

// The before image (when conflicts are checked and the table is on the
// conflict file) and the database row of the key, into pFetchArea; the
// select stays open for a positioned change. 0, 17002 with *status (a
// before image missing or failing conversion, -8016, leaves the row
// undone), 17000, -1.
int16_t ReadRowAndBefore(Ctx& c, s_APLTable* t, const void* row, const RowRead& how, const void** before,
                         int16_t* status)
{
    *before = nullptr;
    if (how.check && t->pCRXFTable) {
        int16_t rc = GetRowFromCRXF(c, t, row, before);
        if (rc == APL_NOT_FOUND || rc == APL_CONVERSION_ERROR) {
            *status = rc == APL_NOT_FOUND ? how.noBefore : XFM_ST_CONV_ERR;
            return APL_ROW_ERROR;
        }
        if (rc == APL_STOP || rc == KQT_FAILED)
            return rc;
        if (rc)
            return KqtUnexpected(c.f, Site(how.func), rc, how.tag, __LINE__);
    }
    if (int16_t rc = CopyKey(c, t, row))
        return rc;
    return FetchDbRow(c, t, how.notFound, status, !t->SearchedUpdDel);
}

// A delete takes every column of the row away: it conflicts when the
// database changed a conflictable column since the before image. The
// database row is held in pTempRow for the compares and the exit.
int16_t DeleteConflict(Ctx& c, s_APLTable* t, const void* before, bool* conflict)
{
    s_AplCB* cb = c.cb;
    *conflict = false;
    if (int16_t rc = AplHoldLobs(c.f, cb, t))
        return rc;
    std::memcpy(cb->pTempRow, cb->pFetchArea, static_cast<size_t>(t->FetchRowLen));
    cb->pLogExitDBMSRow = cb->pTempRow;
    int16_t rc = 0;
    for (int16_t i = 0; !rc && i < t->pColArray->NumCols; ++i) {
        s_APLColEntry& ce = t->pColArray->Col[i];
        ce.Flags = static_cast<uint16_t>(ce.Flags & ~APL_CE_ROW_FLAGS);
        if (!ce.pCRDBCmpr || !(ce.Flags & APL_CE_CONFLICTABLE))
            continue;
        rc = Differs(c, ce.pCRDBCmpr, cb->pTempRow, before);
        if (rc == 1) {
            ce.Flags |= APL_CE_UPDONCENTRAL | APL_CE_INCONFLICT;
            *conflict = true;
            rc = 0;
        }
    }
    AplRewindLobs(t, cb->pTempRow);
    return rc;
}

int16_t ApplyDelete(Ctx& c, s_APLTable* t, const void* row, int16_t* status)
{
    if (!c.cb->OnRemote && !t->AllowDeletes) {
        *status = -8009;
        return APL_ROW_ERROR;
    }
    if (!t->hDMLStmtSel) {
        *status = APL_ST_NO_KEY;
        return APL_ROW_ERROR;
    }
    const void* before = nullptr;
    const RowRead how{c.cb->CheckForConflicts != 0, APL_ST_DEL_NO_BEFORE, XFM_ST_NOT_FOUND, "ApplyDelete",
                      "GetRowFromCRXF"};
    if (int16_t rc = ReadRowAndBefore(c, t, row, how, &before, status))
        return rc;
    c.cb->pLogExitDBMSRow = c.cb->pFetchArea;
    bool conflict = false;
    if (before) {
        int16_t rc = DeleteConflict(c, t, before, &conflict);
        if (rc) {
            CloseSelect(c, t);
            return rc;
        }
        if (conflict) {
            bool applied = false;
            rc = SettleConflict(c, t, KQT_CR_CONFLICT_SAME_COL, row, before, &applied);
            if (rc || !applied) {
                int16_t crc = CloseSelect(c, t);
                if (rc || crc)
                    return rc ? rc : crc;
                *status = XFM_ST_MISMATCHED;
                return APL_ROW_ERROR;
            }
        }
    }
    int16_t rc = ExecChange(c, t, true, XFM_ST_NOT_FOUND, status);
    if (rc || !conflict)
        return rc;
    return LogRow(c, t, APL_LOG_CONFLICT_APPLIED, RowLogCB(c.cb, t, row, c.cb->pTempRow, before));
}

// An update: the before image (when the table checks conflicts) and the
// database row read, every carried column compared, a conflict settled by
// the table's rule, the changed columns written.
int16_t ApplyUpdate(Ctx& c, s_APLTable* t, const void* row, int16_t* status)
{
    s_AplCB* cb = c.cb;
    if (!cb->OnRemote && !t->AllowUpdates) {
        *status = APL_ST_UPD_NOT_ALLOWED;
        return APL_ROW_ERROR;
    }
    if (!t->hDMLStmtSel) {
        *status = APL_ST_NO_KEY;
        return APL_ROW_ERROR;
    }
    const void* before = nullptr;
    const RowRead how{t->CheckForConflicts != 0, APL_ST_UPD_NO_BEFORE, XFM_ST_NOT_FOUND_UPD, "ApplyUpdate",
                      "ProcessChks"};
    if (int16_t rc = ReadRowAndBefore(c, t, row, how, &before, status))
        return rc;
    if (int16_t rc = AplHoldLobs(c.f, cb, t)) {
        CloseSelect(c, t);
        return rc;
    }
    std::memcpy(cb->pTempRow, cb->pFetchArea, static_cast<size_t>(t->FetchRowLen));
    cb->pLogExitDBMSRow = cb->pTempRow;
    Findings r;
    int16_t rc = CompareColumns(c, t, row, before, &r);
    AplRewindLobs(t, cb->pTempRow);
    const int32_t funcCode = r.ConflictFound ? KQT_CR_CONFLICT_SAME_COL : KQT_CR_CONFLICT_OTHER_COLS;
    if (t->ChkAllConflictableCols && r.ChangedOnRemote && r.ChangedOnCentral)
        r.ConflictFound = true;
    bool applied = false;
    if (!rc && r.ConflictFound)
        rc = SettleConflict(c, t, funcCode, row, before, &applied);
    if (rc || (r.ConflictFound && !applied) || !r.DoUpdate || !t->hDMLStmtUpd) {
        int16_t crc = CloseSelect(c, t);
        if (rc || crc)
            return rc ? rc : crc;
        if (r.ConflictFound && !applied) {
            *status = XFM_ST_MISMATCHED;
            return APL_ROW_ERROR;
        }
        return *status = 0;
    }
    rc = ExecChange(c, t, false, XFM_ST_NOT_FOUND_UPD, status);
    if (rc || !r.ConflictFound)
        return rc;
    return LogRow(c, t, APL_LOG_CONFLICT_APPLIED, RowLogCB(cb, t, row, cb->pTempRow, before));
}

// Counts, commits every CommitEveryN rows, the error limit, progress.
int16_t ProcessChecks(Ctx& c, s_APLTable* t)
{
    s_AplCB* cb = c.cb;
    const sXFTable* x = t->pXFTable;
    t->NumProcessedRows = AplProcessedRows(*x);
    t->NumErrorRows = AplErrorRows(*x);
    if (cb->ErrCode)
        return APL_STOP;
    if (AbortAsked(c))
        return APL_STOP;
    if (cb->CommitEveryN && t->NumProcessedRows >= t->NumRowsProcessedAtLastCommit + cb->CommitEveryN) {
        int16_t rc = AplCommit(cb, t->hConn);
        if (rc == 0) {
            cb->ProcessIsRestartable = 1;
            t->NumRowsProcessedAtLastCommit = t->NumProcessedRows;
        } else if (rc == RDB_DBMS_ERROR || rc == XFM_COMMIT_DBERR || rc == XFM_PROCESS_TABLE_FAILED) {
            cb->XFMToBeAborted = 1;
            cb->pAbortTbl = t;
            return Stop(c, rc == XFM_PROCESS_TABLE_FAILED ? APLERR_COMT_UPD_PT_FAILED : APLERR_DBERR, t, __LINE__);
        } else {
            return KqtUnexpected(c.f, Site("ProcessChecks"), rc, "XFMCommit", __LINE__);
        }
    }
    if (cb->ErrRowLimit && cb->TotalErrors + t->NumErrorRows - cb->EarlierErrors >= cb->ErrRowLimit) {
        bool allDone = x->NumUnprocessed == 0 && x->NumPostponed_RII == 0 && x->NumPostponed_RIU == 0 &&
                       x->NumPostponed_RID == 0 && x->NumPostponed_MMD == 0;
        for (const s_APLTable* o = cb->pTableList; allDone && o; o = o->pNext)
            if (o != t && o->pXFTable && o->pXFTable->State != 3)
                allDone = false;
        if (!allDone) {
            return ErrorLimit(c, t);
        }
    }
    if (cb->pNotifyExit && t->NumProcessedRows + t->NumErrorRows >= t->NumRowsAtLastNotify + cb->NotifyLimit) {
        Notify(cb, t, 'P');
        t->NumRowsAtLastNotify = t->NumProcessedRows + t->NumErrorRows;
    }
    return 0;
}

// The apply exit's answer for the row: 0 with *skip, or 17000 / -1.
int16_t AskApplyExit(Ctx& c, s_APLTable* t, const void* row, bool* skip)
{
    s_AplCB* cb = c.cb;
    int16_t answer = 0;
    int16_t rc = AplCallAPExit(c.f, c.td, cb, t, row, &answer);
    if (rc == APLERR_APEXIT_ABEND)
        return Stop(c, 0, t, __LINE__);
    if (rc)
        return rc;
    *skip = answer == KQT_CR_REJECT;
    if (answer == KQT_CR_APPLY || answer == KQT_CR_REJECT)
        return 0;
    if (answer == KQT_FAILED)
        return KqtReturnError(c.f, Site("ProcessTableRows"), KQT_FAILED, "Apply User Exit", __LINE__,
                              "The apply exit failed the request");
    char tok[APL_TOKEN_LEN];
    BldTblTok(t->pDBAlias, t->pCreatorID, t->pTableName, tok);
    AplSetTok(cb->ErrTok1, tok);
    if (answer == KQT_CR_ABORT) {
        KqtTrc(c.f, Site("ProcessTableRows"), "EXCP", __LINE__, "Apply Exit for Table %s indicates to Abort the Apply",
               tok);
        return Stop(c, APLERR_APEXIT_ABORT, t, __LINE__);
    }
    std::snprintf(cb->ErrTok2, sizeof cb->ErrTok2, "%hd", answer);
    KqtTrc(c.f, Site("ProcessTableRows"), "EXCP", __LINE__, "Apply Exit for Table %s returned invalid return code: %hd",
           tok, answer);
    return Stop(c, APLERR_APEXIT_INVALID_RC, t, __LINE__);
}

bool RowOfStep(uint8_t action, char type)
{
    return type == 'D' ? action == XF_ACTION_DELETE : action != XF_ACTION_DELETE;
}

// A failure of the extract file manager. One it recorded with its reason
// (a database error such as a read-only or locked target, a damaged block)
// is traced as this module's failure: the user reads that reason, not an
// internal "unexpected" code ahead of it. A handle it did not know carries
// no reason: that stays an unexpected code, shown as such.
int16_t XfmFailed(Ctx& c, int16_t rc, const char* service, int32_t line)
{
    return KqtUnexpected(c.f, Site("ProcessTableRows"), rc == ENVERR_BAD_HANDLE ? rc : KQT_FAILED, service, line);
}

// One row read, applied and recorded; 1 when the table is at its end.
int16_t ProcessTableRows(Ctx& c, s_APLNode* n, bool postpone, bool* processed, bool* postponed)
{
    s_AplCB* cb = c.cb;
    s_APLTable* t = n->pAPLTable;
    XFM_PubFunc* xfm = AplXfm();
    *processed = *postponed = false;
    int16_t rc = xfm->XFMActivateTable(cb->hXFMApply, t->pXFTable, 1,
                                       n->ProcessType == 'D' ? XFM_STEP_DELETE : XFM_STEP_INS_UPD);
    // The first activation reads what an earlier run recorded: the counts
    // this request's own are told apart from, and the rows the next commit
    // is counted from (a restart's first commit comes after --commit-every
    // rows of its own, not at its first row). They are committed: a run
    // stopped before its own first commit reports them.
    if ((rc == 0 || rc == XFM_ERROR_LIMIT) && !t->AtStartTaken) {
        t->AtStart = t->Committed = AplCountsOf(*t);
        t->AtStartTaken = 1;
        cb->EarlierErrors += t->AtStart.ErrorRows;
        t->NumProcessedRows = t->NumRowsProcessedAtLastCommit = AplProcessedRows(*t->pXFTable);
    }
    if (rc == XFM_ERROR_LIMIT)
        return ErrorLimit(c, t);
    if (rc)
        return XfmFailed(c, rc, "XFMActivateTable", __LINE__);
    const bool lookups = n->ProcessType == 'D' ? cb->CheckForConflicts : t->CheckForConflicts;
    if (lookups && t->pCRXFTable)
        if (int16_t crc = xfm->XFMActivateTable(cb->hXFMCR, t->pCRXFTable, 2, 1))
            return XfmFailed(c, crc, "XFMActivateTable", __LINE__);
    for (;;) {
        void* row = nullptr;
        int16_t prev = 0;
        rc = xfm->XFMGetByScan(cb->hXFMApply, &row, nullptr, &prev, nullptr, nullptr, cb->pDelta, nullptr);
        if (rc == XFM_END_OF_TABLE)
            return 0;
        if (rc == XFM_ERROR_LIMIT)
            return ErrorLimit(c, t);
        if (rc == XFM_CONVERSION_ERROR) {
            // The manager recorded -8016 for the row; the log exit hears of it.
            if (int16_t lrc = LogConversion(c, t, false))
                return lrc;
            if (int16_t prc = ProcessChecks(c, t))
                return prc;
            continue;
        }
        if (rc)
            return XfmFailed(c, rc, "XFMGetByScan", __LINE__);
        cb->pLogExitDBMSRow = cb->pLogExitCRRow = nullptr;
        const uint8_t action = cb->pDelta->Action;
        if (action > XF_ACTION_UPDATE) {
            KqtTrc(c.f, Site("ProcessTableRows"), "EXCP", __LINE__, "Memory Corruption, at Line=%ld", (long)__LINE__);
            c.td->Edata.ExtCode = -1;
            AplSetTok(c.td->Edata.Token1, "Apply Action Code");
            errgfloc()->ErrSysErr("Memory Corruption", "");
            return KQT_FAILED;
        }
        if (!RowOfStep(action, n->ProcessType))
            continue;
        int16_t status = 0;
        const uint8_t act = action == XF_ACTION_INSERT ? 1 : action == XF_ACTION_DELETE ? 3 : 2;
        bool skipped = false;
        c.insAsUpd = false;
        if (cb->pAPExit) {
            if (int16_t xrc = AskApplyExit(c, t, row, &skipped))
                return xrc;
        }
        if (skipped) {
            status = act == 1 ? APL_ST_EXIT_SKIP_INS : act == 3 ? APL_ST_EXIT_SKIP_DEL : APL_ST_EXIT_SKIP_UPD;
            rc = APL_ROW_ERROR;
        } else if (act == 1) {
            rc = ApplyInsert(c, t, row, &status);
        } else if (act == 3) {
            rc = ApplyDelete(c, t, row, &status);
        } else {
            rc = ApplyUpdate(c, t, row, &status);
        }
        if (rc == APL_RI_ERROR && postpone) {
            *postponed = true;
            if (prev != XFM_ST_POSTPONED)
                if (int16_t src = xfm->XFMSetRowStatus(cb->hXFMApply, XFM_ST_POSTPONED, act))
                    return KqtUnexpected(c.f, Site("ProcessTableRows"), src, "XFMSetRowStatus", __LINE__);
        } else {
            if (rc == APL_STOP || rc == KQT_FAILED)
                return rc;
            if (rc == 0)
                *processed = true;
            else if (rc != APL_ROW_ERROR && rc != APL_RI_ERROR)
                return KqtUnexpected(c.f, Site("ProcessTableRows"), rc, "ProcessChks", __LINE__);
            if (!skipped && status != 0 && status != XFM_ST_NOT_FOUND && status != XFM_ST_CONV_ERR) {
                s_APLLogCB l = RowLogCB(cb, t, row, cb->pLogExitDBMSRow, cb->pLogExitCRRow);
                l.XFMStatus = status;
                int16_t answer = 0;
                if (int16_t lrc = LogRow(c, t, APL_LOG_ROW_FAILED, l, &answer))
                    return lrc;
                if (answer == APL_LOG_ROW_ACCEPTED) {
                    status = 0;
                    *processed = true;
                }
            }
            if (int16_t src = xfm->XFMSetRowStatus(cb->hXFMApply, status, act))
                return KqtUnexpected(c.f, Site("ProcessTableRows"), src, "XFMSetRowStatus", __LINE__);
            // Recorded as an insert, as the row's kind; counted apart for the
            // request's own counts, where it is an update.
            if (status == 0 && c.insAsUpd)
                ++t->InsAsUpd;
            if (int16_t prc = ProcessChecks(c, t))
                return prc == APL_STOP ? APL_STOP : KqtUnexpected(c.f, Site("ProcessTableRows"), prc, "ProcessChks", __LINE__);
        }
        if (cb->ErrCode)
            return APL_STOP;
        if (AbortAsked(c))
            return APL_STOP;
    }
}

bool LastStep(const s_AplCB* cb, const s_APLNode* n)
{
    return (n->ProcessType == 'D' && !cb->ProcessDelsFirst) || (n->ProcessType == 'I' && cb->ProcessDelsFirst);
}

int16_t CloseTable(Ctx& c, s_APLNode* n)
{
    if (!LastStep(c.cb, n))
        return 0;
    if (int16_t rc = AplXfm()->XFMCloseTable(c.cb->hXFMApply, n->pAPLTable->pXFTable))
        return KqtUnexpected(c.f, Site("ProcessTable"), rc, "XFMCloseTable", __LINE__);
    return 0;
}

// The commit of the table's work with its statuses.
int16_t Commit(Ctx& c, s_APLTable* t, bool keepDbErr)
{
    s_AplCB* cb = c.cb;
    if (cb->XFMToBeAborted)
        return 0;
    RDB_ThrdBlk* tb = RdbTb(c.td);
    s_DBMS_GenericErr saved{};
    if (keepDbErr && tb)
        saved = tb->dberr;
    int16_t rc = AplCommit(cb, t->hConn);
    if (keepDbErr && tb)
        tb->dberr = saved;
    if (rc == 0) {
        cb->ProcessIsRestartable = 1;
        t->NumRowsProcessedAtLastCommit = t->NumProcessedRows;
    }
    return rc;
}

// The filter held for write while the rows are applied, released on every path.
struct WriteHold {
    KQT_HFILTER h = 0;
    void Release()
    {
        if (h)
            envgfloc()->EnvRWriteFilter(h);
        h = 0;
    }
    ~WriteHold() { Release(); }
};

int16_t ProcessTable(Ctx& c, s_APLNode* n, bool postpone)
{
    s_AplCB* cb = c.cb;
    s_APLTable* t = n->pAPLTable;
    sXFTable* x = t->pXFTable;
    cb->pAbortTbl = t;
    if (KqtTrcLevelOn(c.f, 31))
        KqtTrc(c.f, Site("ProcessTable"), "SL31", __LINE__, "%s for Table %s.%s",
               n->ProcessType == 'D' ? "Delete" : "Insert/Update", t->pCreatorID, t->pTableName);
    if (cb->pNotifyExit) {
        if (!cb->FirstNotifySent) {
            cb->FirstNotifySent = 1;
            Notify(cb, t, 'P');
        } else if (cb->pNotifyTable && cb->pNotifyTable != t) {
            Notify(cb, cb->pNotifyTable, cb->pNotifyTable->NotifyType);
        }
    }
    const bool none = n->ProcessType == 'D' ? !(x->DeltaFlags & XF_DELTA_DELETES)
                                            : !(x->DeltaFlags & (XF_DELTA_INSERTS | XF_DELTA_UPDATES));
    if (none) {
        n->CompleteFlag = 1;
        if (int16_t rc = CloseTable(c, n))
            return rc;
        Notify(cb, t, 'N');
        KqtTrc(c.f, Site("ProcessTable"), "EXCP", __LINE__, "No rows to process for Table %s.%s", t->pCreatorID,
               t->pTableName);
        return APL_NO_ROWS_WERE_PROCESSED;
    }
    cb->TotalErrors -= t->NumErrorRows;
    t->NumRowsProcessedAtLastCommit = t->NumProcessedRows;
    WriteHold hold;
    if (t->hConsistFilter) {
        if (int16_t rc = envgfloc()->EnvAWriteFilter(t->hConsistFilter, 0, 0))
            return KqtUnexpected(c.f, Site("ProcessTable"), rc, "ENV_ACQWRITE_FILTER", __LINE__);
        hold.h = t->hConsistFilter;
    }
    int16_t rc = AplDsq()->DSQLClearStatements(c.td, t->hConn);
    if (rc == RDB_DBMS_ERROR) {
        cb->XFMToBeAborted = 1;
        return Stop(c, APLERR_DBERR, t, __LINE__);
    }
    if (rc)
        return KqtUnexpected(c.f, Site("ProcessTable"), rc, "DSQLClearStatements", __LINE__);
    bool processed = false, postponed = false;
    try {
        rc = ProcessTableRows(c, n, postpone, &processed, &postponed);
    } catch (...) {
        cb->XFMToBeAborted = 1;
        cb->pAbortTbl = t;
        return KqtUnexpected(c.f, Site("ProcessTable"), KQT_FAILED, "Exception", __LINE__);
    }
    if (rc == APL_STOP) {
        if (cb->ErrCode == APLERR_DBERR) {
            cb->XFMToBeAborted = 1;
            cb->pAbortTbl = t;
        }
        Commit(c, t, true);
        return APL_STOP;
    }
    if (rc) {
        Commit(c, t, false);
        return KqtUnexpected(c.f, Site("ProcessTable"), rc, "ProcessTable", __LINE__);
    }
    cb->TotalErrors += t->NumErrorRows;
    rc = Commit(c, t, false);
    if (rc == XFM_PROCESS_TABLE_FAILED || rc == XFM_COMMIT_DBERR || rc == RDB_DBMS_ERROR) {
        cb->pAbortTbl = t;
        cb->XFMToBeAborted = 1;
        return Stop(c, rc == XFM_PROCESS_TABLE_FAILED ? APLERR_COMT_UPD_PT_FAILED : APLERR_DBERR, t, __LINE__);
    }
    if (rc)
        return KqtUnexpected(c.f, Site("ProcessTable"), rc, "XFMCommit", __LINE__);
    hold.Release();   // after the commit
    if (!postponed) {
        n->CompleteFlag = 1;
        if (int16_t crc = CloseTable(c, n))
            return crc;
    }
    if (cb->pNotifyExit) {
        cb->pNotifyTable = t;
        t->NotifyType = x->State == 3 ? 'D' : 'M';
    }
    if (KqtTrcLevelOn(c.f, 31)) {
        KqtTrc(c.f, Site("ProcessTable"), "SL31", __LINE__, "#Rows=%d, #UnProc=%d, #P_RII=%d, #P_RUI=%d, #P_RID=%d, #P_MMD=%d",
               x->NumRows, x->NumUnprocessed, x->NumPostponed_RII, x->NumPostponed_RIU, x->NumPostponed_RID,
               x->NumPostponed_MMD);
        KqtTrc(c.f, Site("ProcessTable"), "SL31", __LINE__,
               "#Ins=%d, #Upd=%d, #Del=%d, #NotF=%d, #DBEr=%d #Dup=%d, #CnvEr=%d, #XitEr=%d, #MisM=%d", x->NumInserted,
               x->NumUpdated, x->NumDeleted, x->NumNotFound, x->NumDBErr, x->NumDupPK, x->NumConvErr, x->NumExitErr,
               x->NumMismatched);
    }
    return processed ? 0 : APL_NO_ROWS_WERE_PROCESSED;
}

int16_t ProcessCycle(Ctx& c, s_APLNode* first)
{
    for (bool final = false;;) {
        bool progress = false;
        for (s_APLNode* n = first; n && n->StepNum == first->StepNum; n = n->pNext) {
            if (n->CompleteFlag)
                continue;
            int16_t rc = ProcessTable(c, n, !final);
            if (rc == 0)
                progress = true;
            else if (rc == APL_STOP)
                return rc;
            else if (rc != APL_NO_ROWS_WERE_PROCESSED)
                return KqtUnexpected(c.f, Site("ProcessCycle"), rc, "ProcessTable", __LINE__);
            if (c.cb->ErrCode || AbortAsked(c))
                return APL_STOP;
        }
        if (final)
            return 0;
        if (!progress)
            final = true;
    }
}

int16_t ExecuteBody(Ctx& c)
{
    s_AplCB* cb = c.cb;
    for (s_APLNode* n = cb->pProcessNodeList; n;) {
        int16_t rc = n->CycleNode ? ProcessCycle(c, n) : ProcessTable(c, n, false);
        if (rc == APL_STOP)
            return rc;
        if (rc && rc != APL_NO_ROWS_WERE_PROCESSED)
            return KqtUnexpected(c.f, Site("Execute"), rc, "ProcessTbl/Cycle", __LINE__);
        if (cb->ErrCode || AbortAsked(c))
            return APL_STOP;
        const int16_t step = n->StepNum;
        while (n && n->StepNum == step)
            n = n->pNext;
    }
    if (cb->pNotifyExit && cb->pNotifyTable)
        Notify(cb, cb->pNotifyTable, 'D');
    return 0;
}

}  // namespace

int16_t Execute(ENV_ThrdDesc* td, s_AplCB* cb)
{
    return AplInFrame(td, Site("Execute"), [&](s_Env_Frame* f) {
        Ctx c{f, td, cb};
        try {
            return ExecuteBody(c);
        } catch (...) {
            cb->XFMToBeAborted = 1;
            return KqtUnexpected(f, Site("Execute"), KQT_FAILED, "Exception", __LINE__);
        }
    });
}
