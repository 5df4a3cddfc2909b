// cssddlor.h - the Oracle part of a table's data definition object: the
// table part s_Oracle9i_Tbl (DbmsData.ORA9i of s_CSSDDL_Table) and the
// parts the Oracle drivers hang on it from the build's heap (supplemental
// log groups, the partition tree with its LOBs and sub-partition
// templates, the index-organised base and overflow, the LOB columns); the
// index part s_Oracle9i_Idx with its partition tree and bitmap join lists,
// and the unique key part s_Oracle9i_Unq.
//
// Every part begins with its chain or parent pointer and the common head
// (CSSDDL_HEAD), which the data definition services use and the drivers
// leave zero. Names are sunk texts; table space links are not written.
#pragma once

#include "cssddl.h"

#include <cstddef>

extern "C" {

struct s_CSSDDL_Tableclscol {
    int16_t ColCnt;
    const char* pColName[1];     // ColCnt entries: the cluster key columns in key order
};

// The storage fields the parts share.
#define CSSDDL_ORA_STORAGE                           \
    int32_t PctFree, PctUsed, InitTran, MaxTran;     \
    int64_t InitExt, NextExt;                        \
    int32_t MinExt, MaxExt, PctIncr, FreeList, FreeGrp

struct s_CSSDDL_OraSuppLog {
    s_CSSDDL_OraSuppLog* pNext;
    CSSDDL_HEAD;
    s_CSSDDL_Table* pTbl;
    const char* pName;
    int16_t ColCnt;
    char Always;
    const char* pColName[1];     // ColCnt entries
};

struct s_CSSDDL_TblPBaseOra8i;
struct s_CSSDDL_TblPKeysOra8i {
    s_CSSDDL_TblPBaseOra8i* pTblBase;
    CSSDDL_HEAD;
    int32_t NumCols;
    const char* pColName[1];     // entry k-1: the key column at position k
};
struct s_CSSDDL_TblPLobOra8i {
    s_CSSDDL_TblPLobOra8i* pNext;
    CSSDDL_HEAD;
    const char* pColName;
    void* pSTblSpc;
    const char* pSTSName;
    const char* pLOBSName;
    int32_t Chunk, PctVers;
    int64_t SInitExt, SNextExt;
    int32_t TsBlkSize, SMinExt, SMaxExt, SPctIncr, SFreeList, SFreeGrp;
    char RowStg, Cache, SLogging, SBufPool, SSysName;
};
struct s_CSSDDL_TblPSlotOra8i;
struct s_CSSDDL_TblSubPSlotOra8i {
    s_CSSDDL_TblSubPSlotOra8i* pNext;
    CSSDDL_HEAD;
    s_CSSDDL_TblPSlotOra8i* pParSlot;
    s_CSSDDL_TblPLobOra8i* pSubPartLOB;
    const char* pSubPartName;
    int32_t SubPartId;
    CSSDDL_ORA_STORAGE;
    void* pTblSpc;
    const char* pTSName;
    char Logging, BufPool, SysName;
    int32_t HiBoundLen;
    const char* pHiBoundVal;
};
struct s_CSSDDL_TblPSlotOra8i {
    s_CSSDDL_TblPSlotOra8i* pNext;
    CSSDDL_HEAD;
    s_CSSDDL_TblPBaseOra8i* pTblBase;
    int32_t PartId;
    CSSDDL_ORA_STORAGE;
    const char* pPartName;
    void* pTblSpc;
    const char* pTSName;
    int32_t HiBoundLen;
    char Logging, BufPool, SysName;
    const char* pHiBoundVal;
    s_CSSDDL_TblPLobOra8i* pPartLOB;
    s_CSSDDL_TblSubPSlotOra8i* pSubPartSlot;
    int32_t NumSubParts;
    char Compress;
};
struct s_CSSDDL_SubPTemplateOra {
    s_CSSDDL_SubPTemplateOra* pNext;
    CSSDDL_HEAD;
    const char* pName;
    const char* pTSName;
    const char* pHiBoundVal;     // the text stored right after the part
};
struct s_CSSDDL_TblPBaseOra8i {
    s_CSSDDL_Table* pTblBase;
    CSSDDL_HEAD;
    s_CSSDDL_TblPKeysOra8i* pPartKeys;
    s_CSSDDL_TblPSlotOra8i* pPartSlot;
    int32_t SlotCnt, KeyCnt;
    CSSDDL_ORA_STORAGE;
    void* pTblSpc;
    const char* pTSName;
    char Logging, BufPool, PLobSeg;
    char PartType;               // 'R' range, 'H' hash, 'C' composite, 'L' list, 'U'
    int32_t DefSubPartCnt, SubPartKeyCnt;
    s_CSSDDL_TblPKeysOra8i* pSubPartKeys;
    s_CSSDDL_TblPLobOra8i* pDefPartLOB;
    char Compress;               // 'Y', 'N', 'U'
    char SubPartType;            // 'H' hash, 'L' list, 'U'
    int32_t NumTemplates;
    s_CSSDDL_SubPTemplateOra* pSubTemplate;
};
struct s_CSSDDL_TblIOTBOra {
    s_CSSDDL_Table* pTblBase;
    CSSDDL_HEAD;
    int32_t PctFree, PctThres, InitTran, MaxTran;
    int64_t InitExt, NextExt;
    int32_t MinExt, MaxExt, PctIncr, FreeList, FreeGrp;
    const char* pInclCol;
    void* pTblSpc;
    const char* pTSName;
    char Logging, BufPool, Mapping;
    int32_t Compress;            // prefix column count
};
struct s_CSSDDL_TblIOTOOra {
    s_CSSDDL_Table* pTblBase;
    CSSDDL_HEAD;
    CSSDDL_ORA_STORAGE;
    void* pTblSpc;
    const char* pTSName;
    char Logging, BufPool;
};
struct s_CSSDDL_TblLOBOra {
    s_CSSDDL_TblLOBOra* pNext;
    CSSDDL_HEAD;
    s_CSSDDL_Table* pTblBase;
    const char* pColName;
    void* pSTblSpc;
    const char* pSTSName;
    const char* pLOBSName;
    int32_t Chunk, PctVers;
    int64_t SInitExt, SNextExt;
    int32_t SMinExt, SMaxExt, SPctIncr, SFreeList, SFreeGrp;
    char RowStg, Cache, SLogging, SBufPool;
    void* pITblSpc;
    const char* pITSName;
    const char* pLOBIName;
    int32_t InitTran, MaxTran;
    int64_t IInitExt, INextExt;
    int32_t IMinExt, IMaxExt, IPctIncr, IFreeList, IFreeGrp;
    char ILogging, IBufPool, SSysName, ISysName, Retention;
    int32_t Freepools;
};

// The Oracle 9 part of a table object (DbmsData.ORA9i).
struct s_Oracle9i_Tbl {
    void* pCluster;
    s_CSSDDL_Tableclscol* pTblClsCol;
    const char* pClsName;
    int32_t PctFree, PctUsed, InitTran, MaxTran;
    int64_t InitExt, NextExt;
    int32_t MinExt, MaxExt, PctIncr, FreeList, FreeLGrp, Parallel, ParaInst;
    char Cache, TblType, Logged, BufPool, LobSeg;
    s_CSSDDL_TblPBaseOra8i* pTblPart;
    s_CSSDDL_TblIOTBOra* pIOTBase;
    s_CSSDDL_TblIOTOOra* pIOTOver;
    s_CSSDDL_TblLOBOra* pLOBDesc;
    char RowMove, Monitor, RowDepend;
    s_CSSDDL_OraSuppLog* pSupp;
    char Compress;
};
static_assert(sizeof(s_Oracle9i_Tbl) <= CSSDDL_DBMS_AREA);
inline s_Oracle9i_Tbl* CssDdlOra9i(s_CSSDDL_Table* t) { return reinterpret_cast<s_Oracle9i_Tbl*>(t->DbmsData.Area); }
// The Oracle 8.1.5 part of a table object (DbmsData.ORA8i): the 9 part's
// fields up to Monitor, without row dependencies, log groups or compression.
struct s_Oracle8i_Tbl {
    void* pCluster;
    s_CSSDDL_Tableclscol* pTblClsCol;
    const char* pClsName;
    int32_t PctFree, PctUsed, InitTran, MaxTran;
    int64_t InitExt, NextExt;
    int32_t MinExt, MaxExt, PctIncr, FreeList, FreeLGrp, Parallel, ParaInst;
    char Cache, TblType, Logged, BufPool, LobSeg;
    s_CSSDDL_TblPBaseOra8i* pTblPart;
    s_CSSDDL_TblIOTBOra* pIOTBase;
    s_CSSDDL_TblIOTOOra* pIOTOver;
    s_CSSDDL_TblLOBOra* pLOBDesc;
    char RowMove, Monitor;
};
// The two parts agree field for field up to Monitor.
static_assert(offsetof(s_Oracle8i_Tbl, Monitor) == offsetof(s_Oracle9i_Tbl, Monitor) &&
              offsetof(s_Oracle8i_Tbl, pTblPart) == offsetof(s_Oracle9i_Tbl, pTblPart));
inline s_Oracle8i_Tbl* CssDdlOra8i(s_CSSDDL_Table* t) { return reinterpret_cast<s_Oracle8i_Tbl*>(t->DbmsData.Area); }

// The Oracle 8.0.3 partition parts: a base, its key list and its
// partitions, each the 8.1.5 part cut short (no partition LOB flag or
// type, sub-partitions, LOBs, templates or compression).
struct s_CSSDDL_TblPBaseOra;
struct s_CSSDDL_TblPKeysOra {
    s_CSSDDL_TblPBaseOra* pTblBase;
    CSSDDL_HEAD;
    int32_t NumCols;
    const char* pColName[1];     // entry k-1: the key column at position k
};
struct s_CSSDDL_TblPSlotOra {
    s_CSSDDL_TblPSlotOra* pNext;
    CSSDDL_HEAD;
    s_CSSDDL_TblPBaseOra* pTblBase;
    int32_t PartId;
    CSSDDL_ORA_STORAGE;
    const char* pPartName;
    void* pTblSpc;
    const char* pTSName;
    int32_t HiBoundLen;
    char Logging, BufPool, SysName;
    const char* pHiBoundVal;
};
struct s_CSSDDL_TblPBaseOra {
    s_CSSDDL_Table* pTblBase;
    CSSDDL_HEAD;
    s_CSSDDL_TblPKeysOra* pPartKeys;
    s_CSSDDL_TblPSlotOra* pPartSlot;
    int32_t SlotCnt, KeyCnt;
    CSSDDL_ORA_STORAGE;
    void* pTblSpc;
    const char* pTSName;
    char Logging, BufPool;
};
static_assert(offsetof(s_CSSDDL_TblPBaseOra, BufPool) == offsetof(s_CSSDDL_TblPBaseOra8i, BufPool) &&
              offsetof(s_CSSDDL_TblPSlotOra, pHiBoundVal) == offsetof(s_CSSDDL_TblPSlotOra8i, pHiBoundVal) &&
              offsetof(s_CSSDDL_TblPKeysOra, pColName) == offsetof(s_CSSDDL_TblPKeysOra8i, pColName));

// The Oracle 8.0.3 part of a table object (DbmsData.ORA8): the 9 part's
// fields up to pLOBDesc, its partition base 8.0.3's own.
struct s_Oracle8_Tbl {
    void* pCluster;
    s_CSSDDL_Tableclscol* pTblClsCol;
    const char* pClsName;
    int32_t PctFree, PctUsed, InitTran, MaxTran;
    int64_t InitExt, NextExt;
    int32_t MinExt, MaxExt, PctIncr, FreeList, FreeLGrp, Parallel, ParaInst;
    char Cache, TblType, Logged, BufPool, LobSeg;
    s_CSSDDL_TblPBaseOra* pTblPart;
    s_CSSDDL_TblIOTBOra* pIOTBase;
    s_CSSDDL_TblIOTOOra* pIOTOver;
    s_CSSDDL_TblLOBOra* pLOBDesc;
};
static_assert(offsetof(s_Oracle8_Tbl, pTblPart) == offsetof(s_Oracle9i_Tbl, pTblPart) &&
              offsetof(s_Oracle8_Tbl, LobSeg) == offsetof(s_Oracle9i_Tbl, LobSeg) &&
              sizeof(s_Oracle8_Tbl) == offsetof(s_Oracle9i_Tbl, RowMove));
inline s_Oracle8_Tbl* CssDdlOra8(s_CSSDDL_Table* t) { return reinterpret_cast<s_Oracle8_Tbl*>(t->DbmsData.Area); }

// The Oracle 7.3 part of a table object (DbmsData.ORA7): the 9 part's
// fields up to Cache, which is 'Y' or 'N'.
struct s_Oracle7_Tbl {
    void* pCluster;
    s_CSSDDL_Tableclscol* pTblClsCol;
    const char* pClsName;
    int32_t PctFree, PctUsed, InitTran, MaxTran;
    int64_t InitExt, NextExt;
    int32_t MinExt, MaxExt, PctIncr, FreeList, FreeLGrp, Parallel, ParaInst;
    char Cache;
};
inline s_Oracle7_Tbl* CssDdlOra7(s_CSSDDL_Table* t) { return reinterpret_cast<s_Oracle7_Tbl*>(t->DbmsData.Area); }

// ---- the Oracle part of an index and of a unique key --------------------------------
// A bitmap join index's join columns and join predicates. The entries are
// the same in the cache and in the object (sunk names).
struct s_ddlorajoin_col {
    const char* pOwn;
    const char* pTbl;
    const char* pCol;
    char Order;                  // 'A' or 'D'
};
struct s_ddlorajoin_pred {
    int32_t T1Inst, T2Inst, Oper;
    const char* pT1Own;
    const char* pT1Tbl;
    const char* pT1Col;
    const char* pT2Own;
    const char* pT2Tbl;
    const char* pT2Col;
};
struct s_CSSDDL_OraJoinCols {
    s_CSSDDL_Index* pIdxBase;
    CSSDDL_HEAD;
    int32_t NumCols;
    s_ddlorajoin_col Col[1];     // NumCols entries
};
struct s_CSSDDL_OraJoinPred {
    s_CSSDDL_Index* pIdxBase;
    CSSDDL_HEAD;
    int32_t NumPred;
    s_ddlorajoin_pred Pred[1];   // NumPred entries
};

struct s_CSSDDL_IdxPBaseOra8i;
struct s_CSSDDL_IdxPKeysOra8i {
    s_CSSDDL_IdxPBaseOra8i* pIdxBase;
    CSSDDL_HEAD;
    int32_t NumCols;
    const char* pColName[1];     // entry k-1: the key column at position k
};
struct s_CSSDDL_IdxPSlotOra8i;
struct s_CSSDDL_IdxSubPSlotOra8i {
    s_CSSDDL_IdxSubPSlotOra8i* pNext;
    CSSDDL_HEAD;
    s_CSSDDL_IdxPSlotOra8i* pParSlot;
    int32_t SubPartId;
    CSSDDL_ORA_STORAGE;
    const char* pSubPartName;
    void* pTblSpc;
    const char* pTSName;
    char Logging, BufPool, SysName;
};
struct s_CSSDDL_IdxPSlotOra8i {
    s_CSSDDL_IdxPSlotOra8i* pNext;
    CSSDDL_HEAD;
    s_CSSDDL_IdxPBaseOra8i* pIdxBase;
    int32_t PartId;
    CSSDDL_ORA_STORAGE;
    const char* pPartName;
    void* pTblSpc;
    const char* pTSName;
    int32_t HiBoundLen;
    char Logging, BufPool, SysName, Compress;
    const char* pHiBoundVal;
    s_CSSDDL_IdxSubPSlotOra8i* pSubPartSlot;
    int32_t NumSubParts;
};
struct s_CSSDDL_IdxPBaseOra8i {
    s_CSSDDL_Index* pIdxBase;
    CSSDDL_HEAD;
    s_CSSDDL_IdxPKeysOra8i* pPartKeys;
    s_CSSDDL_IdxPKeysOra8i* pSubPartKeys;
    s_CSSDDL_IdxPSlotOra8i* pPartSlot;
    int32_t SlotCnt, KeyCnt, SubPartKeyCnt, DefSubPartCnt;
    CSSDDL_ORA_STORAGE;
    void* pTblSpc;
    const char* pTSName;
    char Mode;                   // 'G' global, else local
    char Align, Logging, BufPool;
    char Type;                   // 'R' range, 'H' hash, 'C' composite, 'U'
};

// The Oracle 9 part of an index object (DbmsData.ORA9i); extents in bytes.
struct s_Oracle9i_Idx {
    int32_t PctFree, InitTran, MaxTran;
    int64_t InitExt, NextExt;
    int32_t MinExt, MaxExt, PctIncr, FreeList, FreeLGrp;
    void* pTblSpc;
    const char* pTSName;
    const char* pClsName;
    void* pCls;
    char Type, Logging, Partition, BufPool, RevFlag;
    int32_t Degree, ParaInst;
    s_CSSDDL_IdxPBaseOra8i* pPartBase;
    char Validated;
    int32_t Compress;
    char Functional;
    s_CSSDDL_OraJoinCols* pJoinCols;
    s_CSSDDL_OraJoinPred* pJoinPred;
};
static_assert(sizeof(s_Oracle9i_Idx) <= CSSDDL_DBMS_AREA);
inline s_Oracle9i_Idx* CssDdlOra9iIdx(s_CSSDDL_Index* x) { return reinterpret_cast<s_Oracle9i_Idx*>(x->DbmsData.Area); }

// The Oracle 8.1.5 part of an index object (DbmsData.ORA8i): the 9 part
// without its join columns and predicates.
struct s_Oracle8i_Idx {
    int32_t PctFree, InitTran, MaxTran;
    int64_t InitExt, NextExt;
    int32_t MinExt, MaxExt, PctIncr, FreeList, FreeLGrp;
    void* pTblSpc;
    const char* pTSName;
    const char* pClsName;
    void* pCls;
    char Type, Logging, Partition, BufPool, RevFlag;
    int32_t Degree, ParaInst;
    s_CSSDDL_IdxPBaseOra8i* pPartBase;
    char Validated;
    int32_t Compress;
    char Functional;
};
static_assert(offsetof(s_Oracle8i_Idx, Validated) == offsetof(s_Oracle9i_Idx, Validated) &&
              offsetof(s_Oracle8i_Idx, Functional) == offsetof(s_Oracle9i_Idx, Functional) &&
              sizeof(s_Oracle8i_Idx) <= offsetof(s_Oracle9i_Idx, pJoinCols));

// The Oracle 9 part of a unique key object (DbmsData.ORA9i).
struct s_Oracle9i_Unq {
    const char* pTSName;
    int32_t PctFree, InitTran, MaxTran;
    int64_t InitExt, NextExt;
    int32_t MinExt, MaxExt, PctIncr, FreeList, FreeLGrp;
    char Logging, BufPool, Deferrable, DeferInitial, Validated, Unique;
    const char* pIdxCid;
    const char* pIdxName;
};
static_assert(sizeof(s_Oracle9i_Unq) <= CSSDDL_DBMS_AREA);
inline s_Oracle9i_Unq* CssDdlOra9iUnq(s_CSSDDL_UnqKey* u) { return reinterpret_cast<s_Oracle9i_Unq*>(u->DbmsData.Area); }

// The Oracle 8.0.3 part of an index object and the 8.0.3 and 8.1.5 part of
// a unique key object (DbmsData.ORA8): the 9 parts cut after pPartBase (no
// validated state, compression, functional flag or join parts) and after
// Validated (no Unique, index creator or index name).
struct s_CSSDDL_IdxPBaseOra;
struct s_Oracle8_Idx {
    int32_t PctFree, InitTran, MaxTran;
    int64_t InitExt, NextExt;
    int32_t MinExt, MaxExt, PctIncr, FreeList, FreeLGrp;
    void* pTblSpc;
    const char* pTSName;
    const char* pClsName;
    void* pCls;
    char Type, Logging, Partition, BufPool, RevFlag;
    int32_t Degree, ParaInst;
    s_CSSDDL_IdxPBaseOra* pPartBase;
};
struct s_Oracle8_Unq {
    const char* pTSName;
    int32_t PctFree, InitTran, MaxTran;
    int64_t InitExt, NextExt;
    int32_t MinExt, MaxExt, PctIncr, FreeList, FreeLGrp;
    char Logging, BufPool, Deferrable, DeferInitial, Validated;
};
// Each agrees with the 9 part field for field as far as it goes.
static_assert(offsetof(s_Oracle8_Idx, pPartBase) == offsetof(s_Oracle9i_Idx, pPartBase) &&
              offsetof(s_Oracle8_Idx, Degree) == offsetof(s_Oracle9i_Idx, Degree) &&
              offsetof(s_Oracle8_Idx, Type) == offsetof(s_Oracle9i_Idx, Type) &&
              sizeof(s_Oracle8_Idx) == offsetof(s_Oracle9i_Idx, Validated));
static_assert(offsetof(s_Oracle8_Unq, Validated) == offsetof(s_Oracle9i_Unq, Validated) &&
              offsetof(s_Oracle8_Unq, InitExt) == offsetof(s_Oracle9i_Unq, InitExt) &&
              sizeof(s_Oracle8_Unq) <= offsetof(s_Oracle9i_Unq, pIdxCid));

// The Oracle 8.0.3 partition parts of an index object: a base, its key
// list (global indexes) and its partitions; the storage without PctUsed and
// free list groups, the partitioning type the catalog's letter.
#define CSSDDL_ORA_IDX_STORAGE                   \
    int32_t PctFree, InitTran, MaxTran;          \
    int64_t InitExt, NextExt;                    \
    int32_t MinExt, MaxExt, PctIncr, FreeList
struct s_CSSDDL_IdxPKeysOra {
    s_CSSDDL_IdxPBaseOra* pIdxBase;
    CSSDDL_HEAD;
    int32_t NumCols;
    const char* pColName[1];     // entry k-1: the key column at position k
};
struct s_CSSDDL_IdxPSlotOra {
    s_CSSDDL_IdxPSlotOra* pNext;
    CSSDDL_HEAD;
    s_CSSDDL_IdxPBaseOra* pIdxBase;
    int32_t PartId;
    CSSDDL_ORA_IDX_STORAGE;
    const char* pPartName;
    void* pTblSpc;
    const char* pTSName;
    int32_t HiBoundLen;
    char Logging, BufPool, SysName;
    const char* pHiBoundVal;
};
struct s_CSSDDL_IdxPBaseOra {
    s_CSSDDL_Index* pIdxBase;
    CSSDDL_HEAD;
    s_CSSDDL_IdxPKeysOra* pPartKeys;
    s_CSSDDL_IdxPSlotOra* pPartSlot;
    int32_t SlotCnt, KeyCnt;
    CSSDDL_ORA_IDX_STORAGE;
    void* pTblSpc;
    const char* pTSName;
    char Type, Mode, Align, Logging, BufPool;
};

// ---- the Oracle parts of columns, keys, relationships and sequences ------------------
struct s_Oracle9i_Col {
    const char* pNNConName;      // the NOT NULL constraint's name, or null
};
// The primary key (DbmsData.ORA9i): its index's storage, extents in bytes.
struct s_Oracle9i_Pkd {
    const char* pTSName;
    int32_t PctFree, InitTran, MaxTran;
    int64_t InitExt, NextExt;
    int32_t MinExt, MaxExt, PctIncr, FreeList, FreeLGrp;
    char Logging, BufPool, Deferrable, DeferInitial, Validated;
};
struct s_Oracle8_Chk {
    char Deferrable, DeferInitial, Validated;
};
struct s_Oracle8_Syn {
    const char* pDBLink;         // the database link, or null
    char Public;
};
struct s_Oracle8_Rel {
    char DeleteRule, Deferrable, DeferInitial, Validated;
};
struct s_Oracle8_Seq {
    const char* pIncrVal;
    const char* pMinVal;
    const char* pMaxVal;
    int32_t Cache;
    char Cycle, Order, NoMin, NoMax;
};
static_assert(sizeof(s_Oracle9i_Pkd) <= CSSDDL_DBMS_AREA && sizeof(s_Oracle8_Seq) <= CSSDDL_DBMS_AREA);

// The Oracle 7.3 parts (DbmsData.ORA7): an index's storage, a unique or a
// primary key's (its index's storage, extents in bytes), a relationship's
// delete rule; a check's part is spare bytes nothing writes.
struct s_Oracle7_Idx {
    int32_t PctFree, InitTran, MaxTran;
    int64_t InitExt, NextExt;
    int32_t MinExt, MaxExt, PctIncr, FreeList, FreeLGrp;
    void* pTblSpc;
    const char* pTSName;
    const char* pClsName;
    void* pCls;
    char Type;
};
// A unique and a primary key's parts are alike: the 9 parts' fields up to
// FreeLGrp.
struct s_Oracle7_Key {
    const char* pTSName;
    int32_t PctFree, InitTran, MaxTran;
    int64_t InitExt, NextExt;
    int32_t MinExt, MaxExt, PctIncr, FreeList, FreeLGrp;
};
typedef s_Oracle7_Key s_Oracle7_Unq;
typedef s_Oracle7_Key s_Oracle7_Pkd;
struct s_Oracle7_Rel {
    char DeleteRule;
    char Spare[3];
};
struct s_Oracle7_Chk {
    char Spare[4];
};
}  // extern "C"

// The Oracle part T of a data definition object.
template <class T, class O>
T* CssDdlOraPart(O* o)
{
    return reinterpret_cast<T*>(o->DbmsData.Area);
}
