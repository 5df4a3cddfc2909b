// xfmconv - source rows of an extract file into destination rows: each value
// read from its source field, checked against the destination column (a
// value that does not fit is a conversion error, never cut) and written in
// the row layout.
#include "xfmconv.h"

#include "../rdbfld.h"
#include "rdbchars.h"
#include "rdbtypes.h"

#include <cerrno>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <strings.h>

namespace xfm {
namespace {

enum Family { F_TEXT, F_BIN, F_INT, F_REAL, F_DEC, F_DATE, F_LOB, F_NONE };

// A fixed text's padding: blanks, and the zeros of a field longer in bytes
// than the characters its driver gave.
constexpr std::string_view kPadding(" \0", 2);

// Whether a column is a fixed text (CHAR(n), with or without a
// terminator), whose padding is not part of its value.
bool IsFixedText(const RDB_ColDef& c)
{
    return c.DataType == RDB_DT_CHAR || c.DataType == RDB_DT_CHARZ;
}

Family FamilyOf(uint8_t t)
{
    switch (t) {
    case RDB_DT_CHAR:
    case RDB_DT_CHARZ:
    case RDB_DT_VARCHAR:
    case RDB_DT_VARCHARZ: return F_TEXT;
    case RDB_DT_BINARY:
    case RDB_DT_VARBINARY: return F_BIN;
    case RDB_DT_BIT:
    case RDB_DT_TINYINT:
    case RDB_DT_SMALLINT:
    case RDB_DT_INTEGER:
    case RDB_DT_INT64:
    case RDB_DT_BIGINT: return F_INT;
    case RDB_DT_REAL:
    case RDB_DT_DOUBLE: return F_REAL;
    case RDB_DT_DECIMAL:
    case RDB_DT_NUMERIC: return F_DEC;
    case RDB_DT_DATE:
    case RDB_DT_TIME:
    case RDB_DT_TIMESTAMP:
    case RDB_DT_DATETIME: return F_DATE;
    case RDB_DT_CLOB:
    case RDB_DT_BLOB: return F_LOB;
    default: return F_NONE;
    }
}

// A generic type's name as messages give it.
std::string TypeName(uint8_t t)
{
    const char* name = RdbTypeName(t);
    return name ? name : "type " + std::to_string(t);
}

// A type with its size: a text's characters (`bytes`: its length in bytes,
// when its characters are not known), a binary's bytes, a decimal's
// precision and scale.
std::string TypeText(uint8_t t, int32_t size, bool bytes, int prec, int scale)
{
    std::string out = TypeName(t);
    const Family f = FamilyOf(t);
    if (f == F_TEXT || f == F_BIN)
        out += "(" + std::to_string(size) + (bytes && f == F_TEXT ? " bytes)" : ")");
    else if (out == "DECIMAL" && prec > 0)
        out += "(" + std::to_string(prec) + "," + std::to_string(scale) + ")";
    return out;
}

// A column of the file: its characters when the file knows them, else its bytes.
std::string FileTypeText(const Column& c)
{
    return TypeText(c.Type, c.Chars ? c.Chars : c.Len, c.Chars == 0, c.Precision, c.Scale);
}

std::string DestTypeText(uint8_t t, int32_t len, bool charCounted, int prec, int scale)
{
    RDB_ColDef d{};
    d.DataType = t;
    d.Len = len;
    d.CharCounted = charCounted;
    return TypeText(t, RdbCharsOf(d), false, prec, scale);
}

// Which source families convert into which destination family. Where only
// some values convert (a time stamp into a date, a text into a boolean, a
// long text into a text of a length), the others are their rows' errors.
bool Convertible(Family s, Family d, uint8_t st, uint8_t dt)
{
    // A binary into a character LOB or back would change its class (and a
    // text ends at its first NUL byte in a database's text).
    if (s == d && d == F_LOB)
        return st == dt;
    if (s == d)
        return d != F_DATE || st == dt || (st >= RDB_DT_TIMESTAMP && dt >= RDB_DT_TIMESTAMP) ||
               (st == RDB_DT_DATE && dt >= RDB_DT_TIMESTAMP) || (st >= RDB_DT_TIMESTAMP && dt == RDB_DT_DATE);
    switch (d) {
    case F_REAL: return s == F_INT || s == F_DEC;
    case F_DEC: return s == F_INT || s == F_REAL;
    // A boolean is a BIT on SQLite and, to psqlODBC, a text ("1", "0").
    case F_INT: return s == F_DEC || s == F_REAL || (s == F_TEXT && dt == RDB_DT_BIT);
    case F_TEXT: return (s == F_LOB && st == RDB_DT_CLOB) || (s == F_INT && st == RDB_DT_BIT);
    case F_BIN: return s == F_LOB && st == RDB_DT_BLOB;
    // A text into a character LOB, a binary into a binary one (a long key
    // column is on the file as the text or binary of its longest value).
    case F_LOB: return (s == F_TEXT && dt == RDB_DT_CLOB) || (s == F_BIN && dt == RDB_DT_BLOB);
    default: return false;
    }
}

RDB_ColDef DefOf(const Column& c)
{
    RDB_ColDef d{};
    d.pColName = c.Name.c_str();
    d.DataType = c.Type;
    d.DBMSIntType = c.DBMSIntType;
    d.Len = c.Len;
    d.Precision = c.Precision;
    d.Scale = c.Scale;
    d.Nullable = c.Nullable;
    return d;
}

struct Value {
    bool null = false;
    std::string s;      // text, bytes, decimal and date texts, LOB bytes
    int64_t i = 0;
    double d = 0;
};

int64_t GetInt(const uint8_t* p, RdbFieldKind k)
{
    switch (k) {
    case RFK_INT8: return static_cast<int8_t>(*p);
    case RFK_INT16: { int16_t v; std::memcpy(&v, p, 2); return v; }
    case RFK_INT32: { int32_t v; std::memcpy(&v, p, 4); return v; }
    default: { int64_t v; std::memcpy(&v, p, 8); return v; }
    }
}

void Read(const RDB_ColDef& c, const uint8_t* p, const Row& row, size_t* lob, Value* v)
{
    RdbFieldShape shape;
    RdbFieldShapeOf(c, &shape);
    const char* cp = reinterpret_cast<const char*>(p);
    switch (RdbFieldKindOf(c)) {
    case RFK_FIXED_TEXT: v->s.assign(cp, c.Len); break;
    case RFK_FIXED_BIN: v->s.assign(cp, c.Len); break;
    case RFK_TEXTZ: v->s.assign(cp, strnlen(cp, shape.size)); break;
    case RFK_VAR_TEXT:
    case RFK_VAR_BIN: {
        int16_t l;
        std::memcpy(&l, p, 2);
        v->s.assign(cp + 2, static_cast<size_t>(l));   // the reader checked 0..Len
        break;
    }
    case RFK_FLOAT: { float f; std::memcpy(&f, p, 4); v->d = f; break; }
    case RFK_DOUBLE: std::memcpy(&v->d, p, 8); break;
    case RFK_LOB: v->s = *lob < row.Lobs.size() ? row.Lobs[(*lob)++] : std::string(); break;
    default: v->i = GetInt(p, RdbFieldKindOf(c)); break;
    }
}

// A decimal text as an integer; false unless it is one exactly.
bool DecToInt(const std::string& s, int64_t* out)
{
    std::string t = s;
    size_t dot = t.find('.');
    if (dot != std::string::npos) {
        if (t.find_first_not_of('0', dot + 1) != std::string::npos)
            return false;
        t.resize(dot);
    }
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(t.c_str(), &end, 10);
    if (t.empty() || *end || errno)
        return false;
    *out = v;
    return true;
}

// A double (or, `single`, a float) as decimal text without an exponent, or
// with one where that is longer than a decimal field of no precision holds
// (1e-300): see FewestFixed.
bool ShortestFixed(double d, bool single, std::string* out)
{
    const std::string fixed = FewestFixed(d, single);
    if (fixed.size() <= 40) {
        *out = fixed;
        return true;
    }
    char text[64];
    const auto r = single ? std::to_chars(text, text + sizeof text, static_cast<float>(d), std::chars_format::scientific)
                          : std::to_chars(text, text + sizeof text, d, std::chars_format::scientific);
    *out = std::string(text, r.ptr);
    return true;
}

// A floating value as the decimal text of a column of precision `prec` and
// scale `scale`: the decimal that reads back as the same double (see
// RdbDoubleDecimal: 0.1 + 0.2 is 0.30000000000000004, 2^63 is
// 9223372036854775808), never rounded; false when it has more integer
// digits than the precision allows or more fraction digits than the
// scale (Inexact names such a value first where the target would round it
// away). Precision 0: no limit known, the exponent form where the digits
// are longer than such a field holds (1e-300).
bool RealToDec(double d, bool single, int prec, int scale, std::string* out)
{
    if (!std::isfinite(d))
        return false;
    std::string t = RdbDoubleDecimal(d);
    if (single)
        ShortestFixed(d, single, &t);
    if (prec <= 0) {
        *out = t.size() <= 40 ? t : RdbDoubleText(d);
        return true;
    }
    RdbDecDigits n;
    if (!RdbNormalDecimal(t, &n))
        return false;
    const long sc = std::clamp(scale, 0, prec);
    const long ints = static_cast<long>(n.digits.size()) + n.exp;
    if (!n.digits.empty() && (ints > prec - sc || -n.exp > sc))
        return false;
    *out = std::move(t);
    return true;
}

// A floating value as an integer; false unless it is one exactly (-0 is
// none: an integer has no sign of zero).
bool RealToInt(double d, int64_t* out)
{
    constexpr double kTwo63 = 9223372036854775808.0;
    if (!std::isfinite(d) || std::trunc(d) != d || d < -kTwo63 || d >= kTwo63 || (d == 0 && std::signbit(d)))
        return false;
    *out = static_cast<int64_t>(d);
    return true;
}

// A boolean's text as 1 or 0 ("1", "0", "t", "f", "true", "false" in any
// case); false for any other.
bool TextToBit(const std::string& s, int64_t* out)
{
    for (const char* t : {"1", "t", "true"})
        if (strcasecmp(s.c_str(), t) == 0)
            return *out = 1, true;
    for (const char* f : {"0", "f", "false"})
        if (strcasecmp(s.c_str(), f) == 0)
            return *out = 0, true;
    return false;
}

// A time stamp text as the date it is: its date when its time is midnight
// exactly (00:00, or 00:00:00 with a fraction of zeros) and it names no
// zone; false otherwise.
bool TimestampToDate(const std::string& s, std::string* out)
{
    if (s == "infinity" || s == "-infinity")
        return *out = s, true;
    if (s.size() < 10)
        return false;
    const std::string_view rest = std::string_view(s).substr(10);
    if (!rest.empty()) {
        const std::string_view time = rest.substr(1);
        const std::string_view frac = time.substr(std::min<size_t>(8, time.size()));
        const bool midnight = time == "00:00" || (time.substr(0, 8) == "00:00:00" &&
                                                  (frac.empty() || (frac[0] == '.' && frac.find_first_not_of('0', 1) ==
                                                                                          std::string_view::npos)));
        if ((rest[0] != ' ' && rest[0] != 'T') || !midnight)
            return false;
    }
    *out = s.substr(0, 10);
    return true;
}

// Days from 1970-01-01 to a day of the proleptic Gregorian calendar, and back.
int64_t DaysFromCivil(int64_t y, int m, int d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
}

void CivilFromDays(int64_t z, int64_t* y, int* m, int* d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    *y = yoe + era * 400 + (*m <= 2);
}

int Num(std::string_view s, size_t at, size_t n)
{
    int v = 0;
    for (size_t i = at; i < at + n && i < s.size(); ++i)
        v = v * 10 + (s[i] - '0');
    return v;
}

// A time stamp text of the file (which the reader let through: a date, ' '
// or 'T', a time with a fraction or without its seconds, a zone) as the UTC wall time a product
// that takes "YYYY-MM-DD HH:MM:SS.fffffffff" reads (PostgreSQL's sessions
// run in UTC): 'T' as a blank, a zone's offset subtracted from the time
// (as SQLite's own date and time functions read it) and left out; seconds
// and their fraction as they are. Given as they are, its driver reads a
// 'T' or a zone as the date alone or as another instant. False with the reason when the instant
// falls outside years 1 to 9999 in UTC.
bool UtcWallTime(const std::string& s, std::string* out, std::string* why)
{
    *out = s;
    if (s.size() <= 10 || s == "infinity" || s == "-infinity")
        return true;
    const size_t zone = TimestampZoneLen(s);
    std::string_view time = std::string_view(s).substr(11, s.size() - 11 - zone);
    const std::string_view z = std::string_view(s).substr(s.size() - zone);
    const int offset = zone <= 1 ? 0
                                 : (z[0] == '-' ? -1 : 1) *
                                       (Num(z, 1, 2) * 60 + (zone == 6 ? Num(z, 4, 2) : zone == 5 ? Num(z, 3, 2) : 0));
    // A time without its seconds (SQLite's HH:MM) names the minute's start.
    const std::string seconds = time.size() == 5 ? ":00" : std::string(time.substr(5));
    if (offset == 0) {
        *out = s.substr(0, 10) + " " + std::string(time.substr(0, 5)) + seconds;
        return true;
    }
    const int64_t minutes = DaysFromCivil(Num(s, 0, 4), Num(s, 5, 2), Num(s, 8, 2)) * 1440 + Num(time, 0, 2) * 60 +
                            Num(time, 3, 2) - offset;
    const int64_t days = minutes >= 0 ? minutes / 1440 : (minutes - 1439) / 1440;
    const int64_t inDay = minutes - days * 1440;
    int64_t y = 0;
    int m = 0, d = 0;
    CivilFromDays(days, &y, &m, &d);
    if (y < 1 || y > 9999) {
        *why = "is " + s + ", which falls outside the years 1 to 9999 in UTC";
        return false;
    }
    char head[20];
    std::snprintf(head, sizeof head, "%04d-%02d-%02d %02d:%02d", static_cast<int>(y), m, d,
                  static_cast<int>(inDay / 60), static_cast<int>(inDay % 60));
    *out = head + seconds;
    return true;
}

bool PutInt(uint8_t* p, RdbFieldKind k, int64_t v)
{
    switch (k) {
    case RFK_INT8: if (v < -128 || v > 127) return false; *p = static_cast<uint8_t>(v); return true;
    case RFK_INT16: { if (v < INT16_MIN || v > INT16_MAX) return false; int16_t x = static_cast<int16_t>(v); std::memcpy(p, &x, 2); return true; }
    case RFK_INT32: { if (v < INT32_MIN || v > INT32_MAX) return false; int32_t x = static_cast<int32_t>(v); std::memcpy(p, &x, 4); return true; }
    default: std::memcpy(p, &v, 8); return true;
    }
}

bool PutBytes(uint8_t* p, RdbFieldKind k, const RDB_ColDef& c, uint32_t size, std::string_view s)
{
    switch (k) {
    case RFK_FIXED_TEXT:
    case RFK_FIXED_BIN:
        if (s.size() > static_cast<size_t>(c.Len))
            return false;
        std::memset(p, k == RFK_FIXED_TEXT ? ' ' : 0, c.Len);
        std::memcpy(p, s.data(), s.size());
        return true;
    case RFK_TEXTZ:
        if (s.size() + 1 > size || s.find('\0') != std::string_view::npos)
            return false;
        std::memcpy(p, s.data(), s.size());
        p[s.size()] = 0;
        return true;
    case RFK_VAR_TEXT:
    case RFK_VAR_BIN: {
        if (s.size() > static_cast<size_t>(c.Len))
            return false;
        int16_t l = static_cast<int16_t>(s.size());
        std::memcpy(p, &l, 2);
        std::memcpy(p + 2, s.data(), s.size());
        return true;
    }
    default: return false;
    }
}

bool Write(const RDB_ColDef& src, const RDB_ColDef& c, uint8_t* p, const Value& v, std::deque<std::string>* lobs,
           std::vector<s_RDB_LOB_Handle>* handles)
{
    RdbFieldShape shape;
    RdbFieldShapeOf(c, &shape);
    RdbFieldKind k = RdbFieldKindOf(c);
    Family sf = FamilyOf(src.DataType), df = FamilyOf(c.DataType);
    switch (df) {
    case F_INT: {
        int64_t i = v.i;
        if (sf == F_DEC && !DecToInt(v.s, &i))
            return false;
        if (sf == F_REAL && !RealToInt(v.d, &i))
            return false;
        if (sf == F_TEXT && !TextToBit(v.s, &i))
            return false;
        return PutInt(p, k, i);
    }
    case F_REAL: {
        double d = sf == F_INT ? static_cast<double>(v.i) : sf == F_DEC ? std::strtod(v.s.c_str(), nullptr) : v.d;
        if (k == RFK_FLOAT) {
            if (std::isfinite(d) && std::fabs(d) > 3.4028234663852886e38)
                return false;
            // A decimal read as a float at once: through a double it would be rounded twice.
            float f = sf == F_DEC ? std::strtof(v.s.c_str(), nullptr) : static_cast<float>(d);
            std::memcpy(p, &f, 4);
        } else {
            std::memcpy(p, &d, 8);
        }
        return true;
    }
    case F_DEC: {
        if (sf == F_DEC)
            return PutBytes(p, k, c, shape.size, v.s);
        std::string t = sf == F_INT ? std::to_string(v.i) : std::string();
        if (sf == F_REAL && !RealToDec(v.d, RdbFieldKindOf(src) == RFK_FLOAT, c.Precision, c.Scale, &t))
            return false;
        return PutBytes(p, k, c, shape.size, t);
    }
    case F_LOB: {
        // A fixed text's padding is not part of its value.
        if (IsFixedText(src))
            lobs->push_back(v.s.substr(0, v.s.find_last_not_of(kPadding) + 1));
        else
            lobs->push_back(v.s);
        handles->push_back({lobs->back().data(), static_cast<int64_t>(lobs->back().size()), 0, nullptr});
        s_RDB_LOB_Handle* h = &handles->back();
        std::memcpy(p, &h, sizeof h);
        return true;
    }
    default: {
        std::string date;
        if (src.DataType >= RDB_DT_TIMESTAMP && c.DataType == RDB_DT_DATE && !TimestampToDate(v.s, &date))
            return false;
        std::string_view s = v.s;
        if (!date.empty())
            s = date;
        else if (sf == F_INT && v.i != 0 && v.i != 1)
            return false;   // a bit holds 0 or 1: another value is refused, never made 1
        else if (sf == F_INT)
            s = v.i ? "1" : "0";
        // A fixed text's padding is not part of its value (a shorter fixed
        // text pads it again).
        if (IsFixedText(src))
            s = s.substr(0, s.find_last_not_of(kPadding) + 1);
        // A field sized in bytes for UTF-8 holds no more than its characters.
        return RdbCharsFit(c, s.data(), s.size()) && PutBytes(p, k, c, shape.size, s);
    }
    }
}

// A decimal text's exact value (see RdbNormalDecimal). The reader let
// only decimal texts through.
using DecDigits = RdbDecDigits;
DecDigits NormalDecimal(std::string_view s)
{
    DecDigits d;
    RdbNormalDecimal(s, &d);
    return d;
}

// What SQLite keeps of a decimal text given to a column of numeric
// affinity: an integer within 64 bits as it is, any other number as the
// double nearest to it (as its shortest text). Empty when that is the same
// number.
std::string SqliteDecimalLoss(const std::string& s)
{
    int64_t i = 0;
    const char* end = s.data() + s.size();
    const char* from = s.data() + (!s.empty() && s[0] == '+' ? 1 : 0);
    if (auto [at, ec] = std::from_chars(from, end, i); ec == std::errc() && at == end)
        return "";
    const double d = std::strtod(s.c_str(), nullptr);
    char text[400];
    const auto r = std::to_chars(text, text + sizeof text, d);
    const std::string kept(text, r.ptr);
    return std::isfinite(d) && NormalDecimal(kept) == NormalDecimal(s) ? "" : kept;
}

// The shortest text that reads back as the same double, or float.
std::string Shortest(double d)
{
    char text[64];
    return std::string(text, std::to_chars(text, text + sizeof text, d).ptr);
}

std::string Shortest(float f)
{
    char text[64];
    return std::string(text, std::to_chars(text, text + sizeof text, f).ptr);
}

// A value's own text: an integer's digits, a decimal's text, a float's
// shortest.
std::string TextOf(Family f, const Value& v)
{
    return f == F_INT ? std::to_string(v.i) : f == F_DEC ? v.s : Shortest(v.d);
}

// What a float column keeps of a number: its nearest double or float (as
// its shortest text); empty when that is the same number. A double of the
// file into a float column is kept when it is a float.
std::string FloatLoss(Family sf, const Value& v, bool single)
{
    constexpr double kFloatMax = 3.4028234663852886e38;   // a larger double is refused as out of range
    if (sf == F_REAL) {
        const bool kept = !single || !std::isfinite(v.d) || std::fabs(v.d) > kFloatMax ||
                          static_cast<double>(static_cast<float>(v.d)) == v.d;
        return kept ? "" : Shortest(static_cast<float>(v.d));
    }
    const double d = sf == F_INT ? static_cast<double>(v.i) : std::strtod(v.s.c_str(), nullptr);
    const float f = sf == F_INT ? static_cast<float>(v.i) : std::strtof(v.s.c_str(), nullptr);
    const bool finite = single ? std::isfinite(f) : std::isfinite(d);
    // Its exact digits (2^63 as 9223372036854775808) or its fewest (as
    // 9223372036854776000, which a decimal column of no precision is given).
    const std::string kept = single ? Shortest(f) : Shortest(d);
    char text[64];
    const auto r = single ? std::to_chars(text, text + sizeof text, f, std::chars_format::scientific)
                          : std::to_chars(text, text + sizeof text, d, std::chars_format::scientific);
    const DecDigits want = NormalDecimal(TextOf(sf, v));
    const bool same = NormalDecimal(kept) == want || NormalDecimal(std::string(text, r.ptr)) == want;
    return finite && same ? "" : kept;
}

// Why a decimal column of a declared precision cannot hold an exact number
// as it is, or empty: more integer digits than precision - scale, or (where
// the database rounds at the scale: all but SQLite, which keeps what it is
// given) more fraction digits than the scale.
std::string DecimalLoss(const RDB_ColDef& dst, const std::string& text, bool roundsAtScale)
{
    const DecDigits d = NormalDecimal(text);
    const long scale = std::clamp<long>(dst.Scale, 0, dst.Precision);
    const long ints = static_cast<long>(d.digits.size()) + d.exp;
    if (!d.digits.empty() && ints > dst.Precision - scale)
        return "more than " + std::to_string(dst.Precision - scale) + " digits before the point";
    if (roundsAtScale && !d.digits.empty() && -d.exp > scale)
        return "more than " + std::to_string(scale) + " digits after the point";
    return "";
}

// Why a PostgreSQL timestamp column cannot hold a time stamp text as it is
// (its driver gives the column's size, 19 and one more for the point and
// each digit of a second's fraction it keeps), or empty: more digits of a
// second than that; the server would round them away.
std::string FractionLoss(const RDB_ColDef& dst, const std::string& text)
{
    if (dst.Precision < 19)
        return "";
    const int kept = std::max(0, dst.Precision - 20);
    const size_t point = text.find('.', 10);
    if (point == std::string::npos)
        return "";
    size_t end = point + 1;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9')
        ++end;
    size_t digits = end - point - 1;
    while (digits > 0 && text[point + digits] == '0')
        --digits;
    return digits > static_cast<size_t>(kept)
               ? "more than " + std::to_string(kept) + (kept == 1 ? " digit" : " digits") + " of a second"
               : "";
}

// Why a column cannot hold an exact value of the file as it is, or empty,
// whatever the product: an integer or decimal a float column would round,
// a double a float column would round, a decimal a column of a declared
// precision would round or could not hold, a time stamp of more digits of
// a second than a PostgreSQL column keeps. A floating value into a decimal
// column is rounded at its scale.
std::string Inexact(char target, const RDB_ColDef& src, const RDB_ColDef& dst, const Value& v)
{
    const Family sf = FamilyOf(src.DataType), df = FamilyOf(dst.DataType);
    const std::string col = std::string("the value of column ") + (dst.pColName ? dst.pColName : "");
    const std::string type = DestTypeText(dst.DataType, dst.Len, dst.CharCounted, dst.Precision, dst.Scale);
    if (df == F_REAL && (sf == F_INT || sf == F_DEC || sf == F_REAL))
        if (const std::string kept = FloatLoss(sf, v, RdbFieldKindOf(dst) == RFK_FLOAT); !kept.empty())
            return col + " is " + TextOf(sf, v) + ", which " + type + " cannot hold (it would be " + kept + ")";
    if (df == F_DEC && dst.Precision > 0 && (sf == F_INT || sf == F_DEC))
        if (const std::string why = DecimalLoss(dst, TextOf(sf, v), target != 'L'); !why.empty())
            return col + " is " + TextOf(sf, v) + ", which " + type + " cannot hold (" + why + ")";
    // A double goes into a decimal as the decimal that reads back as it,
    // never rounded at the column's scale.
    if (df == F_DEC && dst.Precision > 0 && sf == F_REAL && RdbFieldKindOf(src) == RFK_DOUBLE && std::isfinite(v.d))
        if (const std::string why = DecimalLoss(dst, RdbDoubleDecimal(v.d), true); !why.empty())
            return col + " is the double " + RdbDoubleText(v.d) + ", which " + type + " cannot hold (" + why + ")";
    if (target == 'P' && sf == F_DATE && dst.DataType >= RDB_DT_TIMESTAMP)
        if (const std::string why = FractionLoss(dst, v.s); !why.empty())
            return col + " is " + v.s + ", which the column cannot hold (" + why + ")";
    return "";
}

// Why the target cannot hold a value as it is, or empty: PostgreSQL's text
// holds no NUL byte (its driver would cut the value there), SQLite's REAL
// no NaN (it stores NULL) and no -0 (it stores 0), nor does any decimal or
// integer column hold a -0, SQLite's decimal no more digits than a double
// keeps.
std::string TargetRefuses(char target, const RDB_ColDef& src, const RDB_ColDef& dst, const Value& v)
{
    const Family sf = FamilyOf(src.DataType), df = FamilyOf(dst.DataType);
    const std::string col = std::string("the value of column ") + (dst.pColName ? dst.pColName : "");
    // A fixed text's padding is not part of its value.
    const std::string_view value = IsFixedText(src)
                                       ? std::string_view(v.s).substr(0, v.s.find_last_not_of(kPadding) + 1)
                                       : std::string_view(v.s);
    const size_t nul = value.find('\0');
    if (target == 'P' && (df == F_TEXT || dst.DataType == RDB_DT_CLOB) && nul != std::string::npos)
        return col + " holds a NUL byte (byte " + std::to_string(nul + 1) + "), which PostgreSQL text cannot hold";
    if (target != 'P' && df == F_DATE && sf == F_DATE && (v.s == "infinity" || v.s == "-infinity"))
        return col + " is " + v.s + ", which " + (target == 'L' ? "SQLite" : "the target") + " cannot hold";
    if (target == 'L' && df == F_REAL && sf == F_REAL && std::isnan(v.d))
        return col + " is NaN, which SQLite cannot hold (it stores NULL)";
    if (target == 'L' && df == F_REAL && sf == F_REAL && v.d == 0 && std::signbit(v.d))
        return col + " is -0, which SQLite cannot hold (it stores 0)";
    // Neither a decimal nor an integer has a -0, in any product.
    if ((df == F_DEC || df == F_INT) && sf == F_REAL && v.d == 0 && std::signbit(v.d))
        return col + " is -0, which " + TypeName(dst.DataType) + " cannot hold (it would be 0)";
    if (target == 'L' && df == F_DEC && sf == F_DEC)
        if (const std::string kept = SqliteDecimalLoss(v.s); !kept.empty())
            return col + " is " + v.s + ", which SQLite cannot hold (it stores " + kept + ")";
    return "";
}

}  // namespace

// Validation results, each read by apply as its message 16700 + (code - 11500):
// the column's conversion cannot be built, a column has no source and no
// default, the columns' types are not compatible.
constexpr int16_t kNoTransform = 11500;
constexpr int16_t kNoSource = 11501;
constexpr int16_t kNotCompatible = 11516;

bool CompileConv(const Table& src, sXFCol* dcols, int16_t ndcols, TableConv* out, int* badCol, int16_t* code,
                 std::string* why)
{
    out->cols.clear();
    std::vector<char> mem(RdbColListSize(ndcols));
    auto* list = reinterpret_cast<RDB_ColList*>(mem.data());
    list->NumCols = ndcols;
    sXFCol* d = dcols;
    for (int16_t i = 0; i < ndcols; ++i, d = d->pNext) {
        *badCol = i;
        if (!d || !d->pName) {
            *code = kNoTransform;
            *why = "destination column " + std::to_string(i + 1) + " missing";
            return false;
        }
        ColConv cc;
        cc.dst.pColName = d->pName;
        cc.dst.DataType = d->Type;
        cc.dst.DBMSIntType = d->DBMSIntType;
        cc.dst.Len = d->Len;
        cc.dst.Precision = static_cast<int8_t>(d->Precision);
        cc.dst.Scale = static_cast<int8_t>(d->Scale);
        cc.dst.Nullable = d->Nullable;
        cc.dst.CharCounted = d->CharCounted;
        for (size_t s = 0; s < src.Cols.size() && cc.src < 0; ++s)
            if (src.Cols[s].Name == d->pName)
                cc.src = static_cast<int>(s);
        for (size_t s = 0; s < src.Cols.size() && cc.src < 0; ++s)
            if (strcasecmp(src.Cols[s].Name.c_str(), d->pName) == 0)
                cc.src = static_cast<int>(s);
        if (cc.src < 0 && !d->Nullable) {
            *code = kNoSource;
            *why = std::string("column ") + d->pName + " is not on the file and not nullable";
            return false;
        }
        if (cc.src >= 0) {
            const Column& sc = src.Cols[cc.src];
            if (!Convertible(FamilyOf(sc.Type), FamilyOf(d->Type), sc.Type, d->Type)) {
                *code = kNotCompatible;
                *why = std::string("column ") + d->pName + " cannot be converted from its type on the file (" +
                       FileTypeText(sc) + " on the file, " +
                       DestTypeText(d->Type, d->Len, d->CharCounted, d->Precision, d->Scale) + " in the table)";
                return false;
            }
        }
        list->Col[i].ColDef = cc.dst;
        out->cols.push_back(cc);
    }
    int32_t bad = 0;
    if (!RdbLayOut(list, true, &out->rowLen, &bad)) {
        *badCol = bad;
        *code = kNoTransform;
        *why = "destination column " + std::to_string(bad + 1) + " has no row form";
        return false;
    }
    d = dcols;
    for (int16_t i = 0; i < ndcols; ++i, d = d->pNext) {
        out->cols[i].dstOff = list->Col[i].Offset;
        d->Offset = list->Col[i].Offset;
    }
    return true;
}

std::string ConvFailText(const Table& src, const ColConv& cc, const Row& row)
{
    const RDB_ColDef& d = cc.dst;
    std::string out = std::string("the value of column ") + (d.pColName ? d.pColName : "");
    if (cc.src < 0 || static_cast<size_t>(cc.src) >= src.Cols.size())
        return out + " is not on the file and the column is NOT NULL in the table";
    const Column& c = src.Cols[cc.src];
    int16_t ind = 0;
    if (c.Nullable)
        std::memcpy(&ind, row.Image.data() + c.Offset - 2, 2);
    if (ind < 0)
        return out + " is NULL on the file and the column is NOT NULL in the table";
    return out + " cannot be converted to " + DestTypeText(d.DataType, d.Len, d.CharCounted, d.Precision, d.Scale) +
           " from " + FileTypeText(c) + " on the file";
}

bool ConvertRow(const Table& src, const TableConv& tc, const Row& row, std::vector<uint8_t>* dst,
                std::vector<uint8_t>* present, std::deque<std::string>* lobs,
                std::vector<s_RDB_LOB_Handle>* handles, int* badCol, std::string* why)
{
    if (why)
        why->clear();
    dst->assign(tc.rowLen, 0);
    present->assign(tc.cols.size(), 0);
    lobs->clear();
    handles->clear();
    handles->reserve(tc.cols.size());
    // Source values in column order (LOB bytes follow in that order), in
    // buffers kept from row to row.
    thread_local std::vector<Value> vals;
    vals.resize(src.Cols.size());
    size_t lob = 0;
    for (size_t s = 0; s < src.Cols.size(); ++s) {
        const Column& c = src.Cols[s];
        bool here = row.Present.empty() || row.Present[s];
        int16_t ind = 0;
        if (c.Nullable)
            std::memcpy(&ind, row.Image.data() + c.Offset - 2, 2);
        vals[s].null = !here || ind < 0;
        if (!vals[s].null)
            Read(DefOf(c), row.Image.data() + c.Offset, row, &lob, &vals[s]);
    }
    for (size_t i = 0; i < tc.cols.size(); ++i) {
        const ColConv& cc = tc.cols[i];
        uint8_t* p = dst->data() + cc.dstOff;
        bool null = cc.src < 0 || vals[cc.src].null;
        (*present)[i] = cc.src >= 0 && (row.Present.empty() || row.Present[cc.src]);
        if (null) {
            if (!cc.dst.Nullable && (*present)[i]) {
                *badCol = static_cast<int>(i);
                return false;
            }
            if (cc.dst.Nullable) {
                int16_t m = -1;
                std::memcpy(p - 2, &m, 2);
            }
            continue;
        }
        const RDB_ColDef from = DefOf(src.Cols[cc.src]);
        const Value* v = &vals[cc.src];
        std::string refused;
        thread_local Value utc;
        // SQLite gets a time stamp's text as it is, but a date column of it
        // the date of its UTC time, as SQLite's own date() reads it.
        if ((tc.target != 'L' || cc.dst.DataType == RDB_DT_DATE) && from.DataType >= RDB_DT_TIMESTAMP &&
            FamilyOf(from.DataType) == F_DATE) {
            utc.null = false;
            if (!UtcWallTime(v->s, &utc.s, &refused))
                refused = std::string("the value of column ") + (cc.dst.pColName ? cc.dst.pColName : "") + " " + refused;
            v = &utc;
        }
        if (refused.empty() && tc.target)
            refused = TargetRefuses(tc.target, from, cc.dst, *v);
        if (refused.empty())
            refused = Inexact(tc.target, from, cc.dst, *v);
        if (!refused.empty() || !Write(from, cc.dst, p, *v, lobs, handles)) {
            *badCol = static_cast<int>(i);
            if (why)
                *why = std::move(refused);
            return false;
        }
    }
    return true;
}

}  // namespace xfm
