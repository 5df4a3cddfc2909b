// Binding of the SQL Server drivers: the members each release writes, the
// column-vector block built from its row tables, unbinding, and a refused block.
#include "mssfix.h"
#include "rdbfld.h"

#include <set>

namespace {

using MssBindTest = MssTest;

// The members of the driver vector as an array of 80 slots.
void* const* Slots(const CSS_DBMSFvec* v)
{
    return reinterpret_cast<void* const*>(&v->pCssGetTblRec);
}

TEST_P(MssBindTest, SixMembersStayNullAndTheBlockHoldsTheReleaseLists)
{
    AddMss();
    CSS_DBMSFvec* v = Vec(Conn());
    ASSERT_NE(v, nullptr);
    const std::set<size_t> nulls = {CssDrvSlot(108), CssDrvSlot(128), CssDrvSlot(132), CssDrvSlot(148),
                                    CssDrvSlot(152), CssDrvSlot(160)};
    EXPECT_EQ(v->pCssGetDbnList, nullptr);
    EXPECT_EQ(v->pCssGetErrMsg, nullptr);
    for (size_t i = 0; i < CSS_DRV_MEMBERS; ++i)
        EXPECT_EQ(Slots(v)[i] == nullptr, nulls.count(i) == 1) << "slot " << i;

    auto* blk = static_cast<CSS_MSS_ColVec*>(v->pDBMSImpColVec);
    ASSERT_NE(blk, nullptr);
    EXPECT_EQ(std::string(blk->Header.CBName, 19), "SqlServerColVec    ");
    EXPECT_EQ(blk->Header.CBId, KQT_CBID_COLVEC);
    EXPECT_EQ(blk->Header.FootPrintId, '>');
    const MssTraits& r = *MssTraitsOf(Rel().Ver);
    EXPECT_EQ(blk->Header.CBLength, MssBlockSize(r));
    int lists = 0;
    for (RDB_ColList* l : blk->p)
        lists += l != nullptr;
    EXPECT_EQ(lists, Rel().Ver == 26 ? 59 : Rel().Ver == 25 ? 57 : 58);
    for (int i = 0; i < r.BlockCount; ++i)
        EXPECT_EQ(blk->p[r.Block[i].List]->NumCols, r.Block[i].Count) << i;

    // The creator list's result: the name, then the number at byte 132 (6.5: 34 of 36).
    const RDB_ColList* clt = blk->p[MSS_CLTREC];
    ASSERT_EQ(clt->NumCols, 2);
    EXPECT_EQ(clt->Col[0].Offset, 0);
    EXPECT_EQ(clt->Col[1].Offset, Is65() ? 34 : 132);
    EXPECT_EQ(clt->Col[1].Offset + 2, Is65() ? 36 : 134);   // the record's bytes
    EXPECT_STREQ(clt->Col[1].ColDef.pColName, "@CidNum");
    // 6.5 alone gives the constraint detail its own input list.
    EXPECT_EQ(blk->p[MSS_CONSQC] != nullptr, Is65());
    if (Is65()) {
        EXPECT_EQ(blk->p[MSS_CONSQC]->NumCols, 1);
    }
    // The 7.0 and 6.5 blocks have neither the column get's nor the procedure list's input.
    EXPECT_EQ(blk->p[MSS_COLSQC] != nullptr, Rel().Ver == 26);
    EXPECT_EQ(blk->p[MSS_FLTSQC] != nullptr, Rel().Ver == 26);
}

TEST_P(MssBindTest, UnbindingClearsTheMembersAndFreesTheBlock)
{
    VymLeaks before{};
    VymLeakCounts(&before);
    AddMss();
    ExpectUnbindingFrees(before, Conn());
}

TEST_P(MssBindTest, ARefusedBlockLeavesNoMemberSoTheDriverIsRefused)
{
    AddMss();
    ExpectRefusedBlockRebinds();
}

// Every member is the release's own: none answers 7005 any more.
TEST_P(MssBindTest, EveryMemberIsTheReleasesOwn)
{
    AddMss();
    s_RDBConnCB* conn = Conn();
    s_CSS_TrigRec trig{};
    trig.ReqType = 'X';   // no request: nothing done
    EXPECT_EQ(Vec(conn)->pCssGetTrgData(conn, &trig), 0);
    s_CSS_SrvRec srv{};
    srv.SrvId = 1;        // a service of other drivers: nothing done
    EXPECT_EQ(Vec(conn)->pCssExeDbmsSrv(conn, &srv), 0);
    EXPECT_EQ(Count("open"), 0);
    EXPECT_EQ(Vec(conn)->pCssIntALSProc(nullptr, nullptr, 0), 0);   // no action, success
}

// An integer row of Len 2 ("cidid" 22/4/2, "pkidxid" 21/4/2) is a 16-bit
// field: the user type records are 288 bytes (6.5: 88), the creator's
// number of a user type two bytes before its name.
TEST_P(MssBindTest, IntegerRowsOfLenTwoAre16BitFields)
{
    AddMss();
    auto* blk = static_cast<CSS_MSS_ColVec*>(Vec(Conn())->pDBMSImpColVec);
    ASSERT_NE(blk, nullptr);
    const RDB_ColList* udt = blk->p[MSS_UDTREC];
    ASSERT_EQ(udt->NumCols, 11);
    EXPECT_STREQ(udt->Col[8].ColDef.pColName, "@cidid");
    EXPECT_EQ(udt->Col[9].Offset - udt->Col[8].Offset, 2);
    EXPECT_EQ(udt->Col[10].Offset + 4, Is65() ? 88 : 288);
    RdbFieldShape shape{};
    ASSERT_TRUE(RdbFieldShapeOf(udt->Col[8].ColDef, &shape));
    EXPECT_EQ(shape.size, 2u);
    EXPECT_EQ(RdbFieldKindOf(udt->Col[8].ColDef), RFK_INT16);
    RDB_ColDef wide{};
    wide.DataType = RDB_DT_INTEGER;
    wide.Len = 4;
    ASSERT_TRUE(RdbFieldShapeOf(wide, &shape));
    EXPECT_EQ(shape.size, 4u);
}

INSTANTIATE_TEST_SUITE_P(Releases, MssBindTest, ::testing::ValuesIn(kMssReleases), MssParamName);

// The block sizes as the 32-bit layout reckons them.
TEST(MssLayout, BlockSizesOfThe32BitLayout)
{
    EXPECT_EQ(MssBlockSize32(*MssTraitsOf(26)), 9800u);
    EXPECT_EQ(MssBlockSize32(*MssTraitsOf(25)), 8552u);
    EXPECT_EQ(MssBlockSize32(*MssTraitsOf(24)), 8028u);
    EXPECT_EQ(MssTraitsOf(23), nullptr);
}

}  // namespace
