// Damaged catalogs, generated: every kind of catalog row a family's driver
// reads (columns, keys and their columns, indexes and their columns,
// checks, relationships), each damaged in every way a field of its role can
// be (a count off by one, 0, negative or past the columns; a position
// repeated, missing or out of range; a column or parent missing or of the
// wrong kind; a null where a value must be; a row missing or repeated), one
// damage to a copy of one mirror at a time. Each catalog command over the
// damaged copy must give the undamaged answer, or fail naming the damage,
// or warn of it; never another answer with exit 0, and never a crash.
#include "clirun.h"
#include "prcfix.h"
#include "vymmirror.h"

#include <filesystem>
#include <map>
#include <set>

namespace {

// The source every damaged catalog is a mirror of: a two-column key on p,
// a two-column foreign key of d on it, a column between d's key and its
// foreign key columns, a check, a unique and a descending index, and a
// view.
const char* const kSource =
    "CREATE TABLE p (a INTEGER NOT NULL, b INTEGER NOT NULL, c VARCHAR(10), PRIMARY KEY (a, b));"
    "CREATE TABLE d (x INTEGER PRIMARY KEY, w VARCHAR(8), pa INTEGER NOT NULL, pb INTEGER NOT NULL,"
    " z VARCHAR(20) CHECK (z <> ''), born DATE, amt DECIMAL(9,2),"
    " CONSTRAINT fk_d_p FOREIGN KEY (pa, pb) REFERENCES p (a, b));"
    "CREATE UNIQUE INDEX ix_d ON d (z, born);"
    "CREATE INDEX ix_d2 ON d (pb DESC, pa);"
    "CREATE VIEW v AS SELECT a, b FROM p;";

// What a field of a catalog row stands for, which decides how it is damaged.
enum class Role {
    Position,     // the row's place in its key, index or table (1, 2, ...)
    KeyPos,       // a column's place in the primary key, 0 or null for none
    ColumnNo,     // the number of a column of the table
    CheckColumn,  // the same of a check, where 0 stands for the table
    ColumnName,   // the name of a column of the table
    Count,        // how many rows another kind holds for the object
    Parent,       // the table a relationship refers to, by name
    ParentId,     // the same by object number
    Size,         // a length, precision or scale
};

struct Field {
    const char* name;
    Role role;
};

// The catalog commands that read a kind of row (the others cannot see its
// damage, and are not asked).
enum Ask : unsigned {
    kColumns = 1, kDdl = 2, kKeysD = 4, kKeysP = 8, kIndexes = 16, kRelsD = 32, kRelsP = 64, kFks = 128,
    kEvery = 255,
    kIndex = kIndexes | kDdl,
    kRels = kRelsD | kRelsP | kFks | kDdl,
    kParentKey = kKeysP | kRelsD | kRelsP,
};

// A kind of catalog row: the rows of one object (`rows`, a condition on
// `table`), in `order`; a damage goes to the last of them and, for a
// repeated value, takes the first's.
struct RowKind {
    const char* what;
    unsigned asks;   // the commands that read it
    const char* table;
    const char* rows;
    const char* order;
    std::vector<Field> fields;
    const char* position = nullptr;   // the field a repeated row's place goes in; null: no rows repeated
    bool removable = true;            // whether a missing row is damage (else a gap the table may have)
    bool whole = false;               // one row that is the object itself: without it there is none
    bool everyRelease = false;        // its damage goes to every release of the family, not to one in turn
};

// The catalog rows of d, p and their keys in the mirror every family but DB2
// holds (standin/mirror/catalog.sql). A column's place in the primary key is
// not among them: these families' key procedures give the key's columns in
// key order, which their drivers take as it stands.
#define OBJ(n) "(SELECT obj_id FROM cat_object WHERE name = '" n "')"
const std::vector<RowKind>& CatRows()
{
    static const std::vector<RowKind> kinds = {
        {"column of d", kEvery, "cat_column", "obj_id = " OBJ("d"), "col_no",
         {{"col_no", Role::Position}, {"length", Role::Size}, {"precision", Role::Size},
          {"scale", Role::Size}},
         nullptr, false},
        {"index column of ix_d", kIndex, "cat_index_col",
         "idx_id = (SELECT idx_id FROM cat_index WHERE name = 'ix_d')", "seq",
         {{"seq", Role::Position}, {"col_no", Role::ColumnNo}}, "seq"},
        {"foreign key of d", kRels, "cat_fkey", "obj_id = " OBJ("d"), "fk_id",
         {{"ref_obj_id", Role::ParentId}, {"key_cols", Role::Count}}, nullptr, true, true},
        {"foreign key column of d", kRels, "cat_fkey_col",
         "fk_id = (SELECT fk_id FROM cat_fkey WHERE obj_id = " OBJ("d") ")", "seq",
         {{"seq", Role::Position}, {"col_no", Role::ColumnNo}, {"ref_col_no", Role::ColumnNo}}, "seq"},
        // A column of the foreign key without its row: the key then names a
        // number the table lacks, which each release finds its own way (SQL
        // Server 2000 and 7.0 through a map of the numbers).
        {"column of d in its foreign key", kRels, "cat_column",
         "obj_id = " OBJ("d") " AND col_no IN (SELECT col_no FROM cat_fkey_col WHERE fk_id = "
         "(SELECT fk_id FROM cat_fkey WHERE obj_id = " OBJ("d") "))",
         "col_no", {}, nullptr, true, false, true},
        // The columns of p's primary key: a column row gone, or its place in
        // the key, leaves a key shorter than its index.
        {"key column of p", kParentKey, "cat_column", "obj_id = " OBJ("p") " AND pk_pos > 0", "pk_pos",
         {{"pk_pos", Role::KeyPos}}},
        // (SQL Server and Sybase mirrors flag a table and its columns as
        // having checks from these rows themselves: a check moved off its
        // column is one the driver is never asked for. Served leaves it out
        // for them.)
        {"check of d", kDdl, "cat_check", "obj_id = " OBJ("d"), "chk_id", {{"col_no", Role::CheckColumn}}, nullptr, true, true},
    };
    return kinds;
}
#undef OBJ

// DB2 UDB's (standin/mirror/db2udb.sql).
const std::vector<RowKind>& UdbRows()
{
    static const std::vector<RowKind> kinds = {
        {"column of d", kEvery, "udb_columns", "lower(tabname) = 'd'", "colno",
         {{"colno", Role::Position}, {"keyseq", Role::KeyPos}, {"length", Role::Size}, {"scale", Role::Size}},
         nullptr, false},
        {"column of p", kParentKey, "udb_columns", "lower(tabname) = 'p' AND keyseq > 0", "colno", {{"keyseq", Role::KeyPos}}},
        {"index of d", kIndex, "udb_indexes", "lower(indname) = 'ix_d'", "indname", {{"colcount", Role::Count}}, nullptr, true,
         true},
        {"index column of ix_d", kIndex, "udb_indexcoluse", "lower(indname) = 'ix_d'", "colseq",
         {{"colseq", Role::Position}, {"colname", Role::ColumnName}}, "colseq"},
        {"foreign key of d", kRels, "udb_references", "lower(tabname) = 'd'", "constname",
         {{"colcount", Role::Count}, {"reftabname", Role::Parent}, {"refkeyname", Role::ColumnName}}, nullptr, true,
         true},
        {"foreign key column of d", kRels, "udb_keycoluse",
         "lower(tabname) = 'd' AND constname IN (SELECT constname FROM udb_references WHERE lower(tabname) = 'd')",
         "colseq", {{"colseq", Role::Position}, {"colname", Role::ColumnName}}, "colseq"},
        {"key column of p", kParentKey, "udb_keycoluse",
         "lower(tabname) = 'p' AND constname IN (SELECT constname FROM udb_tabconst WHERE lower(tabname) = 'p' "
         "AND type = 'P')",
         "colseq", {{"colseq", Role::Position}, {"colname", Role::ColumnName}}, "colseq"},
        {"check column of d", kDdl, "udb_colchecks", "lower(tabname) = 'd'", "colname", {{"colname", Role::ColumnName}},
         nullptr, true, true},
    };
    return kinds;
}

// DB2 for MVS's (standin/mirror/db2mvs.sql).
const std::vector<RowKind>& MvsRows()
{
    static const std::vector<RowKind> kinds = {
        {"column of d", kEvery, "mvs_syscolumns", "lower(tbname) = 'd'", "colno",
         {{"colno", Role::Position}, {"keyseq", Role::KeyPos}, {"length", Role::Size}, {"scale", Role::Size}},
         nullptr, false},
        {"column of p", kParentKey, "mvs_syscolumns", "lower(tbname) = 'p' AND keyseq > 0", "colno", {{"keyseq", Role::KeyPos}}},
        {"index of d", kIndex, "mvs_sysindexes", "lower(name) = 'ix_d'", "name", {{"colcount", Role::Count}}, nullptr, true,
         true},
        {"index column of ix_d", kIndex, "mvs_syskeys", "lower(ixname) = 'ix_d'", "colseq",
         {{"colseq", Role::Position}, {"colno", Role::ColumnNo}, {"colname", Role::ColumnName}}, "colseq"},
        {"foreign key of d", kRels, "mvs_sysrels", "lower(tbname) = 'd'", "relname",
         {{"colcount", Role::Count}, {"reftbname", Role::Parent}}, nullptr, true, true},
        {"foreign key column of d", kRels, "mvs_sysforeignkeys", "lower(tbname) = 'd'", "colseq",
         {{"colseq", Role::Position}, {"colno", Role::ColumnNo}, {"colname", Role::ColumnName}}, "colseq"},
        {"check column of d", kDdl, "mvs_syscheckdep", "lower(tbname) = 'd'", "seq", {{"colname", Role::ColumnName}}, nullptr,
         true, true},
    };
    return kinds;
}

const std::vector<RowKind>& RowsOf(char family)
{
    return family == 'C' ? UdbRows() : family == '2' ? MvsRows() : CatRows();
}

// Whether `family`'s mirror serves the damage of kind `k` to its driver.
bool Served(char family, const RowKind& k)
{
    const bool sql = family == 'G' || family == 'S';
    return !(sql && std::string(k.table) == "cat_check");
}

// One damage: what it is, the SQL that makes it, and whether the columns
// themselves may answer otherwise (a gap in the column numbers, which some
// catalogs really hold after a column is dropped).
struct Damage {
    std::string what, sql;
    unsigned asks = kEvery;
    bool columnsMayChange = false;
    bool nulls = false;   // the field must first lose its NOT NULL
    std::string table, field;
    bool everyRelease = false;
};

std::string Pick(const RowKind& k, const char* dir, int offset = 0)
{
    return std::string("(SELECT rowid FROM ") + k.table + " WHERE " + k.rows + " ORDER BY " + k.order + " " + dir +
           " LIMIT 1 OFFSET " + std::to_string(offset) + ")";
}

// Whether `k` holds an index's key columns: one column may stand twice in
// an index ("(name COLLATE NOCASE, name)"), so a column repeated there is
// an index of that shape, no damage (test_mirforms lists it in every
// release).
bool IndexColumns(const RowKind& k) { return std::string(k.what) == "index column of ix_d"; }

// The damages of one field of `k`: on its last row, set to each value its
// role makes a damage of.
void FieldDamages(char family, const RowKind& k, const Field& f, std::vector<Damage>* out)
{
    const std::string last = Pick(k, "DESC"), first = Pick(k, "ASC");
    const std::string at = std::string(k.what) + " " + f.name;
    // A relationship moved to another parent is no longer p's: only the
    // commands on d and the list can see it.
    const bool parent = f.role == Role::Parent || f.role == Role::ParentId;
    auto set = [&](const std::string& what, const std::string& value, bool columnsMayChange = false) {
        Damage d;
        d.what = at + " " + what;
        d.sql = std::string("UPDATE ") + k.table + " SET " + f.name + " = " + value + " WHERE rowid = " + last;
        d.columnsMayChange = columnsMayChange;
        d.asks = parent ? k.asks & ~kRelsP : k.asks;
        out->push_back(d);
    };
    const std::string firstValue = std::string("(SELECT ") + f.name + " FROM " + k.table + " WHERE rowid = " + first + ")";
    const std::string value = std::string("(SELECT ") + f.name + " FROM " + k.table + " WHERE rowid = " + last + ")";
    switch (f.role) {
    case Role::KeyPos:
        // 0 takes the column out of the key, as a null does.
        set("0", "0");
        set("-1", "-1");
        set("99", "99");
        set("repeated", firstValue);
        break;
    case Role::Position:
        // A table's last column at another number is a gap it may hold.
        set("0", "0");
        set("-1", "-1");
        set("99", "99", !k.removable && std::string(f.name).find("col") != std::string::npos);
        set("repeated", firstValue);
        break;
    case Role::ColumnNo:
    case Role::CheckColumn:
        if (f.role == Role::ColumnNo)
            set("0", "0");
        // An index key part below 0 is its column descending there.
        if (family != 'I' || std::string(k.table) != "cat_index_col")
            set("-1", "-1");
        set("99 (no such column)", "99");
        if (!IndexColumns(k))
            set("repeated", firstValue);
        break;
    case Role::ColumnName:
        set("naming no column", "'zz'");
        if (!IndexColumns(k))
            set("repeated", firstValue);
        break;
    case Role::Count:
        set("one more", value + " + 1");
        set("one less", value + " - 1");
        set("0", "0");
        set("-1", "-1");
        set("99", "99");
        break;
    case Role::Parent:
        set("a missing table", "'zz'");
        set("a view", "'v'");
        break;
    case Role::ParentId:
        set("a missing table", "99999");
        set("a view", "(SELECT obj_id FROM cat_object WHERE name = 'v')");
        break;
    case Role::Size:
        // A NUMBER's scale may be negative, or past its precision.
        if (std::string(f.name) != "scale" || family != 'O')
            set("-5", "-5");
        set("70000", "70000");
        if (std::string(f.name) == "scale" && family != 'O')
            set("40, over the precision", "40");
        break;
    }
    // A catalog holds no precision or scale for a type without one, and no
    // key position for a column outside the key: a null there is none.
    if (f.role == Role::Size || f.role == Role::KeyPos)
        return;
    Damage n;
    n.what = at + " null";
    n.sql = std::string("UPDATE ") + k.table + " SET " + f.name + " = NULL WHERE rowid = " + last;
    n.nulls = true;
    n.asks = parent ? k.asks & ~kRelsP : k.asks;
    n.table = k.table;
    n.field = f.name;
    out->push_back(n);
}

// Whether `k` is the columns of a primary key, by their place in it.
bool KeyColumnsOf(const RowKind& k)
{
    for (const Field& f : k.fields)
        if (f.role == Role::KeyPos)
            return true;
    return false;
}

// Every damage of every kind of row of `family`'s catalog.
std::vector<Damage> Damages(char family)
{
    std::vector<Damage> out;
    for (const RowKind& k : RowsOf(family)) {
        if (!Served(family, k))
            continue;
        for (const Field& f : k.fields)
            FieldDamages(family, k, f, &out);
        if (k.whole)
            continue;
        Damage gone;
        gone.what = std::string(k.what) + ": a row missing";
        // The middle column of d (w) is a gap in its numbers; the others'
        // last row.
        gone.sql = std::string("DELETE FROM ") + k.table + " WHERE rowid = " + Pick(k, "ASC", k.removable ? 0 : 1);
        // A column row gone leaves the table without the column: its
        // columns answer so.
        gone.columnsMayChange = !k.removable || std::string(k.table) == "cat_column";
        gone.asks = k.asks;
        gone.everyRelease = k.everyRelease;
        out.push_back(gone);
        if (KeyColumnsOf(k)) {
            // The key's last column gone leaves a shorter key that looks
            // whole: only its index's width tells.
            Damage last = gone;
            last.what = std::string(k.what) + ": the last row missing";
            last.sql = std::string("DELETE FROM ") + k.table + " WHERE rowid = " + Pick(k, "DESC");
            out.push_back(last);
        }
        if (k.position) {
            // The last row gone leaves a shorter key that looks whole.
            Damage last;
            last.what = std::string(k.what) + ": the last row missing";
            last.sql = std::string("DELETE FROM ") + k.table + " WHERE rowid = " + Pick(k, "DESC");
            last.asks = k.asks;
            out.push_back(last);
            Damage twice;
            twice.what = std::string(k.what) + ": the first row repeated after the last";
            twice.sql = std::string("CREATE TEMP TABLE dup AS SELECT * FROM ") + k.table + " WHERE rowid = " +
                        Pick(k, "ASC") + "; UPDATE dup SET " + k.position + " = (SELECT max(" + k.position +
                        ") + 1 FROM " + k.table + " WHERE " + k.rows + "); INSERT INTO " + k.table +
                        " SELECT * FROM dup;";
            twice.asks = k.asks;
            out.push_back(twice);
        }
    }
    return out;
}

// `field` of `table` in the SQLite database `path` made to take nulls (a
// damaged catalog holds what its own constraints forbid): its NOT NULL taken
// out of the table's text.
std::string AllowNull(const std::string& path, const std::string& table, const std::string& field)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
        return "cannot open " + path;
    std::string sql;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = ?", -1, &st, nullptr) ==
        SQLITE_OK) {
        sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW)
            sql = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    }
    sqlite3_finalize(st);
    // The field's line: "    NAME  TYPE NOT NULL ...,".
    std::string error;
    const size_t at = sql.find("\n    " + field + " ");
    const size_t end = at == std::string::npos ? at : sql.find('\n', at + 1);
    const size_t nn = at == std::string::npos ? at : sql.find(" NOT NULL", at);
    if (nn != std::string::npos && nn < end) {
        sql.erase(nn, 9);
        int version = 0;
        sqlite3_exec(
            db, "PRAGMA schema_version", [](void* v, int, char** row, char**) {
                *static_cast<int*>(v) = std::atoi(row[0]);
                return 0;
            },
            &version, nullptr);
        sqlite3_exec(db, "PRAGMA writable_schema = ON", nullptr, nullptr, nullptr);
        if (sqlite3_prepare_v2(db, "UPDATE sqlite_schema SET sql = ? WHERE type = 'table' AND name = ?", -1, &st,
                               nullptr) == SQLITE_OK) {
            sqlite3_bind_text(st, 1, sql.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, table.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(st) != SQLITE_DONE)
                error = sqlite3_errmsg(db);
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, ("PRAGMA schema_version = " + std::to_string(version + 1)).c_str(), nullptr, nullptr,
                     nullptr);
        sqlite3_exec(db, "PRAGMA writable_schema = OFF", nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
    return error;
}

// The commands of `asks` on `alias`: `columns` and `ddl` first, whose
// answers a gap in the column numbers may change.
std::vector<std::string> Commands(const std::string& alias, const std::string& creator, unsigned asks)
{
    const std::string d = " " + alias + " " + creator + ".d", p = " " + alias + " " + creator + ".p";
    const std::pair<Ask, std::string> all[] = {
        {kColumns, "columns" + d}, {kDdl, "ddl" + d + " --with pkey,index,unique,rels"},
        {kKeysD, "keys" + d},      {kKeysP, "keys" + p},
        {kIndexes, "indexes" + d}, {kRelsD, "rels" + d},
        {kRelsP, "rels" + p},      {kFks, "fks " + alias},
    };
    std::vector<std::string> out;
    for (const auto& [ask, command] : all)
        if (asks & ask)
            out.push_back(command);
    return out;
}
bool ColumnsCommand(const std::string& command) { return command.rfind("columns", 0) == 0 || command.rfind("ddl", 0) == 0; }

// Whether `output` names what it refused or warns of: an error with its
// code, or a warning of what was left out.
bool Named(const std::string& output)
{
    for (const char* mark : {"code 7", "Damaged", "warning", " left out: ", " passed over: "})
        if (output.find(mark) != std::string::npos)
            return true;
    return false;
}

// Damages a family's catalog cannot show, each with why: the rows left are
// those of another whole object (an index one column shorter, where the
// catalog keeps no count of an index's columns), which no reader can tell
// from the damage. Every other damage holds the rule.
struct Known {
    char family;
    const char* damage;   // Damage::what
    const char* why;
};
const Known kCannotShow[] = {
    {'O', "index column of ix_d: the last row missing", "the index procedure's key rows carry no count"},
    {'I', "index column of ix_d: the last row missing", "an index row's parts carry no count: a shorter index looks whole"},
    {'O', "index column of ix_d: the first row repeated after the last",
     "no count either: an index naming its first column again last, a shape an index may have"},
    {'I', "index column of ix_d: the first row repeated after the last",
     "no count either: an index naming its first column again last, a shape an index may have"},
};

bool CannotShow(char family, const std::string& damage)
{
    for (const Known& k : kCannotShow)
        if (k.family == family && damage == k.damage)
            return true;
    return false;
}

// One release's mirror of the source and its undamaged answers.
struct Clean {
    const vymmirror::Release* rel = nullptr;
    std::string what, release, creator, bytes;
    std::map<std::string, CliRun> answers;   // by command, on the alias CLEAN + number
    std::string alias;
};

// The releases of a family, in the order Releases() gives them.
std::vector<const vymmirror::Release*> FamilyReleases(char family)
{
    std::vector<const vymmirror::Release*> out;
    for (const vymmirror::Release& rel : vymmirror::Releases())
        if (rel.family == family)
            out.push_back(&rel);
    return out;
}

class CatalogDamageTest : public PrcTest, public ::testing::WithParamInterface<char> {
protected:
    HomeSession vym_{home_};

    // `rel`'s mirror of the source, an alias on it and its answers to every
    // command.
    void MakeClean(const vymmirror::Release& rel, int n, Clean* c)
    {
        c->rel = &rel;
        c->what = std::string(rel.familyName) + " " + rel.name;
        c->release = " --dbms " + std::string(1, rel.family) + " --release " + rel.name;
        c->creator = rel.family == 'G' || rel.family == 'S' ? "dbo" : "VYM";
        c->alias = "CLEA" + std::to_string(n);
        const std::string src = home_ + "/src.sqlite", mirror = home_ + "/" + c->alias + ".sqlite";
        if (!std::filesystem::exists(src)) {
            ASSERT_EQ(SqliteRun(src, kSource), "");
        }
        CliRun made = MirrorFixtureBy(vym_.Runner(), c->release, src, mirror);
        ASSERT_EQ(made.Exit, 0) << c->what << ": " << made.Output;
        ASSERT_TRUE(ReadBytes(mirror, &c->bytes));
        ASSERT_EQ(vym_.Run("alias add " + c->alias + c->release + " --fixture '" + mirror + "'").Exit, 0) << c->what;
        for (const std::string& command : Commands(c->alias, c->creator, kEvery)) {
            CliRun r = vym_.Run("catalog " + command);
            ASSERT_EQ(r.Exit, 0) << c->what << " " << command << ": " << r.Output;
            c->answers[command] = r;
        }
    }

    // `dmg` planted in a copy of `c`'s mirror (alias D + `n`), and every
    // command that reads it asked there; `made`: whether it could be planted.
    void Check(const Clean& c, const Damage& dmg, int n, bool* made)
    {
        // As long as the clean alias, so that the answers' columns line up.
        char name[16];
        std::snprintf(name, sizeof name, "D%04d", n);
        const std::string alias = name, copy = home_ + "/" + alias + ".sqlite";
        const std::string at = c.what + ", " + dmg.what;
        ASSERT_TRUE(WriteNewFile(copy, c.bytes, 0600)) << copy;
        if (dmg.nulls) {
            ASSERT_EQ(AllowNull(copy, dmg.table, dmg.field), "") << at;
        }
        const std::string error = SqliteRun(copy, dmg.sql);
        // A value the catalog's own keys forbid (a repeated position where
        // the position is part of the key) cannot be planted.
        if (!error.empty()) {
            EXPECT_NE(error.find("UNIQUE"), std::string::npos) << at << ": " << error;
            return;
        }
        *made = true;
        ASSERT_EQ(vym_.Run("alias add " + alias + c.release + " --fixture '" + copy + "'").Exit, 0) << at;
        for (const std::string& command : Commands(alias, c.creator, dmg.asks)) {
            const CliRun& want = c.answers.at(ReplaceEach(command, {alias}, {c.alias}));
            CliRun r = vym_.Run("catalog " + command);
            ASSERT_TRUE(r.Exit == 0 || r.Exit == 1) << at << ": catalog " << command << " ended " << r.Exit << "\n"
                                                    << r.Output;
            if (r.Exit == 0 && ReplaceEach(r.Output, {alias}, {c.alias}) == want.Output)
                continue;
            if (dmg.columnsMayChange && ColumnsCommand(command))
                continue;
            EXPECT_TRUE(Named(r.Output)) << at << ": catalog " << command << " exit " << r.Exit << "\n"
                                         << r.Output << "\nundamaged:\n" << want.Output;
        }
    }
};

// Each damage goes to one release of the family in turn: every release's
// driver meets damage, and the family's damages cost one mirror's run.
TEST_P(CatalogDamageTest, EveryDamagedRowIsNamedNeverAnsweredOtherwise)
{
    const std::vector<const vymmirror::Release*> rels = FamilyReleases(GetParam());
    ASSERT_FALSE(rels.empty());
    std::vector<Clean> clean(rels.size());
    for (size_t i = 0; i < rels.size(); ++i)
        ASSERT_NO_FATAL_FAILURE(MakeClean(*rels[i], static_cast<int>(i), &clean[i]));

    int n = 0, planted = 0;
    for (const Damage& dmg : Damages(GetParam())) {
        if (CannotShow(GetParam(), dmg.what)) {
            ++n;
            continue;
        }
        std::vector<const Clean*> to;
        for (size_t i = 0; i < clean.size(); ++i)
            if (dmg.everyRelease || i == static_cast<size_t>(n) % clean.size())
                to.push_back(&clean[i]);
        for (const Clean* c : to) {
            bool made = false;
            ASSERT_NO_FATAL_FAILURE(Check(*c, dmg, ++n, &made));
            planted += made;
        }
    }
    EXPECT_GT(planted, 20);
}

std::string FamilyName(const ::testing::TestParamInfo<char>& info)
{
    std::string name = FamilyReleases(info.param).front()->familyName;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

// A suite per family: each runs as a test group of its own, beside the others.
INSTANTIATE_TEST_SUITE_P(Oracle, CatalogDamageTest, ::testing::Values('O'), FamilyName);
INSTANTIATE_TEST_SUITE_P(SqlServer, CatalogDamageTest, ::testing::Values('G'), FamilyName);
INSTANTIATE_TEST_SUITE_P(Sybase, CatalogDamageTest, ::testing::Values('S'), FamilyName);
INSTANTIATE_TEST_SUITE_P(Informix, CatalogDamageTest, ::testing::Values('I'), FamilyName);
INSTANTIATE_TEST_SUITE_P(Db2Udb, CatalogDamageTest, ::testing::Values('C'), FamilyName);
INSTANTIATE_TEST_SUITE_P(Db2Mvs, CatalogDamageTest, ::testing::Values('2'), FamilyName);

}   // namespace
