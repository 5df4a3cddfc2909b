// cssccol0 - the column operations: the column list of a table handle in the
// relational services' format (CSSTblCols) and the extended attributes of
// its columns (CSSColAttr), both in presentation order (LOB columns last
// when the cache says so) and in return memory the caller releases.
#include "cssint.h"
#include "rdbchars.h"

namespace {

// Both operations resolve a table handle through HandleCols, which also loads the columns into the
// cache, and then copy from the cached column array into one return block. CssPresentedCol maps
// each output position to a cache index, so the two results list the columns in the same order.
// Copying is done under the shared record lock, and the cache is unbound only after the last read
// from it. CSSColAttr first has the attributes loaded whose state is still unknown, then reports
// which of the requested ones it can vouch for.
constexpr const char* kModule = "cssccol0";

const char* Str(const char* s) { return s ? s : ""; }

// Scale and precision mean something for numbers, intervals and time stamps only.
bool KeepsScale(const s_CSSIntCol& c)
{
    // For example, DataType 52 keeps its scale whatever its class, while DataType 50 keeps it only
    // with Class 6 or 8.
    return c.Class == 6 || c.Class == 8 || c.DataType == 43 || (c.DataType >= 51 && c.DataType <= 54);
}

// The name goes over as the cache's pointer, not as a copy of the text. Scale and Precision are
// left untouched for the other types, so they keep what the block held before.
void FillColDef(const s_CSSIntCol& c, RDB_ColDef* d)
{
    d->pColName = c.pColName;
    d->DataType = c.DataType;
    d->Class = c.Class;
    d->DBMSIntType = c.DBMSIntType;
    d->Len = c.Len;
    d->Nullable = c.Nullable;
    d->Signed = c.Signed;
    d->DelimNeeded = c.DelimNeeded;
    if (KeepsScale(c)) {
        d->Scale = c.Scale;
        d->Precision = c.Precision;
    }
}

// The column states of the table as a request word (bit set: state is `want`).
uint16_t StateWord(const s_CSS_IntTbl* t, unsigned want)
{
    // The position in this array is the bit number, and FillAttr tests the same numbers, so the
    // order must change in both places together. If only Searchable (bit 4) and Identity (bit 11)
    // are in the wanted state, the word is 0x0810.
    const unsigned states[12] = {t->ColUpdatableAvail,   t->ColInsertableAvail,  t->ColMustInsertAvail,
                                 t->ColAutoUpdateAvail,  t->ColSearchableAvail,  t->ColOrderableAvail,
                                 t->ColDefaultDataAvail, t->ColDefaultTypeAvail, t->ColDefaultValueAvail,
                                 t->ColUserTypeAvail,    t->ColLabelAvail,       t->ColIdentityAvail};
    uint16_t w = 0;
    for (int bit = 0; bit < 12; ++bit)
        if (states[bit] == want)
            w |= static_cast<uint16_t>(1u << bit);
    return w;
}

constexpr uint16_t kViewNever = (1u << 0) | (1u << 1) | (1u << 3);   // Updatable, Insertable, AutoUpdate
// These two bits lie above the twelve states. Their values come with the column itself, so they
// never count as unknown and never cause a load.
constexpr uint16_t kColNum = 1u << 12;
constexpr uint16_t kDBMSLen = 1u << 13;

// One column's attributes as the caller asked them.
void FillAttr(const s_CSSIntCol& c, int j, uint16_t asked, s_CSSColAttrCol* o)
{
    // Every requested field is copied, even one whose state is not available; the caller has to go
    // by the availability word to know which values count.
    auto on = [&](int bit) { return (asked & (1u << bit)) != 0; };
    o->pName = c.pColName;
    if (asked & kColNum)
        o->ColNum = static_cast<int16_t>(j);
    if (asked & kDBMSLen)
        o->DBMSLen = c.DBMSLen;
    if (on(0)) o->Updatable = c.Updatable;
    if (on(1)) o->Insertable = c.Insertable;
    if (on(2)) o->MustInsert = c.MustInsert;
    if (on(3)) o->AutoUpdate = c.AutoUpdate;
    if (on(4)) o->Searchable = c.Searchable;
    if (on(5)) o->Orderable = c.Orderable;
    if (on(6)) o->DefaultData = c.DefaultData;
    if (on(7)) o->DefaultType = c.DefaultType;
    if (on(11)) o->Identity = c.Identity;
    // The three text attributes live in a side record that a column may lack; the output pointers
    // then stay as they were.
    if (const s_CSS_IntAuxCol* x = c.pAuxData) {
        if (on(8)) o->pDefaultValue = x->pDefaultValue;
        if (on(9)) o->pUserType = x->pUserType;
        if (on(10)) o->pLabel = x->pLabel;
    }
}

// The table of a handle with its columns loaded; 0, or the operation's exit
// (a table whose columns are not found is not found itself: 7003).
int16_t HandleCols(CssOp* op, RDB_TblDef* pdTbl, s_CSS_IntTbl** t)
{
    s_CSS_IntObj* obj = nullptr;
    if (int16_t rc = CssOpHandleObj(op, pdTbl, &obj))
        return rc;
    *t = obj->pTbl;
    if (int16_t rc = CSSGetTblCols(*t))
        return CssOpBubble(op, rc == CSSERR_CACHENOTFND ? int16_t{CSSERR_TBL_NOT_FOUND} : rc, "CSSGetTblCols",
                           __LINE__);
    return 0;
}

}  // namespace

int16_t CSSTblCols(RDB_TblDef* pdTbl, RDB_ColList** ppColList, CSS_PHRTN phRDBMem)
{
    return CssOperation(kModule, "CSSTblCols", [&](CssOp* op) -> int16_t {
        if (!ppColList || !phRDBMem)
            return CssOpReturnError(op, CSSERR_INVALID_PARM, "CSSERR_INVALID_PARM", __LINE__,
                                    ppColList ? "phRDBMem" : "ppColList");
        *ppColList = nullptr;
        *phRDBMem = 0;
        if (pdTbl)
            CssOpTrcEntry(op, __LINE__, "Table=%s.%s.%s", Str(pdTbl->pDBAliasName), Str(pdTbl->pCIDName),
                          Str(pdTbl->pObjName));
        s_CSS_IntTbl* t = nullptr;
        if (int16_t rc = HandleCols(op, pdTbl, &t))
            return rc;
        const s_CSS_IntColArray* a = CssTblCols(t);
        void* blk = nullptr;
        if (int16_t rc = rdbgfloc()->RDBGetRtnCalloc(static_cast<uint32_t>(RdbColListSize(a->NumCols)), &blk, &op->hRtn))
            return CssOpBubble(op, rc, "RDBGetRtnCalloc", __LINE__);
        auto* list = static_cast<RDB_ColList*>(blk);
        list->NumCols = a->NumCols;
        {
            std::shared_lock<KqtReadMostlyLock> lk(CssRecordMutex());
            for (int i = 0; i < a->NumCols; ++i) {
                // Position i in the output is not index i in the cache. With columns A, B and C
                // where B is a LOB presented last, position 1 takes C from index 2 and position 2
                // takes B from index 1.
                FillColDef(a->Col[CssPresentedCol(a, i)], &list->Col[i].ColDef);
                // An ODBC data source's characters come in UTF-8: fields in bytes.
                if (pdTbl->DBMSType == DBMS_ODBC)
                    RdbCountChars(&list->Col[i].ColDef);
            }
        }
        // The column array belongs to the cache, so this must follow the copy loop; from here on
        // only the return block is used.
        CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
        // The call needs somewhere to put the row length, but this operation does not pass it on.
        int32_t rowLen = 0;
        if (int16_t rc = rdbgfloc()->RDBCalcColList(list, &rowLen))
            return CssOpBubble(op, rc, "RDBCalcColList", __LINE__);
        return CssOpHandOver(op, ppColList, list, phRDBMem, __LINE__);
    });
}

int16_t CSSColAttr(RDB_TblDef* pdTbl, s_CSSColAttrReq* pParmColAttrReq, s_CSSColAttr** ppColAttr,
                   CSS_PHRTN phRDBMem)
{
    return CssOperation(kModule, "CSSColAttr", [&](CssOp* op) -> int16_t {
        if (!pParmColAttrReq || !ppColAttr || !phRDBMem)
            return CssOpReturnError(op, CSSERR_INVALID_PARM, "CSSERR_INVALID_PARM", __LINE__,
                                    !pParmColAttrReq ? "pParmColAttrReq" : !ppColAttr ? "ppColAttr" : "phRDBMem");
        *ppColAttr = nullptr;
        *phRDBMem = 0;
        if (pdTbl)
            CssOpTrcEntry(op, __LINE__, "Type=%c, Table = %s.%s.%s", pdTbl->Type ? pdTbl->Type : ' ',
                          Str(pdTbl->pDBAliasName), Str(pdTbl->pCIDName), Str(pdTbl->pObjName));
        s_CSS_IntTbl* t = nullptr;
        if (int16_t rc = HandleCols(op, pdTbl, &t))
            return rc;
        const uint16_t asked = CssColReqWord(pParmColAttrReq);
        uint16_t local;
        char type, status;
        {
            std::shared_lock<KqtReadMostlyLock> lk(CssRecordMutex());
            // Only attributes with an unknown state are picked. One already known to be
            // unavailable is not asked for again, and ends in the warning.
            local = asked & StateWord(t, CSS_AVAIL_UNKNOWN);
            type = t->Type;
            status = t->Status;
        }
        // The mask is 0x000B. A request for Updatable and Insertable, both unknown, leaves 0x0003
        // and fails, while one for Searchable alone (0x0010) goes on to the load.
        if (type == 'V' && status != 'V' && (local & kViewNever))
            return CssOpReturnError(op, CSSERR_INVALID_VIEW, "CSSERR_INVALID_VIEW", __LINE__);
        if (local != 0) {
            s_CSSColAttrReq req{};
            CssSetColReqWord(&req, local);
            int16_t rc = CSSGetColAttr(t, &req);
            // Unavailable information is no failure here: the operation goes on and delivers what
            // is known, with the warning at the end.
            if (rc != 0 && rc != CSSERR_INFO_UNAVAIL)
                return CssOpBubble(op, rc == CSSERR_CACHENOTFND ? int16_t{CSSERR_TBL_NOT_FOUND} : rc,
                                   "CSSGetColAttr", __LINE__);
        }
        const s_CSS_IntColArray* a = CssTblCols(t);
        void* blk = nullptr;
        if (int16_t rc = rdbgfloc()->RDBGetRtnCalloc(static_cast<uint32_t>(CssColAttrBytes(a->NumCols)), &blk, &op->hRtn))
            return CssOpBubble(op, rc, "RDBGetRtnCalloc", __LINE__);
        auto* out = static_cast<s_CSSColAttr*>(blk);
        out->NumCols = a->NumCols;
        uint16_t avail;
        {
            std::shared_lock<KqtReadMostlyLock> lk(CssRecordMutex());
            // The states are read a second time because the load may have changed them, and under
            // the same lock as the values, so that word and values agree.
            const uint16_t known = StateWord(t, CSS_AVAIL_YES);
            avail = static_cast<uint16_t>((asked & known) | (asked & (kColNum | kDBMSLen)));
            for (int i = 0; i < a->NumCols; ++i) {
                const int j = CssPresentedCol(a, i);
                FillAttr(a->Col[j], j, asked, &out->Col[i]);
            }
        }
        // The first two bytes of the result are its availability bits, in the same layout as the
        // request word, so this field must stay first in the structure.
        std::memcpy(out, &avail, sizeof avail);
        if (int16_t rc = CSSUnBindChain(0, 0, CSS_UNBIND_ALL))
            return CssOpBubble(op, rc, "UnLock CS Cache", __LINE__);
        *ppColAttr = out;
        *phRDBMem = op->hRtn;
        // The caller owns the block from here on, so the operation must give up its handle. This
        // exit may end in a warning and therefore does the handover itself.
        op->hRtn = 0;
        // Asking 0x1011 with only bit 0 known gives 0x1001, since the column number always counts
        // as available. The words differ, so the caller gets the warning along with the complete
        // block.
        if (asked != avail)
            return CssOpWarning(op, CSSWARN_ATTR_NOT_AVAIL, "CSSWARN_ATTR_NOT_AVAIL", __LINE__);
        return CssOpSuccess(op, __LINE__);
    });
}
