// The five Oracle releases through catalog services on one source schema:
// what every release can express reads the same (tables and views, columns
// by generic type, keys, indexes, relationships, a view's text); what only
// some can (large objects) is pinned per release.
#include "orafix.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

class OraFiveTest : public OraTest, public ::testing::WithParamInterface<int> {
protected:
    int Release() override { return GetParam(); }
    std::string FixtureSql() override
    {
        // A unique index on the customer's name and a plain one on the
        // order's customer, as a source's indexes mirror.
        return R"(
INSERT INTO cat_index (idx_id, obj_id, name, is_unique, origin)
  SELECT 951, obj_id, 'UQ_CUST_NAME', 1, 'c' FROM cat_object WHERE name = 'CUSTOMER';
INSERT INTO cat_index_col VALUES (951, 1, 2, 0);
INSERT INTO cat_index (idx_id, obj_id, name, is_unique, origin)
  SELECT 952, obj_id, 'IX_ORD_CUST', 0, 'c' FROM cat_object WHERE name = 'ORDERS';
INSERT INTO cat_index_col VALUES (952, 1, 2, 0);
)";
    }
    void TearDown() override
    {
        for (KQT_HRTN h : mems_)
            if (h)
                rdb->RDBFreeMem(h);
        OraTest::TearDown();
    }
    KQT_HRTN* Mem()
    {
        mems_.push_back(0);
        return &mems_.back();
    }
    RDB_TblDef Handle(const char* name)
    {
        RDB_TblDef def{};
        EXPECT_EQ(css->pCSSGetTblHandle("ORA", "SHOP", name, &def), 0) << td->Edata.Token1;
        return def;
    }
    // "NAME:generic type" of each column of a table, in column order, and
    // each column's type as the release's catalog has it.
    std::vector<std::string> Columns(const char* name, std::vector<int>* dbmsTypes = nullptr)
    {
        RDB_TblDef def = Handle(name);
        RDB_ColList* cols = nullptr;
        EXPECT_EQ(css->pCSSTblCols(&def, &cols, Mem()), 0) << td->Edata.Token1;
        std::vector<std::string> out;
        for (int i = 0; cols && i < cols->NumCols; ++i) {
            const RDB_ColDef& c = cols->Col[i].ColDef;
            out.push_back(std::string(c.pColName) + ":" + std::to_string(c.DataType));
            if (dbmsTypes)
                dbmsTypes->push_back(c.DBMSIntType);
        }
        return out;
    }
    // "NAME(unique,key):COL,..." of a table's indexes, sorted.
    std::vector<std::string> Indexes(const char* name)
    {
        RDB_TblDef def = Handle(name);
        s_CSSIndexList* list = nullptr;
        EXPECT_EQ(css->pCSSTblIndexes(&def, ' ', &list, Mem()), 0) << td->Edata.Token1;
        std::vector<std::string> out;
        for (const s_CSSIndexList* e = list; e; e = e->pNext) {
            std::string s = std::string(e->pIndexName) + "(" + std::to_string(e->UniqueFlag) + "," +
                            std::to_string(e->PKIdx) + "):";
            for (int i = 0; i < e->NumCols; ++i)
                s += std::string(i ? "," : "") + e->Col[i].pColName + static_cast<char>(e->Col[i].Ordering);
            out.push_back(s);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    std::vector<KQT_HRTN> mems_;
};

TEST_P(OraFiveTest, TablesAndViewsAgree)
{
    s_CSSTblList* list = nullptr;
    ASSERT_EQ(css->pCSSTblList("ORA", "SHOP", "%", 0x3, 0, &list, Mem()), 0) << td->Edata.Token1;
    std::vector<std::string> names;
    for (const s_CSSTblList* e = list; e; e = e->pNext)
        names.push_back(std::string(e->TblName) + ":" + e->TblType);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"BIGCUST:V", "CUSTOMER:T", "ORDERS:T"}));
    int32_t l1 = 0, l2 = 0;
    char* t1 = nullptr;
    char* t2 = nullptr;
    ASSERT_EQ(css->pCSSGetObjText("ORA", "SHOP", "BIGCUST", nullptr, nullptr, CSS_OTYPE_VIEW, &l1, &l2, &t1, &t2, Mem()),
              0)
        << td->Edata.Token1;
    EXPECT_EQ(std::string(t1, static_cast<size_t>(l1)),
              std::string("create view SHOP.BIGCUST \n  (ID,\n   NAME)\n  as\n  SELECT ID, NAME FROM CUSTOMER WHERE ID > 10") +
                  '\0');
}

TEST_P(OraFiveTest, ColumnsAgreeByGenericTypeAndLargeObjectsByRelease)
{
    std::vector<int> types;
    EXPECT_EQ(Columns("CUSTOMER", &types), (std::vector<std::string>{"ID:31", "NAME:3", "NOTE:70"}));
    EXPECT_EQ(Columns("ORDERS", &types), (std::vector<std::string>{"ONO:31", "CUST:31", "PLACED:44", "BODY:71"}));
    // The large objects as each release's catalog types them: CLOB and BLOB
    // from 8.0.3 on, LONG and LONG RAW in 7.3.
    const std::vector<int> lobs = GetParam() == 8 ? std::vector<int>{8, 24} : std::vector<int>{112, 113};
    ASSERT_EQ(types.size(), 7u);
    EXPECT_EQ((std::vector<int>{types[2], types[6]}), lobs);
}

TEST_P(OraFiveTest, KeysIndexesAndRelationshipsAgree)
{
    RDB_TblDef def = Handle("ORDERS");
    s_CSSPK pk{};
    ASSERT_EQ(css->pCSSTblPK(&def, &pk, 0), 0) << td->Edata.Token1;
    ASSERT_EQ(pk.NumCols, 1);
    EXPECT_STREQ(pk.Col[0].pColName, "ONO");
    EXPECT_EQ(Indexes("ORDERS"), (std::vector<std::string>{"IX_ORD_CUST(0,0):CUSTA"}));
    EXPECT_EQ(Indexes("CUSTOMER"), (std::vector<std::string>{"UQ_CUST_NAME(1,0):NAMEA"}));
    s_CSSFKList* fk = nullptr;
    ASSERT_EQ(css->pCSSFKList("ORA", "SHOP", "%", "%", 1, &fk, Mem()), 0) << td->Edata.Token1;
    std::vector<std::string> rels;
    for (const s_CSSFKList* e = fk; e; e = e->pNext)
        rels.push_back(std::string(e->DepTblName) + "->" + e->ParTblName);
    EXPECT_EQ(rels, (std::vector<std::string>{"ORDERS->CUSTOMER"}));
}

INSTANTIATE_TEST_SUITE_P(Releases, OraFiveTest, ::testing::Values(36, 11, 10, 9, 8),
                         [](const ::testing::TestParamInfo<int>& i) { return "V" + std::to_string(i.param); });

}  // namespace
