// Driver mapping through the vector: each release number to its driver, the
// retired and unassigned numbers, one load per number even from several
// threads, and the error area and report of each failure.
#include "cssfix.h"

#include <string>

namespace {

// RXvCSS24 (release 28) is mapped to the fake driver too, which binds only
// release 29: a library that loads but fills nothing for the number.
class CssMapTest : public CssTest {
protected:
    std::string ExtraRegistry() override { return "RXvCSS24 = rx0fkd00\n"; }
    int16_t Map(uint8_t ver, s_RDBConnCB* conn)
    {
        *conn = s_RDBConnCB{};
        conn->DBMSDLLVer = ver;
        return css->pCSSMapDBMSDLL(conn);
    }
};

struct MapCase {
    uint8_t Ver;
    int32_t ExtCode;
    const char* Token1;
    bool TriesLoad;   // a vector block is taken (and given back) for the load
};

const MapCase kFailures[] = {
    {0, CSSERR_NODBMS_SUPPORT, "xxvCSS20", false},
    {12, CSSERR_NODBMS_SUPPORT, "xxvCSSS0", false},
    {7, CSSERR_DBMSDLLFAIL, "RXvCSSD3", true},    // no library
    {40, CSSERR_DBMSDLLFAIL, "RXvCSSxx", true},   // unassigned
    {28, CSSERR_DBMSDLLFAIL, "RXvCSS24", true},   // loads, but fills nothing for 28
    {200, CSSERR_DBMSDLLFAIL, "RXvCSSxx", false}, // beyond the table
};

TEST_F(CssMapTest, FailuresAnswerMinusOneWithTheirCodeAndLeaveNothing)
{
    for (const MapCase& c : kFailures) {
        SCOPED_TRACE(static_cast<int>(c.Ver));
        VymLeaks before = Leaks();
        int reports = VymSysErrCount();
        Edata() = ERR_ExtErr{};
        Edata().ExtCode = 11;
        KqtSetToken(Edata().Token1, "older");
        s_RDBConnCB conn;
        EXPECT_EQ(Map(c.Ver, &conn), KQT_FAILED);
        EXPECT_EQ(conn.pCSSDBMSFuncs, nullptr);   // left unchanged
        EXPECT_EQ(Edata().ExtCode, c.ExtCode);
        EXPECT_STREQ(Edata().Token1, c.Token1);
        EXPECT_EQ(Edata().ErrCompId, KQT_COMP_CSS);
        EXPECT_EQ(Edata().RetCode, KQT_FAILED);
        if (c.Ver < CSS_NUM_DBMSVER) {
            EXPECT_EQ(Anchor()->pDBMSVec[c.Ver], nullptr);
        }
        ExpectSameHoldings(before);
        EXPECT_EQ(VymSysErrCount(), reports + 1);
        EXPECT_STREQ(VymLastSysErrTitle(), "Map Dbms DLL Failure");
        if (c.TriesLoad && c.Ver != 28) {
            // The loader's own code moved down with its name, and what the
            // area held before moved further.
            EXPECT_EQ(Edata().AuxCode, ENVERR_LIB_NOT_FOUND);
            EXPECT_STREQ(Edata().Token2, "EnvLoadSpgm");
            EXPECT_EQ(Edata().AncCode, 11);
            EXPECT_STREQ(Edata().Token3, "older");
        } else {
            EXPECT_EQ(Edata().AuxCode, 11);
            EXPECT_STREQ(Edata().Token2, "older");
        }
    }
}

TEST_F(CssMapTest, NoStorageForTheVectorAnswers7060)
{
    VymFaultSet("EnvStgAcq", 1);
    s_RDBConnCB conn;
    EXPECT_EQ(Map(kFakeDrvVer, &conn), KQT_FAILED);
    EXPECT_EQ(Edata().ExtCode, CSSERR_CTLBLKFAIL);
    EXPECT_STREQ(Edata().Token1, "CssDBMSCacheFunc");
    EXPECT_EQ(Anchor()->pDBMSVec[kFakeDrvVer], nullptr);
    // The next connection of the release tries again.
    EXPECT_EQ(Map(kFakeDrvVer, &conn), 0);
    EXPECT_EQ(conn.pCSSDBMSFuncs, Anchor()->pDBMSVec[kFakeDrvVer]);
}

TEST_F(CssMapTest, AMappedReleaseServesEveryConnectionWithoutAnotherLoad)
{
    VymLeaks before = Leaks();
    s_RDBConnCB first, second;
    ASSERT_EQ(Map(kFakeDrvVer, &first), 0);
    auto* vec = static_cast<CSS_DBMSFvec*>(first.pCSSDBMSFuncs);
    ASSERT_NE(vec, nullptr);
    EXPECT_EQ(vec, Anchor()->pDBMSVec[kFakeDrvVer]);
    EXPECT_EQ(std::string(vec->Header.CBName, sizeof vec->Header.CBName), "CSSDBMSFvec        ");
    EXPECT_EQ(vec->Header.CBId, KQT_CBID_DRVVEC);
    EXPECT_EQ(vec->Header.CBLength, sizeof(CSS_DBMSFvec));
    EXPECT_EQ(Leaks().Libraries, before.Libraries + 1);
    // A script set now would be forgotten if the driver were bound again.
    FakeDrvCtl* ctl = FakeDriverCtl(vec);
    ctl->Script(static_cast<int>(CssDrvSlot(44)), 1234, -1);
    ASSERT_EQ(Map(kFakeDrvVer, &second), 0);
    EXPECT_EQ(second.pCSSDBMSFuncs, vec);
    EXPECT_EQ(Leaks().Libraries, before.Libraries + 1);
    EXPECT_EQ(vec->pCssGetIdxRec(nullptr, nullptr), 1234);
}

TEST_F(CssMapTest, TwoThreadsMappingANewReleaseLoadItOnce)
{
    constexpr int kThreads = 4;
    VymLeaks before = Leaks();
    Meeting start(kThreads);
    void* got[kThreads] = {};
    int16_t rc[kThreads] = {};
    RunThreads(env, kThreads, [&](int i) {
        css->pCssThreadAct();
        s_RDBConnCB conn{};
        conn.DBMSDLLVer = kFakeDrvVer;
        start.Arrive();
        rc[i] = css->pCSSMapDBMSDLL(&conn);
        got[i] = conn.pCSSDBMSFuncs;
        css->pCssThreadTerm();
    });
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(rc[i], 0);
        EXPECT_EQ(got[i], Anchor()->pDBMSVec[kFakeDrvVer]);
    }
    EXPECT_EQ(Leaks().Libraries, before.Libraries + 1);
    EXPECT_EQ(Leaks().Blocks, before.Blocks + 1);   // one vector block
}

}  // namespace
