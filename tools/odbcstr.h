// odbcstr - ODBC connection strings as vym builds and shows them: attributes
// split by ODBC's brace rules, values quoted so that no text a user gives
// can add or change an attribute, passwords masked or replaced.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// One "key=value" attribute of a connection string; a value may be enclosed
// in braces, inside which "}}" stands for '}' and ';' does not end it.
struct OdbcAttr {
    size_t KeyBegin, KeyEnd;     // the key, blanks trimmed
    size_t ValBegin, ValEnd;     // the value as written, braces included
};

// Splits `s` into attributes; false when a brace is not closed.
bool OdbcSplitAttrs(const std::string& s, std::vector<OdbcAttr>* out);
// True when `s` holds a PWD or Password attribute (false when it cannot be split).
bool OdbcHasPassword(const std::string& s);
// `s` with every password value shown as "********".
std::string OdbcMaskSecrets(const std::string& s);
// `s` without its PWD and Password attributes, then ";PWD={pwd}" with each
// '}' doubled, in `out`; false when a brace of `s` is not closed. `out` is
// sized once, so that no copy of the password is left behind in freed
// storage; the caller wipes it.
bool OdbcSetPassword(const std::string& s, std::string_view pwd, std::string* out);

// The connection string of a SQLite database file for the SQLite ODBC
// driver, in `out`; false when it would not fit in `limit` bytes. That
// driver reads no braces (a value ends at the next ';'), so the path goes
// in as a SQLite URI with every byte outside [A-Za-z0-9/._~-] percent-encoded:
// no ';', brace or '%' of the path reaches the string.
bool OdbcSqliteConnStr(const std::string& path, size_t limit, std::string* out);
