// The extract file manager's calls: rows delivered converted, statuses and
// the counters they feed, redelivery on each activation, the error limit,
// conversion errors, the in-use lock, and the status journal committed with
// the work: a process killed after a commit restarts there.
#include "xfmfile.h"
#include "xfmvec.h"

#include "rdbfix.h"

#include <fcntl.h>
#include <signal.h>
#include <sql.h>
#include <sqlext.h>
#include <sys/wait.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

namespace {

constexpr int kRows = 10;

// items(id INTEGER key, name VARCHAR(10) nullable): row i has id i+1 and
// name "n<i+1>"; the name of row `longRow` (from 0) is "toolongname".
// Tables after the first are alike, named items2, items3...
std::string MakeFile(int rows, int longRow = -1, const char* alias = "DB", int numTables = 1)
{
    xfm::MemorySink sink;
    xfm::Writer w(&sink, 2048, "2026-01-02-03.04.05.000006");
    EXPECT_TRUE(w.Begin());
    for (int k = 1; k <= numTables; ++k) {
        xfm::Table t;
        t.Alias = alias;
        t.Name = k == 1 ? "items" : "items" + std::to_string(k);
        t.DeltaFlags = XF_DELTA_INSERTS;
        xfm::Column id, name;
        id.Name = "id";
        id.Type = RDB_DT_INTEGER;
        id.Len = 4;
        id.KeySeq = 1;
        name.Name = "name";
        name.Type = RDB_DT_VARCHAR;
        name.Len = 11;
        name.Nullable = 1;
        t.Cols = {id, name};
        int bad = 0;
        EXPECT_TRUE(xfm::LayOut(&t, &bad));
        EXPECT_TRUE(w.BeginTable(t));
        for (int i = 0; i < rows; ++i) {
            std::vector<uint8_t> img(t.RowLen, 0);
            int32_t v = i + 1;
            std::memcpy(&img[t.Cols[0].Offset], &v, 4);
            std::string n = i == longRow ? "toolongname" : "n" + std::to_string(i + 1);
            int16_t l = static_cast<int16_t>(n.size());
            std::memcpy(&img[t.Cols[1].Offset], &l, 2);
            std::memcpy(&img[t.Cols[1].Offset + 2], n.data(), n.size());
            EXPECT_TRUE(w.AddRow(XF_ACTION_INSERT, nullptr, img.data(), {})) << w.Error();
        }
        EXPECT_TRUE(w.EndTable());
    }
    EXPECT_TRUE(w.Finish()) << w.Error();
    return sink.Bytes;
}

class XfmMgrTest : public RdbTest {
protected:
    void SetUp() override
    {
        RdbTest::SetUp();
        xfmv = static_cast<XFM_PubFunc*>(VymCompVector(KQT_COMP_XFM));
        ASSERT_NE(xfmv, nullptr);
        const char* db = std::getenv("VYM_XFM_DB");
        dbPath = db ? db : home_ + "/target.db";
        AddAlias("DB", 'M', DBMSDLLVER_ODBC, "Driver=SQLite3;Database=" + dbPath);
        ASSERT_EQ(rdb->RDBGethConn("DB", &conn), 0) << Edata().ErrMsg;
        Exec("CREATE TABLE IF NOT EXISTS items (id INTEGER PRIMARY KEY, name VARCHAR(10))");
        ASSERT_EQ(rdb->RDBCommitConn(env->EnvGetTLS(), conn), 0);
    }
    void Write(const std::string& bytes)
    {
        const char* f = std::getenv("VYM_XFM_FILE");
        path = f ? f : home_ + "/items.xf";
        if (!f)
            std::ofstream(path, std::ios::binary) << bytes;
    }
    int16_t Exec(const std::string& sql, const RDB_ColList* in = nullptr, const void* rec = nullptr)
    {
        int16_t hs = 0;
        return dsq->DSQLExecStmt(env->EnvGetTLS(), conn, &hs, sql.c_str(), static_cast<int16_t>(sql.size()), in, rec,
                                 0, 0, 0, 0, 0, 0, 'C');
    }
    // Opens the file and lays out destination rows: id INTEGER, name VARCHAR(nameLen).
    int16_t Open(uint8_t mode, int32_t nameLen = 10)
    {
        sXFMParm p{};
        std::snprintf(p.ExtractDDN, sizeof p.ExtractDDN, "%s", path.c_str());
        int16_t rc = xfmv->XFMOpen(&h, mode, 10, "", "", &p, &file, &tables);
        if (rc)
            return rc;
        dcols[0] = sXFCol{};
        dcols[0].pNext = &dcols[1];
        dcols[0].pName = "id";
        dcols[0].Type = RDB_DT_INTEGER;
        dcols[0].Len = 4;
        dcols[0].KeySeq = 1;
        dcols[1] = sXFCol{};
        dcols[1].pName = "name";
        dcols[1].Type = RDB_DT_VARCHAR;
        dcols[1].Len = nameLen;
        dcols[1].Nullable = 1;
        tables->pDCol = dcols;
        tables->NumDCols = 2;
        rc = xfmv->XFMValidateTable(h, tables);
        if (rc == 0)
            rc = xfmv->XFMActivateTable(h, tables, 1, XFM_STEP_INS_UPD);
        return rc;
    }
    int16_t Next(int32_t* id, std::string* name = nullptr, int16_t* prev = nullptr)
    {
        void* row = nullptr;
        int16_t p = 0;
        int16_t rc = xfmv->XFMGetByScan(h, &row, nullptr, &p, nullptr, nullptr, Delta(), nullptr);
        if (rc == 0) {
            const char* r = static_cast<const char*>(row);
            std::memcpy(id, r + dcols[0].Offset, 4);
            int16_t l;
            std::memcpy(&l, r + dcols[1].Offset, 2);
            if (name)
                name->assign(r + dcols[1].Offset + 2, l);
            if (prev)
                *prev = p;
        }
        return rc;
    }
    sXFDELTA* Delta()
    {
        delta.assign(sizeof(sXFDELTA) + 16, 0);
        auto* d = reinterpret_cast<sXFDELTA*>(delta.data());
        d->MaxCols = 8;
        return d;
    }
    // Inserts a delivered row into the target table.
    // A first run of a 4-row file that applies and commits its first
    // `rows` rows one by one, then stops (aborted, its journal kept).
    void CommitFirstRows(int32_t rows)
    {
        Write(MakeFile(4));
        ASSERT_EQ(Open(XFM_MODE_FIRST), 0) << Edata().ErrMsg;
        for (int32_t want = 1; want <= rows; ++want) {
            int32_t id = 0;
            ASSERT_EQ(Next(&id), 0);
            EXPECT_EQ(id, want);
            ASSERT_EQ(Apply(id), 0) << Edata().ErrMsg;
            ASSERT_EQ(xfmv->XFMSetRowStatus(h, 0, 1), 0);
            ASSERT_EQ(xfmv->XFMCommit(h, conn), 0) << Edata().ErrMsg;
        }
        ASSERT_EQ(xfmv->XFMAbort(h, conn), 0);
    }
    int16_t Apply(int32_t id)
    {
        return Exec("INSERT INTO " + items + " (id, name) VALUES (" + std::to_string(id) + ", 'x')");
    }
    int64_t Count(const std::string& sql)
    {
        std::vector<char> list(RdbColListSize(1));
        auto* l = reinterpret_cast<RDB_ColList*>(list.data());
        s_RDB_ImportColDef def{"n", RDB_DT_BIGINT, 0, 8, 0, 0, 0, 1};
        int32_t len = 0;
        EXPECT_EQ(rdb->RDBImportStaticColDef(1, &def, l, &len), 0);
        int64_t v = -1;
        uint32_t cur = 0;
        EXPECT_EQ(dsq->DSQLOpenCursor(env->EnvGetTLS(), conn, sql.c_str(), static_cast<int16_t>(sql.size()), 0, 1,
                                      nullptr, nullptr, 0, l, &v, 8, &cur, 4, 'C'), 0) << Edata().ErrMsg;
        EXPECT_EQ(dsq->DSQLFetch(env->EnvGetTLS(), conn, cur, l, 'C'), 0);
        dsq->DSQLCloseCursor(env->EnvGetTLS(), conn, cur);
        return v;
    }

    XFM_PubFunc* xfmv = nullptr;
    XFM_HANDLE h = 0;
    sXFFile file{};
    sXFTable* tables = nullptr;
    sXFCol dcols[2]{};
    std::vector<uint8_t> delta;
    std::string path, dbPath;
    std::string items = "items";   // the target table
    s_RDBConnCB* conn = nullptr;
};

}  // namespace

// Each status, with the action it is recorded for, feeds one counter.
TEST_F(XfmMgrTest, StatusesFeedTheirCounters)
{
    struct Case {
        int16_t status;
        uint8_t action;
        int32_t sXFTable::*counter;
    } cases[] = {
        {0, 1, &sXFTable::NumInserted},          {0, 2, &sXFTable::NumUpdated},
        {0, 3, &sXFTable::NumDeleted},           {-8002, 3, &sXFTable::NumNotFound},
        {-8014, 2, &sXFTable::NumNotFound},      {-8003, 1, &sXFTable::NumDupPK},
        {1, 1, &sXFTable::NumDupPK},             {-8016, 1, &sXFTable::NumConvErr},
        {-8013, 2, &sXFTable::NumMismatched},    {-8019, 1, &sXFTable::NumExitErr},
        {-8021, 2, &sXFTable::NumExitErr},       {7, 1, &sXFTable::NumDBErr},
        {-8001, 1, &sXFTable::NumPostponed_RII}, {-8001, 2, &sXFTable::NumPostponed_RIU},
        {-8001, 3, &sXFTable::NumPostponed_RID},
    };
    const int n = static_cast<int>(std::size(cases));
    Write(MakeFile(n));
    ASSERT_EQ(Open(XFM_MODE_VALIDATE), 0) << Edata().ErrMsg;
    EXPECT_EQ(tables->NumRows, n);
    EXPECT_EQ(tables->NumUnprocessed, n);
    for (int i = 0; i < n; ++i) {
        int32_t id = 0;
        ASSERT_EQ(Next(&id), 0);
        int32_t before = tables->*cases[i].counter;
        ASSERT_EQ(xfmv->XFMSetRowStatus(h, cases[i].status, cases[i].action), 0);
        EXPECT_EQ(tables->*cases[i].counter, before + 1) << "status " << cases[i].status;
        EXPECT_EQ(tables->NumUnprocessed, n - i - 1);
    }
    // Three rows are postponed: the table is not finished until they are done.
    EXPECT_NE(tables->State, 3);
    ASSERT_EQ(xfmv->XFMActivateTable(h, tables, 1, XFM_STEP_INS_UPD), 0);
    for (int i = 0; i < 3; ++i) {
        int32_t id = 0;
        ASSERT_EQ(Next(&id), 0);
        ASSERT_EQ(xfmv->XFMSetRowStatus(h, 0, 1), 0);
    }
    EXPECT_EQ(tables->NumPostponed_RII + tables->NumPostponed_RIU + tables->NumPostponed_RID, 0);
    EXPECT_EQ(tables->State, 3);
    EXPECT_EQ(xfmv->XFMClose(h), 0);
}

// Each activation delivers again every row without a final status: rows
// never marked and rows postponed, with their previous status.
TEST_F(XfmMgrTest, ActivationRedeliversRowsWithoutAFinalStatus)
{
    Write(MakeFile(5));
    ASSERT_EQ(Open(XFM_MODE_VALIDATE), 0) << Edata().ErrMsg;
    const int16_t statuses[] = {0, -8001, 99 /* none */, 5, -8001};
    for (int16_t st : statuses) {
        int32_t id = 0;
        ASSERT_EQ(Next(&id), 0);
        if (st != 99) {
            ASSERT_EQ(xfmv->XFMSetRowStatus(h, st, 1), 0);
        }
    }
    int32_t id = 0;
    EXPECT_EQ(Next(&id), XFM_END_OF_TABLE);
    ASSERT_EQ(xfmv->XFMActivateTable(h, tables, 1, XFM_STEP_INS_UPD), 0);
    std::vector<std::pair<int32_t, int16_t>> got;
    int16_t prev = 0;
    while (Next(&id, nullptr, &prev) == 0)
        got.push_back({id, prev});
    std::vector<std::pair<int32_t, int16_t>> want = {{2, -8001}, {3, 0}, {5, -8001}};
    EXPECT_EQ(got, want);
    // The delete step delivers none of these insert rows.
    ASSERT_EQ(xfmv->XFMActivateTable(h, tables, 1, XFM_STEP_DELETE), 0);
    EXPECT_EQ(Next(&id), XFM_END_OF_TABLE);
    EXPECT_EQ(xfmv->XFMClose(h), 0);
}

// A value that does not fit its destination column: 11318 with the row and
// the column, the row counted as a conversion error, the scan going on; the
// error limit then stops the file.
TEST_F(XfmMgrTest, ConversionErrorsAndTheErrorLimit)
{
    Write(MakeFile(6, 2));
    ASSERT_EQ(Open(XFM_MODE_VALIDATE, 5), 0) << Edata().ErrMsg;
    sXFOptions opt{0, 100, 2};
    ASSERT_EQ(xfmv->XFMSetOptions(h, &opt), 0);
    int32_t id = 0;
    std::string name;
    ASSERT_EQ(Next(&id, &name), 0);
    EXPECT_EQ(name, "n1");
    ASSERT_EQ(xfmv->XFMSetRowStatus(h, 0, 1), 0);
    ASSERT_EQ(Next(&id), 0);
    ASSERT_EQ(xfmv->XFMSetRowStatus(h, 0, 1), 0);
    EXPECT_EQ(Next(&id), XFM_CONVERSION_ERROR);
    EXPECT_EQ(Edata().IntCode, 3);
    EXPECT_EQ(Edata().AuxCode, 1);
    EXPECT_EQ(tables->NumConvErr, 1);
    ASSERT_EQ(Next(&id), 0);
    EXPECT_EQ(id, 4);
    ASSERT_EQ(xfmv->XFMSetRowStatus(h, 7, 1), 0);   // the second error row
    EXPECT_EQ(Next(&id), XFM_ERROR_LIMIT);
    EXPECT_EQ(xfmv->XFMActivateTable(h, tables, 1, XFM_STEP_INS_UPD), XFM_ERROR_LIMIT);
    EXPECT_EQ(xfmv->XFMClose(h), 0);
}

// A file being applied is in use for a second open; closing frees it.
TEST_F(XfmMgrTest, SecondOpenOfAFileInUse)
{
    Write(MakeFile(2));
    ASSERT_EQ(Open(XFM_MODE_FIRST), 0) << Edata().ErrMsg;
    XFM_HANDLE first = h;
    EXPECT_EQ(Open(XFM_MODE_RESTART), XFM_INUSE);
    EXPECT_EQ(Open(XFM_MODE_VALIDATE), XFM_INUSE);
    EXPECT_EQ(xfmv->XFMClose(first), 0);
    EXPECT_EQ(Open(XFM_MODE_RESTART), 0) << Edata().ErrMsg;
    EXPECT_EQ(xfmv->XFMClose(h), 0);
    sXFMParm p{};
    std::snprintf(p.ExtractDDN, sizeof p.ExtractDDN, "%s", path.c_str());
    EXPECT_EQ(xfmv->XFMOpen(&h, 5, 10, "", "", &p, &file, &tables), XFM_INVALID_MODE);
}

// A file the manager cannot use says why: 11350 with the reason in ExtCode
// and what the check names, 11354 with the system's reason for a file that
// is not there; each reason has words in the manager's own message table.
TEST_F(XfmMgrTest, ARefusedFileSaysWhy)
{
    const std::string good = MakeFile(3);
    std::string version = good;
    version[8] = 7;   // a minor version this release does not know
    const std::string longer = std::to_string(good.size() / 2048 + 4) + " blocks, the trailer counts " +
                               std::to_string(good.size() / 2048);
    const std::string blocks = std::to_string(good.size() / 2048);
    const std::string byteMore = blocks + " blocks and 1 byte, the trailer counts " + blocks;
    const std::string bytesMore = blocks + " blocks and 2047 bytes, the trailer counts " + blocks;
    struct Case {
        const char* what;
        std::string bytes;   // none: no file at all
        int16_t rc;
        int32_t ext;
        const char* where;
        const char* words;
    } cases[] = {
        {"cut short", good.substr(0, good.size() - 2048), XFM_INVALID_XF, XFR_CUT, "trailer identifier",
         "The extract file is cut short"},
        {"bytes appended", good + std::string(8192, '\0'), XFM_INVALID_XF, XFR_TOO_LONG, longer.c_str(),
         "The extract file is longer than its trailer says"},
        {"a byte appended", good + "x", XFM_INVALID_XF, XFR_TOO_LONG, byteMore.c_str(),
         "The extract file is longer than its trailer says"},
        {"less than a block appended", good + std::string(2047, '\0'), XFM_INVALID_XF, XFR_TOO_LONG,
         bytesMore.c_str(), "The extract file is longer than its trailer says"},
        {"a checksum", good.substr(0, 2100) + "x" + good.substr(2101), XFM_INVALID_XF, XFR_BAD_HASH,
         "table 1 rows hash", "The extract file is damaged: a checksum does not match"},
        {"a version", version, XFM_INVALID_XF, XFR_UNSUPPORTED, "header version or byte order",
         "The extract file's version or byte order is not one this release reads"},
        {"no extract file", "hello\n", XFM_INVALID_XF, XFR_BAD_HEADER, "header identifier", "Not an extract file"},
        {"an empty file", "", XFM_INVALID_XF, XFR_BAD_HEADER, "header identifier", "Not an extract file"},
        {"no file", "-", XFM_OPENERR_XF, ENOENT, nullptr, "The extract file cannot be opened"},
    };
    auto* err = static_cast<ERR_PubFunc*>(VymCompVector(KQT_COMP_ERR));
    for (const Case& c : cases) {
        path = home_ + "/refused.xf";
        std::remove(path.c_str());
        if (c.bytes != "-")
            std::ofstream(path, std::ios::binary) << c.bytes;
        sXFMParm p{};
        std::snprintf(p.ExtractDDN, sizeof p.ExtractDDN, "%s", path.c_str());
        EXPECT_EQ(xfmv->XFMOpen(&h, XFM_MODE_VALIDATE, 10, "", "", &p, &file, &tables), c.rc) << c.what;
        EXPECT_EQ(Edata().ExtCode, c.ext) << c.what;
        if (c.where) {
            EXPECT_STREQ(Edata().ErrMsg, c.where) << c.what;
        }
        const char* text = nullptr;
        ASSERT_EQ(err->ErrGetMsgText(KQT_COMP_XFM, c.rc == XFM_INVALID_XF ? c.ext : c.rc, nullptr, &text), 0) << c.what;
        EXPECT_STREQ(text, c.words) << c.what;
    }
}

// Validation-only requests (apply's 'V' and 'C') both open in mode 2, and
// the manager treats them alike: two may read one file at once, a run that
// applies has to wait, and neither writes the file or a status journal.
TEST_F(XfmMgrTest, ValidationModeServesBothFunctionsAndWritesNothing)
{
    const std::string bytes = MakeFile(3);
    Write(bytes);
    ASSERT_EQ(Open(XFM_MODE_VALIDATE), 0) << Edata().ErrMsg;
    XFM_HANDLE first = h;
    ASSERT_EQ(Open(XFM_MODE_VALIDATE), 0) << Edata().ErrMsg;
    XFM_HANDLE second = h;
    EXPECT_EQ(tables->NumRows, 3);
    EXPECT_GT(tables->DRowLen, 0);
    EXPECT_EQ(Open(XFM_MODE_FIRST), XFM_INUSE);
    EXPECT_EQ(Open(XFM_MODE_RESTART), XFM_INUSE);
    EXPECT_EQ(xfmv->XFMCommit(first, conn), 0) << Edata().ErrMsg;
    EXPECT_EQ(xfmv->XFMClose(first), 0);
    EXPECT_EQ(xfmv->XFMClose(second), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM sqlite_master WHERE name = 'vym_xfm_journal'"), 0);
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
    ASSERT_EQ(Open(XFM_MODE_FIRST), 0) << Edata().ErrMsg;
    EXPECT_EQ(xfmv->XFMClose(h), 0);
}

// A failed commit rolls the statuses back with the work: the rows are
// delivered again and the target holds none of them.
TEST_F(XfmMgrTest, FailedCommitRollsStatusesBack)
{
    Write(MakeFile(4));
    ASSERT_EQ(Open(XFM_MODE_FIRST), 0) << Edata().ErrMsg;
    int32_t id = 0;
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(Next(&id), 0);
        ASSERT_EQ(Apply(id), 0) << Edata().ErrMsg;
        ASSERT_EQ(xfmv->XFMSetRowStatus(h, 0, 1), 0);
    }
    ASSERT_EQ(xfmv->XFMCommit(h, conn), 0) << Edata().ErrMsg;
    ASSERT_EQ(Next(&id), 0);
    ASSERT_EQ(Apply(id), 0);
    ASSERT_EQ(xfmv->XFMSetRowStatus(h, 0, 1), 0);
    EXPECT_EQ(tables->NumInserted, 3);
    // The journal's table goes away inside the unit of work: its write fails.
    ASSERT_EQ(Exec("DROP TABLE vym_xfm_journal"), 0) << Edata().ErrMsg;
    EXPECT_EQ(xfmv->XFMCommit(h, conn), XFM_PROCESS_TABLE_FAILED);
    EXPECT_EQ(tables->NumInserted, 2);
    EXPECT_EQ(tables->NumUnprocessed, 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM items"), 2);
    ASSERT_EQ(xfmv->XFMActivateTable(h, tables, 1, XFM_STEP_INS_UPD), 0);
    ASSERT_EQ(Next(&id), 0);
    EXPECT_EQ(id, 3);
    EXPECT_EQ(xfmv->XFMAbort(h, conn), 0);
}

// A table's journal records are numbered by commit without a gap, a
// commit that failed taking no number: a restart reads them back. Records
// taken from the journal by something else than a run of the file leave a
// gap: the restart point is refused, by XFMRestartPoint and by the
// restart's activation, rather than its rows applied again.
TEST_F(XfmMgrTest, RestartPointThatLostRecordsIsRefused)
{
    Write(MakeFile(4));
    ASSERT_EQ(Open(XFM_MODE_FIRST), 0) << Edata().ErrMsg;
    // Row 1 committed (0); row 2's commit fails (no number); row 2 again
    // and row 3 each committed (1, 2).
    auto apply = [&](int32_t want) {
        int32_t id = 0;
        ASSERT_EQ(Next(&id), 0);
        EXPECT_EQ(id, want);
        ASSERT_EQ(Apply(id), 0) << Edata().ErrMsg;
        ASSERT_EQ(xfmv->XFMSetRowStatus(h, 0, 1), 0);
    };
    apply(1);
    ASSERT_EQ(xfmv->XFMCommit(h, conn), 0) << Edata().ErrMsg;
    apply(2);
    VymFaultSet("RDBCommitConn", 1);
    EXPECT_EQ(xfmv->XFMCommit(h, conn), XFM_COMMIT_DBERR);
    VymFaultClearAll();
    ASSERT_EQ(xfmv->XFMActivateTable(h, tables, 1, XFM_STEP_INS_UPD), 0);
    for (int32_t id : {2, 3}) {
        apply(id);
        ASSERT_EQ(xfmv->XFMCommit(h, conn), 0) << Edata().ErrMsg;
    }
    ASSERT_EQ(xfmv->XFMAbort(h, conn), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM vym_xfm_journal WHERE seq BETWEEN 0 AND 2"), 3);
    ASSERT_EQ(Open(XFM_MODE_RESTART), 0) << Edata().ErrMsg;
    sXFRestartPoint rp{};
    ASSERT_EQ(xfmv->XFMRestartPoint(h, conn, &rp), 0) << Edata().ErrMsg;
    EXPECT_EQ(rp.NumDone, 3);
    EXPECT_EQ(tables->NumInserted, 3);
    ASSERT_EQ(xfmv->XFMAbort(h, conn), 0);

    ASSERT_EQ(Exec("DELETE FROM vym_xfm_journal WHERE seq = 1"), 0) << Edata().ErrMsg;
    ASSERT_EQ(rdb->RDBCommitConn(env->EnvGetTLS(), conn), 0);
    EXPECT_EQ(Open(XFM_MODE_RESTART), XFM_PROCESS_TABLE_FAILED);
    EXPECT_NE(std::string(Edata().ErrMsg).find("the status journal lost records of this file's runs"),
              std::string::npos)
        << Edata().ErrMsg;
    EXPECT_EQ(xfmv->XFMRestartPoint(h, conn, &rp), XFM_PROCESS_TABLE_FAILED);
    EXPECT_EQ(xfmv->XFMAbort(h, conn), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM items"), 3);
}

// The end of the journal is checked as its middle is: the newest commit's
// records deleted leave no gap between the numbers left, but the last
// commit number kept beside the journal is no longer reached, and the
// restart point is refused rather than that commit's rows applied again.
TEST_F(XfmMgrTest, RestartPointThatLostItsNewestRecordsIsRefused)
{
    ASSERT_NO_FATAL_FAILURE(CommitFirstRows(3));
    EXPECT_EQ(Count("SELECT last_seq FROM vym_xfm_commits WHERE tbl = 0"), 2);
    ASSERT_EQ(Exec("DELETE FROM vym_xfm_journal WHERE seq = 2"), 0) << Edata().ErrMsg;
    ASSERT_EQ(rdb->RDBCommitConn(env->EnvGetTLS(), conn), 0);
    EXPECT_EQ(Open(XFM_MODE_RESTART), XFM_PROCESS_TABLE_FAILED);
    EXPECT_NE(std::string(Edata().ErrMsg).find("the status journal lost records of this file's runs"),
              std::string::npos)
        << Edata().ErrMsg;
    sXFRestartPoint rp{};
    EXPECT_EQ(xfmv->XFMRestartPoint(h, conn, &rp), XFM_PROCESS_TABLE_FAILED);
    EXPECT_EQ(xfmv->XFMAbort(h, conn), 0);
    // Every record of the table gone, its number kept: refused too, never a first run's start.
    ASSERT_EQ(Exec("DELETE FROM vym_xfm_journal WHERE tbl = 0"), 0) << Edata().ErrMsg;
    ASSERT_EQ(rdb->RDBCommitConn(env->EnvGetTLS(), conn), 0);
    EXPECT_EQ(Open(XFM_MODE_RESTART), XFM_PROCESS_TABLE_FAILED);
    EXPECT_EQ(xfmv->XFMAbort(h, conn), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM items"), 3);
}

// Each record carries a check value over its fields chained to the
// record before it, and the newest one's is kept beside the journal: a
// record changed, copied or added by hand, a commit number raised there,
// is refused by name as written by no run; records taken away break the
// chain (lost). A journal of an earlier release, without check values, is
// read as before.
TEST_F(XfmMgrTest, RestartPointChangedByHandIsRefusedByName)
{
    ASSERT_NO_FATAL_FAILURE(CommitFirstRows(3));
    for (const char* keep : {"CREATE TABLE j0 AS SELECT * FROM vym_xfm_journal",
                             "CREATE TABLE c0 AS SELECT * FROM vym_xfm_commits"})
        ASSERT_EQ(Exec(keep), 0) << Edata().ErrMsg;
    const std::string cols = "file_hash, file_name, tbl, seq, row_no, row_end, status, action, run_at, prev_chk, chk";
    const std::string changed = "the status journal holds records of this file's runs that no run wrote";
    const std::string lost = "the status journal lost records of this file's runs";
    struct Case {
        const char* what;
        std::vector<std::string> edit;
        std::string says;   // "": read as before
    } cases[] = {
        {"the last record's end raised", {"UPDATE vym_xfm_journal SET row_end = 3 WHERE seq = 2"}, changed},
        {"a record's status changed", {"UPDATE vym_xfm_journal SET status = 8 WHERE seq = 1"}, changed},
        {"a record copied under a later number",
         {"INSERT INTO vym_xfm_journal (" + cols + ") SELECT file_hash, file_name, tbl, seq + 1000, row_no, row_end, "
          "status, action, run_at, prev_chk, chk FROM vym_xfm_journal WHERE seq = 2"},
         changed},
        {"a record of a table the file lacks",
         {"INSERT INTO vym_xfm_journal (" + cols + ") SELECT file_hash, file_name, 5, seq, row_no, row_end, "
          "status, action, run_at, prev_chk, chk FROM vym_xfm_journal WHERE seq = 2"},
         changed},
        {"the last commit number raised", {"UPDATE vym_xfm_commits SET last_seq = 3"}, changed},
        {"a record without its check value", {"UPDATE vym_xfm_journal SET chk = NULL WHERE seq = 1"}, changed},
        {"the last record deleted, its number lowered",
         {"DELETE FROM vym_xfm_journal WHERE seq = 2", "UPDATE vym_xfm_commits SET last_seq = 1"}, lost},
        {"a record in the middle deleted", {"DELETE FROM vym_xfm_journal WHERE seq = 1"}, lost},
        {"the last record deleted with the number beside the journal",
         {"DELETE FROM vym_xfm_journal WHERE seq = 2", "DELETE FROM vym_xfm_commits"}, lost},
        {"an earlier release's journal",
         {"UPDATE vym_xfm_journal SET prev_chk = NULL, chk = NULL", "UPDATE vym_xfm_commits SET last_chk = NULL"},
         ""},
    };
    for (const Case& c : cases) {
        for (const std::string& sql : c.edit)
            ASSERT_EQ(Exec(sql), 0) << c.what << ": " << Edata().ErrMsg;
        ASSERT_EQ(rdb->RDBCommitConn(env->EnvGetTLS(), conn), 0);
        sXFRestartPoint rp{};
        if (c.says.empty()) {
            ASSERT_EQ(Open(XFM_MODE_RESTART), 0) << c.what << ": " << Edata().ErrMsg;
            EXPECT_EQ(tables->NumInserted, 3) << c.what;
        } else {
            EXPECT_EQ(Open(XFM_MODE_RESTART), XFM_PROCESS_TABLE_FAILED) << c.what;
            EXPECT_EQ(std::string(Edata().ErrMsg).find(c.says), 0u) << c.what << ": " << Edata().ErrMsg;
            EXPECT_EQ(xfmv->XFMRestartPoint(h, conn, &rp), XFM_PROCESS_TABLE_FAILED) << c.what;
            EXPECT_EQ(std::string(Edata().ErrMsg).find(c.says), 0u) << c.what << ": " << Edata().ErrMsg;
        }
        EXPECT_EQ(xfmv->XFMAbort(h, conn), 0);
        for (const char* back : {"DELETE FROM vym_xfm_journal", "INSERT INTO vym_xfm_journal SELECT * FROM j0",
                                 "DELETE FROM vym_xfm_commits", "INSERT INTO vym_xfm_commits SELECT * FROM c0"})
            ASSERT_EQ(Exec(back), 0) << Edata().ErrMsg;
        ASSERT_EQ(rdb->RDBCommitConn(env->EnvGetTLS(), conn), 0);
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM items"), 3);
    // The journal as the run left it goes on after the three rows.
    ASSERT_EQ(Open(XFM_MODE_RESTART), 0) << Edata().ErrMsg;
    int32_t id = 0;
    ASSERT_EQ(Next(&id), 0);
    EXPECT_EQ(id, 4);
    EXPECT_EQ(xfmv->XFMAbort(h, conn), 0);
}

// A journal whose tables an earlier release made lacks the check value
// columns: reading its restart point, which changes no table (a plain
// run's check, a trial), reads its records as before; the restart adds
// the columns and goes on after them.
TEST_F(XfmMgrTest, RestartPointOfAnEarlierReleasesTablesIsRead)
{
    ASSERT_NO_FATAL_FAILURE(CommitFirstRows(2));
    for (const char* old : {"ALTER TABLE vym_xfm_journal DROP COLUMN prev_chk",
                            "ALTER TABLE vym_xfm_journal DROP COLUMN chk",
                            "ALTER TABLE vym_xfm_commits DROP COLUMN last_chk"})
        ASSERT_EQ(Exec(old), 0) << old << ": " << Edata().ErrMsg;
    ASSERT_EQ(rdb->RDBCommitConn(env->EnvGetTLS(), conn), 0);
    // A run's check, before anything is activated.
    sXFMParm parm{};
    std::snprintf(parm.ExtractDDN, sizeof parm.ExtractDDN, "%s", path.c_str());
    ASSERT_EQ(xfmv->XFMOpen(&h, XFM_MODE_FIRST, 10, "", "", &parm, &file, &tables), 0) << Edata().ErrMsg;
    sXFRestartPoint rp{};
    EXPECT_EQ(xfmv->XFMRestartPoint(h, conn, &rp), 0) << Edata().ErrMsg;
    EXPECT_EQ(rp.NumDone, 2);
    EXPECT_EQ(xfmv->XFMAbort(h, conn), 0);
    ASSERT_EQ(Open(XFM_MODE_RESTART), 0) << Edata().ErrMsg;
    int32_t id = 0;
    ASSERT_EQ(Next(&id), 0);
    EXPECT_EQ(id, 3);
    EXPECT_EQ(xfmv->XFMAbort(h, conn), 0);
}

// The journal dropped under a restart between its tables: the next
// table's activation does not make it again without a word (the first
// table's records gone, the next restart would apply its rows again).
TEST_F(XfmMgrTest, JournalDroppedUnderARestartStopsIt)
{
    Write(MakeFile(2, -1, "DB", 2));
    ASSERT_EQ(Open(XFM_MODE_FIRST), 0) << Edata().ErrMsg;
    int32_t id = 0;
    ASSERT_EQ(Next(&id), 0);
    ASSERT_EQ(xfmv->XFMSetRowStatus(h, 0, 1), 0);
    ASSERT_EQ(xfmv->XFMCommit(h, conn), 0) << Edata().ErrMsg;
    ASSERT_EQ(xfmv->XFMAbort(h, conn), 0);
    ASSERT_EQ(Open(XFM_MODE_RESTART), 0) << Edata().ErrMsg;
    EXPECT_EQ(tables->NumInserted, 1);
    ASSERT_EQ(Exec("DROP TABLE vym_xfm_journal"), 0) << Edata().ErrMsg;
    ASSERT_EQ(rdb->RDBCommitConn(env->EnvGetTLS(), conn), 0);
    sXFTable* next = tables->pNext;
    ASSERT_NE(next, nullptr);
    next->pDCol = dcols;
    next->NumDCols = 2;
    ASSERT_EQ(xfmv->XFMValidateTable(h, next), 0) << Edata().ErrMsg;
    EXPECT_EQ(xfmv->XFMActivateTable(h, next, 1, XFM_STEP_INS_UPD), XFM_PROCESS_TABLE_FAILED);
    EXPECT_NE(std::string(Edata().ErrMsg).find("the status journal lost records of this file's runs"),
              std::string::npos)
        << Edata().ErrMsg;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM sqlite_master WHERE name = 'vym_xfm_journal'"), 0);
    EXPECT_EQ(xfmv->XFMAbort(h, conn), 0);
}

// XFMAbort rolls the work and the statuses back to the last commit.
TEST_F(XfmMgrTest, AbortKeepsTheRestartPoint)
{
    Write(MakeFile(4));
    ASSERT_EQ(Open(XFM_MODE_FIRST), 0) << Edata().ErrMsg;
    int32_t id = 0;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(Next(&id), 0);
        ASSERT_EQ(Apply(id), 0);
        ASSERT_EQ(xfmv->XFMSetRowStatus(h, 0, 1), 0);
        if (i == 0) {
            ASSERT_EQ(xfmv->XFMCommit(h, conn), 0) << Edata().ErrMsg;
        }
    }
    ASSERT_EQ(xfmv->XFMAbort(h, conn), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM items"), 1);
    ASSERT_EQ(Open(XFM_MODE_RESTART), 0) << Edata().ErrMsg;
    EXPECT_EQ(tables->NumInserted, 1);
    ASSERT_EQ(Next(&id), 0);
    EXPECT_EQ(id, 2);
    EXPECT_EQ(xfmv->XFMClose(h), 0);
}

// A commit of more statuses than one journal statement holds: a restart
// sees every one of them, counted by kind, and goes on after the last.
TEST_F(XfmMgrTest, LargeCommitJournalsEveryStatus)
{
    constexpr int kMany = 250, kCommitted = 230;
    Write(MakeFile(kMany));
    ASSERT_EQ(Open(XFM_MODE_FIRST), 0) << Edata().ErrMsg;
    int32_t id = 0;
    int dups = 0;
    for (int i = 0; i < kCommitted + 10; ++i) {
        ASSERT_EQ(Next(&id), 0);
        const bool dup = i % 7 == 0;
        dups += dup && i < kCommitted;
        ASSERT_EQ(xfmv->XFMSetRowStatus(h, dup ? XFM_ST_DUP_INSERT : 0, 1), 0);
        if (i + 1 == kCommitted) {
            ASSERT_EQ(xfmv->XFMCommit(h, conn), 0) << Edata().ErrMsg;
        }
    }
    ASSERT_EQ(xfmv->XFMAbort(h, conn), 0);
    ASSERT_EQ(Open(XFM_MODE_RESTART), 0) << Edata().ErrMsg;
    EXPECT_EQ(tables->NumInserted, kCommitted - dups);
    EXPECT_EQ(tables->NumDupPK, dups);
    EXPECT_EQ(tables->NumUnprocessed, kMany - kCommitted);
    ASSERT_EQ(Next(&id), 0);
    EXPECT_EQ(id, kCommitted + 1);
    EXPECT_EQ(xfmv->XFMClose(h), 0);
}

// The journal keeps runs of rows: a later commit that changes rows inside
// an earlier run overrides them, and a restart reads back exactly the last
// committed status of every row, whatever the order of the commits.
TEST_F(XfmMgrTest, LaterCommitsOverrideEarlierRuns)
{
    Write(MakeFile(kRows));
    ASSERT_EQ(Open(XFM_MODE_FIRST), 0) << Edata().ErrMsg;
    int32_t id = 0;
    // Commit 1: rows 1-6 postponed (one run), rows 7-8 inserted.
    for (int i = 0; i < 8; ++i) {
        ASSERT_EQ(Next(&id), 0);
        ASSERT_EQ(xfmv->XFMSetRowStatus(h, i < 6 ? XFM_ST_POSTPONED : 0, 1), 0);
    }
    ASSERT_EQ(xfmv->XFMCommit(h, conn), 0) << Edata().ErrMsg;
    // Commit 2, the next pass: rows 2 and 4 in the middle of the run
    // applied, row 3 a duplicate, the rest still postponed.
    ASSERT_EQ(xfmv->XFMActivateTable(h, tables, 1, XFM_STEP_INS_UPD), 0);
    std::map<int32_t, int16_t> pass2 = {{2, 0}, {3, XFM_ST_DUP_INSERT}, {4, 0}};
    while (Next(&id) == 0)
        if (pass2.count(id)) {
            ASSERT_EQ(xfmv->XFMSetRowStatus(h, pass2[id], 1), 0);
        }
    ASSERT_EQ(xfmv->XFMCommit(h, conn), 0) << Edata().ErrMsg;
    // Commit 3: row 1 at last; row 6 set but never committed.
    ASSERT_EQ(xfmv->XFMActivateTable(h, tables, 1, XFM_STEP_INS_UPD), 0);
    ASSERT_EQ(Next(&id), 0);
    ASSERT_EQ(id, 1);
    ASSERT_EQ(xfmv->XFMSetRowStatus(h, 0, 1), 0);
    ASSERT_EQ(xfmv->XFMCommit(h, conn), 0) << Edata().ErrMsg;
    ASSERT_EQ(Next(&id), 0);
    ASSERT_EQ(id, 5);
    ASSERT_EQ(Next(&id), 0);
    ASSERT_EQ(id, 6);
    ASSERT_EQ(xfmv->XFMSetRowStatus(h, 0, 1), 0);
    ASSERT_EQ(xfmv->XFMAbort(h, conn), 0);
    ASSERT_EQ(Open(XFM_MODE_RESTART), 0) << Edata().ErrMsg;
    EXPECT_EQ(tables->NumInserted, 5);        // rows 1, 2, 4, 7, 8
    EXPECT_EQ(tables->NumDupPK, 1);           // row 3
    EXPECT_EQ(tables->NumPostponed_RII, 2);   // rows 5, 6
    EXPECT_EQ(tables->NumUnprocessed, 2);     // rows 9, 10
    std::vector<std::pair<int32_t, int16_t>> got;
    int16_t prev = 0;
    while (Next(&id, nullptr, &prev) == 0)
        got.push_back({id, prev});
    std::vector<std::pair<int32_t, int16_t>> want = {
        {5, XFM_ST_POSTPONED}, {6, XFM_ST_POSTPONED}, {9, 0}, {10, 0}};
    EXPECT_EQ(got, want);
    EXPECT_EQ(xfmv->XFMClose(h), 0);
}

// The conflict resolution file: rows by key; an unknown key is the end.
TEST_F(XfmMgrTest, RowsByKeyOnAConflictFile)
{
    Write(MakeFile(5));
    ASSERT_EQ(Open(XFM_MODE_VALIDATE), 0) << Edata().ErrMsg;
    XFM_HANDLE shared = h;
    ASSERT_EQ(Open(XFM_MODE_CR), 0) << Edata().ErrMsg;   // readers share the file
    ASSERT_EQ(xfmv->XFMActivateTable(h, tables, 2, 1), 0);
    for (int32_t key : {4, 1}) {
        void* row = nullptr;
        ASSERT_EQ(xfmv->XFMGetByKey(h, &key, &row, nullptr, nullptr, nullptr, nullptr), 0);
        int32_t id = 0;
        std::memcpy(&id, static_cast<char*>(row) + dcols[0].Offset, 4);
        int16_t l = 0;
        std::memcpy(&l, static_cast<char*>(row) + dcols[1].Offset, 2);
        EXPECT_EQ(id, key);
        EXPECT_EQ(std::string(static_cast<char*>(row) + dcols[1].Offset + 2, l), "n" + std::to_string(key));
    }
    int32_t missing = 99;
    void* row = nullptr;
    EXPECT_EQ(xfmv->XFMGetByKey(h, &missing, &row, nullptr, nullptr, nullptr, nullptr), XFM_END_OF_TABLE);
    EXPECT_EQ(xfmv->XFMClose(h), 0);
    EXPECT_EQ(xfmv->XFMClose(shared), 0);
}

// The child of the restart test: applies rows, commits every 3, and is
// killed after its second commit with two more rows applied.
TEST_F(XfmMgrTest, RestartChild)
{
    if (!std::getenv("VYM_XFM_CHILD"))
        GTEST_SKIP() << "run by KilledAfterCommitRestartsThere";
    Write("");
    ASSERT_EQ(Open(XFM_MODE_FIRST), 0) << Edata().ErrMsg;
    int commits = 0;
    int32_t id = 0;
    for (int n = 1; Next(&id) == 0; ++n) {
        ASSERT_EQ(Apply(id), 0) << Edata().ErrMsg;
        ASSERT_EQ(xfmv->XFMSetRowStatus(h, 0, 1), 0);
        if (commits == 2 && n == 8) {
            // The kill skips the fixture's tear-down: this process's own home
            // (its directory only; the file and database are the parent's)
            // goes first, so that no run leaves one in /tmp.
            std::filesystem::remove_all(home_);
            raise(SIGKILL);
        }
        if (n % 3 == 0) {
            ASSERT_EQ(xfmv->XFMCommit(h, conn), 0) << Edata().ErrMsg;
            ++commits;
        }
    }
}

TEST_F(XfmMgrTest, KilledAfterCommitRestartsThere)
{
    Write(MakeFile(kRows));
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv("VYM_XFM_CHILD", "1", 1);
        setenv("VYM_XFM_DB", dbPath.c_str(), 1);
        setenv("VYM_XFM_FILE", path.c_str(), 1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        execl("/proc/self/exe", "child", "--gtest_filter=XfmMgrTest.RestartChild", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;

    // The killed process held the file: its lock went with it.
    rdb->RDBRollbackConn(env->EnvGetTLS(), conn);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM items"), 6);
    ASSERT_EQ(Open(XFM_MODE_RESTART), 0) << Edata().ErrMsg;
    EXPECT_EQ(tables->NumInserted, 6);
    EXPECT_EQ(tables->NumUnprocessed, kRows - 6);
    int32_t id = 0;
    int32_t first = 0;
    while (Next(&id) == 0) {
        if (!first)
            first = id;
        ASSERT_EQ(Apply(id), 0) << Edata().ErrMsg;   // a doubled row would fail on the key
        ASSERT_EQ(xfmv->XFMSetRowStatus(h, 0, 1), 0);
    }
    EXPECT_EQ(first, 7);
    ASSERT_EQ(xfmv->XFMCommit(h, conn), 0) << Edata().ErrMsg;
    EXPECT_EQ(tables->State, 3);
    EXPECT_EQ(xfmv->XFMClose(h), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM items"), kRows);
    EXPECT_EQ(Count("SELECT SUM(id) FROM items"), kRows * (kRows + 1) / 2);
}

// A host setting shows the file's tables under another DB alias: the rows
// and the status journal go to that alias's database.
class XfmAliasTest : public XfmMgrTest {
protected:
    void WriteRegistry() override
    {
        FILE* f = std::fopen((home_ + "/registry.ini").c_str(), "w");
        std::fputs("[XFMALIASES]\nREMOTE = DB\n", f);
        std::fclose(f);
    }
};

TEST_F(XfmAliasTest, TablesShownUnderTheConfiguredAlias)
{
    Write(MakeFile(2, -1, "REMOTE"));
    ASSERT_EQ(Open(XFM_MODE_FIRST), 0) << Edata().ErrMsg;
    EXPECT_STREQ(tables->pSDBAliasName, "DB");
    int32_t id = 0;
    ASSERT_EQ(Next(&id), 0);
    ASSERT_EQ(Apply(id), 0);
    ASSERT_EQ(xfmv->XFMSetRowStatus(h, 0, 1), 0);
    ASSERT_EQ(xfmv->XFMCommit(h, conn), 0) << Edata().ErrMsg;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM vym_xfm_journal WHERE status = 0"), 1);
    EXPECT_EQ(xfmv->XFMClose(h), 0);
}

// The journal on PostgreSQL: committed with the work, rolled back by an
// abort, read back on a restart.
TEST_F(XfmMgrTest, JournalOnPostgreSQL)
{
    const char* pg = std::getenv("VYM_PG");
    if (!pg || !*pg)
        GTEST_SKIP() << "VYM_PG is not set: no PostgreSQL server for this test";
    AddAlias("PGT", 'M', DBMSDLLVER_ODBC, pg);
    ASSERT_EQ(rdb->RDBGethConn("PGT", &conn), 0) << Edata().ErrMsg;
    items = "xfm_items" + std::to_string(getpid());
    Exec("DROP TABLE IF EXISTS " + items);
    ASSERT_EQ(Exec("CREATE TABLE " + items + " (id INTEGER PRIMARY KEY, name VARCHAR(10))"), 0) << Edata().ErrMsg;
    ASSERT_EQ(rdb->RDBCommitConn(env->EnvGetTLS(), conn), 0);
    Write(MakeFile(4, -1, "PGT"));
    ASSERT_EQ(Open(XFM_MODE_FIRST), 0) << Edata().ErrMsg;
    int32_t id = 0;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(Next(&id), 0);
        ASSERT_EQ(Apply(id), 0) << Edata().ErrMsg;
        ASSERT_EQ(xfmv->XFMSetRowStatus(h, 0, 1), 0);
        if (i == 1) {
            ASSERT_EQ(xfmv->XFMCommit(h, conn), 0) << Edata().ErrMsg;
        }
    }
    ASSERT_EQ(xfmv->XFMAbort(h, conn), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM " + items), 2);
    ASSERT_EQ(Open(XFM_MODE_RESTART), 0) << Edata().ErrMsg;
    EXPECT_EQ(tables->NumInserted, 2);
    ASSERT_EQ(Next(&id), 0);
    EXPECT_EQ(id, 3);
    EXPECT_EQ(xfmv->XFMClose(h), 0);
    Exec("DROP TABLE " + items);
    rdb->RDBCommitConn(env->EnvGetTLS(), conn);
}

// A first run forgets the file's earlier runs in whole, committed before it
// applies anything: a run killed (its work rolled back) before its first
// commit, or after one in its first table, leaves a restart point of its
// own commits only, and no table keeps the "applied" records of the full
// run before it (which a restart would skip, rows never committed lost).
TEST_F(XfmMgrTest, RestartContinuesOnlyTheInterruptedRun)
{
    const char* pg = std::getenv("VYM_PG");
    for (const char* db : {"DB", "PGT"}) {
        if (std::string(db) == "PGT") {
            if (!pg || !*pg) {
                std::printf("VYM_PG is not set: PostgreSQL not tried\n");
                continue;
            }
            AddAlias("PGT", 'M', DBMSDLLVER_ODBC, pg);
            ASSERT_EQ(rdb->RDBGethConn("PGT", &conn), 0) << Edata().ErrMsg;
        }
        path = home_ + "/" + db + ".xf";
        std::ofstream(path, std::ios::binary) << MakeFile(kRows, -1, db, 2);
        for (int committed : {0, 2}) {
            // A full run of both tables.
            ASSERT_EQ(Open(XFM_MODE_FIRST), 0) << Edata().ErrMsg;
            for (sXFTable* t = tables; t; t = t->pNext) {
                t->pDCol = dcols;
                t->NumDCols = 2;
                ASSERT_EQ(xfmv->XFMValidateTable(h, t), 0) << Edata().ErrMsg;
                ASSERT_EQ(xfmv->XFMActivateTable(h, t, 1, XFM_STEP_INS_UPD), 0) << Edata().ErrMsg;
                int32_t id = 0;
                while (Next(&id) == 0)
                    ASSERT_EQ(xfmv->XFMSetRowStatus(h, 0, 1), 0);
            }
            ASSERT_EQ(xfmv->XFMCommit(h, conn), 0) << Edata().ErrMsg;
            ASSERT_EQ(xfmv->XFMClose(h), 0);
            // The next first run, killed in its first table.
            ASSERT_EQ(Open(XFM_MODE_FIRST), 0) << Edata().ErrMsg;
            int32_t id = 0;
            for (int i = 0; i <= committed; ++i) {
                if (i == committed && committed) {
                    ASSERT_EQ(xfmv->XFMCommit(h, conn), 0) << Edata().ErrMsg;
                }
                ASSERT_EQ(Next(&id), 0);
                ASSERT_EQ(xfmv->XFMSetRowStatus(h, 0, 1), 0);
            }
            ASSERT_EQ(xfmv->XFMAbort(h, conn), 0);
            // Its restart goes on after its own commits, in both tables.
            ASSERT_EQ(Open(XFM_MODE_RESTART), 0) << Edata().ErrMsg;
            sXFRestartPoint rp{};
            ASSERT_EQ(xfmv->XFMRestartPoint(h, conn, &rp), 0) << Edata().ErrMsg;
            EXPECT_EQ(rp.NumDone, committed) << db << ", " << committed << " committed";
            EXPECT_EQ(tables->NumInserted, committed) << db;
            ASSERT_EQ(Next(&id), 0);
            EXPECT_EQ(id, committed + 1) << db;
            EXPECT_EQ(xfmv->XFMClose(h), 0);
        }
    }
}

namespace {

// A plain ODBC connection without autocommit, for a second run's work.
struct RawConn {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    bool Open(const std::string& connStr)
    {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
        SQLRETURN r = SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(connStr.c_str())),
                                       SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
        if (!SQL_SUCCEEDED(r))
            return false;
        SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
        return true;
    }
    bool Exec(const std::string& sql)
    {
        SQLHSTMT st = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st);
        SQLRETURN r = SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        return SQL_SUCCEEDED(r) || r == SQL_NO_DATA;
    }
    // The first column of the first row of `sql` as a number, -1 when there is none.
    int64_t Scalar(const std::string& sql)
    {
        SQLHSTMT st = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st);
        SQLBIGINT v = -1;
        SQLLEN ind = 0;
        if (!SQL_SUCCEEDED(SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS)) ||
            !SQL_SUCCEEDED(SQLFetch(st)) || !SQL_SUCCEEDED(SQLGetData(st, 1, SQL_C_SBIGINT, &v, 0, &ind)) ||
            ind == SQL_NULL_DATA)
            v = -1;
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        return v;
    }
    bool End(bool commit) { return SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, dbc, commit ? SQL_COMMIT : SQL_ROLLBACK)); }
    ~RawConn()
    {
        if (dbc != SQL_NULL_HDBC) {
            SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
            SQLDisconnect(dbc);
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        }
        if (env != SQL_NULL_HENV)
            SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
};

}  // namespace

// Two first runs into one PostgreSQL database make the journal at the same
// moment: another run's creation is still uncommitted while this one
// attaches. This run waits for it, finds the table made, and goes on inside
// its own transaction; both runs commit. The other run commits only once
// this run's session is seen waiting on a lock, so that the wait happens
// however long the open takes to reach the journal on a loaded machine.
TEST_F(XfmMgrTest, JournalMadeByTwoRunsAtOnceOnPostgreSQL)
{
    const char* pg = std::getenv("VYM_PG");
    if (!pg || !*pg)
        GTEST_SKIP() << "VYM_PG is not set: no PostgreSQL server for this test";
    const std::string schema = "xfm_race" + std::to_string(getpid());
    RawConn other;
    ASSERT_TRUE(other.Open(pg));
    ASSERT_TRUE(other.Exec("DROP SCHEMA IF EXISTS " + schema + " CASCADE"));
    ASSERT_TRUE(other.Exec("CREATE SCHEMA " + schema));
    ASSERT_TRUE(other.Exec("CREATE TABLE " + schema + ".items (id INTEGER PRIMARY KEY, name VARCHAR(10))"));
    ASSERT_TRUE(other.End(true));
    AddAlias("PGT", 'M', DBMSDLLVER_ODBC, pg);
    ASSERT_EQ(rdb->RDBGethConn("PGT", &conn), 0) << Edata().ErrMsg;
    ASSERT_EQ(Exec("SET search_path TO " + schema), 0) << Edata().ErrMsg;
    ASSERT_EQ(rdb->RDBCommitConn(env->EnvGetTLS(), conn), 0);
    // The other run's journal, made and not yet committed.
    ASSERT_TRUE(other.Exec("SET search_path TO " + schema));
    ASSERT_TRUE(other.Exec("CREATE TABLE IF NOT EXISTS vym_xfm_journal (file_hash VARCHAR(8) NOT NULL,"
                           " file_name VARCHAR(1024) NOT NULL, tbl INTEGER NOT NULL, seq INTEGER NOT NULL,"
                           " row_no INTEGER NOT NULL, row_end INTEGER NOT NULL, status INTEGER NOT NULL,"
                           " action INTEGER NOT NULL, run_at VARCHAR(19) NOT NULL,"
                           " PRIMARY KEY (file_hash, file_name, tbl, seq, row_no))"));
    ASSERT_TRUE(other.Exec("INSERT INTO vym_xfm_journal VALUES ('0', 'other', 0, 0, 0, 0, 0, 1, '2026-01-01 00:00:00')"));
    // This run's work before it attaches stays in its transaction.
    ASSERT_EQ(Exec("INSERT INTO items (id, name) VALUES (100, 'before')"), 0) << Edata().ErrMsg;
    // A session waiting on the other run: pg_locks and pg_blocking_pids are
    // read afresh by each query, also inside the other run's transaction. An
    // open that returns without waiting ends the watch too; the bound of two
    // minutes only keeps an open stuck elsewhere from hanging the test.
    std::atomic<bool> opened{false}, waited{false}, committed{false};
    std::thread commitLater([&] {
        const char* waiting =
            "SELECT COUNT(*) FROM pg_locks WHERE NOT granted AND pg_backend_pid() = ANY (pg_blocking_pids(pid))";
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!opened && !(waited = other.Scalar(waiting) > 0) && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        committed = other.End(true);
    });
    Write(MakeFile(3, -1, "PGT"));
    int16_t rc = Open(XFM_MODE_FIRST);
    opened = true;
    commitLater.join();
    ASSERT_TRUE(committed);
    EXPECT_TRUE(waited) << "the open did not wait for the other run's journal";
    ASSERT_EQ(rc, 0) << Edata().ErrMsg;
    int32_t id = 0;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(Next(&id), 0);
        ASSERT_EQ(Apply(id), 0) << Edata().ErrMsg;
        ASSERT_EQ(xfmv->XFMSetRowStatus(h, 0, 1), 0);
    }
    ASSERT_EQ(xfmv->XFMCommit(h, conn), 0) << Edata().ErrMsg;
    EXPECT_EQ(xfmv->XFMClose(h), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM items"), 4);
    // the other run's record, our run of 3 rows and the record of its end
    EXPECT_EQ(Count("SELECT COUNT(*) FROM vym_xfm_journal"), 3);
    ASSERT_EQ(rdb->RDBCommitConn(env->EnvGetTLS(), conn), 0);
    ASSERT_TRUE(other.Exec("DROP SCHEMA " + schema + " CASCADE"));
    ASSERT_TRUE(other.End(true));
}

// A file written over in place while it is read (the same size, as an
// extract made again over it): every block is checked, as it is read, against
// the open's reading of it. The rows before the first changed block read come
// as the open found them; that block fails by name, and no row of it is
// delivered: a block not reached before the change, and one read again by a
// second scan.
TEST_F(XfmMgrTest, FileChangedUnderItsReaderFails)
{
    constexpr int kMany = 400;
    const std::string bytes = MakeFile(kMany);
    xfm::MemorySource src(bytes);
    xfm::Reader rd(&src);
    xfm::RowIndex index;
    ASSERT_EQ(rd.Open(&index), XFR_OK);
    const uint32_t bs = rd.BlockSize(), first = rd.Tables()[0].Rows.Block;
    // The first row whose record starts in block `b` of the file.
    auto firstRowIn = [&](uint32_t b) {
        int r = 0;
        while (r < kMany && first + index.At[0][r] / bs < b)
            ++r;
        return r;
    };
    struct Case {
        const char* what;
        uint32_t block;   // the block written over
        bool again;       // changed after a whole scan, found by a second one
    } cases[] = {
        {"a block not yet read", first + 2, false},
        {"the last block of the rows", first + static_cast<uint32_t>(index.At[0][kMany - 1] / bs), false},
        {"the first block, read again", first, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write(bytes);
        ASSERT_EQ(Open(XFM_MODE_VALIDATE), 0) << Edata().ErrMsg;
        // Rows wholly before the block (the row before its first may end in it).
        const int before = c.again ? kMany : firstRowIn(c.block) - 1;
        int32_t id = 0;
        std::string name;
        for (int i = 0; i < before; ++i) {
            ASSERT_EQ(Next(&id, &name), 0) << i;
            ASSERT_EQ(name, "n" + std::to_string(i + 1));
        }
        // Another file of the same size in its place: one byte of the block differs.
        std::string other = bytes;
        other[static_cast<size_t>(c.block) * bs + bs / 2] ^= 0x5A;
        const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(pwrite(fd, other.data(), other.size(), 0), static_cast<ssize_t>(other.size()));
        close(fd);
        if (c.again)
            ASSERT_EQ(xfmv->XFMActivateTable(h, tables, 1, XFM_STEP_INS_UPD), 0);
        int16_t rc = 0;
        int more = 0;
        for (; (rc = Next(&id, &name)) == 0; ++more)
            ASSERT_EQ(name, "n" + std::to_string(before + more + 1)) << "a row of the changed block";
        EXPECT_LE(more, c.again ? 0 : 1);
        EXPECT_EQ(rc, XFM_INVALID_XF);
        EXPECT_EQ(Edata().ExtCode, XFR_CHANGED);
        EXPECT_NE(std::string(Edata().ErrMsg).find("block " + std::to_string(c.block) + " changed"), std::string::npos)
            << Edata().ErrMsg;
        EXPECT_EQ(xfmv->XFMClose(h), 0);
    }
}
