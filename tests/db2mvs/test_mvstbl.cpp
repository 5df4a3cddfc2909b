// test_mvstbl - one DB2 for MVS table, view, alias or synonym (GTbl), its
// extended attributes or view text (ETbl), a view's whole text (VTxt) and
// the data definition copy (DdlTBL): kinds and capabilities, trigger counts
// capped, texts of several pieces, pieces that claim more than they carry,
// faults at each FETCH, names no catalog holds refused before any statement.
#include "csscd61v.h"
#include "cssd2mv.h"
#include "mvsdrv.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <thread>

namespace {

using vymdb2rt::Row;


// Section 1's row: type, colcount, dbid, obid, card, location, tbname, tbcreator, status.
Row Sys(const char* type, const char* loc = "", const char* tbname = "", const char* tbcreator = "")
{
    return Row{std::string(type), int64_t{3}, int64_t{260}, int64_t{7}, int64_t{42}, std::string(loc),
               std::string(tbname), std::string(tbcreator), std::string("X")};
}

// Section 3's row: keycolumns, keyobid, dbname, tbspace, t1, t2, t3, tlabel, chkcount, edproc, valproc, ccsid.
Row ExtRow(int64_t checks = 2)
{
    return Row{int64_t{1}, int64_t{9}, std::string("VYMDB   "), std::string("VYMTS  "), std::string("Y"),
               std::string("C"), std::string("Y"), std::string("Orders label"), checks, std::string("EDP1    "),
               std::string("        "), std::string("E")};
}

Row Piece(int64_t seq, const std::string& text, int64_t len = -1)
{
    return Row{seq, len < 0 ? int64_t(text.size()) : len, text};
}

class MvsTbl : public MvsTest {
protected:
    void SetUp() override
    {
        MvsTest::SetUp();
        cid.pCIDName = "ABC";
        alias.pName = "MVS";
        obj.pDBAlias = &alias;
        obj.pCID = &cid;
        obj.pObjName = "Orders";
        obj.pTbl = &tbl;
        tbl.pDBAlias = &alias;
        tbl.pCID = &cid;
        tbl.pTblName = "Orders";
        tbl.pObj = &obj;
        tbl.Type = 'T';
    }
    // A GTbl request for creator.name.
    int16_t Get(const char* creator, const char* name)
    {
        rec = CSS_TblRec{};
        bld = CSS_ObjRec{};
        cidRec = s_CSS_IntCID{};
        cidRec.pCIDName = creator;
        bld.pDBA = &alias;
        bld.pCID = &cidRec;
        std::snprintf(bld.OName, sizeof bld.OName, "%s", name);
        rec.pBldObj = &bld;
        return MvsGTbl(conn, &rec);
    }
    // An ETbl request for the cached object (table or view).
    int16_t Ext(char type, bool aux, bool viewText = false)
    {
        rec = CSS_TblRec{};
        tbl.Type = type;
        rec.pObj = &obj;
        rec.GetDBMSAux = aux ? 'Y' : 'N';
        rec.UpdRqBlk.GetViewStatus = viewText;
        rec.pViewText = &text;
        return MvsETbl(conn, &rec);
    }
    // A VTxt request: the text, or "" when none was delivered; frees it.
    int16_t View(std::string* out, int32_t* len)
    {
        s_CSS_ViewRec v{};
        v.pTbl = &tbl;
        const int16_t rc = MvsVTxt(conn, &v);
        *len = v.LenViewText;
        *out = v.pViewText ? std::string(v.pViewText, strnlen(v.pViewText, static_cast<size_t>(v.LenViewText))) : "";
        if (v.pViewText) {
            EXPECT_EQ(v.pViewText[v.LenViewText - 1], 0);
            mem->MemFree(v.pViewText, static_cast<uint32_t>(v.LenViewText), 0);
        }
        return rc;
    }
    s_CSS_IntDBAlias alias{};
    s_CSS_IntCID cid{}, cidRec{};
    s_CSS_IntObj obj{};
    s_CSS_IntTbl tbl{};
    CSS_ObjRec bld{};
    CSS_TblRec rec{};
    CSS_ViewText text{};
};

TEST_F(MvsTbl, GetTableKindsAndCapabilities)
{
    struct Case {
        const char* what;
        const char* cid;
        const char* name;
        std::vector<Row> sys, syn;
        char type, objType;
        const char* cname;
        const char* tname;
        const char* lname;
        int caps;           // Updatable, Insertable, Deletable as 3 bits (4, 2, 1)
        int avail;          // UpdatableAvail, LabelAvail, RowCountAvail as digits
        bool remote;
        char status;
    } cases[] = {
        {"local alias", "ABC", "OrdAlias", {Sys("A", "", "Orders", "ABC     ")}, {}, 'A', 'A', "ABC", "Orders", "", 0,
         0, false, 'X'},
        {"alias with a blank location", "ABC", "OrdAlias", {Sys("A", "   ", "Orders", "ABC     ")}, {}, 'A', 'A', "ABC",
         "Orders", "", 0, 0, false, 'X'},
        {"remote alias", "ABC", "FarAlias", {Sys("A", "FARAWAY", "Orders", "ABC     ")}, {}, 'T', 'A', "ABC", "Orders",
         "FARAWAY", 7, 222, true, 'X'},
        {"synonym only", "ABC", "OrdSyn", {}, {Row{std::string("Orders"), std::string("ABC     ")}}, 'S', 'S', "ABC",
         "Orders", "", 0, 0, false, 0},
        {"view", "ABC", "BigOrders", {Sys("V")}, {}, 'V', 'V', "ABC", "BigOrders", "", 0, 2, false, 'V'},
        {"table", "ABC", "Orders", {Sys("T")}, {}, 'T', 'T', "ABC", "Orders", "", 7, 101, false, 'X'},
        {"SYSIBM statistics table", "SYSIBM", "SYSTABLES", {Sys("T")}, {}, 'T', 'T', "SYSIBM", "SYSTABLES", "", 4,
         101, false, 'X'},
        {"SYSIBM procedures", "SYSIBM", "SYSPROCEDURES", {Sys("T")}, {}, 'T', 'T', "SYSIBM", "SYSPROCEDURES", "", 7,
         101, false, 'X'},
        {"other SYSIBM table", "SYSIBM", "SYSDUMMY1", {Sys("T")}, {}, 'T', 'T', "SYSIBM", "SYSDUMMY1", "", 0, 101,
         false, 'X'},
        {"creator SYSIBMX", "SYSIBMX", "SYSTABLES", {Sys("T")}, {}, 'T', 'T', "SYSIBMX", "SYSTABLES", "", 7, 101, false,
         'X'},
        {"creator sysibm", "sysibm", "SYSTABLES", {Sys("T")}, {}, 'T', 'T', "sysibm", "SYSTABLES", "", 7, 101, false,
         'X'},
        {"unknown letter", "ABC", "Odd", {Sys("X", "", "", "")}, {}, 'X', 0, "", "", "", 0, 0, false, 'X'},
    };
    for (const Case& k : cases) {
        Fresh();
        vymdb2rt::Script(kPkg, 1, {}, k.sys);
        vymdb2rt::Script(kPkg, 2, {}, k.syn);
        ASSERT_EQ(Get(k.cid, k.name), 0) << k.what << " " << Edata().Token1;
        EXPECT_EQ(rec.Type, k.type) << k.what;
        EXPECT_EQ(bld.Type, k.objType) << k.what;
        EXPECT_STREQ(rec.CName, k.cname) << k.what;
        EXPECT_STREQ(rec.TName, k.tname) << k.what;
        EXPECT_STREQ(rec.LName, k.lname) << k.what;
        EXPECT_EQ(rec.Updatable * 4 + rec.Insertable * 2 + rec.Deletable, k.caps) << k.what;
        EXPECT_EQ(rec.UpdatableAvail * 100 + rec.LabelAvail * 10 + rec.RowCountAvail, k.avail) << k.what;
        EXPECT_EQ(rec.InsertableAvail, rec.UpdatableAvail) << k.what;
        EXPECT_EQ(rec.DeletableAvail, rec.UpdatableAvail) << k.what;
        EXPECT_EQ(rec.RemoteObj, k.remote) << k.what;
        EXPECT_EQ(rec.Status, k.status) << k.what;
        EXPECT_EQ(bld.DBMSIntID, 0) << k.what;
        if (k.type == 'T' && !k.remote) {
            EXPECT_EQ(rec.TrigCntAvail, CSS_AVAIL_UNKNOWN) << k.what;
            EXPECT_EQ(rec.BaseTblAvail, CSS_AVAIL_NO) << k.what;
        }
        if (!k.syn.empty()) {
            EXPECT_EQ(rec.RowCount, 0) << k.what;   // nothing else of the record is set
            EXPECT_EQ(rec.DBMSIntID, 0) << k.what;
        } else {
            EXPECT_EQ(rec.RowCount, 42) << k.what;
            EXPECT_EQ(rec.CntCols, 3) << k.what;
            EXPECT_EQ(rec.DBMSIntID, 260 * 65536 + 7) << k.what;
        }
    }
}

TEST_F(MvsTbl, GetTablePositionedUpdateNotFoundAndNamesTooLong)
{
    ASSERT_NE(conn->pAttr, nullptr);
    const char saved = conn->pAttr->PositionedUpd;
    for (char pos : {'N', 'Y'}) {
        Fresh();
        conn->pAttr->PositionedUpd = pos;
        ASSERT_EQ(Get("ABC", "Orders"), 0);
        EXPECT_EQ(rec.PosUpdDel, pos != 'N');
    }
    conn->pAttr->PositionedUpd = saved;

    Fresh();
    EXPECT_EQ(Get("ABC", "Nowhere"), 7071);
    EXPECT_STREQ(Edata().Token1, "Cid=ABC,Tbl=Nowhere");
    EXPECT_EQ(Traced("EXCP"), 0);
    EXPECT_EQ(Traced("STDX", "CSSDB2V0610GTbl", "MyRet=7071"), 1);

    for (auto [c, n] : {std::pair{"ABCDEFGHI", "Orders"}, std::pair{"ABC", "NINETEEN_CHARACTERS"}}) {
        Fresh();
        EXPECT_EQ(Get(c, n), 7071) << c << "." << n;
        EXPECT_EQ(Statements(), 0) << c << "." << n;
        EXPECT_EQ(std::string(Edata().Token1), std::string("Cid=") + c + ",Tbl=" + n);
    }
}

TEST_F(MvsTbl, TheMirrorsTablesViewsAndAliases)
{
    RunScript("synonyms.sql");
    Fresh();
    ASSERT_EQ(Get("ABC", "Orders"), 0) << Edata().Token1;
    EXPECT_EQ(rec.Type, 'T');
    EXPECT_EQ(rec.CntCols, 4);
    EXPECT_EQ(rec.DBMSIntID >> 16, 4);   // DSNDB04
    Fresh();
    ASSERT_EQ(Get("ABC", "BigOrders"), 0);
    EXPECT_EQ(rec.Type, 'V');
    Fresh();
    ASSERT_EQ(Get("ABC", "FarAlias"), 0);
    EXPECT_EQ(rec.Type, 'T');
    EXPECT_TRUE(rec.RemoteObj);
    EXPECT_STREQ(rec.LName, "FARAWAY");
    Fresh();
    ASSERT_EQ(Get("ZED", "LineSyn"), 0);
    EXPECT_EQ(rec.Type, 'S');
    EXPECT_STREQ(rec.CName, "ABC");
    EXPECT_STREQ(rec.TName, "Lines");

    // The extended attributes: storage names trimmed, trigger counts by event.
    Fresh();
    ASSERT_EQ(Ext('T', true), 0) << Edata().Token1;
    EXPECT_STREQ(rec.DBName, "DSNDB04");
    EXPECT_STREQ(rec.TBSpace, "ORDERS");
    EXPECT_STREQ(rec.EdProc, "");
    EXPECT_EQ(rec.InsTCnt, 1);
    EXPECT_EQ(rec.UpdTCnt, 1);
    EXPECT_EQ(rec.DelTCnt, 0);
    obj.pObjName = tbl.pTblName = "Lines";
    Fresh();
    ASSERT_EQ(Ext('T', false), 0);
    EXPECT_EQ(rec.DelTCnt, 2);
    EXPECT_EQ(MvsAuxTbl(&rec.TblAux)->DB261.KeyCols, 2);

    // A view's text, whole.
    obj.pObjName = tbl.pTblName = "BigOrders";
    Fresh();
    ASSERT_EQ(Ext('V', false, true), 0) << Edata().Token1;
    const std::string want(text.ViewText, static_cast<size_t>(text.LenViewText));
    EXPECT_NE(want.find("\"Id\" > 10"), std::string::npos) << want;
    Fresh();
    std::string got;
    int32_t len = 0;
    ASSERT_EQ(View(&got, &len), 0);
    EXPECT_EQ(got, want);
    EXPECT_EQ(len, static_cast<int32_t>(want.size()) + 1);
}

TEST_F(MvsTbl, ExtendedAttributesCountsCappedAndTheReleasePart)
{
    Fresh();
    vymdb2rt::Script(kPkg, 3, {}, {ExtRow()});
    vymdb2rt::Script(kPkg, 4, {},
                     {Row{int64_t{40000}, int64_t{0}, int64_t{0}}, Row{int64_t{0}, int64_t{0}, int64_t{0}},
                      Row{int64_t{0}, int64_t{0}, int64_t{3}}});
    rec = CSS_TblRec{};
    rec.pObj = &obj;
    rec.UpdTCnt = 9;   // a zero count leaves it
    rec.GetDBMSAux = 'N';
    tbl.TChkActv = 0;
    ASSERT_EQ(MvsETbl(conn, &rec), 0) << Edata().Token1;
    EXPECT_EQ(rec.InsTCnt, 32767);
    EXPECT_EQ(rec.UpdTCnt, 9);
    EXPECT_EQ(rec.DelTCnt, 3);
    EXPECT_STREQ(rec.Label, "Orders label");
    EXPECT_STREQ(rec.DBName, "VYMDB");
    EXPECT_STREQ(rec.TBSpace, "VYMTS");
    EXPECT_STREQ(rec.EdProc, "EDP1");
    EXPECT_STREQ(rec.ValProc, "");
    const s_AuxDB261& aux = MvsAuxTbl(&rec.TblAux)->DB261;
    EXPECT_EQ(aux.KeyCols, 1);
    EXPECT_EQ(aux.KeyOBid, 9);
    EXPECT_EQ(aux.ChkCount, 2);
    EXPECT_EQ(std::string({aux.Restrict, aux.Audit, aux.DataCapture, aux.Ccsid}), "YCYE");
    // Not 'Y': no release mark, no names, the cached table untouched.
    EXPECT_EQ(rec.TblAux.DBMSType, 0);
    EXPECT_EQ(rec.TblAux.DBMSRel, 0);
    EXPECT_EQ(aux.pTBSpace, nullptr);
    EXPECT_EQ(aux.pDBName, nullptr);
    EXPECT_EQ(tbl.TChkActv, 0u);

    for (int64_t checks : {2, 0}) {
        Fresh();
        vymdb2rt::Script(kPkg, 3, {}, {ExtRow(checks)});
        vymdb2rt::Script(kPkg, 4, {}, {});
        tbl.TChkActv = 0;
        ASSERT_EQ(Ext('T', true), 0);
        EXPECT_EQ(rec.TblAux.DBMSType, '2');
        EXPECT_EQ(rec.TblAux.DBMSRel, 6);
        const s_AuxDB261& a = MvsAuxTbl(&rec.TblAux)->DB261;
        ASSERT_NE(a.pTBSpace, nullptr);
        EXPECT_STREQ(a.pTBSpace, "VYMTS");
        EXPECT_STREQ(a.pDBName, "VYMDB");
        EXPECT_STREQ(a.pEditProc, "EDP1");
        ASSERT_NE(a.pValidProc, nullptr);   // empty names are sunk too
        EXPECT_STREQ(a.pValidProc, "");
        EXPECT_EQ(tbl.TChkActv, checks > 0 ? 1u : 0u);
    }

    // No row of the table: 7071 with the names as sent.
    Fresh();
    vymdb2rt::Script(kPkg, 3, {}, {});
    EXPECT_EQ(Ext('T', true), 7071);
    EXPECT_STREQ(Edata().Token1, "Cid=ABC,Tbl=Orders");

    // A view without GetViewStatus reads nothing.
    Fresh();
    EXPECT_EQ(Ext('V', true, false), 0);
    EXPECT_EQ(Statements(), 2);   // the package sets only
}

// 4.1's section 3 has no ccsid and reads a blank restrict-on-drop,
// auditing or data capture code as 'N'; its member (DB241, MVS41) keeps no
// Ccsid, and 4.1 counts no triggers. The same mirror row read by 6.1 and by
// 4.1's row of the traits table.
TEST_F(MvsTbl, SectionThreeCodesOf61And41)
{
    const MvsRelease& own = MvsReleases[0];
    const MvsRelease& rel41 = *MvsReleaseOf(DBMSDLLVER_DB2MVS_0410);
    struct Case {
        bool rel41;
        const char* codes;   // restrictdrop, auditing, datacapture as the catalog keeps them
        const char* want;    // Restrict, Audit, DataCapture, Ccsid ('?': not written)
        int statements;      // the package sets, section 3, the trigger cursor (open, 3 fetches, close)
    } cases[] = {
        {false, "YCY", "YCYE", 8},
        {false, "   ", "   E", 8},
        {true, "YCY", "YCY?", 3},
        {true, " A ", "NAN?", 3},
        {true, "   ", "NNN?", 3},
    };
    CSS_DBMSFvec scratch{};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.rel41 ? "4.1 " : "6.1 ") + "'" + k.codes + "'");
        MvsBind(&scratch, k.rel41 ? rel41 : own, true);
        RunSql(std::string("UPDATE mvs_systables SET restrictdrop = '") + k.codes[0] + "', auditing = '" + k.codes[1] +
               "', datacapture = '" + k.codes[2] + "' WHERE creator = 'ABC' AND name = 'Orders'");
        Fresh();
        rec = CSS_TblRec{};
        tbl.Type = 'T';
        rec.pObj = &obj;
        rec.GetDBMSAux = 'Y';
        s_AuxDB261& aux = MvsAuxTbl(&rec.TblAux)->DB261;
        aux.Ccsid = '?';
        ASSERT_EQ(MvsETbl(conn, &rec), 0) << Edata().Token1;
        EXPECT_EQ(std::string({aux.Restrict, aux.Audit, aux.DataCapture, aux.Ccsid}), k.want);
        EXPECT_EQ(rec.TblAux.DBMSRel, k.rel41 ? 4 : 6);
        EXPECT_EQ(Statements(), k.statements);
        EXPECT_EQ(Traced("STDE", k.rel41 ? "CSSDB2V0410ETbl" : "CSSDB2V0610ETbl"), 1);

        s_CSSDDL_Table d{};
        MvsDdlTbl(&d)->MVS61.Ccsid = '?';
        tbl.DBMSAuxData = rec.TblAux;
        EXPECT_EQ(MvsDdlTBL(&tbl, &d, 0), 0);
        const s_Db2MVS61_Tbl& m = MvsDdlTbl(&d)->MVS61;
        EXPECT_EQ(std::string({m.Restrict, m.Audit, m.DataCap, m.Ccsid}), k.want);
    }
    MvsBind(&scratch, own, true);
}

// A name the memory services cannot keep fails ETbl with -1: 7058 naming
// it, in the order the names are kept.
TEST_F(MvsTbl, ANameNotKeptFailsTheExtendedAttributesNamingIt)
{
    const char* names[] = {"TBSpace", "DBName", "EditProc", "ValProc"};
    for (int nth = 1; nth <= 4; ++nth) {
        SCOPED_TRACE(names[nth - 1]);
        Fresh();
        vymdb2rt::Script(kPkg, 3, {}, {ExtRow()});
        vymdb2rt::Script(kPkg, 4, {}, {});
        VymFaultSet("MemSinkString", nth);
        const int16_t rc = Ext('T', true);
        VymFaultSet("MemSinkString", 0);
        EXPECT_EQ(rc, -1);
        EXPECT_EQ(Edata().ExtCode, 7058);
        EXPECT_STREQ(Edata().Token1, names[nth - 1]);
        EXPECT_EQ(Edata().RetCode, -1);
        EXPECT_EQ(Traced("EXCP", "CSSDB2V0610ETbl", "Error Exit"), 1);
    }
}

TEST_F(MvsTbl, ViewTextInPiecesFromBothRequests)
{
    const std::string a(3600, 'a'), b(1000, 'b');
    Fresh();
    vymdb2rt::Script(kPkg, 5, {}, {Piece(1, a), Piece(2, b)});
    ASSERT_EQ(Ext('V', false, true), 0) << Edata().Token1;
    EXPECT_EQ(text.LenViewText, 4600);
    EXPECT_EQ(std::string(text.ViewText, 4600), a + b);

    Fresh();
    vymdb2rt::Script(kPkg, 6, {}, {Row{int64_t{4600}}});
    vymdb2rt::Script(kPkg, 7, {}, {Piece(1, a), Piece(2, b)});
    std::string got;
    int32_t len = 0;
    ASSERT_EQ(View(&got, &len), 0);
    EXPECT_EQ(len, 4601);
    EXPECT_EQ(got, a + b);

    // No piece at all: 7071 from both; VTxt's text is still delivered.
    Fresh();
    vymdb2rt::Script(kPkg, 5, {}, {});
    EXPECT_EQ(Ext('V', false, true), 7071);
    Fresh();
    vymdb2rt::Script(kPkg, 6, {}, {Row{int64_t{0}}});
    vymdb2rt::Script(kPkg, 7, {}, {});
    EXPECT_EQ(View(&got, &len), 7071);
    EXPECT_EQ(len, 1);

    // No length row: a DB2 error.
    Fresh();
    vymdb2rt::Script(kPkg, 6, {}, {});
    EXPECT_EQ(View(&got, &len), 7500);
    EXPECT_STREQ(Edata().Token1, "SQL Error=100");
}

// A piece row that cannot be read (its sequence number beyond the host
// variable, SQL -304) fails request 31 with 7500 and hands no text over:
// the text the driver allocated goes back, since no caller takes the text
// of a failed read.
TEST_F(MvsTbl, AViewTextPieceThatCannotBeReadHandsNoTextOver)
{
    Fresh();
    vymdb2rt::Script(kPkg, 6, {}, {Row{int64_t{8}}});
    vymdb2rt::Script(kPkg, 7, {}, {Piece(1, "abcd"), Piece(int64_t{1} << 40, "efgh")});
    s_CSS_ViewRec v{};
    v.pTbl = &tbl;
    EXPECT_EQ(MvsVTxt(conn, &v), 7500);
    EXPECT_EQ(v.pViewText, nullptr);
    EXPECT_EQ(v.LenViewText, 0);
    if (v.pViewText)
        mem->MemFree(v.pViewText, static_cast<uint32_t>(v.LenViewText), 0);
}

TEST_F(MvsTbl, PiecesThatClaimMoreThanTheyCarryOrThanTheTotalAreCut)
{
    // A textlen over what the row carries takes only what it carries.
    Fresh();
    vymdb2rt::Script(kPkg, 5, {}, {Piece(1, "abc", 3800), Piece(2, "de", 0)});
    ASSERT_EQ(Ext('V', false, true), 0);
    EXPECT_EQ(std::string(text.ViewText, static_cast<size_t>(text.LenViewText)), "abc");

    // Request 1 stops at the buffer: 18 pieces of 3,800 bytes are 68,400.
    Fresh();
    std::vector<Row> many;
    for (int i = 1; i <= 18; ++i)
        many.push_back(Piece(i, std::string(MVS_TEXT_PIECE, static_cast<char>('a' + i))));
    vymdb2rt::Script(kPkg, 5, {}, many);
    VymSetTraceMask(KQT_COMP_CSS, 0xFFFF);
    ASSERT_EQ(Ext('V', false, true), 0);
    EXPECT_EQ(text.LenViewText, CSS_VIEWTEXT_MAX);
    EXPECT_EQ(text.ViewText[CSS_VIEWTEXT_MAX - 1], static_cast<char>('a' + 18));
    EXPECT_EQ(Traced("SL16"), 1);
    VymSetTraceMask(KQT_COMP_CSS, 0x3);

    // Request 31 stops at the total the catalog gave.
    Fresh();
    vymdb2rt::Script(kPkg, 6, {}, {Row{int64_t{5}}});
    vymdb2rt::Script(kPkg, 7, {}, {Piece(1, "abcd"), Piece(2, "efgh")});
    std::string got;
    int32_t len = 0;
    ASSERT_EQ(View(&got, &len), 0);
    EXPECT_EQ(len, 6);
    EXPECT_EQ(got, "abcde");
}

TEST_F(MvsTbl, AFaultAtEachFetchFailsTheCallAndTheNextReadsAnew)
{
    struct Case {
        int section;
        std::function<int16_t()> call;
    } cases[] = {
        {4, [&] { return Ext('T', false); }},
        {5, [&] { return Ext('V', false, true); }},
        {7, [&] {
             std::string t;
             int32_t n = 0;
             return View(&t, &n);
         }},
    };
    obj.pObjName = tbl.pTblName = "Orders";
    for (Case& k : cases) {
        if (k.section != 4)
            obj.pObjName = tbl.pTblName = "BigOrders";
        for (int call = 1; call <= 2; ++call)
            ExpectFetchFaultPassedOn(kPkg, k.section, call, k.call);
    }
}

TEST_F(MvsTbl, DataDefinitionTakesTheCachedReleasePart)
{
    s_AuxDB261& aux = MvsAuxTbl(&tbl.DBMSAuxData)->DB261;
    aux.pTBSpace = "TS1";
    aux.pDBName = "DB1";
    aux.pEditProc = "E1";
    aux.pValidProc = "V1";
    aux.Restrict = 'Y';
    aux.Audit = 'A';
    aux.DataCapture = 'Y';
    aux.Ccsid = 'E';
    s_CSSDDL_Table d{};
    EXPECT_EQ(MvsDdlTBL(&tbl, &d, 1), 0);
    EXPECT_EQ(d.pTSpcName, nullptr);
    EXPECT_EQ(MvsDdlTBL(&tbl, &d, 0), 0);
    const s_Db2MVS61_Tbl& m = MvsDdlTbl(&d)->MVS61;
    EXPECT_EQ(d.pTSpcName, aux.pTBSpace);
    EXPECT_EQ(m.pDBName, aux.pDBName);
    EXPECT_EQ(m.pEditProc, aux.pEditProc);
    EXPECT_EQ(m.pValidProc, aux.pValidProc);
    EXPECT_EQ(std::string({m.Restrict, m.Audit, m.DataCap, m.Ccsid}), "YAYE");
    EXPECT_EQ(Traced("STDE", "CSSDB2V0610DdlTBL", "ABC.Orders"), 2);
}

}  // namespace

// ---- IntTBL: the table spaces and the LOB auxiliary tables ------------------------------
namespace inttbl {

std::vector<std::string> g_tsp, g_cid, g_idx;
s_CSSIntTsp g_space{};
s_CSSIntIdx g_index{};
s_CSS_IntCID g_auxCid{};
// Creators a test caches (and drops) by name; others answer g_auxCid.
std::map<std::string, s_CSS_IntCID*> g_cached;
// Run inside each registration, while the auxiliary table's creator is bound.
std::function<void()> g_inAddIdx;
std::mutex g_mu;   // the logs, written by concurrent requests

// Spaces a test has catalog services not find ("db.ts").
std::set<std::string> g_missing;

int16_t LocTsp(s_CSS_IntDBAlias*, const char* db, const char* ts, s_CSSIntTsp** out)
{
    std::lock_guard<std::mutex> lk(g_mu);
    const std::string name = std::string(db ? db : "(null)") + "." + ts;
    g_tsp.push_back(name);
    *out = g_missing.count(name) ? nullptr : &g_space;
    return 0;
}
int16_t LocCid(s_CSS_IntDBAlias*, const char* qual, const char* cid, s_CSS_IntCID** out)
{
    std::lock_guard<std::mutex> lk(g_mu);
    g_cid.push_back(std::string(qual) + "/" + cid);
    if (!std::strcmp(cid, "FAIL"))
        return -1;
    if (!std::strcmp(cid, "NOCID"))
        return 7071;
    auto it = g_cached.find(cid);
    *out = it != g_cached.end() ? it->second : &g_auxCid;
    return 0;
}
int16_t AddIdx(s_CSS_IntTbl* t)
{
    {
        std::lock_guard<std::mutex> lk(g_mu);
        g_idx.push_back(std::string(t->pCID->pCIDName) + "." + t->pTblName + ":" + t->Type);
    }
    if (g_inAddIdx)
        g_inAddIdx();
    if (!std::strcmp(t->pTblName, "AUXT1"))
        t->p1stIdx = &g_index;
    return 0;
}

}  // namespace inttbl

class MvsIntTbl : public MvsTbl {
protected:
    void SetUp() override
    {
        MvsTbl::SetUp();
        inttbl::g_tsp.clear();
        inttbl::g_cid.clear();
        inttbl::g_idx.clear();
        inttbl::g_cached.clear();
        inttbl::g_missing.clear();
        inttbl::g_inAddIdx = nullptr;
        inttbl::g_auxCid.pCIDName = "AUX";
        fake.pCSSCacheLocTsp = &inttbl::LocTsp;
        fake.pCSSCacheLocCid = &inttbl::LocCid;
        fake.pCSSCacheAddIdx = &inttbl::AddIdx;
        saved = EnvBind.pCompVec[KQT_COMP_CSS];
        EnvBind.pCompVec[KQT_COMP_CSS] = &fake;
        ASSERT_EQ(mem->MemEHeapOpen(&anchor.hRECCache, 4096, 0), 0);
        ASSERT_EQ(envgfloc()->EnvSetCompDB(0, KQT_COMP_CSS, &anchor), 0);
        // Two columns: the first plain, the second a LOB of two parts.
        colBlock.resize(offsetof(s_CSS_IntColArray, Col) + 2 * sizeof(s_CSSIntCol));
        cols = new (colBlock.data()) s_CSS_IntColArray{};
        cols->NumCols = 2;
        cols->Col[0].pAuxData = &aux[0];
        cols->Col[1].pAuxData = &aux[1];
        parts[0] = s_CSSINT_MVSDB2LobPart{};
        parts[1] = s_CSSINT_MVSDB2LobPart{};
        parts[0].pNext = &parts[1];
        parts[0].pDBName = "LOBDB";
        parts[0].pTSName = "LOBTS1";
        parts[0].pAuxTblCreatorID = "AUX";
        parts[0].pAuxTblName = "AUXT1";
        parts[1].pDBName = "LOBDB";
        parts[1].pTSName = "LOBTS2";
        parts[1].pAuxTblCreatorID = "AUX";
        parts[1].pAuxTblName = "AUXT2";
        MvsAuxCol(aux[1].DBMS)->pLobParts = &parts[0];
        tbl.pCols = cols;
        tbl.DBMSAuxData.DBMSType = '2';
        tbl.DBMSAuxData.DBMSRel = 6;
        s_AuxDB261& a = MvsAuxTbl(&tbl.DBMSAuxData)->DB261;
        a.pDBName = "VYMDB";
        a.pTBSpace = "VYMTS";
    }
    void TearDown() override
    {
        tbl.pCols = nullptr;
        envgfloc()->EnvSetCompDB(0, KQT_COMP_CSS, nullptr);
        mem->MemEHeapClose(anchor.hRECCache);
        EnvBind.pCompVec[KQT_COMP_CSS] = saved;
        MvsTbl::TearDown();
    }
    CSS_PubFunc fake{};
    void* saved = nullptr;
    CSS_DescBlk anchor{};
    std::vector<uint8_t> colBlock;
    s_CSS_IntColArray* cols = nullptr;
    s_CSS_IntAuxCol aux[2]{};
    s_CSSINT_MVSDB2LobPart parts[2]{};
};

TEST_F(MvsIntTbl, PhaseOneTwiceRegistersOneAuxiliaryTablePerPart)
{
    for (int16_t phase : {0, 2}) {
        EXPECT_EQ(MvsIntTBL(&tbl, nullptr, phase), 0);
        EXPECT_TRUE(inttbl::g_tsp.empty());
    }
    EXPECT_EQ(MvsIntTBL(&tbl, nullptr, 1), 0) << Edata().Token1;
    EXPECT_EQ(MvsAuxTbl(&tbl.DBMSAuxData)->DB261.pTblSpc, &inttbl::g_space);
    EXPECT_EQ(inttbl::g_tsp, (std::vector<std::string>{"VYMDB.VYMTS", "LOBDB.LOBTS1", "LOBDB.LOBTS2"}));
    EXPECT_EQ(inttbl::g_cid, (std::vector<std::string>{"/AUX", "/AUX"}));
    EXPECT_EQ(inttbl::g_idx, (std::vector<std::string>{"AUX.AUXT1:T", "AUX.AUXT2:T"}));
    EXPECT_EQ(parts[0].pIndex, &inttbl::g_index);
    EXPECT_EQ(parts[1].pIndex, nullptr);
    ASSERT_NE(parts[1].pAuxTbl, nullptr);
    EXPECT_EQ(parts[1].pAuxTbl->pObj, tbl.pObj);
    EXPECT_EQ(parts[1].pAuxTbl->pDBAlias, tbl.pDBAlias);
    EXPECT_EQ(parts[1].pAuxTbl->DBMSAuxData.DBMSType, '2');
    EXPECT_EQ(parts[1].pAuxTbl->DBMSAuxData.DBMSRel, 6);
    for (const auto& p : parts)
        EXPECT_EQ(p.pTablespace, &inttbl::g_space);

    // Again: the spaces are found and the parts registered; nothing is asked.
    EXPECT_EQ(MvsIntTBL(&tbl, nullptr, 1), 0);
    EXPECT_EQ(inttbl::g_idx.size(), 2u);
    EXPECT_EQ(inttbl::g_tsp.size(), 3u);
}

// Before 6.1 phase 1 only locates the table's own space: no LOB part is
// resolved and no auxiliary table registered.
TEST_F(MvsIntTbl, PhaseOneBefore61LocatesOnlyTheTablesSpace)
{
    for (uint8_t release : {uint8_t{5}, uint8_t{4}}) {
        inttbl::g_tsp.clear();
        MvsAuxTbl(&tbl.DBMSAuxData)->DB261.pTblSpc = nullptr;
        g_MvsDiffRelease = release;
        EXPECT_EQ(MvsIntTBL(&tbl, nullptr, 1), 0);
        g_MvsDiffRelease = 0;
        EXPECT_EQ(inttbl::g_tsp, (std::vector<std::string>{"VYMDB.VYMTS"})) << int(release);
        EXPECT_TRUE(inttbl::g_idx.empty());
        EXPECT_EQ(parts[0].pTablespace, nullptr);
        EXPECT_EQ(parts[1].pAuxTbl, nullptr);
    }
}

// A space catalog services did not find (GSpc failed or found none) and an
// auxiliary creator not cached yet: a second phase 1 asks for those alone.
TEST_F(MvsIntTbl, ASecondPhaseOneResolvesOnlyWhatIsStillMissing)
{
    inttbl::g_missing = {"VYMDB.VYMTS", "LOBDB.LOBTS2"};
    parts[0].pAuxTblCreatorID = "NOCID";
    EXPECT_EQ(MvsIntTBL(&tbl, nullptr, 1), 0);
    EXPECT_EQ(MvsAuxTbl(&tbl.DBMSAuxData)->DB261.pTblSpc, nullptr);
    EXPECT_EQ(parts[0].pTablespace, &inttbl::g_space);
    EXPECT_EQ(parts[1].pTablespace, nullptr);
    EXPECT_EQ(parts[0].pAuxTbl, nullptr);
    ASSERT_NE(parts[1].pAuxTbl, nullptr);
    s_CSS_IntTbl* aux2 = parts[1].pAuxTbl;

    inttbl::g_missing.clear();
    inttbl::g_tsp.clear();
    inttbl::g_idx.clear();
    parts[0].pAuxTblCreatorID = "AUX";
    EXPECT_EQ(MvsIntTBL(&tbl, nullptr, 1), 0);
    EXPECT_EQ(inttbl::g_tsp, (std::vector<std::string>{"VYMDB.VYMTS", "LOBDB.LOBTS2"}));
    EXPECT_EQ(inttbl::g_idx, (std::vector<std::string>{"AUX.AUXT1:T"}));
    EXPECT_EQ(MvsAuxTbl(&tbl.DBMSAuxData)->DB261.pTblSpc, &inttbl::g_space);
    EXPECT_EQ(parts[1].pTablespace, &inttbl::g_space);
    EXPECT_EQ(parts[0].pIndex, &inttbl::g_index);
    EXPECT_EQ(parts[1].pAuxTbl, aux2);   // kept, not registered again
}

TEST_F(MvsIntTbl, AnAuxiliaryCreatorNotCachedIsSkippedAFailureEndsTheMember)
{
    parts[0].pAuxTblCreatorID = "NOCID";
    VymSetTraceMask(KQT_COMP_CSS, 0xFFFF);
    EXPECT_EQ(MvsIntTBL(&tbl, nullptr, 1), 0);
    EXPECT_EQ(inttbl::g_idx, (std::vector<std::string>{"AUX.AUXT2:T"}));
    EXPECT_EQ(parts[0].pAuxTbl, nullptr);
    EXPECT_EQ(Traced("SL16", "CSSDB2V0610IntTBL", "Aux table NOCID.AUXT1: creator not cached"), 1);
    VymSetTraceMask(KQT_COMP_CSS, 0x3);

    parts[0].pAuxTblCreatorID = "FAIL";
    EXPECT_EQ(MvsIntTBL(&tbl, nullptr, 1), -1);
    EXPECT_EQ(Edata().RetCode, -1);
}

// The cached creator of an auxiliary table serves its registration only: a
// creator dropped from the cache afterwards, in either order, leaves the
// table's LOB parts no pointer to it, and the parts are read again.
TEST_F(MvsIntTbl, AuxiliaryCreatorsDroppedInEitherOrderLeaveNoPointerToThem)
{
    const char* names[2] = {"AUX1", "AUX2"};
    for (const std::vector<int>& order : {std::vector<int>{0, 1}, std::vector<int>{1, 0}}) {
        s_CSS_IntCID* cached[2];
        for (int i : {0, 1}) {
            parts[i].pTablespace = nullptr;
            parts[i].pIndex = nullptr;
            parts[i].pAuxTbl = nullptr;
            parts[i].pAuxTblCreatorID = names[i];
            cached[i] = new s_CSS_IntCID{};
            cached[i]->pDBAlias = &alias;
            cached[i]->pQualName = "";
            cached[i]->pCIDName = names[i];
            inttbl::g_cached[names[i]] = cached[i];
        }
        ASSERT_EQ(MvsIntTBL(&tbl, nullptr, 1), 0) << Edata().Token1;
        for (int k : order) {
            inttbl::g_cached.erase(names[k]);
            const s_CSS_IntCID* gone = cached[k];
            delete cached[k];
            EXPECT_EQ(MvsIntTBL(&tbl, nullptr, 1), 0);
            for (int i : {0, 1}) {
                ASSERT_NE(parts[i].pAuxTbl, nullptr);
                const s_CSS_IntCID* c = parts[i].pAuxTbl->pCID;
                ASSERT_NE(c, nullptr);
                EXPECT_NE(c, gone);
                EXPECT_STREQ(c->pCIDName, names[i]);
                EXPECT_EQ(c->pDBAlias, &alias);
                EXPECT_EQ(c->AccFilter, 0u);
                EXPECT_EQ(MvsLobPartLinks(&parts[i]).AuxTbl, parts[i].pAuxTbl);
            }
        }
        EXPECT_EQ(inttbl::g_idx.size(), 2u);   // registered once, not again after a drop
        inttbl::g_idx.clear();
    }
}

// Two requests complete the same table at once, each on its own copy of the
// table record (as catalog services hands it over) with the columns shared:
// both register each part's auxiliary table before either stores, and one
// record per part is kept, the same that both requests then see.
TEST_F(MvsIntTbl, TwoRequestsCompletingOneTableKeepOneAuxiliaryTablePerPart)
{
    std::mutex mu;
    std::condition_variable cv;
    int inside = 0;
    inttbl::g_inAddIdx = [&] {
        std::unique_lock<std::mutex> lk(mu);
        ++inside;
        cv.notify_all();
        cv.wait_for(lk, std::chrono::seconds(5), [&] { return inside >= 2; });
    };
    s_CSS_IntTbl copies[2] = {tbl, tbl};
    MvsLobLinks seen[2][2]{};
    int16_t rc[2] = {1, 1};
    std::vector<std::thread> threads;
    for (int t : {0, 1})
        threads.emplace_back([&, t] {
            ENV_ThrdDesc* d = nullptr;
            envgfloc()->EnvInitThrd(&d, 0);
            rc[t] = MvsIntTBL(&copies[t], nullptr, 1);
            for (int i : {0, 1})
                seen[t][i] = MvsLobPartLinks(&parts[i]);
            envgfloc()->EnvTermThrd(d);
        });
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(rc[0], 0);
    EXPECT_EQ(rc[1], 0);
    EXPECT_GE(inttbl::g_idx.size(), 2u);
    for (int i : {0, 1}) {
        ASSERT_NE(parts[i].pAuxTbl, nullptr);
        EXPECT_EQ(parts[i].pTablespace, &inttbl::g_space);
        for (int t : {0, 1})
            EXPECT_EQ(seen[t][i].AuxTbl, parts[i].pAuxTbl) << "request " << t << " part " << i;
    }
    EXPECT_EQ(parts[0].pIndex, &inttbl::g_index);
    EXPECT_EQ(parts[1].pIndex, nullptr);

    // The table completed: a later request registers nothing more.
    const size_t registered = inttbl::g_idx.size();
    inttbl::g_inAddIdx = nullptr;
    EXPECT_EQ(MvsIntTBL(&tbl, nullptr, 1), 0);
    EXPECT_EQ(inttbl::g_idx.size(), registered);
}
