// Steps that make files in an output's folder, and the signal that ends
// the command while they run.
//
// An interrupted command removes the temporaries its write made, from a
// signal handler, while worker and mastering threads may still be making
// more. Each step that makes such a file (a segment's temporary, target
// 2's copy, the commit record, a plain output's temporary) runs as a
// DalFileStep. DalFileStepsClose, called by the handler, lets no step
// begin and waits for the steps begun to end: every file they made is then
// in its folder for the handler to find, and no thread makes another
// before the process ends.
//
// The engine is a component the host program loads, each with its own
// copy of this code: the host defines `vym_file_steps` (and exports it),
// and a component that finds it there counts its steps in the host's, so
// that the host's handler waits for them. Without a host that defines it
// (a test program) each module counts its own.
#pragma once

#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

struct DalFileSteps {
    std::atomic<bool> Closed{false};
    // The threads in a step, one slot each; 0: a free slot.
    std::atomic<pid_t> Thread[64] = {};
};

extern "C" __attribute__((weak, visibility("default"))) DalFileSteps vym_file_steps;

inline DalFileSteps& DalFileStepsShared()
{
    static DalFileSteps own;
    return &vym_file_steps != nullptr ? vym_file_steps : own;
}

inline pid_t DalThreadId()
{
    return static_cast<pid_t>(syscall(SYS_gettid));
}

class DalFileStep {
public:
    DalFileStep()
    {
        // The ending signals wait while this thread is in a step: their
        // handler never runs between a file's making and its noting.
        sigset_t ending;
        sigemptyset(&ending);
        sigaddset(&ending, SIGINT);
        sigaddset(&ending, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &ending, &mask_);
        DalFileSteps& s = DalFileStepsShared();
        pid_t me = DalThreadId();
        const struct timespec ms{0, 1000000};
        for (size_t i = 0;; i = (i + 1) % kSlots) {
            pid_t free = 0;
            if (s.Thread[i].compare_exchange_strong(free, me)) {
                slot_ = &s.Thread[i];
                break;
            }
            if (i == kSlots - 1)
                nanosleep(&ms, nullptr);   // more threads in a step than slots
        }
        if (!s.Closed.load())
            return;
        // The command is ending: this thread makes nothing more and waits
        // for the signal to end the process.
        slot_->store(0);
        pthread_sigmask(SIG_SETMASK, &mask_, nullptr);
        for (;;)
            pause();
    }
    ~DalFileStep()
    {
        slot_->store(0);
        pthread_sigmask(SIG_SETMASK, &mask_, nullptr);
    }
    DalFileStep(const DalFileStep&) = delete;
    DalFileStep& operator=(const DalFileStep&) = delete;

private:
    static constexpr size_t kSlots = sizeof DalFileSteps::Thread / sizeof DalFileSteps::Thread[0];
    std::atomic<pid_t>* slot_ = nullptr;
    sigset_t mask_;
};

// In a signal handler: no step begins after this, and it returns once the
// other threads' steps have ended (a step of the caller's own thread is
// not waited for: it could not end), or after
// `limitMs`, so that a step held up in the system cannot hold the signal
// up for ever. True when they ended.
inline bool DalFileStepsClose(int limitMs = 10000)
{
    DalFileSteps& s = DalFileStepsShared();
    s.Closed.store(true);
    pid_t me = DalThreadId();
    const struct timespec ms{0, 1000000};
    for (int waited = 0;; ++waited) {
        bool busy = false;
        for (const auto& t : s.Thread) {
            pid_t id = t.load();
            busy = busy || (id != 0 && id != me);
        }
        if (!busy)
            return true;
        if (waited >= limitMs)
            return false;
        nanosleep(&ms, nullptr);
    }
}
