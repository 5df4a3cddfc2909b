// SQL Server end to end over the three releases: `vym fixture mirror` of an
// order-entry schema and of a second schema with more shapes, `vym alias
// add`, and `vym catalog tables|columns|keys|indexes --tsv` compared with the
// same commands on an ODBC alias of the source: the same tables and views,
// columns in order with their nullability and key positions, their types
// through the release's mapping (a BIGINT is 2000's bigint and the older
// releases' decimal(19,0)), key columns in
// order, indexes with their uniqueness and key columns (2000 with the
// descending order SQLite declares, which the source's ODBC driver does not
// report; 7.0 and 6.5 keep none); relationships compared with SQLite's own
// list, since the ODBC driver lists none.
#include "clirun.h"
#include "mssfix.h"

#include <algorithm>
#include <map>
#include <sstream>

namespace {

// The rows of a --tsv output as maps from the header's names.
std::vector<std::map<std::string, std::string>> Tsv(const std::string& out)
{
    std::vector<std::map<std::string, std::string>> rows;
    std::istringstream in(out);
    std::string line;
    std::vector<std::string> head;
    auto split = [](const std::string& l) {
        std::vector<std::string> f;
        std::string cur;
        for (char ch : l) {
            if (ch == '\t') {
                f.push_back(cur);
                cur.clear();
            } else {
                cur += ch;
            }
        }
        f.push_back(cur);
        return f;
    };
    while (std::getline(in, line)) {
        std::vector<std::string> f = split(line);
        if (head.empty()) {
            head = f;
            continue;
        }
        std::map<std::string, std::string> row;
        for (size_t i = 0; i < head.size() && i < f.size(); ++i)
            row[head[i]] = f[i];
        rows.push_back(row);
    }
    return rows;
}

// Chosen fields of every row, joined; sorted when the order does not matter.
std::vector<std::string> Pick(const std::string& out, const std::vector<std::string>& fields, bool sorted)
{
    std::vector<std::string> got;
    for (const auto& row : Tsv(out)) {
        std::string s;
        for (const std::string& f : fields) {
            auto it = row.find(f);
            s += (s.empty() ? "" : "|") + (it == row.end() ? std::string("?") : it->second);
        }
        got.push_back(s);
    }
    if (sorted)
        std::sort(got.begin(), got.end());
    return got;
}

using Row = std::map<std::string, std::string>;

// A source column's type as the mirror of release `ver` must give it, from
// what the ODBC alias reports (SQLite's ODBC driver reports CHAR as VARCHAR,
// a BLOB as BINARY and every REAL, FLOAT and NUMERIC as a double).
std::string Mapped(uint8_t ver, const Row& src)
{
    const std::string& cls = src.at("TYPE");
    const int native = std::stoi(src.at("NATIVE"));
    if (cls == "CHAR" || cls == "VARCHAR")
        return "TEXT " + src.at("LENGTH");   // char or varchar of the same length
    if (cls == "BINARY")
        return "LOB";   // image
    if (cls == "NUMERIC" && native == 4)
        return "NUMERIC int";
    if (cls == "NUMERIC" && native == -5)
        return ver == 26 ? "NUMERIC bigint" : "NUMERIC decimal(19,0)";
    return cls;   // NUMERIC (float or decimal), DATETIME, BIT, LOB
}

// The mirror's column type in the terms of Mapped.
std::string Given(const Row& mss)
{
    const std::string& cls = mss.at("TYPE");
    const int native = std::stoi(mss.at("NATIVE"));
    if (cls == "CHAR" || cls == "VARCHAR")
        return "TEXT " + mss.at("LENGTH");
    if (cls == "NUMERIC" && native == 4)
        return "NUMERIC int";
    if (cls == "NUMERIC" && native == -5)
        return "NUMERIC bigint";
    if (cls == "NUMERIC" && native == 3 && mss.at("PRECISION") == "19" && mss.at("SCALE") == "0")
        return "NUMERIC decimal(19,0)";
    return cls;
}

// Each column's name and type: the source's through the release's mapping.
std::vector<std::string> Types(const std::string& out, uint8_t sourceOf)
{
    std::vector<std::string> got;
    for (const Row& row : Tsv(out))
        got.push_back(row.at("NAME") + " " + (sourceOf ? Mapped(sourceOf, row) : Given(row)));
    return got;
}

struct SourceSchema {
    const char* name;
    const char* sql;
};
const SourceSchema kSchemas[] = {
    {"orderentry",
     "CREATE TABLE customers (id INTEGER PRIMARY KEY, name VARCHAR(40) NOT NULL,"
     " referrer INTEGER REFERENCES customers(id), email VARCHAR(60));"
     "CREATE UNIQUE INDEX cust_email ON customers (email);"
     "CREATE TABLE orders (id INTEGER NOT NULL, placed DATE, customer_id INTEGER NOT NULL REFERENCES customers(id),"
     " PRIMARY KEY (id DESC));"
     "CREATE INDEX orders_by_date ON orders (placed DESC, id);"
     "CREATE TABLE order_lines (order_id INTEGER NOT NULL REFERENCES orders(id) ON DELETE CASCADE,"
     " line_no INTEGER NOT NULL, qty INTEGER CHECK (qty > 0), PRIMARY KEY (order_id, line_no));"
     "CREATE VIEW big_orders AS SELECT id, customer_id FROM orders WHERE id > 100;"},
    {"shapes",
     "CREATE TABLE regions (country CHAR(2) NOT NULL, code CHAR(3) NOT NULL, label TEXT DEFAULT 'x',"
     " PRIMARY KEY (country, code), UNIQUE (label));"
     "CREATE TABLE stores (id INTEGER PRIMARY KEY AUTOINCREMENT, country CHAR(2), code CHAR(3),"
     " opened DATETIME, size REAL CHECK (size > 0), FOREIGN KEY (country, code) REFERENCES regions (country, code));"
     "CREATE TABLE notes (n NUMERIC(9,2), seen BIGINT, done BOOLEAN, body BLOB);"
     "CREATE INDEX stores_size ON stores (size DESC);"
     "CREATE VIEW store_regions AS SELECT s.id, r.label FROM stores s JOIN regions r ON r.code = s.code;"},
};

class MssEndToEnd : public MssTest {
protected:
    // The schema written, its mirror and both aliases added.
    void Build(const SourceSchema& s)
    {
        const std::string src = home_ + "/" + s.name + ".sqlite";
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(src.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, s.sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
        const std::string out = home_ + "/" + s.name + "-mss.sqlite";
        const std::string rel = std::string(" --dbms sqlserver --release ") + Rel().Name;
        CliRun r = RunVym(home_, "fixture mirror" + rel + " '" + src + "' '" + out + "'");
        ASSERT_EQ(r.Exit, 0) << r.Output;
        r = RunVym(home_, "alias add MSS" + rel + " --fixture '" + out + "'");
        ASSERT_EQ(r.Exit, 0) << r.Output;
        r = RunVym(home_, "alias add SRC --odbc 'Driver=SQLite3;Database=" + src + "'");
        ASSERT_EQ(r.Exit, 0) << r.Output;
        src_ = src;
    }
    // The output of a command that succeeds; "" for one that fails (a table
    // without a key), so that both sides compare alike.
    std::string Run(const std::string& args)
    {
        CliRun r = RunVym(home_, args);
        return r.Exit == 0 ? r.Output : "";
    }
    // SQLite's own foreign keys of `table`: "dependent->parent" column pairs by key.
    std::vector<std::string> SourceRels(const std::string& table)
    {
        std::vector<std::string> got;
        sqlite3* db = nullptr;
        sqlite3_open(src_.c_str(), &db);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT \"table\", \"from\", \"to\" FROM pragma_foreign_key_list(?) ORDER BY id, seq", -1,
                           &st, nullptr);
        sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW)
            got.push_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) + ":" +
                          reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
        sqlite3_finalize(st);
        sqlite3_close(db);
        std::sort(got.begin(), got.end());
        return got;
    }
};

TEST_P(MssEndToEnd, MirrorReadsAsTheSource)
{
    for (const SourceSchema& s : kSchemas) {
        SCOPED_TRACE(s.name);
        RunVym(home_, "alias remove MSS");
        RunVym(home_, "alias remove SRC");
        Build(s);
        // Tables and views.
        // SQLite's own tables are not the schema's.
        std::vector<std::string> tables = Pick(Run("catalog tables SRC --tsv"), {"NAME", "TYPE"}, true);
        tables.erase(std::remove_if(tables.begin(), tables.end(),
                                    [](const std::string& t) { return t.compare(0, 7, "sqlite_") == 0; }),
                     tables.end());
        ASSERT_FALSE(tables.empty());
        EXPECT_EQ(Pick(Run("catalog tables MSS --tsv"), {"NAME", "TYPE"}, true), tables);
        for (const std::string& t : tables) {
            const std::string name = t.substr(0, t.find('|'));
            SCOPED_TRACE(name);
            // Columns in order with nullability (a table's with their key positions).
            const bool view = t.find("|VIEW") != std::string::npos;
            std::vector<std::string> fields{"NO", "NAME", "NULLABLE"};
            if (!view)
                fields.push_back("KEYSEQ");
            const std::string mssCols = Run("catalog columns MSS dbo." + name + " --tsv");
            const std::string srcCols = Run("catalog columns SRC main." + name + " --tsv");
            ASSERT_FALSE(mssCols.empty());
            EXPECT_EQ(Pick(mssCols, fields, false), Pick(srcCols, fields, false));
            // Their types through the release's mapping.
            EXPECT_EQ(Types(mssCols, 0), Types(srcCols, Rel().Ver));
            if (view)
                continue;
            // Key columns in key order.
            EXPECT_EQ(Pick(Run("catalog keys MSS dbo." + name + " --tsv"), {"KEYSEQ", "COLUMN"}, false),
                      Pick(Run("catalog keys SRC main." + name + " --tsv"), {"KEYSEQ", "COLUMN"}, false));
            // Indexes: uniqueness and key columns (the names are the mirror's).
            // The ODBC driver of the source reports no descending order, 7.0
            // and 6.5 keep none: the order is compared as SQLite declares it below.
            auto ascending = [](std::vector<std::string> v) {
                for (std::string& w : v)
                    for (size_t at; (at = w.find(" DESC")) != std::string::npos;)
                        w.replace(at, 5, " ASC");
                std::sort(v.begin(), v.end());
                return v;
            };
            const std::string mssIdx = Run("catalog indexes MSS dbo." + name + " --tsv");
            EXPECT_EQ(ascending(Pick(mssIdx, {"UNIQUE", "COLUMNS"}, true)),
                      ascending(Pick(Run("catalog indexes SRC main." + name + " --tsv"), {"UNIQUE", "COLUMNS"}, true)));
            if (name == "orders" || name == "stores") {
                EXPECT_EQ(mssIdx.find(name == "orders" ? "placed DESC,id ASC" : "size DESC") != std::string::npos,
                          Rel().Ver == 26)
                    << mssIdx;
            }
            // Relationships in which the table depends: parent and dependent columns.
            std::vector<std::string> rels;
            for (const auto& row : Tsv(Run("catalog rels MSS dbo." + name + " --tsv"))) {
                std::string other = row.at("OTHER");
                other = other.substr(other.rfind('.') + 1);
                // A self reference is listed once.
                if (row.at("ROLE") != "dependent" && other != name)
                    continue;
                std::string deps = row.at("DEPENDENT_COLUMNS");
                for (size_t from = 0;;) {
                    size_t comma = deps.find(',', from);
                    rels.push_back(other + ":" + deps.substr(from, comma - from));
                    if (comma == std::string::npos)
                        break;
                    from = comma + 1;
                }
            }
            std::sort(rels.begin(), rels.end());
            rels.erase(std::unique(rels.begin(), rels.end()), rels.end());
            EXPECT_EQ(rels, SourceRels(name));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Releases, MssEndToEnd, ::testing::ValuesIn(kMssReleases), MssParamName);

}  // namespace
