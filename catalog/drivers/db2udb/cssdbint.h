// cssdbint.h - what the modules of the DB2 UDB catalog driver share: the
// release traits (one row per library of the family: its DBMSDLLVer, the
// prefix of its function names, its package, and which members it serves
// in which form) and the binding that fills the driver vector from a row.
//
// A library carries one row and binds it; a later release is a new row,
// not a copy of the code.
#pragma once

#include "cssint.h"
#include "kqtfrm.h"

#include <cstddef>

constexpr uint8_t DBMSDLLVER_DB2UDB_0720 = 29;

// How a release serves one of the 80 vector members, in vector order.
enum Db2Form : char {
    DB2_NONE = 'N',    // left null: catalog services answers 7005 itself
    DB2_HOOK = 'H',    // internalise or data definition member with nothing to do
    DB2_LATER = 'L',   // served by a later build of the driver: answers 7005
};

struct Db2Release {
    uint8_t DllVer;          // DBMSDLLVer, also TblAux.DBMSRel
    const char* Prefix;      // function name prefix, "CSSDB22V0720"
    const char* Package;     // the package of its static statements
    const char* Forms;       // 80 Db2Form letters in vector order
};

// The member suffixes in vector order ("GTbl", ..., "IntTBL", ..., "DdlROL").
extern const char* const Db2Suffix[CSS_DRV_MEMBERS];
// The releases this source builds; the library's own is the first.
extern const Db2Release Db2Releases[];
// The release bound last (the library's own unless a test bound another).
const Db2Release& Db2Bound();

// Fills (bind) or clears (unbind) the 80 members of `v` from `rel`; the
// header and pDBMSImpColVec are never touched.
void Db2Bind(CSS_DBMSFvec* v, const Db2Release& rel, bool bind);

void QHdynamn(int16_t mode);
