// cssccctl - cache locks and consistent catalog reads. Every cache filter a
// thread takes is recorded in its thread block, so that one call releases
// all of them when the catalog operation ends, however it ends. The lock
// order is fixed: common cache filter (1), DB alias chain (2), the alias's
// creator chain (3), the creator's object chain (4), an alias's dependency
// list gate, then the connection's consistency filter and the directory SQL
// filter (CSSConsistStart), then the driver.
#include "cssint.h"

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

}  // namespace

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
        KqtErrPush(&td->Edata, 1, FilterFailCode(EleType), "Filter Acquire Error");
        return BindFailed(fr, __LINE__);
    }
    if (!recorded) {
        td->Edata.ExtCode = CSSERR_BINDCHAINFAIL;
        KqtSetToken(td->Edata.Token1, "Array Full");
        return BindFailed(fr, __LINE__);
    }
    KqtErrClear(&td->Edata);
    TrcSuccess(fr, kBindSite, __LINE__);
    return 0;
}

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
        for (int i = 0; i < tb->CacheCnt; ++i)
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
