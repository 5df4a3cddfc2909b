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
    const char* Creator = nullptr;
    const char* Name = nullptr;
    char Type = 0;                         // 'T' table, 'V' view, 'A' alias, 'S' synonym
    const FakeDrvColumn* Cols = nullptr;
    int16_t NumCols = 0;
    const char* ViewText = nullptr;        // views only
    char Status = 0;                       // views: 'V' operational (0: 'V')
    // aliases and synonyms: the table they stand for, and whether it lies in
    // another location (its attributes are then this entry's own)
    const char* TargetLoc = nullptr;
    const char* TargetCreator = nullptr;
    const char* TargetName = nullptr;
    uint8_t Remote = 0;
    // extended attributes
    const char* Label = nullptr;
    uint8_t LabelAvail = 0;                // 0 or 1: available, 2: not available
    int32_t RowCount = 0;
    uint8_t Updatable = 0;                 // also insertable and deletable
    int16_t TrigCnt[3] = {};               // insert, update, delete
};

// Answers a member call in place of the default: pCssGetTblRec,
// pCssExpTblRec and pCssGetTblList serve the fixture catalog (names compared
// without regard to case, LIKE patterns through catalog services'
// CSSLikeString), the other get and list members answer 7071, the rest 0. Arguments as the member got them; `value` is the 16-bit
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

// The servers of the named-object members (fakeobj.cpp): sequences,
// synonyms and aliases, routines and their texts, triggers, view texts, user
// types, rules and defaults, creator lists, the signature and the Informix
// violations service; null for the other members.
FakeDrvServer FakeObjServer(int slot, const FakeDrvCtl* ctl);

inline FakeDrvCtl* FakeDriverCtl(const CSS_DBMSFvec* vec)
{
    return vec ? static_cast<FakeDrvCtl*>(vec->pDBMSImpColVec) : nullptr;
}
