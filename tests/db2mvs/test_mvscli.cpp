// test_mvscli - the DB2 for MVS driver through the host program: a mirror of
// the order entry schema, an alias on it, and the catalog commands that the
// driver serves so far (tables, creators, signature, columns, keys, indexes,
// relationships, data definition, table spaces, databases, dependencies, the
// name space check, aliases, routines).
#include "clirun.h"
#include "db2prog.h"

#include <sqlite3.h>

#include <fstream>
#include <sstream>

namespace {

class MvsCli : public Db2Test {
protected:
    HomeSession vym_{home_};   // the tests' commands, in one vym
    void SetUp() override
    {
        Db2Test::SetUp();
        OrderEntry(std::string(VYM_FIXTURE_DIR) + "/orderentry.sql");
        CliRun r = MirrorFixtureBy(vym_.Runner(), "--dbms db2mvs --release 6.1 --creator SALES",
                                   home_ + "/oe.sqlite", home_ + "/oe-mvs.sqlite");
        ASSERT_EQ(r.Exit, 0) << r.Output;
        r = vym_.Run("alias add MVS --dbms db2mvs --release 6.1 --fixture '" + home_ + "/oe-mvs.sqlite'");
        ASSERT_EQ(r.Exit, 0) << r.Output;
    }
    // A script of tests/fixtures/db2mvs run on the alias's mirror.
    void MirrorScript(const char* file)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((home_ + "/oe-mvs.sqlite").c_str(), &db), SQLITE_OK);
        std::ifstream in(std::string(VYM_DB2MVS_FIXTURE_DIR) + "/" + file);
        std::stringstream sql;
        sql << in.rdbuf();
        char* msg = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.str().c_str(), nullptr, nullptr, &msg), SQLITE_OK) << (msg ? msg : "");
        sqlite3_free(msg);
        sqlite3_close(db);
    }
};

TEST_F(MvsCli, TablesCreatorsAndSignatureThroughTheDriver)
{
    CliRun r = vym_.Run("catalog tables MVS");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    for (const char* line : {"SALES                           customers                       TABLE",
                             "SALES                           order_totals                    VIEW"})
        EXPECT_NE(r.Output.find(line), std::string::npos) << r.Output;
    r = vym_.Run("catalog creators MVS 'SA%'");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("SALES"), std::string::npos) << r.Output;
    r = vym_.Run("catalog signature MVS");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("VYMMVS 06.01.0000"), std::string::npos) << r.Output;
}

TEST_F(MvsCli, ColumnsAsTheCatalogMapsSqlitesTypes)
{
    CliRun r = vym_.Run("catalog columns MVS SALES.orders --tsv");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("order_id\tNUMERIC\t4\t4"), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("total\tNUMERIC\t3\t14\t12\t2\tYES"), std::string::npos) << r.Output;
    r = vym_.Run("catalog columns MVS SALES.items --tsv");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("weight\tNUMERIC\t3\t21\t19\t0"), std::string::npos) << r.Output;   // BIGINT
    EXPECT_NE(r.Output.find("notes\tLOB\t-99\t32"), std::string::npos) << r.Output;    // TEXT: a CLOB
}

// Keys as an ODBC alias of the source lists them; indexes with the names the
// mirror gives the ones SQLite makes itself, descending keys kept.
TEST_F(MvsCli, KeysAndIndexesThroughTheDriver)
{
    CliRun r = vym_.Run("alias add SRC --odbc 'Driver=SQLite3;Database=" + home_ + "/oe.sqlite'");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    for (const char* t : {"orders", "order_lines", "items", "customers"}) {
        CliRun mvs = vym_.Run(std::string("catalog keys MVS SALES.") + t);
        CliRun src = vym_.Run(std::string("catalog keys SRC main.") + t);
        ASSERT_EQ(mvs.Exit, 0) << mvs.Output;
        EXPECT_EQ(mvs.Output, src.Output) << t;
    }
    r = vym_.Run("catalog indexes MVS SALES.orders");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("orders_recent                   NO      ordered DESC,order_id ASC"), std::string::npos)
        << r.Output;
    r = vym_.Run("catalog indexes MVS SALES.order_lines");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("YES     order_id ASC,line_no ASC"), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("order_lines_item                NO      item_no ASC"), std::string::npos) << r.Output;
}

// Relationships from the catalog, their key columns from the directory's
// copy; a time stamp the catalog changed makes the next read refresh the
// copy and answer.
TEST_F(MvsCli, RelationshipsImportedAndRefreshed)
{
    CliRun r = vym_.Run("catalog mvsrels import MVS");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("MVS: 4 relationships imported"), std::string::npos) << r.Output;
    const char* fk3 = "FK3                       parent     MVS.SALES.order_lines                 D     A       "
                      "order_id -> order_id";
    r = vym_.Run("catalog rels MVS SALES.orders");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find(fk3), std::string::npos) << r.Output;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((home_ + "/oe-mvs.sqlite").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "UPDATE mvs_sysrels SET timestamp = '2026-12-13-10.00.00.000000' WHERE relname = 'FK3'",
                           nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    r = vym_.Run("catalog rels MVS SALES.orders");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find(fk3), std::string::npos) << r.Output;
    r = vym_.Run("catalog fks MVS");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("FK2                       MVS.SALES.order_lines                 MVS.SALES.items"),
              std::string::npos) << r.Output;
}

// The data definition objects of a catalog with a partitioned index and
// checks (tests/fixtures/db2mvs/partitions.sql): the partitions in order
// with their limit keys, the checks, and no data set password shown.
TEST_F(MvsCli, DataDefinitionWithPartitionsAndChecks)
{
    ASSERT_NO_FATAL_FAILURE(MirrorScript("partitions.sql"));
    CliRun r = vym_.Run("catalog ddl MVS SALES.orders SALES.order_lines --with pkey,index,unique,rels");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    for (const char* line :
         {"    mvs type=2 rule=D notnull=N close=N erase=N subpages=1 bpool=BP3 piecesize=0 copy=N password=yes\n"
          "      partition 1 pqty=48 sqty=12 freepage=0 pctfree=10 storage=I SGPART1 gbpcache=C limit=100\n"
          "      partition 2 pqty=48 sqty=12 freepage=0 pctfree=10 storage=I SGPART2 gbpcache=A limit=200\n"
          "      partition 3 pqty=96 sqty=24 freepage=0 pctfree=10 storage=I SGPART3 gbpcache=N limit=MAXVALUE\n",
          "checks: 2\n", "check QTYPOS on MVS.SALES.order_lines.qty type=C", "text=\"line_no <= order_id * 1000\"",
          "relationship FK3 parent=MVS.SALES.orders dependent=MVS.SALES.order_lines"})
        EXPECT_NE(r.Output.find(line), std::string::npos) << line << "\n" << r.Output;
    EXPECT_EQ(r.Output.find("IXPASS1"), std::string::npos);
}

// The storage detail of a table with a LOB column: the driver's phase 1
// registers the column's auxiliary table through catalog services, which
// it may call again only once the record mutex is given back.
TEST_F(MvsCli, DataDefinitionOfATableWithALobColumnEnds)
{
    CliRun r = vym_.Run("catalog ddl MVS SALES.items");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("column notes generic=70 native=-99 length=1048576"), std::string::npos) << r.Output;
}

// A view's text as the catalog keeps it in pieces, and the distinct types a
// script adds to the fixture, through the host program.
TEST_F(MvsCli, ViewTextAndDistinctTypesThroughTheDriver)
{
    CliRun r = vym_.Run("catalog source MVS SALES.order_totals");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("SUM(l.\"amount\") AS \"amount\""), std::string::npos) << r.Output;
    ASSERT_NO_FATAL_FAILURE(MirrorScript("types.sql"));
    r = vym_.Run("catalog objects MVS types");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    for (const char* name : {"MONEY", "WHOLE", "BITS", "NOTE"})
        EXPECT_NE(r.Output.find(name), std::string::npos) << name << " in " << r.Output;
}

// Table spaces and databases (tests/fixtures/db2mvs/spaces.sql adds a
// segmented and a partitioned space to DSNDB04), the dependencies of a view
// and a LOB column's table space and auxiliary index in the data definition.
TEST_F(MvsCli, SpacesDatabasesAndDependenciesThroughTheDriver)
{
    ASSERT_NO_FATAL_FAILURE(MirrorScript("spaces.sql"));
    const auto expect = [&](const std::string& args, std::initializer_list<const char*> lines) {
        CliRun r = vym_.Run(args);
        ASSERT_EQ(r.Exit, 0) << args << "\n" << r.Output;
        for (const char* line : lines)
            EXPECT_NE(r.Output.find(line), std::string::npos) << args << ": " << line << "\n" << r.Output;
    };
    expect("catalog space MVS TSPART --db DSNDB04 --ddl",
           {"SPACE DSNDB04.TSPART\n  exists: yes\n  type: A\n  implicit: N\n", "  buffer pool: BP32K\n  partitions: 2\n",
            "  partition 1: priqty 32767 secqty 40 freepage 0 pctfree 5 vcat VYMCAT stogroup SGPART1\n",
            "  partition 2: priqty 48 secqty 12"});
    expect("catalog space MVS NOSUCH --db DSNDB04", {"SPACE DSNDB04.NOSUCH\n  exists: no\n"});
    expect("catalog space MVS ORDERLIN --db DSNDB04", {"SPACE DSNDB04.ORDERLIN\n  exists: yes\n  type: A\n  implicit: Y\n"});
    expect("catalog spaces MVS DSNDB04 --tsv", {"CUSTOMER\tA\tY\nITEMS\tA\tY\nORDERLIN\tA\tY\nORDERS\tA\tY\n",
                                                "TSPART\tA\tN\n", "TSSEG\tA\tY\n"});
    expect("catalog spaces MVS VYMDB --tsv", {"LOBTS1\tA\tN\n"});
    expect("catalog databases MVS --tsv", {"DSNDB04\tY\n", "SALESDB\tN\n", "VYMDB\tN\n"});
    expect("catalog deps MVS SALES.order_totals:view --requires --tsv",
           {"\tview\t\tSALES\torder_lines\ttable\t99\n", "\tview\t\tSALES\torders\ttable\t99\n"});
    expect("catalog ddl MVS SALES.items",
           {"      lob part 1 space=VYMDB.LOBTS1 (found) aux=SALES.AUXT1 index=SALES.AUXIX1 (found)\n",
            "table spaces: 1\n  table space MVS.VYMDB.LOBTS1 creator=SALES implicit=N parts=0",
            "lob=1 large=0 memcluster=0 status=A\n"});
}

// Names taken in the fixture (SQLite has none of these): an index of
// creator IXC on order_lines, a trigger, a check and a relationship of
// orders, a storage group, functions and a procedure, aliases.
void AddNamedObjects(const std::string& fixture)
{
    const char* sql =
        "INSERT INTO mvs_sysindexes (creator, name, tbcreator, tbname, uniquerule, colcount, obid)"
        " VALUES ('IXC     ', 'LinesIx', 'SALES   ', 'order_lines', 'D', 1, 995);"
        "INSERT INTO mvs_systriggers (schema, name, tbowner, tbname, trigtime, trigevent, text)"
        " VALUES ('SALES   ', 'OrdUpd', 'SALES   ', 'orders', 'A', 'U', 'CREATE TRIGGER OrdUpd');"
        "INSERT INTO mvs_syschecks VALUES ('SALES   ', 'orders', 'IdPos', 'order_id > 0');"
        "INSERT INTO mvs_sysrels (creator, tbname, relname, reftbcreator, reftbname, colcount, deleterule, timestamp)"
        " VALUES ('SALES   ', 'orders', 'OrdPar', 'SALES   ', 'orders', 1, 'A', '2000-01-01-00.00.00.000000');"
        "INSERT INTO mvs_sysdatatypes (schema, name, sourcetype, length, scale) VALUES ('SALES   ', 'MONEY', 'DECIMAL ', 9, 2);"
        "INSERT INTO mvs_sysroutines (schema, name, routinetype, specificname, routineid, parm_count)"
        " VALUES ('SALES   ', 'Concat', 'F', 'SQL000001', 1, 2), ('SALES   ', 'Restock', 'P', 'Restock', 2, 1);"
        "INSERT INTO mvs_syssynonyms VALUES ('SALES   ', 'OrdSyn', 'SALES   ', 'orders');"
        "INSERT INTO mvs_systables (creator, name, type, colcount, dbid, obid, card, keycolumns, dbname, tsname,"
        " tbcreator, tbname, location) VALUES"
        " ('SALES   ', 'OrdAlias', 'A', 0, 0, 0, -1, 0, '', '', 'SALES   ', 'orders', ''),"
        " ('SALES   ', 'TotAlias', 'A', 0, 0, 0, -1, 0, '', '', 'SALES   ', 'order_totals', ''),"
        " ('SALES   ', 'FarAlias', 'A', 0, 0, 0, -1, 0, '', '', 'FARC    ', 'stock', 'FARAWAY');";
    EXPECT_EQ(SqliteRun(fixture, sql), "");
}

// vym catalog namecheck for every type DB2 for MVS checks, and for the
// types it has no names for or does not handle.
TEST_F(MvsCli, NameCheckOfEveryType)
{
    AddNamedObjects(home_ + "/oe-mvs.sqlite");
    struct Case {
        const char* args;
        const char* says;
    } cases[] = {
        {"SALES.orders --type 1", "taken by that object: SALES.orders (type 1)"},
        {"SALES.order_totals --type 1", "conflict: SALES.order_totals is held by an object of type 2"},
        {"SALES.order_totals --type 2", "taken by that object: SALES.order_totals (type 2)"},
        {"SALES.new_table --type 1", "free: no object holds SALES.new_table"},
        {"SALES.a_table_name_of_19 --type 1", "free: no object holds SALES.a_table_name_of_19"},
        {"SALES.OrdAlias --type 13", "taken by that object: SALES.OrdAlias (type 13)"},
        {"SALES.OrdSyn --type 14", "taken by that object: SALES.OrdSyn (type 14)"},
        {"SALES.OrdSyn --type 28", "conflict: SALES.OrdSyn is held by an object of type 14"},
        {"SALES.MONEY --type 6", "taken by that object: SALES.MONEY (type 6)"},
        {"SALES.orders --type 7 --qualifier SALES.IdPos", "taken by that object: SALES.orders (type 7)"},
        {"SALES.orders --type 7 --qualifier SALES.OrdPar", "held by an object of type 10"},
        {"SALES.orders --type 10 --qualifier SALES.OrdPar", "taken by that object: SALES.orders (type 10)"},
        {"SALES.orders --type 8 --qualifier IXC.LinesIx",
         "conflict: SALES.orders is held by an object of type 8 that refers to SALES.order_lines"},
        {"SALES.order_lines --type 8 --qualifier IXC.LinesIx", "taken by that object: SALES.order_lines (type 8)"},
        {"SALES.orders --type 12 --qualifier SALES.OrdUpd", "taken by that object: SALES.orders (type 12)"},
        {"SALES.Concat --type 15 --count 2", "taken by that object: SALES.Concat (type 15)"},
        {"SALES.Concat --type 15 --count 31", "free: no object holds SALES.Concat"},
        {"SALES.Concat --type 16", "taken by that object: SALES.Concat (type 16)"},   // held by functions
        {"SALES.Restock --type 16", "taken by that object: SALES.Restock (type 16)"},
        {"DSNDB04.ORDERS --type 18", "taken by that object: DSNDB04.ORDERS (type 18)"},
        {"VYMDB.VYMTS --type 18", "free: no object holds VYMDB.VYMTS"},
        {"VYMDB.NOSPACE --type 18", "free: no object holds VYMDB.NOSPACE"},
        {"SYSIBM.SYSDEFLT --type 22", "taken by that object: SYSIBM.SYSDEFLT (type 22)"},
        {"SALES.orders --type 9", "conflict: the object SALES.orders has no name"},
        {"SALES.orders --type 11", "conflict: the object SALES.orders has no name"},
        {"SALES.orders --type 3", "conflict: the object types conflict for SALES.orders"},
    };
    for (const Case& k : cases) {
        CliRun r = vym_.Run(std::string("catalog namecheck MVS ") + k.args);
        EXPECT_EQ(r.Exit, 0) << k.args << ": " << r.Output;
        EXPECT_NE(r.Output.find(k.says), std::string::npos) << k.args << ": " << r.Output;
    }
}

// vym catalog object MVS alias and objects MVS aliases: targets, their
// kinds and locations; an alias the catalog does not hold is not found.
TEST_F(MvsCli, AliasesThroughTheDriver)
{
    AddNamedObjects(home_ + "/oe-mvs.sqlite");
    struct Case {
        const char* alias;
        const char* refersTo;
        const char* refType;
        const char* remote;
    } cases[] = {
        {"SALES.OrdAlias", "refers to: SALES.orders", "reference type: 1", "remote: no"},
        {"SALES.TotAlias", "refers to: SALES.order_totals", "reference type: 2", "remote: no"},
        {"SALES.FarAlias", "refers to: FARC.stock", "reference type: 127", "remote: yes (location FARAWAY)"},
    };
    for (const Case& k : cases) {
        CliRun r = vym_.Run(std::string("catalog object MVS alias ") + k.alias);
        ASSERT_EQ(r.Exit, 0) << k.alias << ": " << r.Output;
        for (const char* line : {k.refersTo, k.refType, k.remote})
            EXPECT_NE(r.Output.find(line), std::string::npos) << line << " in " << r.Output;
    }
    CliRun r = vym_.Run("catalog object MVS alias SALES.orders");   // a table, no alias
    EXPECT_NE(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("7021"), std::string::npos) << r.Output;

    r = vym_.Run("catalog objects MVS aliases --tsv");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    for (const char* row : {"SALES\tFarAlias\tALIAS\tFARC.stock\tYES\tNO", "SALES\tOrdAlias\tALIAS\tSALES.orders\tNO\tNO",
                            "SALES\tTotAlias\tALIAS\tSALES.order_totals\tNO\tNO"})
        EXPECT_NE(r.Output.find(row), std::string::npos) << row << " in " << r.Output;
    EXPECT_EQ(r.Output.find("OrdSyn"), std::string::npos) << r.Output;   // synonyms are not listed
}

// Catalog services offers no table trigger list for DB2 for MVS: the
// triggers serve the trigger source and the data definition instead.
TEST_F(MvsCli, TheTableTriggerListIsNotOfferedForTheProduct)
{
    CliRun r = vym_.Run("catalog triggers MVS SALES.orders");
    EXPECT_NE(r.Exit, 0);
    EXPECT_NE(r.Output.find("7005"), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("NO_DBMS_SUPPORT"), std::string::npos) << r.Output;
}

}  // namespace

namespace {

// The triggers and routines through the host program: a trigger and the
// routines script added to the mirror.
class MvsCliRtn : public MvsCli {
protected:
    void SetUp() override
    {
        MvsCli::SetUp();
        std::ifstream in(std::string(VYM_DB2MVS_FIXTURE_DIR) + "/routines.sql");
        std::stringstream sql;
        sql << in.rdbuf()
            << "INSERT INTO mvs_systriggers (schema, name, tbowner, tbname, trigtime, trigevent, text) VALUES "
               "('SALES   ', 'ORDNEW', 'SALES   ', 'orders', 'A', 'I', "
               "'CREATE TRIGGER ORDNEW AFTER INSERT ON orders BEGIN SELECT 1; END');";
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((home_ + "/oe-mvs.sqlite").c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql.str().c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
};

// A trigger's text, the routine lists and one routine of each kind. (The
// triggers of a table are refused by CSSTblTriggers for DB2 for MVS.)
TEST_F(MvsCliRtn, TriggersAndRoutinesThroughTheDriver)
{
    CliRun r = vym_.Run("catalog source MVS SALES.ORDNEW --kind trigger --table SALES.orders");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("CREATE TRIGGER ORDNEW AFTER INSERT ON orders"), std::string::npos) << r.Output;
    r = vym_.Run("catalog object MVS function ABC.AddOne");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("FUNCTION ABC.AddOne"), std::string::npos) << r.Output;
    r = vym_.Run("catalog object MVS procedure ABC.Transfer");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("PROCEDURE ABC.Transfer"), std::string::npos) << r.Output;
    r = vym_.Run("catalog object MVS procedure ABC.AddOne");
    EXPECT_NE(r.Exit, 0) << r.Output;   // a function only
    const struct {
        const char* kind;
        int rows;
    } lists[] = {{"routines", 7}, {"procedures", 2}, {"functions", 5}};
    for (const auto& l : lists) {
        r = vym_.Run(std::string("catalog objects MVS ") + l.kind + " --tsv");
        ASSERT_EQ(r.Exit, 0) << r.Output;
        int rows = 0;
        for (size_t at = r.Output.find("\nABC\t"); at != std::string::npos; at = r.Output.find("\nABC\t", at + 1))
            ++rows;
        EXPECT_EQ(rows, l.rows) << l.kind << ": " << r.Output;
    }
    EXPECT_NE(r.Output.find("ABC\tSplit\tFUNCTION"), std::string::npos) << r.Output;
}

// The data definition of a table with its trigger, and of a function and a
// procedure named with it.
TEST_F(MvsCliRtn, DataDefinitionWithTriggersFunctionsAndProcedures)
{
    CliRun r = vym_.Run("catalog ddl MVS SALES.orders --with triggers,functions,procedures"
                             " --object procedure:ABC.Transfer --object function:ABC.AddOne");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    for (const char* line : {"triggers: 1\n  trigger MVS.SALES.ORDNEW on MVS.SALES.orders enabled=Y insert=Y update=N "
                             "delete=N timing=A mode=R text=\"CREATE TRIGGER ORDNEW AFTER INSERT ON orders",
                             "functions: 1\n  function MVS.ABC.AddOne dbms=2 release=6",
                             "procedures: 1\n  procedure MVS.ABC.Transfer dbms=2 release=6"})
        EXPECT_NE(r.Output.find(line), std::string::npos) << line << "\n" << r.Output;
}

}  // namespace
