// test_odbcdecl - what `vym catalog columns` shows and what extract and apply
// carry is what the database declared: character lengths in characters
// (however many bytes the driver counts), psqlODBC's VARCHAR(1000) a
// character column and its TEXT a long one, SQLite's columns of no declared
// size long ones, columns numbered by their place in the table; values of
// many-byte characters and long values extracted and applied byte for byte.
#include "clirun.h"
#include "odbcfix.h"

#include <sql.h>
#include <sqlext.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool Has(const std::string& out, const std::string& part) { return out.find(part) != std::string::npos; }

// `n` times the text `s`.
std::string Times(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// One row of `vym catalog columns --tsv`: NO, TYPE, NATIVE, LENGTH, PRECISION, SCALE by name.
struct ColRow {
    std::string No, Type, Native, Len, Prec, Scale;
};

std::map<std::string, ColRow> ColumnRows(const std::string& tsv, std::vector<std::string>* order)
{
    std::map<std::string, ColRow> rows;
    std::istringstream in(tsv);
    std::string line;
    std::getline(in, line);   // header
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, '\t');)
            f.push_back(cell);
        if (f.size() < 7)
            continue;
        rows[f[1]] = {f[0], f[2], f[3], f[4], f[5], f[6]};
        if (order)
            order->push_back(f[1]);
    }
    return rows;
}

class OdbcDecl : public OdbcTest {
protected:
    // The fixture database's connection string, as the test opens it itself.
    std::string ConnStr() const
    {
        return Pg() ? std::string(PgConnStr()) : "Driver=SQLite3;Database=" + home_ + "/fixture.sqlite";
    }
    // A table's name as a statement of the test names it, and as vym does.
    std::string Qualified(const std::string& t) const { return Pg() ? schema + "." + t : t; }
    std::string Creator() const { return Pg() ? " --creator " + schema : ""; }
    // The text of column 1 of the first row of a query, read whole through a
    // connection of the test's own; "NULL" for a null.
    std::string Value(const std::string& sql)
    {
        SQLHENV env = SQL_NULL_HENV;
        SQLHDBC dbc = SQL_NULL_HDBC;
        SQLHSTMT st = SQL_NULL_HSTMT;
        std::string out = "(no row)";
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
        std::string cs = ConnStr();
        if (SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(cs.data()), SQL_NTS, nullptr, 0,
                                           nullptr, SQL_DRIVER_NOPROMPT))) {
            SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st);
            std::string q = sql;
            if (SQL_SUCCEEDED(SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(q.data()), SQL_NTS)) &&
                SQL_SUCCEEDED(SQLFetch(st))) {
                out.clear();
                char buf[4096];
                SQLLEN ind = 0;
                for (SQLRETURN r; SQL_SUCCEEDED(r = SQLGetData(st, 1, SQL_C_CHAR, buf, sizeof buf, &ind));) {
                    if (ind == SQL_NULL_DATA) {
                        out = "NULL";
                        break;
                    }
                    const size_t got = ind == SQL_NO_TOTAL || ind >= static_cast<SQLLEN>(sizeof buf)
                                           ? sizeof buf - 1
                                           : static_cast<size_t>(ind);
                    out.append(buf, got);
                    if (r == SQL_SUCCESS)
                        break;
                }
            }
            SQLFreeHandle(SQL_HANDLE_STMT, st);
            SQLDisconnect(dbc);
        }
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        return out;
    }
    // `vym extract` of one table into home/<table>.xf.
    CliRun Extract(const std::string& table)
    {
        return vym_.Run("extract ODB " + Qualified(table) + " " + home_ + "/" + table + ".xf --force");
    }
    CliRun Apply(const std::string& table)
    {
        return vym_.Run("apply " + home_ + "/" + table + ".xf ODB" + Creator());
    }
    HomeSession vym_{home_};   // the tests' commands, in one vym
};
INSTANTIATE_TEST_SUITE_P(Backends, OdbcDecl, ::testing::Values("sqlite", "pg"), BackendName);

// Each column as declared: characters counted as declared whatever bytes the
// driver gives them; psqlODBC's VARCHAR(1000) a character column of 1000 and
// TEXT long; SQLite's BLOB and CLOB long; every column numbered by its place
// in the table, the long ones in the middle included; a DESC index column.
TEST_P(OdbcDecl, ColumnsAsDeclared)
{
    Run({"CREATE TABLE decl (n NUMERIC(10,2), c CHAR(8), t TEXT, v VARCHAR(1000), w VARCHAR(120), "
         "x VARCHAR(40), " + std::string(Pg() ? "b BYTEA" : "b BLOB") + ", k VARCHAR(80), u " +
         (Pg() ? "VARCHAR(7999)" : "CLOB") + ")"});
    CliRun r = vym_.Run("catalog columns ODB " + Qualified("decl") + " --tsv");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    std::vector<std::string> order;
    std::map<std::string, ColRow> cols = ColumnRows(r.Output, &order);
    EXPECT_EQ(order, (std::vector<std::string>{"n", "c", "t", "v", "w", "x", "b", "k", "u"})) << r.Output;
    struct Want {
        const char* Col;
        const char* No;
        const char* Type;
        const char* Len;
    };
    const std::vector<Want> want =
        Pg() ? std::vector<Want>{{"n", "1", "NUMERIC", "12"},   {"c", "2", "CHAR", "8"},
                                 {"t", "3", "LOB", "32"},       {"v", "4", "VARCHAR", "1000"},
                                 {"w", "5", "VARCHAR", "120"},  {"x", "6", "VARCHAR", "40"},
                                 {"b", "7", "LOB", "32"},       {"k", "8", "VARCHAR", "80"},
                                 {"u", "9", "VARCHAR", "7999"}}
             : std::vector<Want>{{"n", "1", "NUMERIC", "10"},   {"c", "2", "VARCHAR", "8"},
                                 {"t", "3", "LOB", "32"},       {"v", "4", "LOB", "32"},
                                 {"w", "5", "VARCHAR", "120"},  {"x", "6", "VARCHAR", "40"},
                                 {"b", "7", "LOB", "32"},       {"k", "8", "VARCHAR", "80"},
                                 {"u", "9", "LOB", "32"}};
    for (const Want& w : want) {
        SCOPED_TRACE(w.Col);
        ASSERT_TRUE(cols.count(w.Col)) << r.Output;
        EXPECT_EQ(cols[w.Col].No, w.No) << r.Output;
        EXPECT_EQ(cols[w.Col].Type, w.Type) << r.Output;
        EXPECT_EQ(cols[w.Col].Len, w.Len) << r.Output;
    }
    // The declared precision and scale where the driver gives them.
    if (Pg()) {
        EXPECT_EQ(cols["n"].Prec, "10");
        EXPECT_EQ(cols["n"].Scale, "2");
    }
    // The long binary types as the column layout knows them.
    EXPECT_EQ(cols["b"].Native, "-4") << r.Output;

    // A DESC index column as psqlODBC gives it; SQLite's driver says 'A'.
    Run({"CREATE INDEX decl_c ON decl (c DESC, x)"});
    r = vym_.Run("catalog indexes ODB " + Qualified("decl") + " --tsv");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_TRUE(Has(r.Output, Pg() ? "\ndecl_c\tNO\tc DESC,x ASC\n" : "\ndecl_c\tNO\tc ASC,x ASC\n")) << r.Output;

    // An index naming one column twice, as each database takes it (SQLite
    // with a collation on one of them), is listed as the catalog gives it.
    Run({Pg() ? "CREATE INDEX decl_cc ON decl (c, c)" : "CREATE INDEX decl_cc ON decl (c COLLATE NOCASE, c)"});
    r = vym_.Run("catalog indexes ODB " + Qualified("decl") + " --tsv");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_TRUE(Has(r.Output, "\ndecl_cc\tNO\tc ASC,c ASC\n")) << r.Output;
}

// The forms SQLite and PostgreSQL take, through the ODBC driver: indexes
// naming a column twice (on SQLite once with a collation), descending and on
// an expression are listed; a relationship defined with reldef whose parent
// table is dropped later leaves the table's other relationships listed by
// rels and related asked afresh, exit 0.
TEST_P(OdbcDecl, IndexFormsAndARelationshipWhoseParentWent)
{
    Run({"CREATE TABLE region (id INTEGER PRIMARY KEY, name VARCHAR(20))", "CREATE TABLE par (id INTEGER PRIMARY KEY)",
         "CREATE TABLE fd (a INTEGER PRIMARY KEY, name VARCHAR(20), f INTEGER, rid INTEGER, pid INTEGER)",
         Pg() ? "CREATE INDEX fd_ci ON fd (name, name)" : "CREATE INDEX fd_ci ON fd (name COLLATE NOCASE, name)",
         "CREATE INDEX fd_ff ON fd (f, f)", "CREATE INDEX fd_fd ON fd (f DESC, name)",
         "CREATE INDEX fd_x ON fd (lower(name), f)"});
    CliRun r = vym_.Run("catalog indexes ODB " + Qualified("fd") + " --tsv");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    for (const char* row : {"\nfd_ci\tNO\tname ASC,name ASC\n", "\nfd_ff\tNO\tf ASC,f ASC\n",
                            Pg() ? "\nfd_fd\tNO\tf DESC,name ASC\n" : "\nfd_fd\tNO\tf ASC,name ASC\n"})
        EXPECT_TRUE(Has(r.Output, row)) << row << r.Output;
    // The expression as PostgreSQL gives it; SQLite's driver gives none.
    EXPECT_TRUE(Has(r.Output, Pg() ? "\nfd_x\tNO\tlower(name::text) ASC,f ASC\n" : "\nfd_x\tNO\t(expression) ASC,f ASC\n"))
        << r.Output;

    const std::string cr = " " + std::string(Cid()) + ".";
    // To region: one of the table's own and a generic one (for these names
    // under every creator).
    for (const char* def : {"region TO_region", "region G_region --generic", "par TO_par"}) {
        const std::string col = def[0] == 'r' ? "rid" : "pid";
        r = vym_.Run("catalog reldef add ODB" + cr + "fd" + cr + def + " --dep-cols " + col + " --par-cols id");
        ASSERT_EQ(r.Exit, 0) << r.Output;
    }
    Run({"DROP TABLE region"});
    VymSession fresh(home_);   // nothing of region cached
    // The table's other relationships listed, exit 0; the ones whose parent
    // went left out, each named with its code (a generic one as applied to
    // the table's creator), by rels and related alike.
    for (const char* command : {" --tsv", " --parents --tsv"}) {
        r = fresh.Run(std::string(command[3] == 'p' ? "catalog related" : "catalog rels") + " ODB" + cr + "fd" + command);
        EXPECT_EQ(r.Exit, 0) << command << ": " << r.Output;
        EXPECT_TRUE(Has(r.Output, command[3] == 'p' ? "par\n" : "\nTO_par\tdependent\t")) << command << ": " << r.Output;
        EXPECT_FALSE(Has(r.Output, "_region\t")) << command << ": " << r.Output;
        for (const char* rel : {"TO_region", "G_region"})
            EXPECT_TRUE(Has(r.Output, "vym: warning: relationship " + std::string(rel) + " of " + Cid() +
                                          ".fd left out: its parent table region cannot be found: code 7003 (Rel=" +
                                          rel + " ParentTbl=region Missing)\n"))
                << rel << command << ": " << r.Output;
    }
    // Without the table's own, the generic one is still named; the others
    // are listed.
    r = fresh.Run("catalog reldef remove ODB" + cr + "fd TO_region");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    r = fresh.Run("catalog rels ODB" + cr + "fd --tsv");
    EXPECT_EQ(r.Exit, 0) << r.Output;
    EXPECT_TRUE(Has(r.Output, "\nTO_par\tdependent\t")) << r.Output;
    EXPECT_FALSE(Has(r.Output, "TO_region")) << r.Output;
    EXPECT_FALSE(Has(r.Output, "_region\t")) << r.Output;
    EXPECT_TRUE(Has(r.Output, "vym: warning: relationship G_region of ")) << r.Output;
    r = fresh.Run("catalog related ODB" + cr + "fd --parents --tsv");
    EXPECT_EQ(r.Exit, 0) << r.Output;
    EXPECT_TRUE(Has(r.Output, "par\n")) << r.Output;
    EXPECT_FALSE(Has(r.Output, "region\n")) << r.Output;
}

// A dependent table whose columns cannot be read (a column of negative
// scale, refused with 7001) leaves only its own relationship out, named with
// the code of the relationship (7003) and of the column read (7001): the
// parent's other dependent is listed by rels, related and merge, exit 0, and
// rels of that other dependent answers its relationship.
TEST_P(OdbcDecl, ADependentWhoseColumnsCannotBeReadLeavesItsRelationshipOut)
{
    Run({"CREATE TABLE cw_city (name VARCHAR(80) PRIMARY KEY)", "CREATE TABLE cw_w (city VARCHAR(80), t INTEGER)",
         "CREATE TABLE cw_n (city VARCHAR(80), note VARCHAR(20))"});
    const std::string cr = " " + std::string(Cid()) + ".";
    for (const char* def : {"cw_w", "cw_n"}) {
        CliRun r = vym_.Run("catalog reldef add ODB" + cr + def + cr + "cw_city FK_" + std::string(def + 3) +
                            " --dep-cols city --par-cols name");
        ASSERT_EQ(r.Exit, 0) << r.Output;
    }
    Run({Pg() ? "ALTER TABLE cw_w ADD COLUMN bad numeric(5,-2)" : "ALTER TABLE cw_w ADD COLUMN bad decimal(5,-2)"});
    VymSession fresh(home_);
    const std::string leftOut = "vym: warning: relationship FK_w of " + std::string(Cid()) +
                                ".cw_w left out: the columns of its dependent table cannot be read: code 7003 (Rel=FK_w"
                                " DependentTblColLocate; code 7001 (";
    for (const std::string& command : {"rels ODB" + cr + "cw_city --tsv", "related ODB" + cr + "cw_city --tsv",
                                       "merge ODB" + cr + "cw_city" + cr + "cw_n" + cr + "cw_w --tsv"}) {
        CliRun r = fresh.Run("catalog " + command);
        EXPECT_EQ(r.Exit, 0) << command << ": " << r.Output;
        EXPECT_TRUE(Has(r.Output, command.rfind("related", 0) == 0 ? "cw_n\n" : "FK_n\t")) << command << ": " << r.Output;
        EXPECT_TRUE(Has(r.Output, leftOut)) << command << ": " << r.Output;
        EXPECT_FALSE(Has(r.Output, "code -1")) << command << ": " << r.Output;
    }
    CliRun r = fresh.Run("catalog rels ODB" + cr + "cw_n --tsv");
    EXPECT_EQ(r.Exit, 0) << r.Output;
    EXPECT_TRUE(Has(r.Output, "\nFK_n\tdependent\t")) << r.Output;
    EXPECT_FALSE(Has(r.Output, "left out")) << r.Output;
    // A relationship defined on it now names the cause, never a table not found.
    r = fresh.Run("catalog reldef add ODB" + cr + "cw_w" + cr + "cw_city FK_x --dep-cols city --par-cols name");
    EXPECT_EQ(r.Exit, 1) << r.Output;
    EXPECT_TRUE(Has(r.Output, "the dependent table " + std::string(Cid()) + ".cw_w has columns that cannot be read in ODB: code 7001"))
        << r.Output;
}

// A connection string's own psqlODBC settings stand: the largest VARCHAR it
// asks for (255) makes a VARCHAR(1000) the long column psqlODBC then gives.
TEST_P(OdbcDecl, AnAliasKeepsItsOwnDriverSettings)
{
    if (!Pg())
        GTEST_SKIP() << "psqlODBC's settings";
    DSS_DBAliasRec rec = AliasRec("OWN", DBMS_ODBC, DBMSDLLVER_ODBC);
    std::snprintf(rec.ConnectStr, sizeof rec.ConnectStr, "%s;MaxVarcharSize=255", PgConnStr());
    ASSERT_EQ(dss->DSSPutDBAlias(&rec), 0);
    Run({"CREATE TABLE own (v VARCHAR(1000), w VARCHAR(40))"});
    CliRun r = vym_.Run("catalog columns OWN " + Qualified("own") + " --tsv");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    std::map<std::string, ColRow> cols = ColumnRows(r.Output, nullptr);
    EXPECT_EQ(cols["v"].Type, "LOB") << r.Output;
    EXPECT_EQ(cols["w"].Len, "40") << r.Output;
}

// 100 and 120 characters of three bytes each in a VARCHAR(120) are extracted
// and applied back byte for byte; 121 characters, which no VARCHAR(120)
// holds, are the row's error when applied to one, not cut.
TEST_P(OdbcDecl, ManyByteCharactersExtractAndApply)
{
    const std::string cjk = "\xe6\xbc\xa2";   // one character, three bytes of UTF-8
    const std::string v100 = Times(cjk, 100), v120 = Times(cjk, 120), v121 = Times(cjk, 121);
    Run({"CREATE TABLE cjk (id INTEGER NOT NULL PRIMARY KEY, v VARCHAR(120), c CHAR(10))",
         "INSERT INTO cjk VALUES (1, '" + v100 + "', '" + Times(cjk, 10) + "')",
         "INSERT INTO cjk VALUES (2, '" + v120 + "', 'ab')"});
    CliRun x = Extract("cjk");
    ASSERT_EQ(x.Exit, 0) << x.Output;
    EXPECT_TRUE(Has(x.Output, "1 table, 2 rows")) << x.Output;
    Run({"DELETE FROM cjk"});
    CliRun a = Apply("cjk");
    ASSERT_EQ(a.Exit, 0) << a.Output;
    EXPECT_EQ(Value("SELECT v FROM " + Qualified("cjk") + " WHERE id = 1"), v100);
    EXPECT_EQ(Value("SELECT v FROM " + Qualified("cjk") + " WHERE id = 2"), v120);
    EXPECT_EQ(Value("SELECT c FROM " + Qualified("cjk") + " WHERE id = 1"), Times(cjk, 10));

    // From a wider column into a VARCHAR(120): 121 characters are refused.
    Run({"CREATE TABLE wide (id INTEGER NOT NULL PRIMARY KEY, v VARCHAR(200))",
         "INSERT INTO wide VALUES (1, '" + v121 + "')", "INSERT INTO wide VALUES (2, '" + v120 + "')",
         "INSERT INTO wide VALUES (3, '" + Times("a", 121) + "')"});
    x = Extract("wide");
    ASSERT_EQ(x.Exit, 0) << x.Output;
    Run({"DROP TABLE " + Qualified("wide"), "CREATE TABLE wide (id INTEGER NOT NULL PRIMARY KEY, v VARCHAR(120))"});
    a = Apply("wide");
    EXPECT_EQ(a.Exit, 1) << a.Output;
    EXPECT_FALSE(Has(a.Output, "failed")) << a.Output;
    EXPECT_EQ(Value("SELECT COUNT(*) FROM " + Qualified("wide")), "1") << a.Output;
    EXPECT_EQ(Value("SELECT v FROM " + Qualified("wide") + " WHERE id = 2"), v120);
}

// A value longer than its column's characters is refused at extract (SQLite
// holds what it is given), never cut.
TEST_P(OdbcDecl, ExtractRefusesMoreCharactersThanDeclared)
{
    if (Pg())
        GTEST_SKIP() << "PostgreSQL holds no value longer than its column";
    const std::string cjk = "\xe6\xbc\xa2";
    Run({"CREATE TABLE over (id INTEGER NOT NULL PRIMARY KEY, v VARCHAR(5))",
         "INSERT INTO over VALUES (1, '" + Times(cjk, 6) + "')"});
    CliRun x = Extract("over");
    EXPECT_EQ(x.Exit, 1) << x.Output;
    EXPECT_TRUE(Has(x.Output, "a value of column v is longer than the column (5 characters)")) << x.Output;
}

// SQLite holds any value in any column, and its driver wraps a number past
// the type it is read as (300 in a TINYINT as 44) or gives NULL for a text
// in a number column: extract refuses such a value, naming its row and
// column, rather than storing another one.
TEST_P(OdbcDecl, ExtractRefusesAValueItsColumnCannotHold)
{
    if (Pg())
        GTEST_SKIP() << "PostgreSQL holds no value outside its column's type";
    const struct {
        const char* Type;
        const char* Value;
        const char* Says;
    } cases[] = {
        {"TINYINT", "300", "row 2, column v holds 300, which is no 8-bit integer"},
        {"SMALLINT", "-32769", "row 2, column v holds -32769, which is no 16-bit integer"},
        {"INTEGER", "'abc'", "row 2, column v holds abc, which is no 64-bit integer"},
        {"INTEGER", "1.5", "row 2, column v holds 1.5, which is no 64-bit integer"},
        {"BOOLEAN", "'yes'", "row 2, column v holds yes, which is no boolean"},
        {"BOOLEAN", "2", "row 2, column v holds 2, which is no boolean"},
    };
    for (const auto& c : cases) {
        Run({"DROP TABLE IF EXISTS odd", std::string("CREATE TABLE odd (id INTEGER NOT NULL PRIMARY KEY, v ") + c.Type + ")",
             "INSERT INTO odd VALUES (1, 1)", std::string("INSERT INTO odd VALUES (2, ") + c.Value + ")"});
        CliRun x = Extract("odd");
        EXPECT_EQ(x.Exit, 1) << c.Type << " " << c.Value << ": " << x.Output;
        EXPECT_TRUE(Has(x.Output, "odd: " + std::string(c.Says))) << x.Output;
    }
}

// SQLite's BLOB and CLOB hold values of any length: 100 KB of bytes and 10 KB
// of text extracted and applied back byte for byte.
TEST_P(OdbcDecl, LongSqliteValuesExtractAndApply)
{
    if (Pg())
        GTEST_SKIP() << "SQLite's types";
    Run({"CREATE TABLE longs (id INTEGER NOT NULL PRIMARY KEY, b BLOB, c CLOB, t TEXT)",
         "INSERT INTO longs VALUES (1, randomblob(102400), hex(randomblob(5120)), hex(randomblob(5120)))"});
    const std::string q = "FROM longs WHERE id = 1";
    const std::string b = Value("SELECT hex(b) " + q), c = Value("SELECT c " + q), t = Value("SELECT t " + q);
    ASSERT_EQ(b.size(), 204800u);
    ASSERT_EQ(c.size(), 10240u);
    CliRun x = Extract("longs");
    ASSERT_EQ(x.Exit, 0) << x.Output;
    Run({"DELETE FROM longs"});
    CliRun a = Apply("longs");
    ASSERT_EQ(a.Exit, 0) << a.Output;
    EXPECT_EQ(Value("SELECT hex(b) " + q), b);
    EXPECT_EQ(Value("SELECT c " + q), c);
    EXPECT_EQ(Value("SELECT t " + q), t);
    EXPECT_EQ(Value("SELECT typeof(b) || typeof(c) " + q), "blobtext");
}

}  // namespace
