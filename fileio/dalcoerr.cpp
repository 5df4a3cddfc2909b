// dalcoerr - the OSIO error layer: the first failure of a thread recorded
// with its complete message in the thread's OSIO_Error, the message formats
// of the reporting functions, and the two entry points that read and clear
// the record.
#include "dalint.h"

#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

const char* const kModule = "dalcoerr";
const char* const kUnknown = "[unknown]";
constexpr size_t kMessageLen = sizeof(OSIO_Error::Message);

// Handed to a thread without a thread block; never written.
OSIO_Error g_emptyError;

const char* Or(const char* text, const char* otherwise = "")
{
    return text ? text : otherwise;
}

void Copy(char* dst, const char* src, uint32_t width)
{
    envgfloc()->EnvASPSafeCopy(dst, Or(src), width);
}

// The file's position for an error message. A file that has none (a pipe
// or FIFO) shows as unknown: looking it up must never record a failure of
// its own over the one being reported.
bool PositionOf(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, const char* context, int64_t* pos)
{
    if (pFAB->bMapped || pFAB->bStaged)
        return OSIO_GetFilePointer(pObj, pThd, pFAB, pos, context) == 0;
    *pos = 0;
    if (pFAB->hFile == OSIO_INVALID_HANDLE)
        return true;
    off_t p = lseek(pFAB->hFile, 0, SEEK_CUR);
    *pos = p;
    return p >= 0;
}

// The frame of a reporting function, with its entry trace.
using ErrCall = OsioCall;

void Enter(ErrCall& c, ENV_ThrdDesc* pThd, const char* func)
{
    OSIO_Enter(c, pThd, kModule, func);
}

uint32_t Leave(ErrCall& c, uint32_t result, int32_t line)
{
    return OSIO_Leave(c, result, line);
}

// The object's DD name: its 8 characters.
void DDNameOf(const OSIO_Object* pObj, char out[9])
{
    std::memset(out, 0, 9);
    if (pObj)
        std::memcpy(out, pObj->DcbDDName, 8);
}

const char* FabFileName(const OSIO_FAB* pFAB)
{
    return pFAB && pFAB->ME.pFileName ? pFAB->ME.pFileName : kUnknown;
}

// The system's text of an error number, at most 128 bytes.
void SystemText(uint32_t sysErr, char out[128])
{
    errno = static_cast<int>(sysErr);
    OSIO_GetWin32Error(out, 128);
}

void RecordFirst(OSIO_Error& e, int32_t rcSubComp, int32_t rcSummary, int32_t rc, int32_t rcDetail,
                 const char* failingFunction, const char* fileName, const char* message)
{
    Copy(e.FileName, fileName, sizeof e.FileName);
    Copy(e.FailingFunction, failingFunction, sizeof e.FailingFunction);
    Copy(e.Message, message, sizeof e.Message);
    e.rcSummary = rcSummary;
    e.rc = rc;
    e.rcDetail = rcDetail;
    e.rcSubComp = rcSubComp;
    if (!e.FileName[0])
        return;
    char volume[64] = {};
    DalLclVolumeFacts(e.FileName, volume, sizeof volume, e.FSName, sizeof e.FSName - 1);
    if (!e.VolumeName[0])
        Copy(e.VolumeName, volume, sizeof e.VolumeName);
}

// OSIO_HandleError3 (traced) and OSIO_HandleErrorNT: failing function,
// context and file, without a system error.
uint32_t Report3(const char* func, int32_t bTrace, OSIO_Object* pObj, ENV_ThrdDesc* pThd, int16_t rcSummary,
                 int16_t rc, const char* fileName, const char* failingFunction, const char* context)
{
    ErrCall c;
    Enter(c, pThd, func);
    char msg[kMessageLen];
    if (fileName && *fileName)
        std::snprintf(msg, sizeof msg, "%s failed in %s for file %s", Or(failingFunction), Or(context), fileName);
    else
        std::snprintf(msg, sizeof msg, "%s failed in %s", Or(failingFunction), Or(context));
    OSIO_ErrorMessage(pObj, pThd, rcSummary, rc, failingFunction, fileName, msg, bTrace);
    return Leave(c, 0, __LINE__);
}

bool DebuggerAttached()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("TracerPid:", 0) == 0)
            return std::strtol(line.c_str() + 10, nullptr, 10) != 0;
    return false;
}

}  // namespace

uint32_t OSIO_Return(s_Env_Frame* frame, const KqtSite& site, uint32_t result, int32_t line)
{
    if (frame->FcA_ThrdBlk)
        frame->FcA_ThrdBlk->Edata.RetCode = static_cast<int16_t>(result & 0xFFFFu);
    if (KqtTrcExitOn(frame))
        KqtTrc(frame, site, "STDX", line, "hr = %hd", static_cast<short>(result & 0xFFFFu));
    return result;
}

void OSIO_Enter(OsioCall& c, ENV_ThrdDesc* pThd, const char* module, const char* func)
{
    c.Site = KqtSite{DAL_COMP, module, func};
    envgfloc()->EnvKnlThdFrmPro(&c.Frame, pThd, DAL_COMP);
    if (KqtTrcEntryOn(&c.Frame))
        KqtTrc(&c.Frame, c.Site, "STDE", __LINE__, "%s", "");
}

uint32_t OSIO_Leave(OsioCall& c, uint32_t result, int32_t line)
{
    OSIO_Return(&c.Frame, c.Site, result, line);
    envgfloc()->EnvKnlFrmEpi(&c.Frame, DAL_COMP);
    return result;
}

void OSIO_MethodEnter(OsioMethodCall& c, const char* module, const char* func)
{
    c.Site = KqtSite{DAL_COMP, module, func};
    envgfloc()->EnvKnlFrmPro(&c.Frame, DAL_COMP);
    c.pThd = c.Frame.FcA_ThrdBlk;
    if (c.pThd)
        KqtErrClear(&c.pThd->Edata);
    if (KqtTrcEntryOn(&c.Frame))
        KqtTrc(&c.Frame, c.Site, "STDE", __LINE__, "%s", "");
}

uint32_t OSIO_MethodLeave(OsioMethodCall& c, uint32_t result, int32_t line)
{
    OSIO_Return(&c.Frame, c.Site, result, line);
    envgfloc()->EnvKnlFrmEpi(&c.Frame, DAL_COMP);
    return result;
}

void OSIO_MethodLeaveValue(OsioMethodCall& c, uintptr_t value, int32_t line)
{
    if (KqtTrcExitOn(&c.Frame))
        KqtTrc(&c.Frame, c.Site, "STDX", line, "Value = %8.8lx", static_cast<unsigned long>(value));
    envgfloc()->EnvKnlFrmEpi(&c.Frame, DAL_COMP);
}

void OSIO_DebugOutput(const char* text)
{
    if (DebuggerAttached())
        std::fprintf(stderr, "%s\n", Or(text));
}

uint32_t OSIO_SetError(OSIO_Object* pObj, ENV_ThrdDesc* pThd, int32_t rcSubComp, int32_t rcSummary, int32_t rc,
                       int32_t rcDetail, const char* failingFunction, const char* fileName, const char* message)
{
    ErrCall c;
    Enter(c, pThd, "OSIO_SetError");
    DalThrdBlk* t = DalThreadBlock(pThd);
    // The first failure since the last clear stays.
    if (t && t->LastError.rcSummary == 0)
        RecordFirst(t->LastError, rcSubComp, rcSummary, rc, rcDetail, failingFunction, fileName, message);
    // A mastering thread's failure marks the object when a wait collects
    // it, its record with it: the worker never fails a request for it
    // without the record to hand over.
    if (!OSIO_OnMasteringThread())
        OSIO_SetErrorHasOccurred(pObj, pThd, 1);
    return Leave(c, 0, __LINE__);
}

uint32_t OSIO_ErrorMessage(OSIO_Object* pObj, ENV_ThrdDesc* pThd, int32_t rcSummary, int32_t rc,
                           const char* failingFunction, const char* fileName, const char* message, int32_t bTrace)
{
    ErrCall c;
    Enter(c, pThd, "OSIO_ErrorMessage");
    if (bTrace)
        KqtTrc(&c.Frame, c.Site, "EXCP", __LINE__, "%s", Or(message));
    OSIO_DebugOutput(message);
    OSIO_SetError(pObj, pThd, OSIOERR_SUBCOMP_OSIO, rcSummary, rc, 0, failingFunction, fileName, message);
    return Leave(c, 0, __LINE__);
}

uint32_t OSIO_HandleError(OSIO_Object* pObj, ENV_ThrdDesc* pThd, int16_t rcSummary, int16_t rc, OSIO_FAB* pFAB,
                          const char* failingFunction, const char* context)
{
    uint32_t sysErr = static_cast<uint32_t>(errno);
    return OSIO_HandleErrorI(pObj, pThd, sysErr, rcSummary, rc, pFAB, failingFunction, context);
}

uint32_t OSIO_HandleErrorI(OSIO_Object* pObj, ENV_ThrdDesc* pThd, uint32_t sysErr, int16_t rcSummary, int16_t rc,
                           OSIO_FAB* pFAB, const char* failingFunction, const char* context)
{
    ErrCall c;
    Enter(c, pThd, "OSIO_Handle_ErrorI");
    char sysText[128];
    SystemText(sysErr, sysText);
    char position[32];
    std::snprintf(position, sizeof position, "%s", kUnknown);
    int64_t pos = 0;
    if (pFAB && rcSummary != 9419 && PositionOf(pObj, pThd, pFAB, context, &pos))
        std::snprintf(position, sizeof position, "%" PRId64, pos);
    char ddName[9];
    DDNameOf(pObj, ddName);
    const char* fileName = FabFileName(pFAB);
    char msg[kMessageLen];
    std::snprintf(msg, sizeof msg, "OSIO Error in %s called from %s\n%s (%8.8x)DDName = %s - Filename = %s - position = %s",
                  Or(failingFunction), Or(context), sysText, sysErr, ddName, fileName, position);
    if (c.Frame.FcA_ThrdBlk) {
        ERR_ExtErr& e = c.Frame.FcA_ThrdBlk->Edata;
        e.OpsCode = static_cast<int32_t>(sysErr);
        e.AncCode = static_cast<int32_t>(sysErr);
        KqtSetToken(e.Token3, sysText);
    }
    OSIO_ErrorMessage(pObj, pThd, rcSummary, rc, failingFunction, fileName, msg, 1);
    errno = static_cast<int>(sysErr);
    return Leave(c, sysErr, __LINE__);
}

uint32_t OSIO_HandleError2(OSIO_Object* pObj, ENV_ThrdDesc* pThd, int16_t rcSummary, int16_t rc,
                           const char* fileName, const char* failingFunction, const char* context)
{
    uint32_t sysErr = static_cast<uint32_t>(errno);
    return OSIO_HandleError2I(pObj, pThd, sysErr, rcSummary, rc, fileName, failingFunction, context);
}

uint32_t OSIO_HandleError2I(OSIO_Object* pObj, ENV_ThrdDesc* pThd, uint32_t sysErr, int16_t rcSummary, int16_t rc,
                            const char* fileName, const char* failingFunction, const char* context)
{
    ErrCall c;
    Enter(c, pThd, "OSIO_Handle_Error2I");
    char sysText[128];
    SystemText(sysErr, sysText);
    char msg[kMessageLen];
    unsigned long code = sysErr;
    if (fileName && *fileName)
        std::snprintf(msg, sizeof msg, "%s failed in %s\nCode = %8.8lx - Error = %s\n for Filename %s",
                      Or(failingFunction), Or(context), code, sysText, fileName);
    else
        std::snprintf(msg, sizeof msg, "%s failed in %s\nCode = %8.8lx - Error = %s", Or(failingFunction),
                      Or(context), code, sysText);
    OSIO_ErrorMessage(pObj, pThd, rcSummary, rc, failingFunction, fileName, msg, 1);
    return Leave(c, sysErr, __LINE__);
}

uint32_t OSIO_HandleError3(OSIO_Object* pObj, ENV_ThrdDesc* pThd, int16_t rcSummary, int16_t rc,
                           const char* fileName, const char* failingFunction, const char* context)
{
    return Report3("OSIO_Handle_Error3", 1, pObj, pThd, rcSummary, rc, fileName, failingFunction, context);
}

uint32_t OSIO_HandleErrorNT(OSIO_Object* pObj, ENV_ThrdDesc* pThd, int16_t rcSummary, int16_t rc,
                            const char* fileName, const char* failingFunction, const char* context)
{
    return Report3("OSIO_Handle_ErrorNT", 0, pObj, pThd, rcSummary, rc, fileName, failingFunction, context);
}

uint32_t OSIO_HandleOffsetError(OSIO_Object* pObj, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, int32_t bRead,
                                int64_t offset, int32_t length)
{
    ErrCall c;
    Enter(c, pThd, "OSIO_HandleOffsetError");
    if (c.Frame.FcA_ThrdBlk) {
        c.Frame.FcA_ThrdBlk->Edata.AuxCode = 9410;
        KqtSetToken(c.Frame.FcA_ThrdBlk->Edata.Token2, "offset plus length exceeds filesize for io operation");
    }
    const char* op = bRead ? "Read" : "Write";
    char ddName[9];
    DDNameOf(pObj, ddName);
    const char* fileName = FabFileName(pFAB);
    char off[24], len[24], size[24];
    std::snprintf(off, sizeof off, "%" PRId64, offset);
    std::snprintf(len, sizeof len, "%ld", static_cast<long>(length));
    std::snprintf(size, sizeof size, "%" PRId64, pFAB ? pFAB->FileSize : int64_t{0});
    char msg[kMessageLen];
    std::snprintf(msg, sizeof msg,
                  "%s operation for DDName %s, file %s suppressed : \nOffset of %s for length of %s exceeds filesize of %s",
                  op, ddName, fileName, off, len, size);
    OSIO_ErrorMessage(pObj, pThd, 9410, 9410, op, fileName, msg, 1);
    return Leave(c, 9410, __LINE__);
}

uint32_t OSIO_TransferRsmError(OSIO_Object* pObj, ENV_ThrdDesc* pThd, const char* failingFunction,
                               const char* fileName, const char* volumeName)
{
    ErrCall c;
    Enter(c, pThd, "OSIO_TransferRsmError");
    auto* rsm = static_cast<RSM_PubFunc*>(EnvBind.pCompVec[KQT_COMP_RSM]);
    RSM_ErrorRec* r = nullptr;
    if (rsm && rsm->RSM_GET_LAST_ERROR)
        rsm->RSM_GET_LAST_ERROR(&r);
    if (!r) {
        // Nothing to take over: still a recorded failure, never an empty one.
        OSIO_SetError(pObj, pThd, OSIOERR_SUBCOMP_RSM, 9449, 9449, 0, failingFunction, fileName,
                      "Rsm error encountered in OSIO");
    } else {
        const char* file = r->Secondary == 23585 ? "" : fileName;
        if (r->Primary == 23799 && r->Tertiary == 250)
            OSIO_SetError(pObj, pThd, OSIOERR_SUBCOMP_OSIO, 9465, 9465, 0, failingFunction, file, r->pText);
        else
            OSIO_SetError(pObj, pThd, OSIOERR_SUBCOMP_RSM, r->Primary, r->Secondary, r->Tertiary, failingFunction,
                          file, r->pText);
    }
    OSIO_ReportVolume(pObj, pThd, volumeName);
    return Leave(c, 0, __LINE__);
}

uint32_t OSIO_SetErrorHasOccurred(OSIO_Object* pObj, ENV_ThrdDesc* pThd, int32_t value)
{
    ErrCall c;
    Enter(c, pThd, "OSIO_SetErrorHasOccurred");
    if (pObj)
        __atomic_store_n(&pObj->bErrorHasOccurred, value, __ATOMIC_RELEASE);
    return Leave(c, 0, __LINE__);
}

int32_t OSIO_ErrorHasOccurred(const OSIO_Object* pObj)
{
    return pObj ? __atomic_load_n(&pObj->bErrorHasOccurred, __ATOMIC_ACQUIRE) : 0;
}

bool OSIO_AbortRequested(const OSIO_Object* pObj)
{
    return pObj && pObj->pAbortFlag && __atomic_load_n(pObj->pAbortFlag, __ATOMIC_RELAXED) != 0;
}

uint32_t OSIO_ReportVolume(OSIO_Object*, ENV_ThrdDesc* pThd, const char* volumeName)
{
    ErrCall c;
    Enter(c, pThd, "OSIO_ReportVolume");
    DalThrdBlk* t = DalThreadBlock(pThd);
    if (t) {
        OSIO_Error& e = t->LastError;
        if (volumeName && *volumeName)
            Copy(e.VolumeName, volumeName, sizeof e.VolumeName);
        if (e.VolumeName[0]) {
            char text[80];
            envgfloc()->EnvASPFmtBuf(text, sizeof text, "Volume = %s, File system = %s", e.VolumeName, e.FSName);
            KqtTrc(&c.Frame, c.Site, "EXCP", __LINE__, "%s", text);
            OSIO_DebugOutput(text);
        }
    }
    return Leave(c, 0, __LINE__);
}

// Collects block numbers and traces them seven to a line; 0xFFFFFFFF
// writes out what is collected.
uint32_t OSIO_BlockTrace(OSIO_Object* pObj, ENV_ThrdDesc* pThd, uint32_t blockNo)
{
    ErrCall c;
    Enter(c, pThd, "OSIO_BlockTrace");
    if (pObj) {
        if (blockNo != 0xFFFFFFFFu && pObj->BlockTraceCount < OSIO_BLOCK_TRACE_MAX)
            pObj->BlockTrace[pObj->BlockTraceCount++] = blockNo;
        bool flush = pObj->BlockTraceCount >= OSIO_BLOCK_TRACE_MAX ||
                     (blockNo == 0xFFFFFFFFu && pObj->BlockTraceCount > 0);
        if (flush) {
            char numbers[OSIO_BLOCK_TRACE_MAX * 11 + 1] = {};
            for (uint32_t i = 0; i < pObj->BlockTraceCount; ++i)
                std::snprintf(numbers + i * 11, 12, " %10.10d", static_cast<int>(pObj->BlockTrace[i]));
            if (KqtTrcLevelOn(&c.Frame, 19))
                KqtTrc(&c.Frame, c.Site, "SL19", __LINE__, "Block Trace(%8.8lx) :%s",
                       static_cast<unsigned long>(reinterpret_cast<uintptr_t>(pObj)), numbers);
            pObj->BlockTraceCount = 0;
        }
    }
    return Leave(c, 0, __LINE__);
}

uint32_t OSIO_SetAuxCode(OSIO_Object*, ENV_ThrdDesc* pThd, OSIO_FAB* pFAB, int16_t rc)
{
    ErrCall c;
    Enter(c, pThd, "OSIO_SetAuxCode");
    if (c.Frame.FcA_ThrdBlk) {
        c.Frame.FcA_ThrdBlk->Edata.AuxCode = rc;
        KqtSetToken(c.Frame.FcA_ThrdBlk->Edata.Token2, pFAB ? Or(pFAB->ME.pFileName) : "");
    }
    return Leave(c, 0, __LINE__);
}

void OSIO_StartSystemError(const char* message, int32_t code)
{
    char text[32];
    std::snprintf(text, sizeof text, "error code = %8.8x", static_cast<unsigned>(code));
    errgfloc()->ErrSysErr(Or(message), text);
}

// ---- entry points ----------------------------------------------------------------

int16_t DalGetLastOSIOError(OSIO_Error** out)
{
    DalThrdBlk* t = DalThreadBlock(envgfloc()->EnvGetTLS());
    if (out)
        *out = t ? &t->LastError : &g_emptyError;
    return 0;
}

int16_t DalClearOSIOError(void)
{
    DalThrdBlk* t = DalThreadBlock(envgfloc()->EnvGetTLS());
    if (!t)
        return 0;
    t->LastError = OSIO_Error{};
    RSM_PubFunc* rsm = DalRsmActive();
    if (rsm && rsm->RSM_CLEAR_ERROR)
        rsm->RSM_CLEAR_ERROR();
    return 0;
}
