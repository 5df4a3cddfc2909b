// cssspc.h - storage containers: table spaces, segments and dbspaces as the
// catalog cache keeps them, the driver's request record, the description
// and list records of the storage operations, and the data definition
// element of a DB2 for MVS table space with its partitions.
#pragma once

#include "cssvec.h"

#include <cstddef>
#include <cstdint>

extern "C" {

struct s_CSS_IntDBAlias;

// ---- cached records ---------------------------------------------------------------
// One partition of a DB2 for MVS table space (chain in partition order).
struct s_CSSINT_MVSTbsPart {
    s_CSSINT_MVSTbsPart* pNext;
    int16_t PartId;
    int16_t PriQty;
    int16_t SecQty;
    int16_t FreePage;
    int16_t PctFree;
    char Compress;
    char GbpCache;
    char TrackMod;
    char Spare;
    const char* pICid;       // sunk
    const char* pIName;      // sunk
    const char* pVcatName;   // sunk
    const char* pStgName;    // sunk
};

// The DB2 for MVS part of a cached table space. The 6.1, 5.1 and 4.1 drivers
// each write the member of their release; all three have this layout, so a
// reader of DB261 sees what any of them wrote.
struct s_CSSInt_MVSTsp {
    int16_t NumParts;
    int16_t SegSize;
    char Close;
    char Erase;
    char LockRule;
    char LockPart;
    char Log;
    char Status;
    char MemCluster;
    char Large;
    char Lob;
    char Spare;
    int16_t CcsId;
    int32_t NumTables;
    int32_t MaxRows;
    int32_t LockMax;
    int32_t PgSize;
    int32_t DsSize;
    const char* pBPname;     // sunk
    s_CSSINT_MVSTbsPart* pPartition;
};
typedef s_CSSInt_MVSTsp s_DB261_Tsp;
typedef s_CSSInt_MVSTsp s_DB251_Tsp;
typedef s_CSSInt_MVSTsp s_DB241_Tsp;

// The release-specific part of a cached table space; the members of the
// other products are the driver's own bytes.
union u_DBMS_Tsp {
    s_DB261_Tsp DB261;
    s_DB251_Tsp DB251;
    s_DB241_Tsp DB241;
    unsigned char Area[128];
};

struct s_CSSIntTsp {
    s_CSSIntTsp* pNext;
    s_CSS_IntDBAlias* pDBAlias;
    const char* pCid;        // sunk
    const char* pName;       // sunk
    int32_t TspIntId;
    const char* pDBName;     // sunk; the sunk empty string when none
    int32_t DBIntId;
    char Type;
    char Implicit;
    char Spare1[2];
    u_DBMS_Tsp DBMS;
};

struct s_CSSIntSeg {
    s_CSSIntSeg* pNext;
    s_CSS_IntDBAlias* pDBAlias;
    const char* pName;       // sunk
    int32_t SegId;
    char DefSeg;
};

struct s_CSSIntDbs {
    s_CSSIntDbs* pNext;
    s_CSS_IntDBAlias* pDBAlias;
    const char* pOwner;      // sunk
    const char* pName;       // sunk
    int16_t DbsId;
    uint16_t Flags;
    char Type;
    char BlobSpace;
    char TempSpace;
};

// ---- the driver's request ------------------------------------------------------------
// The request of pCssGetSpcData and pCssIntTSPProc for all three kinds.
// DBMS reaches the driver's internalise member unchanged.
struct CSS_TspRec {
    s_CSS_IntDBAlias* pDBA;
    int32_t DBIntID;
    int32_t TspIntID;
    int16_t DbsIntID;
    char Type;
    char Implicit;
    char DefSeg;
    char Name[CSS_NAME_LEN];
    char DBName[CSS_NAME_LEN];
    char Cid[CSS_NAME_LEN];
    u_DBMS_Tsp DBMS;
};

// ---- the storage operations ------------------------------------------------------------
struct s_CSS_Tblspace {
    uint8_t Exists;
    char Implicit;
    char Type;
    char Default;
    char DBName[CSS_NAME_LEN];
    char Name[CSS_NAME_LEN];
};

struct s_CSS_TspList {
    s_CSS_TspList* pNext;
    char Implicit;
    char Type;
    char Name[CSS_NAME_LEN];
};

struct CSS_SLCtlRec {
    s_CSS_IntDBAlias* pDBA;
    KQT_HHEAP hListHeap;
    int32_t NumRecs;
    s_CSS_TspList* pSpcList;
    char DBName[CSS_NAME_LEN];
};

struct s_CSS_DbList {
    s_CSS_DbList* pNext;
    char DefDB;
    char Name[CSS_NAME_LEN];
};

struct CSS_DLCtlRec {
    s_CSS_IntDBAlias* pDBA;
    KQT_HHEAP hListHeap;
    int32_t NumRecs;
    s_CSS_DbList* pDBList;
};

// ---- the data definition element of a DB2 for MVS table space ------------------------
struct s_CSSDDL_MVSTbsPart {
    s_CSSDDL_MVSTbsPart* pNext;
    int32_t DDLRelOff;
    int16_t DDLProc;
    int16_t Spare1;
    void* pDDLExt;
    int16_t PartId;
    int16_t PriQty;
    int16_t SecQty;
    int16_t FreePage;
    int16_t PctFree;
    char Compress;
    char GbpCache;
    char TrackMod;
    char Spare;
    const char* pICid;
    const char* pIName;
    const char* pVcatName;
    const char* pStgName;
    void* pCREStg;           // tie to a storage group element
};

struct s_Db2MVS61_Tsp {
    const char* pDbname;
    int16_t NumParts;
    int16_t SegSize;
    char Close;
    char Erase;
    char Implicit;
    char LockRule;
    int32_t LockMax;
    const char* pBPname;
    s_CSSDDL_MVSTbsPart* pPartition;
    int32_t PgSize;
    int32_t DsSize;
    int32_t NumTables;
    int32_t MaxRows;
    char LockPart;
    char Log;
    char Status;
    char MemCluster;
    char Large;
    char Lob;
    int16_t CcsId;
};

union u_DBMS_DDL_Tsp {
    s_Db2MVS61_Tsp MVS61;
    unsigned char Area[128];
};

struct s_CSSDDL_Tablespace {
    s_CSSDDL_Tablespace* pNext;
    void* pRef;
    int32_t DDLRelOff;
    int16_t DDLProc;
    int16_t Spare1;
    void* pDDLExt;
    const char* pDBAlias;
    const char* pCid;
    const char* pName;
    char DBMSType;
    uint8_t DBMSDLLVer;
    u_DBMS_DDL_Tsp DbmsData;
};

}  // extern "C"

// The three releases' members of the table space part share one layout.
#define CSS_TSP_SAME(m)                                                                       \
    static_assert(offsetof(u_DBMS_Tsp, DB261.m) == offsetof(u_DBMS_Tsp, DB251.m) &&            \
                  offsetof(u_DBMS_Tsp, DB261.m) == offsetof(u_DBMS_Tsp, DB241.m))
CSS_TSP_SAME(NumParts);
CSS_TSP_SAME(SegSize);
CSS_TSP_SAME(Close);
CSS_TSP_SAME(LockPart);
CSS_TSP_SAME(CcsId);
CSS_TSP_SAME(NumTables);
CSS_TSP_SAME(DsSize);
CSS_TSP_SAME(pBPname);
CSS_TSP_SAME(pPartition);
#undef CSS_TSP_SAME
static_assert(sizeof(s_DB261_Tsp) == sizeof(s_DB251_Tsp) && sizeof(s_DB261_Tsp) == sizeof(s_DB241_Tsp));
static_assert(sizeof(s_CSSInt_MVSTsp) <= sizeof(u_DBMS_Tsp::Area));
static_assert(sizeof(s_Db2MVS61_Tsp) <= sizeof(u_DBMS_DDL_Tsp::Area));
