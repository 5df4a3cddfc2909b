// envknl - the environment kernel: component table, call frames, thread
// descriptors, anchors, option words, start-up and shutdown.
#include "envint.h"
#include "kqtblk.h"
#include "kqterr.h"
#include "kqtslot.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <shared_mutex>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unordered_set>

ENV_PubFunc g_EnvPubFunc;
TRC_PubFunc g_TrcPubFunc;
ERR_PubFunc g_ErrPubFunc;
MEM_PubFunc g_MemPubFunc;

namespace {

constexpr uint32_t kTdMagic = 0x54445654;   // marks a live descriptor

// Vector storage of the components other than 0 to 3: a header and slots.
struct CompVecBlock {
    FRM_FootPrint Header;
    void* Slots[KQT_VEC_SLOTS];
};
struct ProdVecBlock {
    FRM_FootPrint Header;
};

CompVecBlock g_compVecs[KQT_NUM_COMPS];
ProdVecBlock g_prodVecs[KQT_NUM_PRODS];
void* g_cellsA[KQT_NUM_COMPS];
void* g_cellsB[KQT_NUM_PRODS];
void** g_tableA[KQT_NUM_COMPS];
void** g_tableB[KQT_NUM_PRODS];

std::atomic<void*> g_anchors[KQT_NUM_COMPS];
std::atomic<uint32_t> g_traceMasks[KQT_NUM_COMPS];
std::atomic<uint32_t> g_eopts[KQT_NUM_COMPS];
KQT_OSYSDEF g_osys;

std::atomic<bool> g_started{false};
std::string g_home;
std::string g_libDir;
std::string g_lastError;

// Components started by the host, in start order.
//
// Any thread reads this list (EnvInitThrd, EnvTermThrd, the first entry of a
// thread into a component started after it registered) and calls ThreadAct
// or ThreadTerm through the component's vector while it reads; the host
// changes it when it starts or stops a component. The readers hold
// g_compMu shared for the whole walk and the calls, the host holds it
// exclusively only to change the list or the masks, so a library is never
// unloaded under a thread that is still inside its ThreadAct or ThreadTerm.
// ProcessInit and ProcessTerm run without it: a component may start threads
// there, or wait for its threads to end, and those threads register and
// deregister through the same list.
//
// g_runMask: components on which threads may be activated (started and not
// stopping). g_liveMask: components whose ThreadTerm may still run (started
// or stopping). Starting and stopping themselves are serialised by
// g_hostMu.
struct Started {
    int16_t comp;
    std::string name;
};
std::vector<Started> g_startedComps;
std::shared_mutex g_compMu;
std::mutex g_hostMu;
std::atomic<uint32_t> g_runMask{0};
std::atomic<uint32_t> g_liveMask{0};

// How deeply the calling thread holds g_compMu shared (a ThreadAct may
// enter another component, whose first entry activates it in turn), and the
// components whose ThreadAct or ThreadTerm runs on it right now (their own
// frames must not activate them again).
thread_local int t_compReadDepth __attribute__((tls_model("initial-exec"))) = 0;
thread_local uint32_t t_lifeBusy __attribute__((tls_model("initial-exec"))) = 0;

// Holds g_compMu shared unless the thread holds it already.
class CompTableRead {
public:
    CompTableRead()
    {
        if (t_compReadDepth++ == 0)
            g_compMu.lock_shared();
    }
    ~CompTableRead()
    {
        if (--t_compReadDepth == 0)
            g_compMu.unlock_shared();
    }
    CompTableRead(const CompTableRead&) = delete;
    CompTableRead& operator=(const CompTableRead&) = delete;
};

// Initial-exec: libvym is loaded with the program, and every frame reads it.
thread_local ENV_ThrdDesc* t_td __attribute__((tls_model("initial-exec"))) = nullptr;
std::mutex g_tdMu;
std::unordered_set<const ENV_ThrdDesc*> g_liveTds;

bool ValidComp(int16_t comp)
{
    return comp >= 0 && comp < KQT_NUM_COMPS;
}

KQT_CompVec* LifeCycle(int16_t comp)
{
    return static_cast<KQT_CompVec*>(g_cellsA[comp]);
}

int16_t Fail(int16_t rc, const std::string& msg)
{
    g_lastError = msg;
    return rc;
}

}  // namespace

void EnvSetHeader(FRM_FootPrint* h, uint32_t length, const char* name, uint16_t id)
{
    KqtSetHeader(h, length, name, id);
}

// ---- threads ---------------------------------------------------------------

ENV_ThrdDesc* EnvCurTD()
{
    return t_td;
}

uint32_t EnvThreadSlot()
{
    thread_local const uint32_t slot __attribute__((tls_model("initial-exec"))) = KqtThreadSlot();
    return slot;
}

int16_t EnvSetExtCode(int16_t code)
{
    if (t_td)
        t_td->Edata.ExtCode = code;
    return code;
}

bool EnvIsLiveTD(const ENV_ThrdDesc* td)
{
    std::lock_guard<std::mutex> lk(g_tdMu);
    return td && g_liveTds.count(td) != 0;
}

static ENV_ThrdDesc* NewThreadDesc()
{
    auto* td = new (std::nothrow) ENV_ThrdDesc{};
    auto* trc = new (std::nothrow) s_TrcThrdBlk{};
    if (!td || !trc) {
        delete td;
        delete trc;
        return nullptr;
    }
    td->pTrcTb = trc;
    td->pOsysDef = &g_osys;
    td->Magic = kTdMagic;
    {
        std::lock_guard<std::mutex> lk(g_tdMu);
        g_liveTds.insert(td);
    }
    EnvLeakAdd(LK_THREADS, 1);
    t_td = td;
    return td;
}

static void FreeThreadDesc(ENV_ThrdDesc* td)
{
    {
        std::lock_guard<std::mutex> lk(g_tdMu);
        g_liveTds.erase(td);
    }
    EnvLeakAdd(LK_THREADS, -1);
    if (t_td == td)
        t_td = nullptr;
    td->Magic = 0;
    delete td->pTrcTb;
    delete td;
}

// The components active on a thread. The owning thread changes them under
// g_compMu shared and reads them without a lock on every frame; the host
// clears them under g_compMu exclusive when it stops a component.
static std::atomic_ref<uint32_t> ActiveOf(ENV_ThrdDesc* td)
{
    return std::atomic_ref<uint32_t>(td->ActiveComps);
}

// ThreadAct of component `comp` on the calling thread, remembered in the
// descriptor so that ThreadTerm runs exactly once. Called with g_compMu
// held shared.
static int16_t ActivateOnThread(ENV_ThrdDesc* td, int16_t comp)
{
    const uint32_t bit = 1u << comp;
    if (ActiveOf(td).load(std::memory_order_relaxed) & bit)
        return 0;
    KQT_CompVec* v = LifeCycle(comp);
    if (!v || !v->pThreadAct)
        return 0;
    t_lifeBusy |= bit;
    int16_t rc = v->pThreadAct();
    t_lifeBusy &= ~bit;
    if (rc == 0)
        ActiveOf(td).fetch_or(bit, std::memory_order_relaxed);
    return rc;
}

// Called with g_compMu held shared.
static void DeactivateOnThread(ENV_ThrdDesc* td, int16_t comp)
{
    const uint32_t bit = 1u << comp;
    if (!(ActiveOf(td).load(std::memory_order_relaxed) & bit))
        return;
    ActiveOf(td).fetch_and(~bit, std::memory_order_relaxed);
    KQT_CompVec* v = LifeCycle(comp);
    if (v && v->pThreadTerm) {
        t_lifeBusy |= bit;
        v->pThreadTerm();
        t_lifeBusy &= ~bit;
    }
}

// A component started after the thread registered is activated on the
// thread's first entry into it.
static void ActivateOnEntry(ENV_ThrdDesc* td, int16_t comp)
{
    const uint32_t bit = 1u << comp;
    if (!(g_runMask.load(std::memory_order_acquire) & bit) || (t_lifeBusy & bit) ||
        (ActiveOf(td).load(std::memory_order_relaxed) & bit))
        return;
    CompTableRead rd;
    if (g_runMask.load(std::memory_order_relaxed) & bit)
        ActivateOnThread(td, comp);
}

// A descriptor for the calling thread, with ThreadAct of every started
// component run on it.
static int16_t EnvInitThrd(ENV_ThrdDesc** out, int32_t)
{
    if (!out)
        return ENVERR_BAD_PARM;
    *out = nullptr;
    if (!g_started)
        return ENVERR_NOT_STARTED;
    if (t_td) {
        *out = t_td;
        return ENVERR_IN_USE;
    }
    if (EnvFaultHit("EnvInitThrd"))
        return ENVERR_FAULT;
    ENV_ThrdDesc* td = NewThreadDesc();
    if (!td)
        return ENVERR_NO_STORAGE;
    *out = td;
    int16_t first = 0;
    CompTableRead rd;
    const uint32_t run = g_runMask.load(std::memory_order_relaxed);
    for (const Started& s : g_startedComps) {
        if (!(run & (1u << s.comp)))
            continue;   // stopping
        int16_t rc = ActivateOnThread(td, s.comp);
        if (rc && !first)
            first = rc;
    }
    return first;
}

// Runs ThreadTerm of the components active on the thread, newest first, and
// gives the descriptor back. Only the owning thread may do so.
static int16_t EnvTermThrd(ENV_ThrdDesc* td)
{
    if (!td || td != t_td || !EnvIsLiveTD(td))
        return ENVERR_BAD_HANDLE;
    {
        CompTableRead rd;
        for (auto it = g_startedComps.rbegin(); it != g_startedComps.rend(); ++it)
            DeactivateOnThread(td, it->comp);
    }
    FreeThreadDesc(td);
    return 0;
}

static ENV_ThrdDesc* EnvGetTLS(void)
{
    return t_td;
}

// ---- frames ----------------------------------------------------------------

static int16_t PushFrame(s_Env_Frame* frame, ENV_ThrdDesc* td, int16_t comp)
{
    frame->pPrev = td ? td->pFrame : nullptr;
    frame->FcA_ThrdBlk = td;
    frame->FcA_Trace = ValidComp(comp) ? g_traceMasks[comp].load(std::memory_order_relaxed) : 0;
    frame->FcA_Comp = comp;
    frame->FcA_Try = 0;
    frame->FcA_ErrHBlk = nullptr;
    frame->FcA_RetData.RetCode = 0;
    if (!td)
        return ENVERR_NO_THREAD;
    td->pFrame = frame;
    return ValidComp(comp) ? 0 : ENVERR_BAD_PARM;
}

static int16_t EnvKnlFrmPro(s_Env_Frame* frame, int16_t comp)
{
    if (!frame)
        return ENVERR_BAD_PARM;
    if (t_td && ValidComp(comp))
        ActivateOnEntry(t_td, comp);
    return PushFrame(frame, t_td, comp);
}

static int16_t EnvKnlThdFrmPro(s_Env_Frame* frame, ENV_ThrdDesc* td, int16_t comp)
{
    if (!frame)
        return ENVERR_BAD_PARM;
    // The calling thread's own descriptor is live by construction.
    if (!td || td != t_td) {
        PushFrame(frame, nullptr, comp);
        return ENVERR_BAD_HANDLE;
    }
    if (ValidComp(comp))
        ActivateOnEntry(td, comp);
    return PushFrame(frame, td, comp);
}

// Pops `frame`; frames above it that were never popped go with it.
static int16_t EnvKnlFrmEpi(s_Env_Frame* frame, int16_t)
{
    if (!frame)
        return ENVERR_BAD_PARM;
    ENV_ThrdDesc* td = frame->FcA_ThrdBlk;
    if (!td || td != t_td)
        return ENVERR_NO_THREAD;
    for (s_Env_Frame* f = td->pFrame; f; f = f->pPrev) {
        if (f == frame) {
            td->pFrame = frame->pPrev;
            return 0;
        }
    }
    return ENVERR_BAD_PARM;
}

// ---- anchors and options -----------------------------------------------------

static int16_t EnvGetCompDB(int16_t, int16_t comp, void** out)
{
    if (!out)
        return ENVERR_BAD_PARM;
    *out = nullptr;
    if (!ValidComp(comp))
        return ENVERR_BAD_PARM;
    *out = g_anchors[comp].load();
    return 0;
}

static int16_t EnvSetCompDB(int16_t, int16_t comp, void* anchor)
{
    if (!ValidComp(comp))
        return ENVERR_BAD_PARM;
    if (EnvFaultHit("EnvSetCompDB"))
        return ENVERR_FAULT;
    g_anchors[comp].store(anchor);
    return 0;
}

static int16_t EnvGetCompEopt(int16_t comp, uint32_t* out)
{
    if (!out || !ValidComp(comp))
        return ENVERR_BAD_PARM;
    *out = g_eopts[comp].load();
    return 0;
}

uint32_t EnvTraceMask(int16_t comp)
{
    return ValidComp(comp) ? g_traceMasks[comp].load() : 0;
}

void EnvFillEnvVec(ENV_PubFunc* v)
{
    v->EnvKnlFrmPro = EnvKnlFrmPro;
    v->EnvKnlFrmEpi = EnvKnlFrmEpi;
    v->EnvKnlThdFrmPro = EnvKnlThdFrmPro;
    v->EnvGetTLS = EnvGetTLS;
    v->EnvInitThrd = EnvInitThrd;
    v->EnvTermThrd = EnvTermThrd;
    v->EnvGetCompDB = EnvGetCompDB;
    v->EnvSetCompDB = EnvSetCompDB;
    v->EnvSetCompEMsg = EnvSetCompEMsg;
    v->EnvGetCompEopt = EnvGetCompEopt;
    v->EnvStgAcq = EnvStgAcq;
    v->EnvStgRel = EnvStgRel;
    v->EnvGetVStg = EnvGetVStg;
    v->EnvFreeVStg = EnvFreeVStg;
    v->EnvCreFilter = EnvCreFilter;
    v->EnvDelFilter = EnvDelFilter;
    v->EnvAReadFilter = EnvAReadFilter;
    v->EnvAWriteFilter = EnvAWriteFilter;
    v->EnvEscalateFilter = EnvEscalateFilter;
    v->EnvRReadFilter = EnvRReadFilter;
    v->EnvRWriteFilter = EnvRWriteFilter;
    v->EnvCreGate = EnvCreGate;
    v->EnvDelGate = EnvDelGate;
    v->EnvClsGate = EnvClsGate;
    v->EnvOpeGate = EnvOpeGate;
    v->EnvLoadSpgm = EnvLoadSpgm;
    v->EnvUnloadSpgm = EnvUnloadSpgm;
    v->EnvLoadExtFunc = EnvLoadExtFunc;
    v->EnvUnloadExtDLL = EnvUnloadExtDLL;
    v->EnvGetRegKey = EnvGetRegKey;
    v->EnvGetOSErr = EnvGetOSErr;
    v->EnvASPExitProcess = EnvASPExitProcess;
    v->EnvASPFmtBuf = EnvASPFmtBuf;
    v->EnvASPSafeCopy = EnvASPSafeCopy;
    v->EnvASPPushExtCode = EnvASPPushExtCode;
}

// ---- start-up and shutdown -----------------------------------------------------

void*** EnvTableA()
{
    return g_tableA;
}

void*** EnvTableB()
{
    return g_tableB;
}

const std::string& EnvHomeDir()
{
    return g_home;
}

static void BuildTables()
{
    std::memset(g_compVecs, 0, sizeof g_compVecs);
    std::memset(g_prodVecs, 0, sizeof g_prodVecs);
    for (int k = 0; k < KQT_NUM_COMPS; ++k) {
        char name[24];
        std::snprintf(name, sizeof name, "CompVector%02d", k);
        EnvSetHeader(&g_compVecs[k].Header, sizeof(CompVecBlock), name, KQT_CBID_PROCESS);
        g_cellsA[k] = &g_compVecs[k];
        g_tableA[k] = &g_cellsA[k];
    }
    for (int k = 0; k < KQT_NUM_PRODS; ++k) {
        char name[24];
        std::snprintf(name, sizeof name, "ProdVector%02d", k);
        EnvSetHeader(&g_prodVecs[k].Header, sizeof(ProdVecBlock), name, KQT_CBID_PROCESS);
        g_cellsB[k] = &g_prodVecs[k];
        g_tableB[k] = &g_cellsB[k];
    }
    g_EnvPubFunc = ENV_PubFunc{};
    g_TrcPubFunc = TRC_PubFunc{};
    g_ErrPubFunc = ERR_PubFunc{};
    g_MemPubFunc = MEM_PubFunc{};
    EnvSetHeader(&g_EnvPubFunc.Header, sizeof g_EnvPubFunc, "ENVPubFunc", KQT_CBID_PROCESS);
    EnvSetHeader(&g_TrcPubFunc.Header, sizeof g_TrcPubFunc, "TRCPubFunc", KQT_CBID_PROCESS);
    EnvSetHeader(&g_ErrPubFunc.Header, sizeof g_ErrPubFunc, "ERRPubFunc", KQT_CBID_PROCESS);
    EnvSetHeader(&g_MemPubFunc.Header, sizeof g_MemPubFunc, "MEMPubFunc", KQT_CBID_PROCESS);
    EnvFillEnvVec(&g_EnvPubFunc);
    EnvFillTrcVec(&g_TrcPubFunc);
    EnvFillErrVec(&g_ErrPubFunc);
    EnvFillMemVec(&g_MemPubFunc);
    g_cellsA[KQT_COMP_ENV] = &g_EnvPubFunc;
    g_cellsA[KQT_COMP_TRC] = &g_TrcPubFunc;
    g_cellsA[KQT_COMP_ERR] = &g_ErrPubFunc;
    g_cellsA[KQT_COMP_MEM] = &g_MemPubFunc;
}

// The home as an absolute path: nothing found below it may depend on the
// working directory of the moment.
static bool ResolveHome(const char* home)
{
    const char* env = std::getenv("VYM_HOME");
    std::string dir = home && *home ? home : env && *env ? env : "./vym-home";
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(dir, ec).lexically_normal();
    if (ec) {
        g_home = dir;
        Fail(ENVERR_BAD_PARM, "cannot make the home " + dir + " an absolute path: " + ec.message());
        return false;
    }
    if (!p.has_filename() && p != p.root_path())
        p = p.parent_path();   // "/a/b/" -> "/a/b"
    g_home = p.string();
    return true;
}

// Creates a missing home owner-only (its missing parents get the usual mode)
// and refuses a home that another local user owns or could write to.
static bool PrepareHome()
{
    std::filesystem::path home(g_home);
    std::error_code ec;
    std::filesystem::create_directories(home.parent_path(), ec);
    if (!ec && mkdir(g_home.c_str(), 0700) != 0 && errno != EEXIST)
        ec = std::error_code(errno, std::generic_category());
    if (ec) {
        Fail(ENVERR_BAD_PARM, "cannot create home " + g_home + ": " + ec.message());
        return false;
    }
    std::string why = EnvUntrustedPath(g_home, EnvSafeKind::Folder);
    if (!why.empty()) {
        Fail(ENVERR_BAD_PARM, "home " + g_home + ": " + why);
        return false;
    }
    return true;
}

// The folder of the component libraries: $VYM_LIBDIR, the configured
// LibraryDir (absolute), else the folder libvym.so itself was loaded from.
static std::string ResolveLibDir()
{
    const char* env = std::getenv("VYM_LIBDIR");
    if (env && *env)
        return env;
    if (const char* dir = EnvConfigGet("ENVIRONMENT", "LibraryDir"))
        return dir;
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ResolveLibDir), &info) && info.dli_fname)
        return std::filesystem::path(info.dli_fname).parent_path().string();
    return ".";
}

// The library folder must be one no other user can plant code in. A missing
// folder is left to the loader, which checks folder and file at each load.
static bool CheckLibDir()
{
    struct stat st {};
    if (stat(g_libDir.c_str(), &st) != 0 && errno == ENOENT)
        return true;
    std::string why = EnvUntrustedPath(g_libDir, EnvSafeKind::Folder);
    if (!why.empty()) {
        Fail(ENVERR_BAD_PARM, "library folder " + g_libDir + ": " + why);
        return false;
    }
    return true;
}

// Reads "Comp<n> = <number>" entries of a section into per-component words.
static bool ReadCompWords(const char* section, std::atomic<uint32_t>* words)
{
    for (int k = 0; k < KQT_NUM_COMPS; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "Comp%d", k);
        const char* text = EnvConfigGet(section, name);
        words[k] = 0;
        if (!text)
            continue;
        char* end = nullptr;
        errno = 0;
        unsigned long v = std::strtoul(text, &end, 0);
        if (end == text || *end != '\0' || errno || v > 0xFFFFFFFFul) {
            g_lastError = g_home + "/registry.ini: [" + section + "] " + name + " = " + text + ": not a number";
            return false;
        }
        words[k] = static_cast<uint32_t>(v);
    }
    return true;
}

static void InitOsysDef()
{
    g_osys = KQT_OSYSDEF{};
    g_osys.OpSys = 'U';
    g_osys.PageSize = static_cast<uint32_t>(sysconf(_SC_PAGESIZE));
    g_osys.LoAddress = 0x10000;
    g_osys.CodeP1 = 819;
    g_osys.NativeData.BigEndian = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__;
}

// The in-process database services: installed in table A and started with
// the environment, like components that need no loading.
struct Builtin {
    int16_t comp;
    void* (*vector)();
};
static const Builtin kBuiltins[] = {
    {KQT_COMP_RDB, RdbVector},
    {KQT_COMP_DSQ, DsqVector},
    {KQT_COMP_DSS, DssVector},
    {KQT_COMP_COL, ColVector},
    {KQT_COMP_DML, DmlVector},
    {KQT_COMP_XFM, XfmVector},
};

// ---- the list of started components -------------------------------------------

static bool IsStarted(int16_t comp)
{
    return (g_liveMask.load(std::memory_order_acquire) & (1u << comp)) != 0;
}

// Adds a component whose ProcessInit succeeded: threads are activated on it
// from now on.
static void Publish(int16_t comp, const std::string& name)
{
    std::unique_lock<std::shared_mutex> lk(g_compMu);
    g_startedComps.push_back({comp, name});
    g_runMask.fetch_or(1u << comp);
    g_liveMask.fetch_or(1u << comp);
}

// No thread is activated on a stopping component any more; the threads
// that are, still run its ThreadTerm when they deregister.
static void Retire(int16_t comp)
{
    std::unique_lock<std::shared_mutex> lk(g_compMu);
    g_runMask.fetch_and(~(1u << comp));
}

// Takes a component whose ProcessTerm ran out of the list. ThreadTerm runs
// only on its own thread, so the thread blocks that threads still
// registered hold of it are given back here, before its library goes:
// every component keeps its thread block as thread-class storage in its
// slot (anything else in the slot is refused by EnvStgRel and only cleared).
static void Remove(int16_t comp)
{
    const uint32_t bit = 1u << comp;
    std::unique_lock<std::shared_mutex> lk(g_compMu);
    std::erase_if(g_startedComps, [comp](const Started& s) { return s.comp == comp; });
    g_liveMask.fetch_and(~bit);
    std::lock_guard<std::mutex> tds(g_tdMu);
    for (const ENV_ThrdDesc* known : g_liveTds) {
        auto* td = const_cast<ENV_ThrdDesc*>(known);
        if (!(ActiveOf(td).fetch_and(~bit) & bit))
            continue;
        void** slot = KqtThrdSlot(td, comp);
        if (*slot)
            EnvStgRel(2, *slot);
        *slot = nullptr;
    }
}

// ThreadAct of `comp` on the calling thread.
static int16_t ActivateHere(int16_t comp)
{
    CompTableRead rd;
    return ActivateOnThread(t_td, comp);
}

static void DeactivateHere(int16_t comp)
{
    CompTableRead rd;
    DeactivateOnThread(t_td, comp);
}

// The name a component was started with ("" for the built-in services).
static std::string StartedName(int16_t comp)
{
    CompTableRead rd;
    for (const Started& s : g_startedComps)
        if (s.comp == comp)
            return s.name;
    return "";
}

static int16_t LastStarted()
{
    CompTableRead rd;
    return g_startedComps.empty() ? -1 : g_startedComps.back().comp;
}

static int16_t StartBuiltins()
{
    for (const Builtin& b : kBuiltins) {
        void* v = b.vector ? b.vector() : nullptr;
        if (!v)
            continue;
        g_cellsA[b.comp] = v;
        KQT_CompVec* lc = LifeCycle(b.comp);
        int16_t rc = lc->pProcessInit ? lc->pProcessInit() : 0;
        if (rc)
            return Fail(rc, "database service " + std::to_string(b.comp) + " could not start");
        Publish(b.comp, "");
        if (t_td && (rc = ActivateHere(b.comp)))
            return Fail(rc, "database service " + std::to_string(b.comp) + " could not start its thread");
    }
    return 0;
}

extern "C" VYM_API int16_t VymEnvStart(const char* home)
{
    if (g_started)
        return Fail(ENVERR_IN_USE, "environment already started");
    if (!ResolveHome(home) || !PrepareHome())
        return ENVERR_BAD_PARM;
    std::string err;
    if (!EnvConfigLoad(g_home.c_str(), &err))
        return Fail(ENVERR_BAD_PARM, err);
    if (!ReadCompWords("TRACE", g_traceMasks) || !ReadCompWords("OPTIONS", g_eopts)) {
        EnvConfigClear();
        return ENVERR_BAD_PARM;
    }
    if (!EnvConfigAbsPath("LibraryDir", &err) || !EnvConfigAbsPath("ExitDir", &err)) {
        EnvConfigClear();
        return Fail(ENVERR_BAD_PARM, err);
    }
    g_libDir = ResolveLibDir();
    if (!CheckLibDir()) {
        EnvConfigClear();
        return ENVERR_BAD_PARM;
    }
    InitOsysDef();
    for (auto& a : g_anchors)
        a = nullptr;
    EnvErrReset();
    BuildTables();
    EnvSqliteOpensNeverWait();
    if (std::string why; !EnvTrcOpen(&why)) {
        EnvConfigClear();
        return Fail(ENVERR_BAD_PARM, why);
    }
    if (!NewThreadDesc()) {
        EnvTrcClose();
        return Fail(ENVERR_NO_STORAGE, "no storage for the thread descriptor");
    }
    g_started = true;
    g_lastError.clear();
    if (int16_t rc = StartBuiltins()) {
        std::string why = g_lastError;
        VymEnvStop();
        g_lastError = why;
        return rc;
    }
    if (EnvRsmConfigure)
        EnvRsmConfigure();
    return 0;
}

extern "C" VYM_API void VymEnvStop(void)
{
    if (!g_started)
        return;
    for (int16_t comp; (comp = LastStarted()) >= 0;)
        VymCompStop(comp);
    EnvUnloadAll();
    if (t_td)
        FreeThreadDesc(t_td);
    EnvTrcClose();
    EnvConfigClear();
    std::memset(g_cellsA, 0, sizeof g_cellsA);
    std::memset(g_cellsB, 0, sizeof g_cellsB);
    g_started = false;
}

extern "C" VYM_API int VymEnvStarted(void)
{
    return g_started;
}

extern "C" VYM_API const char* VymHome(void)
{
    return g_home.c_str();
}

extern "C" VYM_API const char* VymLibDir(void)
{
    return g_libDir.c_str();
}

extern "C" VYM_API const char* VymLastError(void)
{
    return g_lastError.c_str();
}

// Nothing of a stopped component may stay reachable: its library is about
// to be unloaded, and its message table with it.
static void ForgetComponent(int16_t comp)
{
    g_anchors[comp] = nullptr;
    EnvSetCompEMsg(comp, nullptr);
}

static int16_t StopComponent(int16_t comp);

extern "C" VYM_API int16_t VymCompStart(int16_t comp, const char* name)
{
    if (!g_started)
        return Fail(ENVERR_NOT_STARTED, "environment not started");
    if (comp <= KQT_COMP_MEM || comp >= KQT_NUM_COMPS)
        return Fail(ENVERR_BAD_PARM, "component number out of range");
    std::lock_guard<std::mutex> host(g_hostMu);
    if (IsStarted(comp))
        return Fail(ENVERR_IN_USE, "component already started");
    if (t_td)
        t_td->Edata.ErrMsg[0] = '\0';
    int16_t rc = EnvLoadSpgm(comp, 0, name);
    if (rc) {
        // The loader leaves why it refused a library in the thread's error area.
        std::string why = std::string("cannot load component ") + (name ? name : "(null)");
        if (t_td && t_td->Edata.ErrMsg[0])
            why += std::string(": ") + t_td->Edata.ErrMsg;
        return Fail(rc, why);
    }
    KQT_CompVec* v = LifeCycle(comp);
    if (!v->pProcessInit) {
        EnvUnloadSpgm(comp, 0, name);
        return Fail(ENVERR_NO_EXPORT, std::string(name) + " filled no life-cycle entries");
    }
    rc = v->pProcessInit();
    if (rc) {
        // What a failed start-up left registered is the component's to give back.
        if (v->pProcessTerm)
            v->pProcessTerm();
        ForgetComponent(comp);
        EnvUnloadSpgm(comp, 0, name);
        return Fail(rc, std::string(name) + " ProcessInit failed");
    }
    Publish(comp, name);
    rc = t_td ? ActivateHere(comp) : 0;
    if (rc) {
        StopComponent(comp);
        return Fail(rc, std::string(name) + " ThreadAct failed");
    }
    return 0;
}

// Stops a started component; the caller holds g_hostMu.
static int16_t StopComponent(int16_t comp)
{
    if (!ValidComp(comp) || !IsStarted(comp))
        return ENVERR_NOT_FOUND;
    if (t_td)
        DeactivateHere(comp);
    Retire(comp);
    KQT_CompVec* v = LifeCycle(comp);
    if (v->pProcessTerm)
        v->pProcessTerm();
    std::string name = StartedName(comp);
    Remove(comp);
    ForgetComponent(comp);
    return name.empty() ? 0 : EnvUnloadSpgm(comp, 0, name.c_str());   // built in: nothing to unload
}

extern "C" VYM_API int16_t VymCompStop(int16_t comp)
{
    std::lock_guard<std::mutex> host(g_hostMu);
    return StopComponent(comp);
}

extern "C" VYM_API void* VymCompVector(int16_t comp)
{
    return ValidComp(comp) ? g_cellsA[comp] : nullptr;
}

extern "C" VYM_API void*** VymTableA(void)
{
    return g_tableA;
}

extern "C" VYM_API void VymSetTraceMask(int16_t comp, uint32_t mask)
{
    if (ValidComp(comp))
        g_traceMasks[comp] = mask;
}

extern "C" VYM_API uint32_t VymGetTraceMask(int16_t comp)
{
    return EnvTraceMask(comp);
}

extern "C" VYM_API void VymSetCompEopt(int16_t comp, uint32_t word)
{
    if (ValidComp(comp))
        g_eopts[comp] = word;
}
