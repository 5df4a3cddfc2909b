// cssci92x - service requests of the Informix drivers (module cssci92x,
// 7.23 cssci72x): service 1 finds the violations and diagnostics tables
// Informix keeps for a table (a query of its own, not a procedure);
// service 0x10000 reads the dependencies of an owner's objects (CSSGDEP)
// for catalog services' dependency graph. Other services do nothing.
#include "cssifx.h"

#include <cinttypes>

namespace {

// The violations query: one parameter, the target table's number.
constexpr char kVioStmt[] =
    " select tv.owner, tv.tabname, td.owner, td.tabname    from informix.sysviolations vt,"
    "         informix.systables tv,         OUTER informix.systables td   where vt.targettid = ?"
    "     and tv.tabid = vt.viotid     and td.tabid = vt.diatid ";
static_assert(sizeof kVioStmt - 1 == 236);

// A name of the violations row: the anchor's empty text for null, else
// the text without its trailing blanks, sunk. False when it cannot be sunk.
template <int N>
bool VioName(const IfxNVar<N>& v, int width, const char** out)
{
    if (v.Ind == -1) {
        CSS_DescBlk* a = IfxAnchor();
        *out = a && a->pNULLStr ? a->pNULLStr : "";
        return true;
    }
    char text[N + 1];
    IfxTrimText(v.Len, v.Text, N, width, text, sizeof text);
    const char* sunk = nullptr;
    if (memgfloc()->MemSinkString(text, &sunk) != 0 || !sunk)
        return false;
    *out = sunk;
    return true;
}

template <class K>
int16_t Violations(IfxCall& c, s_CSS_SrvRec* q)
{
    s_CSS_IntTbl* tbl = q->pSrvTbl;
    if (!tbl)
        return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "pSrvTbl");
    std::memcpy(c.Stmt, kVioStmt, sizeof kVioStmt);
    c.StmtLen = static_cast<int16_t>(sizeof kVioStmt - 1);
    IfxObjEQC in{tbl->DBMSIntID};
    typename K::VioRec out{};
    int16_t rc = IfxOpen(c, IFX_TBLEQC, &in, sizeof in, IFX_VIOREC, &out, sizeof out, 0);
    if (rc == 0)
        rc = IfxFetch(c, IFX_VIOREC);
    IfxClose(c);
    if (rc == RDB_END_OF_DATA)
        return IfxNotFoundText(c, __LINE__, tbl->pTblName ? tbl->pTblName : "", CSSERR_TBL_NOT_FOUND);
    if (rc)
        return IfxFailTail(c, rc, __LINE__);
    s_SrvIfxVio& v = q->SrvReq.SrvIfxVio;
    const char* names[4] = {};
    bool ok = VioName(out.VOwner, c.R.Owner, &names[0]) && VioName(out.VName, c.R.Name, &names[1]) &&
              VioName(out.DOwner, c.R.Owner, &names[2]) && VioName(out.DName, c.R.Name, &names[3]);
    // All four or none: a name that cannot be kept leaves no stale pointer.
    v.pVioOwner = ok ? names[0] : nullptr;
    v.pVioName = ok ? names[1] : nullptr;
    v.pDiaOwner = ok ? names[2] : nullptr;
    v.pDiaName = ok ? names[3] : nullptr;
    if (!ok)
        return IfxRefuse(c, CSSERR_STRSINKFAIL, __LINE__, "Violations %s", tbl->pTblName ? tbl->pTblName : "");
    return IfxSuccess(c, __LINE__);
}

int16_t ReqTypeOf(char letter, int16_t keep)
{
    return letter == 'T' ? 1 : letter == 'V' ? 2 : keep;
}
int16_t RefTypeOf(char letter, int16_t keep)
{
    return letter == 'K' ? 4 : letter == 'S' ? 128 : letter == 'V' ? 2 : keep;
}
int16_t DepModeOf(char req, int16_t refType)
{
    if (req != 'T' && req != 'V')
        return 99;
    switch (refType) {
    case 2: return 11;
    case 4: return 98;
    case 128: return 13;
    default: return 99;
    }
}

template <class K>
int16_t Dependencies(IfxCall& c, s_CSS_SrvRec* q)
{
    s_SrvAcqDep& d = q->SrvReq.SrvAcqDep;
    const char* owner = d.pDepOwner ? d.pDepOwner : "";
    typename K::DepSQC in{};
    // An owner longer than the field owns nothing of the release.
    if (!IfxSet(in.Owner, owner))
        return IfxNotFoundText(c, __LINE__, owner);
    if (int16_t rc = IfxStatementFor(c, "CSSGDEP", 1, q->pSrvDBA))
        return rc;
    typename K::DepRec out{};
    s_CSS_DepEnt** next = &d.p1stRec;
    while (*next)
        next = &(*next)->pNext;
    int32_t rows = 0;
    int16_t rc = IfxRowLoop(c, IFX_DEPSQC, in, IFX_DEPREC, out, &rows, [&]() -> int16_t {
        auto* e = static_cast<s_CSS_DepEnt*>(IfxElement(d.hMemHeap, sizeof(s_CSS_DepEnt)));
        if (!e)
            return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "Ifx72DepEnt");
        e->ReqType = ReqTypeOf(out.ReqType.C, e->ReqType);
        e->RefType = RefTypeOf(out.RefType.C, e->RefType);
        e->DepMode = DepModeOf(out.ReqType.C, e->RefType);
        IfxTrim(out.ReqCid, c.R.Owner, e->ReqCIDName, sizeof e->ReqCIDName);
        IfxTrim(out.ReqNameLen, out.ReqName, c.R.Name, e->ReqName, sizeof e->ReqName);
        IfxTrim(out.RefCid, c.R.Owner, e->RefCIDName, sizeof e->RefCIDName);
        IfxTrim(out.RefNameLen, out.RefName, c.R.Name, e->RefName, sizeof e->RefName);
        *next = e;
        next = &e->pNext;
        ++d.RecCnt;
        return 0;
    });
    if (rc)
        return rc;
    if (rows == 0)
        return IfxNotFoundText(c, __LINE__, owner);
    return IfxSuccess(c, __LINE__);
}

}  // namespace

int16_t IfxESrv(CSS_HCONN hCtlgConn, s_CSS_SrvRec* q)
{
    IfxCall c('x', "ESrv", "Exec Service Req Failure", hCtlgConn);
    IfxEntry(c, __LINE__, "SrvId=%" PRId32, q ? q->SrvId : 0);
    if (!c.Svc)
        return IfxNoBlock(c, __LINE__);
    if (!q)
        return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "pSrv");
    if (q->SrvId == CSS_SRV_IFX_VIOLATIONS)
        return IfxIs921() ? Violations<Ifx921>(c, q) : Violations<Ifx723>(c, q);
    if (q->SrvId == CSS_SRV_DEPENDENCIES)
        return IfxIs921() ? Dependencies<Ifx921>(c, q) : Dependencies<Ifx723>(c, q);
    return IfxSuccess(c, __LINE__);
}
