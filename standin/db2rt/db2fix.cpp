// db2fix - DB2 catalog fixtures: installing one, opening one read-only and
// checking everything it holds (record, packages, sections with their lists
// and SQL, describe rows) before the runtime uses it, and running a
// section's SQL with its inputs bound.
#include "db2int.h"
#include "fixshare.h"
#include "db2sql.h"

#include <sys/stat.h>

#include <cctype>
#include <cstring>
#include <mutex>

namespace vymdb2rt {

namespace {

constexpr int kMaxHostVars = 255;        // entries of one list
constexpr int kMaxSection = 32767;
constexpr size_t kMaxSqlLen = 1 << 16;
constexpr size_t kMaxRows = 1000000;     // rows of one statement
// The largest BLOB or CLOB length ValidHostVar accepts, 16777216 bytes.
constexpr uint32_t kMaxLobLen = 1u << 24;
constexpr size_t kMaxTextLen = 128;      // record values, names

using vymfix::EachRow;
using vymfix::IsInt;
using vymfix::Stmt;
using vymfix::Text;

// The limit counts bytes, not characters. A value that is too long fails in the same way as one
// that is not text, so callers handle both with one test.
bool IsText(sqlite3_stmt* s, int col, size_t max = kMaxTextLen)
{
    return vymfix::IsText(s, col) && static_cast<size_t>(sqlite3_column_bytes(s, col)) <= max;
}

// packed31(n): an integer as DB2 keeps a DECIMAL(31,0), 16 bytes of packed
// digits with the sign in the last half byte (0xC plus, 0xD minus).
void Packed31(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // NULL in gives NULL out, so a nullable column keeps its nulls when a section's SQL wraps it
    // in packed31.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const int64_t v = sqlite3_value_int64(argv[0]);
    // The negation is done in unsigned arithmetic because the lowest int64_t has no positive
    // counterpart: -9223372036854775808 gives the magnitude 9223372036854775808 without signed
    // overflow.
    uint64_t mag = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    uint8_t out[16] = {};
    out[15] = v < 0 ? 0x0D : 0x0C;
    // Digit 30 is the units digit and shares byte 15 with the sign; even digits fill the high half
    // byte, odd ones the low. For -123, digit 30 makes byte 15 0x3D, then digits 29 and 28 make
    // byte 14 0x12. An int64_t has at most 19 digits, so the 31 places cannot run out. Zero skips
    // the loop and leaves fifteen zero bytes and 0x0C.
    for (int digit = 30; digit >= 0 && mag; --digit, mag /= 10) {
        const uint8_t d = static_cast<uint8_t>(mag % 10);
        out[digit / 2] |= digit % 2 ? d : static_cast<uint8_t>(d << 4);
    }
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because out is gone when this
    // function returns.
    sqlite3_result_blob(ctx, out, sizeof out, SQLITE_TRANSIENT);
}

// The functions a section's SQL may use beyond SQLite's own.
bool AddFunctions(sqlite3* db, std::string* why)
{
    // This has to run on a connection before any section's SQL is compiled there, since SQLite
    // resolves function names at prepare time and a section using packed31 would otherwise fail
    // CheckSql.
    if (sqlite3_create_function(db, "packed31", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, Packed31, nullptr,
                                nullptr) == SQLITE_OK)
        return true;
    *why = std::string("packed31: ") + sqlite3_errmsg(db);
    return false;
}

// Runs every statement of sql in turn and stops at the first error; what ran before it is not
// undone here. The text in what leads the message, so the caller can say which script failed.
bool Exec(sqlite3* db, const char* sql, const std::string& what, std::string* why)
{
    char* msg = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) == SQLITE_OK)
        return true;
    *why = what + ": " + (msg ? msg : sqlite3_errmsg(db));
    // The message is SQLite's allocation and has to go back through sqlite3_free, after *why has
    // copied it. A null msg is allowed.
    sqlite3_free(msg);
    return false;
}

// Gathers the record's rows in a map, checks them, and writes *info only once every check has
// passed, so a failure leaves the caller's struct as it was. A row whose key or value is not text
// of at most 128 bytes is passed over and then counts as missing. A missing key reads as an empty
// string, which fails the checks below, while creator and version are taken without a check and
// may be empty.
bool ReadInfo(sqlite3* db, const std::string& path, FixtureInfo* info, std::string* why)
{
    std::map<std::string, std::string> kv;
    if (!EachRow(db, path, "SELECT key, value FROM fixture", path + " is not a DB2 fixture (no fixture table)", {}, why,
                 [&](sqlite3_stmt* s) {
                     if (IsText(s, 0) && IsText(s, 1))
                         kv[Text(s, 0)] = Text(s, 1);
                     return true;
                 }))
        return false;
    if (kv["format"] != kFixtureFormat) {
        *why = path + " is not a DB2 fixture (format \"" + kv["format"] + "\")";
        return false;
    }
    // The reference stays good while later kv[...] lookups insert missing keys, because std::map
    // does not move its elements.
    const std::string& fam = kv["family"];
    if (fam != "C" && fam != "2") {
        *why = path + ": family \"" + fam + "\" is neither C (DB2 UDB) nor 2 (DB2 for MVS)";
        return false;
    }
    // The length and digit tests come before std::stoi so that it cannot throw. "7" and "07" both
    // give 7, "47" is the highest accepted, and "48", "-1" and "100" are refused.
    const std::string& rel = kv["release"];
    if (rel.empty() || rel.size() > 2 || rel.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(rel) > 47) {
        *why = path + ": release \"" + rel + "\" is no DBMSDLLVer";
        return false;
    }
    if (!SafeCollection(kv["collection"])) {
        *why = path + ": collection \"" + kv["collection"] + "\" is not 1 to 8 letters, digits, '_', '$', '#' or '@'";
        return false;
    }
    const std::string& big = kv["big_endian"];
    if (big != "0" && big != "1") {
        *why = path + ": big_endian \"" + big + "\" is neither 0 nor 1";
        return false;
    }
    info->family = fam[0];
    info->release = std::stoi(rel);
    info->collection = kv["collection"];
    info->creator = kv["creator"];
    info->version = kv["version"];
    info->bigEndian = big == "1";
    return true;
}

// A package name (1 to 8 characters, no blank inside) and a token (8 characters).
bool ValidPackage(const std::string& pkg, const std::string& token)
{
    return !pkg.empty() && pkg.size() <= 8 && pkg.find(' ') == std::string::npos && token.size() == 8;
}

// Needs info.family from ReadInfo. The first query creates the entries of fx.packages that the
// section, host variable and row readers look up later. The second fills fx.bound, keyed by
// collection and package, and does not ask that the package is also in fx.packages.
bool ReadPackages(Fixture& fx, std::string* why)
{
    const std::vector<Value> fam{std::string(1, fx.info.family)};
    return EachRow(fx.db, fx.path, "SELECT package, contoken FROM db2_pkgdef WHERE family = ?1",
                   fx.path + " has no db2_pkgdef table", fam, why,
                   [&](sqlite3_stmt* s) {
                       // Messages show at most 8 characters of a name, as the value read may be of
                       // any length when it is bad.
                       std::string pkg = Text(s, 0), tok = Text(s, 1);
                       if (!IsText(s, 0) || !IsText(s, 1) || !ValidPackage(pkg, tok)) {
                           *why = fx.path + ": package \"" + pkg.substr(0, 8) + "\" has a bad name or consistency token";
                           return false;
                       }
                       fx.packages[pkg].contoken = tok;
                       return true;
                   }) &&
           EachRow(fx.db, fx.path, "SELECT collection, package, contoken FROM db2_package",
                   fx.path + " has no db2_package table", {}, why, [&](sqlite3_stmt* s) {
                       std::string coll = Text(s, 0), pkg = Text(s, 1), tok = Text(s, 2);
                       if (!IsText(s, 0) || !IsText(s, 1) || !IsText(s, 2) || !SafeCollection(coll) ||
                           !ValidPackage(pkg, tok)) {
                           *why = fx.path + ": a bound package (" + coll.substr(0, 8) + "." + pkg.substr(0, 8) +
                                  ") has a bad collection, name or consistency token";
                           return false;
                       }
                       fx.bound[{coll, pkg}] = tok;
                       return true;
                   });
}

// Appends each host variable to the input or output list of a section that ReadSections has
// already created. The ORDER BY matters: a variable's place in its list is its seq minus 1, so
// rows have to arrive in number order.
bool ReadHostVars(Fixture& fx, std::string* why)
{
    const std::vector<Value> params{std::string(1, fx.info.family)};
    return EachRow(fx.db, fx.path,
                   "SELECT package, section, dir, seq, name, sqltype, sqllen FROM db2_hostvar WHERE family = ?1 "
                   "ORDER BY package, section, dir, seq",
                   fx.path + " has no db2_hostvar table", params, why, [&](sqlite3_stmt* q) {
        std::string pkg = Text(q, 0), dir = Text(q, 2);
        int64_t sec = sqlite3_column_int64(q, 1), seq = sqlite3_column_int64(q, 3);
        int64_t type = sqlite3_column_int64(q, 5), len = sqlite3_column_int64(q, 6);
        std::string at = fx.path + ": package " + pkg.substr(0, 8) + " section " + std::to_string(sec) + " " +
                         (dir == "I" ? "input " : "output ") + std::to_string(seq);
        auto p = fx.packages.find(pkg);
        // The empty iterator only fills the other branch of the conditional. The test below checks
        // p first, so it is not compared with a real end(), which would be undefined.
        auto s = p == fx.packages.end() ? decltype(p->second.sections)::iterator{} : p->second.sections.find(static_cast<int>(sec));
        if (p == fx.packages.end() || s == p->second.sections.end()) {
            *why = at + " belongs to no section";
            return false;
        }
        // A dir other than "I" selects the output list for the moment; the check below refuses
        // whatever is neither "I" nor "O" before the list is changed.
        std::vector<HostVarDef>& list = dir == "I" ? s->second.in : s->second.out;
        // The range tests stand before ValidHostVar because its arguments are narrowed: without
        // them a type of 65536 plus a valid one would be cut to 16 bits and pass.
        bool ok = IsText(q, 0) && IsText(q, 4) && IsInt(q, 5) && IsInt(q, 6) && (dir == "I" || dir == "O") &&
                  type > 0 && type < 65536 && len >= 0 && len <= UINT32_MAX &&
                  ValidHostVar(static_cast<uint16_t>(type), static_cast<uint32_t>(len));
        if (!ok) {
            *why = at + " has a bad name, SQL type or length";
            return false;
        }
        // The next number has to be one more than the entries held, which catches gaps and
        // duplicates alike: after 1 and 2, both another 2 and a 4 are refused, since 3 is
        // expected. A list that holds 255 entries takes no more.
        if (seq != static_cast<int64_t>(list.size()) + 1 || list.size() >= kMaxHostVars) {
            *why = at + " is out of order (host variables number from 1, at most 255)";
            return false;
        }
        list.push_back({Text(q, 4), static_cast<uint16_t>(type), static_cast<uint32_t>(len)});
        return true;
    });
}

// The scripted rows of the fixture, each row's columns numbered from 1 and
// no more than its section's outputs.
bool ReadRows(Fixture& fx, std::string* why)
{
    // The number of the last row begun in the current group of inputs, kept across callbacks. It
    // returns to 0 with each new group, so each group numbers its rows from 1.
    int64_t lastSeq = 0;
    const std::vector<Value> params{std::string(1, fx.info.family)};
    return EachRow(fx.db, fx.path,
                   "SELECT package, section, inputs, seq, col, value FROM db2_row WHERE family = ?1 "
                   "ORDER BY package, section, inputs, seq, col",
                   fx.path + " has no db2_row table", params, why, [&](sqlite3_stmt* q) {
        std::string pkg = Text(q, 0);
        int64_t sec = sqlite3_column_int64(q, 1), seq = sqlite3_column_int64(q, 3), col = sqlite3_column_int64(q, 4);
        std::string at = fx.path + ": scripted row " + std::to_string(seq) + " of package " + pkg.substr(0, 8) +
                         " section " + std::to_string(sec);
        auto p = fx.packages.find(pkg);
        SectionDef* d = nullptr;
        if (p != fx.packages.end())
            if (auto s = p->second.sections.find(static_cast<int>(sec)); s != p->second.sections.end())
                d = &s->second;
        // NULL inputs mark rows that are not tied to particular input values. They are stored with
        // an empty inputs list, which no text key can produce, because splitting even an empty key
        // yields one empty string.
        bool anyInputs = sqlite3_column_type(q, 2) == SQLITE_NULL;
        // The test of d comes first because d->out is read further along. The column limit needs
        // the section's full output list, so ReadHostVars has to run before this reader.
        if (!d || (!anyInputs && !IsText(q, 2, kMaxSqlLen)) || !IsInt(q, 3) || !IsInt(q, 4) || col < 1 ||
            col > static_cast<int64_t>(d->out.size()) || seq < 1) {
            *why = at + " belongs to no section, or its inputs, row or column are out of range";
            return false;
        }
        std::vector<std::string> inputs;
        if (!anyInputs) {
            std::string key = Text(q, 2);
            // Splits the key at each 0x1F byte and keeps empty pieces: "A", 0x1F, 0x1F, "B"
            // becomes "A", "" and "B". The last piece runs to the end of the key.
            for (size_t from = 0;;) {
                size_t cut = key.find('\x1f', from);
                inputs.push_back(key.substr(from, cut == std::string::npos ? std::string::npos : cut - from));
                if (cut == std::string::npos)
                    break;
                from = cut + 1;
            }
        }
        // Since the query sorts by package, section and inputs, rows of one group arrive together
        // and comparing with the last group is enough. The first row of a section finds scripted
        // empty and so opens a group there.
        if (d->scripted.empty() || d->scripted.back().inputs != inputs || (anyInputs != d->scripted.back().inputs.empty())) {
            d->scripted.push_back({inputs, {}});
            lastSeq = 0;
        }
        std::vector<Row>& rows = d->scripted.back().rows;
        // Several table rows, one per column, make up one scripted row. A changed seq begins the
        // next one and has to be exactly lastSeq + 1; an unchanged seq adds a column to the row
        // already begun.
        if (seq != lastSeq) {
            if (seq != lastSeq + 1 || rows.size() >= kMaxRows) {
                *why = at + " is out of order (rows number from 1)";
                return false;
            }
            // The row gets its full width at once, so a column absent from db2_row keeps a default
            // Value and the index below stays within the row.
            rows.emplace_back(d->out.size());
            lastSeq = seq;
        }
        rows.back()[static_cast<size_t>(col - 1)] = vymfix::ColumnValue(q, 5);
        return true;
    });
}

// A section's SQL against its lists: read-only, one positional '?' per
// input, one column per output.
bool CheckSql(Fixture& fx, const std::string& pkg, const SectionDef& d, std::string* why)
{
    std::string at = fx.path + ": package " + pkg + " section " + std::to_string(d.section);
    // This comes before the test for empty SQL, so a section without SQL also needs at least one
    // output.
    if (d.out.empty()) {
        *why = at + " delivers no output";
        return false;
    }
    if (d.sql.empty())
        return true;
    // Compiling alone is enough to find syntax errors and missing tables, columns or functions;
    // the statement is not run here.
    Stmt q(fx.db, d.sql.c_str());
    if (!q.s) {
        *why = at + ": its SQL does not compile: " + sqlite3_errmsg(fx.db);
        return false;
    }
    if (!sqlite3_stmt_readonly(q.s)) {
        *why = at + ": its SQL writes";
        return false;
    }
    // SQLite reports the highest parameter index, which equals the number of markers only if each
    // is a plain '?'. A lone ?3 would count as 3, so the loop refuses numbered and named
    // parameters before the counts are compared.
    int params = sqlite3_bind_parameter_count(q.s);
    for (int i = 1; i <= params; ++i)
        if (sqlite3_bind_parameter_name(q.s, i)) {
            *why = at + ": its SQL names parameter " + sqlite3_bind_parameter_name(q.s, i) + " (only '?' is allowed)";
            return false;
        }
    // Equal counts are what let inputs be bound, and result columns be matched to outputs, by
    // position. A section with two inputs and one output needs SQL such as SELECT a FROM t WHERE b
    // = ? AND c = ?.
    if (params != static_cast<int>(d.in.size()) || sqlite3_column_count(q.s) != static_cast<int>(d.out.size())) {
        *why = at + ": its SQL has " + std::to_string(params) + " markers and " +
               std::to_string(sqlite3_column_count(q.s)) + " columns, the section " + std::to_string(d.in.size()) +
               " inputs and " + std::to_string(d.out.size()) + " outputs";
        return false;
    }
    return true;
}

// Creates the sections inside packages that ReadPackages has found. The input and output lists
// stay empty here and are filled by ReadHostVars, which is why CheckSql cannot run from this
// callback.
bool ReadSections(Fixture& fx, std::string* why)
{
    const std::vector<Value> params{std::string(1, fx.info.family)};
    return EachRow(fx.db, fx.path,
                   "SELECT package, section, call_type, sql FROM db2_section WHERE family = ?1",
                   fx.path + " has no db2_section table", params, why, [&](sqlite3_stmt* q) {
        std::string pkg = Text(q, 0);
        int64_t sec = sqlite3_column_int64(q, 1), type = sqlite3_column_int64(q, 2);
        auto p = fx.packages.find(pkg);
        // The number is held to 1 through 32767 while still 64 bits wide, so the casts to int
        // below lose nothing. NULL is accepted for the SQL.
        bool ok = IsText(q, 0) && IsInt(q, 1) && IsInt(q, 2) && sec >= 1 && sec <= kMaxSection &&
                  (type == SQLRT_SELECT_INTO || type == SQLRT_OPEN) &&
                  (sqlite3_column_type(q, 3) == SQLITE_NULL || IsText(q, 3, kMaxSqlLen));
        if (!ok || p == fx.packages.end()) {
            *why = fx.path + ": section " + std::to_string(sec) + " of package \"" + pkg.substr(0, 8) +
                   "\" has a bad number, call type or SQL, or no package";
            return false;
        }
        SectionDef& d = p->second.sections[static_cast<int>(sec)];
        d.section = static_cast<int>(sec);
        d.callType = static_cast<int>(type);
        d.sql = Text(q, 3);
        return true;
    });
}

// A fixture made before the statement numbers were kept has none to check.
bool ReadStatementNumbers(Fixture& fx, std::string* why)
{
    sqlite3_stmt* has = nullptr;
    // Preparing a query is used as the test for the table: if it does not compile, the section
    // entries keep their initial statement numbers and the fixture is still accepted.
    const bool kept = sqlite3_prepare_v2(fx.db, "SELECT 1 FROM db2_stmtno", -1, &has, nullptr) == SQLITE_OK;
    sqlite3_finalize(has);
    if (!kept)
        return true;
    const std::vector<Value> params{std::string(1, fx.info.family)};
    return EachRow(fx.db, fx.path, "SELECT package, section, dir, stmt FROM db2_stmtno WHERE family = ?1",
                   fx.path + " has no db2_stmtno table", params, why, [&](sqlite3_stmt* q) {
        const std::string pkg = Text(q, 0), dir = Text(q, 2);
        auto p = fx.packages.find(pkg);
        auto s = p == fx.packages.end() ? decltype(p->second.sections)::iterator{}
                                        : p->second.sections.find(static_cast<int>(sqlite3_column_int64(q, 1)));
        const int64_t stmt = sqlite3_column_int64(q, 3);
        if (p == fx.packages.end() || s == p->second.sections.end() || (dir != "I" && dir != "O") || !IsInt(q, 3) ||
            stmt < 1 || stmt > 65535) {
            *why = fx.path + ": the statement number of section " + std::to_string(sqlite3_column_int64(q, 1)) +
                   " of package \"" + pkg.substr(0, 8) + "\" is bad or names no section";
            return false;
        }
        // Slot 0 holds the number for dir "I" and slot 1 the one for "O".
        s->second.stmtNo[dir == "I" ? 0 : 1] = static_cast<int>(stmt);
        return true;
    });
}

bool ReadDescribes(Fixture& fx, std::string* why)
{
    return vymfix::ReadDescribeTable(fx.db, fx.path, &fx.describes, why);
}

// Everything of an open fixture, checked.
bool ReadAll(Fixture& fx, std::string* why)
{
    // The order is a chain of needs: the family from the record selects the rows of the other
    // tables, packages hold sections, sections hold the lists, and scripted rows are measured
    // against the outputs. The first failure ends the reading and its message stays in *why.
    if (!ReadInfo(fx.db, fx.path, &fx.info, why) || !ReadPackages(fx, why) || !ReadSections(fx, why) ||
        !ReadStatementNumbers(fx, why) || !ReadHostVars(fx, why) || !ReadRows(fx, why) || !ReadDescribes(fx, why))
        return false;
    // The SQL is checked last because it is compared with the finished input and output lists.
    for (const auto& [pkg, p] : fx.packages)
        for (const auto& [sec, d] : p.sections)
            if (!CheckSql(fx, pkg, d, why))
                return false;
    return true;
}

}  // namespace

Fixture::~Fixture()
{
    // Closing a null handle does nothing, which CheckFixture relies on. Statements on this
    // connection have to be finalized first, as sqlite3_close refuses with SQLITE_BUSY while one
    // remains.
    sqlite3_close(db);
}

// Removes blanks only, not tabs or other white space; a string of blanks becomes empty.
std::string Rtrim(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// Tells whether a length fits its SQL type; a type not listed here is refused.
bool ValidHostVar(uint16_t sqltype, uint32_t sqllen)
{
    // DB2 marks the nullable form of a type by adding 1 to its even number, so clearing the low
    // bit holds both forms to the same length rule: SQLRT_INTEGER and SQLRT_INTEGER + 1 each need
    // a length of 4.
    switch (sqltype & ~1u) {
    case SQLRT_INTEGER: return sqllen == 4;
    case SQLRT_SMALLINT: return sqllen == 2;
    case SQLRT_FLOAT: return sqllen == 4 || sqllen == 8;
    case SQLRT_CHAR: return sqllen >= 1 && sqllen <= 254;
    case SQLRT_CSTR:
    case SQLRT_VARCHAR: return sqllen >= 1 && sqllen <= 32767;
    case SQLRT_BLOB:
    case SQLRT_CLOB: return sqllen >= 1 && sqllen <= kMaxLobLen;
    default: return false;
    }
}

bool SafeCollection(const std::string& name)
{
    if (name.empty() || name.size() > 8)
        return false;
    // The cast matters because std::isalnum is undefined for negative values, which a plain char
    // above 0x7F can be.
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '$' && c != '#' && c != '@')
            return false;
    return true;
}

const char* FixtureSchemaSql()
{
    return kDb2FixtureSql;
}

const char* PackagesSql()
{
    return kDb2PackagesSql;
}

// Reads just the fixture's record, without its packages or SQL, so success does not mean that
// LoadFixture will accept the file. *out changes only on success.
bool ReadFixtureInfo(const std::string& path, FixtureInfo* out, std::string* why)
{
    const std::string problem = KqtInputProblem(path, KqtInputUse::Database);
    if (!problem.empty()) {
        *why = path + " cannot be read: " + problem;
        return false;
    }
    KqtSqliteOpensNeverWait();   // the check above cannot hold the name
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
    if (!ok)
        *why = path + " cannot be opened: " + (db ? sqlite3_errmsg(db) : "out of memory");
    ok = ok && ReadInfo(db, path, out, why);
    // Runs after a failed open too, since SQLite usually hands back a handle that still has to be
    // closed. The error text belongs to that handle, so it is copied into *why before this point.
    sqlite3_close(db);
    return ok;
}

// Runs the same checks as LoadFixture on a connection the caller already has open; name serves
// only for messages. The packed31 function stays registered on that connection afterwards.
bool CheckFixture(sqlite3* db, const std::string& name, std::string* why)
{
    Fixture fx;
    fx.path = name;
    fx.db = db;
    bool ok = AddFunctions(db, why) && ReadAll(fx, why);
    // The destructor of fx would close the connection if the pointer were still set, so a return
    // added above this line would close the caller's database.
    fx.db = nullptr;   // the caller's
    return ok;
}

namespace {

// What checking a fixture found, kept by the file's bytes: a program
// connects to the same fixture again and again (every test, every command
// of a batch), and checking every section's SQL took a third of a
// connection's time. The definitions depend on the bytes alone, not on the
// path; a fixture that fails its check is checked again every time.
struct Checked {
    // The whole file content is the key and is compared in full, so two different files cannot be
    // taken for each other, at the cost of holding each kept file in memory.
    std::string bytes;
    FixtureInfo info;
    std::map<std::string, PackageDef> packages;
    std::map<std::pair<std::string, std::string>, std::string> bound;
    std::map<std::string, std::vector<s_DSQLDescCol>> describes;
};
constexpr size_t kCheckedKept = 4;   // the fixtures last checked
// Guards g_checked. The entries are const and shared, so a caller can go on copying from one after
// the lock is released, even if another thread drops it from the list.
std::mutex g_checkedMu;
std::vector<std::shared_ptr<const Checked>> g_checked;   // the last one used at the end

// The file's bytes, where they are all of the database: not while a
// journal or write-ahead log beside it may hold part of it.
bool WholeBytes(const std::string& path, std::string* bytes)
{
    struct stat st;
    // The mere presence of either file is enough to return false, whatever it holds. LoadFixture
    // then does the full check and neither looks in the kept results nor adds to them.
    if (stat((path + "-wal").c_str(), &st) == 0 || stat((path + "-journal").c_str(), &st) == 0)
        return false;
    return vymfix::ReadFileBytes(path, bytes);
}

std::shared_ptr<const Checked> FindChecked(const std::string& bytes)
{
    std::lock_guard<std::mutex> lock(g_checkedMu);
    for (auto it = g_checked.begin(); it != g_checked.end(); ++it)
        if ((*it)->bytes == bytes) {
            // The pointer is copied before erase, which would otherwise drop the list's reference
            // and leave nothing to push back. The function returns straight after, so the
            // invalidated iterator is not used again.
            std::shared_ptr<const Checked> found = *it;
            g_checked.erase(it);
            g_checked.push_back(found);
            return found;
        }
    return nullptr;
}

// With A, B, C and D kept, a hit on A leaves B, C, D, A; keeping E then drops B, the one unused
// for longest. The definitions are copied before the lock is taken, to hold it briefly.
void KeepChecked(std::string bytes, const Fixture& fx)
{
    auto c = std::make_shared<Checked>(Checked{std::move(bytes), fx.info, fx.packages, fx.bound, fx.describes});
    std::lock_guard<std::mutex> lock(g_checkedMu);
    if (g_checked.size() == kCheckedKept)
        g_checked.erase(g_checked.begin());
    g_checked.push_back(std::move(c));
}

}  // namespace

std::shared_ptr<Fixture> LoadFixture(const std::string& path, std::string* why)
{
    const std::string problem = KqtInputProblem(path, KqtInputUse::Database);
    if (!problem.empty()) {
        *why = path + " cannot be read: " + problem;
        return nullptr;
    }
    KqtSqliteOpensNeverWait();   // the check above cannot hold the name
    // Each early return below releases the Fixture, whose destructor closes the connection,
    // including the handle left by a failed open.
    auto fx = std::make_shared<Fixture>();
    fx->path = path;
    std::string bytes;
    // The bytes are read before the database is opened, so that the second reading after the check
    // can show whether the file changed in between.
    const bool whole = WholeBytes(path, &bytes);
    if (sqlite3_open_v2(path.c_str(), &fx->db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        *why = path + " cannot be opened: " + (fx->db ? sqlite3_errmsg(fx->db) : "out of memory");
        return nullptr;
    }
    // LIKE compares with case, as DB2 does.
    if (!Exec(fx->db, "PRAGMA case_sensitive_like = ON; PRAGMA query_only = ON", path, why) ||
        !AddFunctions(fx->db, why))
        return nullptr;
    // A hit saves only the reading and checking: this Fixture has its own connection, already set
    // up above, and gets its own copies of the definitions.
    if (std::shared_ptr<const Checked> c = whole ? FindChecked(bytes) : nullptr) {
        fx->info = c->info;
        fx->packages = c->packages;
        fx->bound = c->bound;
        fx->describes = c->describes;
        return fx;
    }
    if (!ReadAll(*fx, why))
        return nullptr;
    // Kept only when the file still holds the bytes read first: a file
    // replaced during the check would file its definitions under bytes
    // they were never read from.
    std::string after;
    if (whole && WholeBytes(path, &after) && after == bytes)
        KeepChecked(std::move(bytes), *fx);
    return fx;
}

// Compiles and runs the section's SQL on each call and hands its rows back in *rows. The caller
// passes one value per '?' in the order of def.in. A section without SQL has nothing to run here:
// SQLite gives no statement for empty text, and the call returns false.
bool RunSection(Fixture& fx, const SectionDef& def, const std::vector<Value>& inputs, std::vector<Row>* rows,
                std::string* why)
{
    Stmt q(fx.db, def.sql.c_str());
    if (!q.s) {
        *why = "section " + std::to_string(def.section) + ": " + sqlite3_errmsg(fx.db);
        return false;
    }
    vymfix::BindValues(q.s, inputs);
    const int rc = vymfix::CollectRows(q.s, kMaxRows, rows);
    // CollectRows is given the limit of 1000000 rows, and this code is reported as an answer that
    // goes beyond it.
    if (rc == SQLITE_TOOBIG) {
        *why = "section " + std::to_string(def.section) + " answers more than " + std::to_string(kMaxRows) + " rows";
        return false;
    }
    // SQLITE_DONE is the one good ending, and an answer with no rows at all counts as success.
    if (rc != SQLITE_DONE) {
        *why = "section " + std::to_string(def.section) + ": " + sqlite3_errmsg(fx.db);
        return false;
    }
    return true;
}

// Creates the tables, writes the record, runs installSql and then binds the packages of the chosen
// family to info.collection. A failing step returns at once and nothing here undoes the earlier
// ones, so a caller who gets false should not use the database as a fixture.
bool InstallFixture(sqlite3* db, const FixtureInfo& info, const std::string& installSql, std::string* why)
{
    // The family and collection rules are those ReadInfo applies on opening, so a bad value is
    // refused before anything is written.
    if (info.family != 'C' && info.family != '2') {
        *why = std::string("family '") + info.family + "' is neither C (DB2 UDB) nor 2 (DB2 for MVS)";
        return false;
    }
    if (!SafeCollection(info.collection)) {
        *why = "collection \"" + info.collection + "\" is not 1 to 8 letters, digits, '_', '$', '#' or '@'";
        return false;
    }
    if (!Exec(db, kDb2FixtureSql, "the fixture's tables", why))
        return false;
    // Prepared only after the tables exist, because the INSERT does not compile without the
    // fixture table.
    Stmt put(db, "INSERT INTO fixture (key, value) VALUES (?1, ?2)");
    // Numbers and the flag are bound as text, since ReadInfo passes over values that are not text.
    // The keys have to match the ones it looks up.
    const std::pair<const char*, std::string> rows[] = {{"format", kFixtureFormat},
                                                         {"family", std::string(1, info.family)},
                                                         {"release", std::to_string(info.release)},
                                                         {"collection", info.collection},
                                                         {"creator", info.creator},
                                                         {"version", info.version},
                                                         {"big_endian", info.bigEndian ? "1" : "0"}};
    for (const auto& [k, v] : rows) {
        sqlite3_bind_text(put.s, 1, k, -1, SQLITE_STATIC);
        sqlite3_bind_text(put.s, 2, v.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(put.s) != SQLITE_DONE) {
            *why = std::string("the fixture record: ") + sqlite3_errmsg(db);
            return false;
        }
        // Without the reset, SQLite would refuse to bind the next pair to a statement that has
        // been stepped.
        sqlite3_reset(put.s);
    }
    if (!Exec(db, installSql.c_str(), "the catalog and its packages", why))
        return false;
    // The other family's sections go; the family's packages are bound.
    Stmt drop0(db, "DELETE FROM db2_row WHERE family <> ?1");
    Stmt drop1(db, "DELETE FROM db2_hostvar WHERE family <> ?1");
    Stmt drop2(db, "DELETE FROM db2_section WHERE family <> ?1");
    Stmt drop3(db, "DELETE FROM db2_pkgdef WHERE family <> ?1");
    Stmt drop4(db, "DELETE FROM db2_stmtno WHERE family <> ?1");
    // OR REPLACE lets a package that is already bound take the new token where a plain INSERT
    // would hit a uniqueness conflict.
    Stmt bind(db, "INSERT OR REPLACE INTO db2_package (collection, package, contoken) "
                  "SELECT ?2, package, contoken FROM db2_pkgdef WHERE family = ?1");
    std::string fam(1, info.family);
    // The bind statement runs last and is the only one with a ?2, hence the separate test for the
    // collection. For family C, the five deletes first remove each row whose family is not C, then
    // each remaining package is bound.
    for (sqlite3_stmt* s : {drop0.s, drop1.s, drop2.s, drop3.s, drop4.s, bind.s}) {
        sqlite3_bind_text(s, 1, fam.c_str(), -1, SQLITE_TRANSIENT);
        if (s == bind.s)
            sqlite3_bind_text(s, 2, info.collection.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(s) != SQLITE_DONE) {
            *why = std::string("binding the packages: ") + sqlite3_errmsg(db);
            return false;
        }
    }
    return true;
}

}  // namespace vymdb2rt
