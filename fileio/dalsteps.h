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

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

// A file an output's writer made and holds (a lock file, see
// DalOutputLock; a temporary of dalwrite.h's): an interrupt removes it, as
// the writer would at its close.
struct DalHeldLockFile {
    std::atomic<int> State{0};   // 0 free, 1 being filled, 2 held
    int Dir = -1;                // its folder
    int Fd = -1;                 // the file made
    char Name[256] = {};         // its name in the folder
};

// A copy of a commit record this process wrote, by device and inode: an
// interrupt tells it from a file someone else put at the record's name.
struct DalWrittenRecord {
    std::atomic<int> State{0};   // 0 free, 1 being filled, 2 noted
    dev_t Dev = 0;
    ino_t Ino = 0;
};

// A temporary the engine made for a write (a segment's, on any target of
// any kind: a disk, a jukebox volume, a CD; a staging file), by its path,
// device and inode: an interrupt removes it only while its name still
// holds that very file.
struct DalMadeTemp {
    std::atomic<int> State{0};   // 0 free, 1 being filled or removed, 2 noted
    dev_t Dev = 0;
    ino_t Ino = 0;
    char Path[264] = {};         // the engine's paths are shorter
};

struct DalFileSteps {
    std::atomic<bool> Closed{false};
    // The threads in a step, one slot each; 0: a free slot.
    std::atomic<pid_t> Thread[64] = {};
    DalHeldLockFile Locks[16];
    DalWrittenRecord Records[16];
    std::atomic<unsigned> NextRecord{0};
    DalMadeTemp Temps[1024];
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

// Notes a lock file this process made and holds (its folder `dir`, its
// descriptor `fd`, its name), for an interrupt to remove; the slot, or
// nullptr when every slot is taken (the file then outlives a signal, and
// the next write of its output removes it).
inline DalHeldLockFile* DalNoteLockFile(int dir, int fd, const char* name)
{
    size_t n = 0;
    while (name[n] && n < sizeof DalHeldLockFile::Name)
        ++n;
    if (n >= sizeof DalHeldLockFile::Name)
        return nullptr;
    for (DalHeldLockFile& l : DalFileStepsShared().Locks) {
        int free = 0;
        if (!l.State.compare_exchange_strong(free, 1))
            continue;
        l.Dir = dir;
        l.Fd = fd;
        for (size_t i = 0; i <= n; ++i)
            l.Name[i] = name[i];
        l.State.store(2);
        return &l;
    }
    return nullptr;
}

inline void DalForgetLockFile(DalHeldLockFile* l)
{
    if (l)
        l->State.store(0);
}

// Notes a copy of a commit record this process wrote (its device and
// inode), in a step. The slots are taken in turn: the oldest note gives
// way, never those of the write under way (a write notes two copies).
inline void DalNoteRecord(dev_t dev, ino_t ino)
{
    DalFileSteps& s = DalFileStepsShared();
    constexpr unsigned kSlots = sizeof s.Records / sizeof s.Records[0];
    DalWrittenRecord& r = s.Records[s.NextRecord.fetch_add(1) % kSlots];
    r.State.store(1);
    r.Dev = dev;
    r.Ino = ino;
    r.State.store(2);
}

// The slot of the record copy this process wrote that `name` in `dir` (or
// AT_FDCWD) holds, or nullptr: nothing there, or a file it did not write.
// Safe in a signal handler.
inline DalWrittenRecord* DalRecordWrittenAt(int dir, const char* name)
{
    struct stat st;
    if (fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
        return nullptr;
    for (DalWrittenRecord& r : DalFileStepsShared().Records)
        if (r.State.load() == 2 && r.Dev == st.st_dev && r.Ino == st.st_ino)
            return &r;
    return nullptr;
}

// Whether a copy of a commit record this process wrote is still noted
// (written and not removed by its commit): the commit it belongs to has
// begun, and its temporaries stay for the roll forward. Safe in a signal
// handler.
inline bool DalAnyRecordNoted()
{
    for (const DalWrittenRecord& r : DalFileStepsShared().Records)
        if (r.State.load() == 2)
            return true;
    return false;
}

// Notes a temporary the engine made at `path` (its device and inode); a
// path too long for a slot, or no slot free, is not noted (the folder's
// own sweep still finds it).
inline void DalNoteMadeTemp(const char* path, dev_t dev, ino_t ino)
{
    size_t n = 0;
    while (path[n])
        ++n;
    if (n >= sizeof DalMadeTemp::Path)
        return;
    for (DalMadeTemp& t : DalFileStepsShared().Temps) {
        int free = 0;
        if (!t.State.compare_exchange_strong(free, 1))
            continue;
        t.Dev = dev;
        t.Ino = ino;
        for (size_t i = 0; i <= n; ++i)
            t.Path[i] = path[i];
        t.State.store(2);
        return;
    }
}

// Forgets the temporary noted at `path` (renamed, or deleted).
inline void DalForgetMadeTemp(const char* path)
{
    for (DalMadeTemp& t : DalFileStepsShared().Temps) {
        int noted = 2;
        if (t.State.load() != 2 || std::strcmp(t.Path, path) != 0 || !t.State.compare_exchange_strong(noted, 1))
            continue;
        t.State.store(0);
    }
}

// In a signal handler: removes every temporary noted, each only while its
// name still holds the file made there (nothing put there since).
inline void DalRemoveMadeTemps()
{
    for (DalMadeTemp& t : DalFileStepsShared().Temps) {
        int noted = 2;
        if (!t.State.compare_exchange_strong(noted, 1))
            continue;
        struct stat st;
        if (fstatat(AT_FDCWD, t.Path, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) && st.st_dev == t.Dev &&
            st.st_ino == t.Ino)
            unlinkat(AT_FDCWD, t.Path, 0);
        t.State.store(0);
    }
}

// Forgets the copy at `name` in `dir` before it is removed.
inline void DalForgetRecordAt(int dir, const char* name)
{
    if (DalWrittenRecord* r = DalRecordWrittenAt(dir, name))
        r->State.store(0);
}

// In a signal handler: removes every lock file noted, each only while its
// name still holds the file made (nothing put there since).
inline void DalRemoveHeldLockFiles()
{
    for (DalHeldLockFile& l : DalFileStepsShared().Locks) {
        int held = 2;
        if (!l.State.compare_exchange_strong(held, 1))
            continue;
        struct stat mine, named;
        if (fstat(l.Fd, &mine) == 0 && fstatat(l.Dir, l.Name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            mine.st_dev == named.st_dev && mine.st_ino == named.st_ino)
            unlinkat(l.Dir, l.Name, 0);
        l.State.store(2);   // still the holder's to forget
    }
}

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
