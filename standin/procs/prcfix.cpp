// prcfix - fixture files: installing one, opening one read-only and checking
// every count, length and code it holds before the engine uses it, and
// running a procedure's body on it.
#include "fixshare.h"
#include "prcint.h"
#include "prcsql.h"
#include "rdbfld.h"

#include <cstring>

#include <sys/stat.h>

namespace vymprocs {

namespace {

constexpr int kMaxCols = 255;            // parameters or result columns of one procedure
constexpr int kMaxNameLen = 128;
constexpr size_t kMaxTextLen = 32767;    // a call text travels with a 16-bit length
constexpr size_t kMaxBodyLen = 1 << 20;
constexpr size_t kMaxRows = 1000000;     // rows of one call

using vymfix::EachRow;
using vymfix::IsInt;
using vymfix::IsText;
using vymfix::Stmt;
using vymfix::Text;

// Every row of the `fixture` table: what the file stands in for.
bool ReadInfo(sqlite3* db, const std::string& path, FixtureInfo* info, std::string* why)
{
    // A key missing from the table reads back as an empty string through operator[], so an absent
    // format, family, release or owner fails its check below, while an absent creator stays empty
    // and an absent ansi means false.
    std::map<std::string, std::string> kv;
    if (!EachRow(db, path, "SELECT key, value FROM fixture", path + " is not a procedure fixture (no fixture table)", {},
                 why, [&](sqlite3_stmt* q) {
                     // A row whose key or value is not text, or whose value is over 128 bytes, is
                     // skipped without an error; for a required key it then counts as missing.
                     if (IsText(q, 0) && IsText(q, 1) && sqlite3_column_bytes(q, 1) <= kMaxNameLen)
                         kv[Text(q, 0)] = Text(q, 1);
                     return true;
                 }))
        return false;
    if (kv["format"] != kFixtureFormat) {
        *why = path + " is not a procedure fixture (format \"" + kv["format"] + "\")";
        return false;
    }
    const std::string& fam = kv["family"];
    // The size test must come first: strchr also matches the terminating zero, so an empty family
    // would otherwise be found in the list.
    if (fam.size() != 1 || std::strchr("OGSI", fam[0]) == nullptr) {
        *why = path + ": family \"" + fam + "\" is none of O, G, S, I";
        return false;
    }
    const std::string& rel = kv["release"];
    // Length and digits are tested before std::stoi runs, so it can neither throw nor overflow.
    // "7" and "07" both give 7, "47" is the highest accepted, and "48" or "-1" is refused.
    if (rel.empty() || rel.size() > 2 || rel.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(rel) > 47) {
        *why = path + ": release \"" + rel + "\" is no DBMSDLLVer";
        return false;
    }
    if (!SafeOwner(kv["owner"])) {
        *why = path + ": owner \"" + kv["owner"] + "\" is not 1 to 30 letters, digits, '_', '$' or '#'";
        return false;
    }
    // The result is written only after every check has passed, so a refused fixture leaves *info
    // as it was.
    info->family = fam[0];
    info->release = std::stoi(rel);
    info->owner = kv["owner"];
    info->creator = kv["creator"];
    info->ansi = kv["ansi"] == "1";
    return true;
}

// Loads only the procedures of the family and release in fx.info, so ReadInfo must have filled
// that first. One bad row refuses the whole fixture.
bool ReadProcs(Fixture& fx, std::string* why)
{
    const std::vector<Value> params{std::string(1, fx.info.family), int64_t{fx.info.release}};
    return EachRow(fx.db, fx.path,
                   "SELECT name, kind, text, body FROM proc WHERE family = ?1 AND release = ?2",
                   fx.path + " has no proc table", params, why, [&](sqlite3_stmt* q) {
        ProcDef d;
        d.name = Text(q, 0);
        // The call text must be there and not empty, whereas the body may be NULL.
        bool ok = IsText(q, 0) && !d.name.empty() && d.name.size() <= kMaxNameLen && IsInt(q, 1) &&
                  IsText(q, 2) && sqlite3_column_bytes(q, 2) > 0 &&
                  static_cast<size_t>(sqlite3_column_bytes(q, 2)) <= kMaxTextLen &&
                  (sqlite3_column_type(q, 3) == SQLITE_NULL ||
                   (IsText(q, 3) && static_cast<size_t>(sqlite3_column_bytes(q, 3)) <= kMaxBodyLen));
        d.kind = sqlite3_column_int(q, 1);
        if (!ok || (d.kind != 0 && d.kind != 3 && d.kind != 4)) {
            *why = fx.path + ": procedure \"" + d.name.substr(0, kMaxNameLen) + "\" has a bad name, kind, text or body";
            return false;
        }
        d.text = Text(q, 2);
        d.body = Text(q, 3);
        // std::move is only a cast here: the map copies d.name as its key before the assignment
        // empties d. A second row with the same name replaces the first.
        fx.procs[d.name] = std::move(d);
        return true;
    });
}

// Attaches the columns to the procedures already in fx.procs, so it has to run after ReadProcs.
// The ORDER BY is what lets the numbering be checked against the size of the list being filled.
bool ReadCols(Fixture& fx, std::string* why)
{
    const std::vector<Value> params{std::string(1, fx.info.family), int64_t{fx.info.release}};
    return EachRow(fx.db, fx.path,
                   "SELECT name, dir, seq, col, data_type, len FROM proc_col WHERE family = ?1 AND release = ?2 "
                   "ORDER BY name, dir, seq",
                   fx.path + " has no proc_col table", params, why, [&](sqlite3_stmt* q) {
        std::string name = Text(q, 0), dir = Text(q, 1);
        std::string where = fx.path + ": procedure \"" + name.substr(0, kMaxNameLen) + "\" column " +
                            std::to_string(sqlite3_column_int64(q, 2));
        auto it = fx.procs.find(name);
        if (it == fx.procs.end()) {
            *why = where + " belongs to no procedure";
            return false;
        }
        // Any direction other than "I" selects the output list for the moment; the next test
        // refuses all but "I" and "O" before anything is added.
        std::vector<ColDef>& cols = dir == "I" ? it->second.in : it->second.out;
        // With two columns loaded the next seq must be 3, so 1, 2, 4 fails at the 4 and a repeated
        // 1 fails because 2 was due. A 256th column is refused too.
        if ((dir != "I" && dir != "O") || !IsInt(q, 2) ||
            sqlite3_column_int64(q, 2) != static_cast<int64_t>(cols.size()) + 1 || cols.size() >= kMaxCols) {
            *why = where + " is out of order (columns are numbered from 1, at most " + std::to_string(kMaxCols) + ")";
            return false;
        }
        ColDef c;
        c.name = Text(q, 3);
        int64_t type = sqlite3_column_int64(q, 4), len = sqlite3_column_int64(q, 5);
        // The casts may cut a value down, which is harmless because the ranges are tested on the
        // 64-bit originals: a type of 257 becomes 1 in the probe but fails type > 255. Those tests
        // also stand before the shape lookup, so it sees only values in range.
        RDB_ColDef probe{};
        probe.DataType = static_cast<uint8_t>(type);
        probe.Len = static_cast<int32_t>(len);
        RdbFieldShape shape;
        if (!IsText(q, 3) || c.name.empty() || c.name.size() > kMaxNameLen || !IsInt(q, 4) || !IsInt(q, 5) ||
            type < 1 || type > 255 || len < 1 || len > 32767 || !RdbFieldShapeOf(probe, &shape) ||
            RdbFieldKindOf(probe) == RFK_LOB) {
            *why = where + " has a bad name, data type or length";
            return false;
        }
        c.dataType = probe.DataType;
        c.len = probe.Len;
        cols.push_back(std::move(c));
        return true;
    });
}

bool ReadDescribes(Fixture& fx, std::string* why)
{
    return vymfix::ReadDescribeTable(fx.db, fx.path, &fx.describes, why);
}

bool Exec(sqlite3* db, const char* sql, const char* what, std::string* why)
{
    char* msg = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) == SQLITE_OK)
        return true;
    *why = std::string(what) + ": " + (msg ? msg : sqlite3_errmsg(db));
    // SQLite allocated the message, so it is freed here once copied into *why; freeing null does
    // nothing.
    sqlite3_free(msg);
    return false;
}

}  // namespace

Fixture::~Fixture()
{
    // Closing a null handle does nothing, so a Fixture that was never opened is fine. Statements
    // on db must be finalized before this, or SQLite refuses to close and the connection stays
    // open.
    sqlite3_close(db);
}

std::shared_ptr<Fixture> LoadFixture(const std::string& path, std::string* why)
{
    const std::string problem = KqtInputProblem(path, KqtInputUse::Database);
    if (!problem.empty()) {
        *why = "fixture " + path + " cannot be read: " + problem;
        return nullptr;
    }
    KqtSqliteOpensNeverWait();   // the check above cannot hold the name
    auto fx = std::make_shared<Fixture>();
    fx->path = path;
    // SQLite normally hands back a handle even when opening fails; the message is read from it and
    // the Fixture destructor closes it. The read-only flag also keeps a missing file from being
    // created.
    if (sqlite3_open_v2(path.c_str(), &fx->db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        *why = "fixture " + path + " cannot be opened: " + sqlite3_errmsg(fx->db);
        return nullptr;
    }
    // Waits up to 5 seconds for another connection's lock before a read fails as busy.
    sqlite3_busy_timeout(fx->db, 5000);
    {
        // Opening does not read the file's content, so a file that is no database shows up only
        // here. An intact one gives the single row "ok"; otherwise the first row describes a
        // problem.
        Stmt check(fx->db, "PRAGMA quick_check");
        if (!check.s || sqlite3_step(check.s) != SQLITE_ROW || Text(check.s, 0) != "ok") {
            *why = "fixture " + path + " is damaged or no SQLite database: " + sqlite3_errmsg(fx->db);
            return nullptr;
        }
    }
    // The order matters: ReadInfo supplies the family and release the next two filter by, and
    // ReadProcs fills the map that ReadCols looks names up in.
    if (!ReadInfo(fx->db, path, &fx->info, why) || !ReadProcs(*fx, why) || !ReadCols(*fx, why) ||
        !ReadDescribes(*fx, why))
        return nullptr;
    // The catalogs compare names with case: so do the patterns of the bodies.
    if (!Exec(fx->db, "PRAGMA case_sensitive_like = ON; PRAGMA query_only = ON", path.c_str(), why))
        return nullptr;
    return fx;
}

bool RunBody(Fixture& fx, const ProcDef& def, const std::vector<Value>& inputs, std::vector<Row>* rows,
             std::string* why)
{
    sqlite3_stmt* s = nullptr;
    // An empty body or one of comments alone compiles to SQLITE_OK with a null statement, hence
    // the second test. Only the first statement of a body is compiled.
    if (sqlite3_prepare_v2(fx.db, def.body.c_str(), static_cast<int>(def.body.size()), &s, nullptr) != SQLITE_OK ||
        !s) {
        *why = "the body of " + def.name + " in " + fx.path + " does not compile: " + sqlite3_errmsg(fx.db);
        sqlite3_finalize(s);
        return false;
    }
    // From here on each return finalizes the statement, after the error text has been copied into
    // *why.
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(s, sqlite3_finalize);
    // The count is the highest parameter number, so a body using only ?3 needs three inputs.
    if (!sqlite3_stmt_readonly(s) || sqlite3_bind_parameter_count(s) > static_cast<int>(inputs.size())) {
        *why = "the body of " + def.name + " in " + fx.path + " writes, or binds more than its inputs";
        return false;
    }
    // A body may use fewer values than the call has: with five inputs and a body using ?1 and ?2,
    // just the first two are bound.
    vymfix::BindValues(s, std::vector<Value>(inputs.begin(), inputs.begin() + sqlite3_bind_parameter_count(s)));
    const int rc = vymfix::CollectRows(s, kMaxRows, rows);
    if (rc == SQLITE_TOOBIG) {
        *why = def.name + " in " + fx.path + " yields more than " + std::to_string(kMaxRows) + " rows";
        return false;
    }
    // Only SQLITE_DONE means that the rows were read to the end.
    if (rc != SQLITE_DONE) {
        *why = "the body of " + def.name + " in " + fx.path + " failed: " + sqlite3_errmsg(fx.db);
        return false;
    }
    return true;
}

bool ReadFixtureInfo(const std::string& path, FixtureInfo* out, std::string* why)
{
    // The whole fixture is loaded and checked just to read its record; the file is closed again on
    // return, and *out is set only on success.
    std::shared_ptr<Fixture> fx = LoadFixture(path, why);
    if (!fx)
        return false;
    *out = fx->info;
    return true;
}

const char* FixtureSchemaSql()
{
    return kFixtureSchemaSql;
}

const char* TestSetSql()
{
    return kTestSetSql;
}

// Creates the tables, writes the record ReadInfo later reads, runs the install script and then
// prunes. No transaction is opened here, so after a failure the earlier steps' changes stay in db
// unless the caller rolls them back.
bool InstallFixture(sqlite3* db, const FixtureInfo& info, const std::string& installSql, std::string* why)
{
    // A zero family needs its own test, since strchr finds the terminating zero of the list.
    if (std::strchr("OGSI", info.family) == nullptr || info.family == 0 || info.release < 0 || info.release > 47) {
        *why = "a fixture stands in for family O, G, S or I and a release from 0 to 47";
        return false;
    }
    if (!SafeOwner(info.owner)) {
        *why = "owner \"" + info.owner + "\" is not 1 to 30 letters, digits, '_', '$' or '#'";
        return false;
    }
    if (!Exec(db, kFixtureSchemaSql, "the fixture's tables", why))
        return false;
    Stmt put(db, "INSERT INTO fixture (key, value) VALUES (?1, ?2)");
    const std::pair<const char*, std::string> rows[] = {{"format", kFixtureFormat},
                                                         {"family", std::string(1, info.family)},
                                                         {"release", std::to_string(info.release)},
                                                         {"owner", info.owner},
                                                         {"creator", info.creator},
                                                         {"ansi", info.ansi ? "1" : "0"}};
    for (const auto& [k, v] : rows) {
        // A statement that has been stepped must be reset before it takes new values, or binding
        // fails; on the first pass this does nothing.
        sqlite3_reset(put.s);
        sqlite3_bind_text(put.s, 1, k, -1, SQLITE_STATIC);
        sqlite3_bind_text(put.s, 2, v.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(put.s) != SQLITE_DONE) {
            *why = std::string("the fixture's record: ") + sqlite3_errmsg(db);
            return false;
        }
    }
    if (!Exec(db, installSql.c_str(), "the install script", why))
        return false;
    // The script may bring procedures for several families and releases. With OR, a row stays only
    // if both match: for O and 7, the rows of O 6 and S 7 both go.
    Stmt drop(db, "DELETE FROM proc WHERE family <> ?1 OR release <> ?2");
    Stmt dropCols(db, "DELETE FROM proc_col WHERE family <> ?1 OR release <> ?2");
    std::string fam(1, info.family);
    // Both deletes number their parameters alike, so one loop binds and runs them.
    for (sqlite3_stmt* s : {drop.s, dropCols.s}) {
        sqlite3_bind_text(s, 1, fam.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(s, 2, info.release);
        if (sqlite3_step(s) != SQLITE_DONE) {
            *why = std::string("the fixture's procedures: ") + sqlite3_errmsg(db);
            return false;
        }
    }
    return true;
}

}  // namespace vymprocs
