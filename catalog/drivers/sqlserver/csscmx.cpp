// csscmx - the service entry of the SQL Server and Sybase drivers (module csscm80x):
// ESrv performs service 0x10000 only, reading an owner's dependencies with
// CSSGETDEPENDS into entries of catalog services' dependency graph, the
// procedure's type codes translated and each dependency's mode decided.
#include "cssmint.h"

#include <cstring>

namespace {

// The procedure's type code in catalog services' bits (2000: 1 to 5; 7.0
// and 6.5: 1 to 4; Sybase 2 view, 3 table, 4 procedure, 8 trigger), others
// unchanged.
int16_t DepType(const MssTraits& r, bool has2000, int32_t code)
{
    if (r.Syb()) {
        switch (code) {
        case 3: return 1;
        case 4: return 16;
        case 8: return 4;
        default: return static_cast<int16_t>(code);
        }
    }
    switch (code) {
    case 1: return 2;     // view
    case 2: return 1;     // table
    case 3: return 16;    // procedure
    case 4: return 4;     // trigger
    case 5: return has2000 ? 32 : 5;   // function
    default: return static_cast<int16_t>(code);
    }
}

int16_t DepMode(bool has2000, int16_t req, int16_t ref, char dep)
{
    if (req == 4 || ref == 1)
        return 99;
    switch (req) {
    case 1: return dep == 'R' ? 98 : dep == 'M' ? 18 : 11;
    case 2: return dep == 'M' ? 18 : 11;
    case 16: return 14;
    case 32: return has2000 ? 14 : 99;
    default: return 99;
    }
}

}  // namespace

int16_t MssESrv(CSS_HCONN hCtlgConn, s_CSS_SrvRec* q)
{
    MssCall c('x', "ESrv", "Exec Service Failure", hCtlgConn);
    if (!q)
        return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "pSrv");
    MssEntry(c, __LINE__, "SrvId=%ld", static_cast<long>(q->SrvId));
    if (q->SrvId != CSS_SRV_DEPENDENCIES)
        return MssSuccess(c, __LINE__);
    if (!c.Svc)
        return MssNoBlock(c, __LINE__);
    s_SrvAcqDep& d = q->SrvReq.SrvAcqDep;
    const bool has2000 = c.R.Ver == 26;
    const char* owner = d.pDepOwner ? d.pDepOwner : "";
    MssRec in(c.List(MSS_DEPSQC)), out(c.List(MSS_DEPREC));
    in.SetInt(0, static_cast<int16_t>(d.DBMSIntID));
    // An owner longer than the release's names has nothing in it.
    if (!in.SetText(1, owner))
        return MssNotFound(c, __LINE__, "%.63s", owner);
    if (int16_t rc = MssStatementFor(c, "CSSGETDEPENDS", 2, q->pSrvDBA, false))
        return rc;
    if (int16_t rc = MssOpen(c, &in, out))
        return MssFailTail(c, rc, __LINE__);
    s_CSS_DepEnt** next = &d.p1stRec;
    int rows = 0;
    for (int16_t rc; (rc = MssFetch(c, out)) != RDB_END_OF_DATA; out.Zero()) {
        if (rc)
            return MssFailTail(c, rc, __LINE__);
        int32_t req = out.Int(3), ref = out.Int(7);
        bool ownerRequests = false;
        const bool first = rows++ == 0;
        if (first) {
            // The procedure marks the owner's side of the first row with 256.
            ownerRequests = req > 256;
            d.DBMSIntID = out.Int(ownerRequests ? 0 : 4);
            (ownerRequests ? req : ref) -= 256;
        }
        const int16_t reqType = DepType(c.R, has2000, req), refType = DepType(c.R, has2000, ref);
        if (has2000 && (reqType == 99 || refType == 99))
            continue;
        auto* e = static_cast<s_CSS_DepEnt*>(MssElement(d.hMemHeap, sizeof(s_CSS_DepEnt)));
        if (!e)
            return MssNoElement(c, __LINE__, "%s", c.R.Pick("Mss70DepEnt", "Mss65DepEnt", "Syb10DepEnt", "Syb10DepEnt"));
        e->ReqCIDIntId = out.Int(0);
        e->RefCIDIntId = out.Int(4);
        if (!MssName(out, 1, e->ReqCIDName, sizeof e->ReqCIDName) || !MssName(out, 2, e->ReqName, sizeof e->ReqName) ||
            !MssName(out, 5, e->RefCIDName, sizeof e->RefCIDName) || !MssName(out, 6, e->RefName, sizeof e->RefName))
            return MssRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "DepName");
        e->ReqType = reqType;
        e->RefType = refType;
        e->DepMode = DepMode(has2000, reqType, refType, out.First(8));
        // The owner as the database spells it, when the first row made an entry.
        if (first)
            d.pDepOwner = ownerRequests ? e->ReqCIDName : e->RefCIDName;
        *next = e;
        next = &e->pNext;
        ++d.RecCnt;
    }
    MssClose(c);
    if (rows == 0)
        return MssNotFound(c, __LINE__, "%.63s", owner);
    return MssSuccess(c, __LINE__);
}
