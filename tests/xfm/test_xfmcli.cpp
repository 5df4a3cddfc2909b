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
        CliRun r = RunVym(home_, "alias add SRC --odbc 'Driver=SQLite3;Database=" + db_ + "'");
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
};

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST_F(XfmCliTest, ExtractsRowsWithTheirShapes)
{
    std::string out = home_ + "/out.xf";
    CliRun r = RunVym(home_, "extract SRC 'Odd \"T;' empty_one '" + out + "' --action update --delete-all");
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
            } else {
                line += reinterpret_cast<const char*>(f);
            }
        }
        seen.push_back(line);
    }
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1], "2|NULL|NULL|NULL|NULL");
    EXPECT_EQ(seen[0], "1|a|1.5|long text|2024-01-02");
    EXPECT_NE(seen[0].find("2024-01-02"), std::string::npos) << seen[0];
    EXPECT_NE(seen[2].find("-0.25"), std::string::npos) << seen[2];
}

TEST_F(XfmCliTest, SegmentedCompressedFileIsWritten)
{
    std::string out = home_ + "/seg.xf";
    CliRun r = RunVym(home_, "extract SRC 'Odd \"T;' '" + out + "' --segmented --compress");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_TRUE(std::filesystem::exists(out));
}

TEST_F(XfmCliTest, AValueLongerThanItsColumnFailsAndLeavesNoFile)
{
    Exec("INSERT INTO \"Odd \"\"T;\" VALUES (4, 'eleven char', 1, NULL, NULL);");
    std::string out = home_ + "/long.xf";
    CliRun r = RunVym(home_, "extract SRC 'Odd \"T;' '" + out + "'");
    EXPECT_EQ(r.Exit, 1) << r.Output;
    EXPECT_NE(r.Output.find("longer than the column"), std::string::npos) << r.Output;
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(XfmCliTest, UnknownTableAndBadOptionsAreRefused)
{
    EXPECT_EQ(RunVym(home_, "extract SRC nosuch '" + home_ + "/x.xf'").Exit, 1);
    EXPECT_EQ(RunVym(home_, "extract SRC '" + home_ + "/x.xf'").Exit, 1);
    EXPECT_EQ(RunVym(home_, "extract SRC empty_one '" + home_ + "/x.xf' --compress").Exit, 1);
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
        {db_, "", "that the command reads"},
        {db_, "--force", "that the command reads"},
        {home_ + "/./dir/../src.sqlite", "--force", "that the command reads"},
        {home_ + "/link.sqlite", "--force", "that the command reads"},
        {home_ + "/kept.xf", "", "exists (--force replaces it)"},
        {home_ + "/kept.xf", "--segmented", "exists (--force replaces it)"},
        {home_ + "/dir", "--force", "is a directory"},
        {home_ + "/fifo", "--force", "is a FIFO"},
        {"/dev/null", "--force", "is a device"},
    };
    for (const Case& c : cases) {
        CliRun r = RunVym(home_, "extract SRC empty_one '" + c.Out + "' " + c.Options);
        EXPECT_EQ(r.Exit, 1) << c.Out << " " << c.Options << ": " << r.Output;
        EXPECT_NE(r.Output.find(c.Says + ": refused, nothing written"), std::string::npos) << r.Output;
    }
    EXPECT_EQ(ReadFile(db_), database);
    EXPECT_EQ(ReadFile(home_ + "/kept.xf"), "the user's file");
    EXPECT_TRUE(std::filesystem::is_directory(home_ + "/dir"));
    EXPECT_TRUE(std::filesystem::is_fifo(home_ + "/fifo"));
    CliRun r = RunVym(home_, "catalog tables SRC --tsv");
    EXPECT_NE(r.Output.find("empty_one"), std::string::npos) << r.Output;
}

// --force replaces an existing file, but only once the new one is whole: a
// write that fails leaves the old file as it was, and no temporary beside it.
TEST_F(XfmCliTest, ForceReplacesAnExistingFileOnlyWhenTheNewOneIsWhole)
{
    const std::string out = home_ + "/kept.xf";
    for (const char* options : {"", "--segmented"}) {
        std::ofstream(out, std::ios::trunc) << "the user's file";
        Exec("INSERT INTO \"Odd \"\"T;\" VALUES (4, 'eleven char', 1, NULL, NULL);");
        CliRun r = RunVym(home_, "extract SRC 'Odd \"T;' '" + out + "' --force " + options);
        EXPECT_EQ(r.Exit, 1) << r.Output;
        EXPECT_NE(r.Output.find("longer than the column"), std::string::npos) << r.Output;
        EXPECT_EQ(ReadFile(out), "the user's file") << options;
        Exec("DELETE FROM \"Odd \"\"T;\" WHERE id = 4;");
        r = RunVym(home_, "extract SRC 'Odd \"T;' '" + out + "' --force " + options);
        EXPECT_EQ(r.Exit, 0) << r.Output;
        EXPECT_NE(ReadFile(out), "the user's file") << options;
        std::filesystem::remove(out);
    }
    for (const auto& e : std::filesystem::directory_iterator(home_))
        EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();
}
