// test_odbctypes - declared column types generated from SQLite's grammar of
// a type name rather than picked by hand: one or more names (words, or
// quoted with "", '', `` or []), then optionally "(n)" or "(n, m)", each
// number with one sign or none, and every kind of separator (nothing, blanks,
// comments, comments naming affinity words) between every two tokens. Each
// declaration is read by the project (KqtParseTypeName and KqtTypeAffinity of
// the text SQLite keeps, the catalog over SQLite's ODBC driver) and by
// readers of its own: the generator's expectation, SQLite's affinity as
// typeof, CAST and CREATE TABLE AS show it, and for NUMERIC columns on
// PostgreSQL the server's own description. SQLite's ODBC driver's
// COLUMN_SIZE and BUFFER_LENGTH are no reader of declared numbers: it takes
// "decimal(10, 5)" as size 5 and "DECIMAL(10 ,5)" as 0, and "-3" in
// "FLOAT(-3)" as a buffer length; the grammar decides. Its DATA_TYPE
// decides what the numbers are (a decimal's digits, a length, nothing),
// and its sizes stand for a type declared without numbers.
#include "kqtsqltype.h"
#include "odbcfix.h"

#include <sql.h>
#include <sqlext.h>

#include <cfloat>
#include <sqlite3.h>

#include <map>
#include <memory>
#include <set>

namespace {

// ---------------------------------------------------------------------------
// The generator.

// The most bytes of a type's text the catalog reads.
constexpr size_t kMaxTypeText = 1024;

// A separator between two tokens, of one kind each. SQLite's blanks are
// space, \t, \n, \v, \f and \r; a comment may be longer than any name; the
// last kind joins several, with comments naming affinity words and a
// parenthesised number (which no reader may take for the type's).
struct Sep {
    const char* Text;
    const char* Kind;
};
constexpr Sep kSeps[] = {
    {"", "nothing"},
    {" ", "blank"},
    {"\t", "tab"},
    {"\n", "newline"},
    {"/* c */", "comment"},
    {"-- c\n", "line comment"},
    {"/* INT */", "comment naming INT"},
    {"/* a comment longer than the sixty-four characters of a catalog name */", "long comment"},
    {" \v/* CHAR(9) */\f-- REAL 'x'\r\n", "several"},
};
constexpr int kSepKinds = sizeof kSeps / sizeof kSeps[0];
// PostgreSQL's blanks have no \v.
constexpr Sep kPgSeps[kSepKinds] = {
    kSeps[0], kSeps[1], kSeps[2], kSeps[3], kSeps[4], kSeps[5], kSeps[6], kSeps[7],
    {" /* CHAR(9) */\f-- REAL 'x'\r\n", "several"},
};

// The names: single words, a name no affinity rule covers, the multi-word
// examples of SQLite's datatype documentation, and signed decimals in both
// orders (the driver types by the first word: a text or a double).
const char* const kNames[] = {
    "DECIMAL", "NUMERIC", "DEC",  "INT",     "INTEGER", "VARCHAR",          "CHAR",
    "TEXT",    "BLOB",    "REAL", "DOUBLE",  "FLOAT",   "BOOLEAN",          "DATE",
    "FOO",     "JSON",    "UNSIGNED BIG INT", "VARYING CHARACTER", "NATIVE CHARACTER", "DOUBLE PRECISION",
    "UNSIGNED DECIMAL",   "NUMERIC SIGNED", "SIGNED NUMERIC", "DECIMAL UNSIGNED",
};

// How the names are quoted: none; the first name in each of SQLite's four
// quotes; the last name in ""; all the words as one name in "".
enum class Quote { None, Double, Single, Back, Bracket, Last, Phrase };

// The numbers of an argument list, each as written with its sign, and how
// many separator rotations it is crossed with (every rotation for the
// shapes of each sign, three or one for the rest).
struct ArgShape {
    std::vector<std::string> Numbers;
    int Rotations;
};
const ArgShape kArgs[] = {
    {{}, kSepKinds},
    {{"10"}, kSepKinds},
    {{"+7"}, kSepKinds},
    {{"-3"}, kSepKinds},
    {{"12", "4"}, kSepKinds},
    {{"+15", "+0"}, kSepKinds},
    {{"9", "-2"}, kSepKinds},
    {{"0x10", "0X3"}, kSepKinds},
    {{"-5", "-1"}, 3},
    {{"2", "5"}, 3},
    {{"10.5"}, 3},
    {{"1e3"}, 3},
    {{".5", "0"}, 3},
    {{"10", "1.5"}, 3},
    {{"7", "2E0"}, 3},
    {{"20", "1."}, 3},
    {{"1E+3", "0"}, 3},
    {{"0"}, 3},
    {{"1000", "1000"}, 3},
    {{"1001"}, 3},
    {{"2147483647"}, 3},
    {{"2147483648"}, 3},
    {{"99999999999999999999"}, 3},
    // The limits: a decimal's digits, a short string's length, a number
    // shown whole in a refusal.
    {{"127", "127"}, 1},
    {{"128", "0"}, 1},
    {{"255"}, 1},
    {{"256"}, 1},
    {{"+0x7F", "-0X1"}, 1},
    {{"0x80"}, 1},
    {{"999999999999999999999999"}, 1},
    {{"1000000000000000000000000"}, 1},
};

// One generated declaration.
struct Decl {
    std::string Text;                   // what follows the column's name in CREATE TABLE
    std::string Span;                   // the type from its first token to its last, as SQLite spans it
    Quote Q = Quote::None;
    std::vector<std::string> Names;     // the names the grammar reads in the span, quotes removed
    std::vector<std::string> Numbers;   // the numbers, as written with their signs
    std::string Shape;                  // how it was made, for messages
    std::vector<std::string> Crossed;   // "boundary/separator kind" of each boundary
};

// The kind of boundary between tokens of kinds `a` and `b` (0 for the
// column's name before, or the end after).
std::string BoundaryKind(char a, char b)
{
    const auto kind = [](char k) -> std::string {
        switch (k) {
        case 0: return "column";
        case 'w':
        case 'q': return "name";
        case 's': return "sign";
        case 'n': return "number";
        default: return std::string(1, k);
        }
    };
    return kind(a) + "-" + kind(b);
}

std::vector<std::string> Split(const std::string& s)
{
    std::vector<std::string> out;
    for (size_t at = 0; at <= s.size();) {
        const size_t end = std::min(s.find(' ', at), s.size());
        out.push_back(s.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

// A word in upper (0), lower (1) or mixed case (2).
std::string InCase(const std::string& w, int letterCase)
{
    std::string out = w;
    for (size_t i = 0; i < out.size(); ++i) {
        const bool lower = letterCase == 1 || (letterCase == 2 && i % 2 == 0);
        out[i] = static_cast<char>(lower ? std::tolower(static_cast<unsigned char>(out[i])) : out[i]);
    }
    return out;
}

std::string Quoted(const std::string& name, Quote q)
{
    switch (q) {
    case Quote::Single: return "'" + name + "'";
    case Quote::Back: return "`" + name + "`";
    case Quote::Bracket: return "[" + name + "]";
    default: return "\"" + name + "\"";
    }
}

std::string Printable(const std::string& s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

// The declaration of `name` in `letterCase`, quoted by `q`, with the argument
// list `numbers`; the k-th boundary (0 between the column's name and the
// type, the last after the type) takes separator kind (rotation + k) % 9 of
// `seps`, or with rotation kCompact the usual spelling: a blank before the
// type and between its words, nothing elsewhere ("UNSIGNED BIG INT(-3)").
constexpr int kCompact = -1;
Decl MakeDecl(const char* name, int letterCase, Quote q, const std::vector<std::string>& numbers, int rotation,
              const Sep* seps = kSeps)
{
    struct Tok {
        std::string Text;
        char Kind;   // 'w' word, 'q' quoted name, 's' sign, 'n' number, else the punctuation
        std::string Name;
    };
    std::vector<Tok> toks;
    const std::vector<std::string> words = Split(name);
    if (q == Quote::Phrase) {
        std::string all = InCase(name, letterCase);
        toks.push_back({Quoted(all, Quote::Double), 'q', all});
    } else {
        for (size_t i = 0; i < words.size(); ++i) {
            const std::string w = InCase(words[i], letterCase);
            const bool first = i == 0 && q != Quote::None && q != Quote::Last;
            const bool last = q == Quote::Last && i + 1 == words.size();
            if (first || last)
                toks.push_back({Quoted(w, last ? Quote::Double : q), 'q', w});
            else
                toks.push_back({w, 'w', w});
        }
    }
    if (!numbers.empty()) {
        toks.push_back({"(", '(', ""});
        for (size_t k = 0; k < numbers.size(); ++k) {
            if (k)
                toks.push_back({",", ',', ""});
            const std::string& n = numbers[k];
            if (n[0] == '+' || n[0] == '-')
                toks.push_back({n.substr(0, 1), 's', ""});
            toks.push_back({n[0] == '+' || n[0] == '-' ? n.substr(1) : n, 'n', ""});
        }
        toks.push_back({")", ')', ""});
    }
    Decl d;
    d.Q = q;
    d.Numbers = numbers;
    d.Shape = std::string(name) + " case " + std::to_string(letterCase) + " quote " +
              std::to_string(static_cast<int>(q)) + " rotation " + std::to_string(rotation);
    for (size_t k = 0; k <= toks.size(); ++k) {
        const bool word = k < toks.size() && toks[k].Kind == 'w' && (k == 0 || toks[k - 1].Kind == 'w');
        const Sep& kind = rotation == kCompact ? seps[word ? 1 : 0] : seps[(rotation + k) % kSepKinds];
        std::string sep = kind.Text;
        // Nothing between the column's name and a word makes one word of
        // them; a "-" sign before a line comment would start it: the
        // grammar has no such declaration, a blank goes before.
        if (k == 0 && sep.empty() && toks[0].Kind == 'w')
            sep = " ";
        if (k > 0 && k < toks.size() && toks[k - 1].Text == "-" && sep.rfind("--", 0) == 0)
            sep = " " + sep;
        d.Crossed.push_back(BoundaryKind(k ? toks[k - 1].Kind : 0, k < toks.size() ? toks[k].Kind : 0) + "/" +
                            kind.Kind);
        if (k == 0) {
            d.Text = sep;
        } else if (k == toks.size()) {
            d.Text += d.Span + sep;
        } else {
            d.Span += sep;
        }
        if (k == toks.size())
            break;
        const Tok& t = toks[k];
        // Two words with nothing between are one name.
        if (t.Kind == 'w' && k > 0 && toks[k - 1].Kind == 'w' && sep.empty())
            d.Names.back() += t.Name;
        else if (t.Kind == 'w' || t.Kind == 'q')
            d.Names.push_back(t.Name);
        d.Span += t.Text;
    }
    return d;
}

// The declaration `d` (of numbers, its span kept as written) with a comment
// before its ")" that makes its type `size` bytes.
Decl Padded(Decl d, size_t size)
{
    const std::string comment = "/*" + std::string(size - d.Span.size() - 4, '.') + "*/";
    d.Text.insert(d.Text.find(d.Span) + d.Span.size() - 1, comment);
    d.Span.insert(d.Span.size() - 1, comment);
    d.Shape += " padded to " + std::to_string(size);
    return d;
}

// Every declaration: each name in each argument shape, spelled as usual and
// crossed with the separator rotations (the case turning with them), then
// each name quoted in each way in rotations of their own, the argument
// shapes turning, then each name spelled as usual in a type of the most
// bytes the catalog reads, and of one more.
std::vector<Decl> Generate()
{
    std::vector<Decl> out;
    for (const char* name : kNames)
        for (size_t a = 0; a < std::size(kArgs); ++a) {
            out.push_back(MakeDecl(name, static_cast<int>(a % 3), Quote::None, kArgs[a].Numbers, kCompact));
            for (int r = 0; r < kArgs[a].Rotations; ++r)
                out.push_back(MakeDecl(name, static_cast<int>((r + a) % 3), Quote::None, kArgs[a].Numbers,
                                       static_cast<int>(r * (kSepKinds / kArgs[a].Rotations) + a) % kSepKinds));
        }
    for (const char* name : kNames) {
        const bool several = std::strchr(name, ' ') != nullptr;
        std::vector<Quote> quotes{Quote::Double, Quote::Single, Quote::Back, Quote::Bracket};
        if (several) {
            quotes.push_back(Quote::Last);
            quotes.push_back(Quote::Phrase);
        }
        for (size_t qi = 0; qi < quotes.size(); ++qi)
            for (int r = 0; r < kSepKinds; ++r)
                out.push_back(MakeDecl(name, r % 3, quotes[qi], kArgs[(r + qi) % 8].Numbers,
                                       static_cast<int>(r + qi) % kSepKinds));
    }
    for (const char* name : kNames)
        for (size_t size : {kMaxTypeText, kMaxTypeText + 1})
            out.push_back(Padded(MakeDecl(name, 0, Quote::None, {"12", "4"}, kCompact), size));
    return out;
}

// ---------------------------------------------------------------------------
// What SQLite keeps of a type, and what the grammar reads in it.

bool SqliteQuote(char c) { return c == '"' || c == '\'' || c == '`' || c == '['; }

// The text SQLite keeps of a type spanned as `span`: a span that opens with
// a quote and holds no other quote character loses its first and last
// characters ("[INT](10)" is kept "INT](10"); then a text that opens with a
// quote keeps its first name alone, unquoted ("\"VAR CHAR\"(3)" is kept
// "VAR CHAR"). `cut` says the first happened to more than a quoted name.
std::string SqliteKeeps(const std::string& span, bool* cut)
{
    std::string s = span;
    *cut = false;
    if (s.size() >= 2 && SqliteQuote(s[0]) && std::none_of(s.begin() + 1, s.end() - 1, SqliteQuote)) {
        const char close = s[0] == '[' ? ']' : s[0];
        *cut = s.back() != close;
        s = s.substr(1, s.size() - 2);
    }
    if (!s.empty() && SqliteQuote(s[0])) {
        const char close = s[0] == '[' ? ']' : s[0];
        s = s.substr(1, s.find(close, 1) - 1);
    }
    return s;
}

bool SameNoCase(const std::string& a, const std::string& b)
{
    return kqtsqltype::Upper(a) == kqtsqltype::Upper(b);
}

// What the grammar reads in the kept text of a declaration: its names and
// numbers, or (`readable` false) no type name at all.
struct Reading {
    bool Readable = true;
    std::vector<std::string> Names, Numbers;
    std::string Kept;
};

Reading GrammarReads(const Decl& d)
{
    bool cut = false;
    const std::string kept = SqliteKeeps(d.Span, &cut);
    if (d.Q == Quote::None || d.Q == Quote::Last)
        return {true, d.Names, d.Numbers, kept};
    // A first name quoted: the name alone, or a text cut after "[NAME" that
    // holds a "]" no name takes.
    if (cut)
        return {false, {}, {}, kept};
    return {true, Split(kept), {}, kept};
}

std::string Joined(const std::vector<std::string>& v)
{
    std::string s;
    for (const std::string& x : v)
        s += (s.empty() ? "" : "|") + kqtsqltype::Upper(x);
    return s;
}

// ---------------------------------------------------------------------------
// What the catalog must make of a SQLite column.

// The most digits of a decimal the catalog describes: its description keeps
// them in a signed byte.
constexpr long long kMaxDigits = 127;
// The longest string the driver gives as a VARCHAR or VARBINARY of a size.
constexpr long long kShortMax = 255;

// The column as the catalog must describe it, or the refusal it must give
// ("FIELD=VALUE Col=NAME: WHY").
struct Want {
    std::string Field, Value, Why;   // Field "": described
    int OdbcType = 0;                // DBMSIntType; 0: the driver's own type stands
    long long Precision = 0, Scale = 0, DBMSLen = -1, Len = -1;   // -1: not checked
};

Want Refusal(const std::string& field, const std::string& value, const std::string& why)
{
    Want w;
    w.Field = field;
    w.Value = value;
    w.Why = why;
    return w;
}

// The refusal as Token1 gives it for column `col`, cut at its 63 characters.
std::string Token(const Want& w, const std::string& col)
{
    return (w.Field + "=" + w.Value + " Col=" + col + ": " + w.Why).substr(0, KQT_TOKEN_LEN - 1);
}

// A number of a type as a whole number from `min` to `max`, as the
// grammar's numeric literals read, or the refusal of `field` naming the
// number as written (past 24 characters, its first 21 and "...").
bool WholeNumber(const std::string& text, const char* field, long long min, long long max, long long* v, Want* no)
{
    const std::string written = text.size() <= 24 ? text : text.substr(0, 21) + "...";
    const size_t sign = text[0] == '+' || text[0] == '-' ? 1 : 0;
    const std::string digits = text.substr(sign);
    const bool hex = digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
    if (!hex && digits.find_first_of(".eE") != std::string::npos) {
        *no = Refusal(field, written, "no whole number");
        return false;
    }
    unsigned long long magnitude = 0;
    for (char c : hex ? digits.substr(2) : digits) {
        const unsigned d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10;
        if (magnitude > (static_cast<unsigned long long>(LLONG_MAX) - d) / (hex ? 16 : 10)) {
            *no = Refusal(field, written, "past " + std::to_string(max));
            return false;
        }
        magnitude = magnitude * (hex ? 16 : 10) + d;
    }
    const long long value = text[0] == '-' ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
    if (value > max || value < min) {
        *no = Refusal(field, written, value > max ? "past " + std::to_string(max) : "below " + std::to_string(min));
        return false;
    }
    *v = value;
    return true;
}

// A decimal's precision and scale as values, or the refusal naming the
// value: precision 1 to 127, scale 0 to the precision.
Want DecimalSizes(long long p, long long s)
{
    if (p < 1 || p > kMaxDigits)
        return Refusal("PRECISION", std::to_string(p), p < 1 ? "below 1" : "past " + std::to_string(kMaxDigits));
    if (s < 0)
        return Refusal("SCALE", std::to_string(s), "negative");
    if (s > p)
        return Refusal("SCALE", std::to_string(s), "past precision " + std::to_string(p));
    return {};
}

// A decimal's declared numbers (read up to 127, of any sign) as a
// precision and scale, or the refusal.
Want DecimalNumbers(const std::vector<std::string>& numbers, long long* p, long long* s)
{
    Want no;
    *p = *s = 0;
    if (!WholeNumber(numbers[0], "PRECISION", LLONG_MIN, kMaxDigits, p, &no) ||
        (numbers.size() == 2 && !WholeNumber(numbers[1], "SCALE", LLONG_MIN, kMaxDigits, s, &no)))
        return no;
    return DecimalSizes(*p, *s);
}

// A decimal of the grammar's numbers (none: a free decimal, 40 characters).
Want DecimalWant(const std::vector<std::string>& numbers)
{
    Want w;
    w.OdbcType = SQL_DECIMAL;
    if (numbers.empty()) {
        w.Len = 40;
        return w;
    }
    long long p = 0, s = 0;
    const Want no = DecimalNumbers(numbers, &p, &s);
    if (!no.Field.empty())
        return no;
    w.Precision = p;
    w.Scale = s;
    w.Len = p + 2;
    return w;
}

// A size the driver gives (COLUMN_SIZE, BUFFER_LENGTH), 0 for none.
long long DriverSize(const std::string& v) { return v == "NULL" ? 0 : std::stoll(v); }

// A long column of no size: the largest length.
Want Sizeless(int type)
{
    Want w;
    w.OdbcType = type;
    w.DBMSLen = INT32_MAX;
    w.Len = 32;
    return w;
}

// A character or binary string of the driver's `driverType`: its length
// the grammar's first number (0 to 2147483647; none or 0: a long column of
// no size), past 255 a long string, a fixed binary one a varying one. A
// long string of no number keeps the driver's sizes.
Want StringWant(const std::vector<std::string>& numbers, int driverType, const std::vector<std::string>& driverRow)
{
    const bool binary = driverType == SQL_BINARY || driverType == SQL_VARBINARY || driverType == SQL_LONGVARBINARY;
    const int longType = binary ? SQL_LONGVARBINARY : SQL_LONGVARCHAR;
    const int type = driverType == SQL_BINARY ? SQL_VARBINARY : driverType;
    if (numbers.empty() && type == longType) {
        if (DriverSize(driverRow[6]) == 0)
            return Sizeless(longType);
        Want w;
        w.OdbcType = longType;
        w.DBMSLen = DriverSize(driverRow[7]);
        w.Len = 32;
        return w;
    }
    long long n = 0;
    Want w;
    if (!numbers.empty() && !WholeNumber(numbers[0], "LENGTH", 0, INT32_MAX, &n, &w))
        return w;
    if (n == 0)
        return Sizeless(longType);
    w.OdbcType = n > kShortMax ? longType : type;
    w.DBMSLen = n;
    w.Len = w.OdbcType == longType ? 32 : n;
    return w;
}

// A double of the driver's: no number, the driver's sizes; a decimal's
// numbers, checked as a decimal's, its length the precision; else its
// length the first number (0 to 2147483647).
Want DoubleWant(const std::vector<std::string>& numbers, bool decimal, const std::vector<std::string>& driverRow)
{
    long long n = DriverSize(driverRow[7]), scale = 0;
    Want w;
    if (!numbers.empty()) {
        if (decimal)
            w = DecimalNumbers(numbers, &n, &scale);
        else
            WholeNumber(numbers[0], "LENGTH", 0, INT32_MAX, &n, &w);
        if (!w.Field.empty())
            return w;
    }
    w.DBMSLen = n;
    w.Len = std::min<long long>(n, 32767);
    return w;
}

bool HasName(const std::vector<std::string>& names, const char* word)
{
    return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return SameNoCase(n, word); });
}

// A decimal's names: one of DECIMAL, NUMERIC and DEC, and any of SIGNED
// and UNSIGNED.
bool DecimalNames(const std::vector<std::string>& names)
{
    size_t decimal = 0, sign = 0;
    for (const std::string& n : names) {
        decimal += SameNoCase(n, "DECIMAL") || SameNoCase(n, "NUMERIC") || SameNoCase(n, "DEC");
        sign += SameNoCase(n, "SIGNED") || SameNoCase(n, "UNSIGNED");
    }
    return decimal == 1 && decimal + sign == names.size();
}

// What the catalog must make of a column whose type SQLite keeps as `kept`
// (read by the grammar as `r`) and SQLite's ODBC driver gives as
// `driverRow` (DATA_TYPE, COLUMN_SIZE and BUFFER_LENGTH at 4, 6 and 7).
// A text that is no type name is refused in the reader's own words.
Want CatalogWant(const Reading& r, const std::string& kept, const std::vector<std::string>& driverRow)
{
    if (kept.size() > kMaxTypeText)
        return Refusal("TYPE_NAME", kept.substr(0, 12) + "...", "past 1024 bytes");
    if (!r.Readable)
        return Refusal("TYPE_NAME", kept, KqtParseTypeName(kept).problem);
    const int driverType = std::atoi(driverRow[4].c_str());
    const bool text = driverType == SQL_VARCHAR || driverType == SQL_CHAR || driverType == SQL_LONGVARCHAR;
    const bool binary = driverType == SQL_BINARY || driverType == SQL_VARBINARY || driverType == SQL_LONGVARBINARY;
    const bool floating = driverType == SQL_DOUBLE || driverType == SQL_FLOAT || driverType == SQL_REAL;
    const bool small = driverType == SQL_SMALLINT || driverType == SQL_TINYINT;
    const bool decimal = DecimalNames(r.Names);
    // A decimal's names decide, not the driver's type of its first word:
    // NUMERIC(p,s) the double the driver makes of it while a double holds
    // its every number (up to 15 digits), DECIMAL(p,s), DEC(p,s) and a
    // longer NUMERIC(p,s) the decimal; of no numbers a free decimal.
    if (decimal && (text || floating) && (r.Numbers.empty() || !HasName(r.Names, "NUMERIC")))
        return DecimalWant(r.Numbers);
    if (decimal && (text || floating)) {
        long long p = 0, s = 0;
        Want w = DecimalNumbers(r.Numbers, &p, &s);
        if (!w.Field.empty())
            return w;
        if (p > DBL_DIG)
            return DecimalWant(r.Numbers);
        w.OdbcType = SQL_DOUBLE;
        w.DBMSLen = p;
        w.Len = p;
        return w;
    }
    // An integer of the driver's, a text of an INT or INTEGER name (SQLite's
    // integer affinity), an unsigned small one: a BIGINT, whose numbers (a
    // display width) nobody reads.
    if (driverType == SQL_INTEGER || (text && (HasName(r.Names, "INT") || HasName(r.Names, "INTEGER"))) ||
        (small && HasName(r.Names, "UNSIGNED"))) {
        Want w;
        w.OdbcType = SQL_BIGINT;
        w.Len = 20;
        return w;
    }
    if (text || binary)
        return StringWant(r.Numbers, driverType, driverRow);
    if (floating)
        return DoubleWant(r.Numbers, decimal, driverRow);
    // Any other type has no size of its declared numbers: the driver's
    // type and length (a negative one none), never refused for a number.
    Want w;
    w.DBMSLen = std::max<long long>(DriverSize(driverRow[7]), 0);
    return w;
}

// ---------------------------------------------------------------------------
// Readers of SQLite and ODBC of the test's own.

// The rows of a query on a SQLite database, each value as text ("NULL" for a null).
using Rows = std::vector<std::vector<std::string>>;
Rows SqliteRows(sqlite3* db, const std::string& sql)
{
    Rows rows;
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db) << ": " << sql;
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            const unsigned char* v = sqlite3_column_text(st, c);
            row.push_back(v ? reinterpret_cast<const char*>(v) : "NULL");
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(st);
    return rows;
}

bool SqliteRun(sqlite3* db, const std::string& sql)
{
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "") << ": " << Printable(sql);
    sqlite3_free(err);
    return rc == SQLITE_OK;
}

// A connection of the test's own through the driver manager.
class OdbcLink {
public:
    explicit OdbcLink(const std::string& connStr)
    {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
        SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
        std::string cs = connStr;
        ok_ = SQL_SUCCEEDED(SQLDriverConnect(dbc_, nullptr, reinterpret_cast<SQLCHAR*>(cs.data()), SQL_NTS, nullptr,
                                             0, nullptr, SQL_DRIVER_NOPROMPT));
    }
    ~OdbcLink()
    {
        if (ok_)
            SQLDisconnect(dbc_);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
        SQLFreeHandle(SQL_HANDLE_ENV, env_);
    }
    bool Ok() const { return ok_; }
    // The rows of a query, or of SQLColumns of `table` when `sql` is empty.
    Rows Query(const std::string& sql, const std::string& schema = "", const std::string& table = "")
    {
        Rows rows;
        SQLHSTMT st = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &st);
        std::string q = sql, s = schema, t = table;
        const SQLRETURN r =
            sql.empty() ? SQLColumns(st, nullptr, 0, s.empty() ? nullptr : reinterpret_cast<SQLCHAR*>(s.data()),
                                     s.empty() ? 0 : SQL_NTS, reinterpret_cast<SQLCHAR*>(t.data()), SQL_NTS, nullptr, 0)
                        : SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(q.data()), SQL_NTS);
        EXPECT_TRUE(SQL_SUCCEEDED(r)) << sql << table;
        SQLSMALLINT cols = 0;
        SQLNumResultCols(st, &cols);
        while (SQL_SUCCEEDED(r) && cols > 0 && SQL_SUCCEEDED(SQLFetch(st))) {
            std::vector<std::string> row;
            for (SQLUSMALLINT c = 1; c <= cols; ++c) {
                char buf[4096];
                SQLLEN ind = 0;
                SQLGetData(st, c, SQL_C_CHAR, buf, sizeof buf, &ind);
                row.push_back(ind == SQL_NULL_DATA ? "NULL" : buf);
            }
            rows.push_back(std::move(row));
        }
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        return rows;
    }

private:
    SQLHENV env_ = SQL_NULL_HENV;
    SQLHDBC dbc_ = SQL_NULL_HDBC;
    bool ok_ = false;
};

// SQLite's affinity of a column of CREATE TABLE AS SELECT, whose declared
// type SQLite writes from the column's affinity alone.
char CtasAffinity(const std::string& type)
{
    static const std::map<std::string, char> kTypes{
        {"INT", 'I'}, {"NUM", 'N'}, {"TEXT", 'T'}, {"REAL", 'R'}, {"", 'B'}};
    const auto it = kTypes.find(type);
    return it == kTypes.end() ? '?' : it->second;
}

// The affinities the classes of '1.5', '12', 'abc' and x'00' stored in a
// column allow (SQLite's datatype documentation, 3.4): INTEGER and NUMERIC
// alike, which only CAST tells apart.
std::string StoredAffinities(const std::string& classes)
{
    if (classes == "real integer text blob")
        return "IN";
    if (classes == "real real text blob")
        return "R";
    if (classes == "text text text blob")
        return "TB";
    return "?";
}

// The affinity CAST('1.5' AS type) shows by the class of its value.
std::string CastAffinities(const std::string& cls)
{
    static const std::map<std::string, std::string> kClasses{
        {"integer", "I"}, {"real", "NR"}, {"text", "T"}, {"blob", "B"}};
    const auto it = kClasses.find(cls);
    return it == kClasses.end() ? "?" : it->second;
}

// ---------------------------------------------------------------------------
// The tests.

// A column of the catalog's.
struct CatCol {
    int OdbcType, Precision, Scale;
    long long DBMSLen, Len;
};

class OdbcTypes : public OdbcTest {
protected:
    std::vector<const char*> Scripts() const override { return {}; }
    std::string ConnStr() const
    {
        return Pg() ? std::string(PgConnStr()) : "Driver=SQLite3;Database=" + home_ + "/fixture.sqlite";
    }
    // The columns of a table through the driver's column member, or its
    // refusal (rc and Token1).
    std::map<std::string, CatCol> Load(const char* table, int16_t* rc, std::string* token)
    {
        std::map<std::string, CatCol> out;
        CSS_ColRec req{};
        req.pTbl = CachedTbl(table);
        EXPECT_NE(req.pTbl, nullptr) << table << ": " << td->Edata.Token1;
        if (!req.pTbl) {
            *rc = -1;
            return out;
        }
        KQT_HHEAP h{};
        EXPECT_EQ(mem->MemHeapOpen(&h, 4096, 0), 0);
        req.hColHeap = h;
        *rc = Vec()->pCssGetColRec(CtlgConn(), &req);
        *token = td->Edata.Token1;
        for (const CSS_ColEle* e = req.pCols; *rc == 0 && e; e = e->pNext)
            out[e->ColName] = {e->DBMSIntType, e->Precision, e->Scale, e->DBMSLen, e->Len};
        mem->MemHeapClose(h);
        return out;
    }
};
INSTANTIATE_TEST_SUITE_P(Backends, OdbcTypes, ::testing::Values("sqlite", "pg"), BackendName);

// Whether the catalog could refuse a declaration: a type text too long or
// no type name, a first number no length takes (which the driver may also
// read as a negative size), or a decimal's numbers no decimal takes. Such a
// declaration gets a table of its own, since a refusal refuses the table.
bool MayBeRefused(const Reading& r)
{
    if (r.Kept.size() > kMaxTypeText || !r.Readable)
        return true;
    if (r.Numbers.empty())
        return false;
    long long n = 0;
    Want no;
    return !WholeNumber(r.Numbers[0], "LENGTH", 0, INT32_MAX, &n, &no) ||
           (DecimalNames(r.Names) && !DecimalWant(r.Numbers).Field.empty());
}

// What SQLite reads of a table's columns: the kept types, the types CREATE
// TABLE AS gives their copies, the classes of '1.5', '12', 'abc' and x'00'
// stored in them (one row each), and CAST('1.5' AS span) where the span is
// the kept text (else NULL).
struct SqliteReading {
    Rows Kept, Ctas, Stored, Cast;
};

// A table of generated declarations, columns c0, c1, ...
struct Table {
    std::string Name;
    std::vector<size_t> Decls;
    SqliteReading Sqlite;
};

std::string ColumnName(size_t c) { return "c" + std::to_string(c); }

// Creates the table and reads it through SQLite.
bool ReadBySqlite(sqlite3* db, const std::vector<Decl>& decls, Table* t)
{
    std::string create = "CREATE TABLE " + t->Name + " (", classes, casts;
    for (size_t c = 0; c < t->Decls.size(); ++c) {
        const Decl& d = decls[t->Decls[c]];
        const std::string comma = c ? ", " : "";
        create += comma + "\n" + ColumnName(c) + d.Text;
        classes += comma + "typeof(" + ColumnName(c) + ")";
        const bool spanKept = d.Q == Quote::None || d.Q == Quote::Last;
        casts += comma + (spanKept ? "typeof(CAST('1.5' AS " + d.Span + "\n))" : std::string("NULL"));
    }
    if (!SqliteRun(db, create + "\n)"))
        return false;
    for (const char* v : {"'1.5'", "'12'", "'abc'", "x'00'"}) {
        std::string row;
        for (size_t c = 0; c < t->Decls.size(); ++c)
            row += std::string(c ? "," : "") + v;
        if (!SqliteRun(db, "INSERT INTO " + t->Name + " VALUES (" + row + ")"))
            return false;
    }
    if (!SqliteRun(db, "CREATE TEMP TABLE copy" + t->Name + " AS SELECT * FROM " + t->Name))
        return false;
    SqliteReading& r = t->Sqlite;
    r.Kept = SqliteRows(db, "SELECT type FROM pragma_table_info('" + t->Name + "') ORDER BY cid");
    r.Ctas = SqliteRows(db, "SELECT type FROM pragma_table_info('copy" + t->Name + "', 'temp') ORDER BY cid");
    r.Stored = SqliteRows(db, "SELECT " + classes + " FROM " + t->Name + " ORDER BY rowid");
    r.Cast = SqliteRows(db, "SELECT " + casts);
    EXPECT_EQ(r.Kept.size(), t->Decls.size());
    EXPECT_EQ(r.Ctas.size(), t->Decls.size());
    EXPECT_EQ(r.Stored.size(), 4u);
    EXPECT_EQ(r.Cast.size(), 1u);
    return r.Kept.size() == t->Decls.size() && r.Ctas.size() == t->Decls.size() && r.Stored.size() == 4 &&
           r.Cast.size() == 1;
}

// Disagreements with the grammar or with SQLite, by what disagrees: how
// many declarations, and the first few. One failure a kind, so that a
// reader sees every kind at once.
class Disagreements {
public:
    void Add(const std::string& what, const std::string& example)
    {
        Kind& k = kinds_[what];
        if (k.Examples.size() < 3)
            k.Examples.push_back(example);
        ++k.Count;
    }
    void Report() const
    {
        for (const auto& [what, k] : kinds_) {
            std::string e;
            for (const std::string& x : k.Examples)
                e += "\n    " + x;
            ADD_FAILURE() << k.Count << " declaration(s): " << what << ", e.g." << e;
        }
    }

private:
    struct Kind {
        int Count = 0;
        std::vector<std::string> Examples;
    };
    std::map<std::string, Kind> kinds_;
};

// The column a refusal names: "FIELD=VALUE Col=NAME: why" or "FIELD=VALUE Col=NAME".
std::string RefusedColumn(const std::string& token)
{
    const size_t at = token.find("Col=");
    if (at == std::string::npos)
        return "";
    const std::string rest = token.substr(at + 4);
    return rest.substr(0, rest.find_first_of(": "));
}

// A refusal "FIELD=VALUE Col=NAME: WHY" as a kind: its field and reason,
// numbers left out (a type text's reason left out).
std::string ReasonKind(const std::string& token)
{
    const std::string field = token.substr(0, token.find('='));
    const size_t at = token.find(": ");
    std::string r = field == "TYPE_NAME" || at == std::string::npos ? "" : token.substr(at + 2);
    for (char& c : r)
        if (std::isdigit(static_cast<unsigned char>(c)))
            c = '#';
    return field + " " + r;
}

// SQLite's readings of one column against the generator's and the
// project's: the kept text is the span as SQLite's quoting rules leave it,
// KqtParseTypeName reads in it the names and numbers the generator put
// there, and KqtTypeAffinity is the affinity SQLite gives the column (the
// type CREATE TABLE AS gives its copy, the classes it stores, CAST).
void CheckSqliteReading(const Decl& d, const SqliteReading& s, size_t c, Disagreements* dis)
{
    const std::string kept = s.Kept[c][0];
    const std::string what = "[" + Printable(d.Span) + "] kept as [" + Printable(kept) + "]";
    bool cut = false;
    if (!SameNoCase(kept, SqliteKeeps(d.Span, &cut)))
        dis->Add("SQLite keeps another text than its quoting rules leave", what);
    const Reading want = GrammarReads(d);
    const KqtTypeName got = KqtParseTypeName(kept);
    if (got.problem.empty() != want.Readable)
        dis->Add(want.Readable ? "KqtParseTypeName finds no type name in a type name"
                               : "KqtParseTypeName reads a text that is no type name",
                 what + ": " + got.problem);
    else if (want.Readable && (Joined(got.names) != Joined(want.Names) || got.numbers != want.Numbers))
        dis->Add("KqtParseTypeName reads other names or numbers", what + ": " + Joined(got.names) + " " +
                                                                      ::testing::PrintToString(got.numbers));
    const char affinity = KqtTypeAffinity(kept);
    if (affinity != CtasAffinity(s.Ctas[c][0]))
        dis->Add("KqtTypeAffinity differs from CREATE TABLE AS", what + ": " + affinity + " vs " + s.Ctas[c][0]);
    const std::string classes = s.Stored[0][c] + " " + s.Stored[1][c] + " " + s.Stored[2][c] + " " + s.Stored[3][c];
    if (StoredAffinities(classes).find(affinity) == std::string::npos)
        dis->Add("KqtTypeAffinity differs from the classes SQLite stores", what + ": " + affinity + " vs " + classes);
    if ((d.Q == Quote::None || d.Q == Quote::Last) && CastAffinities(s.Cast[0][c]).find(affinity) == std::string::npos)
        dis->Add("KqtTypeAffinity differs from CAST", what + ": " + affinity + " vs " + s.Cast[0][c]);
}

// The ODBC 2 code the catalog keeps of a driver's ODBC 3 date and time types.
int Odbc2Type(int t)
{
    switch (t) {
    case SQL_TYPE_DATE: return SQL_DATE;
    case SQL_TYPE_TIME: return SQL_TIME;
    case SQL_TYPE_TIMESTAMP: return SQL_TIMESTAMP;
    default: return t;
    }
}

// The catalog's description of one column (`e`, or null when the table was
// refused with `token`) against the grammar's numbers. SQLite's ODBC driver
// gives COLUMN_SIZE 5 for "decimal(10, 5)", 0 for "DECIMAL(10 ,5)", 4 for
// "CHAR(3,4)", and DECIMAL_DIGITS 10 whatever the type: where it differs
// from the grammar (counted in `driverDiffers`), the grammar's number
// stands, as SQLite's grammar and documentation decide.
void CheckCatalogColumn(const Decl& d, const std::string& kept, const std::vector<std::string>& driverRow,
                        const CatCol* e, const std::string& token, Disagreements* dis, int* driverDiffers)
{
    const std::string col = driverRow[3];
    const int driverType = std::atoi(driverRow[4].c_str());
    const Reading r = GrammarReads(d);
    const Want w = CatalogWant(r, kept, driverRow);
    const std::string what = col + " [" + Printable(kept) + "] (driver: DATA_TYPE " + driverRow[4] +
                             ", COLUMN_SIZE " + driverRow[6] + ", BUFFER_LENGTH " + driverRow[7] +
                             ", DECIMAL_DIGITS " + driverRow[8] + ")";
    if (!w.Field.empty()) {
        // Refused by name: Token1 names the field, its value, the column
        // and why.
        const std::string want = Token(w, col);
        if (e || token != want)
            dis->Add("the catalog does not refuse as the grammar says: " + ReasonKind(want),
                     what + ": " + Printable(e ? "described" : token) + ", the grammar's: " + Printable(want));
        return;
    }
    if (!e) {
        dis->Add("the catalog refuses a column the grammar describes: " + ReasonKind(token),
                 what + ": " + Printable(token));
        return;
    }
    const int type = w.OdbcType ? w.OdbcType : Odbc2Type(driverType);
    if (e->OdbcType != type || e->Precision != w.Precision || e->Scale != w.Scale ||
        (w.DBMSLen >= 0 && e->DBMSLen != w.DBMSLen) || (w.Len >= 0 && e->Len != w.Len))
        dis->Add("the catalog describes other sizes than the grammar's",
                 what + ": type " + std::to_string(e->OdbcType) + " precision " + std::to_string(e->Precision) +
                     " scale " + std::to_string(e->Scale) + " DBMSLen " + std::to_string(e->DBMSLen) + " Len " +
                     std::to_string(e->Len) + ", the grammar's: type " + std::to_string(type) + " precision " +
                     std::to_string(w.Precision) + " scale " + std::to_string(w.Scale) + " DBMSLen " +
                     std::to_string(w.DBMSLen) + " Len " + std::to_string(w.Len));
    if (!r.Numbers.empty() && ((w.Precision && driverRow[6] != std::to_string(w.Precision)) ||
                               (w.DBMSLen > 0 && driverRow[6] != std::to_string(w.DBMSLen))))
        ++*driverDiffers;
}

// Each generated declaration read by the project and by SQLite, and its
// column described by the catalog over SQLite's ODBC driver (SQLColumns'
// TYPE_NAME is the kept text): the precision, scale and length are the
// grammar's numbers whatever the driver's COLUMN_SIZE and DECIMAL_DIGITS
// say, and a number the catalog cannot take refuses the column by name
// (7001, Token1 naming the field, its value, the column and why), never 0.
TEST_P(OdbcTypes, SqliteDeclarationsFromTheGrammar)
{
    if (Pg())
        GTEST_SKIP() << "SQLite's grammar of a type name";
    const std::vector<Decl> decls = Generate();
    // Every separator kind at every kind of boundary (12 kinds), in the generated set.
    std::set<std::string> crossed;
    for (const Decl& d : decls)
        crossed.insert(d.Crossed.begin(), d.Crossed.end());
    EXPECT_EQ(crossed.size(), 12u * kSepKinds);

    // The tables: a declaration the catalog may refuse in one of its own
    // (a refusal refuses the table), the rest 200 a table.
    std::vector<Table> tables;
    std::vector<size_t> together;
    for (size_t i = 0; i < decls.size(); ++i) {
        if (MayBeRefused(GrammarReads(decls[i])))
            tables.push_back({"tyr" + std::to_string(tables.size()), {i}, {}});
        else
            together.push_back(i);
    }
    for (size_t i = 0; i < together.size(); i += 200)
        tables.push_back({"tyt" + std::to_string(tables.size()),
                          std::vector<size_t>(together.begin() + static_cast<long>(i),
                                              together.begin() + static_cast<long>(std::min(i + 200, together.size()))),
                          {}});
    // SQLite's readings first, in one transaction of the test's own
    // connection; then the driver's and the catalog's.
    {
        std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(nullptr, sqlite3_close);
        sqlite3* h = nullptr;
        ASSERT_EQ(sqlite3_open((home_ + "/fixture.sqlite").c_str(), &h), SQLITE_OK);
        db.reset(h);
        ASSERT_TRUE(SqliteRun(h, "BEGIN"));
        for (Table& t : tables)
            ASSERT_TRUE(ReadBySqlite(h, decls, &t));
        ASSERT_TRUE(SqliteRun(h, "COMMIT"));
    }
    // The driver's rows of every table, by table and column.
    std::map<std::string, std::map<std::string, std::vector<std::string>>> driverRows;
    {
        OdbcLink odbc(ConnStr());
        ASSERT_TRUE(odbc.Ok());
        for (std::vector<std::string>& row : odbc.Query("", "", "ty%"))
            driverRows[row[2]][row[3]] = row;
    }
    Disagreements dis;
    int refused = 0, driverDiffers = 0, unchecked = 0;
    for (const Table& t : tables) {
        const auto& driver = driverRows[t.Name];
        ASSERT_EQ(driver.size(), t.Decls.size()) << t.Name;
        int16_t rc = 0;
        std::string token;
        const std::map<std::string, CatCol> cols = Load(t.Name.c_str(), &rc, &token);
        if (rc != 0) {
            ++refused;
            EXPECT_EQ(rc, KQT_FAILED) << token;
            EXPECT_EQ(td->Edata.ExtCode, CSSERR_INVALID_HANDLE) << token;
        }
        for (size_t c = 0; c < t.Decls.size(); ++c) {
            const Decl& d = decls[t.Decls[c]];
            const std::string& kept = t.Sqlite.Kept[c][0];
            CheckSqliteReading(d, t.Sqlite, c, &dis);
            ASSERT_TRUE(driver.count(ColumnName(c))) << t.Name;
            const std::vector<std::string>& row = driver.at(ColumnName(c));
            if (row[5] != kept)
                dis.Add("the driver's TYPE_NAME is not the kept text", row[5] + " vs " + kept);
            // A refused table's other columns are not described (a table
            // of one column refused for it, whose type text may leave its
            // name out of the token).
            if (rc != 0 && t.Decls.size() > 1 && RefusedColumn(token) != ColumnName(c)) {
                ++unchecked;
                continue;
            }
            const auto e = cols.find(ColumnName(c));
            CheckCatalogColumn(d, kept, row, e == cols.end() ? nullptr : &e->second, token, &dis, &driverDiffers);
        }
    }
    dis.Report();
    EXPECT_EQ(unchecked, 0) << "columns of tables refused for another column";
    std::printf("%zu declarations in %zu tables, %d refused; %d sizes where the driver's COLUMN_SIZE is not the "
                "grammar's\n",
                decls.size(), tables.size(), refused, driverDiffers);
}

// A NUMERIC type of PostgreSQL: its name (a domain's "D " and the domain's),
// its numbers as declared, and as the server describes them.
struct PgNumeric {
    const char* Name;
    std::vector<std::string> Numbers, Described;
};
// The server takes a precision of 1 to 1000 and a scale of -1000 to 1000
// (past the precision too); no "+" sign, no hexadecimal.
const PgNumeric kPgNumerics[] = {
    {"numeric", {"10", "5"}, {"10", "5"}},
    {"numeric", {}, {}},
    {"numeric", {"1", "0"}, {"1", "0"}},
    {"numeric", {"38", "0"}, {"38", "0"}},
    {"numeric", {"127", "127"}, {"127", "127"}},
    {"numeric", {"128", "0"}, {"128", "0"}},
    {"numeric", {"1000", "0"}, {"1000", "0"}},
    {"numeric", {"1000", "1000"}, {"1000", "1000"}},
    {"numeric", {"5", "-2"}, {"5", "-2"}},
    {"numeric", {"2", "5"}, {"2", "5"}},
    {"numeric", {"1000", "-1000"}, {"1000", "-1000"}},
    {"numeric", {"1", "1000"}, {"1", "1000"}},
    {"numeric", {"7"}, {"7", "0"}},
    {"decimal", {"7", "3"}, {"7", "3"}},
    {"dec", {"9", "4"}, {"9", "4"}},
    {"\"numeric\"", {"6", "1"}, {"6", "1"}},
    {"D dnum12", {}, {"12", "2"}},
    {"D dnumneg", {}, {"4", "-1"}},
    {"D dnumfree", {}, {}},
};

// The precision and scale format_type gives ("numeric(5,-2)"); false for a
// NUMERIC of none.
bool FormatTypeSizes(const std::string& type, long* p, long* s)
{
    return std::sscanf(type.c_str(), "numeric(%ld,%ld)", p, s) == 2;
}

// PostgreSQL's NUMERIC columns of many type modifiers (through domains
// too), declared with every separator kind between the tokens of their
// types: the catalog's precision and scale are the server's own, as
// format_type gives the column's type and modifier (a domain's base type
// and modifier), which are the declared numbers; information_schema agrees
// where the scale is not negative (PostgreSQL 15 gives numeric_scale 2046
// for numeric(5,-2): format_type decides there). A precision past 127, a
// negative scale or a scale past the precision refuses the column by name,
// with the value the server describes.
TEST_P(OdbcTypes, PostgresNumericFromTheServer)
{
    if (!Pg())
        GTEST_SKIP() << "PostgreSQL's NUMERIC";
    Run({"CREATE DOMAIN " + schema + ".dnum12 AS numeric(12,2)",
         "CREATE DOMAIN " + schema + ".dnumneg AS numeric(4,-1)", "CREATE DOMAIN " + schema + ".dnumfree AS numeric"});
    struct Col {
        std::string Table, Name;
        Decl D;
        std::vector<std::string> Numbers;   // as the server must describe them
        std::string Refused;                // the token the catalog must give, or ""
    };
    std::vector<Col> cols;
    std::map<std::string, std::vector<size_t>> tables;
    for (const PgNumeric& n : kPgNumerics)
        for (int r = 0; r < kSepKinds; ++r) {
            const bool domain = n.Name[0] == 'D';
            const std::string name = domain ? schema + "." + (n.Name + 2) : n.Name;
            const bool quoted = n.Name[0] == '"';
            Col c;
            c.D = MakeDecl(quoted ? "numeric" : name.c_str(), domain || quoted ? 1 : r % 3,
                           quoted ? Quote::Double : Quote::None, n.Numbers, r, kPgSeps);
            c.Numbers = n.Described;
            const size_t i = cols.size();
            const Want no = c.Numbers.size() == 2 ? DecimalSizes(std::stoll(c.Numbers[0]), std::stoll(c.Numbers[1]))
                                                  : Want{};
            c.Table = no.Field.empty() ? "tpt" : "tpr" + std::to_string(i);
            c.Name = ColumnName(tables[c.Table].size());
            if (!no.Field.empty())
                c.Refused = Token(no, c.Name);
            tables[c.Table].push_back(i);
            cols.push_back(c);
        }
    for (const auto& [table, list] : tables) {
        std::string create = "CREATE TABLE " + schema + "." + table + " (";
        for (size_t k = 0; k < list.size(); ++k)
            create += std::string(k ? "," : "") + "\n" + cols[list[k]].Name + cols[list[k]].D.Text;
        Run({create + "\n)"});
    }
    // The server's description, and psqlODBC's TYPE_NAME.
    OdbcLink link(ConnStr());
    ASSERT_TRUE(link.Ok());
    std::map<std::string, std::vector<std::string>> server, driver;
    for (const std::vector<std::string>& row : link.Query(
             "SELECT c.table_name, c.column_name, c.numeric_precision, c.numeric_scale, "
             "format_type(COALESCE(NULLIF(t.typbasetype, 0), a.atttypid), "
             "CASE WHEN t.typtype = 'd' THEN t.typtypmod ELSE a.atttypmod END) "
             "FROM information_schema.columns c JOIN pg_attribute a ON a.attrelid = "
             "format('%I.%I', c.table_schema, c.table_name)::regclass AND a.attname = c.column_name "
             "JOIN pg_type t ON t.oid = a.atttypid WHERE c.table_schema = '" + schema + "'"))
        server[row[0] + "." + row[1]] = row;
    for (std::vector<std::string>& row : link.Query("", schema, "tp%"))
        driver[row[2] + "." + row[3]] = row;
    std::map<std::string, std::map<std::string, CatCol>> loaded;
    std::map<std::string, std::string> tokens;
    for (const auto& [table, list] : tables) {
        int16_t rc = 0;
        loaded[table] = Load(table.c_str(), &rc, &tokens[table]);
        if (rc == 0)
            tokens[table].clear();
        else
            EXPECT_EQ(td->Edata.ExtCode, CSSERR_INVALID_HANDLE) << tokens[table];
    }
    for (const Col& c : cols) {
        const std::string key = c.Table + "." + c.Name;
        SCOPED_TRACE(key + " " + Printable(c.D.Text));
        ASSERT_TRUE(server.count(key) && driver.count(key));
        const std::vector<std::string>& s = server.at(key);
        // The server describes the declared numbers.
        long p = 0, sc = 0;
        const bool sized = FormatTypeSizes(s[4], &p, &sc);
        ASSERT_EQ(sized, !c.Numbers.empty()) << s[4];
        if (sized) {
            EXPECT_EQ(std::to_string(p), c.Numbers[0]) << s[4];
            EXPECT_EQ(std::to_string(sc), c.Numbers[1]) << s[4];
            EXPECT_EQ(s[2], std::to_string(p));
            if (sc >= 0) {
                EXPECT_EQ(s[3], std::to_string(sc));
            }
        } else {
            EXPECT_EQ(s[2] + " " + s[3], "NULL NULL");
        }
        if (!c.Refused.empty()) {
            EXPECT_EQ(tokens[c.Table], c.Refused);
            continue;
        }
        ASSERT_EQ(tokens[c.Table], "");
        ASSERT_TRUE(loaded[c.Table].count(c.Name));
        const CatCol& e = loaded[c.Table].at(c.Name);
        EXPECT_EQ(e.OdbcType, SQL_NUMERIC);
        EXPECT_EQ(e.Precision, sized ? p : 0);
        EXPECT_EQ(e.Scale, sized ? sc : 0);
        EXPECT_EQ(e.Len, sized ? p + 2 : 40);
    }
}

}  // namespace
