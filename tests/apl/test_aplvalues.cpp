// `vym extract` and `vym apply` of the values just past the common ones, as
// the databases' own lists give them: every time-value form SQLite's date
// and time functions take (a date, a date and time with a blank or T, with
// seconds and their fraction, with Z or an offset, a time alone, now, a
// Julian day number, a number), PostgreSQL's dates before Christ and its
// largest and smallest dates, its unsigned 32-bit oid and xid at their
// limits. Each value arrives at the instant or number it names, read back
// by the target database itself, in the same, a wider and a narrower type,
// or is refused naming its column: never changed with exit 0.
#include "aplcounts.h"
#include "aplpgfix.h"
#include "clirun.h"

#include "rdbfld.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <tuple>

namespace {

// The rows a query gives on PostgreSQL, a line each, each value followed by '|'.
std::string PgText(const std::string& query)
{
    std::string out;
    for (const auto& row : PgSelect(query)) {
        for (const auto& v : row)
            out += v.value_or("NULL") + "|";
        out += '\n';
    }
    return out;
}

class AplValueMatrix : public AplSchemasTest {
protected:
    HomeSession vym_{home_};
    std::string Stem() const override { return "aplva"; }
    void Pg(const std::string& sql)
    {
        ASSERT_EQ(Exec(sql), 0) << sql << ": " << Edata().ErrMsg;
        ASSERT_EQ(rdb->RDBCommitConn(td, conn_), 0);
    }
    // Extracts the tables `names` of `alias` into a file of the home.
    CliRun Extract(const std::string& alias, const std::string& names, const std::string& file)
    {
        return vym_.Run("extract " + alias + " " + names + " " + home_ + "/" + file + " --force");
    }
    CliRun Apply(const std::string& file, bool toPg)
    {
        return vym_.Run("apply " + home_ + "/" + file + (toPg ? " pg --creator " + tgt_ : " tgt"));
    }
    // The PostgreSQL table `table` of the source extracted, applied into
    // the same table of the target (of the columns `cols`), every value
    // arriving as PostgreSQL reads the source's (`read`, the columns of a
    // SELECT); then applied into the SQLite target's table of the columns
    // `liteCols`: that run.
    CliRun PgToPgAndLite(const std::string& table, const std::string& cols, const std::string& read,
                         const std::string& liteCols)
    {
        EXPECT_EQ(Extract("pg", src_ + "." + table, table + ".xf").Exit, 0);
        Pg("CREATE TABLE " + tgt_ + "." + table + " (" + cols + ")");
        const CliRun p = Apply(table + ".xf", true);
        EXPECT_EQ(p.Exit, 0) << p.Output;
        const std::string select = "SELECT " + read + " FROM ";
        EXPECT_EQ(PgText(select + tgt_ + "." + table + " ORDER BY id"),
                  PgText(select + src_ + "." + table + " ORDER BY id"));
        HomeSql("target.db", "CREATE TABLE " + table + " (" + liteCols + ")");
        return Apply(table + ".xf", false);
    }
};

// SQLite's time values, as the documentation of its date and time functions
// lists them: formats 1 to 10 (a date; a date and a time of HH:MM, HH:MM:SS
// or HH:MM:SS.SSS, whose fraction may have one digit or more, after a blank
// or a T; a time alone), each of 2 to 10 with a zone Z or [+-]HH:MM; now; a
// Julian day number; and a number, as a unix time, in a column declared as
// a time. A form with a date is carried when its text fits the file's time
// stamp ("YYYY-MM-DD HH:MM:SS.ffffff", 26 characters); any other is refused
// naming the column and the value.
struct TimeForm {
    std::string value;     // as SQL writes it into a DATETIME column
    std::string refusal;   // what the extract says of it; empty: carried
};
constexpr const char* kNotTimestamp = "not a timestamp";
constexpr const char* kTooLong = "longer than the column (26)";

std::vector<TimeForm> SqliteTimeForms()
{
    std::vector<TimeForm> forms = {{"'2024-01-01'", ""}};
    for (const char* zone : {"", "Z", "+05:45", "-03:30"}) {
        for (const char* time : {"10:00", "10:00:00", "10:00:00.1", "10:00:00.123", "10:00:00.123456"})
            for (const char* sep : {" ", "T"}) {
                const std::string v = std::string("2024-01-01") + sep + time + zone;
                forms.push_back({"'" + v + "'", v.size() > 26 ? kTooLong : ""});
            }
        for (const char* time : {"10:00", "10:00:00.123"})   // a time alone
            forms.push_back({std::string("'") + time + zone + "'", kNotTimestamp});
    }
    // Instants in UTC on another day, in another year, at midnight.
    for (const char* v : {"2024-01-01T02:00:00+05:45", "2024-12-31T22:30:00-03:30", "2024-01-01T05:45:00+05:45",
                          "2024-01-01T00:30+05:45", "2024-01-01 20:30-03:30", "2024-01-01T00:00"})
        forms.push_back({std::string("'") + v + "'", ""});
    forms.push_back({"'10:00:00'", kNotTimestamp});
    forms.push_back({"'now'", kNotTimestamp});
    forms.push_back({"2460311.5", kNotTimestamp});   // a Julian day number
    forms.push_back({"1704103200", kNotTimestamp});  // a unix time
    return forms;
}

// The fraction of a second a form names, as six digits.
std::string Micros(const std::string& value)
{
    const size_t point = value.find('.', 10);
    std::string digits;
    for (size_t i = point == std::string::npos ? value.size() : point + 1; i < value.size() && isdigit(value[i]); ++i)
        digits += value[i];
    return (digits + "000000").substr(0, 6);
}

// Each form SQLite takes, in a DATETIME column: SQLite to SQLite keeps the
// text as it is into the same type, and into a DATE the date SQLite's own
// date() reads of each at midnight UTC (the others its named error rows);
// into PostgreSQL's timestamptz and timestamp (the UTC sessions' wall time)
// it arrives at the instant SQLite's own functions read, to the microsecond
// it names, and into a date only at midnight UTC. Every other form fails
// the extract, named by column and value.
TEST_F(AplValueMatrix, EverySqliteTimeFormArrivesAtItsInstantOrIsRefusedByName)
{
    const std::vector<TimeForm> forms = SqliteTimeForms();
    std::string lite = "BEGIN; CREATE TABLE t (id INTEGER PRIMARY KEY, v DATETIME);";
    std::map<int, std::string> carried;
    for (size_t i = 0; i < forms.size(); ++i) {
        const TimeForm& f = forms[i];
        if (f.refusal.empty()) {
            lite += "INSERT INTO t VALUES (" + std::to_string(i) + ", " + f.value + ");";
            carried[static_cast<int>(i)] = f.value;
            continue;
        }
        const std::string name = "r" + std::to_string(i);
        lite += "CREATE TABLE " + name + " (id INTEGER PRIMARY KEY, v DATETIME); INSERT INTO " + name + " VALUES (1, " +
                f.value + ");";
    }
    HomeSql("lite.db", lite + "COMMIT;");
    for (size_t i = 0; i < forms.size(); ++i) {
        if (forms[i].refusal.empty())
            continue;
        SCOPED_TRACE(forms[i].value);
        CliRun x = Extract("db", "r" + std::to_string(i), "r.xf");
        EXPECT_EQ(x.Exit, 1) << x.Output;
        std::string shown = forms[i].value;
        shown.erase(std::remove(shown.begin(), shown.end(), '\''), shown.end());
        const std::string says = forms[i].refusal == kTooLong ? std::string("row 1, a value of column v is ") + kTooLong
                                                               : "row 1 column v: not a timestamp (" + shown + ")";
        EXPECT_NE(x.Output.find(says), std::string::npos) << x.Output;
    }
    const CliRun x = Extract("db", "t", "t.xf");
    ASSERT_EQ(x.Exit, 0) << x.Output;

    // SQLite to SQLite: the same text, of the same class.
    HomeSql("target.db", "CREATE TABLE t (id INTEGER PRIMARY KEY, v DATETIME)");
    CliRun same = Apply("t.xf", false);
    EXPECT_EQ(same.Exit, 0) << same.Output;
    EXPECT_EQ(HomeRows("target.db", "SELECT id, v, typeof(v) FROM t ORDER BY id"),
              HomeRows("lite.db", "SELECT id, v, typeof(v) FROM t ORDER BY id"));
    // Into a DATE: the date SQLite reads of each form at midnight UTC.
    HomeSql("target.db", "DROP TABLE t; CREATE TABLE t (id INTEGER PRIMARY KEY, v DATE)");
    CliRun intoDate = Apply("t.xf", false);
    const std::string dates =
        HomeRows("lite.db", "SELECT id, date(v) FROM t WHERE strftime('%H:%M:%f', v) = '00:00:00.000' ORDER BY id");
    EXPECT_EQ(HomeRows("target.db", "SELECT id, v FROM t ORDER BY id"), dates);
    const auto nDates = static_cast<int>(std::count(dates.begin(), dates.end(), '\n'));
    EXPECT_GE(nDates, 4);
    EXPECT_EQ(CountsOf(intoDate.Output, "t").Errors, static_cast<int>(carried.size()) - nDates) << intoDate.Output;
    if (!pg_)
        return;
    // The instant each form names, as SQLite's own functions read it.
    std::map<int, std::string> instant;
    for (const auto& [id, value] : carried) {
        const std::string rows =
            HomeRows("lite.db", "SELECT strftime('%Y-%m-%d %H:%M:%S', v) FROM t WHERE id = " + std::to_string(id));
        instant[id] = rows.substr(0, rows.find('|')) + "." + Micros(value);
    }
    for (const char* type : {"timestamptz", "timestamp", "timestamp(6)", "date"}) {
        SCOPED_TRACE(type);
        Pg("DROP TABLE IF EXISTS " + tgt_ + ".t; CREATE TABLE " + tgt_ + ".t (id INTEGER PRIMARY KEY, v " + type + ")");
        CliRun a = Apply("t.xf", true);
        const bool date = std::string(type) == "date";
        const std::string got =
            PgText("SELECT id, to_char(v, '" + std::string(date ? "YYYY-MM-DD" : "YYYY-MM-DD HH24:MI:SS.US") +
                   "') FROM " + tgt_ + ".t ORDER BY id");
        int refused = 0;
        for (const auto& [id, value] : carried) {
            const std::string want = date ? instant[id].substr(0, 10) : instant[id];
            const bool midnight = instant[id].substr(11) == "00:00:00.000000";
            const std::string line = std::to_string(id) + "|" + want + "|\n";
            if (date && !midnight) {
                ++refused;
                EXPECT_EQ(got.find("\n" + std::to_string(id) + "|"), std::string::npos) << value << "\n" << got;
                EXPECT_NE(a.Output.find("the value of column v cannot be converted to DATE"), std::string::npos)
                    << a.Output;
                continue;
            }
            EXPECT_NE(("\n" + got).find("\n" + line), std::string::npos) << value << " wants " << want << "\n" << got;
        }
        const Counts c = CountsOf(a.Output, tgt_ + ".t");
        EXPECT_EQ(c.Errors, refused) << a.Output;
        EXPECT_EQ(a.Exit, refused ? 1 : 0) << a.Output;
    }
}

// PostgreSQL's dates at the ends of its range and past the file's: years 1
// and 9999 and the infinities arrive as they are; a date before Christ (its
// documented low end 4713 BC included) fails the extract, named by column,
// whatever the target.
TEST_F(AplValueMatrix, DatesBeforeChristAreRefusedByNameAndTheLimitsArrive)
{
    if (!pg_)
        GTEST_SKIP() << "VYM_PG is not set";
    Pg("CREATE TABLE " + src_ + ".d (id INTEGER PRIMARY KEY, v date, w timestamp); INSERT INTO " + src_ +
       ".d VALUES (1, '0001-01-01', '0001-01-01 00:00:00'), (2, '9999-12-31', '9999-12-31 23:59:59.999999'), "
       "(3, 'infinity', '-infinity'), (4, NULL, NULL)");
    for (const char* bc : {"'0044-03-15 BC'", "'4713-01-01 BC'", "'0001-12-31 BC'"}) {
        SCOPED_TRACE(bc);
        Pg("DROP TABLE IF EXISTS " + src_ + ".b; CREATE TABLE " + src_ + ".b (id INTEGER PRIMARY KEY, v date); INSERT INTO " +
           src_ + ".b VALUES (1, '2020-01-01'), (2, " + bc + ")");
        CliRun x = Extract("pg", src_ + ".b", "b.xf");
        EXPECT_EQ(x.Exit, 1) << x.Output;
        EXPECT_NE(x.Output.find("row 2, column v holds a date before Christ (BC)"), std::string::npos) << x.Output;
        Pg("UPDATE " + src_ + ".b SET v = NULL WHERE id = 2; UPDATE " + src_ + ".b SET v = " + bc + " WHERE id = 1");
        CliRun u = vym_.Run("extract pg " + src_ + ".b " + home_ + "/b.xf --force --action update");
        EXPECT_EQ(u.Exit, 1) << u.Output;
        EXPECT_NE(u.Output.find(", column v holds a date before Christ (BC)"), std::string::npos) << u.Output;
    }
    Pg("CREATE TABLE " + src_ + ".w (id INTEGER PRIMARY KEY, v timestamp); INSERT INTO " + src_ +
       ".w VALUES (1, '0044-03-15 10:00:00 BC')");
    EXPECT_EQ(Extract("pg", src_ + ".w", "w.xf").Exit, 1);
    // Past the year 9999 the driver gives another date (10000-01-01 as 1000-00-00).
    for (const char* late : {"date '10000-01-01'", "timestamp '294276-12-31 23:59:59.999999'",
                             "timestamptz '9999-12-31 23:30:00-01'"}) {
        SCOPED_TRACE(late);
        Pg("DROP TABLE IF EXISTS " + src_ + ".l; CREATE TABLE " + src_ + ".l AS SELECT 1 AS id, " + late + " AS v");
        CliRun x = Extract("pg", src_ + ".l", "l.xf");
        EXPECT_EQ(x.Exit, 1) << x.Output;
        EXPECT_NE(x.Output.find("row 1, column v holds a date after the year 9999"), std::string::npos) << x.Output;
    }

    const CliRun l = PgToPgAndLite("d", "id INTEGER PRIMARY KEY, v date, w timestamp", "id, v::text, w::text",
                                   "id INTEGER PRIMARY KEY, v DATE, w TIMESTAMP");
    EXPECT_EQ(l.Exit, 1) << l.Output;   // SQLite holds no infinity: row 3 is named
    EXPECT_EQ(HomeRows("target.db", "SELECT * FROM d ORDER BY id"),
              "1|0001-01-01|0001-01-01 00:00:00|\n2|9999-12-31|9999-12-31 23:59:59.999999|\n4|NULL|NULL|\n");
}

// PostgreSQL's dates and time stamps through the years the file holds (its
// first and last day, a leap day, the epoch, fractions of a second, zones
// either side of UTC that move the day or the year): PostgreSQL to SQLite,
// each arrives at the date and time SQLite's own functions read (and the
// fraction its text gives, which they round to the millisecond), and
// PostgreSQL to PostgreSQL as PostgreSQL reads it.
TEST_F(AplValueMatrix, PgDatesAndTimeStampsArriveAsEachDatabaseReadsThem)
{
    if (!pg_)
        GTEST_SKIP() << "VYM_PG is not set";
    const char* const rows[][3] = {
        {"0001-01-01", "0001-01-01 00:00:00", "0001-01-01 00:00:00+00"},
        {"1970-01-01", "1970-01-01 00:00:00.5", "1970-01-01 00:00:00.5-03:30"},
        {"2024-02-29", "2024-02-29 23:59:59.123456", "2024-01-01 02:00:00+05:45"},
        {"1999-12-31", "1999-12-31 23:59:59.999", "1999-12-31 22:30:00.25-03:30"},
        {"9999-12-31", "9999-12-31 23:59:59", "9999-12-31 23:59:59+00"},
    };
    std::string values;
    for (size_t i = 0; i < std::size(rows); ++i)
        values += std::string(i ? ", " : "") + "(" + std::to_string(i + 1) + ", '" + rows[i][0] + "', '" + rows[i][1] +
                  "', '" + rows[i][2] + "')";
    Pg("CREATE TABLE " + src_ + ".t (id INTEGER PRIMARY KEY, v date, w timestamp, z timestamptz); INSERT INTO " +
       src_ + ".t VALUES " + values + ", (6, NULL, NULL, NULL)");
    const CliRun l = PgToPgAndLite("t", "id INTEGER PRIMARY KEY, v date, w timestamp, z timestamptz",
                                   "id, v::text, w::text, z::text",
                                   "id INTEGER PRIMARY KEY, v DATE, w DATETIME, z TIMESTAMP");
    EXPECT_EQ(l.Exit, 0) << l.Output;
    // Each value to the second as SQLite's functions read it, then its
    // fraction as its text gives it, without trailing zeros.
    const std::string fraction =
        "rtrim(rtrim(CASE WHEN instr(%1, '.') THEN substr(%1, instr(%1, '.')) ELSE '' END, '0'), '.')";
    auto lite = [&](const char* col) {
        std::string f = fraction;
        for (size_t at; (at = f.find("%1")) != std::string::npos;)
            f.replace(at, 2, col);
        return std::string("strftime('%Y-%m-%d %H:%M:%S', ") + col + ") || " + f;
    };
    const std::string pgFraction = "rtrim(rtrim(to_char(%1, '.US'), '0'), '.')";
    auto pg = [&](const char* col) {
        std::string f = pgFraction;
        f.replace(f.find("%1"), 2, col);
        return std::string("to_char(") + col + ", 'YYYY-MM-DD HH24:MI:SS') || " + f;
    };
    EXPECT_EQ(HomeRows("target.db", "SELECT id, date(v), " + lite("w") + ", " + lite("z") + " FROM t ORDER BY id"),
              PgText("SELECT id, v, " + pg("w") + ", " + pg("z") + " FROM " + src_ + ".t ORDER BY id"));
}

// PostgreSQL's unsigned 32-bit identifiers (oid, xid, cid) at 0, 2^31 - 1,
// 2^31, 3000000000 and 2^32 - 1: into a bigint (wider), their own type and
// a SQLite INTEGER or UNSIGNED BIG INT they arrive as their values, as
// integers; into an integer (narrower) the values past 2^31 - 1 are their
// rows' named errors, the others arrive.
TEST_F(AplValueMatrix, UnsignedIdentifiersArriveAsTheirValuesOrAreRefusedByName)
{
    if (!pg_)
        GTEST_SKIP() << "VYM_PG is not set";
    const char* const values[] = {"0", "2147483647", "2147483648", "3000000000", "4294967295"};
    std::string rows, want;
    for (size_t i = 0; i < std::size(values); ++i) {
        const std::string v = std::string("'") + values[i] + "'";
        rows += std::string(i ? ", " : "") + "(" + std::to_string(i + 1) + ", " + v + ", " + v + ", " + v + ")";
        want += std::to_string(i + 1) + "|" + values[i] + "|" + values[i] + "|" + values[i] + "|\n";
    }
    Pg("CREATE TABLE " + src_ + ".o (id INTEGER PRIMARY KEY, o oid, x xid, c cid); INSERT INTO " + src_ +
       ".o VALUES " + rows);
    ASSERT_EQ(Extract("pg", src_ + ".o", "o.xf").Exit, 0);

    HomeSql("target.db", "CREATE TABLE o (id INTEGER PRIMARY KEY, o INTEGER, x UNSIGNED BIG INT, c UNSIGNED BIG INT)");
    CliRun l = Apply("o.xf", false);
    EXPECT_EQ(l.Exit, 0) << l.Output;
    EXPECT_EQ(HomeRows("target.db", "SELECT id, o, x, c FROM o WHERE typeof(o) = 'integer' AND typeof(x) = 'integer' "
                                    "AND typeof(c) = 'integer' ORDER BY id"),
              want);

    const std::string read = "SELECT id, o, x, c, pg_typeof(o), pg_typeof(x), pg_typeof(c) FROM " + tgt_ + ".o ORDER BY id";
    std::string typed;
    for (const std::string& line : {std::string("bigint|bigint|bigint|"), std::string("oid|xid|cid|")})
        for (size_t at = 0; at < want.size();) {
            const size_t end = want.find('\n', at);
            typed += want.substr(at, end - at) + line + "\n";
            at = end + 1;
        }
    Pg("CREATE TABLE " + tgt_ + ".o (id INTEGER PRIMARY KEY, o bigint, x bigint, c bigint)");
    CliRun w = Apply("o.xf", true);
    EXPECT_EQ(w.Exit, 0) << w.Output;
    std::string both = PgText(read);
    Pg("DROP TABLE " + tgt_ + ".o; CREATE TABLE " + tgt_ + ".o (id INTEGER PRIMARY KEY, o oid, x xid, c cid)");
    CliRun same = Apply("o.xf", true);
    EXPECT_EQ(same.Exit, 0) << same.Output;
    EXPECT_EQ(both + PgText(read), typed);

    Pg("DROP TABLE " + tgt_ + ".o; CREATE TABLE " + tgt_ + ".o (id INTEGER PRIMARY KEY, o oid, x integer, c integer)");
    CliRun n = Apply("o.xf", true);
    EXPECT_EQ(n.Exit, 1) << n.Output;
    EXPECT_EQ(CountsOf(n.Output, tgt_ + ".o").Errors, 3) << n.Output;
    EXPECT_EQ(PgText("SELECT id, o, x, c FROM " + tgt_ + ".o ORDER BY id"), "1|0|0|0|\n2|2147483647|2147483647|2147483647|\n");
}

// SQLite's unsigned and other integer type names (its documentation's
// UNSIGNED BIG INT, and the names of other products it takes: TINYINT,
// SMALLINT and INT UNSIGNED, BIG INT, UNSIGNED INTEGER) at the ends of
// their unsigned ranges: SQLite to SQLite and to a PostgreSQL bigint, each
// arrives as the integer it is.
TEST_F(AplValueMatrix, SqliteUnsignedTypesArriveAsTheirValues)
{
    const char* const types[] = {"UNSIGNED BIG INT", "TINYINT UNSIGNED", "SMALLINT UNSIGNED", "INT UNSIGNED", "BIG INT",
                                 "UNSIGNED INTEGER"};
    const char* const values[] = {"0", "255", "65535", "4294967295", "9223372036854775807"};
    std::string make = "BEGIN; CREATE TABLE u (id INTEGER PRIMARY KEY", pg, want;
    for (size_t t = 0; t < std::size(types); ++t) {
        make += ", v" + std::to_string(t) + " " + types[t];
        pg += ", v" + std::to_string(t) + " bigint";
    }
    make += ");";
    HomeSql("target.db", make + "COMMIT;");
    for (size_t v = 0; v < std::size(values); ++v) {
        make += "INSERT INTO u VALUES (" + std::to_string(v + 1);
        want += std::to_string(v + 1) + "|";
        for (size_t t = 0; t < std::size(types); ++t) {
            make += std::string(", ") + values[v];
            want += std::string(values[v]) + "|integer|";
        }
        make += ");";
        want += "\n";
    }
    HomeSql("lite.db", make + "COMMIT;");
    const CliRun x = Extract("db", "u", "u.xf");
    ASSERT_EQ(x.Exit, 0) << x.Output;
    CliRun a = Apply("u.xf", false);
    EXPECT_EQ(a.Exit, 0) << a.Output;
    std::string read = "SELECT id";
    for (size_t t = 0; t < std::size(types); ++t)
        read += ", v" + std::to_string(t) + ", typeof(v" + std::to_string(t) + ")";
    EXPECT_EQ(HomeRows("target.db", read + " FROM u ORDER BY id"), want);
    if (!pg_)
        return;
    Pg("CREATE TABLE " + tgt_ + ".u (id INTEGER PRIMARY KEY" + pg + ")");
    CliRun p = Apply("u.xf", true);
    EXPECT_EQ(p.Exit, 0) << p.Output;
    std::string typed;
    for (size_t at = 0; at < want.size();) {
        const size_t end = want.find('\n', at);
        std::string line = want.substr(at, end - at);
        for (size_t i; (i = line.find("integer|")) != std::string::npos;)
            line.replace(i, 8, "bigint|");
        typed += line + "\n";
        at = end + 1;
    }
    std::string pread = "SELECT id";
    for (size_t t = 0; t < std::size(types); ++t)
        pread += ", v" + std::to_string(t) + ", pg_typeof(v" + std::to_string(t) + ")";
    EXPECT_EQ(PgText(pread + " FROM " + tgt_ + ".u ORDER BY id"), typed);
}

// SQLite's storage classes in each declared affinity a copy keeps its
// values as (TEXT, BLOB, none): every value keeps its bytes; each value the
// file carries as another class is counted by column and class on standard
// error, and only those change class. A text in a REAL column fails the
// extract, named, never read as a NaN or infinity.
TEST_F(AplValueMatrix, SqliteStorageClassesAreKeptOrTheirChangesCounted)
{
    const char* const classes[] = {"x'00ff'", "'abc'", "12", "1.5", "NULL"};
    std::string lite = "BEGIN; CREATE TABLE s (id INTEGER PRIMARY KEY, t TEXT, b BLOB, n);";
    for (size_t i = 0; i < std::size(classes); ++i)
        for (size_t j = 0; j < 3; ++j)
            lite += std::string("INSERT INTO s VALUES (") + std::to_string(i * 3 + j + 1) + ", " +
                    (j == 0 ? classes[i] : "NULL") + ", " + (j == 1 ? classes[i] : "NULL") + ", " +
                    (j == 2 ? classes[i] : "NULL") + ");";
    HomeSql("lite.db", lite + "COMMIT;");
    CliRun x = Extract("db", "s", "s.xf");
    ASSERT_EQ(x.Exit, 0) << x.Output;
    EXPECT_NE(x.Output.find("vym: extract: s: column t holds 1 value of another storage class than TEXT (blob 1), "
                            "written as TEXT"),
              std::string::npos)
        << x.Output;
    EXPECT_NE(x.Output.find("vym: extract: s: column b holds 3 values of another storage class than BLOB (integer 1, "
                            "real 1, text 1), written as BLOB"),
              std::string::npos)
        << x.Output;
    EXPECT_NE(x.Output.find("vym: extract: s: column n holds 3 values of another storage class than TEXT (blob 1, "
                            "integer 1, real 1), written as TEXT"),
              std::string::npos)
        << x.Output;
    HomeSql("target.db", "CREATE TABLE s (id INTEGER PRIMARY KEY, t TEXT, b BLOB, n)");
    CliRun a = Apply("s.xf", false);
    EXPECT_EQ(a.Exit, 0) << a.Output;
    // Every value's bytes; its class as the file carries the column's values.
    const std::string read = "SELECT id, hex(t), hex(b), hex(n), typeof(t), typeof(b), typeof(n) FROM s ORDER BY id";
    const std::string want = HomeRows("lite.db", "SELECT id, hex(t), hex(b), hex(n), "
                                                 "CASE WHEN t IS NULL THEN 'null' ELSE 'text' END, "
                                                 "CASE WHEN b IS NULL THEN 'null' ELSE 'blob' END, "
                                                 "CASE WHEN n IS NULL THEN 'null' ELSE 'text' END FROM s ORDER BY id");
    EXPECT_EQ(HomeRows("target.db", read), want);

    for (const char* text : {"'NaN'", "'inf'", "'-Infinity'", "'abc'"}) {
        SCOPED_TRACE(text);
        HomeSql("lite.db", std::string("DROP TABLE IF EXISTS r; CREATE TABLE r (id INTEGER PRIMARY KEY, v REAL); "
                                       "INSERT INTO r VALUES (1, 1.5), (2, ") +
                               text + ")");
        CliRun r = Extract("db", "r", "r.xf");
        EXPECT_EQ(r.Exit, 1) << r.Output;
        EXPECT_NE(r.Output.find(std::string("row 2, a value of column v is not a number (") + text + ")"),
                  std::string::npos)
            << r.Output;
    }
}

// SQLite's affinity examples (its data type documentation's table of
// declared type names and the affinity each gets by its rules, with the
// notes' FLOATING POINT and STRING, the JSON, UUID and unknown names
// applications declare, and names whose comments hold another affinity's
// words), each kind of them (names the driver describes
// alike and SQLite stores alike go once) the target of a value of every
// storage class from a column that keeps that class. Each value arrives with its class and
// value as SQLite reads them in the source, or as the number SQLite makes
// of a text that reads back as the same text ('12' into NUMERIC affinity),
// or as the same number in a column of the other numeric type, or its row
// is a named error, or the column is refused by name before anything is
// applied; never a value SQLite stored changed.
const char* const kAffinityNames[] = {
    "INT", "INTEGER", "TINYINT", "SMALLINT", "MEDIUMINT", "BIGINT", "UNSIGNED BIG INT", "INT2", "INT8",
    "CHARACTER(20)", "VARCHAR(255)", "VARYING CHARACTER(255)", "NCHAR(55)", "NATIVE CHARACTER(70)",
    "NVARCHAR(100)", "TEXT", "CLOB", "BLOB", "", "REAL", "DOUBLE", "DOUBLE PRECISION", "FLOAT", "NUMERIC",
    "DECIMAL(10,5)", "BOOLEAN", "DATE", "DATETIME", "FLOATING POINT", "STRING", "JSON", "UUID", "FOO",
    // A comment's words count for SQLite's affinity, not for the driver's
    // type: a double of TEXT affinity, a text of INTEGER affinity.
    "DOUBLE /* CHAR */ PRECISION", "FLOAT /* TEXT */ (53)", "VARCHAR /* INT */ (10)", "DECIMAL /* INT */ (10, 5)",
};
struct ClassValues {
    const char* cls;   // the storage class, and a declared type that keeps it
    std::vector<const char*> values;
};
const ClassValues kClassValues[] = {
    {"text", {"'abc'", "'12'", "'-5'", "'1.5'", "'1.50'", "'12.0'", "'012'", "' 12'", "'1e2'", "'-0'",
              "'9223372036854775808'", "'0x10'", "''", "'2024-01-01'"}},
    {"integer", {"12", "0", "-9223372036854775808"}},
    {"real", {"1.5", "0.1", "-2.5", "1e300"}},
    {"blob", {"x'00ff'", "x'3132'"}},
};

TEST_F(AplValueMatrix, EveryAffinityKeepsEachStorageClassOrNamesTheRow)
{
    // One source table of each class, its declared type the class's name.
    std::string lite = "BEGIN;";
    for (const ClassValues& c : kClassValues) {
        lite += std::string("CREATE TABLE c_") + c.cls + " (id INTEGER PRIMARY KEY, v " + c.cls + ");";
        for (size_t i = 0; i < c.values.size(); ++i)
            lite += std::string("INSERT INTO c_") + c.cls + " VALUES (" + std::to_string(i + 1) + ", " + c.values[i] +
                    ");";
        lite += std::string("INSERT INTO c_") + c.cls + " VALUES (" + std::to_string(c.values.size() + 1) + ", NULL);";
    }
    HomeSql("lite.db", lite + "COMMIT;");
    const std::string read = "SELECT id, typeof(v), quote(v) FROM c_";
    for (const ClassValues& c : kClassValues) {
        ASSERT_EQ(HomeRows("lite.db", std::string("SELECT count(*) FROM c_") + c.cls + " WHERE typeof(v) NOT IN ('" +
                                          c.cls + "', 'null')"),
                  "0|\n");
        CliRun x = Extract("db", std::string("c_") + c.cls, std::string(c.cls) + ".xf");
        ASSERT_EQ(x.Exit, 0) << x.Output;
    }
    // One name of each kind of column the two tell apart: how the driver
    // describes it (vym's type and the native one, as `vym catalog columns`
    // lists them) and the classes SQLite stores a text '1.50' and a real 12.0
    // as in it.
    std::string probe = "CREATE TABLE probe (id INTEGER PRIMARY KEY";
    std::string texts, reals;
    for (size_t i = 0; i < std::size(kAffinityNames); ++i) {
        probe += ", c" + std::to_string(i) + " " + kAffinityNames[i];
        texts += ", '1.50'";
        reals += ", 12.0";
    }
    HomeSql("target.db", probe + "); INSERT INTO probe VALUES (1" + texts + "), (2" + reals + ")");
    const CliRun described = vym_.Run("catalog columns tgt probe --tsv");
    ASSERT_EQ(described.Exit, 0) << described.Output;
    std::map<std::string, const char*> kinds;   // a kind of column: its first name
    for (size_t i = 0; i < std::size(kAffinityNames); ++i) {
        const std::string col = "c" + std::to_string(i);
        const size_t at = described.Output.find("\t" + col + "\t");
        ASSERT_NE(at, std::string::npos) << described.Output;
        const size_t type = at + col.size() + 2, native = described.Output.find('\t', type) + 1;
        kinds.emplace(described.Output.substr(type, described.Output.find('\t', native) - type) + "|" +
                          HomeRows("target.db", "SELECT typeof(" + col + ") FROM probe ORDER BY id"),
                      kAffinityNames[i]);
    }
    EXPECT_GE(kinds.size(), 8u);
    int refusedTables = 0, errorRows = 0;
    for (const auto& [kind, type] : kinds)
        for (const ClassValues& c : kClassValues) {
            SCOPED_TRACE(std::string(type) + " (" + kind + ") from " + c.cls);
            const std::string table = std::string("c_") + c.cls;
            HomeSql("target.db", "DROP TABLE IF EXISTS " + table + "; CREATE TABLE " + table +
                                     " (id INTEGER PRIMARY KEY, v " + type + ")");
            const CliRun a = Apply(std::string(c.cls) + ".xf", false);
            if (a.Output.find("column v cannot be converted from its type on the file") != std::string::npos) {
                EXPECT_EQ(a.Exit, 1) << a.Output;
                EXPECT_EQ(HomeRows("target.db", "SELECT count(*) FROM " + table), "0|\n");
                ++refusedTables;
                continue;
            }
            // Each row of the target beside its source row: id, class, value.
            std::map<std::string, std::string> source;
            const std::string src = HomeRows("lite.db", read + c.cls + " ORDER BY id");
            for (size_t at = 0; at < src.size();) {
                const size_t end = src.find('\n', at);
                const std::string line = src.substr(at, end - at);
                source[line.substr(0, line.find('|'))] = line;
                at = end + 1;
            }
            const std::string got =
                HomeRows("target.db", "SELECT id, typeof(v), quote(v), CAST(v AS TEXT) FROM " + table);
            int arrived = 0;
            for (size_t at = 0; at < got.size();) {
                const size_t end = got.find('\n', at);
                const std::string line = got.substr(at, end - at);
                at = end + 1;
                ++arrived;
                const std::string id = line.substr(0, line.find('|'));
                const std::string kept = line.substr(0, line.rfind('|', line.size() - 2) + 1);
                if (kept == source[id])
                    continue;
                // A text SQLite took for the number that reads back as it.
                std::string text = HomeRows("lite.db", "SELECT v FROM c_" + std::string(c.cls) + " WHERE id = " + id);
                text.resize(text.size() - 2);   // its "|\n"
                const std::string asText = line.substr(line.rfind('|', line.size() - 2) + 1);
                // A number into a column of the other numeric type, as that type holds it.
                const size_t q = line.find('|', id.size() + 1) + 1;
                const std::string cls = line.substr(id.size() + 1, q - id.size() - 2);
                // (or, in a column of TEXT affinity that the driver describes
                // as a number, as the text that reads back as it).
                const bool numbers = (cls == "integer" || cls == "real" || cls == "text") &&
                                     std::string(c.cls) != "text" && std::string(c.cls) != "blob" &&
                                     std::strtod(line.c_str() + q + (cls == "text"), nullptr) ==
                                         std::strtod(text.c_str(), nullptr);
                EXPECT_TRUE((std::string(c.cls) == "text" && asText == text + "|") || numbers)
                    << source[id] << " arrived as " << line << "\n" << a.Output;
            }
            const int missing = static_cast<int>(source.size()) - arrived;
            errorRows += missing;
            EXPECT_EQ(CountsOf(a.Output, table).Errors, missing) << a.Output;
            EXPECT_EQ(a.Exit, missing ? 1 : 0) << a.Output;
        }
    // Both ways of refusing were met: whole columns, and rows.
    EXPECT_GT(refusedTables, 0);
    EXPECT_GT(errorRows, 0);
}

// A column SQLite gives TEXT affinity by a comment's CHAR, which its driver
// describes as a DOUBLE: a floating value whose text (SQLite's 15 digits)
// would not read back as it is its row's named error; one whose text does
// is stored as that text.
TEST_F(AplValueMatrix, AFloatingValueATextColumnWouldChangeIsRefused)
{
    HomeSql("lite.db", "CREATE TABLE fl (id INTEGER PRIMARY KEY, v REAL); "
                       "INSERT INTO fl VALUES (1, 0.30000000000000004), (2, 2.5);");
    ASSERT_EQ(Extract("db", "fl", "fl.xf").Exit, 0);
    HomeSql("target.db", "CREATE TABLE fl (id INTEGER PRIMARY KEY, v DOUBLE /* CHAR */ PRECISION)");
    const CliRun a = Apply("fl.xf", false);
    EXPECT_EQ(a.Exit, 1) << a.Output;
    EXPECT_NE(a.Output.find("fl row with key id=1: the value of column v is the number 0.30000000000000004, which "
                            "SQLite would store as the text 0.3 (the column's declared type gives it TEXT affinity)"),
              std::string::npos)
        << a.Output;
    EXPECT_EQ(HomeRows("target.db", "SELECT id, typeof(v), v FROM fl"), "2|text|2.5|\n");
}

// PostgreSQL's documented limits and special values of its base types
// (the data type chapter: the ranges of the integers, floats, money and
// numeric, the dates and time stamps from 4713 BC to their largest years and
// the infinities, time to 24:00:00, the zones of timetz, the range of
// interval, oid and the unsigned identifiers). A value an extract file
// cannot carry is `refused`: its extract fails naming the column.
struct Limit {
    const char* type;
    const char* value;
    bool refused = false;
};
const Limit kLimits[] = {
    {"bool", "true"}, {"bool", "false"},
    {"int2", "-32768"}, {"int2", "32767"},
    {"int4", "-2147483648"}, {"int4", "2147483647"},
    {"int8", "-9223372036854775808"}, {"int8", "9223372036854775807"},
    {"float4", "'-3.4028235e38'"}, {"float4", "'1.4e-45'"}, {"float4", "'NaN'"}, {"float4", "'Infinity'"},
    {"float4", "'-0'"},
    {"float8", "'1.7976931348623157e308'"}, {"float8", "'5e-324'"}, {"float8", "'NaN'"}, {"float8", "'-Infinity'"},
    {"float8", "'-0'"},
    {"numeric", "'123456789012345678901234567890.123456789'"}, {"numeric", "'-0.000001'"},
    {"numeric", "'NaN'", true}, {"numeric", "'Infinity'", true}, {"numeric", "'1e-16383'", true},
    {"money", "'-92233720368547758.08'", true}, {"money", "'92233720368547758.07'", true}, {"money", "'1.25'"},
    {"money", "'90071992547409.93'", true}, {"money", "'-9999999999999.99'"},
    {"date", "'0001-01-01'"}, {"date", "'9999-12-31'"}, {"date", "'infinity'"}, {"date", "'-infinity'"},
    {"date", "'4713-01-01 BC'", true}, {"date", "'0044-03-15 BC'", true}, {"date", "'10000-01-01'", true},
    {"date", "'5874897-12-31'", true},
    {"timestamp", "'0001-01-01 00:00:00'"}, {"timestamp", "'9999-12-31 23:59:59.999999'"}, {"timestamp", "'infinity'"},
    {"timestamp", "'4713-01-01 00:00:00 BC'", true}, {"timestamp", "'294276-12-31 23:59:59.999999'", true},
    {"timestamptz", "'2024-01-01 10:00:00+05:45'"}, {"timestamptz", "'9999-12-31 23:59:59.999999+00'"},
    {"timestamptz", "'-infinity'"}, {"timestamptz", "'0001-01-01 00:00:00+05'", true},
    {"time", "'00:00:00'"}, {"time", "'24:00:00'"}, {"time", "'23:59:59.999999'", true},
    {"timetz", "'00:00:00+1559'"}, {"timetz", "'24:00:00-1559'"},
    {"interval", "'-178000000 years'"}, {"interval", "'178000000 years'"}, {"interval", "'1 day 02:03:04.5'"},
    {"oid", "0"}, {"oid", "2147483648"}, {"oid", "4294967295"}, {"xid", "'0'"}, {"xid", "'4294967295'"},
    {"cid", "'0'"}, {"cid", "'3000000000'"}, {"cid", "'4294967295'"}, {"xid8", "'0'"},
    {"xid8", "'18446744073709551615'"}, {"tid", "'(4294967295,65535)'"},
    {"regclass", "'pg_class'"}, {"regclass", "'-'"}, {"regclass", "'4294967295'"}, {"regtype", "'int4'"},
    {"regtype", "'4294967295'"}, {"regproc", "'now'"}, {"regprocedure", "'now()'"}, {"regoper", "'||/'"},
    {"regoperator", "'+(int4,int4)'"}, {"regrole", "'postgres'"}, {"regnamespace", "'pg_catalog'"},
    {"pg_lsn", "'0/0'"}, {"pg_lsn", "'FFFFFFFF/FFFFFFFF'"}, {"pg_snapshot", "'10:20:10,14,15'"},
    {"regconfig", "'english'"}, {"regdictionary", "'simple'"}, {"regcollation", "'\"C\"'"},
    {"bytea", "'\\x00ff'"}, {"bytea", "''"}, {"text", "''"}, {"text", "'a''b'"}, {"bpchar", "'a'"},
    {"bytea", "(SELECT decode(string_agg(lpad(to_hex(b), 2, '0'), '' ORDER BY b), 'hex') FROM generate_series(0, 255) b)"},
    {"text", "chr(1) || chr(127) || chr(65535) || chr(1114111) || chr(9) || ' '"},
    {"varchar", "'trailing  '"},
    {"varchar", "'y'"}, {"name", "'abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijk'"},
    {"uuid", "'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'"}, {"json", "'{\"a\": 1}'"}, {"jsonb", "'{\"a\": 1}'"},
    {"bit", "B'1'"}, {"varbit", "B'101'"}, {"inet", "'::1/128'"}, {"cidr", "'10.0.0.0/8'"},
    {"macaddr", "'08:00:2b:01:02:03'"}, {"point", "'(1,2)'"}, {"xml", "'<a/>'"},
};
// What each type goes into besides itself: a wider and a narrower type.
struct Other {
    const char* type;
    const char* wider;
    const char* narrower;
};
const Other kOthers[] = {
    {"int2", "int4", "numeric(4,0)"}, {"int4", "int8", "int2"}, {"int8", "numeric", "int4"},
    {"float4", "float8", "int2"}, {"float8", "numeric", "float4"}, {"numeric", "float8", "numeric(10,2)"},
    {"date", "timestamp", "date"}, {"timestamp", "timestamptz", "date"}, {"timestamptz", "timestamp", "date"},
    {"oid", "int8", "int4"}, {"xid", "int8", "int4"}, {"cid", "int8", "int4"}, {"text", "text", "varchar(1)"},
    {"varchar", "text", "bpchar"}, {"bpchar", "text", "varchar(1)"},
};

// The SQLite type each PostgreSQL type goes into, and the storage class a
// value of it has there (its affinity's; a NUMERIC's is the integer, real or
// text SQLite makes of each value).
struct LiteInto {
    const char* type;
    const char* lite;
    const char* cls;
};
const LiteInto kLiteInto[] = {
    {"bool", "BOOLEAN", "integer"}, {"int2", "SMALLINT", "integer"}, {"int4", "INTEGER", "integer"},
    {"int8", "BIGINT", "integer"}, {"float4", "REAL", "real"}, {"float8", "DOUBLE", "real"},
    {"numeric", "NUMERIC", nullptr}, {"date", "DATE", "text"}, {"timestamp", "TIMESTAMP", "text"},
    {"timestamptz", "TIMESTAMP", "text"}, {"time", "TIME", "text"}, {"oid", "BIGINT", "integer"},
    {"xid", "UNSIGNED BIG INT", "integer"}, {"cid", "UNSIGNED BIG INT", "integer"}, {"xid8", "TEXT", "text"},
    {"regclass", "TEXT", "text"}, {"regtype", "TEXT", "text"}, {"text", "TEXT", "text"}, {"varchar", "VARCHAR(100)", "text"},
    {"bpchar", "CHAR(1)", "text"}, {"bytea", "BLOB", "blob"},
};

// A wider or a narrower SQLite type for some of them.
const LiteInto kLiteOther[] = {
    {"int2", "INTEGER", "integer"}, {"int4", "SMALLINT", "integer"},
    {"int8", "NUMERIC", "integer"}, {"float4", "DOUBLE", "real"}, {"float8", "INTEGER", "integer"},
    {"numeric", "REAL", "real"}, {"oid", "INTEGER", "integer"}, {"cid", "SMALLINT", "integer"},
    {"text", "VARCHAR(1)", "text"}, {"varchar", "CLOB", "text"}, {"bpchar", "TEXT", "text"},
};

// Every base type of PostgreSQL's own catalog (pg_type: the base types of
// pg_catalog but arrays, pseudo-types and internal ones), with the limits
// its documentation gives (a NULL for a type it gives none for): each
// carried value goes PostgreSQL to PostgreSQL into the same type, and into a
// wider and a narrower one, where it arrives as a value that PostgreSQL
// reads back as the source's type as the source value, or is its row's named
// error; every value beyond the file fails its extract naming the column (a
// money of more than 15 significant digits, which the file carries as a
// double, too). Into the same type nothing is refused but money.
TEST_F(AplValueMatrix, EveryPgBaseTypeArrivesAtItsLimitsOrIsRefusedByName)
{
    if (!pg_)
        GTEST_SKIP() << "VYM_PG is not set";
    std::vector<std::string> types;
    for (const auto& row :
         PgSelect("SELECT typname FROM pg_type WHERE typnamespace = 'pg_catalog'::regnamespace AND typtype = 'b' AND "
                  "((typcategory NOT IN ('A', 'P', 'X', 'Z') AND typname !~ '^(pg_|_)') OR typname IN ('pg_lsn', "
                  "'pg_snapshot')) ORDER BY 1"))
        types.push_back(*row[0]);
    ASSERT_GT(types.size(), 40u);
    std::string sql, names;
    int refused = 0;
    for (const std::string& type : types) {
        sql += "CREATE TABLE " + src_ + ".s_" + type + " (id INTEGER PRIMARY KEY, v " + type + "); INSERT INTO " +
               src_ + ".s_" + type + " VALUES (0, NULL);";
        names += " " + src_ + ".s_" + type;
    }
    for (size_t i = 0; i < std::size(kLimits); ++i) {
        const Limit& l = kLimits[i];
        const std::string table = l.refused ? "r" + std::to_string(refused++) : "s_" + std::string(l.type);
        if (l.refused)
            sql += "CREATE TABLE " + src_ + "." + table + " (id INTEGER PRIMARY KEY, v " + l.type + ");";
        sql += "INSERT INTO " + src_ + "." + table + " VALUES (" + std::to_string(i + 1) + ", " + l.value + ");";
    }
    Pg(sql);
    // An arrived value as PostgreSQL reads its text as the source's type (NULL where it cannot).
    Pg("CREATE FUNCTION " + src_ + ".read_back(v text, st text) RETURNS text AS $$ DECLARE r text; BEGIN "
       "EXECUTE format('SELECT (%L::%s)::text', v, st) INTO r; RETURN r; EXCEPTION WHEN others THEN RETURN NULL; "
       "END $$ LANGUAGE plpgsql");
    for (int r = 0; r < refused; ++r) {
        CliRun x = Extract("pg", src_ + ".r" + std::to_string(r), "r.xf");
        EXPECT_EQ(x.Exit, 1) << x.Output;
        EXPECT_NE(x.Output.find("column v"), std::string::npos) << x.Output;
    }
    const CliRun x = Extract("pg", names, "s.xf");
    ASSERT_EQ(x.Exit, 0) << x.Output;

    // Each source type into the target type `into` (its own name where empty).
    auto run = [&](const std::vector<std::pair<std::string, std::string>>& pairs, const char* what) {
        std::string make;
        for (const auto& [type, into] : pairs)
            make += "DROP TABLE IF EXISTS " + tgt_ + ".s_" + type + "; CREATE TABLE " + tgt_ + ".s_" + type +
                    " (id INTEGER PRIMARY KEY, v " + into + ");";
        Pg(make);
        const CliRun a = Apply("s.xf", true);
        for (const auto& [type, into] : pairs) {
            SCOPED_TRACE(std::string(what) + ": " + type + " into " + into);
            // Each source value and what arrived of it, read back as the source's type.
            const std::string src = src_ + ".s_" + type, tgt = tgt_ + ".s_" + type;
            // A bpchar's trailing blanks are no part of its value.
            const std::string was = into.rfind("bpchar", 0) == 0 ? "rtrim(s.v::text)" : "s.v::text";
            const auto rows = PgSelect("SELECT s.id, " + was + ", t.id IS NOT NULL, t.v::text, " + src_ +
                                       ".read_back(t.v::text, '" + type + "') FROM " + src + " s LEFT JOIN " + tgt +
                                       " t USING (id) ORDER BY s.id");
            int missing = 0;
            for (const auto& row : rows) {
                const bool arrived = row[2] == "1";
                missing += arrived ? 0 : 1;
                if (arrived)
                    EXPECT_TRUE(row[1] == row[4] && row[3].has_value() == row[1].has_value())
                        << "id " << *row[0] << ": " << row[1].value_or("NULL") << " arrived as "
                        << row[3].value_or("NULL");
            }
            const Counts c = CountsOf(a.Output, tgt);
            EXPECT_EQ(c.Errors, missing) << a.Output;
            if (into == type && type != "money")
                EXPECT_EQ(missing, 0) << a.Output;
        }
    };
    std::vector<std::pair<std::string, std::string>> same, wider, narrower;
    for (const std::string& type : types)
        same.emplace_back(type, type);
    for (const Other& o : kOthers) {
        wider.emplace_back(o.type, o.wider);
        narrower.emplace_back(o.type, o.narrower);
    }
    run(same, "same");
    run(wider, "wider");
    run(narrower, "narrower");

    // Into SQLite, its own type's and a wider or narrower one: each value
    // of its storage class there, read back by PostgreSQL as the source's
    // type as the source value, or its row's named error.
    auto intoLite = [&](const auto& list, const char* what) {
        std::string lite, liteNames;
        for (const LiteInto& l : list) {
            lite += std::string("DROP TABLE IF EXISTS s_") + l.type + "; CREATE TABLE s_" + l.type +
                    " (id INTEGER PRIMARY KEY, v " + l.lite + ");";
            liteNames += " " + src_ + ".s_" + l.type;
        }
        HomeSql("target.db", lite);
        ASSERT_EQ(Extract("pg", liteNames, "l.xf").Exit, 0);
        const CliRun a = Apply("l.xf", false);
        for (const LiteInto& l : list) {
            SCOPED_TRACE(std::string(what) + ": " + l.type + " into " + l.lite);
            const std::string got = HomeRows("target.db", std::string("SELECT id, typeof(v), CASE typeof(v) WHEN 'blob' "
                                                                      "THEN '\\x' || hex(v) WHEN 'real' THEN quote(v) "
                                                                      "ELSE CAST(v AS TEXT) END FROM s_") +
                                                              l.type + " ORDER BY id");
            std::map<std::string, std::pair<std::string, std::string>> arrived;   // id: class, text
            for (size_t at = 0; at < got.size();) {
                const size_t end = got.find('\n', at);
                const std::string line = got.substr(at, end - at);
                const size_t a1 = line.find('|'), a2 = line.find('|', a1 + 1);
                arrived[line.substr(0, a1)] = {line.substr(a1 + 1, a2 - a1 - 1), line.substr(a2 + 1, line.size() - a2 - 2)};
                at = end + 1;
            }
            int missing = 0;
            for (const auto& row : PgSelect("SELECT id, v::text FROM " + src_ + ".s_" + l.type + " ORDER BY id")) {
                const auto at = arrived.find(*row[0]);
                if (at == arrived.end()) {
                    ++missing;
                    continue;
                }
                const auto& [cls, text] = at->second;
                if (!row[1]) {
                    EXPECT_EQ(cls, "null") << "id " << *row[0];
                    continue;
                }
                std::string literal;
                for (char c : text)
                    literal += c == '\'' ? "''" : std::string(1, c);
                // The same text (a regclass's '-' reads back so only), or the same value.
                const std::string back = src_ + ".read_back('" + literal + "', '" + l.type + "')";
                const auto same = PgSelect("SELECT CASE WHEN " + back + " = v::text THEN true ELSE " + back + "::" + l.type +
                                           " = v END FROM " + src_ + ".s_" + l.type + " WHERE id = " + *row[0]);
                if (l.cls)
                    EXPECT_EQ(cls, l.cls) << "id " << *row[0] << ": " << *row[1];
                EXPECT_TRUE(same.size() == 1 && same[0][0] == "1")
                    << "id " << *row[0] << ": " << *row[1] << " arrived as " << text;
            }
            EXPECT_EQ(CountsOf(a.Output, std::string("s_") + l.type).Errors, missing) << a.Output;
        }
    };
    intoLite(kLiteInto, "SQLite");
    intoLite(kLiteOther, "SQLite, wider or narrower");
}

// Type names SQLite's documentation gives as examples of each column
// affinity (INTEGER, TEXT, BLOB, REAL, NUMERIC; "" is a column of no
// declared type), one of each that vym reads otherwise. DATE and DATETIME,
// of NUMERIC affinity too, are the time forms' matrix above.
const char* const kLiteDeclared[] = {
    "INTEGER", "TINYINT", "UNSIGNED BIG INT", "VARCHAR(255)", "TEXT", "CLOB", "BLOB", "",
    "REAL", "DOUBLE PRECISION", "NUMERIC", "DECIMAL(10,5)", "BOOLEAN",
};
// The PostgreSQL type each of them goes into.
const char* const kLiteToPg[] = {
    "bigint", "smallint", "numeric(20,0)", "varchar(255)", "text", "text", "bytea", "text",
    "real", "double precision", "numeric", "numeric(10,5)", "boolean",
};
// A wider and a narrower SQLite type for each of them.
const char* const kLiteWider[] = {
    "NUMERIC", "INTEGER", "NUMERIC", "TEXT", "CLOB", "TEXT", "BLOB", "TEXT",
    "DOUBLE PRECISION", "NUMERIC", "NUMERIC", "NUMERIC", "INTEGER",
};
const char* const kLiteNarrower[] = {
    "SMALLINT", "BOOLEAN", "TINYINT", "VARCHAR(2)", "VARCHAR(2)", "VARCHAR(2)", "BLOB", "VARCHAR(2)",
    "INTEGER", "INTEGER", "DECIMAL(10,5)", "INTEGER", "TINYINT",
};
static_assert(std::size(kLiteDeclared) == std::size(kLiteToPg) && std::size(kLiteDeclared) == std::size(kLiteWider) &&
              std::size(kLiteDeclared) == std::size(kLiteNarrower));
// A value of every storage class at its edges, as SQL writes it: the
// column's affinity makes the class the value has there.
const char* const kLiteValues[] = {
    "NULL", "0", "1", "-9223372036854775808", "9223372036854775807", "1.5", "-0.0", "1e308", "9e999",
    "'abc'", "'12'", "''", "'inf'", "'true'", "'é😀'", "CAST(x'ff41' AS TEXT)", "x'00ff'", "x'3132'",
};

// SQLite's own rule for a declared type's affinity (its documentation's
// "Determination Of Column Affinity").
std::string Affinity(std::string type)
{
    for (char& c : type)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    auto has = [&](const char* s) { return type.find(s) != std::string::npos; };
    if (has("INT"))
        return "INTEGER";
    if (has("CHAR") || has("CLOB") || has("TEXT"))
        return "TEXT";
    if (type.empty() || has("BLOB"))
        return "BLOB";
    if (has("REAL") || has("FLOA") || has("DOUB"))
        return "REAL";
    return "NUMERIC";
}

// What SQLite gives of a value v: a text's or binary's bytes in hex (a
// number's text's, when `bytes`: a -0 with its sign, which CAST drops),
// else a REAL's every digit, another as its text.
std::string Read(bool bytes)
{
    return bytes ? "CASE WHEN typeof(v) = 'real' AND v = 0 AND atan2(v, -1) < 0 THEN hex('-0.0') "
                   "WHEN v IS NOT NULL THEN hex(CAST(v AS BLOB)) END"
                 : "CASE WHEN typeof(v) = 'real' THEN quote(v) ELSE CAST(v AS TEXT) END";
}

// The lines of a HomeRows answer, each as its values.
std::vector<std::vector<std::string>> Split(const std::string& rows)
{
    std::vector<std::vector<std::string>> out;
    for (size_t at = 0; at < rows.size();) {
        const size_t end = rows.find('\n', at);
        out.emplace_back();
        for (size_t v = at; v < end;) {
            const size_t bar = rows.find('|', v);
            out.back().push_back(rows.substr(v, bar - v));
            v = bar + 1;
        }
        at = end + 1;
    }
    return out;
}


// Every storage class in every declared affinity, SQLite to SQLite into the
// same declared type: a value arrives of its class with its value (as
// SQLite's quote() gives both), or its class changes with its bytes kept
// (a BOOLEAN's text true or false as 1 or 0) and the extract counts it for
// its column on standard error, or the extract fails naming its row and
// column. A value of the class the
// affinity gives its numbers or texts is never refused.
TEST_F(AplValueMatrix, EverySqliteStorageClassInEveryAffinityArrivesOrIsNamed)
{
    std::string lite = "BEGIN;", names;
    for (size_t t = 0; t < std::size(kLiteDeclared); ++t) {
        const std::string table = "c" + std::to_string(t);
        lite += "CREATE TABLE " + table + " (id INTEGER PRIMARY KEY, v " + kLiteDeclared[t] + ");";
        for (size_t v = 0; v < std::size(kLiteValues); ++v)
            lite += "INSERT INTO " + table + " VALUES (" + std::to_string(v + 1) + ", " + kLiteValues[v] + ");";
        names += " " + table;
    }
    HomeSql("lite.db", lite + "COMMIT;");
    HomeSql("target.db", lite + "COMMIT;");
    HomeSql("target.db", "BEGIN;" + [] {
        std::string del;
        for (size_t t = 0; t < std::size(kLiteDeclared); ++t)
            del += "DELETE FROM c" + std::to_string(t) + ";";
        return del;
    }() + "COMMIT;");
    // hex() of a REAL -0 drops its sign, as CAST does: read with it.
    const std::string read =
        "SELECT id, typeof(v), quote(v), CASE WHEN typeof(v) = 'real' AND v = 0 AND atan2(v, -1) < 0 THEN hex('-0.0') "
        "ELSE hex(v) END FROM ";
    std::map<std::string, std::vector<std::vector<std::string>>> source;
    for (size_t t = 0; t < std::size(kLiteDeclared); ++t)
        source["c" + std::to_string(t)] = Split(HomeRows("lite.db", read + "c" + std::to_string(t) + " ORDER BY id"));

    // Each refused value is taken out of the source and its table's extract
    // run again, until it carries the table; then all of them together.
    std::map<std::string, std::set<std::string>> refused;   // table: ids
    for (const auto& [table, rows] : source) {
        for (int runs = 0;; ++runs) {
            ASSERT_LT(runs, 40);
            const CliRun r = Extract("db", table, "r.xf");
            if (r.Exit == 0)
                break;
            ASSERT_EQ(r.Exit, 1) << r.Output;
            const std::string head = table + ": row ";
            const size_t row = r.Output.find(head);
            ASSERT_NE(row, std::string::npos) << r.Output;
            EXPECT_NE(r.Output.find("column v", row), std::string::npos) << r.Output;
            // The extract reads in key order: the n-th row still there.
            const size_t n = std::stoul(r.Output.substr(row + head.size()));
            size_t seen = 0;
            std::string key;
            for (const auto& one : rows)
                if (!refused[table].count(one[0]) && ++seen == n)
                    key = one[0];
            ASSERT_FALSE(key.empty()) << r.Output;
            refused[table].insert(key);
            HomeSql("lite.db", "DELETE FROM " + table + " WHERE id = " + key);
        }
    }
    const CliRun x = Extract("db", names, "c.xf");
    ASSERT_EQ(x.Exit, 0) << x.Output;
    CliRun a = Apply("c.xf", false);
    EXPECT_EQ(a.Exit, 0) << a.Output;
    for (size_t t = 0; t < std::size(kLiteDeclared); ++t) {
        const std::string table = "c" + std::to_string(t);
        const std::string affinity = Affinity(kLiteDeclared[t]);
        SCOPED_TRACE(std::string(kLiteDeclared[t]) + " (" + affinity + ")");
        std::map<std::string, std::vector<std::string>> got;
        for (const auto& r : Split(HomeRows("target.db", read + table + " ORDER BY id")))
            got[r[0]] = r;
        std::map<std::string, int> changed;   // the class they had: how many
        for (const auto& want : source[table]) {
            const std::string& id = want[0];
            const std::string& cls = want[1];
            const std::string value = kLiteValues[std::stoul(id) - 1];
            const bool natural = (affinity == "INTEGER" && cls == "integer") || (affinity == "REAL" && cls == "real") ||
                                 (affinity == "TEXT" && cls == "text") || (affinity == "BLOB" && cls == "blob") ||
                                 (affinity == "NUMERIC" && (cls == "integer" || cls == "real"));
            const bool small = value == "0" || value == "1" || value == "1.5" || value == "'abc'" || value == "x'00ff'";
            if (refused[table].count(id)) {
                EXPECT_FALSE(natural && small && affinity != "NUMERIC") << value << " was refused";
                EXPECT_EQ(got.count(id), 0u) << value;
                continue;
            }
            ASSERT_EQ(got.count(id), 1u) << value << " did not arrive\n" << a.Output;
            const auto& have = got[id];
            if (have[1] == cls) {
                EXPECT_EQ(have[2], want[2]) << value << " of class " << cls;
                continue;
            }
            if (std::string(kLiteDeclared[t]) == "BOOLEAN")   // its texts true and false taken as 1 and 0
                EXPECT_EQ(have[2], value == "'true'" ? "1" : "0") << value;
            else
                EXPECT_EQ(have[3], want[3]) << value << ": its bytes";
            ++changed[cls];
        }
        // Those whose class changed, counted by class on standard error.
        std::string each;
        int total = 0;
        for (const auto& [cls, n] : changed) {
            each += (each.empty() ? "" : ", ") + cls + " " + std::to_string(n);
            total += n;
        }
        const std::string says = "vym: extract: " + table + ": column v holds ";
        const size_t at = x.Output.find(says);
        if (!total) {
            EXPECT_EQ(at, std::string::npos) << x.Output;
            continue;
        }
        const std::string line = at == std::string::npos ? "" : x.Output.substr(at, x.Output.find('\n', at) - at);
        EXPECT_NE(line.find(says + std::to_string(total) + (total == 1 ? " value" : " values") +
                            " of another storage class than "),
                  std::string::npos)
            << x.Output;
        EXPECT_NE(line.find(" (" + each + "), written as "), std::string::npos) << "wants " << each << "\n" << x.Output;
    }
    // Into a wider and a narrower SQLite type, and into PostgreSQL: each
    // value arrives as the same number, or the same bytes of a text or
    // binary, or is its row's error, named.
    auto land = [&](const char* const* types, bool toPg, const char* what) {
        std::string make;
        for (size_t t = 0; t < std::size(kLiteDeclared); ++t)
            make += std::string(toPg ? "" : "DROP TABLE c" + std::to_string(t) + ";") + "CREATE TABLE " +
                    (toPg ? tgt_ + "." : "") + "c" + std::to_string(t) + " (id INTEGER PRIMARY KEY, v " + types[t] + ");";
        if (toPg)
            Pg(make);
        else
            HomeSql("target.db", make);
        const CliRun p = Apply("c.xf", toPg);
        for (size_t t = 0; t < std::size(kLiteDeclared); ++t) {
            const std::string table = "c" + std::to_string(t), into = types[t];
            SCOPED_TRACE(std::string(what) + ": " + kLiteDeclared[t] + " into " + into);
            // A text or binary as its bytes (SQLite's number in such a column as its text's).
            const bool bytes = toPg ? into == "bytea" || into == "text" || into.rfind("varchar", 0) == 0
                                    : Affinity(into) == "TEXT" || Affinity(into) == "BLOB";
            std::map<std::string, std::optional<std::string>> got;
            if (toPg) {
                const std::string pgv = into == "bytea"     ? "upper(encode(v, 'hex'))"
                                        : bytes             ? "upper(encode(convert_to(v, 'UTF8'), 'hex'))"
                                        : into == "boolean" ? "v::int::text"
                                                            : "v::text";
                for (const auto& r : PgSelect("SELECT id, " + pgv + " FROM " + tgt_ + "." + table))
                    got[*r[0]] = r[1];
            } else {
                for (const auto& r : Split(HomeRows("target.db", "SELECT id, " + Read(bytes) + " FROM " + table)))
                    got[r[0]] = r[1] == "NULL" ? std::nullopt : std::optional<std::string>(r[1]);
            }
            int missing = 0;
            for (const auto& want : Split(HomeRows("lite.db", "SELECT id, typeof(v), " + Read(bytes) + " FROM " + table))) {
                const std::string value = kLiteValues[std::stoul(want[0]) - 1];
                if (!got.count(want[0])) {
                    ++missing;
                    continue;
                }
                const auto& have = got[want[0]];
                if (want[1] == "null") {
                    EXPECT_FALSE(have.has_value()) << value;
                    continue;
                }
                ASSERT_TRUE(have.has_value()) << value << " arrived as NULL";
                // A number: the same double (a float in a real, its sign too) or the same integer.
                const bool single = into == "real";
                const double x = single ? std::strtof(want[2].c_str(), nullptr) : std::strtod(want[2].c_str(), nullptr);
                const double y = single ? std::strtof(have->c_str(), nullptr) : std::strtod(have->c_str(), nullptr);
                const bool number = !bytes && (want[1] == "integer" || want[1] == "real");
                if (std::string(kLiteDeclared[t]) == "BOOLEAN" && want[1] == "text")   // true and false as 1 and 0
                    EXPECT_EQ(*have, value == "'true'" ? "1" : "0") << value;
                else if (number && want[1] == "integer" && have->find_first_of(".eE") == std::string::npos)
                    EXPECT_EQ(*have, want[2]) << value;
                else if (number)
                    EXPECT_TRUE(x == y && std::signbit(x) == std::signbit(y)) << value << " arrived as " << *have;
                else
                    EXPECT_EQ(*have, want[2]) << value << " (its bytes)";
            }
            const Counts c = CountsOf(p.Output, (toPg ? tgt_ + "." : "") + table);
            EXPECT_EQ(c.Errors, missing) << p.Output;
            if (missing)
                EXPECT_NE(p.Output.find("column v"), std::string::npos) << p.Output;
        }
    };
    land(kLiteWider, false, "wider");
    land(kLiteNarrower, false, "narrower");
    if (pg_)
        land(kLiteToPg, true, "PostgreSQL");
}

// ---- every number in every bit ---------------------------------------------------

// The values whose every bit or digit a round trip must keep: IEEE 754's
// edge doubles (0.1 + 0.2, 1/3, pi, the smallest normal, the largest, the
// smallest subnormal, -0, 2^53 - 1, 2^53 + 1, 1e308, 1e-308, a value of 17
// significant digits), the integers at 2^53, 2^63 - 1 and -2^63, a decimal
// of 38 digits; and a text holding a NUL byte (bytes are bytes). As SQLite
// writes them.
const char* const kEdgeNumbers[] = {
    "0.1 + 0.2", "1.0 / 3", "3.141592653589793", "2.2250738585072014e-308", "1.7976931348623157e308",
    "4.9406564584124654e-324", "-0.0", "9007199254740991.0", "9007199254740993", "9007199254740992", "1e308",
    "1e-308", "12345.678901234567", "9223372036854775807", "-9223372036854775808",
    "'12345678901234567890123456789012345678'", "CAST('a' || char(0) || 'b' AS TEXT)",
};

// SQLite's documented example type names of each affinity rule
// (https://www.sqlite.org/datatype3.html, 3.1.1), and names no rule places.
const char* const kLiteTypeNames[] = {
    "INT", "INTEGER", "TINYINT", "SMALLINT", "MEDIUMINT", "BIGINT", "UNSIGNED BIG INT", "INT2", "INT8",
    "CHARACTER(20)", "VARCHAR(255)", "VARYING CHARACTER(255)", "NCHAR(55)", "NATIVE CHARACTER(70)",
    "NVARCHAR(100)", "TEXT", "CLOB", "BLOB", "", "REAL", "DOUBLE", "DOUBLE PRECISION", "FLOAT", "NUMERIC",
    "DECIMAL(10,5)", "BOOLEAN", "DATE", "DATETIME", "JSON", "STRING", "POINT",
};

// Each value of a SQLite table by its key, read by SQLite's C API: its
// storage class and its exact content (a REAL's eight bytes, an INTEGER's
// digits, a TEXT's or BLOB's every byte).
std::map<int64_t, std::string> ExactLite(const std::string& path, const std::string& table)
{
    std::map<int64_t, std::string> rows;
    sqlite3* h = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &h), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    const std::string sql = "SELECT id, v FROM " + table;
    EXPECT_EQ(sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        std::string v;
        switch (sqlite3_column_type(st, 1)) {
        case SQLITE_NULL: v = "null"; break;
        case SQLITE_INTEGER: v = "integer " + std::to_string(sqlite3_column_int64(st, 1)); break;
        case SQLITE_FLOAT: {
            const double d = sqlite3_column_double(st, 1);
            uint64_t bits = 0;
            std::memcpy(&bits, &d, 8);
            char text[64];
            std::snprintf(text, sizeof text, "real %016llx (%.17g)", static_cast<unsigned long long>(bits), d);
            v = text;
            break;
        }
        default: {
            const bool text = sqlite3_column_type(st, 1) == SQLITE_TEXT;
            const auto* b = static_cast<const unsigned char*>(sqlite3_column_blob(st, 1));
            v = text ? "text " : "blob ";
            for (int i = 0; i < sqlite3_column_bytes(st, 1); ++i) {
                char x[3];
                std::snprintf(x, sizeof x, "%02x", b[i]);
                v += x;
            }
        }
        }
        rows[sqlite3_column_int64(st, 0)] = v;
    }
    sqlite3_finalize(st);
    sqlite3_close(h);
    return rows;
}

// Whether a value read by ExactLite arrived as `want`: the same storage
// class and content, or, where the extract said it writes the column's
// values of another class as the column's (`announced`), the same bytes, a
// number as the text of its every digit (its REAL's bits, its INTEGER's
// digits).
bool SameValue(const std::string& want, const std::string& have, bool announced)
{
    if (want == have)
        return true;
    const size_t sp = have.find(' ');
    if (!announced || sp == std::string::npos || (have.compare(0, sp, "text") != 0 && have.compare(0, sp, "blob") != 0))
        return false;
    std::string bytes;
    for (size_t i = sp + 1; i + 1 < have.size(); i += 2)
        bytes += static_cast<char>(std::stoi(have.substr(i, 2), nullptr, 16));
    if (want.rfind("integer ", 0) == 0)
        return bytes == want.substr(8);
    if (want.rfind("real ", 0) == 0) {
        const double d = std::strtod(bytes.c_str(), nullptr);
        uint64_t bits = 0;
        std::memcpy(&bits, &d, 8);
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(bits));
        return want.compare(5, 16, hex) == 0 && !bytes.empty();
    }
    return want.substr(want.find(' ')) == have.substr(sp);
}

// The key of the row an extract's refusal names ("row N, ..."): the Nth of
// the keys left, in the order SQLite reads them.
std::optional<int64_t> RefusedKey(const std::string& out, const std::map<int64_t, std::string>& left)
{
    const size_t at = out.find(": row ");
    if (at == std::string::npos || out.find("column v", at) == std::string::npos)
        return std::nullopt;
    const long n = std::strtol(out.c_str() + at + 6, nullptr, 10);
    auto it = left.begin();
    for (long i = 1; i < n && it != left.end(); ++i)
        ++it;
    return it == left.end() ? std::nullopt : std::optional<int64_t>(it->first);
}

// Every edge value in a column of every documented SQLite type name goes
// SQLite to SQLite, into the same type, as the same storage class and the
// same bits, digits or bytes; a value refused names its row and column (at
// the extract, which then carries the others, or at the apply). Then the
// conflict check, against a target whose every REAL and INTEGER is its
// neighbour (the next double, the next integer), finds every row changed
// since its before image: an update and a delete under rule R are all
// rejected and the target keeps every value.
//
// The type names are run in shares (by affinity rule, a rule of many
// refusals split), each a suite of its own, so that they run side by side.
class AplEdgeNumbers : public AplValueMatrix, public ::testing::WithParamInterface<std::pair<size_t, size_t>> {};

TEST_P(AplEdgeNumbers, EveryNumberArrivesInEveryBitOrIsRefusedByName)
{
    for (size_t t = GetParam().first; t < GetParam().second && t < std::size(kLiteTypeNames); ++t) {
        const std::string table = "num" + std::to_string(t), type = kLiteTypeNames[t];
        std::string rows;
        for (size_t i = 0; i < std::size(kEdgeNumbers); ++i)
            rows += std::string(i ? ", " : "") + "(" + std::to_string(i + 1) + ", " + kEdgeNumbers[i] + ")";
        HomeSql("lite.db", "CREATE TABLE " + table + " (id INTEGER PRIMARY KEY, v " + type + "); INSERT INTO " + table +
                               " VALUES " + rows);
        HomeSql("target.db", "CREATE TABLE " + table + " (id INTEGER PRIMARY KEY, v " + type + ")");
        const std::map<int64_t, std::string> source = ExactLite(home_ + "/lite.db", table);
        // Refused values leave the source one by one, each named.
        std::map<int64_t, std::string> left = source;
        std::set<int64_t> refused;
        CliRun x;
        for (size_t k = 0; k <= std::size(kEdgeNumbers); ++k) {
            x = Extract("db", table, table + ".xf");
            if (x.Exit == 0)
                break;
            const std::optional<int64_t> key = RefusedKey(x.Output, left);
            ASSERT_TRUE(key) << type << ": " << x.Output;
            refused.insert(*key);
            left.erase(*key);
            HomeSql("lite.db", "DELETE FROM " + table + " WHERE id = " + std::to_string(*key));
        }
        if (left.empty())
            continue;
        ASSERT_EQ(x.Exit, 0) << type << ": " << x.Output;
        const CliRun a = Apply(table + ".xf", false);
        const std::map<int64_t, std::string> target = ExactLite(home_ + "/target.db", table);
        for (const auto& [id, want] : left) {
            const auto have = target.find(id);
            const std::string named = table + " row with key id=" + std::to_string(id) + ":";
            if (have == target.end())
                EXPECT_NE(a.Output.find(named), std::string::npos) << type << " " << kEdgeNumbers[id - 1] << ": "
                                                                   << a.Output;
            else
                EXPECT_TRUE(SameValue(want, have->second, x.Output.find("column v holds") != std::string::npos))
                    << type << " " << kEdgeNumbers[id - 1] << " changed, exit " << a.Exit << ": " << want << " became "
                    << have->second;
        }
        if (a.Exit == 0)
            EXPECT_EQ(target.size(), left.size()) << a.Output;

        // The conflict check: each arrived REAL or INTEGER changed in the
        // target to its neighbour, the before image the file's own rows.
        sqlite3* h = nullptr;
        ASSERT_EQ(sqlite3_open((home_ + "/target.db").c_str(), &h), SQLITE_OK);
        sqlite3_stmt* up = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(h, ("UPDATE " + table + " SET v = ? WHERE id = ?").c_str(), -1, &up, nullptr),
                  SQLITE_OK);
        std::set<int64_t> changed;
        for (const auto& [id, have] : target) {
            const auto want = left.find(id);
            if (want == left.end() || want->second != have)
                continue;
            sqlite3_stmt* get = nullptr;
            sqlite3_prepare_v2(h, ("SELECT v FROM " + table + " WHERE id = " + std::to_string(id)).c_str(), -1, &get,
                               nullptr);
            sqlite3_step(get);
            const int cls = sqlite3_column_type(get, 0);
            if (cls == SQLITE_FLOAT) {
                const double d = sqlite3_column_double(get, 0);
                sqlite3_bind_double(up, 1, std::isinf(d) ? d : std::nextafter(d, d == 0 ? 1.0 : 0.0));
            } else if (cls == SQLITE_INTEGER) {
                const sqlite3_int64 n = sqlite3_column_int64(get, 0);
                sqlite3_bind_int64(up, 1, n == INT64_MAX ? n - 1 : n + 1);
            }
            sqlite3_finalize(get);
            if (cls != SQLITE_FLOAT && cls != SQLITE_INTEGER)
                continue;
            sqlite3_bind_int64(up, 2, id);
            EXPECT_EQ(sqlite3_step(up), SQLITE_DONE);
            sqlite3_reset(up);
            changed.insert(id);
        }
        sqlite3_finalize(up);
        sqlite3_close(h);
        if (changed.empty())
            continue;
        const std::map<int64_t, std::string> neighbours = ExactLite(home_ + "/target.db", table);
        for (const char* action : {"update", "delete"}) {
            ASSERT_EQ(vym_.Run("extract db " + table + " " + home_ + "/" + table + "." + action + " --force --action " +
                               action).Exit, 0);
            const CliRun c = vym_.Run("apply " + home_ + "/" + table + "." + action + " tgt --mode update --conflicts " +
                                      home_ + "/" + table + "." + action + " --rule R" +
                                      (std::string(action) == "delete" ? " --deletes" : ""));
            EXPECT_EQ(CountsOf(c.Output, table).Errors, static_cast<int>(changed.size())) << type << ": " << c.Output;
            EXPECT_NE(c.Output.find("the row was changed in the table too"), std::string::npos) << c.Output;
            const std::map<int64_t, std::string> after = ExactLite(home_ + "/target.db", table);
            for (int64_t id : changed)
                EXPECT_EQ(after.count(id) ? after.at(id) : "gone", neighbours.at(id))
                    << type << " " << kEdgeNumbers[id - 1] << " (" << action << ")";
        }
    }
}

// PostgreSQL's numeric types (pg_type's int2, int4, int8, float4, float8,
// numeric, and numeric with the type modifiers of a precision alone, a scale
// of 0 and a scale past 15 digits) with the same edge values, each value
// its own INSERT (one a type refuses is left out): PostgreSQL to PostgreSQL
// every value arrives in the same bits (float8send, float4send) or digits
// (numeric's text) or is refused naming its row and column; then the
// conflict check against a target whose every value is its neighbour (the
// next double, the last digit plus one) rejects every update and delete
// under rule R and the target keeps every value.
const char* const kPgNumberTypes[] = {
    "int2", "int4", "int8", "float4", "float8", "numeric", "numeric(38)", "numeric(38,0)", "numeric(30,17)",
    "numeric(10,5)",
};

// Run in shares of the types, each a suite of its own, side by side.
class AplPgEdgeNumbers : public AplValueMatrix, public ::testing::WithParamInterface<std::pair<size_t, size_t>> {};

TEST_P(AplPgEdgeNumbers, EveryPgNumberArrivesInEveryBitOrDigitOrIsRefusedByName)
{
    if (!pg_)
        GTEST_SKIP() << "VYM_PG is not set";
    for (size_t t = GetParam().first; t < GetParam().second && t < std::size(kPgNumberTypes); ++t) {
        const std::string type = kPgNumberTypes[t], table = "pnum" + std::to_string(t);
        const std::string src = src_ + "." + table, tgt = tgt_ + "." + table;
        Pg("CREATE TABLE " + src + " (id int PRIMARY KEY, v " + type + "); CREATE TABLE " + tgt +
           " (id int PRIMARY KEY, v " + type + ")");
        for (size_t i = 0; i < std::size(kEdgeNumbers) - 1; ++i) {
            std::string v = kEdgeNumbers[i];
            for (const char* from : {"0.1 + 0.2", "1.0 / 3"})
                if (v == from)
                    v = v == "0.1 + 0.2" ? "0.1::float8 + 0.2::float8" : "1.0::float8 / 3";
            const std::string sql = "INSERT INTO " + src + " VALUES (" + std::to_string(i + 1) + ", (" + v + ")::" + type + ")";
            if (Exec(sql) == 0)
                rdb->RDBCommitConn(td, conn_);
            else
                rdb->RDBRollbackConn(td, conn_);
        }
        const std::string exact = type == "float8"   ? "encode(float8send(v), 'hex')"
                                  : type == "float4" ? "encode(float4send(v), 'hex')"
                                                     : "v::text";
        const auto read = [&](const std::string& from) {
            std::map<int64_t, std::string> rows;
            for (const auto& r : PgSelect("SELECT id, " + exact + " FROM " + from))
                rows[std::stoll(*r[0])] = r[1].value_or("NULL");
            return rows;
        };
        std::map<int64_t, std::string> left = read(src);
        CliRun x;
        for (size_t k = 0; k <= std::size(kEdgeNumbers); ++k) {
            x = Extract("pg", src, table + ".xf");
            if (x.Exit == 0)
                break;
            const std::optional<int64_t> key = RefusedKey(x.Output, left);
            ASSERT_TRUE(key) << type << ": " << x.Output;
            left.erase(*key);
            Pg("DELETE FROM " + src + " WHERE id = " + std::to_string(*key));
        }
        ASSERT_EQ(x.Exit, 0) << type << ": " << x.Output;
        const CliRun a = Apply(table + ".xf", true);
        const std::map<int64_t, std::string> target = read(tgt);
        for (const auto& [id, want] : left) {
            const auto have = target.find(id);
            if (have == target.end())
                EXPECT_NE(a.Output.find("row with key id=" + std::to_string(id) + ":"), std::string::npos)
                    << type << " " << kEdgeNumbers[id - 1] << ": " << a.Output;
            else
                EXPECT_EQ(have->second, want) << type << " " << kEdgeNumbers[id - 1] << " changed, exit " << a.Exit;
        }
        // Each arrived value's neighbour in the target.
        const std::string next = type == "float8"   ? "CASE WHEN v = 0 THEN 5e-324 ELSE v * (1 - 1.2e-16) END"
                                 : type == "float4" ? "CASE WHEN v = 0 THEN '1.4e-45'::float4 ELSE v * (1 - 6e-8::float4) END"
                                 : type.rfind("int", 0) == 0
                                     ? "CASE WHEN v > 0 THEN v - 1 ELSE v + 1 END"
                                     : "v + CASE WHEN scale(v) > 0 THEN power(10::numeric, -scale(v)) ELSE 1 END";
        Pg("UPDATE " + tgt + " SET v = " + next + " WHERE v = v");
        const std::map<int64_t, std::string> neighbours = read(tgt);
        std::set<int64_t> changed;
        for (const auto& [id, v] : neighbours)
            if (target.count(id) && target.at(id) != v)
                changed.insert(id);
        if (changed.empty())
            continue;
        for (const char* action : {"update", "delete"}) {
            ASSERT_EQ(Extract("pg", src, table + "." + action + " --action " + std::string(action)).Exit, 0);
            const CliRun c = vym_.Run("apply " + home_ + "/" + table + "." + action + " pg --creator " + tgt_ +
                                      " --mode update --conflicts " + home_ + "/" + table + "." + action + " --rule R" +
                                      (std::string(action) == "delete" ? " --deletes" : ""));
            EXPECT_EQ(CountsOf(c.Output, tgt).Errors, static_cast<int>(changed.size())) << type << ": " << c.Output;
            const std::map<int64_t, std::string> after = read(tgt);
            for (int64_t id : changed)
                EXPECT_EQ(after.count(id) ? after.at(id) : "gone", neighbours.at(id))
                    << type << " " << kEdgeNumbers[id - 1] << " (" << action << ")";
        }
    }
}

// The edge values SQLite keeps as INTEGERs, and the REALs of an integer's
// value (2^53 - 1 as a REAL; 2^63, the REAL SQLite makes of an integer past
// 64 bits), as SQLite writes them.
std::vector<std::string> IntegerEdges()
{
    std::vector<std::string> v;
    for (const char* n : kEdgeNumbers) {
        int64_t i = 0;
        const std::string t = n;
        const auto [at, ec] = std::from_chars(t.data() + (t[0] == '-'), t.data() + t.size(), i);
        if ((ec == std::errc() && at == t.data() + t.size()) || t == "9007199254740991.0")
            v.push_back(t);
    }
    v.push_back("9223372036854775808.0");
    return v;
}

// Each value of `table`'s column v by its key, read back by PostgreSQL as
// its exact digits.
std::map<int64_t, std::string> PgDigits(const std::string& table)
{
    std::map<int64_t, std::string> rows;
    for (const auto& r : PgSelect("SELECT id, v::text FROM " + table))
        rows[std::stoll(*r[0])] = r[1].value_or("NULL");
    return rows;
}

// A SQLite number column of more digits than a double holds (NUMERIC(20,0),
// NUMERIC(38,0), as a report of the fault declared them; NUMERIC of none),
// holding the integer edge values and the REALs of integers: the extract
// carries every one (an INTEGER as its digits, whatever the declared type);
// into the same SQLite table each arrives as the same storage class and
// digits or bits, into PostgreSQL's numeric(38,0) as its exact digits (2^63
// as 9223372036854775808); and the conflict check, against a target whose
// every value is its neighbour, rejects every update.
TEST_F(AplValueMatrix, WideNumericIntegersArriveAsTheirDigits)
{
    const std::vector<std::string> values = IntegerEdges();
    const char* const types[] = {"NUMERIC(20,0)", "NUMERIC(38,0)", "NUMERIC"};
    for (size_t t = 0; t < std::size(types); ++t) {
        const std::string table = "wide" + std::to_string(t);
        std::string rows;
        for (size_t i = 0; i < values.size(); ++i)
            rows += std::string(i ? ", " : "") + "(" + std::to_string(i + 1) + ", " + values[i] + ")";
        HomeSql("lite.db", "CREATE TABLE " + table + " (id INTEGER PRIMARY KEY, v " + types[t] + "); INSERT INTO " +
                               table + " VALUES " + rows);
        HomeSql("target.db", "CREATE TABLE " + table + " (id INTEGER PRIMARY KEY, v " + types[t] + ")");
        const CliRun x = Extract("db", table, table + ".xf");
        ASSERT_EQ(x.Exit, 0) << types[t] << ": " << x.Output;
        const CliRun a = Apply(table + ".xf", false);
        EXPECT_EQ(a.Exit, 0) << types[t] << ": " << a.Output;
        const std::map<int64_t, std::string> source = ExactLite(home_ + "/lite.db", table);
        EXPECT_EQ(ExactLite(home_ + "/target.db", table), source) << types[t];
        if (pg_) {
            Pg("CREATE TABLE " + tgt_ + "." + table + " (id int PRIMARY KEY, v numeric(38,0))");
            const CliRun p = Apply(table + ".xf", true);
            EXPECT_EQ(p.Exit, 0) << types[t] << ": " << p.Output;
            const std::map<int64_t, std::string> digits = PgDigits(tgt_ + "." + table);
            for (const auto& [id, want] : source) {
                // An INTEGER's digits; a REAL of an integer's value its exact digits.
                std::string exact = want.substr(want.find(' ') + 1);
                if (want.rfind("real ", 0) == 0) {
                    const double d = std::strtod(want.substr(want.find('(') + 1).c_str(), nullptr);
                    char text[64];
                    std::snprintf(text, sizeof text, "%.0f", d);
                    exact = text;
                }
                EXPECT_EQ(digits.count(id) ? digits.at(id) : "missing", exact) << types[t] << " " << values[id - 1];
            }
        }
        // Every value's neighbour in the SQLite target, the same storage class.
        HomeSql("target.db", "UPDATE " + table + " SET v = CASE WHEN typeof(v) = 'integer' THEN CASE WHEN v > 0 THEN "
                             "v - 1 ELSE v + 1 END ELSE v * (1 - 1.2e-16) END");
        const std::map<int64_t, std::string> neighbours = ExactLite(home_ + "/target.db", table);
        ASSERT_EQ(Extract("db", table, table + ".update --action update").Exit, 0);
        const CliRun c = vym_.Run("apply " + home_ + "/" + table + ".update tgt --mode update --conflicts " + home_ +
                                  "/" + table + ".update --rule R");
        EXPECT_EQ(CountsOf(c.Output, table).Errors, static_cast<int>(values.size())) << types[t] << ": " << c.Output;
        EXPECT_EQ(ExactLite(home_ + "/target.db", table), neighbours) << types[t];
    }
}

// Each value of `table`'s column v made the next double, of its own
// storage class (a text or blob as the next double's 17 digits).
void NextDoubles(const std::string& path, const std::string& table)
{
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &h), SQLITE_OK);
    sqlite3_stmt* get = nullptr;
    sqlite3_stmt* up = nullptr;
    sqlite3_prepare_v2(h, ("SELECT id, v FROM " + table).c_str(), -1, &get, nullptr);
    sqlite3_prepare_v2(h, ("UPDATE " + table + " SET v = ? WHERE id = ?").c_str(), -1, &up, nullptr);
    std::vector<std::tuple<int64_t, int, double>> rows;
    while (sqlite3_step(get) == SQLITE_ROW)
        rows.emplace_back(sqlite3_column_int64(get, 0), sqlite3_column_type(get, 1), sqlite3_column_double(get, 1));
    sqlite3_finalize(get);
    for (const auto& [id, cls, d] : rows) {
        const double next = std::isinf(d) ? d : std::nextafter(d, d > 0 ? 0.0 : 1.0);
        char text[64];
        std::snprintf(text, sizeof text, "%.17g", next);
        if (cls == SQLITE_FLOAT)
            sqlite3_bind_double(up, 1, next);
        else if (cls == SQLITE_BLOB)
            sqlite3_bind_blob(up, 1, text, static_cast<int>(std::strlen(text)), SQLITE_TRANSIENT);
        else
            sqlite3_bind_text(up, 1, text, -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(up, 2, id);
        EXPECT_EQ(sqlite3_step(up), SQLITE_DONE);
        sqlite3_reset(up);
    }
    sqlite3_finalize(up);
    sqlite3_close(h);
}

// A REAL of every edge value in a SQLite column its driver describes as a
// text or binary (SQLite's documented BLOB and no type, names no rule
// places: JSON, STRING, POINT) arrives into the same SQLite table as the
// text of its shortest digits that read back as the very double, never
// refused and never longer than 17 significant digits (SQLite's own text
// has 15; its 17 name the largest double's neighbour); and the conflict
// check, against a target whose every REAL is the next double, rejects
// every update.
TEST_F(AplValueMatrix, RealsInTextAndBinaryColumnsArriveWhole)
{
    std::vector<std::string> reals;
    for (const char* n : kEdgeNumbers)
        if (n[0] != '\'' && n[0] != 'C' && std::strpbrk(n, ".e/"))
            reals.push_back(std::string("(") + n + ") * 1.0");
    for (const char* type : {"BLOB", "", "JSON", "STRING", "POINT"}) {
        const std::string table = std::string("r_") + (*type ? type : "none");
        std::string rows;
        for (size_t i = 0; i < reals.size(); ++i)
            rows += std::string(i ? ", " : "") + "(" + std::to_string(i + 1) + ", " + reals[i] + ")";
        HomeSql("lite.db", "CREATE TABLE " + table + " (id INTEGER PRIMARY KEY, v " + type + "); INSERT INTO " + table +
                               " VALUES " + rows + "; DELETE FROM " + table + " WHERE typeof(v) <> 'real'");
        HomeSql("target.db", "CREATE TABLE " + table + " (id INTEGER PRIMARY KEY, v " + type + ")");
        const std::map<int64_t, std::string> source = ExactLite(home_ + "/lite.db", table);
        ASSERT_FALSE(source.empty()) << type;
        const CliRun x = Extract("db", table, table + ".xf");
        ASSERT_EQ(x.Exit, 0) << type << ": " << x.Output;
        const CliRun a = Apply(table + ".xf", false);
        EXPECT_EQ(a.Exit, 0) << type << ": " << a.Output;
        const std::map<int64_t, std::string> target = ExactLite(home_ + "/target.db", table);
        for (const auto& [id, want] : source) {
            const auto have = target.find(id);
            ASSERT_NE(have, target.end()) << type << " " << reals[id - 1] << ": " << a.Output;
            EXPECT_TRUE(SameValue(want, have->second, true)) << type << " " << reals[id - 1] << ": " << want
                                                             << " became " << have->second;
            if (have->second.rfind("real ", 0) == 0)
                continue;
            std::string bytes;
            for (size_t i = 5; i + 1 < have->second.size(); i += 2)
                bytes += static_cast<char>(std::stoi(have->second.substr(i, 2), nullptr, 16));
            RdbDecDigits n;
            EXPECT_TRUE(RdbNormalDecimal(bytes, &n) && n.digits.size() <= 17) << type << " " << bytes;
        }
        NextDoubles(home_ + "/target.db", table);
        const std::map<int64_t, std::string> neighbours = ExactLite(home_ + "/target.db", table);
        ASSERT_EQ(Extract("db", table, table + ".update --action update").Exit, 0);
        const CliRun c = vym_.Run("apply " + home_ + "/" + table + ".update tgt --mode update --conflicts " + home_ +
                                  "/" + table + ".update --rule R");
        EXPECT_EQ(CountsOf(c.Output, table).Errors, static_cast<int>(target.size())) << type << ": " << c.Output;
        EXPECT_EQ(ExactLite(home_ + "/target.db", table), neighbours) << type;
    }
}

// A value's exact number as a decimal text, from ExactLite's reading
// ("integer N", "real BITS (D)") or PostgreSQL's ("f" and float8send's
// bits of a float, a numeric's or integer's text); "" for a text or blob.
std::string NumberOf(const std::string& v)
{
    const auto bitsOf = [](const std::string& hex) {
        const uint64_t bits = std::stoull(hex, nullptr, 16);
        double d = 0;
        std::memcpy(&d, &bits, 8);
        return d;
    };
    if (v.rfind("integer ", 0) == 0)
        return v.substr(8);
    if (v.rfind("real ", 0) == 0)
        return RdbDoubleDecimal(bitsOf(v.substr(5, 16)));
    if (v.rfind("f", 0) == 0)
        return RdbDoubleDecimal(bitsOf(v.substr(1)));
    return v.rfind("text ", 0) == 0 || v.rfind("blob ", 0) == 0 || v == "null" ? "" : v;
}

// PostgreSQL's values of `table` by key: a float's bits ("f" and float8send
// of it as a float8, which a real's value is exactly), any other's text.
std::map<int64_t, std::string> PgExact(const std::string& table, bool floating)
{
    std::map<int64_t, std::string> rows;
    const std::string v = floating ? "'f' || encode(float8send(v::float8), 'hex')" : "v::text";
    for (const auto& r : PgSelect("SELECT id, " + v + " FROM " + table))
        rows[std::stoll(*r[0])] = r[1].value_or("null");
    return rows;
}

// Across the products, over PostgreSQL's numeric types (kPgNumberTypes,
// pg_type's with their type modifiers), each declared alike on both sides
// (SQLite takes any type name, by its affinity rules): the edge values go
// SQLite to PostgreSQL and PostgreSQL to SQLite, each arriving as the same
// number (a float's bits, a decimal's digits, an integer's) or refused
// naming its row and column; then the conflict check, against a target
// whose every value is its neighbour, rejects every update.
// The row errors apply names one by one (it counts the rest).
constexpr size_t kNamedErrors = 10;

class AplCrossNumbers : public AplValueMatrix, public ::testing::WithParamInterface<bool> {};

TEST_P(AplCrossNumbers, EveryNumberCrossesAsTheSameNumberOrIsRefusedByName)
{
    if (!pg_)
        GTEST_SKIP() << "VYM_PG is not set";
    const bool fromLite = GetParam();
    for (size_t t = 0; t < std::size(kPgNumberTypes); ++t) {
        const std::string type = kPgNumberTypes[t], table = "x" + std::to_string(t);
        const bool floating = type.rfind("float", 0) == 0;
        const std::string pgTable = (fromLite ? tgt_ : src_) + "." + table;
        Pg("CREATE TABLE " + pgTable + " (id int PRIMARY KEY, v " + type + ")");
        HomeSql(fromLite ? "lite.db" : "target.db", "CREATE TABLE " + table + " (id INTEGER PRIMARY KEY, v " + type + ")");
        for (size_t i = 0; i < std::size(kEdgeNumbers); ++i) {
            const std::string id = std::to_string(i + 1);
            if (fromLite) {
                HomeSql("lite.db", "INSERT INTO " + table + " VALUES (" + id + ", " + kEdgeNumbers[i] + ")");
                continue;
            }
            std::string v = kEdgeNumbers[i];
            if (v == "0.1 + 0.2" || v == "1.0 / 3")
                v = v == "0.1 + 0.2" ? "0.1::float8 + 0.2::float8" : "1.0::float8 / 3";
            if (i + 1 < std::size(kEdgeNumbers) && Exec("INSERT INTO " + pgTable + " VALUES (" + id + ", (" + v + ")::" + type + ")") == 0)
                rdb->RDBCommitConn(td, conn_);
            else
                rdb->RDBRollbackConn(td, conn_);
        }
        const auto readSource = [&] {
            return fromLite ? ExactLite(home_ + "/lite.db", table) : PgExact(pgTable, floating);
        };
        const auto readTarget = [&] {
            return fromLite ? PgExact(pgTable, floating) : ExactLite(home_ + "/target.db", table);
        };
        // Values the extract refuses leave the source one by one, each named.
        std::map<int64_t, std::string> left = readSource();
        CliRun x;
        for (size_t k = 0; k <= std::size(kEdgeNumbers); ++k) {
            x = Extract(fromLite ? "db" : "pg", fromLite ? table : pgTable, table + ".xf");
            if (x.Exit == 0)
                break;
            const std::optional<int64_t> key = RefusedKey(x.Output, left);
            ASSERT_TRUE(key) << type << ": " << x.Output;
            left.erase(*key);
            if (fromLite)
                HomeSql("lite.db", "DELETE FROM " + table + " WHERE id = " + std::to_string(*key));
            else
                Pg("DELETE FROM " + pgTable + " WHERE id = " + std::to_string(*key));
        }
        ASSERT_EQ(x.Exit, 0) << type << ": " << x.Output;
        const CliRun a = Apply(table + ".xf", fromLite);
        const std::map<int64_t, std::string> target = readTarget();
        size_t row = 0, missing = 0;
        for (const auto& [id, want] : left) {
            const auto have = target.find(id);
            // Named by its key, or by its row of the file where its value
            // does not convert.
            const std::string byRow = "row " + std::to_string(++row) + ": the value of column v";
            if (have == target.end()) {
                missing += 1;
                if (row <= kNamedErrors)
                    EXPECT_TRUE(a.Output.find("row with key id=" + std::to_string(id) + ":") != std::string::npos ||
                            a.Output.find(byRow) != std::string::npos)
                        << type << " " << kEdgeNumbers[id - 1] << ": " << a.Output;
                continue;
            }
            EXPECT_TRUE(!NumberOf(want).empty() && RdbSameDecimal(NumberOf(want), NumberOf(have->second)))
                <<  type << " " << kEdgeNumbers[id - 1] << " changed, exit " << a.Exit << ": " << want
                <<  " became " << have->second;
        }
        // Every value not arrived is its row's error.
        EXPECT_EQ(CountsOf(a.Output, fromLite ? pgTable : table).Errors, static_cast<int>(missing)) << a.Output;
        if (target.empty())
            continue;
        // Each arrived value's neighbour in the target (twice a value
        // too small for a relative step to change).
        if (fromLite) {
            const std::string next = floating ? "CASE WHEN v = 0 THEN 1e-30::" + type + " WHEN abs(v) < 1e-30 THEN v * 2 ELSE v * (1 - 6e-8::" + type + ") END"
                                     : type.rfind("int", 0) == 0
                                         ? "CASE WHEN v > 0 THEN v - 1 ELSE v + 1 END"
                                         : "v + ('1e-' || scale(v))::numeric";   // power() rounds 1e-17 to 0
            Pg("UPDATE " + pgTable + " SET v = " + next);
        } else {
            HomeSql("target.db", "UPDATE " + table + " SET v = CASE WHEN typeof(v) = 'integer' THEN CASE WHEN v > 0 "
                                 "THEN v - 1 ELSE v + 1 END WHEN v = 0 THEN 1e-300 WHEN abs(v) < 1e-290 THEN v * 2 "
                                 "ELSE v * (1 - 1e-6) END");
        }
        const std::map<int64_t, std::string> neighbours = readTarget();
        ASSERT_EQ(Extract(fromLite ? "db" : "pg", fromLite ? table : pgTable, table + ".update --action update").Exit, 0);
        const CliRun c = vym_.Run("apply " + home_ + "/" + table + ".update " +
                                  (fromLite ? "pg --creator " + tgt_ : std::string("tgt")) + " --mode update --conflicts " +
                                  home_ + "/" + table + ".update --rule R");
        EXPECT_EQ(CountsOf(c.Output, fromLite ? pgTable : table).Errors, static_cast<int>(left.size()))
            << type << ": " << c.Output;
        EXPECT_EQ(readTarget(), neighbours) << type;
    }
}

INSTANTIATE_TEST_SUITE_P(LiteToPg, AplCrossNumbers, ::testing::Values(true));
INSTANTIATE_TEST_SUITE_P(PgToLite, AplCrossNumbers, ::testing::Values(false));

// Shares of kLiteTypeNames: [first, second).
INSTANTIATE_TEST_SUITE_P(IntegerRuleA, AplEdgeNumbers, ::testing::Values(std::pair<size_t, size_t>{0, 3}));
INSTANTIATE_TEST_SUITE_P(IntegerRuleB, AplEdgeNumbers, ::testing::Values(std::pair<size_t, size_t>{3, 6}));
INSTANTIATE_TEST_SUITE_P(IntegerRuleC, AplEdgeNumbers, ::testing::Values(std::pair<size_t, size_t>{6, 9}));
INSTANTIATE_TEST_SUITE_P(TextRule, AplEdgeNumbers, ::testing::Values(std::pair<size_t, size_t>{9, 17}));
INSTANTIATE_TEST_SUITE_P(BlobRule, AplEdgeNumbers, ::testing::Values(std::pair<size_t, size_t>{17, 19}));
INSTANTIATE_TEST_SUITE_P(RealRule, AplEdgeNumbers, ::testing::Values(std::pair<size_t, size_t>{19, 23}));
INSTANTIATE_TEST_SUITE_P(NumericRuleA, AplEdgeNumbers, ::testing::Values(std::pair<size_t, size_t>{23, 26}));
INSTANTIATE_TEST_SUITE_P(NumericRuleB, AplEdgeNumbers, ::testing::Values(std::pair<size_t, size_t>{26, 28}));
INSTANTIATE_TEST_SUITE_P(NoRule, AplEdgeNumbers, ::testing::Values(std::pair<size_t, size_t>{28, 31}));
// Shares of kPgNumberTypes.
INSTANTIATE_TEST_SUITE_P(PgIntegers, AplPgEdgeNumbers, ::testing::Values(std::pair<size_t, size_t>{0, 3}));
INSTANTIATE_TEST_SUITE_P(PgFloats, AplPgEdgeNumbers, ::testing::Values(std::pair<size_t, size_t>{3, 5}));
INSTANTIATE_TEST_SUITE_P(PgNumerics, AplPgEdgeNumbers, ::testing::Values(std::pair<size_t, size_t>{5, 8}));
INSTANTIATE_TEST_SUITE_P(PgScaledNumerics, AplPgEdgeNumbers, ::testing::Values(std::pair<size_t, size_t>{8, 10}));

}  // namespace
