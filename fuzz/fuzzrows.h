// fuzzrows.h - what the catalog drivers' row targets share: the environment
// started for the whole run with the driver's binding globals set, and the
// checks of the names and chains a reader hands back.
#pragma once

#include "envcgref.h"
#include "fuzzenv.h"
#include "vymhost.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

// The home folder of the run.
inline std::string& FuzzHome()
{
    static std::string home;
    return home;
}

// Stops the environment and removes its home folder (at exit).
inline void FuzzEnvStop()
{
    VymEnvStop();
    std::error_code ec;
    std::filesystem::remove_all(FuzzHome(), ec);
}

// Starts the environment until exit and binds every component the drivers
// reach through the binding globals.
inline void FuzzEnvStartBound()
{
    FuzzHome() = FuzzEnvStart();
    atexit(FuzzEnvStop);
    for (int k = 0; k < KQT_NUM_COMPS; ++k)
        EnvBind.pCompVec[k] = VymCompVector(static_cast<int16_t>(k));
}

// No more than the field holds, terminated within it, and at most `most`
// characters.
inline void CheckName(const char* field, size_t size, size_t most = SIZE_MAX)
{
    const size_t n = strnlen(field, size);
    if (n >= size || n > most)
        abort();
}

// A chain of exactly `n` elements.
template <class E>
void CheckCount(const E* e, int64_t n)
{
    int64_t k = 0;
    for (; e; e = e->pNext)
        if (++k > n)
            abort();
    if (k != n)
        abort();
}

// A list request of `alias` into the list heap `heap`, the rest zero.
template <class L, class A>
L ListRequest(A* alias, KQT_HHEAP heap)
{
    L l{};
    l.pDBA = alias;
    l.hListHeap = heap;
    return l;
}
