// pragread.h - a SQL Server or Sybase mirror read through the catalog
// commands (columns, keys, indexes, rels, ddl) on every table and view and
// compared with SQLite's own pragmas of its source (table_info, index_list
// and index_xinfo, foreign_key_list): a shop schema as applications write
// one and a larger generated schema, whose sizes and object numbers reach
// past a small test schema's.
#pragma once

#include "clirun.h"
#include "clitsv.h"
#include "envfix.h"
#include "kqtsqltype.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// A shop: addresses keyed by customer and label, an order table named by a
// keyword whose foreign key references that composite key, order items
// keyed by order and line, indexes (one descending column), a unique
// constraint and a view over a join. The mirror numbers tables by name, so
// address_types is object 1 and addresses, of ten columns, object 2.
inline const char kShopSchema[] =
    "CREATE TABLE customers (customer_id INTEGER PRIMARY KEY, email VARCHAR(120) NOT NULL UNIQUE,"
    " first_name VARCHAR(40) NOT NULL, last_name VARCHAR(40) NOT NULL, created_at DATETIME NOT NULL,"
    " status CHAR(1) NOT NULL DEFAULT 'A' CHECK (status IN ('A', 'C')));"
    "CREATE INDEX ix_customers_name ON customers (last_name, first_name);"
    "CREATE TABLE address_types (code CHAR(4) PRIMARY KEY, description VARCHAR(40) NOT NULL);"
    "CREATE TABLE addresses (customer_id INTEGER NOT NULL REFERENCES customers (customer_id),"
    " label VARCHAR(20) NOT NULL, address_type CHAR(4) NOT NULL REFERENCES address_types (code),"
    " street VARCHAR(80) NOT NULL, street2 VARCHAR(80), city VARCHAR(40) NOT NULL, country CHAR(2) NOT NULL,"
    " postcode VARCHAR(10), phone VARCHAR(20), is_default INTEGER NOT NULL DEFAULT 0,"
    " PRIMARY KEY (customer_id, label));"
    "CREATE INDEX ix_addresses_city ON addresses (country, city);"
    "CREATE TABLE products (product_id INTEGER PRIMARY KEY, sku CHAR(12) NOT NULL, name VARCHAR(100) NOT NULL,"
    " price DECIMAL(10,2) NOT NULL, weight_g INTEGER, CONSTRAINT uq_products_sku UNIQUE (sku));"
    "CREATE TABLE \"order\" (order_id INTEGER PRIMARY KEY, customer_id INTEGER NOT NULL,"
    " ship_label VARCHAR(20) NOT NULL, ordered_at DATETIME NOT NULL, total DECIMAL(12,2) NOT NULL DEFAULT 0,"
    " note TEXT, CONSTRAINT fk_order_ship FOREIGN KEY (customer_id, ship_label)"
    " REFERENCES addresses (customer_id, label));"
    "CREATE INDEX ix_order_customer ON \"order\" (customer_id, ordered_at DESC);"
    "CREATE TABLE order_items (order_id INTEGER NOT NULL REFERENCES \"order\" (order_id),"
    " line_no INTEGER NOT NULL, product_id INTEGER NOT NULL REFERENCES products (product_id),"
    " quantity INTEGER NOT NULL CHECK (quantity > 0), unit_price DECIMAL(10,2) NOT NULL,"
    " PRIMARY KEY (order_id, line_no));"
    "CREATE INDEX ix_items_product ON order_items (product_id);"
    "CREATE TABLE payments (payment_id INTEGER PRIMARY KEY, order_id INTEGER NOT NULL REFERENCES \"order\","
    " paid_at DATETIME NOT NULL, amount DECIMAL(12,2) NOT NULL, method VARCHAR(10) NOT NULL);"
    "CREATE TABLE shipments (order_id INTEGER NOT NULL REFERENCES \"order\" (order_id),"
    " shipment_no INTEGER NOT NULL, customer_id INTEGER NOT NULL, address_label VARCHAR(20) NOT NULL,"
    " shipped_at DATETIME, carrier VARCHAR(30), PRIMARY KEY (order_id, shipment_no),"
    " FOREIGN KEY (customer_id, address_label) REFERENCES addresses (customer_id, label));"
    "CREATE UNIQUE INDEX ux_shipments_carrier ON shipments (carrier, shipped_at);"
    "CREATE VIEW order_totals AS SELECT o.order_id, o.customer_id, SUM(i.quantity * i.unit_price) AS total"
    " FROM \"order\" o JOIN order_items i ON i.order_id = o.order_id GROUP BY o.order_id, o.customer_id;";

// `tables` tables t00, t01... of `columns` columns each (at least 8): a key
// of one to three columns (k0 INTEGER, k1 VARCHAR(12), k2 CHAR(3), by the
// table's number), a foreign key to the table before (p0... typed as its
// key), then columns of every type the shop uses, every third NOT NULL;
// `indexes` indexes on every tenth table and two on the others, of two or
// three columns, every other with a descending column, every fifth unique;
// a view over t01.
inline std::string GeneratedSchema(int tables, int columns, int indexes)
{
    static const char* const keyTypes[] = {"INTEGER", "VARCHAR(12)", "CHAR(3)"};
    const auto tableName = [](int t) {
        char name[16];
        std::snprintf(name, sizeof name, "t%02d", t);
        return std::string(name);
    };
    std::ostringstream sql;
    for (int t = 0; t < tables; ++t) {
        const std::string name = tableName(t);
        const int width = 1 + t % 3, parentWidth = t > 0 ? 1 + (t - 1) % 3 : 0;
        std::vector<std::string> cols, indexable;
        for (int k = 0; k < width; ++k)
            cols.push_back("k" + std::to_string(k) + " " + keyTypes[k] + " NOT NULL");
        for (int k = 0; k < parentWidth; ++k)
            cols.push_back("p" + std::to_string(k) + " " + keyTypes[k] + (k == 0 ? " NOT NULL" : ""));
        for (int c = static_cast<int>(cols.size()); c < columns; ++c) {
            const std::string col = "c" + std::to_string(c);
            std::string type;
            switch (c % 6) {
            case 0: type = "INTEGER"; break;
            case 1: type = "VARCHAR(" + std::to_string(1 + c * 7 % 60) + ")"; break;
            case 2: type = "CHAR(" + std::to_string(1 + c % 20) + ")"; break;
            case 3: type = "DECIMAL(" + std::to_string(1 + c % 18) + "," + std::to_string(c % 18 / 2) + ")"; break;
            case 4: type = "DATETIME"; break;
            default: type = "TEXT"; break;
            }
            cols.push_back(col + " " + type + (c % 3 == 0 ? " NOT NULL" : ""));
            if (c % 6 != 5)
                indexable.push_back(col);
        }
        std::string key, parentKey, refs;
        for (int k = 0; k < width; ++k)
            key += (k ? ", k" : "k") + std::to_string(k);
        for (int k = 0; k < parentWidth; ++k) {
            refs += (k ? ", p" : "p") + std::to_string(k);
            parentKey += (k ? ", k" : "k") + std::to_string(k);
        }
        sql << "CREATE TABLE " << name << " (";
        for (const std::string& c : cols)
            sql << c << ", ";
        sql << "PRIMARY KEY (" << key << ")";
        if (t > 0)
            sql << ", FOREIGN KEY (" << refs << ") REFERENCES " << tableName(t - 1) << " (" << parentKey << ")";
        sql << ");";
        const int count = t % 10 == 0 ? indexes : 2;
        const int n = static_cast<int>(indexable.size());
        for (int i = 0; i < count; ++i) {
            sql << "CREATE " << (i % 5 == 4 ? "UNIQUE " : "") << "INDEX " << name << "_ix" << i << " ON " << name
                << " (" << indexable[i % n] << ", " << indexable[(i + 3) % n] << (i % 2 ? " DESC" : "");
            if (i % 3 == 2)
                sql << ", " << indexable[(i + 7) % n];
            sql << ");";
        }
    }
    if (tables > 1)
        sql << "CREATE VIEW v_t01 AS SELECT k0, k1 FROM t01;";
    return sql.str();
}

// One table or view of the source in the terms of the catalog commands'
// --tsv fields, from SQLite's pragmas.
struct PragmaTable {
    std::string Name;
    bool View = false;
    std::vector<std::string> Columns;   // NO|NAME|TYPE|NULLABLE|KEYSEQ in order ("*": a type SQLite gives none)
    std::vector<std::string> Ddl;       // NAME|nulls in order
    std::vector<std::string> Keys;      // KEYSEQ|COLUMN in key order
    std::vector<std::string> Indexes;   // UNIQUE|COLUMNS, sorted
    std::vector<std::string> Rels;      // ROLE|OTHER|DEPENDENT_COLUMNS|PARENT_COLUMNS, sorted
};

// A column's catalog type from its declaration, in the terms of CatalogType:
// an INTEGER is a 32-bit int (precision 10), a DECIMAL a numeric of its
// precision and scale, a TEXT a LOB.
inline std::string DeclaredType(const std::string& decl)
{
    if (decl.empty())
        return "*";
    // Read as SQLite reads a type name (spaces and comments anywhere).
    const KqtTypeName t = KqtParseTypeName(decl);
    const std::string& w = t.words;
    const auto number = [&](size_t k) { return k < t.numbers.size() ? t.numbers[k] : std::string("0"); };
    if (!t.problem.empty())
        return "? " + decl;
    if (w == "INTEGER")
        return "NUMERIC(10,0)";
    if (w == "DATETIME")
        return "DATETIME";
    if (w == "TEXT")
        return "LOB";
    if (w == "DECIMAL" && t.numbers.size() == 2)
        return "NUMERIC(" + number(0) + "," + number(1) + ")";
    if ((w == "CHAR" || w == "VARCHAR") && t.numbers.size() == 1)
        return w + "(" + number(0) + ")";
    return "? " + decl;   // no type the test's schemas declare
}

// The type of a `catalog columns --tsv` row as DeclaredType writes it.
inline std::string CatalogType(const std::map<std::string, std::string>& row)
{
    const std::string& type = row.at("TYPE");
    if (type == "CHAR" || type == "VARCHAR")
        return type + "(" + row.at("LENGTH") + ")";
    if (type == "NUMERIC")
        return type + "(" + row.at("PRECISION") + "," + row.at("SCALE") + ")";
    return type;
}

// The rows of a statement on `db` (with its text parameter `arg`, if it has
// one), each a vector of its fields as text.
inline std::vector<std::vector<std::string>> PragmaRows(sqlite3* db, const char* sql, const std::string& arg = "")
{
    std::vector<std::vector<std::string>> rows;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
        return rows;
    if (sqlite3_bind_parameter_count(st) > 0)
        sqlite3_bind_text(st, 1, arg.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            const auto* v = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            row.emplace_back(v ? v : "");
        }
        rows.push_back(row);
    }
    sqlite3_finalize(st);
    return rows;
}

inline std::string Joined(const std::vector<std::string>& v)
{
    std::string out;
    for (const std::string& s : v)
        out += (out.empty() ? "" : ",") + s;
    return out;
}

// The key columns of `table` in key order.
inline std::vector<std::string> PragmaKey(sqlite3* db, const std::string& table)
{
    std::vector<std::string> key;
    for (const auto& r : PragmaRows(db, "SELECT name FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk", table))
        key.push_back(r[0]);
    return key;
}

// Every table and view of the source `src` as its pragmas give it; index
// columns descending only where the release holds them (`descending`).
inline std::vector<PragmaTable> FromPragmas(const std::string& src, bool descending)
{
    std::vector<PragmaTable> out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(src.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return out;
    }
    for (const auto& o : PragmaRows(db, "SELECT name, type = 'view' FROM sqlite_schema WHERE type IN ('table', 'view')"
                                        " AND name NOT LIKE 'sqlite%' ORDER BY name")) {
        PragmaTable t;
        t.Name = o[0];
        t.View = o[1] == "1";
        for (const auto& c :
             PragmaRows(db, "SELECT cid + 1, name, upper(type), \"notnull\" OR pk > 0, pk FROM pragma_table_info(?)",
                        t.Name)) {
            const std::string nulls = c[3] == "1" ? "NO" : "YES";
            t.Columns.push_back(c[0] + "|" + c[1] + "|" + DeclaredType(c[2]) + "|" + nulls + "|" +
                                (c[4] == "0" ? "" : c[4]));
            t.Ddl.push_back(c[1] + "|" + (c[3] == "1" ? "N" : "Y"));
        }
        if (!t.View) {
            const std::vector<std::string> key = PragmaKey(db, t.Name);
            for (size_t k = 0; k < key.size(); ++k)
                t.Keys.push_back(std::to_string(k + 1) + "|" + key[k]);
            bool keyIndex = false;
            for (const auto& i : PragmaRows(db, "SELECT name, \"unique\", origin FROM pragma_index_list(?)", t.Name)) {
                std::vector<std::string> cols;
                for (const auto& x : PragmaRows(db, "SELECT name, \"desc\" FROM pragma_index_xinfo(?) WHERE key = 1"
                                                    " ORDER BY seqno", i[0]))
                    cols.push_back(x[0] + (x[1] == "1" && descending ? " DESC" : " ASC"));
                t.Indexes.push_back(std::string(i[1] == "1" ? "YES" : "NO") + "|" + Joined(cols));
                keyIndex = keyIndex || i[2] == "pk";
            }
            // A rowid key (INTEGER PRIMARY KEY) has no index in SQLite: the mirror makes its own.
            if (!keyIndex && !key.empty()) {
                std::vector<std::string> cols;
                for (const std::string& k : key)
                    cols.push_back(k + " ASC");
                t.Indexes.push_back("YES|" + Joined(cols));
            }
        }
        out.push_back(t);
    }
    // Each foreign key on both of its tables, its parent side the parent's
    // key where it names no columns.
    for (PragmaTable& dep : out)
        for (const auto& id : PragmaRows(db, "SELECT DISTINCT id FROM pragma_foreign_key_list(?)", dep.Name)) {
            std::vector<std::string> from, to;
            std::string parent;
            for (const auto& f : PragmaRows(db, ("SELECT \"table\", \"from\", \"to\" FROM pragma_foreign_key_list(?)"
                                                 " WHERE id = " + id[0] + " ORDER BY seq").c_str(), dep.Name)) {
                parent = f[0];
                from.push_back(f[1]);
                to.push_back(f[2]);
            }
            if (to[0].empty())
                to = PragmaKey(db, parent);
            const std::string pair = Joined(from) + "|" + Joined(to);
            dep.Rels.push_back("dependent|" + parent + "|" + pair);
            for (PragmaTable& par : out)
                if (par.Name == parent)
                    par.Rels.push_back("parent|" + dep.Name + "|" + pair);
        }
    sqlite3_close(db);
    for (PragmaTable& t : out) {
        std::sort(t.Indexes.begin(), t.Indexes.end());
        std::sort(t.Rels.begin(), t.Rels.end());
    }
    return out;
}

// The column rows of `catalog columns --tsv` as PragmaTable's, the type
// "*" where the source declares none; a view's without the key positions
// catalog services takes over from the table it reads (SQLite knows none).
inline std::vector<std::string> CatalogColumns(const std::string& out, const PragmaTable& t)
{
    std::vector<std::string> got;
    const auto rows = Tsv(out);
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& r = rows[i];
        const bool untyped = i < t.Columns.size() && t.Columns[i].find("|*|") != std::string::npos;
        got.push_back(r.at("NO") + "|" + r.at("NAME") + "|" + (untyped ? "*" : CatalogType(r)) + "|" +
                      r.at("NULLABLE") + "|" + (t.View ? "" : r.at("KEYSEQ")));
    }
    return got;
}

// The relationships of `catalog rels --tsv` as PragmaTable's.
inline std::vector<std::string> CatalogRels(const std::string& out)
{
    std::vector<std::string> got;
    for (const auto& r : Tsv(out)) {
        const std::string& other = r.at("OTHER");
        got.push_back(r.at("ROLE") + "|" + other.substr(other.rfind('.') + 1) + "|" + r.at("DEPENDENT_COLUMNS") + "|" +
                      r.at("PARENT_COLUMNS"));
    }
    std::sort(got.begin(), got.end());
    return got;
}

// The columns of `catalog ddl` (its "    column NAME ... nulls=X" lines) as
// PragmaTable's.
inline std::vector<std::string> DdlColumns(const std::string& out)
{
    std::vector<std::string> got;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, 11, "    column ") != 0)
            continue;
        const size_t end = line.find(' ', 11), nulls = line.find(" nulls=");
        if (end != std::string::npos && nulls != std::string::npos)
            got.push_back(line.substr(11, end - 11) + "|" + line.substr(nulls + 7, 1));
    }
    return got;
}

// A family's mirror of a source compared with the source's pragmas.
class PragmaReadTest : public EnvTest {
protected:
    HomeSession vym_{home_};   // the tests' commands, in one vym
    // "sqlserver" or "sybase", the release's name, whether it holds
    // descending key columns.
    virtual std::string Dbms() const = 0;
    virtual std::string Release() const = 0;
    virtual bool Descending() const = 0;

    // `schema` written to a source, mirrored as alias A; its tables.
    std::vector<PragmaTable> Mirror(const std::string& schema)
    {
        const std::string src = home_ + "/src.sqlite", out = home_ + "/mirror.sqlite";
        EXPECT_EQ(SqliteRun(src, schema), "");
        const std::string rel = " --dbms " + Dbms() + " --release " + Release();
        CliRun r = MirrorFixtureBy(vym_.Runner(), rel, src, out);
        EXPECT_EQ(r.Exit, 0) << r.Output;
        r = vym_.Run("alias add A" + rel + " --fixture " + ShellWord(out));
        EXPECT_EQ(r.Exit, 0) << r.Output;
        return FromPragmas(src, Descending());
    }
    // The output of `catalog COMMAND A dbo.TABLE`, which must succeed
    // without a word on standard error (which comes first).
    std::string Read(const std::string& command, const PragmaTable& t, const char* tsv = " --tsv")
    {
        CliRun r = vym_.Run("catalog " + command + " A " + ShellWord("dbo." + t.Name) + tsv);
        EXPECT_EQ(r.Exit, 0) << command << ": " << r.Output;
        // A view over a join: its columns say that its key cannot be read
        // (the view parser reads no join), and nothing else.
        if (t.View && command == "columns" && r.Output.rfind("vym: warning: the key of view ", 0) == 0) {
            EXPECT_NE(r.Output.find("(JOIN: "), std::string::npos) << r.Output;
            r.Output = RowsOnly(r.Output);
        }
        EXPECT_EQ(r.Output.find("vym: "), std::string::npos) << command << ": " << r.Output;
        return r.Exit == 0 ? r.Output : "";
    }
    // Every command's answer on every table and view.
    void ExpectAsPragmas(const std::vector<PragmaTable>& tables)
    {
        ASSERT_FALSE(tables.empty());
        for (const PragmaTable& t : tables) {
            SCOPED_TRACE(t.Name);
            EXPECT_EQ(CatalogColumns(Read("columns", t), t), t.Columns);
            if (t.View)   // a view over a join has no key, index or relationship the view parser reads
                continue;
            EXPECT_EQ(Pick(Read("keys", t), {"KEYSEQ", "COLUMN"}, false), t.Keys);
            EXPECT_EQ(Pick(Read("indexes", t), {"UNIQUE", "COLUMNS"}, true), t.Indexes);
            EXPECT_EQ(CatalogRels(Read("rels", t)), t.Rels);
            EXPECT_EQ(DdlColumns(Read("ddl", t, "")), t.Ddl);
        }
    }
};
