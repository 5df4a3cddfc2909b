// Primary keys of the Informix drivers: a table's key (names trimmed, the
// generated name recognised, the state, key columns by their cached
// numbers without their ordering, damaged rows refused), the tables with a
// key and the key's data definition part, on both releases.
#include "ifxfix.h"

namespace {

using IfxPkdTest = IfxTest;
using vymprocs::At;
using vymprocs::Row;

// A CSSGPKD row: constraint number, key count, the key slots, state, key
// and index names.
Row PkdRow(const IfxRelease& r, int32_t cid, int keyCnt, std::vector<int> keys, const char* state,
           const std::string& name)
{
    // The count comes from its own argument, not from keys.size(), so a row can claim more or
    // fewer key columns than its slots hold; the damaged rows use this with 17 and -1.
    Row row{int64_t{cid}, int64_t{keyCnt}};
    // The row has a fixed 16 slots and unused ones hold 0, so {1, 3} becomes 1, 3 and fourteen
    // zeros. A longer list would be cut without notice.
    keys.resize(16, 0);
    for (int k : keys)
        row.push_back(int64_t{k});
    for (const char* s : {"U", "-", state})
        row.push_back(std::string(s));
    // Key and index each come as owner and name. The index name is the key's with a blank in
    // front, so "pk_cust" is paired with " pk_cust", and both are padded to the release's widths.
    for (const std::string& key : {name, " " + name}) {
        row.push_back(Pad("informix", r.Owner));
        row.push_back(Pad(key, r.Name_));
    }
    return row;
}

// Keeps the cached columns beside the record whose table points at them, so that both go out of
// scope together.
struct KeyRequest {
    CachedCols cols;
    CSS_PKRec rec{};
};

TEST_P(IfxPkdTest, KeyNamesStateAndColumns)
{
    AddIfx();
    s_RDBConnCB* conn = Conn();
    // SysName is expected only if the name equals "u", the table number, "_" and the constraint
    // number, compared with case. Table 210 with constraint 41 gives "u210_41"; the same name
    // under table 211 does not match, nor does "U210_41".
    struct Case {
        const char* what;
        int32_t tid, cid;
        const char* name;
        const char* state;
        std::vector<int> keys;
        bool sysName, enabled;
        std::vector<std::string> cols;
    } cases[] = {
        {"generated name", 210, 41, "u210_41", "E", {1, 3}, true, true, {"c1", "c3"}},
        {"generated name of another table", 211, 41, "u210_41", "E", {2}, false, true, {"c2"}},
        {"case differs", 210, 41, "U210_41", "E", {2}, false, true, {"c2"}},
        {"disabled", 210, 7, "pk_cust", "D", {1}, false, false, {"c1"}},
        {"descending column", 210, 7, "pk_cust", "E", {-2, 1}, false, true, {"c2", "c1"}},
    };
    for (const Case& k : cases) {
        vymprocs::Reset();
        vymprocs::Script("IFX", Proc("CSSGPKD"), {},
                         {PkdRow(Rel(), k.cid, static_cast<int>(k.keys.size()), k.keys, k.state, k.name)});
        KeyRequest q;
        q.rec.pTbl = FakeTbl(k.tid);
        // Key slots count from 1 into these three columns: 3 picks Col[2], "c3". A negative slot
        // marks a descending column and picks by its magnitude, so {-2, 1} yields c2, c1 and the
        // ordering is dropped.
        q.rec.pTbl->pCols = q.cols.Make(3);
        const char* names[] = {"c1", "c2", "c3"};
        for (int i = 0; i < 3; ++i)
            q.rec.pTbl->pCols->Col[i].pColName = names[i];
        ASSERT_EQ(Vec(conn)->pCssGetPKDRec(conn, &q.rec), 0) << k.what << " " << Edata().Token1;
        EXPECT_EQ(q.rec.DBMSId, k.cid) << k.what;
        EXPECT_STREQ(q.rec.Name, k.name) << k.what;
        EXPECT_STREQ(q.rec.Owner, "informix") << k.what;
        EXPECT_STREQ(q.rec.IOwner, "informix") << k.what;
        // Only the padding at the end is trimmed. The leading blank belongs to the index name and
        // has to survive.
        EXPECT_EQ(std::string(q.rec.IName), std::string(" ") + k.name) << k.what;
        EXPECT_EQ(q.rec.SysName, k.sysName) << k.what;
        EXPECT_EQ(q.rec.Enabled, k.enabled) << k.what;
        EXPECT_EQ(q.rec.ObjState, k.state[0]) << k.what;
        // This has to be an ASSERT, as the loop below reads as many names as the case expects.
        ASSERT_EQ(q.rec.NumCols, static_cast<int16_t>(k.cols.size())) << k.what;
        for (size_t i = 0; i < k.cols.size(); ++i)
            EXPECT_EQ(q.rec.ColName[i], k.cols[i]) << k.what;
    }
}

TEST_P(IfxPkdTest, NoKeyIsNotFoundWithoutAnException)
{
    AddIfx();
    s_RDBConnCB* conn = Conn();
    VymTrcCapture(1);
    Fresh();
    // The count is compared with its value before the call, so that errors logged earlier do not
    // matter; a missing key must add none.
    int before = VymSysErrCount();
    KeyRequest q;
    q.rec.pTbl = FakeTbl(100);
    vymprocs::Script("IFX", Proc("CSSGPKD"), {}, {});
    EXPECT_EQ(Vec(conn)->pCssGetPKDRec(conn, &q.rec), CSSERR_CACHENOTFND);
    EXPECT_STREQ(Edata().Token1, "DBAlias=IFX Cid=informix,Tbl=customer");
    // The capture switched on above is what gives this zero its meaning: the not found return must
    // leave no exception entry in the trace.
    EXPECT_EQ(Traced("EXCP", Fn("GPKd")), 0);
    EXPECT_EQ(VymSysErrCount(), before);
    EXPECT_EQ(Count("close"), 1);
}

// A fault at the open or the first fetch is the caller's to see: never
// taken for a table without a key.
TEST_P(IfxPkdTest, FaultsArePassedOnNotTakenForNoKey)
{
    AddIfx();
    s_RDBConnCB* conn = Conn();
    for (At at : {At::Open, At::Fetch}) {
        vymprocs::Reset();
        vymprocs::InjectFault({Proc("CSSGPKD"), 1, at, 1, 7500});
        Fresh();
        KeyRequest q;
        q.rec.pTbl = FakeTbl(100);
        EXPECT_EQ(Vec(conn)->pCssGetPKDRec(conn, &q.rec), 7500);
        // A failed open leaves no cursor to close, while a failed fetch leaves one that must be
        // closed exactly once.
        EXPECT_EQ(Count("close"), at == At::Open ? 0 : 1);
    }
}

// A row naming more key columns than it holds, or a column the table does
// not have, is refused naming the key: never read past the record or the
// cached columns.
TEST_P(IfxPkdTest, DamagedKeysAreRefused)
{
    AddIfx();
    s_RDBConnCB* conn = Conn();
    // Each case sits just outside a limit: 17 is one more than the 16 slots, and 4 one more than
    // the three cached columns. A 0 is harmless padding beyond the count but damage within it, as
    // in {1, 0} with count 2. The token keeps the sign, so -4 is reported as -4 though its
    // magnitude is what is out of range.
    struct Case {
        const char* what;
        int keyCnt;
        std::vector<int> keys;
        const char* token;
    } cases[] = {
        {"17 key columns", 17, {1}, "KeyCnt=17 pk_cust"},
        {"negative count", -1, {1}, "KeyCnt=-1 pk_cust"},
        {"column 0", 2, {1, 0}, "Key=0 pk_cust"},
        {"beyond the cached columns", 1, {4}, "Key=4 pk_cust"},
        {"descending beyond them", 1, {-4}, "Key=-4 pk_cust"},
    };
    for (const Case& k : cases) {
        vymprocs::Reset();
        vymprocs::Script("IFX", Proc("CSSGPKD"), {}, {PkdRow(Rel(), 7, k.keyCnt, k.keys, "E", "pk_cust")});
        Fresh();
        KeyRequest q;
        q.rec.pTbl = FakeTbl(100);
        q.rec.pTbl->pCols = q.cols.Make(3);
        for (int i = 0; i < 3; ++i)
            q.rec.pTbl->pCols->Col[i].pColName = "c";
        // The return code says only that the call failed; the cause is in ExtCode, and the token
        // holds the offending value and the key's name.
        EXPECT_EQ(Vec(conn)->pCssGetPKDRec(conn, &q.rec), KQT_FAILED) << k.what;
        EXPECT_EQ(Edata().ExtCode, CSSERR_CTLBLKFAIL) << k.what;
        EXPECT_STREQ(Edata().Token1, k.token) << k.what;
    }
}

TEST_P(IfxPkdTest, KeyListTrimsCutsAndCounts)
{
    AddIfx();
    s_RDBConnCB* conn = Conn();
    const int O = Rel().Owner, N = Rel().Name_;
    vymprocs::Script("IFX", Proc("CSSLPKD"), {},
                     {Row{Pad("informix", O), Pad("customer", N)}, Row{Pad("informix", O), Pad("orders", N)}});
    CSS_PLCtlRec req{};
    req.pDBA = Dba();
    req.hListHeap = Heap();
    req.SelMode = 3;
    // The pattern has to be longer than the owner field of each release, or nothing would be cut
    // and the checks on the log below would prove nothing.
    std::string longCid(40, 'x');
    std::snprintf(req.CidName, sizeof req.CidName, "%s", longCid.c_str());
    // The doubled sign is printf's escape, so the pattern stored is a single "%".
    std::snprintf(req.TblName, sizeof req.TblName, "%%");
    ASSERT_EQ(Vec(conn)->pCssGetPKDList(conn, &req), 0) << Edata().Token1;
    ASSERT_EQ(req.NumRecs, 2);
    EXPECT_STREQ(req.pPkList->CreatorID, "informix");
    EXPECT_STREQ(req.pPkList->TableName, "customer");
    EXPECT_EQ(req.pPkList->Type, 'D');
    EXPECT_STREQ(req.pPkList->pNext->TableName, "orders");
    EXPECT_EQ(req.pPkList->pNext->pNext, nullptr);
    // The loop keeps the detail of the last open, which shows the arguments as the procedure
    // received them.
    std::string detail;
    for (const vymprocs::LogEntry& e : vymprocs::Log())
        if (e.what == "open")
            detail = e.detail;
    // The quotes on both sides pin the length to exactly Owner letters; the next check rules out a
    // longer run anywhere in the call.
    EXPECT_NE(detail.find("'" + std::string(static_cast<size_t>(O), 'x') + "'"), std::string::npos) << detail;
    EXPECT_EQ(detail.find(std::string(static_cast<size_t>(O) + 1, 'x')), std::string::npos) << detail;
}

TEST_P(IfxPkdTest, KeyListEmptyOrUnallocatable)
{
    AddIfx();
    s_RDBConnCB* conn = Conn();
    VymTrcCapture(1);
    CSS_PLCtlRec req{};
    req.pDBA = Dba();
    req.hListHeap = Heap();
    std::snprintf(req.CidName, sizeof req.CidName, "informix");
    std::snprintf(req.TblName, sizeof req.TblName, "none");
    vymprocs::Script("IFX", Proc("CSSLPKD"), {}, {});
    EXPECT_EQ(Vec(conn)->pCssGetPKDList(conn, &req), CSSERR_CACHENOTFND);
    EXPECT_STREQ(Edata().Token1, "informix.none");
    EXPECT_EQ(Traced("EXCP", Fn("PLst")), 0);
    vymprocs::Reset();
    vymprocs::Script("IFX", Proc("CSSLPKD"), {}, {Row{Pad("informix", Rel().Owner), Pad("t", Rel().Name_)}});
    Fresh();
    // The row is fetched but its list element cannot be allocated, so the call fails with the
    // cursor still open. It must be closed all the same, and the element not counted.
    VymFaultSet("MemHeapAllocEntry", 1);
    EXPECT_EQ(Vec(conn)->pCssGetPKDList(conn, &req), KQT_FAILED);
    // Cleared before the checks, so that the fault cannot reach a later allocation.
    VymFaultClearAll();
    EXPECT_EQ(Edata().ExtCode, CSSERR_CTLBLKFAIL);
    EXPECT_STREQ(Edata().Token1, "PkdEle informix.none");
    EXPECT_EQ(req.NumRecs, 0);
    EXPECT_EQ(Count("close"), 1);
}

TEST_P(IfxPkdTest, DataDefinitionKeyGetsOwnerAndState)
{
    AddIfx();
    s_RDBConnCB* conn = Conn();
    // The owner in the driver's part is taken from the key's creator name, and the state letter is
    // passed through unchanged.
    s_CSSIntPK pk{};
    pk.pCidName = "informix";
    pk.pName = "pk_cust";
    pk.ObjState = 'D';
    s_CSSDDL_PriKey d{};
    ASSERT_EQ(Vec(conn)->pCssDdlPKDProc(&pk, &d, 0), 0);
    const s_Informix72_Pkd* x = IfxDdlPkd(d.DbmsData);
    EXPECT_STREQ(x->pOwner, "informix");
    EXPECT_EQ(x->ObjState, 'D');
}

// The mirror's key: customer (table 101) keyed on id, its generated names;
// orders (102) has none.
TEST_P(IfxPkdTest, MirrorKeyOfCustomer)
{
    AddIfx();
    s_RDBConnCB* conn = Conn();
    KeyRequest q;
    q.rec.pTbl = FakeTbl(101);
    q.rec.pTbl->pCols = q.cols.Make(6);
    const char* names[] = {"id", "name", "code", "rating", "note", "since"};
    for (int i = 0; i < 6; ++i)
        q.rec.pTbl->pCols->Col[i].pColName = names[i];
    ASSERT_EQ(Vec(conn)->pCssGetPKDRec(conn, &q.rec), 0) << Edata().Token1;
    // Constraint 1002 on table 101 gives the key name "u101_1002"; the index name has a blank
    // where the key has its "u".
    EXPECT_EQ(q.rec.DBMSId, 1002);
    EXPECT_STREQ(q.rec.Name, "u101_1002");
    EXPECT_STREQ(q.rec.IName, " 101_1002");
    EXPECT_TRUE(q.rec.SysName);
    EXPECT_TRUE(q.rec.Enabled);
    ASSERT_EQ(q.rec.NumCols, 1);
    EXPECT_STREQ(q.rec.ColName[0], "id");
    KeyRequest none;
    // This table gets no cached columns: with no key row there is no slot to look up in them.
    none.rec.pTbl = FakeTbl(102);
    EXPECT_EQ(Vec(conn)->pCssGetPKDRec(conn, &none.rec), CSSERR_CACHENOTFND);
    CSS_PLCtlRec req{};
    req.pDBA = Dba();
    req.hListHeap = Heap();
    req.SelMode = 3;
    std::snprintf(req.CidName, sizeof req.CidName, "%%");
    std::snprintf(req.TblName, sizeof req.TblName, "%%");
    ASSERT_EQ(Vec(conn)->pCssGetPKDList(conn, &req), 0) << Edata().Token1;
    // Both patterns match everything, so the single element shows that tables without a key are
    // left out.
    ASSERT_EQ(req.NumRecs, 1);
    EXPECT_STREQ(req.pPkList->TableName, "customer");
}

// Each test runs once per release, which is why widths come from Rel() and are never written as
// numbers.
INSTANTIATE_TEST_SUITE_P(Releases, IfxPkdTest, ::testing::ValuesIn(kIfxReleases), IfxParamName);

}  // namespace
