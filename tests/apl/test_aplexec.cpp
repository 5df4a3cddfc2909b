// Execution on SQLite: inserts into empty tables, updates and deletes on
// top, duplicates, rows that find no row, referential cycles through
// postponing passes and their final errors, the log exit's row calls.
#include "aplexecfix.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

namespace {

TEST_F(AplExec, InsertsThenUpdatesAndDeletesOnTop)
{
    Exec("CREATE TABLE items (id INTEGER NOT NULL PRIMARY KEY, qty INTEGER)");
    WriteXf("ap.xf", {Table("items", {{0, {1, 10}}, {0, {2, 20}}, {0, {3, 30}}})});
    Req r;
    Request(r, {"items"});
    ASSERT_EQ(Apply('A', r), 0) << r.CA.ErrMsgNum << " " << r.CA.ErrTok1 << " " << td->pErrMsg;
    EXPECT_EQ(r.P.NumRowsIns, 3);
    EXPECT_EQ(r.P.NumErrRows, 0);
    EXPECT_EQ(Rows("items"), "1:10 2:20 3:30");

    WriteXf("ap.xf", {Table("items", {{XF_ACTION_UPDATE, {2, 22}}, {XF_ACTION_DELETE, {3, 0}},
                                      {XF_ACTION_UPDATE, {9, 99}}, {XF_ACTION_DELETE, {8, 0}}},
                            XF_DELTA_UPDATES | XF_DELTA_DELETES)});
    Req u;
    Request(u, {"items"});
    ASSERT_EQ(Apply('A', u), 0) << u.CA.ErrMsgNum << " " << td->pErrMsg;
    EXPECT_EQ(u.P.NumRowsUpd, 1);
    EXPECT_EQ(u.P.NumRowsDel, 1);
    // a missing row is not found, never counted as applied
    EXPECT_EQ(u.P.NumDelRowsNotFound, 2);
    EXPECT_EQ(Rows("items"), "1:10 2:22");
}

// A duplicate insert: an error row (-8003) unless the request is the
// remote side's (OnRemote), which updates the row instead.
TEST_F(AplExec, DuplicateInsert)
{
    Exec("CREATE TABLE items (id INTEGER NOT NULL PRIMARY KEY, qty INTEGER)");
    Exec("INSERT INTO items VALUES (1, 5)");
    WriteXf("ap.xf", {Table("items", {{0, {1, 10}}, {0, {2, 20}}})});
    for (uint8_t onRemote : {0, 1}) {
        Req r;
        Request(r, {"items"});
        r.P.OnRemote = onRemote;
        r.P.pErrorLogExit = RowLog;
        g_rowLogs.clear();
        ASSERT_EQ(Apply('A', r), 0) << r.CA.ErrMsgNum << " " << td->pErrMsg;
        if (!onRemote) {
            EXPECT_EQ(r.P.NumRowsIns, 1);
            EXPECT_EQ(r.P.NumErrRows, 1);
            EXPECT_EQ(Rows("items"), "1:5 2:20");
            ASSERT_EQ(g_rowLogs.size(), 1u);
            EXPECT_EQ(g_rowLogs[0], (std::pair<int16_t, int16_t>{APL_LOG_ROW_FAILED, -8003}));
            Exec("DELETE FROM items WHERE id = 2");
        } else {
            EXPECT_EQ(r.P.NumRowsIns, 2);
            EXPECT_EQ(r.P.NumErrRows, 0);
            EXPECT_EQ(Rows("items"), "1:10 2:20");
            ASSERT_EQ(g_rowLogs.size(), 1u);
            EXPECT_EQ(g_rowLogs[0].first, APL_LOG_DUP_AS_UPDATE);
        }
    }
}

// UpdateDupInserts: a duplicate insert updates the row of its key without
// OnRemote's leave for every kind of row, so a delete row of a table that
// does not allow deletes is refused (-8009). The counts of the file's table
// keep the insert as the manager counts it; the request's own (Run) count
// it as an update.
TEST_F(AplExec, DuplicateInsertUpdatesWithoutOnRemote)
{
    Exec("CREATE TABLE items (id INTEGER NOT NULL PRIMARY KEY, qty INTEGER)");
    Exec("INSERT INTO items VALUES (1, 5), (3, 30)");
    WriteXf("ap.xf", {Table("items", {{0, {1, 10}}, {0, {2, 20}}, {XF_ACTION_DELETE, {3, 0}}},
                            XF_DELTA_INSERTS | XF_DELTA_DELETES)});
    Req r;
    Request(r, {"items"}).Tbls.front().AllowDeletes = 0;
    r.P.UpdateDupInserts = 1;
    r.P.pErrorLogExit = RowLog;
    KQT_HHEAP rh = 0;
    ASSERT_EQ(mem->MemHeapOpen(&rh, 16, 150), 0);
    r.P.hRtnHeap = rh;
    ASSERT_EQ(Apply('A', r), 0) << r.CA.ErrMsgNum << " " << td->pErrMsg;
    EXPECT_EQ(Rows("items"), "1:10 2:20 3:30");
    EXPECT_EQ(r.P.NumRowsIns, 2);
    EXPECT_EQ(r.P.NumRowsDel, 0);
    EXPECT_EQ(r.P.NumErrRows, 1);
    ASSERT_NE(r.P.p1stRtnTbl, nullptr);
    const s_APLRunCounts& run = r.P.p1stRtnTbl->Run;
    EXPECT_EQ(run.NumRowsIns, 1);
    EXPECT_EQ(run.NumRowsUpd, 1);
    EXPECT_EQ(run.NumErrorRows, 1);
    ASSERT_EQ(g_rowLogs.size(), 2u);
    EXPECT_EQ(g_rowLogs[0].first, APL_LOG_DUP_AS_UPDATE);
    EXPECT_EQ(g_rowLogs[1], (std::pair<int16_t, int16_t>{APL_LOG_ROW_FAILED, -8009}));
    mem->MemHeapClose(rh);
}

// A log exit answering 16401 makes the failed row count as applied.
TEST_F(AplExec, LogExitAcceptsAFailedRow)
{
    Exec("CREATE TABLE items (id INTEGER NOT NULL PRIMARY KEY, qty INTEGER)");
    Exec("INSERT INTO items VALUES (1, 5)");
    WriteXf("ap.xf", {Table("items", {{0, {1, 10}}})});
    Req r;
    Request(r, {"items"});
    r.P.pErrorLogExit = RowLog;
    g_rowAnswer = APL_LOG_ROW_ACCEPTED;
    ASSERT_EQ(Apply('A', r), 0);
    EXPECT_EQ(r.P.NumRowsIns, 1);
    EXPECT_EQ(r.P.NumErrRows, 0);
}

// x and y refer to each other: x's rows need y's, which come later in the
// same step; passes postpone and apply them until all are in.
TEST_F(AplExec, CycleResolvedByPostponing)
{
    Exec("CREATE TABLE cx (id INTEGER NOT NULL PRIMARY KEY, pid INTEGER REFERENCES cy (id))");
    Exec("CREATE TABLE cy (id INTEGER NOT NULL PRIMARY KEY, pid INTEGER REFERENCES cx (id))");
    // cx rows need cy rows; cy(1) refers to cx(1) only after it exists: cy(1)
    // has no parent (NULL), cy(2) refers to cx(1).
    WriteXf("ap.xf", {Table("cx", {{0, {1, 1}}, {0, {2, 2}}}, XF_DELTA_INSERTS, "pid"),
                      Table("cy", {{0, {1, kXfNull}}, {0, {2, 1}}}, XF_DELTA_INSERTS, "pid")});
    Req r;
    Request(r, {"cx", "cy"}, "pid");
    cat.RealOrder = true;
    r.P.pErrorLogExit = RowLog;
    ASSERT_EQ(Apply('A', r), 0) << r.CA.ErrMsgNum << " " << td->pErrMsg;
    EXPECT_EQ(r.P.NumUnprocessed, 0);
    EXPECT_EQ(r.P.NumRowsIns, 4);
    EXPECT_EQ(r.P.NumErrRows, 0);
    EXPECT_TRUE(g_rowLogs.empty()) << "postponed rows are never logged";
    EXPECT_EQ(Rows("cx", "pid"), "1:1 2:2");
    EXPECT_EQ(Rows("cy", "pid"), "1:- 2:1");
}

// The statuses apply records, in order, while a test watches them.
std::vector<int16_t> g_statuses;
decltype(XFM_PubFunc::XFMSetRowStatus) g_setRowStatus = nullptr;
int16_t WatchRowStatus(XFM_HANDLE h, int16_t status, uint8_t action)
{
    g_statuses.push_back(status);
    return g_setRowStatus(h, status, action);
}

// A chain through the cycle, y1 <- x1 <- y2 <- x2 <- y3 <- x3: every pass
// applies one more link, so the last rows are postponed pass after pass. A
// postponed row is recorded -8001 once, not again in each later pass.
TEST_F(AplExec, PostponedRecordedOnceAcrossPasses)
{
    Exec("CREATE TABLE cx (id INTEGER NOT NULL PRIMARY KEY, pid INTEGER REFERENCES cy (id))");
    Exec("CREATE TABLE cy (id INTEGER NOT NULL PRIMARY KEY, pid INTEGER REFERENCES cx (id))");
    WriteXf("ap.xf", {Table("cx", {{0, {1, 1}}, {0, {2, 2}}, {0, {3, 3}}}, XF_DELTA_INSERTS, "pid"),
                      Table("cy", {{0, {1, kXfNull}}, {0, {2, 1}}, {0, {3, 2}}}, XF_DELTA_INSERTS, "pid")});
    auto* xfm = static_cast<XFM_PubFunc*>(VymCompVector(KQT_COMP_XFM));
    g_setRowStatus = xfm->XFMSetRowStatus;
    xfm->XFMSetRowStatus = WatchRowStatus;
    g_statuses.clear();
    Req r;
    Request(r, {"cx", "cy"}, "pid");
    cat.RealOrder = true;
    r.P.pErrorLogExit = RowLog;
    const int16_t rc = Apply('A', r);
    xfm->XFMSetRowStatus = g_setRowStatus;
    ASSERT_EQ(rc, 0) << r.CA.ErrMsgNum << " " << td->pErrMsg;
    EXPECT_EQ(r.P.NumRowsIns, 6);
    EXPECT_EQ(r.P.NumErrRows, 0);
    EXPECT_EQ(r.P.NumUnprocessed, 0);
    EXPECT_TRUE(g_rowLogs.empty());
    EXPECT_EQ(Rows("cx", "pid"), "1:1 2:2 3:3");
    EXPECT_EQ(Rows("cy", "pid"), "1:- 2:1 3:2");
    // cx first: x1, x2, x3, y2 and y3 wait in the first pass, x2, x3 and y3
    // still in the second and x3 in the third; cy first: y2, y3, x2 and x3,
    // then y3 and x3. Once per row either way, and each row ends applied.
    const auto postponed = std::count(g_statuses.begin(), g_statuses.end(), XFM_ST_POSTPONED);
    const auto applied = std::count(g_statuses.begin(), g_statuses.end(), int16_t{0});
    EXPECT_EQ(applied, 6);
    EXPECT_TRUE(postponed == 5 || postponed == 4) << postponed;
    EXPECT_EQ(g_statuses.size(), static_cast<size_t>(postponed + applied));
}

// Every row of a cycle fails: postponed in the first pass, errors in the final one.
TEST_F(AplExec, CycleWhoseRowsAllFail)
{
    Exec("CREATE TABLE cx (id INTEGER NOT NULL PRIMARY KEY, pid INTEGER REFERENCES cy (id))");
    Exec("CREATE TABLE cy (id INTEGER NOT NULL PRIMARY KEY, pid INTEGER REFERENCES cx (id))");
    WriteXf("ap.xf", {Table("cx", {{0, {1, 91}}}, XF_DELTA_INSERTS, "pid"),
                      Table("cy", {{0, {1, 92}}}, XF_DELTA_INSERTS, "pid")});
    Req r;
    Request(r, {"cx", "cy"}, "pid");
    cat.RealOrder = true;
    r.P.pErrorLogExit = RowLog;
    ASSERT_EQ(Apply('A', r), 0) << r.CA.ErrMsgNum << " " << td->pErrMsg;
    EXPECT_EQ(r.P.NumRowsIns, 0);
    EXPECT_EQ(r.P.NumErrRows, 2);
    EXPECT_EQ(r.P.NumUnprocessed, 0);
    EXPECT_EQ(g_rowLogs.size(), 2u);
    EXPECT_EQ(Rows("cx", "pid"), "");
}

// CommitEveryN commits inside a table; the error limit stops the request.
TEST_F(AplExec, ErrorLimitStops)
{
    Exec("CREATE TABLE items (id INTEGER NOT NULL PRIMARY KEY, qty INTEGER)");
    Exec("INSERT INTO items VALUES (1, 5)");
    Exec("INSERT INTO items VALUES (2, 5)");
    WriteXf("ap.xf", {Table("items", {{0, {1, 10}}, {0, {2, 20}}, {0, {3, 30}}})});
    Req r;
    Request(r, {"items"});
    r.P.ErrRowLimit = 2;
    r.P.CommitEveryN = 1;
    EXPECT_EQ(Apply('A', r), APL_ERROR);
    EXPECT_EQ(r.CA.ErrMsgNum, APLERR_ERR_ROW_LIMIT_EXCEEDED);
    EXPECT_EQ(Rows("items"), "1:5 2:5");
}

}  // namespace

namespace {

// The stand-alone delete-all empties a process order last table first, each
// committed; a failure names its index and leaves the later tables emptied.
TEST_F(AplExec, StandAloneDeleteAllFailsAtIndexOne)
{
    Exec("CREATE TABLE da (id INTEGER NOT NULL PRIMARY KEY)");
    Exec("CREATE TABLE db (id INTEGER NOT NULL PRIMARY KEY, pid INTEGER REFERENCES da (id))");
    Exec("CREATE TABLE dc (id INTEGER NOT NULL PRIMARY KEY, pid INTEGER REFERENCES db (id))");
    Exec("CREATE TABLE dd (id INTEGER NOT NULL PRIMARY KEY, pid INTEGER REFERENCES db (id))");
    Exec("INSERT INTO da VALUES (1)");
    Exec("INSERT INTO db VALUES (1, 1)");
    Exec("INSERT INTO dc VALUES (1, 1)");
    Exec("INSERT INTO dd VALUES (1, 1)");
    for (const char* t : {"da", "db", "dc"})
        Fake(t, {"id"}, {"id"});
    std::vector<char> mem(offsetof(s_RDBProcOrder, Tbl) + 3 * sizeof(s_RDBProcOrderEntry));
    auto* po = reinterpret_cast<s_RDBProcOrder*>(mem.data());
    po->NumTbls = 3;
    const char* names[] = {"da", "db", "dc"};
    for (int i = 0; i < 3; ++i)
        po->Tbl[i] = {"DB", "", names[i], static_cast<int16_t>(i + 1), 0};
    int16_t idx = -1;
    // dd, outside the order, still refers to db: db cannot be emptied
    EXPECT_EQ(APLStandAloneDeleteAll(po, 0, &idx), APLERR_DELALL_CONSTRAINT);
    EXPECT_EQ(idx, 1);
    EXPECT_EQ(Rows("dc", "pid"), "");
    EXPECT_EQ(Rows("db", "pid"), "1:1");
    Exec("DELETE FROM dd");
    EXPECT_EQ(APLStandAloneDeleteAll(po, 1, &idx), 0);
    EXPECT_EQ(Rows("da", "id"), "");
    po->NumTbls = 0;
    EXPECT_EQ(APLStandAloneDeleteAll(po, 0, &idx), 0);
}

// A delete-all flagged on the file empties the table before its rows, only
// when the request permits it.
TEST_F(AplExec, DeleteAllInARequest)
{
    Exec("CREATE TABLE items (id INTEGER NOT NULL PRIMARY KEY, qty INTEGER)");
    Exec("INSERT INTO items VALUES (7, 7)");
    WriteXf("ap.xf", {Table("items", {{0, {1, 10}}}, XF_DELTA_INSERTS | XF_DELTA_DELETE_ALL)});
    for (uint8_t permit : {0, 1}) {
        Req r;
        Request(r, {"items"});
        r.P.PermitDeleteAll = permit;
        r.P.pErrorLogExit = RowLog;
        g_rowLogs.clear();
        ASSERT_EQ(Apply('A', r), 0) << r.CA.ErrMsgNum << " " << td->pErrMsg;
        if (!permit) {
            EXPECT_EQ(Rows("items"), "1:10 7:7");
            Exec("DELETE FROM items WHERE id = 1");
        } else {
            EXPECT_EQ(Rows("items"), "1:10");
            ASSERT_EQ(g_rowLogs.size(), 1u);
            EXPECT_EQ(g_rowLogs[0].first, APL_LOG_DELETE_ALL_DONE);
        }
    }
}

}  // namespace

namespace {

// Row outcomes by action and permission: a kind the table does not allow is
// an error row with its own status, logged once; OnRemote allows every kind.
TEST_F(AplExec, RowOutcomesByPermission)
{
    Exec("CREATE TABLE items (id INTEGER NOT NULL PRIMARY KEY, qty INTEGER)");
    const struct {
        uint8_t action;
        int16_t status;   // when the kind is not allowed
    } cases[] = {{XF_ACTION_INSERT, -8008}, {XF_ACTION_UPDATE, -8011}, {XF_ACTION_DELETE, -8009}};
    for (const auto& c : cases)
        for (uint8_t onRemote : {0, 1}) {
            Exec("DELETE FROM items");
            Exec("INSERT INTO items VALUES (1, 5)");
            const int32_t id = c.action == XF_ACTION_INSERT ? 2 : 1;
            WriteXf("ap.xf", {Table("items", {{c.action, {id, 9}}},
                                    XF_DELTA_INSERTS | XF_DELTA_UPDATES | XF_DELTA_DELETES)});
            Req r;
            Request(r, {"items"});
            APLInputTbl& t = r.Tbls.front();
            t.AllowInserts = c.action != XF_ACTION_INSERT;
            t.AllowUpdates = c.action != XF_ACTION_UPDATE;
            t.AllowDeletes = c.action != XF_ACTION_DELETE;
            r.P.OnRemote = onRemote;
            r.P.pErrorLogExit = RowLog;
            g_rowLogs.clear();
            ASSERT_EQ(Apply('A', r), 0) << r.CA.ErrMsgNum << " " << td->pErrMsg;
            if (onRemote) {
                EXPECT_EQ(r.P.NumErrRows, 0) << int(c.action);
                EXPECT_TRUE(g_rowLogs.empty()) << int(c.action);
                EXPECT_EQ(r.P.NumRowsIns + r.P.NumRowsUpd + r.P.NumRowsDel, 1) << int(c.action);
            } else {
                EXPECT_EQ(r.P.NumErrRows, 1) << int(c.action);
                ASSERT_EQ(g_rowLogs.size(), 1u) << int(c.action);
                EXPECT_EQ(g_rowLogs[0].second, c.status);
                EXPECT_EQ(Rows("items"), "1:5") << "nothing changed";
            }
        }
}

}  // namespace

namespace {

// Row outcomes by database result, one row each on kid (id, pid REFERENCES
// par) or par, where par holds 1 and kid holds (1, 1): the status recorded,
// the counter it lands in and the log exit's call. Outside a cycle a
// referential error is final: its class, an error row. An ODBC table's
// referential error on insert under OnRemote is tried as a duplicate first,
// finds no row and keeps its class.
TEST_F(AplExec, RowOutcomesByDatabaseResult)
{
    Exec("CREATE TABLE par (id INTEGER NOT NULL PRIMARY KEY, pid INTEGER)");
    Exec("CREATE TABLE kid (id INTEGER NOT NULL PRIMARY KEY, pid INTEGER REFERENCES par (id))");
    enum Counter { Ins, Upd, Del, NotFound, Err };
    const struct {
        const char* name;
        const char* table;
        uint8_t action;
        int32_t id, pid;
        uint8_t onRemote;
        int16_t status;    // recorded and logged; 0: applied, not logged
        bool logged;
        Counter counter;
        const char* kid;   // kid's rows afterwards
    } cases[] = {
        {"insert", "kid", XF_ACTION_INSERT, 2, 1, 0, 0, false, Ins, "1:1 2:1"},
        {"insert of a key there", "kid", XF_ACTION_INSERT, 1, 1, 0, -8003, true, Err, "1:1"},
        {"insert without its parent", "kid", XF_ACTION_INSERT, 3, 9, 0, 2, true, Err, "1:1"},
        {"insert without its parent, OnRemote", "kid", XF_ACTION_INSERT, 3, 9, 1, 2, true, Err, "1:1"},
        {"update", "kid", XF_ACTION_UPDATE, 1, kXfNull, 0, 0, false, Upd, "1:-"},
        {"update of no row", "kid", XF_ACTION_UPDATE, 9, 1, 0, -8014, true, NotFound, "1:1"},
        {"update to no parent", "kid", XF_ACTION_UPDATE, 1, 9, 0, 5, true, Err, "1:1"},
        {"delete", "kid", XF_ACTION_DELETE, 1, 0, 0, 0, false, Del, ""},
        {"delete of no row", "kid", XF_ACTION_DELETE, 9, 0, 0, -8002, false, NotFound, "1:1"},
        {"delete of a parent in use", "par", XF_ACTION_DELETE, 1, 0, 0, 6, true, Err, "1:1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Exec("DELETE FROM kid");
        Exec("DELETE FROM par");
        Exec("INSERT INTO par VALUES (1, NULL)");
        Exec("INSERT INTO kid VALUES (1, 1)");
        WriteXf("ap.xf", {Table(c.table, {{c.action, {c.id, c.pid}}},
                                XF_DELTA_INSERTS | XF_DELTA_UPDATES | XF_DELTA_DELETES, "pid")});
        Req r;
        Request(r, {c.table}, "pid");
        r.P.OnRemote = c.onRemote;
        r.P.pErrorLogExit = RowLog;
        g_rowLogs.clear();
        ASSERT_EQ(Apply('A', r), 0) << r.CA.ErrMsgNum << " " << td->pErrMsg;
        const int32_t counts[] = {r.P.NumRowsIns, r.P.NumRowsUpd, r.P.NumRowsDel, r.P.NumDelRowsNotFound,
                                  r.P.NumErrRows};
        for (int k = Ins; k <= Err; ++k)
            if (k != NotFound || c.action == XF_ACTION_DELETE)
                EXPECT_EQ(counts[k], k == c.counter ? 1 : 0) << "counter " << k;
        EXPECT_EQ(r.P.NumUnprocessed, 0);
        if (c.logged) {
            ASSERT_EQ(g_rowLogs.size(), 1u);
            EXPECT_EQ(g_rowLogs[0], (std::pair<int16_t, int16_t>{APL_LOG_ROW_FAILED, c.status}));
        } else {
            EXPECT_TRUE(g_rowLogs.empty());
        }
        EXPECT_EQ(Rows("kid", "pid"), c.kid);
        EXPECT_EQ(Rows("par", "pid"), "1:-");
    }
}

// A value the target cannot hold (NULL into a column that takes none) is a
// conversion error of the row: recorded and counted as an error row whether
// a log exit is set or not, heard by the log exit when one is, the rows
// beside it applied.
TEST_F(AplExec, ConversionErrorIsRecordedWithOrWithoutLogExit)
{
    Exec("CREATE TABLE items (qty INTEGER NOT NULL, id INTEGER NOT NULL PRIMARY KEY)");
    Fake("items", {"qty", "id"}, {"id"});   // qty takes no NULL
    WriteXf("ap.xf", {Table("items", {{0, {1, 10}}, {0, {2, kXfNull}}, {0, {3, 30}}})});
    for (bool logExit : {false, true}) {
        SCOPED_TRACE(logExit);
        Exec("DELETE FROM items");
        Req r;
        Request(r, {"items"});
        r.P.pErrorLogExit = logExit ? RowLog : nullptr;
        g_rowLogs.clear();
        ASSERT_EQ(Apply('A', r), 0) << r.CA.ErrMsgNum << " " << td->pErrMsg;
        EXPECT_EQ(r.P.NumRowsIns, 2);
        EXPECT_EQ(r.P.NumErrRows, 1);
        EXPECT_EQ(r.P.NumUnprocessed, 0);
        EXPECT_EQ(Rows("items"), "1:10 3:30");
        if (logExit) {
            ASSERT_EQ(g_rowLogs.size(), 1u);
            EXPECT_EQ(g_rowLogs[0].first, APL_LOG_ROW_CONV);
        }
    }
}

// Delete-all flagged on a parent and its child empties the child first
// (the parent first would meet the child's reference), then applies the rows
// parent first; the log exit hears once that the delete-all is done.
TEST_F(AplExec, DeleteAllInDeleteOrder)
{
    Exec("CREATE TABLE par (id INTEGER NOT NULL PRIMARY KEY, pid INTEGER)");
    Exec("CREATE TABLE kid (id INTEGER NOT NULL PRIMARY KEY, pid INTEGER REFERENCES par (id))");
    Exec("INSERT INTO par VALUES (7, NULL)");
    Exec("INSERT INTO kid VALUES (7, 7)");
    const uint8_t flags = XF_DELTA_INSERTS | XF_DELTA_DELETE_ALL;
    WriteXf("ap.xf", {Table("kid", {{0, {1, 1}}}, flags, "pid"), Table("par", {{0, {1, kXfNull}}}, flags, "pid")});
    Req r;
    Request(r, {"kid", "par"}, "pid");
    cat.RealOrder = true;
    r.P.PermitDeleteAll = 1;
    r.P.pErrorLogExit = RowLog;
    ASSERT_EQ(Apply('A', r), 0) << r.CA.ErrMsgNum << " " << td->pErrMsg;
    EXPECT_EQ(r.P.NumRowsIns, 2);
    EXPECT_EQ(r.P.NumErrRows, 0);
    EXPECT_EQ(Rows("par", "pid"), "1:-");
    EXPECT_EQ(Rows("kid", "pid"), "1:1");
    ASSERT_EQ(g_rowLogs.size(), 1u);
    EXPECT_EQ(g_rowLogs[0].first, APL_LOG_DELETE_ALL_DONE);
}

}  // namespace

namespace {

// A name delimited for SQL: in double quotes, each quote doubled.
std::string Quoted(const std::string& name)
{
    std::string out = "\"";
    for (char ch : name)
        out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return out + '"';
}

// The stand-alone delete-all names its tables as the relational services
// delimit them, as long as they are: a name with a space and a quote, one
// that reads as a second statement, and one of 250 characters are emptied,
// and the table the second one names is left alone.
TEST_F(AplExec, StandAloneDeleteAllDelimitsItsNames)
{
    const std::string names[] = {"odd \"name", "t; DELETE FROM keep", std::string(250, 'n')};
    Exec("CREATE TABLE keep (id INTEGER NOT NULL PRIMARY KEY)");
    Exec("INSERT INTO keep VALUES (1)");
    std::vector<char> mem(offsetof(s_RDBProcOrder, Tbl) + 3 * sizeof(s_RDBProcOrderEntry));
    auto* po = reinterpret_cast<s_RDBProcOrder*>(mem.data());
    po->NumTbls = 3;
    for (int i = 0; i < 3; ++i) {
        Exec("CREATE TABLE " + Quoted(names[i]) + " (id INTEGER NOT NULL PRIMARY KEY, qty INTEGER)");
        Exec("INSERT INTO " + Quoted(names[i]) + " VALUES (1, 1)");
        Fake(names[i].c_str(), {"id", "qty"}, {"id"});
        po->Tbl[i] = {"DB", "", names[i].c_str(), static_cast<int16_t>(i + 1), 0};
    }
    int16_t idx = -1;
    ASSERT_EQ(APLStandAloneDeleteAll(po, 0, &idx), 0) << td->pErrMsg;
    for (const std::string& name : names)
        EXPECT_EQ(Rows(Quoted(name)), "") << name;
    EXPECT_EQ(Rows("keep", "id"), "1:1");
}

}  // namespace

namespace {

// The row deleted by someone else between apply's read and its change.
decltype(DML_PubFunc::DMLUpdateExecute) g_realUpdate = nullptr;
decltype(DML_PubFunc::DMLDeleteExecute) g_realDelete = nullptr;
std::function<void()> g_beforeChange;
int16_t RacedUpdate(DML_HSTMT st)
{
    g_beforeChange();
    return g_realUpdate(st);
}
int16_t RacedDelete(DML_HSTMT st)
{
    g_beforeChange();
    return g_realDelete(st);
}

// An update or delete whose row went away after it was read changes no row:
// recorded not found (-8014, logged; -8002, not logged), never counted as
// applied.
TEST_F(AplExec, ChangeThatMeetsNoRowIsNotFound)
{
    Exec("CREATE TABLE items (id INTEGER NOT NULL PRIMARY KEY, qty INTEGER)");
    g_realUpdate = dml->DMLUpdateExecute;
    g_realDelete = dml->DMLDeleteExecute;
    g_beforeChange = [this] {
        const std::string sql = "DELETE FROM items WHERE id = 1";
        int16_t h = 0;
        EXPECT_EQ(dsq->DSQLExecStmt(td, conn_, &h, sql.c_str(), static_cast<int16_t>(sql.size()), nullptr, nullptr, 0,
                                    0, 0, 0, 0, 0, 'C'),
                  0);
    };
    dml->DMLUpdateExecute = RacedUpdate;
    dml->DMLDeleteExecute = RacedDelete;
    struct Restore {
        DML_PubFunc* v;
        ~Restore()
        {
            v->DMLUpdateExecute = g_realUpdate;
            v->DMLDeleteExecute = g_realDelete;
        }
    } restore{dml};
    for (uint8_t action : {XF_ACTION_UPDATE, XF_ACTION_DELETE}) {
        SCOPED_TRACE(int(action));
        Exec("DELETE FROM items");
        Exec("INSERT INTO items VALUES (1, 5)");
        WriteXf("ap.xf", {Table("items", {{action, {1, 9}}}, XF_DELTA_UPDATES | XF_DELTA_DELETES)});
        Req r;
        Request(r, {"items"});
        r.P.pErrorLogExit = RowLog;
        g_rowLogs.clear();
        EXPECT_EQ(Apply('A', r), 0) << r.CA.ErrMsgNum << " " << td->pErrMsg;
        EXPECT_EQ(r.P.NumRowsUpd + r.P.NumRowsDel, 0);
        EXPECT_EQ(r.P.NumErrRows, 0);
        EXPECT_EQ(r.P.NumUnprocessed, 0);
        EXPECT_EQ(Rows("items"), "");
        if (action == XF_ACTION_UPDATE) {
            ASSERT_EQ(g_rowLogs.size(), 1u);
            EXPECT_EQ(g_rowLogs[0], (std::pair<int16_t, int16_t>{APL_LOG_ROW_FAILED, -8014}));
        } else {
            EXPECT_EQ(r.P.NumDelRowsNotFound, 1);
            EXPECT_TRUE(g_rowLogs.empty());
        }
    }
}

}  // namespace
