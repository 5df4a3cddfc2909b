// cssddldb2.h - what the data definition parts of the two DB2 families
// share: an identity column's record.
#pragma once

#include "cssddl.h"

#include <cstdint>

struct s_CSSDDL_DB2IdentityCol {
    CSSDDL_HEAD;
    const char* pStartVal;   // sunk texts of the cache, shared
    const char* pMinVal;
    const char* pMaxVal;
    int32_t Increment;
    int32_t Cache;
    char Cycle;
    char Order;
};
