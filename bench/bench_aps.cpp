// bench_aps - access plan services against named baselines, printed as
// ratios after the runs:
//   index OR / AND            RID scans (APS_RidScan_Key/_RRN) of B < 10 OR C < 10 and
//                                B < 10 AND C < 10 over two index scans, vs
//                                std::set_union / std::set_intersection on the sorted RRN
//                                vectors of the two predicates (ratio; target >= 0.5)
//   APS_GetKeyRRN             vs std::lower_bound on an in-memory key array
//   a 1% selective query      vs a full table scan through the same callbacks
//                                (speed-up; target >= 20)
// All data is made here: a 1,000,000-row table and its index file in a
// temporary folder, read from memory.
#include "apsrec.h"
#include "ixb.h"
#include "vymhost.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// Builds one random table with three indexes, then times access plan calls and their
// standard-library or full-scan counterparts on that same data. MakeData fills the global g once;
// the benchmarks then read it, each plan benchmark through a Session that owns its own handles.
// Times flow from the benchmark library into RatioReporter, which keeps them by benchmark name and
// divides them at the end. main fixes the order: environment, component, function vectors, data,
// runs, ratios, then the teardown.
constexpr uint32_t kRows = 1000000;

// Shared by the whole program: main sets dir and the two function vectors before MakeData fills
// the rest. keys and keyRrn are parallel, so position i in one belongs to position i in the other.
struct World {
    std::string dir;
    APS_PubFunc* aps = nullptr;
    MEM_PubFunc* mem = nullptr;
    ixb::RowFile rows;
    ixb::IndexFile index;
    std::vector<int32_t> list1, list2;       // the RRNs of B < 10 and of C < 10, sorted
    std::vector<uint32_t> keys;              // the unique key column, sorted, as unsigned key images
    std::vector<int32_t> keyRrn;             // its RRNs in the same order
};
World g;

// ---- the data ---------------------------------------------------------------------------------

// U: a unique key (a permutation of the RRNs); B and C: 100 values each, each
// 1% of the rows, drawn apart; P: padding, so that a row is 64 bytes.
bool MakeData()
{
    std::string err;
    if (!ixb::ParseColumns("U:I,B:I,C:I,P:C52", &g.rows, &err))
        return false;
    // The fixed seed repeats the same table from run to run, which keeps timings of one build
    // comparable.
    std::mt19937 rng(2024);
    std::vector<int32_t> perm(kRows);
    for (uint32_t i = 0; i < kRows; ++i)
        perm[i] = static_cast<int32_t>(i);
    std::shuffle(perm.begin(), perm.end(), rng);
    // Reserves 1,000,000 x 64 = 64,000,000 bytes at once, so the row buffer need not be regrown
    // and copied while rows are added.
    g.rows.data.reserve(static_cast<size_t>(kRows) * g.rows.rowLen);
    for (uint32_t r = 0; r < kRows; ++r) {
        uint8_t* row = g.rows.AddRow();
        ixb::SetInt(g.rows, row, 0, perm[r]);
        // Two separate draws, b first, so B and C are independent: about 10% of the rows pass each
        // predicate, about 19% pass B < 10 OR C < 10, and about 1% pass both.
        int32_t b = static_cast<int32_t>(rng() % 100), c = static_cast<int32_t>(rng() % 100);
        ixb::SetInt(g.rows, row, 1, b);
        ixb::SetInt(g.rows, row, 2, c);
        ixb::SetChar(g.rows, row, 3, "padding");
        // r rises through the loop, so both lists come out ascending without a sort, as
        // std::set_union and std::set_intersection require of their inputs.
        if (b < 10)
            g.list1.push_back(static_cast<int32_t>(r));
        if (c < 10)
            g.list2.push_back(static_cast<int32_t>(r));
    }
    ixb::BuildSpec spec;
    spec.ixFileName = g.dir + "/bench.idx";
    spec.xfFileName = g.dir + "/bench.rows";
    spec.buildTime = 1;
    spec.rowCount = static_cast<int32_t>(kRows);
    spec.rowLen = static_cast<int32_t>(g.rows.rowLen);
    // Column numbers count from 0 here, as in SetInt, whereas Query::Pred counts from 1: B is {1}
    // here and 2 in a predicate.
    spec.indexes.push_back(ixb::IndexOver(g.rows, "IU", {0}, true));
    spec.indexes.push_back(ixb::IndexOver(g.rows, "IB", {1}, false));
    spec.indexes.push_back(ixb::IndexOver(g.rows, "IC", {2}, false));
    // The open is tried only after a successful build, so err holds the message of whichever step
    // failed.
    if (!ixb::BuildIndexFile(spec, spec.ixFileName, &err) || !ixb::OpenIndex(spec.ixFileName, true, &g.index, &err)) {
        std::fprintf(stderr, "bench_aps: %s\n", err.c_str());
        return false;
    }
    std::vector<std::pair<uint32_t, int32_t>> sorted(kRows);
    for (uint32_t r = 0; r < kRows; ++r) {
        uint8_t img[4];
        ixb::EncodeInt(perm[r], img);
        // Folds the encoded key into one number, first byte most significant, so comparing the
        // numbers orders keys as comparing their bytes would: 00 00 01 02 becomes 258. The cast on
        // img[0] keeps the shift by 24 out of the sign bit of an int.
        sorted[r] = {static_cast<uint32_t>(img[0]) << 24 | img[1] << 16 | img[2] << 8 | img[3], static_cast<int32_t>(r)};
    }
    // Pairs sort by key first, and U has no duplicates, so the RRN just travels with its key.
    std::sort(sorted.begin(), sorted.end());
    for (const auto& [k, r] : sorted) {
        g.keys.push_back(k);
        g.keyRrn.push_back(r);
    }
    return true;
}

// ---- a session of handles ------------------------------------------------------------------------

struct Session {
    KQT_HHEAP heap = 0;
    std::vector<KQT_HHEAP> heaps;
    // A member rather than a local of Open, so the address handed over for the environment handle
    // stays valid as long as the session.
    s_APSEnvCB cb{};
    void *env = nullptr, *conn = nullptr, *stmt = nullptr;
    // Each handle is made under the one before it, and the chain stops at the first failure; what
    // was not reached stays null, which the destructor relies on. Without withIndex the connection
    // gets the table but no index, which is how the full scan benchmark rules out index access.
    bool Open(bool withIndex)
    {
        cb = ixb::MakeEnvCB();
        return g.mem->MemHeapOpen(&heap, 4, 0) == 0 &&
               g.aps->pApsAllocHandle(APS_HTYPE_ENV, heap, &cb, nullptr, &env) == 0 &&
               g.aps->pApsAllocHandle(APS_HTYPE_CONN, heap, nullptr, env, &conn) == 0 &&
               g.aps->pApsAllocHandle(APS_HTYPE_STMT, heap, nullptr, conn, &stmt) == 0 &&
               g.aps->pApsOpenConn(conn, &g.rows, withIndex ? &g.index : nullptr) == 0;
    }
    KQT_HHEAP Heap()
    {
        KQT_HHEAP h = 0;
        g.mem->MemHeapOpen(&h, 2, 151);
        heaps.push_back(h);
        return h;
    }
    // The statement handle is the s_APS_StmtBlk itself, so the result points inside it and is
    // valid only until the handle is freed. AndOr uses it to look at the chosen plan.
    s_APE_Return* Spec() const { return &static_cast<s_APS_StmtBlk*>(stmt)->Spec; }
    // Undoes Open in reverse: statement, connection, environment, and last the heap they were
    // allocated with. The null checks let it run after an Open that failed halfway.
    ~Session()
    {
        if (stmt)
            g.aps->pApsFreeHandle(APS_HTYPE_STMT, stmt);
        if (conn)
            g.aps->pApsFreeHandle(APS_HTYPE_CONN, conn);
        if (env)
            g.aps->pApsFreeHandle(APS_HTYPE_ENV, env);
        for (KQT_HHEAP h : heaps)
            g.mem->MemHeapClose(h);
        if (heap)
            g.mem->MemHeapClose(heap);
    }
};

// ---- index OR and AND through RID scans ----------------------------------------------------------

// B < 10 OR C < 10 (two terms: FETCH(OR(IC, IB))) and B < 10 AND C < 10
// (one term: FETCH(AND(..))), each run a new set of key values on an open
// RID scan read to its end in batches of 1023, as a caller reads it.
void RidScanQuery(ixb::Query* q, bool isOr)
{
    // Column 2 is B and column 3 is C, counted from 1. Starting a new term between the two
    // predicates turns the AND into an OR.
    q->Pred(2, APS_OP_LT, {ixb::IntValue(10)});
    if (isOr)
        q->Term();
    q->Pred(3, APS_OP_LT, {ixb::IntValue(10)});
}

// The RRNs of one run of an open RID scan; 0 or the failure.
int16_t RidScanRun(Session& s, s_APSQry_Hdr* h, const s_APS_RidScan_Results* res, std::vector<int32_t>* out)
{
    // The key call starts the run and delivers the first batch into res; RetCode 2 means more
    // follow, and each RRN call refills the same res, so a batch must be copied out before the
    // next call. An answer of 190,000 RRNs takes 185 full batches of 1023 and one of 745. Any
    // other RetCode ends the loop with rc still 0.
    out->clear();
    int16_t rc = g.aps->pApsRidScanKey(s.stmt, h);
    while (rc == 0) {
        out->insert(out->end(), res->RRNs, res->RRNs + res->RRNCount);
        if (res->RetCode != 2)
            break;
        rc = g.aps->pApsRidScanRRN(s.stmt);
    }
    return rc;
}

// Opening the scan and checking the plan stay outside the timed loop, so the time covers setting
// key values and reading the answer. The last run's answer is compared with the baseline's
// afterwards, also untimed.
void AndOr(benchmark::State& state, bool isOr)
{
    Session s;
    if (!s.Open(true)) {
        state.SkipWithError("no session");
        return;
    }
    ixb::Query q;
    RidScanQuery(&q, isOr);
    s_APSQry_Hdr* h = q.Table(1, &g.rows, static_cast<int32_t>(g.rows.rowLen)).Get();
    s_APS_RidScan_Results* res = nullptr;
    if (g.aps->pApsRidScanSet(s.stmt, h, &res) != 0) {
        state.SkipWithError("no plan");
        return;
    }
    const s_APE_Operator* root = s.Spec()->p1stStep;
    // Relies on the first plan step being a fetch, whose source operator then tells whether the
    // index OR or AND was chosen. A different plan would give a time for other work, so it is
    // reported as an error.
    const s_APE_Operator* src = root ? reinterpret_cast<const s_APE_Fetch*>(root)->pSrcData : nullptr;
    if (!src || src->Ident != (isOr ? APS_OPER_IXOR : APS_OPER_IXAND)) {
        state.SkipWithError("not the plan measured");
        // The scan is open by now, so it is ended before the Session destructor frees the
        // statement.
        g.aps->pApsRidScanEnd(s.stmt);
        return;
    }
    std::vector<int32_t> out;
    // The two list sizes together bound even the union, so appending in the timed loop does not
    // reallocate; the baselines reserve likewise.
    out.reserve(g.list1.size() + g.list2.size());
    for (auto _ : state) {
        if (RidScanRun(s, h, res, &out) != 0) {
            state.SkipWithError("RID scan failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    std::vector<int32_t> expect;
    if (isOr)
        std::set_union(g.list1.begin(), g.list1.end(), g.list2.begin(), g.list2.end(), std::back_inserter(expect));
    else
        std::set_intersection(g.list1.begin(), g.list1.end(), g.list2.begin(), g.list2.end(),
                              std::back_inserter(expect));
    // Compares order as well as content: the scan must deliver ascending RRNs, with a row that
    // meets both predicates listed once.
    if (out != expect)
        state.SkipWithError("the RID scan's answer differs from the baseline's");
    state.counters["rrns"] = static_cast<double>(out.size());
    g.aps->pApsRidScanEnd(s.stmt);
}

void BM_IndexOR(benchmark::State& state) { AndOr(state, true); }
void BM_IndexAND(benchmark::State& state) { AndOr(state, false); }

void BM_StdSetUnion(benchmark::State& state)
{
    std::vector<int32_t> out;
    out.reserve(g.list1.size() + g.list2.size());
    for (auto _ : state) {
        out.clear();
        std::set_union(g.list1.begin(), g.list1.end(), g.list2.begin(), g.list2.end(), std::back_inserter(out));
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["rrns"] = static_cast<double>(out.size());
}

void BM_StdSetIntersection(benchmark::State& state)
{
    std::vector<int32_t> out;
    // An intersection cannot be longer than either input, so the size of one list is enough.
    out.reserve(g.list1.size());
    for (auto _ : state) {
        out.clear();
        std::set_intersection(g.list1.begin(), g.list1.end(), g.list2.begin(), g.list2.end(),
                              std::back_inserter(out));
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["rrns"] = static_cast<double>(out.size());
}

// ---- key lookup ---------------------------------------------------------------------------------

constexpr int kLookups = 10000;

// One iteration is 10,000 lookups, so a reported 5,000 microseconds means 0.5 per lookup. The keys
// are encoded before timing starts, and each exists because U holds every value from 0 to kRows -
// 1. Opening and closing the result heap is part of the time.
void BM_GetKeyRRN(benchmark::State& state)
{
    const s_APS_IXDesc* d = ixb::FindIndex(g.index, "IU");
    std::mt19937 rng(5);
    std::vector<std::vector<uint8_t>> keys(kLookups);
    for (auto& k : keys)
        k = ixb::IntValue(static_cast<int32_t>(rng() % kRows));
    s_APS_GetRRN_Opts opts{};
    for (auto _ : state) {
        // The result nodes go to a heap of the run, given back at its end.
        g.mem->MemHeapOpen(&opts.hSetHeap, 4, 0);
        for (const auto& k : keys) {
            int32_t count = 0;
            sIXMRrnList* first = nullptr;
            g.aps->pApsGetKeyRRN(d, &g.index, k.data(), ixb::GetBlock, &opts, &count, &first);
            benchmark::DoNotOptimize(first);
        }
        g.mem->MemHeapClose(opts.hSetHeap);
    }
}

void BM_StdLowerBound(benchmark::State& state)
{
    // The same seed and the same draws as in BM_GetKeyRRN, so both look up the same keys in the
    // same order.
    std::mt19937 rng(5);
    std::vector<uint32_t> keys(kLookups);
    for (uint32_t& k : keys) {
        uint8_t img[4];
        ixb::EncodeInt(static_cast<int32_t>(rng() % kRows), img);
        k = static_cast<uint32_t>(img[0]) << 24 | img[1] << 16 | img[2] << 8 | img[3];
    }
    for (auto _ : state) {
        for (uint32_t k : keys) {
            // Every key drawn is present in g.keys, so the iterator is not end() and the index
            // into keyRrn is valid.
            auto it = std::lower_bound(g.keys.begin(), g.keys.end(), k);
            benchmark::DoNotOptimize(g.keyRrn[static_cast<size_t>(it - g.keys.begin())]);
        }
    }
}

// ---- a selective query against a full scan ------------------------------------------------------------

// B = 7 holds for 1% of the rows: through its index, or by reading every row.
void Query(benchmark::State& state, bool withIndex)
{
    Session s;
    if (!s.Open(withIndex)) {
        state.SkipWithError("no session");
        return;
    }
    ixb::Query q;
    q.Pred(2, APS_OP_EQ, {ixb::IntValue(7)});
    std::vector<uint8_t> buf(g.rows.rowLen);
    long n = 0;
    for (auto _ : state) {
        q.ResetSargable();
        s_APSQry_Hdr* h = q.Table(1, &g.rows, static_cast<int32_t>(g.rows.rowLen)).Get();
        KQT_HHEAP heap = 0;
        // The cursor gets a fresh heap for each run and is closed before that heap goes. Open,
        // fetches and close are all inside the timed loop.
        g.mem->MemHeapOpen(&heap, 2, 151);
        g.aps->pApsOpenCsr(s.stmt, heap, h);
        ixb::Eval eval;
        eval.rows = &g.rows;
        eval.query = h;
        // Reset for each run, so the counter shows the rows of one run, about 10,000. Both
        // variants ask the same question, so their counts can be checked against each other.
        n = 0;
        while (g.aps->pApsFetch(s.stmt, &eval.cb, ixb::CompFunc, buf.data(), g.rows.rowLen) == 0)
            ++n;
        g.aps->pApsCloseCsr(s.stmt);
        g.mem->MemHeapClose(heap);
    }
    state.counters["rows"] = static_cast<double>(n);
}

void BM_SelectiveIndexQuery(benchmark::State& state) { Query(state, true); }
void BM_FullTableScan(benchmark::State& state) { Query(state, false); }

// PrintRatios finds results by these exact names. Adding an argument or thread count to a
// registration extends the reported name, and its ratio would then print as not run.
BENCHMARK(BM_IndexOR)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StdSetUnion)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IndexAND)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StdSetIntersection)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetKeyRRN)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StdLowerBound)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SelectiveIndexQuery)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullTableScan)->Unit(benchmark::kMicrosecond);

// ---- ratios ----------------------------------------------------------------------------------------

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Notes the times by name and passes the runs on, so the usual console table still appears.
    // Repeated runs under one name overwrite each other, leaving the last. All benchmarks share
    // the microsecond unit, so the times can be divided directly.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            times_[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatios() const
    {
        std::printf("\nRatios against the baselines (the same work, time of the baseline / time of ours):\n");
        Ratio("index OR vs std::set_union", "BM_StdSetUnion", "BM_IndexOR", "target >= 0.5");
        Ratio("index AND vs std::set_intersection", "BM_StdSetIntersection", "BM_IndexAND", "target >= 0.5");
        Ratio("APS_GetKeyRRN vs std::lower_bound", "BM_StdLowerBound", "BM_GetKeyRRN", "no target");
        std::printf("Speed-up of the 1%% selective index query over the full scan:\n");
        Ratio("full scan / index query", "BM_FullTableScan", "BM_SelectiveIndexQuery", "target >= 20");
    }

private:
    // Baseline time over our time, so above 1 means ours is faster: 800 against 1,000 microseconds
    // gives 0.800.
    void Ratio(const char* what, const std::string& base, const std::string& ours, const char* target) const
    {
        auto b = times_.find(base), o = times_.find(ours);
        // A benchmark left out by a command-line filter has no entry; the check on the divisor
        // also prevents a division by zero.
        if (b == times_.end() || o == times_.end() || o->second <= 0) {
            std::printf("  %-38s (not run)\n", what);
            return;
        }
        std::printf("  %-38s %8.3f   (%s)\n", what, b->second / o->second, target);
    }
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // mkdtemp writes the final name over the X characters, so this must be a writable array.
    char tmpl[] = "/tmp/bench-aps-XXXXXX";
    if (!mkdtemp(tmpl))
        return 1;
    g.dir = tmpl;
    int rc = 1;
    if (VymEnvStart((g.dir + "/home").c_str()) != 0) {
        std::fprintf(stderr, "bench_aps: %s\n", VymLastError());
    } else if (VymCompStart(KQT_COMP_APS, "RXvAPS00") != 0) {
        std::fprintf(stderr, "bench_aps: %s\n", VymLastError());
        // The environment is already running in this branch, so it is stopped here; in the branch
        // above it did not start.
        VymEnvStop();
    } else {
        g.aps = static_cast<APS_PubFunc*>(VymCompVector(KQT_COMP_APS));
        g.mem = static_cast<MEM_PubFunc*>(VymCompVector(KQT_COMP_MEM));
        if (MakeData()) {
            RatioReporter reporter;
            benchmark::RunSpecifiedBenchmarks(&reporter);
            reporter.PrintRatios();
            // Set once the runs are finished; the targets are printed beside the ratios and do not
            // affect the exit code.
            rc = 0;
        }
        ixb::CloseIndex(&g.index);
        VymEnvStop();
    }
    std::error_code ec;
    // The error_code form does not throw, so a failed cleanup leaves the exit code as it was.
    std::filesystem::remove_all(g.dir, ec);
    return rc;
}
