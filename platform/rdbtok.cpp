// rdbtok - the SQL token scanner (RDBGetTok), its keyword table and the
// lexical definition of each DBMS type. The view parsers of catalog
// services act on the token types and keyword codes only; the table below
// is the one place that gives a word to each code.
#include "rdbint.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <string_view>

namespace {

struct KeyWord {
    std::string_view Word;   // upper case
    int16_t Code;
};

// Sorted by word (binary search). The codes the view parsers fix are AS 2,
// CREATE 4, DISTINCT 13, FROM 19, GROUP 22, HAVING 23, ON 40, SELECT 54,
// VALUES 64, VIEW 65, WHERE 66, WITH 67; the others are told by their role:
//   1 ALL                        skipped right after SELECT
//   3 AVG, 4 COUNT, 30 MAX, 33 MIN, 58 SUM   column functions (COUNT shares
//                                code 4 with CREATE: the view head reads 4 as
//                                CREATE, a select item as a column function)
//   5 CURRENT                    DB2: before a special register (9 DATE,
//                                12 DEGREE, 46 PATH, 51 SERVER, 55 SQLID,
//                                57 TIME, 59 TIMESTAMP, 60 TIMEZONE,
//                                61 SCHEMA, 63 USER) the item is an expression
//   6 CURRENT_DATE, 7 CURRENT_TIME, 8 CURRENT_TIMESTAMP   DB2 for MVS: a
//                                first word that makes an expression
//   10 DAY, 11 DAYS, 24 HOUR, 25 HOURS, 31 MICROSECOND, 32 MICROSECONDS,
//   34 MINUTE, 35 MINUTES, 36 MONTH, 37 MONTHS, 52 SECOND, 53 SECONDS,
//   68 YEAR, 69 YEARS            DB2 durations: as the last word, an expression
//   14 END                       DB2 UDB (and MVS 5 on): last word, an expression
//   16 FOR + 56 UPDATE, 21 GENERATED + 47 ALWAYS, 48 LOCAL + 42 ZONE   DB2:
//                                as the last two words, an expression
//   15 EXCEPT, 27 INTERSECT, 62 UNION, 82 MINUS, 84 MULTISET   set operators
//                                (Oracle: 27, 62, 82, 84; DB2: 15, 27, 62)
//   17 FETCH, 43 OPTIMIZE, 44 ORDER   end the reading after the FROM list
//   18 FORCE, 38 NOFORCE, 41 OR, 49 REPLACE   may stand between CREATE and VIEW
//   20 FULL, 26 INNER, 28 JOIN, 29 LEFT, 45 OUTER, 50 RIGHT   DB2 join words
//   39 NULL, 63 USER             a first word that makes an expression
//   71 MEDIAN, 72 STDDEV, 73 VARIANCE, 74 VAR   Oracle column functions; 73
//                                and 74 with 86 COUNT_BIG are DB2 for MVS 5's
//   75 PRIOR, 76 DECODE          Oracle: a first word that makes an expression
//   77 CONNECT, 81 START         Oracle: start the scan of the WHERE clause
//   78 HOLDLOCK, 79 NOHOLDLOCK, 80 SHARED   Sybase and SQL Server: words after
//                                a table name that are no correlation name
//   83 ONLY                      Oracle: skipped at the start of a FROM item
//   85 PARTITION                 Oracle: a parenthesised list after a table
//   220 * 221 ( 222 ) 223 . 224 , 225 =   symbols
constexpr KeyWord kKeyWords[] = {
    {"ALL", 1},           {"ALWAYS", 47},      {"AS", 2},
    {"AVG", 3},           {"CONNECT", 77},     {"COUNT", 4},
    {"COUNT_BIG", 86},    {"CREATE", 4},       {"CURRENT", 5},
    {"CURRENT_DATE", 6},  {"CURRENT_TIME", 7}, {"CURRENT_TIMESTAMP", 8},
    {"DATE", 9},          {"DAY", 10},         {"DAYS", 11},
    {"DECODE", 76},       {"DEGREE", 12},      {"DISTINCT", 13},
    {"END", 14},          {"EXCEPT", 15},      {"FETCH", 17},
    {"FOR", 16},          {"FORCE", 18},       {"FROM", 19},
    {"FULL", 20},         {"GENERATED", 21},   {"GROUP", 22},
    {"HAVING", 23},       {"HOLDLOCK", 78},    {"HOUR", 24},
    {"HOURS", 25},        {"INNER", 26},       {"INTERSECT", 27},
    {"JOIN", 28},         {"LEFT", 29},        {"LOCAL", 48},
    {"MAX", 30},          {"MEDIAN", 71},      {"MICROSECOND", 31},
    {"MICROSECONDS", 32}, {"MIN", 33},         {"MINUS", 82},
    {"MINUTE", 34},       {"MINUTES", 35},     {"MONTH", 36},
    {"MONTHS", 37},       {"MULTISET", 84},    {"NOFORCE", 38},
    {"NOHOLDLOCK", 79},   {"NULL", 39},        {"ON", 40},
    {"ONLY", 83},         {"OPTIMIZE", 43},    {"OR", 41},
    {"ORDER", 44},        {"OUTER", 45},       {"PARTITION", 85},
    {"PATH", 46},         {"PRIOR", 75},       {"REPLACE", 49},
    {"RIGHT", 50},        {"SCHEMA", 61},      {"SECOND", 52},
    {"SECONDS", 53},      {"SELECT", 54},      {"SERVER", 51},
    {"SHARED", 80},       {"SQLID", 55},       {"START", 81},
    {"STDDEV", 72},       {"SUM", 58},         {"TIME", 57},
    {"TIMESTAMP", 59},    {"TIMEZONE", 60},    {"UNION", 62},
    {"UPDATE", 56},       {"USER", 63},        {"VALUES", 64},
    {"VAR", 74},          {"VARIANCE", 73},    {"VIEW", 65},
    {"WHERE", 66},        {"WITH", 67},        {"YEAR", 68},
    {"YEARS", 69},        {"ZONE", 42},
};
static_assert(std::is_sorted(std::begin(kKeyWords), std::end(kKeyWords),
                             [](const KeyWord& a, const KeyWord& b) { return a.Word < b.Word; }));
constexpr size_t kLongestKeyWord = 17;

struct KeyWordTable {
    const KeyWord* Rows;
    size_t Count;
};
const KeyWordTable kTable{kKeyWords, std::size(kKeyWords)};

// How one DBMS type writes its SQL: which brackets delimit identifiers,
// whether "@name" qualifies a name with a database link, and the case the
// catalog stores undelimited names in.
struct LexDef {
    char DBMSType;
    char Fold;        // 'U', 'L' or ' '
    bool Brackets;    // [name] as well as "name"
    bool Links;       // "@link" after a name
};
const LexDef kPlain{0, ' ', false, false};
const LexDef kLexDefs[] = {
    {DBMS_DB2UDB, 'U', false, false}, {DBMS_DB2MVS, 'U', false, false}, {DBMS_ORACLE, 'U', false, true},
    {DBMS_SYBASE, ' ', true, false},  {DBMS_MSSQL, ' ', true, false},   {DBMS_INFORMIX, 'L', false, false},
    {DBMS_ODBC, ' ', false, false},
};
const LexDef kOdbcLower{DBMS_ODBC, 'L', false, false};

int16_t KeyWordCode(const KeyWordTable* t, const char* p, size_t n)
{
    if (!t || n > kLongestKeyWord)
        return 0;
    char up[kLongestKeyWord];
    for (size_t i = 0; i < n; ++i)
        up[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(p[i])));
    std::string_view w(up, n);
    const KeyWord* end = t->Rows + t->Count;
    const KeyWord* it = std::lower_bound(t->Rows, end, w, [](const KeyWord& k, std::string_view v) { return k.Word < v; });
    return it != end && it->Word == w ? it->Code : 0;
}

bool WordStart(unsigned char c, const LexDef* d)
{
    return std::isalpha(c) || c == '_' || c == '$' || c == '#' || c >= 0x80 || (c == '@' && !d->Links);
}
bool WordChar(unsigned char c, const LexDef* d)
{
    return WordStart(c, d) || std::isdigit(c);
}

// Passes over blanks and comments; false at an unterminated block comment,
// with *p at its start.
bool SkipBlanks(const char** p)
{
    const char* s = *p;
    for (;;) {
        while (*s && std::isspace(static_cast<unsigned char>(*s)))
            ++s;
        if (s[0] == '-' && s[1] == '-') {
            while (*s && *s != '\n')
                ++s;
        } else if (s[0] == '/' && s[1] == '*') {
            const char* end = std::strstr(s + 2, "*/");
            if (!end) {
                *p = s;
                return false;
            }
            s = end + 2;
        } else {
            *p = s;
            return true;
        }
    }
}

// The end of a quoted text starting at s (quote char open, closing char
// close, a doubled close standing for one); null when it has no end.
const char* QuotedEnd(const char* s, char close)
{
    for (const char* q = s + 1; *q; ++q) {
        if (*q != close)
            continue;
        if (q[1] != close)
            return q + 1;
        ++q;
    }
    return nullptr;
}

const char* NumberEnd(const char* s)
{
    auto digits = [](const char* q) {
        while (std::isdigit(static_cast<unsigned char>(*q)))
            ++q;
        return q;
    };
    s = digits(s);
    if (*s == '.')
        s = digits(s + 1);
    if ((*s == 'e' || *s == 'E') &&
        (std::isdigit(static_cast<unsigned char>(s[1])) ||
         ((s[1] == '+' || s[1] == '-') && std::isdigit(static_cast<unsigned char>(s[2])))))
        s = digits(s + 2);
    return s;
}

int16_t SymbolCode(char c)
{
    switch (c) {
    case '*': return RDBKW_STAR;
    case '(': return RDBKW_LPAREN;
    case ')': return RDBKW_RPAREN;
    case '.': return RDBKW_DOT;
    case ',': return RDBKW_COMMA;
    case '=': return RDBKW_EQUAL;
    default: return 0;
    }
}

// Sets the token's text from start to end, and its length (over 32767:
// invalid, never wrapped).
void SetText(s_RDBToken* t, const char* start, const char* end)
{
    const size_t n = static_cast<size_t>(end - start);
    t->pTok = start;
    t->TokLen = static_cast<int16_t>(std::min<size_t>(n, RDB_TOKLEN_MAX));
    if (n > RDB_TOKLEN_MAX)
        t->ValidFlag = 0;
    t->pString = end;
}

}  // namespace

const void* RdbLexDefOf(char dbmsType, char catalogIdCase)
{
    if (dbmsType == DBMS_ODBC && catalogIdCase == 'M')
        return &kOdbcLower;
    for (const LexDef& d : kLexDefs)
        if (d.DBMSType == dbmsType)
            return &d;
    return &kPlain;
}

const void* RdbKeyWordTable()
{
    return &kTable;
}

int16_t RDBGetTok(s_RDBToken* t)
{
    if (!t || !t->pString)
        return ENVERR_BAD_PARM;
    const LexDef* d = t->pLexDef ? static_cast<const LexDef*>(t->pLexDef) : &kPlain;
    const auto* kw = static_cast<const KeyWordTable*>(t->pKeyWords);
    t->ValidFlag = 1;
    t->KWCode = 0;
    t->Fold = ' ';
    const char* s = t->pString;
    if (!SkipBlanks(&s)) {
        t->Type = 'P';
        t->ValidFlag = 0;
        SetText(t, s, s + std::strlen(s));
        return 0;
    }
    const unsigned char c = static_cast<unsigned char>(*s);
    const char* end = s + 1;
    if (c == 0) {
        t->Type = 'E';
        end = s;
    } else if (c == ';') {
        t->Type = 'I';
    } else if (c == '"' || (c == '[' && d->Brackets)) {
        t->Type = 'D';
        end = QuotedEnd(s, c == '[' ? ']' : '"');
        if (!end) {
            t->ValidFlag = 0;
            end = s + std::strlen(s);
        }
    } else if (c == '\'') {
        t->Type = 'S';
        end = QuotedEnd(s, '\'');
        if (!end) {
            t->ValidFlag = 0;
            end = s + std::strlen(s);
        }
    } else if (std::isdigit(c) || (c == '.' && std::isdigit(static_cast<unsigned char>(s[1])))) {
        t->Type = 'N';
        end = NumberEnd(s);
    } else if (c == '@' && d->Links) {
        t->Type = 'L';
        while (WordChar(static_cast<unsigned char>(*end), d) || *end == '.')
            ++end;
    } else if (WordStart(c, d)) {
        t->Type = 'W';
        while (WordChar(static_cast<unsigned char>(*end), d))
            ++end;
        t->KWCode = KeyWordCode(kw, s, static_cast<size_t>(end - s));
        t->Fold = d->Fold;
    } else {
        t->Type = 'P';
        t->KWCode = SymbolCode(static_cast<char>(c));
        const char two[3] = {static_cast<char>(c), s[1], 0};
        for (const char* op : {"<=", ">=", "<>", "!=", "||", "^="})
            if (std::strcmp(two, op) == 0)
                end = s + 2;
    }
    SetText(t, s, end);
    return 0;
}
