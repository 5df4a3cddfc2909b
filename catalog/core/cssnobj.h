// cssnobj.h - what the named-object modules share: the product gates, the
// locate/add/delete engine of objects cached under their creators
// (sequences, synonyms, aliases, procedures, functions, packages), triggers,
// object texts, user types, rules and defaults, and their operations.
#pragma once

#include "cssint.h"
#include "cssobj.h"

// ---- product gates -------------------------------------------------------------
// Which DB aliases an object kind or operation is served for. One table holds
// every gate; a refused alias answers 7005 with the gate's text in Token1.
enum CssGate {
    CSS_GATE_SEQUENCE,
    CSS_GATE_SYNONYM,
    CSS_GATE_ALIAS,
    CSS_GATE_PROCEDURE,
    CSS_GATE_FUNCTION,
    CSS_GATE_PACKAGE,
    CSS_GATE_TRIGGER,
    CSS_GATE_IFX_SERVICE,
    CSS_GATE_SIGNATURE,
};
bool CssGateAdmits(CssGate gate, char dbmsType, uint16_t dllVer);
const char* CssGateText(CssGate gate);
// 0, or 7005 with the gate's text in ExtCode and Token1 (nothing moved).
int16_t CssGateCheck(CssGate gate, char dbmsType, uint16_t dllVer, ERR_ExtErr* err);

// ---- the named-object engine (cssccseq) ---------------------------------------------
// Every kind's cached record starts like this.
struct CssNobHead {
    void* pNext;
    s_CSS_IntCID* pCid;
    const char* pName;
};

// One load of a kind: what the locate hands to the add.
struct CssNobLoad {
    s_CSS_IntDBAlias* Dba = nullptr;
    s_CSS_IntCID* Cid = nullptr;         // the cached creator, or null
    s_CSS_CidRec* Crec = nullptr;        // the creator's description while it is not cached
    const char* Name = nullptr;          // the name asked for
    s_RDBConnCB* Conn = nullptr;
    ENV_ThrdDesc* Td = nullptr;
    // the request's owner and name (the driver may rewrite them) and the
    // owner's number, for a creator that is new
    char* ReqOwner = nullptr;
    char* ReqName = nullptr;
    const int32_t* ReqCidNum = nullptr;
    union {
        CSS_SeqRec Seq;
        s_CSS_SynRec Syn;
        s_CSS_ProcRec Prc;
    } Req{};
};

struct CssNobKind {
    const char* Module;
    const char* LocFunc;
    const char* AddFunc;
    const char* DelFunc;
    const char* LocTitle;
    const char* AddTitle;
    const char* DelTitle;
    const char* OldCid;                  // entry trace of the add: "old CID" or "Old CID"
    const char* NewCid;
    bool TraceRecord;                    // the locate's success names the record
    CssGate Gate;
    uint32_t RecSize;
    const char* FreeDiag;                // 7057 text of a failing free
    // The creator's chain of the kind.
    void** (*Chain)(s_CSS_IntCID* cid);
    // Fills the request, pointing ReqOwner, ReqName and ReqCidNum at it.
    void (*Prepare)(CssNobLoad& l);
    // The driver's get member, or null when the driver has none.
    bool (*HasMember)(const CSS_DBMSFvec* v);
    int16_t (*Ask)(const CSS_DBMSFvec* v, CssNobLoad& l);
    // Fills the new record from the request (7058 and friends in the error
    // area on failure) and lets the driver complete it.
    int16_t (*Fill)(CssNobLoad& l, void* rec);
};

int16_t CssNobLocate(const CssNobKind& k, const char* pDBAName, const char* pCidName, const char* pName,
                     void** ppRec);
int16_t CssNobAdd(const CssNobKind& k, s_CSS_IntDBAlias* pDBA, s_CSS_IntCID* pCid, s_CSS_CidRec* pCrec,
                  const char* pName, void** ppRec);
int16_t CssNobDelete(const CssNobKind& k, s_CSS_IntCID* pCid, void* pRec);
// The error exit of the named-object functions: the result, ErrCompId and
// RetCode, the trace unless `quiet`, and ErrSysErr with `title` for a -1
// no error is active for.
int16_t CssNobExit(CssFrame& fr, const KqtSite& s, int16_t rc, const char* title, int32_t line, bool quiet);
// Sinks `text` into *out; false (7058 with `diag`, earlier codes moved) on failure.
bool CssNobSink(ENV_ThrdDesc* td, const char* text, const char** out, const char* diag);
// The release's driver vector of an alias's internalise members (null when none).
CSS_DBMSFvec* CssAliasVector(const s_CSS_IntDBAlias* dba);
// A chain head read by threads that hold the chain only for read.
inline void* CssChainFirst(void** head) { return __atomic_load_n(head, __ATOMIC_ACQUIRE); }
inline void CssChainSetFirst(void** head, void* rec) { __atomic_store_n(head, rec, __ATOMIC_RELEASE); }
// True for a failure of RDBGetCtlgConn that says the alias has no catalog connection.
bool CssNoCtlgConn(int16_t rc, const ENV_ThrdDesc* td);
// The alias takes the connection's folding rule.
void CssFollowConnection(s_CSS_IntDBAlias* dba, const s_RDBConnCB* conn);
// True when the thread's lock record holds this filter.
bool CssLockHeld(const CSS_ThrdBlk* tb, KQT_HFILTER filter);

// ---- cssccseq: sequences -------------------------------------------------------------
int16_t CSSLocateSeq(const char* pDBAName, const char* pCidName, const char* pSeqName, s_CSSIntSeq** ppSeq);
int16_t CSSCacheAddSeq(s_CSS_IntDBAlias* pDBA, s_CSS_IntCID* pCid, s_CSS_CidRec* pCrec, const char* pSeqName,
                       s_CSSIntSeq** ppSeq);
int16_t CSSCacheDelSeq(s_CSS_IntCID* pCid, s_CSSIntSeq* pSeq);

// ---- cssccsyn: synonyms and aliases -------------------------------------------------
int16_t CSSLocateSyn(const char* pDBAName, const char* pCidName, const char* pName, s_CSSIntSyn** ppSyn);
int16_t CSSCacheAddSyn(s_CSS_IntDBAlias* pDBA, s_CSS_IntCID* pCid, s_CSS_CidRec* pCrec, const char* pName,
                       s_CSSIntSyn** ppSyn);
int16_t CSSLocateAls(const char* pDBAName, const char* pCidName, const char* pName, s_CSSIntAls** ppAls);
int16_t CSSCacheAddAls(s_CSS_IntDBAlias* pDBA, s_CSS_IntCID* pCid, s_CSS_CidRec* pCrec, const char* pName,
                       s_CSSIntAls** ppAls);

// ---- csscctri: routines, triggers and texts ------------------------------------------
int16_t CSSLocatePrc(const char* pDBAName, const char* pCidName, const char* pName, s_CSSIntPrc** ppPrc);
int16_t CSSLocateFun(const char* pDBAName, const char* pCidName, const char* pName, s_CSSIntFun** ppFun);
int16_t CSSLocatePkg(const char* pDBAName, const char* pCidName, const char* pName, s_CSSIntPkg** ppPkg);
int16_t CSSCacheAddPrc(s_CSS_IntDBAlias* pDBA, s_CSS_IntCID* pCid, s_CSS_CidRec* pCrec, const char* pName,
                       s_CSSIntPrc** ppPrc);
int16_t CSSCacheAddFun(s_CSS_IntDBAlias* pDBA, s_CSS_IntCID* pCid, s_CSS_CidRec* pCrec, const char* pName,
                       s_CSSIntFun** ppFun);
int16_t CSSCacheAddPkg(s_CSS_IntDBAlias* pDBA, s_CSS_IntCID* pCid, s_CSS_CidRec* pCrec, const char* pName,
                       s_CSSIntPkg** ppPkg);
int16_t CSSCacheDelPrc(s_CSS_IntCID* pCid, s_CSSIntPrc* pPrc);
int16_t CSSCacheDelFun(s_CSS_IntCID* pCid, s_CSSIntFun* pFun);
int16_t CSSCacheDelPkg(s_CSS_IntCID* pCid, s_CSSIntPkg* pPkg);
int16_t CSSGetTblTri(s_CSS_IntTbl* pTbl);
int16_t CSSCacheAddTri(s_CSS_IntTbl* pTbl);
int16_t CSSCacheDelTri(s_CSS_IntTbl* pTbl, s_CSS_IntTri* pTri);
// The first cached trigger of a table (read under the record mutex).
s_CSS_IntTri* CssFirstTri(const s_CSS_IntTbl* pTbl);
int16_t CSSAcquireText(void* pObj, int16_t OType, char** ppText1, char** ppText2, int32_t* pLen1, int32_t* pLen2);

// ---- cssccudt: user types, rules and defaults -------------------------------------
int16_t CSSLocateUdt(s_CSS_IntDBAlias* pDBAlias, const char* pCidName, const char* pUdtName, int16_t IntDBMSId,
                     s_CSSIntUdt** ppUdt);
int16_t CSSLocateRule(s_CSS_IntDBAlias* pDBAlias, const char* pCidName, const char* pRulName, int32_t IntDBMSId,
                      s_CSSIntRul** ppRul);
int16_t CSSLocateSysDft(s_CSS_IntDBAlias* pDBAlias, const char* pCidName, const char* pDftName, int32_t IntDBMSId,
                        s_CSSIntDft** ppDft);

// ---- operations ------------------------------------------------------------------------
int16_t CSSCidList(const char* pDBAlias, const char* pCidName, s_CSS_CidList** ppCidList, CSS_PHRTN phRDBMem);
int16_t CSSGetSequence(const char* pDBAliasName, const char* pCreatorID, const char* pSeqName,
                       s_CSS_SEQUENCE* pSequence);
int16_t CSSSeqList(const char* pDBAliasName, const char* pCreatorID, const char* pSequenceName,
                   s_CSSSeqList** ppSeqList, CSS_PHRTN phRDBMem);
int16_t CSSGetDBSignature(s_RDBConnCB* hCtlgConn, char* pSignature);
int16_t CSSDBMSService(const char* pDBAliasName, s_Css_Dbms_Block* pSrvBlk);
int16_t CSSGetObjSource(const char* pDBAName, const char* pOwner, const char* pName, const char* pTblOwner,
                        const char* pTblName, int16_t ObjType, int32_t* pTextLen1, int32_t* pTextLen2,
                        char** ppText1, char** ppText2, CSS_PHRTN phRDBMem);

// ---- the lookups and lists of named objects (csscsyn0) ------------------------------
// One object described from the cache: what differs between the lookups.
struct CssLookupKind {
    const char* Module;
    const char* Func;
    const char* Tag;                     // of a failing locate
    int16_t (*Locate)(const char* alias, const char* cid, const char* name, void** rec);
    void (*Copy)(const void* rec, void* out);
};
// Locate, 7071 answered as 7021, the record copied out on success only,
// every cache lock released on every exit.
int16_t CssLookup(const CssLookupKind& k, const char* pDBAliasName, const char* pCreatorID, const char* pName,
                  void* pOut);

// A list the driver builds: what differs between the lists.
struct CssListKind {
    const char* Module;
    const char* Func;
    bool (*Admits)(const s_CSS_IntDBAlias* dba, int16_t kind);
    const char* GateText;                // Token1 of the 7005
    bool EmptyRefused;                   // an empty pattern is refused like a null one
    const char* CidParm;                 // Token1 of a 7011
    const char* NameParm;
    const char* KindParm;                // null: the list takes no kind
    int16_t KindMax;                     // kinds from 1 to KindMax
    const char* Wild;                    // the characters that make a pattern
    int16_t NotFound;                    // the driver's 7071 becomes this
    const char* Tag;                     // of a failing driver member
    bool (*HasMember)(const CSS_DBMSFvec* v);
    int16_t (*Call)(const CSS_DBMSFvec* v, s_RDBConnCB* conn, void* req);
};
// The fields that every list request has, in the request record `Rec`.
struct CssListReq {
    void* Rec;
    s_CSS_IntDBAlias** pDBA;
    KQT_HHEAP* hListHeap;
    void** pFirst;
    int16_t* Kind;                       // null when the record has none
    int16_t* SelMode;
    char* CidName;
    char* Name;
};
// The request bracket: alias, gate, connection, parameter checks, patterns,
// return memory, the member inside a consistent read; the list and its
// return memory to the caller on success, both null on every failure.
int16_t CssList(const CssListKind& k, const char* pDBAliasName, const char* pCid, const char* pName, int16_t kind,
                const CssListReq& req, void** ppList, CSS_PHRTN phRDBMem);

int16_t CSSGetSynonym(const char* pDBAliasName, const char* pCreatorID, const char* pSynName, s_CSSSynonym* pSynonym);
int16_t CSSGetAlias(const char* pDBAliasName, const char* pCreatorID, const char* pAlsName, s_CSSAlias* pAlias);
int16_t CSSSynList(const char* pDBAliasName, const char* pCidPattern, const char* pNamePattern, int16_t RecType,
                   s_CSSSynList** ppSynList, CSS_PHRTN phRDBMem);
// cssctri0
int16_t CSSGetProcedure(const char* pDBAliasName, const char* pCreatorID, const char* pPrcName,
                        s_CSS_PROCEDURE* pProcedure);
int16_t CSSGetFunction(const char* pDBAliasName, const char* pCreatorID, const char* pFunName,
                       s_CSS_FUNCTION* pFunction);
int16_t CSSGetPackage(const char* pDBAliasName, const char* pCreatorID, const char* pPkgName, s_CSS_PACKAGE* pPackage);
int16_t CSSProcList(const char* pDBAliasName, const char* pCidPattern, const char* pProcPattern, int16_t ProcType,
                    s_CSSProcList** ppProc, CSS_PHRTN phRDBMem);
int16_t CSSTblTriggers(RDB_TblDef* pdTbl, s_CSSTrigger** ppTriList, CSS_PHRTN phRDBMem);
// csscudt0
int16_t CSSUdtList(const char* pDBAliasName, const char* pCreatorID, const char* pUdtName, s_CSSUdtList** ppUdtList,
                   CSS_PHRTN phRDBMem);
int16_t CSSRuleList(const char* pDBAliasName, const char* pCreatorID, const char* pRuleName,
                    s_CSSRuleList** ppRuleList, CSS_PHRTN phRDBMem);
int16_t CSSDfltList(const char* pDBAliasName, const char* pCreatorID, const char* pDfltName,
                    s_CSSDfltList** ppDfltList, CSS_PHRTN phRDBMem);
// cssccns0
int16_t CSSCheckNameSpace(s_CSS_CheckNameSpace* param);
int16_t CSSGetErrors(s_CSSErrorMsgParam* pArg);
