// cssd2mv.h - the DB2 for MVS parts of the shared records: what the 6.1, 5.1
// and 4.1 drivers keep in a table's auxiliary area (TblAux of a table
// request, DBMSAuxData of the cached table) and in a data definition table's
// DbmsData. Each release fills the member of its own; 5.1 holds every 6.1
// field, 4.1 every one but Ccsid, in the same order, so a reader of one
// release's member finds what the others wrote.
#pragma once

#include "cssddl.h"
#include "cssddldb2.h"
#include "cssspc.h"
#include "cssvec.h"

#include <cstddef>
#include <cstring>

extern "C" {

struct s_CSSIntTsp;
struct s_CSSIntIdx;
struct s_CSS_IntTbl;

// One LOB auxiliary object (one per partition) of a BLOB or CLOB column,
// from the cache's record heap; texts are sunk. The table space and the
// index are resolved when the table is internalised.
struct s_CSSINT_MVSDB2LobPart {
    s_CSSINT_MVSDB2LobPart* pNext;
    int16_t PartitionNumber;
    const char* pDBName;
    const char* pTSName;
    s_CSSIntTsp* pTablespace;
    const char* pAuxTblCreatorID;
    const char* pAuxTblName;
    const char* pIXCreatorID;
    const char* pIXName;
    s_CSSIntIdx* pIndex;
    s_CSS_IntTbl* pAuxTbl;   // the auxiliary table's record, once registered
};

// The DB2 for MVS 6.1 part of a column element (CSS_ColEle.DBMS).
struct s_Db261_ColRec {
    char ForBit;             // 'B': bit data
    char Generated;          // 'A' always, 'D' by default, ' ' not generated
    char StartVal[33];
    char MinVal[33];
    char MaxVal[33];
    int32_t Increment;
    int32_t Cache;
    char Cycle;
    char Order;
    char UdtCid[CSS_NAME_LEN];
    char UdtName[CSS_NAME_LEN];
    s_CSSINT_MVSDB2LobPart* pLobParts;
};

// The DB2 for MVS 6.1 part of a cached column (s_CSS_IntAuxCol.DBMS).
struct s_Db261_Col {
    const char* pFieldProc;
    const char* pFieldParm;
    char ForBit;
    char Generated;
    const char* pStartVal;
    const char* pMinVal;
    const char* pMaxVal;
    int32_t Increment;
    int32_t Cache;
    char Cycle;
    char Order;
    s_CSSINT_MVSDB2LobPart* pLobParts;
};

// The DB2 for MVS part of a table (TblAux.DBMS, DBMSAuxData.DBMS).
struct s_AuxDB261 {
    const char* pDBName;     // sunk
    const char* pTBSpace;    // sunk
    const char* pEditProc;   // sunk
    const char* pValidProc;  // sunk
    s_CSSIntTsp* pTblSpc;    // the cached table space
    int16_t KeyCols;
    int16_t KeyOBid;
    int16_t ChkCount;
    char Restrict;
    char Audit;
    char DataCapture;
    char Ccsid;
};
struct s_AuxDB251 {
    const char* pDBName;
    const char* pTBSpace;
    const char* pEditProc;
    const char* pValidProc;
    s_CSSIntTsp* pTblSpc;
    int16_t KeyCols;
    int16_t KeyOBid;
    int16_t ChkCount;
    char Restrict;
    char Audit;
    char DataCapture;
    char Ccsid;
};
struct s_AuxDB241 {
    const char* pDBName;
    const char* pTBSpace;
    const char* pEditProc;
    const char* pValidProc;
    s_CSSIntTsp* pTblSpc;
    int16_t KeyCols;
    int16_t KeyOBid;
    int16_t ChkCount;
    char Restrict;
    char Audit;
    char DataCapture;
};
union u_AuxMvsTbl {
    s_AuxDB261 DB261;
    s_AuxDB251 DB251;
    s_AuxDB241 DB241;
};

// The DB2 for MVS part of a data definition table (DbmsData).
struct s_Db2MVS61_Tbl {
    const char* pDBName;
    const char* pEditProc;
    const char* pValidProc;
    char Restrict;
    char Audit;
    char DataCap;
    char Ccsid;
};
struct s_Db2MVS51_Tbl {
    const char* pDBName;
    const char* pEditProc;
    const char* pValidProc;
    char Restrict;
    char Audit;
    char DataCap;
    char Ccsid;
};
struct s_Db2MVS41_Tbl {
    const char* pDBName;
    const char* pEditProc;
    const char* pValidProc;
    char Restrict;
    char Audit;
    char DataCap;
};
// One LOB auxiliary object of a data definition column (an identity
// column's record is the DB2 families' `s_CSSDDL_DB2IdentityCol`).
struct s_CSSDDL_MVSDB2LobPart {
    s_CSSDDL_MVSDB2LobPart* pNext;
    CSSDDL_HEAD;
    int16_t PartitionNumber;
    const char* pDBName;
    const char* pTSName;
    s_CSSDDL_Tablespace* pTablespace;
    const char* pAuxTblCreatorID;
    const char* pAuxTblName;
    const char* pIXCreatorID;
    const char* pIXName;
    s_CSSDDL_Index* pIndex;
};

// The DB2 for MVS part of a data definition column (DbmsData); 5.1 and 4.1
// keep only the field procedure and the bit-data code, at their 6.1 places.
struct s_Db2MVS61_Col {
    const char* pFieldProc;
    const char* pFieldParm;
    char ForBit;
    char Generated;
    s_CSSDDL_MVSDB2LobPart* pLobParts;
    s_CSSDDL_DB2IdentityCol* pIdentity;
};
struct s_Db2MVS51_Col {
    const char* pFieldProc;
    const char* pFieldParm;
    char ForBit;
};
typedef s_Db2MVS51_Col s_Db2MVS41_Col;
union u_Db2MVS_Col {
    s_Db2MVS61_Col MVS61;
    s_Db2MVS51_Col MVS51;
    s_Db2MVS41_Col MVS41;
};

// The DB2 for MVS part of a data definition distinct type (DbmsData); 5.1
// and 4.1 keep only Spare, at its 6.1 place.
struct s_Db2MVS61_Udt {
    char Compare;            // 'Y' or 'N'
    char ForBit;             // the subtype code
    char Ccsid;
    char Spare;
};
struct s_Db2MVS51_Udt {
    char Resv[3];
    char Spare;
};
typedef s_Db2MVS51_Udt s_Db2MVS41_Udt;
union u_Db2MVS_Udt {
    s_Db2MVS61_Udt MVS61;
    s_Db2MVS51_Udt MVS51;
    s_Db2MVS41_Udt MVS41;
};

// The DB2 for MVS part of a data definition alias (DbmsData): the location
// of the object it names, null for a local one.
struct s_Db2MVS61_Als {
    const char* pLocation;
};

union u_Db2MVS_Tbl {
    s_Db2MVS61_Tbl MVS61;
    s_Db2MVS51_Tbl MVS51;
    s_Db2MVS41_Tbl MVS41;
};

}  // extern "C"

inline s_Db261_ColRec* MvsColRec(CSS_ColEle* e) { return reinterpret_cast<s_Db261_ColRec*>(e->DBMS.Area); }
inline s_Db261_Col* MvsAuxCol(u_CSS_DbmsColArea& a) { return reinterpret_cast<s_Db261_Col*>(a.Area); }
inline u_AuxMvsTbl* MvsAuxTbl(s_CSS_IntAuxTbl* a) { return reinterpret_cast<u_AuxMvsTbl*>(a->DBMS.Area); }
inline u_Db2MVS_Col* MvsDdlCol(s_CSSDDL_Column* c) { return reinterpret_cast<u_Db2MVS_Col*>(c->DbmsData.Area); }
inline u_Db2MVS_Udt* MvsDdlUdt(s_CSSDDL_Datatype* t) { return reinterpret_cast<u_Db2MVS_Udt*>(t->DbmsData.Area); }
inline s_Db2MVS61_Als* MvsDdlAls(s_CSSDDL_Alias* a) { return reinterpret_cast<s_Db2MVS61_Als*>(a->DbmsData.Area); }
inline u_Db2MVS_Tbl* MvsDdlTbl(s_CSSDDL_Table* t) { return reinterpret_cast<u_Db2MVS_Tbl*>(t->DbmsData.Area); }

// The three releases' members share one layout, field for field.
#define CSS_MVS_SAME(U, a, b, c, m)                                              \
    static_assert(offsetof(U, a.m) == offsetof(U, b.m) && offsetof(U, a.m) == offsetof(U, c.m))
#define CSS_MVS_TBL(m) CSS_MVS_SAME(u_AuxMvsTbl, DB261, DB251, DB241, m)
CSS_MVS_TBL(pDBName);
CSS_MVS_TBL(pTBSpace);
CSS_MVS_TBL(pEditProc);
CSS_MVS_TBL(pValidProc);
CSS_MVS_TBL(pTblSpc);
CSS_MVS_TBL(KeyCols);
CSS_MVS_TBL(KeyOBid);
CSS_MVS_TBL(ChkCount);
CSS_MVS_TBL(Restrict);
CSS_MVS_TBL(Audit);
CSS_MVS_TBL(DataCapture);
#undef CSS_MVS_TBL
#define CSS_MVS_DDL(m) CSS_MVS_SAME(u_Db2MVS_Tbl, MVS61, MVS51, MVS41, m)
CSS_MVS_DDL(pDBName);
CSS_MVS_DDL(pEditProc);
CSS_MVS_DDL(pValidProc);
CSS_MVS_DDL(Restrict);
CSS_MVS_DDL(Audit);
CSS_MVS_DDL(DataCap);
#undef CSS_MVS_DDL
static_assert(offsetof(s_AuxDB261, Ccsid) == offsetof(s_AuxDB251, Ccsid));
static_assert(offsetof(s_Db2MVS61_Tbl, Ccsid) == offsetof(s_Db2MVS51_Tbl, Ccsid));
static_assert(offsetof(u_Db2MVS_Udt, MVS61.Spare) == offsetof(u_Db2MVS_Udt, MVS51.Spare) &&
              offsetof(u_Db2MVS_Udt, MVS61.Spare) == offsetof(u_Db2MVS_Udt, MVS41.Spare));
static_assert(sizeof(u_Db2MVS_Udt) <= CSSDDL_DBMS_AREA && sizeof(u_Db2MVS_Col) <= CSSDDL_DBMS_AREA);
#define CSS_MVS_COL(m) CSS_MVS_SAME(u_Db2MVS_Col, MVS61, MVS51, MVS41, m)
CSS_MVS_COL(pFieldProc);
CSS_MVS_COL(pFieldParm);
CSS_MVS_COL(ForBit);
#undef CSS_MVS_COL
static_assert(sizeof(u_AuxMvsTbl) <= CSS_AUX_TBL_AREA);
static_assert(sizeof(s_Db261_ColRec) <= CSS_AUX_COL_AREA && sizeof(s_Db261_Col) <= CSS_AUX_COL_AREA);
static_assert(sizeof(u_Db2MVS_Tbl) <= CSSDDL_DBMS_AREA);

// ---- indexes, keys and relationships ------------------------------------------------
extern "C" {

struct s_CSSDDL_TieDesc;
struct s_CSSIntStg;

// One partition of an index as read (GIdx, request 5), from the request's
// heap with room for its limit key: PartKeyLen bytes, then a terminating byte.
struct s_CSSInt_RecPartMvs {
    s_CSSInt_RecPartMvs* pNext;
    int16_t PartId;              // 0: the one record of a plain index
    int16_t Sparel;
    int32_t PriQty;
    int32_t SecQty;
    int16_t FreePage;
    int16_t PctFree;
    int16_t PartKeyLen;
    char StorType;
    char GbpCache;
    char StorName[9];
    char PartKey[1];
};
inline size_t MvsRecPartBytes(int32_t keyLen)
{
    return offsetof(s_CSSInt_RecPartMvs, PartKey) + static_cast<size_t>(keyLen < 0 ? 0 : keyLen) + 1;
}

// The release part of an index's data definition record (CSS_IdxDDL.DBMS).
// DsetPass is the index's data set password: a secret, wiped once IntIDX
// has taken it and whenever the request fails.
struct s_DB261_IdxRec {
    s_CSSInt_RecPartMvs* pIdxPart;
    int32_t PieceSize;
    char Type;                   // '2' typed index, '1' blank type
    char NotNull;                // 'Y' unique where not null
    char Close;
    char Erase;
    int16_t SubPages;
    char BPool[9];
    char DsetPass[9];
    char UniqueRule;
    char Copy;
};
struct s_DB251_IdxRec {
    s_CSSInt_RecPartMvs* pIdxPart;
    int32_t PieceSize;
    char Type;
    char NotNull;
    char Close;
    char Erase;
    int16_t SubPages;
    char BPool[9];
    char DsetPass[9];
    char UniqueRule;
};
struct s_DB241_IdxRec {
    s_CSSInt_RecPartMvs* pIdxPart;
    char Type;
    char NotNull;
    char Close;
    char Erase;
    int16_t SubPages;
    char BPool[9];
    char DsetPass[9];
    char UniqueRule;
};
union u_MvsIdxRec {
    s_DB261_IdxRec DB261;
    s_DB251_IdxRec DB251;
    s_DB241_IdxRec DB241;
};

// A cached partition (hRECCache, with room for its limit key).
struct s_CSSInt_IdxPartMvs {
    s_CSSInt_IdxPartMvs* pNext;
    int16_t PartId;
    int16_t Spare;
    int32_t PriQty;
    int32_t SecQty;
    int16_t FreePage;
    int16_t PctFree;
    char StorType;
    char GbpCache;
    const char* pStorName;       // sunk
    s_CSSIntStg* pStgGroup;
    int16_t PartKeyLen;
    char PartKey[1];
};
inline size_t MvsIntPartBytes(int32_t keyLen)
{
    return offsetof(s_CSSInt_IdxPartMvs, PartKey) + static_cast<size_t>(keyLen < 1 ? 1 : keyLen);
}

// The release part of a cached index (s_CSSIntIdx.DBMS). pDsetPass points
// at the index's own copy in DsetPassCopy, never at the sink: the cache
// wipes the record when it drops the index.
struct s_DB261_Idx {
    char Type;
    char NotNull;
    char Close;
    char Erase;
    int16_t SubPages;
    const char* pBPool;          // sunk
    const char* pDsetPass;       // DsetPassCopy, or null
    s_CSSInt_IdxPartMvs* pIdxPart;
    char UniqueRule;
    int32_t PieceSize;
    char Copy;
    char DsetPassCopy[9];
};
struct s_DB251_Idx {
    char Type;
    char NotNull;
    char Close;
    char Erase;
    int16_t SubPages;
    const char* pBPool;
    const char* pDsetPass;
    s_CSSInt_IdxPartMvs* pIdxPart;
    char UniqueRule;
    int32_t PieceSize;
    char Resv;
    char DsetPassCopy[9];
};
struct s_DB241_Idx {
    char Type;
    char NotNull;
    char Close;
    char Erase;
    int16_t SubPages;
    const char* pBPool;
    const char* pDsetPass;
    s_CSSInt_IdxPartMvs* pIdxPart;
    char UniqueRule;
    char Resv[8];            // where 6.1 keeps PieceSize and Copy
    char DsetPassCopy[9];
};
union u_MvsIdx {
    s_DB261_Idx DB261;
    s_DB251_Idx DB251;
    s_DB241_Idx DB241;
};

// A data definition partition (the thread's data definition heap).
struct s_CSSDDL_MVSIdxPart {
    s_CSSDDL_MVSIdxPart* pNext;
    CSSDDL_HEAD;
    int16_t PartId;
    int32_t PriQty;
    int32_t SecQty;
    int16_t FreePage;
    int16_t PctFree;
    char GbpCache;
    char StorType;
    int16_t PartKeyLen;
    const char* pStorName;       // the cache's sunk text
    s_CSSDDL_TieDesc* pStgGroup;
    char PartKey[1];
};
inline size_t MvsDdlPartBytes(int32_t keyLen)
{
    return offsetof(s_CSSDDL_MVSIdxPart, PartKey) + static_cast<size_t>(keyLen < 1 ? 1 : keyLen);
}

// The release part of an index data definition object (DbmsData); the
// object keeps its own copy of the password.
struct s_Db2MVS61_Idx {
    char Type;
    char NotNull;
    char Close;
    char Erase;
    int16_t SubPages;
    const char* pBPool;
    const char* pDsetPass;       // DsetPassCopy, or null
    s_CSSDDL_MVSIdxPart* pIdxPart;
    char UniqueRule;
    int32_t PieceSize;
    char Copy;
    char DsetPassCopy[9];
};
struct s_Db2MVS51_Idx {
    char Type;
    char NotNull;
    char Close;
    char Erase;
    int16_t SubPages;
    const char* pBPool;
    const char* pDsetPass;
    s_CSSDDL_MVSIdxPart* pIdxPart;
    char UniqueRule;
    int32_t PieceSize;
    char Resv;
    char DsetPassCopy[9];
};
struct s_Db2MVS41_Idx {
    char Type;
    char NotNull;
    char Close;
    char Erase;
    int16_t SubPages;
    const char* pBPool;
    const char* pDsetPass;
    s_CSSDDL_MVSIdxPart* pIdxPart;
    char UniqueRule;
    char Resv[8];            // where 6.1 keeps PieceSize and Copy
    char DsetPassCopy[9];
};
union u_Db2MVS_Idx {
    s_Db2MVS61_Idx MVS61;
    s_Db2MVS51_Idx MVS51;
    s_Db2MVS41_Idx MVS41;
};

// The index a unique key and a primary key require, and a relationship's
// delete rule (one layout for every release).
struct s_Db2MVS61_Unq {
    s_CSSDDL_Index* pREQUnqIdx;
};
struct s_Db2MVS61_Pkd {
    s_CSSDDL_Index* pREQPkIdx;
};
struct s_Db2MVS61_Rel {
    char DeleteRule;
};

}  // extern "C"

inline u_MvsIdxRec* MvsIdxRec(CSS_IdxDDL* d) { return reinterpret_cast<u_MvsIdxRec*>(d->DBMS.Area); }
inline u_MvsIdx* MvsIdx(u_CSS_DbmsIdxArea& a) { return reinterpret_cast<u_MvsIdx*>(a.Area); }
inline u_Db2MVS_Idx* MvsDdlIdx(s_CSSDDL_Index* x) { return reinterpret_cast<u_Db2MVS_Idx*>(x->DbmsData.Area); }
inline s_Db2MVS61_Unq* MvsDdlUnq(s_CSSDDL_UnqKey* u) { return reinterpret_cast<s_Db2MVS61_Unq*>(u->DbmsData.Area); }
inline s_Db2MVS61_Pkd* MvsDdlPkd(s_CSSDDL_PriKey* k) { return reinterpret_cast<s_Db2MVS61_Pkd*>(k->DbmsData.Area); }
inline s_Db2MVS61_Rel* MvsDdlRel(s_CSSDDL_RelKey* r) { return reinterpret_cast<s_Db2MVS61_Rel*>(r->DbmsData.Area); }

// The fields the three releases share sit at the same places; 5.1 and 4.1
// lose the trailing ones (Copy; PieceSize).
#define CSS_MVS_IDXREC(m) CSS_MVS_SAME(u_MvsIdxRec, DB261, DB251, DB241, m)
CSS_MVS_IDXREC(pIdxPart);
#undef CSS_MVS_IDXREC
static_assert(offsetof(s_DB261_IdxRec, PieceSize) == offsetof(s_DB251_IdxRec, PieceSize) &&
              offsetof(s_DB261_IdxRec, UniqueRule) == offsetof(s_DB251_IdxRec, UniqueRule) &&
              offsetof(s_DB241_IdxRec, Type) < offsetof(s_DB241_IdxRec, SubPages) &&
              offsetof(s_DB241_IdxRec, SubPages) < offsetof(s_DB241_IdxRec, BPool) &&
              offsetof(s_DB241_IdxRec, DsetPass) < offsetof(s_DB241_IdxRec, UniqueRule));
#define CSS_MVS_IDX(m) CSS_MVS_SAME(u_MvsIdx, DB261, DB251, DB241, m)
CSS_MVS_IDX(Type);
CSS_MVS_IDX(NotNull);
CSS_MVS_IDX(Close);
CSS_MVS_IDX(Erase);
CSS_MVS_IDX(SubPages);
CSS_MVS_IDX(pBPool);
CSS_MVS_IDX(pDsetPass);
CSS_MVS_IDX(pIdxPart);
CSS_MVS_IDX(UniqueRule);
CSS_MVS_IDX(DsetPassCopy);
#undef CSS_MVS_IDX
static_assert(offsetof(s_DB261_Idx, PieceSize) == offsetof(s_DB251_Idx, PieceSize));
#define CSS_MVS_DDLIDX(m) CSS_MVS_SAME(u_Db2MVS_Idx, MVS61, MVS51, MVS41, m)
CSS_MVS_DDLIDX(Type);
CSS_MVS_DDLIDX(NotNull);
CSS_MVS_DDLIDX(Close);
CSS_MVS_DDLIDX(Erase);
CSS_MVS_DDLIDX(SubPages);
CSS_MVS_DDLIDX(pBPool);
CSS_MVS_DDLIDX(pDsetPass);
CSS_MVS_DDLIDX(pIdxPart);
CSS_MVS_DDLIDX(UniqueRule);
CSS_MVS_DDLIDX(DsetPassCopy);
#undef CSS_MVS_DDLIDX
static_assert(offsetof(s_Db2MVS61_Idx, PieceSize) == offsetof(s_Db2MVS51_Idx, PieceSize));
static_assert(sizeof(u_MvsIdxRec) <= CSS_AUX_IDX_AREA && sizeof(u_MvsIdx) <= CSS_AUX_IDX_AREA);
static_assert(sizeof(u_Db2MVS_Idx) <= CSSDDL_DBMS_AREA && sizeof(s_Db2MVS61_Unq) <= CSSDDL_DBMS_AREA &&
              sizeof(s_Db2MVS61_Pkd) <= CSSDDL_DBMS_AREA && sizeof(s_Db2MVS61_Rel) <= CSSDDL_DBMS_AREA);

// The DB2 for MVS part of a table space request (CSS_TspRec.DBMS, the
// driver's own bytes; the same in all three releases): the cached part's
// attributes and the partition chain the request read, with the buffer pool
// name itself, which IntTSP sinks into the cache's pBPname (null until then).
struct s_DB261_TspRec : s_CSSInt_MVSTsp {
    char BPname[9];
};
static_assert(sizeof(s_DB261_TspRec) <= sizeof(u_DBMS_Tsp));
inline s_DB261_TspRec* MvsTspRec(CSS_TspRec* r) { return reinterpret_cast<s_DB261_TspRec*>(r->DBMS.Area); }

// The password of an index's data definition record of release `dllVer`
// (4, 5 or 6), wiped.
inline void MvsWipeIdxRec(CSS_IdxDDL* d, uint8_t dllVer)
{
    u_MvsIdxRec* u = MvsIdxRec(d);
    char* p = dllVer == 4 ? u->DB241.DsetPass : dllVer == 5 ? u->DB251.DsetPass : u->DB261.DsetPass;
    explicit_bzero(p, sizeof u->DB261.DsetPass);
}
