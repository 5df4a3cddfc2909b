// test_db2rels - the DB2 UDB driver's families over releases 7.20, 7.10 and
// 6.10 on one source schema: each release bound with its own package and
// statements (RU0R2530, RX0C2429, RX0C2329) over a mirror of its release,
// no call unlike its section in the stand-in's log; what sets the releases
// apart as one table; 7.10's one identity statement whatever the server's
// version; 6.10's columns without identity data and its dependency letter
// without an indicator.
#include "cssdep.h"
#include "db2drv.h"
#include "vymtest.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using V = vymdb2rt::Value;

// The test schema with an AUTOINCREMENT key, a column check and a generated column.
const std::string kSchema = std::string(kDb2Schema) +
                            "CREATE TABLE Seqs (Id INTEGER PRIMARY KEY AUTOINCREMENT,"
                            " Qty INTEGER DEFAULT 0 CHECK (Qty >= 0), Twice INTEGER GENERATED ALWAYS AS (Qty * 2));";

const char* PackageOf(uint8_t rel)
{
    return rel == DBMSDLLVER_DB2UDB_0710 ? "RX0C2429" : rel == DBMSDLLVER_DB2UDB_0610 ? "RX0C2329" : "RU0R2530";
}

class Db2Rels : public Db2Tbl, public ::testing::WithParamInterface<uint8_t> {
protected:
    void SetUp() override
    {
        Db2Tbl::SetUp();
        rel = GetParam();
        ::Db2Bind(&vec, *Db2ReleaseOf(rel), true);
        types = Db2RoutineTypes();
        anchor = std::make_unique<CSS_DescBlk>();
        anchor->pDTablesDbms[rel] = types.data();
        ASSERT_EQ(env->EnvSetCompDB(0, KQT_COMP_CSS, anchor.get()), 0);
        ASSERT_NO_FATAL_FAILURE(ConnectToMirrorOf("DB2R", kSchema.c_str(), rel));
    }
    void TearDown() override
    {
        ::Db2Bind(&vec, Db2Releases[0], true);   // the program's other suites run 7.20
        env->EnvSetCompDB(0, KQT_COMP_CSS, nullptr);
        Db2Tbl::TearDown();
    }
    // A script of tests/fixtures/db2udb on this release's mirror.
    void RunScriptHere(const char* file)
    {
        std::ifstream in(std::string(VYM_DB2UDB_FIXTURE_DIR) + "/" + file);
        std::stringstream sql;
        sql << in.rdbuf();
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((home_ + "/DB2R.sqlite").c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql.str().c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << file;
        sqlite3_close(db);
    }
    // Every call of the log ran a section of the release's own package as
    // bound: no -804 (a call unlike its section), -805, -818 or -1013.
    void ExpectCallsMatchTheirSections()
    {
        int calls = 0;
        for (const vymdb2rt::LogEntry& e : vymdb2rt::Log()) {
            if (e.section == 0)
                continue;
            ++calls;
            EXPECT_EQ(e.package, PackageOf(rel)) << e.section;
            EXPECT_GE(e.sqlcode, 0) << "section " << e.section << ": " << e.detail;
        }
        EXPECT_GT(calls, 0);
    }
    std::set<int> Sections() const
    {
        std::set<int> out;
        for (const vymdb2rt::LogEntry& e : vymdb2rt::Log())
            out.insert(e.section);
        return out;
    }
    int16_t Cols(const char* table, CSS_ColRec* r)
    {
        CacheTable(&tbl, table, 'T');
        *r = CSS_ColRec{};
        r->pTbl = &tbl;
        r->hColHeap = heap;
        return Db2GCol(conn, r);
    }
    int16_t Depends(s_CSS_SrvRec* r)
    {
        *r = s_CSS_SrvRec{};
        r->SrvId = CSS_SRV_DEPENDENCIES;
        r->SrvReq.SrvAcqDep.pDepOwner = "ABC";
        r->SrvReq.SrvAcqDep.hMemHeap = heap;
        return Db2ESrv(conn, r);
    }
    uint8_t rel = 0;
    CSS_DBMSFvec vec{};
    std::vector<s_CSSInt_DBMS_DataType> types;
    std::unique_ptr<CSS_DescBlk> anchor;
    s_CSS_IntTbl tbl{};
};

TEST_P(Db2Rels, TablesAndTheTableListCarryTheRelease)
{
    CSS_TblRec t;
    ASSERT_EQ(GetTable("Orders", &t), 0) << Edata().Token1;
    EXPECT_EQ(t.Type, 'T');
    EXPECT_EQ(t.CntCols, 4);
    EXPECT_EQ(t.TblAux.DBMSRel, rel);
    CSS_TLCtlRec l;
    ASSERT_EQ(List("ABC", "%", 2, &l), 0) << Edata().Token1;
    std::set<std::string> names;
    for (const s_CSSTblList* e = l.pTblList; e; e = e->pNext)
        names.insert(e->TblName);
    EXPECT_EQ(names, (std::set<std::string>{"BigOrders", "Lines", "Orders", "Seqs"}));
    ExpectCallsMatchTheirSections();
}

TEST_P(Db2Rels, ColumnsWithIdentityAndGenerationWhereTheReleaseHasThem)
{
    CSS_ColRec r;
    ASSERT_EQ(Cols("Seqs", &r), 0) << Edata().Token1;
    std::vector<CSS_ColEle*> e;
    for (CSS_ColEle* p = r.pCols; p; p = p->pNext)
        e.push_back(p);
    ASSERT_EQ(e.size(), 3u);
    const bool has = rel != DBMSDLLVER_DB2UDB_0610;
    EXPECT_EQ(e[0]->Identity, has);
    EXPECT_EQ(e[0]->AutoUpdate, has);
    EXPECT_STREQ(Db2Col(e[0])->StartVal, has ? "1" : "");
    EXPECT_STREQ(Db2Col(e[0])->MaxVal, has ? "2147483647" : "");
    if (!has) {
        EXPECT_EQ(e[0]->NullMode, 'N');   // AUTOINCREMENT a plain NOT NULL column
    }
    EXPECT_FALSE(e[1]->Computed);
    EXPECT_EQ(e[2]->Computed, has);
    EXPECT_EQ(Db2Col(e[2])->Generated, has ? 'A' : '\0');
    // 6.10 runs no identity statement; 7.10 its one, 7.20 the one for its
    // version ("07.02.0000": not 8).
    const std::set<int> sections = Sections();
    EXPECT_EQ(sections, rel == DBMSDLLVER_DB2UDB_0720   ? (std::set<int>{0, 7, 9})
                        : rel == DBMSDLLVER_DB2UDB_0710 ? (std::set<int>{0, 7, 8})
                                                        : (std::set<int>{0, 7}));
    ExpectCallsMatchTheirSections();
}

TEST_P(Db2Rels, KeysIndexesAndRelationships)
{
    CSS_PKRec k{};
    tbl = s_CSS_IntTbl{};
    tbl.pCID = &cid;
    tbl.pTblName = "Lines";
    k.pTbl = &tbl;
    ASSERT_EQ(Db2GPKd(conn, &k), 0) << Edata().Token1;
    ASSERT_EQ(k.NumCols, 2);
    EXPECT_STREQ(k.ColName[0], "OrderId");
    EXPECT_STREQ(k.ColName[1], "LineNo");

    CSS_IdxRec x{};
    tbl.pTblName = "Orders";
    x.pTbl = &tbl;
    x.hIdxHeap = heap;
    ASSERT_EQ(Db2GIdx(conn, &x), 0) << Edata().Token1;
    EXPECT_EQ(x.NumIdx, 2);   // Code's UNIQUE and the index DB2 holds for the rowid key

    CSS_RLCtlRec l{};
    l.hListHeap = heap;
    l.SelMode = 6;   // exact creator, any table and relationship
    std::snprintf(l.CidName, sizeof l.CidName, "ABC");
    std::snprintf(l.TblName, sizeof l.TblName, "%%");
    std::snprintf(l.RelName, sizeof l.RelName, "%%");
    ASSERT_EQ(Db2RLst(conn, &l), 0) << Edata().Token1;
    EXPECT_EQ(l.NumRecs, 2);   // Lines to Orders, Orders to itself
    ExpectCallsMatchTheirSections();
}

TEST_P(Db2Rels, ChecksMarkAGenerationExpressionWhereTheReleaseHasOne)
{
    auto arr = std::make_unique<uint8_t[]>(sizeof(s_CSS_IntColArray) + 2 * sizeof(s_CSSIntCol));
    auto* cols = new (arr.get()) s_CSS_IntColArray{};
    cols->NumCols = 3;
    s_CSS_IntAuxCol aux[3]{};
    const char* names[] = {"Id", "Qty", "Twice"};
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(mem->MemSinkString(names[i], &cols->Col[i].pColName), 0);
        cols->Col[i].pAuxData = &aux[i];
    }
    tbl = s_CSS_IntTbl{};
    tbl.pCID = &cid;
    tbl.pTblName = "Seqs";
    tbl.CntCols = 3;
    tbl.pCols = cols;
    CSS_CheckRec r{};
    r.pTbl = &tbl;
    r.hChkHeap = heap;
    ASSERT_EQ(Db2GChk(conn, &r), 0) << Edata().Token1;
    int virt = 0;
    for (const CSS_CheckSet* e = r.pChk; e; e = e->pNext)
        virt += e->VirtExp;
    // 7.20 and 7.10: Qty's check and Twice's expression; 6.10 has no generated column.
    EXPECT_EQ(r.NumChk, rel == DBMSDLLVER_DB2UDB_0610 ? 1 : 2);
    EXPECT_EQ(virt, rel == DBMSDLLVER_DB2UDB_0610 ? 0 : 1);
    ExpectCallsMatchTheirSections();
}

TEST_P(Db2Rels, AliasesDependenciesTriggersAndTheNameSpace)
{
    s_CSS_SrvRec d;
    ASSERT_EQ(Depends(&d), 0) << Edata().Token1;
    EXPECT_EQ(d.SrvReq.SrvAcqDep.RecCnt, 5);   // the view on its table, four triggers on theirs

    RunScriptHere("aliases.sql");
    s_CSS_SynRec s{};
    s.SubType = 'A';
    std::snprintf(s.Owner, sizeof s.Owner, "ABC");
    std::snprintf(s.Name, sizeof s.Name, "OrdAlias");
    ASSERT_EQ(Db2GSyn(conn, &s), 0) << Edata().Token1;
    EXPECT_STREQ(s.RefName, "Orders");
    EXPECT_EQ(s.RefType, 1);

    s_CSS_TrigRec t{};
    tbl = s_CSS_IntTbl{};
    tbl.pCID = &cid;
    tbl.pTblName = "Orders";
    t.pTbl = &tbl;
    t.hTrgHeap = heap;
    t.ReqType = 'B';
    ASSERT_EQ(Db2GTri(conn, &t), 0) << Edata().Token1;
    EXPECT_EQ(t.NumRec, 2);

    CSS_CNS_CtlRec n{};
    char conflictName[CSS_NAME_LEN]{}, conflictCid[CSS_NAME_LEN]{};
    n.pCreatorID = "ABC";
    n.pObjectName = "Orders";
    n.pObjectQualifier = "";
    n.pQualifierCreator = "ABC";
    n.pConflictCreator = conflictCid;
    n.pConflictObjectName = conflictName;
    n.ucObjectType = 1;
    EXPECT_EQ(Db2CNSp(conn, &n), 0);
    EXPECT_EQ(n.ucObjectTypeFound, 1);
    ExpectCallsMatchTheirSections();
}

// The aliases of tests/fixtures/db2udb/aliases.sql, one of them on a target
// not in the catalog, whose kind letter is null: 7.20 and 7.10 leave its
// row out, 6.10's letter without an indicator fails the request.
TEST_P(Db2Rels, DependenciesWithADanglingAlias)
{
    RunScriptHere("aliases.sql");
    s_CSS_SrvRec d;
    if (rel == DBMSDLLVER_DB2UDB_0610) {
        EXPECT_EQ(Depends(&d), DB2_DBMS_ERROR);
        EXPECT_EQ(ThreadBlock()->db.DB2CS.SQLCASqlcode, -305);
        return;
    }
    ASSERT_EQ(Depends(&d), 0) << Edata().Token1;
    EXPECT_EQ(d.SrvReq.SrvAcqDep.RecCnt, 8);
    ExpectCallsMatchTheirSections();
}

// Routines of tests/fixtures/db2udb/routines.sql: 6.10's procedures carry
// no SQL access, null call or DBINFO; before 7.20 a function parameter of a
// distinct type is typed by its own name (no lookup of its source type).
TEST_P(Db2Rels, RoutinesByRelease)
{
    ASSERT_EQ(mem->MemEHeapOpen(&anchor->hRECCache, 4096, 0), 0);
    RunScriptHere("types.sql");
    RunScriptHere("routines.sql");
    const auto get = [&](char sub, const char* name, s_CSS_ProcRec* r) {
        *r = s_CSS_ProcRec{};
        r->ReqType = 'B';
        r->SubType = sub;
        std::snprintf(r->Owner, sizeof r->Owner, "ABC");
        std::snprintf(r->Name, sizeof r->Name, "%s", name);
        return Db2GPrc(conn, r);
    };
    const bool options = rel != DBMSDLLVER_DB2UDB_0610;
    s_CSS_ProcRec r;
    ASSERT_EQ(get('P', "Restock", &r), 0) << Edata().Token1;
    auto* p = static_cast<const s_Db2UDB_Prc*>(r.pDB2Proc);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->SQLAccess, options ? 'M' : '\0');
    EXPECT_EQ(int{p->Rel.DB272.NullCall}, options ? 1 : 0);
    EXPECT_EQ(p->Language, 'S');   // the options a release reads all have
    EXPECT_EQ(int{p->Determin}, 1);
    ASSERT_EQ(get('P', "Audit", &r), 0) << Edata().Token1;
    p = static_cast<const s_Db2UDB_Prc*>(r.pDB2Proc);
    EXPECT_EQ(int{p->Rel.DB272.DBInfo}, options ? 1 : 0);
    EXPECT_EQ(int{p->ProgMain}, 1);

    ASSERT_EQ(get('F', "AddOne", &r), 0) << Edata().Token1;
    EXPECT_EQ(r.DB2Cnt, 3);
    const s_Db2UDB_Fun* money = static_cast<const s_Db2UDB_Fun*>(r.pDB2Fun)->pNext;
    ASSERT_NE(money, nullptr);
    EXPECT_STREQ(money->pSpecTxt, "ADDONE_MONEY");
    ASSERT_GE(money->pFunParm->ParmCnt, 1);
    EXPECT_EQ(money->pFunParm->Parms[0].RDBClass, rel == DBMSDLLVER_DB2UDB_0720 ? 6 : 99);
    for (const s_Db2UDB_Fun* f = static_cast<const s_Db2UDB_Fun*>(r.pDB2Fun); f; f = f->pNext)
        for (int i = 0; f->pFunParm && i < f->pFunParm->ParmCnt; ++i)
            EXPECT_EQ(f->pFunParm->Parms[i].pXGrpName, nullptr);
    ExpectCallsMatchTheirSections();
    mem->MemEHeapClose(anchor->hRECCache);
}

// A function's data definition from the release's own read: NO SQL as
// 7.20 gives it (from the SQL access 'N') and as 6.10 does (its cached NoSql
// bit), 6.10 without SQL access and without asking for a text.
int g_textAsks = 0;
int16_t NoTextYet(void*, int16_t, char**, char**, int32_t*, int32_t*)
{
    ++g_textAsks;
    return 0;
}

TEST_P(Db2Rels, FunctionDataDefinitionByRelease)
{
    ASSERT_EQ(mem->MemEHeapOpen(&anchor->hRECCache, 4096, 0), 0);
    RunScriptHere("types.sql");
    RunScriptHere("routines.sql");
    s_CSS_ProcRec r{};
    r.ReqType = 'B';
    r.SubType = 'F';
    std::snprintf(r.Owner, sizeof r.Owner, "ABC");
    std::snprintf(r.Name, sizeof r.Name, "AddOne");
    ASSERT_EQ(Db2GPrc(conn, &r), 0) << Edata().Token1;
    CSS_PubFunc fake{};
    fake.pCSSAcquireText = &NoTextYet;
    void* saved = EnvBind.pCompVec[KQT_COMP_CSS];
    EnvBind.pCompVec[KQT_COMP_CSS] = &fake;
    ENV_ThrdDesc* td = env->EnvGetTLS();
    CSS_ThrdBlk tb{};
    tb.hDDLHeap = heap;
    void* was = td->pCssTb;
    td->pCssTb = &tb;
    g_textAsks = 0;
    s_CSS_IntCID abc{};
    abc.pCIDName = "ABC";
    s_CSSIntFun fun{};
    fun.pCid = &abc;
    fun.pName = "AddOne";
    fun.pDB2Func = r.pDB2Fun;
    fun.DB2Cnt = r.DB2Cnt;
    s_CSSDDL_Function obj{};
    const int16_t rc = Db2DdlFUN(&fun, &obj, 0);
    td->pCssTb = was;
    EnvBind.pCompVec[KQT_COMP_CSS] = saved;
    ASSERT_EQ(rc, 0) << Edata().Token1;
    const s_CSSDDL_DB2Func* e = reinterpret_cast<const s_Db2UDB72_Fun*>(obj.DbmsData.Area)->pFunSet;
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->pSpecTxt, "ADDONE_DEC");
    EXPECT_EQ(int{e->Rel.DB272.NoSql}, 1);
    EXPECT_EQ(int{e->Rel.DB272.ExtAct}, 1);   // EXTERNAL ACTION, in every release
    EXPECT_EQ(e->Rel.DB272.SQLAccess, rel == DBMSDLLVER_DB2UDB_0610 ? '\0' : 'N');
    EXPECT_EQ(g_textAsks, rel == DBMSDLLVER_DB2UDB_0610 ? 0 : 3);
    mem->MemEHeapClose(anchor->hRECCache);
}

INSTANTIATE_TEST_SUITE_P(Releases, Db2Rels,
                         ::testing::Values(DBMSDLLVER_DB2UDB_0720, DBMSDLLVER_DB2UDB_0710, DBMSDLLVER_DB2UDB_0610),
                         [](const ::testing::TestParamInfo<uint8_t>& i) { return "Rel" + std::to_string(i.param); });

// What sets the releases apart, request by request: the section run (0:
// none), and the answer of a request the release's package has no
// statements for.
TEST_P(Db2Rels, RequestsByRelease)
{
    struct Case {
        const char* what;
        uint8_t rel;
        int section;   // the section the request runs; 0 none
        int16_t rc;
    } cases[] = {
        {"sequence query of the name space", DBMSDLLVER_DB2UDB_0720, 60, 0},
        {"sequence query of the name space", DBMSDLLVER_DB2UDB_0710, 0, 0},
        {"sequence query of the name space", DBMSDLLVER_DB2UDB_0610, 0, 0},
        {"sequence", DBMSDLLVER_DB2UDB_0710, 0, CSSERR_INFO_UNAVAIL},
        {"sequence", DBMSDLLVER_DB2UDB_0610, 0, CSSERR_INFO_UNAVAIL},
        {"procedure text", DBMSDLLVER_DB2UDB_0720, 83, DB2_DBMS_ERROR},   // none: the routine is cached
        {"procedure text", DBMSDLLVER_DB2UDB_0710, 80, DB2_DBMS_ERROR},
        {"procedure text", DBMSDLLVER_DB2UDB_0610, 0, CSSERR_INFO_UNAVAIL},
        {"dependencies", DBMSDLLVER_DB2UDB_0720, 61, 0},
        {"dependencies", DBMSDLLVER_DB2UDB_0710, 59, 0},
        {"dependencies", DBMSDLLVER_DB2UDB_0610, 58, 0},
    };
    for (const Case& c : cases) {
        if (c.rel != rel)
            continue;
        SCOPED_TRACE(c.what);
        vymdb2rt::Reset();
        int16_t rc = 0;
        const std::string what = c.what;
        if (what == "sequence query of the name space") {
            s_CSS_CNS_Rec q{};
            q.p[0] = "ABC";
            q.p[1] = "Seq";
            q.input = 11;
            rc = Db2ESql(conn, reinterpret_cast<uint8_t*>(&q), DB2_RQ_CNSP);
            EXPECT_EQ(q.output, 0);
        } else if (what == "sequence") {
            CSS_SeqRec q{};
            rc = Db2ESql(conn, reinterpret_cast<uint8_t*>(&q), DB2_RQ_GSEQ);
            EXPECT_STREQ(Edata().Token1, (std::string(Db2ReleaseOf(rel)->Prefix) + "ESql Type=34").c_str());
        } else if (what == "procedure text") {
            s_CSS_ProcRec p{};
            std::snprintf(p.Owner, sizeof p.Owner, "ABC");
            std::snprintf(p.Name, sizeof p.Name, "Nothing");
            p.SubType = 'P';
            p.ReqType = 'T';
            rc = Db2ESql(conn, reinterpret_cast<uint8_t*>(&p), DB2_RQ_PTXT);
        } else {
            s_CSS_SrvRec d;
            rc = Depends(&d);
        }
        EXPECT_EQ(rc, c.rc) << Edata().Token1;
        std::set<int> run = Sections();
        run.erase(0);
        EXPECT_EQ(run, c.section ? std::set<int>{c.section} : std::set<int>{});
    }
}

// 7.10 reads a column's identity attributes with its one statement whatever
// the server's version text; 7.20 chooses by it.
TEST_P(Db2Rels, IdentityStatementByVersionText)
{
    if (rel == DBMSDLLVER_DB2UDB_0610)
        GTEST_SKIP() << "6.10 has no identity statement";
    for (const char* version : {"08.01.0000", "07.01.0000"}) {
        SCOPED_TRACE(version);
        ASSERT_NE(conn->pAttr, nullptr);
        const char* was = conn->pAttr->pDBMSVerStr;
        conn->pAttr->pDBMSVerStr = version;
        vymdb2rt::Reset();
        CSS_ColRec r;
        const int16_t rc = Cols("Seqs", &r);
        conn->pAttr->pDBMSVerStr = was;
        ASSERT_EQ(rc, 0) << Edata().Token1;
        EXPECT_TRUE(r.pCols->Identity);
        EXPECT_STREQ(Db2Col(r.pCols)->StartVal, "1");
        const bool v8 = version[1] == '8';
        const int identity = rel == DBMSDLLVER_DB2UDB_0720 && !v8 ? 9 : 8;
        EXPECT_EQ(Sections(), (std::set<int>{0, 7, identity}));
    }
}

// 6.10 reads the dependency letter without an indicator: a null letter is
// the runtime's -305, a DB2 error (7500), not a row left out as in 7.20.
TEST_P(Db2Rels, NullDependencyLetter)
{
    const int section = rel == DBMSDLLVER_DB2UDB_0610 ? 58 : rel == DBMSDLLVER_DB2UDB_0710 ? 59 : 61;
    const auto row = [](V letter) {
        return vymprocs::Row{V{std::string("ABC     ")}, V{std::string("Gone")}, letter, V{std::string("ABC     ")},
                             V{std::string("Dangling")}, V{std::string("A")}};
    };
    vymdb2rt::Script(PackageOf(rel), section, {}, {row(V{std::string("T")}), row(V{})});
    s_CSS_SrvRec d;
    if (rel == DBMSDLLVER_DB2UDB_0610) {
        EXPECT_EQ(Depends(&d), DB2_DBMS_ERROR);
        EXPECT_EQ(ThreadBlock()->db.DB2CS.SQLCASqlcode, -305);
        EXPECT_STREQ(ThreadBlock()->dberr.FuncName, "CSSDB22V0610ESql");
    } else {
        EXPECT_EQ(Depends(&d), 0) << Edata().Token1;
        EXPECT_EQ(d.SrvReq.SrvAcqDep.RecCnt, 1);
    }
}

}  // namespace
