// csscms - the creator list of the SQL Server drivers (CLst, module
// csscm80s): the creators whose names match a pattern, through the catalog
// procedure CSSGETCIDLIST.
#include "cssmint.h"

int16_t MssCLst(CSS_HCONN hCtlgConn, CSS_CLCtlRec* q)
{
    MssCall c('s', "CLst", "Get CidList Failure", hCtlgConn);
    MssEntry(c, __LINE__, c.R.CLstEntry, q->CidName);
    MssRec in(c.List(MSS_CLTSQC)), out(c.List(MSS_CLTREC));
    if (!in.SetText(0, q->CidName))
        return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "PatternLen");
    if (int16_t rc = MssStatementFor(c, "CSSGETCIDLIST", 1, q->pDBA, true))
        return rc;
    if (int16_t rc = MssOpen(c, &in, out))
        return MssFailTail(c, rc, __LINE__);
    int32_t count = 0;
    s_CSS_CidRec** next = &q->pCidRecs;
    for (int16_t rc; (rc = MssFetch(c, out)) != RDB_END_OF_DATA;) {
        if (rc)
            return MssFailTail(c, rc, __LINE__);
        auto* e = static_cast<s_CSS_CidRec*>(MssElement(q->hListHeap, sizeof(s_CSS_CidRec)));
        if (!e)
            return MssNoElement(c, __LINE__, "GetCidEle Cid=%s", q->CidName);
        if (!MssName(out, 0, e->CName, sizeof e->CName))
            return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "CName");
        e->DBMSIntID = out.Int(1);
        e->pDBA = q->pDBA;
        e->pNext = nullptr;
        *next = e;
        next = &e->pNext;
        out.Zero();
        ++count;
    }
    MssClose(c);
    if (count == 0)
        return MssNotFound(c, __LINE__, "Cid=%s", q->CidName);
    q->NumRecs = count;
    return MssSuccess(c, __LINE__, c.R.CLstExit);
}
