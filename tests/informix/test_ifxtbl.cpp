// Tables and views of the Informix drivers: GTbl's kinds (catalog tables
// below 100, views, private, public and remote synonyms, a letter it does not
// know), ETbl's trigger counts, dbspace and view text pieces (and the
// caller's area that the text must not leave), the table list's type
// letters, and VTxt's area sizes, growth and failures, on both releases.
#include "ifxfix.h"

namespace {

using IfxTblTest = IfxTest;
using vymprocs::At;
using vymprocs::Row;

TEST_P(IfxTblTest, KindsOfALocatedObject)
{
    AddIfx();
    s_RDBConnCB* conn = Conn();
    const int O = Rel().Owner, N = Rel().Name_;
    // Ids 99 and 100 sit on either side of the limit: both are tables, but 99 counts as a catalog
    // table and is not writable. P and S both become object type S, with S alone public, and a
    // location makes the synonym remote. The unknown letter X leaves the type 0 and the call still
    // succeeds.
    struct Case {
        int id;
        const char* type;
        const char* loc;
        char objType;
        bool writable;
        bool publicSyn;
        bool remote;
    } cases[] = {
        {99, "T", "", 'T', false, false, false},   {100, "T", "", 'T', true, false, false},
        {101, "V", "", 'V', false, false, false},  {102, "P", "", 'S', false, false, false},
        {103, "S", "", 'S', false, true, false},   {104, "S", "db@srv", 'S', false, true, true},
        {105, "X", "", '\0', false, false, false},
    };
    for (const Case& k : cases) {
        vymprocs::Reset();
        // Column order: the value for PartNum, the table id, the row count 42, the values for FExt
        // and NExt, the column count 3, type letter, lock level, owner, name, location, target
        // owner and target name. The location is 64 wide when Ver is 21 and 37 otherwise.
        vymprocs::Script("IFX", Proc("CSSGOBJ"), {},
                         {Row{int64_t{7000}, int64_t{k.id}, int64_t{42}, int64_t{32}, int64_t{64}, int64_t{3},
                              std::string(k.type), std::string("R"), Pad("informix", O), Pad("tab", N),
                              Pad(k.loc, Rel().Ver == 21 ? 64 : 37), Pad("tarown", O), Pad("target", N)}});
        CSS_TblRec q;
        CSS_ObjRec o;
        s_CSS_IntCID c;
        ASSERT_EQ(GetTbl(conn, "informix", "tab", &q, &o, &c), 0) << k.id;
        EXPECT_EQ(o.Type, k.objType) << k.id;
        EXPECT_EQ(q.DBMSIntID, k.id);
        EXPECT_EQ(o.DBMSIntID, k.id);
        EXPECT_EQ(q.CntCols, 3);
        EXPECT_EQ(q.RowCount, 42);
        EXPECT_EQ(q.TblAux.DBMSType, 'I');
        EXPECT_EQ(q.TblAux.DBMSRel, Rel().Ver);
        EXPECT_EQ(q.LabelAvail, k.objType == 'S' ? CSS_AVAIL_UNKNOWN : CSS_AVAIL_NO) << k.id;
        EXPECT_EQ(q.Updatable && q.Insertable && q.Deletable, k.writable) << k.id;
        EXPECT_EQ(o.PublicSyn, k.publicSyn) << k.id;
        EXPECT_EQ(q.RemoteObj, k.remote) << k.id;
        if (k.objType == 'S') {
            // The request names the synonym's target.
            EXPECT_STREQ(q.CName, "tarown");
            EXPECT_STREQ(q.TName, "target");
            EXPECT_STREQ(q.LName, k.loc);
            EXPECT_EQ(q.RowCountAvail, CSS_AVAIL_UNKNOWN);
        } else {
            EXPECT_STREQ(q.CName, "informix");
            EXPECT_STREQ(q.TName, "tab");
            EXPECT_STREQ(o.OName, "tab");
        }
        if (k.objType == 'T') {
            EXPECT_EQ(q.UpdatableAvail, CSS_AVAIL_YES);
            const s_AuxIfx72* a = IfxAuxTbl(q.TblAux);
            EXPECT_EQ(a->PartNum, 7000);
            EXPECT_EQ(a->FExt, 32);
            EXPECT_EQ(a->NExt, 64);
            EXPECT_EQ(a->LockLevel, 'R');
        }
        // The row carries a count of 42 for views and synonyms too, and RowCount holds it. The
        // flag tells a caller whether the number means anything: NO for a view, UNKNOWN for a
        // synonym.
        if (k.objType == 'V') {
            EXPECT_EQ(q.Status, 'V');
            EXPECT_EQ(q.RowCountAvail, CSS_AVAIL_NO);
        }
    }
}

TEST_P(IfxTblTest, TheMirrorNumbersTablesFrom100WithTheirStorage)
{
    AddIfx();
    s_RDBConnCB* conn = Conn();
    CSS_TblRec q;
    CSS_ObjRec o;
    s_CSS_IntCID c;
    ASSERT_EQ(GetTbl(conn, "informix", "customer", &q, &o, &c), 0) << Edata().Token1;
    EXPECT_EQ(q.DBMSIntID, 101);   // the view comes first
    EXPECT_EQ(q.Type, 'T');
    EXPECT_EQ(q.CntCols, 6);
    EXPECT_TRUE(q.Updatable);
    EXPECT_EQ(IfxAuxTbl(q.TblAux)->FExt, 16);
    EXPECT_EQ(IfxAuxTbl(q.TblAux)->LockLevel, 'P');
    // The same records are used again, so what the table left in them has to be overwritten: the
    // type goes from T to V and the id from 101 to 100.
    ASSERT_EQ(GetTbl(conn, "informix", "big_orders", &q, &o, &c), 0);
    EXPECT_EQ(q.Type, 'V');
    EXPECT_EQ(q.DBMSIntID, 100);
}

// The cached object of an extended request.
struct ExpObj {
    // The tests point q.pObj at this member, so an ExpObj has to stay where it is once it is wired
    // up.
    s_CSS_IntObj obj{};
    CSS_TblRec q{};
    // Starts zeroed, so LenViewText is 0 and the first piece goes to the front of the area.
    std::unique_ptr<CSS_ViewText> text = std::make_unique<CSS_ViewText>();
};

TEST_P(IfxTblTest, ExtendedAttributesOfATableAndTheViewTextPieces)
{
    AddIfx();
    s_RDBConnCB* conn = Conn();
    // A table: trigger counts, checks, dbspace.
    vymprocs::Script("IFX", Proc("CSSEOBJ"), {},
                     {Row{int64_t{2}, int64_t{1}, int64_t{2}, int64_t{3}, Pad("datadbs", Rel().Name_)}});
    ExpObj t;
    t.obj.pTbl = FakeTbl(100);
    t.obj.pDBAlias = Dba();
    t.q.pObj = &t.obj;
    t.q.DBMSIntID = 100;
    ASSERT_EQ(Vec(conn)->pCssExpTblRec(conn, &t.q), 0) << Edata().Token1;
    EXPECT_EQ(t.q.GetDBMSAux, 'Y');
    // The three counts differ, so a mix-up between insert, update and delete would show.
    EXPECT_EQ(t.q.InsTCnt, 1);
    EXPECT_EQ(t.q.UpdTCnt, 2);
    EXPECT_EQ(t.q.DelTCnt, 3);
    EXPECT_EQ(t.q.TrigCntAvail, CSS_AVAIL_YES);
    // This result is looked for in the cached table behind obj, not in the request.
    EXPECT_TRUE(t.obj.pTbl->TChkActv);
    ASSERT_NE(IfxAuxTbl(t.q.TblAux)->pDBSName, nullptr);
    EXPECT_STREQ(IfxAuxTbl(t.q.TblAux)->pDBSName, "datadbs");
    // A dbspace name that cannot be sunk fails, naming it.
    VymFaultSet("MemSinkString", 1);
    Fresh();
    EXPECT_EQ(Vec(conn)->pCssExpTblRec(conn, &t.q), KQT_FAILED);
    VymFaultClearAll();
    EXPECT_EQ(Edata().ExtCode, CSSERR_STRSINKFAIL);
    EXPECT_STREQ(Edata().Token1, "datadbs");

    // A view: the mirror's pieces of 64, 64 and 10 characters, a blank after the last.
    ExpObj v;
    v.obj.pTbl = FakeTbl(100, 'V');
    v.obj.pDBAlias = Dba();
    v.q.pObj = &v.obj;
    v.q.DBMSIntID = 100;
    v.q.UpdRqBlk.GetViewStatus = 1;
    v.q.pViewText = v.text.get();
    vymprocs::Reset();
    ASSERT_EQ(Vec(conn)->pCssExpTblRec(conn, &v.q), 0) << Edata().Token1;
    EXPECT_EQ(std::string(v.text->ViewText, v.text->LenViewText), kIfxViewText + " ");
    EXPECT_EQ(Opens(Proc("CSSGVUE")), 1);
    // The caller's area is not left: a text that does not fit is refused.
    v.text->LenViewText = CSS_VIEWTEXT_MAX - 100;
    Fresh();
    // Text is appended at LenViewText, which here leaves room for 100 characters. The first piece
    // of 64 fits and leaves 36; the second, also 64, does not fit and is refused whole, so the
    // length stops at the maximum less 36.
    EXPECT_EQ(Vec(conn)->pCssExpTblRec(conn, &v.q), KQT_FAILED);
    EXPECT_EQ(Edata().ExtCode, CSSERR_CTLBLKFAIL);
    EXPECT_STREQ(Edata().Token1, "TextOverflow");
    EXPECT_EQ(v.text->LenViewText, CSS_VIEWTEXT_MAX - 100 + 64);   // the first piece fitted
    // One for the good call and one for the refused one: the overflow must not leave the cursor
    // open.
    EXPECT_EQ(Count("close"), 2);
    // A synonym reads nothing.
    ExpObj s;
    s.obj.pTbl = FakeTbl(103, 'S');
    s.q.pObj = &s.obj;
    vymprocs::Reset();
    EXPECT_EQ(Vec(conn)->pCssExpTblRec(conn, &s.q), 0);
    EXPECT_TRUE(vymprocs::Log().empty());
}

// A creator or object name that is NULL, which the catalog never holds, is
// a damaged catalog row: the object or list fails naming the field, never an
// entry without its name. A name of blanks is the catalog's own and stays.
TEST_P(IfxTblTest, RowsWithoutANameAreRefused)
{
    AddIfx();
    s_RDBConnCB* conn = Conn();
    const int O = Rel().Owner, N = Rel().Name_;
    const vymprocs::Value null{};
    // Here and in tbl below, owner and name alone vary and the other columns stay as they are, so
    // a refusal can be put down to the name that was replaced. A default Value stands for NULL.
    auto obj = [&](const vymprocs::Value& owner, const vymprocs::Value& name) {
        return Row{int64_t{7000}, int64_t{100}, int64_t{42}, int64_t{32}, int64_t{64}, int64_t{3}, std::string("T"),
                   std::string("R"), owner, name, Pad("", Rel().Ver == 21 ? 64 : 37), Pad("", O), Pad("", N)};
    };
    auto tbl = [&](const vymprocs::Value& owner, const vymprocs::Value& name) {
        return Row{int64_t{5}, std::string("T"), owner, name};
    };
    const std::string owner = Pad("informix", O), name = Pad("tab", N);
    // The lists get a good row first, so their failure comes after a row that was accepted. For
    // the object name an empty string is refused just as NULL is, with the same token.
    struct Case {
        const char* proc;
        std::vector<Row> rows;
        const char* token;
    } cases[] = {
        {"CSSGOBJ", {obj(null, name)}, "CName"},
        {"CSSGOBJ", {obj(owner, null)}, "TName"},
        {"CSSGOBJ", {obj(owner, std::string())}, "TName"},
        {"CSSLTBL", {tbl(owner, name), tbl(null, name)}, "TblCreator"},
        {"CSSLTBL", {tbl(owner, name), tbl(owner, null)}, "TblName"},
        {"CSSLCID", {Row{owner}, Row{null}}, "CName"},
    };
    for (const Case& k : cases) {
        vymprocs::Reset();
        vymprocs::Script("IFX", Proc(k.proc), {}, k.rows);
        const std::string proc = k.proc;
        int16_t rc;
        if (proc == "CSSGOBJ") {
            CSS_TblRec q;
            CSS_ObjRec o;
            s_CSS_IntCID c;
            rc = GetTbl(conn, "informix", "tab", &q, &o, &c);
        } else if (proc == "CSSLTBL") {
            CSS_TLCtlRec req{};
            req.pDBA = Dba();
            req.hListHeap = Heap();
            req.EleType1 = 'T';
            std::snprintf(req.CidName, sizeof req.CidName, "%%");
            std::snprintf(req.TblName, sizeof req.TblName, "%%");
            rc = Vec(conn)->pCssGetTblList(conn, &req);
        } else {
            CSS_CLCtlRec req{};
            req.pDBA = Dba();
            req.hListHeap = Heap();
            std::snprintf(req.CidName, sizeof req.CidName, "%%");
            rc = Vec(conn)->pCssGetCidList(conn, &req);
        }
        EXPECT_EQ(rc, KQT_FAILED) << proc << " " << k.token;
        EXPECT_EQ(Edata().ExtCode, CSSERR_CTLBLKFAIL) << proc << " " << k.token;
        EXPECT_STREQ(Edata().Token1, k.token) << proc;
        EXPECT_EQ(Count("close"), 1) << proc << " " << k.token;
    }
}

TEST_P(IfxTblTest, TheListAsksForSynonymsAsPublicAndPrivate)
{
    AddIfx();
    s_RDBConnCB* conn = Conn();
    vymprocs::Script("IFX", Proc("CSSLTBL"), {},
                     {Row{int64_t{5}, std::string("P"), Pad("informix", Rel().Owner), std::string("priv")},
                      Row{int64_t{6}, std::string("T"), std::string("informix"), Pad("tab", Rel().Name_)}});
    for (char syn : {'S', 'Z'}) {
        vymprocs::Reset();
        vymprocs::Script("IFX", Proc("CSSLTBL"), {},
                         {Row{int64_t{5}, std::string("P"), Pad("informix", Rel().Owner), std::string("priv")},
                          Row{int64_t{6}, std::string("T"), std::string("informix"), Pad("tab", Rel().Name_)}});
        CSS_TLCtlRec req{};
        req.pDBA = Dba();
        req.hListHeap = Heap();
        req.SelMode = 2;
        req.EleType1 = 'T';
        req.EleType2 = 'Z';
        req.EleType3 = 'A';
        req.EleType4 = syn;
        // Tied to the round so that both settings are seen: the row's first column, 5, shows up as
        // TblRowCount when this is set, and 0 does otherwise.
        req.SetRowCnt = syn == 'S';
        std::snprintf(req.CidName, sizeof req.CidName, "informix");
        std::snprintf(req.TblName, sizeof req.TblName, "%%");
        ASSERT_EQ(Vec(conn)->pCssGetTblList(conn, &req), 0);
        std::string detail;
        for (const vymprocs::LogEntry& e : vymprocs::Log())
            if (e.what == "open")
                detail = e.detail;
        // A request for synonyms, S, goes out as two letters, S and P. The A is not passed on, and
        // places without a kind hold Z: T, Z, A, S becomes T, Z, S, P, while T, Z, A, Z becomes T,
        // Z, Z, Z.
        std::string types = syn == 'S' ? "Obj_Type1='T', Obj_Type2='Z', Obj_Type3='S', Obj_Type4='P'"
                                       : "Obj_Type1='T', Obj_Type2='Z', Obj_Type3='Z', Obj_Type4='Z'";
        EXPECT_NE(detail.find(types), std::string::npos) << detail;
        ASSERT_EQ(req.NumRecs, 2);
        // The scripted rows come back whatever letters were asked for, so the private synonym is
        // listed in both rounds, its P turned into S.
        EXPECT_EQ(req.pTblList->TblType, 'S');
        EXPECT_STREQ(req.pTblList->TblCreator, "informix");
        EXPECT_STREQ(req.pTblList->pNext->TblName, "tab");
        EXPECT_EQ(req.pTblList->TblRowCount, syn == 'S' ? 5 : 0);
    }
}

// Owns the area that pCssGetVueText hands over and gives it back through the memory component,
// also when an ASSERT leaves the test early. Free has to run before rec is filled again, or the
// pointer to the old area is overwritten and lost.
class ViewText {
public:
    s_CSS_ViewRec rec{};
    ~ViewText() { Free(); }
    void Free()
    {
        auto* mem = static_cast<MEM_PubFunc*>(VymCompVector(KQT_COMP_MEM));
        // LenViewText is the size of the area, not of the text: 130 for a text that is 75
        // characters long with its blank. Both fields are cleared afterwards, so when the
        // destructor runs Free again there is nothing left to give back.
        if (rec.pViewText)
            mem->MemFree(rec.pViewText, static_cast<uint32_t>(rec.LenViewText), 0);
        rec.pViewText = nullptr;
        rec.LenViewText = 0;
    }
};

TEST_P(IfxTblTest, ViewTextAreasAreSizedFromTheLengthOnceAndGrowForALongerText)
{
    AddIfx();
    s_RDBConnCB* conn = Conn();
    // A piece is its number, the length that counts, and the text. The second is padded to 64
    // characters but counts 10.
    std::vector<Row> pieces = {Row{int64_t{1}, int64_t{64}, std::string(64, 'a')},
                               Row{int64_t{2}, int64_t{10}, Pad("bbbbbbbbbb", 64)}};
    // The size is the length rounded up to whole pieces of 64, plus 2 for the trailing blank and
    // the closing zero byte. 100 and 128 both take two pieces, 128 + 2 = 130; 129 takes three, 192
    // + 2 = 194.
    struct Case {
        int64_t viewLen;
        int32_t size;
    } cases[] = {{100, 130}, {128, 130}, {129, 194}};
    for (const Case& k : cases) {
        vymprocs::Reset();
        vymprocs::Script("IFX", Proc("CSSEVUE"), {}, {Row{k.viewLen}});
        vymprocs::Script("IFX", Proc("CSSGVUE"), {}, pieces);
        // A new table for each length: VueTextLen in it is where the size is cached, and a size
        // kept from the case before would hide this one's CSSEVUE.
        s_CSS_IntTbl* tbl = FakeTbl(102, 'V');
        ViewText v;
        v.rec.pTbl = tbl;
        ASSERT_EQ(Vec(conn)->pCssGetVueText(conn, &v.rec), 0) << Edata().Token1;
        EXPECT_EQ(tbl->VueTextLen, k.size) << k.viewLen;
        EXPECT_EQ(v.rec.LenViewText, k.size) << k.viewLen;
        EXPECT_EQ(std::string(v.rec.pViewText), std::string(64, 'a') + "bbbbbbbbbb ");
        // The size is cached: no second CSSEVUE.
        v.Free();
        ASSERT_EQ(Vec(conn)->pCssGetVueText(conn, &v.rec), 0);
        EXPECT_EQ(Opens(Proc("CSSEVUE")), 1);
        EXPECT_EQ(Opens(Proc("CSSGVUE")), 2);
    }
    // A view replaced since has a longer text than the cached size: the area
    // grows and is handed over with its size.
    vymprocs::Reset();
    vymprocs::Script("IFX", Proc("CSSEVUE"), {}, {Row{int64_t{10}}});
    vymprocs::Script("IFX", Proc("CSSGVUE"), {}, pieces);
    s_CSS_IntTbl* tbl = FakeTbl(102, 'V');
    ViewText v;
    v.rec.pTbl = tbl;
    ASSERT_EQ(Vec(conn)->pCssGetVueText(conn, &v.rec), 0);
    // Length 10 takes one piece, 64 + 2 = 66. The pieces need 64 + 10 + 2 = 76, so the area grows
    // by another 64 to 130. The cached size stays 66, and the 130 in the record is the size to
    // free with.
    EXPECT_EQ(tbl->VueTextLen, 66);
    EXPECT_EQ(v.rec.LenViewText, 130);
    EXPECT_EQ(std::string(v.rec.pViewText), std::string(64, 'a') + "bbbbbbbbbb ");
    // TrueLen counts within its piece only.
    v.Free();
    vymprocs::Reset();
    // 500 is cut to the piece's 64, with blanks after xyz, and -4 counts as 0, so abc adds
    // nothing. With the final blank and the zero byte that makes 66, the size cached before.
    vymprocs::Script("IFX", Proc("CSSGVUE"), {}, {Row{int64_t{1}, int64_t{500}, std::string("xyz")},
                                                   Row{int64_t{2}, int64_t{-4}, std::string("abc")}});
    ASSERT_EQ(Vec(conn)->pCssGetVueText(conn, &v.rec), 0);
    EXPECT_EQ(std::string(v.rec.pViewText), "xyz" + std::string(61, ' ') + " ");
}

TEST_P(IfxTblTest, ViewTextFailuresGiveTheAreaBackAndCacheNothing)
{
    AddIfx();
    s_RDBConnCB* conn = Conn();
    VymLeaks before{}, after{};
    // CSSEVUE fails: the size is not kept, the next call asks again.
    s_CSS_IntTbl* tbl = FakeTbl(100, 'V');
    ViewText v;
    v.rec.pTbl = tbl;
    vymprocs::InjectFault({Proc("CSSEVUE"), 1, At::Fetch, 1, 7500});
    Fresh();
    EXPECT_EQ(Vec(conn)->pCssGetVueText(conn, &v.rec), 7500);
    // 0 means the length is not known yet, so the next call opens CSSEVUE again.
    EXPECT_EQ(tbl->VueTextLen, 0);
    EXPECT_EQ(Count("close"), 1);
    // The second fetch of the pieces fails: the area is given back.
    vymprocs::Reset();
    // By the second fetch the area exists and the first piece has been read, so this failure has
    // something to give back.
    vymprocs::InjectFault({Proc("CSSGVUE"), 1, At::Fetch, 2, 7500});
    VymLeakCounts(&before);
    EXPECT_EQ(Vec(conn)->pCssGetVueText(conn, &v.rec), 7500);
    VymLeakCounts(&after);
    EXPECT_EQ(Opens(Proc("CSSEVUE")), 1);
    // The mirror's text of 138 characters takes three pieces, 192 + 2 = 194. This size stays
    // cached although reading the pieces failed.
    EXPECT_EQ(tbl->VueTextLen, 194);
    EXPECT_EQ(v.rec.pViewText, nullptr);
    EXPECT_EQ(v.rec.LenViewText, 0);
    EXPECT_EQ(after.Blocks, before.Blocks);
    EXPECT_EQ(Count("close"), 2);   // CSSEVUE (nothing was kept) and CSSGVUE
    // The area cannot be had: -1, 7060 "ViewTextArea".
    tbl = FakeTbl(100, 'V');
    v.rec.pTbl = tbl;
    vymprocs::Reset();
    VymFaultSet("MemAlloc", 1);
    Fresh();
    EXPECT_EQ(Vec(conn)->pCssGetVueText(conn, &v.rec), KQT_FAILED);
    VymFaultClearAll();
    EXPECT_EQ(Edata().ExtCode, CSSERR_CTLBLKFAIL);
    EXPECT_STREQ(Edata().Token1, "ViewTextArea");
    // And the mirror's own view reads whole.
    ASSERT_EQ(Vec(conn)->pCssGetVueText(conn, &v.rec), 0);
    // Read with the same table and record as the failed call, which must leave both fit for
    // another try.
    EXPECT_EQ(std::string(v.rec.pViewText), kIfxViewText + " ");
}

INSTANTIATE_TEST_SUITE_P(Releases, IfxTblTest, ::testing::ValuesIn(kIfxReleases), IfxParamName);

}  // namespace
