// cssddlms.h - the SQL Server parts of data definition objects (DbmsData of
// the table, column and user type objects): 2000 (MSS80) and 7.0 (MSS70,
// laid out as 2000) and 6.5 (MSS65). The SQL Server drivers fill them; the
// data definition services fill the rule, default and tie pointers.
#pragma once

#include "cssddl.h"

extern "C" {

// A table (DdlTBL, mode 0): file group and text group of 2000 and 7.0.
struct s_Sqlserver80_Tbl {
    const char* pGrpName;        // sunk file group name
    s_CSSDDL_TieDesc* pREQGrp;   // not written by the driver
    char DefGrp;                 // 'Y' the database's default file group
    const char* pTxtName;        // text group name; null when the table has none
    s_CSSDDL_TieDesc* pREQTxt;   // not written by the driver
    char DefTxt;
    int16_t FillFact;
};
using s_Sqlserver70_Tbl = s_Sqlserver80_Tbl;
// 6.5: the segment.
struct s_Sqlserver65_Tbl {
    const char* pSegName;
    s_CSSDDL_TieDesc* pREQSeg;   // not written by the driver
    char DefSeg;
};

// A column (DdlCOL).
struct s_Sqlserver80_Col {
    s_CSSDDL_Rule* pRule;        // set by the data definition services
    s_CSSDDL_Default* pSysDft;   // likewise
    const char* pVirtCol;        // computed column text (the cache's)
    int32_t LenVCol;
    const char* pSeedVal;        // identity seed and increment texts
    const char* pSeedIncr;
    char GuidCol;                // 'Y' or 'N'
    char NoRepl;
    char VirtCol;
    char Spare;
    const char* pCollate;        // 2000 only: a collation not the database's
};
using s_Sqlserver70_Col = s_Sqlserver80_Col;
struct s_Sqlserver65_Col {
    s_CSSDDL_Rule* pRule;
    s_CSSDDL_Default* pSysDft;
};

// A user type: the rule and default objects bound to it (set by the data
// definition services through the addresses DdlCOL records).
struct s_Sqlserver80_Udt {
    s_CSSDDL_Rule* pREQRule;
    s_CSSDDL_Default* pREQDft;
};
using s_Sqlserver70_Udt = s_Sqlserver80_Udt;
using s_Sqlserver65_Udt = s_Sqlserver80_Udt;

// An index (DdlIDX), a unique constraint (DdlUNQ) and a primary key (DdlPKD).
struct s_Sqlserver80_Idx {
    char Clustered;              // 'Y' or 'N'
    char DupValid;
    char IgnDupKey;
    char IgnDupRow;
    int16_t MaxRowPage;
    const char* pGrpName;
    char GrpIsDflt;
    int16_t FillFactor;
    char PadIndex;
};
struct s_Sqlserver80_Unq {
    const char* pGrpName;
    int16_t MaxRowPage;
    char Clustered;
    int16_t FillFactor;
    char GrpIsDflt;
};
using s_Sqlserver80_Pkd = s_Sqlserver80_Unq;
using s_Sqlserver70_Idx = s_Sqlserver80_Idx;
using s_Sqlserver70_Unq = s_Sqlserver80_Unq;
using s_Sqlserver70_Pkd = s_Sqlserver80_Unq;
struct s_Sqlserver65_Idx {
    char Clustered;
    char DupValid;
    char IgnDupKey;
    char IgnDupRow;
    int16_t MaxRowPage;
    const char* pSegName;
};
struct s_Sqlserver65_Unq {
    char Clustered;
    int16_t MaxRowPage;
    const char* pSegName;
};
using s_Sqlserver65_Pkd = s_Sqlserver65_Unq;

// A relationship (DdlREL): 2000 all three options, 7.0 NoRepl only (its
// other bytes spare), 6.5 nothing.
struct s_Sqlserver80_Rel {
    char NoRepl;                 // 'Y' not for replication
    char DeleteRule;             // 'C' cascade, 'R' restrict
    char UpdateRule;
    char Spare1;
    char Spare2[4];
};
using s_Sqlserver70_Rel = s_Sqlserver80_Rel;

}  // extern "C"

static_assert(sizeof(s_Sqlserver80_Tbl) <= CSSDDL_DBMS_AREA && sizeof(s_Sqlserver65_Tbl) <= CSSDDL_DBMS_AREA &&
              sizeof(s_Sqlserver80_Col) <= CSSDDL_DBMS_AREA && sizeof(s_Sqlserver80_Udt) <= CSSDDL_DBMS_AREA);

template <class T>
inline T* MssDdlPart(u_CSSDDL_DbmsData& d)
{
    return reinterpret_cast<T*>(d.Area);
}
