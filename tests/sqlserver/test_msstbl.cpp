// Tables and views of the SQL Server drivers on the three releases: the
// located object's kind and flags, the creator's number and the CID form,
// the column number map, extended attributes and trigger counts, view texts
// (in the caller's 64 KB buffer and in a buffer of their own), the cached
// table's segments, and the same through catalog services.
#include "mssfix.h"

namespace {

using MssTblTest = MssTest;
using vymprocs::At;
using vymprocs::Row;

class Tbl {
public:
    explicit Tbl(s_CSS_IntDBAlias* dba)
    {
        cid.pDBAlias = dba;
        cid.pCIDName = "dbo";
        obj.pDBAlias = dba;
        obj.pCID = &cid;
        obj.pTbl = &tbl;
        tbl.pDBAlias = dba;
        tbl.pCID = &cid;
        tbl.pObj = &obj;
    }
    void Name(const char* name, char type, int32_t id)
    {
        obj.pObjName = tbl.pTblName = name;
        obj.Type = tbl.Type = type;
        obj.DBMSIntID = tbl.DBMSIntID = id;
    }
    s_CSS_IntCID cid{};
    s_CSS_IntObj obj{};
    s_CSS_IntTbl tbl{};
};

class MssTblFix : public MssTblTest {
protected:
    // GTbl for dbo.NAME through a fresh request.
    int16_t Get(Tbl& t, const char* name, CSS_TblRec* q, CSS_ObjRec* o)
    {
        *o = CSS_ObjRec{};
        o->pDBA = t.cid.pDBAlias;
        o->pCID = &t.cid;
        std::snprintf(o->OName, sizeof o->OName, "%s", name);
        *q = CSS_TblRec{};
        q->pBldObj = o;
        Fresh();
        return Vec(conn)->pCssGetTblRec(conn, q);
    }
    // A result row of CSSGETOBJECT for the release.
    Row ObjRow(const char* name, char type, int64_t sysStat, int64_t maxCol = 3, int64_t cols = 3, int64_t cat = 0,
               int64_t status = 0) const
    {
        std::string ty(1, type);
        if (Is65())
            return Row{int64_t{5}, int64_t{77}, status ? status : sysStat, ty, std::string("dbo"), std::string(name)};
        return Row{int64_t{5}, int64_t{77}, maxCol, cols, status, sysStat, ty, cat, std::string("dbo"),
                   std::string(name)};
    }
    void SetUpAlias()
    {
        AddMss();
        conn = Conn();
        dba = Dba();
    }
    s_RDBConnCB* conn = nullptr;
    s_CSS_IntDBAlias* dba = nullptr;
};

TEST_P(MssTblFix, KindFlagsAndStatesByTypeLetter)
{
    SetUpAlias();
    struct Case {
        char type;
        int64_t stat;
        char kind;       // 0: none
        int rw;          // updatable, insertable, deletable
        int rowAvail;
    } cases[] = {
        {'U', 0, 'T', 1, 0},
        {'U', 0x8100, 'T', 0, 0},
        {'U', 0x8000, 'T', 1, 0},
        {'U', 0x0100, 'T', 0, 0},   // 2000 and 7.0: 1 (both bits needed); below
        {'S', 0, 'T', 0, 0},
        {'V', 0, 'V', 0, 2},
        {'X', 0, 0, 0, 0},
    };
    for (const Case& k : cases) {
        Tbl t(dba);
        vymprocs::Reset();
        vymprocs::Script("MSS", Proc("CSSGETOBJECT"), {}, {ObjRow("t1", k.type, k.stat)});
        CSS_TblRec q;
        CSS_ObjRec o;
        ASSERT_EQ(Get(t, "t1", &q, &o), 0) << k.type << Edata().Token1;
        int rw = k.rw;
        if (k.type == 'U' && k.stat == 0x0100 && !Is65())
            rw = 1;
        if (k.type == 'U' && k.stat == 0x8000 && Is65())
            rw = 1;
        EXPECT_EQ(q.Type, k.kind) << k.type;
        EXPECT_EQ(o.Type, k.kind) << k.type;
        EXPECT_EQ(q.Updatable, rw) << k.type << " " << k.stat;
        EXPECT_EQ(q.Insertable, rw) << k.type;
        EXPECT_EQ(q.Deletable, rw) << k.type;
        EXPECT_EQ(q.RowCountAvail, k.rowAvail) << k.type;
        EXPECT_EQ(q.LabelAvail, CSS_AVAIL_NO);
        EXPECT_EQ(q.PosUpdDel, 1);
        if (k.kind == 'T') {
            EXPECT_EQ(q.UpdatableAvail, CSS_AVAIL_YES);
            EXPECT_EQ(q.BaseTblAvail, CSS_AVAIL_NO);
        }
        EXPECT_EQ(q.DBMSIntID, 77);
        EXPECT_EQ(o.DBMSIntID, 77);
        EXPECT_EQ(q.TblAux.DBMSType, Is65() ? '\0' : 'G');
    }
}

// An object row whose creator or name is NULL, which the catalog never
// holds, is a damaged catalog row: the object is refused naming the field.
TEST_P(MssTblFix, AnObjectRowWithoutANameIsRefused)
{
    SetUpAlias();
    const size_t name = Is65() ? 5 : 9;   // the row's TblName; TblUser before it
    struct Case {
        size_t field;
        const char* token;
    } cases[] = {{name - 1, "CName"}, {name, "TName"}};
    for (const Case& k : cases) {
        Tbl t(dba);
        Row row = ObjRow("t1", 'U', 0);
        row[k.field] = vymprocs::Value{};
        vymprocs::Reset();
        vymprocs::Script("MSS", Proc("CSSGETOBJECT"), {}, {row});
        CSS_TblRec q;
        CSS_ObjRec o;
        EXPECT_EQ(Get(t, "t1", &q, &o), KQT_FAILED) << k.token;
        EXPECT_EQ(Edata().ExtCode, CSSERR_CTLBLKFAIL) << k.token;
        EXPECT_STREQ(Edata().Token1, k.token);
        EXPECT_STREQ(o.OName, "t1") << k.token;
    }
}

TEST_P(MssTblFix, CreatorNumberLearntThenTheCidForm)
{
    SetUpAlias();
    Tbl t(dba);
    CSS_TblRec q;
    CSS_ObjRec o;
    vymprocs::Reset();
    ASSERT_EQ(Get(t, "orders", &q, &o), 0) << Edata().Token1;
    EXPECT_NE(LastText().find(Proc("CSSGETOBJECT")), std::string::npos) << LastText();
    EXPECT_EQ(t.cid.DBMSIntID, 1);
    EXPECT_STREQ(q.CName, "dbo");
    EXPECT_STREQ(q.TName, "orders");
    EXPECT_EQ(q.Type, 'T');
    EXPECT_EQ(q.Updatable, 1);
    if (!Is65()) {
        EXPECT_EQ(q.CntCols, 2);
    }
    ASSERT_EQ(Get(t, "v1", &q, &o), 0) << Edata().Token1;
    EXPECT_NE(LastText().find(Proc("CSSCIDOBJECT")), std::string::npos) << LastText();
    EXPECT_EQ(LastOpenDetail().find("CidUid=1,"), 0u) << LastOpenDetail();
    EXPECT_EQ(q.Type, 'V');
    EXPECT_EQ(Count("close"), 2);
    // Not found: 7071 "creator.object", traced as an exit only.
    VymTrcCapture(1);
    VymTrcClear();
    EXPECT_EQ(Get(t, "nothing", &q, &o), CSSERR_CACHENOTFND);
    EXPECT_STREQ(Edata().Token1, "dbo.nothing");
    EXPECT_EQ(Traced("EXCP", Fn("GTbl")), 0);
    // A name the release cannot hold: not found without a call.
    vymprocs::Reset();
    std::string longName(Is65() ? 31 : 64, 'n');
    EXPECT_EQ(Get(t, longName.c_str(), &q, &o), CSSERR_CACHENOTFND);
    EXPECT_EQ(Count("open"), Is65() ? 0 : 1);
}

TEST_P(MssTblFix, ColumnNumberMapOnlyWhenNumbersHaveGaps)
{
    if (Is65())
        GTEST_SKIP() << "6.5 has no column number map";
    SetUpAlias();
    struct Case {
        int64_t maxCol, cols;
        bool map;
    } cases[] = {{3, 3, false}, {5, 3, true}};
    for (const Case& k : cases) {
        Tbl t(dba);
        vymprocs::Reset();
        vymprocs::Script("MSS", Proc("CSSGETOBJECT"), {}, {ObjRow("t1", 'U', 0, k.maxCol, k.cols, 0x80)});
        CSS_TblRec q;
        CSS_ObjRec o;
        ASSERT_EQ(Get(t, "t1", &q, &o), 0);
        const s_AuxMss80* a = MssAux80(q.TblAux);
        EXPECT_EQ(a->pColIdSub != nullptr, k.map);
        EXPECT_EQ(a->MaxColId, k.maxCol);
        EXPECT_EQ(q.CntCols, k.cols);
        EXPECT_EQ(a->TblCat, 0x80);
        EXPECT_EQ(q.TblAux.DBMSRel, Rel().Ver);
    }
    // The map refused: the table is not delivered without it.
    Tbl t(dba);
    vymprocs::Reset();
    vymprocs::Script("MSS", Proc("CSSGETOBJECT"), {}, {ObjRow("t1", 'U', 0, 5, 3)});
    VymFaultSet("MemEHeapAllocEntry", 1);
    CSS_TblRec q;
    CSS_ObjRec o;
    EXPECT_EQ(Get(t, "t1", &q, &o), KQT_FAILED);
    VymFaultClearAll();
    EXPECT_EQ(Edata().ExtCode, CSSERR_CTLBLKFAIL);
    EXPECT_STREQ(Edata().Token1, "pColIdSub");
    EXPECT_EQ(Count("close"), 1);
}

TEST_P(MssTblFix, PositionedUpdateOffOnTheConnection)
{
    SetUpAlias();
    char keep = conn->pAttr->PositionedUpd;
    conn->pAttr->PositionedUpd = 'N';
    Tbl t(dba);
    CSS_TblRec q;
    CSS_ObjRec o;
    EXPECT_EQ(Get(t, "orders", &q, &o), 0);
    EXPECT_EQ(q.PosUpdDel, 0);
    EXPECT_EQ(Get(t, "v1", &q, &o), 0);
    EXPECT_EQ(q.PosUpdDel, 0);
    conn->pAttr->PositionedUpd = keep;
}

TEST_P(MssTblFix, ExtendedAttributesOfATable)
{
    SetUpAlias();
    Tbl t(dba);
    t.Name("orders", 'T', 42);
    Row row = Is65() ? Row{int64_t{0}, int64_t{4}, int64_t{9}, int64_t{0}, int64_t{1234}, int64_t{99}, int64_t{0x80},
                           int64_t{1}, int64_t{-2}, std::string("default")}
                     : Row{int64_t{9}, int64_t{3}, int64_t{0}, int64_t{2}, int64_t{90}, int64_t{-1},
                           std::string("FG1"), std::string("Y"), int64_t{0}, std::string("TG"), std::string("")};
    vymprocs::Script("MSS", Proc("CSSEXPOBJECT"), {"42"}, {row});
    CSS_TblRec q{};
    q.pObj = &t.obj;
    q.DBMSIntID = 42;
    MssAux80(q.TblAux)->TblCat = 0x80;
    Fresh();
    ASSERT_EQ(Vec(conn)->pCssExpTblRec(conn, &q), 0) << Edata().Token1;
    EXPECT_EQ(q.RowCount, 9);
    EXPECT_EQ(q.RowCountAvail, CSS_AVAIL_YES);
    EXPECT_EQ(q.UpdRqBlk.GetRowCount, 1);
    EXPECT_EQ(q.TrigCntAvail, CSS_AVAIL_YES);
    EXPECT_EQ(q.GetDBMSAux, 'Y');
    EXPECT_EQ(q.TblAux.DBMSType, 'G');
    EXPECT_EQ(q.TblAux.DBMSRel, Rel().Ver);
    EXPECT_EQ(t.tbl.TChkActv, 1);
    if (Is65()) {
        // Trigger ids: 1 where a trigger is.
        EXPECT_EQ(q.DelTCnt, 0);
        EXPECT_EQ(q.InsTCnt, 1);
        EXPECT_EQ(q.UpdTCnt, 1);
        EXPECT_EQ(q.CntCols, 4);
        const s_AuxMss65* a = MssAux65(q.TblAux);
        EXPECT_STREQ(a->pSegName, "default");
        EXPECT_EQ(a->SegId, -2);
        EXPECT_EQ(a->UTrigid, 99);
    } else {
        EXPECT_EQ(q.DelTCnt, 3);
        EXPECT_EQ(q.InsTCnt, 0);
        EXPECT_EQ(q.UpdTCnt, 2);
        const s_AuxMss80* a = MssAux80(q.TblAux);
        EXPECT_EQ(a->FillFact, 90);
        EXPECT_EQ(a->GrpId, -1);
        EXPECT_STREQ(a->pGrpName, "FG1");
        EXPECT_EQ(a->GrpStatus, 'Y');
        EXPECT_EQ(a->TxtId, 0);
        EXPECT_EQ(a->pTxtName, nullptr);   // no text group
        // Category without 0x80: no table checks.
        MssAux80(q.TblAux)->TblCat = 0;
        ASSERT_EQ(Vec(conn)->pCssExpTblRec(conn, &q), 0);
        EXPECT_EQ(t.tbl.TChkActv, 0);
    }
    // A refused sink fails (7058), no row is not found.
    VymFaultSet("MemSinkString", 1);
    Fresh();
    EXPECT_EQ(Vec(conn)->pCssExpTblRec(conn, &q), KQT_FAILED);
    VymFaultClearAll();
    EXPECT_EQ(Edata().ExtCode, CSSERR_STRSINKFAIL);
    q.DBMSIntID = 43;
    EXPECT_EQ(Vec(conn)->pCssExpTblRec(conn, &q), CSSERR_CACHENOTFND);
    EXPECT_STREQ(Edata().Token1, Is65() ? "MSS.dbo.orders" : "Name=MSS.dbo.orders");
}

TEST_P(MssTblFix, ViewTextIntoTheCallersBufferStaysInIt)
{
    SetUpAlias();
    Tbl t(dba);
    t.Name("v9", 'V', 50);
    auto rows = [&](std::vector<std::string> pieces) {
        std::vector<Row> r;
        int seq = 0;
        for (auto& p : pieces)
            r.push_back(Is65() ? Row{p} : Row{int64_t{++seq}, p});
        return r;
    };
    auto vt = std::make_unique<CSS_ViewText>();
    CSS_TblRec q{};
    q.pObj = &t.obj;
    q.DBMSIntID = 50;
    q.pViewText = vt.get();
    // Without GetViewStatus: no call.
    vymprocs::Reset();
    ASSERT_EQ(Vec(conn)->pCssExpTblRec(conn, &q), 0);
    EXPECT_EQ(Count("open"), 0);
    q.UpdRqBlk.GetViewStatus = 1;
    vymprocs::Script("MSS", Proc("CSSGETVIEW"), {"50"}, rows({"abc", "", "def"}));
    ASSERT_EQ(Vec(conn)->pCssExpTblRec(conn, &q), 0) << Edata().Token1;
    EXPECT_EQ(vt->LenViewText, 6);
    EXPECT_EQ(std::string(vt->ViewText, 6), "abcdef");
    // Only a bad row: no text, yet found.
    vt->LenViewText = 0;
    vymprocs::Reset();
    vymprocs::Script("MSS", Proc("CSSGETVIEW"), {"50"}, rows({""}));
    EXPECT_EQ(Vec(conn)->pCssExpTblRec(conn, &q), 0);
    EXPECT_EQ(vt->LenViewText, 0);
    // No row: not found. A text beyond the buffer: refused, nothing written past it.
    vymprocs::Reset();
    vymprocs::Script("MSS", Proc("CSSGETVIEW"), {"50"}, {});
    EXPECT_EQ(Vec(conn)->pCssExpTblRec(conn, &q), CSSERR_CACHENOTFND);
    vymprocs::Reset();
    vymprocs::Script("MSS", Proc("CSSGETVIEW"), {"50"}, rows({"xyz"}));
    vt->LenViewText = CSS_VIEWTEXT_MAX - 2;
    Fresh();
    EXPECT_EQ(Vec(conn)->pCssExpTblRec(conn, &q), KQT_FAILED);
    EXPECT_STREQ(Edata().Token1, "TextOverflow");
    EXPECT_EQ(vt->LenViewText, CSS_VIEWTEXT_MAX - 2);
    EXPECT_EQ(Count("close"), 1);
}

TEST_P(MssTblFix, ViewTextCapacityGrowthAndHandOver)
{
    SetUpAlias();
    auto rows = [&](const std::string& text) {
        std::vector<Row> r;
        int seq = 0;
        for (size_t i = 0; i < text.size(); i += 255) {
            std::string p = text.substr(i, 255);
            r.push_back(Is65() ? Row{p} : Row{int64_t{++seq}, p});
        }
        return r;
    };
    struct Case {
        int64_t viewLen;
        int32_t cap;           // 2000 and 7.0
        int32_t cap65;
        size_t textLen;
    } cases[] = {
        {7, 8, 8, 7},      // exactly capacity - 1: fits with its terminator
        {7, 8, 8, 8},      // one more byte: grows before the row is copied
        {8, 16, 9, 8},
        {8, 16, 9, 15},
        {600, 608, 601, 700},
    };
    for (const Case& k : cases) {
        Tbl t(dba);
        t.Name("v9", 'V', 50);
        int32_t cap = Is65() ? k.cap65 : k.cap;
        std::string text;
        for (size_t i = 0; i < k.textLen; ++i)
            text += static_cast<char>('a' + i % 26);
        vymprocs::Reset();
        vymprocs::Script("MSS", Proc("CSSEXPVIEW"), {"50"}, {Row{k.viewLen}});
        vymprocs::Script("MSS", Proc("CSSGETVIEW"), {"50"}, rows(text));
        s_CSS_ViewRec v{&t.tbl, 0, nullptr};
        if (k.textLen <= 8 && cap == 8) {
            // A text of exactly capacity - 1 is handed over in the first
            // block; one byte more takes a second one (the buffer grows).
            VymFaultSet("MemAlloc", 2);
            Fresh();
            int16_t rc = Vec(conn)->pCssGetVueText(conn, &v);
            VymFaultClearAll();
            if (k.textLen == 8) {
                EXPECT_EQ(rc, KQT_FAILED) << k.viewLen << "/" << k.textLen;
                EXPECT_STREQ(Edata().Token1, "ViewTextArea");
                EXPECT_EQ(v.pViewText, nullptr);
                EXPECT_EQ(v.LenViewText, 0);
            } else {
                ASSERT_EQ(rc, 0) << k.viewLen << "/" << k.textLen << Edata().Token1;
                EXPECT_EQ(mem->MemFree(v.pViewText, static_cast<uint32_t>(v.LenViewText), 0), 0);
            }
        }
        // Again without the fault: CSSEXPVIEW is not asked twice.
        Fresh();
        ASSERT_EQ(Vec(conn)->pCssGetVueText(conn, &v), 0) << Edata().Token1;
        EXPECT_EQ(t.tbl.VueTextLen, cap) << k.viewLen;
        ASSERT_EQ(v.LenViewText, static_cast<int32_t>(k.textLen) + 1);
        EXPECT_EQ(std::string(v.pViewText), text);
        int expviews = 0;
        for (const vymprocs::LogEntry& e : vymprocs::Log())
            expviews += e.what == "open" && e.text.find("CSSEXPVIEW") != std::string::npos;
        EXPECT_EQ(expviews, 1);
        // The caller frees it with its length.
        EXPECT_EQ(mem->MemFree(v.pViewText, static_cast<uint32_t>(v.LenViewText), 0), 0);
    }
    // A negative length is refused; no view is not found.
    Tbl t(dba);
    t.Name("v9", 'V', 51);
    vymprocs::Reset();
    vymprocs::Script("MSS", Proc("CSSEXPVIEW"), {"51"}, {Row{int64_t{-5}}});
    s_CSS_ViewRec v{&t.tbl, 0, nullptr};
    Fresh();
    EXPECT_EQ(Vec(conn)->pCssGetVueText(conn, &v), KQT_FAILED);
    EXPECT_STREQ(Edata().Token1, "ViewLen");
    t.Name("v9", 'V', 52);
    EXPECT_EQ(Vec(conn)->pCssGetVueText(conn, &v), CSSERR_CACHENOTFND);
    EXPECT_STREQ(Edata().Token1, "MSS.dbo.v9");
}

// The cached table's segments; a failed lookup leaves the error area as it was.
TEST_P(MssTblFix, InternaliseLocatesSegmentsAndKeepsTheErrorArea)
{
    SetUpAlias();
    Tbl t(dba);
    t.Name("orders", 'T', 42);
    t.tbl.DBMSAuxData.DBMSType = 'G';
    t.tbl.DBMSAuxData.DBMSRel = Rel().Ver;
    const char* seg = Is65() ? "default" : "PRIMARY";
    if (Is65())
        MssAux65(t.tbl.DBMSAuxData)->pSegName = seg;
    else
        MssAux80(t.tbl.DBMSAuxData)->pGrpName = seg;
    ASSERT_EQ(Vec(conn)->pCssIntTBLProc(&t.tbl, nullptr, 1), 0);
    s_CSSIntSeg* found = Is65() ? MssAux65(t.tbl.DBMSAuxData)->pSegSpc : MssAux80(t.tbl.DBMSAuxData)->pFileGrp;
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->pName, seg);
    if (Is65())
        MssAux65(t.tbl.DBMSAuxData)->pSegName = "nosuch";
    else
        MssAux80(t.tbl.DBMSAuxData)->pGrpName = "nosuch";
    td->Edata.ExtCode = 4242;
    KqtSetToken(td->Edata.Token1, "before");
    EXPECT_EQ(Vec(conn)->pCssIntTBLProc(&t.tbl, nullptr, 1), 0);
    EXPECT_EQ(td->Edata.ExtCode, 4242);
    EXPECT_STREQ(td->Edata.Token1, "before");
    found = Is65() ? MssAux65(t.tbl.DBMSAuxData)->pSegSpc : MssAux80(t.tbl.DBMSAuxData)->pFileGrp;
    EXPECT_EQ(found, nullptr);
}

// The table's storage into its data definition object; a view (mode 99)
// leaves the object as it was.
TEST_P(MssTblFix, DataDefinitionCarriesFileGroupsOrTheSegment)
{
    SetUpAlias();
    Tbl t(dba);
    t.Name("orders", 'T', 42);
    struct Case {
        char status;
        char def;
    } cases[] = {{'\0', 'N'}, {'d', 'Y'}};
    for (const Case& k : cases) {
        s_CSSDDL_Table obj{};
        if (Is65()) {
            s_AuxMss65* a = MssAux65(t.tbl.DBMSAuxData);
            a->pSegName = "seg1";
            a->SegStatus = k.status;
            ASSERT_EQ(Vec(conn)->pCssDdlTBLProc(&t.tbl, &obj, 0), 0);
            const auto* d = MssDdlPart<s_Sqlserver65_Tbl>(obj.DbmsData);
            EXPECT_STREQ(d->pSegName, "seg1");
            EXPECT_EQ(d->DefSeg, k.def);
        } else {
            s_AuxMss80* a = MssAux80(t.tbl.DBMSAuxData);
            a->pGrpName = "PRIMARY";
            a->GrpStatus = k.status;
            a->pTxtName = k.status ? "TEXTS" : nullptr;
            a->TxtStatus = k.status ? 0 : 'd';
            a->FillFact = 90;
            ASSERT_EQ(Vec(conn)->pCssDdlTBLProc(&t.tbl, &obj, 0), 0);
            const auto* d = MssDdlPart<s_Sqlserver80_Tbl>(obj.DbmsData);
            EXPECT_STREQ(d->pGrpName, "PRIMARY");
            EXPECT_EQ(d->DefGrp, k.def);
            EXPECT_EQ(d->pTxtName, a->pTxtName);
            EXPECT_EQ(d->DefTxt, k.def == 'Y' ? 'N' : 'Y');
            EXPECT_EQ(d->FillFact, 90);
            EXPECT_EQ(d->pREQGrp, nullptr);
        }
        s_CSSDDL_Table view{};
        ASSERT_EQ(Vec(conn)->pCssDdlTBLProc(&t.tbl, &view, 99), 0);
        EXPECT_EQ(view.DbmsData.Area[0], 0);
        EXPECT_EQ(std::memcmp(view.DbmsData.Area, u_CSSDDL_DbmsData{}.Area, sizeof view.DbmsData.Area), 0);
    }
}

// Through catalog services: handles, attributes, the view's text.
TEST_P(MssTblFix, ThroughCatalogServices)
{
    SetUpAlias();
    RDB_TblDef def{};
    ASSERT_EQ(css->pCSSGetTblHandle("MSS", "dbo", "orders", &def), 0) << Edata().Token1;
    EXPECT_EQ(def.Type, 'T');
    s_CSSTblAttrReq req{};
    req.GetRowCount = req.GetTrigCnt = req.GetUpdatable = 1;
    s_CSSTblAttr attr{};
    ASSERT_EQ(css->pCSSTblAttr(&def, &req, &attr), 0) << Edata().Token1;
    EXPECT_EQ(attr.Updatable, 1);
    EXPECT_EQ(attr.RowCount, 0);
    RDB_TblDef view{};
    ASSERT_EQ(css->pCSSGetTblHandle("MSS", "dbo", "v1", &view), 0) << Edata().Token1;
    EXPECT_EQ(view.Type, 'V');
    EXPECT_EQ(css->pCSSGetTblHandle("MSS", "dbo", "nothing", &def), CSSERR_TBL_NOT_FOUND);
}

INSTANTIATE_TEST_SUITE_P(Releases, MssTblFix, ::testing::ValuesIn(kMssReleases), MssParamName);

}  // namespace
