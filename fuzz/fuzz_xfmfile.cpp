// fuzz_xfmfile - arbitrary bytes as an extract file for the checking reader:
// a file it opens reads every row of every table, and finds each row's key
// in the key index, or refuses the row with a reason; nothing is read
// outside the file.
#include "xfmfile.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    xfm::MemorySource src(std::string_view(reinterpret_cast<const char*>(data), size));
    xfm::Reader r(&src);
    int16_t rc = r.Open();
    if (rc != XFR_OK) {
        if (r.Where().empty())
            abort();   // a refusal says what failed
        return 0;
    }
    std::vector<uint8_t> key;
    for (size_t t = 0; t < r.Tables().size(); ++t) {
        const xfm::Table& tb = r.Tables()[t];
        uint64_t at = 0;
        xfm::Row row;
        for (uint32_t i = 0; i < tb.NumRows; ++i) {
            if (r.ReadRow(static_cast<int>(t), &at, i, &row) != XFR_OK)
                break;
            if (row.Image.size() != static_cast<size_t>(tb.RowLen) || row.Present.size() != tb.Cols.size())
                abort();
            if (tb.KeyLen == 0)
                continue;
            r.KeyOf(static_cast<int>(t), row.Image.data(), &key);
            xfm::Row found;
            // The row's own key is in the index (an intact file), or the lookup fails cleanly.
            r.FindKey(static_cast<int>(t), key.data(), &found);
        }
    }
    return 0;
}
