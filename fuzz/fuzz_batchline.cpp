// fuzz_batchline - the lines of `vym batch` split into words (vymbatch): the
// input is one command's text. Whatever it splits into is split the same
// again once each word is quoted as a script would quote it, and a text
// that holds a NUL byte never splits.
#include "vymbatch.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void Check(bool ok)
{
    if (!ok)
        abort();
}

// `word` in single quotes, a single quote in it as '\''.
std::string Quoted(const std::string& word)
{
    std::string out = "'";
    for (char c : word)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> words;
    std::string why;
    const BatchSplit split = VymBatchSplit(text, &words, &why);
    if (std::memchr(text.data(), '\0', text.size()))
        Check(split == BatchSplit::Bad);
    Check((split == BatchSplit::Bad) == !why.empty());
    if (split != BatchSplit::Words)
        return 0;
    std::string again;
    for (const std::string& w : words)
        again += (again.empty() ? "" : " ") + Quoted(w);
    std::vector<std::string> second;
    if (again.size() > kBatchCommandMax)
        return 0;
    Check(VymBatchSplit(again + "\n", &second, &why) == BatchSplit::Words);
    Check(second == words);
    return 0;
}
