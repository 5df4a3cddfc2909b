// vym_batch.cpp - vym batch: commands read from standard input, run one
// after another in this one process (a script or a test that runs many
// commands pays for starting the program once).
#include "vymbatch.h"
#include "vymcli.h"
#include "vymconn.h"
#include "vymhost.h"
#include "vymout.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A line that cannot be split, and a batch asked to run in a batch: the
// code CLI11 gives a value it refuses.
constexpr int kExitBadLine = static_cast<int>(CLI::ExitCodes::ValidationError);

bool g_inBatch = false;

struct BatchOpts {
    std::string Mark;   // --mark: printed with each command's exit code
};

// The lines of a descriptor, each with its newline (the last one without,
// where the input ends without one).
class LineReader {
public:
    explicit LineReader(int fd) : fd_(fd) {}

    // The next line in *line; false at the end of the input. A line longer
    // than `limit` is skipped to its end and given as *tooLong.
    bool Next(std::string* line, size_t limit, bool* tooLong)
    {
        line->clear();
        *tooLong = false;
        for (;;) {
            const size_t nl = buf_.find('\n', at_);
            const size_t end = nl == std::string::npos ? buf_.size() : nl + 1;
            if (!*tooLong)
                line->append(buf_, at_, end - at_);
            at_ = end;
            if (line->size() > limit) {
                line->clear();
                *tooLong = true;
            }
            if (nl != std::string::npos)
                return true;
            if (!Fill())
                return *tooLong || !line->empty();
        }
    }

private:
    bool Fill()
    {
        buf_.erase(0, at_);
        at_ = 0;
        char chunk[65536];
        for (;;) {
            const ssize_t n = read(fd_, chunk, sizeof chunk);
            if (n > 0) {
                buf_.append(chunk, static_cast<size_t>(n));
                return true;
            }
            if (n < 0 && errno == EINTR)
                continue;
            return false;
        }
    }

    int fd_;
    std::string buf_;
    size_t at_ = 0;
};

// Runs one command with nothing of the one before it: the run's notes are
// reset, its output flushed, and an environment it left started stopped.
int RunOne(const std::vector<std::string>& words, const std::string& home)
{
    VymCmdAlias().clear();
    ConnectFailureSaid() = false;
    VymInterruptKept("");
    const int code = VymRunWords(words, home);
    std::fflush(stdout);
    if (VymEnvStarted()) {
        std::fprintf(stderr, "vym: batch: the command left the environment started: it is stopped\n");
        VymEnvStop();
    }
    std::fflush(stderr);
    return code;
}

// Runs the command that began on line `first`, as split (`why` when it
// cannot be run): its exit code, or -1 for a blank or comment line.
int Command(BatchSplit split, const std::vector<std::string>& words, const std::string& why, size_t first,
            const std::string& home)
{
    if (split != BatchSplit::Words) {
        std::fflush(stdout);
        std::fprintf(stderr, "vym: batch: line %zu: %s\n", first, why.c_str());
        return kExitBadLine;
    }
    return words.empty() ? -1 : RunOne(words, home);
}

// Takes standard input for the commands' lines and gives the commands
// /dev/null in its place; the descriptor they are read from, or -1.
int TakeInput()
{
    const int in = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
    const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (in < 0 || null < 0 || dup2(null, STDIN_FILENO) < 0) {
        std::fprintf(stderr, "vym: batch: standard input cannot be read: %s\n", std::strerror(errno));
        if (in >= 0)
            close(in);
        if (null >= 0)
            close(null);
        return -1;
    }
    close(null);
    return in;
}

int CmdBatch(const BatchOpts& o, const std::string& home)
{
    if (g_inBatch) {
        std::fprintf(stderr, "vym: batch: a command of a batch cannot be another batch\n");
        return kExitBadLine;
    }
    const int in = TakeInput();
    if (in < 0)
        return kExitFault;
    g_inBatch = true;
    LineReader reader(in);
    std::string text, line;
    size_t lineNo = 0, first = 0;
    bool tooLong = false, lineTooLong = false;
    int code = kExitOk;
    for (bool more = true; more;) {
        more = reader.Next(&line, kBatchCommandMax, &lineTooLong);
        if (!more && text.empty())
            break;
        if (more) {
            if (text.empty())
                first = lineNo + 1;
            ++lineNo;
            tooLong = tooLong || lineTooLong || text.size() + line.size() > kBatchCommandMax;
            if (!tooLong)
                text += line;
        }
        std::vector<std::string> words;
        std::string why;
        BatchSplit split = BatchSplit::Bad;
        if (tooLong) {
            why = "the command is longer than " + std::to_string(kBatchCommandMax) + " bytes";
        } else {
            split = VymBatchSplit(text, &words, &why);
            if (split == BatchSplit::Open && more)
                continue;   // the command goes on on the next line
            if (split == BatchSplit::Open) {
                split = BatchSplit::Bad;
                why = "the input ends inside quotes or after a backslash";
            }
        }
        const int rc = Command(split, words, why, first, home);
        text.clear();
        tooLong = false;
        if (rc < 0)
            continue;
        if (!o.Mark.empty()) {
            std::printf("%s %d\n", o.Mark.c_str(), rc);
            std::fflush(stdout);
        } else if (rc != kExitOk) {
            code = rc;
            break;
        }
    }
    close(in);
    g_inBatch = false;
    return code;
}

const VymCommands g_batchCommand({"batch"}, [](CLI::App& app, VymCliContext& ctx) {
    BatchOpts& o = ctx.Keep<BatchOpts>();
    CLI::App* batch = app.add_subcommand("batch", "Run commands read from standard input in this one process");
    VymText(batch->add_option("--mark", o.Mark, "print TEXT and the exit code after each command, and run every one"))
        ->check([](const std::string& m) {
            return m.empty() || m.find('\n') != std::string::npos ? std::string("must be one line, not empty")
                                                                  : std::string();
        });
    batch->footer(
        "Each line is a command: the words that would follow vym on its command line, split as the\n"
        "shell splits them (blanks, quotes and backslashes) with no expansion; an unquoted | & ; < >\n"
        "( ) $ or ` is refused, a quote left open goes on on the next line, and # at the start of a\n"
        "word begins a comment. Each command runs as vym --home HOME WORDS would, with the batch's\n"
        "home unless it gives --home, and reads nothing from standard input (a password given with\n"
        "--password-env is removed from the environment once read: only the first command finds\n"
        "it). Without --mark the batch stops at the first command that fails and exits with its\n"
        "code. With --mark every command runs, each followed on standard output by TEXT, a space\n"
        "and its exit code, then a newline (on the output's last line if that has no newline), and\n"
        "the batch exits 0 at the end of its input. A line that cannot be split fails with exit\n"
        "code 105. An interrupt ends the batch in the command it interrupts.");
    batch->callback([&ctx, &o] { ctx.exitCode = CmdBatch(o, ctx.home); });
});

}  // namespace
