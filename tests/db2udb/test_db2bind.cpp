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
