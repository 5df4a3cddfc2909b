// The procedure fixture engine: inputs and lists checked before any backend,
// rows written through the fetch's list, the cursor protocol, faults, the
// bodies run on the fixture, describe, and damaged or foreign fixtures.
#include "prcfix.h"

#include <cmath>
#include <fstream>
#include <thread>

namespace {

using vymprocs::At;
using vymprocs::Row;

const std::string kOraGetRow = "VYMT92Z0100_TESTPKG.VYMT0100_TESTGETROW";

TEST_F(PrcTest, RowsAreWrittenThroughTheFetchListAndClipped)
{
    s_RDBConnCB* c = Connect('O');
    Record in = GetRowIn('O'), out = GetRowOut('O');
    in.SetInt(0, 7);
    in.SetVar(1, "ORDERS");
    vymprocs::Script("FX", kOraGetRow, {"7", "ORDERS"},
                     {{int64_t{42}, int64_t{-3}, std::string("Y"), std::string("A name"), std::string("0123456789AB")}});
    vymprocs::Script("FX", kOraGetRow, {"8", "ORDERS"}, {{int64_t{1}}});
    uint32_t cur = 0;
    ASSERT_EQ(Open(c, GetRowText('O'), &in, &out, &cur, 4), 0) << Edata().ErrMsg;
    std::memset(out.rec.data(), 0x5A, out.rec.size());
    // A value longer than its field is cut to it, and the fetch says so, as
    // the product's runtime reports a truncated value: never a cut value
    // taken for the whole one.
    ASSERT_EQ(Fetch(c, cur, out), RDB_DBMS_ERROR);
    EXPECT_NE(std::string(Edata().ErrMsg).find("(12 bytes) is longer than its field (8): fetched column value was truncated"),
              std::string::npos) << Edata().ErrMsg;
    EXPECT_EQ(out.Int(0), 42);
    EXPECT_EQ(out.Small(1), -3);
    EXPECT_EQ(*out.At(2), 'Y');
    EXPECT_EQ(out.Var(3), "A name");
    EXPECT_EQ(out.VarLen(4), 8);   // cut to the field's Len
    EXPECT_EQ(out.Var(4), "01234567");
    EXPECT_EQ(out.rec.size(), 52u);
    EXPECT_EQ(out.rec[50], 0x5A);   // the record's padding after the field: untouched
    EXPECT_EQ(Fetch(c, cur, out), RDB_END_OF_DATA);
    EXPECT_EQ(Close(c, cur), 0);

    // Other inputs, other rows; the fields a row does not fill are zeroed.
    in.SetInt(0, 8);
    ASSERT_EQ(Open(c, GetRowText('O'), &in, &out, &cur, 4), 0) << Edata().ErrMsg;
    std::memset(out.rec.data(), 0x5A, out.rec.size());
    ASSERT_EQ(Fetch(c, cur, out), 0);
    EXPECT_EQ(out.Int(0), 1);
    EXPECT_EQ(out.Small(1), 0);
    EXPECT_EQ(out.VarLen(3), 0);
    EXPECT_EQ(Close(c, cur), 0);
}

// A number outside its integer field's range (its signed and unsigned
// values: a floating value too large for any integer, NaN, a text of too
// many digits) fails the fetch with the
// field cleared, as the product's runtime reports it, instead of a wrapped
// value or an undefined conversion; the range's ends fit.
TEST_F(PrcTest, ANumberOutsideItsIntegerFieldFailsTheFetch)
{
    s_RDBConnCB* c = Connect('O');
    Record in = GetRowIn('O'), out = GetRowOut('O');
    in.SetInt(0, 7);
    in.SetVar(1, "ORDERS");
    const struct Case {
        vymprocs::Value num, small;
        bool fits;
    } cases[] = {
        {int64_t{4294967296}, int64_t{1}, false},
        {int64_t{1}, int64_t{70000}, false},
        {int64_t{1}, int64_t{-32769}, false},
        {5.63371e+226, int64_t{1}, false},
        {int64_t{1}, std::nan(""), false},
        {std::string("99999999999"), int64_t{1}, false},
        {int64_t{-2147483648}, int64_t{-32768}, true},
        {2147483647.5, 32767.0, true},
    };
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE("case " + std::to_string(n++));
        vymprocs::Reset();
        vymprocs::Script("FX", kOraGetRow, {}, {{k.num, k.small, std::string("Y")}});
        uint32_t cur = 0;
        ASSERT_EQ(Open(c, GetRowText('O'), &in, &out, &cur, 4), 0) << Edata().ErrMsg;
        std::memset(out.rec.data(), 0x5A, out.rec.size());
        if (k.fits) {
            ASSERT_EQ(Fetch(c, cur, out), 0) << Edata().ErrMsg;
            EXPECT_EQ(out.Int(0), std::get_if<int64_t>(&k.num) ? -2147483648 : 2147483647);
        } else {
            ASSERT_EQ(Fetch(c, cur, out), RDB_DBMS_ERROR);
            EXPECT_NE(std::string(Edata().ErrMsg).find("numeric value out of range"), std::string::npos)
                << Edata().ErrMsg;
            EXPECT_TRUE(out.Int(0) == 0 || out.Small(1) == 0);
        }
        EXPECT_EQ(Close(c, cur), 0);
    }
}

TEST_F(PrcTest, AFetchListUnlikeTheOpenListIsPositionalAndStaysInsideTheRecord)
{
    s_RDBConnCB* c = Connect('G');
    Record in = GetRowIn('G'), out = GetRowOut('G');
    in.SetVar(1, "X");
    vymprocs::Script("FX", "VYMTM80V0100_TESTGETROW", {}, {{int64_t{5}, int64_t{6}}, {int64_t{9}}});
    uint32_t cur = 0;
    ASSERT_EQ(Open(c, GetRowText('G'), &in, &out, &cur, 3), 0) << Edata().ErrMsg;
    Record two = Make({{"A", 22, 0, 4, 0, 0, 0, 1}, {"B", 22, 0, 4, 0, 0, 0, 1}});
    ASSERT_EQ(Fetch(c, cur, two), 0);   // the open's record, at the fetch list's offsets
    EXPECT_EQ(out.Int(0), 5);
    int32_t second;
    std::memcpy(&second, out.rec.data() + 4, 4);
    EXPECT_EQ(second, 6);

    // A field past the record given at the open: refused, nothing written.
    Record wide = Make({{"A", 22, 0, 4, 0, 0, 0, 1}, {"Big", RDB_DT_VARCHAR, 0, 200, 0, 0, 0, 0}});
    std::vector<char> before = out.rec;
    EXPECT_EQ(Fetch(c, cur, wide), RDB_DBMS_ERROR);
    EXPECT_NE(std::string(Edata().ErrMsg).find("fetch column 2 lies past the record's"), std::string::npos)
        << Edata().ErrMsg;
    EXPECT_EQ(out.rec, before);
    EXPECT_EQ(Close(c, cur), 0);
}

TEST_F(PrcTest, InputsAndListsAreCheckedBeforeTheBackend)
{
    s_RDBConnCB* c = Connect('O');
    vymprocs::Script("FX", kOraGetRow, {}, {{int64_t{1}}});
    struct Case {
        const char* name;
        std::function<void(Record& in, Record& out, int32_t* inLen)> spoil;
        const char* refusal;
    } cases[] = {
        {"length above Len", [](Record& in, Record&, int32_t*) { in.SetVarLen(1, 31); },
         "input column 2 has length 31, above its Len 30"},
        {"negative length", [](Record& in, Record&, int32_t*) { in.SetVarLen(1, -1); }, "has length -1"},
        {"field past inLen", [](Record&, Record&, int32_t* inLen) { *inLen = 20; },
         "input column 2 lies past the record's 20 bytes"},
        {"input Len unlike", [](Record& in, Record&, int32_t*) { in.List()->Col[1].ColDef.Len = 29; },
         "input column 2 (KeyName) is DataType 3 Len 29, installed DataType 3 Len 30"},
        {"output type unlike", [](Record&, Record& out, int32_t*) { out.List()->Col[1].ColDef.DataType = 22; },
         "output column 2 (SmallOut) is DataType 22"},
        {"too few outputs", [](Record&, Record& out, int32_t*) { out.List()->NumCols = 4; },
         "output list has 4 columns, the procedure 5"},
        {"bind beyond case", [](Record& in, Record&, int32_t*) { in.List()->Col[0].ColDef.pColName = "KeyNam"; },
         "input column 1 (KeyNum) is bound as 'KeyNam'"},
    };
    for (const Case& k : cases) {
        Record in = GetRowIn('O'), out = GetRowOut('O');
        in.SetVar(1, "ORDERS");
        int32_t inLen = in.Len();
        k.spoil(in, out, &inLen);
        uint32_t cur = 0;
        int16_t rc = dsq->DSQLOpenCursor(env->EnvGetTLS(), c, GetRowText('O').c_str(),
                                         static_cast<int16_t>(GetRowText('O').size()), 0, 1, in.List(), in.rec.data(),
                                         inLen, out.List(), out.rec.data(), out.Len(), &cur, 4, 'C');
        EXPECT_EQ(rc, RDB_DBMS_ERROR) << k.name;
        EXPECT_NE(std::string(Edata().ErrMsg).find(k.refusal), std::string::npos) << k.name << ": " << Edata().ErrMsg;
    }
    EXPECT_EQ(Count("open"), 0);
    EXPECT_EQ(Count("refused"), static_cast<int>(std::size(cases)));

    // Names differing in case alone are the same bind; so is the wrong kind not.
    Record in = GetRowIn('O'), out = GetRowOut('O');
    in.List()->Col[0].ColDef.pColName = "KEYNUM";
    uint32_t cur = 0;
    EXPECT_EQ(Open(c, GetRowText('O'), &in, &out, &cur, 3), RDB_DBMS_ERROR);
    EXPECT_NE(std::string(Edata().ErrMsg).find("opened as kind 3, installed as kind 4"), std::string::npos);
    ASSERT_EQ(Open(c, GetRowText('O'), &in, &out, &cur, 4), 0) << Edata().ErrMsg;
    EXPECT_EQ(Close(c, cur), 0);
}

TEST_F(PrcTest, OneCursorPerConnectionAndNoneLeftAtCommit)
{
    s_RDBConnCB* c = Connect('S');
    Record in = GetRowIn('S'), out = GetRowOut('S');
    vymprocs::Script("FX", "VYMTS125V0101_TESTGETROW", {}, {{int64_t{1}}});
    uint32_t cur = 0, nested = 0;
    ASSERT_EQ(Open(c, GetRowText('S'), &in, &out, &cur, 3), 0) << Edata().ErrMsg;
    EXPECT_EQ(Open(c, GetRowText('S'), &in, &out, &nested, 3), RDB_DBMS_ERROR);
    EXPECT_EQ(nested, 0u);
    EXPECT_NE(std::string(Edata().ErrMsg).find("a cursor of VYMTS125V0101_TESTGETROW is still open"),
              std::string::npos);
    EXPECT_EQ(rdb->RDBCommitConn(env->EnvGetTLS(), c), 0);
    EXPECT_EQ(Count("violation"), 2);   // the nested open, the commit
    EXPECT_EQ(Close(c, cur), 0);
    EXPECT_EQ(Close(c, cur), RDB_DBMS_ERROR);   // closed already
    EXPECT_EQ(rdb->RDBCommitConn(env->EnvGetTLS(), c), 0);
    EXPECT_EQ(Count("violation"), 3);
    EXPECT_EQ(Count("commit"), 2);
    std::vector<vymprocs::LogEntry> log = vymprocs::Log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().what, "commit");
}

TEST_F(PrcTest, FaultsAtOpenFetchAndClose)
{
    s_RDBConnCB* c = Connect('I');
    const std::string proc = "VYMTI92V101_TESTGETROW";
    vymprocs::Script("FX", proc, {}, {{int64_t{1}}, {int64_t{2}}, {int64_t{3}}, {int64_t{4}}});
    vymprocs::InjectFault({proc, 1, At::Open, 1, 7500});
    vymprocs::InjectFault({proc, 2, At::Fetch, 3, 7502});
    vymprocs::InjectFault({proc, 3, At::Close, 1, 7500});
    Record in = GetRowIn('I'), out = GetRowOut('I');
    uint32_t cur = 0;

    EXPECT_EQ(Open(c, GetRowText('I'), &in, &out, &cur, 3), 7500);
    EXPECT_EQ(cur, 0u);
    EXPECT_EQ(Edata().ExtCode, 7500);
    EXPECT_EQ(ThreadBlock()->dberr.ErrPresent, 1);
    EXPECT_EQ(ThreadBlock()->dberr.DBMSType, 'I');
    EXPECT_STREQ(ThreadBlock()->dberr.FuncName, "DSQLOpenCursor");
    EXPECT_NE(std::string(Edata().ErrMsg).find("at open of " + proc), std::string::npos);

    ASSERT_EQ(Open(c, GetRowText('I'), &in, &out, &cur, 3), 0) << Edata().ErrMsg;
    EXPECT_EQ(Fetch(c, cur, out), 0);
    EXPECT_EQ(Fetch(c, cur, out), 0);
    EXPECT_EQ(Fetch(c, cur, out), 7502);
    EXPECT_EQ(Edata().ExtCode, 7502);
    EXPECT_STREQ(ThreadBlock()->dberr.FuncName, "DSQLFetch");
    EXPECT_EQ(Close(c, cur), 0);

    ASSERT_EQ(Open(c, GetRowText('I'), &in, &out, &cur, 3), 0) << Edata().ErrMsg;
    EXPECT_EQ(Close(c, cur), 7500);
    EXPECT_STREQ(ThreadBlock()->dberr.FuncName, "DSQLCloseCursor");
    ASSERT_EQ(Open(c, GetRowText('I'), &in, &out, &cur, 3), 0) << Edata().ErrMsg;   // the cursor went
    EXPECT_EQ(Close(c, cur), 0);
    EXPECT_EQ(Count("fault"), 3);
}

// The list procedures' bodies run on the fixture with their inputs bound:
// quotes and wildcards in the patterns change no SQL, LIKE keeps case.
TEST_F(PrcTest, BodiesBindPatternsAndCompareWithCase)
{
    s_RDBConnCB* c = Connect('G');
    struct Case {
        int digit;
        const char* cid;
        const char* tbl;
        std::vector<std::string> names;
    } cases[] = {
        {0, "KQT", "O'Brien", {"O'Brien"}},
        {0, "KQT", "ORDERS' OR '1'='1", {}},
        {2, "KQT", "ORDER_LINES", {"ORDERXLINES", "ORDER_LINES"}},
        {2, "KQT", "100%", {"100%"}},
        {2, "KQT", "O%", {"O'Brien", "ORDERS", "ORDERXLINES", "ORDER_LINES"}},
        {3, "K%", "orders", {"orders"}},
        {1, "%", "ORDERS", {"ORDERS", "ORDERS"}},
        {0, "kqt", "ORDERS", {}},
    };
    Record in = Make({{"CidPattern", RDB_DT_VARCHARZ, 0, 30, 0, 0, 0, 0}, {"TblPattern", RDB_DT_VARCHARZ, 0, 30, 0, 0, 0, 0}});
    Record out = Make({{"CidName", RDB_DT_VARCHARZ, 0, 30, 0, 0, 0, 0}, {"TblName", RDB_DT_VARCHARZ, 0, 30, 0, 0, 0, 0}});
    for (const Case& k : cases) {
        in.SetVar(0, k.cid);
        in.SetVar(1, k.tbl);
        std::string text = "{call KQTCAT.VYMTM80V0100_TESTLIST" + std::to_string(k.digit) + "(?,?)}";
        uint32_t cur = 0;
        ASSERT_EQ(Open(c, text, &in, &out, &cur, 3), 0) << Edata().ErrMsg;
        std::vector<std::string> got;
        while (Fetch(c, cur, out) == 0)
            got.push_back(out.Var(1));
        EXPECT_EQ(got, k.names) << k.digit << " " << k.cid << " " << k.tbl;
        EXPECT_EQ(Close(c, cur), 0);
    }
    // A procedure without inputs, called with no list at all.
    uint32_t cur = 0;
    Record names = Make({{"Name", RDB_DT_VARCHARZ, 0, 30, 0, 0, 0, 0}});
    ASSERT_EQ(Open(c, "{call KQTCAT.VYMTM80V0100_TESTNOIN}", nullptr, &names, &cur, 3), 0) << Edata().ErrMsg;
    std::vector<std::string> got;
    while (Fetch(c, cur, names) == 0)
        got.push_back(names.Var(0));
    EXPECT_EQ(got, (std::vector<std::string>{"KQT", "Kqt", "SYS"}));
    EXPECT_EQ(Close(c, cur), 0);
}

TEST_F(PrcTest, PlainStatementsAndDescribe)
{
    s_RDBConnCB* c = Connect('I');
    Record in = Make({{"Src_Tid", 22, 0, 4, 0, 0, 0, 1}});
    Record out = Make({{"Vio_Name", RDB_DT_VARCHARZ, 0, 30, 0, 0, 0, 0}});
    in.SetInt(0, 12);
    vymprocs::Script("FX", "TESTPLAIN", {"12"}, {{std::string("vio_t")}});
    const std::string plain = "SELECT v.name  FROM \"KQTCAT\".test_vio v WHERE  v.tid = ?";
    uint32_t cur = 0;
    ASSERT_EQ(Open(c, plain, &in, &out, &cur, 0), 0) << Edata().ErrMsg;
    ASSERT_EQ(Fetch(c, cur, out), 0);
    EXPECT_EQ(out.Var(0), "vio_t");
    EXPECT_EQ(Close(c, cur), 0);
    std::string oneBlank = "SELECT v.name FROM \"KQTCAT\".test_vio v WHERE  v.tid = ?";
    EXPECT_EQ(Open(c, oneBlank, &in, &out, &cur, 0), RDB_DBMS_ERROR);
    EXPECT_NE(std::string(Edata().ErrMsg).find("no statement installed"), std::string::npos);

    s_DSQLDescribe* d = nullptr;
    KQT_HRTN h = 0;
    std::string stmt = "SELECT * FROM KQT.ORDERS";
    ASSERT_EQ(dsq->DSQLDescribe(env->EnvGetTLS(), c, stmt.c_str(), static_cast<int16_t>(stmt.size()), &d, &h), 0);
    ASSERT_EQ(d->NumCols, 2);
    EXPECT_STREQ(d->Col[1].Name, "NAME");
    EXPECT_EQ(d->Col[1].Len, 30);
    EXPECT_EQ(d->Col[0].Nullable, 0);
    EXPECT_EQ(rdb->RDBFreeMem(h), 0);
    stmt = "SELECT * FROM KQT.NOSUCH";
    EXPECT_EQ(dsq->DSQLDescribe(env->EnvGetTLS(), c, stmt.c_str(), static_cast<int16_t>(stmt.size()), &d, &h),
              RDB_NO_SUCH_OBJECT);
    EXPECT_EQ(d, nullptr);
}

TEST_F(PrcTest, DamagedForeignOrMissingFixturesAreNamed)
{
    std::string garbage = home_ + "/garbage.sqlite";
    std::ofstream(garbage) << "this is no database, just some text that is long enough to look like a header";
    std::string foreign = MakeFixture('G');
    std::string plain = home_ + "/plain.sqlite";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(plain.c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "CREATE TABLE t (a)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    struct Case {
        const char* alias;
        std::string conn;
        std::string refusal;
    } cases[] = {
        {"GARBAGE", "Fixture=" + garbage, "fixture " + garbage + " cannot be read: it is not a SQLite database"},
        {"FOREIGN", "Fixture=" + foreign, "fixture " + foreign + " stands in for G release 26, not for O release 36"},
        {"PLAIN", "Fixture=" + plain, plain + " is not a procedure fixture"},
        {"MISSING", "Fixture=" + home_ + "/nothing", "fixture " + home_ + "/nothing cannot be read: there is no such file"},
        {"NONE", "Driver=SQLite3", "DB alias NONE names no fixture"},
    };
    for (const Case& k : cases) {
        AddAlias(k.alias, 'O', 36, k.conn);
        s_RDBConnCB* c = nullptr;
        ASSERT_EQ(rdb->RDBGethConn(k.alias, &c), 0);
        Record in = GetRowIn('O'), out = GetRowOut('O');
        uint32_t cur = 0;
        EXPECT_EQ(Open(c, GetRowText('O'), &in, &out, &cur, 4), RDB_DBMS_ERROR) << k.alias;
        EXPECT_NE(std::string(Edata().ErrMsg).find(k.refusal), std::string::npos) << Edata().ErrMsg;
    }
    struct stat st{};
    ASSERT_EQ(stat(garbage.c_str(), &st), 0);   // left as it was
    EXPECT_GT(st.st_size, 0);
}

TEST_F(PrcTest, ExecIsRefusedOnAReadOnlyFixture)
{
    s_RDBConnCB* c = Connect('O');
    int16_t h = 0;
    std::string sql = "DELETE FROM proc";
    EXPECT_EQ(dsq->DSQLExecStmt(env->EnvGetTLS(), c, &h, sql.c_str(), static_cast<int16_t>(sql.size()), nullptr,
                                nullptr, 0, 0, 0, 0, 0, 0, 'C'),
              RDB_DBMS_ERROR);
    EXPECT_NE(std::string(Edata().ErrMsg).find("read-only"), std::string::npos);
}

// Two threads, each with its own connection, read the same fixture at once.
TEST_F(PrcTest, TwoThreadsTwoConnections)
{
    std::string path = MakeFixture('O');
    AddAlias("FX", 'O', 36, "Fixture=" + path);
    auto work = [&](int* rows) {
        ENV_ThrdDesc* td = nullptr;
        ASSERT_EQ(env->EnvInitThrd(&td, 0), 0);
        s_RDBConnCB* c = nullptr;
        ASSERT_EQ(rdb->RDBGethConn("FX", &c), 0);
        Record in = Make({{"CidPattern", RDB_DT_VARCHAR, 0, 30, 0, 0, 0, 0}, {"TblPattern", RDB_DT_VARCHAR, 0, 30, 0, 0, 0, 0}});
        Record out = Make({{"CidName", RDB_DT_VARCHAR, 0, 30, 0, 0, 0, 0}, {"TblName", RDB_DT_VARCHAR, 0, 30, 0, 0, 0, 0}});
        in.SetVar(0, "%");
        in.SetVar(1, "%");
        std::string text = "BEGIN" + std::string(25, ' ') +
                           "KQTCAT.VYMT92Z0100_TESTPKG.VYMT0100_TESTLIST3(:RowsToGet,:CidPattern,:TblPattern,:CidName,"
                           ":TblName); END;";
        for (int i = 0; i < 50; ++i) {
            uint32_t cur = 0;
            ASSERT_EQ(dsq->DSQLOpenCursor(td, c, text.c_str(), static_cast<int16_t>(text.size()), 0, 1, in.List(),
                                          in.rec.data(), in.Len(), out.List(), out.rec.data(), out.Len(), &cur, 3, 'C'),
                      0);
            while (dsq->DSQLFetch(td, c, cur, out.List(), 'C') == 0)
                ++*rows;
            EXPECT_EQ(dsq->DSQLCloseCursor(td, c, cur), 0);
            EXPECT_EQ(rdb->RDBCommitConn(td, c), 0);
        }
        env->EnvTermThrd(td);
    };
    int a = 0, b = 0;
    std::thread t1(work, &a), t2(work, &b);
    t1.join();
    t2.join();
    EXPECT_EQ(a, 50 * 7);
    EXPECT_EQ(b, 50 * 7);
    EXPECT_EQ(Count("violation"), 0);
}

}  // namespace
