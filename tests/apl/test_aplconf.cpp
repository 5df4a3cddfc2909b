// Conflicts on SQLite: update rows compared with the database row and their
// before image from a conflict file, settled by the table's rule or by a
// conflict resolution exit loaded from the exit folder; deletes without a
// before image; the apply exit; the column callbacks and the end calls.
#include "aplexecfix.h"

#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>

namespace {

std::vector<std::string> g_spLog;
void SpLog(const char* a, const char* b) { g_spLog.push_back(std::string(a) + ": " + b); }

class AplConf : public AplExec {
protected:
    void SetUp() override
    {
        AplExec::SetUp();
        g_spLog.clear();
        Exec("CREATE TABLE items (id INTEGER NOT NULL PRIMARY KEY, a INTEGER, b INTEGER)");
    }
    void TearDown() override
    {
        unsetenv("APLCR_SCRIPT");
        unsetenv("APLCR_END_THROW");
        AplExec::TearDown();
    }
    // The scripted exit as "crx" in the exit folder of the home.
    void InstallExit()
    {
        std::string dir = home_ + "/exits";
        ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
        std::filesystem::copy_file(APL_CREXIT_PATH, dir + "/crx.so");
    }
    static XfTable Items(const char* name, std::vector<XfRow> rows, uint8_t flags = XF_DELTA_UPDATES)
    {
        XfTable t;
        t.Name = name;
        t.DeltaFlags = flags;
        t.Cols = {{"id", 1}, {"a", 0, true}, {"b", 0, true}};
        t.Rows = std::move(rows);
        return t;
    }
    // A request checking conflicts of `tables` against "cr.xf" with `rule`.
    Req& Checking(Req& r, std::initializer_list<const char*> tables, char rule, bool chkAll = false,
                  const char* exitLib = "", const char* third = "b")
    {
        for (const char* t : tables) {
            if (!FindFake(t))
                Fake(t, {"id", "a", third}, {"id"});
            APLInputTbl& in = r.Add("DB", nullptr, t, {"id", "a", third});
            in.AllColsConflictable = 1;
            in.ConflictsRule = static_cast<uint8_t>(rule);
            in.ChkAllConflictableCols = chkAll;
            std::snprintf(in.ConflictResExitDLLName, sizeof in.ConflictResExitDLLName, "%s", exitLib);
        }
        std::snprintf(r.P.ApplyDDName, sizeof r.P.ApplyDDName, "ap.xf");
        std::snprintf(r.P.ConflictResDDName, sizeof r.P.ConflictResDDName, "cr.xf");
        r.P.CheckForConflicts = 1;
        r.P.pErrorLogExit = RowLog;
        r.P.pSPLog = SpLog;
        return r;
    }
    void Reset(const char* table, int a, int b)
    {
        Exec(std::string("DELETE FROM ") + table);
        Exec(std::string("INSERT INTO ") + table + " VALUES (1, " + std::to_string(a) + ", " + std::to_string(b) +
             ")");
        Exec(std::string("INSERT INTO ") + table + " VALUES (2, 10, 20)");
    }
    std::string AB(const char* table = "items") { return Rows(table, "a") + " | " + Rows(table, "b"); }
};

XfRow Upd(int id, int a, int b, std::vector<uint8_t> present = {})
{
    return XfRow{XF_ACTION_UPDATE, {id, a, b}, std::move(present)};
}

// The rules of the table on one update row whose before image is (10, 20).
TEST_F(AplConf, RulesOnOneRow)
{
    struct Case {
        const char* name;
        int dbA, dbB;
        XfRow row;
        char rule;
        bool chkAll;
        int upd, err;          // the row counted as updated or as an error
        int16_t logCode, logStatus;
        int afterA, afterB;    // row 1's values after the request
    };
    const Case cases[] = {
        {"remote value already in the database", 15, 20, Upd(1, 15, 20), 'R', false, 1, 0, 0, 0, 15, 20},
        {"central unchanged", 10, 20, Upd(1, 17, 20), 'R', false, 1, 0, 0, 0, 17, 20},
        {"same column, rule A", 15, 20, Upd(1, 17, 20), 'A', false, 1, 0, APL_LOG_CONFLICT_APPLIED, 0, 17, 20},
        {"same column, rejected", 15, 20, Upd(1, 17, 20), 'R', false, 0, 1, APL_LOG_ROW_FAILED, -8013, 15, 20},
        {"full row carries the centrally changed column", 10, 25, Upd(1, 17, 20), 'R', false, 0, 1,
         APL_LOG_ROW_FAILED, -8013, 10, 25},
        {"sparse row, other column, all columns checked", 10, 25, Upd(1, 17, 0, {1, 1, 0}), 'R', true, 0, 1,
         APL_LOG_ROW_FAILED, -8013, 10, 25},
        {"sparse row, other column, changed columns checked", 10, 25, Upd(1, 17, 0, {1, 1, 0}), 'R', false, 1, 0, 0,
         0, 17, 25},
        {"no before image", 10, 20, Upd(2, 17, 20), 'A', false, 0, 1, APL_LOG_ROW_FAILED, -8012, 10, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset("items", c.dbA, c.dbB);
        WriteXf("cr.xf", {Items("items", {Upd(1, 10, 20)})});
        WriteXf("ap.xf", {Items("items", {c.row})});
        Req r;
        Checking(r, {"items"}, c.rule, c.chkAll);
        g_rowLogs.clear();
        ASSERT_EQ(Apply('A', r), 0) << r.CA.ErrMsgNum << " " << r.CA.ErrTok1 << " " << td->pErrMsg;
        EXPECT_EQ(r.P.NumRowsUpd, c.upd);
        EXPECT_EQ(r.P.NumErrRows, c.err);
        std::vector<std::pair<int16_t, int16_t>> rowLogs;
        for (auto l : g_rowLogs)
            if (l.first == APL_LOG_ROW_FAILED || l.first == APL_LOG_CONFLICT_APPLIED)
                rowLogs.push_back(l);
        if (c.logCode) {
            ASSERT_EQ(rowLogs.size(), 1u);
            EXPECT_EQ(rowLogs[0], (std::pair<int16_t, int16_t>{c.logCode, c.logStatus}));
        } else {
            EXPECT_TRUE(rowLogs.empty());
        }
        EXPECT_EQ(AB(), "1:" + std::to_string(c.afterA) + " 2:10 | 1:" + std::to_string(c.afterB) + " 2:20");
    }
}

// A delete looks for its before image: none records -8010 and deletes
// nothing; a table missing from the conflict file deletes without looking.
TEST_F(AplConf, DeletesAndTheirBeforeImages)
{
    Exec("CREATE TABLE other (id INTEGER NOT NULL PRIMARY KEY, a INTEGER, b INTEGER)");
    Reset("items", 10, 20);
    Reset("other", 10, 20);
    WriteXf("cr.xf", {Items("items", {Upd(1, 10, 20)})});
    XfRow del1{XF_ACTION_DELETE, {1, 0, 0}}, del2{XF_ACTION_DELETE, {2, 0, 0}};
    WriteXf("ap.xf", {Items("items", {del1, del2}, XF_DELTA_DELETES), Items("other", {del1}, XF_DELTA_DELETES)});
    Req r;
    Checking(r, {"items", "other"}, 'R');
    ASSERT_EQ(Apply('A', r), 0) << r.CA.ErrMsgNum << " " << td->pErrMsg;
    EXPECT_EQ(r.P.NumRowsDel, 2);
    EXPECT_EQ(r.P.NumErrRows, 1);
    EXPECT_EQ(Rows("items", "a"), "2:10");
    EXPECT_EQ(Rows("other", "a"), "2:10");
    EXPECT_NE(std::find(g_rowLogs.begin(), g_rowLogs.end(), std::pair<int16_t, int16_t>{APL_LOG_ROW_FAILED, -8010}),
              g_rowLogs.end());
    EXPECT_NE(std::find_if(g_rowLogs.begin(), g_rowLogs.end(),
                           [](auto l) { return l.first == APL_LOG_TBL_NOT_ON_CR; }),
              g_rowLogs.end());
}

// A changed column that may not be updated is told once per request (LogCode
// A key column that may hold nulls (an integer key declared without NOT
// NULL) finds its before images as a NOT NULL one does: updates are compared
// with them and a delete removes its row.
TEST_F(AplConf, NullableKeyFindsItsBeforeImages)
{
    Exec("CREATE TABLE loose (id INTEGER PRIMARY KEY, a INTEGER, b INTEGER)");
    Fake("loose", {"id", "a", "b"}, {"id"}).NullableKey = true;
    Exec("INSERT INTO loose VALUES (1, 10, 20), (2, 15, 20), (3, 10, 20)");
    auto loose = [](std::vector<XfRow> rows, uint8_t flags) {
        XfTable t = Items("loose", std::move(rows), flags);
        t.Cols[0].Nullable = true;
        return t;
    };
    const uint8_t both = XF_DELTA_UPDATES | XF_DELTA_DELETES;
    WriteXf("cr.xf", {loose({Upd(1, 10, 20), Upd(2, 10, 20), Upd(3, 10, 20)}, XF_DELTA_UPDATES)});
    WriteXf("ap.xf", {loose({Upd(1, 17, 20), Upd(2, 17, 20), XfRow{XF_ACTION_DELETE, {3, 10, 20}}}, both)});
    Req r;
    Checking(r, {"loose"}, 'R');
    g_rowLogs.clear();
    ASSERT_EQ(Apply('A', r), 0) << r.CA.ErrMsgNum << " " << r.CA.ErrTok1 << " " << td->pErrMsg;
    EXPECT_EQ(r.P.NumRowsUpd, 1);   // row 1: unchanged centrally
    EXPECT_EQ(r.P.NumRowsDel, 1);   // row 3
    EXPECT_EQ(r.P.NumErrRows, 1);   // row 2: changed on both sides
    std::vector<std::pair<int16_t, int16_t>> failed;
    for (auto l : g_rowLogs)
        if (l.first == APL_LOG_ROW_FAILED)
            failed.push_back(l);
    EXPECT_EQ(failed, (std::vector<std::pair<int16_t, int16_t>>{{APL_LOG_ROW_FAILED, -8013}}));
    EXPECT_EQ(AB("loose"), "1:17 2:15 | 1:20 2:20");
}

// 9) and left alone; the rest of the row is applied.
TEST_F(AplConf, ColumnNotUpdatableToldOnce)
{
    Reset("items", 10, 20);
    WriteXf("cr.xf", {Items("items", {Upd(1, 10, 20), Upd(2, 10, 20)})});
    WriteXf("ap.xf", {Items("items", {Upd(1, 11, 21), Upd(2, 12, 22)})});
    Req r;
    Checking(r, {"items"}, 'R');
    r.Cols[2].AllowUpdate = 0;   // b
    ASSERT_EQ(Apply('A', r), 0) << r.CA.ErrMsgNum << " " << td->pErrMsg;
    EXPECT_EQ(r.P.NumRowsUpd, 2);
    EXPECT_EQ(std::count(g_rowLogs.begin(), g_rowLogs.end(),
                         std::pair<int16_t, int16_t>{APL_LOG_COL_NOT_UPDATABLE, 0}),
              1);
    EXPECT_EQ(AB(), "1:11 2:12 | 1:20 2:20");
}

// A conflict file whose table lacks a column lays its rows out apart from the
// apply file's: the before image is read at its own offsets.
TEST_F(AplConf, BeforeImageWithFewerColumns)
{
    XfTable before = Items("items", {{XF_ACTION_UPDATE, {1, 20}}});
    before.Cols = {{"id", 1}, {"b", 0, true}};
    for (int dbB : {20, 25}) {
        SCOPED_TRACE(dbB);
        Reset("items", 10, dbB);
        WriteXf("cr.xf", {before});
        WriteXf("ap.xf", {Items("items", {Upd(1, 17, 30)})});
        Req r;
        Checking(r, {"items"}, 'R');
        ASSERT_EQ(Apply('A', r), 0) << r.CA.ErrMsgNum << " " << td->pErrMsg;
        // b unchanged centrally: applied; changed (25): a conflict, rejected
        EXPECT_EQ(r.P.NumRowsUpd, dbB == 20 ? 1 : 0);
        EXPECT_EQ(r.P.NumErrRows, dbB == 20 ? 0 : 1);
        EXPECT_EQ(Rows("items", "a"), dbB == 20 ? "1:17 2:10" : "1:10 2:10");
    }
}

// The segment reader of a value apply holds: a value of exactly the
// buffer's size in one call, then the end; a smaller buffer in pieces; a
// handle apply does not own is refused.
TEST_F(AplConf, SegmentReaderOfHeldValues)
{
    const char data[] = "abcdef";
    char buf[8] = {};
    int32_t len = -1;
    s_RDB_LOB_Handle h{};
    AplOwnLob(&h, data, 6);
    EXPECT_EQ(APLGetLOBSeg(nullptr, &h, buf, &len, 6), 0);
    EXPECT_EQ(std::string(buf, static_cast<size_t>(len)), "abcdef");
    EXPECT_EQ(APLGetLOBSeg(nullptr, &h, buf, &len, 6), RDB_END_OF_DATA);
    EXPECT_EQ(len, 0);
    h.Pos = 0;
    std::string got;
    int16_t rc = 0;
    while ((rc = APLGetLOBSeg(nullptr, &h, buf, &len, 4)) == 0)
        got += std::string(buf, static_cast<size_t>(len)) + "|";
    EXPECT_EQ(rc, RDB_END_OF_DATA);
    EXPECT_EQ(got, "abcd|ef|");
    s_RDB_LOB_Handle empty{};
    AplOwnLob(&empty, nullptr, 0);
    EXPECT_EQ(APLGetLOBSeg(nullptr, &empty, buf, &len, 4), RDB_END_OF_DATA);
    s_RDB_LOB_Handle foreign{data, 6, 0, nullptr};
    EXPECT_EQ(APLGetLOBSeg(nullptr, &foreign, buf, &len, 4), KQT_FAILED);
    EXPECT_EQ(foreign.Pos, 0);
    EXPECT_EQ(APLGetLOBSeg(nullptr, nullptr, buf, &len, 4), KQT_FAILED);
}

// The exit's answers; what it sees through the get callback; its put; the
// calls of another thread; stops with their messages.
TEST_F(AplConf, ExitAnswers)
{
    InstallExit();
    struct Case {
        const char* script;
        int16_t rc, msg;
        const char* afterA;
    };
    const Case cases[] = {
        {"1", 0, 0, "1:17 2:10"},
        {"2", 0, 0, "1:15 2:10"},
        {"put", 0, 0, "1:777 2:10"},
        {"thread", 0, 0, "1:15 2:10"},
        {"3", APL_ERROR, APLERR_CREXIT_ABORT, "1:15 2:10"},
        {"9", APL_ERROR, APLERR_CREXIT_INVALID_RC, "1:15 2:10"},
        {"throw", APL_ERROR, APLERR_CREXIT_ABEND, "1:15 2:10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Reset("items", 15, 20);
        WriteXf("cr.xf", {Items("items", {Upd(1, 10, 20)})});
        WriteXf("ap.xf", {Items("items", {Upd(1, 17, 20)})});
        setenv("APLCR_SCRIPT", c.script, 1);
        g_spLog.clear();
        Req r;
        Checking(r, {"items"}, 'X', false, "crx");
        EXPECT_EQ(Apply('A', r), c.rc) << r.CA.ErrMsgNum << " " << td->pErrMsg;
        EXPECT_EQ(r.CA.ErrMsgNum, c.msg);
        if (c.msg) {
            EXPECT_STREQ(r.CA.ErrTok1, "DB..items");
            EXPECT_STREQ(r.CA.ErrTok2, "crx");
        }
        if (c.msg == APLERR_CREXIT_INVALID_RC) {
            EXPECT_STREQ(r.CA.ErrTok3, "9");
        }
        EXPECT_EQ(Rows("items", "a"), c.afterA);
        EXPECT_EQ(td->pAplTb, nullptr) << "the apply slot is cleared after every exit call";
        ASSERT_GE(g_spLog.size(), 1u);
        EXPECT_EQ(g_spLog[0], "CREXIT: fc=1 tbl=items db=15 remote=17 prev=10 flags=/CRI/R");
        if (std::string(c.script) == "put") {
            EXPECT_EQ(g_spLog[1], "CREXIT: put key=14 col=0");
        }
        if (std::string(c.script) == "thread") {
            EXPECT_EQ(g_spLog[1], "CREXIT: thread rc=10");
        }
    }
    // after the exit returned, a call answers 10
    int32_t v = 0, ind = 0;
    EXPECT_EQ(KQTGetColValue(1, 2, -16, 0, 0, &v, 4, &ind), KQT_CB_NOT_IN_EXIT);
    EXPECT_EQ(KQTPutColValue(2, -16, 0, 0, &v, 4, 0), KQT_CB_NOT_IN_EXIT);
}

// Function code 2: the remote changed one conflictable column, the central
// site another that the sparse row leaves; row 2 of a column the row does
// not carry is read from the before image.
TEST_F(AplConf, ExitSeesConflictOfOtherColumns)
{
    InstallExit();
    Reset("items", 10, 25);
    WriteXf("cr.xf", {Items("items", {Upd(1, 10, 20)})});
    WriteXf("ap.xf", {Items("items", {Upd(1, 17, 0, {1, 1, 0})})});
    setenv("APLCR_SCRIPT", "1", 1);
    Req r;
    Checking(r, {"items"}, 'X', true, "crx");
    ASSERT_EQ(Apply('A', r), 0) << r.CA.ErrMsgNum << " " << td->pErrMsg;
    ASSERT_GE(g_spLog.size(), 1u);
    EXPECT_EQ(g_spLog[0], "CREXIT: fc=2 tbl=items db=10 remote=17 prev=10 flags=/R/C");
    EXPECT_EQ(AB(), "1:17 2:10 | 1:25 2:20");
}

// Three tables with one library: FuncCode 4 once per table, 5 once.
TEST_F(AplConf, EndCallsOncePerTableAndLibrary)
{
    InstallExit();
    Exec("CREATE TABLE t2 (id INTEGER NOT NULL PRIMARY KEY, a INTEGER, b INTEGER)");
    Exec("CREATE TABLE t3 (id INTEGER NOT NULL PRIMARY KEY, a INTEGER, b INTEGER)");
    std::vector<XfTable> cr, ap;
    for (const char* t : {"items", "t2", "t3"}) {
        Reset(t, 15, 20);
        cr.push_back(Items(t, {Upd(1, 10, 20)}));
        ap.push_back(Items(t, {Upd(1, 17, 20)}));
    }
    WriteXf("cr.xf", cr);
    WriteXf("ap.xf", ap);
    setenv("APLCR_SCRIPT", "1", 1);
    Req r;
    Checking(r, {"items", "t2", "t3"}, 'X', false, "crx");
    ASSERT_EQ(Apply('A', r), 0) << r.CA.ErrMsgNum << " " << td->pErrMsg;
    auto count = [](const std::string& s) { return std::count(g_spLog.begin(), g_spLog.end(), s); };
    EXPECT_EQ(count("CREXIT: fc=4 tbl=items cols=0"), 1);
    EXPECT_EQ(count("CREXIT: fc=4 tbl=t2 cols=0"), 1);
    EXPECT_EQ(count("CREXIT: fc=4 tbl=t3 cols=0"), 1);
    EXPECT_EQ(count("CREXIT: fc=5 tbl=- cols=0"), 1);
    EXPECT_EQ(g_spLog.back(), "CREXIT: fc=5 tbl=- cols=0");
}

// The traced texts of kind "EXCP" captured while `run` runs.
template <class Fn>
std::vector<std::string> ExcpTraces(Fn run)
{
    VymTrcClear();
    VymTrcCapture(1);
    run();
    VymTrcCapture(0);
    std::vector<std::string> out;
    for (int i = 0; i < VymTrcCount(); ++i) {
        VymTrcRec rec{};
        VymTrcGet(i, &rec);
        if (std::string(rec.Kind) == "EXCP")
            out.push_back(rec.Text);
    }
    return out;
}

// An exit that throws at its end calls: each abend is traced, the rest of
// the end calls are still made, and the request's result stands.
TEST_F(AplConf, EndCallAbendIsTracedNotReturned)
{
    InstallExit();
    const std::string abend = "Abend Calling Conflict Resolution Exit crx for Table DB..items";
    struct Case {
        const char* throwAt;
        long traced;
    };
    for (const Case& c : {Case{"4", 1}, Case{"5", 1}, Case{"45", 2}}) {
        SCOPED_TRACE(c.throwAt);
        Reset("items", 15, 20);
        WriteXf("cr.xf", {Items("items", {Upd(1, 10, 20)})});
        WriteXf("ap.xf", {Items("items", {Upd(1, 17, 20)})});
        setenv("APLCR_SCRIPT", "1", 1);
        setenv("APLCR_END_THROW", c.throwAt, 1);
        g_spLog.clear();
        Req r;
        Checking(r, {"items"}, 'X', false, "crx");
        int16_t rc = -2;
        auto traces = ExcpTraces([&] { rc = Apply('A', r); });
        EXPECT_EQ(rc, 0) << r.CA.ErrMsgNum << " " << td->pErrMsg;
        EXPECT_EQ(r.CA.ErrMsgNum, 0);
        EXPECT_EQ(r.P.NumRowsUpd, 1);
        EXPECT_EQ(Rows("items", "a"), "1:17 2:10");
        EXPECT_EQ(std::count(traces.begin(), traces.end(), abend), c.traced);
        EXPECT_EQ(std::count(g_spLog.begin(), g_spLog.end(), "CREXIT: fc=4 tbl=items cols=0"), 1);
        EXPECT_EQ(g_spLog.back(), "CREXIT: fc=5 tbl=- cols=0");
        EXPECT_EQ(td->pAplTb, nullptr);
    }
}

// ---- large objects ---------------------------------------------------------------

// n bytes that differ from their neighbours; a value whose last byte is
// changed by `flip`.
std::string Pattern(size_t n, uint8_t flip = 0)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 131 + i / 251) & 0xff);
    if (n && flip)
        s.back() = static_cast<char>(s.back() ^ flip);
    return s;
}

// "length:hash" (FNV-1a), as the sample exit reports a value.
std::string Fnv(const std::string& s)
{
    uint32_t h = 2166136261u;
    for (unsigned char ch : s)
        h = (h ^ ch) * 16777619u;
    return std::to_string(s.size()) + ":" + std::to_string(h);
}

// Values of 0 bytes, exactly one LOB region, one byte more and several
// regions, compared with the database and read by the exit in pieces that
// cross the segment and region edges: the database value held by apply,
// the remote's and the before image's. The database changed the value
// (`central`); the remote holds the database's value or another.
TEST_F(AplConf, LargeObjectsComparedAndReadInSegments)
{
    InstallExit();
    Exec("CREATE TABLE docs (id INTEGER NOT NULL PRIMARY KEY, a INTEGER, blobdoc BLOB)");
    struct Case {
        size_t n;
        bool central, remoteSame;
    };
    const Case cases[] = {
        {0, false, true},           {262144, true, false}, {262145, true, true},
        {262145, false, false},     {3 * 1048576 + 7, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.n) + (c.central ? " central" : "") + (c.remoteSame ? " same" : ""));
        const std::string before = Pattern(c.n), db = Pattern(c.n, c.central ? 0x01 : 0);
        const std::string remote = c.remoteSame ? db : Pattern(c.n, 0x80);
        sqlite3* h = nullptr;
        ASSERT_EQ(sqlite3_open((home_ + "/lite.db").c_str(), &h), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_exec(h, "DELETE FROM docs", nullptr, nullptr, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_prepare_v2(h, "INSERT INTO docs VALUES (1, 15, ?)", -1, &st, nullptr), SQLITE_OK);
        if (db.empty())
            sqlite3_bind_zeroblob(st, 1, 0);
        else
            sqlite3_bind_blob(st, 1, db.data(), static_cast<int>(db.size()), SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_finalize(st);
        auto docs = [](std::vector<XfRow> rows) {
            XfTable t;
            t.Name = "docs";
            t.DeltaFlags = XF_DELTA_UPDATES;
            t.Cols = {{"id", 1}, {"a", 0, true}, {"blobdoc", 0, true, RDB_DT_BLOB}};
            t.Rows = std::move(rows);
            return t;
        };
        XfRow b = Upd(1, 10, 0), u = Upd(1, 17, 0);
        b.Lobs = {before};
        u.Lobs = {remote};
        WriteXf("cr.xf", {docs({b})});
        WriteXf("ap.xf", {docs({u})});
        setenv("APLCR_SCRIPT", "lob", 1);
        g_spLog.clear();
        Req r;
        Checking(r, {"docs"}, 'X', false, "crx", "blobdoc");
        ASSERT_EQ(Apply('A', r), 0) << r.CA.ErrMsgNum << " " << td->pErrMsg;
        const std::string docFlags =
            std::string(c.central ? "C" : "") + "R" + (c.central && !c.remoteSame ? "I" : "");
        ASSERT_GE(g_spLog.size(), 2u);
        EXPECT_EQ(g_spLog[0], "CREXIT: fc=1 tbl=docs db=15 remote=17 prev=10 flags=/CRI/" + docFlags);
        EXPECT_EQ(g_spLog[1], "CREXIT: lob 1=" + Fnv(db) + " 2=" + Fnv(remote) + " 3=" + Fnv(before));
        // the row as the update left it
        ASSERT_EQ(sqlite3_prepare_v2(h, "SELECT a, blobdoc FROM docs WHERE id = 1", -1, &st, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(st, 0), 17);
        const auto* p = static_cast<const char*>(sqlite3_column_blob(st, 1));
        EXPECT_EQ(Fnv(std::string(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(st, 1)))), Fnv(remote));
        sqlite3_finalize(st);
        sqlite3_close(h);
    }
}

// ---- the apply exit -----------------------------------------------------------------

std::vector<std::string> g_apScript;
std::vector<std::string> g_apSeen;
bool g_apEndThrow = false;

int16_t ApExit(void*, void* parm)
{
    auto* p = static_cast<s_KQT_APExitParm*>(parm);
    if (p->FuncCode >= KQT_EXIT_TABLE_DONE) {
        g_apSeen.push_back("fc=" + std::to_string(p->FuncCode));
        if (g_apEndThrow)
            throw std::runtime_error("scripted end");
        return 0;
    }
    int32_t v = 0, ind = 0;
    int16_t rc = p->pKQTGetColValue(1, 2, -16, 0, 0, &v, 4, &ind);
    int16_t bad = p->pKQTGetColValue(2, 2, -16, 0, 0, &v, 4, &ind);
    g_apSeen.push_back("fc=" + std::to_string(p->FuncCode) + " a=" + (rc ? "rc" + std::to_string(rc) : std::to_string(v)) +
                       " row2=" + std::to_string(bad) + " key=" + std::to_string(p->Col[0].KeySeq));
    std::string what = g_apScript.empty() ? "1" : g_apScript.front();
    if (!g_apScript.empty())
        g_apScript.erase(g_apScript.begin());
    if (what == "throw")
        throw std::runtime_error("scripted");
    if (what == "abort") {
        g_cat->AbortByte = 1;
        return 1;
    }
    return static_cast<int16_t>(std::stoi(what));
}

TEST_F(AplConf, ApplyExitAnswers)
{
    struct Case {
        std::vector<std::string> script;
        int16_t rc, msg;
        int ins, exitErr;
        const char* rows;
    };
    const Case cases[] = {
        {{"1", "2", "1"}, 0, 0, 2, 1, "1:11 3:13"},
        {{"1", "3"}, APL_ERROR, APLERR_APEXIT_ABORT, 1, 0, "1:11"},
        {{"7"}, APL_ERROR, APLERR_APEXIT_INVALID_RC, 0, 0, ""},
        {{"throw"}, APL_ERROR, APLERR_APEXIT_ABEND, 0, 0, ""},
        {{"-1"}, KQT_FAILED, 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script.back());
        Exec("DELETE FROM items");
        WriteXf("ap.xf", {Items("items", {{0, {1, 11, 0}}, {0, {2, 12, 0}}, {0, {3, 13, 0}}}, XF_DELTA_INSERTS)});
        g_apScript = c.script;
        g_apSeen.clear();
        g_rowLogs.clear();
        Req r;
        if (!FindFake("items"))
            Fake("items", {"id", "a", "b"}, {"id"});
        r.Add("DB", nullptr, "items", {"id", "a", "b"});
        std::snprintf(r.P.ApplyDDName, sizeof r.P.ApplyDDName, "ap.xf");
        r.P.pAPExit = ApExit;
        r.P.pErrorLogExit = RowLog;
        EXPECT_EQ(Apply('A', r), c.rc) << td->pErrMsg;
        EXPECT_EQ(r.CA.ErrMsgNum, c.msg);
        EXPECT_EQ(r.P.NumRowsIns, c.ins);
        EXPECT_EQ(r.P.NumExitErr, c.exitErr);
        EXPECT_EQ(Rows("items", "a"), c.rows);
        EXPECT_EQ(td->pAplTb, nullptr);
        ASSERT_GE(g_apSeen.size(), 1u);
        EXPECT_EQ(g_apSeen[0], "fc=1 a=11 row2=11 key=1");
        // the table's end call and the request's, after the rows
        EXPECT_EQ(g_apSeen[g_apSeen.size() - 2], "fc=4");
        EXPECT_EQ(g_apSeen.back(), "fc=5");
        for (auto l : g_rowLogs)
            EXPECT_NE(l.first, APL_LOG_ROW_FAILED) << "a skipped row is not logged";
    }
}

// The apply exit throwing at both end calls: both made and traced, the
// rows applied and the result 0.
TEST_F(AplConf, ApplyExitEndCallAbendIsTracedNotReturned)
{
    Exec("DELETE FROM items");
    WriteXf("ap.xf", {Items("items", {{0, {1, 11, 0}}, {0, {2, 12, 0}}}, XF_DELTA_INSERTS)});
    g_apScript = {"1"};
    g_apSeen.clear();
    g_apEndThrow = true;
    Req r;
    Fake("items", {"id", "a", "b"}, {"id"});
    r.Add("DB", nullptr, "items", {"id", "a", "b"});
    std::snprintf(r.P.ApplyDDName, sizeof r.P.ApplyDDName, "ap.xf");
    r.P.pAPExit = ApExit;
    int16_t rc = -2;
    auto traces = ExcpTraces([&] { rc = Apply('A', r); });
    g_apEndThrow = false;
    EXPECT_EQ(rc, 0) << td->pErrMsg;
    EXPECT_EQ(r.CA.ErrMsgNum, 0);
    EXPECT_EQ(r.P.NumRowsIns, 2);
    EXPECT_EQ(Rows("items", "a"), "1:11 2:12");
    EXPECT_EQ(std::count(traces.begin(), traces.end(), "Abend Calling AP Exit for Table DB..items"), 2);
    ASSERT_GE(g_apSeen.size(), 2u);
    EXPECT_EQ(g_apSeen[g_apSeen.size() - 2], "fc=4");
    EXPECT_EQ(g_apSeen.back(), "fc=5");
    EXPECT_EQ(td->pAplTb, nullptr);
}

// ---- every way out releases what the request took ------------------------------

int16_t ThrowingLog(void* p)
{
    if (static_cast<s_APLLogCB*>(p)->LogCode == APL_LOG_ROW_FAILED)
        throw std::runtime_error("scripted log");
    return 0;
}

// The environment's live objects: storage blocks, pages, heaps, filters, libraries.
std::vector<int64_t> Footprint()
{
    VymLeaks l{};
    VymLeakCounts(&l);
    return {l.Blocks, l.VStgPages, l.Heaps, l.Filters, l.Gates, l.Libraries, l.Threads};
}

// Stops and failures in the middle of a table (the error limit, the abort
// byte, the log exit's stop or exception, each answer that ends a request
// from either exit): the consistency filter is free afterwards and the
// request has released everything it took, as a request that succeeded does.
TEST_F(AplConf, EveryStopReleasesTheFilterAndTheRequestsStorage)
{
    InstallExit();
    enum Kind { Limit, LogStop, LogThrow, ApExitAnswer, CrExitAnswer };
    struct Case {
        const char* name;
        Kind kind;
        const char* script;
        int16_t rc, msg;
    };
    const Case cases[] = {
        {"success", ApExitAnswer, "1", 0, 0},
        {"error limit", Limit, "", APL_ERROR, APLERR_ERR_ROW_LIMIT_EXCEEDED},
        {"log exit stops", LogStop, "", APL_ERROR, APLERR_LOG_EXIT_ABORT},
        {"log exit throws", LogThrow, "", KQT_FAILED, 0},
        {"abort byte", ApExitAnswer, "abort", APL_ERROR, APL_CANCEL},
        {"apply exit aborts", ApExitAnswer, "3", APL_ERROR, APLERR_APEXIT_ABORT},
        {"apply exit throws", ApExitAnswer, "throw", APL_ERROR, APLERR_APEXIT_ABEND},
        {"apply exit fails", ApExitAnswer, "-1", KQT_FAILED, 0},
        {"conflict exit aborts", CrExitAnswer, "3", APL_ERROR, APLERR_CREXIT_ABORT},
        {"conflict exit throws", CrExitAnswer, "throw", APL_ERROR, APLERR_CREXIT_ABEND},
    };
    std::vector<int64_t> before;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset("items", 15, 20);
        cat.AbortByte = 0;
        g_rowAnswer = 0;
        Req r;
        if (c.kind == CrExitAnswer) {
            WriteXf("cr.xf", {Items("items", {Upd(1, 10, 20)})});
            WriteXf("ap.xf", {Items("items", {Upd(1, 17, 20)})});
            setenv("APLCR_SCRIPT", c.script, 1);
            Checking(r, {"items"}, 'X', false, "crx");
        } else {
            // rows 1 and 2 are there already: duplicates
            WriteXf("ap.xf", {Items("items", {{0, {3, 13, 0}}, {0, {1, 11, 0}}, {0, {2, 12, 0}}, {0, {4, 14, 0}}},
                                    XF_DELTA_INSERTS)});
            if (!FindFake("items"))
                Fake("items", {"id", "a", "b"}, {"id"});
            r.Add("DB", nullptr, "items", {"id", "a", "b"});
            std::snprintf(r.P.ApplyDDName, sizeof r.P.ApplyDDName, "ap.xf");
            r.P.pErrorLogExit = c.kind == LogThrow ? ThrowingLog : RowLog;
            g_rowAnswer = c.kind == LogStop ? 1 : 0;
            r.P.ErrRowLimit = c.kind == Limit ? 1 : 0;
            r.P.CommitEveryN = 1;
            if (c.kind == ApExitAnswer) {
                r.P.pAPExit = ApExit;
                g_apScript = {c.script, c.script};
            }
        }
        EXPECT_EQ(Apply('A', r), c.rc) << r.CA.ErrMsgNum << " " << td->pErrMsg;
        EXPECT_EQ(r.CA.ErrMsgNum, c.msg);
        EXPECT_TRUE(FilterFree());
        EXPECT_EQ(td->pAplTb, nullptr);
        // the first request, which succeeds, sets the level every other returns to
        if (before.empty())
            before = Footprint();
        EXPECT_EQ(Footprint(), before);
    }
    cat.AbortByte = 0;
}

}  // namespace
