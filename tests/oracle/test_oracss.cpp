// The Oracle driver through catalog services' public operations, once per
// release the driver serves; and the road through the host program.
#include "orafix.h"

namespace {

class OraCssTest : public OraTest, public ::testing::WithParamInterface<int> {
protected:
    int Release() override { return GetParam(); }
    std::string FixtureSql() override
    {
        return "UPDATE ora_table SET row_count = 12, tblprop = 32 + 2048 + 262144 WHERE obj_id = "
               "(SELECT obj_id FROM cat_object WHERE name = 'ORDERS');"
               "INSERT INTO ora_part_base (obj_id) SELECT obj_id FROM cat_object WHERE name = 'ORDERS';"
               "INSERT INTO ora_part_key (obj_id, key_pos, col_no) SELECT obj_id, 1, 1 FROM cat_object WHERE name = 'ORDERS';"
               "INSERT INTO ora_part (part_obj, obj_id, part_no, name, hibound) SELECT 1001, obj_id, 1, 'P1', '10' "
               "FROM cat_object WHERE name = 'ORDERS';"
               "INSERT INTO ora_part_lob (owner_obj, kind, col_no) VALUES (1001, 'P', 4);"
               "INSERT INTO ora_lob (obj_id, col_no, seg_name) SELECT obj_id, 4, 'SEG' FROM cat_object WHERE name = 'ORDERS';";
    }
    void FreeRtn(KQT_HRTN h)
    {
        if (h)
            rdb->RDBFreeMem(h);
    }
};

TEST_P(OraCssTest, TableHandleAttributesListAndBaseTables)
{
    RDB_TblDef def{};
    ASSERT_EQ(css->pCSSGetTblHandle("ORA", "SHOP", "ORDERS", &def), 0) << td->Edata.Token1;
    EXPECT_STREQ(def.pObjName, "ORDERS");
    EXPECT_STREQ(def.pCIDName, "SHOP");
    EXPECT_EQ(def.DBMSType, 'O');
    s_CSSTblAttrReq req{};
    req.GetRowCount = req.GetUpdatable = 1;
    s_CSSTblAttr attr{};
    ASSERT_EQ(css->pCSSTblAttr(&def, &req, &attr), 0) << td->Edata.Token1;
    EXPECT_EQ(attr.RowCount, 12);
    EXPECT_EQ(attr.Updatable, 1);
    EXPECT_EQ(attr.RowCountAvail, 1);
    s_CSS_BaseTbl* bases = nullptr;
    KQT_HRTN mem = 0;
    ASSERT_EQ(css->pCSSBaseTbls(&def, &bases, &mem), 0) << td->Edata.Token1;
    ASSERT_EQ(bases->NumTbls, 1);
    EXPECT_STREQ(bases->Tbl[0].pTableName, "ORDERS");
    FreeRtn(mem);
    s_CSSTblList* list = nullptr;
    mem = 0;
    ASSERT_EQ(css->pCSSTblList("ORA", "SHOP", "%", 0x3, 1, &list, &mem), 0) << td->Edata.Token1;
    std::vector<std::string> names;
    for (const s_CSSTblList* e = list; e; e = e->pNext)
        names.push_back(std::string(e->TblName) + ":" + e->TblType + ":" + std::to_string(e->TblRowCount));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"BIGCUST:V:0", "CUSTOMER:T:0", "ORDERS:T:12"}));
    FreeRtn(mem);
}

TEST_P(OraCssTest, TheDataDefinitionDataReadsTheStorageDetailOnce)
{
    // The attributes that data definition objects need: the whole storage
    // detail, its table spaces linked (IntTBL phase 1), once per cached table.
    RDB_TblDef def{};
    ASSERT_EQ(css->pCSSGetTblHandle("ORA", "SHOP", "ORDERS", &def), 0) << td->Edata.Token1;
    s_CSSTblAttrReq req{};
    req.GetRowCount = 1;
    req.GetCacheReqData = 'D';
    s_CSSTblAttr attr{};
    vymprocs::Reset();
    ASSERT_EQ(css->pCSSTblAttr(&def, &req, &attr), 0) << td->Edata.Token1;
    EXPECT_EQ(attr.RowCount, 12);
    std::vector<std::string> opens = Opens();
    EXPECT_NE(std::find(opens.begin(), opens.end(), "VADU92Z0100_CSSTABLE.VUDO0100_CSSDDLTBLPARTSLOT"), opens.end());
    EXPECT_NE(std::find(opens.begin(), opens.end(), "VADU92Z0100_CSSTABLE.VUDO0100_CSSTBLLOBBASE"), opens.end());
    vymprocs::Reset();
    ASSERT_EQ(css->pCSSTblAttr(&def, &req, &attr), 0) << td->Edata.Token1;
    EXPECT_EQ(Count("open"), 0);
}

TEST_P(OraCssTest, NotInTheCatalogIsSevenThousandThreeForCallers)
{
    RDB_TblDef def{};
    EXPECT_EQ(css->pCSSGetTblHandle("ORA", "SHOP", "NOPE", &def), CSSERR_TBL_NOT_FOUND);
    EXPECT_EQ(css->pCSSGetTblHandle("ORA", "SHOP", std::string(31, 'N').c_str(), &def), CSSERR_TBL_NOT_FOUND);
    s_CSSTblList* list = nullptr;
    KQT_HRTN mem = 0;
    EXPECT_NE(css->pCSSTblList("ORA", "NOBODY", "%", 0x3, 0, &list, &mem), 0);
    EXPECT_EQ(list, nullptr);
}

TEST_P(OraCssTest, AViewsSourceIsItsRebuiltText)
{
    int32_t l1 = 0, l2 = 0;
    char* t1 = nullptr;
    char* t2 = nullptr;
    KQT_HRTN mem = 0;
    ASSERT_EQ(css->pCSSGetObjText("ORA", "SHOP", "BIGCUST", nullptr, nullptr, CSS_OTYPE_VIEW, &l1, &l2, &t1, &t2, &mem), 0)
        << td->Edata.Token1;
    // The size handed on counts the zero that ends the text.
    EXPECT_EQ(std::string(t1, static_cast<size_t>(l1)),
              std::string("create view SHOP.BIGCUST \n  (ID,\n   NAME)\n  as\n  SELECT ID, NAME FROM CUSTOMER WHERE ID > 10") +
                  '\0');
    FreeRtn(mem);
}

INSTANTIATE_TEST_SUITE_P(Releases, OraCssTest, ::testing::Values(36),
                         [](const ::testing::TestParamInfo<int>& i) { return "V" + std::to_string(i.param); });

// The road: a SQLite schema mirrored as an Oracle catalog, an alias on it,
// its tables listed through the real driver.
TEST_F(OraTest, MirrorAliasAndTablesThroughTheHostProgram)
{
    const std::string home = home_ + "/cli";
    const std::string out = home_ + "/cli-ora.sqlite";
    CliRun r = RunVym(home, "fixture mirror --dbms oracle --release 9.2.0 '" + src_ + "' '" + out + "'");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    r = RunVym(home, "alias add SHOP --dbms oracle --release 9.2.0 --fixture '" + out + "'");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    r = RunVym(home, "catalog tables SHOP --tsv");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("VYM\tORDERS\tTABLE"), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("VYM\tBIGCUST\tVIEW"), std::string::npos) << r.Output;
    r = RunVym(home, "catalog source SHOP VYM.BIGCUST");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_EQ(r.Output, "create view VYM.BIGCUST \n  (ID,\n   NAME)\n  as\n  SELECT ID, NAME FROM CUSTOMER WHERE ID > 10\n");
    r = RunVym(home, "catalog source SHOP VYM.NOPE");
    EXPECT_NE(r.Exit, 0) << r.Output;
}

}  // namespace
