// mirwrite - the family writer: the neutral model as a family's catalog in a
// new procedure fixture (our simplified system tables, the family's type
// names per release), names too long for the release refused one by one.
#include "mirchk.h"
#include "mirint.h"
#include "mirsql.h"
#include "vymdb2rt.h"

#include "../../fileio/dalwritedb.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include <fcntl.h>
#include <unistd.h>

namespace vymmirror {

namespace {

const std::vector<Release> kReleases = {
    {'O', "Oracle", "7.3", 8, 30, 30},          {'O', "Oracle", "8.0.3", 9, 30, 30},
    {'O', "Oracle", "8.1.5", 10, 30, 30},       {'O', "Oracle", "9.0.1", 11, 30, 30},
    {'O', "Oracle", "9.2.0", 36, 30, 30},       {'S', "Sybase", "11.3", 13, 30, 30},
    {'S', "Sybase", "11.9.2", 14, 30, 30},      {'S', "Sybase", "12.5.0", 15, 30, 30},
    {'I', "Informix", "7.23", 20, 18, 8},       {'I', "Informix", "9.21", 21, 64, 32},
    {'G', "SQL Server", "6.5", 24, 30, 30},     {'G', "SQL Server", "7.0", 25, 64, 64},
    {'G', "SQL Server", "2000", 26, 64, 64},  {'C', "DB2 UDB", "5.00", 1, 18, 8},
    {'C', "DB2 UDB", "5.20", 2, 18, 8},         {'C', "DB2 UDB", "6.10", 3, 30, 8},
    {'C', "DB2 UDB", "7.10", 28, 30, 8},        {'C', "DB2 UDB", "7.20", 29, 30, 8},
    {'2', "DB2 for MVS", "4.1", 4, 18, 8},      {'2', "DB2 for MVS", "5.1", 5, 18, 8},
    {'2', "DB2 for MVS", "6.1", 6, 18, 8},
};

char FamilyLetter(const std::string& family)
{
    std::string f = Upper(family);
    if (f == "O" || f == "ORACLE")
        return 'O';
    if (f == "G" || f == "SQLSERVER" || f == "MSSQL")
        return 'G';
    if (f == "S" || f == "SYBASE")
        return 'S';
    if (f == "I" || f == "INFORMIX")
        return 'I';
    if (f == "C" || f == "DB2UDB")
        return 'C';
    if (f == "2" || f == "DB2MVS")
        return '2';
    return 0;
}

int ColNo(const Table& t, const std::string& name)
{
    for (size_t i = 0; i < t.cols.size(); ++i)
        if (t.cols[i].name == name)
            return static_cast<int>(i) + 1;
    return 0;
}

}  // namespace

std::string Condition(const std::string& text)
{
    size_t a = text.find_first_not_of(" \t\r\n"), b = text.find_last_not_of(" \t\r\n");
    if (a == std::string::npos)
        return "";
    if (text[a] == '(' && text[b] == ')' && b > a) {
        ++a;
        --b;
    }
    while (a <= b && std::isspace(static_cast<unsigned char>(text[a])))
        ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(text[b])))
        --b;
    return text.substr(a, b - a + 1);
}

namespace {

bool WriteTables(sqlite3* db, const Model& given, const Release& r, const std::string& creator, std::string* why)
{
    const Model m = r.family == 'O' ? WithKeyIndexes(given) : given;   // Oracle indexes every primary key
    Insert user(db, "INSERT INTO cat_user (uid, name) VALUES (?, ?)");
    Insert obj(db, "INSERT INTO cat_object (obj_id, uid, name, type, view_text, pk_name) VALUES (?, 1, ?, ?, ?, ?)");
    Insert col(db, "INSERT INTO cat_column VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    Insert idx(db, "INSERT INTO cat_index VALUES (?, ?, ?, ?, ?, ?)");
    Insert icol(db, "INSERT INTO cat_index_col VALUES (?, ?, ?, ?)");
    Insert fk(db, "INSERT INTO cat_fkey VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    Insert fcol(db, "INSERT INTO cat_fkey_col VALUES (?, ?, ?, ?)");
    Insert trg(db, "INSERT INTO cat_trigger (trg_id, obj_id, name, text, event, instead_of) VALUES (?, ?, ?, ?, ?, ?)");
    Insert chk(db, "INSERT INTO cat_check VALUES (?, ?, ?, ?, ?, ?)");
    // Informix keeps the CHECK clauses' conditions in its catalog's own
    // table, an unnamed one without a name.
    const bool ifxChecks = r.family == 'I';
    Insert ifxChk(db, ifxChecks ? "INSERT INTO ifx_check VALUES (?, ?, ?, ?, ?)" : "SELECT 1");
    if (!(user << int64_t{1} << creator).Run(why))
        return false;
    std::map<std::string, int64_t> ids;
    std::vector<int64_t> idxBefore(m.tables.size());   // the indexes numbered before each table's own
    for (size_t i = 0; i < m.tables.size(); ++i) {
        ids[m.tables[i].name] = static_cast<int64_t>(i) + 1;
        if (i + 1 < m.tables.size())
            idxBefore[i + 1] = idxBefore[i] + static_cast<int64_t>(m.tables[i].indexes.size());
    }
    int64_t idxId = 0, fkId = 0, trgId = 0, chkId = 0, ifxChkId = 0;
    for (const Table& t : m.tables) {
        int64_t id = ids[t.name];
        obj << id << t.name << std::string(t.view ? "V" : "T");
        obj.OrNull(t.view, t.viewText).OrNull(!t.pkName.empty(), t.pkName);
        if (!obj.Run(why))
            return false;
        for (size_t c = 0; c < t.cols.size(); ++c) {
            const Column& k = t.cols[c];
            FamilyType ft = TypeFor(r, k.declType);
            col << id << static_cast<int64_t>(c + 1) << k.name << ft.name << int64_t{ft.length} << int64_t{ft.precision}
                << int64_t{ft.scale} << int64_t{k.notNull ? 0 : 1};
            col.OrNull(k.hasDefault, k.defaultText);
            if (!(col << int64_t{k.pkPos}).Run(why))
                return false;
        }
        for (const Index& x : t.indexes) {
            if (!(idx << ++idxId << id << x.name << int64_t{x.unique} << x.origin << static_cast<int64_t>(x.cols.size()))
                     .Run(why))
                return false;
            for (size_t c = 0; c < x.cols.size(); ++c)
                if (!(icol << idxId << static_cast<int64_t>(c + 1) << int64_t{ColNo(t, x.cols[c].name)}
                           << int64_t{x.cols[c].descending}).Run(why))
                    return false;
        }
        for (const ForeignKey& k : t.fkeys) {
            auto parent = ids.find(k.parent);
            if (parent == ids.end()) {
                *why = NoParent(t, k);
                return false;
            }
            const size_t parentNo = static_cast<size_t>(parent->second - 1);
            const Table& p = m.tables[parentNo];
            const Index* key = ParentKey(p, k);
            fk << ++fkId << id << k.name << parent->second << k.onDelete << k.onUpdate << int64_t{k.sysName}
               << static_cast<int64_t>(k.cols.size());
            fk.OrNull(key, key ? idxBefore[parentNo] + (key - p.indexes.data()) + 1 : 0);
            if (!fk.Run(why))
                return false;
            for (size_t c = 0; c < k.cols.size(); ++c)
                if (!(fcol << fkId << static_cast<int64_t>(c + 1) << int64_t{ColNo(t, k.cols[c].first)}
                           << int64_t{ColNo(p, k.cols[c].second)}).Run(why))
                    return false;
        }
        for (const Trigger& g : t.triggers)
            if (!(trg << ++trgId << id << g.name << g.text << std::string(1, TriggerEvent(g.text))
                      << int64_t{TriggerInsteadOf(g.text)}).Run(why))
                return false;
        for (const Check& k : t.checks)
            if (!(chk << ++chkId << id << int64_t{ColNo(t, k.column)} << k.name << int64_t{k.sysName} << k.text).Run(why))
                return false;
        for (const Check& k : t.checks) {
            if (!ifxChecks)
                break;
            ifxChk << ++ifxChkId << id;
            ifxChk.OrNull(!k.sysName, k.name);
            if (!(ifxChk << int64_t{k.column.empty() ? 0 : ColNo(t, k.column)} << Condition(k.text)).Run(why))
                return false;
        }
    }
    return true;
}

}  // namespace

const char* FamilySql(const Release& release)
{
    if (release.family == 'O' && (release.dllVer == 36 || release.dllVer == 11 || release.dllVer == 10 || release.dllVer == 9 ||
                                 release.dllVer == 8))
        return kOra92Sql;
    if (release.family == 'G')
        return kMirrorSqlServerSql;
    if (release.family == 'S')
        return kMirrorSybaseSql;
    if (release.family == 'I')
        return kMirrorInformixSql;
    return "";
}

const std::vector<Release>& Releases()
{
    return kReleases;
}

const Release* FindRelease(char family, int dllVer)
{
    for (const Release& r : kReleases)
        if (r.family == family && r.dllVer == dllVer)
            return &r;
    return nullptr;
}

const Release* FindRelease(const std::string& family, const std::string& release, std::string* why)
{
    char f = FamilyLetter(family);
    if (!f) {
        *why = "family \"" + family + "\" is none of oracle (O), sqlserver (G), sybase (S), informix (I), db2udb (C), db2mvs (2)";
        return nullptr;
    }
    std::string known;
    for (const Release& r : kReleases) {
        if (r.family != f)
            continue;
        if (release == r.name || release == std::to_string(r.dllVer))
            return &r;
        known += (known.empty() ? "" : ", ") + std::string(r.name);
    }
    *why = "release \"" + release + "\" is not one of " + std::string(1, f) + "'s: " + known;
    return nullptr;
}

bool ReadFixtureFor(char family, const std::string& path, FixtureFor* out, std::string* why)
{
    if (family == 'C' || family == '2') {
        vymdb2rt::FixtureInfo info;
        if (!vymdb2rt::ReadFixtureInfo(path, &info, why))
            return false;
        *out = {info.family, info.release, info.collection};
        return true;
    }
    vymprocs::FixtureInfo info;
    if (!vymprocs::ReadFixtureInfo(path, &info, why))
        return false;
    *out = {info.family, info.release, info.owner};
    return true;
}

std::string OwnerProblem(char family, const std::string& owner)
{
    if (family == 'C' || family == '2')
        return vymdb2rt::SafeCollection(owner)
                   ? ""
                   : "the collection \"" + owner + "\" is not 1 to 8 letters, digits, '_', '$', '#' or '@'";
    return vymprocs::SafeOwner(owner) ? ""
                                      : "the owner \"" + owner + "\" is not 1 to 30 letters, digits, '_', '$' or '#'";
}

NameLimits LimitsOf(const Release& r)
{
    const bool db2 = r.family == 'C' || r.family == '2';
    NameLimits l;
    l.index = db2 ? 18 : r.nameMax;   // DB2's index names are 18 characters in every release
    l.relationship = l.trigger = r.family == '2' ? 8 : r.nameMax;
    // The Oracle, SQL Server, Sybase and Informix procedures serve the
    // checks' names; DB2 UDB 5.x reads a check's name into its 18-character
    // names. The other catalogs give a check no name to read.
    const bool namedChecks = r.family == 'O' || r.family == 'G' || r.family == 'S' || r.family == 'I' ||
                             (r.family == 'C' && r.dllVer <= 2);
    l.check = namedChecks ? r.nameMax : std::string::npos;
    // DB2 UDB's constraint names are 18 characters; DB2 for MVS's catalog
    // names no key (its index stands for it).
    l.key = r.family == '2' ? std::string::npos : db2 ? 18 : r.nameMax;
    switch (r.family) {
    case 'O': l.columns = r.dllVer == 8 ? 254 : 1000; break;
    case 'G': l.columns = r.dllVer == 24 ? 250 : 1024; break;
    // Sybase 12.5.0 holds 1024, but its driver reads a column's number
    // into one byte.
    case 'S': l.columns = r.dllVer == 15 ? 255 : 250; break;
    case '2': l.columns = 750; break;
    default: l.columns = 0; break;
    }
    return l;
}

std::string Generated(const std::string& prefix, std::set<std::string>* taken)
{
    for (int n = 1;; ++n) {
        std::string name = prefix + std::to_string(n);
        if (taken->insert(name).second)
            return name;
    }
}

Model ShortNames(const Model& m, const Release& release, std::vector<std::string>* renamed)
{
    const NameLimits l = LimitsOf(release);
    Model out = m;
    std::set<std::string> indexes, triggers, checks, keys;
    for (const Table& t : m.tables) {
        keys.insert(t.pkName);
        for (const Index& x : t.indexes)
            indexes.insert(x.name);
        for (const Trigger& g : t.triggers)
            triggers.insert(g.name);
        for (const Check& k : t.checks)
            checks.insert(k.name);
    }
    const auto shorten = [&](const char* kind, const Table& t, std::string* name, size_t max, const char* prefix,
                             std::set<std::string>* taken) {
        if (name->size() <= max)
            return;
        const std::string to = Generated(prefix, taken);
        if (renamed)
            renamed->push_back(std::string(kind) + " " + *name + " of " + t.name + " is named " + to);
        *name = to;
    };
    for (Table& t : out.tables) {
        std::set<std::string> rels;   // a relationship's name is its own table's
        for (const ForeignKey& f : t.fkeys)
            rels.insert(f.name);
        for (Index& x : t.indexes)
            shorten("index", t, &x.name, l.index, "IX", &indexes);
        for (ForeignKey& f : t.fkeys)
            shorten("relationship", t, &f.name, l.relationship, "R", &rels);
        for (Trigger& g : t.triggers)
            shorten("trigger", t, &g.name, l.trigger, "TR", &triggers);
        for (Check& k : t.checks)
            if (!k.sysName)
                shorten("check", t, &k.name, l.check, "CK", &checks);
        shorten("primary key", t, &t.pkName, l.key, "PK", &keys);
    }
    return out;
}

namespace {

// Each key of a table that uses a column the release holds as a long type
// (a LOB), which no release can key: the primary key, a unique or plain
// index, a foreign key's own columns.
void CheckKeys(const Table& t, const Release& r, std::vector<std::string>* refused)
{
    std::set<std::string> said;
    const auto check = [&](const std::string& col, const std::string& key) {
        for (const Column& c : t.cols) {
            if (!SameName(c.name, col) || !said.insert(c.name).second)
                continue;
            std::string type;
            if (Keyable(r, c.declType, &type))
                continue;
            // A binary column is keyed as a binary string, any other as a
            // character string.
            OwnType own;
            const bool binary = KqtTypeAffinity(c.declType) == 'B' || BinaryString(TypeWords(c.declType)) ||
                                (OwnTypeOf(r, c.declType, &own) && own.holds.find_first_of("bB") != std::string::npos);
            // A release with no binary type a key can use (Informix) keys
            // the bytes as text.
            std::string holders = HoldersOf(r, binary ? "b" : "c", true);
            if (holders.empty() && binary)
                if (const std::string text = HoldersOf(r, "c", true); !text.empty())
                    holders = std::string(r.familyName) + " " + r.name +
                              " has no binary type a key can use: write its bytes as hex text and " + text;
            refused->push_back("column \"" + t.name + "." + c.name + "\" of type " +
                               (c.declType.empty() ? std::string("(none)") : c.declType) + " is in " + key + ", and " +
                               r.familyName + " " + r.name + " holds it as " + type + ", which no key can use" +
                               (holders.empty() ? "" : "; " + holders));
        }
    };
    for (const Column& c : t.cols)
        if (c.pkPos > 0)
            check(c.name, "the primary key");
    for (const Index& x : t.indexes)
        for (const IndexCol& c : x.cols)
            check(c.name, x.origin == "pk" ? "the primary key" : "index " + x.name);
    for (const ForeignKey& f : t.fkeys)
        for (const auto& [dependent, parent] : f.cols)
            check(dependent, "foreign key " + f.name);
}

// The type a column is held as, when the release holds it only NOT NULL and
// in no index (its list says so): "" otherwise.
std::string NotNullOnly(const Release& r, const std::string& declType)
{
    const std::string held = Upper(TypeFor(r, declType).name);
    for (const OwnType& own : TypesOf(r))
        if (own.notNullOnly && Upper(own.written.name) == held)
            return own.name;
    return "";
}

// Each column of a type the release holds only NOT NULL and in no index
// (NotNullOnly) that is nullable, or in a key or index; with what to declare
// instead.
void CheckNotNullOnly(const Table& t, const Release& r, std::vector<std::string>* refused)
{
    if (t.view)
        return;
    const std::string product = std::string(r.familyName) + " " + r.name;
    for (const Column& c : t.cols)
        if (const std::string held = NotNullOnly(r, c.declType); !held.empty() && !c.notNull && c.pkPos == 0)
            refused->push_back("column \"" + t.name + "." + c.name + "\" of type " + c.declType + " is nullable, and " +
                               product + " holds a " + held + " only NOT NULL: declare it NOT NULL, or TINYINT");
    std::set<std::string> said;
    const auto keyed = [&](const std::string& col, const std::string& key) {
        for (const Column& c : t.cols) {
            if (!SameName(c.name, col) || !said.insert(c.name).second)
                continue;
            if (const std::string held = NotNullOnly(r, c.declType); !held.empty())
                refused->push_back("column \"" + t.name + "." + c.name + "\" of type " + c.declType + " is in " + key +
                                   ", and " + product + " indexes no " + held + ": declare it TINYINT");
        }
    };
    for (const Column& c : t.cols)
        if (c.pkPos > 0)
            keyed(c.name, "the primary key");
    for (const Index& x : t.indexes)
        for (const IndexCol& c : x.cols)
            keyed(c.name, x.origin == "pk" ? "the primary key" : "index " + x.name);
}

// Each foreign key whose parent columns are neither the parent's primary
// key nor a unique key's, which no release holds (DB2's mirrors refuse it
// in their own words); with what to declare instead.
void CheckReferencedKeys(const Model& m, const Table& t, std::vector<std::string>* refused)
{
    for (const ForeignKey& f : t.fkeys) {
        const Table* parent = nullptr;
        for (const Table& p : m.tables)
            if (!p.view && SameName(p.name, f.parent))
                parent = &p;
        if (!parent || ParentKey(*parent, f))
            continue;
        // The primary key of the parent's columns (a rowid key has no index).
        size_t keyCols = 0, matched = 0;
        for (const Column& c : parent->cols)
            if (c.pkPos > 0) {
                ++keyCols;
                for (const auto& [own, col] : f.cols)
                    matched += col.empty() || SameName(col, c.name) ? 1 : 0;
            }
        if (keyCols > 0 && keyCols == f.cols.size() && matched == keyCols)
            continue;
        std::string cols;
        for (const auto& [own, col] : f.cols)
            cols += (cols.empty() ? "" : ", ") + (col.empty() ? std::string("?") : col);
        refused->push_back("foreign key " + f.name + " of " + t.name + " references " + f.parent + " (" + cols +
                           "), which is neither its primary key nor a unique key: declare UNIQUE (" + cols + ") on " +
                           f.parent + ", or reference its key");
    }
}

// What the release's product cannot hold besides names: more columns than
// a table may have, a column of a type it cannot hold (TypeProblem), a key
// on a long type (CheckKeys), and (Oracle 7.3) more than one LONG or LONG
// RAW column.
void CheckShape(const Table& t, const Release& release, const NameLimits& l, std::vector<std::string>* refused)
{
    if (l.columns && t.cols.size() > l.columns)
        refused->push_back((t.view ? "view \"" : "table \"") + t.name + "\" has " + std::to_string(t.cols.size()) +
                           " columns (at most " + std::to_string(l.columns) + ")");
    for (const Column& c : t.cols)
        if (const std::string why = TypeProblem(release, c.declType); !why.empty())
            refused->push_back("column \"" + t.name + "." + c.name + "\" of type " + c.declType + ": " + why);
    if (!t.view)
        CheckKeys(t, release, refused);
    CheckNotNullOnly(t, release, refused);
    std::string longs;
    int nLongs = 0;
    for (const Column& c : t.cols) {
        const std::string type = TypeFor(release, c.declType).name;
        if (release.family == 'O' && (type == "LONG" || type == "LONG RAW")) {
            longs += (nLongs++ ? ", " : "") + c.name;
        }
    }
    if (nLongs > 1)
        refused->push_back("table \"" + t.name + "\" has " + std::to_string(nLongs) +
                           " LONG or LONG RAW columns (at most one): " + longs);
}

}  // namespace

bool CheckModelNames(const Model& model, const Release& release, const std::string& creator, std::string* why)
{
    const NameLimits l = LimitsOf(release);
    std::vector<std::string> tooLong, refused;
    CheckName("creator", creator, release.ownerMax, &tooLong);
    for (const Table& t : model.tables) {
        CheckName(t.view ? "view" : "table", t.name, release.nameMax, &tooLong);
        for (const Column& c : t.cols)
            CheckName("column", t.name + "." + c.name, c.name, release.nameMax, &tooLong);
        // The names ShortNames replaces fit by now; checked all the same.
        for (const Index& x : t.indexes)
            CheckName("index", x.name, l.index, &tooLong);
        for (const Trigger& g : t.triggers)
            CheckName("trigger", g.name, l.trigger, &tooLong);
        for (const Check& k : t.checks)
            if (!k.sysName)
                CheckName("check", k.name, l.check, &tooLong);
        CheckName("primary key", t.pkName, l.key, &tooLong);
        CheckShape(t, release, l, &refused);
        if (release.family != 'C' && release.family != '2')
            CheckReferencedKeys(model, t, &refused);
    }
    if (!tooLong.empty()) {
        *why = "names longer than " + std::string(release.familyName) + " " + release.name + " allows (" +
               std::to_string(release.nameMax) + ", creators " + std::to_string(release.ownerMax) + "):";
        for (const std::string& n : tooLong)
            *why += "\n  " + n;
        return false;
    }
    if (!refused.empty()) {
        *why = std::string(release.familyName) + " " + release.name + " cannot hold:";
        for (const std::string& n : refused)
            *why += "\n  " + n;
        return false;
    }
    if (creator.empty()) {
        *why = "the creator is empty";
        return false;
    }
    return true;
}

namespace {

// The model with each view's text as the release's product holds it: Oracle
// and DB2 fold unquoted names to upper case, Informix to lower case, so a
// name that folding changes is quoted (SQL Server and Sybase keep names as
// written).
Model WithHeldViewTexts(const Model& m, const Release& release)
{
    const char fold = release.family == 'O' || release.family == 'C' || release.family == '2' ? 'U'
                      : release.family == 'I'                                                 ? 'L'
                                                                                              : 0;
    if (!fold)
        return m;
    std::vector<SchemaObject> schema;
    for (const Table& t : m.tables) {
        schema.push_back({t.name, {}});
        for (const Column& c : t.cols)
            schema.back().columns.push_back(c.name);
    }
    Model out = m;
    for (Table& t : out.tables)
        if (t.view)
            t.viewText = HeldViewText(t.viewText, schema, fold);
    return out;
}

// Oracle 8.0.3 and 7.3, SQL Server 7.0 and 6.5 and Sybase 11.3 keep every
// key column ascending.
bool HoldsDescendingKeys(const Release& r)
{
    switch (r.family) {
    case 'O': return r.dllVer != 9 && r.dllVer != 8;
    case 'G': return r.dllVer != 25 && r.dllVer != 24;
    case 'S': return r.dllVer != 13;
    default: return true;
    }
}

// The model with every key column ascending where the release holds no
// descending ones, a line of `said` (may be null) naming each index that
// lost DESC and its columns.
Model AscendingKeys(const Model& m, const Release& release, std::vector<std::string>* said)
{
    if (HoldsDescendingKeys(release))
        return m;
    Model out = m;
    for (Table& t : out.tables)
        for (Index& x : t.indexes) {
            std::string lost;
            for (IndexCol& c : x.cols) {
                if (c.descending)
                    lost += (lost.empty() ? "" : ", ") + c.name;
                c.descending = false;
            }
            // The family names a primary key's index itself: the key is named.
            const std::string what = x.origin == "pk" ? "the primary key" : "index " + x.name;
            if (!lost.empty() && said)
                said->push_back(what + " of " + t.name + " is ascending: " + release.familyName + " " + release.name +
                                " has no descending key columns (DESC on " + lost + ")");
        }
    return out;
}

// The referential actions a release's catalog holds besides NO ACTION:
// SQL Server 2000 cascades only, 7.0 and 6.5 and Sybase have none; the
// other families hold the source's.
bool HoldsRule(const Release& r, const std::string& rule)
{
    const std::string u = Upper(rule);
    if (u.empty() || u == "NO ACTION" || u == "RESTRICT")
        return true;
    if (r.family == 'G')
        return r.dllVer == 26 && u == "CASCADE";
    return r.family != 'S';
}

// A line of `said` (may be null) for each referential action of the model
// the release cannot hold: its relationship is served as NO ACTION. The
// catalog keeps the source's rule, as the other releases read it.
void LostRules(const Model& m, const Release& release, std::vector<std::string>* said)
{
    for (const Table& t : m.tables)
        for (const ForeignKey& k : t.fkeys)
            for (auto [rule, event] : {std::pair{&k.onDelete, "DELETE"}, std::pair{&k.onUpdate, "UPDATE"}})
                if (!HoldsRule(release, *rule) && said)
                    said->push_back("relationship " + k.name + " of " + t.name + " is NO ACTION on " + event + ": " +
                                    release.familyName + " " + release.name + " has no ON " + event + " " +
                                    Upper(*rule));
}

// A line of `said` (may be null) for each identity (AUTOINCREMENT) or
// generated column: these catalogs keep neither, so each is written as a
// plain column.
void PlainColumns(const Model& m, const Release& release, std::vector<std::string>* said)
{
    for (const Table& t : m.tables)
        for (const Column& c : t.cols)
            if (said && (c.identity || c.generated))
                said->push_back("column " + c.name + " of " + t.name + " is a plain column" +
                                (c.generated ? " without its expression" : "") + ": the mirror of " +
                                release.familyName + " " + release.name + " holds no " +
                                (c.generated ? "generated" : "identity") + " columns");
}

}  // namespace

bool WriteMirror(const Model& given, const Release& release, const std::string& creator, const std::string& owner,
                 const std::string& out, std::string* why, std::vector<std::string>* renamed, bool ansi, bool replace)
{
    const Model model = WithHeldViewTexts(given, release);
    if (release.family == 'C' || release.family == '2')
        return WriteDb2(model, release, creator, owner, out, why, renamed, replace);
    const Model shortened = AscendingKeys(ShortNames(model, release, renamed), release, renamed);
    LostRules(shortened, release, renamed);
    PlainColumns(shortened, release, renamed);
    if (!CheckModelNames(shortened, release, creator, why))
        return false;
    return BuildFixture(out, [&](sqlite3* db, std::string* w) {
        vymprocs::FixtureInfo info{release.family, release.dllVer, owner, creator, ansi};
        std::string install = std::string(kMirrorCatalogSql) + FamilySql(release);
        return vymprocs::InstallFixture(db, info, install, w) && WriteTables(db, shortened, release, creator, w);
    }, why, replace);
}

namespace {

// The words of a CREATE TRIGGER text from the one after the trigger's name.
std::vector<std::string> TriggerWords(const std::string& text)
{
    std::vector<std::string> words;
    std::string w;
    for (char ch : Upper(text) + " ") {
        if (std::isspace(static_cast<unsigned char>(ch))) {
            if (!w.empty())
                words.push_back(w);
            w.clear();
        } else {
            w += ch;
        }
    }
    size_t at = 0;
    while (at < words.size() && words[at] != "TRIGGER")
        ++at;
    at += at + 3 < words.size() && words[at + 1] == "IF" ? 5 : 2;   // TRIGGER [IF NOT EXISTS] name
    words.erase(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(std::min(at, words.size())));
    return words;
}

}  // namespace

char TriggerEvent(const std::string& text)
{
    for (const std::string& w : TriggerWords(text))
        if (w == "INSERT" || w == "UPDATE" || w == "DELETE")
            return w[0];
    return 'I';
}

bool TriggerInsteadOf(const std::string& text)
{
    std::vector<std::string> w = TriggerWords(text);
    return w.size() > 1 && w[0] == "INSTEAD" && w[1] == "OF";
}

bool BuildFixture(const std::string& out, const std::function<bool(sqlite3*, std::string*)>& fill, std::string* why,
                  bool replace)
{
    if (!replace && (access(out.c_str(), F_OK) == 0 || errno != ENOENT)) {
        *why = out + " exists already: nothing written";
        return false;
    }
    // Built under a temporary name next to OUT and renamed to OUT only when
    // whole: a failure leaves nothing, and an OUT made meanwhile is kept
    // (unless it is replaced).
    bool filled = false;
    bool ok = DalWriteDatabase(out, replace ? DalReplace::Named : DalReplace::Never, [&](sqlite3* db, std::string* w) {
        return (filled = Exec(db, "BEGIN", w) && fill(db, w) && Exec(db, "COMMIT", w));
    }, why);
    if (!ok && filled)   // the rename's words follow the path
        *why = out + " " + (why->rfind("exists", 0) == 0 ? std::string("exists already: nothing written") : *why);
    else if (!ok && why->find(out) == std::string::npos)
        *why = out + " not written: " + *why;
    return ok;
}

}  // namespace vymmirror
