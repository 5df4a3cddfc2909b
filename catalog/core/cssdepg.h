// cssdepg.h - the dependency graph of a DB alias (cssccdep): its nodes and
// links, and the functions the dependency queries (csscdep0) build and
// search it with.
#pragma once

#include "cssdep.h"
#include "cssint.h"
#include "cssobj.h"

// The cached object of a node's kind (never set: the graph stands alone).
union u_CacheObj {
    s_CSS_IntTbl* pTbl;
    s_CSS_IntTbl* pVue;
    s_CSS_IntTri* pTrg;
    s_CSSIntSeq* pSeq;
    s_CSSIntPrc* pPrc;
    s_CSSIntFun* pFun;
    s_CSSIntPkg* pPkg;
    s_CSSIntAls* pAls;
    s_CSSIntSyn* pSyn;
};

struct s_DepLink;

// One object of the graph (hDEPCache; never freed singly).
struct s_Cssint_DepNode {
    const char* pOwner;          // sunk
    const char* pName;           // sunk
    s_DepLink* pHocReq;          // links where this node refers (what it requires)
    s_DepLink* pHocRef;          // links where this node is required (what refers to it)
    u_CacheObj CacheObj;
    s_CSSDep_Obj* pDepObj;       // the latest query's result object
    uint32_t ScanToken;          // that query's token
    int16_t Type;
    int16_t ReqCnt;              // links on pHocReq (at most 32767)
    int16_t RefCnt;              // links on pHocRef (at most 32767)
};

// One dependency between two nodes (hDEPCache).
struct s_DepLink {
    s_DepLink* pNextReq;         // next on the referring node's pHocReq
    s_DepLink* pNextRef;         // next on the required node's pHocRef
    s_Cssint_DepNode* pReqNode;
    s_Cssint_DepNode* pRefNode;
    int16_t ReqType;
    int16_t RefType;
    int16_t DepMode;
};

// A creator of one build's work list.
struct s_CSS_DepCid {
    s_CSS_DepCid* pNext;
    const char* pName;           // sunk
};

// Slots of a new node array, and of each growth.
constexpr uint32_t CSS_DEP_SLOTS = 2048;

int16_t CSSCacheLocDep(s_CSS_IntDBAlias* pDBA, const char* pOwner, const char* pName, int16_t Type,
                       s_Cssint_DepNode** ppNode);
int16_t CSSCacheBldDepGraph(const char* pDBAliasName, const char* pCidName, s_CSS_IntCID** ppCid);
int16_t CSSCacheAddDep(ENV_ThrdDesc* td, s_CSS_IntDBAlias* pDBA, const s_Cssint_DepNode* pTemplate,
                       s_Cssint_DepNode** ppNode);
int16_t CSSBldDepObj(ENV_ThrdDesc* td, KQT_HHEAP hHeap, uint32_t Token, s_Cssint_DepNode* pNode,
                     s_CSSDep_Obj** ppTail, s_CSSDep_Obj** ppObj);

// The list gate: one holder at a time; whether the calling thread holds an
// alias's gate is its own mark, never the alias's. CssDepGateTake answers 0
// (*took says whether this call took it) or the gate service's code.
bool CssDepGateHeld(const s_CSS_IntDBAlias* pDBA);
int16_t CssDepGateTake(s_CSS_IntDBAlias* pDBA, bool* took);
void CssDepGateGive(s_CSS_IntDBAlias* pDBA);

// A 16-bit count raised by one, staying at 32767.
inline void CssDepCount(int16_t* n)
{
    if (*n < INT16_MAX)
        ++*n;
}

// ---- csscdep0: the dependency queries (entries 288 to 300) ----------------------
int16_t CSSTableDepViews(s_CSS_DepReq* pReq);
int16_t CSSObjDepends(s_CSS_DepReq* pReq);
int16_t CSSObjRefers(s_CSS_DepReq* pReq);
int16_t CSSTblsRelTrig(s_CSS_DepReq* pReq);
