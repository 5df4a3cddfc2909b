// fixshare.h - what the stand-ins' fixture readers share: prepared
// statements over a fixture, checked column reads, the describe table, and
// the values and scripted rows of their calls. Header only: each stand-in
// library compiles it in.
#pragma once

#include "kqtinput.h"
#include "kqtsqlite.h"
#include "rdbvec.h"
#include "vymprocs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace vymfix {

using vymprocs::Row;
using vymprocs::Value;

// The largest file read whole as a fixture's bytes.
constexpr off_t kMaxFixtureBytes = off_t{256} << 20;

// The bytes of a regular file, read whole into a string of its size; false
// for no such file, another kind of file, one larger than kMaxFixtureBytes
// or a read that fails.
inline bool ReadFileBytes(const std::string& path, std::string* bytes)
{
    // Only a fixture's size is read whole: a larger file (sparse, or grown)
    // is never held in memory.
    // Read straight into the string: through a vector, copied into the
    // string a byte at a time, the read took a tenth of every catalog
    // command on a mirror under the sanitizers (the fixture is read whole
    // at each connect).
    std::string why;
    return KqtReadInput(path, KqtInputUse::Positioned, bytes, &why, kMaxFixtureBytes);
}

// A prepared statement that finalises itself.
struct Stmt {
    sqlite3_stmt* s = nullptr;
    Stmt(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s, nullptr); }
    ~Stmt() { sqlite3_finalize(s); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
};

inline std::string Text(sqlite3_stmt* s, int col)
{
    const unsigned char* t = sqlite3_column_text(s, col);
    return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(s, col))) : "";
}

inline bool IsInt(sqlite3_stmt* s, int col)
{
    return sqlite3_column_type(s, col) == SQLITE_INTEGER;
}

inline bool IsText(sqlite3_stmt* s, int col)
{
    return sqlite3_column_type(s, col) == SQLITE_TEXT;
}

// Binds values to a statement's parameters in order (none: NULL).
inline void BindValues(sqlite3_stmt* s, const std::vector<Value>& values)
{
    for (size_t i = 0; i < values.size(); ++i) {
        const int at = static_cast<int>(i) + 1;
        const Value& v = values[i];
        if (auto* n = std::get_if<int64_t>(&v))
            sqlite3_bind_int64(s, at, *n);
        else if (auto* d = std::get_if<double>(&v))
            sqlite3_bind_double(s, at, *d);
        else if (auto* t = std::get_if<std::string>(&v))
            sqlite3_bind_text(s, at, t->data(), static_cast<int>(t->size()), SQLITE_TRANSIENT);
        else
            sqlite3_bind_null(s, at);
    }
}

// A column of the current row: integers, floats and NULL as such, texts and
// blobs as their bytes.
inline Value ColumnValue(sqlite3_stmt* s, int col)
{
    switch (sqlite3_column_type(s, col)) {
    case SQLITE_NULL: return std::monostate{};
    case SQLITE_INTEGER: return static_cast<int64_t>(sqlite3_column_int64(s, col));
    case SQLITE_FLOAT: return sqlite3_column_double(s, col);
    default: return Text(s, col);
    }
}

// Steps a prepared query to its end, each row into *rows. SQLITE_DONE, or
// SQLITE_TOOBIG when it answers more than `max` rows, or the failing step's code.
inline int CollectRows(sqlite3_stmt* s, size_t max, std::vector<Row>* rows)
{
    int rc;
    const int cols = sqlite3_column_count(s);
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        if (rows->size() >= max)
            return SQLITE_TOOBIG;
        Row r;
        for (int c = 0; c < cols; ++c)
            r.push_back(ColumnValue(s, c));
        rows->push_back(std::move(r));
    }
    return rc;
}

// Every row of a query over a fixture's own tables, its parameters bound,
// handed to `take` (which answers false, *why set, to refuse the row). False
// with the reason: `missing` when the query does not compile (its table is
// not there), the refusal, or a read that fails.
template <class Take>
bool EachRow(sqlite3* db, const std::string& path, const char* sql, const std::string& missing,
             const std::vector<Value>& params, std::string* why, Take take)
{
    Stmt q(db, sql);
    if (!q.s) {
        *why = missing;
        return false;
    }
    BindValues(q.s, params);
    int rc;
    while ((rc = sqlite3_step(q.s)) == SQLITE_ROW)
        if (!take(q.s))
            return false;
    if (rc != SQLITE_DONE) {
        *why = path + " cannot be read: " + sqlite3_errmsg(db);
        return false;
    }
    return true;
}

// The `describe` table of a fixture: per statement text its columns in
// order, each checked (order, name length, ranges). False with the reason.
inline bool ReadDescribeTable(sqlite3* db, const std::string& path,
                              std::map<std::string, std::vector<s_DSQLDescCol>>* out, std::string* why)
{
    constexpr size_t kMaxStmtLen = 32767;
    constexpr size_t kMaxCols = 255;
    return EachRow(db, path, "SELECT stmt, seq, name, sql_type, len, precision, scale, nullable FROM describe "
                             "ORDER BY stmt, seq",
                   path + " has no describe table", {}, why, [&](sqlite3_stmt* s) {
        std::string stmt = Text(s, 0), name = Text(s, 2);
        std::vector<s_DSQLDescCol>& cols = (*out)[stmt];
        bool ok = IsText(s, 0) && stmt.size() <= kMaxStmtLen && IsInt(s, 1) &&
                  sqlite3_column_int64(s, 1) == static_cast<int64_t>(cols.size()) + 1 && cols.size() < kMaxCols &&
                  IsText(s, 2) && !name.empty() && name.size() < sizeof(s_DSQLDescCol::Name);
        for (int i = 3; i <= 7; ++i)
            ok = ok && IsInt(s, i);
        int64_t type = sqlite3_column_int64(s, 3), len = sqlite3_column_int64(s, 4);
        int64_t prec = sqlite3_column_int64(s, 5), scale = sqlite3_column_int64(s, 6);
        ok = ok && type >= INT16_MIN && type <= INT16_MAX && len >= 0 && len <= INT32_MAX && prec >= 0 &&
             prec <= INT16_MAX && scale >= 0 && scale <= INT16_MAX;
        if (!ok) {
            *why = path + ": a described column of \"" + stmt.substr(0, 40) + "\" is out of order or out of range";
            return false;
        }
        s_DSQLDescCol c{};
        std::memcpy(c.Name, name.data(), name.size());
        c.SQLType = static_cast<int16_t>(type);
        c.Len = static_cast<int32_t>(len);
        c.Precision = static_cast<int16_t>(prec);
        c.Scale = static_cast<int16_t>(scale);
        c.Nullable = sqlite3_column_int64(s, 7) != 0;
        cols.push_back(c);
        return true;
    });
}

// A value as the call log shows it: texts quoted.
inline std::string Shown(const Value& v)
{
    if (auto* n = std::get_if<int64_t>(&v))
        return std::to_string(*n);
    if (auto* d = std::get_if<double>(&v))
        return std::to_string(*d);
    if (auto* t = std::get_if<std::string>(&v))
        return "'" + *t + "'";
    return "null";
}

// The key form of an input for scripted rows: integers in decimal, texts as sent.
inline std::string KeyOf(const Value& v)
{
    if (auto* t = std::get_if<std::string>(&v))
        return *t;
    return Shown(v);
}

// The rows scripted for these inputs (a script with no inputs: for any);
// none when no script matches.
template <class Script>
void PickScripted(const std::vector<Script>& scripts, const std::vector<Value>& inputs, std::vector<Row>* rows)
{
    std::vector<std::string> key;
    for (const Value& v : inputs)
        key.push_back(KeyOf(v));
    for (const Script& s : scripts)
        if (s.inputs.empty() || s.inputs == key) {
            *rows = s.rows;
            return;
        }
}

}  // namespace vymfix
