// The Oracle driver's indexes: a table's indexes, unique constraints and
// bitmap join indexes, their storage and partitions, the index list, the
// internalise and data definition members, and through catalog services.
#include "cssddlor.h"
#include "cssrel.h"
#include "orafix.h"

#include <string>

namespace {

// The names are spelled as Opens() reports them, so one constant serves to script a reply, inject
// a fault and check which calls were made.
constexpr const char* kGetIndex = "VADU92Z0100_CSSINDEX.VUDO0100_CSSGETINDEX";
constexpr const char* kGetUnq = "VADU92Z0100_CSSINDEX.VUDO0100_CSSGETUNQREL";
constexpr const char* kBmjCnt = "VADU92Z0100_CSSINDEX.VUDO0100_CSSGETBMJCNT";
constexpr const char* kBmjIdx = "VADU92Z0100_CSSINDEX.VUDO0100_CSSGETBMJIDX";
constexpr const char* kBmjCol = "VADU92Z0100_CSSINDEX.VUDO0100_CSSGETBMJCOL";
constexpr const char* kDdlIndex = "VADU92Z0100_CSSINDEX.VUDO0100_CSSDDLINDEX";
constexpr const char* kPartBase = "VADU92Z0100_CSSINDEX.VUDO0100_CSSDDLIDXPARTBASE";
constexpr const char* kPartKeys = "VADU92Z0100_CSSINDEX.VUDO0100_CSSDDLIDXPARTKEYS";
constexpr const char* kComPart = "VADU92Z0100_CSSINDEX.VUDO0100_CSSDDLIDXCOMPARTSLOT";
constexpr const char* kSubPart = "VADU92Z0100_CSSINDEX.VUDO0100_CSSDDLIDXSUBPARTSLOT";
constexpr const char* kGetPkDef = "VADU92Z0100_CSSPKDEF.VUDO0100_CSSGETPKDEF";

// Column property values of the index call. They share no bit, so kDesc | kExpr (196904) describes
// a column that is both descending and an expression.
constexpr int64_t kDesc = 131072, kExpr = 65832;

// Calls the driver's vector directly. A test scripts the rows a catalog procedure returns, passes
// the hand-built tbl in a request and then reads the linked result.
class OraIdxTest : public OraHeapTest {
protected:
    void SetUp() override
    {
        OraHeapTest::SetUp();
        tbl.pDBAlias = &dba;
        tbl.pCID = &cid;
        tbl.pTblName = "T";
        tbl.DBMSIntID = 77;
        tbl.Type = 'T';
        // A test that needs the key lookup sets this back to 0 before its call.
        OraAux(&tbl.DBMSAuxData)->PkdOBid = 1;   // the key was read: no key lookup
    }
    // A row of the index call.
    static vymprocs::Row Col(const std::string& idx, int64_t pos, int64_t obj, int64_t prop, int64_t colProp,
                             const std::string& col, const std::string& def = "")
    {
        // The row is positional. The length of def stands seventh, ahead of the column name, and
        // is 0 for a plain column.
        return {std::string("SHOP"), idx, pos, obj, prop, colProp, static_cast<int64_t>(def.size()), col, def};
    }
    // Despite its name, enabled carries the object id of the index behind the constraint. 20
    // matches the index row with object 20, 0 means the constraint has no index, and 99 in the
    // tests matches no index row.
    static vymprocs::Row Unq(const std::string& con, int64_t enabled, const std::string& col, int64_t pos)
    {
        return {con, int64_t{900}, enabled, col, pos, std::string("D"), std::string("I"), std::string("Y")};
    }
    // Extents are given in blocks. The driver multiplies initExt and the fixed next extent of 16
    // by blk to get bytes. A part of "Y" leads on to the partition calls, and a type of "L" marks
    // a LOB index.
    static vymprocs::Row StgRow(int64_t initExt, int64_t blk, const std::string& part, const std::string& type)
    {
        return {int64_t{10}, int64_t{2}, int64_t{255}, initExt, int64_t{16}, int64_t{1}, int64_t{100}, int64_t{0},
                int64_t{1}, int64_t{1}, blk, int64_t{1}, int64_t{1}, int64_t{0}, std::string("Y"), part, type,
                std::string("D"), std::string("N"), std::string("IDXTS")};
    }
    // Gives a zeroed request, so no count or list from an earlier call is carried over. With ddl
    // set, the driver reads storage and partitions as well as the key columns.
    CSS_IdxRec Rec(bool ddl = false)
    {
        CSS_IdxRec r{};
        r.pTbl = &tbl;
        r.hIdxHeap = heap;
        r.ReqDDLData = ddl;
        return r;
    }
    // Flattens the linked result so that tests can address indexes by position, in list order.
    // Just the pointers are copied; the entries stay where the driver put them.
    static std::vector<CSS_IdxSet*> Sets(const CSS_IdxRec& r)
    {
        std::vector<CSS_IdxSet*> out;
        for (CSS_IdxSet* e = r.pIdx; e; e = e->pNext)
            out.push_back(e);
        return out;
    }
    // Googletest builds a new fixture for each test, so what one test changes here does not reach
    // the next.
    s_CSS_IntTbl tbl{};
};

TEST_F(OraIdxTest, KeyColumnsDescendingNamesExpressionsAndFlags)
{
    // WIDE gets 33 key columns, one more than the 32 an entry keeps. The surplus row must be
    // dropped without failing the call or disturbing the index that follows.
    std::vector<vymprocs::Row> rows;
    for (int i = 1; i <= 33; ++i)
        rows.push_back(Col("WIDE", i, 10, 1, 0, "C" + std::to_string(i)));
    // The column name in the row is a generated one. The real name has to come from the default
    // text, where "NAME" in quotes becomes NAME.
    rows.push_back(Col("SYS_C0042", 1, 11, 16, kDesc | kExpr, "SYS_NC00005$", "\"NAME\""));
    // This text begins with a quote just as "NAME" does, so looking at the first character alone
    // would take it for a quoted column name.
    rows.push_back(Col("SYS_C0042", 2, 11, 16, kDesc | kExpr, "SYS_NC00006$", "\"A\"\"B\"||X"));
    rows.push_back(Col("SYS_C0042", 3, 11, 16, kExpr, "SYS_NC00007$", "UPPER(\"NAME\")"));
    vymprocs::Script("ORA", kGetIndex, {}, rows);
    // The primary key is recognised by object id, not by name: 11 is the object of SYS_C0042,
    // while WIDE has 10 and stays unflagged.
    OraAux(&tbl.DBMSAuxData)->KeyOBid = 11;
    CSS_IdxRec r = Rec();
    ASSERT_EQ(vec->pCssGetIdxRec(conn, &r), 0) << td->Edata.Token1;
    ASSERT_EQ(r.NumIdx, 2);
    std::vector<CSS_IdxSet*> s = Sets(r);
    EXPECT_EQ(s[0]->NumCols, 32);   // the 33rd key column is ignored
    EXPECT_STREQ(s[0]->Col[31].ColName, "C32");
    // Index property 1 gives UniqueFlag, and property 16 on the second index gives Functional
    // without it.
    EXPECT_EQ(s[0]->UniqueFlag, 1);
    EXPECT_EQ(s[0]->IdxPK, 0);
    EXPECT_EQ(s[0]->IdxOBid, 10);
    EXPECT_STREQ(s[0]->CreatorID, "SHOP");
    const CSS_IdxSet* f = s[1];
    EXPECT_EQ(f->IdxPK, 1);
    // The flag follows from the generated form of the name; SYS_C0077 in the next test gets it
    // too.
    EXPECT_EQ(f->SysName, 1);
    EXPECT_EQ(f->Functional, 1);
    EXPECT_EQ(f->UniqueFlag, 0);
    ASSERT_EQ(f->NumCols, 3);
    // a descending column is listed by its plain name
    EXPECT_STREQ(f->Col[0].ColName, "NAME");
    EXPECT_EQ(f->Col[0].Ordering, 'D');
    EXPECT_EQ(f->Col[0].IsExpr, 0);
    // a descending expression with a quote inside stays an expression
    EXPECT_EQ(f->Col[1].IsExpr, 1);
    EXPECT_STREQ(f->Col[1].ColExpr, "\"A\"\"B\"||X");
    EXPECT_EQ(f->Col[1].Ordering, 'D');
    // an ascending expression
    EXPECT_EQ(f->Col[2].IsExpr, 1);
    EXPECT_EQ(f->Col[2].Ordering, 'A');
    EXPECT_STREQ(f->Col[2].ColExpr, "UPPER(\"NAME\")");
    // the key was read before: no key lookup, no bitmap join indexes
    EXPECT_EQ(Opens(), (std::vector<std::string>{kGetIndex, kGetUnq}));
}

// Constraints are joined to indexes by object id. Three index rows plus one constraint without an
// index make four entries, and the constraint on object 99 adds nothing.
TEST_F(OraIdxTest, UniqueConstraintsExplicitSameNameAndWithoutAnIndex)
{
    vymprocs::Script("ORA", kGetIndex, {},
                     {Col("UQ_IDX", 1, 20, 1, 0, "A"), Col("UQ_B", 1, 21, 1, 0, "B"), Col("IX_C", 1, 22, 0, 0, "C")});
    // UQ sits on object 20, whose index is called UQ_IDX, so the constraint's own name must be
    // kept. UQ_B has the same name as its index 21, so there is nothing extra to keep.
    std::vector<vymprocs::Row> unq = {Unq("UQ", 20, "A", 1), Unq("UQ_B", 21, "B", 1), Unq("UQ_GONE", 99, "Z", 1)};
    // These 17 rows with object id 0 form one constraint without an index. Its limit is 16
    // columns, not the 32 of a real index, so D17 is dropped.
    for (int i = 1; i <= 17; ++i)
        unq.push_back(Unq("SYS_C0077", 0, "D" + std::to_string(i), i));
    vymprocs::Script("ORA", kGetUnq, {}, unq);
    CSS_IdxRec r = Rec();
    ASSERT_EQ(vec->pCssGetIdxRec(conn, &r), 0) << td->Edata.Token1;
    ASSERT_EQ(r.NumIdx, 4);
    std::vector<CSS_IdxSet*> s = Sets(r);
    // "UQ" only begins the index's name: still another name
    EXPECT_EQ(s[0]->UnqRel, 1);
    EXPECT_EQ(s[0]->Explicit, 1);
    // No storage was requested, yet this entry has a DDL part, because the constraint name is held
    // there. The next entry needs no separate name and has none.
    ASSERT_NE(s[0]->pIdxDDL, nullptr);
    EXPECT_STREQ(OraIdxPart(s[0]->pIdxDDL)->pConName, "UQ");
    EXPECT_EQ(s[0]->Validated, 1);
    EXPECT_EQ(s[0]->Defer, 'D');
    EXPECT_EQ(s[1]->UnqRel, 1);
    EXPECT_EQ(s[1]->Explicit, 0);
    EXPECT_EQ(s[1]->pIdxDDL, nullptr);
    EXPECT_EQ(s[2]->UnqRel, 0);
    const CSS_IdxSet* e = s[3];
    EXPECT_STREQ(e->IndexName, "SYS_C0077");
    EXPECT_EQ(e->EmptyUnqRel, 1);
    EXPECT_EQ(e->UnqRel, 1);
    EXPECT_EQ(e->UniqueFlag, 1);
    EXPECT_EQ(e->SysName, 1);
    EXPECT_STREQ(e->CreatorID, "");
    EXPECT_EQ(e->NumCols, 16);   // a constraint without an index holds 16
    EXPECT_STREQ(e->Col[15].ColName, "D16");
}

// Three outcomes in turn: a constraint alone still makes a list, two empty replies mean not found,
// and a fetch fault comes back with its own code.
TEST_F(OraIdxTest, OnlyADisabledConstraintNoneAtAllAndAFault)
{
    vymprocs::Script("ORA", kGetIndex, {}, {});
    vymprocs::Script("ORA", kGetUnq, {}, {Unq("UQ_OFF", 0, "A", 1)});
    CSS_IdxRec r = Rec();
    ASSERT_EQ(vec->pCssGetIdxRec(conn, &r), 0) << td->Edata.Token1;
    EXPECT_EQ(r.NumIdx, 1);
    // Reset drops the scripted replies and also the recorded calls, so the count of closes at the
    // end covers the faulted call alone.
    vymprocs::Reset();
    vymprocs::Script("ORA", kGetIndex, {}, {});
    vymprocs::Script("ORA", kGetUnq, {}, {});
    r = Rec();
    EXPECT_EQ(vec->pCssGetIdxRec(conn, &r), CSSERR_CACHENOTFND);
    EXPECT_STREQ(td->Edata.Token1, "DBAlias=ORA Cid=SHOP,Tbl=T");
    // Finding nothing is an ordinary answer, so it must not leave an exception in the trace.
    EXPECT_FALSE(Traced("EXCP", "CSSORAV09200GIdx"));
    vymprocs::Reset();
    vymprocs::Script("ORA", kGetIndex, {}, {Col("IX", 1, 5, 0, 0, "A"), Col("IX", 2, 5, 0, 0, "B")});
    // The fault is set on fetch 2, after a first row has been read, so the driver has to give up
    // in the middle of an index.
    vymprocs::InjectFault({kGetIndex, 1, vymprocs::At::Fetch, 2, 7500});
    r = Rec();
    EXPECT_EQ(vec->pCssGetIdxRec(conn, &r), 7500);
    // One close shows two things: the cursor is released although its fetch failed, and the unique
    // constraint call is not opened after the fault.
    EXPECT_EQ(Count("close"), 1);
}

TEST_F(OraIdxTest, TheKeysIndexIsFlaggedWhenTheKeyWasNotReadYet)
{
    // Undoes the value from SetUp, so the driver has to look the key up itself to know which index
    // belongs to it.
    OraAux(&tbl.DBMSAuxData)->PkdOBid = 0;
    vymprocs::Script("ORA", kGetIndex, {}, {Col("PK_T", 1, 31, 1, 0, "A"), Col("IX_B", 1, 32, 0, 0, "B")});
    // The third field, 31, is the object id of the key's index. It matches PK_T's index row, so
    // that entry is flagged and IX_B with 32 is not.
    vymprocs::Script("ORA", kGetPkDef, {},
                     {{std::string("PK_T"), int64_t{500}, int64_t{31}, std::string("A"), int64_t{1},
                       std::string("N"), std::string("I"), std::string("Y")}});
    CSS_IdxRec r = Rec();
    ASSERT_EQ(vec->pCssGetIdxRec(conn, &r), 0) << td->Edata.Token1;
    std::vector<CSS_IdxSet*> s = Sets(r);
    EXPECT_EQ(s[0]->IdxPK, 1);
    EXPECT_EQ(s[1]->IdxPK, 0);
    // Three cursors were opened and closed: indexes, unique constraints and the key definition.
    EXPECT_EQ(Count("close"), 3);
}

TEST_F(OraIdxTest, StorageExtentsBeyond32BitsLobAndNoStorageRow)
{
    vymprocs::Script("ORA", kGetIndex, {}, {Col("IX_A", 1, 40, 0, 0, "A"), Col("IX_L", 1, 41, 0, 0, "L")});
    // The argument "40" ties this reply to the storage call for IX_A, so the two indexes can get
    // different block sizes.
    vymprocs::Script("ORA", kDdlIndex, {"40"}, {StgRow(400000, 16384, "N", "N")});
    vymprocs::Script("ORA", kDdlIndex, {"41"}, {StgRow(8, 8192, "N", "L")});
    CSS_IdxRec r = Rec(true);
    ASSERT_EQ(vec->pCssGetIdxRec(conn, &r), 0) << td->Edata.Token1;
    EXPECT_EQ(r.DDLData, 1);
    std::vector<CSS_IdxSet*> s = Sets(r);
    ASSERT_NE(s[0]->pIdxDDL, nullptr);
    const s_Ora9i_IdxRec* o = OraIdxPart(s[0]->pIdxDDL);
    // 400000 blocks of 16384 bytes are 6553600000, more than 32 bits can hold. The multiplication
    // has to be done in 64 bits, not widened afterwards.
    EXPECT_EQ(o->QInitExt, int64_t{400000} * 16384);
    EXPECT_EQ(o->QNextExt, int64_t{16} * 16384);
    EXPECT_STREQ(o->pTSName, "IDXTS");
    EXPECT_EQ(o->Partition, 'N');
    EXPECT_EQ(s[1]->LOBManaged, 1);
    // 8 blocks of 8192 bytes.
    EXPECT_EQ(OraIdxPart(s[1]->pIdxDDL)->QInitExt, 65536);
    // an index without its storage row
    vymprocs::Reset();
    vymprocs::Script("ORA", kGetIndex, {}, {Col("IX_A", 1, 40, 0, 0, "A")});
    // The index itself is found, but its storage call returns no row. With DDL data requested,
    // that makes the whole read end as not found.
    vymprocs::Script("ORA", kDdlIndex, {}, {});
    r = Rec(true);
    EXPECT_EQ(vec->pCssGetIdxRec(conn, &r), CSSERR_CACHENOTFND);
    EXPECT_STREQ(td->Edata.Token1, "DBAlias=ORA Cid=SHOP,Tbl=T");
}

// The partition data comes in steps: the storage row says partitioned, then follow the base, the
// key columns, the partitions and, for each partition, its sub-partitions.
TEST_F(OraIdxTest, CompositePartitionsKeysAndSystemNames)
{
    vymprocs::Script("ORA", kGetIndex, {}, {Col("IX_P", 1, 50, 0, 0, "A")});
    vymprocs::Script("ORA", kDdlIndex, {}, {StgRow(8, 8192, "Y", "N")});
    vymprocs::Script("ORA", kPartBase, {},
                     {{int64_t{2}, int64_t{1}, int64_t{10}, int64_t{2}, int64_t{255}, int64_t{8}, int64_t{16},
                       int64_t{1}, int64_t{100}, int64_t{0}, int64_t{1}, int64_t{8192}, int64_t{1}, int64_t{2},
                       int64_t{1}, int64_t{4}, std::string("G"), std::string("P"), std::string("Y"), std::string("D"),
                       std::string("PTS")}});
    // key positions beyond the list and columns beyond the table are ignored
    vymprocs::Script("ORA", kPartKeys, {}, {{int64_t{1}, int64_t{1}}, {int64_t{1}, int64_t{2}}});
    auto part = [](int64_t obj, int64_t no, const std::string& name, int64_t subs) -> vymprocs::Row {
        // The 2000 is the announced length of the high bound, while the text that comes is just
        // "100". The slot's length must end up at 1024, not at the announced value.
        return {obj, no, int64_t{10}, int64_t{2}, int64_t{255}, int64_t{8}, int64_t{16}, int64_t{1}, int64_t{100},
                int64_t{0}, int64_t{1}, int64_t{8192}, int64_t{2000}, std::string("Y"), std::string("D"),
                std::string("Y"), name, std::string("TS1"), std::string("100"), subs};
    };
    // One generated and one chosen name, so that SysName is seen as 'Y' for SYS_P12 and 'N' for
    // P_EAST.
    vymprocs::Script("ORA", kComPart, {}, {part(501, 1, "SYS_P12", 1), part(502, 2, "P_EAST", 1)});
    auto sub = [](int64_t obj, const std::string& name) -> vymprocs::Row {
        return {obj, int64_t{1}, int64_t{10}, int64_t{2}, int64_t{255}, int64_t{8}, int64_t{16}, int64_t{1},
                int64_t{100}, int64_t{0}, int64_t{1}, int64_t{1}, int64_t{8192}, std::string("Y"), std::string("D"),
                name, std::string("")};
    };
    // Sub-partitions are fetched by the object id of their partition, so 501 and 502 each need a
    // reply. A mix-up would show in the SysName of the two sub-partition slots.
    vymprocs::Script("ORA", kSubPart, {"501"}, {sub(601, "SYS_SUBP1")});
    vymprocs::Script("ORA", kSubPart, {"502"}, {sub(602, "S_EAST")});
    // one cached column: the table's column 1
    std::vector<char> blk(CssColBlockBytes(1, false));
    auto* cols = reinterpret_cast<s_CSS_IntColArray*>(blk.data());
    cols->NumCols = 1;
    cols->Col[0].pColName = "A";
    // Partition keys arrive as numbers. The driver turns them into names through this array, which
    // is how the key column gets the name A.
    tbl.pCols = cols;
    CSS_IdxRec r = Rec(true);
    ASSERT_EQ(vec->pCssGetIdxRec(conn, &r), 0) << td->Edata.Token1;
    const s_CSSInt_IdxPBaseOra8i* b = OraIdxPart(r.pIdx->pIdxDDL)->pPartBase;
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->PartType, 3);   // sub-partitioned: composite
    EXPECT_EQ(b->Mode, 'G');
    ASSERT_NE(b->pPartKeys, nullptr);
    EXPECT_EQ(b->pPartKeys->NumCols, 1);
    EXPECT_STREQ(b->pPartKeys->pColName[0], "A");
    ASSERT_NE(b->pSubPartKeys, nullptr);
    EXPECT_EQ(b->pSubPartKeys->NumCols, 1);
    const s_CSSInt_IdxPSlotOra8i* p = b->pPartSlot;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->SysName, 'Y');
    EXPECT_EQ(p->NumSubParts, 1);
    EXPECT_EQ(p->Compress, 'N');   // a composite index's partitions
    // the announced bound length is held to what came
    EXPECT_EQ(p->HiBoundLen, 1024);
    EXPECT_STREQ(p->HiBoundVal, "100");
    ASSERT_NE(p->pSubPartSlot, nullptr);
    EXPECT_EQ(p->pSubPartSlot->SysName, 'Y');
    EXPECT_EQ(p->pSubPartSlot->pTSName, nullptr);
    ASSERT_NE(p->pNext, nullptr);
    EXPECT_EQ(p->pNext->SysName, 'N');
    EXPECT_EQ(p->pNext->pSubPartSlot->SysName, 'N');
}

// A bitmap join index is built from its own calls: first the counts, then the columns, then the
// join predicates. No plain index row is scripted, so the entry can come from nowhere else.
TEST_F(OraIdxTest, BitmapJoinIndexesWithTheirColumnsAndPredicates)
{
    vymprocs::Script("ORA", kGetIndex, {}, {});
    vymprocs::Script("ORA", kGetUnq, {}, {});
    // For object 70, C announces 2 columns and P announces 1 predicate. These counts set the room,
    // so the third column row, EXTRA, has to be left out.
    vymprocs::Script("ORA", kBmjCnt, {},
                     {{int64_t{70}, int64_t{2}, std::string("C")}, {int64_t{70}, int64_t{1}, std::string("P")}});
    vymprocs::Script("ORA", kBmjIdx, {},
                     {{std::string("SHOP"), std::string("BJX"), std::string("SHOP"), std::string("CUST"), int64_t{70},
                       int64_t{1}, kDesc, std::string("NAME")},
                      {std::string("SHOP"), std::string("BJX"), std::string("SHOP"), std::string("CUST"), int64_t{70},
                       int64_t{2}, int64_t{0}, std::string("ID")},
                      {std::string("SHOP"), std::string("BJX"), std::string("SHOP"), std::string("CUST"), int64_t{70},
                       int64_t{3}, int64_t{0}, std::string("EXTRA")}});
    vymprocs::Script("ORA", kBmjCol, {},
                     {{std::string("SHOP"), std::string("T"), std::string("CID"), std::string("SHOP"),
                       std::string("CUST"), std::string("ID"), int64_t{2}, int64_t{1}, int64_t{1}}});
    vymprocs::Script("ORA", kDdlIndex, {}, {StgRow(8, 8192, "N", "N")});
    // DDL data must be requested here. The first test, which does not request it, sees no bitmap
    // join call.
    CSS_IdxRec r = Rec(true);
    ASSERT_EQ(vec->pCssGetIdxRec(conn, &r), 0) << td->Edata.Token1;
    ASSERT_EQ(r.NumIdx, 1);
    const CSS_IdxSet* e = r.pIdx;
    EXPECT_EQ(e->Join, 1);
    EXPECT_STREQ(e->IndexName, "BJX");
    // The indexed columns belong to CUST, not to the table being read, so they are kept in the
    // join part and the entry's own column count stays 0.
    EXPECT_EQ(e->NumCols, 0);
    EXPECT_EQ(e->KeyCols, 0);
    const s_Ora9i_IdxRec* o = OraIdxPart(e->pIdxDDL);
    EXPECT_EQ(o->Type, 'J');   // whatever the catalog says
    ASSERT_NE(o->pJoinCol, nullptr);
    EXPECT_EQ(o->pJoinCol->ColCnt, 2);   // the third row is beyond the count
    EXPECT_EQ(o->pJoinCol->Col[0].Order, 'D');
    EXPECT_STREQ(o->pJoinCol->Col[1].pCol, "ID");
    ASSERT_NE(o->pJoinPred, nullptr);
    EXPECT_EQ(o->pJoinPred->PredCnt, 1);
    EXPECT_STREQ(o->pJoinPred->Pred[0].pT2Tbl, "CUST");
    EXPECT_EQ(o->pJoinPred->Pred[0].Oper, 2);
}

// In these cases ExclType picks the procedure: bit 4 adds 1 to the digit and bit 2 adds 2, so 6
// gives 3 and 4 gives 1. InclType then filters the rows: 0 takes none, 1 and 2 take one index, 3
// takes both.
TEST_F(OraIdxTest, TheListByDigitAndKind)
{
    const struct {
        int16_t Excl, Incl;
        char Digit;
        int Count;
    } cases[] = {{6, 1, '3', 1}, {0, 3, '0', 2}, {2, 2, '2', 1}, {4, 0, '1', 0}};
    for (const auto& k : cases) {
        SCOPED_TRACE(std::to_string(k.Excl) + "/" + std::to_string(k.Incl));
        vymprocs::Reset();
        const std::string proc = std::string("VADU92Z0100_CSSINDEX.VUDO0100_CSSINDEXLIST") + k.Digit;
        auto row = [](const std::string& idx, int64_t prop, int64_t colProp, const std::string& col, int64_t cnt,
                      int64_t pos, int64_t pk) -> vymprocs::Row {
            return {std::string("SHOP"), std::string("T"), std::string("DEF"), idx, prop, colProp, col, cnt, pos, pk};
        };
        // The last field tells the two apart: 2 on the primary key's index, 0 on the unique one.
        // UQ_T's two rows must count as one index.
        vymprocs::Script("ORA", proc, {},
                         {row("PK_T", 1, 0, "A", 1, 1, 2), row("UQ_T", 1, 1, "B", 1, 1, 0),
                          row("UQ_T", 1, 0, "C", 1, 2, 0)});
        CSS_ILCtlRec l{};
        l.pDBA = &dba;
        l.hListHeap = heap;
        l.ExclType = k.Excl;
        l.InclType = k.Incl;
        const int16_t rc = vec->pCssGetIdxList(conn, &l);
        // Comparing the whole list of calls proves that exactly one procedure was opened, the one
        // with the expected digit.
        ASSERT_EQ(Opens(), std::vector<std::string>{proc});
        ASSERT_EQ(rc, 0) << td->Edata.Token1;   // rows were read, even when none was taken
        ASSERT_EQ(l.NumRecs, k.Count);
        // With no index taken there is no first entry to look at.
        if (k.Count == 0)
            continue;
        EXPECT_STREQ(l.pIdxList->DBAliasName, "ORA");
        EXPECT_STREQ(l.pIdxList->DefinerID, "DEF");
    }
    // the unique index's second row lies beyond its room of one
    vymprocs::Reset();
    // Property 17 is 16 | 1, functional and unique together. In this call a column property of 1
    // means descending, where the index call uses kDesc.
    vymprocs::Script("ORA", "VADU92Z0100_CSSINDEX.VUDO0100_CSSINDEXLIST0", {},
                     {{std::string("SHOP"), std::string("T"), std::string("DEF"), std::string("UQ_T"), int64_t{17},
                       int64_t{1}, std::string("B"), int64_t{1}, int64_t{1}, int64_t{0}},
                      {std::string("SHOP"), std::string("T"), std::string("DEF"), std::string("UQ_T"), int64_t{17},
                       int64_t{0}, std::string("C"), int64_t{1}, int64_t{2}, int64_t{0}}});
    CSS_ILCtlRec l{};
    l.pDBA = &dba;
    l.hListHeap = heap;
    l.InclType = 3;
    ASSERT_EQ(vec->pCssGetIdxList(conn, &l), 0);
    ASSERT_EQ(l.NumRecs, 1);
    EXPECT_EQ(l.pIdxList->NumCols, 1);
    EXPECT_EQ(l.pIdxList->Unique, 1);
    EXPECT_EQ(l.pIdxList->Functional, 1);
    EXPECT_EQ(l.pIdxList->Col[0].Ordering, 'D');
    EXPECT_EQ(l.pIdxList->Col[0].IsExpr, 1);
    vymprocs::Reset();
    vymprocs::Script("ORA", "VADU92Z0100_CSSINDEX.VUDO0100_CSSINDEXLIST0", {}, {});
    l = CSS_ILCtlRec{};
    l.pDBA = &dba;
    l.hListHeap = heap;
    // An empty reply is not found. That differs from the case above where rows were read but
    // filtered out, which returns 0.
    EXPECT_EQ(vec->pCssGetIdxList(conn, &l), CSSERR_CACHENOTFND);
    EXPECT_STREQ(td->Edata.Token1, "DBAlias=ORA No Indexes");
}

// Follows one index through three members: pCssIntIDXProc moves the driver's data into the cached
// index, and the two data definition members then read it from there. The first call must
// therefore come before the others.
TEST_F(OraIdxTest, DataDefinitionOfAnIndexAndOfAUniqueKey)
{
    // a cached index with its Oracle part, as IntIDX leaves it
    std::vector<char> blk(CssIdxBytes(1));
    auto* x = reinterpret_cast<s_CSSIntIdx*>(blk.data());
    x->pTbl = &tbl;
    x->pCreatorID = "SHOP";
    x->pIndexName = "IX_P";
    x->Functional = 1;
    s_CSSInt_IdxPBaseOra8i base{};
    base.PartType = 4;
    base.Mode = 'L';
    base.SlotCnt = 1;
    // The bound text lies at the end of the slot, so the block needs extra room. "100" with its
    // terminator takes 4 of the 8 added bytes, while HiBoundLen counts 3.
    std::vector<char> slotBlk(sizeof(s_CSSInt_IdxPSlotOra8i) + 8);
    auto* slot = reinterpret_cast<s_CSSInt_IdxPSlotOra8i*>(slotBlk.data());
    slot->HiBoundLen = 3;
    std::memcpy(slot->HiBoundVal, "100", 4);
    // 2 to the power of 33 has no bits in its low half, so a cut to 32 bits anywhere on the way
    // would show up as 0.
    slot->Stg.QInitExt = int64_t{1} << 33;
    base.pPartSlot = slot;
    CSS_IdxDDL d{};
    s_Ora9i_IdxRec* o = OraIdxPart(&d);
    o->Partition = 'Y';
    o->pPartBase = &base;
    o->QInitExt = 65536;
    o->pConName = "UQ_NAMED";
    o->pTSName = "IDXTS";
    CSS_IdxSet set{};
    set.Validated = 1;
    set.Defer = 'D';
    // The validated and deferrable settings live in the index entry, not in the DDL part; this
    // link lets the member reach them.
    d.pIdxBld = &set;
    ASSERT_EQ(vec->pCssIntIDXProc(x, &d, 0), 0);
    EXPECT_EQ(OraIdx(x)->Validated, 'Y');
    // The partition base is linked into the cached index and is not copied, so base and the slot
    // block must live as long as x is used.
    EXPECT_EQ(base.pIdxBase, x);
    auto* tb = static_cast<CSS_ThrdBlk*>(td->pCssTb);
    ASSERT_NE(tb, nullptr);
    // The data definition members work on the thread block's heap. The test lends its own heap and
    // puts the former one back at the end.
    KQT_HHEAP saved = tb->hDDLHeap;
    tb->hDDLHeap = heap;
    s_CSSDDL_Index obj{};
    ASSERT_EQ(vec->pCssDdlIDXProc(x, &obj, 0), 0) << td->Edata.Token1;
    const s_Oracle9i_Idx* oi = CssDdlOra9iIdx(&obj);
    EXPECT_EQ(oi->Functional, 'Y');
    EXPECT_EQ(oi->InitExt, 65536);
    EXPECT_EQ(oi->Validated, 'Y');
    ASSERT_NE(oi->pPartBase, nullptr);
    EXPECT_EQ(oi->pPartBase->Type, 'U');   // PartType 4
    EXPECT_EQ(oi->pPartBase->pPartKeys, nullptr);   // local
    ASSERT_NE(oi->pPartBase->pPartSlot, nullptr);
    EXPECT_STREQ(oi->pPartBase->pPartSlot->pHiBoundVal, "100");
    EXPECT_EQ(oi->pPartBase->pPartSlot->InitExt, int64_t{1} << 33);
    // A unique constraint whose name differs from its index. The object must take the constraint's
    // name, UQ_NAMED, and carry IX_P separately as the index name.
    x->Explicit = 1;
    x->UniqueFlag = 1;
    s_CSSDDL_UnqKey u{};
    u.pName = "IX_P";
    ASSERT_EQ(vec->pCssDdlUNQProc(x, &u, 0), 0);
    const s_Oracle9i_Unq* ou = CssDdlOra9iUnq(&u);
    EXPECT_STREQ(u.pName, "UQ_NAMED");
    EXPECT_STREQ(ou->pIdxName, "IX_P");
    EXPECT_EQ(ou->Unique, 'Y');
    EXPECT_STREQ(ou->pTSName, "IDXTS");
    EXPECT_EQ(ou->Deferrable, 'D');
    EXPECT_EQ(ou->Validated, 'Y');
    tb->hDDLHeap = saved;
}

TEST_F(OraIdxTest, DataDefinitionOfColumnsKeyRelationshipAndSequence)
{
    auto* tb = static_cast<CSS_ThrdBlk*>(td->pCssTb);
    ASSERT_NE(tb, nullptr);
    KQT_HHEAP saved = tb->hDDLHeap;
    tb->hDDLHeap = heap;
    // three cached columns: cluster key positions 2, 1 and one beyond the list
    std::vector<char> blk(CssColBlockBytes(3, false));
    auto* cols = reinterpret_cast<s_CSS_IntColArray*>(blk.data());
    cols->NumCols = 3;
    s_CSS_IntAuxCol aux[3]{};
    const char* names[] = {"A", "B", "C"};
    // The positions are 1-based and tbl.PartKeyCnt allows two. A goes to slot 1, B to slot 0, and
    // C at position 3 is dropped, which gives the list B, A.
    const int32_t seq[] = {2, 1, 3};
    for (int i = 0; i < 3; ++i) {
        cols->Col[i].pColName = names[i];
        cols->Col[i].pAuxData = &aux[i];
        reinterpret_cast<s_Ora9i_Col*>(aux[i].DBMS.Area)->ClsKeySeq = seq[i];
    }
    reinterpret_cast<s_Ora9i_Col*>(aux[0].DBMS.Area)->pNNConName = "NN_A";
    cols->Col[1].OraPrec = 10;
    // A negative scale is legal in Oracle, so the value must keep its sign on the way to the
    // object.
    cols->Col[1].OraScale = -2;
    tbl.PartKeyCnt = 2;
    s_CSSDDL_Table t{};
    s_CSSDDL_Column d[3]{};
    for (int i = 0; i < 3; ++i) {
        // The columns lead to their table object through pTbl. That is how a column call can hang
        // the cluster key list on the table.
        d[i].pTbl = &t;
        d[i].pNext = i < 2 ? &d[i + 1] : nullptr;
    }
    ASSERT_EQ(vec->pCssDdlCOLProc(cols, &tbl, d, 0), 0) << td->Edata.Token1;
    EXPECT_STREQ(CssDdlOraPart<s_Oracle9i_Col>(&d[0])->pNNConName, "NN_A");
    EXPECT_EQ(d[1].Precision, 10);
    EXPECT_EQ(d[1].Scale, -2);
    const s_CSSDDL_Tableclscol* cls = CssDdlOra9i(&t)->pTblClsCol;
    ASSERT_NE(cls, nullptr);
    ASSERT_EQ(cls->ColCnt, 2);
    EXPECT_STREQ(cls->pColName[0], "B");
    EXPECT_STREQ(cls->pColName[1], "A");
    // a key without an index is not enabled; with one it carries its storage
    s_CSSIntPK pk{};
    pk.Validated = 1;
    pk.Defer = 'N';
    pk.DeferInit = 'I';
    s_CSSDDL_PriKey k{};
    // Set to 'Y' beforehand, so the 'N' below can come from nothing but the member. The second
    // call starts from 'Y' too and must leave it.
    k.Enabled = 'Y';
    ASSERT_EQ(vec->pCssDdlPKDProc(&pk, &k, 0), 0);
    EXPECT_EQ(k.Enabled, 'N');
    EXPECT_EQ(CssDdlOraPart<s_Oracle9i_Pkd>(&k)->Validated, 'Y');
    std::vector<char> ib(CssIdxBytes(1));
    auto* x = reinterpret_cast<s_CSSIntIdx*>(ib.data());
    // As with the partition extent above, the low 32 bits are zero, so a narrowed copy would read
    // 0.
    OraIdx(x)->R.QInitExt = int64_t{3} << 32;
    OraIdx(x)->R.pTSName = "KEYTS";
    pk.pReqIdx = x;
    k = s_CSSDDL_PriKey{};
    k.Enabled = 'Y';
    ASSERT_EQ(vec->pCssDdlPKDProc(&pk, &k, 0), 0);
    EXPECT_EQ(k.Enabled, 'Y');
    EXPECT_EQ(CssDdlOraPart<s_Oracle9i_Pkd>(&k)->InitExt, int64_t{3} << 32);
    EXPECT_STREQ(CssDdlOraPart<s_Oracle9i_Pkd>(&k)->pTSName, "KEYTS");
    s_CSS_Rel_Link link{};
    link.DeleteRule = 'C';
    link.Deferred = 1;
    link.DeferInit = 'D';
    s_CSSDDL_RelKey rel{};
    ASSERT_EQ(vec->pCssDdlRELProc(&link, &rel, 0), 0);
    const s_Oracle8_Rel* r = CssDdlOraPart<s_Oracle8_Rel>(&rel);
    EXPECT_EQ(r->DeleteRule, 'C');
    EXPECT_EQ(r->Deferrable, 'Y');
    EXPECT_EQ(r->DeferInitial, 'D');
    // The link was zeroed and its validated state not set, so 'N' is the answer for 0.
    EXPECT_EQ(r->Validated, 'N');
    s_CSSIntSeq sq{};
    // The increment is text and is passed on as text, while the cache size is a number.
    sq.pIncr = "5";
    sq.Cache = 20;
    sq.Cycle = 'Y';
    s_CSSDDL_Sequence so{};
    ASSERT_EQ(vec->pCssDdlSEQProc(&sq, &so, 0), 0);
    EXPECT_STREQ(CssDdlOraPart<s_Oracle8_Seq>(&so)->pIncrVal, "5");
    EXPECT_EQ(CssDdlOraPart<s_Oracle8_Seq>(&so)->Cache, 20);
    EXPECT_EQ(CssDdlOraPart<s_Oracle8_Seq>(&so)->Cycle, 'Y');
    tb->hDDLHeap = saved;
}

// Through catalog services, on the mirror: a table with a key index, a
// unique constraint and a descending index.
class OraIdxCssTest : public OraTest, public ::testing::WithParamInterface<int> {
protected:
    int Release() override { return GetParam(); }
    std::string FixtureSql() override
    {
        return kCustomerIndexesSql;
    }
    // Reads CUSTOMER's indexes, with the key read beforehand if keyFirst is set. The status goes
    // out through rc, since googletest's ASSERT macros cannot be used in a function that returns a
    // value. An empty list therefore means nothing until rc is checked.
    std::vector<const s_CSSIndexList*> Indexes(bool keyFirst, int16_t* rc)
    {
        RDB_TblDef def{};
        *rc = css->pCSSGetTblHandle("ORA", "SHOP", "CUSTOMER", &def);
        if (*rc)
            return {};
        if (keyFirst) {
            s_CSSPK pk{};
            if ((*rc = css->pCSSTblPK(&def, &pk, 0)))
                return {};
        }
        s_CSSIndexList* list = nullptr;
        *rc = css->pCSSTblIndexes(&def, ' ', &list, &h_);
        // The entries belong to the memory behind h_, so the pointers are good until TearDown
        // frees it.
        std::vector<const s_CSSIndexList*> out;
        for (const s_CSSIndexList* e = list; e; e = e->pNext)
            out.push_back(e);
        return out;
    }
    // The listed indexes: the key's flagged once, the descending one by name.
    void Check(const std::vector<const s_CSSIndexList*>& list)
    {
        ASSERT_EQ(list.size(), 3u);
        int pk = 0;
        for (const s_CSSIndexList* e : list) {
            const std::string name = e->pIndexName;
            EXPECT_EQ(e->PKIdx, name == "PK_CUSTOMER") << name;
            // Adding up the flags catches a second flagged index as well as a missing one.
            pk += e->PKIdx;
            if (name == "IX_NAME_DESC") {
                ASSERT_EQ(e->NumCols, 2);
                EXPECT_STREQ(e->Col[0].pColName, "NAME");
                EXPECT_EQ(e->Col[0].Ordering, Release() == 9 ? 'A' : 'D');   // 8.0.3: keys ascending only
            }
        }
        EXPECT_EQ(pk, 1);
    }
    void TearDown() override
    {
        // The list has to be freed before the base class takes down what rdb works on.
        if (h_)
            rdb->RDBFreeMem(h_);
        OraTest::TearDown();
    }
    KQT_HRTN h_ = 0;
};

// Here the key is still unknown when the list is built; the next test has it cached. Both orders
// must flag the same index.
TEST_P(OraIdxCssTest, TheKeysIndexWhenTheIndexesAreReadFirst)
{
    int16_t rc = 0;
    std::vector<const s_CSSIndexList*> list = Indexes(false, &rc);
    ASSERT_EQ(rc, 0) << td->Edata.Token1;
    Check(list);
}

TEST_P(OraIdxCssTest, TheKeysIndexWhenTheKeyIsReadFirst)
{
    int16_t rc = 0;
    std::vector<const s_CSSIndexList*> list = Indexes(true, &rc);
    ASSERT_EQ(rc, 0) << td->Edata.Token1;
    Check(list);
}

TEST_P(OraIdxCssTest, AFetchFaultCachesNothingAndTheListOfTheDatabase)
{
    // Prc forms the procedure name for the release under test. The fault strikes the first fetch
    // of the first read, and the second read must then succeed with the full list.
    vymprocs::InjectFault({Prc("CSSINDEX.VUDO0100_CSSGETINDEX"), 1, vymprocs::At::Fetch, 1, 7500});
    int16_t rc = 0;
    Indexes(false, &rc);
    EXPECT_NE(rc, 0);
    // the next read goes to the catalog again and finds them
    std::vector<const s_CSSIndexList*> list = Indexes(false, &rc);
    ASSERT_EQ(rc, 0) << td->Edata.Token1;
    EXPECT_EQ(list.size(), 3u);
    s_CSSDbmsIndexList* all = nullptr;
    KQT_HRTN h = 0;
    ASSERT_EQ(css->pCSSIDXList("ORA", 0, 3, &all, &h), 0) << td->Edata.Token1;
    int n = 0;
    for (const s_CSSDbmsIndexList* e = all; e; e = e->pNext) {
        ++n;
        // the index of a key constraint, primary or unique
        EXPECT_EQ(e->PrimaryKey, std::string(e->IndexName) != "IX_NAME_DESC") << e->IndexName;
    }
    // CUSTOMER's and ORDERS' key index (8.0.3 lists the non-unique index only for bit 4)
    EXPECT_EQ(n, Release() == 9 ? 3 : 4);
    // This list has its own handle, which TearDown does not know of.
    if (h)
        rdb->RDBFreeMem(h);
}

// Runs the class's tests once per release and names them V36, V11, V10 and V9. The value 9 stands
// for 8.0.3 in the checks above.
INSTANTIATE_TEST_SUITE_P(Releases, OraIdxCssTest, ::testing::Values(36, 11, 10, 9),
                         [](const ::testing::TestParamInfo<int>& i) { return "V" + std::to_string(i.param); });

}  // namespace
