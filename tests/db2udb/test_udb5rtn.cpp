// test_udb5rtn - DB2 UDB 5.20 and 5.00 (one suite over both releases): the
// name space check as a table over the object types, the dependencies of a
// schema, a table's triggers and a trigger's text, the specific functions
// and procedures of a name, the routine list, the routine forms of 6.10.
// The rows come from scripts on the 5.x sections, so that the letters and
// shapes the mirror cannot hold are read too; no call may disagree with its
// section in the package.
#include "db2drv.h"
#include "cssdep.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using V = vymdb2rt::Value;

V S(const std::string& s) { return V{s}; }
V N(int64_t n) { return V{n}; }
const V kNull{};

class Udb5Rtn : public Db2Udb5 {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Db2Udb5::SetUp());
        types = Db2RoutineTypes();
        anchor = std::make_unique<CSS_DescBlk>();
        anchor->pDTablesDbms[Release()] = types.data();
        ASSERT_EQ(mem->MemEHeapOpen(&anchor->hRECCache, 4096, 0), 0);
        ASSERT_EQ(env->EnvSetCompDB(0, KQT_COMP_CSS, anchor.get()), 0);
        dba.pName = const_cast<char*>("UDB5");
        tbl.pDBAlias = &dba;
        tbl.pCID = &cid;
        tbl.pTblName = "Orders";
    }
    void TearDown() override
    {
        ExpectNoMismatch();
        env->EnvSetCompDB(0, KQT_COMP_CSS, nullptr);
        if (anchor)
            mem->MemEHeapClose(anchor->hRECCache);
        Db2Udb5::TearDown();
    }
    // Rows for inputs no call sends: the section then answers nothing.
    void NoRows(int section) { Script(section, {"\x01"}, {{}}); }
    std::vector<s_CSSInt_DBMS_DataType> types;
    std::unique_ptr<CSS_DescBlk> anchor;
    s_CSS_IntDBAlias dba{};
    s_CSS_IntTbl tbl{};
};

INSTANTIATE_TEST_SUITE_P(Udb5, Udb5Rtn, DB2_UDB5_RELEASES);

// ---- the name space check -----------------------------------------------------------
TEST_P(Udb5Rtn, NameSpaceByType)
{
    const std::string cid9(9, 'C'), name19(19, 'N');
    struct Case {
        uint8_t type;
        const char* cid;
        const char* name;
        const char* qual;
        int section;        // scripted with `letter` (kinds 1, 10) or a count of 1; 0: none scripted
        const char* letter; // null: the section answers nothing
        int16_t rc;
        int found;
        bool ran;
    } cases[] = {
        {1, "ABC", "V1", "", 41, "V", 0, 2, true},
        {2, "ABC", "S1", "", 41, "S", 0, 1, true},
        {13, "ABC", "A1", "", 41, "A", 0, 13, true},
        {1, "ABC", "H1", "", 41, "H", 7023, 0, true},   // a hierarchy table: no type of ours
        {13, "ABC", "Nope", "", 41, nullptr, 7021, 0, true},
        {1, cid9.c_str(), "T1", "", 0, nullptr, 7021, 0, false},
        {2, "ABC", name19.c_str(), "", 0, nullptr, 7021, 0, false},
        {6, "ABC", "MONEY", "", 42, "1", 0, 6, true},
        {6, "ABC", name19.c_str(), "", 0, nullptr, 7021, 0, false},
        {7, "ABC", "Orders", "CK1", 52, "K", 0, 7, true},
        {9, "ABC", "Orders", "PK1", 52, "P", 0, 9, true},
        {10, "ABC", "Orders", "FK1", 52, "F", 0, 10, true},
        {11, "ABC", "Orders", "UQ1", 52, "U", 0, 11, true},
        {7, "ABC", "Orders", name19.c_str(), 0, nullptr, 7021, 0, false},
        {18, "", "TS1", "", 49, "1", 0, 18, true},
        {23, "", "BP1", "", 43, "1", 0, 23, true},
        {24, "", "NG1", "", 44, nullptr, 7021, 0, true},
        {24, "", name19.c_str(), "", 0, nullptr, 7021, 0, false},
        {16, "ABC", name19.c_str(), "", 0, nullptr, 7021, 0, false},   // 7.20 allows 128
        {3, "ABC", "Seq", "", 0, nullptr, 7023, 0, false},
        {14, "ABC", "Syn", "", 0, nullptr, 7023, 0, false},
        {17, "ABC", "Pkg", "", 0, nullptr, 7023, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.cid + "." + c.name);
        vymdb2rt::Reset();
        if (c.section && c.letter) {
            const bool count = std::isdigit(static_cast<unsigned char>(c.letter[0]));
            Script(c.section, {}, {{count ? N(std::atoi(c.letter)) : S(c.letter)}});
        } else if (c.section) {
            NoRows(c.section);
        }
        CSS_CNS_CtlRec r;
        EXPECT_EQ(Check(c.type, c.cid, c.name, c.qual, nullptr, &r), c.rc) << Edata().Token1;
        EXPECT_EQ(r.ucObjectTypeFound, c.found);
        if (c.ran)
            EXPECT_EQ(Statements(c.section), 1);
        else
            EXPECT_TRUE(vymdb2rt::Log().empty());
    }
}

TEST_P(Udb5Rtn, NameSpaceTablesOfIndexesAndTriggers)
{
    // The index's table schema loses the blanks the catalog pads it with.
    Script(51, {}, {{S("T1"), S("A       ")}});
    CSS_CNS_CtlRec r;
    ASSERT_EQ(Check(8, "", "", "IX1", "A", &r), 0) << Edata().Token1;
    EXPECT_EQ(r.ucObjectTypeFound, 8);
    EXPECT_EQ(r.ucRefEntity, 1);
    EXPECT_STREQ(conflictCid, "A");
    EXPECT_STREQ(conflictName, "T1");
    EXPECT_NE(Inputs(51).find("IX1"), std::string::npos) << Inputs(51);
    // Before insert for each row 44, after update for each statement 82.
    struct Case {
        const char* event;
        const char* time;
        const char* gran;
        int flags;
    } cases[] = {{"I", "B", "R", 44}, {"U", "A", "S", 82}, {"D", "A", "R", 49}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        vymdb2rt::Reset();
        Script(50, {}, {{S("T1"), S("ABC     "), S(c.event), S(c.time), S(c.gran)}});
        ASSERT_EQ(Check(12, "", "", "TR1", "ABC", &r), 0) << Edata().Token1;
        EXPECT_EQ(r.ucObjectTypeFound, 12);
        EXPECT_EQ(r.ucFlags, c.flags);
        EXPECT_STREQ(conflictCid, "ABC");
    }
    // Names over the 5.20 limits: 7021 without a statement, the reference set.
    vymdb2rt::Reset();
    EXPECT_EQ(Check(12, "", "", "TR1", "ABCDEFGHI", &r), 7021);
    EXPECT_EQ(r.ucRefEntity, 1);
    EXPECT_TRUE(vymdb2rt::Log().empty());
}

TEST_P(Udb5Rtn, NameSpaceSignatures)
{
    const std::string intChar("\x18\0\x3c\0", 4), intCharBig("\0\x18\0\x3c", 4);
    struct Case {
        uint8_t type;
        const char* count;
        const char* list;   // null: no list given (the creator in its place)
        int section;
        int16_t rc;
    } cases[] = {
        {15, "2", "INTEGER, CHARACTER", 45, 0},
        {15, "1", "INT", 0, -1},
        {15, "91", "INTEGER", 0, 7021},
        {15, "-1", "INTEGER", 0, 7021},
        {15, "", nullptr, 46, 0},
        {16, "3", "INTEGER, CHARACTER, DATE", 47, 0},   // the signature built, only the count sent
        {16, "", nullptr, 48, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.count) + "|" + (c.list ? c.list : "-"));
        vymdb2rt::Reset();
        if (c.section == 45)
            Script(45, {"ABC", "F", "2", intChar}, {{N(1)}});
        else if (c.section)
            Script(c.section, {}, {{N(1)}});
        CSS_CNS_CtlRec r;
        EXPECT_EQ(Check(c.type, "ABC", "F", c.count, c.list, &r), c.rc) << Edata().Token1;
        EXPECT_EQ(r.ucObjectTypeFound, c.rc ? 0 : c.type);
        for (int s : {45, 46, 47, 48})
            EXPECT_EQ(Statements(s), s == c.section ? 1 : 0) << s;
    }
    // BIGINT: 5.00's signature types do not have it.
    vymdb2rt::Reset();
    Script(45, {}, {{N(1)}});
    CSS_CNS_CtlRec r;
    EXPECT_EQ(Check(15, "ABC", "F", "1", "BIGINT", &r), Is0500() ? -1 : 0);
    EXPECT_EQ(Statements(45), Is0500() ? 0 : 1);
    EXPECT_EQ(Inputs(45).empty(), Is0500());
    (void)intCharBig;
}

// ---- group 23: dependencies ----------------------------------------------------------------
vymdb2rt::Row DepRow(const char* t1, const char* t2)
{
    return {S("S       "), S("V1"), S(t1), S("S       "), S("T"), S(t2)};
}

TEST_P(Udb5Rtn, DependencyLetters)
{
    struct Case {
        const char* t1;
        const char* t2;
        int req, ref, mode;
    } cases[] = {
        {"V", "T", CSS_DEP_VIEW, 0, 11},   // a table depended on keeps RefType 0, as 5.20 answers
        {"T", "A", CSS_DEP_TABLE, CSS_DEP_ALIAS, 98},
        {"T", "R", CSS_DEP_TABLE, CSS_DEP_TRIGGER, 98},
        {"T", "K", CSS_DEP_TABLE, CSS_DEP_TRIGGER, 13},
        {"T", "V", CSS_DEP_TABLE, CSS_DEP_VIEW, 11},
        {"T", "X", CSS_DEP_TABLE, 0, 99},
        {"A", "T", CSS_DEP_ALIAS, 0, 13},
        {"F", "F", CSS_DEP_FUNCINST, CSS_DEP_FUNCINST, 14},
        {"N", "F", CSS_DEP_FUNCTION, CSS_DEP_FUNCINST, 13},
        {"P", "P", 0, 0, 99},   // no procedures in 5.20's dependencies
        {"Z", "T", 0, 0, 99},   // not left out
    };
    std::vector<vymdb2rt::Row> rows;
    for (const Case& c : cases)
        rows.push_back(DepRow(c.t1, c.t2));
    Script(53, {}, rows);
    s_CSS_SrvRec srv{};
    srv.SrvId = CSS_SRV_DEPENDENCIES;
    srv.SrvReq.SrvAcqDep.pDepOwner = "S";
    srv.SrvReq.SrvAcqDep.hMemHeap = heap;
    ASSERT_EQ(Db2ESrv(conn, &srv), 0) << Edata().Token1;
    EXPECT_EQ(srv.SrvReq.SrvAcqDep.RecCnt, static_cast<int32_t>(std::size(cases)));
    const s_CSS_DepEnt* e = srv.SrvReq.SrvAcqDep.p1stRec;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.t1) + c.t2);
        ASSERT_NE(e, nullptr);
        EXPECT_STREQ(e->ReqCIDName, "S");
        EXPECT_STREQ(e->ReqName, "V1");
        EXPECT_STREQ(e->RefCIDName, "S");
        EXPECT_STREQ(e->RefName, "T");
        EXPECT_EQ(e->ReqType, c.req);
        EXPECT_EQ(e->RefType, c.ref);
        EXPECT_EQ(e->DepMode, c.mode);
        e = e->pNext;
    }
    EXPECT_EQ(e, nullptr);
    const std::string in = Inputs(53);
    size_t n = 0;
    for (size_t at = in.find("'S'"); at != std::string::npos; at = in.find("'S'", at + 1))
        ++n;
    EXPECT_EQ(n, 9u) << in;   // the schema in each of the nine parts
}

TEST_P(Udb5Rtn, DependenciesNoneOrTooLong)
{
    NoRows(53);
    s_CSS_SrvRec srv{};
    srv.SrvId = CSS_SRV_DEPENDENCIES;
    srv.SrvReq.SrvAcqDep.pDepOwner = "S";
    srv.SrvReq.SrvAcqDep.hMemHeap = heap;
    srv.SrvReq.SrvAcqDep.RecCnt = 5;
    EXPECT_EQ(Db2ESrv(conn, &srv), DB2_NOT_FOUND);
    EXPECT_EQ(srv.SrvReq.SrvAcqDep.RecCnt, 0);
    EXPECT_EQ(srv.SrvReq.SrvAcqDep.p1stRec, nullptr);
    // A schema longer than 5.20's: nothing sent, not found.
    vymdb2rt::Reset();
    srv.SrvReq.SrvAcqDep.pDepOwner = "ABCDEFGHI";
    EXPECT_EQ(Db2ESrv(conn, &srv), DB2_NOT_FOUND);
    EXPECT_EQ(Statements(53), 0);
    // A failing fetch: the DB2 error, RecCnt not written.
    vymdb2rt::Reset();
    Script(53, {}, {DepRow("V", "T"), DepRow("V", "T")});
    vymdb2rt::InjectFault({Package(), 53, SQLRT_FETCH, 2});
    srv.SrvReq.SrvAcqDep = s_SrvAcqDep{};
    srv.SrvReq.SrvAcqDep.pDepOwner = "S";
    srv.SrvReq.SrvAcqDep.hMemHeap = heap;
    EXPECT_EQ(Db2ESrv(conn, &srv), DB2_DBMS_ERROR);
    EXPECT_EQ(srv.SrvReq.SrvAcqDep.RecCnt, 0);
    EXPECT_NE(srv.SrvReq.SrvAcqDep.p1stRec, nullptr);   // what was chained stays
}

// ---- groups 24 and 25: triggers ------------------------------------------------------------
vymdb2rt::Row TriRow(const char* name, const char* time, const char* event, const char* gran, const char* valid,
                     int64_t len)
{
    return {S("ABC     "), S(name), S(time), S(event), S(gran), S(valid), N(len)};
}

TEST_P(Udb5Rtn, TriggersOfATable)
{
    Script(54, {}, {TriRow("T1", "A", "I", "R", "Y", 120), TriRow("T2", "B", "U", "S", "N", 0),
                    TriRow("T3", "A", "D", "R", "Y", 7)});
    s_CSS_TrigRec r{};
    r.pTbl = &tbl;
    r.hTrgHeap = heap;
    r.ReqType = 'B';
    ASSERT_EQ(Db2GTri(conn, &r), 0) << Edata().Token1;
    EXPECT_EQ(r.NumRec, 3);
    struct Want {
        const char* name;
        char timing, ins, upd, del, mode;
        int enabled;
        int32_t textLen;
    } want[] = {{"T1", 'A', 'Y', 'N', 'N', 'R', 1, 121}, {"T2", 'B', 'N', 'Y', 'N', 'S', 0, 1},
                {"T3", 'A', 'N', 'N', 'Y', 'R', 1, 8}};
    const s_CSS_TrigSet* e = r.pTrgSet;
    for (const Want& w : want) {
        ASSERT_NE(e, nullptr);
        SCOPED_TRACE(w.name);
        EXPECT_STREQ(e->Owner, "ABC");   // the catalog's padding cut
        EXPECT_STREQ(e->Name, w.name);
        ExpectTriggerFlags(e, {w.timing, w.ins, w.upd, w.del, w.mode, w.enabled});
        EXPECT_EQ(e->TextLen, w.textLen);
        e = e->pNext;
    }
    EXPECT_EQ(e, nullptr);
    EXPECT_NE(Inputs(54).find("Orders"), std::string::npos) << Inputs(54);

    // None: 7071, NumRec untouched.
    vymdb2rt::Reset();
    NoRows(54);
    r = s_CSS_TrigRec{};
    r.pTbl = &tbl;
    r.hTrgHeap = heap;
    r.ReqType = 'B';
    r.NumRec = 9;
    EXPECT_EQ(Db2GTri(conn, &r), DB2_NOT_FOUND);
    EXPECT_EQ(r.NumRec, 9);
    // A table name longer than 5.20's: not found without a statement.
    vymdb2rt::Reset();
    tbl.pTblName = "A_TABLE_NAME_OF_19C";
    EXPECT_EQ(Db2GTri(conn, &r), DB2_NOT_FOUND);
    EXPECT_EQ(Statements(54), 0);
}

TEST_P(Udb5Rtn, TriggerTextWhole)
{
    const std::string t120(120, 't'), t32768(32768, 'u');
    struct Case {
        std::string text;
        int32_t cached;
        int32_t size;   // of the buffer handed over
    } cases[] = {
        {t120, 121, 121},     // as cached
        {t120, 10, 121},      // grown since the list was read: read whole
        {"short", 100, 100},  // shorter: the cached size, zero-filled behind
        {t32768, 32769, 32769},   // the most the CLOB holds, and its terminator
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.text.size()) + " cached " + std::to_string(c.cached));
        vymdb2rt::Reset();
        Script(55, {}, {{S(c.text)}});
        s_CSS_IntTri tri{};
        tri.pTbl = &tbl;
        tri.pOwner = "ABC";
        tri.pName = "T1";
        tri.TextLen = c.cached;
        s_CSS_TrigRec r{};
        r.pTri = &tri;
        r.ReqType = 'T';
        ASSERT_EQ(Db2GTri(conn, &r), 0) << Edata().Token1;
        ASSERT_NE(r.pText, nullptr);
        EXPECT_EQ(r.TextLen, c.size);
        EXPECT_EQ(std::string(r.pText), c.text);
        EXPECT_EQ(r.pText[r.TextLen - 1], '\0');
        mem->MemFree(r.pText, static_cast<uint32_t>(r.TextLen), 0);
    }
    // Gone from the catalog (100) or failing: the DB2 error, nothing handed over.
    for (bool fault : {false, true}) {
        vymdb2rt::Reset();
        if (fault)
            vymdb2rt::InjectFault({Package(), 55, SQLRT_SELECT_INTO, 1});
        else
            NoRows(55);
        s_CSS_IntTri tri{};
        tri.pTbl = &tbl;
        tri.pOwner = "ABC";
        tri.pName = "T1";
        tri.TextLen = 121;
        s_CSS_TrigRec r{};
        r.pTri = &tri;
        r.ReqType = 'T';
        EXPECT_EQ(Db2GTri(conn, &r), DB2_DBMS_ERROR);
        EXPECT_EQ(r.pText, nullptr);
    }
}

// ---- group 26: functions -----------------------------------------------------------------
// A row of section 56: schema, name, specific name, origin, type, count of
// parameters, the nine flags, cardinality, language, style, external name,
// source schema and specific name.
vymdb2rt::Row FunRow(const char* specific, const char* t1, const char* t2, int64_t parms,
                     const char* flags = "NNNNNNNNN", const V& ext = kNull, const V& srcCid = kNull,
                     const V& srcSpec = kNull)
{
    vymdb2rt::Row row{S("ABC     "), S("F"), S(specific), S(t1), S(t2), N(parms)};
    for (int i = 0; i < 9; ++i)
        row.push_back(S(std::string(1, flags[i])));
    row.insert(row.end(), {N(50), S("C       "), S("DB2SQL"), ext, srcCid, srcSpec});
    return row;
}

// A row of section 58: role, ordinal, type schema and name, length, scale,
// code page, result column name, as-locator flag.
vymdb2rt::Row ParmRow(const char* role, const char* type, const V& name = kNull, int64_t codepage = 819)
{
    return {S(role), N(1), S("SYSIBM  "), S(type), N(4), N(0), N(codepage), name, S("N")};
}

TEST_P(Udb5Rtn, FunctionShapes)
{
    Script(56, {},
           {FunRow("SQL980512101530123", "E", "S", 2, "YNYYNNYYY", S("lib!f2")),   // scalar, no cast
            FunRow("MYFUNC_INT", "E", "S", 2, "NYNNYYNNN"),                         // scalar with a cast
            FunRow("F_TABLE", "E", "T", 1),                                          // 1 parameter, 3 columns
            FunRow("F_NOPARMS", "E", "S", 0),
            FunRow("F_SYS", "U", "S", 1, "YYYYYYYYY", kNull, S("SYSIBM  "), S("SQL0001")),
            FunRow("F_USER", "U", "S", 1, "YYYYYYYYY", kNull, S("ABC     "), S("SQL9901"))});
    const std::string key = "ABC     ";
    struct Parms {
        const char* specific;
        std::vector<vymdb2rt::Row> rows;
    } parms[] = {
        {"SQL980512101530123", {ParmRow("P", "INTEGER"), ParmRow("P", "CHAR", kNull, 0), ParmRow("C", "INTEGER")}},
        {"MYFUNC_INT",
         {ParmRow("P", "INTEGER"), ParmRow("P", "DECIMAL"), ParmRow("C", "DOUBLE"), ParmRow("R", "VARCHAR")}},
        {"F_TABLE",
         {ParmRow("P", "INTEGER"), ParmRow("R", "INTEGER", S("C1")), ParmRow("R", "CHAR", S("C2")),
          ParmRow("R", "MYTYPE", S("C3"))}},
        {"F_NOPARMS", {ParmRow("C", "SMALLINT")}},
        {"F_SYS", {ParmRow("P", "INTEGER"), ParmRow("C", "INTEGER")}},
        {"F_USER", {ParmRow("P", "INTEGER"), ParmRow("C", "INTEGER")}},
    };
    for (const Parms& p : parms) {
        Script(57, {key, "F", p.specific}, {{N(static_cast<int64_t>(p.rows.size()))}});
        Script(58, {key, "F", p.specific}, p.rows);
    }
    s_CSS_ProcRec r;
    ASSERT_EQ(Routine('F', "F", &r), 0) << Edata().Token1;
    EXPECT_EQ(r.DB2Cnt, 6);
    EXPECT_STREQ(r.Owner, "ABC");   // the catalog's spelling
    EXPECT_STREQ(r.Name, "F");
    EXPECT_EQ(Statements(57), 6);
    auto* f = static_cast<const s_Db2UDB_Fun*>(r.pDB2Fun);

    // A generated specific name; two parameters, a result, no cast.
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(f->pSpecTxt, "SQL980512101530123");
    EXPECT_EQ(int{f->SpecTxt}, 0);
    EXPECT_EQ(f->Mode, 'E');
    EXPECT_EQ(std::string(f->ExtSrcName, f->ExtSrcLen), "lib!f2");
    const s_IntDb2UDB61_Fun& a = f->Rel.DB261;
    EXPECT_EQ(a.Language, 'C');
    EXPECT_EQ(a.ParmStyle, 'D');   // "DB2SQL": its fourth 'S'
    EXPECT_EQ(a.Cardinality, 50);
    EXPECT_EQ(a.ResultCols, 3);
    EXPECT_EQ(int{a.Determin}, 1);
    EXPECT_EQ(int{a.ExtAct}, 0);
    EXPECT_EQ(int{a.Fenced}, 1);
    EXPECT_EQ(int{a.NullCall}, 1);
    EXPECT_EQ(int{a.NoSql}, 0);
    EXPECT_EQ(int{a.DBInfo}, 1);
    EXPECT_EQ(Names(f->pFunParm), "-:INTEGER -:CHAR");
    EXPECT_EQ(f->pFunParm->Type, 1);
    EXPECT_EQ(f->pFunParm->Parms[0].ForBit, 'N');
    EXPECT_EQ(f->pFunParm->Parms[1].ForBit, 'Y');   // character, code page 0
    ASSERT_NE(f->pFunRets, nullptr);
    EXPECT_EQ(f->pFunRets->Type, 2);
    EXPECT_EQ(Names(f->pFunRets), "-:INTEGER");
    EXPECT_EQ(f->pFunCast, nullptr);

    // Named at creation; a cast-from type.
    f = f->pNext;
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(int{f->SpecTxt}, 1);
    EXPECT_EQ(f->ExtSrcLen, 0);   // null external name
    EXPECT_EQ(int{f->Rel.DB261.NoSql}, 1);   // t10 'N'
    EXPECT_EQ(Names(f->pFunRets), "-:DOUBLE");
    ASSERT_NE(f->pFunCast, nullptr);
    EXPECT_EQ(f->pFunCast->Type, 3);
    EXPECT_EQ(Names(f->pFunCast), "-:VARCHAR");

    // A table function: its columns named, an unknown type 99/199/0.
    f = f->pNext;
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Type, 'T');
    EXPECT_EQ(f->Rel.DB261.ResultCols, 4);
    ASSERT_NE(f->pFunRets, nullptr);
    EXPECT_EQ(f->pFunRets->Type, 4);
    EXPECT_EQ(Names(f->pFunRets), "C1:INTEGER C2:CHAR C3:MYTYPE");
    const s_Parm_Set& u = f->pFunRets->Parms[2];
    EXPECT_EQ(u.RDBClass, 99);
    EXPECT_EQ(u.RDBType, 199);
    EXPECT_EQ(u.DBMSType, 0);
    EXPECT_EQ(f->pFunCast, nullptr);

    // No parameters: no list, its result still read.
    f = f->pNext;
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->pFunParm, nullptr);
    EXPECT_EQ(Names(f->pFunRets), "-:SMALLINT");

    // Sourced on a SYSIBM function: built in, no source specific name.
    f = f->pNext;
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Mode, 'S');
    EXPECT_EQ(int{f->SrcBltIn}, 1);
    EXPECT_STREQ(f->pSrcCid, "SYSIBM");
    EXPECT_EQ(f->pSrcSpecTxt, nullptr);
    EXPECT_EQ(f->Rel.DB261.Language, ' ');
    EXPECT_EQ(f->Rel.DB261.ParmStyle, ' ');
    EXPECT_EQ(f->Rel.DB261.Cardinality, 0);
    EXPECT_EQ(int{f->Rel.DB261.Determin}, 0);

    // Sourced on a user function with a generated specific name.
    f = f->pNext;
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(int{f->SrcBltIn}, 0);
    EXPECT_STREQ(f->pSrcCid, "ABC");
    EXPECT_STREQ(f->pSrcSpecTxt, "SQL9901");
    EXPECT_EQ(int{f->SrcSpecTxt}, 0);
    EXPECT_EQ(f->pNext, nullptr);
}

// Rows with no entry to fill are not stored: past the parameters counted,
// a cast row of a scalar function without a cast list, a table function
// whose count leaves no result column.
TEST_P(Udb5Rtn, FunctionRowsWithoutRoom)
{
    Script(56, {}, {FunRow("F_MANY", "E", "S", 1), FunRow("F_NOCAST", "E", "S", 1), FunRow("F_TNONE", "E", "T", 2)});
    const std::string key = "ABC     ";
    Script(57, {key, "F", "F_MANY"}, {{N(2)}});
    Script(58, {key, "F", "F_MANY"}, {ParmRow("P", "INTEGER"), ParmRow("P", "CHAR"), ParmRow("P", "DOUBLE"),
                                      ParmRow("C", "INTEGER")});
    Script(57, {key, "F", "F_NOCAST"}, {{N(2)}});
    Script(58, {key, "F", "F_NOCAST"}, {ParmRow("P", "INTEGER"), ParmRow("C", "INTEGER"), ParmRow("R", "CHAR")});
    Script(57, {key, "F", "F_TNONE"}, {{N(1)}});   // r = 1 - 2: no result list
    Script(58, {key, "F", "F_TNONE"}, {ParmRow("P", "INTEGER"), ParmRow("R", "INTEGER", S("C1"))});
    s_CSS_ProcRec r;
    ASSERT_EQ(Routine('F', "F", &r), 0) << Edata().Token1;
    auto* f = static_cast<const s_Db2UDB_Fun*>(r.pDB2Fun);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Names(f->pFunParm), "-:INTEGER");
    EXPECT_EQ(Names(f->pFunRets), "-:INTEGER");
    f = f->pNext;
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->pFunCast, nullptr);
    EXPECT_EQ(Names(f->pFunRets), "-:INTEGER");
    f = f->pNext;
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->pFunRets, nullptr);
    EXPECT_EQ(Names(f->pFunParm), "-:INTEGER");
    // Not found, or a name longer than 5.20's: 7071, the request as it was.
    vymdb2rt::Reset();
    NoRows(56);
    EXPECT_EQ(Routine('F', "G", &r), DB2_NOT_FOUND);
    EXPECT_STREQ(r.Owner, "ABC");
    EXPECT_EQ(r.DB2Cnt, 0);
    vymdb2rt::Reset();
    EXPECT_EQ(Routine('F', "A_FUNCTION_NAME_19C", &r), DB2_NOT_FOUND);
    EXPECT_EQ(Statements(56), 0);
}

// ---- group 27: procedures -----------------------------------------------------------------
vymdb2rt::Row PrcRow(const char* specific, int64_t parms, const char* style)
{
    return {S("ABC     "), S("P"), S(specific), N(parms), N(2), S("Y"), S("N"), S("C       "), S(style), S("lib!p")};
}

TEST_P(Udb5Rtn, ProcedureModes)
{
    Script(59, {}, {PrcRow("P3", 3, "DB2DARI"), PrcRow("SQL0002", 0, "GENERAL")});
    const std::string key = "ABC     ";
    Script(60, {key, "P", "P3"},
           {{N(1), S("SYSIBM  "), S("INTEGER"), N(4), N(0), N(0), S("A"), S("IN")},
            {N(2), S("SYSIBM  "), S("CHAR"), N(8), N(0), N(0), S("B"), S("OUT")},
            {N(3), S("SYSIBM  "), S("DECIMAL"), N(9), N(2), N(0), S("C"), S("INOUT")}});
    s_CSS_ProcRec r;
    ASSERT_EQ(Routine('P', "P", &r), 0) << Edata().Token1;
    EXPECT_EQ(r.DB2Cnt, 2);
    auto* p = static_cast<const s_Db2UDB_Prc*>(r.pDB2Proc);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->ResultSet, 2);
    EXPECT_EQ(p->Language, 'C');
    EXPECT_EQ(p->ParmStyle, 'D');   // "DB2DARI": its fourth 'D'
    EXPECT_EQ(int{p->Determin}, 1);
    EXPECT_EQ(int{p->Fenced}, 0);
    EXPECT_EQ(int{p->SpecTxt}, 1);
    EXPECT_EQ(std::string(p->ExtSrcName, p->ExtSrcLen), "lib!p");
    ASSERT_NE(p->pPrcParm, nullptr);
    EXPECT_EQ(p->pPrcParm->Type, 5);
    EXPECT_EQ(Names(p->pPrcParm), "A:INTEGER B:CHAR C:DECIMAL");
    const char modes[] = {'I', 'O', 'B'};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(p->pPrcParm->Parms[i].ParmMode, modes[i]) << i;
        EXPECT_EQ(p->pPrcParm->Parms[i].AsLoc, 'N');
        EXPECT_STREQ(p->pPrcParm->Parms[i].pDSchema, "SYSIBM");
    }
    EXPECT_EQ(p->pPrcParm->Parms[1].ForBit, 'Y');
    EXPECT_EQ(p->pPrcParm->Parms[2].Scale, 2);
    p = p->pNext;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(int{p->SpecTxt}, 0);
    EXPECT_EQ(p->ParmStyle, 'G');
    EXPECT_EQ(p->pPrcParm, nullptr);
    // The parameter cursor opened for the first procedure only.
    int opens = 0;
    for (const vymdb2rt::LogEntry& e : vymdb2rt::Log())
        opens += e.section == 60 && e.callType == SQLRT_OPEN;
    EXPECT_EQ(opens, 1);
}

// ---- group 28: the routine list ----------------------------------------------------------
TEST_P(Udb5Rtn, RoutineListLetters)
{
    struct Case {
        int16_t subType, mode;
        const char* t;   // the three letters sent
    } cases[] = {{1, 0, "t1='Z'|t2='Z'|t3='E'"}, {2, 1, "t1='Y'|t2='N'|t3='Z'"}, {3, 2, "t1='Y'|t2='N'|t3='E'"},
                 {3, 3, "t1='Y'|t2='N'|t3='E'"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subType * 10 + c.mode);
        vymdb2rt::Reset();
        const int section = 61 + c.mode;
        Script(section, {}, {{S("ABC     "), S("F1"), S("F")}, {S("ABC     "), S("P1"), S("P")}});
        s_CSS_FLCtlRec l{};
        l.hListHeap = heap;
        l.SubType = c.subType;
        l.SelMode = c.mode;
        std::snprintf(l.CidName, sizeof l.CidName, "ABC");
        std::snprintf(l.PrcName, sizeof l.PrcName, "%s", c.mode & 2 ? "%" : "F1");
        ASSERT_EQ(Db2FLst(conn, &l), 0) << Edata().Token1;
        ASSERT_NE(l.pPrcList, nullptr);
        EXPECT_STREQ(l.pPrcList->CreatorID, "ABC");
        EXPECT_STREQ(l.pPrcList->ProcName, "F1");
        EXPECT_EQ(l.pPrcList->SubType, 'F');
        ASSERT_NE(l.pPrcList->pNext, nullptr);
        EXPECT_EQ(l.pPrcList->pNext->SubType, 'P');
        EXPECT_EQ(l.NumRecs, 0);   // the caller's
        const std::string in = Inputs(section);
        std::string t = c.t;
        for (size_t at = 0, bar; at < t.size(); at = bar + 1) {
            bar = t.find('|', at);
            if (bar == std::string::npos)
                bar = t.size();
            EXPECT_NE(in.find(t.substr(at, bar - at)), std::string::npos) << in;
        }
        EXPECT_EQ(in.find("'ABC '"), std::string::npos) << in;   // sent unpadded
        EXPECT_NE(in.find("'ABC'"), std::string::npos) << in;
    }
    vymdb2rt::Reset();
    NoRows(61);
    s_CSS_FLCtlRec l{};
    l.hListHeap = heap;
    l.SubType = 3;
    std::snprintf(l.CidName, sizeof l.CidName, "ABC");
    std::snprintf(l.PrcName, sizeof l.PrcName, "X");
    EXPECT_EQ(Db2FLst(conn, &l), DB2_NOT_FOUND);
    EXPECT_EQ(l.pPrcList, nullptr);
}

// ---- the routine forms of 6.10 ---------------------------------------------------------
TEST_P(Udb5Rtn, RoutineFormsOf610)
{
    s_CSS_ProcRec r;
    EXPECT_EQ(Routine('F', "F", &r, 'T'), 0);   // no texts before 7.10: nothing run
    EXPECT_EQ(r.pTextP, nullptr);
    EXPECT_EQ(Routine('X', "F", &r), DB2_NOT_FOUND);
    EXPECT_TRUE(vymdb2rt::Log().empty());

    // NoSql of the cached function into the data definition; no SQL access.
    s_Db2UDB_Fun fun{};
    fun.Rel.DB261.NoSql = 1;
    fun.Rel.DB261.Language = 'C';
    s_CSSIntFun cached{};
    cached.pDB2Func = &fun;
    cached.DB2Cnt = 1;
    s_CSSDDL_Function ddl{};
    CSS_ThrdBlk tb{};
    ASSERT_EQ(mem->MemHeapOpen(&tb.hDDLHeap, 4096, 0), 0);
    ENV_ThrdDesc* td = env->EnvGetTLS();
    void* savedTb = td->pCssTb;
    td->pCssTb = &tb;
    EXPECT_EQ(Db2DdlFUN(&cached, &ddl, 0), 0) << Edata().Token1;   // no text asked for
    td->pCssTb = savedTb;
    const auto* set = reinterpret_cast<const s_Db2UDB72_Fun*>(ddl.DbmsData.Area)->pFunSet;
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(int{set->Rel.DB272.NoSql}, 1);
    EXPECT_EQ(set->Rel.DB272.Language, 'C');
    EXPECT_EQ(set->Rel.DB272.pText, nullptr);
    mem->MemHeapClose(tb.hDDLHeap);
}

}  // namespace
