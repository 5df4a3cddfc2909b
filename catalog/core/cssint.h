// cssint.h - what the modules of catalog services share: the process anchor
// CSS_DescBlk, the thread block CSS_ThrdBlk, the cache records the anchor
// holds, the cache locks, the common operation frame and the life cycle.
#pragma once

#include "cssvec.h"
#include "cssspc.h"
#include "dssvec.h"
#include "envcgref.h"
#include "kqtfrm.h"
#include "kqtrdlock.h"
#include "rdbvec.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <shared_mutex>   // std::shared_lock
#include <vector>

// ---- the other components' vectors ------------------------------------------
inline RDB_PubFunc* rdbgfloc() { return static_cast<RDB_PubFunc*>(EnvBind.pCompVec[KQT_COMP_RDB]); }
inline DSS_PubFunc* dssgfloc() { return static_cast<DSS_PubFunc*>(EnvBind.pCompVec[KQT_COMP_DSS]); }
inline COL_PubFunc* colgfloc() { return static_cast<COL_PubFunc*>(EnvBind.pCompVec[KQT_COMP_COL]); }
inline CSS_PubFunc* cssgfloc() { return static_cast<CSS_PubFunc*>(EnvBind.pCompVec[KQT_COMP_CSS]); }

// Fills a block header: its length, '>', "KQT_", the blank-padded name, the id.
inline void CssSetHeader(FRM_FootPrint* h, uint32_t length, const char* name, uint16_t id)
{
    h->CBLength = length;
    h->FootPrintId = '>';
    std::memcpy(h->Prefix, "KQT_", sizeof h->Prefix);
    std::memset(h->CBName, ' ', sizeof h->CBName);
    std::memcpy(h->CBName, name, std::min(std::strlen(name), sizeof h->CBName));
    h->CBVer = 0;
    h->CBId = id;
}

// The call frame of component 7 for the duration of one call; the frame's
// return code is the call's result.
struct CssFrame {
    s_Env_Frame f;
    CssFrame() { envgfloc()->EnvKnlFrmPro(&f, KQT_COMP_CSS); }
    ~CssFrame() { envgfloc()->EnvKnlFrmEpi(&f, KQT_COMP_CSS); }
    CssFrame(const CssFrame&) = delete;
    CssFrame& operator=(const CssFrame&) = delete;
    ENV_ThrdDesc* Td() const { return f.FcA_ThrdBlk; }
    int16_t Result(int16_t rc)
    {
        f.FcA_RetData.RetCode = rc;
        return rc;
    }
    // The success exit: "Success" traced when exit tracing is on, result 0.
    int16_t Success(const KqtSite& s, int32_t line)
    {
        if (KqtTrcExitOn(&f))
            KqtTrc(&f, s, "STDX", line, "Success");
        return Result(0);
    }
};

// ---- constants ---------------------------------------------------------------
constexpr int16_t CSS_FIRST_CACHE_INSTANCE = 5000;   // stamp of a fresh cache
constexpr int16_t CSS_LAST_CACHE_INSTANCE = INT16_MAX;
constexpr int CSS_MAX_LOCKS = 254;                   // lock record of one thread
constexpr int16_t CSS_HEAP_POOL = 254;               // pool of the cache heaps
constexpr uint32_t CSS_EO01 = 0x1u;                  // option bit EO01 of the option word

// ---- cache records the anchor reaches -----------------------------------------
// A row of a data type table: the DBMS's name of the type (blank-padded to its
// table's width; the padding belongs to the name), its class, the generic data
// type of RDB_ColDef (199: none) and the DBMS's own numbers.
struct s_CSSInt_DBMS_DataType {
    char DName[22];
    uint8_t DClass;
    uint8_t DCode;
    int16_t ICode;
    int16_t UCode;
    int16_t TCode;
};

// The dependency graph control of one DB alias (all zero while it has none).
struct s_CSS_DepListCtl {
    KQT_HGATE ListGate;          // serialises every change and walk of the graph
    void** pList;                // node array in variable storage (pool 254)
    uint32_t Size;               // bytes of the array
    uint32_t CMax;               // slots: Size / sizeof(void*)
    uint32_t CActive;            // nodes in the array
    uint32_t EStart;             // first used slot; the array fills from its end
    uint32_t ScanToken;          // the query counter
};

// One cached creator (entry of hRECCache); the anchor's generic creator dGCid
// has the same layout.
struct s_CSS_IntCID {
    s_CSS_IntCID* pNext;
    KQT_HFILTER AccFilter;       // object chain filter (lock type 4)
    s_CSS_IntDBAlias* pDBAlias;
    const char* pQualName;       // sunk
    const char* pCIDName;        // sunk, as the catalog gave it
    const char* pCIDScan;        // sunk lookup form
    s_CSS_IntObj* p1stObj;
    int32_t DBMSIntID;
    uint8_t CIDDelimNeeded : 1;
    uint8_t QualDelimNeeded : 1;
    uint8_t MustQualInSQL : 1;
    uint8_t RelLinkBld : 1;
    uint8_t DepGraphBld : 1;
    uint8_t DepObjBld : 1;
    uint8_t ResvFlags : 2;
    // relationship links where the creator's table is dependent or parent
    s_CSS_Rel_Link* pDepRelDBMS;
    s_CSS_Rel_Link* pParRelDBMS;
    s_CSS_Rel_Link* pDepRelKQT;
    s_CSS_Rel_Link* pParRelKQT;
    s_CSS_Rel_Link* pDepRelGEN;
    s_CSS_Rel_Link* pParRelGEN;
    // other cached lists
    void* pCls;
    void* pLib;
    s_CSSIntSeq* pSeq;
    s_CSSIntPrc* pPrc;
    s_CSSIntPkg* pPkg;
    s_CSSIntFun* pFun;
    s_CSSIntUdt* pUdt;
    s_CSSIntRul* pRul;
    s_CSSIntDft* pDft;
    s_CSSIntAls* pAls;
    s_CSSIntSyn* pSyn;
};

// One cached DB alias (entry of hDBACache).
struct s_CSS_IntDBAlias {
    s_CSS_IntDBAlias* pNext;
    KQT_HFILTER AccFilter;       // creator chain filter (lock type 3)
    const char* pName;           // sunk; the key
    char DBMSType;
    char DirDb;                  // 'T': the alias of the directory database
    char DBMSDecPoint;
    char StrDelim;
    char CatalogIDCase;          // 'M': identifiers stored in lower case
    uint8_t CatalogVerify : 1;
    uint8_t UserIdFetch : 1;
    uint8_t Sensitive : 1;
    uint8_t ListGate : 1;        // the dependency graph's list gate is held
    uint8_t SybSysProc : 1;
    uint8_t ResvFlags : 3;
    uint16_t DBAliasDBMSDLLVer;
    uint16_t CodePage;
    s_CSS_IntCID* p1stCID;
    const char* pConnectString;
    const char* pDBQualifier;
    const char* pCtlgAccessUserID;
    const char* pCtlgAccessPswd;
    const char* pStoredProcQual;
    const char* pDescription;
    const char* pDBMSServerName;
    const char* pNetworkServerName;
    // per-alias cached objects
    s_CSSIntTsp* pSpc;
    void* pBuf;
    void* pStg;
    void* pNod;
    s_CSSIntSeg* pSeg;
    void* pRol;
    void* pDir;
    s_CSSIntUdt* pUdt;
    s_CSSIntDbs* pDbs;
    s_CSS_DepListCtl DepCtl;
};

// One cached object of a creator (entry of hRECCache): a table, a view, or an
// alias or synonym that shares the record of the table it stands for.
struct s_CSS_IntObj {
    s_CSS_IntObj* pNext;
    s_CSS_IntDBAlias* pDBAlias;
    s_CSS_IntCID* pCID;
    const char* pObjName;        // sunk, as the catalog gave it
    const char* pObjScan;        // sunk lookup form
    s_CSS_IntTbl* pTbl;          // owned by types 'T' and 'V' only
    int32_t DBMSIntID;
    char Type;
    uint8_t DelimNeeded : 1;
    uint8_t PublicSyn : 1;
    uint8_t VirtTable : 1;
    uint8_t DepObjSet : 1;
    uint8_t ResvFlags : 4;
};

// A view's distinct base tables, in the order of first use by its columns.
struct s_CSS_IntBaseTbl {
    s_CSS_IntBaseTbl* pNext;
    uint16_t SizeBtbStruct;      // bytes of the allocation
    int16_t NumTbls;
    s_CSS_IntTbl* Tbl[1];
};
// The views built on a table; its capacity grows in steps of 6 slots.
struct s_CSS_IntViewTbl {
    s_CSS_IntViewTbl* pNext;
    uint16_t SizeVtbStruct;      // bytes of the allocation
    int16_t NumViews;
    s_CSS_IntTbl* View[1];
};
constexpr int CSS_VIEW_SLOT_STEP = 6;
inline uint32_t CssBaseTblBytes(int n) { return static_cast<uint32_t>(offsetof(s_CSS_IntBaseTbl, Tbl) + n * sizeof(void*)); }
inline uint32_t CssViewTblBytes(int n) { return static_cast<uint32_t>(offsetof(s_CSS_IntViewTbl, View) + n * sizeof(void*)); }

// The four constraint chains of a table (CTbl) or a view (CVue).
struct s_CSS_Rel_Constraint;
struct u_Constraint_Ptrs {
    s_CSS_Rel_Constraint* pPar;
    s_CSS_Rel_Constraint* pDep;
    s_CSS_Rel_Constraint* pGPar;
    s_CSS_Rel_Constraint* pGDep;
};

// One cached table or view (entry of hRECCache). Its flags, states and
// attributes may change after it is linked (attribute fetches, view mapping),
// while other threads read it under read locks: those changes and their
// reads happen under CssRecordMutex().
struct s_CSS_IntTbl {
    s_CSS_IntTbl* pNext;
    s_CSS_IntDBAlias* pDBAlias;
    s_CSS_IntCID* pCID;
    const char* pTblName;        // sunk
    const char* pTblScan;        // sunk lookup form
    s_CSS_IntObj* pObj;          // the owning object
    char Type;                   // 'T' or 'V'
    char Status;                 // a view: 'V' operational, 'S' text out of step with the columns
    int32_t RowCount;
    const char* pLabel;          // sunk
    uint32_t DelimNeeded : 1;
    uint32_t Updatable : 1;
    uint32_t Insertable : 1;
    uint32_t Deletable : 1;
    uint32_t RemoteObj : 1;
    uint32_t ViewMapDone : 1;
    uint32_t RelsBld : 1;
    uint32_t RelsGBld : 1;
    uint32_t TChkActv : 1;
    uint32_t ChkEleBld : 1;
    uint32_t IdxDDLAcq : 1;
    uint32_t Ora8IOT : 1;
    uint32_t PosUpdDel : 1;
    uint32_t TblDDLAcq : 1;
    uint32_t ColDDLAcq : 1;
    uint32_t ColExtAcq : 1;
    uint32_t TblExtAcq : 1;
    uint32_t ResvFlags : 15;
    uint16_t UpdatableAvail : 2;
    uint16_t InsertableAvail : 2;
    uint16_t DeletableAvail : 2;
    uint16_t LabelAvail : 2;
    uint16_t RowCountAvail : 2;
    uint16_t TrigCntAvail : 2;
    uint16_t ResvAvail : 4;
    int16_t CntCols;
    s_CSS_IntColArray* pCols;
    uint16_t ColUpdatableAvail : 2;
    uint16_t ColInsertableAvail : 2;
    uint16_t ColMustInsertAvail : 2;
    uint16_t ColDefaultDataAvail : 2;
    uint16_t ColDefaultValueAvail : 2;
    uint16_t ColDefaultTypeAvail : 2;
    uint16_t ColUserTypeAvail : 2;
    uint16_t ColLabelAvail : 2;
    uint16_t ColAutoUpdateAvail : 2;
    uint16_t ColSearchableAvail : 2;
    uint16_t ColOrderableAvail : 2;
    uint16_t ColIdentityAvail : 2;
    uint16_t ColReservedAvail : 8;
    s_CSSIntIdx* p1stIdx;
    s_CSSIntPK* pPK;
    u_Constraint_Ptrs CChain;
    s_CSS_IntBaseTbl* pViewBaseTbl;
    s_CSS_IntViewTbl* pTableViews;
    uint32_t IdxAvail : 2;
    uint32_t PKAvail : 2;
    uint32_t ConEDAvail : 2;
    uint32_t ConEPAvail : 2;
    uint32_t ConGDAvail : 2;
    uint32_t ConGPAvail : 2;
    uint32_t BaseTblAvail : 2;
    uint32_t ViewTblAvail : 2;
    uint32_t TriAvail : 2;
    uint32_t ResvListAvail : 14;
    int32_t DBMSIntID;
    s_CSSInt_Chk* pChk;
    s_CSS_IntTri* pTri;
    int16_t InsTrigCnt;
    int16_t UpdTrigCnt;
    int16_t DelTrigCnt;
    int16_t PartKeyCnt;
    int32_t VueTextLen;
    int32_t VueRawLen;
    int32_t Resv[3];
    void* pRSet;
    s_CSS_IntAuxTbl DBMSAuxData;
};
static_assert(offsetof(s_CSS_IntTbl, pLabel) < offsetof(s_CSS_IntTbl, CntCols) &&
              offsetof(s_CSS_IntTbl, pCols) < offsetof(s_CSS_IntTbl, p1stIdx) &&
              offsetof(s_CSS_IntTbl, pTableViews) < offsetof(s_CSS_IntTbl, DBMSIntID) &&
              offsetof(s_CSS_IntTbl, pRSet) < offsetof(s_CSS_IntTbl, DBMSAuxData));

// The view mapping's request: the view (its columns cached), its text and
// connection, and one entry per view column in the order of its columns.
struct s_CSSIntCol;
struct s_CSS_IntViewMapCol {
    s_CSS_IntTbl* pColTbl;       // the base table the column shows, null for an expression
    s_CSSIntCol* pCol;           // that base column
    uint8_t AutoUpdate : 1;
    uint8_t Updatable : 1;
    uint8_t Insertable : 1;
    uint8_t ResvFlags : 5;
};
struct s_CSS_IntViewMap {
    s_CSS_IntTbl* pViewTbl;
    char* pViewText;             // the mapping writes blanks over its TABs and carriage returns
    int32_t ViewTextLen;
    s_RDBConnCB* hCtlgConn;
    int16_t NumCols;
    uint8_t Updatable : 1;
    uint8_t Insertable : 1;
    uint8_t Deletable : 1;
    uint8_t ResvFlags : 5;
    s_CSS_IntTbl* pSoleTbl;      // the one table the view reads: its base table when no column shows one
    s_CSS_IntViewMapCol Col[1];
};
inline uint32_t CssViewMapBytes(int n)
{
    return static_cast<uint32_t>(offsetof(s_CSS_IntViewMap, Col) + (n < 1 ? 1 : n) * sizeof(s_CSS_IntViewMapCol));
}

// ---- cached columns, indexes, primary keys and check constraints ----------------
// A column's auxiliary record (hRECCache, one per column).
struct s_CSS_IntAuxCol {
    s_CSS_IntAuxCol* pNext;
    int32_t DefaultSize;
    const char* pDefaultValue;   // own block of DefaultSize + 1 bytes, unless SysDflt or UdtDflt
    const char* pUserType;       // sunk
    s_CSSIntUdt* pUdt;
    const char* pLabel;          // sunk
    s_CSSInt_Chk* pChk;          // the column's checks, through pCNext
    u_CSS_DbmsColArea DBMS;
};

// One cached column; identified everywhere by its index in the array.
// The flag word holds what the column load writes before the array is
// published and nothing changes after: the drivers' members and the key,
// index and data definition builders read it without the record mutex.
// The attributes an attribute fetch merges later, a check load marks and a
// view mapping writes (the attribute word, DefaultType and the auxiliary
// record's default and label) are written and read under the record mutex
// (CssRecordMutex, CssColMergedOf). Bits 3-9 and 11-14 of the flag word are
// left clear where those attributes stood, so the load-time bits keep
// their positions; the attribute word sits in the first spare word.
struct s_CSSIntCol {
    const char* pColName;        // sunk
    uint8_t DataType;
    uint8_t Class;
    int16_t DBMSIntType;
    int32_t Len;
    int32_t DBMSLen;
    int8_t Scale;
    int8_t Precision;
    uint8_t DefaultType;         // merged: under the record mutex
    s_CSS_IntAuxCol* pAuxData;
    uint32_t Nullable : 1;
    uint32_t Signed : 1;
    uint32_t DelimNeeded : 1;
    uint32_t MergedBits1 : 7;    // always 0: Searchable to DefaultData are in the attribute word
    uint32_t Udt : 1;
    uint32_t MergedBits2 : 4;    // always 0: Fproc to ColCheck are in the attribute word
    uint32_t Identity : 1;
    uint32_t UdtRule : 1;
    uint32_t UdtDflt : 1;
    uint32_t GuidCol : 1;
    uint32_t IdentNoRepl : 1;
    uint32_t Computed : 1;
    uint32_t Reserved : 11;
    s_CSS_IntTbl* pViewBaseTable; // a view column: the base table and column it shows (set by the mapping)
    s_CSSIntCol* pViewBaseCol;
    int8_t OraPrec;
    int8_t OraScale;
    int16_t ColNo;               // the catalog's number of the column as its driver gave it (all 0: none given)
    // the attribute word: under the record mutex
    uint32_t Searchable : 1;
    uint32_t Orderable : 1;
    uint32_t Updatable : 1;
    uint32_t Insertable : 1;
    uint32_t MustInsert : 1;
    uint32_t AutoUpdate : 1;
    uint32_t DefaultData : 1;
    uint32_t Fproc : 1;
    uint32_t SysRule : 1;
    uint32_t SysDflt : 1;
    uint32_t ColCheck : 1;
    uint32_t AttrSpare : 21;
    int32_t SpareDW;
};
static_assert(offsetof(s_CSSIntCol, DBMSLen) < offsetof(s_CSSIntCol, Scale) &&
              offsetof(s_CSSIntCol, DefaultType) < offsetof(s_CSSIntCol, pAuxData) &&
              offsetof(s_CSSIntCol, pViewBaseCol) < offsetof(s_CSSIntCol, OraPrec));
static_assert(offsetof(s_CSSIntCol, pAuxData) == 24 && offsetof(s_CSSIntCol, pViewBaseTable) == 40 &&
              offsetof(s_CSSIntCol, ColNo) == 58 && offsetof(s_CSSIntCol, SpareDW) == 64 &&
              sizeof(s_CSSIntCol) == 72);

// The columns of one table (hRECCache, one block). With LobColSeq the block
// starts with NumCols 16-bit column indexes (pLobColSeq: the non-LOB columns,
// then the LOB columns, each in column order), then this header.
struct s_CSS_IntColArray {
    s_CSS_IntColArray* pNext;
    int16_t NumCols;
    // set by the load before the array is published, never after
    uint16_t UdtActv : 1;
    uint16_t MergedActv : 4;     // always 0: FProcActv to ColChkActv are in the word below
    uint16_t UdtRuleActv : 1;
    uint16_t UdtDfltActv : 1;
    uint16_t LobColSeq : 1;
    uint16_t SpareFlag : 8;
    uint16_t : 0;
    // set by attribute fetches and check loads: under the record mutex
    uint16_t FProcActv : 1;
    uint16_t SysRuleActv : 1;
    uint16_t SysDfltActv : 1;
    uint16_t ColChkActv : 1;
    uint16_t SpareActv : 12;
    int16_t* pLobColSeq;
    s_CSSIntCol Col[1];
};
// Bytes of a column block of n columns (with its LOB sequence when `lob`),
// and the header's offset in it.
inline size_t CssColSeqBytes(int n, bool lob)
{
    size_t seq = lob ? static_cast<size_t>(n) * sizeof(int16_t) : 0;
    return (seq + alignof(s_CSS_IntColArray) - 1) / alignof(s_CSS_IntColArray) * alignof(s_CSS_IntColArray);
}
inline size_t CssColBlockBytes(int n, bool lob)
{
    return CssColSeqBytes(n, lob) + offsetof(s_CSS_IntColArray, Col) +
           static_cast<size_t>(n < 1 ? 1 : n) * sizeof(s_CSSIntCol);
}
// The column at presentation position i (LOB order when LobColSeq is set).
inline int CssPresentedCol(const s_CSS_IntColArray* a, int i) { return a->LobColSeq ? a->pLobColSeq[i] : i; }

// One key column of a cached index.
struct s_CSSIntIdxCol {
    const char* pColName;        // sunk
    const char* pExprText;       // sunk expression of a functional key column
    uint8_t Ordering;            // 'A' or 'D'
    uint8_t IsExpr;
    char Spare[2];
};
// One cached index (hRECCache, one block with its columns), chained newest
// first from the table's p1stIdx. A view's index stands for the base index
// pBaseIdx of the base table pTbl.
struct s_CSSIntIdx {
    s_CSSIntIdx* pNext;
    s_CSS_IntTbl* pTbl;
    s_CSSIntIdx* pBaseIdx;
    s_CSSIntIdx* pHome;          // a scratch copy's linked index (IntIDX run again), else null
    int16_t NumCols;
    int16_t KeyCols;
    int16_t HighKeyCnt;          // leading columns that form the key
    int32_t IdxOBid;
    const char* pCreatorID;      // sunk
    const char* pIndexName;      // sunk
    uint16_t ClusterFlag : 1;
    uint16_t UniqueFlag : 1;
    uint16_t PartialFlag : 1;    // a view's index without every key column of its base index
    uint16_t SysName : 1;
    uint16_t PrimaryKey : 1;
    uint16_t UnqRel : 1;
    uint16_t DriRel : 1;
    uint16_t BldIndex : 1;
    uint16_t IOTManaged : 1;
    uint16_t LOBManaged : 1;
    uint16_t EmptyUnqRel : 1;
    uint16_t Enabled : 1;
    uint16_t UDB52Incl : 1;
    uint16_t Functional : 1;
    uint16_t Join : 1;           // a join index: no key columns
    uint16_t Explicit : 1;
    u_CSS_DbmsIdxArea DBMS;
    s_CSSIntIdxCol Col[1];
};
static_assert(offsetof(s_CSSIntIdx, HighKeyCnt) < offsetof(s_CSSIntIdx, IdxOBid) &&
              offsetof(s_CSSIntIdx, pIndexName) < offsetof(s_CSSIntIdx, DBMS) &&
              offsetof(s_CSSIntIdx, DBMS) < offsetof(s_CSSIntIdx, Col));
inline uint32_t CssIdxBytes(int n)
{
    return static_cast<uint32_t>(offsetof(s_CSSIntIdx, Col) + static_cast<size_t>(n < 1 ? 1 : n) * sizeof(s_CSSIntIdxCol));
}

// A table's primary key (hRECCache, one block with its columns).
struct s_CSSIntPKCol {
    const char* pColName;        // sunk
};
struct s_CSSIntPK {
    s_CSSIntPK* pNext;
    const char* pCidName;        // sunk or null
    const char* pName;           // sunk; null for a key from the column marks not yet completed
    const char* pIdxOwner;
    const char* pIdxName;
    s_CSSIntIdx* pReqIdx;        // the index that enforces the key
    // set when the key is made, never after: read without the record mutex
    uint8_t LinkBits1 : 1;       // always 0: BldIndex is in the link byte
    uint8_t Enabled : 1;
    uint8_t LinkBits2 : 1;       // always 0: IdxAvail is in the link byte
    uint8_t IOTManaged : 1;
    uint8_t SysName : 1;
    uint8_t Validated : 1;
    uint8_t SpareFlag : 2;
    uint8_t : 0;
    // the link byte: noted when the key's index is linked, under the record
    // mutex, and read under it (pReqIdx with it)
    uint8_t BldIndex : 1;
    uint8_t IdxAvail : 1;        // pReqIdx is linked
    uint8_t Spare : 6;
    uint8_t Defer;
    uint8_t DeferInit;
    uint8_t ObjState;
    int16_t NumCols;
    uint8_t Type;                // 'D' DBMS or column marks, 'P' directory or view
    uint8_t Generic;             // 1: a directory key for every creator ("*")
    s_CSSIntPKCol Col[1];
};
static_assert(offsetof(s_CSSIntPK, pReqIdx) < offsetof(s_CSSIntPK, Defer) &&
              offsetof(s_CSSIntPK, NumCols) < offsetof(s_CSSIntPK, Type) &&
              offsetof(s_CSSIntPK, Generic) < offsetof(s_CSSIntPK, Col));
inline uint32_t CssPKBytes(int n)
{
    return static_cast<uint32_t>(offsetof(s_CSSIntPK, Col) + static_cast<size_t>(n < 1 ? 1 : n) * sizeof(s_CSSIntPKCol));
}

// One cached check constraint (hRECCache, one block with its text): on the
// table's pChk chain (pNext) or on its column's chain (pCNext).
struct s_CSSInt_Chk {
    s_CSSInt_Chk* pNext;
    s_CSSInt_Chk* pCNext;
    s_CSS_IntTbl* pTbl;
    const char* pCidName;        // sunk or null
    const char* pName;           // sunk
    int32_t DBMSIntId;
    int32_t TextLen;
    int16_t ColId;               // a column check: the column's number from 1
    uint16_t Column : 1;
    uint16_t Enabled : 1;
    uint16_t SysName : 1;
    uint16_t NoRepl : 1;
    uint16_t Validated : 1;
    uint16_t VirtExp : 1;
    uint16_t Spare : 10;
    uint8_t Defer;
    uint8_t DeferInit;
    uint8_t ObjState;
    char Text[1];                // TextLen bytes and a zero
};
inline uint32_t CssChkBytes(int32_t textLen)
{
    return static_cast<uint32_t>(offsetof(s_CSSInt_Chk, Text) + static_cast<size_t>(textLen) + 1);
}

// ---- the process anchor ---------------------------------------------------------
// A process control block "CSSProcessBlock" (CBId 1), published as the
// component anchor of component 7.
struct CSS_DescBlk {
    FRM_FootPrint Header;
    uint8_t CfOpen : 1;
    uint8_t CfInit : 1;
    uint8_t DSSOpen : 1;         // the directory has been read
    uint8_t DBMSDll : 1;
    uint8_t Trsved : 4;
    KQT_HFILTER hCacheFilter;    // lock type 1
    KQT_HFILTER AccFilter;       // lock type 2
    uint32_t Options;            // the component's option word (EnvGetCompEopt)
    s_CSS_IntDBAlias* pDBAliasList;
    KQT_HHEAP hDBACache;         // DB alias entries
    KQT_HHEAP hRECCache;         // every other cached record
    const char* pNULLStr;        // sunk ""
    const char* pRelColId;       // sunk "0P0"
    KQT_HHEAP hDEPCache;         // dependency graph nodes
    int16_t CacheInstance;       // stamp of the cache; 5000 at start
    s_CSS_IntCID dGCid;          // the generic creator "*"
    const s_CSSInt_DBMS_DataType* pDTablesDbms[CSS_NUM_DBMSVER];
    CSS_DBMSFvec* pDBMSVec[CSS_NUM_DBMSVER];
    uint32_t ChangeGen;          // moved by every change that takes records off while readers may hold them
    KqtReadMostlyLock* pRecordMutex; // CssRecordMutex, as the drivers' members reach it (CssAnchorRecordMutex)
};
static_assert(offsetof(CSS_DescBlk, hCacheFilter) < offsetof(CSS_DescBlk, AccFilter) &&
              offsetof(CSS_DescBlk, Options) < offsetof(CSS_DescBlk, pDBAliasList) &&
              offsetof(CSS_DescBlk, hRECCache) < offsetof(CSS_DescBlk, pNULLStr) &&
              offsetof(CSS_DescBlk, hDEPCache) < offsetof(CSS_DescBlk, CacheInstance) &&
              offsetof(CSS_DescBlk, dGCid) < offsetof(CSS_DescBlk, pDTablesDbms) &&
              offsetof(CSS_DescBlk, pDTablesDbms) < offsetof(CSS_DescBlk, pDBMSVec));

// CacheInstance is read by every operation that takes a handle and raised by
// a reset, a refresh or an alias removal on another thread.
inline int16_t CssCurInstance(const CSS_DescBlk* a) { return __atomic_load_n(&a->CacheInstance, __ATOMIC_ACQUIRE); }
inline void CssRaiseInstance(CSS_DescBlk* a) { __atomic_add_fetch(&a->CacheInstance, 1, __ATOMIC_ACQ_REL); }

// ChangeGen moves whenever cached records are taken off, replaced or
// emptied under read locks (notices of every kind, constraint and key
// removals, DB2 for MVS copy removals): an operation that gave its locks up
// while holding cached records compares it when it takes them back, and
// looks again at what it holds when it moved. The records themselves stay
// readable until the next refresh or reset (which raises CacheInstance).
inline uint32_t CssChangeGen(const CSS_DescBlk* a) { return __atomic_load_n(&a->ChangeGen, __ATOMIC_ACQUIRE); }
inline void CssMoveChangeGen(CSS_DescBlk* a) { __atomic_add_fetch(&a->ChangeGen, 1, __ATOMIC_ACQ_REL); }

// ---- the thread block -------------------------------------------------------------
// What the drivers of the thread's operations said they left out of their
// answers (catalog rows that break the catalog's promises), kept until the
// caller takes them (cssnotice.h): the first CSS_NOTICE_MAX texts, the rest
// counted.
constexpr int CSS_NOTICE_MAX = 16;
constexpr int CSS_NOTICE_LEN = 256;
struct CSS_Notices {
    int16_t Count;                                // texts held
    int32_t Lost;                                 // notices past the room
    char Text[CSS_NOTICE_MAX][CSS_NOTICE_LEN];
};

// A thread control block "CSSThreadBlock" (CBId 2) in pCssTb of ENV_ThrdDesc.
struct CSS_ThrdBlk {
    FRM_FootPrint Header;
    CSS_DescBlk* pCSSdb;
    uint16_t fRsvd1 : 1;
    uint16_t LockedCall : 1;     // a consistent catalog read holds a filter
    uint16_t SrvRequest : 1;     // inner operations run under the outer one's locks
    uint16_t TblRemoteAlias : 1;
    uint16_t OperFltrHeldR : 1;  // the connection's consistency filter, read
    uint16_t OperFltrHeldW : 1;  // ... write
    uint16_t ConnFltrHeldR : 1;  // the directory SQL filter, read
    uint16_t ConnFltrHeldW : 1;  // ... write
    uint16_t ViewMapActive : 1;
    uint16_t DDLGenActive : 1;
    uint16_t AltDataReq : 1;
    uint16_t ResvFlags : 5;
    int16_t CacheCnt;                        // used entries of the lock record
    uint8_t CacheMode[CSS_MAX_LOCKS];        // type for read, 128 + type for write, 0 released
    KQT_HFILTER CacheFltr[CSS_MAX_LOCKS];    // 0 released
    s_CSS_IntDBAlias** pPrevDBAEle;          // link to the alias last found
    CSS_TblRec* RemoteTbl;                   // record carried to a remote table's load
    s_RDBConnCB* hRDBConn;                   // connection of the consistent read under way
    KQT_HHEAP hDDLHeap;
    s_CSSDDL_Definitions* pDDLDef;
    int16_t ViewCount;
    int16_t FmtLen;
    char Buffer[256];
    int16_t LocateDepth;                     // nesting of table locates through aliases and synonyms
    uint32_t LetGo;                          // creator chain holds given up to be taken again (CssLetGoCount)
    CSS_Notices Notices;                     // rows the drivers left out, for the caller
};
static_assert(offsetof(CSS_ThrdBlk, CacheCnt) < offsetof(CSS_ThrdBlk, CacheMode) &&
              offsetof(CSS_ThrdBlk, CacheMode) < offsetof(CSS_ThrdBlk, CacheFltr) &&
              offsetof(CSS_ThrdBlk, CacheFltr) < offsetof(CSS_ThrdBlk, pPrevDBAEle) &&
              offsetof(CSS_ThrdBlk, hRDBConn) < offsetof(CSS_ThrdBlk, hDDLHeap) &&
              offsetof(CSS_ThrdBlk, FmtLen) < offsetof(CSS_ThrdBlk, Buffer));

// ---- csscproc: life cycle and the message table ------------------------------
extern const s_KQT_CompErrMsg CSSErrMsg[];
int16_t CSS_ProcessInit(void);
void CSS_ProcessTerm(void);
int16_t CSS_ProcessReset(void);
int16_t CSS_ThreadAct(void);
void CSS_ThreadTerm(void);
// The anchor, or null while catalog services is not started.
CSS_DescBlk* CssAnchor();
// The thread's block, or null on a thread where CSS_ThreadAct did not run.
CSS_ThrdBlk* CssThreadBlock(ENV_ThrdDesc* td);
// Releases the filters, the dependency graph storage and the gate of a
// cached alias and of its creators (process end, reset, alias removal).
void CssReleaseAliasLocks(s_CSS_IntDBAlias* pDBA);
// The dependency graph's node storage and gate of an alias.
void CssReleaseDepGraph(s_CSS_IntDBAlias* pDBA);
// The data type tables by DBMSDLLVer (null where a release has none); option
// bit EO01 gives SQL Server 7.0 and 2000 the table that knows nchar and nvarchar.
extern const s_CSSInt_DBMS_DataType CSS_DTableDb2Lob[];
extern const s_CSSInt_DBMS_DataType CSS_DTableMvsLob[];
extern const s_CSSInt_DBMS_DataType CSS_DTableOraLob[];
extern const s_CSSInt_DBMS_DataType CSS_DTableSybLob[];
extern const s_CSSInt_DBMS_DataType CSS_DTableOdbcLob[];
extern const s_CSSInt_DBMS_DataType CSS_DTableInfxLob[];
extern const s_CSSInt_DBMS_DataType CSS_DTableMsqlLob[];
extern const s_CSSInt_DBMS_DataType CSS_DTableM070Lob[];
extern const s_CSSInt_DBMS_DataType CSS_DTableM070NcharLob[];
void CssAssignDataTypes(CSS_DescBlk* anchor);
// True when CacheInstance cannot be raised again: a reset or refresh then
// refuses before it drops anything, so the 16-bit stamp never wraps into
// values that old handles carry.
bool CssCacheInstanceFull(const CSS_DescBlk* anchor);
// The refusal: -1 with 7060 and "CacheInstance Exhausted", reported.
int16_t CssCacheInstanceRefused(s_Env_Frame* f, const KqtSite& s, const char* title, int32_t line);

// A refresh, reset or alias removal asked on a thread inside a data definition request or
// holding cache locks (a caller's progress exit) would drop the records the
// request and those locks stand on, or wait for itself: it answers -1 with
// 7060 "CacheLocksHeld" and changes nothing. True when it was refused.
bool CssRefuseDropUnderLocks(CssFrame& fr, const KqtSite& s, const char* title);
// True when the thread holds a cache lock.
bool CssThreadHoldsLocks(const CSS_ThrdBlk* tb);
// The gate of what frees the whole cache or an alias's records (a refresh,
// an alias removal): they take it alone, on a thread that holds no cache
// lock (CssRefuseDropUnderLocks), before any filter. A data definition
// request holds it shared from its merge of relationships, which gives the
// cache locks up at its end, until it has built on the merged links under
// the locks it took back, so that no refresh comes in between; it takes it
// holding no cache lock, so the two never wait for each other.
std::shared_mutex& CssDropGate();

// ---- cssccctl: cache locks, consistent reads, driver names --------------------
extern const char* const Ctl_DllName[CSS_NUM_DBMSVER];
// Creator chains (lock type 3) of several aliases are held in the order of
// their handles: a thread that asks for one below a creator chain it holds
// gives the higher ones up first and takes them again after it, as they were
// held (counted in the thread block's LetGo).
int16_t CSSBindChain(KQT_HFILTER AccFltr, int16_t EleType, int16_t Mode);
// How often the thread has given creator chain holds up to take them again;
// a caller compares it before and after a call to know whether what it read
// under them must be found anew.
uint32_t CssLetGoCount();
int16_t CSSUnBindChain(KQT_HFILTER AccFltr, int16_t EleType, int16_t Mode);
int16_t CSSConsistStart(s_RDBConnCB* hRDBConn, int16_t ConnMode, int16_t OperMode);
int16_t CSSConsistEnd(s_RDBConnCB* hRDBConn);
// Driver mapping: the release's driver vector for a catalog connection.
int16_t CSSMapDBMSDLL(s_RDBConnCB* hConn);
// The vector mapped for a release now (null when none), read under the
// mapping's guard.
CSS_DBMSFvec* CssMappedVector(const CSS_DescBlk* anchor, uint8_t ver);
// Cache refresh, LIKE matching, the header of rule and default texts.
int16_t CSSCacheReFresh(void);
int CSSLikeString(const char* pString, const char* pPattern);
int16_t CSSParseDBMSText(char* pDBText, const char* pCidName, const char* pObjName, int32_t* pExecLen,
                         int32_t DBTextLen, int16_t CmdType);

// New work on a thread: its error area cleared, and the ErrActive flag that
// the last report set with it (a failure is reported once, by the level that
// finds it; the levels it passes through see the flag).
inline void CssErrReset(ENV_ThrdDesc* td)
{
    KqtErrClear(&td->Edata);
    td->Flags &= ~static_cast<uint32_t>(KQT_TDF_ERRACTIVE);
}

// ---- csscfrm0: the common frame of a catalog operation -----------------------------
// One public operation's call: its frame, exception record, thread context
// and the return memory it has opened (released on every failure).
struct CssOp {
    s_Env_Frame Frame;
    ERR_XcptRec Xcpt;
    KqtSite Site;
    ENV_ThrdDesc* pTd;
    CSS_ThrdBlk* pTb;
    CSS_DescBlk* pDb;
    KQT_HRTN hRtn;
};
// Pushes the frame, links the exception record, finds the thread's blocks
// and clears the error area. 0, or -1 when the thread cannot run catalog
// operations (6146 when CSS_ThreadAct did not run on it); the caller then
// returns CssOpLeave(op).
int16_t CssOpEnter(CssOp* op, const char* module, const char* func);
// Entry trace ("STDE") when entry tracing is on.
void CssOpTrcEntry(CssOp* op, int32_t line, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
// Level-16 trace (what the operation is about to ask the driver).
void CssOpTrcDetail(CssOp* op, int32_t line, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
// The exits. Each releases the thread's cache locks (unless an outer
// operation holds them for this one: SrvRequest), records the outcome and
// returns the code; the failures also release op->hRtn.
int16_t CssOpBubble(CssOp* op, int16_t rc, const char* tag, int32_t line);
int16_t CssOpReturnError(CssOp* op, int16_t rc, const char* symName, int32_t line, const char* parm = nullptr);
int16_t CssOpWarning(CssOp* op, int16_t rc, const char* symName, int32_t line);
int16_t CssOpUnexpected(CssOp* op, int16_t rc, const char* service, int32_t line);
int16_t CssOpSuccess(CssOp* op, int32_t line);
// Success with a result in return memory: `result` to *out, and the return
// memory (op->hRtn) to the caller's *phRDBMem rather than released.
template <class T, class R>
int16_t CssOpHandOver(CssOp* op, T** out, R* result, CSS_PHRTN phRDBMem, int32_t line)
{
    *out = result;
    *phRDBMem = op->hRtn;
    op->hRtn = 0;
    return CssOpSuccess(op, line);
}
// The exception handler's exit: -1.
int16_t CssOpException(CssOp* op, int32_t line);
// Pops the frame; the frame's return code is the operation's result.
int16_t CssOpLeave(CssOp* op);

// A driver member called inside a consistent read between two commits whose
// answers do not count; *tag names what failed ("CSSConsistStart" or
// `memberTag`).
template <class Call>
int16_t CssOpConsistentCall(CssOp* op, s_RDBConnCB* conn, const char* memberTag, const char** tag, Call call)
{
    *tag = "CSSConsistStart";
    if (int16_t rc = CSSConsistStart(conn, 2, 1))
        return rc;
    RDB_PubFunc* rdb = rdbgfloc();
    rdb->RDBCommitConn(op->pTd, conn);
    *tag = memberTag;
    int16_t rc = call();
    rdb->RDBCommitConn(op->pTd, conn);
    CSSConsistEnd(conn);
    return rc;
}

// Runs `body(op)` as a catalog operation: entry, the body (which leaves
// through one of the exits above), the exception handler, the frame's pop.
template <class Body>
int16_t CssOperation(const char* module, const char* func, Body body)
{
    CssOp op;
    if (CssOpEnter(&op, module, func) == 0) {
        try {
            body(&op);
        } catch (...) {
            CssOpException(&op, __LINE__);
        }
    }
    return CssOpLeave(&op);
}

// The lighter exit of a cache function: ErrCompId and RetCode, an "Error
// Exit" trace (not for the quiet answers 7003, 7004 and 7071) and, for -1,
// ErrSysErr with the function's failure title unless a report is already in
// progress.
int16_t CssFuncFail(s_Env_Frame* f, const KqtSite& s, int16_t rc, const char* title, int32_t line);
// The quiet answer of a cache lookup (7004, 7071): the code and its reason in
// ExtCode and Token1 (the earlier ones moved down a level first when
// `shift`), ErrCompId and RetCode, and the exit trace "<what> Reason=...";
// nothing is reported.
int16_t CssQuietAnswer(CssFrame& fr, const KqtSite& s, int16_t code, bool shift, const char* reason,
                       const char* what, int32_t line);

// Table handles: valid while 5000 <= stamp <= CacheInstance; an older stamp
// asks for the object to be located again by the handle's names.
enum CssStamp { CSS_STAMP_CURRENT, CSS_STAMP_STALE, CSS_STAMP_INVALID };
CssStamp CssHandleStamp(const CSS_DescBlk* anchor, const RDB_TblDef* pdTbl);
void CssStampHandle(const CSS_DescBlk* anchor, RDB_TblDef* pdTbl);
// The first step of an operation that takes a handle: 7001 through the
// frame's return error for a missing handle or an invalid stamp; otherwise 0,
// with *stale telling whether the object is to be located again.
int16_t CssOpCheckHandle(CssOp* op, const RDB_TblDef* pdTbl, bool* stale);
// The object behind a handle, for an operation that takes one. The cache and
// DB alias chain filters are bound for read before the stamp is checked, so
// that no refresh, reset or alias removal frees the object while it is used;
// a stale handle is located again by its names (tag "CSSLocateTbl", 7071
// becoming 7003) and gets the new object and stamp. Non-zero: the
// operation's exit has run.
int16_t CssOpHandleObj(CssOp* op, RDB_TblDef* pdTbl, s_CSS_IntObj** ppObj);
// The DB alias the caller names, from the cache. Non-zero: 7011 with `parm`
// pushed and the operation's exit (tag "LocateDBAlias") has run.
int16_t CssOpLocateAlias(CssOp* op, const char* name, const char* parm, s_CSS_IntDBAlias** ppDBA);

// ---- csscdynm: the vector ----------------------------------------------------------
// Name of the operation bound at byte offset N of CSS_PubFunc ("" if none).
const char* CssOperationName(int offset);

// ---- cssccdba: the DB alias cache ---------------------------------------------------
int16_t CSSInitAllDBAlias(void);
int16_t CSSCreateDBAlias(DSS_DBAliasRec* pDBARec);
int16_t CSSUpdateDBAlias(DSS_DBAliasRec* pDBARec);
int16_t CSSRemoveDBAlias(const char* pDBAName);
// Lookups return with the cache and DB alias chain filters held (unless
// SrvRequest): the calling operation releases them with its other locks.
int16_t CSSCacheLocDBA(const char* pDBAName, s_CSS_IntDBAlias** ppDBA);
int16_t CSSCheckDirDB(s_CSS_IntDBAlias** ppDBARec);
int16_t CSSFindDBASyBaseDBName(s_CSS_IntDBAlias* pDBA, const char* pDBName, s_CSS_IntDBAlias** ppDBA);
// The catalog password and the connection string (which may carry one) live
// in buffers of the alias, never in the sink; this wipes and frees them.
void CssWipeAliasSecrets(s_CSS_IntDBAlias* pDBA);

// ---- csscccid: the creator cache ----------------------------------------------------
int16_t CSSCacheLocCid(s_CSS_IntDBAlias* pDBA, const char* pQualName, const char* pCidName, s_CSS_IntCID** ppCid);
int16_t CSSCacheAddCid(s_CSS_CidRec* pCrec, s_CSS_IntCID** ppCid);
int16_t CSSCacheDelCid(s_CSS_IntCID* pCid);
// The tables and views a creator owns.
std::vector<s_CSS_IntTbl*> CssCreatorTables(const s_CSS_IntCID* pCid);
// CSSCacheDelCid and CSSCacheDelTbl without their first step. NB: only for
// records whose relationships CssDetachRelations has taken off already.
int16_t CssDropCreator(s_CSS_IntCID* pCid);
int16_t CssDropObject(s_CSS_IntObj* pObj);
// Whether the alias's names are looked up folded to lower case
// (CatalogIDCase 'M' without Sensitive).
bool CssAliasFolds(const s_CSS_IntDBAlias* pDBA);
// The lookup form of a name in `out` (CSS_NAME_LEN bytes); false for a name
// longer than 64 characters, which no cached record can carry.
bool CssScanName(const s_CSS_IntDBAlias* pDBA, const char* name, char* out);
// Whether two sunk names of the alias name one object: the same text, or,
// where the alias looks names up folded, texts equal but for case (a
// relationship names its tables as the driver or the directory spelt them,
// a table is cached as it was first asked for).
bool CssSameName(const s_CSS_IntDBAlias* pDBA, const char* a, const char* b);

// ---- csscctbl: the table cache -----------------------------------------------------
int16_t CSSLocateTbl(const char* pDBAName, const char* pQualName, const char* pCidName, const char* pTblName,
                     s_CSS_IntObj** ppObj);
int16_t CSSCacheAddTbl(s_CSS_IntDBAlias* pDBA, s_CSS_IntCID* pCid, s_CSS_CidRec* pCrec, const char* pTblName,
                       s_CSS_IntObj** ppObj);
int16_t CSSGetTblAttr(s_CSS_IntTbl* pTbl, const s_CSSTblAttrReq* pTblARq);
int16_t CSSCacheDelTbl(s_CSS_IntObj* pObj);
int16_t CSSCacheAscTbl(s_CSS_IntTbl* pTbl);
// Binds a table's four cache filters for read (unless SrvRequest).
int16_t CssBindTable(CSS_ThrdBlk* tb, const s_CSS_IntTbl* pTbl);
// Bytes of a view text's 64 KB storage kept after the read: its length field
// and text rounded up to whole pages (none for an empty text).
uint32_t CssViewTextKeep(int32_t textLen, uint32_t pageSize);
// The leaf lock of cached records that change while their chains are held
// only for read: table attributes and view links, an alias's folding rule,
// a new object linked into its creator's chain, a new creator into its
// alias's chain. Nothing else is taken or called while it is held. Changes
// take it exclusively; the operations that only copy records out take it
// shared, and readers on many threads do not meet on one cache line for it.
KqtReadMostlyLock& CssRecordMutex();
// What `f` reads of cached records, under the record mutex held shared: a
// table's flag bits share their words with bits that change while the
// table's chains are held only for read. NB: not while the caller holds it.
template <class F>
auto CssRecordRead(F f)
{
    std::shared_lock<KqtReadMostlyLock> lk(CssRecordMutex());
    return f();
}
inline bool CssTblRemote(const s_CSS_IntTbl* t) { return CssRecordRead([t] { return t->RemoteObj != 0; }); }
inline bool CssTblRelsBld(const s_CSS_IntTbl* t) { return CssRecordRead([t] { return t->RelsBld != 0; }); }
// The record mutex through the published anchor: the drivers' members,
// which reach nothing of catalog services by name, hold it so. Without
// catalog services started no other thread writes cached records, and a
// lock of the caller's own stands in.
inline KqtReadMostlyLock& CssAnchorRecordMutex()
{
    void* a = nullptr;
    envgfloc()->EnvGetCompDB(0, KQT_COMP_CSS, &a);
    if (a && static_cast<CSS_DescBlk*>(a)->pRecordMutex)
        return *static_cast<CSS_DescBlk*>(a)->pRecordMutex;
    static KqtReadMostlyLock none;
    return none;
}

// A driver's part of published columns that its attribute fetch member
// (IntCOL phase 1) writes, and its data definition member (DdlCOL) copies
// out: written under the record mutex held exclusively and copied under it
// held shared, through the anchor. `f` only stores or copies fields: it
// takes nothing and calls nothing that does (a locate or an allocation is
// made before, outside).
template <class F>
auto CssDriverPartWrite(F f)
{
    std::lock_guard<KqtReadMostlyLock> lk(CssAnchorRecordMutex());
    return f();
}
template <class F>
auto CssDriverPartRead(F f)
{
    std::shared_lock<KqtReadMostlyLock> lk(CssAnchorRecordMutex());
    return f();
}

// A driver's part of a cached index (DBMS): its internalise member (IntIDX)
// fills it before the index is linked, and again on a scratch copy when the
// index's definition data is read again, the copy's part then stored under
// the record mutex held exclusively. Its data definition members (DdlIDX,
// DdlUNQ, a key's storage) copy it out under the mutex held shared.
inline u_CSS_DbmsIdxArea CssIdxPart(const s_CSSIntIdx* x)
{
    return CssDriverPartRead([x] { return x->DBMS; });
}
// The index a driver's records point back to from IntIDX: the linked one
// when IntIDX fills a scratch copy.
inline s_CSSIntIdx* CssIdxHome(s_CSSIntIdx* x) { return x->pHome ? x->pHome : x; }

// A table's access flags and name quoting as the drivers' members read
// them (column loads, view texts): the flag word they share with the attribute fetch marks
// (ColExtAcq, ColDDLAcq), view mapping and the relationship builds changes
// under the record mutex after the table is linked.
struct CssTblFlags {
    bool Updatable, Insertable, Deletable, RemoteObj, DelimNeeded;
};
inline CssTblFlags CssTblFlagsOf(const s_CSS_IntTbl* t)
{
    std::shared_lock<KqtReadMostlyLock> lk(CssAnchorRecordMutex());
    return CssTblFlags{t->Updatable != 0, t->Insertable != 0, t->Deletable != 0, t->RemoteObj != 0,
                       t->DelimNeeded != 0};
}

// A table's mark that it has table checks, as the drivers' table attribute
// members (ETbl) set it on the linked table: its flag word changes under the
// record mutex beside it (attribute fetch marks, view mapping).
inline void CssMarkTblChecks(s_CSS_IntTbl* t, bool on)
{
    std::lock_guard<KqtReadMostlyLock> lk(CssAnchorRecordMutex());
    t->TChkActv = on;
}

// The index that enforces a key: linked, and linked again by an index
// reload, under the record mutex after the key is published.
inline s_CSSIntIdx* CssKeyReqIdx(const s_CSSIntPK* k)
{
    std::shared_lock<KqtReadMostlyLock> lk(CssAnchorRecordMutex());
    return k->pReqIdx;
}

// What of a cached column changes after its array is published (attribute
// fetches, check loads, view mappings), copied under the record mutex held
// shared by a reader that holds no copy of it yet. The flag word, types and
// lengths never change after publication and are read without it.
struct CssColMerged {
    uint8_t DefaultType;
    bool Searchable, Orderable, Updatable, Insertable, MustInsert, AutoUpdate;
    bool DefaultData, Fproc, SysRule, SysDflt, ColCheck;
    int32_t DefaultSize;          // of the auxiliary record, with its text
    const char* pDefaultValue;
    const char* pLabel;
    s_CSSInt_Chk* pChk;           // the column's checks
};
inline CssColMerged CssColMergedOf(const s_CSSIntCol& c)
{
    std::shared_lock<KqtReadMostlyLock> lk(CssAnchorRecordMutex());
    const s_CSS_IntAuxCol* x = c.pAuxData;
    return CssColMerged{c.DefaultType, c.Searchable != 0, c.Orderable != 0, c.Updatable != 0, c.Insertable != 0,
                        c.MustInsert != 0, c.AutoUpdate != 0, c.DefaultData != 0, c.Fproc != 0, c.SysRule != 0,
                        c.SysDflt != 0, c.ColCheck != 0, x ? x->DefaultSize : 0, x ? x->pDefaultValue : nullptr,
                        x ? x->pLabel : nullptr, x ? x->pChk : nullptr};
}
// The array's marks of the same kind (fetches and check loads set them).
struct CssColsActv {
    bool FProc, SysRule, SysDflt, ColChk;
};
inline CssColsActv CssColsActvOf(const s_CSS_IntColArray* a)
{
    std::shared_lock<KqtReadMostlyLock> lk(CssAnchorRecordMutex());
    return CssColsActv{a->FProcActv != 0, a->SysRuleActv != 0, a->SysDfltActv != 0, a->ColChkActv != 0};
}

// A user type's bound rule and default, located the first time a column of
// the type needs them and kept in the cached type by whichever thread finds
// them first, under read locks only: published and read atomically.
// (Templates: the type's record is complete only where it is used.)
template <class Udt>
auto CssUdtRule(const Udt* u) { return __atomic_load_n(&u->pRul, __ATOMIC_ACQUIRE); }
template <class Udt, class Rul>
void CssSetUdtRule(Udt* u, Rul* r) { __atomic_store_n(&u->pRul, r, __ATOMIC_RELEASE); }
template <class Udt>
auto CssUdtDefault(const Udt* u) { return __atomic_load_n(&u->pDft, __ATOMIC_ACQUIRE); }
template <class Udt, class Dft>
void CssSetUdtDefault(Udt* u, Dft* d) { __atomic_store_n(&u->pDft, d, __ATOMIC_RELEASE); }

// A creator's first object: objects are linked in by threads that hold the
// chain only for read, so the head is published and read atomically.
inline s_CSS_IntObj* CssFirstObj(const s_CSS_IntCID* pCid) { return __atomic_load_n(&pCid->p1stObj, __ATOMIC_ACQUIRE); }
inline void CssSetFirstObj(s_CSS_IntCID* pCid, s_CSS_IntObj* obj) { __atomic_store_n(&pCid->p1stObj, obj, __ATOMIC_RELEASE); }
// An alias's first creator: creators are linked in the same way.
inline s_CSS_IntCID* CssFirstCid(const s_CSS_IntDBAlias* pDBA) { return __atomic_load_n(&pDBA->p1stCID, __ATOMIC_ACQUIRE); }
inline void CssSetFirstCid(s_CSS_IntDBAlias* pDBA, s_CSS_IntCID* cid) { __atomic_store_n(&pDBA->p1stCID, cid, __ATOMIC_RELEASE); }

// The catalog read of a cache loader. CssCtlgConn gets the alias's catalog
// connection (mapped again when its driver vector is not the current one) and
// keeps it in hRDBConn of the thread block; CssReadStart traces the names at
// detail level 16, starts the consistent read and commits; CssReadEnd commits
// again and ends the consistent read, answering the first commit failure or
// else the driver's code; CssReadAbandon ends a consistent read still held.
int16_t CssCtlgConn(s_CSS_IntDBAlias* pDBA, s_RDBConnCB** ppConn);
int16_t CssReadStart(s_Env_Frame* f, const KqtSite& s, s_RDBConnCB* conn, const char* n1, const char* n2,
                     const char* n3);
int16_t CssReadEnd(s_RDBConnCB* conn, int16_t driverRc);
void CssReadAbandon(CSS_ThrdBlk* tb);
// The connection's driver vector.
inline CSS_DBMSFvec* CssConnVec(const s_RDBConnCB* conn) { return static_cast<CSS_DBMSFvec*>(conn->pCSSDBMSFuncs); }

// ---- cssccspc, csscspc0: storage containers and their operations ---------------------
int16_t CSSCacheLocTsp(s_CSS_IntDBAlias* pDBA, const char* pDBName, const char* pTspName, s_CSSIntTsp** ppTsp);
int16_t CSSCacheLocSeg(s_CSS_IntDBAlias* pDBA, const char* pSegName, s_CSSIntSeg** ppSeg);
int16_t CSSCacheLocDsp(s_CSS_IntDBAlias* pDBA, const char* pDspName, s_CSSIntDbs** ppDsp);
int16_t CSSChkTblSpc(const char* pDBAliasName, const char* pDBName, const char* pTspName, s_CSS_Tblspace* pTspDsc);
int16_t CSSGetMVSTblSpc(const char* pDBAliasName, const char* pDBName, const char* pTspName,
                        s_CSSDDL_Tablespace** ppDTbSpace, KQT_HHEAP* phMem);
int16_t CSSTSPList(const char* pDBAliasName, const char* pDBName, s_CSS_TspList** ppTSPList, CSS_PHRTN phRDBMem);
int16_t CSSDBList(const char* pDBAliasName, s_CSS_DbList** ppDBList, CSS_PHRTN phRDBMem);

// ---- csscddl0, csscddki: data definition objects ------------------------------------
int16_t CSSGetDDLObject(s_CSSDDL_Definitions* pDDef);
int16_t CSSChkDDLRel(s_CSSDDL_RelKey* pRelDDL, char** ppRelName, uint8_t* pSysName);
int16_t CSSChkDDLIdx(s_CSSDDL_Index* pIdxDDL, char** ppIdxName);
int16_t CSSICreDDLIdx(s_CSSDDL_Definitions* pDef, s_CSSDDL_Index** ppDIdx, s_CSSDDL_Table* pTab, s_CSS_IntTbl* pTbl,
                      s_CSSIntIdx* pIdx);

// ---- cssccvmn: view mapping ----------------------------------------------------------
int16_t CSSCacheMapView(s_CSS_IntViewMap* pMap);

// ---- cssctbl0: table operations ------------------------------------------------------
int16_t CSSGetTblHandle(const char* pDBAliasName, const char* pCreatorID, const char* pTableName, RDB_TblDef* pdTable);
int16_t CSSTblAttr(RDB_TblDef* pdTbl, s_CSSTblAttrReq* pParmTblAttrReq, s_CSSTblAttr* pTblAttr);
int16_t CSSTblList(const char* pDBAliasName, const char* pCreatorID, const char* pTableName, int16_t ListTypeFlag,
                   int16_t GetRowCount, s_CSSTblList** ppTblList, CSS_PHRTN phRDBMem);
int16_t CSSBaseTbls(RDB_TblDef* pdTbl, s_CSS_BaseTbl** ppBaseTbls, CSS_PHRTN phRDBMem);

// ---- csscccol, cssccidx, cssccpkr, cssccchk: columns, indexes, keys, checks ----
// Cache loads that link records while their chains are held only for read
// take the creator's load mutex and look again once they hold it. It is held
// only around loads of that creator's records: never while a load of another
// creator's table runs (view mapping, base table keys and indexes).
std::recursive_mutex& CssLoadMutex(const s_CSS_IntCID* pCid);
// The records a load publishes are read without the load mutex.
inline s_CSS_IntColArray* CssTblCols(const s_CSS_IntTbl* t) { return __atomic_load_n(&t->pCols, __ATOMIC_ACQUIRE); }
inline void CssSetTblCols(s_CSS_IntTbl* t, s_CSS_IntColArray* a) { __atomic_store_n(&t->pCols, a, __ATOMIC_RELEASE); }
inline s_CSSIntIdx* CssTblIdx(const s_CSS_IntTbl* t) { return __atomic_load_n(&t->p1stIdx, __ATOMIC_ACQUIRE); }
inline void CssSetTblIdx(s_CSS_IntTbl* t, s_CSSIntIdx* i) { __atomic_store_n(&t->p1stIdx, i, __ATOMIC_RELEASE); }
inline s_CSSIntPK* CssTblPK(const s_CSS_IntTbl* t) { return __atomic_load_n(&t->pPK, __ATOMIC_ACQUIRE); }
inline void CssSetTblPK(s_CSS_IntTbl* t, s_CSSIntPK* k) { __atomic_store_n(&t->pPK, k, __ATOMIC_RELEASE); }
inline s_CSSInt_Chk* CssTblChk(const s_CSS_IntTbl* t) { return __atomic_load_n(&t->pChk, __ATOMIC_ACQUIRE); }

int16_t CSSGetTblCols(s_CSS_IntTbl* pTbl);
int16_t CSSCacheAddCol(s_CSS_IntTbl* pTbl);
int16_t CSSGetColAttr(s_CSS_IntTbl* pTbl, s_CSSColAttrReq* pColARq);
int16_t CSSCacheDelCol(s_CSS_IntTbl* pTbl);

int16_t CSSGetTblIdx(s_CSS_IntTbl* pTbl);
int16_t CSSCacheAddIdx(s_CSS_IntTbl* pTbl);
int16_t CSSCacheViewIdx(s_CSS_IntTbl* pView);
int16_t CSSCacheDelIdx(s_CSS_IntTbl* pTbl, s_CSSIntIdx* pIdx);

int16_t CSSGetTblPK(s_CSS_IntTbl* pTbl);
int16_t CSSCacheSetPKr(CSS_SetPKRec* pPKRec);
int16_t CSSCacheViewPKr(s_CSS_IntTbl* pView);
int16_t CSSCacheDelPKr(s_CSS_IntTbl* pTbl, s_CSSIntPK* pPK);
int16_t CSSPKDefNotify(char action, const char* pDBAliasName, const char* pCreatorName, const char* pTableName);

int16_t CSSCacheAddChk(s_CSS_IntTbl* pTbl);
// Frees the checks of a table and of its columns (with the table record).
int16_t CSSCacheDelChk(s_CSS_IntTbl* pTbl);

// ---- cssccrel: table lists -----------------------------------------------------------
int16_t CSSAddTblList(s_CSS_Rel_TblHdr* pThdr, const char* pDbaName, const char* pCidName, const char* pTblName);
int CSSFindTblList(s_CSS_Rel_TblHdr* pThdr, const char* pDbaName, const char* pCidName, const char* pTblName);

// ---- cssccol0, csscidx0, csscpk0: column, index and key operations -------------------
int16_t CSSTblCols(RDB_TblDef* pdTbl, RDB_ColList** ppColList, CSS_PHRTN phRDBMem);
int16_t CSSColAttr(RDB_TblDef* pdTbl, s_CSSColAttrReq* pParmColAttrReq, s_CSSColAttr** ppColAttr,
                   CSS_PHRTN phRDBMem);
int16_t CSSTblIndexes(RDB_TblDef* pdTbl, int16_t ListTypeFlag, s_CSSIndexList** ppIdxList, CSS_PHRTN phRDBMem);
int16_t CSSIdxList(const char* pDBAliasName, int16_t ExcludeTable, int16_t IncludeType,
                   s_CSSDbmsIndexList** ppIDXList, CSS_PHRTN phRDBMem);
int16_t CSSTblPK(RDB_TblDef* pdTbl, s_CSSPK* pPK, int16_t Mode);
int16_t CSSPKList(const char* pDBAliasName, const char* pCreatorID, const char* pTableName, int16_t PKType,
                  s_CSSPKList** ppPKList, CSS_PHRTN phRDBMem);
