// mirchk - the CHECK constraints of a SQLite CREATE TABLE statement: the
// text split into tokens (quotes, bracketed names and comments kept whole),
// the table's element list split on its top-level commas, and in each
// element the CHECK clauses outside any nested parentheses, with the
// CONSTRAINT name written just before them.
#include "mirchk.h"

#include <cctype>
#include <cstring>
#include <map>
#include <set>

namespace vymmirror {

namespace {

struct Token {
    enum Kind { Word, Quoted, Open, Close, Comma, Other } kind;
    size_t at, end;   // [at, end) in the statement
};

bool WordChar(unsigned char c)
{
    return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80;
}

// The end of a quoted token starting at `at` (its closing quote included,
// a doubled quote inside it kept); npos when it is not closed.
size_t QuoteEnd(const std::string& s, size_t at)
{
    const char close = s[at] == '[' ? ']' : s[at];
    for (size_t i = at + 1; i < s.size(); ++i) {
        if (s[i] != close)
            continue;
        if (close != ']' && i + 1 < s.size() && s[i + 1] == close) {
            ++i;
            continue;
        }
        return i + 1;
    }
    return std::string::npos;
}

bool Tokens(const std::string& s, std::vector<Token>* out, std::string* why)
{
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (std::isspace(c)) {
            ++i;
        } else if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
            size_t nl = s.find('\n', i);
            i = nl == std::string::npos ? s.size() : nl + 1;
        } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            size_t end = s.find("*/", i + 2);
            if (end == std::string::npos) {
                *why = "a comment is not closed";
                return false;
            }
            i = end + 2;
        } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
            size_t end = QuoteEnd(s, i);
            if (end == std::string::npos) {
                *why = std::string("a quote ") + static_cast<char>(c) + " is not closed";
                return false;
            }
            out->push_back({Token::Quoted, i, end});
            i = end;
        } else if (WordChar(c)) {
            size_t end = i;
            while (end < s.size() && WordChar(static_cast<unsigned char>(s[end])))
                ++end;
            out->push_back({Token::Word, i, end});
            i = end;
        } else {
            Token::Kind k = c == '(' ? Token::Open : c == ')' ? Token::Close : c == ',' ? Token::Comma : Token::Other;
            out->push_back({k, i, i + 1});
            ++i;
        }
    }
    return true;
}

bool IsWord(const std::string& s, const Token& t, const char* word)
{
    const size_t n = std::strlen(word);
    if (t.kind != Token::Word || t.end - t.at != n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(s[t.at + i])) != word[i])
            return false;
    return true;
}

// A name as SQLite reads it: quotes taken off, doubled quotes made single.
std::string Unquote(const std::string& s, const Token& t)
{
    std::string text = s.substr(t.at, t.end - t.at);
    if (t.kind != Token::Quoted || text.size() < 2)
        return text;
    const char close = text.back();
    std::string name;
    for (size_t i = 1; i + 1 < text.size(); ++i) {
        name += text[i];
        if (close != ']' && text[i] == close)
            ++i;
    }
    return name;
}

// The index of the token closing the parenthesis at `open`; npos when none does.
size_t Matching(const std::vector<Token>& t, size_t open, size_t end)
{
    int depth = 0;
    for (size_t i = open; i < end; ++i) {
        depth += t[i].kind == Token::Open ? 1 : t[i].kind == Token::Close ? -1 : 0;
        if (depth == 0)
            return i;
    }
    return std::string::npos;
}

// The clauses of `keyword` (CHECK, or AS: a column's generation) of one
// element of the table's list, tokens [from, to).
bool ElementClauses(const std::string& s, const std::vector<Token>& t, size_t from, size_t to, const char* keyword,
                    std::vector<CheckClause>* out, std::string* why)
{
    if (from >= to)
        return true;
    static const char* const kTableConstraint[] = {"CONSTRAINT", "PRIMARY", "UNIQUE", "CHECK", "FOREIGN"};
    std::string column;
    bool tableConstraint = false;
    for (const char* w : kTableConstraint)
        tableConstraint = tableConstraint || IsWord(s, t[from], w);
    if (!tableConstraint)
        column = Unquote(s, t[from++]);
    else if (std::strcmp(keyword, "AS") == 0)
        return true;   // only a column is generated
    std::string pending;   // the name of a CONSTRAINT, for the clause that follows it
    for (size_t i = from; i < to; ++i) {
        if (t[i].kind == Token::Open) {
            // Nested: a default, a type's size, a key's columns.
            if ((i = Matching(t, i, to)) == std::string::npos) {
                *why = "parentheses that do not match";
                return false;
            }
            continue;
        }
        if (IsWord(s, t[i], "CONSTRAINT")) {
            if (i + 1 >= to || (t[i + 1].kind != Token::Word && t[i + 1].kind != Token::Quoted)) {
                *why = "a CONSTRAINT without its name";
                return false;
            }
            pending = Unquote(s, t[++i]);
            continue;
        }
        if (!IsWord(s, t[i], keyword)) {
            pending.clear();
            continue;
        }
        size_t close = i + 1 < to && t[i + 1].kind == Token::Open ? Matching(t, i + 1, to) : std::string::npos;
        if (close == std::string::npos) {
            *why = std::string("a ") + keyword + " without its " + (*keyword == 'C' ? "condition" : "expression") +
                   " in parentheses";
            return false;
        }
        out->push_back({pending, column, s.substr(t[i + 1].at, t[close].end - t[i + 1].at)});
        pending.clear();
        i = close;
    }
    return true;
}

// The elements of the table's list, each its tokens [first, second);
// false with the reason when the text cannot be read.
bool Elements(const std::string& sql, std::vector<Token>* t, std::vector<std::pair<size_t, size_t>>* out,
              std::string* why)
{
    if (!Tokens(sql, t, why))
        return false;
    size_t open = 0;
    while (open < t->size() && (*t)[open].kind != Token::Open)
        ++open;
    if (open == t->size()) {
        *why = "no list of columns in parentheses";
        return false;
    }
    // Every parenthesis of the statement must match, the list's own last.
    int depth = 0;
    size_t close = std::string::npos;
    for (size_t i = open; i < t->size(); ++i) {
        depth += (*t)[i].kind == Token::Open ? 1 : (*t)[i].kind == Token::Close ? -1 : 0;
        if (depth < 0)
            break;
        if (depth == 0 && close == std::string::npos)
            close = i;
    }
    if (depth != 0 || close == std::string::npos) {
        *why = "parentheses that do not match";
        return false;
    }
    size_t from = open + 1;
    for (size_t i = from; i <= close; ++i) {
        if ((*t)[i].kind == Token::Open && i < close) {
            i = Matching(*t, i, close);   // found: every parenthesis matches
            continue;
        }
        if ((*t)[i].kind == Token::Comma || i == close) {
            out->push_back({from, i});
            from = i + 1;
        }
    }
    return true;
}

// The clauses of `keyword` of every element of the table's list.
bool ParseClauses(const std::string& sql, const char* keyword, std::vector<CheckClause>* out, std::string* why)
{
    std::vector<Token> t;
    std::vector<std::pair<size_t, size_t>> elements;
    if (!Elements(sql, &t, &elements, why))
        return false;
    for (const auto& [from, to] : elements)
        if (!ElementClauses(sql, t, from, to, keyword, out, why))
            return false;
    return true;
}

// The names of the list in parentheses at token `open`, unquoted.
std::vector<std::string> NameList(const std::string& s, const std::vector<Token>& t, size_t open, size_t close)
{
    std::vector<std::string> out;
    for (size_t i = open + 1; i < close; ++i)
        if (t[i].kind == Token::Word || t[i].kind == Token::Quoted)
            out.push_back(Unquote(s, t[i]));
    return out;
}

// The REFERENCES clauses of one element, tokens [from, to): a column's
// (its column the dependent one) or a FOREIGN KEY's, each with the
// CONSTRAINT name written just before it.
void ElementForeignKeys(const std::string& s, const std::vector<Token>& t, size_t from, size_t to,
                        std::vector<ForeignKeyClause>* out)
{
    if (from >= to)
        return;
    std::vector<std::string> cols;
    static const char* const kTableConstraint[] = {"CONSTRAINT", "PRIMARY", "UNIQUE", "CHECK", "FOREIGN"};
    bool tableConstraint = false;
    for (const char* w : kTableConstraint)
        tableConstraint = tableConstraint || IsWord(s, t[from], w);
    if (!tableConstraint)
        cols.push_back(Unquote(s, t[from++]));
    std::string pending;
    std::vector<std::string> keyCols;
    for (size_t i = from; i < to; ++i) {
        if (t[i].kind == Token::Open) {
            const size_t close = Matching(t, i, to);
            if (close == std::string::npos)
                return;
            // FOREIGN KEY (columns): the dependent's columns of the clause
            if (i >= 1 && IsWord(s, t[i - 1], "KEY") && i >= from + 2 && IsWord(s, t[i - 2], "FOREIGN"))
                keyCols = NameList(s, t, i, close);
            else
                pending.clear();
            i = close;
        } else if (IsWord(s, t[i], "CONSTRAINT") && i + 1 < to && t[i + 1].kind != Token::Open) {
            pending = Unquote(s, t[++i]);
        } else if (IsWord(s, t[i], "REFERENCES") && i + 1 < to) {
            out->push_back({pending, keyCols.empty() ? cols : keyCols, Unquote(s, t[i + 1])});
            pending.clear();
            keyCols.clear();
            ++i;
        } else if (!IsWord(s, t[i], "FOREIGN") && !IsWord(s, t[i], "KEY")) {
            pending.clear();
        }
    }
}

bool IsKeyword(const std::string& upper)
{
    static const char* const kWords[] = {"SELECT", "FROM",  "WHERE", "AND",   "OR",     "NOT",      "AS",    "ON",
                                         "JOIN",   "INNER", "LEFT",  "RIGHT", "OUTER",  "FULL",     "CROSS", "GROUP",
                                         "BY",     "ORDER", "HAVING", "UNION", "ALL",   "DISTINCT", "IS",    "NULL",
                                         "IN",     "LIKE",  "BETWEEN", "CASE", "WHEN",  "THEN",     "ELSE",  "END",
                                         "EXISTS", "ASC",   "DESC",  "LIMIT", "OFFSET", "WITH",     "USING", "ESCAPE"};
    for (const char* w : kWords)
        if (upper == w)
            return true;
    return false;
}

std::string Folded(std::string s, char fold)
{
    for (char& c : s)
        c = static_cast<char>(fold == 'U' ? std::toupper(static_cast<unsigned char>(c))
                                          : std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

namespace {

bool NameToken(const std::string& s, const Token& t)
{
    return t.kind == Token::Word || (t.kind == Token::Quoted && s[t.at] != '\'');
}

bool IsDot(const std::string& s, const Token& t)
{
    return t.kind == Token::Other && s[t.at] == '.';
}

// Names in upper case, as SQLite matches them, with their spellings.
using Spellings = std::map<std::string, std::string>;

// What a view's text can name: the schema's objects; the columns of those
// it reads, each as its own object spells it; the aliases it gives them.
struct ViewScope {
    Spellings objects;
    std::vector<std::string> read;               // the objects it reads (upper case), in schema order
    std::map<std::string, Spellings> columns;    // by object
    std::map<std::string, std::string> aliases;  // alias -> object
    Spellings outputs;                           // the names its select list gives its columns
};

ViewScope ScopeOf(const std::string& text, const std::vector<Token>& t, const std::vector<SchemaObject>& schema)
{
    ViewScope s;
    for (const SchemaObject& o : schema)
        s.objects.emplace(Folded(o.name, 'U'), o.name);
    std::set<std::string> named;
    for (size_t i = 0; i < t.size(); ++i) {
        if (!NameToken(text, t[i]))
            continue;
        const std::string u = Folded(Unquote(text, t[i]), 'U');
        if (!s.objects.count(u))
            continue;
        named.insert(u);
        // NAME [AS] ALIAS, the alias neither a keyword nor qualified nor a call
        size_t a = i + 1 < t.size() && IsWord(text, t[i + 1], "AS") ? i + 2 : i + 1;
        if (a >= t.size() || !NameToken(text, t[a]) || (a + 1 < t.size() && (IsDot(text, t[a + 1]) ||
                                                                             t[a + 1].kind == Token::Open)))
            continue;
        const std::string alias = Folded(Unquote(text, t[a]), 'U');
        if (t[a].kind == Token::Quoted || !IsKeyword(alias))
            s.aliases.emplace(alias, u);
    }
    for (const SchemaObject& o : schema) {
        const std::string u = Folded(o.name, 'U');
        if (!named.count(u) || s.columns.count(u))
            continue;
        s.read.push_back(u);
        Spellings& columns = s.columns[u];
        for (const std::string& c : o.columns)
            columns.emplace(Folded(c, 'U'), c);
    }
    // The view's own columns are named as its select list names them.
    std::vector<SelectItem> items;
    if (ParseSelectList(text, &items))
        for (const SelectItem& item : items)
            if (!item.alias.empty())
                s.outputs.emplace(Folded(item.alias, 'U'), item.alias);
    return s;
}

const std::string* Spelled(const Spellings& names, const std::string& upper)
{
    auto found = names.find(upper);
    return found == names.end() ? nullptr : &found->second;
}

// The spelling of the name at token `i`: a qualified name is a column of
// its qualifier's object (or the object an alias stands for); another is an
// object, else a column of an object the text reads; null when none.
const std::string* Resolve(const ViewScope& s, const std::string& text, const std::vector<Token>& t, size_t i)
{
    const std::string u = Folded(Unquote(text, t[i]), 'U');
    if (i >= 2 && IsDot(text, t[i - 1]) && NameToken(text, t[i - 2])) {
        std::string q = Folded(Unquote(text, t[i - 2]), 'U');
        if (auto alias = s.aliases.find(q); alias != s.aliases.end())
            q = alias->second;
        if (auto cols = s.columns.find(q); cols != s.columns.end())
            if (const std::string* c = Spelled(cols->second, u))
                return c;
    }
    if (const std::string* o = Spelled(s.objects, u))
        return o;
    for (const std::string& r : s.read)
        if (const std::string* c = Spelled(s.columns.at(r), u))
            return c;
    return Spelled(s.outputs, u);
}

}  // namespace

std::string HeldViewText(const std::string& text, const std::vector<SchemaObject>& schema, char fold)
{
    std::vector<Token> t;
    std::string why;
    if (!fold || !Tokens(text, &t, &why))
        return text;
    const ViewScope scope = ScopeOf(text, t, schema);
    std::string out;
    size_t at = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        const bool call = i + 1 < t.size() && t[i + 1].kind == Token::Open;
        if (!NameToken(text, t[i]) || (t[i].kind == Token::Word && call))
            continue;
        const std::string name = Unquote(text, t[i]);
        const std::string* found = Resolve(scope, text, t, i);
        const std::string& target = found ? *found : name;
        // Written bare, a name the product folds to another is not this one;
        // a quoted one is written in the quotes every product reads.
        if (t[i].kind == Token::Word && (!found || IsKeyword(Folded(name, 'U')) || Folded(target, fold) == target))
            continue;
        std::string quoted = "\"";
        for (char c : target)
            quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        out += text.substr(at, t[i].at - at) + quoted + "\"";
        at = t[i].end;
    }
    return out + text.substr(at);
}

std::string HeldViewText(const std::string& text, const std::vector<std::string>& names, char fold)
{
    std::vector<SchemaObject> schema;
    for (const std::string& n : names)
        schema.push_back({n, {}});
    return HeldViewText(text, schema, fold);
}

bool ParseForeignKeys(const std::string& sql, std::vector<ForeignKeyClause>* out, std::string* why)
{
    std::vector<Token> t;
    std::vector<std::pair<size_t, size_t>> elements;
    if (!Elements(sql, &t, &elements, why))
        return false;
    for (const auto& [from, to] : elements)
        ElementForeignKeys(sql, t, from, to, out);
    return true;
}

bool ParseChecks(const std::string& sql, std::vector<CheckClause>* out, std::string* why)
{
    return ParseClauses(sql, "CHECK", out, why);
}

bool ParseGenerated(const std::string& sql, std::vector<CheckClause>* out, std::string* why)
{
    return ParseClauses(sql, "AS", out, why);
}

namespace {

bool IsName(const Token& t)
{
    return t.kind == Token::Word || t.kind == Token::Quoted;
}

// The tokens of `expr`, false when it cannot be read or is empty.
bool ExprTokens(const std::string& expr, std::vector<Token>* t)
{
    std::string why;
    return Tokens(expr, t, &why) && !t->empty();
}

// One select item, tokens [from, to) of `s`: its alias split off.
SelectItem Item(const std::string& s, const std::vector<Token>& t, size_t from, size_t to)
{
    size_t exprEnd = to;
    std::string alias;
    if (to - from >= 3 && IsName(t[to - 1]) && IsWord(s, t[to - 2], "AS")) {
        alias = Unquote(s, t[to - 1]);
        exprEnd = to - 2;
    } else if (to - from >= 2 && IsName(t[to - 1]) && (IsName(t[to - 2]) || t[to - 2].kind == Token::Close) &&
               !(t[to - 1].kind == Token::Word && IsKeyword(Folded(s.substr(t[to - 1].at, t[to - 1].end - t[to - 1].at), 'U')))) {
        alias = Unquote(s, t[to - 1]);
        exprEnd = to - 1;
    }
    return {s.substr(t[from].at, t[exprEnd - 1].end - t[from].at), alias};
}

}  // namespace

bool ParseSelectList(const std::string& query, std::vector<SelectItem>* out)
{
    std::vector<Token> t;
    if (!ExprTokens(query, &t))
        return false;
    size_t i = 0;
    for (int depth = 0; i < t.size() && !(depth == 0 && IsWord(query, t[i], "SELECT")); ++i)
        depth += t[i].kind == Token::Open ? 1 : t[i].kind == Token::Close ? -1 : 0;
    if (++i < t.size() && (IsWord(query, t[i], "DISTINCT") || IsWord(query, t[i], "ALL")))
        ++i;
    size_t from = i;
    for (int depth = 0; i <= t.size(); ++i) {
        const bool end = i == t.size() || (depth == 0 && (IsWord(query, t[i], "FROM") || IsWord(query, t[i], "UNION") ||
                                                          IsWord(query, t[i], "EXCEPT") || IsWord(query, t[i], "INTERSECT")));
        if (end || (depth == 0 && t[i].kind == Token::Comma)) {
            if (from >= i)
                return false;
            out->push_back(Item(query, t, from, i));
            from = i + 1;
            if (end)
                return true;
            continue;
        }
        depth += t[i].kind == Token::Open ? 1 : t[i].kind == Token::Close ? -1 : 0;
        if (depth < 0)
            return false;
    }
    return true;
}

bool WholeCall(const std::string& expr, std::string* name, std::string* arg)
{
    std::vector<Token> t;
    if (!ExprTokens(expr, &t) || t.size() < 3 || t[0].kind != Token::Word || t[1].kind != Token::Open ||
        Matching(t, 1, t.size()) != t.size() - 1)
        return false;
    name->clear();
    for (size_t i = t[0].at; i < t[0].end; ++i)
        *name += static_cast<char>(std::toupper(static_cast<unsigned char>(expr[i])));
    size_t from = 2;
    if (from < t.size() - 1 && IsWord(expr, t[from], "DISTINCT"))
        ++from;
    *arg = from < t.size() - 1 ? expr.substr(t[from].at, t[t.size() - 2].end - t[from].at) : "";
    return true;
}

bool ColumnReference(const std::string& expr, std::string* column)
{
    std::vector<Token> t;
    if (!ExprTokens(expr, &t))
        return false;
    // name, or one or two qualifiers before it, each followed by a dot
    if (t.size() % 2 == 0 || t.size() > 5)
        return false;
    for (size_t i = 0; i < t.size(); ++i)
        if (i % 2 == 0 ? !IsName(t[i]) || (t[i].kind == Token::Quoted && expr[t[i].at] == '\'') : !IsDot(expr, t[i]))
            return false;
    *column = Unquote(expr, t.back());
    return true;
}

bool NamesObject(const std::string& text, const std::string& name)
{
    std::vector<Token> t;
    std::string why;
    if (!Tokens(text, &t, &why))
        return false;
    const std::string wanted = Folded(name, 'U');
    for (const Token& k : t)
        if (IsName(k) && !(k.kind == Token::Quoted && text[k.at] == '\'') && Folded(Unquote(text, k), 'U') == wanted)
            return true;
    return false;
}

std::string PrimaryKeyName(const std::string& sql)
{
    std::vector<Token> t;
    std::string why;
    if (!Tokens(sql, &t, &why))
        return "";
    for (size_t i = 0; i + 2 < t.size(); ++i)
        if (IsWord(sql, t[i], "CONSTRAINT") && IsName(t[i + 1]) && IsWord(sql, t[i + 2], "PRIMARY"))
            return Unquote(sql, t[i + 1]);
    return "";
}

}  // namespace vymmirror
