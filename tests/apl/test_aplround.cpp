// `vym extract` and `vym apply` round trips of a table of every column type
// the catalog describes for extract, on SQLite and (with VYM_PG) PostgreSQL:
// rows whose values shrink, grow, turn NULL and empty from one row to the
// next are inserted, then updated to another row's values, and after each
// apply every column of the target is compared with the source's byte for
// byte.
#include "apldbfix.h"
#include "clirun.h"

#include <sqlite3.h>

#include <array>
#include <optional>

namespace {

// A value as SQL writes it on each database.
struct Lit {
    enum Kind { NUL, TEXT, HEX, NUM, LONG_TEXT, LONG_BIN, ABSENT } kind;
    std::string s;   // the text, the bytes in hex, the number; LONG_TEXT: its character
    int n = 0;       // LONG_TEXT, LONG_BIN: the length
};
Lit Null() { return {Lit::NUL, ""}; }
Lit T(const char* s) { return {Lit::TEXT, s}; }
Lit H(const char* hex) { return {Lit::HEX, hex}; }
Lit N(const char* n) { return {Lit::NUM, n}; }
Lit LongText(int n, char c) { return {Lit::LONG_TEXT, std::string(1, c), n}; }
Lit LongBin(int n) { return {Lit::LONG_BIN, "", n}; }
Lit Absent() { return {Lit::ABSENT, ""}; }   // a value the database cannot hold

std::string Sql(const Lit& v, bool pg)
{
    switch (v.kind) {
    case Lit::NUL: return "NULL";
    case Lit::TEXT: return "'" + v.s + "'";
    case Lit::HEX: return pg ? "decode('" + v.s + "', 'hex')" : "x'" + v.s + "'";
    case Lit::NUM: return v.s;
    case Lit::LONG_TEXT:
        return pg ? "repeat('" + v.s + "', " + std::to_string(v.n) + ")"
                  : "printf('%.*c', " + std::to_string(v.n) + ", '" + v.s + "')";
    case Lit::LONG_BIN:
        // every byte value, four at a time
        return pg ? "decode(repeat('00ff0a7f', " + std::to_string(v.n / 4) + "), 'hex')"
                  : "randomblob(" + std::to_string(v.n) + ")";
    case Lit::ABSENT: break;
    }
    return "NULL";
}

constexpr size_t kRows = 6;
using Rows = std::array<Lit, kRows>;   // long, short, NULL, long again, empty, one character

struct Column {
    const char* name;
    const char* lite;   // its type on each database; null: not there
    const char* pg;
    Rows rows;
    std::optional<Rows> pgRows = std::nullopt;   // when PostgreSQL keeps other values
    bool truth = false;   // SQLite: compared as the boolean its value says
};

const Column kColumns[] = {
    {"c_char", "CHAR(8)", "CHAR(8)", {T("abcdefgh"), T("x"), Null(), T("12345678"), T(""), T("y")}},
    {"c_vchar", "VARCHAR(16)", "VARCHAR(16)",
     {T("0123456789abcdef"), T("x"), Null(), T("much longer text"), T(""), T("y")}},
    {"c_v1000", "VARCHAR(1000)", "VARCHAR(1000)",
     {LongText(1000, 'v'), T("v"), Null(), LongText(999, 'w'), T(""), T("z")}},
    {"c_vbin", "VARBINARY(16)", "BYTEA",
     {H("AABBCCDD"), H("11"), Null(), H("2222222222"), H(""), H("33")}},
    {"c_tiny", "TINYINT", nullptr, {N("-128"), N("7"), Null(), N("127"), N("0"), N("-1")}},
    {"c_small", "SMALLINT", "SMALLINT", {N("-32768"), N("5"), Null(), N("32767"), N("0"), N("-1")}},
    {"c_int", "INTEGER", "INTEGER", {N("-2147483648"), N("1"), Null(), N("2147483647"), N("0"), N("-1")}},
    {"c_big", "BIGINT", "BIGINT",
     {N("-9223372036854775808"), N("2"), Null(), N("9223372036854775807"), N("0"), N("-1")}},
    // SQLite's INTEGER holds 64 bits (its driver calls it a 32-bit one).
    {"c_int64", "INTEGER", "INT8",
     {N("-9223372036854775808"), N("4294967297"), Null(), N("9223372036854775807"), N("2147483648"),
      N("-2147483649")}},
    // Doubles of 16 and 17 significant digits (SQLite's driver gives 15).
    {"c_real", "REAL", "REAL", {N("-1.5"), N("0.25"), Null(), N("3e38"), N("0"), N("0.30000000000000004")}},
    {"c_dbl", "DOUBLE", "DOUBLE PRECISION",
     {N("-1.2345678901234567e300"), N("0.30000000000000004"), Null(), N("1.7976931348623157e308"), N("0"),
      N("-2.2250738585072014e-308")}},
    {"c_dec", "DECIMAL(9,2)", "DECIMAL(9,2)",
     {N("-1234567.89"), N("0.01"), Null(), N("9999999.99"), N("1.25"), N("-0.01")}},   // all 9 digits
    {"c_num", "NUMERIC(12,4)", "NUMERIC",
     {N("-12345678.1234"), N("0.0001"), Null(), N("87654321.4321"), N("1.0101"), N("-0.0001")}},
    {"c_date", "DATE", "DATE",
     {T("2024-02-29"), T("1999-12-31"), Null(), T("2026-12-14"), T("0001-01-01"), T("2000-02-29")}},
    {"c_time", "TIME", "TIME", {T("23:59:59"), T("00:00:00"), Null(), T("12:34:56"), T("01:02:03"), T("00:00:01")}},
    {"c_ts", "TIMESTAMP", "TIMESTAMP",
     {T("2024-02-29 12:34:56.123"), T("1999-12-31 23:59:59"), Null(), T("2026-12-14 00:00:00.5"),
      T("2000-01-01 00:00:00"), T("2000-02-29 00:00:00.001")},
     Rows{T("2024-02-29 12:34:56.123456"), T("1999-12-31 23:59:59.5"), Null(), T("2026-12-14 00:00:00.000001"),
          T("2000-01-01 00:00:00"), T("2000-02-29 00:00:00.1")}},
    // A GUID's bytes in text order (a driver's SQLGUID holds three parts in
    // the machine's order).
    {"c_uuid", nullptr, "UUID",
     {T("a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11"), T("00000000-0000-0000-0000-000000000001"), Null(),
      T("ffffffff-ffff-ffff-ffff-fffffffffffe"), T("01234567-89ab-cdef-0123-456789abcdef"),
      T("10000000-0000-0000-0000-000000000000")}},
    {"c_bit", "BIT", "BOOLEAN", {N("1"), N("0"), Null(), N("1"), N("0"), N("1")},
     Rows{N("true"), N("false"), Null(), N("true"), N("false"), N("true")}},
    // SQLite's BOOLEAN as 0 and 1 or as the texts true and false (which its
    // driver reads as NULL for a number): applied as 0 and 1.
    {"c_bool", "BOOLEAN", nullptr, {T("true"), N("0"), Null(), T("FALSE"), N("1"), T("false")}, std::nullopt, true},
    // Large objects: on SQLite the declared types its driver describes as
    // long ones.
    {"c_clob", "TEXT", "TEXT", {LongText(70000, 't'), T("a"), Null(), LongText(300000, 'u'), T(""), T("b")}},
    {"c_blob", "LONGVARBINARY", "BYTEA", {LongBin(70000), H("00"), Null(), LongBin(300000), H(""), H("ff")}},
};

class AplRoundTrip : public AplDbParamTest {
protected:
    HomeSession vym_{home_};   // the tests' commands, in one vym
    void SetUp() override
    {
        AplDbParamTest::SetUp();
        if (IsSkipped())
            return;
        if (pg_) {
            ASSERT_EQ(rdb->RDBGethConn("PG", &conn_), 0) << Edata().ErrMsg;
            src_ = Own("aplrtsrc");
            tgt_ = Own("aplrttgt");
            Drop();
            for (const std::string& sch : {src_, tgt_}) {
                ASSERT_EQ(Exec("CREATE SCHEMA " + sch), 0) << Edata().ErrMsg;
                ASSERT_EQ(Exec("CREATE TABLE " + sch + ".rt " + Ddl()), 0) << Edata().ErrMsg;
            }
            ASSERT_EQ(rdb->RDBCommitConn(td, conn_), 0);
        } else {
            AddLiteTarget();
            for (const char* db : {"lite.db", "target.db"})
                HomeSql(db, "CREATE TABLE rt " + Ddl());
        }
    }
    bool Here(const Column& c) const { return pg_ ? c.pg != nullptr : c.lite != nullptr; }
    const Lit& Value(const Column& c, size_t row) const { return pg_ && c.pgRows ? (*c.pgRows)[row] : c.rows[row]; }
    virtual std::string Ddl() const
    {
        std::string ddl = "(id INTEGER NOT NULL PRIMARY KEY";
        for (const Column& c : kColumns)
            if (Here(c))
                ddl += std::string(", ") + c.name + " " + (pg_ ? c.pg : c.lite);
        return ddl + ")";
    }
    std::string SourceTable() const { return pg_ ? src_ + ".rt" : "rt"; }
    void Drop() override
    {
        for (const std::string& sch : {src_, tgt_})
            Exec("DROP SCHEMA IF EXISTS " + sch + " CASCADE");
        rdb->RDBCommitConn(td, conn_);
    }
    // The source's rows: row i (id i + 1) takes the values of row src(i).
    void WriteSource(bool update, const std::function<size_t(size_t)>& src)
    {
        std::string sql = pg_ ? "" : "BEGIN;";
        for (size_t i = 0; i < kRows; ++i) {
            std::string names = "id", values = std::to_string(i + 1), sets;
            for (const Column& c : kColumns) {
                if (!Here(c))
                    continue;
                const std::string v = Sql(Value(c, src(i)), pg_);
                names += std::string(", ") + c.name;
                values += ", " + v;
                sets += std::string(sets.empty() ? "" : ", ") + c.name + " = " + v;
            }
            sql += update ? "UPDATE " + SourceTable() + " SET " + sets + " WHERE id = " + std::to_string(i + 1) + ";"
                          : "INSERT INTO " + SourceTable() + " (" + names + ") VALUES (" + values + ");";
        }
        if (!pg_) {
            HomeSql("lite.db", sql + "COMMIT;");
            return;
        }
        ASSERT_EQ(Exec(sql), 0) << Edata().ErrMsg;
        ASSERT_EQ(rdb->RDBCommitConn(td, conn_), 0);
    }
    // The table extracted (as `action` rows) and applied in `mode`.
    void ExtractApply(const std::string& file, const std::string& action, const std::string& mode)
    {
        CliRun x = vym_.Run("extract " + std::string(pg_ ? "pg " : "db ") + SourceTable() + " " + home_ + "/" + file +
                            " --action " + action);
        ASSERT_EQ(x.Exit, 0) << x.Output;
        CliRun a = vym_.Run("apply " + home_ + "/" + file + (pg_ ? " pg --creator " + tgt_ : " tgt") + " --mode " +
                            mode + " --commit-every 4");
        EXPECT_EQ(a.Exit, 0) << a.Output;
    }
    // Every column of every row of the target equal to the source's: the
    // same bytes of a text or binary, the same number of the same type
    // (SQLite), the same text of the value (PostgreSQL).
    void ExpectSame()
    {
        for (const Column& c : kColumns) {
            if (!Here(c))
                continue;
            const std::string n = c.name;
            const std::string truth = "CASE lower(s." + n + ") WHEN 'true' THEN 1 WHEN 'false' THEN 0 ELSE s." + n +
                                      " END IS NOT d." + n + " OR typeof(d." + n + ") NOT IN ('integer', 'null')";
            EXPECT_EQ(Differing(pg_ ? "s." + n + "::text IS DISTINCT FROM d." + n + "::text"
                                : c.truth ? truth
                                          : "s." + n + " IS NOT d." + n + " OR typeof(s." + n + ") <> typeof(d." + n + ")"),
                      0)
                << n;
        }
    }
    // Rows of the target that differ from the source's by `cond` (on the
    // source's row s and the target's d), or that only one of them holds.
    int Differing(const std::string& cond, const std::string& key = "id") { return DifferingOn(pg_, "rt", cond, key); }
    // The same on PostgreSQL or SQLite for `table`, of the source's rows
    // that `only` selects: the target holds those and no others.
    int DifferingOn(bool pg, const std::string& table, const std::string& cond, const std::string& key,
                    const std::string& only = "1 = 1")
    {
        const std::string first = key.substr(0, key.find(','));
        const std::string source = pg ? src_ + "." + table : "main." + table;
        const std::string target = pg ? tgt_ + "." + table : "tg." + table;
        // both one-sided joins: SQLite has no FULL JOIN before 3.39
        const std::string q = "(SELECT count(*) FROM " + source + " s LEFT JOIN " + target + " d USING (" + key +
                              ") WHERE (" + only + ") AND (d." + first + " IS NULL OR " + cond +
                              ")) + (SELECT count(*) FROM " + target + " d LEFT JOIN " + source + " s USING (" + key +
                              ") WHERE s." + first + " IS NULL OR NOT (" + only + "))";
        if (pg) {
            int16_t rc = Exec("DO $$ BEGIN IF " + q + " <> 0 THEN RAISE EXCEPTION 'rows differ'; END IF; END $$");
            rdb->RDBRollbackConn(td, conn_);
            return rc == 0 ? 0 : 1;
        }
        sqlite3* h = nullptr;
        EXPECT_EQ(sqlite3_open((home_ + "/lite.db").c_str(), &h), SQLITE_OK);
        const std::string targetDb = home_ + "/target.db";
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(h, "ATTACH DATABASE ?1 AS tg", -1, &st, nullptr), SQLITE_OK);
        sqlite3_bind_text(st, 1, targetDb.c_str(), -1, SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_finalize(st);
        int n = -1;
        EXPECT_EQ(sqlite3_prepare_v2(h, ("SELECT " + q).c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(h);
        if (st && sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        sqlite3_close(h);
        return n;
    }

    std::string src_, tgt_;
};

// Inserted, then every row updated to the values of the row two after it:
// each value of each row arrives with its own length and bytes, nothing of
// the row applied before it.
TEST_P(AplRoundTrip, EveryColumnTypeArrivesByteForByte)
{
    WriteSource(false, [](size_t i) { return i; });
    ExtractApply("ins.xf", "insert", "insert");
    ExpectSame();

    WriteSource(true, [](size_t i) { return (i + 2) % kRows; });
    ExtractApply("upd.xf", "update", "update");
    ExpectSame();
}

// The table of awkward values: a column of each type, its type on each
// database.
struct AwkCol {
    const char* name;
    const char* lite;
    const char* pg;
};
const AwkCol kAwkCols[] = {
    {"c_text", "TEXT", "TEXT"},           {"c_vchar", "VARCHAR(8)", "VARCHAR(8)"},
    {"c_char", "CHAR(4)", "CHAR(4)"},     {"c_blob", "LONGVARBINARY", "BYTEA"},
    {"c_big", "BIGINT", "BIGINT"},
    {"c_real", "REAL", "REAL"},           {"c_dbl", "DOUBLE", "DOUBLE PRECISION"},
    {"c_dec", "DECIMAL(18,4)", "DECIMAL(18,4)"}, {"c_date", "DATE", "DATE"},
};

// One awkward value in a row of its own (its other columns NULL), as each
// database writes it; Absent() where the database cannot hold it, and then
// why a target of that database refuses the row.
struct AwkRow {
    const char* col;
    Lit lite, pg;
    const char* refused = nullptr;
};
const char kNulPg[] = "holds a NUL byte (byte 3), which PostgreSQL text cannot hold";
const AwkRow kAwkRows[] = {
    {"c_text", Null(), Null()},
    {"c_text", T(""), T("")},
    {"c_text", T("a"), T("a")},
    {"c_text", T("a "), T("a ")},
    {"c_text", N("'ab' || char(0) || 'cd'"), Absent(), kNulPg},
    {"c_text", T("\U0001F600\U0001D11E"), T("\U0001F600\U0001D11E")},   // 4-byte characters
    {"c_vchar", T(""), T("")},
    {"c_vchar", T("a "), T("a ")},
    {"c_vchar", N("'xy' || char(0)"), Absent(), kNulPg},
    {"c_vchar", T("\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600"),
     T("\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600")},
    {"c_char", T("abcd"), T("abcd")},
    {"c_char", T("\U0001F600\U0001F600\U0001F600\U0001F600"), T("\U0001F600\U0001F600\U0001F600\U0001F600")},
    {"c_blob", H(""), H("")},
    {"c_blob", H("00"), H("00")},
    {"c_blob", H("00ff0000000000ff"), H("00ff0000000000ff")},
    {"c_big", N("-9223372036854775808"), N("-9223372036854775808")},
    {"c_big", N("9223372036854775807"), N("9223372036854775807")},
    {"c_real", N("0.25"), N("0.25")},
    {"c_real", N("9e999"), N("'Infinity'")},
    {"c_real", Absent(), N("'NaN'"), "is NaN, which SQLite cannot hold (it stores NULL)"},
    {"c_real", Absent(), N("'-0'"), "is -0, which SQLite cannot hold (it stores 0)"},
    {"c_dbl", N("9e999"), N("'Infinity'")},
    {"c_dbl", N("-9e999"), N("'-Infinity'")},
    {"c_dbl", Absent(), N("'NaN'"), "is NaN, which SQLite cannot hold (it stores NULL)"},
    {"c_dbl", Absent(), N("'-0'"), "is -0, which SQLite cannot hold (it stores 0)"},
    {"c_dbl", N("1.7976931348623157e308"), N("1.7976931348623157e308")},
    {"c_dbl", N("4.9406564584124654e-324"), N("4.9406564584124654e-324")},
    {"c_dbl", N("0.30000000000000004"), N("0.30000000000000004")},
    {"c_dec", N("99999999999999.98"), N("99999999999999.98")},
    {"c_dec", N("-0.0001"), N("-0.0001")},
    {"c_dec", Absent(), N("-99999999999999.9999"),
     "is -99999999999999.9999, which SQLite cannot hold (it stores -1e+14)"},
    {"c_date", T("0001-01-01"), T("0001-01-01")},
    {"c_date", T("9999-12-31"), T("9999-12-31")},
};

// Every awkward value extracted from each database and applied to each: a
// value the target can hold arrives as the target's own database holds it,
// byte for byte; one it cannot is an error row named by table, row, column
// and why, the other rows applied. Never a changed value with exit 0.
TEST_P(AplRoundTrip, AwkwardValuesArriveWholeOrAreNamedErrorRows)
{
    std::string ddl = "(id INTEGER NOT NULL PRIMARY KEY";
    std::string lite = ddl, pg = ddl, same = "0 = 1", pgSame = "0 = 1";
    for (const AwkCol& c : kAwkCols) {
        const std::string n = c.name;
        lite += ", " + n + " " + c.lite;
        pg += ", " + n + " " + c.pg;
        same += " OR s." + n + " IS NOT d." + n + " OR typeof(s." + n + ") <> typeof(d." + n + ") OR hex(s." + n +
                ") IS NOT hex(d." + n + ")";
        pgSame += " OR s." + n + "::text IS DISTINCT FROM d." + n + "::text";
    }
    std::string liteRows = "BEGIN;", pgRows;
    for (size_t i = 0; i < std::size(kAwkRows); ++i) {
        const AwkRow& r = kAwkRows[i];
        const std::string head = " (id, " + std::string(r.col) + ") VALUES (" + std::to_string(i + 1) + ", ";
        if (r.lite.kind != Lit::ABSENT)
            liteRows += "INSERT INTO aw" + head + Sql(r.lite, false) + ");";
        if (r.pg.kind != Lit::ABSENT)
            pgRows += "INSERT INTO " + src_ + ".aw" + head + Sql(r.pg, true) + ");";
    }
    HomeSql("lite.db", "CREATE TABLE aw " + lite + ");" + liteRows + "COMMIT;");
    HomeSql("target.db", "CREATE TABLE aw " + lite + ")");
    std::vector<std::pair<bool, bool>> runs = {{false, false}};
    if (pg_) {
        AddLiteTarget();
        for (const std::string& sch : {src_, tgt_})
            ASSERT_EQ(Exec("CREATE TABLE " + sch + ".aw " + pg + ")"), 0) << Edata().ErrMsg;
        ASSERT_EQ(Exec(pgRows), 0) << Edata().ErrMsg;
        ASSERT_EQ(rdb->RDBCommitConn(td, conn_), 0);
        runs = {{true, true}, {false, true}, {true, false}};
    }
    for (auto [fromPg, toPg] : runs) {
        const std::string run = std::string(fromPg ? "PostgreSQL" : "SQLite") + " to " + (toPg ? "PostgreSQL" : "SQLite");
        const std::string file = home_ + "/aw" + (fromPg ? "p" : "l") + (toPg ? "p" : "l") + ".xf";
        CliRun x = vym_.Run("extract " + (fromPg ? "pg " + src_ + ".aw " : std::string("db aw ")) + file);
        ASSERT_EQ(x.Exit, 0) << run << ": " << x.Output;
        CliRun a = vym_.Run("apply " + file + (toPg ? " pg --creator " + tgt_ : " tgt"));
        std::string arrive = "0";
        int errors = 0;
        size_t fileRow = 0;
        for (size_t i = 0; i < std::size(kAwkRows); ++i) {
            const AwkRow& r = kAwkRows[i];
            if ((fromPg ? r.pg : r.lite).kind == Lit::ABSENT)
                continue;
            ++fileRow;
            if ((toPg ? r.pg : r.lite).kind != Lit::ABSENT) {
                arrive += ", " + std::to_string(i + 1);
                continue;
            }
            ++errors;
            const std::string says = "aw row " + std::to_string(fileRow) + ": the value of column " + r.col + " " +
                                     r.refused;
            EXPECT_NE(a.Output.find(says), std::string::npos) << run << ": " << says << "\n" << a.Output;
        }
        EXPECT_EQ(a.Exit, errors ? 1 : 0) << run << ": " << a.Output;
        EXPECT_EQ(DifferingOn(toPg, "aw", toPg ? pgSame : same, "id", "id IN (" + arrive + ")"), 0)
            << run << ": " << a.Output;
        if (toPg) {
            ASSERT_EQ(Exec("DELETE FROM " + tgt_ + ".aw"), 0) << Edata().ErrMsg;
            ASSERT_EQ(rdb->RDBCommitConn(td, conn_), 0);
        } else {
            HomeSql("target.db", "DELETE FROM aw");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, AplRoundTrip, ::testing::Values("sqlite", "pg"));

// A key column the database holds as a LOB (SQLite's sizeless TEXT and
// BLOB, PostgreSQL's text and bytea) is on the file as the text or binary
// of its longest value: rows are inserted, updated and deleted by such keys
// whatever their lengths, and a key longer than a file's key holds is
// refused by name.
class AplLongKeys : public AplRoundTrip {
protected:
    std::string Ddl() const override
    {
        return std::string("(tk TEXT NOT NULL, bk ") + (pg_ ? "BYTEA" : "BLOB") +
               " NOT NULL, v INTEGER, PRIMARY KEY (tk, bk))";
    }
    void Source(const std::string& sql)
    {
        if (!pg_) {
            HomeSql("lite.db", sql);
            return;
        }
        ASSERT_EQ(Exec(sql), 0) << Edata().ErrMsg;
        ASSERT_EQ(rdb->RDBCommitConn(td, conn_), 0);
    }
    int TargetRows()
    {
        if (pg_)
            return PgHolds("(SELECT count(*) FROM " + tgt_ + ".rt) = 0") == 0 ? 0 : 1;
        sqlite3* h = nullptr;
        EXPECT_EQ(sqlite3_open((home_ + "/target.db").c_str(), &h), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        int n = -1;
        if (sqlite3_prepare_v2(h, "SELECT count(*) FROM rt", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        sqlite3_close(h);
        return n;
    }
};

TEST_P(AplLongKeys, RowsAreAppliedByKeysHeldAsLobs)
{
    const std::pair<Lit, Lit> keys[] = {
        {T(""), H("")}, {T("a"), H("00")}, {T("a "), H("0000")}, {T("ключ日本"), H("00ff0a")},
        {LongText(5000, 'k'), LongBin(3000)}, {LongText(8191, 'm'), H("01")},
    };
    std::string sql;
    int v = 1;
    for (const auto& [tk, bk] : keys)
        sql += "INSERT INTO " + SourceTable() + " VALUES (" + Sql(tk, pg_) + ", " + Sql(bk, pg_) + ", " +
               std::to_string(v++) + ");";
    Source(sql);
    const std::string same = pg_ ? "s.v IS DISTINCT FROM d.v" : "s.v IS NOT d.v OR typeof(s.v) <> typeof(d.v)";
    ExtractApply("ins.xf", "insert", "insert");
    EXPECT_EQ(Differing(same, "tk, bk"), 0);

    Source("UPDATE " + SourceTable() + " SET v = v + 100;");
    ExtractApply("upd.xf", "update", "update");
    EXPECT_EQ(Differing(same, "tk, bk"), 0);

    // Inserts of rows the target holds become updates (the row read by its key first).
    Source("UPDATE " + SourceTable() + " SET v = v + 1000;");
    ExtractApply("both.xf", "insert", "both");
    EXPECT_EQ(Differing(same, "tk, bk"), 0);

    CliRun x = vym_.Run("extract " + std::string(pg_ ? "pg " : "db ") + SourceTable() + " " + home_ + "/del.xf" +
                        " --action delete");
    ASSERT_EQ(x.Exit, 0) << x.Output;
    CliRun a = vym_.Run("apply " + home_ + "/del.xf" + (pg_ ? " pg --creator " + tgt_ : " tgt") + " --deletes");
    EXPECT_EQ(a.Exit, 0) << a.Output;
    EXPECT_EQ(TargetRows(), 0) << a.Output;

    // One character more than a field of an extract file holds.
    Source("INSERT INTO " + SourceTable() + " VALUES (" + Sql(LongText(8192, 'z'), pg_) + ", " + Sql(H("02"), pg_) +
           ", 0);");
    x = vym_.Run("extract " + std::string(pg_ ? "pg " : "db ") + SourceTable() + " " + home_ + "/long.xf");
    EXPECT_EQ(x.Exit, 1) << x.Output;
    EXPECT_NE(x.Output.find("key column tk holds a value of 8192 characters, longer than an extract file's key "
                            "holds (8191)"),
              std::string::npos)
        << x.Output;
}

// Update rows checked against the before images of a conflict file: each
// is found there by its key (laid out as that file holds it, whose longest
// key may differ from the applied file's), so a row the target changed too
// is rejected and the others applied.
TEST_P(AplLongKeys, ConflictChecksFindTheBeforeImagesByKeysHeldAsLobs)
{
    const std::string rows = "(" + Sql(T("a"), pg_) + ", " + Sql(H("01"), pg_) + ", 1), (" + Sql(T("bb"), pg_) + ", " +
                             Sql(H("02"), pg_) + ", 2), (" + Sql(LongText(300, 'l'), pg_) + ", " + Sql(H("03"), pg_) +
                             ", 3)";
    Source("INSERT INTO " + SourceTable() + " VALUES " + rows + ";");
    ExtractApply("ins.xf", "insert", "insert");
    const std::string target = pg_ ? tgt_ + ".rt" : "rt";
    CliRun b = vym_.Run("extract " + std::string(pg_ ? "pg " : "tgt ") + target + " " + home_ + "/before.xf");
    ASSERT_EQ(b.Exit, 0) << b.Output;

    Source("UPDATE " + SourceTable() + " SET v = v + 100;");
    const std::string changed = "UPDATE " + target + " SET v = 999 WHERE tk = 'bb';";
    if (pg_) {
        ASSERT_EQ(Exec(changed), 0) << Edata().ErrMsg;
        ASSERT_EQ(rdb->RDBCommitConn(td, conn_), 0);
    } else {
        HomeSql("target.db", changed);
    }
    CliRun x = vym_.Run("extract " + std::string(pg_ ? "pg " : "db ") + SourceTable() + " " + home_ + "/upd.xf" +
                        " --action update");
    ASSERT_EQ(x.Exit, 0) << x.Output;
    CliRun a = vym_.Run("apply " + home_ + "/upd.xf" + (pg_ ? " pg --creator " + tgt_ : " tgt") +
                        " --mode update --conflicts " + home_ + "/before.xf --rule R");
    EXPECT_EQ(a.Exit, 1) << a.Output;
    EXPECT_NE(a.Output.find("row with key tk='bb', bk=x'02': "), std::string::npos) << a.Output;
    EXPECT_EQ(a.Output.find("not on the conflict file"), std::string::npos) << a.Output;
    // Every row but bb as the source has it; bb as the target changed it.
    EXPECT_EQ(Differing(pg_ ? "s.v IS DISTINCT FROM d.v AND s.tk <> 'bb'" : "s.v IS NOT d.v AND s.tk <> 'bb'",
                        "tk, bk"),
              0)
        << a.Output;
    EXPECT_EQ(Differing(pg_ ? "s.tk = 'bb' AND d.v <> 999" : "s.tk = 'bb' AND d.v IS NOT 999", "tk, bk"), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, AplLongKeys, ::testing::Values("sqlite", "pg"));

}  // namespace
