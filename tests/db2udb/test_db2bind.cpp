// test_db2bind - the DB2 UDB driver's binding: the library catalog services
// loads fills the 74 members of release 29 and leaves six null; unbinding
// clears all 80; a release is a traits row, and a test-only row binds and
// runs; the hooks trace under their group's module and their release's
// names, and answer 0.
#include "cssdbint.h"
#include "cssfix.h"
#include "cssobj.h"
#include "cssrel.h"
#include "cssspc.h"
#include "vymtest.h"

#include <cstring>
#include <functional>
#include <set>
#include <string>

namespace {

class Db2Bind : public CssTest {
protected:
    // The release's name maps to the DB2 UDB driver, not the fake one.
    void WriteRegistry() override
    {
        std::ofstream ini(home_ + "/registry.ini");
        ini << "[LIBRARIES]\nRXvCSS25 = rx0css25\n";
    }
    void SetUp() override
    {
        CssTest::SetUp();
        vec = MapDriver(css->pCSSMapDBMSDLL, DBMSDLLVER_DB2UDB_0720);
        ASSERT_NE(vec, nullptr);
        // The test program's own copy of the driver reaches the environment too.
        ENV_FWV_V00M00_GFunc(VymTableA(), nullptr, nullptr, 0, 1);
    }
    void TearDown() override
    {
        ENV_FWV_V00M00_GFunc(nullptr, nullptr, nullptr, 0, 2);
        CssTest::TearDown();
    }
    CSS_DBMSFvec* vec = nullptr;
};

void* const* Slots(const CSS_DBMSFvec* v) { return reinterpret_cast<void* const*>(&v->pCssGetTblRec); }

std::vector<int> NullSlots(const CSS_DBMSFvec* v)
{
    std::vector<int> out;
    for (int i = 0; i < CSS_DRV_MEMBERS; ++i)
        if (!Slots(v)[i])
            out.push_back(i);
    return out;
}

TEST_F(Db2Bind, LibraryFillsSeventyFourMembersAndLeavesSixNull)
{
    // Rule and default data, database lists, error messages, rule and
    // default lists.
    EXPECT_EQ(NullSlots(vec), (std::vector<int>{14, 15, 18, 31, 33, 34}));
    EXPECT_EQ(vec->pDBMSImpColVec, nullptr);
}

TEST_F(Db2Bind, UnbindingClearsAllEightyAndKeepsTheHeader)
{
    static int block;
    vec->pDBMSImpColVec = &block;
    FRM_FootPrint header = vec->Header;
    ::Db2Bind(vec, Db2Releases[0], false);
    EXPECT_EQ(NullSlots(vec).size(), 80u);
    EXPECT_EQ(vec->pDBMSImpColVec, &block);
    EXPECT_EQ(std::memcmp(&header, &vec->Header, sizeof header), 0);
    ::Db2Bind(vec, Db2Releases[0], true);
    EXPECT_EQ(NullSlots(vec).size(), 6u);
    vec->pDBMSImpColVec = nullptr;
}

// The captured trace records of function `func`, "KIND:text" each, and the
// modules they name.
std::vector<std::string> TracesOf(const std::string& func, std::set<std::string>* modules)
{
    std::vector<std::string> seen;
    for (int i = 0; i < VymTrcCount(); ++i) {
        VymTrcRec r{};
        VymTrcGet(i, &r);
        if (func == r.Func) {
            modules->insert(r.Module);
            seen.push_back(std::string(r.Kind) + ":" + r.Text);
        }
    }
    return seen;
}

TEST_F(Db2Bind, TestOnlyReleaseRowBindsAndItsMembersNameThemselves)
{
    // Another prefix and package, the index group gone.
    std::string forms = Db2Releases[0].Forms;
    forms[2] = forms[19] = DB2_NONE;
    const Db2Release row{DBMSDLLVER_DB2UDB_0720, "CSSDB22V0999", "RU0R9999", forms.c_str(), nullptr, nullptr};
    CSS_DBMSFvec v{};
    ::Db2Bind(&v, row, true);
    EXPECT_EQ(NullSlots(&v), (std::vector<int>{2, 14, 15, 18, 19, 31, 33, 34}));
    // Hooks do nothing, trace under the row's names and succeed.
    VymSetTraceMask(KQT_COMP_CSS, 0x3);
    VymTrcClear();
    VymTrcCapture(1);
    EXPECT_EQ(v.pCssDdlROLProc(nullptr, nullptr, 0), 0);
    VymTrcCapture(0);
    VymSetTraceMask(KQT_COMP_CSS, 0);
    std::set<std::string> modules;
    EXPECT_EQ(TracesOf("CSSDB22V0999DdlROL", &modules), (std::vector<std::string>{"STDE:", "STDX:Success"}));
    EXPECT_EQ(modules, (std::set<std::string>{"cssc272m"}));
    ::Db2Bind(&v, Db2Releases[0], true);
}

// The libraries of 7.10 and 6.10, loaded by catalog services for their
// DBMSDLLVer: no sequence members; the empty sequence data definition
// succeeds.
class Db2BindEarlier : public CssTest {
protected:
    void WriteRegistry() override
    {
        std::ofstream ini(home_ + "/registry.ini");
        ini << "[LIBRARIES]\nRXvCSS24 = rx0css24\nRXvCSS23 = rx0css23\nRXvCSS22 = rx0css22\nRXvCSS21 = rx0css21\n";
    }
};

TEST_F(Db2BindEarlier, SevenTenAndSixTenBindTheirOwnRows)
{
    for (uint8_t ver : {DBMSDLLVER_DB2UDB_0710, DBMSDLLVER_DB2UDB_0610}) {
        SCOPED_TRACE(int{ver});
        CSS_DBMSFvec* v = MapDriver(css->pCSSMapDBMSDLL, ver);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(NullSlots(v), (std::vector<int>{14, 15, 18, 23, 24, 31, 33, 34}));
        EXPECT_EQ(v->pCssGetSeqRec, nullptr);
        EXPECT_EQ(v->pCssGetSeqList, nullptr);
        EXPECT_EQ(v->pCssDdlSEQProc(nullptr, nullptr, 0), 0);
        // The empty form: a sequence's data definition keeps every attribute unset.
        s_CSSIntSeq seq{};
        seq.pIncr = "1";
        seq.pMinValue = "0";
        seq.pMaxValue = "99";
        seq.pStartValue = "5";
        seq.Cache = 20;
        seq.Cycle = seq.Order = 'Y';
        seq.Precision = 9;
        s_CSSDDL_Sequence obj{};
        EXPECT_EQ(v->pCssDdlSEQProc(&seq, &obj, 0), 0);
        const s_CSSDDL_Sequence none{};
        EXPECT_EQ(std::memcmp(&obj.DbmsData, &none.DbmsData, sizeof obj.DbmsData), 0);
        const Db2Release* row = Db2ReleaseOf(ver);
        ASSERT_NE(row, nullptr);
        // Every member served is one 7.20 serves: the same operations.
        std::string forms = row->Forms;
        for (int i = 0; i < CSS_DRV_MEMBERS; ++i) {
            if (forms[i] == DB2_OP) {
                EXPECT_EQ(Db2Releases[0].Forms[i], DB2_OP) << i;
            }
        }
    }
}

// The libraries of 5.20 and 5.00 fill the vector of their own DBMSDLLVer:
// 6.10's members, no sequence operations.
TEST_F(Db2BindEarlier, FiveTwentyAndFiveHundredBindTheirOwnRows)
{
    for (uint8_t ver : {DBMSDLLVER_DB2UDB_0520, DBMSDLLVER_DB2UDB_0500}) {
        SCOPED_TRACE(int{ver});
        CSS_DBMSFvec* v = MapDriver(css->pCSSMapDBMSDLL, ver);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(NullSlots(v), (std::vector<int>{14, 15, 18, 23, 24, 31, 33, 34}));
        EXPECT_EQ(v->pCssDdlSEQProc(nullptr, nullptr, 0), 0);
    }
}

// The traits rows side by side: what sets the releases apart.
TEST(Db2Releases, RowsOfTheFamily)
{
    struct Case {
        uint8_t ver;
        const char *prefix, *package;
        bool sequences;            // type 3 checked, sequence members served
        uint16_t functionSchema;   // the name space check's limit for type 15
    } cases[] = {
        {DBMSDLLVER_DB2UDB_0720, "CSSDB22V0720", "RU0R2530", true, 8},
        {DBMSDLLVER_DB2UDB_0710, "CSSDB22V0710", "RX0C2429", false, 8},
        {DBMSDLLVER_DB2UDB_0610, "CSSDB22V0610", "RX0C2329", false, 128},
        {DBMSDLLVER_DB2UDB_0520, "CSSDB22V0520", "RXC2229", false, 8},
        {DBMSDLLVER_DB2UDB_0500, "CSSDB22V0500", "RX0C2129", false, 8},
    };
    EXPECT_EQ(Db2ReleaseCount, 5u);
    EXPECT_EQ(&Db2Own(), &Db2Releases[0]);   // the test program carries 7.20's
    EXPECT_EQ(Db2ReleaseOf(4), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.ver});
        const Db2Release* row = Db2ReleaseOf(c.ver);
        ASSERT_NE(row, nullptr);
        EXPECT_STREQ(row->Prefix, c.prefix);
        EXPECT_STREQ(row->Package, c.package);
        EXPECT_EQ(row->Forms[23] != DB2_NONE, c.sequences);
        EXPECT_EQ(row->Forms[24] != DB2_NONE, c.sequences);
        // 5.00 has a signature type table of its own; the others share 7.20's
        EXPECT_EQ(row->SigTypes == Db2Releases[0].SigTypes, c.ver != DBMSDLLVER_DB2UDB_0500);
        EXPECT_EQ(row->Forms610, c.ver <= DBMSDLLVER_DB2UDB_0610);
        EXPECT_EQ(row->Forms500, c.ver == DBMSDLLVER_DB2UDB_0500);
        bool type3 = false;
        uint16_t schema = 0;
        for (const Db2NameRule* r = row->NameRules; r->Type; ++r) {
            type3 |= r->Type == 3;
            if (r->Type == 15)
                schema = r->CreatorMax;
        }
        EXPECT_EQ(type3, c.sequences);
        EXPECT_EQ(schema, c.functionSchema);
    }
}

// An operation of each release: its function, source module and error
// title as its traces and reports give them.
TEST_F(Db2Bind, OperationsNamedByTheirRelease)
{
    struct Case {
        uint8_t ver;
        const char *name, *module, *gtbl, *esrv, *gcol;
    } cases[] = {
        {DBMSDLLVER_DB2UDB_0720, "CSSDB22V0720GTbl", "cssc272t", "BaseTable Failure", "ExecSvc Failure",
         "Get BaseCols Failure"},
        {DBMSDLLVER_DB2UDB_0710, "CSSDB22V0710GTbl", "cssc271t", "BaseTable Failure", "ExecSvc Failure",
         "Get BaseCols Failure"},
        {DBMSDLLVER_DB2UDB_0610, "CSSDB22V0610GTbl", "cssc261t", "Get BaseTable Failure",
         "Exec Service Request Failure", "Get BaseCols Failure"},
        {DBMSDLLVER_DB2UDB_0520, "CSSDB22V0520GTbl", "cssc252t", "Get BaseTable Failure",
         "Exec Service Request Failure", "Get BaseCols Failure"},
        {DBMSDLLVER_DB2UDB_0500, "CSSDB22V0500GTbl", "cssc250t", "Get BaseTable Failure",
         "Exec Service Request Failure", "Get BaseCols Failure"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.ver});
        CSS_DBMSFvec v{};
        ::Db2Bind(&v, *Db2ReleaseOf(c.ver), true);
        const Db2Op gtbl("cssc272t", "GTbl", "BaseTable Failure");
        EXPECT_STREQ(gtbl.Name, c.name);
        EXPECT_STREQ(gtbl.Site.Module, c.module);
        EXPECT_STREQ(gtbl.Title, c.gtbl);
        EXPECT_STREQ(Db2Op("cssc272x", "ESrv", "ExecSvc Failure").Title, c.esrv);
        EXPECT_STREQ(Db2Op("cssc272c", "GCol", "Get BaseCols Failure").Title, c.gcol);   // the same in every release
    }
    CSS_DBMSFvec v{};
    ::Db2Bind(&v, Db2Releases[0], true);
}

// Every member of every release is an operation, a hook or left null.
TEST(Db2Releases, EveryMemberHasAKnownForm)
{
    for (size_t r = 0; r < Db2ReleaseCount; ++r) {
        const char* forms = Db2Releases[r].Forms;
        ASSERT_EQ(std::strlen(forms), static_cast<size_t>(CSS_DRV_MEMBERS));
        for (int i = 0; i < CSS_DRV_MEMBERS; ++i)
            EXPECT_NE(std::strchr("OHN", forms[i]), nullptr) << Db2Releases[r].Prefix << " member " << i;
    }
}

// Each member with nothing to do, in each release that has it: its entry
// trace names the cached object ("%s.%s" for most) under its group's module
// and the release's function name, its exit "Success", and it answers 0.
TEST_F(Db2Bind, HooksTraceUnderTheirGroupsModuleInEveryRelease)
{
    s_CSS_IntCID cid{};
    cid.pCIDName = "ABC";
    s_CSS_IntTbl tbl{};
    tbl.pCID = &cid;
    tbl.pTblName = "ORDERS";
    s_CSSInt_Chk chk{};
    chk.pTbl = &tbl;
    chk.pCidName = "ABC";
    chk.pName = "CK1";
    s_CSSIntRul rul{};
    rul.pCid = &cid;
    rul.pName = "R1";
    s_CSSIntDft dft{};
    dft.pCid = &cid;
    dft.pName = "D1";
    CSS_TspRec tsp{};
    std::strcpy(tsp.Cid, "ABC");
    std::strcpy(tsp.Name, "TS1");
    s_CSSIntPK pk{};
    pk.pCidName = "ABC";
    pk.pName = "PK1";
    s_CSS_Rel_Link lnk{};
    lnk.pRelOwner = "ABC";
    lnk.pDepTblName = "LINES";
    s_CSSIntAls als{};
    als.pCid = &cid;
    als.pName = "AL1";
    s_CSSIntSyn syn{};
    syn.pCid = &cid;
    syn.pName = "SY1";
    s_CSSIntSeq seq{};
    seq.pCid = &cid;
    seq.pName = "SEQ1";
    s_CSS_IntTri tri{};
    tri.pTbl = &tbl;
    tri.pName = "TR1";
    s_CSSIntPrc prc{};
    prc.pCid = &cid;
    prc.pName = "P1";
    s_CSSIntFun fun{};
    fun.pCid = &cid;
    fun.pName = "F1";
    s_CSSIntPkg pkg{};
    pkg.pCid = &cid;
    pkg.pName = "PG1";
    CSS_DBMSFvec v{};
    struct Case {
        int member;
        const char* suffix;
        char module;           // the group's letter
        const char* entry;     // null: no entry trace
        std::function<int16_t()> call;
    } const cases[] = {
        {62, "DdlCHK", 'k', "ORDERS.ABC.CK1", [&] { return v.pCssDdlCHKProc(&chk, nullptr, 0); }},
        {49, "IntRUL", 'k', "ABC.R1", [&] { return v.pCssIntRULProc(&rul, nullptr, 0); }},
        {72, "DdlRUL", 'k', "ABC.R1", [&] { return v.pCssDdlRULProc(&rul, nullptr, 0); }},
        {50, "IntDFT", 'k', "ABC.D1", [&] { return v.pCssIntDFTProc(&dft, nullptr, 0); }},
        {73, "DdlDFT", 'k', "ABC.D1", [&] { return v.pCssDdlDFTProc(&dft, nullptr, 0); }},
        {51, "IntTSP", 'm', "ABC.TS1", [&] { return v.pCssIntTSPProc(nullptr, &tsp, 0); }},
        {74, "DdlTSP", 'm', nullptr, [&] { return v.pCssDdlTSPProc(nullptr, nullptr, 0); }},
        {52, "IntCLS", 'm', ".", [&] { return v.pCssIntCLSProc(nullptr, nullptr, 0); }},
        {75, "DdlCLS", 'm', ".", [&] { return v.pCssDdlCLSProc(nullptr, nullptr, 0); }},
        {53, "IntBUF", 'm', "", [&] { return v.pCssIntBUFProc(nullptr, nullptr, 0); }},
        {76, "DdlBUF", 'm', "", [&] { return v.pCssDdlBUFProc(nullptr, nullptr, 0); }},
        {54, "IntSTG", 'm', "", [&] { return v.pCssIntSTGProc(nullptr, nullptr, 0); }},
        {77, "DdlSTG", 'm', "", [&] { return v.pCssDdlSTGProc(nullptr, nullptr, 0); }},
        {55, "IntNOD", 'm', "", [&] { return v.pCssIntNODProc(nullptr, nullptr, 0); }},
        {78, "DdlNOD", 'm', "", [&] { return v.pCssDdlNODProc(nullptr, nullptr, 0); }},
        {56, "IntROL", 'm', "", [&] { return v.pCssIntROLProc(nullptr, nullptr, 0); }},
        {79, "DdlROL", 'm', "", [&] { return v.pCssDdlROLProc(nullptr, nullptr, 0); }},
        {61, "DdlPKD", 'p', "ABC.PK1", [&] { return v.pCssDdlPKDProc(&pk, nullptr, 0); }},
        {41, "IntREL", 'r', "ABC.LINES", [&] { return v.pCssIntRELProc(&lnk, nullptr, 0); }},
        {46, "IntALS", 'a', "ABC.AL1", [&] { return v.pCssIntALSProc(&als, nullptr, 0); }},
        {69, "DdlALS", 'a', "ABC.AL1", [&] { return v.pCssDdlALSProc(&als, nullptr, 0); }},
        {47, "IntSYN", 'a', "ABC.SY1", [&] { return v.pCssIntSYNProc(&syn, nullptr, 0); }},
        {70, "DdlSYN", 'a', "ABC.SY1", [&] { return v.pCssDdlSYNProc(&syn, nullptr, 0); }},
        {42, "IntSEQ", 'q', "ABC.SEQ1", [&] { return v.pCssIntSEQProc(&seq, nullptr, 0); }},
        {65, "DdlSEQ", 'q', "ABC.SEQ1", [&] { return v.pCssDdlSEQProc(&seq, nullptr, 0); }},
        {40, "IntTRI", 'g', "ABC.ORDERS", [&] { return v.pCssIntTRIProc(&tri, nullptr, 0); }},
        {63, "DdlTRI", 'g', "ABC.ORDERS", [&] { return v.pCssDdlTRIProc(&tri, nullptr, 0); }},
        {43, "IntPRC", 'g', "ABC.P1", [&] { return v.pCssIntPRCProc(&prc, nullptr, 0); }},
        {44, "IntFUN", 'g', "ABC.F1", [&] { return v.pCssIntFUNProc(&fun, nullptr, 0); }},
        {45, "IntPKG", 'g', "ABC.PG1", [&] { return v.pCssIntPKGProc(&pkg, nullptr, 0); }},
        {68, "DdlPKG", 'g', "ABC.PG1", [&] { return v.pCssDdlPKGProc(&pkg, nullptr, 0); }},
    };
    const struct {
        uint8_t ver;
        const char* prefix;
        const char* module;
    } releases[] = {
        {DBMSDLLVER_DB2UDB_0720, "CSSDB22V0720", "cssc272"}, {DBMSDLLVER_DB2UDB_0710, "CSSDB22V0710", "cssc271"},
        {DBMSDLLVER_DB2UDB_0610, "CSSDB22V0610", "cssc261"}, {DBMSDLLVER_DB2UDB_0520, "CSSDB22V0520", "cssc252"},
        {DBMSDLLVER_DB2UDB_0500, "CSSDB22V0500", "cssc250"},
    };
    VymSetTraceMask(KQT_COMP_CSS, 0x3);   // entry and exit
    for (const auto& rel : releases) {
        SCOPED_TRACE(rel.prefix);
        const Db2Release* row = Db2ReleaseOf(rel.ver);
        ASSERT_NE(row, nullptr);
        ::Db2Bind(&v, *row, true);
        std::set<int> hooks, tried;
        for (int i = 0; i < CSS_DRV_MEMBERS; ++i)
            if (row->Forms[i] == DB2_HOOK)
                hooks.insert(i);
        for (const Case& k : cases) {
            if (row->Forms[k.member] != DB2_HOOK)
                continue;
            tried.insert(k.member);
            VymTrcClear();
            VymTrcCapture(1);
            EXPECT_EQ(k.call(), 0) << k.suffix;
            VymTrcCapture(0);
            std::vector<std::string> want;
            if (k.entry)
                want.push_back(std::string("STDE:") + k.entry);
            want.push_back("STDX:Success");
            std::set<std::string> modules;
            EXPECT_EQ(TracesOf(std::string(rel.prefix) + k.suffix, &modules), want) << k.suffix;
            EXPECT_EQ(modules, (std::set<std::string>{std::string(rel.module) + k.module})) << k.suffix;
        }
        EXPECT_EQ(tried, hooks);   // every hook of the release is one of the cases
    }
    VymSetTraceMask(KQT_COMP_CSS, 0);
    ::Db2Bind(&v, Db2Releases[0], true);
}

}  // namespace

namespace {

// Catalog services' table space lookup as the internalise member calls it.
std::vector<std::string> g_located;
s_CSSIntTsp g_space;
int16_t FakeLocTsp(s_CSS_IntDBAlias*, const char* db, const char* name, s_CSSIntTsp** out)
{
    g_located.push_back(std::string(db ? db : "-") + ":" + name);
    if (std::string(name) == "MISSING")
        return CSSERR_CACHENOTFND;
    *out = &g_space;
    return 0;
}

TEST_F(Db2Bind, InternaliseLocatesOnlyTheTableSpacesNamed)
{
    CSS_PubFunc fake{};
    fake.pCSSCacheLocTsp = &FakeLocTsp;
    void* saved = EnvBind.pCompVec[KQT_COMP_CSS];
    EnvBind.pCompVec[KQT_COMP_CSS] = &fake;
    s_CSS_IntTbl t{};
    s_AuxD272* aux = Db2Aux(&t.DBMSAuxData);
    aux->pTBSpace = "USERSPACE1";
    aux->pIDX_TBSpace = "";
    aux->pOBJ_TBSpace = "MISSING";
    EXPECT_EQ(vec->pCssIntTBLProc(&t, nullptr, 0), 0);   // add: nothing located
    EXPECT_TRUE(g_located.empty());
    EXPECT_EQ(Db2IntTBL(&t, nullptr, 1), 0);
    EnvBind.pCompVec[KQT_COMP_CSS] = saved;
    EXPECT_EQ(g_located, (std::vector<std::string>{"-:USERSPACE1", "-:MISSING"}));
    EXPECT_EQ(aux->pTblSpc, &g_space);
    EXPECT_EQ(aux->pIdxSpc, nullptr);
    EXPECT_EQ(aux->pLobSpc, nullptr);
}

}  // namespace
