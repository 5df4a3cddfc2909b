// fuzz_udb5keys - the DB2 UDB 5.20 catalog's key column texts as the driver
// reads them in place: an index's key text ("+DEPTNO-SALARY", groups 4 and
// 20) split into a room the first byte chooses (0 to 16, as an index
// element's 16 slots or a listed index's max(colcount, 1)), and a
// constraint's 20-character slot lists (group 8) for positions from the
// second byte's (a negative one, one past the end). The rest is the text,
// at most the 321 bytes of its host variable, not necessarily terminated.
// Stored names must be terminated within 65 bytes and carry their sign's
// letter, the count must not fall below what was stored, slot names hold at
// most 18 characters with no trailing blank; nothing is read past the text.
#include "csskeytx.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int32_t room = data[0] % 17;
    const int32_t first = static_cast<int8_t>(data[1]);
    // The text in a block of its own size, so that a read past it is seen.
    const size_t len = std::min<size_t>(size - 2, 321);
    std::vector<char> text(data + 2, data + 2 + len);
    const char* t = text.empty() ? "" : text.data();

    Db2KeyCol cols[16];
    std::memset(cols, 0x5A, sizeof cols);
    const int32_t n = Db2SplitKeyText(t, text.size(), cols, room);
    if (n != DB2_KEY_NAME_TOO_LONG) {
        if (n < 0)
            std::abort();
        for (int32_t j = 0; j < std::min(n, room); ++j)
            if (strnlen(cols[j].Name, sizeof cols[j].Name) >= sizeof cols[j].Name ||
                (cols[j].Ordering != 'A' && cols[j].Ordering != 'D'))
                std::abort();
        for (int32_t j = std::max<int32_t>(n, 0); j < room; ++j)
            if (static_cast<uint8_t>(cols[j].Ordering) != 0x5A)
                std::abort();   // past the names found nothing is written
    }

    for (int32_t k = first; k < first + 18; ++k) {
        char name[DB2_SLOT_NAME + 1];
        std::memset(name, 0x5A, sizeof name);
        Db2SlotName(t, text.size(), k, name);
        const size_t nl = strnlen(name, sizeof name);
        if (nl > DB2_SLOT_NAME || (nl && name[nl - 1] == ' '))
            std::abort();
    }
    return 0;
}
