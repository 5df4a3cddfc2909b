// Mirror catalogs: a SQLite schema written as a family's catalog equals what
// SQLite's pragmas say of it; types per release; names too long refused by
// name; an existing OUT or a bad SRC leaves nothing written.
#include "clirun.h"
#include "prcfix.h"
#include "mirint.h"
#include "vymmirror.h"

#include <sys/stat.h>

#include <fstream>

namespace {

// Rows of a query, each as its columns joined by '|'.
std::vector<std::string> Rows(sqlite3* db, const std::string& sql, const std::string& arg = "")
{
    std::vector<std::string> out;
    sqlite3_stmt* s = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sql << sqlite3_errmsg(db);
    if (!arg.empty())
        sqlite3_bind_text(s, 1, arg.c_str(), -1, SQLITE_TRANSIENT);
    while (s && sqlite3_step(s) == SQLITE_ROW) {
        std::string r;
        for (int i = 0; i < sqlite3_column_count(s); ++i) {
            const unsigned char* t = sqlite3_column_text(s, i);
            r += (i ? "|" : "") + std::string(t ? reinterpret_cast<const char*>(t) : "NULL");
        }
        out.push_back(r);
    }
    sqlite3_finalize(s);
    return out;
}

const char kSchema[] = R"(
CREATE TABLE "Order Lines" ("Order Id" INTEGER NOT NULL, "Line No" INTEGER NOT NULL, Item VARCHAR(40) DEFAULT 'x',
    Qty DECIMAL(9,2), PRIMARY KEY ("Order Id", "Line No"),
    FOREIGN KEY ("Order Id") REFERENCES Orders ON DELETE CASCADE);
CREATE TABLE Orders (Id INTEGER PRIMARY KEY, Parent INTEGER REFERENCES Orders (Id) ON DELETE SET NULL,
    Code CHAR(8) UNIQUE, "Placed At" TIMESTAMP);
CREATE UNIQUE INDEX "Ix Code" ON Orders (Code DESC, Id);
CREATE VIEW "Big Orders" AS SELECT Id, Code FROM Orders WHERE Id > 10;
CREATE TRIGGER TrgOrders AFTER INSERT ON Orders BEGIN SELECT 1; END;
)";

class MirrorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/vymmirror-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        src_ = dir_ + "/src.sqlite";
        out_ = dir_ + "/out.sqlite";
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(src_.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    bool Mirror(const char* family, const char* release, std::string* why, const std::string& src = "")
    {
        const vymmirror::Release* r = vymmirror::FindRelease(family, release, why);
        vymmirror::Model m;
        return r && vymmirror::ReadModel(src.empty() ? src_ : src, &m, why) &&
               vymmirror::WriteMirror(m, *r, "VYM", "VYMCAT", out_, why);
    }
    std::string dir_, src_, out_;
};

TEST_F(MirrorTest, RoundTripEqualsSqlitesPragmas)
{
    std::string why;
    ASSERT_TRUE(Mirror("sqlserver", "2000", &why)) << why;
    vymprocs::FixtureInfo info;
    ASSERT_TRUE(vymprocs::ReadFixtureInfo(out_, &info, &why)) << why;
    EXPECT_EQ(info.family, 'G');
    EXPECT_EQ(info.release, 26);
    EXPECT_EQ(info.owner, "VYMCAT");
    EXPECT_EQ(info.creator, "VYM");

    sqlite3 *src = nullptr, *out = nullptr;
    ASSERT_EQ(sqlite3_open_v2(src_.c_str(), &src, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_open_v2(out_.c_str(), &out, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    for (const char* t : {"Order Lines", "Orders", "Big Orders"}) {
        EXPECT_EQ(Rows(src, "SELECT cid + 1, name, \"notnull\" = 0 AND pk = 0, dflt_value, pk FROM pragma_table_info(?)", t),
                  Rows(out, "SELECT col_no, c.name, nullable, default_text, pk_pos FROM cat_column c JOIN cat_object o "
                            "USING (obj_id) WHERE o.name = ? ORDER BY col_no", t))
            << t;
        EXPECT_EQ(Rows(src, "SELECT \"table\", \"from\", coalesce(\"to\", 'Id'), on_delete, on_update FROM "
                            "pragma_foreign_key_list(?) ORDER BY id DESC, seq", t),
                  Rows(out, "SELECT p.name, dc.name, pc.name, delete_rule, update_rule FROM cat_fkey f "
                            "JOIN cat_object o ON o.obj_id = f.obj_id JOIN cat_object p ON p.obj_id = f.ref_obj_id "
                            "JOIN cat_fkey_col k ON k.fk_id = f.fk_id "
                            "JOIN cat_column dc ON dc.obj_id = f.obj_id AND dc.col_no = k.col_no "
                            "JOIN cat_column pc ON pc.obj_id = f.ref_obj_id AND pc.col_no = k.ref_col_no "
                            "WHERE o.name = ? ORDER BY f.fk_id, k.seq", t))
            << t;
        EXPECT_EQ(Rows(src, "SELECT \"unique\", origin, (SELECT group_concat(name || ':' || \"desc\", ',') FROM "
                            "pragma_index_xinfo(l.name) WHERE key = 1) FROM pragma_index_list(?) l ORDER BY name", t),
                  Rows(out, "SELECT is_unique, origin, (SELECT group_concat(c.name || ':' || descending, ',') FROM "
                            "cat_index_col ic JOIN cat_column c ON c.obj_id = x.obj_id AND c.col_no = ic.col_no "
                            "WHERE ic.idx_id = x.idx_id) FROM cat_index x JOIN cat_object o USING (obj_id) "
                            "WHERE o.name = ? ORDER BY idx_id", t))
            << t;
    }
    EXPECT_EQ(Rows(out, "SELECT type, view_text FROM cat_object WHERE name = 'Big Orders'"),
              std::vector<std::string>{"V|SELECT Id, Code FROM Orders WHERE Id > 10"});
    EXPECT_EQ(Rows(out, "SELECT name FROM cat_trigger"), std::vector<std::string>{"TrgOrders"});
    EXPECT_EQ(Rows(out, "SELECT type_name, length FROM cat_column WHERE name IN ('Code', 'Placed At') AND obj_id = "
                   "(SELECT obj_id FROM cat_object WHERE name = 'Orders') ORDER BY name"),
              (std::vector<std::string>{"char|8", "datetime|8"}));
    sqlite3_close(src);
    sqlite3_close(out);
}

TEST_F(MirrorTest, TypesFollowTheRelease)
{
    struct Case {
        const char* family;
        const char* release;
        const char* decl;
        const char* type;
        int length;
    } cases[] = {
        {"oracle", "7.3", "VARCHAR(3000)", "LONG", 0},     {"oracle", "9.2.0", "VARCHAR(3000)", "VARCHAR2", 3000},
        {"oracle", "8.1.5", "TIMESTAMP", "DATE", 7},       {"oracle", "9.2.0", "TIMESTAMP", "TIMESTAMP", 7},
        {"oracle", "7.3", "BLOB", "LONG RAW", 0},          {"sqlserver", "6.5", "VARCHAR(300)", "text", 0},
        {"sqlserver", "2000", "VARCHAR(300)", "varchar", 300}, {"sqlserver", "2000", "BIGINT", "bigint", 8},
        {"sqlserver", "7.0", "BIGINT", "decimal", 17},     {"sybase", "11.9.2", "VARCHAR(1000)", "text", 0},
        {"sybase", "12.5.0", "VARCHAR(1000)", "varchar", 1000}, {"informix", "9.21", "BLOB", "byte", 0},
        {"informix", "7.23", "DATE", "date", 4},
    };
    for (const Case& k : cases) {
        std::string why;
        const vymmirror::Release* r = vymmirror::FindRelease(k.family, k.release, &why);
        ASSERT_NE(r, nullptr) << why;
        vymmirror::FamilyType t = vymmirror::TypeFor(*r, k.decl);
        EXPECT_EQ(t.name, k.type) << k.family << " " << k.release << " " << k.decl;
        EXPECT_EQ(t.length, k.length) << k.family << " " << k.release << " " << k.decl;
    }
}

TEST_F(MirrorTest, NamesTooLongAreEachNamedAndNothingIsWritten)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(src_.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE Order_Line_Discount_Adjustments (Discount_Adjustment_Reason_Code TEXT)",
                           nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    std::string why;
    EXPECT_FALSE(Mirror("informix", "7.23", &why));
    EXPECT_NE(why.find("Informix 7.23 allows (18"), std::string::npos) << why;
    EXPECT_NE(why.find("table \"Order_Line_Discount_Adjustments\" (31)"), std::string::npos) << why;
    EXPECT_NE(why.find("column \"Order_Line_Discount_Adjustments.Discount_Adjustment_Reason_Code\""), std::string::npos)
        << why;
    EXPECT_EQ(why.find("\"Order Lines\""), std::string::npos) << why;   // fits: not named
    struct stat st{};
    EXPECT_NE(stat(out_.c_str(), &st), 0);
    why.clear();
    EXPECT_TRUE(Mirror("sqlserver", "2000", &why)) << why;   // names of up to 128
}

// What a release's product cannot hold is refused, naming each table: more
// columns than a table may have, two LONG columns in one Oracle 7.3 table,
// names over the 64 characters the SQL Server 7.0 and 2000 catalogs read.
TEST_F(MirrorTest, WhatTheProductCannotHoldIsRefusedByRelease)
{
    const std::string src = dir_ + "/shapes.sqlite";
    const auto make = [&](const std::string& sql) {
        std::filesystem::remove(src);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(src.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    };
    const auto columns = [](int n) {
        std::string sql = "CREATE TABLE w (c0 INTEGER";
        for (int i = 1; i < n; ++i)
            sql += ", c" + std::to_string(i) + " INTEGER";
        return sql + ")";
    };
    const std::string longColumn = "column \"tbl." + std::string(31, 'c') + "\" (31)";
    struct Case {
        std::string sql;
        const char *family, *release;
        const char* refusal;   // null: accepted
    } cases[] = {
        {columns(251), "sqlserver", "6.5", "table \"w\" has 251 columns (at most 250)"},
        {columns(250), "sqlserver", "6.5", nullptr},
        {columns(1000), "sqlserver", "2000", nullptr},
        {columns(251), "sybase", "11.9.2", "table \"w\" has 251 columns (at most 250)"},
        {columns(255), "sybase", "12.5.0", nullptr},   // its driver reads a column's number into a byte
        {columns(256), "sybase", "12.5.0", "table \"w\" has 256 columns (at most 255)"},
        {columns(255), "oracle", "7.3", "table \"w\" has 255 columns (at most 254)"},
        {columns(1000), "oracle", "9.2.0", nullptr},
        {columns(751), "db2mvs", "6.1", "table \"w\" has 751 columns (at most 750)"},
        {"CREATE TABLE l (a INTEGER, t TEXT, b BLOB)", "oracle", "7.3",
         "table \"l\" has 2 LONG or LONG RAW columns (at most one): t, b"},
        {"CREATE TABLE l (a INTEGER, t TEXT, b BLOB)", "oracle", "8.0.3", nullptr},
        {"CREATE TABLE " + std::string(65, 'n') + " (a INTEGER)", "sqlserver", "2000",
         "names longer than SQL Server 2000 allows (64, creators 64)"},
        {"CREATE TABLE " + std::string(64, 'n') + " (a INTEGER)", "sqlserver", "7.0", nullptr},
        // A column is measured by its own name, shown with its table's.
        {"CREATE TABLE tbl (" + std::string(31, 'c') + " INTEGER)", "sqlserver", "6.5",
         longColumn.c_str()},
    };
    for (const Case& k : cases) {
        make(k.sql);
        std::filesystem::remove(out_);
        std::string why;
        const bool written = Mirror(k.family, k.release, &why, src);
        const std::string what = std::string(k.family) + " " + k.release + ": " + k.sql.substr(0, 40);
        EXPECT_EQ(written, k.refusal == nullptr) << what << ": " << why;
        if (k.refusal) {
            EXPECT_NE(why.find(k.refusal), std::string::npos) << what << ": " << why;
            EXPECT_FALSE(std::filesystem::exists(out_)) << what;
        }
    }
}

// Index, trigger and check names longer than a release holds are replaced
// by generated ones in every family, each reported; the rest is kept.
TEST(MirrorShortNames, ReplacedAndReportedInEveryFamily)
{
    vymmirror::Model m;
    vymmirror::Table t;
    t.name = "t";
    t.indexes.push_back({"an_index_name_of_26_chars_", false, "c", {}});
    t.indexes.push_back({"IX1", false, "c", {}});   // taken: the replacement is IX2
    t.triggers.push_back({"a_trigger_name_of_29_chars___", ""});
    t.checks.push_back({"a_check_name_of_27_chars___", "", "(1)", false, false});
    t.checks.push_back({"CK__t__1A2B3C4D", "", "(1)", true, false});   // a generated name is kept
    m.tables.push_back(t);
    for (const vymmirror::Release& rel : vymmirror::Releases()) {
        std::vector<std::string> renamed;
        const vymmirror::Model s = vymmirror::ShortNames(m, rel, &renamed);
        const vymmirror::NameLimits l = vymmirror::LimitsOf(rel);
        const std::string what = std::string(rel.familyName) + " " + rel.name;
        const vymmirror::Table& o = s.tables[0];
        EXPECT_EQ(o.indexes[0].name, l.index < 26 ? "IX2" : "an_index_name_of_26_chars_") << what;
        EXPECT_EQ(o.indexes[1].name, "IX1") << what;
        EXPECT_EQ(o.triggers[0].name, l.trigger < 29 ? "TR1" : "a_trigger_name_of_29_chars___") << what;
        EXPECT_EQ(o.checks[0].name, l.check < 27 ? "CK1" : "a_check_name_of_27_chars___") << what;
        EXPECT_EQ(o.checks[1].name, "CK__t__1A2B3C4D") << what;
        EXPECT_EQ(renamed.size(), size_t{l.index < 26} + size_t{l.trigger < 29} + size_t{l.check < 27}) << what;
        if (l.index < 26) {
            EXPECT_EQ(renamed[0], "index an_index_name_of_26_chars_ of t is named IX2") << what;
        }
    }
}

// CHECK constraints from the tables' texts: on a column or the table,
// named as written or after the table and column ("CK__", cut to fit 30
// characters); a name of the source too long for the release refused.
TEST_F(MirrorTest, ChecksFromTheTableTexts)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(src_.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE Inventory_Positions (Qty INT CHECK (Qty >= 0), "
                           "\"Unit Price\" DECIMAL(9,2) CONSTRAINT price_ok CHECK (\"Unit Price\" > 0), "
                           "Note TEXT DEFAULT 'CHECK (x)', CHECK (Qty < 1000 OR Note IS NOT NULL))",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    std::string why;
    ASSERT_TRUE(Mirror("sqlserver", "6.5", &why)) << why;
    ASSERT_EQ(sqlite3_open(out_.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(Rows(db, "SELECT k.chk_id, k.col_no, k.name, k.sys_name, k.text FROM cat_check k JOIN cat_object o "
                       "ON o.obj_id = k.obj_id WHERE o.name = 'Inventory_Positions' ORDER BY k.chk_id"),
              (std::vector<std::string>{"1|1|CK__Inventory__Qty__1|1|(Qty >= 0)",
                                        "2|2|price_ok|0|(\"Unit Price\" > 0)",
                                        "3|0|CK__Inventory__2|1|(Qty < 1000 OR Note IS NOT NULL)"}));
    sqlite3_close(db);

    std::filesystem::remove(out_);
    ASSERT_EQ(sqlite3_open(src_.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t2 (a INT CONSTRAINT a_is_never_negative_nor_too_large CHECK (a >= 0))",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    // A name too long for the release is replaced (no text refers to it).
    ASSERT_TRUE(Mirror("sqlserver", "6.5", &why)) << why;
    ASSERT_EQ(sqlite3_open(out_.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(Rows(db, "SELECT k.name, k.sys_name FROM cat_check k JOIN cat_object o ON o.obj_id = k.obj_id "
                       "WHERE o.name = 't2'"),
              (std::vector<std::string>{"CK1|0"}));
    sqlite3_close(db);
    std::filesystem::remove(out_);
    EXPECT_TRUE(Mirror("oracle", "9.2.0", &why)) << why;   // replaced there too
}

// An index the mirror catalogs cannot hold whole is refused by name: on an
// expression, or a partial UNIQUE one (without its WHERE it would forbid
// what the source allows); a partial index that is not unique is kept.
TEST_F(MirrorTest, IndexesNoCatalogHoldsAreRefusedByName)
{
    const std::string src = dir_ + "/ix.sqlite";
    struct Case {
        const char* index;
        const char* refusal;   // null: accepted
    } cases[] = {
        {"CREATE UNIQUE INDEX pu ON t (b) WHERE b > 0", "index pu of t is a partial UNIQUE index (with a WHERE)"},
        {"CREATE INDEX pn ON t (b) WHERE b > 0", nullptr},
        {"CREATE INDEX ex ON t (b + 1)", "index ex of t is on an expression (key column 1)"},
    };
    for (const Case& k : cases) {
        std::filesystem::remove(src);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(src.c_str(), &db), SQLITE_OK);
        const std::string sql = std::string("CREATE TABLE t (a INTEGER PRIMARY KEY, b INTEGER);") + k.index;
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
        vymmirror::Model m;
        std::string why;
        EXPECT_EQ(vymmirror::ReadModel(src, &m, &why), k.refusal == nullptr) << k.index << ": " << why;
        if (k.refusal) {
            EXPECT_NE(why.find(k.refusal), std::string::npos) << k.index << ": " << why;
        }
    }
}

TEST_F(MirrorTest, AnExistingOutOrABadSrcWritesNothing)
{
    std::ofstream(out_) << "precious";
    std::string why;
    EXPECT_FALSE(Mirror("oracle", "9.2.0", &why));
    EXPECT_NE(why.find(out_ + " exists already"), std::string::npos) << why;
    std::ifstream in(out_);
    std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, "precious");

    std::filesystem::remove(out_);
    std::string garbage = dir_ + "/garbage.sqlite";
    std::ofstream(garbage) << std::string(4096, 'g');
    for (const std::string& bad : {garbage, dir_ + "/missing.sqlite", dir_}) {
        why.clear();
        EXPECT_FALSE(Mirror("oracle", "9.2.0", &why, bad)) << bad;
        EXPECT_NE(why.find(bad), std::string::npos) << why;
        EXPECT_FALSE(std::filesystem::exists(out_)) << bad;
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()), 2);
}

}  // namespace

namespace {

// A store's schema as the mirrors are asked to hold it: rowid keys, a named
// compound key and views whose columns SQLite gives no type.
const char kStore[] = R"(
CREATE TABLE Artist (ArtistId INTEGER PRIMARY KEY, Name NVARCHAR(120));
CREATE TABLE Invoice (InvoiceId INTEGER PRIMARY KEY, Total NUMERIC(10,2), Billed DATETIME, Note TEXT);
CREATE TABLE PlaylistTrack (PlaylistId INTEGER NOT NULL, TrackId INTEGER NOT NULL,
    CONSTRAINT PK_PlaylistTrack PRIMARY KEY (PlaylistId, TrackId));
CREATE VIEW vSales AS SELECT a.ArtistId, SUM(i.Total) AS Sales, COUNT(*) Invoices, AVG(i.Total) AS Mean,
    MAX(i.Billed) AS Last, MIN("Note") AS Least, Total * 2 AS Twice, 'x' || a.Name AS Label, SUM(a.Name) AS Odd
    FROM Artist a, Invoice i GROUP BY a.ArtistId;
CREATE VIEW vStar AS SELECT *, upper(Name) AS Shout, max(ArtistId) AS Top FROM Artist;
)";

std::string MakeStore(const std::string& dir)
{
    const std::string src = dir + "/store.sqlite";
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(src.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, kStore, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
    return src;
}

const vymmirror::Column* Col(const vymmirror::Model& m, const std::string& table, const std::string& column)
{
    for (const vymmirror::Table& t : m.tables)
        for (const vymmirror::Column& c : t.cols)
            if (t.name == table && c.name == column)
                return &c;
    return nullptr;
}

// Every key column is NOT NULL (SQLite reports a rowid key as nullable); a
// view's column has no key position, and one SQLite gives no type gets the
// type of what it computes, never none (a LOB in every family).
TEST_F(MirrorTest, KeysAreNotNullAndViewColumnsAreTypedWithoutKeys)
{
    vymmirror::Model m;
    std::string why;
    ASSERT_TRUE(vymmirror::ReadModel(MakeStore(dir_), &m, &why)) << why;
    struct Want {
        const char *table, *column, *type;
        bool notNull;
        int pkPos;
    } want[] = {
        {"Artist", "ArtistId", "INTEGER", true, 1},   {"Artist", "Name", "NVARCHAR(120)", false, 0},
        {"PlaylistTrack", "TrackId", "INTEGER", true, 2},
        {"vSales", "ArtistId", "INTEGER", false, 0},  {"vSales", "Sales", "NUMERIC(10,2)", false, 0},
        {"vSales", "Invoices", "INTEGER", false, 0},  {"vSales", "Mean", "DOUBLE", false, 0},
        {"vSales", "Last", "DATETIME", false, 0},     {"vSales", "Least", "VARCHAR(255)", false, 0},
        {"vSales", "Twice", "VARCHAR(255)", false, 0}, {"vSales", "Label", "VARCHAR(255)", false, 0},
        {"vSales", "Odd", "NUMERIC", false, 0},       {"vStar", "ArtistId", "INTEGER", false, 0},
        {"vStar", "Shout", "VARCHAR(255)", false, 0}, {"vStar", "Top", "INTEGER", false, 0},
    };
    for (const Want& w : want) {
        const vymmirror::Column* c = Col(m, w.table, w.column);
        ASSERT_NE(c, nullptr) << w.table << "." << w.column;
        EXPECT_EQ(c->declType, w.type) << w.table << "." << w.column;
        EXPECT_EQ(c->notNull, w.notNull) << w.table << "." << w.column;
        EXPECT_EQ(c->pkPos, w.pkPos) << w.table << "." << w.column;
    }
}

// A computed column takes the type of the column it computes from in a
// table the view reads, not in a table whose name is only part of another
// name in its text.
TEST_F(MirrorTest, AComputedColumnIsTypedFromTheTableTheViewReads)
{
    ASSERT_EQ(SqliteRun(src_, "CREATE TABLE T (A INTEGER); CREATE TABLE TT (A DATE);"
                              "CREATE VIEW VT AS SELECT MAX(A) AS M FROM \"TT\";"),
              "");
    vymmirror::Model m;
    std::string why;
    ASSERT_TRUE(vymmirror::ReadModel(src_, &m, &why)) << why;
    const vymmirror::Column* c = Col(m, "VT", "M");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->declType, "DATE");
}

// The same in each family's catalog: the rowid key NOT NULL, the SUM
// column a number, no key position on a view's column.
TEST_F(MirrorTest, EachFamilysCatalogHoldsKeysNotNullAndViewColumnsTyped)
{
    const std::string src = MakeStore(dir_);
    const char kCat[] = "SELECT c.nullable, c.type_name, c.pk_pos FROM cat_column c JOIN cat_object o USING (obj_id) "
                        "WHERE o.name || '.' || c.name = ?";
    struct Case {
        const char *family, *release, *query, *key, *sales, *viewKey;
    } cases[] = {
        {"oracle", "9.2.0", kCat, "0|NUMBER|1", "1|NUMBER|0", "1|NUMBER|0"},
        {"sqlserver", "2000", kCat, "0|integer|1", "1|decimal|0", "1|integer|0"},
        {"sybase", "12.5.0", kCat, "0|integer|1", "1|numeric|0", "1|integer|0"},
        {"informix", "9.21", kCat, "0|integer|1", "1|decimal|0", "1|integer|0"},
        {"db2udb", "7.20", "SELECT nulls, typename, coalesce(keyseq, 0) FROM udb_columns WHERE tabname || '.' || colname = ?",
         "N|INTEGER|1", "Y|DECIMAL|0", "Y|INTEGER|0"},
        {"db2mvs", "6.1", "SELECT nulls, rtrim(coltype), keyseq FROM mvs_syscolumns WHERE tbname || '.' || name = ?",
         "N|INTEGER|1", "Y|DECIMAL|0", "Y|INTEGER|0"},
    };
    for (const Case& k : cases) {
        std::filesystem::remove(out_);
        std::string why;
        ASSERT_TRUE(Mirror(k.family, k.release, &why, src)) << k.family << ": " << why;
        sqlite3* out = nullptr;
        ASSERT_EQ(sqlite3_open_v2(out_.c_str(), &out, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        EXPECT_EQ(Rows(out, k.query, "Artist.ArtistId"), std::vector<std::string>{k.key}) << k.family;
        EXPECT_EQ(Rows(out, k.query, "vSales.Sales"), std::vector<std::string>{k.sales}) << k.family;
        EXPECT_EQ(Rows(out, k.query, "vSales.ArtistId"), std::vector<std::string>{k.viewKey}) << k.family;
        sqlite3_close(out);
    }
}

// The CHECK clauses of a table's text: column and table checks, named or
// not, conditions with parentheses, quotes and commas of their own; the
// word CHECK inside a literal or a quoted name is no clause.
TEST(MirrorChecks, ClausesOfTheTableText)
{
    char tmpl[] = "/tmp/vymmirror-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string dir = tmpl, src = dir + "/src.sqlite";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(src.c_str(), &db), SQLITE_OK);
    const char* sql =
        "CREATE TABLE t (a INTEGER CHECK (a > 0), \"b c\" TEXT DEFAULT 'CHECK (x)' CONSTRAINT ck_b CHECK (\"b c\" IN"
        " ('x,y', ')')), d DECIMAL(9,2) NOT NULL, \"check\" INTEGER, CHECK ((a + d) < 10),"
        " CONSTRAINT ck_t CHECK (a <> d), UNIQUE (a, d));";
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
    vymmirror::Model m;
    std::string why;
    ASSERT_TRUE(vymmirror::ReadModel(src, &m, &why)) << why;
    std::filesystem::remove_all(dir);
    ASSERT_EQ(m.tables.size(), 1u);
    // An unnamed check is named as SQL Server names one, and marked so.
    struct Want {
        const char* name;
        bool sysName;
        const char* column;
        const char* text;
    } want[] = {
        {"CK__t__a__1", true, "a", "(a > 0)"},
        {"ck_b", false, "b c", "(\"b c\" IN ('x,y', ')'))"},
        {"CK__t__2", true, "", "((a + d) < 10)"},
        {"ck_t", false, "", "(a <> d)"},
    };
    const std::vector<vymmirror::Check>& got = m.tables[0].checks;
    ASSERT_EQ(got.size(), std::size(want));
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].name, want[i].name) << i;
        EXPECT_EQ(got[i].sysName, want[i].sysName) << i;
        EXPECT_EQ(got[i].column, want[i].column) << i;
        EXPECT_EQ(got[i].text, want[i].text) << i;
    }
}

}  // namespace
