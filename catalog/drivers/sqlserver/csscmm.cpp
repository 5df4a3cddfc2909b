// csscmm - segments and the database signature of the SQL Server drivers
// (module csscm80m): one segment by name (GSpc, CSSGETSEGMENT), the list of
// segments (SLst, CSSSEGLIST) and the signature of a catalog connection
// (GSig, CSSGETSIGNATURE), which also tells the connection whether the server
// compares names with case. 2000 and 7.0 report file groups as segments.
// The Sybase drivers bind the segment members too.
#include "cssmint.h"

#include <cinttypes>

namespace {

// The segment members serve the Sybase drivers too: their block's name
// where there is none, and the exit text of 12.5.0 and 11.9.2.
int16_t NoBlock(MssCall& c, int32_t line)
{
    return c.R.Syb() ? MssRefuse(c, CSSERR_CTLBLKFAIL, line, "SyBaseColVec") : MssNoBlock(c, line);
}
const char* ExitText(const MssTraits& r)
{
    return r.Syb() && !r.Syb11 ? "Exit" : "Exit Success";
}

}  // namespace

int16_t MssGSpc(CSS_HCONN hCtlgConn, CSS_TspRec* q)
{
    MssCall c('m', "GSpc", "Get Segment Failure", hCtlgConn);
    const char* alias = q->pDBA && q->pDBA->pName ? q->pDBA->pName : "";
    MssEntry(c, __LINE__, "Entered DBAlias=%s Spc=%s", alias, q->Name);
    if (!c.Svc)
        return NoBlock(c, __LINE__);
    MssRec in(c.List(MSS_SEGSQC)), out(c.List(MSS_SEGREC));
    // A name longer than the release's names cannot be a segment of it.
    if (!in.SetText(0, q->Name))
        return MssNotFound(c, __LINE__, "DBAlias=%s Spc=%s", alias, q->Name);
    if (int16_t rc = MssStatementFor(c, "CSSGETSEGMENT", 1, q->pDBA, false))
        return rc;
    int16_t rc = MssOneRow(c, &in, out);
    if (rc == RDB_END_OF_DATA)
        return MssNotFound(c, __LINE__, "DBAlias=%s Spc=%s", alias, q->Name);
    if (rc)
        return MssFailTail(c, rc, __LINE__, false);
    int32_t status = out.Int(0);
    q->TspIntID = static_cast<int16_t>(out.Int(1));
    // 6.5 and Sybase: any status is the default segment's; 2000 and 7.0: bit 0x10 the default file group's.
    q->DefSeg = (c.R.Mss65 || c.R.Syb() ? status != 0 : (status & 0x10) != 0) ? 'Y' : 'N';
    q->Type = 'A';
    q->Implicit = 'N';
    return MssSuccess(c, __LINE__, ExitText(c.R));
}

int16_t MssSLst(CSS_HCONN hCtlgConn, CSS_SLCtlRec* q)
{
    MssCall c('m', "SLst", "Get SegList Failure", hCtlgConn);
    MssEntry(c, __LINE__, "Entered");
    if (!c.Svc)
        return NoBlock(c, __LINE__);
    MssRec out(c.List(MSS_SLTREC));
    if (int16_t rc = MssStatementFor(c, "CSSSEGLIST", 0, q->pDBA, false))
        return rc;
    return MssSegRows(c, q, out, ExitText(c.R));
}

int16_t MssSegRows(MssCall& c, CSS_SLCtlRec* q, MssRec& out, const char* exitText)
{
    int32_t count = 0;
    int16_t rc = MssRowLoop(
        c, nullptr, out, q->hListHeap, &q->pSpcList, &count,
        [&](s_CSS_TspList* e) -> int16_t {
            if (!MssName(out, 0, e->Name, sizeof e->Name))
                return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "Name");
            e->Type = 'A';
            e->Implicit = 'N';
            return 0;
        },
        [&] { return MssNoElement(c, __LINE__, "SpcListEle"); });
    if (rc)
        return rc;
    if (count == 0) {
        ENV_ThrdDesc* td = c.Td();
        td->Edata.ExtCode = CSSERR_CACHENOTFND;
        KqtSetToken(td->Edata.Token1, "Segments");
        return MssFailTail(c, CSSERR_CACHENOTFND, __LINE__, false);
    }
    q->NumRecs = count;
    return MssSuccess(c, __LINE__, exitText);
}

int16_t MssGSig(CSS_HCONN hCtlgConn, s_CSS_DBSigRec* q)
{
    MssCall c('m', "GSig", "Get Signature Failure", hCtlgConn);
    // The address as wide as a pointer is.
    MssEntry(c, __LINE__, "Entered Conn=%0*" PRIXPTR, static_cast<int>(2 * sizeof(void*)),
             reinterpret_cast<uintptr_t>(hCtlgConn));
    // The connection's owner, not the alias record's: the system procedure
    // form only for exactly "sp_".
    const char* owner = hCtlgConn ? hCtlgConn->pDBAliasStoredProcQual : nullptr;
    bool sysProc = owner && std::strcmp(owner, "sp_") == 0;
    if (!c.Svc)
        return MssNoBlock(c, __LINE__);
    MssRec out(c.List(MSS_SIGREC));
    if (int16_t rc = MssStatement(c, "CSSGETSIGNATURE", 0, owner, sysProc, false))
        return rc;
    int16_t rc = MssOneRow(c, nullptr, out);
    if (rc)   // no row (7501) included: the signature has no not-found answer
        return MssFailTail(c, rc, __LINE__, true);
    if ((rc = MssSignature(c, q, out)) != 0)
        return rc;
    if (hCtlgConn && hCtlgConn->pAttr)
        hCtlgConn->pAttr->CompareCaseSensitive = out.First(2) == 'T' ? 1 : 0;
    return MssSuccess(c, __LINE__);
}

int16_t MssSignature(MssCall& c, s_CSS_DBSigRec* q, const MssRec& out)
{
    int32_t dateLen = 0, dbLen = 0;
    const char* date = out.Text(0, &dateLen);
    const char* db = out.Text(1, &dbLen);
    if (dateLen + dbLen >= static_cast<int32_t>(sizeof q->DBSignature))
        return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "DBSignature");
    std::memcpy(q->DBSignature, date, static_cast<size_t>(dateLen));
    std::memcpy(q->DBSignature + dateLen, db, static_cast<size_t>(dbLen));
    q->DBSignature[dateLen + dbLen] = '\0';
    return 0;
}
