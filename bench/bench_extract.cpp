// bench_extract - `vym extract` of a 1,000,000-row table against a
// hand-written ODBC select loop (bound columns, each row written to a plain
// file), on SQLite and, when VYM_PG holds a connection string, PostgreSQL.
// Prints the ratio time of the loop / time of `vym extract` (target >= 0.8).
// `vym extract` runs as the program a user runs, in a home of its own.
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

struct Db {
    std::string alias;     // BENCHLITE or BENCHPG
    std::string connStr;
    std::string table;     // the table's name as the catalog has it
    bool ready = false;
};

struct Globals {
    std::string dir;
    std::string home;
    long rows = 1000000;
    std::vector<Db> dbs;
} g;

using bench::Conn;
using bench::Ok;

// The table: a key, texts, a decimal, a date, a float and a text that is
// NULL in every tenth row.
bool Fill(Db* db, bool pg)
{
    Conn c;
    if (!c.Open(db->connStr))
        return false;
    std::string n = std::to_string(g.rows);
    std::string create =
        "CREATE TABLE bench_rows (id INTEGER NOT NULL PRIMARY KEY, name VARCHAR(40) NOT NULL, "
        "amount NUMERIC(12,2), born DATE, score DOUBLE PRECISION, note VARCHAR(100))";
    std::string fill =
        pg ? "INSERT INTO bench_rows SELECT i, 'customer ' || i, (i % 100000) / 100.0, "
             "DATE '2000-01-01' + (i % 9000), i * 0.5, CASE WHEN i % 10 = 0 THEN NULL ELSE 'note for row ' || i END "
             "FROM generate_series(1, " + n + ") AS s(i)"
           : "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < " + n + ") "
             "INSERT INTO bench_rows SELECT i, 'customer ' || i, (i % 100000) / 100.0, "
             "date('2000-01-01', '+' || (i % 9000) || ' days'), i * 0.5, "
             "CASE WHEN i % 10 = 0 THEN NULL ELSE 'note for row ' || i END FROM s";
    SQLSetConnectAttr(c.dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    c.Exec("DROP TABLE IF EXISTS bench_rows");
    return c.Exec(create) && c.Exec(fill);
}

bool PutAlias(const Db& db) { return bench::PutAlias(db.alias, db.connStr); }

// `vym extract ALIAS bench_rows OUT`, as a child process.
bool RunVym(const Db& db, const std::string& out)
{
    return bench::RunVym(g.home, {"extract", db.alias, db.table, out});
}

// The baseline: the same SELECT, every column bound, each row written to a
// plain file as it comes.
bool RunLoop(const Db& db, const std::string& out)
{
    Conn c;
    if (!c.Open(db.connStr))
        return false;
    SQLHSTMT st = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, c.dbc, &st);
    struct {
        SQLINTEGER id;
        char name[41];
        char amount[16];
        char born[11];
        double score;
        char note[101];
    } row{};
    SQLLEN ind[6] = {};
    SQLBindCol(st, 1, SQL_C_SLONG, &row.id, 0, &ind[0]);
    SQLBindCol(st, 2, SQL_C_CHAR, row.name, sizeof row.name, &ind[1]);
    SQLBindCol(st, 3, SQL_C_CHAR, row.amount, sizeof row.amount, &ind[2]);
    SQLBindCol(st, 4, SQL_C_CHAR, row.born, sizeof row.born, &ind[3]);
    SQLBindCol(st, 5, SQL_C_DOUBLE, &row.score, 0, &ind[4]);
    SQLBindCol(st, 6, SQL_C_CHAR, row.note, sizeof row.note, &ind[5]);
    std::string sql = "SELECT id, name, amount, born, score, note FROM bench_rows";
    FILE* f = std::fopen(out.c_str(), "wb");
    bool ok = f && Ok(SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS));
    long n = 0;
    while (ok && Ok(SQLFetch(st))) {
        std::fwrite(ind, sizeof ind, 1, f);
        std::fwrite(&row, sizeof row, 1, f);
        ++n;
    }
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    ok = ok && n == g.rows;
    if (f)
        ok = std::fclose(f) == 0 && ok;
    return ok;
}

void BM_Extract(benchmark::State& state, const Db* db, bool vym)
{
    std::string out = g.dir + "/out-" + db->alias + (vym ? ".xf" : ".rows");
    for (auto _ : state) {
        std::filesystem::remove(out);
        if (!(vym ? RunVym(*db, out) : RunLoop(*db, out))) {
            state.SkipWithError(vym ? "vym extract failed" : "the ODBC loop failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * g.rows);
    std::filesystem::remove(out);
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
    void PrintRatios() const
    {
        std::printf("\nRatios (time of the bound-column ODBC loop / time of vym extract; target >= 0.8):\n");
        for (const Db& db : g.dbs) {
            auto b = times_.find("BM_OdbcLoop/" + db.alias), o = times_.find("BM_VymExtract/" + db.alias);
            if (b == times_.end() || o == times_.end() || o->second <= 0)
                std::printf("  %-10s (not run)\n", db.alias.c_str());
            else
                std::printf("  %-10s %8.3f\n", db.alias.c_str(), b->second / o->second);
        }
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (const char* r = std::getenv("VYM_BENCH_EXTRACT_ROWS"); r && std::atol(r) > 0)
        g.rows = std::atol(r);
    char tmpl[] = "/tmp/bench-extract-XXXXXX";
    if (!mkdtemp(tmpl))
        return 1;
    g.dir = tmpl;
    g.home = g.dir + "/home";
    std::filesystem::create_directories(g.home);
    g.dbs.push_back({"BENCHLITE", "Driver=SQLite3;Database=" + g.dir + "/bench.sqlite", "bench_rows"});
    if (const char* pg = std::getenv("VYM_PG"); pg && *pg)
        g.dbs.push_back({"BENCHPG", pg, "bench_rows"});
    int rc = 1;
    if (VymEnvStart(g.home.c_str()) != 0) {
        std::fprintf(stderr, "bench_extract: %s\n", VymLastError());
    } else {
        bool ok = true;
        for (Db& db : g.dbs) {
            db.ready = PutAlias(db) && Fill(&db, &db != &g.dbs[0]);
            if (!db.ready)
                std::fprintf(stderr, "bench_extract: %s cannot be prepared\n", db.alias.c_str());
            ok = ok && db.ready;
        }
        VymEnvStop();
        if (ok) {
            std::printf("%ld rows per table in %s\n", g.rows, g.dir.c_str());
            for (const Db& db : g.dbs) {
                benchmark::RegisterBenchmark(("BM_OdbcLoop/" + db.alias).c_str(), BM_Extract, &db, false)
                    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
                benchmark::RegisterBenchmark(("BM_VymExtract/" + db.alias).c_str(), BM_Extract, &db, true)
                    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
            }
            RatioReporter reporter;
            benchmark::RunSpecifiedBenchmarks(&reporter);
            reporter.PrintRatios();
            rc = 0;
        }
    }
    if (const char* pg = std::getenv("VYM_PG"); pg && *pg) {
        Conn c;
        if (c.Open(pg)) {
            SQLSetConnectAttr(c.dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
            c.Exec("DROP TABLE IF EXISTS bench_rows");
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(g.dir, ec);
    return rc;
}
