// rdbconn - the relational connection services (component 4): connections
// and catalog connections by DB alias, units of work, attributes, names and
// column lists, the thread's database error block.
#include "rdbfld.h"
#include "rdbint.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <thread>
#include <tuple>

#include <strings.h>

namespace {

// The head that every cached alias entry handed to RDBGetCtlgConn starts with.
struct AliasEntryHead {
    void* pNext;
    KQT_HFILTER AccFilter;
    const char* pName;
};

// Byte offset 196 of the catalog services vector: CSSMapDBMSDLL.
constexpr int kCssMapSlot = (196 - 32) / 4;
typedef int16_t (*CssMapFunc)(s_RDBConnCB*);

struct ConnKey {
    std::thread::id owner;
    std::string alias;   // upper case
    bool ctlg;
    bool operator<(const ConnKey& o) const
    {
        return std::tie(owner, alias, ctlg) < std::tie(o.owner, o.alias, o.ctlg);
    }
};

// A connection and the storage it points into.
struct Conn {
    s_RDBConnCB cb{};
    s_RDBConnAttr attr{};
    ConnKey key;
};

s_RDBCB g_rdbcb;
s_RDBConnSet g_connSet{&g_rdbcb};
// Recursive: mapping a catalog driver may call back into these services.
std::recursive_mutex g_connMu;
std::map<ConnKey, Conn*> g_conns;
std::map<std::string, KQT_HFILTER> g_aliasFilters;   // one consistency filter per alias
uint8_t g_identity[256];

std::string Upper(const char* s)
{
    std::string u(s ? s : "");
    for (char& c : u)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

// The alias's names, kept as long as the process lives. A name that cannot
// be kept fails the open: a connection cached without its alias name would
// fail every later call of the thread.
int16_t SinkNames(const RdbAliasInfo& info, s_RDBConnCB* cb)
{
    int16_t rc = g_MemPubFunc.MemSinkString(info.name.c_str(), &cb->pDBAliasName);
    if (rc == 0)
        rc = g_MemPubFunc.MemSinkString(info.qualifier.c_str(), &cb->pDBQualifier);
    if (rc == 0)
        rc = g_MemPubFunc.MemSinkString(info.storedProcQual.c_str(), &cb->pDBAliasStoredProcQual);
    return rc;
}

void CloseConn(Conn* c)
{
    DsqCloseConnCursors(&c->cb);
    RdbOdbcDisconnect(&c->cb);
    delete c;
}

// The alias's consistency filter, created with its first connection.
KQT_HFILTER AliasFilter(const std::string& alias)
{
    auto it = g_aliasFilters.find(alias);
    if (it != g_aliasFilters.end())
        return it->second;
    KQT_HFILTER f = 0;
    if (g_EnvPubFunc.EnvCreFilter(&f) == 0)
        g_aliasFilters[alias] = f;
    return f;
}

// Lets catalog services bind the catalog driver to a new catalog connection.
int16_t MapCatalogDriver(s_RDBConnCB* conn)
{
    auto* css = static_cast<char*>(VymCompVector(KQT_COMP_CSS));
    if (!css)
        return 0;
    auto map = reinterpret_cast<CssMapFunc*>(css + sizeof(FRM_FootPrint))[kCssMapSlot];
    return map ? map(conn) : 0;
}

int16_t OpenConn(const ConnKey& key, s_RDBConnCB** out)
{
    RdbAliasInfo info;
    int16_t rc = RdbLookupAlias(key.alias.c_str(), &info);
    if (rc == RDB_UNKNOWN_ALIAS)
        return RdbOwnError(nullptr, RDB_UNKNOWN_ALIAS, RDB_UNKNOWN_ALIAS, "RDBGethConn", "unknown DB alias " + key.alias);
    if (rc)
        return rc;
    auto* c = new (std::nothrow) Conn{};
    if (!c)
        return ENVERR_NO_STORAGE;
    c->key = key;
    s_RDBConnCB& cb = c->cb;
    EnvSetHeader(&cb.Header, sizeof cb, "RDBConnection", KQT_CBID_PROCESS);
    cb.DBMSType = info.dbmsType;
    cb.DBMSDLLVer = info.dllVer;
    cb.CtlgConn = key.ctlg;
    if ((rc = SinkNames(info, &cb)) != 0) {
        delete c;
        return RdbOwnError(nullptr, RDB_DBMS_ERROR, rc, key.ctlg ? "RDBGetCtlgConn" : "RDBGethConn",
                           "the names of DB alias " + key.alias + " cannot be kept");
    }
    cb.pAttr = &c->attr;
    cb.pParCSetCB = &g_connSet;
    cb.pInputCPXlateTable = g_identity;
    cb.pOutputCPXlateTable = g_identity;
    c->attr.DBMSType = info.dbmsType;
    c->attr.IdDelim = '"';
    cb.hConsistentOperFilter = AliasFilter(key.alias);
    cb.UseConsistOperFilter = cb.hConsistentOperFilter != 0;
    if (info.dbmsType == DBMS_ODBC) {
        if (info.connectStr.empty()) {
            delete c;
            return RdbOwnError(nullptr, RDB_DBMS_ERROR, RDB_NO_CTLG_CONN, "RDBGetCtlgConn",
                               "DB alias " + key.alias + " has no connection string");
        }
        rc = RdbOdbcConnect(&cb, info.connectStr);
        explicit_bzero(info.connectStr.data(), info.connectStr.size());   // may hold a password
        if (rc) {
            delete c;
            return rc;
        }
    }
    cb.pSQLLexDef = const_cast<void*>(RdbLexDefOf(cb.DBMSType, c->attr.CatalogIDCase));
    cb.pSQLKeyWords = const_cast<void*>(RdbKeyWordTable());
    // Other products reach their database through the dynamic SQL engine
    // registered for their DBMSType; the connection itself holds no handle.
    DsqEngineConnOpened(&cb);
    if (key.ctlg && (rc = MapCatalogDriver(&cb))) {
        CloseConn(c);
        return rc;
    }
    g_conns[key] = c;
    *out = &cb;
    return 0;
}

int16_t GetConn(const char* alias, bool ctlg, s_RDBConnCB** out)
{
    if (!out)
        return ENVERR_BAD_PARM;
    *out = nullptr;
    if (!alias || !*alias)
        return ENVERR_BAD_PARM;
    if (EnvFaultHit(ctlg ? "RDBGetCtlgConn" : "RDBGethConn"))
        return RdbOwnError(nullptr, RDB_DBMS_ERROR, ENVERR_FAULT, ctlg ? "RDBGetCtlgConn" : "RDBGethConn",
                           "injected failure");
    ConnKey key{std::this_thread::get_id(), Upper(alias), ctlg};
    std::lock_guard<std::recursive_mutex> lk(g_connMu);
    auto it = g_conns.find(key);
    if (it != g_conns.end()) {
        *out = &it->second->cb;
        return 0;
    }
    return OpenConn(key, out);
}

// ---- vector operations ------------------------------------------------------

int16_t RDBGethConn(const char* alias, s_RDBConnCB** out)
{
    return GetConn(alias, false, out);
}

int16_t RDBGetCtlgConn(const void* aliasEntry, s_RDBConnCB** out)
{
    const char* name = aliasEntry ? static_cast<const AliasEntryHead*>(aliasEntry)->pName : nullptr;
    return GetConn(name, true, out);
}

int16_t RDBCommitConn(ENV_ThrdDesc*, s_RDBConnCB* conn)
{
    if (!RdbIsLiveConn(conn))
        return ENVERR_BAD_HANDLE;
    if (EnvFaultHit("RDBCommitConn"))
        return RdbOwnError(conn, RDB_DBMS_ERROR, ENVERR_FAULT, "RDBCommitConn", "injected failure");
    DsqEngineEndTran(conn, true);
    return RdbOdbcEndTran(conn, true);
}

int16_t RDBRollbackConn(ENV_ThrdDesc*, s_RDBConnCB* conn)
{
    if (!RdbIsLiveConn(conn))
        return ENVERR_BAD_HANDLE;
    DsqEngineEndTran(conn, false);
    return RdbOdbcEndTran(conn, false);
}

// The thread's DB2 connection; checked for life whenever it is asked for.
thread_local s_RDBConnCB* t_db2Conn = nullptr;

int16_t RDBSetDB2Conn(s_RDBConnCB* conn)
{
    if (conn && !RdbIsLiveConn(conn))
        return ENVERR_BAD_HANDLE;
    t_db2Conn = conn;
    return 0;
}

int16_t RDBGetConnAttr(s_RDBConnCB* conn, s_RDBConnAttr* out)
{
    if (!out || !RdbIsLiveConn(conn))
        return ENVERR_BAD_HANDLE;
    *out = *conn->pAttr;
    return 0;
}

int16_t RDBGetConsistFilter(s_RDBConnCB* conn, KQT_HFILTER* out)
{
    if (!out || !RdbIsLiveConn(conn))
        return ENVERR_BAD_HANDLE;
    *out = conn->hConsistentOperFilter;
    return conn->UseConsistOperFilter ? 0 : RDB_NO_CONSIST_FILTER;
}

// Closes a connection of the calling thread.
int16_t RDBFreeConn(s_RDBConnCB* conn)
{
    std::lock_guard<std::recursive_mutex> lk(g_connMu);
    for (auto it = g_conns.begin(); it != g_conns.end(); ++it) {
        if (&it->second->cb != conn)
            continue;
        if (it->first.owner != std::this_thread::get_id())
            return ENVERR_BAD_HANDLE;
        CloseConn(it->second);
        g_conns.erase(it);
        return 0;
    }
    return ENVERR_BAD_HANDLE;
}

int16_t RDBOpenRtnHeap(int16_t kind, KQT_HHEAP* heap, KQT_HRTN* handle)
{
    return RdbOpenRtnHeap(kind, heap, handle);
}

int16_t RDBGetRtnCalloc(uint32_t size, void** out, KQT_HRTN* handle)
{
    return RdbGetRtnCalloc(size, out, handle);
}

int16_t RDBFreeMem(KQT_HRTN handle)
{
    return RdbFreeMem(handle);
}

// The product behind a connection, from the DBMS name its ODBC driver gave
// when connecting.
RdbProduct ProductOf(const s_RDBConnCB* conn)
{
    const auto* cb = conn->DBMSType == DBMS_ODBC ? static_cast<const s_DSQLOD_CONNCB*>(conn->pDBMSControlArea) : nullptr;
    if (!cb)
        return RdbProduct::Other;
    if (strncasecmp(cb->DBMSName, "PostgreSQL", 10) == 0)
        return RdbProduct::PostgreSQL;
    if (strncasecmp(cb->DBMSName, "SQLite", 6) == 0)
        return RdbProduct::SQLite;
    return RdbProduct::Other;
}

// How a product folds unquoted names: 'L' to lower case, 'U' to upper case,
// ' ' not at all.
char FoldOf(const s_RDBConnCB* conn, RdbProduct product)
{
    switch (conn->DBMSType) {
    case DBMS_ORACLE: case DBMS_DB2UDB: case DBMS_DB2MVS:
        return 'U';
    default:
        break;
    }
    return product == RdbProduct::PostgreSQL || conn->pAttr->CatalogIDCase == 'M' ? 'L' : ' ';
}

// True when `name` may stand unquoted: a letter or '_' first, then letters,
// digits, '_', '$' and '#' ('#' not on PostgreSQL and SQLite, which take it
// for an operator or a parameter), nothing the product would fold to another
// case, and no reserved word.
bool PlainIdentifier(const char* name, RdbProduct product, char fold)
{
    if (!std::isalpha(static_cast<unsigned char>(name[0])) && name[0] != '_')
        return false;
    bool hashAllowed = product == RdbProduct::Other;
    for (const char* p = name; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (!(std::isalnum(c) || c == '_' || c == '$' || (c == '#' && hashAllowed)))
            return false;
        if ((fold == 'L' && std::isupper(c)) || (fold == 'U' && std::islower(c)))
            return false;
    }
    return !RdbReservedWord(name, product);
}

}  // namespace

RdbProduct RdbProductOf(const s_RDBConnCB* conn)
{
    return ProductOf(conn);
}

namespace {

int16_t RDBDelimNeeded(const char* name, s_RDBConnCB* conn)
{
    if (!name || !*name)
        return 1;
    RdbProduct product = RdbProduct::Other;
    char fold = ' ';
    if (conn && RdbIsLiveConn(conn)) {
        product = ProductOf(conn);
        fold = FoldOf(conn, product);
    }
    return PlainIdentifier(name, product, fold) ? 0 : 1;
}

// Quotes a name, doubling any quote inside it.
int16_t RDBBldDelimID(s_RDBConnCB* conn, const char* name, char* area, uint32_t size)
{
    if (!name || !area || size == 0)
        return ENVERR_BAD_PARM;
    char q = conn && RdbIsLiveConn(conn) && conn->pAttr->IdDelim ? conn->pAttr->IdDelim : '"';
    std::string out(1, q);
    for (const char* p = name; *p; ++p) {
        out += *p;
        if (*p == q)
            out += q;
    }
    out += q;
    if (out.size() + 1 > size) {
        area[0] = '\0';
        return ENVERR_TOO_LONG;
    }
    std::memcpy(area, out.c_str(), out.size() + 1);
    return 0;
}

int16_t RDBCalcColList(RDB_ColList* list, int32_t* length)
{
    if (!list || !length || list->NumCols < 0)
        return ENVERR_BAD_PARM;
    int32_t bad = 0;
    return RdbLayOut(list, true, length, &bad) ? 0 : ENVERR_BAD_PARM;
}

// Builds a column list from static rows; the record is laid out field after
// field without null indicators, as the procedure calls exchange it.
int16_t RDBImportStaticColDef(int32_t count, const s_RDB_ImportColDef* rows, RDB_ColList* dest, int32_t* recLen)
{
    if (!rows || !dest || count < 0)
        return ENVERR_BAD_PARM;
    dest->NumCols = count;
    for (int32_t i = 0; i < count; ++i) {
        s_RDBColListEntry& e = dest->Col[i];
        e = s_RDBColListEntry{};
        e.ColDef.pColName = rows[i].pName;
        e.ColDef.DataType = rows[i].DataType;
        e.ColDef.DBMSIntType = rows[i].DBMSIntType;
        e.ColDef.Len = rows[i].Len;
        e.ColDef.Precision = rows[i].Precision;
        e.ColDef.Scale = rows[i].Scale;
        e.ColDef.Nullable = rows[i].Nullable;
        e.ColDef.Signed = rows[i].Signed;
    }
    int32_t len = 0;
    int32_t bad = 0;
    if (!RdbLayOut(dest, false, &len, &bad))
        return ENVERR_BAD_PARM;
    if (recLen)
        *recLen = len;
    return 0;
}

int16_t RDBstrupr(char* text)
{
    if (!text)
        return ENVERR_BAD_PARM;
    for (char* p = text; *p; ++p)
        *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    return 0;
}

int16_t RDBstricmp(const char* a, const char* b)
{
    if (!a || !b)
        return a == b ? 0 : 1;
    return static_cast<int16_t>(strcasecmp(a, b) < 0 ? -1 : strcasecmp(a, b) > 0 ? 1 : 0);
}

// Code pages whose printable characters agree byte for byte.
bool SameLatinFamily(uint16_t cp)
{
    return cp == 819 || cp == 1252;
}

int16_t RDBGetCPXlateTable(uint16_t fromCP, uint16_t toCP, uint8_t* table)
{
    if (!table)
        return ENVERR_BAD_PARM;
    if (fromCP != toCP && !(SameLatinFamily(fromCP) && SameLatinFamily(toCP)))
        return ENVERR_NOT_FOUND;
    std::memcpy(table, g_identity, sizeof g_identity);
    return 0;
}

// ---- life cycle ---------------------------------------------------------------

void CloseWhere(bool (*match)(const ConnKey&))
{
    std::lock_guard<std::recursive_mutex> lk(g_connMu);
    for (auto it = g_conns.begin(); it != g_conns.end();) {
        if (match(it->first)) {
            CloseConn(it->second);
            it = g_conns.erase(it);
        } else {
            ++it;
        }
    }
}

int16_t RDBProcessInit(void)
{
    for (int i = 0; i < 256; ++i)
        g_identity[i] = static_cast<uint8_t>(i);
    g_rdbcb = s_RDBCB{};
    EnvSetHeader(&g_rdbcb.Header, sizeof g_rdbcb, "RDBProcessBlock", KQT_CBID_PROCESS);
    if (int16_t rc = g_EnvPubFunc.EnvCreFilter(&g_rdbcb.hDirSQLFilter))
        return rc;
    return g_EnvPubFunc.EnvSetCompDB(0, KQT_COMP_RDB, &g_rdbcb);
}

void RDBProcessTerm(void)
{
    CloseWhere([](const ConnKey&) { return true; });
    for (auto& [alias, f] : g_aliasFilters)
        g_EnvPubFunc.EnvDelFilter(f);
    g_aliasFilters.clear();
    g_EnvPubFunc.EnvDelFilter(g_rdbcb.hDirSQLFilter);
    g_rdbcb.hDirSQLFilter = 0;
    g_EnvPubFunc.EnvSetCompDB(0, KQT_COMP_RDB, nullptr);
    RdbOdbcFreeEnv();
}

int16_t RDBThreadAct(void)
{
    ENV_ThrdDesc* td = EnvCurTD();
    if (!td)
        return ENVERR_NO_THREAD;
    void* blk = nullptr;
    if (int16_t rc = g_EnvPubFunc.EnvStgAcq(2, sizeof(RDB_ThrdBlk), &blk))
        return rc;
    EnvSetHeader(static_cast<FRM_FootPrint*>(blk), sizeof(RDB_ThrdBlk), "RDBThreadBlock", KQT_CBID_THREAD);
    td->pRdbTb = blk;
    return 0;
}

// The thread's connections end with it.
void RDBThreadTerm(void)
{
    CloseWhere([](const ConnKey& k) { return k.owner == std::this_thread::get_id(); });
    ENV_ThrdDesc* td = EnvCurTD();
    if (td && td->pRdbTb) {
        g_EnvPubFunc.EnvStgRel(2, td->pRdbTb);
        td->pRdbTb = nullptr;
    }
}

// What decides how expressions evaluate on the connection: its product, how
// it folds names, its decimal point and binary padding, its identifier quote.
int16_t RDBGetExprSemantics(s_RDBConnCB* conn, uint8_t* out16)
{
    if (!out16 || !RdbIsLiveConn(conn))
        return ENVERR_BAD_PARM;
    std::memset(out16, 0, 16);
    RdbProduct product = ProductOf(conn);
    out16[0] = 1;   // version of this layout
    out16[1] = static_cast<uint8_t>(conn->DBMSType);
    out16[2] = product == RdbProduct::PostgreSQL ? 'P' : product == RdbProduct::SQLite ? 'L' : 'O';
    out16[3] = static_cast<uint8_t>(FoldOf(conn, product));
    out16[4] = static_cast<uint8_t>(conn->pAttr->DBMSDecPoint);
    out16[5] = static_cast<uint8_t>(conn->pAttr->BinPadChar);
    out16[6] = static_cast<uint8_t>(conn->pAttr->IdDelim);
    out16[7] = conn->pAttr->CompareCaseSensitive;
    return 0;
}

int64_t NowMicros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// 'I' starts the thread's timings; 'T' traces the time since and stops them.
int16_t RDBTraceTimings(char what)
{
    RDB_ThrdBlk* tb = RdbThreadBlock();
    if (!tb || (what != 'I' && what != 'T'))
        return ENVERR_BAD_PARM;
    if (what == 'I') {
        tb->Timings.TimingsActive = 1;
        tb->Timings.StartMicros = NowMicros();
        tb->Timings.NumStmts = 0;
        tb->Timings.StmtMicros = 0;
        return 0;
    }
    if (!tb->Timings.TimingsActive)
        return 0;
    char text[160];
    int n = std::snprintf(text, sizeof text, "RDB timings: %lld ms elapsed, %ld statements, %lld ms in them",
                          static_cast<long long>((NowMicros() - tb->Timings.StartMicros) / 1000),
                          static_cast<long>(tb->Timings.NumStmts),
                          static_cast<long long>(tb->Timings.StmtMicros / 1000));
    g_TrcPubFunc.TrcPutVar(KQT_COMP_RDB, 0, "INFO", "rdbconn", "RDBTraceTimings", __LINE__, text, n);
    tb->Timings.TimingsActive = 0;
    return 0;
}

RDB_PubFunc g_rdbVec;

}  // namespace

s_RDBConnCB* RdbDB2Conn()
{
    return RdbIsLiveConn(t_db2Conn) ? t_db2Conn : nullptr;
}

bool RdbIsLiveConn(const s_RDBConnCB* conn)
{
    if (!conn)
        return false;
    std::lock_guard<std::recursive_mutex> lk(g_connMu);
    for (const auto& [key, c] : g_conns)
        if (&c->cb == conn)
            return true;
    return false;
}

void* RdbVector()
{
    RDB_PubFunc& v = g_rdbVec;
    v = RDB_PubFunc{};
    EnvSetHeader(&v.Header, sizeof v, "RDBPubFunc", KQT_CBID_PROCESS);
    v.RDBProcessInit = RDBProcessInit;
    v.RDBProcessTerm = RDBProcessTerm;
    v.RDBThreadAct = RDBThreadAct;
    v.RDBThreadTerm = RDBThreadTerm;
    v.RDBGethConn = RDBGethConn;
    v.RDBGetCtlgConn = RDBGetCtlgConn;
    v.RDBCommitConn = RDBCommitConn;
    v.RDBRollbackConn = RDBRollbackConn;
    v.RDBGetConnAttr = RDBGetConnAttr;
    v.RDBGetConsistFilter = RDBGetConsistFilter;
    v.RDBFreeConn = RDBFreeConn;
    v.RDBOpenRtnHeap = RDBOpenRtnHeap;
    v.RDBGetRtnCalloc = RDBGetRtnCalloc;
    v.RDBFreeMem = RDBFreeMem;
    v.RDBDelimNeeded = RDBDelimNeeded;
    v.RDBBldDelimID = RDBBldDelimID;
    v.RDBCalcColList = RDBCalcColList;
    v.RDBImportStaticColDef = RDBImportStaticColDef;
    v.RDBstrupr = RDBstrupr;
    v.RDBstricmp = RDBstricmp;
    v.RDBGetCPXlateTable = RDBGetCPXlateTable;
    v.RDBGetTok = RDBGetTok;
    v.RDBGetExprSemantics = RDBGetExprSemantics;
    v.RDBTraceTimings = RDBTraceTimings;
    v.RDBSetDB2Conn = RDBSetDB2Conn;
    return &v;
}
