// csscr92s - creators and dependencies of the Oracle catalog driver: CLst
// lists the creators whose name matches a pattern, by the selection digit;
// ESrv serves the dependency request of catalog services' graph, the
// dependencies of a creator's objects and then its synonyms.
#include "csscr92.h"

#include "cssdep.h"

namespace {
enum { ClName, ClNum };
enum { DpReqCNum, DpRefCNum, DpReqOType, DpRefOType, DpMode, DpReqCName, DpReqOName, DpRefCName, DpRefOName };

// The type bit of an Oracle object type number; another number unchanged.
int16_t DepType(int32_t t)
{
    switch (t) {
    case 2: return 1;
    case 4: return 2;
    case 12: return 4;
    case 6: return 8;
    case 7: return 16;
    case 8: return 32;
    case 9: return 64;
    case 5: return 128;
    default: return static_cast<int16_t>(t);
    }
}

int16_t DepMode(int32_t m)
{
    if (OraRel().PowerModes) {
        // 7.3: 1, 2, 4 and 8 are 1 to 4, 520 is 5, 16 to 8192 are 6 to 15.
        if (m == 520)
            return 5;
        if (m > 0 && m <= 8192 && (m & (m - 1)) == 0) {
            const int16_t bit = static_cast<int16_t>(__builtin_ctz(static_cast<unsigned>(m)));
            return static_cast<int16_t>(bit < 4 ? bit + 1 : bit + 2);
        }
        return m == 99 ? 98 : 99;   // no row value gives 16 to 18
    }
    if (m >= 0 && m <= 3)
        return static_cast<int16_t>(m + 1);
    if (m >= 4 && m <= 13)
        return static_cast<int16_t>(m + 2);
    if (m >= 16 && m <= 18)
        return static_cast<int16_t>(m);
    return m == 99 ? 98 : 99;
}

// Reads the rows of one dependency call into elements chained behind
// *tail. The first row anchors the creator: the side whose type carries
// 256 is the creator asked for, whose number and name the request takes.
// Rows of the synonym call refer to synonyms, mode 98.
int16_t ReadDeps(OraCall& c, OraProcId p, const OraRec& in, s_SrvAcqDep& d, s_CSS_DepEnt**& tail)
{
    OraRec r(OraDepRec);
    OraCursor cur(c, p);
    if (int16_t rc = cur.Open(&in, &r))
        return OraFail(c, rc, __LINE__);
    bool first = true, refused = false;
    const int16_t rc = OraEachRow(cur, &refused, [&]() -> int16_t {
        auto* e = static_cast<s_CSS_DepEnt*>(OraAllocZero(d.hMemHeap, sizeof(s_CSS_DepEnt)));
        if (!e)
            return OraNoStorage(c, __LINE__, "%s", OraRel().DepEntTag);
        int32_t reqType = r.Int(DpReqOType), refType = r.Int(DpRefOType);
        OraCopy(e->ReqCIDName, sizeof e->ReqCIDName, r.Var(DpReqCName));
        OraCopy(e->ReqName, sizeof e->ReqName, r.Var(DpReqOName));
        OraCopy(e->RefCIDName, sizeof e->RefCIDName, r.Var(DpRefCName));
        OraCopy(e->RefName, sizeof e->RefName, r.Var(DpRefOName));
        if (first) {
            if (reqType > 256) {
                d.DBMSIntID = r.Int(DpReqCNum);
                d.pDepOwner = e->ReqCIDName;
                reqType -= 256;
            } else {
                d.DBMSIntID = r.Int(DpRefCNum);
                d.pDepOwner = e->RefCIDName;
                refType = static_cast<int32_t>(static_cast<int64_t>(refType) - 256);   // no overflow on a damaged row
            }
            first = false;
        }
        e->ReqType = DepType(reqType);
        e->ReqCIDIntId = r.Int(DpReqCNum);
        e->RefCIDIntId = r.Int(DpRefCNum);
        const bool syns = p == PrcGetSyns;
        e->RefType = syns ? 128 : DepType(refType);
        e->DepMode = syns ? 98 : DepMode(r.Int(DpMode));
        *tail = e;
        tail = &e->pNext;
        ++d.RecCnt;
        return 0;
    });
    if (refused)
        return rc;
    return rc ? OraFail(c, rc, __LINE__) : 0;
}

}  // namespace

int16_t OraESrv(CSS_HCONN conn, s_CSS_SrvRec* rec)
{
    OraCall c('s', "ESrv", "Exec Service Failure", conn);
    OraEntry(c, __LINE__, "SrvId=%ld", static_cast<long>(rec->SrvId));
    if (rec->SrvId != CSS_SRV_DEPENDENCIES)
        return OraSuccess(c, __LINE__);
    c.Owner = rec->pSrvDBA ? rec->pSrvDBA->pStoredProcQual : nullptr;
    s_SrvAcqDep& d = rec->SrvReq.SrvAcqDep;
    OraRec in(OraDepSQC);
    in.SetInt(0, d.DBMSIntID);
    in.SetVar(1, std::string_view(d.pDepOwner ? d.pDepOwner : "").substr(0, kOraNameMax));
    s_CSS_DepEnt** tail = &d.p1stRec;
    while (*tail)
        tail = &(*tail)->pNext;
    for (OraProcId p : {PrcGetDepends, PrcGetSyns})
        if (int16_t rc = ReadDeps(c, p, in, d, tail))
            return rc;
    if (d.RecCnt == 0)
        return OraNotFound(c, __LINE__, "%s", d.pDepOwner ? d.pDepOwner : "");
    return OraSuccess(c, __LINE__);
}

int16_t OraCLst(CSS_HCONN conn, CSS_CLCtlRec* rec)
{
    OraCall c('s', "CLst", "Get CidList Failure", conn);
    OraEntry(c, __LINE__, Ora8iTexts() ? "Get CidList Entered Cid=%s" : "%s", rec->CidName);
    if (Ora8iTexts())
        c.ExitText = "Get CidList Exit";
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
            return OraNoStorage(c, __LINE__, Ora8iTexts() ? "GetCidEle Cid=%s" : "%s", rec->CidName);
        OraCopy(e->CName, sizeof e->CName, r.Var(ClName));
        e->DBMSIntID = r.Int(ClNum);
        e->pDBA = rec->pDBA;
        *tail = e;
        tail = &e->pNext;
        ++count;
        return 0;
    });
    return OraListEnd(c, __LINE__, rc, refused, count, &rec->NumRecs, Ora8iTexts() ? "Cid=%s" : "%s", rec->CidName);
}
