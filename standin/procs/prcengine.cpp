// prcengine - the procedure fixture engine: dynamic SQL for the families
// that read their catalogs through stored procedures. Each call is checked
// against the procedure the connection's fixture installs (the exact text,
// the parameter and result lists, the kind), its inputs decoded by the
// list's offsets, its rows taken from scripted rows or from the procedure's
// body run on the fixture, and written through the fetch's list. One cursor
// per connection; every call logged; faults injected on request.
#include "fixshare.h"
#include "prcint.h"

#include "dsqengine.h"
#include "dssvec.h"
#include "kqterr.h"
#include "odbcstr.h"
#include "rdbfld.h"
#include "vymhost.h"

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <tuple>

#include <strings.h>

namespace vymprocs {

namespace {

struct Cursor {
    uint32_t handle = 0;
    std::string proc;
    std::vector<Row> rows;
    size_t next = 0;
    int fetches = 0;
    void* outRec = nullptr;
    int32_t outLen = 0;
    std::optional<Fault> fault;
};

struct ConnState {
    std::string alias;
    std::shared_ptr<Fixture> fx;
    std::optional<Cursor> cur;
};

struct Scripted {
    std::vector<std::string> inputs;   // empty: any
    std::vector<Row> rows;
};

std::mutex g_mu;   // guards everything below; held for a whole call
std::map<const s_RDBConnCB*, ConnState> g_conns;
std::map<std::pair<std::string, std::string>, std::vector<Scripted>> g_scripts;   // (alias, proc)
std::vector<Fault> g_faults;
std::map<std::string, int> g_calls;   // opens per procedure
std::vector<LogEntry> g_log;
uint32_t g_lastHandle = 0;

void Note(const std::string& what, const ConnState* st, const std::string& proc, const std::string& detail,
          const std::string& text = "")
{
    g_log.push_back({what, st ? st->alias : "", proc, detail, text});
}

ENV_ThrdDesc* Thread(ENV_ThrdDesc* td)
{
    if (td)
        return td;
    auto* env = static_cast<ENV_PubFunc*>(VymCompVector(KQT_COMP_ENV));
    return env ? env->EnvGetTLS() : nullptr;
}

// A database error as the product's client would report it: the thread's
// RDB_ThrdBlk and error area filled, ErrDbmsErr told; answers `code`.
int16_t DbError(ENV_ThrdDesc* td, s_RDBConnCB* conn, int16_t code, const char* func, const std::string& msg,
                const std::string& stmt = "")
{
    td = Thread(td);
    if (!td)
        return code;
    if (auto* tb = static_cast<RDB_ThrdBlk*>(td->pRdbTb)) {
        s_DBMS_GenericErr& e = tb->dberr;
        std::memset(&tb->db, 0, sizeof tb->db);
        e.ErrPresent = 1;
        e.DBMSType = conn->DBMSType;
        e.hConn = conn;
        e.NonFatalCode = 0;
        e.ErrDuringCtlgConn = conn->CtlgConn;
        e.RetryCount = 0;
        std::snprintf(e.FuncName, sizeof e.FuncName, "%s", func);
        size_t n = std::min(stmt.size(), sizeof e.ErrStmt - 1);
        std::memcpy(e.ErrStmt, stmt.data(), n);
        e.ErrStmt[n] = '\0';
        e.ErrStmtLen = static_cast<int16_t>(n);
        tb->db.rdb.Reason = code;
        std::snprintf(tb->db.rdb.Text, sizeof tb->db.rdb.Text, "%s", msg.c_str());
    }
    td->Edata.ErrCompId = KQT_COMP_DSQ;
    td->Edata.RetCode = code;
    KqtErrPush(&td->Edata, 1, code, msg.c_str());
    std::snprintf(td->Edata.ErrMsg, sizeof td->Edata.ErrMsg, "%s", msg.c_str());
    if (auto* err = static_cast<ERR_PubFunc*>(VymCompVector(KQT_COMP_ERR)); err && err->ErrDbmsErr)
        err->ErrDbmsErr();
    return code;
}

// A call refused before it reaches a backend: logged, answered with 7500.
int16_t Refuse(ENV_ThrdDesc* td, s_RDBConnCB* conn, ConnState* st, const char* func, const std::string& proc,
               const std::string& msg, const std::string& text = "")
{
    Note("refused", st, proc, msg, text);
    return DbError(td, conn, RDB_DBMS_ERROR, func, msg, text);
}

// "Fixture=PATH" of a connection string, read as vym reads it (an output
// rule protects that file); empty when it names none.
std::string FixturePath(const char* connectStr)
{
    std::string path;
    OdbcAttrValue(connectStr, "Fixture", &path);
    return path;
}

}  // namespace

bool AliasFixturePath(const std::string& alias, std::string* path, std::string* why)
{
    auto* dss = static_cast<DSS_PubFunc*>(VymCompVector(KQT_COMP_DSS));
    DSS_DBAliasRec rec{};
    if (!dss || dss->DSSGetDBAlias(alias.c_str(), &rec) != 0) {
        *why = "DB alias " + alias + " cannot be read from the directory";
        return false;
    }
    *path = FixturePath(rec.ConnectStr);
    explicit_bzero(rec.ConnectStr, sizeof rec.ConnectStr);
    explicit_bzero(rec.CtlgAccessPswd, sizeof rec.CtlgAccessPswd);
    if (path->empty()) {
        *why = "DB alias " + alias + " names no fixture (Fixture=PATH)";
        return false;
    }
    return true;
}

namespace {

// The connection's state, its fixture loaded on first use.
ConnState* StateOf(ENV_ThrdDesc* td, s_RDBConnCB* conn, const char* func, int16_t* rc)
{
    ConnState& st = g_conns[conn];
    if (st.fx)
        return &st;
    st.alias = conn->pDBAliasName ? conn->pDBAliasName : "";
    std::string path, why;
    if (!AliasFixturePath(st.alias, &path, &why)) {
        *rc = Refuse(td, conn, &st, func, "", why);
        return nullptr;
    }
    std::shared_ptr<Fixture> fx = LoadFixture(path, &why);
    if (fx && (fx->info.family != conn->DBMSType || fx->info.release != conn->DBMSDLLVer))
        why = "fixture " + path + " stands in for " + fx->info.family + " release " + std::to_string(fx->info.release) +
              ", not for " + conn->DBMSType + " release " + std::to_string(conn->DBMSDLLVer);
    if (!fx || !why.empty()) {
        *rc = Refuse(td, conn, &st, func, "", why);
        return nullptr;
    }
    st.fx = fx;
    return &st;
}

std::string Quoted(const std::string& s)
{
    return "'" + s + "'";
}

// The installed procedure a text calls, checked against its installed text.
const ProcDef* Resolve(const Fixture& fx, const std::string& text, const CallText& call, std::string* why)
{
    const ProcDef* def = nullptr;
    if (call.call) {
        if (!SafeOwner(call.owner)) {
            *why = "owner " + Quoted(call.owner) + " is not 1 to 30 letters, digits, '_', '$' or '#'";
            return nullptr;
        }
        auto it = fx.procs.find(call.name);
        if (it == fx.procs.end()) {
            *why = "procedure " + call.name + " is not installed in " + fx.path;
            return nullptr;
        }
        def = &it->second;
    } else {
        for (const auto& [name, d] : fx.procs)
            if (d.kind == 0 && RenderText(d.text, fx.info.owner) == text)
                def = &d;
        if (!def) {
            *why = "no statement installed in " + fx.path + " has this text";
            return nullptr;
        }
    }
    std::string expected = RenderText(def->text, fx.info.owner);
    if (text != expected) {
        *why = def->name + ": the text differs from the installed one at " + FirstDifference(expected, text);
        return nullptr;
    }
    return def;
}

bool SameName(const char* listName, const std::string& defName)
{
    return listName && strcasecmp(listName, defName.c_str()) == 0;
}

// A list against the procedure's columns: count, data type and length of
// each, and for the families that bind by name, the name (case aside).
bool ListMatches(char family, const char* side, const RDB_ColList* list, const std::vector<ColDef>& cols,
                 std::string* why)
{
    int32_t n = list ? list->NumCols : 0;
    if (n != static_cast<int32_t>(cols.size())) {
        *why = std::string(side) + " list has " + std::to_string(n) + " columns, the procedure " +
               std::to_string(cols.size());
        return false;
    }
    for (int32_t i = 0; i < n; ++i) {
        const RDB_ColDef& c = list->Col[i].ColDef;
        const ColDef& d = cols[static_cast<size_t>(i)];
        std::string at = std::string(side) + " column " + std::to_string(i + 1) + " (" + d.name + ")";
        if (c.DataType != d.dataType || c.Len != d.len) {
            *why = at + " is DataType " + std::to_string(c.DataType) + " Len " + std::to_string(c.Len) +
                   ", installed DataType " + std::to_string(d.dataType) + " Len " + std::to_string(d.len);
            return false;
        }
        if ((family == 'O' || family == 'S') && !SameName(c.pColName, d.name)) {
            *why = at + " is bound as " + Quoted(c.pColName ? c.pColName : "");
            return false;
        }
    }
    return true;
}

// Every field of a list inside a record of `len` bytes, of a form dynamic SQL exchanges.
bool FieldsFit(const char* side, const RDB_ColList* list, const void* rec, int32_t len, std::string* why)
{
    int32_t n = list ? list->NumCols : 0;
    if (n > 0 && !rec) {
        *why = std::string("no ") + side + " record";
        return false;
    }
    for (int32_t i = 0; i < n; ++i) {
        const s_RDBColListEntry& e = list->Col[i];
        RdbFieldShape shape;
        if (!RdbFieldShapeOf(e.ColDef, &shape) || RdbFieldKindOf(e.ColDef) == RFK_LOB) {
            *why = std::string(side) + " column " + std::to_string(i + 1) + " has a data type dynamic SQL cannot exchange";
            return false;
        }
        if (e.Offset < 0 || static_cast<int64_t>(e.Offset) + shape.size > len) {
            *why = std::string(side) + " column " + std::to_string(i + 1) + " lies past the record's " +
                   std::to_string(len) + " bytes";
            return false;
        }
    }
    return true;
}

template <class T>
T Load(const char* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Input i of the record as a value; false with the reason for a length out of range.
bool Decode(const s_RDBColListEntry& e, const char* rec, int i, Value* out, std::string* why)
{
    const char* p = rec + e.Offset;
    RdbFieldShape shape;
    RdbFieldShapeOf(e.ColDef, &shape);
    std::string at = "input column " + std::to_string(i + 1);
    switch (RdbFieldKindOf(e.ColDef)) {
    case RFK_INT8: *out = static_cast<int64_t>(Load<uint8_t>(p)); return true;
    case RFK_INT16: *out = static_cast<int64_t>(Load<int16_t>(p)); return true;
    case RFK_INT32: *out = static_cast<int64_t>(Load<int32_t>(p)); return true;
    case RFK_INT64: *out = Load<int64_t>(p); return true;
    case RFK_FLOAT: *out = static_cast<double>(Load<float>(p)); return true;
    case RFK_DOUBLE: *out = Load<double>(p); return true;
    case RFK_FIXED_TEXT: *out = std::string(p, strnlen(p, static_cast<size_t>(e.ColDef.Len))); return true;
    case RFK_FIXED_BIN: *out = std::string(p, static_cast<size_t>(e.ColDef.Len)); return true;
    case RFK_TEXTZ: {
        size_t n = strnlen(p, shape.size);
        if (n == shape.size) {
            *why = at + " has no terminator";
            return false;
        }
        *out = std::string(p, n);
        return true;
    }
    case RFK_VAR_TEXT:
    case RFK_VAR_BIN: {
        int16_t n = Load<int16_t>(p);
        if (n < 0 || n > e.ColDef.Len) {
            *why = at + " has length " + std::to_string(n) + ", above its Len " + std::to_string(e.ColDef.Len);
            return false;
        }
        *out = std::string(p + 2, static_cast<size_t>(n));
        return true;
    }
    default: *why = at + " cannot be exchanged"; return false;
    }
}

using vymfix::KeyOf;
using vymfix::Shown;

std::string RowText(const Row& r)
{
    std::string s;
    for (const Value& v : r)
        s += (s.empty() ? "" : ", ") + Shown(v);
    return s;
}

int64_t AsInt(const Value& v)
{
    if (auto* n = std::get_if<int64_t>(&v))
        return *n;
    if (auto* d = std::get_if<double>(&v))
        return static_cast<int64_t>(*d);
    if (auto* t = std::get_if<std::string>(&v))
        return std::strtoll(t->c_str(), nullptr, 10);
    return 0;
}

// Whether a value lies within an integer field of `lo` to `hi` (a floating
// value by its whole part; NaN never): the product's runtime fails the
// fetch of one that does not, where a cast would wrap it or be undefined.
// A field takes its signed and its unsigned values (status bits are
// scripted as patterns).
bool IntFits(const Value& v, int64_t lo, int64_t hi)
{
    if (auto* d = std::get_if<double>(&v))
        return *d > static_cast<double>(lo) - 1.0 && *d < static_cast<double>(hi) + 1.0;
    const int64_t n = AsInt(v);
    return n >= lo && n <= hi;
}

// Why the value of numeric field `e` is refused.
std::string OutOfRange(const s_RDBColListEntry& e, const Value& v)
{
    return "the value of " + std::string(e.ColDef.pColName ? e.ColDef.pColName : "?") +
           " does not fit its field: numeric value out of range (" + Shown(v) + ")";
}

std::string AsText(const Value& v)
{
    if (auto* t = std::get_if<std::string>(&v))
        return *t;
    if (std::holds_alternative<std::monostate>(v))
        return "";
    return Shown(v);
}

template <class T>
void Store(char* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

// Why a text of `n` bytes does not fit the `room` of field `e`; empty when it does.
std::string Cut(const s_RDBColListEntry& e, size_t n, size_t room)
{
    if (n <= room)
        return "";
    return "the value of " + std::string(e.ColDef.pColName ? e.ColDef.pColName : "?") + " (" + std::to_string(n) +
           " bytes) is longer than its field (" + std::to_string(room) + "): fetched column value was truncated";
}

// One value into its field: the field cleared first (a null leaves it so).
// A text or binary value longer than the field is cut to it (its length
// with it) and the reason returned, as a product's runtime reports a
// truncated fetch. A number outside its field's range leaves the field
// cleared and is refused the same way. Empty when the value fits.
// `free` is where the field before ends: a nullable column laid out with
// its indicator has it in the two bytes before its value (-1 for null).
std::string Encode(const s_RDBColListEntry& e, char* rec, const Value* v, int64_t free)
{
    char* p = rec + e.Offset;
    RdbFieldShape shape;
    RdbFieldShapeOf(e.ColDef, &shape);
    std::memset(p, 0, shape.size);
    const bool null = !v || std::holds_alternative<std::monostate>(*v);
    if (e.ColDef.Nullable && e.Offset - 2 >= free)
        Store(p - 2, static_cast<int16_t>(null ? -1 : 0));
    if (null)
        return "";
    size_t len = static_cast<size_t>(e.ColDef.Len);
    std::string cut;
    switch (RdbFieldKindOf(e.ColDef)) {
    case RFK_INT8:
        if (!IntFits(*v, INT8_MIN, UINT8_MAX))
            return OutOfRange(e, *v);
        Store(p, static_cast<uint8_t>(AsInt(*v)));
        break;
    case RFK_INT16:
        if (!IntFits(*v, INT16_MIN, UINT16_MAX))
            return OutOfRange(e, *v);
        Store(p, static_cast<int16_t>(AsInt(*v)));
        break;
    case RFK_INT32:
        if (!IntFits(*v, INT32_MIN, UINT32_MAX))
            return OutOfRange(e, *v);
        Store(p, static_cast<int32_t>(AsInt(*v)));
        break;
    case RFK_INT64:
        if (!IntFits(*v, INT64_MIN, INT64_MAX))
            return OutOfRange(e, *v);
        Store(p, AsInt(*v));
        break;
    case RFK_FLOAT:
    case RFK_DOUBLE: {
        double d = std::holds_alternative<double>(*v) ? std::get<double>(*v) : static_cast<double>(AsInt(*v));
        if (RdbFieldKindOf(e.ColDef) == RFK_FLOAT && std::isfinite(d) && std::fabs(d) > FLT_MAX)
            return OutOfRange(e, *v);
        if (RdbFieldKindOf(e.ColDef) == RFK_FLOAT)
            Store(p, static_cast<float>(d));
        else
            Store(p, d);
        break;
    }
    case RFK_FIXED_TEXT: {
        std::string t = AsText(*v);
        std::memset(p, ' ', len);
        std::memcpy(p, t.data(), std::min(t.size(), len));
        cut = Cut(e, t.size(), len);
        break;
    }
    case RFK_FIXED_BIN: {
        std::string t = AsText(*v);
        std::memcpy(p, t.data(), std::min(t.size(), len));
        cut = Cut(e, t.size(), len);
        break;
    }
    case RFK_TEXTZ: {
        std::string t = AsText(*v);
        const size_t room = static_cast<size_t>(shape.size - 1);
        std::memcpy(p, t.data(), std::min(t.size(), room));
        cut = Cut(e, t.size(), room);
        break;
    }
    case RFK_VAR_TEXT:
    case RFK_VAR_BIN: {
        std::string t = AsText(*v);
        size_t n = std::min(t.size(), len);
        Store(p, static_cast<int16_t>(n));
        std::memcpy(p + 2, t.data(), n);
        cut = Cut(e, t.size(), len);
        break;
    }
    default: break;
    }
    return cut;
}

// Scripted rows of a call, if the procedure is scripted on the alias.
bool ScriptedRows(const std::string& alias, const std::string& proc, const std::vector<Value>& inputs,
                  std::vector<Row>* rows)
{
    auto it = g_scripts.find({alias, proc});
    if (it == g_scripts.end())
        return false;
    vymfix::PickScripted(it->second, inputs, rows);
    return true;
}

std::optional<Fault> FaultFor(const std::string& proc, int call)
{
    for (const Fault& f : g_faults)
        if (f.proc == proc && (f.call == 0 || f.call == call))
            return f;
    return std::nullopt;
}

int16_t InjectedFault(ENV_ThrdDesc* td, s_RDBConnCB* conn, ConnState* st, const char* func, const Fault& f,
                      const std::string& where)
{
    std::string msg = "injected fault " + std::to_string(f.code) + " at " + where + " of " + f.proc;
    Note("fault", st, f.proc, msg);
    return DbError(td, conn, f.code, func, msg);
}

// ---- the engine's operations ----------------------------------------------------------

int16_t Open(ENV_ThrdDesc* td, s_RDBConnCB* conn, const char* text, int16_t textLen, uint8_t, uint8_t,
             const RDB_ColList* inList, const void* inRec, int32_t inLen, const RDB_ColList* outList, void* outRec,
             int32_t outLen, uint32_t* hCursor, int16_t kind, uint8_t)
{
    const char* func = "DSQLOpenCursor";
    std::lock_guard<std::mutex> lk(g_mu);
    *hCursor = 0;
    int16_t rc = 0;
    ConnState* st = StateOf(td, conn, func, &rc);
    if (!st)
        return rc;
    std::string t(text, static_cast<size_t>(textLen));
    if (st->cur) {
        std::string msg = "a cursor of " + st->cur->proc + " is still open on this connection";
        Note("violation", st, st->cur->proc, msg, t);
        return DbError(td, conn, RDB_DBMS_ERROR, func, msg, t);
    }
    const Fixture& fx = *st->fx;
    CallText call;
    std::string why;
    if (!ParseCall(fx.info.family, t, &call, &why))
        return Refuse(td, conn, st, func, "", "the text is no call: " + why, t);
    const ProcDef* def = Resolve(fx, t, call, &why);
    if (!def)
        return Refuse(td, conn, st, func, call.name, why, t);
    char family = fx.info.family;
    if (kind != def->kind)
        why = "opened as kind " + std::to_string(kind) + ", installed as kind " + std::to_string(def->kind);
    else if (call.markers >= 0 && call.markers != (inList ? inList->NumCols : 0))
        why = std::to_string(call.markers) + " markers for " + std::to_string(inList ? inList->NumCols : 0) + " inputs";
    if (why.empty() && ListMatches(family, "input", inList, def->in, &why) &&
        ListMatches(family, "output", outList, def->out, &why) && FieldsFit("input", inList, inRec, inLen, &why))
        FieldsFit("output", outList, outRec, outLen, &why);
    std::vector<Value> inputs;
    for (int32_t i = 0; why.empty() && inList && i < inList->NumCols; ++i) {
        Value v;
        if (Decode(inList->Col[i], static_cast<const char*>(inRec), i, &v, &why))
            inputs.push_back(std::move(v));
    }
    if (!why.empty())
        return Refuse(td, conn, st, func, def->name, def->name + ": " + why, t);

    std::string shown;
    for (size_t i = 0; i < inputs.size(); ++i)
        shown += (i ? ", " : "") + def->in[i].name + "=" + Shown(inputs[i]);
    Note("open", st, def->name, shown, t);
    std::optional<Fault> fault = FaultFor(def->name, ++g_calls[def->name]);
    if (fault && fault->at == At::Open)
        return InjectedFault(td, conn, st, func, *fault, "open");

    Cursor c;
    if (!ScriptedRows(st->alias, def->name, inputs, &c.rows)) {
        if (def->body.empty())
            return Refuse(td, conn, st, func, def->name, def->name + " has no body in " + fx.path + " and no scripted rows", t);
        if (!RunBody(*st->fx, *def, inputs, &c.rows, &why))
            return Refuse(td, conn, st, func, def->name, why, t);
    }
    if (++g_lastHandle == 0)   // 0 is no cursor
        ++g_lastHandle;
    c.handle = g_lastHandle;
    c.proc = def->name;
    c.outRec = outRec;
    c.outLen = outLen;
    c.fault = fault;
    *hCursor = c.handle;
    st->cur = std::move(c);
    return 0;
}

// The connection's open cursor of handle h, or null with the call refused.
Cursor* OpenCursor(ENV_ThrdDesc* td, s_RDBConnCB* conn, uint32_t h, const char* func, ConnState** st, int16_t* rc)
{
    auto it = g_conns.find(conn);
    *st = it == g_conns.end() ? nullptr : &it->second;
    if (*st && (*st)->cur && (*st)->cur->handle == h)
        return &*(*st)->cur;
    std::string msg = "cursor " + std::to_string(h) + " is not open on this connection";
    if (*st)
        Note("violation", *st, "", msg);
    *rc = DbError(td, conn, RDB_DBMS_ERROR, func, msg);
    return nullptr;
}

int16_t Fetch(ENV_ThrdDesc* td, s_RDBConnCB* conn, uint32_t hCursor, const RDB_ColList* outList, uint8_t)
{
    const char* func = "DSQLFetch";
    std::lock_guard<std::mutex> lk(g_mu);
    ConnState* st = nullptr;
    int16_t rc = 0;
    Cursor* c = OpenCursor(td, conn, hCursor, func, &st, &rc);
    if (!c)
        return rc;
    ++c->fetches;
    if (c->fault && c->fault->at == At::Fetch && c->fault->fetch == c->fetches)
        return InjectedFault(td, conn, st, func, *c->fault, "fetch " + std::to_string(c->fetches));
    std::string why;
    if (!FieldsFit("fetch", outList, c->outRec, c->outLen, &why))
        return Refuse(td, conn, st, func, c->proc, c->proc + ": " + why);
    if (c->next >= c->rows.size()) {
        Note("end", st, c->proc, std::to_string(c->rows.size()) + " rows");
        return RDB_END_OF_DATA;
    }
    const Row& row = c->rows[c->next++];
    int64_t free = 0;
    std::string cut;
    for (int32_t i = 0; outList && i < outList->NumCols; ++i) {   // positional; extra fields zeroed
        const s_RDBColListEntry& e = outList->Col[i];
        std::string why = Encode(e, static_cast<char*>(c->outRec),
                                 static_cast<size_t>(i) < row.size() ? &row[static_cast<size_t>(i)] : nullptr, free);
        if (cut.empty())
            cut = why;
        RdbFieldShape shape;
        RdbFieldShapeOf(e.ColDef, &shape);
        free = int64_t{e.Offset} + shape.size;
    }
    Note("row", st, c->proc, RowText(row));
    // The row is in the record as far as it fits; the fetch reports the
    // first value that did not, as the product's runtime does.
    if (!cut.empty())
        return Refuse(td, conn, st, func, c->proc, c->proc + ": row " + std::to_string(c->next) + ": " + cut);
    return 0;
}

int16_t Close(ENV_ThrdDesc* td, s_RDBConnCB* conn, uint32_t hCursor)
{
    const char* func = "DSQLCloseCursor";
    std::lock_guard<std::mutex> lk(g_mu);
    ConnState* st = nullptr;
    int16_t rc = 0;
    Cursor* c = OpenCursor(td, conn, hCursor, func, &st, &rc);
    if (!c)
        return rc;
    std::optional<Fault> fault = c->fault;
    std::string proc = c->proc;
    Note("close", st, proc, std::to_string(c->next) + " rows fetched");
    st->cur.reset();
    if (fault && fault->at == At::Close)
        return InjectedFault(td, conn, st, func, *fault, "close");
    return 0;
}

int16_t Describe(ENV_ThrdDesc* td, s_RDBConnCB* conn, const char* stmt, int16_t len, s_DSQLDescribe** out,
                 KQT_HRTN* handle)
{
    const char* func = "DSQLDescribe";
    std::lock_guard<std::mutex> lk(g_mu);
    *out = nullptr;
    *handle = 0;
    int16_t rc = 0;
    ConnState* st = StateOf(td, conn, func, &rc);
    if (!st)
        return rc;
    std::string t(stmt, static_cast<size_t>(len));
    auto it = st->fx->describes.find(t);
    Note("describe", st, "", it == st->fx->describes.end() ? "no such object" : "", t);
    if (it == st->fx->describes.end())
        return DbError(td, conn, RDB_NO_SUCH_OBJECT, func, "no such object in " + st->fx->path, t);
    auto* rdb = static_cast<RDB_PubFunc*>(VymCompVector(KQT_COMP_RDB));
    size_t n = it->second.size();
    void* blk = nullptr;
    if (!rdb || (rc = rdb->RDBGetRtnCalloc(
                     static_cast<uint32_t>(offsetof(s_DSQLDescribe, Col) + n * sizeof(s_DSQLDescCol)), &blk, handle)))
        return rc ? rc : ENVERR_NO_STORAGE;
    auto* d = static_cast<s_DSQLDescribe*>(blk);
    d->NumCols = static_cast<int32_t>(n);
    for (size_t i = 0; i < n; ++i)
        d->Col[i] = it->second[i];
    *out = d;
    return 0;
}

int16_t Exec(ENV_ThrdDesc* td, s_RDBConnCB* conn, int16_t* hStmt, const char* text, int16_t len, const RDB_ColList*,
             const void*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint8_t)
{
    std::lock_guard<std::mutex> lk(g_mu);
    if (hStmt)
        *hStmt = 0;
    auto it = g_conns.find(conn);
    return Refuse(td, conn, it == g_conns.end() ? nullptr : &it->second, "DSQLExecStmt", "",
                  "the catalog fixture is read-only", std::string(text, static_cast<size_t>(len)));
}

int16_t Clear(ENV_ThrdDesc*, s_RDBConnCB*)
{
    return 0;
}

void EndTran(s_RDBConnCB* conn, bool commit)
{
    std::lock_guard<std::mutex> lk(g_mu);
    auto it = g_conns.find(conn);
    if (it == g_conns.end())
        return;
    ConnState& st = it->second;
    if (st.cur)
        Note("violation", &st, st.cur->proc,
             "a cursor of " + st.cur->proc + " is open at " + (commit ? "commit" : "rollback"));
    Note(commit ? "commit" : "rollback", &st, "", "");
}

void ConnClosed(s_RDBConnCB* conn)
{
    std::lock_guard<std::mutex> lk(g_mu);
    auto it = g_conns.find(conn);
    if (it == g_conns.end())
        return;
    if (it->second.cur)
        Note("violation", &it->second, it->second.cur->proc,
             "a cursor of " + it->second.cur->proc + " is open as its connection closes");
    g_conns.erase(it);
}

// A new connection gets what its fixture says of the database: an
// Informix database in ANSI mode sets IfxANSI of its attributes.
void ConnOpened(s_RDBConnCB* conn)
{
    if (!conn->pAttr || conn->DBMSType != 'I')
        return;
    std::string path, why;
    FixtureInfo info;
    if (AliasFixturePath(conn->pDBAliasName ? conn->pDBAliasName : "", &path, &why) &&
        ReadFixtureInfo(path, &info, &why))
        conn->pAttr->IfxANSI = info.ansi ? 1 : 0;
}

const DsqEngine g_engine{Open, Fetch, Close, Describe, Exec, Clear, EndTran, ConnClosed, ConnOpened};
const char kFamilies[] = "OGSI";

}  // namespace

void Register()
{
    for (const char* f = kFamilies; *f; ++f)
        DsqSetEngine(*f, &g_engine);
}

void Unregister()
{
    for (const char* f = kFamilies; *f; ++f)
        DsqSetEngine(*f, nullptr);
    // The states are keyed by connection blocks, which a later run may get
    // at the same addresses: a state kept would serve it the old fixture.
    std::lock_guard<std::mutex> lk(g_mu);
    g_conns.clear();
}

void Reset()
{
    std::lock_guard<std::mutex> lk(g_mu);
    g_scripts.clear();
    g_faults.clear();
    g_calls.clear();
    g_log.clear();
}

void Script(const std::string& alias, const std::string& proc, const std::vector<std::string>& inputs,
            const std::vector<Row>& rows)
{
    std::lock_guard<std::mutex> lk(g_mu);
    std::string a = alias;
    for (char& ch : a)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    g_scripts[{a, proc}].push_back({inputs, rows});
}

void InjectFault(const Fault& fault)
{
    std::lock_guard<std::mutex> lk(g_mu);
    g_faults.push_back(fault);
}

std::vector<LogEntry> Log()
{
    std::lock_guard<std::mutex> lk(g_mu);
    return g_log;
}

}  // namespace vymprocs
