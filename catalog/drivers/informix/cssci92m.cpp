// cssci92m - dbspaces and the database signature of the Informix drivers
// (module cssci92m, 7.23 cssci72m): one dbspace by name (GSpc, CSSFDSP),
// every dbspace (SLst, CSSLDSP), the signature (GSig, CSSGSIG, called with
// the connection's procedure owner) and a dbspace's Informix part moved
// into the cache (IntTSP).
#include "cssifx.h"

#include <cinttypes>

namespace {

// Answers dbspace and signature requests against the Informix catalog. The exported entries build
// an IfxCall, refuse a missing service block or request, then pick the Ifx921 or Ifx723 record
// layouts through IfxIs921 and run the matching template. Each template fills its input where it
// has one, obtains its statement, reads rows into a local record and copies trimmed values into
// the caller's request. IfxIntTSP stands apart: it runs no statement and only copies what GSpc
// left in the request's Informix part into a cached dbspace.
const char* Text(const char* s) { return s ? s : ""; }

template <class K>
int16_t GSpc(IfxCall& c, CSS_TspRec* q)
{
    const char* alias = q->pDBA && q->pDBA->pName ? q->pDBA->pName : "";
    typename K::DspSQC in{};
    // A name longer than the field names no dbspace of the release.
    if (!IfxSet(in.DspName, q->Name))
        return IfxNotFound(c, __LINE__, "DBAlias=%s Spc=%s", alias, q->Name);
    if (int16_t rc = IfxStatementFor(c, "CSSFDSP", 1, q->pDBA))
        return rc;
    typename K::FDspRec out{};
    // Built before the query because IfxOneRow takes the finished text; sized for two names plus
    // the fixed words.
    char none[2 * CSS_NAME_LEN + 32];
    std::snprintf(none, sizeof none, "DBAlias=%s Spc=%s", alias, q->Name);
    if (int16_t rc = IfxOneRow(c, IFX_DSPSQC, in, IFX_FDSREC, out, __LINE__, none))
        return rc;
    IfxTrim(out.DspName, c.R.Name, q->Name, sizeof q->Name);
    q->DbsIntID = static_cast<int16_t>(out.DspId);
    q->DefSeg = 'N';
    // The blob flag is tested first, so it wins: DspBlob=1 with DspTemp=1 gives 'L', DspBlob=0
    // with DspTemp=1 gives 'T', both 0 gives 'A'.
    q->Type = out.DspBlob ? 'L' : out.DspTemp ? 'T' : 'A';
    q->Implicit = 'N';
    // This part lies inside q->DBMS, where IfxIntTSP later reads the same fields.
    s_Ifx72_TspRec* x = IfxTspPart(q->DBMS);
    x->Flags = static_cast<uint16_t>(out.DspFlag);
    x->BlobSpace = static_cast<char>(out.DspBlob & 0xFF);
    x->TempSpace = static_cast<char>(out.DspTemp & 0xFF);
    IfxTrim(out.DspOwner, c.R.Owner, x->Owner, sizeof x->Owner);
    return IfxSuccess(c, __LINE__);
}

template <class K>
int16_t SLst(IfxCall& c, CSS_SLCtlRec* q)
{
    if (int16_t rc = IfxStatementFor(c, "CSSLDSP", 0, q->pDBA))
        return rc;
    typename K::SltRec out{};
    // Points at the link to fill, not at an element, so an empty list and a list with earlier
    // entries are extended alike and nothing already there is lost.
    s_CSS_TspList** next = &q->pSpcList;
    while (*next)
        next = &(*next)->pNext;
    int32_t rows = 0;
    int16_t rc = IfxRowLoop(c, IFX_NO_LIST, 0, IFX_DLTREC, out, &rows, [&]() -> int16_t {
        auto* e = static_cast<s_CSS_TspList*>(IfxElement(q->hListHeap, sizeof(s_CSS_TspList)));
        if (!e)
            return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "SpcListEle");
        IfxTrim(out.DspName, c.R.Name, e->Name, sizeof e->Name);
        e->Type = 'A';
        e->Implicit = 'N';
        *next = e;
        // Must follow the linking above, so the next row hangs behind this element. Elements
        // linked before a failing row stay in the caller's list.
        next = &e->pNext;
        return 0;
    });
    if (rc)
        return rc;
    if (rows == 0)
        return IfxNotFoundText(c, __LINE__, "Segments");
    // Counts this call's rows only, not elements the list held on entry.
    q->NumRecs = rows;
    return IfxSuccess(c, __LINE__);
}

template <class K>
int16_t GSig(IfxCall& c, s_CSS_DBSigRec* q)
{
    typename K::SigSQC in{};
    if (!IfxSet(in.DspName, c.Conn->pDBQualifier))
        return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "DbnName");
    if (int16_t rc = IfxStatement(c, "CSSGSIG", 1, c.Conn->pDBAliasStoredProcQual))
        return rc;
    IfxSigRec out{};
    int16_t rc = IfxOpen(c, IFX_SIGSQC, &in, sizeof in, IFX_SIGREC, &out, sizeof out);
    if (rc == 0)
        rc = IfxFetch(c, IFX_SIGREC);
    // Runs after a failed open or fetch too; its own result is dropped so that rc keeps the first
    // failure.
    IfxClose(c);
    // No row is no answer either: the signature is a failure then.
    if (rc)
        return IfxFailTail(c, rc, __LINE__);
    // Keeps the copy within the field: a length of -1 becomes 0 and gives an empty signature, one
    // above IFX_SIGNATURE becomes IFX_SIGNATURE. The terminator can then land at index
    // IFX_SIGNATURE, so the target needs one byte more than that.
    int len = out.Sig.Len < 0 ? 0 : out.Sig.Len > IFX_SIGNATURE ? IFX_SIGNATURE : out.Sig.Len;
    std::memcpy(q->DBSignature, out.Sig.Text, static_cast<size_t>(len));
    q->DBSignature[len] = '\0';
    // Reached only once a signature was read; a failed call leaves the attribute as it was.
    if (c.Conn->pAttr)
        c.Conn->pAttr->CompareCaseSensitive = 1;
    return IfxSuccess(c, __LINE__);
}

}  // namespace

int16_t IfxGSpc(CSS_HCONN hCtlgConn, CSS_TspRec* q)
{
    IfxCall c('m', "GSpc", "Get Segment Failure", hCtlgConn);
    IfxEntry(c, __LINE__, "%s.%s", q && q->pDBA ? Text(q->pDBA->pName) : "", q ? q->Name : "");
    if (!c.Svc)
        return IfxNoBlock(c, __LINE__);
    if (!q)
        return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "pTsp");
    return IfxIs921() ? GSpc<Ifx921>(c, q) : GSpc<Ifx723>(c, q);
}

int16_t IfxSLst(CSS_HCONN hCtlgConn, CSS_SLCtlRec* q)
{
    IfxCall c('m', "SLst", "Get SegList Failure", hCtlgConn);
    IfxEntry(c, __LINE__, "%s", "Entered");
    if (!c.Svc)
        return IfxNoBlock(c, __LINE__);
    if (!q)
        return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "pSLCtl");
    return IfxIs921() ? SLst<Ifx921>(c, q) : SLst<Ifx723>(c, q);
}

int16_t IfxGSig(CSS_HCONN hCtlgConn, s_CSS_DBSigRec* q)
{
    IfxCall c('m', "GSig", "Get Signature Failure", hCtlgConn);
    // The connection's address, as wide as a pointer.
    IfxEntry(c, __LINE__, "Conn=%0*" PRIXPTR, static_cast<int>(2 * sizeof(void*)),
             reinterpret_cast<uintptr_t>(hCtlgConn));
    if (!c.Svc)
        return IfxNoBlock(c, __LINE__);
    // The connection is checked here because GSig reads c.Conn without a test of its own.
    if (!q || !hCtlgConn)
        return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "pSig");
    return IfxIs921() ? GSig<Ifx921>(c, q) : GSig<Ifx723>(c, q);
}

int16_t IfxIntTSP(void* space, CSS_TspRec* q, int16_t)
{
    IfxCall c('m', "IntTSP", "Update Fields Failure", nullptr);
    IfxEntry(c, __LINE__, "%s.%s", q ? q->Cid : "", q ? q->Name : "");
    auto* dbs = static_cast<s_CSSIntDbs*>(space);
    if (dbs && q) {
        s_Ifx72_TspRec* x = IfxTspPart(q->DBMS);
        // An owner that cannot be sunk leaves the one cached before.
        const char* owner = nullptr;
        // The cache gets the pointer MemSinkString hands back, not x->Owner, which belongs to the
        // request record.
        if (memgfloc()->MemSinkString(x->Owner, &owner) == 0 && owner)
            dbs->pOwner = owner;
        dbs->Flags = x->Flags;
        dbs->BlobSpace = x->BlobSpace;
        dbs->TempSpace = x->TempSpace;
    }
    return IfxSuccess(c, __LINE__);
}
