// envint.h - what the modules of the environment share among themselves.
#pragma once

#include "../common/kqtvec.h"
#include "vymhost.h"
#include "vymtest.h"

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <new>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#define VYM_API __attribute__((visibility("default")))

// ---- leak counters (envfault) ----------------------------------------------
enum EnvLeakKind { LK_BLOCKS, LK_VSTG_PAGES, LK_HEAPS, LK_FILTERS, LK_GATES, LK_LIBS, LK_THREADS, LK_COUNT };
void EnvLeakAdd(EnvLeakKind kind, int64_t delta);

// ---- fault injection (envfault) -------------------------------------------
// True when a test armed a failure for this call of `service`.
bool EnvFaultHit(const char* service);

// ---- threads (envknl) ------------------------------------------------------
// The calling thread's descriptor, or null when the environment does not know it.
ENV_ThrdDesc* EnvCurTD();
// Stores `code` in ExtCode of the calling thread (when known) and returns it.
int16_t EnvSetExtCode(int16_t code);
// True when `td` is a live descriptor of this environment.
bool EnvIsLiveTD(const ENV_ThrdDesc* td);

// ---- configuration (envreg) ------------------------------------------------
// Value of `name` in `section` (both compared without case), or null.
const char* EnvConfigGet(const char* section, const char* name);
// Reads <home>/registry.ini (absent: no values); false with a message naming
// the file and line, or the file and why it is not used.
bool EnvConfigLoad(const char* home, std::string* error);
// False, with a message naming the value, when [ENVIRONMENT] `name` is set
// to a path that is not absolute.
bool EnvConfigAbsPath(const char* name, std::string* error);
void EnvConfigClear();

// ---- files the environment trusts (envsafe) -------------------------------
// A file or folder is trusted when it is owned by the effective user or root
// and not writable by group or others; `ownerOnly` also refuses any group or
// other bit (files holding secrets). Each answer is "" when trusted, else
// what is wrong ("writable by group or others (mode 0775)").
enum class EnvSafeKind { Folder, File };
std::string EnvUntrusted(const struct stat& st, EnvSafeKind kind, bool ownerOnly);
// The same for a path, links followed; a path that cannot be examined is not trusted.
std::string EnvUntrustedPath(const std::string& path, EnvSafeKind kind);
// Opens a regular file with `flags` (O_CREAT makes it 0600) without blocking
// on a FIFO or device; -1 with the reason in *why when it cannot be opened
// (errno kept, ENOENT when missing) or is not trusted (errno EACCES).
int EnvOpenTrusted(const std::string& path, int flags, bool ownerOnly, std::string* why);

// ---- trace (envtrc) --------------------------------------------------------
// Opens $VYM_TRACE when set; false with the reason in *why when it names a
// file that cannot be written.
bool EnvTrcOpen(std::string* why);
// Every SQLite open of this process from now on never waits (a FIFO at a
// database's name is refused): once, at the first start.
void EnvSqliteOpensNeverWait();
void EnvTrcClose();
// Writes one record; `text` need not be terminated.
void EnvTrcWrite(int16_t comp, const char* kind, const char* module, const char* func, int32_t line,
                 const char* text, size_t len);

// ---- message tables (enverr) -----------------------------------------------
const s_KQT_CompErrMsg* EnvCompEMsg(int16_t comp);

// ---- the vectors of components 0 to 3 --------------------------------------
extern ENV_PubFunc g_EnvPubFunc;
extern TRC_PubFunc g_TrcPubFunc;
extern ERR_PubFunc g_ErrPubFunc;
extern MEM_PubFunc g_MemPubFunc;
void EnvFillEnvVec(ENV_PubFunc* v);
void EnvFillTrcVec(TRC_PubFunc* v);
void EnvFillErrVec(ERR_PubFunc* v);
void EnvFillMemVec(MEM_PubFunc* v);
void EnvSetHeader(FRM_FootPrint* h, uint32_t length, const char* name, uint16_t id);

// ---- handle tables ---------------------------------------------------------
// Objects reached through 32-bit handles: the kind of object (bits 28-31), a
// generation (bits 20-27) and a slot index (bits 0-19), so that a stale
// handle, or a handle of another kind, is recognised instead of followed.
enum EnvHandleKind : uint32_t { HK_FILTER = 1, HK_GATE = 2, HK_MEM = 3, HK_CURSOR = 4, HK_CONN = 5 };

// A number of the calling thread that spreads threads over striped
// structures (handle table shards, filter reader counters, leak counters):
// the lowest that no live thread holds (KqtThreadSlot), so that up to 16
// threads at once never share a stripe.
uint32_t EnvThreadSlot();

// The slots are spread over shards, each with its own lock: slot index i
// lives in shard i % kShards, and a thread adds to a shard of its own, so
// threads working with their own objects (return memory, cursors) do not
// meet on one lock.
template <class T, EnvHandleKind Kind>
class EnvHandles {
public:
    static constexpr uint32_t kShards = 16;

    // 0 when the table is full or there is no storage.
    uint32_t Add(std::shared_ptr<T> obj)
    {
        const uint32_t first = EnvThreadSlot() % kShards;
        for (uint32_t n = 0; n < kShards; ++n) {
            const uint32_t s = (first + n) % kShards;
            uint32_t h = shards_[s].Add(obj, s);
            if (h != kFull)
                return h;
        }
        return 0;
    }
    std::shared_ptr<T> Get(uint32_t h)
    {
        Shard* sh = ShardOf(h);
        if (!sh)
            return nullptr;
        std::lock_guard<std::mutex> lk(sh->mu);
        Slot* s = sh->Find(h);
        return s ? s->obj : nullptr;
    }
    std::shared_ptr<T> Remove(uint32_t h)
    {
        Shard* sh = ShardOf(h);
        if (!sh)
            return nullptr;
        std::lock_guard<std::mutex> lk(sh->mu);
        Slot* s = sh->Find(h);
        if (!s)
            return nullptr;
        std::shared_ptr<T> obj = std::move(s->obj);
        s->obj.reset();
        sh->free.push_back(((h & 0xFFFFFu) - 1) / kShards);
        --sh->live;
        return obj;
    }
    size_t Live()
    {
        size_t n = 0;
        for (Shard& sh : shards_) {
            std::lock_guard<std::mutex> lk(sh.mu);
            n += sh.live;
        }
        return n;
    }

private:
    // Slot indexes stay below 0xFFFFF.
    static constexpr uint32_t kPerShard = 0xFFFFFu / kShards;
    static constexpr uint32_t kFull = ~0u;
    struct Slot {
        std::shared_ptr<T> obj;
        uint32_t gen = 0;
    };
    struct Shard {
        std::mutex mu;
        std::vector<Slot> slots;
        std::vector<uint32_t> free;
        size_t live = 0;

        // The handle, 0 without storage, kFull when the shard is full.
        uint32_t Add(std::shared_ptr<T>& obj, uint32_t shard)
        {
            std::lock_guard<std::mutex> lk(mu);
            uint32_t pos;
            try {
                if (!free.empty()) {
                    pos = free.back();
                    free.pop_back();
                } else {
                    if (slots.size() >= kPerShard)
                        return kFull;
                    pos = static_cast<uint32_t>(slots.size());
                    slots.push_back({});
                    // Room for every slot, so that Remove never allocates.
                    free.reserve(slots.capacity());
                }
            } catch (const std::bad_alloc&) {
                return 0;
            }
            Slot& s = slots[pos];
            s.obj = std::move(obj);
            s.gen = (s.gen + 1) & 0xFFu;
            ++live;
            return (static_cast<uint32_t>(Kind) << 28) | (s.gen << 20) | (pos * kShards + shard + 1);
        }
        Slot* Find(uint32_t h)
        {
            const uint32_t pos = ((h & 0xFFFFFu) - 1) / kShards;
            if (pos >= slots.size())
                return nullptr;
            Slot& s = slots[pos];
            if (!s.obj || s.gen != ((h >> 20) & 0xFFu))
                return nullptr;
            return &s;
        }
    };
    Shard* ShardOf(uint32_t h)
    {
        const uint32_t idx = h & 0xFFFFFu;
        if ((h >> 28) != Kind || idx == 0)
            return nullptr;
        return &shards_[(idx - 1) % kShards];
    }
    // Each shard on cache lines of its own.
    struct alignas(64) PaddedShard : Shard {};
    PaddedShard shards_[kShards];
};

// ---- bookkeeping -------------------------------------------------------------
// Runs a bookkeeping update; false when it could not get the storage it needs.
template <class F>
bool Booked(F update)
{
    try {
        update();
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Live blocks handed out by the environment, each with the tag it was handed
// out with (its size or its class), so that a foreign block, a second
// release or a release with another tag is refused instead of followed.
class EnvBlockBook {
public:
    // False when there is no storage for the record.
    bool Add(void* block, int64_t tag)
    {
        return Booked([&] {
            std::lock_guard<std::mutex> lk(mu_);
            live_.emplace(block, tag);
        });
    }
    // True (and forgotten) when `block` is live with this tag.
    bool Take(void* block, int64_t tag)
    {
        std::lock_guard<std::mutex> lk(mu_);
        auto it = live_.find(block);
        if (it == live_.end() || it->second != tag)
            return false;
        live_.erase(it);
        return true;
    }

private:
    std::mutex mu_;
    std::unordered_map<void*, int64_t> live_;
};

// ---- operations implemented by the modules, gathered into the vectors ------
// envstg: control blocks and variable storage
int16_t EnvStgAcq(int16_t cls, uint32_t size, void** out);
int16_t EnvStgRel(int16_t cls, void* block);
int16_t EnvGetVStg(void** out, uint32_t size, int16_t pool, int16_t zero);
int16_t EnvFreeVStg(void* region, uint32_t size, int16_t pool);
// envsync: filters and gates
int16_t EnvCreFilter(KQT_HFILTER* out);
int16_t EnvDelFilter(KQT_HFILTER f);
int16_t EnvAReadFilter(KQT_HFILTER f, int32_t r1, int32_t r2);
int16_t EnvAWriteFilter(KQT_HFILTER f, int32_t r1, int32_t r2);
int16_t EnvEscalateFilter(KQT_HFILTER f);
int16_t EnvRReadFilter(KQT_HFILTER f);
int16_t EnvRWriteFilter(KQT_HFILTER f);
int16_t EnvCreGate(KQT_HGATE* out);
int16_t EnvDelGate(KQT_HGATE g);
int16_t EnvClsGate(KQT_HGATE g);
int16_t EnvOpeGate(KQT_HGATE g);
// envport: portable strings
int16_t MemStructToPortStr(const s_MemPortStrStructDef* table, int16_t structId, const void* data,
                           uint32_t chunkSize, KQT_HHEAP heap, s_MemPortStrChunk** chain, uint32_t* totalLen);
int16_t MemPortStrToStruct(const s_MemPortStrStructDef* table, const s_MemPortStrChunk* chain, KQT_HHEAP heap,
                           void** out);
int16_t MemPort1StrToStruct(const s_MemPortStrStructDef* table, const void* string, uint32_t length, KQT_HHEAP heap,
                            void** out);
// envreg
int16_t EnvGetRegKey(int16_t source, const char* key, const char* value, uint32_t* type, void* buffer,
                     uint32_t* length);
// envload: component and external libraries
int16_t EnvLoadSpgm(int16_t comp, int16_t zero, const char* name);
int16_t EnvUnloadSpgm(int16_t comp, int16_t zero, const char* name);
int16_t EnvLoadExtFunc(const char* libName, const char* funcName, int16_t* token, void** func);
int16_t EnvUnloadExtDLL(int16_t token);
void EnvUnloadAll();   // at shutdown: unbinds and unloads what is still loaded
// enverr: message tables and exit processing
int16_t EnvSetCompEMsg(int16_t comp, const s_KQT_CompErrMsg* table);
int16_t EnvASPExitProcess(int16_t kind, const char* module, const char* func, int16_t comp, int16_t code,
                          int32_t line, const char* text, char* workBuf);
int32_t EnvASPFmtBuf(char* buf, uint32_t size, const char* fmt, ...);
int16_t EnvASPSafeCopy(char* dst, const char* src, uint32_t width);
int16_t EnvASPPushExtCode(int32_t code, const char* insert);
int32_t EnvGetOSErr(void);
void EnvErrReset();    // at start-up: message tables and report counters
// envknl
uint32_t EnvTraceMask(int16_t comp);
// The environment's cells of tables A and B and its binding values.
void*** EnvTableA();
void*** EnvTableB();
// Home directory of the running environment ("" when stopped).
const std::string& EnvHomeDir();

// ---- the in-process database services (components 4, 5, 6 and 8) ----------
// Each module keeps its vector; the kernel puts it into table A at start-up.
// Weak, so that the kernel links while a service is still being written.
__attribute__((weak)) void* RdbVector();   // RDB_PubFunc (rdbconn)
__attribute__((weak)) void* DsqVector();   // DSQ_PubFunc (dsqodbc)
__attribute__((weak)) void* DssVector();   // DSS_PubFunc (dssdir)
__attribute__((weak)) void* ColVector();   // COL_PubFunc (colvalid)
__attribute__((weak)) void* DmlVector();   // DML_PubFunc (dml/dmlstmt)
__attribute__((weak)) void* XfmVector();   // XFM_PubFunc (xfm/xfmmgr)
// The removable storage simulator as registry.ini's [RSM] section describes it
// (rsm/rsmsim); absent without one.
__attribute__((weak)) void EnvRsmConfigure();
// Return memory, for the services that hand results to their callers.
int16_t RdbOpenRtnHeap(int16_t kind, KQT_HHEAP* heap, uint32_t* handle);
int16_t RdbGetRtnCalloc(uint32_t size, void** out, uint32_t* handle);
int16_t RdbFreeMem(uint32_t handle);
