// bench_apply - `vym apply` of a 1,000,000-row extract file (CommitEveryN
// 10,000) against hand-written ODBC loops on the same rows and the same
// commit interval: inserts into an empty table against a prepared INSERT
// with bound parameters, and updates of every row against a prepared
// SELECT of the row by its key followed by a prepared searched UPDATE. On
// SQLite, and on PostgreSQL too when VYM_PG holds a connection string (from
// and into databases of its own, dropped at the end). Prints the ratios time of the
// loop / time of `vym apply` (target >= 0.8 for inserts).
#include "benchodbc.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using bench::Conn;
using bench::Ok;

// A database the rows are applied to, and the database of the same
// product they are extracted from.
struct Target {
    std::string label, alias, conn, srcAlias, src, insFile, updFile;
    bool pg;
};

struct Globals {
    std::string dir, home;
    long rows = 1000000;
    std::vector<Target> targets;
} g;

const char* const kPgDatabase = "vym_bench_apply";
const char* const kPgSource = "vym_bench_apply_src";

const char* const kCreate = "CREATE TABLE bench_rows (id INTEGER NOT NULL PRIMARY KEY, name VARCHAR(40) NOT NULL, "
                            "amount NUMERIC(12,2), note VARCHAR(100))";

std::string Rows() { return std::to_string(g.rows); }

// The source rows; the loops write the same values (RowValues).
bool Fill(const Target& t)
{
    Conn c;
    if (!c.Open(t.src, true))
        return false;
    const std::string values = "SELECT i, 'customer ' || i, (i % 100000) / 100.0, "
                               "CASE WHEN i % 10 = 0 THEN NULL ELSE 'note for row ' || i END";
    return c.Exec("DROP TABLE IF EXISTS bench_rows") && c.Exec(kCreate) &&
           c.Exec(t.pg ? "INSERT INTO bench_rows " + values + " FROM generate_series(1, " + Rows() + ") i"
                       : "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < " + Rows() +
                             ") INSERT INTO bench_rows " + values + " FROM s");
}

// Both extract files of the target's source.
bool Extract(const Target& t)
{
    return Fill(t) && bench::RunVym(g.home, {"extract", t.srcAlias, "bench_rows", t.insFile}) &&
           bench::RunVym(g.home, {"extract", t.srcAlias, "bench_rows", t.updFile, "--action", "update"});
}

// The target's table, empty or (for the updates) holding every row with
// other values; no status journal of an earlier run.
bool PrepareTarget(const Target& t, bool filled)
{
    if (!t.pg) {
        std::error_code ec;
        std::filesystem::remove(g.dir + "/target.sqlite", ec);
    }
    Conn c;
    if (!c.Open(t.conn, true))
        return false;
    bool ok = c.Exec("DROP TABLE IF EXISTS bench_rows") && c.Exec("DROP TABLE IF EXISTS vym_xfm_journal") &&
              c.Exec(kCreate);
    if (ok && filled)
        ok = c.Exec(t.pg ? "INSERT INTO bench_rows SELECT i, 'old ' || i, 0, 'old' FROM generate_series(1, " +
                               Rows() + ") i"
                         : "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < " + Rows() +
                               ") INSERT INTO bench_rows SELECT i, 'old ' || i, 0, 'old' FROM s");
    return ok;
}

// The values of row i, as the source holds them.
struct RowValues {
    SQLINTEGER id = 0;
    char name[41], amount[16], note[101];
    SQLLEN ind[4] = {};
    void Set(long i)
    {
        id = static_cast<SQLINTEGER>(i);
        ind[1] = std::snprintf(name, sizeof name, "customer %ld", i);
        ind[2] = std::snprintf(amount, sizeof amount, "%.2f", (i % 100000) / 100.0);
        ind[3] = i % 10 == 0 ? SQL_NULL_DATA : std::snprintf(note, sizeof note, "note for row %ld", i);
    }
    // name, amount and note from parameter `first` on.
    void BindValues(SQLHSTMT st, SQLUSMALLINT first)
    {
        SQLBindParameter(st, first, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 40, 0, name, sizeof name, &ind[1]);
        SQLBindParameter(st, first + 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_DECIMAL, 12, 2, amount, sizeof amount,
                         &ind[2]);
        SQLBindParameter(st, first + 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 100, 0, note, sizeof note,
                         &ind[3]);
    }
    void BindId(SQLHSTMT st, SQLUSMALLINT n)
    {
        SQLBindParameter(st, n, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &id, 0, &ind[0]);
    }
};

SQLHSTMT Prepared(Conn& c, std::string sql, bool* ok)
{
    SQLHSTMT st = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, c.dbc, &st);
    *ok = *ok && Ok(SQLPrepare(st, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS));
    return st;
}

// The insert baseline: a prepared INSERT, parameters bound once, a commit every 10,000 rows.
bool InsertLoop(const Target& t)
{
    Conn c;
    if (!c.Open(t.conn, false))
        return false;
    bool ok = true;
    SQLHSTMT st = Prepared(c, "INSERT INTO bench_rows (id, name, amount, note) VALUES (?, ?, ?, ?)", &ok);
    RowValues v;
    v.BindId(st, 1);
    v.BindValues(st, 2);
    for (long i = 1; ok && i <= g.rows; ++i) {
        v.Set(i);
        ok = Ok(SQLExecute(st));
        if (ok && i % 10000 == 0)
            ok = Ok(SQLEndTran(SQL_HANDLE_DBC, c.dbc, SQL_COMMIT));
    }
    ok = ok && Ok(SQLEndTran(SQL_HANDLE_DBC, c.dbc, SQL_COMMIT));
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    return ok;
}

// The update baseline: each row read by its key, then a searched UPDATE of
// its three columns; both prepared, parameters bound once, a commit every
// 10,000 rows.
bool UpdateLoop(const Target& t)
{
    Conn c;
    if (!c.Open(t.conn, false))
        return false;
    bool ok = true;
    SQLHSTMT sel = Prepared(c, "SELECT id, name, amount, note FROM bench_rows WHERE id = ?", &ok);
    SQLHSTMT upd = Prepared(c, "UPDATE bench_rows SET name = ?, amount = ?, note = ? WHERE id = ?", &ok);
    RowValues v;
    v.BindId(sel, 1);
    v.BindValues(upd, 1);
    v.BindId(upd, 4);
    char got[4][128];
    SQLLEN gotInd[4];
    for (SQLUSMALLINT k = 0; k < 4; ++k)
        SQLBindCol(sel, k + 1, SQL_C_CHAR, got[k], sizeof got[k], &gotInd[k]);
    for (long i = 1; ok && i <= g.rows; ++i) {
        v.Set(i);
        ok = Ok(SQLExecute(sel)) && Ok(SQLFetch(sel));
        SQLFreeStmt(sel, SQL_CLOSE);
        ok = ok && Ok(SQLExecute(upd));
        if (ok && i % 10000 == 0)
            ok = Ok(SQLEndTran(SQL_HANDLE_DBC, c.dbc, SQL_COMMIT));
    }
    ok = ok && Ok(SQLEndTran(SQL_HANDLE_DBC, c.dbc, SQL_COMMIT));
    SQLFreeHandle(SQL_HANDLE_STMT, sel);
    SQLFreeHandle(SQL_HANDLE_STMT, upd);
    return ok;
}

void BM_Apply(benchmark::State& state, const Target* t, bool update, bool vym)
{
    for (auto _ : state) {
        state.PauseTiming();
        bool ready = PrepareTarget(*t, update);
        state.ResumeTiming();
        bool ok = ready;
        if (ok && vym)
            ok = bench::RunVym(g.home, {"apply", update ? t->updFile : t->insFile, t->alias, "--mode",
                                        update ? "update" : "insert", "--commit-every", "10000"});
        else if (ok)
            ok = update ? UpdateLoop(*t) : InsertLoop(*t);
        if (!ok) {
            state.SkipWithError(vym ? "vym apply failed" : "the ODBC loop failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * g.rows);
}

std::string Name(const char* kind, bool vym, const Target& t)
{
    return std::string(vym ? "BM_VymApply" : "BM_OdbcLoop") + kind + "/" + t.label;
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
        std::printf("\nRatios (time of the ODBC loop / time of vym apply; target >= 0.8 for inserts):\n");
        for (const Target& t : g.targets)
            for (const char* kind : {"Insert", "Update"}) {
                auto b = times_.find(Name(kind, false, t)), o = times_.find(Name(kind, true, t));
                if (b == times_.end() || o == times_.end() || o->second <= 0)
                    std::printf("  %-10s %-7s (not run)\n", t.label.c_str(), kind);
                else
                    std::printf("  %-10s %-7s %8.3f\n", t.label.c_str(), kind, b->second / o->second);
            }
    }

private:
    std::map<std::string, double> times_;
};

// `cs` with its Database entry set to `db`.
std::string WithDatabase(const std::string& cs, const std::string& db)
{
    std::stringstream in(cs);
    std::string part, out;
    while (std::getline(in, part, ';')) {
        if (part.empty())
            continue;
        std::string key = part.substr(0, part.find('='));
        for (char& ch : key)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (key != "database")
            out += part + ";";
    }
    return out + "Database=" + db;
}

// The PostgreSQL databases of the benchmark's own on the server of VYM_PG.
bool PgDatabases(const char* pg, bool create)
{
    Conn c;
    if (!c.Open(pg, true))
        return false;
    bool ok = true;
    for (const char* db : {kPgDatabase, kPgSource}) {
        ok = c.Exec(std::string("DROP DATABASE IF EXISTS ") + db) && ok;
        if (create)
            ok = ok && c.Exec(std::string("CREATE DATABASE ") + db);
    }
    return ok;
}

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
    g.targets.push_back({"SQLite", "BENCHTGT", "Driver=SQLite3;Database=" + g.dir + "/target.sqlite", "BENCHSRC",
                         "Driver=SQLite3;Database=" + g.dir + "/source.sqlite", g.dir + "/rows.xf",
                         g.dir + "/updates.xf", false});
    const char* pg = std::getenv("VYM_PG");
    if (pg && *pg) {
        if (PgDatabases(pg, true))
            g.targets.push_back({"PostgreSQL", "BENCHPG", WithDatabase(pg, kPgDatabase), "BENCHPGSRC",
                                 WithDatabase(pg, kPgSource), g.dir + "/pg-rows.xf", g.dir + "/pg-updates.xf", true});
        else
            std::fprintf(stderr, "bench_apply: no databases of its own on VYM_PG's server; PostgreSQL not run\n");
    }
    std::filesystem::create_directories(g.home);
    int rc = 1;
    bool ok = VymEnvStart(g.home.c_str()) == 0;
    if (ok) {
        for (const Target& t : g.targets)
            ok = ok && bench::PutAlias(t.alias, t.conn) && bench::PutAlias(t.srcAlias, t.src);
        VymEnvStop();
    }
    for (const Target& t : g.targets)
        ok = ok && Extract(t);
    if (!ok) {
        std::fprintf(stderr, "bench_apply: the rows cannot be prepared\n");
    } else {
        std::printf("%ld rows in %s\n", g.rows, g.dir.c_str());
        for (const Target& t : g.targets)
            for (bool update : {false, true})
                for (bool vym : {false, true})
                    benchmark::RegisterBenchmark(Name(update ? "Update" : "Insert", vym, t).c_str(), BM_Apply, &t,
                                                 update, vym)
                        ->Unit(benchmark::kMillisecond)
                        ->UseRealTime()
                        ->Iterations(t.pg ? 1 : 3);
        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        reporter.PrintRatios();
        rc = 0;
    }
    if (pg && *pg && g.targets.size() > 1)
        PgDatabases(pg, false);
    std::error_code ec;
    std::filesystem::remove_all(g.dir, ec);
    return rc;
}
