// The Oracle driver through catalog services' public operations, once per
// release the driver serves; and the road through the host program.
#include "orafix.h"

namespace {

// Sends catalog requests through css, the catalog services' operations, and checks what the Oracle
// driver hands back from a fixture catalog. A test that needs a table first gets its handle and
// then passes it to the attribute, column or base table request. Lists and texts come with a
// memory handle, which FreeRtn gives back once they have been read. Tests of caching clear the
// record of procedure calls with vymprocs::Reset and then look at the opens. The last two tests go
// through the command line instead, on a catalog mirrored from a SQLite schema.
class OraCssTest : public OraTest, public ::testing::WithParamInterface<int> {
protected:
    int Release() override { return GetParam(); }
    std::string FixtureSql() override
    {
        // ORDERS gets one partition with object number 1001, and ora_part_lob refers to the
        // partition by that number, so the two must change together. Column 4 is named both there
        // and in ora_lob. The row count of 12 is what the attribute and list tests expect back.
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
        // A handle of 0 means that there is nothing to free, so a test may call this after a
        // failed request too, provided that it set the handle to 0 beforehand.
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
    // The fields are copied into strings before the memory behind the list is freed. They are then
    // sorted, so the test does not depend on the order in which the driver chains the entries.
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
    // Cleared after the handle lookup, so that the opens examined below belong to the attribute
    // request alone.
    vymprocs::Reset();
    ASSERT_EQ(css->pCSSTblAttr(&def, &req, &attr), 0) << td->Edata.Token1;
    EXPECT_EQ(attr.RowCount, 12);
    std::vector<std::string> opens = Opens();
    EXPECT_NE(std::find(opens.begin(), opens.end(), Prc("CSSTABLE.VUDO0100_CSSDDLTBLPARTSLOT")), opens.end());
    EXPECT_NE(std::find(opens.begin(), opens.end(), Prc("CSSTABLE.VUDO0100_CSSTBLLOBBASE")), opens.end());
    // The same request is made again with an empty record: a single open would show that the
    // storage detail was read from the catalog a second time.
    vymprocs::Reset();
    ASSERT_EQ(css->pCSSTblAttr(&def, &req, &attr), 0) << td->Edata.Token1;
    EXPECT_EQ(Count("open"), 0);
}

TEST_P(OraCssTest, NotInTheCatalogIsSevenThousandThreeForCallers)
{
    RDB_TblDef def{};
    EXPECT_EQ(css->pCSSGetTblHandle("ORA", "SHOP", "NOPE", &def), CSSERR_TBL_NOT_FOUND);
    // A name of 31 characters is one over Oracle's classic limit of 30. It has to end as not
    // found, just like a short unknown name, and not as an error of another kind.
    EXPECT_EQ(css->pCSSGetTblHandle("ORA", "SHOP", std::string(31, 'N').c_str(), &def), CSSERR_TBL_NOT_FOUND);
    s_CSSTblList* list = nullptr;
    KQT_HRTN mem = 0;
    // For an unknown owner the list request fails instead of succeeding with an empty list, and
    // the list pointer stays null.
    EXPECT_NE(css->pCSSTblList("ORA", "NOBODY", "%", 0x3, 0, &list, &mem), 0);
    EXPECT_EQ(list, nullptr);
}

TEST_P(OraCssTest, AViewsSourceIsItsRebuiltText)
{
    int32_t l1 = 0, l2 = 0;
    char* t1 = nullptr;
    char* t2 = nullptr;
    KQT_HRTN mem = 0;
    // The whole statement is expected in the first text: a header with owner, view name and column
    // list, then the query. The second text and its length are passed but not examined.
    ASSERT_EQ(css->pCSSGetObjText("ORA", "SHOP", "BIGCUST", nullptr, nullptr, CSS_OTYPE_VIEW, &l1, &l2, &t1, &t2, &mem), 0)
        << td->Edata.Token1;
    // The size handed on counts the zero that ends the text.
    EXPECT_EQ(std::string(t1, static_cast<size_t>(l1)),
              std::string("create view SHOP.BIGCUST \n  (ID,\n   NAME)\n  as\n  SELECT ID, NAME FROM CUSTOMER WHERE ID > 10") +
                  '\0');
    FreeRtn(mem);
}

TEST_P(OraCssTest, ColumnsLaidOutAndTheirDefaultsThroughCatalogServices)
{
    // Doubled quotes inside an SQL literal stand for one, so the stored default is 'n/a' with its
    // quotes, followed by three blanks. The value expected below keeps the quotes and has lost the
    // blanks.
    ASSERT_EQ(RunSql(fixture_, "UPDATE cat_column SET default_text = '''n/a''   ' WHERE name = 'NAME';"), "");
    RDB_TblDef def{};
    ASSERT_EQ(css->pCSSGetTblHandle("ORA", "SHOP", "CUSTOMER", &def), 0) << td->Edata.Token1;
    RDB_ColList* cols = nullptr;
    KQT_HRTN mem = 0;
    ASSERT_EQ(css->pCSSTblCols(&def, &cols, &mem), 0) << td->Edata.Token1;
    ASSERT_EQ(cols->NumCols, 3);
    std::vector<std::string> names;
    for (int i = 0; i < cols->NumCols; ++i)
        names.push_back(cols->Col[i].ColDef.pColName);
    EXPECT_NE(std::find(names.begin(), names.end(), "NAME"), names.end());
    FreeRtn(mem);
    s_CSSColAttrReq req{};
    req.GetDefaultValue = req.GetDefaultData = 1;
    s_CSSColAttr* attr = nullptr;
    mem = 0;
    ASSERT_EQ(css->pCSSColAttr(&def, &req, &attr, &mem), 0) << td->Edata.Token1;
    ASSERT_EQ(attr->NumCols, 3);
    // A column without a default may show a null pointer or an empty string, and the loop passes
    // over both. The final count of 1 also catches the case where no column has a default and the
    // checks inside the loop never run.
    int withDefault = 0;
    for (int i = 0; i < attr->NumCols; ++i)
        if (attr->Col[i].pDefaultValue && *attr->Col[i].pDefaultValue) {
            ++withDefault;
            EXPECT_STREQ(attr->Col[i].pDefaultValue, "'n/a'");
            EXPECT_STREQ(attr->Col[i].pName, "NAME");
        }
    EXPECT_EQ(withDefault, 1);
    FreeRtn(mem);
    // read once: a second ask costs no call
    vymprocs::Reset();
    // The handle just freed must not be mistaken for the one that the second request returns.
    mem = 0;
    ASSERT_EQ(css->pCSSColAttr(&def, &req, &attr, &mem), 0) << td->Edata.Token1;
    EXPECT_EQ(Count("open"), 0);
    FreeRtn(mem);
}

TEST_P(OraCssTest, AFaultReadingDefaultsCachesNothing)
{
    ASSERT_EQ(RunSql(fixture_, "UPDATE cat_column SET default_text = '0' WHERE name = 'ID';"), "");
    RDB_TblDef def{};
    ASSERT_EQ(css->pCSSGetTblHandle("ORA", "SHOP", "CUSTOMER", &def), 0) << td->Edata.Token1;
    // The fault strikes while the column procedure is being fetched from, after its open, so the
    // driver fails in the middle of reading the defaults.
    vymprocs::InjectFault({Prc("CSSCOLUMN.VUDO0100_CSSNNMCOLUMN"), 1, vymprocs::At::Fetch, 1, 7500});
    s_CSSColAttrReq req{};
    req.GetDefaultValue = 1;
    s_CSSColAttr* attr = nullptr;
    KQT_HRTN mem = 0;
    EXPECT_NE(css->pCSSColAttr(&def, &req, &attr, &mem), 0);
    FreeRtn(mem);
    // the next ask reads again and succeeds
    vymprocs::Reset();
    mem = 0;
    ASSERT_EQ(css->pCSSColAttr(&def, &req, &attr, &mem), 0) << td->Edata.Token1;
    // At least one open proves that the catalog was asked again. Had the failed read been cached,
    // this request could have succeeded with incomplete defaults and no open at all.
    EXPECT_GT(Count("open"), 0);
    FreeRtn(mem);
}

TEST_P(OraCssTest, ASequenceThroughCatalogServices)
{
    ASSERT_EQ(RunSql(fixture_, "INSERT INTO ora_sequence (obj_id, uid, name, incr, cycle) SELECT 9001, uid, "
                               "'ORDER_NO', '5', '1' FROM cat_user WHERE name = 'SHOP';"),
              "");
    s_CSS_SEQUENCE seq{};
    ASSERT_EQ(css->pCSSGetSequence("ORA", "SHOP", "ORDER_NO", &seq), 0) << td->Edata.Token1;
    // The increment is handed on as text, so it is compared as a string and not as a number.
    EXPECT_STREQ(seq.pIncrement, "5");
    EXPECT_STREQ(seq.pSeqName, "ORDER_NO");
}

TEST_P(OraCssTest, SequenceListsThroughCatalogServices)
{
    ASSERT_EQ(RunSql(fixture_, "INSERT INTO ora_sequence (obj_id, uid, name, incr, cycle) SELECT 9001, uid, "
                               "'ORDER_NO', '5', '1' FROM cat_user WHERE name = 'SHOP';"),
              "");
    s_CSSSeqList* list = nullptr;
    KQT_HRTN mem = 0;
    ASSERT_EQ(css->pCSSSeqList("ORA", "SHOP", "%", &list, &mem), 0) << td->Edata.Token1;
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list->SeqName, "ORDER_NO");
    // The catalog row holds '1' for cycle, and the list entry shows it as 'Y'.
    EXPECT_EQ(list->Cycle, 'Y');
    EXPECT_EQ(list->pNext, nullptr);
    FreeRtn(mem);
    list = nullptr;
    mem = 0;
    // A pattern that matches no sequence is reported as a failure, with the list left null.
    EXPECT_NE(css->pCSSSeqList("ORA", "SHOP", "NONE%", &list, &mem), 0);
    EXPECT_EQ(list, nullptr);
    FreeRtn(mem);
}

TEST_P(OraCssTest, ForeignKeysThroughCatalogServices)
{
    s_CSSFKList* list = nullptr;
    KQT_HRTN h = 0;
    // With % for both patterns the list still ends after one entry, the key from ORDERS to its
    // parent CUSTOMER.
    ASSERT_EQ(css->pCSSFKList("ORA", "SHOP", "%", "%", 1, &list, &h), 0) << td->Edata.Token1;
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list->DepTblName, "ORDERS");
    EXPECT_STREQ(list->ParTblName, "CUSTOMER");
    EXPECT_EQ(list->pNext, nullptr);
    FreeRtn(h);
}

// Each parameterised test runs once per number here, which Release() hands to the fixture. The
// suffix, such as V36, tells in the test's name which release failed.
INSTANTIATE_TEST_SUITE_P(Releases, OraCssTest, ::testing::Values(36, 11, 10, 9),
                         [](const ::testing::TestParamInfo<int>& i) { return "V" + std::to_string(i.param); });

// The road: a SQLite schema mirrored as an Oracle catalog, an alias on it,
// its tables listed through the real driver.
TEST_F(OraTest, MirrorAliasAndTablesThroughTheHostProgram)
{
    const std::string home = home_ + "/cli";
    CliRun r = MirrorThroughHost(home);
    ASSERT_EQ(r.Exit, 0) << r.Output;
    r = Cli("catalog tables SHOP --tsv");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    // On the command line SHOP is the alias and VYM the owner of the mirrored tables, whereas in
    // the tests above SHOP is the owner and ORA the alias.
    EXPECT_NE(r.Output.find("VYM\tORDERS\tTABLE"), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("VYM\tBIGCUST\tVIEW"), std::string::npos) << r.Output;
    r = Cli("catalog source SHOP VYM.BIGCUST");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    // The command ends the text with a newline, where the service call counts a closing zero.
    EXPECT_EQ(r.Output, "create view VYM.BIGCUST \n  (ID,\n   NAME)\n  as\n  SELECT ID, NAME FROM CUSTOMER WHERE ID > 10\n");
    r = Cli("catalog source SHOP VYM.NOPE");
    EXPECT_NE(r.Exit, 0) << r.Output;
    // the columns as the source's schema declares them, mapped onto Oracle types
    r = Cli("catalog columns SHOP VYM.ORDERS");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    // The blank after the name keeps a longer word such as CUSTOMER from satisfying the search.
    EXPECT_NE(r.Output.find("CUST "), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("PLACED "), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("LOB"), std::string::npos) << r.Output;
    r = Cli("catalog keys SHOP VYM.ORDERS");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("ONO"), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("DBMS"), std::string::npos) << r.Output;
}

// A view whose names Oracle would read otherwise unquoted (mixed case, a
// reserved word): the text rebuilt quotes them, so that replayed it makes
// the same view; plain names stay as they are.
TEST_F(OraTest, AViewsTextQuotesTheNamesThatNeedIt)
{
    // The view has to be in the SQLite source before the mirror runs, since the Oracle catalog is
    // made from that source. V_Order and Id are mixed case, select is a reserved word, and NAME is
    // the plain name that must stay unquoted.
    ASSERT_EQ(RunSql(src_, "CREATE VIEW \"V_Order\" (\"Id\", \"select\", NAME) AS SELECT ID, NAME, NAME FROM CUSTOMER;"),
              "");
    CliRun r = MirrorThroughHost(home_ + "/cli");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    r = Cli("catalog source SHOP VYM.V_Order");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    // rfind with position 0 can match only at the start, so this is a prefix test: the header is
    // checked exactly and the query after it is left open.
    EXPECT_EQ(r.Output.rfind("create view VYM.\"V_Order\" \n  (\"Id\",\n   \"select\",\n   NAME)\n  as\n  ", 0), 0u)
        << r.Output;
}

}  // namespace
