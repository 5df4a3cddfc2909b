// test_odbccli - the ODBC catalog driver from the command line: `vym demo`
// (the sample order-entry database and its catalog) and `vym catalog` on the
// fixture's ODBC alias, SQLite and PostgreSQL.
#include "clirun.h"
#include "odbcfix.h"

#include <sql.h>
#include <sqlext.h>

#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool Has(const std::string& out, const std::string& part) { return out.find(part) != std::string::npos; }

class DemoCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/vymdemo-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        home = tmpl;
    }
    void TearDown() override { std::filesystem::remove_all(home); }
    std::string home;
    HomeSession vym_{home};   // the tests' commands on the home once made, in one vym
};

// The demo creates the sample database, defines ORDERS and prints its
// catalog: the tables, then each table's columns, key and indexes.
TEST_F(DemoCli, PrintsTheSampleCatalog)
{
    CliRun r = RunVym(home, "demo");   // its own vym: the run that makes the home
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_TRUE(Has(r.Output, "sample database: " + home + "/orderentry.sqlite (created)")) << r.Output;
    EXPECT_TRUE(Has(r.Output, "catalog of ORDERS through catalog services:\n"
                              "  customers        TABLE\n"
                              "  items            TABLE\n"
                              "  orders           TABLE\n"
                              "  order_lines      TABLE\n"
                              "  order_totals     VIEW\n"))
        << r.Output;
    EXPECT_TRUE(Has(r.Output, "table order_lines\n  columns:\n    order_id     BIGINT           not null\n"
                              "    line_no      SMALLINT         not null\n")) << r.Output;
    // SQLite's ODBC driver reports NUMERIC(12,2) as DOUBLE.
    EXPECT_TRUE(Has(r.Output, "    amount       DOUBLE           not null\n")) << r.Output;
    EXPECT_TRUE(Has(r.Output, "    notes        CLOB\n")) << r.Output;
    EXPECT_TRUE(Has(r.Output, "  primary key: order_id, line_no\n")) << r.Output;
    EXPECT_TRUE(Has(r.Output, "    customers_name               unique     (name, city)\n")) << r.Output;
    EXPECT_TRUE(Has(r.Output, "    orders_cust                  non-unique (cust_id)\n")) << r.Output;
    EXPECT_TRUE(Has(r.Output, "view order_totals\n  columns:\n    order_id     BIGINT\n")) << r.Output;
    EXPECT_TRUE(Has(r.Output, "environment stopped")) << r.Output;
    // The foreign keys come from the directory: customers refers to itself.
    EXPECT_TRUE(Has(r.Output, "foreign keys in the directory: 4 defined now, 0 kept from an earlier run\n"))
        << r.Output;
    EXPECT_TRUE(Has(r.Output, "  primary key: cust_id\n  indexes:\n")) << r.Output;
    EXPECT_TRUE(Has(r.Output, "  parents: customers\n  children: orders, customers\ntable items\n")) << r.Output;
    EXPECT_TRUE(Has(r.Output, "  parents: (none)\n  children: order_lines\ntable orders\n")) << r.Output;
    EXPECT_TRUE(Has(r.Output, "  parents: customers\n  children: order_lines\ntable order_lines\n")) << r.Output;
    EXPECT_TRUE(Has(r.Output, "  parents: orders, items\n  children: (none)\nview order_totals\n")) << r.Output;

    // A second run keeps the database and counts its run.
    r = vym_.Run("demo");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_TRUE(Has(r.Output, "runs recorded: 2")) << r.Output;
    EXPECT_TRUE(Has(r.Output, "orderentry.sqlite (kept from an earlier run)")) << r.Output;
    EXPECT_TRUE(Has(r.Output, "  order_totals     VIEW\n")) << r.Output;
    EXPECT_TRUE(Has(r.Output, "foreign keys in the directory: 0 defined now, 4 kept from an earlier run\n"))
        << r.Output;
    EXPECT_TRUE(Has(r.Output, "  parents: orders, items\n  children: (none)\n")) << r.Output;
    // Each once in the directory.
    r = vym_.Run("catalog fks ORDERS --source dir --tsv");
    EXPECT_EQ(r.Exit, 0) << r.Output;
    EXPECT_EQ(r.Output, "RELATIONSHIP\tDEPENDENT\tPARENT\tTYPE\tDESCRIPTION\n"
                        "FK_CUST_REFERRER\tORDERS..customers\tORDERS..customers\tP\tsample foreign key\n"
                        "FK_LINE_ORDER\tORDERS..order_lines\tORDERS..orders\tP\tsample foreign key\n"
                        "FK_LINE_ITEM\tORDERS..order_lines\tORDERS..items\tP\tsample foreign key\n"
                        "FK_ORDER_CUST\tORDERS..orders\tORDERS..customers\tP\tsample foreign key\n");
}

// The demo extracts the sample and applies it to an empty copy of its
// tables: each table's counts, then both databases compare equal; again on
// a second run (the copy made afresh) and in a home whose path holds a quote.
TEST_F(DemoCli, AppliesTheSampleToAnEmptyCopy)
{
    for (const std::string& h : {home, home, home + "/it's"}) {
        CliRun r = RunVym(h, "demo");   // its own vym: two of the three runs make a home
        ASSERT_EQ(r.Exit, 0) << r.Output;
        EXPECT_TRUE(Has(r.Output, "TABLE                                     INSERTED   UPDATED    DELETED    NOTFOUND   "
                                  "ERRORS     UNPROCESSED\n"
                                  "customers                                 2          0          0          0          0"
                                  "          0\n"))
            << r.Output;
        EXPECT_TRUE(Has(r.Output, "order_lines                               2          0          0          0          0"
                                  "          0\n"))
            << r.Output;
        EXPECT_TRUE(Has(r.Output, "demo apply: customers    2 rows, 0 differ\n")) << r.Output;
        EXPECT_TRUE(Has(r.Output, "demo apply: order_lines  2 rows, 0 differ\n")) << r.Output;
        EXPECT_TRUE(Has(r.Output, "demo apply: ORDERS and COPY compare equal\n")) << r.Output;
    }
}

// A home whose path holds ';', '=' and braces cannot change the demo's
// connection strings: both aliases name the files in the home.
TEST_F(DemoCli, HomeWithOdbcSyntaxStaysOnePath)
{
    const std::string odd = home + "/h;Driver=evil{b}}c";
    CliRun r = RunVym(odd, "demo");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_TRUE(Has(r.Output, "runs recorded: 1")) << r.Output;
    EXPECT_TRUE(Has(r.Output, "sample database: " + odd + "/orderentry.sqlite (created)")) << r.Output;
    EXPECT_TRUE(Has(r.Output, "  order_totals     VIEW\n")) << r.Output;
    EXPECT_TRUE(std::filesystem::is_regular_file(odd + "/demo.sqlite"));
    EXPECT_TRUE(std::filesystem::is_regular_file(odd + "/orderentry.sqlite"));
    EXPECT_FALSE(std::filesystem::exists(home + "/h")) << "a cut path was opened";

    VymSession again(odd);   // the made home's commands, in one vym
    r = again.Run("alias list");
    const std::string uri = "Driver=SQLite3;Database=file:" + home + "/h%3BDriver%3Devil%7Bb%7D%7Dc/";
    EXPECT_TRUE(Has(r.Output, uri + "demo.sqlite")) << r.Output;
    EXPECT_TRUE(Has(r.Output, uri + "orderentry.sqlite")) << r.Output;
    r = again.Run("demo");
    EXPECT_TRUE(Has(r.Output, "runs recorded: 2")) << r.Output;

    // A home too long for the field is refused, not cut (its own vym: a home never made).
    r = RunVym(home + "/" + std::string(60, '{'), "demo");
    EXPECT_EQ(r.Exit, 1) << r.Output;
    EXPECT_TRUE(Has(r.Output, "too long for a connection string")) << r.Output;
}

// The drivers the driver manager lists, as the connection names them.
std::string InstalledDrivers()
{
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return "";
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    std::string list;
    SQLCHAR name[256], attrs[2];
    SQLSMALLINT nameLen = 0, attrsLen = 0;
    for (SQLUSMALLINT dir = SQL_FETCH_FIRST;
         SQL_SUCCEEDED(SQLDrivers(env, dir, name, sizeof name, &nameLen, attrs, sizeof attrs, &attrsLen));
         dir = SQL_FETCH_NEXT)
        list += (list.empty() ? "" : ", ") + std::string(reinterpret_cast<char*>(name));
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return list;
}

// An alias whose driver is not installed: the catalog commands and extract
// name it and every installed driver, not the driver manager's SQLSTATE,
// then what to do and the code last.
TEST_F(DemoCli, AnUnknownDriverIsNamedWithTheInstalledOnes)
{
    CliRun r = vym_.Run("alias add NODRV --odbc 'Driver=NoSuchDriver;Database=x'");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    for (const std::string& args : {std::string("catalog tables NODRV"), "extract NODRV t " + home + "/t.xf"}) {
        SCOPED_TRACE(args);
        r = vym_.Run(args);
        EXPECT_EQ(r.Exit, 1) << r.Output;
        EXPECT_TRUE(Has(r.Output, "cannot connect: no ODBC driver named NoSuchDriver; installed: " + InstalledDrivers() +
                                      ": install that driver, or give NODRV one of those (vym alias remove NODRV, "
                                      "then vym alias add) (code 7500)\n"))
            << r.Output;
        EXPECT_FALSE(Has(r.Output, "SQLSTATE")) << r.Output;
    }
}

// A SQLite database at `path` holding a table t, made through its driver.
void MakeSqlite(const std::string& path)
{
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT st = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    std::string cs = "Driver=SQLite3;Database=" + path;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(cs.data()), SQL_NTS, nullptr,
                                               0, nullptr, SQL_DRIVER_NOPROMPT)));
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st);
    std::string sql = "CREATE TABLE t (id INTEGER NOT NULL PRIMARY KEY, v VARCHAR(10))";
    EXPECT_TRUE(SQL_SUCCEEDED(SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS)));
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
}

// An alias that cannot connect (its SQLite database gone since it was
// added): the catalog, extract and apply commands each name the alias, the
// home and the missing file, once in their run, what to do after it and
// the code last.
TEST_F(DemoCli, AFailedConnectionNamesTheAliasAndTheHome)
{
    MakeSqlite(home + "/src.sqlite");
    MakeSqlite(home + "/gone.sqlite");
    ASSERT_EQ(vym_.Run("alias add SRC --odbc 'Driver=SQLite3;Database=" + home + "/src.sqlite'").Exit, 0);
    ASSERT_EQ(vym_.Run("alias add GONE --odbc 'Driver=SQLite3;Database=" + home + "/gone.sqlite'").Exit, 0);
    ASSERT_EQ(vym_.Run("extract SRC t " + home + "/t.xf").Exit, 0);
    std::filesystem::remove(home + "/gone.sqlite");
    const std::string note = "DB alias GONE (home " + home + ") cannot connect: its database file " + home +
                             "/gone.sqlite cannot be opened: there is no such file";
    const std::string commands[] = {"catalog tables GONE", "catalog columns GONE t",
                                    "extract GONE t " + home + "/out.xf", "apply " + home + "/t.xf gone"};
    for (const std::string& args : commands) {
        SCOPED_TRACE(args);
        CliRun r = vym_.Run(args);
        EXPECT_EQ(r.Exit, 1) << r.Output;
        const size_t at = r.Output.find(note);
        ASSERT_NE(at, std::string::npos) << r.Output;
        EXPECT_EQ(r.Output.find(note, at + 1), std::string::npos) << r.Output;
        const std::string line = r.Output.substr(at, r.Output.find('\n', at) - at);
        EXPECT_NE(line.find(": put it back, or give GONE another database"), std::string::npos) << line;
        EXPECT_NE(line.rfind(" (code "), std::string::npos) << line;
        EXPECT_EQ(line.back(), ')') << line;
    }
    EXPECT_FALSE(std::filesystem::exists(home + "/gone.sqlite"));
    // An alias that connects says nothing of the kind.
    CliRun r = vym_.Run("catalog tables SRC");
    EXPECT_EQ(r.Exit, 0) << r.Output;
    EXPECT_FALSE(Has(r.Output, "cannot connect")) << r.Output;
}

// The fixture's database, its commands in one vym.
class OdbcSessionTest : public OdbcTest {
protected:
    HomeSession vym_{home_};   // the tests' commands, in one vym
};

class OdbcCli : public OdbcSessionTest {};
INSTANTIATE_TEST_SUITE_P(Backends, OdbcCli, ::testing::Values("sqlite", "pg"), BackendName);

// `vym catalog tables` on an ODBC alias of either database.
TEST_P(OdbcCli, CatalogTables)
{
    CliRun r = vym_.Run(std::string("catalog tables ODB ") + (Pg() ? Cid() : "%") + " 'order%' --tsv");
    EXPECT_EQ(r.Exit, 0) << r.Output;
    // The header, then the rows in the data source's order.
    std::istringstream in(r.Output);
    std::string header, line;
    std::getline(in, header);
    EXPECT_EQ(header, "CREATOR\tNAME\tTYPE");
    std::set<std::string> rows;
    while (std::getline(in, line))
        rows.insert(line);
    const std::string c = Cid();
    EXPECT_EQ(rows, (std::set<std::string>{c + "\torders\tTABLE", c + "\torder_lines\tTABLE",
                                           c + "\torder_totals\tVIEW"}));
}

// Catalog services builds no data definition objects for an ODBC alias:
// `vym catalog ddl` prints what the data source's catalog gives (the table,
// its columns, primary key and indexes; a view's columns) and says on
// standard error that the rest is not given.
TEST_P(OdbcCli, CatalogDdlPrintsWhatTheDataSourceGives)
{
    const std::string c = Cid();
    CliRun r = vym_.Run("catalog ddl ODB " + c + ".customers " + c + ".order_totals --with pkey,index,triggers,rels");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    for (const std::string& part : {
             "tables: 2\n  table ODB." + c + ".customers type=T dbms=M ",
             std::string("    column cust_id generic="),
             std::string("    column since generic="),
             std::string("      primary key "),
             "  table ODB." + c + ".order_totals type=V dbms=M ",
             std::string("primary keys: 1\n  primary key "),
             " on ODB." + c + ".customers type=D ",
             std::string("columns=cust_id A\n"),
             ".customers_name on ODB." + c + ".customers unique=Y name=- columns=name A,city A\n",
             std::string("triggers: 0\nrelationships: 0\n"),
             std::string("vym: the ODBC data source of ODB gives no data definition objects (code 7005)"),
             std::string("vym: not given by the ODBC data source of ODB: triggers, relationships\n"),
         })
        EXPECT_TRUE(Has(r.Output, part)) << part << "\n" << r.Output;
    EXPECT_FALSE(Has(r.Output, "7019")) << r.Output;

    r = vym_.Run("catalog ddl ODB " + c + ".customers --base-only --with pkey");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_TRUE(Has(r.Output, "primary keys: 0\n")) << r.Output;
    EXPECT_FALSE(Has(r.Output, "not given")) << r.Output;
    r = vym_.Run("catalog ddl ODB " + c + ".nosuch");
    EXPECT_EQ(r.Exit, 1) << r.Output;
    EXPECT_TRUE(Has(r.Output, c + ".nosuch cannot be found in ODB")) << r.Output;
}

// `vym catalog ddl` gives each column the length `vym catalog columns`
// gives it: a character column's in characters, never in the bytes its
// field takes (VARCHAR(40) as 160), in every table of the fixture.
TEST_P(OdbcCli, CatalogDdlGivesTheLengthsCatalogColumnsGives)
{
    int compared = 0;
    for (const char* table : {"customers", "items", "orders", "order_lines"}) {
        const std::string spec = std::string(Cid()) + "." + table;
        CliRun cols = vym_.Run("catalog columns ODB " + spec + " --tsv");
        ASSERT_EQ(cols.Exit, 0) << cols.Output;
        std::map<std::string, std::string> length;   // column -> LENGTH
        std::istringstream in(cols.Output);
        std::string line;
        std::getline(in, line);   // header: NO NAME TYPE NATIVE LENGTH ...
        while (std::getline(in, line)) {
            std::vector<std::string> f;
            std::istringstream fields(line);
            for (std::string v; std::getline(fields, v, '\t');)
                f.push_back(v);
            ASSERT_GE(f.size(), 5u) << line;
            length[f[1]] = f[4];
        }
        CliRun ddl = vym_.Run("catalog ddl ODB " + spec);
        ASSERT_EQ(ddl.Exit, 0) << ddl.Output;
        for (const auto& [name, len] : length) {
            const size_t at = ddl.Output.find("    column " + name + " generic=");
            ASSERT_NE(at, std::string::npos) << spec << "." << name << "\n" << ddl.Output;
            const size_t from = ddl.Output.find(" length=", at) + 8;
            EXPECT_EQ(ddl.Output.substr(from, ddl.Output.find(' ', from) - from), len) << spec << "." << name;
            ++compared;
        }
    }
    EXPECT_GE(compared, 15);
}

// `vym catalog keys` on an ODBC alias gives a primary key its columns only:
// the driver reads no key name (PostgreSQL's PK_NAME, TABLE_pkey, is not
// taken; SQLite's driver gives none).
TEST_P(OdbcCli, CatalogKeysGiveTheKeysColumnsOnly)
{
    for (const char* table : {"customers", "items", "orders"}) {
        CliRun r = vym_.Run("catalog keys ODB " + std::string(Cid()) + "." + table + " --tsv");
        ASSERT_EQ(r.Exit, 0) << r.Output;
        EXPECT_TRUE(Has(r.Output, "\t\tDBMS\n")) << table << "\n" << r.Output;
        EXPECT_FALSE(Has(r.Output, "_pkey")) << table << "\n" << r.Output;
    }
}

// `vym catalog ddl` names an index by its table's creator, where the
// index is (PostgreSQL's schema; SQLite has no creators).
TEST_P(OdbcCli, CatalogDdlNamesAnIndexByItsTablesCreator)
{
    const std::string c = Cid();
    CliRun r = vym_.Run("catalog ddl ODB " + c + ".customers " + c + ".orders --with index");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    for (const char* index : {"customers_name on ODB.", "orders_cust on ODB."})
        EXPECT_TRUE(Has(r.Output, "  index " + c + "." + index)) << index << "\n" << r.Output;
}

// `vym catalog columns`, `keys` and `indexes` on an ODBC alias of either database.
TEST_P(OdbcCli, CatalogColumnsKeysIndexes)
{
    const std::string table = std::string(Cid()) + ".order_lines";
    CliRun r = vym_.Run("catalog columns ODB " + table + " --tsv");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    std::istringstream cols(r.Output);
    std::string line;
    std::vector<std::string> names;
    std::getline(cols, line);   // header
    while (std::getline(cols, line)) {
        const size_t tab = line.find('\t');
        names.push_back(line.substr(tab + 1, line.find('\t', tab + 1) - tab - 1));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"order_id", "line_no", "item_no", "qty", "amount"})) << r.Output;

    r = vym_.Run("catalog keys ODB " + table + " --tsv");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_TRUE(Has(r.Output, "\n1\torder_id\t")) << r.Output;
    EXPECT_TRUE(Has(r.Output, "\n2\tline_no\t")) << r.Output;

    r = vym_.Run("catalog indexes ODB " + table + " --tsv");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_TRUE(Has(r.Output, "\norder_lines_item\tNO\titem_no ASC\n")) << r.Output;
    EXPECT_TRUE(Has(r.Output, "\tYES\torder_id ASC,line_no ASC\n")) << r.Output;
}

// The key (a, b) over the columns (b, a): in key order on PostgreSQL; SQLite's
// driver gives it in column order, and the command says the order is in doubt.
TEST_P(OdbcCli, CatalogKeysOfAKeyOutOfColumnOrder)
{
    CliRun r = vym_.Run("catalog keys ODB " + std::string(Cid()) + ".key_order --tsv");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    const bool doubt = Has(r.Output, "(key order in doubt: the unique index ");
    if (Pg()) {
        EXPECT_TRUE(Has(r.Output, "\n1\ta\t\tDBMS\n2\tb\t\tDBMS\n")) << r.Output;
        EXPECT_FALSE(doubt) << r.Output;
    } else {
        EXPECT_TRUE(Has(r.Output, "\n1\tb\t\tDBMS\n2\ta\t\tDBMS\n")) << r.Output;
        EXPECT_TRUE(doubt) << r.Output;
    }
}

// The relationship commands on an ODBC alias of either database, whose
// declared foreign keys the ODBC catalog driver does not read: only those
// defined with `reldef add`.
TEST_P(OdbcCli, RelationshipsDefinedInTheDirectory)
{
    const std::string c = Cid(), q = "ODB." + c + ".";
    for (const std::string& args :
         {"reldef add odb " + c + ".orders " + c + ".customers FK_ORD_CUST --dep-cols cust_id --par-cols cust_id",
          "reldef add ODB " + c + ".order_lines " + c + ".orders FK_LINE_ORD --dep-cols order_id "
          "--par-cols order_id --description 'lines of an order'",
          "reldef add ODB " + c + ".customers " + c + ".customers FK_REFERRER --dep-cols referred_by "
          "--par-cols cust_id"}) {
        CliRun r = vym_.Run("catalog " + args);
        ASSERT_EQ(r.Exit, 0) << args << "\n" << r.Output;
    }
    const std::string rels = "RELATIONSHIP\tROLE\tOTHER\tTYPE\tDELETE_RULE\tDEPENDENT_COLUMNS\tPARENT_COLUMNS\n";
    const std::string all = "RELATIONSHIP\tDEPENDENT\tPARENT\tTYPE\tDELETE_RULE\tDEPENDENT_COLUMNS\tPARENT_COLUMNS\n";
    // The data source's gap said on standard error (before the list, which
    // goes out at the end), never a silent empty answer.
    const std::string note =
        "vym: the ODBC catalog driver does not read the foreign keys that the data source of ODB declares (code 7005)";
    const std::string dirOnly = note + ": the relationships defined with reldef are listed\n";
    struct Case {
        std::string Args, Output;
        int Exit = 0;
    } const cases[] = {
        {"rels ODB " + c + ".orders --tsv",
         rels + "FK_LINE_ORD\tparent\t" + q + "order_lines\tP\t-\torder_id\torder_id\n" +
             "FK_ORD_CUST\tdependent\t" + q + "customers\tP\t-\tcust_id\tcust_id\n"},
        {"rels ODB " + c + ".order_lines --all --tsv",
         all + "FK_LINE_ORD\t" + q + "order_lines\t" + q + "orders\tP\t-\torder_id\torder_id\n" +
             "FK_ORD_CUST\t" + q + "orders\t" + q + "customers\tP\t-\tcust_id\tcust_id\n" +
             "FK_REFERRER\t" + q + "customers\t" + q + "customers\tP\t-\treferred_by\tcust_id\n"},
        {"rels ODB " + c + ".orders --source dbms --tsv", note + "\n", 1},
        {"related ODB " + c + ".orders --tsv",
         "ROLE\tTABLE\nparent\t" + q + "customers\nchild\t" + q + "order_lines\n"},
        {"related ODB " + c + ".customers --with-self --children --tsv",
         "ROLE\tTABLE\nchild\t" + q + "orders\nchild\t" + q + "customers\n"},
        {"related ODB " + c + ".order_lines --among " + c + ".customers " + c + ".orders " + c + ".items --tsv",
         "TABLE\tRELATED\tERROR\n" + q + "customers\tNO\t0\n" + q + "orders\tYES\t0\n" + q + "items\tNO\t0\n"},
        {"merge ODB " + c + ".order_lines " + c + ".orders " + c + ".customers --keys --tsv",
         "PARENT\tERROR\tRELATIONSHIP\tDEPENDENT\tTYPE\tDELETE_RULE\tDEPENDENT_COLUMNS\tPARENT_COLUMNS\n" + q +
             "order_lines\t0\t\t\t\t\t\t\n" + q + "orders\t0\tFK_LINE_ORD\t" + q +
             "order_lines\tP\t-\torder_id\torder_id\n" + q + "customers\t0\tFK_ORD_CUST\t" + q +
             "orders\tP\t-\tcust_id\tcust_id\n" + q + "customers\t0\tFK_REFERRER\t" + q +
             "customers\tP\t-\treferred_by\tcust_id\n"},
        {"fks ODB % order% --source dir --tsv",
         "RELATIONSHIP\tDEPENDENT\tPARENT\tTYPE\tDESCRIPTION\n"
         "FK_LINE_ORD\t" + q + "order_lines\t" + q + "orders\tP\tlines of an order\n"
         "FK_ORD_CUST\t" + q + "orders\t" + q + "customers\tP\t\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Args);
        CliRun r = vym_.Run("catalog " + k.Args);
        EXPECT_EQ(r.Exit, k.Exit) << r.Output;
        const bool dir = k.Args.find("--source d") != std::string::npos || k.Args.rfind("fks", 0) == 0;
        EXPECT_EQ(r.Output, (dir ? "" : dirOnly) + k.Output);
    }
    // ODBC lists no foreign keys of the data source: asked for both, those of
    // the directory are listed and the gap is said; asked for its own, 7005.
    CliRun r = vym_.Run("catalog fks ODB % order% --tsv");
    EXPECT_EQ(r.Exit, 0) << r.Output;
    EXPECT_TRUE(Has(r.Output, "RELATIONSHIP\tDEPENDENT\tPARENT\tTYPE\tDESCRIPTION\n"
                              "FK_LINE_ORD\t" + q + "order_lines\t" + q + "orders\tP\tlines of an order\n"
                              "FK_ORD_CUST\t" + q + "orders\t" + q + "customers\tP\t\n")) << r.Output;
    EXPECT_TRUE(Has(r.Output, "vym: the ODBC catalog driver does not read the foreign keys that the data source of "
                              "ODB declares (code 7005 ")) << r.Output;
    EXPECT_TRUE(Has(r.Output, "): the relationships defined with reldef are listed\n")) << r.Output;
    r = RunVym(home_, "catalog fks ODB 2>/dev/null | cat");   // standard output alone
    EXPECT_TRUE(Has(r.Output, "FK_REFERRER ")) << r.Output;
    EXPECT_FALSE(Has(r.Output, "7005")) << r.Output;
    r = vym_.Run("catalog fks ODB --source dbms");
    EXPECT_EQ(r.Exit, 1) << r.Output;
    EXPECT_TRUE(Has(r.Output, "cannot be listed: code 7005")) << r.Output;
    // In words, with what to do, before the record.
    EXPECT_TRUE(Has(r.Output, ": the data source lists no foreign keys: define them in the directory (vym catalog "
                              "reldef add) and ask with --source dir (ODBC Driver FKList)"))
        << r.Output;
    // Removed: the next command no longer sees it.
    r = vym_.Run("catalog reldef remove ODB " + c + ".orders FK_ORD_CUST");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    r = vym_.Run("catalog rels ODB " + c + ".orders --tsv");
    EXPECT_EQ(r.Output, dirOnly + rels + "FK_LINE_ORD\tparent\t" + q + "order_lines\tP\t-\torder_id\torder_id\n");
}

// `vym catalog` over one SQLite database without creators (catalogcli.sql):
// composite and self-referencing keys, a view, a name past 64 characters,
// an expression index, names beyond ASCII. Each command's output and exit.
class CatalogCli : public OdbcSessionTest {
protected:
    std::vector<const char*> Scripts() const override { return {"catalogcli.sql"}; }
};
INSTANTIATE_TEST_SUITE_P(Backends, CatalogCli, ::testing::Values("sqlite"), BackendName);

const std::string kLong = "a_table_whose_name_runs_well_past_the_sixty_four_characters_of_every_catalog";

TEST_P(CatalogCli, CommandsOverOneDatabase)
{
    struct Case {
        std::string Args;
        int Exit;
        std::string Output;               // the whole output, when given
        std::vector<std::string> Parts;   // else parts it holds
    };
    const std::string cut = kLong.substr(0, 64) + "...";
    const Case cases[] = {
        {"tables ODB --tsv", 0,
         "CREATOR\tNAME\tTYPE\n\tdept\tTABLE\n\tstaff\tTABLE\n\tpairs\tTABLE\n\tstaff_names\tVIEW\n\t" + cut +
             "\tTABLE\n\tgr\u00f6\u00dfe\tTABLE\n",
         {}},
        {"tables ODB", 0, "", {"  " + cut + "  TABLE\n", "(a name ending in ... is longer than the 64 bytes"}},
        {"tables ODB % 'zz%'", 0, "CREATOR                         NAME                            TYPE\n", {}},
        {"tables ODB % 'zz%' --tsv", 0, "CREATOR\tNAME\tTYPE\n", {}},
        {"tables NOSUCH", 1, "vym: there is no DB alias NOSUCH in the directory\n", {}},
        {"columns nosuch .dept", 1, "vym: there is no DB alias NOSUCH in the directory\n", {}},
        {"columns ODB .dept --tsv", 0,
         "NO\tNAME\tTYPE\tNATIVE\tLENGTH\tPRECISION\tSCALE\tNULLABLE\tKEYSEQ\n"
         "1\tdept_id\tNUMERIC\t-5\t20\t0\t0\tNO\t1\n"
         "2\tparent_id\tNUMERIC\t-5\t20\t0\t0\tYES\t\n"
         "3\tname\tVARCHAR\t12\t30\t0\t0\tNO\t\n",
         {}},
        // Padded by display columns: the names take 6, 5 and 2 of them.
        {"columns ODB .gr\u00f6\u00dfe", 0,
         "NO   NAME                            TYPE       NATIVE   LENGTH      PRECISION  SCALE  NULLABLE  KEYSEQ\n"
         "1    stra\u00dfe                          VARCHAR    12       20          0          0      NO        1\n"
         "2    l\u00e4nge                           NUMERIC    -5       20          0          0      YES       \n"
         "3    \u5e45                              NUMERIC    -5       20          0          0      YES       \n",
         {}},
        {"columns ODB ." + kLong, 1,
         "vym: the name " + kLong + " is too long: a catalog name holds at most 64 bytes, it has 76\n", {}},
        {"keys ODB .staff --tsv", 0, "KEYSEQ\tCOLUMN\tKEYNAME\tSOURCE\n1\tdept_id\t\tDBMS\n2\tbadge\t\tDBMS\n", {}},
        {"keys ODB dept --tsv", 0, "KEYSEQ\tCOLUMN\tKEYNAME\tSOURCE\n1\tdept_id\t\tDBMS\n", {}},
        // SQLite's driver gives the key (a, b) in column order; its unique index says otherwise.
        {"keys ODB .pairs", 0,
         "KEYSEQ  COLUMN                          KEYNAME                         SOURCE\n"
         "1       b                                                               DBMS\n"
         "2       a                                                               DBMS\n"
         "(key order in doubt: the unique index sqlite_autoindex_pairs_1 holds them as a, b; this data source's "
         "ODBC driver may give a key's columns in column order)\n",
         {}},
        {"keys ODB .staff_names", 0,
         "KEYSEQ  COLUMN                          KEYNAME                         SOURCE\n"
         "(not available for views through ODBC)\n",
         {}},
        {"indexes ODB .staff_names", 0,
         "NAME                            UNIQUE  COLUMNS\n(not available for views through ODBC)\n", {}},
        {"indexes ODB .dept --tsv", 0,
         "NAME\tUNIQUE\tCOLUMNS\nsqlite_autoindex_0\tYES\tdept_id ASC\ndept_lower_name\tNO\t(expression) ASC\n", {}},
        {"indexes ODB .pairs --tsv", 0, "NAME\tUNIQUE\tCOLUMNS\nsqlite_autoindex_pairs_1\tYES\ta ASC,b ASC\n", {}},
        {"keys ODB .gr\u00f6\u00dfe --tsv", 0, "KEYSEQ\tCOLUMN\tKEYNAME\tSOURCE\n1\tstra\u00dfe\t\tDBMS\n", {}},
        // No relationships of the data source through ODBC, none defined in the directory; the
        // relationships are followed from the table, so no other table is read.
        {"rels ODB .dept --tsv", 0,
         "vym: the ODBC catalog driver does not read the foreign keys that the data source of ODB declares "
         "(code 7005): the relationships defined with reldef are listed\n"
         "RELATIONSHIP\tROLE\tOTHER\tTYPE\tDELETE_RULE\tDEPENDENT_COLUMNS\tPARENT_COLUMNS\n",
         {}},
        {"rels ODB .nosuch", 1, "", {".nosuch cannot be found in ODB: code 7003"}},
        {"rels ODB dept", 1, "", {"name the table as CREATOR.NAME"}},
        {"rels NOSUCH .dept", 1, "vym: there is no DB alias NOSUCH in the directory\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Args);
        CliRun r = vym_.Run("catalog " + c.Args);
        EXPECT_EQ(r.Exit, c.Exit) << r.Output;
        if (!c.Output.empty()) {
            EXPECT_EQ(r.Output, c.Output);
        }
        for (const std::string& part : c.Parts)
            EXPECT_TRUE(Has(r.Output, part)) << part << "\n" << r.Output;
    }
}

}  // namespace
