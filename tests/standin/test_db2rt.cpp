// The DB2 client runtime stand-in: a hand-written program over the TEST
// package on a mirror of each DB2 family (package set, singletons and
// cursors, the SQLCODEs of the package check and the cursor protocol,
// nulls, cut values, length-prefixed values), DB2's CHAR rules, calls unlike
// their section, faults, the call log, commit, describe and two threads.
#include "clirun.h"
#include "db2prog.h"

#include <thread>

namespace {

using vymdb2rt::Fault;
using vymdb2rt::Row;

class Db2Family : public Db2Test, public ::testing::WithParamInterface<char> {};

// The program: package set, a singleton, a cursor, on the mirror.
TEST_P(Db2Family, TheTestProgramReadsTheMirror)
{
    Connect(GetParam());
    EXPECT_EQ(SetPackage("VYMCOLL").sqlcode, 0);
    HostVar cname(SQLRT_CSTR, 9), tname(SQLRT_CSTR, 19), type(SQLRT_CHAR, 1), colcount(SQLRT_SMALLINT, 2),
        card(SQLRT_INTEGER, 4);
    cname.Set("ABC");
    tname.Set("Orders");
    sqlca ca = RunStmt(TestPid(), SQLRT_SELECT_INTO, 1, {&cname, &tname}, {&type, &colcount, &card});
    ASSERT_EQ(ca.sqlcode, 0) << std::string(ca.sqlerrmc, ca.sqlerrml);
    EXPECT_EQ(type.buf[0], 'T');
    EXPECT_EQ(colcount.Small(), 4);
    EXPECT_EQ(card.Int(), -1);
    EXPECT_EQ(std::string(ca.sqlstate, 5), "00000");

    HostVar name(SQLRT_CSTR, 19);
    ASSERT_EQ(RunStmt(TestPid(), SQLRT_OPEN, 2, {&cname}, {}).sqlcode, 0);
    std::vector<std::string> got;
    while ((ca = RunStmt(TestPid(), SQLRT_FETCH, 2, {}, {&name, &type})).sqlcode == 0)
        got.push_back(name.Str() + ":" + type.buf[0]);
    EXPECT_EQ(ca.sqlcode, 100);
    EXPECT_EQ(std::string(ca.sqlstate, 5), "02000");
    EXPECT_EQ(got, (std::vector<std::string>{"BigOrders:V", "Lines:T", "Orders:T"}));
    EXPECT_EQ(RunStmt(TestPid(), SQLRT_CLOSE, 2, {}, {}).sqlcode, 0);
    EXPECT_EQ(SetPackage("NULLID").sqlcode, 0);
}

// The package check: collection, package, token; 0, 1 and 2 rows of a singleton.
TEST_P(Db2Family, PackageAndSingletonCodes)
{
    Connect(GetParam());
    HostVar cname(SQLRT_CSTR, 9), tname(SQLRT_CSTR, 19), type(SQLRT_CHAR, 1), colcount(SQLRT_SMALLINT, 2),
        card(SQLRT_INTEGER, 4), one(SQLRT_CSTR, 19);
    cname.Set("ABC");
    tname.Set("Orders");
    auto single = [&](const sqla_program_id& pid) {
        return RunStmt(pid, SQLRT_SELECT_INTO, 1, {&cname, &tname}, {&type, &colcount, &card});
    };
    sqlca ca = single(TestPid());   // before any package set: NULLID holds no package
    EXPECT_EQ(ca.sqlcode, -805);
    ASSERT_EQ(SetPackage("OTHER").sqlcode, 0);
    ca = single(TestPid());
    EXPECT_EQ(ca.sqlcode, -805);
    EXPECT_EQ(std::string(ca.sqlstate, 5), "51002");
    EXPECT_EQ(std::string(ca.sqlerrmc, ca.sqlerrml), "OTHER.VYMTEST");
    ASSERT_EQ(SetPackage("VYMCOLL").sqlcode, 0);
    EXPECT_EQ(single(TestPid("VYMTST02")).sqlcode, -818);
    EXPECT_EQ(single(TestPid()).sqlcode, 0);
    tname.Set("Nope");
    EXPECT_EQ(single(TestPid()).sqlcode, 100);
    ca = RunStmt(TestPid(), SQLRT_SELECT_INTO, 8, {&cname}, {&one});   // three tables
    EXPECT_EQ(ca.sqlcode, -811);
    EXPECT_EQ(std::string(ca.sqlstate, 5), "21000");

    char msg[512], state[512];
    EXPECT_GT(sqlaintp_api(msg, 512, 0, "db2sql.mo", &ca), 0);
    EXPECT_EQ(std::string(msg).rfind("SQL0811N", 0), 0u) << msg;
    EXPECT_EQ(std::string(msg).find('\n'), std::string::npos);
    EXPECT_GT(sqlogstt(state, 512, 0, ca.sqlstate), 0);
    EXPECT_EQ(std::string(state).rfind("SQLSTATE 21000: ", 0), 0u) << state;
}

// OPEN of an open cursor, FETCH and CLOSE of a closed one, the end; nested
// cursors; a commit closes the cursors a failing request left open.
TEST_P(Db2Family, CursorProtocolNestingAndCommit)
{
    s_RDBConnCB* c = Connect(GetParam());
    ASSERT_EQ(SetPackage("VYMCOLL").sqlcode, 0);
    HostVar cname(SQLRT_CSTR, 9), tname(SQLRT_CSTR, 19), type(SQLRT_CHAR, 1);
    HostVar colname(SQLRT_CSTR, 31), colno(SQLRT_SMALLINT, 2), keyseq(SQLRT_SMALLINT + 1, 2),
        dflt(SQLRT_CSTR + 1, 255);
    cname.Set("ABC");
    EXPECT_EQ(RunStmt(TestPid(), SQLRT_FETCH, 2, {}, {&tname, &type}).sqlcode, -501);
    EXPECT_EQ(RunStmt(TestPid(), SQLRT_CLOSE, 2, {}, {}).sqlcode, -501);
    ASSERT_EQ(RunStmt(TestPid(), SQLRT_OPEN, 2, {&cname}, {}).sqlcode, 0);
    EXPECT_EQ(RunStmt(TestPid(), SQLRT_OPEN, 2, {&cname}, {}).sqlcode, -502);

    // For each table, its columns through a second cursor opened inside the first.
    std::vector<std::string> cols;
    while (RunStmt(TestPid(), SQLRT_FETCH, 2, {}, {&tname, &type}).sqlcode == 0) {
        HostVar t2(SQLRT_CSTR, 19);
        t2.Set(tname.Str());
        ASSERT_EQ(RunStmt(TestPid(), SQLRT_OPEN, 4, {&cname, &t2}, {}).sqlcode, 0);
        while (RunStmt(TestPid(), SQLRT_FETCH, 4, {}, {&colname, &colno, &keyseq, &dflt}).sqlcode == 0)
            cols.push_back(tname.Str() + "." + colname.Str() + (keyseq.ind == -1 ? "" : "#" + std::to_string(keyseq.Small())));
        EXPECT_EQ(RunStmt(TestPid(), SQLRT_CLOSE, 4, {}, {}).sqlcode, 0);
    }
    EXPECT_EQ(cols, (std::vector<std::string>{"BigOrders.Id", "BigOrders.Code", "Lines.OrderId#1", "Lines.LineNo#2",
                                              "Lines.Qty", "Orders.Id#1", "Orders.Code", "Orders.Note", "Orders.Parent"}));
    EXPECT_EQ(RunStmt(TestPid(), SQLRT_FETCH, 2, {}, {&tname, &type}).sqlcode, 100);   // stays at the end
    EXPECT_EQ(RunStmt(TestPid(), SQLRT_CLOSE, 2, {}, {}).sqlcode, 0);

    // A request that fails after its OPEN leaves the cursor; the commit closes it.
    ASSERT_EQ(RunStmt(TestPid(), SQLRT_OPEN, 2, {&cname}, {}).sqlcode, 0);
    ASSERT_EQ(RunStmt(TestPid(), SQLRT_FETCH, 2, {}, {&tname, &type}).sqlcode, 0);
    ASSERT_EQ(rdb->RDBCommitConn(env->EnvGetTLS(), c), 0);
    EXPECT_EQ(Count("commit: closed VYMTEST section 2"), 1);
    EXPECT_EQ(RunStmt(TestPid(), SQLRT_FETCH, 2, {}, {&tname, &type}).sqlcode, -501);
    EXPECT_EQ(RunStmt(TestPid(), SQLRT_OPEN, 2, {&cname}, {}).sqlcode, 0);
    ASSERT_EQ(rdb->RDBRollbackConn(env->EnvGetTLS(), c), 0);
    EXPECT_EQ(RunStmt(TestPid(), SQLRT_CLOSE, 2, {}, {}).sqlcode, -501);
}

// NULL without an indicator -305; with one -1 and the variable untouched.
// A value longer than its variable is cut, never written past sqllen.
TEST_P(Db2Family, NullsCutsAndLengthPrefixedValues)
{
    Connect(GetParam());
    ASSERT_EQ(SetPackage("VYMCOLL").sqlcode, 0);
    HostVar cname(SQLRT_CSTR, 9), tname(SQLRT_CSTR, 19), colname(SQLRT_CSTR, 31), keyseq(SQLRT_SMALLINT, 2);
    cname.Set("ABC");
    tname.Set("Orders");
    colname.Set("Note");
    sqlca ca = RunStmt(TestPid(), SQLRT_SELECT_INTO, 6, {&cname, &tname, &colname}, {&keyseq});
    EXPECT_EQ(ca.sqlcode, -305);
    EXPECT_EQ(std::string(ca.sqlstate, 5), "22002");
    EXPECT_EQ(keyseq.Small(), 0x5A5A);   // nothing written
    colname.Set("Id");
    EXPECT_EQ(RunStmt(TestPid(), SQLRT_SELECT_INTO, 6, {&cname, &tname, &colname}, {&keyseq}).sqlcode, 0);
    EXPECT_EQ(keyseq.Small(), 1);

    HostVar shortName(SQLRT_CSTR, 5);
    ca = RunStmt(TestPid(), SQLRT_SELECT_INTO, 7, {&cname, &tname}, {&shortName});
    EXPECT_EQ(ca.sqlcode, 0);
    EXPECT_EQ(ca.sqlwarn[1], 'W');
    EXPECT_EQ(ca.sqlwarn[0], 'W');
    EXPECT_EQ(shortName.Str(), "Orde");
    EXPECT_EQ(shortName.buf[4], '\0');
    EXPECT_TRUE(shortName.GuardIntact());

    // The view's text (its mixed-case names quoted, as DB2 holds them):
    // whole in a CLOB, cut in a VARCHAR and a BLOB.
    tname.Set("BigOrders");
    HostVar clob(SQLRT_CLOB, 65536), t1(SQLRT_CHAR, 1), var(SQLRT_VARCHAR, 16), blob(SQLRT_BLOB, 8);
    ca = RunStmt(TestPid(), SQLRT_SELECT_INTO, 5, {&cname, &tname}, {&clob});
    ASSERT_EQ(ca.sqlcode, 0);
    EXPECT_EQ(clob.Lob(), "SELECT \"Id\", \"Code\" FROM \"Orders\" WHERE \"Id\" > 10");
    EXPECT_NE(ca.sqlwarn[1], 'W');
    ca = RunStmt(TestPid(), SQLRT_SELECT_INTO, 9, {&cname, &tname}, {&t1, &var, &blob});
    ASSERT_EQ(ca.sqlcode, 0);
    EXPECT_EQ(t1.buf[0], 'N');
    EXPECT_EQ(var.Var(), "SELECT \"Id\", \"Co");
    EXPECT_EQ(blob.Lob(), "SELECT \"");
    EXPECT_EQ(ca.sqlwarn[1], 'W');
    EXPECT_TRUE(var.GuardIntact());
    EXPECT_TRUE(blob.GuardIntact());
    EXPECT_TRUE(clob.GuardIntact());
}

// DB2's CHAR rules: a schema compares without its trailing blanks, LIKE
// compares with case on the padded value; inputs are bound, never spliced.
TEST_P(Db2Family, CharRulesAndBoundInputs)
{
    Connect(GetParam());
    ASSERT_EQ(SetPackage("VYMCOLL").sqlcode, 0);
    HostVar cname(SQLRT_CSTR, 9), tname(SQLRT_CSTR, 19), type(SQLRT_CHAR, 1), colcount(SQLRT_SMALLINT, 2),
        card(SQLRT_INTEGER, 4);
    struct Case {
        const char* cname;
        const char* tname;
        int32_t code;
    } cases[] = {
        {"ABC", "Orders", 0},
        {"ABC     ", "Orders", 0},
        {"abc", "Orders", 100},
        {"ABC", "Orders'; DROP TABLE x; --", 100},
        {"ABC' OR '1'='1", "Orders", 100},
    };
    for (const Case& k : cases) {
        cname.Set(k.cname);
        tname.Set(k.tname);
        EXPECT_EQ(RunStmt(TestPid(), SQLRT_SELECT_INTO, 1, {&cname, &tname}, {&type, &colcount, &card}).sqlcode, k.code)
            << k.cname << "/" << k.tname;
    }
    struct Like {
        const char* cpat;
        const char* tpat;
        std::vector<std::string> rows;
    } likes[] = {
        {"ABC%", "Orders", {"ABC     |Orders"}},
        {"ABC", "Orders", {}},
        {"ABC_____", "O%", {"ABC     |Orders"}},
        {"abc%", "%", {}},
        {"%", "%ders", {"ABC     |BigOrders", "ABC     |Orders"}},
        {"%", "orders", {}},
    };
    HostVar bschema(SQLRT_CSTR, 9), bname(SQLRT_CSTR, 19);
    for (const Like& k : likes) {
        cname.Set(k.cpat);
        tname.Set(k.tpat);
        ASSERT_EQ(RunStmt(TestPid(), SQLRT_OPEN, 3, {&cname, &tname}, {}).sqlcode, 0);
        std::vector<std::string> rows;
        while (RunStmt(TestPid(), SQLRT_FETCH, 3, {}, {&bschema, &bname}).sqlcode == 0)
            rows.push_back(bschema.Str() + "|" + bname.Str());
        EXPECT_EQ(RunStmt(TestPid(), SQLRT_CLOSE, 3, {}, {}).sqlcode, 0);
        EXPECT_EQ(rows, k.rows) << k.cpat << " " << k.tpat;
    }
}

INSTANTIATE_TEST_SUITE_P(Families, Db2Family, ::testing::Values('C', '2'),
                         [](const ::testing::TestParamInfo<char>& p) { return p.param == 'C' ? "UDB" : "MVS"; });

// A call unlike its section: refused with -804, the log naming the difference.
TEST_F(Db2Test, CallsUnlikeTheirSectionAreRefusedByName)
{
    Connect('C');
    ASSERT_EQ(SetPackage("VYMCOLL").sqlcode, 0);
    HostVar cname(SQLRT_CSTR, 9), tname(SQLRT_CSTR, 19), wide(SQLRT_CSTR, 20), type(SQLRT_CHAR, 1),
        colcount(SQLRT_SMALLINT, 2), card(SQLRT_INTEGER, 4), cardS(SQLRT_SMALLINT, 2);
    cname.Set("ABC");
    tname.Set("Orders");
    wide.Set("Orders");
    struct Case {
        uint16_t callType, section;
        std::vector<HostVar*> in, out;
        const char* detail;
    } cases[] = {
        {SQLRT_SELECT_INTO, 1, {&cname, &wide}, {&type, &colcount, &card}, "input 2 (tname) is sqltype 460 sqllen 20"},
        {SQLRT_SELECT_INTO, 1, {&cname}, {&type, &colcount, &card}, "the input list has 1 entries, the section 2"},
        {SQLRT_SELECT_INTO, 1, {&cname, &tname}, {&type, &colcount, &cardS}, "output 3 (card) is sqltype 500 sqllen 2"},
        {SQLRT_FETCH, 1, {}, {&type, &colcount, &card}, "call type 25 on a section of call type 24"},
        {SQLRT_SELECT_INTO, 2, {&cname}, {&tname, &type}, "call type 24 on a section of call type 26"},
        {SQLRT_OPEN, 2, {&cname}, {&tname, &type}, "an output list where the section has none"},
        {SQLRT_SELECT_INTO, 77, {&cname}, {&tname}, "package VYMTEST has no section 77"},
        {SQLRT_OPEN, 0, {&cname}, {}, "call type 26 on section 0"},
    };
    for (const Case& k : cases) {
        vymdb2rt::Reset();
        sqlca ca = RunStmt(TestPid(), k.callType, k.section, k.in, k.out);
        EXPECT_EQ(ca.sqlcode, -804) << k.detail;
        EXPECT_EQ(std::string(ca.sqlstate, 5), "07002");
        EXPECT_EQ(Count(k.detail), 1) << k.detail;
    }
    EXPECT_EQ(type.buf[0], '\x5A');   // nothing written by any
}

// Integers are range-checked; scripted rows stand in for the SQL; a fault
// hits the nth call once; the log holds inputs and codes, never outputs.
TEST_F(Db2Test, RangesScriptsFaultsAndTheLog)
{
    Connect('2');
    ASSERT_EQ(SetPackage("VYMCOLL").sqlcode, 0);
    HostVar cname(SQLRT_CSTR, 9), tname(SQLRT_CSTR, 19), type(SQLRT_CHAR, 1), colcount(SQLRT_SMALLINT, 2),
        card(SQLRT_INTEGER, 4);
    cname.Set("ABC");
    tname.Set("T1");
    vymdb2rt::Script("VYMTEST", 1, {"ABC", "T1"}, {{std::string("T"), int64_t{70000}, int64_t{1}}});
    vymdb2rt::Script("VYMTEST", 1, {"ABC", "T2"}, {{std::string("T"), int64_t{7}, int64_t{5000000000}}});
    vymdb2rt::Script("VYMTEST", 1, {"ABC", "T3"}, {{std::string("T"), std::string("seven"), int64_t{1}}});
    vymdb2rt::Script("VYMTEST", 1, {"ABC", "T4"}, {{std::string("S3CRET"), int64_t{-32768}, int64_t{2147483647}}});
    auto single = [&] { return RunStmt(TestPid(), SQLRT_SELECT_INTO, 1, {&cname, &tname}, {&type, &colcount, &card}); };
    EXPECT_EQ(single().sqlcode, -304);
    EXPECT_EQ(type.buf[0], '\x5A');   // nothing of the row written
    tname.Set("T2");
    EXPECT_EQ(single().sqlcode, -304);
    tname.Set("T3");
    EXPECT_EQ(single().sqlcode, -420);
    tname.Set("T4");
    sqlca ca = single();
    EXPECT_EQ(ca.sqlcode, 0);
    EXPECT_EQ(type.buf[0], 'S');
    EXPECT_EQ(ca.sqlwarn[1], 'W');
    EXPECT_EQ(colcount.Small(), -32768);
    EXPECT_EQ(card.Int(), 2147483647);
    tname.Set("T9");
    EXPECT_EQ(single().sqlcode, 100);   // a scripted section answers only its rows

    vymdb2rt::InjectFault({"VYMTEST", 1, SQLRT_SELECT_INTO, 2, -911, "40001"});
    tname.Set("T4");
    EXPECT_EQ(single().sqlcode, 0);
    ca = single();
    EXPECT_EQ(ca.sqlcode, -911);
    EXPECT_EQ(std::string(ca.sqlstate, 5), "40001");
    EXPECT_EQ(single().sqlcode, 0);

    // A failing package set, as the prologue would meet it.
    vymdb2rt::InjectFault({"VYMTEST", 0, SQLRT_SET_PACKAGE, 2, -30081, "08001"});
    EXPECT_EQ(SetPackage("VYMCOLL").sqlcode, 0);
    EXPECT_EQ(SetPackage("VYMCOLL").sqlcode, -30081);

    bool sawInputs = false;
    for (const vymdb2rt::LogEntry& e : vymdb2rt::Log()) {
        EXPECT_EQ(e.alias, "DB2FX");
        EXPECT_EQ(e.inputs.find("S3CRET"), std::string::npos);
        EXPECT_EQ(e.detail.find("S3CRET"), std::string::npos);
        sawInputs |= e.section == 1 && e.inputs == "cname='ABC', tname='T4'" && e.sqlcode == -911;
    }
    EXPECT_TRUE(sawInputs);

    // A statement without a program id starts nothing: its sqlacall runs nothing.
    sqlca other;
    EXPECT_EQ(sqlastrt(nullptr, nullptr, &other), -1);
    EXPECT_EQ(sqlacall(SQLRT_SELECT_INTO, 1, 0, 0, nullptr), -1);
    EXPECT_EQ(sqlastop(nullptr), 0);

    // sqlaaloc answers 0 unless a test forces 4959; the program then skips sqlasetd.
    vymdb2rt::ForceListIsSet(true);
    EXPECT_EQ(single().sqlcode, -804);
    vymdb2rt::ForceListIsSet(false);
    EXPECT_EQ(single().sqlcode, 0);
}

// Rows scripted in the fixture stand in for a section's SQL: for the inputs
// named, or for any.
TEST_F(Db2Test, RowsScriptedInTheFixture)
{
    std::string path = MakeMirror('C');
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "INSERT INTO db2_row VALUES ('C', 'VYMTEST', 2, NULL, 1, 1, 'One'), ('C', 'VYMTEST', 2, NULL, 1, 2, 'T'),"
                           " ('C', 'VYMTEST', 2, NULL, 2, 1, 'Two'), ('C', 'VYMTEST', 2, NULL, 2, 2, 'V'),"
                           " ('C', 'VYMTEST', 1, 'ABC' || char(31) || 'T9', 1, 1, 'X'),"
                           " ('C', 'VYMTEST', 1, 'ABC' || char(31) || 'T9', 1, 2, 3),"
                           " ('C', 'VYMTEST', 1, 'ABC' || char(31) || 'T9', 1, 3, 99)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    std::string why;
    EXPECT_TRUE(vymdb2rt::CheckFixture(db, path, &why)) << why;
    ASSERT_EQ(sqlite3_exec(db, "INSERT INTO db2_row VALUES ('C', 'VYMTEST', 2, NULL, 3, 3, 'too far')", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    EXPECT_FALSE(vymdb2rt::CheckFixture(db, path, &why));
    EXPECT_NE(why.find("scripted row 3 of package VYMTEST section 2"), std::string::npos) << why;
    ASSERT_EQ(sqlite3_exec(db, "DELETE FROM db2_row WHERE seq = 3", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    AddAlias("SCR", 'C', 29, "Fixture=" + path);
    s_RDBConnCB* c = nullptr;
    ASSERT_EQ(rdb->RDBGethConn("SCR", &c), 0);
    ASSERT_EQ(rdb->RDBSetDB2Conn(c), 0);
    ASSERT_EQ(SetPackage("VYMCOLL").sqlcode, 0);
    HostVar cname(SQLRT_CSTR, 9), tname(SQLRT_CSTR, 19), type(SQLRT_CHAR, 1), colcount(SQLRT_SMALLINT, 2),
        card(SQLRT_INTEGER, 4);
    cname.Set("ABC");
    tname.Set("T9");
    ASSERT_EQ(RunStmt(TestPid(), SQLRT_SELECT_INTO, 1, {&cname, &tname}, {&type, &colcount, &card}).sqlcode, 0);
    EXPECT_EQ(type.buf[0], 'X');
    EXPECT_EQ(colcount.Small(), 3);
    EXPECT_EQ(card.Int(), 99);
    tname.Set("Orders");   // a section with scripted rows answers only those
    EXPECT_EQ(RunStmt(TestPid(), SQLRT_SELECT_INTO, 1, {&cname, &tname}, {&type, &colcount, &card}).sqlcode, 100);
    ASSERT_EQ(RunStmt(TestPid(), SQLRT_OPEN, 2, {&cname}, {}).sqlcode, 0);
    std::vector<std::string> got;
    while (RunStmt(TestPid(), SQLRT_FETCH, 2, {}, {&tname, &type}).sqlcode == 0)
        got.push_back(tname.Str() + ":" + type.buf[0]);
    EXPECT_EQ(got, (std::vector<std::string>{"One:T", "Two:V"}));
}

// No DB2 connection on the thread: -1024; the server's attributes come from the fixture.
TEST_F(Db2Test, ConnectionAndAttributes)
{
    EXPECT_EQ(SetPackage("VYMCOLL").sqlcode, -1024);
    s_RDBConnCB* u = Connect('C', "UDB");
    s_RDBConnCB* m = Connect('2', "MVS");
    s_RDBConnAttr a{};
    ASSERT_EQ(rdb->RDBGetConnAttr(u, &a), 0);
    ASSERT_NE(a.pDBMSVerStr, nullptr);
    EXPECT_STREQ(a.pDBMSVerStr, "07.02.0000");
    EXPECT_EQ(a.DbmsIsBigEndian, 0);
    ASSERT_EQ(rdb->RDBGetConnAttr(m, &a), 0);
    EXPECT_STREQ(a.pDBMSVerStr, "06.01.0000");
    EXPECT_EQ(a.DbmsIsBigEndian, 1);
    // The thread's connection is the last one set; a freed one is no longer used.
    EXPECT_EQ(SetPackage("VYMCOLL").sqlcode, 0);
    ASSERT_EQ(rdb->RDBFreeConn(m), 0);
    EXPECT_EQ(SetPackage("VYMCOLL").sqlcode, -1024);
}

// DSQLDescribe on DB2 for MVS: the mirror's columns with ODBC type codes; 7620 when missing.
TEST_F(Db2Test, DescribeServesDb2ForMvs)
{
    s_RDBConnCB* m = Connect('2', "MVS");
    s_DSQLDescribe* d = nullptr;
    KQT_HRTN h = 0;
    std::string text = " select * from LOC.ABC.Orders";
    ASSERT_EQ(dsq->DSQLDescribe(env->EnvGetTLS(), m, text.c_str(), static_cast<int16_t>(text.size()), &d, &h), 0);
    ASSERT_EQ(d->NumCols, 4);
    std::vector<std::string> got;
    for (int i = 0; i < d->NumCols; ++i)
        got.push_back(std::string(d->Col[i].Name) + ":" + std::to_string(d->Col[i].SQLType) + ":" +
                      std::to_string(d->Col[i].Len));
    EXPECT_EQ(got, (std::vector<std::string>{"Id:4:4", "Code:1:8", "Note:12:40", "Parent:4:4"}));
    rdb->RDBFreeMem(h);
    text = " select * from LOC.ABC.Nope";
    EXPECT_EQ(dsq->DSQLDescribe(env->EnvGetTLS(), m, text.c_str(), static_cast<int16_t>(text.size()), &d, &h),
              RDB_NO_SUCH_OBJECT);
    s_RDBConnCB* u = Connect('C', "UDB");
    text = " select * from LOC.ABC.Orders";
    EXPECT_EQ(dsq->DSQLDescribe(env->EnvGetTLS(), u, text.c_str(), static_cast<int16_t>(text.size()), &d, &h),
              RDB_DBMS_ERROR);
}

// A fixture whose sections do not match their lists is refused whole, by name.
TEST_F(Db2Test, DamagedFixturesAreRefusedByName)
{
    struct Case {
        const char* sql;
        const char* why;
    } cases[] = {
        {"UPDATE db2_section SET sql = 'SELECT 1, 2, 3 FROM udb_tables WHERE tabschema = ?' WHERE package = 'VYMTEST' AND section = 1",
         "section 1: its SQL has 1 markers and 3 columns, the section 2 inputs and 3 outputs"},
        {"UPDATE db2_section SET sql = 'SELECT tabname, type FROM nowhere WHERE a = ?' WHERE package = 'VYMTEST' AND section = 2",
         "section 2: its SQL does not compile"},
        {"UPDATE db2_section SET sql = 'SELECT tabname, type FROM udb_tables WHERE tabschema = :x' WHERE package = 'VYMTEST' AND section = 2",
         "names parameter :x"},
        {"UPDATE db2_hostvar SET sqllen = 3 WHERE package = 'VYMTEST' AND section = 1 AND name = 'card'", "output 3 has a bad name, SQL type"},
        {"UPDATE db2_hostvar SET seq = 5 WHERE package = 'VYMTEST' AND section = 1 AND name = 'card'", "output 5 is out of order"},
        {"UPDATE db2_package SET contoken = 'SHORT'", "bad collection, name or consistency token"},
        {"UPDATE fixture SET value = 'O' WHERE key = 'family'", "is neither C (DB2 UDB) nor 2"},
        {"UPDATE db2_section SET call_type = 25 WHERE package = 'VYMTEST' AND section = 1", "bad number, call type or SQL"},
        {"UPDATE db2_section SET sql = 'DELETE FROM udb_tables WHERE tabschema = ? AND tabname = ? "
         "RETURNING type, colcount, card' WHERE package = 'VYMTEST' AND section = 1",
         "section 1: its SQL writes"},
    };
    for (const Case& k : cases) {
        std::string path = MakeMirror('C', "damaged.sqlite");
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, k.sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        std::string why;
        EXPECT_FALSE(vymdb2rt::CheckFixture(db, "damaged.sqlite", &why)) << k.sql;
        EXPECT_NE(why.find(k.why), std::string::npos) << why;
        sqlite3_close(db);
        std::remove(path.c_str());
    }
    // Served anyway: every call of a connection on it answers -1013, naming why in the log.
    std::string path = MakeMirror('C', "damaged.sqlite");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "UPDATE db2_hostvar SET sqllen = 0 WHERE section = 1 AND name = 'card'", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    AddAlias("BAD", 'C', 29, "Fixture=" + path);
    s_RDBConnCB* c = nullptr;
    ASSERT_EQ(rdb->RDBGethConn("BAD", &c), 0);
    ASSERT_EQ(rdb->RDBSetDB2Conn(c), 0);
    EXPECT_EQ(SetPackage("VYMCOLL").sqlcode, 0);
    HostVar cname(SQLRT_CSTR, 9), tname(SQLRT_CSTR, 19), type(SQLRT_CHAR, 1), colcount(SQLRT_SMALLINT, 2),
        card(SQLRT_INTEGER, 4);
    EXPECT_EQ(RunStmt(TestPid(), SQLRT_SELECT_INTO, 1, {&cname, &tname}, {&type, &colcount, &card}).sqlcode, -1013);
    EXPECT_EQ(Count("has a bad name, SQL type or length"), 1);
}

// A fixture is checked whole at each connection unless its bytes are those
// of one already checked: a copy under another name answers as the file,
// a file damaged after a good connection is refused at the next, and a
// file left with a journal beside it is read as it is.
TEST_F(Db2Test, AFixtureChangedBetweenConnectionsIsCheckedAgain)
{
    const std::string path = MakeMirror('C', "changing.sqlite"), copy = MakeMirror('C', "copy.sqlite");
    AddAlias("CHG", 'C', 29, "Fixture=" + path);
    AddAlias("CPY", 'C', 29, "Fixture=" + copy);
    HostVar cname(SQLRT_CSTR, 9), tname(SQLRT_CSTR, 19), type(SQLRT_CHAR, 1), colcount(SQLRT_SMALLINT, 2),
        card(SQLRT_INTEGER, 4);
    cname.Set("ABC");
    tname.Set("Orders");
    // A connection to `alias`: the singleton's code, and the column count it read.
    const auto run = [&](const char* alias) {
        s_RDBConnCB* c = nullptr;
        EXPECT_EQ(rdb->RDBGethConn(alias, &c), 0);
        EXPECT_EQ(rdb->RDBSetDB2Conn(c), 0);
        EXPECT_EQ(SetPackage("VYMCOLL").sqlcode, 0);
        const int32_t code = RunStmt(TestPid(), SQLRT_SELECT_INTO, 1, {&cname, &tname}, {&type, &colcount, &card}).sqlcode;
        EXPECT_EQ(rdb->RDBFreeConn(c), 0);
        return std::to_string(code) + " " + std::to_string(code == 0 ? colcount.Small() : -1);
    };
    const auto exec = [](const std::string& file, const char* sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    };
    EXPECT_EQ(run("CHG"), "0 4");
    EXPECT_EQ(run("CHG"), "0 4");
    EXPECT_EQ(run("CPY"), "0 4");
    // The data a section reads, changed: read anew.
    exec(path, "UPDATE udb_tables SET colcount = 9 WHERE tabname = 'Orders'");
    EXPECT_EQ(run("CHG"), "0 9");
    EXPECT_EQ(run("CPY"), "0 4");
    // Its definitions damaged: refused by name.
    exec(path, "UPDATE db2_hostvar SET sqllen = 0 WHERE section = 1 AND name = 'card'");
    EXPECT_EQ(run("CHG"), "-1013 -1");
    EXPECT_EQ(Count("has a bad name, SQL type or length"), 1);
    EXPECT_EQ(run("CPY"), "0 4");
    // The copy's definitions damaged in a write-ahead log beside it (a
    // writer still open): its own bytes are those checked, but it is read
    // through the log and refused.
    exec(copy, "PRAGMA journal_mode = WAL");
    EXPECT_EQ(run("CPY"), "0 4");
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(copy.c_str(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer,
                           "PRAGMA wal_autocheckpoint = 0;"
                           "UPDATE db2_hostvar SET sqllen = 0 WHERE section = 1 AND name = 'card'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(writer);
    EXPECT_EQ(run("CPY"), "-1013 -1");
    sqlite3_close(writer);
}

// Two threads, each with its own connection, run the program at once.
TEST_F(Db2Test, TwoThreadsTwoConnections)
{
    AddAlias("DB2FX", 'C', 29, "Fixture=" + MakeMirror('C'));
    auto work = [&](int* rows) {
        ENV_ThrdDesc* td = nullptr;
        ASSERT_EQ(env->EnvInitThrd(&td, 0), 0);
        s_RDBConnCB* c = nullptr;
        ASSERT_EQ(rdb->RDBGethConn("DB2FX", &c), 0);
        ASSERT_EQ(rdb->RDBSetDB2Conn(c), 0);
        HostVar cname(SQLRT_CSTR, 9), tname(SQLRT_CSTR, 19), type(SQLRT_CHAR, 1);
        cname.Set("ABC");
        for (int i = 0; i < 50; ++i) {
            EXPECT_EQ(SetPackage("VYMCOLL").sqlcode, 0);
            EXPECT_EQ(RunStmt(TestPid(), SQLRT_OPEN, 2, {&cname}, {}).sqlcode, 0);
            while (RunStmt(TestPid(), SQLRT_FETCH, 2, {}, {&tname, &type}).sqlcode == 0)
                ++*rows;
            EXPECT_EQ(SetPackage("NULLID").sqlcode, 0);
            EXPECT_EQ(rdb->RDBCommitConn(td, c), 0);   // closes the cursor left open
        }
        env->EnvTermThrd(td);
    };
    int a = 0, b = 0;
    std::thread t1(work, &a), t2(work, &b);
    t1.join();
    t2.join();
    EXPECT_EQ(a, 50 * 3);
    EXPECT_EQ(b, 50 * 3);
}

}  // namespace

namespace {

// vym fixture mirror --dbms db2udb|db2mvs, and an alias on the mirror that
// keeps the collection as its catalog procedure qualifier.
TEST_F(Db2Test, MirrorAndAliasThroughTheHostProgram)
{
    std::string src = home_ + "/cli-src.sqlite";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(src.c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, kDb2Schema, nullptr, nullptr, nullptr);
    sqlite3_close(db);
    for (const char* dbms : {"db2udb --release 7.20", "db2mvs --release 6.1"}) {
        std::string out = home_ + "/cli-" + std::string(dbms).substr(0, 6) + ".sqlite";
        CliRun r = RunVym(home_, std::string("fixture mirror --dbms ") + dbms + " --creator ABC --proc-qual VYMCOLL '" +
                                     src + "' '" + out + "'");
        ASSERT_EQ(r.Exit, 0) << r.Output;
        EXPECT_NE(r.Output.find("packages bound in VYMCOLL"), std::string::npos) << r.Output;
        r = RunVym(home_, std::string("alias add db2cli --dbms ") + dbms + " --fixture '" + out + "' --force");
        ASSERT_EQ(r.Exit, 0) << r.Output;
        DSS_DBAliasRec rec{};
        ASSERT_EQ(dss->DSSGetDBAlias("DB2CLI", &rec), 0);
        EXPECT_STREQ(rec.StoredProcQual, "VYMCOLL");
        // The creator is stored as CHAR(8).
        ASSERT_EQ(sqlite3_open(out.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* s = nullptr;
        std::string q = std::string("SELECT count(*) FROM ") +
                        (dbms[3] == 'u' ? "udb_tables WHERE tabschema" : "mvs_systables WHERE creator") +
                        " = 'ABC' AND length(" + (dbms[3] == 'u' ? "tabschema" : "creator") + ") = 8";
        ASSERT_EQ(sqlite3_prepare_v2(db, q.c_str(), -1, &s, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(s, 0), 3);
        sqlite3_finalize(s);
        sqlite3_close(db);
        r = RunVym(home_, std::string("alias add db2bad --dbms ") + dbms + " --fixture '" + out +
                              "' --proc-qual TOOLONGNAME");
        EXPECT_EQ(r.Exit, 1);
        EXPECT_NE(r.Output.find("is not 1 to 8 letters"), std::string::npos) << r.Output;
    }
    CliRun r = RunVym(home_, "fixture mirror --dbms db2udb --release 7.20 --proc-qual TOOLONGNAME '" + src + "' '" +
                                 home_ + "/x.sqlite'");
    EXPECT_EQ(r.Exit, 1);
    EXPECT_NE(r.Output.find("is not 1 to 8 letters"), std::string::npos) << r.Output;
}

}  // namespace
