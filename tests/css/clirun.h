// clirun.h - runs the host program `vym` of the build on a home and catches
// what it prints, for the end-to-end tests of the catalog commands.
#pragma once

#include "keptfile.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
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

// ---- mirrors made once ---------------------------------------------------------
// A test that needs a family's mirror of a source only as its fixture gets it
// through MirrorFixture: vym makes the mirror of a source's bytes with given
// arguments once per build of vym and the mirror library, into the build's
// tests/mirror-cache, and later calls copy that file (a mirror depends on
// nothing else: not the paths, the home nor the time). The release sweeps
// made the same mirrors again in every test, a third of their runs of vym.

// What tells one build of vym and its libraries from another. Taken once:
// the build does not change while a test program runs.
inline std::string ReadVymBuildStamp() { return ReadBuildStamp(VYM_CLI_PATH); }

inline const std::string& VymBuildStamp()
{
    static const std::string stamp = ReadVymBuildStamp();
    return stamp;
}

// `text` with each `from[i]` replaced by `to[i]`, in one pass (a replacement
// is never searched again; at a place where several match, the first listed).
inline std::string ReplaceEach(const std::string& text, const std::vector<std::string>& from,
                               const std::vector<std::string>& to)
{
    std::string out;
    for (size_t at = 0; at < text.size();) {
        size_t i = 0;
        while (i < from.size() && (from[i].empty() || text.compare(at, from[i].size(), from[i]) != 0))
            ++i;
        if (i < from.size()) {
            out += to[i];
            at += from[i].size();
        } else {
            out += text[at++];
        }
    }
    return out;
}

// `vym --home HOME fixture mirror ARGS 'SRC' 'OUT'` (ARGS the options, such
// as " --dbms db2mvs --release 6.1 --creator SALES"), made once as above: a
// later call with a source of the same bytes and the same ARGS copies the
// mirror to OUT and gives what vym said then, the paths made this call's.
// vym itself runs for a relative path, an OUT that exists and a mirror that
// failed (none is kept).
inline CliRun MirrorFixture(const std::string& home, const std::string& args, const std::string& src,
                            const std::string& out)
{
    const std::string command = "fixture mirror " + args + " " + ShellWord(src) + " " + ShellWord(out);
    const std::string& build = VymBuildStamp();
    // The options as words: " --dbms O" and "--dbms O" are one key.
    std::string words;
    std::istringstream in(args);
    for (std::string w; in >> w;)
        words += w + " ";
    std::string source;
    if (build.empty() || src.empty() || src[0] != '/' || out.empty() || out[0] != '/' ||
        std::filesystem::exists(out) || !ReadBytes(src, &source) || source.empty())
        return RunVym(home, command);
    const std::string kept = std::string(VymBuildPath("tests/mirror-cache")) + "/" +
                             CacheKey({&build, &words, &source});
    // A kept mirror: its file, and "SRC\nOUT\n" then what vym said.
    std::string said, mirror;
    if (ReadBytes(kept + ".said", &said) && ReadBytes(kept + ".sqlite", &mirror) && !said.empty()) {
        const size_t srcEnd = said.find('\n'), outEnd = said.find('\n', srcEnd + 1);
        if (srcEnd != std::string::npos && outEnd != std::string::npos && WriteNewFile(out, mirror, 0600)) {
            CliRun r;
            r.Exit = 0;
            r.Output = ReplaceEach(said.substr(outEnd + 1),
                                   {said.substr(srcEnd + 1, outEnd - srcEnd - 1), said.substr(0, srcEnd)}, {out, src});
            return r;
        }
    }
    CliRun r = RunVym(home, command);
    std::string made;
    if (r.Exit == 0 && ReadBytes(out, &made) && !made.empty() && KeepInCache(kept + ".sqlite", made))
        KeepInCache(kept + ".said", src + "\n" + out + "\n" + r.Output);
    return r;
}

// What `run(args)` gives (a command's output, "" when it fails) for a command
// that reads the source `src` through its ODBC alias: the source's answer,
// the reference a mirror's is compared with. It depends on nothing but the
// source's bytes, the command and the build, and is kept as MirrorFixture
// keeps a mirror: the sweeps asked every source the same of each release.
template <class Run>
std::string SourceAnswer(Run run, const std::string& src, const std::string& args)
{
    const std::string& build = VymBuildStamp();
    std::string source;
    if (build.empty() || src.empty() || src[0] != '/' || !ReadBytes(src, &source) || source.empty())
        return run(args);
    const std::string kept = std::string(VymBuildPath("tests/answer-cache")) + "/" +
                             CacheKey({&build, &args, &source}) + ".txt";
    // "SRC\n" then the answer.
    std::string answer;
    if (ReadBytes(kept, &answer) && !answer.empty()) {
        const size_t srcEnd = answer.find('\n');
        if (srcEnd != std::string::npos)
            return ReplaceEach(answer.substr(srcEnd + 1), {answer.substr(0, srcEnd)}, {src});
    }
    const std::string out = run(args);
    if (!out.empty())
        KeepInCache(kept, src + "\n" + out);
    return out;
}
