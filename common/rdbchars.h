// rdbchars.h - character columns whose values come in UTF-8 (those of an
// ODBC data source): a column of Len characters takes up to four bytes a
// character, so its field in a record is sized in bytes, and its values are
// held to its characters by counting their code points.
#pragma once

#include "rdbvec.h"

#include <cstddef>
#include <cstdint>

// The most bytes a UTF-8 character takes.
constexpr int32_t kRdbCharBytes = 4;
// The most characters a field sized in bytes holds (its 16-bit length and
// terminator within 32767 bytes).
constexpr int32_t kRdbMaxCountedChars = 8191;

// The character types whose values end where their bytes end (a fixed CHAR
// is padded to its length in bytes, and no ODBC column is one).
inline bool RdbIsCharType(uint8_t type)
{
    return type == RDB_DT_CHARZ || type == RDB_DT_VARCHAR || type == RDB_DT_VARCHARZ;
}

// A character column of `Len` characters described by its field in bytes:
// Len becomes the bytes of its characters (those past the most a field
// holds are not counted, so longer values are refused rather than cut) and
// the column is marked CharCounted. Nothing else changes.
inline void RdbCountChars(RDB_ColDef* d)
{
    if (!RdbIsCharType(d->DataType) || d->CharCounted || d->Len <= 0)
        return;
    const int32_t chars = d->Len < kRdbMaxCountedChars ? d->Len : kRdbMaxCountedChars;
    d->Len = chars * kRdbCharBytes;
    d->CharCounted = 1;
}

// The characters a column holds: its declared count for a CharCounted one,
// else its length.
inline int32_t RdbCharsOf(const RDB_ColDef& d)
{
    return d.CharCounted ? d.Len / kRdbCharBytes : d.Len;
}

// The UTF-8 code points of n bytes: every byte but the continuation bytes
// (10xxxxxx) begins one.
inline size_t RdbCodePoints(const char* p, size_t n)
{
    size_t count = 0;
    for (size_t i = 0; i < n; ++i)
        count += (static_cast<unsigned char>(p[i]) & 0xC0) != 0x80;
    return count;
}

// True when a value of n bytes is within its column's characters (always
// for a column not CharCounted, whose bytes are its characters).
inline bool RdbCharsFit(const RDB_ColDef& d, const char* p, size_t n)
{
    return !d.CharCounted || RdbCodePoints(p, n) <= static_cast<size_t>(RdbCharsOf(d));
}
