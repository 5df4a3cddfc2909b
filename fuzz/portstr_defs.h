// portstr_defs.h - the structures the portable string fuzz target reads:
// a head holding a chain of entries, entries and the head each holding an
// info block that points back to a head (nesting through more than one
// structure), texts, fixed character and byte fields, 16- and 32-bit integers
// and a field that is not carried.
#pragma once

#include "vymhost.h"

#include <cstddef>

namespace fuzzdefs {

struct Info;

struct Entry {
    Entry* pNext;
    int16_t Number;
    char Kind[2];
    const char* pName;   // required
    const char* pNote;
    Info* pInfo;
    int32_t Local;       // not carried
};

struct Head {
    char Id[12];
    int32_t Count;
    const char* pMachine;
    Entry* pFirst;
    Info* pInfo;
};

struct Info {
    int32_t Flags;
    char Tag[4];
    const char* pText;
    Head* pOwner;
};

constexpr int16_t kHead = 1, kEntry = 2, kInfo = 3;

inline const s_MemPortStrFldDef kHeadFields[] = {
    {1, KQT_PS_CHARS, 1, 12, 0, offsetof(Head, Id), 0, 1, 0},
    {2, KQT_PS_INT32, 1, 4, 0, offsetof(Head, Count), 0, 1, 0},
    {3, KQT_PS_TEXT, 0, 0, 0, offsetof(Head, pMachine), 0, 1, 0},
    {4, KQT_PS_STRUCT, 0, 0, kEntry, offsetof(Head, pFirst), 0, 1, 0},
    {5, KQT_PS_STRUCT, 0, 0, kInfo, offsetof(Head, pInfo), 0, 1, 0},
};
inline const s_MemPortStrFldDef kEntryFields[] = {
    {1, KQT_PS_STRUCT, 0, 0, kEntry, offsetof(Entry, pNext), 0, 1, 0},
    {2, KQT_PS_INT16, 1, 2, 0, offsetof(Entry, Number), 0, 1, 0},
    {3, KQT_PS_BYTES, 1, 2, 0, offsetof(Entry, Kind), 0, 1, 0},
    {4, KQT_PS_TEXT, 1, 0, 0, offsetof(Entry, pName), 0, 1, 0},
    {5, KQT_PS_TEXT, 0, 0, 0, offsetof(Entry, pNote), 0, 1, 0},
    {12, KQT_PS_STRUCT, 0, 0, kInfo, offsetof(Entry, pInfo), 0, 1, 0},
    {20, KQT_PS_INT32, 0, 4, 0, offsetof(Entry, Local), 0, 1, 1},
};
inline const s_MemPortStrFldDef kInfoFields[] = {
    {1, KQT_PS_INT32, 0, 4, 0, offsetof(Info, Flags), 0, 1, 0},
    {2, KQT_PS_CHARS, 1, 4, 0, offsetof(Info, Tag), 0, 1, 0},
    {3, KQT_PS_TEXT, 0, 0, 0, offsetof(Info, pText), 0, 1, 0},
    {4, KQT_PS_STRUCT, 0, 0, kHead, offsetof(Info, pOwner), 0, 1, 0},
};
inline const s_MemPortStrStructDef kTable[] = {
    {kHead, sizeof(Head), -1, 5, kHeadFields, 0},
    {kEntry, sizeof(Entry), -1, 7, kEntryFields, 0},
    {kInfo, sizeof(Info), -1, 4, kInfoFields, 0},
    {0, 0, 0, 0, nullptr, 0},
};

}  // namespace fuzzdefs
