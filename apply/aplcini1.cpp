// aplcini1 - initialisation phase 1: the caller's tables turned into the
// control block and its table entries (connection, catalog handle, columns,
// primary key), then the referential process order.
#include "aplint.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

const char* const kModule = "aplcini1";
KqtSite Site() { return AplSite(kModule, "InitPhase1"); }

const char kEmpty[] = "";

// An apply error found while preparing: 17005 as a returned error.
int16_t ValidationError(s_Env_Frame* f, int32_t line)
{
    return KqtReturnError(f, Site(), APL_VALIDATION_ERROR, "APL_VALIDATION_ERROR", line);
}

// The caller asked the request to stop.
bool Aborted(s_Env_Frame* f, s_AplCB* cb, const APLParms* p, int16_t* rc, int32_t line)
{
    if (!AplAbortAsked(p->pAbortSemaphore))
        return false;
    cb->ErrCode = APL_CANCEL;
    *rc = ValidationError(f, line);
    return true;
}

void TableToken(const s_APLTable* t, char* out)
{
    BldTblTok(t->pDBAlias, t->pCreatorID, t->pTableName, out);
}

// A failure of RDBGethConn or of a catalog call `name` for table `t`.
int16_t CatalogFailure(s_Env_Frame* f, s_AplCB* cb, const s_APLTable* t, int16_t rc, const char* name, int32_t line)
{
    char tok[APL_TOKEN_LEN];
    TableToken(t, tok);
    switch (rc) {
    case KQT_DBMS_ERROR:
        cb->ErrCode = APLERR_DBERR;
        AplSetTok(cb->ErrTok1, tok);
        KqtTrc(f, Site(), "EXCP", line, "RDBERR_DBERR for Func %s, Tbl=%s", name, tok);
        break;
    case CSSERR_INVALID_VIEW:
        cb->ErrCode = APLERR_INVALID_VIEW;
        AplSetTok(cb->ErrTok1, tok);
        KqtTrc(f, Site(), "EXCP", line, "Validation Error = INVALID_VIEW, Tbl=%s", tok);
        break;
    case CSSERR_TBL_NOT_FOUND:
        cb->ErrCode = APLERR_TBL_NOT_FOUND;
        AplSetTok(cb->ErrTok1, tok);
        KqtTrc(f, Site(), "EXCP", line, "Validation Error = TBL_NOT_FOUND, Tbl=%s", tok);
        break;
    case CSSERR_DBALIAS_UNKNOWN:
    case RDB_UNKNOWN_ALIAS:
        cb->ErrCode = APLERR_DBALIAS_UNKNOWN;
        AplSetTok(cb->ErrTok1, t->pDBAlias);
        KqtTrc(f, Site(), "EXCP", line, "Validation Error = DBALIAS_UNKNOWN, DBAlias=%s", t->pDBAlias);
        break;
    default:
        return KqtUnexpected(f, Site(), rc, name, line);
    }
    return ValidationError(f, line);
}

// Catalog services must be bound before a table can be looked up.
int16_t CheckCatalogBound(s_Env_Frame* f, ENV_ThrdDesc* td)
{
    CSS_PubFunc* css = AplCss();
    if (css && css->pCSSGetTblHandle && css->pCSSTblCols && css->pCSSTblPK)
        return 0;
    KqtErrPush(&td->Edata, 1, KQT_FAILED, "Catalog services not bound");
    return KqtUnexpected(f, Site(), KQT_FAILED, "GetTblHandle", __LINE__);
}

s_RDBColListEntry* FindCol(RDB_ColList* list, const char* name, bool anyCase)
{
    for (int32_t i = 0; list && i < list->NumCols; ++i) {
        const char* n = list->Col[i].ColDef.pColName;
        if (n && (anyCase ? strcasecmp(n, name) : std::strcmp(n, name)) == 0)
            return &list->Col[i];
    }
    return nullptr;
}

// Step 3.9: the columns that the request names get apply's flags.
int16_t MatchColumns(s_Env_Frame* f, s_AplCB* cb, const APLParms* p, const APLInputTbl* in, s_APLTable* t)
{
    for (const APLInputCol* c = in->pInputCols; c; c = c->pNext) {
        const char* name = c->pColName ? c->pColName : kEmpty;
        s_RDBColListEntry* e = FindCol(t->pDBMSColList, name, false);
        if (!e)
            e = FindCol(t->pDBMSColList, name, true);
        if (!e) {
            char tok[APL_TOKEN_LEN];
            TableToken(t, tok);
            cb->ErrCode = APLERR_COL_NOT_FOUND;
            AplSetTok(cb->ErrTok1, tok);
            AplSetTok(cb->ErrTok2, name);
            KqtTrc(f, Site(), "EXCP", __LINE__, "Validation Error = COL_NOT_FOUND, Col=%s.%s", tok, name);
            return ValidationError(f, __LINE__);
        }
        ++t->NumInputCols;
        int16_t st = APL_COL_INZELVODEF;
        if (t->AllowUpdates && c->AllowUpdate)
            st |= APL_COL_ALLOWUPDATE;
        if (p->CheckForConflicts && (t->AllColsConflictable || c->ColConflictable)) {
            st |= APL_COL_CONFLICTABLE;
            t->CheckForConflicts = 1;
        }
        e->Status = st;
    }
    return 0;
}

// Steps 3.11 to 3.13: the primary key as a column list in key order.
int16_t PrimaryKey(s_Env_Frame* f, s_AplCB* cb, s_APLTable* t, const APLParms* p)
{
    s_CSSPK pk{};
    int16_t rc = AplCss()->pCSSTblPK(&t->TblDef, &pk, 0);
    if (rc && rc != CSSERR_INFO_UNAVAIL && rc != CSSERR_PK_NOT_FOUND && rc != CSSERR_INVALID_PK)
        return CatalogFailure(f, cb, t, rc, "TblPK", __LINE__);
    if (Aborted(f, cb, p, &rc, __LINE__))
        return rc;
    if (rc) {
        t->PKType = 'P';
        t->pDBMSPKColList = nullptr;
        return 0;
    }
    if (pk.NumCols < 0 || pk.NumCols > CSS_MAX_KEY_COLS)
        return AplSysFail(f, Site(), "PK Col not found in Table", __LINE__);
    t->PKType = static_cast<char>(pk.Type);
    void* mem = nullptr;
    if (int16_t arc = memgfloc()->MemHeapAllocEntry(cb->hHeap, static_cast<int32_t>(RdbColListSize(pk.NumCols)), &mem))
        return KqtUnexpected(f, Site(), arc, "Mem_HeapAllocEntry", __LINE__);
    auto* list = static_cast<RDB_ColList*>(mem);
    list->NumCols = pk.NumCols;
    for (int16_t k = 0; k < pk.NumCols; ++k) {
        const s_RDBColListEntry* e = pk.Col[k].pColName ? FindCol(t->pDBMSColList, pk.Col[k].pColName, false) : nullptr;
        if (!e)
            return AplSysFail(f, Site(), "PK Col not found in Table", __LINE__);
        list->Col[k] = *e;
        list->Col[k].Status = 0;
    }
    t->pDBMSPKColList = list;
    return 0;
}

// Step 3.14: DB2 UDB columns of a user-defined type need a cast.
void UserTypes(s_APLTable* t)
{
    CSS_PubFunc* css = AplCss();
    if (t->TblDef.DBMSType != DBMS_DB2UDB || !css->pCSSColAttr)
        return;
    s_CSSColAttrReq req{};
    CssSetColReqWord(&req, 1u << 9);
    s_CSSColAttr* attr = nullptr;
    KQT_HRTN mem = 0;
    if (css->pCSSColAttr(&t->TblDef, &req, &attr, &mem) != 0)
        return;
    for (int16_t i = 0; attr && i < attr->NumCols && i < t->pDBMSColList->NumCols; ++i)
        if (attr->Col[i].pUserType && attr->Col[i].pUserType[0])
            t->pDBMSColList->Col[i].Status = static_cast<int16_t>(t->pDBMSColList->Col[i].Status | APL_COL_NEEDSUDTCAST);
    AplRdb()->RDBFreeMem(mem);
}

// Step 3 for one table.
int16_t PrepareTable(s_Env_Frame* f, s_AplCB* cb, const APLParms* p, const APLInputTbl* in, s_APLTable* t)
{
    t->pDBAlias = in->pDBAliasName ? in->pDBAliasName : kEmpty;
    t->pTableName = in->pTableName ? in->pTableName : kEmpty;
    t->pCreatorID = in->pCreatorID ? in->pCreatorID : kEmpty;
    uint8_t all = p->OnRemote ? 1 : 0;
    t->AllowUpdates = all ? 1 : in->AllowUpdates;
    t->AllowInserts = all ? 1 : in->AllowInserts;
    t->AllowDeletes = all ? 1 : in->AllowDeletes;
    if (p->CheckForConflicts) {
        t->AllColsConflictable = in->AllColsConflictable;
        t->ConflictsRule = in->ConflictsRule;
        t->ChkAllConflictableCols = in->ChkAllConflictableCols;
        if (t->AllColsConflictable)
            t->CheckForConflicts = 1;
        if (t->ConflictsRule == 'X') {
            if (!in->ConflictResExitDLLName[0]) {
                char tok[APL_TOKEN_LEN];
                TableToken(t, tok);
                cb->ErrCode = APLERR_CREXIT_MISSING;
                AplSetTok(cb->ErrTok1, tok);
                KqtTrc(f, Site(), "EXCP", __LINE__, "Validation Error = CREXIT_MISSING, Tbl=%s", tok);
                return ValidationError(f, __LINE__);
            }
            std::snprintf(t->ConflictResExitDLLName, sizeof t->ConflictResExitDLLName, "%.*s",
                          static_cast<int>(strnlen(in->ConflictResExitDLLName, 12)), in->ConflictResExitDLLName);
        }
    }
    RDB_PubFunc* rdb = AplRdb();
    if (int16_t rc = rdb->RDBGethConn(t->pDBAlias, &t->hConn))
        return CatalogFailure(f, cb, t, rc, "GethConn", __LINE__);
    s_RDBConnAttr attr{};
    if (int16_t rc = rdb->RDBGetConnAttr(t->hConn, &attr))
        return KqtUnexpected(f, Site(), rc, "RDBGetConnAttr", __LINE__);
    if (!attr.OwnerAllowed)
        t->pCreatorID = kEmpty;
    t->DecPoint = attr.DBMSDecPoint;
    t->BinPadChar = attr.BinPadChar;
    if (attr.LogNotActive)
        cb->CommitEveryN = 1;
    int16_t rc = 0;
    if (Aborted(f, cb, p, &rc, __LINE__))
        return rc;
    CSS_PubFunc* css = AplCss();
    if ((rc = css->pCSSGetTblHandle(t->pDBAlias, t->pCreatorID, t->pTableName, &t->TblDef)))
        return CatalogFailure(f, cb, t, rc, "GetTblHandle", __LINE__);
    if (Aborted(f, cb, p, &rc, __LINE__))
        return rc;
    if ((rc = css->pCSSTblCols(&t->TblDef, &t->pDBMSColList, &t->hMemColList)))
        return CatalogFailure(f, cb, t, rc, "TblCols", __LINE__);
    if (!t->pDBMSColList || t->pDBMSColList->NumCols < 0)
        return KqtUnexpected(f, Site(), KQT_FAILED, "TblCols", __LINE__);
    if ((rc = MatchColumns(f, cb, p, in, t)))
        return rc;
    if (Aborted(f, cb, p, &rc, __LINE__))
        return rc;
    if ((rc = PrimaryKey(f, cb, t, p)))
        return rc;
    UserTypes(t);
    return 0;
}

// Step 5: the caller's order, or one determined by the DML services.
int16_t ProcessOrder(s_Env_Frame* f, ENV_ThrdDesc* td, s_AplCB* cb, APLParms* p)
{
    if (p->pInputProcessOrder) {
        cb->pProcessOrder = p->pInputProcessOrder;
        return 0;
    }
    size_t n = static_cast<size_t>(cb->NumAPLTables);
    auto* list = static_cast<s_DMLTableList*>(std::calloc(1, offsetof(s_DMLTableList, Tbl) + n * sizeof(s_DMLTable)));
    if (!list) {
        td->Edata.ExtCode = KQT_FAILED;
        KqtSetToken(td->Edata.Token1, "DML_TBL_LIST");
        td->Edata.ErrCompId = KQT_COMP_APL;
        td->Edata.RetCode = KQT_FAILED;
        char title[64];
        std::snprintf(title, sizeof title, "Memory Alloc Error, at Line=%ld", static_cast<long>(__LINE__));
        errgfloc()->ErrSysErr(title, "DML_TBL_LIST");
        return KQT_FAILED;
    }
    list->NumTbls = cb->NumAPLTables;
    int16_t i = 0;
    for (s_APLTable* t = cb->pTableList; t && i < cb->NumAPLTables; t = t->pNext, ++i)
        list->Tbl[i] = {t->pDBAlias, t->pCreatorID, t->pTableName, nullptr};
    DML_PubFunc* dml = AplDml();
    if (!dml || !dml->DMLDetProcessOrder) {
        std::free(list);
        KqtErrPush(&td->Edata, 1, KQT_FAILED, "DML services not bound");
        return KqtUnexpected(f, Site(), KQT_FAILED, "DMLDetProcessOrder", __LINE__);
    }
    s_RDBProcOrder* order = nullptr;
    KQT_HRTN mem = 0;
    int16_t idx = 0;
    int16_t rc = dml->DMLDetProcessOrder(list, 1, &order, &mem, &idx, 0, p->InclKQTRelsInProcOrder);
    char tok[APL_TOKEN_LEN];
    BldTblTokFromDMLTbl(list, idx, tok);
    std::free(list);
    const char* what = nullptr;
    switch (rc) {
    case 0:
        if (!order) {
            AplRdb()->RDBFreeMem(mem);
            return KqtUnexpected(f, Site(), KQT_FAILED, "DMLDetProcessOrder", __LINE__);
        }
        cb->pProcessOrder = order;
        if (p->BuildProcessOrder) {
            p->pProcessOrder = order;
            p->hRDBMemProcOrder = mem;
        } else {
            cb->hRDBMemProcOrder = mem;
        }
        return 0;
    case DML_TBL_NOT_FOUND:
        cb->ErrCode = APLERR_TBL_NOT_FOUND;
        what = "TBL_NOT_FOUND";
        break;
    case DML_INVALID_VIEW:
        cb->ErrCode = APLERR_INVALID_VIEW;
        what = "INVALID_VIEW";
        break;
    case DML_JOINED_VIEW:
        cb->ErrCode = APLERR_JOINED_VIEW;
        what = "JOINED_VIEW";
        break;
    case DML_DUP_TABLE:
        cb->ErrCode = APLERR_DUP_TABLES;
        what = "DUP_TABLE";
        break;
    case KQT_DBMS_ERROR:
        cb->ErrCode = APLERR_DBERR;
        KqtTrc(f, Site(), "EXCP", __LINE__, "RDBERR_DBERR for DMLDetProcOrder");
        return ValidationError(f, __LINE__);
    default:
        return KqtUnexpected(f, Site(), rc, "DMLDetProcessOrder", __LINE__);
    }
    AplSetTok(cb->ErrTok1, tok);
    KqtTrc(f, Site(), "EXCP", __LINE__, "Validation Error = %s, Tbl=%s", what, tok);
    return ValidationError(f, __LINE__);
}

int16_t CountTables(const APLInputTbl* t)
{
    int32_t n = 0;
    for (; t && n <= INT16_MAX; t = t->pNext)
        ++n;
    return static_cast<int16_t>(n > INT16_MAX ? -1 : n);
}

}  // namespace

void AplSetTok(char* tok, const char* text)
{
    std::snprintf(tok, APL_TOKEN_LEN, "%.160s", text ? text : "");
}

void BldTblTok(const char* alias, const char* creator, const char* table, char* out)
{
    std::snprintf(out, APL_TOKEN_LEN, "%s.%s.%s", alias ? alias : "", creator ? creator : "", table ? table : "");
}

void BldTblTokFromDMLTbl(const s_DMLTableList* list, int16_t i, char* out)
{
    if (!list || i < 0 || i >= list->NumTbls) {
        out[0] = 0;
        return;
    }
    const s_DMLTable& t = list->Tbl[i];
    BldTblTok(t.pDBAlias, t.pCreatorID, t.pTableName, out);
}

int16_t AplSysFail(s_Env_Frame* f, const KqtSite& s, const char* title, int32_t line)
{
    errgfloc()->ErrSysErr(title, "");
    return KqtReturnError(f, s, KQT_FAILED, "KQT_FAILED", line);
}

int16_t InitPhase1(ENV_ThrdDesc* td, APLParms* p, s_AplCB** out, KQT_HHEAP heap)
{
    s_Env_Frame frame;
    envgfloc()->EnvKnlFrmPro(&frame, KQT_COMP_APL);
    s_Env_Frame* f = &frame;
    f->FcA_ThrdBlk = td;
    int16_t rc = 0;
    if (KqtTrcEntryOn(f))
        KqtTrc(f, Site(), "STDE", __LINE__, "%s", "");
    *out = nullptr;
    void* mem = nullptr;
    s_AplCB* cb = nullptr;
    int16_t n = CountTables(p->pTables);
    if ((rc = memgfloc()->MemHeapAllocEntry(heap, sizeof(s_AplCB), &mem))) {
        rc = KqtUnexpected(f, Site(), rc, "Mem_HeapAllocEntry", __LINE__);
        goto done;
    }
    cb = static_cast<s_AplCB*>(mem);
    *out = cb;
    cb->hHeap = heap;
    if (n == 0) {
        cb->ErrCode = APLERR_NO_TABLES;
        KqtTrc(f, Site(), "EXCP", __LINE__, "Validation Error = NO_TABLES");
        rc = ValidationError(f, __LINE__);
        goto done;
    }
    if (n < 0) {
        rc = AplSysFail(f, Site(), "Too many tables in Input List", __LINE__);
        goto done;
    }
    if ((rc = CheckCatalogBound(f, td)))
        goto done;
    cb->NumAPLTables = n;
    if ((rc = memgfloc()->MemHeapAllocMultEntries(heap, sizeof(s_APLTable), static_cast<uint32_t>(n), 0, &mem))) {
        rc = KqtUnexpected(f, Site(), rc, "HeapAllocEntry", __LINE__);
        goto done;
    }
    {
        // The entries come chained through their first field, pNext.
        cb->pTableList = static_cast<s_APLTable*>(mem);
        s_APLTable* t = cb->pTableList;
        for (const APLInputTbl* in = p->pTables; in && t; in = in->pNext, t = t->pNext)
            if ((rc = PrepareTable(f, cb, p, in, t)))
                goto done;
    }
    if (Aborted(f, cb, p, &rc, __LINE__))
        goto done;
    if ((rc = ProcessOrder(f, td, cb, p)))
        goto done;
    if (Aborted(f, cb, p, &rc, __LINE__))
        goto done;
    rc = KqtSuccess(f, Site(), __LINE__);
done:
    envgfloc()->EnvKnlFrmEpi(&frame, KQT_COMP_APL);
    return rc;
}
