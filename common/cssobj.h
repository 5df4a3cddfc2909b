// cssobj.h - catalog services' named objects: the cached records of
// sequences, synonyms and aliases, routines, triggers, user types, rules and
// defaults, the request records their driver members fill, and the results
// of the creator list, sequence, signature, DBMS service and object source
// operations. Every name field is one byte longer than the name it holds.
#pragma once

#include "cssdep.h"
#include "cssvec.h"

extern "C" {

constexpr int CSS_NUMTEXT_LEN = 30;       // decimal texts of sequences
constexpr int CSS_DTYPE_LEN = 64;         // a sequence's data type and its creator
constexpr int CSS_RULE_TEXT_LEN = 4096;   // rule and default texts kept in the request
constexpr int CSS_SIGNATURE_LEN = 65;

// Object kinds of data definition objects that have a text.
enum : int16_t {
    CSS_OTYPE_TABLE = 1,
    CSS_OTYPE_VIEW = 2,
    CSS_OTYPE_SEQUENCE = 3,
    CSS_OTYPE_RULE = 4,
    CSS_OTYPE_TRIGGER = 12,
    CSS_OTYPE_SYNONYM = 14,
    CSS_OTYPE_FUNCTION = 15,
    CSS_OTYPE_PROCEDURE = 16,
    CSS_OTYPE_PACKAGE = 17,
};

// ---- cached records (hRECCache), chained from their creator -----------------
struct s_CSSIntSeq {
    s_CSSIntSeq* pNext;
    s_CSS_IntCID* pCid;
    const char* pName;           // sunk
    int32_t DBMSIntID;
    int32_t Cache;
    const char* pIncr;           // sunk
    const char* pMinValue;
    const char* pMaxValue;
    char Cycle;
    char Order;
    char NoMin;
    char NoMax;
    const char* pStartValue;
    const char* pDType;          // sunk, or null
    const char* pDTypeCid;       // sunk, or null
    int16_t Precision;
    uint8_t Udt;
};

struct s_CSSIntSyn {
    s_CSSIntSyn* pNext;
    s_CSS_IntCID* pCid;
    const char* pName;
    int32_t DBMSIntId;
    int32_t RefIntId;
    const char* pRefOwner;
    const char* pRefName;
    const char* pLink;           // database link, null for a local object
    int16_t RefType;
    uint8_t Public;
};

struct s_CSSIntAls {
    s_CSSIntAls* pNext;
    s_CSS_IntCID* pCid;
    const char* pName;
    int32_t DBMSIntId;
    int32_t RefIntId;
    const char* pRefOwner;
    const char* pRefName;
    const char* pLocation;       // remote location, null for a local object
    int16_t RefType;
};

struct s_CSSIntPrc {
    s_CSSIntPrc* pNext;
    s_CSS_IntCID* pCid;
    const char* pName;
    int32_t DBMSIntId;
    int32_t TextLen;
    int32_t EleRef;
    void* pDB2Proc;              // the DB2 UDB drivers' description chain
    int16_t DB2Cnt;
};

struct s_CSSIntFun {
    s_CSSIntFun* pNext;
    s_CSS_IntCID* pCid;
    const char* pName;
    int32_t DBMSIntId;
    int32_t TextLen;
    int32_t EleRef;
    void* pDB2Func;
    int16_t DB2Cnt;
};

struct s_CSSIntPkg {
    s_CSSIntPkg* pNext;
    s_CSS_IntCID* pCid;
    const char* pName;
    int32_t DBMSIntId;           // the package header
    int32_t ORAIntBdy;           // the body
    int32_t TextPLen;
    int32_t TextBLen;            // 0: no body
    int32_t EleRef;
};

// A trigger, chained from its table's pTri.
struct s_CSS_IntTri {
    s_CSS_IntTri* pNext;
    s_CSS_IntTbl* pTbl;
    const char* pOwner;
    const char* pName;
    int32_t DBMSIntId;
    int32_t TextLen;
    uint8_t Enabled : 1;
    uint8_t Append : 1;
    uint8_t ResvFlags : 6;
    char Ins;
    char Upd;
    char Del;
    char Timing;
    char Mode;
    char ObjState;
};

struct s_CSSIntRul;
struct s_CSSIntDft;
struct s_CSSIntUdt {
    s_CSSIntUdt* pNext;
    s_CSS_IntCID* pCid;
    s_CSSIntRul* pRul;
    s_CSSIntDft* pDft;
    const char* pName;
    const char* pBaseName;
    int32_t Length;
    int32_t RulIntId;
    int32_t DftIntId;
    int16_t DBMSIntID;
    int16_t DBMSIntType;
    int16_t Precision;
    int16_t Scale;
    int16_t CodePage;
    uint8_t Class;
    uint8_t Datatype;
    uint8_t NullValid : 1;
    uint8_t IdentValid : 1;
    uint8_t Signed : 1;
    uint8_t Compare : 1;
    uint8_t Rule : 1;
    uint8_t Default : 1;
    uint8_t ResvFlags : 2;
    uint8_t SubType;
    uint8_t Ccsid;
};

// Rules and defaults carry their text after the fixed members.
struct s_CSSIntRul {
    s_CSSIntRul* pNext;
    s_CSS_IntCID* pCid;
    const char* pName;
    int32_t DBMSIntID;
    int32_t LenText;
    int32_t LenExec;
    char Text[1];
};
struct s_CSSIntDft {
    s_CSSIntDft* pNext;
    s_CSS_IntCID* pCid;
    const char* pName;
    int32_t DBMSIntID;
    int32_t LenText;
    int32_t LenExec;
    char Text[1];
};
static_assert(offsetof(s_CSSIntRul, Text) == offsetof(s_CSSIntDft, Text));

// ---- driver request records --------------------------------------------------
struct CSS_SeqRec {
    s_CSS_IntDBAlias* pDBA;
    int32_t ObjNum;
    int32_t CidNum;
    int32_t Cache;
    char Cycle;
    char Order;
    char NoMin;
    char NoMax;
    char Incr[CSS_NUMTEXT_LEN];
    char MinValue[CSS_NUMTEXT_LEN];   // empty: pMinValue holds the value
    char MaxValue[CSS_NUMTEXT_LEN];
    char Owner[CSS_NAME_LEN];
    char Name[CSS_NAME_LEN];
    char StartValue[CSS_NUMTEXT_LEN];
    char DType[CSS_DTYPE_LEN];
    char DTypeCid[CSS_DTYPE_LEN];
    const char* pMinValue;            // durable (sunk) texts
    const char* pMaxValue;
    const char* pStartValue;
    int16_t Precision;
    uint8_t Udt;
};

struct s_CSS_SynRec {
    s_CSS_IntDBAlias* pDBA;
    int32_t CidIntId;
    int32_t DBMSIntId;
    int32_t RefIntId;
    int16_t RefType;
    char SubType;                     // 'S' synonym, 'A' alias
    uint8_t Public;
    char Owner[CSS_NAME_LEN];
    char Name[CSS_NAME_LEN];
    char RefOwner[CSS_NAME_LEN];
    char RefName[CSS_NAME_LEN];
    char RefLName[CSS_QUAL_LEN];      // link or location, empty for a local object
};

struct s_CSS_ProcRec {
    s_CSS_IntDBAlias* pDBA;
    int32_t CidIntId;
    int32_t DBMSIntId;
    int32_t ORAIntBdy;
    int32_t TextPLen;
    int32_t TextBLen;
    char* pTextP;                     // texts of a 'T' request (MemAlloc pool 0)
    char* pTextB;
    void* pDB2Proc;
    void* pDB2Fun;
    int16_t DB2Cnt;
    char ReqType;                     // 'B' description, 'T' text
    char SubType;                     // 'P' procedure, 'F' function, 'O' package
    char Owner[CSS_NAME_LEN];
    char Name[CSS_NAME_LEN];
};

// One trigger of a table, allocated by the driver from hTrgHeap.
struct s_CSS_TrigSet {
    s_CSS_TrigSet* pNext;
    int32_t DBMSIntId;
    int32_t CidIntId;
    int32_t TextLen;
    uint16_t Enabled : 1;
    uint16_t Append : 1;
    uint16_t ResvFlags : 14;
    char Ins;
    char Upd;
    char Del;
    char Timing;
    char Mode;
    char ObjState;
    char Owner[CSS_NAME_LEN];
    char Name[CSS_NAME_LEN];
};

struct s_CSS_TrigRec {
    s_CSS_IntTbl* pTbl;
    KQT_HHEAP hTrgHeap;
    s_CSS_TrigSet* pTrgSet;
    s_CSS_IntTri* pTri;
    char* pText;                      // 'T': MemAlloc pool 0
    int32_t TextLen;
    int16_t NumRec;
    char ReqType;                     // 'B' the table's triggers, 'T' one trigger's text
};

struct s_CSS_ViewRec {
    s_CSS_IntTbl* pTbl;
    int32_t LenViewText;
    char* pViewText;                  // MemAlloc pool 0
};

struct CSS_UdtRec {
    s_CSS_IntDBAlias* pDBA;
    s_CSS_IntCID* pCid;
    int32_t Length;
    int32_t DBMSRulID;
    int32_t DBMSDftID;
    int16_t DBMSTypeID;
    int16_t DBMSIntType;
    int16_t Precision;
    int16_t Scale;
    int16_t CodePage;
    int16_t DBMSCidID;
    uint8_t Class;
    uint8_t Datatype;
    uint8_t NullValid : 1;
    uint8_t IdentValid : 1;
    uint8_t Signed : 1;
    uint8_t Compare : 1;
    uint8_t ReqRule : 1;
    uint8_t ReqDflt : 1;
    uint8_t ResvFlags : 2;
    char Name[CSS_NAME_LEN];
    char BaseName[CSS_NAME_LEN];
    char CidName[CSS_NAME_LEN];
    uint8_t SubType;
    uint8_t Ccsid;
};

// Rules and defaults: a text longer than Text comes in an area the driver
// allocated (MemAlloc pool 0), WStgLen being its size.
struct s_CSS_RuleRec {
    s_CSS_IntDBAlias* pDBA;
    s_CSS_IntCID* pCid;
    int32_t CidIntId;
    int32_t DBMSIntId;
    int32_t TextLen;
    int32_t ExecLen;
    int32_t WStgLen;
    char* pText;
    char CidName[CSS_NAME_LEN];
    char Name[CSS_NAME_LEN];
    char Text[CSS_RULE_TEXT_LEN];
};
struct s_CSS_DfltRec {
    s_CSS_IntDBAlias* pDBA;
    s_CSS_IntCID* pCid;
    int32_t CidIntId;
    int32_t DBMSIntId;
    int32_t TextLen;
    int32_t ExecLen;
    int32_t WStgLen;
    char* pText;
    char CidName[CSS_NAME_LEN];
    char Name[CSS_NAME_LEN];
    char Text[CSS_RULE_TEXT_LEN];
};

// The sequence list request of pCssGetSeqList and its elements.
struct s_CSSSeqList {
    s_CSSSeqList* pNext;
    char Increment[CSS_NUMTEXT_LEN];
    char MinValue[CSS_NUMTEXT_LEN];
    char MaxValue[CSS_NUMTEXT_LEN];
    char Cycle;
    char Order;
    int32_t Cache;
    char SeqCreator[CSS_NAME_LEN];
    char SeqName[CSS_NAME_LEN];
    char StartValue[CSS_NUMTEXT_LEN];
    char DType[CSS_DTYPE_LEN];
    char DTypeCid[CSS_DTYPE_LEN];
    int16_t Precision;
    uint8_t Udt;
};
struct CSS_QLCtlRec {
    s_CSS_IntDBAlias* pDBA;
    KQT_HHEAP hListHeap;
    int32_t NumRecs;
    s_CSSSeqList* pSeqList;
    int16_t SelMode;                  // bit 0: CidName is a pattern; bit 1: SeqName is
    char CidName[CSS_NAME_LEN];
    char SeqName[CSS_NAME_LEN];
};

struct s_CSS_DBSigRec {
    char DBSignature[CSS_SIGNATURE_LEN];
};

// Product services of pCssExeDbmsSrv.
constexpr int32_t CSS_SRV_IFX_VIOLATIONS = 1;
struct s_SrvIfxVio {
    const char* pVioOwner;
    const char* pVioName;
    const char* pDiaOwner;
    const char* pDiaName;
};
struct s_CSS_SrvRec {
    int32_t SrvId;
    s_CSS_IntDBAlias* pSrvDBA;
    s_CSS_IntTbl* pSrvTbl;
    union {
        s_SrvIfxVio SrvIfxVio;
        s_SrvAcqDep SrvAcqDep;   // CSS_SRV_DEPENDENCIES
        char SrvRsvd[124];
    } SrvReq;
};

// ---- results handed to callers -------------------------------------------------
// CSSCidList: NumCids sunk creator names of the cache.
struct s_CSS_CidList {
    int32_t NumCids;
    const char* pCidName[1];
};
inline size_t CssCidListSize(int n)
{
    return offsetof(s_CSS_CidList, pCidName) + static_cast<size_t>(n < 1 ? 1 : n) * sizeof(const char*);
}

// CSSGetSequence: texts of the cache, valid until it is refreshed or reset.
struct s_CSS_SEQUENCE {
    const char* pSeqCreator;
    const char* pSeqName;
    const char* pIncrement;
    const char* pMinValue;
    const char* pMaxValue;
    int32_t Cache;
    char Cycle;
    char Order;
    char NoMin;
    char NoMax;
    const char* pStartValue;
    const char* pDType;
    const char* pDTypeCid;
    int16_t Precision;
    uint8_t Udt;
};

// CSSDBMSService's block.
constexpr int32_t CSS_DBMSREQ_IFX_VIOLATIONS = 1;
struct s_ReqIfxVio {
    RDB_TblDef* pTarTbl;
    const char* pVioOwner;
    const char* pVioName;
    const char* pDiaOwner;
    const char* pDiaName;
};
struct s_Css_Dbms_Block {
    int32_t ReqId;
    union {
        s_ReqIfxVio IfxVioReq;
        char RsvDatReq[128];
    } DBMSReq;
};

// ---- lookups of one named object (csscsyn0, cssctri0) ----------------------------------
// Written only on success; the names are sunk texts of the cache.
struct s_CSSSynonym {
    const char* pOwner;
    const char* pName;
    const char* pRefOwner;
    const char* pRefName;
    const char* pLink;           // null for a local object
    int16_t RefType;
    char Remote;                 // 'Y' when pLink is set
    uint8_t Public;
};
struct s_CSSAlias {
    const char* pOwner;
    const char* pName;
    const char* pRefOwner;
    const char* pRefName;
    const char* pLocation;       // null for a local object
    int16_t RefType;
    char Remote;                 // 'Y' when pLocation is set
};
struct s_CSS_PROCEDURE {
    const char* pOwner;
    const char* pName;
    int32_t TextLen;
    int32_t EleRef;
};
struct s_CSS_FUNCTION {
    const char* pOwner;
    const char* pName;
    int32_t TextLen;
    int32_t EleRef;
};
struct s_CSS_PACKAGE {
    const char* pOwner;
    const char* pName;
    int32_t TextLen;             // the package head (its declarations)
    int32_t BodyLen;
    int32_t EleRef;
};

// ---- object lists: the driver's request records and elements -----------------------------
// SelMode: 1 when the creator pattern holds a wildcard, plus 2 when the name
// pattern does. The driver allocates the elements from hListHeap.
struct s_CSSSynList {
    s_CSSSynList* pNext;
    char CreatorID[CSS_NAME_LEN];
    char Name[CSS_NAME_LEN];
    char RefCreatorID[CSS_NAME_LEN];
    char RefName[CSS_NAME_LEN];
    char SubType;                // 'S' synonym, 'A' alias
    char Public;                 // 'Y' or 'N'
    char Remote;                 // 'Y' or 'N'
};
struct s_CSSProcList {
    s_CSSProcList* pNext;
    char CreatorID[CSS_NAME_LEN];
    char ProcName[CSS_NAME_LEN];
    char SubType;                // 'P' procedure, 'F' function, 'O' package
};
struct s_CSSUdtList {
    s_CSSUdtList* pNext;
    char CreatorID[CSS_NAME_LEN];
    char Name[CSS_NAME_LEN];
};
struct s_CSSRuleList {
    s_CSSRuleList* pNext;
    char CreatorID[CSS_NAME_LEN];
    char Name[CSS_NAME_LEN];
};
struct s_CSSDfltList {
    s_CSSDfltList* pNext;
    char CreatorID[CSS_NAME_LEN];
    char Name[CSS_NAME_LEN];
};

struct s_CSS_YLCtlRec {
    s_CSS_IntDBAlias* pDBA;
    KQT_HHEAP hListHeap;
    int32_t NumRecs;
    s_CSSSynList* pSynList;
    int16_t RecType;             // 1 synonyms, 2 aliases, 3 both
    int16_t SelMode;
    char CidName[CSS_NAME_LEN];
    char SynName[CSS_NAME_LEN];
};
struct s_CSS_FLCtlRec {
    s_CSS_IntDBAlias* pDBA;
    KQT_HHEAP hListHeap;
    int32_t NumRecs;
    s_CSSProcList* pPrcList;
    int16_t SubType;             // bits: 1 procedures, 2 functions, 4 packages
    int16_t SelMode;
    char CidName[CSS_NAME_LEN];
    char PrcName[CSS_NAME_LEN];
};
struct CSS_ULCtlRec {
    s_CSS_IntDBAlias* pDBA;
    KQT_HHEAP hListHeap;
    int32_t NumRecs;
    s_CSSUdtList* pUdtList;
    int16_t SelMode;
    char CidName[CSS_NAME_LEN];
    char UdtName[CSS_NAME_LEN];
};
struct CSS_LLCtlRec {
    s_CSS_IntDBAlias* pDBA;
    KQT_HHEAP hListHeap;
    int32_t NumRecs;
    s_CSSRuleList* pRuleList;
    int16_t SelMode;
    char CidName[CSS_NAME_LEN];
    char RuleName[CSS_NAME_LEN];
};
struct CSS_ELCtlRec {
    s_CSS_IntDBAlias* pDBA;
    KQT_HHEAP hListHeap;
    int32_t NumRecs;
    s_CSSDfltList* pDfltList;
    int16_t SelMode;
    char CidName[CSS_NAME_LEN];
    char DfltName[CSS_NAME_LEN];
};

// ---- a table's triggers (cssctri0) -------------------------------------------------------
struct s_CSSTrigger {
    s_CSSTrigger* pNext;
    const char* pTblOwner;
    const char* pTblName;
    const char* pOwner;
    const char* pName;
    uint8_t Enabled;             // 1 or 0
    char Insert;
    char Update;
    char Delete;
    char Timing;
    char Mode;
    int32_t EleRef;              // not set: 0
};

// ---- name-space check and compile errors (cssccns0) --------------------------------------
struct s_CSS_CheckNameSpace {
    const char* pDBAliasName;
    const char* pCreatorID;          // null: ""
    const char* pObjectName;         // null: ""
    const char* pObjectQualifier;    // null: ""
    const char* pQualifierCreator;   // null: the creator
    uint8_t ucObjectType;
    uint8_t ucObjectTypeFound;       // out
    char pConflictCreator[CSS_NAME_LEN];      // out, written by the driver
    char pConflictObjectName[CSS_NAME_LEN];   // out, written by the driver
    uint8_t ucFlags;                 // out
};
struct CSS_CNS_CtlRec {
    s_CSS_IntDBAlias* pDBA;
    const char* pCreatorID;
    const char* pObjectName;
    const char* pObjectQualifier;
    const char* pQualifierCreator;
    char* pConflictCreator;          // the caller's 65-byte fields
    char* pConflictObjectName;
    uint8_t ucObjectType;
    uint8_t ucObjectTypeFound;
    uint8_t ucRefEntity;             // the object found refers to the conflict names
    uint8_t ucFlags;
};

// One compile error, as long as its message needs.
struct s_CSSErrorMsg {
    s_CSSErrorMsg* pNext;
    int32_t LineNo;
    int32_t Position;
    int32_t SeqNo;
    char Msg[1];
};
inline size_t CssErrorMsgSize(size_t msgLen) { return offsetof(s_CSSErrorMsg, Msg) + msgLen + 1; }
struct s_CSSErrorMsgParam {
    const char* pDBAliasName;
    const char* pCreatorID;
    const char* pObjName;
    uint8_t ObjType;
    s_CSSErrorMsg* pError;           // out: null when there is none
    KQT_HRTN hRDBMem;                // out: the elements' return memory, or 0
};
struct CSS_GEM_CtlRec {
    s_CSS_IntDBAlias* pDBA;
    s_CSSErrorMsgParam* pArg;
};

}  // extern "C"
