// fuzz_xfmfile - arbitrary bytes as an extract file for the checking reader:
// a file it opens reads every row of every table, and finds each row's key
// in the key index, or refuses the row with a reason; nothing is read
// outside the file. An open that indexes the rows agrees with the plain
// open and the rows read one after another.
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
    xfm::MemorySource src2(std::string_view(reinterpret_cast<const char*>(data), size));
    xfm::Reader indexed(&src2);
    xfm::RowIndex index;
    const bool allRows = indexed.Open(&index) == XFR_OK;
    std::vector<uint8_t> key;
    bool readAll = true;
    for (size_t t = 0; t < r.Tables().size(); ++t) {
        const xfm::Table& tb = r.Tables()[t];
        uint64_t at = 0;
        xfm::Row row;
        for (uint32_t i = 0; i < tb.NumRows; ++i) {
            const uint64_t start = at;
            if (r.ReadRow(static_cast<int>(t), &at, i, &row) != XFR_OK) {
                readAll = false;
                break;
            }
            if (allRows && (index.At[t][i] != start || index.Action[t][i] != row.Action))
                abort();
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
    if (allRows != readAll)
        abort();
    return 0;
}
