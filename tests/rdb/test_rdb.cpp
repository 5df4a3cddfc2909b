// Relational connection services: connections by alias, catalog connections,
// attributes, names, column lists and return memory.
#include "fakecss.h"
#include "rdbfix.h"
#include "vymtest.h"

#include <thread>

namespace {

// The head of a cached alias entry, as catalog services hands it over.
struct AliasHead {
    void* pNext;
    KQT_HFILTER AccFilter;
    const char* pName;
};

}  // namespace

TEST_F(RdbTest, OneConnectionPerAliasAndThread)
{
    AddAlias("LITE", 'M', DBMSDLLVER_ODBC, SqliteConn());
    s_RDBConnCB *a = nullptr, *b = nullptr, *other = nullptr;
    ASSERT_EQ(rdb->RDBGethConn("LITE", &a), 0) << Edata().ErrMsg;
    ASSERT_EQ(rdb->RDBGethConn("lite", &b), 0);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->DBMSType, 'M');
    EXPECT_EQ(a->DBMSDLLVer, 16);
    EXPECT_STREQ(a->pDBAliasName, "LITE");
    auto* cb = static_cast<s_DSQLOD_CONNCB*>(a->pDBMSControlArea);
    ASSERT_NE(cb, nullptr);
    EXPECT_NE(cb->hdbc, nullptr);
    EXPECT_NE(cb->pEnvCB->henv, nullptr);
    EXPECT_STREQ(cb->DBMSName, "SQLite");
    EXPECT_EQ(a->pAttr->OwnerAllowed, 0);   // SQLite has no owners

    KQT_HFILTER fa = 0, fo = 0;
    ASSERT_EQ(rdb->RDBGetConsistFilter(a, &fa), 0);
    std::thread t([&] {
        ENV_ThrdDesc* td = nullptr;
        ASSERT_EQ(env->EnvInitThrd(&td, 0), 0);
        ASSERT_NE(td->pRdbTb, nullptr);
        EXPECT_EQ(rdb->RDBGethConn("LITE", &other), 0);
        EXPECT_EQ(rdb->RDBGetConsistFilter(other, &fo), 0);
        env->EnvTermThrd(td);   // the thread's connections end with it
    });
    t.join();
    EXPECT_NE(other, a);
    EXPECT_EQ(fo, fa);   // one consistency filter per alias
    EXPECT_EQ(rdb->RDBFreeConn(a), 0);
    EXPECT_EQ(rdb->RDBFreeConn(a), ENVERR_BAD_HANDLE);
    EXPECT_EQ(rdb->RDBCommitConn(env->EnvGetTLS(), a), ENVERR_BAD_HANDLE);
}

TEST_F(RdbTest, ConnectionFailuresAreClear)
{
    AddAlias("NOLIB", 'M', DBMSDLLVER_ODBC, "Driver=/nonexistent/libnosuch.so;Database=x");
    AddAlias("NOSRV", 'M', DBMSDLLVER_ODBC, "Driver=PostgreSQL Unicode;Servername=127.0.0.1;Port=1;Database=x");
    AddAlias("NOCONN", 'M', DBMSDLLVER_ODBC, "");
    s_RDBConnCB* c = nullptr;
    struct Case {
        const char* alias;
        int16_t rc;
    } cases[] = {{"NOLIB", RDB_DBMS_ERROR}, {"NOSRV", RDB_DBMS_ERROR}};
    for (const Case& k : cases) {
        EXPECT_EQ(rdb->RDBGethConn(k.alias, &c), k.rc) << k.alias;
        EXPECT_EQ(c, nullptr);
        EXPECT_EQ(ThreadBlock()->dberr.ErrPresent, 1);
        EXPECT_STREQ(ThreadBlock()->dberr.FuncName, "SQLDriverConnect");
        EXPECT_NE(ThreadBlock()->db.odbc.MsgText[0][0], '\0') << k.alias;
        EXPECT_EQ(Edata().ExtCode, k.rc);
    }
    EXPECT_EQ(rdb->RDBGethConn("NOSUCH", &c), RDB_UNKNOWN_ALIAS);
    EXPECT_EQ(rdb->RDBGethConn("x' OR '1'='1", &c), RDB_UNKNOWN_ALIAS);
    EXPECT_EQ(rdb->RDBGethConn(nullptr, &c), ENVERR_BAD_PARM);

    // An alias without a connection: the services' own error, reason 7613.
    AliasHead head{nullptr, 0, "NOCONN"};
    EXPECT_EQ(rdb->RDBGetCtlgConn(&head, &c), RDB_DBMS_ERROR);
    EXPECT_EQ(ThreadBlock()->dberr.DBMSType, 'R');
    EXPECT_EQ(ThreadBlock()->db.rdb.Reason, RDB_NO_CTLG_CONN);
}

// A driver name the driver manager does not have is said with the ones it
// has, whatever attribute comes first and however the name is braced.
TEST_F(RdbTest, AnUnknownDriverIsNamedWithTheInstalledOnes)
{
    struct Case {
        const char* Conn;
        const char* Driver;
    } cases[] = {
        {"Driver=NoSuchDriver;Database=x", "NoSuchDriver"},
        {"Database=x; DRIVER={No}}Such;Driver};UID=me", "No}Such;Driver"},
        {"PWD={a;driver=b};driver=Nope", "Nope"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Conn);
        AddAlias("NODRV", 'M', DBMSDLLVER_ODBC, k.Conn);
        s_RDBConnCB* c = nullptr;
        EXPECT_EQ(rdb->RDBGethConn("NODRV", &c), RDB_DBMS_ERROR);
        EXPECT_EQ(c, nullptr);
        const std::string said = "no ODBC driver named " + std::string(k.Driver) + "; installed: ";
        const std::string text = ThreadBlock()->db.rdb.Text;
        EXPECT_EQ(text.rfind(said, 0), 0u) << text;
        EXPECT_NE(text.find("SQLite3"), std::string::npos) << "the driver the tests use is listed: " << text;
        EXPECT_EQ(ThreadBlock()->dberr.DBMSType, 'R');
        EXPECT_STREQ(ThreadBlock()->dberr.FuncName, "SQLDriverConnect");
        EXPECT_EQ(std::string(Edata().ErrMsg), text);
        EXPECT_EQ(text.find("PWD"), std::string::npos);
    }
}

// A name of the alias that memory services cannot keep fails the open, and
// no connection is left without its names: the next call opens it whole.
TEST_F(RdbTest, ANameThatCannotBeKeptOpensNoConnection)
{
    AddAlias("LITE", 'M', DBMSDLLVER_ODBC, SqliteConn());
    for (int nth = 1; nth <= 3; ++nth) {
        SCOPED_TRACE(nth);
        s_RDBConnCB* c = nullptr;
        VymFaultSet("MemSinkString", nth);
        EXPECT_EQ(rdb->RDBGethConn("LITE", &c), RDB_DBMS_ERROR);
        VymFaultClearAll();
        EXPECT_EQ(c, nullptr);
        ASSERT_EQ(rdb->RDBGethConn("LITE", &c), 0) << Edata().ErrMsg;
        EXPECT_STREQ(c->pDBAliasName, "LITE");
        EXPECT_EQ(rdb->RDBFreeConn(c), 0);
    }
}

TEST_F(RdbTest, CatalogConnectionsAreMappedOnceByCatalogServices)
{
    AddAlias("LITE", 'M', DBMSDLLVER_ODBC, SqliteConn());
    AliasHead head{nullptr, 0, "LITE"};
    s_RDBConnCB* c = nullptr;
    // Without catalog services nothing maps the connection.
    ASSERT_EQ(rdb->RDBGetCtlgConn(&head, &c), 0);
    EXPECT_EQ(c->pCSSDBMSFuncs, nullptr);
    EXPECT_EQ(c->CtlgConn, 1);
    ASSERT_EQ(rdb->RDBFreeConn(c), 0);

    ASSERT_EQ(VymCompStart(KQT_COMP_CSS, "RXvFCS00"), 0) << VymLastError();
    void** slots = FakeCssSlots(VymCompVector(KQT_COMP_CSS));
    auto calls = reinterpret_cast<int (*)()>(slots[kFakeCountSlot]);
    auto fail = reinterpret_cast<void (*)(int16_t)>(slots[kFakeFailSlot]);

    fail(-1);
    EXPECT_EQ(rdb->RDBGetCtlgConn(&head, &c), -1);
    EXPECT_EQ(c, nullptr);
    fail(0);
    ASSERT_EQ(rdb->RDBGetCtlgConn(&head, &c), 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(c->pCSSDBMSFuncs), kFakeDriverVector);
    s_RDBConnCB* again = nullptr;
    ASSERT_EQ(rdb->RDBGetCtlgConn(&head, &again), 0);
    EXPECT_EQ(again, c);
    EXPECT_EQ(calls(), 2);   // the failed one and the new connection
    // A plain connection to the same alias is another connection, not mapped.
    s_RDBConnCB* plain = nullptr;
    ASSERT_EQ(rdb->RDBGethConn("LITE", &plain), 0);
    EXPECT_NE(plain, c);
    EXPECT_EQ(calls(), 2);
}

TEST_F(RdbTest, ProductsWithoutOdbcWaitForTheirEngine)
{
    AddAlias("ORA", 'O', 36, "");
    s_RDBConnCB* c = nullptr;
    ASSERT_EQ(rdb->RDBGethConn("ORA", &c), 0);
    EXPECT_EQ(c->pDBMSControlArea, nullptr);
    uint32_t cur = 0;
    EXPECT_EQ(dsq->DSQLOpenCursor(env->EnvGetTLS(), c, "BEGIN NULL; END;", 16, 0, 1, nullptr, nullptr, 0, nullptr,
                                  nullptr, 0, &cur, 4, 'C'),
              RDB_DBMS_ERROR);
    EXPECT_EQ(ThreadBlock()->dberr.DBMSType, 'R');
    EXPECT_NE(std::string(ThreadBlock()->db.rdb.Text).find("no dynamic SQL engine"), std::string::npos);
}

TEST_F(RdbTest, NamesAreDelimitedWhenNeeded)
{
    struct Case {
        const char* name;
        int16_t needed;
        const char* quoted;
    } cases[] = {
        {"ORDERS", 0, "\"ORDERS\""},
        {"order_2", 0, "\"order_2\""},
        {"2nd", 1, "\"2nd\""},
        {"my table", 1, "\"my table\""},
        {"a\"b", 1, "\"a\"\"b\""},
        {"x;DROP", 1, "\"x;DROP\""},
        {"", 1, "\"\""},
        // No connection: SQL-92's reserved words, no folding, '$' and '#' after the first character.
        {"select", 1, "\"select\""},
        {"Date", 1, "\"Date\""},
        {"a$b#", 0, "\"a$b#\""},
        {"$ab", 1, "\"$ab\""},
        {"_x", 0, "\"_x\""},
        {"\xc3\xa4", 1, "\"\xc3\xa4\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rdb->RDBDelimNeeded(c.name, nullptr), c.needed) << c.name;
        char area[32];
        ASSERT_EQ(rdb->RDBBldDelimID(nullptr, c.name, area, sizeof area), 0);
        EXPECT_STREQ(area, c.quoted);
    }
    char small[4];
    EXPECT_EQ(rdb->RDBBldDelimID(nullptr, "LONGNAME", small, sizeof small), ENVERR_TOO_LONG);
    EXPECT_STREQ(small, "");
}

// Oracle and the DB2 families fold unquoted names to upper case.
TEST_F(RdbTest, UpperFoldingProductsDelimitLowerCase)
{
    for (char type : {DBMS_ORACLE, DBMS_DB2UDB, DBMS_DB2MVS}) {
        SCOPED_TRACE(type);
        AddAlias("UP", type, 36, "");
        s_RDBConnCB* c = nullptr;
        ASSERT_EQ(rdb->RDBGethConn("UP", &c), 0);
        EXPECT_EQ(rdb->RDBDelimNeeded("ORDERS", c), 0);
        EXPECT_EQ(rdb->RDBDelimNeeded("SYS$X#1", c), 0);
        EXPECT_EQ(rdb->RDBDelimNeeded("orders", c), 1);
        EXPECT_EQ(rdb->RDBDelimNeeded("Orders", c), 1);
        EXPECT_EQ(rdb->RDBDelimNeeded("ORDER", c), 1);
        ASSERT_EQ(rdb->RDBFreeConn(c), 0);
    }
}

TEST_F(RdbTest, ColumnListsAreLaidOut)
{
    // Procedure records: fields one after another on their boundaries, the
    // record rounded to its widest numeric field.
    const s_RDB_ImportColDef rows[] = {
        {"Type", RDB_DT_CHAR, 96, 1, 0, 0, 0, 0},
        {"Name", RDB_DT_VARCHAR, 1, 30, 0, 0, 0, 0},
        {"Count", RDB_DT_INTEGER, 3, 4, 0, 0, 0, 1},
        {"Kind", RDB_DT_SMALLINT, 2, 2, 0, 0, 0, 1},
    };
    std::vector<char> buf(RdbColListSize(4));
    auto* list = reinterpret_cast<RDB_ColList*>(buf.data());
    int32_t len = 0;
    ASSERT_EQ(rdb->RDBImportStaticColDef(4, rows, list, &len), 0);
    EXPECT_EQ(list->NumCols, 4);
    EXPECT_EQ(list->Col[0].Offset, 0);
    EXPECT_EQ(list->Col[1].Offset, 2);    // 16-bit length on a 2-byte boundary
    EXPECT_EQ(list->Col[2].Offset, 36);   // 2 + 2 + 30 = 34, then a 4-byte boundary
    EXPECT_EQ(list->Col[3].Offset, 40);
    EXPECT_EQ(len, 44);
    EXPECT_STREQ(list->Col[1].ColDef.pColName, "Name");

    // Rows: a null indicator before each nullable value.
    list->Col[0].ColDef.Nullable = 1;
    ASSERT_EQ(rdb->RDBCalcColList(list, &len), 0);
    EXPECT_EQ(list->Col[0].Offset, 2);
    EXPECT_EQ(list->Col[1].Offset, 4);
    EXPECT_EQ(list->Col[2].Offset, 36);
    EXPECT_EQ(len, 44);

    list->Col[3].ColDef.DataType = 250;   // no record form
    EXPECT_EQ(rdb->RDBCalcColList(list, &len), ENVERR_BAD_PARM);
}

TEST_F(RdbTest, OracleGenericTypesHaveARowForm)
{
    // The types an Oracle catalog maps its columns onto: each one a text
    // field of its own size, so a row of them can be laid out.
    struct Case {
        uint8_t type;
        int8_t precision;
        int32_t size;
    } const cases[] = {
        {RDB_DT_FLOATNUM, 40, 43}, {RDB_DT_FLOATNUM, 0, 41}, {RDB_DT_NUMBER, 10, 13},
        {RDB_DT_ORADATE, 0, 20},   {RDB_DT_TSTMP, 6, 30},    {RDB_DT_TSTMP_TZ, 6, 37},
        {RDB_DT_TSTMP_LZ, 9, 30},  {RDB_DT_INTVL_YM, 2, 14}, {RDB_DT_INTVL_DS, 2, 30},
    };
    std::vector<char> buf(RdbColListSize(2));
    auto* list = reinterpret_cast<RDB_ColList*>(buf.data());
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        list->NumCols = 2;
        list->Col[0].ColDef = RDB_ColDef{};
        list->Col[0].ColDef.DataType = c.type;
        list->Col[0].ColDef.Precision = c.precision;
        list->Col[0].ColDef.Len = 22;
        list->Col[0].ColDef.Nullable = 1;
        list->Col[1].ColDef = RDB_ColDef{};
        list->Col[1].ColDef.DataType = RDB_DT_INTEGER;
        list->Col[1].ColDef.Len = 4;
        int32_t len = 0;
        ASSERT_EQ(rdb->RDBCalcColList(list, &len), 0);
        EXPECT_EQ(list->Col[0].Offset, 2);   // after its null indicator
        EXPECT_EQ(list->Col[1].Offset, (2 + c.size + 3) / 4 * 4);
    }
}

TEST_F(RdbTest, NameHelpersAndReturnMemory)
{
    char text[] = "MixedCase_1";
    ASSERT_EQ(rdb->RDBstrupr(text), 0);
    EXPECT_STREQ(text, "MIXEDCASE_1");
    EXPECT_EQ(rdb->RDBstricmp("Orders", "ORDERS"), 0);
    EXPECT_NE(rdb->RDBstricmp("Orders", "Order"), 0);

    uint8_t table[256];
    ASSERT_EQ(rdb->RDBGetCPXlateTable(819, 1252, table), 0);
    EXPECT_EQ(table['A'], 'A');
    EXPECT_EQ(rdb->RDBGetCPXlateTable(819, 37, table), ENVERR_NOT_FOUND);

    void* p = nullptr;
    KQT_HRTN h = 0;
    ASSERT_EQ(rdb->RDBGetRtnCalloc(100, &p, &h), 0);
    EXPECT_EQ(static_cast<char*>(p)[99], 0);
    KQT_HHEAP heap = 0;
    KQT_HRTN h2 = 0;
    ASSERT_EQ(rdb->RDBOpenRtnHeap(1, &heap, &h2), 0);
    EXPECT_EQ(rdb->RDBFreeMem(h), 0);
    EXPECT_EQ(rdb->RDBFreeMem(h2), 0);
    EXPECT_NE(rdb->RDBFreeMem(h2), 0);
}
