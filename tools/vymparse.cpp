// vymparse - the command line rules of vym and ixbuild (see vymparse.h).
#include "vymparse.h"

#include "../common/kqtinput.h"
#include "../fileio/dalcommit.h"
#include "../fileio/dalwrite.h"
#include "vymstores.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ios>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

// ---- numeric options ---------------------------------------------------------
//
// One rule for every numeric option and argument: each carries a range check
// (CLI::Range with both ends, the upper one its variable's largest value
// where the option names none), and that check, run before the conversion,
// refuses whatever is not a number of the option's kind in that range with
// the usage code of a wrong value type (104), naming the option and the
// range: an empty value, a word, a fraction for a whole number, a negative
// or too large number and one past any integer type. Only a number in the
// range reaches the conversion: it never takes "" as 0 nor wraps a negative
// number into an unsigned one.

namespace {

struct NumRange {
    long double Min, Max;
    bool MinExcluded;       // PositiveNumber: above Min
};

// The range a check stands for; false when it is not a range check.
bool RangeOf(const CLI::Validator& v, NumRange* r)
{
    // NonNegativeNumber and PositiveNumber are described by those words, an
    // unnamed CLI::Range as "TYPE in [MIN - MAX]".
    const std::string& name = v.get_name();
    const std::string d = v.get_description();
    if (name.empty() && (d == "NONNEGATIVE" || d == "POSITIVE")) {
        *r = {0, std::numeric_limits<long double>::max(), d == "POSITIVE"};
        return true;
    }
    const size_t open = d.find(" in [");
    const size_t dash = open == std::string::npos ? open : d.find(" - ", open);
    if (!name.empty() || dash == std::string::npos || d.back() != ']')
        return false;
    char* end = nullptr;
    const std::string lo = d.substr(open + 5, dash - open - 5), hi = d.substr(dash + 3, d.size() - dash - 4);
    r->Min = std::strtold(lo.c_str(), &end);
    if (*end)
        return false;
    r->Max = std::strtold(hi.c_str(), &end);
    r->MinExcluded = false;
    return *end == '\0';
}

enum class NumRead { Number, NotNumber, NotDecimal, Overflow };

// True when `text` is written in another base than ten: a hexadecimal 0x
// or binary 0b prefix, or a whole number's leading 0 (octal to the
// conversion, so 010 would be 8).
bool NotDecimal(const std::string& text, bool whole)
{
    const size_t at = text[0] == '-' || text[0] == '+' ? 1 : 0;
    if (text.size() < at + 2 || text[at] != '0')
        return false;
    const char next = static_cast<char>(std::tolower(static_cast<unsigned char>(text[at + 1])));
    return next == 'x' || next == 'b' || next == 'o' || (whole && std::isdigit(static_cast<unsigned char>(next)));
}

// `text` as a number of the option's kind, written in decimal: a whole
// number or a real one. A whole number past every integer type is read,
// as Overflow.
NumRead ReadNumber(const std::string& text, bool whole, long double* out)
{
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])))
        return NumRead::NotNumber;
    if (NotDecimal(text, whole))
        return NumRead::NotDecimal;
    // Only digits, a sign and (for a real number) a point and an exponent:
    // no "inf", "nan" nor hexadecimal reals.
    if (text.find_first_not_of(whole ? "+-0123456789" : "+-0123456789.eE") != std::string::npos)
        return NumRead::NotNumber;
    char* end = nullptr;
    errno = 0;
    if (whole)
        *out = text[0] == '-' ? static_cast<long double>(std::strtoll(text.c_str(), &end, 10))
                              : static_cast<long double>(std::strtoull(text.c_str(), &end, 10));
    else
        *out = std::strtold(text.c_str(), &end);
    if (*end != '\0')
        return NumRead::NotNumber;
    return errno == ERANGE ? NumRead::Overflow : NumRead::Number;
}

std::string NumText(long double v, bool whole)
{
    char buf[64];
    if (whole)
        std::snprintf(buf, sizeof buf, "%.0Lf", v);
    else
        std::snprintf(buf, sizeof buf, "%Lg", v);
    return buf;
}

// The readable form of a range: "0 to 255", "more than 0".
std::string RangeText(const NumRange& r, bool whole)
{
    const bool open = r.Max == std::numeric_limits<long double>::max();
    if (r.MinExcluded && whole)
        return NumText(std::floor(r.Min) + 1, true) + (open ? " or more" : " to " + NumText(r.Max, true));
    if (r.MinExcluded)
        return "more than " + NumText(r.Min, false) + (open ? "" : " and at most " + NumText(r.Max, false));
    return NumText(r.Min, whole) + (open ? " or more" : " to " + NumText(r.Max, whole));
}

// Why `text` is no value of an option of range `r`; "" when it is one.
std::string NumFault(const std::string& text, const NumRange& r, bool whole)
{
    long double n = 0;
    switch (ReadNumber(text, whole, &n)) {
    case NumRead::NotNumber:
        if (text.empty())
            return "an empty value is not a number: " + RangeText(r, whole);
        return text + " is not " + (whole ? "a whole number: " : "a number: ") + RangeText(r, whole);
    case NumRead::NotDecimal:
        return text + " is not written in decimal (no leading 0, 0x or 0b): " + RangeText(r, whole);
    case NumRead::Overflow:
        return text + " is out of range: " + RangeText(r, whole);
    case NumRead::Number:
        break;
    }
    const bool below = r.MinExcluded ? n <= r.Min : n < r.Min;
    return below || n > r.Max ? text + " is out of range: " + RangeText(r, whole) : std::string();
}

void NumericOption(CLI::Option* opt)
{
    // The kind, then ":" and the checks' descriptions.
    const std::string full = opt->get_type_name();
    const std::string type = full.substr(0, full.find(':'));
    if (type != "INT" && type != "UINT" && type != "FLOAT")
        return;
    const bool whole = type != "FLOAT";
    const std::string name = opt->get_name();
    for (int i = 0;; ++i) {
        CLI::Validator* v = nullptr;
        try {
            v = opt->get_validator(i);
        } catch (const CLI::OptionNotFound&) {
            // An option that names no range takes any number its kind can
            // hold; the conversion refuses what its variable cannot.
            if (type == "UINT")
                opt->check(CLI::Range(uint64_t{0}, UINT64_MAX));
            else
                opt->check(CLI::Range(INT64_MIN, INT64_MAX));
            return NumericOption(opt);
        }
        NumRange r{};
        if (!RangeOf(*v, &r))
            continue;
        v->operation([r, whole, name](std::string& text) {
            const std::string fault = NumFault(text, r, whole);
            if (!fault.empty())
                throw CLI::ConversionError(name + ": " + fault);
            return std::string();
        });
        // Help shows the range as the messages say it.
        v->description(RangeText(r, whole));
        return;
    }
}

void NumericOptions(CLI::App* app)
{
    for (CLI::Option* opt : app->get_options())
        NumericOption(opt);
    for (CLI::App* sub : app->get_subcommands([](CLI::App*) { return true; }))
        NumericOptions(sub);
}

// ---- kinds -------------------------------------------------------------------

struct Declared {
    CLI::Option* Opt = nullptr;
    VymKind Kind = VymKind::Text;
    std::string OutputWhen;   // the option that makes this FILE an output
    std::string MatchOf;      // the option whose values this one's must name
    char MatchCut = 0;
    bool Distinct = false;
    char DistinctCut = 0;
    std::string Noun;         // how a refusal names a file read
    bool ByCommand = false;   // the file rules left to the command (VymCheckedByCommand)
};

// The declarations of the command line being built; VymParseRules takes
// them into the commands' checks (a batch builds many command lines).
thread_local std::vector<Declared> g_declared;
VymOutputRule g_outputRule = nullptr;
VymSwapProposal g_swapProposal = nullptr;

Declared& DeclaredOf(CLI::Option* opt)
{
    for (Declared& d : g_declared)
        if (d.Opt == opt)
            return d;
    g_declared.push_back({});
    g_declared.back().Opt = opt;
    return g_declared.back();
}

// A refusal already said in words (an input or output refused): exit 1,
// no usage hint after it.
class VymRefused : public CLI::ParseError {
  public:
    explicit VymRefused(const std::string& msg) : CLI::ParseError("VymRefused", msg, kExitFault) {}
};

// What an empty value of `kind` is to be replaced by, in the refusal.
const char* KindWanted(VymKind kind)
{
    switch (kind) {
    case VymKind::File:
    case VymKind::Stream:
    case VymKind::Database:
        return "name the file to read";
    case VymKind::Output:
        return "name the file to write";
    case VymKind::TablesOut:
        return "name the tables, then the file to write";
    case VymKind::Folder:
        return "name a folder";
    case VymKind::Table:
        return "give CREATOR.NAME or NAME";
    case VymKind::Pattern:
        return "give a pattern (% for every one)";
    case VymKind::Choice:
        return "give one of its values";
    default:
        return "give a value";
    }
}

// "vym file write" for the command `app` of `program`: the words after the program.
std::string CommandWords(const CLI::App* app)
{
    std::string path;
    for (; app && app->get_parent(); app = app->get_parent())
        path = app->get_name() + (path.empty() ? "" : " " + path);
    return path;
}

bool Given(const CLI::App* app, const std::string& name)
{
    const CLI::Option* o = const_cast<CLI::App*>(app)->get_option_no_throw(name);
    return o && o->count() > 0;
}

bool HelpAsked(const CLI::App* app)
{
    for (; app; app = app->get_parent())
        if (app->get_help_ptr() && app->get_help_ptr()->count() > 0)
            return true;
    return false;
}

bool IsInput(VymKind k)
{
    return k == VymKind::File || k == VymKind::Stream || k == VymKind::Database;
}

// The file `path` a command reads as `kind`, looked at (never opened: a
// FIFO's producer writes once) through the input gate's words; "" when it
// may be read.
std::string InputProblem(const std::string& path, VymKind kind)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return KqtOpenFailure(path, errno);
    const KqtInputUse use = kind == VymKind::Stream     ? KqtInputUse::Stream
                            : kind == VymKind::Database ? KqtInputUse::Database
                                                        : KqtInputUse::Positioned;
    int err = 0;
    std::string why = KqtInputKindProblem(st.st_mode, use, &err);
    if (why.empty() && faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) != 0)
        why = KqtOpenFailure(path, errno);
    return why;
}

std::string DefaultOutputRule(const VymOutputAsk& a)
{
    std::string why = VymStoreRefused(a.Path, VymDefaultHome());
    if (why.empty())
        why = DalOutputRefused(a.Path, a.Inputs, a.Force);
    return why.empty() ? "" : a.Program + ": " + a.Command + ": " + a.Path + " " + why + ": refused, nothing written";
}

struct Check {
    const CLI::App* App;
    std::string Program;
    std::vector<Declared> Rules;   // in the order of the command's options
};

[[noreturn]] void Refuse(const Check& c, const std::string& opt, const std::string& path, const std::string& why)
{
    const std::string command = CommandWords(c.App);
    throw VymRefused(c.Program + ": " + (command.empty() ? "" : command + ": ") + opt + " " + path + " " + why);
}

// Whether the segmented write of `out` gives one of its earlier segments
// the name `seg` (its folder, "STEM_N.EXT"), whether or not either is there.
bool SegmentOf(const std::string& seg, const std::string& out)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    auto folder = [&ec](const std::string& p) { return fs::weakly_canonical(fs::absolute(p, ec).parent_path(), ec); };
    return DalSegmentNameOf(fs::path(seg).filename().string(), fs::path(out).filename().string()) &&
           folder(seg) == folder(out);
}

// `path` is refused when it is another of the command's outputs, or, the
// outputs being segmented, when it is a segment name of one of them or one
// of them is a segment name of it: either write would replace the other.
void OutputsClash(const Check& c, const Declared& d, const std::string& path,
                  const std::vector<std::pair<std::string, std::string>>& outputs)
{
    const bool segmented = Given(c.App, "--segmented");
    for (const auto& [name, other] : outputs) {
        const std::string as = name + " (" + other + ")";
        if (DalSameFile(path, other))
            Refuse(c, d.Opt->get_name(), path, "is also the command's output " + as + ": name another file, nothing written");
        if (segmented && SegmentOf(path, other))
            Refuse(c, d.Opt->get_name(), path, "is a segment's name of the command's output " + as +
                                                   ", which would write over it: name another file, nothing written");
        if (segmented && SegmentOf(other, path))
            Refuse(c, d.Opt->get_name(), path, "would write a segment over the command's output " + as +
                                                   ": name another file, nothing written");
    }
}

void OutputRule(const Check& c, const Declared& d, const std::string& path, const std::vector<std::string>& inputs,
                std::vector<std::pair<std::string, std::string>>* outputs)
{
    OutputsClash(c, d, path, *outputs);
    VymOutputAsk ask;
    ask.Program = c.Program;
    ask.Command = CommandWords(c.App);
    ask.Path = path;
    ask.Option = d.Opt->get_positional() ? "" : d.Opt->get_name();
    ask.Inputs = inputs;
    ask.Force = Given(c.App, "--force");
    ask.Segmented = Given(c.App, "--segmented");
    if (g_outputRule) {
        if (!g_outputRule(ask))
            throw VymRefused("");
    } else if (std::string why = DefaultOutputRule(ask); !why.empty()) {
        throw VymRefused(why);
    }
    outputs->push_back({d.Opt->get_name(), path});
}

// When another argument of the command names the file a refused FILE
// argument should: the arguments were given the other way round, said with
// the command's usage.
std::string SwappedHint(const Check& c, const CLI::Option* refused, VymKind kind)
{
    if (!refused->get_positional())
        return "";
    std::string usage = c.Program + " " + CommandWords(c.App), file;
    for (const Declared& d : c.Rules) {
        if (!d.Opt->get_positional())
            continue;
        std::string word = d.Opt->get_name();
        std::transform(word.begin(), word.end(), word.begin(), [](unsigned char ch) { return std::toupper(ch); });
        usage += " " + word;
        if (d.Opt != refused && !IsInput(d.Kind) && d.Opt->count() > 0 && InputProblem(d.Opt->results()[0], kind).empty())
            file = d.Opt->results()[0];
    }
    if (file.empty())
        return "";
    std::string hint = "\n" + c.Program + ": " + file + " is a file: the arguments go the other way round: " + usage;
    if (g_swapProposal && refused->count() > 0)
        hint += ", as with: " + g_swapProposal(file, refused->results()[0]);
    return hint;
}

std::string KeyOf(const std::string& v, char cut)
{
    return cut ? v.substr(0, v.find(cut)) : v;
}

// The usage rules of the command's values (`files` false: an empty value,
// a table without its name, names between options), run as its options are
// read; or (true) those of the files and folders they name, run once the
// command line is known whole (a missing option or one without the option
// it needs said first), before the command's callback.
void RunChecks(const Check& c, bool files)
{
    if (!c.App->parsed() || HelpAsked(c.App))
        return;
    auto kindOf = [&](const Declared& d) {
        return !d.OutputWhen.empty() && Given(c.App, d.OutputWhen) ? VymKind::Output : d.Kind;
    };
    std::vector<std::string> inputs;
    for (const Declared& d : c.Rules)
        if (IsInput(kindOf(d)))
            for (const std::string& v : d.Opt->results())
                inputs.push_back(v);
    std::vector<std::pair<std::string, std::string>> outputs;
    for (const Declared& d : c.Rules) {
        if (d.Opt->count() == 0)
            continue;
        const VymKind kind = kindOf(d);
        const std::string name = d.Opt->get_name();
        const std::vector<std::string>& values = d.Opt->results();
        for (size_t i = 0; i < values.size(); ++i) {
            const std::string& v = values[i];
            if (!files && v.empty()) {
                if (kind == VymKind::DDName)
                    continue;
                throw CLI::ValidationError(name, std::string("an empty value is refused: ") + KindWanted(kind));
            }
            if (!files && v.find_first_not_of(" \t\n\r\f\v") == std::string::npos)
                throw CLI::ValidationError(name, std::string("a value of blanks only is refused as empty: ") +
                                                     KindWanted(kind));
            const bool table = kind == VymKind::Table || (kind == VymKind::TablesOut && i + 1 < values.size());
            // A file's name taken from an option after it (`--compile --force`).
            const bool file = IsInput(kind) || kind == VymKind::Output || kind == VymKind::Folder ||
                              (kind == VymKind::TablesOut && i + 1 == values.size());
            if (!files && file && v.size() > 1 && v[0] == '-')
                throw CLI::ValidationError(name, v + " reads as an option, not a file: name the file (./" + v +
                                                     " for a file so named)");
            if (!files && table && v.back() == '.')
                throw CLI::ValidationError(name, v + " names no table: give CREATOR.NAME or NAME (the name after the "
                                                     "dot is empty)");
            if (!files || v.empty())
                continue;
            if (d.ByCommand) {
                // Checked by its command, but another output naming the
                // same file is refused as that, before it is said to exist.
                if (kind == VymKind::Output) {
                    OutputsClash(c, d, v, outputs);
                    outputs.push_back({name, v});
                }
                continue;
            }
            if (IsInput(kind))
                if (std::string why = InputProblem(v, kind); !why.empty())
                    Refuse(c, d.Noun.empty() ? name : d.Noun, v, "cannot be read: " + why + SwappedHint(c, d.Opt, kind));
            if (kind == VymKind::Output || (kind == VymKind::TablesOut && i + 1 == values.size()))
                OutputRule(c, d, v, inputs, &outputs);
            struct stat st;
            if (kind == VymKind::Folder && stat(v.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
                Refuse(c, name, v, std::string("is no folder: it is ") + KqtKindText(st.st_mode));
        }
        if (files)
            continue;
        if (!d.MatchOf.empty()) {
            const CLI::Option* other = const_cast<CLI::App*>(c.App)->get_option_no_throw(d.MatchOf);
            std::vector<std::string> keys;
            for (const std::string& o : other ? other->results() : std::vector<std::string>())
                keys.push_back(KeyOf(o, d.MatchCut));
            for (const std::string& v : values)
                if (std::find(keys.begin(), keys.end(), v) == keys.end()) {
                    std::string named;
                    for (const std::string& k : keys)
                        named += (named.empty() ? "" : ", ") + k;
                    throw CLI::ValidationError(name, v + " names no " + d.MatchOf + " (" +
                                                         (named.empty() ? "none is given" : "given: " + named) + ")");
                }
        }
        if (d.Distinct)
            for (size_t i = 0; i < values.size(); ++i)
                for (size_t j = 0; j < i; ++j)
                    if (KeyOf(values[i], d.DistinctCut) == KeyOf(values[j], d.DistinctCut))
                        throw CLI::ValidationError(name, KeyOf(values[i], d.DistinctCut) +
                                                             " is given twice: each must have a name of its own");
    }
}

bool IsNumeric(const CLI::Option* opt)
{
    const std::string full = opt->get_type_name();
    const std::string type = full.substr(0, full.find(':'));
    return type == "INT" || type == "UINT" || type == "FLOAT";
}

// Takes the declarations of `app`'s options into a check run once its
// options are read (a hidden option run last of them), and its commands'.
void KindChecks(CLI::App* app, const std::string& program)
{
    Check check{app, program, {}};
    for (CLI::Option* opt : app->get_options()) {
        if (opt->get_expected_max() == 0 || IsNumeric(opt))
            continue;   // a flag, or a number (its range checked above)
        auto d = std::find_if(g_declared.begin(), g_declared.end(), [&](const Declared& x) { return x.Opt == opt; });
        if (d == g_declared.end())
            throw std::logic_error(program + " " + CommandWords(app) + " " + opt->get_name() +
                                   ": no kind is declared for it");
        check.Rules.push_back(*d);
    }
    for (CLI::App* sub : app->get_subcommands([](CLI::App* s) { return !s->get_name().empty(); }))
        KindChecks(sub, program);
    if (check.Rules.empty())
        return;
    // The usage rules as the options are read (a hidden option, last of the
    // command's, run whether given or not); the program's own options
    // (--home) are checked whole there, before any command runs.
    const bool top = app->get_parent() == nullptr;
    app->add_option_function<std::string>("--vym-kinds", [check, top](const std::string&) {
           RunChecks(check, false);
           if (top)
               RunChecks(check, true);
       })
        ->group("")
        ->force_callback()
        ->configurable(false);
    if (top)
        return;
    // The files once the requirements are met: a hidden option group's
    // callback runs after them and before the command's own.
    CLI::Option_group* files = app->add_option_group("");
    files->add_option_function<std::string>("--vym-kinds-files", [](const std::string&) {})
        ->group("")
        ->force_callback()
        ->configurable(false);
    files->callback([check] { RunChecks(check, true); });
}

}  // namespace

const char* VymKindName(VymKind kind)
{
    switch (kind) {
    case VymKind::File:
    case VymKind::Stream:
    case VymKind::Database:
        return "FILE";
    case VymKind::Output:
        return "OUT";
    case VymKind::Folder:
        return "DIR";
    case VymKind::Name:
        return "NAME";
    case VymKind::DDName:
        return "DDNAME";
    case VymKind::Table:
        return "TABLE";
    case VymKind::TablesOut:
        return "TABLE...OUT";
    case VymKind::Pattern:
        return "PATTERN";
    case VymKind::Text:
        return "TEXT";
    case VymKind::Choice:
        return "CHOICE";
    }
    return "TEXT";
}

CLI::Option* VymDeclare(CLI::Option* opt, VymKind kind)
{
    DeclaredOf(opt).Kind = kind;
    return opt->type_name(VymKindName(kind));
}

CLI::Option* VymInputFile(CLI::Option* opt, VymKind kind, const std::string& noun)
{
    DeclaredOf(opt).Noun = noun;
    return VymDeclare(opt, kind);
}

CLI::Option* VymChoice(CLI::Option* opt, const std::vector<std::string>& values, bool anyCase)
{
    return VymDeclare(opt, VymKind::Choice)->check(anyCase ? CLI::IsMember(values, CLI::ignore_case) : CLI::IsMember(values));
}

CLI::Option* VymOutputWhen(CLI::Option* opt, const std::string& other)
{
    DeclaredOf(opt).OutputWhen = other;
    return opt;
}

CLI::Option* VymMatches(CLI::Option* opt, const std::string& other, char cut)
{
    Declared& d = DeclaredOf(opt);
    d.MatchOf = other;
    d.MatchCut = cut;
    return opt;
}

CLI::Option* VymCheckedByCommand(CLI::Option* opt)
{
    DeclaredOf(opt).ByCommand = true;
    return opt;
}

CLI::Option* VymDistinct(CLI::Option* opt, char cut)
{
    Declared& d = DeclaredOf(opt);
    d.Distinct = true;
    d.DistinctCut = cut;
    return opt;
}

void VymSetOutputRule(VymOutputRule rule)
{
    g_outputRule = rule;
}

void VymSetSwapProposal(VymSwapProposal propose)
{
    g_swapProposal = propose;
}

namespace {

// ---- commands and failures ---------------------------------------------------

// The command the command line reached: the last one chosen, else `app`.
const CLI::App* Reached(const CLI::App& app)
{
    const CLI::App* at = &app;
    while (!at->get_subcommands().empty())
        at = at->get_subcommands().front();
    return at;
}

// The command group the command line stopped in without choosing one of its
// commands (`vym catalog`, `vym catalgo`), or null.
const CLI::App* GroupWithoutCommand(const CLI::App& app)
{
    const CLI::App* at = Reached(app);
    // Its option groups (unnamed) are no commands.
    return at->get_subcommands([](const CLI::App* s) { return !s->get_name().empty(); }).empty() ? nullptr : at;
}

// "vym catalog" for the group `app` of `program`.
std::string CommandPath(const CLI::App* app, const std::string& program)
{
    std::string path;
    for (; app->get_parent(); app = app->get_parent())
        path = " " + app->get_name() + path;
    return program + path;
}

// Says which word is no command of `group` (or that it needs one) and lists
// its commands; the usage exit code.
int ReportNoCommand(const CLI::App& app, const CLI::App* group, const std::string& program)
{
    std::string word;
    for (const std::string& arg : app.remaining(true)) {
        if (!arg.empty() && arg[0] != '-') {
            word = arg;
            break;
        }
    }
    const std::string path = CommandPath(group, program);
    if (word.empty())
        std::fprintf(stderr, "%s: %s needs a command\n", program.c_str(), path.c_str());
    else
        std::fprintf(stderr, "%s: unknown command %s\n", program.c_str(), word.c_str());
    std::vector<const CLI::App*> commands =
        group->get_subcommands([](const CLI::App* c) { return !c->get_name().empty() && !c->get_disabled(); });
    std::sort(commands.begin(), commands.end(),
              [](const CLI::App* a, const CLI::App* b) { return a->get_name() < b->get_name(); });
    size_t width = 0;
    for (const CLI::App* c : commands)
        width = std::max(width, c->get_name().size());
    std::fprintf(stderr, "commands of %s:\n", path.c_str());
    for (const CLI::App* c : commands)
        std::fprintf(stderr, "  %-*s  %s\n", static_cast<int>(width), c->get_name().c_str(),
                     c->get_description().c_str());
    std::fprintf(stderr, "%s COMMAND --help shows a command's arguments and options.\n", path.c_str());
    return word.empty() ? kExitMissing : kExitExtra;
}

// A command line CLI11 refuses, said as `program` says its other failures;
// an option before the command it belongs to says where it goes.
std::string UsageMessage(const CLI::Error& e, const std::string& program)
{
    if (e.get_name() == "VymRefused")   // said in full, or already by the output rule
        return *e.what() ? std::string(e.what()) + "\n" : std::string();
    std::string text = program + ": " + e.what() + "\n";
    // An option at the end without its value: CLI11 says "--home: 1
    // required TEXT missing".
    const std::string what = e.what();
    const size_t colon = what.find(": ");
    if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::ArgumentMismatch) && colon != std::string::npos &&
        what.compare(colon, 13, ": 1 required ") == 0 && what.size() > 8 &&
        what.compare(what.size() - 8, 8, " missing") == 0)
        text = program + ": " + what.substr(0, colon) + " needs a value\n";
    const std::string extra = "The following argument was not expected: -";
    if (e.get_exit_code() == kExitExtra && text.find(extra) != std::string::npos)
        text += program + ": a command's options go after the command: " + program +
                " COMMAND ARGUMENTS... OPTIONS\n";
    return text + "Run with --help for more information.\n";
}

// The reason of a failed stream operation: what it failed to do, and the
// system's reason where it gave one (a stream that only went bad has none).
std::string StreamFailure(const std::ios_base::failure& e)
{
    // What the stream did, before the ": " and the system's words.
    const std::string what = e.what(), did = what.substr(0, what.find(": "));
    const char* done = did.find("read") != std::string::npos    ? "read"
                       : did.find("writ") != std::string::npos ? "written"
                                                               : "read or written";
    std::string why = std::string("a file could not be ") + done;
    if (e.code().category() != std::iostream_category())
        why += ": " + e.code().message();
    return why;
}

// The exception being handled, in words: the library's own texts name its
// functions ("basic_filebuf::underflow"), which say nothing to a user.
std::string ExceptionInWords()
{
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return "the memory ran out";
    } catch (const std::filesystem::filesystem_error& e) {
        const std::string path = e.path1().empty() ? std::string() : e.path1().string() + ": ";
        return path + e.code().message();
    } catch (const std::ios_base::failure& e) {
        return StreamFailure(e);
    } catch (const std::system_error& e) {
        return e.code().message();
    } catch (const std::length_error&) {
        return "a value grew past the largest size it can have";
    } catch (const std::logic_error& e) {
        return std::string("an internal check failed (") + e.what() + ")";
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "an exception of an unknown kind";
    }
}

}  // namespace

void VymParseRules(CLI::App& app, const std::string& program)
{
    NumericOptions(&app);
    try {
        KindChecks(&app, program);
    } catch (...) {
        g_declared.clear();
        throw;
    }
    g_declared.clear();
    app.require_subcommand(1);
    app.failure_message([program](const CLI::App*, const CLI::Error& e) { return UsageMessage(e, program); });
}

int VymParseFault(CLI::App& app, const std::string& program, const CLI::ParseError& e)
{
    // A mistyped or missing command: CLI11 would only say that a subcommand
    // is required. Any other fault (`vym --home`, whose value is missing)
    // is said as it is, before the missing command.
    const int fault = e.get_exit_code();
    const bool commandFault = fault == kExitMissing || fault == kExitExtra;
    const CLI::App* group = commandFault ? GroupWithoutCommand(app) : nullptr;
    return group ? ReportNoCommand(app, group, program) : app.exit(e);
}

int VymCommandFailed(const CLI::App& app, const std::string& program)
{
    const std::string why = ExceptionInWords();
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s failed: %s\n", program.c_str(), CommandPath(Reached(app), program).c_str(),
                 why.c_str());
    return kExitFault;
}
