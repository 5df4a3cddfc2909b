// What vym says about a command line it cannot take: every numeric option
// and argument of every command, found in the program's own help, refused
// with a value of each wrong kind.
#include "clirun.h"
#include "dssfix.h"

#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A numeric option or argument of a command as its help shows it.
struct NumericOpt {
    std::string Command;   // "file write"
    std::string Name;      // "--block-size", or "ID" for an argument
    bool Positional;
    std::string Min, Max;  // its range as help gives it
};

class CliUsageTest : public DssTest {
protected:
    HomeSession vym_{home_};

    // The commands below `path` ("" for the top) and the numeric options of
    // `path` itself, read from `vym PATH --help`.
    void Walk(const std::string& path, std::vector<NumericOpt>* out)
    {
        CliRun help = vym_.Run(path + " --help");
        ASSERT_EQ(help.Exit, 0) << path << "\n" << help.Output;
        static const std::regex item(R"(^  (\S+) +(.*)$)");
        static const std::regex numeric(R"(^(INT|UINT|FLOAT)(:(-?[0-9]+) to (-?[0-9]+))?)");
        std::istringstream lines(help.Output);
        std::string line, section;
        std::vector<std::string> subs;
        while (std::getline(lines, line)) {
            if (!line.empty() && line.back() == ':' && line[0] != ' ') {
                section = line;
                continue;
            }
            std::smatch m;
            if (!std::regex_match(line, m, item))
                continue;
            const std::string name = m[1].str().substr(m[1].str().rfind(',') + 1);
            const std::string rest = m[2];
            std::smatch n;
            if (section == "Subcommands:")
                subs.push_back(name);
            else if ((section == "Options:" || section == "Positionals:") && std::regex_search(rest, n, numeric)) {
                EXPECT_TRUE(n[2].matched) << "vym " << path << " " << name << " names no range: " << line;
                out->push_back({path, name, section == "Positionals:", n[3], n[4]});
            }
        }
        for (const std::string& sub : subs)
            if (sub != "batch")   // runs command lines, has no numeric option
                Walk(path.empty() ? sub : path + " " + sub, out);
    }
};

// The decimal text of `n` plus `by` (-1 or +1), for numbers of up to 20 digits.
std::string Step(const std::string& n, int by)
{
    __int128 v = 0;
    const bool neg = !n.empty() && n[0] == '-';
    for (size_t i = neg ? 1 : 0; i < n.size(); ++i)
        v = v * 10 + (n[i] - '0');
    v = (neg ? -v : v) + by;
    std::string text;
    const bool below = v < 0;
    for (unsigned __int128 u = below ? -v : v; u || text.empty(); u /= 10)
        text.insert(text.begin(), static_cast<char>('0' + static_cast<int>(u % 10)));
    return below ? "-" + text : text;
}

// Every numeric option and argument of every command, with an empty, a
// non-numeric, a negative, a too large and an overflowing value: refused
// before anything runs as a value of the wrong kind (104), naming the option
// and its range.
TEST_F(CliUsageTest, EveryNumericOptionRefusesEachWrongValueWithItsRange)
{
    std::vector<NumericOpt> opts;
    Walk("", &opts);
    ASSERT_GE(opts.size(), 10u) << "the walk of the help found too few numeric options";
    for (const NumericOpt& o : opts) {
        const std::string range = o.Min + " to " + o.Max;
        const std::string below = o.Min[0] == '-' ? Step(o.Min, -1) : "-1";
        const struct {
            std::string Value, Says;
        } values[] = {
            {"", "an empty value is not a number: " + range},
            {"many", "many is not a whole number: " + range},
            {below, below + " is out of range: " + range},
            {Step(o.Max, 1), Step(o.Max, 1) + " is out of range: " + range},
            {"18446744073709551616", "18446744073709551616 is out of range: " + range},
        };
        for (const auto& v : values) {
            const std::string args = o.Command + (o.Positional ? " -- " : " " + o.Name + " ") + ShellWord(v.Value);
            CliRun r = vym_.Run(args);
            EXPECT_EQ(r.Exit, 104) << args << "\n" << r.Output;
            EXPECT_NE(r.Output.find("vym: " + o.Name + ": " + v.Says + "\n"), std::string::npos)
                << args << "\n" << r.Output;
        }
    }
}

// A number the command reads itself, or takes in less than its variable
// holds: help and the refusal give the range the command takes, and a value
// outside it exits 104 as any other, never 105 or 1 from the command's own
// check, nor is a word read as 0.
TEST_F(CliUsageTest, ANumberTheCommandNarrowsOrReadsIsRefusedAsAnyOther)
{
    const std::string h = home_;
    std::ofstream(h + "/in") << "x";   // the file write's input, read by then
    const struct {
        std::string Line, Says;
    } cases[] = {
        {"catalog deps db X.Y --levels 32768", "vym: --levels: 32768 is out of range: 0 to 32767\n"},
        {"file read " + h + "/a.xf " + h + "/back --block-size 32768",
         "vym: --block-size: 32768 is out of range: 0 to 32767\n"},
        {"file info " + h + "/a.xf --block-size 32768", "vym: --block-size: 32768 is out of range: 0 to 32767\n"},
        {"catalog namecheck db X.Y --type 16 --count many", "vym: --count: many is not a whole number: 0 to 32767\n"},
        {"catalog namecheck db X.Y --type 16 --count ''", "vym: --count: an empty value is not a number: 0 to 32767\n"},
        // Only decimal: 010 is no octal 8, 0x10 no 16.
        {"catalog deps db X.Y --levels 010", "vym: --levels: 010 is not written in decimal (no leading 0, 0x or 0b)"},
        {"catalog deps db X.Y --levels 0x10", "vym: --levels: 0x10 is not written in decimal"},
        // The range --segmented narrows is known only once the options are read.
        {"file write " + h + "/in " + h + "/o.xf --segmented --block-size 10000000", "expected 1 to 9999999"},
    };
    for (const auto& c : cases) {
        CliRun r = vym_.Run(c.Line);
        EXPECT_EQ(r.Exit, 104) << c.Line << "\n" << r.Output;
        EXPECT_NE(r.Output.find(c.Says), std::string::npos) << c.Line << "\n" << r.Output;
    }
}

// What a user gets wrong, each failure said in the user's words: what
// happened to which file or object and what to do, never a component's
// internal name (a symbolic message name, a function, an engine code).
TEST_F(CliUsageTest, FailuresSayWhatHappenedToWhichFileAndWhatToDo)
{
    const std::string h = home_;
    ASSERT_EQ(SqliteRun(h + "/src.db", "CREATE TABLE parent (id INTEGER PRIMARY KEY, name TEXT);"
                                       "INSERT INTO parent VALUES (1, 'a'), (2, 'b');"),
              "");
    ASSERT_EQ(SqliteRun(h + "/tgt.db", "CREATE TABLE parent (id INTEGER PRIMARY KEY, name TEXT);"), "");
    std::filesystem::create_directory(h + "/folder");
    ASSERT_EQ(mkfifo((h + "/fifo.xf").c_str(), 0600), 0);
    for (const std::string& line :
         {"alias add db --odbc " + ShellWord("Driver=SQLite3;Database=" + h + "/src.db"),
          "alias add tgt --odbc " + ShellWord("Driver=SQLite3;Database=" + h + "/tgt.db"),
          "alias add nopg --odbc " + ShellWord("Driver=PostgreSQL Unicode;Servername=" + h + "/nopg;Port=5;Database=x;UID=u"),
          "extract db parent " + h + "/a.xf", "apply " + h + "/a.xf tgt"}) {
        CliRun r = vym_.Run(line);
        ASSERT_EQ(r.Exit, 0) << line << "\n" << r.Output;
    }
    const struct {
        std::string Line;
        int Exit;
        std::vector<std::string> Says;   // the file or object named, the reason, what to do
    } cases[] = {
        {"file read " + h + "/none.xf " + h + "/back", 1, {h + "/none.xf", "there is no such file"}},
        {"file info " + h + "/none.xf", 1, {h + "/none.xf", "there is no such file"}},
        {"file write " + h + "/folder " + h + "/o.xf", 1, {h + "/folder", "it is a folder, not a file"}},
        {"apply " + h + "/folder tgt", 1, {"the extract file " + h + "/folder", "it is a folder, not a file"}},
        {"apply " + h + "/fifo.xf tgt", 1, {"the extract file " + h + "/fifo.xf", "it is a FIFO, not a file"}},
        {"apply " + h + "/a.xf tgt --conflicts " + h + "/fifo.xf", 1,
         {"the conflict file " + h + "/fifo.xf", "it is a FIFO, not a file"}},
        {"apply " + h + "/a.xf tgt --conflicts " + h + "/missing.xf", 1,
         {"the conflict file " + h + "/missing.xf", "there is no such file"}},
        {"dal alloc " + h + "/a.xf DD1", 1, {"DD1", "the arguments go the other way round: vym dal alloc DDNAME PATH"}},
        {"dal alloc A DD1", 1, {"dal alloc: PATH DD1 cannot be read: there is no such file"}},
        {"extract " + h + "/b.xf db parent", 1,
         {"DB is an alias", "the arguments go the other way round", "vym extract ALIAS TABLE... OUT"}},
        // A FIFO as IN: the existing OUT refused first, no open waiting for a writer.
        {"file write " + h + "/fifo.xf " + h + "/a.xf", 1, {h + "/a.xf exists (--force replaces it)"}},
        // A second target naming the first output is said as that, not as a file that exists.
        {"file write " + h + "/a.xf " + h + "/tgt.db --segmented --target2 " + h + "/tgt.db", 1,
         {"--target2 " + h + "/tgt.db is also the command's output OUT"}},
        // An option after one that takes a file is no file.
        {"apply " + h + "/a.xf tgt --compile --force", 105, {"--compile: --force reads as an option, not a file"}},
        // A table before the alias: the two change places, OUT stays last.
        {"extract parent db " + h + "/t.xf", 1,
         {"DB is an alias and PARENT no alias", "as with: ", " extract db parent " + h + "/t.xf\n"}},
        {"apply " + h + "/a.xf tgt --restart", 0,
         {h + "/a.xf has no interrupted run in TGT", "the status journal lost its records",
          "--restart starts over from its first row"}},
        {"apply " + h + "/a.xf tgt --conflicts " + h + "/a.xf --rule X --exit nosuch.so", 1,
         {"code 16524 the conflict resolution exit cannot be loaded", "nosuch.so"}},
        {"apply " + h + "/a.xf nopg", 1,
         {"into NOPG failed: DB alias NOPG (home " + h + ") cannot connect: ", "Start the database server",
          "(code 16502)\n"}},
        {"extract nopg parent " + h + "/n.xf", 1,
         {"no connection to NOPG: DB alias NOPG (home " + h + ") cannot connect: ", "(code 7500)\n"}},
        {"catalog tables nopg", 1, {"the tables of NOPG cannot be listed: DB alias NOPG (home", "cannot connect"}},
        {"apply " + h + "/a.xf nopg --restart", 1,
         {"the restart point of " + h + "/a.xf in NOPG cannot be used", "Is the server running"}},
        {"--home", 114, {"vym: --home needs a value"}},
        {"query " + h + "/folder", 1, {h + "/folder", "it is a folder, not a file"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line);
        CliRun r = vym_.Run(c.Line);
        EXPECT_EQ(r.Exit, c.Exit) << r.Output;
        for (const std::string& says : c.Says)
            EXPECT_NE(r.Output.find(says), std::string::npos) << says << "\n" << r.Output;
        for (const char* internal : {"OSIO_", "OSIOERR_", "DALERR_", "hr =", "\\x0A", "Connflict", "DSSPut", "SQLSTATE",
                                     "XFMJournal", "reason 1708", "SQLDriverConnect"})
            EXPECT_EQ(r.Output.find(internal), std::string::npos) << internal << "\n" << r.Output;
    }
    // A connection that fails gives its reason once.
    CliRun r = vym_.Run("apply " + h + "/a.xf nopg");
    const std::string line = r.Output.substr(r.Output.find("cannot connect"));
    const std::string reason = line.substr(0, line.find('\n')).substr(line.find(": ") + 2);
    ASSERT_FALSE(reason.empty()) << r.Output;
    EXPECT_EQ(r.Output.find(reason), r.Output.rfind(reason)) << r.Output;
}

}  // namespace
