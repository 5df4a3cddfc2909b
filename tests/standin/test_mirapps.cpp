// test_mirapps - schemas as applications write them in SQLite (a forum, a
// shop, an issue tracker, a web framework's migration table) mirrored into
// every release (one test each, so that ctest runs them side by side) and
// read back with the catalog commands that answer about a table or view:
// ddl, fks and merge of all the tables at once; columns, indexes, rels and
// related of each table (the key columns listing catalog keys gives are the
// KEYSEQ of catalog columns, from the same key), triggers of each table that
// has some; source, columns, view, keys, indexes and related of each view.
// Each answer is compared with what SQLite's pragmas say of the source,
// through one comparison for every schema and release: columns by number,
// name, type class (the family's type for the declared one: integer,
// decimal with precision and scale, char and varchar with length, long
// text, blob, date, timestamp, float) and nullability; the primary key in
// order and direction; indexes and unique keys with their columns and
// directions; foreign keys column pair by column pair with their delete
// rules; parents and children; a view's text, base tables, key and
// indexes; triggers. What a release cannot hold (descending key columns, a
// delete rule, a trigger) is expected from the release's rules, and the
// mirror's report must say it. A key on a varchar of no length (a LOB in
// every release) refuses the schema by name.
#include "clirun.h"
#include "vymmirror.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace mirapps {

// ---- the schemas ------------------------------------------------------------------

struct AppSchema {
    const char* name;
    const char* sql;
};

const AppSchema kAppSchemas[] = {
    {"forum", R"(
CREATE TABLE users (
  id INTEGER PRIMARY KEY,
  username VARCHAR(40) NOT NULL UNIQUE,
  email VARCHAR(255) NOT NULL,
  password_hash VARCHAR(128) NOT NULL,
  created_at TIMESTAMP NOT NULL,
  bio TEXT
);
CREATE TABLE forums (
  id INTEGER PRIMARY KEY,
  name VARCHAR(100) NOT NULL,
  description VARCHAR(255),
  position INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE topics (
  id INTEGER PRIMARY KEY,
  forum_id INTEGER NOT NULL REFERENCES forums (id),
  user_id INTEGER NOT NULL REFERENCES users (id),
  title VARCHAR(200) NOT NULL,
  created_at TIMESTAMP NOT NULL,
  locked INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE posts (
  id INTEGER PRIMARY KEY,
  topic_id INTEGER NOT NULL,
  user_id INTEGER NOT NULL,
  body TEXT NOT NULL,
  created_at TIMESTAMP NOT NULL,
  edited_at TIMESTAMP,
  FOREIGN KEY (topic_id) REFERENCES topics (id) ON DELETE CASCADE,
  FOREIGN KEY (user_id) REFERENCES users (id)
);
CREATE TABLE subscriptions (
  user_id INTEGER NOT NULL REFERENCES users (id) ON DELETE CASCADE,
  topic_id INTEGER NOT NULL REFERENCES topics (id) ON DELETE CASCADE,
  created_at TIMESTAMP NOT NULL,
  PRIMARY KEY (user_id, topic_id)
);
CREATE INDEX topics_forum ON topics (forum_id);
CREATE INDEX posts_topic_time ON posts (topic_id, created_at DESC);
CREATE VIEW latest_posts AS
  SELECT p.id, p.topic_id, t.title, p.created_at FROM posts p JOIN topics t ON t.id = p.topic_id
  WHERE p.created_at = (SELECT MAX(q.created_at) FROM posts q WHERE q.topic_id = p.topic_id);
CREATE VIEW topic_posts AS
  SELECT t.id, t.title, p.id AS post_id, p.created_at FROM topics t, posts p WHERE p.topic_id = t.id;
)"},
    {"shop", R"(
CREATE TABLE customers (
  id INTEGER PRIMARY KEY,
  email VARCHAR(191) NOT NULL UNIQUE,
  full_name VARCHAR(100) NOT NULL,
  phone VARCHAR(32),
  created_at TIMESTAMP NOT NULL,
  updated_at TIMESTAMP,
  notes TEXT
);
CREATE TABLE addresses (
  customer_id INTEGER NOT NULL REFERENCES customers (id) ON DELETE CASCADE,
  label VARCHAR(20) NOT NULL,
  street VARCHAR(200) NOT NULL,
  city VARCHAR(100) NOT NULL,
  postcode VARCHAR(16),
  country CHAR(2) NOT NULL,
  PRIMARY KEY (customer_id, label)
);
CREATE TABLE products (
  id INTEGER PRIMARY KEY,
  sku VARCHAR(32) NOT NULL UNIQUE,
  code VARCHAR(10) NOT NULL,
  seq INTEGER NOT NULL,
  title VARCHAR(200) NOT NULL,
  price DECIMAL(10,2) NOT NULL,
  weight REAL,
  description TEXT,
  UNIQUE (code, seq DESC)
);
CREATE TABLE "order" (
  id INTEGER PRIMARY KEY,
  customer_id INTEGER NOT NULL,
  ship_label VARCHAR(20) NOT NULL,
  placed_at TIMESTAMP NOT NULL,
  total DECIMAL(12,2) NOT NULL,
  FOREIGN KEY (customer_id, ship_label) REFERENCES addresses (customer_id, label)
);
CREATE TABLE order_items (
  order_id INTEGER NOT NULL REFERENCES "order" ON DELETE CASCADE,
  line_no INTEGER NOT NULL,
  product_id INTEGER NOT NULL REFERENCES products (id),
  quantity INTEGER NOT NULL DEFAULT 1,
  unit_price DECIMAL(10,2) NOT NULL,
  PRIMARY KEY (order_id, line_no)
);
CREATE TABLE price_history (
  sku VARCHAR(32) NOT NULL,
  valid_from DATE NOT NULL,
  price DECIMAL(10,2) NOT NULL,
  PRIMARY KEY (sku, valid_from DESC)
);
CREATE INDEX order_placed ON "order" (customer_id, placed_at DESC);
CREATE VIEW product_prices AS SELECT id, sku, title, price FROM products WHERE price > 0;
CREATE VIEW order_lines AS
  SELECT o.id, o.placed_at, i.line_no, i.quantity FROM "order" o, order_items i WHERE i.order_id = o.id;
)"},
    {"tracker", R"(
CREATE TABLE projects (
  id INTEGER PRIMARY KEY,
  key_code VARCHAR(10) NOT NULL UNIQUE,
  title VARCHAR(100) NOT NULL,
  created_at TIMESTAMP NOT NULL
);
CREATE TABLE milestones (
  id INTEGER PRIMARY KEY,
  project_id INTEGER NOT NULL REFERENCES projects (id) ON DELETE CASCADE,
  title VARCHAR(100) NOT NULL,
  due_on DATE
);
CREATE TABLE issues (
  id INTEGER PRIMARY KEY,
  project_id INTEGER NOT NULL REFERENCES projects (id) ON DELETE CASCADE,
  parent_id INTEGER REFERENCES issues (id) ON DELETE CASCADE,
  milestone_id INTEGER REFERENCES milestones (id) ON DELETE SET NULL,
  title VARCHAR(200) NOT NULL,
  body TEXT,
  status VARCHAR(20) NOT NULL DEFAULT 'open',
  priority INTEGER NOT NULL DEFAULT 3,
  estimate DECIMAL(6,1),
  created_at TIMESTAMP NOT NULL,
  updated_at TIMESTAMP
);
CREATE TABLE labels (
  id INTEGER PRIMARY KEY,
  project_id INTEGER NOT NULL REFERENCES projects (id) ON DELETE CASCADE,
  name VARCHAR(50) NOT NULL,
  color CHAR(7) NOT NULL DEFAULT '#cccccc',
  UNIQUE (project_id, name)
);
CREATE TABLE issue_labels (
  issue_id INTEGER NOT NULL REFERENCES issues (id) ON DELETE CASCADE,
  label_id INTEGER NOT NULL REFERENCES labels (id) ON DELETE CASCADE,
  PRIMARY KEY (issue_id, label_id)
);
CREATE TABLE comments (
  id INTEGER PRIMARY KEY,
  issue_id INTEGER NOT NULL REFERENCES issues (id) ON DELETE CASCADE,
  author VARCHAR(100) NOT NULL,
  body TEXT NOT NULL,
  created_at TIMESTAMP NOT NULL
);
CREATE INDEX issues_status ON issues (project_id, status, priority DESC);
CREATE INDEX comments_issue ON comments (issue_id, created_at);
CREATE INDEX issue_labels_rev ON issue_labels (label_id, issue_id);
CREATE VIEW open_issues AS
  SELECT i.id, i.parent_id, p.key_code, i.title, i.priority FROM issues i, projects p
  WHERE p.id = i.project_id AND i.status = 'open';
CREATE TRIGGER issues_touch AFTER UPDATE ON issues
  BEGIN UPDATE issues SET updated_at = CURRENT_TIMESTAMP WHERE id = NEW.id; END;
)"},
    // The migration table and a table as a widespread web framework writes
    // them, its keys on varchars of a length every release can key (191, as
    // frameworks size an indexed string; DB2 for MVS 4.1 keys 254 bytes).
    {"migrations", R"(
CREATE TABLE "schema_migrations" ("version" varchar(191) NOT NULL PRIMARY KEY);
CREATE TABLE "articles" ("id" integer PRIMARY KEY AUTOINCREMENT NOT NULL, "title" varchar(191),
  "body" text, "created_at" timestamp NOT NULL, "updated_at" timestamp NOT NULL);
CREATE INDEX "idx_articles_title" ON "articles" ("title");
)"},
};

// ---- what the source says ---------------------------------------------------------

struct SrcColumn {
    std::string name, type;
    bool notNull = false;
    int pk = 0;
};
// A key column and whether it descends.
using KeyCol = std::pair<std::string, bool>;
struct SrcIndex {
    std::string name, origin;   // origin 'c' (CREATE INDEX), 'u' (UNIQUE), 'pk'
    bool unique = false;
    std::vector<KeyCol> cols;
    bool partial = false;   // a view's, showing only some of its key's columns
};
struct SrcFk {
    std::string parent, onDelete;
    std::vector<std::string> from, to;
};
struct SrcTrigger {
    std::string name, sql;
};
struct SrcObject {
    std::string name, sql;
    bool view = false;
    std::vector<SrcColumn> cols;
    std::vector<KeyCol> pk;   // in key order
    std::vector<SrcIndex> indexes;
    std::vector<SrcFk> fks;
    std::vector<SrcTrigger> triggers;
    // A view's columns: the base table and column each shows ("" for an expression).
    std::vector<std::pair<std::string, std::string>> origins;
};
struct Source {
    std::vector<SrcObject> objects;
    const SrcObject* Find(const std::string& name) const
    {
        for (const SrcObject& o : objects)
            if (o.name == name)
                return &o;
        return nullptr;
    }
};

std::vector<std::vector<std::string>> QueryRows(sqlite3* db, const std::string& sql, const std::string& arg = "")
{
    std::vector<std::vector<std::string>> out;
    sqlite3_stmt* s = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sql << ": " << sqlite3_errmsg(db);
    if (!arg.empty())
        sqlite3_bind_text(s, 1, arg.c_str(), -1, SQLITE_TRANSIENT);
    while (s && sqlite3_step(s) == SQLITE_ROW) {
        out.emplace_back();
        for (int i = 0; i < sqlite3_column_count(s); ++i) {
            const unsigned char* t = sqlite3_column_text(s, i);
            out.back().push_back(t ? reinterpret_cast<const char*>(t) : "");
        }
    }
    sqlite3_finalize(s);
    return out;
}

// The base table and column of each column of view `name`, as SQLite
// resolves them.
std::vector<std::pair<std::string, std::string>> ViewOrigins(sqlite3* db, const std::string& name)
{
    std::vector<std::pair<std::string, std::string>> out;
    sqlite3_stmt* s = nullptr;
    const std::string sql = "SELECT * FROM \"" + name + "\"";
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sql;
    for (int i = 0; s && i < sqlite3_column_count(s); ++i) {
        const char* t = sqlite3_column_table_name(s, i);
        const char* c = sqlite3_column_origin_name(s, i);
        out.emplace_back(t ? t : "", c ? c : "");
    }
    sqlite3_finalize(s);
    return out;
}

Source ReadSource(const std::string& path)
{
    Source src;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK) << path;
    for (const auto& o : QueryRows(db, "SELECT name, type, sql FROM sqlite_master WHERE type IN ('table', 'view')"
                                       " AND name NOT LIKE 'sqlite!_%' ESCAPE '!' ORDER BY name")) {
        SrcObject obj;
        obj.name = o[0];
        obj.view = o[1] == "view";
        obj.sql = o[2];
        for (const auto& c : QueryRows(db, "SELECT name, type, \"notnull\", pk FROM pragma_table_info(?1) ORDER BY cid",
                                       obj.name))
            obj.cols.push_back({c[0], c[1], c[2] == "1", std::stoi(c[3])});
        for (const auto& x : QueryRows(db, "SELECT name, \"unique\", origin FROM pragma_index_list(?1)", obj.name)) {
            SrcIndex index{x[0], x[2], x[1] == "1", {}};
            for (const auto& k : QueryRows(db, "SELECT name, \"desc\" FROM pragma_index_xinfo(?1) WHERE key = 1"
                                               " ORDER BY seqno", index.name))
                index.cols.emplace_back(k[0], k[1] == "1");
            obj.indexes.push_back(index);
        }
        for (const auto& f : QueryRows(db, "SELECT id, \"table\", \"from\", \"to\", on_delete FROM"
                                           " pragma_foreign_key_list(?1) ORDER BY id, seq", obj.name)) {
            if (obj.fks.empty() || std::to_string(obj.fks.size() - 1) != f[0])
                obj.fks.push_back({f[1], f[4], {}, {}});
            obj.fks.back().from.push_back(f[2]);
            obj.fks.back().to.push_back(f[3]);
        }
        for (const auto& t : QueryRows(db, "SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND"
                                           " tbl_name = ?1 ORDER BY name", obj.name))
            obj.triggers.push_back({t[0], t[1]});
        if (obj.view)
            obj.origins = ViewOrigins(db, obj.name);
        src.objects.push_back(obj);
    }
    sqlite3_close(db);
    // Each primary key in key order, with the direction of its index (a
    // rowid key has none: ascending); a foreign key naming no parent columns
    // names the parent's key.
    for (SrcObject& o : src.objects) {
        std::vector<std::pair<int, std::string>> keyed;
        for (const SrcColumn& c : o.cols)
            if (c.pk > 0)
                keyed.emplace_back(c.pk, c.name);
        std::sort(keyed.begin(), keyed.end());
        for (const auto& k : keyed)
            o.pk.emplace_back(k.second, false);
        for (const SrcIndex& x : o.indexes)
            if (x.origin == "pk")
                o.pk = x.cols;
    }
    for (SrcObject& o : src.objects)
        for (SrcFk& f : o.fks)
            if (const SrcObject* p = src.Find(f.parent))
                for (size_t i = 0; i < f.to.size() && i < p->pk.size(); ++i)
                    if (f.to[i].empty())
                        f.to[i] = p->pk[i].first;
    return src;
}

// ---- what each release holds ------------------------------------------------------

// Oracle 8.0.3 and 7.3, SQL Server 7.0 and 6.5 and Sybase 11.3 keep every
// key column ascending.
bool HoldsDescending(const vymmirror::Release& r)
{
    switch (r.family) {
    case 'O': return r.dllVer != 8 && r.dllVer != 9;
    case 'G': return r.dllVer != 24 && r.dllVer != 25;
    case 'S': return r.dllVer != 13;
    default: return true;
    }
}

// Whether the release's catalog holds a delete rule: SQL Server 2000
// cascades only, 7.0, 6.5 and Sybase have none but NO ACTION.
bool HoldsRule(const vymmirror::Release& r, const std::string& rule)
{
    if (rule.empty() || rule == "NO ACTION" || rule == "RESTRICT")
        return true;
    if (r.family == 'G')
        return r.dllVer == 26 && rule == "CASCADE";
    return r.family != 'S';
}

// DB2 for MVS has triggers from 6.1 on (catalog services lists no table's
// triggers there, whatever the release).
bool HoldsTriggers(const vymmirror::Release& r) { return !(r.family == '2' && r.dllVer < 6); }
bool ListsTriggers(const vymmirror::Release& r) { return r.family != '2'; }

// The delete rule letter the release's catalog gives a foreign key of
// ON DELETE `rule` (DB2 spells NO ACTION 'A').
std::string RuleLetter(const vymmirror::Release& r, const std::string& rule)
{
    const std::string noAction = r.family == 'C' || r.family == '2' ? "A" : "R";
    if (!HoldsRule(r, rule))
        return noAction;
    if (rule == "CASCADE")
        return "C";
    if (rule == "SET NULL")
        return "N";
    if (rule == "RESTRICT")
        return "R";
    return noAction;
}

std::string Upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The type class of a declared type of the schemas above in a release:
// "integer", "decimal(P,S)", "char(N)", "varchar(N)", "long text", "blob",
// "float", "date", "timestamp". SQL Server and Sybase have no date of its
// own (a date is their date and time); Oracle before 9 has no timestamp (a
// timestamp is its DATE).
std::string DeclaredClass(const vymmirror::Release& r, const std::string& declared)
{
    std::string d;
    for (char c : Upper(declared))
        if (c != ' ')
            d += c;
    const size_t open = d.find('(');
    const std::string name = d.substr(0, open), args = open == std::string::npos ? "" : d.substr(open);
    const bool hasDate = r.family != 'G' && r.family != 'S';
    const bool hasTimestamp = !(r.family == 'O' && r.dllVer < 11);
    if (name == "INTEGER" || name == "INT")
        return "integer";
    if (name == "VARCHAR")
        return args.empty() ? "long text" : "varchar" + args;
    if (name == "CHAR")
        return "char" + args;
    if (name == "DECIMAL" || name == "NUMERIC")
        return "decimal" + args;
    if (name == "DATE")
        return hasDate ? "date" : "timestamp";
    if (name == "TIMESTAMP")
        return hasTimestamp ? "timestamp" : "date";
    if (name == "TEXT")
        return "long text";
    if (name == "BLOB")
        return "blob";
    if (name == "REAL" || name == "DOUBLE" || name == "FLOAT")
        return "float";
    return "unknown " + declared;
}

// The type class of a catalog column from its generic type (the RDB_DT_
// codes), length, precision and scale. Oracle writes INTEGER as NUMBER(38);
// DB2 for MVS a long string as a LONG VARCHAR of 32700 bytes.
std::string GenericClass(int generic, long length, int precision, int scale)
{
    const std::string ps = "(" + std::to_string(precision) + "," + std::to_string(scale) + ")";
    switch (generic) {
    case 1: case 2: return "char(" + std::to_string(length) + ")";
    case 3: case 4: return length > 255 ? "long text" : "varchar(" + std::to_string(length) + ")";
    case 7: case 8: return length > 255 ? "blob" : "binary(" + std::to_string(length) + ")";
    case 20: case 21: case 22: case 23: case 29: return "integer";
    case 31: return precision == 38 && scale == 0 ? "integer" : "decimal" + ps;
    case 26: case 27: case 28: case 32: case 35: return "decimal" + ps;
    case 24: case 25: case 30: return "float";
    case 40: case 44: case 50: return "date";
    case 43: case 45: case 51: case 52: return "timestamp";
    case 70: return "long text";
    case 71: return "blob";
    default: return "generic " + std::to_string(generic);
    }
}

// The class names `catalog columns` may give a column of a type class.
std::set<std::string> ColumnClassNames(const std::string& cls)
{
    if (cls.rfind("char", 0) == 0)
        return {"CHAR"};
    if (cls.rfind("varchar", 0) == 0)
        return {"VARCHAR"};
    if (cls == "long text")
        return {"LOB", "VARCHAR"};
    if (cls == "blob")
        return {"LOB", "VARBINARY"};
    if (cls == "date" || cls == "timestamp")
        return {"DATETIME"};
    return {"NUMERIC"};
}

// ---- reading the answers ------------------------------------------------------------

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t nl = text.find('\n', at);
        if (nl == std::string::npos)
            nl = text.size();
        out.push_back(text.substr(at, nl - at));
        at = nl + 1;
    }
    return out;
}

std::vector<std::string> Fields(const std::string& line, char sep = '\t')
{
    std::vector<std::string> out(1);
    for (char c : line)
        if (c == sep)
            out.emplace_back();
        else
            out.back() += c;
    return out;
}

std::string Join(const std::vector<std::string>& parts, const std::string& sep = ",")
{
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i)
        out += (i ? sep : "") + parts[i];
    return out;
}

// The rows of a --tsv answer under its header line; a line of vym's own
// ("vym: ...", a warning) is a row of one field of its text, so that it
// shows in what is compared.
std::vector<std::vector<std::string>> TsvRows(const std::string& out)
{
    std::vector<std::vector<std::string>> rows;
    bool header = true;
    for (const std::string& line : Lines(out)) {
        if (line.rfind("vym:", 0) == 0)
            rows.push_back({line});
        else if (header)
            header = false;
        else
            rows.push_back(Fields(line));
    }
    return rows;
}

// What two lists of lines differ by, taken as multisets: "- " a line
// expected and not given, "+ " one given and not expected ("" when none).
std::string Differences(std::vector<std::string> got, std::vector<std::string> expected)
{
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> missing, extra;
    std::set_difference(expected.begin(), expected.end(), got.begin(), got.end(), std::back_inserter(missing));
    std::set_difference(got.begin(), got.end(), expected.begin(), expected.end(), std::back_inserter(extra));
    std::string out;
    for (const std::string& m : missing)
        out += "- " + m + "\n";
    for (const std::string& e : extra)
        out += "+ " + e + "\n";
    return out;
}

// The value of `key=` in a ddl line, up to the next blank ("" when absent).
std::string DdlField(const std::string& line, const std::string& key)
{
    const size_t at = line.find(" " + key + "=");
    if (at == std::string::npos)
        return "";
    const size_t from = at + key.size() + 2;
    return line.substr(from, line.find(' ', from) - from);
}

// The key columns of a ddl line: what follows "columns=", up to the next
// field (a word with '=': Sybase's sorted-data=, parent-db=).
std::string DdlColumns(const std::string& line)
{
    const size_t at = line.find(" columns=");
    if (at == std::string::npos)
        return "";
    std::vector<std::string> words;
    for (const std::string& w : Fields(line.substr(at + 9), ' ')) {
        if (w.find('=') != std::string::npos)
            break;
        words.push_back(w);
    }
    return Join(words, " ");
}

// A view text as compared: from its SELECT on, names unquoted (a release
// that folds names quotes those folding would change), blanks as one.
std::string ViewBody(const std::string& text)
{
    std::string plain;
    for (char c : text)
        if (c != '"')
            plain += std::isspace(static_cast<unsigned char>(c)) ? ' ' : c;
    std::string out;
    for (char c : plain)
        if (!(c == ' ' && (out.empty() || out.back() == ' ')))
            out += c;
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    const size_t select = Lower(out).find("select ");
    return select == std::string::npos ? out : out.substr(select);
}

// Expects `got` to hold the lines of `expected`, in any order; `what` says
// where the lines come from.
void ExpectSame(const std::vector<std::string>& got, const std::vector<std::string>& expected, const std::string& what)
{
    const std::string d = Differences(got, expected);
    EXPECT_TRUE(d.empty()) << what << "\n" << d;
}

// ---- the comparison ----------------------------------------------------------------

struct AppCase {
    const AppSchema* schema;
    const vymmirror::Release* rel;
};

// A test's name: letters, digits and '_'.
std::string TestName(std::string name)
{
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

std::string CaseName(const AppCase& c)
{
    return TestName(std::string(c.schema->name) + "_" + c.rel->familyName + "_" + c.rel->name);
}

void PrintTo(const AppCase& c, std::ostream* os) { *os << CaseName(c); }

// One schema mirrored into one release, with an alias on the mirror, in a
// home of its own.
class MirrorApps : public ::testing::TestWithParam<AppCase>, protected TempHomeFixture {
protected:
    void SetUp() override { MakeHome("vymapps"); }
    void TearDown() override { DropHome(); }
    const vymmirror::Release& Rel() const { return *GetParam().rel; }
    std::string What() const { return CaseName(GetParam()); }
    std::string Options() const
    {
        return " --dbms " + std::string(1, Rel().family) + " --release " + Rel().name;
    }
    std::string Creator() const { return Rel().family == 'G' || Rel().family == 'S' ? "dbo" : "VYM"; }
    // An object's name in a command, and as the answers qualify it.
    std::string Arg(const std::string& name) const { return " " + ShellWord(Creator() + "." + name); }
    std::string Qualified(const std::string& name) const { return "APP." + Creator() + "." + name; }
    CliRun Run(const std::string& args) { return vym_->Run(args); }
    // The name the mirror gave object `kind` `name` of `table` where the
    // release cannot hold its own ("KIND NAME of TABLE is named NEW").
    std::string MirrorName(const std::string& kind, const std::string& name, const std::string& table) const
    {
        const std::string head = kind + " " + name + " of " + table + " is named ";
        for (const std::string& line : Lines(said_))
            if (line.rfind(head, 0) == 0)
                return line.substr(head.size());
        return name;
    }

    // The source of SQL `sql` mirrored and aliased as APP; what the mirror
    // said in `said_`.
    void Mirror(const std::string& sql)
    {
        src_ = home_ + "/src.sqlite";
        ASSERT_EQ(SqliteRun(src_, sql), "");
        const std::string out = home_ + "/app.sqlite";
        CliRun r = MirrorFixtureBy([this](const std::string& a) { return Run(a); }, Options(), src_, out);
        ASSERT_EQ(r.Exit, 0) << What() << ": " << r.Output;
        said_ = r.Output;
        r = Run("alias add APP" + Options() + " --fixture " + ShellWord(out));
        ASSERT_EQ(r.Exit, 0) << What() << ": " << r.Output;
    }

    // A command's --tsv answer, which must succeed.
    std::vector<std::vector<std::string>> Answer(const std::string& args)
    {
        CliRun r = Run(args);
        EXPECT_EQ(r.Exit, 0) << What() << ": " << args << "\n" << r.Output;
        return r.Exit == 0 ? TsvRows(r.Output) : std::vector<std::vector<std::string>>{{r.Output}};
    }

    void CheckSaid(const Source& src);
    void CheckColumns(const SrcObject& o);
    void CheckDdl(const Source& src);
    void CheckKeys(const SrcObject& o, const std::vector<std::string>& expected);
    void CheckIndexes(const SrcObject& o, const std::vector<SrcIndex>& expected);
    void CheckRels(const Source& src, const SrcObject& o);
    void CheckRelated(const std::set<std::string>& parents, const std::set<std::string>& children,
                      const std::string& name);
    void CheckAliasRelationships(const Source& src);
    void CheckView(const Source& src, const SrcObject& v);
    void CheckTriggers(const SrcObject& o);

    std::string src_, said_;
};

// An index's key as the answers list it: "a ASC,b DESC", with DESC only
// where the release holds it.
std::string KeyText(const vymmirror::Release& r, const std::vector<KeyCol>& cols, const char* asc, const char* desc,
                    const std::string& sep = ",")
{
    std::vector<std::string> parts;
    for (const KeyCol& c : cols)
        parts.push_back(c.first + " " + (c.second && HoldsDescending(r) ? desc : asc));
    return Join(parts, sep);
}

// The indexes a table's catalog lists: its own, its unique keys and its
// primary key's (a rowid key's too).
std::vector<SrcIndex> TableIndexes(const SrcObject& o)
{
    std::vector<SrcIndex> out = o.indexes;
    const bool keyIndexed = std::any_of(out.begin(), out.end(), [](const SrcIndex& x) { return x.origin == "pk"; });
    if (!keyIndexed && !o.pk.empty())
        out.push_back({"", "pk", true, o.pk});
    return out;
}

// What the mirror reported of what the release cannot hold: each index with
// a descending key column where the release has none, and each delete rule
// it has not (the report's names, the catalog's own, are left aside); each
// trigger of a release without triggers, by name.
void MirrorApps::CheckSaid(const Source& src)
{
    const std::string release = std::string(Rel().familyName) + " " + Rel().name;
    const std::vector<std::string> lines = Lines(said_);
    std::vector<std::string> expected, said;
    for (const SrcObject& o : src.objects) {
        for (const SrcIndex& x : TableIndexes(o)) {
            std::vector<std::string> lost;
            for (const KeyCol& c : x.cols)
                if (c.second)
                    lost.push_back(c.first);
            if (!lost.empty() && !HoldsDescending(Rel()))
                expected.push_back(" of " + o.name + " is ascending: " + release +
                                   " has no descending key columns (DESC on " + Join(lost, ", ") + ")");
        }
        for (const SrcFk& f : o.fks)
            if (!HoldsRule(Rel(), f.onDelete))
                expected.push_back(" of " + o.name + " is NO ACTION on DELETE: " + release + " has no ON DELETE " +
                                   f.onDelete);
        for (const SrcTrigger& t : o.triggers)
            if (!HoldsTriggers(Rel()))
                EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
                    return line.rfind("trigger " + t.name + " of " + o.name + " ", 0) == 0 &&
                           line.find(release) != std::string::npos;
                })) << What() << ": the mirror left out trigger " << t.name << " unsaid\n" << said_;
    }
    for (const std::string& line : lines)
        if (line.find(" is ascending: ") != std::string::npos || line.find(" is NO ACTION on ") != std::string::npos)
            said.push_back(line.substr(line.find(" of ")));
    ExpectSame(said, expected, What() + ": fixture mirror said\n" + said_);
}

// catalog columns: number, name, class, length or precision and scale,
// nullability and key position of each column.
void MirrorApps::CheckColumns(const SrcObject& o)
{
    std::vector<std::string> expected, got;
    for (size_t i = 0; i < o.cols.size(); ++i) {
        const SrcColumn& c = o.cols[i];
        const bool nullable = !c.notNull && c.pk == 0;
        std::string line = std::to_string(i + 1) + "|" + c.name + "|" + (nullable ? "YES" : "NO");
        if (!o.view)
            line += "|" + (c.pk ? std::to_string(c.pk) : "");
        expected.push_back(line);
    }
    auto rows = Answer("catalog columns APP" + Arg(o.name) + " --tsv");
    // A view whose key the view parser cannot read is said so on standard
    // error (its KEYSEQ empty); the rows are the answer.
    if (o.view)
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [](const auto& f) { return f.size() == 1 && f[0].rfind("vym: ", 0) == 0; }),
                   rows.end());
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& f = rows[i];
        if (f.size() < 9) {
            got.push_back(Join(f, "|"));
            continue;
        }
        std::string line = f[0] + "|" + f[1] + "|" + f[7];
        if (!o.view)
            line += "|" + f[8];
        got.push_back(line);
        // The class name and the length, precision and scale of a type that has them.
        if (i >= o.cols.size() || o.cols[i].type.empty())
            continue;
        const std::string cls = DeclaredClass(Rel(), o.cols[i].type);
        EXPECT_EQ(ColumnClassNames(cls).count(f[2]), 1u)
            << What() << ": " << o.name << "." << f[1] << " of " << o.cols[i].type << " is listed as " << f[2];
        const size_t open = cls.find('(');
        std::string shape = f[2] == "NUMERIC" ? "(" + f[5] + "," + f[6] + ")" : "(" + f[4] + ")";
        if (open != std::string::npos)
            EXPECT_EQ(shape, cls.substr(open)) << What() << ": " << o.name << "." << f[1] << " of " << o.cols[i].type;
    }
    EXPECT_EQ(got, expected) << What() << ": catalog columns " << o.name;
}

// catalog ddl of every table at once: each column's type class and
// nullability, the primary keys with their directions, the indexes the
// schema creates, the unique keys, the relationships column pair by pair.
// DB2 for MVS keys a table through unique indexes the data definition
// creates (the primary key's, one for each unique key) and, from 6.1 on,
// keeps each LOB column in an auxiliary table with its own index (no key
// columns).
void MirrorApps::CheckDdl(const Source& src)
{
    const bool mvs = Rel().family == '2';
    std::string args;
    std::vector<std::string> expected, got;
    for (const SrcObject& o : src.objects) {
        if (o.view)
            continue;
        args += Arg(o.name);
        const std::string q = Qualified(o.name);
        expected.push_back("table " + q);
        for (const SrcColumn& c : o.cols)
            expected.push_back("column " + q + "." + c.name + " " + DeclaredClass(Rel(), c.type) + " nulls=" +
                               (c.notNull || c.pk ? "N" : "Y"));
        if (!o.pk.empty())
            expected.push_back("primary key " + q + " " + KeyText(Rel(), o.pk, "A", "D"));
        for (const SrcIndex& x : TableIndexes(o)) {
            const std::string key = KeyText(Rel(), x.cols, "A", "D");
            if (x.origin == "c")
                expected.push_back("index " + Creator() + "." + x.name + " " + q + " unique=" + (x.unique ? "Y" : "N") +
                                   " " + key);
            else if (mvs)
                expected.push_back("index * " + q + " unique=Y " + key);
            else if (x.origin == "u")
                expected.push_back("unique key " + q + " " + key);
        }
        for (const SrcColumn& c : o.cols) {
            const std::string cls = DeclaredClass(Rel(), c.type);
            if (mvs && Rel().dllVer >= 6 && (cls == "long text" || cls == "blob"))
                expected.push_back("index * " + q + " unique=Y ");
        }
        for (const SrcFk& f : o.fks)
            expected.push_back("relationship " + Qualified(f.parent) + " " + q + " " + Join(f.from) + " -> " +
                               Join(f.to));
    }
    CliRun r = Run("catalog ddl APP" + args + " --with pkey,index,unique,rels");
    ASSERT_EQ(r.Exit, 0) << What() << ": catalog ddl\n" << r.Output;
    // The names of the indexes the schema creates; the others are the catalog's.
    std::set<std::string> named;
    for (const SrcObject& o : src.objects)
        for (const SrcIndex& x : o.indexes)
            if (x.origin == "c")
                named.insert(Creator() + "." + x.name);
    std::string table;
    for (const std::string& line : Lines(r.Output)) {
        const std::vector<std::string> w = Fields(line, ' ');
        if (line.rfind("vym:", 0) == 0) {
            got.push_back(line);
        } else if (line.rfind("  table ", 0) == 0 && line.find(" type=") != std::string::npos) {
            table = w[3];
            got.push_back("table " + table);
        } else if (line.rfind("    column ", 0) == 0) {
            const int generic = std::atoi(DdlField(line, "generic").c_str());
            const long length = std::atol(DdlField(line, "length").c_str());
            got.push_back("column " + table + "." + w[5] + " " +
                          GenericClass(generic, length, std::atoi(DdlField(line, "precision").c_str()),
                                       std::atoi(DdlField(line, "scale").c_str())) +
                          " nulls=" + DdlField(line, "nulls"));
        } else if (line.rfind("  primary key ", 0) == 0 && w.size() > 6) {
            got.push_back("primary key " + w[6] + " " + DdlColumns(line));
        } else if (line.rfind("  index ", 0) == 0 && w.size() > 5) {
            got.push_back("index " + (named.count(w[3]) ? w[3] : "*") + " " + w[5] + " unique=" + DdlField(line, "unique") +
                          " " + DdlColumns(line));
        } else if (line.rfind("  unique key ", 0) == 0 && w.size() > 6) {
            got.push_back("unique key " + w[6] + " " + DdlColumns(line));
        } else if (line.rfind("  relationship ", 0) == 0) {
            got.push_back("relationship " + DdlField(line, "parent") + " " + DdlField(line, "dependent") + " " +
                          DdlColumns(line));
        }
    }
    ExpectSame(got, expected, What() + ": catalog ddl\n" + r.Output);
}

// catalog keys: the key columns in key order (none: no row).
void MirrorApps::CheckKeys(const SrcObject& o, const std::vector<std::string>& expected)
{
    std::vector<std::string> got;
    for (const auto& f : Answer("catalog keys APP" + Arg(o.name) + " --tsv"))
        got.push_back(f.size() > 1 ? f[1] : f[0]);
    EXPECT_EQ(got, expected) << What() << ": catalog keys " << o.name;
}

// catalog indexes: each index with its uniqueness and key, the schema's
// own under their names, the others (unique keys, primary keys) under the
// names the catalog gives them; a view's unique index over part of its key
// is partial, never unique.
void MirrorApps::CheckIndexes(const SrcObject& o, const std::vector<SrcIndex>& expectedIndexes)
{
    std::set<std::string> named;
    std::vector<std::string> expected, got;
    for (const SrcIndex& x : expectedIndexes) {
        if (x.origin == "c")
            named.insert(x.name);
        expected.push_back((x.origin == "c" ? x.name : "*") + "|" +
                           (x.unique ? (x.partial ? "PARTIAL" : "YES") : "NO") + "|" +
                           KeyText(Rel(), x.cols, "ASC", "DESC"));
    }
    for (const auto& f : Answer("catalog indexes APP" + Arg(o.name) + " --tsv"))
        got.push_back(f.size() < 3 ? Join(f, "|") : (named.count(f[0]) ? f[0] : "*") + "|" + f[1] + "|" + f[2]);
    ExpectSame(got, expected, What() + ": catalog indexes " + o.name);
}

// catalog rels of a table: its foreign keys as the dependent, those of
// other tables on it as the parent, a self-reference once as "self", column
// pair by column pair with the delete rule.
void MirrorApps::CheckRels(const Source& src, const SrcObject& o)
{
    std::vector<std::string> expected, got;
    const auto rel = [&](const char* role, const std::string& other, const SrcFk& f) {
        expected.push_back(std::string(role) + "|" + Qualified(other) + "|" + RuleLetter(Rel(), f.onDelete) + "|" +
                           Join(f.from) + "|" + Join(f.to));
    };
    for (const SrcFk& f : o.fks)
        rel(f.parent == o.name ? "self" : "dependent", f.parent, f);
    for (const SrcObject& d : src.objects)
        for (const SrcFk& f : d.fks)
            if (f.parent == o.name && d.name != o.name)
                rel("parent", d.name, f);
    for (const auto& f : Answer("catalog rels APP" + Arg(o.name) + " --tsv"))
        got.push_back(f.size() < 7 ? Join(f, "|") : f[1] + "|" + f[2] + "|" + f[4] + "|" + f[5] + "|" + f[6]);
    ExpectSame(got, expected, What() + ": catalog rels " + o.name);
}

// catalog related: the parents and the children, the table itself left out.
void MirrorApps::CheckRelated(const std::set<std::string>& parents, const std::set<std::string>& children,
                              const std::string& name)
{
    std::vector<std::string> expected, got;
    for (const std::string& p : parents)
        expected.push_back("parent|" + Qualified(p));
    for (const std::string& c : children)
        expected.push_back("child|" + Qualified(c));
    for (const auto& f : Answer("catalog related APP" + Arg(name) + " --tsv"))
        got.push_back(Join(f, "|"));
    ExpectSame(got, expected, What() + ": catalog related " + name);
}

// catalog fks of the alias and catalog merge of every table: each foreign
// key once, on its parent, with its delete rule and columns.
void MirrorApps::CheckAliasRelationships(const Source& src)
{
    std::vector<std::string> fks, merged, gotFks, gotMerged;
    std::string tables;
    for (const SrcObject& o : src.objects) {
        if (o.view)
            continue;
        tables += Arg(o.name);
        for (const SrcFk& f : o.fks) {
            fks.push_back(Qualified(o.name) + "|" + Qualified(f.parent));
            merged.push_back(Qualified(f.parent) + "|0|" + Qualified(o.name) + "|" + RuleLetter(Rel(), f.onDelete) +
                             "|" + Join(f.from) + "|" + Join(f.to));
        }
    }
    for (const auto& f : Answer("catalog fks APP " + Creator() + " --tsv"))
        gotFks.push_back(f.size() < 3 ? Join(f, "|") : f[1] + "|" + f[2]);
    ExpectSame(gotFks, fks, What() + ": catalog fks");
    for (const auto& f : Answer("catalog merge APP" + tables + " --keys --tsv")) {
        if (f.size() < 8)
            gotMerged.push_back(Join(f, "|"));
        else if (!f[2].empty() || f[1] != "0")
            gotMerged.push_back(f[0] + "|" + f[1] + "|" + f[3] + "|" + f[5] + "|" + f[6] + "|" + f[7]);
    }
    ExpectSame(gotMerged, merged, What() + ": catalog merge --keys");
}

// A view: its text, its columns, and what it maps to. A view whose FROM
// clause joins with JOIN maps, or is refused by name where the family's view
// parser reads the comma form only; a view maps onto the tables SQLite
// resolves its columns to, with the key of every base table it shows whole
// (in the base tables' order), the base indexes of which it shows a key
// column (those columns under the view's names), and the parents and
// children of the relationships it follows (every key column of its side
// shown, the other table none of its base tables).
void MirrorApps::CheckView(const Source& src, const SrcObject& v)
{
    CliRun r = Run("catalog source APP" + Arg(v.name));
    EXPECT_EQ(r.Exit, 0) << What() << ": catalog source " << v.name << "\n" << r.Output;
    EXPECT_EQ(ViewBody(r.Output), ViewBody(v.sql)) << What() << ": catalog source " << v.name;
    CheckColumns(v);

    const bool joined = Lower(v.sql).find(" join ") != std::string::npos;
    r = Run("catalog view APP" + Arg(v.name) + " --tsv");
    if (joined && r.Exit != 0) {
        EXPECT_NE(Lower(r.Output).find(Lower("View " + Creator() + "." + v.name + ": its FROM clause has a form the "
                                             "view parser does not read (JOIN")), std::string::npos)
            << What() << ": catalog view " << v.name << "\n" << r.Output;
        return;
    }
    ASSERT_EQ(r.Exit, 0) << What() << ": catalog view " << v.name << "\n" << r.Output;
    std::set<std::string> bases;
    for (const auto& o : v.origins)
        if (!o.first.empty())
            bases.insert(o.first);
    std::vector<std::string> order, expectedBases;
    for (const std::string& b : bases)
        expectedBases.push_back(Qualified(b));
    std::string viewKey;
    for (const auto& f : TsvRows(r.Output)) {
        if (f.size() > 1 && f[0] == "BASE_TABLE")
            order.push_back(f[1].substr(f[1].rfind('.') + 1));
        if (f.size() > 2 && f[0] == "PRIMARY_KEY")
            viewKey = f[2];
    }
    std::vector<std::string> gotBases;
    for (const std::string& b : order)
        gotBases.push_back(Qualified(b));
    ExpectSame(gotBases, expectedBases, What() + ": catalog view " + v.name + "\n" + r.Output);

    // The view column showing base column (table, column); "" when none does.
    const auto shown = [&](const std::string& table, const std::string& col) -> std::string {
        for (size_t i = 0; i < v.origins.size() && i < v.cols.size(); ++i)
            if (v.origins[i].first == table && v.origins[i].second == col)
                return v.cols[i].name;
        return "";
    };
    std::vector<std::string> key;
    bool whole = true;
    for (const std::string& b : order) {
        const SrcObject* base = src.Find(b);
        for (size_t k = 0; base && k < base->pk.size(); ++k) {
            const std::string col = shown(b, base->pk[k].first);
            whole = whole && !col.empty();
            key.push_back(col);
        }
    }
    if (!whole)
        key.clear();
    EXPECT_EQ(viewKey, Join(key)) << What() << ": catalog view " << v.name << "\n" << r.Output;
    CheckKeys(v, key);

    std::vector<SrcIndex> indexes;
    for (const std::string& b : order) {
        const SrcObject* base = src.Find(b);
        if (!base)
            continue;
        for (SrcIndex x : TableIndexes(*base)) {
            std::vector<KeyCol> cols;
            for (const KeyCol& c : x.cols)
                if (const std::string col = shown(b, c.first); !col.empty())
                    cols.emplace_back(col, c.second);
            if (!cols.empty())
                indexes.push_back({x.name, x.origin, x.unique, cols, cols.size() < x.cols.size()});
        }
    }
    CheckIndexes(v, indexes);

    std::set<std::string> parents, children;
    for (const SrcObject& d : src.objects)
        for (const SrcFk& f : d.fks) {
            const auto whole_side = [&](const std::string& table, const std::vector<std::string>& cols) {
                return bases.count(table) &&
                       std::all_of(cols.begin(), cols.end(), [&](const std::string& c) { return !shown(table, c).empty(); });
            };
            const bool viewRef = bases.size() > 1 && bases.count(d.name) && bases.count(f.parent);
            if (!viewRef && whole_side(f.parent, f.to) && !bases.count(d.name))
                children.insert(d.name);
            if (!viewRef && whole_side(d.name, f.from) && !bases.count(f.parent))
                parents.insert(f.parent);
        }
    CheckRelated(parents, children, v.name);
}

// catalog triggers: the table's triggers by name (under the mirror's name
// where the release's names are shorter), each one's text through catalog
// source. DB2 for MVS lists none (7005).
void MirrorApps::CheckTriggers(const SrcObject& o)
{
    CliRun r = Run("catalog triggers APP" + Arg(o.name) + " --tsv");
    if (!ListsTriggers(Rel())) {
        EXPECT_NE(r.Exit, 0) << What() << ": catalog triggers " << o.name << "\n" << r.Output;
        EXPECT_NE(r.Output.find("code 7005"), std::string::npos) << What() << ": catalog triggers " << o.name << "\n"
                                                                 << r.Output;
    } else {
        EXPECT_EQ(r.Exit, 0) << What() << ": catalog triggers " << o.name << "\n" << r.Output;
        std::vector<std::string> expected, got;
        for (const SrcTrigger& t : o.triggers)
            expected.push_back(MirrorName("trigger", t.name, o.name));
        for (const auto& f : TsvRows(r.Output))
            got.push_back(f.size() > 1 ? f[1] : f[0]);
        ExpectSame(got, expected, What() + ": catalog triggers " + o.name);
    }
    if (!HoldsTriggers(Rel()))
        return;
    for (const SrcTrigger& t : o.triggers) {
        r = Run("catalog source APP" + Arg(MirrorName("trigger", t.name, o.name)) + " --kind trigger --table" +
                Arg(o.name));
        EXPECT_EQ(r.Exit, 0) << What() << ": catalog source --kind trigger " << t.name << "\n" << r.Output;
        const std::string body = Lower(ViewBody(t.sql)), said = Lower(ViewBody(r.Output));
        EXPECT_NE(said.find(body.substr(std::min(body.find("begin"), body.size()))), std::string::npos)
            << What() << ": catalog source --kind trigger " << t.name << "\n" << r.Output;
    }
}

TEST_P(MirrorApps, EveryCatalogCommandAnswersAsSqliteSaysOfTheSource)
{
    ASSERT_NO_FATAL_FAILURE(Mirror(GetParam().schema->sql));
    const Source src = ReadSource(src_);
    ASSERT_FALSE(src.objects.empty());
    CheckSaid(src);
    CheckDdl(src);
    CheckAliasRelationships(src);
    for (const SrcObject& o : src.objects) {
        if (o.view) {
            CheckView(src, o);
            continue;
        }
        CheckColumns(o);   // its KEYSEQ is the key catalog keys lists
        CheckIndexes(o, TableIndexes(o));
        CheckRels(src, o);
        std::set<std::string> parents, children;
        for (const SrcFk& f : o.fks)
            if (f.parent != o.name)
                parents.insert(f.parent);
        for (const SrcObject& d : src.objects)
            for (const SrcFk& f : d.fks)
                if (f.parent == o.name && d.name != o.name)
                    children.insert(d.name);
        CheckRelated(parents, children, o.name);
        if (!o.triggers.empty())
            CheckTriggers(o);
    }
}

std::vector<AppCase> AllAppCases()
{
    std::vector<AppCase> out;
    for (const AppSchema& s : kAppSchemas)
        for (const vymmirror::Release& r : vymmirror::Releases())
            out.push_back({&s, &r});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Apps, MirrorApps, ::testing::ValuesIn(AllAppCases()),
                         [](const ::testing::TestParamInfo<AppCase>& i) { return CaseName(i.param); });

// The migration table as the framework writes it: a key on a varchar of no
// length, which every release holds as a LOB and none can key, refuses the
// schema naming the table, the column and its type; nothing is written.
struct KeyCase {
    const vymmirror::Release* rel;
};

std::string KeyCaseName(const KeyCase& c) { return TestName(std::string(c.rel->familyName) + "_" + c.rel->name); }

void PrintTo(const KeyCase& c, std::ostream* os) { *os << KeyCaseName(c); }

class MirrorKeyType : public ::testing::TestWithParam<KeyCase>, protected TempHomeFixture {
protected:
    void SetUp() override { MakeHome("vymkeytype"); }
    void TearDown() override { DropHome(); }
};

TEST_P(MirrorKeyType, AKeyOnAVarcharOfNoLengthIsRefusedByName)
{
    const vymmirror::Release& rel = *GetParam().rel;
    const std::string& home = home_;
    const std::string src = home + "/mig.sqlite", out = home + "/out.sqlite";
    ASSERT_EQ(SqliteRun(src, "CREATE TABLE \"schema_migrations\" (\"version\" varchar NOT NULL PRIMARY KEY)"), "");
    const CliRun r = RunVym(home, "fixture mirror --dbms " + std::string(1, rel.family) + " --release " + rel.name +
                                      " " + ShellWord(src) + " " + ShellWord(out));
    const std::string what = std::string(rel.familyName) + " " + rel.name, said = Lower(r.Output);
    EXPECT_NE(r.Exit, 0) << what << ": " << r.Output;
    for (const char* word : {"schema_migrations", "version", "varchar"})
        EXPECT_NE(said.find(word), std::string::npos) << what << ": " << word << " not named: " << r.Output;
    EXPECT_FALSE(std::filesystem::exists(out)) << what << ": " << r.Output;
}

std::vector<KeyCase> AllKeyCases()
{
    std::vector<KeyCase> out;
    for (const vymmirror::Release& r : vymmirror::Releases())
        out.push_back({&r});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Apps, MirrorKeyType, ::testing::ValuesIn(AllKeyCases()),
                         [](const ::testing::TestParamInfo<KeyCase>& i) { return KeyCaseName(i.param); });

}  // namespace mirapps
