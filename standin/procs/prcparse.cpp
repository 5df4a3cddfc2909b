// prcparse - the call forms of the families: Oracle anonymous blocks, SQL
// Server ODBC call escapes, Sybase procedure names, Informix EXECUTE
// PROCEDURE; rendering of installed call texts and their comparison.
#include "prcint.h"

#include <cctype>

namespace vymprocs {

namespace {

bool NameChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#' || c == '.';
}

size_t SkipBlanks(const std::string& s, size_t at)
{
    while (at < s.size() && s[at] == ' ')
        ++at;
    return at;
}

bool Expect(const std::string& s, size_t* at, const char* word)
{
    size_t n = std::char_traits<char>::length(word);
    if (s.compare(*at, n, word) != 0)
        return false;
    *at += n;
    return true;
}

// A name of NameChar characters from `at`.
std::string TakeName(const std::string& s, size_t* at)
{
    size_t from = *at;
    while (*at < s.size() && NameChar(s[*at]))
        ++*at;
    return s.substr(from, *at - from);
}

// Splits "owner.NAME" (or, for the families that have them, the system
// procedures' "sp_NAME") into its parts.
bool SplitOwner(const std::string& full, bool spForm, CallText* out, std::string* why)
{
    size_t dot = full.find('.');
    if (dot != std::string::npos) {
        out->owner = full.substr(0, dot);
        out->name = full.substr(dot + 1);
    } else if (spForm && full.compare(0, 3, "sp_") == 0) {
        out->owner = "sp_";
        out->name = full.substr(3);
    } else {
        *why = "no owner before the procedure name \"" + full + "\"";
        return false;
    }
    if (out->name.empty()) {
        *why = "no procedure name after the owner";
        return false;
    }
    return true;
}

// "(?,?,...)" from `at`: the number of markers; an empty list is 0.
bool TakeMarkers(const std::string& s, size_t* at, int* markers, std::string* why)
{
    *markers = 0;
    if (!Expect(s, at, "("))
        return true;
    if (Expect(s, at, ")"))
        return true;
    for (;;) {
        if (!Expect(s, at, "?")) {
            *why = "a parameter marker is not \"?\" at column " + std::to_string(*at + 1);
            return false;
        }
        ++*markers;
        if (Expect(s, at, ")"))
            return true;
        if (!Expect(s, at, ",")) {
            *why = "\",\" or \")\" expected at column " + std::to_string(*at + 1);
            return false;
        }
    }
}

// BEGIN owner.PACKAGE.PROCEDURE(:Bind,...); END;
bool ParseOracle(const std::string& s, CallText* out, std::string* why)
{
    size_t at = SkipBlanks(s, 0);
    if (!Expect(s, &at, "BEGIN"))
        return true;   // not a block: a plain statement
    out->call = true;
    at = SkipBlanks(s, at);
    if (!SplitOwner(TakeName(s, &at), false, out, why))
        return false;
    if (!Expect(s, &at, "(")) {
        *why = "\"(\" expected after " + out->name;
        return false;
    }
    for (;;) {
        // Blanks may stand between binds (the installed text holds them exactly).
        at = SkipBlanks(s, at);
        if (!Expect(s, &at, ":")) {
            *why = "a bind does not start with \":\" at column " + std::to_string(at + 1);
            return false;
        }
        std::string bind = TakeName(s, &at);
        if (bind.empty()) {
            *why = "an empty bind name at column " + std::to_string(at + 1);
            return false;
        }
        out->binds.push_back(bind);
        if (Expect(s, &at, ")"))
            break;
        if (!Expect(s, &at, ",")) {
            *why = "\",\" or \")\" expected at column " + std::to_string(at + 1);
            return false;
        }
    }
    bool semicolon = Expect(s, &at, ";");
    at = SkipBlanks(s, at);
    if (!semicolon || !Expect(s, &at, "END;") || SkipBlanks(s, at) != s.size()) {
        *why = "the block does not end with \"); END;\"";
        return false;
    }
    return true;
}

// {call owner.NAME(?,...)} or {call sp_NAME(...)}
bool ParseSqlServer(const std::string& s, CallText* out, std::string* why)
{
    size_t at = SkipBlanks(s, 0);
    if (!Expect(s, &at, "{call "))
        return true;
    out->call = true;
    if (!SplitOwner(TakeName(s, &at), true, out, why) || !TakeMarkers(s, &at, &out->markers, why))
        return false;
    if (!Expect(s, &at, "}") || at != s.size()) {
        *why = "the call does not end with \"}\"";
        return false;
    }
    return true;
}

// owner.NAME or sp_NAME: the inputs are bound by name.
bool ParseSybase(const std::string& s, CallText* out, std::string* why)
{
    size_t at = SkipBlanks(s, 0);
    std::string full = TakeName(s, &at);
    if (full.empty() || SkipBlanks(s, at) != s.size())
        return true;   // more than a name: a plain statement
    out->call = true;
    return SplitOwner(full, true, out, why);
}

// EXECUTE PROCEDURE "owner".NAME(?,...); the owner's quote may follow the
// keyword directly (the driver ends owners in column 27).
bool ParseInformix(const std::string& s, CallText* out, std::string* why)
{
    size_t at = SkipBlanks(s, 0);
    if (!Expect(s, &at, "EXECUTE PROCEDURE") || (at < s.size() && s[at] != ' ' && s[at] != '"'))
        return true;
    at = SkipBlanks(s, at);
    out->call = true;
    if (!Expect(s, &at, "\"")) {
        *why = "the owner is not in double quotes";
        return false;
    }
    size_t close = s.find('"', at);
    if (close == std::string::npos) {
        *why = "the owner's quote is not closed";
        return false;
    }
    out->owner = s.substr(at, close - at);
    at = close + 1;
    if (!Expect(s, &at, ".")) {
        *why = "\".\" expected after the owner";
        return false;
    }
    out->name = TakeName(s, &at);
    if (out->name.empty()) {
        *why = "no procedure name after the owner";
        return false;
    }
    if (at >= s.size() || s[at] != '(') {
        *why = "\"(\" expected after " + out->name;
        return false;
    }
    if (!TakeMarkers(s, &at, &out->markers, why))
        return false;
    if (at != s.size()) {
        *why = "text after the parameter list";
        return false;
    }
    return true;
}

// A short piece of `s` from `at`, for messages.
std::string Piece(const std::string& s, size_t at)
{
    if (at >= s.size())
        return "(end)";
    std::string p = s.substr(at, 12);
    return "\"" + p + "\"";
}

}  // namespace

bool SafeOwner(const std::string& owner)
{
    if (owner.empty() || owner.size() > 30)
        return false;
    for (char c : owner)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '$' && c != '#')
            return false;
    return true;
}

bool ParseCall(char family, const std::string& text, CallText* out, std::string* why)
{
    *out = CallText{};
    switch (family) {
    case 'O': return ParseOracle(text, out, why);
    case 'G': return ParseSqlServer(text, out, why);
    case 'S': return ParseSybase(text, out, why);
    case 'I': return ParseInformix(text, out, why);
    default: *why = std::string("no call form for DBMSType '") + family + "'"; return false;
    }
}

std::string RenderText(const std::string& tmpl, const std::string& owner)
{
    std::string out;
    for (size_t at = 0; at < tmpl.size();) {
        if (tmpl.compare(at, 10, "{{OWNER}}.") == 0 && owner == "sp_") {
            out += "sp_";   // system procedures: sp_NAME
            at += 10;
        } else if (tmpl.compare(at, 9, "{{OWNER}}") == 0) {
            out += owner;
            at += 9;
        } else if (tmpl.compare(at, 11, "{{CALL:36}}") == 0) {
            // The SQL Server list form: "{call owner" right-aligned in 36
            // columns; the owner "sp_" runs into the name in place of the '.'.
            at += 11;
            if (owner == "sp_" && at < tmpl.size() && tmpl[at] == '.') {
                out += std::string(28, ' ') + "{call sp_";
                ++at;
            } else {
                out += std::string(owner.size() < 30 ? 30 - owner.size() : 0, ' ') + "{call " + owner;
            }
        } else if (tmpl.compare(at, 12, "{{OWNER:30}}") == 0) {
            // The Sybase list form: the owner right-aligned in 30 columns;
            // the owner "sp_" one column further, in place of the '.'.
            at += 12;
            if (owner == "sp_" && at < tmpl.size() && tmpl[at] == '.') {
                out += std::string(28, ' ') + "sp_";
                ++at;
            } else {
                out += std::string(owner.size() < 30 ? 30 - owner.size() : 0, ' ') + owner;
            }
        } else if (tmpl.compare(at, 13, "{{IFX:OWNER}}") == 0) {
            // Informix: the owner in double quotes ending in column 27.
            out += std::string(owner.size() < 9 ? 9 - owner.size() : 0, ' ') + "\"" + owner + "\"";
            at += 13;
        } else if (tmpl.compare(at, 12, "{{OWNER:31}}") == 0) {
            out += std::string(owner.size() < 31 ? 31 - owner.size() : 0, ' ') + owner;
            at += 12;
        } else {
            out += tmpl[at++];
        }
    }
    return out;
}

std::string FirstDifference(const std::string& expected, const std::string& got)
{
    size_t at = 0;
    while (at < expected.size() && at < got.size() && expected[at] == got[at])
        ++at;
    return "column " + std::to_string(at + 1) + ": installed " + Piece(expected, at) + ", called " + Piece(got, at);
}

}  // namespace vymprocs
