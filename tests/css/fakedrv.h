// fakedrv.h - the fake catalog driver rx0fkd00 used by the catalog services
// tests. It binds like every catalog driver: the environment loads it under
// a driver name that registry.ini maps to it ([LIBRARIES] RXvCSS25 =
// rx0fkd00), and its binding fills the CSS_DBMSFvec that catalog services
// placed in pDBMSVec of its anchor for the driver's DBMSDLLVer (29, or
// [FAKEDRIVER] DBMSDLLVer). Every member records its call. A test scripts a
// member's answer or makes it throw through the control block that the
// driver hangs on the vector's pDBMSImpColVec (its "column-vector block").
#pragma once

#include "cssvec.h"

extern "C" {

constexpr uint8_t FAKEDRV_DEFAULT_VER = 29;   // "RXvCSS25"
constexpr int FAKEDRV_MAX_CALLS = 4096;

// One recorded call of a member.
struct FakeDrvCall {
    int16_t Slot;          // CssDrvSlot(offset) of the member
    const void* Arg1;      // connection, or the cached record
    const void* Arg2;      // request record, or the driver record or data definition object
    int16_t Value;         // phase or value of internalise and data definition members
    uint64_t Thread;       // the calling thread (hashed id)
};

// The fixture catalog: creators, tables and views with their columns.
struct FakeDrvColumn {
    const char* Name;
    const char* DBMSType;  // the DBMS's type name
    int32_t Len;
    uint8_t Nullable;
    int16_t KeySeq;        // position in the primary key, 0 when none
};
struct FakeDrvTable {
    const char* Creator;
    const char* Name;
    char Type;             // 'T' table, 'V' view
    const FakeDrvColumn* Cols;
    int16_t NumCols;
    const char* ViewText;  // views only
};

// Answers a member call in place of the default (get and list members: 7071,
// the others 0). Arguments as the member got them; `value` is the 16-bit
// argument of internalise and data definition members.
typedef int16_t (*FakeDrvServer)(int slot, void* arg1, void* arg2, void* arg3, int16_t value);

// The control block: a "FakeDriverCtl" block (CBId 4) on pDBMSImpColVec.
struct FakeDrvCtl {
    FRM_FootPrint Header;
    uint8_t DBMSDLLVer;                                   // the release it filled
    void (*Reset)(void);                                  // forget calls, scripts and servers
    // The next `times` calls of the member (times < 0: every call) answer `rc`.
    void (*Script)(int slot, int16_t rc, int times);
    // The next `times` calls of the member throw a C++ exception.
    void (*Throw)(int slot, int times);
    void (*Serve)(int slot, FakeDrvServer server);
    int (*CallCount)(int slot);                           // slot < 0: all members
    int (*Calls)(FakeDrvCall* out, int max);              // in call order
    const char* (*MemberName)(int slot);
    const FakeDrvTable* (*Find)(const char* creator, const char* name);
    const FakeDrvTable* pCatalog;
    int NumTables;
};

}  // extern "C"

inline FakeDrvCtl* FakeDriverCtl(const CSS_DBMSFvec* vec)
{
    return vec ? static_cast<FakeDrvCtl*>(vec->pDBMSImpColVec) : nullptr;
}
