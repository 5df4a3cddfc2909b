// rdbfld - record layout of column values by generic data type.
#include "rdbfld.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int32_t kMaxLen = 32767;   // longest text or binary field

uint32_t RoundUp(uint32_t v, uint32_t a)
{
    return (v + a - 1) / a * a;
}

// The Informix data type table's own generic codes (decimal, money and
// floating decimal; date, datetime; year-month and day-time intervals):
// their values travel as text like the other decimals, dates and intervals.
constexpr uint8_t kIfxDecimal = 35, kIfxMoney = 36, kIfxFloatDec = 37, kIfxDate = 50, kIfxDateTime = 51,
                  kIfxIntvlYM = 60, kIfxIntvlDS = 61;
// The SQL Server and Sybase type tables' money, small money and small
// datetime: as the decimals and datetimes.
constexpr uint8_t kMssMoney = 33, kMssSmallMoney = 34, kMssSmallDateTime = 46;

// Characters of a decimal text: digits, sign and point.
uint32_t DecimalChars(const RDB_ColDef& c)
{
    return c.Precision > 0 ? static_cast<uint32_t>(c.Precision) + 2 : 40;
}

}  // namespace

RdbFieldKind RdbFieldKindOf(const RDB_ColDef& c)
{
    switch (c.DataType) {
    case RDB_DT_CHAR: return RFK_FIXED_TEXT;
    case RDB_DT_CHARZ: return RFK_TEXTZ;
    case RDB_DT_VARCHAR:
    case RDB_DT_VARCHARZ: return RFK_VAR_TEXT;
    case RDB_DT_BINARY: return RFK_FIXED_BIN;
    case RDB_DT_VARBINARY: return RFK_VAR_BIN;
    case RDB_DT_BIT:
    case RDB_DT_TINYINT: return RFK_INT8;
    case RDB_DT_SMALLINT: return RFK_INT16;
    case RDB_DT_INTEGER: return c.Len == 2 ? RFK_INT16 : RFK_INT32;
    case RDB_DT_INT64:
    case RDB_DT_BIGINT: return RFK_INT64;
    case RDB_DT_REAL: return RFK_FLOAT;
    case RDB_DT_DOUBLE: return RFK_DOUBLE;
    case RDB_DT_CLOB:
    case RDB_DT_BLOB: return RFK_LOB;
    default: return RFK_TEXTZ;   // decimal, date and time values travel as text
    }
}

bool RdbFieldShapeOf(const RDB_ColDef& c, RdbFieldShape* out)
{
    bool sized = c.Len >= 1 && c.Len <= kMaxLen;
    uint32_t len = static_cast<uint32_t>(c.Len);
    switch (c.DataType) {
    case RDB_DT_CHAR:
    case RDB_DT_BINARY: *out = {len, 1}; return sized;
    case RDB_DT_CHARZ: *out = {len + 1, 1}; return sized;
    case RDB_DT_VARCHAR:
    case RDB_DT_VARBINARY: *out = {2 + len, 2}; return sized;
    case RDB_DT_VARCHARZ: *out = {2 + len + 1, 2}; return sized;
    case RDB_DT_BIT:
    case RDB_DT_TINYINT: *out = {1, 1}; return true;
    case RDB_DT_SMALLINT: *out = {2, 2}; return true;
    case RDB_DT_INTEGER:
        // A row of Len 2 (the catalog procedures' "cidid") is a 16-bit field.
        *out = c.Len == 2 ? RdbFieldShape{2, 2} : RdbFieldShape{4, 4};
        return true;
    case RDB_DT_REAL: *out = {4, 4}; return true;
    case RDB_DT_INT64:
    case RDB_DT_BIGINT:
    case RDB_DT_DOUBLE: *out = {8, 8}; return true;
    case RDB_DT_DECIMALF:
    case RDB_DT_DECIMAL:
    case RDB_DT_NUMERIC:
    case RDB_DT_FLOATNUM:
    case RDB_DT_NUMBER:
    case kIfxDecimal:
    case kIfxMoney:
    case kMssMoney:
    case kMssSmallMoney:
    case kIfxFloatDec: *out = {DecimalChars(c) + 1, 1}; return true;
    case RDB_DT_DATE:
    case kIfxDate: *out = {11, 1}; return true;
    case RDB_DT_TIME: *out = {9, 1}; return true;
    case RDB_DT_TIMESTAMP:
    case RDB_DT_DATETIME:
    case kMssSmallDateTime:
    case kIfxDateTime: *out = {27, 1}; return true;
    case RDB_DT_ORADATE: *out = {20, 1}; return true;
    case RDB_DT_TSTMP:
    case RDB_DT_TSTMP_LZ:
    case RDB_DT_INTVL_DS:
    case kIfxIntvlDS: *out = {30, 1}; return true;
    case RDB_DT_TSTMP_TZ: *out = {37, 1}; return true;
    case RDB_DT_INTVL_YM:
    case kIfxIntvlYM: *out = {14, 1}; return true;
    case RDB_DT_CLOB:
    case RDB_DT_BLOB: *out = {sizeof(void*), alignof(void*)}; return true;
    case RDB_DT_NONE:
        // A type without a generic code (an unknown type name, GRAPHIC):
        // no service exchanges its values, and its field holds the text of
        // its length, so that the table's column list still lays out.
        *out = {(sized ? len : 0) + 1, 1};
        return c.Len >= 0 && c.Len <= kMaxLen;
    default: return false;
    }
}

bool RdbLayOut(RDB_ColList* list, bool indicators, int32_t* recLen, int32_t* bad)
{
    uint32_t end = 0;
    uint32_t widest = 1;
    for (int32_t i = 0; i < list->NumCols; ++i) {
        s_RDBColListEntry& e = list->Col[i];
        RdbFieldShape shape;
        if (!RdbFieldShapeOf(e.ColDef, &shape)) {
            *bad = i;
            return false;
        }
        if (indicators && e.ColDef.Nullable) {
            end = RoundUp(end, 2) + 2;
            widest = widest < 2 ? 2 : widest;
        }
        end = RoundUp(end, shape.align);
        e.Offset = static_cast<int32_t>(end);
        end += shape.size;
        if (shape.align > widest)
            widest = shape.align;
    }
    *recLen = static_cast<int32_t>(RoundUp(end, widest));
    return true;
}

int64_t RdbFieldInt(const char* p, RdbFieldKind k)
{
    switch (k) {
    case RFK_INT8: return static_cast<int8_t>(*p);
    case RFK_INT16: { int16_t v; std::memcpy(&v, p, 2); return v; }
    case RFK_INT32: { int32_t v; std::memcpy(&v, p, 4); return v; }
    default: { int64_t v; std::memcpy(&v, p, 8); return v; }
    }
}

bool RdbFieldText(const RDB_ColDef& c, const char* p, char decPoint, std::string* out)
{
    RdbFieldShape shape;
    RdbFieldShapeOf(c, &shape);
    RdbFieldKind k = RdbFieldKindOf(c);
    char num[64];
    switch (k) {
    case RFK_FIXED_TEXT:
    case RFK_FIXED_BIN: out->assign(p, c.Len); return true;
    case RFK_VAR_TEXT:
    case RFK_VAR_BIN: {
        int16_t l;
        std::memcpy(&l, p, 2);
        if (l < 0 || l > c.Len)
            return false;
        out->assign(p + 2, l);
        return true;
    }
    case RFK_TEXTZ: {
        size_t n = strnlen(p, shape.size);
        if (n == shape.size)
            return false;
        out->assign(p, n);
        if (decPoint && decPoint != '.' && (c.DataType == RDB_DT_DECIMAL || c.DataType == RDB_DT_NUMERIC))
            for (char& ch : *out)
                if (ch == '.')
                    ch = decPoint;
        return true;
    }
    case RFK_FLOAT: { float f; std::memcpy(&f, p, 4); std::snprintf(num, sizeof num, "%.9g", f); break; }
    case RFK_DOUBLE: { double d; std::memcpy(&d, p, 8); std::snprintf(num, sizeof num, "%.17g", d); break; }
    case RFK_LOB: return false;
    default: std::snprintf(num, sizeof num, "%lld", static_cast<long long>(RdbFieldInt(p, k))); break;
    }
    out->assign(num);
    return true;
}


bool RdbNormalDecimal(std::string_view s, RdbDecDigits* out)
{
    const char* blanks = " \t\n\v\f\r";
    const size_t b = s.find_first_not_of(blanks);
    if (b == std::string_view::npos)
        return false;
    s = s.substr(b, s.find_last_not_of(blanks) - b + 1);
    RdbDecDigits d;
    size_t i = 0;
    if (s[i] == '-' || s[i] == '+')
        d.neg = s[i++] == '-';
    long fraction = 0;
    bool point = false;
    size_t seen = 0;
    for (; i < s.size() && s[i] != 'e' && s[i] != 'E'; ++i) {
        if (s[i] == '.' && !point) {
            point = true;
            continue;
        }
        if (s[i] < '0' || s[i] > '9')
            return false;
        d.digits += s[i];
        ++seen;
        fraction += point ? 1 : 0;
    }
    if (seen == 0)
        return false;
    long e = 0;
    if (i < s.size()) {
        const char* from = s.data() + i + 1;
        const char* end = s.data() + s.size();
        if (from < end && *from == '+')
            ++from;
        const auto [at, ec] = std::from_chars(from, end, e);
        if (ec != std::errc() || at != end)
            return false;
    }
    d.exp = e - fraction;
    const size_t last = d.digits.find_last_not_of('0');
    d.exp += last == std::string::npos ? 0 : static_cast<long>(d.digits.size() - last - 1);
    d.digits.erase(last == std::string::npos ? 0 : last + 1);
    d.digits.erase(0, std::min(d.digits.find_first_not_of('0'), d.digits.size()));
    if (d.digits.empty())
        d = RdbDecDigits{};
    *out = d;
    return true;
}

bool RdbSameDecimal(std::string_view a, std::string_view b)
{
    RdbDecDigits x, y;
    if (RdbNormalDecimal(a, &x) && RdbNormalDecimal(b, &y))
        return x == y;
    return a == b;
}

std::string RdbDoubleText(double d)
{
    if (std::isnan(d))
        return "nan";
    char text[64];
    return std::string(text, std::to_chars(text, text + sizeof text, d).ptr);
}

std::string RdbScientificFixed(std::string_view t)
{
    const bool neg = !t.empty() && t[0] == '-';
    const size_t e = t.find('e');
    if (e == std::string_view::npos)
        return std::string(t);
    std::string digits;
    for (size_t i = neg ? 1 : 0; i < e; ++i)
        if (t[i] != '.')
            digits += t[i];
    const long point = std::strtol(std::string(t.substr(e + 1)).c_str(), nullptr, 10) + 1;   // digits before the point
    std::string fixed;
    if (point <= 0)
        fixed = "0." + std::string(static_cast<size_t>(-point), '0') + digits;
    else if (static_cast<size_t>(point) >= digits.size())
        fixed = digits + std::string(static_cast<size_t>(point) - digits.size(), '0');
    else
        fixed = digits.substr(0, static_cast<size_t>(point)) + "." + digits.substr(static_cast<size_t>(point));
    return neg ? "-" + fixed : fixed;
}

std::string RdbDoubleDecimal(double d)
{
    if (!std::isfinite(d))
        return "";
    return RdbFewestFixed(d == 0 ? 0.0 : d);
}

std::string RdbDoubleDecimalIn(double d, size_t room)
{
    std::string s = RdbDoubleDecimal(d);
    return s.size() <= room || !std::isfinite(d) ? s : RdbDoubleText(d);
}
