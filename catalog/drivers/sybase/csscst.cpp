// csscst - the table list of the Sybase drivers (TLst, module csscs25t):
// tables and views whose creators and names match two patterns, through
// CSSGETTBLLIST. Its object type inputs start at 1, 2 and 3 (tables, views,
// system tables); 32 leaves a kind out.
#include "cssyint.h"

int16_t SybTLst(CSS_HCONN hCtlgConn, CSS_TLCtlRec* q)
{
    MssCall c('t', "TLst", "Get TblList Failure", hCtlgConn);
    c.DiagTrace = true;
    MssEntry(c, __LINE__, c.R.TLstEntry, q->CidName, q->TblName);
    if (!c.Svc)
        return SybNoBlock(c, __LINE__);
    MssRec in(SybListOf(c, SYB_TLTSQC)), out(SybListOf(c, SYB_TLTREC));
    MssTblTypes(c, q, in);
    int16_t rc = 0;
    if (!SybPattern(c, in, 3, q->CidName, &rc) || !SybPattern(c, in, 4, q->TblName, &rc) ||
        (rc = SybStatement(c, "CSSGETTBLLIST", q->pDBA, true)) != 0)
        return rc;
    return MssTblRows(c, q, in, out);
}
