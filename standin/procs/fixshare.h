// fixshare.h - what the stand-ins' fixture readers share: prepared
// statements over a fixture, checked column reads, the describe table, and
// the values and scripted rows of their calls. Header only: each stand-in
// library compiles it in.
#pragma once

#include "rdbvec.h"
#include "vymprocs.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace vymfix {

using vymprocs::Row;
using vymprocs::Value;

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

// The `describe` table of a fixture: per statement text its columns in
// order, each checked (order, name length, ranges). False with the reason.
inline bool ReadDescribeTable(sqlite3* db, const std::string& path,
                              std::map<std::string, std::vector<s_DSQLDescCol>>* out, std::string* why)
{
    constexpr size_t kMaxStmtLen = 32767;
    constexpr size_t kMaxCols = 255;
    Stmt q(db, "SELECT stmt, seq, name, sql_type, len, precision, scale, nullable FROM describe ORDER BY stmt, seq");
    if (!q.s) {
        *why = path + " has no describe table";
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(q.s)) == SQLITE_ROW) {
        std::string stmt = Text(q.s, 0), name = Text(q.s, 2);
        std::vector<s_DSQLDescCol>& cols = (*out)[stmt];
        bool ok = IsText(q.s, 0) && stmt.size() <= kMaxStmtLen && IsInt(q.s, 1) &&
                  sqlite3_column_int64(q.s, 1) == static_cast<int64_t>(cols.size()) + 1 && cols.size() < kMaxCols &&
                  IsText(q.s, 2) && !name.empty() && name.size() < sizeof(s_DSQLDescCol::Name);
        for (int i = 3; i <= 7; ++i)
            ok = ok && IsInt(q.s, i);
        int64_t type = sqlite3_column_int64(q.s, 3), len = sqlite3_column_int64(q.s, 4);
        int64_t prec = sqlite3_column_int64(q.s, 5), scale = sqlite3_column_int64(q.s, 6);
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
        c.Nullable = sqlite3_column_int64(q.s, 7) != 0;
        cols.push_back(c);
    }
    if (rc != SQLITE_DONE) {
        *why = path + " cannot be read: " + sqlite3_errmsg(db);
        return false;
    }
    return true;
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
