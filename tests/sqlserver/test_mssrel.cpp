// Relationships of the SQL Server drivers on the three releases: the links
// of a creator ("FK__" names, cascades and Enabled per release, the unknown
// creator number sent as -1), the key columns of one (parent then dependent
// entries, positions through a table's number map, counts and positions that
// do not fit refused), the list, the data definition options, and keys and
// relationships through catalog services over a mirror.
#include "mssfix.h"

namespace {

using vymprocs::At;
using vymprocs::Row;

class MssRelTest : public MssTest {
protected:
    void SetUp() override
    {
        MssTest::SetUp();
        AddMss();
        conn = Conn();
    }
    Row RelRow(const std::string& name, char enabled, char delcas, char updcas) const
    {
        auto c = [](char ch) { return std::string(1, ch); };
        Row r{std::string("dbo"), std::string("lines"), name, std::string("dbo"), std::string("orders"),
              int64_t{1}, int64_t{1}, int64_t{900}};
        if (!Is65()) {
            r.push_back(c('Y'));
            r.push_back(c(enabled));
        }
        if (Rel().Ver == 26) {
            r.push_back(c(delcas));
            r.push_back(c(updcas));
        }
        return r;
    }
    int16_t Links(const std::vector<Row>& rows, int32_t cidId, CSS_Cid_RelSet* q)
    {
        vymprocs::Reset();
        vymprocs::Script("MSS", Proc("CSSGETRELLINK"), {}, rows);
        *q = CSS_Cid_RelSet{};
        q->pDBA = Dba();
        q->pCIDName = "dbo";
        q->DBMSIntId = cidId;
        q->hMemHeap = Heap();
        Fresh();
        return Vec(conn)->pCssGetRelSet(conn, q);
    }
    s_RDBConnCB* conn = nullptr;
};

TEST_P(MssRelTest, LinksOfACreator)
{
    CSS_Cid_RelSet q;
    ASSERT_EQ(Links({RelRow("FK__lines__oid", 'N', 'Y', 'N'), RelRow("FK_lines", 'Y', ' ', 'Y'),
                     RelRow("fk__lines", 'N', 'N', 'N')},
                    0, &q),
              0)
        << Edata().Token1;
    EXPECT_EQ(LastOpenDetail().find("CidUid=-1,"), 0u) << LastOpenDetail();
    ASSERT_EQ(q.NumRels, 3);
    const CSS_Cid_RelEnt* e = q.pRel;
    EXPECT_STREQ(e->RelName, "FK__lines__oid");
    EXPECT_STREQ(e->DepTblName, "lines");
    EXPECT_STREQ(e->ParTblName, "orders");
    EXPECT_STREQ(e->ParCIDName, "dbo");
    EXPECT_EQ(e->ParConIntId, 900);
    EXPECT_EQ(e->SysName, 1);
    EXPECT_EQ(e->pNext->SysName, 0);
    EXPECT_EQ(e->pNext->pNext->SysName, 0);
    EXPECT_EQ(e->pNext->pNext->pNext, nullptr);
    struct Want {
        uint8_t del, upd, enabled;
        char noRepl;
    };
    // 2000: cascades from the columns, Enabled for 'N'; 7.0: delete 'R',
    // update 0; 6.5: as 7.0, always enabled, no NoRepl.
    Want first = Rel().Ver == 26 ? Want{'C', 'R', 1, 'Y'} : Rel().Ver == 25 ? Want{'R', 0, 1, 'Y'} : Want{'R', 0, 1, 0};
    Want second = Rel().Ver == 26 ? Want{'R', 'C', 0, 'Y'} : Rel().Ver == 25 ? Want{'R', 0, 0, 'Y'} : Want{'R', 0, 1, 0};
    EXPECT_EQ(e->DeleteRule, first.del);
    EXPECT_EQ(e->UpdateRule, first.upd);
    EXPECT_EQ(e->Enabled, first.enabled);
    EXPECT_EQ(e->NoRepl, first.noRepl);
    EXPECT_EQ(e->pNext->DeleteRule, second.del);
    EXPECT_EQ(e->pNext->UpdateRule, second.upd);
    EXPECT_EQ(e->pNext->Enabled, second.enabled);

    ASSERT_EQ(Links({RelRow("r", 'N', 'N', 'N')}, 7, &q), 0);
    EXPECT_EQ(LastOpenDetail().find("CidUid=7,"), 0u) << LastOpenDetail();
    // None: 7071 without an error record; a fault at the open or the first fetch is passed on.
    VymTrcCapture(1);
    VymTrcClear();
    EXPECT_EQ(Links({}, 7, &q), CSSERR_CACHENOTFND);
    EXPECT_STREQ(Edata().Token1, "DBAlias=MSS Cid=dbo");
    EXPECT_EQ(q.NumRels, 0);
    EXPECT_EQ(q.pRel, nullptr);
    EXPECT_EQ(Traced("EXCP", Fn("GRel")), 0);
    EXPECT_EQ(Traced("STDX", Fn("GRel"), "MyRet=7071"), 1);
    for (At at : {At::Open, At::Fetch}) {
        vymprocs::Reset();
        vymprocs::Script("MSS", Proc("CSSGETRELLINK"), {}, {RelRow("r", 'N', 'N', 'N')});
        vymprocs::InjectFault({Proc("CSSGETRELLINK"), 1, at, 1, 7500});
        CSS_Cid_RelSet r{};
        r.pDBA = Dba();
        r.pCIDName = "dbo";
        r.hMemHeap = Heap();
        Fresh();
        EXPECT_EQ(Vec(conn)->pCssGetRelSet(conn, &r), 7500);
        EXPECT_EQ(r.NumRels, 0);
    }
}

// The key columns: parent entries then dependent ones; positions through the
// number map of a table with a dropped column, plain numbers otherwise (6.5:
// one-byte numbers, no map); counts and positions outside the tables refused
// before anything is chained.
TEST_P(MssRelTest, KeyColumnsParentThenDependent)
{
    s_CSS_IntCID pcid{}, dcid{};
    pcid.pCIDName = dcid.pCIDName = "dbo";
    s_CSS_IntTbl par{}, dep{};
    par.pTblName = "orders";
    dep.pTblName = "lines";
    par.CntCols = 3;
    dep.CntCols = Is65() ? 4 : 3;   // 6.5: numbers are positions
    // The dependent table lost its column 2: numbers 1, 3, 4 at positions 1, 2, 3.
    int16_t map[4] = {0, -1, 1, 2};
    if (!Is65()) {
        MssAux80(dep.DBMSAuxData)->pColIdSub = map;
        MssAux80(dep.DBMSAuxData)->MaxColId = 4;
    }
    auto con = [&](int64_t keyCnt, std::vector<int64_t> fkeys, std::vector<int64_t> pkeys, CSS_RelConSet* q) {
        Row r{keyCnt};
        fkeys.resize(16, 0);
        pkeys.resize(16, 0);
        r.insert(r.end(), fkeys.begin(), fkeys.end());
        r.insert(r.end(), pkeys.begin(), pkeys.end());
        vymprocs::Reset();
        vymprocs::Script("MSS", Proc("CSSGETCONDETAIL"), {}, {r});
        *q = CSS_RelConSet{};
        q->pDBA = Dba();
        q->pPCID = &pcid;
        q->pDCID = &dcid;
        q->pPTBL = &par;
        q->pDTBL = &dep;
        q->hMemHeap = Heap();
        q->ParConIntId = 900;
        Fresh();
        return Vec(conn)->pCssGetConSet(conn, q);
    };
    CSS_RelConSet q;
    ASSERT_EQ(con(3, {4, 1, 3}, {1, 2, 3}, &q), 0) << Edata().Token1;
    EXPECT_EQ(q.NumCols, 3);
    EXPECT_EQ(q.NumRecs, 6);
    std::string got;
    for (const CSS_Rel_ConEnt* e = q.pCon; e; e = e->pNext)
        got += std::to_string(e->Type) + ":" + std::to_string(e->ColIdx) + "@" + std::to_string(e->ColSeq) + " ";
    EXPECT_EQ(got, Is65() ? "0:1@1 0:2@2 0:3@3 1:1@4 1:2@1 1:3@3 " : "0:1@1 0:2@2 0:3@3 1:1@3 1:2@1 1:3@2 ");
    // 2 is the dropped column; 6.5: 5 lies beyond the table's columns.
    // A column the table lacks: that side's key damaged, 7015 for the
    // dependent's, 7007 for the parent's.
    EXPECT_EQ(con(2, {1, Is65() ? 5 : 2}, {1, 2}, &q), KQT_FAILED);
    EXPECT_EQ(Edata().ExtCode, CSSERR_INVALID_FK);
    EXPECT_STREQ(Edata().Token1, Is65() ? "Rel= KeySeq=2 Col=5 Missing" : "Rel= KeySeq=2 Col=2 Missing");
    EXPECT_EQ(q.pCon, nullptr);
    EXPECT_EQ(con(1, {1}, {9}, &q), KQT_FAILED);
    EXPECT_EQ(Edata().ExtCode, CSSERR_INVALID_PK);
    EXPECT_STREQ(Edata().Token1, "Rel= KeySeq=1 Col=9 Missing");
    EXPECT_EQ(con(17, {1}, {1}, &q), KQT_FAILED);
    EXPECT_STREQ(Edata().Token1, "ColCount");
    EXPECT_EQ(q.pCon, nullptr);
    EXPECT_EQ(Count("close"), 1);
    vymprocs::Reset();
    CSS_RelConSet none{};
    none.pDBA = Dba();
    none.pPCID = &pcid;
    none.pDCID = &dcid;
    none.pPTBL = &par;
    none.pDTBL = &dep;
    none.hMemHeap = Heap();
    EXPECT_EQ(Vec(conn)->pCssGetConSet(conn, &none), CSSERR_CACHENOTFND);
    EXPECT_STREQ(Edata().Token1, Is65() ? "DBA=MSS PCid=dbo,PTbl=orders" : "DBA=MSS Par=dbo.orders");
}

TEST_P(MssRelTest, ListAndDataDefinition)
{
    vymprocs::Script("MSS", Proc("CSSGETRELLIST"), {"%", "%", "%"},
                     {Row{std::string("dbo"), std::string("lines"), std::string("fk1"), std::string("dbo"),
                          std::string("orders")}});
    CSS_RLCtlRec q{};
    q.pDBA = Dba();
    q.hListHeap = Heap();
    std::snprintf(q.CidName, sizeof q.CidName, "%%");
    std::snprintf(q.TblName, sizeof q.TblName, "%%");
    std::snprintf(q.RelName, sizeof q.RelName, "%%");
    ASSERT_EQ(Vec(conn)->pCssGetRelList(conn, &q), 0) << Edata().Token1;
    ASSERT_EQ(q.NumRecs, 1);
    EXPECT_EQ(q.pFkList->Type, 'D');
    EXPECT_STREQ(q.pFkList->DepDBAlias, "MSS");
    EXPECT_STREQ(q.pFkList->ParDBAlias, "MSS");
    EXPECT_STREQ(q.pFkList->ParTblName, "orders");
    EXPECT_EQ(LastText().substr(0, 27), std::string(27, ' '));
    vymprocs::Reset();
    CSS_RLCtlRec none{};
    none.pDBA = Dba();
    none.hListHeap = Heap();
    std::snprintf(none.CidName, sizeof none.CidName, "x");
    std::snprintf(none.TblName, sizeof none.TblName, "y");
    EXPECT_EQ(Vec(conn)->pCssGetRelList(conn, &none), CSSERR_CACHENOTFND);
    EXPECT_STREQ(Edata().Token1, "Cid=x,Tbl=y");

    s_CSS_Rel_Link link{};
    link.NoRepl = 0;
    link.DeleteRule = 'C';
    link.UpdateRule = 'R';
    s_CSSDDL_RelKey obj{};
    ASSERT_EQ(Vec(conn)->pCssDdlRELProc(&link, &obj, 0), 0);
    const auto* d = MssDdlPart<s_Sqlserver80_Rel>(obj.DbmsData);
    EXPECT_EQ(d->NoRepl, Is65() ? 0 : 'N');
    EXPECT_EQ(d->DeleteRule, Rel().Ver == 26 ? 'C' : 0);
    EXPECT_EQ(d->UpdateRule, Rel().Ver == 26 ? 'R' : 0);
    EXPECT_EQ(Vec(conn)->pCssIntRELProc(&link, nullptr, 0), 0);
}

INSTANTIATE_TEST_SUITE_P(Releases, MssRelTest, ::testing::ValuesIn(kMssReleases), MssParamName);

// Through catalog services over a mirror: a customer's self reference and
// the order lines' reference to their orders.
class MssRelCssTest : public MssTest {
protected:
    void SetUp() override
    {
        MssTest::SetUp();
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(src_.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TABLE customers (id INTEGER PRIMARY KEY, referrer INTEGER"
                               " REFERENCES customers(id) ON DELETE CASCADE, name VARCHAR(30));",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
        AddMss();
    }
};

TEST_P(MssRelCssTest, KeysOfReferences)
{
    struct Case {
        const char* par;
        const char* dep;
        const char* parCols;
        const char* depCols;
    } cases[] = {{"customers", "customers", "id", "referrer"}, {"orders", "lines", "id", "oid"}};
    for (const Case& k : cases) {
        s_CSSRelList* list = nullptr;
        KQT_HRTN h = 0;
        ASSERT_EQ(css->pCSSRelKeys("MSS", "dbo", k.par, "MSS", "dbo", k.dep, 0, 1, &list, &h), 0)
            << k.dep << " " << Edata().Token1;
        std::string found;
        for (const s_CSSRelListEnt* e = list->pFirst; e; e = e->pNext) {
            if (e->ReverseRel)
                continue;
            auto cols = [](const s_RDBRelIntColList* l) {
                std::string out;
                for (int i = 0; l && i < l->NumCols; ++i)
                    out += (i ? "," : "") + std::string(l->Col[i].pColName ? l->Col[i].pColName : "");
                return out;
            };
            found += cols(e->Rel.pParCols) + "->" + cols(e->Rel.pDepCols) + " ";
        }
        rdb->RDBFreeMem(h);
        EXPECT_NE(found.find(std::string(k.parCols) + "->" + k.depCols), std::string::npos) << k.dep << ": " << found;
    }
}

INSTANTIATE_TEST_SUITE_P(Releases, MssRelCssTest, ::testing::ValuesIn(kMssReleases), MssParamName);

}  // namespace
