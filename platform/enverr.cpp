// enverr - error services, message tables and the exit processing that
// file allocation's entry points finish with.
#include "envint.h"
#include "kqterr.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::mutex g_errMu;
const s_KQT_CompErrMsg* g_msgTables[KQT_NUM_COMPS];
std::atomic<int> g_sysErrCount{0};
std::atomic<int> g_retryCount{0};
std::string g_lastSysErrTitle;

// The environment's own codes (components 0 and 3).
const s_KQT_CompErrMsg g_envMsgs[] = {
    {ENVERR_BAD_HANDLE, "ENVERR_BAD_HANDLE", "Invalid or foreign handle"},
    {ENVERR_NOT_HELD, "ENVERR_NOT_HELD", "Filter or gate not held by this thread"},
    {ENVERR_NO_STORAGE, "ENVERR_NO_STORAGE", "Storage could not be obtained"},
    {ENVERR_BAD_PARM, "ENVERR_BAD_PARM", "Invalid parameter"},
    {ENVERR_LIB_NOT_FOUND, "ENVERR_LIB_NOT_FOUND", "Library not found or not loadable"},
    {ENVERR_NO_EXPORT, "ENVERR_NO_EXPORT", "Library has no binding export"},
    {ENVERR_NO_THREAD, "ENVERR_NO_THREAD", "Thread not known to the environment"},
    {ENVERR_NOT_FOUND, "ENVERR_NOT_FOUND", "Value not found"},
    {ENVERR_FAULT, "ENVERR_FAULT", "Injected failure"},
    {ENVERR_IN_USE, "ENVERR_IN_USE", "Object still in use"},
    {ENVERR_TOO_LONG, "ENVERR_TOO_LONG", "Text longer than its field"},
    {ENVERR_GATE_HELD, "ENVERR_GATE_HELD", "Gate already held by this thread"},
    {ENVERR_NOT_STARTED, "ENVERR_NOT_STARTED", "Environment not started"},
    {ENVERR_FLT_ESCALATED, "ENVERR_FLT_ESCALATED", "Read hold raised to write"},
    {ENVERR_FLT_HELD_READ, "ENVERR_FLT_HELD_READ", "Filter already held for read"},
    {ENVERR_FLT_HELD_WRITE, "ENVERR_FLT_HELD_WRITE", "Filter already held for write"},
    {ENVERR_FLT_HELD_WRITE2, "ENVERR_FLT_HELD_WRITE2", "Filter already held for write"},
    {ENVERR_EXT_NOT_LOADABLE, "ENVERR_EXT_NOT_LOADABLE", "External library not loadable"},
    {ENVERR_EXT_NO_EXPORT, "ENVERR_EXT_NO_EXPORT", "External function not found"},
    {0, nullptr, nullptr},
};
const s_KQT_CompErrMsg g_memMsgs[] = {
    {MEMERR_BAD_HEAP, "MEMERR_BAD_HEAP", "Invalid heap or pool handle"},
    {MEMERR_BAD_SIZE, "MEMERR_BAD_SIZE", "Invalid size"},
    {MEMERR_NO_STORAGE, "MEMERR_NO_STORAGE", "Storage could not be obtained"},
    {MEMERR_NOT_SUNK, "MEMERR_NOT_SUNK", "Text not sunk"},
    {MEMERR_BAD_ENTRY, "MEMERR_BAD_ENTRY", "Entry not from this heap or of another size"},
    {MEMERR_BAD_PORTSTR, "MEMERR_BAD_PORTSTR", "Portable string damaged or value longer than its field"},
    {MEMERR_BAD_DEF, "MEMERR_BAD_DEF", "Structure definition unknown or inconsistent"},
    {MEMERR_MISSING, "MEMERR_MISSING", "Required field missing"},
    {0, nullptr, nullptr},
};

bool ValidComp(int16_t comp)
{
    return comp >= 0 && comp < KQT_NUM_COMPS;
}

void Report(int16_t comp, const char* kind, const char* module, const char* func, int32_t line,
            const char* text)
{
    EnvTrcWrite(comp, kind, module, func, line, text, std::strlen(text));
}

}  // namespace

void EnvErrReset()
{
    std::lock_guard<std::mutex> lk(g_errMu);
    for (auto& t : g_msgTables)
        t = nullptr;
    g_msgTables[KQT_COMP_ENV] = g_envMsgs;
    g_msgTables[KQT_COMP_MEM] = g_memMsgs;
    g_sysErrCount = 0;
    g_retryCount = 0;
    g_lastSysErrTitle.clear();
}

int16_t EnvSetCompEMsg(int16_t comp, const s_KQT_CompErrMsg* table)
{
    if (!ValidComp(comp))
        return ENVERR_BAD_PARM;
    std::lock_guard<std::mutex> lk(g_errMu);
    g_msgTables[comp] = table;
    return 0;
}

const s_KQT_CompErrMsg* EnvCompEMsg(int16_t comp)
{
    if (!ValidComp(comp))
        return nullptr;
    std::lock_guard<std::mutex> lk(g_errMu);
    return g_msgTables[comp];
}

static int16_t ErrGetMsgText(int16_t comp, int32_t code, const char** errId, const char** text)
{
    const s_KQT_CompErrMsg* row = EnvCompEMsg(comp);
    for (; row && row->ErrCode != 0; ++row) {
        if (row->ErrCode != code)
            continue;
        if (errId)
            *errId = row->pErrId;
        if (text)
            *text = row->pText;
        return 0;
    }
    return ENVERR_NOT_FOUND;
}

// A failure the environment must see: traced, and shown on stderr unless a
// test captures the trace. The thread's ErrActive flag is set, so that the
// callers it fails through (which test it) do not report it again; whoever
// clears the thread's error area for new work clears the flag with it.
static int16_t ErrSysErr(const char* title, const char* text)
{
    std::string msg = std::string(title ? title : "") + ": " + (text ? text : "");
    {
        std::lock_guard<std::mutex> lk(g_errMu);
        g_lastSysErrTitle = title ? title : "";
    }
    ++g_sysErrCount;
    // The levels above the one that reports see that the failure is told.
    if (ENV_ThrdDesc* td = EnvCurTD())
        td->Flags |= KQT_TDF_ERRACTIVE;
    Report(KQT_COMP_ERR, "EXCP", "enverr", "ErrSysErr", 0, msg.c_str());
    if (!std::getenv("VYM_QUIET_SYSERR"))
        std::fprintf(stderr, "vym: system error: %s\n", msg.c_str());
    return 0;
}

// Bookkeeping of a caught exception; the guard always handles it.
static int32_t ErrRetryMgr(void*, ERR_XcptRec* rec)
{
    ++g_retryCount;
    if (!rec)
        return 1;
    rec->Disposition = 1;
    char text[160];
    std::snprintf(text, sizeof text, "Exception in %s at Line=%ld", rec->pFuncName ? rec->pFuncName : "?",
                  static_cast<long>(rec->Line));
    Report(KQT_COMP_ERR, "EXCP", "enverr", "ErrRetryMgr", rec->Line, text);
    return 1;
}

static int16_t ErrDbmsErr(void)
{
    ENV_ThrdDesc* td = EnvCurTD();
    if (!td)
        return ENVERR_NO_THREAD;
    Report(KQT_COMP_ERR, "EXCP", "enverr", "ErrDbmsErr", 0, "DBMS error reported");
    return 0;
}

void EnvFillErrVec(ERR_PubFunc* v)
{
    v->ErrSysErr = ErrSysErr;
    v->ErrRetryMgr = ErrRetryMgr;
    v->ErrDbmsErr = ErrDbmsErr;
    v->ErrGetMsgText = ErrGetMsgText;
}

// ---- exit processing -------------------------------------------------------

int32_t EnvASPFmtBuf(char* buf, uint32_t size, const char* fmt, ...)
{
    if (!buf || size == 0 || !fmt)
        return -1;
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(buf, size, fmt, ap);
    va_end(ap);
    if (n < 0)
        return -1;
    return n >= static_cast<int>(size) ? static_cast<int32_t>(size - 1) : n;
}

// Copies at most width-1 characters and always terminates; a cut is reported.
int16_t EnvASPSafeCopy(char* dst, const char* src, uint32_t width)
{
    if (!dst || !src || width == 0)
        return ENVERR_BAD_PARM;
    size_t n = std::strlen(src);
    size_t keep = n < width ? n : width - 1;
    std::memcpy(dst, src, keep);
    dst[keep] = '\0';
    return keep == n ? 0 : ENVERR_TOO_LONG;
}

int16_t EnvASPPushExtCode(int32_t code, const char* insert)
{
    ENV_ThrdDesc* td = EnvCurTD();
    if (!td)
        return ENVERR_NO_THREAD;
    KqtErrPush(&td->Edata, 1, code, insert);
    return 0;
}

int32_t EnvGetOSErr(void)
{
    return errno;
}

// The text of a failure outcome, in the work buffer (at least 256 bytes).
static void FormatOutcome(int16_t kind, const char* func, int32_t line, const char* text, char* buf)
{
    const size_t size = 256;
    long l = static_cast<long>(line);
    switch (kind) {
    case KQT_ASP_UNAVAILABLE:
        std::snprintf(buf, size, "Not available: %s", text);
        break;
    case KQT_ASP_PASSED_ON:
        std::snprintf(buf, size, "Bubble RC from %s at Line=%ld", func, l);
        break;
    case KQT_ASP_CALLEE:
        std::snprintf(buf, size, "Bubble RC from %s at Line=%ld", text, l);
        break;
    case KQT_ASP_STORAGE:
        std::snprintf(buf, size, "Memory Alloc Error, at Line=%ld", l);
        break;
    default:
        if (*text)
            std::snprintf(buf, size, "Return Error at line=%ld: %s", l, text);
        else
            std::snprintf(buf, size, "Return Error at line=%ld", l);
        break;
    }
}

// Records the outcome of an entry point and gives back its code: a success
// is traced when exit tracing is on; a failure sets the error area (a code
// passed on keeps the callee's ExtCode) and is traced as "EXCP".
int16_t EnvASPExitProcess(int16_t kind, const char* module, const char* func, int16_t comp, int16_t code,
                          int32_t line, const char* text, char* workBuf)
{
    ENV_ThrdDesc* td = EnvCurTD();
    if (!td || !ValidComp(comp))
        return code;
    func = func ? func : "";
    text = text ? text : "";
    char local[256];
    char* buf = workBuf ? workBuf : local;
    if (kind == KQT_ASP_SUCCESS) {
        if (EnvTraceMask(comp) & 0x2u) {
            std::snprintf(buf, 256, "rc=KQT_SUCCESS, Line=%ld", static_cast<long>(line));
            Report(comp, "STDX", module, func, line, buf);
        }
        td->Edata.RetCode = code;
        return code;
    }
    td->Edata.ErrCompId = comp;
    td->Edata.RetCode = code;
    td->ErrRC = code;
    td->ErrLine = line;
    td->pErrMsg = func;   // a literal name; the text may not outlive the call
    if (kind != KQT_ASP_PASSED_ON)
        KqtErrPush(&td->Edata, 1, code, *text ? text : func);
    FormatOutcome(kind, func, line, text, buf);
    Report(comp, "EXCP", module, func, line, buf);
    return code;
}

extern "C" VYM_API int VymSysErrCount(void)
{
    return g_sysErrCount.load();
}

extern "C" VYM_API const char* VymLastSysErrTitle(void)
{
    static thread_local std::string copy;
    std::lock_guard<std::mutex> lk(g_errMu);
    copy = g_lastSysErrTitle;
    return copy.c_str();
}

extern "C" VYM_API int VymRetryCount(void)
{
    return g_retryCount.load();
}
