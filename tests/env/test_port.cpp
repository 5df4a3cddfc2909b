// Portable strings: structures to bytes and back.
#include "envfix.h"

#include <pthread.h>

#include <cstddef>
#include <cstring>
#include <functional>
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

// A chain of nodes: structure 3 holds the next one in its field 1.
struct Node {
    Node* pNext;
    int32_t Value;
};
const s_MemPortStrFldDef kNodeFields[] = {
    {1, KQT_PS_STRUCT, 0, 0, 3, offsetof(Node, pNext), 0, 1, 0},
    {2, KQT_PS_INT32, 0, 4, 0, offsetof(Node, Value), 0, 1, 0},
};
const s_MemPortStrStructDef kNodeTable[] = {{3, sizeof(Node), -1, 2, kNodeFields, 0}, {0, 0, 0, 0, nullptr, 0}};

// Levels below the outermost structure that a string may hold.
constexpr int kLimit = 10000;

void PutLE(std::string& s, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A string of `n` nodes each holding the next, written directly (no encoder
// would write one deeper than the limit).
std::string NestedNodes(int n)
{
    std::string s("KQPS\1", 5);
    for (int level = n - 1; level > 0; --level) {
        PutLE(s, 3, 2);                 // structure 3
        PutLE(s, 1, 2);                 // one field
        PutLE(s, 1, 2);                 // field 1
        PutLE(s, KQT_PS_STRUCT, 1);
        PutLE(s, 11 * (level - 1) + 4, 4);   // the nodes below, 11 bytes each, the last 4
    }
    PutLE(s, 3, 2);
    PutLE(s, 0, 2);
    return s;
}

// Runs `body` on a thread with a stack of 2 MiB, as a host's worker may have.
void OnSmallStack(const std::function<void()>& body)
{
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, 2 << 20), 0);
    pthread_t t;
    auto run = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&t, &attr, run, const_cast<std::function<void()>*>(&body)), 0);
    pthread_join(t, nullptr);
    pthread_attr_destroy(&attr);
}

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

// Field 2 is missing while a field whose number merely contains "2" is there.
TEST_F(PortTest, RequiredFieldsAreMatchedByTheirWholeNumber)
{
    struct Pair {
        int32_t Present;
        int32_t Wanted;
    };
    const int16_t cases[][2] = {{2, 12}, {2, 20}, {2, 21}, {2, -2}, {1, 11}, {12, 2}, {3, 123}};
    for (const auto& c : cases) {
        const int16_t wanted = c[0], present = c[1];
        const s_MemPortStrFldDef writerFields[] = {{present, KQT_PS_INT32, 1, 4, 0, offsetof(Pair, Present), 0, 1, 0}};
        const s_MemPortStrFldDef readerFields[] = {
            {present, KQT_PS_INT32, 1, 4, 0, offsetof(Pair, Present), 0, 1, 0},
            {wanted, KQT_PS_INT32, 1, 4, 0, offsetof(Pair, Wanted), 0, 1, 0},
        };
        const s_MemPortStrStructDef writer[] = {{1, sizeof(Pair), -1, 1, writerFields, 0}, {0, 0, 0, 0, nullptr, 0}};
        const s_MemPortStrStructDef reader[] = {{1, sizeof(Pair), -1, 2, readerFields, 0}, {0, 0, 0, 0, nullptr, 0}};
        Pair p{7, 0};
        s_MemPortStrChunk* chain = nullptr;
        ASSERT_EQ(mem->MemStructToPortStr(writer, 1, &p, 0, heap, &chain, nullptr), 0);
        void* out = nullptr;
        EXPECT_EQ(mem->MemPortStrToStruct(reader, chain, heap, &out), MEMERR_MISSING)
            << "field " << wanted << " missing, field " << present << " present";
        EXPECT_EQ(out, nullptr);
        ASSERT_EQ(mem->MemPortStrToStruct(writer, chain, heap, &out), 0);
        EXPECT_EQ(static_cast<Pair*>(out)->Present, 7);
    }
}

// A structure's value is exactly its field's bytes: nothing may follow it.
TEST_F(PortTest, BytesAfterANestedStructureAreRefused)
{
    std::string s = NestedNodes(2);
    s[5 + 7] += 1;   // field 1 one byte longer...
    s += 'x';            // ...holding a stray byte after the inner node
    void* out = nullptr;
    EXPECT_EQ(mem->MemPort1StrToStruct(kNodeTable, s.data(), static_cast<uint32_t>(s.size()), heap, &out),
              MEMERR_BAD_PORTSTR);
    EXPECT_EQ(out, nullptr);
    const std::string good = NestedNodes(2);
    EXPECT_EQ(mem->MemPort1StrToStruct(kNodeTable, good.data(), static_cast<uint32_t>(good.size()), heap, &out), 0);
}

// Forged strings nested past the limit are refused, on a small stack too.
TEST_F(PortTest, NestingIsBoundedAndFitsASmallStack)
{
    const struct {
        int nodes;
        int16_t rc;
    } cases[] = {{kLimit + 1, 0}, {kLimit + 2, MEMERR_BAD_PORTSTR}, {3 * kLimit, MEMERR_BAD_PORTSTR}};
    for (const auto& c : cases) {
        const std::string s = NestedNodes(c.nodes);
        void* out = nullptr;
        int16_t rc = -1;
        OnSmallStack([&] {
            rc = mem->MemPort1StrToStruct(kNodeTable, s.data(), static_cast<uint32_t>(s.size()), heap, &out);
        });
        EXPECT_EQ(rc, c.rc) << c.nodes << " nodes";
        int depth = 0;
        for (const Node* n = static_cast<Node*>(out); n; n = n->pNext)
            ++depth;
        EXPECT_EQ(depth, c.rc ? 0 : c.nodes);
    }
}

// Writing has the same bound; a cycle ends there instead of looping.
TEST_F(PortTest, WritingIsBoundedAndFitsASmallStack)
{
    std::vector<Node> nodes(kLimit + 2);
    for (size_t i = 0; i + 1 < nodes.size(); ++i)
        nodes[i] = Node{&nodes[i + 1], static_cast<int32_t>(i)};
    Node loop{nullptr, 1};
    loop.pNext = &loop;
    const struct {
        const char* what;
        Node* first;
        int16_t rc;
    } cases[] = {{"at the limit", &nodes[1], 0}, {"past it", &nodes[0], MEMERR_BAD_DEF}, {"a cycle", &loop, MEMERR_BAD_DEF}};
    for (const auto& c : cases) {
        s_MemPortStrChunk* chain = nullptr;
        int16_t rc = -1;
        OnSmallStack([&] { rc = mem->MemStructToPortStr(kNodeTable, 3, c.first, 4096, heap, &chain, nullptr); });
        EXPECT_EQ(rc, c.rc) << c.what;
        EXPECT_EQ(chain == nullptr, rc != 0) << c.what;
    }
}

// Long chains survive the round trip (writing them costs time in proportion
// to their length: measured by hand, not here).
TEST_F(PortTest, LongChainsSurviveTheRoundTrip)
{
    for (int length : {2000, kLimit}) {
        std::vector<Entry> entries(length);
        std::vector<std::string> names(length);
        for (int i = 0; i < length; ++i) {
            names[i] = "seg" + std::to_string(i) + ".dat";
            entries[i] = Entry{i + 1 < length ? &entries[i + 1] : nullptr, static_cast<int16_t>(i), {'1'},
                               names[i].c_str(), nullptr};
        }
        Head h{"CHAIN", length, "host", entries.data()};
        s_MemPortStrChunk* chain = nullptr;
        uint32_t total = 0;
        ASSERT_EQ(mem->MemStructToPortStr(kTable, 1, &h, 4096, heap, &chain, &total), 0) << length;
        EXPECT_EQ(Bytes(chain).size(), total);
        void* out = nullptr;
        ASSERT_EQ(mem->MemPortStrToStruct(kTable, chain, heap, &out), 0) << length;
        const auto* back = static_cast<Head*>(out);
        EXPECT_EQ(back->Count, length);
        int i = 0;
        for (const Entry* e = back->pFirst; e; e = e->pNext, ++i) {
            ASSERT_LT(i, length);
            ASSERT_EQ(e->Number, static_cast<int16_t>(i));
            ASSERT_STREQ(e->pName, names[i].c_str());
        }
        EXPECT_EQ(i, length);
    }
}
