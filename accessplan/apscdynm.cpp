// apscdynm - binding, life cycle and message table of access plan services.
#include "apsint.h"

#include <cstring>

// Registration in APS_ProcessInit hands over the table's address with no length, so the closing
// row with code 0 and null texts is the end mark and must stay last.
static const s_KQT_CompErrMsg APSErrMsg[] = {
    {21505, "APSERR_PBLKFAIL", "Acquire ProcessBlk failed"},
    {21506, "APSERR_TBLKFAIL", "Acquire ThreadBlk failed"},
    {21507, "APSERR_EXCEPTION", "Operating System Exception occurred"},
    {21530, "APSERR_INVALID_HTYPE", "Handle type in invalid"},
    {21531, "APSERR_INVALID_HANDLE", "value is not an APS Handle"},
    {21532, "APSERR_ACQSTG_FAILED", "Mem_Alloc failed"},
    {21570, "APSERR_NO_DATA", "Result set complete"},
    {21571, "APSERR_DATA_UNKNOWN", "Unable to Determine if Row Exists"},
    {21700, "APSERR_PLAN_STEP_ID", "Access Plan generation invalid step Id - Internal Logic Error"},
    {21701, "APSERR_PLAN_MAX_NEST",
     "Access Plan generation Sub-Plan Nesting Max Level Exceeded - Internal Logic Error"},
    {21702, "APSERR_PLAN_NEST_POP", "Access Plan generation Sub-Plan Nesting bad POP - Internal Logic Error"},
    {21703, "APSERR_PLAN_NEST_PUSH", "Access Plan generation Sub-Plan Nesting bad PUSH - Internal Logic Error"},
    {21704, "APSERR_PLAN_GEN_FAIL", "Unable to generate Access Plan - Internal Logic Error"},
    {21705, "APSERR_PLAN_INVALID", "An attempt was made to execute an Invalid Plan"},
    {21706, "APSERR_PLAN_GEN_NORID", "Unable to generate Access Plan - No Index for RidScan"},
    {21750, "APSERR_EXEC_OPERFAIL", "Plan Execution Operato had internal Failure"},
    {0, nullptr, nullptr},
};

// The slot can be null, which is why QHdynamn tests the result before writing entries through it.
static APS_PubFunc* apsgfloc() { return static_cast<APS_PubFunc*>(EnvBind.pCompVec[KQT_COMP_APS]); }

// The name is stored without a terminating zero and padded with blanks: "APSThreadBlock" takes 14
// bytes and blanks fill the rest of CBName. The copy length comes from the name itself, so a new
// block name must fit the field.
static void FillHeader(FRM_FootPrint* h, uint32_t len, const char* name, uint16_t id)
{
    h->CBLength = len;
    h->FootPrintId = '>';
    std::memcpy(h->Prefix, "KQT_", 4);
    std::memset(h->CBName, ' ', sizeof h->CBName);
    std::memcpy(h->CBName, name, std::strlen(name));
    h->CBVer = 0;
    h->CBId = id;
}

// A null result means the process block is not in place; the thread entries and the termination
// use this as their test for an active component.
static APS_DescBlk* Anchor()
{
    void* a = nullptr;
    envgfloc()->EnvGetCompDB(0, KQT_COMP_APS, &a);
    return static_cast<APS_DescBlk*>(a);
}

// Fills the thread's error area for a block that could not be acquired.
static int16_t BlockFailed(int32_t code, const char* name)
{
    // Without a thread descriptor there is nowhere to put the details, and the caller learns of
    // the failure from KQT_FAILED alone. The specific code, 21505 or 21506, travels in the error
    // area and not in the return value.
    ENV_ThrdDesc* td = envgfloc()->EnvGetTLS();
    if (td) {
        KqtErrPush(&td->Edata, 1, code, name);
        td->Edata.ErrCompId = KQT_COMP_APS;
        td->Edata.RetCode = KQT_FAILED;
    }
    return KQT_FAILED;
}

// Must succeed before APS_ThreadAct, which refuses to work without the process block stored here.
int16_t APS_ProcessInit(void)
{
    ENV_PubFunc* env = envgfloc();
    void* blk = nullptr;
    // A nonzero code and a null block both count as failure. The first argument has to match the
    // one given to EnvStgRel later: 1 for the process block, 2 for thread blocks.
    if (env->EnvStgAcq(1, sizeof(APS_DescBlk), &blk) || !blk)
        return BlockFailed(APSERR_PBLKFAIL, "APSProcessBlock");
    auto* a = static_cast<APS_DescBlk*>(blk);
    FillHeader(&a->Header, sizeof(APS_DescBlk), "APSProcessBlock", KQT_CBID_PROCESS);
    // The block is published after its header is complete, so Anchor does not hand out a block
    // with a blank header.
    env->EnvSetCompDB(0, KQT_COMP_APS, a);
    env->EnvSetCompEMsg(KQT_COMP_APS, APSErrMsg);
    a->MfOpen = 1;
    a->MfInit = 1;
    return KQT_SUCCESS;
}

// The message table stays registered: codes can still be looked up after
// the component has stopped, until the library is unbound.
void APS_ProcessTerm(void)
{
    // With no process block there is nothing to release, so a call without a successful start, or
    // a second call, does nothing.
    APS_DescBlk* a = Anchor();
    if (!a)
        return;
    envgfloc()->EnvStgRel(1, a);
    envgfloc()->EnvSetCompDB(0, KQT_COMP_APS, nullptr);
}

int16_t APS_ThreadAct(void)
{
    ENV_PubFunc* env = envgfloc();
    ENV_ThrdDesc* td = env->EnvGetTLS();
    // This refusal fills no error area; BlockFailed is used just for a failed acquisition.
    if (!Anchor() || !td)
        return KQT_FAILED;
    void* blk = nullptr;
    if (env->EnvStgAcq(2, sizeof(APS_ThrdBlk), &blk) || !blk)
        return BlockFailed(APSERR_TBLKFAIL, "APSThreadBlock");
    // The cast holds because Header is the first member of APS_ThrdBlk.
    FillHeader(static_cast<FRM_FootPrint*>(blk), sizeof(APS_ThrdBlk), "APSThreadBlock", KQT_CBID_THREAD);
    *KqtThrdSlot(td, KQT_COMP_APS) = blk;
    return KQT_SUCCESS;
}

// Needs the process block still in place: once APS_ProcessTerm has run, this returns early and
// leaves the thread's slot as it is. Threads therefore have to end before the process does.
void APS_ThreadTerm(void)
{
    ENV_ThrdDesc* td = envgfloc()->EnvGetTLS();
    if (!Anchor() || !td || !*KqtThrdSlot(td, KQT_COMP_APS))
        return;
    envgfloc()->EnvStgRel(2, *KqtThrdSlot(td, KQT_COMP_APS));
    *KqtThrdSlot(td, KQT_COMP_APS) = nullptr;
}

// Mode 1 publishes the entries and any other value clears them. A null vector skips the entries,
// but unbinding still withdraws the message table.
void QHdynamn(int16_t mode)
{
    s_Env_Frame frame;
    envgfloc()->EnvKnlFrmPro(&frame, KQT_COMP_APS);
    APS_PubFunc* v = apsgfloc();
    bool fill = mode == 1;
    if (v) {
        v->pApsProcessInit = fill ? APS_ProcessInit : nullptr;
        v->pApsProcessTerm = fill ? APS_ProcessTerm : nullptr;
        v->pApsThreadAct = fill ? APS_ThreadAct : nullptr;
        v->pApsThreadTerm = fill ? APS_ThreadTerm : nullptr;
        v->pApsAllocHandle = fill ? APS_AllocHandle : nullptr;
        v->pApsFreeHandle = fill ? APS_FreeHandle : nullptr;
        v->pApsOpenConn = fill ? APS_OpenConn : nullptr;
        v->pApsOpenCsr = fill ? APS_OpenCsr : nullptr;
        v->pApsFetch = fill ? APS_Fetch : nullptr;
        v->pApsCloseCsr = fill ? APS_CloseCsr : nullptr;
        v->pApsTestRow = fill ? APS_TestRow : nullptr;
        v->pApsGetKeyRRN = fill ? APS_GetKeyRRN : nullptr;
        v->pApsQryIdxSet = fill ? APS_QueryIdxSet : nullptr;
        v->pApsRidScanSet = fill ? APS_RidScan_Set : nullptr;
        v->pApsRidScanKey = fill ? APS_RidScan_Key : nullptr;
        v->pApsRidScanRRN = fill ? APS_RidScan_RRN : nullptr;
        v->pApsRidScanEnd = fill ? APS_RidScan_End : nullptr;
    }
    // The environment keeps a pointer to the message table, which lives in
    // this library: it must not outlive the binding.
    if (!fill)
        envgfloc()->EnvSetCompEMsg(KQT_COMP_APS, nullptr);
    // Takes down the frame pushed at the top; a return added in between would have to do the same.
    envgfloc()->EnvKnlFrmEpi(&frame, KQT_COMP_APS);
}
