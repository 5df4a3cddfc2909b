// vymprogress.h - the progress line of the commands that move bytes or rows
// (vym file, vym extract, vym apply): what is done so far, the rate, the
// time left when the total is known and what is being worked on; one line of
// standard error redrawn at most every quarter of a second, and nothing at
// all when standard error is no terminal (a log or a pipe gets no carriage
// returns).
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

class VymProgress {
public:
    enum Unit { kBytes, kRows };

    // `wanted`: the command shows progress at all; `total` -1 when unknown.
    VymProgress(bool wanted, Unit unit, int64_t total = -1)
        : on_(wanted && isatty(STDERR_FILENO)), unit_(unit), total_(total)
    {
    }
    bool On() const { return on_; }
    void SetTotal(int64_t total) { total_ = total; }

    // `what`: the table (or file) being worked on, or null.
    void Update(int64_t done, const char* what = nullptr)
    {
        if (!on_)
            return;
        auto now = Clock::now();
        if (now - shown_ >= std::chrono::milliseconds(250)) {
            shown_ = now;
            Show(done, what, now);
        }
    }
    // The last count, and the line ended.
    void Finish(int64_t done, const char* what = nullptr)
    {
        if (!on_)
            return;
        Show(done, what, Clock::now());
        std::fputc('\n', stderr);
    }

private:
    using Clock = std::chrono::steady_clock;

    void Show(int64_t done, const char* what, Clock::time_point now)
    {
        double secs = std::chrono::duration<double>(now - start_).count();
        double rate = secs > 0 ? static_cast<double>(done) / secs : 0;
        char eta[32] = "";
        if (total_ > 0 && rate > 0 && done <= total_)
            std::snprintf(eta, sizeof eta, ", ETA %.0f s", static_cast<double>(total_ - done) / rate);
        char line[96];
        if (unit_ == kBytes)
            std::snprintf(line, sizeof line, "%lld bytes, %.1f MiB/s%s", static_cast<long long>(done),
                          rate / (1024.0 * 1024.0), eta);
        else
            std::snprintf(line, sizeof line, "%lld rows, %.0f rows/s%s", static_cast<long long>(done), rate, eta);
        std::string text = line;
        if (what && *what)
            text += std::string(", ") + what;
        // Blanks over what a longer line before left.
        const size_t shown = text.size();
        text.append(width_ > shown ? width_ - shown : 0, ' ');
        width_ = shown;
        std::fprintf(stderr, "\r%s   ", text.c_str());
        std::fflush(stderr);
    }

    bool on_;
    Unit unit_;
    int64_t total_;
    size_t width_ = 0;
    Clock::time_point start_ = Clock::now();
    Clock::time_point shown_ = start_;
};
