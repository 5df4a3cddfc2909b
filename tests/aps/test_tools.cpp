// ixbuild and `vym query` as a person runs them: a row file from text, an
// index file over it, queries printing their plan and rows or RRNs, the
// messages of bad input, and ixbuild's outputs, which never destroy what
// the user has.
#include "ixfix.h"

#include "../../fileio/dalwrite.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>

namespace {

struct Output {
    int status = -1;
    std::string text;
};

// Runs a command of the build's bin folder (in the folder `cwd` where one
// is given) with the output and errors caught; one that hangs is ended
// (status 124).
Output Shell(const std::string& args, const std::string& cwd = "")
{
    std::string home = ixfix::TempPath("home");
    std::string cmd = (cwd.empty() ? "" : "cd '" + cwd + "' && ") + "VYM_HOME='" + home + "' timeout -k 10 300 " +
                      std::string(VYM_BIN_DIR) + "/" + args + " 2>&1";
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

// A file's bytes ("" when it cannot be read).
std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// What stands at a name, as far as a write could change it: a link and
// where it leads, a FIFO, a folder, or a regular file's mode, group and bytes.
std::string FileState(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return "nothing";
    if (S_ISLNK(st.st_mode))
        return "a link to " + std::filesystem::read_symlink(path).string();
    if (!S_ISREG(st.st_mode))
        return S_ISFIFO(st.st_mode) ? "a FIFO" : S_ISDIR(st.st_mode) ? "a folder" : "a special file";
    char mode[32];
    std::snprintf(mode, sizeof mode, "mode %o, group %u: ", static_cast<unsigned>(st.st_mode & 07777),
                  static_cast<unsigned>(st.st_gid));
    return mode + FileText(path);
}

// The temporaries of the output `out` in its folder ("OUT.XXXXXX.tmp").
int TemporariesOf(const std::string& out)
{
    const std::filesystem::path p(out);
    const std::string prefix = p.filename().string() + ".";
    int n = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(p.parent_path(), ec)) {
        const std::string name = e.path().filename().string();
        n += name.rfind(prefix, 0) == 0 && name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0;
    }
    return n;
}

// A group a file of this user's may be given other than his own, where
// there is one (the superuser may give any).
gid_t OtherGroup()
{
    if (geteuid() == 0)
        return getegid() == 4242 ? 4243 : 4242;
    gid_t groups[256];
    const int n = getgroups(256, groups);
    for (int i = 0; i < n; ++i)
        if (groups[i] != getegid())
            return groups[i];
    return getegid();
}

class ApsToolsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        csv = ixfix::TempPath("people.csv");
        rows = ixfix::TempPath("people.rows");
        idx = ixfix::TempPath("people.idx");
        std::ofstream(csv) << "1,ALICE,30\n2,BOB,\n3,CAROL,25\n4,ANNA,41\n";
        // Made again for every test of the program: --force.
        Output r = Shell("ixbuild rows --columns ID:I,NAME:C10,AGE:I? --csv '" + csv + "' -o '" + rows + "' --force");
        ASSERT_EQ(r.status, 0) << r.text;
        Output i = Shell("ixbuild index '" + rows + "' -o '" + idx + "' --index IXID=ID --index IXNAME=NAME "
                       "--index IXAGE=AGE --unique IXID --force");
        ASSERT_EQ(i.status, 0) << i.text;
    }

    // `ixbuild rows` of the fixture's text or `ixbuild index` over its rows
    // (`command`) writing `out`, the input named as from `cwd` where one is
    // given; neither input may change.
    Output Ixbuild(const std::string& command, const std::string& out, const std::string& more = "",
                   const std::string& cwd = "")
    {
        const std::string in = command == "rows" ? csv : rows;
        const std::string given = cwd.empty() ? in : std::filesystem::path(in).filename().string();
        const std::string reads = command == "rows" ? "rows --columns ID:I,NAME:C10,AGE:I? --csv '" + given + "'"
                                                    : "index '" + given + "' --index IXID=ID";
        const std::string before[] = {FileText(csv), FileText(rows)};
        Output o = Shell("ixbuild " + reads + " -o '" + out + "'" + more, cwd);
        EXPECT_EQ(FileText(csv), before[0]) << "the text read was changed";
        EXPECT_EQ(FileText(rows), before[1]) << "the row file read was changed";
        return o;
    }

    // That `out` holds what `command` makes: a row file of the fixture's
    // four rows, or an index file whose header names `out` itself.
    void ExpectMade(const std::string& command, const std::string& out)
    {
        struct stat st;
        ASSERT_EQ(lstat(out.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << "a link or special file was written through";
        if (command == "rows") {
            ixb::RowFile f;
            std::string err;
            EXPECT_TRUE(ixb::ReadRows(out, &f, &err)) << err;
            EXPECT_EQ(f.Rows(), 4u);
            return;
        }
        Output shown = Shell("ixbuild show '" + out + "'");
        EXPECT_EQ(shown.status, 0) << shown.text;
        EXPECT_TRUE(Has(shown, "index file " + out + "\n")) << shown.text;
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
        // The shapes of --index and --table, and a column the row file lacks, are usage faults.
        {"index '" + rows + "'" + o + " --index IXID", 105, "^ixbuild: --index: IXID: NAME=COLUMN"},
        {"index '" + rows + "'" + o + " --index =ID", 105, "^ixbuild: --index: =ID: NAME=COLUMN"},
        {"index '" + rows + "'" + o + " --index IXID=", 105, "^ixbuild: --index: IXID=: NAME=COLUMN"},
        {indexCmd + " --table VYM.ROWS", 105, "^ixbuild: --table: VYM.ROWS: DBALIAS.CREATOR.TABLE is needed\n"},
        {"index '" + rows + "'" + o + " --index IXID=WEIGHT", 105, "--index IXID=WEIGHT: no column \"WEIGHT\"\n"},
        // Numbers only in decimal: 010 is not 8, 0x10 not 16.
        {indexCmd + " --seq-fill 010", 104, "^ixbuild: --seq-fill: 010 is not written in decimal"},
        {indexCmd + " --seq-fill 0x10", 104, "^ixbuild: --seq-fill: 0x10 is not written in decimal"},
        {indexCmd + " --seq-fill inf", 104, "^ixbuild: --seq-fill: inf is not a whole number"},
        {rowsCmd + " --synthetic '  '" + o, 104, "^ixbuild: --synthetic: +is not a whole number"},
        {"rows --columns '  ' --synthetic 3" + o, 105, "^ixbuild: --columns: a value of blanks only is refused"},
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

// An output that is the file the command reads is refused, --force or not,
// by whatever name it is given: the same name, through "./", through a
// symbolic link or a hard link. The input stays as it was, no temporary is
// left.
TEST_F(ApsToolsTest, AnOutputThatIsTheInputIsRefusedByAnyNameForceOrNot)
{
    const std::string dir = std::filesystem::path(csv).parent_path().string();
    for (const char* input : {"people.csv", "people.rows"}) {
        std::filesystem::create_symlink(input, dir + "/" + input + ".link");
        std::filesystem::create_hard_link(dir + "/" + input, dir + "/" + input + ".hard");
    }
    const struct {
        std::string Command, Out, Is;
    } cases[] = {
        {"rows", "people.csv", "a file"},
        {"rows", "./people.csv", "people.csv"},
        {"rows", "people.csv.link", "people.csv"},
        {"rows", "people.csv.hard", "people.csv"},
        {"index", "people.rows", "a file"},
        {"index", "./people.rows", "people.rows"},
        {"index", "people.rows.link", "people.rows"},
        {"index", "people.rows.hard", "people.rows"},
    };
    for (const auto& c : cases)
        for (const std::string force : {"", " --force"}) {
            SCOPED_TRACE(c.Command + " -o " + c.Out + force);
            const std::string at = FileState(dir + "/" + c.Out);
            Output o = Ixbuild(c.Command, c.Out, force, dir);
            EXPECT_EQ(o.status, 1) << o.text;
            EXPECT_EQ(o.text, "ixbuild: " + c.Command + ": " + c.Out + " is " + c.Is +
                                  " that the command reads: refused, nothing written\n");
            EXPECT_EQ(FileState(dir + "/" + c.Out), at);
            EXPECT_EQ(TemporariesOf(dir + "/" + c.Out), 0);
        }
}

// What the output's name holds decides: a file of the user's is replaced
// only with --force, and then keeps its mode and group; a FIFO or a folder
// is refused at once (never waited on); a link is refused without --force
// and replaced, not written through, with it; a folder not there yet is
// made. A refused output is left as it was, and so is a link's target.
TEST_F(ApsToolsTest, AnExistingOutputIsReplacedOnlyWithForce)
{
    const gid_t group = OtherGroup();
    const std::string target = ixfix::TempPath("linked.target");
    std::ofstream(target) << "a file a link leads to\n";
    auto usersFile = [group](const std::string& out) {
        std::ofstream(out) << "the user's own\n";
        EXPECT_EQ(chmod(out.c_str(), 0640), 0);
        EXPECT_EQ(chown(out.c_str(), static_cast<uid_t>(-1), group), 0);
        return out;
    };
    auto fifo = [](const std::string& out) {
        EXPECT_EQ(mkfifo(out.c_str(), 0600), 0);
        return out;
    };
    auto link = [&target](const std::string& out) {
        std::filesystem::create_symlink(target, out);
        return out;
    };
    auto folder = [](const std::string& out) {
        std::filesystem::create_directory(out);
        return out;
    };
    auto unmadeFolder = [](const std::string& out) { return out + ".folder/sub/out"; };
    const std::string exists = "exists (--force replaces it): refused, nothing written\n";
    const struct {
        std::string What;
        std::function<std::string(const std::string&)> Make;   // from a free name, the output
        bool Force;
        std::string Says;   // after "ixbuild: COMMAND: OUT "; "" when written
        bool Kept;          // written with the replaced file's mode and group
    } cases[] = {
        {"the user's file", usersFile, false, exists, false},
        {"the user's file", usersFile, true, "", true},
        {"a FIFO", fifo, false, "is a FIFO: refused, nothing written\n", false},
        {"a FIFO", fifo, true, "is a FIFO: refused, nothing written\n", false},
        {"a link to another file", link, false, exists, false},
        {"a link to another file", link, true, "", false},
        {"a folder", folder, true, "is a directory: refused, nothing written\n", false},
        {"a folder not made yet", unmadeFolder, false, "", false},
    };
    int n = 0;
    for (const std::string command : {"rows", "index"})
        for (const auto& c : cases) {
            SCOPED_TRACE(command + ", the output " + c.What + (c.Force ? ", --force" : ""));
            const std::string out = c.Make(ixfix::TempPath("exists" + std::to_string(++n)));
            const std::string at = FileState(out), targetAt = FileState(target);
            Output o = Ixbuild(command, out, c.Force ? " --force" : "");
            EXPECT_NE(o.status, 124) << "it waited on the output";
            EXPECT_EQ(FileState(target), targetAt) << "a link was written through";
            EXPECT_EQ(TemporariesOf(out), 0);
            if (!c.Says.empty()) {
                EXPECT_EQ(o.status, 1) << o.text;
                EXPECT_EQ(o.text, "ixbuild: " + command + ": " + out + " " + c.Says);
                EXPECT_EQ(FileState(out), at);
                continue;
            }
            EXPECT_EQ(o.status, 0) << o.text;
            ExpectMade(command, out);
            struct stat st {};
            lstat(out.c_str(), &st);
            EXPECT_EQ(st.st_mode & 07777, c.Kept ? 0640u : DalCreationMode());
            if (c.Kept)
                EXPECT_EQ(st.st_gid, group);
        }
}

// A write of an output removes the temporaries a killed write of it left
// (the user's own, private as a writer makes them, no live writer's), and
// leaves one a live writer holds (its lock, as the writer takes it),
// another user's, or a file of the user's that no writer made (not private).
TEST_F(ApsToolsTest, AWriteRemovesOnlyWhatKilledWritesOfItsOutputLeft)
{
    const struct {
        std::string What, Name;
        bool Held, Others, Removed;
    } cases[] = {
        {"the user's own, no writer's", "abcdef", false, false, true},
        {"held by a live writer", "zzzzzz", true, false, false},
        {"another user's", "zzzzzz", false, true, false},
        {"the user's own, readable by others", "public", false, false, false},
    };
    int n = 0;
    for (const std::string command : {"rows", "index"})
        for (const auto& c : cases) {
            SCOPED_TRACE(command + ", a temporary " + c.What);
            if (c.Others && geteuid() != 0) {
                std::printf("a temporary of another user's is not made by a user other than the superuser\n");
                continue;
            }
            const std::string out = ixfix::TempPath("left" + std::to_string(++n) + ".out");
            const std::string temp = out + "." + c.Name + ".tmp";
            std::ofstream(temp) << "half an output";
            int fd = open(temp.c_str(), O_RDWR | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(fchmod(fd, c.Name == "public" ? 0644 : 0600), 0);
            if (c.Held)
                ASSERT_TRUE(DalWriterLock(fd, F_WRLCK));
            if (c.Others)
                ASSERT_EQ(fchown(fd, 65534, 65534), 0);
            Output o = Ixbuild(command, out);
            close(fd);
            EXPECT_EQ(o.status, 0) << o.text;
            ExpectMade(command, out);
            EXPECT_EQ(FileText(temp), c.Removed ? "" : "half an output");
            EXPECT_EQ(TemporariesOf(out), c.Removed ? 0 : 1);
        }
}
