// The Oracle driver's binding (members, column-vector block, unbinding) and
// its call engine (owners placed and checked, the exits).
#include "orafix.h"

#include <dlfcn.h>

namespace {

// The row count of each list, in block order.
constexpr int kListCols[OraNumLists] = {
    10, 5,  23, 19, 2,  21, 22, 20, 17, 15, 35, 18, 15, 4, 2, 1,  3, 1, 1, 1,  8, 3, 2, 2, 2, 8, 1,
    9,  3,  8,  9,  20, 21, 2,  19, 20, 17, 8,  14, 2,  3, 2, 2,  2, 4, 5, 2,  12, 8, 2, 5, 3, 2,
    1,  1,  10, 1,  8,  5,  3,  2,  9,  10, 1,  2,  5,  2, 5, 2,  7, 2, 5, 3, 2,  10, 2, 6, 3, 4, 3,
};

// Works on the driver as the fixture has bound it: the first test counts members without a Bind of
// its own, and later ones unbind and bind the same loaded library and look at the shared vector
// again.
class OraBindTest : public OraTest {
protected:
    // The vector's members are read as one run of pointers starting at pCssGetTblRec. That holds
    // as long as pCssGetTblRec comes first and nothing but pointers lies among the CSS_DRV_MEMBERS
    // entries; another field put between them would be counted as a member.
    void** Members() { return reinterpret_cast<void**>(&vec->pCssGetTblRec); }
    const CSS_ORA_ColVec* Block() { return static_cast<const CSS_ORA_ColVec*>(vec->pDBMSImpColVec); }
    // The library's binding export, called as the environment calls it.
    void Bind(uint32_t mode)
    {
        // RTLD_NOLOAD yields a handle just when the library is already in the process, so the call
        // reaches the copy the fixture uses. The dlclose below gives back this extra reference.
        void* lib = dlopen("ru0rodi4.so", RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(lib, nullptr) << dlerror();
        auto fn = reinterpret_cast<void (*)(void***, void***, void*, uint32_t, uint32_t)>(
            dlsym(lib, "ENV_FWV_V00M00_GFunc"));
        ASSERT_NE(fn, nullptr);
        // Mode 1 binds and mode 2 unbinds, as the tests below use them.
        fn(VymTableA(), nullptr, nullptr, 0, mode);
        dlclose(lib);
    }
    int SetMembers()
    {
        int n = 0;
        for (int i = 0; i < CSS_DRV_MEMBERS; ++i)
            n += Members()[i] != nullptr;
        return n;
    }
};

TEST_F(OraBindTest, BindingSetsSeventyThreeMembersAndLeavesSevenNull)
{
    EXPECT_EQ(SetMembers(), 73);
    // The count alone would not show which members are missing, so the null ones are named.
    for (void* m : {reinterpret_cast<void*>(vec->pCssGetUdtData), reinterpret_cast<void*>(vec->pCssGetRulData),
                    reinterpret_cast<void*>(vec->pCssGetDftData), reinterpret_cast<void*>(vec->pCssGetDbnList),
                    reinterpret_cast<void*>(vec->pCssGetUdtList), reinterpret_cast<void*>(vec->pCssGetRuleList),
                    reinterpret_cast<void*>(vec->pCssGetDfltList)})
        EXPECT_EQ(m, nullptr);
    const CSS_ORA_ColVec* b = Block();
    ASSERT_NE(b, nullptr);
    // The name is blank-padded and compared over its full width, so no terminator is relied on.
    EXPECT_EQ(std::string(b->Header.CBName, sizeof b->Header.CBName), "OracleColVec       ");
    EXPECT_EQ(b->Header.FootPrintId, '>');
    EXPECT_EQ(std::string(b->Header.Prefix, 4), "KQT_");
    EXPECT_EQ(b->Header.CBId, 4);
    EXPECT_EQ(b->Header.CBVer, 0);
    // Starts with the block's fixed part and adds the size of each list; the sum must equal
    // CBLength, so the header has to account for the lists exactly.
    size_t size = sizeof(CSS_ORA_ColVec);
    int total = 0;
    for (int l = 0; l < OraNumLists; ++l) {
        ASSERT_NE(b->List[l], nullptr) << l;
        EXPECT_EQ(b->List[l]->NumCols, kListCols[l]) << "list " << l;
        // every list lies inside the block
        EXPECT_GE(reinterpret_cast<const char*>(b->List[l]), reinterpret_cast<const char*>(b + 1));
        size += RdbColListSize(kListCols[l]);
        total += kListCols[l];
    }
    EXPECT_EQ(total, 579);   // 16884 bytes with 32-bit pointers
    EXPECT_EQ(b->Header.CBLength, size);
}

TEST_F(OraBindTest, RecordsAreLaidOutByTheOracleRule)
{
    const CSS_ORA_ColVec* b = Block();
    ASSERT_NE(b, nullptr);
    // The check record: ConName (length at 0, text at 2), four integers, three letters.
    const RDB_ColList* chk = b->List[OraChkRec];
    // The text runs from 2 to 32, where the integers start on a multiple of four: 32, 36, 40 and
    // 44. The letters follow without gaps at 48, 49 and 50. The record would end at 51 and is
    // filled up to 52.
    const int32_t offsets[] = {0, 32, 36, 40, 44, 48, 49, 50};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(chk->Col[i].Offset, offsets[i]) << i;
    EXPECT_EQ(b->RecLen[OraChkRec], 52);
    EXPECT_STREQ(chk->Col[0].ColDef.pColName, ":ConName");
    // Padding depends on the record: OraFltRec with 66 and OraYltRec with 130 are even but no
    // multiples of four, unlike the check record. OraChkTxt has room for two length bytes and
    // 32767 characters, 32769, made even as 32770.
    struct {
        OraList List;
        int32_t Len;
    } sizes[] = {{OraChkTxt, 32770}, {OraCnsSQC, 132}, {OraCnsRec, 68},  {OraGEMSQC, 68},  {OraGEMRec, 2016},
                 {OraSynSQC, 64},    {OraSynRec, 276}, {OraYltRec, 130}, {OraTriRec, 80},  {OraPrcRec, 76},
                 {OraPkgRec, 84},    {OraPrcTxt, 4004}, {OraFltSQC, 76}, {OraFltRec, 66},  {OraDepSQC, 36},
                 {OraDepRec, 148},   {OraCltSQC, 32},  {OraCltRec, 36}};
    for (const auto& s : sizes)
        EXPECT_EQ(b->RecLen[s.List], s.Len) << s.List;
    // Types: an integer 22/2, a letter 1/96, a text 3/1.
    const RDB_ColList* obj = b->List[OraTblRec];
    EXPECT_EQ(obj->Col[0].ColDef.DataType, RDB_DT_CHAR);
    EXPECT_EQ(obj->Col[0].ColDef.DBMSIntType, 96);
    EXPECT_EQ(obj->Col[4].ColDef.DataType, RDB_DT_INTEGER);
    EXPECT_EQ(obj->Col[4].ColDef.DBMSIntType, 2);
    EXPECT_EQ(obj->Col[9].ColDef.DataType, RDB_DT_VARCHAR);
    EXPECT_EQ(obj->Col[9].ColDef.Len, 128);
}

TEST_F(OraBindTest, UnbindingClearsEverythingAndBindingAgainBuildsAFreshBlock)
{
    Bind(2);
    EXPECT_EQ(SetMembers(), 0);
    EXPECT_EQ(vec->pDBMSImpColVec, nullptr);
    Bind(1);
    EXPECT_EQ(SetMembers(), 73);
    // The new block is judged by its contents; its address would prove nothing, since storage
    // given back may be handed out again.
    ASSERT_NE(Block(), nullptr);
    EXPECT_EQ(Block()->List[OraTblRec]->NumCols, 10);
}

TEST_F(OraBindTest, AFailedStorageRequestLeavesEveryMemberNull)
{
    // Unbound first, so a member found set afterwards can only come from the failed binding.
    Bind(2);
    VymFaultSet("EnvGetVStg", 1);
    Bind(1);
    VymFaultClearAll();
    EXPECT_EQ(SetMembers(), 0);
    EXPECT_EQ(vec->pDBMSImpColVec, nullptr);
    // With the fault gone the same call succeeds: the failure left nothing behind that blocks a
    // later binding.
    Bind(1);
    EXPECT_EQ(SetMembers(), 73);
}

TEST_F(OraBindTest, MembersWithNothingToDoTraceAndAnswerZero)
{
    // a service other than the dependencies: nothing asked, nothing done
    s_CSS_SrvRec srv{};
    srv.SrvId = 1;
    EXPECT_EQ(vec->pCssExeDbmsSrv(conn, &srv), 0);
    // Null arguments do here, since these members answer without using them.
    EXPECT_EQ(vec->pCssIntUDTProc(nullptr, nullptr, 0), 0);
    EXPECT_EQ(vec->pCssDdlUDTProc(nullptr, nullptr, 0), 0);
    EXPECT_EQ(Count("open"), 0);
}

// ---- call texts ----------------------------------------------------------------------
class OraShortOwnerTest : public OraTest {
    std::string Owner() override { return "K"; }
};

TEST_F(OraShortOwnerTest, AnOwnerOfOneCharacterIsPlacedAndAccepted)
{
    CSS_TblRec r = TblRec("SHOP", "ORDERS");
    ASSERT_EQ(vec->pCssGetTblRec(conn, &r), 0) << td->Edata.Token1;
    // The owner is set right-justified in 31 places after BEGIN: 5 + 30 blanks + K + the dot make
    // the 37 characters compared.
    EXPECT_EQ(LastText().substr(0, 37), "BEGIN" + std::string(30, ' ') + "K.");
}

class OraLongOwnerTest : public OraTest {
    std::string Owner() override { return std::string(30, 'Z'); }
};

TEST_F(OraLongOwnerTest, AnOwnerOfThirtyCharactersLeavesOneBlank)
{
    CSS_TblRec r = TblRec("SHOP", "ORDERS");
    ASSERT_EQ(vec->pCssGetTblRec(conn, &r), 0) << td->Edata.Token1;
    // The same 37 characters with a full-length owner: 5 + 1 blank + 30 + the dot. The remaining
    // blank keeps BEGIN apart from the name.
    EXPECT_EQ(LastText().substr(0, 37), "BEGIN " + std::string(30, 'Z') + ".");
}

TEST_F(OraTest, AnOwnerOutsideTheSafeFormIsRefusedBeforeAnyCall)
{
    // A separator, an empty owner, a quote with further SQL, and 31 characters, one more than the
    // long owner accepted above.
    for (const char* bad : {"A;B", "", "X') FROM DUAL;--", "ABCDEFGHIJKLMNOPQRSTUVWXYZ12345"}) {
        owner_ = bad;
        // Assigning owner_ may move its buffer, so the pointer is taken anew on each pass.
        dba.pStoredProcQual = owner_.c_str();
        CSS_TblRec r = TblRec("SHOP", "ORDERS");
        EXPECT_EQ(vec->pCssGetTblRec(conn, &r), KQT_FAILED) << bad;
        EXPECT_EQ(td->Edata.ExtCode, CSSERR_INVALID_PARM);
        EXPECT_STREQ(td->Edata.Token1, "StoredProcQual");
    }
    EXPECT_EQ(Count("open"), 0);
    EXPECT_EQ(Count("refused"), 0);
}

TEST_F(OraTest, NotFoundIsNoErrorExitAndOtherFailuresAre)
{
    VymTrcCapture(1);
    CSS_TblRec r = TblRec("SHOP", "NOPE");
    EXPECT_EQ(vec->pCssGetTblRec(conn, &r), CSSERR_CACHENOTFND);
    EXPECT_STREQ(td->Edata.Token1, "Cid=SHOP,Tbl=NOPE");
    EXPECT_EQ(td->Edata.RetCode, CSSERR_CACHENOTFND);
    EXPECT_FALSE(Traced("EXCP", "CSSORAV09200GTbl"));
    EXPECT_EQ(Count("close"), 1);
    // A database error at the open: the service's code, the error exit, no report (not -1).
    int reports = VymSysErrCount();
    vymprocs::InjectFault({kGetObject, 0, vymprocs::At::Open, 1, 7500});
    r = TblRec("SHOP", "ORDERS");
    EXPECT_EQ(vec->pCssGetTblRec(conn, &r), RDB_DBMS_ERROR);
    EXPECT_TRUE(Traced("EXCP", "CSSORAV09200GTbl"));
    EXPECT_EQ(VymSysErrCount(), reports);
    // -1 with ErrActive clear is reported once, with the member's title.
    owner_ = "A;B";
    dba.pStoredProcQual = owner_.c_str();
    // Cleared by hand, so the report expected below does not depend on what the failures above
    // left in the flags.
    td->Flags &= ~KQT_TDF_ERRACTIVE;
    r = TblRec("SHOP", "ORDERS");
    EXPECT_EQ(vec->pCssGetTblRec(conn, &r), KQT_FAILED);
    EXPECT_EQ(VymSysErrCount(), reports + 1);
    EXPECT_STREQ(VymLastSysErrTitle(), "Get BaseTable Failure");
    // A report already under way: no second one.
    td->Flags |= KQT_TDF_ERRACTIVE;
    r = TblRec("SHOP", "ORDERS");
    EXPECT_EQ(vec->pCssGetTblRec(conn, &r), KQT_FAILED);
    EXPECT_EQ(VymSysErrCount(), reports + 1);
    td->Flags &= ~KQT_TDF_ERRACTIVE;
    VymTrcCapture(0);
}

TEST_F(OraTest, StorageNotObtainedMovesTheCodeDown)
{
    // A list element refused: 7060 over the earlier code, -1.
    KQT_HHEAP heap = 0;
    ASSERT_EQ(mem->MemHeapOpen(&heap, 16, 150), 0);
    CSS_TLCtlRec l = ListRec(heap, "SHOP", "%", "TZZZ");
    // Seeds an earlier error so its move can be seen: 1234 goes from ExtCode to AuxCode and the
    // text from Token1 to Token2, while the storage error takes the first places.
    td->Edata.ExtCode = 1234;
    KqtSetToken(td->Edata.Token1, "earlier");
    VymFaultSet("MemHeapAllocEntry", 1);
    EXPECT_EQ(vec->pCssGetTblList(conn, &l), KQT_FAILED);
    VymFaultClearAll();
    EXPECT_EQ(td->Edata.ExtCode, CSSERR_CTLBLKFAIL);
    EXPECT_STREQ(td->Edata.Token1, "SHOP.%");
    EXPECT_EQ(td->Edata.AuxCode, 1234);
    EXPECT_STREQ(td->Edata.Token2, "earlier");
    // Whatever was opened before the refusal must be closed again.
    EXPECT_EQ(Count("open"), Count("close"));
    mem->MemHeapClose(heap);
}

}  // namespace
