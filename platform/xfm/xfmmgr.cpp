// xfmmgr - the extract file manager (component 11): opens a checked extract
// file, delivers its rows converted to the caller's layout, keeps each row's
// status and the table's counters, and journals the statuses in a process
// table of the target database, written in the same transaction as the
// caller's work, so that a restart resumes after the last commit (a first
// run empties the file's records of earlier runs, committed, before any
// work, and a run that ends records so, so that a restart resumes only the
// run interrupted). The
// journal holds runs of rows: consecutive rows whose status changed to the
// same value in one commit are one record, and later commits' records
// override earlier ones. A file's restart point is keyed by the file's hash
// and its path, so that it belongs to that one file: two files written
// with the same stamp and the same rows each have their own.
#include "../rdbint.h"
#include "xfmconv.h"
#include "xfmosio.h"
#include "kqtinput.h"

#include "../../fileio/dalvec.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>

namespace xfm {
namespace {

constexpr int16_t kNone = INT16_MIN;   // no status yet
constexpr const char* kJournal = "vym_xfm_journal";
// Where a run applied each table of a file, and how it treated its rows
// (sXFTarget): written with the forgetting of earlier runs, before any row,
// and checked by a restart before anything is applied.
constexpr const char* kTargets = "vym_xfm_target";
constexpr size_t kMaxTargetName = 255;    // bytes of a creator or table name
constexpr size_t kMaxTargetRows = 255;    // of the rows text
constexpr size_t kMaxTargetWords = 4000;  // of the caller's words
// The journal of earlier releases keyed a file by its stamp and rows only,
// so two files alike in both shared one restart point there. A restart
// finding only such a point is refused: it may be another file's.
constexpr const char* kOldJournal = "vym_xfm_runs";
constexpr const char* kOldPoint =
    "the restart point was written by an earlier release, which cannot tell this file from another with "
    "the same stamp and rows: the rows a run of it committed stay in the target, and a first run would apply "
    "them again; check the target's tables against the file before applying it";
constexpr size_t kMaxJournalName = 1024;   // bytes of a file's path the journal holds
// A table's records are numbered by commit from 0 on, one number for each
// commit that made any (a failed commit uses none, and a restart goes on
// from the last number kept): a number missing means that records were
// taken from the journal by something else than a run of the file, emptied
// or dropped and made again meanwhile. Rows that such records said applied
// would be applied again, so the point is refused.
constexpr const char* kLostPoint =
    "the status journal lost records of this file's runs (emptied or dropped since they were written): its "
    "restart point would apply committed rows again, and so would a first run; check the target's tables "
    "against the file before applying it";
// The number of each table's last commit that made records, kept beside
// the journal and written in the same unit of work: the journal's newest
// records gone leave no gap between the numbers left, but a last number
// the journal no longer reaches (kLostPoint). A journal of an earlier
// release has none, and is read as before.
constexpr const char* kCommits = "vym_xfm_commits";
// The run's record of each table (kTargets) keeps the number of the
// table's last commit too (column kTargetCommits, NULL before the first),
// written with it: the newest records deleted together with their number
// beside the journal still leave the run's record saying how far the run
// went, and the run's record deleted leaves a number beside the journal of
// a run that recorded none. A table made by an earlier release gets the
// column when a run makes the journal.
constexpr const char* kTargetCommits = "commits";
// Each record of this release carries a check value over its fields and
// the check value of the record before it (the table's records in commit
// and row order; `prev_chk`, `chk`), and the last commit's check value is
// kept beside the journal (`vym_xfm_commits.last_chk`): a record changed,
// added or copied by hand no longer matches its check value, and one taken
// away breaks the chain. Records of an earlier release carry none.
constexpr const char* kChangedPoint =
    "the status journal holds records of this file's runs that no run wrote (added or changed by hand since "
    "they were written): its restart point cannot tell which rows the run committed, and a first run would apply "
    "them again; check the target's tables against the file before applying it";
constexpr uint32_t kChainSeed = 0x76796d31;   // the check value before a table's first record
constexpr const char* kLostTarget =
    "the status journal lost the record of where the run applied the table and how (deleted since it was "
    "written): its restart cannot tell what the rows it committed were applied with, and a first run would apply "
    "them again; check the target's tables against the file before applying it";

bool Ok(SQLRETURN r)
{
    return r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO;
}

// Blocks of a file read with pread, when the OSIO engine is not started.
class FileSource : public BlockSource {
public:
    ~FileSource() override
    {
        if (fd_ >= 0)
            close(fd_);
    }
    bool Open(const std::string& path)
    {
        fd_ = KqtOpenInputFd(path, KqtInputUse::Positioned);
        struct stat st{};
        if (fd_ < 0 || fstat(fd_, &st) != 0)
            return false;
        uint8_t head[16] = {};
        if (pread(fd_, head, sizeof head, 0) == static_cast<ssize_t>(sizeof head))
            bs_ = static_cast<uint32_t>(head[12] | head[13] << 8);
        if (bs_ < kMinBlockSize || bs_ > kMaxBlockSize)
            bs_ = kMinBlockSize;   // the reader refuses the header
        count_ = static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(st.st_size) / bs_, UINT32_MAX));
        partial_ = static_cast<uint64_t>(st.st_size) % bs_;
        return true;
    }
    uint32_t BlockSize() override { return bs_; }
    uint32_t Count() override { return count_; }
    bool Get(uint32_t n, uint8_t* block, uint32_t size) override
    {
        return pread(fd_, block, size, static_cast<off_t>(n) * bs_) == static_cast<ssize_t>(size);
    }
    int16_t Error() override { return XFR_CUT; }
    uint64_t Partial() override { return partial_; }

private:
    int fd_ = -1;
    uint32_t bs_ = 0;
    uint32_t count_ = 0;
    uint64_t partial_ = 0;
};

struct TableState {
    int index = 0;
    sXFTable rec{};
    std::vector<sXFCol> scols;
    std::vector<uint64_t> at;          // record offset of each row
    std::vector<uint8_t> action;       // each row's Action on the file
    std::vector<int16_t> status, committed;
    std::vector<uint8_t> statusAction, committedAction;
    std::vector<uint32_t> dirty;       // rows whose status changed since the last commit
    int64_t seq = 0;                   // the number of the next commit's journal records
    bool journalled = false;           // records written under `seq`, not yet committed
    uint32_t chain = 0, committedChain = 0;   // the check value of the last record written, committed
    TableConv conv;
    bool validated = false;
    bool attached = false;             // its restart point taken up (once a run)
    s_RDBConnCB* journalConn = nullptr;
    // Where this run applies the table (XFMSetTarget), over `targetConn`.
    bool targetSet = false;
    std::string creator, name, rows, words;
    s_RDBConnCB* targetConn = nullptr;
    // the scan
    uint8_t step = 0;
    uint32_t next = 0;
    int64_t last = -1;
    Row row;
    std::vector<uint8_t> drow, present;
    std::deque<std::string> lobs;
    std::vector<s_RDB_LOB_Handle> handles;
};

struct File {
    uint8_t mode = 0;
    bool trial = false;   // the journal read, never made, emptied or written
    int lockFd = -1;
    std::unique_ptr<BlockSource> src;
    std::unique_ptr<Reader> rd;
    // The file's identity in the journal: its hash (8 hex digits) and its
    // path; oldId is the key of earlier releases.
    std::string fileHash, fileName, oldId;
    std::string runAt;   // when this run opened the file, UTC
    sXFOptions opt{};
    // The connections whose journal a first run has emptied of the file's
    // earlier runs.
    std::vector<s_RDBConnCB*> forgotten;
    // What each connection's database is, as a target record shows it.
    std::map<s_RDBConnCB*, std::string> databases;
    // Error rows earlier runs left in the tables taken up so far: the
    // error limit counts this run's own.
    int32_t earlierErrors = 0;
    std::vector<std::unique_ptr<TableState>> tables;
    TableState* active = nullptr;
};

std::mutex g_mu;
uint32_t g_next = 0;
std::map<XFM_HANDLE, std::shared_ptr<File>> g_files;

std::shared_ptr<File> Find(XFM_HANDLE h)
{
    std::lock_guard<std::mutex> lk(g_mu);
    auto it = g_files.find(h);
    return it == g_files.end() ? nullptr : it->second;
}

TableState* StateOf(File& f, const sXFTable* t)
{
    for (auto& ts : f.tables)
        if (&ts->rec == t)
            return ts.get();
    return nullptr;
}

int16_t Report(int16_t rc, int32_t ext, const std::string& token)
{
    if (ENV_ThrdDesc* td = EnvCurTD()) {
        td->Edata.ErrCompId = KQT_COMP_XFM;
        td->Edata.RetCode = rc;
        td->Edata.ExtCode = ext;
        std::snprintf(td->Edata.Token1, sizeof td->Edata.Token1, "%s", token.c_str());
        std::snprintf(td->Edata.ErrMsg, sizeof td->Edata.ErrMsg, "%s", token.c_str());
    }
    return rc;
}

// ---- counters ----------------------------------------------------------------

// The counter a row's status (with the action it was recorded for) adds to.
int32_t* Counter(sXFTable& t, int16_t st, uint8_t action, uint8_t fileAction)
{
    if (st == kNone)
        return &t.NumUnprocessed;
    if (st == XFM_ST_POSTPONED) {
        uint8_t a = action ? action : fileAction == XF_ACTION_INSERT ? 1 : fileAction == XF_ACTION_UPDATE ? 2 : 3;
        return a == 1 ? &t.NumPostponed_RII : a == 2 ? &t.NumPostponed_RIU : a == 3 ? &t.NumPostponed_RID
                                                                                     : &t.NumPostponed_MMD;
    }
    if (st == 0)
        return action == 1 ? &t.NumInserted : action == 2 ? &t.NumUpdated : &t.NumDeleted;
    if (st == XFM_ST_NOT_FOUND || st == XFM_ST_NOT_FOUND_UPD)
        return &t.NumNotFound;
    if (st == XFM_ST_DUP_INSERT || st == 1)
        return &t.NumDupPK;
    if (st == XFM_ST_CONV_ERR)
        return &t.NumConvErr;
    if (st == XFM_ST_MISMATCHED)
        return &t.NumMismatched;
    if (st >= XFM_ST_EXIT_ERR_FIRST && st <= XFM_ST_EXIT_ERR_LAST)
        return &t.NumExitErr;
    return &t.NumDBErr;
}

bool Final(int16_t st)
{
    return st != kNone && st != XFM_ST_POSTPONED;
}

void SetState(sXFTable& t)
{
    int32_t left = t.NumUnprocessed + t.NumPostponed_RII + t.NumPostponed_RIU + t.NumPostponed_RID + t.NumPostponed_MMD;
    t.State = left == 0 ? 3 : t.State == 3 ? 1 : t.State;
}

void Recount(TableState& ts)
{
    sXFTable& t = ts.rec;
    for (int32_t* c : {&t.NumUnprocessed, &t.NumPostponed_RII, &t.NumPostponed_RIU, &t.NumPostponed_RID,
                       &t.NumPostponed_MMD, &t.NumInserted, &t.NumUpdated, &t.NumDeleted, &t.NumDBErr,
                       &t.NumNotFound, &t.NumDupPK, &t.NumConvErr, &t.NumMismatched, &t.NumExitErr})
        *c = 0;
    for (size_t r = 0; r < ts.status.size(); ++r)
        ++*Counter(t, ts.status[r], ts.statusAction[r], ts.action[r]);
    SetState(t);
}

void SetStatus(TableState& ts, uint32_t r, int16_t st, uint8_t action)
{
    --*Counter(ts.rec, ts.status[r], ts.statusAction[r], ts.action[r]);
    ts.status[r] = st;
    ts.statusAction[r] = action;
    ++*Counter(ts.rec, st, action, ts.action[r]);
    ts.dirty.push_back(r);
    SetState(ts.rec);
}

// The file's error rows, as apply counts them against the error limit: a
// row not found or passed over by the apply exit is a processed row.
int32_t ErrorsOf(const sXFTable& t)
{
    return t.NumDBErr + t.NumDupPK + t.NumConvErr + t.NumMismatched;
}

int32_t Errors(const File& f)
{
    int32_t n = 0;
    for (const auto& ts : f.tables)
        n += ErrorsOf(ts->rec);
    return n;
}

// A restart takes up the statuses of earlier runs, their error rows among
// them: those are final and never tried again, so the limit counts this
// run's.
bool AtLimit(const File& f)
{
    return f.opt.ErrorLimit > 0 && Errors(f) - f.earlierErrors >= f.opt.ErrorLimit;
}

// ---- the journal -------------------------------------------------------------

struct OdbcStmt {
    SQLHSTMT h = SQL_NULL_HSTMT;
    ~OdbcStmt()
    {
        if (h != SQL_NULL_HSTMT)
            SQLFreeHandle(SQL_HANDLE_STMT, h);
    }
};

// Runs `sql` with the texts bound first, then the integers.
int16_t Run(s_RDBConnCB* conn, OdbcStmt& st, const std::string& sql, std::initializer_list<const std::string*> texts,
            std::initializer_list<int64_t> ints)
{
    SQLHDBC dbc = RdbOdbcHandle(conn);
    if (st.h == SQL_NULL_HSTMT && !Ok(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st.h)))
        return RdbOdbcError(conn, SQL_HANDLE_DBC, dbc, "XFMJournal", nullptr, 0);
    SQLFreeStmt(st.h, SQL_CLOSE);
    SQLUSMALLINT n = 1;
    std::vector<SQLLEN> lens;
    lens.reserve(texts.size());
    for (const std::string* text : texts) {
        lens.push_back(static_cast<SQLLEN>(text->size()));
        SQLBindParameter(st.h, n++, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, std::max(kMaxJournalName, text->size()),
                         0, const_cast<char*>(text->data()), lens.back(), &lens.back());
    }
    std::vector<int64_t> vals(ints);
    for (int64_t& v : vals)
        SQLBindParameter(st.h, n++, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &v, 0, nullptr);
    SQLRETURN r = SQLExecDirect(st.h, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
    if (r == SQL_NO_DATA || Ok(r))
        return 0;
    return RdbOdbcError(conn, SQL_HANDLE_STMT, st.h, "XFMJournal", sql.c_str(), sql.size());
}

// The first column of the first row of a counting query, in *n.
int16_t CountOf(s_RDBConnCB* conn, const std::string& sql, std::initializer_list<const std::string*> texts,
                std::initializer_list<int64_t> ints, int64_t* n)
{
    OdbcStmt st;
    if (int16_t rc = Run(conn, st, sql, texts, ints))
        return rc;
    SQLBIGINT v = 0;
    if (Ok(SQLFetch(st.h)))
        SQLGetData(st.h, 1, SQL_C_SBIGINT, &v, 0, nullptr);
    *n = v;
    return 0;
}

// Whether the table `name` is there, asked of the catalog so that no
// statement fails (a failure would doom a PostgreSQL transaction); for
// other products `otherwise` is the answer.
int16_t HasTable(s_RDBConnCB* conn, const char* name, bool otherwise, bool* has)
{
    std::string sql;
    switch (RdbProductOf(conn)) {
    case RdbProduct::PostgreSQL:
        sql = "SELECT COUNT(*) FROM pg_catalog.pg_class WHERE oid = to_regclass(?)";
        break;
    case RdbProduct::SQLite:
        sql = "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?";
        break;
    default:
        *has = otherwise;
        return 0;
    }
    const std::string table = name;
    int64_t n = 0;
    if (int16_t rc = CountOf(conn, sql, {&table}, {}, &n))
        return rc;
    *has = n > 0;
    return 0;
}

// True when the first diagnostic of `h` has one of `states`.
bool StateIs(SQLHSTMT h, std::initializer_list<const char*> states)
{
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    if (!Ok(SQLGetDiagRec(SQL_HANDLE_STMT, h, 1, state, &native, nullptr, 0, &len)))
        return false;
    for (const char* s : states)
        if (std::strcmp(reinterpret_cast<const char*>(state), s) == 0)
            return true;
    return false;
}

// Makes a table of the journal when it is missing. Two first runs into one
// PostgreSQL database may make it at the same moment: the later CREATE waits
// for the earlier's transaction and then fails on the catalog's unique index
// (23505), or finds the table (42P07). Either means the table is there. The
// DDL runs under a savepoint so that its failure does not doom the caller's
// transaction.
int16_t MakeTable(s_RDBConnCB* conn, const std::string& ddl, std::initializer_list<const char*> there = {"23505", "42P07"})
{
    OdbcStmt st;
    if (RdbProductOf(conn) != RdbProduct::PostgreSQL)
        return Run(conn, st, ddl, {}, {});
    if (int16_t rc = Run(conn, st, "SAVEPOINT vym_xfm_journal", {}, {}))
        return rc;
    SQLFreeStmt(st.h, SQL_CLOSE);
    SQLRETURN r = SQLExecDirect(st.h, reinterpret_cast<SQLCHAR*>(const_cast<char*>(ddl.c_str())), SQL_NTS);
    int16_t rc = 0;
    if (!Ok(r) && r != SQL_NO_DATA && !StateIs(st.h, there))
        rc = RdbOdbcError(conn, SQL_HANDLE_STMT, st.h, "XFMJournal", ddl.c_str(), ddl.size());
    OdbcStmt end;
    if (!Ok(r) && r != SQL_NO_DATA) {
        if (int16_t back = Run(conn, end, "ROLLBACK TO SAVEPOINT vym_xfm_journal", {}, {}))
            return rc ? rc : back;
    }
    int16_t released = Run(conn, end, "RELEASE SAVEPOINT vym_xfm_journal", {}, {});
    return rc ? rc : released;
}

// Whether `table` has `column`, asked of the catalog so that no statement
// fails.
int16_t HasColumn(s_RDBConnCB* conn, const char* tableName, const char* columnName, bool* has)
{
    std::string sql;
    switch (RdbProductOf(conn)) {
    case RdbProduct::PostgreSQL:
        sql = "SELECT COUNT(*) FROM pg_catalog.pg_attribute WHERE attrelid = to_regclass(?) AND attname = ? AND "
              "NOT attisdropped";
        break;
    case RdbProduct::SQLite:
        sql = "SELECT COUNT(*) FROM pragma_table_info(?) WHERE name = ?";
        break;
    default:
        *has = false;
        return 0;
    }
    const std::string table = tableName, column = columnName;
    int64_t n = 0;
    if (int16_t rc = CountOf(conn, sql, {&table, &column}, {}, &n))
        return rc;
    *has = n > 0;
    return 0;
}

// `column` of `table` in a select list, or NULL where the table was made
// by an earlier release and nothing has added the column yet (a trial or a
// restart point read, which change no table).
std::string ColumnOrNull(s_RDBConnCB* conn, const char* table, const char* column)
{
    bool has = true;
    HasColumn(conn, table, column, &has);   // a failure names the column in the select's error
    return has ? column : "NULL";
}

// The journal's tables: the statuses, and the targets of the runs.
int16_t MakeJournal(s_RDBConnCB* conn)
{
    const std::string name = "file_hash VARCHAR(8) NOT NULL, file_name VARCHAR(" + std::to_string(kMaxJournalName) +
                             ") NOT NULL, tbl INTEGER NOT NULL, ";
    const std::string text = " VARCHAR(" + std::to_string(kMaxTargetName) + ") NOT NULL, ";
    if (int16_t rc = MakeTable(conn, std::string("CREATE TABLE IF NOT EXISTS ") + kJournal + " (" + name +
                                         "seq INTEGER NOT NULL, row_no INTEGER NOT NULL, row_end INTEGER NOT NULL,"
                                         " status INTEGER NOT NULL, action INTEGER NOT NULL, run_at VARCHAR(19) NOT "
                                         "NULL, PRIMARY KEY (file_hash, file_name, tbl, seq, row_no))"))
        return rc;
    if (int16_t rc = MakeTable(conn, std::string("CREATE TABLE IF NOT EXISTS ") + kTargets + " (" + name +
                                         "run_at VARCHAR(19) NOT NULL, db VARCHAR(512) NOT NULL, creator" + text +
                                         "tbl_name" + text + "rows_text" + text + "words VARCHAR(" +
                                         std::to_string(kMaxTargetWords) +
                                         ") NOT NULL, PRIMARY KEY (file_hash, file_name, tbl))"))
        return rc;
    if (int16_t rc = MakeTable(conn, std::string("CREATE TABLE IF NOT EXISTS ") + kCommits + " (" + name +
                                         "last_seq INTEGER NOT NULL, PRIMARY KEY (file_hash, file_name, tbl))"))
        return rc;
    // Columns a table of an earlier release lacks. Two runs may add one at
    // the same moment: the later finds it (42701).
    const struct {
        const char* table;
        const char* column;
        const char* type;
    } added[] = {{kTargets, kTargetCommits, "INTEGER"},
                 {kJournal, "prev_chk", "BIGINT"},
                 {kJournal, "chk", "BIGINT"},
                 {kCommits, "last_chk", "BIGINT"}};
    for (const auto& a : added) {
        bool has = false;
        if (int16_t rc = HasColumn(conn, a.table, a.column, &has))
            return rc;
        if (!has)
            if (int16_t rc = MakeTable(conn, std::string("ALTER TABLE ") + a.table + " ADD COLUMN " + a.column + " " +
                                                 a.type,
                                       {"42701"}))
                return rc;
    }
    return 0;
}

// A record's check value: its fields and the check value before it.
uint32_t RecordCheck(const File& f, int64_t tbl, int64_t seq, int64_t first, int64_t last, int64_t status,
                     int64_t action, const std::string& runAt, uint32_t prev)
{
    const std::string text = f.fileHash + '\0' + f.fileName + '\0' + std::to_string(tbl) + ' ' + std::to_string(seq) +
                             ' ' + std::to_string(first) + ' ' + std::to_string(last) + ' ' +
                             std::to_string(status) + ' ' + std::to_string(action) + ' ' + runAt + ' ' +
                             std::to_string(prev);
    return Crc32(kChainSeed, text.data(), text.size());
}

// Whether the journal of earlier releases holds records of table `tbl`
// under the file's old key.
int16_t OldPointHeld(s_RDBConnCB* conn, const File& f, int tbl, bool* held)
{
    bool has = false;
    *held = false;
    if (int16_t rc = HasTable(conn, kOldJournal, false, &has); rc || !has)
        return rc;
    int64_t n = 0;
    if (int16_t rc = CountOf(conn, std::string("SELECT COUNT(*) FROM ") + kOldJournal + " WHERE file_id = ? AND tbl = ?",
                             {&f.oldId}, {tbl}, &n))
        return rc;
    *held = n > 0;
    return 0;
}

// A first run starts the file's restart point afresh, every table's; the
// file's records in the journal of earlier releases go too, so that no
// later restart meets them.
int16_t ForgetPoint(s_RDBConnCB* conn, const File& f)
{
    bool commits = false;
    if (int16_t rc = HasTable(conn, kCommits, true, &commits))
        return rc;
    for (const char* table : {kJournal, kTargets, kCommits}) {
        if (table == kCommits && !commits)
            continue;
        OdbcStmt del;
        if (int16_t rc = Run(conn, del, std::string("DELETE FROM ") + table + " WHERE file_hash = ? AND file_name = ?",
                             {&f.fileHash, &f.fileName}, {}))
            return rc;
    }
    bool has = false;
    if (int16_t rc = HasTable(conn, kOldJournal, false, &has); rc || !has)
        return rc;
    OdbcStmt old;
    return Run(conn, old, std::string("DELETE FROM ") + kOldJournal + " WHERE file_id = ?", {&f.oldId}, {});
}

// A run that ended with every row of its tables given a final status,
// committed, records so on each of its connections: a record of table -1.
// A restart then has no run to resume and starts from the first row, as a
// first run would: a later run of the file may have been killed before it
// wrote anything (the target emptied since stays empty otherwise). A run
// killed after its last commit has no such record: its restart finds every
// row done. Journals of earlier releases have none either, and are read as
// before.
constexpr int64_t kEndedTbl = -1;

int16_t EndedOn(s_RDBConnCB* conn, const File& f, bool* ended)
{
    int64_t n = 0;
    if (CountOf(conn, std::string("SELECT COUNT(*) FROM ") + kJournal + " WHERE file_hash = ? AND file_name = ? AND tbl = ?",
                {&f.fileHash, &f.fileName}, {kEndedTbl}, &n))
        return XFM_PROCESS_TABLE_FAILED;
    *ended = n > 0;
    return 0;
}

// Whether the journal holds a run not ended of another file under this
// file's path (asked when it holds none of this file's): the file was
// replaced since that run was interrupted.
int16_t ReplacedOn(s_RDBConnCB* conn, const File& f, bool* replaced)
{
    int64_t n = 0;
    const std::string sql = std::string("SELECT COUNT(*) FROM ") + kJournal +
                            " a WHERE a.file_name = ? AND a.file_hash <> ? AND a.tbl >= 0 AND NOT EXISTS (SELECT 1 FROM " +
                            kJournal + " b WHERE b.file_hash = a.file_hash AND b.file_name = a.file_name AND b.tbl = ?)";
    if (CountOf(conn, sql, {&f.fileName, &f.fileHash}, {kEndedTbl}, &n))
        return XFM_PROCESS_TABLE_FAILED;
    *replaced = n > 0;
    return 0;
}

std::string TextColumn(SQLHSTMT st, SQLUSMALLINT col);

// The path of a run not ended of the same file (by its hash) under another
// path (asked when the journal holds none of this file's): the file was
// moved or copied since that run was interrupted, "" when none.
int16_t CopyOn(s_RDBConnCB* conn, const File& f, std::string* path)
{
    OdbcStmt st;
    const std::string sql = std::string("SELECT a.file_name FROM ") + kJournal +
                            " a WHERE a.file_hash = ? AND a.file_name <> ? AND a.tbl >= 0 AND NOT EXISTS (SELECT 1 FROM " +
                            kJournal + " b WHERE b.file_hash = a.file_hash AND b.file_name = a.file_name AND b.tbl = ?)"
                            " ORDER BY a.file_name";
    if (Run(conn, st, sql, {&f.fileHash, &f.fileName}, {kEndedTbl}))
        return XFM_PROCESS_TABLE_FAILED;
    *path = Ok(SQLFetch(st.h)) ? TextColumn(st.h, 1) : "";
    return 0;
}

// A table's restart point: its rows' statuses as the journal's runs leave
// them, the next commit number and the time of the last run recorded.
struct Point {
    std::vector<int16_t> status;
    std::vector<uint8_t> action;
    int64_t nextSeq = 0;
    std::string runAt;
    bool found = false;
    uint32_t chain = 0;   // the check value of the last record (kChainSeed: none checked)
};

// The number of table `tbl`'s last commit as kept beside the journal;
// *kept false when none is (a journal of an earlier release, or no commit
// made records yet).
int16_t LastCommit(s_RDBConnCB* conn, const File& f, int tbl, int64_t* last, bool* kept, int64_t* chk = nullptr)
{
    *kept = false;
    if (chk)
        *chk = -1;
    bool has = false;
    if (HasTable(conn, kCommits, true, &has))
        return XFM_PROCESS_TABLE_FAILED;
    if (!has)
        return 0;
    OdbcStmt st;
    if (Run(conn, st,
            std::string("SELECT last_seq, ") + ColumnOrNull(conn, kCommits, "last_chk") + " FROM " + kCommits +
                " WHERE file_hash = ? AND file_name = ? AND tbl = ?",
            {&f.fileHash, &f.fileName}, {tbl}))
        return XFM_PROCESS_TABLE_FAILED;
    SQLBIGINT v = 0, c = 0;
    SQLLEN ind = SQL_NULL_DATA;
    if (Ok(SQLFetch(st.h)) && Ok(SQLGetData(st.h, 1, SQL_C_SBIGINT, &v, 0, nullptr))) {
        *last = v;
        *kept = true;
        if (chk && Ok(SQLGetData(st.h, 2, SQL_C_SBIGINT, &c, 0, &ind)) && ind != SQL_NULL_DATA)
            *chk = c;
    }
    return 0;
}

// Keeps `seq` as the number of table `ts`'s last commit that made records,
// in the caller's unit of work.
int16_t KeepLastCommit(s_RDBConnCB* conn, const File& f, const TableState& ts)
{
    OdbcStmt del, ins;
    const std::string where = " WHERE file_hash = ? AND file_name = ? AND tbl = ?";
    if (Run(conn, del, std::string("DELETE FROM ") + kCommits + where, {&f.fileHash, &f.fileName}, {ts.index}) ||
        Run(conn, ins,
            std::string("INSERT INTO ") + kCommits +
                " (file_hash, file_name, tbl, last_seq, last_chk) VALUES (?, ?, ?, ?, ?)",
            {&f.fileHash, &f.fileName}, {ts.index, ts.seq, static_cast<int64_t>(ts.chain)}))
        return XFM_PROCESS_TABLE_FAILED;
    OdbcStmt upd;
    // The texts are bound first: the two numbers, ours, are written out.
    if (Run(conn, upd,
            std::string("UPDATE ") + kTargets + " SET " + kTargetCommits + " = " + std::to_string(ts.seq) +
                " WHERE file_hash = ? AND file_name = ? AND tbl = " + std::to_string(ts.index),
            {&f.fileHash, &f.fileName}, {}))
        return XFM_PROCESS_TABLE_FAILED;
    return 0;
}

// The number of table `tbl`'s last commit as the run's record of the table
// keeps it; *counted false when it keeps none (no commit yet, a table of
// an earlier release, or no record).
int16_t TargetCommits(s_RDBConnCB* conn, const File& f, int tbl, int64_t* last, bool* counted)
{
    *counted = false;
    bool has = false;
    if (HasTable(conn, kTargets, true, &has) || (has && HasColumn(conn, kTargets, kTargetCommits, &has)))
        return XFM_PROCESS_TABLE_FAILED;
    if (!has)
        return 0;
    OdbcStmt st;
    if (Run(conn, st,
            std::string("SELECT ") + kTargetCommits + " FROM " + kTargets +
                " WHERE file_hash = ? AND file_name = ? AND tbl = ?",
            {&f.fileHash, &f.fileName}, {tbl}))
        return XFM_PROCESS_TABLE_FAILED;
    SQLBIGINT v = 0;
    SQLLEN ind = SQL_NULL_DATA;
    if (Ok(SQLFetch(st.h)) && Ok(SQLGetData(st.h, 1, SQL_C_SBIGINT, &v, 0, &ind)) && ind != SQL_NULL_DATA) {
        *last = v;
        *counted = true;
    }
    return 0;
}

// Records of the file under a table number it does not have were written
// by no run of it.
int16_t CheckTableNumbers(s_RDBConnCB* conn, const File& f)
{
    int64_t n = 0;
    if (CountOf(conn,
                std::string("SELECT COUNT(*) FROM ") + kJournal +
                    " WHERE file_hash = ? AND file_name = ? AND (tbl < ? OR tbl >= ?)",
                {&f.fileHash, &f.fileName}, {kEndedTbl, static_cast<int64_t>(f.tables.size())}, &n))
        return XFM_PROCESS_TABLE_FAILED;
    return n ? Report(XFM_PROCESS_TABLE_FAILED, 0, kChangedPoint) : 0;
}

int16_t ReadPoint(s_RDBConnCB* conn, const File& f, const TableState& ts, Point* p)
{
    p->status.assign(ts.status.size(), kNone);
    p->action.assign(ts.status.size(), 0);
    p->chain = kChainSeed;
    if (int16_t rc = CheckTableNumbers(conn, f))
        return rc;
    OdbcStmt st;
    // Runs in commit order: a later run overrides what an earlier one said,
    // and the last record is the latest run's. The commit numbers go 0, 1, 2,
    // ... without a gap (kLostPoint).
    if (Run(conn, st,
            std::string("SELECT seq, row_no, row_end, status, action, run_at, ") +
                ColumnOrNull(conn, kJournal, "prev_chk") + ", " + ColumnOrNull(conn, kJournal, "chk") + " FROM " +
                kJournal +
                " WHERE file_hash = ? AND file_name = ? AND tbl = ? ORDER BY seq, row_no",
            {&f.fileHash, &f.fileName}, {ts.index}))
        return XFM_PROCESS_TABLE_FAILED;
    bool checked = false;   // a record of this release read
    while (Ok(SQLFetch(st.h))) {
        SQLBIGINT q = 0, r = 0, e = 0, s = 0, a = 0, pc = 0, c = 0;
        char at[21] = {};
        SQLLEN atLen = SQL_NULL_DATA, pcInd = SQL_NULL_DATA, cInd = SQL_NULL_DATA;
        SQLGetData(st.h, 1, SQL_C_SBIGINT, &q, 0, nullptr);
        SQLGetData(st.h, 2, SQL_C_SBIGINT, &r, 0, nullptr);
        SQLGetData(st.h, 3, SQL_C_SBIGINT, &e, 0, nullptr);
        SQLGetData(st.h, 4, SQL_C_SBIGINT, &s, 0, nullptr);
        SQLGetData(st.h, 5, SQL_C_SBIGINT, &a, 0, nullptr);
        SQLGetData(st.h, 6, SQL_C_CHAR, at, sizeof at, &atLen);
        SQLGetData(st.h, 7, SQL_C_SBIGINT, &pc, 0, &pcInd);
        SQLGetData(st.h, 8, SQL_C_SBIGINT, &c, 0, &cInd);
        if (q < 0 || r < 0 || e < r || static_cast<uint64_t>(e) >= ts.status.size() || s < INT16_MIN + 1 ||
            s > INT16_MAX || a < 0 || a > 3)
            return Report(XFM_PROCESS_TABLE_FAILED, 0, "the status journal holds a row the file does not have");
        if (atLen <= 0 || atLen >= static_cast<SQLLEN>(sizeof at))
            return Report(XFM_PROCESS_TABLE_FAILED, 0, "the status journal holds a run without its time");
        // A record of this release matches its check value (else it was
        // changed or added by hand) and follows the one before it (else
        // records between them were taken away); an earlier release's,
        // without one, comes before every record of this release.
        const bool hasChk = pcInd != SQL_NULL_DATA && cInd != SQL_NULL_DATA;
        if (hasChk != (pcInd != SQL_NULL_DATA || cInd != SQL_NULL_DATA) || (checked && !hasChk))
            return Report(XFM_PROCESS_TABLE_FAILED, 0, kChangedPoint);
        if (hasChk) {
            if (pc < 0 || pc > UINT32_MAX ||
                c != RecordCheck(f, ts.index, q, r, e, s, a, at, static_cast<uint32_t>(pc)))
                return Report(XFM_PROCESS_TABLE_FAILED, 0, kChangedPoint);
            if (static_cast<uint32_t>(pc) != p->chain)
                return Report(XFM_PROCESS_TABLE_FAILED, 0, kLostPoint);
            p->chain = static_cast<uint32_t>(c);
            checked = true;
        }
        if (q != p->nextSeq - 1 && q != p->nextSeq)
            return Report(XFM_PROCESS_TABLE_FAILED, 0, kLostPoint);
        for (SQLBIGINT n = r; n <= e; ++n) {
            p->status[n] = static_cast<int16_t>(s);
            p->action[n] = static_cast<uint8_t>(a);
        }
        p->nextSeq = std::max<int64_t>(p->nextSeq, q + 1);
        p->runAt = at;
        p->found = true;
    }
    // The end of the journal is checked as its middle is: the last commit
    // number kept beside it must be the last the records reach.
    // The newest record's check value kept beside the journal tells records
    // taken away at the end from a number changed there by hand.
    int64_t last = -1, lastChk = -1;
    bool kept = false;
    if (int16_t rc = LastCommit(conn, f, ts.index, &last, &kept, &lastChk))
        return rc;
    if (kept && lastChk >= 0 && p->found && lastChk == p->chain && last != p->nextSeq - 1)
        return Report(XFM_PROCESS_TABLE_FAILED, 0, kChangedPoint);
    // Each commit of this release keeps its number beside the journal:
    // records with check values and none kept lost it (deleted).
    if (checked && !kept)
        return Report(XFM_PROCESS_TABLE_FAILED, 0, kLostPoint);
    if (kept && (!p->found || last != p->nextSeq - 1 || (lastChk >= 0) != checked ||
                 (lastChk >= 0 && lastChk != p->chain)))
        return Report(XFM_PROCESS_TABLE_FAILED, 0, kLostPoint);
    // ... and the number the run's record of the table keeps, which the
    // newest records deleted with the number beside them leave as it was.
    int64_t recorded = -1;
    bool counted = false;
    if (int16_t rc = TargetCommits(conn, f, ts.index, &recorded, &counted))
        return rc;
    if (counted && (!kept || !p->found || recorded != p->nextSeq - 1))
        return Report(XFM_PROCESS_TABLE_FAILED, 0, kLostPoint);
    return 0;
}

const char* AliasOf(const TableState& ts)
{
    return ts.rec.pDDBAliasName && *ts.rec.pDDBAliasName ? ts.rec.pDDBAliasName : ts.rec.pSDBAliasName;
}

// ---- targets -----------------------------------------------------------------------

// A text column of the current row of `st`, read whole.
std::string TextColumn(SQLHSTMT st, SQLUSMALLINT col)
{
    std::string out;
    char part[1024];
    SQLLEN len = 0;
    for (;;) {
        SQLRETURN r = SQLGetData(st, col, SQL_C_CHAR, part, sizeof part, &len);
        if (!Ok(r) || len == SQL_NULL_DATA)
            return out;
        const size_t got = len == SQL_NO_TOTAL || len >= static_cast<SQLLEN>(sizeof part) ? sizeof part - 1
                                                                                          : static_cast<size_t>(len);
        out.append(part, got);
        if (r == SQL_SUCCESS)
            return out;
    }
}

// The first row's text of a query of one column, or "" (none, or failed).
std::string TextOf(s_RDBConnCB* conn, const std::string& sql)
{
    OdbcStmt st;
    if (Run(conn, st, sql, {}, {}) || !Ok(SQLFetch(st.h)))
        return "";
    return TextColumn(st.h, 1);
}

// What the database of `conn` is, whatever alias reached it: SQLite's main
// file; PostgreSQL's database and cluster (its system identifier, where
// this user may read it); else the driver's name of it.
std::string DatabaseText(s_RDBConnCB* conn)
{
    std::string db;
    switch (RdbProductOf(conn)) {
    case RdbProduct::SQLite:
        db = TextOf(conn, "SELECT file FROM pragma_database_list WHERE name = 'main'");
        break;
    case RdbProduct::PostgreSQL:
        db = TextOf(conn, "SELECT current_database()");
        // Asked first: a refused call would doom the caller's transaction.
        if (TextOf(conn, "SELECT CASE WHEN has_function_privilege('pg_catalog.pg_control_system()', 'EXECUTE') "
                         "THEN 'yes' END") == "yes")
            db += " of cluster " + TextOf(conn, "SELECT system_identifier FROM pg_catalog.pg_control_system()");
        break;
    default: {
        char name[256] = {};
        SQLSMALLINT len = 0;
        SQLGetInfo(RdbOdbcHandle(conn), SQL_DATABASE_NAME, name, sizeof name, &len);
        db = name;
    }
    }
    db.resize(std::min<size_t>(db.size(), 511));
    return db;
}

std::string DatabaseOf(File& f, s_RDBConnCB* conn)
{
    auto known = f.databases.find(conn);
    if (known != f.databases.end())
        return known->second;
    return f.databases[conn] = DatabaseText(conn);
}

// The targets of the file's tables applied over `conn`, as this run set them.
int16_t WriteTargets(File& f, s_RDBConnCB* conn)
{
    for (const auto& ts : f.tables) {
        if (!ts->targetSet || ts->targetConn != conn)
            continue;
        const std::string db = DatabaseOf(f, conn);
        OdbcStmt st;
        if (Run(conn, st,
                std::string("INSERT INTO ") + kTargets +
                    " (file_hash, file_name, run_at, db, creator, tbl_name, rows_text, words, tbl)"
                    " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {&f.fileHash, &f.fileName, &f.runAt, &db, &ts->creator, &ts->name, &ts->rows, &ts->words},
                {ts->index}))
            return XFM_PROCESS_TABLE_FAILED;
    }
    return 0;
}

// Whether the journal of `conn` holds records of any table of the file: a
// run of it to go on from there.
int16_t PointHeldOn(s_RDBConnCB* conn, const File& f, bool* held)
{
    int64_t n = 0;
    if (CountOf(conn, std::string("SELECT COUNT(*) FROM ") + kJournal + " WHERE file_hash = ? AND file_name = ? AND tbl >= 0",
                {&f.fileHash, &f.fileName}, {}, &n))
        return XFM_PROCESS_TABLE_FAILED;
    *held = n > 0;
    return 0;
}

// The target the run to go on from on `conn` recorded for table `ts`: none
// when the journal holds no run of the file there that did not end, or
// was written by an earlier release (which recorded none).
int16_t ReadTarget(s_RDBConnCB* conn, const File& f, const TableState& ts, sXFRecordedTarget* out)
{
    *out = sXFRecordedTarget{};
    bool has = false, ended = false, held = false;
    if (HasTable(conn, kJournal, true, &has))
        return XFM_PROCESS_TABLE_FAILED;
    if (!has)
        return 0;
    if (EndedOn(conn, f, &ended) || (!ended && PointHeldOn(conn, f, &held)))
        return XFM_PROCESS_TABLE_FAILED;
    if (ended || !held)
        return 0;
    // This release keeps the number of the table's last commit beside the
    // journal and records the run's target before its first commit: a
    // number kept without the record is a record deleted.
    int64_t last = -1;
    bool kept = false;
    if (HasTable(conn, kTargets, true, &has) || LastCommit(conn, f, ts.index, &last, &kept))
        return XFM_PROCESS_TABLE_FAILED;
    if (!has)
        return kept ? Report(XFM_PROCESS_TABLE_FAILED, 0, kLostTarget) : 0;
    OdbcStmt st;
    if (Run(conn, st,
            std::string("SELECT run_at, db, creator, tbl_name, rows_text, words FROM ") + kTargets +
                " WHERE file_hash = ? AND file_name = ? AND tbl = ?",
            {&f.fileHash, &f.fileName}, {ts.index}))
        return XFM_PROCESS_TABLE_FAILED;
    if (!Ok(SQLFetch(st.h)))
        return kept ? Report(XFM_PROCESS_TABLE_FAILED, 0, kLostTarget) : 0;
    auto put = [&](char* dst, size_t size, SQLUSMALLINT col) {
        std::snprintf(dst, size, "%s", TextColumn(st.h, col).c_str());
    };
    put(out->RunAt, sizeof out->RunAt, 1);
    put(out->Database, sizeof out->Database, 2);
    put(out->Creator, sizeof out->Creator, 3);
    put(out->Name, sizeof out->Name, 4);
    put(out->Rows, sizeof out->Rows, 5);
    put(out->Words, sizeof out->Words, 6);
    out->Found = 1;
    return 0;
}

// A table "CREATOR.NAME", or "NAME".
std::string Qualified(const std::string& creator, const std::string& name)
{
    return creator.empty() ? name : creator + "." + name;
}

// A rows text as an earlier release recorded it carried the run's commit
// interval (", commit every N"), which changes no row: left out, so that
// such a run's restart compares what does.
std::string WithoutCommitInterval(std::string rows)
{
    const std::string mark = ", commit every ";
    const size_t at = rows.find(mark);
    if (at == std::string::npos)
        return rows;
    size_t end = at + mark.size();
    while (end < rows.size() && rows[end] >= '0' && rows[end] <= '9')
        ++end;
    return rows.erase(at, end - at);
}

// A restart goes on from the run on `conn` only where it applies the table
// into the table that run did, and treats its rows as that run did: else
// the table's rows would be split between two tables, or applied under
// two rules.
int16_t CheckTarget(s_RDBConnCB* conn, const File& f, const TableState& ts)
{
    sXFRecordedTarget r{};
    if (int16_t rc = ReadTarget(conn, f, ts, &r))
        return rc;
    if (!r.Found)
        return 0;
    const std::string run = std::string("the run of ") + r.RunAt;
    if (ts.creator != r.Creator || ts.name != r.Name)
        return Report(XFM_RUN_DIFFERS, 0,
                      run + " applied it into " + Qualified(r.Creator, r.Name) + ", this restart into " +
                          Qualified(ts.creator, ts.name));
    if (ts.rows != WithoutCommitInterval(r.Rows))
        return Report(XFM_RUN_DIFFERS, 0,
                      run + " treated its rows as \"" + r.Rows + "\", this restart as \"" + ts.rows + "\"");
    return 0;
}

// The journal of `conn` without the file's records of earlier runs,
// committed at once (once a connection in a run): a restart continues only
// the run that was interrupted, and skips only what that run committed,
// whichever table it was killed in. Runs before the run's first rows on
// `conn`, so the commit ends no work of the caller's.
int16_t ForgetOn(File& f, s_RDBConnCB* conn)
{
    if (std::find(f.forgotten.begin(), f.forgotten.end(), conn) != f.forgotten.end())
        return 0;
    auto* rdb = static_cast<RDB_PubFunc*>(RdbVector());
    ENV_ThrdDesc* td = EnvCurTD();
    if (MakeJournal(conn) || ForgetPoint(conn, f) || WriteTargets(f, conn))
        return XFM_PROCESS_TABLE_FAILED;
    if (rdb->RDBCommitConn(td, conn)) {
        rdb->RDBRollbackConn(td, conn);
        return XFM_PROCESS_TABLE_FAILED;
    }
    f.forgotten.push_back(conn);
    return 0;
}

// A first run forgets the file's earlier runs on the connection of every
// table before it applies anything on any: a table the run never reaches
// keeps no record of an earlier run. A table whose connection cannot be
// had now is forgotten on its own activation (which reports the failure).
int16_t ForgetEarlierRuns(File& f)
{
    auto* rdb = static_cast<RDB_PubFunc*>(RdbVector());
    for (const auto& other : f.tables) {
        ENV_ThrdDesc* td = EnvCurTD();
        const ERR_ExtErr kept = td ? td->Edata : ERR_ExtErr{};
        s_RDBConnCB* conn = nullptr;
        const bool had = rdb->RDBGethConn(AliasOf(*other), &conn) == 0 && RdbOdbcHandle(conn);
        if (td)
            td->Edata = kept;
        if (had)
            if (int16_t rc = ForgetOn(f, conn))
                return rc;
    }
    return 0;
}

// Whether the journal of `conn`, which the run has written or read for
// another table, is gone: dropped under the run, the records of that
// table with it. Made again here, it would hold no point for this table
// (and the next restart none for the other), so the restart stops.
int16_t LostUnder(const File& f, s_RDBConnCB* conn)
{
    const bool used = std::any_of(f.tables.begin(), f.tables.end(),
                                  [&](const auto& other) { return other->attached && other->journalConn == conn; });
    bool has = true;
    if (!used || f.trial)
        return 0;
    if (HasTable(conn, kJournal, true, &has))
        return XFM_PROCESS_TABLE_FAILED;
    return has ? 0 : Report(XFM_PROCESS_TABLE_FAILED, 0, kLostPoint);
}

// A restart takes up the statuses the journal holds for the table: none
// when the file's last run ended (this one starts from the first row). A
// trial reads them only: it neither makes the journal nor forgets an
// ended run.
int16_t Resume(File& f, TableState& ts, s_RDBConnCB* conn)
{
    if (int16_t rc = LostUnder(f, conn))
        return rc;
    bool has = true, ended = false;
    if (f.trial ? HasTable(conn, kJournal, true, &has) != 0 : MakeJournal(conn) != 0)
        return XFM_PROCESS_TABLE_FAILED;
    if (has && EndedOn(conn, f, &ended))
        return XFM_PROCESS_TABLE_FAILED;
    if (ended)
        return f.trial || !ForgetOn(f, conn) ? 0 : XFM_PROCESS_TABLE_FAILED;
    Point p;
    if (has)
        if (int16_t rc = ReadPoint(conn, f, ts, &p))
            return rc;
    bool old = false;
    if (!p.found && OldPointHeld(conn, f, ts.index, &old))
        return XFM_PROCESS_TABLE_FAILED;
    if (old)
        return Report(XFM_PROCESS_TABLE_FAILED, 0, kOldPoint);
    // No run of the file to go on from on the connection (none ran, or it
    // was killed before its first commit): this one starts afresh there, as
    // a first run, and records where it applies the tables.
    bool held = false;
    if (!p.found && has && PointHeldOn(conn, f, &held))
        return XFM_PROCESS_TABLE_FAILED;
    if (!p.found && !held && !f.trial && ForgetOn(f, conn))
        return XFM_PROCESS_TABLE_FAILED;
    if (!p.found)
        return 0;
    ts.status = ts.committed = p.status;
    ts.statusAction = ts.committedAction = p.action;
    ts.seq = p.nextSeq;
    ts.chain = ts.committedChain = p.chain;
    Recount(ts);
    f.earlierErrors += ErrorsOf(ts.rec);
    return 0;
}

// The journal on the table's target connection: made when missing, emptied
// for this file on a first run (committed, before any work), read back on
// a restart inside the caller's transaction. A trial's statuses are never
// journalled: its first run forgets nothing, its commits write nothing.
int16_t Attach(File& f, TableState& ts)
{
    if (ts.attached || f.mode == XFM_MODE_VALIDATE || f.mode == XFM_MODE_CR)
        return 0;
    s_RDBConnCB* conn = nullptr;
    auto* rdb = static_cast<RDB_PubFunc*>(RdbVector());
    if (int16_t rc = rdb->RDBGethConn(AliasOf(ts), &conn))
        return rc;
    if (!RdbOdbcHandle(conn))
        return Report(XFM_PROCESS_TABLE_FAILED, 0, "the status journal needs an ODBC connection");
    if (f.fileName.size() > kMaxJournalName)
        return Report(XFM_PROCESS_TABLE_FAILED, 0, "the file's path is too long for the status journal");
    if (f.mode == XFM_MODE_RESTART) {
        if (int16_t rc = Resume(f, ts, conn))
            return rc;
    } else if (!f.trial) {
        if (f.forgotten.empty())
            if (int16_t rc = ForgetEarlierRuns(f))
                return rc;
        if (ForgetOn(f, conn))
            return XFM_PROCESS_TABLE_FAILED;
    }
    ts.attached = true;
    if (!f.trial)
        ts.journalConn = conn;
    return 0;
}

// Records per journal statement: one round trip for many runs. 90 records
// bind 990 parameters, within every driver's limit (SQLite's oldest
// default is 999).
constexpr size_t kJournalBatch = 90;
constexpr size_t kRunFields = 8;   // tbl, seq, row_no, row_end, status, action, prev_chk, chk

// Rows row_no to row_end (inclusive) whose status became `status` for `action`.
struct JournalRun {
    uint32_t first, last;
    int16_t status;
    uint8_t action;
};

std::string JournalInsert(size_t rows)
{
    std::string sql = std::string("INSERT INTO ") + kJournal +
                      " (file_hash, file_name, tbl, seq, row_no, row_end, status, action, prev_chk, chk, run_at) VALUES ";
    for (size_t i = 0; i < rows; ++i)
        sql += i ? ", (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)" : "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    return sql;
}

// One prepared insert of a fixed number of records, its parameters bound
// once to the file's texts and `vals` (kRunFields per record between the
// file's hash and name and the run's time).
struct JournalBatch {
    OdbcStmt st;
    size_t rows = 0;
    std::vector<int64_t> vals;
    SQLLEN lens[3] = {};
    int16_t Prepare(s_RDBConnCB* conn, const File& f, size_t n)
    {
        SQLHDBC dbc = RdbOdbcHandle(conn);
        if (!Ok(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st.h)))
            return RdbOdbcError(conn, SQL_HANDLE_DBC, dbc, "XFMJournal", nullptr, 0);
        const std::string sql = JournalInsert(n);
        if (!Ok(SQLPrepare(st.h, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS)))
            return RdbOdbcError(conn, SQL_HANDLE_STMT, st.h, "XFMJournal", sql.c_str(), sql.size());
        rows = n;
        vals.assign(n * kRunFields, 0);
        const std::string* texts[3] = {&f.fileHash, &f.fileName, &f.runAt};
        for (int k = 0; k < 3; ++k)
            lens[k] = static_cast<SQLLEN>(texts[k]->size());
        auto text = [&](SQLUSMALLINT p, int k) {
            SQLBindParameter(st.h, p, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, kMaxJournalName, 0,
                             const_cast<char*>(texts[k]->data()), lens[k], &lens[k]);
        };
        SQLUSMALLINT p = 1;
        for (size_t i = 0; i < n; ++i) {
            text(p++, 0);
            text(p++, 1);
            for (size_t k = 0; k < kRunFields; ++k)
                SQLBindParameter(st.h, p++, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0,
                                 &vals[i * kRunFields + k], 0, nullptr);
            text(p++, 2);
        }
        return 0;
    }
    int16_t Run(s_RDBConnCB* conn, const File& f, TableState& ts, const JournalRun* r)
    {
        for (size_t i = 0; i < rows; ++i) {
            int64_t* v = &vals[i * kRunFields];
            v[0] = ts.index;
            v[1] = ts.seq;
            v[2] = r[i].first;
            v[3] = r[i].last;
            v[4] = r[i].status;
            v[5] = r[i].action;
            v[6] = ts.chain;
            ts.chain = RecordCheck(f, v[0], v[1], v[2], v[3], v[4], v[5], f.runAt, ts.chain);
            v[7] = ts.chain;
        }
        SQLRETURN rc = SQLExecute(st.h);
        SQLFreeStmt(st.h, SQL_CLOSE);
        if (rc == SQL_NO_DATA || Ok(rc))
            return 0;
        return RdbOdbcError(conn, SQL_HANDLE_STMT, st.h, "XFMJournal", nullptr, 0);
    }
};

// The statuses changed since the last commit as runs of consecutive rows
// with one status and action.
std::vector<JournalRun> ChangedRuns(TableState& ts)
{
    std::vector<uint32_t> rows;
    for (uint32_t r : ts.dirty)
        if (ts.status[r] != ts.committed[r] || ts.statusAction[r] != ts.committedAction[r])
            rows.push_back(r);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::vector<JournalRun> runs;
    for (uint32_t r : rows) {
        JournalRun* b = runs.empty() ? nullptr : &runs.back();
        if (b && b->last + 1 == r && b->status == ts.status[r] && b->action == ts.statusAction[r])
            b->last = r;
        else
            runs.push_back({r, r, ts.status[r], ts.statusAction[r]});
    }
    return runs;
}

// This commit's runs, in batches, under the table's next commit number.
int16_t WriteJournal(File& f, TableState& ts)
{
    const std::vector<JournalRun> runs = ChangedRuns(ts);
    JournalBatch full, rest;
    for (size_t at = 0; at < runs.size();) {
        const size_t n = std::min(kJournalBatch, runs.size() - at);
        JournalBatch& b = n == kJournalBatch ? full : rest;
        if (b.rows != n && b.Prepare(ts.journalConn, f, n))
            return XFM_PROCESS_TABLE_FAILED;
        if (b.Run(ts.journalConn, f, ts, &runs[at]))
            return XFM_PROCESS_TABLE_FAILED;
        at += n;
    }
    ts.journalled = !runs.empty();
    if (ts.journalled && KeepLastCommit(ts.journalConn, f, ts))
        return XFM_PROCESS_TABLE_FAILED;
    return 0;
}

// Statuses since the last commit are forgotten (their work was rolled back).
void Revert(TableState& ts)
{
    ts.status = ts.committed;
    ts.statusAction = ts.committedAction;
    ts.dirty.clear();
    ts.chain = ts.committedChain;
    ts.journalled = false;   // the records went with the work: their number is the next commit's
    Recount(ts);
}

// ---- open ------------------------------------------------------------------------

const char* Sunk(const std::string& s)
{
    const char* out = nullptr;
    return g_MemPubFunc.MemSinkString(s.c_str(), &out) == 0 ? out : "";
}

// The time of day in UTC as the journal records a run's.
std::string NowUtc()
{
    const time_t now = time(nullptr);
    struct tm tm{};
    gmtime_r(&now, &tm);
    char at[20];
    std::strftime(at, sizeof at, "%Y-%m-%d %H:%M:%S", &tm);
    return at;
}

int16_t Load(File& f, RowIndex& index)
{
    const std::vector<Table>& tables = f.rd->Tables();
    char id[96];
    uint32_t crc = 0;
    for (const Table& t : tables)
        crc = Crc32(crc, &t.Rows.Hash, sizeof t.Rows.Hash);
    std::snprintf(id, sizeof id, "%.26s-%08x-%zu", f.rd->Stamp().c_str(), crc, tables.size());
    f.oldId = id;
    char hash[9];
    std::snprintf(hash, sizeof hash, "%08x", f.rd->Hash());
    f.fileHash = hash;
    for (size_t i = 0; i < tables.size(); ++i) {
        const Table& t = tables[i];
        auto ts = std::make_unique<TableState>();
        ts->index = static_cast<int>(i);
        ts->at = std::move(index.At[i]);
        ts->action = std::move(index.Action[i]);
        ts->status.assign(t.NumRows, kNone);
        ts->chain = ts->committedChain = kChainSeed;
        ts->committed = ts->status;
        ts->statusAction.assign(t.NumRows, 0);
        ts->committedAction = ts->statusAction;
        ts->scols.resize(t.Cols.size());
        for (size_t c = 0; c < t.Cols.size(); ++c) {
            sXFCol& sc = ts->scols[c];
            sc.pNext = c + 1 < t.Cols.size() ? &ts->scols[c + 1] : nullptr;
            sc.pName = Sunk(t.Cols[c].Name);
            sc.Type = t.Cols[c].Type;
            sc.DBMSIntType = t.Cols[c].DBMSIntType;
            sc.Len = t.Cols[c].Len;
            sc.Precision = t.Cols[c].Precision;
            sc.Scale = t.Cols[c].Scale;
            sc.Nullable = t.Cols[c].Nullable;
            sc.KeySeq = t.Cols[c].KeySeq;
            sc.Offset = t.Cols[c].Offset;
            sc.Updatable = sc.KeySeq == 0;
        }
        sXFTable& r = ts->rec;
        // The host may show a file's tables under another DB alias
        // (registry.ini, section [XFMALIASES]: FILEALIAS = ALIAS).
        const char* shownAs = EnvConfigGet("XFMALIASES", t.Alias.c_str());
        r.pSDBAliasName = Sunk(shownAs && *shownAs ? shownAs : t.Alias);
        // ... and its creators under another creator ([XFMCREATORS]).
        const char* creatorAs = t.Creator.empty() ? nullptr : EnvConfigGet("XFMCREATORS", t.Creator.c_str());
        r.pSCreatorID = Sunk(creatorAs && *creatorAs ? creatorAs : t.Creator);
        r.pSTableName = Sunk(t.Name);
        r.pSCol = ts->scols.empty() ? nullptr : &ts->scols[0];
        r.NumSCols = static_cast<int16_t>(t.Cols.size());
        r.SRowLen = t.RowLen;
        r.DeltaFlags = t.DeltaFlags;
        r.NumRows = static_cast<int32_t>(t.NumRows);
        r.pPrivate = ts.get();
        Recount(*ts);
        f.tables.push_back(std::move(ts));
    }
    for (size_t i = 0; i + 1 < f.tables.size(); ++i)
        f.tables[i]->rec.pNext = &f.tables[i + 1]->rec;
    return 0;
}

// Ends an open that failed with `rc`: the file closed and its lock let go.
// The engine's close clears the thread's error area, which says why the
// open failed: it is put back as it was.
int16_t Refused(File& f, int16_t rc)
{
    ENV_ThrdDesc* td = EnvCurTD();
    const ERR_ExtErr why = td ? td->Edata : ERR_ExtErr{};
    f.rd.reset();
    f.src.reset();
    close(f.lockFd);
    f.lockFd = -1;
    if (td)
        td->Edata = why;
    return rc;
}

int16_t NotExtract()
{
    return Report(XFM_INVALID_XF, XFR_BAD_HEADER, "header identifier");
}

// Whether the file's own first bytes are an extract file's.
bool BeginsAsExtract(int fd)
{
    uint8_t head[8] = {};
    const ssize_t got = pread(fd, head, sizeof head, 0);
    return got < 0 || HasExtractMagic(head, static_cast<size_t>(got));
}

// Whether the first block read through `src` begins as an extract file's;
// a file of no whole block is left to the reader (cut short).
bool FirstBlockIsExtract(BlockSource& src)
{
    if (src.Count() == 0 || src.BlockSize() == 0)
        return true;
    std::vector<uint8_t> block(src.BlockSize());
    if (!src.Get(0, block.data(), src.BlockSize()))
        return true;   // the reader reports the failed read
    return HasExtractMagic(block.data(), block.size());
}

int16_t XFMOpen(XFM_HANDLE* out, uint8_t mode, uint8_t, const char*, const char*, const sXFMParm* parm,
                sXFFile* file, sXFTable** tables)
{
    if (!out || !parm || !tables)
        return ENVERR_BAD_PARM;
    *out = 0;
    *tables = nullptr;
    if (mode != XFM_MODE_VALIDATE && mode != XFM_MODE_FIRST && mode != XFM_MODE_RESTART && mode != XFM_MODE_CR)
        return Report(XFM_INVALID_MODE, mode, "mode " + std::to_string(mode));
    std::string path(parm->ExtractDDN, strnlen(parm->ExtractDDN, sizeof parm->ExtractDDN));
    auto f = std::make_shared<File>();
    f->mode = mode;
    f->trial = parm->Trial != 0;
    f->runAt = NowUtc();
    // The advisory lock is the file's own: a killed process loses it.
    f->lockFd = KqtOpenInputFd(path, KqtInputUse::Positioned);
    if (f->lockFd < 0)
        return Report(XFM_OPENERR_XF, errno, path);
    bool writes = mode == XFM_MODE_FIRST || mode == XFM_MODE_RESTART;
    if (flock(f->lockFd, (writes ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        close(f->lockFd);
        return Report(XFM_INUSE, errno, path + " is in use");
    }
    // The path names the file in the journal: the same file however named.
    if (char* real = realpath(path.c_str(), nullptr)) {
        f->fileName = real;
        std::free(real);
    } else {
        f->fileName = path;
    }
    // Through the OSIO engine when file allocation is started, else plainly.
    auto* dal = static_cast<DAL_PubFunc*>(VymCompVector(KQT_COMP_DAL));
    // The OSIO engine takes a shared lock of its own on the file, which our
    // exclusive one would refuse: once no one else holds the file, keep a
    // shared lock. Another run's exclusive attempt still fails (11359); a
    // validation-only open may then read alongside.
    if (writes && dal && dal->pCreateInstanceOfOSIO && flock(f->lockFd, LOCK_SH | LOCK_NB) != 0) {
        close(f->lockFd);
        return Report(XFM_INUSE, errno, path + " is in use");
    }
    bool opened = false, headerRefused = false;
    std::string engineWhy;
    if (dal && dal->pCreateInstanceOfOSIO) {
        auto o = std::make_unique<OsioSource>(dal);
        opened = o->Open(path);
        engineWhy = o->Text();
        headerRefused = o->HeaderRefused();
        f->src = std::move(o);
    } else {
        if (!BeginsAsExtract(f->lockFd))
            return Refused(*f, NotExtract());
        auto s = std::make_unique<FileSource>();
        opened = s->Open(path);
        f->src = std::move(s);
    }
    if (!opened) {
        // A file that does not begin as an extract file is none at all (not
        // one cut short), unless the engine took it for a segmented one.
        if (headerRefused && !BeginsAsExtract(f->lockFd))
            return Refused(*f, NotExtract());
        // The file's own bytes say why when they are one cut short or damaged.
        FileSource plain;
        Reader probe(&plain);
        const int16_t why = plain.Open(path) ? probe.Open() : XFR_OK;
        if (why != XFR_OK)
            return Refused(*f, Report(XFM_INVALID_XF, why, probe.Where()));
        return Refused(*f, Report(XFM_OPENERR_XF, 0, engineWhy.empty() ? path : engineWhy));
    }
    // The first block as the engine gives it: a segmented or compressed
    // file's own first bytes are the engine's.
    if (!FirstBlockIsExtract(*f->src))
        return Refused(*f, NotExtract());
    f->rd = std::make_unique<Reader>(f->src.get());
    // Rows hashed, checked and indexed in one pass.
    RowIndex index;
    int16_t rc = f->rd->Open(&index);
    if (!rc)
        rc = Load(*f, index);
    else
        rc = Report(XFM_INVALID_XF, rc, f->rd->Where());
    if (!rc && mode == XFM_MODE_CR)
        for (const Table& t : f->rd->Tables())
            if (t.KeyCols.empty())
                rc = Report(XFM_NO_INDEX, 0, t.Name + " has no key index");
    if (rc)
        return Refused(*f, rc);
    if (file) {
        *file = sXFFile{};
        std::memcpy(file->Id, "XFHD0050", 8);
        file->BlockSize = static_cast<int32_t>(f->rd->BlockSize());
        file->NumTables = static_cast<int32_t>(f->tables.size());
        std::snprintf(file->CreateStamp, sizeof file->CreateStamp, "%s", f->rd->Stamp().c_str());
        std::snprintf(file->Hash, sizeof file->Hash, "%s", f->fileHash.c_str());
    }
    *tables = f->tables.empty() ? nullptr : &f->tables[0]->rec;
    std::lock_guard<std::mutex> lk(g_mu);
    *out = ++g_next;
    g_files[*out] = f;
    return 0;
}

// ---- tables and rows ----------------------------------------------------------------

int16_t XFMSetOptions(XFM_HANDLE h, const sXFOptions* opt)
{
    std::shared_ptr<File> f = Find(h);
    if (!f || !opt)
        return f ? ENVERR_BAD_PARM : ENVERR_BAD_HANDLE;
    f->opt = *opt;
    return 0;
}

int16_t XFMValidateTable(XFM_HANDLE h, sXFTable* t)
{
    std::shared_ptr<File> f = Find(h);
    TableState* ts = f ? StateOf(*f, t) : nullptr;
    if (!ts)
        return ENVERR_BAD_HANDLE;
    if (t->NumDCols < 1 || !t->pDCol)
        return Report(XFM_VALIDATION_FIRST, 0, "no destination columns");
    int bad = 0;
    int16_t code = 0;
    std::string why;
    if (!CompileConv(f->rd->Tables()[ts->index], t->pDCol, t->NumDCols, &ts->conv, &bad, &code, &why)) {
        if (ENV_ThrdDesc* td = EnvCurTD())
            td->Edata.AuxCode = bad;
        return Report(code, code, why);
    }
    t->DRowLen = ts->conv.rowLen;
    ts->conv.target = t->DstExprSemantics[0] == 1 ? static_cast<char>(t->DstExprSemantics[2]) : 0;
    ts->validated = true;
    return 0;
}

int16_t XFMActivateTable(XFM_HANDLE h, sXFTable* t, uint8_t, uint8_t step)
{
    std::shared_ptr<File> f = Find(h);
    TableState* ts = f ? StateOf(*f, t) : nullptr;
    if (!ts)
        return ENVERR_BAD_HANDLE;
    if (int16_t rc = Attach(*f, *ts))
        return rc;
    ts->step = step;
    ts->next = 0;
    ts->last = -1;
    f->active = ts;
    return AtLimit(*f) ? XFM_ERROR_LIMIT : 0;
}

bool InStep(uint8_t step, uint8_t action)
{
    if (step == XFM_STEP_DELETE)
        return action == XF_ACTION_DELETE;
    if (step == XFM_STEP_INS_UPD)
        return action != XF_ACTION_DELETE;
    return true;
}

int16_t Deliver(File& f, TableState& ts, uint32_t r, void** row, int16_t* prev, sXFDELTA* delta)
{
    const Table& t = f.rd->Tables()[ts.index];
    uint64_t at = ts.at[r];
    if (int16_t why = f.rd->ReadRow(ts.index, &at, r, &ts.row))
        return Report(XFM_INVALID_XF, why, f.rd->Where());
    ts.last = r;
    if (prev)
        *prev = ts.status[r] == kNone ? 0 : ts.status[r];
    int bad = 0;
    std::string why;
    if (!ConvertRow(t, ts.conv, ts.row, &ts.drow, &ts.present, &ts.lobs, &ts.handles, &bad, &why)) {
        SetStatus(ts, r, XFM_ST_CONV_ERR, 0);
        Report(XFM_CONVERSION_ERROR, 0, why.empty() ? ConvFailText(t, ts.conv.cols[bad], ts.row) : why);
        if (ENV_ThrdDesc* td = EnvCurTD()) {
            td->Edata.IntCode = static_cast<int32_t>(r + 1);
            td->Edata.AuxCode = bad;
        }
        return XFM_CONVERSION_ERROR;
    }
    *row = ts.drow.data();
    if (delta) {
        delta->Action = ts.row.Action;
        delta->bSparseRow = ts.row.Sparse;
        for (size_t c = 0; c < ts.present.size(); ++c)
            delta->Col[c] = ts.present[c];
    }
    return 0;
}

int16_t XFMGetByScan(XFM_HANDLE h, void** row, void*, int16_t* prevStatus, void*, void*, sXFDELTA* delta, void*)
{
    std::shared_ptr<File> f = Find(h);
    if (!f || !f->active || !row)
        return f ? ENVERR_BAD_PARM : ENVERR_BAD_HANDLE;
    TableState& ts = *f->active;
    if (!ts.validated)
        return Report(XFM_VALIDATION_FIRST, 0, "the table is not validated");
    if (delta && delta->MaxCols < static_cast<int16_t>(ts.conv.cols.size()))
        return Report(ENVERR_BAD_PARM, 0, "the delta record is shorter than the row");
    if (AtLimit(*f))
        return XFM_ERROR_LIMIT;
    while (ts.next < ts.status.size()) {
        uint32_t r = ts.next++;
        if (Final(ts.status[r]) || !InStep(ts.step, ts.action[r]))
            continue;
        return Deliver(*f, ts, r, row, prevStatus, delta);
    }
    return XFM_END_OF_TABLE;
}

int16_t XFMGetByKey(XFM_HANDLE h, const void* key, void** row, void*, void*, void*, void*)
{
    std::shared_ptr<File> f = Find(h);
    if (!f || !f->active || !key || !row)
        return f ? ENVERR_BAD_PARM : ENVERR_BAD_HANDLE;
    TableState& ts = *f->active;
    if (!ts.validated)
        return Report(XFM_VALIDATION_FIRST, 0, "the table is not validated");
    Row found;
    int16_t rc = f->rd->FindKey(ts.index, static_cast<const uint8_t*>(key), &found);
    if (rc == XFM_END_OF_TABLE)
        return rc;
    if (rc)
        return Report(XFM_INVALID_XF, rc, f->rd->Where());
    return Deliver(*f, ts, found.Ordinal, row, nullptr, nullptr);
}

int16_t XFMSetRowStatus(XFM_HANDLE h, int16_t status, uint8_t action)
{
    std::shared_ptr<File> f = Find(h);
    if (!f || !f->active || f->active->last < 0 || action < 1 || action > 3 || status == kNone)
        return f ? ENVERR_BAD_PARM : ENVERR_BAD_HANDLE;
    SetStatus(*f->active, static_cast<uint32_t>(f->active->last), status, action);
    return 0;
}

// ---- units of work ---------------------------------------------------------------------

int16_t XFMCommit(XFM_HANDLE h, s_RDBConnCB* conn)
{
    std::shared_ptr<File> f = Find(h);
    if (!f || !RdbIsLiveConn(conn))
        return f ? ENVERR_BAD_PARM : ENVERR_BAD_HANDLE;
    auto* rdb = static_cast<RDB_PubFunc*>(RdbVector());
    ENV_ThrdDesc* td = EnvCurTD();
    int16_t rc = 0;
    for (auto& ts : f->tables)
        if (ts->journalConn == conn && !rc)
            rc = WriteJournal(*f, *ts);
    if (!rc && rdb->RDBCommitConn(td, conn))
        rc = XFM_COMMIT_DBERR;
    if (rc) {
        // The failure's error stays the one the thread holds: a database that
        // ended the unit of work itself (SQLite on a full disk) fails the
        // rollback too.
        const ERR_ExtErr why = td ? td->Edata : ERR_ExtErr{};
        RDB_ThrdBlk* tb = RdbThreadBlock();
        const auto dberr = tb ? tb->dberr : s_DBMS_GenericErr{};
        const auto db = tb ? tb->db : decltype(tb->db){};
        rdb->RDBRollbackConn(td, conn);
        if (td)
            td->Edata = why;
        if (tb) {
            tb->dberr = dberr;
            tb->db = db;
        }
        for (auto& ts : f->tables)
            if (ts->journalConn == conn)
                Revert(*ts);
        return rc;
    }
    for (auto& ts : f->tables) {
        if (ts->journalConn != conn)
            continue;
        ts->committed = ts->status;
        ts->committedAction = ts->statusAction;
        ts->dirty.clear();
        ts->seq += ts->journalled;
        ts->committedChain = ts->chain;
        ts->journalled = false;
    }
    return 0;
}

int16_t XFMCloseTable(XFM_HANDLE h, sXFTable* t)
{
    std::shared_ptr<File> f = Find(h);
    TableState* ts = f ? StateOf(*f, t) : nullptr;
    if (!ts)
        return ENVERR_BAD_HANDLE;
    if (f->active == ts)
        f->active = nullptr;
    return 0;
}

// Whether every row of the tables the run took up on `conn` has a final
// status, and that status is committed.
bool RunEndedOn(const File& f, const s_RDBConnCB* conn)
{
    for (const auto& ts : f.tables)
        if (ts->journalConn == conn &&
            (ts->status != ts->committed || !std::all_of(ts->committed.begin(), ts->committed.end(), Final)))
            return false;
    return true;
}

// Records the end of the run on each connection whose tables it finished,
// committed: the caller's work there is committed already.
int16_t RecordEnd(File& f)
{
    auto* rdb = static_cast<RDB_PubFunc*>(RdbVector());
    std::vector<s_RDBConnCB*> seen;
    for (const auto& ts : f.tables) {
        s_RDBConnCB* conn = ts->journalConn;
        if (!conn || std::find(seen.begin(), seen.end(), conn) != seen.end())
            continue;
        seen.push_back(conn);
        if (!RdbIsLiveConn(conn) || !RunEndedOn(f, conn))
            continue;
        OdbcStmt del, ins;
        const std::string where = " WHERE file_hash = ? AND file_name = ? AND tbl = ?";
        if (Run(conn, del, std::string("DELETE FROM ") + kJournal + where, {&f.fileHash, &f.fileName}, {kEndedTbl}) ||
            Run(conn, ins,
                std::string("INSERT INTO ") + kJournal +
                    " (file_hash, file_name, run_at, tbl, seq, row_no, row_end, status, action)"
                    " VALUES (?, ?, ?, ?, 0, 0, 0, 0, 0)",
                {&f.fileHash, &f.fileName, &f.runAt}, {kEndedTbl}) ||
            rdb->RDBCommitConn(EnvCurTD(), conn)) {
            rdb->RDBRollbackConn(EnvCurTD(), conn);
            return XFM_PROCESS_TABLE_FAILED;
        }
    }
    return 0;
}

// Closes the file; `ended` records the end of a run that finished its
// tables (a close after a failure or an abandon records nothing).
int16_t CloseFile(XFM_HANDLE h, bool ended)
{
    std::shared_ptr<File> f;
    {
        std::lock_guard<std::mutex> lk(g_mu);
        auto it = g_files.find(h);
        if (it == g_files.end())
            return ENVERR_BAD_HANDLE;
        f = it->second;
        g_files.erase(it);
    }
    const int16_t rc = ended ? RecordEnd(*f) : 0;
    if (f->lockFd >= 0)
        close(f->lockFd);   // releases the lock
    f->lockFd = -1;
    return rc;
}

int16_t XFMClose(XFM_HANDLE h)
{
    return CloseFile(h, true);
}

int16_t XFMCloseX(XFM_HANDLE h, int16_t)
{
    return CloseFile(h, false);
}

// Abandons the file: the connection's work and the statuses since the last
// commit are rolled back; the journal keeps the restart point.
int16_t XFMAbort(XFM_HANDLE h, s_RDBConnCB* conn)
{
    std::shared_ptr<File> f = Find(h);
    if (!f)
        return ENVERR_BAD_HANDLE;
    if (conn && RdbIsLiveConn(conn))
        static_cast<RDB_PubFunc*>(RdbVector())->RDBRollbackConn(EnvCurTD(), conn);
    for (auto& ts : f->tables)
        Revert(*ts);
    return CloseFile(h, false);
}

int16_t RunElsewhere(s_RDBConnCB* conn, const File& f, sXFRestartPoint* out);

int16_t XFMRestartPoint(XFM_HANDLE h, s_RDBConnCB* conn, sXFRestartPoint* out)
{
    std::shared_ptr<File> f = Find(h);
    if (!f || !out || !RdbIsLiveConn(conn) || !RdbOdbcHandle(conn))
        return f ? ENVERR_BAD_PARM : ENVERR_BAD_HANDLE;
    *out = sXFRestartPoint{};
    bool has = false, old = false;
    if (HasTable(conn, kJournal, true, &has))
        return XFM_PROCESS_TABLE_FAILED;
    bool ended = false;
    if (has && EndedOn(conn, *f, &ended))
        return XFM_PROCESS_TABLE_FAILED;
    std::string runAt;
    for (const auto& ts : f->tables) {
        out->NumRows += ts->rec.NumRows;
        if (ended)
            continue;   // nothing to resume: a restart starts from the first row
        Point p;
        if (has)
            if (int16_t rc = ReadPoint(conn, *f, *ts, &p))
                return rc;
        if (!p.found) {
            bool held = false;
            if (OldPointHeld(conn, *f, ts->index, &held))
                return XFM_PROCESS_TABLE_FAILED;
            old = old || held;
            continue;
        }
        out->Found = 1;
        out->NumDone += static_cast<int32_t>(std::count_if(p.status.begin(), p.status.end(), Final));
        runAt = std::max(runAt, p.runAt);
    }
    if (!out->Found && old)
        return Report(XFM_PROCESS_TABLE_FAILED, 0, kOldPoint);
    bool replaced = false;
    if (!out->Found && !ended && has && ReplacedOn(conn, *f, &replaced))
        return XFM_PROCESS_TABLE_FAILED;
    out->Replaced = replaced;
    std::string copyOf;
    if (!out->Found && !ended && has && !replaced && CopyOn(conn, *f, &copyOf))
        return XFM_PROCESS_TABLE_FAILED;
    std::snprintf(out->CopyOf, sizeof out->CopyOf, "%s", copyOf.c_str());
    std::snprintf(out->RunAt, sizeof out->RunAt, "%s", runAt.c_str());
    if (!out->Found && !ended && RdbProductOf(conn) == RdbProduct::PostgreSQL)
        if (int16_t rc = RunElsewhere(conn, *f, out))
            return rc;
    return 0;
}

// A name as a PostgreSQL delimited identifier: "name", each " doubled.
std::string PgQuoted(const std::string& name)
{
    std::string out = "\"";
    for (char c : name)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// The words and creator the run recorded in the journal of `schema` for
// its first table, so that the refusal names the alias it ran through.
int16_t ElsewhereTarget(s_RDBConnCB* conn, const File& f, const std::string& schema, sXFRestartPoint* out)
{
    bool has = false;
    const std::string targets = PgQuoted(schema) + "." + kTargets;
    if (HasTable(conn, targets.c_str(), false, &has))
        return XFM_PROCESS_TABLE_FAILED;
    if (!has)
        return 0;
    OdbcStmt st;
    if (Run(conn, st,
            "SELECT words, creator FROM " + targets + " WHERE file_hash = ? AND file_name = ? AND tbl >= 0 ORDER BY tbl",
            {&f.fileHash, &f.fileName}, {}))
        return XFM_PROCESS_TABLE_FAILED;
    if (Ok(SQLFetch(st.h))) {
        std::snprintf(out->ElsewhereWords, sizeof out->ElsewhereWords, "%s", TextColumn(st.h, 1).c_str());
        std::snprintf(out->ElsewhereCreator, sizeof out->ElsewhereCreator, "%s", TextColumn(st.h, 2).c_str());
    }
    return 0;
}

// A PostgreSQL journal is made in the connection's current schema, the first
// of its search_path: an alias of the same database with another
// search_path has a journal of its own. A restart that finds no run of the
// file in its own looks in the others it may read, so that it never starts
// over beside a run it would split the tables with.
int16_t RunElsewhere(s_RDBConnCB* conn, const File& f, sXFRestartPoint* out)
{
    std::vector<std::string> schemas;
    {
        OdbcStmt st;
        if (Run(conn, st,
                std::string("SELECT n.nspname FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = "
                            "c.relnamespace WHERE c.relname = '") +
                    kJournal +
                    "' AND c.relkind = 'r' AND n.nspname <> current_schema() AND "
                    "has_schema_privilege(n.oid, 'USAGE') AND has_table_privilege(c.oid, 'SELECT') ORDER BY 1",
                {}, {}))
            return XFM_PROCESS_TABLE_FAILED;
        while (Ok(SQLFetch(st.h)))
            schemas.push_back(TextColumn(st.h, 1));
    }
    for (const std::string& schema : schemas) {
        const std::string journal = PgQuoted(schema) + "." + kJournal;
        int64_t n = 0;
        if (CountOf(conn,
                    "SELECT COUNT(*) FROM " + journal + " a WHERE a.file_hash = ? AND a.file_name = ? AND a.tbl >= 0 "
                    "AND NOT EXISTS (SELECT 1 FROM " + journal + " b WHERE b.file_hash = a.file_hash AND b.file_name = "
                    "a.file_name AND b.tbl = ?)",
                    {&f.fileHash, &f.fileName}, {kEndedTbl}, &n))
            return XFM_PROCESS_TABLE_FAILED;
        if (n > 0) {
            std::snprintf(out->Elsewhere, sizeof out->Elsewhere, "%s", schema.c_str());
            return ElsewhereTarget(conn, f, schema, out);
        }
    }
    return 0;
}

// The schema PostgreSQL resolves a table named without one to (its
// search_path's first that holds it), "" when none.
std::string SchemaOf(s_RDBConnCB* conn, const std::string& table)
{
    const std::string quoted = PgQuoted(table);
    OdbcStmt st;
    if (Run(conn, st,
            "SELECT n.nspname FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
            "WHERE c.oid = to_regclass(?)",
            {&quoted}, {}) ||
        !Ok(SQLFetch(st.h)))
        return "";
    return TextColumn(st.h, 1);
}

int16_t XFMSetTarget(XFM_HANDLE h, sXFTable* t, s_RDBConnCB* conn, const sXFTarget* target)
{
    std::shared_ptr<File> f = Find(h);
    TableState* ts = f ? StateOf(*f, t) : nullptr;
    if (!ts || !target || !target->pTableName || !RdbIsLiveConn(conn))
        return ts ? ENVERR_BAD_PARM : ENVERR_BAD_HANDLE;
    if (f->mode != XFM_MODE_FIRST && f->mode != XFM_MODE_RESTART)
        return 0;
    if (!RdbOdbcHandle(conn))
        return Report(XFM_PROCESS_TABLE_FAILED, 0, "the status journal needs an ODBC connection");
    ts->creator = target->pCreatorID ? target->pCreatorID : "";
    ts->name = target->pTableName;
    // A table reached without a creator is the one of the schema the
    // search_path finds it in: that is where the run applies it.
    if (ts->creator.empty() && RdbProductOf(conn) == RdbProduct::PostgreSQL)
        ts->creator = SchemaOf(conn, ts->name);
    ts->rows = target->pRows ? target->pRows : "";
    ts->words = target->pWords ? target->pWords : "";
    if (ts->creator.size() > kMaxTargetName || ts->name.size() > kMaxTargetName || ts->rows.size() > kMaxTargetRows ||
        ts->words.size() > kMaxTargetWords)
        return Report(XFM_PROCESS_TABLE_FAILED, 0, "the run's target is too long for the status journal");
    ts->targetConn = conn;
    ts->targetSet = true;
    return f->mode == XFM_MODE_RESTART ? CheckTarget(conn, *f, *ts) : 0;
}

int16_t XFMDatabaseOf(s_RDBConnCB* conn, char* out, size_t size)
{
    if (!out || !size || !RdbIsLiveConn(conn))
        return ENVERR_BAD_PARM;
    const std::string db = RdbOdbcHandle(conn) ? DatabaseText(conn) : "";
    std::snprintf(out, size, "%s", db.c_str());
    return 0;
}

int16_t XFMRecordedTarget(XFM_HANDLE h, sXFTable* t, s_RDBConnCB* conn, sXFRecordedTarget* out)
{
    std::shared_ptr<File> f = Find(h);
    TableState* ts = f ? StateOf(*f, t) : nullptr;
    if (!ts || !out || !RdbIsLiveConn(conn) || !RdbOdbcHandle(conn))
        return ts ? ENVERR_BAD_PARM : ENVERR_BAD_HANDLE;
    return ReadTarget(conn, *f, *ts, out);
}

void XFMProcessTerm()
{
    std::lock_guard<std::mutex> lk(g_mu);
    for (auto& [id, f] : g_files)
        if (f->lockFd >= 0)
            close(f->lockFd);
    g_files.clear();
}

XFM_PubFunc g_xfmVec;

// The manager's messages: its results, and the reasons an extract file is
// refused (ExtCode with 11350), in words a user can act on.
const s_KQT_CompErrMsg kXfmMsgs[] = {
    {XFM_END_OF_TABLE, "XFM_END_OF_TABLE", "No more rows in the table"},
    {XFM_ERROR_LIMIT, "XFM_ERROR_LIMIT", "The error row limit was reached"},
    {XFM_CONVERSION_ERROR, "XFM_CONVERSION_ERROR", "A value does not convert into its destination column"},
    {XFM_INVALID_XF, "XFM_INVALID_XF", "The file is no extract file this release can read"},
    {XFM_OPENERR_XF, "XFM_OPENERR_XF", "The extract file cannot be opened"},
    {XFM_INVALID_MODE, "XFM_INVALID_MODE", "Unknown open mode"},
    {XFM_INUSE, "XFM_INUSE", "The extract file is in use by another run"},
    {XFM_UNSUPPORTED_XF, "XFM_UNSUPPORTED_XF", "The extract file is of a format this release does not read"},
    {XFM_NO_INDEX, "XFM_NO_INDEX", "The extract file has no key index for the table"},
    {XFR_BAD_HEADER, "XFR_BAD_HEADER", "Not an extract file"},
    {XFR_BAD_COUNT, "XFR_BAD_COUNT", "The extract file is damaged: a count is out of range"},
    {XFR_BAD_OFFSET, "XFR_BAD_OFFSET", "The extract file is damaged: an offset is out of range"},
    {XFR_BAD_LENGTH, "XFR_BAD_LENGTH", "The extract file is damaged: a length is out of range"},
    {XFR_CUT, "XFR_CUT", "The extract file is cut short"},
    {XFR_BAD_HASH, "XFR_BAD_HASH", "The extract file is damaged: a checksum does not match"},
    {XFR_UNSUPPORTED, "XFR_UNSUPPORTED", "The extract file's version or byte order is not one this release reads"},
    {XFR_IO, "XFR_IO", "The extract file cannot be read"},
    {XFR_BAD_VALUE, "XFR_BAD_VALUE", "The extract file holds a value its column or table does not allow"},
    {XFR_TOO_LONG, "XFR_TOO_LONG", "The extract file is longer than its trailer says"},
    {XFR_CHANGED, "XFR_CHANGED", "The extract file changed while it was read"},
    {XFM_VALIDATION_FIRST, "XFM_NO_DEST_COLS", "A destination column is missing"},
    {XFM_VALIDATION_FIRST + 1, "XFM_DEST_NOT_NULLABLE", "A destination column not on the file is not nullable"},
    {XFM_VALIDATION_FIRST + 2, "XFM_NOT_COMPATIBLE", "Columns not compatible"},
    {XFM_VALIDATION_FIRST + 3, "XFM_NO_ROW_FORM", "A destination column has no row form"},
    {XFM_PROCESS_TABLE_FAILED, "XFM_PROCESS_TABLE_FAILED", "The status journal cannot be written"},
    {XFM_COMMIT_DBERR, "XFM_COMMIT_DBERR", "DBMS error at commit"},
    {XFM_RUN_DIFFERS, "XFM_RUN_DIFFERS",
     "The restart would apply a table into another table, or its rows otherwise, than the run it goes on from"},
    {0, nullptr, nullptr},
};

int16_t XFMProcessInit()
{
    return EnvSetCompEMsg(KQT_COMP_XFM, kXfmMsgs);
}

}  // namespace
}  // namespace xfm

void* XfmVector()
{
    using namespace xfm;
    XFM_PubFunc& v = g_xfmVec;
    v = XFM_PubFunc{};
    EnvSetHeader(&v.Header, sizeof v, "XFMPubFunc", KQT_CBID_PROCESS);
    v.XFMProcessInit = XFMProcessInit;
    v.XFMProcessTerm = XFMProcessTerm;
    v.XFMOpen = XFMOpen;
    v.XFMSetOptions = XFMSetOptions;
    v.XFMValidateTable = XFMValidateTable;
    v.XFMActivateTable = XFMActivateTable;
    v.XFMGetByScan = XFMGetByScan;
    v.XFMGetByKey = XFMGetByKey;
    v.XFMSetRowStatus = XFMSetRowStatus;
    v.XFMCommit = XFMCommit;
    v.XFMCloseTable = XFMCloseTable;
    v.XFMAbort = XFMAbort;
    v.XFMCloseX = XFMCloseX;
    v.XFMClose = XFMClose;
    v.XFMRestartPoint = XFMRestartPoint;
    v.XFMSetTarget = XFMSetTarget;
    v.XFMRecordedTarget = XFMRecordedTarget;
    v.XFMDatabaseOf = XFMDatabaseOf;
    return &v;
}
