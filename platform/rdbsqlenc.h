// rdbsqlenc.h - the encoding of a SQLite database's texts, which its ODBC
// driver gives only up to a first NUL byte: who reads them as their bytes
// (CAST(... AS BLOB)) gets them in this encoding.
#pragma once

#include <sql.h>
#include <sqlext.h>
#include <strings.h>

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
