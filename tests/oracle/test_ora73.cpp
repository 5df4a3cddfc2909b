// Oracle 7.3: what its driver does otherwise than 9.2.0 so far (the table
// part left to the storage read, dependency modes as powers of two).
#include "cssdep.h"
#include "orafix.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

class Ora73Test : public OraHeapTest {
protected:
    int Release() override { return 8; }
};

// GTbl writes no table part: what the caller gave stays, to the byte; the
// storage read marks it.
TEST_F(Ora73Test, TheTableReadLeavesTheTablePartToTheStorageRead)
{
    CSS_TblRec r = TblRec("SHOP", "ORDERS");
    std::memset(&r.TblAux, 0x5A, sizeof r.TblAux);
    const s_CSS_IntAuxTbl before = r.TblAux;
    VymSetTraceMask(KQT_COMP_CSS, 3);
    VymTrcCapture(1);
    VymTrcClear();
    ASSERT_EQ(vec->pCssGetTblRec(conn, &r), 0) << td->Edata.Token1;
    std::string exitText;
    for (int i = 0; i < VymTrcCount(); ++i) {
        VymTrcRec rec{};
        VymTrcGet(i, &rec);
        if (std::string(rec.Kind) == "STDX")
            exitText = rec.Text;
    }
    VymTrcCapture(0);
    VymSetTraceMask(KQT_COMP_CSS, 0);
    EXPECT_EQ(exitText, "Get BaseTable Exit");
    EXPECT_EQ(std::memcmp(&before, &r.TblAux, sizeof before), 0);
    EXPECT_EQ(r.Type, 'T');
    CSS_TblRec e = ExtRequest("ORDERS", {"ONO", "CUST", "PLACED", "BODY"});
    ASSERT_EQ(vec->pCssExpTblRec(conn, &e), 0) << td->Edata.Token1;
    EXPECT_EQ(e.TblAux.DBMSType, DBMS_ORACLE);
    EXPECT_EQ(e.TblAux.DBMSRel, 8);
    EXPECT_STREQ(OraAux(&e.TblAux)->pTBSpace, "USERS");
}

// The dependency modes of 7.3's rows: powers of two (and 520).
TEST_F(Ora73Test, DependencyModesArePowersOfTwo)
{
    const struct {
        int64_t Row;
        int16_t Mode;
    } cases[] = {{1, 1},     {2, 2},     {4, 3},     {8, 4},     {520, 5},   {16, 6},   {32, 7},  {64, 8},
                 {128, 9},   {256, 10},  {512, 11},  {1024, 12}, {2048, 13}, {4096, 14}, {8192, 15}, {99, 98},
                 {0, 99},    {3, 99},    {17, 99},   {16384, 99}, {-8, 99}};
    std::vector<vymprocs::Row> rows;
    for (const auto& k : cases)
        rows.push_back({int64_t{5}, int64_t{6}, int64_t{2 + (rows.empty() ? 256 : 0)}, int64_t{4}, k.Row,
                        std::string("SHOP"), "T" + std::to_string(rows.size()), std::string("HR"), std::string("V")});
    vymprocs::Script("ORA", Prc("CSSEXECUTE.VUDO0100_CSSGETDEPENDS"), {}, rows);
    vymprocs::Script("ORA", Prc("CSSEXECUTE.VUDO0100_CSSGETSYNS"), {}, {});
    s_CSS_SrvRec s{};
    s.SrvId = CSS_SRV_DEPENDENCIES;
    s.pSrvDBA = &dba;
    s.SrvReq.SrvAcqDep.pDepOwner = "SHOP";
    s.SrvReq.SrvAcqDep.hMemHeap = heap;
    ASSERT_EQ(vec->pCssExeDbmsSrv(conn, &s), 0) << td->Edata.Token1;
    const s_CSS_DepEnt* e = s.SrvReq.SrvAcqDep.p1stRec;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Row);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->DepMode, k.Mode);
        e = e->pNext;
    }
    EXPECT_EQ(e, nullptr);
}

// A 7.3 index set holds 16 key columns: the rows beyond are ignored, never
// written past the set.
TEST_F(Ora73Test, AnIndexSetHoldsSixteenKeyColumns)
{
    std::vector<vymprocs::Row> rows;
    for (int pos = 1; pos <= 20; ++pos)
        rows.push_back({std::string("SHOP"), std::string("IX_WIDE"), int64_t{950}, std::string("D"),
                        "C" + std::to_string(pos), int64_t{pos}});
    CSS_TblRec g = ExtRequest("ORDERS", {"ONO", "CUST", "PLACED", "BODY"});
    vymprocs::Script("ORA", Prc("CSSINDEX.VUDO0100_CSSGETINDEX"), {}, rows);
    CSS_IdxRec r{};
    r.pTbl = &tbl;
    r.hIdxHeap = heap;
    ASSERT_EQ(vec->pCssGetIdxRec(conn, &r), 0) << td->Edata.Token1;
    ASSERT_NE(r.pIdx, nullptr);
    EXPECT_EQ(r.pIdx->NumCols, 16);
    EXPECT_STREQ(r.pIdx->Col[15].ColName, "C16");
    EXPECT_EQ(r.pIdx->UniqueFlag, 0);
    (void)g;
}

}  // namespace
