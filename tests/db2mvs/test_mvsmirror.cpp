// test_mvsmirror - a DB2 for MVS mirror of any SQLite schema: names DB2 for
// MVS cannot hold (creators over 8, tables, views and columns over 18) are
// refused, every one named; long index, relationship and trigger names get
// stable generated names, reported; the collection's package row holds the
// signature.
#include "mvsdrv.h"

namespace {

class MvsMirror : public MvsTest {
protected:
    // Mirrors `schema` as DB2 for MVS 6.1 of `creator` into a new file.
    bool Mirror(const char* schema, const std::string& creator, std::string* why, std::vector<std::string>* renamed,
                const std::string& name = "m.sqlite", int release = 6)
    {
        std::string src = home_ + "/src-" + name;
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(src.c_str(), &db), SQLITE_OK);
        char* msg = nullptr;
        EXPECT_EQ(sqlite3_exec(db, schema, nullptr, nullptr, &msg), SQLITE_OK) << (msg ? msg : "");
        sqlite3_free(msg);
        sqlite3_close(db);
        vymmirror::Model m;
        EXPECT_TRUE(vymmirror::ReadModel(src, &m, why)) << *why;
        out = home_ + "/" + name;
        return vymmirror::WriteMirror(m, *vymmirror::FindRelease('2', release), creator, "VYMCOLL", out, why, renamed);
    }
    std::vector<std::string> Column(const char* sql)
    {
        std::vector<std::string> rows;
        sqlite3* db = nullptr;
        sqlite3_open_v2(out.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        while (st && sqlite3_step(st) == SQLITE_ROW)
            rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        sqlite3_close(db);
        return rows;
    }
    std::string out;
};

TEST_F(MvsMirror, NamesTooLongAreRefusedEveryOneNamedAndNothingIsWritten)
{
    std::string why;
    std::vector<std::string> renamed;
    EXPECT_FALSE(Mirror("CREATE TABLE NINETEEN_CHARACTERS (a INTEGER, COLUMN_OF_NINETEEN_X INTEGER);"
                        "CREATE TABLE ok (EIGHTEEN_CHARS_COL INTEGER);"
                        "CREATE VIEW VIEW_OF_NINETEEN_CHS AS SELECT * FROM ok;",
                        "CREATOR9X", &why, &renamed));
    for (const char* name : {"creator \"CREATOR9X\"", "table \"NINETEEN_CHARACTERS\"",
                             "column \"NINETEEN_CHARACTERS.COLUMN_OF_NINETEEN_X\"", "view \"VIEW_OF_NINETEEN_CHS\""})
        EXPECT_NE(why.find(name), std::string::npos) << name << " in " << why;
    EXPECT_EQ(why.find("EIGHTEEN_CHARS_COL"), std::string::npos) << why;
    EXPECT_NE(access(out.c_str(), F_OK), 0);
}

TEST_F(MvsMirror, LongIndexRelationshipAndTriggerNamesGetStableGeneratedNames)
{
    const char* schema =
        "CREATE TABLE p (id INTEGER PRIMARY KEY, code VARCHAR(20) UNIQUE);"
        "CREATE TABLE c (id INTEGER, pid INTEGER REFERENCES p (id));"
        "CREATE INDEX an_index_name_of_24_chars ON c (pid);"
        "CREATE INDEX IX1 ON c (id);"
        "CREATE INDEX short_enough_index ON p (code);"
        "CREATE TRIGGER trigger_long AFTER INSERT ON c BEGIN SELECT 1; END;"
        "CREATE TRIGGER trig8chr AFTER DELETE ON c BEGIN SELECT 1; END;";
    std::string why;
    std::vector<std::string> renamed;
    ASSERT_TRUE(Mirror(schema, "ABC", &why, &renamed)) << why;
    EXPECT_EQ(renamed, (std::vector<std::string>{"index an_index_name_of_24_chars of c is named IX2",
                                                 "trigger trigger_long of c is named TR1"}));
    EXPECT_EQ(Column("SELECT name FROM mvs_sysindexes WHERE tbname = 'c' ORDER BY name"),
              (std::vector<std::string>{"IX1", "IX2"}));
    EXPECT_EQ(Column("SELECT DISTINCT ixname FROM mvs_syskeys WHERE ixname LIKE 'IX%' ORDER BY 1"),
              (std::vector<std::string>{"IX1", "IX2"}));
    // The automatic indexes of the UNIQUE constraint and of the rowid key,
    // and the unnamed foreign key.
    EXPECT_EQ(Column("SELECT name FROM mvs_sysindexes WHERE tbname = 'p' AND name LIKE 'SYS_C%'").size(), 2u);
    EXPECT_EQ(Column("SELECT relname FROM mvs_sysrels"), (std::vector<std::string>{"FK1"}));
    // The same schema again: the same names.
    std::vector<std::string> again;
    ASSERT_TRUE(Mirror(schema, "ABC", &why, &again, "m2.sqlite")) << why;
    EXPECT_EQ(again, renamed);
    // The signature row of the collection.
    EXPECT_EQ(Column("SELECT collid || '/' || name || '/' || label FROM mvs_syspackage"),
              (std::vector<std::string>{"VYMCOLL/RX0CD229/VYMMVS 06.01.0000"}));
}

// The table spaces: each table's own, made with it in DSNDB04, none for a
// view, and a LOB space of its own for each LOB column, the one its
// auxiliary table lies in and SYSAUXRELS names.
TEST_F(MvsMirror, ATableSpaceForEachTableAndALobSpaceForEachLobColumn)
{
    std::string why;
    ASSERT_TRUE(Mirror("CREATE TABLE a (id INTEGER, doc TEXT, pic BLOB);"
                       "CREATE TABLE b (id INTEGER, note CLOB);"
                       "CREATE TABLE c (id INTEGER);"
                       "CREATE VIEW v AS SELECT id FROM c;",
                       "SALES", &why, nullptr))
        << why;
    EXPECT_EQ(Column("SELECT rtrim(dbname) || '.' || rtrim(name) || ':' || type || implicit || ntables || ' ' || "
                     "rtrim(creator) FROM mvs_systablespace ORDER BY name"),
              (std::vector<std::string>{"DSNDB04.A: Y1 SALES", "DSNDB04.B: Y1 SALES", "DSNDB04.C: Y1 SALES",
                                        "VYMDB.LOBTS1:ON1 SALES", "VYMDB.LOBTS2:ON1 SALES",
                                        "VYMDB.LOBTS3:ON1 SALES"}));
    EXPECT_EQ(Column("SELECT name || ':' || type || dbid || rtrim(dbname) || '.' || rtrim(tsname) FROM mvs_systables "
                     "ORDER BY name"),
              (std::vector<std::string>{"AUXT1:X260VYMDB.LOBTS1", "AUXT2:X260VYMDB.LOBTS2", "AUXT3:X260VYMDB.LOBTS3",
                                        "a:T4DSNDB04.A", "b:T4DSNDB04.B", "c:T4DSNDB04.C", "v:V0."}));
    // Every auxiliary table's space, and every table's, is there.
    EXPECT_EQ(Column("SELECT count(*) FROM mvs_sysauxrels r LEFT JOIN mvs_systablespace s "
                     "ON s.dbname = r.auxdbname AND s.name = r.auxtsname WHERE s.name IS NULL"),
              (std::vector<std::string>{"0"}));
    EXPECT_EQ(Column("SELECT count(*) FROM mvs_systables t LEFT JOIN mvs_systablespace s "
                     "ON s.dbname = t.dbname AND s.name = t.tsname WHERE t.type IN ('T', 'X') AND s.name IS NULL"),
              (std::vector<std::string>{"0"}));
    EXPECT_EQ(Column("SELECT count(DISTINCT obid) = count(*) FROM (SELECT obid FROM mvs_systablespace "
                     "UNION ALL SELECT obid FROM mvs_systables)"),
              (std::vector<std::string>{"1"}));
}

// What each view reads, as SQLite's authorizer reports it: a view's own
// tables, the view it is built on (not that view's tables), a table named
// twice once; every table space in one partition 0; the databases.
TEST_F(MvsMirror, ViewDependenciesPartitionsAndDatabases)
{
    std::string why;
    ASSERT_TRUE(Mirror("CREATE TABLE a (id INTEGER, doc TEXT);"
                       "CREATE TABLE b (id INTEGER, note CLOB);"
                       "CREATE VIEW v1 AS SELECT a.id FROM a JOIN b ON b.id = a.id WHERE a.id IN (SELECT id FROM a);"
                       "CREATE VIEW v2 AS SELECT id FROM v1;"
                       "CREATE VIEW \"odd\"\"v\" AS SELECT v2.id, b.id AS bid FROM v2, b;",
                       "SALES", &why, nullptr))
        << why;
    EXPECT_EQ(Column("SELECT rtrim(dcreator) || '.' || dname || ' ' || rtrim(bcreator) || '.' || bname || ':' || btype "
                     "FROM mvs_sysviewdep ORDER BY dname, bname"),
              (std::vector<std::string>{"SALES.odd\"v SALES.b:T", "SALES.odd\"v SALES.v2:V", "SALES.v1 SALES.a:T",
                                        "SALES.v1 SALES.b:T", "SALES.v2 SALES.v1:V"}));
    EXPECT_EQ(Column("SELECT rtrim(tsname) || ':' || partition FROM mvs_systablepart ORDER BY tsname"),
              (std::vector<std::string>{"A:0", "B:0", "LOBTS1:0", "LOBTS2:0"}));
    EXPECT_EQ(Column("SELECT rtrim(name) FROM mvs_sysdatabase ORDER BY name"),
              (std::vector<std::string>{"DSNDB04", "VYMDB"}));
}

// A table's space is named as DB2 names the one it makes: the first 8
// letters and digits in upper case, "TS" before a leading digit or none, a
// name taken ending in the first number that frees it, the same each time.
TEST_F(MvsMirror, ImplicitSpaceNamesUniqueAndDeterministic)
{
    const char* schema = "CREATE TABLE order_lines_arch (id INTEGER);"
                         "CREATE TABLE \"OrderLinesX\" (id INTEGER);"
                         "CREATE TABLE orderlin (id INTEGER);"
                         "CREATE TABLE \"orderli1\" (id INTEGER);"
                         "CREATE TABLE \"2024 sales\" (id INTEGER);"
                         "CREATE TABLE \"_\" (id INTEGER);"
                         "CREATE TABLE \"-\" (id INTEGER);"
                         "CREATE TABLE \"lobts1\" (id INTEGER, doc CLOB);";
    const char* query = "SELECT t.name || '=' || rtrim(t.tsname) || ':' || s.ntables FROM mvs_systables t "
                        "JOIN mvs_systablespace s ON s.dbname = t.dbname AND s.name = t.tsname WHERE t.type = 'T' "
                        "ORDER BY t.obid";
    // In the model's order (by name); orderli1's own name was taken first.
    const std::vector<std::string> want{"-=TS:1", "2024 sales=TS2024SA:1", "OrderLinesX=ORDERLIN:1", "_=TS1:1",
                                        "lobts1=LOBTS1:1", "order_lines_arch=ORDERLI1:1", "orderli1=ORDERLI2:1",
                                        "orderlin=ORDERLI3:1"};
    std::string why;
    ASSERT_TRUE(Mirror(schema, "SALES", &why, nullptr)) << why;
    EXPECT_EQ(Column(query), want);
    ASSERT_TRUE(Mirror(schema, "SALES", &why, nullptr, "m2.sqlite")) << why;
    EXPECT_EQ(Column(query), want);
}

// The same schema per release: 6.1 with LOBs, an identity column and a
// trigger; 5.1 and 4.1 with TEXT as LONG VARCHAR, a BLOB as LONG VARCHAR FOR
// BIT DATA, no identity, no trigger (each said), no LOB space; 4.1 with no
// encoding scheme on its tables and spaces.
TEST_F(MvsMirror, EachReleaseHoldsOnlyWhatItKnows)
{
    const char* schema = "CREATE TABLE a (id INTEGER PRIMARY KEY AUTOINCREMENT, doc TEXT, pic BLOB, tag BINARY(4));"
                         "CREATE TRIGGER a_ins AFTER INSERT ON a BEGIN SELECT 1; END;";
    const char* types = "SELECT name || ':' || rtrim(coltype) || '/' || length || '/' || length2 || '/' || foreignkey "
                        "|| '/' || \"default\" FROM mvs_syscolumns WHERE tbname = 'a' ORDER BY colno";
    struct Case {
        int release;
        std::vector<std::string> columns;
        const char* identities;
        const char* triggers;
        const char* auxiliaries;
        const char* encodings;   // of the tables and the table spaces
    } cases[] = {
        {6, {"id:INTEGER/4/0/ /J", "doc:CLOB/4/1048576/ /N", "pic:BLOB/4/1048576/ /N", "tag:CHAR/4/0/B/N"},
         "1", "1", "2", "E"},
        {5, {"id:INTEGER/4/0/ /N", "doc:LONGVAR/32700/0/ /N", "pic:LONGVAR/32700/0/B/N", "tag:CHAR/4/0/B/N"},
         "0", "0", "0", "E"},
        {4, {"id:INTEGER/4/0/ /N", "doc:LONGVAR/32700/0/ /N", "pic:LONGVAR/32700/0/B/N", "tag:CHAR/4/0/B/N"},
         "0", "0", "0", " "},
    };
    for (const Case& k : cases) {
        std::string why;
        std::vector<std::string> renamed;
        ASSERT_TRUE(Mirror(schema, "SALES", &why, &renamed, "r" + std::to_string(k.release) + ".sqlite", k.release))
            << why;
        EXPECT_EQ(Column(types), k.columns) << k.release;
        EXPECT_EQ(Column("SELECT count(*) FROM mvs_sysseqidentity"), std::vector<std::string>{k.identities})
            << k.release;
        EXPECT_EQ(Column("SELECT count(*) FROM mvs_systriggers"), std::vector<std::string>{k.triggers}) << k.release;
        EXPECT_EQ(Column("SELECT count(*) FROM mvs_sysauxrels"), std::vector<std::string>{k.auxiliaries})
            << k.release;
        EXPECT_EQ(Column("SELECT DISTINCT encoding_scheme FROM mvs_systables UNION "
                         "SELECT DISTINCT encoding_scheme FROM mvs_systablespace"),
                  std::vector<std::string>{k.encodings})
            << k.release;
        // What a release before 6.1 has no form for is said, naming it.
        const std::vector<std::string> said =
            k.release >= 6 ? std::vector<std::string>{}
                           : std::vector<std::string>{
                                 "trigger a_ins of a is left out: DB2 for MVS " + std::to_string(k.release) +
                                     ".1 has no triggers",
                                 "column id of a is a plain column: DB2 for MVS " + std::to_string(k.release) +
                                     ".1 has no identity columns"};
        EXPECT_EQ(renamed, said) << k.release;
    }
}

}  // namespace
