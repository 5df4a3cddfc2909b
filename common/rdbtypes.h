// rdbtypes.h - the generic data types of RDB_ColDef by the names messages
// and listings give them.
#pragma once

#include "rdbvec.h"

#include <cstdint>

// A generic type's name; null for a type without one here (a caller says
// what it shows instead). Types held alike share a name: every fixed-point
// number is a DECIMAL, every timestamp without a zone a TIMESTAMP.
inline const char* RdbTypeName(uint8_t t)
{
    switch (t) {
    case RDB_DT_CHAR:
    case RDB_DT_CHARZ: return "CHAR";
    case RDB_DT_VARCHAR:
    case RDB_DT_VARCHARZ: return "VARCHAR";
    case RDB_DT_BINARY: return "BINARY";
    case RDB_DT_VARBINARY: return "VARBINARY";
    case RDB_DT_BIT: return "BIT";
    case RDB_DT_TINYINT: return "TINYINT";
    case RDB_DT_SMALLINT: return "SMALLINT";
    case RDB_DT_INTEGER: return "INTEGER";
    case RDB_DT_INT64:
    case RDB_DT_BIGINT: return "BIGINT";
    case RDB_DT_REAL: return "REAL";
    case RDB_DT_DOUBLE: return "DOUBLE";
    case RDB_DT_PACKED:
    case RDB_DT_DECIMALF:
    case RDB_DT_DECIMAL:
    case RDB_DT_FLOATNUM:
    case RDB_DT_NUMBER:
    case RDB_DT_NUMERIC: return "DECIMAL";
    case RDB_DT_DATE: return "DATE";
    case RDB_DT_TIME: return "TIME";
    case RDB_DT_ORADATE:
    case RDB_DT_TIMESTAMP:
    case RDB_DT_DATETIME:
    case RDB_DT_TSTMP:
    case RDB_DT_TSTMP_LZ: return "TIMESTAMP";
    case RDB_DT_TSTMP_TZ: return "TIMESTAMP WITH TIME ZONE";
    case RDB_DT_INTVL_YM: return "INTERVAL YEAR TO MONTH";
    case RDB_DT_INTVL_DS: return "INTERVAL DAY TO SECOND";
    case RDB_DT_CLOB: return "CLOB";
    case RDB_DT_BLOB: return "BLOB";
    default: return nullptr;
    }
}
