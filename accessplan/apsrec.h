// apsrec.h - the records of access plan services: the handles, the index
// descriptor cache, the plan area of a statement, the plan operators and the
// plan generator's working records.
#pragma once

#include "apsvec.h"

extern "C" {

// ---------------------------------------------------------------------------
// Process and thread blocks.
struct APS_DescBlk {
    FRM_FootPrint Header;
    uint8_t MfOpen : 1;
    uint8_t MfInit : 1;
    uint8_t : 6;
    uint8_t RSVD[256 - sizeof(FRM_FootPrint) - 1];
};
static_assert(sizeof(APS_DescBlk) == 256);

struct APS_ThrdBlk {
    FRM_FootPrint Header;
    uint8_t Buffer[96];
};
static_assert(sizeof(APS_ThrdBlk) == 128);

// ---------------------------------------------------------------------------
// Handles. Every handle starts with the common head; the tag tells its kind
// and a freed handle is zeroed so that it no longer passes.
enum : uint32_t {
    APS_TAG_ENV = 0x00E000E0u,
    APS_TAG_CONN = 0x00800080u,
    APS_TAG_STMT = 0x00400040u,
};

struct s_APS_EnvrBlk;
struct s_APS_IxmHdr;

struct s_APS_HndlHdr {
    void* pNext;                 // neighbours in the owner's chain
    void* pPrev;
    uint32_t BlkId;              // APS_TAG_*
    s_APSEnvCB* pEnvCB;
    KQT_HHEAP hProdHeap;         // the heap the handle came from
    s_APS_EnvrBlk* pEnv;
};

struct s_APS_ConnBlk;

struct s_APS_EnvrBlk {
    s_APS_HndlHdr Head;
    s_APS_ConnBlk* pConnSet;
    s_APS_IxmHdr* pIxSet;        // the descriptor cache: one header per index file
    APS_HLOCK hSortLock;
    void* pSortHeap;
    int16_t CntCn;
    int16_t CntIx;
    uint32_t TotSortStg;
};

// Connection modes.
enum : int16_t {
    APS_MODE_XF_IX = 1,          // extract file and index file
    APS_MODE_IX = 2,             // index file without extract file
    APS_MODE_NO_IX = 3,          // no index file
};

struct s_APS_StmtBlk;

constexpr int APS_MAP_CACHE = 8;

struct s_APS_ConnBlk {
    s_APS_HndlHdr Head;
    s_APS_StmtBlk* pStmtSet;
    s_APS_IxmHdr* pIxBlk;
    void* hXF;
    int16_t Mode;
    // Cleared one-block bit maps of earlier OR and AND runs, kept for the
    // next runs and given back with the connection (atomic slots: statements
    // of one connection may run on several threads).
    uint8_t* pMapCache[APS_MAP_CACHE];
};

// ---------------------------------------------------------------------------
// The descriptor cache, built once per index file by APS_OpenConn.
struct s_VYMAttrs {
    uint8_t DataType;
    uint8_t Class;
    int16_t IntType;
    uint8_t Scale;
    uint8_t Prec;
    uint8_t Signed : 1;
    uint8_t : 7;
};
struct s_MVSAttrs {
    int16_t Type;
    int16_t Prec;
    int16_t Scale;
};

struct s_IdxKeyCol {
    int16_t ColNum;
    uint16_t Nullable : 1;
    uint16_t Descend : 1;
    uint16_t VarLen : 1;
    uint16_t : 13;
    int16_t KeyOffset;
    int16_t KeyLen;
    int16_t LLOffset;
    int32_t Len;
    union {
        s_VYMAttrs VYM;
        s_MVSAttrs MVS;
    } u_Attrs;
};
static_assert(sizeof(s_IdxKeyCol) == 24);

struct s_APS_IxmIdx {
    s_APS_IxmIdx* pNext;
    uint8_t IdxType;
    uint8_t TblType;
    uint8_t Query : 1;
    uint8_t UnqIdx : 1;
    uint8_t SeqOnly : 1;
    uint8_t ByteXChg : 1;        // the index file's byte order differs from the caller's
    uint8_t : 4;
    int16_t IdxNum;              // number within its table, from 1 in file order
    int16_t NumKeyCol;
    int16_t KeyTxtLen;
    int16_t KeyRecLen;
    int16_t RidOffset;
    int16_t IdxRecLen;
    int16_t EntIdxBlk;
    int16_t EntSeqSet;
    int16_t ClsPct;
    uint8_t* pIdxRoot;           // root block, loaded by the first index scan
    uint32_t RBNISRoot;
    uint32_t RBNSSRoot;
    uint32_t RBNSSEnd;
    uint32_t RBNDRRoot;
    int32_t RelId;
    uint32_t RBNPairIx;
    int32_t CntKeyVal;
    int32_t CntIdxLvl;
    int32_t CntIdxBlk;
    int32_t CntSeqBlk;
    int32_t CntDupBlk;
    int32_t CntDupRid;
    int32_t DKey_1_1;
    int32_t DKey_1_2;
    int32_t DKey_1_3;
    int32_t DKey_1_4;
    void* pIdxStats;
    s_IdxKeyCol KeyColDef[APS_MAX_KEYCOLS];
    char Name[41];
};

struct s_APS_IxmTbl {
    s_APS_IxmTbl* pNext;
    const char* pTblDBA;
    const char* pTblCID;
    const char* pTblName;
    int32_t TblId;
    int32_t CntIdx;
    int32_t CntRid;
    int32_t CntBlk;
    int32_t PctBlk;
    char DBMSType;
    uint8_t BinPad;
    uint8_t CaseComp;
    void* pTblStats;
    s_APS_IxmIdx* p1stIdx;
    char DBAName[13];
    char CIDName[65];
    char TBLName[65];
};

struct s_APS_IxmHdr {
    s_APS_IxmHdr* pNext;
    s_APS_IxmHdr* pPrev;
    void* hIX;                   // index file handle of the last connection that opened it
    int32_t CntTbl;
    int32_t CntIdx;
    int32_t BuildTime;
    int16_t UseCnt;
    uint16_t IX_CodePage;
    uint16_t XF_CodePage;
    uint8_t IsBigEndian : 1;
    uint8_t IsEBCDIC : 1;
    uint8_t : 6;
    s_APS_IxmTbl* p1stTbl;
    char FileName[255];
};

// ---------------------------------------------------------------------------
// Plan operators. Every operator record begins with this head.
struct s_APE_Return;
struct s_APE_Operator;
typedef void (*APS_OperFunc)(s_APE_Operator* oper, s_APE_Return* spec);

// Kinds of operator (Ident).
enum : int32_t {
    APS_OPER_TBSCAN = 2,
    APS_OPER_FETCH = 3,
    APS_OPER_IXSCAN = 4,
    APS_OPER_IXAND = 5,
    APS_OPER_IXOR = 6,
};

// Status of a delivered RRN.
enum : int16_t {
    APS_RID_DECIDED = 0,          // the index data decide the row
    APS_RID_TEST = 128,           // the row must still be tested
};

struct s_APE_Operator {
    APS_OperFunc pExec;
    void* Result;                 // where the result goes (the root: the caller's buffer)
    uint32_t ResultLen;
    int16_t RetCode;              // 0, 21570, 21571 or a failure code
    int16_t Status;               // APS_RID_*
    int32_t Ident;
    int32_t RestartId;            // restart generation last obeyed
    int32_t Spare1;
    int32_t Spare2;
};

struct s_APE_TbScan {
    s_APE_Operator OpId;
    void* pRowDesc;
    s_APSQry_TblList* pTblObj;
    void* hXF;
    void* hXFTable;
    int32_t TblId;
    uint32_t XFBuffLen;
    void* hXFScan;
    int32_t XfmRowRead;
    int32_t RetRowProc;
    uint16_t Open : 1;
    uint16_t Eod : 1;
    uint16_t Err : 1;
    uint16_t FullRow : 1;
    uint16_t RowComp : 1;
    uint16_t Retire1 : 1;
    uint16_t SentStat : 1;
    uint16_t TestRow : 1;
    uint16_t : 8;
    int16_t SRCRetc;
    uint8_t XFBuffer[];           // XFBuffLen bytes
};

struct s_APE_Fetch {
    s_APE_Operator OpId;
    void* pRowDesc;
    s_APE_Operator* pSrcData;     // the source of RRNs
    s_APSQry_TblList* pTblObj;
    int32_t RowRRN;               // the source's result buffer
    void* hXF;
    void* hXFTable;
    int32_t TblId;
    uint32_t XFBuffLen;
    int32_t XfmRowRead;
    int32_t RetRowProc;
    uint16_t Open : 1;
    uint16_t Eod : 1;
    uint16_t Err : 1;
    uint16_t FullRow : 1;
    uint16_t RowComp : 1;
    uint16_t TestRow : 1;
    uint16_t Unknown : 1;
    uint16_t SentStat : 1;
    uint16_t RidScan : 1;
    uint16_t : 7;
    int16_t SRCRetc;
    uint8_t XFBuffer[];           // XFBuffLen bytes
};

// A predicate applied by an index scan, followed by its values.
struct s_APE_CmpBlk {
    s_APE_CmpBlk* pNext;
    int16_t ColNo;
    int16_t SeqNo;                // position of the column in the key, from 0
    int16_t KeyOffset;
    int16_t KeyLen;
    int16_t ValLen;
    int16_t CurSVal;
    int16_t MaxVal;
    uint8_t RelOp;
    uint8_t LikeEsc;
    uint8_t BegExc : 1;
    uint8_t EndExc : 1;
    uint8_t KeyIn : 1;
    uint8_t MemCmp : 1;
    uint8_t Escape : 1;
    uint8_t Nulls : 1;
    uint8_t ISarg : 1;
    uint8_t : 1;
    uint8_t* pVal;
    // Where the value area starts and how many bytes it holds: an IN list
    // moves pVal through the values, and new key values of a RID scan must
    // fit the area (or get a larger one).
    uint8_t* pValArea;
    int32_t ValRoom;
};

constexpr int APS_KEY_IMAGE = 512;
constexpr int APS_BLOCK_SIZE = 4096;

struct s_APE_IxScan {
    s_APE_Operator OpId;
    s_APE_CmpBlk* pIKeys[APS_MAX_KEYCOLS];
    s_APE_CmpBlk* pISarg[APS_MAX_KEYCOLS];
    s_APS_IxmIdx* pIdxObj;
    s_APSQry_TblList* pTblObj;
    uint8_t* Restart_SeqBlk;
    uint8_t* Restart_SeqEnt;
    int32_t Restart_SeqSub;
    int32_t Restart_SeqRBN;
    uint8_t* Restart_DupBlk;
    int32_t Restart_DupSub;
    int32_t Restart_DupRBN;
    int32_t IdxBlkId1;
    int32_t SeqBlkId1;
    int32_t DupBlkId1;
    int32_t IdxBlkRead;
    int32_t IdxBlkScan;
    int32_t IdxEntScan;
    int32_t SeqBlkRead;
    int32_t SeqBlkScan;
    int32_t SeqEntScan;
    int32_t SeqEntProc;
    int32_t SargKApply;
    int32_t SargIApply;
    int32_t DupBlkRead;
    int32_t DupBlkProc;
    int32_t DupEntProc;
    int32_t RetEntProc;
    int16_t CntIKeys;
    int16_t CntISarg;
    int16_t ScanId;
    uint16_t Open : 1;
    uint16_t Eod : 1;
    uint16_t Err : 1;
    uint16_t LockHeld : 1;
    uint16_t BegIdx : 1;
    uint16_t EndIdx : 1;
    uint16_t HaveIn : 1;
    uint16_t TermValid : 1;
    uint16_t SentStat : 1;
    uint16_t : 7;
    int16_t SRCRetc;
    int16_t LastState;
    int16_t KeyINSeq;
    uint8_t StrtKey[APS_KEY_IMAGE];
    uint8_t StopKey[APS_KEY_IMAGE];
    uint8_t* IdxBlk1;
    uint8_t* SeqBlk1;
    uint8_t* DupBlk1;
};

struct s_APE_Locator {
    uint16_t FileBlk;
    uint16_t IndxBlk;
};

// RID-list AND and OR share one layout.
struct s_APE_IxAND {
    s_APE_Operator OpId;
    s_APE_Operator* pSrcData1;
    s_APE_Operator* pSrcData2;
    int32_t RowRRN;
    uint8_t* pHashMap;
    uint32_t HashSize;
    s_APE_Locator* pLoc;
    uint32_t StgSize;
    uint32_t CntLoc;
    uint32_t UseLoc;
    uint32_t CntBlk;
    uint32_t UseBlk;
    uint8_t* pHashBlk;
    void* hTempFile;
    uint32_t UseFile;
    s_APE_Locator* Restart_pCLoc;
    uint8_t* Restart_pCBlk;
    int32_t Restart_CBlkId;
    uint32_t Restart_UseLoc;
    int32_t Src1Rids;
    int32_t Src2Rids;
    int32_t RetnRids;
    int32_t ReadRids;
    int32_t WriteRid;
    uint8_t* Restart_pMapByte;
    uint32_t Restart_CntMap;
    uint32_t Restart_BitSet;
    uint16_t Open : 1;
    uint16_t Eod : 1;
    uint16_t Err : 1;
    uint16_t SentStat : 1;
    uint16_t Cascade : 1;
    uint16_t TermValid : 1;
    uint16_t : 10;
    int16_t SRCRetc;
};
typedef s_APE_IxAND s_APE_IxOR;

// One per index scan: the caller's predicates and the blocks made of them.
struct s_Pred_Loc_Ele {
    s_APSQry_Pred* pPred;
    s_APE_CmpBlk* pCmpBlk;
};
struct s_APE_Pred_Loc {
    int16_t ScanId;
    int16_t PredCnt;
    s_Pred_Loc_Ele Ele[];
};

// ---------------------------------------------------------------------------
// The plan area of a statement.
constexpr int APS_MAX_SCANS = 16;

struct s_APE_Return {
    char Valid[8];                // "V0RetM00" once a plan has been generated
    s_APS_StmtBlk* pStmt;
    s_APSQry_Hdr* pQuery;
    s_APS_RidScan_Results* pRIDBlk;
    sel_eval_cb* hCompRow;
    APS_CompFunc CompFunc;
    s_APE_Operator* p1stStep;     // the root operator
    void* pCBuffer;
    uint32_t CBuffLen;
    int32_t TotOpers;
    uint32_t TotStg;
    uint32_t DynStg;
    uint32_t OFLoc;
    uint32_t AFLoc;
    uint32_t AO16K;
    double FSum;
    double Cost;
    double ActCost;
    int32_t RowCnt;
    int32_t Cards;
    int32_t EstTblIO;
    int32_t ActTblIO;
    int32_t EstIdxIO;
    int32_t ActIdxIO;
    int32_t LastRRN;
    int32_t RestartId;
    int16_t Status;
    // mode bits, set by the callers before generation
    uint16_t TestRow : 1;
    uint16_t RidScan : 1;
    uint16_t : 14;
    // shape bits
    uint16_t TblScan : 1;
    uint16_t DtFetch : 1;
    uint16_t IdxScan : 1;
    uint16_t BaseAnd : 1;
    uint16_t CascAnd : 1;
    uint16_t BaseOr : 1;
    uint16_t CascOr : 1;
    uint16_t AndOr : 1;
    uint16_t : 8;
    // run bits
    uint16_t Open : 1;
    uint16_t Eod : 1;
    uint16_t Err : 1;
    uint16_t TermReq : 1;
    uint16_t Restart : 1;
    uint16_t RowComp : 1;
    uint16_t XFTbl : 1;
    uint16_t IXIdx : 1;
    uint16_t SentStat : 1;
    uint16_t AndOrMax : 1;
    uint16_t : 6;
    int16_t CntPredLoc;
    s_APE_Pred_Loc* pPredLoc[APS_MAX_SCANS];
};

constexpr char APS_PLAN_VALID[8] = {'V', '0', 'R', 'e', 't', 'M', '0', '0'};

struct s_APS_StmtBlk {
    s_APS_HndlHdr Head;
    s_APS_ConnBlk* pConn;
    KQT_HHEAP hCHeap;             // compile heap of the current plan
    s_APE_Return Spec;            // the plan area
};

// ---------------------------------------------------------------------------
// The plan generator's working records (in the generation heap).
constexpr int APS_MAX_STEPS = 64;
constexpr int APS_MAX_NEST = 8;
constexpr int APS_MAX_TERM_IDX = 16;

struct s_PlanSteps {
    int16_t Id;
    int16_t Opts;
    void* pIData;                 // a candidate index or a nested step list
};

struct s_APS_PlanDesc {
    int16_t CurOid;
    int16_t MaxStep;
    int16_t PrevStep;
    int16_t NextStep;
    s_PlanSteps Step[APS_MAX_STEPS];
};

struct s_APS_GenTerm;

struct s_APS_TiePred {
    s_APS_TiePred* pNext;
    s_APSQry_Pred* pOwnPred;
    double Factor;
    int32_t ValSetSize;
    int16_t ColNo;
    int16_t SeqNo;
    int16_t ValLen;
    int16_t MaxVal;
    uint8_t LikeEsc;
    uint8_t RelOp;
    uint8_t BegExc : 1;
    uint8_t EndExc : 1;
    uint8_t Strict : 1;
    uint8_t Escape : 1;
    uint8_t Nulls : 1;
    uint8_t Decided : 1;          // the index decides this predicate for the term
    uint8_t : 2;
    uint8_t* pVal;                // the value area, which follows the record
};

struct s_APS_GenIdx {
    s_APS_GenTerm* pTerm;
    s_APS_IxmIdx* pIIdx;
    double FSum;
    double Cost;
    int32_t EstIdxIO;
    int32_t Cards;
    int16_t Id;
    uint16_t TermValid : 1;
    uint16_t SargValid : 1;
    uint16_t FullKey : 1;
    uint16_t SargKey : 1;
    uint16_t IsRange : 1;
    uint16_t IsStrict : 1;
    uint16_t BegIdx : 1;
    uint16_t EndIdx : 1;
    uint16_t Discard : 1;
    uint16_t : 7;
    int16_t CntSubSet;
    int16_t CntSupSet;
    int16_t CntUPred;
    int16_t CntDPred;
    int16_t MaxKeyCols;
    int16_t CntKeyCols;
    int16_t CntSargCol;
    int16_t KeyColNo[APS_MAX_KEYCOLS];
    s_APS_TiePred* pDelm[APS_MAX_KEYCOLS];
    s_APS_TiePred* pSarg[APS_MAX_KEYCOLS];
};

struct s_APS_GenTerm {
    s_APS_GenTerm* pNext;
    s_APSQry_Term* pTerm;
    double FSum;
    double Cost;
    int32_t EstIdxIO;
    int32_t Cards;
    uint16_t UnKnown : 1;
    uint16_t HaveSub : 1;
    uint16_t HaveShare : 1;
    uint16_t : 13;
    int16_t CntIdx;
    int16_t CntAIdx;
    int16_t CntQPred;
    int16_t CntAPred;
    int16_t CntRPred;
    int16_t CntSPred;
    int16_t CntUPred;
    int16_t CntMPred;
    int16_t CntTStep;
    s_APS_GenIdx* pIdx[APS_MAX_TERM_IDX];
    s_APS_GenIdx* pAnd[APS_MAX_TERM_IDX];
    s_APS_PlanDesc SubPlan;
};

struct s_APS_GenQuery {
    s_APS_GenTerm* pTerm;
    KQT_HHEAP hHeap;
    double FSum;
    double Cost;
    int32_t EstTblIO;
    int32_t EstIdxIO;
    int32_t Cards;
    int16_t CntTerm;
    int16_t CntUTerm;
    int16_t CntKTerm;
    int16_t CntSPred;
    int16_t CntUPred;
    int16_t CntUIndx;
    uint32_t TotStg;
    uint32_t DynStg;
    int32_t TotOpers;
    s_APE_Operator* pPlan1stOper;
    s_APE_Operator* pPlanCurOper;
    uint8_t FullScan;             // 1 the indexes decide every predicate, 2 rows are compared
    int32_t TotSteps;
    int32_t CntNest;
    s_APS_PlanDesc* pCurrPlan;
    s_APS_PlanDesc* NestPlan[APS_MAX_NEST];
    s_APS_PlanDesc Plan;
};

}  // extern "C"
