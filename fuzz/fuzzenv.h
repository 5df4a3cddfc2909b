// fuzzenv.h - the start every harness makes: the environment in a home
// folder of its own, with times in UTC and system error boxes kept quiet.
#pragma once

#include "vymhost.h"

#include <cstdlib>
#include <string>

// The folder of this build's component libraries (fuzzlibdir.cpp), for
// the harnesses that load components.
extern const char* const kFuzzLibDir;

// A folder of the harness's own, times in UTC; a harness without one has
// nothing to run, so it aborts. The caller removes the folder at exit.
inline std::string FuzzTempDir()
{
    setenv("TZ", "UTC", 1);
    char tmpl[] = "/tmp/vymfuzz-XXXXXX";
    if (!mkdtemp(tmpl))
        abort();
    return tmpl;
}

// The home folder made and the environment started in it; a harness that
// cannot start has nothing to run, so it aborts. The caller removes the
// folder at exit.
inline std::string FuzzEnvStart()
{
    setenv("VYM_QUIET_SYSERR", "1", 0);
    std::string home = FuzzTempDir();
    if (VymEnvStart(home.c_str()) != 0)
        abort();
    return home;
}
