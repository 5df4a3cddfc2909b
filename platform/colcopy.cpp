// colcopy - column services: copies of columns between rows and compares of
// columns of two rows, compiled once and run per row.
#include "colint.h"
#include "dmlvec.h"
#include "rdbfld.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include <strings.h>

namespace {

bool IsVar(RdbFieldKind k)
{
    return k == RFK_VAR_TEXT || k == RFK_VAR_BIN;
}

bool SameShape(const RDB_ColDef& a, const RDB_ColDef& b)
{
    return a.DataType == b.DataType && a.Nullable == b.Nullable && a.Len == b.Len;
}

}  // namespace

// Same columns copy as bytes (indicator and field together); a variable
// value into a longer column of its type copies by its length.
int16_t ColCopyCompile(s_COLCopyList* list)
{
    if (!list || list->NumCols < 0)
        return ENVERR_BAD_PARM;
    for (int16_t i = 0; i < list->NumCols; ++i) {
        s_COLCopyEntry& e = list->Col[i];
        RdbFieldShape ss, ds;
        if (!RdbFieldShapeOf(e.Src, &ss) || !RdbFieldShapeOf(e.Dst, &ds) || e.SrcOffset < 0 || e.DstOffset < 0 ||
            (e.Src.Nullable && e.SrcOffset < 2) || (e.Dst.Nullable && e.DstOffset < 2))
            return ENVERR_BAD_PARM;
        e.SkipCopy = 0;
        if (SameShape(e.Src, e.Dst)) {
            e.MoveType = 1;
            int32_t ind = e.Src.Nullable ? 2 : 0;
            e.MemcpyLen = static_cast<int32_t>(ss.size) + ind;
            e.MemcpySrcOffset = e.SrcOffset - ind;
            e.MemcpyDstOffset = e.DstOffset - ind;
        } else if (e.Src.DataType == e.Dst.DataType && IsVar(RdbFieldKindOf(e.Src)) && e.Dst.Len >= e.Src.Len &&
                   (e.Dst.Nullable || !e.Src.Nullable)) {
            e.MoveType = 2;
            e.MemcpyLen = 0;
            e.MemcpySrcOffset = e.SrcOffset;
            e.MemcpyDstOffset = e.DstOffset;
        } else {
            return COL_CANNOT_COPY;
        }
    }
    return 0;
}

int16_t ColCopyExec(const s_COLCopyList* list, const void* srcRow, void* dstRow)
{
    if (!list || !srcRow || !dstRow)
        return ENVERR_BAD_PARM;
    const char* src = static_cast<const char*>(srcRow);
    char* dst = static_cast<char*>(dstRow);
    for (int16_t i = 0; i < list->NumCols; ++i) {
        const s_COLCopyEntry& e = list->Col[i];
        if (e.SkipCopy)
            continue;
        if (e.MoveType == 1) {
            std::memmove(dst + e.MemcpyDstOffset, src + e.MemcpySrcOffset, e.MemcpyLen);
            continue;
        }
        if (e.MoveType != 2)
            return ENVERR_BAD_PARM;
        int16_t l;
        std::memcpy(&l, src + e.SrcOffset, 2);
        if (l < 0 || l > e.Src.Len)
            return COL_VALUE_TOO_LONG;
        int16_t ind = 0;
        if (e.Src.Nullable)
            std::memcpy(&ind, src + e.SrcOffset - 2, 2);
        if (e.Dst.Nullable)
            std::memcpy(dst + e.DstOffset - 2, &ind, 2);
        std::memmove(dst + e.DstOffset, src + e.SrcOffset, 2 + static_cast<size_t>(l));
    }
    return 0;
}

// ---- compares ----------------------------------------------------------------

namespace {

// The compiled compare: this head and the entries, in one block.
struct Compiled {
    char Id[8];
    int16_t NumCols;
    s_COLCmprList Opts;   // options only (its one entry unused)
};

std::string Trimmed(std::string s, char pad)
{
    s.erase(s.find_last_not_of(pad) + 1);
    return s;
}

bool LobEqual(const char* a, const char* b)
{
    const s_RDB_LOB_Handle *ha, *hb;
    std::memcpy(&ha, a, sizeof ha);
    std::memcpy(&hb, b, sizeof hb);
    if (!ha || !hb)
        return ha == hb;
    return ha->Len == hb->Len && (ha->Len == 0 || std::memcmp(ha->pData, hb->pData, ha->Len) == 0);
}

bool NearlyEqual(double a, double b, double rel)
{
    if (a == b)
        return true;
    return std::fabs(a - b) <= rel * std::fmax(std::fabs(a), std::fabs(b));
}

// A time or time stamp without its fraction of a second.
std::string NoFraction(const char* p, size_t n)
{
    std::string s(p, strnlen(p, n));
    size_t dot = s.find('.', s.size() > 10 ? 10 : 0);
    return dot == std::string::npos ? s : s.substr(0, dot);
}

// The bytes of a text or binary value.
std::string Bytes(const RDB_ColDef& c, const char* p, RdbFieldShape shape)
{
    switch (RdbFieldKindOf(c)) {
    case RFK_VAR_TEXT:
    case RFK_VAR_BIN: {
        int16_t l;
        std::memcpy(&l, p, 2);
        l = l < 0 ? 0 : l > c.Len ? static_cast<int16_t>(c.Len) : l;
        return std::string(p + 2, l);
    }
    case RFK_TEXTZ: return std::string(p, strnlen(p, shape.size));
    default: return std::string(p, c.Len);
    }
}

bool ValuesEqual(const s_COLCmprList& o, const RDB_ColDef& c, const char* a, const char* b)
{
    RdbFieldShape shape;
    RdbFieldShapeOf(c, &shape);
    RdbFieldKind k = RdbFieldKindOf(c);
    switch (c.DataType) {
    // A floating value is the same only in every bit (-0 is not 0, a NaN
    // is the same NaN): a change past the 15th digit is a change.
    case RDB_DT_REAL: {
        float x, y;
        std::memcpy(&x, a, 4);
        std::memcpy(&y, b, 4);
        return o.FuzzyFloatCmpr ? NearlyEqual(x, y, 1e-6) : std::memcmp(a, b, 4) == 0;
    }
    case RDB_DT_DOUBLE: {
        double x, y;
        std::memcpy(&x, a, 8);
        std::memcpy(&y, b, 8);
        return o.FuzzyFloatCmpr ? NearlyEqual(x, y, 1e-12) : std::memcmp(a, b, 8) == 0;
    }
    case RDB_DT_DECIMALF:
    case RDB_DT_DECIMAL:
    case RDB_DT_FLOATNUM:
    case RDB_DT_NUMBER:
    case RDB_DT_NUMERIC:
        // The same number in other forms ("1.5", "1.50") is equal; any
        // other digit differs, however far from the point.
        return RdbSameDecimal(std::string_view(a, strnlen(a, shape.size)), std::string_view(b, strnlen(b, shape.size)));
    case RDB_DT_TIME:
    case RDB_DT_TIMESTAMP:
    case RDB_DT_DATETIME:
        if (o.IgnoreTimeFrac)
            return NoFraction(a, shape.size) == NoFraction(b, shape.size);
        return Bytes(c, a, shape) == Bytes(c, b, shape);
    case RDB_DT_CLOB:
    case RDB_DT_BLOB: return LobEqual(a, b);
    default: break;
    }
    if (k == RFK_FIXED_TEXT || k == RFK_VAR_TEXT || k == RFK_TEXTZ) {
        std::string x = Bytes(c, a, shape), y = Bytes(c, b, shape);
        if (k == RFK_FIXED_TEXT || o.PadVarChars) {
            x = Trimmed(x, ' ');
            y = Trimmed(y, ' ');
        }
        return o.CaseInsensitive ? x.size() == y.size() && strncasecmp(x.data(), y.data(), x.size()) == 0 : x == y;
    }
    if (k == RFK_VAR_BIN) {
        std::string x = Bytes(c, a, shape), y = Bytes(c, b, shape);
        if (o.PadVarBins) {
            x = Trimmed(x, static_cast<char>(o.BinPadChar));
            y = Trimmed(y, static_cast<char>(o.BinPadChar));
        }
        return x == y;
    }
    return std::memcmp(a, b, shape.size) == 0;
}

}  // namespace

int16_t ColCmprCompile(const s_COLCmprList* list, void** compiled, int32_t* len)
{
    if (!list || !compiled || !len || list->NumCols < 0)
        return ENVERR_BAD_PARM;
    *compiled = nullptr;
    *len = 0;
    for (int16_t i = 0; i < list->NumCols; ++i) {
        const s_COLCmprEntry& e = list->Col[i];
        RdbFieldShape shape;
        if (!RdbFieldShapeOf(e.ColDef, &shape) || e.Offset1 < (e.ColDef.Nullable ? 2 : 0) ||
            e.Offset2 < (e.ColDef.Nullable ? 2 : 0))
            return ENVERR_BAD_PARM;
    }
    size_t n = sizeof(Compiled) + static_cast<size_t>(list->NumCols) * sizeof(s_COLCmprEntry);
    auto* c = static_cast<Compiled*>(std::calloc(1, n));
    if (!c)
        return ENVERR_NO_STORAGE;
    std::memcpy(c->Id, "COLCMPR1", 8);
    c->NumCols = list->NumCols;
    c->Opts = *list;
    c->Opts.NumCols = 0;
    std::memcpy(reinterpret_cast<char*>(c) + sizeof(Compiled), list->Col,
                static_cast<size_t>(list->NumCols) * sizeof(s_COLCmprEntry));
    *compiled = c;
    *len = static_cast<int32_t>(n);
    return 0;
}

int16_t ColCmprExec(const void* compiled, const void* row1, const void* row2)
{
    auto* c = static_cast<const Compiled*>(compiled);
    if (!c || !row1 || !row2 || std::memcmp(c->Id, "COLCMPR1", 8) != 0)
        return -1;
    s_COLCmprEntry e;
    const char* base = reinterpret_cast<const char*>(c) + sizeof(Compiled);
    const char* r1 = static_cast<const char*>(row1);
    const char* r2 = static_cast<const char*>(row2);
    int16_t differ = 0;
    for (int16_t i = 0; i < c->NumCols; ++i) {
        std::memcpy(&e, base + i * sizeof e, sizeof e);
        bool same;
        int16_t i1 = 0, i2 = 0;
        if (e.ColDef.Nullable) {
            std::memcpy(&i1, r1 + e.Offset1 - 2, 2);
            std::memcpy(&i2, r2 + e.Offset2 - 2, 2);
        }
        if (i1 < 0 || i2 < 0)
            same = (i1 < 0) == (i2 < 0);
        else
            same = ValuesEqual(c->Opts, e.ColDef, r1 + e.Offset1, r2 + e.Offset2);
        if (e.pDiffFlag)
            *e.pDiffFlag = !same;
        if (!same)
            differ = 1;
    }
    return differ;
}
