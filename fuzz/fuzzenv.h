// fuzzenv.h - the start every harness makes: the environment in a home
// folder of its own, with times in UTC and system error boxes kept quiet.
#pragma once

#include "vymhost.h"

#include <cstdlib>
#include <string>

// The folder of this build's component libraries (fuzzlibdir.cpp), for
// the harnesses that load components.
extern const char* const kFuzzLibDir;

// The home folder made and the environment started in it; a harness that
// cannot start has nothing to run, so it aborts. The caller removes the
// folder at exit.
inline std::string FuzzEnvStart()
{
    setenv("TZ", "UTC", 1);
    setenv("VYM_QUIET_SYSERR", "1", 0);
    char tmpl[] = "/tmp/vymfuzz-XXXXXX";
    if (!mkdtemp(tmpl))
        abort();
    if (VymEnvStart(tmpl) != 0)
        abort();
    return tmpl;
}
