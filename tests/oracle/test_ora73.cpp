// Oracle 7.3: what its driver does otherwise than 9.2.0 (its own table part
// written by the storage read alone and its data definition part, every
// table updatable in place, dependency modes as powers of two, index sets
// of 16 key columns).
#include "cssdep.h"
#include "cssrel.h"
#include "orafix.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

class Ora73Test : public OraHeapTest {
protected:
    int Release() override { return 8; }
};

// GTbl writes no table part: what the caller gave stays, to the byte; the
// storage read marks it.
TEST_F(Ora73Test, TheTableReadLeavesTheTablePartToTheStorageRead)
{
    CSS_TblRec r = TblRec("SHOP", "ORDERS");
    std::memset(&r.TblAux, 0x5A, sizeof r.TblAux);
    const s_CSS_IntAuxTbl before = r.TblAux;
    VymSetTraceMask(KQT_COMP_CSS, 3);
    VymTrcCapture(1);
    VymTrcClear();
    ASSERT_EQ(vec->pCssGetTblRec(conn, &r), 0) << td->Edata.Token1;
    std::string exitText;
    for (int i = 0; i < VymTrcCount(); ++i) {
        VymTrcRec rec{};
        VymTrcGet(i, &rec);
        if (std::string(rec.Kind) == "STDX")
            exitText = rec.Text;
    }
    VymTrcCapture(0);
    VymSetTraceMask(KQT_COMP_CSS, 0);
    EXPECT_EQ(exitText, "Get BaseTable Exit");
    EXPECT_EQ(std::memcmp(&before, &r.TblAux, sizeof before), 0);
    EXPECT_EQ(r.Type, 'T');
    CSS_TblRec e = ExtRequest("ORDERS", {"ONO", "CUST", "PLACED", "BODY"});
    ASSERT_EQ(vec->pCssExpTblRec(conn, &e), 0) << td->Edata.Token1;
    EXPECT_EQ(e.TblAux.DBMSType, DBMS_ORACLE);
    EXPECT_EQ(e.TblAux.DBMSRel, 8);
    EXPECT_STREQ(OraAux7(&e.TblAux)->pTBSpace, "USERS");
}

// The storage row of a 7.3 table: PctgFree ... ChkCount, then the table
// space and cluster names.
vymprocs::Row StorageRow(int64_t cache, int64_t chkCount, const std::string& ts, const std::string& cluster)
{
    return {int64_t{10}, int64_t{40}, int64_t{1}, int64_t{255}, int64_t{100000}, int64_t{8}, int64_t{1},
            int64_t{121}, int64_t{50}, int64_t{2}, int64_t{1}, int64_t{65536}, int64_t{4}, int64_t{2}, cache,
            int64_t{77}, int64_t{88}, chkCount, ts, cluster};
}

// The storage read fills 7.3's own part (64-bit extent sizes, the cache as
// the catalog's number, the cluster's name) and the data definition makes
// the cache a letter; the call text is 7.3's, blanks and all.
TEST_F(Ora73Test, TheStorageReadFillsItsOwnPartAndTheDataDefinitionMakesTheCacheALetter)
{
    const struct {
        int64_t Cache;
        char Letter;
    } cases[] = {{0, 'N'}, {5, 'Y'}, {-1, 'N'}, {1, 'Y'}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Cache);
        CSS_TblRec r = ExtRequest("ORDERS", {"ONO", "CUST", "PLACED", "BODY"});
        vymprocs::Script("ORA", Prc("CSSTABLE.VUDO0100_CSSDDLOBJECT"), {}, {StorageRow(k.Cache, 2, "USERS", "CL_ORD")});
        ASSERT_EQ(vec->pCssExpTblRec(conn, &r), 0) << td->Edata.Token1;
        EXPECT_EQ(LastText(), Block("KQTCAT", Prc("CSSTABLE.VUDO0100_CSSDDLOBJECT")) +
                                  "(:RowsToGet,:ObjectNumIn,:PctgFree,:PctUsed,:InitTran,:MaxTran,:InitExt,:NextExt,"
                                  ":MinExt,:MaxExt,:PctIncr,:Lists,:Groups,:TsBlkSize,:Parallel,:Instances,:Cache,"
                                  ":ClsObjId,:SpcObjId,:ChkCount, :TableSpaceName, :ClusterName);  END; ");
        const s_AuxOra7* a = OraAux7(&r.TblAux);
        EXPECT_EQ(r.TblAux.DBMSType, DBMS_ORACLE);
        EXPECT_EQ(r.TblAux.DBMSRel, 8);
        EXPECT_EQ(a->QInitExt, int64_t{6553600000});
        EXPECT_EQ(a->QNextExt, int64_t{8} * 65536);
        EXPECT_EQ(a->Cache, k.Cache);
        EXPECT_EQ(a->FreeList, 2);
        EXPECT_EQ(a->ParaInst, 2);
        EXPECT_EQ(a->ChkCount, 2);
        EXPECT_EQ(a->SpcObjId, 88);
        EXPECT_EQ(a->ClsObjId, 77);
        EXPECT_STREQ(a->pTBSpace, "USERS");
        EXPECT_STREQ(a->pCluster, "CL_ORD");
        EXPECT_EQ(tbl.TChkActv, 1);

        tbl.DBMSAuxData = r.TblAux;
        s_CSSDDL_Table obj{};
        std::memset(obj.DbmsData.Area, 0x5A, sizeof obj.DbmsData.Area);
        const s_Oracle7_Tbl before = *CssDdlOra7(&obj);
        vymprocs::Reset();
        ASSERT_EQ(vec->pCssDdlTBLProc(&tbl, &obj, 0), 0) << td->Edata.Token1;
        EXPECT_TRUE(Opens().empty());
        const s_Oracle7_Tbl* o = CssDdlOra7(&obj);
        EXPECT_STREQ(obj.pTSpcName, "USERS");
        EXPECT_STREQ(o->pClsName, "CL_ORD");
        EXPECT_EQ(o->InitExt, int64_t{6553600000});
        EXPECT_EQ(o->PctFree, 10);
        EXPECT_EQ(o->MaxExt, 121);
        EXPECT_EQ(o->FreeLGrp, 1);
        EXPECT_EQ(o->Parallel, 4);
        EXPECT_EQ(o->Cache, k.Letter);
        // The cluster and its columns are the caller's.
        EXPECT_EQ(o->pCluster, before.pCluster);
        EXPECT_EQ(o->pTblClsCol, before.pTblClsCol);
        // A view and any other value leave the part as it was.
        s_CSSDDL_Table view{};
        std::memset(view.DbmsData.Area, 0x5A, sizeof view.DbmsData.Area);
        const s_CSSDDL_Table viewBefore = view;
        EXPECT_EQ(vec->pCssDdlTBLProc(&tbl, &view, 99), 0);
        EXPECT_EQ(std::memcmp(&view, &viewBefore, sizeof view), 0);
    }
}

// Without the Oracle part wanted the read stops after the counts: the
// part stays as the caller gave it. Empty names write neither the name nor
// its object id, and no check makes no check mark.
TEST_F(Ora73Test, TheStorageReadStopsAfterTheCountsAndLeavesWhatItWasNotGiven)
{
    CSS_TblRec r = ExtRequest("ORDERS", {"ONO", "CUST", "PLACED", "BODY"}, 'N');
    std::memset(&r.TblAux, 0x5A, sizeof r.TblAux);
    const s_CSS_IntAuxTbl before = r.TblAux;
    ASSERT_EQ(vec->pCssExpTblRec(conn, &r), 0) << td->Edata.Token1;
    EXPECT_EQ(Opens(), std::vector<std::string>{Prc("CSSTABLE.VUDO0100_CSSEXPOBJECT")});
    EXPECT_EQ(std::memcmp(&before, &r.TblAux, sizeof before), 0);
    EXPECT_EQ(r.TrigCntAvail, CSS_AVAIL_YES);

    r = ExtRequest("ORDERS", {"ONO", "CUST", "PLACED", "BODY"});
    s_AuxOra7* a = OraAux7(&r.TblAux);
    *a = s_AuxOra7{};
    a->SpcObjId = a->ClsObjId = -5;
    vymprocs::Script("ORA", Prc("CSSTABLE.VUDO0100_CSSDDLOBJECT"), {}, {StorageRow(0, 0, "", "")});
    ASSERT_EQ(vec->pCssExpTblRec(conn, &r), 0) << td->Edata.Token1;
    EXPECT_EQ(a->pTBSpace, nullptr);
    EXPECT_EQ(a->pCluster, nullptr);
    EXPECT_EQ(a->SpcObjId, -5);
    EXPECT_EQ(a->ClsObjId, -5);
    EXPECT_EQ(tbl.TChkActv, 0);
}

// A cluster name that cannot be kept fails the read with 7058 "Cluster";
// the table space name kept before it stays. A table the catalog does not
// know names the alias; a virtual table answers at once.
TEST_F(Ora73Test, AClusterNameThatCannotBeKeptIsSevenThousandFiftyEight)
{
    CSS_TblRec r = ExtRequest("ORDERS", {"ONO", "CUST", "PLACED", "BODY"});
    vymprocs::Script("ORA", Prc("CSSTABLE.VUDO0100_CSSDDLOBJECT"), {}, {StorageRow(1, 0, "USERS", "CL_ORD")});
    VymFaultSet("MemSinkString", 2);
    EXPECT_EQ(vec->pCssExpTblRec(conn, &r), KQT_FAILED);
    VymFaultClearAll();
    EXPECT_EQ(td->Edata.ExtCode, CSSERR_STRSINKFAIL);
    EXPECT_STREQ(td->Edata.Token1, "Cluster");
    EXPECT_STREQ(OraAux7(&r.TblAux)->pTBSpace, "USERS");
    EXPECT_EQ(Count("open"), Count("close"));

    r = ExtRequest("ORDERS", {"ONO", "CUST", "PLACED", "BODY"});
    vymprocs::Script("ORA", Prc("CSSTABLE.VUDO0100_CSSEXPOBJECT"), {}, {});
    EXPECT_EQ(vec->pCssExpTblRec(conn, &r), CSSERR_CACHENOTFND);
    EXPECT_STREQ(td->Edata.Token1, "DBAlias=ORA Cid=SHOP,Tbl=ORDERS");

    r = ExtRequest("ORDERS", {"ONO", "CUST", "PLACED", "BODY"});
    iobj.VirtTable = 1;
    EXPECT_EQ(vec->pCssExpTblRec(conn, &r), 0);
    EXPECT_TRUE(Opens().empty());
}

// 7.3 knows no index-organised tables: a table may be updated in place
// unless the connection says no positioned update.
TEST_F(Ora73Test, EveryTableIsUpdatableInPlaceUnlessTheConnectionSaysNo)
{
    ASSERT_NE(conn->pAttr, nullptr);
    const char saved = conn->pAttr->PositionedUpd;
    for (const char pos : {'Y', 'N'}) {
        conn->pAttr->PositionedUpd = pos;
        CSS_TblRec r = TblRec("SHOP", "ORDERS");
        ASSERT_EQ(vec->pCssGetTblRec(conn, &r), 0) << td->Edata.Token1;
        EXPECT_EQ(r.PosUpdDel, pos == 'Y') << pos;
    }
    conn->pAttr->PositionedUpd = saved;
}

// The dependency modes of 7.3's rows: powers of two (and 520).
TEST_F(Ora73Test, DependencyModesArePowersOfTwo)
{
    const struct {
        int64_t Row;
        int16_t Mode;
    } cases[] = {{1, 1},     {2, 2},     {4, 3},     {8, 4},     {520, 5},   {16, 6},   {32, 7},  {64, 8},
                 {128, 9},   {256, 10},  {512, 11},  {1024, 12}, {2048, 13}, {4096, 14}, {8192, 15}, {99, 98},
                 {0, 99},    {3, 99},    {17, 99},   {16384, 99}, {-8, 99}};
    std::vector<vymprocs::Row> rows;
    for (const auto& k : cases)
        rows.push_back({int64_t{5}, int64_t{6}, int64_t{2 + (rows.empty() ? 256 : 0)}, int64_t{4}, k.Row,
                        std::string("SHOP"), "T" + std::to_string(rows.size()), std::string("HR"), std::string("V")});
    vymprocs::Script("ORA", Prc("CSSEXECUTE.VUDO0100_CSSGETDEPENDS"), {}, rows);
    vymprocs::Script("ORA", Prc("CSSEXECUTE.VUDO0100_CSSGETSYNS"), {}, {});
    s_CSS_SrvRec s{};
    s.SrvId = CSS_SRV_DEPENDENCIES;
    s.pSrvDBA = &dba;
    s.SrvReq.SrvAcqDep.pDepOwner = "SHOP";
    s.SrvReq.SrvAcqDep.hMemHeap = heap;
    ASSERT_EQ(vec->pCssExeDbmsSrv(conn, &s), 0) << td->Edata.Token1;
    const s_CSS_DepEnt* e = s.SrvReq.SrvAcqDep.p1stRec;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Row);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->DepMode, k.Mode);
        e = e->pNext;
    }
    EXPECT_EQ(e, nullptr);
}

// A 7.3 index set holds 16 key columns: the rows beyond are ignored, never
// written past the set.
TEST_F(Ora73Test, AnIndexSetHoldsSixteenKeyColumns)
{
    std::vector<vymprocs::Row> rows;
    for (int pos = 1; pos <= 20; ++pos)
        rows.push_back({std::string("SHOP"), std::string("IX_WIDE"), int64_t{950}, std::string("D"),
                        "C" + std::to_string(pos), int64_t{pos}});
    CSS_TblRec g = ExtRequest("ORDERS", {"ONO", "CUST", "PLACED", "BODY"});
    vymprocs::Script("ORA", Prc("CSSINDEX.VUDO0100_CSSGETINDEX"), {}, rows);
    CSS_IdxRec r{};
    r.pTbl = &tbl;
    r.hIdxHeap = heap;
    ASSERT_EQ(vec->pCssGetIdxRec(conn, &r), 0) << td->Edata.Token1;
    ASSERT_NE(r.pIdx, nullptr);
    EXPECT_EQ(r.pIdx->NumCols, 16);
    EXPECT_STREQ(r.pIdx->Col[15].ColName, "C16");
    EXPECT_EQ(r.pIdx->UniqueFlag, 0);
    (void)g;
}

// The rows of CSSGETINDEX for one index of `cols` key columns.
std::vector<vymprocs::Row> IndexRows(const char* name, int64_t objId, const char* unq, int cols)
{
    std::vector<vymprocs::Row> rows;
    for (int pos = 1; pos <= cols; ++pos)
        rows.push_back({std::string("SHOP"), std::string(name), objId, std::string(unq), "C" + std::to_string(pos),
                        int64_t{pos}});
    return rows;
}

// A table without an index answers 7071 at once, its unique constraints
// not read.
TEST_F(Ora73Test, ATableWithoutAnIndexIsNotFoundEvenWithUniqueConstraints)
{
    CSS_TblRec g = ExtRequest("ORDERS", {"ONO", "CUST", "PLACED", "BODY"});
    vymprocs::Script("ORA", Prc("CSSINDEX.VUDO0100_CSSGETINDEX"), {}, {});
    vymprocs::Script("ORA", Prc("CSSINDEX.VUDO0100_CSSGETUNQREL"), {},
                     {{std::string("UQ_CUST"), int64_t{31}, int64_t{0}, std::string("CUST"), int64_t{1}}});
    CSS_IdxRec r{};
    r.pTbl = &tbl;
    r.hIdxHeap = heap;
    EXPECT_EQ(vec->pCssGetIdxRec(conn, &r), CSSERR_CACHENOTFND);
    EXPECT_STREQ(td->Edata.Token1, "DBAlias=ORA Cid=SHOP,Tbl=ORDERS");
    EXPECT_EQ(r.NumIdx, 0);
    for (const std::string& p : Opens())
        EXPECT_EQ(p.find("CSSGETUNQREL"), std::string::npos) << p;
    (void)g;
}

// An index's storage: 64-bit byte sizes; a table space name that cannot be
// kept fails the read with 7058 "TSName" rather than leave no name.
TEST_F(Ora73Test, AnIndexTableSpaceNameThatCannotBeKeptIsSevenThousandFiftyEight)
{
    CSS_TblRec g = ExtRequest("ORDERS", {"ONO", "CUST", "PLACED", "BODY"});
    const vymprocs::Row storage = {int64_t{10}, int64_t{2}, int64_t{255}, int64_t{100000}, int64_t{4},
                                   int64_t{1},  int64_t{99}, int64_t{0},  int64_t{1},      int64_t{1},
                                   int64_t{65536}, std::string("IDXTS")};
    for (const int fault : {0, 1}) {
        SCOPED_TRACE(fault);
        vymprocs::Script("ORA", Prc("CSSINDEX.VUDO0100_CSSGETINDEX"), {}, IndexRows("IX_ONO", 950, "U", 1));
        vymprocs::Script("ORA", Prc("CSSINDEX.VUDO0100_CSSGETUNQREL"), {}, {});
        vymprocs::Script("ORA", Prc("CSSINDEX.VUDO0100_CSSDDLINDEX"), {}, {storage});
        CSS_IdxRec r{};
        r.pTbl = &tbl;
        r.hIdxHeap = heap;
        r.ReqDDLData = 1;
        if (fault)
            VymFaultSet("MemSinkString", fault);
        const int16_t rc = vec->pCssGetIdxRec(conn, &r);
        VymFaultClearAll();
        EXPECT_EQ(Count("open"), Count("close"));
        if (fault) {
            EXPECT_EQ(rc, KQT_FAILED);
            EXPECT_EQ(td->Edata.ExtCode, CSSERR_STRSINKFAIL);
            EXPECT_STREQ(td->Edata.Token1, "TSName");
            continue;
        }
        ASSERT_EQ(rc, 0) << td->Edata.Token1;
        ASSERT_NE(r.pIdx, nullptr);
        ASSERT_NE(r.pIdx->pIdxDDL, nullptr);
        const s_Ora9i_IdxRec x = *OraIdxPart(r.pIdx->pIdxDDL);
        EXPECT_EQ(x.QInitExt, int64_t{6553600000});
        EXPECT_STREQ(x.pTSName, "IDXTS");
        EXPECT_EQ(r.pIdx->UniqueFlag, 1);
    }
    (void)g;
}

// The data definition parts of 7.3: an index's, a unique and a primary
// key's storage (bytes beyond 32 bits), a relationship's delete rule; a
// check's part untouched. Nothing past a part is written.
TEST_F(Ora73Test, TheDataDefinitionPartsHoldStorageAndTheDeleteRuleOnly)
{
    std::vector<char> blk(CssIdxBytes(1));
    auto* x = reinterpret_cast<s_CSSIntIdx*>(blk.data());
    x->pTbl = &tbl;
    x->pCreatorID = "SHOP";
    x->pIndexName = "IX_P";
    CSS_IdxDDL d{};
    s_Ora9i_IdxRec* w = OraIdxPart(&d);
    w->QInitExt = int64_t{6553600000};
    w->PctFree = 10;
    w->FreeLGrp = 3;
    w->pTSName = "IDXTS";
    w->Type = 'I';
    ASSERT_EQ(vec->pCssIntIDXProc(x, &d, 0), 0) << td->Edata.Token1;
    EXPECT_EQ(OraIdx(x)->R.Type, 'N');
    // Each part over bytes of 0x5A: what lies past it stays so.
    const auto untouchedFrom = [](const void* area, size_t from, size_t size) {
        const auto* b = static_cast<const unsigned char*>(area);
        for (size_t i = from; i < size; ++i)
            if (b[i] != 0x5A)
                return false;
        return true;
    };
    s_CSSDDL_Index obj{};
    std::memset(obj.DbmsData.Area, 0x5A, sizeof obj.DbmsData.Area);
    ASSERT_EQ(vec->pCssDdlIDXProc(x, &obj, 0), 0) << td->Edata.Token1;
    const auto* oi = CssDdlOraPart<s_Oracle7_Idx>(&obj);
    EXPECT_EQ(oi->InitExt, int64_t{6553600000});
    EXPECT_EQ(oi->PctFree, 10);
    EXPECT_EQ(oi->FreeLGrp, 3);
    EXPECT_STREQ(oi->pTSName, "IDXTS");
    EXPECT_EQ(oi->Type, 'N');
    EXPECT_TRUE(untouchedFrom(obj.DbmsData.Area, sizeof(s_Oracle7_Idx), sizeof obj.DbmsData.Area));

    // A unique key named apart from its index keeps the catalog services'
    // name; one without an index gets nothing.
    x->Explicit = 1;
    x->UniqueFlag = 1;
    for (const int empty : {0, 1}) {
        SCOPED_TRACE(empty);
        x->EmptyUnqRel = static_cast<uint8_t>(empty);
        s_CSSDDL_UnqKey u{};
        u.pName = "IX_P";
        std::memset(u.DbmsData.Area, 0x5A, sizeof u.DbmsData.Area);
        ASSERT_EQ(vec->pCssDdlUNQProc(x, &u, 0), 0);
        EXPECT_STREQ(u.pName, "IX_P");
        const auto* ou = CssDdlOraPart<s_Oracle7_Unq>(&u);
        if (empty) {
            EXPECT_TRUE(untouchedFrom(u.DbmsData.Area, 0, sizeof u.DbmsData.Area));
            continue;
        }
        EXPECT_EQ(ou->InitExt, int64_t{6553600000});
        EXPECT_STREQ(ou->pTSName, "IDXTS");
        EXPECT_TRUE(untouchedFrom(u.DbmsData.Area, sizeof(s_Oracle7_Unq), sizeof u.DbmsData.Area));
    }

    // A key without its index is not enabled and gets no storage.
    s_CSSIntPK pk{};
    pk.Validated = 1;
    pk.Defer = 'D';
    for (s_CSSIntIdx* idx : {static_cast<s_CSSIntIdx*>(nullptr), x}) {
        pk.pReqIdx = idx;
        s_CSSDDL_PriKey k{};
        k.Enabled = 'Y';
        std::memset(k.DbmsData.Area, 0x5A, sizeof k.DbmsData.Area);
        ASSERT_EQ(vec->pCssDdlPKDProc(&pk, &k, 0), 0);
        EXPECT_EQ(k.Enabled, idx ? 'Y' : 'N');
        const size_t own = idx ? sizeof(s_Oracle7_Pkd) : 0;
        EXPECT_TRUE(untouchedFrom(k.DbmsData.Area, own, sizeof k.DbmsData.Area));
        if (idx) {
            EXPECT_EQ(CssDdlOraPart<s_Oracle7_Pkd>(&k)->InitExt, int64_t{6553600000});
            EXPECT_STREQ(CssDdlOraPart<s_Oracle7_Pkd>(&k)->pTSName, "IDXTS");
        }
    }

    for (const char rule : {'C', ' '}) {
        s_CSS_Rel_Link link{};
        link.DeleteRule = static_cast<uint8_t>(rule);
        link.Deferred = 1;
        s_CSSDDL_RelKey rel{};
        std::memset(rel.DbmsData.Area, 0x5A, sizeof rel.DbmsData.Area);
        ASSERT_EQ(vec->pCssDdlRELProc(&link, &rel, 0), 0);
        EXPECT_EQ(CssDdlOraPart<s_Oracle7_Rel>(&rel)->DeleteRule, rule);
        EXPECT_TRUE(untouchedFrom(rel.DbmsData.Area, 1, sizeof rel.DbmsData.Area));
    }

    s_CSSInt_Chk chk{};
    chk.Validated = 1;
    chk.Defer = 'D';
    s_CSSDDL_Check ck{};
    std::memset(ck.DbmsData.Area, 0x5A, sizeof ck.DbmsData.Area);
    ASSERT_EQ(vec->pCssDdlCHKProc(&chk, &ck, 0), 0);
    EXPECT_TRUE(untouchedFrom(ck.DbmsData.Area, 0, sizeof ck.DbmsData.Area));
}

// 7.3's own entry and exit texts of its reads, and the title of a check
// read's failure.
TEST_F(Ora73Test, TheReadsTraceTheirOwnTexts)
{
    CSS_TblRec g = ExtRequest("ORDERS", {"ONO", "CUST", "PLACED", "BODY"});
    vymprocs::Script("ORA", Prc("CSSINDEX.VUDO0100_CSSGETINDEX"), {}, IndexRows("IX_ONO", 950, "U", 1));
    vymprocs::Script("ORA", Prc("CSSCHECK.VUDO0100_CSSGETCHECK"), {},
                     {{std::string("CK_ONO"), int64_t{61}, int64_t{1}, int64_t{1}, int64_t{0}}});
    vymprocs::Script("ORA", Prc("CSSINDEX.VUDO0100_CSSINDEXLIST0"), {},
                     {{std::string("SHOP"), std::string("ORDERS"), std::string("SHOP"), std::string("IX_ONO"),
                       std::string("U"), std::string("ONO"), int64_t{1}, int64_t{1}, int64_t{0}}});
    const auto traced = [](const std::function<int16_t()>& run, std::string* entry, std::string* exit) {
        VymSetTraceMask(KQT_COMP_CSS, 3);
        VymTrcCapture(1);
        VymTrcClear();
        const int16_t rc = run();
        for (int i = 0; i < VymTrcCount(); ++i) {
            VymTrcRec rec{};
            VymTrcGet(i, &rec);
            if (std::string(rec.Kind) == "STDE" && entry->empty())
                *entry = rec.Text;
            if (std::string(rec.Kind) == "STDX")
                *exit = rec.Text;
        }
        VymTrcCapture(0);
        VymSetTraceMask(KQT_COMP_CSS, 0);
        return rc;
    };
    CSS_ColRec col{};
    CSS_IdxRec idx{};
    CSS_ILCtlRec il{};
    CSS_PKRec pk{};
    CSS_Cid_RelSet rel{};
    CSS_CheckRec chk{};
    const struct {
        const char* Member;
        std::function<int16_t()> Run;
        const char* Entry;
        const char* Exit;
    } cases[] = {
        {"GCol", [&] { col = CSS_ColRec{}; col.pTbl = &tbl; col.hColHeap = heap; return vec->pCssGetColRec(conn, &col); },
         "Get BaseCols Entered DBAlias=ORA Cid=SHOP Obj=ORDERS", "Exit Success"},
        {"ECol", [&] { col = CSS_ColRec{}; col.pTbl = &tbl; col.hColHeap = heap; return vec->pCssExpColRec(conn, &col); },
         "Entered Name=ORA.SHOP.ORDERS", "Exit Success"},
        {"GIdx", [&] { idx = CSS_IdxRec{}; idx.pTbl = &tbl; idx.hIdxHeap = heap; return vec->pCssGetIdxRec(conn, &idx); },
         "Get Index Entered DBAlias=ORA Cid=SHOP Obj=ORDERS", "Get Index Exit"},
        {"ILst", [&] { il = CSS_ILCtlRec{}; il.pDBA = &dba; il.hListHeap = heap; il.InclType = 7; return vec->pCssGetIdxList(conn, &il); },
         "Index List DBAlias=ORA", "Get Index Exit"},
        {"GPKd", [&] { pk = CSS_PKRec{}; pk.pTbl = &tbl; return vec->pCssGetPKDRec(conn, &pk); },
         "Get PKDEF Entered DBAlias=ORA Cid=SHOP Obj=ORDERS", "Get PKDEF Exit"},
        {"GRel", [&] { rel = CSS_Cid_RelSet{}; rel.pDBA = &dba; rel.pCIDName = "SHOP"; rel.hMemHeap = heap; return vec->pCssGetRelSet(conn, &rel); },
         "Get RelLink Entered DBAlias=ORA Cid=SHOP", "GET RelLink Exit"},
        {"GChk", [&] { chk = CSS_CheckRec{}; chk.pTbl = &tbl; chk.hChkHeap = heap; return vec->pCssGetChkData(conn, &chk); },
         "Get Check Entered DBAlias=ORA Cid=SHOP Tbl=ORDERS", "Get ExtCols Exit"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Member);
        std::string entry, exit;
        ASSERT_EQ(traced(k.Run, &entry, &exit), 0) << td->Edata.Token1;
        EXPECT_EQ(entry, k.Entry);
        EXPECT_EQ(exit, k.Exit);
    }
    // A check element that cannot be had: the read's failure title is 7.3's.
    VymFaultSet("MemHeapAllocEntryLong", 1);
    chk = CSS_CheckRec{};
    chk.pTbl = &tbl;
    chk.hChkHeap = heap;
    EXPECT_EQ(vec->pCssGetChkData(conn, &chk), KQT_FAILED);
    VymFaultClearAll();
    EXPECT_STREQ(td->Edata.Token1, "GetChkEle Cid=SHOP,Tbl=ORDERS");
    EXPECT_STREQ(VymLastSysErrTitle(), "Get ExtCols Failure");
    (void)g;
}

}  // namespace
