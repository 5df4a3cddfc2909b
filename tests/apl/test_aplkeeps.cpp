// `vym apply` does what its options say or refuses before it changes
// anything: a compiled object runs only a file of its own tables and
// columns (a column it lacks is never dropped on the way), whatever became
// of the target table its columns arrive right or the run fails naming
// the column; --delete-all empties a table only when the run can then
// apply the file's rows to it, and only tables the file flags.
#include "aplcounts.h"
#include "apldbfix.h"
#include "clirun.h"

#include <string>
#include <vector>

namespace {

constexpr const char* kKeepsTable = "CREATE TABLE t (id INTEGER NOT NULL PRIMARY KEY, a INTEGER, b VARCHAR(10), c VARCHAR(10)";
constexpr const char* kKeepsRows = "INSERT INTO t VALUES (1, 1, 'b1', 'c1'), (2, 2, 'b2', 'c2')";

class AplKeeps : public AplDbTest {
protected:
    HomeSession vym_{home_};
    void SetUp() override
    {
        AplDbTest::SetUp();
        AddLiteTarget();
    }
    // Table t of `db` made again by `ddl`, its rows by `rows` ("" none).
    void Remake(const std::string& db, const std::string& ddl, const std::string& rows = "")
    {
        HomeSql(db, "DROP TABLE IF EXISTS t; DROP TABLE IF EXISTS u; " + ddl + ";" + (rows.empty() ? "" : rows + ";"));
    }
    std::string Target(const std::string& cols = "*") { return HomeRows("target.db", "SELECT " + cols + " FROM t ORDER BY id"); }
    // The file of the source's `tables` ("t u"), with the extract options `extra`.
    std::string Extract(const std::string& name, const std::string& extra = "", const std::string& tables = "t")
    {
        const std::string out = home_ + "/" + name;
        CliRun x = vym_.Run("extract db " + tables + " " + out + " --force" + extra);
        EXPECT_EQ(x.Exit, 0) << x.Output;
        return out;
    }
    // The object compiled from the source's t(id, a, b, c) for the target's t(id, a, b, c, d).
    std::string Compile(const std::string& extra = "")
    {
        Remake("lite.db", std::string(kKeepsTable) + ")", kKeepsRows);
        Remake("target.db", std::string(kKeepsTable) + ", d VARCHAR(10))");
        const std::string obj = home_ + "/t.apo";
        CliRun c = vym_.Run("apply " + Extract("base.xf") + " tgt --force --compile " + obj + extra);
        EXPECT_EQ(c.Exit, 0) << c.Output;
        return obj;
    }
};

// Each file against the object compiled from t(id, a, b, c): either the
// run does what a plain apply of the file does (rows or a named failure
// alike), or it is refused naming the table or column and applies nothing.
TEST_F(AplKeeps, ACompiledObjectRunsAFileOfItsOwnColumnsOnly)
{
    const std::string obj = Compile();
    const std::string same = std::string(kKeepsTable) + ")";
    struct Case {
        const char* What;
        std::string Ddl, Rows, Tables;
        int Exit;
        const char* Says;
        bool AsPlain;   // the run does what a plain apply does; else it is refused
    } cases[] = {
        {"the same columns", same, kKeepsRows, "t", 0, "", true},
        {"a column more", std::string(kKeepsTable) + ", d VARCHAR(10))",
         "INSERT INTO t VALUES (1, 1, 'b1', 'c1', 'd1'), (6, 6, 'b6', 'c6', 'd6')", "t", 1,
         "column d of t is on the file but not in the compiled object", false},
        {"a column less", "CREATE TABLE t (id INTEGER NOT NULL PRIMARY KEY, a INTEGER, b VARCHAR(10))",
         "INSERT INTO t VALUES (1, 1, 'b1')", "t", 1, "column c of t is in the compiled object but not on the file",
         false},
        {"a column retyped to one that converts",
         "CREATE TABLE t (id INTEGER NOT NULL PRIMARY KEY, a SMALLINT, b VARCHAR(10), c VARCHAR(10))",
         "INSERT INTO t VALUES (1, 7, 'b1', 'c1'), (2, 8, 'b2', 'c2')", "t", 0, "", true},
        {"a column retyped to one that does not convert",
         "CREATE TABLE t (id INTEGER NOT NULL PRIMARY KEY, a INTEGER, b INTEGER, c VARCHAR(10))",
         "INSERT INTO t VALUES (1, 1, 7, 'c1')", "t", 1,
         "column b cannot be converted from its type on the file (BIGINT on the file, VARCHAR(10) in the table)", true},
        {"a table more", same + "; CREATE TABLE u (id INTEGER NOT NULL PRIMARY KEY, a INTEGER)",
         std::string(kKeepsRows) + "; INSERT INTO u VALUES (1, 1)", "t u", 1,
         "table u is on the file but not in the compiled object", false},
        {"another table only", "CREATE TABLE u (id INTEGER NOT NULL PRIMARY KEY, a INTEGER)",
         "INSERT INTO u VALUES (1, 1)", "u", 1, "None of the input tables are on the Apply XF", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Remake("lite.db", c.Ddl, c.Rows);
        const std::string file = Extract("case.xf", "", c.Tables);
        Remake("target.db", std::string(kKeepsTable) + ", d VARCHAR(10))");
        CliRun x = vym_.Run("apply " + file + " tgt --compiled " + obj);
        const std::string compiled = Target();
        EXPECT_EQ(x.Exit, c.Exit) << x.Output;
        EXPECT_NE(x.Output.find(c.Says), std::string::npos) << x.Output;
        if (!c.AsPlain) {
            EXPECT_NE(x.Output.find("vym: " + obj + " does not match " + file + ": " + c.Says +
                                    ": refused, nothing applied"),
                      std::string::npos)
                << x.Output;
            EXPECT_EQ(compiled, "");
            continue;
        }
        Remake("target.db", std::string(kKeepsTable) + ", d VARCHAR(10))");
        CliRun plain = vym_.Run("apply " + file + " tgt");
        EXPECT_EQ(plain.Exit, x.Exit) << plain.Output;
        EXPECT_EQ(compiled, Target());
        EXPECT_EQ(compiled.empty(), c.Exit != 0);
    }
    // The column the object lacks arrives by a plain apply, and by an object compiled from that file.
    Remake("lite.db", std::string(kKeepsTable) + ", d VARCHAR(10))", "INSERT INTO t VALUES (6, 6, 'b6', 'c6', 'd6')");
    const std::string more = Extract("more.xf");
    Remake("target.db", std::string(kKeepsTable) + ", d VARCHAR(10))");
    ASSERT_EQ(vym_.Run("apply " + more + " tgt --force --compile " + obj).Exit, 0);
    CliRun again = vym_.Run("apply " + more + " tgt --compiled " + obj);
    EXPECT_EQ(again.Exit, 0) << again.Output;
    EXPECT_EQ(Target(), "6|6|b6|c6|d6|\n");
}

// The object against a target table changed since it was compiled: the
// columns still there arrive by name, whatever their order or type; one
// the object names that the table lost fails the run, naming it.
TEST_F(AplKeeps, ACompiledObjectOnAChangedTargetAppliesByNameOrFails)
{
    const std::string obj = Compile();
    const std::string file = home_ + "/base.xf";
    struct Case {
        const char* What;
        const char* Ddl;
        bool Applies;
    } cases[] = {
        {"a column added",
         "CREATE TABLE t (id INTEGER NOT NULL PRIMARY KEY, a INTEGER, b VARCHAR(10), c VARCHAR(10), d VARCHAR(10), "
         "e INTEGER)",
         true},
        {"a column dropped", "CREATE TABLE t (id INTEGER NOT NULL PRIMARY KEY, a INTEGER, b VARCHAR(10), d VARCHAR(10))",
         false},
        {"a column renamed",
         "CREATE TABLE t (id INTEGER NOT NULL PRIMARY KEY, a INTEGER, b VARCHAR(10), cc VARCHAR(10), d VARCHAR(10))",
         false},
        {"a column retyped",
         "CREATE TABLE t (id INTEGER NOT NULL PRIMARY KEY, a VARCHAR(10), b VARCHAR(10), c VARCHAR(10), d VARCHAR(10))",
         true},
        {"the columns reordered",
         "CREATE TABLE t (d VARCHAR(10), c VARCHAR(10), b VARCHAR(10), a INTEGER, id INTEGER NOT NULL PRIMARY KEY)",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Remake("target.db", c.Ddl);
        CliRun x = vym_.Run("apply " + file + " tgt --compiled " + obj);
        if (c.Applies) {
            EXPECT_EQ(x.Exit, 0) << x.Output;
            EXPECT_EQ(CountsOf(x.Output, "t").Ins, 2) << x.Output;
            EXPECT_EQ(Target("id, a, b, c, d"), "1|1|b1|c1|NULL|\n2|2|b2|c2|NULL|\n");
        } else {
            EXPECT_EQ(x.Exit, 1) << x.Output;
            EXPECT_NE(x.Output.find("table t has no column named c"), std::string::npos) << x.Output;
            EXPECT_EQ(Target(), "");
        }
    }
}

// The kinds of row a compiled object applies are those of its --compile:
// --mode and --deletes beside --compiled are refused, never ignored.
TEST_F(AplKeeps, ACompiledObjectKeepsTheKindsOfRowItWasCompiledWith)
{
    const std::string obj = Compile(" --mode insert");
    const std::string file = home_ + "/base.xf";
    for (const char* opt : {" --mode update", " --mode both", " --deletes"}) {
        CliRun x = vym_.Run("apply " + file + " tgt --compiled " + obj + opt);
        EXPECT_EQ(x.Exit, 108) << opt << ": " << x.Output;
        EXPECT_NE(x.Output.find("excludes --compiled"), std::string::npos) << x.Output;
    }
    EXPECT_EQ(Target(), "");
    CliRun help = vym_.Run("apply --help");
    EXPECT_NE(help.Output.find("with the --mode and --deletes it was compiled with"), std::string::npos) << help.Output;
    // An object compiled for inserts refuses the file's updates.
    HomeSql("target.db", "INSERT INTO t (id, a) VALUES (1, 0)");
    HomeSql("lite.db", "UPDATE t SET a = 5");
    CliRun u = vym_.Run("apply " + Extract("upd.xf", " --action update") + " tgt --compiled " + obj);
    EXPECT_EQ(u.Exit, 1) << u.Output;
    EXPECT_NE(u.Output.find("updates are not allowed of the table"), std::string::npos) << u.Output;
    EXPECT_EQ(Target(), "1|0|NULL|NULL|NULL|\n");
}

// Every --delete-all run by the file's action, --mode and --deletes: the
// table is emptied only when its rows then apply (inserts, in a mode that
// inserts); otherwise the run is refused and the table keeps every row.
TEST_F(AplKeeps, DeleteAllEmptiesOnlyWhenTheFilesRowsThenApply)
{
    Remake("lite.db", std::string(kKeepsTable) + ")", kKeepsRows);
    const char* const actions[] = {"insert", "update", "delete"};
    const char* const modes[] = {"insert", "update", "both"};
    const std::string stale = "INSERT INTO t VALUES (1, 0, 'old', NULL), (99, 9, 'stale', NULL)";
    const std::string before = "1|0|old|NULL|\n99|9|stale|NULL|\n";
    for (const char* action : actions) {
        const std::string file = Extract(std::string(action) + ".xf", std::string(" --delete-all --action ") + action);
        for (const char* mode : modes)
            for (bool deletes : {false, true}) {
                const std::string run = std::string("--delete-all --mode ") + mode + (deletes ? " --deletes" : "");
                SCOPED_TRACE(std::string(action) + " rows, " + run);
                Remake("target.db", std::string(kKeepsTable) + ")", stale);
                CliRun x = vym_.Run("apply " + file + " tgt " + run);
                const bool applies = std::string(action) == "insert" && std::string(mode) != "update";
                if (applies) {
                    EXPECT_EQ(x.Exit, 0) << x.Output;
                    EXPECT_EQ(CountsOf(x.Output, "t").Ins, 2) << x.Output;
                    EXPECT_EQ(Target(), "1|1|b1|c1|\n2|2|b2|c2|\n");
                } else {
                    EXPECT_EQ(x.Exit, 1) << x.Output;
                    EXPECT_NE(x.Output.find("Delete All refused"), std::string::npos) << x.Output;
                    EXPECT_NE(x.Output.find("nothing deleted"), std::string::npos) << x.Output;
                    EXPECT_EQ(Target(), before);
                }
            }
    }
    // A file that flags no table: --delete-all says so and changes nothing.
    const std::string plain = Extract("plain.xf");
    Remake("target.db", std::string(kKeepsTable) + ")", stale);
    CliRun x = vym_.Run("apply " + plain + " tgt --delete-all");
    EXPECT_EQ(x.Exit, 1) << x.Output;
    EXPECT_NE(x.Output.find("no table of " + plain + " is flagged for delete-all (vym extract --delete-all flags them)"),
              std::string::npos)
        << x.Output;
    EXPECT_EQ(Target(), before);
    // The flag is a request to apply --delete-all, as extract's help says: a plain apply empties nothing.
    CliRun help = vym_.Run("extract --help");
    EXPECT_NE(help.Output.find("vym apply --delete-all empties them before it applies the rows"), std::string::npos)
        << help.Output;
    CliRun kept = vym_.Run("apply " + home_ + "/insert.xf tgt");
    EXPECT_EQ(kept.Exit, 0) << kept.Output;
    EXPECT_EQ(Target(), "1|1|b1|c1|\n2|2|b2|c2|\n99|9|stale|NULL|\n");
}

}  // namespace
