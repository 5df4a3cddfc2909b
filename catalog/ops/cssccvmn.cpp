// cssccvmn - view mapping by name: a view text "SELECT items FROM tables
// [WHERE ...]" names the view's base tables, and each select item that is a
// column name (qualified by a table's name or correlation name, or bare for
// the first table) shows a column of that table; any other item is an
// expression. A view of one table whose items are all columns is updatable
// and insertable; one of one table is deletable. A text that does not read
// this way, or whose items do not match the view's columns, answers 7010.
#include "cssint.h"

#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

const KqtSite kMapSite{KQT_COMP_CSS, "cssccvmn", "CSSCacheMapView"};

bool IdentChar(char c)
{
    unsigned char u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '_' || c == '$' || c == '#';
}

bool SameWord(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

// The words of a simple name list: identifiers (quotes removed) and dots;
// false for anything else (an expression).
bool Words(std::string_view s, std::vector<std::string>* out)
{
    size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '.') {
            out->push_back(".");
            ++i;
        } else if (c == '"') {
            size_t end = s.find('"', i + 1);
            if (end == std::string_view::npos || end == i + 1)
                return false;
            out->emplace_back(s.substr(i + 1, end - i - 1));
            i = end + 1;
        } else if (IdentChar(c)) {
            size_t j = i;
            while (j < s.size() && IdentChar(s[j]))
                ++j;
            out->emplace_back(s.substr(i, j - i));
            i = j;
        } else {
            return false;
        }
    }
    return true;
}

// "a.b [AS] c", "a.b c", "a [AS] c", "a.b", "a": the dotted name and the
// name it is given.
bool DottedName(std::string_view s, std::string* first, std::string* second, std::string* given)
{
    std::vector<std::string> w;
    if (!Words(s, &w) || w.empty() || w[0] == ".")
        return false;
    size_t i = 1;
    first->clear();
    *second = w[0];
    if (w.size() >= 3 && w[1] == "." && w[2] != ".") {
        *first = w[0];
        *second = w[2];
        i = 3;
    }
    if (i < w.size() && SameWord(w[i], "AS"))
        ++i;
    given->clear();
    if (i < w.size() && w[i] != ".")
        *given = w[i++];
    return i == w.size();
}

// Follows quotes and parentheses along a text: Top() tells whether a
// character stands outside both.
struct Nesting {
    int Depth = 0;
    bool Quoted = false;
    bool Top(char c)
    {
        if (c == '"' || c == '\'') {
            Quoted = !Quoted;
            return false;
        }
        if (!Quoted && c == '(')
            ++Depth;
        else if (!Quoted && c == ')')
            --Depth;
        else
            return !Quoted && Depth == 0;
        return false;
    }
};

// Splits at commas outside parentheses and quotes.
std::vector<std::string_view> SplitList(std::string_view s)
{
    std::vector<std::string_view> parts;
    Nesting n;
    size_t start = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (n.Top(s[i]) && s[i] == ',') {
            parts.push_back(Trim(s.substr(start, i - start)));
            start = i + 1;
        }
    }
    parts.push_back(Trim(s.substr(start)));
    return parts;
}

// Position of a keyword standing as a word outside parentheses and quotes.
size_t FindKeyword(std::string_view s, std::string_view word, size_t from)
{
    Nesting n;
    for (size_t i = 0; i < s.size(); ++i) {
        if (!n.Top(s[i]) || i < from || i + word.size() > s.size())
            continue;
        bool before = i == 0 || !IdentChar(s[i - 1]);
        bool after = i + word.size() == s.size() || !IdentChar(s[i + word.size()]);
        if (before && after && SameWord(s.substr(i, word.size()), word))
            return i;
    }
    return std::string_view::npos;
}

struct BaseRef {
    std::string Creator, Table, Given;
    s_CSS_IntTbl* Tbl = nullptr;
};

struct Item {
    std::string Qual;   // table or correlation name, empty when bare
    std::string Name;   // the column's name
    bool Column = false;
};

// The select items and the FROM tables of the text; false when it does not
// read as a simple query.
bool ParseView(std::string_view text, std::vector<Item>* items, std::vector<BaseRef>* from)
{
    text = Trim(text);
    if (FindKeyword(text, "SELECT", 0) != 0)
        return false;
    size_t f = FindKeyword(text, "FROM", 6);
    if (f == std::string_view::npos)
        return false;
    size_t end = text.size();
    for (std::string_view stop : {"WHERE", "GROUP", "ORDER", "HAVING", "UNION"})
        end = std::min(end, FindKeyword(text, stop, f));
    std::string_view tables = Trim(text.substr(f + 4, end - f - 4));
    if (!tables.empty() && tables.back() == ';')
        tables = Trim(tables.substr(0, tables.size() - 1));
    for (std::string_view part : SplitList(tables)) {
        BaseRef b;
        if (!DottedName(part, &b.Creator, &b.Table, &b.Given))
            return false;
        from->push_back(b);
    }
    for (std::string_view part : SplitList(text.substr(6, f - 6))) {
        if (part.empty())
            return false;
        Item it;
        std::string name, given;
        it.Column = DottedName(part, &it.Qual, &name, &given);
        if (!it.Column)
            it.Qual.clear();
        it.Name = name;
        items->push_back(it);
    }
    return !from->empty();
}

int16_t SyncError(CssFrame& fr, const s_CSS_IntTbl* v, int32_t line)
{
    KqtTrc(&fr.f, kMapSite, "EXCP", line, "View Sync Error for View=%s.%s.%s", v->pDBAlias->pName,
           v->pCID->pCIDName, v->pTblName);
    ERR_ExtErr& e = fr.Td()->Edata;
    char why[KQT_TOKEN_LEN];
    std::snprintf(why, sizeof why, "ViewName=%1.30s", v->pTblName);
    KqtErrPush(&e, 1, CSSERR_VIEWSYNC, why);
    e.ErrCompId = KQT_COMP_CSS;
    e.RetCode = CSSERR_VIEWSYNC;
    return fr.Result(CSSERR_VIEWSYNC);
}

// The FROM table an item's qualifier names; a bare item shows the first.
const BaseRef* TableOf(const std::vector<BaseRef>& from, const Item& it)
{
    if (it.Qual.empty())
        return &from[0];
    for (const BaseRef& b : from)
        if (SameWord(it.Qual, b.Given.empty() ? b.Table : b.Given) || SameWord(it.Qual, b.Table))
            return &b;
    return nullptr;
}

// The base table's column of that name (its columns loaded first); 7010
// when the table has no such column.
int16_t BaseColumn(s_CSS_IntTbl* t, const std::string& name, s_CSSIntCol** out)
{
    *out = nullptr;
    if (int16_t rc = CSSGetTblCols(t))
        return rc;
    s_CSS_IntColArray* a = CssTblCols(t);
    for (int i = 0; i < a->NumCols; ++i)
        if (SameWord(a->Col[i].pColName, name)) {
            *out = &a->Col[i];
            return 0;
        }
    return CSSERR_VIEWSYNC;
}

}  // namespace

int16_t CSSCacheMapView(s_CSS_IntViewMap* pMap)
{
    CssFrame fr;
    if (!fr.Td() || !pMap || !pMap->pViewTbl)
        return fr.Result(KQT_FAILED);
    s_CSS_IntTbl* v = pMap->pViewTbl;
    if (KqtTrcEntryOn(&fr.f))
        KqtTrc(&fr.f, kMapSite, "STDE", __LINE__, "%s.%s.%s", v->pDBAlias->pName, v->pCID->pCIDName, v->pTblName);
    std::vector<Item> items;
    std::vector<BaseRef> from;
    std::string_view text(pMap->pViewText ? pMap->pViewText : "", pMap->pViewText ? pMap->ViewTextLen : 0);
    if (!ParseView(text, &items, &from) || static_cast<int>(items.size()) != pMap->NumCols)
        return SyncError(fr, v, __LINE__);
    for (BaseRef& b : from) {
        const char* creator = b.Creator.empty() ? v->pCID->pCIDName : b.Creator.c_str();
        s_CSS_IntObj* obj = nullptr;
        if (int16_t rc = CSSLocateTbl(v->pDBAlias->pName, nullptr, creator, b.Table.c_str(), &obj))
            return fr.Result(rc);
        b.Tbl = obj->pTbl;
    }
    bool allColumns = true;
    for (int i = 0; i < pMap->NumCols; ++i) {
        s_CSS_IntViewMapCol& c = pMap->Col[i];
        c = s_CSS_IntViewMapCol{};
        if (!items[i].Column) {
            allColumns = false;
            continue;
        }
        const BaseRef* b = TableOf(from, items[i]);
        if (!b)
            return SyncError(fr, v, __LINE__);
        c.pColTbl = b->Tbl;
        if (int16_t rc = BaseColumn(b->Tbl, items[i].Name, &c.pCol))
            return rc == CSSERR_VIEWSYNC ? SyncError(fr, v, __LINE__) : fr.Result(rc);
    }
    const bool single = from.size() == 1;
    pMap->Updatable = pMap->Insertable = single && allColumns;
    pMap->Deletable = single;
    for (int i = 0; i < pMap->NumCols; ++i) {
        s_CSS_IntViewMapCol& c = pMap->Col[i];
        c.Updatable = c.Insertable = c.pColTbl && pMap->Updatable;
    }
    return fr.Result(0);
}
