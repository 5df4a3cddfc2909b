// apsvec.h - the access plan vector (component 20, "RXvAPS00") and the
// records its callers exchange with it: the caller's environment record with
// its callbacks, the index file header and descriptors as the caller's index
// reader hands them over, the query record, the row-evaluation record and the
// result records of key lookups and RID scans.
#pragma once

#include "kqtvec.h"

#include <cstddef>

extern "C" {

// ---------------------------------------------------------------------------
// Codes of the component's message table.
constexpr int16_t APSERR_PBLKFAIL = 21505;
constexpr int16_t APSERR_TBLKFAIL = 21506;
constexpr int16_t APSERR_EXCEPTION = 21507;
constexpr int16_t APSERR_INVALID_HTYPE = 21530;
constexpr int16_t APSERR_INVALID_HANDLE = 21531;
constexpr int16_t APSERR_ACQSTG_FAILED = 21532;
constexpr int16_t APSERR_NO_DATA = 21570;
constexpr int16_t APSERR_DATA_UNKNOWN = 21571;
constexpr int16_t APSERR_PLAN_STEP_ID = 21700;
constexpr int16_t APSERR_PLAN_MAX_NEST = 21701;
constexpr int16_t APSERR_PLAN_NEST_POP = 21702;
constexpr int16_t APSERR_PLAN_NEST_PUSH = 21703;
constexpr int16_t APSERR_PLAN_GEN_FAIL = 21704;
constexpr int16_t APSERR_PLAN_INVALID = 21705;
constexpr int16_t APSERR_PLAN_GEN_NORID = 21706;
constexpr int16_t APSERR_EXEC_OPERFAIL = 21750;

// The extract file's "end of the table" answer of the row callbacks.
constexpr int16_t APS_XFM_END_OF_DATA = 11300;

// Handle kinds of APS_AllocHandle and APS_FreeHandle.
enum : unsigned char {
    APS_HTYPE_ENV = 'E',
    APS_HTYPE_CONN = 'C',
    APS_HTYPE_STMT = 'S',
};

// Comparison codes of a predicate (RelOp).
enum : uint8_t {
    APS_OP_EQ = 1,
    APS_OP_IN = 2,
    APS_OP_BETWEEN = 3,
    APS_OP_GE = 4,
    APS_OP_GT = 5,
    APS_OP_LE = 6,
    APS_OP_LT = 7,
    APS_OP_NE = 10,
    APS_OP_NOTIN = 11,
    APS_OP_NOTBETWEEN = 12,
    APS_OP_ISNULL = 13,
    APS_OP_NOTNULL = 14,
    APS_OP_LIKE = 15,
    APS_OP_NOTLIKE = 16,
};

// Answers of APS_TestRow in TestRowStatus.
enum : uint8_t {
    APS_ROW_TRUE = 1,
    APS_ROW_FALSE = 2,
    APS_ROW_UNKNOWN = 3,
};

// The caller's evaluation status that accepts a row.
constexpr int16_t APS_EVAL_ACCEPT = 2;

struct s_APS_IXFileHdr;
struct s_APS_IxmHdr;

// ---------------------------------------------------------------------------
// The caller's environment record: platform facts, limits and the services
// that access plan services call back. The caller owns it and keeps it alive
// as long as the environment handle.
typedef uint32_t APS_HLOCK;

struct s_APSEnvCB {
    char OpSys;                  // 'M': client/server key column attributes, else S/390
    uint16_t CodePage;
    uint16_t BigEndian : 1;      // the caller's integers are big-endian
    uint16_t FloatIBM : 1;
    uint16_t FloatIEEE : 1;
    uint16_t CharASCII : 1;
    uint16_t MThread : 1;        // more than one thread uses the environment
    uint16_t MProcess : 1;
    uint16_t ResvFlags : 10;
    uint32_t MaxBitMapBuffers;   // limit on the RID bit maps of index OR and AND
    uint32_t MaxSortHeap;        // wanted sort storage in bytes
    int16_t (*pEnvCreLock)(APS_HLOCK* out);
    int16_t (*pEnvDelLock)(APS_HLOCK lock);
    int16_t (*pEnvAcqLock)(APS_HLOCK lock, int16_t r1, int16_t r2);
    int16_t (*pEnvRelLock)(APS_HLOCK lock);
    int16_t (*pEnvTstLock)(APS_HLOCK lock);
    int16_t (*pEnvCreTmpFile)(const char* name, void** outFile);
    int16_t (*pEnvCloseFile)(void* file);
    int16_t (*pEnvReadFile)(void* file, void* buf, uint32_t len, uint32_t* outRead);
    int16_t (*pEnvWriteFile)(void* file, const void* buf, uint32_t len, uint32_t* outWritten);
    int16_t (*pEnvSetFilePtr)(void* file, int32_t offset, uint32_t method, uint32_t* outLow,
                              uint32_t* outHigh);
    int16_t (*pEnvFlushFile)(void* file);
    int16_t (*pXfmTSGetByRRN)(void* hXF, void* hXFTable, int32_t rrn, void* buf, uint32_t len);
    int16_t (*pXfmTSStrtTblScan)(void* hXF, void* hXFTable, void** outScan);
    int16_t (*pXfmTSGetByScan)(void* hScan, void* buf, uint32_t len);
    int16_t (*pXfmTSEndScan)(void* hScan);
    int16_t (*pIXMIntGetInfo)(void* hIX, s_APS_IXFileHdr** out);
    int16_t (*pIXMGetBlk)(void* hIX, uint32_t rbn, void* buf);   // one 4096-byte block
};
static_assert(offsetof(s_APSEnvCB, MaxBitMapBuffers) == 8);
static_assert(offsetof(s_APSEnvCB, pEnvCreLock) == 16);
static_assert(offsetof(s_APSEnvCB, pIXMGetBlk) == 16 + 16 * sizeof(void*));

// ---------------------------------------------------------------------------
// The index file header and index descriptors as the caller's index reader
// (pIXMIntGetInfo) hands them over: byte-packed, pointers native.
#pragma pack(push, 1)

struct s_ClientServerColAttrs {
    uint8_t DataType;
    uint8_t Class;
    int16_t DBMSIntType;
    int32_t Len;
    uint8_t Scale;
    uint8_t Precision;
    uint8_t Signed : 1;
    uint8_t : 7;
    uint8_t Reserved[7];
};
struct s_S390ColAttrs {
    int32_t Len;
    int16_t Type;
    int16_t Precision;
    int16_t Scale;
    uint8_t Reserved[8];
};
union s_PlatfromColAttrs {
    s_ClientServerColAttrs ClientServer;
    s_S390ColAttrs S390;
};
static_assert(sizeof(s_PlatfromColAttrs) == 18);

struct s_KeyCols {
    int16_t ColNum;
    char ColName[65];
    uint8_t Nullable : 1;
    uint8_t Descend : 1;
    uint8_t VarLen : 1;
    uint8_t : 5;
    uint16_t KeyOffset;
    uint16_t KeyLen;
    uint16_t TrueLLOffset;
    uint8_t Reserved6[8];
    s_PlatfromColAttrs ColAttrs;
};
static_assert(sizeof(s_KeyCols) == 100);
static_assert(offsetof(s_KeyCols, KeyOffset) == 68);
static_assert(offsetof(s_KeyCols, ColAttrs) == 82);

constexpr int APS_MAX_KEYCOLS = 16;

struct s_APS_IXDesc {
    s_APS_IXDesc* pIXNext_Desc;
    uint32_t RBN_IXNext_Desc;
    uint32_t RBN_1stIXSet;
    uint32_t RBN_1stSeqBlk;
    uint32_t RBN_LastSeqBlk;
    uint32_t RBN_DupRid;
    char IndexName[41];
    uint8_t IndexType;
    uint8_t OKForQuery : 1;
    uint8_t UnqIdx : 1;
    uint8_t SeqOnly : 1;
    uint8_t : 5;
    uint8_t Reserved1[14];
    uint16_t NumKeyCol;
    uint16_t MaxKeyTextLen;
    uint16_t MaxKeyRecLen;
    uint16_t RidOffset;
    uint8_t Reserved2[8];
    char TblDBAName[13];
    char TblCIDName[65];
    char TblName[65];
    uint8_t TblType;
    int32_t TblId;
    int32_t CntTblRid;
    int32_t CntTblBlks;
    int32_t PctTblBlks;
    uint32_t RBNTblStats;
    int16_t CntTblStats;
    uint8_t BinPadChar;
    uint8_t CaseInsensitive;
    char DBMSType;
    uint8_t Reserved3[31];
    int32_t RelId;
    char RelDBAName[13];
    char RelCIDName[65];
    char RelTblName[65];
    char RelName[65];
    uint32_t RBN_RelatedIXDesc;
    uint8_t Reserved4[16];
    int32_t CntKeyVal;
    int32_t CntIdxLvl;
    int32_t CntIdxBlk;
    int32_t CntSeqBlk;
    int32_t CntDupBlk;
    int32_t CntDupRids;
    int32_t CntDistinctKey_1_1;
    int32_t CntDistinctKey_1_2;
    int32_t CntDistinctKey_1_3;
    int32_t CntDistinctKey_1_4;
    uint32_t RBNExtStats;
    int16_t CntExtStats;
    int16_t ClusterFactor;
    uint8_t Reserved5[48];
    s_KeyCols KeyColDef[APS_MAX_KEYCOLS];
};
// Offsets of the 32-bit layout, moved by the wider pointer in front of them.
constexpr size_t APS_PTR_GROWTH = sizeof(void*) - 4;
static_assert(offsetof(s_APS_IXDesc, RBN_IXNext_Desc) == 4 + APS_PTR_GROWTH);
static_assert(offsetof(s_APS_IXDesc, IndexName) == 24 + APS_PTR_GROWTH);
static_assert(offsetof(s_APS_IXDesc, NumKeyCol) == 81 + APS_PTR_GROWTH);
static_assert(offsetof(s_APS_IXDesc, TblDBAName) == 97 + APS_PTR_GROWTH);
static_assert(offsetof(s_APS_IXDesc, TblId) == 241 + APS_PTR_GROWTH);
static_assert(offsetof(s_APS_IXDesc, DBMSType) == 265 + APS_PTR_GROWTH);
static_assert(offsetof(s_APS_IXDesc, RelId) == 297 + APS_PTR_GROWTH);
static_assert(offsetof(s_APS_IXDesc, RBN_RelatedIXDesc) == 509 + APS_PTR_GROWTH);
static_assert(offsetof(s_APS_IXDesc, CntKeyVal) == 529 + APS_PTR_GROWTH);
static_assert(offsetof(s_APS_IXDesc, ClusterFactor) == 575 + APS_PTR_GROWTH);
static_assert(offsetof(s_APS_IXDesc, KeyColDef) == 625 + APS_PTR_GROWTH);
static_assert(sizeof(s_APS_IXDesc) == 2225 + APS_PTR_GROWTH);

struct s_APS_IXFileHdr {
    char ExeCatcher[16];
    char FileHdrLen[5];
    s_APS_IXFileHdr* pNextHdr;
    int32_t IX_BuildTime;
    int32_t XF_BuildTime;
    char IXFileName[255];
    char XFFileName[255];
    uint16_t IX_CodePage;
    uint16_t XF_CodePage;
    uint16_t Cnt_IX_Desc;
    uint8_t IsBigEndian : 1;
    uint8_t IsEBCDIC : 1;
    uint8_t : 6;
    uint8_t Bit0IsLeftMost;
    uint32_t IXFBlocks;
    s_APS_IXDesc* pIX1st_Desc;
    uint32_t RBN_IX1st_Desc;
    int32_t XF_SortTime;
    uint8_t Reserved1[996];
};
static_assert(offsetof(s_APS_IXFileHdr, pNextHdr) == 21);
static_assert(offsetof(s_APS_IXFileHdr, IX_BuildTime) == 25 + APS_PTR_GROWTH);
static_assert(offsetof(s_APS_IXFileHdr, IXFileName) == 33 + APS_PTR_GROWTH);
static_assert(offsetof(s_APS_IXFileHdr, Cnt_IX_Desc) == 547 + APS_PTR_GROWTH);
static_assert(offsetof(s_APS_IXFileHdr, IXFBlocks) == 551 + APS_PTR_GROWTH);
static_assert(offsetof(s_APS_IXFileHdr, pIX1st_Desc) == 555 + APS_PTR_GROWTH);
static_assert(offsetof(s_APS_IXFileHdr, RBN_IX1st_Desc) == 559 + 2 * APS_PTR_GROWTH);
static_assert(sizeof(s_APS_IXFileHdr) == 1563 + 2 * APS_PTR_GROWTH);

#pragma pack(pop)

// ---------------------------------------------------------------------------
// The query record, built and owned by the caller. The query is the OR of its
// terms, each term the AND of its predicates, over the first table.
struct s_APSQry_TblList;

struct s_APSQryClientServerColAttrs {
    uint8_t DataType;
    uint8_t Class;
    int16_t DBMSIntType;
    int32_t Len;
    uint8_t Scale;
    uint8_t Precision;
    uint8_t Signed : 1;
    uint8_t : 7;
};
struct s_APSQryS390ColAttrs {
    int32_t Len;
    int16_t Type;
    int16_t Precision;
    int16_t Scale;
};
union s_APSQryPlatfromColAttrs {
    s_APSQryClientServerColAttrs ClientServer;
    s_APSQryS390ColAttrs S390;
};
static_assert(sizeof(s_APSQryPlatfromColAttrs) == 12);

struct sAPSQry_ColEntry {
    uint8_t Nullable;
    uint32_t Offset;
    uint32_t BufferLen;
    s_APSQryPlatfromColAttrs ColAttrs;
};
// A count followed by NumCols entries.
struct s_APSQry_ColArray {
    int16_t NumCols;
    sAPSQry_ColEntry Col[];
};

struct s_APSQry_TblList {
    s_APSQry_TblList* pNext;
    const char* pDBAliasName;
    const char* pCreatorID;
    const char* pTableName;
    int32_t TblId;              // 1 or more: the index file's table with this number
    void* hXFTable;             // the table's handle in the extract file
    int32_t XFMRowLen;          // row length in the extract file
    s_APSQry_ColArray* pColList;
    int32_t CntTblRid;
    int32_t CntTblBlks;
    int32_t PctTblBlks;
};

struct s_SargablePred {
    uint8_t BetweenVal1Inclusive;
    uint8_t BetweenVal2Inclusive;
    const char* pColName;
    s_APSQry_TblList* pTbl;
    int16_t ColNum;             // matched against the index key columns' ColNum
    int16_t SharedPredNum;
    int32_t NumDistinctValues;
    int32_t NumNullValues;
    const void* pHiValue;
    const void* pLoValue;
    int16_t ValLen;             // length of one value
    int16_t NumValues;
    const void* const* pValue;  // NumValues pointers to the values
};
union s_PredType {
    s_SargablePred sarg;
};

struct s_APSQry_Pred {
    s_APSQry_Pred* pNext;
    uint8_t Sargable;           // raised once per covering index by plan generation
    uint8_t RelOp;
    double SelectivityFactor;
    s_PredType PredType;
};

struct s_APSQry_Term {
    s_APSQry_Term* pNext;
    s_APSQry_Pred* p1stPred;
};

struct s_APSQry_OrderDef {
    s_APSQry_TblList* pTbl;
    int16_t ColNum;
    int16_t Dir;
};

struct s_APSQry_Hdr {
    void* pSelectList;
    s_APSQry_TblList* pTableList;
    s_APSQry_Term* p1stTerm;
    s_APSQry_OrderDef OrderCol[16];
    double EstCost;
    int32_t EstCards;
    int32_t EstTblIO;
    int32_t EstIdxIO;
    int16_t TotalPreds;          // predicates in all terms; 0: every row qualifies
    int16_t TotalTerms;
    int16_t MaxSharedPredNum;
    uint8_t NeedFullRowCompare;  // 1 the indexes decide, 2 rows are compared in full
    uint8_t TestRowStatus;       // APS_ROW_TRUE, APS_ROW_FALSE, APS_ROW_UNKNOWN
    uint8_t StatisticsAvailable;
    char Reserved[31];
};

// ---------------------------------------------------------------------------
// The caller's row evaluation: CompFunc is called with the record named by
// the compiled-row handle, its first row pointer set to the row; status 2
// accepts the row; a non-zero result is a failure.
struct sel_eval_cb {
    void (*EvalFct)(void);
    int16_t CompileStatus;
    void* pEvalArg;
    void** pRow;
};
typedef int16_t (*APS_CompFunc)(sel_eval_cb* hComp, int16_t* status);

// ---------------------------------------------------------------------------
// Key lookup and RID scan records.
typedef int16_t (*APS_BlkReader)(void* hReader, uint32_t rbn, void* buf);

struct s_APS_GetRRN_Opts {
    KQT_HHEAP hSetHeap;
    uint8_t OpSys;
    uint8_t SysBigEndian;
    uint8_t IdxBigEndian;
    uint8_t Spare[25];
};
static_assert(sizeof(s_APS_GetRRN_Opts) == 32);

struct sIXMRrnList {
    sIXMRrnList* pNext;
    int32_t NumRRNs;
    int32_t RRN[1000];
};

struct s_APS_RidScan_Results {
    int16_t RetCode;             // 1 last batch, 2 full and more may follow, 3 none
    int16_t RRNCount;
    int32_t RRNs[1023];
};
static_assert(sizeof(s_APS_RidScan_Results) == 4096);

// ---------------------------------------------------------------------------
// The access plan vector: the 17 entries, then room the component never writes.
struct APS_PubFunc {
    FRM_FootPrint Header;
    int16_t (*pApsProcessInit)(void);
    void (*pApsProcessTerm)(void);
    int16_t (*pApsThreadAct)(void);
    void (*pApsThreadTerm)(void);
    int16_t (*pApsAllocHandle)(unsigned char allocType, KQT_HHEAP hProdHeap, s_APSEnvCB* pEnvCB,
                               void* ctxHandle, void** pNewHandle);
    int16_t (*pApsFreeHandle)(unsigned char freeType, void* freeHandle);
    int16_t (*pApsOpenConn)(void* hConn, void* hXF, void* hIX);
    int16_t (*pApsOpenCsr)(void* hPlan, KQT_HHEAP hCmplHeap, s_APSQry_Hdr* pQuery);
    int16_t (*pApsFetch)(void* hPlan, sel_eval_cb* hComp, APS_CompFunc compFunc, void* pBuffer,
                         uint32_t buffLen);
    int16_t (*pApsCloseCsr)(void* hPlan);
    int16_t (*pApsTestRow)(void* hPlan, KQT_HHEAP hCmplHeap, s_APSQry_Hdr* pQuery, sel_eval_cb* hComp,
                           APS_CompFunc compFunc);
    int16_t (*pApsGetKeyRRN)(const s_APS_IXDesc* pDesc, void* hReader, const void* key,
                             APS_BlkReader reader, const s_APS_GetRRN_Opts* pOpts, int32_t* pCount,
                             sIXMRrnList** pFirst);
    int16_t (*pApsQryIdxSet)(void* hConn, s_APS_IxmHdr** pFirst);
    int16_t (*pApsRidScanSet)(void* hPlan, s_APSQry_Hdr* pQuery, s_APS_RidScan_Results** pResults);
    int16_t (*pApsRidScanKey)(void* hPlan, s_APSQry_Hdr* pQuery);
    int16_t (*pApsRidScanRRN)(void* hPlan);
    int16_t (*pApsRidScanEnd)(void* hPlan);
    void* DummyFuncs1[47];
};
// Byte offset N of the 32-bit vector is slot (N - 32) / 4.
constexpr size_t ApsSlot(size_t offset32) { return sizeof(FRM_FootPrint) + (offset32 - 32) / 4 * sizeof(void*); }
static_assert(offsetof(APS_PubFunc, pApsProcessInit) == ApsSlot(32));
static_assert(offsetof(APS_PubFunc, pApsAllocHandle) == ApsSlot(48));
static_assert(offsetof(APS_PubFunc, pApsOpenCsr) == ApsSlot(60));
static_assert(offsetof(APS_PubFunc, pApsTestRow) == ApsSlot(72));
static_assert(offsetof(APS_PubFunc, pApsGetKeyRRN) == ApsSlot(76));
static_assert(offsetof(APS_PubFunc, pApsRidScanEnd) == ApsSlot(96));
static_assert(offsetof(APS_PubFunc, DummyFuncs1) == ApsSlot(100));
static_assert(sizeof(APS_PubFunc) == sizeof(FRM_FootPrint) + 64 * sizeof(void*));
static_assert(sizeof(APS_PubFunc) <= sizeof(FRM_FootPrint) + KQT_VEC_SLOTS * sizeof(void*));

}  // extern "C"
