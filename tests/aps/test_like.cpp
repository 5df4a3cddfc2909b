// LIKE: the matcher as a table of pattern cases (wildcards at every place,
// escapes, empty patterns and strings, zero-padded keys), against an
// independent matcher on random patterns, and through an index scan of a
// nullable key, with new patterns installed by RID-scan key values.
#include "apsint.h"
#include "ixfix.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

namespace {

struct LikeCase {
    std::string str;    // its length is the string length; zero bytes included
    const char* pat;
    char esc;
    bool match;
};

const LikeCase kCases[] = {
    // wildcards
    {"AXXB", "A%B", 0, true},
    {"AXXC", "A%B", 0, false},
    {"ABC", "%BC", 0, true},
    {"ABC", "A%C", 0, true},
    {"ABC", "AB%", 0, true},
    {"ABC", "_BC", 0, true},
    {"ABC", "A_C", 0, true},
    {"ABC", "AB_", 0, true},
    {"ABC", "A__", 0, true},
    {"ABC", "____", 0, false},
    {"ABC", "%%C%%", 0, true},
    {"XABYABZ", "%AB%AB%", 0, true},
    {"AAAB", "A%AB", 0, true},
    {"AAAAB", "%A%A%A", 0, false},
    {"ABC", "abc", 0, false},
    // the pattern longer than the value: only a rest of '%' matches
    {"AB", "ABC", 0, false},
    {"AB", "AB_", 0, false},
    {"AB", "AB%", 0, true},
    {"AB", "AB%%%", 0, true},
    // empty patterns and strings
    {"ABC", "", 0, true},
    {"", "", 0, true},
    {"", "%", 0, true},
    {"", "%%", 0, true},
    {"", "_", 0, false},
    {"", "A", 0, false},
    // zero padding ends the string
    {std::string("AB\0\0", 4), "AB", 0, true},
    {std::string("AB\0\0", 4), "%B", 0, true},
    {std::string("AB\0\0", 4), "AB_", 0, false},
    {std::string("X\0", 2), "X_", 0, false},
    {std::string("X\0", 2), "__", 0, false},
    {std::string("X\0", 2), "X!", '!', false},
    {std::string("X\0", 2), "X%", 0, true},
    {std::string("X\0", 2), "_", 0, true},
    {std::string("ABC\0", 4), "AB", 0, false},
    // escapes
    {"A%", "A\\%", '\\', true},
    {"AB", "A\\%", '\\', false},
    {"100%", "100!%", '!', true},
    {"1000", "100!%", '!', false},
    {"A_C", "A!_C", '!', true},
    {"ABC", "A!_C", '!', false},
    {"A!", "A!!", '!', true},
    {"AB", "AB!", '!', false},
    {"A%", "A%%", '%', true},
    {"AB", "A%%", '%', false},
    {"A%B", "%!%%", '!', true},
    {"AB", "%!%%", '!', false},
};

std::string Name(const LikeCase& c)
{
    std::string s;
    for (char ch : c.str)
        s += ch ? std::string(1, ch) : std::string("\\0");
    return "'" + s + "' LIKE '" + c.pat + "'" + (c.esc ? std::string(" ESCAPE '") + c.esc + "'" : "");
}

const uint8_t* U(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }
const uint8_t* U(const char* s) { return reinterpret_cast<const uint8_t*>(s); }

}  // namespace

TEST(ApsLike, PatternCases)
{
    for (const LikeCase& c : kCases) {
        // The string as the index scan hands it over: its bytes and a zero after them.
        std::string str = c.str + std::string(1, '\0');
        int16_t len = static_cast<int16_t>(c.str.size());
        EXPECT_EQ(APS_ApeServ_Like(U(str), U(c.pat), len, static_cast<uint8_t>(c.esc)), c.match ? 128 : 0)
            << Name(c);
        EXPECT_EQ(ixb::LikeMatches(U(str), len, U(c.pat), static_cast<int32_t>(std::strlen(c.pat)),
                                   static_cast<uint8_t>(c.esc)),
                  c.match)
            << "reference: " << Name(c);
    }
}

// A pattern of many '%' against a long string that it cannot match is
// answered in string x pattern steps, not by trying every split.
TEST(ApsLike, HostilePatternsEndQuickly)
{
    std::string str(250, 'a');
    std::string pat;
    for (int i = 0; i < 40; ++i)
        pat += "%a";
    pat += "%b";
    EXPECT_EQ(APS_ApeServ_Like(U(str), U(pat.c_str()), 250, 0), 0);
    EXPECT_TRUE(ApsLikeMatch(U(str), 250, U(pat.c_str()), static_cast<int32_t>(pat.size() - 2), 0));
}

TEST(ApsLike, AgreesWithAnIndependentMatcher)
{
    std::mt19937 rng(4242);
    const char pattern[] = {'A', 'B', '%', '_', '!'};
    const char text[] = {'A', 'B', '%', '_', '!', '\0'};
    for (int i = 0; i < 100000; ++i) {
        std::string p(rng() % 7, ' '), s(rng() % 7, ' ');
        for (char& ch : p)
            ch = pattern[rng() % sizeof pattern];
        for (char& ch : s)
            ch = text[rng() % sizeof text];
        uint8_t esc = rng() % 2 ? '!' : 0;
        int32_t len = static_cast<int32_t>(s.size());
        ASSERT_EQ(ApsLikeMatch(U(s), len, U(p), static_cast<int32_t>(p.size()), esc),
                  ixb::LikeMatches(U(s), len, U(p), static_cast<int32_t>(p.size()), esc))
            << "'" << s << "' LIKE '" << p << "' esc " << static_cast<int>(esc);
    }
}

// ---- through an index scan ---------------------------------------------------------------------

class ApsLikeScanTest : public ApsIxTest {
protected:
    void SetUp() override
    {
        ApsIxTest::SetUp();
        if (HasFatalFailure())
            return;
        std::string err;
        ASSERT_TRUE(ixb::ParseColumns("ID:I,S:C8?", &rows, &err)) << err;
        const char* values[] = {"AXXB", "AXXC", "ABC", "AB", "A%", "A_C", "100%", "", "ZZZZZZZZ", nullptr};
        int id = 0;
        for (const char* v : values) {
            uint8_t* row = rows.AddRow();
            ixb::SetInt(rows, row, 0, id++);
            if (v)
                ixb::SetChar(rows, row, 1, v);
            else
                ixb::SetNull(rows, row, 1);
        }
        OpenSession(ixfix::BuildFile(rows, {{"IS", {1}}}, "like.idx"));
    }
};

// One RID-scan plan; each pattern comes as new key values of the scan (some
// longer than the first, so the value area grows), with its escape or none.
TEST_F(ApsLikeScanTest, NewPatternsThroughRidScanKeys)
{
    ixb::Query q;
    q.Pred(2, APS_OP_LIKE, {std::vector<uint8_t>{'A', '%'}});
    s_APSQry_Hdr* h = q.Table(1, &rows, static_cast<int32_t>(rows.rowLen)).Get();
    s_APS_RidScan_Results* res = nullptr;
    ASSERT_EQ(aps->pApsRidScanSet(s.stmt, h, &res), 0);
    ASSERT_EQ(h->NeedFullRowCompare, 1);   // the index decides LIKE alone
    s_APSQry_Pred* p = q.PredAt(0, 0);
    for (const LikeCase& c : kCases) {
        std::string pat = c.pat;
        std::string esc(1, c.esc);
        const void* values[] = {pat.data(), esc.data()};
        p->PredType.sarg.pValue = values;
        p->PredType.sarg.ValLen = static_cast<int16_t>(pat.size());
        p->PredType.sarg.NumValues = c.esc ? 2 : 1;
        ASSERT_EQ(aps->pApsRidScanKey(s.stmt, h), 0) << Name(c);
        std::vector<int32_t> got(res->RRNs, res->RRNs + res->RRNCount);
        std::sort(got.begin(), got.end());
        std::vector<int32_t> expected;
        for (uint32_t r = 0; r < rows.Rows(); ++r)
            if (ixb::PredAccepts(rows, p, rows.Row(r)))
                expected.push_back(static_cast<int32_t>(r));
        EXPECT_EQ(got, expected) << Name(c);
    }
    EXPECT_EQ(aps->pApsRidScanEnd(s.stmt), 0);
}

TEST_F(ApsLikeScanTest, NullKeysFailLikeAndNotLike)
{
    ixb::Query like, notLike;
    like.Pred(2, APS_OP_LIKE, {std::vector<uint8_t>{'%'}});
    notLike.Pred(2, APS_OP_NOTLIKE, {std::vector<uint8_t>{'%'}});
    int16_t rc = -1;
    std::vector<int32_t> all = ixfix::CursorRrns(s, rows, like, &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(all, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(ixfix::CursorRrns(s, rows, notLike, &rc), std::vector<int32_t>{});
    EXPECT_EQ(rc, 0);
}
