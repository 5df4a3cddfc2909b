// fuzz_typename - declared column types as the project reads them
// (kqtsqltype.h): the input is a type's text. Whatever it holds, the reader
// takes at most two numbers; a text it reads with no problem holds names, or
// only blanks and comments; the words are the names in upper case; a text
// written back from what was read (each name in "", the numbers in
// parentheses) reads back the same; each number is a whole number in range
// or has a reason; the affinity is one of SQLite's five.
#include "kqtsqltype.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(bool ok)
{
    if (!ok)
        abort();
}

// Whether the text is only blanks (space, \t to \r) and comments ("--" to
// the end of a line, "/*" to "*/" or the end), scanned here on its own.
bool BlanksOnly(const std::string& t)
{
    for (size_t i = 0; i < t.size();) {
        if (t[i] == ' ' || (t[i] >= '\t' && t[i] <= '\r')) {
            ++i;
        } else if (t.compare(i, 2, "--") == 0) {
            const size_t end = t.find('\n', i);
            i = end == std::string::npos ? t.size() : end + 1;
        } else if (t.compare(i, 2, "/*") == 0) {
            const size_t end = t.find("*/", i + 2);
            i = end == std::string::npos ? t.size() : end + 2;
        } else {
            return false;
        }
    }
    return true;
}

// The names and numbers written as a type again: each name in "" (a quote
// doubled), the numbers in parentheses.
std::string Written(const KqtTypeName& n)
{
    std::string out;
    for (const std::string& name : n.names) {
        out += " \"";
        for (char c : name)
            out += c == '"' ? std::string("\"\"") : std::string(1, c);
        out += "\"";
    }
    for (size_t k = 0; k < n.numbers.size(); ++k)
        out += (k ? ", " : "(") + n.numbers[k];
    return out + (n.numbers.empty() ? "" : ")");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const KqtTypeName n = KqtParseTypeName(text);
    Check(n.numbers.size() <= 2);
    const char affinity = KqtTypeAffinity(text);
    Check(affinity == 'I' || affinity == 'T' || affinity == 'B' || affinity == 'R' || affinity == 'N');
    if (!n.problem.empty())
        return 0;
    Check(!n.names.empty() || (n.numbers.empty() && BlanksOnly(text)));
    std::string words;
    for (size_t k = 0; k < n.names.size(); ++k) {
        words += (k ? " " : "") + kqtsqltype::Upper(n.names[k]);
        Check(KqtTypeHasName(n, n.names[k]));
    }
    Check(words == n.words);
    if (!n.names.empty()) {
        const KqtTypeName again = KqtParseTypeName(Written(n));
        Check(again.problem.empty() && again.names == n.names && again.numbers == n.numbers);
    }
    for (size_t k = 0; k < n.numbers.size(); ++k) {
        Check(!n.numbers[k].empty());
        long v = 0;
        std::string why;
        if (KqtTypeNumber(n, k, INT32_MIN, INT32_MAX, &v, &why))
            Check(why.empty() && v >= INT32_MIN && v <= INT32_MAX);
        else
            Check(why == "no whole number" || why == "past 2147483647" || why == "below -2147483648");
    }
    return 0;
}
