// test_mvsidx - a DB2 for MVS table's indexes (GIdx, requests 4 and 5), the
// catalog's index list (ILst), the storage part moved into the cache
// (IntIDX) and into data definition objects (DdlIDX, DdlUNQ, DdlPKD), the
// primary key (GPKd) and the tables with one (PLst): flags as the catalog
// gives them, partitions with their limit keys, rows the catalog should not
// give, the data set password kept out of every trace and error area, and
// a fault at each FETCH.
#include "cssd2mv.h"
#include "cssnotice.h"
#include "mvsdrv.h"

#include <functional>

namespace {

using vymdb2rt::Row;

constexpr const char* kPassword = "SECRET7";

// Section 12's row: icname, iname, colcount, uniquerule, clustering, keyobid, colseq, icolname, ordering.
Row Key(const char* iname, int64_t cols, const char* rule, int64_t obid, int64_t seq, const char* col,
        const char* ord = "A", const char* clus = "N")
{
    return Row{std::string("ABC     "), std::string(iname), cols, std::string(rule), std::string(clus), obid, seq,
               std::string(col), std::string(ord)};
}

// Section 13's row: keyobid, uniquerule, t1, t2, t3, pgsize, dsetpass, bpool, piecesize, copy.
Row Stg(int64_t obid, int64_t pgsize, const char* rule = "U", const char* pass = "        ")
{
    return Row{obid, std::string(rule), std::string("2"), std::string("Y"), std::string("N"), pgsize,
               std::string(pass), std::string("BP2     "), int64_t{2048}, std::string("Y")};
}

// Section 14's row: partition, pqty, sqty, stortype, storname, freepage, pctfree, gbpcache.
Row Part(int64_t no, const char* gbp = " ")
{
    return Row{no, int64_t{100 + no}, int64_t{10}, std::string("I"), std::string("SG1     "), int64_t{5},
               int64_t{20}, std::string(gbp)};
}

Row Limit(const std::string& key, int64_t len = -1) { return Row{len < 0 ? int64_t(key.size()) : len, key}; }

namespace fake {
std::vector<std::string> g_excluded;   // "creator.table"
int FindTblList(s_CSS_Rel_TblHdr*, const char*, const char* cid, const char* tbl)
{
    const std::string k = std::string(cid) + "." + tbl;
    for (const std::string& e : g_excluded)
        if (e == k)
            return 1;
    return 0;
}
int g_creCalls = 0;
int16_t g_creRc = 0;
s_CSSIntIdx* g_creIdx = nullptr;
s_CSSDDL_Table* g_creTab = nullptr;
s_CSS_IntTbl* g_creTbl = nullptr;
bool g_creComplete = false;
s_CSSDDL_Index g_creObj{};
// As catalog services does: the object is completed through DdlIDX, for
// the index of a view with its base index.
int16_t CreDDLIdx(s_CSSDDL_Definitions*, s_CSSDDL_Index** out, s_CSSDDL_Table* tab, s_CSS_IntTbl* t, s_CSSIntIdx* x)
{
    ++g_creCalls;
    g_creIdx = x;
    g_creTab = tab;
    g_creTbl = t;
    if (g_creRc)
        return g_creRc;
    if (g_creComplete) {
        s_CSSIntIdx* src = t && t->Type == 'V' ? x->pBaseIdx : x;
        if (const int16_t rc = src ? MvsDdlIDX(src, &g_creObj, 0) : 0)
            return rc;
    }
    *out = &g_creObj;
    return 0;
}
}  // namespace fake

class MvsIndex : public MvsTest, protected MvsTblRefs {
protected:
    void SetUp() override
    {
        MvsTest::SetUp();
        Place("Lines");
        tbl.Type = 'T';
        fake::g_excluded.clear();
        fake::g_creCalls = 0;
        fake::g_creRc = 0;
        fake::g_creIdx = nullptr;
        fake::g_creTab = nullptr;
        fake::g_creTbl = nullptr;
        fake::g_creComplete = false;
        fake::g_creObj = s_CSSDDL_Index{};
        css.pCSSFindTblList = &fake::FindTblList;
        css.pCSSICreDDLIdx = &fake::CreDDLIdx;
        saved = EnvBind.pCompVec[KQT_COMP_CSS];
        EnvBind.pCompVec[KQT_COMP_CSS] = &css;
        ASSERT_EQ(mem->MemEHeapOpen(&anchor.hRECCache, 4096, 0), 0);
        ASSERT_EQ(envgfloc()->EnvSetCompDB(0, KQT_COMP_CSS, &anchor), 0);
        savedTb = td()->pCssTb;
        tb.hDDLHeap = heap;
        td()->pCssTb = &tb;
    }
    void TearDown() override
    {
        td()->pCssTb = savedTb;
        envgfloc()->EnvSetCompDB(0, KQT_COMP_CSS, nullptr);
        mem->MemEHeapClose(anchor.hRECCache);
        EnvBind.pCompVec[KQT_COMP_CSS] = saved;
        MvsTest::TearDown();
    }
    int16_t Get(bool ddl)
    {
        rec = CSS_IdxRec{};
        rec.pTbl = &tbl;
        rec.hIdxHeap = heap;
        rec.ReqDDLData = ddl;
        return MvsGIdx(conn, &rec);
    }
    // A fresh read of one index with a password and two partitions.
    void PartitionedWithPassword()
    {
        Fresh();
        vymdb2rt::Script(kPkg, 12, {}, {Key("IXA", 1, "U", 1, 1, "Qty")});
        vymdb2rt::Script(kPkg, 13, {}, {Stg(1, 512, "U", "SECRET7 ")});
        vymdb2rt::Script(kPkg, 14, {}, {Part(1), Part(2, "A")});
        vymdb2rt::Script(kPkg, 15, {}, {Limit("K")});
        ASSERT_EQ(Get(true), 0);
    }
    std::vector<CSS_IdxSet*> Indexes() const
    {
        std::vector<CSS_IdxSet*> out;
        for (CSS_IdxSet* e = rec.pIdx; e; e = e->pNext)
            out.push_back(e);
        return out;
    }
    static std::string Keys(const CSS_IdxSet* e)
    {
        std::string s;
        for (int i = 0; i < e->NumCols; ++i)
            s += std::string(i ? "," : "") + e->Col[i].ColName + ":" + static_cast<char>(e->Col[i].Ordering);
        return s;
    }
    int16_t List(int16_t incl, int16_t excl, bool withList = false)
    {
        lst = CSS_ILCtlRec{};
        lst.pDBA = &alias;
        lst.hListHeap = heap;
        lst.InclType = incl;
        lst.ExclType = excl;
        lst.pExclList = withList ? reinterpret_cast<s_CSS_Rel_TblHdr*>(&lst) : nullptr;
        return MvsILst(conn, &lst);
    }
    std::vector<std::string> Listed() const
    {
        std::vector<std::string> out;
        for (const s_CSSDbmsIndexList* e = lst.pIdxList; e; e = e->pNext) {
            std::string s = std::string(e->CreatorID) + "." + e->TableName + "." + e->IndexName + ":";
            s += e->PrimaryKey ? "P" : e->Unique ? "U" : "-";
            for (int i = 0; i < e->NumCols; ++i)
                s += std::string(i ? "," : " ") + e->Col[i].ColName;
            out.push_back(s);
        }
        return out;
    }
    static std::string DumpLog()
    {
        std::string s;
        for (const vymdb2rt::LogEntry& e : vymdb2rt::Log())
            s += std::to_string(e.section) + "/" + std::to_string(e.callType) + " " + e.inputs + " rc=" + std::to_string(e.sqlcode) + " " + e.detail + "\n";
        return s;
    }
    // Every captured trace text, the error area's tokens and the call log
    // inputs, as one text.
    std::string Everything()
    {
        std::string all;
        for (int i = 0; i < VymTrcCount(); ++i) {
            VymTrcRec r{};
            VymTrcGet(i, &r);
            all += std::string(r.Text) + "\n";
        }
        all += std::string(Edata().Token1) + "\n" + Edata().Token2 + "\n" + Edata().ErrMsg + "\n";
        for (const vymdb2rt::LogEntry& e : vymdb2rt::Log())
            all += e.inputs + " " + e.detail + "\n";
        return all;
    }
    CSS_IdxRec rec{};
    CSS_ILCtlRec lst{};
    CSS_PubFunc css{};
    CSS_DescBlk anchor{};
    CSS_ThrdBlk tb{};
    void* saved = nullptr;
    void* savedTb = nullptr;
};

TEST_F(MvsIndex, TheMirrorsIndexesWithTheirStorage)
{
    Fresh();
    ASSERT_EQ(Get(false), 0) << Edata().Token1;
    ASSERT_EQ(rec.NumIdx, 1);
    const CSS_IdxSet* e = rec.pIdx;
    EXPECT_STREQ(e->CreatorID, "ABC");
    EXPECT_EQ(Keys(e), "OrderId:A,LineNo:A");
    EXPECT_TRUE(e->IdxPK && e->UniqueFlag && e->BldIndex);
    EXPECT_EQ(e->pIdxDDL, nullptr);
    EXPECT_EQ(Inputs(12), (std::vector<std::string>{"cname='ABC', tname='Lines'"}));

    Fresh();
    ASSERT_EQ(Get(true), 0) << Edata().Token1;
    ASSERT_TRUE(rec.DDLData);
    ASSERT_NE(rec.pIdx->pIdxDDL, nullptr);
    const s_DB261_IdxRec& d = MvsIdxRec(rec.pIdx->pIdxDDL)->DB261;
    EXPECT_EQ(d.SubPages, 1);
    EXPECT_STREQ(d.BPool, "BP0");
    EXPECT_STREQ(d.DsetPass, "");
    EXPECT_EQ(d.UniqueRule, 'P');
    EXPECT_EQ(d.Type, '2');
    ASSERT_NE(d.pIdxPart, nullptr);
    EXPECT_EQ(d.pIdxPart->PartId, 0);
    EXPECT_EQ(d.pIdxPart->PartKeyLen, 0);
    EXPECT_EQ(d.pIdxPart->GbpCache, 'C');
    EXPECT_STREQ(d.pIdxPart->StorName, "SYSDEFLT");
    EXPECT_EQ(d.pIdxPart->pNext, nullptr);

    // Orders' unique code; a table without indexes is 7071.
    Fresh();
    tbl.pTblName = "BigOrders";
    EXPECT_EQ(Get(true), 7071);
    EXPECT_EQ(rec.pIdx, nullptr);
    EXPECT_EQ(rec.NumIdx, 0);
    EXPECT_STREQ(Edata().Token1, "Cid=ABC,Tbl=BigOrders");
    EXPECT_EQ(Traced("EXCP"), 0);
}

TEST_F(MvsIndex, FlagsAsTheCatalogGivesThem)
{
    struct Case {
        const char* name;
        const char* rule;
        const char* ord;
        const char* clus;
        bool unique, pk, unqRel, sysName, cluster;
        char ordering;
    } cases[] = {
        {"SQL0001", "P", "A", "Y", true, true, false, true, true, 'A'},
        {"SQ01", "U", "D", "N", true, false, false, false, false, 'D'},
        {"XSQL", "C", " ", "N", true, false, true, false, false, 'D'},
        {"NN1", "N", "A", "N", true, false, false, false, false, 'A'},
        {"DUP", "D", "X", "N", false, false, false, false, false, 'D'},
    };
    for (const Case& k : cases) {
        Fresh();
        vymdb2rt::Script(kPkg, 12, {}, {Key(k.name, 1, k.rule, -3, 1, "Qty", k.ord, k.clus)});
        ASSERT_EQ(Get(false), 0) << k.name << DumpLog();
        const CSS_IdxSet* e = rec.pIdx;
        EXPECT_STREQ(e->IndexName, k.name);
        EXPECT_EQ(e->IdxOBid, -3) << k.name;
        EXPECT_EQ(bool(e->UniqueFlag), k.unique) << k.name;
        EXPECT_EQ(bool(e->IdxPK), k.pk) << k.name;
        EXPECT_EQ(bool(e->UnqRel), k.unqRel) << k.name;
        EXPECT_EQ(bool(e->SysName), k.sysName) << k.name;
        EXPECT_EQ(bool(e->ClusterFlag), k.cluster) << k.name;
        EXPECT_EQ(e->Col[0].Ordering, k.ordering) << k.name;
    }
}

TEST_F(MvsIndex, StorageAndPartitionsOfRequestFive)
{
    Fresh();
    const std::string k1 = "'A'", k2(3800, 'k');
    vymdb2rt::Script(kPkg, 12, {},
                     {Key("IXA", 1, "U", 1, 1, "Qty"), Key("IXB", 1, "D", 2, 1, "LineNo"),
                      Key("IXC", 1, "N", 3, 1, "OrderId")});
    vymdb2rt::Script(kPkg, 13, {}, {Stg(1, 4096), Stg(2, 512, "D"), Stg(3, 0, "N"), Stg(99, 4096)});
    vymdb2rt::Script(kPkg, 14, {"IXA", "ABC"}, {Part(1), Part(2, "A"), Part(3, "N")});
    vymdb2rt::Script(kPkg, 14, {}, {Part(0)});
    vymdb2rt::Script(kPkg, 15, {"ABC", "IXA", "1"}, {Limit(k1)});
    vymdb2rt::Script(kPkg, 15, {"ABC", "IXA", "2"}, {Limit(k2, 5000)});
    vymdb2rt::Script(kPkg, 15, {"ABC", "IXA", "3"}, {Limit("MAXVALUE", 3)});
    VymSetTraceMask(KQT_COMP_CSS, 0xFFFF);
    ASSERT_EQ(Get(true), 0) << Edata().Token1;
    ASSERT_EQ(rec.NumIdx, 3);
    const std::vector<CSS_IdxSet*> x = Indexes();
    struct Want {
        int16_t subPages;
        char notNull;
    } want[] = {{1, 'N'}, {8, 'N'}, {0, 'Y'}};
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_NE(x[i]->pIdxDDL, nullptr) << i;
        const s_DB261_IdxRec& d = MvsIdxRec(x[i]->pIdxDDL)->DB261;
        EXPECT_EQ(d.SubPages, want[i].subPages) << i;
        EXPECT_EQ(d.NotNull, want[i].notNull) << i;
        EXPECT_EQ(d.PieceSize, 2048);
        EXPECT_EQ(std::string({d.Type, d.Erase, d.Close, d.Copy}), "2YNY");
        EXPECT_STREQ(d.BPool, "BP2");
    }
    // The partitioned index: three partitions in order with their limit keys.
    const s_CSSInt_RecPartMvs* p = MvsIdxRec(x[0]->pIdxDDL)->DB261.pIdxPart;
    std::vector<std::string> parts;
    for (; p; p = p->pNext)
        parts.push_back(std::to_string(p->PartId) + ":" + std::to_string(p->PriQty) + ":" + p->GbpCache + ":" +
                        std::to_string(p->PartKeyLen) + ":" + std::string(p->PartKey, static_cast<size_t>(p->PartKeyLen)).substr(0, 3));
    EXPECT_EQ(parts, (std::vector<std::string>{"1:101:C:3:'A'", "2:102:A:3800:kkk", "3:103:N:3:MAX"}));
    // The plain ones: one partition 0 without a key, no limit key read.
    const s_CSSInt_RecPartMvs* q = MvsIdxRec(x[1]->pIdxDDL)->DB261.pIdxPart;
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->PartId, 0);
    EXPECT_EQ(q->PartKeyLen, 0);
    EXPECT_EQ(q->pNext, nullptr);
    EXPECT_EQ(Inputs(15).size(), 0u);   // a singleton: not an OPEN
    int limits = 0;
    for (const vymdb2rt::LogEntry& e : vymdb2rt::Log())
        limits += e.section == 15;
    EXPECT_EQ(limits, 3);
    // The storage row of object 99 belongs to no index: skipped, traced.
    EXPECT_EQ(Traced("SL16", "CSSDB2V0610ESql", "Skipped storage row without its index of Lines"), 1);
}

// Key rows the catalog should not give fail the read naming the index and
// the cause (-1, 7067), never an index dropped or a row passed over: a row
// before its index's sequence 1, one past colcount or at 0, an index whose
// rows leave a key entry empty.
TEST_F(MvsIndex, RowsTheCatalogShouldNotGiveFailTheReadNamingTheIndex)
{
    const struct {
        std::vector<vymprocs::Row> rows;
        const char* token;
    } cases[] = {
        {{Key("IXA", 2, "U", 1, 2, "Early")}, "Idx=IXA KeySeq=1 Missing"},
        {{Key("IXA", 2, "U", 1, 1, "Qty"), Key("IXA", 2, "U", 1, 3, "Past")}, "Idx=IXA KeySeq=3"},
        {{Key("IXA", 2, "U", 1, 1, "Qty"), Key("IXA", 2, "U", 1, 0, "Zero")}, "Idx=IXA KeySeq=0"},
        {{Key("IXA", 1, "U", 1, 1, "Qty"), Key("IXZ", 2, "U", 1, 2, "Other")}, "Idx=IXZ KeySeq=1 Missing"},
        {{Key("IXB", 2, "D", 2, 1, "Qty")}, "Idx=IXB KeySeq=2 Missing"},
        {{Key("IXA", 1, "U", 1, 1, "Qty"), Key("IXB", 2, "D", 2, 1, "Qty")}, "Idx=IXB KeySeq=2 Missing"},
        {{Key("IXC", -1, "D", 2, 1, "Qty")}, "Idx=IXC NumCols=-1"},
        {{Key("IXC", 0, "D", 2, 1, "Qty")}, "Idx=IXC NumCols=0"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.token);
        Fresh();
        vymdb2rt::Script(kPkg, 12, {}, k.rows);
        EXPECT_EQ(Get(false), -1);
        EXPECT_EQ(Edata().ExtCode, 7067);
        EXPECT_STREQ(Edata().Token1, k.token);
    }

    // A 65th key column: -1 naming the field, the error recorded.
    Fresh();
    vymdb2rt::Script(kPkg, 12, {}, {Key("IXW", 65, "U", 1, 1, "Qty")});
    EXPECT_EQ(Get(false), -1);
    EXPECT_EQ(Edata().ExtCode, 7060);
    EXPECT_STREQ(Edata().Token1, "ColName");
}

TEST_F(MvsIndex, ThePasswordIsInNoTraceLogOrErrorAreaAndIsWipedOnceCached)
{
    // Every trace level on; a storage row carrying a password, then a
    // failure after it (a fault at the partitions of the second index).
    Fresh();
    VymSetTraceMask(KQT_COMP_CSS, 0xFFFF);
    vymdb2rt::Script(kPkg, 12, {}, {Key("IXA", 1, "U", 1, 1, "Qty"), Key("IXB", 1, "U", 2, 1, "LineNo")});
    vymdb2rt::Script(kPkg, 13, {}, {Stg(1, 4096, "U", "SECRET7 "), Stg(2, 4096, "U", "SECRET7 ")});
    vymdb2rt::InjectFault({kPkg, 14, SQLRT_FETCH, 2, -904, "57011"});
    EXPECT_EQ(Get(true), 7500);
    for (CSS_IdxSet* e : Indexes()) {
        if (e->pIdxDDL) {
            EXPECT_EQ(std::string(MvsIdxRec(e->pIdxDDL)->DB261.DsetPass, 8), std::string(8, '\0'));
        }
    }
    EXPECT_EQ(Everything().find(kPassword), std::string::npos) << Everything();

    // A read that succeeds hands it over; the cached index takes its own
    // copy, never sunk, and the request's is wiped.
    Fresh();
    vymdb2rt::Script(kPkg, 12, {}, {Key("IXA", 1, "U", 1, 1, "Qty")});
    vymdb2rt::Script(kPkg, 13, {}, {Stg(1, 4096, "U", "SECRET7 ")});
    vymdb2rt::Script(kPkg, 14, {}, {Part(0)});
    ASSERT_EQ(Get(true), 0);
    CSS_IdxDDL* d = rec.pIdx->pIdxDDL;
    EXPECT_STREQ(MvsIdxRec(d)->DB261.DsetPass, kPassword);
    s_CSSIntIdx cached{};
    cached.pTbl = &tbl;
    cached.pIndexName = "IXA";
    ASSERT_EQ(MvsIntIDX(&cached, d, 0), 0);
    EXPECT_EQ(std::string(MvsIdxRec(d)->DB261.DsetPass, 8), std::string(8, '\0'));
    const s_DB261_Idx& c = MvsIdx(cached.DBMS)->DB261;
    ASSERT_NE(c.pDsetPass, nullptr);
    EXPECT_STREQ(c.pDsetPass, kPassword);
    EXPECT_EQ(c.pDsetPass, c.DsetPassCopy);
    const char* sunk = nullptr;
    EXPECT_NE(mem->MemSinkVerify(kPassword, &sunk, 0), 0);   // never sunk
    // The data definition object has a copy of its own.
    s_CSSDDL_Index obj{};
    ASSERT_EQ(MvsDdlIDX(&cached, &obj, 0), 0);
    const s_Db2MVS61_Idx& o = MvsDdlIdx(&obj)->MVS61;
    EXPECT_STREQ(o.pDsetPass, kPassword);
    EXPECT_EQ(o.pDsetPass, o.DsetPassCopy);
    EXPECT_EQ(Everything().find(kPassword), std::string::npos);
}

TEST_F(MvsIndex, IntoTheCacheAndIntoDataDefinitionObjects)
{
    Fresh();
    vymdb2rt::Script(kPkg, 12, {}, {Key("IXA", 1, "U", 1, 1, "Qty")});
    vymdb2rt::Script(kPkg, 13, {}, {Stg(1, 512)});
    vymdb2rt::Script(kPkg, 14, {}, {Part(1), Part(2, "A")});
    vymdb2rt::Script(kPkg, 15, {}, {Limit("K")});
    ASSERT_EQ(Get(true), 0);
    s_CSSIntIdx cached{};
    cached.pTbl = &tbl;
    cached.pIndexName = "IXA";
    s_CSSInt_IdxPartMvs earlier{};
    MvsIdx(cached.DBMS)->DB261.pIdxPart = &earlier;
    ASSERT_EQ(MvsIntIDX(&cached, rec.pIdx->pIdxDDL, 0), 0);
    const s_DB261_Idx& c = MvsIdx(cached.DBMS)->DB261;
    EXPECT_EQ(c.SubPages, 8);
    EXPECT_EQ(c.PieceSize, 2048);
    EXPECT_EQ(c.Copy, 'Y');
    EXPECT_STREQ(c.pBPool, "BP2");
    ASSERT_NE(c.pIdxPart, &earlier);   // replaced
    ASSERT_NE(c.pIdxPart, nullptr);
    EXPECT_EQ(c.pIdxPart->PartId, 1);
    EXPECT_EQ(std::string(c.pIdxPart->PartKey, 1), "K");
    EXPECT_STREQ(c.pIdxPart->pStorName, "SG1");
    ASSERT_NE(c.pIdxPart->pNext, nullptr);
    EXPECT_EQ(c.pIdxPart->pNext->GbpCache, 'A');

    // Without partition records the cached chain stays.
    CSS_IdxDDL none{};
    s_CSSIntIdx other{};
    MvsIdx(other.DBMS)->DB261.pIdxPart = &earlier;
    ASSERT_EQ(MvsIntIDX(&other, &none, 0), 0);
    EXPECT_EQ(MvsIdx(other.DBMS)->DB261.pIdxPart, &earlier);

    // The data definition object: the fields, the sunk names shared, the partitions copied.
    s_CSSDDL_Index obj{};
    ASSERT_EQ(MvsDdlIDX(&cached, &obj, 0), 0);
    const s_Db2MVS61_Idx& o = MvsDdlIdx(&obj)->MVS61;
    EXPECT_EQ(o.SubPages, 8);
    EXPECT_EQ(o.pBPool, c.pBPool);
    ASSERT_NE(o.pIdxPart, nullptr);
    EXPECT_EQ(o.pIdxPart->pStorName, c.pIdxPart->pStorName);
    EXPECT_EQ(o.pIdxPart->PartKeyLen, 1);
    ASSERT_NE(o.pIdxPart->pNext, nullptr);
    EXPECT_EQ(o.pIdxPart->pNext->pNext, nullptr);

    // Without cached partitions the object has none.
    s_CSSDDL_Index plain{};
    MvsIdx(other.DBMS)->DB261.pIdxPart = nullptr;
    EXPECT_EQ(MvsDdlIDX(&other, &plain, 0), 0);
    EXPECT_EQ(MvsDdlIdx(&plain)->MVS61.pIdxPart, nullptr);

    // No data definition heap: 7080 "MVSIdxPart" over the earlier error.
    Fresh();
    Edata().ExtCode = 7001;
    td()->pCssTb = nullptr;
    s_CSSDDL_Index failed{};
    EXPECT_EQ(MvsDdlIDX(&cached, &failed, 0), 7080);
    EXPECT_EQ(Edata().ExtCode, 7080);
    EXPECT_STREQ(Edata().Token1, "MVSIdxPart");
    EXPECT_EQ(Edata().AuxCode, 7001);
    EXPECT_EQ(Traced("EXCP", "CSSDB2V0610DdlIDX", "Error Exit"), 1);
    td()->pCssTb = &tb;

    // No cache heap: 7067 "HeapAllocFail" from IntIDX.
    Fresh();
    vymdb2rt::Script(kPkg, 12, {}, {Key("IXA", 1, "U", 1, 1, "Qty")});
    vymdb2rt::Script(kPkg, 13, {}, {Stg(1, 512, "U", "SECRET7 ")});
    vymdb2rt::Script(kPkg, 14, {}, {Part(0)});
    ASSERT_EQ(Get(true), 0);
    envgfloc()->EnvSetCompDB(0, KQT_COMP_CSS, nullptr);
    s_CSSIntIdx lost{};
    EXPECT_NE(MvsIntIDX(&lost, rec.pIdx->pIdxDDL, 0), 0);
    EXPECT_EQ(Edata().ExtCode, 7067);
    EXPECT_STREQ(Edata().Token1, "HeapAllocFail");
    EXPECT_EQ(std::string(MvsIdxRec(rec.pIdx->pIdxDDL)->DB261.DsetPass, 8), std::string(8, '\0'));
    envgfloc()->EnvSetCompDB(0, KQT_COMP_CSS, &anchor);
}

TEST_F(MvsIndex, UniqueAndPrimaryKeysTakeTheirIndexObjects)
{
    s_CSSIntIdx x{};
    x.pTbl = &tbl;
    x.pIndexName = "SQL991231";
    x.SysName = 1;
    s_CSSDDL_UnqKey u{};
    Fresh();
    ASSERT_EQ(MvsDdlUNQ(&x, &u, 0), 0);
    EXPECT_EQ(MvsDdlUnq(&u)->pREQUnqIdx, &fake::g_creObj);
    EXPECT_EQ(fake::g_creIdx, &x);

    // A key with its primary index, a view's key through its base index
    // (catalog services hands the base index), a key without one.
    s_CSSIntPK pk{};
    pk.pCidName = "ABC";
    pk.pReqIdx = &x;
    s_CSSDDL_PriKey k{};
    ASSERT_EQ(MvsDdlPKD(&pk, &k, 0), 0);
    EXPECT_EQ(k.NameOpt, 'S');
    EXPECT_STREQ(k.pName, "SQL991231");
    EXPECT_EQ(MvsDdlPkd(&k)->pREQPkIdx, &fake::g_creObj);
    x.SysName = 0;
    s_CSSDDL_PriKey e{};
    ASSERT_EQ(MvsDdlPKD(&pk, &e, 0), 0);
    EXPECT_EQ(e.NameOpt, 'E');

    fake::g_creCalls = 0;
    pk.pReqIdx = nullptr;
    s_CSSDDL_PriKey n{};
    EXPECT_EQ(MvsDdlPKD(&pk, &n, 0), 0);
    EXPECT_EQ(fake::g_creCalls, 0);
    EXPECT_EQ(n.pName, nullptr);
    EXPECT_EQ(n.NameOpt, 0);

    // Catalog services' failure is the member's.
    pk.pReqIdx = &x;
    fake::g_creRc = 7080;
    s_CSSDDL_PriKey f{};
    EXPECT_EQ(MvsDdlPKD(&pk, &f, 0), 7080);
    EXPECT_EQ(MvsDdlUNQ(&x, &u, 0), 7080);
}

// A view's unique and primary keys: catalog services gets the view's own
// index and table, and completes the object with the base index's storage;
// the object keeps its own password copy, never the base index's.
TEST_F(MvsIndex, AViewsKeysTakeTheirIndexObjectsFromTheBaseIndex)
{
    ASSERT_NO_FATAL_FAILURE(PartitionedWithPassword());
    s_CSSIntIdx base{};
    base.pTbl = &tbl;
    base.pIndexName = "SQL991231";
    base.SysName = 1;
    ASSERT_EQ(MvsIntIDX(&base, rec.pIdx->pIdxDDL, 0), 0);
    s_CSS_IntTbl view{};
    view.pDBAlias = &alias;
    view.pCID = &cid;
    view.pTblName = "LinesV";
    view.Type = 'V';
    s_CSSIntIdx vx{};
    vx.pTbl = &view;
    vx.pBaseIdx = &base;
    vx.pIndexName = base.pIndexName;
    vx.SysName = base.SysName;
    s_CSSDDL_Table viewObj{};
    fake::g_creComplete = true;

    // The object catalog services built: the base index's storage.
    const auto fromBase = [&](const char* who) {
        EXPECT_EQ(fake::g_creTab, &viewObj) << who;
        EXPECT_EQ(fake::g_creTbl, &view) << who;
        EXPECT_EQ(fake::g_creIdx, &vx) << who;
        const s_Db2MVS61_Idx& o = MvsDdlIdx(&fake::g_creObj)->MVS61;
        const s_DB261_Idx& b = MvsIdx(base.DBMS)->DB261;
        EXPECT_EQ(o.SubPages, 8) << who;
        EXPECT_EQ(o.pBPool, b.pBPool) << who;
        EXPECT_STREQ(o.pDsetPass, kPassword) << who;
        EXPECT_EQ(o.pDsetPass, o.DsetPassCopy) << who;
        std::vector<int> parts;
        for (const s_CSSDDL_MVSIdxPart* p = o.pIdxPart; p; p = p->pNext)
            parts.push_back(p->PartId);
        EXPECT_EQ(parts, (std::vector<int>{1, 2})) << who;
        fake::g_creObj = s_CSSDDL_Index{};
    };
    s_CSSDDL_UnqKey u{};
    u.pTbl = &viewObj;
    ASSERT_EQ(MvsDdlUNQ(&vx, &u, 0), 0);
    EXPECT_EQ(MvsDdlUnq(&u)->pREQUnqIdx, &fake::g_creObj);
    fromBase("DdlUNQ");

    s_CSSIntPK pk{};
    pk.pCidName = "ABC";
    pk.pReqIdx = &vx;
    s_CSSDDL_PriKey k{};
    k.pTbl = &viewObj;
    ASSERT_EQ(MvsDdlPKD(&pk, &k, 0), 0);
    EXPECT_EQ(k.NameOpt, 'S');
    EXPECT_STREQ(k.pName, "SQL991231");
    EXPECT_EQ(MvsDdlPkd(&k)->pREQPkIdx, &fake::g_creObj);
    fromBase("DdlPKD");

    // The base index's partitions cannot be copied: the key fails with 7080.
    td()->pCssTb = nullptr;
    s_CSSDDL_PriKey f{};
    f.pTbl = &viewObj;
    EXPECT_EQ(MvsDdlPKD(&pk, &f, 0), 7080);
    EXPECT_STREQ(Edata().Token1, "MVSIdxPart");
    EXPECT_EQ(MvsDdlPkd(&f)->pREQPkIdx, nullptr);
    td()->pCssTb = &tb;
    EXPECT_EQ(Everything().find(kPassword), std::string::npos);
}

// A name the memory services cannot keep (the buffer pool, a partition's
// storage group) fails IntIDX with the service's code and 7058 over the
// earlier error; the request's password is wiped and the cached chain kept.
TEST_F(MvsIndex, ANameNotKeptFailsIntoTheCacheWith7058)
{
    for (int nth = 1; nth <= 3; ++nth) {
        SCOPED_TRACE(nth);
        ASSERT_NO_FATAL_FAILURE(PartitionedWithPassword());
        VymSetTraceMask(KQT_COMP_CSS, 0xFFFF);
        s_CSSIntIdx cached{};
        cached.pTbl = &tbl;
        cached.pIndexName = "IXA";
        s_CSSInt_IdxPartMvs earlier{};
        MvsIdx(cached.DBMS)->DB261.pIdxPart = &earlier;
        Edata().ExtCode = 7001;
        KqtSetToken(Edata().Token1, "Before");
        VymFaultSet("MemSinkString", nth);
        const int16_t rc = MvsIntIDX(&cached, rec.pIdx->pIdxDDL, 0);
        VymFaultSet("MemSinkString", 0);
        EXPECT_NE(rc, 0);
        EXPECT_NE(rc, 7058);   // the memory service's code
        EXPECT_EQ(Edata().ExtCode, 7058);
        EXPECT_STREQ(Edata().Token1, "Index DB2 6.1 Data");
        EXPECT_EQ(Edata().AuxCode, 7001);
        EXPECT_STREQ(Edata().Token2, "Before");
        EXPECT_EQ(Edata().RetCode, rc);
        EXPECT_EQ(Traced("EXCP", "CSSDB2V0610IntIDX", "Error Exit"), 1);
        EXPECT_EQ(MvsIdx(cached.DBMS)->DB261.pIdxPart, &earlier);
        EXPECT_EQ(std::string(MvsIdxRec(rec.pIdx->pIdxDDL)->DB261.DsetPass, 8), std::string(8, '\0'));
        EXPECT_EQ(Everything().find(kPassword), std::string::npos);
    }
}

TEST_F(MvsIndex, TheIndexListByKindAndExclusions)
{
    // The letters each InclType sends, and the section each ExclType uses.
    struct Case {
        int16_t incl, excl;
        int section;
        const char* inputs;
    } cases[] = {
        {1, 0, 48, "t1='P', t2=' ', t3=' ', t4=' ', t5=' '"},
        {6, 6, 51, "t1=' ', t2='D', t3='U', t4='C', t5='N'"},
        {7, 2, 49, "t1='P', t2='D', t3='U', t4='C', t5='N'"},
        {2, 4, 50, "t1=' ', t2=' ', t3='U', t4='C', t5='N'"},
    };
    for (const Case& k : cases) {
        Fresh();
        List(k.incl, k.excl);
        EXPECT_EQ(Inputs(k.section), (std::vector<std::string>{k.inputs})) << k.incl << "/" << k.excl;
    }

    // From the mirror: every kind, in order.
    Fresh();
    ASSERT_EQ(List(7, 1), 0) << Edata().Token1;   // no list: nothing left out
    const std::vector<std::string> all = Listed();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].substr(0, 10), "ABC.Lines.");
    EXPECT_EQ(all[0].substr(all[0].find(':')), ":P OrderId,LineNo");
    EXPECT_EQ(all[1].substr(all[1].find(':')), ":U Code");
    EXPECT_EQ(all[2].substr(all[2].find(':')), ":P Id");   // the index of the rowid key
    EXPECT_EQ(lst.NumRecs, 3);
    EXPECT_STREQ(lst.pIdxList->DBAliasName, "DB2FX");

    // Excluded tables' rows are left out; every row excluded is 7071.
    Fresh();
    fake::g_excluded = {"ABC.Lines"};
    ASSERT_EQ(List(7, 1, true), 0);
    EXPECT_EQ(Listed().size(), 2u);
    Fresh();
    fake::g_excluded = {"ABC.Lines", "ABC.Orders"};
    EXPECT_EQ(List(7, 1, true), 7071);
    EXPECT_EQ(lst.NumRecs, 0);
    EXPECT_STREQ(Edata().Token1, "Cid=,Tbl=");
    EXPECT_EQ(Traced("EXCP"), 0);
}

// Index list rows that break the catalog's promises are left out of the
// list, each with a notice for the caller naming the index, the row and why.
TEST_F(MvsIndex, TheIndexListSaysWhatItLeavesOut)
{
    // Section 48's row: tbcreator, tbname, iname, creator, colcount, uniquerule, colseq, colname, ordering.
    const auto row = [](const char* ix, int64_t cols, int64_t seq, const char* col) {
        return vymprocs::Row{std::string("ABC     "), std::string("Lines"), std::string(ix), std::string("ABC     "),
                             cols, std::string("U"), seq, std::string(col), std::string("A")};
    };
    const std::string ix = "DB2 for MVS: index IXA of table ABC.Lines: ";
    const struct {
        std::vector<vymprocs::Row> rows;
        std::string notice;
        std::vector<std::string> listed = {};
    } cases[] = {
        {{row("IXA", 1, 1, "Qty"), row("IXA", 1, 2, "Past")},
         ix + "key row 2 (column Past) skipped: its index announced 1 key columns", {"ABC.Lines.IXA:U Qty"}},
        {{row("IXA", 2, 2, "Early")}, ix + "key row 2 (column Early) skipped: it comes before its index's key position 1"},
        {{row("IXA", 2, 1, "Qty")}, ix + "the index skipped: no key row for its key position 2 of 2"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.notice);
        Fresh();
        vymdb2rt::Script(kPkg, 48, {}, k.rows);
        List(1, 0);
        EXPECT_EQ(Listed(), k.listed);
        std::vector<std::string> said;
        CssTakeNotices(td(), [&](const char* text) { said.emplace_back(text); });
        EXPECT_EQ(said, std::vector<std::string>{k.notice});
    }
}

TEST_F(MvsIndex, PrimaryKeyColumnsInRowOrderAndTheListPadded)
{
    Fresh();
    CSS_PKRec pk{};
    pk.pTbl = &tbl;
    ASSERT_EQ(MvsGPKd(conn, &pk), 0) << Edata().Token1;
    EXPECT_EQ(pk.NumCols, 2);
    EXPECT_STREQ(pk.ColName[0], "OrderId");
    EXPECT_STREQ(pk.ColName[1], "LineNo");

    // The order of the rows, not keyseq, decides.
    Fresh();
    vymdb2rt::Script(kPkg, 16, {}, {Row{std::string("C"), int64_t{3}}, Row{std::string("A"), int64_t{1}},
                                    Row{std::string("B"), int64_t{2}}});
    pk = CSS_PKRec{};
    pk.pTbl = &tbl;
    ASSERT_EQ(MvsGPKd(conn, &pk), 0);
    EXPECT_EQ(pk.NumCols, 3);
    EXPECT_EQ(std::string(pk.ColName[0]) + pk.ColName[1] + pk.ColName[2], "CAB");

    // No key: 7071, NumCols 0; a 65th column: -1 naming the field.
    Fresh();
    vymdb2rt::Script(kPkg, 16, {}, {});
    pk = CSS_PKRec{};
    pk.pTbl = &tbl;
    EXPECT_EQ(MvsGPKd(conn, &pk), 7071);
    EXPECT_EQ(pk.NumCols, 0);
    Fresh();
    std::vector<Row> many;
    for (int64_t i = 1; i <= 65; ++i)
        many.push_back(Row{"C" + std::to_string(i), i});
    vymdb2rt::Script(kPkg, 16, {}, many);
    pk = CSS_PKRec{};
    pk.pTbl = &tbl;
    EXPECT_EQ(MvsGPKd(conn, &pk), -1);
    EXPECT_STREQ(Edata().Token1, "ColName");

    // PLst: an exact creator padded to 8, a pattern sent as it is.
    const auto list = [&](const char* c, const char* t, int16_t mode, CSS_PLCtlRec* l) {
        *l = CSS_PLCtlRec{};
        l->hListHeap = heap;
        l->SelMode = mode;
        std::snprintf(l->CidName, sizeof l->CidName, "%s", c);
        std::snprintf(l->TblName, sizeof l->TblName, "%s", t);
        return MvsPLst(conn, l);
    };
    CSS_PLCtlRec l{};
    Fresh();
    EXPECT_EQ(list("SYSIBM", "Lines", 0, &l), 7071);
    EXPECT_EQ(Inputs(27), (std::vector<std::string>{"cname='SYSIBM  ', tname='Lines'"}));
    EXPECT_STREQ(Edata().Token1, "Cid=SYSIBM  ,Tbl=Lines");
    Fresh();
    EXPECT_EQ(list("SYS%", "L%", 3, &l), 7071);
    EXPECT_EQ(Inputs(30), (std::vector<std::string>{"cname='SYS%', tname='L%'"}));
    Fresh();
    ASSERT_EQ(list("AB%", "%", 3, &l), 0);
    ASSERT_EQ(l.NumRecs, 2);
    EXPECT_STREQ(l.pPkList->CreatorID, "ABC");
    EXPECT_STREQ(l.pPkList->TableName, "Lines");
    EXPECT_EQ(l.pPkList->Type, 'D');
    ASSERT_NE(l.pPkList->pNext, nullptr);
    EXPECT_STREQ(l.pPkList->pNext->TableName, "Orders");
    // Names over their host variables: 7071 before any statement.
    Fresh();
    EXPECT_EQ(list("ABCDEFGHI", "Lines", 0, &l), 7071);
    EXPECT_EQ(Statements(), 0);
}

TEST_F(MvsIndex, AFaultAtEachFetchLeavesNothingAndTheNextCallReadsAnew)
{
    struct Case {
        int section;
        std::function<int16_t()> call;
    } cases[] = {
        {12, [&] { return Get(false); }},
        {13, [&] { return Get(true); }},
        {14, [&] { return Get(true); }},
        {48, [&] { return List(7, 0); }},
        {16, [&] {
             CSS_PKRec pk{};
             pk.pTbl = &tbl;
             return MvsGPKd(conn, &pk);
         }},
    };
    for (Case& k : cases)
        ExpectFetchFaultPassedOn(kPkg, k.section, 1, k.call);
}

}  // namespace
