// vymrestart - a restart of `vym apply` against the run it goes on from.
#include "vymrestart.h"

#include "vympropose.h"
#include "vymxfm.h"

#include "kqtvec.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace {

typedef std::map<std::string, std::string> RunOptions;

// The options a record holds, and whether each takes a value. The commit
// interval was recorded by an earlier release: read, never compared (how
// often a run commits changes no row).
const std::map<std::string, bool> kRecorded = {
    {"--compiled", true}, {"--mode", true},     {"--deletes", false},     {"--conflicts", true},
    {"--rule", true},     {"--exit", true},     {"--delete-all", false},  {"--commit-every", true},
    {"conflicts-hash", true}};
constexpr const char* kEarlierOnly = "--commit-every";
// The identity of the conflict file the run checked its rows against (its
// hash): no option, never proposed, compared apart.
constexpr const char* kConflictsHash = "conflicts-hash";

// A byte no shell gives a meaning to, as VymShellWord leaves it.
bool Plain(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("_-./,:=+@%").find(static_cast<char>(c)) != std::string_view::npos;
}

std::string RecordWord(const std::string& word)
{
    bool plain = !word.empty();
    for (unsigned char c : word)
        plain = plain && Plain(c);
    if (plain)
        return word;
    std::string out = "$'";
    for (unsigned char c : word) {
        if (c == '\\' || c == '\'') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c > 0x7e) {
            char esc[5];
            std::snprintf(esc, sizeof esc, "\\x%02x", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "'";
}

// The spelling of an earlier release: the options alone, each value as a
// shell takes it.
std::string EarlierRecordText(const RunOptions& options)
{
    std::string out;
    for (const auto& [option, value] : options)
        out += (out.empty() ? "" : " ") + option + (value.empty() ? "" : " " + VymShellWord(value));
    return out;
}

// Sets *why; false, for a reader's refusal.
bool Refuse(std::string* why, const std::string& text)
{
    *why = text;
    return false;
}

int HexDigit(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// The words of a record: plain bytes, '...' and $'...' (\\, \', \xHH)
// pieces, one blank between words. False with why for anything else.
bool RecordWords(const std::string& text, std::vector<std::string>* words, std::string* why)
{
    size_t i = 0;
    while (i < text.size()) {
        std::string word;
        for (; i < text.size() && text[i] != ' ';) {
            const char c = text[i];
            if (c == '$' && i + 1 < text.size() && text[i + 1] == '\'') {
                for (i += 2;; ++i) {
                    if (i >= text.size())
                        return Refuse(why, "a quote left open");
                    if (text[i] == '\'')
                        break;
                    if (text[i] != '\\') {
                        word += text[i];
                        continue;
                    }
                    if (i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == '\'')) {
                        word += text[++i];
                    } else if (i + 3 < text.size() && text[i + 1] == 'x' && HexDigit(text[i + 2]) >= 0 &&
                               HexDigit(text[i + 3]) >= 0) {
                        word += static_cast<char>(HexDigit(text[i + 2]) * 16 + HexDigit(text[i + 3]));
                        i += 3;
                    } else {
                        return Refuse(why, "an escape vym does not write");
                    }
                }
                ++i;
            } else if (c == '\'') {
                const size_t close = text.find('\'', i + 1);
                if (close == std::string::npos)
                    return Refuse(why, "a quote left open");
                word.append(text, i + 1, close - i - 1);
                i = close + 1;
            } else if (c == '\\' && i + 1 < text.size() && text[i + 1] == '\'') {
                word += '\'';   // between two quoted pieces: '\''
                i += 2;
            } else if (Plain(static_cast<unsigned char>(c))) {
                word += c;
                ++i;
            } else {
                return Refuse(why, c == '\n'   ? "a newline between its words"
                                   : c == '\t' ? "a tab between its words"
                                               : "a byte it never holds outside quotes");
            }
        }
        if (word.empty())
            return Refuse(why, "an empty word, or two blanks between words");
        words->push_back(word);
        if (i < text.size() && ++i == text.size())
            return Refuse(why, "a blank at its end");
    }
    return true;
}

// What a run's options may be: those OptionsOf gives.
bool OptionsMakeSense(const RunOptions& o, bool earlier, std::string* why)
{
    auto has = [&o](const char* option) { return o.count(option) > 0; };
    const std::string rule = has("--rule") ? o.at("--rule") : "";
    if (has("--mode") == has("--compiled"))
        *why = has("--mode") ? "--mode beside --compiled" : "neither --mode nor --compiled";
    else if (has("--mode") && o.at("--mode") != "insert" && o.at("--mode") != "update" && o.at("--mode") != "both")
        *why = "--mode " + o.at("--mode") + ", which is no mode";
    else if (has("--compiled") && (has("--deletes") || has("--rule") || has("--exit")))
        *why = "--deletes, --rule or --exit beside --compiled";
    else if (has("--rule") && !has("--conflicts"))
        *why = "--rule without --conflicts";
    else if (has("--conflicts") && has("--mode") && !has("--rule"))
        *why = "--conflicts without its --rule";
    else if (has("--rule") && rule != "A" && rule != "X" && rule != "R")
        *why = "--rule " + rule + ", which is no rule";
    else if (has("--exit") && !has("--conflicts"))
        *why = "--exit without --conflicts";
    else if (has("--exit") && rule != "X")
        *why = "--exit without --rule X";
    else if (has("--exit") && KqtExitLibFile(o.at("--exit")) != o.at("--exit"))
        *why = "--exit " + o.at("--exit") + ", not the library's file name";
    else if (has(kConflictsHash) && (!has("--conflicts") || earlier))
        *why = std::string(kConflictsHash) + " without --conflicts";
    else if (has(kConflictsHash) &&
             (o.at(kConflictsHash).size() != 8 || o.at(kConflictsHash).find_first_not_of("0123456789abcdef") != std::string::npos))
        *why = std::string(kConflictsHash) + " " + o.at(kConflictsHash) + ", which is no file's hash";
    else if (has(kEarlierOnly) && !earlier)
        *why = std::string(kEarlierOnly) + ", which this release does not record";
    else if (has(kEarlierOnly) &&
             (o.at(kEarlierOnly).find_first_not_of("0123456789") != std::string::npos || o.at(kEarlierOnly)[0] == '0'))
        *why = std::string(kEarlierOnly) + " " + o.at(kEarlierOnly) + ", which is no count";
    else
        for (const char* path : {"--compiled", "--conflicts"})
            if (has(path) && o.at(path)[0] != '/')
                *why = std::string(path) + " " + o.at(path) + ", not a whole path";
    return why->empty();
}

// The options that change what a row becomes, each with its value; paths
// made whole, so that a restart from another folder names the same file.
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
    if (o.DeleteAll)
        out["--delete-all"] = "";
    return out;
}

// Options as they are shown in a message: each value as a shell takes it.
std::string Shown(const RunOptions& options)
{
    std::string out;
    for (const auto& [option, value] : options)
        out += (out.empty() ? "" : " ") + option + (value.empty() ? "" : " " + VymShellWord(value));
    return out;
}

// The first table of the run with a target recorded, or null.
const RunTable* Recorded(const std::vector<RunTable>& run)
{
    for (const RunTable& t : run)
        if (t.Found)
            return &t;
    return nullptr;
}

// Whether a record's options are those that treat rows as its table's rows
// text says (the kinds of row, and a conflict rule or none): a record whose
// words were changed by hand says another run's options. A compiled
// object's record names no kinds; a record without rows text (an earlier
// release's) has nothing to hold it to.
bool RowsAgree(const RunOptions& o, const std::string& rows)
{
    if (rows.empty() || !o.count("--mode"))
        return true;
    const std::string mode = o.at("--mode");
    std::string kinds = mode == "both" ? "inserts+updates" : mode == "insert" ? "inserts" : "updates";
    if (o.count("--deletes"))
        kinds += "+deletes";
    const bool rule = rows.find(", conflicts rule ") != std::string::npos;
    return rows.substr(0, rows.find(", ")) == kinds && rule == (o.count("--rule") > 0) &&
           (!rule || rows.find(", conflicts rule " + o.at("--rule")) != std::string::npos);
}

// The run's options as its records give them, without what is only read
// (the commit interval of an earlier release); false with why when the
// records are none vym writes: one unreadable, the tables' unlike, a
// creator where the database keeps none, a table of the file recorded as
// applied into a table of another name.
bool RunOptionsOf(const std::vector<RunTable>& run, bool creatorsKept, RunOptions* out, std::string* why,
                  std::string* conflictsHash = nullptr)
{
    const RunTable* first = Recorded(run);
    RunRecord r;
    if (!first || !ReadRunRecord(first->Words, &r, why))
        return false;
    for (const RunTable& t : run) {
        if (!t.Found)
            continue;
        if (t.Words != first->Words)
            *why = "the records of its tables differ";
        else if (!creatorsKept && !t.Creator.empty())
            *why = "a creator (" + XfmShown(t.Creator) + ") in a database that keeps none";
        else if (strcasecmp(t.FileTable.c_str(), t.Name.c_str()) != 0)
            *why = "table " + XfmShown(t.FileTable) + " of the file recorded as applied into " + XfmShown(t.Name);
        else if (!RowsAgree(r.Options, t.Rows))
            *why = "its options " + Shown(r.Options) + " against the rows of table " + XfmShown(t.FileTable) +
                   " recorded as " + XfmShown(t.Rows);
        if (!why->empty())
            return false;
    }
    r.Options.erase(kEarlierOnly);
    if (conflictsHash)
        *conflictsHash = r.Options.count(kConflictsHash) ? r.Options.at(kConflictsHash) : "";
    r.Options.erase(kConflictsHash);
    *out = r.Options;
    return true;
}

// The command that goes on from the run: this command line with the run's
// options (those it lacks added, its others dropped) and a --creator that
// chooses the run's tables: the one creator they share, else none (each
// table under the file's own creator, as the run had them). `more` edits
// made first (another alias).
std::string RunCommand(const std::vector<RunTable>& run, const RunOptions& was, const RunOptions& now,
                       std::vector<VymEdit> edits = {})
{
    for (const auto& [option, value] : now)
        if (!was.count(option))
            edits.push_back(value.empty() ? VymEdit::DropFlag(option) : VymEdit::Drop(option));
    for (const auto& [option, value] : was)
        edits.push_back(value.empty() ? VymEdit::Flag(option) : VymEdit::Set(option, value));
    // An option the run gave no longer recorded: how often the run
    // committed is the restart's own, as given.
    std::string creator;
    bool one = true;
    for (const RunTable& t : run) {
        if (!t.Found)
            continue;
        one = one && (creator.empty() || creator == t.Creator) && !t.Creator.empty();
        creator = t.Creator;
    }
    // A compiled object's tables are those of its compile, whose creator a
    // --creator must be: the schema the run found them in is none of it
    // (an object compiled without one refuses any), so none is added; the
    // one the command line gives, checked against the object's, is kept.
    const bool chosen = one && !creator.empty() && !was.count("--compiled");
    if (!was.count("--compiled"))
        edits.push_back(chosen ? VymEdit::Set("--creator", creator) : VymEdit::Drop("--creator"));
    // What the run's options leave no room for: --truncate needs --delete-all,
    // and no trial is made of a compiled object's run.
    if (!was.count("--delete-all"))
        edits.push_back(VymEdit::DropFlag("--truncate"));
    if (was.count("--compiled"))
        edits.push_back(VymEdit::DropFlag("--validate-only"));
    edits.push_back(VymEdit::DropFlag("--start-over"));
    edits.push_back(VymEdit::Flag("--restart"));
    return VymCommandWith(edits);
}

// A proposal that is the very command refused goes on no better: none.
bool SameCommand(const std::string& proposal)
{
    return proposal == VymCommandWith({VymEdit::Flag("--restart")});
}

// What differs between the run's options and the restart's, in words:
// "--mode insert (the run's: both), --deletes dropped (the run had it)".
std::string Differences(const RunOptions& was, const RunOptions& now)
{
    std::string out;
    auto add = [&out](const std::string& text) { out += (out.empty() ? "" : ", ") + text; };
    for (const auto& [option, value] : was) {
        auto it = now.find(option);
        if (it == now.end())
            add(option + " dropped (" + (value.empty() ? "the run had it" : "the run's: " + XfmShown(value)) + ")");
        else if (it->second != value)
            add(option + " " + XfmShown(it->second) + " (the run's: " + XfmShown(value) + ")");
    }
    for (const auto& [option, value] : now)
        if (!was.count(option))
            add(option + (value.empty() ? "" : " " + XfmShown(value)) + " added (the run had none)");
    return out;
}

// The refusal of a restart whose run's record vym cannot read: what that
// run committed stays, so neither a restart nor a first run is safe to
// propose; what to check is said.
void SayDamaged(const ApplyOpts& o, const std::string& alias, const RunTable& first, const std::string& why)
{
    std::fprintf(stderr,
                 "vym: --restart of %s into %s refused, nothing applied: the status journal's record of the run of "
                 "%s is damaged (%s; changed by hand?): the rows that run committed stay in the target, and a "
                 "restart cannot tell what they were applied with; a first run would apply them again: put the "
                 "record back as it was, or check the target's tables against the file before applying it\n",
                 XfmShown(o.File).c_str(), alias.c_str(), first.RunAt.c_str(), XfmShown(why).c_str());
}

}  // namespace

std::string RunRecordText(const RunRecord& r)
{
    std::string out = "via " + RecordWord(r.Alias);
    for (const auto& [option, value] : r.Options)
        out += " " + option + (value.empty() ? "" : " " + RecordWord(value));
    return out;
}

bool ReadRunRecord(const std::string& text, RunRecord* out, std::string* why)
{
    std::vector<std::string> words;
    why->clear();
    *out = RunRecord{};
    if (text.empty())
        return Refuse(why, "it is empty");
    if (!RecordWords(text, &words, why))
        return false;
    size_t i = 0;
    const bool earlier = words[0] != "via";
    if (!earlier) {
        if (words.size() < 2)
            return Refuse(why, "no alias after via");
        out->Alias = words[1];
        i = 2;
    }
    for (; i < words.size(); ++i) {
        auto known = kRecorded.find(words[i]);
        if (known == kRecorded.end())
            return Refuse(why, "a word that is no option vym records: " + words[i]);
        if (out->Options.count(words[i]))
            return Refuse(why, words[i] + " given twice");
        if (known->second && i + 1 >= words.size())
            return Refuse(why, words[i] + " without its value");
        const std::string& option = words[i];
        out->Options[option] = known->second ? words[++i] : "";
    }
    if (!OptionsMakeSense(out->Options, earlier, why))
        return false;
    // Spelled as vym spells it, and no other way.
    if (text != (earlier ? EarlierRecordText(out->Options) : RunRecordText(*out)))
        return Refuse(why, "its words not spelled as vym writes them");
    return true;
}

std::string ApplyRunWords(const ApplyOpts& o, const std::string& alias)
{
    RunRecord r{alias, OptionsOf(o)};
    if (!o.Conflicts.empty() && !o.ConflictsHash.empty())
        r.Options[kConflictsHash] = o.ConflictsHash;
    return RunRecordText(r);
}

bool RestartOptionsMatch(const ApplyOpts& o, const std::string& alias, const std::vector<RunTable>& run,
                         bool creatorsKept)
{
    const RunTable* first = Recorded(run);
    if (!first)
        return true;   // nothing recorded to hold it to (a journal of an earlier release)
    RunOptions was;
    std::string why, conflictsHash;
    // A record vym did not write is named, never read as another run's.
    if (!RunOptionsOf(run, creatorsKept, &was, &why, &conflictsHash)) {
        SayDamaged(o, alias, *first, why);
        return false;
    }
    const RunOptions now = OptionsOf(o);
    // The same conflict file's path holding another file: the rows would be
    // checked against other before images than the run's.
    if (was == now && !conflictsHash.empty() && conflictsHash != o.ConflictsHash) {
        std::fprintf(stderr,
                     "vym: --restart of %s into %s refused, nothing applied: the conflict file %s is not the one the "
                     "run of %s, which it would go on from, checked its rows against (replaced since: that file's hash "
                     "was %s, this one's is %s), which would treat them otherwise: put that conflict file back, then "
                     "restart it with: %s\n",
                     XfmShown(o.File).c_str(), alias.c_str(), XfmShown(was.at("--conflicts")).c_str(),
                     first->RunAt.c_str(), conflictsHash.c_str(), o.ConflictsHash.c_str(),
                     RunCommand(run, was, now).c_str());
        return false;
    }
    if (was == now)
        return true;
    std::fprintf(stderr,
                 "vym: --restart of %s into %s refused, nothing applied: the run of %s, which it would go on from, "
                 "applied the rows with %s; this restart gives %s, which would treat them otherwise (%s): restart "
                 "it with: %s\n",
                 XfmShown(o.File).c_str(), alias.c_str(), first->RunAt.c_str(), XfmShown(Shown(was)).c_str(),
                 XfmShown(Shown(now)).c_str(), Differences(was, now).c_str(), RunCommand(run, was, now).c_str());
    return false;
}

void SayRestartDiffers(const ApplyOpts& o, const std::string& alias, const std::vector<RunTable>& run,
                       const std::string& table, const std::string& how)
{
    const RunTable* first = Recorded(run);
    RunOptions was, now = OptionsOf(o);
    std::string why;
    if (first && !RunOptionsOf(run, true, &was, &why)) {
        SayDamaged(o, alias, *first, why);
        return;
    }
    if (!first)
        was = now;
    std::string where;
    if (first && !first->Database.empty())
        where = " (database " + XfmShown(first->Database) + ")";
    // The same options treating the rows otherwise: a compiled object made
    // again since the run, or a record changed by hand; no command of these
    // options goes on.
    const bool rows = how.find(" treated its rows as ") != std::string::npos;
    const std::string command = RunCommand(run, was, now);
    std::string next = ": restart it with: " + command;
    if (rows && was == now && !o.Compiled.empty())
        next = ": the compiled object was made again since the run; restart it with the object the run had (compile "
               "it again as the run's was), or check the target's tables against the file before applying it";
    else if ((rows && was == now) || SameCommand(command))
        next = ": no restart of these options goes on from that run (the alias reaches other tables, or the "
               "journal was changed by hand); a first run would apply the rows it committed again: check the alias, "
               "and the target's tables against the file, before applying it";
    std::fprintf(stderr, "vym: --restart of %s into %s refused, nothing applied: table %s: %s%s%s\n",
                 XfmShown(o.File).c_str(), alias.c_str(), XfmShown(table).c_str(), XfmShown(how).c_str(),
                 where.c_str(), next.c_str());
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
    std::string why;
    if (!RunOptionsOf(run, true, &was, &why)) {
        SayDamaged(o, alias, *first, why);
        return;
    }
    const std::string command = RunCommand(run, was, now);
    const std::string next = SameCommand(command) ? ": check that those tables are there, as the run had them"
                                                  : ": restart it with: " + command;
    std::fprintf(stderr, "vym: the run of %s that --restart goes on from applied %s in %s%s\n", first->RunAt.c_str(),
                 tables.c_str(), alias.c_str(), next.c_str());
}

void SayRunElsewhere(const ApplyOpts& o, const std::string& alias, const std::string& schema,
                     const std::string& words, const std::string& creator)
{
    RunRecord r;
    std::string why;
    const std::string head = "vym: --restart of " + XfmShown(o.File) + " into " + alias +
                             " refused, nothing applied: the run of the file it would go on from is recorded in the "
                             "journal of schema " + XfmShown(schema) + " of this database, which ";
    if (!ReadRunRecord(words, &r, &why) || r.Alias.empty()) {
        // A record of an earlier release names no alias.
        std::fprintf(stderr, "%sthe alias of that run reaches first (its search_path): restart it through the alias "
                             "whose search_path starts with %s\n",
                     head.c_str(), XfmShown(schema).c_str());
        return;
    }
    r.Options.erase(kEarlierOnly);
    r.Options.erase(kConflictsHash);
    RunTable t;
    t.Found = true;
    t.Creator = creator;
    const std::string command =
        RunCommand({t}, r.Options, OptionsOf(o), {VymEdit::Argument(2, r.Alias, o.Valued)});
    std::fprintf(stderr, "%salias %s reaches first (its search_path): restart it through %s with: %s\n", head.c_str(),
                 XfmShown(r.Alias).c_str(), XfmShown(r.Alias).c_str(), command.c_str());
}

void SayFirstRunRefused(const ApplyOpts& o, const std::string& alias, const std::vector<RunTable>& run,
                        const std::string& runAt, int32_t done)
{
    // The command that goes on takes the run's options where its record
    // reads; else the restart itself says what is wrong with the record.
    const RunTable* first = Recorded(run);
    RunOptions was;
    std::string why;
    const std::string command = first && RunOptionsOf(run, true, &was, &why) ? RunCommand(run, was, OptionsOf(o))
                                                                             : GoOnCommand();
    std::fprintf(stderr,
                 "vym: apply of %s into %s without --restart refused, nothing applied: a run of the file interrupted "
                 "at %s committed %d of its rows, which applying it from its first row would apply again (--start-over "
                 "does so, once the target's tables are checked against the file); go on from that run with: %s\n",
                 XfmShown(o.File).c_str(), alias.c_str(), runAt.c_str(), static_cast<int>(done), command.c_str());
}

void SayRunOfCopy(const ApplyOpts& o, const std::string& alias, const std::string& path)
{
    std::error_code ec;
    const bool there = std::filesystem::is_regular_file(path, ec);
    const std::string next =
        there ? "go on from that run under its path with: " +
                    VymCommandWith({VymEdit::Argument(1, path, o.Valued), VymEdit::DropFlag("--start-over"),
                                    VymEdit::Flag("--restart")})
              : "put the file back as " + XfmShown(path) + " and restart it there, or check the target's tables "
                "against the file, then apply it from its first row with --start-over";
    std::fprintf(stderr,
                 "vym: apply of %s into %s refused, nothing applied: a run of the same file (its very bytes) as %s "
                 "was interrupted there after it committed rows, which applying this one from its first row would "
                 "apply again: %s\n",
                 XfmShown(o.File).c_str(), alias.c_str(), XfmShown(path).c_str(), next.c_str());
}

bool RunUsedObject(const std::vector<RunTable>& run, const std::string& path)
{
    const RunTable* first = Recorded(run);
    RunRecord r;
    std::string why;
    if (!first || !ReadRunRecord(first->Words, &r, &why) || !r.Options.count("--compiled"))
        return false;
    ApplyOpts o;
    o.Compiled = path;
    return OptionsOf(o).at("--compiled") == r.Options.at("--compiled");
}

std::string GoOnCommand(bool pastErrors)
{
    std::vector<VymEdit> edits = {VymEdit::DropFlag("--validate-only"), VymEdit::DropFlag("--start-over"),
                                  VymEdit::Flag("--restart")};
    if (pastErrors)
        edits.push_back(VymEdit::Drop("--error-limit"));
    return VymCommandWith(edits);
}
