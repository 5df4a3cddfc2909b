// aplcsql - a table's column lists (extract row, before image, key record,
// updatable columns) and its statements (select, update, delete, delete-all,
// insert), created through the DML services and validated on request.
#include "aplint.h"

#include <cstring>
#include <strings.h>

namespace {

const char* const kModule = "aplcvald";
KqtSite Site(const char* func) { return AplSite(kModule, func); }

int16_t AllocList(s_Env_Frame* f, s_AplCB* cb, int32_t n, RDB_ColList** out)
{
    void* m = nullptr;
    if (int16_t rc = memgfloc()->MemHeapAllocEntryLong(cb->hHeap, static_cast<uint32_t>(RdbColListSize(n)), &m))
        return KqtUnexpected(f, Site("BuildColLists"), rc, "HeapAllocEntry", __LINE__);
    *out = static_cast<RDB_ColList*>(m);
    (*out)->NumCols = n;
    return 0;
}

const s_RDBColListEntry* DbEntry(const sXFCol* c) { return static_cast<const s_RDBColListEntry*>(c->pUser); }

void SetEntry(s_RDBColListEntry* e, const RDB_ColDef& d, int32_t offset)
{
    e->ColDef = d;
    e->Offset = offset;
    e->Status = 0;
    e->Spare1 = 0;
}

int16_t BuildColListsBody(s_Env_Frame* f, s_AplCB* cb, s_APLTable* t, int16_t numKeys)
{
    s_APLColArray* ca = t->pColArray;
    const sXFTable* x = t->pXFTable;
    const sXFTable* crx = t->pCRXFTable;
    const int16_t n = ca ? ca->NumCols : 0;
    int32_t numUpd = 0;
    for (int16_t i = 0; i < n; ++i) {
        s_APLColEntry& ce = ca->Col[i];
        if (!(ce.Flags & APL_CE_ALLOWUPDATE))
            continue;
        if (ce.pApplyXFCol->KeySeq == 0)
            ++numUpd;
        else
            ce.Flags = static_cast<uint16_t>(ce.Flags & ~APL_CE_ALLOWUPDATE);
    }
    if (numUpd == 0)
        t->AllowUpdates = 0;
    if (int16_t rc = AllocList(f, cb, n, &t->pAplXFColList))
        return rc;
    if (crx)
        if (int16_t rc = AllocList(f, cb, crx->NumDCols, &t->pCRXFColList))
            return rc;
    if (int16_t rc = AllocList(f, cb, numKeys, &t->pPKColListwRowOffsets))
        return rc;
    if (int16_t rc = AllocList(f, cb, numKeys, &t->pPKColListwPKRecOffsets))
        return rc;
    if (int16_t rc = AllocList(f, cb, numUpd, &t->pUpdColList))
        return rc;
    int32_t nCR = 0, nUpd = 0, nLob = 0, nKeys = 0;
    for (int16_t i = 0; i < n; ++i) {
        s_APLColEntry& ce = ca->Col[i];
        sXFCol* ac = ce.pApplyXFCol;
        const RDB_ColDef& d = DbEntry(ac)->ColDef;
        s_RDBColListEntry* e = &t->pAplXFColList->Col[i];
        SetEntry(e, d, ac->Offset);
        if (ce.pCRXFCol && t->pCRXFColList && nCR < t->pCRXFColList->NumCols)
            SetEntry(&t->pCRXFColList->Col[nCR++], d, ce.pCRXFCol->Offset);
        if (ac->KeySeq) {
            // The file's key sequence places the column; one out of range
            // would write past the lists.
            if (ac->KeySeq < 1 || ac->KeySeq > numKeys)
                return AplSysFail(f, Site("BuildColLists"), "Key sequence out of range", __LINE__);
            SetEntry(&t->pPKColListwRowOffsets->Col[ac->KeySeq - 1], d, ac->Offset);
            SetEntry(&t->pPKColListwPKRecOffsets->Col[ac->KeySeq - 1], d, 0);
            ++nKeys;
        }
        if (ce.Flags & APL_CE_ALLOWUPDATE)
            SetEntry(&t->pUpdColList->Col[nUpd++], d, ac->Offset);
        if (AplIsLob(d)) {
            t->fHasLOBs = 1;
            if (++nLob > cb->MaxLobCount)
                cb->MaxLobCount = nLob;
        }
        ac->pUser = e;
        if (ce.pCRXFCol)
            ce.pCRXFCol->pUser = e;
    }
    if (nKeys != numKeys)
        return AplSysFail(f, Site("BuildColLists"), "Key columns do not match the key count", __LINE__);
    int32_t len = 0;
    if (int16_t rc = AplRdb()->RDBCalcColList(t->pPKColListwPKRecOffsets, &len))
        return KqtUnexpected(f, Site("BuildColLists"), rc, "RDBCalcColList", __LINE__);
    // The key record's length is 16-bit: a longer key (column lengths of a
    // restored object, say) would overrun the area made for it.
    if (len > INT16_MAX)
        return AplSysFail(f, Site("BuildColLists"), "Key record too long", __LINE__);
    t->PKLen = static_cast<int16_t>(len & 0xFFFF);
    t->FetchRowLen = x->DRowLen;
    if (t->FetchRowLen > cb->FetchAreaLen)
        cb->FetchAreaLen = t->FetchRowLen;
    t->CRXFRowLen = crx ? crx->DRowLen : 0;
    void* m = nullptr;
    if (int16_t rc = memgfloc()->MemHeapAllocEntry(cb->hHeap, t->PKLen > 0 ? t->PKLen : 1, &m))
        return KqtUnexpected(f, Site("BuildColLists"), rc, "HeapAllocEntry", __LINE__);
    t->pPKRecArea = m;
    return 0;
}

// ---- statements ---------------------------------------------------------------------
const s_RDBProcOrderEntry* FindInOrder(const s_RDBProcOrder* po, const s_APLTable* t)
{
    const bool anyCreator = !t->pCreatorID || !t->pCreatorID[0];
    auto eq = [](const char* a, const char* b, bool nocase) {
        a = a ? a : "";
        b = b ? b : "";
        return (nocase ? strcasecmp(a, b) : std::strcmp(a, b)) == 0;
    };
    for (bool nocase : {false, true})
        for (int16_t i = 0; po && i < po->NumTbls; ++i) {
            const s_RDBProcOrderEntry& e = po->Tbl[i];
            if (eq(e.pDBAlias, t->pDBAlias, false) && (anyCreator || eq(e.pCreatorID, t->pCreatorID, nocase)) &&
                eq(e.pTableName, t->pTableName, nocase))
                return &e;
        }
    return nullptr;
}

enum class Kind { Select, Update, Delete, DeleteAll, Insert };

struct KindText {
    int16_t auth;
    const char* fn;
    const char* tag;
};
KindText TextOf(Kind k)
{
    switch (k) {
    case Kind::Select: return {APLERR_SEL_AUTH, "DMLSelValidate", "DMLSelectCre"};
    case Kind::Update: return {APLERR_UPD_AUTH, "DMLUpdValidate", "DMLUpdateBld"};
    case Kind::Delete: return {APLERR_DEL_AUTH, "DMLDelValidate", "DMLDeleteBld"};
    case Kind::DeleteAll: return {APLERR_DELALL_AUTH, "DMLDelValidate", "DMLDeleteBld"};
    default: return {APLERR_INS_AUTH, "DMLInsValidate", "DMLInsertBld"};
    }
}

int16_t RunValidate(Kind k, DML_HSTMT st)
{
    DML_PubFunc* dml = AplDml();
    switch (k) {
    case Kind::Select: return dml->DMLSelectValidate(st);
    case Kind::Update: return dml->DMLUpdateValidate(st);
    case Kind::Insert: return dml->DMLInsertValidate(st);
    default: return dml->DMLDeleteValidate(st);
    }
}

// A validate result: 0, 17005 (recorded) or -1.
int16_t ValidateResult(s_Env_Frame* f, ENV_ThrdDesc* td, s_AplCB* cb, const s_APLTable* t, Kind k, int16_t rc)
{
    if (!rc)
        return 0;
    const auto* tb = static_cast<const RDB_ThrdBlk*>(td->pRdbTb);
    if (rc == RDB_CLASSIFIED_ERROR && cb->ValidateSQL == 2 && tb && tb->dberr.NonFatalCode == 3)
        return 0;
    KindText kt = TextOf(k);
    char tok[APL_TOKEN_LEN];
    BldTblTok(t->pDBAlias, t->pCreatorID, t->pTableName, tok);
    if (rc == RDB_CLASSIFIED_ERROR) {
        cb->ErrCode = kt.auth;
        KqtTrc(f, Site("BuildSQL"), "EXCP", __LINE__, "AUTH Error for %s, Tbl=%s", kt.fn, tok);
    } else if (rc == RDB_DBMS_ERROR) {
        cb->ErrCode = APLERR_DBERR;
        KqtTrc(f, Site("BuildSQL"), "EXCP", __LINE__, "RDBERR_DBERR for %s, Tbl=%s", kt.fn, tok);
    } else {
        return KqtUnexpected(f, Site("BuildSQL"), rc, kt.tag, __LINE__);
    }
    AplSetTok(cb->ErrTok1, tok);
    return KqtReturnError(f, Site("BuildSQL"), APL_VALIDATION_ERROR, "APL_VALIDATION_ERROR", __LINE__);
}

// A positioned update or delete is validated in its searched form on a
// temporary handle, closed whatever the result.
int16_t ValidatePositioned(s_Env_Frame* f, ENV_ThrdDesc* td, s_AplCB* cb, s_APLTable* t, Kind k)
{
    DML_PubFunc* dml = AplDml();
    DML_HANDLE tmp = 0;
    if (int16_t rc = dml->DMLOpen(&tmp))
        return KqtUnexpected(f, Site("BuildSQL"), rc, "DML_Open", __LINE__);
    DML_HSTMT st = 0;
    int16_t rc = k == Kind::Update
                     ? dml->DMLUpdateCreate(tmp, &st, t->hConn, &t->TblDef, t->pUpdColList, &cb->DMLParms,
                                            t->FetchRowLen, cb->pFetchArea, 0, t->pPKColListwPKRecOffsets, t->PKLen,
                                            t->pPKRecArea)
                     : dml->DMLDeleteCreate(tmp, &st, t->hConn, &t->TblDef, 0, t->pPKColListwPKRecOffsets, t->PKLen,
                                            t->pPKRecArea);
    if (rc)
        rc = KqtUnexpected(f, Site("BuildSQL"), rc, TextOf(k).tag, __LINE__);
    else
        rc = ValidateResult(f, td, cb, t, k, RunValidate(k, st));
    dml->DMLClose(tmp);
    return rc;
}

int16_t Created(s_Env_Frame* f, ENV_ThrdDesc* td, s_AplCB* cb, s_APLTable* t, Kind k, int16_t rc, DML_HSTMT st,
                bool positioned)
{
    if (rc)
        return KqtUnexpected(f, Site("BuildSQL"), rc, TextOf(k).tag, __LINE__);
    if (!cb->ValidateSQL)
        return 0;
    if (positioned)
        return ValidatePositioned(f, td, cb, t, k);
    return ValidateResult(f, td, cb, t, k, RunValidate(k, st));
}

int16_t BuildSQLBody(s_Env_Frame* f, ENV_ThrdDesc* td, s_AplCB* cb, s_APLTable* t)
{
    const s_RDBProcOrderEntry* pe = FindInOrder(cb->pProcessOrder, t);
    if (!pe) {
        char tok[APL_TOKEN_LEN];
        BldTblTok(t->pDBAlias, t->pCreatorID, t->pTableName, tok);
        cb->ErrCode = APLERR_TBL_NOT_IN_PROC_ORDER;
        AplSetTok(cb->ErrTok1, tok);
        KqtTrc(f, Site("BuildSQL"), "EXCP", __LINE__, "Validation Error = APLERR_TBL_NOT_IN_PROC_ORDER, Tbl=%s", tok);
        return KqtReturnError(f, Site("BuildSQL"), APL_VALIDATION_ERROR, "APL_VALIDATION_ERROR", __LINE__);
    }
    if (pe->InACycle == 1 || pe->InACycle == 2)
        t->InRICycle = 1;
    if (pe->InACycle == 2)
        t->SelfRefTable = 1;
    s_RDBConnAttr attr{};
    if (int16_t rc = AplRdb()->RDBGetConnAttr(t->hConn, &attr))
        return KqtUnexpected(f, Site("BuildSQL"), rc, "RDBGetConnAttr", __LINE__);
    t->SearchedUpdDel = attr.PositionedUpd == 'N' || attr.PosUpdSimulation == 1 || !t->TblDef.PosUpdDelValid ||
                        (t->SelfRefTable && (attr.DBMSType == 'C' || attr.DBMSType == '2'));
    const bool positioned = !t->SearchedUpdDel;
    // Key columns of a user-defined type need a cast while the statements are made.
    for (int16_t i = 0; t->pColArray && i < t->pColArray->NumCols; ++i) {
        const s_APLColEntry& ce = t->pColArray->Col[i];
        if ((ce.Flags & APL_CE_NEEDSUDTCAST) && ce.pApplyXFCol->KeySeq > 0 &&
            ce.pApplyXFCol->KeySeq <= t->pPKColListwPKRecOffsets->NumCols)
            t->pPKColListwPKRecOffsets->Col[ce.pApplyXFCol->KeySeq - 1].Status = DML_STATUS_UDT_CAST;
    }
    DML_PubFunc* dml = AplDml();
    const uint8_t flags = t->pXFTable->DeltaFlags;
    const RDB_ColList* key = t->pPKColListwPKRecOffsets;
    const RDB_ColList* upd = t->pUpdColList && t->pUpdColList->NumCols > 0 ? t->pUpdColList : nullptr;
    // A table without a key gets no statement that finds a row by one: its
    // update and delete rows are refused row by row (APL_ST_NO_KEY).
    const bool keyed = key && key->NumCols > 0;
    int16_t rc = 0;
    if (keyed) {
        rc = dml->DMLSelectCreate(cb->hDML, &t->hDMLStmtSel, t->hConn, &t->TblDef, t->pAplXFColList, t->FetchRowLen,
                                  cb->pFetchArea, key, t->PKLen, t->pPKRecArea, nullptr, nullptr, 0,
                                  positioned ? 'U' : 'R', positioned ? upd : nullptr, nullptr);
        rc = Created(f, td, cb, t, Kind::Select, rc, t->hDMLStmtSel, false);
    }
    // An update sets columns: a table with none to set (every column in its
    // key) gets none, and its update rows change nothing.
    if (!rc && keyed && upd && (cb->OnRemote == 1 || t->AllowUpdates) &&
        (flags & (XF_DELTA_UPDATES | XF_DELTA_INSERTS))) {
        rc = dml->DMLUpdateCreate(cb->hDML, &t->hDMLStmtUpd, t->hConn, &t->TblDef, t->pUpdColList, &cb->DMLParms,
                                  t->FetchRowLen, cb->pFetchArea, positioned ? t->hDMLStmtSel : 0,
                                  positioned ? nullptr : key, positioned ? 0 : t->PKLen,
                                  positioned ? nullptr : t->pPKRecArea);
        rc = Created(f, td, cb, t, Kind::Update, rc, t->hDMLStmtUpd, positioned);
    }
    if (!rc && keyed && (cb->OnRemote == 1 || t->AllowDeletes) && (flags & XF_DELTA_DELETES)) {
        rc = dml->DMLDeleteCreate(cb->hDML, &t->hDMLStmtDel, t->hConn, &t->TblDef, positioned ? t->hDMLStmtSel : 0,
                                  positioned ? nullptr : key, positioned ? 0 : t->PKLen,
                                  positioned ? nullptr : t->pPKRecArea);
        rc = Created(f, td, cb, t, Kind::Delete, rc, t->hDMLStmtDel, positioned);
    }
    if (!rc && cb->PermitDeleteAll && (flags & XF_DELTA_DELETE_ALL)) {
        rc = dml->DMLDeleteCreate(cb->hDML, &t->hDMLStmtDelAll, t->hConn, &t->TblDef, 0, nullptr, 0, nullptr);
        rc = Created(f, td, cb, t, Kind::DeleteAll, rc, t->hDMLStmtDelAll, false);
    }
    if (!rc && (cb->OnRemote == 1 || t->AllowInserts) && (flags & XF_DELTA_INSERTS)) {
        rc = dml->DMLInsertCreate(cb->hDML, &t->hDMLStmtIns, t->hConn, &t->TblDef, t->pAplXFColList, &cb->DMLParms,
                                  t->FetchRowLen, cb->pFetchArea, key, t->PKLen, t->pPKRecArea);
        rc = Created(f, td, cb, t, Kind::Insert, rc, t->hDMLStmtIns, false);
    }
    for (int32_t i = 0; key && i < key->NumCols; ++i)
        t->pPKColListwPKRecOffsets->Col[i].Status = 0;
    return rc;
}

}  // namespace

int16_t BuildColLists(ENV_ThrdDesc* td, s_AplCB* cb, s_APLTable* t, int16_t numKeys)
{
    return AplInFrame(td, Site("BuildColLists"), [&](s_Env_Frame* f) { return BuildColListsBody(f, cb, t, numKeys); });
}

int16_t BuildSQL(ENV_ThrdDesc* td, s_AplCB* cb, s_APLTable* t)
{
    return AplInFrame(td, Site("BuildSQL"), [&](s_Env_Frame* f) { return BuildSQLBody(f, td, cb, t); });
}
