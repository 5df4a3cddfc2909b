// Oracle 8.0.3: what its driver reads otherwise than 9.2.0 (no partition
// LOBs, letters for uniqueness, delete rules and LOB caching, a default in
// one piece, partition records copied into the cache, its own labels).
#include "cssdep.h"
#include "cssddlor.h"
#include "cssrel.h"
#include "orafix.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// ORDERS range-partitioned with LOB segments (and the bit of LOBs per
// partition the release does not know), extents beyond 32 bits, a "SYS_P"
// partition with a bound and another without; indexes unique and not.
class Ora803Test : public OraHeapTest {
protected:
    // The tests read this same number back as DBMSRel in the table records, so the two must change
    // together.
    int Release() override { return 9; }
    std::string FixtureSql() override
    {
        // tblprop is 0x20 + 0x800 + 0x40000 = 264224: 0x20 reads back as table type 'P', 0x40000
        // as LobSeg 'Y', and 0x800 must change nothing. initial_ext counts blocks, so 1048576
        // blocks of 8192 bytes make 8589934592 bytes, more than 32 bits hold. Index 901 keeps its
        // one column with a 1 in the last field, the descending mark that the index reads are
        // expected to ignore.
        return R"(
UPDATE ora_table SET tblprop = 32 + 2048 + 262144, initial_ext = 1048576
 WHERE obj_id = (SELECT obj_id FROM cat_object WHERE name = 'ORDERS');
INSERT INTO ora_part_base (obj_id, part_type) SELECT obj_id, 1 FROM cat_object WHERE name = 'ORDERS';
INSERT INTO ora_part_key (obj_id, key_pos, col_no) SELECT obj_id, 1, 1 FROM cat_object WHERE name = 'ORDERS';
INSERT INTO ora_part (part_obj, obj_id, part_no, name, hibound) SELECT 7001, obj_id, 1, 'SYS_P21', '100' FROM cat_object WHERE name = 'ORDERS';
INSERT INTO ora_part (part_obj, obj_id, part_no, name, hibound) SELECT 7002, obj_id, 2, 'SYS_X1', '' FROM cat_object WHERE name = 'ORDERS';
INSERT INTO ora_lob (obj_id, col_no, lob_obj, lob_idx, seg_name, idx_name, lob_flags)
 SELECT obj_id, 4, 3001, 3002, 'SYS_LOB01', 'SYS_IL01', 1 FROM cat_object WHERE name = 'ORDERS';
INSERT INTO cat_index (idx_id, obj_id, name, is_unique, origin) SELECT 901, obj_id, 'ORD_CUST', 0, 'c' FROM cat_object WHERE name = 'ORDERS';
INSERT INTO cat_index_col VALUES (901, 1, 2, 1);
INSERT INTO cat_index (idx_id, obj_id, name, is_unique, origin) SELECT 902, obj_id, 'ORD_PLACED', 1, 'c' FROM cat_object WHERE name = 'ORDERS';
INSERT INTO cat_index_col VALUES (902, 1, 3, 0);
)" + OraKeyIndexSql("ORDERS", "PK_ORDERS", 903);
    }
    // The order follows the column numbers used in the fixture's rows: 1 is ONO, the partition
    // key; 2 is CUST and 3 is PLACED, the index columns; 4 is BODY, which has the LOB segment.
    const std::vector<const char*> kOrders = {"ONO", "CUST", "PLACED", "BODY"};
    // A cached index `name` of ORDERS in `blk`, zero-filled, with room for
    // one key column.
    s_CSSIntIdx* OrdersIndex(std::vector<char>& blk, const char* name)
    {
        // The parent table is wiped on each call, so nothing a former index left on it reaches the
        // next one.
        orders = s_CSS_IntTbl{};
        orders.pCID = &cid;
        orders.pTblName = "ORDERS";
        orders.pDBAlias = &dba;
        // The block belongs to the caller's vector and the returned pointer points into it.
        // Resizing or reassigning the vector, or calling this again with the same one, ends the
        // use of the earlier index. The zero fill matters because the tests set just a few fields
        // and expect the others to read as zero or null.
        blk.assign(CssIdxBytes(1), 0);
        auto* x = reinterpret_cast<s_CSSIntIdx*>(blk.data());
        x->pTbl = &orders;
        x->pIndexName = name;
        return x;
    }
    // A member and not a local, because the cached index keeps its address in pTbl and is used
    // after OrdersIndex has returned.
    s_CSS_IntTbl orders{};
};

// Each case rewrites the property word of CUSTOMER in the fixture and reads the table again, so
// the letters come from the driver's own decoding of the catalog value.
TEST_F(Ora803Test, TablePropertiesWithoutPartitionLobs)
{
    // Where several bits are set one of them decides the letter: 0x20 with 0x40 (96) gives 'I' and
    // not 'P', and 0x40 with 0x80 (192) gives 'O' and not 'I'. 0x20 with 0x800 (2080) stays 'P'
    // with LobSeg 'N', which shows that the partition LOB bit is ignored. 0x40000 alone leaves the
    // type at 'N' and sets only the LOB letter.
    const struct {
        int32_t Prop;
        char Type, Lob;
    } cases[] = {
        {0x20, 'P', 'N'}, {0x20 | 0x800, 'P', 'N'}, {0x20 | 0x40, 'I', 'N'},
        {0x40 | 0x80, 'O', 'N'}, {0x400, 'C', 'N'}, {0x40000, 'N', 'Y'},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Prop);
        // The whole word is replaced, not or-ed in, so no bit of one case carries over to the
        // next.
        ASSERT_EQ(RunSql(fixture_, "UPDATE ora_table SET tblprop = " + std::to_string(k.Prop) +
                                       " WHERE obj_id = (SELECT obj_id FROM cat_object WHERE name = 'CUSTOMER');"),
                  "");
        CSS_TblRec r = TblRec("SHOP", "CUSTOMER");
        ASSERT_EQ(vec->pCssGetTblRec(conn, &r), 0) << td->Edata.Token1;
        EXPECT_EQ(r.TblAux.DBMSRel, 9);
        // 8.0.3's own part: no partition LOB flag, nothing written past it.
        const s_AuxOra8* a = OraAux8(&r.TblAux);
        // The raw word is kept next to the letters decoded from it, including the 0x800 bit that
        // has no letter in this release.
        EXPECT_EQ(a->TblProp, k.Prop);
        EXPECT_EQ(a->TblType, k.Type);
        EXPECT_EQ(a->LobSeg, k.Lob);
        // The release's part is shorter than the area that holds it. A write through a longer
        // layout would leave a byte other than zero in the remainder.
        EXPECT_TRUE(std::all_of(r.TblAux.DBMS.Area + sizeof(s_AuxOra8), std::end(r.TblAux.DBMS.Area),
                                [](uint8_t b) { return b == 0; }));
    }
}

TEST_F(Ora803Test, PartitionsLobsAndExtentsOfTheTable)
{
    // The request is built for the table and its four columns first; the extended read then fills
    // the Oracle part of the same record, which is why the checks look at r and not at a new one.
    CSS_TblRec r = ExtRequest("ORDERS", kOrders);
    ASSERT_EQ(vec->pCssExpTblRec(conn, &r), 0) << td->Edata.Token1;
    EXPECT_EQ(r.TblAux.DBMSRel, 9);
    const s_AuxOra8* a = OraAux8(&r.TblAux);
    EXPECT_EQ(a->InitExt, 1048576);
    EXPECT_EQ(a->TsBlkSize, 8192);
    // The product is formed in 64 bits: 2^20 blocks times 2^13 bytes is 2^33, which would overflow
    // a 32-bit int on both sides of the comparison. InitExt keeps the blocks and QInitExt the
    // bytes.
    EXPECT_EQ(a->QInitExt, int64_t{1048576} * 8192);
    EXPECT_EQ(a->TblType, 'P');
    EXPECT_EQ(a->LobSeg, 'Y');
    EXPECT_EQ(a->Logged, 'Y');
    EXPECT_EQ(a->Cache, 'N');
    // its own partition records: a base, its keys and its partitions
    ASSERT_NE(a->pPartBase, nullptr);
    const s_CSSInt_TblPBaseOra* pb = a->pPartBase;
    // The base points back to the fixture's cached table, not to the record r that was passed in.
    // The keys and the partitions in turn point back to the base.
    EXPECT_EQ(pb->pTblBase, &tbl);
    EXPECT_EQ(pb->KeyCnt, 1);
    ASSERT_NE(pb->pPartKeys, nullptr);
    EXPECT_EQ(pb->pPartKeys->pTblBase, pb);
    EXPECT_EQ(pb->pPartKeys->NumCols, 1);
    // The catalog row gives column number 1 only; the name is found from the table's column list,
    // where 1 is ONO.
    EXPECT_STREQ(pb->pPartKeys->pColName[0], "ONO");
    const s_CSSInt_TblPSlotOra* p = pb->pPartSlot;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->pTblBase, pb);
    EXPECT_EQ(p->PartId, 1);
    EXPECT_STREQ(p->pPartName, "SYS_P21");
    // The prefix decides: SYS_P21 begins with SYS_P and is flagged as named by the system, while
    // SYS_X1 further down begins with SYS_ alone and is not.
    EXPECT_EQ(p->SysName, 'Y');
    EXPECT_EQ(p->HiBoundLen, 3);
    EXPECT_STREQ(p->HiBoundVal, "100");
    // The assignment inside the macro moves p on to the second partition, so the lines after it
    // speak of SYS_X1. The macro evaluates its argument once, so p moves a single step.
    ASSERT_NE(p = p->pNext, nullptr);
    EXPECT_EQ(p->SysName, 'N');
    EXPECT_EQ(p->HiBoundLen, 0);
    // A partition without a bound reads as an empty string of length 0 here. In the data
    // definition the same partition has a null pointer instead, so the two forms need different
    // tests.
    EXPECT_STREQ(p->HiBoundVal, "");
    EXPECT_EQ(p->pNext, nullptr);
    // the LOB's letters as the catalog returns them
    ASSERT_NE(a->pLOBDesc, nullptr);
    // The fixture's LOB row has lob_flags 1, and this comes out as not cached but logged.
    EXPECT_EQ(a->pLOBDesc->Cache, 'N');
    EXPECT_EQ(a->pLOBDesc->SLogging, 'Y');
    // none of the calls the release does not have
    for (const std::string& c : Opens())
        for (const char* none : {"SUBPART", "COMPART", "PARTLOB", "PARTDLOB", "SUPPL", "TEMPLATE"})
            EXPECT_EQ(c.find(none), std::string::npos) << c;
}

// The key's numbers go where 8.0.3's own table part has them (where 9.2.0's
// part has them its part holds PctFree); linking walks its own partitions.
TEST_F(Ora803Test, TheKeysNumbersAndThePartitionsInItsOwnTablePart)
{
    // One scripted row stands for the catalog's answer. Its second and third values are the two
    // object numbers, 500 and 501, and they must arrive in PkdOBid and KeyOBid.
    vymprocs::Script("ORA", Prc("CSSPKDEF.VUDO0100_CSSGETPKDEF"), {},
                     {{std::string("PK_T"), int64_t{500}, int64_t{501}, std::string("A"), int64_t{1}, std::string("D"),
                       std::string("I")}});
    // This table is filled by hand and not read, so its Oracle part starts as zeros and whatever
    // is found there afterwards was written by the key read.
    s_CSS_IntTbl t{};
    t.pDBAlias = &dba;
    t.pCID = &cid;
    t.pTblName = "T";
    t.DBMSIntID = 77;
    t.Type = 'T';
    CSS_PKRec k{};
    k.pTbl = &t;
    ASSERT_EQ(vec->pCssGetPKDRec(conn, &k), 0) << td->Edata.Token1;
    EXPECT_EQ(OraAux8(&t.DBMSAuxData)->PkdOBid, 500);
    EXPECT_EQ(OraAux8(&t.DBMSAuxData)->KeyOBid, 501);
    // PctFree was never set, so a value other than 0 would mean that a key number had been stored
    // at the offset another release's layout uses.
    EXPECT_EQ(OraAux8(&t.DBMSAuxData)->PctFree, 0);
    EXPECT_EQ(k.Validated, 0);

    CSS_TblRec r = ExtRequest("ORDERS", kOrders);
    ASSERT_EQ(vec->pCssExpTblRec(conn, &r), 0) << td->Edata.Token1;
    // The assignment copies the pointers and not the partition records, so r and tbl now share one
    // chain. It has to come before the linking call, which works on the table's own part.
    tbl.DBMSAuxData = r.TblAux;
    EXPECT_EQ(vec->pCssIntTBLProc(&tbl, &r, 1), 0);
    // The same pointer on both sides shows that linking keeps the chain it was given and does not
    // replace it with a copy.
    EXPECT_EQ(OraAux8(&tbl.DBMSAuxData)->pPartBase, OraAux8(&r.TblAux)->pPartBase);
    EXPECT_EQ(OraAux8(&tbl.DBMSAuxData)->TblType, 'P');
}

TEST_F(Ora803Test, AMissingStorageRowIsNotFoundWithTheOraclePartUntouched)
{
    CSS_TblRec r = ExtRequest("ORDERS", kOrders);
    // An empty row list makes the storage call succeed with nothing to fetch. This is the missing
    // row case, which is told apart from a failed call by its own return code.
    vymprocs::Script("ORA", Prc("CSSTABLE.VUDO0100_CSSDDLOBJECT"), {}, {});
    // The snapshot is taken after the request has filled the part and before the read, so it
    // already holds the table type and properties.
    const s_CSS_IntAuxTbl before = r.TblAux;
    EXPECT_EQ(vec->pCssExpTblRec(conn, &r), CSSERR_CACHENOTFND);
    EXPECT_STREQ(td->Edata.Token1, "DBAlias=ORA Cid=SHOP,Tbl=ORDERS");
    // Comparing bytes covers the pointers and the unused rest of the area as well as the named
    // fields, so a partly filled part would be noticed.
    EXPECT_EQ(std::memcmp(&before, &r.TblAux, sizeof before), 0);
}

// The table's data definition: the release's part labels, no row options;
// a part that cannot be had leaves those before it chained.
TEST_F(Ora803Test, TableDataDefinitionPartsAndTheirLabels)
{
    // 2228224 is 0x200000 + 0x20000. With these bits set the definition must still be zero past
    // its own part, so the flags are shown to have no effect there.
    ASSERT_EQ(RunSql(fixture_, "UPDATE ora_table SET tbl_flag = 2228224 WHERE obj_id = (SELECT obj_id FROM "
                               "cat_object WHERE name = 'ORDERS');"),
              "");
    CSS_TblRec r = ExtRequest("ORDERS", kOrders);
    ASSERT_EQ(vec->pCssExpTblRec(conn, &r), 0) << td->Edata.Token1;
    tbl.DBMSAuxData = r.TblAux;
    // The definition's parts are allocated from the thread block's hDDLHeap. The test points it at
    // its own heap for the calls and puts the saved handle back at the end.
    auto* tb = static_cast<CSS_ThrdBlk*>(td->pCssTb);
    const KQT_HHEAP saved = tb->hDDLHeap;
    tb->hDDLHeap = heap;
    // Fault counts allocations from the start of the call: base 1, keys 2, first partition 3. With
    // one buffer for the bound '100' and the second partition, which needs no buffer, the LOB
    // description is number 6. Adding a partition or a bound to the fixture, or changing the order
    // of allocation, shifts these numbers.
    const struct {
        int Fault;             // the allocation that fails (0: none)
        const char* Label;
    } cases[] = {{0, ""}, {1, "DDLOra8PartBase"}, {2, "DDLOra8PartKeys"}, {3, "DDLOra8PartSlot"}, {6, "DDLOra8LOBDesc"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Label);
        // A new zeroed object in each pass keeps the chain of one pass from being taken for the
        // result of the next.
        s_CSSDDL_Table obj{};
        if (k.Fault)
            VymFaultSet("MemHeapAllocEntry", k.Fault);
        const int16_t rc = vec->pCssDdlTBLProc(&tbl, &obj, 0);
        // The fault is cleared before anything is checked, so that an armed count cannot reach an
        // allocation outside the call under test.
        VymFaultClearAll();
        const s_Oracle8_Tbl* o = CssDdlOra8(&obj);
        if (!k.Fault) {
            ASSERT_EQ(rc, 0) << td->Edata.Token1;
            // 8.0.3's own part: no row options, nothing past pLOBDesc
            EXPECT_TRUE(std::all_of(obj.DbmsData.Area + sizeof(s_Oracle8_Tbl), std::end(obj.DbmsData.Area),
                                    [](uint8_t b) { return b == 0; }));
            EXPECT_EQ(o->TblType, 'P');
            // The definition has the size in bytes in InitExt, while the cached table's field of
            // that name holds blocks. The value here matches the cached QInitExt.
            EXPECT_EQ(o->InitExt, int64_t{1048576} * 8192);
            EXPECT_EQ(o->LobSeg, 'Y');
            ASSERT_NE(o->pTblPart, nullptr);
            const s_CSSDDL_TblPBaseOra* b = o->pTblPart;
            EXPECT_EQ(b->pTblBase, &obj);
            EXPECT_EQ(b->KeyCnt, 1);
            ASSERT_NE(b->pPartKeys, nullptr);
            EXPECT_EQ(b->pPartKeys->pTblBase, b);
            EXPECT_STREQ(b->pPartKeys->pColName[0], "ONO");
            const s_CSSDDL_TblPSlotOra* s = b->pPartSlot;
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->pTblBase, b);
            EXPECT_STREQ(s->pPartName, "SYS_P21");
            EXPECT_EQ(s->SysName, 'Y');
            EXPECT_EQ(s->HiBoundLen, 3);
            EXPECT_STREQ(s->pHiBoundVal, "100");
            ASSERT_NE(s->pNext, nullptr);
            EXPECT_EQ(s->pNext->SysName, 'N');
            EXPECT_EQ(s->pNext->pHiBoundVal, nullptr);   // no bound, no buffer
            EXPECT_EQ(s->pNext->pNext, nullptr);
            ASSERT_NE(o->pLOBDesc, nullptr);
            EXPECT_EQ(o->pLOBDesc->Cache, 'N');
            continue;
        }
        EXPECT_EQ(rc, CSSERR_CREDDLERR);
        EXPECT_STREQ(td->Edata.Token1, k.Label);
        // With fault 1 the base itself is what failed, so there is nothing to find. From the
        // second allocation on the base is already chained and must stay reachable after the
        // error.
        if (k.Fault > 1) {
            EXPECT_NE(o->pTblPart, nullptr);   // the base stays chained
        }
    }
    tb->hDDLHeap = saved;
}

TEST_F(Ora803Test, ADefaultInOnePieceLosesItsTrailingBlanks)
{
    // Seven characters of NULL with three blanks must shrink to four, and 'a b' with two blanks
    // after the quote to five. The blank between a and b is inside the literal and has to survive,
    // so only the end may be cut.
    vymprocs::Script("ORA", Prc("CSSCOLUMN.VUDO0100_CSSEXPCOLUMN"), {},
                     {{int64_t{1}, std::string("NULL   ")}, {int64_t{2}, std::string("'a b'  ")}});
    CSS_ColRec c{};
    ASSERT_EQ(ExtColumns("ORDERS", &c), 0) << td->Edata.Token1;
    const char* want[] = {"NULL", "'a b'"};
    int i = 0;
    // The limit of 2 keeps i inside want when the table has more columns. The check after the loop
    // makes sure that both were reached, since a shorter list would otherwise pass unnoticed.
    for (const CSS_ColEle* e = c.pCols; e && i < 2; e = e->pNext, ++i) {
        ASSERT_EQ(e->DefaultSize, static_cast<int32_t>(std::strlen(want[i]))) << i;
        // The text is taken with its length, so the check does not depend on a terminator behind
        // DefValue.
        EXPECT_EQ(std::string(e->DefValue, static_cast<size_t>(e->DefaultSize)), want[i]);
    }
    EXPECT_EQ(i, 2);
}

// Uniqueness from the catalog's letter, keys ascending whatever the
// catalog holds, and the key's index flagged.
TEST_F(Ora803Test, IndexesByTheirLetters)
{
    // The call is made for its effect on the fixture; the returned record itself is not used.
    CSS_TblRec g = ExtRequest("ORDERS", kOrders);
    CSS_IdxRec r{};
    r.pTbl = &tbl;
    r.hIdxHeap = heap;
    ASSERT_EQ(vec->pCssGetIdxRec(conn, &r), 0) << td->Edata.Token1;
    // Each index becomes one piece of text: name, U or D, then PK for the key's index, each
    // followed by a blank. The blank at the end of the search strings matters: "ORD_PLACED U "
    // would not match a longer letter group run together with it.
    std::string got;
    for (const CSS_IdxSet* e = r.pIdx; e; e = e->pNext) {
        got += std::string(e->IndexName) + (e->UniqueFlag ? " U" : " D") + (e->IdxPK ? " PK" : "") + " ";
        for (int i = 0; i < e->NumCols; ++i) {
            // This holds for ORD_CUST too, whose catalog row marks the column as descending.
            EXPECT_EQ(e->Col[i].Ordering, 'A');
            EXPECT_EQ(e->Col[i].IsExpr, 0);
        }
        EXPECT_EQ(e->Functional, 0);
        EXPECT_EQ(e->Validated, 0);
    }
    EXPECT_NE(got.find("ORD_CUST D "), std::string::npos) << got;
    EXPECT_NE(got.find("ORD_PLACED U "), std::string::npos) << got;
    EXPECT_NE(got.find("PK_ORDERS U PK "), std::string::npos) << got;
    for (const CSS_IdxSet* e = r.pIdx; e; e = e->pNext)
        if (std::string(e->IndexName) == "ORD_CUST") {
            EXPECT_STREQ(e->Col[0].ColName, "CUST");   // the catalog's descending column read by its name
        }
    (void)g;
}

// An index of more key rows than an 8.0 index may have: the 32 a set has
// room for are kept, the rest ignored.
TEST_F(Ora803Test, AnIndexSetHoldsThirtyTwoKeyColumns)
{
    // All forty rows carry the same index name and number, so they form one set; only the column
    // name and the position differ, from C1 at 1 to C40 at 40.
    std::vector<std::vector<vymprocs::Value>> rows;
    for (int pos = 1; pos <= 40; ++pos)
        rows.push_back({std::string("SHOP"), std::string("IX_WIDE"), int64_t{950}, std::string("U"),
                        "C" + std::to_string(pos), int64_t{pos}});
    CSS_TblRec g = ExtRequest("ORDERS", kOrders);
    vymprocs::Script("ORA", Prc("CSSINDEX.VUDO0100_CSSGETINDEX"), {}, rows);
    CSS_IdxRec r{};
    r.pTbl = &tbl;
    r.hIdxHeap = heap;
    ASSERT_EQ(vec->pCssGetIdxRec(conn, &r), 0) << td->Edata.Token1;
    ASSERT_NE(r.pIdx, nullptr);
    // Columns C33 to C40 are dropped without an error: the read returned 0 above. The array counts
    // from zero, so Col[16] is C17 and Col[31], the last that fits, is C32. A write past it would
    // run over the end of the set's array.
    EXPECT_EQ(r.pIdx->NumCols, 32);
    EXPECT_STREQ(r.pIdx->Col[16].ColName, "C17");
    EXPECT_STREQ(r.pIdx->Col[31].ColName, "C32");
    (void)g;
}

// InclType works as a set of bits, as the cases show: 1 brings the primary key's index, 4 the one
// that is not unique, and 3 adds ORD_PLACED to the key's index, so 2 stands for unique indexes
// that are not the key. 7 brings all three.
TEST_F(Ora803Test, TheIndexListFiltersByLetters)
{
    const struct {
        int16_t Incl;
        std::vector<std::string> Names;
    } cases[] = {
        {3, {"ORD_PLACED", "PK_ORDERS"}},
        {7, {"ORD_CUST", "ORD_PLACED", "PK_ORDERS"}},
        {4, {"ORD_CUST"}},
        {1, {"PK_ORDERS"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Incl);
        CSS_ILCtlRec l{};
        l.pDBA = &dba;
        l.hListHeap = heap;
        l.InclType = k.Incl;
        ASSERT_EQ(vec->pCssGetIdxList(conn, &l), 0) << td->Edata.Token1;
        std::vector<std::string> got;
        for (const s_CSSDbmsIndexList* e = l.pIdxList; e; e = e->pNext) {
            // The request names only the alias and no table, so indexes of other tables may be
            // listed as well and are passed over.
            if (std::string(e->TableName) != "ORDERS")
                continue;
            const std::string name = e->IndexName;
            got.push_back(name);
            // The list sets Unique for ORD_PLACED alone. PK_ORDERS has it off here, although the
            // index read of the same index sets UniqueFlag, so the two flags cannot be used for
            // each other.
            EXPECT_EQ(e->Unique, name == "ORD_PLACED") << name;
            EXPECT_EQ(e->Functional, 0);
            for (int i = 0; i < e->NumCols; ++i)
                EXPECT_EQ(e->Col[i].Ordering, 'A');
        }
        // Sorting takes the order of the list out of the comparison; the names expected in each
        // case must therefore stand in alphabetical order.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, k.Names);
    }
}

// A table part that claims partition LOBs (8.0.3 has none): the calls the
// release lacks are never sent, they have no rows.
TEST_F(Ora803Test, ACallTheReleaseLacksIsNeverSent)
{
    CSS_TblRec r = ExtRequest("ORDERS", {"ONO", "CUST", "PLACED", "BODY"});
    ASSERT_EQ(OraAux8(&r.TblAux)->TblType, 'P');
    // the bit of LOBs per partition where 9.2.0 keeps its flag
    ASSERT_EQ(OraAux8(&r.TblAux)->TblProp & 0x800, 0x800);
    ASSERT_EQ(vec->pCssExpTblRec(conn, &r), 0) << td->Edata.Token1;
    // Nothing was sent and then turned down either: the call has to be left out before it reaches
    // the server.
    EXPECT_EQ(Count("refused"), 0);
    for (const vymprocs::LogEntry& e : vymprocs::Log()) {
        if (e.what == "open") {
            // Each logged open must have both its text and its procedure name; a call without an
            // entry in this release would show up with one of them empty.
            EXPECT_FALSE(e.text.empty() || e.proc.empty()) << e.proc;
        }
    }
    const std::vector<std::string> opens = Opens();
    EXPECT_EQ(std::count(opens.begin(), opens.end(), Prc("CSSTABLE.VUDO0100_CSSPARTDLOB")), 0);
    ASSERT_NE(OraAux8(&r.TblAux)->pPartBase, nullptr);
}

TEST_F(Ora803Test, DeleteRulesAsTheirLetters)
{
    // X is included to show that the letter is passed through as it stands and not matched against
    // a list of known rules.
    for (const char* rule : {"C", "N", "R", "X"}) {
        SCOPED_TRACE(rule);
        // The reset drops the former pass's script, so each pass reads the one row that carries
        // its own rule in the last column.
        vymprocs::Reset();
        vymprocs::Script("ORA", Prc("CSSRELCON.VUDO0100_CSSGETRELLINK"), {},
                         {{std::string("SHOP"), std::string("ORDERS"), std::string("FK1"), std::string("SHOP"),
                           std::string("CUSTOMER"), int64_t{5}, int64_t{5}, int64_t{11}, int64_t{12}, int64_t{1},
                           std::string("N"), std::string("I"), std::string(rule)}});
        CSS_Cid_RelSet s{};
        s.pDBA = &dba;
        s.pCIDName = "SHOP";
        s.hMemHeap = heap;
        ASSERT_EQ(vec->pCssGetRelSet(conn, &s), 0) << td->Edata.Token1;
        ASSERT_NE(s.pRel, nullptr);
        EXPECT_EQ(s.pRel->DeleteRule, rule[0]);
        EXPECT_EQ(s.pRel->Validated, 0);
    }
}
// The index and unique key parts of 8.0.3 are the 9 parts cut short: the
// storage, names and flags written, nothing past them (no validated state,
// compression, functional flag or join parts; no Unique or index names),
// and a unique key's Validated never set.
TEST_F(Ora803Test, TheIndexAndUniqueKeyPartsWriteNothingPastThemselves)
{
    std::vector<char> blk;
    s_CSSIntIdx* x = OrdersIndex(blk, "IX_P");
    // The flag is set on the cached index on purpose: this release's part has no place for it, and
    // the check on the bytes after the part would catch it being written.
    x->Functional = 1;
    s_Ora8_Idx* c = OraIdx8(x);
    c->PctFree = 12;
    // 5 shifted by 32 is 21474836480, whose low 32 bits are all zero. If the size passed through a
    // 32-bit field on the way it would arrive as 0.
    c->QInitExt = int64_t{5} << 32;
    c->Degree = 3;
    c->pTSName = "IDXTS";
    c->Type = 'N';
    c->Defer = 'D';
    c->BufPool = 'K';
    s_CSSDDL_Index obj{};
    // A pattern other than zero shows stray writes of zeros as well, which a cleared area would
    // hide.
    std::memset(obj.DbmsData.Area, 0x5A, sizeof obj.DbmsData.Area);
    ASSERT_EQ(vec->pCssDdlIDXProc(x, &obj, 0), 0) << td->Edata.Token1;
    const auto* o = CssDdlOraPart<s_Oracle8_Idx>(&obj);
    EXPECT_EQ(o->PctFree, 12);
    EXPECT_EQ(o->InitExt, int64_t{5} << 32);
    EXPECT_EQ(o->Degree, 3);
    EXPECT_STREQ(o->pTSName, "IDXTS");
    EXPECT_EQ(o->Type, 'N');
    EXPECT_EQ(o->BufPool, 'K');
    EXPECT_TRUE(OraUntouchedFrom(obj.DbmsData.Area, sizeof(s_Oracle8_Idx), sizeof obj.DbmsData.Area));

    // The same cached index now serves as an explicit unique one, so its storage fields are the
    // source for the unique key's definition too.
    x->Explicit = 1;
    x->UniqueFlag = 1;
    s_CSSDDL_UnqKey u{};
    u.pName = "IX_P";
    std::memset(u.DbmsData.Area, 0x5A, sizeof u.DbmsData.Area);
    ASSERT_EQ(vec->pCssDdlUNQProc(x, &u, 0), 0) << td->Edata.Token1;
    const auto* q = CssDdlOraPart<s_Oracle8_Unq>(&u);
    EXPECT_STREQ(u.pName, "IX_P");
    EXPECT_EQ(q->InitExt, int64_t{5} << 32);
    EXPECT_STREQ(q->pTSName, "IDXTS");
    // The letter set as Defer on the cached index arrives under this other name.
    EXPECT_EQ(q->Deferrable, 'D');
    EXPECT_EQ(q->BufPool, 'K');
    // Validated lies inside the part and still holds the fill pattern, so it is not written at
    // all. A caller cannot read a state from it unless it cleared the area beforehand.
    EXPECT_EQ(q->Validated, 0x5A);
    EXPECT_TRUE(OraUntouchedFrom(u.DbmsData.Area, sizeof(s_Oracle8_Unq), sizeof u.DbmsData.Area));
}


// 8.0.3's own index partition records, laid out as the release has them.
#define AT(T, F, N) static_assert(offsetof(T, F) == (N), #T "." #F)
// A field that moves stops the build and not just a test. The offsets assume 8-byte pointers:
// FreeList at 84 takes 4 bytes, so pTSName follows at 88 without a gap.
AT(s_CSSInt_RecPBaseOra, SlotCnt, 24); AT(s_CSSInt_RecPBaseOra, TsBlkSize, 52);
AT(s_CSSInt_RecPBaseOra, QInitExt, 56); AT(s_CSSInt_RecPBaseOra, MinExt, 72); AT(s_CSSInt_RecPBaseOra, FreeList, 84);
AT(s_CSSInt_RecPBaseOra, pTSName, 88); AT(s_CSSInt_RecPBaseOra, Type, 96); AT(s_CSSInt_RecPBaseOra, BufPool, 100);
// BufPool starts at 100, and the record, which holds pointers, is rounded up to a multiple of 8.
static_assert(sizeof(s_CSSInt_RecPBaseOra) == 104);
AT(s_CSSInt_RecPKeysOra, NumCols, 8); AT(s_CSSInt_RecPKeysOra, pColName, 16);
AT(s_CSSInt_RecPSlotOra, PartId, 16); AT(s_CSSInt_RecPSlotOra, TsBlkSize, 40); AT(s_CSSInt_RecPSlotOra, QInitExt, 48);
AT(s_CSSInt_RecPSlotOra, FreeList, 76); AT(s_CSSInt_RecPSlotOra, pPartName, 80); AT(s_CSSInt_RecPSlotOra, pTSName, 88);
AT(s_CSSInt_RecPSlotOra, HiBoundLen, 96); AT(s_CSSInt_RecPSlotOra, SysName, 102);
// The bound's text begins right after SysName, at the odd offset 103, inside the record itself. A
// record is therefore allocated to the length of its bound, and its sizeof is not the size to
// allocate or copy.
AT(s_CSSInt_RecPSlotOra, HiBoundVal, 103);
// The cached base has a different order from the read's base: TsBlkSize is at 72 here and at 52
// there. Copying from one to the other has to go field by field; a block copy would mix up the
// values.
AT(s_CSSInt_IdxPBaseOra, NextExt, 48); AT(s_CSSInt_IdxPBaseOra, QInitExt, 56); AT(s_CSSInt_IdxPBaseOra, TsBlkSize, 72);
AT(s_CSSInt_IdxPBaseOra, FreeList, 88); AT(s_CSSInt_IdxPBaseOra, pTblSpc, 96); AT(s_CSSInt_IdxPBaseOra, pTSName, 104);
AT(s_CSSInt_IdxPBaseOra, Type, 112); AT(s_CSSInt_IdxPBaseOra, Mode, 113); AT(s_CSSInt_IdxPBaseOra, BufPool, 116);
static_assert(sizeof(s_CSSInt_IdxPBaseOra) == 120);
AT(s_CSSInt_IdxPKeysOra, NumCols, 8); AT(s_CSSInt_IdxPKeysOra, pColName, 16);
AT(s_CSSInt_IdxPSlotOra, QInitExt, 40); AT(s_CSSInt_IdxPSlotOra, TsBlkSize, 56); AT(s_CSSInt_IdxPSlotOra, FreeList, 72);
AT(s_CSSInt_IdxPSlotOra, pPartName, 80); AT(s_CSSInt_IdxPSlotOra, pTblSpc, 88);
AT(s_CSSInt_IdxPSlotOra, HiBoundLen, 104);
AT(s_CSSInt_IdxPSlotOra, SysName, 110); AT(s_CSSInt_IdxPSlotOra, HiBoundVal, 111);
AT(s_CSSDDL_IdxPBaseOra, pPartKeys, 24); AT(s_CSSDDL_IdxPBaseOra, SlotCnt, 40); AT(s_CSSDDL_IdxPBaseOra, InitExt, 64);
AT(s_CSSDDL_IdxPBaseOra, FreeList, 92); AT(s_CSSDDL_IdxPBaseOra, pTblSpc, 96); AT(s_CSSDDL_IdxPBaseOra, Type, 112);
AT(s_CSSDDL_IdxPBaseOra, BufPool, 116);
static_assert(sizeof(s_CSSDDL_IdxPBaseOra) == 120);
AT(s_CSSDDL_IdxPKeysOra, NumCols, 24); AT(s_CSSDDL_IdxPKeysOra, pColName, 32);
AT(s_CSSDDL_IdxPSlotOra, pIdxBase, 24); AT(s_CSSDDL_IdxPSlotOra, PartId, 32); AT(s_CSSDDL_IdxPSlotOra, InitExt, 48);
AT(s_CSSDDL_IdxPSlotOra, FreeList, 76); AT(s_CSSDDL_IdxPSlotOra, pPartName, 80);
AT(s_CSSDDL_IdxPSlotOra, HiBoundLen, 104);
// The definition holds the bound through a pointer at 112 and not as text inside the record, so
// its partition record has a fixed size of 120 and the text needs an allocation of its own.
AT(s_CSSDDL_IdxPSlotOra, SysName, 110); AT(s_CSSDDL_IdxPSlotOra, pHiBoundVal, 112);
static_assert(sizeof(s_CSSDDL_IdxPSlotOra) == 120);
AT(s_Oracle8_Idx, pPartBase, 104);
#undef AT

// The storage every partition record of the stand-in holds: 8 and 128
// blocks of 8192 bytes.
template <class R>
void ExpectPartStorage(const R& r)
{
    // Serves the read's records and the cached copies alike, as both use the same field names
    // although their offsets differ.
    EXPECT_EQ(r.PctFree, 10);
    EXPECT_EQ(r.InitTran, 2);
    EXPECT_EQ(r.MaxTran, 255);
    EXPECT_EQ(r.InitExt, 8);
    EXPECT_EQ(r.NextExt, 128);
    EXPECT_EQ(r.TsBlkSize, 8192);
    // Blocks and bytes are both kept: 8 blocks of 8192 are 65536 bytes, and 128 blocks are
    // 1048576.
    EXPECT_EQ(r.QInitExt, 8 * 8192);
    EXPECT_EQ(r.QNextExt, 128 * 8192);
    EXPECT_EQ(r.MinExt, 1);
    EXPECT_EQ(r.MaxExt, 2147483645);
    EXPECT_EQ(r.PctIncr, 0);
    EXPECT_EQ(r.FreeList, 1);
}
template <class D>
void ExpectPartDdlStorage(const D& d)
{
    EXPECT_EQ(d.PctFree, 10);
    EXPECT_EQ(d.InitTran, 2);
    EXPECT_EQ(d.MaxTran, 255);
    // The definition has no block size and no separate byte fields; InitExt and NextExt are
    // already in bytes, 65536 and 1048576.
    EXPECT_EQ(d.InitExt, 8 * 8192);
    EXPECT_EQ(d.NextExt, 128 * 8192);
    EXPECT_EQ(d.MinExt, 1);
    EXPECT_EQ(d.MaxExt, 2147483645);
    EXPECT_EQ(d.PctIncr, 0);
    EXPECT_EQ(d.FreeList, 1);
}

// ORD_PLACED range-partitioned globally on PLACED, a "SYS_P" partition
// with a bound and another without; ORD_CUST partitioned locally.
class Ora803IdxPartTest : public Ora803Test {
protected:
    std::string FixtureSql() override
    {
        // The rows are added behind the base fixture's text because they refer to indexes 901 and
        // 902, which it inserts. Partition type 1 reads back as 'R' and type 2 as 'H'. The local
        // index has a key count of 1 but no key row.
        return Ora803Test::FixtureSql() + R"(
INSERT INTO ora_index (idx_id, part_flag) VALUES (901, 'Y'), (902, 'Y');
INSERT INTO ora_idx_part_base (idx_id, part_type, key_cnt, locality, tablespace) VALUES (902, 1, 1, 'G', 'IDXTS');
INSERT INTO ora_idx_part_base (idx_id, part_type, key_cnt, locality) VALUES (901, 2, 1, 'L');
INSERT INTO ora_idx_part_key VALUES (902, 1, 3);
INSERT INTO ora_idx_part (part_obj, idx_id, part_no, name, tablespace, hibound) VALUES
 (8001, 902, 1, 'SYS_P31', 'IDXP', 'MAXVALUE'), (8002, 902, 2, 'SYS_X2', 'IDXP', ''), (8003, 901, 1, 'C1', 'USERS', '');
)";
    }
    // The read's record of the index set `name`, with the set.
    CSS_IdxDDL* Read(CSS_IdxRec* r, const char* name)
    {
        *r = CSS_IdxRec{};
        r->pTbl = &tbl;
        r->hIdxHeap = heap;
        // Asks for the storage and partition data; without pIdxDDL on the set there would be no
        // record to return.
        r->ReqDDLData = 1;
        // A function that returns a value cannot use the ASSERT form, so a failed read is recorded
        // here and the callers stop on the null result.
        EXPECT_EQ(vec->pCssGetIdxRec(conn, r), 0) << td->Edata.Token1;
        for (CSS_IdxSet* e = r->pIdx; e; e = e->pNext)
            if (std::string(e->IndexName) == name && e->pIdxDDL) {
                // The record is tied back to its set by hand before it is passed on to the routine
                // that builds the cached index.
                e->pIdxDDL->pIdxBld = e;
                return e->pIdxDDL;
            }
        // Null covers both an index that is not in the list and one that came without its storage
        // record.
        return nullptr;
    }
};

// The read's partition records, the cache's copies and the data definition
// parts, each in 8.0.3's own layout, field by field.
TEST_F(Ora803IdxPartTest, AGlobalIndexsPartitionsReadCachedAndDefined)
{
    CSS_TblRec g = ExtRequest("ORDERS", kOrders);
    // Read clears r itself, so it may start uninitialised, but it has to outlive the use of d
    // since the set belongs to its chain.
    CSS_IdxRec r;
    CSS_IdxDDL* d = Read(&r, "ORD_PLACED");
    ASSERT_NE(d, nullptr);
    // the index's own storage row into 8.0.3's record
    const s_Ora8_IdxRec* ir = OraIdx8Rec(d);
    ExpectPartStorage(*ir);
    EXPECT_EQ(ir->FreeLGrp, 1);
    EXPECT_EQ(ir->Degree, 1);
    EXPECT_EQ(ir->ParaInst, 1);
    EXPECT_STREQ(ir->pTSName, "USERS");
    EXPECT_EQ(ir->Logging, 'Y');
    EXPECT_EQ(ir->Partition, 'Y');
    EXPECT_EQ(ir->Type, 'N');
    EXPECT_EQ(ir->BufPool, 'D');
    EXPECT_EQ(ir->RevFlag, 'N');
    const s_CSSInt_RecPBaseOra* rb = OraIdx8Rec(d)->pPartBase;
    ASSERT_NE(rb, nullptr);
    EXPECT_EQ(rb->pIdxBase, d);
    EXPECT_EQ(rb->SlotCnt, 2);
    EXPECT_EQ(rb->KeyCnt, 1);
    ExpectPartStorage(*rb);
    // The base names its own tablespace IDXTS, while the index's storage row says USERS and the
    // partitions say IDXP. Three different names show that each level is filled from its own row.
    EXPECT_STREQ(rb->pTSName, "IDXTS");
    EXPECT_EQ(rb->Type, 'R');
    EXPECT_EQ(rb->Mode, 'G');
    EXPECT_EQ(rb->Align, 'P');
    EXPECT_EQ(rb->Logging, 'Y');
    EXPECT_EQ(rb->BufPool, 'D');
    ASSERT_NE(rb->pPartKeys, nullptr);
    EXPECT_EQ(rb->pPartKeys->pIdxBase, rb);
    EXPECT_EQ(rb->pPartKeys->NumCols, 1);
    EXPECT_STREQ(rb->pPartKeys->pColName[0], "PLACED");
    const s_CSSInt_RecPSlotOra* rp = rb->pPartSlot;
    ASSERT_NE(rp, nullptr);
    EXPECT_EQ(rp->pIdxBase, rb);
    EXPECT_EQ(rp->PartId, 1);
    ExpectPartStorage(*rp);
    EXPECT_STREQ(rp->pPartName, "SYS_P31");
    EXPECT_EQ(rp->SysName, 'Y');
    EXPECT_STREQ(rp->pTSName, "IDXP");
    // The length counts the characters of MAXVALUE without the terminator.
    EXPECT_EQ(rp->HiBoundLen, 8);
    EXPECT_STREQ(rp->HiBoundVal, "MAXVALUE");
    EXPECT_EQ(rp->Logging, 'Y');
    EXPECT_EQ(rp->BufPool, 'D');
    ASSERT_NE(rp->pNext, nullptr);
    EXPECT_EQ(rp->pNext->SysName, 'N');
    EXPECT_EQ(rp->pNext->HiBoundLen, 0);
    EXPECT_STREQ(rp->pNext->HiBoundVal, "");
    EXPECT_EQ(rp->pNext->pNext, nullptr);

    // the cache's copies, bound to the cached index
    std::vector<char> blk;
    s_CSSIntIdx* x = OrdersIndex(blk, "ORD_PLACED");
    ASSERT_EQ(vec->pCssIntIDXProc(x, d, 0), 0) << td->Edata.Token1;
    const s_Ora8_Idx* ci = OraIdx8(x);
    EXPECT_EQ(ci->PctFree, 10);
    EXPECT_EQ(ci->QInitExt, 8 * 8192);
    EXPECT_EQ(ci->TsBlkSize, 8192);
    EXPECT_EQ(ci->FreeLGrp, 1);
    EXPECT_EQ(ci->Degree, 1);
    EXPECT_STREQ(ci->pTSName, "USERS");
    EXPECT_EQ(ci->Partition, 'Y');
    EXPECT_EQ(ci->BufPool, 'D');
    const s_CSSInt_IdxPBaseOra* b = ci->pPartBase;
    ASSERT_NE(b, nullptr);
    // The cache must own a copy, as the read's records live on the heap of the request. Different
    // addresses here and for the partition below prove that neither is shared.
    EXPECT_NE(static_cast<const void*>(b), static_cast<const void*>(rb));
    // The copies are bound again to their new owners: the base to the cached index, the keys and
    // partitions to the cached base. A pointer carried over from the read would lead back to d or
    // rb.
    EXPECT_EQ(b->pIdxBase, x);
    EXPECT_EQ(b->SlotCnt, 2);
    EXPECT_EQ(b->KeyCnt, 1);
    ExpectPartStorage(*b);
    EXPECT_STREQ(b->pTSName, "IDXTS");
    EXPECT_EQ(b->Type, 'R');
    EXPECT_EQ(b->Mode, 'G');
    EXPECT_EQ(b->Align, 'P');
    EXPECT_EQ(b->Logging, 'Y');
    EXPECT_EQ(b->BufPool, 'D');
    ASSERT_NE(b->pPartKeys, nullptr);
    EXPECT_EQ(b->pPartKeys->pIdxBase, b);
    EXPECT_EQ(b->pPartKeys->NumCols, 1);
    EXPECT_STREQ(b->pPartKeys->pColName[0], "PLACED");
    const s_CSSInt_IdxPSlotOra* p = b->pPartSlot;
    ASSERT_NE(p, nullptr);
    EXPECT_NE(static_cast<const void*>(p), static_cast<const void*>(rp));
    EXPECT_EQ(p->pIdxBase, b);
    EXPECT_EQ(p->PartId, 1);
    ExpectPartStorage(*p);
    EXPECT_STREQ(p->pPartName, "SYS_P31");
    EXPECT_EQ(p->SysName, 'Y');
    EXPECT_STREQ(p->pTSName, "IDXP");
    EXPECT_EQ(p->HiBoundLen, 8);
    EXPECT_STREQ(p->HiBoundVal, "MAXVALUE");
    ASSERT_NE(p->pNext, nullptr);
    EXPECT_EQ(p->pNext->PartId, 2);
    EXPECT_EQ(p->pNext->SysName, 'N');
    EXPECT_STREQ(p->pNext->HiBoundVal, "");
    EXPECT_EQ(p->pNext->pNext, nullptr);

    // the data definition parts: the letter copied, the bound where there is one
    auto* tb = static_cast<CSS_ThrdBlk*>(td->pCssTb);
    const KQT_HHEAP saved = tb->hDDLHeap;
    tb->hDDLHeap = heap;
    s_CSSDDL_Index obj{};
    // The fill comes before the call so that the check after it can tell the bytes past the
    // release's part from ones that were written.
    std::memset(obj.DbmsData.Area, 0x5A, sizeof obj.DbmsData.Area);
    ASSERT_EQ(vec->pCssDdlIDXProc(x, &obj, 0), 0) << td->Edata.Token1;
    // The handle is put back right after the call; the parts built on the test's heap stay valid
    // for the checks below.
    tb->hDDLHeap = saved;
    EXPECT_TRUE(OraUntouchedFrom(obj.DbmsData.Area, sizeof(s_Oracle8_Idx), sizeof obj.DbmsData.Area));
    const s_CSSDDL_IdxPBaseOra* o = CssDdlOraPart<s_Oracle8_Idx>(&obj)->pPartBase;
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(CssDdlOraPart<s_Oracle8_Idx>(&obj)->Partition, 'Y');
    // The chain now starts at the definition object, no longer at the cached index it was built
    // from.
    EXPECT_EQ(o->pIdxBase, &obj);
    EXPECT_EQ(o->SlotCnt, 2);
    EXPECT_EQ(o->KeyCnt, 1);
    ExpectPartDdlStorage(*o);
    EXPECT_STREQ(o->pTSName, "IDXTS");
    EXPECT_EQ(o->Type, 'R');
    EXPECT_EQ(o->Mode, 'G');
    EXPECT_EQ(o->Align, 'P');
    EXPECT_EQ(o->Logging, 'Y');
    EXPECT_EQ(o->BufPool, 'D');
    ASSERT_NE(o->pPartKeys, nullptr);
    EXPECT_EQ(o->pPartKeys->pIdxBase, o);
    EXPECT_EQ(o->pPartKeys->NumCols, 1);
    EXPECT_STREQ(o->pPartKeys->pColName[0], "PLACED");
    const s_CSSDDL_IdxPSlotOra* q = o->pPartSlot;
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->pIdxBase, o);
    EXPECT_EQ(q->PartId, 1);
    ExpectPartDdlStorage(*q);
    EXPECT_STREQ(q->pPartName, "SYS_P31");
    EXPECT_STREQ(q->pTSName, "IDXP");
    EXPECT_EQ(q->HiBoundLen, 8);
    EXPECT_EQ(q->Logging, 'Y');
    EXPECT_EQ(q->BufPool, 'D');
    EXPECT_EQ(q->SysName, 'Y');
    EXPECT_STREQ(q->pHiBoundVal, "MAXVALUE");
    ASSERT_NE(q->pNext, nullptr);
    EXPECT_EQ(q->pNext->SysName, 'N');
    EXPECT_EQ(q->pNext->pHiBoundVal, nullptr);   // no bound, no buffer
    EXPECT_EQ(q->pNext->pNext, nullptr);
    (void)g;
}

// A local index has no key list in the read, the cache or the definition;
// its letter is the catalog's.
TEST_F(Ora803IdxPartTest, ALocalIndexHasNoKeyList)
{
    CSS_TblRec g = ExtRequest("ORDERS", kOrders);
    CSS_IdxRec r;
    CSS_IdxDDL* d = Read(&r, "ORD_CUST");
    ASSERT_NE(d, nullptr);
    const s_CSSInt_RecPBaseOra* rb = OraIdx8Rec(d)->pPartBase;
    ASSERT_NE(rb, nullptr);
    EXPECT_EQ(rb->Mode, 'L');
    EXPECT_EQ(rb->Type, 'H');
    EXPECT_EQ(rb->KeyCnt, 1);   // read whatever the locality
    // KeyCnt is 1 and yet there is no list, so code that walks the keys must test pPartKeys and
    // not rely on the count.
    EXPECT_EQ(rb->pPartKeys, nullptr);
    std::vector<char> blk;
    s_CSSIntIdx* x = OrdersIndex(blk, "ORD_CUST");
    ASSERT_EQ(vec->pCssIntIDXProc(x, d, 0), 0) << td->Edata.Token1;
    ASSERT_NE(OraIdx8(x)->pPartBase, nullptr);
    EXPECT_EQ(OraIdx8(x)->pPartBase->pPartKeys, nullptr);
    ASSERT_NE(OraIdx8(x)->pPartBase->pPartSlot, nullptr);
    EXPECT_STREQ(OraIdx8(x)->pPartBase->pPartSlot->pPartName, "C1");
    // C1 does not start with SYS_P, so it counts as named by a user.
    EXPECT_EQ(OraIdx8(x)->pPartBase->pPartSlot->SysName, 'N');
    auto* tb = static_cast<CSS_ThrdBlk*>(td->pCssTb);
    const KQT_HHEAP saved = tb->hDDLHeap;
    tb->hDDLHeap = heap;
    s_CSSDDL_Index obj{};
    ASSERT_EQ(vec->pCssDdlIDXProc(x, &obj, 0), 0) << td->Edata.Token1;
    tb->hDDLHeap = saved;
    ASSERT_NE(CssDdlOraPart<s_Oracle8_Idx>(&obj)->pPartBase, nullptr);
    EXPECT_EQ(CssDdlOraPart<s_Oracle8_Idx>(&obj)->pPartBase->Type, 'H');
    EXPECT_EQ(CssDdlOraPart<s_Oracle8_Idx>(&obj)->pPartBase->pPartKeys, nullptr);
    (void)g;
}

// IntIDX keeps copies of the read's partition records in the cache; one
// that cannot be had is 7067 "HeapAllocFail", with the copies made so far
// kept on the cached index. A part of the data definition that cannot be
// had is 7080 "OraIdxPart".
TEST_F(Ora803Test, IndexPartitionsCopiedIntoTheCache)
{
    // The read's records are put together by hand, which gives a chain of just one base, one key
    // list and one partition and so a known number of allocations.
    s_CSSInt_RecPBaseOra base{};
    base.SlotCnt = 1;
    base.KeyCnt = 1;
    base.Mode = 'G';
    base.Type = 'R';
    auto keys = std::vector<char>(sizeof(s_CSSInt_RecPKeysOra));
    auto* k = reinterpret_cast<s_CSSInt_RecPKeysOra*>(keys.data());
    k->NumCols = 1;
    k->pColName[0] = "ONO";
    base.pPartKeys = k;
    // The record ends in its bound, so the buffer runs to the start of HiBoundVal plus 4 bytes:
    // three letters of MAX and the terminator. HiBoundLen stays at 3, without the terminator.
    std::vector<char> slot(offsetof(s_CSSInt_RecPSlotOra, HiBoundVal) + 4);
    auto* p = reinterpret_cast<s_CSSInt_RecPSlotOra*>(slot.data());
    p->HiBoundLen = 3;
    std::memcpy(p->HiBoundVal, "MAX", 4);
    p->pPartName = "SYS_P7";
    base.pPartSlot = p;
    std::vector<char> blk;
    s_CSSIntIdx* x = OrdersIndex(blk, "IX_P");
    CSS_IdxDDL d{};
    OraIdx8Rec(&d)->Partition = 'Y';
    OraIdx8Rec(&d)->pPartBase = &base;
    // The copies are made in the order base, keys, partition, so faults 1, 2 and 3 hit one each.
    // This is a different allocation entry from the one used for the definition's parts further
    // down.
    for (int fault : {1, 2, 3}) {
        SCOPED_TRACE(fault);
        VymFaultSet("MemEHeapAllocEntry", fault);
        EXPECT_EQ(vec->pCssIntIDXProc(x, &d, 0), KQT_FAILED);
        VymFaultClearAll();
        EXPECT_EQ(td->Edata.ExtCode, CSSERR_CREIDXERR);
        EXPECT_STREQ(td->Edata.Token1, "HeapAllocFail");
        EXPECT_EQ(OraIdx8(x)->pPartBase != nullptr, fault > 1);   // the base stays once had
    }
    // The full copy runs on the same cached index after three failed tries, so what they left on
    // it must not get in the way.
    ASSERT_EQ(vec->pCssIntIDXProc(x, &d, 0), 0) << td->Edata.Token1;
    const s_CSSInt_IdxPBaseOra* c = OraIdx8(x)->pPartBase;
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->pIdxBase, x);
    EXPECT_EQ(c->Type, 'R');
    ASSERT_NE(c->pPartKeys, nullptr);
    EXPECT_STREQ(c->pPartKeys->pColName[0], "ONO");
    ASSERT_NE(c->pPartSlot, nullptr);
    EXPECT_EQ(c->pPartSlot->pIdxBase, c);
    EXPECT_STREQ(c->pPartSlot->HiBoundVal, "MAX");
    EXPECT_STREQ(c->pPartSlot->pPartName, "SYS_P7");
    auto* tb = static_cast<CSS_ThrdBlk*>(td->pCssTb);
    const KQT_HHEAP saved = tb->hDDLHeap;
    tb->hDDLHeap = heap;
    // There are four allocations here and not three, because the bound gets its own buffer. Each
    // of them reports the same label, unlike the table's parts, which are named one by one.
    for (int fault : {1, 2, 3, 4}) {
        SCOPED_TRACE(fault);
        s_CSSDDL_Index obj{};
        VymFaultSet("MemHeapAllocEntry", fault);
        EXPECT_EQ(vec->pCssDdlIDXProc(x, &obj, 0), CSSERR_CREDDLERR);
        VymFaultClearAll();
        EXPECT_STREQ(td->Edata.Token1, "OraIdxPart");
    }
    s_CSSDDL_Index obj{};
    ASSERT_EQ(vec->pCssDdlIDXProc(x, &obj, 0), 0) << td->Edata.Token1;
    ASSERT_NE(CssDdlOraPart<s_Oracle8_Idx>(&obj)->pPartBase, nullptr);
    EXPECT_EQ(CssDdlOraPart<s_Oracle8_Idx>(&obj)->pPartBase->Type, 'R');
    EXPECT_STREQ(CssDdlOraPart<s_Oracle8_Idx>(&obj)->pPartBase->pPartSlot->pHiBoundVal, "MAX");
    tb->hDDLHeap = saved;
}

// The entry and exit texts of 8.0.3's table, column, index, relationship
// and check reads, naming the alias where the release does.
TEST_F(Ora803Test, TheReadsTraceTheirOwnTexts)
{
    // The request is built before tracing starts, so that its own reads do not fill the capture.
    CSS_TblRec g = ExtRequest("ORDERS", kOrders);
    VymSetTraceMask(KQT_COMP_CSS, 3);
    VymTrcCapture(1);
    // Clearing comes after the capture is switched on and before the first read, so the records
    // counted below belong to the calls of this test.
    VymTrcClear();
    CSS_TblRec e = g;
    EXPECT_EQ(vec->pCssExpTblRec(conn, &e), 0) << td->Edata.Token1;
    CSS_ColRec c{};
    c.pTbl = &tbl;
    c.hColHeap = heap;
    EXPECT_EQ(vec->pCssGetColRec(conn, &c), 0) << td->Edata.Token1;
    EXPECT_EQ(ExtColumns("ORDERS", &c), 0) << td->Edata.Token1;
    CSS_IdxRec x{};
    x.pTbl = &tbl;
    x.hIdxHeap = heap;
    EXPECT_EQ(vec->pCssGetIdxRec(conn, &x), 0) << td->Edata.Token1;
    CSS_ILCtlRec l{};
    l.pDBA = &dba;
    l.hListHeap = heap;
    l.InclType = 7;
    EXPECT_EQ(vec->pCssGetIdxList(conn, &l), 0) << td->Edata.Token1;
    CSS_Cid_RelSet rs{};
    rs.pDBA = &dba;
    rs.pCIDName = "SHOP";
    rs.hMemHeap = heap;
    // The result is not checked here or for the check constraints below: only the entry text is
    // wanted from these two.
    vec->pCssGetRelSet(conn, &rs);
    CSS_CheckRec k{};
    k.pTbl = &tbl;
    k.hChkHeap = heap;
    vec->pCssGetChkData(conn, &k);
    std::vector<std::string> got;
    for (int i = 0; i < VymTrcCount(); ++i) {
        VymTrcRec rec{};
        VymTrcGet(i, &rec);
        // Kind, module, function and text are joined with single blanks, and the expected lines
        // must be written in exactly that form.
        got.push_back(std::string(rec.Kind) + " " + rec.Module + " " + rec.Func + " " + rec.Text);
    }
    // Capture and mask are switched off again because they are set through global calls and would
    // otherwise stay on for the tests that follow.
    VymTrcCapture(0);
    VymSetTraceMask(KQT_COMP_CSS, 0);
    const std::string alias = dba.pName;
    // Each line only has to occur somewhere in the capture; order and additional lines are not
    // checked. For the extended column, relationship and check reads only the entry is listed.
    const std::vector<std::string> want = {
        "STDE csscr08t CSSORAV08030ETbl Get ExtTable Entered DBAlias=" + alias + " Cid=SHOP Obj=ORDERS",
        "STDX csscr08t CSSORAV08030ETbl Get ExtTable Exit",
        "STDE csscr08c CSSORAV08030GCol Entered Name=" + alias + ".SHOP.ORDERS",
        "STDX csscr08c CSSORAV08030GCol Exit Success",
        "STDE csscr08c CSSORAV08030ECol Entered Name=" + alias + ".SHOP.ORDERS",
        "STDE csscr08i CSSORAV08030GIdx Get Index Entered DBAlias=" + alias + " Cid=SHOP Obj=ORDERS",
        "STDX csscr08i CSSORAV08030GIdx Get Index Exit",
        "STDE csscr08i CSSORAV08030ILst Index List DBAlias=" + alias,
        "STDX csscr08i CSSORAV08030ILst Get Index Exit",
        "STDE csscr08r CSSORAV08030GRel Get RelLink Entered DBAlias=" + alias + " Cid=SHOP",
        "STDE csscr08k CSSORAV08030GChk Get Check Entered DBAlias=" + alias + " Cid=SHOP Tbl=ORDERS",
    };
    for (const std::string& w : want)
        EXPECT_NE(std::find(got.begin(), got.end(), w), got.end()) << w;
}

// A partition record of the table that cannot be had: -1 with 7060
// naming the creator and the table.
TEST_F(Ora803Test, APartitionRecordThatCannotBeHadIsNamed)
{
    CSS_TblRec r = ExtRequest("ORDERS", kOrders);
    // The fault is set after the request is built, so the first allocation counted is one made by
    // the extended read itself.
    VymFaultSet("MemEHeapAllocEntry", 1);
    EXPECT_EQ(vec->pCssExpTblRec(conn, &r), KQT_FAILED);
    VymFaultClearAll();
    EXPECT_EQ(td->Edata.ExtCode, CSSERR_CTLBLKFAIL);
    EXPECT_STREQ(td->Edata.Token1, "GetPartEle Cid=SHOP,Tbl=ORDERS");
    // The failure happens while rows are being fetched, so the error path has to close what it
    // opened; equal counts show that no cursor is left behind.
    EXPECT_EQ(Count("open"), Count("close"));
}

// A relationship entry that cannot be had: -1 with 7060 naming the creator.
TEST_F(Ora803Test, ARelationshipEntryThatCannotBeHadNamesTheCreator)
{
    CSS_Cid_RelSet rs{};   // the schema's ORDERS -> CUSTOMER
    rs.pDBA = &dba;
    rs.pCIDName = "SHOP";
    rs.hMemHeap = heap;
    // Relationship entries come from a third allocation entry, so the fault names for partitions
    // would not touch them.
    VymFaultSet("MemHeapAllocEntryLong", 1);
    EXPECT_EQ(vec->pCssGetRelSet(conn, &rs), KQT_FAILED);
    VymFaultClearAll();
    EXPECT_EQ(td->Edata.ExtCode, CSSERR_CTLBLKFAIL);
    // The label carries the creator only, since the request covers a whole creator and has no
    // single table to name.
    EXPECT_STREQ(td->Edata.Token1, "GetRelEle Cid=SHOP");
}

TEST_F(Ora803Test, ADependencyEntryThatCannotBeHadIsNamedForTheRelease)
{
    // The row makes V1 depend on ORDERS. At least one row is needed, as an entry is allocated only
    // when there is something to store.
    ASSERT_EQ(RunSql(fixture_, "INSERT INTO ora_depend (seq, req_owner, req_name, req_type, ref_owner, ref_name, "
                               "ref_type, dep_mode) VALUES (1, 'SHOP', 'V1', 4, 'SHOP', 'ORDERS', 2, 0);"),
              "");
    s_CSS_SrvRec s{};
    // The service number and the part of SrvReq that is filled must go together: this one takes
    // its owner and heap from SrvAcqDep.
    s.SrvId = CSS_SRV_DEPENDENCIES;
    s.pSrvDBA = &dba;
    s.SrvReq.SrvAcqDep.pDepOwner = "SHOP";
    s.SrvReq.SrvAcqDep.hMemHeap = heap;
    VymFaultSet("MemHeapAllocEntryLong", 1);
    EXPECT_EQ(vec->pCssExeDbmsSrv(conn, &s), KQT_FAILED);
    VymFaultClearAll();
    // The text is a fixed label for the release, with no creator or object in it, unlike the
    // partition and relationship failures above.
    EXPECT_STREQ(td->Edata.Token1, "Ora8DepEnt");
}

}  // namespace
