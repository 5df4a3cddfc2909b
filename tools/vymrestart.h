// vymrestart.h - what `vym apply --restart` must share with the run it goes
// on from. The run records, with each table's target in the status
// journal, the alias it ran through and its options that change what a row
// becomes; a restart is refused by name, before anything is applied, where
// its own differ, and told the command that goes on.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The options of `vym apply`.
struct ApplyOpts {
    std::string File, Alias, Mode = "both", Creator, Conflicts, Rule, ExitLib, Compile, Compiled;
    bool Force = false;   // --compile may replace an existing file
    bool Deletes = false, Restart = false, DeleteAll = false, Truncate = false, ValidateOnly = false;
    bool StartOver = false;   // apply the file from its first row over an interrupted run's committed rows
    int32_t CommitEvery = 0, ErrorLimit = 0;
    // The options of the command line whose value is the next word, as
    // their declarations say (VymValuedOptions): a proposal that puts
    // another file or alias in an argument's place counts past them.
    std::vector<std::string> Valued;
    // The conflict file's identity (its hash): a restart checks the rows
    // against the very file the run did.
    std::string ConflictsHash;
};

// One table of the file as the run a restart goes on from recorded it.
struct RunTable {
    std::string FileTable;   // the table's name on the file
    bool Found = false;      // a target recorded (none: a journal of an earlier release)
    std::string RunAt, Database, Creator, Name, Words;
    std::string Rows;        // how the run treated its rows, as apply recorded it
};

// The status journal's record of a run: the alias it ran through (none in
// a record of an earlier release) and its options that change what a row
// becomes, each with its value ("" for a flag).
struct RunRecord {
    std::string Alias;
    std::map<std::string, std::string> Options;
};

// The record as the journal keeps it: printable ASCII words, one blank
// between them, "via ALIAS" first; a value that is not plain text written
// as $'...' with \\, \' and \xHH for every other byte (control bytes and
// bytes past 0x7e: a name of any bytes, UTF-8 or not, in any database).
std::string RunRecordText(const RunRecord& r);

// A record read back: true when it is one vym writes (this release's, or
// the earlier one's, which held the commit interval too); else false with
// what is wrong with it in *why.
bool ReadRunRecord(const std::string& text, RunRecord* out, std::string* why);

// The record of a run of `o` through `alias`: what a run keeps and a
// restart must give again.
std::string ApplyRunWords(const ApplyOpts& o, const std::string& alias);

// True when a restart's options are those the run it goes on from recorded;
// false after the refusal, with the command that goes on, on standard
// error. `creatorsKept`: whether the target database keeps creators (a
// record naming one where it keeps none is no record vym writes).
bool RestartOptionsMatch(const ApplyOpts& o, const std::string& alias, const std::vector<RunTable>& run,
                         bool creatorsKept);

// Apply's refusal of a restart whose table, or way with rows, differs from
// the run's (`table` the request's token of it, `how` the journal's words),
// said with the command that goes on.
void SayRestartDiffers(const ApplyOpts& o, const std::string& alias, const std::vector<RunTable>& run,
                       const std::string& table, const std::string& how);

// Where the run a restart goes on from applied the file's tables, with the
// command that goes on: said after a restart that found none of them.
void SayRunTables(const ApplyOpts& o, const std::string& alias, const std::vector<RunTable>& run);

// The refusal of a restart whose run is recorded in the journal of another
// schema of the database (`schema`), which the alias of that run reaches
// first: `words` and `creator` that run's record, naming its alias.
void SayRunElsewhere(const ApplyOpts& o, const std::string& alias, const std::string& schema,
                     const std::string& words, const std::string& creator);

// The refusal of a run without --restart (or --start-over) over an
// interrupted run of the file that committed `done` rows: applying the
// file from its first row would apply them again. Says the command that
// goes on from that run instead.
void SayFirstRunRefused(const ApplyOpts& o, const std::string& alias, const std::vector<RunTable>& run,
                        const std::string& runAt, int32_t done);

// The refusal of a run or restart of a file whose journal holds no run of
// its own there, but an interrupted run of the same file (its very bytes)
// under another path, `path`: the file was moved or copied since.
void SayRunOfCopy(const ApplyOpts& o, const std::string& alias, const std::string& path);

// Whether the run a restart goes on from (its journal's record) ran the
// compiled object at `path`: the rows it committed are that object's.
bool RunUsedObject(const std::vector<RunTable>& run, const std::string& path);

// The command that goes on from an interrupted run: the command line given,
// with --restart (and no --validate-only, which would not go on); past the
// rows in error of a stop at the error limit, without the limit.
std::string GoOnCommand(bool pastErrors = false);
