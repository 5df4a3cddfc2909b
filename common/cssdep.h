// cssdep.h - catalog services' dependencies: the object type codes, the
// dependency service a catalog driver answers through pCssExeDbmsSrv, and
// the request and result records of the dependency queries (CSSTableDepViews,
// CSSObjDepends, CSSObjRefers, CSSTblsRelTrig).
#pragma once

#include "kqtvec.h"
#include "rdbvec.h"

#include <cstddef>
#include <cstdint>

extern "C" {

// Object types, one bit per kind: a graph node's type, InclTypes and the
// types of name set entries.
enum : int16_t {
    CSS_DEP_TABLE = 1,
    CSS_DEP_VIEW = 2,
    CSS_DEP_TRIGGER = 4,
    CSS_DEP_SEQUENCE = 8,
    CSS_DEP_PROCEDURE = 16,
    CSS_DEP_FUNCTION = 32,
    CSS_DEP_PACKAGE = 64,
    CSS_DEP_SYNONYM = 128,
    CSS_DEP_ALIAS = 256,
    CSS_DEP_FUNCINST = 512,   // DB2 UDB: an instance of the function it requires
};

// ProcOpts of a dependency query.
enum : int16_t {
    CSS_DEP_OPT_PARTIAL = 1,     // CSSTableDepViews: mark views on only some inputs
    CSS_DEP_OPT_REQUIRES = 2,    // follow what an object requires
    CSS_DEP_OPT_REFERRERS = 4,   // follow what refers to an object
    CSS_DEP_OPT_AMONG = 8,       // CSSObjDepends: relate the inputs only, add nothing
};

// ---- the driver's dependency service (pCssExeDbmsSrv, SrvId 0x10000) --------
constexpr int32_t CSS_SRV_DEPENDENCIES = 0x10000;
constexpr int CSS_DEP_NAME_LEN = 129;       // a text field of a dependency entry
constexpr int CSS_DEP_CID_MAX = 64;         // characters of a creator name

// One dependency: the required object and the object that refers to it.
// Every entry names the asked creator on at least one side.
struct s_CSS_DepEnt {
    s_CSS_DepEnt* pNext;
    int32_t ReqCIDIntId;
    int32_t RefCIDIntId;
    char ReqCIDName[CSS_DEP_NAME_LEN];
    char ReqName[CSS_DEP_NAME_LEN];
    char RefCIDName[CSS_DEP_NAME_LEN];
    char RefName[CSS_DEP_NAME_LEN];
    int16_t ReqType;
    int16_t RefType;
    int16_t DepMode;             // the driver's own; passed on unchanged
};

// The request: the creator's dependencies, allocated by the driver from hMemHeap.
struct s_SrvAcqDep {
    const char* pDepOwner;       // in: sunk creator name
    int32_t DBMSIntID;           // in/out: the creator's internal id (0: not cached)
    int32_t RecCnt;              // out: entries returned
    KQT_HHEAP hMemHeap;          // in
    s_CSS_DepEnt* p1stRec;       // out
};

// ---- the dependency queries ----------------------------------------------------
struct s_Cssint_DepNode;
struct s_CSSDep_Obj;

// One entry of an input, exclusion or result name set.
struct s_CSSDep_Name {
    const char* pOwner;
    const char* pName;
    int16_t Type;
    int16_t Status;              // input: 1 not found, 2 no dependency; result of CSSObjRefers: DepMode
    s_CSSDep_Obj* pDepObj;       // input: the object's result object
    void* pCallRef;              // the caller's own reference
};
struct s_CSSDep_NameSet {
    int16_t Count;
    s_CSSDep_Name Set[1];
};
inline uint32_t CssDepNameSetSize(int n)
{
    return static_cast<uint32_t>(offsetof(s_CSSDep_NameSet, Set) + static_cast<size_t>(n < 1 ? 1 : n) * sizeof(s_CSSDep_Name));
}

// A dependency between two result objects.
struct s_CSSDep_Desc {
    s_CSSDep_Desc* pNextReq;     // next on the referring object's pReqChain
    s_CSSDep_Desc* pNextRef;     // next on the required object's pRefChain
    s_CSSDep_Obj* pReqObj;
    s_CSSDep_Obj* pRefObj;
    int16_t Mode;
};

// Status of a result object.
enum : int16_t {
    CSS_DEP_NODESC = 2,          // no descriptor
    CSS_DEP_PARTIAL_OUT = 3,     // a view that also requires tables outside the input set
    CSS_DEP_PARTIAL_IN = 4,      // a view on only some of the inputs, and on nothing else
};
// Status of an input entry besides those: the object is not in the graph.
constexpr int16_t CSS_DEP_NOTFOUND = 1;

// A result object: one per object a query reached.
struct s_CSSDep_Obj {
    s_CSSDep_Obj* pNext;
    const char* pOwner;          // sunk
    const char* pName;           // sunk
    int16_t Type;
    int16_t Status;
    int16_t ReqCnt;              // descriptors on pReqChain (at most 32767)
    int16_t RefCnt;              // descriptors on pRefChain (at most 32767)
    s_CSSDep_Desc* pReqChain;
    s_CSSDep_Desc* pRefChain;
    s_Cssint_DepNode* pCacheRef;
    void* pCallRef;
};

// The request of the four queries (owned by the caller).
struct s_CSS_DepReq {
    const char* pDBAliasName;
    const char* pSelOwner;       // null, empty, a LIKE pattern or an exact owner
    const char* pSelName;
    KQT_HRTN hRDBMem;            // out: every result, released with RDBFreeMem
    s_CSSDep_NameSet* pExclSet;
    s_CSSDep_NameSet* pInputSet;
    s_CSSDep_Name* pRefObject;   // CSSObjRefers
    s_CSSDep_NameSet* pRefObjSet;   // out: CSSObjRefers
    s_CSSDep_Obj* p1stResult;    // out
    s_CSSDep_Obj* pLastResult;   // out
    int16_t ProcOpts;
    int16_t InclTypes;
    int16_t MaxLevelCnt;         // 0: no limit
    int16_t Status;              // out, CSSObjRefers: 0 found, 1 not found, 2 no requirements
    int16_t ResultCnt;           // out (at most 32767)
};

}  // extern "C"
