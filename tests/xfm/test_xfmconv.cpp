// A floating source value converted into decimal destination columns: the
// text written, the decimal that reads back as the same double (never
// rounded at the scale), and the values a column of that precision and
// scale cannot hold refused; values a target
// product cannot hold as they are refused with the reason.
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

// A double's fewest digits that read back as it, written without an
// exponent: what a free decimal receives of a REAL, and what extract keeps
// of a REAL held in a decimal column.
TEST(XfmConv, FewestDigitsOfADouble)
{
    const struct {
        double value;
        bool single;
        const char* text;
    } cases[] = {
        {1e30, false, "1000000000000000000000000000000"},   // exactly 1000000000000000019884624838656
        {-1e30, false, "-1000000000000000000000000000000"},
        {9.223372036854776e18, false, "9223372036854775808"},   // shortest without an exponent: exact
        {9007199254740993.0, false, "9007199254740992"},
        {1e22, false, "10000000000000000000000"},   // "1e+22", the point moved
        {123456789012345678901.0, false, "123456789012345683968"},
        {12345678901234568.0, false, "12345678901234568"},
        {0.1, false, "0.1"},
        {0.1f, true, "0.1"},
        {1e-5, false, "0.00001"},
        {12345.6789, false, "12345.6789"},
        {-0.0, false, "0"},
        {std::numeric_limits<double>::infinity(), false, "inf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(xfm::FewestFixed(c.value, c.single), c.text) << c.value;
}

TEST(XfmConv, FloatingIntoDecimal)
{
    const double inf = std::numeric_limits<double>::infinity();
    const DecCase cases[] = {
        {1234567890.12, 12, 2, "1234567890.12"},
        {-9999999999.99, 12, 2, "-9999999999.99"},
        {0, 12, 2, "0"},
        {-0.0, 12, 2, "0"},                  // no negative zero
        {0.05, 12, 2, "0.05"},
        {0.1 + 0.2, 30, 17, "0.30000000000000004"},   // every digit that tells the double
        {0.1 + 0.2, 12, 2, "REFUSED"},       // never rounded at the scale
        {-0.001, 12, 2, "REFUSED"},
        {1.005, 12, 2, "REFUSED"},
        {-2.675, 12, 2, "REFUSED"},
        {9.995, 3, 2, "REFUSED"},
        {0.5, 5, 0, "REFUSED"},
        {123.4, 5, 0, "REFUSED"},
        {123.0, 5, 0, "123"},
        {99999.5, 5, 0, "REFUSED"},
        {12345678901.5, 12, 2, "REFUSED"},
        {-99999999999, 12, 2, "REFUSED"},
        {0.123, 3, 3, "0.123"},
        {1.5, 3, 3, "REFUSED"},
        {1e-300, 12, 2, "REFUSED"},
        {1.5e15, 20, 2, "1500000000000000"},
        {9223372036854775808.0, 38, 0, "9223372036854775808"},   // 2^63: the same number
        {9007199254740992.0, 16, 0, "9007199254740992"},
        {2.5, 0, 0, "2.5"},                  // precision unknown: the digits as they are
        {-1e-5, 0, 0, "-0.00001"},
        {1e30, 0, 0, "1000000000000000000000000000000"},   // its shortest digits, the same double
        {1e300, 0, 0, "1e+300"},             // past a free decimal's 40 characters
        {inf, 12, 2, "REFUSED"},
        {-inf, 12, 2, "REFUSED"},
        {std::nan(""), 12, 2, "REFUSED"},
    };
    for (const DecCase& c : cases)
        EXPECT_EQ(Convert(c.value, c.precision, c.scale), c.text)
            << c.value << " into DECIMAL(" << c.precision << "," << c.scale << ")";
}

// A column's type as the file or the table declares it.
struct ColType {
    uint8_t type;
    int32_t len;
    int16_t precision = 0, scale = 0;
};

// One value of a column of type `from` (its field's bytes) converted into
// one of type `to` for a target product: "" when it converts, else why it
// is refused ("REFUSED" when the conversion itself gives no reason).
std::string Conversion(const ColType& from, const ColType& to, const std::string& field, char target,
                       std::string* converted = nullptr)
{
    xfm::Table src;
    src.Cols.push_back({});
    src.Cols[0].Name = "v";
    src.Cols[0].Type = from.type;
    src.Cols[0].Len = from.len;
    src.Cols[0].Precision = static_cast<uint8_t>(from.precision);
    src.Cols[0].Scale = static_cast<uint8_t>(from.scale);
    int bad = -1;
    EXPECT_TRUE(xfm::LayOut(&src, &bad));
    sXFCol dst{};
    dst.pName = "v";
    dst.Type = to.type;
    dst.Len = to.len;
    dst.Precision = to.precision;
    dst.Scale = to.scale;
    xfm::TableConv tc;
    int16_t code = 0;
    std::string why;
    EXPECT_TRUE(xfm::CompileConv(src, &dst, 1, &tc, &bad, &code, &why)) << why;
    tc.target = target;
    xfm::Row row;
    row.Image.assign(static_cast<size_t>(src.RowLen), 0);
    std::memcpy(row.Image.data() + src.Cols[0].Offset, field.data(), field.size());
    std::vector<uint8_t> out, present;
    std::deque<std::string> lobs;
    std::vector<s_RDB_LOB_Handle> handles;
    if (xfm::ConvertRow(src, tc, row, &out, &present, &lobs, &handles, &bad, &why)) {
        if (converted)
            *converted = reinterpret_cast<const char*>(out.data() + tc.cols[0].dstOff);
        return "";
    }
    return why.empty() ? "REFUSED" : why;
}

// The same into the same type (a decimal of precision 30 and scale 4).
std::string Refusal(uint8_t type, int32_t len, const std::string& field, char target)
{
    const bool dec = type == RDB_DT_DECIMAL;
    const ColType t{type, len, static_cast<int16_t>(dec ? 30 : 0), static_cast<int16_t>(dec ? 4 : 0)};
    return Conversion(t, t, field, target);
}

std::string DoubleField(double v) { return std::string(reinterpret_cast<const char*>(&v), sizeof v); }
std::string VarField(const std::string& v)
{
    const int16_t n = static_cast<int16_t>(v.size());
    return std::string(reinterpret_cast<const char*>(&n), 2) + v;
}

// What a target cannot hold as it is is refused, said why; the same value
// for another product (or one not known) converts. A decimal goes to SQLite
// when its double is the same number: trailing zeros, an integer within 64
// bits and 17 significant digits are kept, a digit past those is not.
TEST(XfmConv, ValuesTheTargetCannotHoldAreRefused)
{
    const std::string nan = "the value of column v is NaN, which SQLite cannot hold (it stores NULL)";
    const struct {
        uint8_t type;
        int32_t len;
        std::string field;
        char target;
        std::string refused;
    } cases[] = {
        {RDB_DT_VARCHAR, 8, VarField(std::string("ab\0cd", 5)), 'P',
         "the value of column v holds a NUL byte (byte 3), which PostgreSQL text cannot hold"},
        {RDB_DT_VARCHAR, 8, VarField(std::string("ab\0cd", 5)), 'L', ""},
        {RDB_DT_VARCHAR, 8, VarField("abcd"), 'P', ""},
        {RDB_DT_DOUBLE, 8, DoubleField(std::nan("")), 'L', nan},
        {RDB_DT_DOUBLE, 8, DoubleField(std::nan("")), 'P', ""},
        {RDB_DT_DOUBLE, 8, DoubleField(std::nan("")), 0, ""},
        {RDB_DT_DOUBLE, 8, DoubleField(-0.0), 'L', "the value of column v is -0, which SQLite cannot hold (it stores 0)"},
        {RDB_DT_DOUBLE, 8, DoubleField(0.0), 'L', ""},
        {RDB_DT_DOUBLE, 8, DoubleField(-std::numeric_limits<double>::infinity()), 'L', ""},
        {RDB_DT_DECIMAL, 32, "99999999999999.9800", 'L', ""},
        {RDB_DT_DECIMAL, 32, "1.10", 'L', ""},
        {RDB_DT_DECIMAL, 32, "-0.0001", 'L', ""},
        {RDB_DT_DECIMAL, 32, "15e-1", 'L', ""},
        {RDB_DT_DECIMAL, 32, "-9223372036854775808", 'L', ""},
        {RDB_DT_DECIMAL, 32, "12345678901234567", 'L', ""},
        {RDB_DT_DECIMAL, 32, "12345678901234567.0", 'L',
         "the value of column v is 12345678901234567.0, which SQLite cannot hold (it stores 12345678901234568)"},
        {RDB_DT_DECIMAL, 32, "-99999999999999.9999", 'L',
         "the value of column v is -99999999999999.9999, which SQLite cannot hold (it stores -1e+14)"},
        {RDB_DT_DECIMAL, 32, "-99999999999999.9999", 'P', ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Refusal(c.type, c.len, c.field, c.target), c.refused)
            << "type " << int(c.type) << " for " << (c.target ? c.target : '0');
}

std::string BigintField(int64_t v) { return std::string(reinterpret_cast<const char*>(&v), sizeof v); }

// A value of one type into a column of another that would not keep it as
// the same number is refused, said why, for every product: an integer or
// decimal a float would round, a double a REAL would round, a float that is
// no integer into an integer, a decimal past a column's precision or (but
// into SQLite) its scale, a time stamp past the digits of a second a
// PostgreSQL column keeps. What each keeps whole converts.
TEST(XfmConv, NumbersAColumnWouldChangeAreRefused)
{
    const ColType big{RDB_DT_BIGINT, 8}, dbl{RDB_DT_DOUBLE, 8}, real{RDB_DT_REAL, 4}, free{RDB_DT_DECIMAL, 40},
        dec10_2{RDB_DT_DECIMAL, 12, 10, 2}, dec30_4{RDB_DT_DECIMAL, 32, 30, 4};
    // A PostgreSQL timestamp's size: 19, and 1 more for the point and each digit of a second.
    const ColType ts6{RDB_DT_TIMESTAMP, 16, 26}, ts3{RDB_DT_TIMESTAMP, 16, 23}, ts0{RDB_DT_TIMESTAMP, 16, 19};
    const std::string v = "the value of column v is ";
    const struct {
        ColType from, to;
        std::string field;
        char target;
        std::string refused;
    } cases[] = {
        {big, dbl, BigintField(9007199254740993), 'P', v + "9007199254740993, which DOUBLE cannot hold (it would be 9007199254740992)"},
        {big, dbl, BigintField(9007199254740992), 'P', ""},
        {big, dbl, BigintField(INT64_MAX), 'L', v + "9223372036854775807, which DOUBLE cannot hold (it would be 9223372036854775808)"},
        {big, dbl, BigintField(INT64_MIN), 'L', ""},
        {big, real, BigintField(16777217), 'P', v + "16777217, which REAL cannot hold (it would be 16777216)"},
        {big, real, BigintField(16777216), 'P', ""},
        {dbl, real, DoubleField(16777217), 'P', v + "16777217, which REAL cannot hold (it would be 16777216)"},
        {dbl, real, DoubleField(0.1), 'P', v + "0.1, which REAL cannot hold (it would be 0.1)"},
        {dbl, real, DoubleField(0.5), 'P', ""},
        {free, dbl, "-99999999999999.9999", 'P', v + "-99999999999999.9999, which DOUBLE cannot hold (it would be -1e+14)"},
        {free, dbl, "0.1", 'P', ""},
        {free, dbl, "9223372036854776000", 'P', ""},   // the fewest digits of 2^63
        {free, dbl, "9223372036854775808", 'P', ""},   // its exact digits
        {free, dbl, "1e-400", 'P', v + "1e-400, which DOUBLE cannot hold (it would be 0)"},
        {free, real, "16777217", 'P', v + "16777217, which REAL cannot hold (it would be 16777216)"},
        {free, real, "0.1", 'L', ""},
        {dec30_4, dec10_2, "1.2345", 'P', v + "1.2345, which DECIMAL(10,2) cannot hold (more than 2 digits after the point)"},
        {dec30_4, dec10_2, "1.2300", 'P', ""},
        {dec30_4, dec10_2, "1.2345", 'L', ""},   // SQLite keeps what it is given
        {free, dec10_2, "0.001", 'P', v + "0.001, which DECIMAL(10,2) cannot hold (more than 2 digits after the point)"},
        {free, dec10_2, "123456789", 'L', v + "123456789, which DECIMAL(10,2) cannot hold (more than 8 digits before the point)"},
        {big, dec10_2, BigintField(99999999), 'P', ""},
        {big, dec10_2, BigintField(100000000), 'P', v + "100000000, which DECIMAL(10,2) cannot hold (more than 8 digits before the point)"},
        {dbl, big, DoubleField(3), 'P', ""},
        {dbl, big, DoubleField(2.5), 'P', "REFUSED"},
        {dbl, big, DoubleField(-0.0), 'P', v + "-0, which BIGINT cannot hold (it would be 0)"},
        {dbl, free, DoubleField(-0.0), 'P', v + "-0, which DECIMAL cannot hold (it would be 0)"},
        {dbl, free, DoubleField(-0.0), 'L', v + "-0, which DECIMAL cannot hold (it would be 0)"},
        {dbl, big, DoubleField(9223372036854775808.0), 'P', "REFUSED"},
        {dbl, big, DoubleField(-9223372036854775808.0), 'P', ""},
        {dbl, free, DoubleField(12345678901234568.0), 'P', ""},
        {dbl, free, DoubleField(1e-300), 'L', ""},   // with its exponent, too long without
        {ts6, ts0, "2024-03-30 03:04:05.678901", 'P',
         v + "2024-03-30 03:04:05.678901, which the column cannot hold (more than 0 digits of a second)"},
        {ts6, ts3, "2024-03-30 03:04:05.6789", 'P',
         v + "2024-03-30 03:04:05.6789, which the column cannot hold (more than 3 digits of a second)"},
        {ts6, ts3, "2024-03-30 03:04:05.678000", 'P', ""},
        {ts6, ts0, "2024-03-30 03:04:05", 'P', ""},
        {ts6, ts0, "2024-03-30 03:04:05.5", 'L', ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Conversion(c.from, c.to, c.field, c.target), c.refused)
            << "type " << int(c.from.type) << " into " << int(c.to.type) << " for " << c.target << ": " << c.refused;
}

std::string Padded(const std::string& v, size_t n) { return v + std::string(n - v.size(), ' '); }

// Types that convert where each value does: a time stamp into a date (at
// midnight exactly), a date into a time stamp, a boolean's text into a BIT
// and a BIT into a text, a fixed text into a shorter one (its padding
// dropped, blanks or the zeros after them). What does not fit is its row's
// error.
TEST(XfmConv, TypesConvertWhereTheValueDoes)
{
    const ColType ts{RDB_DT_TIMESTAMP, 16, 26}, date{RDB_DT_DATE, 6}, bit{RDB_DT_BIT, 1}, text5{RDB_DT_VARCHAR, 5},
        char40{RDB_DT_CHAR, 40}, charz40{RDB_DT_CHARZ, 40},
        char3{RDB_DT_CHAR, 3}, text3{RDB_DT_VARCHAR, 3};
    const struct {
        ColType from, to;
        std::string field;
        std::string result;   // "" converts
    } cases[] = {
        {ts, date, "2024-01-02 00:00:00", ""},
        {ts, date, "2024-01-02T00:00:00.000", ""},
        {ts, date, "2024-01-02 00:00:00.5", "REFUSED"},
        {ts, date, "2024-01-02 10:00:00", "REFUSED"},
        {ts, date, "2024-01-02 00:00:00+05", "REFUSED"},
        {date, ts, "2024-01-02", ""},
        {text5, bit, VarField("true"), ""},
        {text5, bit, VarField("0"), ""},
        {text5, bit, VarField("F"), ""},
        {text5, bit, VarField("yes"), "REFUSED"},
        {bit, text5, std::string(1, '\1'), ""},
        {bit, text5, std::string(1, '\2'), "REFUSED"},   // a bit of 2 is no boolean: never made 1
        {char40, char3, Padded("ab", 40), ""},
        {char40, char3, Padded("abcd", 40), "REFUSED"},
        {char40, text5, Padded("abc", 40), ""},
        {char40, char3, Padded("ab", 10) + std::string(30, '\0'), ""},
        {char40, text3, Padded("ab", 10) + std::string(30, '\0'), ""},
        {charz40, char3, Padded("ab", 10), ""},
        {charz40, text3, Padded("abc", 10), ""},
        {charz40, text3, Padded("abcd", 10), "REFUSED"},
    };
    for (const auto& c : cases)
        for (char target : {'P', 'L'})
            EXPECT_EQ(Conversion(c.from, c.to, c.field, target), c.result)
                << "type " << int(c.from.type) << " into " << int(c.to.type) << " for " << target << ": " << c.field;
}

// A time stamp written with T or a zone (as SQLite's date and time
// functions take them) enters a product other than SQLite as the UTC time
// it names, to the digit of a second it gives, and SQLite as it is; one
// whose UTC time falls outside years 1 to 9999 is refused there.
TEST(XfmConv, TimeStampsEnterOtherProductsAtTheirUtcTime)
{
    const ColType ts{RDB_DT_TIMESTAMP, 16, 26};
    const std::string v = "the value of column v is ";
    const struct {
        std::string field, pg;
    } cases[] = {
        {"2024-01-01 10:00:00", "2024-01-01 10:00:00"},
        {"2024-01-01T10:00:00", "2024-01-01 10:00:00"},
        {"2024-01-01T10:00:00.123456", "2024-01-01 10:00:00.123456"},
        {"2024-01-01T10:00:00.123Z", "2024-01-01 10:00:00.123"},
        {"2024-01-01 10:00:00+05:45", "2024-01-01 04:15:00"},
        {"2024-01-01 10:00:00-0330", "2024-01-01 13:30:00"},
        {"2024-03-01 01:00:00.5+02", "2024-02-29 23:00:00.5"},
        {"2024-12-31T23:30:00-01:00", "2025-01-01 00:30:00"},
        {"2024-01-01 24:00:00+01:00", "2024-01-01 23:00:00"},
        {"2024-01-01", "2024-01-01"},
        {"0001-01-01 00:30:00+01:00", v + "0001-01-01 00:30:00+01:00, which falls outside the years 1 to 9999 in UTC"},
        {"9999-12-31 23:30:00-01:00", v + "9999-12-31 23:30:00-01:00, which falls outside the years 1 to 9999 in UTC"},
    };
    for (const auto& c : cases) {
        std::string pg, lite;
        const std::string why = Conversion(ts, ts, c.field, 'P', &pg);
        EXPECT_EQ(why.empty() ? pg : why, c.pg) << c.field;
        EXPECT_EQ(Conversion(ts, ts, c.field, 'L', &lite), "") << c.field;
        EXPECT_EQ(lite, c.field);
    }
}

}  // namespace
