// cssrel.h - relationships in the catalog cache: the link records of the
// creators' relationship chains, the constraints that resolve a link's key
// columns, the views' cross-references to their base tables' constraints,
// the request records of the drivers' relationship members, the results
// handed to callers, and the functions of the modules that build them
// (csscccid: links; csscccon: constraints; cssccrel: location and keys;
// csscrel0: the operations).
#pragma once

#include "cssddl.h"
#include "cssint.h"

#include <string>
#include <vector>

extern "C" {

// ---- records handed to callers -------------------------------------------------
// RDB_RelData (cssddl.h): one relationship's key column lists and predicates,
// copies in the caller's return memory.

// CSSTblFK's record: the dependent side and the name in, the parent side out.
struct s_CSS_FKData {
    const char* pDepDBAlias;
    const char* pDepCID;
    const char* pDepTblName;
    const char* pRelName;
    const char* pParDBAlias;
    const char* pParCID;
    const char* pParTblName;
    RDB_RelData Rel;
    char Type;                   // 'D', 'P' or 'G'
    uint8_t DeleteRule;
    char NameOpt;                // 'S': named by the DBMS, else 'E'
    uint8_t Spare1;
};

// One relationship of a CSSGetRel or CSSRelKeys list.
struct s_CSSRelListEnt {
    s_CSSRelListEnt* pNext;
    const char* pDepDBAlias;
    const char* pDepCID;
    const char* pDepTblName;
    const char* pRelName;
    const char* pDepBaseDBA;
    const char* pDepBaseCID;
    const char* pDepBaseTblName;
    const char* pParBaseDBA;
    const char* pParBaseCID;
    const char* pParBaseTblName;
    void* DepUserHandle;
    uint8_t CompleteFlag;
    char Type;
    uint8_t DeleteRule;
    uint8_t ReverseRel;
    RDB_RelData Rel;
    s_CSS_Rel_Link* pCacheRef;
    int32_t Spare1;
};

// The header of a relationship list between a first and a second table.
struct s_CSSRelList {
    const char* pParDBAlias;
    const char* pParCID;
    const char* pParTblName;
    const char* pDepDBAlias;
    const char* pDepCID;
    const char* pDepTblName;
    int16_t ParErrorRC;
    int16_t ChildErrorRC;
    int16_t NumRels;
    int16_t Spare1;
    s_CSSRelListEnt* pFirst;
};

// An element of an FK list: what the caller sees, then the cached link it
// was made from.
struct s_CSSINT_FK_List {
    s_CSSFKList FKl;
    s_CSS_Rel_Link* pRLnk;
};
inline s_CSSINT_FK_List* CssFkElement(s_CSSFKList* e) { return reinterpret_cast<s_CSSINT_FK_List*>(e); }

// ---- the driver's relationship members ----------------------------------------
// pCssGetRelSet: the relationships in which a creator owns the parent or the
// dependent table.
struct CSS_Cid_RelEnt {
    CSS_Cid_RelEnt* pNext;
    int32_t ParCIDIntId;
    int32_t DepCIDIntId;
    int32_t ParConIntId;
    int32_t DepConIntId;
    int32_t ParTblIntId;
    int32_t DepTblIntId;
    int16_t ColCount;
    uint8_t DeleteRule;
    uint8_t UpdateRule;
    uint8_t Enabled;             // bit 0
    uint8_t SysName;             // bit 0
    char Defer;                  // 'Y'
    uint8_t DeferInit;
    char NoRepl;                 // 'Y'
    uint8_t ObjState;
    char Validated;              // 'Y'
    uint8_t ParConType;
    char RelCIDName[CSS_NAME_LEN];
    char ParCIDName[CSS_NAME_LEN];
    char DepCIDName[CSS_NAME_LEN];
    char RelName[CSS_NAME_LEN];
    char ParTblName[CSS_NAME_LEN];
    char DepTblName[CSS_NAME_LEN];
    char ParDbName[CSS_NAME_LEN];
    char DepDbName[CSS_NAME_LEN];
    char TimeStamp[20];
};
struct CSS_Cid_RelSet {
    s_CSS_IntDBAlias* pDBA;
    const char* pCIDName;
    int32_t DBMSIntId;
    KQT_HHEAP hMemHeap;
    CSS_Cid_RelEnt* pRel;
    int16_t NumRels;
};

// pCssGetConSet: the key columns of relationships. One element per key column
// of either side (CType 0, 1: by position, 1 also by name).
struct CSS_Rel_ConEnt {
    CSS_Rel_ConEnt* pNext;
    int16_t ColSeq;              // 1-based position in its table
    int16_t ColIdx;              // 1-based position in the key
    uint8_t Type;                // 0 parent, else dependent
    char ColName[CSS_NAME_LEN];
};
// CType 2: elements with names (the DB2 for MVS import).
struct CSS_Rel_ConMVS {
    CSS_Rel_ConMVS* pNext;
    int16_t ColSeq;
    int16_t ColIdx;
    char CIDName[CSS_NAME_LEN];
    char TblName[CSS_NAME_LEN];
    char RelName[CSS_NAME_LEN];
    char ColName[CSS_NAME_LEN];
};
struct CSS_RelConSet {
    s_CSS_IntDBAlias* pDBA;
    s_CSS_IntCID* pPCID;
    s_CSS_IntCID* pDCID;
    s_CSS_IntTbl* pPTBL;
    s_CSS_IntTbl* pDTBL;
    s_CSS_Rel_Link* pRLnk;
    KQT_HHEAP hMemHeap;
    CSS_Rel_ConEnt* pCon;
    CSS_Rel_ConMVS* pMCon;
    s_RDBRelIntColList* pRDepCol;   // CType 3: ready lists from the records heap
    s_RDBRelIntColList* pRParCol;
    int32_t ParConIntId;
    int32_t DepConIntId;
    int16_t NumRecs;
    int16_t NumCols;
    uint8_t PType;               // 0 one relationship, 1 two creators, 2 the alias
    uint8_t CType;               // the form of the answer, 0 to 3
    const char* pRelName;
    const char* pTimeStamp;
};

}  // extern "C"

// ---- cache records ---------------------------------------------------------------
struct s_CSS_Rel_Constraint;

struct s_Lnk_Ptrs {
    s_CSS_IntCID* pParCID;
    s_CSS_IntCID* pDepCID;
    s_CSS_IntTbl* pParTbl;
    s_CSS_IntTbl* pDepTbl;
};
struct s_Gen_Ptrs {
    const char* pParDBAName;     // sunk; "*" any alias
    const char* pDepDBAName;
    s_CSS_Rel_Link* pParNext;    // the model links made from this generic link
    s_CSS_Rel_Link* pDepNext;
};
union u_Ref_Ptrs {
    s_Lnk_Ptrs Lnk;
    s_Gen_Ptrs Gen;
};
struct s_Int_Val_Dbms {
    const char* pTimeStamp;
    const char* pParDBName;
    const char* pDepDBName;
    int32_t ParConIntId;
    int32_t DepConIntId;
    int32_t ParTblIntId;
    int32_t DepTblIntId;
};
struct s_Int_Val_Mdl {
    s_CSS_Rel_Link* pParMdlNext;
    s_CSS_Rel_Link* pDepMdlNext;
    s_CSS_Rel_Link* pGenericSrc;
};
union u_Int_Vals {
    s_Int_Val_Dbms DBMS;
    s_Int_Val_Mdl MDL;
};

// The code and record of a failed constraint build: the code with its
// record ("Rel=R ParentTbl=T Missing") and the level below it (a damaged
// column's own record under "Rel=R DependentTblColLocate").
struct CssLinkBuildError {
    int32_t Code;
    int32_t Aux;
    char Rec[KQT_TOKEN_LEN];
    char AuxRec[KQT_TOKEN_LEN];
};

// One relationship between a parent and a dependent table (records heap).
struct s_CSS_Rel_Link {
    s_CSS_Rel_Link* pParNext;
    s_CSS_Rel_Link* pDepNext;
    u_Ref_Ptrs Rptr;
    const char* pParTblName;
    const char* pDepTblName;
    const char* pRelOwner;
    const char* pRelName;
    s_CSS_Rel_Constraint* pConstraint;
    s_RDBRelIntColList* pParColList;
    s_RDBRelIntColList* pDepColList;
    s_RDBRelIntPredList* pPredList;
    uint16_t TypeDBM : 1;
    uint16_t TypeKQT : 1;
    uint16_t TypeGEN : 1;
    uint16_t TypeMDL : 1;
    uint16_t BuildRsvd : 3;      // BldErr, InvPK, InvFK are in BuildMarks
    uint16_t GenPDBA : 1;
    uint16_t GenDDBA : 1;
    uint16_t SelfRsvd : 1;       // SelfRef is in BuildMarks
    uint16_t DrefInv : 1;
    uint16_t Enabled : 1;
    uint16_t SysName : 1;
    uint16_t Deferred : 1;
    uint16_t NoRepl : 1;
    uint16_t Validated : 1;
    uint8_t DeleteRule;
    uint8_t UpdateRule;
    char Type;                   // 'D', 'P' or 'G'
    uint8_t DeferInit;
    uint8_t ObjState;
    uint8_t ParConType;
    int16_t NumParCols;
    int16_t NumDepCols;
    uint8_t Dropped;             // taken off its chains; kept until the next refresh
    // What constraint builds and removals find after the link is made, in a
    // byte of their own: the flag word above is read without the record
    // mutex (drivers' members, walks), these change under it
    // (CssLinkMarks, CssMarkLink).
    uint8_t BldErr : 1;
    uint8_t InvPK : 1;
    uint8_t InvFK : 1;
    uint8_t SelfRef : 1;
    uint8_t MarksRsvd : 4;
    u_Int_Vals Ivals;
    // Why the build failed, kept with BldErr (under the record mutex): a
    // request for this relationship itself answers it, walks pass it over.
    CssLinkBuildError BuildErr;
};
static_assert(offsetof(s_CSS_Rel_Link, Rptr) < offsetof(s_CSS_Rel_Link, pParTblName) &&
              offsetof(s_CSS_Rel_Link, pPredList) < offsetof(s_CSS_Rel_Link, DeleteRule) &&
              offsetof(s_CSS_Rel_Link, NumDepCols) < offsetof(s_CSS_Rel_Link, Ivals));

// A link's constraint: built by whichever thread reaches the link first
// (through either table's alias), so it is published and read atomically.
inline s_CSS_Rel_Constraint* CssLinkCon(const s_CSS_Rel_Link* l) { return __atomic_load_n(&l->pConstraint, __ATOMIC_ACQUIRE); }
// A link taken off its creators' chains while only their read locks keep
// other threads out is marked, not freed: a thread that gave its locks up
// (to take them again for write, or in handle order) may still hold it. The
// records heap gives it back at the next refresh or reset. NB: the caller
// holds the creator chains of the link's aliases for write (the common
// cache filter, for a generic link and its model links).
inline void CssMarkDropped(s_CSS_Rel_Link* l)
{
    __atomic_store_n(&l->Dropped, 1, __ATOMIC_RELEASE);
    CssMoveChangeGen(CssAnchor());
}
inline bool CssLinkDropped(const s_CSS_Rel_Link* l) { return __atomic_load_n(&l->Dropped, __ATOMIC_ACQUIRE) != 0; }

// A link's build marks, read under the record mutex.
struct CssLinkBuildMarks {
    bool BldErr, InvPK, InvFK, SelfRef;
};
inline CssLinkBuildMarks CssLinkMarks(const s_CSS_Rel_Link* l)
{
    return CssRecordRead([l] { return CssLinkBuildMarks{l->BldErr != 0, l->InvPK != 0, l->InvFK != 0, l->SelfRef != 0}; });
}
// Changes a link's build marks under the record mutex (`f` takes the link).
// NB: the caller does not hold the record mutex.
template <class F>
void CssMarkLink(s_CSS_Rel_Link* l, F f)
{
    std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
    f(l);
}

// The build error a link keeps (Code 0: none), copied under the record mutex.
inline CssLinkBuildError CssLinkBuildErrorOf(const s_CSS_Rel_Link* l)
{
    return CssRecordRead([l] { return l->BldErr ? l->BuildErr : CssLinkBuildError{}; });
}

// The resolved key columns of one link: ColSeq holds NumDepCols dependent
// column indexes, then NumParCols parent ones (0-based, into the tables'
// column arrays).
struct s_CSS_Rel_Constraint {
    s_CSS_Rel_Constraint* pParNext;
    s_CSS_Rel_Constraint* pDepNext;
    s_CSS_IntTbl* pParTbl;
    s_CSS_IntTbl* pDepTbl;
    s_CSS_Rel_Link* pRelLink;
    int16_t NumParCols;
    int16_t NumDepCols;
    int16_t ColSeq[1];
};
inline uint32_t CssConBytes(int nDep, int nPar)
{
    return static_cast<uint32_t>(offsetof(s_CSS_Rel_Constraint, ColSeq) + (nDep + nPar + 1) * sizeof(int16_t));
}

// A view's view of one constraint of a base table (records heap); it is
// chained into the view's CChain heads in place of a constraint.
struct s_CSS_Rel_ViewXref {
    s_CSS_Rel_ViewXref* pVueNext;
    s_CSS_Rel_Constraint* pConstraint;
    uint8_t Complete : 1;
    uint8_t ViewRef : 1;
    uint8_t ParChain : 1;
    uint8_t SelfRef : 1;
    uint8_t Spare : 4;
    uint8_t NumVueCols;
    int16_t ColSeq[1];           // view column index per key column, -1 when not shown
};
inline uint32_t CssXrefBytes(int n)
{
    return static_cast<uint32_t>(offsetof(s_CSS_Rel_ViewXref, ColSeq) + (n < 1 ? 1 : n) * sizeof(int16_t));
}
// A view's chains hold cross-references; the heads are typed for tables.
inline s_CSS_Rel_ViewXref*& CssXrefHead(s_CSS_Rel_Constraint*& head)
{
    return reinterpret_cast<s_CSS_Rel_ViewXref*&>(head);
}

// Limits of the key resolution: both sides of a constraint together, and
// one side of a view cross-reference.
constexpr int CSS_MAX_CON_COLS = 128;
constexpr int CSS_MAX_XREF_COLS = 64;

// ---- csscccid: the relationship links of creators --------------------------------
int16_t CSSCacheBldCidRLink(const char* pDBAliasName, const char* pQualName, const char* pCidName,
                            s_CSS_IntCID** ppCidEle);
int16_t CSSCacheBldGenRLink(void);
// A DB2 for MVS creator's DBMS links and its shadows in the directory
// brought back into step with the catalog (after a 7072, or a 7012 on a DB2
// for MVS alias).
int16_t CSSCacheRefCidRLink(s_CSS_IntCID* pCid);
// Whether a constraint build's code asks for that refresh: 7072, or 7012 on
// a DB2 for MVS alias.
inline bool CssMvsRefreshAsked(int16_t rc, const s_CSS_IntDBAlias* dba)
{
    return rc == CSSERR_BADTIMESTAMP || (rc == CSSERR_FK_NOT_FOUND && dba && dba->DBMSType == DBMS_DB2MVS);
}
// Where the alias folds names, a directory relationship ('P') may be
// stored under a spelling of its dependent creator, table or name other
// than the cache's: the directory's own spelling of the one named, found
// in any case; false when the alias does not fold or holds none.
struct CssDirNames {
    std::string Cid, Tbl, Rel;
};
bool CssDirSpelling(const s_CSS_IntDBAlias* dba, const char* cid, const char* tbl, const char* rel, CssDirNames* out);
// The creator chains of the given aliases for write. A thread that holds
// other creator chains, or needs more than one, gives all of them up and
// takes them again in the order of their handles (those asked for write,
// the others as they were held), so threads that build across aliases never
// wait for each other in a circle. NB: what the caller read under the chains
// it let go must be found anew: CssLetGoCount tells whether it did.
int16_t CssHoldCreatorChains(const std::vector<s_CSS_IntDBAlias*>& aliases);
// Whether the generic links have been read (under the generic build's guard).
bool CssGenLinksBuilt();

// ---- csscccon: constraints ----------------------------------------------------------
int16_t CSSCacheBldCon(s_CSS_Rel_Link* pRLnk);
int16_t CSSCacheBldConSet(const char* pDBAliasName, const char* pCIDName, const char* pTblName, s_CSS_IntTbl** ppTbl);
int16_t CSSCacheBldConXref(s_CSS_IntTbl* pTbl);
int16_t CSSCacheCpyConDtl(s_CSS_Rel_Link* pRLnk, s_CSS_IntTbl* pPTar, s_CSS_IntTbl* pDTar, s_CSS_Rel_ViewXref* pPVxrf,
                          s_CSS_Rel_ViewXref* pDVxrf, RDB_RelData* pRelData, KQT_HHEAP hRDBHeap);
int16_t CSSCacheDelCon(s_CSS_Rel_Constraint* pCon);
int16_t CSSCacheDelConSet(s_CSS_IntTbl* pTbl, char Type);
// Before creators or tables are deleted: every link and constraint that
// points at them is taken off the chains of the records that survive them
// (other creators, other aliases), under those aliases' creator chains held
// for write. A surviving creator that loses a DBMS or directory link reads
// its links again when next asked. NB: the caller holds the DB alias chain
// for write, so no operation reads the chains meanwhile.
int16_t CssDetachRelations(const std::vector<s_CSS_IntCID*>& cids, const std::vector<s_CSS_IntTbl*>& tbls);
// A DBMS link taken off both creators' chains (its constraint deleted
// first) and marked dropped (CssMarkDropped). NB: the caller holds the
// creator chains of the link's aliases for write.
void CssDropDbmsLink(s_CSS_Rel_Link* pRLnk);
// The DBMS links of the creators read again on next use: every DBMS link of
// theirs is dropped (once, though two chains reach it), the creators at its
// other end read their links again too, and their directory links that the
// new builds would make again (the other creator reads its links again or
// has not read them) are unlinked, so that each link is made once. The
// result is the number of links dropped, -1 when the creator chains of a
// directory link's other alias cannot be had. NB: the caller holds their
// alias's creator chain for write.
int CssForgetDbmsLinks(const std::vector<s_CSS_IntCID*>& cids);
// The cross-check of the cache: every creator, table, constraint and view a
// record reachable from the alias chain points at is reachable too (links
// and constraints, view and base table lists, view columns, cross-references,
// model links). Each stale pointer is traced ("EXCP"); the result is their
// number. NB: reads everything unlocked; only for a thread that holds the DB
// alias chain for write, or none running beside it (tests).
int CssCacheCheck();

// ---- cssccrel: relationship location and keys ------------------------------------------
int16_t CSSCacheLocRel(char Type, uint8_t Mode, const char* pDBAliasName, const char* pCreatorID,
                       const char* pTableName, const char* pRelName, s_CSS_Rel_Link** ppRLink);
int16_t CSSBldRelKeys(const char* p1stDBAlias, const char* p1stCIDName, const char* p1stTblName,
                      const char* p2ndDBAlias, const char* p2ndCIDName, const char* p2ndTblName, const char* pRelName,
                      uint8_t Complete, uint8_t Detail, s_CSSRelList** ppRelList, KQT_HRTN* phRDBMem);
int16_t CSSBldRelEnt(s_CSS_Rel_Constraint* pCon, s_CSS_Rel_ViewXref* pPVxr, s_CSS_Rel_ViewXref* pDVxr,
                     s_CSS_IntTbl* pPVTbl, s_CSS_IntTbl* pDVTbl, void* pUserHandle, s_CSSRelListEnt** ppRent,
                     uint8_t Detail, uint8_t Reverse, KQT_HHEAP hRDBHeap);
// The table's model links made from the generic links (a table cache function).
int16_t CSSCacheBldTblRLink(s_CSS_IntTbl* pTbl);

// ---- cssccrel: notices, a view's base tables, FK lists ------------------------------------
int16_t CSSRelDefNotify(char Action, char Type, const char* pDepDBAliasName, const char* pDepCreatorID,
                        const char* pDepTableName, const char* pParDBAliasName, const char* pParCreatorID,
                        const char* pParTableName, const char* pRelName);
int16_t CSSBldBaseTbl(s_CSS_Rel_TblHdr* pThdr, s_CSS_IntTbl* pTbl);
int16_t CSSAddFKList(s_CSS_Rel_TblHdr* pThdr, s_CSS_Rel_Link* pRLnk);

// ---- csscrel0: the operations ------------------------------------------------------------
int16_t CSSTblFK(s_CSS_FKData* pFK, uint8_t Detail, CSS_PHRTN phRDBMem);
int16_t CSSGetRel(const char* p1stDBAlias, const char* p1stCIDName, const char* p1stTblName, const char* p2ndDBAlias,
                  const char* p2ndCIDName, const char* p2ndTblName, const char* pRelName, s_CSSRelList** ppRelList,
                  CSS_PHRTN phRDBMem);
int16_t CSSRelKeys(const char* p1stDBAlias, const char* p1stCIDName, const char* p1stTblName, const char* p2ndDBAlias,
                   const char* p2ndCIDName, const char* p2ndTblName, uint8_t Complete, uint8_t Detail,
                   s_CSSRelList** ppRelList, CSS_PHRTN phRDBMem);
int16_t CSSFKList(const char* pDBAlias, const char* pSelCIDName, const char* pSelTblName, const char* pSelRelName,
                  uint8_t FKType, s_CSSFKList** ppFKL, CSS_PHRTN phRDBMem);
int16_t CSSMergeRels(uint8_t Detail, uint8_t RelType, s_CSSRelTblList* pRelTbls, CSS_PHRTN phRDBMem);
// The rule of every request that answers the relationships of a set of
// tables: 0 when every entry's relationships could be built; else the code
// of the first entry that failed (of those that failed with `rc`, when one
// did), with "Tbl=A.C.T rc=N" pushed above the record the error area holds
// (CSSMergeRels leaves the first failed entry's there).
int16_t CssRelSetFailure(ENV_ThrdDesc* td, const s_CSSRelTblList* list, int16_t rc = 0);
// A link whose constraint build failed keeps its code and record: this puts
// them in the thread's error area and answers the code (0: the link keeps
// none). Walks pass such a link over; a request for it answers this.
int16_t CssAnswerLinkBuild(ENV_ThrdDesc* td, const s_CSS_Rel_Link* l);

// ---- csscrel2: the DB2 for MVS relationship copy in the directory -------------------------------
int16_t CSSBldMVSRels(const char* pDBAlias, int16_t* pRelCount);
int16_t CSSRemMVSRels(const char* pDBAlias, int16_t* pRelCount);

// ---- csscrel1: relationships among table sets ----------------------------------------------
int16_t CSSRelTbls(const char* pDBAlias, const char* pCIDName, const char* pTblName, s_CSSRelTblList* pRelTblList);
int16_t CSSAllTblRels(const char* pDBAlias, const char* pCIDName, const char* pTblName, const char* pSelDBAlias,
                      const char* pSelCIDName, const char* pSelTblName, const char* pSelRelName, uint8_t RelType,
                      uint8_t GetAll, s_CSSFKList** pp1stFKlt, CSS_PHRTN phRDBMem);
int16_t CSSAllRelTbls(const char* pDBAlias, const char* pCIDName, const char* pTblName, s_CSSTblRelList* pExclList,
                      const char* pSelDBAlias, const char* pSelCIDName, const char* pSelTblName, uint8_t BaseTblFlag,
                      uint8_t Direction, s_CSSTblRelList** ppTblList, CSS_PHRTN phRDBMem);
