// kqtbase.h - types shared by the environment and every component library:
// block headers, the error area, the call frame, the thread descriptor,
// message table rows, component numbers and the environment's own codes.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// ---------------------------------------------------------------------------
// Component numbers (entry k of table A is the vector of component k).
constexpr int16_t KQT_COMP_ENV = 0;
constexpr int16_t KQT_COMP_TRC = 1;
constexpr int16_t KQT_COMP_ERR = 2;
constexpr int16_t KQT_COMP_MEM = 3;
constexpr int16_t KQT_COMP_RDB = 4;
constexpr int16_t KQT_COMP_DSQ = 5;
constexpr int16_t KQT_COMP_DSS = 6;
constexpr int16_t KQT_COMP_CSS = 7;
constexpr int16_t KQT_COMP_COL = 8;
constexpr int16_t KQT_COMP_DAL = 9;
constexpr int16_t KQT_COMP_XFM = 11;
constexpr int16_t KQT_COMP_APL = 15;
constexpr int16_t KQT_COMP_DML = 18;
constexpr int16_t KQT_COMP_APS = 20;
constexpr int16_t KQT_COMP_RSM = 22;
constexpr int KQT_NUM_COMPS = 32;     // table A
constexpr int KQT_NUM_PRODS = 48;     // table B

// ---------------------------------------------------------------------------
// Return codes of the environment's own services.
constexpr int16_t KQT_SUCCESS = 0;
constexpr int16_t KQT_FAILED = -1;
constexpr int16_t ENVERR_BAD_HANDLE = 201;      // null or foreign handle
constexpr int16_t ENVERR_NOT_HELD = 202;        // release of a filter or gate not held
constexpr int16_t ENVERR_NO_STORAGE = 203;      // storage could not be obtained
constexpr int16_t ENVERR_BAD_PARM = 204;        // invalid parameter
constexpr int16_t ENVERR_LIB_NOT_FOUND = 205;   // component library not found or not loadable
constexpr int16_t ENVERR_NO_EXPORT = 206;       // library without the binding export
constexpr int16_t ENVERR_NO_THREAD = 207;       // calling thread unknown to the environment
constexpr int16_t ENVERR_NOT_FOUND = 208;       // registry value or configuration entry absent
constexpr int16_t ENVERR_FAULT = 209;           // failure injected by a test
constexpr int16_t ENVERR_IN_USE = 210;          // object still held or still loaded
constexpr int16_t ENVERR_TOO_LONG = 211;        // text longer than its field; copy cut
constexpr int16_t ENVERR_GATE_HELD = 212;       // gate already held by this thread
constexpr int16_t ENVERR_NOT_STARTED = 213;     // environment not started
constexpr int16_t ENVERR_FLT_ESCALATED = 216;   // read hold raised to write
constexpr int16_t ENVERR_FLT_HELD_READ = 217;   // read requested, thread holds it for read
constexpr int16_t ENVERR_FLT_HELD_WRITE = 218;  // read requested, thread holds it for write
constexpr int16_t ENVERR_FLT_HELD_WRITE2 = 219; // write requested, thread holds it for write
constexpr int16_t ENVERR_EXT_NOT_LOADABLE = 231;
constexpr int16_t ENVERR_EXT_NO_EXPORT = 232;
constexpr int16_t MEMERR_BAD_HEAP = 4081;       // null or foreign heap or pool
constexpr int16_t MEMERR_BAD_SIZE = 4082;       // size out of range (16-bit entries: 1..32767)
constexpr int16_t MEMERR_NO_STORAGE = 4083;
constexpr int16_t MEMERR_NOT_SUNK = 4084;       // text never sunk
constexpr int16_t MEMERR_BAD_ENTRY = 4085;      // entry not from this heap or pool, or wrong size
constexpr int16_t MEMERR_BAD_PORTSTR = 4086;    // portable string damaged, or a value longer than its field
constexpr int16_t MEMERR_BAD_DEF = 4087;        // structure definition unknown or inconsistent
constexpr int16_t MEMERR_MISSING = 4088;        // a required field is missing
constexpr int16_t KQT_DBMS_ERROR = 7500;

// ---------------------------------------------------------------------------
// FRM_FootPrint heads every component vector and every control block.
struct FRM_FootPrint {
    uint32_t CBLength;      // size of the block in bytes
    char FootPrintId;       // '>'
    char Prefix[4];         // "KQT_"
    char CBName[19];        // blank padded
    uint16_t CBVer;         // 0
    uint16_t CBId;          // 1 process, 2 thread, 3 driver vector, 4 column vectors, 120 list, 121 OSIO
};
static_assert(sizeof(FRM_FootPrint) == 32);

enum : uint16_t {
    KQT_CBID_PROCESS = 1,
    KQT_CBID_THREAD = 2,
    KQT_CBID_DRVVEC = 3,
    KQT_CBID_COLVEC = 4,
    KQT_CBID_LIST = 120,
    KQT_CBID_OSIO = 121,
};

// ---------------------------------------------------------------------------
// The thread's error area.
constexpr int KQT_TOKEN_LEN = 64;   // 63 characters and the terminator
struct ERR_ExtErr {
    int32_t ErrCompId;
    int32_t RetCode;
    int32_t IntCode;
    int32_t ExtCode;
    int32_t AuxCode;
    int32_t AncCode;
    int32_t OpsCode;
    char ErrMsg[256];
    char Token1[KQT_TOKEN_LEN];
    char Token2[KQT_TOKEN_LEN];
    char Token3[KQT_TOKEN_LEN];
    char Token4[KQT_TOKEN_LEN];
};
static_assert(sizeof(ERR_ExtErr) == 540);
static_assert(offsetof(ERR_ExtErr, ErrMsg) == 28);
static_assert(offsetof(ERR_ExtErr, Token1) == 284);

// A row of a component's message table; ErrCode 0 ends the table.
struct s_KQT_CompErrMsg {
    int32_t ErrCode;
    const char* pErrId;
    const char* pText;
};

// ---------------------------------------------------------------------------
// System definition.
struct KQT_OSYSDEF {
    char OpSys;             // 'U' here; 'W' on the original host
    char Pad[3];
    uint32_t PageSize;
    uintptr_t LoAddress;    // lowest address a valid pointer may hold
    uint16_t CodeP1;        // code page of the host's texts
    struct {
        uint8_t BigEndian;
    } NativeData;
};

// Exception record linked into a frame's handler chain by guarded functions.
struct ERR_XcptRec {
    ERR_XcptRec* pErrPrev;
    const char* pFuncName;
    int32_t Line;
    int32_t Disposition;    // set by ErrRetryMgr
};

struct ENV_ThrdDesc;

// Per-call frame pushed by EnvKnlFrmPro and popped by EnvKnlFrmEpi.
struct s_Env_Frame {
    s_Env_Frame* pPrev;
    ENV_ThrdDesc* FcA_ThrdBlk;
    uint32_t FcA_Trace;     // bit 0 entry, bit 1 exit, bit n-1 detail level n
    int16_t FcA_Comp;
    int16_t FcA_Try;
    ERR_XcptRec* FcA_ErrHBlk;
    struct {
        int16_t RetCode;
    } FcA_RetData;
};

// Trace text of a thread: a 16-bit length followed by the text.
constexpr int KQT_TRCTXT_MAX = 8190;
struct s_TrcThrdBlk {
    int16_t Len;
    char Text[KQT_TRCTXT_MAX + 2];
};

constexpr int KQT_WORKBUFF_LEN = 512;

// Flag bits of ENV_ThrdDesc::Flags.
enum : uint32_t {
    KQT_TDF_RECDLMTEXT = 0x1,   // TrcPutVar records are delimited texts
    KQT_TDF_ERRACTIVE = 0x4,    // an error report is already in progress
};

// The environment's per-thread descriptor.
struct ENV_ThrdDesc {
    ERR_ExtErr Edata;
    uint32_t Flags;             // KQT_TDF_*
    uint32_t TrcFlags;
    KQT_OSYSDEF* pOsysDef;
    // error tag of the last failure
    int32_t ErrRC;
    const char* pErrTag;
    int32_t ErrLine;
    const char* pErrMsg;
    int32_t OpsCodeErr;
    char WorkBuff[KQT_WORKBUFF_LEN];
    // markers of an embedded SQL call in progress
    void* VymDBMSConn;
    uint8_t VymDBMSActv;
    uint8_t VymDBMSFunc;
    uint8_t VymDBMSType;
    uint8_t VymDBMSIndx;
    // one thread block per component, in component order
    void* pEnvTb;
    s_TrcThrdBlk* pTrcTb;
    void* pErrTb;
    void* pMemTb;
    void* pRdbTb;
    void* pDsqTb;
    void* pDssTb;
    void* pCssTb;
    void* pColTb;
    void* pDalTb;
    void* pXfbTb;
    void* pXfmTb;
    void* pDsxTb;
    void* pDppTb;
    void* pDxxTb;
    void* pAplTb;
    void* pDdlTb;
    void* pSpcTb;
    void* pDmlTb;
    void* pSelTb;
    void* pApsTb;
    void* pIxmTb;
    void* pRsmTb;
    void* pSecTb;
    void* pCompTb24[8];         // components 24 to 31
    // environment bookkeeping
    s_Env_Frame* pFrame;        // innermost frame
    uint32_t ActiveComps;       // components whose ThreadAct ran on this thread
    uint32_t Magic;
};
static_assert(offsetof(ENV_ThrdDesc, pApsTb) - offsetof(ENV_ThrdDesc, pEnvTb) == 20 * sizeof(void*));
static_assert(offsetof(ENV_ThrdDesc, pCompTb24) - offsetof(ENV_ThrdDesc, pEnvTb) == 24 * sizeof(void*));

// The thread-block slot of component `comp` (0..31).
inline void** KqtThrdSlot(ENV_ThrdDesc* td, int comp)
{
    char* first = reinterpret_cast<char*>(&td->pEnvTb);
    return reinterpret_cast<void**>(first + comp * sizeof(void*));
}

}  // extern "C"
