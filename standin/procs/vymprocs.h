// vymprocs.h - the procedure fixture engine: stands in, over dynamic SQL, for
// the catalogs of the families whose drivers call stored procedures (Oracle,
// SQL Server, Sybase, Informix). A connection of such a family reaches the
// fixture named by its alias's connection string ("Fixture=PATH").
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace vymprocs {

// Registers the engine with dynamic SQL for 'O', 'G', 'S' and 'I';
// Unregister withdraws it and forgets the connections' states (their
// fixtures load again on their next call).
void Register();
void Unregister();
// Forgets scripted rows, faults, call counts and the call log.
void Reset();

// A value of a row: null, an integer, a float or a text.
using Value = std::variant<std::monostate, int64_t, double, std::string>;
using Row = std::vector<Value>;

// Scripted rows: the rows `proc` (its name as called, release prefix
// included) answers on `alias` for these decoded inputs (integers in
// decimal, texts as sent); no inputs: for any. A procedure with scripted
// rows answers only those (none for other inputs).
void Script(const std::string& alias, const std::string& proc, const std::vector<std::string>& inputs,
            const std::vector<Row>& rows);

// A fault: the nth open of `proc` (0: every one) fails at the open, at its
// fetch number `fetch`, or at the close, with `code`; the error area and the
// thread's RDB_ThrdBlk are filled as for a database error.
enum class At { Open, Fetch, Close };
struct Fault {
    std::string proc;
    int call = 1;
    At at = At::Open;
    int fetch = 1;
    int16_t code = 7500;
};
void InjectFault(const Fault& fault);

// The call log: "open", "row", "end", "close", "commit", "rollback",
// "violation", "fault", "refused" and "describe" entries in order.
struct LogEntry {
    std::string what;
    std::string alias;
    std::string proc;     // as called (for a text not understood: empty)
    std::string detail;   // the inputs, the row, the reason
    std::string text;     // the statement text (open, refused, describe)
};
std::vector<LogEntry> Log();

// ---- fixture files ------------------------------------------------------------
constexpr const char* kFixtureFormat = "vym procedure fixture 1";

struct FixtureInfo {
    char family = 0;      // DBMSType letter
    int release = 0;      // DBMSDLLVer
    std::string owner;    // owner of the installed procedures
    std::string creator;  // default creator of the catalog (may be empty)
    bool ansi = false;    // Informix: a database in ANSI mode
};
// Reads what a fixture file stands in for, checking that it is one; false
// with the reason (naming the file).
bool ReadFixtureInfo(const std::string& path, FixtureInfo* out, std::string* why);

// The SQL of a fixture's own tables, and of the TEST procedure set.
const char* FixtureSchemaSql();
const char* TestSetSql();
// Writes the fixture's tables and its record of family, release, owner and
// creator into `db`, then runs `installSql` (procedures and what they read);
// the procedures of other families and releases are dropped again. False
// with the reason.
bool InstallFixture(sqlite3* db, const FixtureInfo& info, const std::string& installSql, std::string* why);

// The fixture a DB alias names in its connection string ("Fixture=PATH");
// false with the reason when the alias cannot be read or names none.
bool AliasFixturePath(const std::string& alias, std::string* path, std::string* why);

// An owner or qualifier that may be spliced into a statement text: 1 to 30
// characters of letters, digits, '_', '$' and '#'.
bool SafeOwner(const std::string& owner);

}  // namespace vymprocs
