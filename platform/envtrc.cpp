// envtrc - trace services: one line per record to the file named by
// VYM_TRACE, and an in-memory capture for tests.
#include "envint.h"
#include "kqtinput.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

std::mutex g_trcMu;
FILE* g_trcFile = nullptr;
bool g_capture = false;
std::vector<VymTrcRec> g_captured;

void Copy(char* dst, size_t size, const char* src)
{
    std::snprintf(dst, size, "%s", src ? src : "");
}

void WriteLine(int16_t comp, const char* kind, const char* module, const char* func, int32_t line,
               const char* text, size_t len)
{
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    tm utc;
    gmtime_r(&ts.tv_sec, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &utc);
    std::fprintf(g_trcFile, "%s.%06ldZ\t%ld\t%d\t%s\t%s\t%s\t%d\t%.*s\n", stamp, ts.tv_nsec / 1000,
                 static_cast<long>(syscall(SYS_gettid)), comp, kind ? kind : "", module ? module : "",
                 func ? func : "", line, static_cast<int>(len), text);
    std::fflush(g_trcFile);
}

}  // namespace

bool EnvTrcOpen(std::string* why)
{
    std::lock_guard<std::mutex> lk(g_trcMu);
    const char* path = std::getenv("VYM_TRACE");
    if (!path || !*path || g_trcFile)
        return true;
    // A new trace file is the user's alone: traces name files, users and
    // statements. An existing one is appended to as it is; a new one is made
    // only at the name itself, never at the target of a link that leads
    // nowhere. A FIFO nobody reads fails rather than keep the start waiting.
    const int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    int fd = open(path, flags);
    for (int tries = 0; fd < 0 && errno == ENOENT && tries < 2; ++tries)
        if ((fd = open(path, flags | O_CREAT | O_EXCL, 0600)) < 0 && errno == EEXIST)
            fd = open(path, flags);   // made meanwhile, or a link that leads nowhere (ENOENT again)
    int err = fd < 0 ? errno : 0;
    // A file or FIFO of another user's is never written to (a link planted
    // at the name would hand him what the trace says, or change his file);
    // a device (a terminal, /dev/null) is the system's.
    struct stat st {};
    const bool others = fd >= 0 && fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode)) &&
                        st.st_uid != geteuid();
    if (others)
        err = EPERM;
    if (fd >= 0 && err == 0 && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        err = errno;
    if (fd >= 0 && err == 0 && !(g_trcFile = fdopen(fd, "a")))
        err = errno;
    if (err == 0)
        return true;
    if (fd >= 0)
        close(fd);
    // The user asked for a trace: a run without one is not what was asked.
    const bool fifo = err == ENXIO && stat(path, &st) == 0 && S_ISFIFO(st.st_mode);
    *why = std::string("VYM_TRACE names ") + path + ", which cannot be written: " +
           (others ? std::string("it is ") + KqtKindText(st.st_mode) + " of uid " + std::to_string(st.st_uid) + ", not yours"
            : fifo ? std::string("it is a FIFO that no process reads")
                 : err == ENXIO || err == ENOENT ? KqtOpenFailure(path, err) : KqtSystemReason(err)) +
           "; name another file, or unset VYM_TRACE";
    return false;
}

void EnvTrcClose()
{
    std::lock_guard<std::mutex> lk(g_trcMu);
    if (g_trcFile)
        std::fclose(g_trcFile);
    g_trcFile = nullptr;
}

void EnvTrcWrite(int16_t comp, const char* kind, const char* module, const char* func, int32_t line,
                 const char* text, size_t len)
{
    std::lock_guard<std::mutex> lk(g_trcMu);
    if (g_trcFile)
        WriteLine(comp, kind, module, func, line, text, len);
    if (!g_capture)
        return;
    VymTrcRec r{};
    r.Comp = comp;
    Copy(r.Kind, sizeof r.Kind, kind);
    Copy(r.Module, sizeof r.Module, module);
    Copy(r.Func, sizeof r.Func, func);
    r.Line = line;
    std::snprintf(r.Text, sizeof r.Text, "%.*s", static_cast<int>(len), text);
    g_captured.push_back(r);
}

// The thread's trace text, or null on a thread the environment does not know.
static const s_TrcThrdBlk* ThreadText()
{
    ENV_ThrdDesc* td = EnvCurTD();
    return td ? td->pTrcTb : nullptr;
}

static size_t TextLen(const s_TrcThrdBlk* t)
{
    size_t n = t->Len < 0 ? 0 : static_cast<size_t>(t->Len);
    return n > KQT_TRCTXT_MAX ? KQT_TRCTXT_MAX : n;
}

static int16_t TrcPutTxt(int16_t comp, int16_t, const char* kind, const char* module, const char* func,
                         int32_t line)
{
    const s_TrcThrdBlk* t = ThreadText();
    if (!t)
        return ENVERR_NO_THREAD;
    EnvTrcWrite(comp, kind, module, func, line, t->Text, TextLen(t));
    return 0;
}

// The record of a returned error: the trace text, then the error area.
static int16_t TrcPutThdErr(int16_t comp, int16_t, const char* kind, const char* module, const char* func,
                            int32_t line)
{
    ENV_ThrdDesc* td = EnvCurTD();
    if (!td)
        return ENVERR_NO_THREAD;
    const s_TrcThrdBlk* t = td->pTrcTb;
    EnvTrcWrite(comp, kind, module, func, line, t->Text, TextLen(t));
    const ERR_ExtErr& e = td->Edata;
    char detail[512];
    int n = std::snprintf(detail, sizeof detail,
                          "ErrCompId=%d RetCode=%d ExtCode=%d AuxCode=%d AncCode=%d Token1=%s Token2=%s",
                          e.ErrCompId, e.RetCode, e.ExtCode, e.AuxCode, e.AncCode, e.Token1, e.Token2);
    EnvTrcWrite(comp, kind, module, func, line, detail, n < 0 ? 0 : std::min<size_t>(n, sizeof detail - 1));
    return 0;
}

// A text given by pointer. A delimited text (NUL-separated lines) gives one
// record per line.
static int16_t TrcPutVar(int16_t comp, int16_t, const char* kind, const char* module, const char* func,
                         int32_t line, const void* text, int32_t len)
{
    ENV_ThrdDesc* td = EnvCurTD();
    if (!td)
        return ENVERR_NO_THREAD;
    if (!text)
        return ENVERR_BAD_PARM;
    const char* p = static_cast<const char*>(text);
    size_t n = len < 0 ? std::strlen(p) : static_cast<size_t>(len);
    if (!(td->Flags & KQT_TDF_RECDLMTEXT)) {
        EnvTrcWrite(comp, kind, module, func, line, p, n);
        return 0;
    }
    for (size_t start = 0; start < n;) {
        size_t end = start;
        while (end < n && p[end] != '\0')
            ++end;
        if (end > start)
            EnvTrcWrite(comp, kind, module, func, line, p + start, end - start);
        start = end + 1;
    }
    return 0;
}

// A hexadecimal dump, 16 bytes a record.
static int16_t TrcPutHex(int16_t comp, int16_t, const char* kind, const char* module, const char* func,
                         int32_t line, int32_t len, const void* addr)
{
    if (!EnvCurTD())
        return ENVERR_NO_THREAD;
    if (!addr || len < 0)
        return ENVERR_BAD_PARM;
    const unsigned char* b = static_cast<const unsigned char*>(addr);
    for (int32_t off = 0; off < len; off += 16) {
        char row[96];
        int n = std::snprintf(row, sizeof row, "%08x ", static_cast<unsigned>(off));
        for (int32_t i = off; i < off + 16 && i < len; ++i)
            n += std::snprintf(row + n, sizeof row - n, " %02x", b[i]);
        EnvTrcWrite(comp, kind, module, func, line, row, static_cast<size_t>(n));
    }
    return 0;
}

void EnvFillTrcVec(TRC_PubFunc* v)
{
    v->TrcPutTxt = TrcPutTxt;
    v->TrcPutThdErr = TrcPutThdErr;
    v->TrcPutVar = TrcPutVar;
    v->TrcPutHex = TrcPutHex;
}

extern "C" VYM_API void VymTrcCapture(int on)
{
    std::lock_guard<std::mutex> lk(g_trcMu);
    g_capture = on != 0;
}

extern "C" VYM_API int VymTrcCount(void)
{
    std::lock_guard<std::mutex> lk(g_trcMu);
    return static_cast<int>(g_captured.size());
}

extern "C" VYM_API int VymTrcGet(int i, VymTrcRec* out)
{
    std::lock_guard<std::mutex> lk(g_trcMu);
    if (i < 0 || static_cast<size_t>(i) >= g_captured.size())
        return 0;
    *out = g_captured[i];
    return 1;
}

extern "C" VYM_API void VymTrcClear(void)
{
    std::lock_guard<std::mutex> lk(g_trcMu);
    g_captured.clear();
}
