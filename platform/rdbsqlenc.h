// rdbsqlenc.h - the encoding of a SQLite database's texts, which its ODBC
// driver gives only up to a first NUL byte: who reads them as their bytes
// (CAST(... AS BLOB)) gets them in this encoding.
#pragma once

#include <sql.h>
#include <sqlext.h>
#include <strings.h>

#include <string>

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
// keeps NULL; the driver gives a text or blob up to its first NUL), a REAL
// as RdbSqliteRealText writes it: how the extract and the row a conflict
// check reads take a text or binary column's values alike.
// A REAL among them is the text it would be: the first of 15, 16 and 17
// significant digits SQLite reads back as it, else quote().
inline std::string RdbSqliteBytes(const std::string& name)
{
    const auto digits = [&](const char* n) { return "printf('%!." + std::string(n) + "g', " + name + ")"; };
    std::string real = "CASE WHEN " + name + " = 0 AND atan2(" + name + ", -1) < 0 THEN '-0.0'";
    for (const char* n : {"15", "16", "17"})
        real += " WHEN CAST(" + digits(n) + " AS REAL) = " + name + " THEN " + digits(n);
    real += " ELSE quote(" + name + ") END";
    return "CAST(CASE WHEN typeof(" + name + ") = 'real' THEN " + real + " ELSE " + name +
           " END AS BLOB)";
}
