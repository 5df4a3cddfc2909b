// rdbsqlenc.h - the encoding of a SQLite database's texts, which its ODBC
// driver gives only up to a first NUL byte: who reads them as their bytes
// (CAST(... AS BLOB)) gets them in this encoding.
#pragma once

#include "rdbfld.h"

#include <sql.h>
#include <sqlext.h>
#include <strings.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

// SQLite's encoding of texts in the database (PRAGMA encoding): 0 UTF-8,
// 'l' UTF-16le, 'b' UTF-16be, '?' when it cannot be read (the texts' bytes
// could not be told apart then).
inline char RdbSqliteEncoding(SQLHDBC dbc)
{
    SQLHSTMT st = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st)))
        return '?';
    char name[32] = {};
    SQLLEN ind = 0;
    SQLCHAR sql[] = "PRAGMA encoding";
    // Fetched by SQLFetchScroll: a caller counting the fetches of rows
    // (a fault injected at the nth) sees the table's alone.
    if (SQL_SUCCEEDED(SQLExecDirect(st, sql, SQL_NTS)) && SQL_SUCCEEDED(SQLFetchScroll(st, SQL_FETCH_NEXT, 0)))
        SQLGetData(st, 1, SQL_C_CHAR, name, sizeof name, &ind);
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    return strcasecmp(name, "UTF-8") == 0      ? 0
           : strcasecmp(name, "UTF-16le") == 0 ? 'l'
           : strcasecmp(name, "UTF-16be") == 0 ? 'b'
                                               : '?';
}

// The SQL that writes the SQLite REAL `name` as a text from which a
// correctly rounded reader (std::from_chars) takes the very double: its 20
// significant digits, which SQLite's printf computes with a long double,
// close enough that they name no neighbour; -0 as "-0.0", which printf gives
// as 0.0 (atan2 tells its sign). (quote() gives 15 digits where SQLite reads
// them back as the REAL, which is not always so.) No shorter text is chosen here: SQLite's own
// reading of a text (CAST ... AS REAL) is not correctly rounded, so a text it
// reads back as the REAL may name the neighbouring double, and its printf
// gives the largest double's 17 digits wrong. The C++ reader keeps the double
// and writes the shortest digits itself (RdbDoubleDecimal).
// The driver gives a REAL with 15 digits, as text and as a double alike.
inline std::string RdbSqliteRealText(const std::string& name)
{
    return "CASE WHEN " + name + " = 0 AND atan2(" + name + ", -1) < 0 THEN '-0.0' ELSE printf('%!.19e', " + name + ") END";
}

// The SQL that reads a SQLite value as its bytes, every one of them (CAST
// keeps NULL; the driver gives a text or blob up to its first NUL): how the
// extract and the row a conflict check reads take a text or binary column's
// values alike. A REAL among them is read by the column RdbSqliteRealOf
// selects besides (CAST would give its 15 digits).
inline std::string RdbSqliteBytes(const std::string& name)
{
    return "CAST(" + name + " AS BLOB)";
}

// The SQL of the column a reader of RdbSqliteBytes selects besides, after
// the table's: a REAL's every digit (RdbSqliteRealText), NULL for any other
// storage class. Whatever its column's declared type, a REAL is so told
// from a text of the same characters.
inline std::string RdbSqliteRealOf(const std::string& name)
{
    return "CASE WHEN typeof(" + name + ") = 'real' THEN " + RdbSqliteRealText(name) + " END";
}

// A REAL read by RdbSqliteRealOf as the text a text or binary column gets
// of it: its shortest digits that read back as the very double (which
// std::to_chars finds; SQLite's own text has 15), laid out as C's %.17g
// lays them out (an exponent below 1e-4 and from 1e17), with a point as
// SQLite writes a REAL's text ("5.0", "1.0e-05", "0.30000000000000004",
// "1.7976931348623157e+308", "-0.0"): a text SQLite reads as a REAL of the
// same value where its column's affinity makes one of it. An infinity as
// SQLite writes it ("Inf", "-Inf").
inline std::string RdbSqliteRealBytes(std::string_view text)
{
    double d = 0;
    const auto [at, ec] = std::from_chars(text.data(), text.data() + text.size(), d);
    if (ec != std::errc() || at != text.data() + text.size() || !std::isfinite(d))
        return std::string(text);
    char out[64];
    const char* end = std::to_chars(out, out + sizeof out, d, std::chars_format::scientific).ptr;
    std::string t(out, static_cast<size_t>(end - out));
    const size_t e = t.find('e');
    const long exp = std::strtol(t.c_str() + e + 1, nullptr, 10);
    if (exp >= -4 && exp < 17)
        t = RdbScientificFixed(t);
    const size_t m = t.find('e');
    if (t.substr(0, m).find('.') == std::string::npos)
        t.insert(m == std::string::npos ? t.size() : m, ".0");
    return t;
}
