// The fake catalog driver: bound through the name map like a driver,
// recording every member call, answering what a test scripts.
#include "cssfix.h"

#include <stdexcept>

namespace {

// Drives the fake from both ends: a test calls through the member pointers of vec, then reads what
// happened through ctl, the control block found from that same vector. SetUp maps the driver anew
// for each test. Script, Throw and Serve decide how a member answers, and Calls and CallCount read
// the record back. These take a slot index, 0 for pCssGetTblRec, and CssDrvSlot supplies the
// others. The server lambda captures nothing, so it reaches the catalog through g_servedBy, which
// must be set before the first served call.
FakeDrvCtl* g_servedBy;   // the driver whose catalog the test server reads

class CssDrvTest : public CssTest {
protected:
    // The base SetUp runs first because it supplies css. A failed ASSERT here keeps the test body
    // from running with a null vec or ctl.
    void SetUp() override
    {
        CssTest::SetUp();
        vec = MapDriver(css->pCSSMapDBMSDLL);
        ASSERT_NE(vec, nullptr);
        ctl = FakeDriverCtl(vec);
        ASSERT_NE(ctl, nullptr);
    }
    // Treats the members from pCssGetTblRec on as one array of CSS_DRV_MEMBERS pointers. This
    // holds only while they lie side by side in slot order.
    void** Members() { return reinterpret_cast<void**>(&vec->pCssGetTblRec); }

    CSS_DBMSFvec* vec = nullptr;
    FakeDrvCtl* ctl = nullptr;
};

TEST_F(CssDrvTest, BindingFillsEveryMemberOfItsReleaseAndUnbindingClearsThem)
{
    EXPECT_EQ(ctl->DBMSDLLVer, kFakeDrvVer);
    EXPECT_EQ(ctl->Header.CBId, KQT_CBID_COLVEC);
    for (int i = 0; i < CSS_DRV_MEMBERS; ++i)
        EXPECT_NE(Members()[i], nullptr) << ctl->MemberName(i);
    // First, middle and last names pin the slot order; a member put in or left out would shift at
    // least the last.
    EXPECT_STREQ(ctl->MemberName(0), "pCssGetTblRec");
    EXPECT_STREQ(ctl->MemberName(static_cast<int>(CssDrvSlot(176))), "pCssIntTBLProc");
    EXPECT_STREQ(ctl->MemberName(CSS_DRV_MEMBERS - 1), "pCssDdlROLProc");
    // No other release's vector is touched.
    for (int v = 0; v < CSS_NUM_DBMSVER; ++v) {
        if (v != kFakeDrvVer) {
            EXPECT_EQ(Anchor()->pDBMSVec[v], nullptr);
        }
    }

    // Copied before the unload, so that the comparison below can show the members cleared and the
    // header left as it was.
    FRM_FootPrint header = vec->Header;
    env->EnvUnloadSpgm(KQT_COMP_CSS, 0, kFakeDrvName);
    for (int i = 0; i < CSS_DRV_MEMBERS; ++i)
        EXPECT_EQ(Members()[i], nullptr) << i;
    EXPECT_EQ(vec->pDBMSImpColVec, nullptr);
    EXPECT_EQ(std::memcmp(&header, &vec->Header, sizeof header), 0);
}

TEST_F(CssDrvTest, MembersRecordTheirCallsAndAnswerByDefault)
{
    s_RDBConnCB conn{};
    CSS_IdxRec req{};   // no table: nothing to list
    EXPECT_EQ(vec->pCssGetIdxRec(&conn, &req), CSSERR_CACHENOTFND);
    // These ints serve as distinct addresses to find again in Arg1 and Arg2; nothing may be read
    // through them as the cast types.
    int cols = 0, tbl = 0, colRec = 0;
    EXPECT_EQ(vec->pCssIntCOLProc(reinterpret_cast<s_CSS_IntColArray*>(&cols), reinterpret_cast<s_CSS_IntTbl*>(&tbl),
                                  reinterpret_cast<CSS_ColRec*>(&colRec), 2),
              0);
    EXPECT_EQ(vec->pCssDdlTBLProc(nullptr, nullptr, 0), 0);

    FakeDrvCall calls[8];
    ASSERT_EQ(ctl->Calls(calls, 8), 3);
    EXPECT_EQ(calls[0].Slot, static_cast<int>(CssDrvSlot(44)));
    EXPECT_EQ(calls[0].Arg1, &conn);
    EXPECT_EQ(calls[0].Arg2, &req);
    EXPECT_EQ(calls[1].Slot, static_cast<int>(CssDrvSlot(180)));
    EXPECT_EQ(calls[1].Arg1, &cols);
    EXPECT_EQ(calls[1].Arg2, &tbl);
    EXPECT_EQ(calls[1].Value, 2);
    EXPECT_EQ(calls[2].Slot, static_cast<int>(CssDrvSlot(264)));
    EXPECT_EQ(ctl->CallCount(-1), 3);
    EXPECT_EQ(ctl->CallCount(static_cast<int>(CssDrvSlot(44))), 1);
}

TEST_F(CssDrvTest, ScriptedAnswersThrowsAndServers)
{
    const int getCol = static_cast<int>(CssDrvSlot(60));
    // Two scripted answers, then the default again: the third call gives CSSERR_CACHENOTFND.
    ctl->Script(getCol, RDB_DBMS_ERROR, 2);
    EXPECT_EQ(vec->pCssGetColRec(nullptr, nullptr), RDB_DBMS_ERROR);
    EXPECT_EQ(vec->pCssGetColRec(nullptr, nullptr), RDB_DBMS_ERROR);
    EXPECT_EQ(vec->pCssGetColRec(nullptr, nullptr), CSSERR_CACHENOTFND);

    ctl->Throw(getCol, 1);
    EXPECT_THROW(vec->pCssGetColRec(nullptr, nullptr), std::exception);
    EXPECT_EQ(vec->pCssGetColRec(nullptr, nullptr), CSSERR_CACHENOTFND);

    // A server answers from the fixture catalog.
    g_servedBy = ctl;
    ctl->Serve(0, [](int, void*, void* req, void*, int16_t) -> int16_t {
        return g_servedBy->Find("KQTDEMO", static_cast<const char*>(req)) ? 0 : CSSERR_CACHENOTFND;
    });
    EXPECT_EQ(vec->pCssGetTblRec(nullptr, reinterpret_cast<CSS_TblRec*>(const_cast<char*>("CUSTOMER"))), 0);
    EXPECT_EQ(vec->pCssGetTblRec(nullptr, reinterpret_cast<CSS_TblRec*>(const_cast<char*>("NOSUCH"))),
              CSSERR_CACHENOTFND);
    // Three calls around Script and two around Throw make 5, so the call that threw is counted
    // too; the served calls went to slot 0.
    EXPECT_EQ(ctl->CallCount(getCol), 5);

    ctl->Reset();
    EXPECT_EQ(ctl->CallCount(-1), 0);
    EXPECT_EQ(vec->pCssGetColRec(nullptr, nullptr), CSSERR_CACHENOTFND);
}

TEST_F(CssDrvTest, TheFixtureCatalogIsReadable)
{
    ASSERT_GT(ctl->NumTables, 0);
    const FakeDrvTable* orders = ctl->Find("KQTDEMO", "ORDERS");
    ASSERT_NE(orders, nullptr);
    EXPECT_EQ(orders->Type, 'T');
    ASSERT_EQ(orders->NumCols, 4);
    EXPECT_STREQ(orders->Cols[0].Name, "ORDER_ID");
    EXPECT_EQ(orders->Cols[0].KeySeq, 1);
    const FakeDrvTable* view = ctl->Find("KQTDEMO", "CUST_CITY");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Type, 'V');
    EXPECT_NE(view->ViewText, nullptr);
    EXPECT_EQ(ctl->Find("KQTDEMO", "NOSUCH"), nullptr);
}

// Registry text that makes the fake present itself as release 16, under the library name that
// Ctl_DllName holds for that release. The number must equal DBMSDLLVER_ODBC, which the test maps
// and compares.
class CssDrvReleaseTest : public CssTest {
    std::string ExtraRegistry() override { return "RXvCSSO0 = rx0fkd00\n[FAKEDRIVER]\nDBMSDLLVer = 16\n"; }
};

TEST_F(CssDrvReleaseTest, TheConfiguredReleaseIsBound)
{
    CSS_DBMSFvec* vec = MapDriver(css->pCSSMapDBMSDLL, DBMSDLLVER_ODBC);
    ASSERT_NE(vec, nullptr);
    EXPECT_EQ(FakeDriverCtl(vec)->DBMSDLLVer, DBMSDLLVER_ODBC);
}

}  // namespace
