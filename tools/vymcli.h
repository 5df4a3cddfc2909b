// vymcli.h - what the command modules of vym share. Each area keeps its
// subcommands in a module of its own (vym_<area>.cpp) that registers them
// with a VymCommands object at start-up.
#pragma once

// The exit codes, and the command line rules vym shares with ixbuild.
#include "vymparse.h"

#include <CLI/CLI.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// A count and its noun, singular for one: "1 segment", "3 segments".
inline std::string VymCount(unsigned long long n, const char* noun)
{
    return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

// The insert text of an error: `token`, or `message` when the token is its
// beginning cut to fit (a database's own text is whole in the message).
inline std::string VymErrInsert(const std::string& token, const std::string& message)
{
    return message.size() > token.size() && message.compare(0, token.size(), token) == 0 ? message : token;
}

// The options every command sees.
struct VymCliContext {
    std::string home;   // --home, $VYM_HOME or ./vym-home
    int exitCode = kExitFault;

    // A value for a command's options to be parsed into, made for this
    // command line: a batch parses many in one process, and none may see
    // what an earlier one was given.
    template <class T>
    T& Keep()
    {
        auto value = std::make_shared<T>();
        kept.push_back(value);
        return *value;
    }
    std::vector<std::shared_ptr<void>> kept;
};

// Starts the environment in `home`; prints the reason to stderr on failure.
bool VymCliStartEnv(const std::string& home);
// Starts the environment and component `comp` from its library `name`; the
// component's vector, or null with the reason printed and *exitCode set
// (the environment is stopped again then).
void* VymCliStartComponent(const std::string& home, int16_t comp, const char* name, int* exitCode);

// Runs the command line `words` (what follows the program's name) in this
// process, with `home` as its home unless the words give --home; its exit
// code. The command's options are parsed afresh: `vym batch` runs many.
int VymRunWords(const std::vector<std::string>& words, const std::string& home);

// vym demo: the rows of every table of the demo database in the home written
// to a compressed segmented archive there and verified; an exit code.
int VymDemoArchive(const std::string& root);

// Adds an area's subcommands to the application; the callbacks they install
// set ctx.exitCode.
typedef std::function<void(CLI::App& app, VymCliContext& ctx)> VymCommandAdder;

// Registers an adder of the top-level commands `commands`; declare one as a
// static object in the area's module. A command line that names one of them
// is given only that adder's commands: making every area's commands and
// options took a third of a short command's time.
struct VymCommands {
    VymCommands(std::vector<std::string> commands, VymCommandAdder adder);
};
