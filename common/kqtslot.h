// kqtslot - a small number for the calling thread that no other live thread
// of the module holds, for spreading threads over striped counters and
// sharded tables.
//
// A thread takes the lowest free number at its first call and gives it back
// when it ends, so the threads alive at one time hold 0, 1, 2, ... and up to
// 16 of them meet on no stripe of 16. Numbers handed out in turn and never
// reused would not do: a process that starts threads again and again (a
// benchmark, a pool that is rebuilt) sooner or later gives a new thread the
// stripe of an old live one, and the two then write one cache line at every
// call.
//
// NB: header only, so that the environment and every component (each with
// its own book) keep the same rule without linking one more object.
#pragma once

#include <atomic>
#include <cstdint>

// The numbers in use: a bit each for the first 1024, then numbers handed out
// in turn (never given back) when all of those are taken.
class KqtSlotBook {
public:
    uint32_t Take()
    {
        for (uint32_t w = 0; w < kWords; ++w) {
            uint64_t v = used_[w].load(std::memory_order_relaxed);
            while (~v != 0) {
                const uint64_t bit = ~v & (v + 1);   // the lowest clear bit
                if (used_[w].compare_exchange_weak(v, v | bit, std::memory_order_relaxed))
                    return w * 64 + static_cast<uint32_t>(__builtin_ctzll(bit));
            }
        }
        return overflow_.fetch_add(1, std::memory_order_relaxed);
    }
    void Give(uint32_t slot)
    {
        if (slot < kWords * 64)
            used_[slot / 64].fetch_and(~(uint64_t{1} << (slot % 64)), std::memory_order_relaxed);
    }

private:
    static constexpr uint32_t kWords = 16;
    std::atomic<uint64_t> used_[kWords] = {};
    std::atomic<uint32_t> overflow_{kWords * 64};
};

// Trivially destructible and constant-initialised, so that a thread ending
// after the module's static objects are gone still finds it.
inline KqtSlotBook& KqtSlots()
{
    static constinit KqtSlotBook book;
    return book;
}

// The calling thread's number, the same for its whole life.
inline uint32_t KqtThreadSlot()
{
    struct Holder {
        uint32_t slot = KqtSlots().Take();
        ~Holder() { KqtSlots().Give(slot); }
    };
    thread_local Holder holder;
    return holder.slot;
}
