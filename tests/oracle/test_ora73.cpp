// Oracle 7.3: what its driver does otherwise than 9.2.0 (its own table part
// written by the storage read alone and its data definition part, every
// table updatable in place, dependency modes as powers of two, index sets
// of 16 key columns).
#include "cssdep.h"
#include "cssrel.h"
#include "orafix.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// The rows of CSSGETINDEX for one index of `cols` key columns.
std::vector<vymprocs::Row> IndexRows(const char* name, int64_t objId, const char* unq, int cols)
{
    std::vector<vymprocs::Row> rows;
    for (int pos = 1; pos <= cols; ++pos)
        rows.push_back({std::string("SHOP"), std::string(name), objId, std::string(unq), "C" + std::to_string(pos),
                        int64_t{pos}});
    return rows;
}

class Ora73Test : public OraHeapTest {
protected:
    int Release() override { return 8; }
    // GIdx of ORDERS over one scripted unique index and its storage row,
    // the data definition detail asked for; `fault`: the sink call refused.
    int16_t ReadOneIndex(const vymprocs::Row& storage, CSS_IdxRec* r, int fault = 0)
    {
        vymprocs::Script("ORA", Prc("CSSINDEX.VUDO0100_CSSGETINDEX"), {}, IndexRows("IX_ONO", 950, "U", 1));
        vymprocs::Script("ORA", Prc("CSSINDEX.VUDO0100_CSSGETUNQREL"), {}, {});
        vymprocs::Script("ORA", Prc("CSSINDEX.VUDO0100_CSSDDLINDEX"), {}, {storage});
        *r = CSS_IdxRec{};
        r->pTbl = &tbl;
        r->hIdxHeap = heap;
        r->ReqDDLData = 1;
        if (fault)
            VymFaultSet("MemSinkString", fault);
        const int16_t rc = vec->pCssGetIdxRec(conn, r);
        VymFaultClearAll();
        return rc;
    }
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
        CSS_IdxRec r{};
        const int16_t rc = ReadOneIndex(storage, &r, fault);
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
        const s_Ora7_IdxRec x = *OraIdx7Rec(r.pIdx->pIdxDDL);
        EXPECT_EQ(x.QInitExt, int64_t{6553600000});
        EXPECT_STREQ(x.pTSName, "IDXTS");
        EXPECT_EQ(r.pIdx->UniqueFlag, 1);
    }
    (void)g;
}

// 7.3's own index records: the read fills s_Ora7_IdxRec (no cluster name
// or type), the internalising copies it into s_Ora7_Idx with type 'N',
// keeps the cached cluster name and writes nothing past the part.
TEST_F(Ora73Test, TheIndexRecordsAreSevenThreesOwn)
{
    CSS_TblRec g = ExtRequest("ORDERS", {"ONO", "CUST", "PLACED", "BODY"});
    const vymprocs::Row storage = {int64_t{10}, int64_t{2}, int64_t{255}, int64_t{2147483647}, int64_t{3},
                                   int64_t{1},  int64_t{99}, int64_t{5},  int64_t{4},          int64_t{2},
                                   int64_t{65536}, std::string("IDXTS")};
    CSS_IdxRec r{};
    ASSERT_EQ(ReadOneIndex(storage, &r), 0) << td->Edata.Token1;
    ASSERT_TRUE(r.pIdx && r.pIdx->pIdxDDL);
    CSS_IdxDDL* d = r.pIdx->pIdxDDL;
    const s_Ora7_IdxRec* w = OraIdx7Rec(d);
    EXPECT_EQ(w->PctFree, 10);
    EXPECT_EQ(w->InitExt, 2147483647);
    EXPECT_EQ(w->TsBlkSize, 65536);
    EXPECT_EQ(w->QInitExt, int64_t{2147483647} * 65536);
    EXPECT_EQ(w->QNextExt, int64_t{3} * 65536);
    EXPECT_EQ(w->MaxExt, 99);
    EXPECT_EQ(w->PctIncr, 5);
    EXPECT_EQ(w->FreeList, 4);
    EXPECT_EQ(w->FreeLGrp, 2);
    EXPECT_STREQ(w->pTSName, "IDXTS");
    EXPECT_EQ(w->pClsName, nullptr);
    EXPECT_EQ(w->Type, '\0');
    // nothing of a later layout past the record
    for (size_t i = sizeof(s_Ora7_IdxRec); i < sizeof d->DBMS.Area; ++i)
        ASSERT_EQ(d->DBMS.Area[i], 0) << "byte " << i;

    std::vector<char> blk(CssIdxBytes(1));
    auto* x = reinterpret_cast<s_CSSIntIdx*>(blk.data());
    x->pTbl = &tbl;
    x->pIndexName = "IX_ONO";
    std::memset(x->DBMS.Area, 0x5A, sizeof x->DBMS.Area);
    OraIdx7(x)->pClsName = "CL_KEPT";
    d->pIdxBld = r.pIdx;
    ASSERT_EQ(vec->pCssIntIDXProc(x, d, 0), 0) << td->Edata.Token1;
    const s_Ora7_Idx* c = OraIdx7(x);
    EXPECT_EQ(c->Type, 'N');
    EXPECT_EQ(c->QInitExt, int64_t{2147483647} * 65536);
    EXPECT_EQ(c->InitExt, 2147483647);
    EXPECT_EQ(c->TsBlkSize, 65536);
    EXPECT_EQ(c->FreeLGrp, 2);
    EXPECT_STREQ(c->pTSName, "IDXTS");
    EXPECT_STREQ(c->pClsName, "CL_KEPT");
    for (size_t i = sizeof(s_Ora7_Idx); i < sizeof x->DBMS.Area; ++i)
        ASSERT_EQ(x->DBMS.Area[i], 0x5A) << "byte " << i;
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
    s_Ora7_IdxRec* w = OraIdx7Rec(&d);
    w->QInitExt = int64_t{6553600000};
    w->PctFree = 10;
    w->FreeLGrp = 3;
    w->pTSName = "IDXTS";
    w->Type = 'I';
    ASSERT_EQ(vec->pCssIntIDXProc(x, &d, 0), 0) << td->Edata.Token1;
    EXPECT_EQ(OraIdx7(x)->Type, 'N');
    // Each part over bytes of 0x5A: what lies past it stays so.
    s_CSSDDL_Index obj{};
    std::memset(obj.DbmsData.Area, 0x5A, sizeof obj.DbmsData.Area);
    ASSERT_EQ(vec->pCssDdlIDXProc(x, &obj, 0), 0) << td->Edata.Token1;
    const auto* oi = CssDdlOraPart<s_Oracle7_Idx>(&obj);
    EXPECT_EQ(oi->InitExt, int64_t{6553600000});
    EXPECT_EQ(oi->PctFree, 10);
    EXPECT_EQ(oi->FreeLGrp, 3);
    EXPECT_STREQ(oi->pTSName, "IDXTS");
    EXPECT_EQ(oi->Type, 'N');
    EXPECT_TRUE(OraUntouchedFrom(obj.DbmsData.Area, sizeof(s_Oracle7_Idx), sizeof obj.DbmsData.Area));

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
            EXPECT_TRUE(OraUntouchedFrom(u.DbmsData.Area, 0, sizeof u.DbmsData.Area));
            continue;
        }
        EXPECT_EQ(ou->InitExt, int64_t{6553600000});
        EXPECT_STREQ(ou->pTSName, "IDXTS");
        EXPECT_TRUE(OraUntouchedFrom(u.DbmsData.Area, sizeof(s_Oracle7_Unq), sizeof u.DbmsData.Area));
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
        EXPECT_TRUE(OraUntouchedFrom(k.DbmsData.Area, own, sizeof k.DbmsData.Area));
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
        EXPECT_TRUE(OraUntouchedFrom(rel.DbmsData.Area, 1, sizeof rel.DbmsData.Area));
    }

    s_CSSInt_Chk chk{};
    chk.Validated = 1;
    chk.Defer = 'D';
    s_CSSDDL_Check ck{};
    std::memset(ck.DbmsData.Area, 0x5A, sizeof ck.DbmsData.Area);
    ASSERT_EQ(vec->pCssDdlCHKProc(&chk, &ck, 0), 0);
    EXPECT_TRUE(OraUntouchedFrom(ck.DbmsData.Area, 0, sizeof ck.DbmsData.Area));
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

namespace {

// Through catalog services on a 7.3 mirror: CUSTOMER with its key's index,
// a unique constraint's index and a plain index (kCustomerIndexesSql).
class Ora73CssTest : public OraTest {
protected:
    int Release() override { return 8; }
    std::string FixtureSql() override { return kCustomerIndexesSql; }
    // The data definition object of SHOP.CUSTOMER; its heap and request are
    // freed by Free.
    s_CSSDDL_Definitions* Build(int16_t* rc)
    {
        auto* d = static_cast<s_CSSDDL_Definitions*>(std::calloc(1, CssDdlDefBytes(1)));
        d->TblCount = 1;
        d->hExcHeap = 1;
        d->Index = d->Pkd = d->Unq = 1;
        d->TblSet[0].pDBAlias = "ORA";
        d->TblSet[0].pCID = "SHOP";
        d->TblSet[0].pName = "CUSTOMER";
        *rc = css->pCSSGetDDLObject(d);
        return d;
    }
    void Free(s_CSSDDL_Definitions* d)
    {
        if (d->hDefHeap)
            mem->MemHeapClose(d->hDefHeap);
        std::free(d);
    }
    std::vector<std::string> Listed()
    {
        RDB_TblDef def{};
        EXPECT_EQ(css->pCSSGetTblHandle("ORA", "SHOP", "CUSTOMER", &def), 0) << td->Edata.Token1;
        s_CSSIndexList* list = nullptr;
        KQT_HRTN h = 0;
        EXPECT_EQ(css->pCSSTblIndexes(&def, ' ', &list, &h), 0) << td->Edata.Token1;
        std::vector<std::string> out;
        for (const s_CSSIndexList* e = list; e; e = e->pNext)
            out.push_back(e->pIndexName);
        std::sort(out.begin(), out.end());
        if (h)
            rdb->RDBFreeMem(h);
        return out;
    }
    // The alias dropped with everything cached under it, and made again.
    void DropAlias()
    {
        ASSERT_EQ(css->pCSSRemoveDBAlias("ORA"), 0) << td->Edata.Token1;
        ASSERT_EQ(css->pCSSInitAllDBAlias(), 0) << td->Edata.Token1;
    }
};

// One storage row of CSSDDLINDEX as 7.3 answers it.
struct Stg7 {
    int64_t PctFree, InitTran, MaxTran, InitExt, NextExt, MinExt, MaxExt, PctIncr, Lists, Groups, BlkSize;
    const char* TSName;
    vymprocs::Row Row() const
    {
        return {PctFree, InitTran, MaxTran, InitExt, NextExt, MinExt, MaxExt, PctIncr, Lists, Groups, BlkSize,
                std::string(TSName)};
    }
};

// The storage of every index, key and unique key of the data definition:
// extents in bytes as 64-bit products of the blocks and the block size
// (beyond 2^32 and at the edge of 32-bit blocks), type 'N', the table space
// named; the cache dropped between the cases.
TEST_F(Ora73CssTest, IndexStorageReachesTheDataDefinitionAsSixtyFourBitBytes)
{
    const Stg7 cases[] = {
        {10, 2, 255, 5, 5, 1, 121, 50, 1, 1, 2048, "IDX_SMALL"},
        {0, 1, 1, 100000, 70000, 1, 2147483645, 0, 4, 2, 65536, "IDX_BIG"},
        {99, 255, 255, 2147483647, 2147483647, 2147483647, 2147483647, 100, 99, 99, 32768, "IDX_EDGE"},
    };
    for (const Stg7& k : cases) {
        SCOPED_TRACE(k.TSName);
        vymprocs::Reset();
        vymprocs::Script("ORA", Prc("CSSINDEX.VUDO0100_CSSDDLINDEX"), {}, {k.Row()});
        int16_t rc = 0;
        s_CSSDDL_Definitions* d = Build(&rc);
        ASSERT_EQ(rc, 0) << td->Edata.ExtCode << " " << td->Edata.Token1;
        EXPECT_EQ(d->TblSet[0].TableRC, 0) << td->Edata.ExtCode << " " << td->Edata.Token1;
        const int64_t init = k.InitExt * k.BlkSize, next = k.NextExt * k.BlkSize;
        int n = 0;
        for (s_CSSDDL_Index* x = d->p1stIdx; x; x = x->pNext, ++n) {
            SCOPED_TRACE(x->pName);
            EXPECT_EQ(x->DBMSType, DBMS_ORACLE);
            const auto* o = CssDdlOraPart<s_Oracle7_Idx>(x);
            EXPECT_EQ(o->PctFree, k.PctFree);
            EXPECT_EQ(o->InitTran, k.InitTran);
            EXPECT_EQ(o->MaxTran, k.MaxTran);
            EXPECT_EQ(o->InitExt, init);
            EXPECT_EQ(o->NextExt, next);
            EXPECT_EQ(o->MinExt, k.MinExt);
            EXPECT_EQ(o->MaxExt, k.MaxExt);
            EXPECT_EQ(o->PctIncr, k.PctIncr);
            EXPECT_EQ(o->FreeList, k.Lists);
            EXPECT_EQ(o->FreeLGrp, k.Groups);
            EXPECT_STREQ(o->pTSName, k.TSName);
            EXPECT_EQ(o->pClsName, nullptr);
            EXPECT_EQ(o->Type, 'N');
        }
        EXPECT_GT(n, 0);
        const auto keyStorage = [&](const s_Oracle7_Key* o) {
            EXPECT_EQ(o->InitExt, init);
            EXPECT_EQ(o->NextExt, next);
            EXPECT_EQ(o->PctFree, k.PctFree);
            EXPECT_EQ(o->MaxExt, k.MaxExt);
            EXPECT_EQ(o->FreeLGrp, k.Groups);
            EXPECT_STREQ(o->pTSName, k.TSName);
        };
        ASSERT_NE(d->p1stPkd, nullptr);
        ASSERT_NE(d->p1stUnq, nullptr);
        for (s_CSSDDL_PriKey* p = d->p1stPkd; p; p = p->pNext) {
            EXPECT_EQ(p->Enabled, 'Y');
            keyStorage(CssDdlOraPart<s_Oracle7_Pkd>(p));
        }
        for (s_CSSDDL_UnqKey* u = d->p1stUnq; u; u = u->pNext)
            keyStorage(CssDdlOraPart<s_Oracle7_Unq>(u));
        Free(d);
        ASSERT_EQ(css->pCSSCacheReFresh(), 0) << td->Edata.Token1;
    }
}

// A sink refused at each step of the build in turn (the index's table
// space name among them): an index is never cached or built with no table
// space name (the read fails with 7058 and the table's build with it),
// nothing half made stays cached, and the next build reads them whole.
TEST_F(Ora73CssTest, ARefusedSinkAnywhereInTheBuildNeverLeavesAnIndexWithoutItsTableSpace)
{
    vymprocs::Reset();
    vymprocs::Script("ORA", Prc("CSSINDEX.VUDO0100_CSSDDLINDEX"), {},
                     {Stg7{10, 2, 255, 5, 5, 1, 121, 50, 1, 1, 2048, "IDX_TS"}.Row()});
    int refused = 0;
    // the first build unfaulted: it opens the alias's connection
    for (int nth = 0; nth <= 40; ++nth) {
        SCOPED_TRACE(nth);
        VymFaultSet("MemSinkString", nth);
        int16_t rc = 0;
        s_CSSDDL_Definitions* d = Build(&rc);
        VymFaultClearAll();
        refused += rc != 0 && std::string(td->Edata.Token1).find("rc=7058") != std::string::npos;
        for (s_CSSDDL_Index* x = rc ? nullptr : d->p1stIdx; x; x = x->pNext)
            EXPECT_STREQ(CssDdlOraPart<s_Oracle7_Idx>(x)->pTSName, "IDX_TS") << x->pName;
        Free(d);
        ASSERT_EQ(css->pCSSCacheReFresh(), 0) << td->Edata.Token1;
    }
    EXPECT_GT(refused, 0);
    int16_t rc = 0;
    s_CSSDDL_Definitions* d = Build(&rc);
    ASSERT_EQ(rc, 0) << td->Edata.ExtCode << " " << td->Edata.Token1;
    ASSERT_NE(d->p1stIdx, nullptr);
    EXPECT_STREQ(CssDdlOraPart<s_Oracle7_Idx>(d->p1stIdx)->pTSName, "IDX_TS");
    Free(d);
}

// 7.3's cached indexes dropped in every order the vector offers (the
// alias, the whole cache) after each way of caching them (listed only,
// listed then built with their data definition parts, built only, the key
// read before): nothing is read after it is freed and nothing stays
// (AddressSanitizer), and the next read finds them again.
TEST_F(Ora73CssTest, CachedIndexesGoInEveryDropOrder)
{
    const std::vector<std::string> want{"IX_NAME_DESC", "PK_CUSTOMER", "UQ_NAME"};
    const std::function<void()> loads[] = {
        [&] { EXPECT_EQ(Listed(), want); },
        [&] {
            EXPECT_EQ(Listed(), want);
            int16_t rc = 0;
            Free(Build(&rc));
            EXPECT_EQ(rc, 0) << td->Edata.Token1;
        },
        [&] {
            int16_t rc = 0;
            Free(Build(&rc));
            EXPECT_EQ(rc, 0) << td->Edata.Token1;
            EXPECT_EQ(Listed(), want);
        },
        [&] {
            RDB_TblDef def{};
            ASSERT_EQ(css->pCSSGetTblHandle("ORA", "SHOP", "CUSTOMER", &def), 0);
            s_CSSPK pk{};
            ASSERT_EQ(css->pCSSTblPK(&def, &pk, 0), 0) << td->Edata.Token1;
            int16_t rc = 0;
            Free(Build(&rc));
            EXPECT_EQ(rc, 0) << td->Edata.Token1;
        },
    };
    const std::function<void()> drops[] = {
        [&] { DropAlias(); },
        [&] { ASSERT_EQ(css->pCSSCacheReFresh(), 0) << td->Edata.Token1; },
        [&] {
            // the key's notice first (the key goes, its index stays), then the alias
            EXPECT_EQ(css->pCSSPKDefNotify('D', "ORA", "SHOP", "CUSTOMER"), 0) << td->Edata.Token1;
            DropAlias();
        },
    };
    int i = 0;
    for (const auto& load : loads)
        for (const auto& drop : drops) {
            SCOPED_TRACE(i++);
            load();
            drop();
            EXPECT_EQ(Listed(), want);
        }
}

}  // namespace
