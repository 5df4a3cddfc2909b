// test_odbccat - the ODBC catalog driver on a real fixture database, the same
// tests on SQLite and on PostgreSQL: tables and views, columns and their
// generic types, primary keys in key order, indexes, creators, and names
// that need escaping in catalog patterns.
#include "odbcfix.h"

#include <map>
#include <set>

namespace {

// A column as the driver delivers it.
struct ColSeen {
    std::string Name;
    int DataType, Class, DBMSIntType, Len, Precision, Scale, Nullable, Signed;
};

class OdbcCatalog : public OdbcTest {
protected:
    // The columns of a cached table through the driver's column member.
    std::vector<ColSeen> Columns(const char* table, int16_t* rcOut = nullptr, CSS_ColRec* reqOut = nullptr)
    {
        std::vector<ColSeen> out;
        s_CSS_IntTbl* t = CachedTbl(table);
        EXPECT_NE(t, nullptr) << table;
        if (!t)
            return out;
        CSS_ColRec req{};
        req.pTbl = t;
        req.hColHeap = Heap();
        int16_t rc = Vec()->pCssGetColRec(CtlgConn(), &req);
        if (rcOut)
            *rcOut = rc;
        if (reqOut)
            *reqOut = req;
        for (const CSS_ColEle* e = req.pCols; e; e = e->pNext)
            out.push_back({e->ColName, e->DataType, e->Class, e->DBMSIntType, e->Len, e->Precision, e->Scale,
                           static_cast<int>(e->Nullable), static_cast<int>(e->Signed)});
        if (rc == 0) {
            EXPECT_EQ(req.NumCols, static_cast<int16_t>(out.size()));
        }
        return out;
    }
    const ColSeen* Find(const std::vector<ColSeen>& cols, const char* name)
    {
        for (const ColSeen& c : cols)
            if (c.Name == name)
                return &c;
        return nullptr;
    }
    std::string Names(const std::vector<ColSeen>& cols)
    {
        std::string s;
        for (const ColSeen& c : cols)
            s += (s.empty() ? "" : ",") + c.Name;
        return s;
    }
    // The primary key columns, in key order.
    std::string Key(const char* table, int16_t* rcOut = nullptr)
    {
        s_CSS_IntTbl* t = CachedTbl(table);
        EXPECT_NE(t, nullptr) << table;
        auto req = std::make_unique<CSS_PKRec>();
        req->pTbl = t;
        int16_t rc = Vec()->pCssGetPKDRec(CtlgConn(), req.get());
        if (rcOut)
            *rcOut = rc;
        std::string s;
        for (int i = 0; rc == 0 && i < req->NumCols; ++i)
            s += (i ? "," : "") + std::string(req->ColName[i]);
        return s;
    }
    // The indexes: name -> "U:" or "N:" and the columns with their order.
    std::map<std::string, std::string> Indexes(const char* table, int16_t* rcOut = nullptr)
    {
        std::map<std::string, std::string> out;
        CSS_IdxRec req{};
        req.pTbl = CachedTbl(table);
        req.hIdxHeap = Heap();
        int16_t rc = Vec()->pCssGetIdxRec(CtlgConn(), &req);
        if (rcOut)
            *rcOut = rc;
        int n = 0;
        for (const CSS_IdxSet* s = req.pIdx; s; s = s->pNext, ++n) {
            std::string v = s->UniqueFlag ? "U:" : "N:";
            for (int i = 0; i < s->NumCols; ++i)
                v += std::string(i ? "," : "") + s->Col[i].ColName + " " + static_cast<char>(s->Col[i].Ordering);
            out[s->IndexName] = v;
        }
        if (rc == 0) {
            EXPECT_EQ(req.NumIdx, n);
        }
        return out;
    }
};

INSTANTIATE_TEST_SUITE_P(Backends, OdbcCatalog, ::testing::Values("sqlite", "pg"), BackendName);

// Every table and view of the fixture, with the right kind.
TEST_P(OdbcCatalog, ListsEveryTableAndView)
{
    s_CSSTblList* list = nullptr;
    KQT_HRTN h = 0;
    ASSERT_EQ(css->pCSSTblList("ODB", Pg() ? Cid() : "%", "%", 0xF, 0, &list, &h), 0) << td->Edata.Token1;
    std::map<std::string, char> seen;
    for (const s_CSSTblList* e = list; e; e = e->pNext) {
        seen[e->TblName] = e->TblType;
        EXPECT_STREQ(e->TblCreator, Cid());
    }
    rdb->RDBFreeMem(h);
    const std::map<std::string, char> want = {
        {"customers", 'T'}, {"items", 'T'}, {"orders", 'T'}, {"order_lines", 'T'}, {"order_totals", 'V'},
        {"ab_c", 'T'},      {"abxc", 'T'},  {"pc%t", 'T'},   {"pcxt", 'T'},        {"pcxyzt", 'T'},
        {"zzxq", 'T'},      {"key_order", 'T'},
    };
    EXPECT_EQ(seen, want);
}

// Only views; only tables; the row counts of a list.
TEST_P(OdbcCatalog, ListsByKindAndWithRowCounts)
{
    CSS_TLCtlRec req{};
    req.hListHeap = Heap();
    req.EleType1 = 'Z';
    req.EleType2 = 'V';
    std::snprintf(req.CidName, sizeof req.CidName, "%s", Pg() ? Cid() : "%");
    std::snprintf(req.TblName, sizeof req.TblName, "%%");
    ASSERT_EQ(Vec()->pCssGetTblList(CtlgConn(), &req), 0);
    ASSERT_EQ(req.NumRecs, 1);
    EXPECT_STREQ(req.pTblList->TblName, "order_totals");
    EXPECT_EQ(req.pTblList->TblType, 'V');

    CSS_TLCtlRec tab{};
    tab.hListHeap = Heap();
    tab.EleType1 = 'T';
    tab.EleType2 = 'Z';
    tab.SetRowCnt = 1;
    std::snprintf(tab.CidName, sizeof tab.CidName, "%s", Pg() ? Cid() : "%");
    std::snprintf(tab.TblName, sizeof tab.TblName, "order%%");
    ASSERT_EQ(Vec()->pCssGetTblList(CtlgConn(), &tab), 0);
    EXPECT_EQ(tab.NumRecs, 2);
    for (const s_CSSTblList* e = tab.pTblList; e; e = e->pNext) {
        EXPECT_EQ(e->TblType, 'T') << e->TblName;
        // Neither driver reports a table statistics row with SQL_QUICK.
        EXPECT_EQ(e->TblRowCount, -1) << e->TblName;
    }
}

// A list that matches nothing: 7071 and NumRecs unwritten.
TEST_P(OdbcCatalog, ListOfNothingIsNotFound)
{
    CSS_TLCtlRec req{};
    req.hListHeap = Heap();
    req.NumRecs = 77;
    std::snprintf(req.CidName, sizeof req.CidName, "%s", Pg() ? Cid() : "%");
    std::snprintf(req.TblName, sizeof req.TblName, "no_such%%");
    EXPECT_EQ(Vec()->pCssGetTblList(CtlgConn(), &req), CSSERR_CACHENOTFND);
    EXPECT_EQ(req.NumRecs, 77);
    EXPECT_EQ(td->Edata.ExtCode, CSSERR_CACHENOTFND);
    EXPECT_EQ(std::string(td->Edata.Token1), std::string("Cid=") + req.CidName + ",Tbl=no_such%");
}

// The table request: a table, a view, a table that is not there.
TEST_P(OdbcCatalog, TableRequestSetsKindAndStates)
{
    RDB_TblDef def{};
    ASSERT_EQ(css->pCSSGetTblHandle("ODB", Cid(), "orders", &def), 0) << td->Edata.Token1;
    EXPECT_EQ(def.Type, 'T');
    ASSERT_EQ(css->pCSSGetTblHandle("ODB", Cid(), "order_totals", &def), 0) << td->Edata.Token1;
    EXPECT_EQ(def.Type, 'V');
    EXPECT_EQ(css->pCSSGetTblHandle("ODB", Cid(), "no_such_table", &def), CSSERR_TBL_NOT_FOUND);

    // Straight through the member: what the request record gets.
    s_CSS_IntTbl* t = CachedTbl("order_totals");
    ASSERT_NE(t, nullptr);
    CSS_ObjRec obj{};
    obj.pDBA = t->pDBAlias;
    obj.pCID = t->pCID;
    std::snprintf(obj.OName, sizeof obj.OName, "order_totals");
    CSS_TblRec req{};
    req.pBldObj = &obj;
    ASSERT_EQ(Vec()->pCssGetTblRec(CtlgConn(), &req), 0);
    EXPECT_EQ(obj.Type, 'V');
    EXPECT_EQ(req.Status, 'V');
    EXPECT_EQ(req.RowCountAvail, CSS_AVAIL_NO);
    EXPECT_STREQ(req.TName, "order_totals");
    EXPECT_STREQ(req.CName, Pg() ? Cid() : "");

    // The row count of a view is not available; of a table it is -1 without statistics.
    req.pObj = t->pObj;
    EXPECT_EQ(Vec()->pCssExpTblRec(CtlgConn(), &req), CSSERR_INFO_UNAVAIL);
    EXPECT_STREQ(td->Edata.Token1, "ODBC Driver View Text");
    CSS_TblRec ext{};
    ext.pObj = CachedTbl("orders")->pObj;
    ASSERT_EQ(Vec()->pCssExpTblRec(CtlgConn(), &ext), 0);
    EXPECT_EQ(ext.RowCount, -1);
    EXPECT_EQ(ext.RowCountAvail, CSS_AVAIL_YES);
}

// The row count of a table request: a statistics row that comes with
// SQL_SUCCESS_WITH_INFO ends the search and gives its CARDINALITY, whatever
// its TYPE (here the unique index's row, whose CARDINALITY is NULL: 0).
TEST_P(OdbcCatalog, RowCountTakesTheRowOfAnInformationalFetch)
{
    CSS_TblRec ext{};
    ext.pObj = CachedTbl("customers")->pObj;
    ASSERT_EQ(Vec()->pCssExpTblRec(CtlgConn(), &ext), 0);
    EXPECT_EQ(ext.RowCount, -1);
    CSS_TblRec info{};
    info.pObj = ext.pObj;
    OdbcShimFetchInfo(1);
    ASSERT_EQ(Vec()->pCssExpTblRec(CtlgConn(), &info), 0);
    EXPECT_EQ(info.RowCount, 0);
    EXPECT_EQ(info.RowCountAvail, CSS_AVAIL_YES);
}

// Every column of the order-entry tables, with its generic type, class,
// length, precision, scale and nullability, as the type rules give them
// for what each ODBC driver reports.
TEST_P(OdbcCatalog, ColumnsHaveTheirGenericTypes)
{
    struct Want {
        const char* Table;
        const char* Col;
        int DataType, Class, Len, Precision, Scale, Nullable;
    };
    // SQLite's driver reports NUMERIC(p,s) as DOUBLE of length p, CHAR(n) as
    // VARCHAR(n), TEXT as LONG VARCHAR and the length of SMALLINT as 6; its
    // INTEGER (SQL_INTEGER) holds 64 bits and is a BIGINT; psqlODBC reports character lengths in bytes
    // (four per character), described by their declared characters, and
    // TEXT as LONG VARCHAR.
    const bool pg = Pg();
    const Want want[] = {
        {"customers", "cust_id", pg ? 22 : 29, 6, pg ? 4 : 20, 0, 0, 0},
        {"customers", "name", 4, 3, 40, 0, 0, 0},
        {"customers", "city", 4, 3, 30, 0, 0, 1},
        {"customers", "referred_by", pg ? 22 : 29, 6, pg ? 4 : 20, 0, 0, 1},
        {"customers", "since", 40, 7, 6, 0, 0, 1},
        {"items", "item_no", pg ? 2 : 4, pg ? 1 : 3, 8, 0, 0, 0},
        {"items", "descr", 4, 3, 60, 0, 0, 0},
        {"items", "price", pg ? 28 : 25, 6, pg ? 12 : 10, pg ? 10 : 0, pg ? 2 : 0, 0},
        {"items", "weight", 29, 6, 20, 0, 0, 1},
        {"items", "notes", 70, 9, 32, 0, 0, 1},
        {"orders", "order_id", pg ? 22 : 29, 6, pg ? 4 : 20, 0, 0, 0},
        {"orders", "cust_id", pg ? 22 : 29, 6, pg ? 4 : 20, 0, 0, 0},
        {"orders", "ordered", 43, 7, 16, -1, 0, 0},
        {"orders", "total", pg ? 28 : 25, 6, pg ? 14 : 12, pg ? 12 : 0, pg ? 2 : 0, 1},
        {"order_lines", "order_id", pg ? 22 : 29, 6, pg ? 4 : 20, 0, 0, 0},
        {"order_lines", "line_no", 21, 6, pg ? 2 : 6, 0, 0, 0},
        {"order_lines", "item_no", pg ? 2 : 4, pg ? 1 : 3, 8, 0, 0, 0},
        {"order_lines", "qty", pg ? 22 : 29, 6, pg ? 4 : 20, 0, 0, 0},
        {"order_lines", "amount", pg ? 28 : 25, 6, pg ? 14 : 12, pg ? 12 : 0, pg ? 2 : 0, 0},
    };
    std::map<std::string, std::vector<ColSeen>> cols;
    for (const Want& w : want) {
        if (!cols.count(w.Table))
            cols[w.Table] = Columns(w.Table);
        const ColSeen* c = Find(cols[w.Table], w.Col);
        ASSERT_NE(c, nullptr) << w.Table << "." << w.Col;
        SCOPED_TRACE(std::string(w.Table) + "." + w.Col);
        EXPECT_EQ(c->DataType, w.DataType);
        EXPECT_EQ(c->Class, w.Class);
        EXPECT_EQ(c->Len, w.Len);
        if (w.Precision >= 0) {
            EXPECT_EQ(c->Precision, w.Precision);
        }
        EXPECT_EQ(c->Scale, w.Scale);
        EXPECT_EQ(c->Nullable, w.Nullable);
        EXPECT_EQ(c->Signed, c->Class == 6 && c->DataType != 20);
    }
    // Every column of the tables was checked, in the table's order.
    EXPECT_EQ(Names(cols["customers"]), "cust_id,name,city,referred_by,since");
    EXPECT_EQ(Names(cols["items"]), "item_no,descr,price,weight,notes");
    EXPECT_EQ(Names(cols["orders"]), "order_id,cust_id,ordered,total");
    EXPECT_EQ(Names(cols["order_lines"]), "order_id,line_no,item_no,qty,amount");
    EXPECT_EQ(Names(Columns("order_totals")), "order_id,cust_id,amount");
}

// The request's states and the LOB flag of a table with a LOB column.
TEST_P(OdbcCatalog, ColumnRequestStates)
{
    int16_t rc = 0;
    CSS_ColRec req{};
    Columns("items", &rc, &req);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(req.LobColSeq, 1);
    EXPECT_EQ(req.UpdatableAvail, CSS_AVAIL_NO);
    EXPECT_EQ(req.SearchableAvail, CSS_AVAIL_NO);
    EXPECT_EQ(req.DefaultDataAvail, CSS_AVAIL_UNKNOWN);
    EXPECT_EQ(Vec()->pCssExpColRec(CtlgConn(), &req), CSSERR_INFO_UNAVAIL);
    EXPECT_STREQ(td->Edata.Token1, "ODBC Driver Extended Cols");
    EXPECT_EQ(req.NumCols, 0);
    Columns("orders", &rc, &req);
    EXPECT_EQ(req.LobColSeq, 0);
}

// Primary keys in key order (order_lines: not the column order).
TEST_P(OdbcCatalog, PrimaryKeysInKeyOrder)
{
    EXPECT_EQ(Key("customers"), "cust_id");
    EXPECT_EQ(Key("items"), "item_no");
    EXPECT_EQ(Key("order_lines"), "order_id,line_no");
    // The key (a, b) over the columns (b, a): in key order where KEY_SEQ
    // follows the key. SQLite's ODBC driver numbers KEY_SEQ in column order,
    // which the driver cannot tell from the rows.
    if (Pg()) {
        EXPECT_EQ(Key("key_order"), "a,b");
    }
    int16_t rc = 0;
    EXPECT_EQ(Key("abxc", &rc), "");
    EXPECT_EQ(rc, CSSERR_CACHENOTFND);
    EXPECT_EQ(std::string(td->Edata.Token1), std::string("DBAlias=ODB Cid=") + Cid() + ",Tbl=abxc");
}

// The tables with a primary key; tables without one are left out.
TEST_P(OdbcCatalog, PrimaryKeyList)
{
    CSS_PLCtlRec req{};
    req.hListHeap = Heap();
    std::snprintf(req.CidName, sizeof req.CidName, "%s", Pg() ? Cid() : "%");
    std::snprintf(req.TblName, sizeof req.TblName, "%%");
    ASSERT_EQ(Vec()->pCssGetPKDList(CtlgConn(), &req), 0);
    std::set<std::string> names;
    for (const s_CSSPKList* e = req.pPkList; e; e = e->pNext) {
        names.insert(e->TableName);
        EXPECT_EQ(e->Type, 'D');
        EXPECT_STREQ(e->CreatorID, Cid());
    }
    EXPECT_EQ(names, (std::set<std::string>{"customers", "items", "orders", "order_lines", "key_order"}));
    EXPECT_EQ(req.NumRecs, 5);

    CSS_PLCtlRec none{};
    none.hListHeap = Heap();
    std::snprintf(none.CidName, sizeof none.CidName, "%s", Pg() ? Cid() : "%");
    std::snprintf(none.TblName, sizeof none.TblName, "pc%%");
    EXPECT_EQ(Vec()->pCssGetPKDList(CtlgConn(), &none), CSSERR_CACHENOTFND);
}

// Indexes with their columns, order and uniqueness.
TEST_P(OdbcCatalog, IndexesWithColumnsAndUniqueness)
{
    auto idx = Indexes("customers");
    EXPECT_EQ(idx["customers_name"], "U:name A,city A");
    idx = Indexes("orders");
    EXPECT_EQ(idx["orders_cust"], "N:cust_id A");
    // SQLite's driver reports every column ascending.
    EXPECT_EQ(idx["orders_recent"], Pg() ? "N:ordered D,order_id A" : "N:ordered A,order_id A");
    idx = Indexes("order_lines");
    EXPECT_EQ(idx["order_lines_item"], "N:item_no A");
    // The primary key's index is unique over the key's columns.
    bool keyIndex = false;
    for (const auto& [name, v] : idx)
        keyIndex = keyIndex || v == "U:order_id A,line_no A";
    EXPECT_TRUE(keyIndex);

    int16_t rc = 0;
    EXPECT_TRUE(Indexes("zzxq", &rc).empty());
    EXPECT_EQ(rc, CSSERR_CACHENOTFND);
}

// Creators: the schemas of PostgreSQL; SQLite takes no owners (7005).
TEST_P(OdbcCatalog, Creators)
{
    CSS_CLCtlRec req{};
    req.hListHeap = Heap();
    std::snprintf(req.CidName, sizeof req.CidName, "%s", Pg() ? "vymodbc%" : "");
    int16_t rc = Vec()->pCssGetCidList(CtlgConn(), &req);
    if (!Pg()) {
        EXPECT_EQ(rc, CSSERR_INFO_UNAVAIL);
        EXPECT_STREQ(td->Edata.Token1, "ODBC Driver Get CID List");
        return;
    }
    ASSERT_EQ(rc, 0);
    std::set<std::string> names;
    for (const s_CSS_CidRec* e = req.pCidRecs; e; e = e->pNext)
        names.insert(e->CName);
    EXPECT_TRUE(names.count(schema)) << schema;
    EXPECT_EQ(static_cast<size_t>(req.NumRecs), names.size());

    // Every owner with an empty pattern; case matters. Other tests make and
    // drop their schemas meanwhile: the list is checked by the names it
    // must hold, not by its count against the first.
    CSS_CLCtlRec all{};
    all.hListHeap = Heap();
    ASSERT_EQ(Vec()->pCssGetCidList(CtlgConn(), &all), 0);
    std::set<std::string> allNames;
    for (const s_CSS_CidRec* e = all.pCidRecs; e; e = e->pNext)
        allNames.insert(e->CName);
    EXPECT_EQ(static_cast<size_t>(all.NumRecs), allNames.size());
    for (const std::string& name : {schema, std::string("public")})
        EXPECT_TRUE(allNames.count(name)) << name;
    CSS_CLCtlRec upper{};
    upper.hListHeap = Heap();
    std::snprintf(upper.CidName, sizeof upper.CidName, "VYMODBC%%");
    EXPECT_EQ(Vec()->pCssGetCidList(CtlgConn(), &upper), CSSERR_CACHENOTFND);
}

// Names with '_' and '%' are looked up escaped: each finds exactly its own
// table and columns; in a list they act as wildcards.
TEST_P(OdbcCatalog, EscapedNamesFindExactlyTheirObjects)
{
    const struct {
        const char* Table;
        const char* Cols;
    } cases[] = {
        {"ab_c", "ab_c_only"},
        {"abxc", "abxc_only"},
        {"pc%t", "pct_only"},
        {"pcxt", "pcxt_only"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Names(Columns(c.Table)), c.Cols) << c.Table;
    RDB_TblDef def{};
    EXPECT_EQ(css->pCSSGetTblHandle("ODB", Cid(), "zz_q", &def), CSSERR_TBL_NOT_FOUND);
    EXPECT_EQ(css->pCSSGetTblHandle("ODB", Cid(), "zz%", &def), CSSERR_TBL_NOT_FOUND);

    CSS_TLCtlRec req{};
    req.hListHeap = Heap();
    std::snprintf(req.CidName, sizeof req.CidName, "%s", Pg() ? Cid() : "%");
    std::snprintf(req.TblName, sizeof req.TblName, "ab_c");
    ASSERT_EQ(Vec()->pCssGetTblList(CtlgConn(), &req), 0);
    EXPECT_EQ(req.NumRecs, 2);
}

}  // namespace

namespace {

// The control area of the alias's catalog connection.
s_DSQLOD_CONNCB* ControlArea(s_RDBConnCB* conn) { return static_cast<s_DSQLOD_CONNCB*>(conn->pDBMSControlArea); }

// A list that wants neither tables nor views (aliases, synonyms) lists both.
TEST_P(OdbcCatalog, ListOfOtherKindsListsTablesAndViews)
{
    CSS_TLCtlRec req{};
    req.hListHeap = Heap();
    req.EleType1 = 'Z';
    req.EleType2 = 'Z';
    std::snprintf(req.CidName, sizeof req.CidName, "%s", Pg() ? Cid() : "%");
    std::snprintf(req.TblName, sizeof req.TblName, "order%%");
    ASSERT_EQ(Vec()->pCssGetTblList(CtlgConn(), &req), 0);
    std::map<std::string, char> seen;
    for (const s_CSSTblList* e = req.pTblList; e; e = e->pNext)
        seen[e->TblName] = e->TblType;
    EXPECT_EQ(seen, (std::map<std::string, char>{{"orders", 'T'}, {"order_lines", 'T'}, {"order_totals", 'V'}}));
    EXPECT_EQ(req.NumRecs, 3);
}

// Oracle Lite through its own driver takes the column request's names
// unescaped; any other data source gets them escaped.
TEST_P(OdbcCatalog, OracleLiteTakesNamesUnescaped)
{
    CachedTbl("ab_c");
    s_DSQLOD_CONNCB* cb = ControlArea(CtlgConn());
    const std::string dbms = cb->DBMSName, driver = cb->DriverName;
    std::snprintf(cb->DBMSName, sizeof cb->DBMSName, "Oracle Lite 4.0");
    std::snprintf(cb->DriverName, sizeof cb->DriverName, "POLITE.DLL");
    const std::string unescaped = Names(Columns("ab_c"));
    std::snprintf(cb->DriverName, sizeof cb->DriverName, "polite.dll");
    const std::string otherDriver = Names(Columns("ab_c"));
    std::snprintf(cb->DBMSName, sizeof cb->DBMSName, "%s", dbms.c_str());
    std::snprintf(cb->DriverName, sizeof cb->DriverName, "%s", driver.c_str());
    // ab_c as a pattern also matches abxc.
    EXPECT_EQ(unescaped, "ab_c_only,abxc_only");
    EXPECT_EQ(otherDriver, "ab_c_only");
}

// A data source without SQLStatistics or SQLPrimaryKeys: the members that
// need them answer 7005 before any statement exists, the table list even
// when it wants no row counts.
TEST_P(OdbcCatalog, MissingCapabilitiesAnswer7005)
{
    s_CSS_IntTbl* t = CachedTbl("orders");
    ASSERT_NE(t, nullptr);
    s_RDBConnCB* conn = CtlgConn();
    CSS_DBMSFvec* v = Vec();
    s_DSQLOD_CONNCB* cb = ControlArea(conn);
    const auto stats = cb->GetStatsAvail;
    const auto pks = cb->GetPKsAvail;
    cb->GetStatsAvail = 0;
    cb->GetPKsAvail = 0;
    OdbcShimReset();

    CSS_TLCtlRec list{};
    list.hListHeap = Heap();
    std::snprintf(list.CidName, sizeof list.CidName, "%%");
    std::snprintf(list.TblName, sizeof list.TblName, "%%");
    EXPECT_EQ(v->pCssGetTblList(conn, &list), CSSERR_INFO_UNAVAIL);
    EXPECT_STREQ(td->Edata.Token1, "ODBC Driver SQLStatistics");
    CSS_TblRec ext{};
    ext.pObj = t->pObj;
    EXPECT_EQ(v->pCssExpTblRec(conn, &ext), CSSERR_INFO_UNAVAIL);
    EXPECT_STREQ(td->Edata.Token1, "ODBC Driver SQLStatistics");
    CSS_IdxRec idx{};
    idx.pTbl = t;
    idx.hIdxHeap = Heap();
    EXPECT_EQ(v->pCssGetIdxRec(conn, &idx), CSSERR_INFO_UNAVAIL);
    EXPECT_STREQ(td->Edata.Token1, "ODBC Driver SQLStatistics");
    auto pk = std::make_unique<CSS_PKRec>();
    pk->pTbl = t;
    EXPECT_EQ(v->pCssGetPKDRec(conn, pk.get()), CSSERR_INFO_UNAVAIL);
    EXPECT_STREQ(td->Edata.Token1, "ODBC Driver SQLPrimaryKeys");
    CSS_PLCtlRec pkl{};
    pkl.hListHeap = Heap();
    std::snprintf(pkl.CidName, sizeof pkl.CidName, "%%");
    std::snprintf(pkl.TblName, sizeof pkl.TblName, "%%");
    EXPECT_EQ(v->pCssGetPKDList(conn, &pkl), CSSERR_INFO_UNAVAIL);
    EXPECT_STREQ(td->Edata.Token1, "ODBC Driver SQLPrimaryKeys");
    EXPECT_EQ(td->Edata.ExtCode, CSSERR_INFO_UNAVAIL);
    EXPECT_EQ(td->Edata.RetCode, CSSERR_INFO_UNAVAIL);
    EXPECT_EQ(OdbcShimAllocs(), 0);
    cb->GetStatsAvail = stats;
    cb->GetPKsAvail = pks;
}

// An index whose name begins the name of the index delivered just before it
// is an index of its own (unique indexes come first).
TEST_P(OdbcCatalog, IndexNamedByThePreviousNamesBeginning)
{
    s_RDBConnCB* conn = nullptr;
    ASSERT_EQ(rdb->RDBGethConn("ODB", &conn), 0);
    ASSERT_TRUE(Exec(conn, "CREATE TABLE idxpre (a INTEGER, b INTEGER)"));
    ASSERT_TRUE(Exec(conn, "CREATE UNIQUE INDEX idxpre_ab ON idxpre (a)"));
    ASSERT_TRUE(Exec(conn, "CREATE INDEX idxpre_a ON idxpre (b)"));
    ASSERT_EQ(rdb->RDBCommitConn(td, conn), 0);
    auto idx = Indexes("idxpre");
    EXPECT_EQ(idx, (std::map<std::string, std::string>{{"idxpre_ab", "U:a A"}, {"idxpre_a", "N:b A"}}));
}

// A table whose columns the catalog no longer has: 7071 with its names.
TEST_P(OdbcCatalog, TableWithoutColumnsIsNotFound)
{
    ASSERT_NE(CachedTbl("zzxq"), nullptr);
    s_RDBConnCB* conn = nullptr;
    ASSERT_EQ(rdb->RDBGethConn("ODB", &conn), 0);
    ASSERT_TRUE(Exec(conn, "DROP TABLE zzxq"));
    ASSERT_EQ(rdb->RDBCommitConn(td, conn), 0);
    int16_t rc = 0;
    CSS_ColRec req{};
    EXPECT_TRUE(Columns("zzxq", &rc, &req).empty());
    EXPECT_EQ(rc, CSSERR_CACHENOTFND);
    EXPECT_EQ(req.NumCols, 0);
    EXPECT_EQ(std::string(td->Edata.Token1), std::string("Cid=") + Cid() + ",Tbl=zzxq");
}

}  // namespace
