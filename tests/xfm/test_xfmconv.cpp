// A floating source value converted into decimal destination columns: the
// text written, rounded at the scale from the digits a double holds, and the
// values a column of that precision cannot hold refused.
#include "xfmconv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

struct DecCase {
    double value;
    int16_t precision, scale;
    const char* text;   // nullptr: refused
};

// The destination text of `value` through a DOUBLE source column, or "REFUSED".
std::string Convert(double value, int16_t precision, int16_t scale)
{
    xfm::Table src;
    src.Cols.push_back({});
    src.Cols[0].Name = "amount";
    src.Cols[0].Type = RDB_DT_DOUBLE;
    src.Cols[0].Len = 8;
    int bad = -1;
    EXPECT_TRUE(xfm::LayOut(&src, &bad));
    sXFCol dst{};
    dst.pName = "amount";
    dst.Type = RDB_DT_DECIMAL;
    dst.Len = precision > 0 ? precision + 2 : 40;
    dst.Precision = precision;
    dst.Scale = scale;
    xfm::TableConv tc;
    int16_t code = 0;
    std::string why;
    EXPECT_TRUE(xfm::CompileConv(src, &dst, 1, &tc, &bad, &code, &why)) << why;
    xfm::Row row;
    row.Image.assign(static_cast<size_t>(src.RowLen), 0);
    std::memcpy(row.Image.data() + src.Cols[0].Offset, &value, sizeof value);
    std::vector<uint8_t> out, present;
    std::deque<std::string> lobs;
    std::vector<s_RDB_LOB_Handle> handles;
    if (!xfm::ConvertRow(src, tc, row, &out, &present, &lobs, &handles, &bad))
        return "REFUSED";
    return reinterpret_cast<const char*>(out.data() + tc.cols[0].dstOff);
}

TEST(XfmConv, FloatingIntoDecimal)
{
    const double inf = std::numeric_limits<double>::infinity();
    const DecCase cases[] = {
        {1234567890.12, 12, 2, "1234567890.12"},
        {-9999999999.99, 12, 2, "-9999999999.99"},
        {0, 12, 2, "0.00"},
        {-0.0, 12, 2, "0.00"},
        {-0.001, 12, 2, "0.00"},            // no negative zero
        {0.05, 12, 2, "0.05"},
        {0.1 + 0.2, 12, 2, "0.30"},          // the binary form's noise dropped
        {1.005, 12, 2, "1.01"},              // rounded from 1.005, not 1.00499...
        {-2.675, 12, 2, "-2.68"},
        {9.995, 3, 2, "REFUSED"},            // rounds up to 10.00: one integer digit too many
        {9.994, 3, 2, "9.99"},
        {0.5, 5, 0, "1"},
        {123.4, 5, 0, "123"},
        {99999.5, 5, 0, "REFUSED"},
        {12345678901.5, 12, 2, "REFUSED"},
        {-99999999999, 12, 2, "REFUSED"},
        {0.123, 3, 3, "0.123"},
        {1.5, 3, 3, "REFUSED"},
        {1e-300, 12, 2, "0.00"},
        {1.5e15, 20, 2, "1500000000000000.00"},
        {2.5, 0, 0, "2.5"},                  // precision unknown: the digits as they are
        {-1e-5, 0, 0, "-0.00001"},
        {inf, 12, 2, "REFUSED"},
        {-inf, 12, 2, "REFUSED"},
        {std::nan(""), 12, 2, "REFUSED"},
    };
    for (const DecCase& c : cases)
        EXPECT_EQ(Convert(c.value, c.precision, c.scale), c.text)
            << c.value << " into DECIMAL(" << c.precision << "," << c.scale << ")";
}

}  // namespace
