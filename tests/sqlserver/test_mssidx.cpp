// Indexes of the SQL Server drivers on the three releases: the flags of the
// index sets ("PK__"/"UQ__" names, unique constraints, clustering, key
// order), counts that do not fit, faults passed on, the database's index
// list with its filters, the cached and data definition parts, and indexes
// through catalog services over a mirror.
#include "mssfix.h"

namespace {

using vymprocs::At;
using vymprocs::Row;

struct IdxIn {
    std::string name;
    char pk, unq, cls;
    std::vector<std::pair<std::string, char>> keys;   // name, sort flag
    int64_t keyCnt = -1;                             // -1: the number of keys
    int64_t fillFact = 0;
};

class MssIdxTest : public MssTest {
protected:
    void SetUp() override
    {
        MssTest::SetUp();
        AddMss();
        conn = Conn();
        cid.pCIDName = "dbo";
        obj.pObjName = "t1";
        tbl.pDBAlias = Dba();
        tbl.pCID = &cid;
        tbl.pObj = &obj;
        tbl.pTblName = "t1";
        tbl.DBMSIntID = 42;
    }
    Row IdxRow(const IdxIn& x) const
    {
        auto c = [](char ch) { return std::string(1, ch); };
        int64_t n = x.keyCnt >= 0 ? x.keyCnt : static_cast<int64_t>(x.keys.size());
        Row r;
        if (Is65())
            r = Row{x.name, std::string("default"), c('N'), c('N'), c('N'), c(x.pk), c(x.unq), c(x.cls),
                    int64_t{0}, n};
        else
            r = Row{x.name, std::string("PRIMARY"), int64_t{1}, c('N'), c('Y'), c('N'), c(x.pk), c(x.unq),
                    c(x.cls), c('N'), c('Y'), x.fillFact, int64_t{3}, n};
        for (const auto& k : x.keys) {
            r.push_back(k.first);
            if (Rel().Ver == 26)
                r.push_back(c(k.second));
        }
        return r;
    }
    int16_t Load(const std::vector<IdxIn>& idx, CSS_IdxRec* q, std::vector<CSS_IdxSet*>* out)
    {
        std::vector<Row> rows;
        for (const IdxIn& x : idx)
            rows.push_back(IdxRow(x));
        vymprocs::Reset();
        vymprocs::Script("MSS", Proc("CSSGETINDEX"), {}, rows);
        *q = CSS_IdxRec{};
        q->pTbl = &tbl;
        q->hIdxHeap = Heap();
        Fresh();
        int16_t rc = Vec(conn)->pCssGetIdxRec(conn, q);
        out->clear();
        for (CSS_IdxSet* e = q->pIdx; e; e = e->pNext)
            out->push_back(e);
        return rc;
    }
    s_RDBConnCB* conn = nullptr;
    s_CSS_IntCID cid{};
    s_CSS_IntObj obj{};
    s_CSS_IntTbl tbl{};
};

TEST_P(MssIdxTest, FlagsNamesAndKeyOrder)
{
    struct Case {
        IdxIn in;
        bool sysName, pk, unique, unqRel, clustered;
    } cases[] = {
        {{"PK__t1__1234", 'Y', 'U', 'Y', {{"id", ' '}}}, true, true, true, false, true},
        {{"UQ__t1__99", 'N', 'R', 'N', {{"a", ' '}, {"b", 'x'}}}, true, false, true, true, false},
        {{"PK_t1", 'N', 'U', 'N', {{"a", ' '}}}, false, false, true, false, false},
        {{"pk__t1", 'N', 'D', 'N', {{"a", 'D'}}}, false, false, false, false, false},
        {{"UQ_x", 'N', 'Z', 'N', {}}, false, false, true, false, false},
    };
    std::vector<IdxIn> in;
    for (const Case& k : cases)
        in.push_back(k.in);
    CSS_IdxRec q;
    std::vector<CSS_IdxSet*> got;
    ASSERT_EQ(Load(in, &q, &got), 0) << Edata().Token1;
    ASSERT_EQ(got.size(), std::size(cases));
    EXPECT_EQ(q.NumIdx, static_cast<int16_t>(std::size(cases)));
    EXPECT_EQ(q.DDLData, 1);
    for (size_t i = 0; i < got.size(); ++i) {
        const Case& k = cases[i];
        const CSS_IdxSet* e = got[i];
        EXPECT_STREQ(e->IndexName, k.in.name.c_str());
        EXPECT_STREQ(e->CreatorID, "dbo");
        EXPECT_EQ(e->SysName, k.sysName) << k.in.name;
        EXPECT_EQ(e->IdxPK, k.pk) << k.in.name;
        EXPECT_EQ(e->UniqueFlag, k.unique) << k.in.name;
        EXPECT_EQ(e->UnqRel, k.unqRel) << k.in.name;
        EXPECT_EQ(e->ClusterFlag, k.clustered) << k.in.name;
        ASSERT_EQ(e->NumCols, static_cast<int16_t>(k.in.keys.size()));
        for (size_t j = 0; j < k.in.keys.size(); ++j) {
            EXPECT_STREQ(e->Col[j].ColName, k.in.keys[j].first.c_str());
            char want = Rel().Ver == 26 && k.in.keys[j].second != ' ' ? 'D' : 'A';
            EXPECT_EQ(e->Col[j].Ordering, want) << k.in.name << " " << j;
        }
        ASSERT_NE(e->pIdxDDL, nullptr);
    }
    if (Is65()) {
        EXPECT_STREQ(MssIdxPart<s_Mss65_IdxRec>(got[0]->pIdxDDL->DBMS)->SegName, "default");
    } else {
        const auto* d = MssIdxPart<s_Mss80_IdxRec>(got[0]->pIdxDDL->DBMS);
        EXPECT_STREQ(d->GrpName, "PRIMARY");
        EXPECT_EQ(d->IgnDupKey, 'Y');
        EXPECT_EQ(d->GrpDflt, 'Y');
        EXPECT_EQ(d->MaxRowPage, 3);
    }
}

// Counts beyond the records are refused; no row is 7071; a fault at the open
// or the first fetch is passed on, never taken for "no index".
TEST_P(MssIdxTest, CountsFaultsAndNone)
{
    CSS_IdxRec q;
    std::vector<CSS_IdxSet*> got;
    IdxIn big{"i17", 'N', 'D', 'N', {{"a", ' '}}};
    big.keyCnt = 17;
    IdxIn ok{"i1", 'N', 'D', 'N', {{"a", ' '}}};
    EXPECT_EQ(Load({ok, big}, &q, &got), KQT_FAILED);
    EXPECT_EQ(Edata().ExtCode, CSSERR_CTLBLKFAIL);
    EXPECT_STREQ(Edata().Token1, "KeyCnt");
    EXPECT_EQ(q.NumIdx, 1);
    EXPECT_EQ(Count("close"), 1);
    big.keyCnt = -1;
    big.keys.assign(1, {std::string(65, 'k'), ' '});
    if (!Is65()) {
        EXPECT_EQ(Load({big}, &q, &got), KQT_FAILED);
        EXPECT_STREQ(Edata().Token1, "ColName");
    }
    EXPECT_EQ(Load({}, &q, &got), CSSERR_CACHENOTFND);
    EXPECT_STREQ(Edata().Token1, Is65() ? "DBAlias=MSS Cid=dbo,Tbl=t1" : "Name=MSS.dbo.t1");
    EXPECT_EQ(q.pIdx, nullptr);
    for (At at : {At::Open, At::Fetch}) {
        vymprocs::Reset();
        vymprocs::Script("MSS", Proc("CSSGETINDEX"), {}, {IdxRow(ok)});
        vymprocs::InjectFault({Proc("CSSGETINDEX"), 1, at, 1, 7500});
        CSS_IdxRec r{};
        r.pTbl = &tbl;
        r.hIdxHeap = Heap();
        Fresh();
        EXPECT_EQ(Vec(conn)->pCssGetIdxRec(conn, &r), 7500);
        EXPECT_NE(Edata().ExtCode, CSSERR_CACHENOTFND);
    }
    // An element refused: -1, 7060 with the creator and table.
    vymprocs::Reset();
    vymprocs::Script("MSS", Proc("CSSGETINDEX"), {}, {IdxRow(ok)});
    CSS_IdxRec r{};
    r.pTbl = &tbl;
    r.hIdxHeap = Heap();
    Fresh();
    VymTrcCapture(1);
    VymTrcClear();
    VymFaultSet("MemHeapAllocEntry", 2);
    EXPECT_EQ(Vec(conn)->pCssGetIdxRec(conn, &r), KQT_FAILED);
    VymFaultClearAll();
    EXPECT_STREQ(Edata().Token1, Is65() ? "GetIdxEle Cid=dbo,Tbl=t1" : "IdxEle dbo.t1");
    EXPECT_EQ(Traced("EXCP", Fn("GIdx")), 1);
}

// The database's index list: InclType keeps the kinds whose bit is set (and
// rows of another mark), ExclType 1 without a list excludes nothing, every
// row filtered out is an empty list and 0.
TEST_P(MssIdxTest, IndexListFilters)
{
    auto row = [&](const char* tbl, const char* idx, char unq, std::vector<std::string> keys) {
        Row r{std::string("dbo"), std::string(tbl), std::string(idx), std::string(1, unq),
              static_cast<int64_t>(keys.size())};
        for (const std::string& k : keys) {
            r.push_back(k);
            if (Rel().Ver == 26)
                r.push_back(std::string(" "));
        }
        return r;
    };
    std::vector<Row> rows = {row("t1", "PK__t1", 'P', {"id"}), row("t1", "u1", 'U', {"a", "b"}),
                             row("t2", "d1", 'D', {"c"}), row("t2", "x1", 'X', {})};
    auto list = [&](int16_t incl, int16_t excl, CSS_ILCtlRec* q) {
        vymprocs::Reset();
        vymprocs::Script("MSS", Proc("CSSINDEXLIST"), {}, rows);
        *q = CSS_ILCtlRec{};
        q->pDBA = Dba();
        q->hListHeap = Heap();
        q->InclType = incl;
        q->ExclType = excl;
        Fresh();
        return Vec(conn)->pCssGetIdxList(conn, q);
    };
    auto names = [](const CSS_ILCtlRec& q) {
        std::string s;
        for (const s_CSSDbmsIndexList* e = q.pIdxList; e; e = e->pNext)
            s += std::string(e->IndexName) + (e->PrimaryKey ? "+P" : "") + (e->Unique ? "+U" : "") + ":" +
                 std::to_string(e->NumCols) + " ";
        return s;
    };
    CSS_ILCtlRec q;
    ASSERT_EQ(list(7, 1, &q), 0) << Edata().Token1;
    EXPECT_EQ(names(q), "PK__t1+P:1 u1+U:2 d1:1 x1:0 ");
    EXPECT_EQ(q.NumRecs, 4);
    EXPECT_STREQ(q.pIdxList->DBAliasName, "MSS");
    EXPECT_STREQ(q.pIdxList->pNext->Col[1].ColName, "b");
    ASSERT_EQ(list(2, 0, &q), 0);
    EXPECT_EQ(names(q), "u1+U:2 x1:0 ");
    rows.pop_back();
    ASSERT_EQ(list(0, 0, &q), 0);
    EXPECT_EQ(q.NumRecs, 0);
    EXPECT_EQ(q.pIdxList, nullptr);
    rows.clear();
    EXPECT_EQ(list(7, 0, &q), CSSERR_CACHENOTFND);
    EXPECT_STREQ(Edata().Token1, "DBAlias=MSS No Index records");
}

// Key columns the catalog damaged: one without its name
// (its row names a column the table lacks) or one the cached table does not
// have. The index and the index list fail with 7067 naming the index, the
// list only by what its rows show (it has no table to compare with).
TEST_P(MssIdxTest, DamagedKeyColumnsFailNamingTheIndex)
{
    std::vector<char> block(CssColBlockBytes(2, false), 0);
    auto* cols = reinterpret_cast<s_CSS_IntColArray*>(block.data());
    cols->NumCols = 2;
    cols->Col[0].pColName = "a";
    cols->Col[1].pColName = "b";
    tbl.pCols = cols;
    const struct {
        std::vector<std::string> keys;
        const char* token;
        bool inList;
    } cases[] = {
        {{"a", ""}, "Idx=u1 KeySeq=2 Missing", true},
        {{"", "b"}, "Idx=u1 KeySeq=1 Missing", true},
        {{"a", "zz"}, "Idx=u1 Col=zz", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.token);
        IdxIn x{"u1", 'N', 'U', 'N', {}};
        Row listed{std::string("dbo"), std::string("t1"), std::string("u1"), std::string("U"),
                   static_cast<int64_t>(c.keys.size())};
        for (const std::string& k : c.keys) {
            x.keys.emplace_back(k, ' ');
            listed.push_back(k);
            if (Rel().Ver == 26)
                listed.push_back(std::string(" "));
        }
        CSS_IdxRec q;
        std::vector<CSS_IdxSet*> got;
        EXPECT_EQ(Load({x}, &q, &got), KQT_FAILED);
        EXPECT_EQ(Edata().ExtCode, CSSERR_CREIDXERR);
        EXPECT_STREQ(Edata().Token1, c.token);
        vymprocs::Reset();
        vymprocs::Script("MSS", Proc("CSSINDEXLIST"), {}, {listed});
        CSS_ILCtlRec l{};
        l.pDBA = Dba();
        l.hListHeap = Heap();
        l.InclType = 7;
        Fresh();
        const int16_t rc = Vec(conn)->pCssGetIdxList(conn, &l);
        if (c.inList) {
            EXPECT_EQ(rc, KQT_FAILED);
            EXPECT_EQ(Edata().ExtCode, CSSERR_CREIDXERR);
            EXPECT_STREQ(Edata().Token1, c.token);
        } else {
            EXPECT_EQ(rc, 0) << Edata().Token1;
        }
    }
}

// The cached index's part and the data definition parts built from it.
TEST_P(MssIdxTest, InternaliseAndDataDefinition)
{
    CSS_IdxRec q;
    std::vector<CSS_IdxSet*> got;
    IdxIn x{"i1", 'N', 'U', 'Y', {{"a", ' '}}};
    x.fillFact = 200;
    ASSERT_EQ(Load({x}, &q, &got), 0) << Edata().Token1;
    std::vector<char> block(CssIdxBytes(1), 0);
    auto* idx = reinterpret_cast<s_CSSIntIdx*>(block.data());
    idx->pTbl = &tbl;
    idx->pIndexName = "i1";
    idx->ClusterFlag = 1;
    ASSERT_EQ(Vec(conn)->pCssIntIDXProc(idx, got[0]->pIdxDDL, 0), 0);
    s_CSSDDL_Index obj{};
    ASSERT_EQ(Vec(conn)->pCssDdlIDXProc(idx, &obj, 0), 0);
    s_CSSDDL_UnqKey unq{};
    ASSERT_EQ(Vec(conn)->pCssDdlUNQProc(idx, &unq, 0), 0);
    if (Is65()) {
        EXPECT_STREQ(MssIdxPart<s_Mss65_Idx>(idx->DBMS)->pSegName, "default");
        const auto* d = MssDdlPart<s_Sqlserver65_Idx>(obj.DbmsData);
        EXPECT_EQ(d->Clustered, 'Y');
        EXPECT_STREQ(d->pSegName, "default");
        EXPECT_STREQ(MssDdlPart<s_Sqlserver65_Unq>(unq.DbmsData)->pSegName, "default");
    } else {
        const auto* a = MssIdxPart<s_Mss80_Idx>(idx->DBMS);
        EXPECT_STREQ(a->pGrpName, "PRIMARY");
        EXPECT_EQ(a->GroupId, 1);
        EXPECT_EQ(a->FillFact, 200);
        const auto* d = MssDdlPart<s_Sqlserver80_Idx>(obj.DbmsData);
        EXPECT_EQ(d->Clustered, 'Y');
        EXPECT_EQ(d->FillFactor, 200);
        EXPECT_EQ(d->IgnDupKey, 'Y');
        EXPECT_EQ(d->GrpIsDflt, 'Y');
        EXPECT_STREQ(d->pGrpName, "PRIMARY");
        const auto* u = MssDdlPart<s_Sqlserver80_Unq>(unq.DbmsData);
        EXPECT_EQ(u->FillFactor, 200);
        EXPECT_EQ(u->Clustered, 'Y');
        EXPECT_EQ(u->MaxRowPage, 3);
    }
    // A refused sink: 7058 with the release's text, the sink's code.
    VymFaultSet("MemSinkString", 1);
    Fresh();
    EXPECT_NE(Vec(conn)->pCssIntIDXProc(idx, got[0]->pIdxDDL, 0), 0);
    VymFaultClearAll();
    EXPECT_EQ(Edata().ExtCode, CSSERR_STRSINKFAIL);
    EXPECT_STREQ(Edata().Token1, Is65() ? "Index MSS 6.5" : "Index MSS 7.0");
}

// The primary key: columns in row order whatever KeySeq says, the supporting
// index's number as given (-1 too), one-character names copied, more rows
// than key positions refused, faults passed on.
TEST_P(MssIdxTest, PrimaryKeyInRowOrder)
{
    auto key = [&](std::vector<Row> rows, CSS_PKRec* q) {
        vymprocs::Reset();
        vymprocs::Script("MSS", Proc("CSSGETPKDEF"), {}, rows);
        *q = CSS_PKRec{};
        q->pTbl = &tbl;
        q->Type = 'D';
        Fresh();
        return Vec(conn)->pCssGetPKDRec(conn, q);
    };
    auto row = [](const std::string& col, int64_t seq, int64_t idx, const std::string& name) {
        return Row{col, seq, idx, name};
    };
    CSS_PKRec q;
    ASSERT_EQ(key({row("c", 3, -1, "PK__t1__77"), row("a", 1, -1, ""), row("bb", 2, -1, "")}, &q), 0)
        << Edata().Token1;
    EXPECT_EQ(q.NumCols, 3);
    EXPECT_STREQ(q.ColName[0], "c");
    EXPECT_STREQ(q.ColName[1], "a");
    EXPECT_STREQ(q.ColName[2], "bb");
    EXPECT_STREQ(q.Name, "PK__t1__77");
    EXPECT_EQ(q.SysName, 1);
    EXPECT_EQ(q.Enabled, 1);
    EXPECT_EQ(q.Type, 'D');
    EXPECT_EQ(Is65() ? MssAux65(tbl.DBMSAuxData)->KeyOBid : MssAux80(tbl.DBMSAuxData)->KeyOBid, -1);
    ASSERT_EQ(key({row("id", 1, 5, "pk_mine")}, &q), 0);
    EXPECT_EQ(q.SysName, 0);
    EXPECT_EQ(q.Enabled, 1);
    EXPECT_EQ(Is65() ? MssAux65(tbl.DBMSAuxData)->KeyOBid : MssAux80(tbl.DBMSAuxData)->KeyOBid, 5);
    std::vector<Row> many;
    for (int i = 0; i < 65; ++i)
        many.push_back(row("k" + std::to_string(i), i + 1, 1, "PK__t"));
    EXPECT_EQ(key(many, &q), KQT_FAILED);
    EXPECT_STREQ(Edata().Token1, "KeyCnt");
    EXPECT_EQ(q.NumCols, 0);
    EXPECT_EQ(Count("close"), 1);
    EXPECT_EQ(key({}, &q), CSSERR_CACHENOTFND);
    EXPECT_STREQ(Edata().Token1, "DBAlias=MSS Cid=dbo,Tbl=t1");
    EXPECT_STREQ(q.Name, "");
    for (At at : {At::Open, At::Fetch}) {
        vymprocs::Reset();
        vymprocs::Script("MSS", Proc("CSSGETPKDEF"), {}, {row("id", 1, 1, "PK__t")});
        vymprocs::InjectFault({Proc("CSSGETPKDEF"), 1, at, 1, 7500});
        CSS_PKRec r{};
        r.pTbl = &tbl;
        Fresh();
        EXPECT_EQ(Vec(conn)->pCssGetPKDRec(conn, &r), 7500);
        EXPECT_EQ(r.NumCols, 0);
    }
}

TEST_P(MssIdxTest, PrimaryKeyListAndStorage)
{
    vymprocs::Script("MSS", Proc("CSSGETPKLIST"), {"d%", "%"},
                     {Row{std::string("dbo"), std::string("t1")}, Row{std::string("dbo"), std::string("t2")}});
    CSS_PLCtlRec q{};
    q.pDBA = Dba();
    q.hListHeap = Heap();
    q.SelMode = 3;
    std::snprintf(q.CidName, sizeof q.CidName, "d%%");
    std::snprintf(q.TblName, sizeof q.TblName, "%%");
    ASSERT_EQ(Vec(conn)->pCssGetPKDList(conn, &q), 0) << Edata().Token1;
    ASSERT_EQ(q.NumRecs, 2);
    EXPECT_STREQ(q.pPkList->TableName, "t1");
    EXPECT_EQ(q.pPkList->Type, 'D');
    EXPECT_STREQ(q.pPkList->Description, "");
    EXPECT_STREQ(q.pPkList->pNext->TableName, "t2");
    vymprocs::Reset();
    CSS_PLCtlRec none{};
    none.pDBA = Dba();
    none.hListHeap = Heap();
    std::snprintf(none.CidName, sizeof none.CidName, "x");
    std::snprintf(none.TblName, sizeof none.TblName, "y");
    EXPECT_EQ(Vec(conn)->pCssGetPKDList(conn, &none), CSSERR_CACHENOTFND);
    EXPECT_STREQ(Edata().Token1, Is65() ? "Cid=x,Tbl=y" : "x.y");

    // The key's storage is its index's; without one the object stays as it was.
    std::vector<char> block(CssIdxBytes(1), 0);
    auto* idx = reinterpret_cast<s_CSSIntIdx*>(block.data());
    idx->ClusterFlag = 1;
    if (Is65()) {
        MssIdxPart<s_Mss65_Idx>(idx->DBMS)->pSegName = "default";
    } else {
        MssIdxPart<s_Mss80_Idx>(idx->DBMS)->pGrpName = "PRIMARY";
        MssIdxPart<s_Mss80_Idx>(idx->DBMS)->FillFact = 200;
        MssIdxPart<s_Mss80_Idx>(idx->DBMS)->PadIndex = 'Y';
    }
    s_CSSIntPK key{};
    key.pCidName = "dbo";
    key.pName = "PK__t1";
    s_CSSDDL_PriKey obj{};
    ASSERT_EQ(Vec(conn)->pCssDdlPKDProc(&key, &obj, 0), 0);
    EXPECT_EQ(std::memcmp(obj.DbmsData.Area, u_CSSDDL_DbmsData{}.Area, sizeof obj.DbmsData.Area), 0);
    key.pReqIdx = idx;
    ASSERT_EQ(Vec(conn)->pCssDdlPKDProc(&key, &obj, 0), 0);
    if (Is65()) {
        EXPECT_STREQ(MssDdlPart<s_Sqlserver65_Pkd>(obj.DbmsData)->pSegName, "default");
        EXPECT_EQ(MssDdlPart<s_Sqlserver65_Pkd>(obj.DbmsData)->Clustered, 'Y');
    } else {
        const auto* d = MssDdlPart<s_Sqlserver80_Pkd>(obj.DbmsData);
        EXPECT_STREQ(d->pGrpName, "PRIMARY");
        EXPECT_EQ(d->FillFactor, 200);
        EXPECT_EQ(d->Clustered, 'Y');
    }
    EXPECT_EQ(Vec(conn)->pCssIntPKDProc(&key, nullptr, 0), 0);
}

INSTANTIATE_TEST_SUITE_P(Releases, MssIdxTest, ::testing::ValuesIn(kMssReleases), MssParamName);

// Indexes through catalog services over a mirror: the primary key's index,
// a unique one with two columns and a descending one.
class MssIdxCssTest : public MssTest {
protected:
    void SetUp() override
    {
        MssTest::SetUp();
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(src_.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TABLE customers (id INTEGER PRIMARY KEY, name VARCHAR(30), city VARCHAR(30),"
                               " UNIQUE (name, city));"
                               "CREATE INDEX customers_city ON customers (city DESC);",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
        AddMss();
    }
};

TEST_P(MssIdxCssTest, TableIndexesAndTheList)
{
    RDB_TblDef def{};
    ASSERT_EQ(css->pCSSGetTblHandle("MSS", "dbo", "customers", &def), 0) << Edata().Token1;
    s_CSSIndexList* idx = nullptr;
    KQT_HRTN h = 0;
    ASSERT_EQ(css->pCSSTblIndexes(&def, ' ', &idx, &h), 0) << Edata().Token1;
    std::string seen;
    for (const s_CSSIndexList* e = idx; e; e = e->pNext) {
        seen += std::string(e->pIndexName) + (e->UniqueFlag ? "+U" : "") + (e->PKIdx ? "+P" : "") + ":";
        for (int i = 0; i < e->NumCols; ++i)
            seen += std::string(e->Col[i].pColName) + static_cast<char>(e->Col[i].Ordering);
        seen += " ";
    }
    rdb->RDBFreeMem(h);
    EXPECT_NE(seen.find("PK__customers+U+P:idA "), std::string::npos) << seen;
    // 7.0 and 6.5 know no descending key columns.
    EXPECT_NE(seen.find(Rel().Ver == 26 ? "customers_city:cityD " : "customers_city:cityA "), std::string::npos)
        << seen;
    EXPECT_NE(seen.find("+U:nameAcityA "), std::string::npos) << seen;
}

// The keys through catalog services: a key of two columns in key order.
TEST_P(MssIdxCssTest, TwoColumnKey)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(src_.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE order_lines (line INTEGER, oid INTEGER, PRIMARY KEY (oid, line));",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    AddMss("dbo", "MSS2");
    RDB_TblDef def{};
    ASSERT_EQ(css->pCSSGetTblHandle("MSS2", "dbo", "order_lines", &def), 0) << Edata().Token1;
    s_CSSPK pk{};
    ASSERT_EQ(css->pCSSTblPK(&def, &pk, 0), 0) << Edata().Token1;
    ASSERT_EQ(pk.NumCols, 2);
    EXPECT_STREQ(pk.Col[0].pColName, "oid");
    EXPECT_STREQ(pk.Col[1].pColName, "line");
    EXPECT_STREQ(pk.pPKName, "PK__order_lines");
    EXPECT_EQ(pk.NameOpt, 'S');
}

INSTANTIATE_TEST_SUITE_P(Releases, MssIdxCssTest, ::testing::ValuesIn(kMssReleases), MssParamName);

}  // namespace
