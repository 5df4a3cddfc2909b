// cssci92t - tables and views of the Informix drivers (module cssci92t, 7.23
// cssci72t): one table, view or synonym by creator and name (GTbl,
// CSSGOBJ), a table's trigger counts, check flag and dbspace or a view's
// text for view mapping (ETbl, CSSEOBJ, CSSGVUE), the table list (TLst,
// CSSLTBL), a view's text in an area of its own (VTxt, CSSEVUE, CSSGVUE),
// the dbspace of a cached table (IntTBL) and a table's storage options in
// its data definition object (DdlTBL).
#include "cssifx.h"

#include <climits>
#include <string>

namespace {

const char* AliasOf(const s_CSS_IntDBAlias* dba) { return dba && dba->pName ? dba->pName : ""; }
const char* CidOf(const s_CSS_IntCID* cid) { return cid && cid->pCIDName ? cid->pCIDName : ""; }

// The cached object of an extended request and its names.
struct ExpNames {
    s_CSS_IntTbl* Tbl;
    const char* Alias;
    const char* Cid;
    const char* Name;
};
ExpNames ExpOf(const CSS_TblRec* q)
{
    s_CSS_IntObj* o = q->pObj;
    return {o ? o->pTbl : nullptr, o ? AliasOf(o->pDBAlias) : "", o ? CidOf(o->pCID) : "",
            o && o->pObjName ? o->pObjName : ""};
}

// Kind, flags and states of a located object from its type letter.
template <class K>
void SetKind(IfxCall& c, CSS_TblRec* q, const typename K::ObjRec& out)
{
    CSS_ObjRec* o = q->pBldObj;
    switch (out.Type.C) {
    case 'V':
        o->Type = q->Type = q->Status = 'V';
        q->Updatable = q->Insertable = q->Deletable = 0;
        q->UpdatableAvail = q->InsertableAvail = q->DeletableAvail = CSS_AVAIL_UNKNOWN;
        q->RowCountAvail = CSS_AVAIL_NO;
        break;
    case 'T': {
        o->Type = q->Type = 'T';
        q->Status = 'V';
        // Numbers below 100 are the catalog's own tables.
        q->Updatable = q->Insertable = q->Deletable = out.ObjNumId >= 100;
        q->UpdatableAvail = q->InsertableAvail = q->DeletableAvail = CSS_AVAIL_YES;
        q->BaseTblAvail = CSS_AVAIL_NO;
        s_AuxIfx72* a = IfxAuxTbl(q->TblAux);
        a->PartNum = out.TspNumId;
        a->FExt = out.FExt;
        a->NExt = out.NExt;
        a->LockLevel = out.Lock.C;
        break;
    }
    case 'P':
    case 'S':
        // The request names the synonym's target, which catalog services locates.
        o->Type = q->Type = 'S';
        IfxTrim(out.SynLoc, c.R.Loc, q->LName, sizeof q->LName);
        IfxTrim(out.SynOwner, c.R.Owner, q->CName, sizeof q->CName);
        IfxTrim(out.SynName, c.R.Name, q->TName, sizeof q->TName);
        o->PublicSyn = out.Type.C == 'S';
        q->RemoteObj = q->LName[0] != '\0';
        q->UpdatableAvail = q->InsertableAvail = q->DeletableAvail = CSS_AVAIL_UNKNOWN;
        q->LabelAvail = q->RowCountAvail = CSS_AVAIL_UNKNOWN;
        break;
    default:
        break;
    }
}

template <class K>
int16_t GTbl(IfxCall& c, CSS_TblRec* q)
{
    CSS_ObjRec* o = q->pBldObj;
    const char* cid = CidOf(o->pCID);
    typename K::ObjSQC in{};
    typename K::ObjRec out{};
    // A name longer than its field names no object of the release: never cut.
    if (!IfxSet(in.Owner, cid) || !IfxSet(in.Obj, o->OName))
        return IfxNotFound(c, __LINE__, "%s.%s", cid, o->OName);
    if (int16_t rc = IfxStatementFor(c, "CSSGOBJ", 2, o->pDBA))
        return rc;
    std::string notFound = std::string(cid) + "." + o->OName;
    if (int16_t rc = IfxOneRow(c, IFX_TBLSQC, in, IFX_TBLREC, out, __LINE__, notFound.c_str()))
        return rc;
    char name[CSS_NAME_LEN];
    if (!IfxNamed(out.Owner, c.R.Owner, q->CName, sizeof q->CName))
        return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "CName");
    if (!IfxNamed(out.TblName, c.R.Name, name, sizeof name))
        return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "TName");
    std::memcpy(q->TName, name, sizeof name);
    std::memcpy(o->OName, name, sizeof name);
    o->DBMSIntID = q->DBMSIntID = out.ObjNumId;
    q->CntCols = out.ColCount;
    q->RowCount = out.RowCount;
    q->RowCountAvail = CSS_AVAIL_YES;
    q->LabelAvail = CSS_AVAIL_NO;
    q->TrigCntAvail = CSS_AVAIL_UNKNOWN;
    q->TblAux.DBMSType = DBMS_INFORMIX;
    q->TblAux.DBMSRel = c.R.Ver;
    SetKind<K>(c, q, out);
    q->PosUpdDel = !(c.Conn && c.Conn->pAttr && c.Conn->pAttr->PositionedUpd == 'N');
    return IfxSuccess(c, __LINE__);
}

// Appends one view text piece (the first TrueLen characters, a blank after a
// piece shorter than 64) through `add`; false when `add` refuses it.
// TrueLen counts within its piece only; characters the piece lacks are blanks.
template <class Add>
bool AppendPiece(const IfxVueTxt& v, Add add)
{
    int n = std::clamp<int>(v.TrueLen, 0, IFX_VUE_PIECE);
    int have = std::clamp<int>(v.ViewText.Len, 0, IFX_VUE_PIECE);
    char piece[IFX_VUE_PIECE + 1];
    std::memset(piece, ' ', sizeof piece);
    std::memcpy(piece, v.ViewText.Text, static_cast<size_t>(std::min(n, have)));
    return add(piece, n + (n < IFX_VUE_PIECE ? 1 : 0));
}

// ETbl for a table: trigger counts, the check flag and the dbspace.
template <class K>
int16_t ExpTable(IfxCall& c, CSS_TblRec* q, const ExpNames& n, const IfxObjEQC& in)
{
    typename K::ObjExp out{};
    if (int16_t rc = IfxStatementFor(c, "CSSEOBJ", 1, n.Tbl->pDBAlias))
        return rc;
    std::string notFound = std::string(n.Alias) + "." + n.Cid + "." + n.Name;
    if (int16_t rc = IfxOneRow(c, IFX_TBLEQC, in, IFX_TBLEXP, out, __LINE__, notFound.c_str()))
        return rc;
    q->GetDBMSAux = 'Y';
    q->TblAux.DBMSType = DBMS_INFORMIX;
    q->TblAux.DBMSRel = c.R.Ver;
    q->InsTCnt = static_cast<int16_t>(out.InsTrig);
    q->UpdTCnt = static_cast<int16_t>(out.UpdTrig);
    q->DelTCnt = static_cast<int16_t>(out.DelTrig);
    q->TrigCntAvail = CSS_AVAIL_YES;
    CssMarkTblChecks(n.Tbl, out.TblChks > 0);
    char dbs[CSS_NAME_LEN];
    IfxTrim(out.DBSpName, c.R.Name, dbs, sizeof dbs);
    if (int16_t rc = IfxSink(c, __LINE__, dbs, &IfxAuxTbl(q->TblAux)->pDBSName, dbs))
        return rc;
    return IfxSuccess(c, __LINE__);
}

// ETbl for a view: its pieces appended to the caller's area, which the
// text must not leave.
int16_t ExpView(IfxCall& c, CSS_TblRec* q, const ExpNames& n, const IfxObjEQC& in)
{
    IfxVueTxt out{};
    if (int16_t rc = IfxStatementFor(c, "CSSGVUE", 1, n.Tbl->pDBAlias))
        return rc;
    CSS_ViewText* vt = q->pViewText;
    int32_t rows = 0;
    int16_t rc = IfxRowLoop(c, IFX_TBLEQC, in, IFX_VUETXT, out, &rows, [&]() -> int16_t {
        if (!vt)
            return 0;
        bool fits = AppendPiece(out, [&](const char* p, int len) {
            if (vt->LenViewText < 0 || len > CSS_VIEWTEXT_MAX - vt->LenViewText)
                return false;
            std::memcpy(vt->ViewText + vt->LenViewText, p, static_cast<size_t>(len));
            vt->LenViewText += len;
            return true;
        });
        return fits ? 0 : IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "TextOverflow");
    });
    if (rc)
        return rc;
    if (rows == 0)
        return IfxNotFound(c, __LINE__, "%s.%s.%s", n.Alias, n.Cid, n.Name);
    return IfxSuccess(c, __LINE__);
}

template <class K>
int16_t TLst(IfxCall& c, CSS_TLCtlRec* q)
{
    typename K::TltSQC in{};
    typename K::TltRec out{};
    in.Mode = q->SelMode;
    in.ObjType1.C = q->EleType1;
    in.ObjType2.C = q->EleType2;
    // Synonyms are asked for as public ('S') and private ('P').
    in.ObjType3.C = q->EleType4;
    in.ObjType4.C = q->EleType4 == 'S' ? 'P' : q->EleType4;
    IfxSetCut(in.CidPattern, q->CidName);
    IfxSetCut(in.TblPattern, q->TblName);
    if (int16_t rc = IfxStatementFor(c, "CSSLTBL", 7, q->pDBA))
        return rc;
    s_CSSTblList** next = &q->pTblList;
    int32_t rows = 0;
    int16_t rc = IfxRowLoop(c, IFX_TLTSQC, in, IFX_TLTREC, out, &rows, [&]() -> int16_t {
        void* p = nullptr;
        if (memgfloc()->MemHeapAllocEntry(q->hListHeap, sizeof(s_CSSTblList), &p) != 0 || !p)
            return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "%s.%s", q->CidName, q->TblName);
        auto* e = static_cast<s_CSSTblList*>(p);
        if (!IfxNamed(out.Owner, c.R.Owner, e->TblCreator, sizeof e->TblCreator))
            return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "TblCreator");
        if (!IfxNamed(out.TblName, c.R.Name, e->TblName, sizeof e->TblName))
            return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "TblName");
        e->TblType = out.TblType.C == 'P' ? 'S' : out.TblType.C;
        if (q->SetRowCnt)
            e->TblRowCount = out.RowCount;
        e->pNext = nullptr;
        *next = e;
        next = &e->pNext;
        return 0;
    });
    return IfxListEnd(c, __LINE__, rc, rows, q->CidName, q->TblName, &q->NumRecs);
}


// The size of a view's text area: the cached one, else from CSSEVUE (kept
// in the cache only once CSSEVUE answered). 0 or the exit's result.
int16_t ViewSize(IfxCall& c, s_CSS_IntTbl* tbl, const IfxObjEQC& in, const IfxNames& n, int32_t* size)
{
    *size = tbl->VueTextLen;
    if (*size >= 1)
        return 0;
    IfxVueRec out{};
    if (int16_t rc = IfxStatementFor(c, "CSSEVUE", 1, tbl->pDBAlias))
        return rc;
    std::string notFound = std::string(n.Alias) + "." + n.Cid + "." + n.Name;
    if (int16_t rc = IfxOneRow(c, IFX_TBLEQC, in, IFX_VUEEXP, out, __LINE__, notFound.c_str()))
        return rc;
    if (out.ViewLen < 0 || out.ViewLen > INT32_MAX - 1024)
        return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "ViewLen");
    *size = IfxAreaSize(out.ViewLen, IFX_VUE_PIECE);
    tbl->VueTextLen = *size;
    return 0;
}

}  // namespace

int16_t IfxGTbl(CSS_HCONN hCtlgConn, CSS_TblRec* q)
{
    IfxCall c('t', "GTbl", "BaseTable Failure", hCtlgConn);
    CSS_ObjRec* o = q->pBldObj;
    IfxEntry(c, __LINE__, "%s.%s.%s", o ? AliasOf(o->pDBA) : "", o ? CidOf(o->pCID) : "", o ? o->OName : "");
    if (!c.Svc)
        return IfxNoBlock(c, __LINE__);
    if (!o)
        return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "pBldObj");
    return IfxIs921() ? GTbl<Ifx921>(c, q) : GTbl<Ifx723>(c, q);
}

int16_t IfxETbl(CSS_HCONN hCtlgConn, CSS_TblRec* q)
{
    IfxCall c('t', "ETbl", "ExtTable Failure", hCtlgConn);
    ExpNames n = ExpOf(q);
    IfxEntry(c, __LINE__, "%s.%s.%s", n.Alias, n.Cid, n.Name);
    if (!c.Svc)
        return IfxNoBlock(c, __LINE__);
    if (!n.Tbl)
        return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "pTbl");
    IfxObjEQC in{q->DBMSIntID};
    if (n.Tbl->Type == 'T')
        return IfxIs921() ? ExpTable<Ifx921>(c, q, n, in) : ExpTable<Ifx723>(c, q, n, in);
    if (n.Tbl->Type == 'V' && q->UpdRqBlk.GetViewStatus)
        return ExpView(c, q, n, in);
    return IfxSuccess(c, __LINE__);
}

int16_t IfxTLst(CSS_HCONN hCtlgConn, CSS_TLCtlRec* q)
{
    IfxCall c('t', "TLst", "TblList Failure", hCtlgConn);
    IfxEntry(c, __LINE__, "%s.%s", q->CidName, q->TblName);
    if (!c.Svc)
        return IfxNoBlock(c, __LINE__);
    return IfxIs921() ? TLst<Ifx921>(c, q) : TLst<Ifx723>(c, q);
}

int16_t IfxVTxt(CSS_HCONN hCtlgConn, s_CSS_ViewRec* q)
{
    IfxCall c('t', "VTxt", "VueText Failure", hCtlgConn);
    s_CSS_IntTbl* tbl = q->pTbl;
    IfxNames n = IfxNamesOf(tbl);
    if (int16_t rc = IfxTblStart(c, __LINE__, tbl, n))
        return rc;
    IfxObjEQC in{tbl->DBMSIntID};
    int32_t size = 0;
    if (int16_t rc = ViewSize(c, tbl, in, n, &size))
        return rc;
    if (int16_t rc = IfxStatementFor(c, "CSSGVUE", 1, tbl->pDBAlias))
        return rc;
    // Sized as the cache says, grown when a view replaced since has a longer text.
    CssTextArea area{IFX_VUE_PIECE};
    if (!area.Reserve(size))
        return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "ViewTextArea");
    auto fail = [&](int16_t rc) {
        area.Release();
        q->LenViewText = 0;
        q->pViewText = nullptr;
        return rc;
    };
    IfxVueTxt out{};
    int32_t rows = 0;
    int16_t rc = IfxRowLoop(c, IFX_TBLEQC, in, IFX_VUETXT, out, &rows, [&]() -> int16_t {
        if (AppendPiece(out, [&](const char* p, int len) { return area.Add(p, len); }))
            return 0;
        return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "ViewTextArea");
    });
    if (rc)
        return fail(rc);
    if (rows == 0)
        return fail(IfxNotFound(c, __LINE__, "%s.%s.%s", n.Alias, n.Cid, n.Name));
    area.Text[area.Used] = '\0';
    q->LenViewText = area.Cap;
    q->pViewText = area.Text;
    return IfxSuccess(c, __LINE__);
}

int16_t IfxIntTBL(s_CSS_IntTbl* tbl, CSS_TblRec*, int16_t phase)
{
    IfxCall c('t', "IntTBL", "Update Fields Failure", nullptr);
    IfxEntry(c, __LINE__, "%s.%s", tbl ? CidOf(tbl->pCID) : "", tbl && tbl->pTblName ? tbl->pTblName : "");
    if (tbl && phase == 1 && tbl->DBMSAuxData.DBMSType == DBMS_INFORMIX) {
        s_AuxIfx72* a = IfxAuxTbl(tbl->DBMSAuxData);
        IfxLocateDbs(tbl->pDBAlias, a->pDBSName, &a->pDBSpace);
    }
    return IfxSuccess(c, __LINE__);
}

int16_t IfxDdlTBL(s_CSS_IntTbl* tbl, s_CSSDDL_Table* d, int16_t value)
{
    IfxCall c('t', "DdlTBL", "Update Fields Failure", nullptr);
    IfxEntry(c, __LINE__, "%s.%s", tbl ? CidOf(tbl->pCID) : "", tbl && tbl->pTblName ? tbl->pTblName : "");
    if (tbl && d && value == 0 && tbl->DBMSAuxData.DBMSType == DBMS_INFORMIX) {
        const s_AuxIfx72* a = IfxAuxTbl(tbl->DBMSAuxData);
        s_Informix723_Tbl* x = IfxDdlTbl(d->DbmsData);
        x->FExt = a->FExt;
        x->NExt = a->NExt;
        x->pDBSName = a->pDBSName;
        x->LockLevel = a->LockLevel;
    }
    return IfxSuccess(c, __LINE__);
}
