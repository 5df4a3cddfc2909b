// aplexit.h - what user exits of apply are built against: the parameter
// records of the conflict resolution exit (ZelvoraCRExit) and the apply
// exit, the notify exit's progress record, the log exit's record, and the
// column callbacks. This header is public: exit libraries include it alone.
//
// The two row exit records are packed without padding for 64-bit hosts:
// pointers are 8 bytes, the offsets below are pinned by static_asserts and
// never change. The progress and log records use natural alignment.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// ---- column callbacks ----------------------------------------------------------
// Rows by handle: 1 the database row, 2 the remote (extract) row, 3 the before image.
typedef int16_t (*KQT_GetColValueFn)(int16_t hRow, int16_t hCol, int16_t cDataType, int16_t prec, int16_t scale,
                                      void* pBuffer, int32_t bufferLen, int32_t* pIndVar);
typedef int16_t (*KQT_PutColValueFn)(int16_t hCol, int16_t cDataType, int16_t prec, int16_t scale,
                                      const void* pBuffer, int32_t length, int32_t indVar);
typedef void (*KQT_SPLogFn)(const char* text1, const char* text2);

// Results of the callbacks.
constexpr int16_t KQT_CB_OK = 0;
constexpr int16_t KQT_CB_NOT_IN_EXIT = 10;   // no exit call of apply on this thread
constexpr int16_t KQT_CB_BAD_ROW = 11;
constexpr int16_t KQT_CB_BAD_COL = 12;
constexpr int16_t KQT_CB_NOT_AVAILABLE = 13;
constexpr int16_t KQT_CB_NOT_UPDATABLE = 14;
constexpr int16_t KQT_CB_CONVERSION = 99;

// FuncCode of the conflict resolution exit.
constexpr int32_t KQT_CR_CONFLICT_SAME_COL = 1;
constexpr int32_t KQT_CR_CONFLICT_OTHER_COLS = 2;
constexpr int32_t KQT_EXIT_TABLE_DONE = 4;
constexpr int32_t KQT_EXIT_REQUEST_DONE = 5;
// Answers of a row call.
constexpr int16_t KQT_CR_APPLY = 1;
constexpr int16_t KQT_CR_REJECT = 2;
constexpr int16_t KQT_CR_ABORT = 3;

#pragma pack(push, 1)

struct s_KQTCRExitCol {
    const char* pColName;
    int16_t hCol;                 // position in the column list, from 1
    int16_t DataType;
    int32_t Length;
    int16_t Precision;
    int16_t Scale;
    uint8_t Nullable;
    uint8_t Updatable;
    uint8_t Conflictable;
    uint8_t UpdatedOnCentral;
    uint8_t UpdatedOnRemote;
    uint8_t InConflict;
    uint8_t Reserved[2];
};

struct s_KQT_CRExitParm {
    int32_t FuncCode;
    KQT_GetColValueFn pKQTGetColValue;
    KQT_PutColValueFn pKQTPutColValue;
    uint8_t Reserved1[64];
    char UserName[31];
    char SubscriptionName[13];
    char SyncSetName[13];
    KQT_SPLogFn pSPLog;
    void* pWorkAreaGbl;           // 256 bytes shared by every call of the request
    void* pWorkArea;              // 256 bytes of the table
    const char* pDBAliasName;
    const char* pCreatorID;
    const char* pTableName;
    int16_t hDBMSRow;             // 1
    int16_t hRemoteRow;           // 2
    int16_t hPrevRow;             // 3
    uint8_t Reserved2[64];
    int16_t NumCols;
    s_KQTCRExitCol Col[1];
};

struct s_KQTAPExitCol {
    const char* pColName;
    int16_t hCol;
    int16_t DataType;
    int32_t Length;
    int16_t Precision;
    int16_t Scale;
    uint8_t Nullable;
    uint8_t Available;            // the row carries the column
    int16_t KeySeq;
    uint8_t Reserved[2];
};

struct s_KQT_APExitParm {
    int32_t FuncCode;             // 1 insert, 2 update, 3 delete, 4 table done, 5 request done
    KQT_GetColValueFn pKQTGetColValue;
    KQT_SPLogFn pSPLog;
    uint8_t Reserved1[64];
    char UserName[31];
    char SubscriptionName[13];
    char SyncSetName[13];
    void* pWorkAreaGbl;
    void* pWorkArea;
    const char* pDBAliasName;
    const char* pCreatorID;
    const char* pTableName;
    int16_t hApplyRow;            // 1
    uint8_t Reserved2[64];
    int16_t NumCols;
    s_KQTAPExitCol Col[1];
};

#pragma pack(pop)

static_assert(sizeof(void*) == 8, "the exit records are laid out for 64-bit hosts");
static_assert(offsetof(s_KQTCRExitCol, hCol) == 8 && offsetof(s_KQTCRExitCol, Length) == 12 &&
              offsetof(s_KQTCRExitCol, Nullable) == 20 && offsetof(s_KQTCRExitCol, InConflict) == 25 &&
              sizeof(s_KQTCRExitCol) == 28);
static_assert(offsetof(s_KQT_CRExitParm, pKQTGetColValue) == 4 && offsetof(s_KQT_CRExitParm, Reserved1) == 20 &&
              offsetof(s_KQT_CRExitParm, UserName) == 84 && offsetof(s_KQT_CRExitParm, SubscriptionName) == 115 &&
              offsetof(s_KQT_CRExitParm, SyncSetName) == 128 && offsetof(s_KQT_CRExitParm, pSPLog) == 141 &&
              offsetof(s_KQT_CRExitParm, pWorkAreaGbl) == 149 && offsetof(s_KQT_CRExitParm, pDBAliasName) == 165 &&
              offsetof(s_KQT_CRExitParm, hDBMSRow) == 189 && offsetof(s_KQT_CRExitParm, Reserved2) == 195 &&
              offsetof(s_KQT_CRExitParm, NumCols) == 259 && offsetof(s_KQT_CRExitParm, Col) == 261);
static_assert(offsetof(s_KQTAPExitCol, Available) == 21 && offsetof(s_KQTAPExitCol, KeySeq) == 22 &&
              sizeof(s_KQTAPExitCol) == 26);
static_assert(offsetof(s_KQT_APExitParm, pSPLog) == 12 && offsetof(s_KQT_APExitParm, UserName) == 84 &&
              offsetof(s_KQT_APExitParm, pWorkAreaGbl) == 141 && offsetof(s_KQT_APExitParm, pTableName) == 173 &&
              offsetof(s_KQT_APExitParm, hApplyRow) == 181 && offsetof(s_KQT_APExitParm, NumCols) == 247 &&
              offsetof(s_KQT_APExitParm, Col) == 249);

constexpr size_t KQT_CR_EXIT_HEAD = offsetof(s_KQT_CRExitParm, Col);
constexpr size_t KQT_AP_EXIT_HEAD = offsetof(s_KQT_APExitParm, Col);
constexpr size_t KQT_EXIT_WORK_AREA = 256;

// The conflict resolution exit a library exports.
typedef int16_t (*KQT_CRExitFn)(s_KQT_CRExitParm* parm);
#define KQT_CR_EXIT_NAME "ZelvoraCRExit"

// The notify exit's record.
struct s_APLProgress {
    void* pProdAnchor;
    const char* pDBAlias;
    const char* pCreatorID;
    const char* pTableName;
    int16_t ProgressCode;         // 'P' progress, 'D' table done, 'M' pass done, rows postponed, 'N' no rows
    int32_t TblTotToBeProcessed;
    int32_t TblNumRowsIns;
    int32_t TblNumRowsUpd;
    int32_t TblNumRowsDel;
    int32_t TblNumDelNotFound;
    int32_t TblNumExitErr;
    int32_t TblNumRowsFailed;
    int32_t TotToBeProcessed;
    int32_t TotProcessedSoFar;
    int32_t TotRowsFailed;
};

// The log exit's record; zeroed before each call.
struct s_APLLogCB {
    int16_t LogCode;
    void* pProdAnchor;
    const char* pDBAliasName;
    const char* pCreatorID;
    const char* pTableName;
    const char* pColName;
    void* pXFTable;               // sXFTable of the apply file
    int16_t XFMStatus;
    void* pXFMDelta;              // sXFDELTA
    void* pRDBColList;            // RDB_ColList of the extract row
    void* pXFMRow;
    void* pDBMSRow;
    void* pCRRow;
    void* pRDBColListCR;
    int32_t ColIndex;
    int32_t XFMRowNumber;
};

// LogCodes.
constexpr int16_t APL_LOG_TBL_NOT_ON_FILE = 1;
constexpr int16_t APL_LOG_TBL_NOT_ON_CR = 2;
constexpr int16_t APL_LOG_FILE_TBL_NOT_ASKED = 3;
constexpr int16_t APL_LOG_PK_DIFFERS = 4;
constexpr int16_t APL_LOG_COL_NOT_ON_FILE = 5;
constexpr int16_t APL_LOG_COL_NOT_ON_CR = 6;
constexpr int16_t APL_LOG_FILE_COL_NOT_ASKED = 7;
constexpr int16_t APL_LOG_CR_COL_NOT_ASKED = 8;
constexpr int16_t APL_LOG_COL_NOT_UPDATABLE = 9;
constexpr int16_t APL_LOG_ROW_FAILED = 10;
constexpr int16_t APL_LOG_CONFLICT_APPLIED = 11;
constexpr int16_t APL_LOG_DUP_AS_UPDATE = 12;
constexpr int16_t APL_LOG_ROW_CONV = 13;
constexpr int16_t APL_LOG_CR_CONV = 14;
constexpr int16_t APL_LOG_DELETE_ALL_DONE = 15;
// The answer to LogCode 10 that counts the failed row as applied.
constexpr int16_t APL_LOG_ROW_ACCEPTED = 16401;

}  // extern "C"
