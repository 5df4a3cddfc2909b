// test_mvsdiff - what DB2 for MVS 5.1 and 4.1 do differently inside the
// operations, next to what 6.1 does with the same catalog rows: trigger
// counts, blank table codes, default codes and MustInsert, long VARCHAR and
// LOB lengths, group buffer pool letters, the index partition failure,
// relationships without index names, the name space types and letters,
// the texts, and triggers and routines answering 7005. The 6.1 statements
// stay bound; each case reads the differences of its release.
#include "csscd61v.h"
#include "cssd2mv.h"
#include "cssrel.h"
#include "mvsdrv.h"

#include <functional>

namespace {

using vymdb2rt::Row;


const s_CSSInt_DBMS_DataType kTypes[] = {
    {"INTEGER ", 6, 22, 4, 1, 496}, {"CHAR    ", 1, 1, 1, 1, 452}, {"VARCHAR ", 3, 3, 12, 1, 448},
    {"BLOB    ", 9, 71, -98, 0, 404}, {"", 99, 199, 0, 0, 0},
};

// Section 1's row: type, colcount, dbid, obid, card, location, tbname, tbcreator, status.
Row Sys(const char* type)
{
    return Row{std::string(type), int64_t{3}, int64_t{260}, int64_t{7}, int64_t{42}, std::string(""),
               std::string(""), std::string(""), std::string("X")};
}

// Section 3's row with the restrict-on-drop, auditing and data capture codes.
Row ExtRow(const char* codes)
{
    return Row{int64_t{1}, int64_t{9}, std::string("VYMDB   "), std::string("VYMTS  "), std::string(1, codes[0]),
               std::string(1, codes[1]), std::string(1, codes[2]), std::string("label"), int64_t{0},
               std::string("        "), std::string("        "), std::string("E")};
}

// Section 8's row: colname, colno, dattype, length, scale, nulls, updvalid,
// deftype, keyseq, foreignkey, t1, tbcreator, tbname, textlen.
Row Col(const char* type, int64_t len, const char* def, const char* nulls = "N", int64_t textlen = 0)
{
    return Row{std::string("C"), int64_t{1}, std::string(type), len, int64_t{0}, std::string(nulls),
               std::string("Y"), std::string(def), int64_t{0}, std::string(" "), std::string("N"),
               std::string("SYSIBM  "), std::string(""), textlen};
}

// Section 11's rows: the table's own (column 0), then one column's.
std::vector<Row> ExtCol(const char* code, const char* text)
{
    return {Row{int64_t{0}, std::string(""), std::string("N"), std::string(" "), int64_t{0}, std::string("")},
            Row{int64_t{1}, std::string("L"), std::string(code), std::string(" "), int64_t(std::strlen(text)),
                std::string(text)}};
}

// Section 12's, 13's and 14's rows of one partitioned index.
Row Key()
{
    return Row{std::string("ABC     "), std::string("IXA"), int64_t{1}, std::string("U"), std::string("N"), int64_t{1},
               int64_t{1}, std::string("Qty"), std::string("A")};
}
Row Stg()
{
    return Row{int64_t{1}, std::string("U"), std::string("2"), std::string("Y"), std::string("N"), int64_t{4096},
               std::string("        "), std::string("BP2     "), int64_t{2048}, std::string("Y")};
}
Row Part(const char* gbp)
{
    return Row{int64_t{0}, int64_t{100}, int64_t{10}, std::string("I"), std::string("SG1     "), int64_t{5},
               int64_t{20}, std::string(gbp)};
}

// Section 44's row: dbid, obid, implicit, creator, bpool, partitions,
// lockrule, pgsize, eraserule, status, ntables, closerule, segsize, lockmax,
// type, encoding, maxrows, lockpart, log, dssize.
Row Space()
{
    return Row{int64_t{260}, int64_t{-2}, std::string("Y"), std::string("SYSADM  "), std::string("BP32K   "), int64_t{2},
               std::string("P"), int64_t{32}, std::string("Y"), std::string("A"), int64_t{3}, std::string("N"),
               int64_t{64}, int64_t{1000}, std::string("O"), std::string("A"), int64_t{100}, std::string("Y"),
               std::string("N"), int64_t{0}};
}

// Section 45's row of a partition.
Row SpacePart(int64_t no)
{
    return Row{no, int64_t{48}, int64_t{12}, std::string("SG1     "), std::string("CAT1    "), std::string(" "),
               int64_t{2}, int64_t{10}, std::string(" "), std::string(" "), std::string("SYSADM  "), std::string("PIX")};
}

// Section 17's row of a relationship enforced by index ABC.PKX.
Row Rel()
{
    return Row{std::string("ABC     "), std::string("Lines"), std::string("FK2"), std::string("Orders"),
               std::string("ABC     "), int64_t{1}, std::string("C"), std::string("2026-12-13-10.11.12"),
               std::string("ABC     "), std::string("PKX")};
}

class MvsReleaseDiff : public MvsTest, protected MvsTblRefs {
protected:
    void SetUp() override
    {
        MvsTest::SetUp();
        Place("Orders");
        cid.pQualName = "";
        tbl.Type = 'T';
        tbl.Insertable = tbl.Updatable = 1;
        obj.pDBAlias = &alias;
        obj.pCID = &cid;
        obj.pObjName = "Orders";
        obj.pTbl = &tbl;
        tbl.pObj = &obj;
        saved = EnvBind.pCompVec[KQT_COMP_CSS];
        EnvBind.pCompVec[KQT_COMP_CSS] = &css;
        for (int v : {4, 5, 6})
            anchor.pDTablesDbms[v] = kTypes;
        ASSERT_EQ(mem->MemEHeapOpen(&anchor.hRECCache, 4096, 0), 0);
        ASSERT_EQ(envgfloc()->EnvSetCompDB(0, KQT_COMP_CSS, &anchor), 0);
        savedTb = td()->pCssTb;
        tb.hDDLHeap = heap;
        td()->pCssTb = &tb;
    }
    void TearDown() override
    {
        g_MvsDiffRelease = 0;
        td()->pCssTb = savedTb;
        envgfloc()->EnvSetCompDB(0, KQT_COMP_CSS, nullptr);
        mem->MemEHeapClose(anchor.hRECCache);
        EnvBind.pCompVec[KQT_COMP_CSS] = saved;
        MvsTest::TearDown();
    }

    // GTbl of table ABC.Orders: its TrigCntAvail.
    std::string TrigCntAvail()
    {
        vymdb2rt::Script(kPkg, 1, {}, {Sys("T")});
        CSS_TblRec r{};
        CSS_ObjRec b{};
        b.pDBA = &alias;
        b.pCID = &cid;
        std::snprintf(b.OName, sizeof b.OName, "Orders");
        r.pBldObj = &b;
        const int16_t rc = MvsGTbl(conn, &r);
        return rc ? "rc " + std::to_string(rc) : std::to_string(r.TrigCntAvail);
    }
    // ETbl's Restrict, Audit and DataCapture of the catalog's codes.
    std::string TableCodes(const char* codes)
    {
        vymdb2rt::Script(kPkg, 3, {}, {ExtRow(codes)});
        vymdb2rt::Script(kPkg, 4, {}, {});
        CSS_TblRec r{};
        r.pObj = &obj;
        r.GetDBMSAux = 'Y';
        if (const int16_t rc = MvsETbl(conn, &r))
            return "rc " + std::to_string(rc);
        const s_AuxDB261& a = MvsAuxTbl(&r.TblAux)->DB261;
        return std::string({a.Restrict, a.Audit, a.DataCapture});
    }
    // GCol of one column: "type T data D must M ident I itype N len L".
    std::string Column(const Row& row)
    {
        vymdb2rt::Script(kPkg, 8, {}, {row});
        vymdb2rt::Script(kPkg, 9, {}, {});
        vymdb2rt::Script(kPkg, 10, {}, {});
        col = CSS_ColRec{};
        col.pTbl = &tbl;
        col.hColHeap = heap;
        if (const int16_t rc = MvsGCol(conn, &col))
            return "rc " + std::to_string(rc);
        const CSS_ColEle* e = col.pCols;
        char out[96];
        std::snprintf(out, sizeof out, "type %c data %d must %d ident %d itype %d len %d", e->DefaultType,
                      int(e->DefaultData), int(e->MustInsert), int(e->Identity), int(e->DBMSIntType), int(e->Len));
        return out;
    }
    // ECol of one column: its default value, or "none".
    std::string DefaultValue(const char* code, const char* text)
    {
        vymdb2rt::Script(kPkg, 11, {}, ExtCol(code, text));
        col = CSS_ColRec{};
        col.pTbl = &tbl;
        col.hColHeap = heap;
        if (const int16_t rc = MvsECol(conn, &col))
            return "rc " + std::to_string(rc);
        const CSS_ColEle* e = col.pCols;
        return e->DefaultData ? std::string(e->DefValue) : "none";
    }
    // GIdx with storage: the partition's GbpCache.
    std::string GbpCache(const char* letter)
    {
        vymdb2rt::Script(kPkg, 12, {}, {Key()});
        vymdb2rt::Script(kPkg, 13, {}, {Stg()});
        vymdb2rt::Script(kPkg, 14, {}, {Part(letter)});
        CSS_IdxRec r{};
        r.pTbl = &tbl;
        r.hIdxHeap = heap;
        r.ReqDDLData = 1;
        if (const int16_t rc = MvsGIdx(conn, &r))
            return "rc " + std::to_string(rc);
        const s_CSSInt_RecPartMvs* p = MvsIdxRec(r.pIdx->pIdxDDL)->DB261.pIdxPart;
        return p ? std::string(1, p->GbpCache) : "no partition";
    }
    // DdlIDX of a cached partitioned index with no data definition heap:
    // the code and token.
    std::string DdlIndexFailure()
    {
        s_CSSIntIdx cached{};
        cached.pTbl = &tbl;
        cached.pIndexName = "IXA";
        s_CSSInt_IdxPartMvs part{};
        MvsIdx(cached.DBMS)->DB261.pIdxPart = &part;
        s_CSSDDL_Index d{};
        td()->pCssTb = nullptr;
        const int16_t rc = MvsDdlIDX(&cached, &d, 0);
        td()->pCssTb = &tb;
        return std::to_string(rc) + " " + std::to_string(Edata().ExtCode) + " " + Edata().Token1;
    }
    // GRel of creator ABC: the relationship's ParDbName.DepDbName.
    std::string RelIndex()
    {
        vymdb2rt::Script(kPkg, 17, {}, {Rel()});
        CSS_Cid_RelSet s{};
        s.pDBA = &alias;
        s.pCIDName = "ABC";
        s.hMemHeap = heap;
        if (const int16_t rc = MvsGRel(conn, &s))
            return "rc " + std::to_string(rc);
        return std::string(s.pRel->ParDbName) + "." + s.pRel->DepDbName;
    }
    // GSpc of VYMDB.TS1: "Type DefSeg Implicit dbid.obid Cid=... parts N bp ...".
    std::string Space_()
    {
        vymdb2rt::Script(kPkg, 44, {}, {Space()});
        vymdb2rt::Script(kPkg, 45, {}, {SpacePart(1), SpacePart(2)});
        CSS_TspRec r{};
        r.pDBA = &alias;
        std::snprintf(r.DBName, sizeof r.DBName, "VYMDB");
        std::snprintf(r.Name, sizeof r.Name, "TS1");
        if (const int16_t rc = MvsGSpc(conn, &r))
            return "rc " + std::to_string(rc);
        int parts = 0;
        for (const s_CSSINT_MVSTbsPart* p = MvsTspRec(&r)->pPartition; p; p = p->pNext)
            ++parts;
        return std::string({r.Type, r.DefSeg, r.Implicit}) + " " + std::to_string(r.DBIntID) + "." +
               std::to_string(r.TspIntID) + " Cid=" + r.Cid + " parts " + std::to_string(parts) + " bp " +
               MvsTspRec(&r)->BPname;
    }
    // CNSp of a type: "rc found".
    std::string NameSpace(uint8_t type, const char* name)
    {
        CSS_CNS_CtlRec r{};
        char cc[CSS_NAME_LEN]{}, cn[CSS_NAME_LEN]{};
        r.pCreatorID = "ABC";
        r.pObjectName = name;
        r.pObjectQualifier = "";
        r.pQualifierCreator = "ABC";
        r.pConflictCreator = cc;
        r.pConflictObjectName = cn;
        r.ucObjectType = type;
        const int16_t rc = MvsCNSp(conn, &r);
        return std::to_string(rc) + " " + std::to_string(r.ucObjectTypeFound);
    }
    // The entry trace of a member, with the statements it ran.
    std::string Entry(const char* func)
    {
        for (int i = 0; i < VymTrcCount(); ++i) {
            VymTrcRec r{};
            VymTrcGet(i, &r);
            if (std::string(r.Kind) == "STDE" && func == std::string(r.Func))
                return r.Text;
        }
        return "none";
    }

    s_CSS_IntObj obj{};
    CSS_ColRec col{};
    CSS_PubFunc css{};
    CSS_DescBlk anchor{};
    CSS_ThrdBlk tb{};
    void* saved = nullptr;
    void* savedTb = nullptr;
};

// Every difference of the edge list next to 6.1: one row per release and
// case, the same catalog rows for each.
TEST_F(MvsReleaseDiff, EachReleasesDifferencesOnTheSameRows)
{
    struct Case {
        const char* what;
        uint8_t release;
        std::function<std::string()> run;
        const char* want;
    };
    const auto col = [&](Row row) { return [this, row] { return Column(row); }; };
    const auto dflt = [&](const char* code, const char* text) { return [=, this] { return DefaultValue(code, text); }; };
    const auto codes = [&](const char* c) { return [=, this] { return TableCodes(c); }; };
    const auto gbp = [&](const char* c) { return [=, this] { return GbpCache(c); }; };
    const auto cns = [&](uint8_t type, const char* name) { return [=, this] { return NameSpace(type, name); }; };
    const Case cases[] = {
        {"trigger counts to be read", 6, [this] { return TrigCntAvail(); }, "0"},
        {"trigger counts known", 5, [this] { return TrigCntAvail(); }, "1"},
        {"trigger counts known", 4, [this] { return TrigCntAvail(); }, "1"},
        {"blank codes kept", 6, codes("   "), "   "},
        {"blank codes kept", 5, codes("   "), "   "},
        {"blank codes as N", 4, codes("   "), "NNN"},
        {"some blank codes as N", 4, codes("Y A"), "YNA"},
        {"identity default", 6, col(Col("INTEGER ", 4, "I")), "type I data 0 must 0 ident 1 itype 4 len 4"},
        {"identity default unknown", 5, col(Col("INTEGER ", 4, "I")), "type I data 0 must 1 ident 0 itype 4 len 4"},
        {"hex default", 6, col(Col("CHAR    ", 2, "5")), "type V data 1 must 0 ident 0 itype 1 len 2"},
        {"hex default", 5, col(Col("CHAR    ", 2, "5")), "type V data 1 must 0 ident 0 itype 1 len 2"},
        {"hex default kept", 4, col(Col("CHAR    ", 2, "5")), "type 5 data 0 must 0 ident 0 itype 1 len 2"},
        {"literal default", 4, col(Col("CHAR    ", 2, "1")), "type V data 0 must 0 ident 0 itype 1 len 2"},
        {"system default", 4, col(Col("CHAR    ", 2, "Y")), "type S data 0 must 0 ident 0 itype 1 len 2"},
        {"system default", 6, col(Col("CHAR    ", 2, "Y")), "type S data 1 must 0 ident 0 itype 1 len 2"},
        {"no default", 4, col(Col("CHAR    ", 2, "N")), "type   data 0 must 1 ident 0 itype 1 len 2"},
        {"no default, nullable", 4, col(Col("CHAR    ", 2, "N", "Y")), "type   data 0 must 0 ident 0 itype 1 len 2"},
        {"VARCHAR 255", 6, col(Col("VARCHAR ", 255, "N")), "type   data 0 must 1 ident 0 itype 12 len 255"},
        {"VARCHAR 255", 5, col(Col("VARCHAR ", 255, "N")), "type   data 0 must 1 ident 0 itype 12 len 255"},
        {"VARCHAR 255 long", 4, col(Col("VARCHAR ", 255, "N")), "type   data 0 must 1 ident 0 itype -1 len 255"},
        {"VARCHAR 254", 4, col(Col("VARCHAR ", 254, "N")), "type   data 0 must 1 ident 0 itype 12 len 254"},
        {"LOB length", 5, col(Col("BLOB    ", 4, "N", "Y", 65536)), "type   data 0 must 0 ident 0 itype -98 len 30"},
        {"hex default value", 6, dflt("5", "0A0B"), "X'0A0B'"},
        {"hex default value", 5, dflt("5", "0A0B"), "X'0A0B'"},
        {"no hex default value", 4, dflt("5", "0A0B"), "none"},
        {"literal default value", 4, dflt("1", "abc"), "'abc'"},
        {"group buffer pool letter", 6, gbp("N"), "N"},
        {"group buffer pool N as A", 5, gbp("N"), "A"},
        {"group buffer pool N as A", 4, gbp("N"), "A"},
        {"group buffer pool blank", 4, gbp(" "), "C"},
        {"index partition failure", 6, [this] { return DdlIndexFailure(); }, "7080 7080 MVSIdxPart"},
        {"index partition failure", 5, [this] { return DdlIndexFailure(); }, "7067 7067 HeapAllocFail"},
        {"index partition failure", 4, [this] { return DdlIndexFailure(); }, "7080 7080 MVSIdxPart"},
        {"relationship index", 6, [this] { return RelIndex(); }, "ABC.PKX"},
        {"relationship index", 5, [this] { return RelIndex(); }, "ABC.PKX"},
        {"no relationship index", 4, [this] { return RelIndex(); }, "."},
        {"table space", 6, [this] { return Space_(); }, "LNY 260.-2 Cid=SYSADM parts 2 bp BP32K"},
        {"short table space", 5, [this] { return Space_(); }, "ANY 260.-2 Cid= parts 0 bp "},
        {"short table space", 4, [this] { return Space_(); }, "ANY 260.-2 Cid= parts 0 bp "},
        {"distinct type unchecked", 5, cns(6, "MONEY"), "7023 0"},
        {"trigger unchecked", 5, cns(12, "OrdUpd"), "7023 0"},
        {"function unchecked", 4, cns(15, "F"), "7023 0"},
        {"procedure unchecked", 5, cns(16, "P"), "7023 0"},
        {"auxiliary table unchecked", 4, cns(28, "AuxOrd"), "7023 0"},
        {"G table", 6, cns(2, "TempOrd"), "0 1"},
        {"G table", 5, cns(2, "TempOrd"), "0 1"},
        {"G table unknown", 4, cns(2, "TempOrd"), "7023 0"},
        {"table", 4, cns(1, "Orders"), "0 1"},
    };
    RunScript("namespace.sql");
    RunScript("types.sql");
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.what) + " in " + std::to_string(k.release));
        Fresh();
        g_MvsDiffRelease = k.release;
        EXPECT_EQ(k.run(), k.want);
        g_MvsDiffRelease = 0;
    }
}

// The 4.1 row bound, its columns read through RX0CD090: a NOT NULL column
// demands a value only when the catalog gives it no default (code 'N'),
// never because its DefaultSize, which the request does not fill, is 0.
TEST_F(MvsReleaseDiff, FourOneDemandsValuesOnlyForColumnsWithoutDefaults)
{
    CSS_DBMSFvec scratch{};
    MvsBind(&scratch, *MvsReleaseOf(4), true);
    Fresh();
    // colname, colno, coltype, length, scale, nulls, updates, default, keyseq, foreignkey, fldproc
    vymdb2rt::Script("RX0CD090", MvsReleaseOf(4)->Sections[8], {},
                     {Row{"A", 1, "CHAR    ", 2, 0, "N", "Y", "1", 0, " ", "N"},
                      Row{"B", 2, "CHAR    ", 2, 0, "N", "Y", "N", 0, " ", "N"},
                      Row{"C", 3, "CHAR    ", 2, 0, "N", "Y", "Y", 0, " ", "N"},
                      Row{"D", 4, "VARCHAR ", 255, 0, "N", "Y", "5", 0, " ", "N"},
                      Row{"E", 5, "INTEGER ", 4, 0, "Y", "Y", "N", 0, " ", "N"}});
    col = CSS_ColRec{};
    col.pTbl = &tbl;
    col.hColHeap = heap;
    const int16_t rc = MvsGCol(conn, &col);
    MvsBind(&scratch, MvsOwn(), true);
    ASSERT_EQ(rc, 0) << Edata().Token1;
    std::vector<std::string> got;
    for (const CSS_ColEle* e = col.pCols; e; e = e->pNext)
        got.push_back(std::string(e->ColName) + ":" + std::to_string(e->MustInsert) + ":" + char(e->DefaultType) +
                      ":" + std::to_string(e->DBMSIntType));
    EXPECT_EQ(got, (std::vector<std::string>{"A:0:V:1", "B:1: :1", "C:0:S:1", "D:0:5:-1", "E:0: :4"}));
    EXPECT_EQ(col.MustInsertAvail, CSS_AVAIL_YES);
}

// Triggers, routines and their lists of the 5.1 and 4.1 rows: 7005 after
// the entry trace, no statement, ExtCode untouched.
TEST_F(MvsReleaseDiff, TriggersAndRoutinesAnswer7005WithoutAStatement)
{
    for (uint8_t release : {uint8_t{5}, uint8_t{4}}) {
        SCOPED_TRACE(int(release));
        CSS_DBMSFvec scratch{};
        MvsBind(&scratch, *MvsReleaseOf(release), true);
        const std::function<int16_t()> calls[] = {
            [&] {
                s_CSS_TrigRec r{};
                r.ReqType = 'B';
                r.pTbl = &tbl;
                return MvsGTri(conn, &r);
            },
            [&] {
                s_CSS_ProcRec r{};
                r.SubType = 'P';
                r.ReqType = 'B';
                std::snprintf(r.Owner, sizeof r.Owner, "ABC");
                std::snprintf(r.Name, sizeof r.Name, "P");
                return MvsGPrc(conn, &r);
            },
            [&] {
                s_CSS_FLCtlRec r{};
                r.hListHeap = heap;
                std::snprintf(r.CidName, sizeof r.CidName, "ABC");
                std::snprintf(r.PrcName, sizeof r.PrcName, "%%");
                return MvsFLst(conn, &r);
            },
        };
        for (const auto& call : calls) {
            Fresh();
            Edata().ExtCode = 7001;
            EXPECT_EQ(call(), 7005);
            EXPECT_EQ(Statements(), 0);
            EXPECT_EQ(Edata().ExtCode, 7001);
            EXPECT_EQ(Traced("STDE"), 1);
            EXPECT_EQ(Traced("STDX", "", "MyRet=7005"), 1);
            EXPECT_EQ(Traced("EXCP", "", "Error Exit"), 1);
        }
        MvsBind(&scratch, MvsOwn(), true);
    }
}

// 4.1's texts: TLst's, GChk's and CNSp's entry traces, the describe path's insert
// texts, YLst's failure title.
TEST_F(MvsReleaseDiff, FourOneTexts)
{
    for (uint8_t release : {uint8_t{6}, uint8_t{4}}) {
        SCOPED_TRACE(int(release));
        g_MvsDiffRelease = release;
        const bool r41 = release == 4;
        Fresh();
        CSS_TLCtlRec l = TblList("ABC", "Ord%", 0);
        MvsTLst(conn, &l);
        EXPECT_EQ(Entry("CSSDB2V0610TLst"), r41 ? "ABC.Ord%" : "Cid=ABC.Ord%");
        Fresh();
        NameSpace(1, "Orders");
        EXPECT_EQ(Entry("CSSDB2V0610CNSp"),
                  std::string(r41 ? "CheckNameSpace Entered " : "") + "Cid=ABC Obj=Orders Qual= QualCr=ABC Type=1");
        Fresh();
        vymdb2rt::Script(kPkg, 43, {}, {});
        CSS_CheckRec ck{};
        ck.pTbl = &tbl;
        ck.hChkHeap = heap;
        MvsGChk(conn, &ck);
        EXPECT_EQ(Entry("CSSDB2V0610GChk"), std::string(r41 ? "Tbl=" : "") + "MVS.ABC.Orders");
        Fresh();
        tbl.RemoteObj = 1;
        tbl.pTblName = "Gone";
        col = CSS_ColRec{};
        col.pTbl = &tbl;
        col.hColHeap = heap;
        EXPECT_EQ(MvsGCol(conn, &col), 7071);
        EXPECT_STREQ(Edata().Token1, r41 ? "Cid=ABC,Tbl=Gone" : "ABC,.Gone");
        tbl.RemoteObj = 0;
        tbl.pTblName = "Orders";
        const MvsDiffRow& d = MvsDiff();
        EXPECT_STREQ(d.DescNoStorage, r41 ? "GetColEle Cid=%s,Tbl=%s" : "%s.%s");
        EXPECT_STREQ(d.YLstTitle, r41 ? "Get Alias List Failure" : "AliasList Failure");
    }
}

// The table of differences has a row for each release and the bound
// release's row by default.
TEST_F(MvsReleaseDiff, OneRowPerReleaseTheBoundOneByDefault)
{
    for (uint8_t v : {uint8_t{6}, uint8_t{5}, uint8_t{4}})
        EXPECT_EQ(MvsDiffOf(v).DllVer, v);
    g_MvsDiffRelease = 0;
    EXPECT_EQ(MvsDiff().DllVer, MvsBound().DllVer);
}

}  // namespace
