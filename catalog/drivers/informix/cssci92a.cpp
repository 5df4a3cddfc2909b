// cssci92a - synonyms of the Informix drivers (module cssci92a, 7.23
// cssci72a): one synonym and what it refers to (GSyn, CSSGSYN), the
// synonyms whose owner and name match patterns (YLst, CSSLSYN) and a
// synonym's part of its data definition object (DdlSYN).
#include "cssifx.h"

namespace {

// Lets a null string go to a "%s" of the entry trace as an empty one.
const char* Text(const char* s) { return s ? s : ""; }

// The kind of the object a synonym refers to.
int16_t RefTypeOf(char letter)
{
    // 'S' and 'P' share one type, and a letter not listed, a zero byte included, becomes 127
    // rather than an error.
    switch (letter) {
    case 'T': return 1;
    case 'V': return 2;
    case 'S':
    case 'P': return 14;
    case 'X': return 255;   // an object in another database
    default: return 127;
    }
}

template <class K>
int16_t GSyn(IfxCall& c, s_CSS_SynRec* q)
{
    typename K::ObjSQC in{};
    // An exact name longer than its field names no synonym of the release.
    if (!IfxSet(in.Owner, q->Owner) || !IfxSet(in.Obj, q->Name))
        return IfxNotFound(c, __LINE__, "%s.%s", q->Owner, q->Name);
    if (int16_t rc = IfxStatementFor(c, "CSSGSYN", 2, q->pDBA))
        return rc;
    typename K::SynRec out{};
    // Room for two names, the dot and the terminator. The text is built from the requested names,
    // for the call that reads the row.
    char none[2 * CSS_NAME_LEN + 2];
    std::snprintf(none, sizeof none, "%s.%s", q->Owner, q->Name);
    if (int16_t rc = IfxOneRow(c, IFX_TBLSQC, in, IFX_SYNREC, out, __LINE__, none))
        return rc;
    q->SubType = 'S';
    q->DBMSIntId = out.ObjectNum;
    q->RefIntId = out.RefNum;
    q->Public = out.SMode.C == 'S' ? 'Y' : 'N';
    // From here the request's own owner and name are replaced by those of the row, so the
    // requested spelling is gone once the call succeeds.
    IfxTrim(out.SOwner, c.R.Owner, q->Owner, sizeof q->Owner);
    IfxTrim(out.SName, c.R.Name, q->Name, sizeof q->Name);
    IfxTrim(out.ROwner, c.R.Owner, q->RefOwner, sizeof q->RefOwner);
    IfxTrim(out.RName, c.R.Name, q->RefName, sizeof q->RefName);
    // RefLName is written for an object in another database only; for other kinds it keeps what
    // the caller left in it.
    if (out.RType.C == 'X')
        IfxTrim(out.Loc, c.R.Loc, q->RefLName, sizeof q->RefLName);
    q->RefType = RefTypeOf(out.RType.C);
    return IfxSuccess(c, __LINE__);
}

template <class K>
int16_t YLst(IfxCall& c, s_CSS_YLCtlRec* q)
{
    typename K::FltSQC in{};
    in.Mode = q->SelMode;
    IfxSetCut(in.UidPat, q->CidName);
    IfxSetCut(in.ObjPat, q->SynName);
    if (int16_t rc = IfxStatementFor(c, "CSSLSYN", 3, q->pDBA))
        return rc;
    typename K::YltRec out{};
    // `next` points at the link to fill, first moved past elements the caller's list already
    // holds. New rows are thus appended in the order they are read, and an empty list needs no
    // case of its own.
    s_CSSSynList** next = &q->pSynList;
    while (*next)
        next = &(*next)->pNext;
    int32_t rows = 0;
    int16_t rc = IfxRowLoop(c, IFX_FLTSQC, in, IFX_YLTREC, out, &rows, [&]() -> int16_t {
        // The element comes from the caller's list heap and is linked only after its fields are
        // filled, so the chain never shows a half-filled one.
        auto* e = static_cast<s_CSSSynList*>(IfxElement(q->hListHeap, sizeof(s_CSSSynList)));
        if (!e) {
            char owner[CSS_NAME_LEN], name[CSS_NAME_LEN];
            IfxTrim(out.SOwner, c.R.Owner, owner, sizeof owner);
            IfxTrim(out.SName, c.R.Name, name, sizeof name);
            return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "GetSynEle %s.%s", owner, name);
        }
        e->Public = out.SMode.C == 'S' ? 'Y' : 'N';
        e->Remote = out.RType.C == 'X' ? 'Y' : 'N';
        e->SubType = 'S';
        IfxTrim(out.SOwner, c.R.Owner, e->CreatorID, sizeof e->CreatorID);
        IfxTrim(out.SName, c.R.Name, e->Name, sizeof e->Name);
        IfxTrim(out.ROwner, c.R.Owner, e->RefCreatorID, sizeof e->RefCreatorID);
        IfxTrim(out.RName, c.R.Name, e->RefName, sizeof e->RefName);
        *next = e;
        next = &e->pNext;
        return 0;
    });
    // Elements linked before a failure stay in the caller's list, while NumRecs is left as it was.
    if (rc)
        return rc;
    if (rows == 0)
        return IfxNotFound7021(c, __LINE__, q->CidName, q->SynName);
    // Counts the rows of this call, not the elements that were in the list before it.
    q->NumRecs = rows;
    return IfxSuccess(c, __LINE__);
}

}  // namespace

int16_t IfxGSyn(CSS_HCONN hCtlgConn, s_CSS_SynRec* q)
{
    IfxCall c('a', "GSyn", "Get Synonym Failure", hCtlgConn);
    // The entry is traced before `q` is checked, which is why each argument guards against null
    // itself.
    IfxEntry(c, __LINE__, "%s.%s.%s", q && q->pDBA ? Text(q->pDBA->pName) : "", q ? q->Owner : "",
             q ? q->Name : "");
    if (!c.Svc)
        return IfxNoBlock(c, __LINE__);
    if (!q)
        return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "pSyn");
    // The release decides the record layouts: both branches run the same template, with the types
    // of 9.21 or of 7.23.
    return IfxIs921() ? GSyn<Ifx921>(c, q) : GSyn<Ifx723>(c, q);
}

int16_t IfxYLst(CSS_HCONN hCtlgConn, s_CSS_YLCtlRec* q)
{
    IfxCall c('a', "YLst", "Get SynList Failure", hCtlgConn);
    IfxEntry(c, __LINE__, "%s.%s", q ? q->CidName : "", q ? q->SynName : "");
    if (!c.Svc)
        return IfxNoBlock(c, __LINE__);
    if (!q)
        return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "pYLCtl");
    // No synonyms wanted: none is read.
    if (!(q->RecType & 1))
        return IfxNotFound7021(c, __LINE__, q->CidName, q->SynName);
    return IfxIs921() ? YLst<Ifx921>(c, q) : YLst<Ifx723>(c, q);
}

int16_t IfxDdlSYN(s_CSSIntSyn* syn, s_CSSDDL_Synonym* d, int16_t)
{
    IfxCall c('a', "DdlSYN", "Update Fields Failure", nullptr);
    IfxEntry(c, __LINE__, "%s.%s", syn && syn->pCid ? Text(syn->pCid->pCIDName) : "", syn ? Text(syn->pName) : "");
    // With either record missing nothing is copied, and the call still reports success.
    if (syn && d) {
        s_Informix723_Syn* x = IfxDdlSyn(d->DbmsData);
        x->pDBLoc = syn->pLink;
        x->Public = static_cast<char>(syn->Public);
    }
    return IfxSuccess(c, __LINE__);
}
