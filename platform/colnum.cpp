// colnum - column services for numbers: a sign and magnitude decimal
// (KQT_DSMVAL, as the catalog drivers read an identity's seed and increment)
// as decimal text.
#include "colint.h"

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
