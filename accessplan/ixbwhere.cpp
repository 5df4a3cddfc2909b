// ixbwhere - the predicate language of `vym query --where`: each text is
// one OR-term, predicates joined by AND, of the forms
//   COL = v, <>, !=, <, <=, >, >=      COL [NOT] IN (v, ...)
//   COL [NOT] BETWEEN v AND v          COL IS [NOT] NULL
//   COL [NOT] LIKE 'pattern' [ESCAPE 'c']
// where v is an integer or a 'quoted text' ('' for a quote) and COL a
// column of the row file by its name; values become key images of the
// column (IntValue, CharValue).
#include "ixb.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace ixb {

namespace {

struct Tok {
    enum Kind { kWord, kNumber, kText, kSym, kEnd } kind;
    std::string text;
};

bool NameChar(char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_'; }

bool Tokenize(const std::string& s, std::vector<Tok>* out, std::string* err)
{
    for (size_t i = 0; i < s.size();) {
        unsigned char ch = static_cast<unsigned char>(s[i]);
        if (std::isspace(ch)) {
            ++i;
        } else if (std::isalpha(ch) || ch == '_') {
            size_t j = i;
            while (j < s.size() && NameChar(s[j]))
                ++j;
            out->push_back({Tok::kWord, s.substr(i, j - i)});
            i = j;
        } else if (std::isdigit(ch) || ((ch == '-' || ch == '+') && i + 1 < s.size() &&
                                        std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
            size_t j = i + 1;
            while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j])))
                ++j;
            // Digits running into letters are a name: files from before new
            // names were kept from starting with a digit hold such columns ("2ND").
            const bool word = std::isdigit(ch) && j < s.size() && NameChar(s[j]);
            while (word && j < s.size() && NameChar(s[j]))
                ++j;
            out->push_back({word ? Tok::kWord : Tok::kNumber, s.substr(i, j - i)});
            i = j;
        } else if (ch == '\'') {
            std::string text;
            size_t j = i + 1;
            for (;; ++j) {
                if (j >= s.size()) {
                    *err = "a text without its closing quote";
                    return false;
                }
                if (s[j] == '\'' && j + 1 < s.size() && s[j + 1] == '\'') {
                    text.push_back('\'');
                    ++j;
                } else if (s[j] == '\'') {
                    break;
                } else {
                    text.push_back(s[j]);
                }
            }
            out->push_back({Tok::kText, text});
            i = j + 1;
        } else {
            static const char* const kSyms[] = {"<>", "!=", "<=", ">=", "=", "<", ">", "(", ")", ","};
            bool found = false;
            for (const char* sym : kSyms) {
                if (s.compare(i, std::strlen(sym), sym) == 0) {
                    out->push_back({Tok::kSym, sym});
                    i += std::strlen(sym);
                    found = true;
                    break;
                }
            }
            if (!found) {
                *err = std::string("unexpected '") + s[i] + "'";
                return false;
            }
        }
    }
    out->push_back({Tok::kEnd, ""});
    return true;
}

// Parses the terms into a query record over the row file's columns.
class Parser {
public:
    Parser(const RowFile& rows, Query* q) : rows_(rows), q_(q) {}

    bool Term(const std::string& text, std::string* err)
    {
        toks_.clear();
        pos_ = 0;
        if (!Tokenize(text, &toks_, err))
            return false;
        q_->Term();
        do {
            if (!Predicate(err))
                return false;
        } while (Keyword("AND"));
        if (Peek().kind != Tok::kEnd) {
            *err = "unexpected \"" + Peek().text + "\"";
            return false;
        }
        return true;
    }

private:
    const Tok& Peek() const { return toks_[pos_]; }
    bool Keyword(const char* kw)
    {
        if (Peek().kind == Tok::kWord && strcasecmp(Peek().text.c_str(), kw) == 0) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool Sym(const char* sym)
    {
        if (Peek().kind == Tok::kSym && Peek().text == sym) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool Expect(bool ok, const std::string& what, std::string* err)
    {
        if (!ok)
            *err = what + " expected at \"" + (Peek().kind == Tok::kEnd ? "end" : Peek().text) + "\"";
        return ok;
    }

    // A value of the column as the index holds it.
    bool Value(const Column& c, std::vector<uint8_t>* out, std::string* err)
    {
        const Tok& t = Peek();
        if (c.type == kInt) {
            if (!Expect(t.kind == Tok::kNumber, "an integer", err))
                return false;
            long long v = std::strtoll(t.text.c_str(), nullptr, 10);
            if (v < INT32_MIN || v > INT32_MAX)
                return Expect(false, "a 32-bit integer", err);
            *out = IntValue(static_cast<int32_t>(v));
        } else {
            if (!Expect(t.kind == Tok::kText, "a 'quoted text'", err))
                return false;
            if (t.text.size() > c.width) {
                *err = "'" + t.text + "' is longer than column " + c.name + " (" + std::to_string(c.width) + ")";
                return false;
            }
            *out = CharValue(t.text, c.width);
        }
        ++pos_;
        return true;
    }

    bool Values(const Column& c, std::vector<std::vector<uint8_t>>* out, std::string* err)
    {
        if (!Expect(Sym("("), "(", err))
            return false;
        do {
            out->emplace_back();
            if (!Value(c, &out->back(), err))
                return false;
        } while (Sym(","));
        return Expect(Sym(")"), ")", err);
    }

    bool Like(int16_t col, const Column& c, bool negated, std::string* err)
    {
        if (c.type != kChar) {
            *err = "LIKE needs a character column (" + c.name + " holds integers)";
            return false;
        }
        if (!Expect(Peek().kind == Tok::kText, "a 'pattern'", err))
            return false;
        std::string pat = toks_[pos_++].text;
        std::vector<std::vector<uint8_t>> values{std::vector<uint8_t>(pat.begin(), pat.end())};
        if (Keyword("ESCAPE")) {
            if (!Expect(Peek().kind == Tok::kText && Peek().text.size() == 1, "a one-character 'escape'", err))
                return false;
            std::string esc = toks_[pos_++].text;
            values.emplace_back(esc.begin(), esc.end());
        }
        q_->Pred(col, negated ? APS_OP_NOTLIKE : APS_OP_LIKE, std::move(values));
        return true;
    }

    bool Compare(int16_t col, const Column& c, std::string* err)
    {
        static const std::pair<const char*, uint8_t> kOps[] = {
            {"=", APS_OP_EQ}, {"<>", APS_OP_NE}, {"!=", APS_OP_NE}, {"<", APS_OP_LT},
            {"<=", APS_OP_LE}, {">", APS_OP_GT}, {">=", APS_OP_GE},
        };
        for (const auto& op : kOps) {
            if (Sym(op.first)) {
                std::vector<uint8_t> v;
                if (!Value(c, &v, err))
                    return false;
                q_->Pred(col, op.second, {v});
                return true;
            }
        }
        return Expect(false, "a comparison", err);
    }

    bool Predicate(std::string* err)
    {
        if (!Expect(Peek().kind == Tok::kWord, "a column name", err))
            return false;
        int ci = rows_.Find(toks_[pos_].text);
        if (ci < 0) {
            *err = "no column \"" + toks_[pos_].text + "\"";
            return false;
        }
        ++pos_;
        const Column& c = rows_.cols[ci];
        auto col = static_cast<int16_t>(ci + 1);
        if (Keyword("IS")) {
            bool negated = Keyword("NOT");
            if (!Expect(Keyword("NULL"), "NULL", err))
                return false;
            q_->Pred(col, negated ? APS_OP_NOTNULL : APS_OP_ISNULL, {});
            return true;
        }
        bool negated = Keyword("NOT");
        if (Keyword("IN")) {
            std::vector<std::vector<uint8_t>> values;
            if (!Values(c, &values, err))
                return false;
            q_->Pred(col, negated ? APS_OP_NOTIN : APS_OP_IN, std::move(values));
            return true;
        }
        if (Keyword("BETWEEN")) {
            std::vector<uint8_t> lo, hi;
            if (!Value(c, &lo, err) || !Expect(Keyword("AND"), "AND", err) || !Value(c, &hi, err))
                return false;
            // A NOT BETWEEN's bounds do not qualify themselves.
            uint8_t incl = negated ? 0 : 1;
            q_->Pred(col, negated ? APS_OP_NOTBETWEEN : APS_OP_BETWEEN, {lo, hi}, incl, incl);
            return true;
        }
        if (Keyword("LIKE"))
            return Like(col, c, negated, err);
        if (negated)
            return Expect(false, "IN, BETWEEN or LIKE", err);
        return Compare(col, c, err);
    }

    const RowFile& rows_;
    Query* q_;
    std::vector<Tok> toks_;
    size_t pos_ = 0;
};

}  // namespace

bool ParseTerm(const RowFile& rows, const std::string& text, Query* q, std::string* err)
{
    Parser parser(rows, q);
    return parser.Term(text, err);
}

}  // namespace ixb
