// vymreason.h - why a file named on the command line could not be used, in
// the user's words: what is wrong with the file and what to do. The
// components' records say it for the engine's trace (codes, symbolic
// names, the functions that failed); a command line says it from the file
// itself (kqtinput.h, the gate every input passes) and the message number.
#pragma once

#include "kqtinput.h"

#include <string>

// The system's error number `err` as what happened and what to do.
inline std::string VymSystemReason(int err)
{
    return KqtSystemReason(err);
}
