// The Oracle driver's table data definition (DdlTBL): what it copies from
// the cached storage detail into the object's Oracle part and the parts
// hung on it, the one catalog call it makes (sub-partition templates, for
// list sub-partitions only), the catalog connection it gets, and what a
// failure leaves behind.
#include "cssddlor.h"
#include "orafix.h"

#include <cstring>
#include <deque>

namespace {

// Builds cached table records by hand, runs the driver's table definition procedure on them and
// compares the object it fills. A test starts with Cached, which resets the table, the object and
// the record of calls, then hangs storage records on the Oracle part and calls Run; Ora gives the
// Oracle part of the result. The heap and the catalog connection that the procedure works with sit
// in a thread block, where the fixture puts its own for the length of a test. Failures are
// provoked through the allocator or through an alias that cannot connect. The last test reaches
// the same result through the command line.
constexpr const char* kTemplates = "VADU92Z0100_CSSTABLE.VUDO0100_CSSGETSUBTEMPLATELIST";

// ORDERS has two sub-partition templates, CUSTOMER none.
class OraDdlTest : public OraTest, public ::testing::WithParamInterface<int> {
protected:
    int Release() override { return GetParam(); }
    std::string FixtureSql() override
    {
        // In SQL the first bound reads 'NY', 'MA' with its inner quotes, and that is the text the
        // templates test expects. The seq column gives the order in which the templates should be
        // chained, EAST before REST.
        return R"(
INSERT INTO ora_subtemplate (obj_id, seq, name, tablespace, hibound)
 SELECT obj_id, 1, 'EAST', 'TS_E', '''NY'', ''MA''' FROM cat_object WHERE name = 'ORDERS';
INSERT INTO ora_subtemplate (obj_id, seq, name, tablespace, hibound)
 SELECT obj_id, 2, 'REST', '', 'DEFAULT' FROM cat_object WHERE name = 'ORDERS';
)";
    }
    void SetUp() override
    {
        // The base class comes first, because td, mem and conn are used right below.
        OraTest::SetUp();
        tb = static_cast<CSS_ThrdBlk*>(td->pCssTb);
        ASSERT_NE(tb, nullptr);
        ASSERT_EQ(mem->MemHeapOpen(&heap, 4096, 0), 0);
        // The thread block is not owned by this fixture, so its heap and connection are remembered
        // here and put back in TearDown.
        savedHeap = tb->hDDLHeap;
        savedConn = tb->hRDBConn;
        tb->hDDLHeap = heap;
        tb->hRDBConn = conn;
    }
    void TearDown() override
    {
        // The old values go back before the heap is closed, so the thread block does not point to
        // a closed heap while the base class tears down.
        tb->hDDLHeap = savedHeap;
        tb->hRDBConn = savedConn;
        mem->MemHeapClose(heap);
        OraTest::TearDown();
    }
    // A cached table of `name` with its object number from the catalog and
    // an empty Oracle part that the test fills.
    s_AuxOra92* Cached(const char* name)
    {
        CSS_TblRec g = TblRec("SHOP", name);
        // The object number has to be the real one from the catalog, because the sub-partition
        // templates are looked up by it.
        EXPECT_EQ(vec->pCssGetTblRec(conn, &g), 0) << td->Edata.Token1;
        tbl = s_CSS_IntTbl{};
        tbl.pDBAlias = &dba;
        tbl.pCID = &cid;
        // The pointer is stored and not the text, so the name must outlive the table; the tests
        // pass string literals.
        tbl.pTblName = name;
        tbl.Type = 'T';
        tbl.DBMSIntID = g.DBMSIntID;
        tbl.DBMSAuxData.DBMSType = DBMS_ORACLE;
        tbl.DBMSAuxData.DBMSRel = static_cast<uint8_t>(Release());
        obj = s_CSSDDL_Table{};
        // Comes after the catalog lookup, so that Count and Opens report just what the next Run
        // does.
        vymprocs::Reset();
        return OraAux(&tbl.DBMSAuxData);
    }
    // A zero-filled cache record of `size` bytes, kept for the test.
    template <class T>
    T* Rec(size_t size = sizeof(T))
    {
        // The eight spare bytes leave zeros behind a tail of variable length. A deque does not
        // move its elements when it grows at the end, so records that already point to one another
        // stay valid while more are added.
        store.emplace_back(size + 8, 0);
        return reinterpret_cast<T*>(store.back().data());
    }
    s_CSSInt_TblPSlotOra92* Slot(const char* name, const char* bound)
    {
        // The bound is stored behind the fixed part of the record, so the size grows with it:
        // "1000" asks for four more bytes. HiBoundLen holds that length, without a closing zero.
        auto* s = Rec<s_CSSInt_TblPSlotOra92>(sizeof(s_CSSInt_TblPSlotOra92) + std::strlen(bound));
        s->pPartName = name;
        s->HiBoundLen = static_cast<int32_t>(std::strlen(bound));
        std::memcpy(s->HiBoundVal, bound, std::strlen(bound));
        return s;
    }
    // A partition base of the given codes with one key column and the
    // partitions named (an empty bound: none).
    s_CSSInt_TblPBaseOra92* Partitioned(s_AuxOra92* a, int32_t partType, int32_t subType)
    {
        // Sets the table type along with the base, so a caller needs no further step to make the
        // table partitioned. The sub-partition keys stay null whatever subType says.
        a->TblType = 'P';
        auto* b = Rec<s_CSSInt_TblPBaseOra92>();
        b->PartType = partType;
        b->SubPartType = subType;
        b->KeyCnt = 1;
        auto* k = Rec<s_CSSInt_TblPKeysOra92>();
        k->NumCols = 1;
        k->pColName[0] = "ONO";
        b->pPartKeys = k;
        a->pPartBase = b;
        return b;
    }
    // Mode 0 is the one that builds the object; another value is passed only to show that nothing
    // happens.
    int16_t Run(int16_t mode = 0) { return vec->pCssDdlTBLProc(&tbl, &obj, mode); }
    s_Oracle9i_Tbl* Ora() { return CssDdlOra9i(&obj); }

    CSS_ThrdBlk* tb = nullptr;
    KQT_HHEAP heap{};
    KQT_HHEAP savedHeap{};
    s_RDBConnCB* savedConn = nullptr;
    s_CSS_IntTbl tbl{};
    s_CSSDDL_Table obj{};
    // Owns the memory of the cache records. The links between them, and those from tbl, are plain
    // pointers that become invalid when the fixture goes.
    std::deque<std::vector<char>> store;
};

TEST_P(OraDdlTest, TheTablePartTakesTheCachedStorageAndFlags)
{
    s_AuxOra92* a = Cached("CUSTOMER");
    a->pTBSpace = "USERS";
    a->pCluster = "CL1";
    a->PctFree = 10;
    // InitExt and QInitExt get different values on purpose: the object's InitExt must come out as
    // 65536, the value of QInitExt, and not as 8.
    a->InitExt = 8;
    a->QInitExt = 65536;
    a->QNextExt = 1048576;
    a->FreeLGrp = 3;
    a->TblType = 'T';
    a->Cache = 'N';
    // With these two bits set, row movement and row dependencies come out as 'Y' while monitoring
    // stays 'N', which shows that the flags are told apart.
    a->TblFlag = 0x20000 | 0x800000;
    a->Compress = 'Y';
    ASSERT_EQ(Run(), 0) << td->Edata.Token1;
    EXPECT_STREQ(obj.pTSpcName, "USERS");
    EXPECT_STREQ(Ora()->pClsName, "CL1");
    EXPECT_EQ(Ora()->PctFree, 10);
    EXPECT_EQ(Ora()->InitExt, 65536);
    EXPECT_EQ(Ora()->NextExt, 1048576);
    EXPECT_EQ(Ora()->FreeLGrp, 3);
    EXPECT_EQ(Ora()->RowMove, 'Y');
    EXPECT_EQ(Ora()->Monitor, 'N');
    EXPECT_EQ(Ora()->RowDepend, 'Y');
    EXPECT_EQ(Ora()->Compress, 'Y');
    EXPECT_EQ(Ora()->pTblPart, nullptr);
    // Compression is not copied letter for letter: 'Y' stays 'Y', but 'N' becomes 'U'. The second
    // run goes into the same object, so the old value has to be overwritten.
    a->Compress = 'N';
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(Ora()->Compress, 'U');
    // A table without partitions is built wholly from the cache, over both runs.
    EXPECT_EQ(Count("open"), 0);
}

TEST_P(OraDdlTest, SupplementalLogGroupsComeInTheReverseOfTheCacheOrder)
{
    s_AuxOra92* a = Cached("CUSTOMER");
    auto group = [&](const char* name, char defer, std::vector<const char*> cols) {
        // The column names follow the record as an array of pointers, so room is added for each
        // name. For "A" with ID and NAME that is two pointers.
        auto* g = Rec<s_CSSInt_OraSuppLog>(sizeof(s_CSSInt_OraSuppLog) + cols.size() * sizeof(const char*));
        g->pName = name;
        g->Defer = defer;
        g->ColCnt = g->ColRoom = static_cast<int16_t>(cols.size());
        std::copy(cols.begin(), cols.end(), g->pColName);
        return g;
    };
    a->pSupp = group("A", 'Y', {"ID", "NAME"});
    // The cache chain is A, then B, and the object's chain must read B, then A. Within a group the
    // columns keep their order: NAME is still the second column of A.
    a->pSupp->pNext = group("B", 'N', {"NOTE"});
    ASSERT_EQ(Run(), 0) << td->Edata.Token1;
    const s_CSSDDL_OraSuppLog* g = Ora()->pSupp;
    ASSERT_NE(g, nullptr);
    EXPECT_STREQ(g->pName, "B");
    EXPECT_EQ(g->Always, 'N');
    ASSERT_EQ(g->ColCnt, 1);
    EXPECT_STREQ(g->pColName[0], "NOTE");
    ASSERT_NE(g->pNext, nullptr);
    EXPECT_STREQ(g->pNext->pName, "A");
    ASSERT_EQ(g->pNext->ColCnt, 2);
    EXPECT_STREQ(g->pNext->pColName[1], "NAME");
    // Each copied group is expected to refer back to the object it was built into; here that is
    // checked on A, the last of the chain.
    EXPECT_EQ(g->pNext->pTbl, &obj);
    EXPECT_EQ(g->pNext->pNext, nullptr);
}

// Partition and sub-partition type codes, and whether the templates are read.
struct TypeCase {
    // Part and Sub are the numeric codes put into the cache, and PartCode and SubCode the letters
    // expected in the object.
    int32_t Part, Sub;
    char PartCode, SubCode;
    bool Call;
};
TEST_P(OraDdlTest, TemplatesAreReadOnlyForListSubPartitions)
{
    // The pair 3/4 must give C and L with one catalog call; 3/2 gives C and H without one. Codes
    // outside the known ones, such as 9 and 7, become U instead of failing.
    const TypeCase cases[] = {
        {4, 4, 'L', 'L', true}, {3, 4, 'C', 'L', true}, {3, 2, 'C', 'H', false},
        {1, 0, 'R', 'U', false}, {2, 0, 'H', 'U', false}, {9, 7, 'U', 'U', false},
    };
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Part) + "/" + std::to_string(c.Sub));
        // ORDERS does have templates in the catalog, so a count of 0 below means that they were
        // not asked for. Calling Cached in each round also starts the call counts afresh.
        s_AuxOra92* a = Cached("ORDERS");
        Partitioned(a, c.Part, c.Sub);
        ASSERT_EQ(Run(), 0) << td->Edata.Token1;
        const s_CSSDDL_TblPBaseOra8i* b = Ora()->pTblPart;
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->PartType, c.PartCode);
        EXPECT_EQ(b->SubPartType, c.SubCode);
        EXPECT_EQ(Count("open"), c.Call ? 1 : 0);
        // Whatever is opened must also be closed, or a cursor would be left behind on the catalog
        // connection.
        EXPECT_EQ(Count("open"), Count("close"));
        EXPECT_EQ(b->NumTemplates, c.Call ? 2 : 0);
    }
}

TEST_P(OraDdlTest, TemplatesCarryTheirNamesTableSpacesAndBounds)
{
    s_AuxOra92* a = Cached("ORDERS");
    Partitioned(a, 3, 4);
    ASSERT_EQ(Run(), 0) << td->Edata.Token1;
    EXPECT_EQ(Opens(), (std::vector<std::string>{kTemplates}));
    EXPECT_EQ(LastText(), Block(Owner(), kTemplates) + "(:RowsToGet,:ObjectNumIn,:TSName,:Name,:HiBndVal);  END; ");
    const s_CSSDDL_SubPTemplateOra* t = Ora()->pTblPart->pSubTemplate;
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->pName, "EAST");
    EXPECT_STREQ(t->pTSName, "TS_E");
    EXPECT_STREQ(t->pHiBoundVal, "'NY', 'MA'");
    // The bound text lies directly behind its template record, so a template and its bound take
    // one allocation. The test of failed allocations counts on this.
    EXPECT_EQ(static_cast<const void*>(t->pHiBoundVal), static_cast<const void*>(t + 1));
    ASSERT_NE(t->pNext, nullptr);
    EXPECT_STREQ(t->pNext->pName, "REST");
    EXPECT_EQ(t->pNext->pTSName, nullptr);
    EXPECT_STREQ(t->pNext->pHiBoundVal, "DEFAULT");
    EXPECT_EQ(t->pNext->pNext, nullptr);
}

TEST_P(OraDdlTest, AListSubPartitionedTableWithoutTemplatesCountsNone)
{
    s_AuxOra92* a = Cached("CUSTOMER");
    Partitioned(a, 4, 4);
    ASSERT_EQ(Run(), 0) << td->Edata.Token1;
    // The call is made even though it brings no rows, because the driver learns only from the
    // answer that there are no templates.
    EXPECT_EQ(Count("open"), 1);
    EXPECT_EQ(Ora()->pTblPart->NumTemplates, 0);
    EXPECT_EQ(Ora()->pTblPart->pSubTemplate, nullptr);
}

TEST_P(OraDdlTest, ThePartitionTreeIsCopiedInOrder)
{
    s_AuxOra92* a = Cached("ORDERS");
    a->PLobSeg = 'Y';
    a->Compress = 'Y';
    // Sub-partition code 2 keeps the catalog out of this test: only code 4 causes templates to be
    // read.
    s_CSSInt_TblPBaseOra92* b = Partitioned(a, 1, 2);
    b->Compress = 2;
    auto lob = [&](const char* col, const char* seg) {
        auto* l = Rec<s_CSSInt_TblPLobOra8i>();
        l->pColName = col;
        l->pLOBSName = seg;
        l->QInitExt = 4096;
        return l;
    };
    // The default LOB has no segment name, unlike those of the partition and sub-partition, whose
    // different names show that each was copied from its own level.
    b->pDefPartLOB = lob("BODY", nullptr);
    b->pPartSlot = Slot("P_LOW", "1000");
    b->pPartSlot->pPartLOB = lob("BODY", "SEG1");
    b->pPartSlot->pNext = Slot("P_MAX", "");
    // Two more bytes make room for the bound "42" behind the fixed part of the record.
    auto* sub = Rec<s_CSSInt_TblSubPSlotOra92>(sizeof(s_CSSInt_TblSubPSlotOra92) + 2);
    sub->pSubPartName = "S1";
    sub->HiBoundLen = 2;
    std::memcpy(sub->HiBoundVal, "42", 2);
    sub->pSubPartLOB = lob("BODY", "SUBSEG");
    b->pPartSlot->pSubPartSlot = sub;
    ASSERT_EQ(Run(), 0) << td->Edata.Token1;
    const s_CSSDDL_TblPBaseOra8i* d = Ora()->pTblPart;
    EXPECT_EQ(d->pTblBase, &obj);
    EXPECT_EQ(d->PLobSeg, 'Y');
    // A compression flag on the table gives way to the base's code 2.
    EXPECT_EQ(d->Compress, 'N');
    EXPECT_EQ(Ora()->Compress, 'N');
    ASSERT_NE(d->pPartKeys, nullptr);
    EXPECT_EQ(d->pPartKeys->pTblBase, d);
    EXPECT_STREQ(d->pPartKeys->pColName[0], "ONO");
    // The cached base has no sub-partition keys, and the copy must leave the pointer null although
    // a sub-partition type is set.
    EXPECT_EQ(d->pSubPartKeys, nullptr);
    ASSERT_NE(d->pDefPartLOB, nullptr);
    EXPECT_EQ(d->pDefPartLOB->SInitExt, 4096);
    const s_CSSDDL_TblPSlotOra8i* p = d->pPartSlot;
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->pPartName, "P_LOW");
    EXPECT_STREQ(p->pHiBoundVal, "1000");
    EXPECT_STREQ(p->pPartLOB->pLOBSName, "SEG1");
    ASSERT_NE(p->pSubPartSlot, nullptr);
    // The sub-partition refers back to its partition in the new tree, not to the cached slot it
    // was copied from.
    EXPECT_EQ(p->pSubPartSlot->pParSlot, p);
    EXPECT_STREQ(p->pSubPartSlot->pHiBoundVal, "42");
    EXPECT_STREQ(p->pSubPartSlot->pSubPartLOB->pLOBSName, "SUBSEG");
    ASSERT_NE(p->pNext, nullptr);
    // A partition without a high bound keeps none.
    EXPECT_EQ(p->pNext->pHiBoundVal, nullptr);
    EXPECT_EQ(p->pNext->pNext, nullptr);
}

TEST_P(OraDdlTest, IndexOrganisedBaseOverflowAndLobColumns)
{
    s_AuxOra92* a = Cached("ORDERS");
    a->TblType = 'I';
    a->LobSeg = 'Y';
    auto* iot = Rec<s_CSSInt_TblIOTBOra>();
    iot->PctThres = 50;
    iot->pInclCol = "CUST";
    iot->QInitExt = 8192;
    a->pIOTBase = iot;
    auto* over = Rec<s_CSSInt_TblIOTOOra>();
    over->pTSName = "OVER";
    a->pIOTOver = over;
    auto* l1 = Rec<s_CSSInt_TblLOBOra>();
    l1->pColName = "BODY";
    l1->pLOBIName = "SYS_IL01";
    l1->QIInitExt = 16384;
    auto* l2 = Rec<s_CSSInt_TblLOBOra>();
    l2->pColName = "NOTE";
    // LOB descriptors keep the cache order, BODY before NOTE, unlike the supplemental log groups,
    // which come out reversed.
    l1->pNext = l2;
    a->pLOBDesc = l1;
    ASSERT_EQ(Run(), 0) << td->Edata.Token1;
    ASSERT_NE(Ora()->pIOTBase, nullptr);
    EXPECT_EQ(Ora()->pIOTBase->PctThres, 50);
    EXPECT_STREQ(Ora()->pIOTBase->pInclCol, "CUST");
    EXPECT_EQ(Ora()->pIOTBase->InitExt, 8192);
    ASSERT_NE(Ora()->pIOTOver, nullptr);
    EXPECT_STREQ(Ora()->pIOTOver->pTSName, "OVER");
    ASSERT_NE(Ora()->pLOBDesc, nullptr);
    EXPECT_STREQ(Ora()->pLOBDesc->pColName, "BODY");
    EXPECT_EQ(Ora()->pLOBDesc->IInitExt, 16384);
    EXPECT_STREQ(Ora()->pLOBDesc->pNext->pColName, "NOTE");
    EXPECT_EQ(Ora()->pLOBDesc->pNext->pNext, nullptr);
    // LOB descriptors are copied only when the table says it has LOB segments.
    a->LobSeg = 'N';
    // Emptied so that the descriptors from the first run cannot be taken for new ones. The cached
    // chain is still there, so LobSeg alone decides the result.
    obj = s_CSSDDL_Table{};
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(Ora()->pLOBDesc, nullptr);
}

TEST_P(OraDdlTest, APartThatCannotBeHadIsSevenThousandEightyNamingItsTag)
{
    s_AuxOra92* a = Cached("ORDERS");
    s_CSSInt_TblPBaseOra92* b = Partitioned(a, 3, 4);
    b->pPartSlot = Slot("P1", "10");
    // base, keys, slot, its bound, then the first template
    const struct {
        // Nth is the allocation that fails. A slot and its bound are separate allocations, hence
        // the same tag for 3 and 4. A template carries its bound with it, so 5 hits the first
        // template and 6 the second.
        int Nth;
        const char* Tag;
    } cases[] = {{1, "DDLOra8iPartBase"}, {2, "DDLOra8iPartKeys"}, {3, "DDLOra8iPartSlot"},
                 {4, "DDLOra8iPartSlot"}, {5, "DDLSubTemplate"}, {6, "DDLSubTemplate"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Nth);
        obj = s_CSSDDL_Table{};
        vymprocs::Reset();
        td->Edata = ERR_ExtErr{};
        // An error from before is planted here. The new error must not lose it: code 1234 has to
        // move to AuxCode and its token to Token2.
        td->Edata.ExtCode = 1234;
        KqtSetToken(td->Edata.Token1, "EARLIER");
        VymFaultSet("MemHeapAllocEntry", c.Nth);
        EXPECT_EQ(Run(), CSSERR_CREDDLERR);
        // Cleared right after the run, so that the fault cannot strike in the checks or in the
        // next round.
        VymFaultClearAll();
        EXPECT_EQ(td->Edata.ExtCode, CSSERR_CREDDLERR);
        EXPECT_STREQ(td->Edata.Token1, c.Tag);
        EXPECT_EQ(td->Edata.AuxCode, 1234);
        EXPECT_STREQ(td->Edata.Token2, "EARLIER");
        // Matters for cases 5 and 6, where the failure comes while the templates are being read:
        // the cursor must be closed on that path too.
        EXPECT_EQ(Count("open"), Count("close"));
        // The count never promises more templates than are chained.
        if (const s_CSSDDL_TblPBaseOra8i* d = Ora()->pTblPart) {
            int chained = 0;
            for (const s_CSSDDL_SubPTemplateOra* t = d->pSubTemplate; t; t = t->pNext)
                ++chained;
            EXPECT_EQ(d->NumTemplates, chained);
        }
    }
}

TEST_P(OraDdlTest, TheCatalogConnectionIsGotWhenTheBuildHasNoneAndKept)
{
    Cached("CUSTOMER");
    // Both null and -1 stand for no connection. In either case the run must leave a real one in
    // the thread block, ready for later use.
    for (s_RDBConnCB* none : {static_cast<s_RDBConnCB*>(nullptr), reinterpret_cast<s_RDBConnCB*>(-1)}) {
        tb->hRDBConn = none;
        ASSERT_EQ(Run(), 0) << td->Edata.Token1;
        EXPECT_NE(tb->hRDBConn, nullptr);
        EXPECT_NE(tb->hRDBConn, reinterpret_cast<s_RDBConnCB*>(-1));
    }
}

TEST_P(OraDdlTest, NoCatalogConnectionIsTableNotFoundAndLeavesTheBuildsConnection)
{
    // An alias without a connection string: the relational services answer
    // 7500 with their own reason 7613.
    DSS_DBAliasRec r{};
    std::snprintf(r.Name, sizeof r.Name, "NOCONN");
    r.DBMSType = DBMS_ODBC;
    r.DBAliasDBMSDLLVer = DBMSDLLVER_ODBC;
    r.PasswordRequired = 'N';
    ASSERT_EQ(static_cast<DSS_PubFunc*>(VymCompVector(KQT_COMP_DSS))->DSSPutDBAlias(&r), 0);
    // Cached works through the fixture's own connection, so it is called before the alias name is
    // changed. The table space is set so that copying it too early would show in the object.
    Cached("CUSTOMER")->pTBSpace = "USERS";
    for (const char* alias : {"NOCONN", "NOSUCHALIAS"}) {
        SCOPED_TRACE(alias);
        tb->hRDBConn = nullptr;
        // The table points to dba, so changing the name here changes the alias that the procedure
        // will try to connect to.
        dba.pName = alias;
        const int16_t rc = Run();
        EXPECT_NE(rc, 0);
        // The exact code and the token with owner and table name are required only where the alias
        // exists but cannot connect; for an unknown alias the test asks for nothing more than a
        // failure.
        if (std::string(alias) == "NOCONN") {
            EXPECT_EQ(rc, CSSERR_TBL_NOT_FOUND);
            EXPECT_EQ(td->Edata.ExtCode, CSSERR_TBL_NOT_FOUND);
            EXPECT_STREQ(td->Edata.Token1, "SHOP.CUSTOMER");
        }
        EXPECT_EQ(tb->hRDBConn, nullptr);
        // The table space is still null, so a failed connection does not leave it filled in.
        EXPECT_EQ(obj.pTSpcName, nullptr);
    }
    dba.pName = "ORA";
}

TEST_P(OraDdlTest, AnyModeButZeroLeavesTheObjectAlone)
{
    s_AuxOra92* a = Cached("ORDERS");
    a->pTBSpace = "USERS";
    Partitioned(a, 4, 4);
    // The bytes of the object are saved before the run, so that a change to any field shows,
    // including those that no other check names.
    std::vector<char> before(reinterpret_cast<char*>(&obj), reinterpret_cast<char*>(&obj + 1));
    // The table is list sub-partitioned, so mode 0 would read templates; mode 99 must succeed
    // without a catalog call.
    ASSERT_EQ(Run(99), 0);
    EXPECT_EQ(std::memcmp(before.data(), &obj, sizeof obj), 0);
    EXPECT_EQ(Count("open"), 0);
}

// The suite is parameterised like the one for catalog services but runs for one release. The
// procedure name in kTemplates is fixed, so another release would have to be checked against it.
INSTANTIATE_TEST_SUITE_P(Releases, OraDdlTest, ::testing::Values(36),
                         [](const ::testing::TestParamInfo<int>& i) { return "V" + std::to_string(i.param); });

}  // namespace

namespace {

// The road: `vym catalog ddl` on an alias of a mirrored Oracle catalog
// prints the table's object with its Oracle part.
TEST_F(OraTest, CatalogDdlPrintsTheOraclePartThroughTheHostProgram)
{
    const std::string home = home_ + "/cli";
    VymSession vym(home);   // the test's commands, in one vym
    const std::string out = home_ + "/cli-ora.sqlite";
    CliRun r = vym.Run("fixture mirror --dbms oracle --release 9.2.0 '" + src_ + "' '" + out + "'");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    // The partition rows are added to the mirrored file before an alias uses it. The key rows with
    // sub 0 and 1 give ONO and CUST, and the sub-partition belongs to P1 through part_obj 1101.
    ASSERT_EQ(RunSql(out, R"(
UPDATE ora_table SET tblprop = 32 WHERE obj_id = (SELECT obj_id FROM cat_object WHERE name = 'ORDERS');
INSERT INTO ora_part_base (obj_id, part_type, key_cnt, spare2) SELECT obj_id, 1, 1, '00200040104' FROM cat_object WHERE name = 'ORDERS';
INSERT INTO ora_part_key (obj_id, sub, key_pos, col_no) SELECT obj_id, 0, 1, 1 FROM cat_object WHERE name = 'ORDERS';
INSERT INTO ora_part_key (obj_id, sub, key_pos, col_no) SELECT obj_id, 1, 1, 2 FROM cat_object WHERE name = 'ORDERS';
INSERT INTO ora_part (part_obj, obj_id, part_no, name, hibound) SELECT 1101, obj_id, 1, 'P1', '10' FROM cat_object WHERE name = 'ORDERS';
INSERT INTO ora_subpart (subpart_obj, part_obj, subpart_no, name, hibound) VALUES (1201, 1101, 1, 'P1_EAST', '''NY''');
INSERT INTO ora_subtemplate (obj_id, seq, name, tablespace, hibound)
 SELECT obj_id, 1, 'EAST', 'TS_E', '''NY''' FROM cat_object WHERE name = 'ORDERS';
)"),
              "");
    r = vym.Run("alias add SHOP --dbms oracle --release 9.2.0 --fixture '" + out + "'");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    r = vym.Run("catalog ddl SHOP VYM.ORDERS");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("    oracle tablespace="), std::string::npos) << r.Output;
    // The key with sub 0 must appear under keys and the one with sub 1 under subkeys, each by
    // column name although the rows hold only column numbers.
    EXPECT_NE(r.Output.find("partitioning C keys=ONO subpartitioning L subkeys=CUST partitions=1"), std::string::npos)
        << r.Output;
    EXPECT_NE(r.Output.find("compress=N templates=1"), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("partition P1 bound=10"), std::string::npos) << r.Output;
    // A character bound keeps its quotes from the catalog when printed, while the number 10 of P1
    // has none.
    EXPECT_NE(r.Output.find("subpartition P1_EAST bound='NY'"), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("template EAST values='NY' tablespace=TS_E"), std::string::npos) << r.Output;
}

}  // namespace
