// Apply's request frame and initialisation phases over a scripted catalog.
#include "aplfix.h"

#include <cstring>

namespace {

using AplInit = AplIntTest;

// Counts by walking the table up to the row whose ErrCode is zero, so the terminator is not among
// the 82. The lookups then go through the error service by component and code, which works only if
// the table is registered there: 16524 and 16617 are found, 16610 has no row and must answer
// non-zero.
TEST_F(AplInit, MessageTableHas82RowsAndIsRegistered)
{
    int n = 0;
    for (const s_KQT_CompErrMsg* m = AplMessageTable(); m->ErrCode; ++m)
        ++n;
    EXPECT_EQ(n, 82);
    const char* id = nullptr;
    const char* text = nullptr;
    ASSERT_EQ(err->ErrGetMsgText(KQT_COMP_APL, 16524, &id, &text), 0);
    EXPECT_STREQ(id, "APLERR_CREXIT_LOADERR");
    EXPECT_STREQ(text, "Could not load Connflict Resolution Exit DLL of find function");
    ASSERT_EQ(err->ErrGetMsgText(KQT_COMP_APL, 16617, &id, &text), 0);
    EXPECT_STREQ(text, "");
    EXPECT_NE(err->ErrGetMsgText(KQT_COMP_APL, 16610, &id, &text), 0);
}

// The vector is fetched once and read again after each QHdynamn call, so the entries have to
// change in place: 2 clears them, 1 fills them again. The binding is restored and the process
// initialised before the test ends.
TEST_F(AplInit, BindingFillsAndClearsTheSixEntries)
{
    auto* v = static_cast<APL_PubFunc*>(VymCompVector(KQT_COMP_APL));
    EXPECT_EQ(v->pAplApply, APLApply);
    EXPECT_EQ(v->pAplStandAloneDeleteAll, APLStandAloneDeleteAll);
    QHdynamn(2);
    EXPECT_EQ(v->pAplProcessInit, nullptr);
    EXPECT_EQ(v->pAplApply, nullptr);
    EXPECT_EQ(v->pAplStandAloneDeleteAll, nullptr);
    QHdynamn(1);
    EXPECT_EQ(v->pAplThreadTerm, APL_ThreadTerm);
    ASSERT_EQ(APL_ProcessInit(), 0);
}

// Each catalog failure of each of the four calls, as phase 1 reports it.
struct CatalogCase {
    // Doubles as the key into the catalog's scripted failures and as the message expected in the
    // thread block when Result is -1.
    const char* Call;
    int16_t Code;
    int16_t Result;       // 17005 or -1
    int16_t ErrCode;
    const char* Tok1;     // the table token or the alias
};

class AplCatalog : public AplIntTest, public ::testing::WithParamInterface<CatalogCase> {};

// Scripts one call to fail and runs phase 1 on a single table. A code that maps to a validation
// error sets an APL code and a token: GetTblHandle failing with 7507 gives 17005, 16507 and the
// alias DB. An unmapped code such as 7001 gives -1, records no APL code and leaves the failing
// call's name as the message. Rows failing in GethConn still show the creator main in the token;
// later calls show it dropped.
TEST_P(AplCatalog, MapsTheCode)
{
    const CatalogCase& c = GetParam();
    Fake("T1", {"ID", "NAME"}, {"ID"});
    cat.Fail[c.Call] = c.Code;
    Req r;
    r.Add("DB", "main", "T1");
    EXPECT_EQ(Phase1(r), c.Result);
    ASSERT_NE(cb, nullptr);
    EXPECT_EQ(cb->ErrCode, c.ErrCode);
    EXPECT_STREQ(cb->ErrTok1, c.Tok1);
    if (c.Result == KQT_FAILED)
        EXPECT_STREQ(td->pErrMsg, c.Call);
    else
        EXPECT_STREQ(td->pErrMsg, "APL_VALIDATION_ERROR");
    End();
}

// SQLite connections allow no owners: the creator is empty in the token.
const CatalogCase kCatalogCases[] = {
    {"GethConn", 7500, 17005, 16502, "DB.main.T1"},   {"GethConn", 7507, 17005, 16507, "DB"},
    {"GethConn", 7004, 17005, 16507, "DB"},           {"GethConn", 7003, 17005, 16508, "DB.main.T1"},
    {"GethConn", 7009, 17005, 16506, "DB.main.T1"},   {"GethConn", 7001, -1, 0, ""},
    {"GetTblHandle", 7500, 17005, 16502, "DB..T1"},   {"GetTblHandle", 7009, 17005, 16506, "DB..T1"},
    {"GetTblHandle", 7003, 17005, 16508, "DB..T1"},   {"GetTblHandle", 7004, 17005, 16507, "DB"},
    {"GetTblHandle", 7507, 17005, 16507, "DB"},       {"GetTblHandle", -1, -1, 0, ""},
    {"TblCols", 7500, 17005, 16502, "DB..T1"},        {"TblCols", 7009, 17005, 16506, "DB..T1"},
    {"TblCols", 7003, 17005, 16508, "DB..T1"},        {"TblCols", 7004, 17005, 16507, "DB"},
    {"TblCols", 7507, 17005, 16507, "DB"},            {"TblCols", 7001, -1, 0, ""},
    {"TblPK", 7500, 17005, 16502, "DB..T1"},          {"TblPK", 7009, 17005, 16506, "DB..T1"},
    {"TblPK", 7003, 17005, 16508, "DB..T1"},          {"TblPK", 7004, 17005, 16507, "DB"},
    {"TblPK", 7507, 17005, 16507, "DB"},              {"TblPK", 7001, -1, 0, ""},
};
INSTANTIATE_TEST_SUITE_P(Calls, AplCatalog, ::testing::ValuesIn(kCatalogCases));

// The input "name" skips the earlier "Name" and takes column 2, its exact match; "NOTE" has no
// exact match and falls back to "Note", column 3.
TEST_F(AplInit, ColumnsMatchExactlyThenWithoutCase)
{
    Fake("T1", {"ID", "Name", "name", "Note"});
    Req r;
    // Clears the permission on the first input column only, so "name" ends without
    // APL_COL_ALLOWUPDATE while "NOTE" keeps it.
    r.Add("DB", nullptr, "T1", {"name", "NOTE"}).pInputCols->AllowUpdate = 0;
    ASSERT_EQ(Phase1(r), 0);
    const RDB_ColList* l = cb->pTableList->pDBMSColList;
    EXPECT_EQ(l->Col[0].Status, 0x40) << "unnamed columns keep the catalog's status";
    EXPECT_EQ(l->Col[1].Status, 0x40) << "the exact match wins over the first without case";
    EXPECT_EQ(l->Col[2].Status, APL_COL_INZELVODEF);
    EXPECT_EQ(l->Col[3].Status, APL_COL_INZELVODEF | APL_COL_ALLOWUPDATE);
    EXPECT_EQ(cb->pTableList->NumInputCols, 2);
    EXPECT_STREQ(cb->pTableList->pCreatorID, "");
    EXPECT_EQ(cb->pTableList->PKType, 'P');
    EXPECT_EQ(cb->pTableList->pDBMSPKColList, nullptr);
    End();
}

// ID is found and GONE is not, so the second token names the column that failed, not the first one
// listed.
TEST_F(AplInit, AnUnknownColumnGives16505WithBothTokens)
{
    Fake("T1", {"ID"});
    Req r;
    r.Add("DB", "x", "T1", {"ID", "GONE"});
    EXPECT_EQ(Phase1(r), APL_VALIDATION_ERROR);
    EXPECT_EQ(cb->ErrCode, APLERR_COL_NOT_FOUND);
    EXPECT_STREQ(cb->ErrTok1, "DB..T1");
    EXPECT_STREQ(cb->ErrTok2, "GONE");
    End();
}

// Unlike the TblPK codes in the cases above, these three do not stop the request: phase 1 succeeds
// and the table looks like one without a key.
TEST_F(AplInit, KeysThatCannotBeReadGivePKTypeP)
{
    for (int16_t code : {7005, 7006, 7007}) {
        // The catalog outlives each pass of the loop, so it starts afresh to drop the previous
        // table and scripted code.
        cat = FakeCatalog{};
        Fake("T1", {"ID"}, {"ID"});
        cat.Fail["TblPK"] = code;
        Req r;
        r.Add("DB", nullptr, "T1");
        ASSERT_EQ(Phase1(r), 0) << code;
        EXPECT_EQ(cb->pTableList->PKType, 'P') << code;
        EXPECT_EQ(cb->pTableList->pDBMSPKColList, nullptr) << code;
        End();
    }
}

// The key list follows the catalog's key order, C before A, not the column order, and is filled
// although the request names only B. T2's key names Z, which the table lacks: that is a plain
// failure with a system error title, not a validation error.
TEST_F(AplInit, TheKeyInKeyOrderAndAMissingKeyColumnFails)
{
    Fake("T1", {"A", "B", "C"}, {"C", "A"});
    Fake("T2", {"A"}, {"A", "Z"});
    Req r;
    r.Add("DB", nullptr, "T1", {"B"});
    ASSERT_EQ(Phase1(r), 0);
    const RDB_ColList* k = cb->pTableList->pDBMSPKColList;
    ASSERT_NE(k, nullptr);
    ASSERT_EQ(k->NumCols, 2);
    EXPECT_STREQ(k->Col[0].ColDef.pColName, "C");
    EXPECT_STREQ(k->Col[1].ColDef.pColName, "A");
    EXPECT_EQ(k->Col[0].Status, 0);
    EXPECT_EQ(cb->pTableList->PKType, 'D');
    End();

    Req r2;
    r2.Add("DB", nullptr, "T2");
    EXPECT_EQ(Phase1(r2), KQT_FAILED);
    EXPECT_STREQ(VymLastSysErrTitle(), "PK Col not found in Table");
    End();
}

// The changes go through the reference into the scripted catalog, so they must come before phase 1
// reads it. UserTypes runs parallel to the columns, and only B gets a type name. The flag is
// masked out because Status carries other bits too.
TEST_F(AplInit, UserTypedColumnsOfDb2UdbNeedACast)
{
    FakeTable& t = Fake("T1", {"A", "B"});
    t.DBMSType = 'C';
    t.UserTypes = {"", "MONEY"};
    Req r;
    r.Add("DB", nullptr, "T1");
    ASSERT_EQ(Phase1(r), 0);
    const RDB_ColList* l = cb->pTableList->pDBMSColList;
    EXPECT_EQ(l->Col[0].Status & APL_COL_NEEDSUDTCAST, 0);
    EXPECT_EQ(l->Col[1].Status & APL_COL_NEEDSUDTCAST, APL_COL_NEEDSUDTCAST);
    End();
}

}  // namespace
