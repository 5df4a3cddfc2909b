// cssddlsy.h - the Sybase parts of data definition objects (DbmsData of the
// table, column, index, key and relationship objects): 12.5.0 (SYB125) and
// 11.9.2 (SYB119, laid out as 12.5.0), 11.3 (SYB11). The Sybase drivers fill
// them; the data definition services fill the rule, default and tie pointers.
#pragma once

#include "cssddlms.h"

extern "C" {

// A table (DdlTBL, mode 0): the segment, and from 11.9.2 on the lock scheme
// and the page settings.
struct s_Sybase125_Tbl {
    const char* pSegName;        // sunk segment name
    s_CSSDDL_TieDesc* pREQSeg;   // not written by the driver
    char DefSeg;                 // 'Y' the database's default segment
    char LockType;               // 'A' all pages, 'P' data pages, 'R' data rows
    int16_t ExpRowSize;
    int16_t ResPageGap;
    int16_t MaxRowPage;
};
using s_Sybase119_Tbl = s_Sybase125_Tbl;
// 11.3: the segment only, as SQL Server 6.5 keeps it.
using s_Sybase11_Tbl = s_Sqlserver65_Tbl;

// A column (DdlCOL): the bound rule and default (set by the data definition
// services), and a user type's, laid out as SQL Server's.
using s_Sybase125_Col = s_Sqlserver65_Col;
using s_Sybase119_Col = s_Sybase125_Col;
using s_Sybase11_Col = s_Sybase125_Col;
// A user type: the rule and default objects bound to it.
using s_Sybase125_Udt = s_Sqlserver80_Udt;

// A procedure (DdlPRC; 11.9.2 and 11.3 write the same byte): its mode,
// 'N', 'Y' or 'E' by bits 4 and 5 of the procedure's second status.
struct s_Sybase125_Prc {
    char ProcMode;
    char Spare[3];
};

// An index (DdlIDX), a unique constraint (DdlUNQ) and a primary key (DdlPKD).
struct s_Sybase125_Idx {
    char Clustered;              // 'Y' or 'N'
    char DupValid;
    char IgnDupKey;
    char IgnDupRow;
    int16_t MaxRowPage;
    const char* pSegName;
    int16_t FillFactor;
    int16_t ResPageGap;
    char SortedData;             // 'Y' when the index was built on sorted data
};
struct s_Sybase125_Unq {
    const char* pSegName;
    int16_t MaxRowPage;
    char Clustered;
    int16_t FillFactor;
    int16_t ResPageGap;
};
using s_Sybase125_Pkd = s_Sybase125_Unq;
using s_Sybase119_Idx = s_Sybase125_Idx;
using s_Sybase119_Unq = s_Sybase125_Unq;
using s_Sybase119_Pkd = s_Sybase125_Unq;
// 11.3: SQL Server 6.5's layouts.
using s_Sybase11_Idx = s_Sqlserver65_Idx;
using s_Sybase11_Unq = s_Sqlserver65_Unq;
using s_Sybase11_Pkd = s_Sqlserver65_Unq;

// A relationship (DdlREL): the databases of the parent and the dependent
// table (the cached link's sunk names; null: the alias's own database).
struct s_Sybase125_Rel {
    const char* pPDbName;
    const char* pDDbName;
};
using s_Sybase119_Rel = s_Sybase125_Rel;
using s_Sybase11_Rel = s_Sybase125_Rel;

}  // extern "C"

static_assert(sizeof(s_Sybase125_Tbl) <= CSSDDL_DBMS_AREA && sizeof(s_Sybase125_Idx) <= CSSDDL_DBMS_AREA &&
              sizeof(s_Sybase125_Unq) <= CSSDDL_DBMS_AREA && sizeof(s_Sybase125_Rel) <= CSSDDL_DBMS_AREA);
