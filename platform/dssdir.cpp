// dssdir - the directory (component 6): its vector and life cycle, the
// directory database directory.db in the environment's home (opened on first
// use, schema created and versioned), and the helpers its modules share.
#include "dssint.h"
#include "kqterr.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <string>

// Operations of the other modules, gathered into the vector.
int16_t DssGetAllDBAlias(DSS_DBAliasRec** out, KQT_HRTN* handle);
int16_t DssGetDBAlias(const char* name, DSS_DBAliasRec* out);
int16_t DssPutDBAlias(const DSS_DBAliasRec* rec);
int16_t DssDelDBAlias(const char* name);
int16_t DssGetPK(s_DSS_PKData* pk);
int16_t DssIdxPK(const char* alias, const char* creator, const char* table, s_DSSPKList** out, KQT_HRTN* handle);
int16_t DssPutPK(const s_DSS_PKData* pk);
int16_t DssDelPK(const char* alias, const char* creator, const char* table);
int16_t DssIdxKQTRel(const char* alias, const char* creator, const char* table, const char* rel, s_DSSRelList** out,
                     KQT_HRTN* handle);
int16_t DssIntCreKQTRel(const s_RDBRelIntHdr* def);
int16_t DssIntDelKQTRel(const char* alias, const char* creator, const char* table, const char* rel, char kind, void*,
                        void*);
int16_t DssIntGetKQTRel(const char* alias, const char* creator, const char* table, const char* rel, char kind,
                        s_RDBRelIntHdr* out, KQT_HHEAP heap);
int16_t DssIntIdxKQTRelByCID(const char* alias, const char* creator, char kind, s_DSSRelNameList** out,
                             KQT_HRTN* handle);
int16_t DssGetArchiveFile(uint32_t archiveId, DSS_ArchiveFileRec* out);
int16_t DssGetArchiveSegments(uint32_t archiveId, char kind, DSS_ArchiveSegRec** out, KQT_HRTN* handle);
int16_t DssPutArchive(const DSS_ArchiveFileRec* file, const DSS_ArchiveSegRec* segs, int32_t count,
                      uint32_t* archiveId);
int16_t DssListArchives(DSS_ArchiveFileRec** out, KQT_HRTN* handle);
int16_t DssDelArchive(uint32_t archiveId);

namespace {

const char* const kModule = "dssdir";
const char* const kFileName = "directory.db";
constexpr int kSchemaVersion = 2;

// Version 1. Single-character fields are stored as their byte values; texts
// compare byte by byte (BINARY), which is strcmp order.
const char* const kSchemaV1 =
    "CREATE TABLE dss_alias ("
    " name TEXT NOT NULL PRIMARY KEY, dirdb INTEGER NOT NULL, dbmstype INTEGER NOT NULL,"
    " dllver INTEGER NOT NULL, description TEXT NOT NULL, dbqualifier TEXT NOT NULL,"
    " connectstr TEXT NOT NULL, moduserid TEXT NOT NULL, moddatetime TEXT NOT NULL,"
    " ctlguserid TEXT NOT NULL, ctlgpswd TEXT NOT NULL, storedprocqual TEXT NOT NULL,"
    " dbmsservername TEXT NOT NULL, networkservername TEXT NOT NULL, decpoint INTEGER NOT NULL,"
    " strdelim INTEGER NOT NULL, catalogidcase INTEGER NOT NULL, codepage INTEGER NOT NULL,"
    " passwordrequired INTEGER NOT NULL);"
    "CREATE TABLE dss_pk ("
    " alias TEXT NOT NULL, creator TEXT NOT NULL, tblname TEXT NOT NULL,"
    " description TEXT NOT NULL, moduserid TEXT NOT NULL, moddatetime TEXT NOT NULL,"
    " basetblcreator TEXT NOT NULL, PRIMARY KEY (alias, creator, tblname));"
    "CREATE TABLE dss_pkcol ("
    " alias TEXT NOT NULL, creator TEXT NOT NULL, tblname TEXT NOT NULL, seq INTEGER NOT NULL,"
    " colname TEXT NOT NULL, PRIMARY KEY (alias, creator, tblname, seq));"
    "CREATE TABLE dss_rel ("
    " kind INTEGER NOT NULL, depalias TEXT NOT NULL, depcreator TEXT NOT NULL,"
    " deptable TEXT NOT NULL, relname TEXT NOT NULL, paralias TEXT NOT NULL,"
    " parcreator TEXT NOT NULL, partable TEXT NOT NULL, description TEXT NOT NULL,"
    " moduserid TEXT NOT NULL, moddatetime TEXT NOT NULL, deleterule INTEGER NOT NULL,"
    " basedepcreator TEXT, baseparcreator TEXT,"
    " PRIMARY KEY (kind, depalias, depcreator, deptable, relname));"
    "CREATE INDEX dss_rel_par ON dss_rel (kind, paralias, parcreator);"
    "CREATE TABLE dss_relcol ("
    " kind INTEGER NOT NULL, depalias TEXT NOT NULL, depcreator TEXT NOT NULL,"
    " deptable TEXT NOT NULL, relname TEXT NOT NULL, side INTEGER NOT NULL, seq INTEGER NOT NULL,"
    " colname TEXT NOT NULL, datatype INTEGER NOT NULL, delimneeded INTEGER NOT NULL,"
    " PRIMARY KEY (kind, depalias, depcreator, deptable, relname, side, seq));"
    "CREATE TABLE dss_relpred ("
    " kind INTEGER NOT NULL, depalias TEXT NOT NULL, depcreator TEXT NOT NULL,"
    " deptable TEXT NOT NULL, relname TEXT NOT NULL, seq INTEGER NOT NULL,"
    " parexpr BLOB NOT NULL, depexpr BLOB NOT NULL,"
    " PRIMARY KEY (kind, depalias, depcreator, deptable, relname, seq));";
// Version 2 adds the archive file directory: one row per archived file (its
// last segment in the same row) and one per segment before the last.
const char* const kSchemaV2 =
    "CREATE TABLE dss_archive ("
    " archiveid INTEGER PRIMARY KEY AUTOINCREMENT, numsegs INTEGER NOT NULL,"
    " builtonunix INTEGER NOT NULL, guid TEXT NOT NULL, archivetime TEXT NOT NULL,"
    " product INTEGER NOT NULL, machinename TEXT NOT NULL, storageprofile TEXT NOT NULL,"
    " devspeclen INTEGER NOT NULL, mediaformat INTEGER NOT NULL, numblks INTEGER NOT NULL,"
    " filename TEXT NOT NULL, volname TEXT NOT NULL, servershare TEXT NOT NULL,"
    " alttapeid TEXT NOT NULL, filesize INTEGER NOT NULL);"
    "CREATE TABLE dss_archseg ("
    " archiveid INTEGER NOT NULL REFERENCES dss_archive (archiveid), segnum INTEGER NOT NULL,"
    " devspeclen INTEGER NOT NULL, mediaformat INTEGER NOT NULL, numblks INTEGER NOT NULL,"
    " filename TEXT NOT NULL, volname TEXT NOT NULL, servershare TEXT NOT NULL,"
    " alttapeid TEXT NOT NULL, segsize INTEGER NOT NULL, PRIMARY KEY (archiveid, segnum));";
const char* const kTables[] = {"dss_alias",  "dss_pk",      "dss_pkcol",   "dss_rel",
                               "dss_relcol", "dss_relpred", "dss_archive", "dss_archseg"};
constexpr size_t kTablesV1 = 6;   // the first six

int16_t OpenFail(sqlite3* db, int32_t ext, const char* token, const std::string& reason);
bool ReadState(sqlite3* db, int64_t* version, int64_t* objects);

// Brings a file of schema version `from` to the current one with the steps
// `sql`, all in one write transaction. The state is read again inside it:
// another process that took the same step meanwhile (two first uses of a new
// home) leaves nothing to do, and the caller reads the file as it is now.
int16_t MigrateSchema(sqlite3* db, const std::string& path, int64_t from, const std::string& sql, const char* what)
{
    int64_t version = -1, objects = -1;
    bool ok = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK &&
              ReadState(db, &version, &objects);
    bool due = version == from && (from != 0 || objects == 0);
    std::string steps = (due ? sql + "PRAGMA user_version = " + std::to_string(kSchemaVersion) + ";" : "") + "COMMIT;";
    if (ok && sqlite3_exec(db, steps.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK)
        return 0;
    std::string why = sqlite3_errmsg(db);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return OpenFail(db, DSSERR_UNUSABLE, what, std::string(what) + " in " + path + ": " + why);
}

std::mutex g_mu;            // one operation at a time on the one connection
sqlite3* g_db = nullptr;
std::string g_path;         // file g_db is open on

// How long a statement waits for another connection's lock before it fails.
constexpr int kBusyWaitMs = 5000;
int g_busyWaitMs = kBusyWaitMs;   // under g_mu

// ---- reporting -------------------------------------------------------------

void Trace(const char* kind, const char* op, const char* text)
{
    EnvTrcWrite(KQT_COMP_DSS, kind, kModule, op, 0, text, std::strlen(text));
}

// Records a failure of `op` in the calling thread's error area.
void SetError(const char* op, int16_t rc, int32_t ext, const char* token, const char* reason)
{
    ENV_ThrdDesc* td = EnvCurTD();
    if (!td)
        return;
    KqtErrPush(&td->Edata, 1, ext, token);
    td->Edata.ErrCompId = KQT_COMP_DSS;
    td->Edata.RetCode = rc;
    // The full reason is traced; the message area keeps what fits.
    size_t n = strnlen(reason, sizeof td->Edata.ErrMsg - 1);
    std::memcpy(td->Edata.ErrMsg, reason, n);
    td->Edata.ErrMsg[n] = '\0';
    td->ErrRC = rc;
    td->pErrTag = op;
}

// ---- the LIKE patterns of the list operations ------------------------------

// '%' any text, '_' any one byte, everything else itself; case-sensitive.
// Iterative, so that patterns such as "%a%a%a%a" cost no more than a scan.
bool LikeMatch(const unsigned char* p, size_t pn, const unsigned char* s, size_t sn)
{
    size_t pi = 0, si = 0;
    size_t starP = SIZE_MAX, starS = 0;
    while (si < sn) {
        if (pi < pn && p[pi] == '%') {
            starP = pi++;
            starS = si;
        } else if (pi < pn && (p[pi] == '_' || p[pi] == s[si])) {
            ++pi;
            ++si;
        } else if (starP != SIZE_MAX) {
            pi = starP + 1;
            si = ++starS;
        } else {
            return false;
        }
    }
    while (pi < pn && p[pi] == '%')
        ++pi;
    return pi == pn;
}

void SqlLike(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const unsigned char* p = sqlite3_value_text(argv[0]);
    size_t pn = static_cast<size_t>(sqlite3_value_bytes(argv[0]));
    const unsigned char* s = sqlite3_value_text(argv[1]);
    size_t sn = static_cast<size_t>(sqlite3_value_bytes(argv[1]));
    if (!p || !s) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_int(ctx, LikeMatch(p, pn, s, sn));
}

// ---- opening -----------------------------------------------------------------

// The last call on `db` met a lock that another process or connection held
// beyond the busy wait.
bool Locked(sqlite3* db)
{
    int rc = sqlite3_errcode(db) & 0xff;
    return rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
}

const char* const kLockedToken = "directory.db locked, try again";

std::string LockedReason(const std::string& path)
{
    return path + " is locked by another process or connection, try again";
}

// A failure to open: the connection (if any) is closed again. A lock is
// reported as such, never as a damaged file.
int16_t OpenFail(sqlite3* db, int32_t ext, const char* token, const std::string& reason)
{
    std::string why = reason;
    if (db && Locked(db)) {
        token = kLockedToken;
        why = LockedReason(sqlite3_db_filename(db, "main"));
    }
    if (db)
        sqlite3_close(db);
    return DssFail("DSSOpen", ext, token, "%s", why.c_str());
}

// Creates the file with owner-only access when it does not exist yet, so
// that the passwords it will hold are not readable by others. An existing
// file is used only when it is the user's (or root's) alone: a file others
// can read or write is refused and left as it is.
int16_t CheckFile(const std::string& path)
{
    std::string why;
    int fd = EnvOpenTrusted(path, O_RDONLY | O_CREAT, true, &why);
    if (fd >= 0) {
        close(fd);
        return 0;
    }
    // The insert holds what fits (63 bytes): a longer reason ("open to group
    // or others (mode 0666, at most 0600 allowed)") would reach the user cut
    // short, so the message alone says it then.
    std::string token = std::string(kFileName) + " " + why;
    if (token.size() >= KQT_TOKEN_LEN)
        token = std::string(kFileName) + " refused";
    return OpenFail(nullptr, DSSERR_UNUSABLE, token.c_str(), path + ": " + why);
}

// The file's schema version and its number of schema objects, read
// together, so that a directory another process makes meanwhile is seen
// whole or not at all.
bool ReadState(sqlite3* db, int64_t* version, int64_t* objects)
{
    sqlite3_stmt* st = nullptr;
    bool ok = sqlite3_prepare_v2(db,
                                 "SELECT (SELECT user_version FROM pragma_user_version),"
                                 " (SELECT count(*) FROM sqlite_master)",
                                 -1, &st, nullptr) == SQLITE_OK &&
              sqlite3_step(st) == SQLITE_ROW;
    if (ok) {
        *version = sqlite3_column_int64(st, 0);
        *objects = sqlite3_column_int64(st, 1);
    }
    sqlite3_finalize(st);
    return ok;
}

// Every table of the schema of `version` is there.
bool SchemaComplete(sqlite3* db, int version = kSchemaVersion)
{
    size_t count = version == 1 ? kTablesV1 : std::size(kTables);
    for (size_t i = 0; i < count; ++i) {
        const char* table = kTables[i];
        sqlite3_stmt* st = nullptr;
        bool found = sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1", -1,
                                        &st, nullptr) == SQLITE_OK &&
                     sqlite3_bind_text(st, 1, table, -1, SQLITE_STATIC) == SQLITE_OK &&
                     sqlite3_step(st) == SQLITE_ROW;
        sqlite3_finalize(st);
        if (!found)
            return false;
    }
    return true;
}

// Checks the file and brings an empty one to the current schema. A file that
// is not a directory, is damaged or is newer is refused and left untouched.
int16_t PrepareSchema(sqlite3* db, const std::string& path)
{
    int64_t version = 0, objects = 0;
    // An empty file becomes a directory, unless another process makes it one first.
    int16_t rc = 0;
    bool read = ReadState(db, &version, &objects);
    if (read && version == 0 && objects == 0) {
        if ((rc = MigrateSchema(db, path, 0, std::string(kSchemaV1) + kSchemaV2, "directory.db schema not created")))
            return rc;
        read = ReadState(db, &version, &objects);
    }
    if (!read)
        return OpenFail(db, DSSERR_UNUSABLE, "directory.db unreadable or damaged",
                        path + " cannot be read: " + sqlite3_errmsg(db));
    if (version > kSchemaVersion)
        return OpenFail(db, DSSERR_NEWER, "directory.db of a newer version",
                        path + " has schema version " + std::to_string(version) +
                            ", newer than this program's " + std::to_string(kSchemaVersion));
    if (version == 0 && objects != 0)
        return OpenFail(db, DSSERR_UNUSABLE, "directory.db is not a directory",
                        path + " holds a database that is not a directory (no schema version)");
    std::string check;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
        check = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    else
        check = sqlite3_errmsg(db);
    sqlite3_finalize(st);
    if (check != "ok")
        return OpenFail(db, DSSERR_UNUSABLE, "directory.db damaged", path + " is damaged: " + check);
    // A whole version 1 file gains the archive tables in place; what it
    // holds stays. A damaged one is left as it is.
    if (version == 1 && SchemaComplete(db, 1) &&
        (rc = MigrateSchema(db, path, 1, kSchemaV2, "directory.db not upgraded")))
        return rc;
    if (!SchemaComplete(db))
        return OpenFail(db, DSSERR_UNUSABLE, "directory.db damaged",
                        path + " is damaged: tables of the directory are missing");
    return 0;
}

// Opens the directory of the running environment. Called with g_mu held.
int16_t OpenLocked()
{
    const std::string& home = EnvHomeDir();
    if (home.empty())
        return DssFail("DSSOpen", ENVERR_NOT_STARTED, "environment not started",
                       "the directory needs a started environment");
    std::string path = home + "/" + kFileName;
    if (g_db && g_path == path)
        return 0;
    if (g_db) {
        sqlite3_close(g_db);
        g_db = nullptr;
    }
    if (int16_t rc = CheckFile(path))
        return rc;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        return OpenFail(db, DSSERR_UNUSABLE, "cannot open directory.db",
                        "cannot open " + path + ": " + (db ? sqlite3_errmsg(db) : "no storage"));
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, g_busyWaitMs);
    if (int16_t rc = PrepareSchema(db, path))
        return rc;
    // Deleted and replaced records (passwords among them) are overwritten in the file.
    sqlite3_exec(db, "PRAGMA secure_delete = ON", nullptr, nullptr, nullptr);
    if (sqlite3_create_function_v2(db, "dss_like", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, SqlLike, nullptr,
                                   nullptr, nullptr) != SQLITE_OK)
        return OpenFail(db, DSSERR_UNUSABLE, "directory.db not usable",
                        std::string("cannot register the pattern function: ") + sqlite3_errmsg(db));
    g_db = db;
    g_path = path;
    return 0;
}

void CloseLocked()
{
    if (g_db)
        sqlite3_close(g_db);
    g_db = nullptr;
    g_path.clear();
}

// ---- life cycle and the vector ---------------------------------------------

// The directory opens on first use, so that a damaged file is reported to
// the operations that need it instead of keeping the environment from starting.
int16_t DSSProcessInit(void)
{
    std::lock_guard<std::mutex> lk(g_mu);
    CloseLocked();
    return 0;
}

void DSSProcessTerm(void)
{
    std::lock_guard<std::mutex> lk(g_mu);
    CloseLocked();
}

int16_t DSSOpen(void)
{
    int16_t rc = 0;
    if (DssFaultHit("DSSOpen", &rc))
        return rc;
    DssSession s;
    return DssBegin("DSSOpen", &s);
}

}  // namespace

// ---- sessions and statements -------------------------------------------------

int16_t DssBegin(const char* op, DssSession* s)
{
    s->lock = std::unique_lock<std::mutex>(g_mu);
    if (int16_t rc = OpenLocked()) {
        s->lock.unlock();
        if (ENV_ThrdDesc* td = EnvCurTD())
            td->pErrTag = op;
        return rc;
    }
    s->db = g_db;
    return 0;
}

int16_t DssExec(DssSession* s, const char* op, const char* sql)
{
    if (sqlite3_exec(s->db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        return DssDbFail(s, op, sql);
    return 0;
}

int16_t DssTxnBegin(DssTxn* t, DssSession* s, const char* op)
{
    if (int16_t rc = DssExec(s, op, "BEGIN IMMEDIATE"))
        return rc;
    t->s = s;
    return 0;
}

int16_t DssTxnCommit(DssTxn* t, const char* op)
{
    if (int16_t rc = DssExec(t->s, op, "COMMIT"))
        return rc;   // still open: the destructor rolls it back
    t->s = nullptr;
    return 0;
}

void DssStmt::Text(int i, const char* text)
{
    bad |= sqlite3_bind_text(st, i, text ? text : "", -1, SQLITE_TRANSIENT) != SQLITE_OK;
}

void DssStmt::Int(int i, int64_t value)
{
    bad |= sqlite3_bind_int64(st, i, value) != SQLITE_OK;
}

void DssStmt::Blob(int i, const void* data, int len)
{
    bad |= sqlite3_bind_blob(st, i, data, len, SQLITE_TRANSIENT) != SQLITE_OK;
}

int16_t DssPrepare(DssSession* s, const char* op, const char* sql, DssStmt* st)
{
    if (sqlite3_prepare_v2(s->db, sql, -1, &st->st, nullptr) != SQLITE_OK)
        return DssDbFail(s, op, "prepare");
    return 0;
}

int DssStep(DssSession* s, const char* op, DssStmt* st)
{
    if (st->bad)
        return DssDbFail(s, op, "bind");
    int rc = sqlite3_step(st->st);
    if (rc == SQLITE_ROW || rc == SQLITE_DONE)
        return rc;
    return DssDbFail(s, op, "step");
}

int16_t DssRun(DssSession* s, const char* op, DssStmt* st)
{
    int rc = DssStep(s, op, st);
    if (rc == SQLITE_ROW || rc == SQLITE_DONE)
        return 0;
    return static_cast<int16_t>(rc);
}

// ---- errors --------------------------------------------------------------------

int16_t DssFail(const char* op, int32_t ext, const char* token, const char* fmt, ...)
{
    char reason[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(reason, sizeof reason, fmt, ap);
    va_end(ap);
    SetError(op, KQT_FAILED, ext, token, reason);
    Trace("EXCP", op, reason);
    return KQT_FAILED;
}

int16_t DssDbFail(DssSession* s, const char* op, const char* step)
{
    if (Locked(s->db))
        return DssFail(op, DSSERR_UNUSABLE, kLockedToken, "%s: %s", op, LockedReason(g_path).c_str());
    const char* why = sqlite3_errmsg(s->db);
    return DssFail(op, DSSERR_UNUSABLE, why, "%s: %s failed on %s: %s", op, step, g_path.c_str(), why);
}

extern "C" VYM_API void VymDssSetBusyWait(int ms)
{
    std::lock_guard<std::mutex> lk(g_mu);
    g_busyWaitMs = ms < 0 ? kBusyWaitMs : ms;
    if (g_db)
        sqlite3_busy_timeout(g_db, g_busyWaitMs);
}

int16_t DssDamaged(const char* op, const char* what)
{
    return DssFail(op, DSSERR_UNUSABLE, "directory.db damaged", "%s: %s is damaged: stored %s out of range", op,
                   g_path.c_str(), what);
}

int16_t DssBadInput(const char* op, int16_t code, const char* field)
{
    char reason[160];
    const char* why = code == DSSERR_TOO_LONG ? "longer than its field"
                      : code == DSSERR_EXISTS ? "stored already"
                                              : "missing or out of range";
    std::snprintf(reason, sizeof reason, "%s: %s %s", op, field, why);
    SetError(op, code, code, field, reason);
    Trace("EXCP", op, reason);
    return code;
}

bool DssFaultHit(const char* op, int16_t* rc)
{
    if (!EnvFaultHit(op))
        return false;
    *rc = DssFail(op, ENVERR_FAULT, op, "%s: injected failure", op);
    return true;
}

void DssTrcEntry(const char* op, const char* fmt, ...)
{
    if (!(EnvTraceMask(KQT_COMP_DSS) & 0x1u))
        return;
    char text[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    Trace("STDE", op, text);
}

// ---- texts --------------------------------------------------------------------

int16_t DssCheckArg(const char* op, const char* text, size_t width, const char* name)
{
    if (!text)
        return DssBadInput(op, DSSERR_BAD_PARM, name);
    if (strnlen(text, width) >= width)
        return DssBadInput(op, DSSERR_TOO_LONG, name);
    return 0;
}

int16_t DssGetText(DssStmt* st, int col, char* dst, size_t width, const char* op, const char* what)
{
    const char* text = st->ColText(col);
    size_t len = static_cast<size_t>(sqlite3_column_bytes(st->st, col));
    if (!text || len >= width || std::memchr(text, 0, len))
        return DssDamaged(op, what);
    std::memcpy(dst, text, len);
    dst[len] = '\0';
    return 0;
}

int16_t DssGetTexts(DssStmt* st, int first, const DssField* fields, int count, const char* op)
{
    for (int i = 0; i < count; ++i)
        if (int16_t rc = DssGetText(st, first + i, fields[i].Dst, fields[i].Width, op, fields[i].What))
            return rc;
    return 0;
}

int16_t DssGetInt(DssStmt* st, int col, int64_t lo, int64_t hi, int64_t* out, const char* op, const char* what)
{
    if (sqlite3_column_type(st->st, col) != SQLITE_INTEGER)
        return DssDamaged(op, what);
    int64_t v = sqlite3_column_int64(st->st, col);
    if (v < lo || v > hi)
        return DssDamaged(op, what);
    *out = v;
    return 0;
}

void DssStampMod(char* user, size_t userWidth, char* stamp, size_t stampWidth)
{
    if (user[0] == '\0') {
        passwd pw{}, *found = nullptr;
        char buf[1024];
        if (getpwuid_r(geteuid(), &pw, buf, sizeof buf, &found) == 0 && found && std::strlen(pw.pw_name) < userWidth)
            std::snprintf(user, userWidth, "%s", pw.pw_name);
    }
    if (stamp[0] == '\0') {
        time_t now = std::time(nullptr);
        tm utc{};
        gmtime_r(&now, &utc);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%d-%H.%M.%S", &utc);
        if (std::strlen(text) < stampWidth)
            std::snprintf(stamp, stampWidth, "%s", text);
    }
}

// ---- chains -----------------------------------------------------------------------

int16_t DssChainAdd(DssChain* c, const char* op, size_t size, void** elem)
{
    *elem = nullptr;
    int16_t rc = 0;
    if (!c->handle && (rc = RdbOpenRtnHeap(1, &c->heap, &c->handle)))
        return DssFail(op, rc, "RDBOpenRtnHeap", "%s: no return memory (code %d)", op, rc);
    void* e = nullptr;
    if ((rc = g_MemPubFunc.MemHeapAllocEntryLong(c->heap, static_cast<uint32_t>(size), &e)))
        return DssFail(op, rc, "MemHeapAllocEntryLong", "%s: no return memory (code %d)", op, rc);
    if (c->last)
        std::memcpy(c->last, &e, sizeof e);   // pNext of the previous element
    else
        c->first = e;
    c->last = e;
    *elem = e;
    return 0;
}

void DssChainDrop(DssChain* c)
{
    if (c->handle)
        RdbFreeMem(c->handle);
    *c = DssChain{};
}

int16_t DssChainDeliver(DssChain* c, void** out, KQT_HRTN* handle)
{
    *out = c->first;
    *handle = c->handle;
    *c = DssChain{};
    return *out ? 0 : DSS_NOT_FOUND;
}

// ---- the vector ------------------------------------------------------------------

// Filled once: callers may ask for the vector while others call through it.
static DSS_PubFunc* BuildVector()
{
    static DSS_PubFunc v{};
    EnvSetHeader(&v.Header, sizeof v, "DSSPubFunc", KQT_CBID_PROCESS);
    v.DSSProcessInit = DSSProcessInit;
    v.DSSProcessTerm = DSSProcessTerm;
    v.GetAllDBAlias = DssGetAllDBAlias;
    v.GetPK = DssGetPK;
    v.IdxPK = DssIdxPK;
    v.IdxKQTRel = DssIdxKQTRel;
    v.IntCreKQTRel = DssIntCreKQTRel;
    v.IntDelKQTRel = DssIntDelKQTRel;
    v.IntGetKQTRel = DssIntGetKQTRel;
    v.IntIdxKQTRelByCID = DssIntIdxKQTRelByCID;
    v.DSSOpen = DSSOpen;
    v.DSSGetDBAlias = DssGetDBAlias;
    v.DSSPutDBAlias = DssPutDBAlias;
    v.DSSDelDBAlias = DssDelDBAlias;
    v.DSSPutPK = DssPutPK;
    v.DSSDelPK = DssDelPK;
    v.DSSGetArchiveFile = DssGetArchiveFile;
    v.DSSGetArchiveSegments = DssGetArchiveSegments;
    v.DSSPutArchive = DssPutArchive;
    v.DSSListArchives = DssListArchives;
    v.DSSDelArchive = DssDelArchive;
    return &v;
}

void* DssVector()
{
    static DSS_PubFunc* v = BuildVector();
    return v;
}
