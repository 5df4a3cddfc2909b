// Dynamic SQL and units of work, the same cases on SQLite and PostgreSQL.
#include "rdbfix.h"

#include <vector>

namespace {

// A column list built from static rows, with its record.
struct Record {
    std::vector<char> list;
    std::vector<char> rec;
    RDB_ColList* List() { return reinterpret_cast<RDB_ColList*>(list.data()); }
    char* At(int col) { return rec.data() + List()->Col[col].Offset; }
    void SetVar(int col, const std::string& s)
    {
        int16_t n = static_cast<int16_t>(s.size());
        std::memcpy(At(col), &n, 2);
        std::memcpy(At(col) + 2, s.data(), s.size());
    }
    std::string Var(int col)
    {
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
    arg.SetInt(0, 5);
    Record out = Make(rdb, {kName, kQty});   // names cut to 5 characters
    uint32_t cur = 0;
    std::string sql = Sql("SELECT name, qty FROM vym_t WHERE qty > ? ORDER BY qty");
    ASSERT_EQ(dsq->DSQLOpenCursor(env->EnvGetTLS(), conn, sql.c_str(), static_cast<int16_t>(sql.size()), 0, 1,
                                  arg.List(), arg.rec.data(), static_cast<int32_t>(arg.rec.size()), out.List(),
                                  out.rec.data(), static_cast<int32_t>(out.rec.size()), &cur, 3, 'C'),
              0)
        << Edata().ErrMsg;
    ASSERT_EQ(dsq->DSQLFetch(env->EnvGetTLS(), conn, cur, out.List(), 'C'), 0);
    EXPECT_EQ(out.Var(0), "banan");
    EXPECT_EQ(out.Int(1), 7);
    ASSERT_EQ(dsq->DSQLFetch(env->EnvGetTLS(), conn, cur, out.List(), 'C'), 0);
    EXPECT_EQ(out.Var(0), "cherr");
    EXPECT_EQ(out.Int(1), 12);
    EXPECT_EQ(dsq->DSQLFetch(env->EnvGetTLS(), conn, cur, out.List(), 'C'), RDB_END_OF_DATA);
    EXPECT_EQ(dsq->DSQLCloseCursor(env->EnvGetTLS(), conn, cur), 0);
    EXPECT_EQ(dsq->DSQLCloseCursor(env->EnvGetTLS(), conn, cur), ENVERR_BAD_HANDLE);
}

TEST_P(BackendTest, RollbackUndoesAndCommitKeeps)
{
    ASSERT_EQ(Exec("CREATE TABLE vym_t (name VARCHAR(20), qty INTEGER)"), 0);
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
    EXPECT_EQ(ThreadBlock()->dberr.NonFatalCode, 1);
}

TEST_P(BackendTest, DescribeAnswersColumnsOrNoSuchObject)
{
    ASSERT_EQ(Exec("CREATE TABLE vym_t (name VARCHAR(20) NOT NULL, qty INTEGER)"), 0);
    ASSERT_EQ(rdb->RDBCommitConn(env->EnvGetTLS(), conn), 0);
    s_DSQLDescribe* d = nullptr;
    KQT_HRTN h = 0;
    std::string sql = Sql("SELECT name, qty FROM vym_t");
    ASSERT_EQ(dsq->DSQLDescribe(env->EnvGetTLS(), conn, sql.c_str(), static_cast<int16_t>(sql.size()), &d, &h), 0);
    ASSERT_EQ(d->NumCols, 2);
    EXPECT_STREQ(d->Col[0].Name, "name");
    EXPECT_STREQ(d->Col[1].Name, "qty");
    EXPECT_EQ(rdb->RDBFreeMem(h), 0);
    EXPECT_NE(rdb->RDBFreeMem(h), 0);   // released once

    rdb->RDBRollbackConn(env->EnvGetTLS(), conn);
    sql = "SELECT * FROM vym_no_such_table";
    EXPECT_EQ(dsq->DSQLDescribe(env->EnvGetTLS(), conn, sql.c_str(), static_cast<int16_t>(sql.size()), &d, &h),
              RDB_NO_SUCH_OBJECT);
    EXPECT_EQ(d, nullptr);
    EXPECT_EQ(h, 0u);
    rdb->RDBRollbackConn(env->EnvGetTLS(), conn);
}

TEST_P(BackendTest, QuotesInValuesChangeNoStatement)
{
    ASSERT_EQ(Exec("CREATE TABLE vym_t (name VARCHAR(40), qty INTEGER)"), 0);
    Record in = Make(rdb, {{"name", RDB_DT_VARCHAR, 1, 40, 0, 0, 1, 0}, kQty});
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
    int16_t bad = 99;   // longer than the field's 5 characters
    std::memcpy(in.At(0), &bad, 2);
    EXPECT_EQ(Exec("INSERT INTO vym_t VALUES (?, ?)", in.List(), in.rec.data()), ENVERR_BAD_PARM);
    Record out = Make(rdb, {kName, kQty});
    uint32_t cur = 0;
    std::string sql = Sql("SELECT name, qty FROM vym_t");
    EXPECT_EQ(dsq->DSQLOpenCursor(env->EnvGetTLS(), conn, sql.c_str(), static_cast<int16_t>(sql.size()), 0, 1,
                                  nullptr, nullptr, 0, out.List(), out.rec.data(), 4, &cur, 3, 'C'),
              ENVERR_BAD_PARM);   // the record is shorter than its list
    EXPECT_EQ(cur, 0u);
}

INSTANTIATE_TEST_SUITE_P(Backends, BackendTest, ::testing::Values("sqlite", "pg"));
