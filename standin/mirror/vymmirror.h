// vymmirror.h - mirror catalogs: any SQLite database's schema read into a
// neutral model and written as a family's catalog (our simplified system
// tables, the family's type names per release) into a procedure fixture.
#pragma once

#include "vymprocs.h"

#include <string>
#include <vector>

namespace vymmirror {

// ---- families and releases ----------------------------------------------------------
struct Release {
    char family;          // DBMSType letter
    const char* familyName;
    const char* name;     // as the product names it ("9.2.0")
    int dllVer;           // DBMSDLLVer
    size_t nameMax;       // longest name of a table, column, index, key or trigger
    size_t ownerMax;      // longest creator name
};
// The releases a fixture can stand in for.
const std::vector<Release>& Releases();
// FAMILY (a DBMSType letter or oracle, sqlserver, sybase, informix, case
// aside) and R (the release's name, or its DBMSDLLVer); null with the reason.
const Release* FindRelease(const std::string& family, const std::string& release, std::string* why);
const Release* FindRelease(char family, int dllVer);

// ---- the neutral model ------------------------------------------------------------
struct Column {
    std::string name, declType, defaultText;
    bool notNull = false, hasDefault = false;
    int pkPos = 0;
    bool identity = false;    // the INTEGER PRIMARY KEY of a table with AUTOINCREMENT
    bool generated = false;   // GENERATED ALWAYS AS (...), stored or virtual
    std::string generation;   // its expression as written, in its parentheses
};
struct IndexCol {
    std::string name;
    bool descending = false;
};
struct Index {
    std::string name;
    bool unique = false;
    std::string origin;   // 'c', 'u', 'pk'
    std::vector<IndexCol> cols;
};
// A foreign key: its CONSTRAINT name in the source, or FKn (sysName set)
// where it has none.
struct ForeignKey {
    std::string name, parent, onDelete, onUpdate;
    bool sysName = false;
    std::vector<std::pair<std::string, std::string>> cols;   // (dependent, parent)
};
struct Trigger {
    std::string name, text;
};
// A CHECK constraint: on a column ("" for the table's own), the condition as
// written in its parentheses; an unnamed one is named after the table and
// column ("CK__", as SQL Server names them), sysName set.
struct Check {
    std::string name, column, text;
    bool sysName = false;
    bool expression = false;   // a generated column's expression, where a family keeps it as a check
};
struct Table {
    std::string name;
    std::string pkName;   // the primary key's CONSTRAINT name in the source ("": the family names it)
    bool view = false;
    std::string viewText;
    std::vector<Column> cols;
    std::vector<Index> indexes;
    std::vector<ForeignKey> fkeys;
    std::vector<Trigger> triggers;
    std::vector<Check> checks;
};
struct Model {
    std::vector<Table> tables;
};

// Reads the schema of the SQLite database `src` (read-only); false with the reason.
bool ReadModel(const std::string& src, Model* out, std::string* why);

// Writes `model` as the catalog of `release` into a new fixture `out`
// (refused when it exists; `replace`: replaced), creator `creator`, procedures owned by `owner`
// (for the DB2 families: a DB2 fixture, its packages bound in the
// collection `owner`); false with the reason, and then nothing is left at
// `out`.
// `renamed` (may be null) receives a line for each name the family cannot
// hold and the writer replaced by a generated one, for each index whose
// descending key columns a release without them holds ascending, for each
// referential action a release without it holds as NO ACTION, and for each
// trigger, identity or generated column the release has no form for (DB2).
// `ansi`: an Informix database in ANSI mode (the fixture's record says so).
bool WriteMirror(const Model& model, const Release& release, const std::string& creator, const std::string& owner,
                 const std::string& out, std::string* why, std::vector<std::string>* renamed = nullptr,
                 bool ansi = false, bool replace = false);

// The family's own catalog tables and catalog procedures over the mirror
// for a release ("" where none are written yet).
const char* FamilySql(const Release& release);
// What a fixture of `family` stands in for: family, release and the owner of
// its procedures (for the DB2 families: the collection its packages are
// bound in). False with the reason, naming the file.
struct FixtureFor {
    char family = 0;
    int release = 0;
    std::string owner;
};
bool ReadFixtureFor(char family, const std::string& path, FixtureFor* out, std::string* why);
// The family's rule for the owner (collection) an alias names; empty when it is sound.
std::string OwnerProblem(char family, const std::string& owner);

// The family's type for a SQLite declared type in a release.
struct FamilyType {
    std::string name;
    int length = 0, precision = 0, scale = 0;
};
FamilyType TypeFor(const Release& release, const std::string& declType);

}  // namespace vymmirror
