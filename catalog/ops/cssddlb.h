// cssddlb.h - what the data definition modules share: the builders that
// CSSGetDDLObject runs (csscddlt ties and references, csscddtb tables,
// csscddki keys, indexes, triggers and relationships, csscddob named
// objects) and the frame every builder runs in.
#pragma once

#include <string>

#include "cssddl.h"
#include "cssdepg.h"
#include "cssint.h"
#include "cssnobj.h"
#include "cssrel.h"

// ---- the builders' frame ------------------------------------------------------------
// One builder call: component 7's frame, the thread's blocks, the exits of
// the builder conventions.
struct CssDdlBld {
    CssFrame Fr;
    KqtSite Site;
    ENV_ThrdDesc* Td;
    CssDdlBld(const char* module, const char* func) : Site{KQT_COMP_CSS, module, func}, Td(Fr.Td()) {}
    bool EntryOn() { return KqtTrcEntryOn(&Fr.f); }
    // The error exit: ErrCompId and RetCode, "Error Exit", and for -1 the
    // report `title` with Token1 unless one is already in progress.
    int16_t Fail(int16_t rc, int32_t line, const char* title = "Build DDL Object failed");
    // The success exit ("Success", or the text given).
    int16_t Ok(int32_t line, const char* text = "Success");
    // 7080 with `tag`: the earlier code and text moved down one level.
    int16_t NoHeap(const char* tag);
};

// The driver vector of a release (null when none is mapped).
CSS_DBMSFvec* CssDdlVector(uint8_t ver);
// Appends `obj` (whose first member is its link) to list k of the request
// and counts it.
void CssDdlAppend(s_CSSDDL_Definitions* pDef, int k, void* obj);
// List numbers of the request's lists.
enum {
    CSSDDL_L_TBL, CSSDDL_L_SEQ, CSSDDL_L_RUL, CSSDDL_L_DFT, CSSDDL_L_UDT, CSSDDL_L_CHK, CSSDDL_L_VUE,
    CSSDDL_L_IDX, CSSDDL_L_TRI, CSSDDL_L_ALS, CSSDDL_L_SYN, CSSDDL_L_FUN, CSSDDL_L_PRC, CSSDDL_L_PKG,
    CSSDDL_L_PKD, CSSDDL_L_REL, CSSDDL_L_UNQ,
};
// One object of `size` bytes from the request's heap (zero-filled); null on failure.
void* CssDdlAlloc(s_CSSDDL_Definitions* pDef, size_t size);
// A copy of `len` bytes of text and a zero in the request's heap; null on failure.
char* CssDdlCopyText(s_CSSDDL_Definitions* pDef, const char* text, int32_t len);
// The text CSSAcquireText gives for a cached object (kind 2, 12, 15, 16),
// copied into the heap and freed: 0, or the acquisition's code (*copyFailed
// false) or 7080's cause (*copyFailed true).
int16_t CssDdlTakeText(s_CSSDDL_Definitions* pDef, void* rec, int16_t kind, char** out, int32_t* len,
                       bool* copyFailed);
// The object type code of a dependency type (its lowest set bit).
int16_t DepToDdlObj(int32_t depType);
// The reference list of an object (CSSObjRefers over its alias, creator,
// name and dependency type); null with 0 when it refers to nothing.
int16_t CssDdlRefList(s_CSSDDL_Definitions* pDef, const char* alias, const char* cid, const char* name,
                      int16_t depType, s_CSSDDL_RefList** out);

// ---- the request's tables after their locks were given back ---------------------------
// A request gives each table's locks back once the table is built; a
// refresh, reset or alias removal on another thread may then free its cached
// records, and raises the cache instance when it does.
// The locks a later step reads cached records under: the cache filter and
// the DB alias chain for read. 0, or the binding's failure.
int16_t CssDdlHoldCache();
// The request's table for a step that runs under CssDdlHoldCache: its
// cached table (pRef) stays while the cache instance is the one recorded at
// its load (*pLoadInst); otherwise the table is located again by its names
// and pRef and *pLoadInst renewed. 0, or the failure in TableRC (a table that
// has gone fails as that table).
int16_t CssDdlTableAgain(s_CSSDDL_TblId* pTid, int16_t* pLoadInst);

// ---- ties -------------------------------------------------------------------------------
int16_t CSSBldDDLTie(s_CSSDDL_Definitions* pDef, void* pTar, void* pEle, s_CSSDDL_TieDesc** ppChain, long TieType,
                     short Opts);
int16_t CSSUpdDDLDep(s_CSSDDL_Definitions* pDef, const char* pDBAlias, s_CSSDep_Obj* pDob, s_CSSDep_Obj* pPob,
                     short Mode);

// ---- builders ---------------------------------------------------------------------------
// Builds of one cached table take turns across threads, from the table's
// object to its key, indexes and triggers: the table carries the build's
// temporary rule set (`pRSet`) and its key notes the index it found. A
// thread that holds a table's turn takes it again without waiting.
// Every builder of a table takes the turn keyed by the cached table; a
// whole request first takes one keyed by the table's alias, creator and
// name, before it locates the table, so that a thread waiting for its turn
// holds none of the table's locks.
class CssDdlTableTurn {
public:
    explicit CssDdlTableTurn(const void* tbl);
    explicit CssDdlTableTurn(const std::string& name);
    ~CssDdlTableTurn();
    CssDdlTableTurn(const CssDdlTableTurn&) = delete;
    CssDdlTableTurn& operator=(const CssDdlTableTurn&) = delete;

private:
    void Take();
    std::string Key;
};

int16_t CSSBldDDLTbl(s_CSSDDL_Definitions* pDef, s_CSSDDL_TblId* pTid);
int16_t CSSBldDDLPkd(s_CSSDDL_Definitions* pDef, s_CSSDDL_TblId* pTid);
int16_t CSSBldDDLIdx(s_CSSDDL_Definitions* pDef, s_CSSDDL_TblId* pTid);
int16_t CSSBldDDLTri(s_CSSDDL_Definitions* pDef, s_CSSDDL_TblId* pTid);
// The relationships among the request's tables; pLoadInst holds the cache
// instance each table was loaded under (see CssDdlTableAgain), null when
// none was recorded.
int16_t CSSBldDDLRel(s_CSSDDL_Definitions* pDef, int16_t* pLoadInst = nullptr);
int16_t CSSBldDDLSpc(s_CSSDDL_Definitions* pDef, s_CSSDDL_TblId* pTid);

int16_t CSSBldDDLVue(s_CSSDDL_Definitions* pDef, s_CSSDDL_ObjId* pOid);
int16_t CSSBldDDLSeq(s_CSSDDL_Definitions* pDef, s_CSSDDL_ObjId* pOid);
int16_t CSSBldDDLRul(s_CSSDDL_Definitions* pDef, s_CSSDDL_ObjId* pOid);
int16_t CSSBldDDLDft(s_CSSDDL_Definitions* pDef, s_CSSDDL_ObjId* pOid);
int16_t CSSBldDDLUdt(s_CSSDDL_Definitions* pDef, s_CSSDDL_ObjId* pOid);
int16_t CSSBldDDLAls(s_CSSDDL_Definitions* pDef, s_CSSDDL_ObjId* pOid);
int16_t CSSBldDDLSyn(s_CSSDDL_Definitions* pDef, s_CSSDDL_ObjId* pOid);
int16_t CSSBldDDLFun(s_CSSDDL_Definitions* pDef, s_CSSDDL_ObjId* pOid);
int16_t CSSBldDDLPrc(s_CSSDDL_Definitions* pDef, s_CSSDDL_ObjId* pOid);
int16_t CSSBldDDLPkg(s_CSSDDL_Definitions* pDef, s_CSSDDL_ObjId* pOid);
