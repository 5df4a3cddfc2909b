// bench_css_odbc - catalog reads through catalog services and the ODBC
// catalog driver on the demo's SQLite order-entry database (built at start in
// a temporary home), with the ratios printed after the runs:
// - a cached CSSTblCols against a direct ODBC SQLColumns of the same table
//   on a connection of its own (time ratio; target >= 50);
// - cached column reads from 1, 2, 4 and 8 threads (the median throughput of
//   five runs against one thread's; target >= 4 at 8 threads).
#include "cssvec.h"
#include "dssvec.h"
#include "kqtscript.h"
#include "rdbvec.h"
#include "vymhost.h"

#include <benchmark/benchmark.h>
#include <sql.h>
#include <sqlext.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const kTables[] = {"customers", "items", "orders", "order_lines"};
constexpr int kNumTables = 4;

struct Globals {
    std::string dir;
    std::string connStr;
    CSS_PubFunc* css = nullptr;
    RDB_PubFunc* rdb = nullptr;
    ENV_PubFunc* env = nullptr;
    RDB_TblDef defs[kNumTables] = {};
    SQLHENV henv = SQL_NULL_HENV;
    SQLHDBC hdbc = SQL_NULL_HDBC;
} g;

bool Fail(const char* what)
{
    std::fprintf(stderr, "bench_css_odbc: %s\n", what);
    return false;
}

// The sample database, its alias BENCH, the tables' handles and their
// columns cached; and a direct ODBC connection for the baseline.
bool Setup()
{
    auto* dss = static_cast<DSS_PubFunc*>(VymCompVector(KQT_COMP_DSS));
    auto* dsq = static_cast<DSQ_PubFunc*>(VymCompVector(KQT_COMP_DSQ));
    g.rdb = static_cast<RDB_PubFunc*>(VymCompVector(KQT_COMP_RDB));
    g.env = static_cast<ENV_PubFunc*>(VymCompVector(KQT_COMP_ENV));
    g.connStr = "Driver=SQLite3;Database=" + g.dir + "/bench.sqlite";
    DSS_DBAliasRec rec{};
    std::snprintf(rec.Name, sizeof rec.Name, "BENCH");
    rec.DBMSType = DBMS_ODBC;
    rec.DBAliasDBMSDLLVer = DBMSDLLVER_ODBC;
    std::snprintf(rec.ConnectStr, sizeof rec.ConnectStr, "%s", g.connStr.c_str());
    if (dss->DSSPutDBAlias(&rec) != 0)
        return Fail("the alias cannot be stored");
    ENV_ThrdDesc* td = g.env->EnvGetTLS();
    s_RDBConnCB* conn = nullptr;
    if (g.rdb->RDBGethConn("BENCH", &conn) != 0)
        return Fail("the database cannot be reached");
    std::ifstream in(VYM_FIXTURE_DIR "/orderentry.sql");
    std::stringstream text;
    text << in.rdbuf();
    for (const std::string& sql : KqtScriptStatements(text.str())) {
        int16_t h = 0;
        if (dsq->DSQLExecStmt(td, conn, &h, sql.c_str(), static_cast<int16_t>(sql.size()), nullptr, nullptr, 0, 0, 0,
                              0, 0, 0, 'C') != 0)
            return Fail(sql.c_str());
    }
    g.rdb->RDBCommitConn(td, conn);

    if (VymCompStart(KQT_COMP_CSS, "RXvCSS00") != 0)
        return Fail(VymLastError());
    g.css = static_cast<CSS_PubFunc*>(VymCompVector(KQT_COMP_CSS));
    if (g.css->pCSSInitAllDBAlias() != 0)
        return Fail("the aliases cannot be loaded");
    for (int i = 0; i < kNumTables; ++i) {
        RDB_ColList* cols = nullptr;
        KQT_HRTN h = 0;
        if (g.css->pCSSGetTblHandle("BENCH", "", kTables[i], &g.defs[i]) != 0 ||
            g.css->pCSSTblCols(&g.defs[i], &cols, &h) != 0)
            return Fail(kTables[i]);
        g.rdb->RDBFreeMem(h);
    }

    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &g.henv);
    SQLSetEnvAttr(g.henv, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, g.henv, &g.hdbc);
    SQLRETURN r = SQLDriverConnect(g.hdbc, nullptr, reinterpret_cast<SQLCHAR*>(g.connStr.data()), SQL_NTS, nullptr,
                                   0, nullptr, SQL_DRIVER_NOPROMPT);
    return (r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO) || Fail("the direct ODBC connection failed");
}

void Teardown()
{
    if (g.hdbc != SQL_NULL_HDBC) {
        SQLDisconnect(g.hdbc);
        SQLFreeHandle(SQL_HANDLE_DBC, g.hdbc);
    }
    if (g.henv != SQL_NULL_HENV)
        SQLFreeHandle(SQL_HANDLE_ENV, g.henv);
}

// The baseline: SQLColumns of "items" on a connection of its own, every row
// fetched into bound buffers.
void BM_DirectSQLColumns(benchmark::State& state)
{
    for (auto _ : state) {
        SQLHSTMT st = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, g.hdbc, &st);
        SQLColumns(st, nullptr, 0, nullptr, 0, reinterpret_cast<SQLCHAR*>(const_cast<char*>("items")), SQL_NTS,
                   nullptr, 0);
        char name[65];
        SQLSMALLINT type = 0, nulls = 0;
        SQLINTEGER len = 0;
        SQLLEN i1 = 0, i2 = 0, i3 = 0, i4 = 0;
        SQLBindCol(st, 4, SQL_C_CHAR, name, sizeof name, &i1);
        SQLBindCol(st, 5, SQL_C_SSHORT, &type, sizeof type, &i2);
        SQLBindCol(st, 8, SQL_C_SLONG, &len, sizeof len, &i3);
        SQLBindCol(st, 11, SQL_C_SSHORT, &nulls, sizeof nulls, &i4);
        int rows = 0;
        while (SQLFetch(st) == SQL_SUCCESS)
            ++rows;
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        benchmark::DoNotOptimize(rows);
    }
}

// One cached column read: the column list in return memory, released again.
bool CachedCols(RDB_TblDef* def)
{
    RDB_ColList* cols = nullptr;
    KQT_HRTN h = 0;
    if (g.css->pCSSTblCols(def, &cols, &h) != 0)
        return false;
    benchmark::DoNotOptimize(cols->NumCols);
    g.rdb->RDBFreeMem(h);
    return true;
}

void BM_CachedTblCols(benchmark::State& state)
{
    RDB_TblDef def = g.defs[1];
    for (auto _ : state)
        if (!CachedCols(&def))
            state.SkipWithError("CSSTblCols failed");
}

// Cached column reads of the four tables from several threads, each known to
// the environment (and so to catalog services).
void BM_CachedReadsThreads(benchmark::State& state)
{
    ENV_ThrdDesc* td = nullptr;
    bool own = g.env->EnvGetTLS() == nullptr;
    if (own)
        g.env->EnvInitThrd(&td, 0);
    RDB_TblDef defs[kNumTables];
    std::copy(g.defs, g.defs + kNumTables, defs);
    int i = state.thread_index();
    for (auto _ : state)
        if (!CachedCols(&defs[i++ % kNumTables]))
            state.SkipWithError("CSSTblCols failed");
    state.SetItemsProcessed(state.iterations());
    if (own)
        g.env->EnvTermThrd(td);
}

BENCHMARK(BM_DirectSQLColumns)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CachedTblCols)->Unit(benchmark::kMicrosecond);
// Each thread count measured five times, the repetitions of all of them
// taken in random order (main turns the interleaving on): the ratios compare
// medians, so that one run slowed by the rest of the machine (a single
// thread's run varies by up to half on a shared one) does not decide them.
constexpr int kRepetitions = 5;
BENCHMARK(BM_CachedReadsThreads)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Threads(1)
    ->Threads(2)
    ->Threads(4)
    ->Threads(8)
    ->Repetitions(kRepetitions)
    ->DisplayAggregatesOnly(true);

// ---- ratios ------------------------------------------------------------------------------------

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            times_[r.benchmark_name()] = r.GetAdjustedRealTime();
            // The threaded reads: their medians only.
            auto it = r.counters.find("items_per_second");
            if (it != r.counters.end() && r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                rates_[r.threads] = it->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatios() const
    {
        std::printf("\nRatios against the baselines:\n");
        auto b = times_.find("BM_DirectSQLColumns"), o = times_.find("BM_CachedTblCols");
        if (b != times_.end() && o != times_.end() && o->second > 0)
            std::printf("  %-44s %9.1f   (target >= 50)\n", "direct SQLColumns / cached CSSTblCols (time)",
                        b->second / o->second);
        auto one = rates_.find(1);
        for (int n : {2, 4, 8}) {
            auto r = rates_.find(n);
            if (one == rates_.end() || r == rates_.end() || one->second <= 0)
                continue;
            char what[64];
            std::snprintf(what, sizeof what, "%d threads / 1 thread (median throughput)", n);
            std::printf("  %-44s %9.2f   (%s)\n", what, r->second / one->second, n == 8 ? "target >= 4" : "no target");
        }
    }

private:
    std::map<std::string, double> times_;
    std::map<int64_t, double> rates_;
};

}  // namespace

// The command line with random interleaving of the repetitions turned on,
// unless it says otherwise.
std::vector<char*> WithInterleaving(int argc, char** argv)
{
    static char flag[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> args(argv, argv + argc);
    bool given = false;
    for (int i = 1; i < argc; ++i)
        given = given || std::strncmp(argv[i], "--benchmark_enable_random_interleaving", 38) == 0;
    if (!given)
        args.insert(args.begin() + 1, flag);
    args.push_back(nullptr);
    return args;
}

int main(int argc, char** argv)
{
    std::vector<char*> args = WithInterleaving(argc, argv);
    int nargs = static_cast<int>(args.size()) - 1;
    benchmark::Initialize(&nargs, args.data());
    char tmpl[] = "/tmp/bench-cssodbc-XXXXXX";
    if (!mkdtemp(tmpl))
        return 1;
    g.dir = tmpl;
    int rc = 1;
    if (VymEnvStart((g.dir + "/home").c_str()) != 0) {
        std::fprintf(stderr, "bench_css_odbc: %s\n", VymLastError());
    } else {
        if (Setup()) {
            RatioReporter reporter;
            benchmark::RunSpecifiedBenchmarks(&reporter);
            reporter.PrintRatios();
            rc = 0;
        }
        Teardown();
        VymEnvStop();
    }
    std::error_code ec;
    std::filesystem::remove_all(g.dir, ec);
    return rc;
}
