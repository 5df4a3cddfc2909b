// kqtrdlock.h - a reader/writer lock for short, read-mostly critical
// sections that many threads enter at once.
//
// A reader counts itself in one of kStripes counters, each on a cache line
// of its own and picked by the thread, then checks that no writer is in; so
// readers write no shared cache line and never queue on each other. A writer
// takes the writers' mutex, announces itself and waits (yielding) until the
// counters drain; readers that meet an announced writer count themselves out
// and wait on the writers' mutex. Both sides use sequentially consistent
// operations, so either the writer sees the reader's count or the reader sees
// the writer. Not re-entrant. Meant for leaf locks held for a few
// instructions: a writer spins while readers finish.
//
// Satisfies the standard's SharedMutex requirements, so std::lock_guard and
// std::shared_lock work with it.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "kqtslot.h"

class KqtReadMostlyLock {
public:
    void lock()
    {
        writers_.lock();
        writing_.store(true, std::memory_order_seq_cst);
        while (Readers() != 0)
            std::this_thread::yield();
    }
    bool try_lock()
    {
        if (!writers_.try_lock())
            return false;
        writing_.store(true, std::memory_order_seq_cst);
        if (Readers() == 0)
            return true;
        unlock();
        return false;
    }
    void unlock()
    {
        writing_.store(false, std::memory_order_seq_cst);
        writers_.unlock();
    }
    void lock_shared()
    {
        std::atomic<int32_t>& mine = Mine();
        for (;;) {
            mine.fetch_add(1, std::memory_order_seq_cst);
            if (!writing_.load(std::memory_order_seq_cst))
                return;
            mine.fetch_sub(1, std::memory_order_seq_cst);
            // The writer holds its mutex while it is in: wait there.
            std::lock_guard<std::mutex> wait(writers_);
        }
    }
    bool try_lock_shared()
    {
        std::atomic<int32_t>& mine = Mine();
        mine.fetch_add(1, std::memory_order_seq_cst);
        if (!writing_.load(std::memory_order_seq_cst))
            return true;
        mine.fetch_sub(1, std::memory_order_seq_cst);
        return false;
    }
    void unlock_shared() { Mine().fetch_sub(1, std::memory_order_seq_cst); }

private:
    static constexpr uint32_t kStripes = 16;
    struct alignas(64) Count {
        std::atomic<int32_t> n{0};
    };
    std::atomic<int32_t>& Mine()
    {
        thread_local const uint32_t slot = KqtThreadSlot() % kStripes;
        return counts_[slot].n;
    }
    int32_t Readers() const
    {
        int32_t n = 0;
        for (const Count& c : counts_)
            n += c.n.load(std::memory_order_seq_cst);
        return n;
    }
    alignas(64) std::atomic<bool> writing_{false};
    std::mutex writers_;
    Count counts_[kStripes];
};
