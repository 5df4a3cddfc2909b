// fuzz_mirchk - the CHECK constraints of a CREATE TABLE text, as the mirror
// reads them from a source's schema. Every clause found must be a text in
// parentheses taken from the input; a refusal must say why.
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
    return 0;
}
