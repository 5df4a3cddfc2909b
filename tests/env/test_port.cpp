// Portable strings: structures to bytes and back.
#include "envfix.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Entry {
    Entry* pNext;
    int16_t Number;
    char Kind[1];
    const char* pName;
    const char* pNote;   // optional
};

struct Head {
    char Id[12];
    int32_t Count;
    const char* pMachine;   // optional
    Entry* pFirst;
};

const s_MemPortStrFldDef kHeadFields[] = {
    {1, KQT_PS_CHARS, 1, 12, 0, offsetof(Head, Id), 0, 1, 0},
    {2, KQT_PS_INT32, 1, 4, 0, offsetof(Head, Count), 0, 1, 0},
    {3, KQT_PS_TEXT, 0, 0, 0, offsetof(Head, pMachine), 0, 1, 0},
    {4, KQT_PS_STRUCT, 0, 0, 2, offsetof(Head, pFirst), 0, 1, 0},
};
const s_MemPortStrFldDef kEntryFields[] = {
    {1, KQT_PS_STRUCT, 0, 0, 2, offsetof(Entry, pNext), 0, 1, 0},
    {2, KQT_PS_INT16, 1, 2, 0, offsetof(Entry, Number), 0, 1, 0},
    {3, KQT_PS_BYTES, 1, 1, 0, offsetof(Entry, Kind), 0, 1, 0},
    {4, KQT_PS_TEXT, 1, 0, 0, offsetof(Entry, pName), 0, 1, 0},
    {5, KQT_PS_TEXT, 0, 0, 0, offsetof(Entry, pNote), 0, 1, 0},
};
const s_MemPortStrStructDef kTable[] = {
    {1, sizeof(Head), -1, 4, kHeadFields, 0},
    {2, sizeof(Entry), -1, 5, kEntryFields, 0},
    {0, 0, 0, 0, nullptr, 0},
};

std::string Bytes(const s_MemPortStrChunk* c)
{
    std::string s;
    for (; c; c = c->pNext)
        s.append(KqtChunkData(c), c->Len);
    return s;
}

}  // namespace

class PortTest : public EnvTest {
protected:
    void SetUp() override
    {
        EnvTest::SetUp();
        ASSERT_EQ(mem->MemHeapOpen(&heap, 4, 0), 0);
    }
    void TearDown() override
    {
        mem->MemHeapClose(heap);
        EnvTest::TearDown();
    }
    KQT_HHEAP heap = 0;
};

TEST_F(PortTest, ChainedStructuresSurviveTheRoundTripInChunks)
{
    Entry e3{nullptr, 3, {'B'}, "seg3.dat", nullptr};
    Entry e2{&e3, 2, {'1'}, "seg2.dat", "moved"};
    Entry e1{&e2, 1, {'1'}, "seg1.dat", nullptr};
    Head h{"VYM", 3, nullptr, &e1};
    s_MemPortStrChunk* chain = nullptr;
    uint32_t total = 0;
    ASSERT_EQ(mem->MemStructToPortStr(kTable, 1, &h, 16, heap, &chain, &total), 0);
    ASSERT_NE(chain->pNext, nullptr);   // cut into 16-byte pieces
    EXPECT_EQ(Bytes(chain).size(), total);

    void* out = nullptr;
    ASSERT_EQ(mem->MemPortStrToStruct(kTable, chain, heap, &out), 0);
    auto* back = static_cast<Head*>(out);
    EXPECT_STREQ(back->Id, "VYM");
    EXPECT_EQ(back->Count, 3);
    EXPECT_EQ(back->pMachine, nullptr);
    const Entry* e = back->pFirst;
    const char* names[] = {"seg1.dat", "seg2.dat", "seg3.dat"};
    for (int i = 0; i < 3; ++i, e = e->pNext) {
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->Number, i + 1);
        EXPECT_STREQ(e->pName, names[i]);
    }
    EXPECT_EQ(e, nullptr);
    EXPECT_STREQ(back->pFirst->pNext->pNote, "moved");
    EXPECT_EQ(back->pFirst->pNext->pNext->Kind[0], 'B');
}

// The bytes are the format: a change here is a change of every stored string.
TEST_F(PortTest, BytesArePinned)
{
    Entry e{nullptr, -2, {'Z'}, "ab", nullptr};
    Head h{"ID", 258, "m", &e};
    s_MemPortStrChunk* chain = nullptr;
    uint32_t total = 0;
    ASSERT_EQ(mem->MemStructToPortStr(kTable, 1, &h, 0, heap, &chain, &total), 0);
    const unsigned char expect[] = {
        'K', 'Q', 'P', 'S', 1,                    // magic, version
        1, 0, 4, 0,                               // structure 1, four fields present
        1, 0, 2, 2, 0, 0, 0, 'I', 'D',            // field 1, chars, 2 bytes
        2, 0, 8, 4, 0, 0, 0, 2, 1, 0, 0,          // field 2, int32 258
        3, 0, 3, 1, 0, 0, 0, 'm',                 // field 3, text
        4, 0, 9, 30, 0, 0, 0,                     // field 4, a structure of 30 bytes:
        2, 0, 3, 0,                               //   structure 2, three fields present
        2, 0, 5, 2, 0, 0, 0, 0xFE, 0xFF,          //   field 2, int16 -2
        3, 0, 1, 1, 0, 0, 0, 'Z',                 //   field 3, bytes
        4, 0, 3, 2, 0, 0, 0, 'a', 'b',            //   field 4, text
    };
    EXPECT_EQ(Bytes(chain), std::string(reinterpret_cast<const char*>(expect), sizeof expect));
    EXPECT_EQ(total, sizeof expect);
}

TEST_F(PortTest, DamagedStringsAreRefused)
{
    Entry e{nullptr, 1, {'1'}, "seg", nullptr};
    Head h{"VYM", 1, nullptr, &e};
    s_MemPortStrChunk* chain = nullptr;
    uint32_t total = 0;
    ASSERT_EQ(mem->MemStructToPortStr(kTable, 1, &h, 0, heap, &chain, &total), 0);
    const std::string good = Bytes(chain);
    struct Case {
        const char* what;
        std::string bytes;
        int16_t rc;
    } cases[] = {
        {"cut short", good.substr(0, good.size() - 1), MEMERR_BAD_PORTSTR},
        {"bad magic", "XQPS" + good.substr(4), MEMERR_BAD_PORTSTR},
        {"trailing bytes", good + "x", MEMERR_BAD_PORTSTR},
        {"empty", "", MEMERR_BAD_PORTSTR},
    };
    for (const Case& c : cases) {
        void* out = reinterpret_cast<void*>(1);
        EXPECT_EQ(mem->MemPort1StrToStruct(kTable, c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), heap, &out),
                  c.rc)
            << c.what;
        EXPECT_EQ(out, nullptr) << c.what;
    }
}

TEST_F(PortTest, LongerValuesAndMissingFieldsAreRefusedUnknownFieldsSkipped)
{
    // A reader whose Id field holds only 4 bytes gets a value of 3 characters.
    s_MemPortStrFldDef shortId[4];
    std::memcpy(shortId, kHeadFields, sizeof shortId);
    shortId[0].Len = 3;
    const s_MemPortStrStructDef narrow[] = {{1, sizeof(Head), -1, 4, shortId, 0},
                                            {2, sizeof(Entry), -1, 5, kEntryFields, 0},
                                            {0, 0, 0, 0, nullptr, 0}};
    Head h{"LONG", 1, nullptr, nullptr};
    s_MemPortStrChunk* chain = nullptr;
    ASSERT_EQ(mem->MemStructToPortStr(kTable, 1, &h, 0, heap, &chain, nullptr), 0);
    void* out = nullptr;
    EXPECT_EQ(mem->MemPortStrToStruct(narrow, chain, heap, &out), MEMERR_BAD_PORTSTR);   // never cut

    // A reader that knows fewer fields skips the others; one that requires a
    // field the string lacks refuses it.
    const s_MemPortStrStructDef fewer[] = {{1, sizeof(Head), -1, 2, kHeadFields, 0}, {0, 0, 0, 0, nullptr, 0}};
    ASSERT_EQ(mem->MemPortStrToStruct(fewer, chain, heap, &out), 0);
    EXPECT_STREQ(static_cast<Head*>(out)->Id, "LONG");
    s_MemPortStrFldDef needMachine[4];
    std::memcpy(needMachine, kHeadFields, sizeof needMachine);
    needMachine[2].Required = 1;
    const s_MemPortStrStructDef strict[] = {{1, sizeof(Head), -1, 4, needMachine, 0},
                                            {2, sizeof(Entry), -1, 5, kEntryFields, 0},
                                            {0, 0, 0, 0, nullptr, 0}};
    EXPECT_EQ(mem->MemPortStrToStruct(strict, chain, heap, &out), MEMERR_MISSING);

    // Definitions that reach outside their structure, or an unknown id.
    s_MemPortStrFldDef outside[4];
    std::memcpy(outside, kHeadFields, sizeof outside);
    outside[1].Offset = sizeof(Head);
    const s_MemPortStrStructDef bad[] = {{1, sizeof(Head), -1, 4, outside, 0}, {0, 0, 0, 0, nullptr, 0}};
    EXPECT_EQ(mem->MemStructToPortStr(bad, 1, &h, 0, heap, &chain, nullptr), MEMERR_BAD_DEF);
    EXPECT_EQ(mem->MemStructToPortStr(kTable, 7, &h, 0, heap, &chain, nullptr), MEMERR_BAD_DEF);
}
