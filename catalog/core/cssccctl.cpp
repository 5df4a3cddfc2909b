// cssccctl - cache locks and consistent catalog reads. Every cache filter a
// thread takes is recorded in its thread block, so that one call releases
// all of them when the catalog operation ends, however it ends. The lock
// order is fixed: common cache filter (1), DB alias chain (2), the alias's
// creator chain (3), the creator's object chain (4), an alias's dependency
// list gate, then the connection's consistency filter and the directory SQL
// filter (CSSConsistStart), then the driver.
#include "cssint.h"
#include "cssnobj.h"

#include <algorithm>
#include <cctype>
#include <vector>

// Driver names by DBMSDLLVer; a name starting "xx" is a retired release.
const char* const Ctl_DllName[CSS_NUM_DBMSVER] = {
    "xxvCSS20", "RXvCSS21", "RXvCSS22", "RXvCSS23", "RXvCSSD0", "RXvCSSD1", "RXvCSSD2", "RXvCSSD3",
    "RXvCSSR0", "RXvCSSR1", "RXvCSSR2", "RXvCSSR3", "xxvCSSS0", "RXvCSSS1", "RXvCSSS2", "RXvCSSS3",
    "RXvCSSO0", "RXvCSSO1", "RXvCSSO2", "RXvCSSO3", "RXvCSSI0", "RXvCSSI1", "RXvCSSI2", "RXvCSSI3",
    "RXvCSSM0", "RXvCSSM1", "RXvCSSM2", "RXvCSSM3", "RXvCSS24", "RXvCSS25", "RXvCSSxx", "RXvCSSxx",
    "RXvCSSxx", "RXvCSSxx", "RXvCSSxx", "RXvCSSxx", "RXvCSSR4", "RXvCSSxx", "RXvCSSxx", "RXvCSSxx",
    "RXvCSSxx", "RXvCSSxx", "RXvCSSxx", "RXvCSSxx", "RXvCSSxx", "RXvCSSxx", "RXvCSSxx", "RXvCSSxx",
};

namespace {

const KqtSite kBindSite{KQT_COMP_CSS, "cssccctl", "CSSBindChain"};
const KqtSite kUnBindSite{KQT_COMP_CSS, "cssccctl", "CSSUnBindChain"};
const KqtSite kStartSite{KQT_COMP_CSS, "cssccctl", "CSSConsistStart"};
const KqtSite kEndSite{KQT_COMP_CSS, "cssccctl", "CSSConsistEnd"};

constexpr uint8_t kWriteBit = static_cast<uint8_t>(CSS_MODE_WRITE);
constexpr int kDirTraceLevel = 13;

// 7050 to 7053: the filter of lock type 1 to 4 could not be acquired.
int32_t FilterFailCode(int16_t type)
{
    return int32_t{CSSERR_FILTERFAIL} + type - int32_t{CSS_LOCK_CACHE};
}

unsigned Token(const void* p)
{
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p));
}

void TrcSuccess(CssFrame& fr, const KqtSite& s, int32_t line)
{
    if (KqtTrcExitOn(&fr.f))
        KqtTrc(&fr.f, s, "STDX", line, "Success");
}

// Detail level 13: the directory SQL filter's traffic.
void TrcDir(CssFrame& fr, const KqtSite& s, int32_t line, const char* text)
{
    if (!KqtTrcLevelOn(&fr.f, kDirTraceLevel))
        return;
    char kind[5];
    KqtLevelKind(kDirTraceLevel, kind);
    KqtTrc(&fr.f, s, kind, line, "%s", text);
}

int16_t Release(KQT_HFILTER h, bool write)
{
    ENV_PubFunc* env = envgfloc();
    return write ? env->EnvRWriteFilter(h) : env->EnvRReadFilter(h);
}

void ReleaseEntry(CSS_ThrdBlk* tb, int i)
{
    Release(tb->CacheFltr[i], tb->CacheMode[i] > kWriteBit);
    tb->CacheFltr[i] = 0;
    tb->CacheMode[i] = 0;
}

int FindEntry(const CSS_ThrdBlk* tb, KQT_HFILTER h)
{
    for (int i = 0; i < tb->CacheCnt; ++i)
        if (tb->CacheFltr[i] == h)
            return i;
    return -1;
}

// Records a hold; a full record gives the hold back, so that nothing stays
// held that the release of all locks would not free.
bool Record(CSS_ThrdBlk* tb, KQT_HFILTER h, uint8_t mode)
{
    // A hole left by a single release is used again first, so that an
    // operation that takes and gives back many filters in turn (a search
    // over every creator) does not fill the record.
    for (int i = 0; i < tb->CacheCnt; ++i) {
        if (tb->CacheFltr[i] == 0) {
            tb->CacheMode[i] = mode;
            tb->CacheFltr[i] = h;
            return true;
        }
    }
    if (tb->CacheCnt >= CSS_MAX_LOCKS) {
        Release(h, mode > kWriteBit);
        return false;
    }
    tb->CacheMode[tb->CacheCnt] = mode;
    tb->CacheFltr[tb->CacheCnt] = h;
    ++tb->CacheCnt;
    return true;
}

// The thread's lock record; a thread without one gets 6146.
CSS_ThrdBlk* NeedThreadBlock(ENV_ThrdDesc* td)
{
    CSS_ThrdBlk* tb = CssThreadBlock(td);
    if (!tb && td) {
        KqtErrPush(&td->Edata, 1, CSSERR_TBLKFAIL, "CssThreadBlock");
        td->Edata.ErrCompId = KQT_COMP_CSS;
        td->Edata.RetCode = KQT_FAILED;
    }
    return tb;
}

int16_t BindFailed(CssFrame& fr, int32_t line)
{
    ENV_ThrdDesc* td = fr.Td();
    if (KqtTrcExitOn(&fr.f))
        KqtTrc(&fr.f, kBindSite, "STDX", line, "MyRet=%hd", static_cast<short>(KQT_FAILED));
    td->Edata.ErrCompId = KQT_COMP_CSS;
    td->Edata.RetCode = KQT_FAILED;
    if (!(td->Flags & KQT_TDF_ERRACTIVE))
        errgfloc()->ErrSysErr("Bind Cache Failure", td->Edata.Token1);
    return fr.Result(KQT_FAILED);
}

// A filter acquisition whose answer names a hold the thread has already
// counts as done; an escalation (216) leaves the filter held for write.
bool Acquired(int16_t rc, bool write)
{
    return rc == 0 || (write ? rc == ENVERR_FLT_HELD_WRITE2 || rc == ENVERR_FLT_ESCALATED
                             : rc == ENVERR_FLT_HELD_READ || rc == ENVERR_FLT_HELD_WRITE);
}

// A creator chain the thread held above the one it asks for.
struct AboveHold {
    KQT_HFILTER H;
    uint8_t Mode;
};

// Creator chains are taken in the order of their handles: before the thread
// waits for `h`, it gives up those it holds above it (they are taken again
// after `h`, by RetakeAbove). A hold the thread has already, or a write
// hold, needs no wait and gives nothing up; raising a read hold to write
// may let it go meanwhile, which counts as giving it up.
std::vector<AboveHold> GiveUpAbove(CSS_ThrdBlk* tb, KQT_HFILTER h, bool write)
{
    std::vector<AboveHold> above;
    const int at = FindEntry(tb, h);
    if (at >= 0 && (!write || tb->CacheMode[at] > kWriteBit))
        return above;
    if (at >= 0)
        ++tb->LetGo;
    for (int i = 0; i < tb->CacheCnt; ++i) {
        if (!tb->CacheFltr[i] || (tb->CacheMode[i] & ~kWriteBit) != CSS_LOCK_CREATOR || tb->CacheFltr[i] <= h)
            continue;
        above.push_back({tb->CacheFltr[i], tb->CacheMode[i]});
        ReleaseEntry(tb, i);
    }
    if (!above.empty())
        ++tb->LetGo;
    std::sort(above.begin(), above.end(), [](const AboveHold& x, const AboveHold& y) { return x.H < y.H; });
    return above;
}

// The creator chains given up, taken again as they were held: false when
// one cannot be (the error area says why).
bool RetakeAbove(ENV_ThrdDesc* td, CSS_ThrdBlk* tb, const std::vector<AboveHold>& above)
{
    for (const AboveHold& x : above) {
        const bool write = x.Mode > kWriteBit;
        const int16_t got = write ? envgfloc()->EnvAWriteFilter(x.H, 0, 0) : envgfloc()->EnvAReadFilter(x.H, 0, 0);
        if (got == 0) {
            if (Record(tb, x.H, x.Mode))
                continue;
            td->Edata.ExtCode = CSSERR_BINDCHAINFAIL;
            KqtSetToken(td->Edata.Token1, "Array Full");
            return false;
        }
        if (!Acquired(got, write)) {
            KqtErrPush(&td->Edata, 1, FilterFailCode(CSS_LOCK_CREATOR), "Filter Acquire Error");
            return false;
        }
    }
    return true;
}

}  // namespace

uint32_t CssLetGoCount()
{
    CSS_ThrdBlk* tb = CssThreadBlock(envgfloc()->EnvGetTLS());
    return tb ? tb->LetGo : 0;
}

int16_t CSSBindChain(KQT_HFILTER AccFltr, int16_t EleType, int16_t Mode)
{
    CssFrame fr;
    ENV_ThrdDesc* td = fr.Td();
    if (!td)
        return KQT_FAILED;
    if (KqtTrcEntryOn(&fr.f))
        KqtTrc(&fr.f, kBindSite, "STDE", __LINE__, "Token=%08X Type=%hd Mode=%hd", AccFltr,
               static_cast<short>(EleType), static_cast<short>(Mode));
    CSS_ThrdBlk* tb = NeedThreadBlock(td);
    if (!tb)
        return BindFailed(fr, __LINE__);
    const bool write = Mode == CSS_MODE_WRITE;
    const uint8_t mode = static_cast<uint8_t>(EleType + Mode);
    std::vector<AboveHold> above;
    if (EleType == CSS_LOCK_CREATOR)
        above = GiveUpAbove(tb, AccFltr, write);
    // The filter services answer (and leave in ExtCode) 216 to 219 for a
    // hold the thread has already.
    const int16_t got = write ? envgfloc()->EnvEscalateFilter(AccFltr) : envgfloc()->EnvAReadFilter(AccFltr, 0, 0);
    bool recorded = true;
    if (got == 0) {
        recorded = Record(tb, AccFltr, mode);
    } else if (write && got == ENVERR_FLT_ESCALATED) {
        // The read hold recorded before is now a write hold; one the record
        // does not know (taken while an outer operation held the locks) is added.
        int i = FindEntry(tb, AccFltr);
        if (i >= 0)
            tb->CacheMode[i] = mode;
        else
            recorded = Record(tb, AccFltr, mode);
    } else if (!Acquired(got, write)) {
        RetakeAbove(td, tb, above);
        KqtErrPush(&td->Edata, 1, FilterFailCode(EleType), "Filter Acquire Error");
        return BindFailed(fr, __LINE__);
    }
    if (!recorded) {
        RetakeAbove(td, tb, above);
        td->Edata.ExtCode = CSSERR_BINDCHAINFAIL;
        KqtSetToken(td->Edata.Token1, "Array Full");
        return BindFailed(fr, __LINE__);
    }
    if (!RetakeAbove(td, tb, above))
        return BindFailed(fr, __LINE__);
    KqtErrClear(&td->Edata);
    TrcSuccess(fr, kBindSite, __LINE__);
    return 0;
}

bool CssLockHeld(const CSS_ThrdBlk* tb, KQT_HFILTER filter) { return filter && FindEntry(tb, filter) >= 0; }

int16_t CSSUnBindChain(KQT_HFILTER AccFltr, int16_t EleType, int16_t Mode)
{
    CssFrame fr;
    ENV_ThrdDesc* td = fr.Td();
    if (!td)
        return 0;
    if (KqtTrcEntryOn(&fr.f))
        KqtTrc(&fr.f, kUnBindSite, "STDE", __LINE__, "Token=%08X Type=%hd Mode=%hd", AccFltr,
               static_cast<short>(EleType), static_cast<short>(Mode));
    // The releases' own answers leave no trace in the error area.
    const ERR_ExtErr saved = td->Edata;
    CSS_ThrdBlk* tb = CssThreadBlock(td);
    if (tb && Mode == CSS_UNBIND_ALL) {
        // Last taken, first given back: the common cache filter goes last,
        // so a refresh waiting for it never finds a creator's filter still
        // held by an operation that is on its way out.
        for (int i = tb->CacheCnt - 1; i >= 0; --i)
            if (tb->CacheFltr[i])
                ReleaseEntry(tb, i);
        tb->CacheCnt = 0;
        if (tb->OperFltrHeldR || tb->OperFltrHeldW || tb->ConnFltrHeldR || tb->ConnFltrHeldW)
            CSSConsistEnd(tb->hRDBConn);
        tb->hRDBConn = nullptr;
        tb->SrvRequest = 0;
    } else if (tb && Mode == CSS_UNBIND_HANDLE) {
        int i = FindEntry(tb, AccFltr);
        if (i >= 0)
            ReleaseEntry(tb, i);
    } else if (tb && Mode == CSS_UNBIND_TYPE) {
        for (int i = 0; i < tb->CacheCnt; ++i)
            if (tb->CacheFltr[i] && (tb->CacheMode[i] & ~kWriteBit) == EleType)
                ReleaseEntry(tb, i);
    }
    td->Edata = saved;
    TrcSuccess(fr, kUnBindSite, __LINE__);
    return 0;
}

namespace {

// Takes one filter of a consistent read; 0 when the thread holds it as asked.
int16_t AcquireForRead(KQT_HFILTER h, bool write)
{
    ENV_PubFunc* env = envgfloc();
    int16_t rc = write ? env->EnvAWriteFilter(h, 0, 0) : env->EnvAReadFilter(h, 0, 0);
    return Acquired(rc, write) ? 0 : rc;
}

KQT_HFILTER DirSQLFilter(const s_RDBConnCB* conn)
{
    const s_RDBConnSet* set = conn->pParCSetCB;
    return set && set->pRDBCB ? set->pRDBCB->hDirSQLFilter : 0;
}

}  // namespace

int16_t CSSConsistStart(s_RDBConnCB* hRDBConn, int16_t ConnMode, int16_t OperMode)
{
    CssFrame fr;
    ENV_ThrdDesc* td = fr.Td();
    if (!td)
        return KQT_FAILED;
    if (KqtTrcEntryOn(&fr.f))
        KqtTrc(&fr.f, kStartSite, "STDE", __LINE__, "Conn=%08X ConnMode=%hd OperMode=%hd", Token(hRDBConn),
               static_cast<short>(ConnMode), static_cast<short>(OperMode));
    CSS_ThrdBlk* tb = NeedThreadBlock(td);
    if (!tb)
        return KQT_FAILED;
    if (!hRDBConn) {
        KqtErrPush(&td->Edata, 1, CSSERR_INVALID_PARM, "hRDBConn");
        return CSSERR_INVALID_PARM;
    }
    if (hRDBConn->UseConsistOperFilter == 1) {
        const bool write = !(OperMode == 1 && hRDBConn->RPCExclConsistFilter == 0);
        if (int16_t rc = AcquireForRead(hRDBConn->hConsistentOperFilter, write))
            return rc;
        // A read hold raised to write is a write hold now.
        tb->OperFltrHeldW = write || tb->OperFltrHeldW;
        tb->OperFltrHeldR = !write;
        tb->LockedCall = 1;
    }
    if (hRDBConn->LockDirAccess == 1) {
        const bool write = ConnMode != 1;
        if (int16_t rc = AcquireForRead(DirSQLFilter(hRDBConn), write))
            return rc;
        TrcDir(fr, kStartSite, __LINE__, write ? "Acquire hDirSQLFilter Write" : "Acquire hDirSQLFilter Read");
        tb->ConnFltrHeldW = write || tb->ConnFltrHeldW;
        tb->ConnFltrHeldR = !write;
        tb->LockedCall = 1;
    }
    KqtErrClear(&td->Edata);
    TrcSuccess(fr, kStartSite, __LINE__);
    return 0;
}

int16_t CSSConsistEnd(s_RDBConnCB* hRDBConn)
{
    CssFrame fr;
    ENV_ThrdDesc* td = fr.Td();
    if (!td)
        return 0;
    const ERR_ExtErr saved = td->Edata;
    if (KqtTrcEntryOn(&fr.f))
        KqtTrc(&fr.f, kEndSite, "STDE", __LINE__, "Conn=%08X", Token(hRDBConn));
    CSS_ThrdBlk* tb = CssThreadBlock(td);
    // The flags say what is held; without the connection nothing can be
    // released, so they stay for a call that names it.
    if (tb && !hRDBConn)
        hRDBConn = tb->hRDBConn;
    if (tb && hRDBConn) {
        KQT_HFILTER dir = DirSQLFilter(hRDBConn);
        if (tb->ConnFltrHeldR) {
            Release(dir, false);
            TrcDir(fr, kEndSite, __LINE__, "Release hDirSQLFilter Read");
        }
        if (tb->ConnFltrHeldW) {
            Release(dir, true);
            TrcDir(fr, kEndSite, __LINE__, "Release hDirSQLFilter Write");
        }
        if (tb->OperFltrHeldR)
            Release(hRDBConn->hConsistentOperFilter, false);
        if (tb->OperFltrHeldW)
            Release(hRDBConn->hConsistentOperFilter, true);
        tb->OperFltrHeldR = tb->OperFltrHeldW = tb->ConnFltrHeldR = tb->ConnFltrHeldW = 0;
        tb->LockedCall = 0;
    }
    td->Edata = saved;
    TrcSuccess(fr, kEndSite, __LINE__);
    return 0;
}

// ---- driver mapping -------------------------------------------------------------
namespace {

const KqtSite kMapSite{KQT_COMP_CSS, "cssccctl", "CSSMapDBMSDLL"};

// One mapping at a time in the process: two threads never load the same
// driver twice, and nobody sees a vector half placed.
std::mutex g_mapMu;

// The driver name of a release number beyond the table.
constexpr const char* kUnassignedDriver = "RXvCSSxx";

// The failure exit: the code and its text after moving the area down two
// levels, the report, -1.
int16_t MapFailed(CssFrame& fr, int32_t code, const char* token, int32_t line)
{
    ENV_ThrdDesc* td = fr.Td();
    KqtErrPush(&td->Edata, 2, code, token);
    if (KqtTrcExitOn(&fr.f))
        KqtTrc(&fr.f, kMapSite, "STDX", line, "MyRet=%hd", static_cast<short>(KQT_FAILED));
    td->Edata.ErrCompId = KQT_COMP_CSS;
    td->Edata.RetCode = KQT_FAILED;
    if (!(td->Flags & KQT_TDF_ERRACTIVE))
        errgfloc()->ErrSysErr("Map Dbms DLL Failure", td->Edata.Token1);
    return fr.Result(KQT_FAILED);
}

}  // namespace

int16_t CSSMapDBMSDLL(s_RDBConnCB* hConn)
{
    CssFrame fr;
    ENV_ThrdDesc* td = fr.Td();
    if (!td)
        return fr.Result(KQT_FAILED);
    if (KqtTrcEntryOn(&fr.f))
        KqtTrc(&fr.f, kMapSite, "STDE", __LINE__, "Conn=%08X", Token(hConn));
    // Called from outside for each connection: a failure here is new, and
    // reported, whatever an earlier call on the thread reported.
    td->Flags &= ~static_cast<uint32_t>(KQT_TDF_ERRACTIVE);
    CSS_DescBlk* a = CssAnchor();
    if (!a)
        return MapFailed(fr, CSSERR_PBLKFAIL, "CSSProcessBlock", __LINE__);
    if (!hConn)
        return MapFailed(fr, CSSERR_INVALID_PARM, "hConn", __LINE__);
    // The number is a byte: one beyond the table has no driver either.
    const uint8_t ver = hConn->DBMSDLLVer;
    if (ver >= CSS_NUM_DBMSVER)
        return MapFailed(fr, CSSERR_DBMSDLLFAIL, kUnassignedDriver, __LINE__);
    char name[9] = {};
    std::strncpy(name, Ctl_DllName[ver], sizeof name - 1);
    if (name[0] != 'R')
        return MapFailed(fr, CSSERR_NODBMS_SUPPORT, name, __LINE__);

    std::lock_guard<std::mutex> lk(g_mapMu);
    CSS_DBMSFvec* vec = a->pDBMSVec[ver];
    if (!vec) {
        ENV_PubFunc* env = envgfloc();
        void* blk = nullptr;
        if (env->EnvStgAcq(1, sizeof(CSS_DBMSFvec), &blk) != 0)
            return MapFailed(fr, CSSERR_CTLBLKFAIL, "CssDBMSCacheFunc", __LINE__);
        vec = static_cast<CSS_DBMSFvec*>(blk);
        CssSetHeader(&vec->Header, sizeof *vec, "CSSDBMSFvec", KQT_CBID_DRVVEC);
        // Placed before the load: the driver's binding fills the vector it
        // finds there for its release.
        a->pDBMSVec[ver] = vec;
        int16_t rc = env->EnvLoadSpgm(KQT_COMP_CSS, 0, name);
        if (rc != 0 || !vec->pCssGetTblRec) {
            // A library that loads but does not serve this release keeps no
            // reference either.
            if (rc == 0)
                env->EnvUnloadSpgm(KQT_COMP_CSS, 0, name);
            a->pDBMSVec[ver] = nullptr;
            env->EnvStgRel(1, vec);
            // The loader's code goes into the area as the loader's own.
            if (rc != 0)
                KqtErrPush(&td->Edata, 1, rc, "EnvLoadSpgm");
            return MapFailed(fr, CSSERR_DBMSDLLFAIL, name, __LINE__);
        }
    }
    hConn->pCSSDBMSFuncs = vec;
    TrcSuccess(fr, kMapSite, __LINE__);
    return fr.Result(0);
}

CSS_DBMSFvec* CssMappedVector(const CSS_DescBlk* a, uint8_t ver)
{
    if (!a || ver >= CSS_NUM_DBMSVER)
        return nullptr;
    std::lock_guard<std::mutex> lk(g_mapMu);
    return a->pDBMSVec[ver];
}

// ---- cache refresh --------------------------------------------------------------
namespace {

constexpr int16_t kRecordsHeapSize = 64;
constexpr int16_t kDependsHeapSize = 4;

int16_t RefreshFailed(CssOp* op, int16_t rc, int32_t line)
{
    CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
    ENV_ThrdDesc* td = op->pTd;
    if (KqtTrcExitOn(&op->Frame))
        KqtTrc(&op->Frame, op->Site, "STDX", line, "MyRet=%hd", static_cast<short>(rc));
    td->Edata.ErrCompId = KQT_COMP_CSS;
    td->Edata.RetCode = rc;
    if (!(td->Flags & KQT_TDF_ERRACTIVE))
        errgfloc()->ErrSysErr("ReFresh Cache Failure", td->Edata.Token1);
    op->Frame.FcA_RetData.RetCode = rc;
    return rc;
}

// Everything an alias holds below itself goes; the alias entry, its filter
// and its secrets stay.
void DropAliasRecords(CssOp* op, s_CSS_IntDBAlias* dba)
{
    dba->pSpc = nullptr;
    dba->pBuf = dba->pStg = dba->pNod = dba->pRol = dba->pDir = nullptr;
    dba->pSeg = nullptr;
    dba->pUdt = nullptr;
    dba->pDbs = nullptr;
    CssReleaseDepGraph(dba);
    for (s_CSS_IntCID* cid = dba->p1stCID; cid; cid = cid->pNext) {
        if (!cid->AccFilter)
            continue;
        if (envgfloc()->EnvDelFilter(cid->AccFilter) != 0)
            KqtTrc(&op->Frame, op->Site, "EXCP", __LINE__, "Filter Err DBA=%s CID=%s Diag=%s", dba->pName,
                   cid->pCIDName, op->pTd->Edata.Token1);
        cid->AccFilter = 0;
    }
    dba->p1stCID = nullptr;
}

struct HeapStep {
    KQT_HHEAP CSS_DescBlk::*Heap;
    int16_t Size;
    int32_t Code;
    const char* Step;
};
const HeapStep kRefreshHeaps[] = {
    {&CSS_DescBlk::hRECCache, kRecordsHeapSize, CSSERR_RECHEAPFAIL, "CreateRecordsHeap"},
    {&CSS_DescBlk::hDEPCache, kDependsHeapSize, CSSERR_DEPCTLHEAPFAIL, "CreateDependsHeap"},
};

}  // namespace

bool CssThreadHoldsLocks(const CSS_ThrdBlk* tb)
{
    for (int i = 0; i < tb->CacheCnt && i < CSS_MAX_LOCKS; ++i)
        if (tb->CacheFltr[i] != 0)
            return true;
    return false;
}

std::shared_mutex& CssDropGate()
{
    static std::shared_mutex gate;
    return gate;
}

bool CssRefuseDropUnderLocks(CssFrame& fr, const KqtSite& s, const char* title)
{
    ENV_ThrdDesc* td = fr.Td();
    CSS_ThrdBlk* tb = td ? CssThreadBlock(td) : nullptr;
    if (!tb || (!tb->DDLGenActive && !CssThreadHoldsLocks(tb)))
        return false;
    KqtErrPush(&td->Edata, 1, CSSERR_CTLBLKFAIL, "CacheLocksHeld");
    CssFuncFail(&fr.f, s, KQT_FAILED, title, __LINE__);
    return true;
}

int16_t CSSCacheReFresh(void)
{
    {
        CssFrame fr;
        const KqtSite site{KQT_COMP_CSS, "cssccctl", "CSSCacheReFresh"};
        if (CssRefuseDropUnderLocks(fr, site, "Cache Refresh Failure"))
            return fr.Result(KQT_FAILED);
    }
    std::unique_lock<std::shared_mutex> gate(CssDropGate());
    return CssOperation("cssccctl", "CSSCacheReFresh", [](CssOp* op) -> int16_t {
        CssOpTrcEntry(op, __LINE__, "Entered");
        CSS_DescBlk* a = op->pDb;
        // Waits until no other thread is inside a catalog operation.
        if (int16_t rc = CSSBindChain(a->hCacheFilter, CSS_LOCK_CACHE, CSS_MODE_WRITE))
            return RefreshFailed(op, rc, __LINE__);
        // Refused before anything is dropped, so that stamps never wrap.
        if (CssCacheInstanceFull(a)) {
            KqtErrPush(&op->pTd->Edata, 1, CSSERR_CTLBLKFAIL, "CacheInstance Exhausted");
            return RefreshFailed(op, KQT_FAILED, __LINE__);
        }
        s_CSS_IntCID& g = a->dGCid;
        g.RelLinkBld = 0;
        g.pDepRelDBMS = g.pParRelDBMS = g.pDepRelKQT = g.pParRelKQT = g.pDepRelGEN = g.pParRelGEN = nullptr;
        for (s_CSS_IntDBAlias* dba = a->pDBAliasList; dba; dba = dba->pNext)
            DropAliasRecords(op, dba);
        for (const HeapStep& h : kRefreshHeaps) {
            KQT_HHEAP& heap = a->*h.Heap;
            if (heap)
                memgfloc()->MemEHeapClose(heap);
            heap = 0;
            if (int16_t rc = memgfloc()->MemEHeapOpen(&heap, h.Size, CSS_HEAP_POOL)) {
                op->pTd->Edata.ExtCode = h.Code;
                KqtSetToken(op->pTd->Edata.Token1, h.Step);
                return RefreshFailed(op, rc, __LINE__);
            }
        }
        const int16_t old = CssCurInstance(a);
        KqtTrc(&op->Frame, op->Site, "EXCP", __LINE__, "Catalog Cache Reset Old Instance=%ld New Instance=%ld",
               static_cast<long>(old), static_cast<long>(old + 1));
        CssRaiseInstance(a);
        CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
        KqtGuardUnlink(&op->Frame, &op->Xcpt);
        if (KqtTrcExitOn(&op->Frame))
            KqtTrc(&op->Frame, op->Site, "STDX", __LINE__, "Success");
        op->pTd->Edata.RetCode = 0;
        op->Frame.FcA_RetData.RetCode = 0;
        return 0;
    });
}

// ---- LIKE matching ----------------------------------------------------------------
namespace {

const KqtSite kLikeSite{KQT_COMP_CSS, "cssccctl", "CSSLikeString"};

// '%' any run of characters (none included), '_' exactly one; bytes compare
// as they are. Backtracks to the last '%' only, so patterns such as
// "%a%a%a%b" take linear steps per position instead of exponential ones.
bool LikeMatch(const char* s, const char* p)
{
    if (!*p)
        return true;   // an empty pattern matches every text
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*s) {
        if (*p == '%') {
            while (*p == '%')
                ++p;
            if (!*p)
                return true;
            star = p;
            resume = s;
            continue;
        }
        if (*p && (*p == '_' || *p == *s)) {
            ++p;
            ++s;
            continue;
        }
        if (!star)
            return false;
        p = star;
        s = ++resume;
    }
    while (*p == '%')
        ++p;
    return *p == '\0';
}

}  // namespace

int CSSLikeString(const char* pString, const char* pPattern)
{
    CssFrame fr;
    const char* s = pString ? pString : "";
    const char* p = pPattern ? pPattern : "";
    if (KqtTrcEntryOn(&fr.f))
        KqtTrc(&fr.f, kLikeSite, "STDE", __LINE__, "%s %s", s, p);
    bool match = LikeMatch(s, p);
    if (KqtTrcExitOn(&fr.f))
        KqtTrc(&fr.f, kLikeSite, "STDX", __LINE__, "%s", match ? "TRUE" : "FALSE");
    fr.Result(match ? 1 : 0);
    return match ? 1 : 0;
}

// ---- the header of rule and default texts ---------------------------------------------
namespace {

const KqtSite kParseSite{KQT_COMP_CSS, "cssccctl", "CSSParseDBMSText"};
constexpr int32_t kParseLocalLen = 8192;   // texts below this length need no allocation
constexpr size_t kParseNameMax = 31;

int16_t ParseFailed(CssFrame& fr, int32_t code, const char* token, int32_t line)
{
    ENV_ThrdDesc* td = fr.Td();
    KqtErrPush(&td->Edata, 1, code, token);
    td->Edata.ErrCompId = KQT_COMP_CSS;
    td->Edata.RetCode = KQT_FAILED;
    if (!(td->Flags & KQT_TDF_ERRACTIVE))
        errgfloc()->ErrSysErr("Parse Text Failure", td->Edata.Token1);
    KqtTrc(&fr.f, kParseSite, "EXCP", line, "Error Exit");
    return fr.Result(KQT_FAILED);
}

bool IsSep(char c) { return c == ' ' || c == '\r'; }

// The work text: w[0, n) and its terminating zero.
struct WorkText {
    char* w;
    int32_t n;
    int32_t Find(int32_t from, const char* word) const
    {
        const size_t len = std::strlen(word);
        for (int32_t i = from; i >= 0 && i + static_cast<int32_t>(len) <= n; ++i)
            if (std::memcmp(w + i, word, len) == 0)
                return i;
        return -1;
    }
    // A keyword inside a longer word: neither neighbour separates it.
    bool Embedded(int32_t pos, int32_t len) const
    {
        char before = pos > 0 ? w[pos - 1] : ' ';
        char after = pos + len < n ? w[pos + len] : ' ';
        return !IsSep(before) && !IsSep(after);
    }
    bool OnlyBetween(int32_t from, int32_t to, const char* allowed) const
    {
        for (int32_t i = from; i < to; ++i)
            if (!std::strchr(allowed, w[i]))
                return false;
        return true;
    }
    void Blank(int32_t from, int32_t to) { std::memset(w + from, ' ', static_cast<size_t>(to - from)); }
};

// Line feeds become carriage returns, other control characters blanks,
// letters lower case.
void Normalise(WorkText& t)
{
    for (int32_t i = 0; i < t.n; ++i) {
        unsigned char c = static_cast<unsigned char>(t.w[i]);
        if (c == '\n')
            t.w[i] = '\r';
        else if (c < ' ' && c != '\r')
            t.w[i] = ' ';
        else if (c >= 'A' && c <= 'Z')
            t.w[i] = static_cast<char>(c - 'A' + 'a');
    }
}

// "--" through the carriage return that ends it, then "/*" through "*/";
// an unterminated comment stays.
void BlankComments(WorkText& t)
{
    for (int32_t i = t.Find(0, "--"); i >= 0; i = t.Find(i, "--")) {
        const void* cr = std::memchr(t.w + i + 2, '\r', static_cast<size_t>(t.n - i - 2));
        if (!cr)
            break;
        int32_t end = static_cast<int32_t>(static_cast<const char*>(cr) - t.w) + 1;
        t.Blank(i, end);
        i = end;
    }
    for (int32_t i = t.Find(0, "/*"); i >= 0; i = t.Find(i, "/*")) {
        int32_t close = t.Find(i + 2, "*/");
        if (close < 0)
            break;
        t.Blank(i, close + 2);
        i = close + 2;
    }
}

struct HeaderWords {
    char Cmd[8];                       // "rule" or "default"
    char CidDot[kParseNameMax + 2];    // the creator and its '.', empty when none is given
    char Obj[kParseNameMax + 1];
};

// The name after the command word: "creator.object" where the creator stands
// first, else the object alone. False: the search ends without a header;
// *reject: only this candidate is rejected.
bool FindName(const WorkText& t, const HeaderWords& hw, int32_t after, int32_t* beg, int32_t* end, bool* reject)
{
    const int32_t objLen = static_cast<int32_t>(std::strlen(hw.Obj));
    const int32_t cidLen = static_cast<int32_t>(std::strlen(hw.CidDot));
    int32_t q = cidLen ? t.Find(after, hw.CidDot) : -1;
    if (q >= 0 && t.OnlyBetween(after, q, " \r[")) {
        // With its creator, the object name must follow directly.
        *reject = std::strncmp(t.w + q + cidLen, hw.Obj, static_cast<size_t>(objLen)) != 0;
        *beg = q;
        *end = q + cidLen + objLen;
        return true;
    }
    int32_t o = t.Find(after, hw.Obj);
    if (o < 0)
        return false;
    *reject = !t.OnlyBetween(after, o, " \r[");
    *beg = o;
    *end = o + objLen;
    return true;
}

// The CREATE header "create <cmd> [creator.]name as" and one more character:
// [begin, end) of the work text.
bool FindHeader(const WorkText& t, const HeaderWords& hw, int32_t* begin, int32_t* end)
{
    const int32_t cmdLen = static_cast<int32_t>(std::strlen(hw.Cmd));
    for (int32_t c = t.Find(0, "create"); c >= 0; c = t.Find(c + 6, "create")) {
        if (t.Embedded(c, 6))
            continue;
        int32_t k = t.Find(c + 6, hw.Cmd);
        if (k < 0)
            return false;
        if (t.Embedded(k, cmdLen) || !t.OnlyBetween(c + 6, k, " \r"))
            continue;
        int32_t nameBeg = 0, nameEnd = 0;
        bool reject = false;
        if (!FindName(t, hw, k + cmdLen, &nameBeg, &nameEnd, &reject))
            return false;
        if (reject)
            continue;
        int32_t as = t.Find(nameEnd, "as");
        if (as < 0)
            return false;
        if (!t.OnlyBetween(nameEnd, as, " \r]"))
            continue;
        *begin = c;
        // One character after "as", but never past the text.
        *end = std::min(as + 3, t.n);
        return true;
    }
    return false;
}

void LowerCopy(char* out, const char* in, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(in[i])));
    out[n] = '\0';
}

}  // namespace

int16_t CSSParseDBMSText(char* pDBText, const char* pCidName, const char* pObjName, int32_t* pExecLen,
                         int32_t DBTextLen, int16_t CmdType)
{
    CssFrame fr;
    ENV_ThrdDesc* td = fr.Td();
    if (!td)
        return fr.Result(KQT_FAILED);
    if (KqtTrcEntryOn(&fr.f))
        KqtTrc(&fr.f, kParseSite, "STDE", __LINE__, "Type=%ld %s.%s", static_cast<long>(CmdType),
               pCidName ? pCidName : "", pObjName ? pObjName : "");
    // The names must fit the search words; nothing is cut.
    const size_t cidLen = pCidName ? std::strlen(pCidName) : 0;
    const size_t objLen = pObjName ? std::strlen(pObjName) : 0;
    struct {
        bool Bad;
        const char* Name;
    } checks[] = {
        {!pDBText || DBTextLen < 0, "pDBText"},      {!pExecLen, "pExecLen"},
        {CmdType != 1 && CmdType != 2, "CmdType"},   {cidLen > kParseNameMax, "pCidName"},
        {objLen == 0 || objLen > kParseNameMax, "pObjName"},
    };
    for (const auto& c : checks)
        if (c.Bad)
            return ParseFailed(fr, CSSERR_INVALID_PARM, c.Name, __LINE__);

    char local[kParseLocalLen + 1];
    char* work = local;
    const uint32_t workSize = static_cast<uint32_t>(DBTextLen) + 2;
    if (DBTextLen >= kParseLocalLen) {
        work = static_cast<char*>(memgfloc()->MemAlloc(workSize, 0));
        if (!work) {
            if (KqtTrcExitOn(&fr.f))
                KqtTrc(&fr.f, kParseSite, "STDX", __LINE__, "Mem_Alloc failed");
            return ParseFailed(fr, CSSERR_CTLBLKFAIL, "WorkText", __LINE__);
        }
    }
    WorkText t{work, DBTextLen + 1};
    work[0] = ' ';
    std::memcpy(work + 1, pDBText, static_cast<size_t>(DBTextLen));
    work[t.n] = '\0';
    HeaderWords hw{};
    std::strcpy(hw.Cmd, CmdType == 1 ? "rule" : "default");
    if (cidLen) {
        LowerCopy(hw.CidDot, pCidName, cidLen);
        hw.CidDot[cidLen] = '.';
        hw.CidDot[cidLen + 1] = '\0';
    }
    LowerCopy(hw.Obj, pObjName, objLen);
    Normalise(t);
    BlankComments(t);
    int32_t begin = 0, end = 0;
    if (FindHeader(t, hw, &begin, &end)) {
        // Work offsets are one ahead of the text's (the leading blank).
        std::memset(pDBText + begin - 1, ' ', static_cast<size_t>(end - begin));
        *pExecLen = DBTextLen - (end - 1);
    }
    if (work != local)
        memgfloc()->MemFree(work, workSize, 0);
    TrcSuccess(fr, kParseSite, __LINE__);
    return fr.Result(0);
}
