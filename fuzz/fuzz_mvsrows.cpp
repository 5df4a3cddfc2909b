// fuzz_mvsrows - arbitrary bytes as the rows the DB2 for MVS table list
// fetches, read as the driver reads them: the first byte says whether a
// 256-byte inbound code page table follows and which cut rule a label takes
// (the label is also read as an identity's number text);
// then rows of a kind byte (table or synonym), a 9-byte creator and a 19-byte
// name as the runtime left them. Every string taken stays within its field
// (a creator of at most 8 characters, a name of 18, a label of 30), and the
// synonyms merged into the tables, both in byte order, give a list in byte
// order that holds every row once. The rows' first bytes are also read as a
// partition's quantity and a dependency pair's letters.
#include "cssd2int.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

bool Below(const s_CSSTblList& a, const s_CSSTblList& b)
{
    const int cc = std::strcmp(a.TblCreator, b.TblCreator);
    return cc < 0 || (cc == 0 && std::strcmp(a.TblName, b.TblName) < 0);
}

void Check(const char* s, size_t size, size_t most)
{
    const size_t n = strnlen(s, size);
    if (n >= size || n > most)
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    ++data;
    --size;
    uint8_t table[256];
    const uint8_t* in = nullptr;
    if ((mode & 1) && size >= sizeof table) {
        std::memcpy(table, data, sizeof table);
        table[0] = 0;   // the terminator stays one, as in every code page table
        in = table;
        data += sizeof table;
        size -= sizeof table;
    }
    // A label (31 bytes) by the rule the mode names.
    if (size >= 31) {
        char label[31];
        std::memcpy(label, data, sizeof label);
        const Db2Trim rules[] = {DB2_TRIM_NONE, DB2_TRIM_8, DB2_TRIM_30, DB2_TRIM_WHOLE};
        Db2TakeIn(in, label, sizeof label, rules[(mode >> 1) & 3]);
        Check(label, sizeof label, 30);
        // The label's bytes as a number text: normalised, it stays within
        // its 33-byte field and, when no sign stands after its first
        // character, has digits that start with no '0' but a lone one. (A
        // sign after blanks or zeros stops the skipping: " -05" stays "-05",
        // "  -" stays "-".)
        label[30] = 0;
        char number[33];
        MvsCvt(label, number, sizeof number);
        Check(number, sizeof number, 32);
        const char* digits = number[0] == '-' ? number + 1 : number;
        if (!std::strchr(label + 1, '-') && (!digits[0] || (digits[0] == '0' && digits[1]) || digits[0] == ' '))
            abort();
    }
    // The first four bytes as a partition's PQTY: kept in 16 bits,
    // saturated, never of the other sign; the first two as the letters of a
    // dependency pair: a kind of the table, type codes of their three.
    if (size >= 4) {
        int32_t v = 0;
        std::memcpy(&v, data, sizeof v);
        const int16_t q = MvsQuantity(v);
        if ((v < 0) != (q < 0) || (v >= INT16_MIN && v <= INT16_MAX && q != v))
            abort();
        const int16_t kind = MvsDepMode(static_cast<char>(data[0]), static_cast<char>(data[1]));
        const int16_t type = MvsDepType(static_cast<char>(data[0]));
        if ((kind != 13 && kind != 98 && kind != 11 && kind != 99) || (type != 0 && type != 1 && type != 2 && type != 256))
            abort();
    }
    std::vector<s_CSSTblList> tables, synonyms;
    for (; size >= 29; data += 29, size -= 29) {
        char creator[9], name[19];
        std::memcpy(creator, data + 1, sizeof creator);
        std::memcpy(name, data + 10, sizeof name);
        Db2TakeIn(in, creator, sizeof creator, DB2_TRIM_8);
        Db2TakeIn(in, name, sizeof name, DB2_TRIM_NONE);
        Check(creator, sizeof creator, 8);
        Check(name, sizeof name, 18);
        s_CSSTblList e{};
        std::memcpy(e.TblCreator, creator, std::strlen(creator) + 1);
        std::memcpy(e.TblName, name, std::strlen(name) + 1);
        (data[0] & 1 ? synonyms : tables).push_back(e);
    }
    std::stable_sort(tables.begin(), tables.end(), Below);
    std::stable_sort(synonyms.begin(), synonyms.end(), Below);
    s_CSSTblList* head = nullptr;
    s_CSSTblList** tail = &head;
    for (s_CSSTblList& t : tables) {
        *tail = &t;
        tail = &t.pNext;
    }
    s_CSSTblList** at = nullptr;
    for (s_CSSTblList& s : synonyms)
        MvsMergeSynonym(&head, &at, &s);
    size_t n = 0;
    for (const s_CSSTblList* e = head; e; e = e->pNext) {
        if (++n > tables.size() + synonyms.size() || (e->pNext && Below(*e->pNext, *e)))
            abort();
    }
    if (n != tables.size() + synonyms.size())
        abort();
    return 0;
}
