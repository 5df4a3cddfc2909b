// Indexes of the Informix drivers: a table's indexes (generated names, key
// columns by their cached numbers with their ordering, flags), the unique
// constraints read only when an index carries one, the database's index
// list by kind and exclusion list, damaged rows refused, the cached and
// data definition parts, on both releases.
#include "ifxfix.h"

namespace {

using IfxIdxTest = IfxTest;
using vymprocs::At;
using vymprocs::Row;

// A CSSGIDX row: owner, name, type, cluster, primary key, unique and
// referential flags, state, key count and the 16 key slots.
Row IdxRow(const IfxRelease& r, const std::string& name, const char* flags, int keyCnt, std::vector<int> keys)
{
    Row row{Pad("informix", r.Owner), Pad(name, r.Name_)};
    for (int i = 0; i < 6; ++i)
        row.push_back(std::string(1, flags[i]));
    row.push_back(int64_t{keyCnt});
    keys.resize(16, 0);
    for (int k : keys)
        row.push_back(int64_t{k});
    return row;
}
Row UnqRow(const IfxRelease& r, int32_t cid, const char* state, const std::string& owner, const std::string& name,
           const std::string& index)
{
    return Row{int64_t{cid}, std::string(state), Pad(owner, r.Owner), Pad(name, r.Name_), Pad(index, r.Name_)};
}

struct IdxRequest {
    CachedCols cols;
    CSS_IdxRec rec{};
};

class IdxTest : public IfxIdxTest {
protected:
    // A request on cached table `tid` with columns c1 .. c4.
    void Prepare(IdxRequest& q, int32_t tid)
    {
        q.rec.pTbl = FakeTbl(tid);
        q.rec.pTbl->pCols = q.cols.Make(4);
        static const char* const names[] = {"c1", "c2", "c3", "c4"};
        for (int i = 0; i < 4; ++i)
            q.rec.pTbl->pCols->Col[i].pColName = names[i];
        q.rec.hIdxHeap = Heap();
    }
    int16_t Get(IdxRequest& q) { return Vec(conn_)->pCssGetIdxRec(conn_, &q.rec); }
    s_RDBConnCB* conn_ = nullptr;
};

TEST_P(IdxTest, IndexSetsFromRows)
{
    AddIfx();
    conn_ = Conn();
    vymprocs::Script("IFX", Proc("CSSGIDX"), {},
                     {IdxRow(Rel(), " 105_7", "UYYNNE", 1, {1}), IdxRow(Rel(), "ix_desc", "DNNNYD", 2, {-3, 2}),
                      IdxRow(Rel(), "ix_low", "uNNNNE", 0, {})});
    IdxRequest q;
    Prepare(q, 105);
    ASSERT_EQ(Get(q), 0) << Edata().Token1;
    ASSERT_EQ(q.rec.NumIdx, 3);
    EXPECT_TRUE(q.rec.DDLData);
    const CSS_IdxSet* a = q.rec.pIdx;
    const CSS_IdxSet* b = a->pNext;
    const CSS_IdxSet* d = b->pNext;
    EXPECT_EQ(d->pNext, nullptr);
    EXPECT_STREQ(a->CreatorID, "informix");
    EXPECT_STREQ(a->IndexName, " 105_7");
    EXPECT_TRUE(a->SysName);
    EXPECT_TRUE(a->UniqueFlag && a->ClusterFlag && a->IdxPK);
    EXPECT_FALSE(a->UnqRel || a->DriRel || a->BldIndex);
    EXPECT_STREQ(a->Col[0].ColName, "c1");
    EXPECT_EQ(a->Col[0].Ordering, 'A');
    EXPECT_FALSE(b->SysName || b->UniqueFlag || b->ClusterFlag || b->IdxPK);
    EXPECT_TRUE(b->DriRel);
    ASSERT_EQ(b->NumCols, 2);
    EXPECT_STREQ(b->Col[0].ColName, "c3");
    EXPECT_EQ(b->Col[0].Ordering, 'D');
    EXPECT_STREQ(b->Col[1].ColName, "c2");
    EXPECT_EQ(b->Col[1].Ordering, 'A');
    const s_Ifx72_IdxRec* bx = IfxIdxRecPart(b->pIdxDDL->DBMS);
    EXPECT_EQ(bx->UnqRel, 'N');
    EXPECT_EQ(bx->DriRel, 'Y');
    EXPECT_EQ(bx->ObjState, 'D');
    EXPECT_TRUE(d->UniqueFlag) << "lower-case u";
    EXPECT_EQ(d->NumCols, 0);
    // No index carries a unique constraint: CSSGUNQ is not called.
    EXPECT_EQ(Opens(Proc("CSSGUNQ")), 0);
}

TEST_P(IdxTest, UniqueConstraintsJoinTheirIndexes)
{
    AddIfx();
    conn_ = Conn();
    vymprocs::Script("IFX", Proc("CSSGIDX"), {},
                     {IdxRow(Rel(), "ix_a", "UNNYNE", 1, {1}), IdxRow(Rel(), "ix_b", "UNNYNE", 1, {2}),
                      IdxRow(Rel(), "ix_c", "UNNNNE", 1, {3})});
    vymprocs::Script("IFX", Proc("CSSGUNQ"), {},
                     {UnqRow(Rel(), 7, "E", "informix", "u105_7", "ix_a"),
                      UnqRow(Rel(), 8, "D", "ops", "uq_b", "ix_b"),
                      UnqRow(Rel(), 9, "E", "informix", "u105_9", "ix_c"),     // its index carries none
                      UnqRow(Rel(), 10, "E", "informix", "u105_10", "ix_gone")});
    IdxRequest q;
    Prepare(q, 105);
    ASSERT_EQ(Get(q), 0) << Edata().Token1;
    EXPECT_EQ(Opens(Proc("CSSGUNQ")), 1);
    const s_Ifx72_IdxRec* a = IfxIdxRecPart(q.rec.pIdx->pIdxDDL->DBMS);
    const s_Ifx72_IdxRec* b = IfxIdxRecPart(q.rec.pIdx->pNext->pIdxDDL->DBMS);
    const s_Ifx72_IdxRec* c = IfxIdxRecPart(q.rec.pIdx->pNext->pNext->pIdxDDL->DBMS);
    EXPECT_STREQ(a->UnqName, "u105_7");
    EXPECT_EQ(a->UnqSName, 1);
    EXPECT_EQ(a->UnqState, 'E');
    EXPECT_STREQ(b->UnqOwner, "ops");
    EXPECT_STREQ(b->UnqName, "uq_b");
    EXPECT_EQ(b->UnqSName, 0);
    EXPECT_EQ(b->UnqState, 'D');
    EXPECT_STREQ(c->UnqName, "") << "a constraint on an index without UnqRel is passed over";

    // The cached index takes the unique constraint, the data definition
    // objects its name option, owner and state.
    s_CSSIntIdx idx{};
    idx.pCreatorID = "informix";
    idx.pIndexName = "ix_a";
    idx.ClusterFlag = 1;
    ASSERT_EQ(Vec(conn_)->pCssIntIDXProc(&idx, q.rec.pIdx->pIdxDDL, 0), 0);
    const s_Ifx72_Idx* x = IfxIdxPart(idx.DBMS);
    EXPECT_STREQ(x->pUnqName, "u105_7");
    EXPECT_STREQ(x->pUnqOwner, "informix");
    EXPECT_EQ(x->UnqRel, 'Y');
    s_CSSDDL_UnqKey unq{};
    ASSERT_EQ(Vec(conn_)->pCssDdlUNQProc(&idx, &unq, 0), 0);
    EXPECT_EQ(unq.NameOpt, 'S');
    EXPECT_STREQ(unq.pName, "u105_7");
    EXPECT_STREQ(IfxDdlUnq(unq.DbmsData)->pOwner, "informix");
    EXPECT_EQ(IfxDdlUnq(unq.DbmsData)->ObjState, 'E');
    s_CSSDDL_Index di{};
    ASSERT_EQ(Vec(conn_)->pCssDdlIDXProc(&idx, &di, 0), 0);
    EXPECT_EQ(IfxDdlIdx(di.DbmsData)->Clustered, 'Y');
    EXPECT_EQ(IfxDdlIdx(di.DbmsData)->ObjState, 'E');
}

// A unique constraint's owner or name longer than the cached record's 8
// and 18 characters is refused naming the field, never cut (9.21 only:
// 7.23's names fit).
TEST_P(IdxTest, LongUniqueNamesAreRefusedNotCut)
{
    if (Rel().Ver != 21)
        GTEST_SKIP() << "7.23 names fit the record";
    AddIfx();
    conn_ = Conn();
    struct Case {
        std::string owner, name;
        const char* token;
    } cases[] = {
        {"ownerof9c", "uq", "UnqOwner ownerof9c"},
        {"ops", "unique_name_of_19ch", "UnqName unique_name_of_19ch"},
    };
    for (const Case& k : cases) {
        vymprocs::Reset();
        vymprocs::Script("IFX", Proc("CSSGIDX"), {}, {IdxRow(Rel(), "ix_a", "UNNYNE", 1, {1})});
        vymprocs::Script("IFX", Proc("CSSGUNQ"), {}, {UnqRow(Rel(), 7, "E", k.owner, k.name, "ix_a")});
        Fresh();
        IdxRequest q;
        Prepare(q, 105);
        EXPECT_EQ(Get(q), KQT_FAILED) << k.token;
        EXPECT_EQ(Edata().ExtCode, CSSERR_CTLBLKFAIL);
        EXPECT_STREQ(Edata().Token1, k.token);
        EXPECT_EQ(Count("close"), 2);
    }
}

TEST_P(IdxTest, DamagedKeysAreRefused)
{
    AddIfx();
    conn_ = Conn();
    struct Case {
        const char* what;
        int keyCnt;
        std::vector<int> keys;
        const char* token;
    } cases[] = {
        {"17 key columns", 17, {1}, "KeyCnt=17 ix"},
        {"negative count", -2, {}, "KeyCnt=-2 ix"},
        {"column 0", 2, {1, 0}, "Key=0 ix"},
        {"beyond the cached columns", 1, {5}, "Key=5 ix"},
        {"descending beyond them", 1, {-5}, "Key=-5 ix"},
    };
    for (const Case& k : cases) {
        vymprocs::Reset();
        vymprocs::Script("IFX", Proc("CSSGIDX"), {}, {IdxRow(Rel(), "ix", "UNNNNE", k.keyCnt, k.keys)});
        Fresh();
        IdxRequest q;
        Prepare(q, 105);
        EXPECT_EQ(Get(q), KQT_FAILED) << k.what;
        EXPECT_EQ(Edata().ExtCode, CSSERR_CTLBLKFAIL) << k.what;
        EXPECT_STREQ(Edata().Token1, k.token) << k.what;
        EXPECT_EQ(Count("close"), 1) << k.what;
    }
}

TEST_P(IdxTest, NoIndexFaultsAndAllocation)
{
    AddIfx();
    conn_ = Conn();
    VymTrcCapture(1);
    VymTrcClear();
    vymprocs::Script("IFX", Proc("CSSGIDX"), {}, {});
    IdxRequest none;
    Prepare(none, 105);
    EXPECT_EQ(Get(none), CSSERR_CACHENOTFND);
    EXPECT_STREQ(Edata().Token1, "IFX.informix.customer");
    EXPECT_EQ(Traced("EXCP", Fn("GIdx")), 0);
    // Faults at the open or the first fetch of either procedure are passed on.
    for (const char* proc : {"CSSGIDX", "CSSGUNQ"})
        for (At at : {At::Open, At::Fetch}) {
            vymprocs::Reset();
            vymprocs::Script("IFX", Proc("CSSGIDX"), {}, {IdxRow(Rel(), "ix", "UNNYNE", 1, {1})});
            vymprocs::Script("IFX", Proc("CSSGUNQ"), {}, {});
            vymprocs::InjectFault({Proc(proc), 1, at, 1, 7500});
            Fresh();
            IdxRequest q;
            Prepare(q, 105);
            EXPECT_EQ(Get(q), 7500) << proc;
        }
    vymprocs::Reset();
    vymprocs::Script("IFX", Proc("CSSGIDX"), {}, {IdxRow(Rel(), "ix", "UNNNNE", 1, {1})});
    for (int k : {1, 2}) {   // the set, then its DBMS record
        Fresh();
        VymFaultSet("MemHeapAllocEntry", k);
        IdxRequest q;
        Prepare(q, 105);
        EXPECT_EQ(Get(q), KQT_FAILED) << k;
        VymFaultClearAll();
        EXPECT_EQ(Edata().ExtCode, CSSERR_CTLBLKFAIL);
        EXPECT_STREQ(Edata().Token1, "IFX.informix.customer");
        EXPECT_EQ(q.rec.NumIdx, 0);
    }
}

// A row of the index list: table, index, type, key count and named keys.
Row IltRow(const IfxRelease& r, const std::string& table, const std::string& index, const char* type,
           std::vector<std::pair<std::string, char>> keys, int keyCnt = -1)
{
    Row row{Pad("informix", r.Owner), Pad(table, r.Name_), Pad("ixowner", r.Owner), Pad(index, r.Name_),
            std::string(type), int64_t{keyCnt < 0 ? static_cast<int>(keys.size()) : keyCnt}};
    keys.resize(16, {"", ' '});
    for (const auto& [name, order] : keys) {
        row.push_back(Pad(name, r.Name_));
        row.push_back(std::string(1, order));
    }
    return row;
}

class IdxListTest : public IfxIdxTest {
protected:
    void SetUp() override
    {
        IfxIdxTest::SetUp();
        AddIfx();
        conn_ = Conn();
    }
    int16_t List(int16_t excl, int16_t incl, s_CSS_Rel_TblHdr* exclList = nullptr)
    {
        q = CSS_ILCtlRec{};
        q.pDBA = Dba();
        q.hListHeap = Heap();
        q.ExclType = excl;
        q.InclType = incl;
        q.pExclList = exclList;
        return Vec(conn_)->pCssGetIdxList(conn_, &q);
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> v;
        for (const s_CSSDbmsIndexList* e = q.pIdxList; e; e = e->pNext)
            v.push_back(e->IndexName);
        return v;
    }
    void ScriptThree()
    {
        vymprocs::Script("IFX", Proc("CSSLIDX"), {},
                         {IltRow(Rel(), "customer", "pk_c", "P", {{"id", 'A'}}),
                          IltRow(Rel(), "orders", "uq_o", "U", {{"id", 'A'}, {"cust", 'D'}}),
                          IltRow(Rel(), "orders", "ix_o", "D", {})});
    }
    s_RDBConnCB* conn_ = nullptr;
    CSS_ILCtlRec q{};
};

TEST_P(IdxListTest, KindsElementsAndTheExclusionBit)
{
    ScriptThree();
    ASSERT_EQ(List(3, 6), 0) << Edata().Token1;
    EXPECT_EQ(Names(), (std::vector<std::string>{"uq_o", "ix_o"}));
    ASSERT_EQ(q.NumRecs, 2);
    const s_CSSDbmsIndexList* e = q.pIdxList;
    EXPECT_STREQ(e->DBAliasName, "IFX");
    EXPECT_STREQ(e->CreatorID, "informix");
    EXPECT_STREQ(e->TableName, "orders");
    EXPECT_STREQ(e->DefinerID, "ixowner");
    EXPECT_TRUE(e->Unique);
    EXPECT_FALSE(e->PrimaryKey);
    ASSERT_EQ(e->NumCols, 2);
    EXPECT_STREQ(e->Col[1].ColName, "cust");
    EXPECT_EQ(e->Col[1].Ordering, 'D');
    EXPECT_EQ(e->pNext->NumCols, 0);
    // ExclType goes to the procedure with its lowest bit clear.
    std::string detail;
    for (const vymprocs::LogEntry& l : vymprocs::Log())
        if (l.what == "open")
            detail = l.detail;
    EXPECT_EQ(detail.find('3'), std::string::npos) << detail;
    EXPECT_NE(detail.find('2'), std::string::npos) << detail;
    vymprocs::Reset();
    ScriptThree();
    ASSERT_EQ(List(0, 7), 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"pk_c", "uq_o", "ix_o"}));
    EXPECT_TRUE(q.pIdxList->PrimaryKey);
}

TEST_P(IdxListTest, ExclusionListHitNullEmptyAndAll)
{
    // An exclusion list naming orders (its chain is walked by catalog
    // services' CSSFindTblList); an empty one.
    s_CSSTblRelList hit{nullptr, "IFX", "informix", "orders"};
    s_CSS_Rel_TblHdr ordersHdr{}, emptyHdr{};
    ordersHdr.p1stTbl = &hit;
    ordersHdr.NumEnt = 1;
    s_CSS_Rel_TblHdr* orders = &ordersHdr;
    s_CSS_Rel_TblHdr* empty = &emptyHdr;
    struct Case {
        const char* what;
        int16_t excl;
        s_CSS_Rel_TblHdr* list;
        std::vector<std::string> names;
    } cases[] = {
        {"hit", 1, orders, {"pk_c"}},
        {"bit clear", 0, orders, {"pk_c", "uq_o", "ix_o"}},
        {"null list", 1, nullptr, {"pk_c", "uq_o", "ix_o"}},
        {"empty list", 1, empty, {"pk_c", "uq_o", "ix_o"}},
    };
    for (const Case& k : cases) {
        vymprocs::Reset();
        ScriptThree();
        ASSERT_EQ(List(k.excl, 7, k.list), 0) << k.what;
        EXPECT_EQ(Names(), k.names) << k.what;
    }
    // Every row passed over: success, nothing listed.
    vymprocs::Reset();
    vymprocs::Script("IFX", Proc("CSSLIDX"), {}, {IltRow(Rel(), "orders", "ix_o", "D", {})});
    ASSERT_EQ(List(1, 7, orders), 0);
    EXPECT_EQ(q.NumRecs, 0);
    EXPECT_EQ(q.pIdxList, nullptr);
}

TEST_P(IdxListTest, NoRowsDamagedRowsAndAllocation)
{
    VymTrcCapture(1);
    VymTrcClear();
    vymprocs::Script("IFX", Proc("CSSLIDX"), {}, {});
    EXPECT_EQ(List(0, 7), CSSERR_CACHENOTFND);
    EXPECT_STREQ(Edata().Token1, "DBAlias=IFX No Index records");
    EXPECT_EQ(Traced("EXCP", Fn("ILst")), 0);
    vymprocs::Reset();
    vymprocs::Script("IFX", Proc("CSSLIDX"), {}, {IltRow(Rel(), "orders", "ix_o", "D", {}, 17)});
    Fresh();
    EXPECT_EQ(List(0, 7), KQT_FAILED);
    EXPECT_STREQ(Edata().Token1, "KeyCnt=17 ix_o");
    vymprocs::Reset();
    vymprocs::Script("IFX", Proc("CSSLIDX"), {}, {IltRow(Rel(), "orders", "ix_o", "D", {})});
    Fresh();
    VymFaultSet("MemHeapAllocEntryLong", 1);
    EXPECT_EQ(List(0, 7), KQT_FAILED);
    VymFaultClearAll();
    EXPECT_EQ(Edata().ExtCode, CSSERR_CTLBLKFAIL);
    EXPECT_STREQ(Edata().Token1, "IdxEle DBA=IFX");
    EXPECT_EQ(Count("close"), 1);
}

INSTANTIATE_TEST_SUITE_P(Releases, IdxTest, ::testing::ValuesIn(kIfxReleases), IfxParamName);
INSTANTIATE_TEST_SUITE_P(Releases, IdxListTest, ::testing::ValuesIn(kIfxReleases), IfxParamName);

}  // namespace
