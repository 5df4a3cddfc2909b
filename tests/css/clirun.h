// clirun.h - runs the host program `vym` of the build on a home and catches
// what it prints, for the end-to-end tests of the catalog commands.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

struct CliRun {
    int Exit = -1;
    std::string Output;   // standard output and error
};

// A word the shell takes as it stands, single quotes inside included.
inline std::string ShellWord(const std::string& s)
{
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A shell command line, its standard error with its output; Exit -1 when it
// could not run or did not exit.
inline CliRun RunCommand(const std::string& cmd)
{
    CliRun r;
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    if (!p)
        return r;
    char buf[4096];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        r.Output.append(buf, n);
    int status = pclose(p);
    r.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// `vym --home <home> <args>`.
inline CliRun RunVym(const std::string& home, const std::string& args)
{
    return RunCommand(ShellWord(VYM_CLI_PATH) + " --home " + ShellWord(home) + " " + args);
}

// Expects `r`, the run of `command args`, a success with every line in its
// output.
inline void ExpectLines(const CliRun& r, const std::string& command, const std::string& args,
                        const std::vector<std::string>& lines)
{
    ASSERT_EQ(r.Exit, 0) << command << " " << args << "\n" << r.Output;
    for (const std::string& line : lines)
        EXPECT_NE(r.Output.find(line), std::string::npos) << command << " " << args << ": " << line << "\n"
                                                          << r.Output;
}

// Runs `sql` (statements one after another) on the SQLite database file
// `path`, as a test prepares a source or a fixture: "" when every statement
// ran, else SQLite's message.
inline std::string SqliteRun(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    std::string error;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK ||
        sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        error = db ? sqlite3_errmsg(db) : "cannot open " + path;
    sqlite3_close(db);
    return error;
}
