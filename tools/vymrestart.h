// vymrestart.h - what `vym apply --restart` must share with the run it goes
// on from. The run records, with each table's target in the status
// journal, its options that change what a row does, in the words of its
// command line; a restart is refused by name, before anything is applied,
// where its own differ, and told the command that goes on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The options of `vym apply`.
struct ApplyOpts {
    std::string File, Alias, Mode = "both", Creator, Conflicts, Rule, ExitLib, Compile, Compiled;
    bool Force = false;   // --compile may replace an existing file
    bool Deletes = false, Restart = false, DeleteAll = false, Truncate = false, ValidateOnly = false;
    int32_t CommitEvery = 0, ErrorLimit = 0;
};

// One table of the file as the run a restart goes on from recorded it.
struct RunTable {
    std::string FileTable;   // the table's name on the file
    bool Found = false;      // a target recorded (none: a journal of an earlier release)
    std::string RunAt, Database, Creator, Name, Words;
};

// The options of `o` that change what a row does, as words: what a run
// records and a restart must give again.
std::string ApplyRunWords(const ApplyOpts& o);

// True when a restart's options are those the run it goes on from recorded;
// false after the refusal, with the command that goes on, on standard error.
bool RestartOptionsMatch(const ApplyOpts& o, const std::string& alias, const std::vector<RunTable>& run);

// Apply's refusal of a restart whose table, or way with rows, differs from
// the run's (`table` the request's token of it, `how` the journal's words),
// said with the command that goes on.
void SayRestartDiffers(const ApplyOpts& o, const std::string& alias, const std::vector<RunTable>& run,
                       const std::string& table, const std::string& how);

// Where the run a restart goes on from applied the file's tables, with the
// command that goes on: said after a restart that found none of them.
void SayRunTables(const ApplyOpts& o, const std::string& alias, const std::vector<RunTable>& run);

// The command that goes on from an interrupted run: the command line given,
// with --restart (and no --validate-only, which would not go on); past the
// rows in error of a stop at the error limit, without the limit.
std::string GoOnCommand(bool pastErrors = false);
