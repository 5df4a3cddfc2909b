// Checks of the SQL Server drivers on the three releases: column checks
// placed through a table's number map (the first check id kept, MaxColId 0
// leaving table checks), texts of 8191, 8192 and 16384 bytes with a commit
// before each, numbers outside the table refused, none found.
#include "mssfix.h"

namespace {

using vymprocs::Row;

class MssChkTest : public MssTest {
protected:
    void SetUp() override
    {
        MssTest::SetUp();
        AddMss();
        conn = Conn();
        cid.pCIDName = "dbo";
        tbl.pDBAlias = Dba();
        tbl.pCID = &cid;
        tbl.pTblName = "t1";
        tbl.DBMSIntID = 42;
        block.assign(CssColBlockBytes(3, false) + 16, 0);
        cols = reinterpret_cast<s_CSS_IntColArray*>(block.data());
        cols->NumCols = 3;
        aux.assign(3, s_CSS_IntAuxCol{});
        for (int i = 0; i < 3; ++i)
            cols->Col[i].pAuxData = &aux[static_cast<size_t>(i)];
        tbl.pCols = cols;
        tbl.CntCols = 3;
        if (!Is65()) {
            // Column 2 was dropped: numbers 1, 3, 4 at positions 1, 2, 3.
            MssAux80(tbl.DBMSAuxData)->pColIdSub = map;
            MssAux80(tbl.DBMSAuxData)->MaxColId = 4;
        }
    }
    Row ChkRow(int64_t id, int64_t col, char repl, char enabled, const std::string& name) const
    {
        if (Is65())
            return Row{id, col, name};
        return Row{id, col, std::string(1, repl), std::string(1, enabled), name};
    }
    std::vector<Row> Text(size_t len) const
    {
        std::vector<Row> rows;
        int64_t seq = 0;
        for (size_t at = 0; at < len; at += 255) {
            std::string piece(std::min<size_t>(255, len - at), static_cast<char>('a' + (at / 255) % 26));
            rows.push_back(Is65() ? Row{piece} : Row{++seq, piece});
        }
        return rows;
    }
    int16_t Load(const std::vector<Row>& rows, CSS_CheckRec* q, std::vector<CSS_CheckSet*>* out)
    {
        vymprocs::Script("MSS", Proc("CSSGETCHECK"), {}, rows);
        *q = CSS_CheckRec{};
        q->pTbl = &tbl;
        q->hChkHeap = Heap();
        Fresh();
        int16_t rc = Vec(conn)->pCssGetChkData(conn, q);
        out->clear();
        for (CSS_CheckSet* e = q->pChk; e; e = e->pNext)
            out->push_back(e);
        return rc;
    }
    s_RDBConnCB* conn = nullptr;
    s_CSS_IntCID cid{};
    s_CSS_IntTbl tbl{};
    std::vector<char> block;
    s_CSS_IntColArray* cols = nullptr;
    std::vector<s_CSS_IntAuxCol> aux;
    int16_t map[4] = {0, -1, 1, 2};
};

TEST_P(MssChkTest, ColumnChecksAndTexts)
{
    vymprocs::Reset();
    vymprocs::Script("MSS", Proc("CSSEXPCHECK"), {"101"}, Text(8191));
    vymprocs::Script("MSS", Proc("CSSEXPCHECK"), {"102"}, Text(8192));
    vymprocs::Script("MSS", Proc("CSSEXPCHECK"), {"103"}, Text(16384));
    CSS_CheckRec q;
    std::vector<CSS_CheckSet*> got;
    ASSERT_EQ(Load({ChkRow(101, 3, 'Y', 'N', "CK__t1__a"), ChkRow(102, 3, 'N', 'Y', "CK_t1"),
                    ChkRow(103, 0, 'N', 'N', "t1_ok"), ChkRow(104, 1, 'N', 'N', "ck__b")},
                   &q, &got),
              0)
        << Edata().Token1;
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(q.NumChk, 4);
    // The texts, each after a commit.
    EXPECT_GE(Count("commit"), 4);
    const size_t lens[] = {8191, 8192, 16384, 0};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(got[i]->TextLen, static_cast<int32_t>(lens[i])) << i;
        ASSERT_NE(got[i]->pText, nullptr);
        EXPECT_EQ(got[i]->pText[lens[i]], '\0');
    }
    EXPECT_EQ(got[0]->pText[0], 'a');
    EXPECT_EQ(got[2]->pText[16383], static_cast<char>('a' + (16383 / 255) % 26));
    EXPECT_EQ(got[0]->SysName, 1);
    EXPECT_EQ(got[1]->SysName, 0);
    EXPECT_EQ(got[3]->SysName, 0);
    if (Is65()) {
        EXPECT_EQ(got[0]->ColId, 3);
        EXPECT_EQ(got[0]->Column, 1);
        EXPECT_EQ(got[0]->Enabled, 1);
        EXPECT_EQ(got[1]->Enabled, 1);
        EXPECT_EQ(got[0]->NoRepl, 0);
        EXPECT_EQ(cols->ColChkActv, 0);
        return;
    }
    // Number 3 is at position 2; the column keeps the first check's id.
    EXPECT_EQ(got[0]->ColId, 2);
    EXPECT_EQ(got[0]->Column, 1);
    EXPECT_EQ(got[0]->NoRepl, 1);
    EXPECT_EQ(got[0]->Enabled, 1);
    EXPECT_EQ(got[1]->Enabled, 0);
    EXPECT_EQ(got[2]->Column, 0);
    EXPECT_EQ(got[2]->ColId, 0);
    EXPECT_EQ(got[3]->ColId, 1);
    EXPECT_EQ(cols->ColChkActv, 1);
    EXPECT_EQ(cols->Col[1].ColCheck, 1);
    EXPECT_EQ(cols->Col[2].ColCheck, 0);
    EXPECT_EQ(MssAux80CCol(aux[1].DBMS)->ChkIntId, 101);
}

TEST_P(MssChkTest, TableWithoutMapNumbersAndNone)
{
    CSS_CheckRec q;
    std::vector<CSS_CheckSet*> got;
    if (!Is65()) {
        // A number outside the map, or the dropped column's, is refused before anything is indexed.
        vymprocs::Reset();
        EXPECT_EQ(Load({ChkRow(101, 5, 'N', 'N', "c")}, &q, &got), KQT_FAILED);
        EXPECT_STREQ(Edata().Token1, "ColId");
        vymprocs::Reset();
        EXPECT_EQ(Load({ChkRow(101, 2, 'N', 'N', "c")}, &q, &got), KQT_FAILED);
        EXPECT_STREQ(Edata().Token1, "ColId");
        EXPECT_EQ(Count("close"), 1);
        // A table whose part was not read (MaxColId 0): a table check (7.0 keeps the number).
        MssAux80(tbl.DBMSAuxData)->MaxColId = 0;
        vymprocs::Reset();
        ASSERT_EQ(Load({ChkRow(101, 3, 'N', 'N', "c")}, &q, &got), 0) << Edata().Token1;
        EXPECT_EQ(got[0]->Column, 0);
        EXPECT_EQ(got[0]->ColId, Rel().Ver == 25 ? 3 : 0);
        EXPECT_EQ(cols->ColChkActv, 0);
    }
    vymprocs::Reset();
    EXPECT_EQ(Load({}, &q, &got), CSSERR_CACHENOTFND);
    EXPECT_STREQ(Edata().Token1, Is65() ? "Cid=dbo,Tbl=t1" : "dbo.t1");
    EXPECT_EQ(q.NumChk, 0);
}

INSTANTIATE_TEST_SUITE_P(Releases, MssChkTest, ::testing::ValuesIn(kMssReleases), MssParamName);

}  // namespace
