// csskeytx - the key column texts of the DB2 UDB 5.20 catalog (csskeytx.h).
#include "csskeytx.h"

#include <cstring>

namespace {

bool IsSign(char ch) { return ch == '+' || ch == '-'; }

// The length of the longest of the table's column names that stands whole
// in text[from, end): followed by a sign or the end. 0 when none does.
size_t ColumnAt(const char* text, size_t from, size_t end, const char* const* tableCols, int32_t numCols)
{
    // Null and empty names count as length 0 and never beat `best`, so 0 stays free to mean no
    // match. `from` must not exceed `end`, or the unsigned `end - from` would wrap.
    size_t best = 0;
    for (int32_t i = 0; i < numCols; ++i) {
        const size_t len = tableCols[i] ? std::strlen(tableCols[i]) : 0;
        if (len > best && len <= end - from && std::memcmp(text + from, tableCols[i], len) == 0 &&
            (from + len == end || IsSign(text[from + len])))
            best = len;
    }
    return best;
}

}  // namespace

int32_t Db2SplitKeyText(const char* text, size_t size, Db2KeyCol* cols, int32_t room, const char* const* tableCols,
                        int32_t numCols)
{
    const size_t end = strnlen(text, size);
    size_t at = 0;
    int32_t n = 0;
    while (at < end && IsSign(text[at])) {
        const char order = text[at] == '+' ? 'A' : 'D';
        const size_t from = ++at;
        // With COST and COST-CENTER both known, "+COST-CENTER" matches both and the longer moves
        // `at` by 11. With no match `at` stays at `from`, and the scan below splits the text into
        // COST and CENTER.
        at += ColumnAt(text, from, end, tableCols, numCols);
        if (at == from)
            while (at < end && !IsSign(text[at]))
                ++at;
        const size_t len = at - from;
        // Tested before the room, so an overlong name past `room` fails the call too.
        if (len >= sizeof cols->Name)
            return DB2_KEY_NAME_TOO_LONG;
        if (n < room) {
            std::memcpy(cols[n].Name, text + from, len);
            cols[n].Name[len] = '\0';
            cols[n].Ordering = order;
        }
        ++n;
    }
    return n;
}

void Db2SlotName(const char* list, size_t size, int32_t k, char* out)
{
    const size_t end = strnlen(list, size);
    size_t at = 0;
    while (at < end && list[at] == ' ')
        ++at;
    out[0] = '\0';
    // Dividing keeps a huge `k` out of the product below. A list of 38 characters gives 38 / 20 =
    // 1: slot 1 passes with its 18 characters, slot 2 stays empty.
    if (k < 0 || static_cast<size_t>(k) > (end - at) / DB2_SLOT_WIDTH)
        return;
    at += static_cast<size_t>(k) * DB2_SLOT_WIDTH;
    size_t len = end - at < DB2_SLOT_NAME ? end - at : DB2_SLOT_NAME;
    while (len && list[at + len - 1] == ' ')
        --len;
    std::memcpy(out, list + at, len);
    out[len] = '\0';
}
