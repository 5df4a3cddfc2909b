// test_db2cli - the DB2 UDB driver through the host program: a mirror of the
// order entry schema, an alias on it, and the catalog commands.
#include "clirun.h"
#include "db2prog.h"

#include <fstream>
#include <sstream>


namespace {

// Drives the host program's catalog commands against a SQLite mirror of the order entry schema and
// compares exit codes and printed text. SetUp builds the source database, mirrors it as release
// 7.20 and puts the alias SAMPLE on the mirror. A test that needs rows the schema lacks writes
// them into the mirror first, then runs its commands through the one session and looks for
// fragments of their output. The last test makes further mirrors and aliases for releases 7.10 and
// 6.10, since SAMPLE is bound to 7.20.
class Db2Cli : public Db2Test {
protected:
    // Initialised while the fixture object is constructed, so after the base class but before
    // SetUp runs. GoogleTest builds a new fixture object for each test, so no session is carried
    // from one test to the next.
    HomeSession vym_{home_};   // the tests' commands, in one vym
    void SetUp() override
    {
        Db2Test::SetUp();
        // The script has to run before the mirror is made, because the mirror copies from
        // oe.sqlite; a table added to that database later would not be in DB2FX.sqlite.
        OrderEntry(std::string(VYM_FIXTURE_DIR) + "/orderentry.sql");
        // The mirror where RunSql writes.
        CliRun r = MirrorFixtureBy(vym_.Runner(), "--dbms db2udb --release 7.20", home_ + "/oe.sqlite",
                                   home_ + "/DB2FX.sqlite");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to
        // query an alias whose mirror was not built.
        ASSERT_EQ(r.Exit, 0) << r.Output;
        // The release here must be the one the mirror was made for, 7.20 in both commands. The
        // path stands in single quotes so that a blank in home_ does not split it.
        r = vym_.Run("alias add SAMPLE --dbms db2udb --release 7.20 --fixture '" + home_ + "/DB2FX.sqlite'");
        ASSERT_EQ(r.Exit, 0) << r.Output;
    }
};

TEST_F(Db2Cli, TablesAndViewsThroughTheDriver)
{
    CliRun r = vym_.Run("catalog tables SAMPLE");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    // The runs of blanks are part of the check: names are padded to a common width, so the longer
    // order_totals has fewer blanks before its type. A change of that width in the listing fails
    // here.
    for (const char* line : {"customers                       TABLE", "order_totals                    VIEW",
                             "orders                          TABLE"})
        EXPECT_NE(r.Output.find(line), std::string::npos) << r.Output;
}

// The data definition of a table's indexes: each named by its table's
// schema, not as the catalog pads it, with its DB2 part as the catalog gives
// it: clustering, percent free, minimum percent used, reverse scans, and
// the key columns of a unique index that includes others.
TEST_F(Db2Cli, DataDefinitionOfIndexesWithTheirDb2Part)
{
    // Changes two of the three indexes and leaves orders_cust as mirrored, so the expected text
    // shows both set and default values. In orders_recent, CLUS must come out as clustered=Y. In
    // customers_name, a count of 1 makes name the unique key and leaves city, its second column,
    // as merely included.
    RunSql("UPDATE udb_indexes SET indextype = 'CLUS', pctfree = 25, minpctused = 5, reverse_scans = 'Y' "
           "WHERE indname = 'orders_recent';"
           "UPDATE udb_indexes SET uniquecolcount = 1 WHERE indname = 'customers_name'");
    CliRun r = vym_.Run("catalog ddl SAMPLE VYM.orders VYM.customers --with index");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    // Each of the first two strings spans two output lines, which proves that the udb line
    // directly follows the index it belongs to and not just that it occurs somewhere. The third
    // stops at the column list, so its udb line is looked for separately below.
    for (const char* lines :
         {"  index VYM.orders_recent on SAMPLE.VYM.orders unique=N name=E columns=ordered D,order_id A\n"
          "    udb clustered=Y pctfree=25 minpctused=5 reverse-scans=Y key-columns=0\n",
          "  index VYM.orders_cust on SAMPLE.VYM.orders unique=N name=E columns=cust_id A\n"
          "    udb clustered=N pctfree=10 minpctused=0 reverse-scans=N key-columns=0\n",
          "  index VYM.customers_name on SAMPLE.VYM.customers unique=Y name=E columns="})
        EXPECT_NE(r.Output.find(lines), std::string::npos) << lines << "\n" << r.Output;
    // Of the three indexes expected here only customers_name was given a unique column count, so
    // key-columns=1 tells its line from the others, which print 0.
    EXPECT_NE(r.Output.find("    udb clustered=N pctfree=10 minpctused=0 reverse-scans=N key-columns=1\n"),
              std::string::npos) << r.Output;
}

TEST_F(Db2Cli, TableSpacesThroughTheDriver)
{
    // No script runs in this test: USERSPACE1 must already be in the mirror as SetUp leaves it.
    CliRun r = vym_.Run("catalog spaces SAMPLE");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("USERSPACE1"), std::string::npos) << r.Output;
    r = vym_.Run("catalog space SAMPLE USERSPACE1");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("type: D"), std::string::npos) << r.Output;
}

// The routines of tests/fixtures/db2udb/routines.sql read one by one; one
// not in the catalog.
TEST_F(Db2Cli, RoutinesThroughTheDriver)
{
    // Loads the type rows ahead of the routines. The routines script does not need them to run, as
    // the tests that load it alone show.
    RunSqlFile(std::string(VYM_DB2UDB_FIXTURE_DIR) + "/types.sql");
    RunSqlFile(std::string(VYM_DB2UDB_FIXTURE_DIR) + "/routines.sql");
    CliRun r = vym_.Run("catalog object SAMPLE function ABC.AddOne");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    // Its creator as asked for, not as the catalog pads it.
    EXPECT_NE(r.Output.find("FUNCTION ABC.AddOne\n"), std::string::npos) << r.Output;
    r = vym_.Run("catalog object SAMPLE procedure ABC.Restock");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("Restock"), std::string::npos) << r.Output;
    r = vym_.Run("catalog source SAMPLE ABC.Restock --kind procedure");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("CREATE PROCEDURE Restock (IN item INTEGER, INOUT qty SMALLINT)"), std::string::npos)
        << r.Output;
    // AddOne has several specific instances, an external one without text among them, so this asks
    // only that the read succeeds.
    r = vym_.Run("catalog source SAMPLE ABC.AddOne --kind function");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    // An external procedure has no text in the catalog: none, said so.
    r = vym_.Run("catalog source SAMPLE ABC.Audit --kind procedure");
    // Missing text is an answer, not an error: the exit code stays 0. The routine asked for next
    // is not in the catalog at all, and there the command must fail.
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("(no source text)"), std::string::npos) << r.Output;
    r = vym_.Run("catalog object SAMPLE function VYM.tax");
    EXPECT_NE(r.Exit, 0);
    EXPECT_NE(r.Output.find("cannot be read"), std::string::npos) << r.Output;
}

// A trigger added to the mirror (the order entry schema has none) and the
// routines of tests/fixtures/db2udb/routines.sql.
TEST_F(Db2Cli, TriggersRoutinesAndNamesThroughTheDriver)
{
    // Schema names go in padded to eight characters, as the catalog holds them, while the commands
    // name them unpadded. The CREATE TRIGGER text is only a string in a row; SQLite never runs it
    // as a trigger.
    RunSql("INSERT INTO udb_triggers (trigschema, trigname, tabschema, tabname, trigevent, text, trigtime) VALUES "
           "('VYM     ', 'orders_audit', 'VYM     ', 'orders', 'U', "
           "'CREATE TRIGGER orders_audit BEFORE UPDATE ON orders BEGIN SELECT 1; END', 'B')");
    RunSqlFile(std::string(VYM_DB2UDB_FIXTURE_DIR) + "/routines.sql");
    CliRun r = vym_.Run("catalog triggers SAMPLE VYM.orders --tsv");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    // UPDATE and the B come from the trigevent and trigtime inserted above; YES and R stand for
    // things the INSERT does not set. The leading tab makes the name match as a whole field.
    EXPECT_NE(r.Output.find("\torders_audit\tYES\tUPDATE\tB\tR\n"), std::string::npos) << r.Output;
    r = vym_.Run("catalog source SAMPLE VYM.orders_audit --kind trigger --table VYM.orders");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("CREATE TRIGGER orders_audit BEFORE UPDATE ON orders BEGIN SELECT 1; END"),
              std::string::npos)
        << r.Output;
    r = vym_.Run("catalog objects SAMPLE routines ABC --tsv");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    for (const char* line : {"\tAddOne\tFUNCTION\n", "\tConcat\tFUNCTION\n", "\tAudit\tPROCEDURE\n",
                             "\tRestock\tPROCEDURE\n"})
        EXPECT_NE(r.Output.find(line), std::string::npos) << r.Output;
    // A function is identified by its parameter types as well as its name. The blank after the
    // comma and the lower-case varchar must not keep the list from matching Concat.
    r = vym_.Run("catalog namecheck SAMPLE ABC.Concat --type 15 --count 2 --types 'INTEGER, varchar'");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_EQ(r.Output, "taken by that object: ABC.Concat (type 15)\n");
    // Same name and same count, but DATE in place of varchar: that is another signature, so the
    // name is free for it. Together with the check above this shows that the name alone does not
    // decide.
    r = vym_.Run("catalog namecheck SAMPLE ABC.Concat --type 15 --count 2 --types INTEGER,DATE");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_EQ(r.Output, "free: no object holds ABC.Concat\n");
    // For a procedure no count or types are given, and the name is enough to find it taken.
    r = vym_.Run("catalog namecheck SAMPLE ABC.Restock --type 16");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_EQ(r.Output, "taken by that object: ABC.Restock (type 16)\n");
    // Asks for type 2 where a table holds the name: the answer must give type 1, the holder's
    // type, not the one asked for.
    r = vym_.Run("catalog namecheck SAMPLE VYM.orders --type 2");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("type 1"), std::string::npos) << r.Output;
}

// The data definition objects of a table with its trigger, the function the
// trigger calls (through the instance the catalog names by its specific
// name) and a procedure named on the command line: each specific routine
// with its own text and predicate.
TEST_F(Db2Cli, DataDefinitionsWithTriggersFunctionsAndProcedures)
{
    RunSqlFile(std::string(VYM_DB2UDB_FIXTURE_DIR) + "/types.sql");
    RunSqlFile(std::string(VYM_DB2UDB_FIXTURE_DIR) + "/routines.sql");
    // The two udb_tabdep rows form the path to the function: orders_audit (R) needs
    // SQL020101120000100 (F), and that instance leads to AddOne (N). Without the second row
    // nothing here ties the specific name to the function's name. These values have no column
    // list, so they must keep the order of the table's columns.
    RunSql("INSERT INTO udb_triggers (trigschema, trigname, tabschema, tabname, trigevent, text, trigtime) VALUES "
           "('VYM     ', 'orders_audit', 'VYM     ', 'orders', 'U', "
           "'CREATE TRIGGER orders_audit BEFORE UPDATE ON orders BEGIN SELECT AddOne(1); END', 'B');"
           "INSERT INTO udb_tabdep VALUES ('VYM     ', 'orders_audit', 'R', 'ABC     ', 'SQL020101120000100', 'F'),"
           "  ('ABC     ', 'SQL020101120000100', 'F', 'ABC     ', 'AddOne', 'N')");
    // Nothing in the trigger refers to Restock, so it is in the output only because --object names
    // it.
    CliRun r = vym_.Run("catalog ddl SAMPLE VYM.orders --with triggers,functions,procedures "
                             "--object procedure:ABC.Restock");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    // Counts are by name, not by instance: AddOne has three specifics listed below it and still
    // gives functions: 1. A bare - stands for a text or predicate that is absent, while one that
    // is present is quoted.
    for (const char* line :
         {"triggers: 1\n",
          ".orders_audit on SAMPLE.VYM.orders enabled=Y insert=N update=Y delete=N timing=B mode=R "
          "text=\"CREATE TRIGGER orders_audit BEFORE UPDATE ON orders BEGIN SELECT AddOne(1); END\"\n",
          "functions: 1\n  function SAMPLE.ABC.AddOne dbms=C release=29",
          "    specific ADDONE_DEC kind=S origin=E language=C text=- "
          "predicate=\"WHEN OF (d) = 1 FILTER USING TESTFILTER(d)\"\n",
          "    specific ADDONE_MONEY kind=S origin=S",
          "    specific SQL020101120000100 kind=S origin=Q language=S "
          "text=\"CREATE FUNCTION AddOne (n INTEGER) RETURNS INTEGER RETURN n + 1\" predicate=-\n",
          "procedures: 1\n  procedure SAMPLE.ABC.Restock dbms=C release=29",
          "    specific RESTOCK language=S body=80 text=\"CREATE PROCEDURE Restock (IN item INTEGER, INOUT qty "
          "SMALLINT) LANGUAGE SQL BEGIN SET qty = qty + 1; END\"\n"})
        EXPECT_NE(r.Output.find(line), std::string::npos) << line << "\n" << r.Output;
    // An external procedure has no text to ask for.
    r = vym_.Run("catalog ddl SAMPLE VYM.orders --object procedure:ABC.Audit");
    // No --with is given here, and the procedure named by --object is still described. Its missing
    // text is no failure: the exit code is 0, with body=0 and text=-.
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("    specific AUDIT1 language=B body=0 text=-\n"), std::string::npos) << r.Output;
}

// What SQLite's pragmas say of orders: four columns, the key on order_id.
TEST_F(Db2Cli, ColumnsAndKeysThroughTheDriver)
{
    CliRun r = vym_.Run("catalog columns SAMPLE VYM.orders");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    // The total column is a decimal of 12 digits, 2 of them after the point. Its length of 14 is
    // the 12 digits plus 2, the same rule by which the column tests expect 12 for a DECIMAL of 10
    // digits.
    for (const char* line : {"1    order_id                        NUMERIC    4        4",
                             "3    ordered                         DATETIME   11       16",
                             "4    total                           NUMERIC    3        14          12         2      YES"})
        EXPECT_NE(r.Output.find(line), std::string::npos) << r.Output;
    r = vym_.Run("catalog keys SAMPLE VYM.orders");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("1       order_id"), std::string::npos) << r.Output;
}

// What SQLite's pragmas say of the indexes of orders and customers.
TEST_F(Db2Cli, IndexesThroughTheDriver)
{
    CliRun r = vym_.Run("catalog indexes SAMPLE VYM.orders --tsv");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    // The newline in front ties the index name to the start of a row, and the one at the end shows
    // that no further key column follows.
    EXPECT_NE(r.Output.find("\norders_cust\tNO\tcust_id ASC\n"), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("\norders_recent\tNO\tordered DESC,order_id ASC\n"), std::string::npos) << r.Output;
    r = vym_.Run("catalog indexes SAMPLE VYM.customers --tsv");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("\ncustomers_name\tYES\tname ASC,city ASC\n"), std::string::npos) << r.Output;
}

// What SQLite's foreign key pragmas say of orders: its customer, and its lines.
TEST_F(Db2Cli, RelationshipsAndCreatorsThroughTheDriver)
{
    CliRun r = vym_.Run("catalog rels SAMPLE VYM.orders --tsv");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    // The role is that of the table asked about: orders is the dependent of customers and the
    // parent of order_lines, so one command must report keys in both directions.
    EXPECT_NE(r.Output.find("\tdependent\tSAMPLE.VYM.customers\tD\t"), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("\tcust_id\tcust_id\n"), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("\tparent\tSAMPLE.VYM.order_lines\tD\t"), std::string::npos) << r.Output;
    r = vym_.Run("catalog fks SAMPLE VYM order_lines % --tsv");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    // The same key that the command above reports with orders as parent is now read from the side
    // of order_lines, which has a second one to items.
    EXPECT_NE(r.Output.find(".order_lines\tSAMPLE.VYM.orders\tD\t"), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find(".order_lines\tSAMPLE.VYM.items\tD\t"), std::string::npos) << r.Output;
    r = vym_.Run("catalog creators SAMPLE 'V%'");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("VYM"), std::string::npos) << r.Output;
}

}  // namespace

namespace {

// The view on orders and order_lines, through the dependency service.
TEST_F(Db2Cli, DependenciesThroughTheDriver)
{
    // The two options walk the same dependency in opposite directions: --referrers goes from the
    // table to the view that uses it, --requires from the view to its tables. The :view suffix
    // gives the kind of the object named.
    CliRun r = vym_.Run("catalog deps SAMPLE VYM.orders --referrers --tsv");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("order_totals"), std::string::npos) << r.Output;
    r = vym_.Run("catalog deps SAMPLE VYM.order_totals:view --requires --tsv");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("\tview\t\tVYM\torder_lines\ttable\t11\n"), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("\tview\t\tVYM\torders\ttable\t11\n"), std::string::npos) << r.Output;
}

}  // namespace

namespace {

// Sequences (SQLite has none: a script adds them to the mirror), listed and
// one described.
TEST_F(Db2Cli, SequencesThroughTheDriver)
{
    RunSqlFile(std::string(VYM_DB2UDB_FIXTURE_DIR) + "/sequences.sql");
    CliRun r = vym_.Run("catalog objects SAMPLE sequences ABC 'O%' --tsv");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    // Compares the whole output, so the pattern O% must let OrderNo through and keep out
    // Countdown, which the same script adds.
    EXPECT_EQ(r.Output, "CREATOR\tNAME\tTYPE\tINCREMENT\nABC\tOrderNo\tINTEGER\t1\n");
    r = vym_.Run("catalog object SAMPLE sequence ABC.Countdown");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("SEQUENCE ABC.Countdown\n"), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("  increment: -1\n"), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("  cycle: yes\n"), std::string::npos) << r.Output;
    r = vym_.Run("catalog object SAMPLE sequence ABC.Nothing");
    EXPECT_NE(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("cannot be read"), std::string::npos) << r.Output;
}

// The libraries of 7.10 and 6.10 loaded by catalog services for aliases of
// their releases, each on a mirror of its release with its own package.
TEST_F(Db2Cli, EarlierReleasesThroughTheirLibraries)
{
    // The alias also names the mirror file, giving S710.sqlite and S610.sqlite, so neither release
    // overwrites the other's mirror or the 7.20 one.
    struct Case {
        const char *release, *alias;
    } cases[] = {{"7.10", "S710"}, {"6.10", "S610"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.release);
        const std::string fx = home_ + "/" + c.alias + ".sqlite";
        // Mirrors the same source database SetUp filled, so differences between the releases come
        // from the mirror and the library, not from the schema.
        CliRun r = vym_.Run(std::string("fixture mirror --dbms db2udb --release ") + c.release + " '" + home_ +
                                     "/oe.sqlite' '" + fx + "'");
        ASSERT_EQ(r.Exit, 0) << r.Output;
        r = vym_.Run(std::string("alias add ") + c.alias + " --dbms db2udb --release " + c.release +
                              " --fixture '" + fx + "'");
        ASSERT_EQ(r.Exit, 0) << r.Output;
        r = vym_.Run(std::string("catalog tables ") + c.alias);
        ASSERT_EQ(r.Exit, 0) << r.Output;
        EXPECT_NE(r.Output.find("orders                          TABLE"), std::string::npos) << r.Output;
        EXPECT_NE(r.Output.find("order_totals                    VIEW"), std::string::npos) << r.Output;
        r = vym_.Run(std::string("catalog fks ") + c.alias + " VYM order_lines % --tsv");
        ASSERT_EQ(r.Exit, 0) << r.Output;
        // The parent table is qualified by the alias it was read through, so the expected text is
        // built from it: S710.VYM.orders, then S610.VYM.orders.
        EXPECT_NE(r.Output.find(".order_lines\t" + std::string(c.alias) + ".VYM.orders\tD\t"), std::string::npos)
            << r.Output;
        r = vym_.Run(std::string("catalog columns ") + c.alias + " VYM.orders");
        ASSERT_EQ(r.Exit, 0) << r.Output;
        EXPECT_NE(r.Output.find("1    order_id                        NUMERIC    4        4"), std::string::npos)
            << r.Output;
        r = vym_.Run(std::string("catalog indexes ") + c.alias + " VYM.orders --tsv");
        ASSERT_EQ(r.Exit, 0) << r.Output;
        EXPECT_NE(r.Output.find("\norders_cust\tNO\tcust_id ASC\n"), std::string::npos) << r.Output;
        // A routine's source: 6.10 keeps none.
        std::ifstream in(std::string(VYM_DB2UDB_FIXTURE_DIR) + "/routines.sql");
        // RunSqlFile writes to the 7.20 mirror, so the script is executed directly on this
        // release's file.
        std::stringstream sql;
        sql << in.rdbuf();
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(fx.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql.str().c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        // Closed before the next command runs, so that the program opens the file with no
        // connection of the test still on it.
        sqlite3_close(db);
        r = vym_.Run(std::string("catalog source ") + c.alias + " ABC.Restock --kind procedure");
        ASSERT_EQ(r.Exit, 0) << r.Output;
        // Compares two truths, so it checks both ways: the message must appear for 6.10 and must
        // not appear for 7.10.
        EXPECT_EQ(r.Output.find("(no source text)") != std::string::npos, std::string(c.release) == "6.10")
            << r.Output;
        const bool r610 = std::string(c.release) == "6.10";
        const std::string a = c.alias;
        r = vym_.Run("catalog keys " + a + " VYM.orders");
        ASSERT_EQ(r.Exit, 0) << r.Output;
        EXPECT_NE(r.Output.find("1       order_id"), std::string::npos) << r.Output;
        r = vym_.Run("catalog rels " + a + " VYM.orders --tsv");
        ASSERT_EQ(r.Exit, 0) << r.Output;
        EXPECT_NE(r.Output.find("\tdependent\t" + a + ".VYM.customers\tD\t"), std::string::npos) << r.Output;
        r = vym_.Run("catalog deps " + a + " VYM.order_totals:view --requires --tsv");
        ASSERT_EQ(r.Exit, 0) << r.Output;
        EXPECT_NE(r.Output.find("\tVYM\torders\ttable\t"), std::string::npos) << r.Output;
        r = vym_.Run("catalog objects " + a + " routines ABC --tsv");
        ASSERT_EQ(r.Exit, 0) << r.Output;
        EXPECT_NE(r.Output.find("\tRestock\tPROCEDURE\n"), std::string::npos) << r.Output;
        r = vym_.Run("catalog object " + a + " procedure ABC.Restock");
        ASSERT_EQ(r.Exit, 0) << r.Output;
        EXPECT_NE(r.Output.find("Restock"), std::string::npos) << r.Output;
        // The data definition of a procedure: its release, and its text only
        // where the catalog keeps one.
        r = vym_.Run("catalog ddl " + a + " VYM.orders --with pkey,index,procedures --object procedure:ABC.Restock");
        ASSERT_EQ(r.Exit, 0) << r.Output;
        // The release number printed follows the alias: 3 for 6.10 and 28 for 7.10, where the 7.20
        // test above expects 29.
        EXPECT_NE(r.Output.find(".Restock dbms=C release=" + std::string(r610 ? "3" : "28")),
                  std::string::npos)
            << r.Output;
        // For 6.10 the procedure is still listed, with the same form an external one has in 7.20:
        // body=0 and text=-. For 7.10 the body value is 80, as in 7.20.
        EXPECT_NE(r.Output.find("    specific RESTOCK language=S body=" + std::string(r610 ? "0 text=-\n" : "80 text=\"")),
                  std::string::npos)
            << r.Output;
        EXPECT_EQ(r.Output.find("text=\"CREATE PROCEDURE Restock") != std::string::npos, !r610) << r.Output;
        // No sequences before 7.20: refused before the driver.
        r = vym_.Run("catalog object " + a + " sequence ABC.OrderNo");
        EXPECT_NE(r.Exit, 0) << r.Output;
        // The code 7005 tells this refusal from a sequence that is merely missing, which on 7.20
        // is reported as "cannot be read".
        EXPECT_NE(r.Output.find("7005"), std::string::npos) << r.Output;
    }
}

}  // namespace
