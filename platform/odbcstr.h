// odbcstr - ODBC connection strings as vym builds, reads and shows them:
// attributes split by ODBC's brace rules, values quoted so that no text a
// user gives can add or change an attribute, passwords masked or replaced.
// The connection services read the driver and its settings through the
// same splitter as the commands.
#pragma once

#define ODBCSTR_API __attribute__((visibility("default")))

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

// Splits `s` into attributes; false when a braced value is not closed or
// is followed by other text than blanks before its ';'.
ODBCSTR_API bool OdbcSplitAttrs(std::string_view s, std::vector<OdbcAttr>* out);
// The value of attribute `name` (any case), braces taken off and "}}" read
// as '}', in *value when given; false when `s` has no such attribute or
// cannot be split. Of an attribute named twice the first, which is the one
// the drivers here read (SQLite's Database, psqlODBC's settings). Only that
// value is copied: other values may be passwords.
ODBCSTR_API bool OdbcAttrValue(std::string_view s, std::string_view name, std::string* value);
// The driver the driver manager loads for `s`: its last DRIVER attribute
// (unixODBC takes the last of several); empty when it names none.
ODBCSTR_API std::string OdbcDriverOf(std::string_view s);
// True when `s` holds a PWD or Password attribute (false when it cannot be split).
ODBCSTR_API bool OdbcHasPassword(const std::string& s);
// `s` with every password value shown as "********".
ODBCSTR_API std::string OdbcMaskSecrets(const std::string& s);
// `s` without its PWD and Password attributes, then ";PWD={pwd}" with each
// '}' doubled, in `out`; false when `s` cannot be split. `out` is
// sized once, so that no copy of the password is left behind in freed
// storage; the caller wipes it.
ODBCSTR_API bool OdbcSetPassword(const std::string& s, std::string_view pwd, std::string* out);

// A SQLite database file as a SQLite URI, "file:" and the path with every
// byte outside [A-Za-z0-9/._~-] percent-encoded: a value the SQLite ODBC
// driver, which reads no braces (a value ends at the next ';'), takes whole.
ODBCSTR_API std::string OdbcSqliteUri(const std::string& path);
// The connection string of a SQLite database file for the SQLite ODBC
// driver, in `out`; false when it would not fit in `limit` bytes. That
// driver reads no braces (a value ends at the next ';'), so the path goes
// in as a SQLite URI with every byte outside [A-Za-z0-9/._~-] percent-encoded:
// no ';', brace or '%' of the path reaches the string.
ODBCSTR_API bool OdbcSqliteConnStr(const std::string& path, size_t limit, std::string* out);
// The database file a SQLite driver's connection string `s` opens: its
// Database value, a SQLite URI ("file:PATH?QUERY") as the path it names
// (percent-escapes decoded, the query dropped); "" when `s` names another
// driver or no database.
ODBCSTR_API std::string OdbcSqliteFileOf(std::string_view s);
