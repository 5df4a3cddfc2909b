// The Oracle driver's table storage detail (ETbl): which calls it makes and
// in what order, what it builds, what damaged rows it skips, and what a
// failure leaves behind.
#include "orafix.h"

#include <map>
#include <memory>
#include <set>

namespace {

constexpr const char* kTbl = "VADU92Z0100_CSSTABLE.VUDO0100_";

// ORDERS: range partitioned, LOBs per partition and LOB segments; two
// partitions (one named by the database), a default LOB and one per
// partition, a supplemental log group. CUSTOMER: composite partitioned
// (the sub-partition fields in Spare2), one partition with two
// sub-partitions.
class OraExtTest : public OraTest {
protected:
    std::string FixtureSql() override
    {
        return R"(
UPDATE ora_table SET tblprop = 2048 + 32 + 262144, row_count = 12, tbl_flag = 8, cache_stat = 1, spare1 = 2048
 WHERE obj_id = (SELECT obj_id FROM cat_object WHERE name = 'ORDERS');
INSERT INTO ora_part_base (obj_id, part_type, key_cnt, tablespace) SELECT obj_id, 1, 1, 'PARTS' FROM cat_object WHERE name = 'ORDERS';
INSERT INTO ora_part_key (obj_id, sub, key_pos, col_no) SELECT obj_id, 0, 1, 1 FROM cat_object WHERE name = 'ORDERS';
INSERT INTO ora_part_key (obj_id, sub, key_pos, col_no) SELECT obj_id, 0, 2, 99 FROM cat_object WHERE name = 'ORDERS';
INSERT INTO ora_part (part_obj, obj_id, part_no, name, hibound) SELECT 1001, obj_id, 1, 'P_LOW', '1000' FROM cat_object WHERE name = 'ORDERS';
INSERT INTO ora_part (part_obj, obj_id, part_no, name, hibound, hibound_len) SELECT 1002, obj_id, 2, 'SYS_P22', 'MAXVALUE', 5000 FROM cat_object WHERE name = 'ORDERS';
INSERT INTO ora_part_lob (owner_obj, kind, col_no, seg_ts) SELECT obj_id, 'D', 4, 'LOBS' FROM cat_object WHERE name = 'ORDERS';
INSERT INTO ora_part_lob (owner_obj, kind, col_no, seg_obj, seg_name, lob_flags) VALUES (1001, 'P', 4, 2001, 'SEG1', 65), (1002, 'P', 4, 2002, 'SEG2', 27);
INSERT INTO ora_lob (obj_id, col_no, lob_obj, lob_idx, seg_name, idx_name, lob_flags) SELECT obj_id, 4, 3001, 3002, 'SYS_LOB01', 'SYS_IL01', 65 FROM cat_object WHERE name = 'ORDERS';
INSERT INTO ora_suppl (obj_id, seq, con_name, con_id, col_id, defer_init) SELECT obj_id, 1, 'X', 0, 3, 'N' FROM cat_object WHERE name = 'ORDERS';
INSERT INTO ora_suppl (obj_id, seq, con_name, con_id, col_id, defer_init) SELECT obj_id, 2, 'GRP1', 41, 1, 'A' FROM cat_object WHERE name = 'ORDERS';
INSERT INTO ora_suppl (obj_id, seq, con_name, con_id, col_id, defer_init) SELECT obj_id, 3, 'X', 0, 2, 'I' FROM cat_object WHERE name = 'ORDERS';
INSERT INTO ora_suppl (obj_id, seq, con_name, con_id, col_id, defer_init) SELECT obj_id, 4, 'X', 0, 99, 'I' FROM cat_object WHERE name = 'ORDERS';
INSERT INTO ora_suppl (obj_id, seq, con_name, con_id, col_id, defer_init) SELECT obj_id, 5, 'X', 0, 3, 'I' FROM cat_object WHERE name = 'ORDERS';
UPDATE ora_table SET tblprop = 32 WHERE obj_id = (SELECT obj_id FROM cat_object WHERE name = 'CUSTOMER');
INSERT INTO ora_part_base (obj_id, part_type, key_cnt, spare2) SELECT obj_id, 1, 1, '00100040102' FROM cat_object WHERE name = 'CUSTOMER';
INSERT INTO ora_part_key (obj_id, sub, key_pos, col_no) SELECT obj_id, 0, 1, 1 FROM cat_object WHERE name = 'CUSTOMER';
INSERT INTO ora_part_key (obj_id, sub, key_pos, col_no) SELECT obj_id, 1, 1, 2 FROM cat_object WHERE name = 'CUSTOMER';
INSERT INTO ora_part (part_obj, obj_id, part_no, name, hibound) SELECT 1101, obj_id, 1, 'P1', '10' FROM cat_object WHERE name = 'CUSTOMER';
INSERT INTO ora_subpart (subpart_obj, part_obj, subpart_no, name) VALUES (1201, 1101, 1, 'SYS_SUBP1'), (1202, 1101, 2, 'S2');
)";
    }
    static std::vector<std::string> Short(const std::vector<std::string>& procs)
    {
        std::vector<std::string> out;
        for (const std::string& p : procs)
            out.push_back(p.substr(p.rfind("VUDO0100_") + 9));
        return out;
    }
};

const std::vector<const char*> kOrderCols = {"ONO", "CUST", "PLACED", "BODY"};

TEST_F(OraExtTest, WithoutTheOraclePartOneCallGivesTheCounts)
{
    CSS_TblRec r = ExtRequest("ORDERS", kOrderCols, 'N');
    ASSERT_EQ(vec->pCssExpTblRec(conn, &r), 0) << td->Edata.Token1 << " " << td->Edata.ErrMsg;
    EXPECT_EQ(Short(Opens()), (std::vector<std::string>{"CSSEXPOBJECT"}));
    EXPECT_EQ(r.RowCount, 12);
    EXPECT_EQ(r.CntCols, 4);
    EXPECT_EQ(r.RowCountAvail, CSS_AVAIL_YES);
    EXPECT_EQ(r.TrigCntAvail, CSS_AVAIL_YES);
    EXPECT_EQ(OraAux(&r.TblAux)->pPartBase, nullptr);
}

TEST_F(OraExtTest, APartitionedTableWithPartitionLobsIsReadInItsOrder)
{
    CSS_TblRec r = ExtRequest("ORDERS", kOrderCols);
    ASSERT_EQ(vec->pCssExpTblRec(conn, &r), 0) << td->Edata.Token1 << " " << td->Edata.ErrMsg;
    EXPECT_EQ(Short(Opens()),
              (std::vector<std::string>{"CSSEXPOBJECT", "CSSDDLOBJECT", "CSSGETSUPPL", "CSSDDLTBLPARTBASE",
                                        "CSSDDLTBLPARTKEYS", "CSSDDLTBLPARTSLOT", "CSSPARTDLOB", "CSSPARTLOB",
                                        "CSSPARTLOB", "CSSTBLLOBBASE"}));
    EXPECT_EQ(Count("open"), Count("close"));
    // The partition LOBs are read per partition, by its object number.
    std::vector<std::string> lobInputs;
    for (const vymprocs::LogEntry& e : vymprocs::Log())
        if (e.what == "open" && e.proc == std::string(kTbl) + "CSSPARTLOB")
            lobInputs.push_back(e.detail);
    EXPECT_EQ(lobInputs, (std::vector<std::string>{":ObjectNumIn=1001", ":ObjectNumIn=1002"}));
    const s_AuxOra92* a = OraAux(&r.TblAux);
    EXPECT_STREQ(a->pTBSpace, "USERS");
    EXPECT_EQ(a->TsBlkSize, 8192);
    EXPECT_EQ(a->QInitExt, 8 * 8192);
    EXPECT_EQ(a->Cache, 'Y');
    EXPECT_EQ(a->BufPool, 'K');
    EXPECT_EQ(a->Compress, 'Y');
    const s_CSSInt_TblPBaseOra92* pb = a->pPartBase;
    ASSERT_NE(pb, nullptr);
    EXPECT_EQ(pb->pTblBase, &tbl);
    EXPECT_EQ(pb->SlotCnt, 2);
    EXPECT_EQ(pb->PartType, 1);
    EXPECT_STREQ(pb->pTSName, "PARTS");
    ASSERT_NE(pb->pPartKeys, nullptr);
    EXPECT_EQ(pb->pPartKeys->NumCols, 1);   // the row naming column 99 is skipped
    EXPECT_STREQ(pb->pPartKeys->pColName[0], "ONO");
    const s_CSSInt_TblPSlotOra92* p1 = pb->pPartSlot;
    ASSERT_NE(p1, nullptr);
    ASSERT_NE(p1->pNext, nullptr);
    EXPECT_STREQ(p1->pPartName, "P_LOW");
    EXPECT_EQ(p1->SysName, 'N');
    EXPECT_EQ(std::string(p1->HiBoundVal, static_cast<size_t>(p1->HiBoundLen)), "1000");
    const s_CSSInt_TblPSlotOra92* p2 = p1->pNext;
    EXPECT_EQ(p2->SysName, 'Y');
    // A high bound announced longer than what came: what came.
    EXPECT_EQ(p2->HiBoundLen, 8);
    EXPECT_EQ(std::string(p2->HiBoundVal), "MAXVALUE");
    ASSERT_NE(pb->pDefPartLOB, nullptr);
    EXPECT_STREQ(pb->pDefPartLOB->pColName, "BODY");
    EXPECT_STREQ(pb->pDefPartLOB->pTSName, "LOBS");
    ASSERT_NE(p1->pPartLOB, nullptr);
    EXPECT_EQ(p1->pPartLOB->SegObjId, 2001);
    EXPECT_EQ(p1->pPartLOB->Cache, 'N');    // 0x41: 1 masked
    EXPECT_EQ(p1->pPartLOB->Logging, 'Y');
    EXPECT_EQ(p2->pPartLOB->Cache, 'Y');    // 0x1b
    EXPECT_EQ(p2->pPartLOB->Logging, 'Y');
    const s_CSSInt_TblLOBOra* lob = a->pLOBDesc;
    ASSERT_NE(lob, nullptr);
    EXPECT_STREQ(lob->pColName, "BODY");
    EXPECT_EQ(lob->Retention, 'Y');
    EXPECT_EQ(lob->Cache, 'N');
    EXPECT_STREQ(lob->pLOBIName, "SYS_IL01");
    // The log group: the column row before the header and the rows past
    // its announced count, or naming no cached column, are skipped.
    const s_CSSInt_OraSuppLog* g = a->pSupp;
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->pNext, nullptr);
    EXPECT_STREQ(g->pName, "GRP1");
    EXPECT_EQ(g->DBMSIntId, 41);
    EXPECT_EQ(g->ColCnt, 1);
    EXPECT_STREQ(g->pColName[0], "CUST");
}

TEST_F(OraExtTest, SpareTwoMakesACompositeTableWithSubPartitions)
{
    CSS_TblRec r = ExtRequest("CUSTOMER", {"ID", "NAME", "NOTE"});
    ASSERT_EQ(vec->pCssExpTblRec(conn, &r), 0) << td->Edata.Token1 << " " << td->Edata.ErrMsg;
    EXPECT_EQ(Short(Opens()),
              (std::vector<std::string>{"CSSEXPOBJECT", "CSSDDLOBJECT", "CSSGETSUPPL", "CSSDDLTBLPARTBASE",
                                        "CSSDDLTBLPARTKEYS", "CSSDDLTBLCOMPARTSLOT", "CSSDDLTBLSUBPARTKEYS",
                                        "CSSDDLTBLSUBPARTSLOT"}));
    const s_CSSInt_TblPBaseOra92* pb = OraAux(&r.TblAux)->pPartBase;
    ASSERT_NE(pb, nullptr);
    EXPECT_EQ(pb->Compress, 1);
    EXPECT_EQ(pb->DefSubPartCnt, 4);
    EXPECT_EQ(pb->SubPartKeyCnt, 1);
    EXPECT_EQ(pb->SubPartType, 2);
    EXPECT_EQ(pb->PartType, 3);
    ASSERT_NE(pb->pSubPartKeys, nullptr);
    EXPECT_STREQ(pb->pSubPartKeys->pColName[0], "NAME");
    const s_CSSInt_TblPSlotOra92* p = pb->pPartSlot;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->NumSubParts, 2);
    const s_CSSInt_TblSubPSlotOra92* s = p->pSubPartSlot;
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->SysName, 'Y');
    ASSERT_NE(s->pNext, nullptr);
    EXPECT_EQ(s->pNext->SysName, 'N');
    EXPECT_EQ(s->pParSlot, p);
}

TEST_F(OraExtTest, AFetchFaultMidLoopClosesTheCursorAndCachesNothing)
{
    CSS_TblRec r = ExtRequest("ORDERS", kOrderCols);
    const s_CSS_IntAuxTbl before = tbl.DBMSAuxData;
    r.TblAux = before;
    tbl.TChkActv = 0;
    vymprocs::InjectFault({std::string(kTbl) + "CSSDDLTBLPARTSLOT", 1, vymprocs::At::Fetch, 2, 7500});
    EXPECT_EQ(vec->pCssExpTblRec(conn, &r), RDB_DBMS_ERROR);
    EXPECT_EQ(Count("open"), Count("close"));
    EXPECT_EQ(Short(Opens()).back(), "CSSDDLTBLPARTSLOT");
    EXPECT_EQ(tbl.TChkActv, 0);
    EXPECT_EQ(std::memcmp(&tbl.DBMSAuxData, &before, sizeof before), 0);
}

TEST_F(OraExtTest, AViewsTextComesInItsOwnRecord)
{
    CSS_TblRec g = TblRec("SHOP", "BIGCUST");
    ASSERT_EQ(vec->pCssGetTblRec(conn, &g), 0);
    tbl = s_CSS_IntTbl{};
    tbl.Type = 'V';
    tbl.pTblName = "BIGCUST";
    iobj = s_CSS_IntObj{};
    iobj.pDBAlias = &dba;
    iobj.pCID = &cid;
    iobj.pTbl = &tbl;
    auto text = std::make_unique<CSS_ViewText>();
    text->LenViewText = 12345;
    CSS_TblRec r{};
    r.pObj = &iobj;
    r.DBMSIntID = g.DBMSIntID;
    r.UpdRqBlk.GetViewStatus = 1;
    r.pViewText = text.get();
    ASSERT_EQ(vec->pCssExpTblRec(conn, &r), 0) << td->Edata.Token1 << " " << td->Edata.ErrMsg;
    EXPECT_EQ(std::string(text->ViewText, static_cast<size_t>(text->LenViewText)),
              "SELECT ID, NAME FROM CUSTOMER WHERE ID > 10");
    // No row: length 0 and not found.
    vymprocs::Script("ORA", kGetView, {}, {});
    EXPECT_EQ(vec->pCssExpTblRec(conn, &r), CSSERR_CACHENOTFND);
    EXPECT_EQ(text->LenViewText, 0);
}

TEST_F(OraExtTest, CountsBeyondTheTablesColumnsAreCappedAtThem)
{
    // A key or log group announcing more columns than the table has gets
    // room for the table's columns only; the rows past it are skipped.
    ASSERT_EQ(RunSql(fixture_, "UPDATE ora_part_base SET key_cnt = 2000000000; "
                               "UPDATE ora_suppl SET col_id = 2000000000 WHERE defer_init = 'A';"), "");
    CSS_TblRec r = ExtRequest("ORDERS", kOrderCols);
    ASSERT_EQ(vec->pCssExpTblRec(conn, &r), 0) << td->Edata.Token1;
    const s_AuxOra92* a = OraAux(&r.TblAux);
    ASSERT_NE(a->pPartBase, nullptr);
    EXPECT_EQ(a->pPartBase->pPartKeys->NumCols, 4);
    EXPECT_STREQ(a->pPartBase->pPartKeys->pColName[0], "ONO");
    ASSERT_NE(a->pSupp, nullptr);
    EXPECT_EQ(a->pSupp->ColRoom, 4);
    EXPECT_EQ(a->pSupp->ColCnt, 2);   // CUST and PLACED; the row naming column 99 skipped
}

TEST_F(OraExtTest, LinkingMarksAnIndexOrganisedTableOnlyOnceItsDetailIsIn)
{
    s_CSS_IntTbl t{};
    t.pDBAlias = &dba;
    t.pCID = &cid;
    t.pTblName = "IOT1";
    t.DBMSAuxData.DBMSType = 'O';
    OraAux(&t.DBMSAuxData)->TblType = 'I';
    EXPECT_EQ(vec->pCssIntTBLProc(&t, nullptr, 0), 0);   // just cached: nothing yet
    EXPECT_EQ(t.Ora8IOT, 0);
    EXPECT_EQ(vec->pCssIntTBLProc(&t, nullptr, 1), 0);
    EXPECT_EQ(t.Ora8IOT, 1);
    EXPECT_EQ(vec->pCssIntTBLProc(&t, nullptr, 2), 0);
    EXPECT_EQ(Count("open"), 0);
}

// The call texts, byte for byte, of every procedure the members call.
const std::map<std::string, std::string> kGolden = {
    {"CSSEXPOBJECT", "CSSTABLE.VUDO0100_CSSEXPOBJECT(:RowsToGet,:ObjectNumIn,:RowCount,:ColCount,:InsTrigCnt,:UpdTrigCnt,:DelTrigCnt);  END; "},
    {"CSSDDLOBJECT", "CSSTABLE.VUDO0100_CSSDDLOBJECT(:RowsToGet,:ObjectNumIn,:PctgFree,:PctUsed,:InitTran,:MaxTran,:InitExt,:NextExt,:MinExt,:MaxExt,:PctIncr,:Lists,:Groups,:TsBlkSize,:Parallel,:Instances,:CacheStat,:ClsObjId,:SpcObjId,:TblFlag,:ObjFlag,:ChkCount,:Spare1,:TableSpaceName, :ClsIotName); END; "},
    {"CSSGETSUPPL", "CSSCHECK.VUDO0100_CSSGETSUPPL(:RowsToGet,:ObjectNumIn,:ConName,:ConId,:ColId,:DeferInit); END; "},
    {"CSSDDLTBLPARTBASE", "CSSTABLE.VUDO0100_CSSDDLTBLPARTBASE(:RowsToGet,:ObjectNumIn,:PartCnt,:PartKeyCnt,:PartType,:PctgFree,:PctgUsed,:InitTran,:MaxTran,:InitExt,:NextExt,:MinExt,:MaxExt,:PctIncr,:Lists,:Groups,:TsBlkSize,:LogFlag,:BPool,:TSName,:Spare2);  END; "},
    {"CSSDDLTBLPARTKEYS", "CSSTABLE.VUDO0100_CSSDDLTBLPARTKEYS(:RowsToGet,:ObjectNumIn,:KeyNum,:KeyPos);  END; "},
    {"CSSDDLTBLSUBPARTKEYS", "CSSTABLE.VUDO0100_CSSDDLTBLSUBPARTKEYS(:RowsToGet,:ObjectNumIn,:KeyNum,:KeyPos);  END; "},
    {"CSSDDLTBLPARTSLOT", "CSSTABLE.VUDO0100_CSSDDLTBLPARTSLOT(:RowsToGet,:ObjectNumIn,:PartObjNum,:PartNum,:PctgFree,:PctGUsed,:InitTran,:MaxTran,:InitExt,:NextExt,:MinExt,:MaxExt,:PctIncr,:Lists,:Groups,:TsBlkSize,:HiBndLen,:LogFlag,:BPool,:Comp,:PartName,:TSName,:HiBndVal);  END; "},
    {"CSSDDLTBLCOMPARTSLOT", "CSSTABLE.VUDO0100_CSSDDLTBLCOMPARTSLOT(:RowsToGet,:ObjectNumIn,:PartObjNum,:PartNum,:PctgFree,:PctGUsed,:InitTran,:MaxTran,:InitExt,:NextExt,:MinExt,:MaxExt,:PctIncr,:Lists,:Groups,:TsBlkSize,:HiBndLen,:LogFlag,:BPool,:Comp,:PartName,:TSName,:HiBndVal,:SubPartCnt);  END; "},
    {"CSSDDLTBLSUBPARTSLOT", "CSSTABLE.VUDO0100_CSSDDLTBLSUBPARTSLOT(:RowsToGet,:ObjectNumIn,:SubPartObjNum,:SubPartNum,:PctgFree,:PctgUsed,:InitTran,:MaxTran,:InitExt,:NextExt,:MinExt,:MaxExt,:PctIncr,:Lists,:Groups,:TsBlkSize,:LogFlag,:BPool,:PartName,:TSName,:HiBndLen,:HiBndVal);  END; "},
    {"CSSPARTLOB", "CSSTABLE.VUDO0100_CSSPARTLOB(:RowsToGet,:ObjectNumIn,:SegObj,:LobChunk,:PctVers,:SInitExt,:SNextExt,:SMinExt,:SMaxExt,:SPctIncr,:SLists,:SGroups,:STsBlkSize,:ColNum,:RowStg,:LobFlags,:SegBPool,:SegSysName,:SegTSName,:SegName);  END; "},
    {"CSSPARTDLOB", "CSSTABLE.VUDO0100_CSSPARTDLOB(:RowsToGet,:ObjectNumIn,:LobChunk,:PctVers,:SInitExt,:SNextExt,:SMinExt,:SMaxExt,:SPctIncr,:SLists,:SGroups,:STsBlkSize,:RowStg,:LobFlags,:SegBPool,:ColName,:SegTSName);  END; "},
    {"CSSTBLLOBBASE", "CSSTABLE.VUDO0100_CSSTBLLOBBASE(:RowsToGet,:ObjectNumIn,:LobCol,:LobObj,:LobIdx,:LobChunk,:PctVers,:SInitExt,:SNextExt,:SMinExt,:SMaxExt,:SPctIncr,:SLists,:SGroups,:STsBlkSize,:InitTran,:MaxTran,:IInitExt,:INextExt,:IMinExt,:IMaxExt,:IPctIncr,:ILists,:IGroups,:ITsBlkSize,:RowStg,:LobFlags,:SegBPool,:IdxLog,:IdxBPool,:SegSysName,:IdxSysName,:SegName,:SegTSName,:IdxName,:IdxTSName,:Freepools);  END; "},
};

TEST_F(OraExtTest, EveryCallTextIsTheGoldenOne)
{
    std::set<std::string> seen;
    auto check = [&] {
        for (const vymprocs::LogEntry& e : vymprocs::Log()) {
            if (e.what != "open")
                continue;
            const std::string proc = e.proc.substr(e.proc.rfind("VUDO0100_") + 9);
            auto g = kGolden.find(proc);
            if (g == kGolden.end())
                continue;
            seen.insert(proc);
            EXPECT_EQ(e.text, Block("KQTCAT", "VADU92Z0100_" + g->second)) << proc;
        }
    };
    CSS_TblRec r = ExtRequest("ORDERS", kOrderCols);
    ASSERT_EQ(vec->pCssExpTblRec(conn, &r), 0);
    check();
    r = ExtRequest("CUSTOMER", {"ID", "NAME", "NOTE"});
    ASSERT_EQ(vec->pCssExpTblRec(conn, &r), 0);
    check();
    EXPECT_EQ(seen.size(), kGolden.size());
}

}  // namespace
