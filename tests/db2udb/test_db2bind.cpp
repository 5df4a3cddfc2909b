// test_db2bind - the DB2 UDB driver's binding: the library catalog services
// loads fills the 74 members of release 29 and leaves six null; unbinding
// clears all 80; a release is a traits row, and a test-only row binds and
// runs; members not built yet answer 7005 naming themselves.
#include "cssdbint.h"
#include "cssfix.h"
#include "cssobj.h"

#include <cstring>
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

TEST_F(Db2Bind, TestOnlyReleaseRowBindsAndItsMembersNameThemselves)
{
    // Another prefix and package, the index group gone.
    std::string forms = Db2Releases[0].Forms;
    forms[2] = forms[19] = DB2_NONE;
    forms[0] = forms[20] = DB2_LATER;   // its table and signature groups not built
    const Db2Release row{DBMSDLLVER_DB2UDB_0720, "CSSDB22V0999", "RU0R9999", forms.c_str(), nullptr, nullptr};
    CSS_DBMSFvec v{};
    ::Db2Bind(&v, row, true);
    EXPECT_EQ(NullSlots(&v), (std::vector<int>{2, 14, 15, 18, 19, 31, 33, 34}));

    CSS_TblRec rec{};
    EXPECT_EQ(v.pCssGetTblRec(nullptr, &rec), CSSERR_INFO_UNAVAIL);
    EXPECT_STREQ(Edata().Token1, "CSSDB22V0999GTbl");
    EXPECT_EQ(Edata().ErrCompId, KQT_COMP_CSS);
    EXPECT_EQ(Edata().RetCode, CSSERR_INFO_UNAVAIL);
    s_CSS_DBSigRec sig{};
    EXPECT_EQ(v.pCssGetDbmSign(nullptr, &sig), CSSERR_INFO_UNAVAIL);
    EXPECT_STREQ(Edata().Token1, "CSSDB22V0999GSig");
    // Hooks do nothing and succeed.
    EXPECT_EQ(v.pCssIntTBLProc(nullptr, nullptr, 1), 0);
    EXPECT_EQ(v.pCssDdlROLProc(nullptr, nullptr, 0), 0);
    ::Db2Bind(&v, Db2Releases[0], true);
}

// The libraries of 7.10 and 6.10, loaded by catalog services for their
// DBMSDLLVer: no sequence members; 6.10's own column, check and routine
// forms not built yet; the empty sequence data definition succeeds.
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
    struct Case {
        uint8_t ver;
        std::vector<int> later;   // members still to come
    } cases[] = {
        {DBMSDLLVER_DB2UDB_0710, {}},
        {DBMSDLLVER_DB2UDB_0610, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.ver});
        CSS_DBMSFvec* v = MapDriver(css->pCSSMapDBMSDLL, c.ver);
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
        const Db2Release* row = Db2ReleaseOf(c.ver);
        ASSERT_NE(row, nullptr);
        std::vector<int> later;
        for (int i = 0; i < CSS_DRV_MEMBERS; ++i)
            if (row->Forms[i] == DB2_LATER)
                later.push_back(i);
        EXPECT_EQ(later, c.later);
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
        EXPECT_EQ(std::string(Db2ReleaseOf(ver)->Forms).find(DB2_LATER), std::string::npos);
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

TEST_F(Db2Bind, EveryGetAndListMemberOfTheLibraryIsBuilt)
{
    EXPECT_EQ(std::string(Db2Releases[0].Forms).find(DB2_LATER), std::string::npos) << Db2Releases[0].Forms;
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
