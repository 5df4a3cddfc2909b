// csscms - the creator list of the SQL Server drivers (CLst, module
// csscm80s): the creators whose names match a pattern, through the catalog
// procedure CSSGETCIDLIST.
#include "cssmint.h"

// Binds the creator pattern as the procedure's single input and readies the statement; MssCidRows
// then runs it and builds the list.
int16_t MssCLst(CSS_HCONN hCtlgConn, CSS_CLCtlRec* q)
{
    MssCall c('s', "CLst", "Get CidList Failure", hCtlgConn);
    MssEntry(c, __LINE__, c.R.CLstEntry, q->CidName);
    if (!c.Svc)
        return MssNoBlock(c, __LINE__);
    MssRec in(c.List(MSS_CLTSQC)), out(c.List(MSS_CLTREC));
    // A pattern that does not fit the input column is refused before any statement is prepared,
    // not reported as an empty result.
    if (!in.SetText(0, q->CidName))
        return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "PatternLen");
    if (int16_t rc = MssStatementFor(c, "CSSGETCIDLIST", 1, q->pDBA, true))
        return rc;
    return MssCidRows(c, q, in, out);
}

int16_t MssCidRows(MssCall& c, CSS_CLCtlRec* q, MssRec& in, MssRec& out)
{
    int32_t count = 0;
    int16_t rc = MssRowLoop(
        c, &in, out, q->hListHeap, &q->pCidRecs, &count,
        [&](s_CSS_CidRec* e) -> int16_t {
            if (!MssNamed(out, 0, e->CName, sizeof e->CName))
                return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "CName");
            e->DBMSIntID = out.Int(1);
            // The row supplies just name and number, so the alias comes from the request.
            e->pDBA = q->pDBA;
            return 0;
        },
        [&] { return MssNoElement(c, __LINE__, "GetCidEle Cid=%s", q->CidName); });
    if (rc)
        return rc;
    if (count == 0)
        return MssNotFound(c, __LINE__, "Cid=%s", q->CidName);
    // Set on success alone: after a failure or an empty result NumRecs keeps the caller's value.
    q->NumRecs = count;
    return MssSuccess(c, __LINE__, c.R.CLstExit);
}
