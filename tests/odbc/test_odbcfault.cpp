// test_odbcfault - the ODBC catalog driver when ODBC calls fail: the
// diagnostics in the thread's RDB_ThrdBlk, 7500, statements dropped on every
// exit, nothing wrong left in the cache; element allocation failures; keys
// and indexes of more columns than the records hold; extract's rows when
// the driver says it cut a value.
#include "odbcfix.h"
#include "xfm/xfmext.h"

#include <sql.h>
#include <sqlext.h>

namespace {

class OdbcFault : public OdbcTest {
protected:
    // The diagnostics the driver left in the thread block.
    const s_DBMS_GenericErr& DbErr() { return RdbTb()->dberr; }
    const s_ODBC_ErrInfo& OdbcErr() { return RdbTb()->db.odbc; }
    // Column load of a cached table through the member.
    int16_t LoadColumns(const char* table, CSS_ColRec* req)
    {
        *req = CSS_ColRec{};
        req->pTbl = CachedTbl(table);
        req->hColHeap = Heap();
        return Vec()->pCssGetColRec(CtlgConn(), req);
    }
};

INSTANTIATE_TEST_SUITE_P(Backends, OdbcFault, ::testing::Values("sqlite", "pg"), BackendName);

// A failing SQLSetStmtOption: 7500, its name and the driver's diagnostic in
// RDB_ThrdBlk, the statement dropped; the table is not cached as missing.
TEST_P(OdbcFault, FailingStatementOptionIsReported)
{
    CtlgConn();
    OdbcShimReset();
    OdbcShimFail("SQLSetStmtOption", 1);
    RDB_TblDef def{};
    EXPECT_EQ(css->pCSSGetTblHandle("ODB", Cid(), "orders", &def), RDB_DBMS_ERROR);
    EXPECT_EQ(DbErr().ErrPresent, 1);
    EXPECT_EQ(DbErr().DBMSType, DBMS_ODBC);
    EXPECT_EQ(DbErr().NonFatalCode, -1);
    EXPECT_STREQ(DbErr().FuncName, "SQLSetStmtOption");
    EXPECT_GE(OdbcErr().NumErrs, 1);
    EXPECT_EQ(std::strlen(OdbcErr().SQLState[0]), 5u) << OdbcErr().MsgText[0];
    EXPECT_NE(OdbcErr().MsgText[0][0], '\0');
    EXPECT_EQ(OdbcShimAllocs(), 1);
    EXPECT_EQ(OdbcShimDrops(), 1);
    // Nothing was cached: the next request reads the catalog again and finds it.
    EXPECT_EQ(css->pCSSGetTblHandle("ODB", Cid(), "orders", &def), 0) << td->Edata.Token1;
    EXPECT_EQ(def.Type, 'T');
}

// A database error in the middle of reading the columns: 7500 with the
// fetch's diagnostic; the elements read so far stay in the heap only, the
// request's count is not written; the next load reads every column.
TEST_P(OdbcFault, FetchFailingMidReadGives7500)
{
    CtlgConn();
    CachedTbl("customers");
    OdbcShimReset();
    OdbcShimFail("SQLFetch", 3);
    CSS_ColRec req{};
    EXPECT_EQ(LoadColumns("customers", &req), RDB_DBMS_ERROR);
    EXPECT_EQ(req.NumCols, 0);
    EXPECT_STREQ(DbErr().FuncName, "SQLFetch");
    EXPECT_EQ(DbErr().ErrPresent, 1);
    EXPECT_NE(OdbcErr().MsgText[0][0], '\0');
    EXPECT_EQ(td->Edata.RetCode, RDB_DBMS_ERROR);
    EXPECT_EQ(OdbcShimAllocs(), OdbcShimDrops());
    ASSERT_EQ(LoadColumns("customers", &req), 0);
    EXPECT_EQ(req.NumCols, 5);
}

// A failure in the middle of a table list: 7500, and the list afterwards whole.
TEST_P(OdbcFault, ListFailingMidReadGives7500)
{
    CtlgConn();
    s_CSSTblList* list = nullptr;
    KQT_HRTN h = 0;
    OdbcShimReset();
    OdbcShimFail("SQLFetch", 4);
    EXPECT_EQ(css->pCSSTblList("ODB", Pg() ? Cid() : "%", "%", 0xF, 0, &list, &h), RDB_DBMS_ERROR);
    EXPECT_STREQ(DbErr().FuncName, "SQLFetch");
    EXPECT_EQ(OdbcShimAllocs(), OdbcShimDrops());
    ASSERT_EQ(css->pCSSTblList("ODB", Pg() ? Cid() : "%", "%", 0xF, 0, &list, &h), 0);
    int n = 0;
    for (const s_CSSTblList* e = list; e; e = e->pNext)
        ++n;
    EXPECT_EQ(n, 12);
    rdb->RDBFreeMem(h);
}

// A statement allocated with SQL_SUCCESS_WITH_INFO fails the member, and is
// dropped with it: no statement outlives the call.
TEST_P(OdbcFault, StatementAllocatedWithInfoIsDropped)
{
    CSS_ColRec req{};
    CachedTbl("items");
    OdbcShimReset();
    OdbcShimAllocInfo(1);
    EXPECT_EQ(LoadColumns("items", &req), RDB_DBMS_ERROR);
    EXPECT_EQ(td->Edata.RetCode, RDB_DBMS_ERROR);
    EXPECT_EQ(OdbcShimAllocs(), 1);
    EXPECT_EQ(OdbcShimDrops(), 1);
    // The next load reads every column.
    ASSERT_EQ(LoadColumns("items", &req), 0);
    EXPECT_EQ(req.NumCols, 5);
}

// A drop answered with SQL_SUCCESS_WITH_INFO fails the member, but the
// statement is gone: the failure tail does not drop it again.
TEST_P(OdbcFault, StatementDroppedWithInfoIsNotDroppedTwice)
{
    CSS_ColRec req{};
    CachedTbl("items");
    OdbcShimReset();
    OdbcShimDropInfo(1);
    EXPECT_EQ(LoadColumns("items", &req), RDB_DBMS_ERROR);
    EXPECT_EQ(OdbcShimAllocs(), 1);
    EXPECT_EQ(OdbcShimDrops(), 1);
}

// Sizes the driver gives out of range: no column gets a negative length or
// precision; what cannot be described is refused with 7001 naming the field
// and the column, and nothing of the table's columns is taken. On
// PostgreSQL a NUMERIC's sizes are its type modifier's (column 25, which
// SQLite's driver has not), forged along.
TEST_P(OdbcFault, ColumnSizesFromTheDriverOutOfRange)
{
    struct Case {
        const char* What;
        const char* Col;
        std::vector<std::pair<int, long>> Forged;   // result column, value
        const char* Refused;                        // null: taken
        int Len, Precision;
        const char* PgRefused = nullptr;            // PostgreSQL's refusal where it differs (its sizes:
                                                    // the type modifier's)
    };
    constexpr long kTypMod = 25;
    const Case cases[] = {
        {"BIGINT of the largest precision", "weight", {{5, SQL_BIGINT}, {7, INT32_MAX}}, nullptr, 32767, 0},
        {"DECIMAL of the largest 16-bit precision", "price", {{5, SQL_DECIMAL}, {7, 32767}, {9, 2}, {kTypMod, 32767L << 16 | 2}},
         nullptr, 32767, 32767, "PRECISION=32767 Col=price: past 127"},
        // PostgreSQL's numeric(300,2): a description keeps a byte of digits.
        {"NUMERIC past a byte of digits", "price", {{5, SQL_DECIMAL}, {7, 10}, {9, 2}, {kTypMod, 300L << 16 | 2}},
         nullptr, 12, 10, "PRECISION=300 Col=price: past 127"},
        // (a SQLite column's declared size is its type's, not the driver's)
        {"negative BUFFER_LENGTH", "weight", {{8, -4}}, "BUFFER_LENGTH=-4 Col=weight", 0, 0},
        {"negative COLUMN_SIZE of a BIGINT", "weight", {{5, SQL_BIGINT}, {7, -5}}, "COLUMN_SIZE=-5 Col=weight", 0, 0},
        // 40000 in the modifier's 16 bits of precision makes it negative.
        {"DECIMAL precision past 16 bits", "price", {{5, SQL_DECIMAL}, {7, 40000}, {kTypMod, -1673527296L}},
         "COLUMN_SIZE=40000 Col=price", 0, 0, "TYPMOD=-1673527296 Col=price"},
        {"negative DECIMAL_DIGITS", "price", {{5, SQL_DECIMAL}, {7, 10}, {9, -2}, {kTypMod, 10L << 16 | 0x7fe}},
         "DECIMAL_DIGITS=-2 Col=price", 0, 0, "SCALE=-2 Col=price: negative"},
    };
    CachedTbl("items");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        OdbcShimReset();
        for (const auto& [col, value] : c.Forged)
            OdbcShimForge(c.Col, col, value);
        CSS_ColRec req{};
        const int16_t rc = LoadColumns("items", &req);
        EXPECT_EQ(OdbcShimAllocs(), OdbcShimDrops());
        const char* refused = GetParam() == std::string("pg") && c.PgRefused ? c.PgRefused : c.Refused;
        if (refused) {
            EXPECT_EQ(rc, KQT_FAILED);
            EXPECT_EQ(td->Edata.ExtCode, CSSERR_INVALID_HANDLE);
            EXPECT_STREQ(td->Edata.Token1, refused);
            EXPECT_STREQ(VymLastSysErrTitle(), "BaseCols Failure");
            EXPECT_EQ(req.NumCols, 0);
            continue;
        }
        ASSERT_EQ(rc, 0) << td->Edata.Token1;
        const CSS_ColEle* e = req.pCols;
        while (e && std::string(e->ColName) != c.Col)
            e = e->pNext;
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->Len, c.Len);
        EXPECT_EQ(e->Precision, c.Precision);
    }
}

// At most 8 diagnostic records are read; none at all leaves no stale error.
TEST_P(OdbcFault, DiagnosticRecords)
{
    CSS_ColRec req{};
    CachedTbl("items");
    OdbcShimFail("SQLSetStmtOption", 1);
    OdbcShimScriptErrors(12);
    EXPECT_EQ(LoadColumns("items", &req), RDB_DBMS_ERROR);
    EXPECT_EQ(OdbcErr().NumErrs, 8);
    EXPECT_STREQ(OdbcErr().SQLState[0], "HY012");
    EXPECT_STREQ(OdbcErr().SQLState[7], "HY005");
    EXPECT_EQ(OdbcErr().NativeError[7], 5);
    EXPECT_STREQ(OdbcErr().MsgText[7], "scripted diagnostic 5");

    // SQLError finds nothing: still 7500, but no DBMS error of an earlier call.
    OdbcShimFail("SQLSetStmtOption", 1);
    OdbcShimScriptErrors(0);
    EXPECT_EQ(LoadColumns("items", &req), RDB_DBMS_ERROR);
    EXPECT_EQ(DbErr().ErrPresent, 0);
}

// Every member that allocates a statement drops it on every exit.
TEST_P(OdbcFault, StatementsDroppedOnEveryExit)
{
    CSS_ColRec req{};
    CachedTbl("orders");
    CachedTbl("zzxq");
    OdbcShimReset();
    EXPECT_EQ(LoadColumns("orders", &req), 0);                     // success
    CSS_TLCtlRec list{};
    list.hListHeap = Heap();
    std::snprintf(list.CidName, sizeof list.CidName, "%%");
    std::snprintf(list.TblName, sizeof list.TblName, "nothing%%");
    EXPECT_EQ(Vec()->pCssGetTblList(CtlgConn(), &list), CSSERR_CACHENOTFND);   // not found, two statements
    CSS_IdxRec idx{};
    idx.pTbl = CachedTbl("zzxq");
    idx.hIdxHeap = Heap();
    EXPECT_EQ(Vec()->pCssGetIdxRec(CtlgConn(), &idx), CSSERR_CACHENOTFND);
    OdbcShimFail("SQLFetch", 1);
    EXPECT_EQ(LoadColumns("orders", &req), RDB_DBMS_ERROR);      // failure
    EXPECT_EQ(OdbcShimAllocs(), 5);
    EXPECT_EQ(OdbcShimDrops(), 5);
}

// A list element not allocated: -1 with 7060,
// and the failure reported under the member's title.
TEST_P(OdbcFault, ElementNotAllocated)
{
    CtlgConn();
    CSS_TLCtlRec list{};
    list.hListHeap = Heap();
    std::snprintf(list.CidName, sizeof list.CidName, "%%");
    std::snprintf(list.TblName, sizeof list.TblName, "order%%");
    int reports = VymSysErrCount();
    VymFaultSet("MemHeapAllocEntry", 1);
    EXPECT_EQ(Vec()->pCssGetTblList(CtlgConn(), &list), KQT_FAILED);
    EXPECT_EQ(td->Edata.ExtCode, CSSERR_CTLBLKFAIL);
    EXPECT_STREQ(td->Edata.Token1, "GetColEle Cid=%,Tbl=order%");
    EXPECT_EQ(VymSysErrCount(), reports + 1);
    EXPECT_STREQ(VymLastSysErrTitle(), "TblList Failure");
    EXPECT_EQ(list.NumRecs, 0);
}

// Keys and indexes of more than the 64 columns the records hold are refused,
// never written past them (SQLite: PostgreSQL takes at most 32 key columns).
TEST_P(OdbcFault, MoreThan64KeyColumnsRefused)
{
    if (Pg())
        GTEST_SKIP() << "PostgreSQL keys hold at most 32 columns";
    std::string cols, key;
    for (int i = 1; i <= 66; ++i) {
        cols += (i > 1 ? ", c" : "c") + std::to_string(i) + " INTEGER";
        if (i <= 65)
            key += (i > 1 ? ", c" : "c") + std::to_string(i);
    }
    s_RDBConnCB* conn = nullptr;
    ASSERT_EQ(rdb->RDBGethConn("ODB", &conn), 0);
    ASSERT_TRUE(Exec(conn, "CREATE TABLE wide (" + cols + ", PRIMARY KEY (" + key + "))"));
    ASSERT_TRUE(Exec(conn, "CREATE INDEX wide_all ON wide (" + key + ")"));
    ASSERT_EQ(rdb->RDBCommitConn(td, conn), 0);

    auto pk = std::make_unique<CSS_PKRec>();
    pk->pTbl = CachedTbl("wide");
    ASSERT_NE(pk->pTbl, nullptr);
    EXPECT_EQ(Vec()->pCssGetPKDRec(CtlgConn(), pk.get()), KQT_FAILED);
    EXPECT_EQ(td->Edata.ExtCode, CSSERR_INVALID_PK);
    EXPECT_STREQ(td->Edata.Token1, "PKCols>64 Tbl=wide");
    EXPECT_EQ(pk->NumCols, 0);

    CSS_IdxRec idx{};
    idx.pTbl = pk->pTbl;
    idx.hIdxHeap = Heap();
    EXPECT_EQ(Vec()->pCssGetIdxRec(CtlgConn(), &idx), KQT_FAILED);
    EXPECT_EQ(td->Edata.ExtCode, CSSERR_CREIDXERR);
    EXPECT_EQ(std::string(td->Edata.Token1).rfind("IdxCols>64 Idx=", 0), 0u) << td->Edata.Token1;
    EXPECT_EQ(OdbcShimAllocs(), OdbcShimDrops());
}

}  // namespace

namespace {

// Through catalog services: a load that fails mid-read answers 7500 with the
// diagnostic, and nothing of it is cached: the next request loads it whole.
TEST_P(OdbcFault, FailedLoadsLeaveNothingCached)
{
    RDB_TblDef def{};
    ASSERT_EQ(css->pCSSGetTblHandle("ODB", Cid(), "order_lines", &def), 0) << td->Edata.Token1;
    RDB_ColList* cols = nullptr;
    KQT_HRTN h = 0;
    OdbcShimReset();
    OdbcShimFail("SQLFetch", 3);
    EXPECT_EQ(css->pCSSTblCols(&def, &cols, &h), RDB_DBMS_ERROR);
    EXPECT_STREQ(DbErr().FuncName, "SQLFetch");
    EXPECT_EQ(DbErr().ErrPresent, 1);
    ASSERT_EQ(css->pCSSTblCols(&def, &cols, &h), 0) << td->Edata.Token1;
    ASSERT_EQ(cols->NumCols, 5);
    EXPECT_STREQ(cols->Col[0].ColDef.pColName, "order_id");
    EXPECT_STREQ(cols->Col[4].ColDef.pColName, "amount");
    rdb->RDBFreeMem(h);

    s_CSSPK pk{};
    OdbcShimFail("SQLFetch", 2);
    EXPECT_EQ(css->pCSSTblPK(&def, &pk, 0), RDB_DBMS_ERROR);
    ASSERT_EQ(css->pCSSTblPK(&def, &pk, 0), 0) << td->Edata.Token1;
    ASSERT_EQ(pk.NumCols, 2);
    EXPECT_STREQ(pk.Col[0].pColName, "order_id");
    EXPECT_STREQ(pk.Col[1].pColName, "line_no");

    s_CSSIndexList* idx = nullptr;
    OdbcShimFail("SQLFetch", 1);
    EXPECT_EQ(css->pCSSTblIndexes(&def, ' ', &idx, &h), RDB_DBMS_ERROR);
    ASSERT_EQ(css->pCSSTblIndexes(&def, ' ', &idx, &h), 0) << td->Edata.Token1;
    int n = 0;
    bool item = false;
    for (const s_CSSIndexList* x = idx; x; x = x->pNext, ++n)
        item = item || std::string(x->pIndexName) == "order_lines_item";
    EXPECT_EQ(n, 2);
    EXPECT_TRUE(item);
    rdb->RDBFreeMem(h);
    EXPECT_EQ(OdbcShimAllocs(), OdbcShimDrops());
}

}  // namespace

namespace {

// The traces of a member: its entry with the names, "Success" on the way
// out; a failure's "MyRet=%hd" and "Error Exit"; a not-found answer without
// an error trace.
TEST_P(OdbcFault, MemberTraces)
{
    CachedTbl("orders");
    CachedTbl("zzxq");
    VymSetTraceMask(KQT_COMP_CSS, 0x3);
    VymTrcCapture(1);
    CSS_ColRec req{};
    ASSERT_EQ(LoadColumns("orders", &req), 0);
    const std::string names = std::string("ODB.") + Cid() + ".orders";
    EXPECT_EQ(CountTrace("STDE", names, "CSSODBCV0210GCol"), 1);
    EXPECT_EQ(CountTrace("STDX", "Success", "CSSODBCV0210GCol"), 1);

    VymTrcClear();
    OdbcShimFail("SQLFetch", 1);
    EXPECT_EQ(LoadColumns("orders", &req), RDB_DBMS_ERROR);
    EXPECT_EQ(CountTrace("STDX", "MyRet=7500", "CSSODBCV0210GCol"), 1);
    EXPECT_EQ(CountTrace("EXCP", "Error Exit", "CSSODBCV0210GCol"), 1);

    VymTrcClear();
    CSS_IdxRec idx{};
    idx.pTbl = CachedTbl("zzxq");
    idx.hIdxHeap = Heap();
    EXPECT_EQ(Vec()->pCssGetIdxRec(CtlgConn(), &idx), CSSERR_CACHENOTFND);
    EXPECT_EQ(CountTrace("STDX", "MyRet=7071", "CSSODBCV0210GIdx"), 1);
    EXPECT_EQ(CountTrace("EXCP", "Error Exit", "CSSODBCV0210GIdx"), 0);
    VymTrcCapture(0);
    VymTrcClear();
    VymSetTraceMask(KQT_COMP_CSS, 0);
}

}  // namespace

namespace {

// The table and column members escape their names once the statement is
// allocated, before its options are set: a failing option still finds the
// names escaped (the escaping's entry trace written).
TEST_P(OdbcFault, NamesEscapedBeforeOptionsFail)
{
    CachedTbl("ab_c");
    CSS_ColRec req{};
    VymSetTraceMask(KQT_COMP_CSS, 0x3);
    VymTrcCapture(1);
    OdbcShimFail("SQLSetStmtOption", 1);
    EXPECT_EQ(LoadColumns("ab_c", &req), RDB_DBMS_ERROR);
    EXPECT_STREQ(DbErr().FuncName, "SQLSetStmtOption");
    EXPECT_EQ(CountTrace("STDE", ".ab_c", "CSSODBCV0210SrchPat"), 1);

    VymTrcClear();
    s_CSS_IntTbl* t = CachedTbl("ab_c");
    ASSERT_NE(t, nullptr);
    CSS_ObjRec obj{};
    obj.pDBA = t->pDBAlias;
    obj.pCID = t->pCID;
    std::snprintf(obj.OName, sizeof obj.OName, "ab_c");
    CSS_TblRec tbl{};
    tbl.pBldObj = &obj;
    OdbcShimReset();
    OdbcShimFail("SQLSetStmtOption", 2);
    EXPECT_EQ(Vec()->pCssGetTblRec(CtlgConn(), &tbl), RDB_DBMS_ERROR);
    EXPECT_STREQ(DbErr().FuncName, "SQLSetStmtOption");
    EXPECT_EQ(CountTrace("STDE", ".ab_c", "CSSODBCV0210SrchPat"), 1);
    EXPECT_EQ(OdbcShimAllocs(), OdbcShimDrops());
    VymTrcCapture(0);
    VymTrcClear();
    VymSetTraceMask(KQT_COMP_CSS, 0);
}

// A driver that cut or wrapped a value says so in a diagnostic of the
// fetch (01004, 22003) and answers SQL_SUCCESS_WITH_INFO: extract fails
// naming the row and the column, and never stores the value it was given.
TEST_P(OdbcFault, ExtractRefusesAValueTheDriverCutOrWrapped)
{
    s_RDBConnCB* conn = nullptr;
    ASSERT_EQ(rdb->RDBGethConn("ODB", &conn), 0) << td->Edata.ErrMsg;
    xfm::Table t;
    t.Creator = Cid();
    t.Name = "customers";
    t.DeltaFlags = XF_DELTA_INSERTS;
    t.Cols = {{"cust_id", RDB_DT_BIGINT, SQL_BIGINT, 8, 19, 0, 0, 1},
              {"name", RDB_DT_VARCHAR, SQL_VARCHAR, 40, 0, 0, 0, 0}};
    int bad = -1;
    ASSERT_TRUE(xfm::LayOut(&t, &bad)) << bad;
    const struct {
        const char* State;
        int Column;
        const char* Says;
    } cases[] = {
        {"22003", 1, "row 2, column cust_id: the driver cut or wrapped its value (22003 "},
        {"01004", 2, "row 2, column name: the driver cut or wrapped its value (01004 "},
        {"22003", 0, "row 2, a column: the driver cut or wrapped its value (22003 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.State);
        xfm::MemorySink sink;
        xfm::Writer w(&sink, xfm::kDefaultBlockSize, "test");
        ASSERT_TRUE(w.Begin() && w.BeginTable(t)) << w.Error();
        OdbcShimFetchCut(2, c.Column, c.State);
        std::string why;
        EXPECT_FALSE(xfm::ExtractRows(rdb, conn, t, XF_ACTION_INSERT, &w, &why));
        EXPECT_EQ(why.rfind(c.Says, 0), 0u) << why;
        rdb->RDBRollbackConn(td, conn);
    }
    // Unarmed, the same rows extract.
    OdbcShimReset();
    xfm::MemorySink sink;
    xfm::Writer w(&sink, xfm::kDefaultBlockSize, "test");
    ASSERT_TRUE(w.Begin() && w.BeginTable(t)) << w.Error();
    std::string why;
    EXPECT_TRUE(xfm::ExtractRows(rdb, conn, t, XF_ACTION_INSERT, &w, &why)) << why;
    rdb->RDBRollbackConn(td, conn);
}

}  // namespace
