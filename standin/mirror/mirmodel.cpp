// mirmodel - a SQLite database's schema read into the neutral model: its
// tables and views (with the view's query text), columns, primary keys,
// foreign keys, indexes and triggers, all through the schema pragmas with
// the names bound.
#include "kqtinput.h"
#include "kqtsqlite.h"
#include "mirchk.h"
#include "mirint.h"
#include "vymmirror.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>

#include <sys/stat.h>

namespace vymmirror {

namespace {

using StmtPtr = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

StmtPtr Prepare(sqlite3* db, const char* sql, const std::string& arg = "")
{
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    if (s && std::strchr(sql, '?'))
        sqlite3_bind_text(s, 1, arg.c_str(), -1, SQLITE_TRANSIENT);
    return StmtPtr(s, sqlite3_finalize);
}

std::string Text(sqlite3_stmt* s, int col)
{
    const unsigned char* t = sqlite3_column_text(s, col);
    return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(s, col))) : "";
}

bool IdentChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
}

// The query of a CREATE VIEW statement: what follows its first AS outside
// quotes and parentheses.
std::string ViewQuery(const std::string& sql)
{
    int depth = 0;
    for (size_t i = 0; i < sql.size(); ++i) {
        char c = sql[i];
        if (c == '\'' || c == '"' || c == '`' || c == '[') {
            char close = c == '[' ? ']' : c;
            size_t end = sql.find(close, i + 1);
            if (end == std::string::npos)
                break;
            i = end;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        } else if (depth == 0 && (c == 'A' || c == 'a') && i + 1 < sql.size() && (sql[i + 1] == 'S' || sql[i + 1] == 's') &&
                   (i == 0 || !IdentChar(sql[i - 1])) && (i + 2 >= sql.size() || !IdentChar(sql[i + 2]))) {
            size_t from = i + 2;
            while (from < sql.size() && std::isspace(static_cast<unsigned char>(sql[from])))
                ++from;
            return sql.substr(from);
        }
    }
    return sql;
}

// The position of the column `name` (SQLite compares names without case); -1 when none.
int ColumnIndex(const Table& t, const std::string& name)
{
    for (size_t i = 0; i < t.cols.size(); ++i)
        if (sqlite3_stricmp(t.cols[i].name.c_str(), name.c_str()) == 0)
            return static_cast<int>(i);
    return -1;
}

bool ReadColumns(sqlite3* db, const std::string& sql, Table* t, std::string* why)
{
    const bool autoIncrement = !t->view && Upper(sql).find("AUTOINCREMENT") != std::string::npos;
    // table_xinfo also lists generated columns (hidden 2 and 3); 1 is a virtual table's hidden one.
    StmtPtr q = Prepare(db, "SELECT name, type, \"notnull\", dflt_value, pk, hidden FROM pragma_table_xinfo(?) "
                            "WHERE hidden <> 1", t->name);
    while (q && sqlite3_step(q.get()) == SQLITE_ROW) {
        Column c;
        c.generated = sqlite3_column_int(q.get(), 5) >= 2;
        c.name = Text(q.get(), 0);
        c.declType = Text(q.get(), 1);
        c.hasDefault = sqlite3_column_type(q.get(), 3) != SQLITE_NULL;
        c.defaultText = Text(q.get(), 3);
        // A view has no key in any product's catalog. A key column holds no
        // NULL, though SQLite reports a rowid key (INTEGER PRIMARY KEY) as
        // nullable.
        c.pkPos = t->view ? 0 : sqlite3_column_int(q.get(), 4);
        c.notNull = sqlite3_column_int(q.get(), 2) != 0 || c.pkPos > 0;
        c.identity = autoIncrement && c.pkPos == 1 && Upper(c.declType) == "INTEGER";
        t->cols.push_back(std::move(c));
    }
    if (t->cols.empty()) {
        *why = "the columns of " + t->name + " cannot be read: " + sqlite3_errmsg(db);
        return false;
    }
    return true;
}

// An index on an expression is refused, named: no family's mirror catalog
// holds a key expression, and its index would be dropped or listed without
// its key. So is a partial UNIQUE index: no catalog holds its WHERE, and
// without it the index would forbid what the source allows.
bool ReadIndexes(sqlite3* db, Table* t, int* autoNo, std::string* why)
{
    StmtPtr q = Prepare(db, "SELECT name, \"unique\", origin, partial FROM pragma_index_list(?) ORDER BY name", t->name);
    while (q && sqlite3_step(q.get()) == SQLITE_ROW) {
        Index x;
        std::string real = Text(q.get(), 0);
        x.unique = sqlite3_column_int(q.get(), 1) != 0;
        x.origin = Text(q.get(), 2);
        if (x.unique && sqlite3_column_int(q.get(), 3) != 0) {
            *why = "index " + real + " of " + t->name +
                   " is a partial UNIQUE index (with a WHERE), which the mirror catalogs cannot hold";
            return false;
        }
        // SQLite's own names of constraint indexes are its internals.
        x.name = real.compare(0, 17, "sqlite_autoindex_") == 0 ? "SYS_C" + std::to_string(++*autoNo) : real;
        StmtPtr c = Prepare(db, "SELECT name, \"desc\" FROM pragma_index_xinfo(?) WHERE key = 1 ORDER BY seqno", real);
        while (c && sqlite3_step(c.get()) == SQLITE_ROW) {
            if (sqlite3_column_type(c.get(), 0) == SQLITE_NULL) {
                *why = "index " + real + " of " + t->name + " is on an expression (key column " +
                       std::to_string(x.cols.size() + 1) + "), which the mirror catalogs cannot hold";
                return false;
            }
            x.cols.push_back({Text(c.get(), 0), sqlite3_column_int(c.get(), 1) != 0});
        }
        t->indexes.push_back(std::move(x));
    }
    return true;
}

// Whether the clause `c` is the foreign key `k` (its parent and dependent
// columns, as SQLite matches names).
bool SameForeignKey(const ForeignKeyClause& c, const ForeignKey& k)
{
    if (sqlite3_stricmp(c.parent.c_str(), k.parent.c_str()) != 0 || c.cols.size() != k.cols.size())
        return false;
    for (size_t i = 0; i < c.cols.size(); ++i)
        if (sqlite3_stricmp(c.cols[i].c_str(), k.cols[i].first.c_str()) != 0)
            return false;
    return true;
}

// The foreign keys of a table, each with the CONSTRAINT name its clause in
// the CREATE TABLE text `sql` gives it ("" when none: NameForeignKeys names
// it).
void ReadForeignKeys(sqlite3* db, const std::string& sql, Table* t)
{
    StmtPtr q = Prepare(db, "SELECT id, \"table\", \"from\", \"to\", on_update, on_delete FROM pragma_foreign_key_list(?) "
                            "ORDER BY id, seq", t->name);
    int last = -1;
    while (q && sqlite3_step(q.get()) == SQLITE_ROW) {
        int id = sqlite3_column_int(q.get(), 0);
        if (id != last) {
            ForeignKey k;
            k.parent = Text(q.get(), 1);
            k.onUpdate = Text(q.get(), 4);
            k.onDelete = Text(q.get(), 5);
            t->fkeys.push_back(std::move(k));
            last = id;
        }
        t->fkeys.back().cols.push_back({Text(q.get(), 2), Text(q.get(), 3)});
    }
    std::vector<ForeignKeyClause> clauses;
    std::string why;
    ParseForeignKeys(sql, &clauses, &why);   // the same text: read by ReadChecks
    for (ForeignKey& k : t->fkeys)
        for (ForeignKeyClause& c : clauses)
            if (!c.parent.empty() && SameForeignKey(c, k)) {
                k.name = c.name;
                c.parent.clear();   // each clause names one key
                break;
            }
}

// Every foreign key named: its own CONSTRAINT name unless another
// constraint of the model took it (SQLite names them per table, the
// products per schema), else FKn, the first number no name has.
void NameForeignKeys(Model* m, std::set<std::string>* taken)
{
    std::set<std::string> names;
    for (const Table& t : m->tables)
        for (const Check& c : t.checks)
            taken->insert(Upper(c.name));
    for (Table& t : m->tables)
        for (ForeignKey& k : t.fkeys)
            if (!k.name.empty() && !taken->insert(Upper(k.name)).second)
                k.name.clear();
    for (const std::string& n : *taken)
        names.insert(n);
    for (Table& t : m->tables)
        for (ForeignKey& k : t.fkeys)
            if (k.name.empty()) {
                k.name = Generated("FK", &names);
                k.sysName = true;
            }
}

// The CHECK constraints of a table, from its CREATE TABLE text; an unnamed
// one gets a name of at most 28 characters, unique in the model.
bool ReadChecks(const std::string& sql, Table* t, int* chkNo, std::string* why)
{
    std::vector<CheckClause> found;
    if (!ParseChecks(sql, &found, why)) {
        *why = "the CHECK constraints of " + t->name + " cannot be read: " + *why;
        return false;
    }
    for (CheckClause& k : found) {
        Check c{k.name, k.column, k.text, k.name.empty()};
        if (!c.column.empty()) {
            int at = ColumnIndex(*t, c.column);
            if (at < 0) {
                *why = "the CHECK constraints of " + t->name + " cannot be read: no column \"" + c.column + "\"";
                return false;
            }
            c.column = t->cols[static_cast<size_t>(at)].name;
        }
        if (c.sysName) {
            char no[16];
            std::snprintf(no, sizeof no, "%X", ++*chkNo);
            c.name = "CK__" + t->name.substr(0, 9) + "__" + (c.column.empty() ? "" : c.column.substr(0, 9) + "__") + no;
        }
        t->checks.push_back(std::move(c));
    }
    found.clear();
    ParseGenerated(sql, &found, why);   // the same text: read above
    for (const CheckClause& k : found) {
        const int at = ColumnIndex(*t, k.column);
        if (at >= 0 && t->cols[static_cast<size_t>(at)].generated)
            t->cols[static_cast<size_t>(at)].generation = k.text;
    }
    return true;
}

// A reference to the parent's primary key names no columns: they are the key's.
void ResolveParentKeys(Model* m)
{
    for (Table& t : m->tables)
        for (ForeignKey& k : t.fkeys)
            for (size_t i = 0; i < k.cols.size(); ++i) {
                if (!k.cols[i].second.empty())
                    continue;
                for (const Table& p : m->tables)
                    if (p.name == k.parent)
                        for (const Column& c : p.cols)
                            if (c.pkPos == static_cast<int>(i) + 1)
                                k.cols[i].second = c.name;
            }
}

// A foreign key whose parent is a view is refused, named: no product's
// catalog holds one (a view has no key to reference), and a catalog that
// did would fail the relationships of its tables.
bool CheckParentsAreTables(const Model& m, std::string* why)
{
    for (const Table& t : m.tables)
        for (const ForeignKey& k : t.fkeys)
            for (const Table& p : m.tables)
                if (p.view && sqlite3_stricmp(p.name.c_str(), k.parent.c_str()) == 0) {
                    *why = "foreign key " + k.name + " of " + t.name + " references view " + p.name +
                           ", which the mirror catalogs cannot hold (a foreign key's parent is a table)";
                    return false;
                }
    return true;
}

bool NumericType(const std::string& declType)
{
    const std::string u = TypeWords(declType);
    for (const char* w : {"INT", "NUM", "DEC", "REAL", "FLOA", "DOUB", "MONEY"})
        if (Has(u, w))
            return true;
    return false;
}

// A type the families hold as a LOB: text or bytes of no stated length.
bool LongType(const std::string& declType)
{
    const std::string u = TypeWords(declType);
    return Has(u, "TEXT") || Has(u, "LOB") || (Has(u, "CHAR") && KqtParseTypeName(declType).numbers.empty());
}

// The declared type of the column `expr` names in a table or view the text
// of `view` names; "" when it is none.
std::string ReferencedType(const Model& m, const Table& view, const std::string& expr)
{
    std::string column;
    if (!ColumnReference(expr, &column))
        return "";
    for (const Table& t : m.tables) {
        if (&t == &view || !NamesObject(view.viewText, t.name))
            continue;
        const int at = ColumnIndex(t, column);
        if (at >= 0 && !t.cols[static_cast<size_t>(at)].declType.empty())
            return t.cols[static_cast<size_t>(at)].declType;
    }
    return "";
}

// The type of a view column SQLite gives none (an expression): what an
// aggregate computes, else text; never a LOB, which no product makes of a
// computed column.
std::string ComputedType(const Model& m, const Table& view, const std::string& expr)
{
    std::string fn, arg;
    const std::string text = "VARCHAR(255)";
    const std::string plain = ReferencedType(m, view, expr);
    if (!plain.empty())
        return plain;
    if (!WholeCall(expr, &fn, &arg))
        return text;
    if (fn == "COUNT")
        return "INTEGER";
    if (fn == "AVG" || fn == "TOTAL")
        return "DOUBLE";
    const std::string base = ReferencedType(m, view, arg);
    if (fn == "SUM")
        return NumericType(base) ? base : "NUMERIC";
    if (fn == "MIN" || fn == "MAX")
        return base.empty() || LongType(base) ? text : base;
    return text;
}

// Each column of the view `v` without a declared type gets the type of what
// it computes: its expression found by its place in the view's select list;
// when the list has a star, by its name, and a column no item names is one
// the star stands for: that column of what the view reads. The views `v`
// reads are typed first (`typed` holds those done), so a star over a view
// gets the types its columns were given.
void TypeView(Model* m, size_t v, std::vector<bool>* typed)
{
    (*typed)[v] = true;
    for (size_t o = 0; o < m->tables.size(); ++o)
        if (!(*typed)[o] && m->tables[o].view && NamesObject(m->tables[v].viewText, m->tables[o].name))
            TypeView(m, o, typed);
    Table& view = m->tables[v];
    std::vector<SelectItem> items;
    if (!ParseSelectList(view.viewText, &items))
        items.clear();   // unread: each untyped column is text
    bool star = false;
    for (const SelectItem& i : items)
        star = star || (!i.expr.empty() && i.expr.back() == '*');
    for (size_t c = 0; c < view.cols.size(); ++c) {
        Column& col = view.cols[c];
        if (!col.declType.empty())
            continue;
        std::string expr = star ? Quoted(col.name) : "";
        for (size_t i = 0; i < items.size(); ++i)
            if (star ? sqlite3_stricmp(items[i].alias.c_str(), col.name.c_str()) == 0 : i == c)
                expr = items[i].expr;
        col.declType = ComputedType(*m, view, expr);
    }
}

void TypeViewColumns(Model* m)
{
    std::vector<bool> typed(m->tables.size(), false);
    for (size_t v = 0; v < m->tables.size(); ++v)
        if (m->tables[v].view && !typed[v])
            TypeView(m, v, &typed);
}

// The primary key's CONSTRAINT name; "" when the text names none, or a
// name another table's key took already (SQLite names keys per table, the
// products per schema): that key is named as its family names one.
std::string KeyName(const std::string& sql, std::set<std::string>* taken)
{
    const std::string name = PrimaryKeyName(sql);
    return !name.empty() && taken->insert(Upper(name)).second ? name : "";
}

}  // namespace

bool ReadModel(const std::string& src, Model* out, std::string* why)
{
    const std::string problem = KqtInputProblem(src, KqtInputUse::Database);
    if (!problem.empty()) {
        *why = src + " cannot be read: " + problem;
        return false;
    }
    KqtSqliteOpensNeverWait();   // the check above cannot hold the name
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(src.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, sqlite3_close);
    StmtPtr check = Prepare(raw, "PRAGMA quick_check");
    if (rc != SQLITE_OK || !check || sqlite3_step(check.get()) != SQLITE_ROW || Text(check.get(), 0) != "ok") {
        *why = src + " is damaged or no SQLite database: " + sqlite3_errmsg(raw);
        return false;
    }
    check.reset();
    StmtPtr q = Prepare(raw, "SELECT type, name, tbl_name, sql FROM sqlite_schema WHERE type IN ('table', 'view', "
                             "'trigger') AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY type = 'trigger', name");
    int autoNo = 0, chkNo = 0;
    std::set<std::string> keyNames;
    while (q && sqlite3_step(q.get()) == SQLITE_ROW) {
        std::string type = Text(q.get(), 0);
        if (type == "trigger") {
            for (Table& t : out->tables)
                if (t.name == Text(q.get(), 2))
                    t.triggers.push_back({Text(q.get(), 1), Text(q.get(), 3)});
            continue;
        }
        Table t;
        t.name = Text(q.get(), 1);
        t.view = type == "view";
        if (t.view)
            t.viewText = ViewQuery(Text(q.get(), 3));
        const std::string sql = Text(q.get(), 3);
        if (!ReadColumns(raw, sql, &t, why))
            return false;
        // A virtual table's text is its module's arguments.
        const bool virt = Upper(sql.substr(0, 22)).find("VIRTUAL") != std::string::npos;
        if (!t.view && !virt && !ReadChecks(sql, &t, &chkNo, why))
            return false;
        if (!t.view && !virt)
            t.pkName = KeyName(sql, &keyNames);
        if (!t.view) {
            if (!ReadIndexes(raw, &t, &autoNo, why))
                return false;
            ReadForeignKeys(raw, virt ? "" : sql, &t);
        }
        out->tables.push_back(std::move(t));
    }
    if (!q) {
        *why = src + " cannot be read: " + sqlite3_errmsg(raw);
        return false;
    }
    NameForeignKeys(out, &keyNames);
    if (!CheckParentsAreTables(*out, why))
        return false;
    ResolveParentKeys(out);
    TypeViewColumns(out);
    return true;
}

}  // namespace vymmirror
