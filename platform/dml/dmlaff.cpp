// dmlaff - SQLite's type affinity of a target's columns: which of them turn
// a text that reads as a number into that number, and what they store.
#include "dmlint.h"

#include "../rdbfld.h"

#include <sql.h>
#include <sqlext.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace dml {

std::string SqliteRealText(double d)
{
    if (d == 0)
        return "0.0";
    if (std::isinf(d))
        return d > 0 ? "Inf" : "-Inf";
    char text[40];
    std::snprintf(text, sizeof text, "%.15g", d);
    std::string s = text;
    if (s.find_first_of(".e") == std::string::npos)
        s += ".0";
    else if (s.find('.') == std::string::npos)
        s.insert(s.find('e'), ".0");
    return s;
}

namespace {

// Whether `t` is a text a REAL is written as (by SQLite or by the extract:
// up to 17 significant digits, as few as read back as `d`): the digits of
// `d` rounded to as many as `t` has, no more than 17, without a leading
// zero, a trailing zero of the fraction (but "2.0"), a '+', a blank or a
// point without a digit on each side. SQLite keeps the REAL it names
// exactly, so its text names the value stored.
bool IsRealText(const std::string& t, double d)
{
    RdbDecDigits n;
    if (!std::isfinite(d) || t[0] == '+' || !RdbNormalDecimal(t, &n) || n.digits.empty() || n.digits.size() > 17)
        return false;
    const size_t e = t.find_first_of("eE");
    const std::string mantissa = t.substr(0, e);
    const size_t point = mantissa.find('.');
    const size_t first = mantissa[0] == '-' ? 1 : 0;
    if (first >= mantissa.size() || !std::isdigit(static_cast<unsigned char>(mantissa[first])) ||
        !std::isdigit(static_cast<unsigned char>(mantissa.back())) || t.find_first_of(" \t\n\v\f\r") != std::string::npos)
        return false;   // ".5", "5.", blanks: SQLite writes none of them so
    const size_t ints = mantissa.find_first_of("123456789");
    if (ints != std::string::npos && ints < point && mantissa.find('0') < ints)
        return false;   // a leading zero
    if (point != std::string::npos && mantissa.back() == '0' && mantissa.size() != point + 2)
        return false;   // a trailing zero (but "2.0")
    char text[64];
    std::snprintf(text, sizeof text, "%.*g", static_cast<int>(n.digits.size()), d);
    RdbDecDigits want;
    return RdbNormalDecimal(text, &want) && want == n;
}

}  // namespace

bool SqliteStoredNumber(const std::string& v, char affinity, std::string* stored)
{
    if (affinity != 'I' && affinity != 'R' && affinity != 'N')
        return false;
    const char* blanks = " \t\n\v\f\r";
    const size_t b = v.find_first_not_of(blanks);
    if (b == std::string::npos)
        return false;
    const std::string t = v.substr(b, v.find_last_not_of(blanks) - b + 1);
    size_t i = t[0] == '+' || t[0] == '-' ? 1 : 0;
    size_t digits = 0;
    bool integer = true;
    for (; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); ++i)
        ++digits;
    if (i < t.size() && t[i] == '.') {
        integer = false;
        for (++i; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); ++i)
            ++digits;
    }
    if (digits == 0)
        return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        integer = false;
        i += i + 1 < t.size() && (t[i + 1] == '+' || t[i + 1] == '-') ? 2 : 1;
        const size_t from = i;
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])))
            ++i;
        if (i == from)
            return false;
    }
    if (i != t.size())
        return false;
    // An integer literal within 64 bits is an INTEGER (-0 is 0), which REAL
    // affinity makes a REAL.
    int64_t n = 0;
    const char* from = t.data() + (t[0] == '+' ? 1 : 0);
    if (integer && std::from_chars(from, t.data() + t.size(), n).ec == std::errc()) {
        *stored = affinity == 'R' ? SqliteRealText(static_cast<double>(n)) : std::to_string(n);
        return true;
    }
    // Any other a REAL, which INTEGER and NUMERIC affinity make an INTEGER
    // when it is one exactly.
    const double d = std::strtod(t.c_str(), nullptr);
    constexpr double kTwo63 = 9223372036854775808.0;
    if (affinity != 'R' && std::trunc(d) == d && d > -kTwo63 && d < kTwo63) {
        *stored = std::to_string(static_cast<int64_t>(d));
        return true;
    }
    *stored = SqliteRealText(d);
    return true;
}

bool SqliteKeepsReal(const std::string& v)
{
    char* end = nullptr;
    const double d = v.empty() ? 0 : std::strtod(v.c_str(), &end);
    return !v.empty() && end == v.c_str() + v.size() && IsRealText(v, d);
}

namespace {

// Column `col` of the row fetched on `h` as a whole text, however long (a
// declared type keeps its comments); false when it cannot be read.
bool WholeText(SQLHSTMT h, SQLUSMALLINT col, std::string* out, bool* null)
{
    out->clear();
    *null = false;
    char piece[512];
    for (;;) {
        SQLLEN ind = 0;
        const SQLRETURN r = SQLGetData(h, col, SQL_C_CHAR, piece, sizeof piece, &ind);
        if (r == SQL_NO_DATA)
            return true;
        if (!SQL_SUCCEEDED(r))
            return false;
        if (ind == SQL_NULL_DATA) {
            *null = true;
            return true;
        }
        const bool more = r == SQL_SUCCESS_WITH_INFO && (ind == SQL_NO_TOTAL || ind >= SQLLEN{sizeof piece});
        out->append(piece, more ? sizeof piece - 1 : static_cast<size_t>(ind));
        if (!more)
            return true;
    }
}

}  // namespace

std::map<std::string, std::string> SqliteDeclaredTypes(SQLHDBC dbc, const std::string& pragma)
{
    std::map<std::string, std::string> types;
    SQLHSTMT h = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &h)))
        return types;
    std::string sql = pragma;
    if (SQL_SUCCEEDED(SQLExecDirect(h, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS)))
        while (SQL_SUCCEEDED(SQLFetch(h))) {
            std::string name, type;
            bool nameNull = false, typeNull = false;
            if (WholeText(h, 2, &name, &nameNull) && WholeText(h, 3, &type, &typeNull) && !nameNull)
                types[ToLower(name)] = type;
        }
    SQLFreeHandle(SQL_HANDLE_STMT, h);
    return types;
}

std::string ToLower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace dml
