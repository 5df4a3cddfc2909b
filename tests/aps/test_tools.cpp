// ixbuild and `vym query` as a person runs them: a row file from text, an
// index file over it, queries printing their plan and rows or RRNs, and the
// messages of bad input.
#include "ixfix.h"

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace {

struct Output {
    int status = -1;
    std::string text;
};

// Runs a command of the build's bin folder with the output and errors caught.
Output Shell(const std::string& args)
{
    std::string home = ixfix::TempPath("home");
    std::string cmd = "VYM_HOME='" + home + "' " + std::string(VYM_BIN_DIR) + "/" + args + " 2>&1";
    Output out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.text.append(buf, n);
    int st = pclose(p);
    out.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

bool Has(const Output& o, const std::string& s) { return o.text.find(s) != std::string::npos; }

class ApsToolsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        csv = ixfix::TempPath("people.csv");
        rows = ixfix::TempPath("people.rows");
        idx = ixfix::TempPath("people.idx");
        std::ofstream(csv) << "1,ALICE,30\n2,BOB,\n3,CAROL,25\n4,ANNA,41\n";
        Output r = Shell("ixbuild rows --columns ID:I,NAME:C10,AGE:I? --csv '" + csv + "' -o '" + rows + "'");
        ASSERT_EQ(r.status, 0) << r.text;
        Output i = Shell("ixbuild index '" + rows + "' -o '" + idx + "' --index IXID=ID --index IXNAME=NAME "
                       "--index IXAGE=AGE --unique IXID");
        ASSERT_EQ(i.status, 0) << i.text;
    }
    std::string csv, rows, idx;
};

}  // namespace

TEST_F(ApsToolsTest, ShowDescribesTheIndexes)
{
    Output o = Shell("ixbuild show '" + idx + "'");
    EXPECT_EQ(o.status, 0) << o.text;
    EXPECT_TRUE(Has(o, "index IXID on VYM.VYM.ROWS (table 1, 4 rows), unique, sequence set only")) << o.text;
    EXPECT_TRUE(Has(o, "key 1: column 3 AGE, 5 bytes at 0, nullable")) << o.text;
}

TEST_F(ApsToolsTest, QueriesPrintThePlanAndTheRows)
{
    Output o = Shell("vym query '" + rows + "' '" + idx + "' --where \"NAME LIKE 'A%' AND AGE < 35\" --where 'ID = 3'");
    ASSERT_EQ(o.status, 0) << o.text;
    EXPECT_TRUE(Has(o, "plan: FETCH(OR(")) << o.text;
    EXPECT_TRUE(Has(o, "ID\tNAME\tAGE\n")) << o.text;
    EXPECT_TRUE(Has(o, "1\tALICE\t30\n")) << o.text;
    EXPECT_TRUE(Has(o, "3\tCAROL\t25\n")) << o.text;
    EXPECT_FALSE(Has(o, "ANNA")) << o.text;
    EXPECT_TRUE(Has(o, "(2 rows;")) << o.text;

    Output n = Shell("vym query '" + rows + "' '" + idx + "' --where 'AGE IS NULL'");
    EXPECT_TRUE(Has(n, "2\tBOB\tNULL\n")) << n.text;

    Output r = Shell("vym query '" + rows + "' '" + idx + "' --where 'ID BETWEEN 2 AND 3' --rids");
    ASSERT_EQ(r.status, 0) << r.text;
    EXPECT_TRUE(Has(r, "plan: FETCH(IXID)\n1\n2\n(2 RRNs)")) << r.text;

    Output t = Shell("vym query '" + rows + "' --where 'ID >= 4'");   // no index file: a table scan
    EXPECT_TRUE(Has(t, "plan: TABLE SCAN")) << t.text;
    EXPECT_TRUE(Has(t, "4\tANNA\t41\n")) << t.text;
}

TEST_F(ApsToolsTest, BadInputIsExplained)
{
    const std::pair<std::string, std::string> cases[] = {
        {"--where 'WEIGHT = 3'", "no column \"WEIGHT\""},
        {"--where 'ID = '", "an integer expected at \"end\""},
        {"--where \"ID LIKE 'A%'\"", "LIKE needs a character column"},
        {"--where \"NAME = 'ABCDEFGHIJKL'\"", "longer than column NAME"},
        {"--where 'ID BETWEEN 1 OR 2'", "AND expected"},
    };
    for (const auto& c : cases) {
        Output o = Shell("vym query '" + rows + "' '" + idx + "' " + c.first);
        EXPECT_EQ(o.status, 1) << c.first;
        EXPECT_TRUE(Has(o, c.second)) << c.first << ": " << o.text;
    }
    Output rid = Shell("vym query '" + rows + "' '" + idx + "' --where 'ID <> 2 AND AGE <> 3' --rids");
    EXPECT_EQ(rid.status, 0) << rid.text;   // the indexes serve it; candidates are marked
    Output scan = Shell("vym query '" + rows + "' --where 'ID = 1' --rids");
    EXPECT_EQ(scan.status, 1);
    EXPECT_TRUE(Has(scan, "21706 APSERR_PLAN_GEN_NORID")) << scan.text;
    Output missing = Shell("vym query '" + ixfix::TempPath("none.rows") + "'");
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(Has(missing, "cannot be read")) << missing.text;
    Output csv2 = Shell("ixbuild rows --columns ID:I --csv '" + csv + "' -o '" + ixfix::TempPath("x.rows") + "'");
    EXPECT_EQ(csv2.status, 1);
    EXPECT_TRUE(Has(csv2, "line 1: more fields than columns")) << csv2.text;
}

// ixbuild's command line follows vym's rules: a mistyped or missing command
// is named with ixbuild's commands, a number outside an option's range is
// refused in words (104) before anything runs, a missing or doubled source
// of rows has its usage code, and an unknown option or argument is named
// (109). The ends of each range are taken.
TEST_F(ApsToolsTest, CommandLineMistakesAreNamedAsVymNamesThem)
{
    const std::string out = ixfix::TempPath("refused.out");
    const std::string o = " -o '" + out + "'";
    const std::string rowsCmd = "rows --columns ID:I";
    const std::string indexCmd = "index '" + rows + "'" + o + " --index IXID=ID";
    const std::string commands = "commands of ixbuild:\n  index +[^\n]+\n  rows +[^\n]+\n  show +[^\n]+\n";
    const struct {
        std::string Args;
        int Exit;
        std::string Says;   // a regular expression
    } cases[] = {
        {"indx", 109, "^ixbuild: unknown command indx\n" + commands},
        {"indx --synthetic 3", 109, "^ixbuild: unknown command indx\n" + commands},
        {"", 106, "^ixbuild: ixbuild needs a command\n" + commands},
        {rowsCmd + " --synthetic -5" + o, 104, "^ixbuild: --synthetic: -5 is out of range: 0 to 2147483647\n"},
        {rowsCmd + " --synthetic 2147483648" + o, 104, "--synthetic: 2147483648 is out of range: 0 to 2147483647\n"},
        {rowsCmd + " --synthetic many" + o, 104, "--synthetic: many is not a whole number: 0 to 2147483647\n"},
        {rowsCmd + " --synthetic 3 --seed -1" + o, 104, "--seed: -1 is out of range: 0 to 4294967295\n"},
        {rowsCmd + o, 106, "^ixbuild: rows needs --csv FILE or --synthetic N\n"},
        {rowsCmd + " --csv '" + csv + "' --synthetic 3" + o, 108, "^ixbuild: --csv excludes --synthetic\n"},
        {rowsCmd + " --synthetic 3" + o + " --bogus", 109, "^ixbuild: [^\n]*not expected: --bogus\n"},
        {rowsCmd + " --synthetic 3" + o + " extra", 109, "^ixbuild: [^\n]*not expected: extra\n"},
        {indexCmd + " --idx-fill 1", 104, "^ixbuild: --idx-fill: 1 is out of range: 2 to 2147483647\n"},
        {indexCmd + " --seq-fill 0", 104, "^ixbuild: --seq-fill: 0 is out of range: 1 to 2147483647\n"},
        {indexCmd + " --build-time -1", 104, "^ixbuild: --build-time: -1 is out of range: 0 to 2147483647\n"},
        {indexCmd + " --build-time ''", 104, "--build-time: an empty value is not a number: 0 to 2147483647\n"},
        {"show", 106, "^ixbuild: INDEXFILE is required\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("ixbuild " + c.Args);
        Output res = Shell("ixbuild " + c.Args);
        EXPECT_EQ(res.status, c.Exit) << res.text;
        EXPECT_TRUE(std::regex_search(res.text, std::regex(c.Says))) << c.Says << "\n" << res.text;
        EXPECT_FALSE(Has(res, "A subcommand is required")) << res.text;
        EXPECT_FALSE(std::filesystem::exists(out)) << "a refused command line wrote its file";
    }

    // The ends of the ranges are values the commands take.
    const std::string empty = ixfix::TempPath("empty.rows"), ends = ixfix::TempPath("ends.idx");
    Output none = Shell("ixbuild " + rowsCmd + " --synthetic 0 --seed 4294967295 -o '" + empty + "'");
    EXPECT_EQ(none.status, 0) << none.text;
    EXPECT_TRUE(Has(none, ": 0 rows of 4 bytes")) << none.text;
    Output ix = Shell("ixbuild index '" + rows + "' -o '" + ends +
                      "' --index IXID=ID --seq-fill 1 --idx-fill 2 --build-time 2147483647");
    ASSERT_EQ(ix.status, 0) << ix.text;
    Output shown = Shell("ixbuild show '" + ends + "'");
    EXPECT_TRUE(Has(shown, "built 2147483647, ")) << shown.text;
    EXPECT_TRUE(Has(shown, "4 sequence")) << "one key to a sequence block\n" << shown.text;
}

// A row file an earlier ixbuild wrote with a column whose name starts with a
// digit (it took such names then): vym query reads it and finds the column by
// its name; a name of digits alone stays damage (it is a column number).
TEST(ApsEarlierRowFile, AColumnNameStartingWithADigitIsReadAndAskedForByName)
{
    ixb::RowFile f;
    std::string err;
    ASSERT_TRUE(ixb::ParseColumns("ID:I,ND:C6", &f, &err)) << err;
    f.cols[1].name = "2ND";
    const char* names[] = {"ANN", "BEN"};
    for (int i = 0; i < 2; ++i) {
        uint8_t* row = f.AddRow();
        ixb::SetInt(f, row, 0, i + 1);
        ixb::SetChar(f, row, 1, names[i]);
    }
    const std::string rows = ixfix::TempPath("early.rows");
    ASSERT_TRUE(ixb::WriteRows(rows, f, &err)) << err;
    Output all = Shell("vym query '" + rows + "'");
    EXPECT_EQ(all.status, 0) << all.text;
    EXPECT_TRUE(Has(all, "ID\t2ND\n1\tANN\n2\tBEN\n")) << all.text;
    Output named = Shell("vym query '" + rows + "' --where \"2ND = 'BEN'\"");
    EXPECT_EQ(named.status, 0) << named.text;
    EXPECT_TRUE(Has(named, "2\tBEN\n")) << named.text;
    EXPECT_FALSE(Has(named, "ANN")) << named.text;
    EXPECT_TRUE(Has(Shell("vym query '" + rows + "' --where '2 = 1'"), "a column name")) << "a number is no name";
    f.cols[1].name = "2";
    ASSERT_TRUE(ixb::WriteRows(rows, f, &err)) << err;
    Output digits = Shell("vym query '" + rows + "'");
    EXPECT_EQ(digits.status, 1) << digits.text;
    EXPECT_TRUE(Has(digits, "damaged column 2")) << digits.text;
}
