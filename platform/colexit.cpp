// colexit - column services for user exits: a column's attributes, and its
// values converted to and from the C types an exit asks for. Every length
// is bounded: a value is never read beyond its column nor written beyond
// the exit's buffer or the column's field.
#include "colint.h"
#include "rdbfld.h"

#include <sql.h>
#include <sqlext.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool IsIntKind(RdbFieldKind k)
{
    return k == RFK_INT8 || k == RFK_INT16 || k == RFK_INT32 || k == RFK_INT64;
}

bool PutInt(char* p, RdbFieldKind k, int64_t v)
{
    switch (k) {
    case RFK_INT8: if (v < -128 || v > 127) return false; *p = static_cast<char>(v); return true;
    case RFK_INT16: { if (v < INT16_MIN || v > INT16_MAX) return false; int16_t x = static_cast<int16_t>(v); std::memcpy(p, &x, 2); return true; }
    case RFK_INT32: { if (v < INT32_MIN || v > INT32_MAX) return false; int32_t x = static_cast<int32_t>(v); std::memcpy(p, &x, 4); return true; }
    default: std::memcpy(p, &v, 8); return true;
    }
}

// A number from text: the whole text must be one.
bool ParseNumber(std::string s, char decPoint, double* d, int64_t* i, bool* isInt)
{
    if (decPoint && decPoint != '.')
        for (char& ch : s)
            if (ch == decPoint)
                ch = '.';
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    if (s.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(s.c_str(), &end, 10);
    if (*end == '\0' && errno == 0) {
        *i = v;
        *d = static_cast<double>(v);
        *isInt = true;
        return true;
    }
    *d = std::strtod(s.c_str(), &end);
    *isInt = false;
    return *end == '\0' && std::isfinite(*d);
}

size_t CSize(int16_t cType)
{
    switch (cType) {
    case SQL_C_SHORT:
    case SQL_C_SSHORT: return 2;
    case SQL_C_LONG:
    case SQL_C_SLONG:
    case SQL_C_FLOAT: return 4;
    case SQL_C_SBIGINT:
    case SQL_C_DOUBLE: return 8;
    default: return 0;
    }
}

bool StoreCNumber(int16_t cType, double d, int64_t i, bool isInt, void* buf)
{
    switch (cType) {
    case SQL_C_SHORT:
    case SQL_C_SSHORT: {
        if (!isInt || i < INT16_MIN || i > INT16_MAX) return false;
        int16_t v = static_cast<int16_t>(i);
        std::memcpy(buf, &v, 2);
        return true;
    }
    case SQL_C_LONG:
    case SQL_C_SLONG: {
        if (!isInt || i < INT32_MIN || i > INT32_MAX) return false;
        int32_t v = static_cast<int32_t>(i);
        std::memcpy(buf, &v, 4);
        return true;
    }
    case SQL_C_SBIGINT: if (!isInt) return false; std::memcpy(buf, &i, 8); return true;
    case SQL_C_FLOAT: { float f = static_cast<float>(d); std::memcpy(buf, &f, 4); return true; }
    case SQL_C_DOUBLE: std::memcpy(buf, &d, 8); return true;
    default: return false;
    }
}

void SetInd(const RDB_ColDef& c, char* value, int16_t v)
{
    if (c.Nullable)
        std::memcpy(value - 2, &v, 2);
}

}  // namespace

int16_t COLExitColAttr(ENV_ThrdDesc*, const RDB_ColDef* col, int16_t* type, int32_t* len, int16_t* prec,
                       int16_t* scale, int16_t* nullable)
{
    RdbFieldShape shape;
    if (!col || !type || !len || !prec || !scale || !nullable || !RdbFieldShapeOf(*col, &shape))
        return -1;
    struct Map {
        uint8_t dt;
        int16_t sql;
    } static const kMap[] = {
        {RDB_DT_CHAR, SQL_CHAR},       {RDB_DT_CHARZ, SQL_VARCHAR},    {RDB_DT_VARCHAR, SQL_VARCHAR},
        {RDB_DT_VARCHARZ, SQL_VARCHAR}, {RDB_DT_BINARY, SQL_BINARY},   {RDB_DT_VARBINARY, SQL_VARBINARY},
        {RDB_DT_BIT, SQL_BIT},         {RDB_DT_TINYINT, SQL_TINYINT},  {RDB_DT_SMALLINT, SQL_SMALLINT},
        {RDB_DT_INTEGER, SQL_INTEGER}, {RDB_DT_BIGINT, SQL_BIGINT},    {RDB_DT_INT64, SQL_BIGINT},     {RDB_DT_REAL, SQL_REAL},
        {RDB_DT_DOUBLE, SQL_DOUBLE},   {RDB_DT_DECIMAL, SQL_DECIMAL},  {RDB_DT_NUMERIC, SQL_NUMERIC},
        {RDB_DT_DATE, SQL_DATE},       {RDB_DT_TIME, SQL_TIME},        {RDB_DT_TIMESTAMP, SQL_TIMESTAMP},
        {RDB_DT_DATETIME, SQL_TIMESTAMP}, {RDB_DT_CLOB, SQL_LONGVARCHAR}, {RDB_DT_BLOB, SQL_LONGVARBINARY},
    };
    *type = 0;
    for (const Map& m : kMap)
        if (m.dt == col->DataType)
            *type = m.sql;
    RdbFieldKind k = RdbFieldKindOf(*col);
    bool sized = k == RFK_FIXED_TEXT || k == RFK_VAR_TEXT || k == RFK_FIXED_BIN || k == RFK_VAR_BIN ||
                 col->DataType == RDB_DT_CHARZ;
    *len = sized ? col->Len : k == RFK_TEXTZ ? static_cast<int32_t>(shape.size - 1) : static_cast<int32_t>(shape.size);
    *prec = col->Precision;
    *scale = col->Scale;
    *nullable = col->Nullable;
    return 0;
}

int16_t COLExitGetCol(ENV_ThrdDesc*, char decPoint, char, const RDB_ColDef* col, const void* value, int16_t cType,
                      int32_t bufLen, int16_t, int16_t, int32_t* ind, void* buf)
{
    RdbFieldShape shape;
    if (!col || !value || !ind || !buf || bufLen < 0 || !RdbFieldShapeOf(*col, &shape))
        return -1;
    const char* p = static_cast<const char*>(value);
    if (col->Nullable) {
        int16_t i;
        std::memcpy(&i, p - 2, 2);
        if (i < 0) {
            *ind = SQL_NULL_DATA;
            return 0;
        }
    }
    std::string v;
    if (!RdbFieldText(*col, p, decPoint, &v))
        return RdbFieldKindOf(*col) == RFK_LOB ? COL_BAD_CTYPE : COL_VALUE_TOO_LONG;
    RdbFieldKind k = RdbFieldKindOf(*col);
    if (cType == SQL_C_CHAR || cType == SQL_C_BINARY) {
        bool text = cType == SQL_C_CHAR;
        if (!text && (k != RFK_FIXED_BIN && k != RFK_VAR_BIN))
            return COL_BAD_CTYPE;
        if (text && (k == RFK_FIXED_BIN || k == RFK_VAR_BIN))
            return COL_BAD_CTYPE;
        *ind = static_cast<int32_t>(v.size());
        size_t room = static_cast<size_t>(bufLen) - (text && bufLen > 0 ? 1 : 0);
        size_t n = std::min(room, v.size());
        std::memcpy(buf, v.data(), n);
        if (text && bufLen > 0)
            static_cast<char*>(buf)[n] = '\0';
        return n < v.size() ? COL_BUFFER_TOO_SHORT : 0;
    }
    size_t need = CSize(cType);
    if (!need)
        return COL_BAD_CTYPE;
    if (static_cast<size_t>(bufLen) < need)
        return COL_BUFFER_TOO_SHORT;
    double d = 0;
    int64_t i = 0;
    bool isInt = false;
    if (IsIntKind(k)) {
        i = RdbFieldInt(p, k);
        d = static_cast<double>(i);
        isInt = true;
    } else if (!ParseNumber(v, decPoint, &d, &i, &isInt)) {
        return COL_BAD_VALUE;
    }
    if (!isInt && cType != SQL_C_FLOAT && cType != SQL_C_DOUBLE && d == std::trunc(d) && std::fabs(d) < 9.2e18) {
        i = static_cast<int64_t>(d);
        isInt = true;
    }
    if (!StoreCNumber(cType, d, i, isInt, buf))
        return COL_BAD_VALUE;
    *ind = static_cast<int32_t>(need);
    return 0;
}

int16_t COLExitPutCol(ENV_ThrdDesc*, char decPoint, char binPad, const RDB_ColDef* col, void* value, int16_t cType,
                      int32_t len, int16_t, int16_t scale, int32_t ind, const void* buf)
{
    RdbFieldShape shape;
    if (!col || !value || !RdbFieldShapeOf(*col, &shape))
        return -1;
    char* p = static_cast<char*>(value);
    RdbFieldKind k = RdbFieldKindOf(*col);
    if (ind == SQL_NULL_DATA) {
        if (!col->Nullable)
            return COL_BAD_VALUE;
        std::memset(p, 0, shape.size);
        SetInd(*col, p, -1);
        return 0;
    }
    if (!buf || k == RFK_LOB)
        return k == RFK_LOB ? COL_BAD_CTYPE : -1;
    // The value as text or bytes, or as a number.
    std::string v;
    double d = 0;
    int64_t i = 0;
    bool isInt = false, number = false;
    if (cType == SQL_C_CHAR || cType == SQL_C_BINARY) {
        size_t maxLen = shape.size + 1;   // no column takes more
        size_t n = len == SQL_NTS ? strnlen(static_cast<const char*>(buf), maxLen) : static_cast<size_t>(len);
        if (len < 0 && len != SQL_NTS)
            return COL_BAD_VALUE;
        if (n > maxLen)
            return COL_VALUE_TOO_LONG;
        v.assign(static_cast<const char*>(buf), n);
        bool numericCol = IsIntKind(k) || k == RFK_FLOAT || k == RFK_DOUBLE || col->DataType == RDB_DT_DECIMAL ||
                          col->DataType == RDB_DT_NUMERIC;
        if (cType == SQL_C_CHAR && numericCol) {
            if (!ParseNumber(v, decPoint, &d, &i, &isInt))
                return COL_BAD_VALUE;
            number = true;
        }
    } else {
        size_t need = CSize(cType);
        if (!need || (len > 0 && static_cast<size_t>(len) < need))
            return COL_BAD_CTYPE;
        char tmp[8];
        std::memcpy(tmp, buf, need);
        switch (cType) {
        case SQL_C_SHORT: case SQL_C_SSHORT: { int16_t x; std::memcpy(&x, tmp, 2); i = x; isInt = true; break; }
        case SQL_C_LONG: case SQL_C_SLONG: { int32_t x; std::memcpy(&x, tmp, 4); i = x; isInt = true; break; }
        case SQL_C_SBIGINT: std::memcpy(&i, tmp, 8); isInt = true; break;
        case SQL_C_FLOAT: { float f; std::memcpy(&f, tmp, 4); d = f; break; }
        default: std::memcpy(&d, tmp, 8); break;
        }
        if (isInt)
            d = static_cast<double>(i);
        number = true;
    }
    // Built aside: a value that does not fit leaves the field as it was.
    std::vector<char> field(shape.size, 0);
    char* q = field.data();
    if (number) {
        if (IsIntKind(k)) {
            if (!isInt && d != std::trunc(d))
                return COL_BAD_VALUE;
            if (!isInt && std::fabs(d) >= 9.2e18)
                return COL_VALUE_TOO_LONG;
            if (!PutInt(q, k, isInt ? i : static_cast<int64_t>(d)))
                return COL_VALUE_TOO_LONG;
        } else if (k == RFK_FLOAT) {
            float f = static_cast<float>(d);
            std::memcpy(q, &f, 4);
        } else if (k == RFK_DOUBLE) {
            std::memcpy(q, &d, 8);
        } else if (col->DataType == RDB_DT_DECIMAL || col->DataType == RDB_DT_NUMERIC) {
            char num[64];
            int n = isInt ? std::snprintf(num, sizeof num, "%lld", static_cast<long long>(i))
                          : std::snprintf(num, sizeof num, "%.*f", scale > 0 ? scale : col->Scale, d);
            if (n < 0 || static_cast<size_t>(n) + 1 > shape.size)
                return COL_VALUE_TOO_LONG;
            std::memcpy(q, num, n + 1);
        } else {
            return COL_BAD_CTYPE;
        }
        std::memcpy(p, q, shape.size);
        SetInd(*col, p, 0);
        return 0;
    }
    bool bin = k == RFK_FIXED_BIN || k == RFK_VAR_BIN;
    if (bin != (cType == SQL_C_BINARY))
        return COL_BAD_CTYPE;
    switch (k) {
    case RFK_FIXED_TEXT:
    case RFK_FIXED_BIN:
        if (v.size() > static_cast<size_t>(col->Len))
            return COL_VALUE_TOO_LONG;
        std::memset(q, k == RFK_FIXED_TEXT ? ' ' : binPad, col->Len);
        std::memcpy(q, v.data(), v.size());
        break;
    case RFK_VAR_TEXT:
    case RFK_VAR_BIN: {
        if (v.size() > static_cast<size_t>(col->Len))
            return COL_VALUE_TOO_LONG;
        int16_t l = static_cast<int16_t>(v.size());
        std::memcpy(q, &l, 2);
        std::memcpy(q + 2, v.data(), v.size());
        break;
    }
    default:   // a terminated text: dates and times as they are written
        if (v.size() + 1 > shape.size || v.find('\0') != std::string::npos)
            return COL_VALUE_TOO_LONG;
        std::memcpy(q, v.c_str(), v.size() + 1);
        break;
    }
    std::memcpy(p, q, shape.size);
    SetInd(*col, p, 0);
    return 0;
}
