// apsxctrl - the descriptor cache as callers read it, and the RID-scan
// entries.
#include "apsint.h"

namespace {

constexpr const char* kModule = "apsxctrl";

int16_t QueryIdxSetBody(void* hConn, s_APS_IxmHdr** pFirst)
{
    if (pFirst)
        *pFirst = nullptr;
    s_APS_ConnBlk* conn = nullptr;
    if (int16_t rc = ApsCheckConn(hConn, &conn))
        return rc;
    if (!pFirst)
        return APSERR_INVALID_HANDLE;
    *pFirst = conn->Head.pEnv->pIxSet;
    return KQT_SUCCESS;
}

// RID scans run their plans on the index operators, which are not available
// in this build: after the handle checks they fail visibly.
int16_t RidScanBody(void* hPlan)
{
    s_APS_StmtBlk* stmt = nullptr;
    if (int16_t rc = ApsCheckStmt(hPlan, &stmt))
        return rc;
    return APSERR_EXEC_OPERFAIL;
}

int16_t RidScanEntry(const char* func, void* hPlan)
{
    ApsCall c;
    int16_t rc = ApsGuarded(&c, kModule, func, [&] { return RidScanBody(hPlan); });
    return ApsLeave(&c, rc, __LINE__, "Failed rc=%hd hdl=%p", rc, hPlan);
}

}  // namespace

int16_t APS_QueryIdxSet(void* hConn, s_APS_IxmHdr** pFirst)
{
    ApsCall c;
    int16_t rc = ApsGuarded(&c, kModule, "APS_QueryIdxSet", [&] { return QueryIdxSetBody(hConn, pFirst); });
    return ApsLeave(&c, rc, __LINE__, "Failed rc=%hd hdl=%p", rc, hConn);
}

int16_t APS_RidScan_Set(void* hPlan, s_APSQry_Hdr*, s_APS_RidScan_Results** pResults)
{
    if (pResults)
        *pResults = nullptr;
    return RidScanEntry("APS_RidScan_Set", hPlan);
}

int16_t APS_RidScan_Key(void* hPlan, s_APSQry_Hdr*) { return RidScanEntry("APS_RidScan_Key", hPlan); }

int16_t APS_RidScan_RRN(void* hPlan) { return RidScanEntry("APS_RidScan_RRN", hPlan); }

int16_t APS_RidScan_End(void* hPlan) { return RidScanEntry("APS_RidScan_End", hPlan); }
