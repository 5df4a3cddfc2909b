// test_db2key - the DB2 UDB driver's primary key operations over the mirror:
// a table's key columns in key order and its name with alternate data, the
// tables with a key by exact and pattern names, the internalise hook.
#include "db2drv.h"
#include "vymtest.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Fixture for the key reader, the key list and the internalise hook. Key and KeyList build a
// request record with known contents, call the driver and hand back its return code, so a test can
// tell what the driver wrote from what it left alone. The thread's CSS block is pointed at tb
// while a test runs, which lets a test ask for alternate data by setting tb.AltDataReq before
// calling Key.
class Db2Key : public Db2Tbl {
protected:
    void SetUp() override
    {
        Db2Tbl::SetUp();
        td = env->EnvGetTLS();
        was = td->pCssTb;
        td->pCssTb = &tb;
    }
    void TearDown() override
    {
        // Put back before the base tears down, since tb is a member of this fixture and the thread
        // would otherwise keep a pointer into a destroyed object.
        td->pCssTb = was;
        Db2Tbl::TearDown();
    }
    // Presets Name and ColName[2] so that a value the driver does not set shows up unchanged. The
    // table descriptor is a member, not a local, because k->pTbl still points at it after the
    // return.
    int16_t Key(const char* table, CSS_PKRec* k)
    {
        tbl = s_CSS_IntTbl{};
        tbl.pCID = &cid;
        tbl.pTblName = table;
        std::memset(k, 0, sizeof *k);
        k->pTbl = &tbl;
        std::snprintf(k->Name, sizeof k->Name, "preset");
        std::snprintf(k->ColName[2], sizeof k->ColName[2], "kept");
        return Db2GPKd(conn, k);
    }
    int16_t KeyList(const char* cidName, const char* table, CSS_PLCtlRec* l)
    {
        *l = CSS_PLCtlRec{};
        l->hListHeap = heap;
        // Bit 1 marks a pattern in the creator, bit 2 one in the table name: "A_C" with "Lines"
        // gives 1, "ABC" with "%" gives 2, "%" with "O%" gives 3. An underscore counts as a
        // pattern just as a percent sign does.
        l->SelMode = static_cast<int16_t>((std::strpbrk(cidName, "%_") ? 1 : 0) + (std::strpbrk(table, "%_") ? 2 : 0));
        std::snprintf(l->CidName, sizeof l->CidName, "%s", cidName);
        std::snprintf(l->TblName, sizeof l->TblName, "%s", table);
        return Db2PLst(conn, l);
    }
    static std::vector<std::string> Names(const CSS_PLCtlRec& l)
    {
        std::vector<std::string> out;
        for (s_CSSPKList* e = l.pPkList; e; e = e->pNext)
            out.push_back(std::string(e->CreatorID) + "." + e->TableName + ":" + static_cast<char>(e->Type));
        return out;
    }
    CSS_ThrdBlk tb{};
    ENV_ThrdDesc* td = nullptr;
    void* was = nullptr;
    s_CSS_IntTbl tbl{};
};

TEST_F(Db2Key, KeyColumnsInKeyOrderAndTheNameOnlyWithAlternateData)
{
    CSS_PKRec k;
    ASSERT_EQ(Key("Lines", &k), 0) << Edata().Token1;
    ASSERT_EQ(k.NumCols, 2);
    EXPECT_STREQ(k.ColName[0], "OrderId");
    EXPECT_STREQ(k.ColName[1], "LineNo");
    EXPECT_STREQ(k.ColName[2], "kept");
    EXPECT_STREQ(k.Name, "preset");   // no alternate data: section 14 never runs
    EXPECT_EQ(Statements(14), 0);

    tb.AltDataReq = 1;
    ASSERT_EQ(Key("Orders", &k), 0) << Edata().Token1;
    EXPECT_EQ(k.NumCols, 1);
    EXPECT_STREQ(k.ColName[0], "Id");
    EXPECT_EQ(std::string(k.Name).substr(0, 5), "SYS_C");   // the index the mirror gives a rowid key
    // SYS_C does not start with SQL, so the name does not count as a system name.
    EXPECT_EQ(k.SysName, 0);
}

TEST_F(Db2Key, SysNameFromTheSqlPrefixAndAMissingNameLeavesThePreset)
{
    using V = vymdb2rt::Value;
    tb.AltDataReq = 1;
    struct Case {
        std::vector<vymprocs::Row> rows;
        const char* name;
        int sys;
    } cases[] = {{{{V{std::string("SQL020614")}}}, "SQL020614", 1},
                 {{{V{std::string("ORDKEY")}}}, "ORDKEY", 0},
                 {{}, "preset", 0}};
    for (Case& c : cases) {
        vymdb2rt::Reset();
        vymdb2rt::Script("RU0R2530", 14, {}, c.rows);
        if (c.rows.empty())   // no row: a script that answers none
            vymdb2rt::Script("RU0R2530", 14, {"nobody"}, {{V{std::string("x")}}});
        CSS_PKRec k;
        k.SysName = 1;
        ASSERT_EQ(Key("Orders", &k), 0) << Edata().Token1;
        EXPECT_STREQ(k.Name, c.name);
        EXPECT_EQ(int{k.SysName}, c.sys) << c.name;
    }
}

TEST_F(Db2Key, NoKeyAnswers7071AndTheSixtyFifthColumnFails)
{
    CSS_PKRec k;
    EXPECT_EQ(Key("BigOrders", &k), DB2_NOT_FOUND);
    EXPECT_STREQ(Edata().Token1, "Cid=ABC,Tbl=BigOrders");
    EXPECT_EQ(k.NumCols, 0);

    using V = vymdb2rt::Value;
    std::vector<vymprocs::Row> rows;
    // Rows of column name and key position. ColName has room for 64, so row 65 must fail with a
    // storage error rather than be dropped or written past the array.
    for (int i = 1; i <= 65; ++i)
        rows.push_back({V{"C" + std::to_string(i)}, V{int64_t{i}}});
    vymdb2rt::Script("RU0R2530", 13, {}, rows);
    EXPECT_EQ(Key("Orders", &k), -1);
    EXPECT_EQ(Edata().ExtCode, DB2_NO_STORAGE);
    EXPECT_STREQ(Edata().Token1, "ColName");
    // One row fewer is exactly full: C64 lands in ColName[63] and the call succeeds.
    rows.pop_back();
    vymdb2rt::Reset();
    vymdb2rt::Script("RU0R2530", 13, {}, rows);
    ASSERT_EQ(Key("Orders", &k), 0) << Edata().Token1;
    EXPECT_EQ(k.NumCols, 64);
    EXPECT_STREQ(k.ColName[63], "C64");

    vymdb2rt::Reset();
    vymdb2rt::Script("RU0R2530", 13, {}, {{V{std::string(31, 'L')}, V{int64_t{1}}}});   // cut at 30
    EXPECT_EQ(Key("Orders", &k), -1);
    EXPECT_STREQ(Edata().Token1, "ColName");
}

TEST_F(Db2Key, FetchFaultIsADbmsErrorAndTheNextCallReadsAnew)
{
    // SQLCODE -911 with SQLSTATE 40001 is DB2's rollback after a deadlock or timeout.
    vymdb2rt::InjectFault({"RU0R2530", 13, SQLRT_FETCH, 2, -911, "40001"});
    CSS_PKRec k;
    EXPECT_EQ(Key("Lines", &k), DB2_DBMS_ERROR);
    EXPECT_STREQ(Edata().Token1, "SQL Error=-911");
    // Ends the failed unit of work before the retry, which must then deliver both key columns from
    // the start.
    rdb->RDBCommitConn(td, conn);
    ASSERT_EQ(Key("Lines", &k), 0) << Edata().Token1;
    EXPECT_EQ(k.NumCols, 2);
}

TEST_F(Db2Key, ListByExactAndPatternNamesWithPaddedCreator)
{
    struct Case {
        const char* cid;
        const char* table;
        int section;
        std::vector<std::string> names;
    } cases[] = {
        {"ABC", "Lines", 23, {"ABC.Lines:D"}},
        {"A_C", "Lines", 24, {"ABC.Lines:D"}},   // '_' is padded too
        {"ABC", "%", 25, {"ABC.Lines:D", "ABC.Orders:D"}},
        {"%", "O%", 26, {"ABC.Orders:D"}},
    };
    for (const Case& c : cases) {
        vymdb2rt::Reset();
        CSS_PLCtlRec l;
        ASSERT_EQ(KeyList(c.cid, c.table, &l), 0) << c.cid << "." << c.table << " " << Edata().Token1;
        EXPECT_EQ(Names(l), c.names) << c.cid << "." << c.table;
        EXPECT_EQ(l.NumRecs, static_cast<int32_t>(c.names.size()));
        // Beyond one fetch per row there are three more statements: the open, the fetch that meets
        // the end and the close. Two keys thus make 5.
        EXPECT_EQ(Statements(c.section), static_cast<int>(c.names.size()) + 3) << c.section;   // open, fetches, close
    }
    CSS_PLCtlRec l;
    EXPECT_EQ(KeyList("ABC", "BigOrders", &l), DB2_NOT_FOUND);
    // The list reports the creator padded to 8, whereas the single key request reports it
    // unpadded.
    EXPECT_STREQ(Edata().Token1, "Cid=ABC     ,Tbl=BigOrders");
    // A mode outside 0 to 3 has no query and must be refused before a statement is run, hence the
    // empty log below.
    l.SelMode = 7;
    vymdb2rt::Reset();
    EXPECT_EQ(Db2PLst(conn, &l), CSSERR_INFO_UNAVAIL);
    EXPECT_TRUE(vymdb2rt::Log().empty());
}

TEST_F(Db2Key, InternaliseTakesTheTablesKeyNameInPhaseOne)
{
    s_CSS_IntTbl t{};
    CSS_SetPKRec set{};
    set.pTbl = &t;
    s_CSSIntPK key{};
    key.pName = "old";
    // Starts at 1 so that the steps below can show both outcomes: a null key name leaves the flag,
    // ORDKEY clears it.
    key.SysName = 1;
    EXPECT_EQ(Db2IntPKD(&key, &set, 0), 0);
    EXPECT_STREQ(key.pName, "old");
    EXPECT_EQ(Db2IntPKD(&key, &set, 1), 0);   // the table has none: null, SysName kept
    EXPECT_EQ(key.pName, nullptr);
    EXPECT_EQ(key.SysName, 1);
    Db2Aux(&t.DBMSAuxData)->pPKeyName = "ORDKEY";
    EXPECT_EQ(Db2IntPKD(&key, &set, 1), 0);
    EXPECT_STREQ(key.pName, "ORDKEY");
    EXPECT_EQ(key.SysName, 0);
    // The SQL prefix marks a generated name, which sets the flag again.
    Db2Aux(&t.DBMSAuxData)->pPKeyName = "SQL1";
    EXPECT_EQ(Db2IntPKD(&key, &set, 1), 0);
    EXPECT_EQ(key.SysName, 1);
}

}  // namespace
