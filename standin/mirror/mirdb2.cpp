// mirdb2 - the DB2 writer: the neutral model as a DB2 UDB or DB2 for MVS
// catalog (our simplified shapes of db2udb.sql and db2mvs.sql) in a new DB2
// fixture, creators and type codes blank-padded to CHAR(8) as DB2 returns
// them, and the family's packages bound in the collection.
#include "mirint.h"
#include "mirsql.h"
#include "vymdb2rt.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <memory>
#include <set>

namespace vymmirror {

namespace {

struct Db2Type {
    std::string name;
    int length = 0, scale = 0;
    bool bits = false;   // FOR BIT DATA: code page 0
};

bool Mvs(const Release& r)
{
    return r.family == '2';
}

// DB2 for MVS 6.1 brought LOBs, identity columns, distinct types, routines
// and triggers; 5.1 and 4.1 catalogs hold none of them.
bool MvsFrom61(const Release& r)
{
    return Mvs(r) && r.dllVer >= 6;
}

// DB2 UDB 5.20 brought BIGINT and DATALINK; 5.00 has neither.
bool UdbFrom520(const Release& r)
{
    return !Mvs(r) && r.dllVer >= 2;
}

// DB2 for MVS 4.1 keeps no encoding scheme: its catalog's column is blank.
std::string MvsEncoding(const Release& r)
{
    return r.dllVer >= 5 ? "E" : " ";
}

// CHAR(8) as DB2 stores it: blank-padded.
std::string Char8(const std::string& s)
{
    return s.size() >= 8 ? s : s + std::string(8 - s.size(), ' ');
}

// The DB2 type of a SQLite declared type in a release.
Db2Type TypeOf(const Release& r, const std::string& declType)
{
    if (OwnType own; OwnTypeOf(r, declType, &own))
        return {own.written.name, own.written.length, own.written.scale};
    std::string u = TypeWords(declType);
    int p = 0, s = 0;
    TypeNumbers(declType, &p, &s);
    bool lobs = !Mvs(r) || MvsFrom61(r);
    Db2Type longText = lobs ? Db2Type{"CLOB", 1048576, 0} : Db2Type{Mvs(r) ? "LONGVAR" : "LONG VARCHAR", 32700, 0};
    int varMax = Mvs(r) ? 32704 : 32672;
    if (Has(u, "SMALLINT") || Has(u, "BOOL"))
        return {"SMALLINT", 2, 0};
    const char affinity = KqtTypeAffinity(declType);
    if (affinity == 'I') {
        if (!BigInteger(u))
            return {"INTEGER", 4, 0};
        return UdbFrom520(r) ? Db2Type{"BIGINT", 8, 0} : Db2Type{"DECIMAL", 19, 0};
    }
    if (Has(u, "DATALINK"))   // a link's URL text where the release has no DATALINK
        return UdbFrom520(r) ? Db2Type{"DATALINK", 200, 0} : Db2Type{"VARCHAR", 200, 0};
    if (BinaryString(u)) {   // BINARY(n), VARBINARY(n): character data FOR BIT DATA
        Db2Type t = p <= 0 || p > varMax ? longText : Has(u, "VAR") || p > 254 ? Db2Type{"VARCHAR", p, 0} : Db2Type{"CHAR", p, 0};
        t.bits = true;
        return t;
    }
    if (affinity == 'T') {
        bool fixed = Has(u, "CHAR") && !Has(u, "VAR") && !Has(u, "VARYING");
        if (p <= 0 || p > varMax)
            return longText;
        return fixed && p <= 254 ? Db2Type{"CHAR", p, 0} : Db2Type{"VARCHAR", p, 0};
    }
    if (affinity == 'B') {
        if (lobs)
            return {"BLOB", 1048576, 0};
        Db2Type t = longText;   // before LOBs: the long text type FOR BIT DATA
        t.bits = true;
        return t;
    }
    if (affinity == 'R')
        return {Mvs(r) ? "FLOAT" : "DOUBLE", 8, 0};
    if (Has(u, "DATETIME") || Has(u, "TIMESTAMP"))
        return {Mvs(r) ? "TIMESTMP" : "TIMESTAMP", 10, 0};
    if (Has(u, "DATE"))
        return {"DATE", 4, 0};
    return {"DECIMAL", p > 0 && p <= 31 ? p : 15, s <= 31 ? s : 0};
}

// "7.20" -> "07.02.0000": the server's version text.
std::string VersionText(const Release& r)
{
    std::string n = r.name;
    size_t dot = n.find('.');
    int major = std::atoi(n.c_str()), minor = dot == std::string::npos || dot + 1 >= n.size() ? 0 : n[dot + 1] - '0';
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d.%02d.0000", major % 100, minor % 10);
    return buf;
}

char DeleteRule(const std::string& rule)
{
    std::string u = Upper(rule);
    return u == "CASCADE" ? 'C' : u == "SET NULL" ? 'N' : u == "RESTRICT" ? 'R' : 'A';
}

char UniqueRule(const Index& x)
{
    return x.origin == "pk" ? 'P' : x.unique ? 'U' : 'D';
}

int PkCount(const Table& t)
{
    int n = 0;
    for (const Column& c : t.cols)
        n += c.pkPos > 0;
    return n;
}

// The primary key's constraint name: the source's, else its index's, else
// one made of the table's number.
std::string PkName(const Table& t, size_t tableNo)
{
    if (!t.pkName.empty())
        return t.pkName;
    for (const Index& x : t.indexes)
        if (x.origin == "pk")
            return x.name;
    return "PK" + std::to_string(tableNo);
}

const Column* ColumnOf(const Table& t, const std::string& name, int* no)
{
    for (size_t i = 0; i < t.cols.size(); ++i)
        if (t.cols[i].name == name) {
            *no = static_cast<int>(i) + 1;
            return &t.cols[i];
        }
    *no = 0;
    return nullptr;
}

// Columns of the primary key in key order.
std::vector<std::string> PkColumns(const Table& t)
{
    std::map<int, std::string> byPos;
    for (const Column& c : t.cols)
        if (c.pkPos > 0)
            byPos[c.pkPos] = c.name;
    std::vector<std::string> out;
    for (const auto& [pos, name] : byPos)
        out.push_back(name);
    return out;
}

const Table* TableOf(const Model& m, const std::string& name, size_t* no)
{
    for (size_t i = 0; i < m.tables.size(); ++i)
        if (m.tables[i].name == name) {
            *no = i + 1;
            return &m.tables[i];
        }
    return nullptr;
}

// The names a text uses, folded to lower case: words outside string
// literals, a quoted or bracketed name without its quotes.
std::set<std::string> NamesIn(const std::string& text)
{
    std::set<std::string> out;
    const auto lower = [](std::string w) {
        for (char& ch : w)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return w;
    };
    for (size_t i = 0; i < text.size();) {
        const char ch = text[i];
        if (ch == '\'') {   // a literal, its doubled quotes included
            for (++i; i < text.size(); ++i) {
                if (text[i] != '\'')
                    continue;
                if (i + 1 < text.size() && text[i + 1] == '\'') {
                    ++i;   // a doubled quote
                    continue;
                }
                break;
            }
            ++i;
        } else if (ch == '"' || ch == '`' || ch == '[') {
            const char close = ch == '[' ? ']' : ch;
            const size_t end = text.find(close, i + 1);
            out.insert(lower(text.substr(i + 1, (end == std::string::npos ? text.size() : end) - i - 1)));
            i = end == std::string::npos ? text.size() : end + 1;
        } else if (std::isalpha(static_cast<unsigned char>(ch)) || ch == '_') {
            size_t end = i;
            while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_'))
                ++end;
            out.insert(lower(text.substr(i, end - i)));
            i = end;
        } else {
            ++i;
        }
    }
    return out;
}

bool Uses(const std::set<std::string>& names, const std::string& name)
{
    std::string l = name;
    for (char& ch : l)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return names.count(l) != 0;
}

// DB2 UDB names the constraints it names itself "SQL" and 15 digits: the
// model's own names of unnamed foreign keys and checks become such names,
// numbered in model order, so they are the same for the same schema.
Model UdbNames(const Model& m)
{
    Model out = m;
    long n = 0;
    const auto next = [&n] {
        char buf[19];
        std::snprintf(buf, sizeof buf, "SQL%015ld", ++n);
        return std::string(buf);
    };
    for (Table& t : out.tables) {
        for (ForeignKey& f : t.fkeys)
            if (f.sysName)
                f.name = next();
        for (Check& k : t.checks)
            if (k.sysName)
                k.name = next();
        // DB2 keeps a generated column's expression as a check of its own.
        for (const Column& c : t.cols)
            if (c.generated && !c.generation.empty())
                t.checks.push_back({next(), c.name, c.generation, true, true});
    }
    return out;
}

// DB2 UDB 6.10 and before have neither identity nor generated columns:
// SQLite's AUTOINCREMENT key becomes a plain NOT NULL column, a generated
// column a plain one without its expression.
// A line of `said` (may be null) for a thing of the source the release's
// catalog has no form for, left out or written plainer.
void SayLost(const Release& r, std::vector<std::string>* said, const std::string& what, const std::string& becomes,
             const char* lacks)
{
    if (said)
        said->push_back(what + " " + becomes + ": " + r.familyName + " " + r.name + " has no " + lacks);
}

Model UdbBefore710Columns(const Model& m, const Release& r, std::vector<std::string>* said)
{
    Model out = m;
    for (Table& t : out.tables)
        for (Column& c : t.cols) {
            const std::string what = "column " + c.name + " of " + t.name;
            if (c.identity)
                SayLost(r, said, what, "is a plain NOT NULL column", "identity columns");
            if (c.generated)
                SayLost(r, said, what, "is a plain column without its expression", "generated columns");
            c.notNull = c.notNull || c.identity;
            c.identity = false;
            c.generated = false;
            c.generation.clear();
        }
    return out;
}

// The foreign key's own columns in the order of its parent key's: DB2 pairs
// the n-th column of a foreign key with the n-th of the key it references.
std::vector<std::string> InKeyOrder(const ForeignKey& f, const Index& key)
{
    std::vector<std::string> out;
    for (const IndexCol& c : key.cols)
        for (const auto& [own, parentCol] : f.cols)
            if (SameName(parentCol, c.name)) {
                out.push_back(own);
                break;
            }
    return out;
}

std::string NoParentKey(const Table& t, const ForeignKey& f)
{
    std::string cols;
    for (const auto& [own, parentCol] : f.cols)
        cols += (cols.empty() ? "" : ", ") + (parentCol.empty() ? std::string("?") : parentCol);
    return "foreign key " + f.name + " of " + t.name + " references " + f.parent + " (" + cols +
           "), which is neither its primary key nor a unique key: DB2 cannot hold it";
}

// A foreign key with its parent table and the parent's key; false with the
// reason when the model holds no such table or key.
struct Reference {
    const Table* parent = nullptr;
    size_t parentNo = 0;
    const Index* key = nullptr;
    std::vector<std::string> cols;   // the foreign key's own, in key order
};
bool ReferenceOf(const Model& m, const Table& t, const ForeignKey& f, Reference* out, std::string* why)
{
    out->parent = TableOf(m, f.parent, &out->parentNo);
    if (!out->parent) {
        *why = NoParent(t, f);
        return false;
    }
    out->key = ParentKey(*out->parent, f);
    if (!out->key) {
        *why = NoParentKey(t, f);
        return false;
    }
    out->cols = InKeyOrder(f, *out->key);
    return true;
}

// The columns a check uses, in the table's order: a column's check its
// column, a table check (or a generated column's expression) the columns
// its text names.
std::vector<std::string> CheckColumns(const Table& t, const Check& k)
{
    std::vector<std::string> out;
    const std::set<std::string> names = NamesIn(k.text);
    for (const Column& c : t.cols)
        if (k.column.empty() || k.expression ? Uses(names, c.name) : c.name == k.column)
            out.push_back(c.name);
    return out;
}

// A table's checks and the columns each one uses (CheckColumns), a
// generated column's expression its own column first ('T').
bool WriteUdbChecks(sqlite3* db, const Table& t, const std::string& cid, std::string* why)
{
    Insert chk(db, "INSERT INTO udb_checks VALUES (?, ?, ?, ?)");
    Insert use(db, "INSERT OR IGNORE INTO udb_colchecks VALUES (?, ?, ?, ?, ?)");
    for (const Check& k : t.checks) {
        if (!(chk << k.name << cid << t.name << k.text).Run(why))
            return false;
        if (k.expression && !(use << k.name << cid << t.name << k.column << std::string("T")).Run(why))
            return false;
        for (const std::string& c : CheckColumns(t, k))
            if (!(use << k.name << cid << t.name << c << std::string("R")).Run(why))
                return false;
    }
    return true;
}

// A table's checks (SYSCHECKS: the condition without the parentheses it is
// written in; their count in SYSTABLES) and the columns each one uses
// (SYSCHECKDEP, numbered through the table's checks), which is how the
// driver finds them.
bool WriteMvsChecks(sqlite3* db, const Table& t, const std::string& cid, std::string* why)
{
    Insert count(db, "UPDATE mvs_systables SET checks = ? WHERE creator = ? AND name = ?");
    Insert chk(db, "INSERT INTO mvs_syschecks VALUES (?, ?, ?, ?)");
    Insert dep(db, "INSERT INTO mvs_syscheckdep VALUES (?, ?, ?, ?, ?)");
    if (!t.checks.empty() && !(count << static_cast<int64_t>(t.checks.size()) << cid << t.name).Run(why))
        return false;
    int64_t seq = 0;
    for (const Check& k : t.checks) {
        if (!(chk << cid << t.name << k.name << Condition(k.text)).Run(why))
            return false;
        for (const std::string& c : CheckColumns(t, k))
            if (!(dep << cid << t.name << k.name << c << ++seq).Run(why))
                return false;
    }
    return true;
}

// A view's dependencies on the tables and views its text names.
bool WriteUdbViewDeps(sqlite3* db, const Model& m, const Table& v, const std::string& cid, std::string* why)
{
    Insert dep(db, "INSERT INTO udb_tabdep VALUES (?, ?, 'V', ?, ?, ?)");
    const std::set<std::string> names = NamesIn(v.viewText);
    for (const Table& t : m.tables)
        if (&t != &v && Uses(names, t.name) &&
            !(dep << cid << v.name << cid << t.name << std::string(t.view ? "V" : "T")).Run(why))
            return false;
    return true;
}

// A DATALINK column's features as DB2 writes them for one without link
// control: URL links, the other six not applicable.
constexpr char kDatalinkFeatures[] = "UNNNNNN";

// The constraints of a table's keys (udb_tabconst, udb_keycoluse, udb_references):
// its primary key, the unique keys of `uniqueKeys` (table, index) and its
// foreign keys, each referencing the key it names, its columns in that key's
// order.
bool WriteUdbKeys(sqlite3* db, const Model& m, const Table& t, size_t tableNo, const std::string& cid,
                  const std::set<std::pair<std::string, std::string>>& uniqueKeys, std::string* why)
{
    Insert cons(db, "INSERT INTO udb_tabconst VALUES (?, ?, ?, ?)");
    Insert ref(db, "INSERT INTO udb_references VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    Insert key(db, "INSERT INTO udb_keycoluse VALUES (?, ?, ?, ?, ?)");
    const auto constraint = [&](const std::string& name, const char* type, const std::vector<std::string>& cols) {
        if (!(cons << name << cid << t.name << std::string(type)).Run(why))
            return false;
        for (size_t c = 0; c < cols.size(); ++c)
            if (!(key << name << cid << t.name << cols[c] << int64_t(c + 1)).Run(why))
                return false;
        return true;
    };
    const std::vector<std::string> pkCols = PkColumns(t);
    if (!pkCols.empty() && !constraint(PkName(t, tableNo), "P", pkCols))
        return false;
    for (const Index& x : t.indexes) {
        std::vector<std::string> cols;
        for (const IndexCol& c : x.cols)
            cols.push_back(c.name);
        if (x.origin != "pk" && uniqueKeys.count({t.name, x.name}) && !constraint(x.name, "U", cols))
            return false;
    }
    for (const ForeignKey& f : t.fkeys) {
        Reference to;
        if (!ReferenceOf(m, t, f, &to, why))
            return false;
        const std::string upd(1, Upper(f.onUpdate) == "RESTRICT" ? 'R' : 'A');
        // The parent key by its constraint's name, as udb_keycoluse holds it:
        // a primary key's may differ from its index's.
        const std::string keyName = to.key->origin == "pk" ? PkName(*to.parent, to.parentNo) : to.key->name;
        if (!constraint(f.name, "F", to.cols) ||
            !(ref << f.name << cid << t.name << keyName << cid << f.parent << int64_t(to.cols.size())
                  << std::string(1, DeleteRule(f.onDelete)) << upd).Run(why))
            return false;
    }
    return true;
}

// The unique keys DB2 holds as constraints (table, index): SQLite's UNIQUE
// constraints, and a unique index a foreign key references.
std::set<std::pair<std::string, std::string>> UniqueKeys(const Model& m)
{
    std::set<std::pair<std::string, std::string>> out;
    for (const Table& t : m.tables) {
        for (const Index& x : t.indexes)
            if (x.origin == "u")
                out.insert({t.name, x.name});
        for (const ForeignKey& f : t.fkeys) {
            size_t no = 0;
            const Table* parent = TableOf(m, f.parent, &no);
            const Index* x = parent ? ParentKey(*parent, f) : nullptr;
            if (x && x->origin != "pk")
                out.insert({parent->name, x->name});
        }
    }
    return out;
}

bool WriteUdb(sqlite3* db, const Model& given, const Release& r, const std::string& cid, std::string* why)
{
    const Model m = WithKeyIndexes(given);
    const auto uniqueKeys = UniqueKeys(m);
    Insert schema(db, "INSERT INTO udb_schemata VALUES (?, ?)");
    Insert table(db, "INSERT INTO udb_tables VALUES (?, ?, ?, ?, 2, ?, -1, ?, ?, 'USERSPACE1', NULL, NULL)");
    Insert trig(db, "INSERT INTO udb_triggers (trigschema, trigname, tabschema, tabname, trigevent, text, trigtime) "
                    "VALUES (?, ?, ?, ?, ?, ?, ?)");
    Insert view(db, "INSERT INTO udb_views VALUES (?, ?, 'N', ?)");
    Insert col(db, "INSERT INTO udb_columns VALUES (?, ?, ?, ?, 'SYSIBM  ', ?, ?, ?, ?, ?, ?, ?, ?, ?, NULL, ' ', ' ', ?)");
    Insert ident(db, "INSERT INTO udb_colidentattributes VALUES (?, ?, ?, 1, 1, 1, 2147483647, 'N', 20, 'N')");
    Insert idx(db, "INSERT INTO udb_indexes (indschema, indname, tabschema, tabname, uniquerule, colcount, iid, "
                   "userdefined, system_required) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    Insert icol(db, "INSERT INTO udb_indexcoluse VALUES (?, ?, ?, ?, ?)");
    if (!(schema << cid << cid).Run(why))
        return false;
    int64_t iid = 0;
    for (size_t n = 0; n < m.tables.size(); ++n) {
        const Table& t = m.tables[n];
        int pk = PkCount(t);
        int64_t pkIid = 0;
        table << cid << t.name << std::string(t.view ? "V" : "T") << int64_t(t.cols.size()) << int64_t(n + 1);
        table.OrNull(pk != 0, int64_t{pk});
        for (size_t i = 0; i < t.indexes.size() && !pkIid; ++i)
            if (t.indexes[i].origin == "pk")
                pkIid = iid + static_cast<int64_t>(i) + 1;
        table.OrNull(pkIid != 0, pkIid);
        if (!table.Run(why) || (t.view && !(view << cid << t.name << t.viewText).Run(why)) ||
            (t.view && !WriteUdbViewDeps(db, m, t, cid, why)) || !WriteUdbChecks(db, t, cid, why))
            return false;
        for (size_t c = 0; c < t.cols.size(); ++c) {
            const Column& k = t.cols[c];
            Db2Type ty = TypeOf(r, k.declType);
            col << cid << t.name << k.name << int64_t(c) << ty.name << int64_t{ty.length} << int64_t{ty.scale}
                << std::string(k.notNull ? "N" : "Y");
            col.OrNull(k.hasDefault, k.defaultText);
            col.OrNull(k.pkPos != 0, int64_t{k.pkPos});
            col << int64_t{ty.bits ? 0 : 1208} << std::string(k.identity ? "Y" : "N")
                << std::string(k.identity || k.generated ? "A" : " ");
            col.OrNull(ty.name == "DATALINK", std::string(kDatalinkFeatures));
            if (!col.Run(why) || (k.identity && !(ident << cid << t.name << k.name).Run(why)))
                return false;
        }
        for (const Index& x : t.indexes) {
            const bool byConstraint = x.origin != "c";   // a key's or UNIQUE's own index
            if (!(idx << cid << x.name << cid << t.name << std::string(1, UniqueRule(x)) << int64_t(x.cols.size())
                      << ++iid << int64_t{!byConstraint} << int64_t{byConstraint}).Run(why))
                return false;
            for (size_t c = 0; c < x.cols.size(); ++c)
                if (!(icol << cid << x.name << x.cols[c].name << int64_t(c + 1)
                           << std::string(x.cols[c].descending ? "D" : "A")).Run(why))
                    return false;
        }
        for (const Trigger& g : t.triggers)
            if (!(trig << cid << g.name << cid << t.name << std::string(1, TriggerEvent(g.text)) << g.text
                       << std::string(TriggerInsteadOf(g.text) ? "I" : Has(Upper(g.text), " BEFORE ") ? "B" : "A"))
                      .Run(why))
                return false;
        if (!WriteUdbKeys(db, m, t, n + 1, cid, uniqueKeys, why))
            return false;
    }
    return true;
}

// DB2 for MVS's DEFAULT code of a column and the text it keeps: 'N' none,
// 'J' an identity generated by default (SQLite's AUTOINCREMENT takes
// values given), '1' a string (kept without its quotes), '5' a hexadecimal
// string (its digits), '2' anything else (as written).
std::pair<std::string, std::string> MvsDefault(const Release& r, const Column& c)
{
    if (c.identity && MvsFrom61(r))
        return {"J", ""};
    if (!c.hasDefault)
        return {"N", ""};
    const std::string& t = c.defaultText;
    const bool hex = t.size() >= 3 && (t[0] == 'X' || t[0] == 'x') && t[1] == '\'' && t.back() == '\'';
    if (hex)
        return {"5", t.substr(2, t.size() - 3)};
    if (t.size() >= 2 && t[0] == '\'' && t.back() == '\'') {
        std::string v;
        for (size_t i = 1; i + 1 < t.size(); ++i) {
            v += t[i];
            if (t[i] == '\'' && t[i + 1] == '\'')
                ++i;   // a doubled quote is one
        }
        return {"1", v};
    }
    return {"2", t};
}

// A DECIMAL(31,0) value as DB2 for MVS gives its text: zero-padded.
std::string Dec31(int64_t v)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, v < 0 ? "-%030lld" : "%031lld", static_cast<long long>(v < 0 ? -v : v));
    return buf;
}

// The catalog drivers' package of the release as bound in `collection`,
// labelled with the server's version: the database signature.
bool WriteMvsPackage(sqlite3* db, const Release& r, const std::string& collection, std::string* why)
{
    const char* pkg = r.dllVer == 4 ? "RX0CD090" : r.dllVer == 5 ? "RX0CD129" : "RX0CD229";
    Insert row(db, "INSERT INTO mvs_syspackage SELECT ?, p.package, p.contoken, 'VYMMVS ' || ? FROM db2_package p "
                   "WHERE p.collection = ?1 AND p.package = ?");
    return (row << collection << VersionText(r) << pkg).Run(why);
}

// The tables and views each view reads, as SQLite's authorizer reports
// them while `SELECT * FROM` the view is prepared: in a database of the
// model's names where every other object, view or not, is a table of its
// columns, so that each read the view is responsible for names an object it
// reads itself.
int ReportRead(void* out, int action, const char* table, const char*, const char*, const char*)
{
    if (action == SQLITE_READ && table)
        static_cast<std::set<std::string>*>(out)->insert(table);
    return SQLITE_OK;
}

std::set<std::string> ViewReads(const Model& m, const Table& v)
{
    std::set<std::string> reads;
    sqlite3* raw = nullptr;
    sqlite3_open(":memory:", &raw);
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> names(raw, sqlite3_close);
    for (const Table& t : m.tables) {
        if (&t == &v)
            continue;
        std::string cols;
        for (const Column& c : t.cols)
            cols += (cols.empty() ? "" : ", ") + Quoted(c.name);
        const std::string sql = "CREATE TABLE " + Quoted(t.name) + " (" + (cols.empty() ? std::string("x") : cols) + ")";
        sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr);
    }
    // A view SQLite refuses reads nothing.
    if (sqlite3_exec(raw, ("CREATE VIEW " + Quoted(v.name) + " AS " + v.viewText).c_str(), nullptr, nullptr, nullptr))
        return reads;
    sqlite3_set_authorizer(raw, ReportRead, &reads);
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(raw, ("SELECT * FROM " + Quoted(v.name)).c_str(), -1, &q, nullptr);
    sqlite3_finalize(q);
    sqlite3_set_authorizer(raw, nullptr, nullptr);
    return reads;
}

bool WriteMvsViewDeps(sqlite3* db, const Model& m, const std::string& cid, std::string* why)
{
    Insert dep(db, "INSERT INTO mvs_sysviewdep VALUES (?, ?, ?, ?, ?)");
    for (const Table& v : m.tables) {
        if (!v.view)
            continue;
        for (const std::string& read : ViewReads(m, v)) {
            size_t no = 0;
            const Table* t = TableOf(m, read, &no);
            if (t && t != &v && !(dep << cid << t->name << std::string(t->view ? "V" : "T") << cid << v.name).Run(why))
                return false;
        }
    }
    return true;
}

// The name DB2 gives the table space it makes for a table created without
// an IN clause: the first 8 letters and digits of the table's name in upper
// case (after "TS" when none or a digit leads), a name already taken ending
// instead in the first number that makes it unique.
std::string ImplicitSpace(const std::string& table, std::set<std::string>* taken)
{
    std::string base;
    for (char c : table)
        if (std::isalnum(static_cast<unsigned char>(c)) && base.size() < 8)
            base += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (base.empty() || std::isdigit(static_cast<unsigned char>(base[0])))
        base = ("TS" + base).substr(0, 8);
    if (taken->insert(base).second)
        return base;
    for (int n = 1;; ++n) {
        const std::string suffix = std::to_string(n);
        std::string name = base.substr(0, 8 - suffix.size()) + suffix;
        if (taken->insert(name).second)
            return name;
    }
}

// A relationship: its parent key the parent's primary key (no enforcing
// index named) or, from 5.1, the unique index it names; its columns in that
// key's order.
bool WriteMvsRel(sqlite3* db, const Model& m, const Release& r, const Table& t, const ForeignKey& f,
                 const std::string& cid, std::string* why)
{
    Insert rel(db, "INSERT INTO mvs_sysrels (creator, tbname, relname, reftbcreator, reftbname, colcount, deleterule, "
                   "timestamp, ixowner, ixname) VALUES (?, ?, ?, ?, ?, ?, ?, '2000-01-01-00.00.00.000000', ?, ?)");
    Insert fk(db, "INSERT INTO mvs_sysforeignkeys VALUES (?, ?, ?, ?, ?, ?)");
    Reference to;
    if (!ReferenceOf(m, t, f, &to, why))
        return false;
    const bool byPrimaryKey = to.key->origin == "pk";
    if (!byPrimaryKey && r.dllVer < 5) {
        *why = "foreign key " + f.name + " of " + t.name + " references a unique key of " + f.parent + " (" +
               to.key->name + "): DB2 for MVS 4.1 references primary keys only";
        return false;
    }
    if (!(rel << cid << t.name << f.name << cid << f.parent << int64_t(to.cols.size())
              << std::string(1, DeleteRule(f.onDelete)) << Char8(byPrimaryKey ? "" : cid)
              << (byPrimaryKey ? std::string() : to.key->name)).Run(why))
        return false;
    for (size_t c = 0; c < to.cols.size(); ++c) {
        int no = 0;
        ColumnOf(t, to.cols[c], &no);
        if (!(fk << cid << t.name << f.name << to.cols[c] << int64_t{no} << int64_t(c + 1)).Run(why))
            return false;
    }
    return true;
}

bool WriteMvs(sqlite3* db, const Model& given, const Release& r, const std::string& cid, std::string* why)
{
    const Model m = WithKeyIndexes(given);
    constexpr size_t kViewPiece = 3800;
    Insert schema(db, "INSERT INTO mvs_sysschemata VALUES (?)");
    Insert table(db, "INSERT INTO mvs_systables (creator, name, type, colcount, dbid, obid, card, keycolumns, dbname, "
                     "tsname) VALUES (?, ?, ?, ?, ?, ?, -1, ?, ?, ?)");
    Insert view(db, "INSERT INTO mvs_sysviews VALUES (?, ?, ?, ?)");
    Insert col(db, "INSERT INTO mvs_syscolumns (tbcreator, tbname, name, colno, coltype, length, scale, nulls, "
                   "\"default\", defaultvalue, keyseq, updates, foreignkey, length2) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    Insert ident(db, "INSERT INTO mvs_sysseqidentity VALUES (?, ?, ?, 1, ?, ?, ?, 'N', 20, 'N')");
    Insert aux(db, "INSERT INTO mvs_sysauxrels VALUES (?, ?, ?, 1, ?, ?, 'VYMDB   ', ?, ?, ?)");
    Insert auxCol(db, "INSERT INTO mvs_syscolumns (tbcreator, tbname, name, colno, coltype, length, scale, nulls, "
                      "\"default\", keyseq, updates, foreignkey, length2) "
                      "VALUES (?, ?, 'AUXVALUE', 1, ?, 4, 0, 'Y', 'N', 0, 'Y', ' ', ?)");
    Insert auxTbl(db, "INSERT INTO mvs_systables (creator, name, type, colcount, dbid, obid, card, keycolumns, dbname, "
                      "tsname) VALUES (?, ?, 'X', 1, 260, ?, -1, 0, 'VYMDB   ', ?)");
    Insert idx(db, "INSERT INTO mvs_sysindexes (creator, name, tbcreator, tbname, uniquerule, colcount, obid) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?)");
    Insert keys(db, "INSERT INTO mvs_syskeys VALUES (?, ?, ?, ?, ?, ?)");
    int lobs = 0;
    Insert trig(db, "INSERT INTO mvs_systriggers (schema, name, tbowner, tbname, trigtime, trigevent, text) "
                    "VALUES (?, ?, ?, ?, ?, ?, ?)");
    Insert lobSpace(db, "INSERT INTO mvs_systablespace (dbname, name, creator, dbid, obid, implicit, type, ntables) "
                        "VALUES ('VYMDB   ', ?, ?, 260, ?, 'N', 'O', 1)");
    // Each table's own space in DB2's default database DSNDB04 (DBID 4).
    Insert space(db, "INSERT INTO mvs_systablespace (dbname, name, creator, dbid, obid, implicit, type, ntables) "
                     "VALUES ('DSNDB04 ', ?, ?, 4, ?, 'Y', ' ', 1)");
    if (!(schema << cid).Run(why))
        return false;
    int64_t obid = 0;
    std::set<std::string> spaces;
    for (size_t n = 0; n < m.tables.size(); ++n) {
        const Table& t = m.tables[n];
        // A view has no table space: no database, blank names.
        const std::string ts = t.view ? "" : ImplicitSpace(t.name, &spaces);
        table << cid << t.name << std::string(t.view ? "V" : "T") << int64_t(t.cols.size())
              << int64_t{t.view ? 0 : 4} << ++obid << int64_t{PkCount(t)}
              << Char8(t.view ? "" : "DSNDB04") << Char8(ts);
        if (!table.Run(why) || (!t.view && !(space << Char8(ts) << cid << ++obid).Run(why)))
            return false;
        for (size_t at = 0, seq = 1; t.view && at < t.viewText.size(); at += kViewPiece, ++seq)
            if (!(view << cid << t.name << int64_t(seq) << t.viewText.substr(at, kViewPiece)).Run(why))
                return false;
        for (size_t c = 0; c < t.cols.size(); ++c) {
            const Column& k = t.cols[c];
            Db2Type ty = TypeOf(r, k.declType);
            const bool lob = ty.name == "CLOB" || ty.name == "BLOB";
            const auto [code, text] = MvsDefault(r, k);
            col << cid << t.name << k.name << int64_t(c + 1) << Char8(ty.name) << int64_t{lob ? 4 : ty.length}
                << int64_t{ty.scale} << std::string(k.notNull ? "N" : "Y") << code;
            col.OrNull(code != "N" && code != "J", text);
            col << int64_t{k.pkPos} << std::string(k.generated ? "N" : "Y") << std::string(ty.bits ? "B" : " ")
                << int64_t{lob ? ty.length : 0};
            if (!col.Run(why))
                return false;
            if (k.identity && MvsFrom61(r) && !(ident << cid << t.name << k.name << Dec31(1) << Dec31(1) << Dec31(2147483647)).Run(why))
                return false;
            if (lob) {
                // Its auxiliary table (holding the value in AUXVALUE), table
                // space and index.
                const std::string n = std::to_string(++lobs);
                if (!(auxCol << cid << "AUXT" + n << Char8(ty.name) << int64_t{ty.length}).Run(why))
                    return false;
                if (!(aux << cid << t.name << k.name << cid << "AUXT" + n << "LOBTS" + n << cid << "AUXIX" + n).Run(why) ||
                    !(auxTbl << cid << "AUXT" + n << ++obid << "LOBTS" + n).Run(why) ||
                    !(lobSpace << Char8("LOBTS" + n) << cid << ++obid).Run(why) ||
                    !(idx << cid << "AUXIX" + n << cid << "AUXT" + n << std::string("U") << int64_t{0} << ++obid).Run(why))
                    return false;
            }
        }
        for (const Index& x : t.indexes) {
            if (!(idx << cid << x.name << cid << t.name << std::string(1, UniqueRule(x)) << int64_t(x.cols.size())
                      << ++obid).Run(why))
                return false;
            for (size_t c = 0; c < x.cols.size(); ++c) {
                int no = 0;
                ColumnOf(t, x.cols[c].name, &no);
                if (!(keys << cid << x.name << x.cols[c].name << int64_t{no} << int64_t(c + 1)
                           << std::string(x.cols[c].descending ? "D" : "A")).Run(why))
                    return false;
            }
        }
        for (const Trigger& g : t.triggers)
            if (!(trig << cid << g.name << cid << t.name << std::string(Has(Upper(g.text), " BEFORE ") ? "B" : "A")
                       << std::string(1, TriggerEvent(g.text)) << g.text).Run(why))
                return false;
        for (const ForeignKey& f : t.fkeys)
            if (!WriteMvsRel(db, m, r, t, f, cid, why))
                return false;
        if (!WriteMvsChecks(db, t, cid, why))
            return false;
    }
    // Each table space in one partition 0; the database of the LOB spaces.
    Insert spacePart(db, "INSERT INTO mvs_systablepart (dbname, tsname) SELECT dbname, name FROM mvs_systablespace");
    Insert database(db, "INSERT INTO mvs_sysdatabase VALUES ('VYMDB   ')");
    if (!spacePart.Run(why) || !database.Run(why) || !WriteMvsViewDeps(db, m, cid, why))
        return false;
    Insert encoding(db, "UPDATE mvs_systables SET encoding_scheme = ?1 WHERE type <> 'A'");
    Insert spaceEncoding(db, "UPDATE mvs_systablespace SET encoding_scheme = ?1");
    if (!(encoding << MvsEncoding(r)).Run(why) || !(spaceEncoding << MvsEncoding(r)).Run(why))
        return false;
    // Every index is a plain one: one partition row with number 0.
    Insert part(db, "INSERT INTO mvs_sysindexpart (ixcreator, ixname) SELECT creator, name FROM mvs_sysindexes");
    return part.Run(why);
}

// What a DB2 for MVS release can hold of the model: no triggers before 6.1
// (nor LOBs and identity columns, which TypeOf and MvsDefault leave out).
Model MvsOfRelease(const Model& m, const Release& r, std::vector<std::string>* said)
{
    Model out = m;
    for (Table& t : out.tables)
        for (Column& c : t.cols)
            if (c.generated) {
                SayLost(r, said, "column " + c.name + " of " + t.name, "is a plain column without its expression",
                        "generated columns");
                c.generated = false;
                c.generation.clear();
            }
    if (MvsFrom61(r))
        return out;
    for (Table& t : out.tables) {
        for (const Trigger& g : t.triggers)
            SayLost(r, said, "trigger " + g.name + " of " + t.name, "is left out", "triggers");
        for (const Column& c : t.cols)
            if (c.identity)
                SayLost(r, said, "column " + c.name + " of " + t.name, "is a plain column", "identity columns");
        t.triggers.clear();
    }
    return out;
}

}  // namespace

FamilyType Db2TypeOf(const Release& release, const std::string& declType)
{
    const Db2Type t = TypeOf(release, declType);
    return {t.name, t.length, 0, t.scale};
}

bool SameName(const std::string& a, const std::string& b)
{
    return sqlite3_stricmp(a.c_str(), b.c_str()) == 0;   // as SQLite compares names
}

const Index* ParentKey(const Table& parent, const ForeignKey& f)
{
    const auto rank = [](const Index& x) { return x.origin == "pk" ? 3 : x.origin == "u" ? 2 : 1; };
    const Index* found = nullptr;
    for (const Index& x : parent.indexes) {
        if (!x.unique && x.origin != "pk")
            continue;
        bool same = x.cols.size() == f.cols.size();
        for (size_t i = 0; same && i < f.cols.size(); ++i) {
            bool in = false;
            for (const IndexCol& c : x.cols)
                in = in || SameName(c.name, f.cols[i].second);
            same = in;
        }
        if (same && (!found || rank(x) > rank(*found)))
            found = &x;
    }
    return found;
}

Model WithKeyIndexes(const Model& m)
{
    int last = 0;
    for (const Table& t : m.tables)
        for (const Index& x : t.indexes)
            if (x.name.compare(0, 5, "SYS_C") == 0 && x.name.size() > 5 &&
                x.name.find_first_not_of("0123456789", 5) == std::string::npos)
                last = std::max(last, std::atoi(x.name.c_str() + 5));
    Model out = m;
    for (Table& t : out.tables) {
        const std::vector<std::string> cols = PkColumns(t);
        bool has = false;
        for (const Index& x : t.indexes)
            has = has || x.origin == "pk";
        if (t.view || cols.empty() || has)
            continue;
        Index key{"SYS_C" + std::to_string(++last), true, "pk", {}};
        for (const std::string& c : cols)
            key.cols.push_back({c, false});
        t.indexes.push_back(std::move(key));
    }
    return out;
}

bool WriteDb2(const Model& given, const Release& release, const std::string& creator, const std::string& collection,
              const std::string& out, std::string* why, std::vector<std::string>* renamed, bool replace)
{
    // DB2 holds index names of 18 characters; DB2 for MVS relationship and
    // trigger names of 8: ShortNames replaces longer ones.
    const Model model = Mvs(release) ? ShortNames(MvsOfRelease(given, release, renamed), release, renamed)
                        : release.dllVer <= 3
                            ? ShortNames(UdbNames(UdbBefore710Columns(given, release, renamed)), release, renamed)
                                              : ShortNames(UdbNames(given), release, renamed);
    if (!CheckModelNames(model, release, creator, why))
        return false;
    if (!vymdb2rt::SafeCollection(collection)) {
        *why = "collection \"" + collection + "\" is not 1 to 8 letters, digits, '_', '$', '#' or '@'";
        return false;
    }
    vymdb2rt::FixtureInfo info;
    info.family = release.family;
    info.release = release.dllVer;
    info.collection = collection;
    info.creator = creator;
    info.version = VersionText(release);
    info.bigEndian = Mvs(release);
    std::string sql = std::string(Mvs(release) ? kDb2MvsCatalogSql : kDb2UdbCatalogSql) + vymdb2rt::PackagesSql();
    return BuildFixture(out, [&](sqlite3* db, std::string* w) {
        return vymdb2rt::InstallFixture(db, info, sql, w) &&
               (Mvs(release) ? WriteMvs(db, model, release, Char8(creator), w) &&
                                   WriteMvsPackage(db, release, collection, w)
                             : WriteUdb(db, model, release, Char8(creator), w)) &&
               vymdb2rt::CheckFixture(db, out, w);
    }, why, replace);
}

}  // namespace vymmirror
