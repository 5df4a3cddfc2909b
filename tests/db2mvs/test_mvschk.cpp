// test_mvschk - DB2 for MVS check constraints (GChk): checks on one and on
// two columns, the tie to the cached column by its sunk name (a column the
// table has not named), rows of one check apart, a missing condition, a
// condition of 3,800 characters, and a fault at the FETCH.
#include "mvsdrv.h"

#include <cstdlib>

namespace {

using vymdb2rt::Row;


Row Dep(const char* chk, const char* col) { return Row{std::string(chk), std::string(col)}; }
Row Cond(const std::string& text) { return Row{int64_t(text.size()), text}; }

class MvsChk : public MvsTest, protected MvsTblRefs {
protected:
    void SetUp() override
    {
        MvsTest::SetUp();
        Place("Lines");
        // The cached columns: their names sunk, as the cache keeps them.
        const char* names[] = {"OrderId", "LineNo", "Qty"};
        cols = static_cast<s_CSS_IntColArray*>(std::calloc(1, CssColBlockBytes(3, false)));
        cols->NumCols = 3;
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(mem->MemSinkString(names[i], &cols->Col[i].pColName), 0);
        tbl.pCols = cols;
        tbl.CntCols = 3;
    }
    void TearDown() override
    {
        std::free(cols);
        MvsTest::TearDown();
    }
    int16_t Get()
    {
        rec = CSS_CheckRec{};
        rec.pTbl = &tbl;
        rec.hChkHeap = heap;
        return MvsGChk(conn, &rec);
    }
    std::vector<const CSS_CheckSet*> Checks() const
    {
        std::vector<const CSS_CheckSet*> out;
        for (const CSS_CheckSet* e = rec.pChk; e; e = e->pNext)
            out.push_back(e);
        return out;
    }
    static void Text(const char* chk, const std::string& text) { vymdb2rt::Script(kPkg, 87, {"ABC", "Lines", chk}, {Cond(text)}); }
    s_CSS_IntColArray* cols = nullptr;
    CSS_CheckRec rec{};
};

TEST_F(MvsChk, OneAndTwoColumnChecksAndTheTieToTheCachedColumn)
{
    Fresh();
    vymdb2rt::Script(kPkg, 43, {}, {Dep("CK1", "Qty"), Dep("CK2", "OrderId"), Dep("CK2", "LineNo")});
    Text("CK1", "Qty > 0");
    Text("CK2", "CK2 holds");
    ASSERT_EQ(Get(), 0) << Edata().Token1;
    EXPECT_EQ(rec.NumChk, 2);
    const std::vector<const CSS_CheckSet*> c = Checks();
    ASSERT_EQ(c.size(), 2u);
    EXPECT_STREQ(c[0]->Name, "CK1");
    EXPECT_TRUE(c[0]->Column);
    EXPECT_EQ(c[0]->ColId, 3);
    EXPECT_EQ(c[0]->TextLen, 7);
    EXPECT_STREQ(c[0]->pText, "Qty > 0");
    EXPECT_TRUE(c[0]->Enabled);
    // Two columns: the table's, ColId 0, the first column row's name.
    EXPECT_FALSE(c[1]->Column);
    EXPECT_EQ(c[1]->ColId, 0);
    EXPECT_STREQ(c[1]->ColName, "OrderId");

    // A column check whose column the table has not (by case, trailing
    // blanks or none of that name) fails naming the check and the column,
    // never read as the table's.
    for (const char* col : {"qty", "Qty ", "Gone"}) {
        SCOPED_TRACE(col);
        Fresh();
        vymdb2rt::Script(kPkg, 43, {}, {Dep("CK1", "Qty"), Dep("CK3", col)});
        Text("CK1", "Qty > 0");
        Text("CK3", "CK3 holds");
        EXPECT_EQ(Get(), KQT_FAILED);
        EXPECT_EQ(Edata().ExtCode, CSSERR_CRECONERR);
        EXPECT_EQ(Edata().Token1, std::string("Col=") + col + " CK3");
    }
}

TEST_F(MvsChk, RowsApartGiveTheCheckTwiceAndEachConditionIsRead)
{
    Fresh();
    vymdb2rt::Script(kPkg, 43, {}, {Dep("CK1", "Qty"), Dep("CK2", "Qty"), Dep("CK1", "LineNo")});
    Text("CK1", "a");
    Text("CK2", "b");
    ASSERT_EQ(Get(), 0);
    EXPECT_EQ(rec.NumChk, 3);
    EXPECT_EQ(Checks().size(), 3u);
    int reads = 0;
    for (const vymdb2rt::LogEntry& e : vymdb2rt::Log())
        reads += e.section == 87;
    EXPECT_EQ(reads, 3);

    // A condition of 3,800 characters whole.
    Fresh();
    const std::string big(3800, 'x');
    vymdb2rt::Script(kPkg, 43, {}, {Dep("CKB", "Qty")});
    Text("CKB", big);
    ASSERT_EQ(Get(), 0);
    ASSERT_EQ(rec.pChk->TextLen, 3800);
    EXPECT_EQ(std::string(rec.pChk->pText), big);

    // No check: 0 and nothing.
    Fresh();
    vymdb2rt::Script(kPkg, 43, {}, {});
    ASSERT_EQ(Get(), 0);
    EXPECT_EQ(rec.NumChk, 0);
    EXPECT_EQ(rec.pChk, nullptr);

    // A check without its condition row fails the request.
    Fresh();
    vymdb2rt::Script(kPkg, 43, {}, {Dep("CK1", "Qty"), Dep("CK9", "Qty")});
    Text("CK1", "a");
    vymdb2rt::Script(kPkg, 87, {"ABC", "Lines", "CK9"}, {});
    EXPECT_EQ(Get(), 7500);
    EXPECT_EQ(Checks().size(), 1u);   // the one finished stays in the caller's heap
}

TEST_F(MvsChk, TheMirrorsChecksAndAFaultAtTheFetch)
{
    RunSql("INSERT INTO mvs_syschecks VALUES ('ABC     ', 'Lines', 'QTYPOS', 'Qty > 0'), "
           "('ABC     ', 'Lines', 'LINEKEY', 'LineNo < OrderId');"
           "INSERT INTO mvs_syscheckdep VALUES ('ABC     ', 'Lines', 'QTYPOS', 'Qty', 1), "
           "('ABC     ', 'Lines', 'LINEKEY', 'LineNo', 2), ('ABC     ', 'Lines', 'LINEKEY', 'OrderId', 3);");
    Fresh();
    ASSERT_EQ(Get(), 0) << Edata().Token1;
    ASSERT_EQ(rec.NumChk, 2);
    EXPECT_STREQ(rec.pChk->Name, "QTYPOS");
    EXPECT_EQ(rec.pChk->ColId, 3);
    EXPECT_STREQ(rec.pChk->pNext->pText, "LineNo < OrderId");
    for (int call = 1; call <= 2; ++call) {
        Fresh();
        vymdb2rt::InjectFault({kPkg, 43, SQLRT_FETCH, call, -904, "57011"});
        EXPECT_EQ(Get(), 7500) << call;
        EXPECT_EQ(PackageSets().back(), "NULLID  ");
        Fresh();
        EXPECT_EQ(Get(), 0);
        EXPECT_EQ(rec.NumChk, 2);
    }
}

}  // namespace
