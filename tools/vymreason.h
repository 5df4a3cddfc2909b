// vymreason.h - why a file named on the command line could not be used, in
// the user's words: what is wrong with the file and what to do. The
// components' records say it for the engine's trace (codes, symbolic
// names, the functions that failed); a command line says it from the file
// itself (kqtinput.h, the gate every input passes) and the message number.
#pragma once

#include "kqtinput.h"

#include <cctype>
#include <cstring>
#include <string>

// The system's error number `err` as what happened and what to do.
inline std::string VymSystemReason(int err)
{
    return KqtSystemReason(err);
}

// A failure the user can act on (a connection or a login refused, a file
// another run holds) as said to the user: what happened, then what to do,
// then the number of the message it was recorded as, last. Words that end
// a sentence ("... accepting connections?") start the next with what to do.
inline std::string VymUserFailure(const std::string& words, std::string todo, long code)
{
    std::string out = words;
    if (!todo.empty() && !out.empty() && std::strchr(".?!", out.back())) {
        todo[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(todo[0])));
        out += " " + todo;
    } else if (!todo.empty()) {
        out += ": " + todo;
    }
    return out + " (code " + std::to_string(code) + ")";
}

// A file another run holds locked: `file` ("it", "the extract file F") in
// use, the holder where known ("an apply of it is running"), what to do,
// and `code` last.
inline std::string VymInUseReason(const std::string& file, const std::string& holder, long code)
{
    return VymUserFailure(file + " is in use by another run" + (holder.empty() ? "" : " (" + holder + ")"),
                          "wait for it to end, then run again", code);
}
