// bench_apply - `vym apply` of a 1,000,000-row extract file into an empty
// SQLite table (inserts, CommitEveryN 10,000) against a hand-written ODBC
// loop: a prepared INSERT with bound parameters and the same commit interval,
// on the same rows. Prints the ratio time of the loop / time of `vym apply`
// (target >= 0.8). PostgreSQL and searched updates are not measured yet.
#include "benchodbc.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Globals {
    std::string dir, home, src, tgt, file;
    long rows = 1000000;
} g;

using bench::Conn;
using bench::Ok;

const char* const kCreate = "CREATE TABLE bench_rows (id INTEGER NOT NULL PRIMARY KEY, name VARCHAR(40) NOT NULL, "
                            "amount NUMERIC(12,2), note VARCHAR(100))";

bool Fill()
{
    Conn c;
    if (!c.Open(g.src, true))
        return false;
    std::string n = std::to_string(g.rows);
    return c.Exec("DROP TABLE IF EXISTS bench_rows") && c.Exec(kCreate) &&
           c.Exec("WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < " + n +
                  ") INSERT INTO bench_rows SELECT i, 'customer ' || i, (i % 100000) / 100.0, "
                  "CASE WHEN i % 10 = 0 THEN NULL ELSE 'note for row ' || i END FROM s");
}

// An empty target table (and no status journal of an earlier run).
bool EmptyTarget()
{
    std::error_code ec;
    std::filesystem::remove(g.dir + "/target.sqlite", ec);
    Conn c;
    return c.Open(g.tgt, true) && c.Exec(kCreate);
}

bool RunVym(const std::vector<std::string>& args) { return bench::RunVym(g.home, args); }

// The baseline: a prepared INSERT, parameters bound once, a commit every 10,000 rows.
bool RunLoop()
{
    Conn c;
    if (!c.Open(g.tgt, false))
        return false;
    SQLHSTMT st = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, c.dbc, &st);
    std::string sql = "INSERT INTO bench_rows (id, name, amount, note) VALUES (?, ?, ?, ?)";
    SQLINTEGER id = 0;
    char name[41], amount[16], note[101];
    SQLLEN ind[4] = {};
    bool ok = Ok(SQLPrepare(st, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS));
    SQLBindParameter(st, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &id, 0, &ind[0]);
    SQLBindParameter(st, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 40, 0, name, sizeof name, &ind[1]);
    SQLBindParameter(st, 3, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_DECIMAL, 12, 2, amount, sizeof amount, &ind[2]);
    SQLBindParameter(st, 4, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 100, 0, note, sizeof note, &ind[3]);
    for (long i = 1; ok && i <= g.rows; ++i) {
        id = static_cast<SQLINTEGER>(i);
        ind[1] = std::snprintf(name, sizeof name, "customer %ld", i);
        ind[2] = std::snprintf(amount, sizeof amount, "%.2f", (i % 100000) / 100.0);
        ind[3] = i % 10 == 0 ? SQL_NULL_DATA : std::snprintf(note, sizeof note, "note for row %ld", i);
        ok = Ok(SQLExecute(st));
        if (ok && i % 10000 == 0)
            ok = Ok(SQLEndTran(SQL_HANDLE_DBC, c.dbc, SQL_COMMIT));
    }
    ok = ok && Ok(SQLEndTran(SQL_HANDLE_DBC, c.dbc, SQL_COMMIT));
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    return ok;
}

void BM_Insert(benchmark::State& state, bool vym)
{
    for (auto _ : state) {
        state.PauseTiming();
        bool ready = EmptyTarget();
        state.ResumeTiming();
        if (!ready || !(vym ? RunVym({"apply", g.file, "BENCHTGT", "--mode", "insert", "--commit-every", "10000"})
                            : RunLoop())) {
            state.SkipWithError(vym ? "vym apply failed" : "the ODBC loop failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * g.rows);
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (!r.error_occurred)
                times_[r.benchmark_name().substr(0, r.benchmark_name().find("/iterations"))] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatio() const
    {
        auto b = times_.find("BM_OdbcInsertLoop"), o = times_.find("BM_VymApply");
        std::printf("\nRatio (time of the prepared-INSERT ODBC loop / time of vym apply; target >= 0.8):\n");
        if (b == times_.end() || o == times_.end() || o->second <= 0)
            std::printf("  SQLite (not run)\n");
        else
            std::printf("  SQLite %8.3f\n", b->second / o->second);
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (const char* r = std::getenv("VYM_BENCH_APPLY_ROWS"); r && std::atol(r) > 0)
        g.rows = std::atol(r);
    char tmpl[] = "/tmp/bench-apply-XXXXXX";
    if (!mkdtemp(tmpl))
        return 1;
    g.dir = tmpl;
    g.home = g.dir + "/home";
    g.src = "Driver=SQLite3;Database=" + g.dir + "/source.sqlite";
    g.tgt = "Driver=SQLite3;Database=" + g.dir + "/target.sqlite";
    g.file = g.dir + "/rows.xf";
    std::filesystem::create_directories(g.home);
    int rc = 1;
    bool ok = VymEnvStart(g.home.c_str()) == 0;
    if (ok) {
        ok = bench::PutAlias("BENCHSRC", g.src) && bench::PutAlias("BENCHTGT", g.tgt);
        VymEnvStop();
    }
    ok = ok && Fill() && RunVym({"extract", "BENCHSRC", "bench_rows", g.file});
    if (!ok) {
        std::fprintf(stderr, "bench_apply: the rows cannot be prepared\n");
    } else {
        std::printf("%ld rows in %s\n", g.rows, g.dir.c_str());
        benchmark::RegisterBenchmark("BM_OdbcInsertLoop", BM_Insert, false)
            ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
        benchmark::RegisterBenchmark("BM_VymApply", BM_Insert, true)
            ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        reporter.PrintRatio();
        rc = 0;
    }
    std::error_code ec;
    std::filesystem::remove_all(g.dir, ec);
    return rc;
}
