// The compiled apply object: its bytes, the round trip, and damaged objects.
#include "aplcimg.h"
#include "aplfix.h"
#include "aplobjfix.h"

#include <fstream>
#include <iterator>

namespace {

using namespace aplimg;

// Fixture for the object's round trip. Build turns a set of golden records into object bytes, the
// tests check or alter those bytes, and Restore reads them back into cb. The heap opened in SetUp
// serves both directions, and End runs ahead of the base teardown.
class AplObj : public AplIntTest {
protected:
    // Returns a copy of the built object, so tests can alter bytes freely. If the build fails, the
    // block pointer stays null and the result is empty. The checks are EXPECT because gtest's
    // ASSERT cannot be used in a function that returns a value.
    std::vector<uint8_t> Build(GoldenRecords& g)
    {
        APLParms p{};
        g.CB.hHeap = heap;
        EXPECT_EQ(BuildCompiledObject(td, &p, &g.CB), 0);
        std::vector<uint8_t> out;
        if (p.pCompileObjBlk)
            out.assign(static_cast<uint8_t*>(p.pCompileObjBlk), static_cast<uint8_t*>(p.pCompileObjBlk) + p.ObjBlkLen);
        // The block belongs to the handle, not to the pointer, so it is freed through hRDBMemObj,
        // and only after the bytes are copied out.
        rdb->RDBFreeMem(p.hRDBMemObj);
        return out;
    }
    // `given` is the length the caller vouches for. With 0 the restore has just the length written
    // in the object's own header to go by.
    int16_t Restore(const std::vector<uint8_t>& obj, uint32_t given)
    {
        // Opens a heap only when none is held, since a second open would overwrite the handle of
        // the first.
        if (!heap) {
            EXPECT_EQ(mem->MemHeapOpen(&heap, 16, 150), 0);
        }
        APLParms p{};
        p.pObjBlk = obj.data();
        return RestoreCompiledObject(td, &p, &cb, heap, given);
    }
    void SetUp() override
    {
        AplIntTest::SetUp();
        ASSERT_EQ(mem->MemHeapOpen(&heap, 16, 150), 0);
    }
    void TearDown() override
    {
        End();
        AplIntTest::TearDown();
    }
};

// A file that cannot be opened gives an empty vector, so a missing golden file shows up as a
// mismatch in the comparison.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Compares the whole object first, then picks out single fields, so that a layout change is also
// reported by the field that moved. Pointers are held in the image as offsets from the object's
// start, with 0 for null.
TEST_F(AplObj, TheGoldenFile)
{
    GoldenRecords g;
    std::vector<uint8_t> obj = Build(g);
    EXPECT_EQ(obj, ReadFile(std::string(APL_GOLDEN_DIR) + "/two-tables.apo"))
        << "the object's bytes changed: remake the golden file with mkaplgold only for a deliberate change";
    // The reads below use fixed offsets, so the test must stop here if the object is too short to
    // hold them.
    ASSERT_GT(obj.size(), kMinLen);
    const uint8_t* b = obj.data();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b), 20), "COMPILED  APPLY  OBJ");
    EXPECT_EQ(Get32(b, 20), obj.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b) + obj.size() - 20, 20), "COMPILED  APPLY  END");
    const uint8_t* c = b + kCBAt;
    EXPECT_EQ(Get16(c, cb::NumAPLTables), 2);
    EXPECT_EQ(Get32(c, cb::pTableList), 3308u);
    // Build put a live heap handle in the control block, yet the image must hold 0. A handle kept
    // in the image would make the bytes differ from run to run and mean nothing to the process
    // that restores them.
    EXPECT_EQ(Get32(c, 180), 0u) << "hHeap";
    EXPECT_EQ(Get32(c, 2596), 0u) << "hRDBMemProcOrder";
    const uint8_t* t = b + 3308;
    EXPECT_EQ(Get32(t, 24), 0u) << "hConn";
    EXPECT_EQ(Get32(t, 64), 0u) << "hMemColList";
    EXPECT_EQ(Get32(t, tbl::TblDef), 0u);
    EXPECT_EQ(Get32(t, tbl::TblDef + tdef::pQualName), 0u) << "the first table has no qualifier";
    EXPECT_EQ(Get32(t, tbl::TblDef + 24), 0u) << "pCacheObj";
    EXPECT_EQ(Get16(t, tbl::TblDef + tdef::CacheInstance), -1);
    EXPECT_EQ(Get8(t, tbl::TblDef + tdef::Flags), 0x08) << "PosUpdDelValid is bit 3";
    // after the image: the alias, then the empty creator as one NUL, then the name
    EXPECT_EQ(Get32(t, tbl::pDBAlias), 3308u + 236);
    // The strings are packed behind the 236-byte table image: alias "DB" and its NUL take 3 bytes,
    // so the creator is at +3; its lone NUL puts the name at +4, and 7 bytes of name and NUL put
    // the column list at +11. Nothing is padded: 3308 + 236 + 11 = 3555 is odd, hence the reads
    // through Get16 and Get32 instead of struct pointers.
    EXPECT_EQ(Get32(t, tbl::pCreatorID), 3308u + 236 + 3);
    EXPECT_EQ(b[3308 + 236 + 3], 0);
    EXPECT_EQ(Get32(t, tbl::pTableName), 3308u + 236 + 4);
    EXPECT_EQ(Get32(t, tbl::pDBMSColList), 3308u + 236 + 11);
    EXPECT_EQ(Get32(t, tbl::pDBMSPKColList), 0u);
    uint32_t next = Get32(t, tbl::pNext);
    EXPECT_EQ(Get32(b + next, tbl::TblDef + tdef::pQualName), next + 236) << "the qualifier comes first";
    uint32_t po = Get32(c, cb::pProcessOrder);
    ASSERT_NE(po, 0u);
    // The order starts with its count, its entries begin 4 bytes in and are 16 bytes each, so po +
    // 4 + 16 is the second entry.
    EXPECT_EQ(Get16(b, po), 2);
    EXPECT_EQ(Get16(b, po + 4 + 16 + ord::StepNumber), 2);
    EXPECT_EQ(Get16(b, po + 4 + 16 + ord::InACycle), 2);
}

// Checks that offsets become pointers again and that the fields cleared in the image are filled in
// or left empty as a fresh object needs.
TEST_F(AplObj, RoundTripGivesTheSameNamesAndOrder)
{
    GoldenRecords g;
    std::vector<uint8_t> obj = Build(g);
    ASSERT_EQ(Restore(obj, static_cast<uint32_t>(obj.size())), 0);
    ASSERT_NE(cb, nullptr);
    EXPECT_EQ(cb->NumAPLTables, 2);
    EXPECT_EQ(cb->hHeap, heap);
    EXPECT_EQ(cb->CopiedObjLen, static_cast<int32_t>(obj.size()));
    const s_APLTable* t = cb->pTableList;
    for (int i = 0; i < 2; ++i, t = t->pNext) {
        ASSERT_NE(t, nullptr);
        const s_APLTable& want = g.Tables[i];
        EXPECT_STREQ(t->pDBAlias, "DB");
        EXPECT_STREQ(t->pCreatorID, "");
        EXPECT_STREQ(t->pTableName, want.pTableName);
        // Compares addresses, not text: the definition must share the table's own name and alias
        // strings. The same holds for the alias below.
        EXPECT_EQ(t->TblDef.pObjName, t->pTableName);
        EXPECT_EQ(t->TblDef.pDBAliasName, t->pDBAlias);
        EXPECT_EQ(t->TblDef.pCacheObj, nullptr);
        EXPECT_EQ(t->TblDef.CacheInstance, -1);
        EXPECT_EQ(t->TblDef.PosUpdDelValid, 1);
        EXPECT_EQ(t->TblDef.DBMSType, 'M');
        // The image carries no connection, so a handle here can only come from the restore itself.
        EXPECT_NE(t->hConn, nullptr) << "reconnected";
        EXPECT_EQ(t->hMemColList, 0u);
        EXPECT_EQ(t->PKType, 'P');
        ASSERT_NE(t->pDBMSColList, nullptr);
        ASSERT_EQ(t->pDBMSColList->NumCols, 2);
        for (int c = 0; c < 2; ++c) {
            const s_RDBColListEntry& a = t->pDBMSColList->Col[c];
            const s_RDBColListEntry& b = want.pDBMSColList->Col[c];
            EXPECT_STREQ(a.ColDef.pColName, b.ColDef.pColName);
            EXPECT_EQ(a.ColDef.DataType, b.ColDef.DataType);
            EXPECT_EQ(a.ColDef.Len, b.ColDef.Len);
            EXPECT_EQ(a.ColDef.Nullable, b.ColDef.Nullable);
            EXPECT_EQ(a.Offset, b.Offset);
            EXPECT_EQ(a.Status, b.Status);
        }
    }
    // The loop has stepped twice, so null here shows that the chain ends exactly where
    // NumAPLTables says.
    EXPECT_EQ(t, nullptr);
    EXPECT_STREQ(cb->pTableList->pNext->TblDef.pQualName, "main");
    const s_RDBProcOrder* po = cb->pProcessOrder;
    ASSERT_NE(po, nullptr);
    ASSERT_EQ(po->NumTbls, 2);
    EXPECT_STREQ(po->Tbl[0].pTableName, "PARENT");
    EXPECT_STREQ(po->Tbl[1].pTableName, "CHILD");
    EXPECT_EQ(po->Tbl[1].StepNumber, 2);
    EXPECT_EQ(po->Tbl[1].InACycle, 2);
}

// An intact object with an alias that cannot be resolved is a validation error: unlike a damaged
// object it leaves a control block, which carries the code and the alias. Through Apply the same
// failure returns APL_ERROR, with code and token copied to the caller's area.
TEST_F(AplObj, AnUnknownAliasGives16507)
{
    GoldenRecords g("NOPE");
    std::vector<uint8_t> obj = Build(g);
    EXPECT_EQ(Restore(obj, 0), APL_VALIDATION_ERROR);
    EXPECT_EQ(cb->ErrCode, APLERR_DBALIAS_UNKNOWN);
    EXPECT_STREQ(cb->ErrTok1, "NOPE");
    End();

    Req r;
    r.P.pObjBlk = obj.data();
    EXPECT_EQ(Apply('X', r), APL_ERROR);
    EXPECT_EQ(r.CA.ErrMsgNum, APLERR_DBALIAS_UNKNOWN);
    EXPECT_STREQ(r.CA.ErrTok1, "NOPE");
}

// One flipped bit in either tag is enough: the header's first byte goes from C to B, the end tag's
// last from D to E. In both cases cb stays null, so a caller has no control block to read the
// error from and must use the system error.
TEST_F(AplObj, DamagedTagsAreRefusedWithTheirTexts)
{
    GoldenRecords g;
    std::vector<uint8_t> obj = Build(g);
    std::vector<uint8_t> head = obj;
    head[0] ^= 1;
    EXPECT_EQ(Restore(head, 0), KQT_FAILED);
    EXPECT_STREQ(VymLastSysErrTitle(), "Invalid Compiled Extract Object Hdr");
    EXPECT_EQ(cb, nullptr);
    std::vector<uint8_t> end = obj;
    end[end.size() - 1] ^= 1;
    EXPECT_EQ(Restore(end, 0), KQT_FAILED);
    EXPECT_STREQ(VymLastSysErrTitle(), "Invalid Compiled Extract Object End");
    EXPECT_EQ(cb, nullptr);

    Req r;
    r.P.pObjBlk = head.data();
    EXPECT_EQ(Apply('X', r), KQT_FAILED);
    EXPECT_STREQ(td->pErrMsg, "RestoreCompiledObj");
}

// The column entries alone pass 56,000 bytes, more than a signed 16-bit length can hold. Offsets
// grow by 4 from 2, so the last column's is 2 + 4 * 1999 = 7998.
TEST_F(AplObj, TwoThousandColumnsBuildAndRestore)
{
    GoldenRecords g("DB", 2000);
    std::vector<uint8_t> obj = Build(g);
    ASSERT_GT(obj.size(), 2000u * 28);
    ASSERT_EQ(Restore(obj, static_cast<uint32_t>(obj.size())), 0);
    const RDB_ColList* l = cb->pTableList->pDBMSColList;
    ASSERT_EQ(l->NumCols, 2000);
    EXPECT_STREQ(l->Col[1999].ColDef.pColName, "C1999");
    EXPECT_EQ(l->Col[1999].Offset, 2 + 4 * 1999);
}

// One change of the golden image each; every one is refused without a crash
// with the restore's message (the piece it refused in Token1), and the
// fixture finds nothing left over.
struct Damage {
    // Also becomes the test's name, so it must be unique and consist of letters, digits and
    // underscores.
    const char* Name;
    void (*Apply)(std::vector<uint8_t>& b);
    // True passes the buffer's real size to the restore. It is needed where the header claims more
    // than the buffer holds, as the header alone could not show that.
    bool GiveLength;
    const char* Piece = nullptr;   // Token1 of "Invalid Compiled Extract Object Data"; null: the end tag's refusal
};

// Offset of table i, found by following the pNext links from the list head. It does no bounds
// check, so it must be called while the links up to that table are still intact.
uint32_t TableAt(const std::vector<uint8_t>& b, int i)
{
    uint32_t t = Get32(b.data(), kCBAt + cb::pTableList);
    for (; i > 0; --i)
        t = Get32(b.data(), t + tbl::pNext);
    return t;
}

// Offsets are chosen to fail narrowly. At size - 100 a 236-byte table cannot fit; size - 21 is the
// last byte before the 20-byte end tag, so an 'x' there leaves the name no NUL ahead of the tag;
// at size - 22 just 2 bytes remain for a 4-byte column count. 0xFFFFFFF0 would wrap if a length
// were added in 32 bits. A chain that is shorter or longer than the count, or that loops, is
// reported as TableList alike.
const Damage kDamage[] = {
    {"length_beyond_the_buffer", [](std::vector<uint8_t>& b) { Put32(b.data(), kLenAt, static_cast<uint32_t>(b.size() + 20)); }, true},
    {"length_below_the_minimum", [](std::vector<uint8_t>& b) { Put32(b.data(), kLenAt, 100); }, false},
    {"no_table_list", [](std::vector<uint8_t>& b) { Put32(b.data(), kCBAt + cb::pTableList, 0); }, false, "TableList"},
    {"table_list_past_the_end", [](std::vector<uint8_t>& b) { Put32(b.data(), kCBAt + cb::pTableList, static_cast<uint32_t>(b.size() - 100)); }, false, "TableList"},
    {"table_list_in_the_header", [](std::vector<uint8_t>& b) { Put32(b.data(), kCBAt + cb::pTableList, 4); }, false, "TableList"},
    {"no_tables_counted", [](std::vector<uint8_t>& b) { Put16(b.data(), kCBAt + cb::NumAPLTables, 0); }, false, "NumAPLTables"},
    {"more_tables_counted", [](std::vector<uint8_t>& b) { Put16(b.data(), kCBAt + cb::NumAPLTables, 3); }, false, "TableList"},
    {"fewer_tables_counted", [](std::vector<uint8_t>& b) { Put16(b.data(), kCBAt + cb::NumAPLTables, 1); }, false, "TableList"},
    {"table_chain_loops", [](std::vector<uint8_t>& b) { Put32(b.data(), TableAt(b, 1) + tbl::pNext, TableAt(b, 0)); }, false, "TableList"},
    {"huge_table_count", [](std::vector<uint8_t>& b) { Put16(b.data(), kCBAt + cb::NumAPLTables, 32767); }, false, "TableList"},
    {"alias_past_the_end", [](std::vector<uint8_t>& b) { Put32(b.data(), TableAt(b, 0) + tbl::pDBAlias, static_cast<uint32_t>(b.size() - 5)); }, false, "DBAlias"},
    {"name_without_its_end", [](std::vector<uint8_t>& b) { Put32(b.data(), TableAt(b, 1) + tbl::pTableName, static_cast<uint32_t>(b.size() - 21)); b[b.size() - 21] = 'x'; }, false, "TableName"},
    {"no_table_name", [](std::vector<uint8_t>& b) { Put32(b.data(), TableAt(b, 0) + tbl::pTableName, 0); }, false, "TableName"},
    {"column_count_huge", [](std::vector<uint8_t>& b) { Put32(b.data(), Get32(b.data(), TableAt(b, 0) + tbl::pDBMSColList), 0x7FFFFFFF); }, false, "ColList NumCols"},
    {"column_count_negative", [](std::vector<uint8_t>& b) { Put32(b.data(), Get32(b.data(), TableAt(b, 0) + tbl::pDBMSColList), 0xFFFFFFFF); }, false, "ColList NumCols"},
    {"column_list_past_the_end", [](std::vector<uint8_t>& b) { Put32(b.data(), TableAt(b, 0) + tbl::pDBMSColList, static_cast<uint32_t>(b.size() - 22)); }, false, "ColList"},
    {"column_name_into_the_end_tag", [](std::vector<uint8_t>& b) { uint32_t l = Get32(b.data(), TableAt(b, 0) + tbl::pDBMSColList); Put32(b.data(), l + 4, static_cast<uint32_t>(b.size() - 10)); }, false, "ColName"},
    // Phase 1 asks for at most the columns the request names: validation
    // makes room for NumInputCols of them.
    {"more_columns_asked_than_named", [](std::vector<uint8_t>& b) { uint32_t l = Get32(b.data(), TableAt(b, 0) + tbl::pDBMSColList); Put16(b.data(), l + 4 + kColEntLen + col::Status, APL_COL_INZELVODEF); }, false, "NumInputCols"},
    {"order_count_huge", [](std::vector<uint8_t>& b) { Put16(b.data(), Get32(b.data(), kCBAt + cb::pProcessOrder), 32000); }, false, "ProcessOrder NumTbls"},
    {"order_count_negative", [](std::vector<uint8_t>& b) { Put16(b.data(), Get32(b.data(), kCBAt + cb::pProcessOrder), -2); }, false, "ProcessOrder NumTbls"},
    {"order_past_the_end", [](std::vector<uint8_t>& b) { Put32(b.data(), kCBAt + cb::pProcessOrder, 0xFFFFFFF0); }, false, "ProcessOrder"},
    {"order_name_past_the_end", [](std::vector<uint8_t>& b) { Put32(b.data(), Get32(b.data(), kCBAt + cb::pProcessOrder) + 4 + ord::pTableName, 0x80000000); }, false, "ProcessOrder TableName"},
};

class AplObjDamaged : public AplObj, public ::testing::WithParamInterface<Damage> {};

// The object is built afresh for each case, so damages never add up. The title tells the two
// refusals apart: a wrong length means the end tag is not found where expected, while the other
// damages pass the tags and are caught by the checks of the data.
TEST_P(AplObjDamaged, IsRefused)
{
    GoldenRecords g;
    std::vector<uint8_t> obj = Build(g);
    GetParam().Apply(obj);
    int16_t rc = Restore(obj, GetParam().GiveLength ? static_cast<uint32_t>(obj.size()) : 0);
    EXPECT_EQ(rc, KQT_FAILED);
    if (GetParam().Piece) {
        EXPECT_STREQ(VymLastSysErrTitle(), "Invalid Compiled Extract Object Data");
        EXPECT_STREQ(td->Edata.Token1, GetParam().Piece);
    } else {
        EXPECT_STREQ(VymLastSysErrTitle(), "Invalid Compiled Extract Object End");
    }
}

INSTANTIATE_TEST_SUITE_P(Images, AplObjDamaged, ::testing::ValuesIn(kDamage),
                         [](const ::testing::TestParamInfo<Damage>& i) { return std::string(i.param.Name); });

// Column lengths come from the object: a key whose record would be longer
// than the 16-bit key length holds is refused, never given a short area.
TEST_F(AplObj, AKeyLongerThanItsRecordIsRefused)
{
    // Each VARCHAR key takes a 2-byte length plus its data: three of 32767 come to 3 * 32769 =
    // 98307, beyond any 16-bit length, while three of 100 come to 306 and pass.
    constexpr int kKeys = 3;
    s_AplCB c{};
    c.hHeap = heap;
    sXFTable x{};
    x.DRowLen = 16;
    s_RDBColListEntry e[kKeys]{};
    sXFCol xc[kKeys]{};
    // The column array ends in a variable number of entries, so its size is worked out by hand.
    // Using uint64_t elements gives the storage 8-byte alignment, and the + 1 covers the
    // division's remainder.
    std::vector<uint64_t> mem((offsetof(s_APLColArray, Col) + kKeys * sizeof(s_APLColEntry)) / 8 + 1);
    auto* ca = reinterpret_cast<s_APLColArray*>(mem.data());
    ca->NumCols = kKeys;
    for (int i = 0; i < kKeys; ++i) {
        e[i].ColDef.pColName = "K";
        e[i].ColDef.DataType = RDB_DT_VARCHAR;
        e[i].ColDef.Len = 32767;
        // Key positions count from 1.
        xc[i].KeySeq = static_cast<int16_t>(i + 1);
        xc[i].pUser = &e[i];
        ca->Col[i] = s_APLColEntry{};
        ca->Col[i].pApplyXFCol = &xc[i];
    }
    s_APLTable t{};
    t.pColArray = ca;
    t.pXFTable = &x;
    EXPECT_EQ(BuildColLists(td, &c, &t, kKeys), KQT_FAILED);
    EXPECT_STREQ(VymLastSysErrTitle(), "Key record too long");
    for (int i = 0; i < kKeys; ++i) {
        e[i].ColDef.Len = 100;
        xc[i].pUser = &e[i];   // the lists built point the columns at their own entries
    }
    EXPECT_EQ(BuildColLists(td, &c, &t, kKeys), 0);
    EXPECT_EQ(t.PKLen, 3 * (2 + 100));
}

// Makes the build fail at two points, first for its working storage and then for the block it
// returns, and checks that the caller is left with neither a pointer nor a handle to free.
TEST_F(AplObj, AFailedBuildKeepsNoRegion)
{
    GoldenRecords g("DB", 2000);
    APLParms p{};
    g.CB.hHeap = heap;
    VymFaultSet("EnvGetVStg", 2);   // the region of the 2000-column list
    EXPECT_EQ(BuildCompiledObject(td, &p, &g.CB), KQT_FAILED);
    EXPECT_EQ(p.pCompileObjBlk, nullptr);
    auto saved = rdb->RDBGetRtnCalloc;
    // Stands in for the allocator of the returned block. The lambda captures nothing, so it
    // converts to the plain function pointer the table holds.
    rdb->RDBGetRtnCalloc = [](uint32_t, void**, KQT_HRTN*) -> int16_t { return 203; };
    EXPECT_EQ(BuildCompiledObject(td, &p, &g.CB), KQT_FAILED);
    // Put back before the test goes on. The check above is an EXPECT, so this line is reached even
    // when it fails; an ASSERT there would leave the stub in place.
    rdb->RDBGetRtnCalloc = saved;
    EXPECT_STREQ(td->pErrMsg, "RDB_GetRtnCalloc");
    EXPECT_EQ(p.hRDBMemObj, 0u);
}

}  // namespace

namespace {

// The byte is already set when the restore starts, yet one connection is still made: it is looked
// at after a table is done, not before the first. The cancel comes back as a validation error,
// with APL_CANCEL in the control block.
TEST_F(AplObj, TheAbortByteStopsARestoreBetweenTables)
{
    GoldenRecords g;
    std::vector<uint8_t> obj = Build(g);
    APLParms p{};
    p.pObjBlk = obj.data();
    uint8_t abort = 1;
    p.pAbortSemaphore = &abort;
    EXPECT_EQ(RestoreCompiledObject(td, &p, &cb, heap, 0), APL_VALIDATION_ERROR);
    EXPECT_EQ(cb->ErrCode, APL_CANCEL);
    EXPECT_EQ(std::count(cat.Calls.begin(), cat.Calls.end(), "GethConn"), 1) << "stopped after the first table";
}

TEST_F(AplObj, PhaseOneIsTimedAtLevel31)
{
    Fake("T1", {"ID"});
    Req r;
    r.Add("DB", nullptr, "T1");
    // Trace levels count from 1, so level 31 is bit 30.
    VymSetTraceMask(KQT_COMP_APL, 1u << 30);
    VymTrcCapture(1);
    EXPECT_EQ(Apply('P', r), 0);
    // Capture and mask are turned off before the records are read, so that neither stays on for
    // later tests.
    VymTrcCapture(0);
    VymSetTraceMask(KQT_COMP_APL, 0);
    bool timed = false;
    for (int i = 0; i < VymTrcCount(); ++i) {
        VymTrcRec rec{};
        VymTrcGet(i, &rec);
        // rfind with position 0 can match only at the start of the text, which makes it a prefix
        // test; the total time that follows varies and is not compared.
        timed = timed || (std::string(rec.Text).rfind("InitPhase1; TotTime=", 0) == 0 && std::string(rec.Kind) == "EXCP");
    }
    EXPECT_TRUE(timed);
}

}  // namespace
