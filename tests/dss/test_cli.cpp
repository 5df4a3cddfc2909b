// vym alias add | list | remove, run as the host program.
#include "dssfix.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>

namespace {

struct Result {
    int Exit = -1;
    std::string Output;   // stdout and stderr
};

std::string Quote(const std::string& arg)
{
    std::string q = "'";
    for (char c : arg)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

class AliasCliTest : public DssTest {
protected:
    Result Vym(const std::vector<std::string>& args)
    {
        std::string cmd = std::string(VYM_BIN) + " --home " + Quote(home_);
        for (const std::string& a : args)
            cmd += " " + Quote(a);
        cmd += " 2>&1";
        Result r;
        FILE* p = popen(cmd.c_str(), "r");
        if (!p)
            return r;
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
            r.Output.append(buf, n);
        int status = pclose(p);
        r.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return r;
    }
};

TEST_F(AliasCliTest, AddListRemove)
{
    Result add = Vym({"alias", "add", "sales", "--odbc", "Driver=SQLite3;Database=/tmp/s.db;PWD=hunter2;UID=me",
                      "--description", "sales data", "--qualifier", "main"});
    ASSERT_EQ(add.Exit, 0) << add.Output;
    EXPECT_NE(add.Output.find("SALES"), std::string::npos) << add.Output;

    DSS_DBAliasRec got{};
    ASSERT_EQ(dss->DSSGetDBAlias("SALES", &got), 0) << "names are kept in upper case";
    EXPECT_EQ(got.DBMSType, 'M');
    EXPECT_EQ(got.DBAliasDBMSDLLVer, 16);
    EXPECT_STREQ(got.DBQualifier, "main");
    EXPECT_STREQ(got.ConnectStr, "Driver=SQLite3;Database=/tmp/s.db;PWD=hunter2;UID=me");

    Result list = Vym({"alias", "list"});
    ASSERT_EQ(list.Exit, 0) << list.Output;
    EXPECT_NE(list.Output.find("SALES"), std::string::npos) << list.Output;
    EXPECT_NE(list.Output.find("sales data"), std::string::npos) << list.Output;
    EXPECT_NE(list.Output.find("Driver=SQLite3;Database=/tmp/s.db;PWD=********;UID=me"), std::string::npos)
        << list.Output;
    EXPECT_EQ(list.Output.find("hunter2"), std::string::npos) << list.Output;

    Result rm = Vym({"alias", "remove", "SALES"});
    EXPECT_EQ(rm.Exit, 0) << rm.Output;
    Result again = Vym({"alias", "remove", "SALES"});
    EXPECT_EQ(again.Exit, 1);
    EXPECT_NE(again.Output.find("not in the directory"), std::string::npos) << again.Output;
    Result empty = Vym({"alias", "list"});
    EXPECT_EQ(empty.Exit, 0);
    EXPECT_NE(empty.Output.find("no aliases"), std::string::npos) << empty.Output;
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
        Result list = Vym({"alias", "list"});
        EXPECT_NE(list.Output.find(c.Shown), std::string::npos) << list.Output;
        ASSERT_EQ(Vym({"alias", "remove", name}).Exit, 0);
    }
}

TEST_F(AliasCliTest, TooLongOrMalformedInputIsRefused)
{
    struct Case {
        std::vector<std::string> Args;
        const char* Says;
    } cases[] = {
        {{"alias", "add", "THIRTEEN_CHRS", "--odbc", "DSN=x"}, "longer than 12"},
        {{"alias", "add", "OK", "--odbc", std::string(129, 'c')}, "longer than 128"},
        {{"alias", "add", "OK", "--odbc", "Driver={unclosed;PWD=x"}, "not closed"},
        {{"alias", "add", "OK", "--odbc", ""}, "connection string"},
    };
    for (const Case& c : cases) {
        Result r = Vym(c.Args);
        EXPECT_EQ(r.Exit, 1) << r.Output;
        EXPECT_NE(r.Output.find(c.Says), std::string::npos) << r.Output;
    }
    DSS_DBAliasRec* list = nullptr;
    KQT_HRTN h = 0;
    EXPECT_EQ(dss->GetAllDBAlias(&list, &h), DSS_NOT_FOUND);
}

TEST_F(AliasCliTest, DamagedDirectoryIsReported)
{
    {
        std::ofstream out(DbPath(), std::ios::binary);
        out << std::string(4096, 'x');
    }
    ASSERT_EQ(chmod(DbPath().c_str(), 0600), 0);
    Result r = Vym({"alias", "list"});
    EXPECT_EQ(r.Exit, 1);
    EXPECT_NE(r.Output.find("directory.db"), std::string::npos) << r.Output;
}

}  // namespace
