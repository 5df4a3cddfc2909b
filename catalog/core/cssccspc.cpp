// cssccspc - the storage containers of an alias: table spaces, segments and
// dbspaces, each found by name in its chain on the alias record and, when
// missing, read through the driver and pushed at the head of the chain.
// Drivers call these lookups while they internalise tables, so they take no
// cache lock; a per-alias load mutex, checked again once held, keeps two
// threads from both reading and linking one container.
#include "cssint.h"
#include "cssspc.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kModule = "cssccspc";
constexpr int kLoadStripes = 16;
std::recursive_mutex g_loadMu[kLoadStripes];

std::recursive_mutex& AliasLoadMutex(const s_CSS_IntDBAlias* pDBA)
{
    return g_loadMu[(reinterpret_cast<uintptr_t>(pDBA) >> 4) % kLoadStripes];
}

enum class Kind { Tsp, Seg, Dsp };

struct KindInfo {
    const char* Func;
    const char* Title;      // ErrSysErr title of a -1
    const char* Allowed;    // products with this kind (null: all but the refused)
    const char* Refused;
};

const KindInfo& Info(Kind k)
{
    static const KindInfo kInfo[] = {
        {"CSSCacheLocTsp", "Locate Tablespace Failure", nullptr, "SGM"},
        {"CSSCacheLocSeg", "Locate Segment Failure", "SG", nullptr},
        {"CSSCacheLocDsp", "Locate Segment Failure", "I", nullptr},
    };
    return kInfo[static_cast<int>(k)];
}

bool KindAllowed(const KindInfo& ki, char type)
{
    if (!type)
        return false;
    if (ki.Allowed)
        return std::strchr(ki.Allowed, type) != nullptr;
    return std::strchr(ki.Refused, type) == nullptr;
}

// One lookup: the names asked for, their sunk forms and the request.
struct SpcLoad {
    Kind K;
    s_CSS_IntDBAlias* Dba;
    const char* DBName;     // null or "" for none (table spaces only)
    const char* Name;
    const char* SunkDB = nullptr;
    const char* SunkName = nullptr;   // null: never sunk, nothing can match
    s_RDBConnCB* Conn = nullptr;
    CSS_TspRec Req{};
};


int16_t Fail(CssFrame& fr, const KqtSite& s, const KindInfo& ki, int16_t rc, int32_t line)
{
    fr.Result(rc);
    ENV_ThrdDesc* td = fr.Td();
    if (CSS_ThrdBlk* tb = CssThreadBlock(td); tb && tb->hRDBConn)
        CSSConsistEnd(tb->hRDBConn);
    td->Edata.ErrCompId = KQT_COMP_CSS;
    td->Edata.RetCode = rc;
    if (rc != CSSERR_CACHENOTFND)
        KqtTrcErr(&fr.f, s, "EXCP", line, "Error Exit");
    if (rc == KQT_FAILED && !(td->Flags & KQT_TDF_ERRACTIVE))
        errgfloc()->ErrSysErr(ki.Title, td->Edata.Token1);
    return rc;
}

// The 7058 of a name that cannot be sunk or verified.
int16_t SinkFail(const SpcLoad& l, ERR_ExtErr* e)
{
    char text[256];
    if (l.K == Kind::Tsp)
        std::snprintf(text, sizeof text, "SinkErr %s.%s.%s", l.Dba->pName, l.DBName && *l.DBName ? l.DBName : "Null",
                      l.Name);
    else
        std::snprintf(text, sizeof text, "SinkErr %s.%s", l.Dba->pName, l.Name);
    KqtErrPush(e, 1, CSSERR_STRSINKFAIL, text);
    return CSSERR_STRSINKFAIL;
}

// The sunk form of a name that may never have been sunk (null then).
int16_t Verify(const char* text, const char** sunk)
{
    *sunk = nullptr;
    int16_t rc = memgfloc()->MemSinkVerify(text, sunk, 0);
    if (rc == MEMERR_NOT_SUNK) {
        *sunk = nullptr;
        return 0;
    }
    return rc;
}

int16_t SinkNames(SpcLoad& l, ERR_ExtErr* e)
{
    const bool noDB = !l.DBName || !*l.DBName;
    l.SunkDB = CssAnchor()->pNULLStr;
    if (!noDB && Verify(l.DBName, &l.SunkDB) != 0)
        return SinkFail(l, e);
    if (Verify(l.Name, &l.SunkName) != 0)
        return SinkFail(l, e);
    return 0;
}

// The cached record of the names, or null. Records are complete before they
// are published at the head of their chain.
void* Search(const SpcLoad& l)
{
    if (!l.SunkName || (l.K == Kind::Tsp && !l.SunkDB))
        return nullptr;
    switch (l.K) {
    case Kind::Tsp:
        for (auto* t = __atomic_load_n(&l.Dba->pSpc, __ATOMIC_ACQUIRE); t; t = t->pNext)
            if (t->pDBName == l.SunkDB && t->pName == l.SunkName)
                return t;
        return nullptr;
    case Kind::Seg:
        for (auto* g = __atomic_load_n(&l.Dba->pSeg, __ATOMIC_ACQUIRE); g; g = g->pNext)
            if (g->pName == l.SunkName)
                return g;
        return nullptr;
    default:
        for (auto* d = __atomic_load_n(&l.Dba->pDbs, __ATOMIC_ACQUIRE); d; d = d->pNext)
            if (d->pName == l.SunkName)
                return d;
        return nullptr;
    }
}

// The driver's read inside a consistent read between two commits.
int16_t Read(CssFrame& fr, const KqtSite& s, SpcLoad& l)
{
    CSS_TspRec& r = l.Req;
    r.pDBA = l.Dba;
    std::strcpy(r.Name, l.Name);
    if (l.DBName)
        std::strcpy(r.DBName, l.DBName);
    if (KqtTrcLevelOn(&fr.f, 16)) {
        char kind[5];
        KqtLevelKind(16, kind);
        if (l.K == Kind::Tsp)
            KqtTrc(&fr.f, s, kind, __LINE__, "%s.%s.%s", l.Dba->pName, l.DBName && *l.DBName ? l.DBName : "Null",
                   l.Name);
        else
            KqtTrc(&fr.f, s, kind, __LINE__, "%s.%s", l.Dba->pName, l.Name);
    }
    CSS_DBMSFvec* v = CssConnVec(l.Conn);
    if (!v || !v->pCssGetSpcData) {
        KqtErrPush(&fr.Td()->Edata, 0, CSSERR_INFO_UNAVAIL, "pCssGetSpcData");
        return CSSERR_INFO_UNAVAIL;
    }
    if (int16_t rc = CSSConsistStart(l.Conn, 2, 1))
        return rc;
    RDB_PubFunc* rdb = rdbgfloc();
    int16_t rc = rdb->RDBCommitConn(fr.Td(), l.Conn);
    if (rc == 0) {
        rc = v->pCssGetSpcData(l.Conn, &r);
        int16_t commit = rdb->RDBCommitConn(fr.Td(), l.Conn);
        rc = commit != 0 ? commit : rc;
    }
    CSSConsistEnd(l.Conn);
    return rc;
}

int16_t Alloc(SpcLoad& l, uint32_t size, void** rec, ERR_ExtErr* e)
{
    int16_t rc = memgfloc()->MemEHeapAllocEntry(CssAnchor()->hRECCache, size, rec);
    if (rc != 0) {
        char text[160];
        std::snprintf(text, sizeof text, "HeapAllocFail %s.%s", l.Dba->pName, l.Name);
        KqtErrPush(e, 1, CSSERR_CRECONERR, text);
    }
    return rc;
}

// A text of the driver's request, sunk; a text longer than its field has
// no terminator and is cut at the field, never read beyond it.
int16_t Sink(char* field, const char** out)
{
    field[CSS_NAME_LEN - 1] = '\0';
    return memgfloc()->MemSinkString(field, out);
}

// The driver's internalise member of the alias's release.
int16_t Internalise(SpcLoad& l, void* rec)
{
    CSS_DBMSFvec* v = CssMappedVector(CssAnchor(), static_cast<uint8_t>(l.Dba->DBAliasDBMSDLLVer));
    if (!v)
        v = CssConnVec(l.Conn);
    return v && v->pCssIntTSPProc ? v->pCssIntTSPProc(rec, &l.Req, 0) : 0;
}

// Builds the record from the request and pushes it; the caller holds the
// alias's load mutex.
int16_t Build(SpcLoad& l, ERR_ExtErr* e, void** out)
{
    CSS_TspRec& r = l.Req;
    void* blk = nullptr;
    int16_t rc = 0;
    switch (l.K) {
    case Kind::Tsp: {
        if ((rc = Alloc(l, sizeof(s_CSSIntTsp), &blk, e)) != 0)
            return rc;
        auto* t = static_cast<s_CSSIntTsp*>(blk);
        std::memset(t, 0, sizeof *t);
        if (Sink(r.DBName, &t->pDBName) || Sink(r.Name, &t->pName) || Sink(r.Cid, &t->pCid))
            return SinkFail(l, e);
        t->pDBAlias = l.Dba;
        t->TspIntId = r.TspIntID;
        t->DBIntId = r.DBIntID;
        t->Type = r.Type;
        t->Implicit = r.Implicit;
        if ((rc = Internalise(l, t)) != 0)
            return rc;
        t->pNext = l.Dba->pSpc;
        __atomic_store_n(&l.Dba->pSpc, t, __ATOMIC_RELEASE);
        break;
    }
    case Kind::Seg: {
        if ((rc = Alloc(l, sizeof(s_CSSIntSeg), &blk, e)) != 0)
            return rc;
        auto* g = static_cast<s_CSSIntSeg*>(blk);
        std::memset(g, 0, sizeof *g);
        if (Sink(r.Name, &g->pName))
            return SinkFail(l, e);
        g->pDBAlias = l.Dba;
        g->SegId = r.TspIntID;
        g->DefSeg = r.DefSeg;
        if ((rc = Internalise(l, g)) != 0)
            return rc;
        g->pNext = l.Dba->pSeg;
        __atomic_store_n(&l.Dba->pSeg, g, __ATOMIC_RELEASE);
        break;
    }
    default: {
        if ((rc = Alloc(l, sizeof(s_CSSIntDbs), &blk, e)) != 0)
            return rc;
        auto* d = static_cast<s_CSSIntDbs*>(blk);
        std::memset(d, 0, sizeof *d);
        if (Sink(r.Name, &d->pName))
            return SinkFail(l, e);
        d->pDBAlias = l.Dba;
        d->DbsId = r.DbsIntID;
        d->Type = r.Type;
        if ((rc = Internalise(l, d)) != 0)
            return rc;
        d->pNext = l.Dba->pDbs;
        __atomic_store_n(&l.Dba->pDbs, d, __ATOMIC_RELEASE);
        break;
    }
    }
    *out = blk;
    return 0;
}

int16_t Locate(Kind k, s_CSS_IntDBAlias* pDBA, const char* pDBName, const char* pName, void** ppOut)
{
    CssFrame fr;
    const KindInfo& ki = Info(k);
    const KqtSite s{KQT_COMP_CSS, kModule, ki.Func};
    ENV_ThrdDesc* td = fr.Td();
    CSS_ThrdBlk* tb = CssThreadBlock(td);
    if (!td || !tb || !pDBA || !pName || !ppOut)
        return Fail(fr, s, ki, KQT_FAILED, __LINE__);
    ERR_ExtErr& e = td->Edata;
    if (KqtTrcEntryOn(&fr.f)) {
        if (k == Kind::Tsp)
            KqtTrc(&fr.f, s, "STDE", __LINE__, "%s.%s.%s", pDBA->pName, pDBName ? pDBName : "Null", pName);
        else
            KqtTrc(&fr.f, s, "STDE", __LINE__, "%s.%s", pDBA->pName, pName);
    }
    if (!KindAllowed(ki, pDBA->DBMSType)) {
        e.ExtCode = CSSERR_INFO_UNAVAIL;
        KqtSetToken(e.Token1, "ObjectNotValidforDBMS");
        return Fail(fr, s, ki, CSSERR_INFO_UNAVAIL, __LINE__);
    }
    *ppOut = nullptr;
    SpcLoad l{k, pDBA, k == Kind::Tsp ? pDBName : nullptr, pName};
    // Names longer than the request's fields cannot be asked for, nor cached.
    if (std::strlen(pName) >= static_cast<size_t>(CSS_NAME_LEN) ||
        (l.DBName && std::strlen(l.DBName) >= static_cast<size_t>(CSS_NAME_LEN)))
        return Fail(fr, s, ki, SinkFail(l, &e), __LINE__);
    int16_t rc = CssCtlgConn(pDBA, &l.Conn);
    if (rc != 0)
        return Fail(fr, s, ki, rc, __LINE__);
    if (SinkNames(l, &e) != 0)
        return Fail(fr, s, ki, CSSERR_STRSINKFAIL, __LINE__);
    void* rec = Search(l);
    if (!rec) {
        std::lock_guard<std::recursive_mutex> load(AliasLoadMutex(pDBA));
        if (SinkNames(l, &e) != 0)
            return Fail(fr, s, ki, CSSERR_STRSINKFAIL, __LINE__);
        if (!(rec = Search(l))) {
            if ((rc = Read(fr, s, l)) != 0 || (rc = Build(l, &e, &rec)) != 0)
                return Fail(fr, s, ki, rc, __LINE__);
        }
    }
    *ppOut = rec;
    if (KqtTrcExitOn(&fr.f))
        KqtTrc(&fr.f, s, "STDX", __LINE__, "Success");
    return fr.Result(0);
}

}  // namespace

int16_t CSSCacheLocTsp(s_CSS_IntDBAlias* pDBA, const char* pDBName, const char* pTspName, s_CSSIntTsp** ppTsp)
{
    return Locate(Kind::Tsp, pDBA, pDBName, pTspName, reinterpret_cast<void**>(ppTsp));
}

int16_t CSSCacheLocSeg(s_CSS_IntDBAlias* pDBA, const char* pSegName, s_CSSIntSeg** ppSeg)
{
    return Locate(Kind::Seg, pDBA, nullptr, pSegName, reinterpret_cast<void**>(ppSeg));
}

int16_t CSSCacheLocDsp(s_CSS_IntDBAlias* pDBA, const char* pDspName, s_CSSIntDbs** ppDsp)
{
    return Locate(Kind::Dsp, pDBA, nullptr, pDspName, reinterpret_cast<void**>(ppDsp));
}
