// xfmconv.h - source rows of an extract file converted into the rows a
// caller lays out (destination columns), column by column.
#pragma once

#include "dmlvec.h"
#include "../rdbfld.h"
#include "xfmfile.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace xfm {

// How one destination column is filled: from source column `src` (-1: the
// file has none, the value is NULL and not present).
struct ColConv {
    int src = -1;
    RDB_ColDef dst{};
    int32_t dstOff = 0;
};

struct TableConv {
    std::vector<ColConv> cols;
    int32_t rowLen = 0;
    // The product the rows go to, as its expression semantics name it ('P'
    // PostgreSQL, 'L' SQLite; 0 not known): values it cannot hold as they
    // are (a NUL byte in a PostgreSQL text, a NaN or -0 in a SQLite REAL)
    // are conversion errors, never changed on the way.
    char target = 0;
};

// Lays the destination columns out and pairs each with its source column;
// false with the column's index and the reason (a code 11500..11528).
bool CompileConv(const Table& src, sXFCol* dcols, int16_t ndcols, TableConv* out, int* badCol, int16_t* code,
                 std::string* why);

// Why a value of `row` does not convert into its destination column: a
// NULL the column takes none of, or the column and both types, the
// destination's in characters.
std::string ConvFailText(const Table& src, const ColConv& cc, const Row& row);

// Converts a row: the destination row, its presence bytes and its LOBs
// (handles point into `lobs`). False with the failing destination column,
// and in *why the reason when the value is one the target cannot hold
// (empty for the others: ConvFailText says why).
bool ConvertRow(const Table& src, const TableConv& tc, const Row& row, std::vector<uint8_t>* dst,
                std::vector<uint8_t>* present, std::deque<std::string>* lobs,
                std::vector<s_RDB_LOB_Handle>* handles, int* badCol, std::string* why = nullptr);

// A double (or, `single`, a float) as decimal text without an exponent, of
// the fewest significant digits that read back as it (RdbFewestFixed): 1e30
// is 1 and 30 zeros, not the 1000000000000000019884624838656 it is exactly;
// an integer whose shortest text has no exponent its exact digits (2^63 is
// 9223372036854775808); a float's 0.1 is 0.1; a zero has no sign; an
// infinity or NaN is "inf", "-inf" or "nan".
inline std::string FewestFixed(double d, bool single)
{
    if (!std::isfinite(d))
        return std::isnan(d) ? "nan" : d > 0 ? "inf" : "-inf";
    return single ? RdbFewestFixed(d == 0 ? 0.0f : static_cast<float>(d)) : RdbFewestFixed(d == 0 ? 0.0 : d);
}

}  // namespace xfm
