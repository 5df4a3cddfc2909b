// The Oracle driver's primary keys: one table's key, the list of keyed
// tables, and through catalog services.
#include "orafix.h"

#include <string>

namespace {

// Drives the driver's primary key entry points with scripted rows, then against the mirror, then
// through catalog services. Scripted rows are queued before the call, and the results are read
// from two places: the caller's record and the table it points to. Scripts, faults and the log of
// opens and closes are shared state in vymprocs, so a test that starts a second scenario resets
// them first.
constexpr const char* kGetPkDef = "VADU92Z0100_CSSPKDEF.VUDO0100_CSSGETPKDEF";

class OraPkdTest : public OraHeapTest {
protected:
    void SetUp() override
    {
        OraHeapTest::SetUp();
        tbl.pDBAlias = &dba;
        tbl.pCID = &cid;
        tbl.pTblName = "T";
        tbl.DBMSIntID = 77;
        tbl.Type = 'T';
    }
    static vymprocs::Row KeyRow(const std::string& name, int64_t obj, int64_t idx, const std::string& col, int64_t pos)
    {
        // The order of the fields matters: the key's name, the constraint's number, the index's
        // number, the column and its position. The last three letters come back as Defer 'D',
        // DeferInit 'I' and Validated 1.
        return {name, obj, idx, col, pos, std::string("D"), std::string("I"), std::string("Y")};
    }
    s_CSS_IntTbl tbl{};
};

TEST_F(OraPkdTest, TheKeyAndItsNumbersFromTheFirstRow)
{
    // The name and both numbers repeat in each row, and only the column and its position differ,
    // so two rows make one key of two columns.
    vymprocs::Script("ORA", kGetPkDef, {}, {KeyRow("PK_T", 500, 501, "A", 1), KeyRow("PK_T", 500, 501, "B", 2)});
    CSS_PKRec r{};
    r.pTbl = &tbl;
    ASSERT_EQ(vec->pCssGetPKDRec(conn, &r), 0) << td->Edata.Token1;
    EXPECT_EQ(r.NumCols, 2);
    EXPECT_STREQ(r.Name, "PK_T");
    EXPECT_STREQ(r.ColName[0], "A");
    EXPECT_STREQ(r.ColName[1], "B");
    EXPECT_EQ(r.Enabled, 1);
    EXPECT_EQ(r.SysName, 0);
    EXPECT_EQ(r.Validated, 1);
    EXPECT_EQ(r.Defer, 'D');
    EXPECT_EQ(r.DeferInit, 'I');
    // The two numbers are left in the table behind r.pTbl, not in the record, so reading a key
    // changes the caller's table.
    EXPECT_EQ(OraAux(&tbl.DBMSAuxData)->PkdOBid, 500);
    EXPECT_EQ(OraAux(&tbl.DBMSAuxData)->KeyOBid, 501);
}

TEST_F(OraPkdTest, SixtyFourColumnsAtMostASystemNameAndNoConstraintNumber)
{
    std::vector<vymprocs::Row> rows;
    // One row more than the key takes: the read still succeeds, C64 lands in ColName[63] and the
    // row of C65 is dropped.
    for (int i = 1; i <= 65; ++i)
        rows.push_back(KeyRow("SYS_C0001", 0, 0, "C" + std::to_string(i), i));
    vymprocs::Script("ORA", kGetPkDef, {}, rows);
    CSS_PKRec r{};
    r.pTbl = &tbl;
    ASSERT_EQ(vec->pCssGetPKDRec(conn, &r), 0) << td->Edata.Token1;
    EXPECT_EQ(r.NumCols, 64);
    EXPECT_STREQ(r.ColName[63], "C64");
    EXPECT_EQ(r.SysName, 1);
    EXPECT_EQ(r.Enabled, 0);   // read, but not enabled
}

TEST_F(OraPkdTest, NoKeyIsNotFoundAndAFaultClosesTheCursor)
{
    vymprocs::Script("ORA", kGetPkDef, {}, {});
    CSS_PKRec r{};
    r.pTbl = &tbl;
    EXPECT_EQ(vec->pCssGetPKDRec(conn, &r), CSSERR_CACHENOTFND);
    EXPECT_STREQ(td->Edata.Token1, "ORA.SHOP.T");
    vymprocs::Reset();
    vymprocs::Script("ORA", kGetPkDef, {}, {KeyRow("PK_T", 500, 501, "A", 1)});
    // A row is waiting, but the first fetch fails: 7500 must come back as it is, not as not found.
    vymprocs::InjectFault({kGetPkDef, 1, vymprocs::At::Fetch, 1, 7500});
    r = CSS_PKRec{};
    r.pTbl = &tbl;
    EXPECT_EQ(vec->pCssGetPKDRec(conn, &r), 7500);
    EXPECT_EQ(Count("close"), 1);
}

TEST_F(OraPkdTest, TheMirrorsKeysAndTheListByDigit)
{
    CSS_TblRec g = TblRec("SHOP", "ORDERS");
    ASSERT_EQ(vec->pCssGetTblRec(conn, &g), 0);
    // The mirror is asked by the table's real number, so the 77 from SetUp, good only for scripted
    // rows, is replaced.
    tbl.DBMSIntID = g.DBMSIntID;
    tbl.pTblName = "ORDERS";
    CSS_PKRec r{};
    r.pTbl = &tbl;
    ASSERT_EQ(vec->pCssGetPKDRec(conn, &r), 0) << td->Edata.Token1;
    EXPECT_EQ(r.NumCols, 1);
    EXPECT_STREQ(r.ColName[0], "ONO");
    const struct {
        const char* Cid;
        const char* Tbl;
        char Digit;
        int Count;
    } cases[] = {{"SHOP", "ORDERS", '0', 1}, {"SHOP", "%", '2', 2}, {"S%", "BIGCUST", '1', 0}};
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.Cid) + "." + k.Tbl);
        vymprocs::Reset();
        CSS_PLCtlRec l{};
        l.pDBA = &dba;
        l.hListHeap = heap;
        std::snprintf(l.CidName, sizeof l.CidName, "%s", k.Cid);
        std::snprintf(l.TblName, sizeof l.TblName, "%s", k.Tbl);
        // A wildcard in the creator adds 1 and one in the table adds 2: SHOP with % gives 2, S%
        // with BIGCUST gives 1. The procedure opened must end in that digit.
        l.SelMode = static_cast<int16_t>((std::strpbrk(k.Cid, "%_") ? 1 : 0) | (std::strpbrk(k.Tbl, "%_") ? 2 : 0));
        const int16_t rc = vec->pCssGetPKDList(conn, &l);
        ASSERT_EQ(Opens().size(), 1u);
        EXPECT_EQ(Opens()[0].back(), k.Digit);
        // The open was checked above, so a pattern that finds nothing must still have called its
        // procedure.
        if (k.Count == 0) {
            EXPECT_EQ(rc, CSSERR_CACHENOTFND);
            continue;
        }
        ASSERT_EQ(rc, 0) << td->Edata.Token1;
        EXPECT_EQ(l.NumRecs, k.Count);
        EXPECT_EQ(l.pPkList->Type, 'D');
        EXPECT_STREQ(l.pPkList->CreatorID, "SHOP");
    }
}

// Through catalog services: the key of a table and the keyed tables.
class OraPkdCssTest : public OraTest, public ::testing::WithParamInterface<int> {
protected:
    int Release() override { return GetParam(); }
};

TEST_P(OraPkdCssTest, TheKeyAndTheListThroughCatalogServices)
{
    // The handle is filled first because the key is then asked for through it.
    RDB_TblDef def{};
    ASSERT_EQ(css->pCSSGetTblHandle("ORA", "SHOP", "ORDERS", &def), 0) << td->Edata.Token1;
    s_CSSPK pk{};
    ASSERT_EQ(css->pCSSTblPK(&def, &pk, 0), 0) << td->Edata.Token1;
    EXPECT_EQ(pk.Type, 'D');
    ASSERT_EQ(pk.NumCols, 1);
    EXPECT_EQ(std::string(pk.pPKName).rfind("SYS_C", 0), 0u);
    EXPECT_EQ(pk.NameOpt, 'S');   // a system-generated name
    s_CSSPKList* list = nullptr;
    KQT_HRTN h = 0;
    ASSERT_EQ(css->pCSSPKList("ORA", "SHOP", "%", 1, &list, &h), 0) << td->Edata.Token1;
    int n = 0;
    for (const s_CSSPKList* e = list; e; e = e->pNext)
        ++n;
    EXPECT_EQ(n, 2);
    // The memory is released only after the walk over the list is done.
    if (h)
        rdb->RDBFreeMem(h);
}

INSTANTIATE_TEST_SUITE_P(Releases, OraPkdCssTest, ::testing::Values(36, 11, 10, 9),
                         [](const ::testing::TestParamInfo<int>& i) { return "V" + std::to_string(i.param); });

}  // namespace
