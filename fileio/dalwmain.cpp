// dalwmain - the entry bracket of the Dal entry points and the DD table:
// DD names allocated to existing and new files, looked up, resolved and
// freed; the standard DD names; the entry points of mainframe systems.
#include "dalint.h"
#include "kqtinput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

const char* const DAL_EXIT_MODULE = "dalwmain";

// ---- the entry bracket -------------------------------------------------------

namespace {

KqtSite SiteOf(const char* func)
{
    return KqtSite{DAL_COMP, DAL_EXIT_MODULE, func};
}

}  // namespace

int16_t DalOutcome(DalCall& c, int16_t kind, int16_t code, int32_t line, const char* text)
{
    c.Kind = kind;
    c.Code = code;
    c.Line = line;
    c.Text = text ? text : "";
    return code;
}

bool DalEnterBody(DalCall& c, DalGateUse gate)
{
    c.pThd = c.Frame.FcA_ThrdBlk;
    KqtGuardLink(&c.Frame, &c.Rec, c.Func);
    c.pDesc = DalAnchor();
    if (c.pThd)
        KqtErrClear(&c.pThd->Edata);
    if (KqtTrcEntryOn(&c.Frame))
        KqtTrc(&c.Frame, SiteOf(c.Func), "STDE", __LINE__, "%s", "");
    if (!c.pDesc) {
        DalOutcome(c, KQT_ASP_OWN_FAILURE, KQT_FAILED, __LINE__, "Dynamic file allocation is not started");
        return false;
    }
    if (gate == DAL_GATED) {
        int16_t rc = DalIntCloseGate(c.pThd, c.pDesc);
        if (rc) {
            DalOutcome(c, KQT_ASP_CALLEE, rc, __LINE__, "DalIntCloseGate");
            return false;
        }
        c.Gated = true;
    }
    return true;
}

void DalBodyException(DalCall& c, int32_t line)
{
    c.Rec.Line = line;
    errgfloc()->ErrRetryMgr(nullptr, &c.Rec);
    DalOutcome(c, KQT_ASP_PASSED_ON, KQT_FAILED, line);
}

void DalExitSection(DalCall& c)
{
    if (!c.Gated)
        return;
    c.Gated = false;
    int16_t rc = DalIntOpenGate(c.pThd, c.pDesc);
    if (rc && c.Kind == KQT_ASP_SUCCESS)
        DalOutcome(c, KQT_ASP_CALLEE, rc, __LINE__, "DalIntOpenGate");
}

void DalExitException(DalCall& c, int32_t line)
{
    c.Code = KQT_FAILED;
    c.Line = line;
    c.Text = "Exception occurred in exit processing";
}

int16_t DalFinish(DalCall& c)
{
    KqtGuardUnlink(&c.Frame, &c.Rec);
    int16_t rc = 0;
    if (KqtTrcExitOn(&c.Frame) || c.Kind != KQT_ASP_SUCCESS)
        rc = envgfloc()->EnvASPExitProcess(c.Kind, DAL_EXIT_MODULE, c.Func, DAL_COMP, c.Code, c.Line, c.Text,
                                           c.WorkBuf);
    envgfloc()->EnvKnlFrmEpi(&c.Frame, DAL_COMP);
    return rc;
}

void DalIntEnter(DalIntCall& c, ENV_ThrdDesc* pThd, const char* func)
{
    c.Func = func;
    envgfloc()->EnvKnlThdFrmPro(&c.Frame, pThd, DAL_COMP);
    if (KqtTrcEntryOn(&c.Frame))
        KqtTrc(&c.Frame, SiteOf(func), "STDE", __LINE__, "%s", "");
}

int16_t DalIntLeave(DalIntCall& c, int16_t kind, int16_t code, int32_t line, const char* text)
{
    int16_t rc = code;
    if (KqtTrcExitOn(&c.Frame) || kind != KQT_ASP_SUCCESS)
        rc = envgfloc()->EnvASPExitProcess(kind, DAL_EXIT_MODULE, c.Func, DAL_COMP, code, line, text ? text : "",
                                           c.WorkBuf);
    envgfloc()->EnvKnlFrmEpi(&c.Frame, DAL_COMP);
    return rc;
}

RSM_PubFunc* DalRsmActive()
{
    auto* v = static_cast<RSM_PubFunc*>(EnvBind.pCompVec[KQT_COMP_RSM]);
    return v && v->RSM_IS_ACTIVE && v->RSM_IS_ACTIVE() == 0 ? v : nullptr;
}

// ---- DD names ------------------------------------------------------------------

namespace {

const char* const kDDNameTooLong = "DD name longer than 8 characters";
const char* const kFileNameTooLong = "File name longer than 250 characters";

// A DD name fits when it has at most 8 characters; a name that does not is
// refused rather than cut, so that it can never stand for another name.
bool DDNameFits(const char* name)
{
    return !name || strnlen(name, DAL_DDNAME_LEN + 1) <= DAL_DDNAME_LEN;
}

bool FileNameFits(const char* name, size_t field)
{
    size_t n = strnlen(name, field);
    return n < field && n < DAL_DDFILE_LEN;
}

// The 8-character form of a DD name: its characters, then blanks.
void FormDDName(const char* name, char out[DAL_DDNAME_LEN + 1])
{
    std::memset(out, ' ', DAL_DDNAME_LEN);
    out[DAL_DDNAME_LEN] = '\0';
    if (name)
        std::memcpy(out, name, strnlen(name, DAL_DDNAME_LEN));
}

DalDDEntry* FindEntry(DalDescBlk* d, const char* name, DalDDEntry** prev)
{
    char key[DAL_DDNAME_LEN + 1];
    FormDDName(name, key);
    DalDDEntry* before = nullptr;
    for (DalDDEntry* e = d->pDDHead; e; before = e, e = e->pNext) {
        if (std::memcmp(e->DDName, key, DAL_DDNAME_LEN) == 0) {
            if (prev)
                *prev = before;
            return e;
        }
    }
    return nullptr;
}

void SetReason(DalAllocMsg* msg, int16_t reason)
{
    if (msg)
        msg->Reason = reason;
}

// One look for the file: found when it is a file the engine can read by
// position (no folder, FIFO, device or socket).
bool FindOnce(const s_Env_Frame* f, const char* name, uint64_t* size, int* err)
{
    static const KqtSite s{DAL_COMP, DAL_EXIT_MODULE, "DalIntFindFile"};
    if (!name) {
        KqtTrc(f, s, "EXCP", __LINE__, "Null filename passed to find first file");
        *err = EINVAL;
        return false;
    }
    struct stat st;
    if (stat(name, &st) != 0) {
        *err = errno;
        KqtTrc(f, s, "EXCP", __LINE__, "FindFirstFile for %s failed with Win32 code %d", name, *err);
        return false;
    }
    if (!KqtInputKindProblem(st.st_mode, KqtInputUse::Positioned, err).empty())
        return false;
    if (size)
        *size = static_cast<uint64_t>(st.st_size);
    return true;
}

// Extra attempts for a file on a removable device class: option 1.
int32_t FindRetries(DalDescBlk* d, const char* name)
{
    RSM_PubFunc* rsm = DalRsmActive();
    if (!rsm || !rsm->RSM_GET_DEVICE_CLASS || !name)
        return 0;
    RSM_DeviceRec rec{};
    if (rsm->RSM_GET_DEVICE_CLASS(name, &rec, nullptr, 0) != 0)
        return 0;
    return rec.DeviceType && std::strchr("456789A", rec.DeviceType) ? d->FindRetries : 0;
}

}  // namespace

// 0 and the entry when the DD name is in the table; an empty name never is.
int16_t DalIntFindDDEntry(ENV_ThrdDesc* pThd, DalDescBlk* pDesc, const char* ddName, DalDDEntry** out)
{
    DalIntCall c;
    DalIntEnter(c, pThd, "DalIntDDEntry");
    if (out)
        *out = nullptr;
    DalDDEntry* e = ddName && *ddName ? FindEntry(pDesc, ddName, nullptr) : nullptr;
    if (!e)
        return DalIntLeave(c, KQT_ASP_PASSED_ON, KQT_FAILED, __LINE__);
    if (out)
        *out = e;
    return DalIntLeave(c, KQT_ASP_SUCCESS, 0, __LINE__);
}

int16_t DalIntNewDDEntry(ENV_ThrdDesc* pThd, DalDescBlk* pDesc, const char* ddName, const char* fileName,
                         int32_t bDeleteOnFree, DalAllocMsg* msg)
{
    DalIntCall c;
    DalIntEnter(c, pThd, "DalIntNewDDEntry");
    if (DalIntFindDDEntry(pThd, pDesc, ddName, nullptr) == 0) {
        SetReason(msg, DAL_REASON_DD_INUSE);
        return DalIntLeave(c, KQT_ASP_OWN_FAILURE, DALERR_DD_INUSE, __LINE__);
    }
    void* cell = nullptr;
    int16_t rc = memgfloc()->MemCellAllocEntry(pDesc->hDDCells, &cell);
    if (rc || !cell) {
        SetReason(msg, DAL_REASON_DD_INUSE);
        return DalIntLeave(c, KQT_ASP_STORAGE, rc ? rc : KQT_FAILED, __LINE__, "DAL DDEntry");
    }
    auto* e = static_cast<DalDDEntry*>(cell);
    std::memset(e, 0, sizeof *e);
    FormDDName(ddName, e->DDName);
    envgfloc()->EnvASPSafeCopy(e->FileName, fileName, DAL_DDFILE_LEN);
    e->bDeleteOnFree = bDeleteOnFree;
    e->pNext = pDesc->pDDHead;
    pDesc->pDDHead = e;
    return DalIntLeave(c, KQT_ASP_SUCCESS, 0, __LINE__);
}

// 0 and the file's size when it is a regular file; a file on a
// removable device class is looked for option 1 more times, option 2
// seconds apart, with the DAL gate held.
int16_t DalIntFindFile(ENV_ThrdDesc* pThd, DalDescBlk* pDesc, const char* fileName, uint64_t* size)
{
    DalIntCall c;
    DalIntEnter(c, pThd, "DalIntFindFile");
    int32_t retries = FindRetries(pDesc, fileName);
    int err = 0;
    for (;;) {
        if (FindOnce(&c.Frame, fileName, size, &err))
            return DalIntLeave(c, KQT_ASP_SUCCESS, 0, __LINE__);
        if (retries > 0 && pDesc->FindRetryWait > 0)
            std::this_thread::sleep_for(std::chrono::seconds(pDesc->FindRetryWait));
        if (--retries < 0)
            break;
    }
    errno = err;
    if (pThd)
        pThd->Edata.OpsCode = envgfloc()->EnvGetOSErr();
    return DalIntLeave(c, KQT_ASP_OWN_FAILURE, KQT_FAILED, __LINE__);
}

// ---- allocation ----------------------------------------------------------------

namespace {

// Blocking of an existing file: 7476-byte blocks, or one empty 8192-byte
// block size for an empty file. A count past the 16-bit field is held at
// its largest value.
void SetBlocking(DalExistParm* p, uint64_t size)
{
    if (size == 0) {
        p->BlockSize = 8192;
        p->BlockCount = 0;
        p->LastBlockLen = 8192;
        return;
    }
    const uint64_t bs = 7476;
    uint64_t count = (size + bs - 1) / bs;
    p->BlockSize = static_cast<int16_t>(bs);
    p->BlockCount = static_cast<uint16_t>(std::min<uint64_t>(count, 0xFFFF));
    p->LastBlockLen = static_cast<int16_t>(size - (count - 1) * bs);
}

// The next generated DD name; false when the five digits are used up.
bool NextSysName(DalDescBlk* d, char out[DAL_DDNAME_LEN + 1])
{
    if (d->SysCount >= 99999)
        return false;
    ++d->SysCount;
    char name[24];
    std::snprintf(name, sizeof name, "SYS%05ld", static_cast<long>(d->SysCount));
    std::memcpy(out, name, DAL_DDNAME_LEN + 1);
    return true;
}

void AllocateExisting(DalCall& c, DalExistParm* p, DalAllocMsg* msg, uint64_t* size)
{
    if (DalIntFindFile(c.pThd, c.pDesc, p->FileName, size)) {
        SetReason(msg, DAL_REASON_NOT_FOUND);
        DalOutcome(c, KQT_ASP_OWN_FAILURE, DALERR_DS_NOTFOUND, __LINE__);
        return;
    }
    if (!p->DDName[0]) {
        if (!NextSysName(c.pDesc, p->AssignedDDName)) {
            DalOutcome(c, KQT_ASP_OWN_FAILURE, DALERR_PARM_INVALID, __LINE__, "No generated DD name left");
            return;
        }
    } else if (DalIntFindDDEntry(c.pThd, c.pDesc, p->DDName, nullptr) == 0) {
        SetReason(msg, DAL_REASON_DD_INUSE);
        DalOutcome(c, KQT_ASP_OWN_FAILURE, DALERR_DD_INUSE, __LINE__);
        return;
    } else {
        std::memcpy(p->AssignedDDName, p->DDName, sizeof p->AssignedDDName);
    }
    if (DalIntNewDDEntry(c.pThd, c.pDesc, p->AssignedDDName, p->FileName, 0, msg))
        DalOutcome(c, KQT_ASP_PASSED_ON, KQT_FAILED, __LINE__);
}

void DescribeExisting(DalCall& c, DalExistParm* p, DalAllocMsg* msg, uint64_t* size)
{
    const char* file = p->FileName;
    if (p->DDName[0]) {
        DalDDEntry* e = nullptr;
        DalIntFindDDEntry(c.pThd, c.pDesc, p->DDName, &e);
        file = e ? e->FileName : nullptr;
    }
    if (DalIntFindFile(c.pThd, c.pDesc, file, size)) {
        SetReason(msg, DAL_REASON_NOT_FOUND);
        DalOutcome(c, KQT_ASP_OWN_FAILURE, DALERR_DS_NOTFOUND, __LINE__);
        return;
    }
    envgfloc()->EnvASPSafeCopy(p->ResolvedFileName, file, sizeof p->ResolvedFileName);
}

// Creates the file; false (with the system's code in OpsCode) when it
// exists or cannot be made.
bool CreateNewFile(DalCall& c, const char* name)
{
    int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (c.pThd)
            c.pThd->Edata.OpsCode = envgfloc()->EnvGetOSErr();
        return false;
    }
    close(fd);
    return true;
}

}  // namespace

int16_t DalAllocExisting(DalExistParm* parm, DalAllocMsg* msg)
{
    return DalEntry("DalAllocExisting", DAL_GATED, [&](DalCall& c) {
        if (msg)
            *msg = DalAllocMsg{};
        if (!parm)
            return (void)DalOutcome(c, KQT_ASP_OWN_FAILURE, DALERR_PARM_INVALID, __LINE__, "No request");
        if (!DDNameFits(parm->DDName))
            return (void)DalOutcome(c, KQT_ASP_OWN_FAILURE, DALERR_PARM_INVALID, __LINE__, kDDNameTooLong);
        if (!FileNameFits(parm->FileName, sizeof parm->FileName))
            return (void)DalOutcome(c, KQT_ASP_OWN_FAILURE, DALERR_PARM_INVALID, __LINE__, kFileNameTooLong);
        uint64_t size = 0;
        if (parm->Flags & DAL_EXIST_ALLOCATE)
            AllocateExisting(c, parm, msg, &size);
        else
            DescribeExisting(c, parm, msg, &size);
        if (c.Kind != KQT_ASP_SUCCESS)
            return;
        parm->ResultFlag = 1;
        SetBlocking(parm, size);
    });
}

int16_t DalAllocNew(DalNewParm* parm, DalAllocMsg* msg)
{
    return DalEntry("DalAllocNew", DAL_GATED, [&](DalCall& c) {
        if (!parm)
            return (void)DalOutcome(c, KQT_ASP_OWN_FAILURE, DALERR_PARM_INVALID, __LINE__, "No request");
        if (!DDNameFits(parm->DDName))
            return (void)DalOutcome(c, KQT_ASP_OWN_FAILURE, DALERR_PARM_INVALID, __LINE__, kDDNameTooLong);
        bool temporary = parm->Flags == DAL_NEW_TEMPORARY;
        if (temporary) {
            int16_t rc = DalGetTempFileName(parm->FileName);
            if (rc)
                return (void)DalOutcome(c, KQT_ASP_PASSED_ON, rc, __LINE__);
        } else if (!FileNameFits(parm->FileName, sizeof parm->FileName)) {
            return (void)DalOutcome(c, KQT_ASP_OWN_FAILURE, DALERR_PARM_INVALID, __LINE__, kFileNameTooLong);
        } else if (!CreateNewFile(c, parm->FileName)) {
            return (void)DalOutcome(c, KQT_ASP_OWN_FAILURE, DALERR_CREATEFILE_FAILED, __LINE__,
                                    "CreateFile failed in DAL_AllocNew");
        }
        int16_t rc = FileNameFits(parm->FileName, sizeof parm->FileName)
                         ? DalIntNewDDEntry(c.pThd, c.pDesc, parm->DDName, parm->FileName, temporary, msg)
                         : DALERR_PARM_INVALID;
        if (rc) {
            // The file this call made would otherwise stay behind unnamed,
            // and a retry with the same name could never create it again.
            unlink(parm->FileName);
            if (rc == DALERR_PARM_INVALID)
                DalOutcome(c, KQT_ASP_OWN_FAILURE, rc, __LINE__, kFileNameTooLong);
            else
                DalOutcome(c, KQT_ASP_PASSED_ON, rc, __LINE__);
        }
    });
}

int16_t DalFree(const char* ddName, DalAllocMsg* msg)
{
    return DalEntry("DalFree", DAL_GATED, [&](DalCall& c) {
        if (!DDNameFits(ddName))
            return (void)DalOutcome(c, KQT_ASP_OWN_FAILURE, DALERR_PARM_INVALID, __LINE__, kDDNameTooLong);
        DalDDEntry* prev = nullptr;
        DalDDEntry* e = FindEntry(c.pDesc, ddName, &prev);
        if (!e) {
            SetReason(msg, DAL_REASON_NOT_ALLOC);
            return (void)DalOutcome(c, KQT_ASP_OWN_FAILURE, DALERR_DS_NOTFOUND, __LINE__);
        }
        bool deleteFailed = e->bDeleteOnFree && unlink(e->FileName) != 0;
        if (deleteFailed && c.pThd)
            c.pThd->Edata.OpsCode = envgfloc()->EnvGetOSErr();
        (prev ? prev->pNext : c.pDesc->pDDHead) = e->pNext;
        int16_t rc = memgfloc()->MemCellFreeEntry(c.pDesc->hDDCells, e);
        if (rc)
            DalOutcome(c, KQT_ASP_CALLEE, rc, __LINE__, "Mem_CellFreeEntry failed in DAL_Free");
        else if (deleteFailed)
            DalOutcome(c, KQT_ASP_OWN_FAILURE, DALERR_DELETEFILE_FAILED, __LINE__);
    });
}

// ---- lookups ---------------------------------------------------------------------

namespace {

// The entry of a DD name for the lookups; records 9300 when there is none.
DalDDEntry* LookUp(DalCall& c, const char* ddName)
{
    if (!DDNameFits(ddName)) {
        DalOutcome(c, KQT_ASP_OWN_FAILURE, DALERR_PARM_INVALID, __LINE__, kDDNameTooLong);
        return nullptr;
    }
    DalDDEntry* e = nullptr;
    if (DalIntFindDDEntry(c.pThd, c.pDesc, ddName, &e))
        DalOutcome(c, KQT_ASP_OWN_FAILURE, DALERR_DS_NOTFOUND, __LINE__);
    return e;
}

}  // namespace

int16_t DalFind(const char* ddName)
{
    return DalEntry("DalFind", DAL_GATED, [&](DalCall& c) { LookUp(c, ddName); });
}

int16_t DalFilenameFromDDName(const char* ddName, char** out)
{
    if (out)
        *out = nullptr;
    return DalEntry("DalFilenameFromDDName", DAL_GATED, [&](DalCall& c) {
        DalDDEntry* e = LookUp(c, ddName);
        if (e && out)
            *out = e->FileName;
    });
}

int16_t DalGetStdDDNamePtr(int32_t index, char** out)
{
    return DalEntry("DalGetStdDDNamePtr", DAL_NO_GATE, [&](DalCall& c) {
        if (index < 0 || index >= DAL_STD_DDNAMES) {
            char text[16];
            std::snprintf(text, sizeof text, "%ld", static_cast<long>(index));
            envgfloc()->EnvASPPushExtCode(DALERR_INV_STD_INDEX, text);
            errgfloc()->ErrSysErr("Invalid index passed to DalGetStdDDNamePtr", "");
            if (out)
                *out = nullptr;
        } else if (out) {
            *out = c.pDesc->StdDDNames[index];
        }
        DalOutcome(c, KQT_ASP_SUCCESS, 0, __LINE__);
    });
}

char* DalWrapGetStdDDNamePtr(int32_t index)
{
    char* name = nullptr;
    DalGetStdDDNamePtr(index, &name);
    return name;
}

// ---- entry points of mainframe systems -------------------------------------------

namespace {

int16_t NotOnThisSystem(const char* func, const char* text)
{
    return DalEntry(func, DAL_NO_GATE,
                    [&](DalCall& c) { DalOutcome(c, KQT_ASP_UNAVAILABLE, KQT_FAILED, __LINE__, text); });
}

}  // namespace

int16_t DalAllocSysout(void*, DalAllocMsg*)
{
    return NotOnThisSystem("DAAllocSysout", "DAAllocSysout called in non-MVS environment");
}

int16_t DalCatList(void*, DalAllocMsg*)
{
    return NotOnThisSystem("DalCatList", "DACatList called in non-MVS environment");
}

int16_t DalSetJFCB(void*)
{
    return NotOnThisSystem("DalSetJFCB", "DASetJFCB called in non-MVS environment");
}

int16_t DalSetDCB(const char*, int16_t*, int16_t*, char)
{
    return NotOnThisSystem("DalSetDCB", "DASetDCB called in non-MVS environment");
}
