// test_mvsbind - the DB2 for MVS driver's binding: the library catalog
// services loads fills 73 members of release 6 and leaves seven null; any
// action but 1 clears all 80; a missing vector is left alone; the header and
// pDBMSImpColVec are never touched; every member has a known form; the
// trace-only members trace their object and answer 0.
#include "cssd2int.h"
#include "cssfix.h"
#include "cssobj.h"
#include "vymtest.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

class MvsBind : public CssTest {
protected:
    // The release's name maps to the DB2 for MVS driver, not the fake one.
    void WriteRegistry() override
    {
        std::ofstream ini(home_ + "/registry.ini");
        ini << "[LIBRARIES]\nRXvCSSD2 = rx0cssd2\n";
    }
    void SetUp() override
    {
        CssTest::SetUp();
        vec = MapDriver(css->pCSSMapDBMSDLL, DBMSDLLVER_DB2MVS_0610);
        ASSERT_NE(vec, nullptr);
        // The test program's own copy of the driver reaches the environment too.
        ENV_FWV_V00M00_GFunc(VymTableA(), nullptr, nullptr, 0, 1);
        VymSetTraceMask(KQT_COMP_CSS, 0x3);   // entry and exit
    }
    void TearDown() override
    {
        VymTrcCapture(0);
        VymSetTraceMask(KQT_COMP_CSS, 0);
        VymTrcClear();
        ENV_FWV_V00M00_GFunc(nullptr, nullptr, nullptr, 0, 2);
        CssTest::TearDown();
    }
    CSS_DBMSFvec* vec = nullptr;
};

constexpr auto NullSlots = DrvNullSlots;

const std::vector<int> kNull61{14, 15, 23, 24, 31, 33, 34};   // rules, defaults, sequences, messages, lists

TEST_F(MvsBind, LibraryFillsSeventyThreeMembersAndLeavesSevenNull)
{
    EXPECT_EQ(NullSlots(vec), kNull61);
    EXPECT_EQ(vec->pDBMSImpColVec, nullptr);
}

TEST_F(MvsBind, EveryActionButOneClearsAllEightyAndKeepsTheHeader)
{
    static int block;
    for (int16_t action : {0, 2, 99, -1}) {
        vec->pDBMSImpColVec = &block;
        FRM_FootPrint header = vec->Header;
        QHdynamn(1);
        EXPECT_EQ(NullSlots(vec), kNull61) << action;
        QHdynamn(1);   // again: the same
        EXPECT_EQ(NullSlots(vec), kNull61) << action;
        QHdynamn(action);
        EXPECT_EQ(NullSlots(vec).size(), 80u) << action;
        EXPECT_EQ(vec->pDBMSImpColVec, &block) << action;
        EXPECT_EQ(std::memcmp(&header, &vec->Header, sizeof header), 0) << action;
    }
    QHdynamn(1);
    vec->pDBMSImpColVec = nullptr;
}

TEST_F(MvsBind, NoVectorForTheReleaseChangesNothingAndTracesNothing)
{
    CSS_DescBlk* a = Anchor();
    ASSERT_NE(a, nullptr);
    CSS_DBMSFvec* saved = a->pDBMSVec[DBMSDLLVER_DB2MVS_0610];
    a->pDBMSVec[DBMSDLLVER_DB2MVS_0610] = nullptr;
    VymTrcCapture(1);
    VymTrcClear();
    QHdynamn(2);
    QHdynamn(1);
    a->pDBMSVec[DBMSDLLVER_DB2MVS_0610] = saved;
    EXPECT_EQ(NullSlots(vec), kNull61);
    EXPECT_EQ(VymTrcCount(), 0);
}

// Every member of every release is an operation, trace-only, one the
// release has no objects for, or left null for catalog services to answer.
TEST_F(MvsBind, EveryMemberHasAKnownForm)
{
    for (size_t r = 0; r < MvsReleaseCount; ++r) {
        const MvsRelease& rel = MvsReleases[r];
        ASSERT_EQ(std::strlen(rel.Forms), static_cast<size_t>(CSS_DRV_MEMBERS));
        for (int i = 0; i < CSS_DRV_MEMBERS; ++i)
            EXPECT_NE(std::strchr("OTUN", rel.Forms[i]), nullptr) << rel.Prefix << " member " << i;
    }
}

TEST_F(MvsBind, TraceOnlyMembersTraceTheirObjectAndAnswerZero)
{
    s_CSS_IntCID cid{};
    cid.pCIDName = "ABC";
    s_CSS_IntTbl tbl{};
    tbl.pCID = &cid;
    tbl.pTblName = "T1";
    s_CSSIntPK pk{};
    pk.pCidName = "ABC";
    pk.pName = "PK1";
    s_CSSInt_Chk chk{};
    chk.pTbl = &tbl;
    chk.pCidName = "ABC";
    chk.pName = "C1";
    s_CSSIntSeq seq{};
    seq.pCid = &cid;
    seq.pName = "S1";
    VymTrcCapture(1);
    struct Case {
        const char* func;
        const char* module;
        const char* entry;   // null: no entry trace
        int16_t rc;
    } cases[] = {
        {"CSSDB2V0610IntPKD", "csscd61p", "ABC.PK1", vec->pCssIntPKDProc(&pk, nullptr, 1)},
        {"CSSDB2V0610DdlCHK", "csscd61k", "T1.ABC.C1", vec->pCssDdlCHKProc(&chk, nullptr, 0)},
        {"CSSDB2V0610IntSEQ", "csscd61q", "ABC.S1", vec->pCssIntSEQProc(&seq, nullptr, 0)},
        {"CSSDB2V0610IntRUL", "csscd61k", ".", vec->pCssIntRULProc(nullptr, nullptr, 0)},
        {"CSSDB2V0610DdlROL", "csscd61m", "", vec->pCssDdlROLProc(nullptr, nullptr, 0)},
        {"CSSDB2V0610DdlTSP", "csscd61m", nullptr, vec->pCssDdlTSPProc(nullptr, nullptr, 0)},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(k.rc, 0) << k.func;
        std::vector<std::string> seen;
        for (int i = 0; i < VymTrcCount(); ++i) {
            VymTrcRec r{};
            VymTrcGet(i, &r);
            if (std::string(r.Func) == k.func) {
                EXPECT_STREQ(r.Module, k.module);
                seen.push_back(std::string(r.Kind) + ":" + r.Text);
            }
        }
        std::vector<std::string> want;
        if (k.entry)
            want.push_back(std::string("STDE:") + k.entry);
        want.push_back("STDX:Success");
        EXPECT_EQ(seen, want) << k.func;
    }
}

}  // namespace
