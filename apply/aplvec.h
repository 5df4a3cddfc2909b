// aplvec.h - apply processing (component 15): its vector, the request and
// its communication and result records, the message codes.
#pragma once

#include "dmlvec.h"

extern "C" {

// ---- message codes (the message table is in aplcdynm) ----------------------
constexpr int16_t APL_ERROR = 16500;
constexpr int16_t APL_CANCEL = 16501;
constexpr int16_t APLERR_DBERR = 16502;
constexpr int16_t APLERR_NO_TABLES = 16504;
constexpr int16_t APLERR_COL_NOT_FOUND = 16505;
constexpr int16_t APLERR_INVALID_VIEW = 16506;
constexpr int16_t APLERR_DBALIAS_UNKNOWN = 16507;
constexpr int16_t APLERR_TBL_NOT_FOUND = 16508;
constexpr int16_t APLERR_JOINED_VIEW = 16509;
constexpr int16_t APLERR_ERR_ROW_LIMIT_EXCEEDED = 16503;
constexpr int16_t APLERR_AP_XFCOL_NOT_IN_INPUT = 16510;
constexpr int16_t APLERR_CR_XFCOL_NOT_IN_INPUT = 16511;
constexpr int16_t APLERR_APPLY_CR_PK_MISMATCH = 16512;
constexpr int16_t APLERR_TBL_NOT_IN_PROC_ORDER = 16513;
constexpr int16_t APLERR_SEL_AUTH = 16514;
constexpr int16_t APLERR_INS_AUTH = 16515;
constexpr int16_t APLERR_UPD_AUTH = 16516;
constexpr int16_t APLERR_DEL_AUTH = 16517;
constexpr int16_t APLERR_DELALL_AUTH = 16518;
constexpr int16_t APLERR_NO_TBLS_FOUND = 16519;
constexpr int16_t APLERR_DUP_TABLES = 16520;
constexpr int16_t APLERR_DELALL_CONSTRAINT = 16521;
constexpr int16_t APLERR_DELALL_DBERR = 16522;
constexpr int16_t APLERR_CREXIT_MISSING = 16523;
constexpr int16_t APLERR_CREXIT_LOADERR = 16524;
constexpr int16_t APLERR_CREXIT_FUNC = 16525;
constexpr int16_t APLERR_CREXIT_ABORT = 16526;
constexpr int16_t APLERR_CREXIT_ABEND = 16527;
constexpr int16_t APLERR_CREXIT_INVALID_RC = 16528;
constexpr int16_t APLERR_COMT_UPD_PT_FAILED = 16529;
constexpr int16_t APLERR_LOG_EXIT_ABORT = 16530;
constexpr int16_t APLERR_APEXIT_ABORT = 16531;
constexpr int16_t APLERR_APEXIT_ABEND = 16532;
constexpr int16_t APLERR_APEXIT_INVALID_RC = 16533;
// Of our own: a restart would apply a table into another table, or its rows
// otherwise, than the run it goes on from (ErrTok1 the table, ErrTok2 how).
constexpr int16_t APLERR_RESTART_DIFFERS = 16534;
// Extract file open results 11323, 11324 and 11350..11366 map to these.
constexpr int16_t APLERR_INVALID_XF = 16600;
constexpr int16_t APLERR_INUSE_DS = 16609;   // the file in use by another run (11359)
constexpr int16_t APLERR_MEM_UNPACK_FAILED_ON_XFTABLES = 16617;
constexpr int16_t APLERR_MEM_PACK_FAILED_ON_XFTABLES = 16618;
// Table validation results 11500 + n map to 16700 + n.
constexpr int16_t APLERR_VALIDATION_FIRST = 16700;

constexpr int APL_TOKEN_LEN = 161;   // 160 characters and the terminator

// A row status of apply's own (recorded on the extract file, counted with
// the error rows): an update or delete row of a table that has no key to
// find its row by (no primary key or unique index).
constexpr int16_t APL_ST_NO_KEY = -8015;

// A column named in the request.
struct APLInputCol {
    APLInputCol* pNext;
    const char* pColName;
    uint8_t AllowUpdate;
    uint8_t ColConflictable;
};

// A target table of the request.
struct APLInputTbl {
    APLInputTbl* pNext;
    const char* pDBAliasName;
    const char* pCreatorID;          // null: none
    const char* pTableName;
    uint8_t AllowUpdates;
    uint8_t AllowInserts;
    uint8_t AllowDeletes;
    uint8_t AllColsConflictable;
    uint8_t ConflictsRule;           // 'A' apply, 'X' the exit decides, other: reject
    uint8_t ChkAllConflictableCols;
    char ConflictResExitDLLName[13];
    APLInputCol* pInputCols;
};

typedef void (*APL_NotifyExit)(void* progress);
typedef int16_t (*APL_ErrorLogExit)(void* logCB);
typedef int16_t (*APL_APExit)(void* anchor, void* parm);
typedef void (*APL_SPLog)(const char* text1, const char* text2);
typedef int16_t (*APL_ProcessTableExit)(void* anchor, void* parm);

// The request. "In" fields are read; "out" fields are written for the caller.
struct APLParms {
    uint8_t OnRemote;
    uint8_t ValidateSQL;
    char ApplyDDName[9];
    char ControlFileDDName[9];
    char ConflictResDDName[9];
    uint8_t PermitDeleteAll;
    uint8_t ZeroLenBehavior;         // 0, 1 or 2
    uint8_t UseTruncateTbl;
    uint8_t ProcessDelsFirst;
    // A duplicate insert updates the row of its key (as on the remote side,
    // OnRemote) where the table has an update statement, without the leave
    // OnRemote gives every kind of row: deletes stay as AllowDeletes says.
    uint8_t UpdateDupInserts;
    // A trial: every row applied as a run would apply it, nothing committed,
    // all of it rolled back at the end; the counts say what a run would do.
    uint8_t TrialRun;
    uint8_t Reserved[17];
    APLInputTbl* pTables;
    s_RDBProcOrder* pInputProcessOrder;   // the caller's order, or null
    uint8_t BuildProcessOrder;       // hand a determined order to the caller
    uint8_t InclKQTRelsInProcOrder;
    const void* pObjBlk;             // function 'X'
    uint8_t RestartFlag;
    uint8_t CheckForConflicts;
    int32_t CommitEveryN;
    int32_t ErrRowLimit;
    char UserName[31];
    char SubscriptionName[13];
    char SyncSetName[13];
    void* pProdAnchor;
    APL_NotifyExit pNotifyExit;
    APL_ProcessTableExit pProcessTableExit;
    void* pProcessTableExitAnchor;
    APL_ErrorLogExit pErrorLogExit;
    void* pAPExitProdAnchor;
    APL_SPLog pSPLog;
    APL_APExit pAPExit;
    const uint8_t* pAbortSemaphore;  // a non-zero byte stops the request
    // Out: the length of the object built by 'C'. In for 'X' when not 0:
    // the length of pObjBlk, checked against the length the object states.
    int32_t ObjBlkLen;
    void* pCompileObjBlk;
    KQT_HRTN hRDBMemObj;
    s_RDBProcOrder* pProcessOrder;
    KQT_HRTN hRDBMemProcOrder;
    KQT_HHEAP hRtnHeap;              // in: heap of the per-table results, or 0
    struct s_APLOutputTable* p1stRtnTbl;
    int16_t ProcessIsRestartable;
    int32_t NumRowsIns;
    int32_t NumRowsUpd;
    int32_t NumRowsDel;
    int32_t NumDelRowsNotFound;
    int32_t NumExitErr;
    int32_t NumErrRows;
    int32_t NumUnprocessed;
    int16_t LogExitRC;
    // In (of our own): the caller's words for the run's options, kept with
    // each table's target in the status journal to be shown by a restart.
    const char* pRunWords;
};

// The communication area: the apply message and its insert texts.
struct s_APLCA {
    int16_t ErrMsgNum;
    char ErrTok1[APL_TOKEN_LEN];
    char ErrTok2[APL_TOKEN_LEN];
    char ErrTok3[APL_TOKEN_LEN];
    char ErrTok4[APL_TOKEN_LEN];
};
static_assert(sizeof(s_APLCA) == 646);

// What one request did to a table by itself: the rows an earlier run of the
// same file applied are left out, and an insert whose key was there, which
// updated that row (or, of a table whose every column is in its key, found
// it whole), is counted as updated.
struct s_APLRunCounts {
    int32_t NumRowsIns;
    int32_t NumRowsUpd;
    int32_t NumRowsDel;
    int32_t NumErrorRows;
    int32_t NumDelRowsNotFound;
    int32_t NumExitErr;
};

// One result per target table, from the caller's return heap: the counts of
// the file's table (an earlier run's rows and an insert turned into an
// update counted as the extract file manager counts them), then Run.
struct s_APLOutputTable {
    s_APLOutputTable* pNext;
    char DBAliasName[13];
    char CreatorID[65];
    char TableName[65];
    int32_t NumRowsIns;
    int32_t NumRowsUpd;
    int32_t NumRowsDel;
    int32_t NumErrorRows;
    int32_t NumDelRowsNotFound;
    int32_t NumExitErr;
    int32_t NumUnprocessed;
    s_APLRunCounts Run;
};

typedef int16_t (*APL_ApplyFn)(uint8_t func, APLParms* parms, s_APLCA* ca);
typedef int16_t (*APL_DeleteAllFn)(s_RDBProcOrder* order, uint8_t useTruncate, int16_t* failIdx);

struct APL_PubFunc {
    FRM_FootPrint Header;
    int16_t (*pAplProcessInit)(void);
    void (*pAplProcessTerm)(void);
    int16_t (*pAplThreadAct)(void);
    void (*pAplThreadTerm)(void);
    APL_ApplyFn pAplApply;
    APL_DeleteAllFn pAplStandAloneDeleteAll;   // byte offset 52 of the 32-bit layout
    void* DummyFuncs1[6];
    void* DummyFuncs2[4];
};
static_assert(offsetof(APL_PubFunc, pAplStandAloneDeleteAll) == sizeof(FRM_FootPrint) + 5 * sizeof(void*));

}  // extern "C"
