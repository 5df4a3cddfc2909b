// vymrestart - a restart of `vym apply` against the run it goes on from.
#include "vymrestart.h"

#include "vymbatch.h"
#include "vympropose.h"
#include "vymxfm.h"

#include "kqtvec.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

namespace {

// An option of a run's words and its value ("" for a flag).
typedef std::map<std::string, std::string> RunOptions;

// The options that change what a row does, each with its value; paths made
// whole, so that a restart from another folder names the same file.
RunOptions OptionsOf(const ApplyOpts& o)
{
    auto whole = [](const std::string& path) {
        std::error_code ec;
        const std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
        return ec ? path : p.string();
    };
    RunOptions out;
    if (!o.Compiled.empty()) {
        out["--compiled"] = whole(o.Compiled);   // the object keeps the kinds of row and the rule
    } else {
        out["--mode"] = o.Mode;
        if (o.Deletes)
            out["--deletes"] = "";
    }
    if (!o.Conflicts.empty()) {
        out["--conflicts"] = whole(o.Conflicts);
        if (o.Compiled.empty())
            out["--rule"] = o.Rule.empty() ? "R" : o.Rule;
        if (!o.ExitLib.empty())
            out["--exit"] = KqtExitLibFile(o.ExitLib);
    }
    if (o.CommitEvery > 0)
        out["--commit-every"] = std::to_string(o.CommitEvery);
    if (o.DeleteAll)
        out["--delete-all"] = "";
    return out;
}

std::string WordsOf(const RunOptions& options)
{
    std::string out;
    for (const auto& [option, value] : options)
        out += (out.empty() ? "" : " ") + option + (value.empty() ? "" : " " + VymShellWord(value));
    return out;
}

// A run's recorded words read back; false when they are none of ours.
bool ParseWords(const std::string& words, RunOptions* out)
{
    std::vector<std::string> split;
    std::string why;
    if (VymBatchSplit(words, &split, &why) != BatchSplit::Words)
        return false;
    static const std::map<std::string, bool> kTakesValue = {
        {"--compiled", true}, {"--mode", true},   {"--deletes", false},     {"--conflicts", true},
        {"--rule", true},     {"--exit", true},   {"--commit-every", true}, {"--delete-all", false}};
    for (size_t i = 0; i < split.size(); ++i) {
        auto known = kTakesValue.find(split[i]);
        if (known == kTakesValue.end() || (known->second && i + 1 >= split.size()))
            return false;
        const std::string& option = split[i];
        (*out)[option] = known->second ? split[++i] : "";
    }
    return true;
}

// The first table of the run with a target recorded, or null.
const RunTable* Recorded(const std::vector<RunTable>& run)
{
    for (const RunTable& t : run)
        if (t.Found)
            return &t;
    return nullptr;
}

// The command that goes on from the run: this command line with the run's
// options (those it lacks added, its others dropped) and a --creator that
// chooses the run's tables: the one creator they share, else none (each
// table under the file's own creator, as the run had them).
std::string RunCommand(const std::vector<RunTable>& run, const RunOptions& was, const RunOptions& now)
{
    std::vector<VymEdit> edits;
    for (const auto& [option, value] : now)
        if (!was.count(option))
            edits.push_back(value.empty() ? VymEdit::DropFlag(option) : VymEdit::Drop(option));
    for (const auto& [option, value] : was)
        edits.push_back(value.empty() ? VymEdit::Flag(option) : VymEdit::Set(option, value));
    std::string creator;
    bool one = true;
    for (const RunTable& t : run) {
        if (!t.Found)
            continue;
        one = one && (creator.empty() || creator == t.Creator) && !t.Creator.empty();
        creator = t.Creator;
    }
    edits.push_back(one && !creator.empty() ? VymEdit::Set("--creator", creator) : VymEdit::Drop("--creator"));
    // What the run's options leave no room for: --truncate needs --delete-all,
    // and no trial is made of a compiled object's run.
    if (!was.count("--delete-all"))
        edits.push_back(VymEdit::DropFlag("--truncate"));
    if (was.count("--compiled"))
        edits.push_back(VymEdit::DropFlag("--validate-only"));
    edits.push_back(VymEdit::Flag("--restart"));
    return VymCommandWith(edits);
}

// What differs between the run's options and the restart's: "--mode insert
// (the run's: both), --commit-every dropped (the run's: 500)".
std::string Differences(const RunOptions& was, const RunOptions& now)
{
    std::string out;
    auto add = [&out](const std::string& text) { out += (out.empty() ? "" : ", ") + text; };
    for (const auto& [option, value] : was) {
        auto it = now.find(option);
        if (it == now.end())
            add(option + " dropped (the run's: " + (value.empty() ? "given" : XfmShown(value)) + ")");
        else if (it->second != value)
            add(option + " " + XfmShown(it->second) + " (the run's: " + XfmShown(value) + ")");
    }
    for (const auto& [option, value] : now)
        if (!was.count(option))
            add(option + (value.empty() ? "" : " " + XfmShown(value)) + " added (the run had none)");
    return out;
}

}  // namespace

std::string ApplyRunWords(const ApplyOpts& o)
{
    return WordsOf(OptionsOf(o));
}

bool RestartOptionsMatch(const ApplyOpts& o, const std::string& alias, const std::vector<RunTable>& run)
{
    const RunTable* first = Recorded(run);
    RunOptions was;
    if (!first)
        return true;   // nothing recorded to hold it to (a journal of an earlier release)
    // A record vym did not write is named, never read as another run's.
    if (!ParseWords(first->Words, &was)) {
        std::fprintf(stderr, "vym: --restart of %s into %s refused, nothing applied: the status journal's record of the "
                             "options of the run of %s (%s) is none vym writes (changed by hand?): apply the file as "
                             "a first run\n",
                     o.File.c_str(), alias.c_str(), first->RunAt.c_str(), XfmShown(first->Words).c_str());
        return false;
    }
    const RunOptions now = OptionsOf(o);
    if (was == now)
        return true;
    std::fprintf(stderr,
                 "vym: --restart of %s into %s refused, nothing applied: the run of %s it goes on from applied the "
                 "rows with %s; this restart gives %s (%s), which would treat its rows otherwise: restart it with: "
                 "%s\n",
                 o.File.c_str(), alias.c_str(), first->RunAt.c_str(), XfmShown(WordsOf(was)).c_str(),
                 XfmShown(WordsOf(now)).c_str(), Differences(was, now).c_str(), RunCommand(run, was, now).c_str());
    return false;
}

void SayRestartDiffers(const ApplyOpts& o, const std::string& alias, const std::vector<RunTable>& run,
                       const std::string& table, const std::string& how)
{
    const RunTable* first = Recorded(run);
    RunOptions was, now = OptionsOf(o);
    if (!first || !ParseWords(first->Words, &was))
        was = now;
    std::string where;
    if (first && !first->Database.empty())
        where = " (database " + XfmShown(first->Database) + ")";
    // The same options treating the rows otherwise: a compiled object made
    // again since the run; no command of these options goes on.
    const bool rows = how.find(" treated its rows as ") != std::string::npos;
    std::string next = ": restart it with: " + RunCommand(run, was, now);
    if (rows && was == now)
        next = o.Compiled.empty() ? ": apply the file as a first run"
                                  : ": the compiled object was made again since the run; apply the file with the "
                                    "object the run had, or as a first run";
    std::fprintf(stderr, "vym: --restart of %s into %s refused, nothing applied: table %s: %s%s%s\n", o.File.c_str(),
                 alias.c_str(), XfmShown(table).c_str(), XfmShown(how).c_str(), where.c_str(), next.c_str());
}

void SayRunTables(const ApplyOpts& o, const std::string& alias, const std::vector<RunTable>& run)
{
    const RunTable* first = Recorded(run);
    if (!first)
        return;
    std::string tables;
    for (const RunTable& t : run)
        if (t.Found)
            tables += (tables.empty() ? "" : ", ") + XfmShown(t.FileTable) + " into " +
                      XfmShown(t.Creator.empty() ? t.Name : t.Creator + "." + t.Name);
    RunOptions was, now = OptionsOf(o);
    if (!ParseWords(first->Words, &was))
        was = now;
    std::fprintf(stderr, "vym: the run of %s that --restart goes on from applied %s in %s: restart it with: %s\n",
                 first->RunAt.c_str(), tables.c_str(), alias.c_str(), RunCommand(run, was, now).c_str());
}

std::string GoOnCommand(bool pastErrors)
{
    std::vector<VymEdit> edits = {VymEdit::DropFlag("--validate-only"), VymEdit::Flag("--restart")};
    if (pastErrors)
        edits.push_back(VymEdit::Drop("--error-limit"));
    return VymCommandWith(edits);
}
