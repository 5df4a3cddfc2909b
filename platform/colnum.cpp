// colnum - column services for numbers: a sign and magnitude decimal
// (KQT_DSMVAL, as the catalog drivers read an identity's seed and increment)
// as decimal text, and a packed decimal moved into decimal text
// (ColMoveCompExec, as the DB2 UDB driver turns identity values into text).
#include "colint.h"

#include <algorithm>
#include <cstring>

int16_t ColSMToStr(const KQT_DSMVAL* val, char* buf, int32_t bufLen)
{
    if (!val || !buf || bufLen < 1)
        return COL_BAD_VALUE;
    if (val->CbId != KQT_DSMVAL_CBID || val->size < 1 || val->size > 16 || val->ndigits < 0 ||
        val->ndigits > val->size || (val->ndigits > 0 && !val->digits) || (val->sign != 1 && val->sign != -1))
        return COL_BAD_VALUE;
    // The magnitude as base-256 digits, most significant first; divided by
    // ten over and over, each remainder is the next decimal digit.
    uint8_t m[16] = {};
    int n = val->ndigits;
    for (int i = 0; i < n; ++i)
        m[i] = val->digits[n - 1 - i];
    char rev[48];
    int len = 0;
    bool zero;
    do {
        unsigned rem = 0;
        zero = true;
        for (int i = 0; i < n; ++i) {
            unsigned cur = (rem << 8) | m[i];
            m[i] = static_cast<uint8_t>(cur / 10);
            rem = cur % 10;
            zero = zero && m[i] == 0;
        }
        rev[len++] = static_cast<char>('0' + rem);
    } while (!zero);
    bool minus = val->sign < 0 && !(len == 1 && rev[0] == '0');
    if (len + (minus ? 1 : 0) + 1 > bufLen)
        return COL_BUFFER_TOO_SHORT;
    char* p = buf;
    if (minus)
        *p++ = '-';
    while (len > 0)
        *p++ = rev[--len];
    *p = '\0';
    return 0;
}

namespace {

// A packed decimal of `len` bytes and `prec` digits as text with `scale`
// digits after the point: '-' for a negative value, no leading zeros.
int16_t PackedToText(const uint8_t* p, int32_t len, int prec, int scale, char* out, size_t room, size_t* n)
{
    if (len < 1 || len > 16 || prec < 1 || prec > 2 * len - 1 || scale < 0 || scale > prec)
        return COL_BAD_VALUE;
    const uint8_t sign = p[len - 1] & 0x0F;
    if (sign < 0x0A)
        return COL_BAD_VALUE;
    char digits[32];
    const int all = 2 * len - 1;   // half bytes before the sign
    for (int i = 0; i < all; ++i) {
        const uint8_t nib = i % 2 ? p[i / 2] & 0x0F : p[i / 2] >> 4;
        if (nib > 9 || (i < all - prec && nib))
            return COL_BAD_VALUE;   // no digit, or a digit beyond the precision
        if (i >= all - prec)
            digits[i - (all - prec)] = static_cast<char>('0' + nib);
    }
    int first = 0;
    while (first < prec - scale - 1 && digits[first] == '0')
        ++first;
    bool zero = true;
    for (int i = first; i < prec; ++i)
        zero = zero && digits[i] == '0';
    const bool minus = (sign == 0x0B || sign == 0x0D) && !zero;
    const size_t need = (minus ? 1 : 0) + static_cast<size_t>(prec - first) + (scale ? 1 : 0);
    if (need + 1 > room)
        return COL_BUFFER_TOO_SHORT;
    size_t at = 0;
    if (minus)
        out[at++] = '-';
    for (int i = first; i < prec; ++i) {
        if (scale && i == prec - scale)
            out[at++] = '.';
        out[at++] = digits[i];
    }
    out[at] = '\0';
    *n = at;
    return 0;
}

}  // namespace

int16_t ColMoveCompExec(const s_COLMoveDef* def, const void* src, void* dst)
{
    if (!def || !src || !dst)
        return COL_BAD_VALUE;
    const RDB_ColDef& s = def->Src;
    const RDB_ColDef& d = def->Dst;
    if (s.DataType != RDB_DT_PACKED || d.DataType != RDB_DT_VARCHARZ || def->NumCharConvMode != 1 || d.Len < 1)
        return COL_CANNOT_COPY;
    char text[40];
    size_t n = 0;
    if (int16_t rc = PackedToText(static_cast<const uint8_t*>(src), s.Len, s.Precision, s.Scale, text,
                                  std::min<size_t>(sizeof text, static_cast<size_t>(d.Len) + 1), &n))
        return rc;
    // 16-bit length, then the text and its terminator.
    auto* out = static_cast<uint8_t*>(dst);
    const auto len = static_cast<int16_t>(n);
    std::memcpy(out, &len, sizeof len);
    std::memcpy(out + sizeof len, text, n + 1);
    return 0;
}
