// The relationship operations: CSSTblFK (with key columns, generic, on a
// view or a remote table), CSSGetRel and CSSRelKeys (tables and a view), and
// no return memory left behind by a failure.
#include "relfix.h"

namespace {

class CssRelOpTest : public CssConTest {
protected:
    s_CSS_FKData FK(const char* cid, const char* tbl, const char* rel)
    {
        s_CSS_FKData fk{};
        fk.pDepDBAlias = "FAKE";
        fk.pDepCID = cid;
        fk.pDepTblName = tbl;
        fk.pRelName = rel;
        return fk;
    }
};

TEST_F(CssRelOpTest, TblFKDescribesTheParentAndCopiesTheKeys)
{
    s_CSS_FKData fk = FK("KQTDEMO", "ORDERS", "FK_ORD_CUST");
    KQT_HRTN mem = 0;
    ASSERT_EQ(CSSTblFK(&fk, 1, &mem), 0);
    EXPECT_STREQ(fk.pParDBAlias, "FAKE");
    EXPECT_STREQ(fk.pParCID, "KQTDEMO");
    EXPECT_STREQ(fk.pParTblName, "CUSTOMER");
    EXPECT_EQ(fk.Type, 'D');
    EXPECT_EQ(fk.DeleteRule, 'C');
    EXPECT_EQ(fk.NameOpt, 'E');
    EXPECT_EQ(Cols(fk.Rel.pParCols), Strs{"CUST_ID"});
    EXPECT_EQ(Cols(fk.Rel.pDepCols), Strs{"CUST_ID"});
    EXPECT_EQ(fk.Rel.pPreds, nullptr);
    ASSERT_NE(mem, 0u);
    EXPECT_EQ(rdb->RDBFreeMem(mem), 0);
    // Nothing is held after the operation.
    EXPECT_EQ(HoldOf(env, a->hCacheFilter), 0);
    EXPECT_EQ(HoldOf(env, Alias("FAKE")->AccFilter), 0);

    // Without detail the caller's handle is left alone.
    s_CSS_FKData plain = FK("KQTDEMO", "ORDERS", "FK_ORD_CUST");
    mem = 77;
    ASSERT_EQ(CSSTblFK(&plain, 0, &mem), 0);
    EXPECT_EQ(mem, 77u);
    EXPECT_EQ(plain.Rel.pParCols, nullptr);
}

// Where the alias looks names up folded, a relationship defined in the
// directory under another spelling of its creator, table and name is the
// one the cache names: its keys and its list entry are found.
TEST_F(CssRelOpTest, ADefinitionSpeltInAnotherCaseOnAFoldingAlias)
{
    Conn("FAKE")->pAttr->CatalogIDCase = 'M';
    DirRel d{'P', "FAKE", "kqtdemo", "orders", "FAKE", "kqtdemo", "customer", "dir_oc", {"cust_id"}, {"cust_id"}};
    d.DataType = RDB_DT_INTEGER;
    d.Description = "spelt low";
    ASSERT_EQ(PutDirRel(dss, d), 0);
    s_CSS_FKData fk = FK("KQTDEMO", "ORDERS", "DIR_OC");
    KQT_HRTN mem = 0;
    ASSERT_EQ(CSSTblFK(&fk, 1, &mem), 0) << Edata().ExtCode << " " << Edata().Token1;
    EXPECT_STREQ(fk.pParTblName, "customer");
    EXPECT_EQ(Cols(fk.Rel.pParCols), Strs{"cust_id"});   // as the definition names them
    rdb->RDBFreeMem(mem);
    s_CSSFKList* list = nullptr;
    mem = 0;
    ASSERT_EQ(CSSAllTblRels("FAKE", "KQTDEMO", "ORDERS", "%", "%", "%", "%", 2, 0, &list, &mem), 0)
        << Edata().ExtCode << " " << Edata().Token1;
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list->RelName, "dir_oc");
    EXPECT_STREQ(list->Description, "spelt low");
    rdb->RDBFreeMem(mem);
}

TEST_F(CssRelOpTest, TblFKOfAGenericRelationshipNeverCopiesKeys)
{
    ASSERT_EQ(PutDirRel(dss, {'G', "*", "*", "ORDERS", "*", "*", "CUSTOMER", "GEN_OC"}), 0);
    s_CSS_FKData fk = FK("*", "ORDERS", "GEN_OC");
    KQT_HRTN mem = 55;
    ASSERT_EQ(CSSTblFK(&fk, 1, &mem), 0);
    EXPECT_EQ(mem, 55u);
    EXPECT_STREQ(fk.pParDBAlias, "*");
    EXPECT_STREQ(fk.pDepDBAlias, "*");
    EXPECT_STREQ(fk.pParCID, "*");
    EXPECT_STREQ(fk.pParTblName, "CUSTOMER");
    EXPECT_EQ(fk.Type, 'G');
    EXPECT_EQ(fk.Rel.pParCols, nullptr);
}

TEST_F(CssRelOpTest, TblFKOnAViewOrARemoteTableLeavesTheRecordAlone)
{
    struct Case {
        const char* Tbl;
        int16_t Code;
    } const cases[] = {{"CUST_CITY", CSSERR_NOT_TABLE},
                       {"FAR_ORD", CSSERR_NOT_TABLE},   // an alias (of a remote table)
                       {"NO_SUCH", CSSERR_TBL_NOT_FOUND},
                       {"ORDERS", CSSERR_REMOTE_TABLE}};
    // A table of a remote location (as the remote table an alias stands for).
    Table("KQTDEMO", "ORDERS")->RemoteObj = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Tbl);
        s_CSS_FKData fk = FK("KQTDEMO", c.Tbl, "FK_ORD_CUST");
        const s_CSS_FKData before = fk;
        KQT_HRTN mem = 0;
        EXPECT_EQ(CSSTblFK(&fk, 1, &mem), c.Code);
        EXPECT_EQ(std::memcmp(&fk, &before, sizeof fk), 0);
        EXPECT_EQ(mem, 0u);
    }
    Table("KQTDEMO", "ORDERS")->RemoteObj = 0;
    s_CSS_FKData fk = FK("KQTDEMO", "ORDERS", "NO_SUCH_FK");
    EXPECT_EQ(CSSTblFK(&fk, 1, nullptr), CSSERR_INVALID_PARM);
    KQT_HRTN mem = 0;
    EXPECT_EQ(CSSTblFK(&fk, 1, &mem), CSSERR_FK_NOT_FOUND);
}

TEST_F(CssRelOpTest, AFailedKeyCopyLeavesNoReturnMemory)
{
    s_CSS_FKData fk = FK("KQTDEMO", "ORDERS", "FK_ORD_CUST");
    KQT_HRTN mem = 0;
    ASSERT_EQ(CSSTblFK(&fk, 0, &mem), 0);   // everything cached
    VymLeaks before = Leaks();
    VymFaultSet("MemHeapAllocEntryLong", 2);
    EXPECT_NE(CSSTblFK(&fk, 1, &mem), 0);
    VymFaultClearAll();
    EXPECT_EQ(mem, 0u);
    EXPECT_EQ(Edata().ExtCode, CSSERR_CTLBLKFAIL);
    EXPECT_STREQ(Edata().Token1, "RelIntAreas");
    ExpectSameHoldings(before);
}

TEST_F(CssRelOpTest, GetRelFindsTheNamedRelationshipOrNothing)
{
    s_CSSRelList* list = nullptr;
    KQT_HRTN mem = 0;
    ASSERT_EQ(CSSGetRel("FAKE", "KQTDEMO", "CUSTOMER", "FAKE", "KQTDEMO", "ORDERS", "FK_ORD_CUST", &list, &mem), 0);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->pFirst, nullptr);
    EXPECT_EQ(list->NumRels, 1);
    EXPECT_STREQ(list->pFirst->pRelName, "FK_ORD_CUST");
    EXPECT_STREQ(list->pFirst->pDepTblName, "ORDERS");
    EXPECT_EQ(Cols(list->pFirst->Rel.pDepCols), Strs{"CUST_ID"});
    EXPECT_EQ(rdb->RDBFreeMem(mem), 0);

    VymLeaks before = Leaks();
    list = reinterpret_cast<s_CSSRelList*>(this);
    mem = 9;
    EXPECT_EQ(CSSGetRel("FAKE", "KQTDEMO", "CUSTOMER", "FAKE", "SALES", "REGION", "FK_ORD_CUST", &list, &mem),
              CSSERR_FK_NOT_FOUND);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(mem, 0u);
    EXPECT_EQ(CSSGetRel("FAKE", "KQTDEMO", "CUSTOMER", "FAKE", "KQTDEMO", "NO_SUCH", "FK_ORD_CUST", &list, &mem),
              CSSERR_TBL_NOT_FOUND);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(mem, 0u);
    ExpectSameHoldings(before);
}

TEST_F(CssRelOpTest, RelKeysWithoutDetailHasNoLists)
{
    s_CSSRelList* list = nullptr;
    KQT_HRTN mem = 0;
    ASSERT_EQ(CSSRelKeys("FAKE", "KQTDEMO", "ORDERS", "FAKE", "KQTDEMO", "CUSTOMER", 1, 0, &list, &mem), 0);
    ASSERT_EQ(list->NumRels, 1);
    const s_CSSRelListEnt* e = list->pFirst;
    EXPECT_EQ(e->ReverseRel, 1);
    EXPECT_EQ(e->Rel.pParCols, nullptr);
    EXPECT_EQ(e->Rel.pDepCols, nullptr);
    EXPECT_EQ(e->DeleteRule, 'C');
    EXPECT_EQ(rdb->RDBFreeMem(mem), 0);
}

// CUST_CITY shows NAME and CITY of CUSTOMER: the relationship from
// SALES.REGION to CUSTOMER on NAME is seen through it, its parent key named
// by the view's column.
TEST_F(CssRelOpTest, RelKeysThroughAView)
{
    s_CSSRelList* list = nullptr;
    KQT_HRTN mem = 0;
    ASSERT_EQ(CSSRelKeys("FAKE", "SALES", "REGION", "FAKE", "KQTDEMO", "CUST_CITY", 1, 1, &list, &mem), 0)
        << Edata().ExtCode << " " << Edata().Token1;
    ASSERT_EQ(list->NumRels, 1);
    const s_CSSRelListEnt* e = list->pFirst;
    EXPECT_STREQ(e->pRelName, "FK_REG_CUST");
    EXPECT_EQ(e->ReverseRel, 1);
    EXPECT_EQ(e->CompleteFlag, 1);
    EXPECT_STREQ(e->pDepTblName, "CUST_CITY");
    // The base names are those of the constraint's dependent table.
    EXPECT_STREQ(e->pDepBaseTblName, "REGION");
    EXPECT_EQ(Cols(e->Rel.pParCols), Strs{"NAME"});
    EXPECT_EQ(Cols(e->Rel.pDepCols), Strs{"NAME"});
    EXPECT_EQ(rdb->RDBFreeMem(mem), 0);

    // The view's key through which ORDERS relates to CUSTOMER (CUST_ID) is not
    // shown: no relationship between ORDERS and the view.
    EXPECT_EQ(CSSRelKeys("FAKE", "KQTDEMO", "ORDERS", "FAKE", "KQTDEMO", "CUST_CITY", 1, 1, &list, &mem),
              CSSERR_FK_NOT_FOUND);
    EXPECT_EQ(list, nullptr);
}

// Two views of CUSTOMER and a relationship of CUSTOMER with itself on NAME,
// which both views show: listed from each view's side.
TEST_F(CssRelOpTest, RelKeysBetweenTwoViews)
{
    RelCatalog().push_back({"KQTDEMO", "CUSTOMER", "KQTDEMO", "CUSTOMER", "FK_CUST_NAME"});
    ConCatalog().push_back({"FK_CUST_NAME", 0, {{0, 2, 1}, {1, 2, 1}}});
    s_CSSRelList* list = nullptr;
    KQT_HRTN mem = 0;
    ASSERT_EQ(CSSRelKeys("FAKE", "KQTDEMO", "CUST_CITY", "FAKE", "KQTDEMO", "CV1", 1, 1, &list, &mem), 0)
        << Edata().ExtCode << " " << Edata().Token1;
    std::vector<std::string> seen;
    for (const s_CSSRelListEnt* e = list->pFirst; e; e = e->pNext) {
        seen.push_back(std::string(e->pRelName) + ":" + std::to_string(e->ReverseRel));
        EXPECT_STREQ(e->pDepTblName, "CV1");
        EXPECT_STREQ(e->pParBaseTblName, "CUSTOMER");
        EXPECT_EQ(Cols(e->Rel.pParCols), Strs{"NAME"});
        EXPECT_EQ(Cols(e->Rel.pDepCols), Strs{"NAME"});
    }
    EXPECT_EQ(seen, (Strs{"FK_CUST_NAME:0", "FK_CUST_NAME:1"}));
    EXPECT_EQ(rdb->RDBFreeMem(mem), 0);
}

// A view that joins CUSTOMER with ORDERS relates nothing to CUSTOMER.
TEST_F(CssRelOpTest, AViewJoiningTheOtherTableRelatesNothing)
{
    s_CSSRelList* list = nullptr;
    KQT_HRTN mem = 0;
    EXPECT_EQ(CSSRelKeys("FAKE", "KQTDEMO", "CUSTOMER", "FAKE", "KQTDEMO", "ORDER_CUST", 0, 1, &list, &mem),
              CSSERR_FK_NOT_FOUND);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(mem, 0u);
}

// Deleting a base table's constraints takes the views' cross-references too.
TEST_F(CssRelOpTest, DeletingConstraintsDropsTheViewsCrossReferences)
{
    s_CSSRelList* list = nullptr;
    KQT_HRTN mem = 0;
    ASSERT_EQ(CSSRelKeys("FAKE", "SALES", "REGION", "FAKE", "KQTDEMO", "CUST_CITY", 1, 0, &list, &mem), 0);
    rdb->RDBFreeMem(mem);
    s_CSS_IntTbl* view = Table("KQTDEMO", "CUST_CITY");
    s_CSS_IntTbl* cust = Table("KQTDEMO", "CUSTOMER");
    ASSERT_NE(view->CChain.pPar, nullptr);
    EXPECT_EQ(+view->ConEPAvail, 1);
    const s_CSS_Rel_ViewXref* x = CssXrefHead(view->CChain.pPar);
    EXPECT_EQ(+x->Complete, 1);
    EXPECT_EQ(+x->ParChain, 1);
    EXPECT_EQ(x->NumVueCols, 1);
    EXPECT_EQ(x->ColSeq[0], 0);
    EXPECT_EQ(CSSCacheDelConSet(cust, 'A'), 0);
    CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
    EXPECT_EQ(view->CChain.pPar, nullptr);
    EXPECT_EQ(view->CChain.pDep, nullptr);
    EXPECT_EQ(+view->ConEPAvail, 0);
}

// A key of NAME and CUST_ID: CUST_CITY shows NAME only. Seen from the view's
// side the hidden column is the empty name with no data type; with the view
// on the other side the entry is incomplete and carries no keys.
TEST_F(CssRelOpTest, AViewThatShowsPartOfAKey)
{
    RelCatalog().push_back({"KQTDEMO", "CUSTOMER", "SALES", "REGION", "FK_TWO_COLS"});
    ConCatalog().push_back({"FK_TWO_COLS", 0, {{1, 2, 1}, {1, 1, 2}, {0, 2, 1}, {0, 1, 2}}, 2});
    s_CSSRelList* list = nullptr;
    KQT_HRTN mem = 0;
    ASSERT_EQ(CSSRelKeys("FAKE", "KQTDEMO", "CUST_CITY", "FAKE", "SALES", "REGION", 0, 1, &list, &mem), 0)
        << Edata().ExtCode << " " << Edata().Token1;
    const s_CSSRelListEnt* e = list->pFirst;
    while (e && std::string(e->pRelName) != "FK_TWO_COLS")
        e = e->pNext;
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->CompleteFlag, 1);
    ASSERT_NE(e->Rel.pParCols, nullptr);
    ASSERT_EQ(e->Rel.pParCols->NumCols, 2);
    EXPECT_STREQ(e->Rel.pParCols->Col[0].pColName, "NAME");
    EXPECT_STREQ(e->Rel.pParCols->Col[1].pColName, "");
    const int16_t hidden = e->Rel.pParCols->Col[1].DataType;   // packed: read by value
    EXPECT_EQ(hidden, 199);
    EXPECT_EQ(Cols(e->Rel.pDepCols), (Strs{"NAME", "CUST_ID"}));
    rdb->RDBFreeMem(mem);

    s_CSS_IntTbl* view = Table("KQTDEMO", "CUST_CITY");
    const s_CSS_Rel_ViewXref* x = CssXrefHead(view->CChain.pPar);
    while (x && std::string(x->pConstraint->pRelLink->pRelName) != "FK_TWO_COLS")
        x = x->pVueNext;
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(+x->Complete, 0);
    EXPECT_EQ(x->ColSeq[0], 0);
    EXPECT_EQ(x->ColSeq[1], -1);

    ASSERT_EQ(CSSRelKeys("FAKE", "SALES", "REGION", "FAKE", "KQTDEMO", "CUST_CITY", 0, 1, &list, &mem), 0);
    for (e = list->pFirst; e && std::string(e->pRelName) != "FK_TWO_COLS"; e = e->pNext) {
    }
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->CompleteFlag, 0);
    EXPECT_EQ(e->Rel.pParCols, nullptr);
    rdb->RDBFreeMem(mem);
    // Asking for complete keys only leaves it out.
    ASSERT_EQ(CSSRelKeys("FAKE", "SALES", "REGION", "FAKE", "KQTDEMO", "CUST_CITY", 1, 1, &list, &mem), 0);
    for (e = list->pFirst; e; e = e->pNext)
        EXPECT_STRNE(e->pRelName, "FK_TWO_COLS");
    rdb->RDBFreeMem(mem);
}

// A relationship between two aliases, reached at once through both: from
// the parent's alias (the keys of CUSTOMER) and from the dependent's
// (CSSTblFK of REGION). Its constraint is built and chained once.
TEST_F(CssRelOpTest, ThreadsReachingALinkThroughBothAliasesBuildOneConstraint)
{
    ctl->Script(static_cast<int>(CssDrvSlot(52)), CSSERR_CACHENOTFND, -1);
    DirRel xa{'P', "FAKE2", "SALES", "REGION", "FAKE", "KQTDEMO", "CUSTOMER", "XA_REG", {"NAME"}, {"NAME"}};
    xa.DataType = RDB_DT_VARCHAR;
    ASSERT_EQ(PutDirRel(dss, xa), 0);
    for (int round = 0; round < 10; ++round) {
        ASSERT_EQ(CSSCacheReFresh(), 0);
        CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
        // The creators' links first, so that each thread holds its own alias only.
        ASSERT_EQ(Build("FAKE", "KQTDEMO"), 0);
        ASSERT_EQ(Build("FAKE2", "SALES"), 0);
        int16_t rc[4] = {-2, -2, -2, -2};
        Threads(4, [&](int i) {
            KQT_HRTN mem = 0;
            if (i % 2 == 0) {
                s_CSSRelList* list = nullptr;
                rc[i] = CSSRelKeys("FAKE", "KQTDEMO", "CUSTOMER", "FAKE2", "SALES", "REGION", 1, 1, &list, &mem);
            } else {
                s_CSS_FKData fk{};
                fk.pDepDBAlias = "FAKE2";
                fk.pDepCID = "SALES";
                fk.pDepTblName = "REGION";
                fk.pRelName = "XA_REG";
                rc[i] = CSSTblFK(&fk, 1, &mem);
            }
            if (rc[i] == 0)
                rdbgfloc()->RDBFreeMem(mem);
        });
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(rc[i], 0) << i;
        int chained = 0;
        for (s_CSS_Rel_Constraint* c = Table("KQTDEMO", "CUSTOMER")->CChain.pPar; c; c = c->pParNext)
            chained += std::string(c->pRelLink->pRelName) == "XA_REG";
        EXPECT_EQ(chained, 1);
    }
}

}  // namespace
