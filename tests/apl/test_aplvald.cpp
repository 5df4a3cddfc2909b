// Validation (function 'V') over an extract file and a SQLite target: the
// tables paired, the log exit's codes, key checks, file open and statement
// validation failures, exit libraries refused.
#include "aplexit.h"
#include "aplfix.h"
#include "aplxf.h"

#include <unistd.h>

namespace {

std::vector<s_APLLogCB> g_logs;
std::vector<std::string> g_logCols;
int16_t g_logAnswer = 0;
int16_t g_logAnswerCode = 0;   // the code answered with g_logAnswer (0: every code)

int16_t LogExit(void* p)
{
    auto* l = static_cast<s_APLLogCB*>(p);
    g_logs.push_back(*l);
    g_logCols.push_back(l->pColName ? l->pColName : "");
    return g_logAnswerCode == 0 || g_logAnswerCode == l->LogCode ? g_logAnswer : 0;
}

class AplVal : public AplIntTest {
protected:
    void SetUp() override
    {
        AplIntTest::SetUp();
        home.Enter(home_);
        ASSERT_EQ(rdb->RDBGethConn("DB", &conn_), 0);
        Exec("CREATE TABLE items (id INTEGER NOT NULL PRIMARY KEY, qty INTEGER)");
        ASSERT_EQ(rdb->RDBCommitConn(td, conn_), 0);
        g_logs.clear();
        g_logCols.clear();
        g_logAnswer = g_logAnswerCode = 0;
    }
    void TearDown() override
    {
        home.Leave();
        AplIntTest::TearDown();
    }
    int16_t Exec(const std::string& sql)
    {
        int16_t h = 0;
        return dsq->DSQLExecStmt(td, conn_, &h, sql.c_str(), static_cast<int16_t>(sql.size()), nullptr, nullptr, 0, 0,
                                 0, 0, 0, 0, 'C');
    }
    static XfTable Items(std::vector<XfCol> cols = {{"id", 1}, {"qty", 0, true}})
    {
        XfTable t;
        t.Name = "items";
        t.Cols = std::move(cols);
        t.Rows = {{XF_ACTION_INSERT, {1, 10}}, {XF_ACTION_INSERT, {2, 20}}};
        return t;
    }
    // A request for items(id, qty) on file "ap.xf".
    Req& Request(std::initializer_list<const char*> cols = {"id", "qty"})
    {
        Fake("items", {"id", "qty"}, {"id"});
        req_.Add("DB", nullptr, "items", cols);
        std::snprintf(req_.P.ApplyDDName, sizeof req_.P.ApplyDDName, "ap.xf");
        req_.P.pErrorLogExit = LogExit;
        return req_;
    }
    std::vector<int16_t> Codes() const
    {
        std::vector<int16_t> out;
        for (const s_APLLogCB& l : g_logs)
            out.push_back(l.LogCode);
        return out;
    }
    InHome home;
    s_RDBConnCB* conn_ = nullptr;
    Req req_;
};

TEST_F(AplVal, AFileThatFitsValidates)
{
    WriteXf("ap.xf", {Items()});
    Req& r = Request();
    r.P.ValidateSQL = 1;
    ASSERT_EQ(Apply('V', r), 0) << r.CA.ErrMsgNum << " " << r.CA.ErrTok1 << " " << td->pErrMsg;
    EXPECT_TRUE(g_logs.empty());
}

// The tables and columns that do not pair are told to the log exit; the
// request goes on while it answers 0.
TEST_F(AplVal, LogExitHearsOfWhatDoesNotPair)
{
    XfTable other;
    other.Name = "other";
    other.Cols = {{"id", 1}};
    WriteXf("ap.xf", {Items({{"id", 1}, {"extra", 0, true}}), other});
    Request();
    ASSERT_EQ(Apply('V', req_), 0) << req_.CA.ErrMsgNum << " " << td->pErrMsg;
    // qty is not on the file (5), extra is not asked for (7), "other" is not asked for (3)
    EXPECT_EQ(Codes(), (std::vector<int16_t>{APL_LOG_COL_NOT_ON_FILE, APL_LOG_FILE_COL_NOT_ASKED,
                                             APL_LOG_FILE_TBL_NOT_ASKED}));
    EXPECT_EQ(g_logCols[0], "qty");
    EXPECT_EQ(g_logCols[1], "extra");
    EXPECT_STREQ(g_logs[2].pTableName, "other");
}

TEST_F(AplVal, LogExitStopsTheRequest)
{
    WriteXf("ap.xf", {Items({{"id", 1}})});
    Request();
    g_logAnswer = 77;
    EXPECT_EQ(Apply('V', req_), APL_ERROR);
    EXPECT_EQ(req_.CA.ErrMsgNum, APLERR_LOG_EXIT_ABORT);
    EXPECT_EQ(req_.P.LogExitRC, 77);
    EXPECT_EQ(Codes(), std::vector<int16_t>{APL_LOG_COL_NOT_ON_FILE});
}

TEST_F(AplVal, NoTableOnTheFile)
{
    XfTable other = Items();
    other.Name = "other";
    WriteXf("ap.xf", {other});
    Request();
    EXPECT_EQ(Apply('V', req_), APL_ERROR);
    EXPECT_EQ(req_.CA.ErrMsgNum, APLERR_NO_TBLS_FOUND);
    EXPECT_EQ(Codes(), std::vector<int16_t>{APL_LOG_TBL_NOT_ON_FILE});
}

// One table of a file is applied to one table: a second table that pairs
// with it (names are matched without case when they do not match exactly)
// is refused, on the apply file and on the conflict file alike.
TEST_F(AplVal, TwoTablesOfOneFileTableAreRefused)
{
    XfTable upper = Items();
    upper.Name = "ITEMS";
    struct Case {
        const char* what;
        std::vector<XfTable> apply, conflict;
    } cases[] = {
        {"apply file", {Items()}, {}},
        {"conflict file", {Items(), upper}, {Items()}},
    };
    Fake("items", {"id", "qty"}, {"id"});
    for (const Case& c : cases) {
        WriteXf("ap.xf", c.apply);
        Req r;
        r.Add("DB", nullptr, "items", {"id", "qty"});
        r.Add("DB", nullptr, "ITEMS", {"id", "qty"});
        std::snprintf(r.P.ApplyDDName, sizeof r.P.ApplyDDName, "ap.xf");
        if (!c.conflict.empty()) {
            WriteXf("cr.xf", c.conflict);
            r.P.CheckForConflicts = 1;
            std::snprintf(r.P.ConflictResDDName, sizeof r.P.ConflictResDDName, "cr.xf");
        }
        EXPECT_EQ(Apply('V', r), APL_ERROR) << c.what;
        EXPECT_EQ(r.CA.ErrMsgNum, APLERR_DUP_TABLES) << c.what;
        EXPECT_STREQ(r.CA.ErrTok1, "DB..ITEMS") << c.what;
    }
}

TEST_F(AplVal, AFileKeyColumnMissingFromTheInput)
{
    WriteXf("ap.xf", {Items({{"id", 1}, {"qty", 2}})});
    Request({"id"});
    EXPECT_EQ(Apply('V', req_), APL_ERROR);
    EXPECT_EQ(req_.CA.ErrMsgNum, APLERR_AP_XFCOL_NOT_IN_INPUT);
    EXPECT_STREQ(req_.CA.ErrTok1, "DB..items");
    EXPECT_STREQ(req_.CA.ErrTok2, "qty");
}

// Keys of file and database that differ only trace and tell the log exit.
TEST_F(AplVal, DifferentKeysGoOn)
{
    WriteXf("ap.xf", {Items({{"id", 1}, {"qty", 2, true}})});
    Request();
    EXPECT_EQ(Apply('V', req_), 0) << req_.CA.ErrMsgNum << " " << td->pErrMsg;
    EXPECT_EQ(Codes(), std::vector<int16_t>{APL_LOG_PK_DIFFERS});
}

TEST_F(AplVal, FileOpenFailures)
{
    Request();
    EXPECT_EQ(Apply('V', req_), APL_ERROR);
    EXPECT_EQ(req_.CA.ErrMsgNum, 16604);
    EXPECT_STREQ(req_.CA.ErrTok1, "Apply File");
    std::ofstream("ap.xf") << "not an extract file";
    Req r2;
    r2.Add("DB", nullptr, "items", {"id", "qty"});
    std::snprintf(r2.P.ApplyDDName, sizeof r2.P.ApplyDDName, "ap.xf");
    EXPECT_EQ(Apply('V', r2), APL_ERROR);
    EXPECT_EQ(r2.CA.ErrMsgNum, APLERR_INVALID_XF);
}

// The conflict resolution file must carry the apply file's key.
TEST_F(AplVal, ConflictFileKeyMismatch)
{
    WriteXf("ap.xf", {Items()});
    WriteXf("cr.xf", {Items({{"id", 0}, {"qty", 1}})});
    Request();
    req_.P.CheckForConflicts = 1;
    std::snprintf(req_.P.ConflictResDDName, sizeof req_.P.ConflictResDDName, "cr.xf");
    EXPECT_EQ(Apply('V', req_), APL_ERROR);
    EXPECT_EQ(req_.CA.ErrMsgNum, APLERR_APPLY_CR_PK_MISMATCH);
    EXPECT_STREQ(req_.CA.ErrTok1, "DB..items");
}

TEST_F(AplVal, TableMissingFromConflictFileIsAppliedWithoutChecks)
{
    WriteXf("ap.xf", {Items()});
    XfTable other = Items();
    other.Name = "other";
    WriteXf("cr.xf", {other});
    Request();
    req_.Tbls.front().AllColsConflictable = 1;
    req_.P.CheckForConflicts = 1;
    std::snprintf(req_.P.ConflictResDDName, sizeof req_.P.ConflictResDDName, "cr.xf");
    EXPECT_EQ(Apply('V', req_), 0) << req_.CA.ErrMsgNum << " " << td->pErrMsg;
    EXPECT_EQ(Codes(), std::vector<int16_t>{APL_LOG_TBL_NOT_ON_CR});
}

// Statement validation against the database: a table the database lacks.
TEST_F(AplVal, ValidateSqlDatabaseError)
{
    Exec("DROP TABLE items");
    rdb->RDBCommitConn(td, conn_);
    WriteXf("ap.xf", {Items()});
    Request();
    req_.P.ValidateSQL = 1;
    EXPECT_EQ(Apply('V', req_), APL_ERROR);
    EXPECT_EQ(req_.CA.ErrMsgNum, APLERR_DBERR);
    EXPECT_STREQ(req_.CA.ErrTok1, "DB..items");
}

// Exit libraries load from the exit folder by plain name only.
TEST_F(AplVal, ExitLibraryRefused)
{
    WriteXf("ap.xf", {Items()});
    for (const char* name : {"../evil", "/tmp/x", "nosuchlib"}) {
        Req r;
        APLInputTbl& t = r.Add("DB", nullptr, "items", {"id", "qty"});
        if (cat.Tables.empty())
            Fake("items", {"id", "qty"}, {"id"});
        t.ConflictsRule = 'X';
        r.P.CheckForConflicts = 1;
        std::snprintf(t.ConflictResExitDLLName, sizeof t.ConflictResExitDLLName, "%s", name);
        std::snprintf(r.P.ApplyDDName, sizeof r.P.ApplyDDName, "ap.xf");
        EXPECT_EQ(Apply('V', r), APL_ERROR) << name;
        EXPECT_EQ(r.CA.ErrMsgNum, APLERR_CREXIT_LOADERR) << name;
        EXPECT_STREQ(r.CA.ErrTok2, name);
    }
}

}  // namespace
