// kqterr - the error area helpers.
#include "kqterr.h"

#include <cstdio>
#include <cstring>

// Every entry of a component clears the area, twice or more a block of
// file I/O: cleared in pieces, which compile to plain vector stores. Cleared
// whole, the compiler chose a string instruction whose start-up cost more
// than clearing the 540 bytes (the empty statement keeps the pieces apart).
void KqtErrClear(ERR_ExtErr* e)
{
    constexpr size_t kPiece = 64;
    char* p = reinterpret_cast<char*>(e);
    size_t at = 0;
    for (; at + kPiece <= sizeof *e; at += kPiece) {
        std::memset(p + at, 0, kPiece);
        asm volatile("" ::: "memory");
    }
    std::memset(p + at, 0, sizeof *e - at);
}

void KqtSetToken(char* token, const char* text)
{
    std::snprintf(token, KQT_TOKEN_LEN, "%s", text ? text : "");
}

static void MoveLevel(int32_t& toCode, char* toTok, int32_t fromCode, const char* fromTok)
{
    toCode = fromCode;
    std::memcpy(toTok, fromTok, KQT_TOKEN_LEN);
}

void KqtErrShift(ERR_ExtErr* e, int depth)
{
    if (depth >= 3)
        MoveLevel(e->IntCode, e->Token4, e->AncCode, e->Token3);
    if (depth >= 2)
        MoveLevel(e->AncCode, e->Token3, e->AuxCode, e->Token2);
    if (depth >= 1)
        MoveLevel(e->AuxCode, e->Token2, e->ExtCode, e->Token1);
}

void KqtErrPush(ERR_ExtErr* e, int depth, int32_t code, const char* insert)
{
    KqtErrShift(e, depth);
    e->ExtCode = code;
    KqtSetToken(e->Token1, insert);
}
