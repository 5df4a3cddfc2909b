// test_mvsrel - DB2 for MVS relationships: a creator's or the catalog's
// (GRel), their key columns from the directory's copy or from the catalog
// (GCon), the relationship list and its name rules (RLst), the delete rule
// of a data definition object (DdlREL), and a fault at each FETCH.
#include "cssd2mv.h"
#include "cssrel.h"
#include "dssvec.h"
#include "mvsdrv.h"

#include <functional>

namespace {

using vymdb2rt::Row;


// Section 17's row: dep creator, dep table, relname, parent table, parent creator, colcount, rule, stamp, ixowner, ixname.
Row Rel(const char* rel, const char* stamp, const char* ixowner = "        ", const char* ixname = "")
{
    return Row{std::string("ABC     "), std::string("Lines"), std::string(rel), std::string("Orders"),
               std::string("ABC     "), int64_t{1}, std::string("C"), std::string(stamp), std::string(ixowner),
               std::string(ixname)};
}

namespace fake {
int g_consistEnd = 0;
int16_t ConsistEnd(s_RDBConnCB*)
{
    ++g_consistEnd;
    return 0;
}
int16_t g_dirRc = 0;
const char* g_dirStamp = "";
s_RDBRelIntColList g_dep{}, g_par{};
std::string g_asked;
int16_t GetRel(const char* alias, const char* cid, const char* tbl, const char* rel, char kind, s_RDBRelIntHdr* out,
               KQT_HHEAP)
{
    g_asked = std::string(alias) + "|" + cid + "|" + tbl + "|" + rel + "|" + kind;
    if (g_dirRc)
        return g_dirRc;
    std::snprintf(out->ModDateTime, sizeof out->ModDateTime, "%s", g_dirStamp);
    out->pDepColList = &g_dep;
    out->pParColList = &g_par;
    return 0;
}
}  // namespace fake

class MvsRel : public MvsTest {
protected:
    void SetUp() override
    {
        MvsTest::SetUp();
        alias.pName = "MVS";
        cid.pCIDName = "ABC";
        par.pTblName = "Orders";
        dep.pTblName = "Lines";
        fake::g_consistEnd = 0;
        fake::g_dirRc = 0;
        fake::g_asked.clear();
        css.pCSSConsistEnd = &fake::ConsistEnd;
        dss.IntGetKQTRel = &fake::GetRel;
        savedCss = EnvBind.pCompVec[KQT_COMP_CSS];
        savedDss = EnvBind.pCompVec[KQT_COMP_DSS];
        EnvBind.pCompVec[KQT_COMP_CSS] = &css;
        EnvBind.pCompVec[KQT_COMP_DSS] = &dss;
        ASSERT_EQ(mem->MemEHeapOpen(&anchor.hRECCache, 4096, 0), 0);
        ASSERT_EQ(envgfloc()->EnvSetCompDB(0, KQT_COMP_CSS, &anchor), 0);
    }
    void TearDown() override
    {
        envgfloc()->EnvSetCompDB(0, KQT_COMP_CSS, nullptr);
        mem->MemEHeapClose(anchor.hRECCache);
        EnvBind.pCompVec[KQT_COMP_CSS] = savedCss;
        EnvBind.pCompVec[KQT_COMP_DSS] = savedDss;
        MvsTest::TearDown();
    }
    int16_t Rels(const char* creator)
    {
        set = CSS_Cid_RelSet{};
        set.pDBA = &alias;
        set.pCIDName = creator;
        set.hMemHeap = heap;
        return MvsGRel(conn, &set);
    }
    int16_t Con(uint8_t ptype, const char* stamp = "2000-01-01-00.00.00")
    {
        con = CSS_RelConSet{};
        con.pDBA = &alias;
        con.pPCID = con.pDCID = &cid;
        con.pPTBL = &par;
        con.pDTBL = &dep;
        con.hMemHeap = heap;
        con.PType = ptype;
        con.pRelName = "FK1";
        con.pTimeStamp = stamp;
        return MvsGCon(conn, &con);
    }
    int16_t List(const char* c, const char* t, const char* r, int16_t mode)
    {
        lst = CSS_RLCtlRec{};
        lst.hListHeap = heap;
        lst.SelMode = mode;
        std::snprintf(lst.CidName, sizeof lst.CidName, "%s", c);
        std::snprintf(lst.TblName, sizeof lst.TblName, "%s", t);
        std::snprintf(lst.RelName, sizeof lst.RelName, "%s", r);
        return MvsRLst(conn, &lst);
    }
    // The cursors of a section opened.
    static int Runs(int section)
    {
        int n = 0;
        for (const vymdb2rt::LogEntry& e : vymdb2rt::Log())
            n += e.section == section && e.callType == SQLRT_OPEN;
        return n;
    }
    s_CSS_IntDBAlias alias{};
    s_CSS_IntCID cid{};
    s_CSS_IntTbl par{}, dep{};
    CSS_Cid_RelSet set{};
    CSS_RelConSet con{};
    CSS_RLCtlRec lst{};
    CSS_PubFunc css{};
    DSS_PubFunc dss{};
    CSS_DescBlk anchor{};
    void* savedCss = nullptr;
    void* savedDss = nullptr;
};

TEST_F(MvsRel, RelationshipsOfACreatorOrOfTheCatalog)
{
    // The mirror: ABC's relationships from either side.
    Fresh();
    ASSERT_EQ(Rels("ABC"), 0) << Edata().Token1;
    EXPECT_EQ(Inputs(17), (std::vector<std::string>{"cname='ABC', cname='ABC'"}));
    ASSERT_GE(set.NumRels, 2);
    const CSS_Cid_RelEnt* e = set.pRel;
    EXPECT_STREQ(e->DepCIDName, "ABC");
    EXPECT_STREQ(e->TimeStamp, "2000-01-01-00.00.00");
    EXPECT_EQ(e->Enabled, 1);
    EXPECT_STREQ(e->ParDbName, "");   // the parent's primary key enforces it

    // '%' first reads the whole catalog; elsewhere it is a creator.
    Fresh();
    ASSERT_EQ(Rels("%"), 0);
    EXPECT_EQ(Runs(41), 1);
    EXPECT_EQ(Runs(17), 0);
    Fresh();
    EXPECT_EQ(Rels("A%"), 7071);
    EXPECT_EQ(Runs(17), 1);
    EXPECT_EQ(Runs(41), 0);
    EXPECT_EQ(set.NumRels, 0);
    EXPECT_EQ(set.pRel, nullptr);
    EXPECT_STREQ(Edata().Token1, "Cid=A%,Tbl=");
    EXPECT_EQ(Traced("EXCP"), 0);

    // The enforcing index when its owner is not blank; 19 of 26 characters.
    Fresh();
    vymdb2rt::Script(kPkg, 17, {},
                     {Rel("FK1", "2026-12-13-10.11.12.123456"), Rel("FK2", "2026-12-13-10.11.12", "ABC     ", "PKX")});
    ASSERT_EQ(Rels("ABC"), 0);
    ASSERT_EQ(set.NumRels, 2);
    EXPECT_STREQ(set.pRel->TimeStamp, "2026-12-13-10.11.12");
    EXPECT_STREQ(set.pRel->ParDbName, "");
    EXPECT_STREQ(set.pRel->DepDbName, "");
    EXPECT_EQ(set.pRel->DeleteRule, 'C');
    EXPECT_STREQ(set.pRel->pNext->ParDbName, "ABC");
    EXPECT_STREQ(set.pRel->pNext->DepDbName, "PKX");

    // A creator no catalog holds: 7071 before any statement.
    Fresh();
    EXPECT_EQ(Rels("ABCDEFGHI"), 7071);
    EXPECT_EQ(Statements(), 0);
}

TEST_F(MvsRel, KeyColumnsFromTheDirectorysCopyOrFromTheCatalog)
{
    // No copy: 7012 naming the relationship, the consistent read ended, no error record.
    Fresh();
    VymSetTraceMask(KQT_COMP_CSS, 0xFFFF);
    fake::g_dirRc = DSS_NOT_FOUND;
    EXPECT_EQ(Con(0), 7012);
    EXPECT_STREQ(Edata().Token1, "RDef=FK1");
    EXPECT_EQ(fake::g_consistEnd, 1);
    EXPECT_EQ(fake::g_asked, "MVS|ABC|Lines|FK1|D");
    EXPECT_EQ(Traced("EXCP"), 0);
    EXPECT_EQ(Statements(), 0);

    // A copy of another time stamp: 7072, CType 3, no lists.
    Fresh();
    fake::g_dirRc = 0;
    fake::g_dirStamp = "1999-01-01-00.00.00";
    EXPECT_EQ(Con(0), 7072);
    EXPECT_EQ(con.CType, 3);
    EXPECT_EQ(con.pRDepCol, nullptr);
    EXPECT_EQ(con.pRParCol, nullptr);
    EXPECT_STREQ(Edata().Token1, "STime=2000-01-01-00.00.00 DTime=1999-01-01-00.00.00");
    EXPECT_EQ(Traced("EXCP"), 0);
    fake::g_dep.NumCols = 0;   // the fake's lists are not the heap's: nothing was freed

    // The same time stamp: the lists.
    Fresh();
    fake::g_dirStamp = "2000-01-01-00.00.00";
    ASSERT_EQ(Con(0), 0);
    EXPECT_EQ(con.pRDepCol, &fake::g_dep);
    EXPECT_EQ(con.pRParCol, &fake::g_par);

    // Any other failure of the directory passes as it is.
    Fresh();
    fake::g_dirRc = -1;
    EXPECT_EQ(Con(0), -1);

    // From the catalog: PType 1 the creator's (section 18), 2 and 5 all (42).
    Fresh();
    fake::g_consistEnd = 0;
    ASSERT_EQ(Con(1), 0) << Edata().Token1;
    EXPECT_EQ(con.CType, 2);
    EXPECT_EQ(Runs(18), 1);
    ASSERT_NE(con.pMCon, nullptr);
    EXPECT_STREQ(con.pMCon->CIDName, "ABC");
    EXPECT_GT(con.pMCon->ColSeq, 0);
    EXPECT_EQ(con.pMCon->ColIdx, 1);
    EXPECT_EQ(fake::g_consistEnd, 0);
    for (uint8_t ptype : {2, 5}) {
        Fresh();
        ASSERT_EQ(Con(ptype), 0);
        EXPECT_EQ(Runs(42), 1) << int(ptype);
        EXPECT_EQ(Runs(18), 0);
    }
}

TEST_F(MvsRel, TheListsNameRules)
{
    struct Case {
        const char* cid;
        const char* tbl;
        const char* rel;
        int16_t mode;
        int section;
        const char* inputs;
    } cases[] = {
        {"ABC", "Lines", "F_K1", 4, 31, "cname='ABC     ', tname='Lines', dbname='F_K1    '"},
        {"ABC", "Lines", "F_K%", 4, 35, "cname='ABC     ', tname='Lines', dbname='F_K%'"},
        {"ABC", "Lines", "FK%", 4, 35, "cname='ABC     ', tname='Lines', dbname='FK%'"},
        {"ABC", "Lines", "FKA_BCDE", 4, 35, "cname='ABC     ', tname='Lines', dbname='FKA_BCDE'"},
        {"ABCDE", "Lines", "FK1", 0, 31, "cname='ABCDE   ', tname='Lines', dbname='FK1     '"},
        {"AB%", "Lines", "FK1", 1, 32, "cname='AB%', tname='Lines', dbname='FK1     '"},
        {"AB%", "L%", "F%", 7, 38, "cname='AB%', tname='L%', dbname='F%'"},
    };
    for (const Case& k : cases) {
        Fresh();
        List(k.cid, k.tbl, k.rel, k.mode);
        EXPECT_EQ(Inputs(k.section), (std::vector<std::string>{k.inputs})) << k.rel;
    }

    // From the mirror: the dependent, the parent, the name.
    Fresh();
    ASSERT_EQ(List("ABC", "%", "%", 6), 0) << Edata().Token1;
    ASSERT_GE(lst.NumRecs, 2);
    EXPECT_STREQ(lst.pFkList->DepCID, "ABC");
    EXPECT_STREQ(lst.pFkList->ParCID, "ABC");
    EXPECT_EQ(lst.pFkList->Type, 'D');
    EXPECT_STREQ(lst.pFkList->DepDBAlias, "DB2FX");

    // A name of 9 characters: 7071, no statement.
    Fresh();
    EXPECT_EQ(List("ABC", "Lines", "ABCDEFGHI", 4), 7071);
    EXPECT_EQ(Statements(), 0);
    EXPECT_STREQ(Edata().Token1, "Cid=,Tbl=");
    EXPECT_EQ(Traced("EXCP"), 0);
}

TEST_F(MvsRel, DataDefinitionTakesTheDeleteRule)
{
    s_CSS_Rel_Link l{};
    l.DeleteRule = 'Q';
    l.Rptr.Lnk.pDepCID = &cid;
    l.pDepTblName = "Lines";
    s_CSSDDL_RelKey k{};
    ASSERT_EQ(MvsDdlREL(&l, &k, 0), 0);
    EXPECT_EQ(MvsDdlRel(&k)->DeleteRule, 'Q');
}

TEST_F(MvsRel, AFaultAtEachFetchLeavesNothingAndTheNextCallReadsAnew)
{
    struct Case {
        int section;
        std::function<int16_t()> call;
    } cases[] = {
        {17, [&] { return Rels("ABC"); }},
        {41, [&] { return Rels("%"); }},
        {18, [&] { return Con(1); }},
        {42, [&] { return Con(2); }},
        {37, [&] { return List("ABC", "%", "%", 6); }},
    };
    for (Case& k : cases)
        ExpectFetchFaultPassedOn(kPkg, k.section, 1, k.call);
}

}  // namespace
