// clitsv.h - what the end-to-end suites of the catalog drivers share: the
// source schemas (an order-entry schema and one of more shapes), the rows
// of a `vym ... --tsv` output (maps from the header's names, chosen fields
// of every row joined), SQLite's own foreign keys of a source table and one
// table or view of a mirror compared with its source.
#pragma once

#include "clirun.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// The rows of a --tsv output as maps from the header's names.
inline std::vector<std::map<std::string, std::string>> Tsv(const std::string& out)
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

// A listing without the lines said on standard error ("vym: ...", such as
// the warning of a view whose key the view parser cannot read): the rows.
inline std::string RowsOnly(const std::string& out)
{
    std::istringstream in(out);
    std::string line, rows;
    while (std::getline(in, line))
        if (line.rfind("vym: ", 0) != 0)
            rows += line + "\n";
    return rows;
}

// Chosen fields of every row, joined; sorted when the order does not matter.
inline std::vector<std::string> Pick(const std::string& out, const std::vector<std::string>& fields, bool sorted)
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

struct SourceSchema {
    const char* name;
    const char* sql;
};
inline const SourceSchema kSchemas[] = {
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
     "CREATE TABLE regions (country CHAR(2) NOT NULL, code CHAR(3) NOT NULL, label VARCHAR(40) DEFAULT 'x',"
     " PRIMARY KEY (country, code), UNIQUE (label));"
     "CREATE TABLE stores (id INTEGER PRIMARY KEY AUTOINCREMENT, country CHAR(2), code CHAR(3),"
     " opened DATETIME, size REAL CHECK (size > 0), FOREIGN KEY (country, code) REFERENCES regions (country, code));"
     // BOOLEAN NOT NULL: the Sybase releases hold a BIT only NOT NULL.
     "CREATE TABLE notes (n NUMERIC(9,2), seen BIGINT, done BOOLEAN NOT NULL, body BLOB);"
     "CREATE INDEX stores_size ON stores (size DESC);"
     "CREATE VIEW store_regions AS SELECT s.id, r.label FROM stores s JOIN regions r ON r.code = s.code;"},
};

// SQLite's own foreign keys of `table` in the source `src`: "parent:column"
// by key, sorted.
inline std::vector<std::string> SourceRels(const std::string& src, const std::string& table)
{
    std::vector<std::string> got;
    sqlite3* db = nullptr;
    sqlite3_open(src.c_str(), &db);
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

// The rows of `cols` (`catalog columns --tsv` of `table` through the ODBC
// alias of the SQLite source `src`) with each column that SQLite's driver
// widens to a BIGINT (every INTEGER, so that no 64-bit value wraps) but the
// schema declares with no BIG in its type given back as the 32-bit INTEGER
// a mirror makes of that declaration (NATIVE 4, PRECISION 10).
inline std::vector<std::map<std::string, std::string>> AsDeclared(const std::string& cols, const std::string& src,
                                                                  const std::string& table)
{
    std::map<std::string, std::string> declared;
    sqlite3* db = nullptr;
    sqlite3_open(src.c_str(), &db);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT name, upper(type) FROM pragma_table_info(?)", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(st) == SQLITE_ROW)
        declared[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] =
            reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    sqlite3_finalize(st);
    sqlite3_close(db);
    std::vector<std::map<std::string, std::string>> rows = Tsv(cols);
    for (std::map<std::string, std::string>& row : rows) {
        const std::string& type = declared[row["NAME"]];
        if (row["NATIVE"] == "-5" && type.find("INT") != std::string::npos && type.find("BIG") == std::string::npos) {
            row["NATIVE"] = "4";
            row["PRECISION"] = "10";
        }
    }
    return rows;
}

// The source schema written to NAME.sqlite in `home`, its mirror for
// `release` (" --dbms informix --release 9.21") with `options` as the
// alias `alias`, and the source itself as the ODBC alias SRC: "" and the
// source's path in *src, or what failed. The vym commands go through
// `run` (a command line's CliRun: a test's HomeSession, say).
template <class Run>
std::string BuildEndToEndBy(Run run, const std::string& home, const SourceSchema& s, const std::string& release,
                            const std::string& options, const std::string& alias, std::string* src)
{
    *src = home + "/" + s.name + ".sqlite";
    sqlite3* db = nullptr;
    if (sqlite3_open(src->c_str(), &db) != SQLITE_OK)
        return "cannot open " + *src;
    char* err = nullptr;
    std::string why = sqlite3_exec(db, s.sql, nullptr, nullptr, &err) == SQLITE_OK ? "" : err ? err : "schema";
    sqlite3_free(err);
    sqlite3_close(db);
    if (!why.empty())
        return why;
    const std::string out = home + "/" + s.name + "-" + alias + ".sqlite";
    CliRun r = MirrorFixtureBy(run, release + options, *src, out);
    if (r.Exit != 0)
        return "fixture mirror" + release + options + ": " + r.Output;
    for (const std::string& args : {"alias add " + alias + release + " --fixture '" + out + "'",
                                    "alias add SRC --odbc 'Driver=SQLite3;Database=" + *src + "'"}) {
        r = run(args);
        if (r.Exit != 0)
            return args + ": " + r.Output;
    }
    return "";
}

// The relationships of `vym catalog rels --tsv` in which table `name`
// depends (a self reference once): "parent:column" by key column, sorted,
// as SourceRels gives them.
inline std::vector<std::string> DependentRels(const std::string& out, const std::string& name)
{
    std::vector<std::string> rels;
    for (const auto& row : Tsv(out)) {
        std::string other = row.at("OTHER");
        other = other.substr(other.rfind('.') + 1);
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
    return rels;
}

// Index rows with every key column taken as ascending, sorted: for sources
// whose ODBC driver reports no order.
inline std::vector<std::string> Ascending(std::vector<std::string> v)
{
    for (std::string& w : v)
        for (size_t at; (at = w.find(" DESC")) != std::string::npos;)
            w.replace(at, 5, " ASC");
    std::sort(v.begin(), v.end());
    return v;
}

// The tables and views of `vym catalog tables --tsv` as "NAME|TYPE",
// sorted, without SQLite's own tables.
inline std::vector<std::string> SchemaTables(const std::string& out)
{
    std::vector<std::string> tables = Pick(out, {"NAME", "TYPE"}, true);
    tables.erase(std::remove_if(tables.begin(), tables.end(),
                                [](const std::string& t) { return t.compare(0, 7, "sqlite_") == 0; }),
                 tables.end());
    return tables;
}

// The fields of `vym catalog columns --tsv` a mirror is compared by: the
// column number, name and nullability, and a table's key positions.
inline std::vector<std::string> ColumnFields(bool view)
{
    std::vector<std::string> fields{"NO", "NAME", "NULLABLE"};
    if (!view)
        fields.push_back("KEYSEQ");
    return fields;
}

// Column rows of ColumnFields(false) with every key column NOT NULL: SQLite
// reports a rowid key (INTEGER PRIMARY KEY) as nullable, which no product's
// catalog holds.
inline std::vector<std::string> KeysNotNull(std::vector<std::string> rows)
{
    for (std::string& r : rows) {
        const size_t key = r.rfind('|'), nullable = r.rfind('|', key - 1);
        if (key != std::string::npos && key + 1 < r.size() && nullable != std::string::npos)
            r.replace(nullable + 1, key - nullable - 1, "NO");
    }
    return rows;
}

// `run(ARGS)` (the test's vym batch, say) for a command that reads the
// source `src` through its ODBC alias: its output, "" when it fails, taken
// once (SourceAnswer).
template <class Run>
std::string SourceRead(Run run, const std::string& src, const std::string& args)
{
    const auto output = [&run](const std::string& a) {
        CliRun r = run(a);
        return r.Exit == 0 ? r.Output : std::string();
    };
    return SourceAnswer(output, src, args);
}

// Table or view `name` as `alias` reads it under `creator`, compared with
// the source (the ODBC alias SRC) through `run` (a command's output, "" when
// it fails): its columns in order with their nullability (a table's with
// their key positions), and a table's key columns in key order, its indexes'
// uniqueness and key columns (every one ascending, as the source's ODBC
// driver reports no order) and the relationships in which it depends. The
// two columns outputs in *cols and *srcCols, for the family's type checks.
template <class Run>
void ExpectReadsAsSource(Run run, const std::string& alias, const std::string& creator, const std::string& name,
                         bool view, const std::string& src, std::string* cols, std::string* srcCols)
{
    const std::vector<std::string> fields = ColumnFields(view);
    const std::string as = alias + " " + creator + "." + name + " --tsv", source = "SRC main." + name + " --tsv";
    *cols = RowsOnly(run("catalog columns " + as));
    *srcCols = RowsOnly(SourceAnswer(run, src, "catalog columns " + source));
    ASSERT_FALSE(cols->empty());
    const std::vector<std::string> srcFields = Pick(*srcCols, fields, false);
    EXPECT_EQ(Pick(*cols, fields, false), view ? srcFields : KeysNotNull(srcFields));
    if (view)
        return;
    EXPECT_EQ(Pick(run("catalog keys " + as), {"KEYSEQ", "COLUMN"}, false),
              Pick(SourceAnswer(run, src, "catalog keys " + source), {"KEYSEQ", "COLUMN"}, false));
    EXPECT_EQ(Ascending(Pick(run("catalog indexes " + as), {"UNIQUE", "COLUMNS"}, true)),
              Ascending(Pick(SourceAnswer(run, src, "catalog indexes " + source), {"UNIQUE", "COLUMNS"}, true)));
    EXPECT_EQ(DependentRels(run("catalog rels " + as), name), SourceRels(src, name));
}
