// fakecss.h - the slots of the catalog services stand-in used by the tests.
#pragma once

#include "rdbvec.h"

// Byte offset 196 of the catalog services vector (CSSMapDBMSDLL).
constexpr int kFakeMapSlot = (196 - 32) / 4;
// Slots of the stand-in's own test entries, past the real vector.
constexpr int kFakeCountSlot = 100;   // int (*)(): CSSMapDBMSDLL calls so far
constexpr int kFakeFailSlot = 101;    // void (*)(int16_t): answer of the next calls (0: success)

// What the stand-in stores in pCSSDBMSFuncs of a mapped connection.
constexpr uintptr_t kFakeDriverVector = 0x5EED;

inline void** FakeCssSlots(void* vector)
{
    return reinterpret_cast<void**>(static_cast<char*>(vector) + sizeof(FRM_FootPrint));
}
