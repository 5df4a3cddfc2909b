// SQLite's type affinity as the DML services read it, against SQLite
// itself: for each declared type name of the examples of SQLite's data type
// documentation (with its notes' FLOATING POINT and STRING, and JSON and a
// name of no known type) and texts that do and do not read as numbers, what
// SQLite stores of the text in a column of that type (its class, and its
// text) is what the services say it stores.
#include "dml/dmlint.h"
#include "kqtsqltype.h"
#include "rdbsqlenc.h"

#include <charconv>
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

const char* const kTypeNames[] = {
    "INT", "INTEGER", "TINYINT", "SMALLINT", "MEDIUMINT", "BIGINT", "UNSIGNED BIG INT", "INT2", "INT8",
    "CHARACTER(20)", "VARCHAR(255)", "VARYING CHARACTER(255)", "NCHAR(55)", "NATIVE CHARACTER(70)",
    "NVARCHAR(100)", "TEXT", "CLOB", "BLOB", "", "REAL", "DOUBLE", "DOUBLE PRECISION", "FLOAT", "NUMERIC",
    "DECIMAL(10,5)", "BOOLEAN", "DATE", "DATETIME", "FLOATING POINT", "STRING", "JSON", "FOO",
};

const char* const kTexts[] = {
    "abc", "12", "-5", "+7", "1.5", "1.50", "12.0", "012", " 12", "12 ", "\t12\n", "1e2", "1E+2", "-0", "0.0", "-0.0",
    ".5", "5.", "9223372036854775807", "9223372036854775808", "-9223372036854775808", "-9223372036854775809",
    "0x10", "", " ", "1e400", "-1e400", "0.1", "1.0e+20", "100000000000000000000", "12abc", "1e", "inf", "NaN",
    "3.14159265358979323846", "-1.5e-7", "2024-01-01", "1.7976931348623157e308", "4.9e-324",
};

TEST(DmlAffinity, EveryTextIsStoredAsSqliteStoresIt)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    for (const char* type : kTypeNames) {
        const std::string make = std::string("DROP TABLE IF EXISTS t; CREATE TABLE t (v ") + type + ")";
        ASSERT_EQ(sqlite3_exec(db, make.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << type;
        const char affinity = KqtTypeAffinity(type);
        for (const char* text : kTexts) {
            SCOPED_TRACE(std::string(type) + " <- '" + text + "'");
            sqlite3_stmt* put = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?)", -1, &put, nullptr), SQLITE_OK);
            sqlite3_bind_text(put, 1, text, -1, SQLITE_STATIC);
            ASSERT_EQ(sqlite3_step(put), SQLITE_DONE);
            sqlite3_finalize(put);
            sqlite3_stmt* get = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT typeof(v), CAST(v AS TEXT) FROM t", -1, &get, nullptr), SQLITE_OK);
            ASSERT_EQ(sqlite3_step(get), SQLITE_ROW);
            const std::string cls = reinterpret_cast<const char*>(sqlite3_column_text(get, 0));
            const std::string stored = reinterpret_cast<const char*>(sqlite3_column_text(get, 1));
            sqlite3_finalize(get);
            sqlite3_exec(db, "DELETE FROM t", nullptr, nullptr, nullptr);
            std::string said;
            const bool number = dml::SqliteStoredNumber(text, affinity, &said);
            EXPECT_EQ(number, cls != "text") << cls << " " << stored;
            if (number)
                EXPECT_EQ(said, stored) << cls;
        }
    }
    sqlite3_close(db);
}


// A REAL as the extract and the conflict check select it (RdbSqliteRealText)
// is read by std::from_chars as the very double, in every bit: SQLite's own
// reading of a text is not correctly rounded, so no text it judged reads back
// may stand in. The reviewer's doubles (a last bit either way, the largest)
// and a random sample of bit patterns.
TEST(DmlAffinity, EveryRealIsSelectedAsTextOfItsVeryBits)
{
    std::vector<uint64_t> bits = {0x3D4863E80464797EULL, 0x00572E1EB23D1362ULL, 0x69E4842139E9B7EFULL,
                                  0x7FEFFFFFFFFFFFFFULL, 0x0010000000000000ULL, 0x0000000000000001ULL,
                                  0x8000000000000000ULL, 0x3FD3333333333334ULL, 0x4340000000000001ULL};
    std::mt19937_64 rng(136);
    while (bits.size() < 4000)
        if (const uint64_t b = rng(); ((b >> 52) & 0x7FF) != 0x7FF)
            bits.push_back(b);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    const std::string sql = "SELECT " + RdbSqliteRealText("?1");
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK);
    size_t wrong = 0;
    for (const uint64_t b : bits) {
        double d = 0;
        std::memcpy(&d, &b, sizeof d);
        sqlite3_reset(st);
        sqlite3_bind_double(st, 1, d);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        const std::string text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        double back = 0;
        std::from_chars(text.data(), text.data() + text.size(), back);
        uint64_t got = 0;
        std::memcpy(&got, &back, sizeof got);
        if (got != b && ++wrong <= 5)
            ADD_FAILURE() << std::hex << b << " selected as " << text << " reads as " << got;
    }
    EXPECT_EQ(wrong, 0u);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

}  // namespace
