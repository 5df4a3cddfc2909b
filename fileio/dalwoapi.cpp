// dalwoapi - the file layer of the OSIO engine: here so far the system's
// last error and its text, the position of a file access block's file and
// the file system a path lies on, which the error reports use.
#include "dalint.h"

#include <mntent.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

const char* const kModule = "dalwoapi";

// The longest mount point that holds `path` gives the file system type; a
// file that does not exist yet lies where its folder lies.
bool FileSystemOf(const char* path, std::string* type)
{
    std::error_code ec;
    std::filesystem::path full = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
    if (ec)
        return false;
    std::string p = full.string();
    FILE* mounts = setmntent("/proc/self/mounts", "r");
    if (!mounts)
        return false;
    size_t best = 0;
    mntent entry;
    char buf[4096];
    while (getmntent_r(mounts, &entry, buf, sizeof buf)) {
        size_t n = std::strlen(entry.mnt_dir);
        bool inside = p.compare(0, n, entry.mnt_dir) == 0 && (n == 1 || p.size() == n || p[n] == '/');
        if (inside && n >= best) {
            best = n;
            *type = entry.mnt_type;
        }
    }
    endmntent(mounts);
    return best > 0;
}

}  // namespace

uint32_t OSIO_GetWin32Error(char* buffer, uint32_t bufferLen)
{
    int code = errno;
    if (buffer && bufferLen > 0) {
        char text[256];
        const char* t = strerror_r(code, text, sizeof text);
        std::snprintf(buffer, bufferLen, "%s", t);
    }
    errno = code;
    return static_cast<uint32_t>(code);
}

uint32_t OSIO_GetFilePointer(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, int64_t* pPosition,
                             const char* context)
{
    static const KqtSite s{DAL_COMP, kModule, "OSIO_GetFilePointer"};
    s_Env_Frame f;
    envgfloc()->EnvKnlThdFrmPro(&f, pThd, DAL_COMP);
    if (KqtTrcEntryOn(&f))
        KqtTrc(&f, s, "STDE", __LINE__, "%s", "");
    uint32_t result = 0;
    int64_t position = 0;
    if (!pFAB) {
        result = OSIO_RC_BAD_CALL;
    } else if (pFAB->bMapped || pFAB->bStaged) {
        position = pFAB->Position;   // the logical position those layers keep
    } else if (pFAB->hFile != OSIO_INVALID_HANDLE) {
        off_t p = lseek(pFAB->hFile, 0, SEEK_CUR);
        if (p < 0) {
            OSIO_HandleError(pObj, pThd, 9419, 9419, pFAB, "OSIO_GetFilePointer", context);
            result = OSIO_RC_RECORDED;
        }
        position = p;
    }
    if (result == 0 && pPosition) {
        if (KqtTrcLevelOn(&f, 19))
            KqtTrc(&f, s, "SL19", __LINE__, "Got file pointer = %" PRId64 " for %s", position,
                   pFAB->ME.pFileName ? pFAB->ME.pFileName : "");
        *pPosition = position;
    }
    OSIO_Return(&f, s, result, __LINE__);
    envgfloc()->EnvKnlFrmEpi(&f, DAL_COMP);
    return result;
}

// Linux keeps no volume label a user can read: the volume name stays empty
// and the file system is the type of the mount that holds the path.
uint32_t OSIO_GetVolumeInformation(const char* fileSpec, char* volName, uint32_t volNameSize, char* fsName,
                                   uint32_t fsNameSize)
{
    if (volName && volNameSize)
        volName[0] = '\0';
    std::string type;
    if (!fileSpec || !*fileSpec || !FileSystemOf(fileSpec, &type))
        type = "Unknown";
    if (fsName && fsNameSize)
        envgfloc()->EnvASPSafeCopy(fsName, type.c_str(), fsNameSize);
    return 0;
}
