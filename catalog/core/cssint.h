// cssint.h - what the modules of catalog services share: the process anchor
// CSS_DescBlk, the thread block CSS_ThrdBlk, the cache records the anchor
// holds, the cache locks, the common operation frame and the life cycle.
#pragma once

#include "cssvec.h"
#include "dssvec.h"
#include "envcgref.h"
#include "kqtfrm.h"
#include "rdbvec.h"

#include <algorithm>
#include <cstring>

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
};

// ---- constants ---------------------------------------------------------------
constexpr int16_t CSS_FIRST_CACHE_INSTANCE = 5000;   // stamp of a fresh cache
constexpr int16_t CSS_LAST_CACHE_INSTANCE = INT16_MAX;
constexpr int CSS_MAX_LOCKS = 254;                   // lock record of one thread
constexpr int16_t CSS_HEAP_POOL = 254;               // pool of the cache heaps
constexpr uint32_t CSS_EO01 = 0x1u;                  // option bit EO01 of the option word

// ---- cache records the anchor reaches -----------------------------------------
struct s_CSSInt_DBMS_DataType;   // a row of a data type table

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
};
static_assert(offsetof(CSS_DescBlk, hCacheFilter) < offsetof(CSS_DescBlk, AccFilter) &&
              offsetof(CSS_DescBlk, Options) < offsetof(CSS_DescBlk, pDBAliasList) &&
              offsetof(CSS_DescBlk, hRECCache) < offsetof(CSS_DescBlk, pNULLStr) &&
              offsetof(CSS_DescBlk, hDEPCache) < offsetof(CSS_DescBlk, CacheInstance) &&
              offsetof(CSS_DescBlk, dGCid) < offsetof(CSS_DescBlk, pDTablesDbms) &&
              offsetof(CSS_DescBlk, pDTablesDbms) < offsetof(CSS_DescBlk, pDBMSVec));

// ---- the thread block -------------------------------------------------------------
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
// True when CacheInstance cannot be raised again: a reset or refresh then
// refuses before it drops anything, so the 16-bit stamp never wraps into
// values that old handles carry.
bool CssCacheInstanceFull(const CSS_DescBlk* anchor);
// The refusal: -1 with 7060 and "CacheInstance Exhausted", reported.
int16_t CssCacheInstanceRefused(s_Env_Frame* f, const KqtSite& s, const char* title, int32_t line);

// ---- cssccctl: cache locks, consistent reads, driver names --------------------
extern const char* const Ctl_DllName[CSS_NUM_DBMSVER];
int16_t CSSBindChain(KQT_HFILTER AccFltr, int16_t EleType, int16_t Mode);
int16_t CSSUnBindChain(KQT_HFILTER AccFltr, int16_t EleType, int16_t Mode);
int16_t CSSConsistStart(s_RDBConnCB* hRDBConn, int16_t ConnMode, int16_t OperMode);
int16_t CSSConsistEnd(s_RDBConnCB* hRDBConn);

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
// The exits. Each releases the thread's cache locks (unless an outer
// operation holds them for this one: SrvRequest), records the outcome and
// returns the code; the failures also release op->hRtn.
int16_t CssOpBubble(CssOp* op, int16_t rc, const char* tag, int32_t line);
int16_t CssOpReturnError(CssOp* op, int16_t rc, const char* symName, int32_t line, const char* parm = nullptr);
int16_t CssOpWarning(CssOp* op, int16_t rc, const char* symName, int32_t line);
int16_t CssOpUnexpected(CssOp* op, int16_t rc, const char* service, int32_t line);
int16_t CssOpSuccess(CssOp* op, int32_t line);
// The exception handler's exit: -1.
int16_t CssOpException(CssOp* op, int32_t line);
// Pops the frame; the frame's return code is the operation's result.
int16_t CssOpLeave(CssOp* op);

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

// Table handles: valid while 5000 <= stamp <= CacheInstance; an older stamp
// asks for the object to be located again by the handle's names.
enum CssStamp { CSS_STAMP_CURRENT, CSS_STAMP_STALE, CSS_STAMP_INVALID };
CssStamp CssHandleStamp(const CSS_DescBlk* anchor, const RDB_TblDef* pdTbl);
void CssStampHandle(const CSS_DescBlk* anchor, RDB_TblDef* pdTbl);
// The first step of an operation that takes a handle: 7001 through the
// frame's return error for a missing handle or an invalid stamp; otherwise 0,
// with *stale telling whether the object is to be located again.
int16_t CssOpCheckHandle(CssOp* op, const RDB_TblDef* pdTbl, bool* stale);

// ---- csscdynm: the vector ----------------------------------------------------------
// Name of the operation bound at byte offset N of CSS_PubFunc ("" if none).
const char* CssOperationName(int offset);
// The answer of an entry whose operation is not built yet: 7005 with the
// operation's name in Token1, in the common frame.
int16_t CssNotYet(int offset);
