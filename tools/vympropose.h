// vympropose.h - the commands vym proposes to the user ("restart it with:
// vym apply ..."), built from the words of the command line it is running,
// so that every option the user gave stays in them unless the proposal
// changes it. A proposal is printed after "with: " and ends its line, in
// the words a POSIX shell takes as they are printed.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// One change of the command line: an option set to a value (added, or its
// value replaced), a flag added, or an option dropped with its value.
struct VymEdit {
    enum class Kind { Set, Flag, Drop, DropFlag, Append, Swap, Argument, MoveAfter } What;
    std::string Option;   // "--creator"
    std::string Value;    // for Set
    size_t Index = 0;                   // for Argument
    std::vector<std::string> Valued;    // for Argument

    // A value that reads as an option ("-x.xf") is written OPTION=VALUE.
    static VymEdit Set(std::string option, std::string value) { return {Kind::Set, std::move(option), std::move(value), 0, {}}; }
    static VymEdit Flag(std::string option) { return {Kind::Flag, std::move(option), {}, 0, {}}; }
    // An option that takes a value, dropped with it.
    static VymEdit Drop(std::string option) { return {Kind::Drop, std::move(option), {}, 0, {}}; }
    static VymEdit DropFlag(std::string option) { return {Kind::DropFlag, std::move(option), {}, 0, {}}; }
    // A word added at the end (a further argument).
    static VymEdit Append(std::string word) { return {Kind::Append, std::move(word), {}, 0, {}}; }
    // The first word that is `a` and the first that is `b` (either in any
    // case) change places: arguments given the wrong way round.
    static VymEdit Swap(std::string a, std::string b) { return {Kind::Swap, std::move(a), std::move(b), 0, {}}; }
    // The positional argument at `index` (the command's name 0, its first
    // argument 1, ...) becomes `value`: another alias. `valued`: the options
    // that take their value as the next word, which is no argument.
    static VymEdit Argument(size_t index, std::string value, std::vector<std::string> valued)
    {
        return {Kind::Argument, {}, std::move(value), index, std::move(valued)};
    }
    // The first word that is `a` taken out and put back right after the
    // first that is `b` (`vym extract OUT ALIAS TABLE...`: OUT goes last).
    static VymEdit MoveAfter(std::string a, std::string b) { return {Kind::MoveAfter, std::move(a), std::move(b), 0, {}}; }
};

// The words of the command line being run (what follows the program's
// name); the previous ones, which the caller puts back when it ends (a
// batch line runs inside the batch's own command line).
std::vector<std::string> VymProposeFrom(std::vector<std::string> words);

// The command line being run with `edits` made, as a shell would take it:
// "vym apply 'my file.xf' PG --restart".
std::string VymCommandWith(const std::vector<VymEdit>& edits);

// Another command: "vym" and `words`, quoted as a shell would take them.
std::string VymCommandOf(const std::vector<std::string>& words);

// `word` as a shell takes it: as it is when it holds only characters no
// shell gives a meaning to, else in single quotes.
std::string VymShellWord(const std::string& word);
