// apsint.h - what the modules of access plan services share among themselves:
// the entry pattern, handle checks, the plan generator and the operators.
#pragma once

#include "apsrec.h"
#include "kqtfrm.h"

#include <cstring>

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
// A public entry on a handle: the guarded body, given the call, and the
// failure text "Failed rc=%hd hdl=%p".
template <class Body>
int16_t ApsHandleEntry(const char* module, const char* func, void* hdl, Body body)
{
    ApsCall c;
    int16_t rc = ApsGuarded(&c, module, func, [&] { return body(&c); });
    return ApsLeave(&c, rc, __LINE__, "Failed rc=%hd hdl=%p", rc, hdl);
}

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
// The terminating call of a plan: every operator gives back what it holds;
// the root's code.
int16_t ApsTerminate(s_APE_Return* spec);
// Generates the statement's plan for the query into its compile heap, with
// a generation heap the caller closes; sets the query's NeedFullRowCompare.
int16_t ApsGenerate(s_APS_StmtBlk* stmt, s_APSQry_Hdr* query, KQT_HHEAP* genHeap);

// ---- descriptor cache (apscixmc) ---------------------------------------------
// Finds or builds the cache header of an index file for the environment.
int16_t ApsIxmBind(s_APS_EnvrBlk* env, const s_APS_IXFileHdr* file, s_APS_IxmHdr** out);
// A connection stops using its header; the last user takes it out of the cache.
void ApsIxmRelease(s_APS_EnvrBlk* env, s_APS_IxmHdr* hdr);

// The index descriptor as the caller's reader hands it over: counts within
// the records' room, entries that fit a block and a key image.
bool ApsIxDescValid(const s_APS_IXDesc* d);

// ---- plan generation (apsxplan) ----------------------------------------------
int16_t APS_GenPlan(s_APS_EnvrBlk* env, s_APS_ConnBlk* conn, s_APS_StmtBlk* stmt, s_APSEnvCB* envCB,
                    s_APS_GenQuery* gq, s_APSQry_Hdr* query);
// A predicate has the values its comparison reads: two bounds for a range,
// none needed for IS (NOT) NULL, else at least one.
bool ApsEnoughValues(uint8_t op, int16_t n);

// ---- plan operators (apsxexec, apsxixsc, apsxbmap) -------------------------------
void APS_ApeOper_TblScan(s_APE_Operator* oper, s_APE_Return* spec);
void APS_ApeOper_Fetch(s_APE_Operator* oper, s_APE_Return* spec);
void APS_ApeOper_IdxScan(s_APE_Operator* oper, s_APE_Return* spec);
void APS_ApeOper_IdxOR(s_APE_Operator* oper, s_APE_Return* spec);
void APS_ApeOper_IdxAND(s_APE_Operator* oper, s_APE_Return* spec);

// ---- row numbers in batches between the operators (apsxexec) -------------------
// Between the component's own operators RRNs move in batches: one call of a
// source fills the batch from `Count` up to `Cap`, as that many calls of one
// RRN each would, and leaves at its RetCode what the call after them would
// answer (0 when the batch is full, else 21570 or the failure). Only with
// entry and exit tracing off, where those calls would trace nothing.
constexpr int APS_RRN_BATCH = 1023;
struct ApsRrnBatch {
    int32_t* Rrn;
    int Cap;
    int Count;
};
// `src` fills batches for a consumer whose call runs in frame `f`: an index
// scan, OR, AND, or a fetch in RID mode, and no entry or exit tracing.
bool ApsBatchable(const s_APE_Operator* src, const s_Env_Frame* f);
// One call of a batchable source; its code at its RetCode.
void ApsOperBatch(s_APE_Operator* src, s_APE_Return* spec, ApsRrnBatch* b);
void ApsIdxScanBatch(s_APE_Operator* oper, s_APE_Return* spec, ApsRrnBatch* b);
void ApsAndOrBatch(s_APE_Operator* oper, s_APE_Return* spec, ApsRrnBatch* b);
void ApsFetchBatch(s_APE_Operator* oper, s_APE_Return* spec, ApsRrnBatch* b);

// ---- bit maps kept by a connection (apsxbmap) ------------------------------------
// Gives back the one-block maps a connection keeps between runs.
void ApsMapCacheFree(s_APS_ConnBlk* conn);

// The caller's environment record of the plan's statement.
inline s_APSEnvCB* ApsEnvCB(const s_APE_Return* spec) { return spec->pStmt->Head.pEnvCB; }

// The module every operator traces under.
constexpr const char* APS_EXEC_MODULE = "apsxexec";

// A failure found by an operator: every later call answers it again.
template <class T>
int16_t ApsRecord(T* op, int16_t rc)
{
    op->SRCRetc = rc;
    op->Err = 1;
    return rc;
}

// Writes one RRN at the operator's result buffer.
inline void ApsPutRRN(s_APE_Operator* op, int32_t rrn)
{
    if (op->Result && op->ResultLen >= sizeof rrn)
        std::memcpy(op->Result, &rrn, sizeof rrn);
}

// The exit of an operator call: the code goes to the head; a recorded
// failure is traced whatever the mask, a delivered result as "Success".
void ApsOperLeave(ApsCall* c, s_APE_Operator* op, s_APE_Return* spec, int16_t rc, bool failed);

// One call of an operator: the common frame, the guard and the exit. An
// exception is recorded as 21507 and `release` gives back what is held.
template <class T, class Body, class Release>
void ApsRunOper(s_APE_Operator* oper, s_APE_Return* spec, const char* func, Body body, Release release)
{
    ApsCall c;
    ApsEnter(&c, APS_EXEC_MODULE, func);
    oper->RetCode = KQT_SUCCESS;
    auto* op = reinterpret_cast<T*>(oper);
    int16_t rc;
    bool failed;
    try {
        rc = body(&c, op, spec);
        failed = op->Err && rc == op->SRCRetc;
    } catch (...) {
        rc = ApsRecord(op, ApsCaught(&c, __LINE__));
        failed = true;
        try {
            release(op, spec);
        } catch (...) {
        }
    }
    ApsOperLeave(&c, oper, spec, rc, failed);
}

// ---- index file blocks (apsxiblk) --------------------------------------------------
constexpr int APS_BLK_HEAD = 4;                 // block type, spare, 16-bit count
constexpr int APS_DUP_SLOTS = 1023;             // RID slots of a duplicate-RID block
constexpr int32_t APS_RID_EMPTY = -2147483647;  // 0x80000001: no row has the key; no block held

// How the blocks of one index are read.
struct ApsIxGeom {
    int32_t KeyTxtLen;
    int32_t KeyRecLen;
    int32_t RidOffset;
    int32_t PairLen;        // block number and key text
    int32_t MaxPairs;       // pairs that fit an index-set block
    int32_t MaxEntries;     // entries that fit a sequence-set block
    bool Swap;              // block numbers and RIDs are in the other byte order
};
void ApsGeomOf(int32_t keyTxtLen, int32_t keyRecLen, int32_t ridOffset, bool swap, ApsIxGeom* g);
// The count is used as stored, in the reader's own byte order.
inline uint16_t ApsBlkCount(const uint8_t* blk)
{
    uint16_t n;
    std::memcpy(&n, blk + 2, sizeof n);
    return n;
}
// A block number or RID as the reader's integer.
inline uint32_t ApsBlkWord(const uint8_t* p, bool swap)
{
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return swap ? __builtin_bswap32(v) : v;
}
// Counts within the block: index-set blocks hold at least one pair.
bool ApsIdxBlkOk(const uint8_t* blk, const ApsIxGeom& g);
bool ApsSeqBlkOk(const uint8_t* blk, const ApsIxGeom& g);
inline bool ApsDupBlkOk(const uint8_t* blk) { return ApsBlkCount(blk) <= APS_DUP_SLOTS; }
// The first pair (entry) whose key is at least `key`; the count when every
// key is below it. Each key compared is counted in `probes`.
int ApsPairSearch(const uint8_t* blk, const ApsIxGeom& g, const uint8_t* key, int32_t* probes);
int ApsEntrySearch(const uint8_t* blk, const ApsIxGeom& g, const uint8_t* key, int32_t* probes);
uint32_t ApsPairRBN(const uint8_t* blk, int i, const ApsIxGeom& g);
inline const uint8_t* ApsEntry(const uint8_t* blk, int i, const ApsIxGeom& g)
{
    return blk + APS_BLK_HEAD + static_cast<size_t>(i) * g.KeyRecLen;
}
inline int32_t ApsEntryRid(const uint8_t* entry, const ApsIxGeom& g)
{
    return static_cast<int32_t>(ApsBlkWord(entry + g.RidOffset, g.Swap));
}
inline int32_t ApsDupRid(const uint8_t* blk, int slot, bool swap)
{
    return static_cast<int32_t>(ApsBlkWord(blk + APS_BLK_HEAD + 4 * slot, swap));
}

// ---- LIKE (apsxlike) -----------------------------------------------------------------
// 128 when the string of `len` bytes matches the zero-terminated pattern, else 0.
int16_t APS_ApeServ_Like(const uint8_t* str, const uint8_t* pat, int16_t len, uint8_t esc);
// The same over a pattern of at most `patLen` bytes (it ends at its first zero byte).
bool ApsLikeMatch(const uint8_t* str, int32_t len, const uint8_t* pat, int32_t patLen, uint8_t esc);
