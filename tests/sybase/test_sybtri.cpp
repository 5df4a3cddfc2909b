// Triggers, routines, the name space check and dependencies of the Sybase
// drivers on the three releases: trigger sets (events by the trigger's
// number, the second status's disabling bits, 11.3 without it, a fault at
// the first fetch passed on), texts laid out by each row's stored length
// (blanks where a row falls short, the buffer growing as the stored
// lengths ask, rows outside 1 to 255 skipped; 11.3 one row after the
// other), procedures and functions with their mode, the routine list by
// kinds, the name space check's decisions and the dependency codes.
#include "clirun.h"
#include "sybfix.h"

#include <sqlite3.h>

namespace {

using vymprocs::Row;

class SybTriTest : public SybTest, protected MssTblRefs {
protected:
    void SetUp() override
    {
        SybTest::SetUp();
        AddSyb();
        conn = Conn();
        Place(Dba(), "t1");
    }
    // A trigger row: 11.3 without the second status.
    Row TriRow(int64_t id, int64_t len, int64_t ins, int64_t upd, int64_t del, int64_t status2) const
    {
        if (Is11())
            return Row{id, int64_t{1}, len, ins, upd, del, std::string("dbo"), std::string("trg")};
        return Row{id, int64_t{1}, len, ins, upd, del, status2, std::string("dbo"), std::string("trg")};
    }
    // A text row: its characters and stored length (11.3 the characters).
    Row Piece(const std::string& text, int64_t stored) const
    {
        return Is11() ? Row{text} : Row{stored, text};
    }
    int16_t Set(const std::vector<Row>& rows, s_CSS_TrigRec* q)
    {
        return TrgRequest(conn, "SYB", Proc("CSSTRIGGER"), rows, 'B', this, q);
    }
    int16_t Text(const std::vector<Row>& rows, int32_t cached, s_CSS_TrigRec* q)
    {
        tri.TextLen = cached;
        return TrgRequest(conn, "SYB", Proc("CSSTRIGTEXT"), rows, 'T', this, q);
    }
    void FreeText(s_CSS_TrigRec* q) { FreeTrgText(q); }
    s_RDBConnCB* conn = nullptr;
};

TEST_P(SybTriTest, TriggerSetEventsByNumberAndTheDisablingBits)
{
    struct Case {
        int64_t len, ins, upd, del, status2;
        const char* events;
        int enabled;
        int32_t size;
    } cases[] = {
        {0, 100, 100, 100, 0x100000, "YYY", 0, 8},
        {7, 100, 0, 0, 0x200000, "YNN", 0, 8},
        {8, 0, 0, 100, 0x400000, "NNY", 0, 16},
        {104, 5, 100, 5, 0x800000, "NYN", 1, 112},
        {3, 1, 2, 3, 0, "NNN", 1, 8},
    };
    for (const Case& k : cases) {
        vymprocs::Reset();
        s_CSS_TrigRec q;
        ASSERT_EQ(Set({TriRow(100, k.len, k.ins, k.upd, k.del, k.status2)}, &q), 0) << Edata().Token1;
        ASSERT_EQ(q.NumRec, 1);
        const s_CSS_TrigSet* e = q.pTrgSet;
        EXPECT_EQ(e->DBMSIntId, 100);
        EXPECT_EQ(e->CidIntId, 1);
        EXPECT_EQ(std::string({e->Ins, e->Upd, e->Del}), k.events);
        // 11.3 has no second status: every trigger enabled.
        EXPECT_EQ(e->Enabled, Is11() ? 1 : k.enabled) << std::hex << k.status2;
        EXPECT_EQ(e->Timing, 'X');
        EXPECT_EQ(e->Mode, 'S');
        EXPECT_EQ(e->TextLen, k.size) << k.len;
        EXPECT_STREQ(e->Owner, "dbo");
        EXPECT_STREQ(e->Name, "trg");
        EXPECT_EQ(LastText(), "dbo." + Proc("CSSTRIGGER"));
    }
    // None, and a fault at the first fetch passed on as it is.
    vymprocs::Reset();
    s_CSS_TrigRec q;
    EXPECT_EQ(Set({}, &q), CSSERR_CACHENOTFND);
    vymprocs::Reset();
    vymprocs::InjectFault({Proc("CSSTRIGGER"), 1, vymprocs::At::Fetch, 1, 7500});
    EXPECT_EQ(Set({TriRow(100, 1, 0, 0, 0, 0)}, &q), 7500);
    EXPECT_EQ(Count("open"), Count("close"));
}

// (200 of 255) and (50 of 50): 305 characters, blanks at 200 to 254; a
// first row of stored length 104 in a buffer of 104 grows it to 616.
TEST_P(SybTriTest, TriggerTextsLaidOutByTheirStoredLengths)
{
    const std::string a(200, 'a'), b(50, 'b');
    vymprocs::Reset();
    s_CSS_TrigRec q;
    ASSERT_EQ(Text({Piece(a, 255), Piece(b, 50)}, 16, &q), 0) << Edata().Token1;
    ASSERT_NE(q.pText, nullptr);
    if (Is11()) {
        EXPECT_EQ(std::string(q.pText), a + b);
        EXPECT_EQ(tri.TextLen, 251);
    } else {
        EXPECT_EQ(std::string(q.pText), a + std::string(55, ' ') + b);
        EXPECT_EQ(tri.TextLen, 306);
    }
    EXPECT_EQ(q.TextLen, 16 + 512);
    FreeText(&q);

    vymprocs::Reset();
    ASSERT_EQ(Text({Piece(std::string(100, 'c'), 104)}, 104, &q), 0) << Edata().Token1;
    EXPECT_EQ(q.TextLen, Is11() ? 104 : 616);
    if (!Is11()) {
        // The added bytes read as blanks up to the terminator.
        EXPECT_EQ(std::string(q.pText, 104), std::string(100, 'c') + "    ");
        EXPECT_EQ(q.pText[104], '\0');
    }
    FreeText(&q);

    // Rows of stored length 0 or 256 are skipped, their text valid or not.
    if (!Is11()) {
        vymprocs::Reset();
        ASSERT_EQ(Text({Piece("x", 0), Piece("y", 256), Piece("zz", 2)}, 8, &q), 0) << Edata().Token1;
        EXPECT_STREQ(q.pText, "zz");
        FreeText(&q);
    }
    // A cached size of 0 still gets a first buffer of 8 bytes.
    vymprocs::Reset();
    ASSERT_EQ(Text({Piece("abc", 3)}, 0, &q), 0) << Edata().Token1;
    EXPECT_STREQ(q.pText, "abc");
    EXPECT_EQ(q.TextLen, 8);
    FreeText(&q);
    vymprocs::Reset();
    EXPECT_EQ(Text({}, 8, &q), CSSERR_CACHENOTFND);
    EXPECT_EQ(q.pText, nullptr);
}

class SybPrcTest : public SybTriTest {
protected:
    Row PrcRow(int64_t objStat2, int64_t len) const
    {
        return Row{int64_t{300}, int64_t{1}, len, objStat2, std::string("dbo"), std::string("p1")};
    }
    int16_t Basics(char subType, const std::vector<Row>& rows, s_CSS_ProcRec* q, const char* owner = "DBO",
                   const char* name = "P1_LONGER_NAME")
    {
        vymprocs::Script("SYB", Proc("CSSGETPROC"), {}, rows);
        *q = s_CSS_ProcRec{};
        q->pDBA = Dba();
        q->ReqType = 'B';
        q->SubType = subType;
        std::snprintf(q->Owner, sizeof q->Owner, "%s", owner);
        std::snprintf(q->Name, sizeof q->Name, "%s", name);
        Fresh();
        return Vec(conn)->pCssGetPrcData(conn, q);
    }
};

TEST_P(SybPrcTest, ProcedureModeNamesAndText)
{
    struct Case {
        int64_t objStat2;
        int16_t db2cnt;
        char mode;   // 0: untouched
    } cases[] = {{0x10, 1, 'Y'}, {0x20, 2, 'E'}, {0x30, 3, 0}, {0, 0, 'N'}, {0x40, 0, 'N'}};
    for (const Case& k : cases) {
        vymprocs::Reset();
        s_CSS_ProcRec q;
        ASSERT_EQ(Basics('P', {PrcRow(k.objStat2, 20)}, &q), 0) << Edata().Token1;
        EXPECT_EQ(q.DBMSIntId, 300);
        EXPECT_EQ(q.TextPLen, 24);
        EXPECT_EQ(q.DB2Cnt, k.db2cnt) << k.objStat2;
        // The names as the database spells them, terminated.
        EXPECT_STREQ(q.Owner, "dbo");
        EXPECT_STREQ(q.Name, "p1");
        EXPECT_EQ(LastText(), std::string(27, ' ') + "dbo." + Proc("CSSGETPROC"));
        s_CSSIntPrc cached{};
        cached.DB2Cnt = q.DB2Cnt;
        cached.pName = "p1";
        s_CSSDDL_Procedure obj{};
        obj.DbmsData.Area[0] = '?';
        ASSERT_EQ(Vec(conn)->pCssDdlPRCProc(&cached, &obj, 0), 0);
        EXPECT_EQ(obj.DbmsData.Area[0], k.mode ? k.mode : '?') << k.objStat2;
    }
    if (Is11()) {
        // 16 bits, sign-extended before the division: -32768 / 16 = -2048, low bits 0.
        vymprocs::Reset();
        s_CSS_ProcRec q;
        ASSERT_EQ(Basics('P', {PrcRow(-32768 + 0x10, 20)}, &q), 0) << Edata().Token1;
        EXPECT_EQ(q.DB2Cnt, ((-32768 + 0x10) / 16) & 3);
    }
    // A function: 12.5.0 asks with the kind 12; 11.9.2 and 11.3 have none.
    vymprocs::Reset();
    s_CSS_ProcRec q;
    if (Rel().Ver == 15) {
        ASSERT_EQ(Basics('F', {PrcRow(0, 1)}, &q), 0) << Edata().Token1;
        EXPECT_NE(LastOpenDetail().find("@Type=12"), std::string::npos) << LastOpenDetail();
    } else {
        EXPECT_EQ(Basics('F', {PrcRow(0, 1)}, &q), CSSERR_CACHENOTFND);
        EXPECT_STREQ(Edata().Token1, "DBO.P1_LONGER_NAME");
        EXPECT_TRUE(vymprocs::Log().empty());
    }
    // The text, laid out as a trigger's (11.3 one row after the other).
    vymprocs::Reset();
    vymprocs::Script("SYB", Proc("CSSGETPROCTEXT"), {}, {Piece("create proc p1 as", 20), Piece("select 1", 8)});
    s_CSS_ProcRec t{};
    t.pDBA = Dba();
    t.ReqType = 'T';
    t.SubType = 'P';
    t.DBMSIntId = 300;
    t.TextPLen = 24;
    std::snprintf(t.Owner, sizeof t.Owner, "dbo");
    std::snprintf(t.Name, sizeof t.Name, "p1");
    Fresh();
    ASSERT_EQ(Vec(conn)->pCssGetPrcData(conn, &t), 0) << Edata().Token1;
    EXPECT_STREQ(t.pTextP, Is11() ? "create proc p1 asselect 1" : "create proc p1 as   select 1");
    EXPECT_EQ(LastText(), "dbo." + Proc("CSSGETPROCTEXT"));
    mem->MemFree(t.pTextP, static_cast<uint32_t>(t.TextPLen), 0);
}

TEST_P(SybPrcTest, RoutineListByKinds)
{
    s_CSS_FLCtlRec l{};
    auto list = [&](int16_t subType, const std::vector<Row>& rows) {
        vymprocs::Reset();
        vymprocs::Script("SYB", Proc("CSSGETPROCLST"), {}, rows);
        l = s_CSS_FLCtlRec{};
        l.pDBA = Dba();
        l.hListHeap = Heap();
        l.SubType = subType;
        std::snprintf(l.CidName, sizeof l.CidName, "%%");
        std::snprintf(l.PrcName, sizeof l.PrcName, "p%%");
        Fresh();
        return Vec(conn)->pCssGetPrcList(conn, &l);
    };
    // Packages only: none, without a call.
    EXPECT_EQ(list(4, {}), CSSERR_OBJ_NOT_FOUND);
    EXPECT_TRUE(vymprocs::Log().empty());
    if (Rel().Ver == 15) {
        ASSERT_EQ(list(2, {Row{std::string("f1"), std::string("dbo"), int64_t{12}}}), 0) << Edata().Token1;
        EXPECT_NE(LastOpenDetail().find("@TypVar1=0, @TypVar2=12"), std::string::npos) << LastOpenDetail();
        EXPECT_EQ(l.pPrcList->SubType, 'F');
        ASSERT_EQ(list(3, {Row{std::string("p1"), std::string("dbo"), int64_t{4}},
                           Row{std::string("f1"), std::string("dbo"), int64_t{12}}}),
                  0);
        EXPECT_NE(LastOpenDetail().find("@TypVar1=4, @TypVar2=12"), std::string::npos) << LastOpenDetail();
        EXPECT_EQ(l.NumRecs, 2);
        EXPECT_EQ(l.pPrcList->SubType, 'P');
        EXPECT_EQ(l.pPrcList->pNext->SubType, 'F');
    } else {
        // Procedures only: functions alone find none without a call.
        EXPECT_EQ(list(2, {}), CSSERR_OBJ_NOT_FOUND);
        EXPECT_TRUE(vymprocs::Log().empty());
        ASSERT_EQ(list(3, {Row{std::string("p1"), std::string("dbo")}}), 0) << Edata().Token1;
        EXPECT_EQ(l.NumRecs, 1);
        EXPECT_EQ(l.pPrcList->SubType, 'P');
        EXPECT_STREQ(l.pPrcList->ProcName, "p1");
    }
    EXPECT_EQ(LastText(), std::string(27, ' ') + "dbo." + Proc("CSSGETPROCLST"));
}

class SybCnsTest : public SybTriTest {
protected:
    int16_t Check(uint8_t type, const std::vector<Row>& rows, CSS_CNS_CtlRec* q)
    {
        vymprocs::Script("SYB", Proc(Traits().Names[SYB_NAMESPACE]), {}, rows);
        *q = CSS_CNS_CtlRec{};
        q->pDBA = Dba();
        q->pCreatorID = "dbo";
        q->pObjectName = "thing";
        q->pObjectQualifier = "";
        q->pQualifierCreator = "";
        q->ucObjectType = type;
        std::memset(creator, 0, sizeof creator);
        std::memset(object, 0, sizeof object);
        q->pConflictCreator = creator;
        q->pConflictObjectName = object;
        Fresh();
        return Vec(conn)->pCssChkNameSpc(conn, q);
    }
    char creator[CSS_NAME_LEN] = {};
    char object[CSS_NAME_LEN] = {};
};

TEST_P(SybCnsTest, DecisionsByCodeAndStatus)
{
    struct Case {
        uint8_t asked;
        const char* code;
        int64_t status;
        int16_t rc;
        uint8_t found, ref, flags;
    };
    const uint8_t fn = Rel().Ver == 15 ? 15 : 127;
    const Case cases[] = {
        {8, "U ", 0x800, 0, 9, 0, 0},   {9, "U ", 0x2, 0, 11, 0, 0},     {11, "?", 0, 0, 8, 0, 0},
        {1, "U ", 0, 0, 1, 0, 0},        {1, "S ", 0, 0, 1, 0, 0},        {2, "V ", 0, 0, 2, 0, 0},
        {5, "D ", 0, 0, 5, 0, 0},        {6, "Y", 0, 0, 6, 0, 0},         {7, "R ", 128, 0, 7, 1, 0},
        {4, "R ", 0, 0, 4, 0, 0},        {4, "R", 0, 0, 4, 0, 0},         {10, "RI", 0, 0, 10, 1, 0},
        {12, "TR", 5, 0, 12, 1, 5},      {16, "P ", 0, 0, 16, 0, 0},      {16, "PR", 0, 0, 127, 0, 0},
        {15, "F ", 0, 0, fn, 0, 0},      {1, "X ", 0, 0, 127, 0, 0},
        {1, "?", 0, CSSERR_TYPE_CONFLICT, 0, 0, 0},
    };
    for (const Case& k : cases) {
        vymprocs::Reset();
        CSS_CNS_CtlRec q;
        EXPECT_EQ(Check(k.asked, {Row{std::string(k.code), k.status, std::string("tbl"), std::string("own")}}, &q),
                  k.rc)
            << k.code;
        EXPECT_EQ(q.ucObjectTypeFound, k.found) << k.code << " " << k.status;
        EXPECT_EQ(q.ucRefEntity, k.ref) << k.code;
        if (k.ref) {
            EXPECT_STREQ(creator, "own");
            EXPECT_STREQ(object, "tbl");
        } else {
            EXPECT_STREQ(creator, "");
        }
        if (k.found == 12) {
            EXPECT_EQ(q.ucFlags, k.flags);
        }
    }
    EXPECT_EQ(LastText(), std::string(27, ' ') + "dbo." + Proc(Traits().Names[SYB_NAMESPACE]));
    // No row: the name is free; a failing close is passed on.
    vymprocs::Reset();
    CSS_CNS_CtlRec q;
    EXPECT_EQ(Check(1, {}, &q), CSSERR_OBJ_NOT_FOUND);
    vymprocs::Reset();
    vymprocs::InjectFault({Proc(Traits().Names[SYB_NAMESPACE]), 1, vymprocs::At::Close, 1, 7502});
    EXPECT_EQ(Check(1, {Row{std::string("U "), int64_t{0}, std::string(), std::string()}}, &q), 7502);
}

TEST_P(SybCnsTest, DependenciesByTheSybaseCodes)
{
    vymprocs::Reset();
    // The owner's side first (3 + 256: a table requires a view), then a row of type 99.
    vymprocs::Script("SYB", Proc("CSSGETDEPENDS"), {},
                     {Row{int64_t{1}, std::string("dbo"), std::string("t1"), int64_t{3 + 256}, int64_t{2},
                          std::string("u2"), std::string("v1"), int64_t{2}, std::string("R")},
                      Row{int64_t{1}, std::string("dbo"), std::string("p1"), int64_t{4}, int64_t{1},
                          std::string("dbo"), std::string("tr"), int64_t{8}, std::string("M")},
                      Row{int64_t{1}, std::string("dbo"), std::string("x"), int64_t{99}, int64_t{1},
                          std::string("dbo"), std::string("y"), int64_t{99}, std::string(" ")}});
    s_CSS_SrvRec q{};
    q.SrvId = CSS_SRV_DEPENDENCIES;
    q.pSrvDBA = Dba();
    s_SrvAcqDep& d = q.SrvReq.SrvAcqDep;
    d.hMemHeap = Heap();
    d.pDepOwner = "dbo";
    Fresh();
    ASSERT_EQ(Vec(conn)->pCssExeDbmsSrv(conn, &q), 0) << Edata().Token1;
    ASSERT_EQ(d.RecCnt, 3);
    const s_CSS_DepEnt* e = d.p1stRec;
    EXPECT_EQ(d.DBMSIntID, 1);
    EXPECT_EQ(d.pDepOwner, e->ReqCIDName);
    EXPECT_EQ(e->ReqType, 1);
    EXPECT_EQ(e->RefType, 2);
    EXPECT_EQ(e->DepMode, 98);
    e = e->pNext;
    EXPECT_EQ(e->ReqType, 16);
    EXPECT_EQ(e->RefType, 4);
    EXPECT_EQ(e->DepMode, 14);
    e = e->pNext;
    EXPECT_EQ(e->ReqType, 99);
    EXPECT_EQ(e->RefType, 99);
    EXPECT_EQ(e->DepMode, 99);
    EXPECT_EQ(LastText(), "dbo." + Proc("CSSGETDEPENDS"));
    // None.
    vymprocs::Reset();
    vymprocs::Script("SYB", Proc("CSSGETDEPENDS"), {}, {});
    s_CSS_SrvRec n{};
    n.SrvId = CSS_SRV_DEPENDENCIES;
    n.pSrvDBA = Dba();
    n.SrvReq.SrvAcqDep.hMemHeap = Heap();
    n.SrvReq.SrvAcqDep.pDepOwner = "nobody";
    Fresh();
    EXPECT_EQ(Vec(conn)->pCssExeDbmsSrv(conn, &n), CSSERR_CACHENOTFND);
    EXPECT_STREQ(Edata().Token1, "nobody");
}

INSTANTIATE_TEST_SUITE_P(Releases, SybTriTest, ::testing::ValuesIn(kSybReleases), MssParamName);
INSTANTIATE_TEST_SUITE_P(Releases, SybPrcTest, ::testing::ValuesIn(kSybReleases), MssParamName);
INSTANTIATE_TEST_SUITE_P(Releases, SybCnsTest, ::testing::ValuesIn(kSybReleases), MssParamName);

}  // namespace

namespace {

// Through the host program on a mirror: the source's triggers (a text of
// two pieces), a hand-written procedure whose text spans pieces with its
// mode in the data definition object, a rule and a default by name, and
// checks named as the server names them.
class SybTriCliTest : public SybTest {
protected:
    HomeSession vym_{home_};   // the tests' commands, in one vym
};

TEST_P(SybTriCliTest, TriggersProceduresAndChecksOfAMirror)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(src_.c_str(), &db), SQLITE_OK);
    const std::string body(300, 'x');
    std::string sql = "CREATE TRIGGER trg_new AFTER INSERT ON orders BEGIN SELECT '" + body + "'; END;"
                      "CREATE TRIGGER trg_gone BEFORE DELETE ON orders BEGIN SELECT 1; END;"
                      "CREATE TABLE stock (qty INT CHECK (qty >= 0), CONSTRAINT few CHECK (qty < 100));"
                      "CREATE INDEX ix_name ON orders (name);";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    const std::string out = home_ + "/m.sqlite";
    const std::string rel = std::string(" --dbms sybase --release ") + Rel().Name;
    CliRun r = MirrorFixtureBy(vym_.Runner(), rel, src_, out);
    ASSERT_EQ(r.Exit, 0) << r.Output;
    ASSERT_EQ(sqlite3_open(out.c_str(), &db), SQLITE_OK);
    const std::string proc = "create procedure p_long as select '" + std::string(400, 'p') + "'";
    std::string quoted;
    for (char ch : proc)
        quoted += ch == '\'' ? std::string("''") : std::string(1, ch);
    sql = "INSERT INTO cat_routine (rtn_id, uid, name, kind, text) VALUES (501, 1, 'p_long', 'P', '" + quoted + "');"
          "INSERT INTO syb_ruledft VALUES (901, 1, 'r_long', 'R', 'create rule r_long as @v like ''" +
          std::string(300, 'z') + "''');"
          "INSERT INTO syb_ruledft VALUES (902, 1, 'd_zero', 'D', 'create default d_zero as 0');"
          "INSERT INTO syb_lockscheme VALUES ('orders', 16384);";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
    r = vym_.Run("alias add SYB" + rel + " --fixture '" + out + "'");
    ASSERT_EQ(r.Exit, 0) << r.Output;

    r = vym_.Run("catalog triggers SYB dbo.orders --tsv");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("trg_new"), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("trg_gone"), std::string::npos) << r.Output;
    r = vym_.Run("catalog source SYB dbo.trg_new --kind trigger --table dbo.orders");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_EQ(r.Output, "CREATE TRIGGER trg_new AFTER INSERT ON orders BEGIN SELECT '" + body + "'; END\n");
    r = vym_.Run("catalog ddl SYB dbo.orders --with triggers");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("trigger SYB.dbo.trg_gone on SYB.dbo.orders enabled=Y insert=N update=N delete=Y"),
              std::string::npos)
        << r.Output;

    r = vym_.Run("catalog source SYB dbo.p_long --kind procedure");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_EQ(r.Output, proc + "\n");
    r = vym_.Run("catalog ddl SYB dbo.orders --object procedure:dbo.p_long");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("sybase mode=N"), std::string::npos) << r.Output;

    // The Sybase parts: the lock scheme the mirror gives orders (data
    // pages), an index built on sorted data or not, the databases of a
    // relationship.
    r = vym_.Run("catalog ddl SYB dbo.lines dbo.orders --with index,rels");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    if (!Is11()) {
        EXPECT_NE(r.Output.find("sybase segment=default default=Y lock=P"), std::string::npos) << r.Output;
        EXPECT_NE(r.Output.find(" sorted-data=N"), std::string::npos) << r.Output;
    }
    EXPECT_NE(r.Output.find(" parent-db="), std::string::npos) << r.Output;

    // A rule of two pieces and a default, by name through catalog services.
    r = vym_.Run("catalog ddl SYB dbo.orders --object rule:dbo.r_long --object default:dbo.d_zero");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("rule SYB.dbo.r_long"), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("@v like '" + std::string(300, 'z') + "'"), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("default SYB.dbo.d_zero"), std::string::npos) << r.Output;
    r = vym_.Run("catalog objects SYB rules");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("r_long"), std::string::npos) << r.Output;

    // The unnamed check is named by ten characters of its table and a
    // number; 12.5.0's and 11.9.2's texts end in the blank their stored
    // length leaves.
    const std::string blank = Is11() ? "" : " ";
    r = vym_.Run("catalog ddl SYB dbo.stock");
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("check few on SYB.dbo.stock type=T enabled=Y name=E text=\"(qty < 100)" + blank + "\""),
              std::string::npos)
        << r.Output;
    EXPECT_NE(r.Output.find("on SYB.dbo.stock.qty type=C enabled=Y name=S text=\"(qty >= 0)" + blank + "\""),
              std::string::npos)
        << r.Output;
    EXPECT_NE(r.Output.find("check stock_10000"), std::string::npos) << r.Output;
}

INSTANTIATE_TEST_SUITE_P(Releases, SybTriCliTest, ::testing::ValuesIn(kSybReleases), MssParamName);

}  // namespace
