// db2exec - the statements of the DB2 client runtime stand-in: the package
// set, the package and section of each call checked against the fixture
// (collection, package and consistency token; call type; each host
// variable's type and length), singletons and cursors run on scripted rows
// or the section's SQL, values moved into the host variables without
// writing past any sqllen, commit and rollback closing the cursors, the call
// log, faults, and describe on DB2 for MVS connections.
#include "db2int.h"
#include "fixshare.h"

#include "dsqengine.h"
#include "kqterr.h"
#include "vymhost.h"
#include "vymprocs.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <tuple>
#include <utility>

#include <strings.h>

namespace vymdb2rt {

namespace {

// Answers static SQL calls from a fixture kept per connection. Call builds a CallCtx; Dispatch
// finds the connection's state, matches package, token, section and lists, decodes the inputs and
// looks for an injected fault; Run then produces rows and moves them to the host variables. The
// outcome goes to the SQLCA and the log. A second entry is the DsqEngine table that Register
// installs for both DB2 families: its hooks create, empty and drop the same ConnState the static
// calls use. The helpers under Dispatch expect g_mu to be held, while the hooks and the test
// controls take it themselves.
constexpr char kNullId[] = "NULLID  ";

// The whole result is held from OPEN on, and next is the index of the row the coming FETCH
// returns. When next equals the row count, each further FETCH answers 100 until the cursor is
// closed.
struct Cursor {
    std::vector<Row> rows;
    size_t next = 0;
};

// The entry owns the version text that the connection's attributes point to, so it must stay where
// it is; a std::map does not move its nodes when others are added. The cursor key leaves out the
// collection, so one package and section has one cursor per connection whichever collection is
// current.
struct ConnState {
    std::string alias;
    std::shared_ptr<Fixture> fx;
    std::string loadError;
    std::string collection = kNullId;                        // 8 characters, blank-padded
    std::map<std::pair<std::string, int>, Cursor> cursors;   // (package, section)
    std::string version;                                     // pDBMSVerStr points here
};

std::mutex g_mu;   // guards everything below; held for a whole call
std::map<const s_RDBConnCB*, ConnState> g_conns;
std::map<std::pair<std::string, int>, std::vector<ScriptSet>> g_scripts;   // (package, section)
std::vector<std::pair<Fault, int>> g_faults;                             // and the calls it has seen
std::vector<LogEntry> g_log;
int32_t g_allocCode = 0;   // what sqlaaloc answers: 0, or a code a test forces
std::atomic<void (*)()> g_watch{nullptr};   // a test's look at the calling thread, at every call

// Loads the connection's fixture once and fills its attributes.
ConnState& StateOf(s_RDBConnCB* conn)
{
    ConnState& st = g_conns[conn];
    // A failed load is remembered too: later calls get the same loadError without another attempt,
    // until ConnOpened or ConnClosed erases the entry.
    if (st.fx || !st.loadError.empty())
        return st;
    st.alias = conn->pDBAliasName ? conn->pDBAliasName : "";
    std::string path, why;
    if (!vymprocs::AliasFixturePath(st.alias, &path, &why)) {
        st.loadError = why;
        return st;
    }
    st.fx = LoadFixture(path, &why);
    // Family and release must both agree with the connection, so that a program is not run against
    // the catalog of another DB2 level.
    if (st.fx && (st.fx->info.family != conn->DBMSType || st.fx->info.release != conn->DBMSDLLVer))
        why = "fixture " + path + " stands in for " + st.fx->info.family + " release " +
              std::to_string(st.fx->info.release) + ", not for " + conn->DBMSType + " release " +
              std::to_string(conn->DBMSDLLVer);
    else if (st.fx)
        why.clear();
    // A fixture that loaded but does not match is dropped as well, so callers need to test only fx
    // and can take the reason from loadError.
    if (!why.empty()) {
        st.fx.reset();
        st.loadError = why;
        return st;
    }
    // The text is assigned before its address is handed out below; changing st.version later could
    // leave pDBMSVerStr pointing at freed memory.
    st.version = st.fx->info.version;
    if (conn->pAttr) {
        conn->pAttr->pDBMSVerStr = st.version.c_str();
        conn->pAttr->DbmsIsBigEndian = st.fx->info.bigEndian;
    }
    return st;
}

// A fixed-width field that is full has no terminator, so the search for one is bounded by n. The
// padding is trimmed because the fixture and script maps are keyed by trimmed names.
std::string Field(const char* p, size_t n)
{
    return Rtrim(std::string(p, strnlen(p, n)));
}

using vymfix::KeyOf;
using vymfix::Shown;

// Host variables may lie at any address, so the bytes are copied out; reading through a cast
// pointer would assume an alignment the caller never promised.
template <class T>
T Load(const void* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The counterpart of Load, copying bytes for the same reason of alignment.
template <class T>
void Store(void* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

// An error of a call: code, SQLSTATE, message tokens, and why (for the log).
struct Outcome {
    // 0 is success. The end of the rows (100) travels the same way as an error, so callers test
    // for non-zero and not for negative.
    int32_t code = 0;
    std::string state = "00000";
    std::string tokens, detail;
};

Outcome Err(int32_t code, const std::string& state, const std::string& tokens, const std::string& detail = "")
{
    // The tokens reach the program through the SQLCA while the detail goes only to the log;
    // without a detail the log shows the tokens.
    return {code, state, tokens, detail.empty() ? tokens : detail};
}

// One host variable as an input value; -311 for a length out of range.
Outcome Decode(const sqla_setd_list& e, int i, Value* out)
{
    // An odd sqltype announces an indicator, and a negative one means null; the data is then not
    // read at all.
    if ((e.sqltype & 1) && e.sqlind && *e.sqlind < 0) {
        *out = std::monostate{};
        return {};
    }
    const char* p = static_cast<const char*>(e.sqldata);
    std::string at = "input " + std::to_string(i + 1);
    // The low bit says only whether there is an indicator. Clearing it lets one case serve both
    // forms: 460 and 461 both arrive as 460.
    switch (e.sqltype & ~1u) {
    // The text ends at its terminator or at sqllen, whichever comes first, so a full buffer
    // without a terminator is not read past its end.
    case SQLRT_CSTR: *out = std::string(p, strnlen(p, e.sqllen)); return {};
    case SQLRT_CHAR: *out = std::string(p, e.sqllen); return {};
    case SQLRT_INTEGER: *out = static_cast<int64_t>(Load<int32_t>(p)); return {};
    case SQLRT_SMALLINT: *out = static_cast<int64_t>(Load<int16_t>(p)); return {};
    case SQLRT_FLOAT: *out = e.sqllen == 4 ? static_cast<double>(Load<float>(p)) : Load<double>(p); return {};
    case SQLRT_VARCHAR: {
        int16_t n = Load<int16_t>(p);
        // A two-byte signed length precedes the text, and sqllen counts the text alone. With
        // sqllen 10, a length of 11 or -1 gives -311 before any text is read.
        if (n < 0 || static_cast<uint32_t>(n) > e.sqllen)
            return Err(-311, "22501", at, at + " has length " + std::to_string(n) + ", beyond 0 to its sqllen");
        *out = std::string(p + 2, static_cast<size_t>(n));
        return {};
    }
    default: {   // BLOB, CLOB
        // The length prefix has four bytes here and is unsigned, so one comparison with sqllen
        // covers the whole range.
        uint32_t n = Load<uint32_t>(p);
        if (n > e.sqllen)
            return Err(-311, "22501", at, at + " has length " + std::to_string(n) + ", beyond its sqllen");
        *out = std::string(p + 4, n);
        return {};
    }
    }
}

// Converts what can be an integer and answers false for the rest. A null value would make std::get
// throw, which is why CheckRow and Put deal with null before calling this.
bool AsInteger(const Value& v, int64_t* out)
{
    if (auto* n = std::get_if<int64_t>(&v)) {
        *out = *n;
        return true;
    }
    if (auto* d = std::get_if<double>(&v)) {
        // Converting a double outside the int64_t range is undefined, so infinities, NaN and
        // magnitudes above 9.2e18, just under 2^63, are turned away first. The fraction is
        // dropped: 3.9 becomes 3.
        if (!std::isfinite(*d) || std::fabs(*d) > 9.2e18)
            return false;
        *out = static_cast<int64_t>(*d);
        return true;
    }
    const std::string& t = std::get<std::string>(v);
    char* end = nullptr;
    // strtoll reports overflow only through errno and does not clear it on success, so an old
    // value would make a good number look bad.
    errno = 0;
    long long n = std::strtoll(t.c_str(), &end, 10);
    // Trailing blanks are accepted because character columns are padded: "42  " gives 42, while
    // "42x" is refused.
    if (t.empty() || errno || (end && *end && Rtrim(end).size()))
        return false;
    *out = n;
    return true;
}

std::string AsText(const Value& v)
{
    if (auto* t = std::get_if<std::string>(&v))
        return *t;
    if (auto* n = std::get_if<int64_t>(&v))
        return std::to_string(*n);
    char buf[40];
    // Seventeen significant digits are enough to read the same double back, at the price of texts
    // such as 0.10000000000000001 for 0.1.
    std::snprintf(buf, sizeof buf, "%.17g", std::get<double>(v));
    return buf;
}

// A row against its output list: every value fits its host variable's type
// (-305 a null without indicator, -304 an integer out of range, -420 a
// text that is no number). Nothing is written.
Outcome CheckRow(const Row& row, const std::vector<sqla_setd_list>& out)
{
    for (size_t i = 0; i < out.size(); ++i) {
        const sqla_setd_list& e = out[i];
        // A row shorter than the list counts as null in the missing places, so those entries need
        // an indicator; values beyond the list are ignored.
        const Value& v = i < row.size() ? row[i] : Value{};
        std::string at = "output " + std::to_string(i + 1);
        if (std::holds_alternative<std::monostate>(v)) {
            if (!(e.sqltype & 1))
                return Err(-305, "22002", at, at + " is null and has no indicator");
            continue;
        }
        uint16_t t = e.sqltype & ~1u;
        // Only the integer types can refuse a value by its range; a text that is too long is cut
        // by Put with a warning instead.
        if (t != SQLRT_INTEGER && t != SQLRT_SMALLINT)
            continue;
        int64_t n = 0;
        if (!AsInteger(v, &n))
            return Err(-420, "22018", at, at + " receives " + Shown(v) + ", which is no integer");
        // The limits follow the host variable and not the column: 40000 fits an INTEGER but gives
        // -304 for a SMALLINT, which ends at 32767.
        int64_t lo = t == SQLRT_INTEGER ? INT32_MIN : INT16_MIN, hi = t == SQLRT_INTEGER ? INT32_MAX : INT16_MAX;
        if (n < lo || n > hi)
            return Err(-304, "22003", at, at + " cannot hold " + std::to_string(n));
    }
    return {};
}

// The first flag tells the program that some warning is set and the second that a text was cut, so
// both are raised together.
void Warn(sqlca* ca)
{
    ca->sqlwarn[0] = 'W';
    ca->sqlwarn[1] = 'W';
}

// One checked value into its host variable: never past sqllen. A cut text
// sets sqlwarn[1] and, with an indicator, the indicator to the full length.
void Put(const sqla_setd_list& e, const Value& v, sqlca* ca)
{
    // The indicator can be written untested: CheckRow has refused a null for an even type, and
    // CheckList an odd type without an indicator pointer.
    if (std::holds_alternative<std::monostate>(v)) {
        *e.sqlind = -1;   // the variable keeps its value
        return;
    }
    char* p = static_cast<char*>(e.sqldata);
    int16_t ind = 0;
    uint16_t t = e.sqltype & ~1u;
    if (t == SQLRT_INTEGER || t == SQLRT_SMALLINT) {
        int64_t n = 0;
        // The result is not tested because CheckRow has already converted this value and found it
        // within the range of the type, so the casts below lose nothing.
        AsInteger(v, &n);
        if (t == SQLRT_INTEGER)
            Store(p, static_cast<int32_t>(n));
        else
            Store(p, static_cast<int16_t>(n));
    } else if (t == SQLRT_FLOAT) {
        double d = 0;
        if (auto* x = std::get_if<double>(&v))
            d = *x;
        else if (auto* n = std::get_if<int64_t>(&v))
            d = static_cast<double>(*n);
        else
            d = std::strtod(std::get<std::string>(v).c_str(), nullptr);
        if (e.sqllen == 4)
            Store(p, static_cast<float>(d));
        else
            Store(p, d);
    } else {
        std::string s = AsText(v);
        // For a terminated string sqllen includes the terminator. With sqllen 9, a text of 12
        // keeps 8 characters, p[8] becomes the zero byte and the indicator is set to 12.
        size_t room = t == SQLRT_CSTR ? e.sqllen - 1 : e.sqllen;
        size_t n = std::min(s.size(), room);
        if (n < s.size()) {
            Warn(ca);
            // The indicator has 16 bits, so a full length above 32767 is reported as 32767 and
            // does not wrap to a negative number, which would read as null.
            ind = static_cast<int16_t>(std::min<size_t>(s.size(), INT16_MAX));
        }
        switch (t) {
        case SQLRT_CSTR:
            std::memcpy(p, s.data(), n);
            p[n] = '\0';
            break;
        case SQLRT_CHAR:
            // The field is blanked first and the text laid over it: "AB" in a CHAR of 5 becomes
            // "AB" and three blanks, with no terminator.
            std::memset(p, ' ', e.sqllen);
            std::memcpy(p, s.data(), n);
            break;
        case SQLRT_VARCHAR:
            // The prefix holds the length after the cut, so the program never reads beyond what
            // was copied; the full length is in the indicator.
            Store(p, static_cast<int16_t>(n));
            std::memcpy(p + 2, s.data(), n);
            break;
        default:   // BLOB, CLOB
            Store(p, static_cast<uint32_t>(n));
            std::memcpy(p + 4, s.data(), n);
            break;
        }
    }
    // An uncut value sets the indicator to 0, which also clears the -1 that a null in an earlier
    // row may have left there.
    if (e.sqltype & 1)
        *e.sqlind = ind;
}

// The whole row is checked before its first value is written, so a refusal at the third column
// leaves the first two host variables untouched as well.
Outcome WriteRow(const Row& row, const std::vector<sqla_setd_list>& out, sqlca* ca)
{
    Outcome o = CheckRow(row, out);
    if (o.code)
        return o;
    for (size_t i = 0; i < out.size(); ++i)
        Put(out[i], i < row.size() ? row[i] : Value{}, ca);
    // This SQLCA element carries the row count, and a singleton or a FETCH delivers one row.
    ca->sqlerrd[2] = 1;
    return {};
}

const char* ListName(int id)
{
    return id == 0 ? "input" : "output";
}

// A list as passed against the section's: present exactly when the
// section has one, the same count, each entry's type and length, its data
// and (odd types) its indicator.
Outcome CheckList(int id, uint16_t listId, const std::vector<sqla_setd_list>& got, const std::vector<HostVarDef>& want,
                  bool expected)
{
    uint16_t wantId = id == 0 ? SQLRT_INPUT_LIST : SQLRT_OUTPUT_LIST;
    std::string side = ListName(id);
    // List id 0 means that no list was passed, which is right exactly when the section expects
    // none for this call.
    if (!expected && listId == 0)
        return {};
    if (!expected)
        return Err(-804, "07002", side + " list", "an " + side + " list where the section has none");
    if (listId != wantId)
        return Err(-804, "07002", side + " list", "no " + side + " list (list id " + std::to_string(listId) + ")");
    if (got.size() != want.size())
        return Err(-804, "07002", side + " list", "the " + side + " list has " + std::to_string(got.size()) +
                                                      " entries, the section " + std::to_string(want.size()));
    for (size_t i = 0; i < got.size(); ++i) {
        const sqla_setd_list& e = got[i];
        const HostVarDef& d = want[i];
        // The types are compared with their low bit, so a nullable variable where the section has
        // a plain one is refused, even with equal lengths.
        const bool typeOk = e.sqltype == d.sqltype && e.sqllen == d.sqllen;
        // These pointer tests are what Decode and Put rely on when they use the data and the
        // indicator without looking again.
        const bool dataOk = e.sqldata && (!(e.sqltype & 1) || e.sqlind);
        if (typeOk && dataOk)
            continue;   // the entry's name is spelled out only for a refusal
        std::string at = side + " " + std::to_string(i + 1) + " (" + d.name + ")";
        if (!typeOk)
            return Err(-804, "07002", at, at + " is sqltype " + std::to_string(e.sqltype) + " sqllen " +
                                              std::to_string(e.sqllen) + ", the section's " + std::to_string(d.sqltype) +
                                              " " + std::to_string(d.sqllen));
        return Err(-804, "07002", at, at + " has no " + (e.sqldata ? "indicator" : "data"));
    }
    return {};
}

// The fault for this call, counting calls from the fault's injection on.
std::optional<Fault> FaultFor(const std::string& pkg, int section, int callType)
{
    std::optional<Fault> hit;
    for (auto& [f, seen] : g_faults)
        if (Rtrim(f.package) == pkg && f.section == section && f.callType == callType) {
            // The count goes on for each matching fault, even after one has been chosen, so
            // several faults on one section keep their own numbering. A fault with call 3 lets two
            // calls pass, hits the third and is silent afterwards; call 0 hits each time. Among
            // several hits the one injected first wins.
            ++seen;
            if (!hit && (f.call == 0 || f.call == seen))
                hit = f;
        }
    return hit;
}

Outcome Injected(const Fault& f)
{
    // An SQLSTATE has five characters, so a fault given without a proper one gets 58004.
    return Err(f.sqlcode, f.sqlstate.size() == 5 ? f.sqlstate : "58004", "", "injected fault");
}

// The answer is true as soon as the section has a script, whatever rows are picked; Rows then
// looks no further, so a script replaces the fixture's rows and SQL entirely.
bool ScriptedRows(const std::string& pkg, int section, const std::vector<Value>& inputs, std::vector<Row>* rows)
{
    auto it = g_scripts.find({pkg, section});
    if (it == g_scripts.end())
        return false;
    vymfix::PickScripted(it->second, inputs, rows);
    return true;
}

// The call log's picture of the inputs.
std::string ShownInputs(const SectionDef* def, const std::vector<Value>& inputs)
{
    std::string s;
    for (size_t i = 0; i < inputs.size(); ++i)
        s += (i ? ", " : "") + (def && i < def->in.size() ? def->in[i].name + "=" : "") + Shown(inputs[i]);
    return s;
}

// Working state of one call, filled in stages: cs by Dispatch, def by FindPackage, inputs by
// DecodeInputs. Call reads it again for the log, so a call refused early is logged with as much as
// was known by then.
struct CallCtx {
    Statement& st;
    uint16_t callType, section, inId, outId;
    ConnState* cs = nullptr;
    std::string pkg;
    std::vector<Value> inputs;
    const SectionDef* def = nullptr;
};

// Decoding stops at the first bad entry, and the values before it stay in c.inputs for the log.
// The data pointers must have been checked already, by CheckList or SetPackage.
Outcome DecodeInputs(CallCtx& c)
{
    const std::vector<sqla_setd_list>& in = c.st.lists[0];
    for (size_t i = 0; i < in.size(); ++i) {
        Value v;
        Outcome o = Decode(in[i], static_cast<int>(i), &v);
        if (o.code)
            return o;
        c.inputs.push_back(std::move(v));
    }
    return {};
}

// Section 0: the package set from `pkgname` (no terminator needed).
Outcome SetPackage(CallCtx& c)
{
    const std::vector<sqla_setd_list>& in = c.st.lists[0];
    if (c.section != 0)
        return Err(-804, "07002", "call type 43", "call type 43 on section " + std::to_string(c.section));
    if (c.inId != SQLRT_INPUT_LIST || in.size() != 1 || (in[0].sqltype & ~1u) != SQLRT_CSTR || !in[0].sqldata ||
        c.outId != 0)
        return Err(-804, "07002", "pkgname", "the package set takes one input of sqltype 460 and no output");
    Outcome o = DecodeInputs(c);
    if (o.code)
        return o;
    std::string name = Rtrim(KeyOf(c.inputs[0]));
    // The collection is kept as a field of 8 characters; a longer name would also make the padding
    // count below wrap round, since it is unsigned.
    if (name.size() > 8)
        return Err(-804, "07002", "pkgname", "the collection '" + name + "' is longer than 8 characters");
    // The fault is looked for before the assignment, so a failed package set leaves the former
    // collection in force.
    if (std::optional<Fault> f = FaultFor(c.pkg, 0, SQLRT_SET_PACKAGE))
        return Injected(*f);
    // "PROD" is stored with four blanks after it, the same shape as the initial NULLID;
    // FindPackage trims it again for its lookup.
    c.cs->collection = name + std::string(8 - name.size(), ' ');
    return {};
}

// The package of the program id, bound in the current collection with the same token.
Outcome FindPackage(CallCtx& c)
{
    const Fixture& fx = *c.cs->fx;
    std::string coll = Rtrim(c.cs->collection);
    // The token is taken as exactly 8 bytes, because it is compared as raw bytes and a zero byte
    // in it must not end it.
    std::string token(c.st.pid.contoken, 8);
    // Binding is looked up by collection and package, but the sections below by package alone:
    // collections share one set of sections and differ only in what is bound and with which token.
    auto b = fx.bound.find({coll, c.pkg});
    if (b == fx.bound.end())
        return Err(-805, "51002", coll + "." + c.pkg, "package " + coll + "." + c.pkg + " is not bound");
    if (b->second != token)
        return Err(-818, "51003", coll + "." + c.pkg, "package " + coll + "." + c.pkg + " is bound with token '" +
                                                          b->second + "', the program has '" + token + "'");
    auto p = fx.packages.find(c.pkg);
    // With no such package, s is only a placeholder iterator; the next test looks at the package
    // first, so the placeholder is never compared.
    auto s = p == fx.packages.end() ? decltype(p->second.sections)::const_iterator{} : p->second.sections.find(c.section);
    if (p == fx.packages.end() || s == p->second.sections.end())
        return Err(-804, "07002", "section " + std::to_string(c.section),
                   "package " + c.pkg + " has no section " + std::to_string(c.section));
    c.def = &s->second;
    return {};
}

// The call's type and lists against its section's.
Outcome CheckCall(CallCtx& c)
{
    const SectionDef& d = *c.def;
    // A section is either a singleton, which takes only its own call type, or a cursor, which
    // takes open, fetch and close.
    bool singleton = d.callType == SQLRT_SELECT_INTO;
    bool cursorCall = c.callType == SQLRT_OPEN || c.callType == SQLRT_FETCH || c.callType == SQLRT_CLOSE;
    if ((singleton && c.callType != SQLRT_SELECT_INTO) || (!singleton && !cursorCall))
        return Err(-804, "07002", "call type " + std::to_string(c.callType),
                   "call type " + std::to_string(c.callType) + " on a section of call type " + std::to_string(d.callType));
    // Input values belong to the OPEN of a cursor and output variables to its FETCH, so CLOSE may
    // carry neither list; a singleton takes both in one call.
    bool wantIn = !d.in.empty() && (singleton || c.callType == SQLRT_OPEN);
    bool wantOut = singleton || c.callType == SQLRT_FETCH;
    Outcome o = CheckList(0, c.inId, c.st.lists[0], d.in, wantIn);
    if (!o.code)
        o = CheckList(1, c.outId, c.st.lists[1], d.out, wantOut);
    // Each list carries the number of the statement the section was bound for.
    for (int i = 0; i < 2 && !o.code; ++i)
        if ((i ? wantOut && !d.out.empty() : wantIn) && d.stmtNo[i] && c.st.stmtNo[i] != d.stmtNo[i])
            o = Err(-804, "07002", std::string(ListName(i)) + " list",
                    std::string("the ") + ListName(i) + " list is of statement " + std::to_string(c.st.stmtNo[i]) +
                        ", the section's " + std::to_string(d.stmtNo[i]));
    return o;
}

// The sources are tried in a fixed order: rows a test has scripted, rows scripted in the fixture,
// then the section's SQL run on the fixture.
Outcome Rows(CallCtx& c, std::vector<Row>* rows)
{
    if (ScriptedRows(c.pkg, c.section, c.inputs, rows))
        return {};
    if (!c.def->scripted.empty()) {
        vymfix::PickScripted(c.def->scripted, c.inputs, rows);
        return {};
    }
    std::string why;
    if (c.def->sql.empty())
        return Err(-804, "07002", "section " + std::to_string(c.section),
                   "section " + std::to_string(c.section) + " has no SQL and no scripted rows");
    if (!RunSection(*c.cs->fx, *c.def, c.inputs, rows, &why))
        return Err(-901, "58004", "section " + std::to_string(c.section), why);
    return {};
}

Outcome Run(CallCtx& c)
{
    sqlca* ca = c.st.ca;
    std::pair<std::string, int> key{c.pkg, c.section};
    auto cur = c.cs->cursors.find(key);
    switch (c.callType) {
    case SQLRT_SELECT_INTO: {
        std::vector<Row> rows;
        Outcome o = Rows(c, &rows);
        if (o.code)
            return o;
        if (rows.empty())
            return Err(100, "02000", "", "no row");
        // More than one row is an error and not a choice of the first, so the host variables keep
        // their values.
        if (rows.size() > 1)
            return Err(-811, "21000", "", std::to_string(rows.size()) + " rows for a singleton");
        return WriteRow(rows[0], c.st.lists[1], ca);
    }
    case SQLRT_OPEN: {
        if (cur != c.cs->cursors.end())
            return Err(-502, "24502", "section " + std::to_string(c.section), "the cursor is open already");
        Cursor k;
        // The rows are fetched into a local cursor that is stored only on success. After a failed
        // OPEN the cursor is still closed, so a retry does not meet -502.
        Outcome o = Rows(c, &k.rows);
        if (!o.code)
            c.cs->cursors[key] = std::move(k);
        return o;
    }
    case SQLRT_FETCH: {
        if (cur == c.cs->cursors.end())
            return Err(-501, "24501", "section " + std::to_string(c.section), "the cursor is not open");
        Cursor& k = cur->second;
        if (k.next >= k.rows.size())
            return Err(100, "02000", "", "end of the rows");
        // The position moves on before the outcome is known, so after a row refused with -304, for
        // example, the next FETCH takes the row after it.
        return WriteRow(k.rows[k.next++], c.st.lists[1], ca);
    }
    // CheckCall has let through only the four cursor and singleton call types, so what is left
    // here is CLOSE.
    default:   // CLOSE
        if (cur == c.cs->cursors.end())
            return Err(-501, "24501", "section " + std::to_string(c.section), "the cursor is not open");
        c.cs->cursors.erase(cur);
        return {};
    }
}

Outcome Dispatch(CallCtx& c, s_RDBConnCB* conn)
{
    // The connection is tested before StateOf, which would otherwise read its fields through a
    // null pointer or create a state for a foreign database.
    if (!conn || (conn->DBMSType != DBMS_DB2UDB && conn->DBMSType != DBMS_DB2MVS))
        return Err(-1024, "08003", "", conn ? "the thread's DB2 connection is not of a DB2 family"
                                            : "the thread has no DB2 connection (RDBSetDB2Conn)");
    c.cs = &StateOf(conn);
    // The package set comes before the fixture test, so it is accepted even when the fixture could
    // not be loaded; the next section call then reports -1013.
    if (c.callType == SQLRT_SET_PACKAGE)
        return SetPackage(c);
    if (!c.cs->fx)
        return Err(-1013, "42705", c.cs->alias, c.cs->loadError);
    if (c.section == 0)
        return Err(-804, "07002", "section 0", "call type " + std::to_string(c.callType) + " on section 0");
    Outcome o = FindPackage(c);
    if (!o.code)
        o = CheckCall(c);
    // Inputs are decoded only after CheckCall has matched types, lengths and pointers, because
    // Decode reads memory on the strength of them.
    if (!o.code && c.def && !c.def->in.empty() && c.inId)
        o = DecodeInputs(c);
    if (o.code)
        return o;
    // Faults come after all the checks, so a malformed call is reported as what it is and does not
    // count towards a fault's call number.
    if (std::optional<Fault> f = FaultFor(c.pkg, c.section, c.callType))
        return Injected(*f);
    return Run(c);
}

}  // namespace

void SetCode(sqlca* ca, int32_t code, const char* state, const std::string& tokens)
{
    ca->sqlcode = code;
    std::memcpy(ca->sqlstate, state, std::min<size_t>(std::strlen(state), 5));
    // Tokens longer than sqlerrmc are cut, and the field is zeroed first so that no end of an
    // earlier, longer message stays behind a shorter one.
    size_t n = std::min(tokens.size(), sizeof ca->sqlerrmc);
    std::memset(ca->sqlerrmc, 0, sizeof ca->sqlerrmc);
    std::memcpy(ca->sqlerrmc, tokens.data(), n);
    ca->sqlerrml = static_cast<int16_t>(n);
}

int32_t ForcedAllocCode()
{
    std::lock_guard<std::mutex> lk(g_mu);
    return g_allocCode;
}

void Call(Statement& st, uint16_t callType, uint16_t section, uint16_t inId, uint16_t outId)
{
    // The pointer is loaded once, so a Reset on another thread cannot turn it null between test
    // and call. The watch runs before g_mu is taken and may therefore use functions that lock it,
    // such as Log.
    if (void (*watch)() = g_watch.load())
        watch();
    s_RDBConnCB* conn = RdbDB2Conn();   // before the lock: the connection services lock first
    std::lock_guard<std::mutex> lk(g_mu);
    CallCtx c{st, callType, section, inId, outId, nullptr, {}, {}, nullptr};
    c.pkg = Field(st.pid.pkgname, 8);
    // Without a list id, entries set earlier in the same statement are dropped, so they cannot
    // pass for this call's list.
    if (inId == 0)
        st.lists[0].clear();
    if (outId == 0)
        st.lists[1].clear();
    Outcome o = Dispatch(c, conn);
    // On success the SQLCA is left alone: sqlacall has already set the code to 0, and a warning
    // raised by Put has to survive.
    if (o.code)
        SetCode(st.ca, o.code, o.state.c_str(), o.tokens);
    // Refused calls are logged too. Without a usable DB2 connection there is no state, and the
    // alias is then empty.
    g_log.push_back({c.cs ? c.cs->alias : "", c.pkg, section, callType,
                     callType == SQLRT_SET_PACKAGE && c.cs ? "pkgname='" + c.cs->collection + "'"
                                                           : ShownInputs(c.def, c.inputs),
                     o.code, o.detail});
}

// ---- dynamic SQL side ---------------------------------------------------------------

namespace {

// Records a refusal in the thread's RDB block, its error data and its error stack, then returns
// the code so that callers can end with it. A null td is replaced by the calling thread's own
// descriptor; when there is none, the code alone is the answer.
int16_t Refused(ENV_ThrdDesc* td, s_RDBConnCB* conn, const char* func, int16_t code, const std::string& msg)
{
    if (!td) {
        auto* env = static_cast<ENV_PubFunc*>(VymCompVector(KQT_COMP_ENV));
        td = env ? env->EnvGetTLS() : nullptr;
    }
    if (!td)
        return code;
    if (auto* tb = static_cast<RDB_ThrdBlk*>(td->pRdbTb)) {
        // The block is cleared before it is filled, so details of an earlier failure do not mix
        // with this one.
        std::memset(&tb->db, 0, sizeof tb->db);
        tb->dberr.ErrPresent = 1;
        tb->dberr.DBMSType = conn->DBMSType;
        tb->dberr.hConn = conn;
        std::snprintf(tb->dberr.FuncName, sizeof tb->dberr.FuncName, "%s", func);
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

const char kNoDynamicSql[] = "a DB2 catalog is read through its package's sections, not through dynamic SQL";

int16_t Open(ENV_ThrdDesc* td, s_RDBConnCB* conn, const char*, int16_t, uint8_t, uint8_t, const RDB_ColList*,
             const void*, int32_t, const RDB_ColList*, void*, int32_t, uint32_t* hCursor, int16_t, uint8_t)
{
    *hCursor = 0;
    return Refused(td, conn, "DSQLOpenCursor", RDB_DBMS_ERROR, kNoDynamicSql);
}
int16_t Fetch(ENV_ThrdDesc* td, s_RDBConnCB* conn, uint32_t, const RDB_ColList*, uint8_t)
{
    return Refused(td, conn, "DSQLFetch", RDB_DBMS_ERROR, kNoDynamicSql);
}
int16_t Close(ENV_ThrdDesc* td, s_RDBConnCB* conn, uint32_t)
{
    return Refused(td, conn, "DSQLCloseCursor", RDB_DBMS_ERROR, kNoDynamicSql);
}
int16_t Exec(ENV_ThrdDesc* td, s_RDBConnCB* conn, int16_t* hStmt, const char*, int16_t, const RDB_ColList*,
             const void*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint8_t)
{
    if (hStmt)
        *hStmt = 0;
    return Refused(td, conn, "DSQLExecStmt", RDB_DBMS_ERROR, "the catalog fixture is read-only");
}
// There is never an open dynamic statement to clear, since Open and Exec refuse each request, so
// this simply succeeds.
int16_t Clear(ENV_ThrdDesc*, s_RDBConnCB*)
{
    return 0;
}

// The ODBC type code of a DB2 for MVS column type.
int16_t OdbcType(const std::string& coltype, int32_t length)
{
    static const std::pair<const char*, int16_t> kTypes[] = {
        {"INTEGER", 4}, {"SMALLINT", 5}, {"DECIMAL", 3},   {"CHAR", 1},      {"VARCHAR", 12}, {"LONGVAR", -1},
        {"DATE", 9},    {"TIME", 10},    {"TIMESTMP", 11}, {"GRAPHIC", -95}, {"VARG", -96},   {"LONGVARG", -97},
        {"BLOB", -98},  {"CLOB", -99},   {"DBCLOB", -350}, {"ROWID", -998}};
    // FLOAT covers two ODBC types that only the length tells apart: 4 bytes is REAL (7), otherwise
    // it is DOUBLE (8).
    if (coltype == "FLOAT")
        return length == 4 ? 7 : 8;
    for (const auto& [name, code] : kTypes)
        if (coltype == name)
            return code;
    // A column type not in the table is described as CHAR.
    return 1;
}

// " select * from [Q.]C.T": the creator and the table (quotes dropped).
bool DescribedTable(const std::string& text, std::string* creator, std::string* table)
{
    size_t at = text.find_first_not_of(' ');
    const char kHead[] = "select * from ";
    // The keywords match in either case but need single blanks between them; leading blanks have
    // been skipped.
    if (at == std::string::npos || strncasecmp(text.c_str() + at, kHead, sizeof kHead - 1) != 0)
        return false;
    std::string name = Rtrim(text.substr(at + sizeof kHead - 1));
    std::vector<std::string> parts;
    for (size_t from = 0;;) {
        size_t dot = name.find('.', from);
        std::string part = name.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
        if (part.size() >= 2 && part.front() == '"' && part.back() == '"')
            part = part.substr(1, part.size() - 2);
        parts.push_back(part);
        if (dot == std::string::npos)
            break;
        from = dot + 1;
    }
    // The last two parts count: LOC."Q"."STAFF" gives creator Q and table STAFF. A single part has
    // no creator to search by and is refused, as are more than three.
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    *creator = parts[parts.size() - 2];
    *table = parts.back();
    return !creator->empty() && !table->empty();
}

// The columns of a mirrored DB2 for MVS table.
bool MirrorColumns(Fixture& fx, const std::string& creator, const std::string& table, std::vector<s_DSQLDescCol>* out)
{
    // A section made up on the spot lets RunSection do the query, with creator and table bound to
    // the two markers in that order.
    SectionDef q;
    q.section = 0;
    q.sql = "SELECT name, coltype, length, scale, nulls FROM mvs_syscolumns WHERE tbcreator = ? AND tbname = ? "
            "ORDER BY colno";
    std::vector<Row> rows;
    std::string why;
    if (!RunSection(fx, q, {creator, table}, &rows, &why))
        return false;
    for (const Row& r : rows) {
        s_DSQLDescCol c{};
        std::string name = AsText(r[0]);
        // The column starts zeroed and at most one byte less than the field is copied, so the name
        // stays terminated even when cut.
        std::memcpy(c.Name, name.data(), std::min(name.size(), sizeof c.Name - 1));
        int64_t len = 0, scale = 0;
        AsInteger(r[2], &len);
        AsInteger(r[3], &scale);
        c.SQLType = OdbcType(Rtrim(AsText(r[1])), static_cast<int32_t>(len));
        c.Len = static_cast<int32_t>(std::clamp<int64_t>(len, 0, INT32_MAX));
        // The same length goes into a 16-bit field here: 40000 stays 40000 in Len but is held at
        // 32767 in Precision.
        c.Precision = static_cast<int16_t>(std::clamp<int64_t>(len, 0, INT16_MAX));
        c.Scale = static_cast<int16_t>(std::clamp<int64_t>(scale, 0, INT16_MAX));
        c.Nullable = AsText(r[4]) != "N";
        out->push_back(c);
    }
    // A table without columns is not in the mirror, and Describe reports that as no such object.
    return !out->empty();
}

int16_t Describe(ENV_ThrdDesc* td, s_RDBConnCB* conn, const char* stmt, int16_t len, s_DSQLDescribe** out,
                 KQT_HRTN* handle)
{
    const char* func = "DSQLDescribe";
    *out = nullptr;
    *handle = 0;
    std::string text(stmt, static_cast<size_t>(len < 0 ? 0 : len));
    std::vector<s_DSQLDescCol> cols;
    {
        // The lock covers only the lookup. The columns are copied to cols, so the storage call
        // below runs without g_mu, in keeping with the lock order noted in Call.
        std::lock_guard<std::mutex> lk(g_mu);
        if (conn->DBMSType != DBMS_DB2MVS)
            return Refused(td, conn, func, RDB_DBMS_ERROR, "describe serves DB2 for MVS connections only");
        ConnState& cs = StateOf(conn);
        if (!cs.fx)
            return Refused(td, conn, func, RDB_DBMS_ERROR, cs.loadError);
        // A describe recorded in the fixture for exactly this text wins; only otherwise is the
        // statement taken apart and the mirrored catalog asked.
        auto it = cs.fx->describes.find(text);
        std::string creator, table;
        bool found = it != cs.fx->describes.end();
        if (found)
            cols = it->second;
        else if (DescribedTable(text, &creator, &table))
            found = MirrorColumns(*cs.fx, creator, table, &cols);
        g_log.push_back({cs.alias, "", 0, 0, text, found ? 0 : RDB_NO_SUCH_OBJECT, found ? "describe" : "describe: no such object"});
        if (!found)
            return Refused(td, conn, func, RDB_NO_SUCH_OBJECT, "no such object in " + cs.fx->path);
    }
    auto* rdb = static_cast<RDB_PubFunc*>(VymCompVector(KQT_COMP_RDB));
    void* blk = nullptr;
    int16_t rc = 0;
    // The size is the part before Col plus one element per column. rc is still 0 when there is no
    // RDB vector at all, hence the fallback to ENVERR_NO_STORAGE.
    if (!rdb || (rc = rdb->RDBGetRtnCalloc(
                     static_cast<uint32_t>(offsetof(s_DSQLDescribe, Col) + cols.size() * sizeof(s_DSQLDescCol)), &blk,
                     handle)))
        return rc ? rc : ENVERR_NO_STORAGE;
    auto* d = static_cast<s_DSQLDescribe*>(blk);
    d->NumCols = static_cast<int32_t>(cols.size());
    for (size_t i = 0; i < cols.size(); ++i)
        d->Col[i] = cols[i];
    *out = d;
    return 0;
}

// A commit or rollback closes the connection's cursors, also those a
// failing request left open.
void EndTran(s_RDBConnCB* conn, bool commit)
{
    std::lock_guard<std::mutex> lk(g_mu);
    // Looked up with find and not StateOf, so that ending a transaction on an unknown connection
    // neither creates a state nor loads a fixture.
    auto it = g_conns.find(conn);
    if (it == g_conns.end())
        return;
    ConnState& st = it->second;
    std::string closed;
    // The names are gathered before the cursors are cleared, because the log entry lists what was
    // closed.
    for (const auto& [key, k] : st.cursors)
        closed += (closed.empty() ? "" : ", ") + key.first + " section " + std::to_string(key.second);
    st.cursors.clear();
    g_log.push_back({st.alias, "", 0, 0, "", 0,
                     std::string(commit ? "commit" : "rollback") + (closed.empty() ? "" : ": closed " + closed)});
}

void ConnClosed(s_RDBConnCB* conn)
{
    std::lock_guard<std::mutex> lk(g_mu);
    // This also frees the version text, so the connection's pDBMSVerStr must not be read
    // afterwards.
    g_conns.erase(conn);
}

void ConnOpened(s_RDBConnCB* conn)
{
    std::lock_guard<std::mutex> lk(g_mu);
    g_conns.erase(conn);   // an address served before belongs to a new connection now
    // Loading now fills the connection's attributes before its first statement. A failure is not
    // reported here; it stays in loadError for the first call or describe.
    StateOf(conn);
}

// The members are set by position, so this order has to follow the declaration of DsqEngine.
const DsqEngine g_engine{Open, Fetch, Close, Describe, Exec, Clear, EndTran, ConnClosed, ConnOpened};

}  // namespace

void Register()
{
    DsqSetEngine(DBMS_DB2UDB, &g_engine);
    DsqSetEngine(DBMS_DB2MVS, &g_engine);
}

void Unregister()
{
    DsqSetEngine(DBMS_DB2UDB, nullptr);
    DsqSetEngine(DBMS_DB2MVS, nullptr);
}

void WatchCalls(void (*watch)())
{
    g_watch = watch;
}

void Reset()
{
    std::lock_guard<std::mutex> lk(g_mu);
    // Only what tests install is cleared: the connection states stay, so open connections keep
    // their fixture, collection and cursors.
    g_watch = nullptr;
    g_scripts.clear();
    g_faults.clear();
    g_log.clear();
    g_allocCode = 0;
}

void Script(const std::string& package, int section, const std::vector<std::string>& inputs,
            std::vector<Row> rows)
{
    std::lock_guard<std::mutex> lk(g_mu);
    // Sets add up for a section instead of replacing each other. The package is trimmed to match
    // the key Call derives from the program id.
    g_scripts[{Rtrim(package), section}].push_back({inputs, std::move(rows)});
}

void InjectFault(const Fault& fault)
{
    std::lock_guard<std::mutex> lk(g_mu);
    // The count starts at 0, so the first matching call after this one is number 1.
    g_faults.push_back({fault, 0});
}

void ForceListIsSet(bool on)
{
    ForceAllocCode(on ? SQLRT_LIST_IS_SET : 0);
}

void ForceAllocCode(int32_t code)
{
    std::lock_guard<std::mutex> lk(g_mu);
    g_allocCode = code;
}

std::vector<LogEntry> Log()
{
    std::lock_guard<std::mutex> lk(g_mu);
    // The caller gets a copy made under the lock and can go through it while other threads add
    // entries.
    return g_log;
}

}  // namespace vymdb2rt
