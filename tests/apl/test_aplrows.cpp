// Row outcomes of database errors the fixture's tables cannot raise by
// themselves: authorization (class 3), other classes and unclassified errors
// (7500) on each statement of a row, injected through the DML services'
// vector; and, on SQLite and PostgreSQL (VYM_PG), a referential error on
// an ODBC insert tried as a duplicate, an unclassified error stopping the
// request and a restart after it, raised by the database's own triggers,
// and two files alike in stamp and rows each restarting at its own point.
#include "aplexecfix.h"

#include <cstring>

namespace {

// The DML call that fails: its name, which of its calls, the code and class.
struct DmlFault {
    std::string Call;
    int Nth = 0;
    int16_t Rc = 0;
    int16_t Cls = 0;
    int Seen = 0;
};
DmlFault g_fault;
DML_PubFunc g_dmlReal{};
ENV_ThrdDesc* g_faultTd = nullptr;

int16_t Faulty(const char* call, DML_HSTMT st, int16_t (*real)(DML_HSTMT))
{
    if (g_fault.Call != call || ++g_fault.Seen != g_fault.Nth)
        return real(st);
    auto* tb = static_cast<RDB_ThrdBlk*>(g_faultTd->pRdbTb);
    tb->dberr.ErrPresent = 1;
    tb->dberr.NonFatalCode = g_fault.Rc == RDB_CLASSIFIED_ERROR ? g_fault.Cls : 0;
    return g_fault.Rc;
}
int16_t FaultOpen(DML_HSTMT st) { return Faulty("open", st, g_dmlReal.DMLSelectOpen); }
int16_t FaultFetch(DML_HSTMT st) { return Faulty("fetch", st, g_dmlReal.DMLSelectFetch); }
int16_t FaultInsert(DML_HSTMT st) { return Faulty("insert", st, g_dmlReal.DMLInsertExecute); }
int16_t FaultUpdate(DML_HSTMT st) { return Faulty("update", st, g_dmlReal.DMLUpdateExecute); }
int16_t FaultDelete(DML_HSTMT st) { return Faulty("delete", st, g_dmlReal.DMLDeleteExecute); }

class AplRowFault : public AplExec {
protected:
    void SetUp() override
    {
        AplExec::SetUp();
        g_dmlReal = *dml;
        g_faultTd = td;
        g_fault = DmlFault{};
        dml->DMLSelectOpen = FaultOpen;
        dml->DMLSelectFetch = FaultFetch;
        dml->DMLInsertExecute = FaultInsert;
        dml->DMLUpdateExecute = FaultUpdate;
        dml->DMLDeleteExecute = FaultDelete;
    }
    void TearDown() override
    {
        if (dml)
            *dml = g_dmlReal;
        AplExec::TearDown();
    }
};

enum Counter { Ins, Upd, Del, NotFound, Err, Stopped };

// Row outcomes by database error, one row each on items (id, qty) holding
// (1, 5): the status recorded, the counter it lands in and the log exit's
// call, or the stop (16502 with the table token, the row left unprocessed,
// nothing logged). Authorization on the read of the row or on its change is
// an error row of status 3, under OnRemote too; a duplicate insert turned
// into an update that meets any error there is the duplicate (-8003); an
// unclassified error, or a class other than 3 on the read, stops.
TEST_F(AplRowFault, RowOutcomesByErrorClass)
{
    Exec("CREATE TABLE items (id INTEGER NOT NULL PRIMARY KEY, qty INTEGER)");
    constexpr int16_t C = RDB_CLASSIFIED_ERROR, D = RDB_DBMS_ERROR;
    const struct {
        const char* name;
        uint8_t action;
        int32_t id;
        uint8_t onRemote;
        bool allowed;      // the table allows the row's kind
        const char* call;  // the failing DML call, its nth use, code and class
        int nth;
        int16_t rc, cls;
        int16_t status;    // recorded and logged (LogCode 10)
        Counter counter;
    } cases[] = {
        {"insert, no right", XF_ACTION_INSERT, 2, 0, true, "insert", 1, C, 3, 3, Err},
        {"insert, no right, OnRemote", XF_ACTION_INSERT, 2, 1, false, "insert", 1, C, 3, 3, Err},
        {"insert, another class", XF_ACTION_INSERT, 2, 0, true, "insert", 1, C, 4, 4, Err},
        {"insert, database error", XF_ACTION_INSERT, 2, 0, true, "insert", 1, D, 0, 0, Stopped},
        {"duplicate, no right to read it", XF_ACTION_INSERT, 1, 1, true, "open", 1, C, 3, -8003, Err},
        {"duplicate, no right to fetch it", XF_ACTION_INSERT, 1, 1, true, "fetch", 1, C, 3, -8003, Err},
        {"duplicate, read failing", XF_ACTION_INSERT, 1, 1, true, "open", 1, D, 0, 0, Stopped},
        {"duplicate, no right to update it", XF_ACTION_INSERT, 1, 1, true, "update", 1, C, 3, -8003, Err},
        {"duplicate, update failing", XF_ACTION_INSERT, 1, 1, true, "update", 1, D, 0, 0, Stopped},
        {"update, no right to read", XF_ACTION_UPDATE, 1, 0, true, "open", 1, C, 3, 3, Err},
        {"update, no right to read, OnRemote", XF_ACTION_UPDATE, 1, 1, false, "open", 1, C, 3, 3, Err},
        {"update, no right to fetch", XF_ACTION_UPDATE, 1, 0, true, "fetch", 1, C, 3, 3, Err},
        {"update, no right to change", XF_ACTION_UPDATE, 1, 0, true, "update", 1, C, 3, 3, Err},
        {"update, another class on the change", XF_ACTION_UPDATE, 1, 0, true, "update", 1, C, 4, 4, Err},
        {"update, another class on the read", XF_ACTION_UPDATE, 1, 0, true, "open", 1, C, 4, 0, Stopped},
        {"update, read failing", XF_ACTION_UPDATE, 1, 0, true, "open", 1, D, 0, 0, Stopped},
        {"update, fetch failing", XF_ACTION_UPDATE, 1, 0, true, "fetch", 1, D, 0, 0, Stopped},
        {"update, change failing", XF_ACTION_UPDATE, 1, 0, true, "update", 1, D, 0, 0, Stopped},
        {"delete, no right to read", XF_ACTION_DELETE, 1, 0, true, "open", 1, C, 3, 3, Err},
        {"delete, no right to fetch", XF_ACTION_DELETE, 1, 1, false, "fetch", 1, C, 3, 3, Err},
        {"delete, no right to delete", XF_ACTION_DELETE, 1, 0, true, "delete", 1, C, 3, 3, Err},
        {"delete, another class on the change", XF_ACTION_DELETE, 1, 0, true, "delete", 1, C, 4, 4, Err},
        {"delete, another class on the fetch", XF_ACTION_DELETE, 1, 0, true, "fetch", 1, C, 4, 0, Stopped},
        {"delete, change failing", XF_ACTION_DELETE, 1, 0, true, "delete", 1, D, 0, 0, Stopped},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Exec("DELETE FROM items");
        Exec("INSERT INTO items VALUES (1, 5)");
        WriteXf("ap.xf", {Table("items", {{c.action, {c.id, 9}}}, XF_DELTA_INSERTS | XF_DELTA_UPDATES | XF_DELTA_DELETES)});
        Req r;
        Request(r, {"items"});
        APLInputTbl& t = r.Tbls.front();
        (c.action == XF_ACTION_INSERT ? t.AllowInserts : c.action == XF_ACTION_UPDATE ? t.AllowUpdates : t.AllowDeletes) =
            c.allowed;
        r.P.OnRemote = c.onRemote;
        r.P.pErrorLogExit = RowLog;
        g_rowLogs.clear();
        g_fault = DmlFault{c.call, c.nth, c.rc, c.cls};
        const int16_t rc = Apply('A', r);
        EXPECT_EQ(g_fault.Seen >= c.nth, true) << "the failing call was made";
        if (c.counter == Stopped) {
            EXPECT_EQ(rc, APL_ERROR);
            EXPECT_EQ(r.CA.ErrMsgNum, APLERR_DBERR);
            EXPECT_STREQ(r.CA.ErrTok1, "DB..items");
            EXPECT_EQ(r.P.NumUnprocessed, 1);
            EXPECT_TRUE(g_rowLogs.empty());
            EXPECT_TRUE(FilterFree()) << "the consistency filter is released on a stop";
        } else {
            ASSERT_EQ(rc, 0) << r.CA.ErrMsgNum << " " << td->pErrMsg;
            EXPECT_EQ(r.P.NumUnprocessed, 0);
            ASSERT_EQ(g_rowLogs.size(), 1u);
            EXPECT_EQ(g_rowLogs[0], (std::pair<int16_t, int16_t>{APL_LOG_ROW_FAILED, c.status}));
        }
        const int32_t counts[] = {r.P.NumRowsIns, r.P.NumRowsUpd, r.P.NumRowsDel, r.P.NumDelRowsNotFound,
                                  r.P.NumErrRows};
        for (int k = Ins; k <= Err; ++k)
            if (k != NotFound || c.action == XF_ACTION_DELETE)
                EXPECT_EQ(counts[k], k == c.counter ? 1 : 0) << "counter " << k;
        EXPECT_EQ(Rows("items"), "1:5") << "nothing changed";
    }
}

// A log exit answering 16401 accepts a row refused for want of a right,
// as any other failed row.
TEST_F(AplRowFault, LogExitAcceptsARowWithoutTheRight)
{
    Exec("CREATE TABLE items (id INTEGER NOT NULL PRIMARY KEY, qty INTEGER)");
    WriteXf("ap.xf", {Table("items", {{0, {1, 10}}, {0, {2, 20}}})});
    Req r;
    Request(r, {"items"});
    r.P.pErrorLogExit = RowLog;
    g_rowAnswer = APL_LOG_ROW_ACCEPTED;
    g_fault = DmlFault{"insert", 2, RDB_CLASSIFIED_ERROR, 3};
    ASSERT_EQ(Apply('A', r), 0) << r.CA.ErrMsgNum << " " << td->pErrMsg;
    EXPECT_EQ(r.P.NumRowsIns, 2);
    EXPECT_EQ(r.P.NumErrRows, 0);
    ASSERT_EQ(g_rowLogs.size(), 1u);
    EXPECT_EQ(g_rowLogs[0].second, 3);
    EXPECT_EQ(Rows("items"), "1:10");
}

}  // namespace

namespace {

// items on SQLite or PostgreSQL (a table of this process's own there), with
// BEFORE INSERT triggers that raise what the database would: a row of qty
// below 0 meets a referential error (class 2), a row of qty 666 an error
// of no class (7500).
class AplRowsDb : public AplExec, public ::testing::WithParamInterface<const char*> {
protected:
    void StopsAtTheFourthRow();
    void RestartAppliesTheRest();
    void SetUp() override
    {
        AplExec::SetUp();
        pg_ = std::string(GetParam()) == "pg";
        if (pg_) {
            AddPgAlias();
            if (IsSkipped())
                return;
            ASSERT_EQ(rdb->RDBGethConn("PG", &conn_), 0);
        }
        alias_ = pg_ ? "PG" : "DB";
        name_ = pg_ ? "aplrow" + std::to_string(getpid()) : "items";
        Drop();
        Exec("CREATE TABLE " + name_ + " (id INTEGER NOT NULL PRIMARY KEY, qty INTEGER)");
        if (pg_) {
            Exec("CREATE FUNCTION " + name_ + "_f() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                 "IF NEW.qty < 0 THEN RAISE EXCEPTION 'no parent row' USING ERRCODE = 'foreign_key_violation'; END IF; "
                 "IF NEW.qty = 666 THEN RAISE EXCEPTION 'device lost'; END IF; RETURN NEW; END $$");
            Exec("CREATE TRIGGER " + name_ + "_t BEFORE INSERT ON " + name_ + " FOR EACH ROW EXECUTE FUNCTION " + name_ +
                 "_f()");
        } else {
            Exec("CREATE TRIGGER items_ri BEFORE INSERT ON items WHEN NEW.qty < 0 "
                 "BEGIN SELECT RAISE(ABORT, 'FOREIGN KEY constraint failed'); END");
            Exec("CREATE TRIGGER items_lost BEFORE INSERT ON items WHEN NEW.qty = 666 "
                 "BEGIN SELECT RAISE(ABORT, 'device lost'); END");
        }
        Fake(name_.c_str(), {"id", "qty"}, {"id"});
    }
    void TearDown() override
    {
        if (pg_ && conn_)
            Drop();
        AplExec::TearDown();
    }
    int16_t Try(const std::string& sql)
    {
        int16_t h = 0;
        int16_t rc = dsq->DSQLExecStmt(td, conn_, &h, sql.c_str(), static_cast<int16_t>(sql.size()), nullptr, nullptr,
                                       0, 0, 0, 0, 0, 0, 'C');
        rdb->RDBCommitConn(td, conn_);
        return rc;
    }
    void Drop()
    {
        Try("DROP TABLE IF EXISTS " + name_);
        Try("DROP TABLE IF EXISTS " + Twin());
        if (pg_)
            Try("DROP FUNCTION IF EXISTS " + name_ + "_f()");
    }
    // A table like items without its triggers.
    std::string Twin() const { return name_ + "_twin"; }
    void DropLostTrigger() { Exec(pg_ ? "DROP TRIGGER " + name_ + "_t ON " + name_ : "DROP TRIGGER items_lost"); }
    Req& Request(Req& r)
    {
        r.Add(alias_.c_str(), nullptr, name_.c_str(), {"id", "qty"});
        std::snprintf(r.P.ApplyDDName, sizeof r.P.ApplyDDName, "ap.xf");
        return r;
    }
    // The table on the apply file, under the alias it is applied to.
    XfTable Tbl(std::vector<XfRow> rows)
    {
        XfTable t = Table(name_.c_str(), std::move(rows));
        t.Alias = alias_;
        return t;
    }
    // A value of this process's own: files of other processes applied to
    // the same PostgreSQL database at the same time have other rows, and so
    // restart points of their own.
    static int32_t Last() { return 1000 + getpid() % 100000; }
    // The rows of items (or `table`) as "id:qty" in id order.
    std::string Held(std::string table = "")
    {
        if (table.empty())
            table = name_;
        if (!pg_)
            return Rows(table);
        // PostgreSQL: the text compared by the server, read back through an error's message.
        const std::string q = "SELECT coalesce(string_agg(id || ':' || coalesce(qty::text, '-'), ' ' ORDER BY id), '') FROM " + table;
        std::string got;
        if (Try("DO $$ BEGIN RAISE EXCEPTION 'rows=[%]', (" + q + "); END $$") != 0) {
            std::string m = Edata().ErrMsg;
            size_t a = m.find("rows=["), b = m.find(']', a);
            if (a != std::string::npos && b != std::string::npos)
                got = m.substr(a + 6, b - a - 6);
        }
        return got;
    }
    bool pg_ = false;
    std::string alias_, name_;
};

// A referential error (class 2) on an insert into an ODBC table is tried as
// a duplicate under OnRemote: the row whose key is there is updated and
// counted applied (LogCode 12), the one whose key is not keeps its class
// and is an error row; without OnRemote, or on a table that is not ODBC,
// both are error rows of class 2 and nothing is updated.
TEST_P(AplRowsDb, ReferentialErrorOnInsertTriedAsDuplicate)
{
    const struct {
        const char* name;
        uint8_t onRemote;
        char dbmsType;
        int32_t ins, err;
        std::vector<std::pair<int16_t, int16_t>> logs;
        const char* rows;
    } cases[] = {
        {"ODBC, OnRemote", 1, 'M', 2, 1, {{APL_LOG_DUP_AS_UPDATE, 0}, {APL_LOG_ROW_FAILED, 2}}, "1:-7 3:30"},
        {"ODBC", 0, 'M', 1, 2, {{APL_LOG_ROW_FAILED, 2}, {APL_LOG_ROW_FAILED, 2}}, "1:5 3:30"},
        {"not ODBC, OnRemote", 1, 'O', 1, 2, {{APL_LOG_ROW_FAILED, 2}, {APL_LOG_ROW_FAILED, 2}}, "1:5 3:30"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Exec("DELETE FROM " + name_);
        Exec("INSERT INTO " + name_ + " VALUES (1, 5)");
        FindFake(name_.c_str())->DBMSType = c.dbmsType;
        WriteXf("ap.xf", {Tbl({{0, {1, -7}}, {0, {2, -8}}, {0, {3, 30}}})});
        Req r;
        Request(r);
        r.P.OnRemote = c.onRemote;
        r.P.pErrorLogExit = RowLog;
        g_rowLogs.clear();
        ASSERT_EQ(Apply('A', r), 0) << r.CA.ErrMsgNum << " " << td->pErrMsg;
        EXPECT_EQ(r.P.NumRowsIns, c.ins);
        EXPECT_EQ(r.P.NumErrRows, c.err);
        EXPECT_EQ(r.P.NumUnprocessed, 0);
        EXPECT_EQ(g_rowLogs, c.logs);
        EXPECT_EQ(Held(), c.rows);
    }
}

// Rows 1 to 5 applied with a commit every 2, row 4 meeting an error of no
// class: the request stops with 16502 and the table token, no row logged.
void AplRowsDb::StopsAtTheFourthRow()
{
    WriteXf("ap.xf", {Tbl({{0, {1, 10}}, {0, {2, 20}}, {0, {3, 30}}, {0, {4, 666}}, {0, {5, Last()}}})});
    Req r;
    Request(r);
    r.P.CommitEveryN = 2;
    r.P.pErrorLogExit = RowLog;
    EXPECT_EQ(Apply('A', r), APL_ERROR);
    EXPECT_EQ(r.CA.ErrMsgNum, APLERR_DBERR);
    EXPECT_EQ(std::string(r.CA.ErrTok1), alias_ + ".." + name_);
    EXPECT_TRUE(g_rowLogs.empty()) << "a stop is not a failed row";
}

// The restart on top: the file's counts, the first run's rows among them,
// nothing in error or unprocessed, every row held once.
void AplRowsDb::RestartAppliesTheRest()
{
    Req again;
    Request(again);
    again.P.RestartFlag = 1;
    again.P.CommitEveryN = 2;
    ASSERT_EQ(Apply('A', again), 0) << again.CA.ErrMsgNum << " " << td->pErrMsg;
    EXPECT_EQ(again.P.NumRowsIns, 5) << "the file's counts, the first run's rows among them";
    EXPECT_EQ(again.P.NumErrRows, 0);
    EXPECT_EQ(again.P.NumUnprocessed, 0);
    EXPECT_EQ(Held(), "1:10 2:20 3:30 4:666 5:" + std::to_string(Last()));
}

// An error of no class stops the request at its row with 16502 and the
// table token: the rows since the last commit are rolled back with their
// statuses, those before it kept; once the database is mended a restart
// applies the rest, nothing doubled or missing.
TEST_P(AplRowsDb, DatabaseErrorStopsAndRestartGoesOn)
{
    StopsAtTheFourthRow();
    EXPECT_EQ(Held(), "1:10 2:20");

    DropLostTrigger();
    RestartAppliesTheRest();
}

// The server ends the connection in the middle of the table (a trigger
// terminating its own session): an error of no class on the connection,
// the same stop as any other; the rows committed before it stay, and a run
// on a new connection restarts after them.
TEST_P(AplRowsDb, ConnectionLostStopsAndRestartGoesOn)
{
    if (!pg_)
        GTEST_SKIP() << "a session ended by the server is PostgreSQL's";
    Exec("CREATE OR REPLACE FUNCTION " + name_ + "_f() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
         "IF NEW.qty = 666 THEN PERFORM pg_terminate_backend(pg_backend_pid()); END IF; RETURN NEW; END $$");
    StopsAtTheFourthRow();

    // a new session, the trigger gone
    rdb->RDBFreeConn(conn_);
    ASSERT_EQ(rdb->RDBGethConn(alias_.c_str(), &conn_), 0);
    EXPECT_EQ(Held(), "1:10 2:20");
    DropLostTrigger();
    RestartAppliesTheRest();
}

// Two extract files written with the same stamp and the same rows, one for
// items and one for its twin: the first applied completely or stopped part
// way (row 4 meets an error of no class after the commit of rows 1 and 2).
// The second file's restart finds no restart point of its own and applies
// every row: the first file's point is not the second's.
TEST_P(AplRowsDb, TwoFilesAlikeHaveRestartPointsOfTheirOwn)
{
    const std::string twinName = Twin();
    Exec("CREATE TABLE " + twinName + " (id INTEGER NOT NULL PRIMARY KEY, qty INTEGER)");
    Fake(twinName.c_str(), {"id", "qty"}, {"id"});
    const struct {
        const char* name;
        std::vector<XfRow> rows;
        int16_t first;
        const char* held;
    } cases[] = {
        {"first applied", {{0, {1, 10}}, {0, {2, 20}}, {0, {3, Last()}}}, 0, "1:10 2:20 3:%d"},
        {"first stopped part way", {{0, {1, 10}}, {0, {2, 20}}, {0, {3, Last()}}, {0, {4, 666}}}, APL_ERROR, "1:10 2:20"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Exec("DELETE FROM " + name_);
        Exec("DELETE FROM " + Twin());
        WriteXf("first.xf", {Tbl(c.rows)});
        XfTable twin = Tbl(c.rows);
        twin.Name = twinName;
        WriteXf("twin.xf", {twin});
        Req first;
        Request(first);
        std::snprintf(first.P.ApplyDDName, sizeof first.P.ApplyDDName, "first.xf");
        first.P.CommitEveryN = 2;
        EXPECT_EQ(Apply('A', first), c.first) << first.CA.ErrMsgNum << " " << td->pErrMsg;
        char held[64];
        std::snprintf(held, sizeof held, c.held, Last());
        EXPECT_EQ(Held(), held);

        Req second;
        second.Add(alias_.c_str(), nullptr, twinName.c_str(), {"id", "qty"});
        std::snprintf(second.P.ApplyDDName, sizeof second.P.ApplyDDName, "twin.xf");
        second.P.RestartFlag = 1;
        ASSERT_EQ(Apply('A', second), 0) << second.CA.ErrMsgNum << " " << td->pErrMsg;
        EXPECT_EQ(second.P.NumRowsIns, static_cast<int32_t>(c.rows.size()));
        EXPECT_EQ(second.P.NumUnprocessed, 0);
        std::string all;
        for (const XfRow& r : c.rows)
            all += (all.empty() ? "" : " ") + std::to_string(r.Values[0]) + ":" + std::to_string(r.Values[1]);
        EXPECT_EQ(Held(Twin()), all) << "every row of the second file, none taken for applied";
    }
}

// Rows the table's own rules refuse, inserted or updated, are their rows'
// errors of the class the DML services give (4 a check or a missing required
// value, 8 a value the database cannot compute), logged and counted; the
// rows beside them arrive and the request ends as any other.
TEST_P(AplRowsDb, RowsTheTableRefusesAreTheirRowsErrors)
{
    const std::string t = Twin();
    // 10 / (qty - 9) divides by zero for qty 9 on PostgreSQL (22012); SQLite answers NULL.
    Exec("CREATE TABLE " + t + " (id INTEGER NOT NULL PRIMARY KEY, qty INTEGER NOT NULL CHECK (qty <> 7) "
         "CHECK (10 / (qty - 9) <> 0))");
    Fake(t.c_str(), {"id", "qty"}, {"id"});
    XfTable x = Table(t.c_str(), {{XF_ACTION_INSERT, {1, 1}}, {XF_ACTION_INSERT, {2, 7}},
                                  {XF_ACTION_INSERT, {3, kXfNull}}, {XF_ACTION_INSERT, {4, 9}},
                                  {XF_ACTION_INSERT, {5, 5}}, {XF_ACTION_UPDATE, {5, 7}}},
                      XF_DELTA_INSERTS | XF_DELTA_UPDATES);
    x.Alias = alias_;
    WriteXf("ap.xf", {x});
    Req r;
    r.Add(alias_.c_str(), nullptr, t.c_str(), {"id", "qty"});
    std::snprintf(r.P.ApplyDDName, sizeof r.P.ApplyDDName, "ap.xf");
    r.P.pErrorLogExit = RowLog;
    g_rowLogs.clear();
    ASSERT_EQ(Apply('A', r), 0) << r.CA.ErrMsgNum << " " << td->pErrMsg;
    std::vector<std::pair<int16_t, int16_t>> logs = {{APL_LOG_ROW_FAILED, DML_CONSTRAINT},
                                                     {APL_LOG_ROW_FAILED, DML_CONSTRAINT}};
    if (pg_)
        logs.push_back({APL_LOG_ROW_FAILED, DML_BAD_VALUE});
    logs.push_back({APL_LOG_ROW_FAILED, DML_CONSTRAINT});
    EXPECT_EQ(g_rowLogs, logs);
    EXPECT_EQ(r.P.NumRowsIns, pg_ ? 2 : 3);
    EXPECT_EQ(r.P.NumRowsUpd, 0);
    EXPECT_EQ(r.P.NumErrRows, pg_ ? 4 : 3);
    EXPECT_EQ(r.P.NumUnprocessed, 0);
    EXPECT_EQ(Held(t), pg_ ? "1:1 5:5" : "1:1 4:9 5:5");
}

INSTANTIATE_TEST_SUITE_P(Backends, AplRowsDb, ::testing::Values("sqlite", "pg"),
                         [](const auto& i) { return std::string(i.param); });

}  // namespace
