// The index operators against brute force: one index file over a
// 1,000,000-row table, built once for the program; equality, ranges, IN
// lists, LIKE, NOT forms, nulls, AND of indexes and OR of terms, through
// cursors and RID scans, with both bit map forms and both byte orders.
#include "ixfix.h"

#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>

using namespace apsfix;
using ixfix::IndexDef;

namespace {

constexpr uint32_t kRows = 1000000;
enum : int16_t { A = 1, B = 2, S = 3, N = 4 };   // column numbers

std::vector<uint8_t> T(const std::string& s) { return ixb::CharValue(s, 6); }
std::vector<uint8_t> P(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// A: 0..99999 (about ten rows each), B: 0..99, S: 1 to 6 letters A..H,
// N: -500..499 or null (one in ten).
void MakeRows(ixb::RowFile* f)
{
    std::string err;
    ASSERT_TRUE(ixb::ParseColumns("A:I,B:I,S:C6,N:I?", f, &err)) << err;
    f->data.reserve(static_cast<size_t>(kRows) * f->rowLen);
    std::mt19937 rng(12345);
    for (uint32_t r = 0; r < kRows; ++r) {
        uint8_t* row = f->AddRow();
        ixb::SetInt(*f, row, 0, static_cast<int32_t>(rng() % 100000));
        ixb::SetInt(*f, row, 1, static_cast<int32_t>(rng() % 100));
        std::string s(1 + rng() % 6, 'A');
        for (char& ch : s)
            ch = static_cast<char>('A' + rng() % 8);
        ixb::SetChar(*f, row, 2, s);
        if (rng() % 10 == 0)
            ixb::SetNull(*f, row, 3);
        else
            ixb::SetInt(*f, row, 3, static_cast<int32_t>(rng() % 1000) - 500);
    }
}

using QueryMaker = void (*)(ixb::Query&);

struct Case {
    const char* what;
    QueryMaker make;
};

// Every comparison code, every plan shape, nulls, and the IN lists the scan
// used to get wrong (unsorted values, a value twice, two IN columns).
const Case kCases[] = {
    {"A = v (a duplicate list)", [](ixb::Query& q) { q.Pred(A, APS_OP_EQ, {I(777)}); }},
    {"A IN unsorted, repeated", [](ixb::Query& q) { q.Pred(A, APS_OP_IN, {I(99999), I(5), I(123), I(5), I(0)}); }},
    {"A BETWEEN", [](ixb::Query& q) { q.Pred(A, APS_OP_BETWEEN, {I(1000), I(1100)}); }},
    {"A BETWEEN excluded bounds", [](ixb::Query& q) { q.Pred(A, APS_OP_BETWEEN, {I(1000), I(1100)}, 0, 0); }},
    {"A > v", [](ixb::Query& q) { q.Pred(A, APS_OP_GT, {I(99900)}); }},
    {"A >= v", [](ixb::Query& q) { q.Pred(A, APS_OP_GE, {I(99900)}); }},
    {"A < v", [](ixb::Query& q) { q.Pred(A, APS_OP_LT, {I(50)}); }},
    {"A <= v", [](ixb::Query& q) { q.Pred(A, APS_OP_LE, {I(50)}); }},
    {"A range of two predicates", [](ixb::Query& q) { q.Pred(A, APS_OP_GE, {I(300)}).Pred(A, APS_OP_LT, {I(320)}); }},
    {"nothing qualifies", [](ixb::Query& q) { q.Pred(A, APS_OP_GT, {I(200000)}); }},
    {"B = v AND A < v (AND of two indexes)",
     [](ixb::Query& q) { q.Pred(B, APS_OP_EQ, {I(7)}).Pred(A, APS_OP_LT, {I(5000)}); }},
    {"three indexes (cascaded AND)",
     [](ixb::Query& q) {
         q.Pred(B, APS_OP_EQ, {I(7)}).Pred(A, APS_OP_LT, {I(30000)}).Pred(S, APS_OP_LIKE, {P("AB%")});
     }},
    {"B = v AND A NOT BETWEEN", [](ixb::Query& q) {
         q.Pred(B, APS_OP_EQ, {I(4)}).Pred(A, APS_OP_NOTBETWEEN, {I(10), I(99000)}, 0, 0);
     }},
    {"B = v AND A <> v AND A NOT IN",
     [](ixb::Query& q) {
         q.Pred(B, APS_OP_EQ, {I(3)}).Pred(A, APS_OP_NE, {I(42)}).Pred(A, APS_OP_NOTIN, {I(1), I(2), I(3)});
     }},
    {"S LIKE prefix", [](ixb::Query& q) { q.Pred(S, APS_OP_LIKE, {P("ABC%")}); }},
    {"S LIKE suffix", [](ixb::Query& q) { q.Pred(S, APS_OP_LIKE, {P("%HG")}); }},
    {"S LIKE with _ inside", [](ixb::Query& q) { q.Pred(S, APS_OP_LIKE, {P("A_C%")}); }},
    {"S LIKE a whole value", [](ixb::Query& q) { q.Pred(S, APS_OP_LIKE, {P("DEAD")}); }},
    {"S LIKE escaped", [](ixb::Query& q) { q.Pred(S, APS_OP_LIKE, {P("B!_%"), P("!")}); }},
    {"S NOT LIKE AND B = v", [](ixb::Query& q) { q.Pred(S, APS_OP_NOTLIKE, {P("%A%")}).Pred(B, APS_OP_EQ, {I(9)}); }},
    {"S = v", [](ixb::Query& q) { q.Pred(S, APS_OP_EQ, {T("GG")}); }},
    {"N IS NULL AND B = v", [](ixb::Query& q) { q.Pred(N, APS_OP_ISNULL, {}).Pred(B, APS_OP_EQ, {I(5)}); }},
    {"N IS NOT NULL AND A < v", [](ixb::Query& q) { q.Pred(N, APS_OP_NOTNULL, {}).Pred(A, APS_OP_LT, {I(300)}); }},
    {"N = v AND B IN (second key column)",
     [](ixb::Query& q) { q.Pred(N, APS_OP_EQ, {I(-3)}).Pred(B, APS_OP_IN, {I(1), I(2), I(3)}); }},
    {"two IN key columns",
     [](ixb::Query& q) { q.Pred(N, APS_OP_IN, {I(1), I(-2)}).Pred(B, APS_OP_IN, {I(20), I(10), I(30)}); }},
    {"N > v (nulls compare above)", [](ixb::Query& q) { q.Pred(N, APS_OP_GT, {I(495)}); }},
    {"two terms (OR)", [](ixb::Query& q) { q.Pred(A, APS_OP_EQ, {I(5)}).Term().Pred(B, APS_OP_EQ, {I(99)}); }},
    {"OR of overlapping terms",
     [](ixb::Query& q) { q.Pred(A, APS_OP_LT, {I(200)}).Term().Pred(A, APS_OP_BETWEEN, {I(100), I(300)}); }},
    {"four terms (OR of term plans)",
     [](ixb::Query& q) {
         q.Pred(A, APS_OP_EQ, {I(5)}).Term().Pred(A, APS_OP_EQ, {I(6)}).Term().Pred(S, APS_OP_EQ, {T("ABCD")});
         q.Term().Pred(B, APS_OP_EQ, {I(1)}).Pred(N, APS_OP_EQ, {I(7)});
     }},
    {"OR of ANDs", [](ixb::Query& q) {
         q.Pred(B, APS_OP_EQ, {I(2)}).Pred(A, APS_OP_LT, {I(1000)}).Term();
         q.Pred(B, APS_OP_EQ, {I(3)}).Pred(S, APS_OP_LIKE, {P("H%")}).Term();
         q.Pred(B, APS_OP_EQ, {I(4)}).Pred(A, APS_OP_GT, {I(99000)}).Pred(S, APS_OP_LIKE, {P("%A")});
     }},
};

// Random selective queries: one to three terms of one to three predicates.
void RandomQuery(std::mt19937& rng, ixb::Query& q)
{
    int terms = 1 + static_cast<int>(rng() % 3);
    for (int t = 0; t < terms; ++t) {
        q.Term();
        int preds = 1 + static_cast<int>(rng() % 3);
        for (int p = 0; p < preds; ++p) {
            int32_t a = static_cast<int32_t>(rng() % 100000), b = static_cast<int32_t>(rng() % 100);
            switch (rng() % 8) {
            case 0:
                q.Pred(A, APS_OP_EQ, {I(a)});
                break;
            case 1:
                q.Pred(A, APS_OP_BETWEEN, {I(a), I(a + static_cast<int32_t>(rng() % 500))}, rng() % 2, rng() % 2);
                break;
            case 2:
                q.Pred(A, APS_OP_IN, {I(a), I(static_cast<int32_t>(rng() % 100000)), I(a)});
                break;
            case 3:
                q.Pred(B, rng() % 2 ? APS_OP_EQ : APS_OP_NE, {I(b)});
                break;
            case 4:
                q.Pred(S, APS_OP_LIKE, {P(std::string(1, static_cast<char>('A' + rng() % 8)) + "B%")});
                break;
            case 5:
                q.Pred(N, APS_OP_EQ, {I(static_cast<int32_t>(rng() % 1000) - 500)});
                break;
            case 6:
                q.Pred(N, APS_OP_ISNULL, {});
                break;
            default:
                q.Pred(A, rng() % 2 ? APS_OP_LT : APS_OP_GE, {I(rng() % 2 ? 300 : 99700)});
                break;
            }
        }
    }
}

}  // namespace

class ApsDiffTest : public ApsTest {
protected:
    static void SetUpTestSuite()
    {
        rows_ = new ixb::RowFile;
        MakeRows(rows_);
        std::vector<IndexDef> defs = {{"IA", {0}}, {"IB", {1}}, {"IS", {2}}, {"INB", {3, 1}}};
        little_ = ixfix::BuildFile(*rows_, defs, "diff.idx");
        big_ = ixfix::BuildFile(*rows_, defs, "diffbe.idx", {true, 0, 0, 2});
    }
    static void TearDownTestSuite()
    {
        delete rows_;
        rows_ = nullptr;
    }

    // Opens a session over one of the files; `cb` for other limits.
    void Start(const std::string& path, const s_APSEnvCB* envCB = nullptr)
    {
        std::string err;
        index_ = std::make_unique<ixb::IndexFile>();
        ASSERT_TRUE(ixb::OpenIndex(path, false, index_.get(), &err)) << err;
        s_.Open(aps, mem, rows_, index_.get(), envCB);
    }
    void TearDown() override
    {
        s_.Close();
        index_.reset();
        ApsTest::TearDown();
    }

    // The cursor and the RID scan of a query both give the brute-force rows.
    void Check(const std::string& what, ixb::Query& q, const std::vector<int32_t>& expected)
    {
        int16_t rc = -1;
        std::vector<int32_t> got = ixfix::CursorRrns(s_, *rows_, q, &rc);
        plan_ = Tree(s_.Spec()->p1stStep);
        spill_ = ixfix::Spill{};
        ixfix::SpillCounts(s_.Spec()->p1stStep, &spill_);
        EXPECT_EQ(rc, 0) << what;
        EXPECT_EQ(got, expected) << what << " plan " << plan_;
        got = ixfix::RidScanRrns(s_, *rows_, q, &rc);
        EXPECT_EQ(rc, 0) << what;
        EXPECT_EQ(got, expected) << what << " (RID scan)";
    }

    // The brute-force rows of kCases[i], found once for the program: the
    // paged and big-endian tests ask the same cases again (each a pass
    // over the million rows).
    static const std::vector<int32_t>& Brute(size_t i)
    {
        static std::map<size_t, std::vector<int32_t>> known;
        auto it = known.find(i);
        if (it == known.end()) {
            ixb::Query q;
            kCases[i].make(q);
            it = known.emplace(i, ixfix::BruteRrns(*rows_, q)).first;
        }
        return it->second;
    }

    static ixb::RowFile* rows_;
    static std::string little_, big_;
    std::unique_ptr<ixb::IndexFile> index_;
    ixfix::Session s_;
    std::string plan_;      // of the last cursor
    ixfix::Spill spill_;
};

ixb::RowFile* ApsDiffTest::rows_ = nullptr;
std::string ApsDiffTest::little_;
std::string ApsDiffTest::big_;

TEST_F(ApsDiffTest, EveryComparisonAndShapeGivesTheBruteForceRows)
{
    Start(little_);
    std::vector<std::string> plans;
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const Case& c = kCases[i];
        ixb::Query q;
        c.make(q);
        Check(c.what, q, Brute(i));
        plans.push_back(plan_);
    }
    // The cases reach every shape: an index scan, both ANDs and both ORs.
    auto has = [&](const std::string& part) {
        for (const std::string& p : plans)
            if (p.find(part) != std::string::npos)
                return true;
        return false;
    };
    EXPECT_TRUE(has("FETCH(IA)"));
    EXPECT_TRUE(has("AND(AND("));
    EXPECT_TRUE(has("FETCH(AND("));
    EXPECT_TRUE(has("FETCH(OR(IB,IA))"));   // the last term feeds input 1
    EXPECT_TRUE(has("OR(OR("));
}

TEST_F(ApsDiffTest, RandomQueriesGiveTheBruteForceRows)
{
    Start(little_);
    std::mt19937 rng(777);
    for (int i = 0; i < 12; ++i) {
        ixb::Query q;
        RandomQuery(rng, q);
        Check("random query " + std::to_string(i), q, ixfix::BruteRrns(*rows_, q));
    }
}

// With one 16 KB memory slot per map, the ORs and ANDs of a 1,000,000-row
// table (8 and 16 ranges) spill to temporary files and read back.
TEST_F(ApsDiffTest, PagedMapsWithOneSlotGiveTheSameRows)
{
    s_APSEnvCB cb = ixfix::EnvCB();
    cb.MaxBitMapBuffers = 16384 + 64;
    Start(little_, &cb);
    const size_t shapes[] = {10, 11, 26, 27, 28, 29};
    int32_t reads = 0, writes = 0;
    for (size_t i : shapes) {
        ixb::Query q;
        kCases[i].make(q);
        Check(kCases[i].what, q, Brute(i));
        EXPECT_GT(spill_.maps, 0) << kCases[i].what;
        EXPECT_EQ(spill_.maxSlots, 1u) << kCases[i].what;
        reads += spill_.reads;
        writes += spill_.writes;
    }
    EXPECT_GT(writes, 0);
    EXPECT_GT(reads, 0);
}

TEST_F(ApsDiffTest, BigEndianBlocksGiveTheSameRows)
{
    Start(big_);
    ASSERT_TRUE(index_->hdr.IsBigEndian);
    for (size_t i : {0, 1, 2, 10, 14, 23, 24, 27}) {
        ixb::Query q;
        kCases[i].make(q);
        Check(std::string("big-endian: ") + kCases[i].what, q, Brute(i));
    }
}
