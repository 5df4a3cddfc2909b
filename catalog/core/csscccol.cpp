// csscccol - the column cache: the column array of a cached table or view,
// loaded once from the catalog through the driver, completed attribute by
// attribute when a caller asks for extended attributes, and dropped with
// its table record.
//
// A load runs under the table's chain held only for read, so it takes the
// creator's load mutex and looks again before it reads the catalog: two
// threads that find the same table without columns build one array.
#include "cssdmgcol.h"
#include "cssint.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

const KqtSite kGetSite{KQT_COMP_CSS, "csscccol", "CSSGetTblCols"};
const KqtSite kAddSite{KQT_COMP_CSS, "csscccol", "CSSCacheAddCol"};
const KqtSite kAttrSite{KQT_COMP_CSS, "csscccol", "CSSGetColAttr"};
const KqtSite kDelSite{KQT_COMP_CSS, "csscccol", "CSSCacheDelCol"};

constexpr uint8_t kLobClass = 9;
constexpr int kLoadStripes = 64;

std::recursive_mutex g_loadMu[kLoadStripes];

void Terminate(char* field, size_t size) { field[size - 1] = '\0'; }

void TerminateElement(CSS_ColEle* e)
{
    Terminate(e->ColName, sizeof e->ColName);
    Terminate(e->SysType, sizeof e->SysType);
    Terminate(e->UserType, sizeof e->UserType);
    Terminate(e->Label, sizeof e->Label);
}

int16_t Push(ENV_ThrdDesc* td, int16_t code, const char* tag)
{
    KqtErrPush(&td->Edata, 1, code, tag);
    return code;
}

// A code that overwrites the error area's first level without moving it down.
int16_t Put(ENV_ThrdDesc* td, int16_t code, const char* tag)
{
    td->Edata.ExtCode = code;
    KqtSetToken(td->Edata.Token1, tag);
    return code;
}

void TraceNames(CssFrame& fr, const KqtSite& s, const s_CSS_IntTbl* t, int32_t line)
{
    if (KqtTrcEntryOn(&fr.f))
        KqtTrc(&fr.f, s, "STDE", line, "%s.%s.%s", t->pDBAlias->pName, t->pCID->pCIDName, t->pTblName);
}

int16_t Failed(CssFrame& fr, const KqtSite& s, CSS_ThrdBlk* tb, int16_t rc, const char* title, int32_t line)
{
    if (KqtTrcExitOn(&fr.f))
        KqtTrc(&fr.f, s, "STDX", line, "MyRet=%hd", rc);
    if (tb)
        CssReadAbandon(tb);
    if (rc == CSSERR_INFO_UNAVAIL && fr.Td()) {
        // The DBMS cannot say: an answer, not an error.
        fr.Td()->Edata.ErrCompId = KQT_COMP_CSS;
        fr.Td()->Edata.RetCode = rc;
        return fr.Result(rc);
    }
    return fr.Result(CssFuncFail(&fr.f, s, rc, title, line));
}

int16_t Succeeded(CssFrame& fr, const KqtSite& s, int32_t line)
{
    if (KqtTrcExitOn(&fr.f))
        KqtTrc(&fr.f, s, "STDX", line, "Success");
    return fr.Result(0);
}

// A work heap that is closed however the call ends.
struct WorkHeap {
    KQT_HHEAP H = 0;
    bool Open = false;
    int16_t OpenHeap(uint32_t parm)
    {
        Open = memgfloc()->MemHeapOpen(&H, parm, 0) == 0;
        return Open ? 0 : CSSERR_CTLBLKFAIL;
    }
    ~WorkHeap()
    {
        if (Open)
            memgfloc()->MemHeapClose(H);
    }
};

// The driver's internalise member for the columns, through the vector of
// the release the table belongs to (a release without one has nothing to do).
int16_t IntCols(s_CSS_IntColArray* a, s_CSS_IntTbl* t, CSS_ColRec* rec, int16_t phase)
{
    CSS_DBMSFvec* v = CssMappedVector(CssAnchor(), t->DBMSAuxData.DBMSRel);
    return v && v->pCssIntCOLProc ? v->pCssIntCOLProc(a, t, rec, phase) : 0;
}

// The elements the driver returned: exactly NumCols of them.
int16_t CollectElements(ENV_ThrdDesc* td, CSS_ColRec& rec, CSS_ColEle** out, int n)
{
    CSS_ColEle* e = rec.pCols;
    for (int i = 0; i < n; ++i, e = e->pNext) {
        if (!e)
            return Put(td, CSSERR_INVALID_HANDLE, "ColCountMisMatch");
        TerminateElement(e);
        out[i] = e;
    }
    return 0;
}

// Collects the primary key marks of the columns into the key description;
// positions must run from 1 without a gap or a repeat.
int16_t MarkKey(ENV_ThrdDesc* td, const CSS_ColEle* e, const char* name, CSS_SetPKRec* pk)
{
    if (e->KeySeq == 0)
        return 0;
    char why[KQT_TOKEN_LEN];
    if (e->KeySeq < 0 || e->KeySeq > CSS_MAX_KEY_COLS || pk->pColKey[e->KeySeq - 1]) {
        std::snprintf(why, sizeof why, "KeySeq=%hd Col=%s", e->KeySeq, name);
        return Push(td, CSSERR_INVALID_PK, why);
    }
    pk->pColKey[e->KeySeq - 1] = name;
    ++pk->NumCols;
    return 0;
}

int16_t CheckKeyComplete(ENV_ThrdDesc* td, const CSS_SetPKRec* pk)
{
    for (int i = 0; i < pk->NumCols; ++i)
        if (!pk->pColKey[i]) {
            char why[KQT_TOKEN_LEN];
            std::snprintf(why, sizeof why, "KeySeq=%d missing", i + 1);
            return Push(td, CSSERR_INVALID_PK, why);
        }
    return 0;
}

// Builds one cached column from its element.
int16_t FillColumn(ENV_ThrdDesc* td, s_RDBConnCB* conn, const CSS_ColEle* e, s_CSSIntCol* c)
{
    MEM_PubFunc* mem = memgfloc();
    if (mem->MemSinkString(e->ColName, &c->pColName) != 0)
        return Push(td, CSSERR_STRSINKFAIL, "ColName");
    c->DataType = e->DataType;
    c->Class = e->Class;
    c->DBMSIntType = e->DBMSIntType;
    c->Len = e->Len;
    c->DBMSLen = e->DBMSLen;
    c->Scale = static_cast<int8_t>(e->Scale & 0xff);
    c->Precision = static_cast<int8_t>(e->Precision & 0xff);
    c->DefaultType = e->DefaultType;
    c->Nullable = e->Nullable;
    c->DefaultData = e->DefaultData;
    c->Signed = e->Signed;
    c->Searchable = e->Searchable;
    c->Orderable = e->Orderable;
    c->Updatable = e->Updatable;
    c->Insertable = e->Insertable;
    c->MustInsert = e->MustInsert;
    c->AutoUpdate = e->AutoUpdate;
    c->Identity = e->Identity;
    c->UdtRule = e->UdtRule;
    c->UdtDflt = e->UdtDflt;
    c->GuidCol = e->GuidCol;
    c->IdentNoRepl = e->NoRepl;
    c->Computed = e->Computed;
    c->ColNo = e->ColNo;
    c->DelimNeeded = rdbgfloc()->RDBDelimNeeded(e->ColName, conn) == 1;
    void* aux = nullptr;
    if (mem->MemEHeapAllocEntry(CssAnchor()->hRECCache, sizeof(s_CSS_IntAuxCol), &aux) != 0)
        return Push(td, CSSERR_CRECOLERR, "HeapAllocFail");
    c->pAuxData = static_cast<s_CSS_IntAuxCol*>(aux);
    if (e->UtypeText) {
        if (mem->MemSinkString(e->UserType, &c->pAuxData->pUserType) != 0)
            return Push(td, CSSERR_STRSINKFAIL, "UserType");
        c->pAuxData->pUdt = e->pUdt;
        c->Udt = e->pUdt != nullptr;
    }
    return 0;
}

// Returns what a column block holds to the records heap: the own default
// texts, the auxiliary records and the block itself.
int16_t FreeColumns(s_CSS_IntColArray* a, int built)
{
    MEM_PubFunc* mem = memgfloc();
    KQT_HHEAP heap = CssAnchor()->hRECCache;
    const char* failed = nullptr;
    for (int i = 0; i < built; ++i) {
        s_CSSIntCol& c = a->Col[i];
        s_CSS_IntAuxCol* x = c.pAuxData;
        if (!x)
            continue;
        if (x->pDefaultValue && !c.SysDflt && !c.UdtDflt &&
            mem->MemEHeapFreeEntry(heap, static_cast<uint32_t>(x->DefaultSize) + 1,
                                   const_cast<char*>(x->pDefaultValue)) != 0)
            failed = "AuxCol Free";
        if (mem->MemEHeapFreeEntry(heap, sizeof *x, x) != 0)
            failed = "AuxCol Free";
    }
    void* block = a->LobColSeq ? static_cast<void*>(a->pLobColSeq) : static_cast<void*>(a);
    if (mem->MemEHeapFreeEntry(heap, static_cast<uint32_t>(CssColBlockBytes(a->NumCols, a->LobColSeq)), block) != 0)
        failed = "ColRec Free";
    if (failed)
        KqtErrPush(&envgfloc()->EnvGetTLS()->Edata, 1, CSSERR_RECHEAPFAIL, failed);
    return failed ? KQT_FAILED : 0;
}

// The column block of n columns; with LobColSeq the sequence lies in front
// of the header.
int16_t AllocColumns(ENV_ThrdDesc* td, int n, bool lob, s_CSS_IntColArray** out)
{
    void* blk = nullptr;
    const size_t size = CssColBlockBytes(n, lob);
    if (size > UINT32_MAX || memgfloc()->MemEHeapAllocEntry(CssAnchor()->hRECCache, static_cast<uint32_t>(size), &blk) != 0)
        return Push(td, CSSERR_CRECOLERR, "HeapAllocFail");
    auto* a = reinterpret_cast<s_CSS_IntColArray*>(static_cast<char*>(blk) + CssColSeqBytes(n, lob));
    a->NumCols = static_cast<int16_t>(n);
    a->LobColSeq = lob;
    a->pLobColSeq = lob ? static_cast<int16_t*>(blk) : nullptr;
    *out = a;
    return 0;
}

// The LOB presentation order: the other columns first, then the LOB
// columns, each part in column order.
void BuildLobSequence(s_CSS_IntColArray* a)
{
    int j = 0;
    for (int i = 0; i < a->NumCols; ++i)
        if (a->Col[i].Class != kLobClass)
            a->pLobColSeq[j++] = static_cast<int16_t>(i);
    for (int i = 0; i < a->NumCols; ++i)
        if (a->Col[i].Class == kLobClass)
            a->pLobColSeq[j++] = static_cast<int16_t>(i);
}

void CopyStates(s_CSS_IntTbl* t, const CSS_ColRec& r)
{
    std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
    t->ColUpdatableAvail = r.UpdatableAvail;
    t->ColInsertableAvail = r.InsertableAvail;
    t->ColMustInsertAvail = r.MustInsertAvail;
    t->ColDefaultDataAvail = r.DefaultDataAvail;
    t->ColDefaultValueAvail = r.DefaultValueAvail;
    t->ColDefaultTypeAvail = r.DefaultTypeAvail;
    t->ColUserTypeAvail = r.UserTypeAvail;
    t->ColLabelAvail = r.LabelAvail;
    t->ColAutoUpdateAvail = r.AutoUpdateAvail;
    t->ColSearchableAvail = r.SearchableAvail;
    t->ColOrderableAvail = r.OrderableAvail;
    t->ColIdentityAvail = r.IdentityAvail;
    t->ColReservedAvail = r.ReservedAvail;
}

// Frees a whole column array: the driver's own parts, then the block.
int16_t DropColumns(s_CSS_IntColArray* a, s_CSS_IntTbl* t)
{
    IntCols(a, t, nullptr, 2);
    return FreeColumns(a, a->NumCols);
}

// Whether a generic type is an exact decimal of its catalog's precision and
// scale (DB2's DECIMAL, SQL Server's and Sybase's numeric and decimal,
// Informix's fixed DECIMAL): 1 digit at least, a scale from 0 to the
// precision. (Oracle's NUMBER may have a negative scale or one past its
// precision; its driver checks the catalog's values itself.)
// No product here holds an exact decimal of more digits.
constexpr int kMostDecimalDigits = 38;

bool ExactDecimal(uint8_t dataType) { return dataType == 27 || dataType == 32 || dataType == 35; }

// A column whose length, precision or scale no column of its type can have
// comes from a damaged catalog row: it is refused naming the table, the
// column and the value (7068), so that every operation that reads the
// columns fails alike rather than one printing the value and another
// failing on it later. A type the release's data type table does not know
// is a type of the product all the same: the column is kept with the
// table's end row (class 99, generic 199, native 0).
int16_t CheckElement(ENV_ThrdDesc* td, const s_CSS_IntTbl* t, const CSS_ColEle* e)
{
    const char* what = nullptr;
    long value = 0;
    if (e->Len < 0 || e->DBMSLen < 0) {
        what = "length";
        value = e->Len < 0 ? e->Len : e->DBMSLen;
    } else if (ExactDecimal(e->DataType) && (e->Precision < 1 || e->Precision > kMostDecimalDigits)) {
        what = "precision";
        value = e->Precision;
    } else if (ExactDecimal(e->DataType) && (e->Scale < 0 || e->Scale > e->Precision)) {
        what = "scale";
        value = e->Scale;
    }
    if (!what)
        return 0;
    char why[KQT_TOKEN_LEN];
    CssDamagedColumnText(why, sizeof why, t, e->ColName, what, value);
    return Push(td, CSSERR_CRECOLERR, why);
}

// Builds the array from the driver's elements; on failure nothing is kept.
// A table's column numbers, where its driver gives them (a driver that
// gives none leaves every one 0): rising in the catalog's order of the
// rows, which is theirs, from no lower than the family's first (DB2 UDB
// numbers from 0, the others from 1). A gap is no damage: a dropped column
// leaves one in some catalogs. A row past these is damaged, never another
// column list: keys, indexes and checks find their columns by these
// numbers.
int16_t CheckColumnNumbers(ENV_ThrdDesc* td, const s_CSS_IntTbl* t, CSS_ColEle* const* ele, int n)
{
    bool given = false;
    for (int i = 0; i < n && !given; ++i)
        given = ele[i]->ColNo != 0;
    if (!given)
        return 0;
    int last = t->pDBAlias && t->pDBAlias->DBMSType == 'C' ? -1 : 0;
    for (int i = 0; i < n; ++i) {
        const CSS_ColEle* e = ele[i];
        if (e->ColNo > last) {
            last = e->ColNo;
            continue;
        }
        char why[KQT_TOKEN_LEN];
        CssDamagedColumnText(why, sizeof why, t, e->ColName, "number", e->ColNo);
        return Push(td, CSSERR_CRECOLERR, why);
    }
    return 0;
}

int16_t BuildArray(ENV_ThrdDesc* td, s_RDBConnCB* conn, s_CSS_IntTbl* t, CSS_ColRec& rec, CSS_SetPKRec* pk,
                   s_CSS_IntColArray** out)
{
    if (rec.NumCols < 0)
        return Put(td, CSSERR_INVALID_HANDLE, "ColCountMisMatch");
    const int n = rec.NumCols;
    std::unique_ptr<CSS_ColEle*[]> ele(new CSS_ColEle*[n > 0 ? n : 1]);
    if (int16_t rc = CollectElements(td, rec, ele.get(), n))
        return rc;
    for (int i = 0; i < n; ++i)
        if (int16_t rc = CheckElement(td, t, ele[i]))
            return rc;
    if (int16_t rc = CheckColumnNumbers(td, t, ele.get(), n))
        return rc;
    s_CSS_IntColArray* a = nullptr;
    if (int16_t rc = AllocColumns(td, n, rec.LobColSeq, &a))
        return rc;
    a->UdtActv = rec.UdtActv;
    a->UdtRuleActv = rec.UdtRuleActv;
    a->UdtDfltActv = rec.UdtDfltActv;
    int16_t rc = 0;
    int built = 0;
    for (; rc == 0 && built < n; ++built) {
        rc = FillColumn(td, conn, ele[built], &a->Col[built]);
        if (rc == 0 && t->Type == 'T')
            rc = MarkKey(td, ele[built], a->Col[built].pColName, pk);
    }
    if (rc == 0)
        rc = CheckKeyComplete(td, pk);
    if (rc != 0) {
        FreeColumns(a, built);
        return rc;
    }
    if (a->LobColSeq)
        BuildLobSequence(a);
    *out = a;
    return 0;
}

// The catalog read of a load or a fetch.
int16_t ReadColumns(CssFrame& fr, const KqtSite& s, s_RDBConnCB* conn, s_CSS_IntTbl* t, CSS_ColRec* rec,
                    bool extended)
{
    CSS_DBMSFvec* v = CssConnVec(conn);
    auto member = extended ? v->pCssExpColRec : v->pCssGetColRec;
    if (!member)
        return Push(fr.Td(), CSSERR_INFO_UNAVAIL, extended ? "pCssExpColRec" : "pCssGetColRec");
    int16_t rc = CssReadStart(&fr.f, s, conn, t->pDBAlias->pName, t->pCID->pCIDName, t->pTblName);
    if (rc == 0)
        rc = CssReadEnd(conn, member(conn, rec));
    return rc;
}

}  // namespace

std::recursive_mutex& CssLoadMutex(const s_CSS_IntCID* pCid)
{
    return g_loadMu[(reinterpret_cast<uintptr_t>(pCid) >> 4) % kLoadStripes];
}

int16_t CSSGetTblCols(s_CSS_IntTbl* pTbl)
{
    CssFrame fr;
    ENV_ThrdDesc* td = fr.Td();
    CSS_ThrdBlk* tb = CssThreadBlock(td);
    const char* title = "Table Column Failure";
    if (!td || !tb || !pTbl)
        return Failed(fr, kGetSite, nullptr, KQT_FAILED, title, __LINE__);
    if (KqtTrcEntryOn(&fr.f))
        KqtTrc(&fr.f, kGetSite, "STDE", __LINE__, "%s.%s.%s Type=%c", pTbl->pDBAlias->pName, pTbl->pCID->pCIDName,
               pTbl->pTblName, pTbl->Type ? pTbl->Type : ' ');
    if (CssBindTable(tb, pTbl) != 0)
        return Failed(fr, kGetSite, nullptr, KQT_FAILED, title, __LINE__);
    if (!CssTblCols(pTbl)) {
        std::lock_guard<std::recursive_mutex> lk(CssLoadMutex(pTbl->pCID));
        int16_t rc = CssTblCols(pTbl) ? 0 : CSSCacheAddCol(pTbl);
        if (rc == CSSERR_CACHENOTFND)
            rc = CSSERR_TBL_NOT_FOUND;
        if (rc != 0)
            return Failed(fr, kGetSite, nullptr, rc, title, __LINE__);
    }
    return Succeeded(fr, kGetSite, __LINE__);
}

int16_t CSSCacheAddCol(s_CSS_IntTbl* pTbl)
{
    CssFrame fr;
    ENV_ThrdDesc* td = fr.Td();
    CSS_ThrdBlk* tb = CssThreadBlock(td);
    const char* title = "Add Columns Failure";
    if (!td || !tb || !pTbl)
        return Failed(fr, kAddSite, tb, KQT_FAILED, title, __LINE__);
    TraceNames(fr, kAddSite, pTbl, __LINE__);
    std::lock_guard<std::recursive_mutex> lk(CssLoadMutex(pTbl->pCID));
    if (CssTblCols(pTbl))
        return Succeeded(fr, kAddSite, __LINE__);
    CSS_ColRec rec{};
    CSS_SetPKRec pk{};
    WorkHeap heap;
    if (heap.OpenHeap(4) != 0)
        return Failed(fr, kAddSite, tb, Push(td, CSSERR_CTLBLKFAIL, "OpenColAttrHeap"), title, __LINE__);
    rec.hColHeap = heap.H;
    rec.pTbl = pTbl;
    s_RDBConnCB* conn = nullptr;
    int16_t rc = CssCtlgConn(pTbl->pDBAlias, &conn);
    if (rc == 0)
        rc = ReadColumns(fr, kAddSite, conn, pTbl, &rec, false);
    s_CSS_IntColArray* a = nullptr;
    if (rc == 0)
        rc = BuildArray(td, conn, pTbl, rec, &pk, &a);
    if (rc != 0)
        return Failed(fr, kAddSite, tb, rc, title, __LINE__);
    // The driver's own column data and the key the column marks make are
    // in place before the array is published: another thread finds the
    // columns without the load mutex and must find them whole, with their
    // key. A failure keeps nothing.
    rc = IntCols(a, pTbl, &rec, 0);
    if (rc == 0 && pk.NumCols > 0) {
        pk.pTbl = pTbl;
        pk.Type = 'D';
        pk.Generic = 0;
        pk.Enabled = 1;
        pk.BldIndex = pTbl->pDBAlias->DBMSType == DBMS_DB2MVS;
        rc = CSSCacheSetPKr(&pk);
    }
    if (rc != 0) {
        DropColumns(a, pTbl);
        return Failed(fr, kAddSite, tb, rc, title, __LINE__);
    }
    CopyStates(pTbl, rec);
    {
        std::lock_guard<KqtReadMostlyLock> rl(CssRecordMutex());
        pTbl->CntCols = a->NumCols;
    }
    CssSetTblCols(pTbl, a);
    return Succeeded(fr, kAddSite, __LINE__);
}

// ---- extended attributes --------------------------------------------------------------

namespace {

// The attribute states in the order of the request bits 0 to 11.
unsigned StateOf(const s_CSS_IntTbl* t, int bit)
{
    switch (bit) {
    case 0: return t->ColUpdatableAvail;
    case 1: return t->ColInsertableAvail;
    case 2: return t->ColMustInsertAvail;
    case 3: return t->ColAutoUpdateAvail;
    case 4: return t->ColSearchableAvail;
    case 5: return t->ColOrderableAvail;
    case 6: return t->ColDefaultDataAvail;
    case 7: return t->ColDefaultTypeAvail;
    case 8: return t->ColDefaultValueAvail;
    case 9: return t->ColUserTypeAvail;
    case 10: return t->ColLabelAvail;
    default: return t->ColIdentityAvail;
    }
}

// What a fetch asks the driver; read under the record mutex.
struct AttrPlan {
    uint16_t Word = 0;
    bool Fetch = false;
    bool Done = false;
    char Type = 0;
    char Status = 0;
    bool Mapped = false;
    uint8_t CacheReq = 'N';
};

AttrPlan PlanFetch(s_CSS_IntTbl* t, const s_CSSColAttrReq& q)
{
    AttrPlan p;
    const uint16_t asked = CssColReqWord(&q);
    std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
    for (int bit = 0; bit < 12; ++bit)
        if ((asked & (1u << bit)) && StateOf(t, bit) == CSS_AVAIL_UNKNOWN) {
            p.Word |= static_cast<uint16_t>(1u << bit);
            p.Fetch = true;
        }
    if (q.GetCacheReqData == 'D' && !t->ColDDLAcq) {
        p.Fetch = true;
        t->ColExtAcq = 0;
        p.CacheReq = 'Y';
    }
    p.Done = !p.Fetch || t->ColExtAcq;
    p.Type = t->Type;
    p.Status = t->Status;
    p.Mapped = t->ViewMapDone;
    return p;
}

// A default value: the shared text of a default object, or the column's own copy.
int16_t StoreDefault(ENV_ThrdDesc* td, s_CSSIntCol& c, const CSS_ColEle* e)
{
    s_CSS_IntAuxCol* x = c.pAuxData;
    if (c.SysDflt || c.UdtDflt) {
        x->DefaultSize = e->DefaultSize;
        x->pDefaultValue = e->DefaultRef;
        return 0;
    }
    const size_t len = strnlen(e->DefValue, static_cast<size_t>(e->DefaultSize));
    void* blk = nullptr;
    if (memgfloc()->MemEHeapAllocEntry(CssAnchor()->hRECCache, static_cast<uint32_t>(len) + 1, &blk) != 0)
        return Push(td, CSSERR_CREOBJERR, "HeapAllocFailDftData");
    std::memcpy(blk, e->DefValue, len);
    // A text merged before stays in the records heap: callers may hold it.
    x->DefaultSize = static_cast<int32_t>(len);
    x->pDefaultValue = static_cast<char*>(blk);
    return 0;
}

// Merges element e into column c; under the record mutex.
int16_t MergeColumn(ENV_ThrdDesc* td, s_CSS_IntTbl* t, s_CSS_IntColArray* a, s_CSSIntCol& c, const CSS_ColRec& r,
                    const CSS_ColEle* e)
{
    const s_CSSColAttrReq& u = r.UpdRqBlk;
    if (u.GetUpdatable) { t->ColUpdatableAvail = r.UpdatableAvail; c.Updatable = e->Updatable; }
    if (u.GetInsertable) { t->ColInsertableAvail = r.InsertableAvail; c.Insertable = e->Insertable; }
    if (u.GetMustInsert) { t->ColMustInsertAvail = r.MustInsertAvail; c.MustInsert = e->MustInsert; }
    if (u.GetAutoUpdate) { t->ColAutoUpdateAvail = r.AutoUpdateAvail; c.AutoUpdate = e->AutoUpdate; }
    if (u.GetSearchable) { t->ColSearchableAvail = r.SearchableAvail; c.Searchable = e->Searchable; }
    if (u.GetOrderable) { t->ColOrderableAvail = r.OrderableAvail; c.Orderable = e->Orderable; }
    if (u.GetDefaultData) { t->ColDefaultDataAvail = r.DefaultDataAvail; c.DefaultData = e->DefaultData; }
    if (u.GetDefaultType) { t->ColDefaultTypeAvail = r.DefaultTypeAvail; c.DefaultType = e->DefaultType; }
    if (r.DefaultValueAvail != 0)
        t->ColDefaultValueAvail = r.DefaultValueAvail;
    if (e->Fproc) { c.Fproc = 1; a->FProcActv = 1; }
    if (e->SysRule) { c.SysRule = 1; a->SysRuleActv = 1; }
    if (e->SysDflt) { c.SysDflt = 1; a->SysDfltActv = 1; }
    if (e->Check) { c.ColCheck = 1; a->ColChkActv = 1; }
    if (e->DefaultSize > 0) {
        // A default text makes the table's default bits known: the column's
        // own bit is set with them (it has a default), so that a later
        // request for DefaultData reads what this fetch found, whichever
        // request came first.
        t->ColDefaultValueAvail = t->ColDefaultTypeAvail = t->ColDefaultDataAvail = CSS_AVAIL_YES;
        c.DefaultData = 1;
        if (e->DefaultType)
            c.DefaultType = e->DefaultType;
        if (int16_t rc = StoreDefault(td, c, e))
            return rc;
    }
    if (memgfloc()->MemSinkString(e->Label, &c.pAuxData->pLabel) != 0)
        return Push(td, CSSERR_STRSINKFAIL, "Label");
    t->ColLabelAvail = CSS_AVAIL_YES;
    return 0;
}

int16_t MergeAttributes(ENV_ThrdDesc* td, s_CSS_IntTbl* t, s_CSS_IntColArray* a, CSS_ColRec& r)
{
    if (r.NumCols > a->NumCols || r.NumCols < 0)
        return Put(td, CSSERR_INVALID_HANDLE, "ColCountMisMatch");
    std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
    t->ColDDLAcq = 1;
    CSS_ColEle* e = r.pCols;
    for (int i = 0; i < r.NumCols && e; ++i, e = e->pNext) {
        TerminateElement(e);
        if (int16_t rc = MergeColumn(td, t, a, a->Col[i], r, e))
            return rc;
    }
    return 0;
}

}  // namespace

int16_t CSSGetColAttr(s_CSS_IntTbl* pTbl, s_CSSColAttrReq* pColARq)
{
    CssFrame fr;
    ENV_ThrdDesc* td = fr.Td();
    CSS_ThrdBlk* tb = CssThreadBlock(td);
    const char* title = "Column Attr Failure";
    if (!td || !tb || !pTbl || !pColARq)
        return Failed(fr, kAttrSite, tb, KQT_FAILED, title, __LINE__);
    TraceNames(fr, kAttrSite, pTbl, __LINE__);
    s_CSS_IntColArray* a = CssTblCols(pTbl);
    if (!a)
        return Failed(fr, kAttrSite, tb, Put(td, CSSERR_CACHENOTFND, "NoTableColumns"), title, __LINE__);
    AttrPlan p = PlanFetch(pTbl, *pColARq);
    // A view not yet mapped is mapped even when its driver gave every bit
    // asked with its columns: a view over it reads what the mapping finds.
    const bool toMap = p.Type == 'V' && !p.Mapped && p.Status == 'V';
    if (p.Done && !toMap)
        return Succeeded(fr, kAttrSite, __LINE__);
    if (CssBindTable(tb, pTbl) != 0)
        return Failed(fr, kAttrSite, tb, KQT_FAILED, title, __LINE__);
    // A view is mapped before the load mutex is taken: the mapping loads
    // its base tables, whose creators have load mutexes of their own.
    int16_t rc = toMap ? CSSCacheAscTbl(pTbl) : 0;
    if (rc != 0)
        return Failed(fr, kAttrSite, tb, rc, title, __LINE__);
    std::lock_guard<std::recursive_mutex> lk(CssLoadMutex(pTbl->pCID));
    p = PlanFetch(pTbl, *pColARq);
    if (p.Done)
        return Succeeded(fr, kAttrSite, __LINE__);
    // Never asked of the driver for a view.
    if (p.Type == 'V')
        p.Word &= static_cast<uint16_t>(~((1u << 0) | (1u << 1) | (1u << 3)));
    s_RDBConnCB* conn = nullptr;
    rc = CssCtlgConn(pTbl->pDBAlias, &conn);
    WorkHeap heap;
    if (rc == 0 && heap.OpenHeap(32) != 0)
        rc = Push(td, CSSERR_CTLBLKFAIL, "OpenColAttrHeap");
    if (rc != 0)
        return Failed(fr, kAttrSite, tb, rc, title, __LINE__);
    CSS_ColRec rec{};
    rec.hColHeap = heap.H;
    rec.pTbl = pTbl;
    CssSetColReqWord(&rec.UpdRqBlk, p.Word);
    rec.UpdRqBlk.GetCacheReqData = p.CacheReq;
    if (p.Word != 0 || p.CacheReq == 'Y') {
        rc = ReadColumns(fr, kAttrSite, conn, pTbl, &rec, true);
        if (rc == CSSERR_CACHENOTFND)
            rc = CSSERR_TBL_NOT_FOUND;
        if (rc == 0)
            rc = MergeAttributes(td, pTbl, a, rec);
        if (rc == 0 && rec.NumCols > 0)
            rc = IntCols(a, pTbl, &rec, 1);
        if (rc != 0)
            return Failed(fr, kAttrSite, tb, rc, title, __LINE__);
    }
    {
        std::lock_guard<KqtReadMostlyLock> rl(CssRecordMutex());
        pTbl->ColExtAcq = 1;
    }
    return Succeeded(fr, kAttrSite, __LINE__);
}

int16_t CSSCacheDelCol(s_CSS_IntTbl* pTbl)
{
    CssFrame fr;
    if (!fr.Td() || !pTbl)
        return fr.Result(KQT_FAILED);
    TraceNames(fr, kDelSite, pTbl, __LINE__);
    s_CSS_IntColArray* a = CssTblCols(pTbl);
    CssSetTblCols(pTbl, nullptr);
    {
        std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
        pTbl->ColUpdatableAvail = pTbl->ColInsertableAvail = pTbl->ColMustInsertAvail = 0;
        pTbl->ColDefaultDataAvail = pTbl->ColDefaultValueAvail = pTbl->ColDefaultTypeAvail = 0;
        pTbl->ColUserTypeAvail = pTbl->ColLabelAvail = pTbl->ColAutoUpdateAvail = 0;
        pTbl->ColSearchableAvail = pTbl->ColOrderableAvail = pTbl->ColIdentityAvail = 0;
        pTbl->ColReservedAvail = 0;
    }
    if (!a)
        return Succeeded(fr, kDelSite, __LINE__);
    if (DropColumns(a, pTbl) != 0)
        return fr.Result(CssFuncFail(&fr.f, kDelSite, KQT_FAILED, "Delete Columns Failure", __LINE__));
    return Succeeded(fr, kDelSite, __LINE__);
}
