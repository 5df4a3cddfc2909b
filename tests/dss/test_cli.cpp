// vym alias add | list | remove, run as the host program.
#include "clirun.h"
#include "dssfix.h"

#include <sqlite3.h>

#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

class AliasCliTest : public DssTest {
protected:
    HomeSession vym_{home_};   // the commands that read nothing and set nothing, in one vym

    // Runs vym; `input` (a file in the home) is its standard input, `env`
    // names variables set for it ("NAME=value"). Without either, the
    // command runs in the test's vym batch, which gives it /dev/null as
    // its standard input too.
    CliRun Vym(const std::vector<std::string>& args, const std::string* input = nullptr,
               const std::vector<std::string>& env = {})
    {
        if (!input && env.empty()) {
            std::string line;
            for (const std::string& a : args)
                line += (line.empty() ? "" : " ") + ShellWord(a);
            return vym_.Run(line);
        }
        std::string cmd;
        for (const std::string& e : env)
            cmd += ShellWord(e) + " ";
        cmd = (cmd.empty() ? "" : "env " + cmd) + std::string(VYM_BIN) + " --home " + ShellWord(home_);
        for (const std::string& a : args)
            cmd += " " + ShellWord(a);
        if (input) {
            std::ofstream(home_ + "/stdin.txt", std::ios::binary) << *input;
            cmd += " < " + ShellWord(home_ + "/stdin.txt");
        } else {
            cmd += " < /dev/null";
        }
        return RunCommand(cmd);
    }
};

TEST_F(AliasCliTest, AddListRemove)
{
    std::ofstream(home_ + "/s.db").flush();
    const std::string conn = "Driver=SQLite3;Database=" + home_ + "/s.db;PWD=hunter2;UID=me";
    CliRun add = Vym({"alias", "add", "sales", "--odbc", conn,
                      "--description", "sales data", "--qualifier", "main"});
    ASSERT_EQ(add.Exit, 0) << add.Output;
    EXPECT_NE(add.Output.find("SALES"), std::string::npos) << add.Output;

    DSS_DBAliasRec got{};
    ASSERT_EQ(dss->DSSGetDBAlias("SALES", &got), 0) << "names are kept in upper case";
    EXPECT_EQ(got.DBMSType, 'M');
    EXPECT_EQ(got.DBAliasDBMSDLLVer, 16);
    EXPECT_STREQ(got.DBQualifier, "main");
    EXPECT_EQ(std::string(got.ConnectStr), conn);

    CliRun list = Vym({"alias", "list"});
    ASSERT_EQ(list.Exit, 0) << list.Output;
    EXPECT_NE(list.Output.find("SALES"), std::string::npos) << list.Output;
    EXPECT_NE(list.Output.find("sales data"), std::string::npos) << list.Output;
    EXPECT_NE(list.Output.find("Driver=SQLite3;Database=" + home_ + "/s.db;PWD=********;UID=me"), std::string::npos)
        << list.Output;
    EXPECT_EQ(list.Output.find("hunter2"), std::string::npos) << list.Output;

    CliRun rm = Vym({"alias", "remove", "SALES"});
    EXPECT_EQ(rm.Exit, 0) << rm.Output;
    CliRun again = Vym({"alias", "remove", "SALES"});
    EXPECT_EQ(again.Exit, 1);
    EXPECT_NE(again.Output.find("not in the directory"), std::string::npos) << again.Output;
    CliRun empty = Vym({"alias", "list"});
    EXPECT_EQ(empty.Exit, 0);
    EXPECT_NE(empty.Output.find("no aliases"), std::string::npos) << empty.Output;
}

// A SQLite alias on a database that is not there (a mistyped path, which the
// driver would answer with a new empty database) is not stored; in any
// spelling the driver takes, its braces or its URI form.
TEST_F(AliasCliTest, ASqliteDatabaseThatIsNotThereIsRefused)
{
    std::filesystem::create_directory(home_ + "/adir");
    for (const std::string& conn :
         {"Driver=SQLite3;Database=" + home_ + "/chinok.sqlite", "Driver={SQLite3};Database=" + home_ + "/chinok.sqlite",
          "DRIVER=SQLite3;Database=file:" + home_ + "/chin%6Fk.sqlite?mode=rw",
          "Driver=SQLite3;Database=" + home_ + "/adir"}) {
        CliRun r = Vym({"alias", "add", "typo", "--odbc", conn});
        EXPECT_EQ(r.Exit, 1) << conn << ": " << r.Output;
        EXPECT_NE(r.Output.find("alias TYPO not stored: its database " + home_ + "/"), std::string::npos)
            << r.Output;
    }
    EXPECT_FALSE(std::filesystem::exists(home_ + "/chinok.sqlite"));
    ExpectNoAlias();
    std::ofstream(home_ + "/chinook.sqlite").flush();
    CliRun r = Vym({"alias", "add", "chinook", "--odbc", "Driver=SQLite3;Database=file:" + home_ + "/chin%6Fok.sqlite"});
    EXPECT_EQ(r.Exit, 0) << r.Output;
}

// An alias whose SQLite database went away fails to connect: vym's
// connections never make an empty database in its place.
TEST_F(AliasCliTest, AConnectionNeverCreatesASqliteDatabase)
{
    const std::string db = home_ + "/gone.sqlite";
    std::ofstream(db).flush();
    ASSERT_EQ(Vym({"alias", "add", "gone", "--odbc", "Driver=SQLite3;Database=" + db}).Exit, 0);
    std::filesystem::remove(db);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"catalog", "tables", "GONE"}, {"extract", "GONE", "t", home_ + "/out.xf"}}) {
        CliRun r = Vym(args);
        EXPECT_EQ(r.Exit, 1) << args[0] << ": " << r.Output;
        EXPECT_FALSE(std::filesystem::exists(db)) << args[0];
    }
    EXPECT_FALSE(std::filesystem::exists(home_ + "/out.xf"));
}

TEST_F(AliasCliTest, PasswordsInEveryFormAreMasked)
{
    struct Case {
        const char* Conn;
        const char* Shown;
    } cases[] = {
        {"Driver=X;pwd=abc", "Driver=X;pwd=********"},
        {"Password={a;b}}c};Server=s", "Password=********;Server=s"},
        {"DSN=d; PWD = x ;UID=u", "DSN=d; PWD =********;UID=u"},
        {"Driver={PostgreSQL Unicode};Server=h", "Driver={PostgreSQL Unicode};Server=h"},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Conn);
        std::string name = "M" + std::to_string(i++);
        ASSERT_EQ(Vym({"alias", "add", name, "--odbc", c.Conn}).Exit, 0);
        CliRun list = Vym({"alias", "list"});
        EXPECT_NE(list.Output.find(c.Shown), std::string::npos) << list.Output;
        ASSERT_EQ(Vym({"alias", "remove", name}).Exit, 0);
    }
}

TEST_F(AliasCliTest, TooLongOrMalformedInputIsRefused)
{
    struct Case {
        std::vector<std::string> Args;
        const char* Says;
        int Exit = 1;
    } cases[] = {
        {{"alias", "add", "THIRTEEN_CHRS", "--odbc", "DSN=x"}, "longer than 12"},
        {{"alias", "add", "OK", "--odbc", std::string(129, 'c')}, "longer than 128"},
        {{"alias", "add", "OK", "--odbc", "Driver={unclosed;PWD=x"}, "not closed"},
        {{"alias", "add", "OK", "--odbc", ""}, "--odbc: an empty value is refused", 105},
        // A SQLite alias that names no database; a password cut by its ';',
        // never shown, with what to write instead.
        {{"alias", "add", "OK", "--odbc", "Driver=SQLite3;Database="}, "a SQLite alias names its database"},
        {{"alias", "add", "OK", "--odbc", "Driver=SQLite3"}, "a SQLite alias names its database"},
        // A SQLite URI that names no file, nor a file that is there.
        {{"alias", "add", "OK", "--odbc", "Driver=SQLite3;Database=file:"}, "a SQLite alias names its database"},
        {{"alias", "add", "OK", "--odbc", "Driver=SQLite3;Database=file:?mode=ro"}, "a SQLite alias names its database"},
        {{"alias", "add", "OK", "--odbc", "Driver=SQLite3;Database=file:///no/such/file.db"}, "/no/such/file.db cannot be read"},
        {{"alias", "add", "OK", "--odbc", "DSN=x;PWD=se;cret"}, "write PWD={...} with the whole value between the braces"},
    };
    for (const Case& c : cases) {
        CliRun r = Vym(c.Args);
        EXPECT_EQ(r.Exit, c.Exit) << r.Output;
        EXPECT_EQ(r.Output.find("cret"), std::string::npos) << r.Output;
        EXPECT_NE(r.Output.find(c.Says), std::string::npos) << r.Output;
    }
    DSS_DBAliasRec* list = nullptr;
    KQT_HRTN h = 0;
    EXPECT_EQ(dss->GetAllDBAlias(&list, &h), DSS_NOT_FOUND);
}

// A SQLite database with one table, for an alias whose string must work.
std::string SampleDb(const std::string& home)
{
    std::string path = home + "/pw.sqlite";
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE pw_sample (id INTEGER)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return path;
}

std::string StoredConn(DSS_PubFunc* dss, const char* name)
{
    DSS_DBAliasRec got{};
    EXPECT_EQ(dss->DSSGetDBAlias(name, &got), 0) << name;
    return got.ConnectStr;
}

const char* const kWarning = "command lines can be read by other users";

// A password from standard input or from the environment goes into the
// connection string as PWD={...}, quoted, in place of any PWD given there;
// it is never shown, and the string still connects.
TEST_F(AliasCliTest, PasswordFromStdinOrEnvironment)
{
    const std::string db = SampleDb(home_);
    const std::string base = "Driver=SQLite3;Database=" + db;
    struct Case {
        std::vector<std::string> Args;
        std::string Input;            // standard input, when given
        std::vector<std::string> Env;
        std::string Secret;
        std::string Stored;           // what the connection string ends with
        bool Warned;
    } cases[] = {
        {{"--password-stdin"}, "s;e}c{ret\nsecond line\n", {}, "s;e}c{ret", ";PWD={s;e}}c{ret}", false},
        {{"--password-stdin"}, "no-newline", {}, "no-newline", ";PWD={no-newline}", false},
        {{"--password-env", "VYM_T_PW"}, "", {"VYM_T_PW=p w}};UID=x"}, "p w}};UID=x", ";PWD={p w}}}};UID=x}", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Secret);
        std::vector<std::string> args = {"alias", "add", "pwa", "--odbc", base, "--force"};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        CliRun add = Vym(args, c.Env.empty() ? &c.Input : nullptr, c.Env);
        ASSERT_EQ(add.Exit, 0) << add.Output;
        EXPECT_EQ(add.Output.find(c.Secret), std::string::npos) << add.Output;
        EXPECT_EQ(add.Output.find(kWarning) != std::string::npos, c.Warned) << add.Output;
        EXPECT_EQ(StoredConn(dss, "PWA"), base + c.Stored);

        CliRun list = Vym({"alias", "list"});
        EXPECT_NE(list.Output.find(base + ";PWD=********"), std::string::npos) << list.Output;
        EXPECT_EQ(list.Output.find(c.Secret), std::string::npos) << list.Output;
        CliRun tables = Vym({"catalog", "tables", "PWA"});
        EXPECT_EQ(tables.Exit, 0) << tables.Output;
        EXPECT_NE(tables.Output.find("pw_sample"), std::string::npos) << tables.Output;
    }

    // A password in --odbc still works, with a warning; one given safely replaces it.
    std::string in = "n3w\n";
    CliRun both = Vym({"alias", "add", "pwb", "--odbc", "PWD=old1;" + base + ";Password={o;ld2}", "--password-stdin"},
                      &in);
    ASSERT_EQ(both.Exit, 0) << both.Output;
    EXPECT_NE(both.Output.find(kWarning), std::string::npos) << both.Output;
    EXPECT_NE(both.Output.find("--password-stdin"), std::string::npos) << both.Output;
    EXPECT_EQ(StoredConn(dss, "PWB"), base + ";PWD={n3w}");
    CliRun plain = Vym({"alias", "add", "pwc", "--odbc", base + ";PWD=hunter2"});
    ASSERT_EQ(plain.Exit, 0) << plain.Output;
    EXPECT_NE(plain.Output.find(kWarning), std::string::npos) << plain.Output;
    EXPECT_EQ(plain.Output.find("hunter2"), std::string::npos) << plain.Output;
    EXPECT_EQ(StoredConn(dss, "PWC"), base + ";PWD=hunter2");
}

TEST_F(AliasCliTest, PasswordSourcesThatFailAreReported)
{
    const std::string longPw = std::string(129, 'p') + "\n";
    const std::string empty = "\n";
    const std::string nothing;
    struct Case {
        std::vector<std::string> Extra;
        const std::string* Input;
        std::vector<std::string> Env;
        const char* Says;
    } cases[] = {
        {{"--password-stdin"}, &longPw, {}, "longer than 128 bytes"},
        {{"--password-stdin"}, &empty, {}, "password is empty"},
        {{"--password-stdin"}, &nothing, {}, "password is empty"},
        {{"--password-env", "VYM_T_NOT_SET"}, nullptr, {}, "VYM_T_NOT_SET\" is not set"},
        {{"--password-env", ""}, nullptr, {}, "--password-env: an empty value is refused"},
        {{"--password-env", "VYM_T_EMPTY"}, nullptr, {"VYM_T_EMPTY="}, "password is empty"},
        {{"--password"}, nullptr, {}, "standard input is not one"},
        {{"-p"}, nullptr, {}, "standard input is not one"},
        {{"--password-stdin", "--password-env", "X"}, &empty, {}, "excludes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Says);
        std::vector<std::string> args = {"alias", "add", "pwx", "--odbc", "DSN=x"};
        args.insert(args.end(), c.Extra.begin(), c.Extra.end());
        CliRun r = Vym(args, c.Input, c.Env);
        EXPECT_NE(r.Exit, 0) << r.Output;
        EXPECT_NE(r.Output.find(c.Says), std::string::npos) << r.Output;
    }
    // The connection string and the password together must fit the field.
    std::string pw = std::string(100, 'p') + "\n";
    CliRun r = Vym({"alias", "add", "pwx", "--odbc", "Driver=SQLite3;Database=/tmp/x.sqlite", "--password-stdin"}, &pw);
    EXPECT_EQ(r.Exit, 1);
    EXPECT_NE(r.Output.find("with the password is longer than 128 bytes"), std::string::npos) << r.Output;
    EXPECT_EQ(r.Output.find("ppppp"), std::string::npos) << r.Output;
    ExpectNoAlias();
}

// Reads what the terminal shows until `until` appears or the program ends.
bool ReadPty(int fd, std::string* out, const char* until)
{
    for (int idle = 0; idle < 600;) {   // a minute without output: give up
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) == 0) {
            ++idle;
            continue;
        }
        char buf[256];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0)
            return until == nullptr;   // the program ended
        out->append(buf, static_cast<size_t>(n));
        if (until && out->find(until) != std::string::npos)
            return true;
    }
    return false;
}

// --password asks on the terminal with echo off; the process cannot dump
// core meanwhile.
TEST_F(AliasCliTest, PasswordPromptDoesNotEcho)
{
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        execl(VYM_BIN, VYM_BIN, "--home", home_.c_str(), "alias", "add", "tty", "--odbc", "DSN=x", "--password",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string shown;
    bool asked = ReadPty(master, &shown, "Password for alias TTY: ");
    EXPECT_TRUE(asked) << shown;
    if (asked) {
        // The kernel hands the /proc entries of a process that cannot dump
        // core to root; that shows only when the test does not run as root.
        struct stat st{};
        if (geteuid() != 0 && stat(("/proc/" + std::to_string(pid) + "/status").c_str(), &st) == 0) {
            EXPECT_EQ(st.st_uid, 0u) << "vym can dump core";
        }
        const char typed[] = "t}y;pe\n";
        EXPECT_EQ(write(master, typed, sizeof typed - 1), static_cast<ssize_t>(sizeof typed - 1));
        EXPECT_TRUE(ReadPty(master, &shown, nullptr)) << shown;
    } else {
        kill(pid, SIGKILL);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(master);
    ASSERT_TRUE(asked);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown;
    EXPECT_EQ(shown.find("t}y;pe"), std::string::npos) << shown;
    EXPECT_NE(shown.find("alias TTY stored"), std::string::npos) << shown;
    EXPECT_EQ(StoredConn(dss, "TTY"), "DSN=x;PWD={t}}y;pe}");
}

// Names are checked as the directory stores them: trailing blanks dropped,
// upper case, counted in bytes, no control characters.
TEST_F(AliasCliTest, AliasNamesAreCheckedAsStored)
{
    struct Case {
        std::string Name;
        const char* Says;     // null: stored
        const char* Stored;
    } cases[] = {
        {"", "name: an empty value is refused", nullptr},
        {"   ", "name: a value of blanks only is refused as empty", nullptr},   // at the command line, as ""
        {"a\tb", "control character", nullptr},
        {"a\nb", "control character", nullptr},
        {"a\x1b[2Jb", "control character", nullptr},
        {"a\x7f", "control character", nullptr},
        {"abcdefghijkl", nullptr, "ABCDEFGHIJKL"},
        {"abcdefghijkl   ", nullptr, "ABCDEFGHIJKL"},
        {"abcdefghijklm", "longer than 12 bytes", nullptr},
        {"\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4", "longer than 12 bytes", nullptr},   // 7 characters, 14 bytes
        {"\xc3\xa4x", nullptr, "\xc3\xa4X"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.Name));
        CliRun r = Vym({"alias", "add", c.Name, "--odbc", "DSN=x"});
        EXPECT_EQ(r.Output.find('\x1b'), std::string::npos) << "a name is shown escaped";
        if (c.Says) {
            EXPECT_EQ(r.Exit, c.Name.find_first_not_of(' ') == std::string::npos ? 105 : 1) << r.Output;
            EXPECT_NE(r.Output.find(c.Says), std::string::npos) << r.Output;
            continue;
        }
        EXPECT_EQ(r.Exit, 0) << r.Output;
        DSS_DBAliasRec got{};
        EXPECT_EQ(dss->DSSGetDBAlias(c.Stored, &got), 0);
        EXPECT_EQ(dss->DSSDelDBAlias(c.Stored), 0);
    }
    ExpectNoAlias();
}

TEST_F(AliasCliTest, DamagedDirectoryIsReported)
{
    {
        std::ofstream out(DbPath(), std::ios::binary);
        out << std::string(4096, 'x');
    }
    ASSERT_EQ(chmod(DbPath().c_str(), 0600), 0);
    CliRun r = Vym({"alias", "list"});
    EXPECT_EQ(r.Exit, 1);
    EXPECT_NE(r.Output.find("directory.db"), std::string::npos) << r.Output;
}

// A mistyped or missing command is named, with the commands of its group;
// other mistakes keep their usage code.
TEST_F(AliasCliTest, CommandLineMistakesAreNamed)
{
    struct Case {
        std::vector<std::string> Args;
        int Exit;
        const char* Says;
        std::vector<const char*> Lists;   // commands the answer lists
    } cases[] = {
        {{"catalgo", "tables"}, 109, "unknown command catalgo", {"alias", "catalog", "query", "version"}},
        {{"catalog", "tabels", "ORDERS"}, 109, "unknown command tabels", {"tables", "columns", "fks"}},
        {{"alias", "ad", "X", "--odbc", "DSN=x"}, 109, "unknown command ad", {"add", "list", "remove"}},
        {{"catalog", "reldef", "ad"}, 109, "unknown command ad", {"add", "remove"}},
        {{"catalog"}, 106, "vym catalog needs a command", {"tables", "columns"}},
        {{"version", "extra"}, 109, "not expected: extra", {}},
        {{"alias", "add"}, 106, "name is required", {}},
        {{"query", "people.rows", "--where", "ID = 1", "--limit", "many"}, 104, "many", {}},
        {{"apply", "f.xf", "X", "--mode", "sideways"}, 105, "sideways", {}},
        {{"alias", "add", "X", "--fixture", "f.sqlite"}, 107, "requires", {}},
        {{"alias", "add", "X", "--odbc", "DSN=x", "--fixture", "f.sqlite"}, 108, "excludes", {}},
        {{"alias", "add", "X", "--odbc"}, 114, "--odbc", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.Args));
        CliRun r = Vym(c.Args);
        EXPECT_EQ(r.Exit, c.Exit) << r.Output;
        EXPECT_NE(r.Output.find(c.Says), std::string::npos) << r.Output;
        EXPECT_EQ(r.Output.find("A subcommand is required"), std::string::npos) << r.Output;
        for (const char* command : c.Lists)
            EXPECT_NE(r.Output.find("\n  " + std::string(command) + " "), std::string::npos) << command << "\n"
                                                                                             << r.Output;
    }
    ExpectNoAlias();
}

// A file that is not a database is no SQLite alias: refused as SQLite
// refuses it when stored, and at connection when the directory holds one.
TEST_F(AliasCliTest, AFileThatIsNotADatabaseIsRefused)
{
    const std::string text = home_ + "/notes.txt";
    std::ofstream(text) << "hello, this is not a database, only the user's own text, long enough for a header\n";
    CliRun r = Vym({"alias", "add", "notes", "--odbc", "Driver=SQLite3;Database=" + text});
    EXPECT_EQ(r.Exit, 1) << r.Output;
    EXPECT_NE(r.Output.find("alias NOTES not stored: its database " + text + " cannot be read: it is not a SQLite database"),
              std::string::npos)
        << r.Output;
    ExpectNoAlias();

    DSS_DBAliasRec rec{};
    std::snprintf(rec.Name, sizeof rec.Name, "NOTES");
    std::snprintf(rec.ConnectStr, sizeof rec.ConnectStr, "Driver=SQLite3;Database=%s", text.c_str());
    rec.DBMSType = 'M';
    rec.DBAliasDBMSDLLVer = 16;
    ASSERT_EQ(dss->DSSPutDBAlias(&rec), 0);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"catalog", "tables", "NOTES"}, {"extract", "NOTES", "t", home_ + "/out.xf"}}) {
        r = Vym(args);
        EXPECT_EQ(r.Exit, 1) << args[0] << ": " << r.Output;
        EXPECT_NE(r.Output.find(text + " cannot be opened: it is not a SQLite database"), std::string::npos)
            << args[0] << ": " << r.Output;
    }
    // A FIFO or a folder put at an alias's database is refused before the
    // driver would open it (and wait for ever at the FIFO).
    const std::string fifo = home_ + "/pipe.sqlite", folder = home_ + "/dir.sqlite";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(folder);
    for (const auto& [file, says] : {std::pair{fifo, "it is a FIFO, not a file"}, {folder, "it is a folder, not a file"}}) {
        std::snprintf(rec.ConnectStr, sizeof rec.ConnectStr, "Driver=SQLite3;Database=%s", file.c_str());
        ASSERT_EQ(dss->DSSPutDBAlias(&rec), 0);
        r = Vym({"catalog", "tables", "NOTES"});
        EXPECT_EQ(r.Exit, 1) << r.Output;
        EXPECT_NE(r.Output.find(file + " cannot be opened: " + says), std::string::npos) << r.Output;
    }
}

// An alias of a name the directory holds is replaced only with --force, in
// either form; without it the alias stays as it was.
TEST_F(AliasCliTest, AnAliasOfATakenNameIsReplacedOnlyWithForce)
{
    ASSERT_EQ(Vym({"alias", "add", "sales", "--odbc", "DSN=first"}).Exit, 0);
    CliRun r = Vym({"alias", "add", "SALES ", "--odbc", "DSN=second", "--password-stdin"});
    EXPECT_EQ(r.Exit, 1) << r.Output;
    EXPECT_NE(r.Output.find("alias SALES not stored: the directory holds an alias of that name (--force replaces it)"),
              std::string::npos)
        << r.Output;
    std::ofstream(home_ + "/none.sqlite").flush();   // a file there: the name is what is refused
    r = Vym({"alias", "add", "sales", "--dbms", "oracle", "--release", "9.2.0", "--fixture", home_ + "/none.sqlite"});
    EXPECT_EQ(r.Exit, 1) << r.Output;
    EXPECT_NE(r.Output.find("(--force replaces it)"), std::string::npos) << r.Output;
    EXPECT_EQ(StoredConn(dss, "SALES"), "DSN=first");
    r = Vym({"alias", "add", "sales", "--odbc", "DSN=second", "--force"});
    EXPECT_EQ(r.Exit, 0) << r.Output;
    EXPECT_EQ(StoredConn(dss, "SALES"), "DSN=second");
}

// Eight first uses of a new home at once: one makes the directory, the
// others wait for it and find it whole; every alias is stored.
TEST_F(AliasCliTest, ConcurrentFirstUsesOfANewHomeAllSucceed)
{
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        const std::string home = home_ + "/new" + std::to_string(round);
        std::string script;
        for (int i = 0; i < 8; ++i)
            script += "(\"$0\" --home \"$1\" alias add A" + std::to_string(i) + " --odbc DSN=x > \"$1.out" +
                      std::to_string(i) + "\" 2>&1; echo $? >> \"$1.out" + std::to_string(i) + "\") & ";
        script += "wait; cat \"$1\".out*";
        CliRun r = RunCommand("sh -c " + ShellWord(script) + " " + ShellWord(VYM_BIN) + " " + ShellWord(home));
        size_t stored = 0;
        for (size_t at = 0; (at = r.Output.find(" stored\n0\n", at)) != std::string::npos; ++at)
            ++stored;
        EXPECT_EQ(stored, 8u) << r.Output;
    }
}

}  // namespace
