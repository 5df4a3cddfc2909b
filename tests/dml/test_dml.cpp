// The DML services: statements generated for a table whose names need
// delimiting, bound from the buffers given at create time, on SQLite and
// PostgreSQL.
#include "dmlfix.h"

#include <cstdlib>
#include <functional>

namespace {

const char* kTable = "Odd \"T; vym_t";   // quotes, a blank, mixed case and ";"

class DmlStmtTest : public DmlTest {
protected:
    void SetUp() override
    {
        DmlTest::SetUp();
        if (IsSkipped())
            return;
        std::string lob = Pg() ? "TEXT" : "CLOB";
        Create("\"Odd \"\"T; vym_t\"", "(\"Id\" INTEGER NOT NULL PRIMARY KEY, \"Note x\" VARCHAR(10), "
                                       "amt DECIMAL(9,2), d DATE, doc " + lob + ")");
        tbl = Tbl(kTable);
        row = MakeRow(rdb, {Def("Id", RDB_DT_INTEGER, 4, false), Def("Note x", RDB_DT_VARCHAR, 10, true),
                            Def("amt", RDB_DT_DECIMAL, 11, true, 9, 2), Def("d", RDB_DT_DATE, 10, true),
                            Def("doc", RDB_DT_CLOB, 0, true)});
        key = MakeRow(rdb, {Def("Id", RDB_DT_INTEGER, 4, false)});
    }
    DML_HSTMT Insert(uint8_t zeroLen = 0)
    {
        s_DMLStmtParms p{zeroLen, 0};
        DML_HSTMT st = 0;
        EXPECT_EQ(dml->DMLInsertCreate(h, &st, conn, &tbl, row.L(), &p, row.Len(), row.buf.data(), key.L(),
                                       key.Len(), key.buf.data()), 0) << Edata().ErrMsg;
        return st;
    }
    DML_HSTMT Select()
    {
        DML_HSTMT st = 0;
        EXPECT_EQ(dml->DMLSelectCreate(h, &st, conn, &tbl, row.L(), row.Len(), row.buf.data(), key.L(), key.Len(),
                                       key.buf.data(), nullptr, nullptr, 0, 'R', nullptr, nullptr), 0)
            << Edata().ErrMsg;
        return st;
    }
    // Reads row `id` into the row buffer: 0, or 7501 when there is none.
    int16_t Read(DML_HSTMT sel, int32_t id)
    {
        std::memset(row.buf.data(), 0x5a, row.buf.size());
        key.Int(0, id);
        EXPECT_EQ(dml->DMLSelectOpen(sel), 0) << Edata().ErrMsg;
        int16_t rc = dml->DMLSelectFetch(sel);
        EXPECT_EQ(dml->DMLSelectClose(sel), 0);
        return rc;
    }
    void Fill(int32_t id, const char* note, const char* amt, const char* d, s_RDB_LOB_Handle* doc)
    {
        std::memset(row.buf.data(), 0, row.buf.size());
        row.Int(0, id);
        key.Int(0, id);
        if (note) row.Var(1, note); else row.Null(1);
        if (amt) row.Z(2, amt); else row.Null(2);
        if (d) row.Z(3, d); else row.Null(3);
        row.Lob(4, doc);
    }
    RDB_TblDef tbl{};
    Row row, key;
};

}  // namespace

// Each statement with values, NULLs, decimals, dates and a LOB: what was
// written is read back field by field.
TEST_P(DmlStmtTest, EachStatementRoundTripsItsValues)
{
    DML_HSTMT ins = Insert(), sel = Select();
    std::string big(70000, 'x');
    big[69999] = 'y';
    s_RDB_LOB_Handle lob{big.data(), static_cast<int64_t>(big.size()), 0, nullptr};
    Fill(1, "blank x", "-1234567.89", "2024-02-29", &lob);
    ASSERT_EQ(dml->DMLInsertExecute(ins), 0) << Edata().ErrMsg;
    Fill(2, nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(dml->DMLInsertExecute(ins), 0) << Edata().ErrMsg;

    ASSERT_EQ(Read(sel, 1), 0) << Edata().ErrMsg;
    EXPECT_EQ(row.Int(0), 1);
    EXPECT_EQ(row.Var(1), "blank x");
    EXPECT_DOUBLE_EQ(std::strtod(row.Z(2).c_str(), nullptr), -1234567.89);
    EXPECT_EQ(row.Z(3), "2024-02-29");
    EXPECT_FALSE(row.IsNull(4));
    EXPECT_EQ(row.Lob(4), big);
    ASSERT_EQ(Read(sel, 2), 0) << Edata().ErrMsg;
    for (int c = 1; c <= 4; ++c)
        EXPECT_TRUE(row.IsNull(c)) << c;

    // Update by key: the set list is the row's columns but the key.
    Row set = MakeRow(rdb, {Def("Note x", RDB_DT_VARCHAR, 10, true), Def("amt", RDB_DT_DECIMAL, 11, true, 9, 2)});
    s_DMLStmtParms p{};
    DML_HSTMT upd = 0;
    ASSERT_EQ(dml->DMLUpdateCreate(h, &upd, conn, &tbl, set.L(), &p, set.Len(), set.buf.data(), 0, key.L(),
                                   key.Len(), key.buf.data()), 0) << Edata().ErrMsg;
    set.Var(0, "it's; \"q\"");
    set.Z(1, "0.01");
    key.Int(0, 2);
    ASSERT_EQ(dml->DMLUpdateExecute(upd), 0) << Edata().ErrMsg;
    ASSERT_EQ(Read(sel, 2), 0);
    EXPECT_EQ(row.Var(1), "it's; \"q\"");
    EXPECT_DOUBLE_EQ(std::strtod(row.Z(2).c_str(), nullptr), 0.01);
    EXPECT_TRUE(row.IsNull(3));

    // Delete by key, then the delete of every row.
    DML_HSTMT del = 0, all = 0;
    ASSERT_EQ(dml->DMLDeleteCreate(h, &del, conn, &tbl, 0, key.L(), key.Len(), key.buf.data()), 0);
    ASSERT_EQ(dml->DMLDeleteCreate(h, &all, conn, &tbl, 0, nullptr, 0, nullptr), 0);
    key.Int(0, 2);
    ASSERT_EQ(dml->DMLDeleteExecute(del), 0) << Edata().ErrMsg;
    EXPECT_EQ(Read(sel, 2), RDB_END_OF_DATA);
    EXPECT_EQ(Read(sel, 1), 0);
    ASSERT_EQ(dml->DMLDeleteExecute(all), 0) << Edata().ErrMsg;
    EXPECT_EQ(Read(sel, 1), RDB_END_OF_DATA);
    // Emptying an empty table succeeds.
    EXPECT_EQ(dml->DMLDeleteExecute(all), 0) << Edata().ErrMsg;
    EXPECT_EQ(dml->DMLUpdateValidate(upd), 0) << Edata().ErrMsg;
    EXPECT_EQ(dml->DMLDeleteValidate(all), 0) << Edata().ErrMsg;
    EXPECT_EQ(dml->DMLSelectValidate(upd), ENVERR_BAD_HANDLE);
}

// One statement run again and again with values that shrink, grow past
// what its parameters were first bound for, turn NULL and back: each row
// holds its own values and nothing of the row before.
TEST_P(DmlStmtTest, RunsOfOneStatementKeepNothingOfTheRowBefore)
{
    struct Case {
        const char* note;   // null: NULL
        std::string doc;
        bool docNull;
    };
    const Case cases[] = {
        {"0123456789", std::string(70000, 'a') + "b", false},
        {"", "abc", false},
        {nullptr, "", true},
        {"x", std::string(200000, 'c') + "d", false},
        {"ab", "z", false},
    };
    DML_HSTMT ins = Insert(), sel = Select();
    int32_t id = 0;
    for (const Case& c : cases) {
        s_RDB_LOB_Handle lob{c.doc.data(), static_cast<int64_t>(c.doc.size()), 0, nullptr};
        ++id;
        Fill(id, c.note, id % 2 ? "1.5" : nullptr, nullptr, c.docNull ? nullptr : &lob);
        ASSERT_EQ(dml->DMLInsertExecute(ins), 0) << id << ": " << Edata().ErrMsg;
    }
    id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(++id);
        ASSERT_EQ(Read(sel, id), 0) << Edata().ErrMsg;
        EXPECT_EQ(row.IsNull(1), c.note == nullptr);
        if (c.note) {
            EXPECT_EQ(row.Var(1), c.note);
        }
        EXPECT_EQ(row.IsNull(2), id % 2 == 0);
        EXPECT_EQ(row.IsNull(4), c.docNull);
        if (!c.docNull) {
            EXPECT_EQ(row.Lob(4), c.doc);
        }
    }
}

// Every name is delimited; no value is spliced into the text.
TEST_P(DmlStmtTest, TextsDelimitNamesAndBindValues)
{
    DML_HSTMT ins = Insert(), sel = Select();
    const char* text = nullptr;
    int16_t nullKey = -1, syb = -1;
    ASSERT_EQ(dml->DMLGetStmtInfo(ins, &text, &nullKey, &syb), 0);
    std::string t = Sql(std::string("\"Odd \"\"T; vym_t\""));
    EXPECT_NE(std::string(text).find(t), std::string::npos) << text;
    // PostgreSQL folds unquoted names to lower case, SQLite does not.
    EXPECT_NE(std::string(text).find(Pg() ? "(\"Id\"," : "(Id,"), std::string::npos) << text;
    EXPECT_NE(std::string(text).find("\"Note x\""), std::string::npos) << text;
    EXPECT_NE(std::string(text).find("VALUES (?, ?, ?, ?, ?)"), std::string::npos) << text;
    EXPECT_EQ(nullKey, 0);
    EXPECT_EQ(syb, 0);
    EXPECT_EQ(dml->DMLInsertValidate(ins), 0) << Edata().ErrMsg;
    EXPECT_EQ(dml->DMLSelectValidate(sel), 0) << Edata().ErrMsg;
    // A value that looks like SQL stays a value.
    Fill(7, "x'); DROP", "1", "2024-01-01", nullptr);
    ASSERT_EQ(dml->DMLInsertExecute(ins), 0) << Edata().ErrMsg;
    ASSERT_EQ(Read(sel, 7), 0);
    EXPECT_EQ(row.Var(1), "x'); DROP");
}

// ZeroLenBehavior: 0 writes '', 1 NULL, 2 one blank.
TEST_P(DmlStmtTest, ZeroLengthTextsAsTheParametersSay)
{
    struct Case {
        uint8_t behavior;
        bool null;
        const char* value;
    } cases[] = {{0, false, ""}, {1, true, ""}, {2, false, " "}};
    DML_HSTMT sel = Select();
    int32_t id = 10;
    for (const Case& c : cases) {
        DML_HSTMT ins = Insert(c.behavior);
        Fill(++id, "", "0", "2000-01-01", nullptr);
        ASSERT_EQ(dml->DMLInsertExecute(ins), 0) << Edata().ErrMsg;
        ASSERT_EQ(Read(sel, id), 0);
        EXPECT_EQ(row.IsNull(1), c.null) << int(c.behavior);
        if (!c.null) {
            EXPECT_EQ(row.Var(1), c.value) << int(c.behavior);
        }
    }
    DML_HSTMT st = 0;
    s_DMLStmtParms bad{3, 0};
    EXPECT_EQ(dml->DMLInsertCreate(h, &st, conn, &tbl, row.L(), &bad, row.Len(), row.buf.data(), key.L(), key.Len(),
                                   key.buf.data()), ENVERR_BAD_PARM);
}

// An input length beyond its column is refused before the database sees it.
TEST_P(DmlStmtTest, InputLongerThanItsColumnIsRefused)
{
    DML_HSTMT ins = Insert();
    Fill(1, "ok", "1", "2024-01-01", nullptr);
    int16_t tooLong = 11;
    std::memcpy(row.At(1), &tooLong, 2);
    EXPECT_EQ(dml->DMLInsertExecute(ins), ENVERR_BAD_PARM);
    DML_HSTMT sel = Select();
    EXPECT_EQ(Read(sel, 1), RDB_END_OF_DATA);
}

// Error classes by statement: duplicate key 1; a missing parent on insert 2
// and on update 5; a row with children on delete 6.
TEST_P(DmlStmtTest, ErrorClassesByStatement)
{
    Create("vym_t_p", "(id INTEGER NOT NULL PRIMARY KEY)");
    Create("vym_t_c", "(id INTEGER NOT NULL PRIMARY KEY, pid INTEGER REFERENCES vym_t_p (id))");
    RDB_TblDef p = Tbl("vym_t_p"), c = Tbl("vym_t_c");
    Row pr = MakeRow(rdb, {Def("id", RDB_DT_INTEGER, 4, false)});
    Row cr = MakeRow(rdb, {Def("id", RDB_DT_INTEGER, 4, false), Def("pid", RDB_DT_INTEGER, 4, true)});
    Row ck = MakeRow(rdb, {Def("id", RDB_DT_INTEGER, 4, false)});
    Row cset = MakeRow(rdb, {Def("pid", RDB_DT_INTEGER, 4, true)});
    s_DMLStmtParms parms{};
    DML_HSTMT pins = 0, pdel = 0, cins = 0, cupd = 0;
    ASSERT_EQ(dml->DMLInsertCreate(h, &pins, conn, &p, pr.L(), &parms, pr.Len(), pr.buf.data(), nullptr, 0, nullptr), 0);
    ASSERT_EQ(dml->DMLDeleteCreate(h, &pdel, conn, &p, 0, pr.L(), pr.Len(), pr.buf.data()), 0);
    ASSERT_EQ(dml->DMLInsertCreate(h, &cins, conn, &c, cr.L(), &parms, cr.Len(), cr.buf.data(), nullptr, 0, nullptr), 0);
    ASSERT_EQ(dml->DMLUpdateCreate(h, &cupd, conn, &c, cset.L(), &parms, cset.Len(), cset.buf.data(), 0, ck.L(),
                                   ck.Len(), ck.buf.data()), 0);
    pr.Int(0, 1);
    ASSERT_EQ(dml->DMLInsertExecute(pins), 0) << Edata().ErrMsg;
    cr.Int(0, 1);
    cr.Int(1, 1);
    ASSERT_EQ(dml->DMLInsertExecute(cins), 0) << Edata().ErrMsg;
    ASSERT_EQ(rdb->RDBCommitConn(env->EnvGetTLS(), conn), 0);

    struct Case {
        const char* what;
        std::function<int16_t()> run;
        int16_t cls;
    } cases[] = {
        {"duplicate", [&] { pr.Int(0, 1); return dml->DMLInsertExecute(pins); }, 1},
        {"insert without parent", [&] { cr.Int(0, 2); cr.Int(1, 99); return dml->DMLInsertExecute(cins); }, DML_RI_INSERT},
        {"update to no parent", [&] { ck.Int(0, 1); cset.Int(0, 98); return dml->DMLUpdateExecute(cupd); }, DML_RI_UPDATE},
        {"delete a parent", [&] { pr.Int(0, 1); return dml->DMLDeleteExecute(pdel); }, DML_RI_DELETE},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(k.run(), RDB_CLASSIFIED_ERROR) << k.what;
        EXPECT_EQ(Class(), k.cls) << k.what << ": " << Edata().ErrMsg;
        // PostgreSQL ends the transaction at an error: start again.
        rdb->RDBRollbackConn(env->EnvGetTLS(), conn);
    }
}

// A role without rights on the table: the statement's error is of class 3
// (PostgreSQL; SQLite has no rights).
TEST_P(DmlStmtTest, AuthorizationErrorsAreClassThree)
{
    if (!Pg())
        GTEST_SKIP() << "SQLite has no rights";
    const std::string role = Sql("vym_t_norights");
    Exec("DROP ROLE IF EXISTS " + role);
    ASSERT_EQ(Exec("CREATE ROLE " + role), 0) << Edata().ErrMsg;
    ASSERT_EQ(rdb->RDBCommitConn(env->EnvGetTLS(), conn), 0);
    DML_HSTMT ins = Insert(), sel = Select();
    Fill(1, "x", "1", "2024-01-01", nullptr);
    ASSERT_EQ(Exec("SET ROLE " + role), 0) << Edata().ErrMsg;
    EXPECT_EQ(dml->DMLInsertExecute(ins), RDB_CLASSIFIED_ERROR);
    EXPECT_EQ(Class(), 3) << Edata().ErrMsg;
    rdb->RDBRollbackConn(env->EnvGetTLS(), conn);
    ASSERT_EQ(Exec("SET ROLE " + role), 0) << Edata().ErrMsg;
    EXPECT_EQ(dml->DMLSelectValidate(sel) == RDB_CLASSIFIED_ERROR || dml->DMLSelectOpen(sel) == RDB_CLASSIFIED_ERROR,
              true);
    EXPECT_EQ(Class(), 3) << Edata().ErrMsg;
    rdb->RDBRollbackConn(env->EnvGetTLS(), conn);
    Exec("RESET ROLE");
    Exec("DROP ROLE IF EXISTS " + role);
    rdb->RDBCommitConn(env->EnvGetTLS(), conn);
}

INSTANTIATE_TEST_SUITE_P(Backends, DmlStmtTest, ::testing::Values("sqlite", "pg"));
