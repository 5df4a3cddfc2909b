// bench_extract - `vym extract` of a 1,000,000-row table against a
// hand-written ODBC select loop (bound columns, each row written to a plain
// file), on SQLite and, when VYM_PG holds a connection string, PostgreSQL,
// and there against psql's `COPY ... TO STDOUT` for scale. Two tables: texts,
// a decimal, a date and a float; and a date, a variable binary and a large
// object whose lengths change from row to row. After the timed runs an
// extract file is applied to an empty copy of each table, which must then
// hold exactly the source's rows. Prints the ratio time of the loop / time
// of `vym extract` (target >= 0.8). `vym extract` runs as the program a user
// runs, in a home of its own.
#include "benchodbc.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    bool pg = false;
    bool ready = false;
};

// A table extracted: its columns, the C type the loop binds each to, which
// of them are binary, how it is made and filled.
struct Table {
    std::string name;
    std::vector<std::string> cols;
    std::vector<SQLSMALLINT> ctypes;
    std::vector<bool> binary;
    std::string (*create)(bool pg);
    std::string (*fill)(bool pg, long rows);
};

struct Globals {
    std::string dir;
    std::string home;
    long rows = 1000000;
    std::vector<Db> dbs;
    std::vector<Table> tables;
    std::map<std::string, std::string> checked;   // db/table: what the check after the runs found
} g;

using bench::Conn;
using bench::Ok;

// The first table: a key, texts, a decimal, a date, a float and a text that
// is NULL in every tenth row.
std::string RowsCreate(bool)
{
    return "CREATE TABLE bench_rows (id INTEGER NOT NULL PRIMARY KEY, name VARCHAR(40) NOT NULL, "
           "amount NUMERIC(12,2), born DATE, score DOUBLE PRECISION, note VARCHAR(100))";
}
std::string RowsFill(bool pg, long rows)
{
    const std::string n = std::to_string(rows);
    return pg ? "INSERT INTO bench_rows SELECT i, 'customer ' || i, (i % 100000) / 100.0, "
                "DATE '2000-01-01' + (i % 9000), i * 0.5, CASE WHEN i % 10 = 0 THEN NULL ELSE 'note for row ' || i END "
                "FROM generate_series(1, " + n + ") AS s(i)"
              : "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < " + n + ") "
                "INSERT INTO bench_rows SELECT i, 'customer ' || i, (i % 100000) / 100.0, "
                "date('2000-01-01', '+' || (i % 9000) || ' days'), i * 0.5, "
                "CASE WHEN i % 10 = 0 THEN NULL ELSE 'note for row ' || i END FROM s";
}

// The table made anew in the database of `conn` and, when `rows`, filled.
bool Make(const std::string& conn, const Table& t, bool pg, long rows)
{
    Conn c;
    if (!c.Open(conn))
        return false;
    c.Exec("DROP TABLE IF EXISTS " + t.name);
    return c.Exec(t.create(pg)) && (rows == 0 || c.Exec(t.fill(pg, rows)));
}

bool PutAlias(const Db& db) { return bench::PutAlias(db.alias, db.connStr); }

// `vym extract ALIAS TABLE OUT`, as a child process.
bool RunVym(const Db& db, const Table& t, const std::string& out)
{
    return bench::RunVym(g.home, {"extract", db.alias, t.name, out});
}

// The baseline: the same SELECT, every column bound (integers and floats as
// such, texts, decimals and dates as text, binaries as bytes), each row
// written to a plain file as it comes.
bool RunLoop(const Db& db, const Table& t, const std::string& out)
{
    Conn c;
    if (!c.Open(db.connStr))
        return false;
    SQLHSTMT st = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, c.dbc, &st);
    const size_t n = t.cols.size();
    std::vector<char> row(n * 2048);
    std::vector<SQLLEN> ind(n);
    std::string sql = "SELECT ";
    for (size_t k = 0; k < n; ++k) {
        SQLBindCol(st, static_cast<SQLUSMALLINT>(k + 1), t.ctypes[k], &row[k * 2048], 2048, &ind[k]);
        sql += (k ? ", " : "") + t.cols[k];
    }
    sql += " FROM " + t.name;
    FILE* f = std::fopen(out.c_str(), "wb");
    bool ok = f && Ok(SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS));
    long rows = 0;
    while (ok && Ok(SQLFetch(st))) {
        std::fwrite(ind.data(), sizeof(SQLLEN), n, f);
        for (size_t k = 0; k < n; ++k)
            if (ind[k] > 0)
                std::fwrite(&row[k * 2048], 1, std::min<size_t>(static_cast<size_t>(ind[k]), 2048), f);
        ++rows;
    }
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    ok = ok && rows == g.rows;
    if (f)
        ok = std::fclose(f) == 0 && ok;
    return ok;
}

// psql's arguments for the server of an ODBC connection string to
// PostgreSQL (Servername, Port, Database, UID).
std::vector<std::string> PsqlArgs(const std::string& cs)
{
    std::vector<std::string> args = {"psql", "-X", "-q"};
    size_t at = 0;
    while (at < cs.size()) {
        size_t end = cs.find(';', at);
        const std::string part = cs.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? cs.size() : end + 1;
        const size_t eq = part.find('=');
        if (eq == std::string::npos)
            continue;
        std::string key = part.substr(0, eq);
        for (char& ch : key)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        const std::string value = part.substr(eq + 1);
        const char* flag = key == "servername" || key == "server" || key == "host" ? "-h"
                           : key == "port"                                         ? "-p"
                           : key == "database"                                     ? "-d"
                           : key == "uid" || key == "username"                     ? "-U"
                                                                                   : nullptr;
        if (flag) {
            args.push_back(flag);
            args.push_back(value);
        }
    }
    return args;
}

// `psql ... -c "COPY TABLE TO STDOUT"` into `out`; true when it exits 0.
bool RunCopy(const Db& db, const Table& t, const std::string& out)
{
    std::vector<std::string> all = PsqlArgs(db.connStr);
    all.insert(all.end(), {"-c", "COPY " + t.name + " TO STDOUT"});
    return bench::Run("psql", all, out);
}

enum Way { LOOP, VYM, COPY };
const char* const kWayName[] = {"BM_OdbcLoop", "BM_VymExtract", "BM_PsqlCopy"};

struct Case {
    const Db* db;
    const Table* t;
    Way way;
};

std::string Name(Way way, const Db& db, const Table& t) { return std::string(kWayName[way]) + "/" + db.alias + "/" + t.name; }

void BM_Extract(benchmark::State& state, Case c)
{
    static const char* const ext[] = {".rows", ".xf", ".copy"};
    std::string out = g.dir + "/out-" + c.db->alias + "-" + c.t->name + ext[c.way];
    for (auto _ : state) {
        std::filesystem::remove(out);
        const bool ok = c.way == VYM ? RunVym(*c.db, *c.t, out) : c.way == LOOP ? RunLoop(*c.db, *c.t, out)
                                                                                 : RunCopy(*c.db, *c.t, out);
        if (!ok) {
            state.SkipWithError(c.way == VYM ? "vym extract failed" : c.way == LOOP ? "the ODBC loop failed"
                                                                                   : "psql COPY failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * g.rows);
    std::filesystem::remove(out);
}

// After the timed runs: the table extracted once more, the file applied to
// an empty copy of the table (another SQLite database, another schema on
// PostgreSQL), and the copy's rows compared with the source's.
std::string Check(const Db& db, const Table& t)
{
    const std::string file = g.dir + "/check-" + db.alias + "-" + t.name + ".xf";
    std::string copyConn = db.pg ? db.connStr : "Driver=SQLite3;Database=" + g.dir + "/check.sqlite";
    std::vector<std::string> apply = {"apply", file, db.alias + "CHK"};
    if (db.pg) {
        Conn c;
        if (!c.Open(db.connStr) || !c.Exec("DROP SCHEMA IF EXISTS vym_bench_check CASCADE") ||
            !c.Exec("CREATE SCHEMA vym_bench_check") ||
            !c.Exec("CREATE TABLE vym_bench_check." + t.create(true).substr(std::strlen("CREATE TABLE "))))
            return "the copy cannot be made";
        apply = {"apply", file, db.alias, "--creator", "vym_bench_check"};
    } else if (!Make(copyConn, t, false, 0)) {
        return "the copy cannot be made";
    }
    if (!RunVym(db, t, file) || !bench::RunVym(g.home, apply))
        return "the extract or its apply failed";
    std::string cols;
    for (const std::string& col : t.cols)
        cols += (cols.empty() ? "" : ", ") + col;
    const bench::Digest src = bench::TableDigest(db.connStr, t.name, cols, t.binary);
    const bench::Digest copy =
        bench::TableDigest(copyConn, db.pg ? "vym_bench_check." + t.name : t.name, cols, t.binary);
    if (db.pg) {
        Conn c;
        if (c.Open(db.connStr))
            c.Exec("DROP SCHEMA IF EXISTS vym_bench_check CASCADE");
    }
    if (src.rows != g.rows)
        return "the source cannot be read";
    return copy == src ? "yes" : "NO: " + std::to_string(copy.rows) + " rows, other values";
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
        std::printf("\nRatios (time of the bound-column ODBC loop / time of vym extract; target >= 0.8; "
                    "psql COPY ... TO STDOUT / vym extract for scale):\n");
        for (const Db& db : g.dbs)
            for (const Table& t : g.tables) {
                const double vym = Time(Name(VYM, db, t));
                const double loop = Time(Name(LOOP, db, t)), copy = Time(Name(COPY, db, t));
                std::printf("  %-10s %-11s", db.alias.c_str(), t.name.c_str());
                if (vym <= 0 || loop <= 0)
                    std::printf(" (not run)");
                else
                    std::printf(" %8.3f", loop / vym);
                if (db.pg && vym > 0 && copy > 0)
                    std::printf("   COPY %8.3f", copy / vym);
                std::printf("\n");
            }
        std::printf("\nAn extract applied to an empty copy holds exactly the source's rows:\n");
        for (const auto& [name, found] : g.checked)
            std::printf("  %-30s %s\n", name.c_str(), found.c_str());
    }
    double Time(const std::string& name) const
    {
        auto it = times_.find(name);
        return it == times_.end() ? 0 : it->second;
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
    g.dbs.push_back({"BENCHLITE", "Driver=SQLite3;Database=" + g.dir + "/bench.sqlite", false});
    if (const char* pg = std::getenv("VYM_PG"); pg && *pg)
        g.dbs.push_back({"BENCHPG", pg, true});
    g.tables = {{"bench_rows",
                 {"id", "name", "amount", "born", "score", "note"},
                 {SQL_C_SLONG, SQL_C_CHAR, SQL_C_CHAR, SQL_C_CHAR, SQL_C_DOUBLE, SQL_C_CHAR},
                 {false, false, false, false, false, false},
                 RowsCreate,
                 RowsFill},
                {"bench_media",
                 {"id", "d", "bin", "doc"},
                 {SQL_C_SLONG, SQL_C_CHAR, SQL_C_BINARY, SQL_C_BINARY},
                 {false, false, true, true},
                 bench::MediaCreate,
                 bench::MediaFill}};
    int rc = 1;
    if (VymEnvStart(g.home.c_str()) != 0) {
        std::fprintf(stderr, "bench_extract: %s\n", VymLastError());
    } else {
        bool ok = true;
        for (Db& db : g.dbs) {
            db.ready = PutAlias(db) && (db.pg || bench::PutAlias(db.alias + "CHK", "Driver=SQLite3;Database=" + g.dir + "/check.sqlite"));
            for (const Table& t : g.tables)
                db.ready = db.ready && Make(db.connStr, t, db.pg, g.rows);
            if (!db.ready)
                std::fprintf(stderr, "bench_extract: %s cannot be prepared\n", db.alias.c_str());
            ok = ok && db.ready;
        }
        VymEnvStop();
        if (ok) {
            std::printf("%ld rows per table in %s\n", g.rows, g.dir.c_str());
            for (const Db& db : g.dbs)
                for (const Table& t : g.tables)
                    for (Way way : {LOOP, VYM, COPY}) {
                        if (way == COPY && !db.pg)
                            continue;
                        benchmark::RegisterBenchmark(Name(way, db, t).c_str(), BM_Extract, Case{&db, &t, way})
                            ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
                    }
            RatioReporter reporter;
            benchmark::RunSpecifiedBenchmarks(&reporter);
            for (const Db& db : g.dbs)
                for (const Table& t : g.tables)
                    g.checked[db.alias + "/" + t.name] = Check(db, t);
            reporter.PrintRatios();
            rc = 0;
        }
    }
    if (const char* pg = std::getenv("VYM_PG"); pg && *pg) {
        Conn c;
        if (c.Open(pg)) {
            SQLSetConnectAttr(c.dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
            for (const Table& t : g.tables)
                c.Exec("DROP TABLE IF EXISTS " + t.name);
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(g.dir, ec);
    return rc;
}
