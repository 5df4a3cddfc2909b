// apsint.h - what the modules of access plan services share among themselves:
// the entry pattern, handle checks, the plan generator and the operators.
#pragma once

#include "apsrec.h"
#include "kqtfrm.h"

// ---- life cycle and entries (apscdynm, apsxhndl, apsxctrl) -----------------
int16_t APS_ProcessInit(void);
void APS_ProcessTerm(void);
int16_t APS_ThreadAct(void);
void APS_ThreadTerm(void);
int16_t APS_AllocHandle(unsigned char allocType, KQT_HHEAP hProdHeap, s_APSEnvCB* pEnvCB, void* ctxHandle,
                        void** pNewHandle);
int16_t APS_FreeHandle(unsigned char freeType, void* freeHandle);
int16_t APS_OpenConn(void* hConn, void* hXF, void* hIX);
int16_t APS_OpenCsr(void* hPlan, KQT_HHEAP hCmplHeap, s_APSQry_Hdr* pQuery);
int16_t APS_Fetch(void* hPlan, sel_eval_cb* hComp, APS_CompFunc compFunc, void* pBuffer, uint32_t buffLen);
int16_t APS_CloseCsr(void* hPlan);
int16_t APS_TestRow(void* hPlan, KQT_HHEAP hCmplHeap, s_APSQry_Hdr* pQuery, sel_eval_cb* hComp,
                    APS_CompFunc compFunc);
int16_t APS_GetKeyRRN(const s_APS_IXDesc* pDesc, void* hReader, const void* key, APS_BlkReader reader,
                      const s_APS_GetRRN_Opts* pOpts, int32_t* pCount, sIXMRrnList** pFirst);
int16_t APS_QueryIdxSet(void* hConn, s_APS_IxmHdr** pFirst);
int16_t APS_RidScan_Set(void* hPlan, s_APSQry_Hdr* pQuery, s_APS_RidScan_Results** pResults);
int16_t APS_RidScan_Key(void* hPlan, s_APSQry_Hdr* pQuery);
int16_t APS_RidScan_RRN(void* hPlan);
int16_t APS_RidScan_End(void* hPlan);

// ---- the entry pattern -------------------------------------------------------
// A public entry pushes a frame for component 20, traces "Entered", runs its
// body guarded, traces "Success" or its failure text as "EXCP" whatever the
// mask, pops the frame and returns the code. The error area stays untouched.
struct ApsCall {
    s_Env_Frame Frame;
    ERR_XcptRec Rec;
    KqtSite Site;
};
void ApsEnter(ApsCall* c, const char* module, const char* func);
// The exception path of a guarded body: 21507.
int16_t ApsCaught(ApsCall* c, int32_t line);
// Runs the body of an entry guarded: its code, or 21507 after an exception.
template <class Body>
int16_t ApsGuarded(ApsCall* c, const char* module, const char* func, Body body)
{
    ApsEnter(c, module, func);
    try {
        return body();
    } catch (...) {
        return ApsCaught(c, __LINE__);
    }
}
// Leaves with "Success" when rc is 0, else with the failure text (its first
// argument is the code).
int16_t ApsLeave(ApsCall* c, int16_t rc, int32_t line, const char* failFmt, ...)
    __attribute__((format(printf, 4, 5)));
// Leaves with a code that is an answer, not a failure ("No Data").
int16_t ApsLeaveAnswer(ApsCall* c, int16_t rc, int32_t line, const char* exitText);

// A trace line at detail level n (mask bit n-1).
void ApsTrcLevel(const s_Env_Frame* f, const KqtSite& s, int level, int32_t line, const char* fmt, ...)
    __attribute__((format(printf, 5, 6)));

// ---- handle checks -------------------------------------------------------------
// A null handle or environment record gives 21531, a handle of another kind 21530.
int16_t ApsCheckConn(void* h, s_APS_ConnBlk** out);
// The statement, its connection and the connection's environment.
int16_t ApsCheckStmt(void* h, s_APS_StmtBlk** out);

// ---- cursors (apsxhndl) ------------------------------------------------------
// Ends an open run of the statement's plan; the root's failure code or 0.
int16_t ApsCsrClose(s_APS_StmtBlk* stmt);

// ---- descriptor cache (apscixmc) ---------------------------------------------
// Finds or builds the cache header of an index file for the environment.
int16_t ApsIxmBind(s_APS_EnvrBlk* env, const s_APS_IXFileHdr* file, s_APS_IxmHdr** out);
// A connection stops using its header; the last user takes it out of the cache.
void ApsIxmRelease(s_APS_EnvrBlk* env, s_APS_IxmHdr* hdr);

// ---- plan generation (apsxplan) ----------------------------------------------
int16_t APS_GenPlan(s_APS_EnvrBlk* env, s_APS_ConnBlk* conn, s_APS_StmtBlk* stmt, s_APSEnvCB* envCB,
                    s_APS_GenQuery* gq, s_APSQry_Hdr* query);

// ---- plan operators (apsxexec) -------------------------------------------------
void APS_ApeOper_TblScan(s_APE_Operator* oper, s_APE_Return* spec);
void APS_ApeOper_Fetch(s_APE_Operator* oper, s_APE_Return* spec);
void APS_ApeOper_IdxScan(s_APE_Operator* oper, s_APE_Return* spec);
void APS_ApeOper_IdxOR(s_APE_Operator* oper, s_APE_Return* spec);
void APS_ApeOper_IdxAND(s_APE_Operator* oper, s_APE_Return* spec);

// The caller's environment record of the plan's statement.
inline s_APSEnvCB* ApsEnvCB(const s_APE_Return* spec) { return spec->pStmt->Head.pEnvCB; }
