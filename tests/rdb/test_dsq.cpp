// Dynamic SQL and units of work, the same cases on SQLite and PostgreSQL.
#include "rdbfix.h"

#include <sqlite3.h>

#include <vector>

namespace {

// A column list built from static rows, with its record.
struct Record {
    // A record comes in two blocks: list describes the columns, with the offset of each one, and
    // rec holds the values at those offsets. Both are raw bytes because their size depends on the
    // columns.
    std::vector<char> list;
    std::vector<char> rec;
    RDB_ColList* List() { return reinterpret_cast<RDB_ColList*>(list.data()); }
    char* At(int col) { return rec.data() + List()->Col[col].Offset; }
    // A character field is a two-byte length followed by the bytes, without a closing zero. The
    // caller keeps the string within the column's declared length.
    void SetVar(int col, const std::string& s)
    {
        int16_t n = static_cast<int16_t>(s.size());
        std::memcpy(At(col), &n, 2);
        std::memcpy(At(col) + 2, s.data(), s.size());
    }
    std::string Var(int col)
    {
        // The value is copied out rather than read through a cast pointer, because a field's
        // offset need not be aligned for its type.
        int16_t n;
        std::memcpy(&n, At(col), 2);
        return std::string(At(col) + 2, n);
    }
    void SetInt(int col, int32_t v) { std::memcpy(At(col), &v, 4); }
    int32_t Int(int col)
    {
        int32_t v;
        std::memcpy(&v, At(col), 4);
        return v;
    }
};

Record Make(RDB_PubFunc* rdb, std::initializer_list<s_RDB_ImportColDef> rows)
{
    Record r;
    // The list has to be sized for its rows before the import fills it. The import then answers
    // the record's length, and the record is created zeroed at exactly that size.
    r.list.resize(RdbColListSize(static_cast<int32_t>(rows.size())));
    int32_t len = 0;
    EXPECT_EQ(rdb->RDBImportStaticColDef(static_cast<int32_t>(rows.size()), rows.begin(), r.List(), &len), 0);
    r.rec.assign(len, 0);
    return r;
}

const s_RDB_ImportColDef kName{"name", RDB_DT_VARCHAR, 1, 5, 0, 0, 1, 0};
const s_RDB_ImportColDef kQty{"qty", RDB_DT_INTEGER, 3, 4, 0, 0, 1, 1};

}  // namespace

TEST_P(BackendTest, InsertCommitAndCursorWithBoundInputs)
{
    ASSERT_EQ(Exec("CREATE TABLE vym_t (name VARCHAR(20) PRIMARY KEY, qty INTEGER)"), 0) << Edata().ErrMsg;
    Record in = Make(rdb, {{"name", RDB_DT_VARCHAR, 1, 20, 0, 0, 1, 0}, kQty});
    const std::pair<const char*, int> rows[] = {{"apple", 3}, {"banana split", 7}, {"cherry", 12}};
    for (auto [name, qty] : rows) {
        in.SetVar(0, name);
        in.SetInt(1, qty);
        ASSERT_EQ(Exec("INSERT INTO vym_t (name, qty) VALUES (?, ?)", in.List(), in.rec.data()), 0) << Edata().ErrMsg;
    }
    ASSERT_EQ(rdb->RDBCommitConn(env->EnvGetTLS(), conn), 0);

    Record arg = Make(rdb, {kQty});
    // Leaves apple with its 3 out, so the cursor delivers exactly two rows before the end of the
    // data.
    arg.SetInt(0, 5);
    Record out = Make(rdb, {kName, kQty});   // names cut to 5 characters
    uint32_t cur = 0;
    std::string sql = Sql("SELECT name, qty FROM vym_t WHERE qty > ? ORDER BY qty");
    // The output record is handed over here and filled by each later fetch, which gets only the
    // list. It must therefore stay in place, neither resized nor destroyed, until the cursor is
    // closed.
    ASSERT_EQ(dsq->DSQLOpenCursor(env->EnvGetTLS(), conn, sql.c_str(), static_cast<int16_t>(sql.size()), 0, 1,
                                  arg.List(), arg.rec.data(), static_cast<int32_t>(arg.rec.size()), out.List(),
                                  out.rec.data(), static_cast<int32_t>(out.rec.size()), &cur, 3, 'C'),
              0)
        << Edata().ErrMsg;
    ASSERT_EQ(dsq->DSQLFetch(env->EnvGetTLS(), conn, cur, out.List(), 'C'), 0);
    // The column takes five characters, so "banana split" arrives as "banan", and the fetch still
    // returns 0.
    EXPECT_EQ(out.Var(0), "banan");
    EXPECT_EQ(out.Int(1), 7);
    ASSERT_EQ(dsq->DSQLFetch(env->EnvGetTLS(), conn, cur, out.List(), 'C'), 0);
    EXPECT_EQ(out.Var(0), "cherr");
    EXPECT_EQ(out.Int(1), 12);
    EXPECT_EQ(dsq->DSQLFetch(env->EnvGetTLS(), conn, cur, out.List(), 'C'), RDB_END_OF_DATA);
    EXPECT_EQ(dsq->DSQLCloseCursor(env->EnvGetTLS(), conn, cur), 0);
    // The handle dies with the first close; a second one is refused with an error code.
    EXPECT_EQ(dsq->DSQLCloseCursor(env->EnvGetTLS(), conn, cur), ENVERR_BAD_HANDLE);
}

// A one-byte integer keeps its sign on the way in: SQLite's driver takes a
// SQL_C_STINYINT parameter as unsigned (-128 was stored as 128); the stored
// values are read back as the database's own texts.
TEST_P(BackendTest, AOneByteIntegerKeepsItsSign)
{
    ASSERT_EQ(Exec("CREATE TABLE vym_t (v SMALLINT)"), 0) << Edata().ErrMsg;
    Record in = Make(rdb, {{"v", RDB_DT_TINYINT, 3, 1, 0, 0, 1, 1}});
    for (int v : {-128, -1, 0, 1, 127}) {
        *in.At(0) = static_cast<char>(static_cast<int8_t>(v));
        ASSERT_EQ(Exec("INSERT INTO vym_t (v) VALUES (?)", in.List(), in.rec.data()), 0) << Edata().ErrMsg;
    }
    ASSERT_EQ(rdb->RDBCommitConn(env->EnvGetTLS(), conn), 0);
    Record out = Make(rdb, {{"t", RDB_DT_VARCHAR, 1, 8, 0, 0, 1, 0}});
    uint32_t cur = 0;
    // Sorting by v orders the numbers, not their texts, so -128 comes before -1. As text, "-1"
    // would sort first.
    std::string sql = Sql("SELECT CAST(v AS VARCHAR(8)) AS t FROM vym_t ORDER BY v");
    ASSERT_EQ(dsq->DSQLOpenCursor(env->EnvGetTLS(), conn, sql.c_str(), static_cast<int16_t>(sql.size()), 0, 1, nullptr,
                                  nullptr, 0, out.List(), out.rec.data(), static_cast<int32_t>(out.rec.size()), &cur, 3,
                                  'C'),
              0)
        << Edata().ErrMsg;
    std::vector<std::string> got;
    // The loop ends on any nonzero code, an error as well as the end of the data; rows lost to an
    // error show up in the comparison below.
    while (dsq->DSQLFetch(env->EnvGetTLS(), conn, cur, out.List(), 'C') == 0)
        got.push_back(out.Var(0));
    EXPECT_EQ(dsq->DSQLCloseCursor(env->EnvGetTLS(), conn, cur), 0);
    EXPECT_EQ(got, (std::vector<std::string>{"-128", "-1", "0", "1", "127"}));
}

TEST_P(BackendTest, RollbackUndoesAndCommitKeeps)
{
    ASSERT_EQ(Exec("CREATE TABLE vym_t (name VARCHAR(20), qty INTEGER)"), 0);
    // The table is committed by itself, because both databases would undo its creation in the
    // rollback further down.
    ASSERT_EQ(rdb->RDBCommitConn(env->EnvGetTLS(), conn), 0);
    ASSERT_EQ(Exec("INSERT INTO vym_t VALUES ('kept', 1)"), 0);
    ASSERT_EQ(rdb->RDBCommitConn(env->EnvGetTLS(), conn), 0);
    ASSERT_EQ(Exec("INSERT INTO vym_t VALUES ('gone', 2)"), 0);
    ASSERT_EQ(rdb->RDBRollbackConn(env->EnvGetTLS(), conn), 0);

    Record out = Make(rdb, {kName});
    uint32_t cur = 0;
    std::string sql = Sql("SELECT name FROM vym_t");
    ASSERT_EQ(dsq->DSQLOpenCursor(env->EnvGetTLS(), conn, sql.c_str(), static_cast<int16_t>(sql.size()), 0, 1,
                                  nullptr, nullptr, 0, out.List(), out.rec.data(),
                                  static_cast<int32_t>(out.rec.size()), &cur, 3, 'C'),
              0);
    std::vector<std::string> names;
    while (dsq->DSQLFetch(env->EnvGetTLS(), conn, cur, out.List(), 'C') == 0)
        names.push_back(out.Var(0));
    dsq->DSQLCloseCursor(env->EnvGetTLS(), conn, cur);
    EXPECT_EQ(names, std::vector<std::string>{"kept"});
}

TEST_P(BackendTest, DatabaseErrorsAreRecordedAndClassified)
{
    // A statement the database rejects: 7500 with its diagnostics.
    EXPECT_EQ(Exec("SELEKT nonsense"), RDB_DBMS_ERROR);
    RDB_ThrdBlk* tb = ThreadBlock();
    EXPECT_EQ(tb->dberr.ErrPresent, 1);
    EXPECT_EQ(tb->dberr.DBMSType, 'M');
    EXPECT_EQ(tb->dberr.hConn, conn);
    EXPECT_STREQ(tb->dberr.ErrStmt, "SELEKT nonsense");
    EXPECT_GE(tb->db.odbc.NumErrs, 1);
    EXPECT_EQ(std::strlen(tb->db.odbc.SQLState[0]), 5u);
    EXPECT_NE(tb->db.odbc.MsgText[0][0], '\0');
    EXPECT_EQ(Edata().ExtCode, RDB_DBMS_ERROR);

    // A duplicate key: 7502, classified as 1.
    rdb->RDBRollbackConn(env->EnvGetTLS(), conn);
    ASSERT_EQ(Exec("CREATE TABLE vym_t (name VARCHAR(20) PRIMARY KEY, qty INTEGER)"), 0);
    ASSERT_EQ(Exec("INSERT INTO vym_t VALUES ('a', 1)"), 0);
    EXPECT_EQ(Exec("INSERT INTO vym_t VALUES ('a', 2)"), RDB_CLASSIFIED_ERROR)
        << ThreadBlock()->db.odbc.SQLState[0] << " " << ThreadBlock()->db.odbc.MsgText[0];
    // The return code says that the error was classified, and NonFatalCode says as what.
    EXPECT_EQ(ThreadBlock()->dberr.NonFatalCode, 1);
}

TEST_P(BackendTest, DescribeAnswersColumnsOrNoSuchObject)
{
    ASSERT_EQ(Exec("CREATE TABLE vym_t (name VARCHAR(20) NOT NULL, qty INTEGER)"), 0);
    ASSERT_EQ(rdb->RDBCommitConn(env->EnvGetTLS(), conn), 0);
    s_DSQLDescribe* d = nullptr;
    KQT_HRTN h = 0;
    std::string sql = Sql("SELECT name, qty FROM vym_t");
    // The description belongs to the driver and is released through the handle h, so it must not
    // be read after RDBFreeMem.
    ASSERT_EQ(dsq->DSQLDescribe(env->EnvGetTLS(), conn, sql.c_str(), static_cast<int16_t>(sql.size()), &d, &h), 0);
    ASSERT_EQ(d->NumCols, 2);
    EXPECT_STREQ(d->Col[0].Name, "name");
    EXPECT_STREQ(d->Col[1].Name, "qty");
    EXPECT_EQ(rdb->RDBFreeMem(h), 0);
    EXPECT_NE(rdb->RDBFreeMem(h), 0);   // released once

    rdb->RDBRollbackConn(env->EnvGetTLS(), conn);
    sql = "SELECT * FROM vym_no_such_table";
    // d and h still hold the values of the first call, so the two checks below prove that a failed
    // describe clears both instead of leaving a released block behind.
    EXPECT_EQ(dsq->DSQLDescribe(env->EnvGetTLS(), conn, sql.c_str(), static_cast<int16_t>(sql.size()), &d, &h),
              RDB_NO_SUCH_OBJECT);
    EXPECT_EQ(d, nullptr);
    EXPECT_EQ(h, 0u);
    // Ends the failed transaction, so that the DROP in TearDown can run on PostgreSQL.
    rdb->RDBRollbackConn(env->EnvGetTLS(), conn);
}

TEST_P(BackendTest, QuotesInValuesChangeNoStatement)
{
    ASSERT_EQ(Exec("CREATE TABLE vym_t (name VARCHAR(40), qty INTEGER)"), 0);
    Record in = Make(rdb, {{"name", RDB_DT_VARCHAR, 1, 40, 0, 0, 1, 0}, kQty});
    // The value travels as a bound parameter and never becomes part of the statement. Sql()
    // renames tables in statement text only, so the vym_t in the value comes back unchanged.
    in.SetVar(0, "x'); DROP TABLE vym_t; --");
    in.SetInt(1, 1);
    ASSERT_EQ(Exec("INSERT INTO vym_t VALUES (?, ?)", in.List(), in.rec.data()), 0);
    ASSERT_EQ(rdb->RDBCommitConn(env->EnvGetTLS(), conn), 0);
    Record out = Make(rdb, {{"name", RDB_DT_VARCHAR, 1, 40, 0, 0, 1, 0}});
    uint32_t cur = 0;
    std::string sql = Sql("SELECT name FROM vym_t");
    ASSERT_EQ(dsq->DSQLOpenCursor(env->EnvGetTLS(), conn, sql.c_str(), static_cast<int16_t>(sql.size()), 0, 1,
                                  nullptr, nullptr, 0, out.List(), out.rec.data(),
                                  static_cast<int32_t>(out.rec.size()), &cur, 3, 'C'),
              0);
    ASSERT_EQ(dsq->DSQLFetch(env->EnvGetTLS(), conn, cur, out.List(), 'C'), 0);
    EXPECT_EQ(out.Var(0), "x'); DROP TABLE vym_t; --");
    dsq->DSQLCloseCursor(env->EnvGetTLS(), conn, cur);
}

TEST_P(BackendTest, RecordsOutOfBoundsAreRefusedBeforeAnyCall)
{
    ASSERT_EQ(Exec("CREATE TABLE vym_t (name VARCHAR(20), qty INTEGER)"), 0);
    Record in = Make(rdb, {kName, kQty});
    // The length prefix is written by hand to contradict the column, which SetVar would not do.
    int16_t bad = 99;   // longer than the field's 5 characters
    std::memcpy(in.At(0), &bad, 2);
    EXPECT_EQ(Exec("INSERT INTO vym_t VALUES (?, ?)", in.List(), in.rec.data()), ENVERR_BAD_PARM);
    Record out = Make(rdb, {kName, kQty});
    uint32_t cur = 0;
    std::string sql = Sql("SELECT name, qty FROM vym_t");
    // A name needs 2 + 5 bytes and the quantity 4 more, at least 11 in all, but the record is
    // announced with 4. The real buffer is large enough, so the refusal rests on the stated size.
    EXPECT_EQ(dsq->DSQLOpenCursor(env->EnvGetTLS(), conn, sql.c_str(), static_cast<int16_t>(sql.size()), 0, 1,
                                  nullptr, nullptr, 0, out.List(), out.rec.data(), 4, &cur, 3, 'C'),
              ENVERR_BAD_PARM);   // the record is shorter than its list
    EXPECT_EQ(cur, 0u);
}

// Whether a name needs delimiting on each database, and the database's own
// word for it: a name said to stand plain makes a table of exactly that name
// unquoted; one said to need quotes fails or is folded to another name
// unquoted where the database is strict ("Sure"; not so for words only SQL-92
// reserves, nor for the key words SQLite still takes as names); quoted,
// every name works.
TEST_P(BackendTest, DelimitingFollowsTheDatabase)
{
    const bool pg = std::string(GetParam()) == "pg";
    struct Case {
        // Lite and Pg hold the expected answer for each database, 1 for a name that needs quotes.
        // The Sure flags say whether the database itself is expected to confirm that answer.
        const char* Name;
        int16_t Lite, Pg;
        bool LiteSure, PgSure;
    } cases[] = {
        {"dn_lower", 0, 0, true, true},
        {"_dn", 0, 0, true, true},
        {"dn$x", 0, 0, true, true},
        {"Dn_Mixed", 0, 1, true, true},     // PostgreSQL folds to lower case
        {"DN_UPPER", 0, 1, true, true},
        {"dn#x", 1, 1, true, true},
        {"$dn", 1, 1, true, true},
        {"9dn", 1, 1, true, true},
        {"dn x", 1, 1, true, true},
        {"dn-x", 1, 1, true, true},
        {"dn\"x", 1, 1, true, true},
        {"select", 1, 1, true, true},
        {"Order", 1, 1, true, true},
        {"analyse", 0, 1, true, true},      // PostgreSQL's own
        {"verbose", 0, 1, true, true},
        {"pragma", 1, 0, false, true},      // SQLite's own (it takes many unquoted all the same)
        {"vacuum", 1, 0, false, true},
        {"user", 1, 1, false, true},        // SQL-92 and PostgreSQL
        {"date", 1, 1, false, false},       // SQL-92 only
        {"key", 1, 1, false, false},
        {"\xc3\xa4" "dn", 1, 1, false, false},  // bytes beyond ASCII
    };
    ENV_ThrdDesc* td = env->EnvGetTLS();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        int16_t want = pg ? c.Pg : c.Lite;
        EXPECT_EQ(rdb->RDBDelimNeeded(c.Name, conn), want);
        char quoted[64];
        // Builds the quoted form for every name, including those that could stand plain, since
        // that form is needed to look the table up by its exact name.
        ASSERT_EQ(rdb->RDBBldDelimID(conn, c.Name, quoted, sizeof quoted), 0);
        // Plain means that the unquoted CREATE works and that the quoted name then finds the
        // table. On PostgreSQL Dn_Mixed is created as dn_mixed, so the SELECT on the quoted name
        // fails and plain is false.
        bool plain = Exec(std::string("CREATE TEMP TABLE ") + c.Name + " (x INTEGER)") == 0 &&
                     Exec(std::string("SELECT x FROM ") + quoted) == 0;
        // Clears a transaction that the failed attempt may have left behind; the DROP after it
        // removes a table that survived, so the quoted CREATE below meets no leftover.
        rdb->RDBRollbackConn(td, conn);
        Exec(std::string("DROP TABLE IF EXISTS ") + quoted);
        if (want == 0 || (pg ? c.PgSure : c.LiteSure)) {
            EXPECT_EQ(plain, want == 0);
        }
        EXPECT_EQ(Exec(std::string("CREATE TEMP TABLE ") + quoted + " (x INTEGER)"), 0) << Edata().ErrMsg;
        rdb->RDBRollbackConn(td, conn);
        Exec(std::string("DROP TABLE IF EXISTS ") + quoted);
        rdb->RDBCommitConn(td, conn);
    }

    // Every word the database itself reserves, in either case.
    std::vector<std::string> words;
    if (!pg) {
        for (int i = 0; i < sqlite3_keyword_count(); ++i) {
            const char* w = nullptr;
            int n = 0;
            // The keyword comes without a closing zero, so the string has to be built with the
            // length n.
            sqlite3_keyword_name(i, &w, &n);
            words.emplace_back(w, static_cast<size_t>(n));
        }
    } else {
        Record out = Make(rdb, {{"word", RDB_DT_VARCHAR, 1, 64, 0, 0, 0, 0}});
        uint32_t cur = 0;
        // R marks PostgreSQL's reserved words, and T those reserved except as function or type
        // names.
        std::string sql = "SELECT word FROM pg_get_keywords() WHERE catcode IN ('R', 'T')";
        ASSERT_EQ(dsq->DSQLOpenCursor(td, conn, sql.c_str(), static_cast<int16_t>(sql.size()), 0, 1, nullptr, nullptr,
                                      0, out.List(), out.rec.data(), static_cast<int32_t>(out.rec.size()), &cur, 3,
                                      'C'),
                  0)
            << Edata().ErrMsg;
        while (dsq->DSQLFetch(td, conn, cur, out.List(), 'C') == 0)
            words.push_back(out.Var(0));
        dsq->DSQLCloseCursor(td, conn, cur);
    }
    // Guards the loop below, which would pass without checking anything if the query had failed or
    // returned too little.
    EXPECT_GT(words.size(), 90u);
    // Taken by value because the loop lowers the word in place for the second check. The cast to
    // unsigned char is needed as tolower is not defined for negative values.
    for (std::string w : words) {
        EXPECT_EQ(rdb->RDBDelimNeeded(w.c_str(), conn), 1) << w;
        for (char& ch : w)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_EQ(rdb->RDBDelimNeeded(w.c_str(), conn), 1) << w;
    }
}

// Each test runs once per name. The "pg" runs skip themselves in SetUp when VYM_PG is missing or
// empty, before a connection exists, and TearDown then has nothing to drop.
INSTANTIATE_TEST_SUITE_P(Backends, BackendTest, ::testing::Values("sqlite", "pg"));
