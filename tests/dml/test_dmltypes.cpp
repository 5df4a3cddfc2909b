// Every data type the column layout knows, through the DML services and back:
// one statement run row after row with values that shrink, grow, turn NULL
// and empty, inserted and then updated in one commit each, every stored value
// read back and compared byte for byte (SQLite and, with VYM_PG, PostgreSQL).
#include "dmlfix.h"

#include <array>
#include <functional>
#include <cstdio>
#include <optional>
#include <string>

using namespace std::string_literals;

namespace {

using Value = std::optional<std::string>;   // nullopt: NULL
// Each column has one value per row, and index i here is stored under key id i + 1. The update
// test also shifts by two rows modulo this count, so a change here changes which value follows
// which.
constexpr size_t kRows = 6;

// The Informix data type table's own generic codes, which travel as text.
constexpr uint8_t kIfxDecimal = 35, kIfxMoney = 36, kIfxFloatDec = 37, kIfxDate = 50, kIfxDateTime = 51,
                  kIfxIntvlYM = 60, kIfxIntvlDS = 61;

// One column of the test table: how the layout describes it, how each database declares it, and
// the values it takes in turn. Types that have no empty value carry an ordinary one in the fifth
// place, such as 0 for the integers.
struct TypeCase {
    const char* name;
    uint8_t type;
    // For texts and binaries this is the room for the value, and for integers the field's width. A
    // decimal counts its digits plus sign and point: DECIMAL(9,2) needs 11, which "-1234567.89"
    // fills exactly. LOB columns have 0 because their data is reached through a handle.
    int32_t len;
    int8_t prec, scale;
    const char* lite;   // the column's type in each database's DDL
    const char* pg;
    std::array<Value, kRows> rows;   // long, short, NULL, long again, empty, one character
};

// 70003 bytes, more than a 16-bit length can count (65535), and the different ending shows whether
// the last bytes arrived.
const std::string kLongText = std::string(70000, 't') + "end";
// 300003 bytes with another letter and another ending, so that leftovers of the shorter text
// cannot pass for this one.
const std::string kLongerText = std::string(300000, 'u') + "END";
// Builds binary data in which NUL and the bytes above 127 keep coming up. As 7 and 256 share no
// factor, any 256 bytes in a row hold every value once: 0, 7, 14 and so on to 252, then 3 at index
// 37.
std::string EveryByte(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>(i * 7 % 256);
    return s;
}

// What a database keeps exactly is chosen for each type: decimals with every
// digit of their scale, times without trailing zeros, and texts where the
// server has no type of that form.
const TypeCase kTypes[] = {
    {"c_char", RDB_DT_CHAR, 8, 0, 0, "CHAR(8)", "CHAR(8)", {"abcdefgh", "x", {}, "12345678", "", "y"}},
    {"c_charz", RDB_DT_CHARZ, 8, 0, 0, "VARCHAR(8)", "VARCHAR(8)", {"abcdefgh", "x", {}, "12345678", "", "y"}},
    {"c_vchar", RDB_DT_VARCHAR, 16, 0, 0, "VARCHAR(16)", "VARCHAR(16)",
     {"0123456789abcdef", "x", {}, "much longer text", "", "y"}},
    {"c_vcharz", RDB_DT_VARCHARZ, 16, 0, 0, "VARCHAR(16)", "VARCHAR(16)",
     {"0123456789abcdef", "xy", {}, "another long one", "", "z"}},
    {"c_bin", RDB_DT_BINARY, 4, 0, 0, "BINARY(4)", "BYTEA",
     {"\xAA\xBB\xCC\xDD"s, "\x00\x11\x00\x22"s, {}, "\xff\x00\xff\x00"s, "\x00\x00\x00\x00"s, "\x01\x02\x03\x04"s}},
    {"c_vbin", RDB_DT_VARBINARY, 16, 0, 0, "VARBINARY(16)", "BYTEA",
     {"\xAA\xBB\xCC\xDD"s, "\x11"s, {}, "\x22\x22\x22\x22\x22"s, "", "\x33"s}},
    {"c_bit", RDB_DT_BIT, 1, 0, 0, "BIT", "SMALLINT", {"1", "0", {}, "1", "0", "1"}},
    {"c_tiny", RDB_DT_TINYINT, 1, 0, 0, "TINYINT", "SMALLINT", {"-128", "7", {}, "127", "0", "-1"}},
    {"c_small", RDB_DT_SMALLINT, 2, 0, 0, "SMALLINT", "SMALLINT", {"-32768", "5", {}, "32767", "0", "-1"}},
    {"c_int2", RDB_DT_INTEGER, 2, 0, 0, "SMALLINT", "SMALLINT", {"-300", "3", {}, "30000", "0", "-1"}},
    {"c_int", RDB_DT_INTEGER, 4, 0, 0, "INTEGER", "INTEGER", {"-2147483648", "1", {}, "2147483647", "0", "-1"}},
    {"c_int64", RDB_DT_INT64, 8, 0, 0, "BIGINT", "BIGINT",
     {"-9223372036854775808", "2", {}, "9223372036854775807", "0", "-1"}},
    {"c_bigint", RDB_DT_BIGINT, 8, 0, 0, "BIGINT", "BIGINT",
     {"9223372036854775807", "-2", {}, "-9223372036854775808", "0", "1"}},
    {"c_real", RDB_DT_REAL, 4, 0, 0, "REAL", "REAL", {"-1.5", "0.25", {}, "3e+38", "0", "-0.5"}},
    {"c_double", RDB_DT_DOUBLE, 8, 0, 0, "DOUBLE", "DOUBLE PRECISION",
     {"-1.2345678901234e+300", "0.5", {}, "123456789.125", "0", "-0.125"}},
    {"c_dec", RDB_DT_DECIMAL, 11, 9, 2, "DECIMAL(9,2)", "DECIMAL(9,2)",
     {"-1234567.89", "0.01", {}, "7654321.98", "1.25", "-0.01"}},
    {"c_decf", RDB_DT_DECIMALF, 13, 11, 3, "DECIMAL(11,3)", "DECIMAL(11,3)",
     {"-12345678.125", "0.001", {}, "99999999.999", "1.001", "-0.001"}},
    {"c_num", RDB_DT_NUMERIC, 40, 0, 0, "NUMERIC", "NUMERIC", {"-98765.4321", "1", {}, "0.000123", "12.5", "-7"}},
    {"c_fnum", RDB_DT_FLOATNUM, 40, 0, 0, "NUMERIC", "NUMERIC", {"-3.14159", "2", {}, "-1234567.5", "10.25", "3"}},
    {"c_number", RDB_DT_NUMBER, 14, 12, 4, "NUMERIC(12,4)", "NUMERIC(12,4)",
     {"-12345678.1234", "0.0001", {}, "87654321.4321", "1.0101", "-0.0001"}},
    {"c_date", RDB_DT_DATE, 10, 0, 0, "DATE", "DATE", {"2024-02-29", "1999-12-31", {}, "2026-12-14", "0001-01-01", "2000-02-29"}},
    {"c_time", RDB_DT_TIME, 8, 0, 0, "TIME", "TIME", {"23:59:59", "00:00:00", {}, "12:34:56", "01:02:03", "00:00:01"}},
    {"c_ts", RDB_DT_TIMESTAMP, 26, 0, 0, "TIMESTAMP", "TIMESTAMP",
     {"2024-02-29 12:34:56.123456", "1999-12-31 23:59:59.5", {}, "2026-12-14 00:00:00.000001", "2000-01-01 00:00:00", "2000-02-29 00:00:00.000001"}},
    {"c_dtm", RDB_DT_DATETIME, 26, 0, 0, "DATETIME", "TIMESTAMP",
     {"2024-02-29 12:34:56.654321", "1970-01-01 00:00:00", {}, "2026-12-14 23:59:59.999999", "2001-02-03 04:05:06.7", "2000-02-29 00:00:00.1"}},
    {"c_oradate", RDB_DT_ORADATE, 19, 0, 0, "TIMESTAMP", "TIMESTAMP(0)",
     {"2024-02-29 12:34:56", "1999-12-31 23:59:59", {}, "2026-12-14 00:00:01", "0001-01-01 00:00:00", "2000-02-29 00:00:00"}},
    {"c_tstmp", RDB_DT_TSTMP, 29, 0, 0, "TEXT", "TEXT",
     {"2024-02-29 12:34:56.123456789", "2024-02-29 12:34:56", {}, "2026-12-14 00:00:00.000000001", "", "2"}},
    {"c_tstmptz", RDB_DT_TSTMP_TZ, 36, 0, 0, "TEXT", "TEXT",
     {"2024-02-29 12:34:56.123456789 +01:00", "2024-02-29 +00:00", {}, "2026-12-14 00:00:00.000000001 -11:30", "", "3"}},
    {"c_tstmplz", RDB_DT_TSTMP_LZ, 29, 0, 0, "TEXT", "TEXT",
     {"2024-02-29 12:34:56.123456789", "2024", {}, "2026-12-14 00:00:00.999999999", "", "4"}},
    {"c_iym", RDB_DT_INTVL_YM, 13, 0, 0, "TEXT", "TEXT", {"+000000001-02", "-1-0", {}, "+999999999-11", "", "5"}},
    {"c_ids", RDB_DT_INTVL_DS, 29, 0, 0, "TEXT", "TEXT",
     {"+000000003 04:05:06.000000007", "-0 00:00:01", {}, "+999999999 23:59:59.999999999", "", "6"}},
    {"c_ifxdec", kIfxDecimal, 40, 0, 0, "TEXT", "TEXT", {"-12345.678", "1", {}, "98765.4321", "", "7"}},
    {"c_ifxmoney", kIfxMoney, 40, 0, 0, "TEXT", "TEXT", {"1234567.89", "0.5", {}, "-7654321.12", "", "8"}},
    {"c_ifxfdec", kIfxFloatDec, 40, 0, 0, "TEXT", "TEXT", {"1.5e-300", "2", {}, "-9.87654321e+100", "", "9"}},
    {"c_ifxdate", kIfxDate, 10, 0, 0, "TEXT", "TEXT", {"2024-02-29", "1", {}, "12/14/2026", "", "1"}},
    {"c_ifxdtm", kIfxDateTime, 26, 0, 0, "TEXT", "TEXT", {"2024-02-29 12:34:56.12345", "12:34", {}, "2026-12-14 00:00", "", "2"}},
    {"c_ifxiym", kIfxIntvlYM, 13, 0, 0, "TEXT", "TEXT", {"123456789-11", "1-2", {}, "-99-00", "", "3"}},
    {"c_ifxids", kIfxIntvlDS, 29, 0, 0, "TEXT", "TEXT", {"123456789 23:59:59.12345", "0:01", {}, "-3 04:05", "", "4"}},
    {"c_clob", RDB_DT_CLOB, 0, 0, 0, "CLOB", "TEXT", {kLongText, "a", {}, kLongerText, "", "b"}},
    {"c_blob", RDB_DT_BLOB, 0, 0, 0, "BLOB", "BYTEA", {EveryByte(70001), "\x00"s, {}, EveryByte(300000), "", "\xff"s}},
};
constexpr int kCols = static_cast<int>(std::size(kTypes));

// How a value lies in its field, which is what Put, Get and Expected branch on. Several data types
// share one form, so a new type usually needs only its line in the table and a case in FormOf.
enum Form { F_FIXED_TEXT, F_TEXTZ, F_VAR, F_FIXED_BIN, F_INT, F_FLOAT, F_DOUBLE, F_LOB };

// Sorts the data types by field form. Whatever is not named here falls to terminated text, which
// takes in the decimals, dates, times, intervals and the Informix codes; a new type with a binary
// field must get its own case or it would be written as text.
Form FormOf(const TypeCase& t)
{
    switch (t.type) {
    case RDB_DT_CHAR: return F_FIXED_TEXT;
    case RDB_DT_VARCHAR:
    case RDB_DT_VARCHARZ:
    case RDB_DT_VARBINARY: return F_VAR;
    case RDB_DT_BINARY: return F_FIXED_BIN;
    case RDB_DT_BIT:
    case RDB_DT_TINYINT:
    case RDB_DT_SMALLINT:
    case RDB_DT_INTEGER:
    case RDB_DT_INT64:
    case RDB_DT_BIGINT: return F_INT;
    case RDB_DT_REAL: return F_FLOAT;
    case RDB_DT_DOUBLE: return F_DOUBLE;
    case RDB_DT_CLOB:
    case RDB_DT_BLOB: return F_LOB;
    default: return F_TEXTZ;
    }
}

// An integer field's width.
size_t IntWidth(const TypeCase& t)
{
    switch (t.type) {
    case RDB_DT_BIT:
    case RDB_DT_TINYINT: return 1;
    case RDB_DT_SMALLINT: return 2;
    // The one integer type that comes in two widths: c_int2 is declared with length 2 and c_int
    // with 4.
    case RDB_DT_INTEGER: return t.len == 2 ? 2 : 4;
    default: return 8;
    }
}

// A number's value as the text compared: what its field's bytes hold.
std::string FloatText(double v, int digits)
{
    // 64 bytes are ample, since 17 digits with sign, point and a three-digit exponent take about
    // 24 characters.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    return buf;
}

// The value a column's field gives back for `v`: fixed texts blank padded,
// numbers as the bytes of their field hold them.
Value Expected(const TypeCase& t, const Value& v)
{
    // NULL stays NULL in every form, so the conversions below can use the text without checking it
    // again.
    if (!v)
        return v;
    switch (FormOf(t)) {
    // "x" in CHAR(8) comes back as x and seven blanks, and the empty text as eight blanks. The
    // value must not be longer than the column, because the subtraction is unsigned and would wrap
    // to a huge count.
    case F_FIXED_TEXT: return *v + std::string(t.len - v->size(), ' ');
    // Going through the number gives the plain decimal form that Get also produces, so the two
    // texts can be compared directly.
    case F_INT: return std::to_string(std::stoll(*v));
    // Nine significant digits tell any two floats apart, and 17 do so for doubles. The wanted
    // value is first rounded to the field's own type, so a decimal text with no exact binary form
    // still compares equal after an exact round trip.
    case F_FLOAT: return FloatText(std::stof(*v), 9);
    case F_DOUBLE: return FloatText(std::stod(*v), 17);
    default: return v;
    }
}

// Fixture for one table with a column per entry of kTypes. Put writes a value into a row buffer
// and Get reads it back in the form Expected predicts, so both must follow the same layout. The
// checks read rows through the DML select and, for integers, through a dynamic cursor.
class DmlTypesTest : public DmlTest {
protected:
    void SetUp() override
    {
        DmlTest::SetUp();
        // A skip in the base class returns only from the base class's SetUp, so it has to be asked
        // for here before the table is created.
        if (IsSkipped())
            return;
        // The key stands first, which is why column c of kTypes is field c + 1 in every row that
        // carries the key.
        std::string ddl = "(id INTEGER NOT NULL PRIMARY KEY";
        for (const TypeCase& t : kTypes)
            ddl += std::string(", ") + t.name + " " + (Pg() ? t.pg : t.lite);
        Create("vym_t_types", ddl + ")");
        tbl = Tbl("vym_t_types");
        lobs.fill({});
    }
    // The table's columns but the key, or the key and then them.
    Row Columns(bool withKey)
    {
        // Room for the key is taken in both cases; NumCols below tells how many entries are really
        // used.
        std::vector<char> list(RdbColListSize(kCols + 1), 0);
        Row r;
        // The list needs its storage before r.L() is used to fill in the columns.
        r.list = list;
        int n = 0;
        if (withKey)
            r.L()->Col[n++].ColDef = Def("id", RDB_DT_INTEGER, 4, false);
        for (const TypeCase& t : kTypes)
            r.L()->Col[n++].ColDef = Def(t.name, t.type, t.len, true, t.prec, t.scale);
        r.L()->NumCols = n;
        // The row length is known only once all columns are described, so the buffer is sized
        // after this call. It is an EXPECT because an ASSERT cannot be used in a function that
        // returns a value.
        int32_t len = 0;
        EXPECT_EQ(rdb->RDBCalcColList(r.L(), &len), 0);
        r.buf.assign(len, 0);
        return r;
    }
    // Column `c` of `r` (after `first` leading columns) set to `v`.
    void Put(Row& r, int first, int c, const Value& v)
    {
        const TypeCase& t = kTypes[c];
        const int at = first + c;
        if (!v) {
            // A NULL LOB also loses its handle, so the field no longer points at the data of the
            // row before.
            if (FormOf(t) == F_LOB)
                r.Lob(at, nullptr);
            r.Null(at);
            return;
        }
        char* p = r.At(at);
        switch (FormOf(t)) {
        case F_FIXED_TEXT:
            // no terminator: a shorter text ends at the first NUL
            std::memset(p, 0, t.len);
            std::memcpy(p, v->data(), v->size());
            break;
        // Copies the full column width whatever the value's size, so each value of such a column
        // must have exactly that many bytes, as the four-byte ones of c_bin do.
        case F_FIXED_BIN: std::memcpy(p, v->data(), t.len); break;
        case F_TEXTZ: r.Z(at, *v); break;
        case F_VAR: r.Var(at, *v); break;
        case F_INT: {
            const int64_t n = std::stoll(*v);
            // For -300 in a two-byte field the low bytes are D4 FE, which read as a signed 16-bit
            // number give -300 again.
            std::memcpy(p, &n, IntWidth(t));   // little-endian: the low bytes
            break;
        }
        case F_FLOAT: {
            const float f = std::stof(*v);
            std::memcpy(p, &f, 4);
            break;
        }
        case F_DOUBLE: {
            const double d = std::stod(*v);
            std::memcpy(p, &d, 8);
            break;
        }
        case F_LOB:
            // The handle borrows the text inside kTypes, which lives as long as the program. The
            // handle itself is a member and not a local, because the statement reads it only after
            // Put has returned.
            lobs[c] = s_RDB_LOB_Handle{v->data(), static_cast<int64_t>(v->size()), 0, nullptr};
            r.Lob(at, &lobs[c]);
            break;
        }
        // The buffer is used for row after row, so the NULL mark that an earlier row may have left
        // has to be taken back.
        r.Null(at, false);
    }
    // Column `c` of `r` (after `first` leading columns) as Expected gives it.
    Value Get(Row& r, int first, int c)
    {
        const TypeCase& t = kTypes[c];
        const int at = first + c;
        // A NULL field's bytes mean nothing, so the mark is looked at before any of them.
        if (r.IsNull(at))
            return {};
        const char* p = r.At(at);
        switch (FormOf(t)) {
        case F_FIXED_TEXT:
        // Takes the whole width with blanks and NULs, so missing padding or a binary value cut at
        // a zero byte shows up in the comparison.
        case F_FIXED_BIN: return std::string(p, t.len);
        case F_TEXTZ: return r.Z(at);
        case F_VAR: return r.Var(at);
        case F_INT: {
            int64_t n = 0;
            std::memcpy(&n, p, IntWidth(t));
            // Moves the field's sign bit to the top and back to extend it. A one-byte -128 is
            // loaded as 128; shifted left by 56 and back by 56 it is -128. Eight-byte fields shift
            // by 0. The left shift is done unsigned because shifting into the sign bit is not well
            // defined for signed numbers in older standards.
            const int shift = 64 - 8 * static_cast<int>(IntWidth(t));
            return std::to_string(static_cast<int64_t>(static_cast<uint64_t>(n) << shift) >> shift);
        }
        case F_FLOAT: {
            float f;
            std::memcpy(&f, p, 4);
            return FloatText(f, 9);
        }
        case F_DOUBLE: {
            double d;
            std::memcpy(&d, p, 8);
            return FloatText(d, 17);
        }
        case F_LOB: return r.Lob(at);
        }
        // Every form returns above; this only gives the function an end that returns a value.
        return {};
    }
    // Every row read back by its key, each value compared with what row
    // `src(id)` of the table of types put there.
    void ExpectRows(const std::function<size_t(size_t)>& src)
    {
        // The fetched row and the key have separate buffers, so wiping the first before each fetch
        // leaves the key alone.
        Row out = Columns(true), key = MakeRow(rdb, {Def("id", RDB_DT_INTEGER, 4, false)});
        DML_HSTMT sel = 0;
        // One select serves all rows: it is created once with the addresses of both buffers, then
        // opened, fetched and closed again for each key. The buffers must therefore stay where
        // they are until the last fetch.
        ASSERT_EQ(dml->DMLSelectCreate(h, &sel, conn, &tbl, out.L(), out.Len(), out.buf.data(), key.L(), key.Len(),
                                       key.buf.data(), nullptr, nullptr, 0, 'R', nullptr, nullptr), 0)
            << Edata().ErrMsg;
        for (size_t i = 0; i < kRows; ++i) {
            // A pattern no expected value consists of, so a field the fetch leaves unwritten
            // cannot pass with what the previous row put there.
            std::memset(out.buf.data(), 0x5a, out.buf.size());
            // Keys count from 1 and rows from 0. The key is set before the open, which takes it
            // from the buffer.
            key.Int(0, static_cast<int32_t>(i + 1));
            ASSERT_EQ(dml->DMLSelectOpen(sel), 0) << Edata().ErrMsg;
            ASSERT_EQ(dml->DMLSelectFetch(sel), 0) << "row " << i + 1 << ": " << Edata().ErrMsg;
            EXPECT_EQ(dml->DMLSelectClose(sel), 0);
            for (int c = 0; c < kCols; ++c) {
                // The row that was written, not the row's own number, decides the wanted value:
                // after the update src(0) is 2, so id 1 must show the third value, NULL.
                const Value want = Expected(kTypes[c], kTypes[c].rows[src(i)]);
                const Value got = Get(out, 1, c);
                // These checks do not stop the test, so one run names every column that differs
                // and not just the first.
                EXPECT_EQ(got.has_value(), want.has_value()) << kTypes[c].name << " row " << i + 1;
                if (got && want && *got != *want) {
                    // The texts are printed only when both together are under 200 bytes; for the
                    // large LOBs the sizes have to do.
                    ADD_FAILURE() << kTypes[c].name << " row " << i + 1 << ": " << got->size() << " bytes, want "
                                  << want->size() << (got->size() + want->size() < 200 ? ": '" + *got + "' want '" +
                                                                                                 *want + "'"
                                                                                           : std::string());
                }
            }
        }
    }
    // The integers as the database holds them, read as its own texts: a
    // driver that turns a value on its way in and back again the same way
    // (a one-byte -128 stored as 128 and read back as -128) is seen here.
    void ExpectIntegersAsStored(const std::function<size_t(size_t)>& src)
    {
        // The kTypes index of each selected column, in select order, since the result holds the
        // integer columns only.
        std::vector<int> ints;
        std::string sql = "SELECT ";
        for (int c = 0; c < kCols; ++c) {
            if (FormOf(kTypes[c]) != F_INT)
                continue;
            // The cast makes the database write the number itself. COALESCE turns NULL into a word
            // no integer can produce, so the result columns need no NULL handling. 40 characters
            // are enough, as the longest value, -9223372036854775808, has 20.
            sql += std::string(ints.empty() ? "" : ", ") + "COALESCE(CAST(" + kTypes[c].name + " AS VARCHAR(40)), 'NULL')";
            ints.push_back(c);
        }
        // The order by key makes the r-th fetch the r-th row, as the result does not carry the id.
        sql = Sql(sql + " FROM vym_t_types ORDER BY id");
        Row out = MakeRow(rdb, {});
        // The list is built by hand because the number of columns is known only after the loop
        // over kTypes.
        out.list.assign(RdbColListSize(static_cast<int32_t>(ints.size())), 0);
        out.L()->NumCols = static_cast<int32_t>(ints.size());
        for (size_t i = 0; i < ints.size(); ++i)
            out.L()->Col[i].ColDef = Def(kTypes[ints[i]].name, RDB_DT_VARCHAR, 40, false);
        int32_t len = 0;
        ASSERT_EQ(rdb->RDBCalcColList(out.L(), &len), 0);
        out.buf.assign(len, 0);
        uint32_t cur = 0;
        ENV_ThrdDesc* td = env->EnvGetTLS();
        ASSERT_EQ(dsq->DSQLOpenCursor(td, conn, sql.c_str(), static_cast<int16_t>(sql.size()), 0, 1, nullptr, nullptr,
                                      0, out.L(), out.buf.data(), len, &cur, 3, 'C'), 0)
            << Edata().ErrMsg;
        for (size_t r = 0; r < kRows; ++r) {
            ASSERT_EQ(dsq->DSQLFetch(td, conn, cur, out.L(), 'C'), 0) << Edata().ErrMsg;
            for (size_t i = 0; i < ints.size(); ++i) {
                const TypeCase& t = kTypes[ints[i]];
                // Expected gives integers in plain decimal form, which is also how the database
                // writes them in the cast.
                const Value want = Expected(t, t.rows[src(r)]);
                const std::string text = out.Var(static_cast<int>(i));
                const Value got = text == "NULL" ? Value{} : Value{text};
                EXPECT_EQ(got, want) << t.name << " row " << r + 1 << " as the database holds it";
            }
        }
        EXPECT_EQ(dsq->DSQLCloseCursor(td, conn, cur), 0);
    }
    // Filled in SetUp and handed by address to each statement, so it is a member that lives
    // through the whole test.
    RDB_TblDef tbl{};
    // One handle per column, because a row's CLOB and BLOB must both be valid when the statement
    // runs.
    std::array<s_RDB_LOB_Handle, kCols> lobs;
};

// Inserted in one commit, then every row updated (in one commit) to the
// values of another row: a long value, then a short one, NULL, a longer one
// and an empty one follow each other through each statement.
TEST_P(DmlTypesTest, EveryTypeKeepsEachRowsOwnValue)
{
    // The insert is created with the address of this buffer and every row is written into the same
    // place. A length, NULL mark or value kept from one row to the next would then appear in the
    // following row.
    Row row = Columns(true);
    s_DMLStmtParms parms{};
    DML_HSTMT ins = 0;
    ASSERT_EQ(dml->DMLInsertCreate(h, &ins, conn, &tbl, row.L(), &parms, row.Len(), row.buf.data(), nullptr, 0,
                                   nullptr), 0)
        << Edata().ErrMsg;
    for (size_t i = 0; i < kRows; ++i) {
        row.Int(0, static_cast<int32_t>(i + 1));
        for (int c = 0; c < kCols; ++c)
            Put(row, 1, c, kTypes[c].rows[i]);
        ASSERT_EQ(dml->DMLInsertExecute(ins), 0) << "row " << i + 1 << ": " << Edata().ErrMsg;
    }
    // Nothing is committed until all six rows are in, so values held back between executes would
    // have to survive until here.
    ASSERT_EQ(rdb->RDBCommitConn(env->EnvGetTLS(), conn), 0) << Edata().ErrMsg;
    // After the insert each row holds its own values, so the source row is the row itself.
    ExpectRows([](size_t i) { return i; });
    ExpectIntegersAsStored([](size_t i) { return i; });

    // Row i takes row i+2's values: NULL, long, empty, one character, long,
    // short in turn.
    const auto moved = [](size_t i) { return (i + 2) % kRows; };
    // Only the columns to set, without the key, which is why Put gets 0 as its first column below.
    // The key has its own row for the WHERE part.
    Row set = Columns(false), key = MakeRow(rdb, {Def("id", RDB_DT_INTEGER, 4, false)});
    DML_HSTMT upd = 0;
    ASSERT_EQ(dml->DMLUpdateCreate(h, &upd, conn, &tbl, set.L(), &parms, set.Len(), set.buf.data(), 0, key.L(),
                                   key.Len(), key.buf.data()), 0)
        << Edata().ErrMsg;
    for (size_t i = 0; i < kRows; ++i) {
        key.Int(0, static_cast<int32_t>(i + 1));
        // Id 1 takes row index 2, id 4 takes index 5, and ids 5 and 6 wrap round to 0 and 1. No
        // row keeps its old source, so an update that did nothing would be seen.
        for (int c = 0; c < kCols; ++c)
            Put(set, 0, c, kTypes[c].rows[moved(i)]);
        ASSERT_EQ(dml->DMLUpdateExecute(upd), 0) << "row " << i + 1 << ": " << Edata().ErrMsg;
    }
    ASSERT_EQ(rdb->RDBCommitConn(env->EnvGetTLS(), conn), 0) << Edata().ErrMsg;
    ExpectRows(moved);
    ExpectIntegersAsStored(moved);
}

// The same test runs once for each name; the fixture picks the DDL that fits through Pg().
INSTANTIATE_TEST_SUITE_P(Backends, DmlTypesTest, ::testing::Values("sqlite", "pg"));

}  // namespace
