// Binding of the Sybase drivers: the members each release writes, the block
// "SyBaseColVec" built from its row tables (64, 63, 63 lists; 11716, 11540,
// 8404 bytes in the 32-bit layout), records without terminator room,
// unbinding, and the members of later work.
#include "rdbfld.h"
#include "sybfix.h"

#include <set>

namespace {

// The bytes of a record laid out by `list`, as dynamic SQL reckons them.
int32_t RecLen(const RDB_ColList* list)
{
    // Starting the alignment at 1 keeps the final division valid, and a list without columns comes
    // out as 0 bytes.
    uint32_t end = 0, widest = 1;
    for (int32_t i = 0; i < list->NumCols; ++i) {
        RdbFieldShape f{};
        EXPECT_TRUE(RdbFieldShapeOf(list->Col[i].ColDef, &f)) << list->Col[i].ColDef.pColName;
        // The furthest end of any column counts, not that of the last one, so the result does not
        // depend on the order of the columns.
        end = std::max(end, static_cast<uint32_t>(list->Col[i].Offset) + f.size);
        widest = std::max(widest, f.align);
    }
    // Rounded up to a multiple of the widest alignment: an end of 34 stays 34 with alignment 2 but
    // becomes 36 with alignment 4.
    return static_cast<int32_t>((end + widest - 1) / widest * widest);
}

using SybBindTest = SybTest;

void* const* Slots(const CSS_DBMSFvec* v)
{
    // Treats the members from pCssGetTblRec on as one array of pointers, so slot 0 is that member.
    // This holds only while they are contiguous and each is the size of a pointer.
    return reinterpret_cast<void* const*>(&v->pCssGetTblRec);
}

TEST_P(SybBindTest, SixMembersStayNullAndTheBlockHoldsTheReleaseLists)
{
    AddSyb();
    s_RDBConnCB* conn = Conn();
    CSS_DBMSFvec* v = Vec(conn);
    ASSERT_NE(v, nullptr);
    const std::set<size_t> nulls = {CssDrvSlot(108), CssDrvSlot(128), CssDrvSlot(132), CssDrvSlot(148),
                                    CssDrvSlot(152), CssDrvSlot(160)};
    // Checked both ways: a member outside the set that is null fails, and so does one in the set
    // that is filled.
    for (size_t i = 0; i < CSS_DRV_MEMBERS; ++i)
        EXPECT_EQ(Slots(v)[i] == nullptr, nulls.count(i) == 1) << "slot " << i;

    CSS_SYB_ColVec* blk = Block(conn);
    ASSERT_NE(blk, nullptr);
    // The name is padded with blanks to 19 characters; giving the length compares the padding too
    // and needs no terminator.
    EXPECT_EQ(std::string(blk->Header.CBName, 19), "SyBaseColVec       ");
    EXPECT_EQ(blk->Header.CBId, KQT_CBID_COLVEC);
    EXPECT_EQ(blk->Header.CBLength, SybBlockSize(Traits()));
    int lists = 0;
    for (RDB_ColList* l : blk->p)
        lists += l != nullptr;
    EXPECT_EQ(lists, Rel().Ver == 15 ? 64 : 63);
    for (int i = 0; i < Traits().BlockCount; ++i)
        EXPECT_EQ(blk->p[Traits().Block[i].List]->NumCols, Traits().Block[i].Count) << i;
    // Only 12.5.0 has this list, in keeping with its count of 64 against 63.
    EXPECT_EQ(blk->p[SYB_FLTSQC] != nullptr, Rel().Ver == 15);

    // The creator list's result: a 30-character varying name without
    // terminator room and a small integer, in 34 bytes.
    const RDB_ColList* clt = blk->p[SYB_CLTREC];
    ASSERT_EQ(clt->NumCols, 2);
    EXPECT_EQ(clt->Col[0].ColDef.DataType, RDB_DT_VARCHAR);
    EXPECT_EQ(clt->Col[0].ColDef.Len, 30);
    // Two bytes of length and 30 characters make 32. A terminator would make it 33, moving the
    // small integer to 34 and the record's end to 36.
    EXPECT_EQ(clt->Col[1].Offset, 32);
    EXPECT_EQ(RecLen(clt), 34);
    EXPECT_EQ(blk->p[SYB_IDXREC]->NumCols, Is11() ? 26 : 76);
    EXPECT_EQ(blk->p[SYB_DFTFND]->NumCols, Is11() ? 4 : 5);
    EXPECT_EQ(blk->p[SYB_RULFND]->NumCols, Is11() ? 4 : 5);
    // 12.5.0's "ColLen" and "Len" are 32-bit; 11.9.2's and 11.3's one byte.
    const RDB_ColDef& colLen = blk->p[SYB_COLREC]->Col[4].ColDef;
    const RDB_ColDef& udtLen = blk->p[SYB_UDTREC]->Col[2].ColDef;
    // The names confirm that positions 4 and 2 are the intended columns before their lengths are
    // compared.
    EXPECT_STREQ(colLen.pColName, "@ColLen");
    EXPECT_STREQ(udtLen.pColName, "@Len");
    EXPECT_EQ(colLen.Len, Rel().Ver == 15 ? 4 : 1);
    EXPECT_EQ(udtLen.Len, Rel().Ver == 15 ? 4 : 1);
    EXPECT_EQ(RecLen(blk->p[SYB_UDTREC]), Rel().Ver == 15 ? 92 : 88);
    EXPECT_EQ(RecLen(blk->p[SYB_SIGREC]), 66);
    EXPECT_EQ(RecLen(blk->p[SYB_TBLREC]), 76);
    EXPECT_EQ(blk->p[SYB_UDTGET]->NumCols, 11);
}

TEST_P(SybBindTest, UnbindingClearsTheMembersAndFreesTheBlock)
{
    VymLeaks before{};
    // Counted before the alias and connection exist, so that what they allocate is not already in
    // the baseline.
    VymLeakCounts(&before);
    AddSyb();
    ExpectUnbindingFrees(before, Conn());
}

TEST_P(SybBindTest, ARefusedBlockLeavesNoMemberSoTheDriverIsRefused)
{
    AddSyb();
    ExpectRefusedBlockRebinds();
}

TEST_P(SybBindTest, MembersWithoutActionAnswerUnderTheReleasesNames)
{
    AddSyb();
    s_RDBConnCB* conn = Conn();
    // The members without action answer 0 under the release's names.
    VymTrcCapture(1);
    EXPECT_EQ(Vec(conn)->pCssIntALSProc(nullptr, nullptr, 0), 0);
    EXPECT_EQ(Vec(conn)->pCssIntUDTProc(nullptr, nullptr, 0), 0);
    // Exactly one trace each, so a member that answered under the other's name would fail here.
    EXPECT_EQ(Traced("STDX", Fn("IntALS"), "Success"), 1);
    EXPECT_EQ(Traced("STDX", Fn("IntUDT"), "Success"), 1);
}

INSTANTIATE_TEST_SUITE_P(Releases, SybBindTest, ::testing::ValuesIn(kSybReleases), MssParamName);

TEST(SybLayout, BlockSizesOfThe32BitLayout)
{
    EXPECT_EQ(SybBlockSize32(*SybTraitsOf(15)), 11716u);
    EXPECT_EQ(SybBlockSize32(*SybTraitsOf(14)), 11540u);
    EXPECT_EQ(SybBlockSize32(*SybTraitsOf(13)), 8404u);
    // An unknown release gives null, which Traits() dereferences unchecked, so kSybReleases may
    // list only versions that SybTraitsOf knows.
    EXPECT_EQ(SybTraitsOf(12), nullptr);
}

// The procedure names each release spells.
TEST(SybLayout, TheNameTableOfEachRelease)
{
    struct Case {
        uint8_t ver;
        const char* prefix;
        // Compared by index, so each row must keep the order of SybTraits' Names.
        const char* names[SYB_PROC_COUNT];
    } cases[] = {
        {15, "KQTS125V0101_", {"CSSGETCNDETAIL", "CSSGTSIGNATURE", "CSSCHCKNAMESPC", "CSSGETPROCLST", "CSSFNDDATATYPE"}},
        {14, "KQTS119V0109_", {"CSSGETCNDETAIL", "CSSGTSIGNATURE", "CSSCHCKNAMESPC", "CSSGETPROCLST", "CSSFNDDATATYPE"}},
        {13, "KQTS11V0107_", {"CSSGETCONDETAIL", "CSSGETSIGNATURE", "CSSCHECKNAMESPC", "CSSGETPROCLST", "CSSFNDDATATYPE"}},
    };
    for (const Case& k : cases) {
        const SybTraits& t = *SybTraitsOf(k.ver);
        EXPECT_STREQ(t.Call.Prefix, k.prefix);
        for (int i = 0; i < SYB_PROC_COUNT; ++i) {
            EXPECT_STREQ(t.Names[i], k.names[i]) << int(k.ver) << " " << i;
            // Every release has names that reach the limit: a prefix of 13 with "CSSGETCNDETAIL"
            // (14) makes 27, and 11.3's prefix of 12 leaves room for "CSSGETCONDETAIL" (15).
            EXPECT_LE(std::strlen(t.Call.Prefix) + std::strlen(t.Names[i]), 27u);
        }
    }
}

}  // namespace
