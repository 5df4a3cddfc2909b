// csscmc - columns of the SQL Server drivers (module csscm80c): the columns
// of a cached table or view (GCol, CSSGETCOLUMN) with their types mapped
// through catalog services' data type table of the release, identity seeds
// and increments, collations and user types (CSSLocateUdt after the cursor
// is closed), and the driver's part of the cached columns (IntCOL). The
// Sybase drivers run the same members on 6.5's record shapes with their own
// type codes, default rules and parts.
#include "cssmint.h"

#include <cinttypes>
#include <vector>

namespace {

// The columns of CSSGETCOLUMN's result, by release (-1: not in the release).
struct ColCols {
    int No, Status, ColStat, UserType, DataType, Len, Prec, Scale, DefVal, Name, AutoVal, Collate, DbCollate;
};
constexpr ColCols kCol80 = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
constexpr ColCols kCol70 = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, -1, -1};
constexpr ColCols kCol65 = {0, 1, 1, 2, 3, 4, 5, 6, 7, 8, -1, -1, -1};

// The type codes the rules below test: timestamp, text, image.
struct TypeCodes {
    int Timestamp, Text, Image;
};
constexpr TypeCodes kMssCodes = {404, 405, 406};
constexpr TypeCodes kSybCodes = {16, 14, 15};

// Where a column element's and a cached column's parts keep the bindings:
// the numbers sit alike in both families, the objects after SQL Server's
// identity texts.
struct Binds {
    int32_t& RulIntId;
    int32_t& ChkIntId;
    int32_t& DftIntId;
    s_CSSIntRul*& pRule;
    s_CSSIntDft*& pSysDft;
};
Binds ElementBinds(CSS_ColEle* e, bool syb)
{
    if (syb) {
        auto* d = reinterpret_cast<s_Syb125_ColRec*>(e->DBMS.Area);
        return {d->RulIntId, d->ChkIntId, d->DftIntId, d->pRule, d->pSysDft};
    }
    s_Mss80_ColRec* d = MssAux80Col(e->DBMS);
    return {d->RulIntId, d->ChkIntId, d->DftIntId, d->pRule, d->pSysDft};
}
Binds CachedBinds(s_CSS_IntAuxCol* aux, bool syb)
{
    if (syb) {
        auto* a = reinterpret_cast<s_Syb125_Col*>(aux->DBMS.Area);
        return {a->RulIntId, a->ChkIntId, a->DftIntId, a->pRule, a->pSysDft};
    }
    s_Mss80_Col* a = MssAux80CCol(aux->DBMS);
    return {a->RulIntId, a->ChkIntId, a->DftIntId, a->pRule, a->pSysDft};
}
static_assert(sizeof(s_Syb125_ColRec) <= CSS_AUX_COL_AREA && sizeof(s_Syb125_Col) <= CSS_AUX_COL_AREA);

const s_CSSInt_DBMS_DataType* TypeRow(int code, bool bySystemType)
{
    CSS_DescBlk* a = MssAnchor();
    const s_CSSInt_DBMS_DataType* t = a ? a->pDTablesDbms[MssRel().Ver] : nullptr;
    if (!t)
        return nullptr;
    while (t->DName[0] && (bySystemType ? t->TCode : t->UCode) != code)
        ++t;
    return t;
}

// A little-endian signed integer of `w` bytes (1: unsigned).
int64_t LeInt(const uint8_t* p, int w)
{
    if (w == 1)
        return p[0];
    uint64_t v = 0;
    for (int i = w - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    int shift = 64 - 8 * w;
    return static_cast<int64_t>(v << shift) >> shift;
}

// A decimal identity value at `v`: sign byte (1 positive), then at v + 1
// the 16-byte magnitude, least significant byte first; its significant
// bytes counted from the top. Whether it is exactly 1.
KQT_DSMVAL DecimalValue(const uint8_t* v, bool* one)
{
    int16_t n = 16;
    while (n > 0 && v[n] == 0)
        --n;
    *one = v[0] == 1 && n == 1 && v[1] == 1;
    return KQT_DSMVAL{KQT_DSMVAL_CBID, static_cast<int16_t>(v[0] == 1 ? 1 : -1), n, 16, v + 1};
}

// Seed and increment texts of an identity column from AutoVal. Kept unless
// both are 1: a seed of -5 with an increment of 1 describes another column
// than the default one. 0, or the code of the refusal ("AutoVal").
int16_t IdentityTexts(const MssRec& out, int col, s_Mss80_ColRec* d)
{
    int32_t len = 0;
    const auto* v = reinterpret_cast<const uint8_t*>(out.Text(col, &len));
    int w = len == 4 ? 1 : len == 7 ? 2 : len == 13 ? 4 : len == 61 ? 20 : 0;
    if (w == 0)
        return 0;
    char inc[40] = "", seed[40] = "";
    bool incOne, seedOne;
    if (w == 20) {
        // Decimals are written by the column services.
        KQT_DSMVAL i = DecimalValue(v + 23, &incOne), s = DecimalValue(v + 43, &seedOne);
        if (incOne && seedOne)
            return 0;
        COL_PubFunc* col = colgfloc();
        if (!col || !col->ColSMToStr || col->ColSMToStr(&i, inc, sizeof inc) != 0 ||
            col->ColSMToStr(&s, seed, sizeof seed) != 0)
            return CSSERR_CTLBLKFAIL;
    } else {
        int64_t i = LeInt(v + w, w), s = LeInt(v + 2 * w, w);
        incOne = i == 1;
        seedOne = s == 1;
        if (incOne && seedOne)
            return 0;
        std::snprintf(inc, sizeof inc, "%" PRId64, i);
        std::snprintf(seed, sizeof seed, "%" PRId64, s);
    }
    if (memgfloc()->MemSinkString(inc, &d->pSeedInc) != 0 || memgfloc()->MemSinkString(seed, &d->pSeedVal) != 0)
        return CSSERR_STRSINKFAIL;
    return 0;
}

// Type, length and flags of one column from its row.
void MapType(CSS_ColEle* e, const MssRec& out, const ColCols& k, const MssTraits& r, bool* udt)
{
    const bool mss65 = r.Mss65, syb = r.Syb();
    const TypeCodes& codes = syb ? kSybCodes : kMssCodes;
    int userType = out.Int(k.UserType), dataType = out.Int(k.DataType), length = out.Int(k.Len);
    const s_CSSInt_DBMS_DataType* t;
    if (userType >= (mss65 || syb ? 100 : 257)) {
        e->UdtBuild = 1;
        MssAux80Col(e->DBMS)->UdtTypeId = static_cast<int16_t>(userType);
        *udt = true;
        t = TypeRow(dataType, true);
    } else {
        t = TypeRow(userType, false);
    }
    if (t) {
        e->Class = t->DClass;
        e->DataType = t->DCode;
        e->DBMSIntType = t->ICode;
    }
    if (dataType == 38 && (length == 1 || length == 2)) {
        e->DataType = length == 2 ? 21 : 20;
        e->DBMSIntType = syb ? (length == 2 ? 2 : 1) : (length == 2 ? 5 : -6);
    }
    e->Signed = e->Class == 6 && e->DataType != 20;
    e->Precision = static_cast<int16_t>(out.Int(k.Prec));
    e->Scale = static_cast<int16_t>(out.Int(k.Scale));
    e->DBMSLen = length;
    int32_t len = length;
    const bool wide = !mss65 && !syb;   // 7.0 and 2000: Unicode lengths halved, large texts
    if (wide && (e->DBMSIntType == 410 || e->DBMSIntType == 407 || e->DBMSIntType == 409))
        len = length >> 1;
    if (wide && (e->DBMSIntType == 408 || e->DBMSIntType == 405 || e->DBMSIntType == 406))
        len = 32767;
    e->Len = std::min(len, 32767);
    if (e->DataType == 25 && e->Len == 4) {
        e->DataType = 24;
        e->DBMSIntType = syb ? 5 : 7;
    }
    if (e->DataType == 32)
        e->Len = e->Precision * 41520 / 100000 + 4;
    if (e->DataType == 33) {
        e->Len = 8;
        e->Precision = 19;
        e->Scale = 4;
    }
    if (e->DataType == 34) {
        e->Len = 4;
        e->Precision = 10;
        e->Scale = 4;
    }
    if (e->DataType == 45)
        e->Len = 8;
    if (e->DataType == 46)
        e->Len = 4;
    if (e->DBMSIntType == codes.Timestamp) {
        e->Len = 8;
        e->AutoUpdate = 1;
    }
    if (!wide && (e->DBMSIntType == codes.Text || e->DBMSIntType == codes.Image))
        e->Len = 32767;
    if (e->Class == 9)
        e->Len = 32;
}

// The attributes that follow from the column's flags and its table's.
void SetAccess(CSS_ColEle* e, const s_CSS_IntTbl* tbl, const MssTraits& r)
{
    const bool mss65 = r.Mss65, syb = r.Syb();
    const TypeCodes& codes = syb ? kSybCodes : kMssCodes;
    bool computed = !mss65 && !syb && e->Computed;
    const CssTblFlags tf = CssTblFlagsOf(tbl);
    if (tf.Insertable && !e->Nullable && !computed && !e->DefaultData && !e->AutoUpdate)
        e->MustInsert = 1;
    bool lob = e->DBMSIntType == codes.Text || e->DBMSIntType == codes.Image ||
               (!mss65 && !syb && e->DBMSIntType == 408);
    if (!lob && (mss65 || (e->Class != 99 && e->Class != 9)))
        e->Searchable = e->Orderable = 1;
    if (tbl->Type == 'T') {
        e->Insertable = tf.Insertable && e->DBMSIntType != codes.Timestamp && !computed;
        e->Updatable = tf.Updatable && !computed && !e->AutoUpdate;
    } else {
        e->Insertable = e->Updatable = 1;
    }
}

// One row into element `e` (row index `row`). 0, or the exit's result.
int16_t FillColumn(MssCall& c, CSS_ColRec* q, CSS_ColEle* e, const MssRec& out, int32_t row, bool* udt)
{
    // Sybase's record is 6.5's: no identity texts, GUIDs, computed columns or collations.
    const bool old = c.R.Mss65 || c.R.Syb();
    const ColCols& k = old ? kCol65 : c.R.Ver == 25 ? kCol70 : kCol80;
    s_CSS_IntTbl* tbl = q->pTbl;
    s_Mss80_ColRec* d = MssAux80Col(e->DBMS);
    // The catalog gives every column a name, a type and a length: a row
    // without one (a NULL arrives empty or 0) is damaged, not a column.
    if (!MssNamed(out, k.Name, e->ColName, sizeof e->ColName))
        return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "ColName");
    if (out.Int(k.DataType) == 0)
        return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "DataType");
    if (out.Int(k.Len) == 0)
        return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "ColLen");
    MapType(e, out, k, c.R, udt);
    if (e->Class == 9)
        q->LobColSeq = 1;
    q->UserTypeAvail = CSS_AVAIL_UNKNOWN;
    int status = out.Int(k.Status);
    int colStat = old ? 0 : out.Int(k.ColStat);
    if (!c.R.Syb()) {
        d->Status = static_cast<uint8_t>(status);
        d->ColStat = static_cast<int16_t>(colStat);
    }
    if (k.Collate >= 0) {
        int32_t n = 0, dn = 0;
        const char* coll = out.Text(k.Collate, &n);
        const char* db = out.Text(k.DbCollate, &dn);
        if (n > 0 && (n != dn || std::memcmp(coll, db, static_cast<size_t>(n)) != 0)) {
            std::string s(coll, static_cast<size_t>(n));
            if (memgfloc()->MemSinkString(s.c_str(), &d->pCollate) != 0)
                return MssRefuse(c, CSSERR_STRSINKFAIL, __LINE__, "Collate");
        }
    }
    e->Nullable = (status & 0x08) != 0;
    if (status & 0x80) {
        e->Identity = e->AutoUpdate = 1;
        if (!old) {
            e->NoRepl = (colStat & 0x08) != 0;
            if (int16_t code = IdentityTexts(out, k.AutoVal, d))
                return MssRefuse(c, code, __LINE__, "AutoVal");
        }
    }
    q->IdentityAvail = q->AutoUpdateAvail = CSS_AVAIL_YES;
    q->LabelAvail = CSS_AVAIL_UNKNOWN;
    if (!old) {
        e->GuidCol = e->DBMSIntType == -11 && (colStat & 0x02);
        e->Computed = (colStat & 0x04) != 0;
    }
    if (out.Int(k.DefVal) > 0) {
        e->DefaultData = 1;
        e->DefaultType = 'X';
    } else {
        e->DefaultType = ' ';
    }
    q->DefaultTypeAvail = q->DefaultDataAvail = CSS_AVAIL_YES;
    SetAccess(e, tbl, c.R);
    q->MustInsertAvail = CSS_AVAIL_YES;
    // Sybase answers for a table's columns only; a view's keep what the caller set.
    if (!c.R.Syb() || tbl->Type == 'T')
        q->InsertableAvail = q->UpdatableAvail = CSS_AVAIL_YES;
    if (e->Searchable)
        q->SearchableAvail = q->OrderableAvail = CSS_AVAIL_YES;
    int no = out.Int(k.No);
    if (c.R.Mss65 && tbl->DBMSIntID == 2 && no > 6)
        no -= 2;
    e->ColNo = static_cast<int16_t>(no);
    if (!old) {
        s_AuxMss80* a = MssAux80(tbl->DBMSAuxData);
        // A number outside the map (the catalog changed since the table was read) leaves it alone.
        if (a->pColIdSub && no >= 1 && no <= a->MaxColId)
            a->pColIdSub[no - 1] = static_cast<int16_t>(row);
    }
    return 0;
}

// The user types of the columns that have one, after the cursor is closed.
void LocateUdts(CSS_ColRec* q)
{
    CSS_PubFunc* css = cssgfloc();
    if (!css || !css->pCSSLocateUdt)
        return;
    for (CSS_ColEle* e = q->pCols; e; e = e->pNext) {
        if (!e->UdtBuild)
            continue;
        s_CSSIntUdt* u = nullptr;
        if (css->pCSSLocateUdt(q->pTbl->pDBAlias, nullptr, nullptr, MssAux80Col(e->DBMS)->UdtTypeId, &u) != 0 || !u)
            continue;
        e->pUdt = u;
        q->UserTypeAvail = CSS_AVAIL_YES;
        std::snprintf(e->SysType, sizeof e->SysType, "%s", u->pBaseName ? u->pBaseName : "");
        std::snprintf(e->UserType, sizeof e->UserType, "%s.%s", u->pCid && u->pCid->pCIDName ? u->pCid->pCIDName : "",
                      u->pName ? u->pName : "");
        q->UdtActv = 1;
        e->UtypeText = 1;
        if (u->Rule) {
            q->UdtRuleActv = 1;
            e->UdtRule = 1;
        }
        if (u->Default) {
            q->UdtDfltActv = 1;
            e->UdtDflt = 1;
            e->DefaultData = 1;
            e->DefaultType = 'X';
        }
    }
}

}  // namespace

int16_t MssGCol(CSS_HCONN hCtlgConn, CSS_ColRec* q)
{
    MssCall c('c', "GCol", "Get BaseCols Failure", hCtlgConn);
    s_CSS_IntTbl* tbl = q->pTbl;
    MssNames nm = MssNamesOf(tbl);
    const char *cid = nm.Cid, *name = nm.Name;
    if (int16_t rc = MssTblStart(c, __LINE__, tbl, nm, "Entered DBAlias=%s Cid=%s Obj=%s"))
        return rc;
    bool withDb = c.R.Ver == 26;
    MssRec in(c.List(withDb ? MSS_COLSQC : MSS_TBLEQC)), out(c.List(MSS_COLREC));
    in.SetInt(0, tbl->DBMSIntID);
    if (withDb && !in.SetText(1, tbl->pDBAlias && tbl->pDBAlias->pDBQualifier ? tbl->pDBAlias->pDBQualifier : ""))
        return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "DbName");
    if (int16_t rc = MssStatementFor(c, "CSSGETCOLUMN", withDb ? 2 : 1, tbl->pDBAlias, false))
        return rc;
    bool udt = false;
    int32_t count = 0;
    const bool old = c.R.Mss65 || c.R.Syb();
    const char* noEle = old ? "GetColEle Cid=%s,Tbl=%s" : "ColEle %s.%s";
    int16_t rc = MssRowLoop(
        c, &in, out, q->hColHeap, &q->pCols, &count,
        [&](CSS_ColEle* e) { return FillColumn(c, q, e, out, count, &udt); },
        [&] { return MssNoElement(c, __LINE__, noEle, cid, name); });
    if (rc)
        return rc;
    if (count == 0)
        return MssNotFound(c, __LINE__, old ? "Cid=%s,Tbl=%s" : "Ele %s.%s", cid, name);
    q->NumCols = static_cast<int16_t>(count);
    if (udt)
        LocateUdts(q);
    return MssSuccess(c, __LINE__, c.R.Syb() ? "Get BaseCol Exit" : "Exit Success");
}

namespace {

// One pair of enclosing parentheses of an inline default becomes blanks:
// "(0)" is cached as " 0 ". A computed column's text keeps them.
void FinishDefault(CSS_ColEle* e)
{
    if (!e || e->DefaultSize == 0 || e->Computed)
        return;
    char* open = std::strchr(e->DefValue, '(');
    if (!open)
        return;
    *open = ' ';
    for (size_t i = std::strlen(e->DefValue); i-- > 1;)
        if (e->DefValue[i] == ')') {
            e->DefValue[i] = ' ';
            break;
        }
}

// The bound defaults, after the cursor is closed (a default not yet cached
// is read through the driver's default member).
void LocateDefaults(CSS_ColRec* q, s_CSS_IntColArray* cols, int cached)
{
    CSS_PubFunc* css = cssgfloc();
    if (!css || !css->pCSSLocateSysDft)
        return;
    s_CSS_IntDBAlias* dba = q->pTbl->pDBAlias;
    const bool syb = MssRel().Syb();
    CSS_ColEle* e = q->pCols;
    for (int n = 0; e && n < cached; ++n, e = e->pNext) {
        Binds d = ElementBinds(e, syb);
        s_CSSIntDft* dft = nullptr;
        if (e->SysDflt) {
            if (css->pCSSLocateSysDft(dba, nullptr, nullptr, d.DftIntId, &d.pSysDft) == 0)
                dft = d.pSysDft;
        } else if (cols->Col[n].Udt && cols->Col[n].UdtDflt && cols->Col[n].pAuxData &&
                   cols->Col[n].pAuxData->pUdt) {
            s_CSSIntUdt* u = cols->Col[n].pAuxData->pUdt;
            // kept in the cached type, which other threads read
            dft = CssUdtDefault(u);
            if (!dft && css->pCSSLocateSysDft(dba, nullptr, nullptr, u->DftIntId, &dft) != 0)
                dft = nullptr;
            if (dft)
                CssSetUdtDefault(u, dft);
        }
        if (dft) {
            e->DefaultSize = dft->LenText;
            e->DefaultRef = dft->Text;
            e->DefaultData = 1;
            e->DefaultType = 'X';
        }
    }
}

}  // namespace

int16_t MssECol(CSS_HCONN hCtlgConn, CSS_ColRec* q)
{
    MssCall c('c', "ECol", "Get ExtCols Failure", hCtlgConn);
    s_CSS_IntTbl* tbl = q->pTbl;
    MssNames nm = MssNamesOf(tbl);
    const char *cid = nm.Cid, *name = nm.Name;
    if (int16_t rc = MssTblStart(c, __LINE__, tbl, nm, "Entered DBAlias=%s Cid=%s Obj=%s"))
        return rc;
    s_CSS_IntColArray* cols = CssTblCols(tbl);
    int cached = cols ? cols->NumCols : 0;
    MssRec in(c.List(MSS_TBLEQC)), out(c.List(MSS_COLEXP));
    in.SetInt(0, tbl->DBMSIntID);
    if (int16_t rc = MssStatementFor(c, "CSSEXPCOLUMN", 1, tbl->pDBAlias, false))
        return rc;
    if (int16_t rc = MssOpen(c, &in, out))
        return MssFailTail(c, rc, __LINE__, false);
    CSS_ColEle* cur = nullptr;
    CSS_ColEle** next = &q->pCols;
    int32_t lenDft = 0, used = 0;
    bool bound = false;
    int rows = 0;
    const bool syb = c.R.Syb(), old = c.R.Mss65 || syb;
    const char* noEle = old ? "GetColEle Cid=%s,Tbl=%s" : "ColEle %s.%s";
    for (int16_t rc; (rc = MssFetch(c, out)) != RDB_END_OF_DATA; out.Zero()) {
        if (rc)
            return MssFailTail(c, rc, __LINE__, false);
        ++rows;
        char rule = out.First(1), sdft = out.First(2), chk = out.First(3);
        if (out.Int(7) == 0) {
            // Sybase keeps a default's parentheses.
            if (!syb)
                FinishDefault(cur);
            // Catalog services pairs the n-th element with the n-th cached column.
            if (q->NumCols >= cached)
                return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "CntCols");
            lenDft = out.Int(6);
            if (lenDft < 0 || lenDft > CSS_VIEWTEXT_MAX)
                return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "LenDft");
            void* p = nullptr;
            if (memgfloc()->MemHeapAllocEntryLong(q->hColHeap, static_cast<uint32_t>(CssColEleBytes(lenDft)), &p) ||
                !p)
                return MssNoElement(c, __LINE__, noEle, cid, name);
            cur = static_cast<CSS_ColEle*>(p);
            const s_CSSIntCol& cc = cols->Col[q->NumCols];
            ++q->NumCols;
            used = 0;
            int no = out.Int(0);
            if (c.R.Mss65 && tbl->DBMSIntID == 2 && no > 6)
                no -= 2;
            cur->ColNo = static_cast<int16_t>(no);
            Binds d = ElementBinds(cur, syb);
            if (syb || sdft == 'D' || (!c.R.Mss65 && sdft == 'V'))
                cur->DefaultSize = lenDft;
            if (rule == 'B' && !cc.UdtRule) {
                q->SysRuleActv = 1;
                cur->SysRule = 1;
                d.RulIntId = out.Int(5);
            }
            if (rule == 'C' || chk == 'Y') {
                q->ChkActv = 1;
                cur->Check = 1;
                if (rule == 'C')
                    d.ChkIntId = out.Int(5);
            }
            if (sdft == 'B' && !cc.UdtDflt) {
                q->SysDfltActv = 1;
                cur->SysDflt = 1;
                d.DftIntId = out.Int(4);
                // 11.3 marks the bound default before it is found.
                if (c.R.Syb11) {
                    cur->DefaultData = 1;
                    cur->DefaultType = 'X';
                }
            }
            bound = bound || sdft == 'B' || cc.UdtDflt;
            if (!old && sdft == 'V')
                cur->Computed = 1;
            if (!old && sdft == 'D' && lenDft != 0) {
                cur->DefaultData = 1;
                cur->DefaultType = 'X';
            }
            *next = cur;
            next = &cur->pNext;
        }
        if (!cur)
            continue;   // a continuation before any first row cannot be placed
        int32_t len = 0;
        const char* piece = out.Text(8, &len);
        if (sdft == 'D' || (!old && sdft == 'V')) {
            if (len > lenDft - used)
                return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "LenDft");
            std::memcpy(cur->DefValue + used, piece, static_cast<size_t>(len));
            used += len;
            if (old && sdft == 'D' && len > 0) {
                cur->DefaultData = 1;
                cur->DefaultType = 'X';
            }
        }
    }
    MssClose(c);
    if (rows == 0)
        return MssNotFound(c, __LINE__, syb ? "Cid=%s,Tbl=%s" : "%s.%s", cid, name);
    if (!syb)
        FinishDefault(cur);
    if (bound)
        LocateDefaults(q, cols, cached);
    return MssSuccess(c, __LINE__, syb ? "Get ExtCols Exit" : "Exit Success");
}

namespace {

// A computed column's text copied into the records heap, for phase 1.
// 0, or the member's result.
int16_t CopyComputed(MssCall& c, CSS_DescBlk* anchor, const CSS_ColEle* e, char** out, int32_t* outLen)
{
    int32_t len = static_cast<int32_t>(strnlen(e->DefValue, static_cast<size_t>(std::max(e->DefaultSize, 0))));
    void* p = nullptr;
    if (int16_t rc = memgfloc()->MemEHeapAllocEntry(anchor->hRECCache, static_cast<uint32_t>(len) + 1, &p)) {
        KqtErrPush(&c.Td()->Edata, 1, CSSERR_CREOBJERR, "HeapAllocFailVCol");
        return MssFailTail(c, rc, __LINE__, false);
    }
    std::memcpy(p, e->DefValue, static_cast<size_t>(len));
    static_cast<char*>(p)[len] = '\0';
    *out = static_cast<char*>(p);
    *outLen = len;
    return 0;
}

// Phase 1: the bindings of the extended attributes, and a computed column's
// text copied into the cache (freed in phase 2 with the size given here).
// The columns are published: the data definition member reads these fields
// on other threads, so they are stored under the record mutex. A computed
// column keeps the text its first fetch copied (it changes only with the
// table's definition, which replaces the columns): a reader may hold it, and
// nothing is freed while the columns are cached. The caller holds the
// creator's load mutex, the one writer of pVCol besides the load.
int16_t InternaliseExt(MssCall& c, s_CSS_IntColArray* cols, s_CSS_IntTbl* tbl, CSS_ColRec* q)
{
    CSS_DescBlk* anchor = MssAnchor();
    const bool syb = c.R.Syb(), computedKept = !c.R.Mss65 && !syb && anchor;
    int limit = tbl ? std::min<int>(cols->NumCols, tbl->CntCols) : cols->NumCols;
    struct Text {
        char* p = nullptr;
        int32_t len = 0;
    };
    std::vector<Text> texts(static_cast<size_t>(std::max(limit, 0)));
    CSS_ColEle* e = q->pCols;
    for (int n = 0; computedKept && n < limit && e; ++n, e = e->pNext) {
        const s_CSSIntCol& col = cols->Col[n];
        if (!col.pAuxData || !col.Computed || MssAux80CCol(col.pAuxData->DBMS)->pVCol)
            continue;
        Text& t = texts[static_cast<size_t>(n)];
        if (int16_t rc = CopyComputed(c, anchor, e, &t.p, &t.len)) {
            for (const Text& made : texts)
                if (made.p)
                    memgfloc()->MemEHeapFreeEntry(anchor->hRECCache, static_cast<uint32_t>(made.len) + 1, made.p);
            return rc;
        }
    }
    CssDriverPartWrite([&] {
        CSS_ColEle* x = q->pCols;
        for (int n = 0; n < limit && x; ++n, x = x->pNext) {
            s_CSSIntCol& col = cols->Col[n];
            if (!col.pAuxData)
                continue;
            const Binds d = ElementBinds(x, syb);
            const Binds a0 = CachedBinds(col.pAuxData, syb);
            a0.RulIntId = d.RulIntId;
            a0.DftIntId = d.DftIntId;
            a0.ChkIntId = d.ChkIntId;
            a0.pRule = d.pRule;
            a0.pSysDft = d.pSysDft;
            if (const Text& t = texts[static_cast<size_t>(n)]; t.p) {
                s_Mss80_Col* a = MssAux80CCol(col.pAuxData->DBMS);
                a->pVCol = t.p;
                a->LenVCol = t.len;
            }
        }
    });
    return 0;
}

void FreeComputed(s_CSS_IntColArray* cols)
{
    CSS_DescBlk* anchor = MssAnchor();
    for (int n = 0; anchor && n < cols->NumCols; ++n) {
        s_CSSIntCol& col = cols->Col[n];
        if (!col.Computed || !col.pAuxData)
            continue;
        s_Mss80_Col* a = MssAux80CCol(col.pAuxData->DBMS);
        if (a->pVCol)
            memgfloc()->MemEHeapFreeEntry(anchor->hRECCache, static_cast<uint32_t>(a->LenVCol) + 1, a->pVCol);
        a->pVCol = nullptr;
        a->LenVCol = 0;
    }
}

}  // namespace

namespace {

// Where a cached column keeps the catalog's number of its column.
int16_t* CachedColNo(const s_CSSIntCol& col, bool syb)
{
    if (!col.pAuxData)
        return nullptr;
    u_CSS_DbmsColArea& a = col.pAuxData->DBMS;
    return syb ? &reinterpret_cast<s_Syb125_Col*>(a.Area)->ColNo : &MssAux80CCol(a)->ColNo;
}

// Each cached column keeps its element's number, by which 6.5 and Sybase
// find a key's or a check's column (their numbers can have gaps). The
// table's count is not set yet: their table records carry none.
void KeepColumnNumbers(s_CSS_IntColArray* cols, const CSS_ColRec* q, bool syb)
{
    const CSS_ColEle* e = q->pCols;
    for (int n = 0; n < cols->NumCols && e; ++n, e = e->pNext)
        if (int16_t* no = CachedColNo(cols->Col[n], syb))
            *no = e->ColNo;
}

}  // namespace

int MssColPosition(const s_CSS_IntTbl* t, int no, const MssTraits& r)
{
    if (!t || no < 1)
        return 0;
    const s_CSS_IntColArray* cols = CssTblCols(t);
    const int cached = cols ? cols->NumCols : t->CntCols;
    if (!r.Mss65 && !r.Syb()) {
        const s_AuxMss80* a = MssAux80(const_cast<s_CSS_IntTbl*>(t)->DBMSAuxData);
        if (a->pColIdSub) {
            if (no > a->MaxColId)
                return 0;
            const int pos = a->pColIdSub[no - 1] + 1;
            return pos >= 1 && (cached <= 0 || pos <= cached) ? pos : 0;
        }
    } else if (cols) {
        bool numbered = false;
        for (int i = 0; i < cols->NumCols; ++i) {
            const int16_t* n = CachedColNo(cols->Col[i], r.Syb());
            if (n && *n == no)
                return i + 1;
            numbered = numbered || (n && *n != 0);
        }
        if (numbered)
            return 0;
    }
    return cached <= 0 || no <= cached ? no : 0;
}

int16_t MssIntCOL(s_CSS_IntColArray* cols, s_CSS_IntTbl* tbl, CSS_ColRec* q, int16_t phase)
{
    MssCall c('c', "IntCOL", "Update Fields Failure", nullptr);
    MssEntry(c, __LINE__, "%s.%s", tbl && tbl->pCID && tbl->pCID->pCIDName ? tbl->pCID->pCIDName : "",
             tbl && tbl->pTblName ? tbl->pTblName : "");
    // Phase 0: the identity texts, status and collation of a column load.
    // The array, the chain and the table's count may disagree: stop at the shortest.
    // Sybase keeps nothing of a column load, and has no computed columns.
    const bool old = c.R.Mss65 || c.R.Syb();
    if (phase == 0 && cols && q && old)
        KeepColumnNumbers(cols, q, c.R.Syb());
    if (phase == 0 && cols && q && !old) {
        s_CSSIntCol* col = cols->Col;
        const CSS_ColEle* e = q->pCols;
        int limit = tbl ? std::min<int>(cols->NumCols, tbl->CntCols) : cols->NumCols;
        for (int n = 0; n < limit && e; ++n, e = e->pNext) {
            if (!col[n].pAuxData)
                continue;
            const s_Mss80_ColRec* d = MssAux80Col(const_cast<CSS_ColEle*>(e)->DBMS);
            s_Mss80_Col* a = MssAux80CCol(col[n].pAuxData->DBMS);
            a->pSeedVal = d->pSeedVal;
            a->pSeedIncr = d->pSeedInc;
            a->ColStat = d->ColStat;
            a->Status = d->Status;
            a->pCollate = d->pCollate;
        }
    }
    if (phase == 1 && cols && q) {
        if (int16_t rc = InternaliseExt(c, cols, tbl, q))
            return rc;
    }
    if (phase == 2 && cols && !old)
        FreeComputed(cols);
    return MssSuccess(c, __LINE__, "Success");
}

namespace {

// What the data definition member copies of a cached column that
// attribute fetches write after the columns are published (the marks, the
// bindings, the computed text): copied under the record mutex.
struct FetchedPart {
    bool SysRule = false, SysDflt = false;
    int32_t RulIntId = 0;
    s_CSSIntRul* pRule = nullptr;
    s_CSSIntDft* pSysDft = nullptr;
    const char* pVCol = nullptr;
    int32_t LenVCol = 0;
};
FetchedPart FetchedPartOf(const s_CSSIntCol& col, bool syb, bool computed)
{
    return CssDriverPartRead([&] {
        FetchedPart f;
        f.SysRule = col.SysRule;
        f.SysDflt = col.SysDflt;
        if (!col.pAuxData)
            return f;
        const Binds a = CachedBinds(col.pAuxData, syb);
        f.RulIntId = a.RulIntId;
        f.pRule = a.pRule;
        f.pSysDft = a.pSysDft;
        if (computed) {
            const s_Mss80_Col* x = MssAux80CCol(col.pAuxData->DBMS);
            f.pVCol = x->pVCol;
            f.LenVCol = x->LenVCol;
        }
        return f;
    });
}

// The rule and default bindings of column n in the table's temporary rule
// set, which the data definition services resolve after the columns. The
// located rule is kept through ppRul, under the record mutex.
void RecordBindings(const s_CSSIntCol& col, const FetchedPart& f, s_CSSDDL_Column* d, s_Tmp_RCol& e, bool udtWanted)
{
    // Every family's column and user type parts start with the rule and the default.
    static_assert(offsetof(s_Sqlserver80_Col, pSysDft) == offsetof(s_Sybase125_Col, pSysDft));
    auto* part = MssDdlPart<s_Sqlserver80_Col>(d->DbmsData);
    if (col.Udt && udtWanted && d->pDataType) {
        auto* u = MssDdlPart<s_Sqlserver80_Udt>(d->pDataType->DbmsData);
        e.ppDUdtRul = &u->pREQRule;
        e.ppDUdtDft = &u->pREQDft;
    }
    if (!col.pAuxData)
        return;
    if (f.SysRule) {
        e.pRul = f.pRule;
        e.ppRul = &CachedBinds(col.pAuxData, MssRel().Syb()).pRule;
        e.RulIntId = f.RulIntId;
        e.ppDColRul = &part->pRule;
    }
    if (f.SysDflt) {
        e.pDft = f.pSysDft;
        e.ppDColDft = &part->pSysDft;
    }
}

}  // namespace

int16_t MssDdlCOL(s_CSS_IntColArray* cols, s_CSS_IntTbl* tbl, s_CSSDDL_Column* first, int16_t)
{
    MssCall c('c', "DdlCOL", "", nullptr);
    MssEntry(c, __LINE__, "%s.%s", tbl && tbl->pCID && tbl->pCID->pCIDName ? tbl->pCID->pCIDName : "",
             tbl && tbl->pTblName ? tbl->pTblName : "");
    if (!cols || !tbl)
        return MssSuccess(c, __LINE__, "Success");
    auto* tb = c.Td() ? static_cast<CSS_ThrdBlk*>(c.Td()->pCssTb) : nullptr;
    const bool udtWanted = tb && tb->pDDLDef && tb->pDDLDef->Udt;
    auto* set = static_cast<s_CSS_Tmp_RSet*>(tbl->pRSet);
    // The array, the object chain and the table's count may disagree: stop at the shortest.
    int limit = std::min<int>(cols->NumCols, tbl->CntCols);
    s_CSSDDL_Column* d = first;
    for (int n = 0; n < limit && d; ++n, d = d->pNext) {
        const s_CSSIntCol& col = cols->Col[n];
        s_Mss80_Col* a = col.pAuxData ? MssAux80CCol(col.pAuxData->DBMS) : nullptr;
        const bool mss = !c.R.Mss65 && !c.R.Syb();
        const FetchedPart f = FetchedPartOf(col, c.R.Syb(), mss && col.Computed);
        if (mss && a) {
            auto* part = MssDdlPart<s_Sqlserver80_Col>(d->DbmsData);
            if (c.R.Ver == 26)
                part->pCollate = a->pCollate;
            part->GuidCol = col.GuidCol ? 'Y' : 'N';
            part->NoRepl = col.IdentNoRepl ? 'Y' : 'N';
            part->VirtCol = col.Computed ? 'Y' : 'N';
            if (col.Identity) {
                part->pSeedVal = a->pSeedVal;
                part->pSeedIncr = a->pSeedIncr;
            }
            if (col.Computed) {
                part->pVirtCol = f.pVCol;
                part->LenVCol = f.LenVCol;
            }
        }
        if (set)
            RecordBindings(col, f, d, set->Col[n], udtWanted);
    }
    return MssSuccess(c, __LINE__, "Success");
}
