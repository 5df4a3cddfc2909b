// test_db2prc - the DB2 UDB driver's routines over the mirror with
// tests/fixtures/db2udb/routines.sql and types.sql: specific functions and
// procedures chained with their attributes, parameter cursors keyed by
// specific name, results and casts, a table function's result columns, a
// parameter of a distinct type, ForBit, modes; scripted rows for the edges
// (an unknown source type, rows past the counts, a cast row without a cast
// list, a negative result count).
#include "db2drv.h"
#include "vymtest.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using V = vymdb2rt::Value;

class Db2Prc : public Db2Tbl {
protected:
    void SetUp() override
    {
        Db2Tbl::SetUp();
        types = Db2RoutineTypes();
        anchor = std::make_unique<CSS_DescBlk>();
        anchor->pDTablesDbms[DBMSDLLVER_DB2UDB_0720] = types.data();
        ASSERT_EQ(mem->MemEHeapOpen(&anchor->hRECCache, 4096, 0), 0);
        ASSERT_EQ(env->EnvSetCompDB(0, KQT_COMP_CSS, anchor.get()), 0);
        RunScript("types.sql");
        RunScript("routines.sql");
    }
    void TearDown() override
    {
        env->EnvSetCompDB(0, KQT_COMP_CSS, nullptr);
        mem->MemEHeapClose(anchor->hRECCache);
        Db2Tbl::TearDown();
    }
    std::vector<s_CSSInt_DBMS_DataType> types;
    std::unique_ptr<CSS_DescBlk> anchor;
};

TEST_F(Db2Prc, OverloadsChainedWithTheirParametersResultsAndCasts)
{
    s_CSS_ProcRec r;
    ASSERT_EQ(Routine('F', "AddOne", &r), 0) << Edata().Token1;
    EXPECT_EQ(r.DB2Cnt, 3);
    EXPECT_STREQ(r.Owner, "ABC");   // the creator the routine is cached under, unpadded
    EXPECT_STREQ(r.Name, "AddOne");
    EXPECT_EQ(Statements(68), 3);   // a count per specific function
    EXPECT_EQ(Statements(69), 6 + 5 + 5);   // per function OPEN, its rows, the end, CLOSE
    auto* f = static_cast<const s_Db2UDB_Fun*>(r.pDB2Fun);
    // In the order of the specific names: ADDONE_DEC, ADDONE_MONEY, SQL0201...
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(f->pSpecTxt, "ADDONE_DEC");
    EXPECT_EQ(int{f->SpecTxt}, 1);
    EXPECT_EQ(f->Mode, 'E');
    EXPECT_EQ(f->Type, 'S');
    EXPECT_EQ(std::string(f->ExtSrcName, f->ExtSrcLen), "addlib!addone_dec");
    EXPECT_EQ(f->Rel.DB272.Language, 'C');
    EXPECT_EQ(f->Rel.DB272.ParmStyle, 'D');
    EXPECT_EQ(int{f->Rel.DB272.Determin}, 0);
    EXPECT_EQ(int{f->Rel.DB272.Fenced}, 1);
    EXPECT_EQ(int{f->Rel.DB272.ExtAct}, 1);
    EXPECT_EQ(f->Rel.DB272.ResultCols, 3);
    EXPECT_EQ(Names(f->pFunParm), "d:DECIMAL");
    EXPECT_EQ(f->pFunParm->Type, 1);
    EXPECT_EQ(f->pFunParm->Parms[0].Length, 9);
    EXPECT_EQ(f->pFunParm->Parms[0].Scale, 2);
    EXPECT_EQ(f->pFunParm->Parms[0].ParmMode, ' ');
    ASSERT_NE(f->pFunRets, nullptr);
    EXPECT_EQ(f->pFunRets->Type, 2);
    EXPECT_EQ(f->pFunRets->ParmCnt, 1);
    EXPECT_STREQ(f->pFunRets->Parms[0].pDType, "INTEGER");   // the 'C' row
    ASSERT_NE(f->pFunCast, nullptr);
    EXPECT_EQ(f->pFunCast->Type, 3);
    EXPECT_STREQ(f->pFunCast->Parms[0].pDType, "DECIMAL");   // the 'R' row

    const s_Db2UDB_Fun* money = f->pNext;
    ASSERT_NE(money, nullptr);
    EXPECT_EQ(money->Mode, 'S');
    EXPECT_EQ(int{money->SrcBltIn}, 1);
    EXPECT_EQ(money->pSrcSpecTxt, nullptr);
    EXPECT_EQ(money->ExtSrcLen, 0);
    // A parameter of a distinct type: its names, its source type's kind.
    const s_Parm_Set& m = money->pFunParm->Parms[0];
    EXPECT_STREQ(m.pDSchema, "FIN");
    EXPECT_STREQ(m.pDType, "MONEY");
    EXPECT_EQ(m.DBMSType, 3);
    EXPECT_EQ(m.RDBClass, 6);
    EXPECT_EQ(m.Length, 9);
    EXPECT_EQ(m.Scale, 2);
    EXPECT_EQ(money->pFunCast, nullptr);

    const s_Db2UDB_Fun* sql = money->pNext;
    ASSERT_NE(sql, nullptr);
    EXPECT_EQ(int{sql->SpecTxt}, 0);   // "SQL..."
    EXPECT_EQ(sql->Mode, 'Q');
    EXPECT_EQ(sql->Rel.DB272.Language, 'S');
    EXPECT_EQ(sql->Rel.DB272.SQLAccess, 'C');
    EXPECT_EQ(sql->pNext, nullptr);
}

TEST_F(Db2Prc, FunctionShapes)
{
    s_CSS_ProcRec r;
    ASSERT_EQ(Routine('F', "Split", &r), 0) << Edata().Token1;
    auto* f = static_cast<const s_Db2UDB_Fun*>(r.pDB2Fun);
    EXPECT_EQ(f->Type, 'T');
    EXPECT_EQ(f->pFunRets->Type, 4);
    EXPECT_EQ(f->pFunRets->ParmCnt, 5);
    EXPECT_EQ(Names(f->pFunRets), "w1:VARCHAR w2:VARCHAR w3:VARCHAR w4:VARCHAR n:INTEGER");
    EXPECT_EQ(f->pFunCast, nullptr);
    const s_IntDb2UDB72_Fun& a = f->Rel.DB272;
    EXPECT_EQ(a.Language, 'J');
    EXPECT_EQ(a.ParmStyle, 'G');
    EXPECT_EQ(a.Cardinality, 100);
    EXPECT_EQ(int{a.ScrPad} + int{a.FinCall} + int{a.DBInfo}, 3);
    EXPECT_EQ(int{a.Fenced} + int{a.NullCall} + int{a.Parallel} + int{a.ExtAct}, 0);
    EXPECT_EQ(int{a.Determin}, 1);

    ASSERT_EQ(Routine('F', "Concat", &r), 0);
    f = static_cast<const s_Db2UDB_Fun*>(r.pDB2Fun);
    EXPECT_EQ(f->Rel.DB272.Language, 'D');   // OLEDB
    EXPECT_EQ(f->Rel.DB272.ParmStyle, 'G');
    ASSERT_EQ(f->pFunParm->ParmCnt, 2);
    EXPECT_EQ(f->pFunParm->Parms[0].ForBit, 'N');   // INTEGER: no character class
    EXPECT_EQ(f->pFunParm->Parms[1].ForBit, 'Y');   // VARCHAR, code page 0
    EXPECT_EQ(f->pFunParm->Parms[1].AsLoc, 'Y');
    EXPECT_EQ(f->pFunRets->Parms[0].ForBit, 'N');   // VARCHAR, code page 1208

    ASSERT_EQ(Routine('F', "Pi", &r), 0);   // no parameters: the result still read
    f = static_cast<const s_Db2UDB_Fun*>(r.pDB2Fun);
    EXPECT_EQ(f->pFunParm, nullptr);
    EXPECT_STREQ(f->pFunRets->Parms[0].pDType, "DOUBLE");
    EXPECT_STREQ(f->pSrcCid, "MATH    ");
    EXPECT_STREQ(f->pSrcSpecTxt, "PI_DOUBLE");
    EXPECT_EQ(int{f->SrcSpecTxt}, 1);
}

TEST_F(Db2Prc, ProceduresWithTheirModes)
{
    s_CSS_ProcRec r;
    ASSERT_EQ(Routine('P', "Restock", &r), 0) << Edata().Token1;
    auto* p = static_cast<const s_Db2UDB_Prc*>(r.pDB2Proc);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(r.DB2Cnt, 1);
    EXPECT_EQ(p->Language, 'S');
    EXPECT_EQ(p->ParmStyle, 'D');
    EXPECT_EQ(p->SQLAccess, 'M');
    EXPECT_EQ(p->ResultSet, 1);
    EXPECT_EQ(int{p->Determin}, 1);
    EXPECT_EQ(int{p->Rel.DB272.NullCall}, 1);
    EXPECT_EQ(Names(p->pPrcParm), "item:INTEGER qty:SMALLINT");
    EXPECT_EQ(p->pPrcParm->Type, 5);
    EXPECT_EQ(p->pPrcParm->Parms[0].ParmMode, 'I');
    EXPECT_EQ(p->pPrcParm->Parms[1].ParmMode, 'B');
    EXPECT_EQ(p->pPrcParm->Parms[0].AsLoc, 'N');

    ASSERT_EQ(Routine('P', "Audit", &r), 0);
    p = static_cast<const s_Db2UDB_Prc*>(r.pDB2Proc);
    EXPECT_EQ(p->Language, 'B');   // COBOL
    EXPECT_EQ(p->ParmStyle, 'N');
    EXPECT_EQ(int{p->ProgMain}, 1);
    EXPECT_EQ(int{p->Rel.DB272.DBInfo}, 1);
    EXPECT_EQ(std::string(p->ExtSrcName, p->ExtSrcLen), "auditlib!audit");
    EXPECT_EQ(p->pPrcParm->Parms[0].ParmMode, 'O');
    EXPECT_EQ(p->pPrcParm->Parms[0].ForBit, 'Y');   // CHAR, code page 0
}

TEST_F(Db2Prc, MissingRoutinesPackagesAndOtherRequests)
{
    s_CSS_ProcRec r;
    EXPECT_EQ(Routine('F', "Nope", &r), DB2_NOT_FOUND);
    EXPECT_STREQ(Edata().Token1, "Cid=ABC,Tbl=Nope");
    EXPECT_EQ(Routine('P', "AddOne", &r), DB2_NOT_FOUND);
    vymdb2rt::Reset();
    ENV_ThrdDesc* td = env->EnvGetTLS();
    td->Edata.ExtCode = 1234;
    EXPECT_EQ(Routine('O', "AddOne", &r), DB2_NOT_FOUND);   // no packages: nothing run or recorded
    EXPECT_EQ(Edata().ExtCode, 1234);
    EXPECT_TRUE(vymdb2rt::Log().empty());
    EXPECT_EQ(Routine('F', "AddOne", &r, 'X'), 0);   // neither a definition nor a text
    EXPECT_TRUE(vymdb2rt::Log().empty());
}

// 6.10 keeps no routine texts: a text request runs nothing and answers 0,
// the request's text fields as they were; its definitions are still read,
// and another subtype is 7071 without a statement. 7.20 reads the text.
TEST_F(Db2Prc, SixTenTextRequestsRunNothing)
{
    struct Case {
        uint8_t ver;
        char sub, req;
        const char* name;
        int16_t rc;
        bool statements;
    } cases[] = {
        {DBMSDLLVER_DB2UDB_0720, 'P', 'T', "Restock", 0, true},
        {DBMSDLLVER_DB2UDB_0610, 'P', 'T', "Restock", 0, false},
        {DBMSDLLVER_DB2UDB_0610, 'F', 'T', "AddOne", 0, false},
        {DBMSDLLVER_DB2UDB_0610, 'P', 'B', "Restock", 0, true},
        {DBMSDLLVER_DB2UDB_0610, 'X', 'B', "Restock", DB2_NOT_FOUND, false},
        {DBMSDLLVER_DB2UDB_0610, 'X', 'T', "Restock", DB2_NOT_FOUND, false},
    };
    anchor->pDTablesDbms[DBMSDLLVER_DB2UDB_0610] = types.data();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ver) + " " + c.sub + c.req);
        const Db2BoundRelease bound(c.ver);
        vymdb2rt::Reset();
        s_CSS_ProcRec r{};
        r.ReqType = c.req;
        r.SubType = c.sub;
        r.TextPLen = 40;   // the cached length the request was sized by
        std::snprintf(r.Owner, sizeof r.Owner, "ABC");
        std::snprintf(r.Name, sizeof r.Name, "%s", c.name);
        EXPECT_EQ(Db2GPrc(conn, &r), c.rc) << Edata().Token1;
        EXPECT_EQ(!vymdb2rt::Log().empty(), c.statements);
        if (c.req == 'T' && !c.statements) {
            EXPECT_EQ(r.pTextP, nullptr);
            EXPECT_EQ(r.TextPLen, 40);
            EXPECT_EQ(r.pTextB, nullptr);
        }
        if (r.pTextP)
            mem->MemFree(r.pTextP, static_cast<uint32_t>(r.TextPLen), 0);
    }
}

TEST_F(Db2Prc, RowsNeverWrittenOutsideTheirLists)
{
    // One parameter counted, a result count below it (negative), a cast row
    // without a cast list and more parameter rows than counted.
    using R = vymprocs::Row;
    const auto row = [](const char* kind, const char* type) {
        return R{V{std::string(kind)}, V{int64_t{1}}, V{std::string("SYSIBM")}, V{std::string(type)}, V{int64_t{4}},
                 V{int64_t{0}}, V{int64_t{1208}}, V{std::string("p")}, V{std::string("N")}, V{}};
    };
    vymdb2rt::Script("RU0R2530", 68, {}, {{V{int64_t{0}}}});
    vymdb2rt::Script("RU0R2530", 69, {},
                     {row("P", "INTEGER"), row("P", "INTEGER"), row("R", "DECIMAL"), row("C", "INTEGER"),
                      row("P", "CHAR")});
    s_CSS_ProcRec r;
    ASSERT_EQ(Routine('F', "Concat", &r), 0) << Edata().Token1;
    auto* f = static_cast<const s_Db2UDB_Fun*>(r.pDB2Fun);
    EXPECT_EQ(f->pFunParm->ParmCnt, 2);   // the room its count gave
    EXPECT_EQ(f->pFunCast, nullptr);
    EXPECT_STREQ(f->pFunRets->Parms[0].pDType, "INTEGER");
    // A table function whose count says no result rows: room for one.
    vymdb2rt::Script("RU0R2530", 69, {}, {row("R", "INTEGER"), row("R", "INTEGER")});
    ASSERT_EQ(Routine('F', "Split", &r), 0);
    f = static_cast<const s_Db2UDB_Fun*>(r.pDB2Fun);
    EXPECT_EQ(f->pFunRets->ParmCnt, 1);
}

// Counted result and cast rows that never came: the entries kept for them
// are not handed out without a type or names.
TEST_F(Db2Prc, AResultOrCastRowMissingLeavesItsListEmpty)
{
    using R = vymprocs::Row;
    const auto row = [](const char* kind, const char* type) {
        return R{V{std::string(kind)}, V{int64_t{1}}, V{std::string("SYSIBM")}, V{std::string(type)}, V{int64_t{4}},
                 V{int64_t{0}}, V{int64_t{1208}}, V{std::string("p")}, V{std::string("N")}, V{}};
    };
    struct Case {
        int64_t count;                  // parameter and result rows counted
        std::vector<R> rows;
        int16_t rets, cast;             // the counts handed out; -1 no list
    } cases[] = {
        {4, {row("P", "INTEGER"), row("P", "VARCHAR")}, 0, 0},
        {4, {row("P", "INTEGER"), row("C", "INTEGER")}, 1, 0},
        {4, {row("R", "DECIMAL"), row("P", "INTEGER")}, 0, 1},
        {3, {row("P", "INTEGER")}, 0, -1},
        {3, {row("C", "VARCHAR"), row("P", "INTEGER"), row("P", "VARCHAR")}, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        vymdb2rt::Reset();
        vymdb2rt::Script("RU0R2530", 68, {}, {{V{c.count}}});
        vymdb2rt::Script("RU0R2530", 69, {}, c.rows);
        s_CSS_ProcRec r;
        ASSERT_EQ(Routine('F', "Concat", &r), 0) << Edata().Token1;
        auto* f = static_cast<const s_Db2UDB_Fun*>(r.pDB2Fun);
        ASSERT_NE(f->pFunRets, nullptr);
        EXPECT_EQ(f->pFunRets->ParmCnt, c.rets);
        for (int i = 0; i < f->pFunRets->ParmCnt; ++i)
            EXPECT_NE(f->pFunRets->Parms[i].pDType, nullptr);
        if (c.cast < 0) {
            EXPECT_EQ(f->pFunCast, nullptr);
            continue;
        }
        ASSERT_NE(f->pFunCast, nullptr);
        EXPECT_EQ(f->pFunCast->ParmCnt, c.cast);
        for (int i = 0; i < f->pFunCast->ParmCnt; ++i)
            EXPECT_NE(f->pFunCast->Parms[i].pDType, nullptr);
    }
}

TEST_F(Db2Prc, AnUnknownSourceTypeIsADbmsError)
{
    RunSql("DELETE FROM udb_datatypes WHERE typename = 'MONEY'");
    s_CSS_ProcRec r;
    EXPECT_EQ(Routine('F', "AddOne", &r), DB2_DBMS_ERROR);
}

// Texts: the receiver frees each block whole with its size.
struct Texts {
    std::string text, pred;
    int32_t textSize = 0, predSize = 0, body = 0;
};

class Db2PrcText : public Db2Prc {
protected:
    int16_t Text(char sub, const char* name, Texts* t)
    {
        s_CSS_ProcRec r;
        const int16_t rc = Routine(sub, name, &r, 'T');
        *t = Texts{};
        t->textSize = r.TextPLen;
        if (r.pTextP) {
            t->text = r.pTextP;
            mem->MemFree(r.pTextP, static_cast<uint32_t>(r.TextPLen), 0);
        }
        if (sub == 'P')
            t->body = r.TextBLen;
        else {
            t->predSize = r.TextBLen;
            if (r.pTextB) {
                t->pred = r.pTextB;
                mem->MemFree(r.pTextB, static_cast<uint32_t>(r.TextBLen), 0);
            }
        }
        return rc;
    }
};

TEST_F(Db2PrcText, TextsSizedByTheirLengths)
{
    RunSql("UPDATE udb_routines SET text = 'CALL X(1);' WHERE specificname = 'RESTOCK'");
    Texts t;
    ASSERT_EQ(Text('P', "Restock", &t), 0) << Edata().Token1;   // the first specific routine of the name
    EXPECT_EQ(t.text, "CALL X(1);");
    EXPECT_EQ(t.textSize, 15);   // 10 bytes in 15
    EXPECT_EQ(t.body, 80);
    ASSERT_EQ(Text('P', "AUDIT1", &t), 0);   // by its specific name; no text
    EXPECT_EQ(t.textSize, 0);
    EXPECT_EQ(t.body, 0);

    ASSERT_EQ(Text('F', "SQL020101120000100", &t), 0);
    EXPECT_EQ(t.text, "CREATE FUNCTION AddOne (n INTEGER) RETURNS INTEGER RETURN n + 1");
    EXPECT_EQ(t.textSize, static_cast<int32_t>(t.text.size()) + 5);
    EXPECT_EQ(t.predSize, 0);   // no predicate
    EXPECT_EQ(t.pred, "");
    ASSERT_EQ(Text('F', "ADDONE_DEC", &t), 0);
    EXPECT_EQ(t.textSize, 0);   // a null text, a predicate
    EXPECT_EQ(t.pred, "WHEN OF (d) = 1 FILTER USING TESTFILTER(d)");
    EXPECT_EQ(t.predSize, static_cast<int32_t>(t.pred.size()) + 1);

    EXPECT_EQ(Text('F', "Nope", &t), DB2_DBMS_ERROR);   // gone from the catalog
}

TEST_F(Db2PrcText, ATextGrownSinceItsLengthWasReadIsCutToItsStorage)
{
    vymdb2rt::Script("RU0R2530", 83, {}, {{V{int64_t{3}}}});
    Texts t;
    ASSERT_EQ(Text('P', "Restock", &t), 0);
    EXPECT_EQ(t.textSize, 8);
    EXPECT_EQ(t.text, "CREATE ");   // what the 8 bytes hold besides the terminator
    // The predicate sized from what its pieces hold, not the lengths read.
    vymdb2rt::Script("RU0R2530", 87, {}, {{V{std::string("OF")}, V{int64_t{1}}, V{int64_t{1}}, V{int64_t{7}}}});
    vymdb2rt::Script("RU0R2530", 88, {}, {{V{std::string("LONGER FILTER")}}});
    vymdb2rt::Script("RU0R2530", 89, {}, {{V{std::string("(x) = 2")}}});
    ASSERT_EQ(Text('F', "ADDONE_DEC", &t), 0);
    EXPECT_EQ(t.pred, "WHEN OF (x) = 2 FILTER USING LONGER FILTER");
    EXPECT_EQ(t.predSize, static_cast<int32_t>(t.pred.size()) + 1);
    // A failing piece hands nothing over.
    vymdb2rt::InjectFault({"RU0R2530", 89, SQLRT_SELECT_INTO, 1, -911, "40001"});
    EXPECT_EQ(Text('F', "SQL020101120000100", &t), DB2_DBMS_ERROR);
    EXPECT_EQ(t.textSize, 0);
}

// A length no text can reach (a damaged catalog): storage for what its CLOB
// can bring, not the 2 GB claimed.
TEST_F(Db2PrcText, ALengthPastTheClobSizesTheStorageByTheClob)
{
    RunSql("UPDATE udb_routines SET text = 'CALL X(1);' WHERE specificname = 'RESTOCK'");
    vymdb2rt::Script("RU0R2530", 83, {}, {{V{int64_t{2000000000}}}});
    Texts t;
    ASSERT_EQ(Text('P', "Restock", &t), 0) << Edata().Token1;
    EXPECT_EQ(t.text, "CALL X(1);");
    EXPECT_EQ(t.textSize, 1048576 + 5);
}

// The data definition members over the chains read above, their texts
// through a catalog services stand-in that records what it is asked.
std::vector<std::string> g_asked;
int16_t g_failAt = -1;

int16_t AcquireStub(void* obj, int16_t type, char** t1, char** t2, int32_t* l1, int32_t* l2)
{
    const char* specific = type == CSS_OTYPE_PROCEDURE ? static_cast<s_CSSIntPrc*>(obj)->pName
                                                   : static_cast<s_CSSIntFun*>(obj)->pName;
    g_asked.push_back(specific);
    if (static_cast<int16_t>(g_asked.size()) == g_failAt) {
        ENV_ThrdDesc* td = envgfloc()->EnvGetTLS();
        td->Edata.ExtCode = 7500;
        return 7500;
    }
    const std::string text = std::string("TEXT OF ") + specific;
    const auto block = [](const std::string& s, int32_t size) {
        auto* b = static_cast<char*>(memgfloc()->MemAlloc(static_cast<uint32_t>(size), 0));
        std::memcpy(b, s.c_str(), s.size() + 1);
        return b;
    };
    *l1 = static_cast<int32_t>(text.size() + 5);
    *t1 = block(text, *l1);
    if (l2)
        *l2 = type == CSS_OTYPE_PROCEDURE ? 7 : 0;
    if (t2 && type == CSS_OTYPE_FUNCTION && std::strcmp(specific, "ADDONE_DEC") == 0) {
        *l2 = 12;
        *t2 = block("WHEN OF (d)", 12);
    }
    return 0;
}

class Db2PrcDdl : public Db2Prc {
protected:
    void SetUp() override
    {
        Db2Prc::SetUp();
        fake.pCSSAcquireText = &AcquireStub;
        saved = EnvBind.pCompVec[KQT_COMP_CSS];
        EnvBind.pCompVec[KQT_COMP_CSS] = &fake;
        ASSERT_EQ(mem->MemHeapOpen(&tb.hDDLHeap, 4096, 0), 0);
        td = env->EnvGetTLS();
        savedTb = td->pCssTb;
        td->pCssTb = &tb;
        g_asked.clear();
        g_failAt = -1;
    }
    void TearDown() override
    {
        td->pCssTb = savedTb;
        mem->MemHeapClose(tb.hDDLHeap);
        EnvBind.pCompVec[KQT_COMP_CSS] = saved;
        Db2Prc::TearDown();
    }
    CSS_PubFunc fake{};
    void* saved = nullptr;
    CSS_ThrdBlk tb{};
    ENV_ThrdDesc* td = nullptr;
    void* savedTb = nullptr;
    s_CSS_IntCID abc{};
};

TEST_F(Db2PrcDdl, ProceduresAskForTheTextsOfSqlOnesOnly)
{
    s_CSS_ProcRec r;
    ASSERT_EQ(Routine('P', "Restock", &r), 0);
    abc.pCIDName = "ABC";
    s_CSSIntPrc prc{};
    prc.pCid = &abc;
    prc.pName = "Restock";
    prc.pDB2Proc = r.pDB2Proc;
    prc.DB2Cnt = r.DB2Cnt;
    s_CSSDDL_Procedure obj{};
    ASSERT_EQ(Db2DdlPRC(&prc, &obj, 0), 0) << Edata().Token1;
    auto* d = reinterpret_cast<s_Db2UDB72_Prc*>(obj.DbmsData.Area);
    EXPECT_EQ(d->SetCnt, 1);
    ASSERT_NE(d->pPrcSet, nullptr);
    const s_CSSDDL_DB2Proc& e = *d->pPrcSet;
    EXPECT_EQ(g_asked, std::vector<std::string>{"RESTOCK"});
    EXPECT_STREQ(e.Rel.DB272.pText, "TEXT OF RESTOCK");
    EXPECT_EQ(e.Rel.DB272.TextLen, 15u);
    EXPECT_EQ(e.Rel.DB272.BodyOffset, 7u);
    EXPECT_EQ(e.Rel.DB272.SQLAccess, 'M');
    ASSERT_NE(e.pPrcParm, nullptr);
    EXPECT_EQ(e.pPrcParm->ParmCnt, 2);
    EXPECT_STREQ(e.pPrcParm->Parms[1].Parm.pPName, "qty");
    EXPECT_EQ(e.pPrcParm->Parms[1].Parm.ParmMode, 'B');

    g_asked.clear();
    ASSERT_EQ(Routine('P', "Audit", &r), 0);   // COBOL: nothing asked
    prc.pDB2Proc = r.pDB2Proc;
    obj = s_CSSDDL_Procedure{};
    ASSERT_EQ(Db2DdlPRC(&prc, &obj, 0), 0);
    EXPECT_TRUE(g_asked.empty());
    d = reinterpret_cast<s_Db2UDB72_Prc*>(obj.DbmsData.Area);
    EXPECT_EQ(d->pPrcSet->Rel.DB272.pText, nullptr);
    EXPECT_EQ(d->pPrcSet->Rel.DB272.TextLen, 0u);
    EXPECT_EQ(std::string(d->pPrcSet->ExtSrcName, d->pPrcSet->ExtSrcLen), "auditlib!audit");
}

TEST_F(Db2PrcDdl, FunctionsAskOncePerOverloadAndAFailureIs7080)
{
    s_CSS_ProcRec r;
    ASSERT_EQ(Routine('F', "AddOne", &r), 0);
    abc.pCIDName = "ABC";
    s_CSSIntFun fun{};
    fun.pCid = &abc;
    fun.pName = "AddOne";
    fun.pDB2Func = r.pDB2Fun;
    fun.DB2Cnt = r.DB2Cnt;
    s_CSSDDL_Function obj{};
    ASSERT_EQ(Db2DdlFUN(&fun, &obj, 0), 0) << Edata().Token1;
    EXPECT_EQ(g_asked, (std::vector<std::string>{"ADDONE_DEC", "ADDONE_MONEY", "SQL020101120000100"}));
    auto* d = reinterpret_cast<s_Db2UDB72_Fun*>(obj.DbmsData.Area);
    EXPECT_EQ(d->SetCnt, 3);
    const s_CSSDDL_DB2Func* e = d->pFunSet;
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->Rel.DB272.pPredText, "WHEN OF (d)");
    EXPECT_EQ(e->Rel.DB272.PredTextLen, 11u);
    EXPECT_EQ(int{e->Rel.DB272.NoSql}, 1);
    ASSERT_NE(e->pFunCast, nullptr);
    EXPECT_STREQ(e->pFunCast->Parms[0].Parm.pDType, "DECIMAL");
    ASSERT_NE(e->pNext, nullptr);
    ASSERT_NE(e->pNext->pNext, nullptr);
    EXPECT_STREQ(e->pNext->pNext->Rel.DB272.pText, "TEXT OF SQL020101120000100");
    EXPECT_EQ(e->pNext->pNext->Rel.DB272.pPredText, nullptr);

    // The second text request fails: 7080 naming the object, the code that
    // was there moved down a level, the first element kept.
    g_asked.clear();
    g_failAt = 2;
    obj = s_CSSDDL_Function{};
    EXPECT_EQ(Db2DdlFUN(&fun, &obj, 0), CSSERR_CREDDLERR);
    EXPECT_EQ(Edata().ExtCode, CSSERR_CREDDLERR);
    EXPECT_STREQ(Edata().Token1, "FunDDLObj");
    EXPECT_EQ(Edata().AuxCode, 7500);
    d = reinterpret_cast<s_Db2UDB72_Fun*>(obj.DbmsData.Area);
    ASSERT_NE(d->pFunSet, nullptr);
    EXPECT_NE(d->pFunSet->pNext, nullptr);
}

// 6.10's data definitions by hand-built chains: two procedure versions in
// cache order, SetCnt 2, a version without parameters without a list, no
// SQL access, null call or DB info, and no text asked even for an SQL
// procedure; a function's NoSql from the fourth cached bit into the seventh
// of the data definition, no SQL access and no text; 7.20 for contrast.
TEST_F(Db2PrcDdl, SixTenRoutineDataWithoutTexts)
{
    abc.pCIDName = "ABC";
    s_CSSINT_CallParm parms{};
    parms.ParmCnt = 1;
    parms.Type = 5;
    parms.Parms[0].pPName = "qty";
    parms.Parms[0].pDType = "INTEGER";
    parms.Parms[0].ParmMode = 'I';
    s_Db2UDB_Prc v1{}, v2{};
    v1.pNext = &v2;
    v1.pSpecTxt = "RESTOCK";
    v1.pPrcParm = &parms;
    v2.pSpecTxt = "RESTOCK2";
    for (s_Db2UDB_Prc* v : {&v1, &v2}) {
        v->Language = 'S';
        v->SQLAccess = 'M';
        v->Rel.DB272.NullCall = v->Rel.DB272.DBInfo = 1;
    }
    s_CSSIntPrc prc{};
    prc.pCid = &abc;
    prc.pName = "Restock";
    prc.pDB2Proc = &v1;
    prc.DB2Cnt = 2;

    s_Db2UDB_Fun f{};
    f.pSpecTxt = "ADDONE_DEC";
    f.Rel.DB261.NoSql = 1;
    f.Rel.DB261.Parallel = 1;
    f.Rel.DB261.Language = 'C';
    f.Rel.DB261.Cardinality = 7;
    s_CSSIntFun fun{};
    fun.pCid = &abc;
    fun.pName = "AddOne";
    fun.pDB2Func = &f;
    fun.DB2Cnt = 1;

    {
        const Db2BoundRelease bound(DBMSDLLVER_DB2UDB_0610);
        s_CSSDDL_Procedure obj{};
        ASSERT_EQ(Db2DdlPRC(&prc, &obj, 0), 0) << Edata().Token1;
        const auto* d = reinterpret_cast<const s_Db2UDB72_Prc*>(obj.DbmsData.Area);
        EXPECT_EQ(d->SetCnt, 2);
        const s_CSSDDL_DB2Proc* e = d->pPrcSet;
        ASSERT_NE(e, nullptr);
        ASSERT_NE(e->pNext, nullptr);
        EXPECT_EQ(e->pNext->pNext, nullptr);
        EXPECT_STREQ(e->pSpecTxt, "RESTOCK");
        EXPECT_STREQ(e->pNext->pSpecTxt, "RESTOCK2");
        ASSERT_NE(e->pPrcParm, nullptr);
        EXPECT_STREQ(e->pPrcParm->Parms[0].Parm.pPName, "qty");
        EXPECT_EQ(e->pNext->pPrcParm, nullptr);
        for (const s_CSSDDL_DB2Proc* x = e; x; x = x->pNext) {
            EXPECT_EQ(x->Language, 'S');
            EXPECT_EQ(x->Rel.DB272.SQLAccess, '\0');
            EXPECT_EQ(int{x->Rel.DB272.NullCall}, 0);
            EXPECT_EQ(int{x->Rel.DB272.DBInfo}, 0);
            EXPECT_EQ(x->Rel.DB272.pText, nullptr);
            EXPECT_EQ(x->Rel.DB272.TextLen, 0u);
        }

        s_CSSDDL_Function fobj{};
        ASSERT_EQ(Db2DdlFUN(&fun, &fobj, 0), 0) << Edata().Token1;
        const auto* fd = reinterpret_cast<const s_Db2UDB72_Fun*>(fobj.DbmsData.Area);
        EXPECT_EQ(fd->SetCnt, 1);
        ASSERT_NE(fd->pFunSet, nullptr);
        const s_DDLDb2UDB72_Fun& b = fd->pFunSet->Rel.DB272;
        EXPECT_EQ(int{b.NoSql}, 1);
        EXPECT_EQ(int{b.Parallel}, 1);
        EXPECT_EQ(int{b.ExtAct}, 0);   // the bit the cached NoSql sits on in 7.20's order
        EXPECT_EQ(int{b.FinCall}, 0);
        EXPECT_EQ(b.Language, 'C');
        EXPECT_EQ(b.Cardinality, 7);
        EXPECT_EQ(b.SQLAccess, '\0');
        EXPECT_EQ(b.pText, nullptr);
        EXPECT_EQ(b.pPredText, nullptr);
        EXPECT_TRUE(g_asked.empty());
    }

    // 7.20: the same chains ask for their texts and keep the SQL access.
    s_CSSDDL_Procedure obj{};
    ASSERT_EQ(Db2DdlPRC(&prc, &obj, 0), 0) << Edata().Token1;
    const s_CSSDDL_DB2Proc* e = reinterpret_cast<const s_Db2UDB72_Prc*>(obj.DbmsData.Area)->pPrcSet;
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Rel.DB272.SQLAccess, 'M');
    EXPECT_EQ(int{e->Rel.DB272.NullCall}, 1);
    EXPECT_STREQ(e->Rel.DB272.pText, "TEXT OF RESTOCK");
    EXPECT_EQ(g_asked, (std::vector<std::string>{"RESTOCK", "RESTOCK2"}));
}

}  // namespace
