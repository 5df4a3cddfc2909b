// bench_apply - `vym apply` of a 1,000,000-row extract file (CommitEveryN
// 10,000) against hand-written ODBC loops on the same rows and the same
// commit interval: inserts into an empty table against a prepared INSERT
// with bound parameters, and updates of every row against a prepared
// SELECT of the row by its key followed by a prepared searched UPDATE. On
// SQLite, and on PostgreSQL too when VYM_PG holds a connection string (from
// and into databases of its own, dropped at the end). Two tables: texts and a
// decimal, and a date, a variable binary and a large object whose lengths
// change from row to row. After every run the target is checked to hold
// exactly the source's rows. Prints the ratios time of the loop / time of
// `vym apply` (target >= 0.8 for inserts).
#include "benchodbc.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    std::string label, alias, conn, srcAlias, src;
    bool pg;
};

// A table of the benchmark: how it is made and filled on each product, the
// values a target holds before the updates, its columns (the key first) and
// which of them are binary.
struct Table {
    std::string name;
    std::string (*create)(bool pg);
    std::string (*fill)(bool pg, long rows);
    std::string (*old)(bool pg, long rows);
    std::vector<std::string> cols;
    std::vector<bool> binary;
};

struct Globals {
    std::string dir, home;
    long rows = 1000000;
    std::vector<Target> targets;
    std::vector<Table> tables;
    std::map<std::string, bench::Digest> sources;   // by file
    std::map<std::string, bool> checked;            // benchmark: the target equal to the source after every run
} g;

const char* const kPgDatabase = "vym_bench_apply";
const char* const kPgSource = "vym_bench_apply_src";

// `select` for every i of 1..rows on each product, inserted into `table`.
std::string InsertSeries(bool pg, const std::string& table, const std::string& select, long rows)
{
    const std::string n = std::to_string(rows);
    return pg ? "INSERT INTO " + table + " SELECT " + select + " FROM generate_series(1, " + n + ") i"
              : "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < " + n + ") INSERT INTO " +
                    table + " SELECT " + select + " FROM s";
}

std::string RowsCreate(bool)
{
    return "CREATE TABLE bench_rows (id INTEGER NOT NULL PRIMARY KEY, name VARCHAR(40) NOT NULL, "
           "amount NUMERIC(12,2), note VARCHAR(100))";
}
// The loops write the same values (RowValues).
std::string RowsFill(bool pg, long rows)
{
    return InsertSeries(pg, "bench_rows",
                        "i, 'customer ' || i, (i % 100000) / 100.0, "
                        "CASE WHEN i % 10 = 0 THEN NULL ELSE 'note for row ' || i END",
                        rows);
}
std::string RowsOld(bool pg, long rows) { return InsertSeries(pg, "bench_rows", "i, 'old ' || i, 0, 'old'", rows); }
// The loops write the same values (MediaValues).
std::string MediaOld(bool pg, long rows)
{
    return InsertSeries(pg, "bench_media", pg ? "i, DATE '1999-01-01', NULL, NULL" : "i, '1999-01-01', NULL, NULL",
                        rows);
}

std::string FileOf(const Target& t, const Table& tb, bool update)
{
    return g.dir + "/" + t.label + "-" + tb.name + (update ? "-updates.xf" : "-rows.xf");
}

std::string ColumnList(const Table& tb)
{
    std::string s;
    for (const std::string& c : tb.cols)
        s += (s.empty() ? "" : ", ") + c;
    return s;
}

bench::Digest DigestOf(const std::string& conn, const Table& tb)
{
    return bench::TableDigest(conn, tb.name, ColumnList(tb), tb.binary);
}

// The source rows, both extract files of them, and the source's digest.
bool Extract(const Target& t, const Table& tb)
{
    Conn c;
    if (!c.Open(t.src, true) || !c.Exec("DROP TABLE IF EXISTS " + tb.name) || !c.Exec(tb.create(t.pg)) ||
        !c.Exec(tb.fill(t.pg, g.rows)))
        return false;
    const bench::Digest d = DigestOf(t.src, tb);
    g.sources[FileOf(t, tb, false)] = d;
    g.sources[FileOf(t, tb, true)] = d;
    return d.rows == g.rows && bench::RunVym(g.home, {"extract", t.srcAlias, tb.name, FileOf(t, tb, false)}) &&
           bench::RunVym(g.home, {"extract", t.srcAlias, tb.name, FileOf(t, tb, true), "--action", "update"});
}

// The status journal's records of the benchmark's own files, when the
// journal is there: the records of other runs in the database are theirs
// (restart points that runs killed there resume from).
std::string ForgetOwnRuns()
{
    return "DO $$ BEGIN IF to_regclass('vym_xfm_journal') IS NOT NULL THEN DELETE FROM vym_xfm_journal WHERE "
           "file_name LIKE '" + g.dir + "/%'; END IF; END $$";
}

// The target's table, empty or (for the updates) holding every row with
// other values; no status journal of an earlier run of the benchmark (a
// SQLite target is made anew).
bool PrepareTarget(const Target& t, const Table& tb, bool filled)
{
    if (!t.pg) {
        std::error_code ec;
        std::filesystem::remove(g.dir + "/target.sqlite", ec);
    }
    Conn c;
    if (!c.Open(t.conn, true))
        return false;
    bool ok = c.Exec("DROP TABLE IF EXISTS " + tb.name) && (!t.pg || c.Exec(ForgetOwnRuns())) &&
              c.Exec(tb.create(t.pg));
    if (ok && filled)
        ok = c.Exec(tb.old(t.pg, g.rows));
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
    void Rebind(SQLHSTMT, SQLUSMALLINT) {}
};

// A binary parameter: SQLite's driver keeps the length its first value
// after it was bound had, whatever the indicator says later, so a value of
// another length binds it anew (as the DML services do).
struct BinaryParam {
    unsigned char* buf;
    SQLLEN cap;
    SQLSMALLINT sqlType;
    SQLLEN* ind;
    SQLLEN len = -1;   // -1: no value since bound
    void Bind(SQLHSTMT st, SQLUSMALLINT n)
    {
        SQLBindParameter(st, n, SQL_PARAM_INPUT, SQL_C_BINARY, sqlType, cap, 0, buf, cap, ind);
        len = -1;
    }
    void BeforeRun(SQLHSTMT st, SQLUSMALLINT n)
    {
        if (*ind >= 0 && len >= 0 && *ind != len)
            Bind(st, n);
        if (*ind >= 0 && len < 0)
            len = *ind;
    }
};

// The values of row i of bench_media, as MediaFill makes them.
struct MediaValues {
    SQLINTEGER id = 0;
    char d[11];
    unsigned char bin[16], doc[1500];
    SQLLEN ind[4] = {};
    BinaryParam binParam{bin, sizeof bin, SQL_VARBINARY, &ind[2]};
    BinaryParam docParam{doc, sizeof doc, SQL_LONGVARBINARY, &ind[3]};
    void Set(long i)
    {
        using namespace std::chrono;
        id = static_cast<SQLINTEGER>(i);
        const year_month_day ymd{sys_days{year{2000} / 1 / 1} + days{i % 9000}};
        ind[1] = std::snprintf(d, sizeof d, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                               static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
        ind[2] = Pattern(i % 13 == 0, static_cast<size_t>(i % 7), static_cast<size_t>(i % 11), bin, sizeof bin);
        ind[3] = Pattern(i % 17 == 0, static_cast<size_t>(i % 97), static_cast<size_t>(i % 1500), doc,
                         bench::kPatternLen);
    }
    // `len` bytes of the pattern from byte `from`, cut at its end `end`.
    static SQLLEN Pattern(bool null, size_t from, size_t len, unsigned char* out, size_t end)
    {
        if (null)
            return SQL_NULL_DATA;
        len = std::min(len, end - from);
        for (size_t k = 0; k < len; ++k)
            out[k] = bench::PatternByte(from + k);
        return static_cast<SQLLEN>(len);
    }
    // d, bin and doc from parameter `first` on.
    void BindValues(SQLHSTMT st, SQLUSMALLINT first)
    {
        SQLBindParameter(st, first, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_TYPE_DATE, 10, 0, d, sizeof d, &ind[1]);
        binParam.Bind(st, first + 1);
        docParam.Bind(st, first + 2);
    }
    void BindId(SQLHSTMT st, SQLUSMALLINT n)
    {
        SQLBindParameter(st, n, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &id, 0, &ind[0]);
    }
    void Rebind(SQLHSTMT st, SQLUSMALLINT first)
    {
        binParam.BeforeRun(st, first + 1);
        docParam.BeforeRun(st, first + 2);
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
template <class Values>
bool InsertLoop(const Target& t, const Table& tb)
{
    Conn c;
    if (!c.Open(t.conn, false))
        return false;
    bool ok = true;
    std::string marks = "?";
    for (size_t k = 1; k < tb.cols.size(); ++k)
        marks += ", ?";
    SQLHSTMT st = Prepared(c, "INSERT INTO " + tb.name + " (" + ColumnList(tb) + ") VALUES (" + marks + ")", &ok);
    Values v;
    v.BindId(st, 1);
    v.BindValues(st, 2);
    for (long i = 1; ok && i <= g.rows; ++i) {
        v.Set(i);
        v.Rebind(st, 2);
        ok = Ok(SQLExecute(st));
        if (ok && i % 10000 == 0)
            ok = Ok(SQLEndTran(SQL_HANDLE_DBC, c.dbc, SQL_COMMIT));
    }
    ok = ok && Ok(SQLEndTran(SQL_HANDLE_DBC, c.dbc, SQL_COMMIT));
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    return ok;
}

// The update baseline: each row read by its key, then a searched UPDATE of
// its other columns; both prepared, parameters bound once, a commit every
// 10,000 rows.
template <class Values>
bool UpdateLoop(const Target& t, const Table& tb)
{
    Conn c;
    if (!c.Open(t.conn, false))
        return false;
    bool ok = true;
    std::string sets;
    for (size_t k = 1; k < tb.cols.size(); ++k)
        sets += (k > 1 ? ", " : "") + tb.cols[k] + " = ?";
    SQLHSTMT sel = Prepared(c, "SELECT " + ColumnList(tb) + " FROM " + tb.name + " WHERE id = ?", &ok);
    SQLHSTMT upd = Prepared(c, "UPDATE " + tb.name + " SET " + sets + " WHERE id = ?", &ok);
    Values v;
    v.BindId(sel, 1);
    v.BindValues(upd, 1);
    v.BindId(upd, static_cast<SQLUSMALLINT>(tb.cols.size()));
    std::vector<std::vector<char>> got(tb.cols.size(), std::vector<char>(2048));
    std::vector<SQLLEN> gotInd(tb.cols.size());
    for (size_t k = 0; k < tb.cols.size(); ++k)
        SQLBindCol(sel, static_cast<SQLUSMALLINT>(k + 1), tb.binary[k] ? SQL_C_BINARY : SQL_C_CHAR, got[k].data(),
                   static_cast<SQLLEN>(got[k].size()), &gotInd[k]);
    for (long i = 1; ok && i <= g.rows; ++i) {
        v.Set(i);
        v.Rebind(upd, 1);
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

bool Loop(const Target& t, const Table& tb, bool update)
{
    if (tb.name == "bench_media")
        return update ? UpdateLoop<MediaValues>(t, tb) : InsertLoop<MediaValues>(t, tb);
    return update ? UpdateLoop<RowValues>(t, tb) : InsertLoop<RowValues>(t, tb);
}

struct Case {
    const Target* t;
    const Table* tb;
    bool update, vym;
};

std::string Name(const Case& c)
{
    return std::string(c.vym ? "BM_VymApply" : "BM_OdbcLoop") + (c.update ? "Update" : "Insert") + "/" + c.t->label +
           "/" + c.tb->name;
}

// Each run, untimed, then has the target's rows compared with the source's:
// a run that wrote other bytes measured nothing.
void BM_Apply(benchmark::State& state, Case c)
{
    const std::string file = FileOf(*c.t, *c.tb, c.update);
    bool& same = g.checked[Name(c)];
    same = true;
    for (auto _ : state) {
        state.PauseTiming();
        bool ready = PrepareTarget(*c.t, *c.tb, c.update);
        state.ResumeTiming();
        bool ok = ready;
        if (ok && c.vym)
            ok = bench::RunVym(g.home, {"apply", file, c.t->alias, "--mode", c.update ? "update" : "insert",
                                        "--commit-every", "10000"});
        else if (ok)
            ok = Loop(*c.t, *c.tb, c.update);
        if (!ok) {
            state.SkipWithError(c.vym ? "vym apply failed" : "the ODBC loop failed");
            break;
        }
        state.PauseTiming();
        same = same && DigestOf(c.t->conn, *c.tb) == g.sources[file];
        state.ResumeTiming();
        if (!same) {
            state.SkipWithError("the target's rows differ from the source's");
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
    void PrintRatios() const
    {
        std::printf("\nRatios (time of the ODBC loop / time of vym apply; target >= 0.8 for inserts):\n");
        for (const Target& t : g.targets)
            for (const Table& tb : g.tables)
                for (bool update : {false, true}) {
                    const char* kind = update ? "Update" : "Insert";
                    auto b = times_.find(Name({&t, &tb, update, false})), o = times_.find(Name({&t, &tb, update, true}));
                    if (b == times_.end() || o == times_.end() || o->second <= 0)
                        std::printf("  %-10s %-11s %-7s (not run)\n", t.label.c_str(), tb.name.c_str(), kind);
                    else
                        std::printf("  %-10s %-11s %-7s %8.3f\n", t.label.c_str(), tb.name.c_str(), kind,
                                    b->second / o->second);
                }
        std::printf("\nThe target holds exactly the source's rows after every run:\n");
        for (const auto& [name, same] : g.checked)
            std::printf("  %-50s %s\n", name.c_str(), same ? "yes" : "NO");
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
    g.tables = {{"bench_rows", RowsCreate, RowsFill, RowsOld, {"id", "name", "amount", "note"}, {false, false, false, false}},
                {"bench_media", bench::MediaCreate, bench::MediaFill, MediaOld, {"id", "d", "bin", "doc"},
                 {false, false, true, true}}};
    g.targets.push_back({"SQLite", "BENCHTGT", "Driver=SQLite3;Database=" + g.dir + "/target.sqlite", "BENCHSRC",
                         "Driver=SQLite3;Database=" + g.dir + "/source.sqlite", false});
    const char* pg = std::getenv("VYM_PG");
    if (pg && *pg) {
        if (PgDatabases(pg, true))
            g.targets.push_back({"PostgreSQL", "BENCHPG", WithDatabase(pg, kPgDatabase), "BENCHPGSRC",
                                 WithDatabase(pg, kPgSource), true});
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
        for (const Table& tb : g.tables)
            ok = ok && Extract(t, tb);
    if (!ok) {
        std::fprintf(stderr, "bench_apply: the rows cannot be prepared\n");
    } else {
        std::printf("%ld rows in %s\n", g.rows, g.dir.c_str());
        for (const Target& t : g.targets)
            for (const Table& tb : g.tables)
                for (bool update : {false, true})
                    for (bool vym : {false, true}) {
                        const Case c{&t, &tb, update, vym};
                        benchmark::RegisterBenchmark(Name(c).c_str(), BM_Apply, c)
                            ->Unit(benchmark::kMillisecond)
                            ->UseRealTime()
                            ->Iterations(t.pg ? 1 : 3);
                    }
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
