// The one way a file a user named is opened to be read (kqtinput.h): what
// each kind of file is told, for each use, and that no open waits.
#include "kqtinput.h"
#include "odbcstr.h"
#include "vymhost.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

class InputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/vym_input_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        Write("text", "1,2\n");
        Write("empty", "");
        Write("db", std::string("SQLite format 3\0", 16) + std::string(84, '\0'));
        fs::create_directory(dir_ + "/folder");
        ASSERT_EQ(mkfifo((dir_ + "/fifo").c_str(), 0600), 0);
        fs::create_symlink(dir_ + "/gone", dir_ + "/dangling");
        fs::create_symlink(dir_ + "/loop2", dir_ + "/loop1");
        fs::create_symlink(dir_ + "/loop1", dir_ + "/loop2");
        sock_ = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof a.sun_path, "%s/socket", dir_.c_str());
        ASSERT_EQ(bind(sock_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    }
    void TearDown() override
    {
        close(sock_);
        fs::remove_all(dir_);
    }
    void Write(const std::string& name, const std::string& bytes) { std::ofstream(dir_ + "/" + name) << bytes; }

    std::string dir_;
    int sock_ = -1;
};

TEST_F(InputTest, EachKindOfFileIsTakenOrRefusedWithItsReason)
{
    using U = KqtInputUse;
    std::error_code ec;
    const std::string cwd = fs::current_path(ec).string();
    const struct {
        std::string Path;
        U Use;
        int Err;            // 0: opened
        std::string Says;   // the reason, in words
    } cases[] = {
        {dir_ + "/text", U::Positioned, 0, ""},
        {dir_ + "/text", U::Stream, 0, ""},
        {dir_ + "/text", U::Database, EINVAL, "it is not a SQLite database"},
        {dir_ + "/empty", U::Positioned, 0, ""},
        {dir_ + "/empty", U::Database, EINVAL, "it is empty, not a SQLite database"},
        {dir_ + "/empty", U::DatabaseOrEmpty, 0, ""},
        {dir_ + "/db", U::Database, 0, ""},
        {dir_ + "/folder", U::Positioned, EISDIR, "it is a folder, not a file"},
        {dir_ + "/folder", U::Stream, EISDIR, "it is a folder, not a file"},
        {dir_ + "/folder", U::DatabaseOrEmpty, EISDIR, "it is a folder, not a file"},
        {dir_ + "/fifo", U::Positioned, ESPIPE, "it is a FIFO, not a file: it is read by position"},
        {dir_ + "/fifo", U::Database, ESPIPE, "it is a FIFO, not a file"},
        {dir_ + "/socket", U::Positioned, ENXIO, "it is a socket, not a file"},
        {"/dev/null", U::Positioned, ENODEV, "it is a device, not a file: it is read by position"},
        {"/dev/null", U::Stream, ENODEV, "it is a device, not a file"},
        {dir_ + "/dangling", U::Positioned, ENOENT, "it is a link to " + dir_ + "/gone that is not there"},
        {dir_ + "/loop1", U::Stream, ELOOP, "it is a link that leads to itself"},
        {dir_ + "/none/file", U::Positioned, ENOENT, "there is no folder " + dir_ + "/none"},
        {dir_ + "/text/file", U::Positioned, ENOTDIR, "a folder of its path is a file"},
        {dir_ + "/none", U::Positioned, ENOENT, "there is no such file"},
        {"vym-input-test-none", U::Positioned, ENOENT, "there is no such file in the current folder " + cwd},
        {"", U::Positioned, ENOENT, "no file is named"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path + " as use " + std::to_string(static_cast<int>(c.Use)));
        KqtInput in = KqtOpenInput(c.Path, c.Use);
        EXPECT_EQ(in.Fd >= 0, c.Err == 0) << in.Why;
        EXPECT_EQ(in.Err, c.Err) << in.Why;
        EXPECT_EQ(in.Why.rfind(c.Says, 0), 0u) << in.Why;
        if (in.Fd >= 0) {
            EXPECT_EQ(fcntl(in.Fd, F_GETFL) & O_NONBLOCK, 0);   // reads wait for data as usual
            EXPECT_NE(fcntl(in.Fd, F_GETFD) & FD_CLOEXEC, 0);
            close(in.Fd);
        }
        EXPECT_EQ(KqtInputProblem(c.Path, c.Use), in.Why);
    }
}

// A FIFO read once from start to end is read as FIFOs are: the open waits
// for its writer, and everything written arrives.
TEST_F(InputTest, AFifoReadAsAStreamWaitsForItsWriter)
{
    const std::string fifo = dir_ + "/fifo";
    // A writer that comes later, and one already waiting, whose small text
    // is written and closed as soon as the reader opens.
    for (const auto& [wait, size] : {std::pair{200, 200000}, {0, 10}}) {
        const int delay = wait;
        std::string text(size, 'x');
        std::thread writer([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            std::ofstream(fifo) << text;
        });
        if (delay == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::vector<uint8_t> bytes;
        std::string why;
        EXPECT_TRUE(KqtReadInput(fifo, KqtInputUse::Stream, &bytes, &why, 1 << 20)) << why;
        writer.join();
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), text) << delay;
    }
}

TEST_F(InputTest, ReadInputGivesTheWholeFileOrTheReason)
{
    std::vector<uint8_t> bytes{1, 2, 3};
    std::string why;
    ASSERT_TRUE(KqtReadInput(dir_ + "/text", KqtInputUse::Positioned, &bytes, &why, 4)) << why;
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "1,2\n");
    EXPECT_FALSE(KqtReadInput(dir_ + "/folder", KqtInputUse::Positioned, &bytes, &why, 4));
    EXPECT_EQ(why, "it is a folder, not a file");
    EXPECT_FALSE(KqtReadInput(dir_ + "/fifo", KqtInputUse::Positioned, &bytes, &why, 4));   // no writer: no wait
    EXPECT_EQ(why.rfind("it is a FIFO, not a file", 0), 0u) << why;
    // More than the limit: a sparse file of a terabyte is refused unread, a
    // stream once it gave more.
    ASSERT_EQ(truncate((dir_ + "/empty").c_str(), off_t{1} << 40), 0);
    EXPECT_FALSE(KqtReadInput(dir_ + "/empty", KqtInputUse::Positioned, &bytes, &why, 1 << 20));
    EXPECT_EQ(why, "it is larger than 1048576 bytes, more than such a file holds");
    EXPECT_FALSE(KqtReadInput(dir_ + "/text", KqtInputUse::Stream, &bytes, &why, 3));
    EXPECT_EQ(why, "it is larger than 3 bytes, more than such a file holds");
    EXPECT_TRUE(bytes.empty());
}

}  // namespace

namespace {

// Once the environment started, no SQLite open of this process waits: a
// FIFO put at a database's name after any check of it is refused, by any
// library that opens it through SQLite.
TEST_F(InputTest, SqliteNeverWaitsAtAFifoOnceTheEnvironmentStarted)
{
    ASSERT_EQ(VymEnvStart(dir_.c_str()), 0) << VymLastError();
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2((dir_ + "/fifo").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_CANTOPEN);
    sqlite3_close(db);
    db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((dir_ + "/made.sqlite").c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                              nullptr),
              SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE t (a); INSERT INTO t VALUES (1)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    VymEnvStop();
}

}  // namespace

namespace {

// The file a SQLite connection string opens, as SQLite reads its URI: the
// path up to a query or a fragment, percent-escapes decoded.
TEST(SqliteFileOf, NamesTheFileSqliteOpens)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Driver=SQLite3;Database=/x/t.db", "/x/t.db"},
        {"Driver=SQLite3;Database=file:/x/t.db?mode=ro", "/x/t.db"},
        {"Driver=SQLite3;Database=file:/x/t#frag", "/x/t"},
        {"Driver=SQLite3;Database=file:/x/t%23y#frag?mode=ro", "/x/t#y"},
        {"Driver=SQLite3;Database=file://localhost/x/t.db", "/x/t.db"},
        {"Driver={PostgreSQL Unicode};Database=/x/t.db", ""},
        {"Driver=SQLite3", ""},
    };
    for (const auto& [conn, file] : cases)
        EXPECT_EQ(OdbcSqliteFileOf(conn), file) << conn;
}

}  // namespace
