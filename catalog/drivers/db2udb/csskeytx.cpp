// csskeytx - the key column texts of the DB2 UDB 5.20 catalog (csskeytx.h).
#include "csskeytx.h"

#include <cstring>

int32_t Db2SplitKeyText(const char* text, size_t size, Db2KeyCol* cols, int32_t room)
{
    const size_t end = strnlen(text, size);
    size_t at = 0;
    int32_t n = 0;
    while (at < end && (text[at] == '+' || text[at] == '-')) {
        const char order = text[at] == '+' ? 'A' : 'D';
        const size_t from = ++at;
        while (at < end && text[at] != '+' && text[at] != '-')
            ++at;
        const size_t len = at - from;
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
    if (k < 0 || static_cast<size_t>(k) > (end - at) / DB2_SLOT_WIDTH)
        return;
    at += static_cast<size_t>(k) * DB2_SLOT_WIDTH;
    size_t len = end - at < DB2_SLOT_NAME ? end - at : DB2_SLOT_NAME;
    while (len && list[at + len - 1] == ' ')
        --len;
    std::memcpy(out, list + at, len);
    out[len] = '\0';
}
