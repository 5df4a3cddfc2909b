// The folder of this build's component libraries, for the harnesses that
// load components. Alone in this small source: the build tree's path is in
// its flags, so a clone elsewhere compiles only this again and takes the
// harnesses from the compiler cache.
#include "fuzzenv.h"

const char* const kFuzzLibDir = VYM_FUZZ_LIBDIR;
