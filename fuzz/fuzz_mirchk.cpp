// fuzz_mirchk - the texts the mirror reads from a source's schema: the CHECK
// constraints and the primary key's name of a CREATE TABLE text, and a
// view's select list (each item, and each item as a call or a column
// reference). Every clause found must be a text in parentheses taken from
// the input, a refusal must say why; every select item's expression, and a
// call's argument, is a text of the input.
#include "mirchk.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string sql(reinterpret_cast<const char*>(data), size);
    std::vector<vymmirror::CheckClause> found;
    std::string why;
    if (!vymmirror::ParseChecks(sql, &found, &why)) {
        if (why.empty())
            std::abort();
        return 0;
    }
    for (const vymmirror::CheckClause& k : found)
        if (k.text.size() < 2 || k.text.front() != '(' || k.text.back() != ')' || sql.find(k.text) == std::string::npos)
            std::abort();
    vymmirror::PrimaryKeyName(sql);
    vymmirror::NamesObject(sql, "T");
    std::vector<vymmirror::SelectItem> items;
    if (vymmirror::ParseSelectList(sql, &items))
        for (const vymmirror::SelectItem& item : items) {
            std::string name, arg, column;
            if (item.expr.empty() || sql.find(item.expr) == std::string::npos)
                std::abort();
            if (vymmirror::WholeCall(item.expr, &name, &arg) && item.expr.find(arg) == std::string::npos)
                std::abort();
            vymmirror::ColumnReference(item.expr, &column);
        }
    return 0;
}
