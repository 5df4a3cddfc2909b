// test_db2tbl - the DB2 UDB driver's embedded SQL frame and its table
// operations over a mirror served by the DB2 runtime stand-in: the package
// set around every request, the error paths, one table or view, the list.
#include "cssdbint.h"
#include "cssobj.h"
#include "cssspc.h"
#include "db2drv.h"
#include "db2prog.h"
#include "envcgref.h"
#include "vymhost.h"
#include "vymtest.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Reads one table and one view from the mirror. The table has its row count and three definite
// change flags; for the view the flags are zero with an availability of unknown, so a caller must
// look at the availability before taking a zero as a no.
TEST_F(Db2Tbl, TableAndViewFromTheCatalog)
{
    CSS_TblRec t;
    ASSERT_EQ(GetTable("Orders", &t), 0) << Edata().Token1;
    EXPECT_EQ(obj.Type, 'T');
    EXPECT_STREQ(t.TName, "Orders");
    EXPECT_STREQ(t.CName, "ABC");
    EXPECT_EQ(t.Status, 'V');
    EXPECT_TRUE(t.Updatable && t.Insertable && t.Deletable);
    EXPECT_EQ(t.RowCountAvail, CSS_AVAIL_YES);
    EXPECT_EQ(t.BaseTblAvail, CSS_AVAIL_NO);
    EXPECT_EQ(t.TblAux.DBMSType, 'C');
    EXPECT_EQ(t.TblAux.DBMSRel, 29);
    EXPECT_EQ(Db2Aux(&t.TblAux)->PMapId, -1);   // NULL leaves the preset
    EXPECT_EQ(obj.DBMSIntID, 0);

    ASSERT_EQ(GetTable("BigOrders", &t), 0) << Edata().Token1;
    EXPECT_EQ(obj.Type, 'V');
    EXPECT_EQ(t.Status, 'V');
    EXPECT_FALSE(t.Updatable || t.Insertable || t.Deletable);
    EXPECT_EQ(t.UpdatableAvail, CSS_AVAIL_UNKNOWN);
    EXPECT_EQ(t.RowCountAvail, CSS_AVAIL_NO);
}

// The qualifier is sent as exactly eight characters: VYMCOLLXYZ loses its last two, ABC gains five
// blanks and an empty one becomes all blanks. The closing set to NULLID follows whatever name went
// first.
TEST_F(Db2Tbl, PackageSetBeforeAndNullidAfterEveryRequest)
{
    struct Case {
        const char* qual;
        const char* sent;
    } cases[] = {{"VYMCOLLXYZ", "VYMCOLLX"}, {"ABC", "ABC     "}, {"", "        "}};
    for (const Case& k : cases) {
        vymdb2rt::Reset();
        conn->pDBAliasStoredProcQual = k.qual;
        CSS_TblRec t;
        GetTable("Orders", &t);
        EXPECT_EQ(PackageSets(), (std::vector<std::string>{k.sent, "NULLID  "})) << k.qual;
        EXPECT_EQ(env->EnvGetTLS()->VymDBMSActv, 0);
    }
}

// The thread's DB2 call markings as every runtime call of a request sees them.
struct Marks {
    void* Conn;
    uint8_t Actv, Func, Type, Indx;
    bool operator==(const Marks&) const = default;
};
std::vector<Marks> g_marks;
// The callback takes no arguments, so the environment reaches it here; it must be set before the
// watch is put on.
ENV_PubFunc* g_env;
// Runs at each runtime call and copies the thread's marks at that moment, since after the request
// the active one is already cleared.
void NoteMarks()
{
    const ENV_ThrdDesc* td = g_env->EnvGetTLS();
    g_marks.push_back({td->VymDBMSConn, td->VymDBMSActv, td->VymDBMSFunc, td->VymDBMSType, td->VymDBMSIndx});
}

// During a call the thread is marked as in a DB2 call of catalog services on
// the catalog connection; after it only the active mark is cleared.
TEST_F(Db2Tbl, TheThreadIsMarkedDuringACallAndClearedAfter)
{
    // NoSuchTable takes the failing path and must leave the same marks; its select still runs
    // between the two package sets, hence at least three calls.
    for (const char* table : {"Orders", "NoSuchTable"}) {
        vymdb2rt::Reset();
        g_marks.clear();
        g_env = env;
        vymdb2rt::WatchCalls(NoteMarks);
        CSS_TblRec t;
        GetTable(table, &t);
        vymdb2rt::WatchCalls(nullptr);
        // The package sets around the request included.
        ASSERT_GE(g_marks.size(), 3u) << table;
        const Marks during{conn, KQT_COMP_CSS, 20, 2, 0};
        for (size_t i = 0; i < g_marks.size(); ++i)
            EXPECT_EQ(g_marks[i], during) << table << " call " << i;
        const ENV_ThrdDesc* td = env->EnvGetTLS();
        EXPECT_EQ((Marks{td->VymDBMSConn, td->VymDBMSActv, td->VymDBMSFunc, td->VymDBMSType, td->VymDBMSIndx}),
                  (Marks{conn, 0, 20, 2, 0}))
            << table;
    }
}

// A request number without statements is no error: it answers 0 and logs just the two package
// sets. The zeroed 16 bytes serve as record because no group reads or fills it.
TEST_F(Db2Tbl, RequestsWithoutAGroupRunOnlyThePackageSets)
{
    for (int16_t rq : {5, 13, 14, 19, 37, -1}) {
        vymdb2rt::Reset();
        uint8_t rec[16] = {};
        EXPECT_EQ(Db2ESql(conn, rec, rq), 0) << rq;
        EXPECT_EQ(vymdb2rt::Log().size(), 2u) << rq;
        EXPECT_EQ(PackageSets(), (std::vector<std::string>{"VYMCOLL ", "NULLID  "}));
    }
}

// The first package set fails, so the select must not run under the wrong package set, yet the
// closing set is still sent. The error goes to three places: the return code, the error data and
// the thread's error block.
TEST_F(Db2Tbl, FailingPackageSetRunsNoGroupStatement)
{
    vymdb2rt::InjectFault({"RU0R2530", 0, SQLRT_SET_PACKAGE, 1, -805, "51002"});
    CSS_TblRec t;
    EXPECT_EQ(GetTable("Orders", &t), DB2_DBMS_ERROR);
    EXPECT_STREQ(Edata().Token1, "SQL Error=-805");
    EXPECT_EQ(Statements(1), 0);
    EXPECT_EQ(PackageSets().back(), "NULLID  ");
    auto* rtb = static_cast<RDB_ThrdBlk*>(env->EnvGetTLS()->pRdbTb);
    ASSERT_NE(rtb, nullptr);
    EXPECT_EQ(rtb->dberr.ErrPresent, 1);
    EXPECT_STREQ(rtb->dberr.FuncName, "CSSDB22V0720ESql");
    EXPECT_EQ(rtb->db.DB2CS.NumErrs, 2);
    EXPECT_EQ(rtb->db.DB2CS.SQLCASqlcode, -805);
    EXPECT_STREQ(rtb->db.DB2CS.SQLState[1], "51002");
}

// Section 1 answering a scripted row for ABC.T: type, colcount, fid, tid,
// card, bname, bschema, keycolumns, keyobid, t1, pmapid, t2, t3, pctfree,
// keyunique.
vymprocs::Row ObjRow(const std::string& type, vymdb2rt::Value bname, vymdb2rt::Value bschema, const std::string& status)
{
    using V = vymdb2rt::Value;
    // The values stand in the order of the section's output list. An empty V is NULL, here for
    // keycolumns, keyobid and pmapid; fid 2 and tid 5 are fixed, as the check of the object number
    // relies on them.
    return {V{type}, V{int64_t{3}}, V{int64_t{2}}, V{int64_t{5}}, V{int64_t{40}}, bname, bschema, V{},
            V{},     V{status},     V{},           V{std::string("N")}, V{std::string("N")}, V{int64_t{10}}, V{int64_t{0}}};
}

// Status and change flags follow from type, creator and name. A view in status X is 'I' and its
// flags unknown; the other tables and views give 'V', while an alias keeps the catalog's 'N'. Of
// the system objects listed, only the SYSSTAT view and SYSIBM.SYSTABLES can be updated, and none
// takes inserts or deletes; the ordinary table allows all three.
TEST_F(Db2Tbl, KindsOfObjectAsTheCatalogGivesThem)
{
    using V = vymdb2rt::Value;
    struct Case {
        const char* cid;
        const char* name;
        vymprocs::Row row;
        char type, status;
        int upd, ins, del, avail;
    } cases[] = {
        {"ABC", "AL", ObjRow("A", V{std::string("BASE")}, V{std::string("OWNER")}, "N"), 'A', 'N', 0, 0, 0, 0},
        {"ABC", "V1", ObjRow("V", V{}, V{}, "X"), 'V', 'I', 0, 0, 0, CSS_AVAIL_UNKNOWN},
        {"SYSSTAT", "V2", ObjRow("V", V{}, V{}, "N"), 'V', 'V', 1, 0, 0, CSS_AVAIL_YES},
        {"SYSCAT", "V3", ObjRow("V", V{}, V{}, "N"), 'V', 'V', 0, 0, 0, CSS_AVAIL_YES},
        {"SYSIBM", "SYSTABLES", ObjRow("T", V{}, V{}, "N"), 'T', 'V', 1, 0, 0, CSS_AVAIL_YES},
        {"SYSIBM", "SYSVIEWS", ObjRow("T", V{}, V{}, "N"), 'T', 'V', 0, 0, 0, CSS_AVAIL_YES},
        {"ABC", "T", ObjRow("T", V{}, V{}, "N"), 'T', 'V', 1, 1, 1, CSS_AVAIL_YES},
    };
    for (Case& k : cases) {
        // The scripted row answers a call whose inputs match, name first and creator second, so
        // cid must change with the case.
        vymdb2rt::Script("RU0R2530", 1, {k.name, k.cid}, {k.row});
        cid.pCIDName = k.cid;
        CSS_TblRec t;
        ASSERT_EQ(GetTable(k.name, &t), 0) << k.cid << "." << k.name << " " << Edata().Token1;
        EXPECT_EQ(obj.Type, k.type) << k.name;
        EXPECT_EQ(t.Status, k.status) << k.name;
        EXPECT_EQ(int{t.Updatable}, k.upd) << k.name;
        EXPECT_EQ(int{t.Insertable}, k.ins) << k.name;
        EXPECT_EQ(int{t.Deletable}, k.del) << k.name;
        EXPECT_EQ(int{t.UpdatableAvail}, k.avail) << k.name;
        // The file id fills the upper 16 bits and the table id the lower: 2 * 65536 + 5 is 131077.
        EXPECT_EQ(t.DBMSIntID, 2 * 65536 + 5) << k.name;
        if (k.type == 'A') {
            EXPECT_STREQ(t.TName, "BASE");
            EXPECT_STREQ(t.CName, "OWNER");
        }
    }
}

// A name of 70 characters does not fit, and the read fails rather than give a shortened alias
// target: the token names the field, the field stays empty and the closing package set still runs.
TEST_F(Db2Tbl, OutputTooLongForItsFieldFailsTheRead)
{
    using V = vymdb2rt::Value;
    vymdb2rt::Script("RU0R2530", 1, {"AL", "ABC"}, {ObjRow("A", V{std::string(70, 'B')}, V{std::string("OWNER")}, "N")});
    CSS_TblRec t;
    EXPECT_EQ(GetTable("AL", &t), -1);
    EXPECT_EQ(Edata().ExtCode, DB2_NO_STORAGE);
    EXPECT_STREQ(Edata().Token1, "TName");
    EXPECT_EQ(t.TName[0], '\0');
    EXPECT_EQ(PackageSets().back(), "NULLID  ");
}

// A failing get-table reports the release's title; a successful service
// and table list trace the release's exit text.
TEST_F(Db2Tbl, FailureTitlesAndExitTextsByRelease)
{
    using V = vymdb2rt::Value;
    struct Case {
        uint8_t ver;
        const char *title, *service, *list;
    } cases[] = {
        {DBMSDLLVER_DB2UDB_0720, "BaseTable Failure", "Success", "Success"},
        {DBMSDLLVER_DB2UDB_0710, "BaseTable Failure", "Success", "Success"},
        {DBMSDLLVER_DB2UDB_0610, "Get BaseTable Failure", "Exit Success", "Exit"},
    };
    ENV_ThrdDesc* td = env->EnvGetTLS();
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.ver});
        // Holds for the rest of the loop body, so the read, the service and the list of this case
        // all go through the same release.
        const Db2BoundRelease bound(c.ver);
        const std::string prefix = Db2ReleaseOf(c.ver)->Prefix;
        vymdb2rt::Reset();
        // The same first section in every package: a name cut by the runtime.
        for (const char* pkg : {"RU0R2530", Db2ReleaseOf(c.ver)->Package})
            vymdb2rt::Script(pkg, 1, {"AL", "ABC"},
                             {ObjRow("A", V{std::string(70, 'B')}, V{std::string("OWNER")}, "N")});
        // Cleared here and again after the failure, so that each release starts with no error
        // active and its failure adds exactly one report.
        td->Flags &= ~KQT_TDF_ERRACTIVE;
        const int reports = VymSysErrCount();
        CSS_TblRec t;
        EXPECT_EQ(GetTable("AL", &t), -1);
        EXPECT_EQ(VymSysErrCount(), reports + 1);
        EXPECT_STREQ(VymLastSysErrTitle(), c.title);
        td->Flags &= ~KQT_TDF_ERRACTIVE;

        VymTrcClear();
        VymSetTraceMask(KQT_COMP_CSS, 0x3);   // entry and exit
        VymTrcCapture(1);
        s_CSS_SrvRec srv{};
        srv.SrvId = 1;   // not a service of DB2: nothing read
        EXPECT_EQ(Db2ESrv(conn, &srv), 0);
        CSS_TLCtlRec l;
        const int16_t listed = List("ABC", "%", 2, &l);
        VymTrcCapture(0);
        VymSetTraceMask(KQT_COMP_CSS, 0);
        std::string service, list;
        for (int i = 0; i < VymTrcCount(); ++i) {
            VymTrcRec r{};
            VymTrcGet(i, &r);
            // STDX marks the exit records; the prefix of the release plus ESrv or TLst picks the
            // two that count.
            if (std::string(r.Kind) == "STDX" && r.Func == prefix + "ESrv")
                service = r.Text;
            if (std::string(r.Kind) == "STDX" && r.Func == prefix + "TLst")
                list = r.Text;
        }
        EXPECT_EQ(service, c.service);
        if (listed == 0)
            EXPECT_EQ(list, c.list);
    }
}

// 466 is positive and its state is of class 01, a warning in SQL, but the read fails just as for a
// negative code.
TEST_F(Db2Tbl, WarningSqlcodeIsAnError)
{
    vymdb2rt::InjectFault({"RU0R2530", 1, SQLRT_SELECT_INTO, 1, 466, "0100C"});
    CSS_TblRec t;
    EXPECT_EQ(GetTable("Orders", &t), DB2_DBMS_ERROR);
    EXPECT_STREQ(Edata().Token1, "SQL Error=466");
}

// A select without a row becomes DB2_NOT_FOUND with creator and name in the token, not a database
// error as for a view's text.
TEST_F(Db2Tbl, MissingObjectAnswers7071)
{
    CSS_TblRec t;
    EXPECT_EQ(GetTable("Nope", &t), DB2_NOT_FOUND);
    EXPECT_STREQ(Edata().Token1, "Cid=ABC,Tbl=Nope");
    EXPECT_EQ(Edata().RetCode, DB2_NOT_FOUND);
}

TEST_F(Db2Tbl, TableListInFetchOrderWithPaddedCreator)
{
    CSS_TLCtlRec l;
    ASSERT_EQ(List("ABC", "%", 2, &l), 0) << Edata().Token1;
    std::vector<std::string> got;
    for (s_CSSTblList* e = l.pTblList; e; e = e->pNext)
        got.push_back(std::string(e->TblCreator) + "." + e->TblName + ":" + e->TblType);
    EXPECT_EQ(l.NumRecs, static_cast<int32_t>(got.size()));
    // The creator sent padded as the catalog keeps it, listed without the padding.
    EXPECT_EQ(got, (std::vector<std::string>{"ABC.BigOrders:V", "ABC.Lines:T", "ABC.Orders:T"}));
    bool padded = false;
    // Section 21 is 19 plus SelMode 2; its logged inputs show the creator as it was sent.
    for (const vymdb2rt::LogEntry& e : vymdb2rt::Log())
        padded |= e.section == 21 && e.inputs.find("ABC     ") != std::string::npos;
    EXPECT_TRUE(padded);

    EXPECT_EQ(List("XYZ", "%", 2, &l), DB2_NOT_FOUND);
    EXPECT_EQ(l.NumRecs, 0);
    // The token shows the creator after padding to eight, unlike the single read, which gives it
    // as passed.
    EXPECT_STREQ(Edata().Token1, "Cid=XYZ     ,Tbl=%");
}

TEST_F(Db2Tbl, FailingFetchAnswers7500AndSelModeIsChecked)
{
    vymdb2rt::InjectFault({"RU0R2530", 19, SQLRT_FETCH, 1, -204, "42704"});
    CSS_TLCtlRec l;
    EXPECT_EQ(List("ABC", "Orders", 0, &l), DB2_DBMS_ERROR);
    EXPECT_STREQ(Edata().Token1, "SQL Error=-204");
    EXPECT_EQ(PackageSets().back(), "NULLID  ");

    vymdb2rt::Reset();
    // The mode is checked before the frame starts, so not even the package sets are logged.
    EXPECT_EQ(List("ABC", "Orders", 4, &l), CSSERR_INFO_UNAVAIL);
    EXPECT_TRUE(vymdb2rt::Log().empty());
}

}  // namespace

namespace {

TEST_F(Db2Tbl, TableSpacesAndSignature)
{
    CSS_SLCtlRec l{};
    l.hListHeap = heap;
    ASSERT_EQ(Db2SLst(conn, &l), 0) << Edata().Token1;
    ASSERT_EQ(l.NumRecs, 1);
    EXPECT_STREQ(l.pSpcList->Name, "USERSPACE1");
    EXPECT_EQ(l.pSpcList->Implicit, 'N');
    EXPECT_EQ(l.pSpcList->pNext, nullptr);

    CSS_TspRec r{};
    std::snprintf(r.Name, sizeof r.Name, "USERSPACE1");
    ASSERT_EQ(Db2GSpc(conn, &r), 0) << Edata().Token1;
    EXPECT_GT(r.TspIntID, 0);
    EXPECT_EQ(r.Type, 'D');
    EXPECT_EQ(r.Implicit, 'N');
    EXPECT_EQ(r.DefSeg, 'N');

    CSS_TspRec none{};
    std::snprintf(none.Name, sizeof none.Name, "NOSPACE");
    // A space that is not found leaves the record as it was: Implicit stays '\0' instead of the
    // 'N' that the row found above brings.
    EXPECT_EQ(Db2GSpc(conn, &none), DB2_NOT_FOUND);
    EXPECT_EQ(none.TspIntID, 0);
    EXPECT_EQ(none.Implicit, '\0');

    s_CSS_DBSigRec sig{};
    ASSERT_EQ(Db2GSig(conn, &sig), 0) << Edata().Token1;
    EXPECT_STREQ(sig.DBSignature, "VYMDB2 07.02.0000");
}

// Thirty characters are accepted, but the first thirty of forty are not, although they look the
// same: the driver has to go by the runtime's sign of truncation, not by the length received.
TEST_F(Db2Tbl, SignatureCutOrOverlongFailsAndListSkipsLongSpaces)
{
    using V = vymdb2rt::Value;
    vymdb2rt::Script("RU0R2530", 47, {}, {{V{std::string(30, 'S')}}});
    s_CSS_DBSigRec sig{};
    ASSERT_EQ(Db2GSig(conn, &sig), 0);
    EXPECT_EQ(std::string(sig.DBSignature), std::string(30, 'S'));
    vymdb2rt::Reset();
    vymdb2rt::Script("RU0R2530", 47, {}, {{V{std::string(40, 'S')}}});   // the runtime cuts it at 30
    s_CSS_DBSigRec cut{};
    EXPECT_EQ(Db2GSig(conn, &cut), -1);
    EXPECT_STREQ(Edata().Token1, "DBSignature");
    EXPECT_EQ(cut.DBSignature[0], '\0');

    vymdb2rt::Reset();
    // The 19-character name is too long for the list and is passed over without failing it;
    // NumRecs counts the two entries kept, not the three rows.
    vymdb2rt::Script("RU0R2530", 41, {}, {{V{std::string("SPACE1")}, V{std::string("D")}},
                                          {V{std::string(19, 'L')}, V{std::string("D")}},
                                          {V{std::string("SPACE2")}, V{std::string("L")}}});
    CSS_SLCtlRec l{};
    l.hListHeap = heap;
    ASSERT_EQ(Db2SLst(conn, &l), 0);
    ASSERT_EQ(l.NumRecs, 2);
    EXPECT_STREQ(l.pSpcList->Name, "SPACE1");
    EXPECT_STREQ(l.pSpcList->pNext->Name, "SPACE2");
    EXPECT_EQ(l.pSpcList->pNext->Type, 'L');
}

}  // namespace

namespace {

TEST_F(Db2Tbl, ViewTextIsACopyWithItsTerminator)
{
    s_CSS_IntTbl t{};
    t.pCID = &cid;
    t.pTblName = "BigOrders";
    s_CSS_ViewRec v{};
    v.pTbl = &t;
    ASSERT_EQ(Db2VTxt(conn, &v), 0) << Edata().Token1;
    ASSERT_NE(v.pViewText, nullptr);
    const std::string text(v.pViewText);
    // The length counts the terminator, so text of n characters gives n + 1; the same number goes
    // to MemFree, as the caller frees the copy.
    EXPECT_EQ(v.LenViewText, static_cast<int32_t>(text.size() + 1));
    EXPECT_NE(text.find("\"Id\" > 10"), std::string::npos) << text;
    mem->MemFree(v.pViewText, static_cast<uint32_t>(v.LenViewText), 0);

    // A view the catalog does not have: SQLCODE 100 is an error here.
    t.pTblName = "Orders";
    s_CSS_ViewRec none{};
    none.pTbl = &t;
    EXPECT_EQ(Db2VTxt(conn, &none), DB2_DBMS_ERROR);
    EXPECT_STREQ(Edata().Token1, "SQL Error=100");
    EXPECT_EQ(none.pViewText, nullptr);
}

}  // namespace

namespace {

// Adds the extended read, which finds its table through a chain of record, object and table. The
// two lower links are members of the fixture, because the record only points at them and they must
// last through the call.
class Db2Ext : public Db2Tbl {
protected:
    int16_t Extended(const char* name, char type, CSS_TblRec* r)
    {
        ExtendedRec(r, &o, &tbl, name, type);
        return Db2ETbl(conn, r);
    }
    s_CSS_IntTbl tbl{};
    s_CSS_IntObj o{};
};

// A count the catalog does not give keeps the preset 7, which is set anew for each read: InsTCnt
// goes from 1 to 7 when Lines is read into the same record.
TEST_F(Db2Ext, TableStorageAndTriggerCounts)
{
    using V = vymdb2rt::Value;
    CSS_TblRec r;
    ASSERT_EQ(Extended("Orders", 'T', &r), 0) << Edata().Token1;
    EXPECT_STREQ(r.TBSpace, "USERSPACE1");
    EXPECT_STREQ(Db2Aux(&r.TblAux)->pTBSpace, "USERSPACE1");
    EXPECT_STREQ(Db2Aux(&r.TblAux)->pIDX_TBSpace, "");
    EXPECT_EQ(r.TrigCntAvail, CSS_AVAIL_YES);
    EXPECT_EQ(r.TblAux.DBMSRel, 29);
    EXPECT_EQ(r.InsTCnt, 1);   // one insert and one update trigger of the source
    EXPECT_EQ(r.UpdTCnt, 1);
    EXPECT_EQ(r.DelTCnt, 7);   // none: the count stays
    ASSERT_EQ(Extended("Lines", 'T', &r), 0) << Edata().Token1;
    EXPECT_EQ(r.DelTCnt, 2);
    EXPECT_EQ(r.InsTCnt, 7);

    const std::vector<std::string> in{"ABC", "Orders", "ABC", "Orders", "ABC", "Orders"};
    vymdb2rt::Script("RU0R2530", 4, in, {{V{int64_t{40000}}, V{int64_t{0}}, V{int64_t{5}}}});
    ASSERT_EQ(Extended("Orders", 'T', &r), 0) << Edata().Token1;
    // 40000 is held at 32767, the largest signed 16-bit number, 0 leaves the preset 7 and 5 is
    // taken as it is.
    EXPECT_EQ(r.InsTCnt, 32767);
    EXPECT_EQ(r.UpdTCnt, 7);
    EXPECT_EQ(r.DelTCnt, 5);
}

TEST_F(Db2Ext, FaultAtTriggerFetchThenTheNextCallReadsAnew)
{
    vymdb2rt::InjectFault({"RU0R2530", 4, SQLRT_FETCH, 1, -204, "42704"});
    CSS_TblRec r;
    EXPECT_EQ(Extended("Orders", 'T', &r), DB2_DBMS_ERROR);
    EXPECT_STREQ(Edata().Token1, "SQL Error=-204");
    EXPECT_EQ(PackageSets().back(), "NULLID  ");
    // The transaction handling of the caller closes what the failure left open.
    rdb->RDBCommitConn(env->EnvGetTLS(), conn);
    EXPECT_EQ(Extended("Orders", 'T', &r), 0) << Edata().Token1;
    EXPECT_EQ(Extended("Nope", 'T', &r), DB2_NOT_FOUND);
    EXPECT_STREQ(Edata().Token1, "Cid=ABC,Tbl=Nope");
}

TEST_F(Db2Ext, ViewCheckOptionAndText)
{
    CSS_TblRec r;
    EXPECT_EQ(Extended("BigOrders", 'V', &r), 0);   // not asked for: nothing runs
    CSS_ViewText text{};
    // Built by hand this time, because Extended does not ask for the view status.
    tbl = s_CSS_IntTbl{};
    r = CSS_TblRec{};
    tbl.pCID = &cid;
    tbl.pTblName = "BigOrders";
    tbl.Type = 'V';
    o.pTbl = &tbl;
    r.pObj = &o;
    r.UpdRqBlk.GetViewStatus = 1;
    r.pViewText = &text;
    ASSERT_EQ(Db2ETbl(conn, &r), 0) << Edata().Token1;
    EXPECT_EQ(Db2Aux(&r.TblAux)->ViewChk, 'N');
    const std::string got(text.ViewText, static_cast<size_t>(text.LenViewText));
    EXPECT_NE(got.find("\"Id\" > 10"), std::string::npos) << got;
}

}  // namespace

namespace {

// An alias resolves one step: AliasOfAlias gives OrdAlias, not Orders. The target is reported as
// the catalog names it, even under another creator, as Dangling shows.
TEST_F(Db2Tbl, AliasesGiveTheirTargetAndAreListed)
{
    RunScript("aliases.sql");
    struct Case {
        const char* name;
        const char* tname;
        const char* cname;
    } cases[] = {{"OrdAlias", "Orders", "ABC"},
                 {"BigAlias", "BigOrders", "ABC"},
                 {"AliasOfAlias", "OrdAlias", "ABC"},
                 {"Dangling", "Gone", "OTHER"}};
    for (const Case& k : cases) {
        CSS_TblRec t;
        ASSERT_EQ(GetTable(k.name, &t), 0) << k.name << " " << Edata().Token1;
        EXPECT_EQ(obj.Type, 'A') << k.name;
        EXPECT_STREQ(t.TName, k.tname);
        EXPECT_STREQ(t.CName, k.cname);
        EXPECT_EQ(t.TblAux.DBMSType, 0) << k.name;   // an alias carries no table data
    }
    CSS_TLCtlRec l;
    ASSERT_EQ(List("ABC", "%Alias%", 2, &l), 0) << Edata().Token1;
    std::vector<std::string> got;
    for (s_CSSTblList* e = l.pTblList; e; e = e->pNext)
        got.push_back(std::string(e->TblName) + ":" + e->TblType);
    EXPECT_EQ(got, (std::vector<std::string>{"AliasOfAlias:A", "BigAlias:A", "OrdAlias:A"}));
}

// Section 2 runs only with alternate data asked for and a key index named;
// keys the catalog leaves NULL keep their presets.
TEST_F(Db2Tbl, PrimaryKeyNameOnlyWithAlternateDataAndAKeyIndex)
{
    CSS_ThrdBlk tb{};
    ENV_ThrdDesc* td = env->EnvGetTLS();
    void* was = td->pCssTb;
    td->pCssTb = &tb;
    // Lines runs section 2 once with alternate data and not at all without it, though its key data
    // is read both times. BigOrders is a view with no key index, so nothing runs even when asked
    // for.
    struct Case {
        const char* table;
        bool alt;
        int keyCols, keyObid, runs;
    } cases[] = {{"Lines", true, 2, 1, 1}, {"Lines", false, 2, 1, 0}, {"Orders", true, 1, 1, 1}, {"BigOrders", true, 0, 0, 0}};
    for (const Case& k : cases) {
        vymdb2rt::Reset();
        tb.AltDataReq = k.alt;
        CSS_TblRec t;
        ASSERT_EQ(GetTable(k.table, &t), 0) << k.table << " " << Edata().Token1;
        const s_AuxD272* aux = Db2Aux(&t.TblAux);
        EXPECT_EQ(aux->KeyCols, k.keyCols) << k.table;
        EXPECT_EQ(aux->KeyOBid > 0, k.keyObid > 0) << k.table;
        EXPECT_EQ(Statements(2), k.runs) << k.table << " " << k.alt;
        if (k.runs)
            EXPECT_NE(aux->pPKeyName, nullptr);
        else
            EXPECT_EQ(aux->pPKeyName, nullptr) << k.table;
    }
    td->pCssTb = was;
}

// A name longer than its host variable is not in the catalog: 7071 before any
// statement of the group, never a shortened name sent.
TEST_F(Db2Tbl, NameLongerThanItsHostVariableAnswers7071WithoutAStatement)
{
    CSS_TblRec t{};
    obj = CSS_ObjRec{};
    obj.pCID = &cid;
    // obj was cleared, so the byte left out is the terminator and the 64 characters are a whole
    // name; the select runs and finds nothing.
    std::memset(obj.OName, 'N', sizeof obj.OName - 1);   // 64: fits
    t.pBldObj = &obj;
    EXPECT_EQ(Db2GTbl(conn, &t), DB2_NOT_FOUND);
    EXPECT_EQ(Statements(1), 1);
    vymdb2rt::Reset();
    const std::string longCid(129, 'C');
    cid.pCIDName = longCid.c_str();
    EXPECT_EQ(Db2GTbl(conn, &t), DB2_NOT_FOUND);
    EXPECT_EQ(Statements(1), 0);
    // The length is checked inside the frame, so the package sets run around a group that sends
    // nothing.
    EXPECT_EQ(PackageSets().size(), 2u);
    // longCid ends with the test, so cid must not go on pointing into it.
    cid.pCIDName = "ABC";
}

TEST_F(Db2Ext, FailingSinkFailsTheReadNamingTheField)
{
    CSS_TblRec r;
    // The order of the sinks is fixed: the nth failure names the nth table space, so a sink added
    // or moved changes the tokens expected here.
    for (int nth = 1; nth <= 3; ++nth) {
        VymFaultSet("MemSinkString", nth);
        EXPECT_EQ(Extended("Orders", 'T', &r), -1) << nth;
        EXPECT_EQ(Edata().ExtCode, 7058);
        EXPECT_STREQ(Edata().Token1, nth == 1 ? "TBSpace" : nth == 2 ? "IDX_TBSpace" : "OBJ_TBSpace");
        VymFaultClearAll();
    }
    EXPECT_EQ(Extended("Orders", 'T', &r), 0) << Edata().Token1;
}

}  // namespace

namespace {

// Names go out through the outbound table and come back through the inbound
// one; one-character outputs too.
TEST_F(Db2Tbl, CodePageTranslationBothWays)
{
    // Both tables start as the identity and differ in three places, so each change in the output
    // can be put down to one entry.
    uint8_t out[256], in[256];
    for (int i = 0; i < 256; ++i)
        out[i] = in[i] = static_cast<uint8_t>(i);
    out['x'] = 'A';   // the caller's "xBC" is the catalog's "ABC"
    in['e'] = 'E';
    in['V'] = 'W';
    conn->pOutputCPXlateTable = out;
    conn->pInputCPXlateTable = in;
    CSS_TLCtlRec l;
    // The outbound table turns xBC into ABC before the select; on the way back e becomes E, and
    // the view's type V arrives as W. The rows keep the catalog's order.
    ASSERT_EQ(List("xBC", "%", 2, &l), 0) << Edata().Token1;
    std::vector<std::string> got;
    for (s_CSSTblList* e = l.pTblList; e; e = e->pNext)
        got.push_back(std::string(e->TblName) + ":" + e->TblType);
    EXPECT_EQ(got, (std::vector<std::string>{"BigOrdErs:W", "LinEs:T", "OrdErs:T"}));
    cid.pCIDName = "xBC";
    CSS_TblRec t;
    ASSERT_EQ(GetTable("Orders", &t), 0) << Edata().Token1;
    EXPECT_EQ(obj.Type, 'T');
    // The tables are arrays of this test, so the connection must let go of them before it returns.
    conn->pOutputCPXlateTable = conn->pInputCPXlateTable = nullptr;
}

}  // namespace
