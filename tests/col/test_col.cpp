// Column services: compare options as a table, copies, exit conversions
// bounded by buffer and column; expression semantics and timings.
#include "dmlvec.h"
#include "rdbfix.h"

#include <sql.h>
#include <sqlext.h>

#include <functional>

namespace {

RDB_ColDef Def(uint8_t type, int32_t len, bool nullable, int8_t prec = 0, int8_t scale = 0)
{
    RDB_ColDef d{};
    d.pColName = "c";
    d.DataType = type;
    d.Len = len;
    d.Nullable = nullable;
    d.Precision = prec;
    d.Scale = scale;
    return d;
}

// One column laid out in a row.
struct One {
    std::vector<char> list = std::vector<char>(RdbColListSize(1));
    std::vector<char> row;
    RDB_ColList* L() { return reinterpret_cast<RDB_ColList*>(list.data()); }
    char* At() { return row.data() + L()->Col[0].Offset; }
};

One Lay(RDB_PubFunc* rdb, const RDB_ColDef& d)
{
    One o;
    o.L()->NumCols = 1;
    o.L()->Col[0].ColDef = d;
    int32_t len = 0;
    EXPECT_EQ(rdb->RDBCalcColList(o.L(), &len), 0);
    o.row.assign(len + 16, 0);   // room for a guard after the row
    return o;
}

void Var(char* p, const std::string& s)
{
    int16_t l = static_cast<int16_t>(s.size());
    std::memcpy(p, &l, 2);
    std::memcpy(p + 2, s.data(), s.size());
}
void Null(char* p)
{
    int16_t m = -1;
    std::memcpy(p - 2, &m, 2);
}

class ColTest : public RdbTest {
protected:
    void SetUp() override
    {
        RdbTest::SetUp();
        col = static_cast<COL_PubFunc*>(VymCompVector(KQT_COMP_COL));
        ASSERT_NE(col, nullptr);
    }
    COL_PubFunc* col = nullptr;
};

struct Opts {
    bool pad = false, padBin = false, icase = false, noFrac = false, fuzzy = false;
};

}  // namespace

TEST_F(ColTest, CompareOptionsAsATable)
{
    std::string lobA(5000, 'q'), lobB = lobA, lobC = lobA;
    lobC[4999] = 'r';
    s_RDB_LOB_Handle ha{lobA.data(), 5000, 0, nullptr}, hb{lobB.data(), 5000, 7, nullptr}, hc{lobC.data(), 5000, 0, nullptr};
    auto lob = [](s_RDB_LOB_Handle* h) { return [h](char* p) { std::memcpy(p, &h, sizeof h); }; };
    auto var = [](std::string s) { return [s](char* p) { Var(p, s); }; };
    auto z = [](std::string s) { return [s](char* p) { std::memcpy(p, s.c_str(), s.size() + 1); }; };
    auto dbl = [](double v) { return [v](char* p) { std::memcpy(p, &v, 8); }; };
    auto flt = [](float v) { return [v](char* p) { std::memcpy(p, &v, 4); }; };
    auto null = [](char* p) { Null(p); };
    using Put = std::function<void(char*)>;
    struct Case {
        const char* what;
        RDB_ColDef def;
        Put a, b;
        Opts o;
        bool differ;
    } cases[] = {
        {"char", Def(RDB_DT_CHAR, 5, false), z("ab   "), z("ab  x"), {}, true},
        {"char no case", Def(RDB_DT_CHAR, 5, false), z("AB   "), z("ab   "), {.icase = true}, false},
        {"varchar blanks", Def(RDB_DT_VARCHAR, 8, false), var("ab"), var("ab  "), {}, true},
        {"varchar padded", Def(RDB_DT_VARCHAR, 8, false), var("ab"), var("ab  "), {.pad = true}, false},
        {"case", Def(RDB_DT_VARCHAR, 8, false), var("AbC"), var("abc"), {}, true},
        {"no case", Def(RDB_DT_VARCHAR, 8, false), var("AbC"), var("abc"), {.icase = true}, false},
        {"time fraction", Def(RDB_DT_TIMESTAMP, 26, false), z("2024-01-01 10:00:00.123456"), z("2024-01-01 10:00:00.000000"), {}, true},
        {"no time fraction", Def(RDB_DT_TIMESTAMP, 26, false), z("2024-01-01 10:00:00.123456"), z("2024-01-01 10:00:00"), {.noFrac = true}, false},
        {"seconds still count", Def(RDB_DT_TIMESTAMP, 26, false), z("2024-01-01 10:00:01.5"), z("2024-01-01 10:00:00.5"), {.noFrac = true}, true},
        {"double exact", Def(RDB_DT_DOUBLE, 8, false), dbl(1.0), dbl(1.0 + 1e-14), {}, true},
        {"double fuzzy", Def(RDB_DT_DOUBLE, 8, false), dbl(1.0), dbl(1.0 + 1e-14), {.fuzzy = true}, false},
        {"double fuzzy apart", Def(RDB_DT_DOUBLE, 8, false), dbl(1.0), dbl(1.001), {.fuzzy = true}, true},
        {"real fuzzy", Def(RDB_DT_REAL, 4, false), flt(1.0f), flt(1.0000001f), {.fuzzy = true}, false},
        {"decimal forms", Def(RDB_DT_DECIMAL, 7, false, 5, 2), z("1.5"), z("1.50"), {}, false},
        {"varbinary", Def(RDB_DT_VARBINARY, 8, false), var(std::string("ab\0\0", 4)), var("ab"), {}, true},
        {"varbinary padded", Def(RDB_DT_VARBINARY, 8, false), var(std::string("ab\0\0", 4)), var("ab"), {.padBin = true}, false},
        {"nulls", Def(RDB_DT_VARCHAR, 8, true), null, null, {}, false},
        {"null and empty", Def(RDB_DT_VARCHAR, 8, true), null, var(""), {}, true},
        {"lob same content", Def(RDB_DT_CLOB, 0, true), lob(&ha), lob(&hb), {}, false},
        {"lob other content", Def(RDB_DT_CLOB, 0, true), lob(&ha), lob(&hc), {}, true},
    };
    for (const Case& c : cases) {
        One r1 = Lay(rdb, c.def), r2 = Lay(rdb, c.def);
        c.a(r1.At());
        c.b(r2.At());
        std::vector<char> mem(sizeof(s_COLCmprList));
        auto* l = reinterpret_cast<s_COLCmprList*>(mem.data());
        l->NumCols = 1;
        l->CompareType = 'R';
        l->PadVarChars = c.o.pad;
        l->PadVarBins = c.o.padBin;
        l->BinPadChar = 0;
        l->IgnoreTimeFrac = c.o.noFrac;
        l->CaseInsensitive = c.o.icase;
        l->FuzzyFloatCmpr = c.o.fuzzy;
        uint8_t flag = 9;
        l->Col[0] = {c.def, r1.L()->Col[0].Offset, r2.L()->Col[0].Offset, 'A', &flag};
        void* compiled = nullptr;
        int32_t len = 0;
        ASSERT_EQ(col->ColCmprCompile(l, &compiled, &len), 0) << c.what;
        // The caller keeps a copy and frees the original.
        std::vector<char> copy(static_cast<char*>(compiled), static_cast<char*>(compiled) + len);
        std::free(compiled);
        EXPECT_EQ(col->ColCmprExec(copy.data(), r1.row.data(), r2.row.data()), c.differ ? 1 : 0) << c.what;
        EXPECT_EQ(flag, c.differ ? 1 : 0) << c.what;
    }
}

TEST_F(ColTest, CopiesCarryIndicatorsAndLengths)
{
    RDB_ColDef v8 = Def(RDB_DT_VARCHAR, 8, true), v20 = Def(RDB_DT_VARCHAR, 20, true), v4 = Def(RDB_DT_VARCHAR, 4, true);
    One src = Lay(rdb, v8), same = Lay(rdb, v8), wide = Lay(rdb, v20);
    Var(src.At(), "abc");
    std::vector<char> mem(sizeof(s_COLCopyList) + sizeof(s_COLCopyEntry));
    auto* l = reinterpret_cast<s_COLCopyList*>(mem.data());
    l->NumCols = 2;
    l->Col[0] = {v8, v8, src.L()->Col[0].Offset, same.L()->Col[0].Offset, 0, 0, 0, 0, 0, 0};
    l->Col[1] = {v8, v20, src.L()->Col[0].Offset, wide.L()->Col[0].Offset, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(col->ColCopyCompile(l), 0);
    // Each entry goes to its own row here: run them one at a time.
    l->NumCols = 1;
    ASSERT_EQ(col->ColCopyExec(l, src.row.data(), same.row.data()), 0);
    EXPECT_EQ(std::memcmp(same.At() - 2, src.At() - 2, 2 + 2 + 3), 0);
    Null(src.At());
    ASSERT_EQ(col->ColCopyExec(l, src.row.data(), same.row.data()), 0);
    int16_t ind;
    std::memcpy(&ind, same.At() - 2, 2);
    EXPECT_EQ(ind, -1);
    s_COLCopyList one{};
    one.NumCols = 1;
    one.Col[0] = l->Col[1];
    std::memcpy(src.At() - 2, "\0\0", 2);
    ASSERT_EQ(col->ColCopyExec(&one, src.row.data(), wide.row.data()), 0);
    EXPECT_EQ(std::string(wide.At() + 2, 3), "abc");
    // A narrower destination does not copy.
    one.Col[0] = {v8, v4, 2, 2, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(col->ColCopyCompile(&one), COL_CANNOT_COPY);
}

// Every length is bounded: by the exit's buffer on the way out, by the
// column on the way in, and by the column when a row's length field is bad.
TEST_F(ColTest, ExitConversionsBoundEveryLength)
{
    RDB_ColDef vc = Def(RDB_DT_VARCHAR, 10, true);
    One r = Lay(rdb, vc);
    Var(r.At(), "helloworld");
    char buf[8];
    std::memset(buf, '#', sizeof buf);
    int32_t ind = 0;
    EXPECT_EQ(col->COLExitGetCol(nullptr, '.', 0, &vc, r.At(), SQL_C_CHAR, 5, 0, 0, &ind, buf), COL_BUFFER_TOO_SHORT);
    EXPECT_EQ(ind, 10);
    EXPECT_STREQ(buf, "hell");
    EXPECT_EQ(buf[5], '#');
    char big[32];
    ASSERT_EQ(col->COLExitGetCol(nullptr, '.', 0, &vc, r.At(), SQL_C_CHAR, sizeof big, 0, 0, &ind, big), 0);
    EXPECT_STREQ(big, "helloworld");
    // A length field beyond the column is refused, nothing read past it.
    int16_t bad = 300;
    std::memcpy(r.At(), &bad, 2);
    EXPECT_EQ(col->COLExitGetCol(nullptr, '.', 0, &vc, r.At(), SQL_C_CHAR, sizeof big, 0, 0, &ind, big), COL_VALUE_TOO_LONG);
    // Put: one byte too many leaves the field as it was.
    Var(r.At(), "old");
    std::vector<char> before(r.row);
    EXPECT_EQ(col->COLExitPutCol(nullptr, '.', 0, &vc, r.At(), SQL_C_CHAR, 11, 0, 0, 0, "abcdefghijk"), COL_VALUE_TOO_LONG);
    EXPECT_EQ(r.row, before);
    EXPECT_EQ(col->COLExitPutCol(nullptr, '.', 0, &vc, r.At(), SQL_C_CHAR, SQL_NTS, 0, 0, 0, "abcdefghijklmnopqrstuvwxyz"),
              COL_VALUE_TOO_LONG);
    EXPECT_EQ(r.row, before);
    ASSERT_EQ(col->COLExitPutCol(nullptr, '.', 0, &vc, r.At(), SQL_C_CHAR, SQL_NTS, 0, 0, 0, "new"), 0);
    ASSERT_EQ(col->COLExitGetCol(nullptr, '.', 0, &vc, r.At(), SQL_C_CHAR, sizeof big, 0, 0, &ind, big), 0);
    EXPECT_STREQ(big, "new");
    ASSERT_EQ(col->COLExitPutCol(nullptr, '.', 0, &vc, r.At(), SQL_C_CHAR, 0, 0, 0, SQL_NULL_DATA, nullptr), 0);
    EXPECT_EQ(col->COLExitGetCol(nullptr, '.', 0, &vc, r.At(), SQL_C_CHAR, sizeof big, 0, 0, &ind, big), 0);
    EXPECT_EQ(ind, SQL_NULL_DATA);

    // Numbers: a buffer shorter than the C type, a value out of its range,
    // a decimal with the table's decimal point.
    RDB_ColDef in = Def(RDB_DT_INTEGER, 4, false), dec = Def(RDB_DT_DECIMAL, 7, true, 5, 1);
    One ri = Lay(rdb, in), rd = Lay(rdb, dec);
    int32_t v = 70000;
    std::memcpy(ri.At(), &v, 4);
    int32_t out = 0;
    EXPECT_EQ(col->COLExitGetCol(nullptr, '.', 0, &in, ri.At(), SQL_C_SLONG, 2, 0, 0, &ind, &out), COL_BUFFER_TOO_SHORT);
    int16_t small = 0;
    EXPECT_EQ(col->COLExitGetCol(nullptr, '.', 0, &in, ri.At(), SQL_C_SSHORT, 2, 0, 0, &ind, &small), COL_BAD_VALUE);
    ASSERT_EQ(col->COLExitGetCol(nullptr, '.', 0, &in, ri.At(), SQL_C_SLONG, 4, 0, 0, &ind, &out), 0);
    EXPECT_EQ(out, 70000);
    ASSERT_EQ(col->COLExitPutCol(nullptr, ',', 0, &dec, rd.At(), SQL_C_CHAR, 4, 0, 1, 0, "12,5"), 0);
    EXPECT_STREQ(rd.At(), "12.5");
    ASSERT_EQ(col->COLExitGetCol(nullptr, ',', 0, &dec, rd.At(), SQL_C_CHAR, sizeof big, 0, 0, &ind, big), 0);
    EXPECT_STREQ(big, "12,5");
    double d = 0;
    ASSERT_EQ(col->COLExitGetCol(nullptr, '.', 0, &dec, rd.At(), SQL_C_DOUBLE, 8, 0, 0, &ind, &d), 0);
    EXPECT_DOUBLE_EQ(d, 12.5);
    EXPECT_EQ(col->COLExitPutCol(nullptr, '.', 0, &dec, rd.At(), SQL_C_CHAR, 9, 0, 1, 0, "123456789"), COL_VALUE_TOO_LONG);

    int16_t type = 0, prec = 0, scale = 0, nullable = 0;
    int32_t len = 0;
    ASSERT_EQ(col->COLExitColAttr(nullptr, &dec, &type, &len, &prec, &scale, &nullable), 0);
    EXPECT_EQ(type, SQL_DECIMAL);
    EXPECT_EQ(prec, 5);
    EXPECT_EQ(scale, 1);
    EXPECT_EQ(nullable, 1);
}

TEST_F(ColTest, ExpressionSemanticsAndTimings)
{
    AddAlias("LITE", 'M', DBMSDLLVER_ODBC, SqliteConn());
    s_RDBConnCB* conn = nullptr;
    ASSERT_EQ(rdb->RDBGethConn("LITE", &conn), 0) << Edata().ErrMsg;
    uint8_t sem[16];
    std::memset(sem, 0xee, sizeof sem);
    ASSERT_EQ(rdb->RDBGetExprSemantics(conn, sem), 0);
    EXPECT_EQ(sem[1], 'M');
    EXPECT_EQ(sem[2], 'L');
    EXPECT_EQ(sem[15], 0);
    if (const char* pg = std::getenv("VYM_PG"); pg && *pg) {
        AddAlias("PG", 'M', DBMSDLLVER_ODBC, pg);
        s_RDBConnCB* pgc = nullptr;
        ASSERT_EQ(rdb->RDBGethConn("PG", &pgc), 0) << Edata().ErrMsg;
        uint8_t psem[16];
        ASSERT_EQ(rdb->RDBGetExprSemantics(pgc, psem), 0);
        EXPECT_NE(std::memcmp(sem, psem, 16), 0);
    }
    VymSetTraceMask(KQT_COMP_RDB, 0xffffffffu);
    VymTrcCapture(1);
    ASSERT_EQ(rdb->RDBTraceTimings('I'), 0);
    EXPECT_EQ(ThreadBlock()->Timings.TimingsActive, 1);
    ASSERT_EQ(rdb->RDBTraceTimings('T'), 0);
    EXPECT_EQ(ThreadBlock()->Timings.TimingsActive, 0);
    bool seen = false;
    for (int i = 0; i < VymTrcCount(); ++i) {
        VymTrcRec rec{};
        VymTrcGet(i, &rec);
        seen = seen || std::string(rec.Text).find("RDB timings:") != std::string::npos;
    }
    VymTrcCapture(0);
    EXPECT_TRUE(seen);
    EXPECT_EQ(rdb->RDBTraceTimings('X'), ENVERR_BAD_PARM);
}

// Sign and magnitude decimals as text: the magnitude's significant bytes
// least significant first; a block that is not one, or a buffer too short
// for the text and its terminator, is refused without writing past it.
TEST_F(ColTest, SignMagnitudeDecimalsAsText)
{
    struct Case {
        int16_t sign, ndigits;
        std::vector<uint8_t> mag;
        int32_t bufLen;
        int16_t rc;
        const char* text;
    } cases[] = {
        {1, 1, {1}, 40, 0, "1"},
        {-1, 1, {5}, 40, 0, "-5"},
        {1, 0, {}, 40, 0, "0"},
        {-1, 0, {}, 40, 0, "0"},
        {1, 2, {0x10, 0x27}, 40, 0, "10000"},
        {1, 16, std::vector<uint8_t>(16, 0xff), 40, 0, "340282366920938463463374607431768211455"},
        {-1, 16, std::vector<uint8_t>(16, 0xff), 40, COL_BUFFER_TOO_SHORT, ""},
        {-1, 16, std::vector<uint8_t>(16, 0xff), 41, 0, "-340282366920938463463374607431768211455"},
        {1, 2, {0x10, 0x27}, 5, COL_BUFFER_TOO_SHORT, ""},
        {1, 2, {0x10, 0x27}, 6, 0, "10000"},
        {1, 17, std::vector<uint8_t>(16, 1), 40, COL_BAD_VALUE, ""},
        {0, 1, {1}, 40, COL_BAD_VALUE, ""},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> digits(16, 0);
        std::copy(c.mag.begin(), c.mag.end(), digits.begin());
        KQT_DSMVAL v{KQT_DSMVAL_CBID, c.sign, c.ndigits, 16, digits.data()};
        std::string buf(64, '#');
        EXPECT_EQ(col->ColSMToStr(&v, buf.data(), c.bufLen), c.rc) << c.text << " len " << c.bufLen;
        if (c.rc == 0) {
            EXPECT_STREQ(buf.c_str(), c.text);
        }
        EXPECT_EQ(buf.substr(static_cast<size_t>(c.bufLen)), std::string(64 - static_cast<size_t>(c.bufLen), '#'));
    }
    KQT_DSMVAL wrongId{0x1011, 1, 1, 16, nullptr};
    char out[8];
    EXPECT_EQ(col->ColSMToStr(&wrongId, out, sizeof out), COL_BAD_VALUE);
}

// A packed decimal (hex half bytes, the sign last) moved into decimal text:
// the DB2 identity values of DECIMAL(31,0), a scale, the signs DB2 writes,
// forged half bytes, and a destination too short to hold the text.
TEST_F(ColTest, PackedDecimalMovedIntoText)
{
    struct Case {
        const char* hex;
        int8_t prec, scale;
        int32_t dstLen;
        int16_t rc;
        const char* text;
    } cases[] = {
        {"0000000000000000000000000000123C", 31, 0, 36, 0, "123"},
        {"0000000000000000000000000000005D", 31, 0, 36, 0, "-5"},
        {"0000000000000000000000000000000D", 31, 0, 36, 0, "0"},
        {"0000000000000000000000000000000F", 31, 0, 36, 0, "0"},
        {"9999999999999999999999999999999B", 31, 0, 36, 0, "-9999999999999999999999999999999"},
        {"9999999999999999999999999999999B", 31, 0, 31, COL_BUFFER_TOO_SHORT, ""},
        {"9999999999999999999999999999999B", 31, 0, 32, 0, "-9999999999999999999999999999999"},
        {"12345C", 5, 2, 36, 0, "123.45"},
        {"00005D", 5, 2, 36, 0, "-0.05"},
        {"0000000000000000000000000000A23C", 31, 0, 36, COL_BAD_VALUE, ""},   // no digit
        {"00000000000000000000000000001234", 31, 0, 36, COL_BAD_VALUE, ""},   // no sign
        {"10000C", 3, 0, 36, COL_BAD_VALUE, ""},                               // beyond the precision
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        std::vector<uint8_t> packed;
        for (size_t i = 0; c.hex[i]; i += 2)
            packed.push_back(static_cast<uint8_t>(std::stoi(std::string(c.hex + i, 2), nullptr, 16)));
        s_COLMoveDef def{};
        def.Src.DataType = RDB_DT_PACKED;
        def.Src.Class = 6;
        def.Src.Len = static_cast<int32_t>(packed.size());
        def.Src.Scale = c.scale;
        def.Src.Precision = c.prec;
        def.Dst.DataType = RDB_DT_VARCHARZ;
        def.Dst.Class = 3;
        def.Dst.Len = c.dstLen;
        def.NumCharConvMode = 1;
        std::vector<char> out(2 + c.dstLen + 1 + 8, '#');
        EXPECT_EQ(col->ColMoveCompExec(&def, packed.data(), out.data()), c.rc);
        EXPECT_EQ(out[2 + c.dstLen + 1], '#');   // nothing past the destination
        if (c.rc == 0) {
            int16_t len = 0;
            std::memcpy(&len, out.data(), 2);
            EXPECT_EQ(len, static_cast<int16_t>(std::strlen(c.text)));
            EXPECT_STREQ(out.data() + 2, c.text);
        }
    }
    s_COLMoveDef other{};
    other.Src.DataType = RDB_DT_INTEGER;
    other.Dst.DataType = RDB_DT_VARCHARZ;
    other.Dst.Len = 36;
    other.NumCharConvMode = 1;
    int32_t v = 5;
    char out[40];
    EXPECT_EQ(col->ColMoveCompExec(&other, &v, out), COL_CANNOT_COPY);
}
