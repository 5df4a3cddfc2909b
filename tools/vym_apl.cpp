// vym_apl - apply's commands: `vym process-order ALIAS TABLE...` (the
// referential process order as an apply request determines it, function
// 'P'; the tables of one referential cycle share a step), `vym apply` (an
// extract file applied to the tables of a DB alias) and `vym delete-all`
// (tables emptied over their process order, last first).
#include "vymcss.h"
#include "vymout.h"
#include "vymprogress.h"
#include "vympropose.h"
#include "vymreason.h"
#include "vymrestart.h"
#include "vymxfm.h"
#include "../fileio/dalwrite.h"

#include "aplexit.h"
#include "aplvec.h"
#include "dalvec.h"
#include "vymtest.h"
#include "xfmvec.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string_view>

namespace {

struct ProcOrderOpts {
    std::string Alias;
    std::vector<std::string> Tables;
    bool DirectoryRels = false;
    bool Tsv = false;
};

// Why the request failed: an apply message with its texts, or the error
// area. A connection that failed and a file another run holds are said in
// the user's words, the code last.
std::string ApplyReason(int16_t rc, const s_APLCA& ca)
{
    auto* err = static_cast<ERR_PubFunc*>(VymCompVector(KQT_COMP_ERR));
    ENV_ThrdDesc* td = static_cast<ENV_PubFunc*>(VymCompVector(KQT_COMP_ENV))->EnvGetTLS();
    const int32_t code = rc == APL_ERROR ? ca.ErrMsgNum : td && td->Edata.ExtCode ? td->Edata.ExtCode : rc;
    if (std::string conn = ConnectFailureReason(code); !conn.empty())
        return conn;
    if (rc == APL_ERROR && ca.ErrMsgNum == APLERR_INUSE_DS) {
        const std::string path = XfmInUsePath(td);
        const char* role = std::strncmp(ca.ErrTok1, "Conflict", 8) == 0 ? "the conflict file" : "the extract file";
        return XfmInUseReason(role + (path.empty() ? "" : " " + XfmShown(path)), ca.ErrMsgNum);
    }
    if (rc != APL_ERROR) {
        // A database's refusal in its own words, the code after them: the
        // token ("SQLSTATE S1000 in ...") names the call that met it.
        const std::string db = LastDatabaseText(td);
        if (td && std::strncmp(td->Edata.Token1, "SQLSTATE ", 9) == 0 && !db.empty())
            return "the database refused it: " + DatabaseTextShown(db) + " (code " + std::to_string(code) + ")";
        std::string out = CatalogReason(rc);
        // A reason of the extract file manager (the file damaged, or changed
        // while read) in its own words after its code.
        const int32_t ext = td ? td->Edata.ExtCode : 0;
        const std::string code = "code " + std::to_string(ext);
        const char* text = nullptr;
        if (ext >= XFR_BAD_HEADER && ext <= XFR_CHANGED && out.rfind(code, 0) == 0 &&
            err->ErrGetMsgText(KQT_COMP_XFM, ext, nullptr, &text) == 0 && text)
            out.insert(code.size(), " " + std::string(text));
        return out;
    }
    const char* text = nullptr;
    std::string out = "code " + std::to_string(ca.ErrMsgNum);
    // A table text that would mislead a user (its misspelt title) in the
    // command's words; the number stays the table's.
    if (ca.ErrMsgNum == APLERR_CREXIT_LOADERR)
        out += " the conflict resolution exit cannot be loaded, or lacks its function";
    else if (err->ErrGetMsgText(KQT_COMP_APL, ca.ErrMsgNum, nullptr, &text) == 0 && text)
        out += " " + std::string(text);
    for (const char* tok : {ca.ErrTok1, ca.ErrTok2})
        if (tok[0])
            out += " (" + XfmShown(tok) + ")";   // names, the file's among them
    return out;
}

// ": disk full" when the database's last error says it has no room left
// (PostgreSQL's SQLSTATE 53100, SQLite's "database or disk is full").
std::string DiskFull(const ENV_ThrdDesc* td)
{
    const auto* tb = td ? static_cast<const RDB_ThrdBlk*>(td->pRdbTb) : nullptr;
    if (!tb || !tb->dberr.ErrPresent || tb->dberr.DBMSType != DBMS_ODBC || tb->db.odbc.NumErrs < 1)
        return "";
    const bool full = std::strcmp(tb->db.odbc.SQLState[0], "53100") == 0 ||
                      std::strstr(tb->db.odbc.MsgText[0], "disk is full") != nullptr;
    return full ? ": disk full" : "";
}

const char* CycleText(int16_t inACycle)
{
    return inACycle == 2 ? "self" : inACycle ? "cycle" : "-";
}

// The request's tables from CREATOR.NAME or NAME texts; false when a name is too long.
bool InputTables(const ProcOrderOpts& o, const std::string& alias, std::deque<std::string>* names,
                 std::deque<APLInputTbl>* tables)
{
    for (const std::string& spec : o.Tables) {
        std::string creator, name;
        SplitTable(spec, &creator, &name);
        if (!NameFits(creator) || !NameFits(name))
            return false;
        APLInputTbl& t = tables->emplace_back();
        t.pDBAliasName = alias.c_str();
        t.pCreatorID = creator.empty() ? nullptr : names->emplace_back(creator).c_str();
        t.pTableName = names->emplace_back(name).c_str();
        if (tables->size() > 1)
            (*tables)[tables->size() - 2].pNext = &t;
    }
    return true;
}

int PrintOrder(const ProcOrderOpts& o)
{
    auto* css = static_cast<CSS_PubFunc*>(VymCompVector(KQT_COMP_CSS));
    auto* apl = static_cast<APL_PubFunc*>(VymCompVector(KQT_COMP_APL));
    const std::string alias = Upper(o.Alias);
    if (!AliasKnown(css, alias))
        return kExitFault;
    std::deque<std::string> names;
    std::deque<APLInputTbl> tables;
    if (!InputTables(o, alias, &names, &tables))
        return kExitFault;
    APLParms p{};
    s_APLCA ca{};
    p.pTables = &tables.front();
    p.BuildProcessOrder = 1;
    p.InclKQTRelsInProcOrder = o.DirectoryRels ? 1 : 0;
    int16_t rc = apl->pAplApply('P', &p, &ca);
    if (rc != 0) {
        std::fprintf(stderr, "vym: the process order of %s cannot be determined: %s\n", alias.c_str(),
                     ApplyReason(rc, ca).c_str());
        return kExitFault;
    }
    Table t{o.Tsv, {4, 5}};
    t.Row({"STEP", "CYCLE", "TABLE"});
    for (int16_t i = 0; p.pProcessOrder && i < p.pProcessOrder->NumTbls; ++i) {
        const s_RDBProcOrderEntry& e = p.pProcessOrder->Tbl[i];
        std::string name = e.pCreatorID && e.pCreatorID[0] ? std::string(e.pCreatorID) + "." : "";
        name += e.pTableName ? e.pTableName : "";
        t.Row({std::to_string(e.StepNumber), CycleText(e.InACycle), name});
    }
    static_cast<RDB_PubFunc*>(VymCompVector(KQT_COMP_RDB))->RDBFreeMem(p.hRDBMemProcOrder);
    return kExitOk;
}

// ---- vym apply ------------------------------------------------------------------
struct FileTable {
    std::string Alias, Creator, Name;
    std::vector<std::string> Cols;
    uint8_t DeltaFlags = 0;
};

// Where and how the run a restart goes on from applied each table of the
// file, as the journal of `conn` recorded it.
int16_t ReadRunTables(XFM_PubFunc* xfm, XFM_HANDLE h, sXFTable* tables, s_RDBConnCB* conn, std::vector<RunTable>* run)
{
    auto recorded = std::make_unique<sXFRecordedTarget>();
    for (sXFTable* t = tables; t; t = t->pNext) {
        if (int16_t rc = xfm->XFMRecordedTarget(h, t, conn, recorded.get()))
            return rc;
        const sXFRecordedTarget& r = *recorded;
        run->push_back({t->pSTableName ? t->pSTableName : "", r.Found != 0, r.RunAt, r.Database, r.Creator, r.Name,
                        r.Words, r.Rows});
    }
    return 0;
}

// The file's restart point in the database of `alias` and, with one, where
// its run applied the tables, read in a unit of work of its own that is
// rolled back; false after the reason.
bool ReadRestartPoint(XFM_PubFunc* xfm, XFM_HANDLE h, sXFTable* tables, const std::string& path,
                      const std::string& alias, sXFRestartPoint* rp, std::vector<RunTable>* run, bool soft,
                      bool lenient)
{
    auto* rdb = static_cast<RDB_PubFunc*>(VymCompVector(KQT_COMP_RDB));
    ENV_ThrdDesc* td = static_cast<ENV_PubFunc*>(VymCompVector(KQT_COMP_ENV))->EnvGetTLS();
    s_RDBConnCB* conn = nullptr;
    int16_t rc = rdb->RDBGethConn(alias.c_str(), &conn);
    // A run without --restart that cannot connect is left to fail as the
    // run, in its words: it applies nothing either. One told to start over
    // goes on whatever the journal holds.
    if (rc && (soft || lenient)) {
        if (td)
            td->Edata = ERR_ExtErr{};
        return true;
    }
    if (!rc) {
        rc = xfm->XFMRestartPoint(h, conn, rp);
        if (!rc && rp->Found && run)
            rc = ReadRunTables(xfm, h, tables, conn, run);
        rdb->RDBRollbackConn(td, conn);
    }
    // A connection that failed in the user's words; else the database's
    // text on one line.
    if (rc && lenient) {
        if (td)
            td->Edata = ERR_ExtErr{};
        *rp = sXFRestartPoint{};
        return true;
    }
    if (rc) {
        std::string why = ConnectFailureReason(td && td->Edata.ExtCode ? td->Edata.ExtCode : rc);
        if (why.empty())
            why = td && td->Edata.ErrMsg[0] ? DatabaseTextShown(td->Edata.ErrMsg) : CatalogReason(rc);
        std::fprintf(stderr, "vym: the restart point of %s in %s cannot be used: %s\n", path.c_str(), alias.c_str(),
                     why.c_str());
    }
    return rc == 0;
}

// The tables of an extract file as the extract file manager shows them and,
// with `rp`, its restart point in the database of `alias`; `role` names the
// file in a failure ("the conflict file").
bool ReadFileTables(const std::string& path, std::vector<FileTable>* out, const std::string& alias = "",
                    sXFRestartPoint* rp = nullptr, const char* role = "the extract file",
                    std::vector<RunTable>* run = nullptr, std::string* hash = nullptr, bool soft = false,
                    bool lenient = false)
{
    auto* xfm = static_cast<XFM_PubFunc*>(VymCompVector(KQT_COMP_XFM));
    sXFMParm parm{};
    if (path.size() >= sizeof parm.ExtractDDN) {
        std::fprintf(stderr, "vym: %s: the path is too long\n", path.c_str());
        return false;
    }
    std::snprintf(parm.ExtractDDN, sizeof parm.ExtractDDN, "%s", path.c_str());
    XFM_HANDLE h = 0;
    sXFFile file{};
    sXFTable* tables = nullptr;
    if (int16_t rc = xfm->XFMOpen(&h, XFM_MODE_VALIDATE, 10, "", "", &parm, &file, &tables)) {
        // What is wrong with the file itself says more than the manager's record.
        const std::string problem = KqtInputProblem(path, KqtInputUse::Positioned);
        std::fprintf(stderr, "vym: %s %s cannot be read: %s\n", role, path.c_str(),
                     problem.empty() ? XfmReason(rc).c_str() : problem.c_str());
        return false;
    }
    if (hash)
        *hash = std::string(file.Hash, strnlen(file.Hash, sizeof file.Hash));
    for (const sXFTable* t = tables; t; t = t->pNext) {
        FileTable& f = out->emplace_back();
        f.Alias = t->pSDBAliasName ? t->pSDBAliasName : "";
        f.Creator = t->pSCreatorID ? t->pSCreatorID : "";
        f.Name = t->pSTableName ? t->pSTableName : "";
        f.DeltaFlags = t->DeltaFlags;
        for (const sXFCol* c = t->pSCol; c; c = c->pNext)
            f.Cols.push_back(c->pName ? c->pName : "");
    }
    const bool ok = !rp || ReadRestartPoint(xfm, h, tables, path, alias, rp, run, soft, lenient);
    xfm->XFMClose(h);
    return ok;
}

// A DD name of file allocation for `path` (generated), or "" after the
// reason; `role` names the file in it ("the extract file").
std::string DDNameOf(const std::string& path, const char* role)
{
    auto* dal = static_cast<DAL_PubFunc*>(VymCompVector(DAL_COMP));
    std::error_code ec;
    std::string file = std::filesystem::absolute(path, ec).string();
    DalExistParm p{};
    p.Flags = DAL_EXIST_ALLOCATE;
    if (ec || file.size() >= sizeof p.FileName) {
        std::fprintf(stderr, "vym: %s: the path cannot be used\n", path.c_str());
        return "";
    }
    std::memcpy(p.FileName, file.c_str(), file.size() + 1);
    DalAllocMsg msg{};
    if (dal->pDalAllocExisting(&p, &msg) != 0) {
        const std::string problem = KqtInputProblem(path, KqtInputUse::Positioned);
        if (!problem.empty())
            std::fprintf(stderr, "vym: %s %s cannot be read: %s\n", role, path.c_str(), problem.c_str());
        else
            std::fprintf(stderr, "vym: %s %s cannot be allocated (reason %d)\n", role, path.c_str(), msg.Reason);
        return "";
    }
    return p.AssignedDDName;
}

// The progress line of an apply on a terminal: rows done, of the table at
// work; apply's notify exit feeds it (every 50 rows and at each table's end).
struct ApplyMeter {
    VymProgress Line{true, VymProgress::kRows};
    int64_t Done = 0;
    std::string Table;
};

// The rows in error of a run, said after it: the first ten with why, the
// others counted.
struct ErrorRows {
    static constexpr size_t kSaid = 10;
    std::vector<std::string> Lines;
    int64_t More = 0;

    bool Full() const { return Lines.size() >= kSaid; }
    void Print() const
    {
        for (const std::string& l : Lines)
            std::fprintf(stderr, "vym: %s\n", XfmShown(l).c_str());
        if (More)
            std::fprintf(stderr, "vym: %lld more rows in error\n", static_cast<long long>(More));
    }
};

// What apply's notify and log exits share through the request's anchor.
struct ApplyAnchor {
    ApplyMeter Meter;
    ErrorRows Errors;
    bool Compiled = false;   // a run of a compiled object, whose tables and columns must be the file's
    std::string Mismatch;    // the first difference validation told, which stopped the run
    std::string Unchecked;   // a table the conflict file lacks, which stopped the run
};

void ApplyProgress(void* progress)
{
    const auto* p = static_cast<const s_APLProgress*>(progress);
    ApplyMeter* m = &static_cast<ApplyAnchor*>(p->pProdAnchor)->Meter;
    m->Done = static_cast<int64_t>(p->TotProcessedSoFar) + p->TotRowsFailed;
    m->Table = XfmShown(p->pTableName ? p->pTableName : "");
    m->Line.SetTotal(p->TotToBeProcessed);
    m->Line.Update(m->Done, m->Table.c_str());
}

// The database's own text of its last error on this thread, or "".
std::string DbMessage()
{
    ENV_ThrdDesc* td = static_cast<ENV_PubFunc*>(VymCompVector(KQT_COMP_ENV))->EnvGetTLS();
    const auto* tb = td ? static_cast<const RDB_ThrdBlk*>(td->pRdbTb) : nullptr;
    if (!tb || !tb->dberr.ErrPresent)
        return "";
    std::string text = tb->dberr.DBMSType == DBMS_RDB                                ? tb->db.rdb.Text
                       : tb->dberr.DBMSType == DBMS_DB2UDB && tb->db.DB2CS.NumErrs < 1 ? tb->db.DB2CS.SQLCASqlerrmc
                       : tb->db.odbc.NumErrs > 0                                      ? tb->db.odbc.MsgText[0]
                                                                                      : "";
    // One line: psqlODBC's message runs over several and ends in its own trailer.
    constexpr std::string_view trailer = ";\nError while executing the query";
    text.erase(text.find_last_not_of(" \n\r") + 1);
    if (text.ends_with(trailer))
        text.erase(text.size() - trailer.size());
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// Bytes as a binary literal, x'00ff...', cut after 40 bytes.
std::string HexText(const uint8_t* p, size_t n)
{
    std::string out = "x'";
    char two[3];
    for (size_t i = 0; i < n && i < 40; ++i) {
        std::snprintf(two, sizeof two, "%02x", p[i]);
        out += two;
    }
    return out + (n > 40 ? "'..." : "'");
}

// A value of the apply row as a key names it: numbers as they are, texts
// quoted (cut after 40 bytes), binaries in hexadecimal, NULL.
std::string ValueText(const sXFCol& c, const uint8_t* row)
{
    const uint8_t* p = row + c.Offset;
    int16_t ind = 0;
    if (c.Nullable)
        std::memcpy(&ind, p - 2, 2);
    if (ind < 0)
        return "NULL";
    auto num = [p]<class T>(T v) {
        std::memcpy(&v, p, sizeof v);
        return v;
    };
    std::string text;
    switch (c.Type) {
    case RDB_DT_BIT: return std::to_string(num(uint8_t{}));
    case RDB_DT_TINYINT: return c.Signed ? std::to_string(num(int8_t{})) : std::to_string(num(uint8_t{}));
    case RDB_DT_SMALLINT: return std::to_string(num(int16_t{}));
    case RDB_DT_INTEGER: return std::to_string(num(int32_t{}));
    case RDB_DT_INT64:
    case RDB_DT_BIGINT: return std::to_string(num(int64_t{}));
    case RDB_DT_REAL:
    case RDB_DT_DOUBLE: {
        char buf[32];
        if (c.Type == RDB_DT_REAL)
            std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(num(float{})));
        else
            std::snprintf(buf, sizeof buf, "%.17g", num(double{}));
        return buf;
    }
    case RDB_DT_CHAR:
        text.assign(reinterpret_cast<const char*>(p), static_cast<size_t>(c.Len));
        text.erase(text.find_last_not_of(' ') + 1);
        break;
    case RDB_DT_VARCHAR:
    case RDB_DT_VARCHARZ: {
        const uint16_t n = num(uint16_t{});
        text.assign(reinterpret_cast<const char*>(p) + 2, std::min<size_t>(n, static_cast<size_t>(c.Len)));
        break;
    }
    case RDB_DT_VARBINARY: return HexText(p + 2, std::min<size_t>(num(uint16_t{}), static_cast<size_t>(c.Len)));
    case RDB_DT_BINARY: return HexText(p, static_cast<size_t>(c.Len));
    case RDB_DT_CLOB:
    case RDB_DT_BLOB: {
        // A key column the table holds as a LOB: its value's handle.
        const s_RDB_LOB_Handle* h = nullptr;
        std::memcpy(&h, p, sizeof h);
        if (!h || (!h->pData && h->Len > 0) || h->Len < 0)
            return "(" + std::string(c.pName ? c.pName : "") + ")";
        const auto* data = static_cast<const uint8_t*>(h->pData);
        if (c.Type == RDB_DT_BLOB)
            return HexText(data, static_cast<size_t>(h->Len));
        if (h->Len > 0)
            text.assign(reinterpret_cast<const char*>(data), static_cast<size_t>(std::min<int64_t>(h->Len, 80)));
        break;
    }
    default:   // a text with its terminator: CHARZ, decimals, dates and times
        text.assign(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), 80));
        if (c.Type != RDB_DT_CHARZ)
            return text;
    }
    return "'" + (text.size() > 40 ? text.substr(0, 40) + "..." : text) + "'";
}

// The key of an apply row: "id=3" or "a=1, b='x'", in key order.
std::string KeyText(const sXFTable* t, const void* row)
{
    std::vector<const sXFCol*> key;
    for (const sXFCol* c = t ? t->pDCol : nullptr; c; c = c->pNext)
        if (c->KeySeq > 0)
            key.push_back(c);
    std::sort(key.begin(), key.end(), [](const sXFCol* a, const sXFCol* b) { return a->KeySeq < b->KeySeq; });
    std::string out;
    for (const sXFCol* c : key)
        out += (out.empty() ? "" : ", ") + std::string(c->pName ? c->pName : "") + "=" +
               ValueText(*c, static_cast<const uint8_t*>(row));
    return out;
}

// True when every column of the table on the file is in its key.
bool AllKeyTable(const sXFTable* t)
{
    if (!t || !t->pDCol)
        return false;
    for (const sXFCol* c = t->pDCol; c; c = c->pNext)
        if (c->KeySeq <= 0)
            return false;
    return true;
}

// Why a row's status is an error: apply's own refusals, else the database's text.
std::string RowFailure(int16_t status, const sXFTable* t)
{
    switch (status) {
    case -8008: return "inserts are not allowed into the table";
    case -8009: return "deletes are not allowed from the table";
    case -8011:
        return AllKeyTable(t) ? "the table has no column outside its key to update"
                              : "updates are not allowed of the table";
    case -8010:
    case -8012: return "its before image is not on the conflict file";
    case XFM_ST_MISMATCHED: return "the row was changed in the table too and the table's conflict rule rejects it";
    case APL_ST_NO_KEY: return "the table has no primary key or unique index to find the row by";
    default: break;
    }
    std::string db = DbMessage();
    if (!db.empty())
        return db;
    return status == XFM_ST_DUP_INSERT ? "a row of the same key is in the table" : "the database refused it";
}

// A row in error as its line names it: "row with key id=3", or by its
// kind ("update row") when the table has no key.
std::string RowName(const s_APLLogCB* l)
{
    const std::string key = KeyText(static_cast<const sXFTable*>(l->pXFTable), l->pXFMRow);
    if (!key.empty())
        return "row with key " + key;
    const auto* delta = static_cast<const sXFDELTA*>(l->pXFMDelta);
    const uint8_t action = delta ? delta->Action : XF_ACTION_INSERT;
    return action == XF_ACTION_UPDATE ? "update row" : action == XF_ACTION_DELETE ? "delete row" : "insert row";
}

// A table as the log exit's record names it: "CREATOR.NAME" or "NAME".
std::string LoggedTable(const s_APLLogCB* l)
{
    std::string table = l->pCreatorID && l->pCreatorID[0] ? std::string(l->pCreatorID) + "." : "";
    return table + (l->pTableName ? l->pTableName : "");
}

// What a compiled object lacks of the file, or holds that the file does
// not, as validation tells it; "" for any other LogCode. Validation would
// leave such a column out of every statement (a value the file carries
// arriving as NULL), or the table out of the run.
std::string ObjectMismatch(const s_APLLogCB* l)
{
    const std::string table = XfmShown(LoggedTable(l));
    const std::string col = XfmShown(l->pColName ? l->pColName : "");
    switch (l->LogCode) {
    case APL_LOG_FILE_TBL_NOT_ASKED: return "table " + table + " is on the file but not in the compiled object";
    case APL_LOG_FILE_COL_NOT_ASKED: return "column " + col + " of " + table + " is on the file but not in the compiled object";
    case APL_LOG_COL_NOT_ON_FILE: return "column " + col + " of " + table + " is in the compiled object but not on the file";
    default: return "";
    }
}

// Apply's log exit: each row in error with its table, row and reason; in a
// run of a compiled object, a table or column it does not share with the
// file stops the run in validation, before anything is deleted or applied.
int16_t LogRowError(void* logCB)
{
    const auto* l = static_cast<const s_APLLogCB*>(logCB);
    auto* anchor = static_cast<ApplyAnchor*>(l->pProdAnchor);
    // Its rows would be applied without a check: the run stops in
    // validation, before anything is deleted or applied.
    if (l->LogCode == APL_LOG_TBL_NOT_ON_CR) {
        anchor->Unchecked = LoggedTable(l);
        return 1;
    }
    if (anchor->Compiled) {
        anchor->Mismatch = ObjectMismatch(l);
        if (!anchor->Mismatch.empty())
            return 1;
    }
    const bool conv = l->LogCode == APL_LOG_ROW_CONV || l->LogCode == APL_LOG_CR_CONV;
    // Rows not found are counted apart, not as errors.
    const bool failed = l->LogCode == APL_LOG_ROW_FAILED && l->XFMStatus != XFM_ST_NOT_FOUND_UPD &&
                        l->XFMStatus != XFM_ST_NOT_FOUND;
    if (!conv && !failed)
        return 0;
    ErrorRows& e = anchor->Errors;
    if (e.Full()) {
        ++e.More;
        return 0;
    }
    const std::string table = LoggedTable(l);
    if (conv) {
        // The manager's own text of the value that does not convert.
        ENV_ThrdDesc* td = static_cast<ENV_PubFunc*>(VymCompVector(KQT_COMP_ENV))->EnvGetTLS();
        e.Lines.push_back(table + " row " + std::to_string(l->XFMRowNumber) +
                          (l->LogCode == APL_LOG_CR_CONV ? " of the conflict file: " : ": ") +
                          (td ? td->Edata.ErrMsg : ""));
    } else {
        e.Lines.push_back(table + " " + RowName(l) + ": " + RowFailure(l->XFMStatus, static_cast<const sXFTable*>(l->pXFTable)));
    }
    return 0;
}

// The texts below a failed request's line: the insert texts 3 and 4 (a bare
// number is no reason: the message's own code says it) and the database's
// or manager's own text, which gives a token cut short whole. A stop at the
// error row limit has none: its rows were said.
// `said` is what the failure's line said already: a text it holds (the
// database's reason, the failed connection's) is not said again.
void PrintFailureTexts(const s_APLCA& ca, const ENV_ThrdDesc* td, const std::string& said)
{
    if (ca.ErrMsgNum == APLERR_ERR_ROW_LIMIT_EXCEEDED)
        return;
    const std::string saidShown = DatabaseTextShown(said);
    auto show = [&](const char* text) {
        std::string shown = DatabaseTextShown(text);
        shown.erase(shown.find_last_not_of(' ') + 1);
        if (!shown.empty() && saidShown.find(shown) == std::string::npos)
            std::fprintf(stderr, "vym:   %s\n", shown.c_str());
    };
    const char* own = td && td->Edata.ErrMsg[0] ? td->Edata.ErrMsg : nullptr;
    bool ownSaid = false;
    for (const char* tok : {ca.ErrTok3, ca.ErrTok4}) {
        if (!tok[0] || std::strspn(tok, "-0123456789") == std::strlen(tok))
            continue;
        const bool whole = own && std::strncmp(own, tok, std::strlen(tok)) == 0;
        show(whole ? own : tok);
        ownSaid = ownSaid || whole;
    }
    if (own && !ownSaid)
        show(own);
}

// The compile that makes a compiled object of the file again: this command
// line with --compile in the place of --compiled, without the options a
// compile refuses (they are the run's).
std::vector<VymEdit> CompileEdits()
{
    return {VymEdit::Drop("--compiled"),       VymEdit::Drop("--commit-every"), VymEdit::Drop("--error-limit"),
            VymEdit::DropFlag("--restart"),     VymEdit::DropFlag("--delete-all"), VymEdit::DropFlag("--truncate"),
            VymEdit::DropFlag("--validate-only")};
}

std::string CompileAgainCommand(const ApplyOpts& o)
{
    std::vector<VymEdit> edits = CompileEdits();
    edits.insert(edits.end(), {VymEdit::Set("--compile", o.Compiled), VymEdit::Flag("--force")});
    return VymCommandWith(edits);
}

// The compile of the file for this command's alias of an object compiled
// for another database: with the options of the object's compile (`words`,
// as the apply request gives them), written over the object unless `kept`
// (an interrupted run's committed rows are that object's: a new name then).
std::string CompileForAliasCommand(const ApplyOpts& o, const std::string& words, bool kept)
{
    std::vector<VymEdit> edits = CompileEdits();
    std::istringstream in(words);
    for (std::string option, value; in >> option;)
        edits.push_back(option == "--deletes" ? VymEdit::Flag(option) : (in >> value, VymEdit::Set(option, value)));
    std::string target = o.Compiled;
    if (kept) {
        const std::filesystem::path p(o.Compiled);
        const std::string stem = (p.parent_path() / p.stem()).string() + "-" + Upper(o.Alias);
        std::error_code ec;
        target = stem + p.extension().string();
        for (int n = 2; std::filesystem::exists(target, ec) || ec; ++n)
            target = stem + "-" + std::to_string(n) + p.extension().string();
    }
    edits.push_back(VymEdit::Set("--compile", target));
    if (!kept)
        edits.push_back(VymEdit::Flag("--force"));
    return VymCommandWith(edits);
}

// A compiled apply object the restore refused, in its own words; false for another failure.
bool SayRefusedObject(const std::string& path, int16_t rc)
{
    const std::string title = VymLastSysErrTitle();
    if (rc != KQT_FAILED || title.rfind("Invalid Compiled Extract Object", 0) != 0)
        return false;
    ENV_ThrdDesc* td = static_cast<ENV_PubFunc*>(VymCompVector(KQT_COMP_ENV))->EnvGetTLS();
    const bool piece = title.ends_with("Data") && td && td->Edata.Token1[0];
    std::fprintf(stderr, "vym: %s is refused as a compiled apply object: %s%s%s%s\n", path.c_str(), title.c_str(),
                 piece ? " (" : "", piece ? td->Edata.Token1 : "", piece ? ")" : "");
    return true;
}

// An exit's log lines, on standard error.
void ExitLog(const char* text1, const char* text2)
{
    std::fprintf(stderr, "vym: exit %s: %s\n", text1 ? text1 : "", text2 ? text2 : "");
}

void CopyField(char* dst, size_t size, const std::string& src) { std::snprintf(dst, size, "%s", src.c_str()); }

// Rows with a final status after the request, the earlier runs' included.
int32_t DoneRows(const APLParms& p)
{
    return p.NumRowsIns + p.NumRowsUpd + p.NumRowsDel + p.NumDelRowsNotFound + p.NumErrRows + p.NumExitErr;
}

// Rows applied (inserted, updated or deleted) and rows in error over the
// tables of a request's results: the request's own, or with the rows
// earlier runs of the file left.
struct Tally {
    int64_t Applied = 0, Errors = 0;
};

Tally TallyOf(const APLParms& p, bool own)
{
    Tally n;
    for (const s_APLOutputTable* o = p.p1stRtnTbl; o; o = o->pNext) {
        const s_APLRunCounts& r = o->Run;
        n.Applied += own ? r.NumRowsIns + r.NumRowsUpd + r.NumRowsDel : o->NumRowsIns + o->NumRowsUpd + o->NumRowsDel;
        n.Errors += own ? r.NumErrorRows + r.NumExitErr : o->NumErrorRows + o->NumExitErr;
    }
    return n;
}

// A restart says what it applied itself and what the earlier runs had (rows
// in error are neither, and are said apart); the rows it gave a final
// status.
int32_t ReportRestart(const APLParms& p, const sXFRestartPoint& rp)
{
    const Tally own = TallyOf(p, true), all = TallyOf(p, false);
    const int64_t earlierErrors = all.Errors - own.Errors;
    std::printf("apply: %lld applied, %lld already applied by the run of %s%s\n", static_cast<long long>(own.Applied),
                static_cast<long long>(all.Applied - own.Applied), rp.RunAt,
                earlierErrors ? (", which left " + VymCount(static_cast<unsigned long long>(earlierErrors), "row") +
                                 " in error")
                                    .c_str()
                              : "");
    return DoneRows(p) - rp.NumDone;
}

// Why a request that ended well exits 1: rows of the file left in error
// (those earlier runs left too: a restart never tries them again) or not
// processed.
void SayNotWhole(const APLParms& p, const std::string& file)
{
    const Tally own = TallyOf(p, true), all = TallyOf(p, false);
    std::string why;
    if (all.Errors)
        why = VymCount(static_cast<unsigned long long>(all.Errors), "row") + " in error";
    if (all.Errors > own.Errors)
        why += " (" + std::to_string(all.Errors - own.Errors) + " of them left by earlier runs of the file, which a "
               "restart does not try again)";
    if (p.NumUnprocessed)
        why += (why.empty() ? "" : ", ") + VymCount(static_cast<unsigned long long>(p.NumUnprocessed), "row") +
               " not processed";
    if (why.empty())
        why = "rows in error";   // the apply exit's
    std::fprintf(stderr, "vym: %s is not wholly applied (exit 1): %s\n", file.c_str(), why.c_str());
}

// Each table's counts of this run (an insert that updated the row of its
// key counted as updated; a restart's without the earlier runs' rows) and
// its rows left unprocessed; the exit status is the file's: 0 only when no
// row of it is left in error or unprocessed.
int ReportCounts(const APLParms& p, bool print = true)
{
    // Success only when no row is left in error or unprocessed.
    const int exitCode = p.NumErrRows == 0 && p.NumExitErr == 0 && p.NumUnprocessed == 0 ? kExitOk : kExitFault;
    if (!print || !p.p1stRtnTbl)
        return exitCode;   // no table reached: a header over no rows says nothing
    Table t{false, {40, 9, 9, 9, 9, 9, 11}};
    t.Row({"TABLE", "INSERTED", "UPDATED", "DELETED", "NOTFOUND", "ERRORS", "UNPROCESSED"});
    for (const s_APLOutputTable* o = p.p1stRtnTbl; o; o = o->pNext) {
        std::string name = o->CreatorID[0] ? std::string(o->CreatorID) + "." + o->TableName : o->TableName;
        const s_APLRunCounts& n = o->Run;
        t.Row({XfmShown(name), std::to_string(n.NumRowsIns), std::to_string(n.NumRowsUpd),
               std::to_string(n.NumRowsDel), std::to_string(n.NumDelRowsNotFound),
               std::to_string(n.NumErrorRows + n.NumExitErr), std::to_string(o->NumUnprocessed)});
    }
    return exitCode;
}

// A target database file (SQLite) this user may not write, or that
// another program has locked: what the user can do about it.
void SayTargetNotWritable(const std::string& alias, bool locked)
{
    const std::string file = VymAliasFileOf(alias);
    if (file.empty())
        return;
    if (locked)
        std::fprintf(stderr, "vym: another program holds the database file %s of %s locked: once it is done, go on "
                             "from the rows committed so far with: %s\n",
                     file.c_str(), alias.c_str(), GoOnCommand().c_str());
    else if (faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT)
        std::fprintf(stderr, "vym: the database file %s of %s cannot be written%s: make it writable, or apply into "
                             "another alias\n",
                     file.c_str(), alias.c_str(), errno == EROFS ? " (a read-only file system)" : " by this user");
    else if (faccessat(AT_FDCWD, std::filesystem::path(file).parent_path().c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT)
        std::fprintf(stderr, "vym: the folder of the database file %s of %s cannot be written by this user (the "
                             "database keeps its journal there): make it writable\n",
                     file.c_str(), alias.c_str());
}

// The conflict file read as an extract file before anything runs: one
// that is none is said as the conflict file. Apply pairs its tables with
// the apply file's by name, whatever alias or database they were extracted
// through.
// Whether the conflict file can be read; its identity (hash) in *hash.
bool ConflictFileReadable(const ApplyOpts& o, std::string* hash)
{
    std::vector<FileTable> crtables;
    return ReadFileTables(o.Conflicts, &crtables, "", nullptr, "the conflict file", nullptr, hash);
}

// Whether the database of `alias` keeps creators (SQLite keeps none); a
// connection that fails is said by the run.
bool CreatorsKept(const std::string& alias)
{
    auto* rdb = static_cast<RDB_PubFunc*>(VymCompVector(KQT_COMP_RDB));
    s_RDBConnCB* conn = nullptr;
    s_RDBConnAttr attr{};
    return rdb->RDBGethConn(alias.c_str(), &conn) != 0 || rdb->RDBGetConnAttr(conn, &attr) != 0 || attr.OwnerAllowed;
}

// A --creator for a target whose database keeps no creators (SQLite)
// would be dropped in silence, the rows going to the tables of their names:
// refused before anything runs. True when the creator can be used.
bool CreatorUsable(const std::string& creator, const std::string& alias)
{
    if (creator.empty() || CreatorsKept(alias))
        return true;
    std::fprintf(stderr, "vym: --creator %s: the database of %s keeps no creators, its tables are named alone: "
                         "refused, nothing applied; leave --creator out, as with: %s\n",
                 creator.c_str(), alias.c_str(), VymCommandWith({VymEdit::Drop("--creator")}).c_str());
    return false;
}

// --delete-all empties the tables the file flags for it (vym extract
// --delete-all): asked of a file that flags none, it would empty nothing
// while the run applied the rows on top of those already there.
bool AnyFlaggedForDeleteAll(const std::string& file, const std::vector<FileTable>& tables)
{
    for (const FileTable& f : tables)
        if (f.DeltaFlags & XF_DELTA_DELETE_ALL)
            return true;
    std::fprintf(stderr, "vym: --delete-all: no table of %s is flagged for delete-all (vym extract --delete-all "
                         "flags them): refused, nothing applied\n",
                 file.c_str());
    return false;
}

// What --delete-all empties: said by a trial, which rolled it back, and by
// a restart (or its trial) after a run that applied rows, which empties
// nothing: a delete-all comes before a run's first row only.
void SayDeleteAll(const std::vector<FileTable>& tables, bool trial, bool resumed)
{
    std::string names;
    for (const FileTable& f : tables)
        if (f.DeltaFlags & XF_DELTA_DELETE_ALL)
            names += (names.empty() ? "" : ", ") + XfmShown(f.Name);
    if (resumed)
        std::printf("apply: %s %s emptied: a delete-all comes before a run's first row, and the run this restart goes "
                    "on from applied rows already (--delete-all)\n",
                    names.c_str(), trial ? "would not be" : "not");
    else if (trial)
        std::printf("apply: a run would empty %s before applying the rows (--delete-all)\n", names.c_str());
}

int RunApply(ApplyOpts o)
{
    auto* css = static_cast<CSS_PubFunc*>(VymCompVector(KQT_COMP_CSS));
    auto* apl = static_cast<APL_PubFunc*>(VymCompVector(KQT_COMP_APL));
    auto* mem = static_cast<MEM_PubFunc*>(VymCompVector(KQT_COMP_MEM));
    const std::string alias = Upper(o.Alias);
    // Only rule X calls the exit: under A or R it would be left unused.
    if (!o.ExitLib.empty() && o.Rule != "X") {
        std::fprintf(stderr, "vym: --exit needs --rule X: rule %s %s each conflict without calling an exit\n",
                     o.Rule.empty() ? "R (the default)" : o.Rule.c_str(), o.Rule == "A" ? "applies" : "rejects");
        return kExitNeeds;
    }
    // The request holds an exit library's name in 12 bytes: a longer one
    // would load another library.
    if (o.ExitLib.size() >= sizeof(APLInputTbl{}.ConflictResExitDLLName)) {
        std::fprintf(stderr, "vym: --exit %s: an exit library's name holds at most %zu bytes: refused, nothing "
                             "applied\n",
                     XfmShown(o.ExitLib).c_str(), sizeof(APLInputTbl{}.ConflictResExitDLLName) - 1);
        return kExitFault;
    }
    if (!AliasKnown(css, alias, o.File, "vym apply FILE ALIAS (the extract file first)") ||
        !CreatorUsable(o.Creator, alias))
        return kExitFault;
    // The compiled object never replaces a file the run reads, nor one the
    // user has unless --force.
    const VymOutput target{"apply --compile", o.Compile, o.Force, {o.File, o.Conflicts, VymAliasFileOf(alias)}};
    if (!o.Compile.empty() && !VymOutputAllowed(target))
        return kExitFault;
    // Every file the run reads, looked at before anything is done.
    for (const auto& [file, role] : {std::pair{o.File, "the extract file"},
                                     {o.Conflicts, "the conflict file"},
                                     {o.Compiled, "the compiled apply object"}}) {
        const std::string why = file.empty() ? "" : KqtInputProblem(file, KqtInputUse::Positioned);
        if (!why.empty()) {
            std::fprintf(stderr, "vym: %s %s cannot be read: %s\n", role, file.c_str(), why.c_str());
            return kExitFault;
        }
    }
    // The conflict file read first: its identity is part of the run's record.
    if (!o.Conflicts.empty() && !ConflictFileReadable(o, &o.ConflictsHash))
        return kExitFault;
    std::vector<FileTable> ftables;
    // A run (or its trial) learns first how far the earlier runs went: a
    // restart goes on from there, and a run without --restart never
    // applies the rows an interrupted run committed again unless told to
    // start over.
    const bool restart = o.Restart && o.Compile.empty();
    const bool point = o.Compile.empty();
    sXFRestartPoint rp{};
    std::vector<RunTable> run;
    if (!ReadFileTables(o.File, &ftables, alias, point ? &rp : nullptr, "the extract file", &run, nullptr, !restart,
                        o.StartOver))
        return kExitFault;
    if (o.StartOver && (rp.Found || rp.Replaced || rp.CopyOf[0]))
        std::fprintf(stderr, "vym: --start-over: %s is applied from its first row over the rows an interrupted run "
                             "committed (those are applied again)\n",
                     XfmShown(o.File).c_str());
    else if (!restart && rp.Found) {
        SayFirstRunRefused(o, alias, run, rp.RunAt, rp.NumDone);
        return kExitFault;
    }
    // A run recorded in another journal of the database (an alias of
    // another search_path): starting over here would split its tables.
    if (restart && !rp.Found && rp.Elsewhere[0]) {
        SayRunElsewhere(o, alias, rp.Elsewhere, rp.ElsewhereWords, rp.ElsewhereCreator);
        return kExitFault;
    }
    // A file put in the place of one whose run was interrupted is another
    // file, even with the same rows: its restart point is not its own, and
    // its rows would go on top of what that run committed.
    if (rp.Replaced && !o.StartOver) {
        std::fprintf(stderr, "vym: apply of %s into %s refused, nothing applied: it is not the file whose run was "
                             "interrupted there (it was replaced since, rewritten or extracted again): the rows that "
                             "run committed stay in the target, and this file's rows would be applied over them; "
                             "check the target's tables against the file, then apply it from its first row with "
                             "--start-over\n",
                     XfmShown(o.File).c_str(), alias.c_str());
        return kExitFault;
    }
    if (rp.CopyOf[0] && !o.StartOver) {
        SayRunOfCopy(o, alias, rp.CopyOf);
        return kExitFault;
    }
    // A run that ended left no point: the restart is a run of its own. So
    // does a journal emptied or dropped by something else, whose rows the
    // restart then applies again.
    else if (restart && !rp.Found)
        std::fprintf(stderr, "vym: %s has no interrupted run in %s to go on from (its last run ended, none ran, or "
                             "the status journal lost its records): --restart starts over from its first row%s\n",
                     o.File.c_str(), alias.c_str(), o.DeleteAll ? ", the delete-all of its tables included" : "");
    // A restart treats the rows as the run it goes on from did, or not at all.
    if (restart && rp.Found && !RestartOptionsMatch(o, alias, run, CreatorsKept(alias)))
        return kExitFault;
    // The file's tables are shown under the target alias.
    for (const FileTable& f : ftables) {
        if (f.Alias != alias)
            VymConfigSet("XFMALIASES", f.Alias.c_str(), alias.c_str());
        if (!o.Creator.empty() && !f.Creator.empty() && f.Creator != o.Creator)
            VymConfigSet("XFMCREATORS", f.Creator.c_str(), o.Creator.c_str());
    }
    if (o.DeleteAll && !AnyFlaggedForDeleteAll(o.File, ftables))
        return kExitFault;
    APLParms p{};
    s_APLCA ca{};
    const std::string dd = DDNameOf(o.File, "the extract file");
    if (dd.empty())
        return kExitFault;
    CopyField(p.ApplyDDName, sizeof p.ApplyDDName, dd);
    if (!o.Conflicts.empty()) {
        const std::string crdd = DDNameOf(o.Conflicts, "the conflict file");
        if (crdd.empty())
            return kExitFault;
        CopyField(p.ConflictResDDName, sizeof p.ConflictResDDName, crdd);
        p.CheckForConflicts = 1;
        p.pSPLog = ExitLog;
    }
    // Not as the remote side (OnRemote), which would apply delete rows
    // whatever --deletes says: the duplicate insert's update is asked alone.
    p.UpdateDupInserts = o.Mode == "both";
    p.RestartFlag = o.Restart;
    p.PermitDeleteAll = o.DeleteAll;
    p.UseTruncateTbl = o.Truncate;
    p.CommitEveryN = o.CommitEvery;
    p.ErrRowLimit = o.ErrorLimit;
    const std::string words = ApplyRunWords(o, alias);
    p.pRunWords = words.c_str();
    std::deque<APLInputTbl> tables;
    std::deque<APLInputCol> cols;
    for (const FileTable& f : ftables) {
        APLInputTbl& t = tables.emplace_back();
        t.pDBAliasName = alias.c_str();
        // A compiled object's tables keep the creator of its compile: a run's
        // --creator is only checked against it.
        const std::string& creator = o.Creator.empty() && o.Compiled.empty() ? f.Creator : o.Creator;
        t.pCreatorID = creator.empty() ? nullptr : creator.c_str();
        t.pTableName = f.Name.c_str();
        t.AllowInserts = o.Mode != "update";
        t.AllowUpdates = o.Mode != "insert";
        t.AllowDeletes = o.Deletes;
        if (p.CheckForConflicts) {
            t.AllColsConflictable = 1;
            t.ConflictsRule = static_cast<uint8_t>(o.Rule.empty() ? 'R' : o.Rule[0]);
            CopyField(t.ConflictResExitDLLName, sizeof t.ConflictResExitDLLName, o.ExitLib);
        }
        APLInputCol** at = &t.pInputCols;
        for (const std::string& c : f.Cols) {
            APLInputCol& ic = cols.emplace_back();
            ic.pColName = c.c_str();
            ic.AllowUpdate = 1;
            *at = &ic;
            at = &ic.pNext;
        }
        if (tables.size() > 1)
            tables[tables.size() - 2].pNext = &t;
    }
    if (tables.empty()) {
        std::fprintf(stderr, "vym: %s holds no table\n", o.File.c_str());
        return kExitFault;
    }
    p.pTables = &tables.front();
    std::vector<uint8_t> obj;
    // Validation applies every row as a run would, in a unit of work rolled
    // back at the end: what a run would refuse is said, and nothing is kept.
    const bool trial = o.ValidateOnly;
    p.TrialRun = trial;
    uint8_t func = !o.Compile.empty() ? 'C' : !o.Compiled.empty() ? 'X' : 'A';
    if (func == 'X') {
        std::string why;
        if (!KqtReadInput(o.Compiled, KqtInputUse::Positioned, &obj, &why, INT32_MAX)) {
            std::fprintf(stderr, "vym: the compiled apply object %s cannot be read: %s\n", o.Compiled.c_str(),
                         why.c_str());
            return kExitFault;
        }
        p.pObjBlk = obj.data();
        p.ObjBlkLen = static_cast<int32_t>(obj.size());
    }
    if (mem->MemHeapOpen(&p.hRtnHeap, 16, 150) != 0) {
        std::fprintf(stderr, "vym: apply of %s into %s cannot start: no memory for its results\n", o.File.c_str(),
                     alias.c_str());
        return kExitFault;
    }
    if ((func == 'A' || func == 'X') && !trial)
        VymInterruptKept("vym: apply of " + o.File + " into " + alias +
                         ": the tables and rows committed before the interrupt stay; go on after the last commit "
                         "with: " + GoOnCommand());
    ApplyAnchor anchor;
    ApplyMeter& meter = anchor.Meter;
    p.pProdAnchor = &anchor;
    if (meter.Line.On())
        p.pNotifyExit = ApplyProgress;
    if (func == 'A' || func == 'X')
        p.pErrorLogExit = LogRowError;
    anchor.Compiled = func == 'X';
    int16_t rc = apl->pAplApply(func, &p, &ca);
    if (meter.Done > 0)
        meter.Line.Finish(meter.Done, meter.Table.c_str());
    anchor.Errors.Print();
    int exitCode = kExitOk;
    if (rc != 0 && func == 'X' && SayRefusedObject(o.Compiled, rc)) {
        exitCode = kExitFault;
    } else if (rc != 0 && !anchor.Mismatch.empty()) {
        // Proposed only where this user may replace the object.
        const std::string again = DalOutputRefused(o.Compiled, {o.File, o.Conflicts}, true).empty()
                                      ? ": compile it again from the file with: " + CompileAgainCommand(o)
                                      : " (compile it again from the file)";
        std::fprintf(stderr, "vym: %s does not match %s: %s: refused, nothing applied%s\n", o.Compiled.c_str(),
                     o.File.c_str(), anchor.Mismatch.c_str(), again.c_str());
        exitCode = kExitFault;
    } else if (rc != 0 && func == 'X' && std::strcmp(ca.ErrTok1, "Compiled Object") == 0 && ca.ErrTok3[0]) {
        // Compiled through an alias of another database (or of one that
        // cannot be told, or removed since): named, with the compile for
        // this alias.
        auto* rdb = static_cast<RDB_PubFunc*>(VymCompVector(KQT_COMP_RDB));
        s_RDBConnCB* conn = nullptr;
        const bool gone = rdb->RDBGethConn(ca.ErrTok3, &conn) == RDB_UNKNOWN_ALIAS;
        const std::string why = gone ? ", an alias no longer defined" : ", whose database " + alias + " does not reach";
        const std::string through = gone ? "" : "run it through an alias of that database, or ";
        std::fprintf(stderr, "vym: %s was compiled for alias %s%s: refused, nothing applied; %scompile it for %s "
                             "with: %s\n",
                     XfmShown(o.Compiled).c_str(), XfmShown(ca.ErrTok3).c_str(), why.c_str(), through.c_str(),
                     alias.c_str(),
                     CompileForAliasCommand(o, ca.ErrTok4, restart && rp.Found && RunUsedObject(run, o.Compiled))
                         .c_str());
        exitCode = kExitFault;
    } else if (rc != 0 && ca.ErrMsgNum == APLERR_RESTART_DIFFERS) {
        SayRestartDiffers(o, alias, run, ca.ErrTok1, std::string(ca.ErrTok2) + ca.ErrTok3 + ca.ErrTok4);
        exitCode = kExitFault;
    } else if (rc != 0 && !anchor.Unchecked.empty()) {
        std::fprintf(stderr, "vym: table %s of %s is not on the conflict file %s: its rows could not be checked for "
                             "conflicts: refused, nothing applied\n",
                     XfmShown(anchor.Unchecked).c_str(), o.File.c_str(), o.Conflicts.c_str());
        exitCode = kExitFault;
    } else if (rc != 0 && ServerWentAway(static_cast<ENV_PubFunc*>(VymCompVector(KQT_COMP_ENV))->EnvGetTLS())) {
        std::fprintf(stderr, "vym: apply of %s into %s stopped: the connection to the database server was lost (the "
                             "server stopped or went away; code %d). The rows committed before stay: when the server "
                             "is back, go on from the last commit with: %s\n",
                     o.File.c_str(), alias.c_str(), ca.ErrMsgNum ? ca.ErrMsgNum : rc, GoOnCommand().c_str());
        exitCode = kExitFault;
    } else if (rc != 0) {
        ENV_ThrdDesc* td = static_cast<ENV_PubFunc*>(VymCompVector(KQT_COMP_ENV))->EnvGetTLS();
        const std::string reason = ApplyReason(rc, ca);
        std::fprintf(stderr, "vym: apply of %s into %s failed: %s%s\n", o.File.c_str(), alias.c_str(),
                     reason.c_str(), DiskFull(td).c_str());
        // A connection that failed is said whole by its reason; the target
        // was never reached.
        if (!ConnectFailed(td)) {
            PrintFailureTexts(ca, td, reason);
            SayTargetNotWritable(alias, td && std::strstr(td->Edata.ErrMsg, "database is locked"));
        }
        // A restart whose creator or alias finds none of the run's tables.
        if (ca.ErrMsgNum == APLERR_TBL_NOT_FOUND && restart && rp.Found)
            SayRunTables(o, alias, run);
        // A stop at the error limit commits what came before it.
        if (ca.ErrMsgNum == APLERR_ERR_ROW_LIMIT_EXCEEDED && !trial)
            std::fprintf(stderr, "vym: the rows committed before the stop stay; once the rows in error are seen to, "
                                 "go on past them with: %s\n",
                         GoOnCommand(true).c_str());
        exitCode = kExitFault;
    } else if (func == 'C') {
        const std::string temp = VymOutputTemp(target);
        int fd = temp.empty() ? -1 : VymOutputTempFd(temp);
        bool written = fd >= 0 && VymWriteAll(fd, p.pCompileObjBlk, static_cast<size_t>(p.ObjBlkLen));
        if (fd >= 0 && close(fd) != 0)
            written = false;
        static_cast<RDB_PubFunc*>(VymCompVector(KQT_COMP_RDB))->RDBFreeMem(p.hRDBMemObj);
        if (!written) {
            std::fprintf(stderr, "vym: %s cannot be written\n", o.Compile.c_str());
            if (!temp.empty())
                VymOutputDiscard(temp);
            exitCode = kExitFault;
        } else if (!VymOutputCommit(target, temp)) {
            exitCode = kExitFault;
        } else {
            std::printf("apply: compiled object %s, %ld bytes\n", o.Compile.c_str(), static_cast<long>(p.ObjBlkLen));
        }
    }
    if (func == 'A' || func == 'X') {
        // A restart that applied nothing shows no counts: they are the
        // earlier runs', not its own.
        bool counts = true;
        if (rc == 0 && restart && rp.Found && !trial)
            counts = ReportRestart(p, rp) != 0;
        const int countsExit = ReportCounts(p, counts);
        if (rc == 0)
            exitCode = countsExit;
        if (rc == 0 && countsExit != kExitOk)
            SayNotWhole(p, o.File);
        if (rc == 0 && o.DeleteAll)
            SayDeleteAll(ftables, trial, restart && rp.NumDone > 0);
        if (trial && exitCode == kExitOk)
            std::printf("apply: %s validates against %s (a trial, rolled back: nothing applied)\n", o.File.c_str(),
                        alias.c_str());
        else if (trial)
            std::printf("apply: a run of %s into %s would fail as above (a trial, rolled back: nothing applied)\n",
                        o.File.c_str(), alias.c_str());
    }
    mem->MemHeapClose(p.hRtnHeap);
    return exitCode;
}

// ---- vym delete-all ----------------------------------------------------------------

// The tables whose foreign keys name `table`, as the catalog knows them,
// else (a SQLite alias, whose keys the ODBC catalog does not give) as the
// database file says.
std::vector<std::string> ReferringTables(CSS_PubFunc* css, const std::string& alias, const char* cid,
                                         const std::string& table)
{
    std::vector<std::string> found;
    s_CSSTblRelList* list = nullptr;
    KQT_HRTN mem = 0;
    if (css->pCSSAllRelTbls(alias.c_str(), cid, table.c_str(), nullptr, "%", "%", "%", 0, 2, &list, &mem) == 0)
        for (const s_CSSTblRelList* t = list; t; t = t->pNext)
            found.push_back(t->pTblName);
    if (mem)
        static_cast<RDB_PubFunc*>(VymCompVector(KQT_COMP_RDB))->RDBFreeMem(mem);
    sqlite3* db = nullptr;
    const std::string file = found.empty() ? VymAliasFileOf(alias) : "";
    if (file.empty() || !KqtInputProblem(file, KqtInputUse::DatabaseOrEmpty).empty() ||
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return found;
    }
    sqlite3_stmt* st = nullptr;
    const char* sql = "SELECT DISTINCT m.name FROM sqlite_schema m, pragma_foreign_key_list(m.name) k "
                      "WHERE m.type = 'table' AND k.\"table\" = ?1 COLLATE NOCASE ORDER BY m.name";
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            found.push_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return found;
}

// A table whose rows others still refer to cannot be emptied alone: names
// the tables that refer to it, directly or through others, and are not
// emptied with it.
void SayReferringTables(CSS_PubFunc* css, const std::string& alias, const s_RDBProcOrderEntry& e,
                        const s_RDBProcOrder& order)
{
    if (!e.pTableName)
        return;
    auto among = [](const std::vector<std::string>& names, const std::string& name) {
        return std::any_of(names.begin(), names.end(),
                           [&](const std::string& n) { return strcasecmp(n.c_str(), name.c_str()) == 0; });
    };
    std::vector<std::string> emptied, found{e.pTableName};
    for (int i = 0; i < order.NumTbls; ++i)
        if (order.Tbl[i].pTableName)
            emptied.push_back(order.Tbl[i].pTableName);
    for (size_t k = 0; k < found.size() && found.size() < 64; ++k)
        for (const std::string& child : ReferringTables(css, alias, e.pCreatorID ? e.pCreatorID : "", found[k]))
            if (!among(found, child))
                found.push_back(child);
    std::string named;
    std::vector<VymEdit> more;
    for (size_t k = 1; k < found.size(); ++k)
        if (!among(emptied, found[k])) {
            named += (named.empty() ? "" : ", ") + found[k];
            more.push_back(VymEdit::Append(found[k]));
        }
    if (!named.empty())
        std::fprintf(stderr, "vym: rows of %s refer to %s (directly or through each other): empty them with it, "
                             "with: %s\n",
                     named.c_str(), e.pTableName, VymCommandWith(more).c_str());
}
int RunDeleteAll(const ProcOrderOpts& o, bool truncate)
{
    auto* css = static_cast<CSS_PubFunc*>(VymCompVector(KQT_COMP_CSS));
    auto* apl = static_cast<APL_PubFunc*>(VymCompVector(KQT_COMP_APL));
    const std::string alias = Upper(o.Alias);
    if (!AliasKnown(css, alias))
        return kExitFault;
    std::deque<std::string> names;
    std::deque<APLInputTbl> tables;
    if (!InputTables(o, alias, &names, &tables))
        return kExitFault;
    APLParms p{};
    s_APLCA ca{};
    p.pTables = &tables.front();
    p.BuildProcessOrder = 1;
    int16_t rc = apl->pAplApply('P', &p, &ca);
    if (rc != 0) {
        std::fprintf(stderr, "vym: the process order of %s cannot be determined: %s\n", alias.c_str(),
                     ApplyReason(rc, ca).c_str());
        return kExitFault;
    }
    int16_t idx = 0;
    rc = apl->pAplStandAloneDeleteAll(p.pProcessOrder, truncate ? 1 : 0, &idx);
    int exitCode = kExitOk;
    if (rc != 0) {
        const s_RDBProcOrderEntry& e = p.pProcessOrder->Tbl[idx];
        s_APLCA none{};
        none.ErrMsgNum = rc;
        std::fprintf(stderr, "vym: delete-all stopped at %s: %s\n", e.pTableName ? e.pTableName : "",
                     rc > 0 ? ApplyReason(APL_ERROR, none).c_str() : CatalogReason(rc).c_str());
        if (rc == APLERR_DELALL_CONSTRAINT)
            SayReferringTables(css, alias, e, *p.pProcessOrder);
        exitCode = kExitFault;
    } else {
        for (int16_t i = static_cast<int16_t>(p.pProcessOrder->NumTbls - 1); i >= 0; --i)
            std::printf("emptied %s\n", p.pProcessOrder->Tbl[i].pTableName);
    }
    static_cast<RDB_PubFunc*>(VymCompVector(KQT_COMP_RDB))->RDBFreeMem(p.hRDBMemProcOrder);
    return exitCode;
}

// Environment, catalog services, file allocation and apply started around `run`.
template <class Run>
int WithApply(const std::string& home, bool dal, Run run)
{
    return WithCatalog(home, [&] {
        if (VymCompStart(KQT_COMP_APL, "RXvAPL00") != 0 || (dal && VymCompStart(DAL_COMP, "RXvDAL00") != 0)) {
            std::fprintf(stderr, "vym: %s\n", VymLastError());
            return kExitFault;
        }
        return run();
    });
}

ApplyOpts g_apply;
ProcOrderOpts g_delAll;
bool g_delAllTruncate = false;

ProcOrderOpts g_order;

const VymCommands g_aplCommands({"process-order", "apply", "delete-all"}, [](CLI::App& app, VymCliContext& ctx) {
    // Each command line starts from the options' defaults (a batch parses many).
    g_apply = ApplyOpts{};
    g_delAll = ProcOrderOpts{};
    g_delAllTruncate = false;
    g_order = ProcOrderOpts{};
    CLI::App* cmd = app.add_subcommand("process-order", "The referential process order of tables of a DB alias");
    VymName(cmd->add_option("alias", g_order.Alias, "DB alias"))->required();
    VymTable(cmd->add_option("tables", g_order.Tables, "CREATOR.NAME or NAME"))->required();
    cmd->add_flag("--directory-rels", g_order.DirectoryRels, "with the relationships defined in the directory");
    cmd->add_flag("--tsv", g_order.Tsv, "tab-separated, with a header line");
    cmd->callback([&ctx] { ctx.exitCode = WithApply(ctx.home, false, [] { return PrintOrder(g_order); }); });

    CLI::App* a = app.add_subcommand("apply", "An extract file applied to the tables of a DB alias");
    VymInputFile(a->add_option("file", g_apply.File, "extract file"), VymKind::File, "the extract file")->required();
    VymName(a->add_option("alias", g_apply.Alias, "target DB alias"))->required();
    CLI::Option* mode = VymChoice(
        a->add_option("--mode", g_apply.Mode, "insert or update rows only, or both (a duplicate insert updates)"),
        {"insert", "update", "both"});
    CLI::Option* deletes = a->add_flag("--deletes", g_apply.Deletes, "apply delete rows");
    VymName(a->add_option("--creator", g_apply.Creator, "the target tables' creator"));
    CLI::Option* every =
        a->add_option("--commit-every", g_apply.CommitEvery, "commit every N rows")->check(CLI::Range(0, INT32_MAX));
    CLI::Option* limit =
        a->add_option("--error-limit", g_apply.ErrorLimit,
                      "stop after N error rows of this run (a restart counts its own, not the rows in error the run "
                      "it goes on from left)")
            ->check(CLI::Range(0, INT32_MAX));
    CLI::Option* restart = a->add_flag("--restart", g_apply.Restart,
                                       "go on after the last commit of an earlier run: into the same tables, with the "
                                       "same --mode, --deletes, --delete-all, --conflicts, --rule, --exit and "
                                       "--compiled (refused otherwise)");
    a->add_flag("--start-over", g_apply.StartOver,
                "apply the file from its first row though an interrupted run of it (or of the file it replaced) "
                "committed rows: those are applied again (refused otherwise, proposing the restart)")
        ->excludes(restart);
    CLI::Option* da = a->add_flag("--delete-all", g_apply.DeleteAll,
                                  "empty the tables the file flags (vym extract --delete-all) before its rows are "
                                  "applied; refused when the run could apply none of such a table's rows");
    a->add_flag("--truncate", g_apply.Truncate,
                "empty them with TRUNCATE on Oracle, SQL Server and Sybase (elsewhere, SQLite and PostgreSQL among "
                "them, with DELETE as without it)")
        ->needs(da);
    CLI::Option* cr = VymInputFile(a->add_option("--conflicts", g_apply.Conflicts, "conflict resolution file (before images)"),
                                   VymKind::File, "the conflict file");
    CLI::Option* rule =
        VymChoice(a->add_option("--rule", g_apply.Rule, "A apply, X the exit decides, R reject"), {"A", "X", "R"})
            ->needs(cr);
    CLI::Option* exitLib = VymName(a->add_option("--exit", g_apply.ExitLib,
                                                 "conflict resolution exit library (plain name, exit folder), with "
                                                 "--rule X"))
                               ->needs(cr);
    CLI::Option* v = a->add_flag("--validate-only", g_apply.ValidateOnly, "a trial run, rolled back: what a run would refuse, and its exit status");
    // The object keeps the tables, columns, kinds of row and conflict checks;
    // how a run commits, stops, restarts and empties its tables is the run's
    // (given with --compiled), so --compile refuses them rather than drop them.
    CLI::Option* c = VymOutputFile(a->add_option("--compile", g_apply.Compile,
                                                 "write the compiled apply object (its run takes --commit-every, "
                                                 "--error-limit, --restart and --delete-all)"))
                         ->excludes(v)
                         ->excludes(every)
                         ->excludes(limit)
                         ->excludes(restart)
                         ->excludes("--start-over")
                         ->excludes(da);
    // The object keeps the kinds of row and the conflict rule its --compile
    // gave; the conflict file is the run's.
    VymInputFile(a->add_option("--compiled", g_apply.Compiled,
                               "run a compiled apply object (with the --mode and --deletes it was compiled with, and "
                               "its --rule and --exit; --creator, when given, must be the one it was compiled with; "
                               "--conflicts needed when it was compiled with one, refused otherwise)"), VymKind::File, "the compiled apply object")
        ->excludes(v)
        ->excludes(c)
        ->excludes(mode)
        ->excludes(deletes)
        ->excludes(rule)
        ->excludes(exitLib);
    a->add_flag("--force", g_apply.Force, "--compile replaces an existing file")->needs(c);
    a->callback([&ctx, a] {
        g_apply.Valued = VymValuedOptions(*a);
        ctx.exitCode = WithApply(ctx.home, true, [] { return RunApply(g_apply); });
    });

    CLI::App* d = app.add_subcommand("delete-all", "Tables emptied over their process order, last first");
    VymName(d->add_option("alias", g_delAll.Alias, "DB alias"))->required();
    VymTable(d->add_option("tables", g_delAll.Tables, "CREATOR.NAME or NAME"))->required();
    d->add_flag("--truncate", g_delAllTruncate, "TRUNCATE on Oracle, SQL Server and Sybase (DELETE elsewhere, SQLite and "
                                                 "PostgreSQL among them)");
    d->callback([&ctx] {
        ctx.exitCode = WithApply(ctx.home, false, [] { return RunDeleteAll(g_delAll, g_delAllTruncate); });
    });
});

}  // namespace
