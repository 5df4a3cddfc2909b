// test_catskip - the catalog rows a driver skips are said on standard error:
// every kind of row a family's driver passes over where the catalog broke
// its promise (a column the table lacks, a row before its head or past the
// count its head announced, a storage row or unique constraint without its
// index, a listed name longer than the list's field), each planted in a
// copy of one mirror of every release the driver serves it for: the command
// still answers, exit 0, and warns naming the object, the row and why; the
// undamaged mirror answers without a warning.
#include "clirun.h"
#include "prcfix.h"

#include <set>
#include <string>
#include <vector>

namespace {

// p: a table of three columns (numbers 1 to 3) with a two-column key; t: a
// table with a unique constraint, a trigger tg and a view v on it; w: a
// table of 40 columns c1 ... c40 with a two-column index.
const std::string kSkipSource =
    "CREATE TABLE p (a INTEGER NOT NULL, b INTEGER NOT NULL, c VARCHAR(10), PRIMARY KEY (a, b));"
    "CREATE TABLE t (a INTEGER NOT NULL PRIMARY KEY, b INTEGER NOT NULL, c INTEGER, UNIQUE (b));"
    "CREATE TRIGGER tg AFTER INSERT ON t BEGIN UPDATE t SET c = 1 WHERE c IS NULL; END;"
    "CREATE VIEW v AS SELECT a, b FROM t;"
    "CREATE TABLE w (c1 INTEGER" +
    [] {
        std::string cols;
        for (int i = 2; i <= 40; ++i)
            cols += ", c" + std::to_string(i) + " INTEGER";
        return cols;
    }() +
    ");CREATE INDEX ix_w ON w (c1, c2);";

// ix_w's key grown to `n` columns, c1 ... cn.
std::string SkipWideIndex(int n)
{
    return "WITH RECURSIVE k(n) AS (SELECT 3 UNION ALL SELECT n + 1 FROM k WHERE n < " + std::to_string(n) +
           ") INSERT INTO cat_index_col (idx_id, seq, col_no, descending)"
           " SELECT i.idx_id, k.n, k.n, 0 FROM cat_index i, k WHERE i.name = 'ix_w'";
}

// A supplemental log group of p: its first row (announcing `count` columns)
// and its column rows by number, in that order.
std::string SkipLogGroup(int count, const std::string& columns)
{
    return "INSERT INTO ora_suppl (obj_id, seq, con_name, con_id, col_id, defer_init) VALUES (1, 10, 'G1', 7, " +
           std::to_string(count) + ", 'A');" +
           "INSERT INTO ora_suppl (obj_id, seq, col_id, defer_init) SELECT 1, 11 + key, value, 'Y' FROM json_each('[" +
           columns + "]');";
}

// p partitioned by a key of two columns whose rows name the columns given
// by number at positions 1, 2, ...
std::string SkipPartitioned(const std::string& columns)
{
    return "UPDATE ora_table SET tblprop = 32 WHERE obj_id = 1;"
           "INSERT INTO ora_part_base (obj_id, key_cnt) VALUES (1, 2);"
           "INSERT INTO ora_part (part_obj, obj_id, part_no, name, hibound, hibound_len) VALUES (500, 1, 1, 'P1', '10', 2);"
           "INSERT INTO ora_part_key (obj_id, key_pos, col_no) SELECT 1, 1 + key, value FROM json_each('[" +
           columns + "]');";
}

// The text procedure `proc` served with its empty first piece (the pieces'
// recursion's seed row, which it leaves out).
std::string SkipEmptyPiece(const char* proc)
{
    return std::string("UPDATE proc SET body = replace(replace(body, 'WHERE SeqId > 0 ORDER BY SeqId', 'ORDER BY SeqId'),"
                       " 'WHERE seqno > 0 ORDER BY seqno', 'ORDER BY seqno') WHERE name LIKE '%") +
           proc + "'";
}

// A procedure of two parameters whose row announces `count`.
std::string SkipRoutine(int count)
{
    return "INSERT INTO mvs_sysroutines (schema, owner, name, routinetype, specificname, routineid, parm_count)"
           " VALUES ('VYM', 'VYM', 'PRC1', 'P', 'PRC1', 500, " +
           std::to_string(count) +
           ");"
           "INSERT INTO mvs_sysparms (schema, owner, name, specificname, routineid, rowtype, ordinal, parmname,"
           " typename, datatypeid, length) VALUES ('VYM', 'VYM', 'PRC1', 'PRC1', 500, 'P', 1, 'A', 'INTEGER', 496, 4),"
           " ('VYM', 'VYM', 'PRC1', 'PRC1', 500, 'P', 2, 'B', 'INTEGER', 496, 4);";
}

const char kSkipLongName[] = "SSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSS";   // 70

struct SkipCase {
    const char* dbms;
    std::vector<const char*> releases;   // every release whose driver reads the row
    std::string damage;                  // SQL on the mirror
    std::string command;                 // on the alias M
    std::string warning;                 // what follows "vym: warning: "
    std::string whole = "";              // what the undamaged mirror holds besides the source
};

const std::vector<SkipCase>& SkipCases()
{
    const std::string oraTbl = "Oracle: table VYM.p: ";
    const std::vector<const char*> partitions = {"9.2.0", "9.0.1", "8.1.5", "8.0.3"};
    static const std::vector<SkipCase> cases = {
        // Supplemental log groups (9.2.0 alone has them).
        {"oracle", {"9.2.0"}, SkipLogGroup(2, "1,9,2"), "ddl M VYM.p",
         oraTbl + "supplemental log group G1 column 9 skipped: the table has no column 9"},
        {"oracle", {"9.2.0"}, SkipLogGroup(2, "1,2,3"), "ddl M VYM.p",
         oraTbl + "supplemental log group G1 column 3 skipped: it is past the 2 columns its group announced"},
        {"oracle", {"9.2.0"}, SkipLogGroup(5, "1,2,3,1"), "ddl M VYM.p",
         oraTbl + "supplemental log group G1 column 1 skipped: its group announced 5 columns of a table of 3"},
        {"oracle", {"9.2.0"},
         "INSERT INTO ora_suppl (obj_id, seq, col_id, defer_init) VALUES (1, 5, 3, 'Y');" + SkipLogGroup(1, "1"),
         "ddl M VYM.p", oraTbl + "supplemental log group column 3 skipped: it comes before its group's first row"},
        // Partition keys.
        {"oracle", partitions, SkipPartitioned("1,9"), "ddl M VYM.p",
         oraTbl + "partition key position 2 column 9 skipped: the table has no column 9"},
        {"oracle", partitions, SkipPartitioned("1,2,3"), "ddl M VYM.p",
         oraTbl + "partition key position 3 column 3 skipped: the key holds 2 columns"},
        // Index key rows past what an index holds (7.3's: 16).
        {"oracle", {"9.2.0", "9.0.1", "8.1.5", "8.0.3"}, SkipWideIndex(33), "indexes M VYM.w",
         "Oracle: index VYM.ix_w: key row 33 (column c33) skipped: an index holds at most 32 key columns"},
        {"oracle", {"7.3"}, SkipWideIndex(17), "indexes M VYM.w",
         "Oracle: index VYM.ix_w: key row 17 (column c17) skipped: an index holds at most 16 key columns"},
        // A unique constraint whose index the table's indexes lack.
        {"informix", {"9.21", "7.23"},
         "UPDATE proc SET body = replace(body, 'i.name) FROM ifx_index', '''ix_gone'') FROM ifx_index')"
         " WHERE name LIKE '%CSSGUNQ'",
         "indexes M VYM.t",
         "Informix: table VYM.t: unique constraint u101_2002 skipped: the table has no index ix_gone carrying a "
         "unique constraint"},
        // An index storage row whose index the table's indexes lack.
        {"db2mvs", {"6.1", "5.1", "4.1"},
         "UPDATE db2_section SET sql = replace(sql, 'SELECT obid, uniquerule', 'SELECT 999, uniquerule')"
         " WHERE sql LIKE 'SELECT obid, uniquerule%'",
         "ddl M VYM.t --with index",
         "DB2 for MVS: table VYM.t: storage row of index object 999 skipped: the table has no such index"},
        // A parameter row past the count its routine announced (6.1 alone
        // serves routines).
        {"db2mvs", {"6.1"},
         SkipRoutine(1), "object M procedure VYM.PRC1",
         "DB2 for MVS: routine VYM.PRC1: parameter row 'P' skipped: it is past the counts the routine's row "
         "announced",
         SkipRoutine(2)},
        // An empty text piece (6.5 and Sybase's views leave theirs out unsaid).
        {"sqlserver", {"2000", "7.0"}, SkipEmptyPiece("CSSGETVIEW"), "source M dbo.v",
         "SQL Server: view dbo.v: text piece of 0 bytes skipped: a piece holds 1 to 255 bytes"},
        {"sqlserver", {"2000", "7.0"}, SkipEmptyPiece("CSSTRIGTEXT"), "source M dbo.tg --kind trigger --table dbo.t",
         "SQL Server: trigger dbo.tg: text piece of 0 bytes skipped: a piece holds 1 to 255 bytes"},
        {"sybase", {"12.5.0", "11.9.2", "11.3"}, SkipEmptyPiece("CSSTRIGTEXT"),
         "source M dbo.tg --kind trigger --table dbo.t",
         "Sybase: trigger dbo.tg: text piece of 0 bytes skipped: a piece holds 1 to 255 bytes"},
        // A creator whose name the list cannot hold (5.x's are cut to 8).
        {"db2udb", {"7.20", "7.10", "6.10"}, std::string("INSERT INTO udb_schemata VALUES ('") + kSkipLongName + "', 'VYM')",
         "creators M", std::string("DB2 UDB: creator list: creator ") + kSkipLongName +
                           " skipped: a name of it is longer than the list's field"},
        {"db2udb", {"5.20", "5.00"}, std::string("INSERT INTO udb_schemata VALUES ('") + kSkipLongName + "', 'VYM')",
         "creators M", "DB2 UDB: creator list: creator SSSSSSSS skipped: a name of it is longer than the list's field"},
        // A table space whose name the list cannot hold (18 characters; 5.x's are cut).
        {"db2udb", {"7.20", "7.10", "6.10"}, "UPDATE udb_tables SET tbspace = 'TABLESPACE_NAME_OF_24'", "spaces M",
         "DB2 UDB: table space list: table space TABLESPACE_NAME_OF_24 skipped: a name of it is longer than the list's "
         "field"},
        {"db2udb", {"5.20", "5.00"}, "UPDATE udb_tables SET tbspace = 'TABLESPACE_NAME_OF_24'", "spaces M",
         "DB2 UDB: table space list: table space TABLESPACE_NAME_OF skipped: a name of it is longer than the list's "
         "field"},
    };
    return cases;
}

class CatalogSkipTest : public PrcTest {
protected:
    HomeSession vym_{home_};   // the tests' commands, in one vym
    void SetUp() override
    {
        PrcTest::SetUp();
        src_ = home_ + "/src.sqlite";
        ASSERT_EQ(SqliteRun(src_, kSkipSource), "");
    }
    // `command` on a copy of `release`'s mirror of the source, `damage` run
    // on it first.
    CliRun OnMirror(const SkipCase& c, const char* release, const std::string& damage)
    {
        const std::string args = std::string("--dbms ") + c.dbms + " --release " + release;
        const std::string made = DamagedMirror(vym_, args, args, src_, home_ + "/M.sqlite", damage, "M");
        if (!made.empty())
            return CliRun{-1, made};
        return vym_.Run("catalog " + c.command);
    }
    std::string src_;
};

TEST_F(CatalogSkipTest, EverySkippedRowIsSaidOnStandardErrorAndTheAnswerStands)
{
    for (const SkipCase& c : SkipCases())
        for (const char* release : c.releases) {
            SCOPED_TRACE(std::string(c.dbms) + " " + release + ": " + c.damage);
            CliRun r = OnMirror(c, release, c.damage);
            EXPECT_EQ(r.Exit, 0) << r.Output;
            EXPECT_NE(r.Output.find("vym: warning: " + c.warning + "\n"), std::string::npos) << r.Output;
        }
}

// Each command the cases ask, on each release's undamaged mirror: no warning.
TEST_F(CatalogSkipTest, AnUndamagedCatalogAnswersWithoutAWarning)
{
    std::set<std::string> asked;
    for (const SkipCase& c : SkipCases())
        for (const char* release : c.releases) {
            if (!asked.insert(std::string(c.dbms) + " " + release + " " + c.command).second)
                continue;
            SCOPED_TRACE(std::string(c.dbms) + " " + release + ": " + c.command);
            CliRun r = OnMirror(c, release, c.whole);
            EXPECT_EQ(r.Exit, 0) << r.Output;
            EXPECT_EQ(r.Output.find("warning"), std::string::npos) << r.Output;
        }
}

}  // namespace
