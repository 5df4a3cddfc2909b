// csscss - the creator list of the Sybase drivers (CLst, module csscs25s):
// the creators whose names match a pattern, through CSSGETCIDLIST.
#include "cssyint.h"

int16_t SybCLst(CSS_HCONN hCtlgConn, CSS_CLCtlRec* q)
{
    MssCall c('s', "CLst", "Get CidList Failure", hCtlgConn);
    MssEntry(c, __LINE__, c.R.CLstEntry, q->CidName);
    if (!c.Svc)
        return SybNoBlock(c, __LINE__);
    MssRec in(SybListOf(c, SYB_CLTSQC)), out(SybListOf(c, SYB_CLTREC));
    int16_t rc = 0;
    if (!SybPattern(c, in, 0, q->CidName, &rc) || (rc = SybStatement(c, "CSSGETCIDLIST", q->pDBA, true)) != 0)
        return rc;
    return MssCidRows(c, q, in, out);
}
