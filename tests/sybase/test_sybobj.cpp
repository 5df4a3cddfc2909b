// Tables, views, columns, indexes, primary keys and relationships of the
// Sybase drivers on the three releases: the SQL Server members on Sybase
// records (scripted rows and the mirror's procedures), the texts each
// release pads or leaves, the lock scheme, the system names made from the
// table's name, the databases of a relationship's tables, and what the
// drivers refuse rather than write past their records.
#include "sybfix.h"

#include <fstream>
#include <memory>
#include <sstream>

namespace {

using vymprocs::Row;

std::string C1(char c)
{
    return std::string(1, c);
}

class SybObjTest : public SybTest {
protected:
    void SetUp() override
    {
        SybTest::SetUp();
        AddSyb();
        conn = Conn();
        dba = Dba();
        cid.pDBAlias = dba;
        cid.pCIDName = "dbo";
        obj.pDBAlias = dba;
        obj.pCID = &cid;
        obj.pTbl = &tbl;
        tbl.pDBAlias = dba;
        tbl.pCID = &cid;
        tbl.pObj = &obj;
        Name("t1", 'T', 42);
        tbl.Insertable = tbl.Updatable = 1;
    }
    void Name(const char* name, char type, int32_t id)
    {
        obj.pObjName = tbl.pTblName = name;
        obj.Type = tbl.Type = type;
        obj.DBMSIntID = tbl.DBMSIntID = id;
    }
    void Script(const char* proc, const std::vector<Row>& rows)
    {
        vymprocs::Script("SYB", Proc(proc), {}, rows);
    }
    // GTbl for dbo.NAME through a fresh request.
    int16_t Get(const char* name, CSS_TblRec* q, CSS_ObjRec* o)
    {
        *o = CSS_ObjRec{};
        o->pDBA = dba;
        o->pCID = &cid;
        std::snprintf(o->OName, sizeof o->OName, "%s", name);
        *q = CSS_TblRec{};
        q->pBldObj = o;
        Fresh();
        return Vec(conn)->pCssGetTblRec(conn, q);
    }
    // CSSEXPOBJECT's row: 11.3 without the page settings.
    Row ExpRow(int64_t stat2, int64_t del, int64_t ins, int64_t upd, int64_t chk) const
    {
        Row r{int64_t{1}, stat2, int64_t{4}, int64_t{17}, del, ins, upd, chk, int64_t{1}, int64_t{-2},
              std::string("default")};
        if (!Is11())
            for (int64_t v : {5, 6, 7})
                r.push_back(v);
        return r;
    }
    // CSSGETVIEW's rows: DataLen and text (11.3: the text alone).
    std::vector<Row> ViewRows(const std::vector<std::pair<int64_t, std::string>>& pieces) const
    {
        std::vector<Row> rows;
        for (const auto& p : pieces)
            rows.push_back(Is11() ? Row{p.second} : Row{p.first, p.second});
        return rows;
    }
    // A cached column array of n columns for the table.
    void Cache(int n)
    {
        block_.assign(CssColBlockBytes(n, false) + 16, 0);
        cols_ = reinterpret_cast<s_CSS_IntColArray*>(block_.data());
        cols_->NumCols = static_cast<int16_t>(n);
        tbl.pCols = cols_;
        tbl.CntCols = static_cast<int16_t>(n);
        aux_.assign(static_cast<size_t>(n), s_CSS_IntAuxCol{});
        for (int i = 0; i < n; ++i)
            cols_->Col[i].pAuxData = &aux_[static_cast<size_t>(i)];
    }
    // GCol or ECol over scripted rows; the elements in order.
    int16_t Columns(bool ext, const std::vector<Row>& rows, CSS_ColRec* q, std::vector<CSS_ColEle*>* out)
    {
        vymprocs::Reset();
        Script(ext ? "CSSEXPCOLUMN" : "CSSGETCOLUMN", rows);
        *q = CSS_ColRec{};
        q->pTbl = &tbl;
        q->hColHeap = Heap();
        Fresh();
        int16_t rc = ext ? Vec(conn)->pCssExpColRec(conn, q) : Vec(conn)->pCssGetColRec(conn, q);
        css->pCSSUnBindChain(0, 0, CSS_UNBIND_ALL);
        out->clear();
        for (CSS_ColEle* e = q->pCols; e; e = e->pNext)
            out->push_back(e);
        return rc;
    }
    // CSSGETINDEX's row with `keys` key columns named k1.. and sorted 'D'.
    Row IdxRow(const std::string& name, int64_t keyCnt, int keys, int64_t status = 0) const
    {
        Row r{name, std::string("default"), C1('N'), C1('Y'), C1('N'), C1('N'), C1('U'), C1('N')};
        if (!Is11())
            for (int64_t v : {status, int64_t{0}, int64_t{80}})
                r.push_back(v);
        r.push_back(int64_t{3});
        if (!Is11())
            r.push_back(int64_t{2});
        r.push_back(keyCnt);
        for (int k = 1; k <= keys; ++k) {
            r.push_back("k" + std::to_string(k));
            if (!Is11())
                r.push_back(C1(k % 2 ? 'D' : 'A'));
        }
        return r;
    }
    int16_t Indexes(const std::vector<Row>& rows, CSS_IdxRec* q)
    {
        vymprocs::Reset();
        Script("CSSGETINDEX", rows);
        *q = CSS_IdxRec{};
        q->pTbl = &tbl;
        q->hIdxHeap = Heap();
        Fresh();
        return Vec(conn)->pCssGetIdxRec(conn, q);
    }
    int KeyMax() const { return Is11() ? 16 : 31; }

    s_RDBConnCB* conn = nullptr;
    s_CSS_IntDBAlias* dba = nullptr;
    s_CSS_IntCID cid{};
    s_CSS_IntObj obj{};
    s_CSS_IntTbl tbl{};
    std::vector<char> block_;
    s_CSS_IntColArray* cols_ = nullptr;
    std::vector<s_CSS_IntAuxCol> aux_;
};

// ---- tables and views ---------------------------------------------------------------

TEST_P(SybObjTest, TablesAndViewsOnTheMirrorThenTheCidForm)
{
    CSS_TblRec q;
    CSS_ObjRec o;
    vymprocs::Reset();
    ASSERT_EQ(Get("orders", &q, &o), 0) << Edata().Token1;
    // The remote procedure call form from the owner on, without markers.
    EXPECT_EQ(LastText(), "dbo." + Proc("CSSGETOBJECT"));
    EXPECT_EQ(cid.DBMSIntID, 1);
    EXPECT_STREQ(q.CName, "dbo");
    EXPECT_EQ(q.Type, 'T');
    EXPECT_EQ(q.Updatable, 1);
    EXPECT_EQ(q.LabelAvail, CSS_AVAIL_NO);
    EXPECT_EQ(q.RowCountAvail, CSS_AVAIL_UNKNOWN);
    EXPECT_EQ(q.TblAux.DBMSType, '\0');   // nothing of the driver's at load time
    ASSERT_EQ(Get("v1", &q, &o), 0) << Edata().Token1;
    // "CID" over the "GET" after "_CSS" (47 to 49 of the template; 11.3 46 to 48).
    std::string stmt = std::string(30, ' ') + "." + Proc("CSSGETOBJECT");
    stmt.replace(Is11() ? 46 : 47, 3, "CID");
    EXPECT_EQ(LastText(), "dbo" + stmt.substr(30));
    EXPECT_EQ(q.Type, 'V');
    EXPECT_EQ(q.RowCountAvail, CSS_AVAIL_NO);
    EXPECT_EQ(q.TrigCntAvail, CSS_AVAIL_UNKNOWN);
    // Not found, and a 'U' table with 0x0100 read-only.
    EXPECT_EQ(Get("nothing", &q, &o), CSSERR_CACHENOTFND);
    EXPECT_STREQ(Edata().Token1, "Cid=dbo,Tbl=nothing");
    vymprocs::Reset();
    std::string owner30(30, 'o');
    Script("CSSCIDOBJECT", {Row{int64_t{1}, int64_t{77}, int64_t{0x0100}, std::string("U"), owner30,
                                std::string(30, 't')}});
    ASSERT_EQ(Get("t", &q, &o), 0) << Edata().Token1;
    EXPECT_EQ(std::string(q.CName), owner30);
    EXPECT_EQ(std::string(q.TName), std::string(30, 't'));
    EXPECT_EQ(q.Updatable + q.Insertable + q.Deletable, 0);
}

TEST_P(SybObjTest, ExtendedAttributesTriggerCountsAndTheCheckMark)
{
    struct Case {
        int64_t del, ins, upd, chk;
        uint8_t chkBefore, chkAfter;
    } cases[] = {{0, 5, 0, 9, 0, 1}, {7, 0, 8, 0, 1, 1}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, -3, 0, 0}};
    for (const Case& k : cases) {
        vymprocs::Reset();
        Script("CSSEXPOBJECT", {ExpRow(0x4000, k.del, k.ins, k.upd, k.chk)});
        tbl.TChkActv = k.chkBefore;
        CSS_TblRec q{};
        q.pObj = &obj;
        q.DBMSIntID = 42;
        Fresh();
        ASSERT_EQ(Vec(conn)->pCssExpTblRec(conn, &q), 0) << Edata().Token1;
        EXPECT_EQ(q.DelTCnt, k.del != 0);
        EXPECT_EQ(q.InsTCnt, k.ins != 0);
        EXPECT_EQ(q.UpdTCnt, k.upd != 0);
        EXPECT_EQ(tbl.TChkActv, k.chkAfter) << k.chk;
        EXPECT_EQ(q.CntCols, 4);
        EXPECT_EQ(q.RowCount, 17);
        EXPECT_EQ(q.TblAux.DBMSType, 'S');
        EXPECT_EQ(q.TblAux.DBMSRel, Rel().Ver);
        EXPECT_EQ(q.TrigCntAvail, CSS_AVAIL_YES);
        EXPECT_EQ(q.GetDBMSAux, 'Y');
        if (Is11()) {
            const s_AuxSyb11* a = SybAux11(q.TblAux);
            EXPECT_STREQ(a->pSegName, "default");
            EXPECT_EQ(a->SegId, -2);
            EXPECT_EQ(a->TChkid, k.chk);
            EXPECT_EQ(a->TblStat2, 0x4000);
        } else {
            const s_AuxSyb125* a = SybAux125(q.TblAux);
            EXPECT_STREQ(a->pSegName, "default");
            EXPECT_EQ(a->TblStat2, 0x4000);
            EXPECT_EQ(a->DTrigid, k.del);
            EXPECT_EQ(a->MaxRowPage, 5);
            EXPECT_EQ(a->ResPageGap, 6);
            EXPECT_EQ(a->ExpRowSize, 7);
        }
    }
    // Not found: the alias, creator and table.
    vymprocs::Reset();
    Script("CSSEXPOBJECT", {});
    CSS_TblRec q{};
    q.pObj = &obj;
    VymTrcCapture(1);
    VymTrcClear();
    EXPECT_EQ(Vec(conn)->pCssExpTblRec(conn, &q), CSSERR_CACHENOTFND);
    EXPECT_STREQ(Edata().Token1, "DBAlias=SYB Cid=dbo,Tbl=t1");
}

TEST_P(SybObjTest, ViewTextPaddedToItsDataLenAndKeptInItsSpace)
{
    Name("v1", 'V', 50);
    auto vt = std::make_unique<CSS_ViewText>();
    CSS_TblRec q{};
    q.pObj = &obj;
    q.DBMSIntID = 50;
    q.pViewText = vt.get();
    q.UpdRqBlk.GetViewStatus = 1;
    vymprocs::Reset();
    Script("CSSGETVIEW", ViewRows({{10, "select "}, {0, ""}, {3, "a b"}}));
    ASSERT_EQ(Vec(conn)->pCssExpTblRec(conn, &q), 0) << Edata().Token1;
    // 12.5.0 and 11.9.2: ten bytes for the first piece, the last three blanks.
    std::string want = Is11() ? "select a b" : "select    a b";
    EXPECT_EQ(std::string(vt->ViewText, static_cast<size_t>(vt->LenViewText)), want);
    // The blanks count against the 65,532 bytes, and nothing is written past them.
    vymprocs::Reset();
    Script("CSSGETVIEW", ViewRows({{9, "abc"}}));
    vt->LenViewText = CSS_VIEWTEXT_MAX - (Is11() ? 2 : 8);
    vt->ViewText[CSS_VIEWTEXT_MAX - 1] = 'z';
    Fresh();
    EXPECT_EQ(Vec(conn)->pCssExpTblRec(conn, &q), KQT_FAILED);
    EXPECT_STREQ(Edata().Token1, "TextOverflow");
    EXPECT_EQ(vt->ViewText[CSS_VIEWTEXT_MAX - 1], 'z');
    EXPECT_EQ(Count("close"), 1);
    if (Is11())
        return;
    // A negative DataLen is refused.
    vt->LenViewText = 0;
    vymprocs::Reset();
    Script("CSSGETVIEW", ViewRows({{-1, "abc"}}));
    EXPECT_EQ(Vec(conn)->pCssExpTblRec(conn, &q), KQT_FAILED);
    EXPECT_STREQ(Edata().Token1, "DataLen");
    EXPECT_EQ(vt->LenViewText, 0);
}

TEST_P(SybObjTest, ViewTextBufferOfViewLenPlusOneGrowsInSteps)
{
    Name("v1", 'V', 50);
    struct Case {
        int64_t viewLen;
        std::vector<std::pair<int64_t, std::string>> pieces;
        std::string text;
        int32_t size;   // the buffer handed over
    } cases[] = {
        {7, {{7, "abcdefg"}}, "abcdefg", 8},
        {7, {{6, "ab"}}, Is11() ? "ab" : "ab    ", 8},
        {7, {{8, "abcdefgh"}}, "abcdefgh", 8 + 512},
        {2, {{600, "x"}}, Is11() ? "x" : "x" + std::string(599, ' '), Is11() ? 3 : 3 + 2 * 512},
    };
    for (const Case& k : cases) {
        tbl.VueTextLen = 0;
        vymprocs::Reset();
        Script("CSSEXPVIEW", {Row{k.viewLen}});
        Script("CSSGETVIEW", ViewRows(k.pieces));
        s_CSS_ViewRec v{&tbl, 0, nullptr};
        Fresh();
        ASSERT_EQ(Vec(conn)->pCssGetVueText(conn, &v), 0) << Edata().Token1;
        EXPECT_EQ(tbl.VueTextLen, k.viewLen + 1);
        EXPECT_EQ(v.LenViewText, k.size) << k.viewLen;
        EXPECT_EQ(std::string(v.pViewText), k.text);
        // The caller frees the buffer with LenViewText.
        EXPECT_EQ(mem->MemFree(v.pViewText, static_cast<uint32_t>(v.LenViewText), 0), 0);
    }
    // The buffer refused as it grows: given back, nothing handed over.
    tbl.VueTextLen = 0;
    vymprocs::Reset();
    Script("CSSEXPVIEW", {Row{int64_t{2}}});
    Script("CSSGETVIEW", ViewRows({{3, "abc"}}));
    s_CSS_ViewRec g{&tbl, 0, nullptr};
    VymFaultSet("MemAlloc", 2);
    EXPECT_EQ(Vec(conn)->pCssGetVueText(conn, &g), KQT_FAILED);
    VymFaultClearAll();
    EXPECT_STREQ(Edata().Token1, "ViewTextArea");
    EXPECT_EQ(g.pViewText, nullptr);
    EXPECT_EQ(g.LenViewText, 0);
    EXPECT_EQ(Count("close"), 2);   // CSSEXPVIEW's cursor and CSSGETVIEW's, once each
    // A negative ViewLen is refused.
    tbl.VueTextLen = 0;
    vymprocs::Reset();
    Script("CSSEXPVIEW", {Row{int64_t{-4}}});
    s_CSS_ViewRec v{&tbl, 0, nullptr};
    EXPECT_EQ(Vec(conn)->pCssGetVueText(conn, &v), KQT_FAILED);
    EXPECT_STREQ(Edata().Token1, "ViewLen");
    EXPECT_EQ(v.pViewText, nullptr);
}

TEST_P(SybObjTest, DataDefinitionTableLockSchemeAndPages)
{
    struct Case {
        int32_t stat2;
        char lock;
    } cases[] = {{0x6000, 'A'}, {0x4000, 'P'}, {0x8000, 'R'}, {0, 'A'}, {0x2000, 'A'}};
    for (const Case& k : cases) {
        s_CSSDDL_Table d{};
        tbl.DBMSAuxData = s_CSS_IntAuxTbl{};
        if (Is11()) {
            s_AuxSyb11* a = SybAux11(tbl.DBMSAuxData);
            a->pSegName = "seg1";
            a->SegStatus = 1;
        } else {
            s_AuxSyb125* a = SybAux125(tbl.DBMSAuxData);
            a->pSegName = "seg1";
            a->TblStat2 = k.stat2;
            a->MaxRowPage = 9;
            a->ResPageGap = 8;
            a->ExpRowSize = 7;
        }
        ASSERT_EQ(Vec(conn)->pCssDdlTBLProc(&tbl, &d, 0), 0);
        if (Is11()) {
            const auto* p = MssDdlPart<s_Sybase11_Tbl>(d.DbmsData);
            EXPECT_STREQ(p->pSegName, "seg1");
            EXPECT_EQ(p->DefSeg, 'Y');
            continue;
        }
        const auto* p = MssDdlPart<s_Sybase125_Tbl>(d.DbmsData);
        EXPECT_EQ(p->LockType, k.lock) << std::hex << k.stat2;
        EXPECT_STREQ(p->pSegName, "seg1");
        EXPECT_EQ(p->DefSeg, 'N');
        EXPECT_EQ(p->MaxRowPage, 9);
        EXPECT_EQ(p->ResPageGap, 8);
        EXPECT_EQ(p->ExpRowSize, 7);
    }
    // A view (mode 99) has no storage.
    s_CSSDDL_Table d{};
    EXPECT_EQ(Vec(conn)->pCssDdlTBLProc(&tbl, &d, 99), 0);
    EXPECT_EQ(MssDdlPart<s_Sybase125_Tbl>(d.DbmsData)->pSegName, nullptr);
}

// ---- columns ----------------------------------------------------------------------

// CSSGETCOLUMN's row: number, status, user type, type, length, precision, scale, default, name.
Row ColRow(int64_t no, int64_t stat, int64_t userType, int64_t type, int64_t len, int64_t prec, int64_t scale,
           const char* name, int64_t defVal = 0)
{
    return Row{no, stat, userType, type, len, prec, scale, defVal, std::string(name)};
}

TEST_P(SybObjTest, ColumnTypesLengthsAndAccess)
{
    // 12.5.0's length is 32-bit; 11.9.2's and 11.3's one byte.
    int64_t vlen = Rel().Ver == 15 ? 300 : 255;
    CSS_ColRec q;
    std::vector<CSS_ColEle*> e;
    ASSERT_EQ(Columns(false,
                      {ColRow(1, 0, 2, 39, vlen, 0, 0, "v"), ColRow(2, 8, 10, 63, 6, 10, 2, "n"),
                       ColRow(3, 0, 80, 37, 8, 0, 0, "ts"), ColRow(4, 0, 34, 135, 2, 0, 0, "u"),
                       ColRow(5, 0x80, 7, 56, 4, 0, 0, "id", 12), ColRow(6, 0, 13, 38, 2, 0, 0, "i2"),
                       ColRow(7, 0, 8, 62, 4, 0, 0, "f4"), ColRow(8, 8, 19, 35, 16, 0, 0, "tx")},
                      &q, &e),
              0)
        << Edata().Token1;
    ASSERT_EQ(e.size(), 8u);
    EXPECT_EQ(e[0]->Len, vlen);
    EXPECT_EQ(e[0]->DBMSLen, vlen);
    EXPECT_EQ(e[0]->DBMSIntType, 12);
    EXPECT_EQ(e[1]->Len, 8);   // numeric(10,2): 10 x 41520 / 100000 + 4
    EXPECT_EQ(e[1]->Precision, 10);
    EXPECT_EQ(e[1]->Scale, 2);
    EXPECT_EQ(e[1]->Nullable, 1);
    EXPECT_EQ(e[2]->DataType, 8);
    EXPECT_EQ(e[2]->DBMSIntType, 16);
    EXPECT_EQ(e[2]->Len, 8);
    EXPECT_EQ(e[2]->AutoUpdate, 1);
    EXPECT_EQ(e[2]->Insertable, 0);
    EXPECT_EQ(e[3]->Class, 99);
    EXPECT_EQ(e[3]->DataType, 199);
    EXPECT_EQ(e[3]->Searchable + e[3]->Orderable, 0);
    EXPECT_EQ(e[4]->Identity, 1);
    EXPECT_EQ(e[4]->DefaultData, 1);
    EXPECT_EQ(e[4]->DefaultType, 'X');
    EXPECT_EQ(e[4]->Updatable, 0);
    EXPECT_EQ(e[5]->DataType, 21);
    EXPECT_EQ(e[5]->DBMSIntType, 2);
    EXPECT_EQ(e[6]->DataType, 24);
    EXPECT_EQ(e[6]->DBMSIntType, 5);
    EXPECT_EQ(e[7]->Class, 9);
    EXPECT_EQ(e[7]->Len, 32);
    EXPECT_EQ(q.LobColSeq, 1);
    EXPECT_EQ(e[0]->Searchable, 1);
    EXPECT_EQ(e[0]->Insertable, 1);
    EXPECT_EQ(e[0]->MustInsert, 1);
    EXPECT_EQ(q.InsertableAvail, CSS_AVAIL_YES);
    EXPECT_EQ(e[4]->ColNo, 5);
    // A view's columns are insertable and updatable; the request's
    // availability stays as the caller set it.
    Name("v1", 'V', 50);
    vymprocs::Reset();
    Script("CSSGETCOLUMN", {ColRow(1, 0, 7, 56, 4, 0, 0, "a")});
    q = CSS_ColRec{};
    q.pTbl = &tbl;
    q.hColHeap = Heap();
    q.InsertableAvail = CSS_AVAIL_NO;
    q.UpdatableAvail = CSS_AVAIL_UNKNOWN;
    ASSERT_EQ(Vec(conn)->pCssGetColRec(conn, &q), 0) << Edata().Token1;
    EXPECT_EQ(q.pCols->Insertable + q.pCols->Updatable, 2);
    EXPECT_EQ(q.InsertableAvail, CSS_AVAIL_NO);
    EXPECT_EQ(q.UpdatableAvail, CSS_AVAIL_UNKNOWN);
    // No row: not found.
    EXPECT_EQ(Columns(false, {}, &q, &e), CSSERR_CACHENOTFND);
    EXPECT_STREQ(Edata().Token1, "Cid=dbo,Tbl=v1");
}

// A column row whose name, type or length is NULL, which the catalog never
// holds, is a damaged catalog: the columns fail naming the field, never a
// column without a name or of length 0.
TEST_P(SybObjTest, AColumnRowWithoutANameTypeOrLengthIsRefused)
{
    Name("t1", 'T', 0);
    struct Case {
        size_t field;
        const char* token;
    } cases[] = {{8, "ColName"}, {3, "DataType"}, {4, "ColLen"}};
    for (const Case& k : cases) {
        std::vector<Row> rows = {ColRow(1, 0, 7, 56, 4, 0, 0, "a"), ColRow(2, 8, 7, 56, 4, 0, 0, "b")};
        rows[1][k.field] = vymprocs::Value{};
        CSS_ColRec q;
        std::vector<CSS_ColEle*> e;
        EXPECT_EQ(Columns(false, rows, &q, &e), KQT_FAILED) << k.token;
        EXPECT_EQ(Edata().ExtCode, CSSERR_CTLBLKFAIL) << k.token;
        EXPECT_STREQ(Edata().Token1, k.token);
        EXPECT_EQ(Count("close"), 1) << k.token;
    }
}

TEST_P(SybObjTest, ColumnsOfTheMirror)
{
    Name("orders", 'T', 0);
    CSS_TblRec tq;
    CSS_ObjRec o;
    ASSERT_EQ(Get("orders", &tq, &o), 0) << Edata().Token1;
    tbl.DBMSIntID = tq.DBMSIntID;
    CSS_ColRec q{};
    q.pTbl = &tbl;
    q.hColHeap = Heap();
    vymprocs::Reset();
    ASSERT_EQ(Vec(conn)->pCssGetColRec(conn, &q), 0) << Edata().Token1;
    ASSERT_EQ(q.NumCols, 2);
    EXPECT_STREQ(q.pCols->ColName, "id");
    EXPECT_EQ(q.pCols->DBMSIntType, 3);
    EXPECT_STREQ(q.pCols->pNext->ColName, "name");
    EXPECT_EQ(q.pCols->pNext->Len, 40);
    EXPECT_EQ(LastText(), "dbo." + Proc("CSSGETCOLUMN"));
}

// CSSEXPCOLUMN's row.
Row ExtRow(int64_t no, const char* rule, const char* sdft, int64_t dftid, int64_t lenDft, int64_t seq,
           const std::string& text)
{
    return Row{no, std::string(rule), std::string(sdft), std::string(""), dftid, int64_t{0}, lenDft, seq, text};
}

TEST_P(SybObjTest, ExtendedColumnsKeepDefaultTextsWhole)
{
    Cache(3);
    CSS_ColRec q;
    std::vector<CSS_ColEle*> e;
    ASSERT_EQ(Columns(true,
                      {ExtRow(1, "", "D", 0, 5, 0, "('a')"), ExtRow(2, "", "", 0, 4, 0, ""),
                       ExtRow(3, "", "B", 77, 0, 0, "")},
                      &q, &e),
              0)
        << Edata().Token1;
    ASSERT_EQ(e.size(), 3u);
    EXPECT_STREQ(e[0]->DefValue, "('a')");
    EXPECT_EQ(e[0]->DefaultSize, 5);
    EXPECT_EQ(e[0]->DefaultData, 1);
    // DefaultSize is LenDft whatever the row says.
    EXPECT_EQ(e[1]->DefaultSize, 4);
    EXPECT_EQ(e[1]->DefaultData, 0);
    EXPECT_EQ(e[2]->SysDflt, 1);
    // A bound default that is not found: 11.3 has marked it already.
    EXPECT_EQ(e[2]->DefaultData, Is11() ? 1 : 0);
    // Rows beyond the cached columns, a text beyond its LenDft and a negative LenDft are refused.
    struct Bad {
        std::vector<Row> rows;
        const char* token;
    } bad[] = {
        {{ExtRow(1, "", "", 0, 0, 0, ""), ExtRow(2, "", "", 0, 0, 0, ""), ExtRow(3, "", "", 0, 0, 0, ""),
          ExtRow(4, "", "", 0, 0, 0, "")},
         "CntCols"},
        {{ExtRow(1, "", "D", 0, 2, 0, "abc")}, "LenDft"},
        {{ExtRow(1, "", "D", 0, -1, 0, "")}, "LenDft"},
    };
    for (const Bad& b : bad) {
        EXPECT_EQ(Columns(true, b.rows, &q, &e), KQT_FAILED) << b.token;
        EXPECT_STREQ(Edata().Token1, b.token);
        EXPECT_EQ(Edata().ExtCode, CSSERR_CTLBLKFAIL);
        EXPECT_EQ(Count("close"), 1);
    }
}

TEST_P(SybObjTest, InternalisedBindingsReachTheCachedColumns)
{
    Cache(2);
    CSS_ColRec q;
    std::vector<CSS_ColEle*> e;
    ASSERT_EQ(Columns(true, {ExtRow(1, "B", "", 0, 0, 0, ""), ExtRow(2, "", "", 0, 0, 0, "")}, &q, &e), 0);
    reinterpret_cast<s_Syb125_ColRec*>(e[0]->DBMS.Area)->RulIntId = 31;
    ASSERT_EQ(Vec(conn)->pCssIntCOLProc(cols_, &tbl, &q, 1), 0);
    EXPECT_EQ(reinterpret_cast<s_Syb125_Col*>(aux_[0].DBMS.Area)->RulIntId, 31);
    // Phases 0 and 2 do nothing (2's request is null).
    EXPECT_EQ(Vec(conn)->pCssIntCOLProc(cols_, &tbl, nullptr, 2), 0);
    EXPECT_EQ(Vec(conn)->pCssIntCOLProc(cols_, &tbl, &q, 0), 0);
}

// ---- indexes and primary keys ----------------------------------------------------------

TEST_P(SybObjTest, SystemNamesFromTheTablesName)
{
    struct Case {
        const char* table;
        std::string name;
        bool sys;
    } cases[] = {
        {"orders", "orders_1234567890", true},   {"orders", "orders_123456789", false},
        {"orders", "ORDERS_1234567890", false},  {"orders", "orders12345678901", false},
        {"customer_address", "customer_a_1234567890", true},
        {"customer_address", "customer_address_1234567890", false},
    };
    for (const Case& k : cases) {
        Name(k.table, 'T', 42);
        CSS_IdxRec q;
        ASSERT_EQ(Indexes({IdxRow(k.name, 1, 1)}, &q), 0) << Edata().Token1;
        EXPECT_EQ(q.pIdx->SysName, k.sys) << k.table << " " << k.name;
    }
}

TEST_P(SybObjTest, IndexKeysSortFlagsAndCounts)
{
    CSS_IdxRec q;
    ASSERT_EQ(Indexes({IdxRow("i1", KeyMax(), KeyMax(), 0x200)}, &q), 0) << Edata().Token1;
    ASSERT_EQ(q.NumIdx, 1);
    CSS_IdxSet* x = q.pIdx;
    ASSERT_EQ(x->NumCols, KeyMax());
    EXPECT_STREQ(x->Col[KeyMax() - 1].ColName, ("k" + std::to_string(KeyMax())).c_str());
    EXPECT_EQ(x->Col[0].Ordering, Is11() ? 'A' : 'D');
    EXPECT_EQ(x->Col[1].Ordering, 'A');
    EXPECT_EQ(x->UniqueFlag, 1);
    EXPECT_EQ(x->IdxPK, 0);
    EXPECT_EQ(q.DDLData, 1);
    // The cached index and its data definition object.
    s_CSSIntIdx cached{};
    cached.pTbl = &tbl;
    cached.ClusterFlag = 1;
    ASSERT_EQ(Vec(conn)->pCssIntIDXProc(&cached, x->pIdxDDL, 0), 0) << Edata().Token1;
    s_CSSDDL_Index d{};
    ASSERT_EQ(Vec(conn)->pCssDdlIDXProc(&cached, &d, 0), 0);
    s_CSSDDL_UnqKey u{};
    ASSERT_EQ(Vec(conn)->pCssDdlUNQProc(&cached, &u, 0), 0);
    if (Is11()) {
        const auto* p = MssDdlPart<s_Sybase11_Idx>(d.DbmsData);
        EXPECT_STREQ(p->pSegName, "default");
        EXPECT_EQ(p->MaxRowPage, 3);
        EXPECT_EQ(p->DupValid, 'N');
        EXPECT_EQ(p->IgnDupKey, 'Y');
        EXPECT_EQ(MssDdlPart<s_Sybase11_Unq>(u.DbmsData)->Clustered, 'Y');
    } else {
        const auto* p = MssDdlPart<s_Sybase125_Idx>(d.DbmsData);
        EXPECT_EQ(p->SortedData, 'Y');
        EXPECT_EQ(p->FillFactor, 80);
        EXPECT_EQ(p->ResPageGap, 2);
        EXPECT_EQ(p->MaxRowPage, 3);
        EXPECT_STREQ(p->pSegName, "default");
        EXPECT_EQ(p->Clustered, 'Y');
        const auto* k = MssDdlPart<s_Sybase125_Unq>(u.DbmsData);
        EXPECT_EQ(k->FillFactor, 80);
        EXPECT_EQ(k->ResPageGap, 2);
        EXPECT_STREQ(k->pSegName, "default");
        // 0x100 alone is not sorted data.
        ASSERT_EQ(Indexes({IdxRow("i1", 1, 1, 0x100)}, &q), 0);
        ASSERT_EQ(Vec(conn)->pCssIntIDXProc(&cached, q.pIdx->pIdxDDL, 0), 0);
        ASSERT_EQ(Vec(conn)->pCssDdlIDXProc(&cached, &d, 0), 0);
        EXPECT_EQ(MssDdlPart<s_Sybase125_Idx>(d.DbmsData)->SortedData, 'N');
    }
    // More key columns than a row holds, or a negative count: refused, never written past the set.
    for (int64_t n : {int64_t{KeyMax() + 1}, int64_t{-1}}) {
        EXPECT_EQ(Indexes({IdxRow("i1", n, KeyMax())}, &q), KQT_FAILED) << n;
        EXPECT_STREQ(Edata().Token1, "KeyCnt");
        EXPECT_EQ(Count("close"), 1);
    }
}

TEST_P(SybObjTest, IndexListNamesWholeWithTheirDefiner)
{
    std::string c30(30, 'c'), t30(30, 't'), i30(30, 'i');
    Row r{c30, t30, i30, C1('P'), int64_t{2}};
    for (int k = 1; k <= 2; ++k) {
        r.push_back("k" + std::to_string(k));
        if (!Is11())
            r.push_back(C1('D'));
    }
    vymprocs::Reset();
    Script("CSSINDEXLIST", {r});
    CSS_ILCtlRec q{};
    q.pDBA = dba;
    q.hListHeap = Heap();
    q.InclType = 7;
    ASSERT_EQ(Vec(conn)->pCssGetIdxList(conn, &q), 0) << Edata().Token1;
    ASSERT_EQ(q.NumRecs, 1);
    const s_CSSDbmsIndexList* e = q.pIdxList;
    EXPECT_EQ(std::string(e->CreatorID), c30);
    EXPECT_EQ(std::string(e->DefinerID), c30);
    EXPECT_EQ(std::string(e->TableName), t30);
    EXPECT_EQ(std::string(e->IndexName), i30);
    EXPECT_EQ(e->PrimaryKey, 1);
    EXPECT_EQ(e->Col[0].Ordering, Is11() ? 'A' : 'D');
    // Filtered out by InclType: an empty list, not "none".
    vymprocs::Reset();
    Script("CSSINDEXLIST", {r});
    q = CSS_ILCtlRec{};
    q.pDBA = dba;
    q.hListHeap = Heap();
    q.InclType = 2;
    EXPECT_EQ(Vec(conn)->pCssGetIdxList(conn, &q), 0);
    EXPECT_EQ(q.NumRecs, 0);
}

TEST_P(SybObjTest, PrimaryKeyOfTheMirrorAndItsLimits)
{
    Name("orders", 'T', 0);
    CSS_TblRec tq;
    CSS_ObjRec o;
    ASSERT_EQ(Get("orders", &tq, &o), 0) << Edata().Token1;
    tbl.DBMSIntID = tq.DBMSIntID;
    CSS_PKRec q{};
    q.pTbl = &tbl;
    ASSERT_EQ(Vec(conn)->pCssGetPKDRec(conn, &q), 0) << Edata().Token1;
    EXPECT_EQ(q.NumCols, 1);
    EXPECT_STREQ(q.ColName[0], "id");
    EXPECT_EQ(q.Enabled, 1);
    // The mirror names the key as the server does: "orders", '_' and ten digits.
    EXPECT_EQ(std::strlen(q.Name), 17u);
    EXPECT_EQ(q.SysName, 1);
    EXPECT_EQ(SybAux125(tbl.DBMSAuxData)->KeyOBid, -1);
    // A key column named with one character; more than 64 rows refused.
    std::vector<Row> rows;
    for (int i = 0; i < 65; ++i)
        rows.push_back(Row{std::string(i == 0 ? "a" : "c" + std::to_string(i)), int64_t{i + 1}, int64_t{3},
                           std::string("pk")});
    vymprocs::Reset();
    Script("CSSGETPKDEF", {rows[0]});
    q = CSS_PKRec{};
    q.pTbl = &tbl;
    ASSERT_EQ(Vec(conn)->pCssGetPKDRec(conn, &q), 0);
    EXPECT_STREQ(q.ColName[0], "a");
    EXPECT_EQ(q.SysName, 0);
    vymprocs::Reset();
    Script("CSSGETPKDEF", rows);
    q = CSS_PKRec{};
    q.pTbl = &tbl;
    EXPECT_EQ(Vec(conn)->pCssGetPKDRec(conn, &q), KQT_FAILED);
    EXPECT_STREQ(Edata().Token1, "KeyCnt");
    EXPECT_EQ(Count("close"), 1);
    // The list of tables with a key.
    CSS_PLCtlRec l{};
    l.pDBA = dba;
    l.hListHeap = Heap();
    std::snprintf(l.CidName, sizeof l.CidName, "%%");
    std::snprintf(l.TblName, sizeof l.TblName, "%%");
    vymprocs::Reset();
    ASSERT_EQ(Vec(conn)->pCssGetPKDList(conn, &l), 0) << Edata().Token1;
    ASSERT_EQ(l.NumRecs, 1);
    EXPECT_STREQ(l.pPkList->TableName, "orders");
}

// ---- relationships ----------------------------------------------------------------------

TEST_P(SybObjTest, RelationshipsRestrictEnabledAndTheirDatabases)
{
    std::string rel = "lines_1234567890";
    Row r{std::string("dbo"), std::string("lines"), rel, std::string("dbo"), std::string("orders"), int64_t{1},
          int64_t{-3}, int64_t{901}, std::string("otherdb"), std::string("")};
    vymprocs::Reset();
    Script("CSSGETRELLINK", {r});
    CSS_Cid_RelSet q{};
    q.pDBA = dba;
    q.pCIDName = "dbo";
    q.hMemHeap = Heap();
    ASSERT_EQ(Vec(conn)->pCssGetRelSet(conn, &q), 0) << Edata().Token1;
    ASSERT_EQ(q.NumRels, 1);
    const CSS_Cid_RelEnt* e = q.pRel;
    EXPECT_EQ(e->DeleteRule, 'R');
    EXPECT_EQ(e->Enabled, 1);
    EXPECT_EQ(e->UpdateRule, 0);
    EXPECT_EQ(e->SysName, 1);
    EXPECT_EQ(e->ParCIDIntId, -3);
    EXPECT_EQ(e->ParConIntId, 901);
    EXPECT_STREQ(e->ParDbName, "otherdb");
    EXPECT_STREQ(e->DepDbName, "");
    EXPECT_STREQ(e->ParTblName, "orders");
    // The data definition object names the databases of the link.
    s_CSS_Rel_Link link{};
    link.Ivals.DBMS.pParDBName = "otherdb";
    s_CSSDDL_RelKey d{};
    ASSERT_EQ(Vec(conn)->pCssDdlRELProc(&link, &d, 0), 0);
    EXPECT_STREQ(MssDdlPart<s_Sybase125_Rel>(d.DbmsData)->pPDbName, "otherdb");
    EXPECT_EQ(MssDdlPart<s_Sybase125_Rel>(d.DbmsData)->pDDbName, nullptr);
}

TEST_P(SybObjTest, KeyColumnsAsPositionsInTheCachedTables)
{
    Cache(3);
    s_CSS_IntTbl parent{};
    parent.CntCols = 2;
    auto con = [&](std::vector<int64_t> fkeys, std::vector<int64_t> pkeys, int64_t n, CSS_RelConSet* q) {
        Row r{n};
        for (int side = 0; side < 2; ++side)
            for (int k = 0; k < 16; ++k) {
                const auto& v = side == 0 ? fkeys : pkeys;
                r.push_back(k < static_cast<int>(v.size()) ? v[static_cast<size_t>(k)] : int64_t{0});
            }
        vymprocs::Reset();
        Script(Is11() ? "CSSGETCONDETAIL" : "CSSGETCNDETAIL", {r});
        *q = CSS_RelConSet{};
        q->pDBA = dba;
        q->pPTBL = &parent;
        q->pDTBL = &tbl;
        q->hMemHeap = Heap();
        q->ParConIntId = 901;
        Fresh();
        return Vec(conn)->pCssGetConSet(conn, q);
    };
    CSS_RelConSet q;
    ASSERT_EQ(con({2, 3}, {1, 2}, 2, &q), 0) << Edata().Token1;
    EXPECT_EQ(LastText(), "dbo." + Proc(Is11() ? "CSSGETCONDETAIL" : "CSSGETCNDETAIL"));
    EXPECT_EQ(q.NumCols, 2);
    EXPECT_EQ(q.NumRecs, 4);
    std::vector<std::tuple<int, int, int>> got;
    for (const CSS_Rel_ConEnt* e = q.pCon; e; e = e->pNext)
        got.emplace_back(e->ColSeq, e->ColIdx, e->Type);
    std::vector<std::tuple<int, int, int>> want = {{1, 1, 0}, {2, 2, 0}, {2, 1, 1}, {3, 2, 1}};
    EXPECT_EQ(got, want);
    // Key bytes outside the cached columns, counts beyond the record, and
    // slots that disagree with the count (empty under it, filled past it):
    // refused before anything is chained.
    struct Bad {
        std::vector<int64_t> f, p;
        int64_t n;
        const char* token;
    } bad[] = {{{4}, {1}, 1, "Rel= KeySeq=1 Col=4 Missing"},
               {{1}, {3}, 1, "Rel= KeySeq=1 Col=3 Missing"},
               {{0}, {1}, 1, "Rel= KeySeq=1 Missing"},
               {{1, 0}, {1, 2}, 2, "Rel= KeySeq=2 Missing"},
               {{1, 2}, {1}, 1, "Rel= KeySeq=2 Extra"},
               {{1}, {1, 1}, 1, "Rel= KeySeq=2 Repeated"},
               {{1}, {1}, 17, "ColCount"},
               {{1}, {1}, -1, "ColCount"}};
    for (const Bad& b : bad) {
        EXPECT_EQ(con(b.f, b.p, b.n, &q), KQT_FAILED) << b.token;
        EXPECT_STREQ(Edata().Token1, b.token);
        EXPECT_EQ(q.pCon, nullptr);
    }
}

TEST_P(SybObjTest, RelationshipsOfTheMirrorAndTheirList)
{
    CSS_Cid_RelSet q{};
    q.pDBA = dba;
    q.pCIDName = "dbo";
    q.hMemHeap = Heap();
    ASSERT_EQ(Vec(conn)->pCssGetRelSet(conn, &q), 0) << Edata().Token1;
    ASSERT_EQ(q.NumRels, 1);
    EXPECT_STREQ(q.pRel->DepTblName, "lines");
    EXPECT_STREQ(q.pRel->ParTblName, "orders");
    EXPECT_STREQ(q.pRel->ParDbName, "");
    CSS_RLCtlRec l{};
    l.pDBA = dba;
    l.hListHeap = Heap();
    for (char* p : {l.CidName, l.TblName, l.RelName})
        std::snprintf(p, CSS_NAME_LEN, "%%");
    vymprocs::Reset();
    ASSERT_EQ(Vec(conn)->pCssGetRelList(conn, &l), 0) << Edata().Token1;
    ASSERT_EQ(l.NumRecs, 1);
    EXPECT_STREQ(l.pFkList->ParTblName, "orders");
    EXPECT_STREQ(l.pFkList->ParDBAlias, "SYB");
    // The list's text is handed over with its leading blanks.
    EXPECT_EQ(LastText(), std::string(27, ' ') + "dbo." + Proc("CSSGETRELLIST"));
}

INSTANTIATE_TEST_SUITE_P(Releases, SybObjTest, ::testing::ValuesIn(kSybReleases), MssParamName);

// Two databases of one server, each served by its own alias: the mirror of
// the one that keeps lines has its key's parent, orders, in "orderdb".
class SybTwoDbTest : public SybTest {
protected:
    // The two-database script on the mirror of database `db`.
    static std::string Script(const char* db)
    {
        std::ifstream in(VYM_SYBASE2DB_SQL);
        std::stringstream text;
        text << "CREATE TEMP TABLE syb_role (db TEXT); INSERT INTO syb_role VALUES ('" << db << "');\n"
             << in.rdbuf();
        return text.str();
    }
    void AddOn(const char* name, const std::string& fixture, const std::string& db)
    {
        DSS_DBAliasRec rec = AliasRec(name, DBMS_SYBASE, Rel().Ver);
        std::snprintf(rec.ConnectStr, sizeof rec.ConnectStr, "Fixture=%s", fixture.c_str());
        std::snprintf(rec.StoredProcQual, sizeof rec.StoredProcQual, "dbo");
        // The server's 27 characters, then the database.
        std::snprintf(rec.DBMSServerName, sizeof rec.DBMSServerName, "%-27s%s", "SYBSRV1", db.c_str());
        ASSERT_EQ(dss->DSSPutDBAlias(&rec), 0);
        ASSERT_EQ(css->pCSSInitAllDBAlias(), 0);
    }
};

TEST_P(SybTwoDbTest, TheParentIsFoundInTheAliasServingItsDatabase)
{
    AddOn("SYBD", MirrorOf('S', Rel().Ver, "sybd", "dbo", "dbo", Script("shopdb")), "shopdb");
    AddOn("SYBP", MirrorOf('S', Rel().Ver, "sybp", "dbo", "dbo", Script("orderdb")), "orderdb");
    s_RDBConnCB* conn = Conn("SYBD");
    CSS_Cid_RelSet q{};
    q.pDBA = Dba("SYBD");
    q.pCIDName = "dbo";
    q.hMemHeap = Heap();
    ASSERT_EQ(Vec(conn)->pCssGetRelSet(conn, &q), 0) << Edata().Token1;
    EXPECT_STREQ(q.pRel->ParDbName, "orderdb");
    EXPECT_STREQ(q.pRel->DepDbName, "");
    // The other database knows the key from the parent's side.
    s_RDBConnCB* pconn = Conn("SYBP");
    CSS_Cid_RelSet p{};
    p.pDBA = Dba("SYBP");
    p.pCIDName = "dbo";
    p.hMemHeap = Heap();
    ASSERT_EQ(Vec(pconn)->pCssGetRelSet(pconn, &p), 0) << Edata().Token1;
    EXPECT_STREQ(p.pRel->DepDbName, "shopdb");
    EXPECT_STREQ(p.pRel->ParDbName, "");
    s_CSSRelList* list = nullptr;
    KQT_HRTN h = 0;
    ASSERT_EQ(css->pCSSRelKeys("SYBP", "dbo", "orders", "SYBD", "dbo", "lines", 0, 1, &list, &h), 0)
        << Edata().Token1;
    std::string found;
    for (const s_CSSRelListEnt* e = list->pFirst; e; e = e->pNext) {
        auto cols = [](const s_RDBRelIntColList* l) {
            std::string out;
            for (int i = 0; l && i < l->NumCols; ++i)
                out += (i ? "," : "") + std::string(l->Col[i].pColName ? l->Col[i].pColName : "");
            return out;
        };
        found += cols(e->Rel.pParCols) + "->" + cols(e->Rel.pDepCols) + " ";
    }
    rdb->RDBFreeMem(h);
    EXPECT_NE(found.find("id->oid"), std::string::npos) << found;
}

INSTANTIATE_TEST_SUITE_P(Releases, SybTwoDbTest, ::testing::ValuesIn(kSybReleases), MssParamName);

}  // namespace
