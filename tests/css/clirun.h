// clirun.h - runs the host program `vym` of the build on a home and catches
// what it prints, for the end-to-end tests of the catalog commands.
#pragma once

#include "keptfile.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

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
// mirror to OUT (with the mode vym gives a new output) and gives what vym
// said then, the paths made this call's.
// vym itself runs for a relative path, an OUT that exists and a mirror that
// failed (none is kept). `run` runs the command for the home (a test's
// session, say; MirrorFixture below starts a vym of its own).
template <class Run>
CliRun MirrorFixtureBy(Run run, const std::string& args, const std::string& src, const std::string& out)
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
        return run(command);
    const std::string kept = std::string(VymBuildPath("tests/mirror-cache")) + "/" +
                             CacheKey({&build, &words, &source});
    // A kept mirror: its file, and "SRC\nOUT\n" then what vym said.
    std::string said, mirror;
    if (ReadBytes(kept + ".said", &said) && ReadBytes(kept + ".sqlite", &mirror) && !said.empty()) {
        const size_t srcEnd = said.find('\n'), outEnd = said.find('\n', srcEnd + 1);
        if (srcEnd != std::string::npos && outEnd != std::string::npos && WriteNewFile(out, mirror, NewFileMode())) {
            CliRun r;
            r.Exit = 0;
            r.Output = ReplaceEach(said.substr(outEnd + 1),
                                   {said.substr(srcEnd + 1, outEnd - srcEnd - 1), said.substr(0, srcEnd)}, {out, src});
            return r;
        }
    }
    CliRun r = run(command);
    std::string made;
    if (r.Exit == 0 && ReadBytes(out, &made) && !made.empty() && KeepInCache(kept + ".sqlite", made))
        KeepInCache(kept + ".said", src + "\n" + out + "\n" + r.Output);
    return r;
}

inline CliRun MirrorFixture(const std::string& home, const std::string& args, const std::string& src,
                            const std::string& out)
{
    return MirrorFixtureBy([&](const std::string& command) { return RunVym(home, command); }, args, src, out);
}

// `src` mirrored with the options `mirrorArgs` (" --dbms F --release R ...")
// into `out` (made anew), `damage` (SQL; none when empty) run on the copy,
// and the alias `alias` put on it with `aliasArgs`, replacing one of that
// name: the damaged catalog tests' fixture. "" when all of it went, else
// what failed.
template <class Session>
std::string DamagedMirror(Session& vym, const std::string& mirrorArgs, const std::string& aliasArgs,
                          const std::string& src, const std::string& out, const std::string& damage,
                          const std::string& alias)
{
    // An alias's fixture is one of the home's stores, which no output
    // replaces: the alias made for the damage before goes first.
    vym.Run("alias remove " + alias);
    std::remove(out.c_str());
    CliRun r = MirrorFixtureBy(vym.Runner(), mirrorArgs, src, out);
    if (r.Exit != 0)
        return "fixture mirror: " + r.Output;
    if (const std::string e = damage.empty() ? "" : SqliteRun(out, damage); !e.empty())
        return "damage: " + e;
    r = vym.Run("alias add " + alias + " --force " + aliasArgs + " --fixture " + ShellWord(out));
    return r.Exit == 0 ? "" : "alias add: " + r.Output;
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

// ---- many commands in one process ------------------------------------------------
// A release sweep runs hundreds of catalog commands; started one by one, vym
// spent two thirds of its time starting. A VymSession keeps one
// `vym --home HOME batch --mark M` running and sends it the commands: Run
// gives what a command printed (output and error output together, as
// RunVym) and its exit code. ARGS are as RunVym takes them, quoted as the
// shell would take them, without redirections or variables. A session that
// ended early (vym died: its last output says why) fails every later Run;
// at the end the batch must exit 0 with nothing more to say (a leak report,
// say), or the test fails.
class VymSession {
public:
    explicit VymSession(std::string home) : home_(std::move(home)) {}
    VymSession(const VymSession&) = delete;
    VymSession& operator=(const VymSession&) = delete;
    ~VymSession() { End(); }

    // The batch's process, once a command has started it.
    pid_t Pid() const { return pid_; }

    CliRun Run(const std::string& args)
    {
        CliRun r;
        if (!started_)
            Start();
        if (pid_ <= 0) {
            r.Output = "vym batch is not running: " + ended_;
            return r;
        }
        const std::string line = args + "\n";
        if (!WriteAll(line)) {
            r.Output = "vym batch took no command: " + ReadRest();
            return r;
        }
        // The command's output, then "MARK CODE\n".
        for (;;) {
            const size_t at = out_.find(mark_ + " ");
            const size_t nl = at == std::string::npos ? std::string::npos : out_.find('\n', at);
            if (nl != std::string::npos) {
                r.Output = out_.substr(0, at);
                r.Exit = std::atoi(out_.c_str() + at + mark_.size() + 1);
                out_.erase(0, nl + 1);
                return r;
            }
            if (!ReadMore()) {
                r.Output = out_ + ReadRest();
                out_.clear();
                return r;
            }
        }
    }

    // The output of a command that succeeds, "" for one that fails: what the
    // sweeps' `run` callables give.
    std::string operator()(const std::string& args)
    {
        CliRun r = Run(args);
        return r.Exit == 0 ? r.Output : std::string();
    }

    // Ends the batch and checks how it ended.
    void End()
    {
        if (!started_ || checked_)
            return;
        checked_ = true;
        const std::string rest = ReadRest();
        EXPECT_TRUE(ended_.empty() && rest.empty()) << "vym batch ended badly: " << ended_ << "\n" << rest;
    }

private:
    void Start()
    {
        started_ = true;
        unsigned char random[8] = {};
        int rnd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
        const bool got = rnd >= 0 && read(rnd, random, sizeof random) == sizeof random;
        if (rnd >= 0)
            close(rnd);
        mark_ = "@vym-session-";
        for (unsigned char b : random)
            mark_ += "0123456789abcdef"[b >> 4], mark_ += "0123456789abcdef"[b & 15];
        int in[2], out[2];
        if (!got || pipe2(in, O_CLOEXEC) != 0) {
            ended_ = "no pipe";
            return;
        }
        if (pipe2(out, O_CLOEXEC) != 0) {
            close(in[0]), close(in[1]);
            ended_ = "no pipe";
            return;
        }
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_adddup2(&fa, out[1], 2);
        std::vector<std::string> args = {VYM_CLI_PATH, "--home", home_, "batch", "--mark", mark_};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, VYM_CLI_PATH, &fa, nullptr, argv.data(), environ) != 0) {
            pid_ = 0;
            ended_ = "vym could not be started";
        }
        posix_spawn_file_actions_destroy(&fa);
        close(in[0]);
        close(out[1]);
        to_ = in[1];
        from_ = out[0];
        if (pid_ <= 0)
            close(to_), close(from_), to_ = from_ = -1;
    }

    // Writes `text` to the batch; false when it is gone. SIGPIPE is held
    // back on this thread meanwhile (and taken if the write raised it), so
    // a batch that died fails the write rather than ending the test program.
    bool WriteAll(const std::string& text)
    {
        sigset_t pipe, old;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, &old);
        bool ok = true;
        for (size_t at = 0; ok && at < text.size();) {
            const ssize_t n = write(to_, text.data() + at, text.size() - at);
            if (n < 0 && errno == EINTR)
                continue;
            ok = n > 0;
            at += ok ? static_cast<size_t>(n) : 0;
        }
        const timespec now{0, 0};
        while (!ok && sigtimedwait(&pipe, nullptr, &now) == SIGPIPE) {
        }
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        return ok;
    }

    bool ReadMore()
    {
        char buf[65536];
        for (;;) {
            const ssize_t n = read(from_, buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            out_.append(buf, static_cast<size_t>(n));
            return true;
        }
    }

    // Closes the batch's input, reads what it says to the end and waits for
    // it: that text (unread output included), and in ended_ how it ended
    // when not with exit code 0.
    std::string ReadRest()
    {
        if (pid_ <= 0)
            return "";
        close(to_);
        while (ReadMore()) {
        }
        close(from_);
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = 0;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            ended_ = WIFEXITED(status) ? "exit code " + std::to_string(WEXITSTATUS(status))
                                       : "signal " + std::to_string(WTERMSIG(status));
        std::string rest;
        rest.swap(out_);
        return rest;
    }

    std::string home_, mark_, out_, ended_;
    bool started_ = false, checked_ = false;
    pid_t pid_ = 0;
    int to_ = -1, from_ = -1;
};

// A home of a test's own in /tmp and a VymSession on it: a fixture derives
// from it, calls MakeHome in SetUp and DropHome in TearDown.
class TempHomeFixture {
protected:
    void MakeHome(const std::string& prefix)
    {
        std::string tmpl = "/tmp/" + prefix + "-XXXXXX";
        if (!mkdtemp(tmpl.data()))
            ADD_FAILURE() << "no temporary home " << tmpl;
        home_ = tmpl;
        vym_ = std::make_unique<VymSession>(home_);
    }
    void DropHome()
    {
        vym_.reset();
        std::filesystem::remove_all(home_);
    }
    std::string home_;
    std::unique_ptr<VymSession> vym_;
};

// A VymSession on a test fixture's home, started by the first command (the
// fixture's members are made before its SetUp names the home): a member
// `HomeSession vym_{home_};` of a fixture whose tests run many commands.
class HomeSession {
public:
    explicit HomeSession(const std::string& home) : home_(home) {}

    CliRun Run(const std::string& args)
    {
        if (!session_)
            session_ = std::make_unique<VymSession>(home_);
        return session_->Run(args);
    }
    std::string operator()(const std::string& args)
    {
        CliRun r = Run(args);
        return r.Exit == 0 ? r.Output : std::string();
    }
    // Run as a function, for MirrorFixtureBy.
    auto Runner()
    {
        return [this](const std::string& args) { return Run(args); };
    }

private:
    const std::string& home_;
    std::unique_ptr<VymSession> session_;
};
