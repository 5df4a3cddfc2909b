// cssddl.h - data definition objects: the request block of CSSGetDDLObject
// (s_CSSDDL_Definitions) with its table and object entries and progress
// record, the objects the builders append to its lists (tables, columns,
// checks, keys, indexes, triggers, relationships, views, routines,
// sequences, synonyms, aliases, user types, rules, defaults), the ties that
// join them and the reference lists of objects that have a text.
//
// Every object begins with pNext (and, for the named kinds, pRef) and the
// common head DDLRelOff, DDLProc, Spare1, pDDLExt, which catalog services
// does not set. Names are sunk texts of the cache unless said otherwise.
// DbmsData is the product part: only the driver of the object's release
// reads or writes it.
#pragma once

#include "cssvec.h"
#include "dssvec.h"

#include <cstddef>
#include <cstdint>

extern "C" {

// One relationship's key column lists and predicates.
struct RDB_RelData {
    s_RDBRelIntColList* pParCols;
    s_RDBRelIntColList* pDepCols;
    s_RDBRelIntPredList* pPreds;
};

// Object type codes of data definition objects (reference entries, ties and
// the named-object entries of a request).
enum : int16_t {
    CSSDDL_TABLE = 1,
    CSSDDL_VIEW = 2,
    CSSDDL_SEQUENCE = 3,
    CSSDDL_RULE = 4,
    CSSDDL_DEFAULT = 5,
    CSSDDL_UDT = 6,
    CSSDDL_TRIGGER = 12,
    CSSDDL_ALIAS = 13,
    CSSDDL_SYNONYM = 14,
    CSSDDL_FUNCTION = 15,
    CSSDDL_PROCEDURE = 16,
    CSSDDL_PACKAGE = 17,
};

// The product part of an object: an area that the driver of the object's
// release lays out as it needs.
constexpr int CSSDDL_DBMS_AREA = 160;   // room for the largest, the Oracle 9 table part
union u_CSSDDL_DbmsData {
    uint8_t Area[CSSDDL_DBMS_AREA];
    void* Align;
};

#define CSSDDL_HEAD         \
    int32_t DDLRelOff;      \
    uint8_t DDLProc;        \
    uint8_t Spare1[3];      \
    void* pDDLExt

struct s_CSSDDL_TieDesc;
struct s_CSSDDL_View;
struct s_CSSDDL_RefList;

// Any object of a request (the target and owner of a tie, OType of an entry).
union u_CSSDDL_Obj {
    void* pObj;
    s_CSSDDL_Table* pTbl;
    s_CSSDDL_Column* pCol;
    s_CSSDDL_Check* pChk;
    s_CSSDDL_Index* pIdx;
    s_CSSDDL_PriKey* pPkd;
    s_CSSDDL_UnqKey* pUnq;
    s_CSSDDL_Trigger* pTri;
    s_CSSDDL_RelKey* pRel;
    s_CSSDDL_View* pVue;
    s_CSSDDL_Sequence* pSeq;
    s_CSSDDL_Function* pFun;
    s_CSSDDL_Procedure* pPrc;
    s_CSSDDL_Package* pPkg;
    s_CSSDDL_Synonym* pSyn;
    s_CSSDDL_Alias* pAls;
    s_CSSDDL_Datatype* pUdt;
    s_CSSDDL_Rule* pRul;
    s_CSSDDL_Default* pDft;
};

// One tie: chained newest first from a pREQ... or pCRE... field of its owner.
struct s_CSSDDL_TieDesc {
    int32_t TieId;
    s_CSSDDL_TieDesc* pNextTar;
    u_CSSDDL_Obj TarDef;
    u_CSSDDL_Obj EleRef;
};

// The objects a trigger, view or routine text refers to.
struct s_CSSDDL_RefId {
    CSSDDL_HEAD;
    const char* pDBAlias;
    const char* pCID;
    const char* pName;
    int16_t Type;                // object type code
    int16_t Mode;                // the dependency's status
};
struct s_CSSDDL_RefList {
    int16_t Count;
    s_CSSDDL_RefId Ref[1];
};
inline size_t CssDdlRefListBytes(int n)
{
    return offsetof(s_CSSDDL_RefList, Ref) + static_cast<size_t>(n < 1 ? 1 : n) * sizeof(s_CSSDDL_RefId);
}

// ---- tables, columns, checks, user types, rules and defaults ---------------------
struct s_CSSDDL_Table {
    s_CSSDDL_Table* pNext;
    CSSDDL_HEAD;
    char CatCase;
    char Type;                   // 'T'
    char Spare;
    const char* pDBAlias;
    const char* pCid;
    const char* pName;
    char DBMSType;
    uint8_t DBMSDLLVer;
    int16_t ColCount;
    s_CSSDDL_Column* pCols;
    const char* pTSpcName;
    s_CSSDDL_Tablespace* pTblSpc;
    s_CSSDDL_TieDesc* pREQUdt;
    s_CSSDDL_TieDesc* pREQRul;
    s_CSSDDL_TieDesc* pREQDft;
    s_CSSDDL_PriKey* pCREPkd;    // a plain pointer, not a tie
    s_CSSDDL_TieDesc* pCREIdx;
    s_CSSDDL_TieDesc* pCREAls;
    s_CSSDDL_TieDesc* pCRESyn;
    s_CSSDDL_TieDesc* pCRETri;
    s_CSSDDL_TieDesc* pCREChk;
    s_CSSDDL_TieDesc* pCRERel;
    s_CSSDDL_TieDesc* pCREUnq;
    u_CSSDDL_DbmsData DbmsData;
};

struct s_CSSDDL_Column {
    s_CSSDDL_Column* pNext;
    CSSDDL_HEAD;
    s_CSSDDL_Table* pTbl;
    const char* pName;
    uint8_t RDBType;
    int16_t DBMSType;
    uint8_t Nulls : 1;
    uint8_t Signed : 1;
    uint8_t UdtType : 1;
    uint8_t Ident : 1;
    uint8_t UdtDflt : 1;
    uint8_t SysDflt : 1;
    uint8_t SpareBits : 2;
    char DftMode;
    int16_t Precision;
    int16_t Scale;
    int32_t Length;
    int32_t DftLen;
    const char* pDftText;
    const char* pUdtName;
    s_CSSDDL_Datatype* pDataType;
    s_CSSDDL_TieDesc* pCREChk;
    u_CSSDDL_DbmsData DbmsData;
};

struct s_CSSDDL_Check {
    s_CSSDDL_Check* pNext;
    CSSDDL_HEAD;
    s_CSSDDL_Table* pTbl;
    s_CSSDDL_Column* pCol;       // null for a table check
    const char* pName;
    int32_t TextLen;
    const char* pText;           // in the cached check or rule
    char Type;                   // 'T' table, 'C' column, 'U' rule of the type, 'R' rule of the column
    char Enabled;
    char NameOpt;                // 'S' named by the database, 'E' explicit
    char Spare;
    u_CSSDDL_DbmsData DbmsData;
};

struct s_CSSDDL_Datatype {
    s_CSSDDL_Datatype* pNext;
    s_CSSIntUdt* pRef;
    CSSDDL_HEAD;
    const char* pDBAlias;
    const char* pCid;
    const char* pName;
    char DBMSType;
    uint8_t DBMSDLLVer;
    uint8_t RDBType;
    uint8_t Nulls : 1;
    uint8_t Signed : 1;
    uint8_t Ident : 1;
    uint8_t SpareBits : 5;
    int16_t PhysType;
    int16_t Precision;
    int16_t Scale;
    int32_t Length;
    u_CSSDDL_DbmsData DbmsData;
};

// Rules and defaults share one layout.
struct s_CSSDDL_Rule {
    s_CSSDDL_Rule* pNext;
    s_CSSIntRul* pRef;
    CSSDDL_HEAD;
    const char* pDBAlias;
    const char* pCid;
    const char* pName;
    char DBMSType;
    uint8_t DBMSDLLVer;
    char Usage;                  // 'C' columns, 'U' user types, 'B' both
    char Spare;
    int32_t TextLen;
    const char* pText;           // the cached text
    u_CSSDDL_DbmsData DbmsData;
};
struct s_CSSDDL_Default {
    s_CSSDDL_Default* pNext;
    s_CSSIntDft* pRef;
    CSSDDL_HEAD;
    const char* pDBAlias;
    const char* pCid;
    const char* pName;
    char DBMSType;
    uint8_t DBMSDLLVer;
    char Usage;
    char Spare;
    int32_t TextLen;
    const char* pText;
    u_CSSDDL_DbmsData DbmsData;
};

// The temporary rule and default set of one table build, hung on the cached
// table's pRSet: one entry per column, filled by the driver's column member.
struct s_Tmp_RCol {
    s_CSSIntRul* pRul;
    s_CSSIntRul** ppRul;
    s_CSSDDL_Rule** ppDColRul;
    s_CSSDDL_Rule** ppDUdtRul;
    s_CSSIntDft* pDft;
    s_CSSDDL_Default** ppDColDft;
    s_CSSDDL_Default** ppDUdtDft;
    int32_t RulIntId;
};
struct s_CSS_Tmp_RSet {
    int32_t StgSize;
    s_Tmp_RCol Col[1];
};
inline uint32_t CssTmpRSetBytes(int n)
{
    return static_cast<uint32_t>(offsetof(s_CSS_Tmp_RSet, Col) + static_cast<size_t>(n < 1 ? 1 : n) * sizeof(s_Tmp_RCol));
}

// ---- keys, indexes, triggers, relationships ----------------------------------------
struct s_CSSDDL_PriCol {
    const char* pColName;
    uint8_t Ordering;
};
struct s_CSSDDL_PriKey {
    s_CSSDDL_PriKey* pNext;
    CSSDDL_HEAD;
    s_CSSDDL_Table* pTbl;
    const char* pName;
    char NameOpt;
    char PKType;                 // the cached key's Type
    char Enabled;
    char Generic;
    u_CSSDDL_DbmsData DbmsData;
    int16_t ColCount;
    s_CSSDDL_PriCol Col[1];
};

struct s_CSSDDL_UnqCol {
    const char* pColName;
    uint8_t Ordering;
};
struct s_CSSDDL_UnqKey {
    s_CSSDDL_UnqKey* pNext;
    CSSDDL_HEAD;
    s_CSSDDL_Table* pTbl;
    const char* pName;
    char NameOpt;
    char Enabled;
    char Spare2[2];
    u_CSSDDL_DbmsData DbmsData;
    int16_t ColCount;
    s_CSSDDL_UnqCol Col[1];
};

struct s_CSSDDL_IdxCol {
    const char* pColName;        // or the expression text
    uint8_t Ordering;
    uint8_t IsExpr;
    char Spare[2];
};
struct s_CSSDDL_Index {
    s_CSSDDL_Index* pNext;
    CSSDDL_HEAD;
    s_CSSDDL_Table* pTbl;
    const char* pUserId;
    const char* pName;
    char DBMSType;
    uint8_t DBMSDLLVer;
    char NameOpt;
    char Unique;
    u_CSSDDL_DbmsData DbmsData;
    int16_t ColCount;
    s_CSSDDL_IdxCol Col[1];
};

struct s_CSSDDL_Trigger {
    s_CSSDDL_Trigger* pNext;
    CSSDDL_HEAD;
    const char* pDBAlias;
    const char* pCid;
    const char* pName;
    s_CSSDDL_Table* pTbl;
    int32_t TextLen;
    char* pText;                 // copied into the request's heap
    char Enabled;
    char Ins;
    char Upd;
    char Del;
    char Timing;
    char Mode;
    char Spare2[2];
    s_CSSDDL_RefList* pRefName;
    s_CSSDDL_TieDesc* pREQTbl;
    s_CSSDDL_TieDesc* pREQVue;
    s_CSSDDL_TieDesc* pREQFun;
    s_CSSDDL_TieDesc* pREQPrc;
    s_CSSDDL_TieDesc* pREQPkg;
    s_CSSDDL_TieDesc* pREQSeq;
    s_CSSDDL_TieDesc* pREQAls;
    s_CSSDDL_TieDesc* pREQSyn;
    u_CSSDDL_DbmsData DbmsData;
};

struct s_CSSDDL_RelKey {
    s_CSSDDL_RelKey* pNext;
    CSSDDL_HEAD;
    s_CSSDDL_Table* pParTbl;
    s_CSSDDL_Table* pDepTbl;
    const char* pName;
    RDB_RelData RelDetail;
    char NameOpt;
    char RelType;                // 'D' database catalog, 'P' directory, 'G' generic
    char Enabled;
    char GenParDBA;
    char GenDepDBA;
    u_CSSDDL_DbmsData DbmsData;
};

// ---- named objects -----------------------------------------------------------------
struct s_CSSDDL_View {
    s_CSSDDL_View* pNext;
    s_CSS_IntTbl* pRef;
    CSSDDL_HEAD;
    const char* pDBAlias;
    const char* pCid;
    const char* pName;
    char DBMSType;
    uint8_t DBMSDLLVer;
    char ExpObj;                 // 'Y' named by the caller, 'N' reached through dependencies
    char Spare2;
    int32_t TextLen;
    char* pText;
    s_CSSDDL_RefList* pRefName;
    s_CSSDDL_TieDesc* pREQTbl;
    s_CSSDDL_TieDesc* pREQVue;
    s_CSSDDL_TieDesc* pREQFun;
    s_CSSDDL_TieDesc* pREQAls;
    s_CSSDDL_TieDesc* pREQSyn;
    s_CSSDDL_TieDesc* pCRESyn;
    s_CSSDDL_TieDesc* pCREAls;
    u_CSSDDL_DbmsData DbmsData;
};

struct s_CSSDDL_Sequence {
    s_CSSDDL_Sequence* pNext;
    s_CSSIntSeq* pRef;
    CSSDDL_HEAD;
    const char* pDBAlias;
    const char* pCid;
    const char* pName;
    char DBMSType;
    uint8_t DBMSDLLVer;
    char Spare[2];
    s_CSSDDL_TieDesc* pCRESyn;
    u_CSSDDL_DbmsData DbmsData;
};

struct s_CSSDDL_Function {
    s_CSSDDL_Function* pNext;
    s_CSSIntFun* pRef;
    CSSDDL_HEAD;
    const char* pDBAlias;
    const char* pCid;
    const char* pName;
    char DBMSType;
    uint8_t DBMSDLLVer;
    int32_t TextLen;
    char* pText;
    s_CSSDDL_RefList* pRefName;
    s_CSSDDL_TieDesc* pREQTbl;
    s_CSSDDL_TieDesc* pREQVue;
    s_CSSDDL_TieDesc* pREQSyn;
    s_CSSDDL_TieDesc* pREQSeq;
    s_CSSDDL_TieDesc* pREQFun;
    s_CSSDDL_TieDesc* pREQPrc;
    s_CSSDDL_TieDesc* pREQPkg;
    s_CSSDDL_TieDesc* pCRESyn;
    u_CSSDDL_DbmsData DbmsData;
};

struct s_CSSDDL_Procedure {
    s_CSSDDL_Procedure* pNext;
    s_CSSIntPrc* pRef;
    CSSDDL_HEAD;
    const char* pDBAlias;
    const char* pCid;
    const char* pName;
    char DBMSType;
    uint8_t DBMSDLLVer;
    char Spare[2];
    int32_t TextLen;
    char* pText;
    s_CSSDDL_RefList* pRefName;
    s_CSSDDL_TieDesc* pREQTbl;
    s_CSSDDL_TieDesc* pREQVue;
    s_CSSDDL_TieDesc* pREQSyn;
    s_CSSDDL_TieDesc* pREQSeq;
    s_CSSDDL_TieDesc* pREQFun;
    s_CSSDDL_TieDesc* pREQPrc;
    s_CSSDDL_TieDesc* pREQPkg;
    s_CSSDDL_TieDesc* pCRESyn;
    u_CSSDDL_DbmsData DbmsData;
};

struct s_CSSDDL_Package {
    s_CSSDDL_Package* pNext;
    s_CSSIntPkg* pRef;
    CSSDDL_HEAD;
    const char* pDBAlias;
    const char* pCid;
    const char* pName;
    char DBMSType;
    uint8_t DBMSDLLVer;
    char Complete;               // 'Y' the body's text was found
    char Spare;
    int32_t PkgTextLen;
    char* pPkgText;
    int32_t BdyTextLen;
    char* pBdyText;
    s_CSSDDL_RefList* pRefName;
    s_CSSDDL_TieDesc* pREQTbl;
    s_CSSDDL_TieDesc* pREQVue;
    s_CSSDDL_TieDesc* pREQPkg;
    s_CSSDDL_TieDesc* pREQPrc;
    s_CSSDDL_TieDesc* pREQFun;
    s_CSSDDL_TieDesc* pREQSeq;
    s_CSSDDL_TieDesc* pREQSyn;
    s_CSSDDL_TieDesc* pCRESyn;
    u_CSSDDL_DbmsData DbmsData;
};

struct s_CSSDDL_Synonym {
    s_CSSDDL_Synonym* pNext;
    CSSDDL_HEAD;
    const char* pDBAlias;
    const char* pCid;
    const char* pName;
    s_CSSDDL_TieDesc* pREQObj;
    char DBMSType;
    uint8_t DBMSDLLVer;
    s_CSSDDL_TieDesc* pCRESyn;
    u_CSSDDL_DbmsData DbmsData;
};

struct s_CSSDDL_Alias {
    s_CSSDDL_Alias* pNext;
    CSSDDL_HEAD;
    const char* pDBAlias;
    const char* pCid;
    const char* pName;
    s_CSSDDL_TieDesc* pREQObj;
    char DBMSType;
    uint8_t DBMSDLLVer;
    s_CSSDDL_TieDesc* pCREAls;
    u_CSSDDL_DbmsData DbmsData;
};

// ---- the request --------------------------------------------------------------------
// One requested table.
struct s_CSSDDL_TblId {
    const char* pDBAlias;
    const char* pCID;
    const char* pName;
    s_CSSDDL_Table* pTbl;        // out
    void* pExc;                  // the caller's own
    int32_t TableRC;             // out
    s_CSS_IntTbl* pRef;          // out: the cached table
};

// One explicitly named object.
struct s_CSSDDL_ObjId {
    const char* pDBAlias;
    const char* pCID;
    const char* pName;
    u_CSSDDL_Obj OType;          // out: the object built
    void* pRef;                  // out: the cached record
    int16_t Type;                // object type code
    int16_t ObjRC;               // in: -34 a view the caller named; out: the failure code
};
constexpr int16_t CSSDDL_EXPLICIT_VIEW = -34;
struct s_CSSDDL_ObjList {
    int16_t Count;
    s_CSSDDL_ObjId ObjId[1];
};
inline size_t CssDdlObjListBytes(int n)
{
    return offsetof(s_CSSDDL_ObjList, ObjId) + static_cast<size_t>(n < 1 ? 1 : n) * sizeof(s_CSSDDL_ObjId);
}

// The 24 lists' counts, in list order.
struct s_CSSDDL_ObjectCount {
    int32_t CntTbl, CntSeq, CntRul, CntDft, CntUdt, CntChk, CntVue, CntIdx, CntTri, CntAls, CntSyn, CntFun,
        CntPrc, CntPkg, CntPkd, CntRel, CntUnq, CntSpc, CntRol, CntCls, CntStg, CntBuf, CntNod, CntSeg;
};
constexpr int CSSDDL_NUM_LISTS = 24;
static_assert(sizeof(s_CSSDDL_ObjectCount) == CSSDDL_NUM_LISTS * sizeof(int32_t));

// What the progress exit is told.
struct s_CSSDDL_ProgressReport {
    int32_t FuncCode;
    int32_t CurTable;
    int32_t MaxTable;
    const char* pDBAlias;
    const char* pCID;
    const char* pTableName;
    s_CSSDDL_ObjectCount* pObjCount;
};
typedef void (*CSSDDL_NotifyExit)(void* pProdAnchor, s_CSSDDL_ProgressReport* pReport);

// Progress events.
enum : int32_t {
    CSSDDL_EV_START = 1,
    CSSDDL_EV_TABLE = 2,
    CSSDDL_EV_RELS_START = 3,
    CSSDDL_EV_RELS_END = 4,
    CSSDDL_EV_OBJS_START = 5,
    CSSDDL_EV_OBJ = 6,
    CSSDDL_EV_VIEWS_START = 7,
    CSSDDL_EV_VIEWS_END = 8,
    CSSDDL_EV_DEPS_START = 9,
    CSSDDL_EV_DEPS_END = 10,
    CSSDDL_EV_LINK_START = 11,
    CSSDDL_EV_LINK_END = 12,
    CSSDDL_EV_DONE = 99,
};

struct s_CSSDDL_Rollback;
struct s_CSSDDL_Cluster;
struct s_CSSDDL_Stggroup;
struct s_CSSDDL_Bufpool;
struct s_CSSDDL_Nodegroup;
struct s_CSSDDL_Segment;

// The request block: options and entries from the caller, lists, counts and
// the heap from catalog services. While a request runs each end pointer
// holds the address of the link the next object goes to; afterwards that of
// the last object, or null for an empty list.
struct s_CSSDDL_Definitions {
    uint32_t BaseTblData : 1;
    uint32_t Index : 1;
    uint32_t View : 1;
    uint32_t Trigger : 1;
    uint32_t Alias : 1;
    uint32_t Synonym : 1;
    uint32_t Udt : 1;
    uint32_t Func : 1;
    uint32_t Proc : 1;
    uint32_t Package : 1;
    uint32_t Rule : 1;
    uint32_t Default : 1;
    uint32_t Sequence : 1;
    uint32_t Pkd : 1;
    uint32_t Rel : 1;
    uint32_t TableSpace : 1;
    uint32_t FieldProc : 1;
    uint32_t Unq : 1;
    uint32_t Explode : 1;
    uint32_t Spare : 13;
    KQT_HHEAP hDefHeap;
    s_CSSDDL_Table* p1stTbl;         s_CSSDDL_Table** pEndTbl;
    s_CSSDDL_Sequence* p1stSeq;      s_CSSDDL_Sequence** pEndSeq;
    s_CSSDDL_Rule* p1stRul;          s_CSSDDL_Rule** pEndRul;
    s_CSSDDL_Default* p1stDft;       s_CSSDDL_Default** pEndDft;
    s_CSSDDL_Datatype* p1stUdt;      s_CSSDDL_Datatype** pEndUdt;
    s_CSSDDL_Check* p1stChk;         s_CSSDDL_Check** pEndChk;
    s_CSSDDL_View* p1stVue;          s_CSSDDL_View** pEndVue;
    s_CSSDDL_Index* p1stIdx;         s_CSSDDL_Index** pEndIdx;
    s_CSSDDL_Trigger* p1stTri;       s_CSSDDL_Trigger** pEndTri;
    s_CSSDDL_Alias* p1stAls;         s_CSSDDL_Alias** pEndAls;
    s_CSSDDL_Synonym* p1stSyn;       s_CSSDDL_Synonym** pEndSyn;
    s_CSSDDL_Function* p1stFun;      s_CSSDDL_Function** pEndFun;
    s_CSSDDL_Procedure* p1stPrc;     s_CSSDDL_Procedure** pEndPrc;
    s_CSSDDL_Package* p1stPkg;       s_CSSDDL_Package** pEndPkg;
    s_CSSDDL_PriKey* p1stPkd;        s_CSSDDL_PriKey** pEndPkd;
    s_CSSDDL_RelKey* p1stRel;        s_CSSDDL_RelKey** pEndRel;
    s_CSSDDL_UnqKey* p1stUnq;        s_CSSDDL_UnqKey** pEndUnq;
    s_CSSDDL_Tablespace* p1stSpc;    s_CSSDDL_Tablespace** pEndSpc;
    s_CSSDDL_Rollback* p1stRol;      s_CSSDDL_Rollback** pEndRol;
    s_CSSDDL_Cluster* p1stCls;       s_CSSDDL_Cluster** pEndCls;
    s_CSSDDL_Stggroup* p1stStg;      s_CSSDDL_Stggroup** pEndStg;
    s_CSSDDL_Bufpool* p1stBuf;       s_CSSDDL_Bufpool** pEndBuf;
    s_CSSDDL_Nodegroup* p1stNod;     s_CSSDDL_Nodegroup** pEndNod;
    s_CSSDDL_Segment* p1stSeg;       s_CSSDDL_Segment** pEndSeg;
    uint8_t* pAbortSemaphore;    // read atomically; null: never aborted
    void* pProdAnchor;
    CSSDDL_NotifyExit pNotifyExit;
    s_CSSDDL_ObjectCount Cnt;        // CntTbl ... CntSeg
    KQT_HHEAP hExcHeap;
    int32_t DDLEndOff;
    s_CSSDDL_ObjList* pExpObj;
    int32_t TblCount;
    s_CSSDDL_TblId TblSet[1];
};
inline size_t CssDdlDefBytes(int tables)
{
    return offsetof(s_CSSDDL_Definitions, TblSet) + static_cast<size_t>(tables < 1 ? 1 : tables) * sizeof(s_CSSDDL_TblId);
}

// List k's head and end pointers (k in list order, 0 = tables).
inline void** CssDdlListHead(s_CSSDDL_Definitions* d, int k) { return reinterpret_cast<void**>(&d->p1stTbl) + 2 * k; }
inline void*** CssDdlListEnd(s_CSSDDL_Definitions* d, int k)
{
    return reinterpret_cast<void***>(reinterpret_cast<void**>(&d->p1stTbl) + 2 * k + 1);
}
inline int32_t* CssDdlListCount(s_CSSDDL_Definitions* d, int k) { return &d->Cnt.CntTbl + k; }

}  // extern "C"

// Member order of the records as the callers and drivers know them.
static_assert(offsetof(s_CSSDDL_Table, DDLRelOff) == sizeof(void*) &&
              offsetof(s_CSSDDL_Table, pDDLExt) < offsetof(s_CSSDDL_Table, CatCase) &&
              offsetof(s_CSSDDL_Table, pName) < offsetof(s_CSSDDL_Table, DBMSType) &&
              offsetof(s_CSSDDL_Table, ColCount) < offsetof(s_CSSDDL_Table, pCols) &&
              offsetof(s_CSSDDL_Table, pTblSpc) < offsetof(s_CSSDDL_Table, pREQUdt) &&
              offsetof(s_CSSDDL_Table, pREQDft) < offsetof(s_CSSDDL_Table, pCREPkd) &&
              offsetof(s_CSSDDL_Table, pCREIdx) < offsetof(s_CSSDDL_Table, pCREAls) &&
              offsetof(s_CSSDDL_Table, pCRESyn) < offsetof(s_CSSDDL_Table, pCRETri) &&
              offsetof(s_CSSDDL_Table, pCREChk) < offsetof(s_CSSDDL_Table, pCRERel) &&
              offsetof(s_CSSDDL_Table, pCREUnq) < offsetof(s_CSSDDL_Table, DbmsData));
static_assert(offsetof(s_CSSDDL_Column, pTbl) > offsetof(s_CSSDDL_Column, pDDLExt) &&
              offsetof(s_CSSDDL_Column, RDBType) < offsetof(s_CSSDDL_Column, DBMSType) &&
              offsetof(s_CSSDDL_Column, DftMode) < offsetof(s_CSSDDL_Column, Precision) &&
              offsetof(s_CSSDDL_Column, Length) < offsetof(s_CSSDDL_Column, DftLen) &&
              offsetof(s_CSSDDL_Column, pUdtName) < offsetof(s_CSSDDL_Column, pDataType) &&
              offsetof(s_CSSDDL_Column, pCREChk) < offsetof(s_CSSDDL_Column, DbmsData));
static_assert(offsetof(s_CSSDDL_Check, pCol) < offsetof(s_CSSDDL_Check, pName) &&
              offsetof(s_CSSDDL_Check, TextLen) < offsetof(s_CSSDDL_Check, pText) &&
              offsetof(s_CSSDDL_Check, Type) < offsetof(s_CSSDDL_Check, Enabled) &&
              offsetof(s_CSSDDL_Check, NameOpt) < offsetof(s_CSSDDL_Check, DbmsData));
static_assert(offsetof(s_CSSDDL_Datatype, pRef) == sizeof(void*) &&
              offsetof(s_CSSDDL_Datatype, RDBType) < offsetof(s_CSSDDL_Datatype, PhysType) &&
              offsetof(s_CSSDDL_Datatype, Scale) < offsetof(s_CSSDDL_Datatype, Length));
static_assert(offsetof(s_CSSDDL_Rule, Usage) == offsetof(s_CSSDDL_Default, Usage) &&
              offsetof(s_CSSDDL_Rule, pText) == offsetof(s_CSSDDL_Default, pText) &&
              offsetof(s_CSSDDL_Rule, TextLen) < offsetof(s_CSSDDL_Rule, pText));
static_assert(offsetof(s_CSSDDL_PriKey, Generic) < offsetof(s_CSSDDL_PriKey, DbmsData) &&
              offsetof(s_CSSDDL_PriKey, DbmsData) < offsetof(s_CSSDDL_PriKey, ColCount) &&
              offsetof(s_CSSDDL_PriKey, ColCount) < offsetof(s_CSSDDL_PriKey, Col));
static_assert(offsetof(s_CSSDDL_UnqKey, Enabled) < offsetof(s_CSSDDL_UnqKey, DbmsData) &&
              offsetof(s_CSSDDL_UnqKey, ColCount) < offsetof(s_CSSDDL_UnqKey, Col));
static_assert(offsetof(s_CSSDDL_Index, pUserId) < offsetof(s_CSSDDL_Index, pName) &&
              offsetof(s_CSSDDL_Index, Unique) < offsetof(s_CSSDDL_Index, DbmsData) &&
              offsetof(s_CSSDDL_Index, ColCount) < offsetof(s_CSSDDL_Index, Col));
static_assert(offsetof(s_CSSDDL_Trigger, pTbl) < offsetof(s_CSSDDL_Trigger, TextLen) &&
              offsetof(s_CSSDDL_Trigger, Mode) < offsetof(s_CSSDDL_Trigger, pRefName) &&
              offsetof(s_CSSDDL_Trigger, pREQTbl) < offsetof(s_CSSDDL_Trigger, pREQSyn) &&
              offsetof(s_CSSDDL_Trigger, pREQSyn) < offsetof(s_CSSDDL_Trigger, DbmsData));
static_assert(offsetof(s_CSSDDL_RelKey, pDepTbl) < offsetof(s_CSSDDL_RelKey, RelDetail) &&
              offsetof(s_CSSDDL_RelKey, NameOpt) < offsetof(s_CSSDDL_RelKey, GenDepDBA));
static_assert(offsetof(s_CSSDDL_View, ExpObj) < offsetof(s_CSSDDL_View, TextLen) &&
              offsetof(s_CSSDDL_View, pRefName) < offsetof(s_CSSDDL_View, pREQTbl) &&
              offsetof(s_CSSDDL_View, pCREAls) < offsetof(s_CSSDDL_View, DbmsData));
static_assert(offsetof(s_CSSDDL_Package, Complete) < offsetof(s_CSSDDL_Package, PkgTextLen) &&
              offsetof(s_CSSDDL_Package, pPkgText) < offsetof(s_CSSDDL_Package, BdyTextLen) &&
              offsetof(s_CSSDDL_Package, pRefName) < offsetof(s_CSSDDL_Package, pREQTbl));
static_assert(offsetof(s_CSSDDL_Synonym, pREQObj) < offsetof(s_CSSDDL_Synonym, DBMSType) &&
              offsetof(s_CSSDDL_Alias, pREQObj) < offsetof(s_CSSDDL_Alias, DBMSType));
static_assert(offsetof(s_CSSDDL_TieDesc, pNextTar) < offsetof(s_CSSDDL_TieDesc, TarDef) &&
              offsetof(s_CSSDDL_TieDesc, TarDef) < offsetof(s_CSSDDL_TieDesc, EleRef));
static_assert(offsetof(s_CSSDDL_RefId, pDBAlias) > offsetof(s_CSSDDL_RefId, pDDLExt) &&
              offsetof(s_CSSDDL_RefId, pName) < offsetof(s_CSSDDL_RefId, Type));
static_assert(offsetof(s_CSSDDL_TblId, TableRC) < offsetof(s_CSSDDL_TblId, pRef));
static_assert(offsetof(s_CSSDDL_ObjId, pRef) < offsetof(s_CSSDDL_ObjId, Type) &&
              offsetof(s_CSSDDL_ObjId, Type) < offsetof(s_CSSDDL_ObjId, ObjRC));
// The 24 list pairs lie side by side, then the abort byte, anchor and exit,
// then the counts.
static_assert(offsetof(s_CSSDDL_Definitions, pEndSeg) - offsetof(s_CSSDDL_Definitions, p1stTbl) ==
              (2 * CSSDDL_NUM_LISTS - 1) * sizeof(void*));
static_assert(offsetof(s_CSSDDL_Definitions, hDefHeap) < offsetof(s_CSSDDL_Definitions, p1stTbl) &&
              offsetof(s_CSSDDL_Definitions, pEndSeg) < offsetof(s_CSSDDL_Definitions, pAbortSemaphore) &&
              offsetof(s_CSSDDL_Definitions, pNotifyExit) < offsetof(s_CSSDDL_Definitions, Cnt) &&
              offsetof(s_CSSDDL_Definitions, Cnt) < offsetof(s_CSSDDL_Definitions, hExcHeap) &&
              offsetof(s_CSSDDL_Definitions, DDLEndOff) < offsetof(s_CSSDDL_Definitions, pExpObj) &&
              offsetof(s_CSSDDL_Definitions, TblCount) < offsetof(s_CSSDDL_Definitions, TblSet));
