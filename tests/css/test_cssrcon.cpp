// Relationship constraints, relationship location and the keys between two
// tables: the driver's answers of each form, directory definitions and their
// validation, invalid keys and their codes, the search kinds, model links,
// and the lists of CSSBldRelKeys.
#include "relfix.h"

#include <algorithm>
#include <cstring>

namespace {

// Counts the column services' validations (the real one answers).
int g_validations;
int16_t (*g_realValidate)(const void*, s_RDBConnCB*, const RDB_ColList*, s_RDBConnCB*, const RDB_ColList*);
int16_t CountingValidate(const void* d, s_RDBConnCB* pc, const RDB_ColList* pl, s_RDBConnCB* dc,
                         const RDB_ColList* dl)
{
    ++g_validations;
    return g_realValidate(d, pc, pl, dc, dl);
}

class CssConstraintTest : public CssConTest {
protected:
    void SetUp() override
    {
        CssConTest::SetUp();
        col = static_cast<COL_PubFunc*>(VymCompVector(KQT_COMP_COL));
        g_validations = 0;
        g_realValidate = col->COLValidateIntRel;
        col->COLValidateIntRel = CountingValidate;
    }
    void TearDown() override
    {
        col->COLValidateIntRel = g_realValidate;
        CssConTest::TearDown();
    }
    // The names of a table's or view's relationships (CSSAllTblRels, every
    // type), sorted, and its code; the locks given back.
    static Strs Walked(const char* cid, const char* tbl, uint8_t getAll, int16_t* rc)
    {
        s_CSSFKList* f = nullptr;
        KQT_HRTN mem = 0;
        *rc = CSSAllTblRels("FAKE", cid, tbl, "%", "%", "%", "%", 3, getAll, &f, &mem);
        Strs names;
        for (s_CSSFKList* e = *rc == 0 ? f : nullptr; e; e = e->pNext)
            names.push_back(e->RelName);
        if (mem)
            rdbgfloc()->RDBFreeMem(mem);
        CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
        std::sort(names.begin(), names.end());
        return names;
    }
    COL_PubFunc* col = nullptr;
};

TEST_F(CssConstraintTest, ADbmsConstraintByColumnPositionIsBuiltOnce)
{
    s_CSS_Rel_Link* l = nullptr;
    ASSERT_EQ(Loc('Z', "KQTDEMO", "ORDERS", "FK_ORD_CUST", &l), 0);
    ASSERT_NE(l, nullptr);
    s_CSS_Rel_Constraint* c = l->pConstraint;
    ASSERT_NE(c, nullptr);
    s_CSS_IntTbl* cust = Table("KQTDEMO", "CUSTOMER");
    s_CSS_IntTbl* ord = Table("KQTDEMO", "ORDERS");
    EXPECT_EQ(c->pParTbl, cust);
    EXPECT_EQ(c->pDepTbl, ord);
    EXPECT_EQ(c->NumDepCols, 1);
    EXPECT_EQ(c->NumParCols, 1);
    EXPECT_EQ(c->ColSeq[0], 1);   // ORDERS.CUST_ID
    EXPECT_EQ(c->ColSeq[1], 0);   // CUSTOMER.CUST_ID
    EXPECT_EQ(Cols(l->pDepColList), Strs{"CUST_ID"});
    EXPECT_EQ(Cols(l->pParColList), Strs{"CUST_ID"});
    EXPECT_EQ(l->pPredList, nullptr);
    EXPECT_EQ(cust->CChain.pPar, c);
    EXPECT_EQ(ord->CChain.pDep, c);
    EXPECT_EQ(+cust->ConEPAvail, 1);
    EXPECT_EQ(+ord->ConEDAvail, 1);
    EXPECT_EQ(+l->SelfRef, 0);
    EXPECT_EQ(ConSetCalls(), 1);
    ASSERT_EQ(Loc('Z', "KQTDEMO", "ORDERS", "FK_ORD_CUST", &l), 0);
    EXPECT_EQ(l->pConstraint, c);
    EXPECT_EQ(ConSetCalls(), 1);
}

TEST_F(CssConstraintTest, ADbmsConstraintByColumnNameAndASelfReference)
{
    s_CSS_Rel_Link* l = nullptr;
    ASSERT_EQ(Loc('Z', "SALES", "REGION", "FK_REG_CUST", &l), 0);
    EXPECT_EQ(Cols(l->pParColList), Strs{"NAME"});
    EXPECT_EQ(l->pConstraint->ColSeq[1], 1);
    ASSERT_EQ(Loc('Z', "KQTDEMO", "CUSTOMER", "FK_CUST_SELF", &l), 0);
    s_CSS_IntTbl* cust = Table("KQTDEMO", "CUSTOMER");
    EXPECT_EQ(+l->SelfRef, 1);
    EXPECT_EQ(cust->CChain.pPar, l->pConstraint);
    EXPECT_EQ(cust->CChain.pDep, l->pConstraint);
}

TEST_F(CssConstraintTest, ReadyListsByColumnNumberAndThePrimaryKeyMarker)
{
    ConCatalog()[0] = {"FK_ORD_CUST", 3, {}, 0, {{"0002", 999}}, {{"0P0", 999}}};
    s_CSS_Rel_Link* l = nullptr;
    ASSERT_EQ(Loc('Z', "KQTDEMO", "ORDERS", "FK_ORD_CUST", &l), 0);
    EXPECT_EQ(Cols(l->pDepColList), Strs{"CUST_ID"});
    const int16_t type = l->pDepColList->Col[0].DataType;   // packed: read by value
    EXPECT_EQ(type, Table("KQTDEMO", "ORDERS")->pCols->Col[1].DataType);
    EXPECT_EQ(Cols(l->pParColList), Strs{"CUST_ID"});
    EXPECT_EQ(l->pConstraint->ColSeq[0], 1);
    EXPECT_EQ(l->pConstraint->ColSeq[1], 0);
}

// Key positions, column numbers and counts out of range fail as invalid keys,
// named, each time they are asked: the link keeps its mark, its side's
// invalid key and its code, and the walk passes it over.
TEST_F(CssConstraintTest, KeyPositionsAndCountsAreBoundsChecked)
{
    struct Case {
        const char* What;
        ConSpec Spec;
        int16_t Code;
        bool Dep;
    } const cases[] = {
        {"key position 0", {"FK_ORD_CUST", 0, {{1, 2, 0}, {0, 1, 1}}}, CSSERR_INVALID_FK, true},
        {"key position past the key", {"FK_ORD_CUST", 0, {{1, 2, 1}, {0, 1, 2}}}, CSSERR_INVALID_PK, false},
        {"column past the table", {"FK_ORD_CUST", 0, {{1, 9, 1}, {0, 1, 1}}}, CSSERR_INVALID_FK, true},
        {"key position filled twice", {"FK_ORD_CUST", 0, {{1, 2, 1}, {1, 2, 1}, {0, 1, 1}}}, CSSERR_INVALID_FK, true},
        {"a side without columns", {"FK_ORD_CUST", 0, {{1, 2, 1}}}, CSSERR_INVALID_PK, false},
        {"129 key columns", {"FK_ORD_CUST", 0, {{1, 2, 1}, {0, 1, 1}}, 129}, CSSERR_INVALID_FK, true},
        {"column number 0", {"FK_ORD_CUST", 3, {}, 0, {{"0000", 999}}, {{"CUST_ID", 22}}}, CSSERR_INVALID_FK, true},
        {"column number past the table", {"FK_ORD_CUST", 3, {}, 0, {{"0099", 999}}, {{"CUST_ID", 22}}},
         CSSERR_INVALID_FK, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        ASSERT_EQ(CSSCacheReFresh(), 0);
        CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
        ConCatalog()[0] = c.Spec;
        s_CSS_Rel_Link* l = nullptr;
        for (int ask = 0; ask < 2; ++ask) {
            EXPECT_EQ(Loc('Z', "KQTDEMO", "ORDERS", "FK_ORD_CUST", &l), c.Code) << ask;
            EXPECT_EQ(l, nullptr);
            EXPECT_EQ(Edata().ExtCode, c.Code);
            // The marked link's answer, with its build's record a level below.
            EXPECT_EQ(std::string(Edata().Token1).rfind("DBA=FAKE Cid=KQTDEMO Tbl=", 0), 0u) << Edata().Token1;
            EXPECT_EQ(std::string(Edata().Token2).rfind("Rel=FK_ORD_CUST ", 0), 0u) << Edata().Token2;
        }
        s_CSS_Rel_Link* link = Cid("FAKE", "KQTDEMO")->pDepRelDBMS;
        while (link && std::string(link->pRelName) != "FK_ORD_CUST")
            link = link->pDepNext;
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->pConstraint, nullptr);
        EXPECT_EQ(+link->BldErr, 1);
        EXPECT_EQ(+link->InvFK, c.Dep ? 1 : 0);
        EXPECT_EQ(+link->InvPK, c.Dep ? 0 : 1);
        EXPECT_EQ(Table("KQTDEMO", "ORDERS")->CChain.pDep, nullptr);
        s_CSS_IntTbl* t = nullptr;
        EXPECT_EQ(CSSCacheBldConSet("FAKE", "KQTDEMO", "ORDERS", &t), 0);
        CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
    }
}

TEST_F(CssConstraintTest, ACharacterKeyPairedWithABinaryKeyIs7016)
{
    s_CSS_IntTbl* cust = Table("KQTDEMO", "CUSTOMER");
    ASSERT_EQ(CSSGetTblCols(cust), 0);
    cust->pCols->Col[1].Class = 2;   // NAME held as binary
    ASSERT_EQ(Build("FAKE", "SALES"), 0);
    s_CSS_Rel_Link* l = Cid("FAKE", "SALES")->pDepRelDBMS;
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(CSSCacheBldCon(l), CSSERR_INVALID_REL);
    EXPECT_EQ(Edata().ExtCode, CSSERR_INVALID_REL);
    EXPECT_STREQ(Edata().Token1, "BadKeys PTbl=CUSTOMER PCol=NAME DTbl=REGION DCol=NAME");
    CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
    EXPECT_EQ(+l->DrefInv, 1);
    EXPECT_EQ(+l->BldErr, 1);
    // Asked for itself, the relationship answers 7016 naming it, its build's
    // record a level below.
    EXPECT_EQ(Loc('Z', "SALES", "REGION", "FK_REG_CUST"), CSSERR_INVALID_REL);
    EXPECT_STREQ(Edata().Token1, "Name=FAKE,SALES.REGION.FK_REG_CUST");
    EXPECT_STREQ(Edata().Token2, "BadKeys PTbl=CUSTOMER PCol=NAME DTbl=REGION DCol=NAME");
}

TEST_F(CssConstraintTest, DirectoryDefinitionsOfFittingTypesNeedNoValidation)
{
    ctl->Script(static_cast<int>(CssDrvSlot(52)), CSSERR_CACHENOTFND, -1);
    DirRel same{'P', "FAKE", "KQTDEMO", "ORDERS", "FAKE", "KQTDEMO", "CUSTOMER", "DIR_SAME"};
    same.DataType = RDB_DT_INTEGER;
    ASSERT_EQ(PutDirRel(dss, same), 0);
    ASSERT_EQ(PutDirRel(dss, {'P', "FAKE", "KQTDEMO", "ORDERS", "FAKE", "KQTDEMO", "CUSTOMER", "DIR_OTHER"}), 0);
    s_CSS_Rel_Link* l = nullptr;
    ASSERT_EQ(Loc('P', "KQTDEMO", "ORDERS", "DIR_SAME", &l), 0);
    EXPECT_EQ(g_validations, 0);
    EXPECT_EQ(Cols(l->pDepColList), Strs{"CUST_ID"});
    EXPECT_EQ(l->pConstraint->ColSeq[0], 1);
    // A type the directory did not give differs: the column services decide.
    ASSERT_EQ(Loc('P', "KQTDEMO", "ORDERS", "DIR_OTHER", &l), 0);
    EXPECT_EQ(g_validations, 1);
    const int16_t type = l->pDepColList->Col[0].DataType;   // packed: read by value
    EXPECT_EQ(type, 999);   // kept as the directory gave it
}

TEST_F(CssConstraintTest, ADirectoryDefinitionTheColumnServicesRejectIs7016)
{
    ctl->Script(static_cast<int>(CssDrvSlot(52)), CSSERR_CACHENOTFND, -1);
    DirRel bad{'P', "FAKE", "SALES", "REGION", "FAKE", "KQTDEMO", "CUSTOMER", "DIR_BAD", {"CUST_ID"}, {"NAME"}};
    ASSERT_EQ(PutDirRel(dss, bad), 0);
    ASSERT_EQ(Build("FAKE", "SALES"), 0);
    s_CSS_Rel_Link* l = Cid("FAKE", "SALES")->pDepRelKQT;
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(CSSCacheBldCon(l), CSSERR_INVALID_REL);
    CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
    EXPECT_EQ(g_validations, 1);
    EXPECT_STREQ(Edata().Token1, "BadKQTDef Verify fail Rel=FAKE.SALES.REGION.DIR_BAD");
    EXPECT_EQ(+l->DrefInv, 1);
}

TEST_F(CssConstraintTest, AMissingDefinitionIs7012AndLeavesTheErrorAreaAlone)
{
    ctl->Script(static_cast<int>(CssDrvSlot(52)), CSSERR_CACHENOTFND, -1);
    ASSERT_EQ(PutDirRel(dss, {'P', "FAKE", "KQTDEMO", "ORDERS", "FAKE", "KQTDEMO", "CUSTOMER", "DIR_GONE"}), 0);
    ASSERT_EQ(Build("FAKE", "KQTDEMO"), 0);
    ASSERT_EQ(dss->IntDelKQTRel("FAKE", "KQTDEMO", "ORDERS", "DIR_GONE", 'P', nullptr, nullptr), 0);
    s_CSS_Rel_Link* l = Cid("FAKE", "KQTDEMO")->pDepRelKQT;
    ASSERT_NE(l, nullptr);
    // Both tables known with their columns: nothing but the definition is read.
    l->Rptr.Lnk.pParTbl = Table("KQTDEMO", "CUSTOMER");
    l->Rptr.Lnk.pDepTbl = Table("KQTDEMO", "ORDERS");
    ASSERT_EQ(CSSGetTblCols(l->Rptr.Lnk.pParTbl), 0);
    ASSERT_EQ(CSSGetTblCols(l->Rptr.Lnk.pDepTbl), 0);
    CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
    Edata().ExtCode = 4242;
    KqtSetToken(Edata().Token1, "before");
    EXPECT_EQ(CSSCacheBldCon(l), CSSERR_FK_NOT_FOUND);
    EXPECT_EQ(Edata().ExtCode, 4242);
    EXPECT_STREQ(Edata().Token1, "before");
    EXPECT_STREQ(tb->Buffer, "RDef=DIR_GONE");
    EXPECT_EQ(+l->BldErr, 1);
    // The mark stays: the next build fails at once.
    EXPECT_EQ(CSSCacheBldCon(l), CSSERR_CRECONERR);
    EXPECT_STREQ(Edata().Token1, "ConstraintBldErr");
    CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
}

// A directory relationship whose parent table the catalog no longer holds
// (dropped since it was defined): its build error, 7003 naming it, and the
// table's other relationships are listed still, each time it is asked; the
// relationship asked for alone answers its code and record.
TEST_F(CssConstraintTest, ADirectoryRelationshipWhoseParentWentIsItsBuildErrorAndTheWalkGoesOn)
{
    ASSERT_EQ(PutDirRel(dss, {'P', "FAKE", "KQTDEMO", "ORDERS", "FAKE", "KQTDEMO", "DROPPED", "DIR_DROP"}), 0);
    for (int ask = 0; ask < 2; ++ask) {
        s_CSSFKList* f = nullptr;
        KQT_HRTN mem = 0;
        ASSERT_EQ(CSSAllTblRels("FAKE", "KQTDEMO", "ORDERS", "%", "%", "%", "%", 3, 1, &f, &mem), 0)
            << Edata().ExtCode << " " << Edata().Token1;
        Strs names;
        for (s_CSSFKList* e = f; e; e = e->pNext)
            names.push_back(e->RelName);
        if (mem)
            rdbgfloc()->RDBFreeMem(mem);
        EXPECT_NE(std::find(names.begin(), names.end(), "FK_ORD_CUST"), names.end()) << ask;
        EXPECT_EQ(std::find(names.begin(), names.end(), "DIR_DROP"), names.end()) << ask;
        CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
    }
    s_CSS_Rel_Link* l = Cid("FAKE", "KQTDEMO")->pDepRelKQT;
    while (l && std::strcmp(l->pRelName, "DIR_DROP") != 0)
        l = l->pDepNext;
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(+l->BldErr, 1);
    EXPECT_EQ(+l->InvPK, 0);
    for (int ask = 0; ask < 2; ++ask) {
        // Not found (the link is marked), above the build's own 7003 and record.
        EXPECT_EQ(Loc('P', "KQTDEMO", "ORDERS", "DIR_DROP"), CSSERR_FK_NOT_FOUND) << ask;
        EXPECT_EQ(Edata().ExtCode, CSSERR_FK_NOT_FOUND);
        EXPECT_EQ(Edata().AuxCode, CSSERR_TBL_NOT_FOUND);
        EXPECT_STREQ(Edata().Token2, "Rel=DIR_DROP ParentTbl=DROPPED Missing");
    }
}

// A build that fails for the call's sake (the driver's -1 or 7500, or an
// exception in it) keeps nothing on the link: the table's relationships asked
// for again are built afresh, the same as in a process where nothing failed,
// never answered as sound without the one whose build failed.
TEST_F(CssConstraintTest, ARelationshipWhoseBuildFailedOnceIsBuiltWhenAskedAgain)
{
    auto walk = [](int16_t* rc) { return Walked("KQTDEMO", "ORDERS", 1, rc); };
    int16_t rc = 0;
    const Strs alone = walk(&rc);
    ASSERT_EQ(rc, 0) << Edata().ExtCode << " " << Edata().Token1;
    ASSERT_NE(std::find(alone.begin(), alone.end(), "FK_ORD_CUST"), alone.end());
    struct Case {
        const char* What;
        int16_t Rc;   // 0: the member throws
    };
    const int slot = static_cast<int>(CssDrvSlot(56));
    for (const Case& c : {Case{"-1", KQT_FAILED}, Case{"7500", RDB_DBMS_ERROR}, Case{"exception", 0}}) {
        SCOPED_TRACE(c.What);
        ASSERT_EQ(CSSCacheReFresh(), 0);
        if (c.Rc)
            ctl->Script(slot, c.Rc, 1);
        else
            ctl->Throw(slot, 1);
        walk(&rc);
        EXPECT_NE(rc, 0);
        EXPECT_EQ(walk(&rc), alone);
        EXPECT_EQ(rc, 0) << Edata().ExtCode << " " << Edata().Token1;
    }
}

// A view shows its base tables' relationships: a base table whose links
// could not be read (the driver failed) leaves the view to be built again,
// so that the view asked for again shows them all, once each, never the
// half its first build met.
TEST_F(CssConstraintTest, AViewWhoseBaseTableFailedIsBuiltAgainWhenAskedAgain)
{
    // LAB.CUST_NAMES shows NAME of KQTDEMO.CUSTOMER, the key of FK_REG_CUST.
    auto walk = [](int16_t* rc) { return Walked("LAB", "CUST_NAMES", 0, rc); };
    int16_t rc = 0;
    const Strs alone = walk(&rc);
    ASSERT_EQ(rc, 0) << Edata().ExtCode << " " << Edata().Token1;
    ASSERT_EQ(alone, Strs{"FK_REG_CUST"});
    ASSERT_EQ(CSSCacheReFresh(), 0);
    // The view's own creator first; then KQTDEMO's links fail once.
    EXPECT_EQ(Build("FAKE", "LAB"), CSSERR_CACHENOTFND);
    ctl->Script(static_cast<int>(CssDrvSlot(52)), 4242, 1);
    walk(&rc);
    for (int n = 0; n < 2; ++n) {
        EXPECT_EQ(walk(&rc), alone) << "asked again, " << n;
        EXPECT_EQ(rc, 0) << Edata().ExtCode << " " << Edata().Token1;
    }
}

// Built again on several threads at once (its base table's links failed
// before), a view still shows each relationship once.
TEST_F(CssConstraintTest, AViewBuiltAgainOnSeveralThreadsShowsEachRelationshipOnce)
{
    auto walk = [](int16_t* rc) { return Walked("LAB", "CUST_NAMES", 0, rc); };
    int16_t rc = 0;
    const Strs alone = walk(&rc);
    ASSERT_EQ(rc, 0) << Edata().ExtCode << " " << Edata().Token1;
    constexpr int kThreads = 8;
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(CSSCacheReFresh(), 0);
        EXPECT_EQ(Build("FAKE", "LAB"), CSSERR_CACHENOTFND);
        ctl->Script(static_cast<int>(CssDrvSlot(52)), 4242, 1);
        Strs got[kThreads];
        Threads(kThreads, [&](int i) {
            int16_t r = 0;
            got[i] = walk(&r);
        });
        for (int i = 0; i < kThreads; ++i)
            EXPECT_TRUE(std::adjacent_find(got[i].begin(), got[i].end()) == got[i].end()) << "thread " << i;
        EXPECT_EQ(walk(&rc), alone);
    }
}

TEST_F(CssConstraintTest, AFailedBuildGivesBackWhatItAllocated)
{
    ASSERT_EQ(Build("FAKE", "KQTDEMO"), 0);
    ASSERT_EQ(CSSGetTblCols(Table("KQTDEMO", "CUSTOMER")), 0);
    ASSERT_EQ(CSSGetTblCols(Table("KQTDEMO", "ORDERS")), 0);
    CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
    ConCatalog()[0] = {"FK_ORD_CUST", 3, {}, 0, {{"CUST_ID", 22}}, {{"NO_SUCH_COL", 22}}};
    s_CSS_Rel_Link* l = Cid("FAKE", "KQTDEMO")->pParRelDBMS;
    while (std::string(l->pRelName) != "FK_ORD_CUST")
        l = l->pParNext;
    VymLeaks before = Leaks();
    EXPECT_EQ(CSSCacheBldCon(l), CSSERR_INVALID_PK);
    CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
    EXPECT_STREQ(Edata().Token1, "Rel=FK_ORD_CUST DBMSKey CSeq=1 CName=NO_SUCH_COL");
    ExpectSameHoldings(before);
    EXPECT_EQ(l->pParColList, nullptr);
}

TEST_F(CssConstraintTest, DeletingConstraintsBySet)
{
    ASSERT_EQ(Loc('Z', "KQTDEMO", "ORDERS", "FK_ORD_CUST"), 0);
    ASSERT_EQ(Loc('Z', "KQTDEMO", "CUSTOMER", "FK_CUST_SELF"), 0);
    s_CSS_IntTbl* cust = Table("KQTDEMO", "CUSTOMER");
    EXPECT_EQ(CSSCacheDelConSet(cust, 'G'), 0);
    EXPECT_NE(cust->CChain.pPar, nullptr);
    EXPECT_EQ(CSSCacheDelConSet(cust, 'A'), 0);
    CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
    EXPECT_EQ(cust->CChain.pPar, nullptr);
    EXPECT_EQ(cust->CChain.pDep, nullptr);
    EXPECT_EQ(+cust->ConEPAvail, 0);
    EXPECT_EQ(Table("KQTDEMO", "ORDERS")->CChain.pDep, nullptr);
    s_CSS_Rel_Link* l = nullptr;
    // Built again on demand.
    ASSERT_EQ(Loc('Z', "KQTDEMO", "ORDERS", "FK_ORD_CUST", &l), 0);
    EXPECT_NE(l->pConstraint, nullptr);
    EXPECT_EQ(CSSCacheDelConSet(Table("KQTDEMO", "CUST_CITY"), 'A'), CSSERR_NOT_TABLE);
    EXPECT_STREQ(Edata().Token1, "BadView=CUST_CITY");
    CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
}

// ---- location ---------------------------------------------------------------------

TEST_F(CssConstraintTest, SearchKindsFindTheirChainsOnly)
{
    ctl->Script(static_cast<int>(CssDrvSlot(52)), CSSERR_CACHENOTFND, -1);
    DirRel dir{'P', "FAKE", "KQTDEMO", "ORDERS", "FAKE", "KQTDEMO", "CUSTOMER", "DIR_ONLY"};
    dir.DataType = RDB_DT_INTEGER;
    ASSERT_EQ(PutDirRel(dss, dir), 0);
    EXPECT_EQ(Loc('D', "KQTDEMO", "ORDERS", "DIR_ONLY"), CSSERR_FK_NOT_FOUND);
    EXPECT_STREQ(Edata().Token1, "Name=FAKE.KQTDEMO.ORDERS.DIR_ONLY");
    EXPECT_EQ(Loc('X', "KQTDEMO", "ORDERS", "DIR_ONLY"), CSSERR_FK_NOT_FOUND);
    s_CSS_Rel_Link* l = nullptr;
    EXPECT_EQ(Loc('Y', "KQTDEMO", "ORDERS", "DIR_ONLY", &l), 0);
    EXPECT_EQ(l->Type, 'P');
    EXPECT_EQ(Loc('P', "KQTDEMO", "CUSTOMER", "DIR_ONLY", nullptr, 0), 0);   // from the parent's side
    // A name never sunk ends the search at once.
    EXPECT_EQ(Loc('Y', "KQTDEMO", "ORDERS", "NEVER_SEEN_ANYWHERE"), CSSERR_FK_NOT_FOUND);
    EXPECT_STREQ(Edata().Token1, "RelName=NEVER_SEEN_ANYWHERE");
}

TEST_F(CssConstraintTest, AGenericRelationshipBecomesOneModelLinkPerCreator)
{
    ctl->Script(static_cast<int>(CssDrvSlot(52)), CSSERR_CACHENOTFND, -1);
    DirRel gen{'G', "*", "*", "ORDERS", "*", "*", "CUSTOMER", "GEN_OC"};
    gen.DataType = RDB_DT_INTEGER;
    ASSERT_EQ(PutDirRel(dss, gen), 0);
    s_CSS_Rel_Link* g = nullptr;
    ASSERT_EQ(Loc('G', "*", "ORDERS", "GEN_OC", &g, 1, "FAKE2"), 0);   // "*" stands for any alias
    EXPECT_EQ(+g->TypeGEN, 1);
    EXPECT_EQ(Cid("FAKE", "KQTDEMO"), nullptr);   // kind 'G' uses no creator
    s_CSS_Rel_Link* m = nullptr;
    ASSERT_EQ(Loc('Z', "KQTDEMO", "ORDERS", "GEN_OC", &m), 0);
    EXPECT_EQ(+m->TypeMDL, 1);
    EXPECT_EQ(+m->TypeGEN, 0);
    EXPECT_EQ(m->Type, 'G');
    EXPECT_EQ(m->Ivals.MDL.pGenericSrc, g);
    EXPECT_EQ(g->Rptr.Gen.pParNext, m);
    EXPECT_EQ(g->Rptr.Gen.pDepNext, m);
    ASSERT_NE(m->pConstraint, nullptr);
    s_CSS_IntTbl* ord = Table("KQTDEMO", "ORDERS");
    EXPECT_EQ(ord->CChain.pGDep, m->pConstraint);
    EXPECT_EQ(ord->CChain.pDep, nullptr);
    s_CSS_Rel_Link* again = nullptr;
    ASSERT_EQ(Loc('M', "KQTDEMO", "ORDERS", "GEN_OC", &again), 0);
    EXPECT_EQ(again, m);
    EXPECT_EQ(Names(Cid("FAKE", "KQTDEMO")->pDepRelGEN, false), Strs{"GEN_OC"});
}

TEST_F(CssConstraintTest, MvsCatalogRelationshipsAnswer7015WithoutABuild)
{
    AddAlias(AliasRec("MVS", DBMS_DB2MVS));
    DSS_DBAliasRec rec = AliasRec("MVS", DBMS_DB2MVS);
    ASSERT_EQ(CSSCreateDBAlias(&rec), 0);
    RelCatalog() = {{"SYSIBM", "SYSTABAUTH", "SYSIBM", "SYSCOLAUTH", "DSNAT#AF"}};
    EXPECT_EQ(Loc('Z', "SYSIBM", "SYSCOLAUTH", "DSNAT#AF", nullptr, 1, "MVS"), CSSERR_INVALID_FK);
    EXPECT_STREQ(Edata().Token1, "DBA=MVS Cid=SYSIBM Tbl=SYSCOLAUTH Rel=DSNAT#AF");
    EXPECT_EQ(ConSetCalls(), 0);
}

// ---- keys between two tables --------------------------------------------------------

class CssKeysTest : public CssConTest {
protected:
    // The relationships CSSBldRelKeys lists as "name:reverse" texts.
    std::vector<std::string> Keys(const char* c1, const char* t1, const char* c2, const char* t2,
                                  const char* rel = nullptr, int16_t expect = 0, uint8_t detail = 1)
    {
        s_CSSRelList* list = nullptr;
        KQT_HRTN mem = 0;
        EXPECT_EQ(CSSBldRelKeys("FAKE", c1, t1, "FAKE", c2, t2, rel, 1, detail, &list, &mem), expect);
        CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
        std::vector<std::string> out;
        if (expect != 0) {
            EXPECT_EQ(list, nullptr);
            EXPECT_EQ(mem, 0u);
            return out;
        }
        EXPECT_STREQ(list->pParTblName, t1);
        EXPECT_STREQ(list->pDepTblName, t2);
        int n = 0;
        for (const s_CSSRelListEnt* e = list->pFirst; e; e = e->pNext, ++n) {
            out.push_back(std::string(e->pRelName) + ":" + std::to_string(e->ReverseRel));
            EXPECT_EQ(e->CompleteFlag, 1);
            EXPECT_EQ(e->Rel.pParCols != nullptr, detail != 0);
        }
        EXPECT_EQ(list->NumRels, n);
        rdb->RDBFreeMem(mem);
        return out;
    }
};

TEST_F(CssKeysTest, TwoTablesInBothDirectionsAndASelfReferenceOnce)
{
    EXPECT_EQ(Keys("KQTDEMO", "CUSTOMER", "KQTDEMO", "ORDERS"), Strs{"FK_ORD_CUST:0"});
    EXPECT_EQ(Keys("KQTDEMO", "ORDERS", "KQTDEMO", "CUSTOMER"), Strs{"FK_ORD_CUST:1"});
    EXPECT_EQ(Keys("KQTDEMO", "CUSTOMER", "KQTDEMO", "CUSTOMER"), Strs{"FK_CUST_SELF:0"});
    EXPECT_EQ(Keys("KQTDEMO", "CUSTOMER", "SALES", "REGION", "FK_REG_CUST", 0, 0), Strs{"FK_REG_CUST:0"});
}

TEST_F(CssKeysTest, NoRelationshipOrANameNeverSeenIs7012)
{
    Keys("KQTDEMO", "ORDERS", "SALES", "REGION", nullptr, CSSERR_FK_NOT_FOUND);
    EXPECT_STREQ(Edata().Token1, "Name=FAKE.KQTDEMO.ORDERS");
    Keys("KQTDEMO", "CUSTOMER", "KQTDEMO", "ORDERS");
    int before = ConSetCalls();
    Keys("KQTDEMO", "CUSTOMER", "KQTDEMO", "ORDERS", "NEVER_NAMED_RELATION", CSSERR_FK_NOT_FOUND);
    EXPECT_STREQ(Edata().Token1, "Name=FAKE.KQTDEMO.CUSTOMER");
    EXPECT_EQ(ConSetCalls(), before);
}

}  // namespace
