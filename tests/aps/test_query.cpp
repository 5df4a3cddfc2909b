// Answers of whole queries through cursors and RID scans over small tables,
// checked against hand-written expectations: predicates left to the row test
// when one index is dropped for another.
#include "ixfix.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

using namespace apsfix;

// ID, N, A: indexes on ID, on N,A and on A.
class ApsDiscardTest : public ApsIxTest {
protected:
    void SetUp() override
    {
        ApsIxTest::SetUp();
        // A failed ASSERT leaves only the function it stands in, so the base's SetUp returns here
        // either way. Without this test the table would be built on a fixture that isn't ready.
        if (HasFatalFailure())
            return;
        std::string err;
        ASSERT_TRUE(ixb::ParseColumns("ID:I,N:C2,A:I", &rows, &err)) << err;
        // The position in this list is the RRN, counted from 0, while IDs count from 1: {"X", 3}
        // becomes RRN 4 with ID 5. The expected vectors of the tests hold RRNs, so a row inserted
        // in the middle shifts them.
        const struct { const char* n; int32_t a; } data[] = {{"X", 1}, {"X", 9}, {"Y", 1}, {"Y", 2}, {"X", 3}, {"Z", 4}};
        int32_t id = 1;
        for (const auto& d : data) {
            uint8_t* row = rows.AddRow();
            ixb::SetInt(rows, row, 0, id++);
            ixb::SetChar(rows, row, 1, d.n);
            ixb::SetInt(rows, row, 2, d.a);
        }
        // Key columns are given here by their index from 0; the predicates of a query number the
        // same columns from 1.
        OpenSession(ixfix::BuildFile(rows, {{"IXID", {0}}, {"IXNA", {1, 2}}, {"IXA", {2}}}, "discard.idx"));
    }
};

// No index covers the term, so N,A is dropped for A (the subset rule): A
// decides A <> 9, and N = 'X' is left to the row test.
TEST_F(ApsDiscardTest, DroppedIndexLeavesItsPredicatesToTheRowTest)
{
    ixb::Query q;
    // N = 'X' holds for RRNs 0, 1 and 4, and A <> 9 then removes RRN 1. ID >= 0 holds for every
    // row, so it changes the choice of index but not the answer.
    q.Pred(2, APS_OP_EQ, {ixb::CharValue("X", 2)}).Pred(3, APS_OP_NE, {I(9)}).Pred(1, APS_OP_GE, {I(0)});
    int16_t rc = -1;
    EXPECT_EQ(ixfix::CursorRrns(s, rows, q, &rc), (std::vector<int32_t>{0, 4}));
    EXPECT_EQ(rc, 0);
    // The right rows alone would not show who evaluated N = 'X'; this checks that the plan asked
    // for the row comparison.
    EXPECT_EQ(s.Spec()->RowComp, 1);
    EXPECT_EQ(ixfix::RidScanRrns(s, rows, q, &rc), (std::vector<int32_t>{0, 4}));
    EXPECT_EQ(rc, 0);
}

// ---- nulls as SQL reads them -------------------------------------------------------------------

namespace {

// A value of a row or a predicate, decoded: null, an integer or a text
// without its zero padding.
struct Val {
    // isInt tells which of i and t holds the value; neither is meaningful when null is set.
    bool null = false;
    bool isInt = true;
    int32_t i = 0;
    std::string t;
};

// Three-way order, -1, 0 or 1. Both values must be of the same kind, since only a's is looked at,
// and nulls must be ruled out beforehand. Texts compare bytewise as unsigned characters and a
// prefix comes first: "A" < "AB".
int Order(const Val& a, const Val& b)
{
    if (a.isInt)
        return a.i < b.i ? -1 : a.i > b.i ? 1 : 0;
    return a.t.compare(b.t) < 0 ? -1 : a.t.compare(b.t) > 0 ? 1 : 0;
}

std::string Unpad(const uint8_t* p, size_t n)
{
    // The explicit length matters for a value that fills its column and so has no zero byte: find
    // then gives npos and substr keeps all n bytes.
    std::string s(reinterpret_cast<const char*>(p), n);
    return s.substr(0, s.find('\0'));
}

// SQL's LIKE over the value's characters, by recursion.
bool SqlLike(const std::string& v, size_t i, const std::string& pat, size_t j, char esc)
{
    // The pattern has to use up the whole value: "X" against "XY" ends here with i = 1 of 2 and
    // fails.
    if (j == pat.size())
        return i == v.size();
    // A % either stands for nothing more, moving on in the pattern, or swallows one character and
    // stays in place. The bound on i ends the recursion.
    if (pat[j] == '%')
        return SqlLike(v, i, pat, j + 1, esc) || (i < v.size() && SqlLike(v, i + 1, pat, j, esc));
    // The character after an escape is compared literally, so an escaped % or _ is no wildcard. An
    // escape that ends the pattern has nothing to protect and falls through to be compared as an
    // ordinary character.
    if (esc && pat[j] == esc && j + 1 < pat.size())
        return i < v.size() && v[i] == pat[j + 1] && SqlLike(v, i + 1, pat, j + 2, esc);
    return i < v.size() && (pat[j] == '_' || v[i] == pat[j]) && SqlLike(v, i + 1, pat, j + 1, esc);
}

// Whether a row satisfies a predicate under SQL's rules: a comparison with
// a null is unknown, which no predicate but IS NULL turns into true.
bool SqlAccepts(const ixb::RowFile& f, const s_APSQry_Pred* p, const uint8_t* row)
{
    const s_SargablePred& s = p->PredType.sarg;
    // ColNum counts from 1, the columns of the row file from 0.
    int col = s.ColNum - 1;
    const ixb::Column& c = f.cols[static_cast<size_t>(col)];
    Val v;
    v.null = ixb::IsNull(f, row, col);
    v.isInt = c.type == ixb::kInt;
    if (!v.null) {
        if (v.isInt)
            v.i = ixb::GetInt(f, row, col);
        else
            v.t = ixb::GetChar(f, row, col);
    }
    // The order of these three tests carries the null rule: IS NULL is answered first, then a null
    // fails everything else, including <>, NOT IN and NOT LIKE, which would otherwise come out
    // true by negation.
    if (p->RelOp == APS_OP_ISNULL)
        return v.null;
    if (v.null)
        return false;
    if (p->RelOp == APS_OP_NOTNULL)
        return true;
    // Decodes the predicate's k-th value in the type of the column, so that Order always gets two
    // values of one kind. Texts share the one length ValLen and lose their padding as the row's
    // value did.
    auto arg = [&](int k) {
        Val a;
        a.isInt = v.isInt;
        const uint8_t* b = static_cast<const uint8_t*>(s.pValue[k]);
        if (v.isInt)
            a.i = ixb::DecodeInt(b);
        else
            a.t = Unpad(b, static_cast<size_t>(s.ValLen));
        return a;
    };
    // An empty list matches nothing, which makes NOT IN true for any value that is not null.
    auto in = [&] {
        for (int k = 0; k < s.NumValues; ++k)
            if (Order(v, arg(k)) == 0)
                return true;
        return false;
    };
    // Each bound has its own inclusive flag: for -2 to 2 with both flags 0, the values -1, 0 and 1
    // remain.
    auto between = [&] {
        int lo = Order(v, arg(0)), hi = Order(v, arg(1));
        return (s.BetweenVal1Inclusive ? lo >= 0 : lo > 0) && (s.BetweenVal2Inclusive ? hi <= 0 : hi < 0);
    };
    // The pattern keeps all ValLen bytes and is not unpadded, so its length must be exact. A
    // second value, if there is one, supplies the escape character; 0 means none.
    auto like = [&] {
        std::string pat(static_cast<const char*>(s.pValue[0]), static_cast<size_t>(s.ValLen));
        char esc = s.NumValues >= 2 ? *static_cast<const char*>(s.pValue[1]) : 0;
        return SqlLike(v.t, 0, pat, 0, esc);
    };
    switch (p->RelOp) {
    case APS_OP_EQ: return Order(v, arg(0)) == 0;
    case APS_OP_NE: return Order(v, arg(0)) != 0;
    case APS_OP_GE: return Order(v, arg(0)) >= 0;
    case APS_OP_GT: return Order(v, arg(0)) > 0;
    case APS_OP_LE: return Order(v, arg(0)) <= 0;
    case APS_OP_LT: return Order(v, arg(0)) < 0;
    case APS_OP_IN: return in();
    case APS_OP_NOTIN: return !in();
    case APS_OP_BETWEEN: return between();
    case APS_OP_NOTBETWEEN: return Order(v, arg(0)) < 0 || Order(v, arg(1)) > 0;   // bytes cleared, as SQL reads it
    case APS_OP_LIKE: return like();
    case APS_OP_NOTLIKE: return !like();
    default: return false;
    }
}

// The expected answer by SQL's rules, worked out from the rows without any index: predicates of a
// term are ANDed, terms are ORed. RRNs come out ascending, and the break after the first accepting
// term keeps a row that satisfies several terms from appearing twice. A term without predicates
// accepts every row.
std::vector<int32_t> SqlRrns(const ixb::RowFile& f, ixb::Query& q)
{
    s_APSQry_Hdr* h = q.Get();
    std::vector<int32_t> out;
    for (uint32_t r = 0; r < f.Rows(); ++r) {
        for (const s_APSQry_Term* t = h->p1stTerm; t; t = t->pNext) {
            bool all = true;
            for (const s_APSQry_Pred* p = t->p1stPred; p && all; p = p->pNext)
                all = SqlAccepts(f, p, f.Row(r));
            if (all) {
                out.push_back(static_cast<int32_t>(r));
                break;
            }
        }
    }
    return out;
}

// Gives text values the width of column S, which is 3.
std::vector<uint8_t> C(const char* t) { return ixb::CharValue(t, 3); }

}  // namespace

// K: integers and nulls; S: texts and nulls; G: a group for two-column keys.
class ApsNullTest : public ApsIxTest {
protected:
    void SetUp() override
    {
        ApsIxTest::SetUp();
        if (HasFatalFailure())
            return;
        std::string err;
        ASSERT_TRUE(ixb::ParseColumns("G:I,K:I?,S:C3?", &rows, &err)) << err;
        // The null patterns have periods 4 and 5 and the groups period 3, so 60 rows hold every
        // combination of group, null K and null S once. K runs from -5 to 5. The empty text is a
        // value, distinct from null. Group 1 sees only "AB", "ZZZ" and nulls in S, because r % 3
        // == 1 leaves r % 6 at 1 or 4.
        for (int r = 0; r < 60; ++r) {
            uint8_t* row = rows.AddRow();
            ixb::SetInt(rows, row, 0, r % 3);
            if (r % 4 == 1)
                ixb::SetNull(rows, row, 1);
            else
                ixb::SetInt(rows, row, 1, (r * 7) % 11 - 5);
            static const char* texts[] = {"A", "AB", "B", "", "ZZZ", "X"};
            if (r % 5 == 2)
                ixb::SetNull(rows, row, 2);
            else
                ixb::SetChar(rows, row, 2, texts[r % 6]);
        }
    }
};

// Every comparison code on a nullable integer and a nullable text key, alone
// and behind an equality on the key's first column, through cursors and RID scans.
TEST_F(ApsNullTest, NullsSatisfyOnlyIsNull)
{
    // IK and IS serve the predicate alone; IGK and IGS have it as second key column behind G,
    // where nulls lie within each group instead of in one run of the whole index.
    OpenSession(ixfix::BuildFile(rows, {{"IK", {1}}, {"IS", {2}}, {"IGK", {0, 1}}, {"IGS", {0, 2}}}, "nulls.idx"));
    struct Case {
        int16_t col;
        uint8_t op;
        std::vector<std::vector<uint8_t>> values;
        // Cases that leave these out get inclusive bounds; the exclusive BETWEEN and the NOT
        // BETWEEN cases pass 0, 0.
        uint8_t lowIncl = 1, highIncl = 1;
    } cases[] = {
        {2, APS_OP_EQ, {I(0)}},          {2, APS_OP_NE, {I(0)}},
        {2, APS_OP_GE, {I(-1)}},         {2, APS_OP_GT, {I(2)}},
        {2, APS_OP_LE, {I(1)}},          {2, APS_OP_LT, {I(-2)}},
        {2, APS_OP_IN, {I(-5), I(3)}},   {2, APS_OP_NOTIN, {I(-5), I(3)}},
        {2, APS_OP_BETWEEN, {I(-2), I(2)}}, {2, APS_OP_BETWEEN, {I(-2), I(2)}, 0, 0},
        {2, APS_OP_NOTBETWEEN, {I(-2), I(2)}, 0, 0},
        {2, APS_OP_ISNULL, {}},          {2, APS_OP_NOTNULL, {}},
        {3, APS_OP_EQ, {C("AB")}},       {3, APS_OP_NE, {C("AB")}},
        {3, APS_OP_GE, {C("B")}},        {3, APS_OP_GT, {C("A")}},
        {3, APS_OP_LE, {C("B")}},        {3, APS_OP_LT, {C("X")}},
        {3, APS_OP_IN, {C("A"), C("ZZZ")}}, {3, APS_OP_NOTIN, {C("A"), C("ZZZ")}},
        {3, APS_OP_BETWEEN, {C("AB"), C("X")}}, {3, APS_OP_NOTBETWEEN, {C("AB"), C("X")}, 0, 0},
        {3, APS_OP_LIKE, {{'%'}}},       {3, APS_OP_NOTLIKE, {{'A', '%'}}},
        {3, APS_OP_ISNULL, {}},          {3, APS_OP_NOTNULL, {}},
    };
    for (bool grouped : {false, true}) {
        for (const Case& c : cases) {
            ixb::Query q;
            if (grouped)
                q.Pred(1, APS_OP_EQ, {I(1)});
            q.Pred(c.col, c.op, c.values, c.lowIncl, c.highIncl);
            // The reference comes from SqlRrns, not from the fixture's BruteRrns, which is itself
            // checked against it below. The damage test relies on BruteRrns for its expectations.
            std::vector<int32_t> want = SqlRrns(rows, q);
            std::string what = "col " + std::to_string(c.col) + " op " + std::to_string(c.op) +
                               (grouped ? " after G = 1" : "");
            // Starting from -1 makes a helper that never sets the code fail the check for 0.
            int16_t rc = -1;
            EXPECT_EQ(ixfix::CursorRrns(s, rows, q, &rc), want) << what;
            EXPECT_EQ(rc, 0) << what;
            EXPECT_EQ(ixfix::RidScanRrns(s, rows, q, &rc), want) << what;
            EXPECT_EQ(rc, 0) << what;
            EXPECT_EQ(ixfix::BruteRrns(rows, q), want) << what;
        }
    }
}

// The zero padding of a shorter value is no part of it; an empty pattern
// matches every value, an empty NOT LIKE none.
TEST_F(ApsDiscardTest, LikeNeverMatchesPadding)
{
    // Column N is two bytes wide and each value one character, so a zero byte follows it. "X_" and
    // "__" would match if that byte counted; "_" matches all six rows because it does not.
    struct Case {
        uint8_t op;
        std::string pat;
        char esc;
        std::vector<int32_t> want;
    } cases[] = {
        {APS_OP_LIKE, "X_", 0, {}},
        {APS_OP_LIKE, "__", 0, {}},
        {APS_OP_LIKE, "X!", '!', {}},
        {APS_OP_LIKE, "X%", 0, {0, 1, 4}},
        {APS_OP_LIKE, "_", 0, {0, 1, 2, 3, 4, 5}},
        {APS_OP_NOTLIKE, "X_", 0, {0, 1, 2, 3, 4, 5}},
        {APS_OP_LIKE, "", 0, {0, 1, 2, 3, 4, 5}},
        {APS_OP_NOTLIKE, "", 0, {}},
    };
    for (const Case& c : cases) {
        ixb::Query q;
        // The pattern is passed at its own length, not padded to the column's width; added zeros
        // would become characters to match.
        std::vector<std::vector<uint8_t>> values = {std::vector<uint8_t>(c.pat.begin(), c.pat.end())};
        if (c.esc)
            values.push_back({static_cast<uint8_t>(c.esc)});
        q.Pred(2, c.op, values);
        std::string what = std::to_string(c.op) + " '" + c.pat + "'";
        int16_t rc = -1;
        EXPECT_EQ(ixfix::CursorRrns(s, rows, q, &rc), c.want) << what;
        EXPECT_EQ(rc, 0) << what;
        EXPECT_EQ(ixfix::RidScanRrns(s, rows, q, &rc), c.want) << what;
        EXPECT_EQ(rc, 0) << what;
        EXPECT_EQ(ixfix::BruteRrns(rows, q), c.want) << what;
    }
}

// ---- damaged index files ------------------------------------------------------------------------

namespace {

// Copied with memcpy because key records may have any length, so a word in a block need not be
// aligned.
uint32_t Word(const std::vector<uint8_t>& f, size_t at)
{
    uint32_t v;
    std::memcpy(&v, &f[at], 4);
    return v;
}
void PutWord(std::vector<uint8_t>& f, size_t at, uint32_t v) { std::memcpy(&f[at], &v, 4); }
// Blocks are 4096 bytes: the type in byte 0, the 16-bit entry count at offset 2 and the entries
// from offset 4.
void PutCount(std::vector<uint8_t>& f, uint32_t rbn, uint16_t n) { std::memcpy(&f[rbn * 4096 + 2], &n, 2); }
uint16_t Count(const std::vector<uint8_t>& f, uint32_t rbn)
{
    uint16_t n;
    std::memcpy(&n, &f[rbn * 4096 + 2], 2);
    return n;
}

}  // namespace

// K: 40 values of 25 rows each, and a unique ID; small blocks so that both
// indexes have index sets and the duplicate lists span blocks.
class ApsDamageTest : public ApsIxTest {
protected:
    void SetUp() override
    {
        ApsIxTest::SetUp();
        if (HasFatalFailure())
            return;
        std::string err;
        ASSERT_TRUE(ixb::ParseColumns("ID:I,K:I", &rows, &err)) << err;
        for (int r = 0; r < 1000; ++r) {
            uint8_t* row = rows.AddRow();
            // 37 and 1000 share no factor, so the IDs are 0 to 999, each once, but not in row
            // order: RRN 1 has ID 37.
            ixb::SetInt(rows, row, 0, (r * 37) % 1000);
            ixb::SetInt(rows, row, 1, r % 40);
        }
        ixfix::FileOpts opts;
        opts.seqFill = 16;
        opts.idxFill = 4;
        path = ixfix::BuildFile(rows, {{"IID", {0}, true}, {"IK", {1}}}, "damage.idx", opts);
        std::ifstream in(path, std::ios::binary);
        // The undamaged bytes; every mutation starts from a copy of them, so faults do not add up.
        image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ixb::IndexFile f;
        ASSERT_TRUE(ixb::OpenIndex(path, false, &f, &err)) << err;
        // Mutate finds its targets through these descriptors, taken from the intact file.
        for (const s_APS_IXDesc& d : f.descs)
            descs.push_back(d);
    }
    // A structural fault no scan can take for data, in a block of an index.
    void Mutate(std::mt19937& rng, std::vector<uint8_t>& f, std::string* what)
    {
        // All choices come from rng, so the seed fixes the whole series; adding or removing a draw
        // changes every later mutation. Some draws leave the bytes as they were, which is why the
        // test also accepts the right rows.
        const s_APS_IXDesc& d = descs[rng() % descs.size()];
        uint32_t seq = d.RBN_1stSeqBlk + rng() % (d.RBN_LastSeqBlk - d.RBN_1stSeqBlk + 1);
        uint16_t n = Count(f, seq);
        uint32_t at = seq * 4096 + 4 + (rng() % n) * d.MaxKeyRecLen;
        switch (rng() % 7) {
        case 0: {   // a block of another type
            uint32_t rbn = d.RBN_1stSeqBlk + rng() % (f.size() / 4096 - d.RBN_1stSeqBlk);
            // The result is 1, 2 or 3 and never the old type: 1 becomes 2, 2 becomes 3, 3 becomes
            // 1.
            f[rbn * 4096] = static_cast<uint8_t>(f[rbn * 4096] % 3 + 1);
            *what = "type of block " + std::to_string(rbn);
            break;
        }
        case 1:   // a count beyond the block
            // One more than the records a whole block could hold, even without its header, is the
            // least count written.
            PutCount(f, seq, static_cast<uint16_t>(4096 / d.MaxKeyRecLen + 1 + rng() % 1000));
            *what = "count of block " + std::to_string(seq);
            break;
        case 2:   // an RRN beyond the table
            // A word of 0 or more is an RRN and moves past the last row, 999. A negative one
            // becomes INT32_MIN, which has no positive counterpart in 32 bits.
            if (static_cast<int32_t>(Word(f, at + d.RidOffset)) >= 0)
                PutWord(f, at + d.RidOffset, 1000 + rng() % 100000);
            else
                PutWord(f, at + d.RidOffset, static_cast<uint32_t>(INT32_MIN));
            *what = "RID in block " + std::to_string(seq);
            break;
        case 3:   // two keys exchanged, within a block or across two
            // Across blocks, the last record of this one changes places with the first of the
            // next; otherwise two neighbours in the block do. Whole records move, RIDs included,
            // so only the key order breaks.
            if (seq < d.RBN_LastSeqBlk && rng() % 2) {
                uint32_t a = seq * 4096 + 4 + (n - 1) * d.MaxKeyRecLen, b = (seq + 1) * 4096 + 4;
                std::vector<uint8_t> t(&f[a], &f[a] + d.MaxKeyRecLen);
                std::memcpy(&f[a], &f[b], d.MaxKeyRecLen);
                std::memcpy(&f[b], t.data(), d.MaxKeyRecLen);
            } else if (n >= 2) {
                uint32_t a = seq * 4096 + 4 + (rng() % (n - 1)) * d.MaxKeyRecLen;
                std::vector<uint8_t> t(&f[a], &f[a] + d.MaxKeyRecLen);
                std::memcpy(&f[a], &f[a + d.MaxKeyRecLen], d.MaxKeyRecLen);
                std::memcpy(&f[a + d.MaxKeyRecLen], t.data(), d.MaxKeyRecLen);
            }
            *what = "keys exchanged in block " + std::to_string(seq);
            break;
        case 4:   // a child outside the file
            if (d.RBN_1stIXSet) {
                uint32_t root = d.RBN_1stIXSet;
                uint32_t pair = rng() % Count(f, root);
                // Blocks are numbered from 0, so the file's block count is the first number
                // outside it.
                PutWord(f, root * 4096 + 4 + pair * (d.MaxKeyRecLen), static_cast<uint32_t>(f.size() / 4096 + rng() % 50));
            }
            *what = "child of the root";
            break;
        default:   // a duplicate list broken: out of order, beyond the table or unended
            if (d.RBN_DupRid && d.CntDupBlk > 0) {
                uint32_t rbn = d.RBN_DupRid + rng() % static_cast<uint32_t>(d.CntDupBlk);
                uint16_t m = Count(f, rbn);
                // Slot 0 is left alone, so a slot that is zeroed has an entry before it in the
                // block to be out of order with.
                uint32_t slot = 1 + rng() % (m > 1 ? m - 1 : 1);
                size_t sa = rbn * 4096 + 4 + slot * 4;
                int32_t v = static_cast<int32_t>(Word(f, sa));
                int kind = rng() % 3;
                // Zero breaks the ascending order, kind 1 goes beyond the table but keeps the
                // sign, and otherwise a negative slot loses its sign, so the list no longer ends
                // there.
                if (kind == 0 && v > 0)
                    PutWord(f, sa, 0);
                else if (kind == 1)
                    PutWord(f, sa, v < 0 ? static_cast<uint32_t>(-(1000 + static_cast<int32_t>(rng() % 50)))
                                         : 1000 + rng() % 50);
                else
                    PutWord(f, sa, v < 0 ? static_cast<uint32_t>(-v) : static_cast<uint32_t>(v));
                *what = "duplicate slot " + std::to_string(slot) + " of block " + std::to_string(rbn);
            }
            break;
        }
    }
    std::string path;
    std::vector<uint8_t> image;
    std::vector<s_APS_IXDesc> descs;
};

// Every answer over a damaged file is either the right rows or 21750.
TEST_F(ApsDamageTest, SeededMutationsGiveTheRowsOrAnError)
{
    std::mt19937 rng(20261212);
    int errors = 0;
    for (int i = 0; i < 300; ++i) {
        std::vector<uint8_t> f = image;
        std::string what;
        Mutate(rng, f, &what);
        std::string p = ixfix::TempPath("mutant.idx");
        // The temporary stream is destroyed at the end of this statement, so the file is
        // completely written before the session opens it.
        std::ofstream(p, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(f.data()),
                                                                   static_cast<std::streamsize>(f.size()));
        s.Close();
        OpenSession(p);
        if (HasFatalFailure())
            return;
        int32_t id = static_cast<int32_t>(rng() % 1000), k = static_cast<int32_t>(rng() % 40);
        ixb::Query queries[4];
        // The four queries take different paths: a range on ID, one duplicate list, two lists with
        // a second predicate on ID, and two terms that may accept the same row. (k + 7) % 40
        // always differs from k: 35 gives 2.
        queries[0].Pred(1, APS_OP_GE, {I(id)});
        queries[1].Pred(2, APS_OP_EQ, {I(k)});
        queries[2].Pred(2, APS_OP_IN, {I(k), I((k + 7) % 40)}).Pred(1, APS_OP_LT, {I(id)});
        queries[3].Pred(2, APS_OP_EQ, {I(k)}).Term().Pred(1, APS_OP_BETWEEN, {I(id), I(id + 50)});
        for (int qi = 0; qi < 4; ++qi) {
            // Computed from the rows in memory, which the damage to the file does not touch.
            std::vector<int32_t> want = ixfix::BruteRrns(rows, queries[qi]);
            for (bool rid : {false, true}) {
                int16_t rc = -1;
                std::vector<int32_t> got = rid ? ixfix::RidScanRrns(s, rows, queries[qi], &rc)
                                               : ixfix::CursorRrns(s, rows, queries[qi], &rc);
                if (rc) {
                    // 21750, or the reader's own code for a block outside the file.
                    EXPECT_TRUE(rc == APSERR_EXEC_OPERFAIL || rc == ixb::kReadFailed) << rc << " " << i << ": " << what << ", query " << qi;
                    ++errors;
                } else {
                    // With a return code of 0 the answer must be complete; rows lost or added
                    // without an error fail here.
                    EXPECT_EQ(got, want) << i << ": " << what << ", query " << qi << (rid ? " (RID scan)" : "");
                }
            }
        }
    }
    // Guards against mutations that no longer hit anything: of the 2400 answers, from 300 files,
    // four queries and two kinds of scan, more than 100 must be errors.
    EXPECT_GT(errors, 100);
}
