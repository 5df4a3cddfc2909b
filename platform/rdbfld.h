// rdbfld.h - how a column's value sits in a record: its size and boundary
// by generic data type, shared by the column list services and dynamic SQL.
#pragma once

#include "rdbvec.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Shape of one field: `size` bytes on a `align`-byte boundary.
struct RdbFieldShape {
    uint32_t size;
    uint32_t align;
};

// False for a data type that has no record form here, or a length out of range.
bool RdbFieldShapeOf(const RDB_ColDef& col, RdbFieldShape* out);

// How dynamic SQL exchanges a field with the database.
enum RdbFieldKind {
    RFK_FIXED_TEXT,    // Len characters, no terminator (blank padded on output)
    RFK_TEXTZ,         // characters and a terminator in `size` bytes
    RFK_VAR_TEXT,      // 16-bit length, then the characters (terminator room when DataType 4)
    RFK_FIXED_BIN,     // Len bytes
    RFK_VAR_BIN,       // 16-bit length, then the bytes
    RFK_INT8,
    RFK_INT16,
    RFK_INT32,
    RFK_INT64,
    RFK_FLOAT,
    RFK_DOUBLE,
    RFK_LOB,           // a handle; not exchanged by dynamic SQL
};
RdbFieldKind RdbFieldKindOf(const RDB_ColDef& col);
// An integer field of kind `k` (1, 2, 4 or 8 bytes) at `p`.
int64_t RdbFieldInt(const char* p, RdbFieldKind k);
// The column's value at `p` as text (numbers written out, decimals with
// `decPoint`) or bytes; false for a field whose length lies outside its
// column.
bool RdbFieldText(const RDB_ColDef& c, const char* p, char decPoint, std::string* out);

// A number's exact value in one form, whatever its text: its sign, its
// digits without leading and trailing zeros and the power of ten of the
// last of them ("1.50", "1.5" and "15e-1" alike; zero has no sign).
struct RdbDecDigits {
    bool neg = false;
    std::string digits;
    long exp = 0;
    bool operator==(const RdbDecDigits&) const = default;
};
// False, leaving *out as it is, for a text that is no decimal number
// ([+-]digits[.digits][e[+-]digits], blanks around it allowed).
bool RdbNormalDecimal(std::string_view s, RdbDecDigits* out);
// Whether two values of a column of numbers are the same number exactly:
// decimal texts by their digits, any other text (NaN, Infinity) by its bytes.
bool RdbSameDecimal(std::string_view a, std::string_view b);
// A double as the shortest text that reads back as it, in C's form
// ("0.30000000000000004", "1e+308", "5e-324", "-0"); "inf", "-inf", "nan".
std::string RdbDoubleText(double d);
// A double as the decimal that reads back as it, without an exponent: its
// shortest text (0.1, 0.30000000000000004, 1e-5 as 0.00001, 1e30 as 1 and
// 30 zeros, the same double, as a decimal that went through one comes
// back), and an integer whose shortest text has no exponent as its exact
// digits, as std::to_chars writes it (2^63 as 9223372036854775808, the
// number SQLite keeps and compares); "" for an infinity or NaN.
std::string RdbDoubleDecimal(double d);
// A number's scientific text as std::to_chars writes it ("[-]d[.ddd]e[+-]x")
// written without an exponent: the same digits, the point moved.
std::string RdbScientificFixed(std::string_view text);
// A finite double or float as RdbDoubleDecimal writes it: std::to_chars's
// shortest text, where it has an exponent its scientific digits with the
// point moved.
template <class F> std::string RdbFewestFixed(F d)
{
    char text[64];
    auto r = std::to_chars(text, text + sizeof text, d);
    if (std::string_view(text, static_cast<size_t>(r.ptr - text)).find('e') == std::string_view::npos)
        return std::string(text, r.ptr);
    r = std::to_chars(text, text + sizeof text, d, std::chars_format::scientific);
    return RdbScientificFixed(std::string_view(text, static_cast<size_t>(r.ptr - text)));
}
// RdbDoubleDecimal where it has at most `room` characters, else the
// double's shortest text with an exponent (RdbDoubleText): how a decimal
// field takes a double (a SQLite REAL in a decimal column).
std::string RdbDoubleDecimalIn(double d, size_t room);

// Lays the columns of `list` out one after another on their boundaries,
// with a 16-bit null indicator before each nullable value when `indicators`
// is set; the record ends on the boundary of its widest numeric field.
// Returns false for an unsupported column (its index in *bad).
bool RdbLayOut(RDB_ColList* list, bool indicators, int32_t* recLen, int32_t* bad);
