// Relationships of the Informix drivers: a creator's relationships (the
// constraint numbers crossed as catalog services keeps them, rules, state,
// the generated name by the parent's table number), their key columns, the
// relationship list with its patterns cut, over-long creators and aliases,
// faults passed on, on both releases.
#include "ifxfix.h"

namespace {

using IfxRelTest = IfxTest;
using vymprocs::At;
using vymprocs::Row;

// A CSSGREL row of relationship `name` (constraint `rid`) from table `dep`
// to table `par` with state `state`.
Row RelRow(const IfxRelease& r, int32_t rid, const std::string& name, int32_t dep, int32_t par, const char* state)
{
    const int O = r.Owner, N = r.Name_;
    // The dependent's index name stands before the parent's, and the dependent's owner, table and
    // number before the parent's. The parent key's constraint number is the parent table's plus
    // 1000, so parent 101 gives 1101, which cannot be confused with the small relationship numbers
    // the tests pass as rid.
    return Row{int64_t{rid}, Pad("informix", O), Pad(name, N), std::string("P"), Pad(" dep_ix", N), Pad(" par_ix", N),
               int64_t{par + 1000}, std::string("R"), std::string("C"), std::string(state), Pad("informix", O),
               Pad("orders", N), int64_t{dep}, Pad("owner2", O), Pad("customer", N), int64_t{par}};
}

class RelSetTest : public IfxRelTest {
protected:
    void SetUp() override
    {
        IfxRelTest::SetUp();
        AddIfx();
        conn_ = Conn();
    }
    // Starts from an empty request each time, so NumRels and pRel after the call can only come
    // from that call.
    int16_t Get(const char* cid = "informix")
    {
        q = CSS_Cid_RelSet{};
        q.pDBA = Dba();
        q.pCIDName = cid;
        q.hMemHeap = Heap();
        return Vec(conn_)->pCssGetRelSet(conn_, &q);
    }
    s_RDBConnCB* conn_ = nullptr;
    CSS_Cid_RelSet q{};
};

TEST_P(RelSetTest, EntriesFromRows)
{
    // A name counts as generated if it is "r", the parent's table number, "_" and the constraint
    // number. With parent 101 and constraint 7, "r101_7" matches while "r105_7", built from the
    // dependent's number, does not. In a self reference both numbers are 105, so "r105_9" matches.
    struct Case {
        const char* what;
        int32_t rid, dep, par;
        std::string name;
        const char* state;
        bool sysName, enabled;
    } cases[] = {
        {"named by the parent's table", 7, 105, 101, "r101_7", "E", true, true},
        {"named by the dependent's", 7, 105, 101, "r105_7", "E", false, true},
        {"self reference", 9, 105, 105, "r105_9", "E", true, true},
        {"case differs", 7, 105, 101, "R101_7", "E", false, true},
        {"disabled", 7, 105, 101, "fk_orders", "D", false, false},
    };
    for (const Case& k : cases) {
        vymprocs::Reset();
        vymprocs::Script("IFX", Proc("CSSGREL"), {}, {RelRow(Rel(), k.rid, k.name, k.dep, k.par, k.state)});
        ASSERT_EQ(Get(), 0) << k.what << " " << Edata().Token1;
        ASSERT_EQ(q.NumRels, 1) << k.what;
        const CSS_Cid_RelEnt* e = q.pRel;
        // The two numbers are crossed: the relationship's own constraint, 7 in the first case,
        // lands in ParConIntId, and the parent key's 1101 in DepConIntId. Code that reads these
        // fields has to expect this.
        EXPECT_EQ(e->ParConIntId, k.rid) << k.what;
        EXPECT_EQ(e->DepConIntId, k.par + 1000) << k.what;
        EXPECT_EQ(e->ParTblIntId, k.par) << k.what;
        EXPECT_EQ(e->DepTblIntId, k.dep) << k.what;
        EXPECT_EQ(e->SysName, k.sysName) << k.what;
        EXPECT_EQ(e->Enabled, k.enabled) << k.what;
        EXPECT_EQ(e->ObjState, k.state[0]) << k.what;
        EXPECT_EQ(e->UpdateRule, 'R');
        EXPECT_EQ(e->DeleteRule, 'C');
        EXPECT_EQ(e->ParConType, 'P');
        EXPECT_STREQ(e->RelName, k.name.c_str());
        EXPECT_STREQ(e->ParCIDName, "owner2");
        EXPECT_STREQ(e->DepCIDName, "informix");
        EXPECT_STREQ(e->ParTblName, "customer");
        EXPECT_STREQ(e->DepTblName, "orders");
        // The row delivers the dependent's index name first, so this pair would show the two being
        // swapped. The leading blanks are part of the names and stay.
        EXPECT_STREQ(e->ParDbName, " par_ix");
        EXPECT_STREQ(e->DepDbName, " dep_ix");
    }
}

// NumRels is written only on success; entries chained before a failure stay.
TEST_P(RelSetTest, NoneFaultsAndAllocation)
{
    VymTrcCapture(1);
    VymTrcClear();
    vymprocs::Script("IFX", Proc("CSSGREL"), {}, {});
    EXPECT_EQ(Get(), CSSERR_CACHENOTFND);
    EXPECT_STREQ(Edata().Token1, "DBAlias=IFX Cid=informix");
    // An empty result is an ordinary answer and must leave no exception entry in the trace.
    EXPECT_EQ(Traced("EXCP", Fn("GRel")), 0);
    for (At at : {At::Open, At::Fetch}) {
        vymprocs::Reset();
        vymprocs::InjectFault({Proc("CSSGREL"), 1, at, 1, 7500});
        Fresh();
        // The injected code has to come back as it is; a not found here would make a failing
        // server look like a creator without relationships.
        EXPECT_EQ(Get(), 7500);
    }
    vymprocs::Reset();
    vymprocs::Script("IFX", Proc("CSSGREL"), {},
                     {RelRow(Rel(), 1, "a", 105, 101, "E"), RelRow(Rel(), 2, "b", 105, 101, "E")});
    Fresh();
    // Row "a" takes the first allocation and is chained; row "b" needs the second, which fails.
    // The caller is left with one entry and a count of 0, so after a failure the count says
    // nothing about the chain.
    VymFaultSet("MemHeapAllocEntry", 2);
    EXPECT_EQ(Get(), KQT_FAILED);
    VymFaultClearAll();
    EXPECT_STREQ(Edata().Token1, "GetRelEle Cid=informix");
    EXPECT_EQ(q.NumRels, 0);
    ASSERT_NE(q.pRel, nullptr);
    // The entry that stays must end the chain, so that a caller walking it stops there.
    EXPECT_EQ(q.pRel->pNext, nullptr);
}

// A creator longer than the procedure's field names none of the release's:
// not found, without a call.
TEST_P(RelSetTest, CreatorOverItsFieldIsNotFoundWithoutACall)
{
    std::string cid(static_cast<size_t>(Rel().Owner) + 1, 'c');
    EXPECT_EQ(Get(cid.c_str()), CSSERR_CACHENOTFND);
    // Both creators end in the same return code, so only the number of opens tells a refusal
    // before the call from an empty answer. Owner + 1 characters give 0 opens, exactly Owner
    // characters give 1.
    EXPECT_EQ(Opens(Proc("CSSGREL")), 0);
    std::string fits(static_cast<size_t>(Rel().Owner), 'c');
    vymprocs::Script("IFX", Proc("CSSGREL"), {}, {});
    EXPECT_EQ(Get(fits.c_str()), CSSERR_CACHENOTFND);
    EXPECT_EQ(Opens(Proc("CSSGREL")), 1);
}

// Holds the parent's and dependent's creators and the link, which the request only points to; as
// members they outlive each call to Get.
class ConTest : public IfxRelTest {
protected:
    void SetUp() override
    {
        IfxRelTest::SetUp();
        AddIfx();
        conn_ = Conn();
        pcid.pCIDName = "owner2";
        dcid.pCIDName = "informix";
        link.Ivals.DBMS.pParDBName = " par_ix";
        link.Ivals.DBMS.pDepDBName = " dep_ix";
        link.Ivals.DBMS.ParTblIntId = 101;
        link.Ivals.DBMS.DepTblIntId = 105;
    }
    // Scripts one row of 32 key slots and runs the request on it. Short lists are filled up with
    // 0, so {4, 2} becomes 4, 2 and fourteen zeros, and an empty list becomes a side without a
    // key.
    int16_t Get(std::vector<int> par, std::vector<int> dep)
    {
        vymprocs::Reset();
        par.resize(16, 0);
        dep.resize(16, 0);
        Row row;
        // The row holds the dependent's slots before the parent's, the reverse of this method's
        // arguments and of the entries that come back.
        for (int k : dep)
            row.push_back(int64_t{k});
        for (int k : par)
            row.push_back(int64_t{k});
        vymprocs::Script("IFX", Proc("CSSGCON"), {}, {row});
        q = CSS_RelConSet{};
        q.pDBA = Dba();
        q.pPCID = &pcid;
        q.pDCID = &dcid;
        q.pPTBL = FakeTbl(101);
        q.pDTBL = FakeTbl(105);
        q.pRLnk = &link;
        q.hMemHeap = Heap();
        // A value the driver must overwrite: the test for the key columns expects 0 afterwards,
        // which a zeroed request would show even if the field were never set.
        q.CType = 9;
        return Vec(conn_)->pCssGetConSet(conn_, &q);
    }
    // Flattens the chain into type, position and column number, with type 0 for the parent's key
    // and 1 for the dependent's, so one comparison covers order as well as content.
    std::vector<std::tuple<int, int, int>> Entries() const
    {
        std::vector<std::tuple<int, int, int>> v;
        for (const CSS_Rel_ConEnt* e = q.pCon; e; e = e->pNext)
            v.emplace_back(e->Type, e->ColIdx, e->ColSeq);
        return v;
    }
    s_RDBConnCB* conn_ = nullptr;
    s_CSS_IntCID pcid{}, dcid{};
    s_CSS_Rel_Link link{};
    CSS_RelConSet q{};
};

TEST_P(ConTest, KeyColumnsParentFirst)
{
    using E = std::vector<std::tuple<int, int, int>>;
    // Parent slots 4, 2, 6 become (0,1,4), (0,2,2), (0,3,6) and are followed by the dependent's 1,
    // 3, 5 as type 1. Positions count from 1 on each side; NumRecs counts both sides, NumCols only
    // the pairs.
    ASSERT_EQ(Get({4, 2, 6}, {1, 3, 5}), 0) << Edata().Token1;
    EXPECT_EQ(Entries(), (E{{0, 1, 4}, {0, 2, 2}, {0, 3, 6}, {1, 1, 1}, {1, 2, 3}, {1, 3, 5}}));
    EXPECT_EQ(q.NumRecs, 6);
    EXPECT_EQ(q.NumCols, 3);
    EXPECT_EQ(q.CType, 0);
    // The index names and table numbers GRel kept went to the procedure.
    std::string detail;
    for (const vymprocs::LogEntry& l : vymprocs::Log())
        if (l.what == "open")
            detail = l.detail;
    EXPECT_NE(detail.find(" dep_ix"), std::string::npos) << detail;
    EXPECT_NE(detail.find("105"), std::string::npos) << detail;
    // Keys that cannot pair are damaged, never cut short or passed on
    // unequal: a 0 in the middle leaves a parent position missing, a
    // shorter dependent key its next one. All 16 give 16.
    struct Bad {
        // The code tells which side is at fault and KeySeq the position: {4} against {1, 3} lacks
        // the parent's second column, {4, 2} against {} the dependent's first. A negative number
        // is refused here, unlike in a primary key row, where it means descending. Nothing follows
        // "Rel=" because the fixture's link carries no relationship name.
        std::vector<int> par, dep;
        int16_t code;
        const char* token;
    } bad[] = {
        {{1, 0, 3}, {2}, CSSERR_INVALID_PK, "Rel= KeySeq=2 Missing"},
        {{4, 2, 6}, {1, 3}, CSSERR_INVALID_FK, "Rel= KeySeq=3 Missing"},
        {{4}, {1, 3}, CSSERR_INVALID_PK, "Rel= KeySeq=2 Missing"},
        {{4, -2}, {1, 3}, CSSERR_INVALID_PK, "Rel= KeySeq=2 ColNo=-2"},
        {{4, 2}, {1, 1}, CSSERR_INVALID_FK, "Rel= KeySeq=2 ColNo=1 Repeated"},
        {{4, 2}, {}, CSSERR_INVALID_FK, "Rel= KeySeq=1 Missing"},
    };
    for (const Bad& b : bad) {
        EXPECT_EQ(Get(b.par, b.dep), KQT_FAILED) << b.token;
        EXPECT_EQ(Edata().ExtCode, b.code) << b.token;
        EXPECT_STREQ(Edata().Token1, b.token);
        // A refused pair hands out no entries, not even those of the side that was in order.
        EXPECT_EQ(q.pCon, nullptr) << b.token;
    }
    std::vector<int> all(16);
    for (int i = 0; i < 16; ++i)
        all[static_cast<size_t>(i)] = i + 1;
    ASSERT_EQ(Get(all, all), 0);
    // All slots in use is the upper limit: 16 entries for each side make 32, with no closing 0 to
    // stop at.
    EXPECT_EQ(q.NumRecs, 32);
    EXPECT_EQ(q.NumCols, 16);
}

TEST_P(ConTest, NoKeyNoRowAndAllocation)
{
    // Both sides empty means there is no key and is not found; only one side empty is damage, as
    // in the last of the bad pairs above.
    EXPECT_EQ(Get({}, {}), CSSERR_CACHENOTFND);
    EXPECT_STREQ(Edata().Token1, "DBA=IFX Par=owner2.customer");
    // Get scripts a row each time, so the answer without any row is tried by calling the driver
    // directly with the request Get left behind.
    vymprocs::Reset();
    vymprocs::Script("IFX", Proc("CSSGCON"), {}, {});
    q.pCon = nullptr;
    EXPECT_EQ(Vec(conn_)->pCssGetConSet(conn_, &q), CSSERR_CACHENOTFND);
    Fresh();
    // With two columns on each side the parent's entries take allocations 1 and 2, and the
    // dependent's first fails. NumRecs then stands at 2, whereas the relationship set leaves its
    // count at 0 in the same situation.
    VymFaultSet("MemHeapAllocEntry", 3);
    EXPECT_EQ(Get({1, 2}, {1, 2}), KQT_FAILED);
    VymFaultClearAll();
    EXPECT_STREQ(Edata().Token1, "ConEle DBA=IFX PCid=owner2,PTbl=customer");
    EXPECT_EQ(q.NumRecs, 2) << "counted as appended";
}

class RelListTest : public IfxRelTest {
protected:
    void SetUp() override
    {
        IfxRelTest::SetUp();
        AddIfx();
        conn_ = Conn();
    }
    // The patterns are copied through "%s", so a "%" passed in arrives as a pattern and is not
    // read as a format.
    int16_t List(const std::string& cid, const std::string& tbl, const std::string& rel)
    {
        q = CSS_RLCtlRec{};
        q.pDBA = Dba();
        q.hListHeap = Heap();
        q.SelMode = 7;
        std::snprintf(q.CidName, sizeof q.CidName, "%s", cid.c_str());
        std::snprintf(q.TblName, sizeof q.TblName, "%s", tbl.c_str());
        std::snprintf(q.RelName, sizeof q.RelName, "%s", rel.c_str());
        return Vec(conn_)->pCssGetRelList(conn_, &q);
    }
    s_RDBConnCB* conn_ = nullptr;
    CSS_RLCtlRec q{};
};

TEST_P(RelListTest, ElementsAndPatternsCut)
{
    const int O = Rel().Owner, N = Rel().Name_;
    vymprocs::Script("IFX", Proc("CSSLREL"), {},
                     {Row{Pad("informix", O), Pad("orders", N), Pad("r101_7", N), Pad("owner2", O),
                          Pad("customer", N)}});
    // Both strings have to exceed the fields of each release for a cut to show. The same 70
    // letters serve as table and relationship pattern, so the search for N + 1 of them below
    // covers both.
    std::string cid(40, 'c'), tbl(70, 't');
    ASSERT_EQ(List(cid, tbl, tbl), 0) << Edata().Token1;
    ASSERT_EQ(q.NumRecs, 1);
    const s_CSSFKList* e = q.pFkList;
    EXPECT_EQ(e->Type, 'D');
    EXPECT_STREQ(e->DepCID, "informix");
    EXPECT_STREQ(e->DepTblName, "orders");
    EXPECT_STREQ(e->RelName, "r101_7");
    EXPECT_STREQ(e->ParCID, "owner2");
    EXPECT_STREQ(e->ParTblName, "customer");
    // The row has no alias column; both sides get the alias of the request, since the parent and
    // dependent are in the same database.
    EXPECT_STREQ(e->DepDBAlias, "IFX");
    EXPECT_STREQ(e->ParDBAlias, "IFX");
    std::string detail;
    for (const vymprocs::LogEntry& l : vymprocs::Log())
        if (l.what == "open")
            detail = l.detail;
    EXPECT_NE(detail.find("'" + std::string(static_cast<size_t>(O), 'c') + "'"), std::string::npos) << detail;
    EXPECT_EQ(detail.find(std::string(static_cast<size_t>(O) + 1, 'c')), std::string::npos) << detail;
    EXPECT_NE(detail.find("'" + std::string(static_cast<size_t>(N), 't') + "'"), std::string::npos) << detail;
    EXPECT_EQ(detail.find(std::string(static_cast<size_t>(N) + 1, 't')), std::string::npos) << detail;
}

TEST_P(RelListTest, EmptyAllocationAndLongAlias)
{
    vymprocs::Script("IFX", Proc("CSSLREL"), {}, {});
    EXPECT_EQ(List("informix", "none", "%"), CSSERR_CACHENOTFND);
    EXPECT_STREQ(Edata().Token1, "Cid=informix,Tbl=none");
    vymprocs::Reset();
    const int O = Rel().Owner, N = Rel().Name_;
    vymprocs::Script("IFX", Proc("CSSLREL"), {},
                     {Row{Pad("a", O), Pad("b", N), Pad("c", N), Pad("d", O), Pad("e", N)}});
    Fresh();
    // The first element already fails, so nothing is counted; the token names the request's
    // creator and table.
    VymFaultSet("MemHeapAllocEntry", 1);
    EXPECT_EQ(List("informix", "none", "%"), KQT_FAILED);
    VymFaultClearAll();
    EXPECT_STREQ(Edata().Token1, "GetRelEle Cid=informix,Tbl=none");
    EXPECT_EQ(q.NumRecs, 0);
    // An alias name longer than the elements' 12 characters is refused
    // before any call, never cut into another alias's name.
    vymprocs::Reset();
    // Changes a copy, so the alias that Dba() hands to the other requests keeps its name. The new
    // name has 13 characters, one more than fits.
    s_CSS_IntDBAlias longName = *Dba();
    longName.pName = "ALIAS_OF_13CH";
    // The rest of the request is still that of the last List call, so the alias is the only thing
    // that can be refused.
    q.pDBA = &longName;
    Fresh();
    EXPECT_EQ(Vec(conn_)->pCssGetRelList(conn_, &q), KQT_FAILED);
    EXPECT_STREQ(Edata().Token1, "DBAliasName");
    EXPECT_EQ(Opens(Proc("CSSLREL")), 0);
}

TEST_P(IfxRelTest, DataDefinitionRelationship)
{
    AddIfx();
    s_RDBConnCB* conn = Conn();
    s_CSS_Rel_Link l{};
    l.pRelOwner = "informix";
    l.ObjState = 'D';
    // Delete and update rule get different letters, so that a mix-up of the two would show.
    l.DeleteRule = 'C';
    l.UpdateRule = 'R';
    s_CSSDDL_RelKey d{};
    ASSERT_EQ(Vec(conn)->pCssDdlRELProc(&l, &d, 0), 0);
    const s_Informix72_Rel* x = IfxDdlRel(d.DbmsData);
    EXPECT_STREQ(x->pOwner, "informix");
    EXPECT_EQ(x->ObjState, 'D');
    EXPECT_EQ(x->DeleteRule, 'C');
    EXPECT_EQ(x->UpdateRule, 'R');
}

INSTANTIATE_TEST_SUITE_P(Releases, RelSetTest, ::testing::ValuesIn(kIfxReleases), IfxParamName);
INSTANTIATE_TEST_SUITE_P(Releases, ConTest, ::testing::ValuesIn(kIfxReleases), IfxParamName);
INSTANTIATE_TEST_SUITE_P(Releases, RelListTest, ::testing::ValuesIn(kIfxReleases), IfxParamName);
// Each derived fixture is a suite of its own to GoogleTest and needs its own instantiation; this
// one runs the data definition test, which uses the base directly.
INSTANTIATE_TEST_SUITE_P(Releases, IfxRelTest, ::testing::ValuesIn(kIfxReleases), IfxParamName);

}  // namespace

namespace {

// An order-entry mirror: shipment lines keyed on two columns, referring to
// themselves, with a unique column, an index with a descending key column,
// a column check and a named table check.
const char* const kShipLine =
    "CREATE TABLE shipline (ord INTEGER NOT NULL, no INTEGER NOT NULL, item VARCHAR(20) UNIQUE,"
    " qty INTEGER CHECK (qty > 0), parent_no INTEGER, PRIMARY KEY (ord, no),"
    " FOREIGN KEY (ord, parent_no) REFERENCES shipline (ord, no) ON DELETE CASCADE,"
    " CONSTRAINT ck_line CHECK (no < 1000 AND qty < 100));"
    "CREATE INDEX ix_ship_desc ON shipline (qty DESC, item);";

using IfxMirrorTest = IfxTest;

TEST_P(IfxMirrorTest, OrderEntryKeysIndexesReferencesAndChecks)
{
    AddSource(kShipLine);
    AddIfx();
    s_RDBConnCB* conn = Conn();
    CachedCols cols;
    // The added table takes number 103, after customer (101) and orders (102), and the generated
    // names below are built on it.
    s_CSS_IntTbl* ship = FakeTbl(103);
    ship->pTblName = "shipline";
    ship->pCols = cols.Make(5);
    const char* names[] = {"ord", "no", "item", "qty", "parent_no"};
    for (int i = 0; i < 5; ++i)
        ship->pCols->Col[i].pColName = names[i];

    CSS_IdxRec idx{};
    idx.pTbl = ship;
    idx.hIdxHeap = Heap();
    ASSERT_EQ(Vec(conn)->pCssGetIdxRec(conn, &idx), 0) << Edata().Token1;
    // The primary key, the CREATE INDEX and the UNIQUE column give one index each, and the checks
    // below follow the chain in that order.
    ASSERT_EQ(idx.NumIdx, 3);
    const CSS_IdxSet* pk = idx.pIdx;
    EXPECT_STREQ(pk->IndexName, " 103_1004");
    EXPECT_TRUE(pk->IdxPK && pk->SysName && pk->UniqueFlag && pk->DriRel);
    ASSERT_EQ(pk->NumCols, 2);
    EXPECT_STREQ(pk->Col[1].ColName, "no");
    const CSS_IdxSet* desc = pk->pNext;
    EXPECT_STREQ(desc->IndexName, "ix_ship_desc");
    EXPECT_FALSE(desc->UniqueFlag || desc->SysName);
    ASSERT_EQ(desc->NumCols, 2);
    EXPECT_STREQ(desc->Col[0].ColName, "qty");
    EXPECT_EQ(desc->Col[0].Ordering, 'D');
    EXPECT_EQ(desc->Col[1].Ordering, 'A');
    const CSS_IdxSet* unq = desc->pNext;
    EXPECT_TRUE(unq->UnqRel && unq->UniqueFlag);
    const s_Ifx72_IdxRec* ux = IfxIdxRecPart(unq->pIdxDDL->DBMS);
    // The unique constraint's name is not the index name; it is kept in the driver's own part of
    // the index, with a flag that it was generated.
    EXPECT_STREQ(ux->UnqName, "u103_2002");
    EXPECT_EQ(ux->UnqSName, 1);

    CSS_ILCtlRec il{};
    il.pDBA = Dba();
    il.hListHeap = Heap();
    il.ExclType = 4;   // no generated names
    il.InclType = 7;
    ASSERT_EQ(Vec(conn)->pCssGetIdxList(conn, &il), 0) << Edata().Token1;
    // The indexes behind the primary key and the unique column have generated names and drop out,
    // which leaves the one created by name.
    ASSERT_EQ(il.NumRecs, 1);
    EXPECT_STREQ(il.pIdxList->IndexName, "ix_ship_desc");
    EXPECT_STREQ(il.pIdxList->TableName, "shipline");
    EXPECT_EQ(il.pIdxList->Col[0].Ordering, 'D');

    CSS_Cid_RelSet rs{};
    rs.pDBA = Dba();
    rs.pCIDName = "informix";
    rs.hMemHeap = Heap();
    ASSERT_EQ(Vec(conn)->pCssGetRelSet(conn, &rs), 0) << Edata().Token1;
    // One is the mirror's own reference from orders to customer, the other shipline's reference to
    // itself.
    ASSERT_EQ(rs.NumRels, 2);
    const CSS_Cid_RelEnt* toCustomer = rs.pRel;
    const CSS_Cid_RelEnt* self = rs.pRel->pNext;
    EXPECT_STREQ(toCustomer->RelName, "r102_3001");
    EXPECT_FALSE(toCustomer->SysName) << "named after the dependent table, compared by the parent's";
    EXPECT_STREQ(self->RelName, "r103_3002");
    // Here parent and dependent are both table 103, so a name built from the dependent's number
    // also matches the parent's.
    EXPECT_TRUE(self->SysName);
    EXPECT_EQ(self->DeleteRule, 'C');
    EXPECT_STREQ(self->ParDbName, " 103_1004");

    // Feeds what the relationship set returned into the key column request, as the procedure finds
    // the columns by index names and table numbers. The link only points at the names, so the
    // entry has to stay until the call is done.
    s_CSS_Rel_Link link{};
    link.Ivals.DBMS.pParDBName = self->ParDbName;
    link.Ivals.DBMS.pDepDBName = self->DepDbName;
    link.Ivals.DBMS.ParTblIntId = self->ParTblIntId;
    link.Ivals.DBMS.DepTblIntId = self->DepTblIntId;
    CSS_RelConSet cs{};
    cs.pDBA = Dba();
    cs.pPTBL = cs.pDTBL = ship;
    cs.pRLnk = &link;
    cs.hMemHeap = Heap();
    ASSERT_EQ(Vec(conn)->pCssGetConSet(conn, &cs), 0) << Edata().Token1;
    std::vector<std::tuple<int, int, int>> got;
    for (const CSS_Rel_ConEnt* e = cs.pCon; e; e = e->pNext)
        got.emplace_back(e->Type, e->ColIdx, e->ColSeq);
    // The parent's key (ord, no) is columns 1 and 2; the dependent's (ord, parent_no) is 1 and 5,
    // as parent_no is the table's fifth column.
    EXPECT_EQ(got, (std::vector<std::tuple<int, int, int>>{{0, 1, 1}, {0, 2, 2}, {1, 1, 1}, {1, 2, 5}}));
    EXPECT_EQ(cs.NumCols, 2);

    CSS_CheckRec ck{};
    ck.pTbl = ship;
    ck.hChkHeap = Heap();
    ASSERT_EQ(Vec(conn)->pCssGetChkData(conn, &ck), 0) << Edata().Token1;
    // The check written on qty belongs to column 4 and has a generated name; the table check keeps
    // its given name and has column 0. Both texts come without the outer parentheses and with a
    // blank at the end.
    ASSERT_EQ(ck.NumChk, 2);
    EXPECT_STREQ(ck.pChk->Name, "c103_4001");
    EXPECT_TRUE(ck.pChk->SysName && ck.pChk->Column);
    EXPECT_EQ(ck.pChk->ColId, 4);
    EXPECT_STREQ(ck.pChk->pText, "qty > 0 ");
    EXPECT_STREQ(ck.pChk->pNext->Name, "ck_line");
    EXPECT_EQ(ck.pChk->pNext->ColId, 0);
    EXPECT_STREQ(ck.pChk->pNext->pText, "no < 1000 AND qty < 100 ");
}

INSTANTIATE_TEST_SUITE_P(Releases, IfxMirrorTest, ::testing::ValuesIn(kIfxReleases), IfxParamName);

}  // namespace
