// prcvals.h - the values of the procedure fixture engine's targets
// (fuzz_prcrows, fuzz_prcengine) as the input encodes them: a kind byte,
// modulo 4: null, an integer of 8 bytes, a floating value of 8 bytes, a text
// of a length byte's characters (cut at the input's end).
#pragma once

#include "vymprocs.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

// The value at data[*at], *at moved past it; at most `size` bytes read.
inline vymprocs::Value FuzzPrcValue(const uint8_t* data, size_t size, size_t* at)
{
    auto take = [&](size_t n) {
        uint64_t v = 0;
        for (size_t i = 0; i < n && *at < size; ++i)
            v = v << 8 | data[(*at)++];
        return v;
    };
    switch (data[(*at)++] % 4) {
    case 0: return std::monostate{};
    case 1: return static_cast<int64_t>(take(8));
    case 2: {
        const uint64_t bits = take(8);
        double d = 0;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    default: {
        const size_t n = std::min<size_t>(take(1), size - *at);
        std::string text(reinterpret_cast<const char*>(data + *at), n);
        *at += n;
        return text;
    }
    }
}
