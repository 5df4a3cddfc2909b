// The DB2 UDB 5.20 and 5.00 embedded SQL function: its frame (the package
// bracket, the requests that select nothing, the error paths) and the
// tables, views and table lists (requests 0, 1, 9, 31), one suite over both
// releases.
#include "db2drv.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

namespace {

using V = vymdb2rt::Value;

class Udb5Tbl : public Db2Udb5 {
protected:
    int16_t ESql(void* rec, int16_t typeCall) { return Db2ESql(conn, static_cast<uint8_t*>(rec), typeCall); }
    // The extended table request for a cached table or view of ABC.
    int16_t Extended(const char* name, char type, CSS_TblRec* r, CSS_ViewText* text = nullptr)
    {
        ExtendedRec(r, &o, &tbl, name, type);
        r->UpdRqBlk.GetViewStatus = text != nullptr;
        r->pViewText = text;
        return Db2ETbl(conn, r);
    }
    int16_t ViewText(const char* name, s_CSS_ViewRec* v)
    {
        CacheTable(&tbl, name, 'V');
        *v = s_CSS_ViewRec{};
        v->pTbl = &tbl;
        return Db2VTxt(conn, v);
    }
    // The log's calls of `section`.
    static std::vector<vymdb2rt::LogEntry> Calls(int section)
    {
        std::vector<vymdb2rt::LogEntry> out;
        for (const vymdb2rt::LogEntry& e : vymdb2rt::Log())
            if (e.section == section)
                out.push_back(e);
        return out;
    }
    // Only the two package sets ran.
    static bool OnlyPackageSets()
    {
        for (const vymdb2rt::LogEntry& e : vymdb2rt::Log())
            if (e.section != 0)
                return false;
        return true;
    }
    s_CSS_IntTbl tbl{};
    s_CSS_IntObj o{};
};

// A row of section 1: type, colcount, fid, tid, card, bname, bschema,
// keycolumns, keyobid, status, pmapid, partmode, logattr, pctfree, keyunique.
vymdb2rt::Row TableRow(const std::string& type, V bname, V bschema, V keycolumns, V keyobid, const std::string& status,
                       V pmapid = V{}, int64_t fid = 2, int64_t tid = 5)
{
    return {V{type},    V{int64_t{3}},       V{fid},     V{tid},               V{int64_t{40}},
            bname,      bschema,             keycolumns, keyobid,              V{status},
            pmapid,     V{std::string("P")}, V{std::string("L")}, V{int64_t{10}}, V{int64_t{1}}};
}

// A piece of text of `n` characters of `ch`.
V Piece(size_t n, char ch) { return V{std::string(n, ch)}; }

// Requests that select no statement answer 0 between the two package sets,
// the record untouched.
TEST_P(Udb5Tbl, RequestsWithoutStatementsRunOnlyThePackageSets)
{
    for (int16_t typeCall : {5, 13, 14, 19, 32, 33, 34, 35, -1, 37, 1000}) {
        SCOPED_TRACE(typeCall);
        vymdb2rt::Reset();
        uint8_t rec[64];
        std::memset(rec, 0x5A, sizeof rec);
        EXPECT_EQ(ESql(rec, typeCall), 0);
        for (uint8_t b : rec)
            ASSERT_EQ(b, 0x5A);
        EXPECT_EQ(PackageSets(), (std::vector<std::string>{"VYMCOLL ", "NULLID  "}));
        EXPECT_EQ(vymdb2rt::Log().size(), 2u);
        EXPECT_EQ(env->EnvGetTLS()->VymDBMSActv, 0);
    }
}

// The collection sent is the qualifier's first 8 characters, blank-padded.
TEST_P(Udb5Tbl, PackageSetSendsEightCharactersOfTheQualifier)
{
    const struct {
        const char *qual, *sent;
    } cases[] = {{"ABCDEFGHIJ", "ABCDEFGH"}, {"ABC", "ABC     "}, {"", "        "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.qual);
        vymdb2rt::Reset();
        conn->pDBAliasStoredProcQual = c.qual;
        uint8_t rec[8]{};
        ESql(rec, 5);
        ASSERT_FALSE(PackageSets().empty());
        EXPECT_EQ(PackageSets().front(), c.sent);
        EXPECT_EQ(PackageSets().back(), "NULLID  ");
    }
}

// A failing opening package set: 7500 with the SQLCODE, the closing one
// still run, the thread marker cleared.
TEST_P(Udb5Tbl, FailingOpeningPackageSetIsDbmsErrorAndStillCloses)
{
    vymdb2rt::InjectFault({Package(), 0, SQLRT_SET_PACKAGE, 1, -30081, "08001"});
    uint8_t rec[8]{};
    EXPECT_EQ(ESql(rec, 5), DB2_DBMS_ERROR);
    EXPECT_STREQ(Edata().Token1, "SQL Error=-30081");
    EXPECT_EQ(PackageSets().back(), "NULLID  ");
    EXPECT_EQ(env->EnvGetTLS()->VymDBMSActv, 0);
    auto* rtb = static_cast<RDB_ThrdBlk*>(env->EnvGetTLS()->pRdbTb);
    ASSERT_NE(rtb, nullptr);
    EXPECT_STREQ(rtb->dberr.FuncName, ESqlName().c_str());
    EXPECT_EQ(rtb->db.DB2CS.NumErrs, 2);
    EXPECT_EQ(rtb->db.DB2CS.NativeError[0], -30081);
    EXPECT_EQ(rtb->db.DB2CS.SQLCASqlcode, -30081);
    EXPECT_STREQ(rtb->db.DB2CS.SQLState[1], "08001");
}

// A name the runtime cut fails the get-table under the release's title; a
// table list traces the release's exit text.
TEST_P(Udb5Tbl, FailureTitleAndListExitText)
{
    Script(1, {"AL", "ABC"}, {TableRow("A", V{std::string(30, 'B')}, V{std::string("OWNER")}, V{}, V{}, "N")});
    ENV_ThrdDesc* td = env->EnvGetTLS();
    td->Flags &= ~KQT_TDF_ERRACTIVE;
    const int reports = VymSysErrCount();
    CSS_TblRec t;
    EXPECT_EQ(GetTable("AL", &t), -1);
    EXPECT_STREQ(Edata().Token1, "TName");
    EXPECT_EQ(VymSysErrCount(), reports + 1);
    EXPECT_STREQ(VymLastSysErrTitle(), "Get BaseTable Failure");
    td->Flags &= ~KQT_TDF_ERRACTIVE;
    VymTrcClear();
    VymSetTraceMask(KQT_COMP_CSS, 0x3);
    VymTrcCapture(1);
    CSS_TLCtlRec l;
    const int16_t listed = List("ABC", "%", 2, &l);
    VymTrcCapture(0);
    VymSetTraceMask(KQT_COMP_CSS, 0);
    ASSERT_EQ(listed, 0) << Edata().Token1;
    std::string exit, module;
    for (int i = 0; i < VymTrcCount(); ++i) {
        VymTrcRec r{};
        VymTrcGet(i, &r);
        if (std::string(r.Kind) == "STDX" && r.Func == std::string(Db2ReleaseOf(Release())->Prefix) + "TLst") {
            exit = r.Text;
            module = r.Module;
        }
    }
    EXPECT_EQ(exit, Is0500() ? "Get TblList Exit" : "Exit");
    EXPECT_EQ(module, Is0500() ? "cssc250t" : "cssc252t");
}

// A SELECT INTO answering a warning and an OPEN answering 100 are DB2
// errors; the thread marker is 0 again on every way out.
TEST_P(Udb5Tbl, WarningsAndEndOfDataOnAnOpenAreDbmsErrors)
{
    CSS_TblRec t;
    vymdb2rt::InjectFault({Package(), 1, SQLRT_SELECT_INTO, 1, 445, "01004"});
    EXPECT_EQ(GetTable("Orders", &t), DB2_DBMS_ERROR);
    EXPECT_STREQ(Edata().Token1, "SQL Error=445");
    EXPECT_EQ(env->EnvGetTLS()->VymDBMSActv, 0);
    vymdb2rt::InjectFault({Package(), 14, SQLRT_OPEN, 1, 100, "02000"});
    CSS_TLCtlRec l;
    EXPECT_EQ(List("ABC", "Orders", 0, &l), DB2_DBMS_ERROR);
    EXPECT_STREQ(Edata().Token1, "SQL Error=100");
    EXPECT_EQ(env->EnvGetTLS()->VymDBMSActv, 0);
    EXPECT_EQ(GetTable("Nope", &t), DB2_NOT_FOUND);
    EXPECT_STREQ(Edata().Token1, "Cid=ABC,Tbl=Nope");
    EXPECT_EQ(env->EnvGetTLS()->VymDBMSActv, 0);
    ASSERT_EQ(GetTable("Orders", &t), 0) << Edata().Token1;
    EXPECT_EQ(env->EnvGetTLS()->VymDBMSActv, 0);
    ExpectNoMismatch();
}

// The code page tables translate the names sent and the names and codes
// fetched; a fetched creator loses the blanks that pad it to 8.
TEST_P(Udb5Tbl, CodePagesBothWaysAndCreatorsTrimmed)
{
    uint8_t swap[256];
    for (int i = 0; i < 256; ++i)
        swap[i] = static_cast<uint8_t>(std::isalpha(i) ? (std::isupper(i) ? std::tolower(i) : std::toupper(i)) : i);
    conn->pInputCPXlateTable = swap;
    conn->pOutputCPXlateTable = swap;
    Script(14, {}, {{V{std::string("SYSIBM  ")}, V{std::string("SYSTABLES")}, V{int64_t{1}}, V{std::string("T")}},
                    {V{std::string("        ")}, V{std::string("Blank")}, V{int64_t{2}}, V{std::string("V")}}});
    CSS_TLCtlRec l;
    ASSERT_EQ(List("sysibm", "systables", 0, &l), 0) << Edata().Token1;
    ASSERT_FALSE(Calls(14).empty());
    EXPECT_NE(Calls(14)[0].inputs.find("'SYSIBM  '"), std::string::npos) << Calls(14)[0].inputs;
    EXPECT_NE(Calls(14)[0].inputs.find("'SYSTABLES'"), std::string::npos) << Calls(14)[0].inputs;
    ASSERT_EQ(l.NumRecs, 2);
    EXPECT_STREQ(l.pTblList->TblCreator, "sysibm");
    EXPECT_STREQ(l.pTblList->TblName, "systables");
    EXPECT_EQ(l.pTblList->TblType, 't');
    EXPECT_STREQ(l.pTblList->pNext->TblCreator, "");
    EXPECT_STREQ(l.pTblList->pNext->TblName, "bLANK");
    conn->pInputCPXlateTable = conn->pOutputCPXlateTable = nullptr;
    ExpectNoMismatch();
}

// ---- group 0 ----------------------------------------------------------------------------
// Null outputs keep their defaults; fid and tid make the internal id; T1
// sends the name first.
TEST_P(Udb5Tbl, GetTableNullDefaultsAndInternalId)
{
    Script(1, {"AL", "ABC"}, {TableRow("A", V{}, V{}, V{}, V{}, "N")});
    CSS_TblRec t;
    ASSERT_EQ(GetTable("AL", &t), 0) << Edata().Token1;
    EXPECT_STREQ(t.TName, "");
    EXPECT_STREQ(t.CName, "");
    EXPECT_EQ(t.DBMSIntID, 131077);
    const s_AuxD272* aux = Db2Aux(&t.TblAux);
    EXPECT_EQ(aux->KeyCols, 0);
    EXPECT_EQ(aux->KeyOBid, 0);
    EXPECT_EQ(aux->PMapId, -1);
    EXPECT_EQ(aux->PartMode, 'P');
    EXPECT_EQ(aux->LogAttr, 'L');
    ASSERT_EQ(Calls(1).size(), 1u);
    EXPECT_EQ(Calls(1)[0].inputs.find("tname="), 0u) << Calls(1)[0].inputs;
    EXPECT_TRUE(Calls(2).empty());
    ExpectNoMismatch();
}

// T2 runs only with alternate data asked for and a key object id above 0;
// it sends the creator first; not found leaves TBSpace as it was.
TEST_P(Udb5Tbl, PrimaryKeyNameByAlternateDataAndKeyObject)
{
    const struct {
        bool alt;
        int64_t keyobid;
        bool t2Rows;
        bool t2Runs;
        const char* tbspace;
    } cases[] = {
        {false, 3, true, false, ""}, {true, 0, true, false, ""}, {true, 3, true, true, "PK_T"},
        {true, 3, false, true, ""},
    };
    ENV_ThrdDesc* td = env->EnvGetTLS();
    CSS_ThrdBlk tb{};
    void* was = td->pCssTb;
    td->pCssTb = &tb;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.alt) + " " + std::to_string(c.keyobid));
        vymdb2rt::Reset();
        Script(1, {"T", "ABC"}, {TableRow("T", V{}, V{}, V{int64_t{1}}, V{c.keyobid}, "N")});
        if (c.t2Rows)   // else the mirror's: T is not there
            Script(2, {"ABC", "T"}, {{V{std::string("PK_T")}}});
        tb.AltDataReq = c.alt;
        CSS_TblRec t;
        ASSERT_EQ(GetTable("T", &t), 0) << Edata().Token1;
        EXPECT_EQ(!Calls(2).empty(), c.t2Runs);
        if (!Calls(2).empty()) {
            EXPECT_EQ(Calls(2)[0].inputs.find("cname="), 0u) << Calls(2)[0].inputs;
        }
        EXPECT_STREQ(t.TBSpace, c.tbspace);
        ExpectNoMismatch();
    }
    td->pCssTb = was;
}

// A creator over 8 characters or a name over 18 is not in this catalog:
// 7071 without a statement, never a cut name sent.
TEST_P(Udb5Tbl, NamesLongerThanTheHostVariablesAreNotFound)
{
    CSS_TblRec t;
    EXPECT_EQ(GetTable(std::string(19, 'N'), &t), DB2_NOT_FOUND);
    EXPECT_TRUE(OnlyPackageSets());
    cid.pCIDName = "ABCDEFGHI";
    EXPECT_EQ(GetTable("Orders", &t), DB2_NOT_FOUND);
    EXPECT_TRUE(OnlyPackageSets());
    cid.pCIDName = "ABCDEFGH";
    EXPECT_EQ(GetTable(std::string(18, 'N'), &t), DB2_NOT_FOUND);   // fits: asked, not there
    EXPECT_EQ(Calls(1).size(), 1u);
}

// ---- group 1 ----------------------------------------------------------------------------
TEST_P(Udb5Tbl, TriggerCountsOneRowPerEvent)
{
    CSS_TblRec r;
    ASSERT_EQ(Extended("Orders", 'T', &r), 0) << Edata().Token1;   // the mirror: 1 insert, 1 update trigger
    EXPECT_EQ(r.InsTCnt, 1);
    EXPECT_EQ(r.UpdTCnt, 1);
    EXPECT_EQ(r.DelTCnt, 7);
    Script(4, {}, {{V{int64_t{0}}, V{int64_t{40000}}, V{int64_t{2}}}});
    ASSERT_EQ(Extended("Orders", 'T', &r), 0) << Edata().Token1;
    EXPECT_EQ(r.InsTCnt, 7);
    EXPECT_EQ(r.UpdTCnt, 32767);
    EXPECT_EQ(r.DelTCnt, 2);
    ExpectNoMismatch();
}

// The table's row missing is 7071; a failing trigger cursor is a DB2 error.
TEST_P(Udb5Tbl, ExtendedTableFailures)
{
    CSS_TblRec r;
    EXPECT_EQ(Extended("Nope", 'T', &r), DB2_NOT_FOUND);
    EXPECT_STREQ(Edata().Token1, "Cid=ABC,Tbl=Nope");
    EXPECT_TRUE(Calls(4).empty());
    vymdb2rt::InjectFault({Package(), 4, SQLRT_OPEN, 1, -204, "42704"});
    EXPECT_EQ(Extended("Orders", 'T', &r), DB2_DBMS_ERROR);
    EXPECT_STREQ(Edata().Token1, "SQL Error=-204");
    EXPECT_EQ(PackageSets().back(), "NULLID  ");
}

// 5.20 reads the append mode; 5.00 has none and leaves Append as it was.
TEST_P(Udb5Tbl, AppendModeOnlyIn520)
{
    vymdb2rt::Row row = {V{std::string("TS1")}, V{}, V{}, V{int64_t{2}}, V{std::string("Y")}};
    if (!Is0500())
        row.push_back(V{std::string("Y")});
    Script(3, {}, {row});
    CSS_TblRec r;
    ASSERT_EQ(Extended("Orders", 'T', &r), 0) << Edata().Token1;
    const s_AuxD272* aux = Db2Aux(&r.TblAux);
    EXPECT_EQ(aux->DataCapture, 'Y');
    EXPECT_EQ(aux->Append, Is0500() ? '\0' : 'Y');
    EXPECT_EQ(aux->ChkCount, 2);
    EXPECT_STREQ(aux->pTBSpace, "TS1");
    ExpectNoMismatch();
}

// A view's text in pieces: appended in the cursor's order, no terminator,
// the check option from the first row.
TEST_P(Udb5Tbl, ViewTextPiecesIntoTheCallersArea)
{
    Script(5, {"ABC", "BigOrders"}, {{V{int64_t{1}}, V{std::string("C")}, V{int64_t{3600}}, Piece(3600, 'a')},
                                     {V{int64_t{2}}, V{std::string("L")}, V{int64_t{1000}}, Piece(1000, 'b')}});
    auto text = std::make_unique<CSS_ViewText>();
    std::memset(text->ViewText, 'z', sizeof text->ViewText);
    CSS_TblRec r;
    ASSERT_EQ(Extended("BigOrders", 'V', &r, text.get()), 0) << Edata().Token1;
    EXPECT_EQ(text->LenViewText, 4600);
    EXPECT_EQ(std::string(text->ViewText, 4600), std::string(3600, 'a') + std::string(1000, 'b'));
    EXPECT_EQ(text->ViewText[4600], 'z');
    EXPECT_EQ(Db2Aux(&r.TblAux)->ViewChk, 'C');
    ExpectNoMismatch();
    vymdb2rt::Reset();
    EXPECT_EQ(Extended("BigOrders", 'V', &r), 0);   // not asked for: nothing read
    EXPECT_TRUE(OnlyPackageSets());
    EXPECT_EQ(Extended("NoView", 'V', &r, text.get()), DB2_NOT_FOUND);
    EXPECT_EQ(text->LenViewText, 0);
}

// A request without its cached table reads nothing.
TEST_P(Udb5Tbl, ExtendedTableWithoutItsCachedTableIsNotFound)
{
    o = s_CSS_IntObj{};
    o.pCID = &cid;
    o.pObjName = "Orders";
    CSS_TblRec r{};
    r.pObj = &o;
    EXPECT_EQ(Db2ETbl(conn, &r), DB2_NOT_FOUND);
    EXPECT_TRUE(OnlyPackageSets());
}

// A text past the caller's area, a negative length or one past its piece
// fails the read; nothing is written past the area.
TEST_P(Udb5Tbl, ViewTextPiecesThatDoNotFitFailTheRead)
{
    const struct {
        std::vector<vymdb2rt::Row> rows;
        const char* field;
    } cases[] = {
        {std::vector<vymdb2rt::Row>(19, vymdb2rt::Row{V{int64_t{1}}, V{std::string("N")}, V{int64_t{3600}},
                                                        Piece(3600, 'x')}),
         "TextOverflow"},
        {{{V{int64_t{1}}, V{std::string("N")}, V{int64_t{-1}}, Piece(10, 'x')}}, "TextLen"},
        {{{V{int64_t{1}}, V{std::string("N")}, V{int64_t{3601}}, Piece(3600, 'x')}}, "TextLen"},
        {{{V{int64_t{1}}, V{std::string("N")}, V{int64_t{11}}, Piece(10, 'x')}}, "TextLen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        vymdb2rt::Reset();
        Script(5, {}, c.rows);
        auto text = std::make_unique<CSS_ViewText>();
        CSS_TblRec r;
        EXPECT_EQ(Extended("BigOrders", 'V', &r, text.get()), -1);
        EXPECT_EQ(Edata().ExtCode, DB2_NO_STORAGE);
        EXPECT_STREQ(Edata().Token1, c.field);
        EXPECT_LE(text->LenViewText, static_cast<int32_t>(sizeof text->ViewText));
        EXPECT_EQ(Calls(5).back().callType, SQLRT_CLOSE);
    }
}

// ---- group 31 ---------------------------------------------------------------------------
TEST_P(Udb5Tbl, ViewTextGatheredIntoStorageOfItsOwn)
{
    Script(6, {"ABC", "BigOrders"},
           {{V{int64_t{1}}, V{int64_t{3600}}, Piece(3600, 'a')}, {V{int64_t{2}}, V{int64_t{1000}}, Piece(1000, 'b')}});
    s_CSS_ViewRec v;
    ASSERT_EQ(ViewText("BigOrders", &v), 0) << Edata().Token1;
    ASSERT_NE(v.pViewText, nullptr);
    EXPECT_EQ(v.LenViewText, 4601);
    EXPECT_EQ(std::string(v.pViewText), std::string(3600, 'a') + std::string(1000, 'b'));
    mem->MemFree(v.pViewText, static_cast<uint32_t>(v.LenViewText), 0);
    ExpectNoMismatch();
    // The mirror's own view: its text whole.
    vymdb2rt::Reset();
    ASSERT_EQ(ViewText("BigOrders", &v), 0) << Edata().Token1;
    EXPECT_NE(std::string(v.pViewText).find("\"Id\" > 10"), std::string::npos) << v.pViewText;
    EXPECT_EQ(v.LenViewText, static_cast<int32_t>(std::strlen(v.pViewText) + 1));
    mem->MemFree(v.pViewText, static_cast<uint32_t>(v.LenViewText), 0);
}

void* NoStorage(uint32_t, int16_t) { return nullptr; }

TEST_P(Udb5Tbl, ViewTextWithoutRowsOrStorageAllocatesNothing)
{
    s_CSS_ViewRec v;
    EXPECT_EQ(ViewText("NoView", &v), DB2_NOT_FOUND);
    EXPECT_STREQ(Edata().Token1, "Cid=ABC,Tbl=NoView");
    EXPECT_EQ(v.pViewText, nullptr);
    EXPECT_EQ(v.LenViewText, 0);
    vymdb2rt::Reset();
    MEM_PubFunc failing = *memgfloc();
    failing.MemAlloc = &NoStorage;
    void* real = EnvBind.pCompVec[KQT_COMP_MEM];
    EnvBind.pCompVec[KQT_COMP_MEM] = &failing;
    const int16_t rc = ViewText("BigOrders", &v);
    EnvBind.pCompVec[KQT_COMP_MEM] = real;
    EXPECT_EQ(rc, DB2_NO_STORAGE);
    EXPECT_STREQ(Edata().Token1, "Getstg Cid=ABC,Tbl=BigOrders");
    EXPECT_EQ(v.pViewText, nullptr);
}

TEST_P(Udb5Tbl, ViewTextPastTheClobFailsTheRead)
{
    Script(6, {}, std::vector<vymdb2rt::Row>(10, vymdb2rt::Row{V{int64_t{1}}, V{int64_t{3600}}, Piece(3600, 'x')}));
    s_CSS_ViewRec v;
    EXPECT_EQ(ViewText("BigOrders", &v), -1);
    EXPECT_EQ(Edata().ExtCode, DB2_NO_STORAGE);
    EXPECT_STREQ(Edata().Token1, "TextOverflow");
    EXPECT_EQ(v.pViewText, nullptr);
    // 32,767 characters still fit, with their terminator.
    vymdb2rt::Reset();
    std::vector<vymdb2rt::Row> rows(9, vymdb2rt::Row{V{int64_t{1}}, V{int64_t{3600}}, Piece(3600, 'x')});
    rows.push_back({V{int64_t{10}}, V{int64_t{367}}, Piece(367, 'y')});
    Script(6, {}, rows);
    ASSERT_EQ(ViewText("BigOrders", &v), 0) << Edata().Token1;
    EXPECT_EQ(v.LenViewText, 32768);
    EXPECT_EQ(std::strlen(v.pViewText), 32767u);
    mem->MemFree(v.pViewText, static_cast<uint32_t>(v.LenViewText), 0);
}

// ---- group 9 ----------------------------------------------------------------------------
// SelMode picks the section; an exact creator is padded to 8 as the
// catalog stores it, a pattern is sent as it is; 'Z' matches no row.
TEST_P(Udb5Tbl, TableListBySelMode)
{
    const struct {
        const char *cid, *tbl;
        int16_t mode;
        int section;
        const char* sent;
    } cases[] = {
        {"ABC", "Orders", 0, 14, "cname='ABC     '"},
        {"AB%", "Orders", 1, 15, "cname='AB%'"},
        {"ABC", "%", 2, 16, "cname='ABC     '"},
        {"A%", "%s", 3, 17, "cname='A%'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        vymdb2rt::Reset();
        CSS_TLCtlRec l;
        ASSERT_EQ(List(c.cid, c.tbl, c.mode, &l), 0) << Edata().Token1;
        ASSERT_FALSE(Calls(c.section).empty());
        EXPECT_EQ(Calls(c.section)[0].inputs.find(c.sent), 0u) << Calls(c.section)[0].inputs;
        EXPECT_STREQ(l.pTblList->TblCreator, "ABC");
        ExpectNoMismatch();
    }
    // Tables and aliases only: the view letter 'Z'.
    vymdb2rt::Reset();
    CSS_TLCtlRec l{};
    l.hListHeap = heap;
    l.SelMode = 2;
    l.EleType1 = 'T';
    l.EleType2 = 'Z';
    l.EleType3 = 'A';
    std::snprintf(l.CidName, sizeof l.CidName, "ABC");
    std::snprintf(l.TblName, sizeof l.TblName, "%%");
    ASSERT_EQ(Db2TLst(conn, &l), 0) << Edata().Token1;
    for (const s_CSSTblList* e = l.pTblList; e; e = e->pNext)
        EXPECT_NE(e->TblType, 'V') << e->TblName;
    EXPECT_EQ(l.NumRecs, 2);
}

// A creator or name too long for its variable is not in the catalog
// (7071, no statement); a pattern too long fails (7060 "PatternLen").
TEST_P(Udb5Tbl, TableListNamesTooLong)
{
    const struct {
        const char *cid, *tbl;
        int16_t mode;
        int16_t rc;
    } cases[] = {
        {"ABCDEFGHI", "Orders", 0, DB2_NOT_FOUND},
        {"ABC", "NNNNNNNNNNNNNNNNNNN", 0, DB2_NOT_FOUND},
        {"ABCDEFGH%", "Orders", 1, -1},
        {"ABC", "NNNNNNNNNNNNNNNNNN%", 2, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.cid) + "." + c.tbl);
        vymdb2rt::Reset();
        CSS_TLCtlRec l;
        EXPECT_EQ(List(c.cid, c.tbl, c.mode, &l), c.rc);
        if (c.rc == -1) {
            EXPECT_EQ(Edata().ExtCode, DB2_NO_STORAGE);
            EXPECT_STREQ(Edata().Token1, "PatternLen");
        }
        EXPECT_TRUE(OnlyPackageSets());
        EXPECT_EQ(l.pTblList, nullptr);
    }
}

// ---- the 5.00 table forms -----------------------------------------------------------------
// A view of OBJCAT or OBJSTAT: 5.00 knows neither (rights cleared, states
// 0); SYSTABLES of SYSIBM is updatable, SYSVIEWS not; 'X' gives 'I'.
TEST_P(Udb5Tbl, GetTableFormsOfTheRelease)
{
    const struct {
        const char *cid, *name, *type, *status;
        bool upd;
        uint8_t avail0520, avail0500;
        char statusOut;
    } cases[] = {
        {"OBJCAT", "V1", "V", "N", false, CSS_AVAIL_YES, CSS_AVAIL_UNKNOWN, 'V'},
        {"OBJSTAT", "V2", "V", "N", true, CSS_AVAIL_YES, CSS_AVAIL_UNKNOWN, 'V'},
        {"SYSCAT", "V3", "V", "X", false, CSS_AVAIL_YES, CSS_AVAIL_YES, 'I'},
        {"SYSIBM", "SYSTABLES", "T", "N", true, CSS_AVAIL_YES, CSS_AVAIL_YES, 'V'},
        {"SYSIBM", "SYSVIEWS", "T", "N", false, CSS_AVAIL_YES, CSS_AVAIL_YES, 'V'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.cid) + "." + c.name);
        Script(1, {c.name, c.cid}, {TableRow(c.type, V{}, V{}, V{}, V{}, c.status)});
        cid.pCIDName = c.cid;
        CSS_TblRec t;
        ASSERT_EQ(GetTable(c.name, &t), 0) << Edata().Token1;
        const bool upd = Is0500() && std::string(c.cid).rfind("OBJ", 0) == 0 ? false : c.upd;
        EXPECT_EQ(bool(t.Updatable), upd);
        EXPECT_EQ(t.UpdatableAvail, Is0500() ? c.avail0500 : c.avail0520);
        EXPECT_EQ(t.Status, c.statusOut);
        if (*c.type == 'T') {
            EXPECT_EQ(t.TblAux.DBMSRel, Release());
        }
    }
}

// 5.00's table definition has no append mode and no percent free.
TEST_P(Udb5Tbl, TableDefinitionForms)
{
    s_CSS_IntTbl t{};
    s_AuxD272* aux = Db2Aux(&t.DBMSAuxData);
    aux->pTBSpace = "TS";
    aux->pIDX_TBSpace = "IX";
    aux->DataCapture = 'Y';
    aux->PartMode = 'P';
    aux->LogAttr = 'L';
    aux->Append = 'Y';
    aux->PctFree = 20;
    s_CSSDDL_Table d{};
    ASSERT_EQ(Db2DdlTBL(&t, &d, 0), 0);
    const s_Db2CS72_Tbl* part = Db2DdlTbl(&d);
    EXPECT_STREQ(d.pTSpcName, "TS");
    EXPECT_STREQ(part->pISpcName, "IX");
    EXPECT_EQ(part->DataCap, 'Y');
    EXPECT_EQ(part->LogAttr, 'L');
    EXPECT_EQ(part->Append, Is0500() ? '\0' : 'Y');
    EXPECT_EQ(part->PctFree, Is0500() ? 0 : 20);
}

INSTANTIATE_TEST_SUITE_P(Releases, Udb5Tbl, DB2_UDB5_RELEASES);

// 7.20 alike: an extended table request without its cached table.
TEST_F(Db2Tbl, ExtendedTableWithoutItsCachedTableIsNotFound)
{
    s_CSS_IntObj o{};
    o.pCID = &cid;
    o.pObjName = "Orders";
    CSS_TblRec r{};
    r.pObj = &o;
    vymdb2rt::Reset();
    EXPECT_EQ(Db2ETbl(conn, &r), DB2_NOT_FOUND);
    for (const vymdb2rt::LogEntry& e : vymdb2rt::Log())
        EXPECT_EQ(e.section, 0);
}

}  // namespace
