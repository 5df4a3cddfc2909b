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
