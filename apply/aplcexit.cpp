// aplcexit - the row exits: the parameter records of the conflict resolution
// exit and the apply exit, their row calls under an exception guard with the
// exit control block on the thread's apply slot, the end calls of the
// request and the column callbacks.
#include "aplint.h"
#include "aplexit.h"

#include <algorithm>
#include <cstring>

namespace {

const char* const kModule = "aplcexit";
KqtSite Site(const char* func) { return AplSite(kModule, func); }
constexpr char kExitId[8] = {'A', 'P', 'L', 'X', 'I', 'T', 'C', 'B'};

// Memory of the request (`heap`) or of the exit heap, zeroed.
int16_t Alloc(s_Env_Frame* f, KQT_HHEAP heap, size_t len, void** out)
{
    if (int16_t rc = memgfloc()->MemHeapAllocEntryLong(heap, static_cast<uint32_t>(len), out))
        return KqtUnexpected(f, Site("ExitParm"), rc, "Mem_HeapAllocEntry", __LINE__);
    std::memset(*out, 0, len);
    return 0;
}

int16_t CopyText(s_Env_Frame* f, KQT_HHEAP heap, const char* text, const char** out)
{
    const char* s = text ? text : "";
    void* m = nullptr;
    if (int16_t rc = Alloc(f, heap, std::strlen(s) + 1, &m))
        return rc;
    std::memcpy(m, s, std::strlen(s) + 1);
    *out = static_cast<const char*>(m);
    return 0;
}

// What both records' heads share: a table work area and copies of its names
// from the exit heap, the request's work area (made once).
struct HeadParts {
    void* pWorkAreaGbl;
    void* pWorkArea;
    const char* alias;
    const char* creator;
    const char* table;
};

int16_t MakeHeadParts(s_Env_Frame* f, s_AplCB* cb, const s_APLTable* t, void** global, HeadParts* h)
{
    KQT_HHEAP xh = cb->hHeapExitAreas;
    if (!*global)
        if (int16_t rc = Alloc(f, xh, KQT_EXIT_WORK_AREA, global))
            return rc;
    h->pWorkAreaGbl = *global;
    if (int16_t rc = Alloc(f, xh, KQT_EXIT_WORK_AREA, &h->pWorkArea))
        return rc;
    if (int16_t rc = CopyText(f, xh, t->pDBAlias, &h->alias))
        return rc;
    if (int16_t rc = CopyText(f, xh, t->pCreatorID, &h->creator))
        return rc;
    return CopyText(f, xh, t->pTableName, &h->table);
}

// The column's attributes as an exit sees them, into a column entry of
// either record.
template <class Col>
void FillCol(ENV_ThrdDesc* td, const RDB_ColList* l, int16_t i, Col* c)
{
    // The record is packed: the attributes come through aligned locals.
    int16_t type = 0, prec = 0, scale = 0, nullable = 0;
    int32_t len = 0;
    AplCol()->COLExitColAttr(td, &l->Col[i].ColDef, &type, &len, &prec, &scale, &nullable);
    c->pColName = l->Col[i].ColDef.pColName;
    c->hCol = static_cast<int16_t>(i + 1);
    c->DataType = type;
    c->Length = len;
    c->Precision = prec;
    c->Scale = scale;
    c->Nullable = nullable ? 1 : 0;
}

// A record's template (request heap) and working record (exit heap) of
// `cols` columns, its head filled but for the callbacks; 0 or -1.
template <class Parm, class Col>
int16_t MakeParm(s_Env_Frame* f, ENV_ThrdDesc* td, s_AplCB* cb, const s_APLTable* t, void** global, Parm** init,
                 void** work, int32_t* len)
{
    const RDB_ColList* l = t->pAplXFColList;
    const int16_t n = static_cast<int16_t>(l->NumCols);
    const size_t size = offsetof(Parm, Col) + static_cast<size_t>(n) * sizeof(Col);
    HeadParts h{};
    void* m = nullptr;
    if (int16_t rc = MakeHeadParts(f, cb, t, global, &h))
        return rc;
    if (int16_t rc = Alloc(f, cb->hHeap, size, &m))
        return rc;
    if (int16_t rc = Alloc(f, cb->hHeapExitAreas, size, work))
        return rc;
    Parm* p = static_cast<Parm*>(m);
    std::memcpy(p->UserName, cb->UserName, sizeof p->UserName);
    std::memcpy(p->SubscriptionName, cb->SubscriptionName, sizeof p->SubscriptionName);
    std::memcpy(p->SyncSetName, cb->SyncSetName, sizeof p->SyncSetName);
    p->pSPLog = cb->pSPLog;
    p->pWorkAreaGbl = h.pWorkAreaGbl;
    p->pWorkArea = h.pWorkArea;
    p->pDBAliasName = h.alias;
    p->pCreatorID = h.creator;
    p->pTableName = h.table;
    p->NumCols = n;
    for (int16_t i = 0; i < n; ++i)
        FillCol(td, l, i, &p->Col[i]);
    *init = p;
    *len = static_cast<int32_t>(size);
    return 0;
}

// The conflict resolution exit's template and working record, on first use.
int16_t MakeCRParm(s_Env_Frame* f, ENV_ThrdDesc* td, s_AplCB* cb, s_APLTable* t)
{
    if (t->pInitCRExitParm)
        return 0;
    s_KQT_CRExitParm* p = nullptr;
    if (int16_t rc = MakeParm<s_KQT_CRExitParm, s_KQTCRExitCol>(f, td, cb, t, &cb->pCRExitGlblWorkArea, &p,
                                                                &t->pCRExitParm, &t->CRExitParmLength))
        return rc;
    p->pKQTGetColValue = KQTGetColValue;
    p->pKQTPutColValue = KQTPutColValue;
    p->hDBMSRow = 1;
    p->hRemoteRow = 2;
    p->hPrevRow = 3;
    for (int16_t i = 0; i < p->NumCols; ++i) {
        const uint16_t fl = t->pColArray->Col[i].Flags;
        p->Col[i].Updatable = (fl & APL_CE_ALLOWUPDATE) ? 1 : 0;
        p->Col[i].Conflictable = (fl & APL_CE_CONFLICTABLE) ? 1 : 0;
    }
    t->pInitCRExitParm = p;
    return 0;
}

int16_t MakeAPParm(s_Env_Frame* f, ENV_ThrdDesc* td, s_AplCB* cb, s_APLTable* t)
{
    if (t->pInitAPExitParm)
        return 0;
    s_KQT_APExitParm* p = nullptr;
    if (int16_t rc = MakeParm<s_KQT_APExitParm, s_KQTAPExitCol>(f, td, cb, t, &cb->pAPExitGlblWorkArea, &p,
                                                                &t->pAPExitParm, &t->APExitParmLength))
        return rc;
    p->pKQTGetColValue = APExitGetColValue;
    p->hApplyRow = 1;
    for (int16_t i = 0; i < p->NumCols; ++i)
        p->Col[i].KeySeq = t->pColArray->Col[i].pApplyXFCol->KeySeq;
    t->pInitAPExitParm = p;
    return 0;
}

// The exit control block on the thread's apply slot while an exit runs;
// the slot is cleared when the call ends, by a return or an exception.
struct OnSlot {
    ENV_ThrdDesc* td;
    s_APLExitCB xcb{};
    OnSlot(ENV_ThrdDesc* t, char kind, s_AplCB* cb, s_APLTable* tbl, const void* row, const void* before) : td(t)
    {
        std::memcpy(xcb.ID, kExitId, sizeof xcb.ID);
        xcb.Kind = kind;
        xcb.pAplCB = cb;
        xcb.pAPLTable = tbl;
        xcb.pApplyRow = row;
        xcb.pCRXFRow = before;
        td->pAplTb = &xcb;
    }
    ~OnSlot() { td->pAplTb = nullptr; }
};

bool Carried(const sXFDELTA* d, int16_t i) { return !d || !d->bSparseRow || d->Col[i]; }

// The block of the exit call this thread is in, of kind `kind` (0 any).
s_APLExitCB* InExit(ENV_ThrdDesc** tdOut, char kind)
{
    ENV_ThrdDesc* td = envgfloc()->EnvGetTLS();
    *tdOut = td;
    auto* x = td ? static_cast<s_APLExitCB*>(td->pAplTb) : nullptr;
    if (!x || std::memcmp(x->ID, kExitId, sizeof kExitId) != 0 || (kind && x->Kind != kind))
        return nullptr;
    return x;
}

// Where column i of row `hRow` lies for a get; null with *rc set when it cannot be read.
const uint8_t* ValueOf(const s_APLExitCB* x, int16_t hRow, int16_t i, int16_t* rc)
{
    const s_APLTable* t = x->pAPLTable;
    const s_AplCB* cb = x->pAplCB;
    const s_APLColEntry& ce = t->pColArray->Col[i];
    const int32_t off = t->pAplXFColList->Col[i].Offset;
    auto beforeImage = [&]() -> const uint8_t* {
        if (!x->pCRXFRow || !ce.pCRXFCol) {
            *rc = KQT_CB_NOT_AVAILABLE;
            return nullptr;
        }
        return static_cast<const uint8_t*>(x->pCRXFRow) + ce.pCRXFCol->Offset;
    };
    if (x->Kind == 'A') {
        if (hRow != 1) {
            *rc = KQT_CB_BAD_ROW;
            return nullptr;
        }
        if (!Carried(cb->pDelta, i)) {
            *rc = KQT_CB_NOT_AVAILABLE;
            return nullptr;
        }
        return static_cast<const uint8_t*>(x->pApplyRow) + off;
    }
    switch (hRow) {
    case 1: return static_cast<const uint8_t*>(cb->pTempRow) + off;
    case 2: return Carried(cb->pDelta, i) ? static_cast<const uint8_t*>(x->pApplyRow) + off : beforeImage();
    case 3: return beforeImage();
    default: *rc = KQT_CB_BAD_ROW; return nullptr;
    }
}

int16_t GetCol(char kind, int16_t hRow, int16_t hCol, int16_t cType, int16_t prec, int16_t scale, void* buf,
               int32_t bufLen, int32_t* ind)
{
    try {
        ENV_ThrdDesc* td = nullptr;
        const s_APLExitCB* x = InExit(&td, kind);
        if (!x)
            return KQT_CB_NOT_IN_EXIT;
        const s_APLTable* t = x->pAPLTable;
        if (hCol < 1 || hCol > t->pAplXFColList->NumCols)
            return KQT_CB_BAD_COL;
        int16_t rc = 0;
        const uint8_t* at = ValueOf(x, hRow, static_cast<int16_t>(hCol - 1), &rc);
        if (!at)
            return rc;
        const RDB_ColDef& def = t->pAplXFColList->Col[hCol - 1].ColDef;
        if (def.DataType == RDB_DT_CLOB || def.DataType == RDB_DT_BLOB)
            return AplGetLobPiece(td, def, at, cType, buf, bufLen, ind);
        rc = AplCol()->COLExitGetCol(td, t->DecPoint, t->BinPadChar, &t->pAplXFColList->Col[hCol - 1].ColDef, at,
                                     cType, bufLen, prec, scale, ind, buf);
        return rc == KQT_FAILED ? KQT_CB_CONVERSION : rc;
    } catch (...) {
        return KQT_CB_CONVERSION;
    }
}

// An exit call under an exception guard: an exception is traced "EXCP"
// with the table's token (into `tok`) and answers `abend`; whether that fails
// the request is the caller's to say.
int16_t Guarded(s_Env_Frame* f, s_AplCB* cb, s_APLTable* t, int16_t abend, const char* what,
                int16_t (*call)(s_AplCB*, s_APLTable*), int16_t* answer, char* tok)
{
    try {
        *answer = call(cb, t);
        return 0;
    } catch (...) {
        BldTblTok(t->pDBAlias, t->pCreatorID, t->pTableName, tok);
        if (abend == APLERR_CREXIT_ABEND)
            KqtTrc(f, Site("CallExit"), "EXCP", __LINE__, "Abend Calling Conflict Resolution Exit %s for Table %s",
                   t->ConflictResExitDLLName, tok);
        else
            KqtTrc(f, Site("CallExit"), "EXCP", __LINE__, "Abend Calling %s for Table %s", what, tok);
        return abend;
    }
}

// A row call: an abend fails the request with the table and library named.
int16_t CallGuarded(s_Env_Frame* f, s_AplCB* cb, s_APLTable* t, int16_t abend, const char* what,
                    int16_t (*call)(s_AplCB*, s_APLTable*), int16_t* answer)
{
    char tok[APL_TOKEN_LEN];
    const int16_t rc = Guarded(f, cb, t, abend, what, call, answer, tok);
    if (rc) {
        cb->ErrCode = abend;
        AplSetTok(cb->ErrTok1, tok);
        if (abend == APLERR_CREXIT_ABEND)
            AplSetTok(cb->ErrTok2, t->ConflictResExitDLLName);
    }
    return rc;
}

int16_t CallCR(s_AplCB*, s_APLTable* t)
{
    return reinterpret_cast<KQT_CRExitFn>(t->pConflictResExit)(static_cast<s_KQT_CRExitParm*>(t->pCRExitParm));
}

int16_t CallAP(s_AplCB* cb, s_APLTable* t)
{
    return cb->pAPExit(cb->pAPExitProdAnchor, t->pAPExitParm);
}

// An end call (4 or 5) on the table's working record. The request's result
// is settled by now: the answer is not used, and an abend is traced only.
void EndCall(s_Env_Frame* f, s_AplCB* cb, s_APLTable* t, bool cr, int32_t code)
{
    void* rec = cr ? t->pCRExitParm : t->pAPExitParm;
    const void* init = cr ? t->pInitCRExitParm : t->pInitAPExitParm;
    const size_t head = cr ? KQT_CR_EXIT_HEAD : KQT_AP_EXIT_HEAD;
    if (!rec || !init)
        return;
    std::memcpy(rec, init, head);
    if (cr) {
        auto* p = static_cast<s_KQT_CRExitParm*>(rec);
        p->FuncCode = code;
        p->pKQTGetColValue = nullptr;
        p->pKQTPutColValue = nullptr;
        p->NumCols = 0;
        if (code == KQT_EXIT_REQUEST_DONE)
            p->pWorkArea = nullptr, p->pDBAliasName = p->pCreatorID = p->pTableName = nullptr;
    } else {
        auto* p = static_cast<s_KQT_APExitParm*>(rec);
        p->FuncCode = code;
        p->pKQTGetColValue = nullptr;
        p->NumCols = 0;
        if (code == KQT_EXIT_REQUEST_DONE)
            p->pWorkArea = nullptr, p->pDBAliasName = p->pCreatorID = p->pTableName = nullptr;
    }
    char tok[APL_TOKEN_LEN];
    int16_t answer = 0;
    if (cr)
        Guarded(f, cb, t, APLERR_CREXIT_ABEND, "Conflict Resolution Exit", CallCR, &answer, tok);
    else
        Guarded(f, cb, t, APLERR_APEXIT_ABEND, "AP Exit", CallAP, &answer, tok);
}

}  // namespace

int16_t AplCallCRExit(s_Env_Frame* f, ENV_ThrdDesc* td, s_AplCB* cb, s_APLTable* t, int32_t funcCode,
                      const void* row, const void* before, int16_t* answer)
{
    if (int16_t rc = MakeCRParm(f, td, cb, t))
        return rc;
    std::memcpy(t->pCRExitParm, t->pInitCRExitParm, static_cast<size_t>(t->CRExitParmLength));
    auto* p = static_cast<s_KQT_CRExitParm*>(t->pCRExitParm);
    p->FuncCode = funcCode;
    for (int16_t i = 0; i < p->NumCols; ++i) {
        const uint16_t fl = t->pColArray->Col[i].Flags;
        p->Col[i].UpdatedOnCentral = (fl & APL_CE_UPDONCENTRAL) ? 1 : 0;
        p->Col[i].UpdatedOnRemote = (fl & APL_CE_UPDONREMOTE) ? 1 : 0;
        p->Col[i].InConflict = (fl & APL_CE_INCONFLICT) ? 1 : 0;
    }
    int16_t rc = 0;
    {
        OnSlot slot(td, 'C', cb, t, row, before);
        t->CRExitCalledFlag = 1;
        rc = CallGuarded(f, cb, t, APLERR_CREXIT_ABEND, "Conflict Resolution Exit", CallCR, answer);
    }
    // What the exit read of the large objects is read again from the start.
    AplRewindLobs(t, cb->pTempRow);
    AplRewindLobs(t, row);
    AplRewindLobs(t, before, true);
    return rc;
}

int16_t AplCallAPExit(s_Env_Frame* f, ENV_ThrdDesc* td, s_AplCB* cb, s_APLTable* t, const void* row,
                      int16_t* answer)
{
    if (int16_t rc = MakeAPParm(f, td, cb, t))
        return rc;
    std::memcpy(t->pAPExitParm, t->pInitAPExitParm, static_cast<size_t>(t->APExitParmLength));
    auto* p = static_cast<s_KQT_APExitParm*>(t->pAPExitParm);
    const uint8_t action = cb->pDelta->Action;
    p->FuncCode = action == XF_ACTION_INSERT ? 1 : action == XF_ACTION_DELETE ? 3 : 2;
    for (int16_t i = 0; i < p->NumCols; ++i)
        p->Col[i].Available = Carried(cb->pDelta, i) ? 1 : 0;
    int16_t rc = 0;
    {
        OnSlot slot(td, 'A', cb, t, row, nullptr);
        t->APExitCalledFlag = 1;
        rc = CallGuarded(f, cb, t, APLERR_APEXIT_ABEND, "AP Exit", CallAP, answer);
    }
    AplRewindLobs(t, row);
    if (rc == 0 && (*answer == KQT_FAILED || *answer == RDB_DBMS_ERROR || KqtTrcLevelOn(f, 16)))
        KqtTrc(f, Site("CallAPExit"), "EXCP", __LINE__, "Bubble RC from %s at Line=%ld", "Apply User Exit",
               static_cast<long>(__LINE__));
    return rc;
}

void AplEndExitCalls(s_Env_Frame* f, s_AplCB* cb)
{
    s_APLTable* apFirst = nullptr;
    for (s_APLTable* t = cb->pTableList; t; t = t->pNext) {
        if (t->CRExitCalledFlag && t->pConflictResExit)
            EndCall(f, cb, t, true, KQT_EXIT_TABLE_DONE);
        if (t->APExitCalledFlag && cb->pAPExit) {
            EndCall(f, cb, t, false, KQT_EXIT_TABLE_DONE);
            if (!apFirst)
                apFirst = t;
        }
    }
    // FuncCode 5 once per library, through the first table that called it.
    for (s_APLTable* t = cb->pTableList; t; t = t->pNext) {
        if (!t->CRExitCalledFlag || !t->pConflictResExit)
            continue;
        bool seen = false;
        for (s_APLTable* o = cb->pTableList; o != t && !seen; o = o->pNext)
            seen = o->CRExitCalledFlag && o->pConflictResExit == t->pConflictResExit;
        if (!seen)
            EndCall(f, cb, t, true, KQT_EXIT_REQUEST_DONE);
    }
    if (apFirst)
        EndCall(f, cb, apFirst, false, KQT_EXIT_REQUEST_DONE);
    for (s_APLTable* t = cb->pTableList; t; t = t->pNext)
        t->CRExitCalledFlag = t->APExitCalledFlag = 0;
}

extern "C" {

int16_t KQTGetColValue(int16_t hRow, int16_t hCol, int16_t cDataType, int16_t prec, int16_t scale, void* pBuffer,
                       int32_t bufferLen, int32_t* pIndVar)
{
    return GetCol('C', hRow, hCol, cDataType, prec, scale, pBuffer, bufferLen, pIndVar);
}

int16_t APExitGetColValue(int16_t hRow, int16_t hCol, int16_t cDataType, int16_t prec, int16_t scale,
                          void* pBuffer, int32_t bufferLen, int32_t* pIndVar)
{
    return GetCol('A', hRow, hCol, cDataType, prec, scale, pBuffer, bufferLen, pIndVar);
}

int16_t KQTPutColValue(int16_t hCol, int16_t cDataType, int16_t prec, int16_t scale, const void* pBuffer,
                       int32_t length, int32_t indVar)
{
    try {
        ENV_ThrdDesc* td = nullptr;
        const s_APLExitCB* x = InExit(&td, 'C');
        if (!x)
            return KQT_CB_NOT_IN_EXIT;
        const s_APLTable* t = x->pAPLTable;
        if (hCol < 1 || hCol > t->pAplXFColList->NumCols)
            return KQT_CB_BAD_COL;
        if (!(t->pColArray->Col[hCol - 1].Flags & APL_CE_ALLOWUPDATE))
            return KQT_CB_NOT_UPDATABLE;
        const s_RDBColListEntry& e = t->pAplXFColList->Col[hCol - 1];
        void* at = static_cast<uint8_t*>(x->pAplCB->pFetchArea) + e.Offset;
        int16_t rc = AplCol()->COLExitPutCol(td, t->DecPoint, t->BinPadChar, &e.ColDef, at, cDataType, length, prec,
                                             scale, indVar, pBuffer);
        return rc == KQT_FAILED ? KQT_CB_CONVERSION : rc;
    } catch (...) {
        return KQT_CB_CONVERSION;
    }
}

}  // extern "C"
