// dalcproc - the process and thread life cycle of file allocation, its
// standard DD names and the DAL gate, re-entrant per thread.
#include "dalint.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

extern const s_KQT_CompErrMsg DALErrMsg[];

namespace {

const char* const kModule = "dalcproc";

const char* const kStdDDNames[DAL_STD_DDNAMES] = {
    "QHDFEXTR", "QHDFCTRL", "QHDFSMSG", "QHDFRPRT", "QHDFPNS ",
    "QHDFCNVT", "QHDFCOMP", "QHDF2EXT", "QHDF2CTR", "QHDFCRPT",
};

constexpr uint16_t kCbidProcess = KQT_CBID_PROCESS;
constexpr uint16_t kCbidThread = KQT_CBID_THREAD;
constexpr int16_t kClsProcess = 1;
constexpr int16_t kClsThread = 2;
constexpr int16_t kDDCellSubpool = 191;
constexpr uint32_t kDDCellsPerExtent = 8;

// A control block that could not be obtained: reported to the environment.
int16_t MemoryReport(s_Env_Frame* f, const char* block, int32_t line)
{
    ENV_ThrdDesc* td = f->FcA_ThrdBlk;
    if (td) {
        td->pErrMsg = block;
        std::snprintf(td->WorkBuff, sizeof td->WorkBuff, "Memory Alloc Error, at Line=%ld", static_cast<long>(line));
        td->Edata.ExtCode = KQT_FAILED;
        KqtSetToken(td->Edata.Token1, block);
        td->Edata.ErrCompId = DAL_COMP;
        td->Edata.RetCode = KQT_FAILED;
        errgfloc()->ErrSysErr(td->WorkBuff, block);
    }
    f->FcA_RetData.RetCode = KQT_FAILED;
    return KQT_FAILED;
}

// What a start-up that fails before the anchor is registered has obtained
// goes back at once: nothing could find it afterwards.
void ReleaseUnregistered(DalDescBlk* d)
{
    if (d->hDalGate)
        envgfloc()->EnvDelGate(d->hDalGate);
    if (d->hDDCells)
        memgfloc()->MemCellClose(d->hDDCells);
    envgfloc()->EnvSetCompEMsg(DAL_COMP, nullptr);
    envgfloc()->EnvStgRel(kClsProcess, d);
}

// Steps 3 to 9 of the start-up; 0 or the code of the failing step.
int16_t StartUp(s_Env_Frame* f, const KqtSite& s, DalDescBlk* d)
{
    ENV_PubFunc* env = envgfloc();
    env->EnvSetCompEMsg(DAL_COMP, DALErrMsg);
    if (memgfloc()->MemCellOpen(&d->hDDCells, kDDCellsPerExtent * sizeof(DalDDEntry), sizeof(DalDDEntry),
                                kDDCellSubpool))
        return KqtReturnError(f, s, DALERR_MEMCELL_OPEN_FAILED, "DALERR_MEMCELL_OPEN_FAILED", __LINE__);
    if (env->EnvCreGate(&d->hDalGate))
        return KqtReturnError(f, s, DALERR_GATE_CREATE_FAILED, "DALERR_GATE_CREATE_FAILED", __LINE__);
    DalLclSetStdDDNames(f->FcA_ThrdBlk, d);
    if (env->EnvSetCompDB(0, DAL_COMP, d))
        return KqtReturnError(f, s, DALERR_SET_COMPDB_FAILED, "DALERR_SET_COMPDB_FAILED", __LINE__);
    d->Status |= 0x3u;
    if (OSIO_Startup() != 0)
        return KqtReturnError(f, s, DALERR_OSIO_STARTUP_FAILED, "DALERR_OSIO_STARTUP_FAILED", __LINE__);
    return 0;
}

}  // namespace

DalDescBlk* DalAnchor()
{
    void* a = nullptr;
    envgfloc()->EnvGetCompDB(0, DAL_COMP, &a);
    return static_cast<DalDescBlk*>(a);
}

DalThrdBlk* DalThreadBlock(ENV_ThrdDesc* pThd)
{
    return pThd ? static_cast<DalThrdBlk*>(pThd->pDalTb) : nullptr;
}

int16_t DalProcessInit(void)
{
    static const KqtSite s{DAL_COMP, kModule, "DalProcessInit"};
    s_Env_Frame f;
    ENV_PubFunc* env = envgfloc();
    env->EnvKnlFrmPro(&f, DAL_COMP);
    if (f.FcA_ThrdBlk)
        KqtErrClear(&f.FcA_ThrdBlk->Edata);
    if (KqtTrcEntryOn(&f))
        KqtTrc(&f, s, "STDE", __LINE__, "Dal Initialization!");
    void* blk = nullptr;
    int16_t rc;
    if (env->EnvStgAcq(kClsProcess, sizeof(DalDescBlk), &blk) || !blk) {
        rc = MemoryReport(&f, "DALProcessBlock", __LINE__);
    } else {
        auto* d = static_cast<DalDescBlk*>(blk);
        KqtSetHeader(&d->Header, sizeof(DalDescBlk), "DALProcessBlock", kCbidProcess);
        rc = StartUp(&f, s, d);
        if (rc == 0)
            rc = KqtSuccess(&f, s, __LINE__);
        else if (!(d->Status & 0x3u))
            ReleaseUnregistered(d);
    }
    env->EnvKnlFrmEpi(&f, DAL_COMP);
    return rc;
}

void DalProcessTerm(void)
{
    static const KqtSite s{DAL_COMP, kModule, "DalProcessTerm"};
    s_Env_Frame f;
    ENV_PubFunc* env = envgfloc();
    env->EnvKnlFrmPro(&f, DAL_COMP);
    DalDescBlk* d = DalAnchor();
    if (KqtTrcEntryOn(&f))
        KqtTrc(&f, s, "STDE", __LINE__, "Dal Termination!");
    OSIO_Shutdown();
    if (d) {
        if (d->hDalGate) {
            env->EnvDelGate(d->hDalGate);
            d->hDalGate = 0;
        }
        // The pool goes with its cells: entries still allocated are not
        // freed one by one, and their files stay.
        if (d->hDDCells)
            memgfloc()->MemCellClose(d->hDDCells);
        env->EnvSetCompDB(0, DAL_COMP, nullptr);
        env->EnvStgRel(kClsProcess, d);
    }
    env->EnvSetCompEMsg(DAL_COMP, nullptr);
    if (KqtTrcExitOn(&f))
        KqtTrc(&f, s, "STDX", __LINE__, "%s", "");
    env->EnvKnlFrmEpi(&f, DAL_COMP);
}

int16_t DalThreadAct(void)
{
    static const KqtSite s{DAL_COMP, kModule, "DAL_ThreadAct"};
    s_Env_Frame f;
    ENV_PubFunc* env = envgfloc();
    env->EnvKnlFrmPro(&f, DAL_COMP);
    ENV_ThrdDesc* td = env->EnvGetTLS();
    int16_t rc;
    void* blk = nullptr;
    if (!td) {
        rc = KQT_FAILED;
    } else if (!DalAnchor()) {
        rc = KqtReturnError(&f, s, KQT_FAILED, "KQT_FAILED", __LINE__);
    } else if (env->EnvStgAcq(kClsThread, sizeof(DalThrdBlk), &blk) || !blk) {
        rc = MemoryReport(&f, "DALThreadBlock", __LINE__);
    } else {
        auto* t = static_cast<DalThrdBlk*>(blk);
        KqtSetHeader(&t->Header, sizeof(DalThrdBlk), "DALThreadBlock", kCbidThread);
        // A second activation on the same thread replaces the block; the
        // first one is given back rather than lost.
        if (td->pDalTb)
            env->EnvStgRel(kClsThread, td->pDalTb);
        td->pDalTb = t;
        rc = KqtSuccess(&f, s, __LINE__);
    }
    env->EnvKnlFrmEpi(&f, DAL_COMP);
    return rc;
}

void DalThreadTerm(void)
{
    s_Env_Frame f;
    ENV_PubFunc* env = envgfloc();
    env->EnvKnlFrmPro(&f, DAL_COMP);
    ENV_ThrdDesc* td = env->EnvGetTLS();
    if (DalAnchor() && td && td->pDalTb) {
        env->EnvStgRel(kClsThread, td->pDalTb);
        td->pDalTb = nullptr;
    }
    env->EnvKnlFrmEpi(&f, DAL_COMP);
}

int16_t DalLclSetStdDDNames(ENV_ThrdDesc* pThd, DalDescBlk* pDesc)
{
    DalIntCall c;
    DalIntEnter(c, pThd, "DalLclSetStdDDNames");
    for (int i = 0; i < DAL_STD_DDNAMES; ++i)
        std::memcpy(pDesc->StdDDNames[i], kStdDDNames[i], DAL_DDNAME_LEN + 1);
    return DalIntLeave(c, KQT_ASP_SUCCESS, 0, __LINE__);
}

// The DAL gate: the first hold of a thread closes it, the last release opens
// it; nested holds only count.
static int16_t GateStep(ENV_ThrdDesc* pThd, DalDescBlk* pDesc, bool close)
{
    DalIntCall c;
    DalIntEnter(c, pThd, close ? "DalIntCloseGate" : "DalIntOpenGate");
    DalThrdBlk* t = DalThreadBlock(pThd);
    if (!t)
        return DalIntLeave(c, KQT_ASP_OWN_FAILURE, DALERR_NULL_THREAD_BLK, __LINE__);
    bool reachesGate = close ? t->GateDepth++ == 0 : --t->GateDepth == 0;
    if (reachesGate) {
        int16_t rc = close ? envgfloc()->EnvClsGate(pDesc->hDalGate) : envgfloc()->EnvOpeGate(pDesc->hDalGate);
        if (rc) {
            // A close that failed holds nothing: a count left raised would
            // let the next call pass without the gate.
            if (close)
                t->GateDepth = 0;
            return DalIntLeave(c, KQT_ASP_CALLEE, rc, __LINE__, close ? "Dal ENV_CLOSE_GATE" : "Dal ENV_OPEN_GATE");
        }
    }
    return DalIntLeave(c, KQT_ASP_SUCCESS, 0, __LINE__);
}

int16_t DalIntCloseGate(ENV_ThrdDesc* pThd, DalDescBlk* pDesc)
{
    return GateStep(pThd, pDesc, true);
}

int16_t DalIntOpenGate(ENV_ThrdDesc* pThd, DalDescBlk* pDesc)
{
    return GateStep(pThd, pDesc, false);
}
