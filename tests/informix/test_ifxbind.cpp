// Binding of the Informix drivers: the members each release writes, the
// column-vector block and its lists laid out as the procedure records are,
// unbinding (twice), a refused block, and every member filled, none answering
// 7005.
#include "ifxfix.h"

#include <set>

namespace {

using IfxBindTest = IfxTest;

void* const* Slots(const CSS_DBMSFvec* v)
{
    // Treats the members as an array of pointers with pCssGetTblRec as slot 0, so loops can test
    // them by index. This needs the CSS_DRV_MEMBERS pointers from there on to lie next to each
    // other.
    return reinterpret_cast<void* const*>(&v->pCssGetTblRec);
}

// Bytes of a record laid out by a list (its last field's end, rounded).
int32_t RecLen(RDB_PubFunc* rdb, RDB_ColList* list)
{
    // `len` starts at 0, so a failed calculation that leaves it alone also shows up as a wrong
    // length in the caller's comparison.
    int32_t len = 0;
    EXPECT_EQ(rdb->RDBCalcColList(list, &len), 0);
    return len;
}

TEST_P(IfxBindTest, SeventyMembersAreSetTenStayNullAndTheBlockHoldsFortySixLists)
{
    AddIfx();
    CSS_DBMSFvec* v = Vec(Conn());
    ASSERT_NE(v, nullptr);
    // Catalog services keeps one vector per release, indexed by version number (21 or 20), and the
    // connection must use that same one.
    EXPECT_EQ(Anchor()->pDBMSVec[Rel().Ver], v);
    // UdtData, RulData, DftData, DbnList, SeqRec, SeqList, ErrMsg, UdtList, RuleList, DfltList.
    const std::set<size_t> nulls = {CssDrvSlot(68),  CssDrvSlot(92),  CssDrvSlot(96),  CssDrvSlot(108),
                                    CssDrvSlot(128), CssDrvSlot(132), CssDrvSlot(160), CssDrvSlot(164),
                                    CssDrvSlot(168), CssDrvSlot(172)};
    // The comparison works both ways: a listed slot that is filled fails, and so does an unlisted
    // slot that is null.
    for (size_t i = 0; i < CSS_DRV_MEMBERS; ++i)
        EXPECT_EQ(Slots(v)[i] == nullptr, nulls.count(i) == 1) << "slot " << i;
    // Two of the ten are tested by name as well, which does not depend on the slot numbers above.
    EXPECT_EQ(v->pCssGetUdtData, nullptr);
    EXPECT_EQ(v->pCssGetDfltList, nullptr);

    auto* blk = static_cast<CSS_IFX_ColVec*>(v->pDBMSImpColVec);
    ASSERT_NE(blk, nullptr);
    // The name is blank-padded: 14 letters and 5 blanks make the 19 characters compared. Giving
    // the length means no terminating zero is needed.
    EXPECT_EQ(std::string(blk->Header.CBName, 19), "InformixColVec     ");
    EXPECT_EQ(std::string(blk->Header.Prefix, 4), "KQT_");
    EXPECT_EQ(blk->Header.FootPrintId, '>');
    EXPECT_EQ(blk->Header.CBId, KQT_CBID_COLVEC);
    EXPECT_EQ(blk->Header.CBVer, 0);
    EXPECT_EQ(blk->Header.CBLength, IfxBlockSize(Rel().Ver));
    const IfxRows* rows = IfxRowTables(Rel().Ver);
    // Each list must have as many columns as the driver's own row table for this release says. The
    // ASSERT ends the test before a null list is dereferenced.
    for (int i = 0; i < IFX_LIST_COUNT; ++i) {
        ASSERT_NE(blk->p[i], nullptr) << i;
        EXPECT_EQ(blk->p[i]->NumCols, rows[i].Count) << i;
        // Every list lies inside the block.
        EXPECT_GT(reinterpret_cast<char*>(blk->p[i]), reinterpret_cast<char*>(blk));
        EXPECT_LT(reinterpret_cast<char*>(blk->p[i]), reinterpret_cast<char*>(blk) + blk->Header.CBLength);
    }
    // The lists lay the records out as the driver's records are.
    bool v21 = Rel().Ver == 21;
    // Records whose layout differs by release pick their struct through `v21`; those with a plain
    // Ifx name, such as IfxObjEQC, share one layout between both.
    struct Case {
        IfxList list;
        size_t size;
    } cases[] = {
        {IFX_TBLSQC, v21 ? sizeof(Ifx921::ObjSQC) : sizeof(Ifx723::ObjSQC)},
        {IFX_TBLREC, v21 ? sizeof(Ifx921::ObjRec) : sizeof(Ifx723::ObjRec)},
        {IFX_TBLEXP, v21 ? sizeof(Ifx921::ObjExp) : sizeof(Ifx723::ObjExp)},
        {IFX_TBLEQC, sizeof(IfxObjEQC)},
        {IFX_VUETXT, sizeof(IfxVueTxt)},
        {IFX_VUEEXP, sizeof(IfxVueRec)},
        {IFX_TLTSQC, v21 ? sizeof(Ifx921::TltSQC) : sizeof(Ifx723::TltSQC)},
        {IFX_TLTREC, v21 ? sizeof(Ifx921::TltRec) : sizeof(Ifx723::TltRec)},
        {IFX_COLREC, v21 ? sizeof(Ifx921::ColRec) : sizeof(Ifx723::ColRec)},
        {IFX_COLEXP, v21 ? sizeof(Ifx921::ColExp) : sizeof(Ifx723::ColExp)},
        {IFX_IDXREC, v21 ? sizeof(Ifx921::IdxRec) : sizeof(Ifx723::IdxRec)},
        {IFX_UNQREC, v21 ? sizeof(Ifx921::UnqRec) : sizeof(Ifx723::UnqRec)},
        {IFX_ILTSQC, sizeof(IfxIltSQC)},
        {IFX_ILTREC, v21 ? sizeof(Ifx921::IltRec) : sizeof(Ifx723::IltRec)},
        {IFX_RELSQC, v21 ? sizeof(Ifx921::RelSQC) : sizeof(Ifx723::RelSQC)},
        {IFX_RELREC, v21 ? sizeof(Ifx921::RelRec) : sizeof(Ifx723::RelRec)},
        {IFX_CONSQC, v21 ? sizeof(Ifx921::ConSQC) : sizeof(Ifx723::ConSQC)},
        {IFX_CONREC, sizeof(IfxConRec)},
        {IFX_RLTSQC, v21 ? sizeof(Ifx921::RltSQC) : sizeof(Ifx723::RltSQC)},
        {IFX_RLTREC, v21 ? sizeof(Ifx921::RltRec) : sizeof(Ifx723::RltRec)},
        {IFX_CHKREC, v21 ? sizeof(Ifx921::ChkRec) : sizeof(Ifx723::ChkRec)},
        {IFX_CHKTXT, sizeof(IfxChkTxt)},
        {IFX_CHKSQC, sizeof(IfxChkSQC)},
    };
    // The length computed from the column list must equal the struct's size. If the two drifted
    // apart, a fetched row would no longer match the fields the driver reads through the struct.
    for (const Case& k : cases)
        EXPECT_EQ(static_cast<size_t>(RecLen(rdb, blk->p[k.list])), k.size) << k.list;
    // Sizes of later members' records: 7.23 keeps the text pieces and the signature.
    EXPECT_EQ(RecLen(rdb, blk->p[IFX_IDXREC]), v21 ? 150 : 80);
    // Literal sizes catch what the sizeof comparison cannot: a struct and its list changed in the
    // same way would still agree with each other, but not with these numbers.
    EXPECT_EQ(RecLen(rdb, blk->p[IFX_ILTREC]), v21 ? 1332 : 456);
    EXPECT_EQ(RecLen(rdb, blk->p[IFX_RELREC]), v21 ? 476 : 172);
    EXPECT_EQ(RecLen(rdb, blk->p[IFX_CHKTXT]), 40);
    EXPECT_EQ(RecLen(rdb, blk->p[IFX_SIGREC]), 68);
    EXPECT_EQ(RecLen(rdb, blk->p[IFX_TRITXT]), 266);
    EXPECT_EQ(RecLen(rdb, blk->p[IFX_SYNREC]), v21 ? 288 : 120);
    // Single-byte fields right after a VARCHAR lie where the binder puts
    // them: after its terminating zero, at an odd offset.
    struct Field {
        // `col` counts from 0 in the list. The late entries matter most: in IFX_IDXREC, KeyCnt is
        // column 8 and Keys[15] is column 24, with fifteen columns between them for the earlier
        // keys, so a wrong offset at one key would carry through to the last.
        IfxList list;
        int col;
        size_t at921, at723;
    } fields[] = {
        {IFX_IDXREC, 2, offsetof(Ifx921::IdxRec, UnqIdx), offsetof(Ifx723::IdxRec, UnqIdx)},
        {IFX_IDXREC, 8, offsetof(Ifx921::IdxRec, KeyCnt), offsetof(Ifx723::IdxRec, KeyCnt)},
        {IFX_IDXREC, 24, offsetof(Ifx921::IdxRec, Keys[15]), offsetof(Ifx723::IdxRec, Keys[15])},
        {IFX_ILTREC, 4, offsetof(Ifx921::IltRec, UnqIdx), offsetof(Ifx723::IltRec, UnqIdx)},
        {IFX_ILTREC, 7, offsetof(Ifx921::IltRec, Keys[0].Order), offsetof(Ifx723::IltRec, Keys[0].Order)},
        {IFX_ILTREC, 36, offsetof(Ifx921::IltRec, Keys[15].CNameLen), offsetof(Ifx723::IltRec, Keys[15].CNameLen)},
        {IFX_RELREC, 3, offsetof(Ifx921::RelRec, ParType), offsetof(Ifx723::RelRec, ParType)},
        {IFX_RELREC, 6, offsetof(Ifx921::RelRec, ParRid), offsetof(Ifx723::RelRec, ParRid)},
        {IFX_RELREC, 15, offsetof(Ifx921::RelRec, ParTid), offsetof(Ifx723::RelRec, ParTid)},
        {IFX_CHKREC, 4, offsetof(Ifx921::ChkRec, Name), offsetof(Ifx723::ChkRec, Name)},
    };
    for (const Field& f : fields)
        EXPECT_EQ(static_cast<size_t>(blk->p[f.list]->Col[f.col].Offset), v21 ? f.at921 : f.at723)
            << f.list << " " << f.col;
    // The owner's column of CSSGOBJ's result starts after the 26 bytes of numbers and letters.
    EXPECT_EQ(blk->p[IFX_TBLREC]->Col[8].Offset, 26);
    // This checks the 9.21 struct in both runs, while the line before checks the list of the
    // release under test. The offset is the same for both because the owner's width, 32 or 8,
    // affects only what follows it.
    EXPECT_EQ(offsetof(Ifx921::ObjRec, Owner), 26u);
}

TEST_P(IfxBindTest, UnbindingTwiceClearsTheMembersAndFreesTheBlockOnce)
{
    // The first count is taken before AddIfx and Conn, since binding happens after it. Later
    // counts are compared with it and not with zero, because the environment may already hold
    // pages of its own.
    VymLeaks before{}, bound{}, after{};
    VymLeakCounts(&before);
    AddIfx();
    CSS_DBMSFvec* v = Vec(Conn());
    ASSERT_NE(v, nullptr);
    VymLeakCounts(&bound);
    EXPECT_GT(bound.VStgPages, before.VStgPages);
    // `v` is still read after the unload, so the vector itself must outlive the driver; what goes
    // back is the column-vector block.
    ASSERT_EQ(env->EnvUnloadSpgm(KQT_COMP_CSS, 0, Rel().Lib), 0);
    VymLeakCounts(&after);
    EXPECT_EQ(after.VStgPages, before.VStgPages);
    EXPECT_EQ(v->pDBMSImpColVec, nullptr);
    for (size_t i = 0; i < CSS_DRV_MEMBERS; ++i)
        EXPECT_EQ(Slots(v)[i], nullptr) << "slot " << i;
    // A second unbinding finds nothing more to give back.
    (void)env->EnvUnloadSpgm(KQT_COMP_CSS, 0, Rel().Lib);
    // The second unload's answer is deliberately ignored. What matters is that the page count
    // stays at its first value.
    VymLeakCounts(&after);
    EXPECT_EQ(after.VStgPages, before.VStgPages);
}

TEST_P(IfxBindTest, ARefusedBlockLeavesNoMemberSoTheDriverIsRefused)
{
    AddIfx();
    // Mapping is called directly on a bare connection that carries just the version, so the
    // refusal comes back as a return code the test can inspect.
    s_RDBConnCB conn{};
    conn.DBMSDLLVer = Rel().Ver;
    // The fault is set after AddIfx, so storage requests made while the alias is set up are not
    // hit by it.
    VymFaultSet("EnvGetVStg", 1);
    EXPECT_EQ(css->pCSSMapDBMSDLL(&conn), KQT_FAILED);
    EXPECT_EQ(Edata().ExtCode, CSSERR_DBMSDLLFAIL);
    // A failed binding must not stay registered for the release. With the slot null, the second
    // mapping below binds afresh once the fault is cleared.
    EXPECT_EQ(Anchor()->pDBMSVec[Rel().Ver], nullptr);
    VymFaultClearAll();
    EXPECT_EQ(css->pCSSMapDBMSDLL(&conn), 0);
    ASSERT_NE(Vec(&conn), nullptr);
    EXPECT_NE(Vec(&conn)->pCssGetTblRec, nullptr);
    EXPECT_NE(Vec(&conn)->pDBMSImpColVec, nullptr);
}

TEST_P(IfxBindTest, EveryMemberIsFilledAndNoneAnswers7005)
{
    AddIfx();
    s_RDBConnCB* conn = Conn();
    CSS_DBMSFvec* v = Vec(conn);
    // The ten the driver does not have stay null; catalog services answers for them.
    EXPECT_EQ(v->pCssGetUdtData, nullptr);
    EXPECT_EQ(v->pCssGetSeqRec, nullptr);
    EXPECT_EQ(v->pCssGetDbnList, nullptr);
    // The members have different signatures, so they are cast to void* to share one loop. The
    // pointers are compared with null and not called through this list.
    for (void* m : {reinterpret_cast<void*>(v->pCssGetCidList), reinterpret_cast<void*>(v->pCssChkNameSpc),
                    reinterpret_cast<void*>(v->pCssGetSpcData), reinterpret_cast<void*>(v->pCssGetSpcList),
                    reinterpret_cast<void*>(v->pCssGetDbmSign), reinterpret_cast<void*>(v->pCssIntTSPProc),
                    reinterpret_cast<void*>(v->pCssGetSynData), reinterpret_cast<void*>(v->pCssGetSynList),
                    reinterpret_cast<void*>(v->pCssDdlSYNProc), reinterpret_cast<void*>(v->pCssGetTrgData),
                    reinterpret_cast<void*>(v->pCssGetPrcData), reinterpret_cast<void*>(v->pCssGetPrcList),
                    reinterpret_cast<void*>(v->pCssDdlTRIProc), reinterpret_cast<void*>(v->pCssExeDbmsSrv)})
        EXPECT_NE(m, nullptr);
    // Without a request record they refuse it; none answers 7005.
    Fresh();
    // The extended code is checked besides KQT_FAILED, because the return code alone would not
    // tell a refused control block from a 7005 answer.
    EXPECT_EQ(v->pCssGetSpcData(conn, nullptr), KQT_FAILED);
    EXPECT_EQ(Edata().ExtCode, CSSERR_CTLBLKFAIL);
    EXPECT_EQ(v->pCssGetSynData(conn, nullptr), KQT_FAILED);
    // Unlike the two calls above, this member accepts null arguments and answers 0.
    EXPECT_EQ(v->pCssDdlTRIProc(nullptr, nullptr, 0), 0);
    // The members that only trace answer 0.
    VymTrcCapture(1);
    EXPECT_EQ(v->pCssIntALSProc(nullptr, nullptr, 0), 0);
    EXPECT_EQ(v->pCssDdlUDTProc(nullptr, nullptr, 0), 0);
    EXPECT_EQ(v->pCssDdlBUFProc(nullptr, nullptr, 0), 0);
    // Exactly one exit line is expected, under the release's own member name: CSSIFXV0921DdlBUF
    // for 9.21 and CSSIFXV0723DdlBUF for 7.23.
    EXPECT_EQ(Traced("STDX", Fn("DdlBUF"), "Success"), 1);
}

// The four tests above each run once per release, with the suffixes v21 and v20, giving eight
// runs.
INSTANTIATE_TEST_SUITE_P(Releases, IfxBindTest, ::testing::ValuesIn(kIfxReleases), IfxParamName);

TEST(IfxLayout, TraitsOfTheTwoReleases)
{
    // These lookups need no fixture or started environment. The ASSERTs guard the dereferences
    // that follow.
    ASSERT_NE(IfxTraitsOf(21), nullptr);
    ASSERT_NE(IfxTraitsOf(20), nullptr);
    // A version without a driver here gives null, not the nearest release, so a caller has to test
    // the result.
    EXPECT_EQ(IfxTraitsOf(22), nullptr);
    EXPECT_STREQ(IfxTraitsOf(21)->Prefix, "KQTI92V101_");
    EXPECT_STREQ(IfxTraitsOf(20)->Prefix, "KQTI72V103_");
    EXPECT_EQ(IfxTraitsOf(21)->Desc, 67);
    EXPECT_EQ(IfxTraitsOf(20)->Desc, 48);
    EXPECT_EQ(IfxTraitsOf(20)->Loc, 37);
}

}  // namespace
