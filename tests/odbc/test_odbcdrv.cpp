// test_odbcdrv - what each installed ODBC driver itself answers, asked through
// the driver manager alone (no vym code between): SQLColumns for a
// NUMERIC(10,2) (DECIMAL_DIGITS) and a CHAR(8) (DATA_TYPE, COLUMN_SIZE), and
// SQLStatistics for an index column declared DESC (ASC_OR_DESC). Where a
// driver gives the declared truth, the catalog must show it (test_odbcdecl,
// test_odbccat); where it does not, the driver README says so. A driver that
// changes its answers fails here, so that both are looked at again.
#include <gtest/gtest.h>

#include <sql.h>
#include <sqlext.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// What a driver gives for the probe table's columns and index.
struct Seen {
    int NumType = 0, NumSize = 0, NumDigits = 0;   // n NUMERIC(10,2)
    bool NumDigitsNull = true;
    int CharType = 0, CharSize = 0;                // c CHAR(8)
    std::string Desc;                              // ASC_OR_DESC of the DESC column of the index
};

class Probe {
public:
    explicit Probe(const std::string& connStr)
    {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
        // ODBC 2 behaviour, as vym's connections have it.
        SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC2), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
        std::string cs = connStr;
        ok_ = SQL_SUCCEEDED(SQLDriverConnect(dbc_, nullptr, reinterpret_cast<SQLCHAR*>(cs.data()), SQL_NTS, nullptr,
                                             0, nullptr, SQL_DRIVER_NOPROMPT));
    }
    ~Probe()
    {
        if (ok_)
            SQLDisconnect(dbc_);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
        SQLFreeHandle(SQL_HANDLE_ENV, env_);
    }
    bool Ok() const { return ok_; }
    bool Exec(const std::string& sql)
    {
        SQLHSTMT st = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &st);
        std::string q = sql;
        const bool done = SQL_SUCCEEDED(SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(q.data()), SQL_NTS));
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        return done;
    }
    // The columns and index of table `name` (in schema `owner`, or none).
    Seen Read(const std::string& owner, const std::string& name)
    {
        Seen s;
        SQLHSTMT st = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &st);
        auto* own = owner.empty() ? nullptr : reinterpret_cast<SQLCHAR*>(const_cast<char*>(owner.c_str()));
        auto* tbl = reinterpret_cast<SQLCHAR*>(const_cast<char*>(name.c_str()));
        EXPECT_TRUE(SQL_SUCCEEDED(SQLColumns(st, nullptr, 0, own, SQL_NTS, tbl, SQL_NTS, nullptr, 0)));
        char col[65] = "";
        SQLSMALLINT type = 0, digits = 0;
        SQLINTEGER size = 0;
        SQLLEN colInd = 0, typeInd = 0, sizeInd = 0, digitsInd = 0;
        SQLBindCol(st, 4, SQL_C_CHAR, col, sizeof col, &colInd);
        SQLBindCol(st, 5, SQL_C_SSHORT, &type, sizeof type, &typeInd);
        SQLBindCol(st, 7, SQL_C_SLONG, &size, sizeof size, &sizeInd);
        SQLBindCol(st, 9, SQL_C_SSHORT, &digits, sizeof digits, &digitsInd);
        while (SQL_SUCCEEDED(SQLFetch(st))) {
            if (std::string(col) == "n") {
                s.NumType = type;
                s.NumSize = size;
                s.NumDigits = digits;
                s.NumDigitsNull = digitsInd == SQL_NULL_DATA;
            } else if (std::string(col) == "c") {
                s.CharType = type;
                s.CharSize = size;
            }
        }
        SQLFreeStmt(st, SQL_CLOSE);
        SQLFreeStmt(st, SQL_UNBIND);
        EXPECT_TRUE(SQL_SUCCEEDED(
            SQLStatistics(st, nullptr, 0, own, SQL_NTS, tbl, SQL_NTS, SQL_INDEX_ALL, SQL_QUICK)));
        char idx[65] = "", asc[4] = "";
        SQLLEN idxInd = 0, ascInd = 0;
        SQLBindCol(st, 6, SQL_C_CHAR, idx, sizeof idx, &idxInd);
        SQLBindCol(st, 9, SQL_C_CHAR, col, sizeof col, &colInd);
        SQLBindCol(st, 10, SQL_C_CHAR, asc, sizeof asc, &ascInd);
        while (SQL_SUCCEEDED(SQLFetch(st)))
            if (idxInd != SQL_NULL_DATA && std::string(col) == "c")
                s.Desc = ascInd == SQL_NULL_DATA ? "NULL" : asc;
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        return s;
    }

private:
    SQLHENV env_ = SQL_NULL_HENV;
    SQLHDBC dbc_ = SQL_NULL_HDBC;
    bool ok_ = false;
};

const char* const kTable = "(n NUMERIC(10,2), c CHAR(8), i INTEGER)";

void Record(const char* driver, const Seen& s)
{
    std::printf("%s: NUMERIC(10,2) type %d size %d digits %s; CHAR(8) type %d size %d; DESC column '%s'\n", driver,
                s.NumType, s.NumSize, s.NumDigitsNull ? "NULL" : std::to_string(s.NumDigits).c_str(), s.CharType,
                s.CharSize, s.Desc.c_str());
}

// SQLite's driver gives none of the three: NUMERIC as DOUBLE with its sizes
// in the wrong fields and a DECIMAL_DIGITS of 10 for every column, CHAR(n)
// as VARCHAR(n), and 'A' for a DESC index column.
TEST(OdbcDrivers, SqliteGivesNoneOfTheDeclaredForms)
{
    char tmpl[] = "/tmp/vymodbcdrv-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    Seen s;
    {
        Probe p("Driver=SQLite3;Database=" + dir + "/probe.sqlite");
        ASSERT_TRUE(p.Ok()) << "the SQLite3 driver is not installed";
        ASSERT_TRUE(p.Exec(std::string("CREATE TABLE probe ") + kTable));
        ASSERT_TRUE(p.Exec("CREATE INDEX probe_c ON probe (c DESC, i)"));
        s = p.Read("", "probe");
    }
    std::filesystem::remove_all(dir);
    Record("SQLite3", s);
    EXPECT_EQ(s.NumType, SQL_DOUBLE);
    EXPECT_NE(s.NumDigits, 2);
    EXPECT_EQ(s.CharType, SQL_VARCHAR);
    EXPECT_EQ(s.CharSize, 8);
    EXPECT_EQ(s.Desc, "A");
}

// psqlODBC gives all three: NUMERIC 10 digits 2, CHAR 8, 'D'.
TEST(OdbcDrivers, PostgresqlGivesTheDeclaredForms)
{
    const char* pg = std::getenv("VYM_PG");
    if (!pg || !*pg)
        GTEST_SKIP() << "VYM_PG is not set: the PostgreSQL driver is not asked";
    const std::string schema = "vymodbcdrv_" + std::to_string(getpid());
    Probe p(pg);
    ASSERT_TRUE(p.Ok());
    ASSERT_TRUE(p.Exec("CREATE SCHEMA " + schema));
    const bool made = p.Exec("CREATE TABLE " + schema + ".probe " + kTable) &&
                      p.Exec("CREATE INDEX probe_c ON " + schema + ".probe (c DESC, i)");
    const Seen s = made ? p.Read(schema, "probe") : Seen{};
    p.Exec("DROP SCHEMA " + schema + " CASCADE");
    ASSERT_TRUE(made);
    Record("PostgreSQL Unicode", s);
    EXPECT_EQ(s.NumType, SQL_NUMERIC);
    EXPECT_EQ(s.NumSize, 10);
    EXPECT_FALSE(s.NumDigitsNull);
    EXPECT_EQ(s.NumDigits, 2);
    EXPECT_EQ(s.CharType, SQL_CHAR);
    EXPECT_EQ(s.CharSize, 8);
    EXPECT_EQ(s.Desc, "D");
}

}  // namespace
