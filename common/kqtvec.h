// kqtvec.h - the environment's service vectors (components 0 to 3) and the
// life-cycle head that every component vector starts with.
#pragma once

#include "kqtbase.h"

extern "C" {

// Handles of filters, gates, heaps and cell pools: 0 is never a valid handle.
typedef uint32_t KQT_HFILTER;
typedef uint32_t KQT_HGATE;
typedef uint32_t KQT_HHEAP;
typedef uint32_t KQT_HCELL;

// Every component vector: header, then the life-cycle entries at byte
// offsets 32 to 44 of the 32-bit layout (slots 0 to 3), then operations.
struct KQT_CompVec {
    FRM_FootPrint Header;
    int16_t (*pProcessInit)(void);
    void (*pProcessTerm)(void);
    int16_t (*pThreadAct)(void);
    void (*pThreadTerm)(void);
};

// Number of pointer slots the environment reserves after each vector's header.
constexpr int KQT_VEC_SLOTS = 128;

// Registry sources of EnvGetRegKey.
constexpr int16_t KQT_REG_LOCAL_MACHINE = 1;   // key under HKLM, e.g. "SOFTWARE\\Galvendor Quorvix\\VYMTest"
constexpr int16_t KQT_REG_ENV_SECTION = 3;     // environment configuration section, e.g. "SPECIALPROCESSING"
enum : uint32_t { KQT_REG_SZ = 1 };

// Outcome kinds of EnvASPExitProcess.
constexpr int16_t KQT_ASP_UNAVAILABLE = 0;
constexpr int16_t KQT_ASP_SUCCESS = 1;
constexpr int16_t KQT_ASP_OWN_FAILURE = 2;
constexpr int16_t KQT_ASP_PASSED_ON = 3;
constexpr int16_t KQT_ASP_CALLEE = 4;
constexpr int16_t KQT_ASP_STORAGE = 7;

// Environment kernel (component 0). Operations start at slot 0.
struct ENV_PubFunc {
    FRM_FootPrint Header;
    // frames and threads
    int16_t (*EnvKnlFrmPro)(s_Env_Frame* frame, int16_t comp);
    int16_t (*EnvKnlFrmEpi)(s_Env_Frame* frame, int16_t comp);
    int16_t (*EnvKnlThdFrmPro)(s_Env_Frame* frame, ENV_ThrdDesc* td, int16_t comp);
    ENV_ThrdDesc* (*EnvGetTLS)(void);
    int16_t (*EnvInitThrd)(ENV_ThrdDesc** out, int32_t reserved);
    int16_t (*EnvTermThrd)(ENV_ThrdDesc* td);
    // anchors, message tables, options
    int16_t (*EnvGetCompDB)(int16_t zero, int16_t comp, void** out);
    int16_t (*EnvSetCompDB)(int16_t zero, int16_t comp, void* anchor);
    int16_t (*EnvSetCompEMsg)(int16_t comp, const s_KQT_CompErrMsg* table);
    int16_t (*EnvGetCompEopt)(int16_t comp, uint32_t* out);
    // control blocks and variable storage
    int16_t (*EnvStgAcq)(int16_t cls, uint32_t size, void** out);
    int16_t (*EnvStgRel)(int16_t cls, void* block);
    int16_t (*EnvGetVStg)(void** out, uint32_t size, int16_t pool, int16_t zero);
    int16_t (*EnvFreeVStg)(void* region, uint32_t size, int16_t pool);
    // filters (reader/writer locks)
    int16_t (*EnvCreFilter)(KQT_HFILTER* out);
    int16_t (*EnvDelFilter)(KQT_HFILTER f);
    int16_t (*EnvAReadFilter)(KQT_HFILTER f, int32_t r1, int32_t r2);
    int16_t (*EnvAWriteFilter)(KQT_HFILTER f, int32_t r1, int32_t r2);
    int16_t (*EnvEscalateFilter)(KQT_HFILTER f);
    int16_t (*EnvRReadFilter)(KQT_HFILTER f);
    int16_t (*EnvRWriteFilter)(KQT_HFILTER f);
    // gates (mutual exclusion)
    int16_t (*EnvCreGate)(KQT_HGATE* out);
    int16_t (*EnvDelGate)(KQT_HGATE g);
    int16_t (*EnvClsGate)(KQT_HGATE g);
    int16_t (*EnvOpeGate)(KQT_HGATE g);
    // component and external libraries
    int16_t (*EnvLoadSpgm)(int16_t comp, int16_t zero, const char* name);
    int16_t (*EnvUnloadSpgm)(int16_t comp, int16_t zero, const char* name);
    int16_t (*EnvLoadExtFunc)(const char* libName, const char* funcName, int16_t* token, void** func);
    int16_t (*EnvUnloadExtDLL)(int16_t token);
    // configuration and system
    int16_t (*EnvGetRegKey)(int16_t source, const char* key, const char* value, uint32_t* type,
                            void* buffer, uint32_t* length);
    int32_t (*EnvGetOSErr)(void);
    // exit processing and safe text helpers
    int16_t (*EnvASPExitProcess)(int16_t kind, const char* module, const char* func, int16_t comp,
                                 int16_t code, int32_t line, const char* text, char* workBuf);
    int32_t (*EnvASPFmtBuf)(char* buf, uint32_t size, const char* fmt, ...);
    int16_t (*EnvASPSafeCopy)(char* dst, const char* src, uint32_t width);
    int16_t (*EnvASPPushExtCode)(int32_t code, const char* insert);
};

// Trace (component 1). The text written is the thread's trace text (pTrcTb),
// filled by the caller before the call.
struct TRC_PubFunc {
    FRM_FootPrint Header;
    int16_t (*TrcPutTxt)(int16_t comp, int16_t zero, const char* kind, const char* module,
                         const char* func, int32_t line);
    int16_t (*TrcPutThdErr)(int16_t comp, int16_t zero, const char* kind, const char* module,
                            const char* func, int32_t line);
    // A text given by pointer; len < 0 means up to its terminator.
    int16_t (*TrcPutVar)(int16_t comp, int16_t zero, const char* kind, const char* module,
                         const char* func, int32_t line, const void* text, int32_t len);
    int16_t (*TrcPutHex)(int16_t comp, int16_t zero, const char* kind, const char* module,
                         const char* func, int32_t line, int32_t len, const void* addr);
};

// Errors (component 2).
struct ERR_PubFunc {
    FRM_FootPrint Header;
    int16_t (*ErrSysErr)(const char* title, const char* text);
    int32_t (*ErrRetryMgr)(void* exceptionInfo, ERR_XcptRec* rec);
    int16_t (*ErrDbmsErr)(void);
    // Text of `code` from the message table of `comp`; 208 when none.
    int16_t (*ErrGetMsgText)(int16_t comp, int32_t code, const char** errId, const char** text);
};

// Portable strings. A structure definition lists the fields to carry; the
// byte format is described in platform/README.md.
constexpr uint8_t KQT_PS_BYTES = 1;    // Len bytes as they are
constexpr uint8_t KQT_PS_CHARS = 2;    // a text of at most Len-1 characters and its terminator
constexpr uint8_t KQT_PS_TEXT = 3;     // pointer to a terminated text
constexpr uint8_t KQT_PS_INT16 = 5;
constexpr uint8_t KQT_PS_INT32 = 8;
constexpr uint8_t KQT_PS_STRUCT = 9;   // pointer to a structure of RefStructID

struct s_MemPortStrFldDef {
    int16_t FldID;
    uint8_t Type;
    uint8_t Required;
    int32_t Len;
    int16_t RefStructID;
    uint32_t Offset;       // byte offset of the field in the structure
    int32_t Default;
    uint8_t NoTruncation;
    uint8_t NoPort;        // 1: the field is not carried
};

struct s_MemPortStrStructDef {
    int16_t StructID;      // 0 ends the table
    uint32_t StructLen;
    int16_t RepeatFldIdx;  // -1: no repeated field
    int16_t FldCnt;
    const s_MemPortStrFldDef* pFld;
    uint8_t fRepeatLen;
};

// One piece of a portable string: its bytes follow the header.
struct s_MemPortStrChunk {
    s_MemPortStrChunk* pNext;
    uint32_t Len;          // bytes used
    uint32_t Size;         // bytes available
};
inline char* KqtChunkData(const s_MemPortStrChunk* c)
{
    return reinterpret_cast<char*>(const_cast<s_MemPortStrChunk*>(c) + 1);
}

// Memory (component 3). Everything handed out is zero-filled.
struct MEM_PubFunc {
    FRM_FootPrint Header;
    void* (*MemAlloc)(uint32_t size, int16_t pool);
    int16_t (*MemFree)(void* block, uint32_t size, int16_t pool);
    // work heaps: freed as a whole
    int16_t (*MemHeapOpen)(KQT_HHEAP* out, uint32_t sizeParm, int16_t pool);
    int16_t (*MemHeapClose)(KQT_HHEAP h);
    int16_t (*MemHeapAllocEntry)(KQT_HHEAP h, int32_t size, void** out);
    int16_t (*MemHeapAllocEntryLong)(KQT_HHEAP h, uint32_t size, void** out);
    int16_t (*MemHeapAllocMultEntries)(KQT_HHEAP h, uint32_t size, uint32_t count, int16_t zero,
                                       void** out);
    // E-heaps: shared by many threads, entries freed one by one
    int16_t (*MemEHeapOpen)(KQT_HHEAP* out, uint32_t sizeParm, int16_t pool);
    int16_t (*MemEHeapClose)(KQT_HHEAP h);
    int16_t (*MemEHeapAllocEntry)(KQT_HHEAP h, uint32_t size, void** out);
    int16_t (*MemEHeapFreeEntry)(KQT_HHEAP h, uint32_t size, void* entry);
    // cell pools: cells of one size
    int16_t (*MemCellOpen)(KQT_HCELL* out, uint32_t extentSize, uint32_t cellSize, int16_t subpool);
    int16_t (*MemCellClose)(KQT_HCELL pool);
    int16_t (*MemCellAllocEntry)(KQT_HCELL pool, void** out);
    int16_t (*MemCellFreeEntry)(KQT_HCELL pool, void* cell);
    // sunk texts: one copy per distinct text for the whole process
    int16_t (*MemSinkString)(const char* text, const char** out);
    int16_t (*MemSinkVerify)(const char* text, const char** out, int16_t zero);
    // portable strings: structures to a self-describing byte string and back
    int16_t (*MemStructToPortStr)(const s_MemPortStrStructDef* table, int16_t structId, const void* data,
                                  uint32_t chunkSize, KQT_HHEAP heap, s_MemPortStrChunk** chain,
                                  uint32_t* totalLen);
    int16_t (*MemPortStrToStruct)(const s_MemPortStrStructDef* table, const s_MemPortStrChunk* chain,
                                  KQT_HHEAP heap, void** out);
    int16_t (*MemPort1StrToStruct)(const s_MemPortStrStructDef* table, const void* string, uint32_t length,
                                   KQT_HHEAP heap, void** out);
};

}  // extern "C"

#include <string>

// The file an exit library's name loads from the exit folder (EnvLoadExtFunc):
// NAME.so for a name without a dot, else the name itself. Two spellings of
// one file are one library.
inline std::string KqtExitLibFile(const std::string& name)
{
    return name.find('.') == std::string::npos ? name + ".so" : name;
}
