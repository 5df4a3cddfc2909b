// `vym extract` and `vym apply` of numbers between SQLite and PostgreSQL as
// a generated matrix: each value of a list of boundary values is written
// into a table of each numeric type a source declares, the tables are
// extracted once and applied into the same tables declared with each type
// of each target, and every row of every pair either arrives as the same
// number the source holds or is an error row named by table and row. Never
// a changed value with exit 0.
#include "aplcounts.h"
#include "aplpgfix.h"
#include "clirun.h"

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>

namespace {

// The numeric types each side declares. SQLite keeps any value in any
// column, and an extract refuses one its column's type does not hold (a
// real in an INTEGER, a number past a DECIMAL's precision, an infinity in
// a decimal) or rounds a REAL's fraction where a DECIMAL(p,s)'s field has
// no room for it (1e-100): a SQLite source keeps the rows `keep` selects.
struct LiteType {
    const char* type;
    const char* keep;
};
const LiteType kLiteSources[] = {
    {"INTEGER", "typeof(v) = 'integer'"},
    {"REAL", "1"},
    {"NUMERIC", "v > -9e999 AND v < 9e999"},
    {"DECIMAL", "v > -9e999 AND v < 9e999"},
    {"DECIMAL(20,0)", "v > -1e20 AND v < 1e20 AND (v = 0 OR v > 1e-15 OR v < -1e-15)"},
    {"DECIMAL(10,2)", "v > -1e8 AND v < 1e8 AND (v = 0 OR v > 1e-15 OR v < -1e-15)"},
};
const char* const kLiteTypes[] = {"INTEGER", "REAL", "NUMERIC", "DECIMAL", "DECIMAL(20,0)", "DECIMAL(10,2)"};
const char* const kPgTypes[] = {"numeric",       "bigint",           "integer", "smallint",
                                "numeric(10,2)", "numeric(10,4)",    "real",    "double precision"};
// Types that hold every finite value of the list as it is.
const char* const kHoldsAll[] = {"numeric"};

// A value as each side writes it (SQLite has no NaN: NULL stands in).
struct NumVal {
    const char* lite;
    const char* pg;
};
// Integers of 16 to 19 digits, both 64-bit extremes, the first integers a
// float and a double do not hold, decimals of more digits than a double
// holds, scales past a target's, small values, infinities, NaN and -0.
const NumVal kValues[] = {
    {"12345678901234567", "12345678901234567"},
    {"1234567890123456", "1234567890123456"},
    {"9223372036854775807", "9223372036854775807"},
    {"-9223372036854775807", "-9223372036854775807"},
    {"-9223372036854775808", "-9223372036854775808"},
    {"1000000000000000000", "1000000000000000000"},
    {"16777217", "16777217"},
    {"9007199254740993", "9007199254740993"},
    {"1.2345", "1.2345"},
    {"999999.9999", "999999.9999"},
    {"-99999999999999.9999", "-99999999999999.9999"},
    {"0.001", "0.001"},
    {"1.25", "1.25"},
    {"-0.5", "-0.5"},
    {"0", "0"},
    {"0.1", "0.1"},
    {"32767", "32767"},
    {"-2147483648", "-2147483648"},
    {"99999999.99", "99999999.99"},
    {"1234567890123456789.0123456789012345678", "1234567890123456789.0123456789012345678"},
    {"1e-100", "1e-100"},
    {"4.9406564584124654e-324", "4.9406564584124654e-324"},
    {"9e999", "'Infinity'"},
    {"-9e999", "'-Infinity'"},
    {"NULL", "'NaN'"},
    {"-0.0", "'-0'"},
};

bool Finite(const std::string& key)
{
    return key != "inf" && key != "-inf" && key != "nan";
}

// A number's text as sign, digits without leading and trailing zeros and
// the power of ten of the last digit, so that 1.50, 1.5 and 15e-1 compare
// equal; an infinity or NaN as its word; anything else as it is.
std::string NumberKey(const std::string& s)
{
    if (s == "inf" || s == "Infinity")
        return "inf";
    if (s == "-inf" || s == "-Infinity")
        return "-inf";
    if (s == "nan" || s == "-nan" || s == "NaN")
        return "nan";
    size_t i = 0;
    bool neg = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        neg = s[i++] == '-';
    std::string digits;
    long exp = 0;
    bool point = false;
    for (; i < s.size() && s[i] != 'e' && s[i] != 'E'; ++i) {
        if (s[i] == '.') {
            point = true;
            continue;
        }
        if (s[i] < '0' || s[i] > '9')
            return "text " + s;
        digits += s[i];
        exp -= point ? 1 : 0;
    }
    if (i < s.size())
        exp += std::strtol(s.c_str() + i + 1, nullptr, 10);
    const size_t last = digits.find_last_not_of('0');
    if (last == std::string::npos)
        return "0";
    exp += static_cast<long>(digits.size() - last - 1);
    digits.erase(last + 1);
    digits.erase(0, digits.find_first_not_of('0'));
    return (neg ? "-" : "") + digits + "e" + std::to_string(exp);
}

// A value as the database holds it: its text, and whether it is a double
// ('d') or float ('f'), whose shortest text is not the number it is.
struct Val {
    std::optional<std::string> text;
    char binary = 0;
};
using Held = std::map<int, Val>;

// The exact decimal of the double or float a text reads as.
std::string ExactFloat(const std::string& text, bool single)
{
    const double d = single ? std::strtof(text.c_str(), nullptr) : std::strtod(text.c_str(), nullptr);
    if (!std::isfinite(d))
        return text;
    std::vector<char> exact(1200);
    std::snprintf(exact.data(), exact.size(), "%.1100f", d);
    return exact.data();
}

// Two values are the same number: exactly, or as a float that is the
// nearest to a decimal of the same shortest text (0.1 as a double is 0.1).
bool SameNumber(const Val& a, const Val& b)
{
    if (!a.text || !b.text)
        return !a.text && !b.text;
    auto exact = [](const Val& v) { return NumberKey(v.binary ? ExactFloat(*v.text, v.binary == 'f') : *v.text); };
    return NumberKey(*a.text) == NumberKey(*b.text) || exact(a) == exact(b);
}

std::string Shown(const Val& v)
{
    return v.text ? *v.text : "NULL";
}

// A SQLite value's text: an integer's digits, a real's shortest text that
// is the same double (as PostgreSQL writes a double), a text as it is.
Held LiteRows(const std::string& db, const std::string& table)
{
    Held out;
    sqlite3* h = nullptr;
    EXPECT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(h, ("SELECT id, v FROM " + table).c_str(), -1, &st, nullptr), SQLITE_OK)
        << sqlite3_errmsg(h);
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        const int id = sqlite3_column_int(st, 0);
        switch (sqlite3_column_type(st, 1)) {
        case SQLITE_NULL: out[id] = Val{}; break;
        case SQLITE_INTEGER: out[id] = Val{std::to_string(sqlite3_column_int64(st, 1))}; break;
        case SQLITE_FLOAT: {
            char text[64];
            auto r = std::to_chars(text, text + sizeof text, sqlite3_column_double(st, 1),
                                   std::chars_format::scientific);
            out[id] = Val{std::string(text, r.ptr), 'd'};
            break;
        }
        default: out[id] = Val{reinterpret_cast<const char*>(sqlite3_column_text(st, 1))}; break;
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(h);
    return out;
}

// A PostgreSQL value's text as the server writes it (a float's shortest
// exact text), read over ODBC.
Held PgRows(const std::string& table, const std::string& type)
{
    const char binary = type == "real" ? 'f' : type == "double precision" ? 'd' : 0;
    Held out;
    for (const auto& row : PgSelect("SELECT id, v::text FROM " + table))
        out[std::stoi(*row[0])] = row[1] ? Val{*row[1], binary} : Val{};
    return out;
}

class AplNumberMatrix : public AplSchemasTest {
protected:
    HomeSession vym_{home_};
    std::string Stem() const override { return "aplty"; }
    static std::string Table(size_t i) { return "n" + std::to_string(i); }
    // Runs `sql` on PostgreSQL, committed; false (rolled back) when refused.
    bool Pg(const std::string& sql)
    {
        if (Exec(sql) != 0) {
            rdb->RDBRollbackConn(td, conn_);
            return false;
        }
        return rdb->RDBCommitConn(td, conn_) == 0;
    }
    // The source tables, one a type, each row a value: on SQLite as SQLite
    // keeps it; on PostgreSQL the rows the type holds as they are written.
    void WriteSources()
    {
        std::string lite = "BEGIN;";
        for (size_t t = 0; t < std::size(kLiteSources); ++t) {
            lite += "CREATE TABLE " + Table(t) + " (id INTEGER PRIMARY KEY, v " + kLiteSources[t].type + ");";
            for (size_t i = 0; i < std::size(kValues); ++i)
                lite += "INSERT INTO " + Table(t) + " VALUES (" + std::to_string(i + 1) + ", " + kValues[i].lite + ");";
            lite += "DELETE FROM " + Table(t) + " WHERE NOT (" + kLiteSources[t].keep + ");";
        }
        HomeSql("lite.db", lite + "COMMIT;");
        if (!pg_)
            return;
        for (size_t t = 0; t < std::size(kPgTypes); ++t) {
            const std::string name = src_ + "." + Table(t);
            ASSERT_TRUE(Pg("CREATE TABLE " + name + " (id INTEGER PRIMARY KEY, v " + kPgTypes[t] + ")"));
            for (size_t i = 0; i < std::size(kValues); ++i) {
                const std::string id = std::to_string(i + 1);
                if (Pg("INSERT INTO " + name + " VALUES (" + id + ", " + kValues[i].pg + ")"))
                    Pg("DELETE FROM " + name + " WHERE id = " + id + " AND v::text::numeric <> " + kValues[i].pg);
            }
            // An extract file has no decimal NaN or infinity, and no decimal
            // of no precision longer than 40 characters.
            if (std::string(kPgTypes[t]).rfind("numeric", 0) == 0)
                ASSERT_TRUE(Pg("DELETE FROM " + name + " WHERE v::text IN ('NaN', 'Infinity', '-Infinity') OR "
                               "length(v::text) > 40"));
        }
    }
    // The target tables as the source's, each value of `type`.
    void MakeTargets(bool pg, size_t tables, const std::string& type)
    {
        std::string sql;
        for (size_t t = 0; t < tables; ++t) {
            const std::string name = pg ? tgt_ + "." + Table(t) : Table(t);
            sql += "DROP TABLE IF EXISTS " + name + ";CREATE TABLE " + name + " (id INTEGER PRIMARY KEY, v " + type + ");";
        }
        if (pg)
            ASSERT_TRUE(Pg(sql));
        else
            HomeSql("target.db", sql);
    }
    Held Rows(bool pg, bool source, size_t t, const std::string& type)
    {
        if (pg)
            return PgRows((source ? src_ : tgt_) + "." + Table(t), type);
        return LiteRows(home_ + (source ? "/lite.db" : "/target.db"), Table(t));
    }
    // Every row of the source either on the target as the same number or
    // counted with the table's error rows (each named on standard error),
    // nothing left unprocessed; every row where the type holds all of them.
    // A floating value into a decimal of a declared scale is rounded there.
    void Expect(bool fromPg, bool toPg, const std::string& type, const CliRun& a)
    {
        const size_t tables = fromPg ? std::size(kPgTypes) : std::size(kLiteSources);
        bool holdsAll = false;
        for (const char* t : kHoldsAll)
            holdsAll = holdsAll || (toPg && type == t);
        const bool scaled = type.find(',') != std::string::npos;
        int errors = 0;
        for (size_t t = 0; t < tables; ++t) {
            const std::string from = fromPg ? kPgTypes[t] : kLiteSources[t].type;
            const std::string run = from + (fromPg ? " (PostgreSQL)" : " (SQLite)") + " to " + type +
                                    (toPg ? " (PostgreSQL)" : " (SQLite)");
            const bool rounds = scaled && (from == "REAL" || from == "real" || from == "double precision");
            const Held src = Rows(fromPg, true, t, from), dst = Rows(toPg, false, t, type);
            int missing = 0;
            for (const auto& [id, v] : src) {
                const auto at = dst.find(id);
                const std::string what = run + ", value " + Shown(v) + " (id " + std::to_string(id) + ")";
                if (at == dst.end()) {
                    ++missing;
                    // No decimal holds a float's -0: it is refused by name, as into a SQLite REAL.
                    const bool minusZero = v.text && (*v.text)[0] == '-' && NumberKey(*v.text) == "0";
                    EXPECT_FALSE(holdsAll && v.text && Finite(NumberKey(*v.text)) && !minusZero)
                        << what << ": refused\n" << a.Output;
                    continue;
                }
                if (!rounds)
                    EXPECT_TRUE(SameNumber(at->second, v)) << what << ": arrived as " << Shown(at->second);
                // A float's -0 arrives only where it stays one.
                if (v.binary && v.text && (*v.text)[0] == '-' && NumberKey(*v.text) == "0")
                    EXPECT_TRUE(at->second.binary && at->second.text && (*at->second.text)[0] == '-') << what << ": arrived as "
                                                                                   << Shown(at->second);
            }
            const Counts c = CountsOf(a.Output, (toPg ? tgt_ + "." : std::string()) + Table(t));
            EXPECT_EQ(c.Errors, missing) << run << "\n" << a.Output;
            EXPECT_EQ(c.Unprocessed, 0) << run << "\n" << a.Output;
            errors += missing;
        }
        EXPECT_EQ(a.Exit, errors ? 1 : 0) << a.Output;
    }
};

// Every source type's values into every target type, in each direction
// between SQLite and PostgreSQL (SQLite to SQLite alone without VYM_PG).
TEST_F(AplNumberMatrix, EveryNumberArrivesAsItLeftOrIsANamedErrorRow)
{
    WriteSources();
    std::vector<std::pair<bool, bool>> runs = {{false, false}};
    if (pg_)
        runs = {{false, false}, {false, true}, {true, false}, {true, true}};
    for (auto [fromPg, toPg] : runs) {
        const size_t tables = fromPg ? std::size(kPgTypes) : std::size(kLiteTypes);
        const std::string file = home_ + "/m" + (fromPg ? "p" : "l") + ".xf";
        std::string names;
        for (size_t t = 0; t < tables; ++t)
            names += " " + (fromPg ? src_ + "." : std::string()) + Table(t);
        CliRun x = vym_.Run("extract " + std::string(fromPg ? "pg" : "db") + names + " " + file + " --force");
        ASSERT_EQ(x.Exit, 0) << x.Output;
        const auto& types = toPg ? std::vector<const char*>(std::begin(kPgTypes), std::end(kPgTypes))
                                 : std::vector<const char*>(std::begin(kLiteTypes), std::end(kLiteTypes));
        for (const char* type : types) {
            MakeTargets(toPg, tables, type);
            CliRun a = vym_.Run("apply " + file + (toPg ? " pg --creator " + tgt_ : " tgt"));
            Expect(fromPg, toPg, type, a);
        }
    }
}

}  // namespace
