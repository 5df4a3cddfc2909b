// `vym batch`: commands read from standard input and run in one process,
// each as it runs alone, and the words of its lines split as the shell
// splits them.
#include "clifix.h"
#include "vymbatch.h"

#include <dirent.h>
#include <gtest/gtest-spi.h>

#include <csignal>
#include <sstream>

#include <string>
#include <vector>

namespace {

// ---- the words of a line -------------------------------------------------------

struct SplitCase {
    const char* text;
    BatchSplit want;
    std::vector<std::string> words;   // for Words
    const char* why;                  // part of the reason, for Bad
};

TEST(VymBatchSplit, WordsAsTheShellSplitsThem)
{
    const SplitCase cases[] = {
        {"catalog tables FAKE\n", BatchSplit::Words, {"catalog", "tables", "FAKE"}, ""},
        {"  \t catalog\t\ttables  \n", BatchSplit::Words, {"catalog", "tables"}, ""},
        {"", BatchSplit::Words, {}, ""},
        {"\n", BatchSplit::Words, {}, ""},
        {"# a comment | with > anything\n", BatchSplit::Words, {}, ""},
        {"version # the rest is a comment\n", BatchSplit::Words, {"version"}, ""},
        {"a#b\n", BatchSplit::Words, {"a#b"}, ""},
        {"'#' x\n", BatchSplit::Words, {"#", "x"}, ""},
        {"'it''s' \"a b\"\n", BatchSplit::Words, {"its", "a b"}, ""},
        {"'a'\\''b'\n", BatchSplit::Words, {"a'b"}, ""},   // ShellWord's quoting of a quote
        {"''\n", BatchSplit::Words, {""}, ""},
        {"\"\" x\n", BatchSplit::Words, {"", "x"}, ""},
        {"a\\ b c\\\\d\n", BatchSplit::Words, {"a b", "c\\d"}, ""},
        {"\"a\\\"b\\\\c\\$d\\`e\\nf\"\n", BatchSplit::Words, {"a\"b\\c$d`e\\nf"}, ""},
        {"'$x `y` | & ; < > ( )'\n", BatchSplit::Words, {"$x `y` | & ; < > ( )"}, ""},
        {"a\\\nb\n", BatchSplit::Words, {"ab"}, ""},
        {"'two\nlines'\n", BatchSplit::Words, {"two\nlines"}, ""},
        {"\"x\\\ny\"\n", BatchSplit::Words, {"xy"}, ""},
        {"%_* ~ x=y {a}\n", BatchSplit::Words, {"%_*", "~", "x=y", "{a}"}, ""},
        {"last", BatchSplit::Words, {"last"}, ""},
        {"'open\n", BatchSplit::Open, {}, ""},
        {"\"open\n", BatchSplit::Open, {}, ""},
        {"ends\\", BatchSplit::Open, {}, ""},
        {"\"ends\\", BatchSplit::Open, {}, ""},
        {"catalog tables X > out\n", BatchSplit::Bad, {}, "\">\", an operator of the shell"},
        {"a|b\n", BatchSplit::Bad, {}, "\"|\""},
        {"a; b\n", BatchSplit::Bad, {}, "\";\""},
        {"a &\n", BatchSplit::Bad, {}, "\"&\""},
        {"a < in\n", BatchSplit::Bad, {}, "\"<\""},
        {"(a)\n", BatchSplit::Bad, {}, "\"(\""},
        {"$HOME\n", BatchSplit::Bad, {}, "an expansion of the shell"},
        {"`id`\n", BatchSplit::Bad, {}, "an expansion of the shell"},
        {"\"$HOME\"\n", BatchSplit::Bad, {}, "inside double quotes"},
        {"\"`id`\"\n", BatchSplit::Bad, {}, "inside double quotes"},
        {"'\"open' and ' > '\n", BatchSplit::Words, {"\"open", "and", " > "}, ""},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> words{"stale"};
        std::string why;
        ASSERT_EQ(VymBatchSplit(c.text, &words, &why), c.want) << why;
        if (c.want == BatchSplit::Words) {
            EXPECT_EQ(words, c.words);
        } else if (c.want == BatchSplit::Bad) {
            EXPECT_NE(why.find(c.why), std::string::npos) << why;
        }
    }
}

TEST(VymBatchSplit, ANulByteIsRefusedNotCutAt)
{
    std::vector<std::string> words;
    std::string why;
    EXPECT_EQ(VymBatchSplit(std::string("catalog tables FAKE\0 --tsv\n", 27), &words, &why), BatchSplit::Bad);
    EXPECT_NE(why.find("NUL"), std::string::npos) << why;
    EXPECT_EQ(VymBatchSplit(std::string("'a\0b'\n", 6), &words, &why), BatchSplit::Bad);
}

TEST(VymBatchSplit, ACommandPastTheLimitIsRefused)
{
    std::vector<std::string> words;
    std::string why;
    const std::string word(kBatchCommandMax - 8, 'x');
    EXPECT_EQ(VymBatchSplit("alias " + word + "\n", &words, &why), BatchSplit::Words);
    EXPECT_EQ(VymBatchSplit("alias " + word + word.substr(0, 8) + "\n", &words, &why), BatchSplit::Bad);
    EXPECT_NE(why.find("longer than"), std::string::npos) << why;
}

// ---- the command -----------------------------------------------------------------

class VymBatchTest : public CssCliBase {
protected:
    void SetUp() override
    {
        CssCliBase::SetUp();
        PutAliases({AliasRec("FAKE")});
    }
    // `vym --home HOME batch OPTIONS` with `input` on its standard input.
    CliRun Batch(const std::string& input, const std::string& options = "")
    {
        const std::string in = home_ + "/batch-input.txt";
        EXPECT_TRUE(WriteNewFile(in, input, 0600) || (unlink(in.c_str()) == 0 && WriteNewFile(in, input, 0600)));
        return RunVym(home_, "batch " + options + " < " + ShellWord(in));
    }
};

// The same commands give the same output and exit code in a batch as run
// one by one: successes and failures, tables and --tsv, each command after
// one of its kind given other options (a batch parses every command line
// afresh), usage errors and help.
TEST_F(VymBatchTest, EveryCommandAnswersAsItDoesAlone)
{
    const std::vector<std::string> commands = {
        "catalog tables FAKE KQTDEMO 'CUST%' --tsv",
        "catalog tables FAKE KQTDEMO",
        "catalog tables FAKE",
        "catalog columns fake KQTDEMO.ORDERS --tsv",
        "catalog columns FAKE KQTDEMO.ORDERS",
        "catalog columns FAKE KQTDEMO.NOSUCH",
        "catalog keys FAKE LAB.DOCS --tsv",
        "catalog keys FAKE LAB.DOCS",
        "catalog keys FAKE LAB.NOKEY",
        "catalog indexes FAKE KQTDEMO.CUSTOMER --tsv",
        "catalog indexes FAKE KQTDEMO.CUSTOMER",
        "catalog rels FAKE KQTDEMO.ORDERS --tsv",
        "catalog rels FAKE KQTDEMO.ORDERS",
        "catalog fks FAKE KQTDEMO % % --source dir --tsv",
        "catalog fks FAKE --tsv",
        "catalog merge FAKE SALES.REGION KQTDEMO.ORDERS KQTDEMO.NOSUCH KQTDEMO.CUSTOMER --keys --tsv",
        "catalog merge FAKE KQTDEMO.ORDERS KQTDEMO.CUSTOMER --source dbms",
        "catalog merge FAKE KQTDEMO.ORDERS KQTDEMO.CUSTOMER",
        "catalog namecheck FAKE KQTDEMO.CUSTOMER --type 2",
        "catalog namecheck FAKE SALES.NOCREATE --type 1 --qualifier KQTDEMO.CUSTOMER",
        "catalog namecheck FAKE SALES.NOCREATE --type 1",
        "catalog objects FAKE routines --tsv",
        "catalog objects FAKE aliases",
        "catalog object FAKE alias KQTDEMO.CUST_ALS",
        "catalog triggers FAKE KQTDEMO.CUSTOMER --tsv",
        "catalog triggers FAKE KQTDEMO.CUSTOMER",
        "catalog errors FAKE KQTDEMO.BILLING --type 17",
        "catalog keys NOSUCH KQTDEMO.ORDERS",
        "catalog",
        "catalog columns FAKE",
        "catalog columns FAKE KQTDEMO.ORDERS --tsv --bogus",
        "catalog columns --help",
        "catalgo tables FAKE",
        "alias list",
        "version",
    };
    VymSession session(home_);
    for (const std::string& c : commands) {
        SCOPED_TRACE(c);
        const CliRun alone = RunVym(home_, c), batched = session.Run(c);
        EXPECT_EQ(batched.Exit, alone.Exit);
        EXPECT_EQ(batched.Output, alone.Output);
    }
}

// A command line that names a command is given only the commands of the
// area that adds it. Every command `vym --help` lists answers its own help
// so (an area that claimed a name it does not add would fail it), the same
// with --home before it, and an unknown command still lists them all.
TEST_F(VymBatchTest, EachListedCommandAnswersItsOwnHelp)
{
    const CliRun all = Run("--help");
    ASSERT_EQ(all.Exit, 0) << all.Output;
    std::vector<std::string> names;
    std::istringstream lines(all.Output.substr(all.Output.find("Subcommands:")));
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line) && line.rfind("  ", 0) == 0)
        names.push_back(line.substr(2, line.find(' ', 2) - 2));
    ASSERT_GE(names.size(), 14u) << all.Output;
    const CliRun unknown = Run("nosuch");
    EXPECT_NE(unknown.Exit, 0);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const CliRun help = Run(name + " --help");
        EXPECT_EQ(help.Exit, 0) << help.Output;
        EXPECT_NE(help.Output.find(" " + name + " [OPTIONS]"), std::string::npos) << help.Output;
        const CliRun homed = Run("--home " + ShellWord(home_) + " " + name + " --help");
        EXPECT_EQ(homed.Exit, 0);
        EXPECT_EQ(homed.Output, help.Output);
        EXPECT_NE(unknown.Output.find("\n  " + name + " "), std::string::npos) << unknown.Output;
    }
}

// Without --mark the batch stops at the first command that fails and exits
// with its code; blank and comment lines run nothing.
TEST_F(VymBatchTest, WithoutAMarkTheFirstFailureEndsTheBatch)
{
    CliRun r = Batch("# tables first\n\ncatalog tables FAKE LAB --tsv\ncatalog keys NOSUCH A.B\ncatalog tables FAKE\n");
    EXPECT_EQ(r.Exit, 1) << r.Output;
    EXPECT_EQ(r.Output, RunVym(home_, "catalog tables FAKE LAB --tsv").Output + "vym: there is no DB alias NOSUCH in the directory\n");
    r = Batch("version\nversion");
    EXPECT_EQ(r.Exit, 0) << r.Output;
    EXPECT_EQ(r.Output, RunVym(home_, "version").Output + RunVym(home_, "version").Output);
    r = Batch("");
    EXPECT_EQ(r.Exit, 0);
    EXPECT_EQ(r.Output, "");
}

// A line that cannot be split fails alone (105, naming its line), and
// with --mark the commands after it still run.
TEST_F(VymBatchTest, ALineItCannotSplitFailsAlone)
{
    const std::string input = "version\n"
                              "catalog tables FAKE > out\n"
                              "catalog tables FAKE '\n"
                              "LAB' --tsv\n"
                              "catalog " + std::string(1, '\0') + "tables\n"
                              "batch\n"
                              "version\n"
                              "'never closed\n";
    CliRun r = Batch(input, "--mark M");
    const std::string version = RunVym(home_, "version").Output;
    const CliRun quoted = RunVym(home_, "catalog tables FAKE " + ShellWord("\nLAB") + " --tsv");
    EXPECT_EQ(r.Exit, 0) << r.Output;
    EXPECT_EQ(r.Output, version + "M 0\n" +
                            "vym: batch: line 2: \">\", an operator of the shell: quote it to pass it to the command\n"
                            "M 105\n" +
                            quoted.Output + "M " + std::to_string(quoted.Exit) + "\n" +
                            "vym: batch: line 5: a NUL byte, which no word of a command can hold\nM 105\n"
                            "vym: batch: a command of a batch cannot be another batch\nM 105\n" +
                            version + "M 0\n" +
                            "vym: batch: line 8: the input ends inside quotes or after a backslash\nM 105\n");
    EXPECT_FALSE(std::filesystem::exists(home_ + "/out"));
    r = Batch("version\ncatalog tables FAKE > out\nversion\n");
    EXPECT_EQ(r.Exit, 105);
    EXPECT_EQ(r.Output, version + "vym: batch: line 2: \">\", an operator of the shell: quote it to pass it to the "
                                  "command\n");
}

// The commands read no standard input: the lines after a command that asks
// for a password there are commands, never its password.
TEST_F(VymBatchTest, ACommandReadsNothingOfTheBatchInput)
{
    CliRun r = Batch("alias add S1 --odbc 'Driver=SQLite3;Database=" + home_ +
                         "/s.db;UID=me' --password-stdin\nsecret\n",
                     "--mark M");
    EXPECT_EQ(r.Exit, 0) << r.Output;
    // The password read is empty, and "secret" the next command.
    EXPECT_EQ(r.Output, "vym: the password is empty\nM 1\nvym: unknown command secret\n" +
                            RunVym(home_, "nosuch").Output.substr(std::string("vym: unknown command nosuch\n").size()) +
                            "M 109\n");
    EXPECT_EQ(RunVym(home_, "alias list").Output.find("S1"), std::string::npos);
}

// The batch's home is every command's, unless a command gives its own.
TEST_F(VymBatchTest, ACommandsOwnHomeWins)
{
    const std::string other = home_ + "/other";
    CliRun r = Batch("env\n--home " + ShellWord(other) + " env\n", "--mark M");
    EXPECT_EQ(r.Exit, 0) << r.Output;
    const size_t second = r.Output.find("M 0\n");
    ASSERT_NE(second, std::string::npos) << r.Output;
    EXPECT_EQ(r.Output.substr(0, second), RunVym(home_, "env").Output);
    EXPECT_NE(r.Output.find(other, second), std::string::npos) << r.Output;
}

TEST_F(VymBatchTest, TheMarkIsOneLine)
{
    for (const char* mark : {"", "a\nb"}) {
        CliRun r = RunVym(home_, "batch --mark " + ShellWord(mark) + " < /dev/null");
        EXPECT_EQ(r.Exit, 105) << mark << "\n" << r.Output;
        EXPECT_NE(r.Output.find("must be one line, not empty"), std::string::npos) << r.Output;
    }
}

// Commands keep no descriptor open past their end: the batch holds as
// many after fifty commands as after five.
TEST_F(VymBatchTest, CommandsLeaveNoDescriptorOpen)
{
    VymSession session(home_);
    auto count = [&session] {
        int n = 0;
        if (DIR* d = opendir(("/proc/" + std::to_string(session.Pid()) + "/fd").c_str())) {
            while (readdir(d))
                ++n;
            closedir(d);
        }
        return n;
    };
    const char* commands[] = {"catalog columns FAKE KQTDEMO.ORDERS --tsv", "catalog keys NOSUCH A.B",
                              "catalog rels FAKE KQTDEMO.ORDERS", "alias list", "catalog tables FAKE"};
    for (const char* c : commands)
        ASSERT_NE(session.Run(c).Exit, -1);
    const int after5 = count();
    for (int i = 0; i < 9; ++i)
        for (const char* c : commands)
            ASSERT_NE(session.Run(c).Exit, -1);
    EXPECT_GT(after5, 3);
    EXPECT_EQ(count(), after5);
}

// A batch that died fails the command it was running and every later one,
// and the test: a crash or a leak report at its end is never lost.
TEST_F(VymBatchTest, ABatchThatDiedFailsTheTest)
{
    static std::string home;
    home = home_;
    EXPECT_NONFATAL_FAILURE(
        {
            VymSession session(home);
            ASSERT_EQ(session.Run("version").Exit, 0);
            kill(session.Pid(), SIGKILL);
            const CliRun r = session.Run("version");
            EXPECT_EQ(r.Exit, -1);
            EXPECT_EQ(session.Run("version").Exit, -1);
        },
        "vym batch ended badly: signal 9");
}

}  // namespace
