// csscsm - segments and the database signature of the Sybase drivers
// (module csscs25m): one segment by name (GSpc, CSSGETSEGMENT; any non-zero
// status is the default segment), the segment list (SLst, CSSSEGLIST) and
// the signature (GSig, CSSGTSIGNATURE, 11.3 CSSGETSIGNATURE), which also
// tells the connection how the server keeps and compares names.
#include "cssyint.h"

#include <cinttypes>
#include <string>

namespace {

const char* ExitText()
{
    return SybRel().Syb11 ? "Exit Success" : "Exit";
}

}  // namespace

int16_t SybGSpc(CSS_HCONN hCtlgConn, CSS_TspRec* q)
{
    MssCall c('m', "GSpc", "Get Segment Failure", hCtlgConn);
    const char* alias = q->pDBA && q->pDBA->pName ? q->pDBA->pName : "";
    MssEntry(c, __LINE__, "Entered DBAlias=%s Spc=%s", alias, q->Name);
    if (!c.Svc)
        return SybNoBlock(c, __LINE__);
    MssRec in(SybListOf(c, SYB_SEGSQC)), out(SybListOf(c, SYB_SEGREC));
    // A name longer than the 30 characters of Sybase names is no segment.
    if (!in.SetText(0, q->Name))
        return MssNotFound(c, __LINE__, "DBAlias=%s Spc=%s", alias, q->Name);
    if (int16_t rc = SybStatement(c, "CSSGETSEGMENT", q->pDBA, false))
        return rc;
    int16_t rc = MssOneRow(c, &in, out);
    if (rc == RDB_END_OF_DATA)
        return MssNotFound(c, __LINE__, "DBAlias=%s Spc=%s", alias, q->Name);
    if (rc)
        return MssFailTail(c, rc, __LINE__, false);
    q->TspIntID = static_cast<int16_t>(out.Int(1));
    q->DefSeg = out.Int(0) != 0 ? 'Y' : 'N';
    q->Type = 'A';
    q->Implicit = 'N';
    return MssSuccess(c, __LINE__, ExitText());
}

int16_t SybSLst(CSS_HCONN hCtlgConn, CSS_SLCtlRec* q)
{
    MssCall c('m', "SLst", "Get SegList Failure", hCtlgConn);
    MssEntry(c, __LINE__, "Entered");
    if (!c.Svc)
        return SybNoBlock(c, __LINE__);
    MssRec out(SybListOf(c, SYB_SLTREC));
    if (int16_t rc = SybStatement(c, "CSSSEGLIST", q->pDBA, false))
        return rc;
    return MssSegRows(c, q, out, ExitText());
}

int16_t SybGSig(CSS_HCONN hCtlgConn, s_CSS_DBSigRec* q)
{
    MssCall c('m', "GSig", "Get Signature Failure", hCtlgConn);
    MssEntry(c, __LINE__, "Entered Conn=%0*" PRIXPTR, static_cast<int>(2 * sizeof(void*)),
             reinterpret_cast<uintptr_t>(hCtlgConn));
    if (!c.Svc)
        return SybNoBlock(c, __LINE__);
    // The connection's owner; the system procedure form only for exactly "sp_".
    const char* owner = hCtlgConn ? hCtlgConn->pDBAliasStoredProcQual : nullptr;
    std::string name = std::string(c.R.Prefix) + SybRel().Names[SYB_SIGNATURE];
    MssRec out(SybListOf(c, SYB_SIGREC));
    if (int16_t rc = MssRpcStatement(c, name.c_str(), owner, owner && std::strcmp(owner, "sp_") == 0, false))
        return rc;
    int16_t rc = MssOneRow(c, nullptr, out);
    if (rc)   // no row (7501) included: the signature has no not-found answer
        return MssFailTail(c, rc, __LINE__, true);
    if ((rc = MssSignature(c, q, out)) != 0)
        return rc;
    // Only a signature that was read tells the connection anything.
    if (hCtlgConn && hCtlgConn->pAttr) {
        hCtlgConn->pAttr->CatalogIDCase = 'M';
        hCtlgConn->pAttr->CompareCaseSensitive = out.First(2) == 'T' ? 1 : 0;
    }
    return MssSuccess(c, __LINE__, ExitText());
}
