// vymout.h - the rule every vym command that writes a file follows, so that
// nothing the user has is destroyed: an output that exists is refused unless
// the command's --force is given; one that is a file of the home (the
// directory and its journals, the registry, the trace file), a file the
// command has open or reads (an input, an alias's database or fixture), a
// directory, a device or a FIFO is refused always, and so is a segment of a
// segmented file (the file's other segments would be left behind, and the
// archive broken), unless it is the archive's own name and the output a
// segmented file, which replaces it whole. A plain output is written under a
// temporary name beside its own and renamed over it once whole, after the
// same check once more.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "vymstores.h"

struct VymOutput {
    std::string Command;               // as the messages name it: "extract", "file write", ...
    std::string Path;                  // the output as given
    bool Force = false;                // --force: an existing regular file may be replaced
    std::vector<std::string> Inputs;   // the files the command reads
    bool Segmented = false;            // written as a segmented file (the engine replaces an archive whole)
};

// The file of the directory's alias `alias` ("" when it names none).
std::string VymAliasFileOf(const std::string& alias);

struct DAL_PubFunc;
// When the OSIO engine's last failure is a file another run holds (an open
// refused as the file is locked, an output another process writes): that
// failure in the user's words, what to do and the engine's message number
// last; "" for any other failure.
std::string VymOsioInUse(DAL_PubFunc* dal);

// Where the run's home is named (its --home), read when an output is
// checked; nullptr when the run ends. Runs nest (a batch's lines): the
// stores of every home still under way are refused.
void VymOutputSetHome(const std::string* home);
// True when the output may be written; false after saying why on standard
// error. A commit record a killed segmented write of the output left is
// finished first; one that cannot be finished refuses the output.
bool VymOutputAllowed(const VymOutput& o);
// The same rule where vym reads its command line (VymSetOutputRule, every
// output an option or argument declares), before anything is written: the
// commit record is left to the command's own check.
struct VymOutputAsk;
bool VymOutputAllowedAtParse(const VymOutputAsk& ask);
// The names of a segmented output's earlier segments that are there now:
// the output's name with `_N` before its extension ("arc_1.xf", N from 1,
// no leading 0), whatever number of segments a write of it needs.
std::vector<std::string> VymSegmentNamesThere(const std::string& out);
// The part of that check that looks at the name alone (no newline in it).
bool VymOutputNameAllowed(const VymOutput& o);
// A new empty file beside the output, "OUT.XXXXXX.tmp", which no command
// reads as the output; "" after the reason. The command keeps it open
// until the commit or the discard: it is never reopened by name.
std::string VymOutputTemp(const VymOutput& o);
// A descriptor of the temporary `temp` as made (the caller closes it), -1
// when it is none of the command's.
int VymOutputTempFd(const std::string& temp);
// Checks the output again and renames `temp` over it, holding the
// output's lock (no segmented writer commits it meanwhile), once sure that
// its name still holds the file made; the replacement takes the replaced
// file's mode (and group, where the writer may set it). On refusal or
// failure `temp` is deleted and the output left as it was.
bool VymOutputCommit(const VymOutput& o, const std::string& temp);
// Removes `temp` (when its name still holds the file made) after a failure.
void VymOutputDiscard(const std::string& temp);
// Removes every temporary not yet renamed or discarded; safe in a signal
// handler.
void VymOutputRemoveTemps();
// Writes all `n` bytes to `fd`; false with errno set when it cannot.
bool VymWriteAll(int fd, const void* data, size_t n);

// SIGINT and SIGTERM end the command after removing its temporaries (the
// plain outputs', and those of the segmented writes noted below, unless
// the write's commit record is there) and saying so on standard error,
// with what `VymInterruptKept` last set; installed once, at the start.
void VymInterruptsHandled();
// What an interrupt says was kept ("": nothing beyond the outputs as they were).
void VymInterruptKept(const std::string& text);
// A segmented write of `path` (target 0 or 1) under way, by its GUID text:
// an interrupt removes its temporaries; done once the file is closed.
void VymOutputNoteSegmented(int target, const std::string& path, const std::string& guid);
void VymOutputSegmentedDone(int target);
