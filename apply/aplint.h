// aplint.h - apply processing's own records (the control block, the table
// entries, the step chain) and the functions its modules share.
#pragma once

#include "aplvec.h"
#include "cssvec.h"
#include "kqtfrm.h"
#include "xfmvec.h"

#include <atomic>

// ---- internal results (never reach the caller) -----------------------------
constexpr int16_t APL_STOP = 17000;
constexpr int16_t APL_VALIDATION_ERROR = 17005;

// Flags of an s_APLColAttr in a catalog column's Status.
constexpr int16_t APL_COL_INZELVODEF = 0x1;
constexpr int16_t APL_COL_ALLOWUPDATE = 0x2;
constexpr int16_t APL_COL_CONFLICTABLE = 0x4;
constexpr int16_t APL_COL_NEEDSUDTCAST = 0x8;

// Flags of a column array entry (s_APLColEntry): settings, then the
// findings of the current update row.
constexpr uint16_t APL_CE_ALLOWUPDATE = 0x1;
constexpr uint16_t APL_CE_CONFLICTABLE = 0x2;
constexpr uint16_t APL_CE_NEEDSUDTCAST = 0x4;
constexpr uint16_t APL_CE_UPDONREMOTE = 0x8;
constexpr uint16_t APL_CE_UPDONCENTRAL = 0x10;
constexpr uint16_t APL_CE_INCONFLICT = 0x20;
constexpr uint16_t APL_CE_ERRLOGGED = 0x40;
constexpr uint16_t APL_CE_ROW_FLAGS = APL_CE_UPDONREMOTE | APL_CE_UPDONCENTRAL | APL_CE_INCONFLICT;

struct s_APLTmpLOBBuff {
    s_APLTmpLOBBuff* pNext;
    void* pBuffer;                 // variable storage, pool 52
    int32_t BufferLen;
    s_RDB_LOB_Handle Handle;       // apply's own handle of the value held
};
constexpr uint32_t APL_LOB_BUFF_LEN = 262144;
constexpr int16_t APL_LOB_POOL = 52;

struct s_APLColEntry {
    uint16_t Flags;
    int16_t Resv;
    sXFCol* pApplyXFCol;
    sXFCol* pCRXFCol;
    void* pCRDBCmpr;
    void* pApplyDBCmpr;
    s_COLCopyList* pCopyToDBMS;
};
struct s_APLColArray {
    int16_t NumCols;
    s_APLColEntry Col[1];
};

// A file table's row counts as the request reports them; InsAsUpd: of the
// inserts, those of this request that updated the row of their key.
struct s_APLCounts {
    int32_t Ins, Upd, Del, NotFound, ExitErr, ErrorRows, Unprocessed, InsAsUpd;
};

// One target table. Members in the order of the stored image (aplcimg.h
// pins each one's offset there); those after NumRowsAtLastNotify are not
// stored.
struct s_APLTable {
    s_APLTable* pNext;
    sXFTable* pXFTable;
    sXFTable* pCRXFTable;
    const char* pDBAlias;
    const char* pCreatorID;
    const char* pTableName;
    s_RDBConnCB* hConn;
    RDB_TblDef TblDef;
    RDB_ColList* pDBMSColList;
    KQT_HRTN hMemColList;
    RDB_ColList* pDBMSPKColList;
    char PKType;
    char DecPoint;
    char BinPadChar;
    uint8_t fHasLOBs;
    uint8_t AllowUpdates;
    uint8_t AllowInserts;
    uint8_t AllowDeletes;
    uint8_t AllColsConflictable;
    uint8_t CheckForConflicts;
    uint8_t ConflictsRule;
    uint8_t ChkAllConflictableCols;
    char ConflictResExitDLLName[13];
    int16_t DLLToken;
    uint8_t CRExitLoadedFlag;
    uint8_t CRExitCalledFlag;
    void* pConflictResExit;
    int32_t CRExitParmLength;
    void* pInitCRExitParm;
    void* pCRExitParm;
    uint8_t APExitCalledFlag;
    int32_t APExitParmLength;
    void* pInitAPExitParm;
    void* pAPExitParm;
    s_APLColArray* pColArray;
    int16_t NumInputCols;
    RDB_ColList* pAplXFColList;
    int32_t FetchRowLen;
    RDB_ColList* pCRXFColList;
    int32_t CRXFRowLen;
    int16_t PKLen;
    void* pPKRecArea;
    RDB_ColList* pPKColListwRowOffsets;
    RDB_ColList* pPKColListwPKRecOffsets;
    s_COLCopyList* pPKCopyList;
    RDB_ColList* pUpdColList;
    RDB_ColList* pUpdDupInsColList;
    DML_HSTMT hDMLStmtSel;
    DML_HSTMT hDMLStmtIns;
    DML_HSTMT hDMLStmtUpd;
    DML_HSTMT hDMLStmtDel;
    DML_HSTMT hDMLStmtDelAll;
    DML_HSTMT hDMLStmtUpdDupIns;
    KQT_HFILTER hConsistFilter;
    int16_t InRICycle;
    int16_t SelfRefTable;
    int16_t SearchedUpdDel;
    int16_t NotifyType;
    int32_t NumProcessedRows;
    int32_t NumErrorRows;
    int32_t NumRowsProcessedAtLastCommit;
    int32_t NumRowsAtLastNotify;
    // The counts at the last commit of the table's rows: what the database
    // holds once the work after it is rolled back.
    s_APLCounts Committed;
    // The counts before this request's first row of the table (an earlier
    // run's rows, read when the table is first activated), and this
    // request's inserts that updated the row of their key.
    s_APLCounts AtStart;
    uint8_t AtStartTaken;
    int32_t InsAsUpd;
};

// One processing step.
struct s_APLNode {
    s_APLNode* pNext;
    s_APLTable* pAPLTable;
    int16_t StepNum;
    int16_t CycleNode;
    char ProcessType;              // 'I' inserts and updates, 'D' deletes
    uint8_t CompleteFlag;
};

// The control block of one request.
struct s_AplCB {
    uint8_t Func;
    uint8_t OnRemote;
    uint8_t UpdateDupInserts;
    uint8_t TrialRun;   // nothing committed, rolled back at the end
    uint8_t ValidateSQL;
    uint8_t CheckForConflicts;
    uint8_t PermitDeleteAll;
    uint8_t UseTruncateTbl;
    int32_t CommitEveryN;
    int32_t ErrRowLimit;
    int32_t MaxLobCount;
    s_APLTmpLOBBuff* pTmpLOBBuffers;
    uint8_t RestartFlag;
    uint8_t InclKQTRelsInProcOrder;
    uint8_t ProcessDelsFirst;
    s_DMLStmtParms DMLParms;
    char ApplyDDName[9];
    char ControlFileDDName[9];
    char ConflictResDDName[9];
    char UserName[31];
    char SubscriptionName[13];
    char SyncSetName[13];
    void* pCRExitGlblWorkArea;
    void* pAPExitGlblWorkArea;
    void* pProdAnchor;
    const uint8_t* pAbortSemaphore;
    APL_NotifyExit pNotifyExit;
    APL_ProcessTableExit pProcessTableExit;
    APL_ErrorLogExit pErrorLogExit;
    void* pAPExitProdAnchor;
    APL_SPLog pSPLog;
    APL_APExit pAPExit;
    int16_t XFMToBeAborted;
    int16_t ProcessIsRestartable;
    s_APLTable* pAbortTbl;
    s_APLTable* pNotifyTable;
    int32_t NotifyLimit;
    int32_t TotalErrors;
    // Error rows earlier runs of the file left in the tables taken up so far
    // (their first activation's counts): final, never tried again, so the
    // error limit counts the request's own.
    int32_t EarlierErrors;
    const char* pRunWords;   // the caller's words for the run's options (APLParms)
    uint8_t FirstNotifySent;
    KQT_HHEAP hHeap;
    KQT_HHEAP hHeapExitAreas;
    DML_HANDLE hDML;
    uint32_t hXFMApply;
    sXFFile XFFileApply;
    sXFTable* pXFTableListApply;
    uint32_t hXFMCR;
    sXFFile XFFileCR;
    sXFTable* pXFTableListCR;
    int16_t NumAPLTables;
    s_APLTable* pTableList;
    s_RDBProcOrder* pProcessOrder;
    KQT_HRTN hRDBMemProcOrder;
    s_APLNode* pProcessNodeList;
    void* pCopiedCompiledObj;
    int32_t CopiedObjLen;
    void* pFetchArea;
    int32_t FetchAreaLen;
    void* pTempRow;
    sXFDELTA* pDelta;
    void* pLogExitDBMSRow;
    void* pLogExitCRRow;
    int16_t LogExitRC;
    int16_t ErrCode;
    char ErrTok1[APL_TOKEN_LEN];
    char ErrTok2[APL_TOKEN_LEN];
    char ErrTok3[APL_TOKEN_LEN];
    char ErrTok4[APL_TOKEN_LEN];
    void* pProcessTableExitAnchor;
};

// The exit control block: on the calling thread's apply slot (pAplTb) for
// the duration of one row call of an exit, so that the column callbacks
// find the row. Kind 'C' the conflict resolution exit, 'A' the apply exit.
struct s_APLExitCB {
    char ID[8];                    // "APLXITCB", no terminator
    char Kind;
    s_AplCB* pAplCB;
    s_APLTable* pAPLTable;
    const void* pApplyRow;
    const void* pCRXFRow;          // the before image, or null
};

// ---- shared services -------------------------------------------------------
inline RDB_PubFunc* AplRdb() { return static_cast<RDB_PubFunc*>(EnvBind.pCompVec[KQT_COMP_RDB]); }
inline CSS_PubFunc* AplCss() { return static_cast<CSS_PubFunc*>(EnvBind.pCompVec[KQT_COMP_CSS]); }
inline DML_PubFunc* AplDml() { return static_cast<DML_PubFunc*>(EnvBind.pCompVec[KQT_COMP_DML]); }
inline COL_PubFunc* AplCol() { return static_cast<COL_PubFunc*>(EnvBind.pCompVec[KQT_COMP_COL]); }
inline DSQ_PubFunc* AplDsq() { return static_cast<DSQ_PubFunc*>(EnvBind.pCompVec[KQT_COMP_DSQ]); }
inline XFM_PubFunc* AplXfm() { return static_cast<XFM_PubFunc*>(EnvBind.pCompVec[KQT_COMP_XFM]); }

// The caller's abort byte, read atomically: the caller sets it from another thread.
inline bool AplAbortAsked(const uint8_t* flag)
{
    return flag && std::atomic_ref<const uint8_t>(*flag).load(std::memory_order_relaxed) != 0;
}

// A site of this component in module `module`.
inline KqtSite AplSite(const char* module, const char* func) { return KqtSite{KQT_COMP_APL, module, func}; }

// The table token: alias, creator and name joined with ".", at most 160 characters.
void BldTblTok(const char* alias, const char* creator, const char* table, char* out);
void BldTblTokFromDMLTbl(const s_DMLTableList* list, int16_t i, char* out);
// Copies at most 160 characters of `text` into an insert text.
void AplSetTok(char* tok, const char* text);

// The unexpected-code report is KqtUnexpected, a returned error KqtReturnError.
// ErrSysErr(title, "") and a returned -1 with the tag "KQT_FAILED".
int16_t AplSysFail(s_Env_Frame* f, const KqtSite& s, const char* title, int32_t line);

// Runs `body(frame)` in a frame of this component for thread `td`: the entry
// trace, then success recorded when the body answers 0.
template <class Body>
int16_t AplInFrame(ENV_ThrdDesc* td, const KqtSite& site, Body body)
{
    s_Env_Frame frame;
    envgfloc()->EnvKnlFrmPro(&frame, KQT_COMP_APL);
    frame.FcA_ThrdBlk = td;
    if (KqtTrcEntryOn(&frame))
        KqtTrc(&frame, site, "STDE", __LINE__, "%s", "");
    int16_t rc = body(&frame);
    if (!rc)
        rc = KqtSuccess(&frame, site, __LINE__);
    envgfloc()->EnvKnlFrmEpi(&frame, KQT_COMP_APL);
    return rc;
}

// ---- phases ----------------------------------------------------------------
int16_t InitPhase1(ENV_ThrdDesc* td, APLParms* parms, s_AplCB** out, KQT_HHEAP heap);
int16_t InitPhase2(ENV_ThrdDesc* td, s_AplCB* cb);
// The step chain of phase 2 from the process order, for the tables that
// validation found in the extract file (pXFTable set).
int16_t AplBuildStepChain(s_Env_Frame* f, s_AplCB* cb);
// Step 13 of a request: one LOB region per LOB column of the widest table.
int16_t AplAllocLobBuffers(s_Env_Frame* f, s_AplCB* cb);
// Ends a request whose result so far is R, `step` naming the failing step:
// files, handles, exits, return memory and the heap released, the outcome
// reported; the request's result.
int16_t AplEndRequest(s_Env_Frame* f, ENV_ThrdDesc* td, APLParms* parms, s_APLCA* ca, s_AplCB* cb, KQT_HHEAP heap,
                      int16_t R, const char* step);
// The request's totals, and per table in the caller's return heap.
int16_t RtnResults(s_Env_Frame* f, s_AplCB* cb, APLParms* p);
// Commits the work and the row statuses of connection `conn` through the
// extract file manager and, when that succeeds, keeps the counts of its
// tables as the ones that stand if a later failure rolls back.
int16_t AplCommit(s_AplCB* cb, s_RDBConnCB* conn);
// The counts of every table as they stand now (the start of a request).
void AplKeepCounts(s_AplCB* cb);
// The counts of a table with a file table: the manager's, and this
// request's inserts that updated the row of their key.
s_APLCounts AplCountsOf(const s_APLTable& t);
// The rows of a table processed so far, and those that ended in error, by
// the manager's counts.
int32_t AplProcessedRows(const sXFTable& x);
int32_t AplErrorRows(const sXFTable& x);
// The request's structures in the trace (detail level 30).
void TraceStructs(s_Env_Frame* f, ENV_ThrdDesc* td, const s_AplCB* cb);
// Validation: the files opened and paired with the tables, column lists and
// statements built, exit libraries loaded; 0, 17005 or -1.
int16_t Validations(ENV_ThrdDesc* td, s_AplCB* cb);
// The table's column lists (numKeys key columns on the apply file) and its
// statements; 0, 17005 (BuildSQL) or -1.
int16_t BuildColLists(ENV_ThrdDesc* td, s_AplCB* cb, s_APLTable* t, int16_t numKeys);
int16_t BuildSQL(ENV_ThrdDesc* td, s_AplCB* cb, s_APLTable* t);
// Execution: every step's rows applied; 0, 17000 (ErrCode says why) or -1.
int16_t Execute(ENV_ThrdDesc* td, s_AplCB* cb);
// The flagged tables emptied in delete order; 0, 17000 or -1.
int16_t DeleteAll(ENV_ThrdDesc* td, s_AplCB* cb);
int16_t BuildCompiledObject(ENV_ThrdDesc* td, APLParms* parms, s_AplCB* cb);
// `givenLen` is the caller's length of pObjBlk, 0 when unknown.
int16_t RestoreCompiledObject(ENV_ThrdDesc* td, APLParms* parms, s_AplCB** out, KQT_HHEAP heap, uint32_t givenLen);

// ---- exits (aplcexit) ------------------------------------------------------
// A row call of the table's conflict resolution exit with `funcCode`; its
// answer in *answer. 0; 16527 when the exit raised an exception; -1.
int16_t AplCallCRExit(s_Env_Frame* f, ENV_ThrdDesc* td, s_AplCB* cb, s_APLTable* t, int32_t funcCode,
                      const void* row, const void* before, int16_t* answer);
// A row call of the apply exit for the extract row; 0; 16532 when the exit
// raised an exception; -1.
int16_t AplCallAPExit(s_Env_Frame* f, ENV_ThrdDesc* td, s_AplCB* cb, s_APLTable* t, const void* row,
                      int16_t* answer);
// The end calls: FuncCode 4 for every table whose exit was called, FuncCode 5
// once per exit library and once for the apply exit; answers ignored, an
// abend traced without changing the result.
void AplEndExitCalls(s_Env_Frame* f, s_AplCB* cb);

// aplclob: the database row's large objects held by apply.
// A column of a large object (one region of the LOB chain each).
inline bool AplIsLob(const RDB_ColDef& d)
{
    return d.Class == 9 || d.ColIsLOB || d.DataType == RDB_DT_CLOB || d.DataType == RDB_DT_BLOB;
}
// Each large object of the row fetched into pFetchArea read segment by
// segment into the next LOB region (grown in steps of 256 KB), its field
// pointed at apply's own handle; 0 or -1.
int16_t AplHoldLobs(s_Env_Frame* f, s_AplCB* cb, const s_APLTable* t);
// `h` made apply's own handle of `len` bytes at `data`, read from the start.
void AplOwnLob(s_RDB_LOB_Handle* h, const void* data, int64_t len);
// Every large object of a row (at the apply file's offsets, or at the
// conflict file's when `before`) read again from its first byte.
void AplRewindLobs(const s_APLTable* t, const void* row, bool before = false);
// The next bytes of a large object into a get callback's buffer from its
// read position (a NUL after them for SQL_C_CHAR): 0 with *ind the length,
// 7501 with 0 once it is read, 0 with -1 for NULL; COL_BAD_CTYPE for
// another C type.
int16_t AplGetLobPiece(ENV_ThrdDesc* td, const RDB_ColDef& c, const void* at, int16_t cType, void* buf,
                       int32_t bufLen, int32_t* ind);

// ---- entries ---------------------------------------------------------------
extern "C" {
int16_t APL_ProcessInit(void);
void APL_ProcessTerm(void);
int16_t APL_ThreadAct(void);
void APL_ThreadTerm(void);
int16_t APLApply(uint8_t func, APLParms* parms, s_APLCA* ca);
int16_t APLStandAloneDeleteAll(s_RDBProcOrder* order, uint8_t useTruncate, int16_t* failIdx);
// The column callbacks of the exits (aplexit.h) and the segment reader of
// the large-object handles apply passes to them.
int16_t KQTGetColValue(int16_t hRow, int16_t hCol, int16_t cDataType, int16_t prec, int16_t scale, void* pBuffer,
                       int32_t bufferLen, int32_t* pIndVar);
int16_t APExitGetColValue(int16_t hRow, int16_t hCol, int16_t cDataType, int16_t prec, int16_t scale,
                          void* pBuffer, int32_t bufferLen, int32_t* pIndVar);
int16_t KQTPutColValue(int16_t hCol, int16_t cDataType, int16_t prec, int16_t scale, const void* pBuffer,
                       int32_t length, int32_t indVar);
int16_t APLGetLOBSeg(ENV_ThrdDesc* td, s_RDB_LOB_Handle* lob, void* buffer, int32_t* outLen, int32_t bufferLen);
}
