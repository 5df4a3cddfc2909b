// segfuzz.h - what the harnesses of segment files share: the segment hash
// (the CRC-32 register from 0, no final inversion) and the decimal fields
// of headers and trailers, so that a harness can store hashes anew.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

inline uint32_t* FuzzCrcTable()
{
    static uint32_t table[256];
    static bool built = [] {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        return true;
    }();
    (void)built;
    return table;
}

inline uint32_t FuzzHash(const char* p, size_t n)
{
    const uint32_t* crc = FuzzCrcTable();
    uint32_t h = 0;
    for (size_t i = 0; i < n; ++i)
        h = (h >> 8) ^ crc[(h ^ static_cast<uint8_t>(p[i])) & 0xFFu];
    return h;
}

// The decimal number of the field at `off` (`width` bytes).
inline int64_t FuzzField(const std::string& f, size_t off, size_t width)
{
    char text[32] = {};
    std::memcpy(text, f.data() + off, std::min(width, sizeof text - 1));
    return std::strtoll(text, nullptr, 10);
}

// A hash written into the field at `off` as signed decimal.
inline void FuzzPutHash(std::string& f, size_t off, size_t width, uint32_t hash)
{
    char text[16] = {};
    std::snprintf(text, sizeof text, "%d", static_cast<int32_t>(hash));
    std::memset(&f[off], 0, width);
    std::memcpy(&f[off], text, std::min(std::strlen(text), width - 1));
}
