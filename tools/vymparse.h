// vymparse.h - the command line rules vym and ixbuild share: every numeric
// option refuses a value outside its range in words, a command line CLI11
// refuses is said in the program's name, a mistyped or missing command is
// named with the commands that were meant, and an exception a command lets
// escape ends that command with a message, never the process.
#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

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

// ---- kinds -------------------------------------------------------------------
//
// Every option and argument that takes a value is declared once with its
// kind, by one of the functions below (a number is declared by its variable's
// type and its range). The kind sets the type its help shows and the rule
// the parser applies when the command line is read, before the command
// runs, to every value given:
//   every kind        an empty value, or one of blanks only, is refused,
//                     naming the option (105; a number's 104), but a DD
//                     name's "", which asks for a generated one;
//   numbers           written in decimal: a leading 0, 0x or 0b refused (104);
//   FILE              a file read: it must be there and of a kind its use
//                     reads (the input gate, common/kqtinput.h), else exit 1
//                     with the reason in words;
//   OUT               an output written: the output writer's rules
//                     (fileio/dalwrite.h; vym's outputs those of vymout.h
//                     too) with the command's --force and inputs: an
//                     existing output without --force, one of the
//                     command's inputs or another of its outputs, a
//                     folder, FIFO, device or socket, another user's in a
//                     sticky folder are refused by name (exit 1);
//   DIR               a folder: anything else there is refused (exit 1);
//   FILE, OUT, DIR    a value that reads as an option ("--force" after
//                     --compile) is refused (105): ./NAME names such a file;
//   TABLE             CREATOR.NAME or NAME: neither part empty (105);
//   NAME, PATTERN, TEXT, CHOICE  refused when empty; a CHOICE outside its
//                     values (105).
// A command that declares no kind for an option that takes a value fails
// at once (an internal check), so a new option cannot skip its rule.
enum class VymKind {
    File,       // FILE, read by position or more than once: a regular file
    Stream,     // FILE, read once from start to end: a pipe or FIFO will do
    Database,   // FILE, a SQLite database or catalog fixture: a regular file
    Output,     // OUT
    Folder,     // DIR
    Name,       // NAME: an alias, creator, index, library, volume ... name
    DDName,     // DDNAME: a DD name, "" for a generated one
    Table,      // TABLE: CREATOR.NAME or NAME
    TablesOut,  // TABLE... OUT: tables, the last word the output
    Pattern,    // PATTERN: a LIKE pattern
    Text,       // TEXT: free text (a WHERE clause, a description, a list)
    Choice,     // CHOICE: one of the values given
};

// The type name the help shows for `kind` ("FILE", "OUT", ...).
const char* VymKindName(VymKind kind);

// Declares `opt` of kind `kind`: its help shows the kind's type name.
CLI::Option* VymDeclare(CLI::Option* opt, VymKind kind);

// A file the command reads; its help says "a pipe will do" where it is
// read once from start to end (VymKind::Stream). `noun`: how a refusal
// names it ("the extract file"), else by the option's name.
CLI::Option* VymInputFile(CLI::Option* opt, VymKind kind = VymKind::File, const std::string& noun = "");
inline CLI::Option* VymOutputFile(CLI::Option* opt) { return VymDeclare(opt, VymKind::Output); }
inline CLI::Option* VymFolder(CLI::Option* opt) { return VymDeclare(opt, VymKind::Folder); }
inline CLI::Option* VymName(CLI::Option* opt) { return VymDeclare(opt, VymKind::Name); }
inline CLI::Option* VymTable(CLI::Option* opt) { return VymDeclare(opt, VymKind::Table); }
inline CLI::Option* VymPattern(CLI::Option* opt) { return VymDeclare(opt, VymKind::Pattern); }
inline CLI::Option* VymText(CLI::Option* opt) { return VymDeclare(opt, VymKind::Text); }
// One of `values` (`anyCase`: in capitals or not).
CLI::Option* VymChoice(CLI::Option* opt, const std::vector<std::string>& values, bool anyCase = false);

// `opt`, a FILE, is the command's output instead when option `other` is
// given (`vym file read --archive-id N OUT`).
CLI::Option* VymOutputWhen(CLI::Option* opt, const std::string& other);
// Each value of `opt` must name one of `other`'s: its text before `cut`
// (ixbuild's --unique NAME names an --index NAME=COLUMNS).
CLI::Option* VymMatches(CLI::Option* opt, const std::string& other, char cut);
// `opt` names a file the command checks itself, with what only it knows
// (a killed write's commit record finished first, a segment of the file,
// the same file under two names said in its own words): the parser refuses
// only an empty value.
CLI::Option* VymCheckedByCommand(CLI::Option* opt);
// The values of `opt` must differ in their text before `cut`.
CLI::Option* VymDistinct(CLI::Option* opt, char cut);

// The long names of the options of command `app` and of the commands it
// is under whose value is the next word (declared with a value, not as a
// flag), as the command line is read: a word after one of them is its
// value, never an argument.
inline std::vector<std::string> VymValuedOptions(const CLI::App& app)
{
    std::vector<std::string> out;
    for (const CLI::App* a = &app; a; a = a->get_parent())
        for (const CLI::Option* opt : a->get_options())
            if (opt->get_expected_max() > 0)
                for (const std::string& name : opt->get_lnames())
                    out.push_back("--" + name);
    return out;
}

// How a program checks an output at the command line: true when it may be
// written, false after saying why. vym sets its own (vymout.h: the home's
// files, segments, the --force proposal); by default the output writer's
// rules, said as "PROGRAM: COMMAND: OUT WHY: refused, nothing written".
struct VymOutputAsk {
    std::string Program, Command, Path;
    std::string Option;                // the option naming it ("--target2"); "" for an argument
    std::vector<std::string> Inputs;   // the command's inputs and its other outputs
    bool Force = false, Segmented = false;
};
typedef bool (*VymOutputRule)(const VymOutputAsk& ask);
void VymSetOutputRule(VymOutputRule rule);

// The command line with two of its words changed places, as the program
// proposes it (vym: `VymCommandWith` with a swap); none set, no proposal.
typedef std::string (*VymSwapProposal)(const std::string& a, const std::string& b);
void VymSetSwapProposal(VymSwapProposal propose);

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
