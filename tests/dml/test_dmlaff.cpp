// SQLite's type affinity as the DML services read it, against SQLite
// itself: for each declared type name of the examples of SQLite's data type
// documentation (with its notes' FLOATING POINT and STRING, and JSON and a
// name of no known type) and texts that do and do not read as numbers, what
// SQLite stores of the text in a column of that type (its class, and its
// text) is what the services say it stores.
#include "dml/dmlint.h"
#include "kqtsqltype.h"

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

}  // namespace
