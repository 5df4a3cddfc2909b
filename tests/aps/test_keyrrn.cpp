// Key lookup (APS_GetKeyRRN): the RRNs of a key against brute force, long
// duplicate lists in nodes of 1000, the sequence-set-only index, keys not
// found, the other byte order, and failures of the reader, the heap and
// the blocks.
#include "ixfix.h"

#include <cstring>
#include <map>
#include <memory>
#include <random>

using namespace apsfix;

namespace {

// Joins the nodes of a result chain in chain order, so a test can compare the list as a whole. A
// null first node gives an empty vector; sizes, when given, gets one count per node.
std::vector<int32_t> Walk(const sIXMRrnList* first, std::vector<int32_t>* sizes = nullptr)
{
    std::vector<int32_t> out;
    for (const sIXMRrnList* n = first; n; n = n->pNext) {
        out.insert(out.end(), n->RRN, n->RRN + n->NumRRNs);
        if (sizes)
            sizes->push_back(n->NumRRNs);
    }
    return out;
}

}  // namespace

class ApsKeyTest : public ApsTest {
protected:
    void TearDown() override
    {
        // The result lists are allocated in these heaps, so they stay readable until the test
        // ends. Closing goes through mem, hence before the base fixture's teardown.
        for (KQT_HHEAP h : setHeaps)
            mem->MemHeapClose(h);
        ApsTest::TearDown();
    }
    // Keys of column K (an integer): the rows, and an index file over them.
    void Open(const std::vector<int32_t>& keys, const ixfix::FileOpts& opts = ixfix::FileOpts{})
    {
        std::string err;
        // A test may call Open more than once. Starting from an empty RowFile keeps the RRNs equal
        // to the positions in keys.
        rows = ixb::RowFile{};
        ASSERT_TRUE(ixb::ParseColumns("K:I", &rows, &err)) << err;
        for (int32_t k : keys)
            ixb::SetInt(rows, rows.AddRow(), 0, k);
        std::string path = ixfix::BuildFile(rows, {{"IK", {0}}}, opts.bigEndian ? "keybe.idx" : "key.idx", opts);
        index = std::make_unique<ixb::IndexFile>();
        ASSERT_TRUE(ixb::OpenIndex(path, false, index.get(), &err)) << err;
        opts_ = s_APS_GetRRN_Opts{};
        KQT_HHEAP h = 0;
        ASSERT_EQ(mem->MemHeapOpen(&h, 4, 0), 0);
        // Recorded as soon as it is open, so TearDown closes it whatever the test does next.
        setHeaps.push_back(h);
        opts_.hSetHeap = h;
        opts_.OpSys = 'U';
        opts_.IdxBigEndian = opts.bigEndian;
    }
    // Looks up one integer key and returns the lookup's code, with the rows found in out.
    int16_t Lookup(int32_t key, std::vector<int32_t>* out, std::vector<int32_t>* sizes = nullptr)
    {
        std::vector<uint8_t> k = ixb::IntValue(key);
        int32_t count = -1;
        // Neither start value is a valid result: the lookup has to set count and first on failures
        // too. A first left at 1 would make Walk read through a bad pointer, and a count left at
        // -1 can't match the list's size.
        sIXMRrnList* first = reinterpret_cast<sIXMRrnList*>(1);
        int16_t rc = aps->pApsGetKeyRRN(&index->descs[0], index.get(), k.data(), ixb::GetBlock, &opts_, &count,
                                        &first);
        *out = Walk(first, sizes);
        EXPECT_EQ(count, static_cast<int32_t>(out->size()));
        return rc;
    }

    ixb::RowFile rows;
    std::unique_ptr<ixb::IndexFile> index;
    s_APS_GetRRN_Opts opts_{};
    std::vector<KQT_HHEAP> setHeaps;
};

TEST_F(ApsKeyTest, FindsEveryKeysRowsInBothByteOrders)
{
    std::mt19937 rng(99);
    std::vector<int32_t> keys(50000);
    // Keys run from 0 to 9998, about ten rows for each.
    for (int32_t& k : keys)
        k = static_cast<int32_t>(rng() % 5000) * 2;   // even keys only: odd ones are absent
    // Filled in row order, so each expected list ascends; the comparison below therefore checks
    // the order of the RRNs as well as their set.
    std::map<int32_t, std::vector<int32_t>> expected;
    for (size_t i = 0; i < keys.size(); ++i)
        expected[keys[i]].push_back(static_cast<int32_t>(i));
    for (bool big : {false, true}) {
        ixfix::FileOpts opts;
        opts.bigEndian = big;
        // Some 5000 distinct keys at 100 a block make about 50 sequence blocks; at 8 pairs a block
        // these need 7 index-set blocks and a root above them, which is two levels.
        opts.seqFill = 100;   // a few levels of index set
        opts.idxFill = 8;
        Open(keys, opts);
        ASSERT_GE(+index->descs[0].CntIdxLvl, 2);
        for (int i = 0; i < 300; ++i) {
            // Draws from -5 to 10004, so the misses include keys below the lowest, above the
            // highest and odd ones in between.
            int32_t key = static_cast<int32_t>(rng() % 10010) - 5;
            std::vector<int32_t> got;
            int16_t rc = Lookup(key, &got);
            auto it = expected.find(key);
            if (it == expected.end()) {
                EXPECT_EQ(rc, APSERR_NO_DATA) << key;
                EXPECT_TRUE(got.empty()) << key;
            } else {
                EXPECT_EQ(rc, 0) << key;
                EXPECT_EQ(got, it->second) << key << (big ? " big-endian" : "");
            }
        }
    }
}

TEST_F(ApsKeyTest, LongListsComeInNodesOfAThousand)
{
    std::vector<int32_t> keys(2600, 7);
    // Rows 0, 26, ... 2574 get key 3, which leaves 2500 rows for key 7: two full nodes and one of
    // 500.
    for (int i = 0; i < 100; ++i)
        keys[i * 26] = 3;
    Open(keys);
    TraceLevels(kTrcEntryExit);
    VymTrcClear();
    std::vector<int32_t> got, sizes;
    ASSERT_EQ(Lookup(7, &got, &sizes), 0);
    EXPECT_EQ(got.size(), 2500u);
    EXPECT_EQ(sizes, (std::vector<int32_t>{1000, 1000, 500}));
    EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
    EXPECT_EQ(Texts("STDX", "APS_GetKeyRRN"), std::vector<std::string>{"Success Count=2500"});
    VymTrcClear();
    // A key that isn't there is a normal outcome: it shows in the exit trace but writes no
    // exception record.
    ASSERT_EQ(Lookup(8, &got), APSERR_NO_DATA);
    EXPECT_EQ(Texts("STDX", "APS_GetKeyRRN"), std::vector<std::string>{"No Match Found"});
    EXPECT_TRUE(Texts("EXCP", "APS_GetKeyRRN").empty());
}

TEST_F(ApsKeyTest, SequenceSetOnlyIndexReadsOneBlock)
{
    Open({4, 8, 15, 16, 23, 42});
    ASSERT_TRUE(index->descs[0].SeqOnly);
    std::vector<int32_t> got;
    ASSERT_EQ(Lookup(23, &got), 0);
    // The keys were given in ascending order, so 23, the fifth, is row 4.
    EXPECT_EQ(got, std::vector<int32_t>{4});
    EXPECT_EQ(index->blockReads, 1u);
}

TEST_F(ApsKeyTest, ReaderHeapAndArgumentFailures)
{
    // 3000 rows under one key need three nodes, so an allocation can fail when part of the list is
    // already built.
    Open(std::vector<int32_t>(3000, 1));
    std::vector<int32_t> got;
    // The heap runs out in the middle of the list: its code, no outputs.
    VymFaultSet("MemHeapAllocEntry", 2);
    EXPECT_EQ(Lookup(1, &got), MEMERR_NO_STORAGE);
    EXPECT_TRUE(got.empty());
    // The reader's own code.
    int fd = index->fd;
    // An invalid descriptor makes the read itself fail; the lookup must hand on the reader's code
    // unchanged instead of its own.
    index->fd = -1;
    VymTrcClear();
    EXPECT_EQ(Lookup(1, &got), ixb::kReadFailed);
    EXPECT_EQ(Texts("EXCP", "APS_GetKeyRRN"), std::vector<std::string>{"Failed rc=9801"});
    // Put back before the index is used again; the open file's number is held nowhere else.
    index->fd = fd;
    // Missing arguments and a damaged descriptor.
    int32_t count = 0;
    sIXMRrnList* first = nullptr;
    uint8_t key[4] = {};
    EXPECT_EQ(aps->pApsGetKeyRRN(nullptr, index.get(), key, ixb::GetBlock, &opts_, &count, &first),
              APSERR_INVALID_HANDLE);
    EXPECT_EQ(aps->pApsGetKeyRRN(&index->descs[0], index.get(), key, nullptr, &opts_, &count, &first),
              APSERR_INVALID_HANDLE);
    // The zero length goes into a copy, so the fixture's descriptor stays intact.
    s_APS_IXDesc bad = index->descs[0];
    bad.MaxKeyRecLen = 0;
    EXPECT_EQ(aps->pApsGetKeyRRN(&bad, index.get(), key, ixb::GetBlock, &opts_, &count, &first),
              APSERR_EXEC_OPERFAIL);
}

// Hand-made blocks: an empty entry is not found; damaged blocks and lists
// give the component's failure.
TEST_F(ApsKeyTest, EmptyEntriesAndDamagedBlocks)
{
    IxDef def;
    def.name = "IX1";
    def.keys = {{0, 4}};
    def.seqOnly = true;
    def.cntDupBlk = 1;
    IndexFile ix("hand.idx", 3, {def});
    KQT_HHEAP h = 0;
    ASSERT_EQ(mem->MemHeapOpen(&h, 4, 0), 0);
    setHeaps.push_back(h);
    s_APS_GetRRN_Opts opts{};
    opts.hSetHeap = h;
    auto lookup = [&](const char* key, std::vector<int32_t>* out) {
        int32_t count = 0;
        sIXMRrnList* first = nullptr;
        int16_t rc = aps->pApsGetKeyRRN(&ix.descs[0], &ix, key, cb.pIXMGetBlk, &opts, &count, &first);
        *out = Walk(first);
        return rc;
    };
    std::vector<uint8_t> dup(APS_BLOCK_SIZE, 0);
    uint16_t filled = 3;
    std::memcpy(&dup[2], &filled, 2);
    // Slot 0 is no list position. A list starts at a later slot and ends with the negated RRN, so
    // slots 1 and 2 hold rows 11 and 12.
    const int32_t list[] = {0, 11, -12};
    std::memcpy(&dup[4], list, sizeof list);
    ix.WriteBlock(3, dup.data());
    // A positive RID is the row itself; a negative one is the negated slot where its list starts.
    // CCCC with -1 thus reads slots 1 and 2, while EEEE with -3 points just behind the three
    // filled slots 0 to 2. INT32_MIN has no positive counterpart in 32 bits.
    ix.WriteBlock(2, SeqBlock({{"AAAA", 4}, {"BBBB", -2147483647}, {"CCCC", -1}, {"DDDD", INT32_MIN},
                               {"EEEE", -3}, {"FFFF", -9000}},
                              4, 8, 4)
                         .data());
    std::vector<int32_t> got;
    EXPECT_EQ(lookup("AAAA", &got), 0);
    EXPECT_EQ(got, std::vector<int32_t>{4});
    EXPECT_EQ(lookup("BBBB", &got), APSERR_NO_DATA);
    EXPECT_EQ(lookup("CCCC", &got), 0);
    EXPECT_EQ(got, (std::vector<int32_t>{11, 12}));
    EXPECT_EQ(lookup("DDDD", &got), APSERR_EXEC_OPERFAIL);   // no list position
    EXPECT_EQ(lookup("EEEE", &got), APSERR_EXEC_OPERFAIL);   // past the filled slots
    EXPECT_EQ(lookup("FFFF", &got), APSERR_EXEC_OPERFAIL);   // past the duplicate area
    // Sorts between AAAA and BBBB, so the search ends next to a real entry and must not return
    // that neighbour's row.
    EXPECT_EQ(lookup("ABCD", &got), APSERR_NO_DATA);
    std::vector<uint8_t> seq = SeqBlock({{"AAAA", 4}}, 4, 8, 4);
    // Byte 3 is the high byte of the little-endian entry count, so 1 becomes 0x4001, or 16385.
    // AAAA is still in place as the first entry, so the failure has to come from checking the
    // count, not from a missed key.
    seq[3] = 0x40;   // more entries than the block holds
    ix.WriteBlock(2, seq.data());
    EXPECT_EQ(lookup("AAAA", &got), APSERR_EXEC_OPERFAIL);
}
