// The releases of the Oracle driver, one table of releases: each library's
// binding (its lists and their columns), the entry points it names, the
// road through the host program, and what an earlier release does
// otherwise (partition bases, defaults in one piece, LOB caching, table
// data definition without a catalog call).
#include "cssddlor.h"
#include "orafix.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

namespace {

struct RelCase {
    int DllVer;
    int Lists;                 // lists bound
    int Rows;                  // their rows
    int DdlCols, PbeCols, SPseCols, LobCols, IotCols, ColExpCols;   // 0: the list is absent
    std::vector<OraList> Absent;
};

const RelCase kCases[] = {
    {36, 80, 579, 23, 19, 20, 35, 17, 3, {}},
    {11, 79, 572, 22, 21, 18, 34, 17, 3, {OraStlRec}},
    {10, 75, 546, 22, 21, 18, 34, 16, 2, {OraStlRec, OraTblSlog, OraIdxJCnt, OraIdxJCol, OraIdxJPrd}},
    {9, 69, 419, 22, 17, 0, 35, 16, 2,
     {OraTblCPse, OraTblSPse, OraParLob, OraParDLob, OraTblSlog, OraIdxJCnt, OraIdxJCol, OraIdxJPrd, OraIdxCPse,
      OraIdxSPse, OraStlRec}},
    {8, 60, 259, 20, 0, 0, 0, 0, 2,
     {OraTblPbe, OraTblPck, OraTblPse, OraTblCPse, OraTblSPse, OraTblIot, OraTblIoo, OraTblLob, OraParLob, OraParDLob,
      OraTblSlog, OraIdxJCnt, OraIdxJCol, OraIdxJPrd, OraIdxPbe, OraIdxPck, OraIdxPse, OraIdxCPse, OraIdxSPse,
      OraStlRec}},
};

const RelCase& CaseOf(int v)
{
    for (const RelCase& c : kCases)
        if (c.DllVer == v)
            return c;
    return kCases[0];
}

class OraRlsTest : public OraHeapTest, public ::testing::WithParamInterface<int> {
protected:
    int Release() override { return GetParam(); }
    const CSS_ORA_ColVec* Block() { return static_cast<const CSS_ORA_ColVec*>(vec->pDBMSImpColVec); }
    // A cached index SHOP.`name` of `cols` key columns on the table `t`, in `blk`.
    s_CSSIntIdx* CachedIndex(std::vector<char>& blk, s_CSS_IntTbl& t, const char* name, int cols)
    {
        t.pCID = &cid;
        t.pTblName = "T";
        blk.assign(CssIdxBytes(cols), 0);
        auto* x = reinterpret_cast<s_CSSIntIdx*>(blk.data());
        x->pTbl = &t;
        x->pCreatorID = "SHOP";
        x->pIndexName = name;
        return x;
    }
};

// The binding and the road of every release built, 7.3 too.
class OraEveryRlsTest : public OraRlsTest {};

TEST_P(OraEveryRlsTest, TheBlockHoldsTheReleasesListsWithTheirColumns)
{
    const RelCase& k = CaseOf(Release());
    const CSS_ORA_ColVec* b = Block();
    ASSERT_NE(b, nullptr);
    int bound = 0, rows = 0;
    size_t size = sizeof(CSS_ORA_ColVec);
    for (int l = 0; l < OraNumLists; ++l)
        if (b->List[l]) {
            ++bound;
            rows += b->List[l]->NumCols;
            size += RdbColListSize(b->List[l]->NumCols);
            // each list in its own area, inside the block
            if (l > 0 && b->List[l - 1]) {
                EXPECT_EQ(reinterpret_cast<const char*>(b->List[l]),
                          reinterpret_cast<const char*>(b->List[l - 1]) + RdbColListSize(b->List[l - 1]->NumCols));
            }
        }
    EXPECT_EQ(bound, k.Lists);
    EXPECT_EQ(rows, k.Rows);
    EXPECT_EQ(b->Header.CBLength, size);
    for (OraList l : k.Absent)
        EXPECT_EQ(b->List[l], nullptr) << l;
    const struct {
        OraList L;
        int Cols;
    } cols[] = {{OraTblDdl, k.DdlCols}, {OraTblPbe, k.PbeCols},  {OraTblSPse, k.SPseCols},
                {OraTblLob, k.LobCols}, {OraTblIot, k.IotCols}, {OraColExp, k.ColExpCols}};
    for (const auto& c : cols) {
        if (c.Cols == 0)
            continue;
        ASSERT_NE(b->List[c.L], nullptr) << c.L;
        EXPECT_EQ(b->List[c.L]->NumCols, c.Cols) << c.L;
    }
}

TEST_P(OraRlsTest, AnErrorExitNamesTheReleasesEntryPointAndCallsItsPackages)
{
    VymTrcCapture(1);
    vymprocs::InjectFault({Prc("CSSTABLE.VUDO0100_CSSGETOBJECT"), 0, vymprocs::At::Open, 1, 7500});
    CSS_TblRec r = TblRec("SHOP", "ORDERS");
    EXPECT_EQ(vec->pCssGetTblRec(conn, &r), RDB_DBMS_ERROR);
    EXPECT_TRUE(Traced("EXCP", (std::string(Rel().Tag) + "GTbl").c_str()));
    VymTrcCapture(0);
    EXPECT_EQ(Opens(), std::vector<std::string>{Prc("CSSTABLE.VUDO0100_CSSGETOBJECT")});
}

// The road of the earlier releases: mirror, alias and the catalog commands.
TEST_P(OraEveryRlsTest, TheRoadThroughTheHostProgram)
{
    const std::string home = home_ + "/cli";
    CliRun r = MirrorThroughHost(home);
    ASSERT_EQ(r.Exit, 0) << r.Output;
    EXPECT_NE(r.Output.find("Oracle " + ReleaseName()), std::string::npos) << r.Output;
    // an index on the customer column
    ASSERT_EQ(RunSql(home_ + "/cli-ora.sqlite", R"(
INSERT INTO cat_index (idx_id, obj_id, name, is_unique, origin) SELECT 901, obj_id, 'ORD_CUST', 0, 'c' FROM cat_object WHERE name = 'ORDERS';
INSERT INTO cat_index_col VALUES (901, 1, 2, 0);
INSERT INTO ora_source (obj_id, uid, name, type, text) SELECT 911, uid, 'P1', 7, 'procedure P1 is begin null; end;' FROM cat_user WHERE name = 'VYM';
)"),
              "");
    const struct {
        const char* Args;
        const char* Want;
    } steps[] = {
        {"catalog source SHOP VYM.P1 --kind procedure", "create procedure P1 is begin null; end;"},
        {"catalog tables SHOP --tsv", "VYM\tORDERS\tTABLE"},
        {"catalog columns SHOP VYM.ORDERS", "PLACED "},
        {"catalog keys SHOP VYM.ORDERS", "ONO"},
        {"catalog indexes SHOP VYM.ORDERS", "ORD_CUST"},
        {"catalog rels SHOP VYM.ORDERS", "CUSTOMER"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.Args);
        r = Cli(s.Args);
        ASSERT_EQ(r.Exit, 0) << r.Output;
        EXPECT_NE(r.Output.find(s.Want), std::string::npos) << r.Output;
    }
}

// A table's data definition: only 9.2.0 gets a catalog connection (for its
// templates); the others build from the cache on a thread without one.
TEST_P(OraRlsTest, TableDataDefinitionWithoutAConnection)
{
    auto* tb = static_cast<CSS_ThrdBlk*>(td->pCssTb);
    ASSERT_NE(tb, nullptr);
    KQT_HHEAP ddl = 0;
    ASSERT_EQ(mem->MemHeapOpen(&ddl, 4096, 0), 0);
    const KQT_HHEAP savedHeap = tb->hDDLHeap;
    s_RDBConnCB* const savedConn = tb->hRDBConn;
    tb->hDDLHeap = ddl;
    s_CSS_IntTbl t{};
    t.pDBAlias = &dba;
    t.pCID = &cid;
    t.pTblName = "ORDERS";
    t.Type = 'T';
    t.DBMSAuxData.DBMSType = DBMS_ORACLE;
    t.DBMSAuxData.DBMSRel = static_cast<uint8_t>(Release());
    for (s_RDBConnCB* none : {static_cast<s_RDBConnCB*>(nullptr), reinterpret_cast<s_RDBConnCB*>(-1)}) {
        tb->hRDBConn = none;
        s_CSSDDL_Table obj{};
        const int16_t rc = vec->pCssDdlTBLProc(&t, &obj, 0);
        if (Release() == 36) {
            // 9.2.0 gets the alias's catalog connection and keeps it
            EXPECT_EQ(rc, 0) << td->Edata.Token1;
            EXPECT_NE(tb->hRDBConn, none);
        } else {
            EXPECT_EQ(rc, 0) << td->Edata.Token1;
            EXPECT_EQ(tb->hRDBConn, none);
        }
    }
    EXPECT_EQ(Count("open"), 0);
    tb->hDDLHeap = savedHeap;
    tb->hRDBConn = savedConn;
    mem->MemHeapClose(ddl);
}

// The members with nothing to do trace the names they were given, under
// the release's entry point and module names; GPrc's exit has its own text.
TEST_P(OraRlsTest, MembersThatOnlyTraceNameWhatTheyWereGiven)
{
    s_CSS_IntTbl t{};
    t.pCID = &cid;
    t.pTblName = "ORDERS";
    s_CSS_IntTri tri{};
    tri.pTbl = &t;
    s_CSSIntPrc prc{};
    prc.pCid = &cid;
    prc.pName = "P1";
    s_CSSIntSyn syn{};
    syn.pCid = &cid;
    syn.pName = "S1";
    VymSetTraceMask(KQT_COMP_CSS, 3);
    VymTrcCapture(1);
    VymTrcClear();
    EXPECT_EQ(vec->pCssIntTRIProc(&tri, nullptr, 0), 0);
    EXPECT_EQ(vec->pCssDdlPRCProc(&prc, nullptr, 0), 0);
    EXPECT_EQ(vec->pCssIntSYNProc(&syn, nullptr, 0), 0);
    EXPECT_EQ(vec->pCssIntNODProc(nullptr, nullptr, 0), 0);
    s_CSS_ProcRec r{};
    r.pDBA = &dba;
    r.ReqType = 'X';
    EXPECT_EQ(vec->pCssGetPrcData(conn, &r), 0);
    std::vector<std::string> got;
    for (int i = 0; i < VymTrcCount(); ++i) {
        VymTrcRec rec{};
        VymTrcGet(i, &rec);
        got.push_back(std::string(rec.Kind) + " " + rec.Module + " " + rec.Func + " " + rec.Text);
    }
    VymTrcCapture(0);
    VymSetTraceMask(KQT_COMP_CSS, 0);
    const std::string mod = Release() == 36 ? "csscr92" : Release() == 11 ? "csscr9i" : Release() == 10 ? "csscr8i" : "csscr08";
    const std::string tag = Rel().Tag;
    const std::vector<std::string> want = {
        "STDE " + mod + "g " + tag + "IntTRI SHOP.ORDERS", "STDX " + mod + "g " + tag + "IntTRI Success",
        "STDE " + mod + "g " + tag + "DdlPRC SHOP.P1",     "STDX " + mod + "g " + tag + "DdlPRC Success",
        "STDE " + mod + "a " + tag + "IntSYN SHOP.S1",     "STDX " + mod + "a " + tag + "IntSYN Success",
        "STDE " + mod + "m " + tag + "IntNOD ",            "STDX " + mod + "m " + tag + "IntNOD Success",
        "STDE " + mod + "g " + tag + "GPrc ORA..",         "STDX " + mod + "g " + tag + "GPrc Get Procedure Exit",
    };
    EXPECT_EQ(got, want);
}

// 8.1.5 closes the name space cursor after judging its row and reads a
// failing close as the result (of the compile errors too); it answers none
// found with 7021 through its normal exit, and its failure exit writes no
// "MyRet" trace. The others close as they go.
TEST_P(OraRlsTest, CloseSemanticsOfTheNameSpaceAndTheCompileErrors)
{
    const bool checked = Release() <= 10;   // 8.0.3 as 8.1.5
    const std::string cnsp = std::string(Rel().Tag) + "CNSp";
    // The exit traces of the name space check: "STDX <text>" and "EXCP <text>"
    // (the error area's record that follows "Error Exit" left out).
    auto exits = [&cnsp]() {
        std::vector<std::string> got;
        for (int i = 0; i < VymTrcCount(); ++i) {
            VymTrcRec rec{};
            VymTrcGet(i, &rec);
            if (rec.Func == cnsp && std::string(rec.Kind) != "STDE" && std::strncmp(rec.Text, "ErrCompId=", 10))
                got.push_back(std::string(rec.Kind) + " " + rec.Text);
        }
        return got;
    };
    const std::string ns = Prc("CSSCHECKNAMESPACE.VUDO0100_CSSCHECKNAMESPACE");
    const std::string gem = Prc("CSSCHECKNAMESPACE.VUDO0100_CSSGETERRMSG");
    const struct {
        const char* What;
        const char* Name;
        bool CloseFails;
        int16_t Rc;          // 9.2.0 and 9.0.1
        int16_t Rc815;
        bool ErrorArea815;   // 8.1.5 sets the error area
        std::vector<std::string> Exits, Exits815;
    } cases[] = {
        {"found", "ORDERS", false, 0, 0, false, {"STDX Success"}, {"STDX CheckSpaceName Exit"}},
        {"found, the close failing", "ORDERS", true, 0, RDB_DBMS_ERROR, true,
         {"STDX Success"}, {"EXCP Error Exit"}},
        {"none", "NOPE", false, CSSERR_OBJ_NOT_FOUND, CSSERR_OBJ_NOT_FOUND, false,
         {"STDX MyRet=7021"}, {"STDX CheckSpaceName Exit"}},
    };
    VymSetTraceMask(KQT_COMP_CSS, 3);
    VymTrcCapture(1);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.What);
        vymprocs::Reset();
        if (k.CloseFails)
            vymprocs::InjectFault({ns, 1, vymprocs::At::Close, 1, 7500});
        td->Edata.ExtCode = 0;
        CSS_CNS_CtlRec r{};
        r.pDBA = &dba;
        r.pCreatorID = "SHOP";
        r.pObjectName = k.Name;
        r.pObjectQualifier = r.pQualifierCreator = "";
        VymTrcClear();
        EXPECT_EQ(vec->pCssChkNameSpc(conn, &r), checked ? k.Rc815 : k.Rc);
        if (checked && !k.ErrorArea815) {
            EXPECT_EQ(td->Edata.ExtCode, 0);
        }
        EXPECT_EQ(exits(), checked ? k.Exits815 : k.Exits);
        EXPECT_EQ(Count("open"), Count("close"));
    }
    VymTrcCapture(0);
    VymSetTraceMask(KQT_COMP_CSS, 0);
    vymprocs::Reset();
    vymprocs::Script("ORA", gem, {}, {{int64_t{3}, int64_t{5}, int64_t{1}, std::string("PLS-00103")}});
    vymprocs::InjectFault({gem, 1, vymprocs::At::Close, 1, 7500});
    s_CSSErrorMsgParam a{};
    a.pCreatorID = "SHOP";
    a.pObjName = "P1";
    a.ObjType = 16;
    CSS_GEM_CtlRec g{};
    g.pDBA = &dba;
    g.pArg = &a;
    EXPECT_EQ(vec->pCssGetErrMsg(conn, &g), checked ? RDB_DBMS_ERROR : 0);
    if (a.hRDBMem)
        rdb->RDBFreeMem(a.hRDBMem);
}

// The name space check's and the message read's entry and exit texts:
// 8.1.5's own (8.0.3's the same), 9.2.0's otherwise.
TEST_P(OraRlsTest, NameSpaceAndMessageTracesOfTheRelease)
{
    const bool own = Release() <= 10;
    const std::string gem = Prc("CSSCHECKNAMESPACE.VUDO0100_CSSGETERRMSG");
    vymprocs::Script("ORA", gem, {}, {{int64_t{3}, int64_t{5}, int64_t{1}, std::string("PLS-00103")}});
    VymSetTraceMask(KQT_COMP_CSS, 3);
    VymTrcCapture(1);
    VymTrcClear();
    CSS_CNS_CtlRec r{};
    r.pDBA = &dba;
    r.pCreatorID = "SHOP";
    r.pObjectName = "ORDERS";
    r.pObjectQualifier = r.pQualifierCreator = "";
    EXPECT_EQ(vec->pCssChkNameSpc(conn, &r), 0);
    s_CSSErrorMsgParam a{};
    a.pCreatorID = "SHOP";
    a.pObjName = "P1";
    a.ObjType = 16;
    CSS_GEM_CtlRec g{};
    g.pDBA = &dba;
    g.pArg = &a;
    EXPECT_EQ(vec->pCssGetErrMsg(conn, &g), 0);
    if (a.hRDBMem)
        rdb->RDBFreeMem(a.hRDBMem);
    std::vector<std::string> got;
    for (int i = 0; i < VymTrcCount(); ++i) {
        VymTrcRec rec{};
        VymTrcGet(i, &rec);
        const std::string func = rec.Func;
        if (func.size() > 4 && (func.ends_with("CNSp") || func.ends_with("GErr")))
            got.push_back(func.substr(func.size() - 4) + " " + rec.Kind + " " + rec.Text);
    }
    VymTrcCapture(0);
    VymSetTraceMask(KQT_COMP_CSS, 0);
    ASSERT_EQ(got.size(), 4u) << ::testing::PrintToString(got);
    const std::string cns = own ? "CNSp STDE CheckNameSpace Entered Cid=SHOP Obj=ORDERS" : "CNSp STDE Cid=SHOP Obj=ORDERS";
    const std::string gerr = own ? "GErr STDE GetErrors Entered Cid=SHOP Obj=P1" : "GErr STDE Cid=SHOP Obj=P1";
    EXPECT_EQ(got[0].substr(0, cns.size()), cns);
    EXPECT_EQ(got[1], own ? "CNSp STDX CheckSpaceName Exit" : "CNSp STDX Success");
    EXPECT_EQ(got[2].substr(0, gerr.size()), gerr);
    EXPECT_EQ(got[3], own ? "GErr STDX GetErrorMessages Exit" : "GErr STDX Success");
}

// 8.1.5 writes texts of its own into the error area and the traces.
TEST_P(OraRlsTest, NotFoundTextsOfTheRelease)
{
    const bool own = Release() <= 10;
    CSS_TLCtlRec l = ListRec(heap, "SHOP", "NOPE");
    vec->pCssGetTblList(conn, &l);
    EXPECT_STREQ(td->Edata.Token1, own ? "Cid=SHOP,Tbl=NOPE" : "SHOP.NOPE");
    CSS_TspRec t{};
    t.pDBA = &dba;
    std::snprintf(t.Name, sizeof t.Name, "NOPE");
    EXPECT_EQ(vec->pCssGetSpcData(conn, &t), CSSERR_CACHENOTFND);
    EXPECT_STREQ(td->Edata.Token1, own ? "DBAlias=ORA Spc=NOPE" : "ORA.NOPE");
    CSS_CLCtlRec c{};
    c.pDBA = &dba;
    c.hListHeap = heap;
    std::snprintf(c.CidName, sizeof c.CidName, "NOBODY");
    EXPECT_EQ(vec->pCssGetCidList(conn, &c), CSSERR_CACHENOTFND);
    EXPECT_STREQ(td->Edata.Token1, own ? "Cid=NOBODY" : "NOBODY");
    // the table's entry and exit traces
    VymSetTraceMask(KQT_COMP_CSS, 3);
    VymTrcCapture(1);
    VymTrcClear();
    CSS_TblRec r = TblRec("SHOP", "ORDERS");
    EXPECT_EQ(vec->pCssGetTblRec(conn, &r), 0);
    std::vector<std::string> got;
    for (int i = 0; i < VymTrcCount(); ++i) {
        VymTrcRec rec{};
        VymTrcGet(i, &rec);
        got.push_back(rec.Text);
    }
    VymTrcCapture(0);
    VymSetTraceMask(KQT_COMP_CSS, 0);
    const std::vector<std::string> want =
        own ? std::vector<std::string>{"Get BaseTable Entered DBAlias=ORA Cid=SHOP Obj=ORDERS", "Get BaseTable Exit"}
            : std::vector<std::string>{"ORA.SHOP.ORDERS", "Success"};
    EXPECT_EQ(got, want);
}

// The index members: 8.1.5 knows no join index (a set so marked keeps its
// key columns) and keeps no constraint named apart from its index; its
// index part that cannot be had is "Ora8iPart".
TEST_P(OraRlsTest, IndexMembersWithoutJoinsOrConstraintNames)
{
    const bool v815 = Release() == 10;
    const bool plain = Release() <= 10;   // 8.0.3 has neither either
    s_CSS_IntTbl t{};
    std::vector<char> blk;
    s_CSSIntIdx* x = CachedIndex(blk, t, "IX_J", 2);
    x->Join = 1;
    x->NumCols = x->KeyCols = 2;
    CSS_IdxDDL d{};
    if (!plain)
        OraIdxPart(&d)->pConName = "UQ_NAMED";
    ASSERT_EQ(vec->pCssIntIDXProc(x, &d, 0), 0);
    EXPECT_EQ(x->NumCols, plain ? 2 : 0);
    x->Join = 0;
    x->Explicit = 1;
    x->UniqueFlag = 1;
    s_CSSDDL_UnqKey u{};
    u.pName = "IX_J";
    ASSERT_EQ(vec->pCssDdlUNQProc(x, &u, 0), 0);
    EXPECT_STREQ(u.pName, plain ? "IX_J" : "UQ_NAMED");
    EXPECT_EQ(CssDdlOra9iUnq(&u)->pIdxName, plain ? nullptr : x->pIndexName);
    // a partition base that cannot be had
    s_CSSInt_IdxPBaseOra8i base{};
    s_CSSInt_IdxPBaseOra base8{};   // 8.0.3's own
    if (v815) {
        reinterpret_cast<s_Ora8i_Idx*>(x->DBMS.Area)->Partition = 'Y';
        reinterpret_cast<s_Ora8i_Idx*>(x->DBMS.Area)->pPartBase = &base;
    } else if (Release() == 9) {
        OraIdx8(x)->Partition = 'Y';
        OraIdx8(x)->pPartBase = &base8;
    } else {
        OraIdx(x)->R.Partition = 'Y';
        OraIdx(x)->R.pPartBase = &base;
    }
    auto* tb = static_cast<CSS_ThrdBlk*>(td->pCssTb);
    const KQT_HHEAP saved = tb->hDDLHeap;
    tb->hDDLHeap = heap;
    s_CSSDDL_Index obj{};
    VymFaultSet("MemHeapAllocEntry", 1);
    EXPECT_EQ(vec->pCssDdlIDXProc(x, &obj, 0), CSSERR_CREDDLERR);
    VymFaultClearAll();
    EXPECT_STREQ(td->Edata.Token1, Release() == 9 ? "OraIdxPart" : v815 ? "Ora8iPart" : "Ora9iPart");
    tb->hDDLHeap = saved;
}

// Through catalog services, each release: creators, the signature, the
// routines and a package's two texts.
class OraRlsCssTest : public OraRlsTest {
protected:
    std::string FixtureSql() override
    {
        return R"(
INSERT INTO ora_source (obj_id, uid, name, type, text) SELECT 903, uid, 'PK', 9, 'package PK is end;' FROM cat_user WHERE name = 'SHOP';
INSERT INTO ora_source (obj_id, uid, name, type, text) SELECT 904, uid, 'PK', 11, 'package body PK is end;' FROM cat_user WHERE name = 'SHOP';
INSERT INTO ora_source (obj_id, uid, name, type, text) SELECT 905, uid, 'P1', 7, 'procedure P1 is begin null; end;' FROM cat_user WHERE name = 'SHOP';
)";
    }
};

TEST_P(OraRlsCssTest, CreatorsSignatureRoutinesAndTexts)
{
    s_CSS_CidList* cids = nullptr;
    KQT_HRTN h = 0;
    ASSERT_EQ(css->pCSSCidList("ORA", "SH%", &cids, &h), 0) << td->Edata.Token1;
    ASSERT_NE(cids, nullptr);
    EXPECT_STREQ(cids->pCidName[0], "SHOP");
    if (h)
        rdb->RDBFreeMem(h);
    // the signature over the alias's connection, mapped to its driver as a caller's is
    char sig[CSS_SIGNATURE_LEN + 1] = {};
    ASSERT_EQ(css->pCSSMapDBMSDLL(conn), 0) << td->Edata.Token1;
    ASSERT_EQ(css->pCSSGetDBSignature(conn, sig), 0) << td->Edata.Token1;
    EXPECT_EQ(std::string(sig).rfind("VYM MIRROR", 0), 0u) << sig;
    s_CSSProcList* procs = nullptr;
    h = 0;
    ASSERT_EQ(css->pCSSProcList("ORA", "SHOP", "%", 7, &procs, &h), 0) << td->Edata.Token1;
    std::string kinds;
    for (const s_CSSProcList* e = procs; e; e = e->pNext)
        kinds += std::string(e->ProcName) + e->SubType + " ";
    EXPECT_EQ(kinds, "P1P PKO ");
    if (h)
        rdb->RDBFreeMem(h);
    int32_t l1 = 0, l2 = 0;
    char *t1 = nullptr, *t2 = nullptr;
    h = 0;
    ASSERT_EQ(css->pCSSGetObjText("ORA", "SHOP", "PK", "", "", CSS_OTYPE_PACKAGE, &l1, &l2, &t1, &t2, &h), 0)
        << td->Edata.Token1;
    ASSERT_NE(t1, nullptr);
    ASSERT_NE(t2, nullptr);
    EXPECT_STREQ(t1, "create package PK is end;");
    EXPECT_STREQ(t2, "create package body PK is end;");
    EXPECT_EQ(Opens().back(), Prc("CSSTRIGGER.VUDO0100_CSSGETPRCTEXT"));
    if (h)
        rdb->RDBFreeMem(h);
}

INSTANTIATE_TEST_SUITE_P(Releases, OraRlsCssTest, ::testing::Values(36, 11, 10, 9),
                         [](const ::testing::TestParamInfo<int>& i) { return "V" + std::to_string(i.param); });

INSTANTIATE_TEST_SUITE_P(Releases, OraEveryRlsTest, ::testing::Values(36, 11, 10, 9, 8),
                         [](const ::testing::TestParamInfo<int>& i) { return "V" + std::to_string(i.param); });

INSTANTIATE_TEST_SUITE_P(Releases, OraRlsTest, ::testing::Values(36, 11, 10, 9),
                         [](const ::testing::TestParamInfo<int>& i) { return "V" + std::to_string(i.param); });

// ---- what the earlier releases read otherwise ----------------------------------------------

template <int V>
class OraRelTest : public OraHeapTest {
protected:
    int Release() override { return V; }
};

// ORDERS list partitioned with a LOB segment of flags 0x41.
class Ora815Test : public OraRelTest<10> {
protected:
    std::string FixtureSql() override
    {
        return R"(
UPDATE ora_table SET tblprop = 32 + 262144 WHERE obj_id = (SELECT obj_id FROM cat_object WHERE name = 'ORDERS');
INSERT INTO ora_part_base (obj_id, part_type) SELECT obj_id, 4 FROM cat_object WHERE name = 'ORDERS';
INSERT INTO ora_lob (obj_id, col_no, lob_obj, lob_idx, seg_name, idx_name, lob_flags)
 SELECT obj_id, 4, 3001, 3002, 'SYS_LOB01', 'SYS_IL01', 65 FROM cat_object WHERE name = 'ORDERS';
)";
    }
    const std::vector<const char*> kOrders = {"ONO", "CUST", "PLACED", "BODY"};
};

TEST_F(Ora815Test, LobFlagsAsTheyComeAndAListPartitionUnknownToTheDefinition)
{
    CSS_TblRec r = ExtRequest("ORDERS", kOrders);
    ASSERT_EQ(vec->pCssExpTblRec(conn, &r), 0) << td->Edata.Token1;
    const s_AuxOra8i* a = OraAux8i(&r.TblAux);
    ASSERT_NE(a->pLOBDesc, nullptr);
    // 0x41 is none of 1, 2, 8, 16: cached and logged (9.2.0 masks it to 1)
    EXPECT_EQ(a->pLOBDesc->Cache, 'Y');
    EXPECT_EQ(a->pLOBDesc->SLogging, 'Y');
    ASSERT_NE(a->pPartBase, nullptr);
    EXPECT_EQ(a->pPartBase->PartType, 4);
    // the table's data definition: a list partitioning this release cannot name
    auto* tb = static_cast<CSS_ThrdBlk*>(td->pCssTb);
    KQT_HHEAP ddl = 0;
    ASSERT_EQ(mem->MemHeapOpen(&ddl, 4096, 0), 0);
    const KQT_HHEAP saved = tb->hDDLHeap;
    tb->hDDLHeap = ddl;
    tbl.DBMSAuxData = r.TblAux;
    s_CSSDDL_Table obj{};
    // 8.1.5 writes its own part only: what lies past it stays as it was
    const size_t own = sizeof(s_Oracle8i_Tbl);
    std::memset(obj.DbmsData.Area + own, 0x5A, sizeof obj.DbmsData.Area - own);
    EXPECT_EQ(vec->pCssDdlTBLProc(&tbl, &obj, 0), 0) << td->Edata.Token1;
    const s_Oracle8i_Tbl* o = CssDdlOra8i(&obj);
    ASSERT_NE(o->pTblPart, nullptr);
    EXPECT_EQ(o->pTblPart->PartType, 'U');
    for (size_t i = own; i < sizeof obj.DbmsData.Area; ++i)
        ASSERT_EQ(obj.DbmsData.Area[i], 0x5A) << "byte " << i;
    tb->hDDLHeap = saved;
    mem->MemHeapClose(ddl);
}

// 8.1.5's own table part: 9.2.0's fields in its order, without the log
// groups before the key's numbers and without compression after the
// partition LOB flag.
#define AT(T, F, N) static_assert(offsetof(T, F) == (N), #T "." #F)
AT(s_AuxOra8i, pTBSpace, 0); AT(s_AuxOra8i, pCls, 32); AT(s_AuxOra8i, PkdOBid, 40); AT(s_AuxOra8i, KeyOBid, 44);
AT(s_AuxOra8i, PctFree, 48); AT(s_AuxOra8i, NextExt, 68); AT(s_AuxOra8i, QInitExt, 72); AT(s_AuxOra8i, QNextExt, 80);
AT(s_AuxOra8i, TsBlkSize, 88); AT(s_AuxOra8i, FreeLGrp, 108); AT(s_AuxOra8i, SpcObjId, 124);
AT(s_AuxOra8i, TblProp, 128); AT(s_AuxOra8i, ObjFlag, 136); AT(s_AuxOra8i, pPartBase, 144);
AT(s_AuxOra8i, pLOBDesc, 168); AT(s_AuxOra8i, pVueCName, 176); AT(s_AuxOra8i, ChkCount, 184);
AT(s_AuxOra8i, Cache, 186); AT(s_AuxOra8i, TblType, 187); AT(s_AuxOra8i, BufPool, 189); AT(s_AuxOra8i, LobSeg, 190);
AT(s_AuxOra8i, PLobSeg, 191);
static_assert(sizeof(s_AuxOra8i) == 192);
AT(s_AuxOra92, PkdOBid, 48);   // where 9.2.0's part has them after its log groups
#undef AT

bool NothingPast(const s_CSS_IntAuxTbl& a, size_t from)
{
    return std::all_of(a.DBMS.Area + from, std::end(a.DBMS.Area), [](uint8_t b) { return b == 0; });
}

// The table property bits into 8.1.5's own part, with the flag of LOBs per
// partition it knows; nothing written past its part.
TEST_F(Ora815Test, TablePropertiesInItsOwnTablePart)
{
    const struct {
        int32_t Prop;
        char Type, PLob, Lob;
    } cases[] = {
        {0x20, 'P', 'N', 'N'}, {0x20 | 0x800, 'P', 'Y', 'N'}, {0x20 | 0x40, 'I', 'N', 'N'},
        {0x40 | 0x80, 'O', 'N', 'N'}, {0x400, 'C', 'N', 'N'}, {0x40000, 'N', 'N', 'Y'},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Prop);
        ASSERT_EQ(RunSql(fixture_, "UPDATE ora_table SET tblprop = " + std::to_string(k.Prop) +
                                       " WHERE obj_id = (SELECT obj_id FROM cat_object WHERE name = 'CUSTOMER');"),
                  "");
        CSS_TblRec r = TblRec("SHOP", "CUSTOMER");
        ASSERT_EQ(vec->pCssGetTblRec(conn, &r), 0) << td->Edata.Token1;
        EXPECT_EQ(r.TblAux.DBMSRel, 10);
        const s_AuxOra8i* a = OraAux8i(&r.TblAux);
        EXPECT_EQ(a->TblProp, k.Prop);
        EXPECT_EQ(a->TblType, k.Type);
        EXPECT_EQ(a->PLobSeg, k.PLob);
        EXPECT_EQ(a->LobSeg, k.Lob);
        EXPECT_TRUE(NothingPast(r.TblAux, sizeof(s_AuxOra8i)));
    }
}

// The storage read into 8.1.5's own part field by field, the partition
// tree hung where its part keeps it, the key's numbers where its part has
// them; linking reads the same part.
TEST_F(Ora815Test, StorageKeysAndPartitionsInItsOwnTablePart)
{
    CSS_TblRec r = ExtRequest("ORDERS", kOrders);
    ASSERT_EQ(vec->pCssExpTblRec(conn, &r), 0) << td->Edata.Token1;
    EXPECT_EQ(r.TblAux.DBMSRel, 10);
    const s_AuxOra8i* a = OraAux8i(&r.TblAux);
    EXPECT_STREQ(a->pTBSpace, "USERS");
    EXPECT_EQ(a->PctFree, 10);
    EXPECT_EQ(a->PctUsed, 40);
    EXPECT_EQ(a->MaxTran, 255);
    EXPECT_EQ(a->InitExt, 8);
    EXPECT_EQ(a->TsBlkSize, 8192);
    EXPECT_EQ(a->QInitExt, 8 * 8192);
    EXPECT_EQ(a->QNextExt, 128 * 8192);
    EXPECT_EQ(a->TblProp, 32 + 262144);
    EXPECT_EQ(a->TblType, 'P');
    EXPECT_EQ(a->LobSeg, 'Y');
    EXPECT_EQ(a->PLobSeg, 'N');
    EXPECT_EQ(a->Cache, 'N');
    EXPECT_EQ(a->Logged, 'Y');
    EXPECT_EQ(a->BufPool, 'D');
    ASSERT_NE(a->pPartBase, nullptr);
    EXPECT_EQ(a->pPartBase->PartType, 4);
    ASSERT_NE(a->pLOBDesc, nullptr);
    EXPECT_TRUE(NothingPast(r.TblAux, sizeof(s_AuxOra8i)));

    tbl.DBMSAuxData = r.TblAux;
    EXPECT_EQ(vec->pCssIntTBLProc(&tbl, &r, 1), 0);
    EXPECT_EQ(OraAux8i(&tbl.DBMSAuxData)->pPartBase, a->pPartBase);   // read, not rewritten

    vymprocs::Script("ORA", Prc("CSSPKDEF.VUDO0100_CSSGETPKDEF"), {},
                     {{std::string("PK_T"), int64_t{500}, int64_t{501}, std::string("A"), int64_t{1}, std::string("D"),
                       std::string("I"), std::string("Y")}});
    s_CSS_IntTbl t{};
    t.pDBAlias = &dba;
    t.pCID = &cid;
    t.pTblName = "T";
    t.DBMSIntID = 77;
    t.Type = 'T';
    CSS_PKRec k{};
    k.pTbl = &t;
    ASSERT_EQ(vec->pCssGetPKDRec(conn, &k), 0) << td->Edata.Token1;
    EXPECT_EQ(OraAux8i(&t.DBMSAuxData)->PkdOBid, 500);
    EXPECT_EQ(OraAux8i(&t.DBMSAuxData)->KeyOBid, 501);
    EXPECT_EQ(OraAux8i(&t.DBMSAuxData)->PctFree, 0);
    EXPECT_TRUE(NothingPast(t.DBMSAuxData, offsetof(s_AuxOra8i, PctFree)));
}

// 8.1.5, 8.0.3 and 7.3 check the sinks of the storage read.
class OraSinkTest : public OraHeapTest, public ::testing::WithParamInterface<int> {
protected:
    int Release() override { return GetParam(); }
};

TEST_P(OraSinkTest, ATableSpaceNameThatCannotBeKeptIsSevenThousandFiftyEight)
{
    CSS_TblRec r = ExtRequest("ORDERS", {"ONO", "CUST", "PLACED", "BODY"});
    VymFaultSet("MemSinkString", 1);
    EXPECT_EQ(vec->pCssExpTblRec(conn, &r), KQT_FAILED);
    VymFaultClearAll();
    EXPECT_EQ(td->Edata.ExtCode, CSSERR_STRSINKFAIL);
    EXPECT_STREQ(td->Edata.Token1, "TBSpace");
    EXPECT_EQ(Count("open"), Count("close"));
}

INSTANTIATE_TEST_SUITE_P(Releases, OraSinkTest, ::testing::Values(10, 9, 8),
                         [](const ::testing::TestParamInfo<int>& i) { return "V" + std::to_string(i.param); });

// ORDERS partitioned with a sub-partition type of its own (9.0.1's
// columns), CUSTOMER partitioned without; LOB segments of flags 0x41.
class Ora901Test : public OraRelTest<11> {
protected:
    std::string FixtureSql() override
    {
        return R"(
UPDATE ora_table SET tblprop = 32 + 262144 WHERE obj_id IN (SELECT obj_id FROM cat_object WHERE name IN ('ORDERS', 'CUSTOMER'));
INSERT INTO ora_part_base (obj_id, part_type, sub_part_type, sub_key_cnt, def_sub_cnt)
 SELECT obj_id, 1, 2, 1, 4 FROM cat_object WHERE name = 'ORDERS';
INSERT INTO ora_part_base (obj_id, part_type, sub_key_cnt, def_sub_cnt)
 SELECT obj_id, 1, 1, 4 FROM cat_object WHERE name = 'CUSTOMER';
INSERT INTO ora_lob (obj_id, col_no, lob_obj, lob_idx, seg_name, idx_name, lob_flags)
 SELECT obj_id, 4, 3001, 3002, 'SYS_LOB01', 'SYS_IL01', 65 FROM cat_object WHERE name = 'ORDERS';
)";
    }
};

TEST_F(Ora901Test, ACompositeBaseFromItsOwnColumns)
{
    const struct {
        const char* Name;
        std::vector<const char*> Cols;
        int32_t PartType;
    } cases[] = {{"ORDERS", {"ONO", "CUST", "PLACED", "BODY"}, 3}, {"CUSTOMER", {"ID", "NAME", "NOTE"}, 1}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        CSS_TblRec r = ExtRequest(k.Name, k.Cols);
        ASSERT_EQ(vec->pCssExpTblRec(conn, &r), 0) << td->Edata.Token1;
        EXPECT_EQ(r.TblAux.DBMSRel, 11);
        const s_AuxOra92* a = OraAux(&r.TblAux);
        ASSERT_NE(a->pPartBase, nullptr);
        EXPECT_EQ(a->pPartBase->PartType, k.PartType);
        EXPECT_EQ(a->pPartBase->SubPartKeyCnt, 1);
        EXPECT_EQ(a->pPartBase->DefSubPartCnt, 4);
        EXPECT_EQ(a->pPartBase->SubPartType, 0);
        EXPECT_EQ(a->pPartBase->Compress, 0);
        if (a->pLOBDesc) {
            // 0x41 masked to 1 as in 9.2.0: not cached, logged
            EXPECT_EQ(a->pLOBDesc->Cache, 'N');
            EXPECT_EQ(a->pLOBDesc->SLogging, 'Y');
        }
        // no template call in this release
        for (const std::string& p : Opens())
            EXPECT_EQ(p.find("SUBTEMPLATE"), std::string::npos);
    }
}

TEST_F(Ora815Test, DefaultsInOnePieceTrimmed)
{
    vymprocs::Script("ORA", Prc("CSSCOLUMN.VUDO0100_CSSEXPCOLUMN"), {},
                     {{int64_t{1}, std::string("abcde   ")}, {int64_t{2}, std::string("    ")},
                      {int64_t{3}, std::string(2000, 'x')}});
    CSS_ColRec c{};
    ASSERT_EQ(ExtColumns("ORDERS", &c), 0) << td->Edata.Token1;
    const int32_t want[] = {5, 0, 2000};
    int i = 0;
    for (const CSS_ColEle* e = c.pCols; e && i < 3; e = e->pNext, ++i)
        EXPECT_EQ(e->DefaultSize, want[i]) << i;
    EXPECT_EQ(i, 3);
}

}  // namespace

namespace {
// 8.1.5's index parts: the 9.2.0 fields in its own order, without the join
// columns and predicates, the constraint name and the spare pointer.
#define AT(T, F, N) static_assert(offsetof(T, F) == (N), #T "." #F)
AT(s_Ora8i_IdxRec, pPartBase, 0); AT(s_Ora8i_IdxRec, PctFree, 8); AT(s_Ora8i_IdxRec, TsBlkSize, 28);
AT(s_Ora8i_IdxRec, QInitExt, 32); AT(s_Ora8i_IdxRec, QNextExt, 40); AT(s_Ora8i_IdxRec, MinExt, 48);
AT(s_Ora8i_IdxRec, Compress, 76); AT(s_Ora8i_IdxRec, pTSName, 80); AT(s_Ora8i_IdxRec, pClsName, 88);
AT(s_Ora8i_IdxRec, Logging, 96); AT(s_Ora8i_IdxRec, RevFlag, 100);
static_assert(sizeof(s_Ora8i_IdxRec) == 104);
AT(s_Ora8i_Idx, pPartBase, 0); AT(s_Ora8i_Idx, NextExt, 24); AT(s_Ora8i_Idx, QInitExt, 32);
AT(s_Ora8i_Idx, QNextExt, 40); AT(s_Ora8i_Idx, TsBlkSize, 48); AT(s_Ora8i_Idx, Compress, 80);
AT(s_Ora8i_Idx, pTblSpc, 88); AT(s_Ora8i_Idx, pTSName, 96); AT(s_Ora8i_Idx, pClsName, 104);
AT(s_Ora8i_Idx, pCls, 112); AT(s_Ora8i_Idx, Logging, 120); AT(s_Ora8i_Idx, Validated, 127);
static_assert(sizeof(s_Ora8i_Idx) == 128);
AT(s_Ora9i_IdxRec, pPartBase, 16); AT(s_Ora9i_IdxRec, QInitExt, 48); AT(s_Ora9i_IdxRec, pConName, 112);
AT(s_Ora9i_Idx, pTblSpc, 128); AT(s_Ora9i_Idx, Defer, 152);
AT(s_Oracle8i_Tbl, pTblClsCol, 8); AT(s_Oracle8i_Tbl, InitExt, 40); AT(s_Oracle8i_Tbl, Cache, 84);
AT(s_Oracle8i_Tbl, pTblPart, 96); AT(s_Oracle8i_Tbl, pLOBDesc, 120); AT(s_Oracle8i_Tbl, Monitor, 129);
static_assert(sizeof(s_Oracle8i_Tbl) == 136);
AT(s_Oracle8i_Idx, InitExt, 16); AT(s_Oracle8i_Idx, pTblSpc, 56); AT(s_Oracle8i_Idx, Type, 88);
AT(s_Oracle8i_Idx, Degree, 96); AT(s_Oracle8i_Idx, pPartBase, 104); AT(s_Oracle8i_Idx, Validated, 112);
AT(s_Oracle8i_Idx, Compress, 116); AT(s_Oracle8i_Idx, Functional, 120);
static_assert(sizeof(s_Oracle8i_Idx) == 128);
AT(s_Oracle8_Unq, PctFree, 8); AT(s_Oracle8_Unq, InitExt, 24); AT(s_Oracle8_Unq, FreeLGrp, 56);
AT(s_Oracle8_Unq, Logging, 60); AT(s_Oracle8_Unq, Validated, 64);
static_assert(sizeof(s_Oracle8_Unq) == 72);
#undef AT

// A record's storage values, the same in either layout.
template <class R>
void FillIdxRec(R* r)
{
    r->PctFree = 11;
    r->InitTran = 3;
    r->MaxTran = 200;
    r->TsBlkSize = 8192;
    r->QInitExt = int64_t{1} << 33;
    r->QNextExt = 40960;
    r->MaxExt = 99;
    r->Degree = 4;
    r->pTSName = "IDXTS";
    r->Logging = 'N';
    r->Partition = 'N';
    r->BufPool = 'K';
    r->RevFlag = 'Y';
}
template <class R, class C>
void ExpectCached(const R& r, const C& c, char validated = 'Y')
{
    EXPECT_EQ(r.PctFree, 11);
    EXPECT_EQ(r.MaxTran, 200);
    EXPECT_EQ(r.TsBlkSize, 8192);
    EXPECT_EQ(r.QInitExt, int64_t{1} << 33);
    EXPECT_EQ(r.QNextExt, 40960);
    EXPECT_EQ(r.MaxExt, 99);
    EXPECT_EQ(r.Degree, 4);
    EXPECT_STREQ(r.pTSName, "IDXTS");
    EXPECT_EQ(r.Logging, 'N');
    EXPECT_EQ(r.BufPool, 'K');
    EXPECT_EQ(r.RevFlag, 'Y');
    EXPECT_EQ(c.Defer, 'Y');
    EXPECT_EQ(c.DeferInit, 'N');
    if constexpr (requires { c.Validated; })
        EXPECT_EQ(c.Validated, validated);
    else
        EXPECT_EQ(validated, '\0');
}
}  // namespace

// Each release's index record and cached index in its own layout: what the
// read leaves, what the internalise member keeps and what the data
// definition members of indexes and primary keys take from it.
TEST_P(OraRlsTest, TheIndexPartsInTheReleasesOwnLayout)
{
    const bool v815 = Release() == 10;
    s_CSS_IntTbl t{};
    std::vector<char> blk;
    s_CSSIntIdx* x = CachedIndex(blk, t, "IX", 1);
    CSS_IdxSet set{};
    set.Defer = 'Y';
    set.DeferInit = 'N';
    set.Validated = 1;
    CSS_IdxDDL d{};
    d.pIdxBld = &set;
    if (v815)
        FillIdxRec(reinterpret_cast<s_Ora8i_IdxRec*>(d.DBMS.Area));
    else if (Release() == 9)
        FillIdxRec(OraIdx8Rec(&d));
    else
        FillIdxRec(OraIdxPart(&d));
    ASSERT_EQ(vec->pCssIntIDXProc(x, &d, 0), 0);
    if (v815) {
        const auto* c = reinterpret_cast<const s_Ora8i_Idx*>(x->DBMS.Area);
        ExpectCached(*c, *c);
    } else if (Release() == 9) {
        ExpectCached(*OraIdx8(x), *OraIdx8(x), '\0');   // 8.0.3: no validated state
    } else {
        ExpectCached(OraIdx(x)->R, *OraIdx(x));
    }
    // The index object's part is the release's own: 8.1.5's without the
    // join parts, 8.0.3's without the validated state, compression and
    // functional flag; nothing past it is written.
    const size_t idxOwn = v815 ? sizeof(s_Oracle8i_Idx) : Release() == 9 ? sizeof(s_Oracle8_Idx) : sizeof(s_Oracle9i_Idx);
    x->Functional = 1;
    s_CSSDDL_Index obj{};
    std::memset(obj.DbmsData.Area, 0x5A, sizeof obj.DbmsData.Area);
    ASSERT_EQ(vec->pCssDdlIDXProc(x, &obj, 0), 0);
    const s_Oracle9i_Idx* o = CssDdlOra9iIdx(&obj);
    EXPECT_EQ(o->PctFree, 11);
    EXPECT_EQ(o->MaxTran, 200);
    EXPECT_EQ(o->InitExt, int64_t{1} << 33);
    EXPECT_EQ(o->NextExt, 40960);
    EXPECT_EQ(o->Degree, 4);
    EXPECT_STREQ(o->pTSName, "IDXTS");
    EXPECT_EQ(o->BufPool, 'K');
    EXPECT_EQ(o->RevFlag, 'Y');
    if (Release() != 9) {
        EXPECT_EQ(o->Validated, 'Y');
        EXPECT_EQ(o->Functional, 'Y');
    }
    EXPECT_TRUE(OraUntouchedFrom(obj.DbmsData.Area, idxOwn, sizeof obj.DbmsData.Area));
    // The unique key's part: 8.1.5's and 8.0.3's without Unique and the
    // index's names (8.0.3 never sets Validated).
    const size_t unqOwn = Release() <= 10 ? sizeof(s_Oracle8_Unq) : sizeof(s_Oracle9i_Unq);
    s_CSSDDL_UnqKey u{};
    std::memset(u.DbmsData.Area, 0x5A, sizeof u.DbmsData.Area);
    ASSERT_EQ(vec->pCssDdlUNQProc(x, &u, 0), 0);
    const s_Oracle9i_Unq* q = CssDdlOra9iUnq(&u);
    EXPECT_EQ(q->PctFree, 11);
    EXPECT_EQ(q->InitExt, int64_t{1} << 33);
    EXPECT_STREQ(q->pTSName, "IDXTS");
    EXPECT_EQ(q->Logging, 'N');
    EXPECT_EQ(q->BufPool, 'K');
    EXPECT_EQ(q->Deferrable, 'Y');
    EXPECT_EQ(q->DeferInitial, 'N');
    EXPECT_EQ(q->Validated, Release() == 9 ? 0x5A : 'Y');
    EXPECT_TRUE(OraUntouchedFrom(u.DbmsData.Area, unqOwn, sizeof u.DbmsData.Area));
    // A unique key whose index stands empty for it (EmptyUnqRel): 8.1.5's
    // and 8.0.3's part takes neither the storage nor the key's states, 9's
    // the states alone.
    x->EmptyUnqRel = 1;
    s_CSSDDL_UnqKey e{};
    ASSERT_EQ(vec->pCssDdlUNQProc(x, &e, 0), 0);
    const s_Oracle9i_Unq* eq = CssDdlOra9iUnq(&e);
    const bool states = Release() > 10;
    EXPECT_EQ(eq->pTSName, nullptr);
    EXPECT_EQ(eq->PctFree, 0);
    EXPECT_EQ(eq->Deferrable, states ? 'Y' : 0);
    EXPECT_EQ(eq->DeferInitial, states ? 'N' : 0);
    EXPECT_EQ(eq->Validated, states ? 'Y' : 0);
    x->EmptyUnqRel = 0;
    // a primary key enforced by the index takes its storage from it
    s_CSSIntPK pk{};
    pk.pReqIdx = x;
    s_CSSDDL_PriKey k{};
    ASSERT_EQ(vec->pCssDdlPKDProc(&pk, &k, 0), 0);
    const auto* p = CssDdlOraPart<s_Oracle9i_Pkd>(&k);
    EXPECT_EQ(p->PctFree, 11);
    EXPECT_EQ(p->InitExt, int64_t{1} << 33);
    EXPECT_EQ(p->NextExt, 40960);
    EXPECT_EQ(p->MaxExt, 99);
    EXPECT_STREQ(p->pTSName, "IDXTS");
    EXPECT_EQ(p->Logging, 'N');
    EXPECT_EQ(p->BufPool, 'K');
}
