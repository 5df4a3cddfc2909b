// cssci92c - columns of the Informix drivers (module cssci92c, 7.23
// cssci72c): the columns of a cached table (GCol, CSSGCOL, or for a remote
// table a description of "select * from" it), their types mapped through
// catalog services' data type table and their encoded lengths decoded; the
// defaults, blob spaces and not-null constraints (ECol, CSSECOL), and the
// Informix part of the cached columns (IntCOL) and of data definition
// columns (DdlCOL).
#include "cssifx.h"

#include <algorithm>
#include <string>

namespace {

// Informix type codes.
enum : int {
    IFX_CHAR = 0, IFX_DECIMAL = 5, IFX_SERIAL = 6, IFX_MONEY = 8, IFX_DATETIME = 10, IFX_BYTE = 11,
    IFX_TEXT = 12, IFX_VARCHAR = 13, IFX_INTERVAL = 14, IFX_NCHAR = 15, IFX_NVARCHAR = 16
};

// The row of the release's data type table for an Informix code (the end
// row when none has it).
const s_CSSInt_DBMS_DataType* TypeRow(int code)
{
    CSS_DescBlk* a = IfxAnchor();
    const s_CSSInt_DBMS_DataType* t = a ? a->pDTablesDbms[IfxRel().Ver] : nullptr;
    if (!t)
        return nullptr;
    while (t->DName[0] && t->ICode != code)
        ++t;
    return t;
}

// Type, length and flags of one column (both paths). `raw` is the type
// code with 256 added for a column that refuses nulls.
void MapColumn(CSS_ColRec* q, CSS_ColEle* e, int raw, int encoded, bool procPath)
{
    const s_CSS_IntTbl* tbl = q->pTbl;
    int code = raw > 255 ? raw - 256 : raw;
    if (const s_CSSInt_DBMS_DataType* t = TypeRow(code)) {
        e->Class = t->DClass;
        e->DataType = t->DCode;
        e->DBMSIntType = t->ICode;
    }
    if (code == IFX_NCHAR)
        e->DBMSIntType = IFX_CHAR;
    if (code == IFX_NVARCHAR)
        e->DBMSIntType = IFX_VARCHAR;
    e->Signed = e->Class == 6;
    q->UserTypeAvail = CSS_AVAIL_YES;
    IfxDecodeLength(e, code, encoded);
    if (e->Class == 9)
        q->LobColSeq = 1;
    e->Nullable = raw < 256;
    if (e->DBMSIntType == IFX_SERIAL)
        e->Identity = e->AutoUpdate = 1;
    const CssTblFlags tf = CssTblFlagsOf(tbl);
    if (tf.Insertable && !e->Nullable && !e->DefaultData && !e->AutoUpdate)
        e->MustInsert = 1;
    if (e->Class != 99 && e->Class != 9 && code != IFX_BYTE && code != IFX_TEXT) {
        e->Searchable = e->Orderable = 1;
        q->SearchableAvail = q->OrderableAvail = CSS_AVAIL_YES;
    }
    if (procPath && tbl->Type != 'T') {
        e->Insertable = e->Updatable = 1;
    } else {
        e->Insertable = tf.Insertable;
        e->Updatable = tf.Updatable && !e->AutoUpdate;
    }
    q->IdentityAvail = q->AutoUpdateAvail = q->MustInsertAvail = CSS_AVAIL_YES;
    q->InsertableAvail = q->UpdatableAvail = CSS_AVAIL_YES;
}

// Appends element `e` at the end of the request's chain.
void Chain(CSS_ColRec* q, CSS_ColEle*** next, CSS_ColEle* e)
{
    e->pNext = nullptr;
    **next = e;
    *next = &e->pNext;
    ++q->NumCols;
}

CSS_ColEle* NewElement(KQT_HHEAP heap, size_t bytes)
{
    void* p = nullptr;
    if (memgfloc()->MemHeapAllocEntryLong(heap, static_cast<uint32_t>(bytes), &p) != 0 || !p)
        return nullptr;
    return static_cast<CSS_ColEle*>(p);
}

template <class K>
int16_t ProcColumns(IfxCall& c, CSS_ColRec* q, const IfxNames& n)
{
    IfxObjEQC in{q->pTbl->DBMSIntID};
    typename K::ColRec out{};
    if (int16_t rc = IfxStatementFor(c, "CSSGCOL", 1, q->pTbl->pDBAlias))
        return rc;
    CSS_ColEle** next = &q->pCols;
    int32_t rows = 0;
    int16_t rc = IfxRowLoop(c, IFX_TBLEQC, in, IFX_COLREC, out, &rows, [&]() -> int16_t {
        CSS_ColEle* e = NewElement(q->hColHeap, sizeof(CSS_ColEle));
        if (!e)
            return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "GetColEle Cid=%s,Tbl=%s", n.Cid, n.Name);
        // The catalog gives every column a name and a length above 0 (the
        // type code 0 is CHAR): a row without them (a NULL arrives empty or
        // 0) is damaged, not a column.
        if (!IfxNamed(out.ColName, c.R.Name, e->ColName, sizeof e->ColName))
            return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "ColName");
        if (out.ColLen == 0)
            return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "ColLen");
        if (out.DftType.C != ' ' && out.DftType.C != '\0') {
            e->DefaultData = 1;
            e->DefaultType = 'X';
        } else {
            e->DefaultType = ' ';
        }
        MapColumn(q, e, out.ColType, static_cast<uint16_t>(out.ColLen), true);
        e->ColNo = out.ColNum;
        Chain(q, &next, e);
        return 0;
    });
    if (rc)
        return rc;
    if (rows == 0)
        return IfxNotFound(c, __LINE__, "Cid=%s,Tbl=%s", n.Cid, n.Name);
    // The catalog counts a table's columns with the table: rows that
    // disagree with that count are a damaged catalog, not a shorter table.
    if (q->pTbl->CntCols > 0 && rows != q->pTbl->CntCols)
        return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "CntCols");
    q->DefaultTypeAvail = q->DefaultDataAvail = q->LabelAvail = CSS_AVAIL_UNKNOWN;
    return IfxSuccess(c, __LINE__);
}

// One name of the describe text, always delimited (quotes doubled).
bool Delimited(IfxCall& c, const char* name, std::string* out)
{
    char buf[80] = {};
    size_t cap = static_cast<size_t>(c.R.Desc);
    if (rdbgfloc()->RDBBldDelimID(c.Conn, name ? name : "", buf, static_cast<uint32_t>(cap)) != 0 ||
        strnlen(buf, cap) >= cap)
        return false;
    *out += buf;
    return true;
}

// A remote table: its columns as the database describes "select * from" it.
int16_t DescribedColumns(IfxCall& c, CSS_ColRec* q, const IfxNames& n)
{
    const s_CSS_IntTbl* tbl = q->pTbl;
    std::string text = " select * from ";
    if (!Delimited(c, tbl->pCID ? tbl->pCID->pQualName : "", &text) || !(text += ":", true) ||
        !Delimited(c, n.Cid, &text) || !(text += ".", true) || !Delimited(c, n.Name, &text))
        return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "DescribeText");
    s_DSQLDescribe* desc = nullptr;
    KQT_HRTN mem{};
    auto* dsq = static_cast<DSQ_PubFunc*>(EnvBind.pCompVec[KQT_COMP_DSQ]);
    int16_t rc = dsq->DSQLDescribe(c.Td(), c.Conn, text.c_str(), static_cast<int16_t>(text.size()), &desc, &mem);
    if (rc == RDB_NO_SUCH_OBJECT)
        return IfxNotFound(c, __LINE__, "Cid=%s,Tbl=%s", n.Cid, n.Name);
    if (rc)
        return IfxFailTail(c, rc, __LINE__);
    // The description is given back on every exit from here.
    struct Free {
        KQT_HRTN h;
        ~Free() { rdbgfloc()->RDBFreeMem(h); }
    } keep{mem};
    CSS_ColEle** next = &q->pCols;
    int32_t count = desc ? desc->NumCols : 0;
    for (int32_t i = 0; i < count; ++i) {
        const s_DSQLDescCol& d = desc->Col[i];
        CSS_ColEle* e = NewElement(q->hColHeap, sizeof(CSS_ColEle));
        if (!e)
            return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "GetColEle Cid=%s,Tbl=%s", n.Cid, n.Name);
        e->DefaultType = ' ';
        MapColumn(q, e, d.SQLType, static_cast<uint16_t>(d.Len), false);
        e->ColNo = static_cast<int16_t>(i + 1);
        IfxVar<CSS_NAME_LEN - 1> name{};
        IfxSetCut(name, d.Name);
        IfxTrim(name, c.R.Name, e->ColName, sizeof e->ColName);
        Chain(q, &next, e);
    }
    if (count == 0)
        return IfxNotFound(c, __LINE__, "Cid=%s,Tbl=%s", n.Cid, n.Name);
    q->DefaultTypeAvail = q->DefaultDataAvail = q->LabelAvail = CSS_AVAIL_NO;
    return IfxSuccess(c, __LINE__);
}

bool CharType(int t) { return t == IFX_CHAR || t == IFX_NCHAR || t == IFX_VARCHAR || t == IFX_NVARCHAR; }

// The default of a row into the element: its type letter and text.
void SetDefault(CSS_ColEle* e, char dftType, const char* text, int32_t len, const s_CSSIntCol& col)
{
    if (dftType == '-' || dftType == '\0')
        return;
    e->DefaultData = 1;
    e->DefaultSize = len;
    static const char kLetters[][2] = {{'C', 'C'}, {'L', 'V'}, {'N', 'N'}, {'S', 'D'}, {'T', 'T'}, {'U', 'U'}};
    for (const auto& l : kLetters)
        if (l[0] == dftType)
            e->DefaultType = static_cast<uint8_t>(l[1]);
    std::string v(text, static_cast<size_t>(len));
    if (dftType == 'L' && CharType(col.DBMSIntType)) {
        if (len <= 0)
            v = " ";
        else if (len > col.Len)
            v.erase(v.find_last_not_of(' ') + 1);
    } else if (dftType == 'L') {
        // A numeric literal is kept as "length value": the value follows
        // the first blank, without a '$' directly after it.
        size_t blank = v.find(' ');
        if (blank != std::string::npos) {
            size_t from = blank + 1 + (v.compare(blank + 1, 1, "$") == 0 ? 1 : 0);
            v = v.substr(from);
            v.erase(v.find_last_not_of(' ') + 1);
        }
    }
    e->DefaultSize = static_cast<int32_t>(v.size());
    std::memcpy(e->DefValue, v.data(), v.size());
    e->DefValue[v.size()] = '\0';
}

template <class K>
int16_t ExtColumns(IfxCall& c, CSS_ColRec* q, const IfxNames& n)
{
    s_CSS_IntTbl* tbl = q->pTbl;
    const s_CSS_IntColArray* cols = CssTblCols(tbl);
    int cached = cols ? cols->NumCols : 0;
    IfxObjEQC in{tbl->DBMSIntID};
    typename K::ColExp out{};
    if (int16_t rc = IfxStatementFor(c, "CSSECOL", 1, tbl->pDBAlias))
        return rc;
    CSS_ColEle** next = &q->pCols;
    int32_t rows = 0;
    int16_t rc = IfxRowLoop(c, IFX_TBLEQC, in, IFX_COLEXP, out, &rows, [&]() -> int16_t {
        // The i-th row belongs to the i-th cached column.
        if (q->NumCols >= cached)
            return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "CntCols");
        int32_t len = std::clamp<int32_t>(out.Deftext.Len, 0, IFX_DFT_TEXT);
        CSS_ColEle* e = NewElement(q->hColHeap, CssColEleBytes(static_cast<size_t>(std::max(len, 1))));
        if (!e)
            return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "%s.%s", n.Cid, n.Name);
        const s_CSSIntCol& col = cols->Col[q->NumCols];
        e->ColNo = out.ColNumber;
        e->DefaultType = ' ';
        Chain(q, &next, e);
        SetDefault(e, out.DftType.C, out.Deftext.Text, len, col);
        s_Ifx72_ColRec* x = IfxAuxEle(e->DBMS);
        char text[CSS_NAME_LEN];
        if (out.BlobType.C != '-' && out.BlobType.C != '\0') {
            x->BlobType = out.BlobType.C;
            IfxTrim(out.Blob, c.R.Name, text, sizeof text);
            if (int16_t r = IfxSink(c, __LINE__, text, &x->pBlobName, text))
                return r;
        }
        if (out.ObjSta.C != '-' && out.ObjSta.C != '\0') {
            x->NncState = out.ObjSta.C;
            IfxTrim(out.Owner, c.R.Owner, text, sizeof text);
            if (int16_t r = IfxSink(c, __LINE__, text, &x->pNncCid, "Nnc_Uid"))
                return r;
            IfxTrim(out.Nnc, c.R.Name, text, sizeof text);
            if (int16_t r = IfxSink(c, __LINE__, text, &x->pNncName, "Nnc_Nam"))
                return r;
            // The name Informix gives a constraint it names itself.
            e->NncSysName = std::string(text) == "n" + std::to_string(tbl->DBMSIntID) + "_" +
                                                     std::to_string(out.NncId);
        }
        return 0;
    });
    if (rc)
        return rc;
    if (rows == 0)
        return IfxNotFound(c, __LINE__, "%s.%s", n.Cid, n.Name);
    q->DefaultTypeAvail = q->DefaultDataAvail = q->DefaultValueAvail = CSS_AVAIL_YES;
    return IfxSuccess(c, __LINE__);
}

// The columns that the cached array, the element chain (or the data
// definition columns) and the table's count all have.
int CommonCount(const s_CSS_IntColArray* cols, const s_CSS_IntTbl* tbl)
{
    return std::min<int>(cols ? cols->NumCols : 0, tbl ? tbl->CntCols : 0);
}

}  // namespace

void IfxDecodeLength(CSS_ColEle* e, int code, int encoded)
{
    const int L = encoded & 0xffff, hi = (L >> 8) & 0xff, q = L & 0xff, s = q / 16, en = q % 16;
    // A qualifier whose end comes before its start, or more digits in its
    // end fields than in the whole, is damaged: counted as none.
    const int span = std::max(en - s, 0);
    switch (code) {
    case IFX_DECIMAL:
    case IFX_MONEY:
        e->Precision = static_cast<int16_t>(hi);
        e->Scale = static_cast<int16_t>(q);
        e->Len = std::min((hi + (q % 2) + 2) / 2, 16) + 6;
        if (code == IFX_DECIMAL && q == 255) {
            e->Scale = 0;
            e->DataType = 37;
        }
        break;
    case IFX_VARCHAR:
    case IFX_NVARCHAR:
        e->Len = q;
        e->DBMSLen = hi * 65536 + q;
        break;
    case IFX_DATETIME:
        e->Precision = static_cast<int16_t>(q);
        e->DBMSLen = s * 256 + en;
        e->Len = std::min((span + (s == 0 ? 4 : 2) + 2) / 2, 16) + 8;
        break;
    case IFX_INTERVAL:
        e->Precision = static_cast<int16_t>(q);
        e->Scale = static_cast<int16_t>(std::max(hi - span, 0));
        e->DBMSLen = e->Scale * 65536 + s * 256 + en;
        e->Len = std::min((span + e->Scale + 2) / 2, 16) + 8;
        e->DataType = q < 64 ? 60 : 61;
        break;
    default:
        // A plain length is the catalog's smallint as it stands: one below
        // 0 is a damaged row, which catalog services refuses.
        e->DBMSLen = static_cast<int16_t>(L);
        e->Len = std::min(L, 32767);
        break;
    }
    if (e->Class == 9)
        e->Len = 32;
}

int16_t IfxGCol(CSS_HCONN hCtlgConn, CSS_ColRec* q)
{
    IfxCall c('c', "GCol", "BaseCols Failure", hCtlgConn);
    IfxNames n = IfxNamesOf(q->pTbl);
    if (int16_t rc = IfxTblStart(c, __LINE__, q->pTbl, n))
        return rc;
    if (CssTblFlagsOf(q->pTbl).RemoteObj)
        return DescribedColumns(c, q, n);
    return IfxIs921() ? ProcColumns<Ifx921>(c, q, n) : ProcColumns<Ifx723>(c, q, n);
}

int16_t IfxECol(CSS_HCONN hCtlgConn, CSS_ColRec* q)
{
    IfxCall c('c', "ECol", "Get ExtCols Failure", hCtlgConn);
    IfxNames n = IfxNamesOf(q->pTbl);
    if (int16_t rc = IfxTblStart(c, __LINE__, q->pTbl, n))
        return rc;
    return IfxIs921() ? ExtColumns<Ifx921>(c, q, n) : ExtColumns<Ifx723>(c, q, n);
}

int16_t IfxIntCOL(s_CSS_IntColArray* cols, s_CSS_IntTbl* tbl, CSS_ColRec* q, int16_t phase)
{
    IfxCall c('c', "IntCOL", "Update Fields Failure", nullptr);
    IfxNames n = IfxNamesOf(tbl);
    IfxEntry(c, __LINE__, "%s.%s", n.Cid, n.Name);
    if (phase == 0 && cols && q) {
        // The columns as read (GCol): each keeps its catalog number, by
        // which keys and checks name it.
        CSS_ColEle* e = q->pCols;
        for (int i = 0; i < cols->NumCols && e; ++i, e = e->pNext)
            if (s_CSS_IntAuxCol* aux = cols->Col[i].pAuxData)
                IfxAuxCol(aux->DBMS)->ColNo = e->ColNo;
    }
    if (phase != 1 || !cols || !q)
        return IfxSuccess(c, __LINE__);
    int limit = CommonCount(cols, tbl);
    CSS_ColEle* e = q->pCols;
    for (int i = 0; i < limit && e; ++i, e = e->pNext) {
        s_CSS_IntAuxCol* aux = cols->Col[i].pAuxData;
        if (!aux)
            continue;
        const s_Ifx72_ColRec* x = IfxAuxEle(e->DBMS);
        // The columns are published: the data definition member copies
        // these on other threads, under the record mutex. The dbspace is
        // located before it is taken.
        s_CSSIntDbs* spc = nullptr;
        if (x->pBlobName)
            IfxLocateDbs(tbl->pDBAlias, x->pBlobName, &spc);
        s_Ifx72_Col* a = IfxAuxCol(aux->DBMS);
        CssDriverPartWrite([&] {
            a->pBlobName = x->pBlobName;
            a->pNncCid = x->pNncCid;
            a->pNncName = x->pNncName;
            a->NncState = x->NncState;
            a->BlobType = x->BlobType;
            a->NncSysName = e->NncSysName ? 'S' : 'E';
            if (a->pBlobName)
                a->pBlobSpc = spc;
        });
    }
    return IfxSuccess(c, __LINE__);
}

int16_t IfxDdlCOL(s_CSS_IntColArray* cols, s_CSS_IntTbl* tbl, s_CSSDDL_Column* d, int16_t)
{
    IfxCall c('c', "DdlCOL", "Update Fields Failure", nullptr);
    IfxNames n = IfxNamesOf(tbl);
    IfxEntry(c, __LINE__, "%s.%s", n.Cid, n.Name);
    int limit = CommonCount(cols, tbl);
    for (int i = 0; i < limit && d; ++i, d = d->pNext) {
        const s_CSS_IntAuxCol* aux = cols->Col[i].pAuxData;
        if (!aux)
            continue;
        const s_Ifx72_Col* a = IfxAuxCol(const_cast<s_CSS_IntAuxCol*>(aux)->DBMS);
        s_Informix723_Col* x = IfxDdlCol(d->DbmsData);
        // written by attribute fetches: copied under the record mutex
        CssDriverPartRead([&] {
            x->pDBSName = a->pBlobName;
            x->pNncOwner = a->pNncCid;
            x->pNncName = a->pNncName;
            x->NncSysName = a->NncSysName;
            x->ObjState = a->NncState;
        });
    }
    return IfxSuccess(c, __LINE__);
}
