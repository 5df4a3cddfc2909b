// vym alias add with a SQLite database given relative to the current
// folder: stored by its absolute path in the form the SQLite driver reads,
// every other attribute as written, so that the alias reads the same
// database from any folder; a bare path is refused, saying what to write.
#include "clirun.h"
#include "dssfix.h"

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

class AliasPathTest : public DssTest {
protected:
    // Each line of `lines` run by one `vym batch` in the folder `dir`: its
    // output and exit code each.
    std::vector<CliRun> BatchIn(const std::string& dir, const std::vector<std::string>& lines)
    {
        const std::string script = home_ + "/script.txt", mark = "@@ran";
        {
            std::ofstream out(script);
            for (const std::string& l : lines)
                out << l << "\n";
        }
        CliRun all = RunCommand("cd " + ShellWord(dir) + " && " + ShellWord(VYM_BIN) + " --home " + ShellWord(home_) +
                                " batch --mark " + mark + " < " + ShellWord(script));
        std::vector<CliRun> runs(1);
        std::istringstream in(all.Output);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind(mark + " ", 0) == 0) {
                runs.back().Exit = std::atoi(line.c_str() + mark.size() + 1);
                runs.emplace_back();
            } else {
                runs.back().Output += line + "\n";
            }
        }
        runs.pop_back();
        EXPECT_EQ(runs.size(), lines.size()) << all.Output;
        runs.resize(lines.size());
        return runs;
    }
    // A SQLite database at `path` whose table t holds `rows` rows.
    static void MakeDb(const std::string& path, int rows)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        std::string sql = "CREATE TABLE t (id INTEGER NOT NULL PRIMARY KEY);";
        for (int i = 1; i <= rows; ++i)
            sql += "INSERT INTO t VALUES (" + std::to_string(i) + ");";
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    std::string Stored(const char* name)
    {
        DSS_DBAliasRec r{};
        EXPECT_EQ(dss->DSSGetDBAlias(name, &r), 0) << name;
        return r.ConnectStr;
    }
};

// Each spelling of a relative database: stored absolute as the driver
// reads it, and read from another folder holding a database of the same
// name (with other rows) as the one the alias was added for.
TEST_F(AliasPathTest, ARelativeDatabaseIsStoredAbsoluteAndReadFromAnyFolder)
{
    const std::string here = home_ + "/here", there = home_ + "/there";
    const std::string odd = here + "/sub dir;x";   // a ';', a blank and braces in the path
    for (const std::string& dir : {here, there, odd})
        std::filesystem::create_directories(dir);
    MakeDb(here + "/chinook.sqlite", 3);
    MakeDb(there + "/chinook.sqlite", 7);   // the same name, other rows
    MakeDb(odd + "/s{1}.db", 3);
    struct Case {
        std::string Odbc, Stored;
    } cases[] = {
        {"Driver=SQLite3;Database=chinook.sqlite", "Driver=SQLite3;Database=" + here + "/chinook.sqlite"},
        {"Driver=SQLite3;Database=./sub dir;x/../chinook.sqlite;UID=me",   // ';' ends an unbraced value
         ""},
        {"Driver=SQLite3;DATABASE=../here/chinook.sqlite;UID=me", "Driver=SQLite3;DATABASE=" + here + "/chinook.sqlite;UID=me"},
        {"Driver=SQLite3; database = {chinook.sqlite} ;UID={a;b}", "Driver=SQLite3;database=" + here + "/chinook.sqlite;UID={a;b}"},
        {"Driver=SQLite3;Database={sub dir;x/s{1}}.db}", "Driver=SQLite3;Database=file:" + here + "/sub%20dir%3Bx/s%7B1%7D.db"},
        {"Driver=SQLite3;Database=file:chinook.sqlite?mode=ro", "Driver=SQLite3;Database=file:" + here + "/chinook.sqlite?mode=ro"},
        {"Driver=SQLite3;Database=chinook.sqlite;Database=other.sqlite",
         "Driver=SQLite3;Database=" + here + "/chinook.sqlite;Database=other.sqlite"},
        {"Driver=SQLite3;Database=" + here + "/chinook.sqlite", "Driver=SQLite3;Database=" + here + "/chinook.sqlite"},
        {"Driver=SQLite3;Database=" + here + "/chinook.sqlite;PWD={x;y}", "Driver=SQLite3;Database=" + here + "/chinook.sqlite;PWD={x;y}"},
    };
    // One alias a case, all added in one run from here, then read from here and from there.
    std::vector<std::string> adds, extracts;
    for (size_t i = 0; i < std::size(cases); ++i) {
        adds.push_back("alias add rel" + std::to_string(i) + " --odbc " + ShellWord(cases[i].Odbc));
        extracts.push_back("extract rel" + std::to_string(i) + " t " + ShellWord(home_ + "/out.xf") + " --force");
    }
    const std::vector<CliRun> added = BatchIn(here, adds);
    const std::vector<CliRun> readHere = BatchIn(here, extracts), readThere = BatchIn(there, extracts);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const CliRun& add = added[i];
        SCOPED_TRACE(c.Odbc);
        if (c.Stored.empty()) {
            // "./sub dir" is the whole value, the rest after its ';' no
            // attribute: refused with the braces to write, nothing stored
            EXPECT_EQ(add.Exit, 1) << add.Output;
            EXPECT_NE(add.Output.find("the value of Database holds a ';', which ends a value unless it is in braces: "
                                      "write Database={...}"),
                      std::string::npos)
                << add.Output;
            continue;
        }
        ASSERT_EQ(add.Exit, 0) << add.Output;
        EXPECT_EQ(Stored(("REL" + std::to_string(i)).c_str()), c.Stored);
        EXPECT_EQ(add.Output.find("x;y"), std::string::npos) << "a password is never shown: " << add.Output;
        const bool rewritten = c.Stored != c.Odbc;
        EXPECT_EQ(add.Output.find("stored (SQLite database ") != std::string::npos, rewritten) << add.Output;
        for (const CliRun* x : {&readHere[i], &readThere[i]}) {
            EXPECT_EQ(x->Exit, 0) << x->Output;
            EXPECT_NE(x->Output.find("1 table, 3 rows"), std::string::npos) << x->Output;
        }
    }
}

// A bare path is no connection string: refused when added (it would fail
// every use with "Data source name not found"), naming the string to
// write for a database that is there; nothing is stored.
TEST_F(AliasPathTest, ABarePathIsRefusedSayingWhatToWrite)
{
    MakeDb(home_ + "/chinook.sqlite", 1);
    struct Case {
        std::string Odbc, Says;
    } cases[] = {
        {"chinook.sqlite", "--odbc takes a connection string, not a path: for the SQLite database " + home_ +
                               "/chinook.sqlite write --odbc \"Driver=SQLite3;Database=" + home_ + "/chinook.sqlite\""},
        {home_ + "/chinook.sqlite", "write --odbc \"Driver=SQLite3;Database=" + home_ + "/chinook.sqlite\""},
        {"nosuch.sqlite", "--odbc takes a connection string of KEY=VALUE attributes separated by ';'"},
        {"MyDataSource", "such as \"Driver=SQLite3;Database=/path/to/file.sqlite\" or \"DSN=NAME\""},
    };
    std::vector<std::string> adds;
    for (const Case& c : cases)
        adds.push_back("alias add bare --odbc " + ShellWord(c.Odbc));
    const std::vector<CliRun> runs = BatchIn(home_, adds);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const CliRun& r = runs[i];
        EXPECT_EQ(r.Exit, 1) << c.Odbc << ": " << r.Output;
        EXPECT_NE(r.Output.find("vym: alias BARE not stored: "), std::string::npos) << r.Output;
        EXPECT_NE(r.Output.find(c.Says), std::string::npos) << r.Output;
    }
    ExpectNoAlias();
}

}  // namespace
