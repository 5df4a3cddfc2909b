// Answers of whole queries through cursors and RID scans over small tables,
// checked against hand-written expectations: predicates left to the row test
// when one index is dropped for another.
#include "ixfix.h"

#include <string>

using namespace apsfix;

namespace {

std::vector<uint8_t> I(int32_t v) { return ixb::IntValue(v); }

}  // namespace

// ID, N, A: indexes on ID, on N,A and on A.
class ApsDiscardTest : public ApsIxTest {
protected:
    void SetUp() override
    {
        ApsIxTest::SetUp();
        if (HasFatalFailure())
            return;
        std::string err;
        ASSERT_TRUE(ixb::ParseColumns("ID:I,N:C2,A:I", &rows, &err)) << err;
        const struct { const char* n; int32_t a; } data[] = {{"X", 1}, {"X", 9}, {"Y", 1}, {"Y", 2}, {"X", 3}, {"Z", 4}};
        int32_t id = 1;
        for (const auto& d : data) {
            uint8_t* row = rows.AddRow();
            ixb::SetInt(rows, row, 0, id++);
            ixb::SetChar(rows, row, 1, d.n);
            ixb::SetInt(rows, row, 2, d.a);
        }
        OpenSession(ixfix::BuildFile(rows, {{"IXID", {0}}, {"IXNA", {1, 2}}, {"IXA", {2}}}, "discard.idx"));
    }
};

// No index covers the term, so N,A is dropped for A (the subset rule): A
// decides A <> 9, and N = 'X' is left to the row test.
TEST_F(ApsDiscardTest, DroppedIndexLeavesItsPredicatesToTheRowTest)
{
    ixb::Query q;
    q.Pred(2, APS_OP_EQ, {ixb::CharValue("X", 2)}).Pred(3, APS_OP_NE, {I(9)}).Pred(1, APS_OP_GE, {I(0)});
    int16_t rc = -1;
    EXPECT_EQ(ixfix::CursorRrns(s, rows, q, &rc), (std::vector<int32_t>{0, 4}));
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(s.Spec()->RowComp, 1);
    EXPECT_EQ(ixfix::RidScanRrns(s, rows, q, &rc), (std::vector<int32_t>{0, 4}));
    EXPECT_EQ(rc, 0);
}
