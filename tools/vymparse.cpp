// vymparse - the command line rules of vym and ixbuild (see vymparse.h).
#include "vymparse.h"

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

enum class NumRead { Number, NotNumber, Overflow };

// `text` as a number of the option's kind: a whole number (as the
// conversion reads one: decimal, 0x hexadecimal or 0 octal) or a real one.
// A whole number past every integer type is read, as Overflow.
NumRead ReadNumber(const std::string& text, bool whole, long double* out)
{
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])))
        return NumRead::NotNumber;
    char* end = nullptr;
    errno = 0;
    if (whole)
        *out = text[0] == '-' ? static_cast<long double>(std::strtoll(text.c_str(), &end, 0))
                              : static_cast<long double>(std::strtoull(text.c_str(), &end, 0));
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
    return at->get_subcommands([](const CLI::App*) { return true; }).empty() ? nullptr : at;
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
