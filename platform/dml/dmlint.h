// dmlint.h - what the DML services' modules share.
#pragma once

#include "../rdbint.h"
#include "dmlvec.h"

#include <sql.h>

#include <map>
#include <string>

namespace dml {

// The product of an ODBC connection, from the DBMS name its driver gives.
RdbProduct ProductOf(const s_RDBConnCB* conn);

// Appends `name` to `sql`, delimited when the connection needs it; false
// when it cannot be.
bool AppendName(s_RDBConnCB* conn, const char* name, std::string* sql);

// dmlaff
// A REAL as SQLite writes it as text: 15 significant digits, always with a
// point (100.0, 1.0e+20), a zero without its sign.
std::string SqliteRealText(double d);
// What SQLite stores of the text `v` in a column of `affinity` when it
// takes the text for a number (an integer or real literal, blanks around
// it allowed, none in hexadecimal), as it writes that number back as text:
// "1.50" as 1.5, "12.0" as 12 (but under REAL affinity 12.0), "012" as 12.
// False when it keeps the text (TEXT and BLOB affinity keep every one).
bool SqliteStoredNumber(const std::string& v, char affinity, std::string* stored);
// Whether SQLite keeps the number the text `v` names exactly, as the REAL
// that reads back as it, and `v` is how that REAL is written (its digits
// rounded to as many as `v` has, up to 17, with no leading or trailing
// zero, blank or '+': 3.141592653589793, 0.30000000000000004, 2.0): a REAL
// of a column its driver describes as a text arrives so, and is kept.
bool SqliteKeepsReal(const std::string& v);
// Each column's declared type by its name in lower case, as the statement
// `pragma` (PRAGMA table_info) gives them; none when it fails.
std::map<std::string, std::string> SqliteDeclaredTypes(SQLHDBC dbc, const std::string& pragma);
std::string ToLower(std::string s);

// dmlorder
int16_t DMLDetProcessOrder(const s_DMLTableList* tables, int16_t opt1, s_RDBProcOrder** out, KQT_HRTN* mem,
                           int16_t* idx, int16_t opt2, uint8_t inclDirRels);

}  // namespace dml
