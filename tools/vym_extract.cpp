// vym_extract - `vym extract ALIAS TABLE... OUT`: the rows of tables of a DB
// alias written to an extract file through the OSIO engine. The tables'
// shapes come from catalog services (columns, primary key), their rows from
// the alias's connection, every name delimited by the relational services.
#include "vymcli.h"
#include "vymcss.h"
#include "vymhost.h"
#include "vymout.h"
#include "vymprogress.h"

#include "../platform/xfm/xfmext.h"
#include "../platform/xfm/xfmosio.h"
#include "cssvec.h"
#include "rdbchars.h"
#include "rdbtypes.h"
#include "dalvec.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <strings.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

struct ExtractOpts {
    std::string Alias;
    std::vector<std::string> Tables;   // then the output file last
    bool Segmented = false;
    bool Compress = false;
    std::string Action = "insert";
    bool DeleteAll = false;
    bool Force = false;
};

std::string Stamp()
{
    timeval tv{};
    gettimeofday(&tv, nullptr);
    std::tm tm{};
    gmtime_r(&tv.tv_sec, &tm);
    char s[64];
    std::snprintf(s, sizeof s, "%04d-%02d-%02d-%02d.%02d.%02d.%06ld", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<long>(tv.tv_usec));
    return s;
}

// Why a call failed: a connection in the user's words, else the code and
// its insert.
std::string Reason(int16_t rc)
{
    auto* env = static_cast<ENV_PubFunc*>(VymCompVector(KQT_COMP_ENV));
    ENV_ThrdDesc* td = env->EnvGetTLS();
    const int32_t code = td && td->Edata.ExtCode ? td->Edata.ExtCode : rc;
    if (std::string conn = ConnectFailureReason(code); !conn.empty())
        return conn;
    return "code " + std::to_string(code) + ErrTokenShown(td);
}

// The name of the table as the catalog lists it: SQLite finds a table under
// any case of its name ("album" for Album), and the file must carry the name
// the table has, by which a database that tells cases apart finds it. The
// name as given when the catalog lists it so too, or lists no single table
// of that name in another case.
std::string CatalogSpelling(CSS_PubFunc* css, const std::string& alias, const std::string& creator,
                            const std::string& name)
{
    s_CSSTblList* list = nullptr;
    KQT_HRTN mem = 0;
    const int16_t rc =
        css->pCSSTblList(alias.c_str(), creator.empty() ? "%" : creator.c_str(), name.c_str(), 0xF, 0, &list, &mem);
    std::string spelt;
    int alike = 0;
    bool exact = false;
    for (const s_CSSTblList* e = rc == 0 ? list : nullptr; e; e = e->pNext) {
        exact = exact || name == e->TblName;
        if (strcasecmp(name.c_str(), e->TblName) == 0 && alike++ == 0)
            spelt = e->TblName;
    }
    if (mem)
        static_cast<RDB_PubFunc*>(VymCompVector(KQT_COMP_RDB))->RDBFreeMem(mem);
    return exact || alike != 1 ? name : spelt;
}

// CREATOR.NAME (or NAME) as its creator and name.
void SplitSpec(const std::string& spec, std::string* creator, std::string* name)
{
    size_t dot = spec.find('.');
    *creator = dot == std::string::npos ? "" : spec.substr(0, dot);
    *name = dot == std::string::npos ? spec : spec.substr(dot + 1);
}

// The output forgotten: a last argument that names no file but a table of
// the alias, whose name would become the output's.
// The edits that put the arguments of a command whose first word is no
// alias in their places, where its second word is one: given as TABLE
// ALIAS ... OUT (the first word a table of that alias), the two change
// places; given as OUT ALIAS TABLE..., OUT goes after the last table.
std::vector<VymEdit> ArgumentsInPlace(CSS_PubFunc* css, const ExtractOpts& o)
{
    std::string creator, name;
    SplitSpec(o.Alias, &creator, &name);
    RDB_TblDef h{};
    const std::string other = Upper(o.Tables.front());
    if (css->pCSSInitAllDBAlias() == 0 && AliasInCache(css, other) &&
        css->pCSSGetTblHandle(other.c_str(), creator.c_str(), name.c_str(), &h) == 0)
        return {VymEdit::Swap(o.Alias, o.Tables.front())};
    return {VymEdit::MoveAfter(o.Alias, o.Tables.back())};
}

bool OutputIsATable(CSS_PubFunc* css, const std::string& alias, const std::string& out)
{
    struct stat st;
    if (lstat(out.c_str(), &st) == 0)
        return false;
    std::string creator, name;
    SplitSpec(out, &creator, &name);
    RDB_TblDef h{};
    if (css->pCSSGetTblHandle(alias.c_str(), creator.c_str(), name.c_str(), &h) != 0)
        return false;
    std::fprintf(stderr, "vym: extract: the last argument %s is a table of %s and no file: name the output file "
                         "last (vym extract ALIAS TABLE... OUT; a file of that name as ./%s)\n",
                 out.c_str(), alias.c_str(), out.c_str());
    return true;
}

// The shape of CREATOR.NAME (or NAME) from catalog services: its columns in
// table order, the primary key's positions, the catalog's own names.
bool Shape(CSS_PubFunc* css, RDB_PubFunc* rdb, s_RDBConnCB* conn, const std::string& alias, const std::string& spec,
           uint8_t flags, xfm::Table* t)
{
    std::string creator, name;
    SplitSpec(spec, &creator, &name);
    RDB_TblDef h{};
    if (int16_t rc = css->pCSSGetTblHandle(alias.c_str(), creator.c_str(), name.c_str(), &h)) {
        std::fprintf(stderr, "vym: %s cannot be found in %s: %s\n", spec.c_str(), alias.c_str(), Reason(rc).c_str());
        return false;
    }
    RDB_ColList* list = nullptr;
    KQT_HRTN mem = 0;
    if (int16_t rc = css->pCSSTblCols(&h, &list, &mem)) {
        std::fprintf(stderr, "vym: the columns of %s cannot be listed: %s\n", spec.c_str(), Reason(rc).c_str());
        return false;
    }
    s_CSSPK pk{};
    if (css->pCSSTblPK(&h, &pk, 0) != 0)
        pk = s_CSSPK{};
    t->Alias = alias;
    t->Creator = h.pCIDName ? h.pCIDName : creator;
    t->Name = CatalogSpelling(css, alias, t->Creator, h.pObjName ? h.pObjName : name);
    t->DeltaFlags = flags;
    for (int i = 0; i < list->NumCols; ++i) {
        const RDB_ColDef& d = list->Col[i].ColDef;
        xfm::Column c;
        c.Name = d.pColName;
        c.Type = d.DataType;
        c.DBMSIntType = d.DBMSIntType;
        c.Len = d.Len;
        c.Chars = d.CharCounted ? RdbCharsOf(d) : 0;
        c.Precision = d.Precision;
        c.Scale = d.Scale;
        c.Nullable = d.Nullable;
        for (int k = 0; k < pk.NumCols && k < CSS_MAX_KEY_COLS; ++k)
            if (pk.Col[k].pColName && std::strcmp(pk.Col[k].pColName, d.pColName) == 0)
                c.KeySeq = static_cast<int16_t>(k + 1);
        t->Cols.push_back(std::move(c));
    }
    rdb->RDBFreeMem(mem);
    std::string why;
    if (!xfm::SizeLongKeys(rdb, conn, t, &why)) {
        std::fprintf(stderr, "vym: %s: %s\n", spec.c_str(), why.c_str());
        return false;
    }
    int bad = 0;
    if (!xfm::LayOut(t, &bad)) {
        const xfm::Column& c = t->Cols[bad];
        const char* type = RdbTypeName(c.Type);
        std::fprintf(stderr, "vym: %s: column %s (%s) %s\n", spec.c_str(), c.Name.c_str(),
                     type ? type : ("type " + std::to_string(c.Type)).c_str(),
                     c.KeySeq > 0 ? "is a key column the extract file's key cannot hold"
                                  : "has a type the extract file cannot hold");
        return false;
    }
    return true;
}

// The engine's code for a volume without room for a write ("Insufficient
// space on volume").
constexpr int32_t kOsioDiskFull = 9445;

std::string QualifiedName(const xfm::Table& t)
{
    return t.Creator.empty() ? t.Name : t.Creator + "." + t.Name;
}

// Why the output could not be written: "disk full" when the engine found no
// room on the volume, else the engine's text.
std::string WriteFault(DAL_PubFunc* dal, const xfm::OsioSink& sink)
{
    OSIO_Error* e = nullptr;
    if (dal->pDalGetLastOSIOError && dal->pDalGetLastOSIOError(&e) == 0 && e &&
        (e->rc == kOsioDiskFull || e->rcSummary == kOsioDiskFull))
        return "disk full";
    return sink.Text();
}

int Extract(const ExtractOpts& o)
{
    auto* css = static_cast<CSS_PubFunc*>(VymCompVector(KQT_COMP_CSS));
    auto* rdb = static_cast<RDB_PubFunc*>(VymCompVector(KQT_COMP_RDB));
    auto* dal = static_cast<DAL_PubFunc*>(VymCompVector(DAL_COMP));
    const std::string alias = Upper(o.Alias);
    const std::string out = o.Tables.back();
    uint8_t action = o.Action == "update" ? XF_ACTION_UPDATE : o.Action == "delete" ? XF_ACTION_DELETE : XF_ACTION_INSERT;
    uint8_t flags = static_cast<uint8_t>((action == XF_ACTION_INSERT   ? XF_DELTA_INSERTS
                                          : action == XF_ACTION_UPDATE ? XF_DELTA_UPDATES
                                                                       : XF_DELTA_DELETES) |
                                         (o.DeleteAll ? XF_DELTA_DELETE_ALL : 0));
    // Never the alias's own database, nor anything the user has unless --force.
    const VymOutput target{"extract", out, o.Force, {VymAliasFileOf(alias)}, o.Segmented};
    if (!VymOutputAllowed(target))
        return kExitFault;
    if (!AliasKnown(css, alias, o.Tables.front(), "vym extract ALIAS TABLE... OUT (the alias first, the output file last)",
                    ArgumentsInPlace(css, o)))
        return kExitFault;
    if (OutputIsATable(css, alias, out))
        return kExitMissing;
    s_RDBConnCB* conn = nullptr;
    if (int16_t rc = rdb->RDBGethConn(alias.c_str(), &conn)) {
        std::fprintf(stderr, "vym: no connection to %s: %s\n", alias.c_str(), Reason(rc).c_str());
        return kExitFault;
    }
    std::vector<xfm::Table> tables;
    for (size_t i = 0; i + 1 < o.Tables.size(); ++i) {
        xfm::Table t;
        if (!Shape(css, rdb, conn, alias, o.Tables[i], flags, &t))
            return kExitFault;
        // Named twice (under any spelling the catalog resolves alike), its
        // rows would be in the file twice.
        for (const xfm::Table& before : tables)
            if (before.Creator == t.Creator && before.Name == t.Name) {
                std::fprintf(stderr, "vym: the table %s is named twice\n", QualifiedName(t).c_str());
                return kExitFault;
            }
        tables.push_back(std::move(t));
    }
    // A plain file is written under a temporary name and renamed when
    // whole; a segmented one the engine names so itself.
    const std::string temp = o.Segmented ? out : VymOutputTemp(target);
    if (temp.empty())
        return kExitFault;
    xfm::OsioSink sink(dal);
    xfm::OsioOut how;
    how.Segmented = o.Segmented;
    how.Compress = o.Compress;
    if (!sink.Open(temp, xfm::kDefaultBlockSize, how)) {
        // Another run writing the output names it itself.
        if (const std::string busy = VymOsioInUse(dal); !busy.empty())
            std::fprintf(stderr, "vym: extract: %s\n", busy.c_str());
        else
            std::fprintf(stderr, "vym: %s: %s\n", out.c_str(), sink.Text().c_str());
        if (!o.Segmented)
            VymOutputDiscard(temp);
        return kExitFault;
    }
    if (o.Segmented)
        VymOutputNoteSegmented(0, out, sink.Guid());   // an interrupt removes its temporaries
    xfm::Writer w(&sink, xfm::kDefaultBlockSize, Stamp());
    VymProgress meter(true, VymProgress::kRows);
    std::string at;   // the table whose rows are read
    w.OnRows([&](uint64_t rows) { meter.Update(static_cast<int64_t>(rows), at.c_str()); });
    bool ok = w.Begin();
    std::string why;
    std::vector<std::string> changed, notes;   // values whose SQLite storage class the file does not keep
    for (const xfm::Table& t : tables) {
        if (!ok)
            break;
        at = QualifiedName(t);
        ok = xfm::ClassChanges(rdb, conn, t, &notes, &why) && w.BeginTable(t) &&
             xfm::ExtractRows(rdb, conn, t, action, &w, &why) && w.EndTable();
        for (const std::string& n : notes)
            changed.push_back(at + ": " + n);
        if (!ok && why.empty())
            why = w.Error();
        if (!ok)
            why = t.Name + ": " + why;
    }
    ok = ok && w.Finish();
    rdb->RDBRollbackConn(static_cast<ENV_PubFunc*>(VymCompVector(KQT_COMP_ENV))->EnvGetTLS(), conn);
    if (ok && o.Segmented && !VymOutputAllowed(target))
        ok = false, why = "the output changed while it was written";
    if (w.Rows() > 0)
        meter.Finish(static_cast<int64_t>(w.Rows()), at.c_str());
    if (!ok) {
        // A block the engine could not write: the reason is the engine's,
        // whose worker has told it once the file is given up.
        sink.Abandon();
        if (!sink.Text().empty())
            why = WriteFault(dal, sink);
        if (!o.Segmented)
            VymOutputDiscard(temp);
        std::fprintf(stderr, "vym: extract to %s failed, nothing written: %s\n", out.c_str(),
                     !why.empty() ? why.c_str() : !w.Error().empty() ? w.Error().c_str() : sink.Text().c_str());
        return kExitFault;
    }
    if (!sink.Close()) {
        std::fprintf(stderr, "vym: %s: %s\n", out.c_str(), WriteFault(dal, sink).c_str());
        if (!o.Segmented)
            VymOutputDiscard(temp);
        return kExitFault;
    }
    VymOutputSegmentedDone(0);
    if (!o.Segmented && !VymOutputCommit(target, temp))
        return kExitFault;
    for (const std::string& n : changed)
        std::fprintf(stderr, "vym: extract: %s\n", n.c_str());
    std::printf("extract: %s: %s, %s\n", out.c_str(), VymCount(tables.size(), "table").c_str(),
                VymCount(w.Rows(), "row").c_str());
    return kExitOk;
}

int CmdExtract(const std::string& home, const ExtractOpts& o)
{
    if (o.Tables.size() < 2) {
        std::fprintf(stderr, "vym: extract needs at least one table and the output file\n");
        return kExitMissing;
    }
    if (o.Compress && !o.Segmented) {
        std::fprintf(stderr, "vym: --compress needs --segmented\n");
        return kExitNeeds;
    }
    if (!VymCliStartEnv(home))
        return kExitNoStart;
    int rc = kExitFault;
    if (VymCompStart(KQT_COMP_CSS, "RXvCSS00") != 0 || VymCompStart(DAL_COMP, "RXvDAL00") != 0)
        std::fprintf(stderr, "vym: %s\n", VymLastError());
    else
        rc = Extract(o);
    VymEnvStop();
    return rc;
}

ExtractOpts g_extract;

const VymCommands g_extractCommands({"extract"}, [](CLI::App& app, VymCliContext& ctx) {
    // Each command line starts from the options' defaults (a batch parses many).
    g_extract = ExtractOpts{};
    CLI::App* cmd = app.add_subcommand("extract", "Rows of tables of a DB alias into an extract file");
    VymDeclare(cmd->add_option("alias", g_extract.Alias, "DB alias"), VymKind::Name)->required();
    VymDeclare(cmd->add_option("tables", g_extract.Tables, "TABLE... OUT: CREATOR.NAME or NAME, then the output file"), VymKind::TablesOut)
        ->required();
    cmd->add_flag("--segmented", g_extract.Segmented, "a segmented file");
    cmd->add_flag("--compress", g_extract.Compress, "compressed pages (with --segmented)");
    VymDeclare(cmd->add_option("--action", g_extract.Action, "the rows' action"), VymKind::Choice)
        ->check(CLI::IsMember({"insert", "update", "delete"}));
    cmd->add_flag("--delete-all", g_extract.DeleteAll,
                  "flag the tables for delete-all: vym apply --delete-all empties them before it applies the rows "
                  "(a plain apply empties nothing)");
    cmd->add_flag("--force", g_extract.Force, "replace an existing output file");
    cmd->callback([&ctx] { ctx.exitCode = CmdExtract(ctx.home, g_extract); });
});

}  // namespace
