// Triggers of the SQL Server drivers on the three releases: the trigger set
// (events, enabling, timing and text sizes per release, none found, a fault
// at the first fetch passed on, names that do not fit), a trigger's text
// (a buffer of its cached size that grows by 512 bytes, rows that are
// skipped, a failure giving the buffer back), and a mirror's triggers
// through vym catalog triggers and source; procedures and functions with
// their texts and the routine list over a mirror a script adds them to.
#include "clirun.h"
#include "mssfix.h"

#include <algorithm>

namespace {

using vymprocs::Row;

class MssTriTest : public MssTest, protected MssTblRefs {
protected:
    void SetUp() override
    {
        MssTest::SetUp();
        AddMss();
        conn = Conn();
        Place(Dba(), "t1");
    }
    std::string SetProc() const { return Proc(Is65() ? "CSSGETTRIGGER" : "CSSTRIGGER"); }
    std::string TextProc() const { return Proc(Is65() ? "CSSGETTRIGTEXT" : "CSSTRIGTEXT"); }
    // A trigger row: 2000 and 7.0 from the status, Disabled and InsteadOf
    // (2000 only); 6.5 from the ids of its insert, update and delete.
    Row TriRow(int64_t id, int64_t status, int64_t disabled, int64_t insteadOf, int64_t len, int64_t ins = 0,
               int64_t upd = 0, int64_t del = 0, const std::string& name = "trg") const
    {
        if (Is65())
            return Row{id, int64_t{1}, len, ins, upd, del, std::string("dbo"), name};
        if (Rel().Ver == 25)
            return Row{id, int64_t{1}, status, disabled, len, std::string("dbo"), name};
        return Row{id, int64_t{1}, status, disabled, insteadOf, len, std::string("dbo"), name};
    }
    Row Piece(int64_t seq, const std::string& text) const { return Is65() ? Row{text} : Row{seq, text}; }
    int16_t Set(const std::vector<Row>& rows, s_CSS_TrigRec* q)
    {
        return TrgRequest(conn, "MSS", SetProc(), rows, 'B', this, q);
    }
    int16_t Text(const std::vector<Row>& rows, int32_t cached, s_CSS_TrigRec* q)
    {
        tri.TextLen = cached;
        return TrgRequest(conn, "MSS", TextProc(), rows, 'T', this, q);
    }
    void FreeText(s_CSS_TrigRec* q) { FreeTrgText(q); }
    s_RDBConnCB* conn = nullptr;
};

TEST_P(MssTriTest, TriggerSetEventsEnablingTimingAndSizes)
{
    struct Case {
        int64_t status, disabled, insteadOf, len, ins, upd, del;
        const char* events;   // Ins, Upd, Del
        int enabled;
        char timing2000;
        int32_t size, size65;
    };
    const Case cases[] = {
        {0x700, 0, 2, 0, 100, 100, 100, "YYY", 1, 'A', 8, 1},
        {0x400, 1, 1, 7, 100, 0, 0, "YNN", 0, 'I', 8, 8},
        {0x100, 2, 0, 8, 0, 0, 100, "NNY", 1, 'A', 16, 9},
        {0x200, 0, 0, 104, 5, 100, 5, "NYN", 1, 'A', 112, 105},
    };
    for (const Case& k : cases) {
        vymprocs::Reset();
        s_CSS_TrigRec q;
        ASSERT_EQ(Set({TriRow(100, k.status, k.disabled, k.insteadOf, k.len, k.ins, k.upd, k.del)}, &q), 0)
            << Edata().Token1;
        ASSERT_EQ(q.NumRec, 1);
        const s_CSS_TrigSet* e = q.pTrgSet;
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->DBMSIntId, 100);
        EXPECT_EQ(e->CidIntId, 1);
        EXPECT_EQ(std::string({e->Ins, e->Upd, e->Del}), k.events) << k.status;
        EXPECT_EQ(e->Enabled, Is65() ? 1 : k.enabled) << k.disabled;
        EXPECT_EQ(e->Timing, Rel().Ver == 26 ? k.timing2000 : 'X') << k.insteadOf;
        EXPECT_EQ(e->Mode, 'S');
        EXPECT_EQ(e->TextLen, Is65() ? k.size65 : k.size) << k.len;
        EXPECT_STREQ(e->Owner, "dbo");
        EXPECT_STREQ(e->Name, "trg");
    }
}

TEST_P(MssTriTest, TriggerSetNoneFaultsAndLongNames)
{
    s_CSS_TrigRec q;
    vymprocs::Reset();
    EXPECT_EQ(Set({}, &q), CSSERR_CACHENOTFND);
    EXPECT_STREQ(Edata().Token1, "MSS.dbo,t1");
    EXPECT_EQ(q.NumRec, 0);
    EXPECT_EQ(q.pTrgSet, nullptr);
    // A fault at the open or the first fetch is passed on, never "none".
    for (vymprocs::At at : {vymprocs::At::Open, vymprocs::At::Fetch}) {
        vymprocs::Reset();
        vymprocs::InjectFault({SetProc(), 1, at, 1, 7500});
        EXPECT_EQ(Set({TriRow(100, 0x400, 0, 0, 10)}, &q), 7500);
        EXPECT_NE(Edata().ExtCode, CSSERR_CACHENOTFND);
        EXPECT_EQ(q.NumRec, 0);
    }
    // The second row's fault: the first element stays, counted.
    vymprocs::Reset();
    vymprocs::InjectFault({SetProc(), 1, vymprocs::At::Fetch, 2, 7500});
    EXPECT_EQ(Set({TriRow(100, 0x400, 0, 0, 10), TriRow(101, 0x400, 0, 0, 10)}, &q), 7500);
    EXPECT_EQ(q.NumRec, 1);
    EXPECT_EQ(Count("close"), 1);
    if (Is65())
        return;
    // A name that does not fit the 65 bytes of the element is refused, not cut.
    vymprocs::Reset();
    EXPECT_EQ(Set({TriRow(100, 0x400, 0, 0, 10, 0, 0, 0, std::string(65, 'n'))}, &q), KQT_FAILED);
    EXPECT_EQ(Edata().ExtCode, CSSERR_CTLBLKFAIL);
    EXPECT_STREQ(Edata().Token1, "Name");
    vymprocs::Reset();
    ASSERT_EQ(Set({TriRow(100, 0x400, 0, 0, 10, 0, 0, 0, std::string(64, 'n'))}, &q), 0) << Edata().Token1;
    EXPECT_EQ(std::string(q.pTrgSet->Name), std::string(64, 'n'));
}

// A text in a buffer of the cached size, grown by 512 bytes when a row
// would leave no room for the terminator; its size handed over.
TEST_P(MssTriTest, TextBufferGrowsInSteps)
{
    struct Case {
        std::vector<size_t> rows;
        int32_t cached, size;
    };
    const Case cases[] = {
        {{10, 5}, 16, 16},
        {{10, 6}, 16, 528},
        {{255, 255, 255}, 16, 1040},
        {{3}, 0, 8},   // the first buffer holds at least 8 bytes
    };
    for (const Case& k : cases) {
        vymprocs::Reset();
        std::vector<Row> rows;
        std::string want;
        for (size_t i = 0; i < k.rows.size(); ++i) {
            std::string piece(k.rows[i], static_cast<char>('a' + i));
            want += piece;
            rows.push_back(Piece(static_cast<int64_t>(i + 1), piece));
        }
        s_CSS_TrigRec q;
        ASSERT_EQ(Text(rows, k.cached, &q), 0) << Edata().Token1;
        ASSERT_NE(q.pText, nullptr);
        EXPECT_EQ(q.TextLen, k.size) << want.size();
        EXPECT_EQ(std::string(q.pText), want);
        // 6.5 leaves the cached size as it was.
        EXPECT_EQ(tri.TextLen, Is65() ? k.cached : static_cast<int32_t>(want.size()) + 1);
        FreeText(&q);
    }
}

TEST_P(MssTriTest, TextRowsSkippedNoneAndFailures)
{
    s_CSS_TrigRec q;
    // Rows that hold nothing: an empty text, the cached size its terminator.
    vymprocs::Reset();
    ASSERT_EQ(Text({Piece(1, ""), Piece(2, "")}, 16, &q), 0) << Edata().Token1;
    EXPECT_STREQ(q.pText, "");
    EXPECT_EQ(tri.TextLen, Is65() ? 16 : 1);
    FreeText(&q);
    vymprocs::Reset();
    EXPECT_EQ(Text({}, 16, &q), CSSERR_CACHENOTFND);
    EXPECT_STREQ(Edata().Token1, "MSS.dbo,trg1");
    EXPECT_EQ(q.pText, nullptr);
    // A fault after the buffer was taken: given back, pText null.
    vymprocs::Reset();
    vymprocs::InjectFault({TextProc(), 1, vymprocs::At::Fetch, 2, 7500});
    EXPECT_EQ(Text({Piece(1, "abc"), Piece(2, "def")}, 16, &q), 7500);
    EXPECT_EQ(q.pText, nullptr);
    EXPECT_EQ(Count("close"), 1);
    // The buffer refused, at first or when it grows.
    for (int nth : {1, 2}) {
        vymprocs::Reset();
        VymFaultSet("MemAlloc", nth);
        EXPECT_EQ(Text({Piece(1, std::string(10, 'x')), Piece(2, std::string(10, 'y'))}, 16, &q), KQT_FAILED);
        VymFaultClearAll();
        EXPECT_EQ(Edata().ExtCode, CSSERR_CTLBLKFAIL);
        EXPECT_STREQ(Edata().Token1, "TrgText dbo.trg1");
        EXPECT_EQ(q.pText, nullptr);
    }
    // Another request kind does nothing.
    q = s_CSS_TrigRec{};
    q.ReqType = 'X';
    EXPECT_EQ(Vec(conn)->pCssGetTrgData(conn, &q), 0);
}

INSTANTIATE_TEST_SUITE_P(Releases, MssTriTest, ::testing::ValuesIn(kMssReleases), MssParamName);

// A mirror's triggers through the host program: the list of a table and a
// trigger's text of more than one piece.
class MssTriCliTest : public MssTest {
protected:
    HomeSession vym_{home_};   // the tests' commands, in one vym
};

TEST_P(MssTriCliTest, TriggersOfAMirror)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(src_.c_str(), &db), SQLITE_OK);
    const std::string body(300, 'x');
    const std::string sql = "CREATE TRIGGER trg_new AFTER INSERT ON orders BEGIN SELECT '" + body + "'; END;"
                            "CREATE TRIGGER trg_gone BEFORE DELETE ON orders BEGIN SELECT 1; END;";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    const std::string out = home_ + "/m.sqlite";
    const std::string rel = std::string(" --dbms sqlserver --release ") + Rel().Name;
    CliRun r = MirrorFixtureBy(vym_.Runner(), rel, src_, out);
    ASSERT_EQ(r.Exit, 0) << r.Output;
    r = vym_.Run("alias add MSS" + rel + " --fixture '" + out + "'");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    r = vym_.Run("catalog triggers MSS dbo.orders --tsv");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("trg_new"), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("trg_gone"), std::string::npos) << r.Output;
    r = vym_.Run("catalog source MSS dbo.trg_new --kind trigger --table dbo.orders");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_EQ(r.Output, "CREATE TRIGGER trg_new AFTER INSERT ON orders BEGIN SELECT '" + body + "'; END\n");
    r = vym_.Run("catalog source MSS dbo.nothing --kind trigger --table dbo.orders");
    EXPECT_NE(r.Exit, 0) << r.Output;
    // Said as not found on the table, with where the names it holds are.
    EXPECT_NE(r.Output.find("vym: trigger dbo.nothing is not found on table dbo.orders (vym catalog triggers MSS "
                            "dbo.orders lists its triggers by the names the catalog holds): code 7011"),
              std::string::npos)
        << r.Output;
    r = vym_.Run("catalog ddl MSS dbo.orders --with triggers");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("trg_gone"), std::string::npos) << r.Output;
}

INSTANTIATE_TEST_SUITE_P(Releases, MssTriCliTest, ::testing::ValuesIn(kMssReleases), MssParamName);

}  // namespace

namespace {

// Procedures and functions of a mirror to which a hand-written script adds
// routines (SQLite has none): one by owner and name, its text of more than
// one piece, the list by patterns and kinds, names that do not fit.
class MssPrcTest : public MssTest {
protected:
    void SetUp() override
    {
        MssTest::SetUp();
        const std::string path = Mirror();
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        const std::string sql = "INSERT INTO cat_routine (rtn_id, uid, name, kind, text) VALUES"
                                " (501, 1, 'p_long', 'P', 'CREATE PROCEDURE p_long AS SELECT ''" + body_ + "''')," +
                                " (502, 1, 'p_short', 'P', 'CREATE PROCEDURE p_short AS RETURN 0')," +
                                " (503, 1, 'f_one', 'F', 'CREATE FUNCTION f_one() RETURNS int AS BEGIN RETURN 1 END')";
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
        DSS_DBAliasRec rec = AliasRec("MSS", DBMS_MSSQL, Rel().Ver);
        std::snprintf(rec.ConnectStr, sizeof rec.ConnectStr, "Fixture=%s", path.c_str());
        std::snprintf(rec.StoredProcQual, sizeof rec.StoredProcQual, "dbo");
        ASSERT_EQ(dss->DSSPutDBAlias(&rec), 0);
        ASSERT_EQ(css->pCSSInitAllDBAlias(), 0);
        conn = Conn();
        dba = Dba();
    }
    int16_t Get(char req, char sub, const char* name, s_CSS_ProcRec* q)
    {
        q->pDBA = dba;
        q->ReqType = req;
        q->SubType = sub;
        std::snprintf(q->Owner, sizeof q->Owner, "dbo");
        std::snprintf(q->Name, sizeof q->Name, "%s", name);
        Fresh();
        return Vec(conn)->pCssGetPrcData(conn, q);
    }
    int16_t List(int16_t kinds, const char* pattern, std::string* got)
    {
        s_CSS_FLCtlRec q{};
        q.pDBA = dba;
        q.hListHeap = Heap();
        q.SubType = kinds;
        std::snprintf(q.CidName, sizeof q.CidName, "dbo");
        std::snprintf(q.PrcName, sizeof q.PrcName, "%s", pattern);
        Fresh();
        int16_t rc = Vec(conn)->pCssGetPrcList(conn, &q);
        got->clear();
        for (const s_CSSProcList* e = rc ? nullptr : q.pPrcList; e; e = e->pNext)
            *got += std::string(e->CreatorID) + "." + e->ProcName + ":" + e->SubType + " ";
        if (rc == 0) {
            EXPECT_EQ(q.NumRecs, static_cast<int32_t>(std::count(got->begin(), got->end(), ' ')));
        }
        return rc;
    }
    const std::string body_ = std::string(290, 'b');
    s_RDBConnCB* conn = nullptr;
    s_CSS_IntDBAlias* dba = nullptr;
};

TEST_P(MssPrcTest, ProcedureAndItsTextOfSeveralPieces)
{
    const std::string text = "CREATE PROCEDURE p_long AS SELECT '" + body_ + "'";
    s_CSS_ProcRec q{};
    ASSERT_EQ(Get('B', 'P', "p_long", &q), 0) << Edata().Token1;
    EXPECT_EQ(q.DBMSIntId, 501);
    EXPECT_EQ(q.CidIntId, 1);
    const int32_t len = static_cast<int32_t>(text.size());
    EXPECT_EQ(q.TextPLen, Is65() ? len + 1 : (len + 8) & ~7);
    EXPECT_STREQ(q.Owner, "dbo");
    EXPECT_STREQ(q.Name, "p_long");
    q.ReqType = 'T';
    Fresh();
    ASSERT_EQ(Vec(conn)->pCssGetPrcData(conn, &q), 0) << Edata().Token1;
    ASSERT_NE(q.pTextP, nullptr);
    EXPECT_EQ(std::string(q.pTextP), text);
    EXPECT_GT(q.TextPLen, len);
    mem->MemFree(q.pTextP, static_cast<uint32_t>(q.TextPLen), 0);

    s_CSS_ProcRec none{};
    EXPECT_EQ(Get('B', 'P', "nothing", &none), CSSERR_CACHENOTFND);
    EXPECT_STREQ(Edata().Token1, "dbo.nothing");
}

// A cached text length far beyond the text (a damaged catalog row's) does
// not reserve what it claims: the text is read whole into an area that
// grows with it.
TEST_P(MssPrcTest, AHugeCachedTextLengthReservesNoMoreThanTheTextNeeds)
{
    s_CSS_ProcRec q{};
    ASSERT_EQ(Get('B', 'P', "p_short", &q), 0) << Edata().Token1;
    q.TextPLen = 0x6CFF07FF;
    q.ReqType = 'T';
    Fresh();
    ASSERT_EQ(Vec(conn)->pCssGetPrcData(conn, &q), 0) << Edata().Token1;
    ASSERT_NE(q.pTextP, nullptr);
    EXPECT_STREQ(q.pTextP, "CREATE PROCEDURE p_short AS RETURN 0");
    EXPECT_LE(q.TextPLen, 1 << 20);
    mem->MemFree(q.pTextP, static_cast<uint32_t>(q.TextPLen), 0);
}

TEST_P(MssPrcTest, FunctionsOnlyIn2000AndOtherKindsWithoutACall)
{
    s_CSS_ProcRec q{};
    vymprocs::Reset();
    if (Rel().Ver == 26) {
        ASSERT_EQ(Get('B', 'F', "f_one", &q), 0) << Edata().Token1;
        EXPECT_EQ(q.DBMSIntId, 503);
        q.ReqType = 'T';
        Fresh();
        ASSERT_EQ(Vec(conn)->pCssGetPrcData(conn, &q), 0) << Edata().Token1;
        EXPECT_STREQ(q.pTextP, "CREATE FUNCTION f_one() RETURNS int AS BEGIN RETURN 1 END");
        mem->MemFree(q.pTextP, static_cast<uint32_t>(q.TextPLen), 0);
    } else {
        EXPECT_EQ(Get('B', 'F', "f_one", &q), CSSERR_CACHENOTFND);
        EXPECT_STREQ(Edata().Token1, "dbo.f_one");
        EXPECT_EQ(Count("open"), 0);
    }
    vymprocs::Reset();
    s_CSS_ProcRec other{};
    EXPECT_EQ(Get('B', 'X', "p_long", &other), CSSERR_CACHENOTFND);
    EXPECT_EQ(Get('Q', 'P', "p_long", &other), 0);   // another request does nothing
    EXPECT_EQ(Count("open"), 0);
}

TEST_P(MssPrcTest, RoutineListByKindsAndPatterns)
{
    std::string got;
    vymprocs::Reset();
    EXPECT_EQ(List(0, "%", &got), CSSERR_OBJ_NOT_FOUND);
    EXPECT_STREQ(Edata().Token1, "dbo.%");
    EXPECT_EQ(Count("open"), 0);
    ASSERT_EQ(List(1, "%", &got), 0) << Edata().Token1;
    EXPECT_EQ(got, "dbo.p_long:P dbo.p_short:P ");
    if (Rel().Ver == 26) {
        ASSERT_EQ(List(3, "%", &got), 0) << Edata().Token1;
        EXPECT_EQ(got, "dbo.f_one:F dbo.p_long:P dbo.p_short:P ");
        ASSERT_EQ(List(2, "%", &got), 0) << Edata().Token1;
        EXPECT_EQ(got, "dbo.f_one:F ");
    } else {
        EXPECT_EQ(List(2, "%", &got), CSSERR_OBJ_NOT_FOUND);   // functions are not served
    }
    EXPECT_EQ(List(1, "x%", &got), CSSERR_OBJ_NOT_FOUND);
    EXPECT_STREQ(Edata().Token1, "dbo.x%");
    if (Is65())
        return;
    // A name the element cannot hold is refused, never cut.
    vymprocs::Reset();
    const std::string longName(65, 'p');
    vymprocs::Script("MSS", Proc("CSSGETPROCLIST"), {},
                     {Rel().Ver == 26 ? Row{int64_t{1}, longName, std::string("dbo")} : Row{longName, std::string("dbo")}});
    EXPECT_EQ(List(1, "%", &got), KQT_FAILED);
    EXPECT_EQ(Edata().ExtCode, CSSERR_CTLBLKFAIL);
    EXPECT_STREQ(Edata().Token1, "ProcName");
}

INSTANTIATE_TEST_SUITE_P(Releases, MssPrcTest, ::testing::ValuesIn(kMssReleases), MssParamName);

}  // namespace
