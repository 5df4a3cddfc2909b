// test_odbccli - the ODBC catalog driver from the command line: `vym demo`
// (the sample order-entry database and its catalog) and `vym catalog` on the
// fixture's ODBC alias, SQLite and PostgreSQL.
#include "clirun.h"
#include "odbcfix.h"

#include <cstdio>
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
};

// The demo creates the sample database, defines ORDERS and prints its
// catalog: the tables, then each table's columns, key and indexes.
TEST_F(DemoCli, PrintsTheSampleCatalog)
{
    CliRun r = RunVym(home, "demo");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_TRUE(Has(r.Output, "sample database: " + home + "/orderentry.sqlite (created)")) << r.Output;
    EXPECT_TRUE(Has(r.Output, "catalog of ORDERS through catalog services:\n"
                              "  customers        TABLE\n"
                              "  items            TABLE\n"
                              "  orders           TABLE\n"
                              "  order_lines      TABLE\n"
                              "  order_totals     VIEW\n"))
        << r.Output;
    EXPECT_TRUE(Has(r.Output, "table order_lines\n  columns:\n    order_id     INTEGER          not null\n"
                              "    line_no      SMALLINT         not null\n")) << r.Output;
    // SQLite's ODBC driver reports NUMERIC(12,2) as DOUBLE.
    EXPECT_TRUE(Has(r.Output, "    amount       DOUBLE           not null\n")) << r.Output;
    EXPECT_TRUE(Has(r.Output, "    notes        CLOB\n")) << r.Output;
    EXPECT_TRUE(Has(r.Output, "  primary key: order_id, line_no\n")) << r.Output;
    EXPECT_TRUE(Has(r.Output, "    customers_name               unique     (name, city)\n")) << r.Output;
    EXPECT_TRUE(Has(r.Output, "    orders_cust                  non-unique (cust_id)\n")) << r.Output;
    EXPECT_TRUE(Has(r.Output, "view order_totals\n  columns:\n    order_id     INTEGER\n")) << r.Output;
    EXPECT_TRUE(Has(r.Output, "environment stopped")) << r.Output;

    // A second run keeps the database and counts its run.
    r = RunVym(home, "demo");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_TRUE(Has(r.Output, "runs recorded: 2")) << r.Output;
    EXPECT_TRUE(Has(r.Output, "orderentry.sqlite (kept from an earlier run)")) << r.Output;
    EXPECT_TRUE(Has(r.Output, "  order_totals     VIEW\n")) << r.Output;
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

    r = RunVym(odd, "alias list");
    const std::string uri = "Driver=SQLite3;Database=file:" + home + "/h%3BDriver%3Devil%7Bb%7D%7Dc/";
    EXPECT_TRUE(Has(r.Output, uri + "demo.sqlite")) << r.Output;
    EXPECT_TRUE(Has(r.Output, uri + "orderentry.sqlite")) << r.Output;
    r = RunVym(odd, "demo");
    EXPECT_TRUE(Has(r.Output, "runs recorded: 2")) << r.Output;

    // A home too long for the field is refused, not cut.
    r = RunVym(home + "/" + std::string(60, '{'), "demo");
    EXPECT_EQ(r.Exit, 1) << r.Output;
    EXPECT_TRUE(Has(r.Output, "too long for a connection string")) << r.Output;
}

class OdbcCli : public OdbcTest {};
INSTANTIATE_TEST_SUITE_P(Backends, OdbcCli, ::testing::Values("sqlite", "pg"), BackendName);

// `vym catalog tables` on an ODBC alias of either database.
TEST_P(OdbcCli, CatalogTables)
{
    CliRun r = RunVym(home_, std::string("catalog tables ODB ") + (Pg() ? Cid() : "%") + " 'order%' --tsv");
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

// `vym catalog columns`, `keys` and `indexes` on an ODBC alias of either database.
TEST_P(OdbcCli, CatalogColumnsKeysIndexes)
{
    const std::string table = std::string(Cid()) + ".order_lines";
    CliRun r = RunVym(home_, "catalog columns ODB " + table + " --tsv");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    std::istringstream cols(r.Output);
    std::string line;
    std::vector<std::string> names;
    std::getline(cols, line);   // header
    while (std::getline(cols, line))
        names.push_back(line.substr(0, line.find('\t')));
    EXPECT_EQ(names, (std::vector<std::string>{"order_id", "line_no", "item_no", "qty", "amount"})) << r.Output;

    r = RunVym(home_, "catalog keys ODB " + table + " --tsv");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_TRUE(Has(r.Output, "\n1\torder_id\t")) << r.Output;
    EXPECT_TRUE(Has(r.Output, "\n2\tline_no\t")) << r.Output;

    r = RunVym(home_, "catalog indexes ODB " + table + " --tsv");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_TRUE(Has(r.Output, "\norder_lines_item\tNO\titem_no ASC\n")) << r.Output;
    EXPECT_TRUE(Has(r.Output, "\tYES\torder_id ASC,line_no ASC\n")) << r.Output;
}

}  // namespace
