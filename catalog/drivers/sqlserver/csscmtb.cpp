// csscmtb - tables and views of the SQL Server drivers (module csscm80t): one
// table or view located by creator and name (GTbl, CSSGETOBJECT, or
// CSSCIDOBJECT once the creator's number is known), its extended attributes
// and view text (ETbl, CSSEXPOBJECT and CSSGETVIEW), the text of a cached
// view in a buffer of its own (VTxt, CSSEXPVIEW and CSSGETVIEW) and the
// driver's part of a cached table (IntTBL: its file groups or segment).
// The Sybase drivers run the same members on their own records (the
// segment, trigger and check numbers, the lock scheme; view text pieces
// padded to their DataLen).
#include "cssmint.h"

#include <algorithm>
#include <climits>
#include <string>

namespace {

// The columns of the procedures' results, by release.
struct TblCols {
    int CidNum, ObjNum, MaxColId, ColCount, Status, SysStat, Type, Cat, User, Name;
};
constexpr TblCols kGet80 = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
constexpr TblCols kGet65 = {0, 1, -1, -1, 2, -1, 3, -1, 4, 5};

const char* AliasOf(const s_CSS_IntDBAlias* dba) { return dba && dba->pName ? dba->pName : ""; }
const char* CidOf(const s_CSS_IntCID* cid) { return cid && cid->pCIDName ? cid->pCIDName : ""; }

// A text result sunk into *out: false when the sink refuses it.
bool Sink(const MssRec& r, int col, const char** out)
{
    int32_t n = 0;
    const char* t = r.Text(col, &n);
    std::string s(t, static_cast<size_t>(n));
    return memgfloc()->MemSinkString(s.c_str(), out) == 0;
}

// The kind, flags and states of a located object from its type letter.
void SetKind(CSS_TblRec* q, char type, bool readOnly, const s_RDBConnCB* conn)
{
    CSS_ObjRec* o = q->pBldObj;
    switch (type) {
    case 'S':
    case 'U':
        o->Type = q->Type = 'T';
        q->Status = 'V';
        q->Updatable = q->Insertable = q->Deletable = type == 'U' && !readOnly;
        q->UpdatableAvail = q->InsertableAvail = q->DeletableAvail = CSS_AVAIL_YES;
        q->BaseTblAvail = CSS_AVAIL_NO;
        break;
    case 'V':
        o->Type = q->Type = q->Status = 'V';
        q->Updatable = q->Insertable = q->Deletable = 0;
        q->UpdatableAvail = q->InsertableAvail = q->DeletableAvail = CSS_AVAIL_UNKNOWN;
        q->RowCountAvail = CSS_AVAIL_NO;
        break;
    default:
        break;
    }
    q->PosUpdDel = !(conn && conn->pAttr && conn->pAttr->PositionedUpd == 'N');
}

// 2000 and 7.0: the driver's part of the request; the column number map
// when the numbers have gaps. False when the map cannot be had.
bool SetAux80(MssCall& c, CSS_TblRec* q, const MssRec& out, const TblCols& k)
{
    q->TblAux.DBMSType = 'G';
    q->TblAux.DBMSRel = c.R.Ver;
    s_AuxMss80* a = MssAux80(q->TblAux);
    a->TblStat = out.Int(k.Status);
    a->TblSStat = static_cast<int16_t>(out.Int(k.SysStat));
    a->TblCat = static_cast<int16_t>(out.Int(k.Cat));
    a->MaxColId = static_cast<int16_t>(out.Int(k.MaxColId));
    q->CntCols = static_cast<int16_t>(out.Int(k.ColCount));
    if (q->CntCols == a->MaxColId)
        return true;
    CSS_DescBlk* anchor = MssAnchor();
    void* map = nullptr;
    if (a->MaxColId < 1 || !anchor ||
        memgfloc()->MemEHeapAllocEntry(anchor->hRECCache, 2u * static_cast<uint32_t>(a->MaxColId), &map) != 0 ||
        !map)
        return false;
    // A number no column row fills stays -1: a key or check naming it finds
    // no column (never the first one).
    std::fill_n(static_cast<int16_t*>(map), a->MaxColId, static_cast<int16_t>(-1));
    a->pColIdSub = static_cast<int16_t*>(map);
    return true;
}

// One row's piece of view text and the bytes it takes in the text: Sybase
// 12.5.0 and 11.9.2 make a piece up to its DataLen with blanks.
struct Piece {
    const char* Text;
    int32_t Len;
    int32_t Takes;
};

// The piece of the row in `out`: false when its DataLen is negative or
// larger than any view text.
bool ViewPiece(const MssCall& c, const MssRec& out, Piece* p)
{
    p->Text = out.Text(c.R.SegShape() ? 0 : 1, &p->Len);
    p->Takes = p->Len;
    if (!c.R.Syb() || c.R.Syb11)
        return true;
    int32_t dataLen = out.Int(0);
    if (dataLen < 0 || dataLen > CSS_VIEWTEXT_MAX)
        return false;
    p->Takes = std::max(p->Len, dataLen);
    return true;
}

// Writes piece `p` at `at`: its text over the blanks it takes.
void Put(char* at, const Piece& p)
{
    std::memset(at, ' ', static_cast<size_t>(p.Takes));
    std::memcpy(at, p.Text, static_cast<size_t>(p.Len));
}

// Appends piece `p` to text, which holds *used bytes in `cap`: false when
// it would not fit, blanks included.
bool Append(char* text, int32_t cap, int32_t* used, const Piece& p)
{
    if (*used < 0 || p.Takes > cap - *used)
        return false;
    Put(text + *used, p);
    *used += p.Takes;
    return true;
}

// A view text row that is not a piece of 1 to 255 bytes (traced under SL16,
// with a notice for the caller; 6.5's are left out unsaid).
bool BadPiece(MssCall& c, int32_t len, const char* alias, const char* cid, const char* name)
{
    if (len >= 1 && len <= 255)
        return false;
    if (c.R.Mss65)
        return true;
    if (KqtTrcLevelOn(&c.Fr.f, 16))
        KqtTrc(&c.Fr.f, c.Site, "SL16", __LINE__, "Bad Text Record Len %s.%s.%s SPLen=%hd", alias, cid, name,
               static_cast<int16_t>(len));
    MssPieceSkipped(c, std::string("view ") + cid + "." + name, len, len);
    return true;
}

// A text result sunk into *out: 0, or the refusal naming `what`.
int16_t SinkOr(MssCall& c, const MssRec& out, int col, const char** sunk, const char* what)
{
    return Sink(out, col, sunk) ? 0 : MssRefuse(c, CSSERR_STRSINKFAIL, __LINE__, "%s", what);
}

// The Sybase part of the request from CSSEXPOBJECT's row: statuses, counts,
// trigger and check numbers, the segment (and from 11.9.2 on the page
// settings). The table's check mark is only ever set here.
template <class A>
int16_t SybExpTable(MssCall& c, CSS_TblRec* q, s_CSS_IntTbl* tbl, const MssRec& out, A* a)
{
    a->TblStat = static_cast<int16_t>(out.Int(0));
    a->TblStat2 = static_cast<decltype(a->TblStat2)>(out.Int(1));
    q->CntCols = static_cast<int16_t>(out.Int(2));
    q->RowCount = out.Int(3);
    a->DTrigid = out.Int(4);
    a->ITrigid = out.Int(5);
    a->UTrigid = out.Int(6);
    q->DelTCnt = a->DTrigid != 0;
    q->InsTCnt = a->ITrigid != 0;
    q->UpdTCnt = a->UTrigid != 0;
    a->TChkid = out.Int(7);
    if (a->TChkid > 0)
        CssMarkTblChecks(tbl, true);
    a->SegStatus = out.Int(8);
    a->SegId = out.Int(9);
    return SinkOr(c, out, 10, &a->pSegName, "SegName");
}

// ETbl for a table: row count, trigger counts, file groups (6.5 and Sybase: segment).
int16_t ExpTable(MssCall& c, CSS_TblRec* q, s_CSS_IntTbl* tbl, MssRec& in, const char* alias, const char* cid,
                 const char* name)
{
    MssRec out(c.List(MSS_TBLEXP));
    if (int16_t rc = MssStatementFor(c, "CSSEXPOBJECT", 1, tbl->pDBAlias, false))
        return rc;
    int16_t rc = MssOneRow(c, &in, out);
    if (rc == RDB_END_OF_DATA)
        return MssNotFound(c, __LINE__, c.R.ETblNotFound, alias, cid, name);
    if (rc)
        return MssFailTail(c, rc, __LINE__, false);
    q->GetDBMSAux = 'Y';
    q->TblAux.DBMSType = c.R.Syb() ? 'S' : 'G';
    q->TblAux.DBMSRel = c.R.Ver;
    q->TrigCntAvail = CSS_AVAIL_YES;
    q->RowCountAvail = CSS_AVAIL_YES;
    q->UpdRqBlk.GetRowCount = 1;
    if (c.R.Syb11) {
        if (int16_t rc = SybExpTable(c, q, tbl, out, SybAux11(q->TblAux)))
            return rc;
        return MssSuccess(c, __LINE__, c.R.ETblExit);
    }
    if (c.R.Syb()) {
        s_AuxSyb125* a = SybAux125(q->TblAux);
        if (int16_t rc = SybExpTable(c, q, tbl, out, a))
            return rc;
        a->MaxRowPage = static_cast<int16_t>(out.Int(11));
        a->ResPageGap = static_cast<int16_t>(out.Int(12));
        a->ExpRowSize = static_cast<int16_t>(out.Int(13));
        return MssSuccess(c, __LINE__, c.R.ETblExit);
    }
    if (c.R.Mss65) {
        s_AuxMss65* a = MssAux65(q->TblAux);
        a->TblStat = out.Int(0);
        q->CntCols = static_cast<int16_t>(out.Int(1));
        q->RowCount = out.Int(2);
        a->DTrigid = out.Int(3);
        a->ITrigid = out.Int(4);
        a->UTrigid = out.Int(5);
        q->DelTCnt = a->DTrigid != 0;
        q->InsTCnt = a->ITrigid != 0;
        q->UpdTCnt = a->UTrigid != 0;
        a->TblCat = static_cast<int16_t>(out.Int(6));
        a->SegStatus = out.Int(7);
        a->SegId = out.Int(8);
        CssMarkTblChecks(tbl, true);
        if (!Sink(out, 9, &a->pSegName))
            return MssRefuse(c, CSSERR_STRSINKFAIL, __LINE__, "SegName");
        return MssSuccess(c, __LINE__, c.R.ETblExit);
    }
    s_AuxMss80* a = MssAux80(q->TblAux);
    q->RowCount = out.Int(0);
    q->DelTCnt = static_cast<int16_t>(out.Int(1));
    q->InsTCnt = static_cast<int16_t>(out.Int(2));
    q->UpdTCnt = static_cast<int16_t>(out.Int(3));
    a->FillFact = static_cast<uint8_t>(out.Int(4));
    a->GrpId = out.Int(5);
    a->GrpStatus = out.First(7);
    a->TxtId = out.Int(8);
    a->TxtStatus = out.First(10);
    CssMarkTblChecks(tbl, (a->TblCat & 0x80) != 0);
    if (!Sink(out, 6, &a->pGrpName))
        return MssRefuse(c, CSSERR_STRSINKFAIL, __LINE__, "FileGrpName");
    if (a->TxtId != 0 && !Sink(out, 9, &a->pTxtName))
        return MssRefuse(c, CSSERR_STRSINKFAIL, __LINE__, "TextGrpName");
    return MssSuccess(c, __LINE__, c.R.ETblExit);
}

// ETbl for a view: its text appended to the caller's buffer, which it must
// not leave.
int16_t ExpView(MssCall& c, CSS_TblRec* q, s_CSS_IntTbl* tbl, MssRec& in, const char* alias, const char* cid,
                const char* name)
{
    MssRec out(c.List(MSS_VUETXT));
    if (int16_t rc = MssStatementFor(c, "CSSGETVIEW", 1, tbl->pDBAlias, false))
        return rc;
    if (int16_t rc = MssOpen(c, &in, out))
        return MssFailTail(c, rc, __LINE__, false);
    int32_t rows = 0;
    CSS_ViewText* vt = q->pViewText;
    for (int16_t rc; (rc = MssFetch(c, out)) != RDB_END_OF_DATA; out.Zero()) {
        if (rc)
            return MssFailTail(c, rc, __LINE__, false);
        ++rows;
        Piece p{};
        if (!ViewPiece(c, out, &p))
            return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "DataLen");
        // Sybase pieces may be empty: their DataLen's blanks still count.
        if ((!c.R.Syb() && BadPiece(c, p.Len, alias, cid, name)) || !vt)
            continue;
        if (!Append(vt->ViewText, CSS_VIEWTEXT_MAX, &vt->LenViewText, p))
            return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "TextOverflow");
    }
    MssClose(c);
    if (rows == 0)
        return MssNotFound(c, __LINE__, c.R.ETblNotFound, alias, cid, name);
    return MssSuccess(c, __LINE__, c.R.ETblExit);
}

// The capacity of a view's text: the cached one, else from CSSEXPVIEW
// (ViewLen + 1, 2000 and 7.0 raised to a multiple of 8). 0 or the exit's result.
int16_t ViewCapacity(MssCall& c, s_CSS_IntTbl* tbl, MssRec& in, int32_t* cap, const char* alias, const char* cid,
                     const char* name)
{
    *cap = tbl->VueTextLen;
    if (*cap >= 1)
        return 0;
    MssRec out(c.List(MSS_VUEEXP));
    if (int16_t rc = MssStatementFor(c, "CSSEXPVIEW", 1, tbl->pDBAlias, false))
        return rc;
    int16_t rc = MssOneRow(c, &in, out);
    if (rc == RDB_END_OF_DATA)
        return MssNotFound(c, __LINE__, "%s.%s.%s", alias, cid, name);
    if (rc)
        return MssFailTail(c, rc, __LINE__, false);
    int32_t len = out.Int(0);
    if (len < 0 || len > INT32_MAX - 1024)
        return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "ViewLen");
    *cap = c.R.Mss65 || c.R.Syb() ? len + 1 : (len + 8) & ~7;
    tbl->VueTextLen = *cap;
    return 0;
}

}  // namespace

int16_t MssGTbl(CSS_HCONN hCtlgConn, CSS_TblRec* q)
{
    MssCall c('t', "GTbl", "Get BaseTable Failure", hCtlgConn);
    c.DiagTrace = c.R.Syb();
    CSS_ObjRec* o = q->pBldObj;
    s_CSS_IntCID* cid = o->pCID;
    MssEntry(c, __LINE__,
             c.R.Pick("%s.%s.%s", "%s.%s.%s", "Entered DBAlias=%s Cid=%s Obj=%s",
                      "Get BaseTable Entered DBAlias=%s Cid=%s Obj=%s"),
             AliasOf(o->pDBA), CidOf(cid), o->OName);
    const char* notFound = c.R.Syb() ? "Cid=%s,Tbl=%s" : "%s.%s";
    if (!c.Svc)
        return MssNoBlock(c, __LINE__);
    MssRec in(c.List(MSS_TBLSQC)), out(c.List(MSS_TBLREC));
    auto cidNum = static_cast<int16_t>(cid ? cid->DBMSIntID : 0);
    in.SetInt(0, cidNum);
    // A name longer than the release's names cannot be found in it.
    if (!in.SetText(1, CidOf(cid)) || !in.SetText(2, o->OName))
        return MssNotFound(c, __LINE__, notFound, CidOf(cid), o->OName);
    if (int16_t rc = MssStatementFor(c, cidNum > 0 ? "CSSCIDOBJECT" : "CSSGETOBJECT", 3, o->pDBA, false))
        return rc;
    int16_t rc = MssOneRow(c, &in, out);
    if (rc == RDB_END_OF_DATA)
        return MssNotFound(c, __LINE__, notFound, CidOf(cid), o->OName);
    if (rc)
        return MssFailTail(c, rc, __LINE__, false);
    // Sybase's record is 6.5's: no column counts, no category.
    const bool short65 = c.R.Mss65 || c.R.Syb();
    const TblCols& k = short65 ? kGet65 : kGet80;
    char name[CSS_NAME_LEN];
    if (!MssNamed(out, k.User, q->CName, sizeof q->CName))
        return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "CName");
    if (!MssNamed(out, k.Name, name, sizeof name))
        return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "TName");
    std::memcpy(q->TName, name, sizeof name);
    std::memcpy(o->OName, name, sizeof name);
    if (cid && cid->DBMSIntID == 0)
        cid->DBMSIntID = static_cast<int16_t>(out.Int(k.CidNum));
    o->DBMSIntID = q->DBMSIntID = out.Int(k.ObjNum);
    q->LabelAvail = CSS_AVAIL_NO;
    q->RowCountAvail = CSS_AVAIL_UNKNOWN;
    q->TrigCntAvail = CSS_AVAIL_UNKNOWN;
    bool readOnly;
    if (short65) {
        readOnly = (out.Int(k.Status) & 0x0100) != 0;
    } else {
        if (!SetAux80(c, q, out, k))
            return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "pColIdSub");
        readOnly = (out.Int(k.SysStat) & 0x8100) == 0x8100;
    }
    SetKind(q, out.First(k.Type), readOnly, hCtlgConn);
    return MssSuccess(c, __LINE__, c.R.GTblExit);
}

int16_t MssETbl(CSS_HCONN hCtlgConn, CSS_TblRec* q)
{
    MssCall c('t', "ETbl", "Get ExtTable Failure", hCtlgConn);
    c.DiagTrace = c.R.Syb();
    s_CSS_IntObj* obj = q->pObj;
    s_CSS_IntTbl* tbl = obj ? obj->pTbl : nullptr;
    const char* alias = obj ? AliasOf(obj->pDBAlias) : "";
    const char* cid = obj ? CidOf(obj->pCID) : "";
    const char* name = obj && obj->pObjName ? obj->pObjName : "";
    MssEntry(c, __LINE__, c.R.ETblEntry, alias, cid, name);
    if (!c.Svc)
        return MssNoBlock(c, __LINE__);
    if (!tbl)
        return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "pTbl");
    MssRec in(c.List(MSS_TBLEQC));
    in.SetInt(0, q->DBMSIntID);
    if (tbl->Type == 'T')
        return ExpTable(c, q, tbl, in, alias, cid, name);
    if (tbl->Type == 'V' && q->UpdRqBlk.GetViewStatus)
        return ExpView(c, q, tbl, in, alias, cid, name);
    return MssSuccess(c, __LINE__, c.R.ETblExit);
}

int16_t MssVTxt(CSS_HCONN hCtlgConn, s_CSS_ViewRec* q)
{
    MssCall c('t', "VTxt", "Get VueText Failure", hCtlgConn);
    s_CSS_IntTbl* tbl = q->pTbl;
    MssNames nm = MssNamesOf(tbl);
    const char *alias = nm.Alias, *cid = nm.Cid, *name = nm.Name;
    if (int16_t rc = MssTblStart(c, __LINE__, tbl, nm, "%s.%s.%s"))
        return rc;
    MssRec in(c.List(MSS_TBLEQC)), out(c.List(MSS_VUETXT));
    in.SetInt(0, tbl->DBMSIntID);
    int32_t cap = 0;
    if (int16_t rc = ViewCapacity(c, tbl, in, &cap, alias, cid, name))
        return rc;
    if (int16_t rc = MssStatementFor(c, "CSSGETVIEW", 1, tbl->pDBAlias, false))
        return rc;
    CssTextArea buf{512};   // grows in steps of 512 bytes
    if (!buf.Reserve(cap))
        return MssNoElement(c, __LINE__, "ViewTextArea");
    auto fail = [&](int16_t rc) {
        buf.Release();
        q->LenViewText = 0;
        q->pViewText = nullptr;
        return rc;
    };
    if (int16_t rc = MssOpen(c, &in, out))
        return fail(MssFailTail(c, rc, __LINE__, false));
    int32_t rows = 0;
    for (int16_t rc; (rc = MssFetch(c, out)) != RDB_END_OF_DATA; out.Zero()) {
        if (rc)
            return fail(MssFailTail(c, rc, __LINE__, false));
        ++rows;
        Piece p{};
        if (!ViewPiece(c, out, &p))
            return fail(MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "DataLen"));
        if (!c.R.Syb() && BadPiece(c, p.Len, alias, cid, name))
            continue;
        if (!buf.Add(p.Text, p.Len, p.Takes))
            return fail(MssNoElement(c, __LINE__, "ViewTextArea"));
    }
    MssClose(c);
    if (rows == 0)
        return fail(MssNotFound(c, __LINE__, "%s.%s.%s", alias, cid, name));
    // Sybase hands the whole buffer over, its size in LenViewText.
    if (!c.R.Syb() && !buf.Fit())
        return fail(MssNoElement(c, __LINE__, "ViewTextArea"));
    q->LenViewText = c.R.Syb() ? buf.Cap : buf.Used + 1;
    q->pViewText = buf.Text;
    return MssSuccess(c, __LINE__, c.R.Pick("Success", "Success", "Exit", "Success"));
}

namespace {

// Locates a segment of the cached table's alias. The segment is optional: a
// failed lookup leaves *seg empty and the error area as it was before.
void LocateSeg(s_CSS_IntTbl* tbl, const char* name, s_CSSIntSeg** seg)
{
    *seg = nullptr;
    CSS_PubFunc* css = cssgfloc();
    if (!name || !css || !css->pCSSCacheLocSeg)
        return;
    ENV_ThrdDesc* td = envgfloc()->EnvGetTLS();
    ERR_ExtErr keep{};
    if (td)
        keep = td->Edata;
    if (css->pCSSCacheLocSeg(tbl->pDBAlias, name, seg) != 0) {
        *seg = nullptr;
        if (td)
            td->Edata = keep;
    }
}

// The lock scheme of a Sybase table from its second status: all pages
// unless data pages (0x4000) or data rows (0x8000) are marked alone.
char SybLockType(int32_t stat2)
{
    if (stat2 & 0x2000)
        return 'A';
    if (stat2 & 0x4000)
        return 'P';
    if (stat2 & 0x8000)
        return 'R';
    return 'A';
}

}  // namespace

int16_t MssIntTBL(s_CSS_IntTbl* tbl, CSS_TblRec*, int16_t phase)
{
    MssCall c('t', "IntTBL", "", nullptr);
    MssEntry(c, __LINE__, "%s.%s", tbl ? CidOf(tbl->pCID) : "", tbl && tbl->pTblName ? tbl->pTblName : "");
    if (tbl && phase == 1) {
        if (c.R.Syb11) {
            s_AuxSyb11* a = SybAux11(tbl->DBMSAuxData);
            LocateSeg(tbl, a->pSegName, &a->pSegSpc);
        } else if (c.R.Syb()) {
            s_AuxSyb125* a = SybAux125(tbl->DBMSAuxData);
            LocateSeg(tbl, a->pSegName, &a->pSegSpc);
        } else if (c.R.Mss65) {
            s_AuxMss65* a = MssAux65(tbl->DBMSAuxData);
            LocateSeg(tbl, a->pSegName, &a->pSegSpc);
        } else {
            s_AuxMss80* a = MssAux80(tbl->DBMSAuxData);
            LocateSeg(tbl, a->pGrpName, &a->pFileGrp);
            if (a->TxtId != 0)
                LocateSeg(tbl, a->pTxtName, &a->pTextGrp);
        }
    }
    return MssSuccess(c, __LINE__, "Success");
}

int16_t MssDdlTBL(s_CSS_IntTbl* tbl, s_CSSDDL_Table* obj, int16_t mode)
{
    MssCall c('t', "DdlTBL", "", nullptr);
    MssEntry(c, __LINE__, "%s.%s", tbl ? CidOf(tbl->pCID) : "", tbl && tbl->pTblName ? tbl->pTblName : "");
    // Mode 99, a view, has no storage of its own.
    if (tbl && obj && mode == 0) {
        if (c.R.Syb11) {
            const s_AuxSyb11* a = SybAux11(tbl->DBMSAuxData);
            auto* d = MssDdlPart<s_Sybase11_Tbl>(obj->DbmsData);
            d->pSegName = a->pSegName;
            d->DefSeg = a->SegStatus != 0 ? 'Y' : 'N';
        } else if (c.R.Syb()) {
            const s_AuxSyb125* a = SybAux125(tbl->DBMSAuxData);
            auto* d = MssDdlPart<s_Sybase125_Tbl>(obj->DbmsData);
            d->pSegName = a->pSegName;
            d->DefSeg = a->SegStatus != 0 ? 'Y' : 'N';
            d->LockType = SybLockType(a->TblStat2);
            d->ExpRowSize = a->ExpRowSize;
            d->ResPageGap = a->ResPageGap;
            d->MaxRowPage = a->MaxRowPage;
        } else if (c.R.Mss65) {
            const s_AuxMss65* a = MssAux65(tbl->DBMSAuxData);
            auto* d = MssDdlPart<s_Sqlserver65_Tbl>(obj->DbmsData);
            d->pSegName = a->pSegName;
            d->DefSeg = a->SegStatus != 0 ? 'Y' : 'N';
        } else {
            const s_AuxMss80* a = MssAux80(tbl->DBMSAuxData);
            auto* d = MssDdlPart<s_Sqlserver80_Tbl>(obj->DbmsData);
            d->pGrpName = a->pGrpName;
            d->DefGrp = a->GrpStatus != 0 ? 'Y' : 'N';
            d->pTxtName = a->pTxtName;
            d->DefTxt = a->TxtStatus != 0 ? 'Y' : 'N';
            d->FillFact = a->FillFact;
        }
    }
    return MssSuccess(c, __LINE__, "Success");
}
