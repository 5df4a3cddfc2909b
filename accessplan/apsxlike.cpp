// apsxlike - LIKE matching of key texts: '%' any run of bytes, '_' any one
// byte, the escape character makes the byte after it plain. A zero byte ends
// the string as the end of its length does.
//
// The matcher walks the pattern once and, on a mismatch, lets the last '%'
// absorb one more byte (a later '%' can absorb whatever an earlier one
// could), so a hostile pattern costs at most string x pattern steps.
#include "apsint.h"

#include <cstring>

namespace {

struct Token {
    int Width;        // pattern bytes it takes
    int Kind;         // 0 a byte, 1 '_', 2 '%'
    uint8_t Byte;
};

Token TokenAt(const uint8_t* pat, int32_t j, int32_t m, uint8_t esc)
{
    if (esc && pat[j] == esc)
        return {2, 0, j + 1 < m ? pat[j + 1] : uint8_t{0}};
    if (pat[j] == '%')
        return {1, 2, 0};
    if (pat[j] == '_')
        return {1, 1, 0};
    return {1, 0, pat[j]};
}

// Pattern bytes left from j are '%' only.
bool OnlyPercent(const uint8_t* pat, int32_t j, int32_t m, uint8_t esc)
{
    for (; j < m; ++j)
        if (pat[j] != '%' || (esc && pat[j] == esc))
            return false;
    return true;
}

}  // namespace

bool ApsLikeMatch(const uint8_t* str, int32_t len, const uint8_t* pat, int32_t patLen, uint8_t esc)
{
    const void* end = patLen > 0 ? std::memchr(pat, 0, static_cast<size_t>(patLen)) : nullptr;
    int32_t m = end ? static_cast<int32_t>(static_cast<const uint8_t*>(end) - pat) : (patLen > 0 ? patLen : 0);
    if (m == 0)
        return true;   // an empty pattern matches everything
    // The zero padding of a shorter value is no part of it: '_' and an
    // escaped byte never match it.
    const void* zero = len > 0 ? std::memchr(str, 0, static_cast<size_t>(len)) : nullptr;
    if (zero)
        len = static_cast<int32_t>(static_cast<const uint8_t*>(zero) - str);
    if (len <= 0)
        return OnlyPercent(pat, 0, m, esc);
    int32_t i = 0, j = 0;
    int32_t starI = -1, starJ = -1;   // where the last '%' took over, and the pattern after it
    for (;;) {
        if (j >= m) {
            if (i >= len)
                return true;
        } else {
            Token t = TokenAt(pat, j, m, esc);
            if (t.Kind == 2) {
                while (j < m && TokenAt(pat, j, m, esc).Kind == 2)
                    ++j;
                if (j >= m)
                    return true;
                starI = i;
                starJ = j;
                continue;
            }
            if (i < len && (t.Kind == 1 || t.Byte == str[i])) {
                ++i;
                j += t.Width;
                continue;
            }
        }
        // A mismatch, or pattern used up before the string: the last '%'
        // takes one more byte; with none, or the string used up, no match.
        if (starJ < 0 || starI >= len)
            return false;
        i = ++starI;
        j = starJ;
    }
}

int16_t APS_ApeServ_Like(const uint8_t* str, const uint8_t* pat, int16_t len, uint8_t esc)
{
    if (!str || !pat)
        return 0;
    int32_t m = static_cast<int32_t>(std::strlen(reinterpret_cast<const char*>(pat)));
    return ApsLikeMatch(str, len, pat, m, esc) ? 128 : 0;
}
