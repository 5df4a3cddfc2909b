// kqtsqltype.h - the one reader of a declared column type's text, as SQLite
// reads it: one or more names, then optionally "(n)" or "(n, m)" where each
// number may carry a sign, with any blanks or comments between the tokens
// ("DECIMAL ( 10 , 5 )", "NUMERIC(+10,-5)", "DECIMAL/* x */(10,5)"). The
// text read is the one SQLite keeps (PRAGMA table_info, its ODBC driver's
// TYPE_NAME): SQLite keeps a type whose first name is quoted as that name
// alone, its quotes removed.
//
// The affinity follows SQLite's five rules, which look for parts of words
// anywhere in the text it keeps (comments and numbers too, as SQLite does).
#pragma once

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

struct KqtTypeName {
    std::vector<std::string> names;   // each name as written, its quotes removed
    std::string words;                // the names in upper case, one blank between
    std::vector<std::string> numbers; // the numbers in parentheses as written (0 to 2), a sign kept
    std::string problem;              // why the text is no type name, or ""
};

namespace kqtsqltype {

inline bool Space(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// A character SQLite takes into a name: a letter, a digit, '_', '$' or any
// byte of a character past ASCII.
inline bool IdChar(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '_' || c == '$' || u >= 0x80;
}

// Steps past blanks and comments (an unclosed "/*" runs to the end).
inline void SkipBlanks(std::string_view t, size_t* at)
{
    for (;;) {
        while (*at < t.size() && Space(t[*at]))
            ++*at;
        if (t.substr(*at, 2) == "--") {
            const size_t end = t.find('\n', *at);
            *at = end == std::string_view::npos ? t.size() : end + 1;
        } else if (t.substr(*at, 2) == "/*") {
            const size_t end = t.find("*/", *at + 2);
            *at = end == std::string_view::npos ? t.size() : end + 2;
        } else {
            return;
        }
    }
}

// A name at `at`: a word, or one quoted with "", '', `` (a doubled quote
// stands for itself) or []. False when none starts there.
inline bool ReadName(std::string_view t, size_t* at, std::string* name, std::string* problem)
{
    const char c = t[*at];
    if (c == '"' || c == '\'' || c == '`' || c == '[') {
        const char close = c == '[' ? ']' : c;
        name->clear();
        for (size_t i = *at + 1; i < t.size(); ++i) {
            if (t[i] != close) {
                *name += t[i];
            } else if (close != ']' && i + 1 < t.size() && t[i + 1] == close) {
                *name += close;
                ++i;
            } else {
                *at = i + 1;
                return true;
            }
        }
        *problem = std::string("unclosed ") + c;
        return false;
    }
    if (!IdChar(c) || std::isdigit(static_cast<unsigned char>(c)))
        return false;
    size_t end = *at;
    while (end < t.size() && IdChar(t[end]))
        ++end;
    *name = std::string(t.substr(*at, end - *at));
    *at = end;
    return true;
}

// A number at `at` as SQLite's tokenizer takes one: digits with a point and
// an exponent, or 0x and hexadecimal digits. A letter right after it makes
// it none.
inline bool ReadNumber(std::string_view t, size_t* at, std::string* number)
{
    size_t i = *at;
    const auto digit = [&](size_t k) { return k < t.size() && std::isdigit(static_cast<unsigned char>(t[k])); };
    if (t.substr(i, 2) == "0x" || t.substr(i, 2) == "0X") {
        i += 2;
        while (i < t.size() && std::isxdigit(static_cast<unsigned char>(t[i])))
            ++i;
        if (i == *at + 2)
            return false;
    } else {
        if (!digit(i) && !(t.substr(i, 1) == "." && digit(i + 1)))
            return false;
        while (digit(i))
            ++i;
        if (i < t.size() && t[i] == '.')
            for (++i; digit(i);)
                ++i;
        if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
            const size_t sign = i + 1 < t.size() && (t[i + 1] == '+' || t[i + 1] == '-') ? 1 : 0;
            if (!digit(i + 1 + sign))
                return false;
            for (i += 1 + sign; digit(i);)
                ++i;
        }
    }
    if (i < t.size() && IdChar(t[i]))
        return false;
    *number += std::string(t.substr(*at, i - *at));
    *at = i;
    return true;
}

inline std::string Upper(std::string_view s)
{
    std::string u(s);
    for (char& c : u)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

// What stands at `at`, for a problem's words.
inline std::string Found(std::string_view t, size_t at)
{
    if (at >= t.size())
        return "the end";
    return "\"" + std::string(t.substr(at, 8)) + (at + 8 < t.size() ? "...\"" : "\"");
}

// The numbers in parentheses, from the "(" at `at` to the end of the text.
inline void ReadNumbers(std::string_view t, size_t at, KqtTypeName* n)
{
    ++at;
    for (;;) {
        SkipBlanks(t, &at);
        std::string number;
        if (at < t.size() && (t[at] == '+' || t[at] == '-')) {
            number = t[at++];
            SkipBlanks(t, &at);
        }
        if (at >= t.size() || !ReadNumber(t, &at, &number)) {
            n->problem = "no number at " + Found(t, at);
            return;
        }
        n->numbers.push_back(number);
        SkipBlanks(t, &at);
        if (at < t.size() && t[at] == ',' && n->numbers.size() == 1) {
            ++at;
            continue;
        }
        if (at >= t.size() || t[at] != ')') {
            n->problem = std::string(n->numbers.size() == 1 ? "no ',' or ')'" : "no ')'") + " at " + Found(t, at);
            return;
        }
        SkipBlanks(t, &++at);
        if (at < t.size())
            n->problem = "text after ')' at " + Found(t, at);
        return;
    }
}

}  // namespace kqtsqltype

inline KqtTypeName KqtParseTypeName(std::string_view t)
{
    using namespace kqtsqltype;
    KqtTypeName n;
    size_t at = 0;
    for (;;) {
        SkipBlanks(t, &at);
        if (at >= t.size())
            break;
        if (t[at] == '(' && !n.names.empty()) {
            ReadNumbers(t, at, &n);
            return n;
        }
        std::string name;
        if (!ReadName(t, &at, &name, &n.problem)) {
            if (n.problem.empty())
                n.problem = std::string(n.names.empty() ? "no name" : "no name or '('") + " at " + Found(t, at);
            return n;
        }
        n.words += (n.names.empty() ? "" : " ") + Upper(name);
        n.names.push_back(std::move(name));
    }
    return n;   // no names: a column declared without a type
}

// SQLite's affinity of a column declared of this type, by its five rules in
// their order: 'I' (the text holds INT), 'T' (CHAR, CLOB or TEXT), 'B' (BLOB,
// or no type at all), 'R' (REAL, FLOA or DOUB), else 'N' (NUMERIC).
inline char KqtTypeAffinity(std::string_view declared)
{
    const std::string u = kqtsqltype::Upper(declared);
    const auto has = [&](const char* part) { return u.find(part) != std::string::npos; };
    if (has("INT"))
        return 'I';
    if (has("CHAR") || has("CLOB") || has("TEXT"))
        return 'T';
    if (has("BLOB") || u.empty())
        return 'B';
    if (has("REAL") || has("FLOA") || has("DOUB"))
        return 'R';
    return 'N';
}

inline std::string KqtTypeUpper(std::string_view s)
{
    return kqtsqltype::Upper(s);
}

// Whether one of the type's names is `word` (any case): "UNSIGNED BIG INT"
// has INT and UNSIGNED, "POINT" has no INT.
inline bool KqtTypeHasName(const KqtTypeName& n, std::string_view word)
{
    const std::string w = kqtsqltype::Upper(word);
    for (const std::string& name : n.names)
        if (kqtsqltype::Upper(name) == w)
            return true;
    return false;
}

// Number `k` of the type as a whole number from `min` to `max` ("+10" is
// 10, "0x10" 16); false with the reason when it is missing ("not given"),
// a fraction or exponent ("no whole number") or out of range ("past 255",
// "below 0").
inline bool KqtTypeNumber(const KqtTypeName& n, size_t k, long min, long max, long* v, std::string* why)
{
    if (k >= n.numbers.size()) {
        *why = "not given";
        return false;
    }
    const std::string& s = n.numbers[k];
    const size_t sign = s[0] == '+' || s[0] == '-' ? 1 : 0;
    const bool hex = s.compare(sign, 2, "0x") == 0 || s.compare(sign, 2, "0X") == 0;
    if (!hex && s.find_first_of(".eE") != std::string::npos) {
        *why = "no whole number";
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(s.c_str() + sign, &end, hex ? 16 : 10);
    const long long signedValue = s[0] == '-' ? -value : value;
    if ((errno == ERANGE && s[0] != '-') || *end || signedValue > max) {
        *why = "past " + std::to_string(max);
        return false;
    }
    if (errno == ERANGE || signedValue < min) {
        *why = "below " + std::to_string(min);
        return false;
    }
    *v = static_cast<long>(signedValue);
    return true;
}
