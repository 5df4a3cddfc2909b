// vymparse.h - the command line rules vym and ixbuild share: every numeric
// option refuses a value outside its range in words, a command line CLI11
// refuses is said in the program's name, a mistyped or missing command is
// named with the commands that were meant, and an exception a command lets
// escape ends that command with a message, never the process.
#pragma once

#include <CLI/CLI.hpp>

#include <string>

// Exit codes: 0 done, 1 the command failed, 2 the environment could not be started.
constexpr int kExitOk = 0;
constexpr int kExitFault = 1;
constexpr int kExitNoStart = 2;
// A command line checked by the command itself exits with the code CLI11
// gives the same fault: 104 a number outside the option's range, 105 a
// value outside the allowed ones, 106 a required argument missing, 107 an
// option without the one it needs.
constexpr int kExitNumber = static_cast<int>(CLI::ExitCodes::ConversionError);
constexpr int kExitRange = static_cast<int>(CLI::ExitCodes::ValidationError);
constexpr int kExitMissing = static_cast<int>(CLI::ExitCodes::RequiredError);
constexpr int kExitNeeds = static_cast<int>(CLI::ExitCodes::RequiresError);
// 109: an argument the command does not take.
constexpr int kExitExtra = static_cast<int>(CLI::ExitCodes::ExtrasError);

// An option or argument that names a file the command reads: its help shows
// FILE (the input tests find every such file from the help), and says "a
// pipe will do" where the file is read once from start to end.
inline CLI::Option* VymInputFile(CLI::Option* opt)
{
    return opt->type_name("FILE");
}

// Makes `app`, with every command and option added, a command line of
// `program` ("vym", "ixbuild"): each numeric option and argument checked
// against its range (CLI::Range, else its variable's), one command
// required, CLI11's failures said as "PROGRAM: ...".
void VymParseRules(CLI::App& app, const std::string& program);

// The exit code of the command line `app` refused with `e`: a mistyped or
// missing command named with the commands of its group, anything else said
// as CLI11 says it (help and --version with 0).
int VymParseFault(CLI::App& app, const std::string& program, const CLI::ParseError& e);

// Call in a catch handler, for an exception that escaped a command other
// than CLI::ParseError: says "PROGRAM: PROGRAM COMMAND failed: WHY" (the
// command the line reached) and gives kExitFault.
int VymCommandFailed(const CLI::App& app, const std::string& program);
