// test_mvsesql - the DB2 for MVS embedded SQL function on the shared frame:
// the package set to the alias's collection (8 bytes, blank-padded) and back
// to "NULLID  " after success and every failure, requests without
// statements, the DB2 error report into the relational thread block, the
// not found exit, and the code page translation and cut of fetched names.
#include "mvsdrv.h"

namespace {

using vymdb2rt::Row;

// The record is null throughout, so the function has to get through these requests, -1 included,
// without reading one.
TEST_F(MvsTest, RequestsWithoutStatementsRunOnlyThePackageSets)
{
    for (int16_t request : {32, 33, 34, 35, 37, -1}) {
        Fresh();
        EXPECT_EQ(MvsESql(conn, nullptr, request), 0) << request;
        EXPECT_EQ(PackageSets(), (std::vector<std::string>{"VYMCOLL ", "NULLID  "})) << request;
        // Statements() counts the package sets as well, so 2 leaves no room for SQL of the
        // request's own.
        EXPECT_EQ(Statements(), 2) << request;
        EXPECT_EQ(Traced("STDX", "CSSDB2V0610ESql", "Success"), 1) << request;
        EXPECT_EQ(td()->VymDBMSActv, 0) << request;
    }
}

TEST_F(MvsTest, TheCollectionIsSentAsItsFirstEightCharactersBlankPadded)
{
    const struct {
        const char* qual;
        const char* sent;
    } cases[] = {{"ABCDEFGHIJ", "ABCDEFGH"}, {"ABC", "ABC     "}, {"", "        "}};
    for (const auto& k : cases) {
        Fresh();
        conn->pDBAliasStoredProcQual = k.qual;
        EXPECT_EQ(MvsESql(conn, nullptr, 33), 0) << k.qual;
        EXPECT_EQ(PackageSets(), (std::vector<std::string>{k.sent, "NULLID  "})) << k.qual;
    }
}

TEST_F(MvsTest, AnUnboundCollectionIsADb2ErrorInTheRelationalThreadBlock)
{
    Fresh();
    conn->pDBAliasStoredProcQual = "NOCOLL";
    CSS_TLCtlRec l = TblList("ABC", "%", 2);
    // Called directly, not through MvsTLst, so the error exit below is traced under ESql itself.
    EXPECT_EQ(MvsESql(conn, reinterpret_cast<uint8_t*>(&l), MVS_RQ_TLST), 7500);
    EXPECT_EQ(Edata().ExtCode, 7500);
    EXPECT_STREQ(Edata().Token1, "SQL Error=-805");
    EXPECT_EQ(Edata().ErrCompId, KQT_COMP_CSS);
    EXPECT_EQ(Edata().RetCode, 7500);
    auto* rtb = static_cast<RDB_ThrdBlk*>(td()->pRdbTb);
    // An ASSERT, because the checks after it dereference the block.
    ASSERT_NE(rtb, nullptr);
    EXPECT_EQ(rtb->dberr.ErrPresent, 1);
    EXPECT_EQ(rtb->dberr.hConn, conn);
    EXPECT_EQ(rtb->dberr.NonFatalCode, -1);
    EXPECT_STREQ(rtb->dberr.FuncName, "CSSDB2V0610ESql");
    EXPECT_EQ(rtb->dberr.ErrStmtLen, 0);
    const s_DB2CS_ErrInfo& d = rtb->db.DB2CS;
    // The one failing statement fills two error entries with the same state and code; their texts
    // are only required not to be empty.
    EXPECT_EQ(d.NumErrs, 2);
    EXPECT_STREQ(d.SQLState[0], "51002");
    EXPECT_STREQ(d.SQLState[1], "51002");
    EXPECT_EQ(d.NativeError[0], -805);
    EXPECT_EQ(d.NativeError[1], -805);
    EXPECT_EQ(d.SQLCASqlcode, -805);
    EXPECT_NE(d.MsgText[0][0], '\0');
    EXPECT_NE(d.MsgText[1][0], '\0');
    EXPECT_EQ(Traced("EXCP", "ErrDbmsErr"), 1);
    EXPECT_EQ(Traced("EXCP", "CSSDB2V0610ESql", "Error Exit"), 1);
    EXPECT_EQ(td()->VymDBMSActv, 0);
    // Setting an unbound collection succeeds by itself; the error comes only with the first
    // statement that needs a package from it, and the reset still follows.
    EXPECT_EQ(PackageSets(), (std::vector<std::string>{"NOCOLL  ", "NULLID  "}));
    EXPECT_EQ(Inputs(21).size(), 1u);   // its first statement found no package
}

TEST_F(MvsTest, EveryFailureEndsWithTheNullidPackageSet)
{
    struct Case {
        const char* what;
        // Section 0 marks the case without an SQL fault; call is the ordinal of the failing call
        // of that type, so 2 with SQLRT_FETCH lets the first fetch through.
        int section, callType, call;
        // The sign does not matter: the positive 12, a warning, ends in 7500 just like the
        // negative codes.
        int32_t sqlcode;
        int16_t rc;
        const char* token;
    } cases[] = {
        {"open fails", 21, SQLRT_OPEN, 1, -904, 7500, "SQL Error=-904"},
        {"a warning at the second fetch", 21, SQLRT_FETCH, 2, 12, 7500, "SQL Error=12"},
        {"synonym cursor", 25, SQLRT_OPEN, 1, -911, 7500, "SQL Error=-911"},
        {"no element", 0, 0, 0, 0, 7060, "GetEle Cid=ABC     ,Tbl=%"},
    };
    for (const Case& k : cases) {
        Fresh();
        if (k.section)
            vymdb2rt::InjectFault({"RX0CD229", k.section, k.callType, k.call, k.sqlcode, "01545"});
        else
            VymFaultSet("MemHeapAllocEntryLong", 1);
        CSS_TLCtlRec l = TblList("ABC", "%", 2);
        EXPECT_EQ(MvsTLst(conn, &l), k.rc) << k.what;
        // Disarmed before the checks, so that the allocation fault cannot reach them or the next
        // case.
        VymFaultClearAll();
        EXPECT_STREQ(Edata().Token1, k.token) << k.what;
        // Only the last set is compared, since the failures strike at different depths of the
        // request.
        EXPECT_EQ(PackageSets().back(), "NULLID  ") << k.what;
        EXPECT_EQ(td()->VymDBMSActv, 0) << k.what;
        EXPECT_EQ(Traced("EXCP", "CSSDB2V0610TLst", "Error Exit"), 1) << k.what;
    }
}

TEST_F(MvsTest, NotFoundWritesNoErrorRecordAndKeepsTheEarlierCode)
{
    Fresh();
    // Seeded so that a written error record would show: AuxCode and Token2 must survive, while
    // ExtCode and Token1 are still set to the not found values.
    Edata().AuxCode = 1234;
    std::snprintf(Edata().Token2, sizeof Edata().Token2, "%s", "earlier");
    CSS_TLCtlRec l = TblList("NOBODY", "%", 2);
    EXPECT_EQ(MvsTLst(conn, &l), 7071);
    EXPECT_EQ(Edata().ExtCode, 7071);
    EXPECT_STREQ(Edata().Token1, "Cid=NOBODY  ,Tbl=%");
    EXPECT_EQ(Edata().AuxCode, 1234);
    EXPECT_STREQ(Edata().Token2, "earlier");
    // Unlike the failures above, not found leaves by the normal exit trace, carrying 7071 as its
    // return code.
    EXPECT_EQ(Traced("EXCP"), 0);
    EXPECT_EQ(Traced("STDX", "CSSDB2V0610TLst", "MyRet=7071"), 1);
    EXPECT_EQ(l.NumRecs, 0);
    EXPECT_EQ(l.pTblList, nullptr);
    EXPECT_EQ(PackageSets().back(), "NULLID  ");
}

TEST_F(MvsTest, FetchedCreatorsAreTranslatedThenCutNamesKept)
{
    // A marking pair: outbound lower case to upper, inbound '#' to a blank
    // and 'q' to 'Q'.
    uint8_t in[256], out[256];
    // Both tables start as the identity, so bytes not changed below pass through as they are.
    for (int i = 0; i < 256; ++i)
        in[i] = out[i] = static_cast<uint8_t>(i);
    for (int ch = 'a'; ch <= 'z'; ++ch)
        out[ch] = static_cast<uint8_t>(ch - 'a' + 'A');
    // A '#' turned into a blank proves the order: cutting before translating would find no
    // trailing blanks in "SYSIBM##" and leave two behind.
    in['#'] = ' ';
    in['q'] = 'Q';
    conn->pInputCPXlateTable = in;
    conn->pOutputCPXlateTable = out;
    Fresh();
    vymdb2rt::Script("RX0CD229", 19, {}, {
        Row{std::string("SYSIBM##"), std::string("qTABLE"), int64_t{5}, std::string("T")},
        Row{std::string("        "), std::string("EIGHTEEN_CHARS_AB "), int64_t{6}, std::string("T")},
        Row{std::string("AB  "), std::string("T#"), int64_t{7}, std::string("V")},
    });
    // Creator and name go in as lower case, so the upper case inputs checked below can only come
    // from the outbound table.
    CSS_TLCtlRec l = TblList("abc", "t1", 0, "TVA-");
    EXPECT_EQ(MvsTLst(conn, &l), 0);
    // Both tables are locals of this test, and a failing ASSERT returns at once, so the connection
    // must let go of them before the first one.
    conn->pInputCPXlateTable = conn->pOutputCPXlateTable = nullptr;
    ASSERT_EQ(Inputs(19).size(), 1u);
    EXPECT_NE(Inputs(19)[0].find("cname='ABC     '"), std::string::npos) << Inputs(19)[0];
    EXPECT_NE(Inputs(19)[0].find("tname='T1'"), std::string::npos) << Inputs(19)[0];
    // "SYSIBM  " after translation loses its blanks; 8 blanks become empty;
    // a shorter creator and every name keep their blanks.
    EXPECT_EQ(Names(l.pTblList), (std::vector<std::string>{"SYSIBM.QTABLE:T", ".EIGHTEEN_CHARS_AB :T", "AB  .T :V"}));
}

}  // namespace
