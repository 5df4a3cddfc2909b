// dalwopts - settings of the process that callers of file allocation give
// and the engine consults: the temporary directory and temporary files, the
// two options of the find retries, and the callback table.
//
// The temporary directory and the callback table are also read by the
// engine's own threads, so they are written and copied under one lock.
#include "dalint.h"

#include <cerrno>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace {

std::mutex g_settingsMu;

const char* const kTempPrefix = "KQT";
const char* const kTempSuffix = ".TMP";

// A decimal number as atoi reads it: leading white space, an optional sign,
// then digits up to the first other character; no digits give 0. Values
// beyond 32 bits are held at the nearest limit.
int32_t DecimalValue(const char* text)
{
    if (!text)
        return 0;
    while (std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    int64_t v = 0;
    for (; std::isdigit(static_cast<unsigned char>(*text)) && v <= INT32_MAX; ++text)
        v = v * 10 + (*text - '0');
    v = negative ? -v : v;
    return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}

// The system's temporary directory with its trailing separator; false when
// it does not fit the 260-byte buffer.
bool SystemTempPath(char* out)
{
    const char* dir = std::getenv("TMPDIR");
    if (!dir || !*dir)
        dir = "/tmp";
    size_t n = std::strlen(dir);
    bool slash = dir[n - 1] == '/';
    if (n + (slash ? 0 : 1) >= DAL_FILENAME_MAX)
        return false;
    std::memcpy(out, dir, n);
    if (!slash)
        out[n++] = '/';
    out[n] = '\0';
    return true;
}

void SetOpsCode(DalCall& c, int err)
{
    errno = err;
    if (c.pThd)
        c.pThd->Edata.OpsCode = envgfloc()->EnvGetOSErr();
}

}  // namespace

void DalLclTempDir(DalDescBlk* pDesc, char out[DAL_FILENAME_MAX])
{
    std::lock_guard<std::mutex> lk(g_settingsMu);
    std::memcpy(out, pDesc->TempDir, DAL_FILENAME_MAX);
}

DalCallbackFn DalLclCallback(DalDescBlk* pDesc, int slot)
{
    std::lock_guard<std::mutex> lk(g_settingsMu);
    if (slot < 0 || slot >= DAL_CALLBACKS)
        return nullptr;
    const DalCallbackVecEx& t = pDesc->Callbacks;
    return slot < DAL_BASIC_CALLBACKS ? t.Basic.Slot[slot] : t.More[slot - DAL_BASIC_CALLBACKS];
}

// ---- temporary directory and files -----------------------------------------------

int16_t DalSetTempDirName(const char* dirName)
{
    return DalEntry("DalSetTempDirName", DAL_NO_GATE, [&](DalCall& c) {
        const char* name = dirName ? dirName : "";
        if (strnlen(name, DAL_TEMPDIR_MAX + 1) > DAL_TEMPDIR_MAX)
            return (void)DalOutcome(c, KQT_ASP_OWN_FAILURE, KQT_FAILED, __LINE__,
                                    "Directory Name for Temp Files is too long");
        std::lock_guard<std::mutex> lk(g_settingsMu);
        std::strcpy(c.pDesc->TempDir, name);
    });
}

int16_t DalGetTempPath(char* out)
{
    return DalEntry("DalGetTempPath", DAL_NO_GATE, [&](DalCall& c) {
        char dir[DAL_FILENAME_MAX];
        DalLclTempDir(c.pDesc, dir);
        bool ok = out != nullptr;
        if (ok && dir[0])
            std::memcpy(out, dir, DAL_FILENAME_MAX);
        else if (ok)
            ok = SystemTempPath(out);
        if (!ok) {
            SetOpsCode(c, out ? ENAMETOOLONG : EINVAL);
            DalOutcome(c, KQT_ASP_OWN_FAILURE, DALERR_GETTEMPPATH_FAILED, __LINE__,
                       "GetTempPath failed in DAL_GetTempPath");
        }
    });
}

// Creates an empty file with a unique name that begins with "KQT" in the
// temporary directory, readable and writable by its owner only.
int16_t DalGetTempFileName(char* out)
{
    return DalEntry("DalGetTempFileName", DAL_NO_GATE, [&](DalCall& c) {
        char path[DAL_FILENAME_MAX] = {};
        int16_t rc = DalGetTempPath(path);
        if (rc)
            return (void)DalOutcome(c, KQT_ASP_PASSED_ON, rc, __LINE__);
        size_t n = std::strlen(path);
        const char* sep = n && path[n - 1] == '/' ? "" : "/";
        char name[DAL_FILENAME_MAX + 32];
        int len = std::snprintf(name, sizeof name, "%s%s%sXXXXXX%s", path, sep, kTempPrefix, kTempSuffix);
        int fd = -1;
        int err = ENAMETOOLONG;
        if (out && len < DAL_FILENAME_MAX) {
            fd = mkstemps(name, static_cast<int>(std::strlen(kTempSuffix)));
            err = errno;
        }
        if (fd < 0) {
            SetOpsCode(c, out ? err : EINVAL);
            return (void)DalOutcome(c, KQT_ASP_OWN_FAILURE, DALERR_GETTEMPFILENAME_FAILED, __LINE__,
                                    "GetTempFilenameFailed in DAL_AllocNew");
        }
        close(fd);
        std::memcpy(out, name, static_cast<size_t>(len) + 1);
    });
}

// ---- options ---------------------------------------------------------------------

int16_t DalSetOption(int32_t option, const char* value)
{
    return DalEntry("DalSetOption", DAL_GATED, [&](DalCall& c) {
        if (option == 1)
            c.pDesc->FindRetries = DecimalValue(value);
        else if (option == 2)
            c.pDesc->FindRetryWait = DecimalValue(value);
        else
            DalOutcome(c, KQT_ASP_PASSED_ON, KQT_FAILED, __LINE__);
    });
}

// ---- callbacks ---------------------------------------------------------------------

int16_t DalSetCallbacksEx(DalCallbackVecEx* callbacks)
{
    DalDescBlk* d = DalAnchor();
    if (!d || !callbacks)
        return KQT_FAILED;
    std::lock_guard<std::mutex> lk(g_settingsMu);
    d->Callbacks = *callbacks;
    return 0;
}

DalCallbackVecEx* DalGetCallbacksEx(void)
{
    DalDescBlk* d = DalAnchor();
    return d ? &d->Callbacks : nullptr;
}

int16_t DalSetCallbacks(DalCallbackVec* callbacks)
{
    DalDescBlk* d = DalAnchor();
    if (!d || !callbacks)
        return KQT_FAILED;
    std::lock_guard<std::mutex> lk(g_settingsMu);
    d->Callbacks = DalCallbackVecEx{};
    d->Callbacks.Size = sizeof(DalCallbackVecEx);
    d->Callbacks.Basic = *callbacks;
    return 0;
}

DalCallbackVec* DalGetCallbacks(void)
{
    DalDescBlk* d = DalAnchor();
    return d ? &d->Callbacks.Basic : nullptr;
}
