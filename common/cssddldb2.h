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

// An identity column's attributes from a family's cached column part.
template <class Cached>
void Db2CopyIdentity(const Cached& from, s_CSSDDL_DB2IdentityCol* id)
{
    id->Increment = from.Increment;
    id->pStartVal = from.pStartVal;
    id->pMinVal = from.pMinVal;
    id->pMaxVal = from.pMaxVal;
    id->Cache = from.Cache;
    id->Cycle = from.Cycle;
    id->Order = from.Order;
}
