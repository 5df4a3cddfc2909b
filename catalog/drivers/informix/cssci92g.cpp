// cssci92g - triggers and stored procedures of the Informix drivers (module
// cssci92g, 7.23 cssci72g): a table's triggers (GTri 'B', CSSGTRI) and one
// trigger's text (GTri 'T', CSSTTRI), one procedure (GPrc 'B', CSSGPRC) and
// its text (GPrc 'T', CSSTPRC), the procedures matching patterns (FLst,
// CSSLPRC) and a trigger's part of its data definition object (DdlTRI).
// Texts come in pieces of 256 characters; their area is sized from the
// length the first procedure reported and grows when the text has become
// longer since.
#include "cssifx.h"

namespace {

// Names reach the trace and refusal texts through %s, which must not be handed a null pointer.
const char* Text(const char* s) { return s ? s : ""; }

// Appends one text piece (IfxTextPiece), after a blank when it starts a
// trigger's action part. False when the area cannot grow.
bool AddPiece(CssTextArea& area, int16_t trueLen, const IfxVar<IFX_TEXT_PIECE>& text, bool actionStart)
{
    char piece[IFX_TEXT_PIECE + 1];
    int n = IfxTextPiece(trueLen, text, piece);
    // Without the blank, the action's first word would run into the last word of the text before
    // it.
    if (actionStart && !area.Add(" ", 1))
        return false;
    return area.Add(piece, n);
}

// The size of a text area for a reported length, or the refusal of a
// length that leaves none.
int16_t AreaSize(IfxCall& c, int32_t len, const char* name, int32_t* size)
{
    *size = IfxAreaSize(len, IFX_TEXT_PIECE);
    // A size of 0 is the refusal mark, and it has already been stored in *size by then, so callers
    // must test the result before they use the size.
    return *size ? 0 : IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "TxtLen=%d %s", len, name);
}

// K supplies the row layout of the release, and IfxGTri picks it. The table is read here without a
// null test, so IfxTblStart must have accepted it first.
template <class K>
int16_t Triggers(IfxCall& c, s_CSS_TrigRec* q, const IfxNames& n)
{
    s_CSS_IntTbl* tbl = q->pTbl;
    if (int16_t rc = IfxStatementFor(c, "CSSGTRI", 1, tbl->pDBAlias))
        return rc;
    IfxObjEQC in{tbl->DBMSIntID};
    typename K::TriRec out{};
    // next addresses the link to be filled, not an element. An empty chain and one holding
    // triggers from an earlier call are thus extended by the same code.
    s_CSS_TrigSet** next = &q->pTrgSet;
    while (*next)
        next = &(*next)->pNext;
    int32_t rows = 0;
    int16_t rc = IfxRowLoop(c, IFX_TBLEQC, in, IFX_TRIREC, out, &rows, [&]() -> int16_t {
        auto* e = static_cast<s_CSS_TrigSet*>(IfxElement(q->hTrgHeap, sizeof(s_CSS_TrigSet)));
        if (!e)
            return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "GetTriEle %s.%s", n.Cid, n.Name);
        IfxTrim(out.Owner, c.R.Owner, e->Owner, sizeof e->Owner);
        IfxTrim(out.NameLen, out.Name, c.R.Name, e->Name, sizeof e->Name);
        // The size is worked out before the element is linked, so a row refused here stays out of
        // the chain. Elements of earlier rows remain in it.
        if (int16_t r = AreaSize(c, out.TextLen, e->Name, &e->TextLen))
            return r;
        e->DBMSIntId = out.ObjectNum;
        // Any state other than 'D' counts as enabled. The letter itself is kept in ObjState, which
        // IfxDdlTRI later copies from the cached trigger.
        e->Enabled = out.Status.C != 'D';
        e->ObjState = out.Status.C;
        e->Timing = 'X';
        e->Mode = 'S';
        // One event letter becomes three flags: 'U' gives Ins 'N', Upd 'Y', Del 'N'. A letter
        // other than I, U or D leaves the three at 'N'.
        e->Ins = out.Event.C == 'I' ? 'Y' : 'N';
        e->Upd = out.Event.C == 'U' ? 'Y' : 'N';
        e->Del = out.Event.C == 'D' ? 'Y' : 'N';
        *next = e;
        next = &e->pNext;
        return 0;
    });
    if (rc)
        return rc;
    if (rows == 0)
        return IfxNotFound(c, __LINE__, "%s.%s,%s", n.Alias, n.Cid, n.Name);
    // This is the count of rows read by this call, not the length of the chain, which may have
    // held elements before.
    q->NumRec = static_cast<int16_t>(rows);
    return IfxSuccess(c, __LINE__);
}

// The pieces of a text read into `area`: 0, or the exit's result. `what`
// names the text in a refusal ("TrgText", "PrcText").
template <class Piece, class Add>
int16_t ReadText(IfxCall& c, int32_t objNum, IfxList list, int32_t* rows, const char* what, const char* owner,
                 const char* name, Add add)
{
    IfxObjEQC in{objNum};
    Piece out{};
    // The same record `out` receives row after row, so `add` must copy what it needs before it
    // returns. Its false result becomes the refusal that names the text.
    return IfxRowLoop(c, IFX_TBLEQC, in, list, out, rows, [&]() -> int16_t {
        if (!add(out))
            return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "%s %s.%s", what, owner, name);
        return 0;
    });
}

int16_t TriggerText(IfxCall& c, s_CSS_TrigRec* q, const char* alias, CssTextArea& area)
{
    s_CSS_IntTri* tri = q->pTri;
    const char *owner = Text(tri->pOwner), *name = Text(tri->pName);
    if (int16_t rc = IfxStatementFor(c, "CSSTTRI", 1, tri->pTbl ? tri->pTbl->pDBAlias : nullptr))
        return rc;
    // TextLen is only a first estimate. A trigger without a length starts with 2, and AddPiece
    // lets the area grow from there.
    if (!area.Reserve(tri->TextLen > 0 ? tri->TextLen : 2))
        return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "TrgText %s.%s", owner, name);
    q->pText = area.Text;
    q->TextLen = area.Cap;
    int32_t rows = 0;
    int16_t rc = ReadText<IfxTriTxt>(c, tri->DBMSIntId, IFX_TRITXT, &rows, "TrgText", owner, name,
                                     [&](const IfxTriTxt& p) {
                                         // Only piece 0 of the action part gets the blank. Later
                                         // pieces are joined directly, since a piece may end in
                                         // the middle of a word.
                                         return AddPiece(area, p.TrueLen, p.Text, p.DType.C == 'A' && p.SeqNo == 0);
                                     });
    if (rc)
        return rc;
    if (rows == 0)
        return IfxNotFound(c, __LINE__, "%s.%s,%s", alias, owner, name);
    // Adding pieces may have grown the area, so the pointer and size stored before the loop can be
    // out of date and are taken again. TextLen receives the area's capacity, not the number of
    // characters read.
    q->pText = area.Text;
    q->TextLen = area.Cap;
    return IfxSuccess(c, __LINE__);
}

template <class K>
int16_t Procedure(IfxCall& c, s_CSS_ProcRec* q)
{
    typename K::ObjSQC in{};
    // An exact name longer than its field names no procedure of the release.
    if (!IfxSet(in.Owner, q->Owner) || !IfxSet(in.Obj, q->Name))
        return IfxNotFound(c, __LINE__, "%s.%s", q->Owner, q->Name);
    if (int16_t rc = IfxStatementFor(c, "CSSGPRC", 2, q->pDBA))
        return rc;
    typename K::PrcRec out{};
    char none[2 * CSS_NAME_LEN + 2];
    std::snprintf(none, sizeof none, "%s.%s", q->Owner, q->Name);
    if (int16_t rc = IfxOneRow(c, IFX_TBLSQC, in, IFX_PRCREC, out, __LINE__, none))
        return rc;
    // The size goes to a local first, so that a refused length leaves the caller's record as it
    // was.
    int32_t size = 0;
    if (int16_t rc = AreaSize(c, out.TextLen, q->Name, &size))
        return rc;
    q->SubType = 'P';
    // A later 'T' request on this record finds its text by DBMSIntId and sizes its area by
    // TextPLen, so a 'B' request, or a caller filling both fields, has to come first.
    q->DBMSIntId = out.ObjectNum;
    q->TextPLen = size;
    IfxTrim(out.Owner, c.R.Owner, q->Owner, sizeof q->Owner);
    IfxTrim(out.Name, c.R.Name, q->Name, sizeof q->Name);
    return IfxSuccess(c, __LINE__, "Exit");
}

// The text is looked up by DBMSIntId alone; owner and name serve only the messages here.
int16_t ProcedureText(IfxCall& c, s_CSS_ProcRec* q, CssTextArea& area)
{
    if (int16_t rc = IfxStatementFor(c, "CSSTPRC", 1, q->pDBA))
        return rc;
    if (!area.Reserve(q->TextPLen > 0 ? q->TextPLen : 2))
        return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "PrcText %s.%s", q->Owner, q->Name);
    q->pTextP = area.Text;
    int32_t rows = 0;
    int16_t rc = ReadText<IfxPrcTxt>(c, q->DBMSIntId, IFX_PRCTXT, &rows, "PrcText", q->Owner, q->Name,
                                     [&](const IfxPrcTxt& p) { return AddPiece(area, p.TrueLen, p.Text, false); });
    if (rc)
        return rc;
    if (rows == 0)
        return IfxNotFound(c, __LINE__, "%s.%s", q->Owner, q->Name);
    // Taken again for the same reason as in TriggerText: the area may have grown while the pieces
    // were added.
    q->pTextP = area.Text;
    q->TextPLen = area.Cap;
    return IfxSuccess(c, __LINE__, "Exit");
}

template <class K>
int16_t FLst(IfxCall& c, s_CSS_FLCtlRec* q)
{
    typename K::FltSQC in{};
    in.Mode = q->SelMode;
    // Patterns are set with IfxSetCut and no result is tested, unlike the exact names in
    // Procedure, where one that does not fit ends the request as not found.
    IfxSetCut(in.UidPat, q->CidName);
    IfxSetCut(in.ObjPat, q->PrcName);
    if (int16_t rc = IfxStatementFor(c, "CSSLPRC", 3, q->pDBA))
        return rc;
    typename K::FltRec out{};
    // New elements go behind those already in the list, while NumRecs below counts this call's
    // rows only.
    s_CSSProcList** next = &q->pPrcList;
    while (*next)
        next = &(*next)->pNext;
    int32_t rows = 0;
    int16_t rc = IfxRowLoop(c, IFX_FLTSQC, in, IFX_FLTREC, out, &rows, [&]() -> int16_t {
        auto* e = static_cast<s_CSSProcList*>(IfxElement(q->hListHeap, sizeof(s_CSSProcList)));
        if (!e)
            return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "%s.%s", q->CidName, q->PrcName);
        IfxTrim(out.Owner, c.R.Owner, e->CreatorID, sizeof e->CreatorID);
        IfxTrim(out.Name, c.R.Name, e->ProcName, sizeof e->ProcName);
        e->SubType = 'P';
        *next = e;
        next = &e->pNext;
        return 0;
    });
    if (rc)
        return rc;
    if (rows == 0)
        return IfxNotFound7021(c, __LINE__, q->CidName, q->PrcName);
    q->NumRecs = rows;
    return IfxSuccess(c, __LINE__);
}

}  // namespace

int16_t IfxGTri(CSS_HCONN hCtlgConn, s_CSS_TrigRec* q)
{
    IfxCall c('g', "GTri", "Get Trigger Failure", hCtlgConn);
    // A text request starts from pTri and may have no table, so it is handled before the table
    // checks that the list request needs.
    if (q && q->ReqType == 'T') {
        s_CSS_IntTri* tri = q->pTri;
        IfxNames n = IfxNamesOf(tri ? tri->pTbl : nullptr);
        IfxEntry(c, __LINE__, "%s.%s.%s", n.Alias, tri ? Text(tri->pOwner) : "", tri ? Text(tri->pName) : "");
        if (!c.Svc)
            return IfxNoBlock(c, __LINE__);
        if (!tri)
            return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "pTri");
        // A failing exit gives the area back: no pointer to it is left.
        CssTextArea area{IFX_TEXT_PIECE};
        // On success the area is not released here, because q->pText still points to its text.
        int16_t rc = TriggerText(c, q, n.Alias, area);
        if (rc) {
            area.Release();
            q->pText = nullptr;
        }
        return rc;
    }
    IfxNames n = IfxNamesOf(q ? q->pTbl : nullptr);
    // Other request types are traced and succeed without reading anything. A null q passes this
    // test and goes on to IfxTblStart as a null table.
    if (q && q->ReqType != 'B') {
        IfxEntry(c, __LINE__, "%s.%s.%s", n.Alias, n.Cid, n.Name);
        return IfxSuccess(c, __LINE__);
    }
    // Triggers uses q and its table untested, so a nonzero result must end the call here.
    if (int16_t rc = IfxTblStart(c, __LINE__, q ? q->pTbl : nullptr, n))
        return rc;
    return IfxIs921() ? Triggers<Ifx921>(c, q, n) : Triggers<Ifx723>(c, q, n);
}

int16_t IfxGPrc(CSS_HCONN hCtlgConn, s_CSS_ProcRec* q)
{
    IfxCall c('g', "GPrc", "Get Procedure Failure", hCtlgConn);
    IfxEntry(c, __LINE__, "%s.%s.%s", q && q->pDBA ? Text(q->pDBA->pName) : "", q ? q->Owner : "",
             q ? q->Name : "");
    if (!c.Svc)
        return IfxNoBlock(c, __LINE__);
    if (!q)
        return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "pPrc");
    // Informix routines here are procedures only.
    if (q->SubType != 'P')
        return IfxFailTail(c, CSSERR_INFO_UNAVAIL, __LINE__);
    // The SubType test above covers both request types, so a text is read only for a record marked
    // 'P', the mark Procedure also sets.
    if (q->ReqType == 'B')
        return IfxIs921() ? Procedure<Ifx921>(c, q) : Procedure<Ifx723>(c, q);
    if (q->ReqType != 'T')
        return IfxSuccess(c, __LINE__, "Exit");
    CssTextArea area{IFX_TEXT_PIECE};
    int16_t rc = ProcedureText(c, q, area);
    // The failure may come after ProcedureText has stored the pointer, so pTextP is cleared
    // together with the release.
    if (rc) {
        area.Release();
        q->pTextP = nullptr;
    }
    return rc;
}

int16_t IfxFLst(CSS_HCONN hCtlgConn, s_CSS_FLCtlRec* q)
{
    IfxCall c('g', "FLst", "Get ProcList Failure", hCtlgConn);
    IfxEntry(c, __LINE__, "%s.%s", q ? q->CidName : "", q ? q->PrcName : "");
    if (!c.Svc)
        return IfxNoBlock(c, __LINE__);
    if (!q)
        return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "pFLCtl");
    // No procedures wanted: none is read.
    if (!(q->SubType & 1))
        return IfxNotFound7021(c, __LINE__, q->CidName, q->PrcName);
    return IfxIs921() ? FLst<Ifx921>(c, q) : FLst<Ifx723>(c, q);
}

int16_t IfxDdlTRI(s_CSS_IntTri* tri, s_CSSDDL_Trigger* d, int16_t)
{
    // There is no connection because nothing is read from the catalog; the state comes from the
    // cached trigger.
    IfxCall c('g', "DdlTRI", "Update Fields Failure", nullptr);
    IfxEntry(c, __LINE__, "%s.%s", tri ? Text(tri->pOwner) : "", tri ? Text(tri->pName) : "");
    // With either argument null nothing is copied, and the exit still reports success.
    if (tri && d)
        IfxDdlTri(d->DbmsData)->ObjState = tri->ObjState;
    return IfxSuccess(c, __LINE__);
}
