// `vym extract` end to end on SQLite: names with quotes, blanks, mixed case
// and ";" are selected as they are; NULLs, decimals, dates and CLOB text
// (which SQLite's ODBC driver describes as VARCHAR(255)) reach the extract
// file; the key comes from the catalog; a value longer than its column
// fails the extract and leaves no file.
#include "xfmfile.h"

#include "../css/clirun.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

class XfmCliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/vymxfmcli-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        home_ = tmpl;
        db_ = home_ + "/src.sqlite";
        Exec("CREATE TABLE \"Odd \"\"T;\" (id INTEGER PRIMARY KEY, \"Note x\" VARCHAR(10), amt DECIMAL(9,2), "
             "doc CLOB, d DATE);"
             "INSERT INTO \"Odd \"\"T;\" VALUES (1, 'a', 1.5, 'long text', '2024-01-02'),"
             "(2, NULL, NULL, NULL, NULL), (3, '', -0.25, '', '2024-12-31');"
             "CREATE TABLE empty_one (a INTEGER);");
        CliRun r = vym_.Run("alias add SRC --odbc 'Driver=SQLite3;Database=" + db_ + "'");
        ASSERT_EQ(r.Exit, 0) << r.Output;
    }
    void TearDown() override { std::filesystem::remove_all(home_); }
    void Exec(const std::string& sql)
    {
        sqlite3* h = nullptr;
        ASSERT_EQ(sqlite3_open(db_.c_str(), &h), SQLITE_OK);
        char* msg = nullptr;
        EXPECT_EQ(sqlite3_exec(h, sql.c_str(), nullptr, nullptr, &msg), SQLITE_OK) << (msg ? msg : "");
        sqlite3_free(msg);
        sqlite3_close(h);
    }
    std::string home_, db_;
    HomeSession vym_{home_};   // the tests' commands, in one vym
};

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// An extract file read back: its bytes and a reader over them.
struct ReadBack {
    explicit ReadBack(const std::string& path) : bytes(ReadFile(path)), src(bytes), rd(&src) {}
    std::string bytes;
    xfm::MemorySource src;
    xfm::Reader rd;
};

}  // namespace

TEST_F(XfmCliTest, ExtractsRowsWithTheirShapes)
{
    std::string out = home_ + "/out.xf";
    CliRun r = vym_.Run("extract SRC 'Odd \"T;' empty_one '" + out + "' --action update --delete-all");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("2 tables, 3 rows"), std::string::npos) << r.Output;
    std::string bytes = ReadFile(out);
    xfm::MemorySource src(bytes);
    xfm::Reader rd(&src);
    ASSERT_EQ(rd.Open(), XFR_OK) << rd.Where();
    ASSERT_EQ(rd.Tables().size(), 2u);
    const xfm::Table& t = rd.Tables()[0];
    EXPECT_EQ(t.Name, "Odd \"T;");
    EXPECT_EQ(t.Alias, "SRC");
    EXPECT_EQ(t.DeltaFlags, XF_DELTA_UPDATES | XF_DELTA_DELETE_ALL);
    ASSERT_EQ(t.Cols.size(), 5u);
    EXPECT_EQ(t.Cols[0].KeySeq, 1);
    EXPECT_EQ(t.Cols[1].Name, "Note x");
    EXPECT_EQ(t.NumRows, 3u);
    EXPECT_EQ(rd.Tables()[1].NumRows, 0u);
    uint64_t at = 0;
    xfm::Row row;
    std::vector<std::string> seen;
    for (uint32_t i = 0; i < t.NumRows; ++i) {
        ASSERT_EQ(rd.ReadRow(0, &at, i, &row), XFR_OK) << rd.Where();
        EXPECT_EQ(row.Action, XF_ACTION_UPDATE);
        std::string line;
        for (size_t c = 0; c < t.Cols.size(); ++c) {
            const xfm::Column& col = t.Cols[c];
            const uint8_t* f = &row.Image[col.Offset];
            int16_t ind = 0;
            if (col.Nullable)
                std::memcpy(&ind, f - 2, 2);
            line += c ? "|" : "";
            if (ind < 0) {
                line += "NULL";
            } else if (col.Type == RDB_DT_CLOB) {
                line += "lob:" + row.Lobs.at(0);
            } else if (col.Type == RDB_DT_VARCHAR || col.Type == RDB_DT_VARCHARZ) {
                int16_t n;
                std::memcpy(&n, f, 2);
                line += std::string(reinterpret_cast<const char*>(f + 2), n);
            } else if (col.Type == RDB_DT_INTEGER) {
                int32_t v;
                std::memcpy(&v, f, 4);
                line += std::to_string(v);
            } else if (col.Type == RDB_DT_BIGINT) {   // SQLite's INTEGER
                int64_t v;
                std::memcpy(&v, f, 8);
                line += std::to_string(v);
            } else {
                line += reinterpret_cast<const char*>(f);
            }
        }
        seen.push_back(line);
    }
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1], "2|NULL|NULL|NULL|NULL");
    // SQLite's CLOB holds values of any length: a LOB, after the other columns.
    EXPECT_EQ(seen[0], "1|a|1.5|2024-01-02|lob:long text");
    EXPECT_NE(seen[0].find("2024-01-02"), std::string::npos) << seen[0];
    EXPECT_NE(seen[2].find("-0.25"), std::string::npos) << seen[2];
}

TEST_F(XfmCliTest, SegmentedCompressedFileIsWritten)
{
    std::string out = home_ + "/seg.xf";
    CliRun r = vym_.Run("extract SRC 'Odd \"T;' '" + out + "' --segmented --compress");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_TRUE(std::filesystem::exists(out));
}

TEST_F(XfmCliTest, AValueLongerThanItsColumnFailsAndLeavesNoFile)
{
    Exec("INSERT INTO \"Odd \"\"T;\" VALUES (4, 'eleven char', 1, NULL, NULL);");
    std::string out = home_ + "/long.xf";
    CliRun r = vym_.Run("extract SRC 'Odd \"T;' '" + out + "'");
    EXPECT_EQ(r.Exit, 1) << r.Output;
    EXPECT_NE(r.Output.find("longer than the column"), std::string::npos) << r.Output;
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(XfmCliTest, UnknownTableAndBadOptionsAreRefused)
{
    EXPECT_EQ(vym_.Run("extract SRC nosuch '" + home_ + "/x.xf'").Exit, 1);
    // A missing argument and an option without the one it needs exit as
    // the command line's own faults do (106, 107).
    EXPECT_EQ(vym_.Run("extract SRC '" + home_ + "/x.xf'").Exit, 106);
    EXPECT_EQ(vym_.Run("extract SRC empty_one '" + home_ + "/x.xf' --compress").Exit, 107);
    EXPECT_FALSE(std::filesystem::exists(home_ + "/x.xf"));
}

// What an output names is never destroyed: the alias's own database under
// any spelling, an existing file without --force, a directory, a FIFO, a
// device; each refused before anything is written, the file as it was.
TEST_F(XfmCliTest, AnOutputThatWouldDestroyWhatTheUserHasIsRefused)
{
    std::filesystem::create_symlink(db_, home_ + "/link.sqlite");
    std::filesystem::create_directory(home_ + "/dir");
    ASSERT_EQ(mkfifo((home_ + "/fifo").c_str(), 0600), 0);
    std::ofstream(home_ + "/kept.xf") << "the user's file";
    const std::string database = ReadFile(db_);
    struct Case {
        std::string Out, Options, Says;
    } cases[] = {
        // The alias's database is a store of the home, refused as that where
        // the command line is read, --force or not, under any spelling.
        {db_, "", "is the database of the home's alias SRC, which no output replaces, --force or not"},
        {db_, "--force", "is the database of the home's alias SRC, which no output replaces, --force or not"},
        {home_ + "/./dir/../src.sqlite", "--force", "is the database of the home's alias SRC " + db_ + ", which no output replaces, --force or not"},
        {home_ + "/link.sqlite", "--force", "is the database of the home's alias SRC " + db_ + ", which no output replaces, --force or not"},
        {home_ + "/kept.xf", "", "exists (--force replaces it)"},
        {home_ + "/kept.xf", "--segmented", "exists (--force replaces it)"},
        {home_ + "/dir", "--force", "is a directory"},
        {home_ + "/fifo", "--force", "is a FIFO"},
        {"/dev/null", "--force", "is a device"},
    };
    for (const Case& c : cases) {
        CliRun r = vym_.Run("extract SRC empty_one '" + c.Out + "' " + c.Options);
        EXPECT_EQ(r.Exit, 1) << c.Out << " " << c.Options << ": " << r.Output;
        EXPECT_NE(r.Output.find(c.Says + ": refused, nothing written"), std::string::npos) << r.Output;
    }
    EXPECT_EQ(ReadFile(db_), database);
    EXPECT_EQ(ReadFile(home_ + "/kept.xf"), "the user's file");
    EXPECT_TRUE(std::filesystem::is_directory(home_ + "/dir"));
    EXPECT_TRUE(std::filesystem::is_fifo(home_ + "/fifo"));
    CliRun r = vym_.Run("catalog tables SRC --tsv");
    EXPECT_NE(r.Output.find("empty_one"), std::string::npos) << r.Output;
}

// The home's own files are never an output, --force or not, under any path
// to them (a hard link, a symbolic link, a spelling of its own), whether the
// file is there or not: the directory and its journals, the registry, the
// trace file. Each stays as it was, and the directory still answers.
TEST_F(XfmCliTest, NoOutputReplacesAFileOfTheHome)
{
    const std::string directory = home_ + "/directory.db", registry = home_ + "/registry.ini";
    std::ofstream(registry) << "[ENVIRONMENT]\n";
    ASSERT_EQ(chmod(registry.c_str(), 0600), 0);
    ASSERT_EQ(link(directory.c_str(), (home_ + "/hard.db").c_str()), 0);
    std::filesystem::create_symlink(directory, home_ + "/soft.db");
    std::filesystem::create_directory(home_ + "/dir");
    ASSERT_EQ(vym_.Run("extract SRC empty_one '" + home_ + "/e.xf'").Exit, 0);
    const std::string trace = "VYM_TRACE=" + ShellWord(home_ + "/trace.log") + " ";
    const std::string before = ReadFile(directory);
    struct Case {
        std::string Command, Says;
    } cases[] = {
        {"extract SRC empty_one '" + directory + "'", "is the home's directory"},
        {"extract SRC empty_one '" + home_ + "/hard.db'", "is the home's directory " + directory},
        {"extract SRC empty_one '" + home_ + "/soft.db'", "is the home's directory " + directory},
        {"extract SRC empty_one '" + home_ + "/dir/../directory.db-journal'", "is a journal of the home's directory"},
        {"extract SRC empty_one '" + directory + "-wal'", "is a journal of the home's directory"},
        {"extract SRC empty_one '" + registry + "'", "is the home's registry"},
        {"apply '" + home_ + "/e.xf' SRC --compile '" + directory + "'", "is the home's directory"},
        {"apply '" + home_ + "/e.xf' SRC --compile '" + home_ + "/hard.db'", "is the home's directory"},
        {"apply '" + home_ + "/e.xf' SRC --compile '" + registry + "'", "is the home's registry"},
        {trace + "\"$0\" --home \"$1\" extract SRC empty_one \"$1/trace.log\" --force", "is the trace file (VYM_TRACE)"},
    };
    for (const Case& c : cases) {
        // VYM_TRACE is set for its run alone: a process of its own.
        CliRun r = c.Command.rfind("VYM_TRACE", 0) == 0
                       ? RunCommand("sh -c " + ShellWord(c.Command) + " " + ShellWord(VYM_CLI_PATH) + " " +
                                    ShellWord(home_))
                       : vym_.Run(c.Command + " --force");
        EXPECT_EQ(r.Exit, 1) << c.Command << ": " << r.Output;
        EXPECT_NE(r.Output.find(c.Says), std::string::npos) << c.Command << ": " << r.Output;
        EXPECT_NE(r.Output.find("which no output replaces, --force or not: refused, nothing written"),
                  std::string::npos)
            << r.Output;
    }
    EXPECT_TRUE(ReadFile(directory) == before) << "the directory was replaced";
    EXPECT_EQ(ReadFile(registry), "[ENVIRONMENT]\n");
    EXPECT_FALSE(std::filesystem::exists(directory + "-journal"));
    EXPECT_FALSE(std::filesystem::exists(directory + "-wal"));
    CliRun r = vym_.Run("alias list");
    EXPECT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("SRC"), std::string::npos) << r.Output;
}

// A connection string naming its database twice: SQLite's driver opens the
// first, so that is the file no output may replace.
TEST_F(XfmCliTest, TheDatabaseTheDriverOpensIsTheOneProtected)
{
    const std::string other = home_ + "/other.sqlite";
    SqliteRun(other, "CREATE TABLE unrelated(x);");
    ASSERT_EQ(vym_.Run("alias add DUP --odbc 'Driver=SQLite3;Database=" + db_ + ";Database=" + other + "'").Exit, 0);
    const std::string database = ReadFile(db_);
    CliRun r = vym_.Run("extract DUP empty_one '" + db_ + "' --force");
    EXPECT_EQ(r.Exit, 1) << r.Output;
    // Refused as what the command reads, or first as an alias's database.
    EXPECT_TRUE(r.Output.find("that the command reads: refused, nothing written") != std::string::npos ||
                r.Output.find("which no output replaces, --force or not: refused, nothing written") != std::string::npos)
        << r.Output;
    EXPECT_TRUE(ReadFile(db_) == database) << "the database the alias reads was replaced";
    r = vym_.Run("catalog tables DUP --tsv");
    EXPECT_NE(r.Output.find("empty_one"), std::string::npos) << r.Output;
}

// A segmented extract file is replaced only by a segmented one: a plain
// file over its name (or over one of its other segments) would break it and
// leave the rest behind, --force or not.
TEST_F(XfmCliTest, APlainExtractOverASegmentedFileIsRefused)
{
    const std::string out = home_ + "/seg.xf";
    CliRun r = vym_.Run("extract SRC empty_one '" + out + "' --segmented");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    const std::string before = ReadFile(out);
    r = vym_.Run("extract SRC empty_one '" + out + "' --force");
    EXPECT_EQ(r.Exit, 1) << r.Output;
    EXPECT_NE(r.Output.find("is a segment of a segmented file"), std::string::npos) << r.Output;
    EXPECT_EQ(ReadFile(out), before);
    r = vym_.Run("extract SRC empty_one '" + out + "' --force --segmented");
    EXPECT_EQ(r.Exit, 0) << r.Output;
}

// --force replaces an existing file, but only once the new one is whole: a
// write that fails leaves the old file as it was, and no temporary beside it.
TEST_F(XfmCliTest, ForceReplacesAnExistingFileOnlyWhenTheNewOneIsWhole)
{
    const std::string out = home_ + "/kept.xf";
    for (const char* options : {"", "--segmented"}) {
        std::ofstream(out, std::ios::trunc) << "the user's file";
        Exec("INSERT INTO \"Odd \"\"T;\" VALUES (4, 'eleven char', 1, NULL, NULL);");
        CliRun r = vym_.Run("extract SRC 'Odd \"T;' '" + out + "' --force " + options);
        EXPECT_EQ(r.Exit, 1) << r.Output;
        EXPECT_NE(r.Output.find("longer than the column"), std::string::npos) << r.Output;
        EXPECT_EQ(ReadFile(out), "the user's file") << options;
        Exec("DELETE FROM \"Odd \"\"T;\" WHERE id = 4;");
        r = vym_.Run("extract SRC 'Odd \"T;' '" + out + "' --force " + options);
        EXPECT_EQ(r.Exit, 0) << r.Output;
        EXPECT_NE(ReadFile(out), "the user's file") << options;
        std::filesystem::remove(out);
    }
    for (const auto& e : std::filesystem::directory_iterator(home_))
        EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();
}

namespace {

// `sh -c SCRIPT` with $0 the vym program and $1 the home; what it printed.
CliRun RunShell(const std::string& home, const std::string& script)
{
    return RunCommand("sh -c " + ShellWord(script) + " " + ShellWord(VYM_CLI_PATH) + " " + ShellWord(home));
}

}  // namespace

// The output forgotten: a last argument that is a table of the alias and no
// file is refused (106) and nothing is written; a file of that name, there
// already or named as a path, is an output as any other.
TEST_F(XfmCliTest, AnOutputThatIsATableOfTheAliasIsRefused)
{
    const std::string in = "cd \"$1\" && \"$0\" --home \"$1\" extract SRC 'Odd \"T;' ";
    CliRun r = RunShell(home_, in + "empty_one");
    EXPECT_EQ(r.Exit, 106) << r.Output;
    EXPECT_NE(r.Output.find("vym: extract: the last argument empty_one is a table of SRC and no file: name the "
                            "output file last"),
              std::string::npos)
        << r.Output;
    EXPECT_FALSE(std::filesystem::exists(home_ + "/empty_one"));
    r = RunShell(home_, in + "./empty_one");
    EXPECT_EQ(r.Exit, 0) << r.Output;
    r = RunShell(home_, in + "empty_one --force");
    EXPECT_EQ(r.Exit, 0) << r.Output;
}

// An alias the directory does not hold is named as apply names it; a table
// named twice would put its rows in the file twice.
TEST_F(XfmCliTest, AnUnknownAliasAndATableNamedTwiceAreRefused)
{
    const std::string out = home_ + "/x.xf";
    CliRun r = vym_.Run("extract NOPE empty_one '" + out + "'");
    EXPECT_EQ(r.Exit, 1) << r.Output;
    EXPECT_NE(r.Output.find("there is no DB alias NOPE in the directory"), std::string::npos) << r.Output;
    r = vym_.Run("extract SRC empty_one 'Odd \"T;' empty_one '" + out + "'");
    EXPECT_EQ(r.Exit, 1) << r.Output;
    EXPECT_NE(r.Output.find("the table empty_one is named twice"), std::string::npos) << r.Output;
    EXPECT_FALSE(std::filesystem::exists(out));
}

// A value its column's type does not hold (a timestamp text with a '$' for
// its blank) fails the extract, named by table, row and column; a file that
// holds one anyway is refused by apply with the same words.
TEST_F(XfmCliTest, AValueItsTypeDoesNotHoldFailsTheExtract)
{
    Exec("CREATE TABLE born (id INTEGER PRIMARY KEY, at TIMESTAMP);"
         "INSERT INTO born VALUES (1, '1947-09-19 00:00:00'), (2, '1962-02-18$00:00:00');");
    const std::string out = home_ + "/born.xf";
    CliRun r = vym_.Run("extract SRC born '" + out + "'");
    EXPECT_EQ(r.Exit, 1) << r.Output;
    EXPECT_NE(r.Output.find("born: row 2 column at: not a timestamp (1962-02-18$00:00:00)"), std::string::npos)
        << r.Output;
    EXPECT_FALSE(std::filesystem::exists(out));
}

// SQLite finds a table under any case of its name: the file carries the
// name as the catalog lists it, by which a database that tells cases apart
// finds the table, and the same table under two spellings is named twice.
TEST_F(XfmCliTest, TheTableIsRecordedAsTheCatalogSpellsIt)
{
    Exec("CREATE TABLE \"Album\" (id INTEGER PRIMARY KEY);");
    const std::string out = home_ + "/album.xf";
    CliRun r = vym_.Run("extract SRC album '" + out + "'");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    ReadBack f(out);
    ASSERT_EQ(f.rd.Open(), XFR_OK) << f.rd.Where();
    ASSERT_EQ(f.rd.Tables().size(), 1u);
    EXPECT_EQ(f.rd.Tables()[0].Name, "Album");
    r = vym_.Run("extract SRC album Album '" + home_ + "/twice.xf'");
    EXPECT_EQ(r.Exit, 1) << r.Output;
    EXPECT_NE(r.Output.find("the table Album is named twice"), std::string::npos) << r.Output;
}

// A decimal SQLite holds as a REAL is read whole, as the shortest text of
// that double: every value within the column's precision is kept, and one
// SQLite stored beyond it fails the extract by row and column.
TEST_F(XfmCliTest, ADecimalIsReadWhole)
{
    Exec("CREATE TABLE money (id INTEGER PRIMARY KEY, d DECIMAL(18,4));"
         "INSERT INTO money VALUES (1, 99999999999999.98), (2, -0.0001), (3, 0.30000000000000004), (4, 12);");
    const std::string out = home_ + "/money.xf";
    CliRun r = vym_.Run("extract SRC money '" + out + "'");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    ReadBack f(out);
    ASSERT_EQ(f.rd.Open(), XFR_OK) << f.rd.Where();
    const xfm::Table& t = f.rd.Tables().at(0);
    uint64_t at = 0;
    xfm::Row row;
    std::vector<std::string> seen;
    for (uint32_t i = 0; i < t.NumRows; ++i) {
        ASSERT_EQ(f.rd.ReadRow(0, &at, i, &row), XFR_OK) << f.rd.Where();
        seen.emplace_back(reinterpret_cast<const char*>(&row.Image[t.Cols[1].Offset]));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"99999999999999.98", "-0.0001", "0.30000000000000004", "12"}));

    // SQLite keeps 99999999999999.9999 as the integer 100000000000000.
    Exec("INSERT INTO money VALUES (5, '99999999999999.9999');");
    r = vym_.Run("extract SRC money '" + home_ + "/beyond.xf'");
    EXPECT_EQ(r.Exit, 1) << r.Output;
    EXPECT_NE(r.Output.find("money: row 5 column d: not a decimal of its precision (100000000000000)"),
              std::string::npos)
        << r.Output;
}

// A damaged extract file says why in the file manager's words; a missing
// one says it is not there.
TEST_F(XfmCliTest, ApplyOfADamagedFileSaysWhy)
{
    const std::string good = home_ + "/good.xf";
    ASSERT_EQ(vym_.Run("extract SRC 'Odd \"T;' '" + good + "'").Exit, 0);
    const std::string bytes = ReadFile(good);
    const std::string longer = "the extract file is longer than its trailer says (" +
                               std::to_string(bytes.size() / 8192 + 1) + " blocks, the trailer counts " +
                               std::to_string(bytes.size() / 8192) + ")";
    const std::string blocks = std::to_string(bytes.size() / 8192);
    const std::string appended1 = "the extract file is longer than its trailer says (" + blocks +
                                  " blocks and 1 byte, the trailer counts " + blocks + ")";
    const std::string appended8191 = "the extract file is longer than its trailer says (" + blocks +
                                     " blocks and 8191 bytes, the trailer counts " + blocks + ")";
    struct Case {
        std::string Bytes;   // "-": no file
        const char* Says;
    } cases[] = {
        {bytes.substr(0, bytes.size() - 8192), "the extract file is cut short"},
        {bytes + std::string(8192, '\0'), longer.c_str()},
        {bytes + "x", appended1.c_str()},
        {bytes + std::string(8191, '\0'), appended8191.c_str()},
        {bytes.substr(0, 8200) + "#" + bytes.substr(8201), "the extract file is damaged: a checksum does not match"},
        {"id,name\n1,a\n", "not an extract file"},
        {"-", "there is no such file"},
    };
    for (const Case& c : cases) {
        const std::string f = home_ + "/bad.xf";
        std::filesystem::remove(f);
        if (c.Bytes != "-")
            std::ofstream(f, std::ios::binary) << c.Bytes;
        CliRun r = vym_.Run("apply '" + f + "' SRC");
        EXPECT_EQ(r.Exit, 1) << r.Output;
        EXPECT_NE(r.Output.find("bad.xf cannot be read: " + std::string(c.Says)), std::string::npos) << r.Output;
        EXPECT_EQ(r.Output.find("Unexpected RC"), std::string::npos) << r.Output;   // the reason, not a code
    }
}

// On a terminal (script gives the command one) extract and apply show rows,
// rows/s and the table on standard error; through a pipe nothing.
TEST_F(XfmCliTest, ProgressOnATerminalOnly)
{
    if (std::system("command -v script >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no script(1) to give the command a terminal";
    Exec("CREATE TABLE many (id INTEGER PRIMARY KEY, v VARCHAR(10));"
         "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 600) "
         "INSERT INTO many SELECT x, 'v' || x FROM c;");
    const std::string target = home_ + "/target.sqlite";
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(target.c_str(), &h), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(h, "CREATE TABLE many (id INTEGER PRIMARY KEY, v VARCHAR(10))", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(h);
    ASSERT_EQ(vym_.Run("alias add TGT --odbc 'Driver=SQLite3;Database=" + target + "'").Exit, 0);
    const std::string out = home_ + "/many.xf";
    CliRun piped = vym_.Run("extract SRC many '" + out + "'");
    ASSERT_EQ(piped.Exit, 0) << piped.Output;
    EXPECT_EQ(piped.Output.find("rows/s"), std::string::npos) << piped.Output;
    CliRun r = RunShell(home_, "script -qec \"'$0' --home '$1' extract SRC many '$1/tty.xf' && '$0' --home '$1' apply "
                               "'$1/tty.xf' TGT\" /dev/null");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("\r600 rows, "), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find(" rows/s, many"), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find(" rows/s, ETA 0 s, many"), std::string::npos) << "apply knows the total: " << r.Output;
}

// An extract that runs out of room (a file size limit stands in for a full
// disk) says "disk full" and leaves no file.
TEST_F(XfmCliTest, AFullDiskSaysSo)
{
    Exec("CREATE TABLE wide (id INTEGER PRIMARY KEY, v VARCHAR(100));"
         "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 3000) "
         "INSERT INTO wide SELECT x, printf('%.*c', 90, 'x') FROM c;");
    for (const char* options : {"", "--segmented"}) {
        CliRun r = RunShell(home_, "trap '' XFSZ; ulimit -f 64; ASAN_OPTIONS=$ASAN_OPTIONS:detect_leaks=0 exec \"$0\" "
                                   "--home \"$1\" extract SRC wide \"$1/full.xf\" " + std::string(options));
        EXPECT_EQ(r.Exit, 1) << r.Output;
        EXPECT_NE(r.Output.find("failed, nothing written: disk full"), std::string::npos) << options << ": " << r.Output;
        for (const auto& e : std::filesystem::directory_iterator(home_))
            EXPECT_EQ(e.path().filename().string().find("full.xf"), std::string::npos) << e.path();
    }
}

namespace {

// The rows of `table` in the SQLite database `db`, one line each, by rowid.
std::string Rows(const std::string& db, const std::string& table)
{
    sqlite3* h = nullptr;
    if (sqlite3_open(db.c_str(), &h) != SQLITE_OK)
        return "cannot open " + db;
    std::string out;
    auto line = [](void* o, int n, char** v, char**) {
        auto* s = static_cast<std::string*>(o);
        for (int i = 0; i < n; ++i)
            *s += (i ? "|" : "") + std::string(v[i] ? v[i] : "NULL");
        *s += '\n';
        return 0;
    };
    sqlite3_exec(h, ("SELECT * FROM " + table + " ORDER BY rowid").c_str(), line, &out, nullptr);
    sqlite3_close(h);
    return out;
}

}  // namespace

// A segmented file, compressed or not, is applied like a plain one: its
// first bytes are the engine's segment header, the extract file's come
// through the engine. A segmented file that holds no extract file is none.
TEST_F(XfmCliTest, SegmentedFilesAreApplied)
{
    Exec("CREATE TABLE many (id INTEGER PRIMARY KEY, v VARCHAR(20));"
         "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 3000) "
         "INSERT INTO many SELECT x, 'v' || x FROM c;");
    const std::string target = home_ + "/target.sqlite";
    auto empty = [&] {
        sqlite3* h = nullptr;
        EXPECT_EQ(sqlite3_open(target.c_str(), &h), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(h,
                               "DROP TABLE IF EXISTS many; DROP TABLE IF EXISTS vym_xfm_journal;"
                               "CREATE TABLE many (id INTEGER PRIMARY KEY, v VARCHAR(20))",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(h);
    };
    empty();
    ASSERT_EQ(vym_.Run("alias add TGT --odbc 'Driver=SQLite3;Database=" + target + "'").Exit, 0);
    for (const char* options : {"", " --segmented", " --segmented --compress"}) {
        empty();
        const std::string out = home_ + "/many.xf";
        std::filesystem::remove(out);
        CliRun r = vym_.Run("extract SRC many '" + out + "'" + options);
        ASSERT_EQ(r.Exit, 0) << options << ": " << r.Output;
        r = vym_.Run("apply '" + out + "' TGT");
        EXPECT_EQ(r.Exit, 0) << options << ": " << r.Output;
        EXPECT_EQ(Rows(target, "many"), Rows(db_, "many")) << options;
    }
    // No extract file, plain or in segments: "not an extract file" either way.
    const std::string junk = home_ + "/junk.csv";
    std::ofstream(junk, std::ios::binary) << std::string(20000, 'x');
    for (const char* options : {"", " --segmented", " --segmented --compress"}) {
        const std::string f = home_ + "/junk.xf";
        std::filesystem::remove(f);
        if (!*options)
            std::filesystem::copy_file(junk, f);
        else
            ASSERT_EQ(vym_.Run("file write '" + junk + "' '" + f + "'" + options).Exit, 0) << options;
        CliRun r = vym_.Run("apply '" + f + "' SRC");
        EXPECT_EQ(r.Exit, 1) << options << ": " << r.Output;
        EXPECT_NE(r.Output.find("junk.xf cannot be read: not an extract file"), std::string::npos)
            << options << ": " << r.Output;
    }
}

// Every command that replaces a plain output gives the new file the mode of
// the one it replaces (a private file stays private), and its group where
// the writer may set it; a new output gets the umask's mode.
TEST_F(XfmCliTest, APlainReplacementKeepsTheReplacedFilesModeAndGroup)
{
    const std::string out = home_ + "/kept.out", in = home_ + "/in.data";
    std::ofstream(in, std::ios::binary) << std::string(5000, 'x');
    // Root may give the file any group; others keep their own.
    const gid_t group = geteuid() == 0 ? 1 : getegid();
    struct Case {
        const char* What;
        std::string Command;
    } cases[] = {
        {"extract", "extract SRC empty_one '" + out + "' --force"},
        {"file write", "file write '" + in + "' '" + out + "' --force"},
        {"file read", "file read '" + home_ + "/plain.xf' '" + out + "' --force"},
    };
    ASSERT_EQ(vym_.Run("extract SRC empty_one '" + home_ + "/plain.xf'").Exit, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        for (mode_t mode : {0600, 0640}) {
            std::ofstream(out, std::ios::trunc) << "the user's file";
            ASSERT_EQ(chmod(out.c_str(), mode), 0);
            ASSERT_EQ(chown(out.c_str(), static_cast<uid_t>(-1), group), 0);
            CliRun r = vym_.Run(c.Command);
            ASSERT_EQ(r.Exit, 0) << r.Output;
            struct stat st {};
            ASSERT_EQ(stat(out.c_str(), &st), 0);
            EXPECT_NE(ReadFile(out), "the user's file");
            EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << (st.st_mode & 07777);
            EXPECT_EQ(st.st_gid, group);
        }
    }
}

namespace {

// Each row's texts of table u as UTF-8, whatever the database's encoding
// (SQLite converts them, a NUL inside kept): "id:t|v|k|c" a row.
std::vector<std::string> TextsOf(const std::string& db)
{
    std::vector<std::string> rows;
    sqlite3* h = nullptr;
    EXPECT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(h, "SELECT id, t, v, k, c FROM u ORDER BY id", -1, &st, nullptr), SQLITE_OK);
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        std::string row = std::to_string(sqlite3_column_int(st, 0)) + ":";
        for (int i = 1; i <= 4; ++i) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            row += (i > 1 ? "|" : "") + (text ? std::string(text, sqlite3_column_bytes(st, i)) : "NULL");
        }
        rows.push_back(row);
    }
    sqlite3_finalize(st);
    sqlite3_close(h);
    return rows;
}

}  // namespace

// A database whose texts SQLite keeps in UTF-16 (either byte order) gives
// them to the extract file in UTF-8, every character kept (a NUL, 4-byte
// characters, a text key, a long text), and they arrive as they were in a
// database of any encoding.
TEST_F(XfmCliTest, TextsOfAUtf16DatabaseArriveAsTheyWere)
{
    const char* const encodings[] = {"UTF-8", "UTF-16le", "UTF-16be"};
    const std::string rows =
        "INSERT INTO u VALUES (1, 'abc', 'xyz', 'k1', 'long'), (2, 'a' || char(0) || 'b', '日本', "
        "'k' || char(0) || '2', '\U0001F600' || char(0)), (3, '\U0001F600\U0001D11E', 'ü', '日本語', NULL), "
        "(4, '', '', '', '');";
    for (const char* from : encodings) {
        const std::string src = home_ + "/u-" + from + ".sqlite";
        ASSERT_EQ(SqliteRun(src, std::string("PRAGMA encoding = '") + from +
                                      "'; CREATE TABLE u (id INTEGER PRIMARY KEY, t TEXT, v VARCHAR(3), k TEXT UNIQUE, "
                                      "c CLOB);" + rows),
                  "");
        ASSERT_EQ(vym_.Run("alias add F --odbc 'Driver=SQLite3;Database=" + src + "' --force").Exit, 0);
        const std::string out = home_ + "/u.xf";
        CliRun x = vym_.Run("extract F u '" + out + "' --force");
        ASSERT_EQ(x.Exit, 0) << from << ": " << x.Output;
        for (const char* to : encodings) {
            const std::string dst = home_ + "/t-" + from + "-" + to + ".sqlite";
            ASSERT_EQ(SqliteRun(dst, std::string("PRAGMA encoding = '") + to +
                                          "'; CREATE TABLE u (id INTEGER PRIMARY KEY, t TEXT, v VARCHAR(3), "
                                          "k TEXT UNIQUE, c CLOB);"),
                      "");
            ASSERT_EQ(vym_.Run("alias add T --odbc 'Driver=SQLite3;Database=" + dst + "' --force").Exit, 0);
            CliRun a = vym_.Run("apply '" + out + "' T");
            EXPECT_EQ(a.Exit, 0) << from << " to " << to << ": " << a.Output;
            EXPECT_EQ(TextsOf(dst), TextsOf(src)) << from << " to " << to;
        }
    }
}

// A text key holding a NUL is as wide as its bytes on the file (SQLite
// counts its characters up to the NUL): such keys and keys alike up to it
// are inserted, updated and deleted by key whole.
TEST_F(XfmCliTest, ATextKeyHoldingANulIsCarriedWhole)
{
    Exec("CREATE TABLE nk (k TEXT PRIMARY KEY, v INTEGER);"
         "INSERT INTO nk VALUES ('a' || char(0) || 'bcd', 1), ('a', 2), ('a' || char(0) || 'b', 3), "
         "(char(0) || '日本', 4);");
    const std::string dst = home_ + "/nk.sqlite";
    ASSERT_EQ(SqliteRun(dst, "CREATE TABLE nk (k TEXT PRIMARY KEY, v INTEGER);"), "");
    ASSERT_EQ(vym_.Run("alias add NKT --odbc 'Driver=SQLite3;Database=" + dst + "'").Exit, 0);
    auto rows = [](const std::string& db) {
        std::vector<std::string> out;
        sqlite3* h = nullptr;
        EXPECT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(h, "SELECT hex(k) || '=' || v FROM nk ORDER BY 1", -1, &st, nullptr), SQLITE_OK);
        while (st && sqlite3_step(st) == SQLITE_ROW)
            out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        sqlite3_close(h);
        return out;
    };
    const std::string out = home_ + "/nk.xf";
    for (const char* step : {"insert", "update", "delete"}) {
        if (std::string(step) == "update")
            Exec("UPDATE nk SET v = v + 10;");
        CliRun x = vym_.Run("extract SRC nk '" + out + "' --force --action " + step);
        ASSERT_EQ(x.Exit, 0) << step << ": " << x.Output;
        CliRun a = vym_.Run("apply '" + out + "' NKT --deletes --mode " +
                            (std::string(step) == "update" ? "update" : "both"));
        EXPECT_EQ(a.Exit, 0) << step << ": " << a.Output;
        EXPECT_EQ(rows(dst), std::string(step) == "delete" ? std::vector<std::string>{} : rows(db_)) << step;
    }
}
