// The road through the host program: vym fixture mirror --dbms informix,
// vym alias add on it, then the tables, a table's columns and primary key
// and a view's source through the Informix drivers; 7.23's refusal of long
// names.
#include "clirun.h"
#include "ifxfix.h"

namespace {

// The commands of a test share one home, so an alias added first is known to the later ones.
// Between commands a test may change the mirror file through SQLite to add objects or to damage
// the catalog.
class IfxCliTest : public IfxTest {
protected:
    HomeSession vym_{home_};   // the tests' commands, in one vym
    // Mirrors src_ into a file named after the alias, then adds the alias on it for the same
    // release. The options go to the mirror command alone. Tables wanted in the mirror must be in
    // src_ before this call. The result is what the mirror command printed.
    std::string MirrorAndAlias(const std::string& alias, const std::string& options = "")
    {
        const std::string out = home_ + "/" + alias + ".sqlite";
        const std::string rel = std::string(" --dbms informix --release ") + Rel().Name;
        CliRun r = MirrorFixtureBy(vym_.Runner(), rel + options, src_, out);
        // EXPECT and not ASSERT, because a fatal assertion needs a function returning void. A test
        // therefore goes on after a failed mirror and shows the later failures too.
        EXPECT_EQ(r.Exit, 0) << r.Output;
        CliRun a = vym_.Run("alias add " + alias + rel + " --fixture '" + out + "'");
        EXPECT_EQ(a.Exit, 0) << a.Output;
        return r.Output;
    }
};

TEST_P(IfxCliTest, MirrorAliasTablesColumnsAndSource)
{
    std::string said = MirrorAndAlias("STORES", " --creator informix");
    EXPECT_NE(said.find("Informix " + std::string(Rel().Name)), std::string::npos) << said;

    CliRun r = vym_.Run("catalog tables STORES --tsv");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    // Compared whole, so the order by name and the absence of further objects are checked as well.
    EXPECT_EQ(r.Output,
              "CREATOR\tNAME\tTYPE\ninformix\tbig_orders\tVIEW\ninformix\tcustomer\tTABLE\ninformix\torders\tTABLE\n");
    // The quotes keep the pattern one argument; it leaves customer out of the three objects above.
    r = vym_.Run("catalog tables STORES informix 'c%' --tsv");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_EQ(r.Output, "CREATOR\tNAME\tTYPE\ninformix\tcustomer\tTABLE\n");
    r = vym_.Run("catalog columns STORES informix.customer --tsv");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    // The line break and the number in front tie the match to the start of a row, so name must be
    // column 2 and not merely occur somewhere.
    EXPECT_NE(r.Output.find("\n2\tname\tVARCHAR\t"), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("\n4\trating\t"), std::string::npos) << r.Output;
    r = vym_.Run("catalog source STORES informix.big_orders");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find(kIfxViewText), std::string::npos) << r.Output;
    r = vym_.Run("catalog columns STORES informix.nothing");
    EXPECT_NE(r.Exit, 0);
    r = vym_.Run("catalog keys STORES informix.customer --tsv");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("id"), std::string::npos) << r.Output;
    // The search minds case, so the heading's KEYNAME does not match. Only a row for the column
    // name, which is outside the key, would.
    EXPECT_EQ(r.Output.find("name"), std::string::npos) << r.Output;
}

// Synonyms (tests fill the mirror's ifx_synonym): a public one resolves to
// its table, a remote one's columns are described; and the data definition
// objects of a table.
TEST_P(IfxCliTest, SynonymsRemoteDescribesAndDataDefinition)
{
    MirrorAndAlias("STORES", " --creator informix");
    // Made of the server, owner and table of synonym 501 below. The describe rows are stored under
    // this text, so its leading blank and its quotes count.
    const std::string stmt = " select * from \"db@srv\":\"other\".\"customer\"";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((home_ + "/STORES.sqlite").c_str(), &db), SQLITE_OK);
    // Synonym 500 has an empty server field and points to the local customer; 501 names a server.
    // Of the two described columns, id has type 258, which is 256 + 2 and is listed below as
    // native type 2.
    std::string sql = "INSERT INTO ifx_synonym VALUES (500, 'informix', 'cust', 'S', '', 'informix', 'customer'),"
                      " (501, 'informix', 'rcust', 'P', 'db@srv', 'other', 'customer');"
                      "INSERT INTO describe VALUES ('" + stmt + "', 1, 'id', 258, 4, 0, 0, 0),"
                      " ('" + stmt + "', 2, 'nm', 13, 20, 0, 0, 1);";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    // Closed before the next command, so that the test holds no handle on the mirror while vym
    // reads it.
    sqlite3_close(db);
    CliRun r = vym_.Run("catalog tables STORES informix '%cust%' --tsv");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_EQ(r.Output, "CREATOR\tNAME\tTYPE\ninformix\tcust\tSYNONYM\ninformix\tcustomer\tTABLE\n"
                        "informix\trcust\tSYNONYM\n");
    r = vym_.Run("catalog columns STORES informix.cust --tsv");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    // These are the type and length of the column in customer itself, reached through the synonym.
    EXPECT_NE(r.Output.find("\n2\tname\tVARCHAR\t13\t40\t"), std::string::npos) << r.Output;
    r = vym_.Run("catalog columns STORES informix.rcust --tsv");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    // The column nm with length 20 can only come from the describe rows, since the local customer
    // has name with length 40.
    EXPECT_EQ(r.Output, "NO\tNAME\tTYPE\tNATIVE\tLENGTH\tPRECISION\tSCALE\tNULLABLE\tKEYSEQ\n"
                        "1\tid\tNUMERIC\t2\t4\t0\t0\tNO\t\n2\tnm\tVARCHAR\t13\t20\t0\t0\tYES\t\n");
    r = vym_.Run("catalog ddl STORES informix.customer");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    // The object carries the release as the number Ver, 20 for 7.23, and not as the name given on
    // the command line.
    EXPECT_NE(r.Output.find("table STORES.informix.customer type=T dbms=I release=" + std::to_string(Rel().Ver)),
              std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("column name generic=4 native=13 length=40"), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("default-text=\"nobody\""), std::string::npos) << r.Output;
}

// An order-entry table's key, indexes, relationships and their data
// definition objects through the catalog commands.
TEST_P(IfxCliTest, KeysIndexesRelsAndTheirDataDefinition)
{
    // Added before the mirror is made, which copies from src_. The foreign key refers to its own
    // table and has two columns, so the order of the column pairs is tested along with the role
    // "self".
    AddSource("CREATE TABLE shipline (ord INTEGER NOT NULL, no INTEGER NOT NULL, item VARCHAR(20) UNIQUE,"
              " qty INTEGER CHECK (qty > 0), parent_no INTEGER, PRIMARY KEY (ord, no),"
              " FOREIGN KEY (ord, parent_no) REFERENCES shipline (ord, no) ON DELETE CASCADE);"
              "CREATE INDEX ix_ship_desc ON shipline (qty DESC, item);");
    MirrorAndAlias("STORES", " --creator informix");
    // An index behind a constraint has the constraint's number with a blank for the letter: key
    // u103_1004 goes with index " 103_1004". The unique constraint on item shows up among the
    // indexes but not among the keys.
    struct Case {
        const char* cmd;
        std::string out;
    } cases[] = {
        {"keys", "KEYSEQ\tCOLUMN\tKEYNAME\tSOURCE\n1\tord\tu103_1004\tDBMS\n2\tno\tu103_1004\tDBMS\n"},
        {"indexes", "NAME\tUNIQUE\tCOLUMNS\n 103_1004\tYES\tord ASC,no ASC\nix_ship_desc\tNO\tqty DESC,item ASC\n"
                    " 103_2002\tYES\titem ASC\n"},
        {"rels", "RELATIONSHIP\tROLE\tOTHER\tTYPE\tDELETE_RULE\tDEPENDENT_COLUMNS\tPARENT_COLUMNS\n"
                 "r103_3002\tself\tSTORES.informix.shipline\tD\tC\tord,parent_no\tord,no\n"},
    };
    for (const Case& k : cases) {
        CliRun r = vym_.Run(std::string("catalog ") + k.cmd + " STORES informix.shipline --tsv");
        ASSERT_EQ(r.Exit, 0) << k.cmd << r.Output;
        EXPECT_EQ(r.Output, k.out) << k.cmd;
    }
    // The same facts as data definition objects: "qty DESC,item ASC" of the listing becomes "qty
    // D,item A". Each line is only searched for, so their order is left open.
    CliRun r = vym_.Run("catalog ddl STORES informix.shipline --with pkey,index,unique,rels");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    for (const char* line : {"primary key u103_1004 on STORES.informix.shipline type=D enabled=Y generic=N name=S",
                             "index informix.ix_ship_desc on STORES.informix.shipline unique=N name=E columns=qty D,item A",
                             "unique key u103_2002 on STORES.informix.shipline enabled=Y name=S columns=item A",
                             "relationship r103_3002 parent=STORES.informix.shipline dependent=STORES.informix.shipline"
                             " type=D enabled=Y name=S"})
        EXPECT_NE(r.Output.find(line), std::string::npos) << line << "\n" << r.Output;
}

// Creators, the signature, the name space check in and out of ANSI mode,
// violations tables, and trigger and procedure sources through the
// catalog commands.
TEST_P(IfxCliTest, CreatorsSignatureNamesViolationsAndSources)
{
    MirrorAndAlias("STORES", " --creator informix");
    // Written straight into the mirror, after it was made. The one violation row names two tables,
    // which the listing below splits into a violations line and a diagnostics line.
    const char* sql = "INSERT INTO ifx_violation VALUES (101, 'informix', 'cust_vio', 'informix', 'cust_dia');"
                      "INSERT INTO cat_trigger VALUES (1, 2, 'trg_cust', 'CREATE TRIGGER trg_cust AFTER INSERT ON"
                      " customer BEGIN SELECT 1; END', 'I', 0);"
                      "INSERT INTO cat_routine VALUES (1, 1, 'prc', 'P', 'CREATE PROCEDURE prc() END PROCEDURE');";
    ASSERT_EQ(SqliteRun(home_ + "/STORES.sqlite", sql), "");
    CliRun r = vym_.Run("catalog creators STORES --tsv");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_EQ(r.Output, "CREATOR\ninformix\n");
    r = vym_.Run("catalog signature STORES");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    // The signature is printed with its padding to 64 characters, so a comparison without Pad
    // would fail.
    EXPECT_EQ(r.Output, Pad("VYM INFORMIX MIRROR", 64) + "\n");
    r = vym_.Run("catalog violations STORES informix.customer --tsv");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_EQ(r.Output, "KIND\tOWNER\tNAME\nviolations\tinformix\tcust_vio\ndiagnostics\tinformix\tcust_dia\n");
    r = vym_.Run("catalog violations STORES informix.orders");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    // A table without violations tables is a normal answer with exit code 0, unlike a table that
    // does not exist.
    EXPECT_EQ(r.Output, "none\n");
    r = vym_.Run("catalog source STORES informix.trg_cust --kind trigger --table informix.customer");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    // Two blanks are expected before BEGIN where the stored text has one, so a search for the
    // stored text as it stands would not match.
    EXPECT_NE(r.Output.find("CREATE TRIGGER trg_cust AFTER INSERT ON customer  BEGIN SELECT 1; END"), std::string::npos)
        << r.Output;
    r = vym_.Run("catalog source STORES informix.prc --kind procedure");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("CREATE PROCEDURE prc() END PROCEDURE"), std::string::npos) << r.Output;
    // Another owner's table: not creatable unless the database is in ANSI mode.
    r = vym_.Run("catalog namecheck STORES ann.customer --type 1");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("not creatable"), std::string::npos) << r.Output;
    // A second mirror of the same source in a file of its own. The owner ann was refused above and
    // is free here, while informix.customer is taken. The command exits with 0 for each of these
    // answers, so the text has to be read.
    MirrorAndAlias("ANSI", " --creator informix --ansi");
    r = vym_.Run("catalog namecheck ANSI ann.customer --type 1");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("free"), std::string::npos) << r.Output;
    r = vym_.Run("catalog namecheck ANSI informix.customer --type 1");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("taken"), std::string::npos) << r.Output;
    // Only Informix has an ANSI mode.
    r = vym_.Run("fixture mirror --dbms sqlserver --release 2000 --ansi '" + src_ + "' '" + home_ + "/x.sqlite'");
    EXPECT_NE(r.Exit, 0);
}

// Dependencies through catalog services: the object needed first, so that
// a view requires the tables its text names and a trigger ('K', a trigger
// in the graph) refers to its table.
TEST_P(IfxCliTest, DependenciesNameAViewsTablesAndATablesTriggers)
{
    MirrorAndAlias("STORES", " --creator informix");
    const char* sql = "INSERT INTO cat_trigger VALUES (1, 2, 'trg_cust', 'CREATE TRIGGER trg_cust AFTER INSERT ON"
                      " customer BEGIN SELECT 1; END', 'I', 0);";
    ASSERT_EQ(SqliteRun(home_ + "/STORES.sqlite", sql), "");
    // The ":view" after the name gives the kind of the object asked about.
    CliRun r = vym_.Run("catalog deps STORES informix.big_orders:view --requires --tsv");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    // The dependent object stands first in a row and the one it needs second, so the view comes
    // before its table.
    EXPECT_NE(r.Output.find("requires\tinformix\tbig_orders\tview\t\tinformix\tcustomer\ttable\t11\n"),
              std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("requires\tinformix\tbig_orders\tview\t\tinformix\torders\ttable\t11\n"),
              std::string::npos) << r.Output;
    // The same graph from the other end: starting at customer, it must reach the view and the
    // trigger that depend on it.
    r = vym_.Run("catalog deps STORES informix.customer --referrers --tsv");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("object\tinformix\tbig_orders\tview\t"), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("requires\tinformix\ttrg_cust\ttrigger\t\tinformix\tcustomer\ttable\t98\n"),
              std::string::npos) << r.Output;
    // The trigger belongs to customer, so no row may show orders as a trigger.
    EXPECT_EQ(r.Output.find("orders\ttrigger"), std::string::npos) << r.Output;
}

TEST_P(IfxCliTest, Release723RefusesLongNames)
{
    if (Rel().Ver != 20)
        GTEST_SKIP() << "9.21 takes names of 64 characters";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(src_.c_str(), &db), SQLITE_OK);
    // SQLite takes this name of 21 characters without complaint, so the refusal has to come from
    // the mirror command.
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE a_table_name_of_19_ch (x INTEGER);", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    const std::string out = home_ + "/long.sqlite";
    CliRun r = vym_.Run("fixture mirror --dbms informix --release 7.23 '" + src_ + "' '" + out + "'");
    EXPECT_NE(r.Exit, 0);
    EXPECT_NE(r.Output.find("a_table_name_of_19_ch"), std::string::npos) << r.Output;
    // Writes to a second file, long.sqlite2, so that nothing left by the first attempt can be the
    // reason for failing. The long table is still in the source, hence the check that the message
    // names the owner.
    r = vym_.Run("fixture mirror --dbms informix --release 7.23 --creator longowner '" + src_ + "' '" + out +
                          "2'");
    EXPECT_NE(r.Exit, 0);
    EXPECT_NE(r.Output.find("longowner"), std::string::npos) << r.Output;
}

// A catalog whose table row counts more columns than it has column rows is
// damaged: the column list fails with the driver's refusal, never a table
// shorter than the catalog says.
TEST_P(IfxCliTest, AColumnCountAboveTheColumnRowsIsRefused)
{
    MirrorAndAlias("DAMAGED", " --creator informix");
    const std::string out = home_ + "/DAMAGED.sqlite";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(out.c_str(), &db), SQLITE_OK);
    // The mirror keeps its procedures as SQL texts in the table proc, so changing a body changes
    // what the driver is told. Here the object row claims one column more than there are column
    // rows.
    ASSERT_EQ(sqlite3_exec(db,
                           "UPDATE proc SET body = replace(body, '(SELECT count(*) FROM cat_column c WHERE c.obj_id = "
                           "o.obj_id)', '(SELECT count(*) + 1 FROM cat_column c WHERE c.obj_id = o.obj_id)') "
                           "WHERE name LIKE '%CSSGOBJ'",
                           nullptr, nullptr, nullptr), SQLITE_OK);
    // Shows that one procedure matched by name; the refusal below shows that its count was
    // changed.
    EXPECT_EQ(sqlite3_changes(db), 1);
    sqlite3_close(db);
    CliRun r = vym_.Run("catalog columns DAMAGED informix.customer");
    EXPECT_NE(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("code 7060"), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("CntCols"), std::string::npos) << r.Output;
}

// A catalog whose procedures answer a NULL name or length, which the
// catalog never holds, is damaged: the command fails with the driver's
// refusal naming the field (a data definition its table), never an empty
// name, a length of 0 or a bare code of the layers after it.
TEST_P(IfxCliTest, ANullNameOrLengthFailsTheCommandNamingIt)
{
    // These must equal the text in the procedure bodies character for character, and the widths in
    // it depend on the release, so they are built from Rel().
    const std::string owner = "printf('%-*s', " + std::to_string(Rel().Owner) + ", name)";
    const std::string name = "printf('%-*s', " + std::to_string(Rel().Name_) + ", name)";
    const std::string tblName = "printf('%-*s', " + std::to_string(Rel().Name_) + ", t.name)";
    // Each case replaces one expression by NULL in one procedure. The missing length is tried
    // through two commands, because ddl reports it differently from columns.
    struct Case {
        const char* proc;
        std::string from, to;
        const char* command;
        const char* token;
    } cases[] = {
        {"CSSGCOL", name, "NULL", "columns", "ColName"},
        {"CSSGCOL", "enc_len,", "NULL,", "columns", "ColLen"},
        {"CSSGCOL", "enc_len,", "NULL,", "ddl", "ColLen"},
        {"CSSLTBL", tblName, "NULL", "tables", "TblName"},
        {"CSSLCID", owner, "NULL", "creators", "CName"},
    };
    int n = 0;
    for (const Case& k : cases) {
        // A new alias and mirror for each case, BAD1 to BAD5, so that the damage of one does not
        // carry over to the next.
        const std::string alias = "BAD" + std::to_string(++n), what = std::string(k.command) + " " + k.token;
        MirrorAndAlias(alias, " --creator informix");
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((home_ + "/" + alias + ".sqlite").c_str(), &db), SQLITE_OK);
        auto lit = [](std::string t) {   // a quoted SQL literal
            // Doubles each apostrophe. The insertion moves the one found to i + 1, so the search
            // goes on at i + 2: in a'b the apostrophe at 1 becomes two and the search resumes at
            // 3. Resuming earlier would find the same one again without end.
            for (size_t i = t.find('\''); i != std::string::npos; i = t.find('\'', i + 2))
                t.insert(i, 1, '\'');
            return "'" + t + "'";
        };
        // replace leaves a body alone when the text is not in it, yet the row would count as
        // changed. The instr condition leaves such rows out, so a count of 1 proves that the
        // damage was done.
        const std::string sql = "UPDATE proc SET body = replace(body, " + lit(k.from) + ", " + lit(k.to) +
                                ") WHERE name LIKE '%" + k.proc + "' AND instr(body, " + lit(k.from) + ") > 0";
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        EXPECT_EQ(sqlite3_changes(db), 1) << what;
        sqlite3_close(db);
        const std::string command = k.command;
        // The lists of tables and creators need only the alias; the other commands need a table.
        const std::string object = command == "tables" || command == "creators" ? "" : " informix.customer";
        CliRun r = vym_.Run("catalog " + command + " " + alias + object);
        EXPECT_NE(r.Exit, 0) << what << ": " << r.Output;
        // A data definition names the table whose columns failed.
        const std::string said = std::string(k.command) == "ddl"
                                     ? "code 7019 Table(s) had errors during processing (Tbl=" + alias + ".informix.customer rc=-1)"
                                     : "code 7060 Control Block Mgmt Failure (" + std::string(k.token) + ")";
        EXPECT_NE(r.Output.find(said), std::string::npos) << what << ": " << r.Output;
        // A NULL length read as a number would come out as length=0, which must not appear even
        // beside the right message.
        EXPECT_EQ(r.Output.find("length=0"), std::string::npos) << what << ": " << r.Output;
    }
}

// Runs each test above once per release in kIfxReleases. The test of long names skips itself on
// releases other than 7.23.
INSTANTIATE_TEST_SUITE_P(Releases, IfxCliTest, ::testing::ValuesIn(kIfxReleases), IfxParamName);

}  // namespace
