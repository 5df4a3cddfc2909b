// csscr92s - creators of the Oracle catalog driver: CLst lists the
// creators whose name matches a pattern, by the selection digit.
#include "csscr92.h"

namespace {
enum { ClName, ClNum };
}  // namespace

int16_t OraCLst(CSS_HCONN conn, CSS_CLCtlRec* rec)
{
    OraCall c('s', "CLst", "Get CidList Failure", conn);
    OraEntry(c, __LINE__, "%s", rec->CidName);
    c.Owner = rec->pDBA ? rec->pDBA->pStoredProcQual : nullptr;
    OraRec in(OraCltSQC), r(OraCltRec);
    in.SetVar(0, OraPattern(rec->CidName, sizeof rec->CidName));
    OraCursor cur(c, PrcCidList);
    if (int16_t rc = cur.Open(&in, &r, rec->SelMode & 3))
        return OraFail(c, rc, __LINE__);
    s_CSS_CidRec** tail = &rec->pCidRecs;
    int32_t count = 0;
    bool refused = false;
    const int16_t rc = OraEachRow(cur, &refused, [&]() -> int16_t {
        auto* e = static_cast<s_CSS_CidRec*>(OraAllocZero(rec->hListHeap, sizeof(s_CSS_CidRec)));
        if (!e)
            return OraNoStorage(c, __LINE__, "%s", rec->CidName);
        OraCopy(e->CName, sizeof e->CName, r.Var(ClName));
        e->DBMSIntID = r.Int(ClNum);
        e->pDBA = rec->pDBA;
        *tail = e;
        tail = &e->pNext;
        ++count;
        return 0;
    });
    if (refused)
        return rc;
    if (rc)
        return OraFail(c, rc, __LINE__);
    if (count == 0)
        return OraNotFound(c, __LINE__, "%s", rec->CidName);
    rec->NumRecs = count;
    return OraSuccess(c, __LINE__);
}
