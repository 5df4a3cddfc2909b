// vymdb2rt.h - the DB2 client runtime stand-in (libvymdb2rt.so): the sqla*
// entry points of sqlrt.h served from a catalog fixture, for the DB2 UDB
// ('C') and DB2 for MVS ('2') families. A connection reaches the fixture its
// alias names ("Fixture=PATH"); the fixture holds the packages bound in the
// database (collection, package, consistency token), each section's call
// type, host-variable lists and SQL over the mirror catalog, and the
// describe answers. Tests script rows, inject faults and read the call log.
#pragma once

#include "vymprocs.h"

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace vymdb2rt {

// Registers the runtime's dynamic SQL side (describe, commit and rollback,
// connections opened and closed) for 'C' and '2'; Unregister withdraws it.
void Register();
void Unregister();
// Forgets scripted rows, faults, call counts, the call log and the watch.
void Reset();
// A test's watch, run on the calling thread at every sqlacall before the
// call runs (null: none).
void WatchCalls(void (*watch)());

// A value of a row, as the procedure fixture engine's.
using Value = vymprocs::Value;
using Row = vymprocs::Row;

// Scripted rows: what section `section` of package `package` answers for
// these inputs (integers in decimal, texts as sent; none: for any). A
// section with scripted rows answers only those. The rows are taken over
// (a test scripts tens of thousands of them).
void Script(const std::string& package, int section, const std::vector<std::string>& inputs,
            std::vector<Row> rows);

// A fault: the nth call (0: every one) of `callType` on section `section`
// of `package` answers `sqlcode` (SQLSTATE `sqlstate`) before it runs.
struct Fault {
    std::string package;
    int section = 0;
    int callType = 0;
    int call = 1;
    int32_t sqlcode = -911;
    std::string sqlstate = "40001";
};
void InjectFault(const Fault& fault);
// sqlaaloc answers 4959 ("set already") while this is on.
void ForceListIsSet(bool on);
// sqlaaloc answers `code` (0: as it should) until Reset or another call.
void ForceAllocCode(int32_t code);

// One sqlacall: the alias, package, section, call type, the inputs as sent
// (never the outputs) and the SQLCODE; "detail" says why a call was refused
// or what a commit closed.
struct LogEntry {
    std::string alias;
    std::string package;
    int section = 0;
    int callType = 0;
    std::string inputs;
    int32_t sqlcode = 0;
    std::string detail;
};
std::vector<LogEntry> Log();

// ---- fixture files ------------------------------------------------------------
constexpr const char* kFixtureFormat = "vym db2 fixture 1";

struct FixtureInfo {
    char family = 0;          // 'C' DB2 UDB, '2' DB2 for MVS
    int release = 0;          // DBMSDLLVer
    std::string collection;   // the collection the packages are bound in
    std::string creator;      // default creator of the catalog
    std::string version;      // the server's version text (pDBMSVerStr)
    bool bigEndian = false;   // DbmsIsBigEndian
};
// Reads what a fixture file stands in for, checking that it is one; false
// with the reason (naming the file).
bool ReadFixtureInfo(const std::string& path, FixtureInfo* out, std::string* why);
// Checks a whole fixture already open: its record, every package, section
// (call type, lists, SQL prepared against the catalog and matched against
// the lists) and describe row. False with the reason.
bool CheckFixture(sqlite3* db, const std::string& name, std::string* why);

// The SQL of a fixture's own tables, and of the packages of both families
// (packages/*.sql: the TEST package, and each driver's, with the catalog
// tables it reads beyond the mirror's).
const char* FixtureSchemaSql();
const char* PackagesSql();
// Writes the fixture's tables and its record into `db`, then runs
// `installSql` (catalog tables, section definitions); sections of the other
// family are dropped again, and every package defined for the family is
// bound into the collection with its consistency token. False with the reason.
bool InstallFixture(sqlite3* db, const FixtureInfo& info, const std::string& installSql, std::string* why);

// A collection name: 1 to 8 characters of letters, digits, '_', '$', '#', '@'.
bool SafeCollection(const std::string& name);

}  // namespace vymdb2rt
