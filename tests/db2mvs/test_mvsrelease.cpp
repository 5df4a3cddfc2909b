// test_mvsrelease - DB2 for MVS 5.1 and 4.1 as rows of the driver's traits:
// the section map of their packages, the requests that run only the package
// sets, the sqlasetd rule per release, the kept requests against RX0CD129
// and RX0CD090 with their column cuts, the member forms, the three
// libraries bound side by side through catalog services, and two of them
// read by two threads at once.
#include "csscd61v.h"
#include "cssd2mv.h"
#include "cssfix.h"
#include "cssrel.h"
#include "mvsdrv.h"

#include <sqlite3.h>

#include <array>
#include <functional>
#include <map>
#include <set>

namespace {

using vymdb2rt::Row;

// Binds a release's row for the test program's copy of the modules, and
// the library's own row again at the end.
struct BoundRelease {
    explicit BoundRelease(uint8_t ver) : rel(MvsReleaseOf(ver)) { MvsBind(&scratch, *rel, true); }
    ~BoundRelease() { MvsBind(&scratch, MvsOwn(), true); }
    BoundRelease(const BoundRelease&) = delete;
    BoundRelease& operator=(const BoundRelease&) = delete;
    const MvsRelease* rel;
    CSS_DBMSFvec scratch{};
};

const char* PackageOf(uint8_t ver)
{
    return ver == 6 ? "RX0CD229" : ver == 5 ? "RX0CD129" : "RX0CD090";
}

// The renumbering of the 6.1 sections in the 5.1 and 4.1 packages, range by
// range as the releases' packages were precompiled (-1: dropped).
TEST(MvsRelease, SectionMapKeepsEverySixOneSectionInOrderAndDropsTheOthers)
{
    const struct {
        int first61, last61, first;
    } ranges[] = {
        {0, 3, 0},   {4, 4, -1},   {5, 8, 4},    {9, 10, -1},  {11, 44, 8},  {45, 45, -1},
        {46, 59, 42}, {60, 63, -1}, {64, 64, 56}, {65, 72, -1}, {73, 78, 57}, {79, 86, -1}, {87, 87, 63},
    };
    std::array<int, MVS_SECTIONS> want{};
    for (const auto& r : ranges)
        for (int s = r.first61; s <= r.last61; ++s)
            want[static_cast<size_t>(s)] = r.first < 0 ? MVS_NO_SECTION : r.first + (s - r.first61);
    for (uint8_t ver : {5, 4}) {
        const MvsRelease* rel = MvsReleaseOf(ver);
        ASSERT_NE(rel, nullptr) << int(ver);
        std::set<int> numbers;
        for (size_t s = 0; s < MVS_SECTIONS; ++s) {
            EXPECT_EQ(rel->Sections[s], want[s]) << "release " << int(ver) << " 6.1 section " << s;
            if (rel->Sections[s] != MVS_NO_SECTION)
                numbers.insert(rel->Sections[s]);
        }
        // sections 0 to 63, each once
        EXPECT_EQ(numbers.size(), 64u) << int(ver);
        EXPECT_EQ(*numbers.rbegin(), 63) << int(ver);
    }
    const MvsRelease* own = MvsReleaseOf(6);
    ASSERT_NE(own, nullptr);
    for (size_t s = 0; s < MVS_SECTIONS; ++s)
        EXPECT_EQ(own->Sections[s], s);
    EXPECT_EQ(MvsReleaseOf(3), nullptr);
    EXPECT_EQ(&MvsOwn(), own);   // the test program carries 6.1's library
}

TEST(MvsRelease, RowsNameTheirPrefixesModulesAndPackages)
{
    const struct {
        uint8_t ver;
        const char *name, *prefix, *module, *package;
        bool setdOnlyOnZero;
    } rows[] = {
        {6, "6.1", "CSSDB2V0610", "csscd61", "RX0CD229", false},
        {5, "5.1", "CSSDB2V0510", "csscd51", "RX0CD129", false},
        {4, "4.1", "CSSDB2V0410", "csscd41", "RX0CD090", true},
    };
    std::set<std::string> tokens;
    for (const auto& k : rows) {
        const MvsRelease* rel = MvsReleaseOf(k.ver);
        ASSERT_NE(rel, nullptr);
        EXPECT_STREQ(rel->Name, k.name);
        EXPECT_STREQ(rel->Prefix, k.prefix);
        EXPECT_STREQ(rel->ModPrefix, k.module);
        EXPECT_STREQ(rel->ProgramId[2], k.package);
        EXPECT_EQ(rel->SetdOnlyOnZero, k.setdOnlyOnZero);
        for (const char* f : rel->ProgramId)
            EXPECT_EQ(std::strlen(f), 8u) << k.name;
        tokens.insert(rel->ProgramId[3]);
    }
    EXPECT_EQ(tokens.size(), 3u);   // a consistency token of its own per package
}

// Distinct types, triggers, routines and their lists have no statements in
// 5.1 and 4.1: the requests run the package sets and answer 0, whatever
// their record.
TEST_F(MvsTest, EarlierReleasesRunOnlyThePackageSetsForRequestsWithoutStatements)
{
    for (uint8_t ver : {5, 4}) {
        BoundRelease bound(ver);
        for (int16_t request : {15, 24, 25, 26, 27, 28, 36}) {
            SCOPED_TRACE("release " + std::to_string(ver) + " request " + std::to_string(request));
            Fresh();
            EXPECT_EQ(MvsESql(conn, nullptr, request), 0);
            EXPECT_EQ(PackageSets(), (std::vector<std::string>{"VYMCOLL ", "NULLID  "}));
            EXPECT_EQ(Statements(), 2);
            EXPECT_EQ(Traced("STDX", std::string(bound.rel->Prefix) + "ESql", "Success"), 1);
        }
    }
    // The name space probes of functions, routines, triggers and distinct
    // types: no statement, the record as it was, as for a probe not known.
    for (uint8_t ver : {5, 4}) {
        BoundRelease bound(ver);
        for (uint8_t probe : {8, 81, 9, 10}) {
            SCOPED_TRACE("release " + std::to_string(ver) + " probe " + std::to_string(probe));
            Fresh();
            char table[65] = "", creator[65] = "";
            s_CSS_CNS_Rec q{};
            q.p[0] = "ABC";
            q.p[1] = "Orders";
            q.p[2] = table;
            q.p[3] = creator;
            q.input = probe;
            q.output = '?';
            EXPECT_EQ(MvsESql(conn, reinterpret_cast<uint8_t*>(&q), MVS_RQ_CNSP), 0);
            EXPECT_EQ(q.output, '?');
            EXPECT_EQ(Statements(), 2);
        }
    }
    // 6.1 reads them: the trigger list runs section 70.
    Fresh();
    MvsTblRefs t;
    t.Place("Orders");
    s_CSS_TrigRec r{};
    r.ReqType = 'B';
    r.pTbl = &t.tbl;
    r.hTrgHeap = heap;
    MvsESql(conn, reinterpret_cast<uint8_t*>(&r), MVS_RQ_GTRI);
    EXPECT_EQ(Inputs(70).size(), 1u);
}

// The kept requests of 5.1 and 4.1 against their own packages: the same
// rows by their release's sections, the host-variable lists of the cut
// sections as the package has them (a difference would be -804).
TEST_F(MvsTest, KeptRequestsReadTheirReleasesPackageBySectionsRenumbered)
{
    MvsTblRefs t;
    t.Place("Orders");
    CSS_DescBlk anchor{};
    ASSERT_EQ(mem->MemEHeapOpen(&anchor.hRECCache, 4096, 0), 0);
    ASSERT_EQ(envgfloc()->EnvSetCompDB(0, KQT_COMP_CSS, &anchor), 0);
    struct Request {
        const char* what;
        int16_t request;
        std::vector<int> sections61;   // the sections the request runs in 6.1
        std::function<int16_t()> call;
    };
    CSS_TLCtlRec tl{};
    CSS_ColRec cols{};
    CSS_IdxRec idx{};
    CSS_Cid_RelSet rels{};
    s_CSS_IntDBAlias alias{};
    alias.pName = "MVS";
    const auto esql = [&](void* rec, int16_t request) {
        return MvsESql(conn, static_cast<uint8_t*>(rec), request);
    };
    const Request requests[] = {
        {"table list", MVS_RQ_TLST, {19, 23},
         [&] {
             tl = TblList("ABC", "Orders", 0);
             return esql(&tl, MVS_RQ_TLST);
         }},
        // Section 3's key count too: the table has key columns.
        {"columns", MVS_RQ_GCOL, {8, 3},
         [&] {
             cols = CSS_ColRec{};
             cols.pTbl = &t.tbl;
             cols.hColHeap = heap;
             return esql(&cols, MVS_RQ_GCOL);
         }},
        {"column defaults", MVS_RQ_ECOL, {11},
         [&] {
             cols = CSS_ColRec{};
             cols.pTbl = &t.tbl;
             cols.hColHeap = heap;
             return esql(&cols, MVS_RQ_ECOL);
         }},
        {"indexes with storage", MVS_RQ_GIDXDDL, {12, 13, 14},
         [&] {
             idx = CSS_IdxRec{};
             idx.pTbl = &t.tbl;
             idx.hIdxHeap = heap;
             idx.ReqDDLData = 1;
             return esql(&idx, MVS_RQ_GIDXDDL);
         }},
        {"relationships", MVS_RQ_GREL, {17},
         [&] {
             rels = CSS_Cid_RelSet{};
             rels.pDBA = &alias;
             rels.pCIDName = "ABC";
             rels.hMemHeap = heap;
             return esql(&rels, MVS_RQ_GREL);
         }},
        {"all relationships", MVS_RQ_GRELALL, {41},
         [&] {
             rels = CSS_Cid_RelSet{};
             rels.pDBA = &alias;
             rels.pCIDName = "%";
             rels.hMemHeap = heap;
             return esql(&rels, MVS_RQ_GRELALL);
         }},
    };
    RunScript("namespace.sql");   // a relationship of Orders
    for (uint8_t ver : {6, 5, 4}) {
        BoundRelease bound(ver);
        for (const Request& q : requests) {
            SCOPED_TRACE(std::string(bound.rel->Name) + " " + q.what);
            Fresh();
            EXPECT_EQ(q.call(), 0) << Edata().Token1;
            std::set<int> want, ran;
            for (int s61 : q.sections61)
                want.insert(bound.rel->Sections[s61]);
            for (const vymdb2rt::LogEntry& e : vymdb2rt::Log()) {
                if (e.section == 0)
                    continue;
                EXPECT_EQ(e.package, PackageOf(ver)) << e.section;
                EXPECT_EQ(e.sqlcode == 0 || e.sqlcode == 100, true) << e.section << ": " << e.sqlcode << " " << e.detail;
                ran.insert(e.section);
            }
            EXPECT_EQ(ran, want);
        }
    }
    envgfloc()->EnvSetCompDB(0, KQT_COMP_CSS, nullptr);
    mem->MemEHeapClose(anchor.hRECCache);
}

// 5.1 and 4.1 read a column's length as it is (no LOB length of their own),
// and no generation, identity or distinct type: a default code 'I' stays a
// code and sets no Identity.
TEST_F(MvsTest, EarlierReleasesReadColumnsWithoutIdentityOrDistinctTypes)
{
    MvsTblRefs t;
    t.Place("Orders");
    for (uint8_t ver : {6, 5, 4}) {
        BoundRelease bound(ver);
        SCOPED_TRACE(bound.rel->Name);
        Fresh();
        // colname, colno, coltype, length, scale, nulls, updates, default, keyseq, foreignkey, fldproc
        // (6.1: then typeschema, typename, length2)
        Row row{"Id", 1, "INTEGER ", 4, 0, "N", "N", "I", 0, " ", "N"};
        if (ver == 6)
            for (Row::value_type v : Row{"SYSIBM  ", "INTEGER", 0})
                row.push_back(v);
        vymdb2rt::Script(PackageOf(ver), bound.rel->Sections[8], {}, {row});
        CSS_ColRec cols{};
        cols.pTbl = &t.tbl;
        cols.hColHeap = heap;
        ASSERT_EQ(MvsESql(conn, reinterpret_cast<uint8_t*>(&cols), MVS_RQ_GCOL), 0) << Edata().Token1;
        ASSERT_NE(cols.pCols, nullptr);
        CSS_ColEle& e = *cols.pCols;
        EXPECT_EQ(e.Len, 4);
        EXPECT_EQ(e.DefaultType, 'I');
        EXPECT_EQ(e.Identity, ver == 6 ? 1 : 0);
        EXPECT_EQ(e.AutoUpdate, ver == 6 ? 1 : 0);
        EXPECT_EQ(MvsColRec(&e)->Generated, ver == 6 ? 'A' : 0);
        EXPECT_EQ(e.UdtBuild, 0);
    }
}

// Request 3: 4.1 gives a hexadecimal default (code '5') no default value;
// 6.1 and 5.1 make it a literal. Codes '1' to '4' alike in every release.
TEST_F(MvsTest, FourOneGivesAHexadecimalDefaultNoValue)
{
    MvsTblRefs t;
    t.Place("Orders");
    const struct {
        uint8_t ver;
        const char* code;
        const char* value;   // null: no default value
    } cases[] = {
        {6, "5", "X'0A0B'"}, {5, "5", "X'0A0B'"}, {4, "5", nullptr},
        {5, "1", "'0A0B'"},  {4, "1", "'0A0B'"},   {4, "4", "0A0B"},
    };
    for (const auto& k : cases) {
        BoundRelease bound(k.ver);
        SCOPED_TRACE(std::string(bound.rel->Name) + " code " + k.code);
        Fresh();
        // colno, label, default, foreignkey, length of the text, the text
        vymdb2rt::Script(PackageOf(k.ver), bound.rel->Sections[11], {}, {Row{1, "", k.code, " ", 4, "0A0B"}});
        CSS_ColRec cols{};
        cols.pTbl = &t.tbl;
        cols.hColHeap = heap;
        ASSERT_EQ(MvsESql(conn, reinterpret_cast<uint8_t*>(&cols), MVS_RQ_ECOL), 0) << Edata().Token1;
        ASSERT_NE(cols.pCols, nullptr);
        const CSS_ColEle& e = *cols.pCols;
        EXPECT_EQ(e.DefaultData, k.value ? 1 : 0);
        EXPECT_EQ(e.DefaultSize, k.value ? static_cast<int32_t>(std::strlen(k.value)) : 0);
        EXPECT_STREQ(reinterpret_cast<const char*>(e.DefValue), k.value ? k.value : "");
    }
}

// The sqlasetd rule: after sqlaaloc, 6.1 and 5.1 skip it only on 4959,
// 4.1 on any code but 0, for every statement (the package sets too). A
// skipped list leaves the statement without host variables (-804 at the
// package set: 7500).
TEST_F(MvsTest, SqlasetdIsSkippedOn4959AndIn41OnAnyNonzeroCode)
{
    const struct {
        uint8_t ver;
        int32_t alloc;   // what sqlaaloc answers
        int16_t rc;
    } cases[] = {
        {6, 0, 0},    {5, 0, 0},    {4, 0, 0},           //
        {6, 4959, 7500}, {5, 4959, 7500}, {4, 4959, 7500},  // the list is set already: all skip
        {6, 12, 0},   {5, 12, 0},   {4, 12, 7500},       // a warning: only 4.1 skips
        {6, -1, 0},   {5, -1, 0},   {4, -1, 7500},
    };
    for (const auto& k : cases) {
        BoundRelease bound(k.ver);
        SCOPED_TRACE(std::string(bound.rel->Name) + " sqlaaloc " + std::to_string(k.alloc));
        Fresh();
        if (k.alloc == 4959)
            vymdb2rt::ForceListIsSet(true);
        else
            vymdb2rt::ForceAllocCode(k.alloc);
        CSS_TLCtlRec l = TblList("ABC", "Orders", 0);
        EXPECT_EQ(MvsESql(conn, reinterpret_cast<uint8_t*>(&l), MVS_RQ_TLST), k.rc);
        vymdb2rt::ForceAllocCode(0);
        if (k.rc) {
            EXPECT_EQ(Edata().ExtCode, 7500);
            EXPECT_STREQ(Edata().Token1, "SQL Error=-804");
        } else {
            EXPECT_EQ(Names(l.pTblList), (std::vector<std::string>{"ABC.Orders:T"}));
        }
    }
}

// 5.1 and 4.1 read a table space's ids and IMPLICIT only: Type 'A',
// DefSeg 'N', no creator, product part or partitions.
TEST_F(MvsTest, EarlierReleasesReadATableSpaceInOneShortSelect)
{
    for (uint8_t ver : {5, 4}) {
        BoundRelease bound(ver);
        SCOPED_TRACE(bound.rel->Name);
        Fresh();
        vymdb2rt::Script(PackageOf(ver), 41, {}, {Row{260, 7, "Y"}});
        CSS_TspRec r{};
        std::snprintf(r.DBName, sizeof r.DBName, "DSNDB04");
        std::snprintf(r.Name, sizeof r.Name, "ORDERS");
        std::memset(r.Cid, 0, sizeof r.Cid);
        ASSERT_EQ(MvsESql(conn, reinterpret_cast<uint8_t*>(&r), MVS_RQ_GSPC), 0) << Edata().Token1;
        EXPECT_EQ(r.DBIntID, 260);
        EXPECT_EQ(r.TspIntID, 7);
        EXPECT_EQ(r.Implicit, 'Y');
        EXPECT_EQ(r.Type, 'A');
        EXPECT_EQ(r.DefSeg, 'N');
        EXPECT_STREQ(r.Cid, "");
        EXPECT_EQ(MvsTspRec(&r)->pPartition, nullptr);
        EXPECT_STREQ(MvsTspRec(&r)->BPname, "");
        EXPECT_EQ(Statements(), 3);   // the package sets and section 41
        Fresh();
        vymdb2rt::Script(PackageOf(ver), 41, {}, {});
        EXPECT_EQ(MvsESql(conn, reinterpret_cast<uint8_t*>(&r), MVS_RQ_GSPC), 7071);
    }
}

}  // namespace

namespace {

// Catalog services loads the three libraries side by side, each into its
// own entry of the anchor's vector table.
class MvsThree : public CssTest {
protected:
    void WriteRegistry() override
    {
        std::ofstream ini(home_ + "/registry.ini");
        ini << "[LIBRARIES]\nRXvCSSD2 = rx0cssd2\nRXvCSSD1 = rx0cssd1\nRXvCSSD0 = rx0cssd0\n";
    }
    void SetUp() override
    {
        CssTest::SetUp();
        for (uint8_t ver : {4, 5, 6}) {
            vec[ver] = MapDriver(css->pCSSMapDBMSDLL, ver);
            ASSERT_NE(vec[ver], nullptr) << int(ver);
        }
        VymTrcCapture(1);
        VymSetTraceMask(KQT_COMP_CSS, 0x3);   // entry and exit
    }
    void TearDown() override
    {
        VymTrcCapture(0);
        VymSetTraceMask(KQT_COMP_CSS, 0);
        VymTrcClear();
        CssTest::TearDown();
    }
    // The captured traces of a function as "kind:text", with its module.
    static std::vector<std::string> TracesOf(const std::string& func, std::string* module = nullptr)
    {
        std::vector<std::string> out;
        for (int i = 0; i < VymTrcCount(); ++i) {
            VymTrcRec r{};
            VymTrcGet(i, &r);
            if (func == r.Func) {
                out.push_back(std::string(r.Kind) + ":" + r.Text);
                if (module)
                    *module = r.Module;
            }
        }
        return out;
    }
    std::map<uint8_t, CSS_DBMSFvec*> vec;
};

const std::vector<int> kNull61{14, 15, 23, 24, 31, 33, 34};
const std::vector<int> kNull51{8, 14, 15, 23, 24, 31, 32, 33, 34};   // and the distinct type get and list

TEST_F(MvsThree, ThreeLibrariesFillEntriesFourFiveAndSix)
{
    EXPECT_EQ(DrvNullSlots(vec[6]), kNull61);
    EXPECT_EQ(DrvNullSlots(vec[5]), kNull51);
    EXPECT_EQ(DrvNullSlots(vec[4]), kNull51);
    CSS_DescBlk* a = Anchor();
    ASSERT_NE(a, nullptr);
    for (uint8_t ver : {4, 5, 6})
        EXPECT_EQ(a->pDBMSVec[ver], vec[ver]) << int(ver);
    // each library its own code: the same member, three functions
    EXPECT_NE(vec[4]->pCssGetTblRec, vec[5]->pCssGetTblRec);
    EXPECT_NE(vec[5]->pCssGetTblRec, vec[6]->pCssGetTblRec);
}

// Triggers, routines and routine lists of 5.1 and 4.1: the entry trace,
// then 7005 through the error exit, the error area's ExtCode as it was and
// no catalog read.
TEST_F(MvsThree, TriggersRoutinesAndRoutineListsOfEarlierReleasesAnswer7005)
{
    s_CSS_IntDBAlias alias{};
    alias.pName = "MVS";
    s_CSS_IntCID cid{};
    cid.pCIDName = "ABC";
    s_CSS_IntTbl tbl{};
    tbl.pDBAlias = &alias;
    tbl.pCID = &cid;
    tbl.pTblName = "Orders";
    for (uint8_t ver : {5, 4}) {
        const std::string prefix = ver == 5 ? "CSSDB2V0510" : "CSSDB2V0410";
        const std::string module = ver == 5 ? "csscd51g" : "csscd41g";
        s_CSS_TrigRec tri{};
        tri.ReqType = 'B';
        tri.pTbl = &tbl;
        s_CSS_ProcRec prc{};
        prc.ReqType = 'B';
        prc.SubType = 'P';
        std::snprintf(prc.Owner, sizeof prc.Owner, "ABC");
        std::snprintf(prc.Name, sizeof prc.Name, "P1");
        s_CSS_FLCtlRec fl{};
        std::snprintf(fl.CidName, sizeof fl.CidName, "ABC");
        std::snprintf(fl.PrcName, sizeof fl.PrcName, "%%");
        fl.SubType = 3;
        const struct {
            const char* suffix;
            std::function<int16_t()> call;
            const char* entry;
        } members[] = {
            {"GTri", [&] { return vec[ver]->pCssGetTrgData(nullptr, &tri); }, "MVS.ABC.Orders"},
            {"GPrc", [&] { return vec[ver]->pCssGetPrcData(nullptr, &prc); }, ".ABC.P1"},
            {"FLst", [&] { return vec[ver]->pCssGetPrcList(nullptr, &fl); }, "Entered Cid=ABC Name=%"},
        };
        for (const auto& m : members) {
            SCOPED_TRACE(prefix + m.suffix);
            VymTrcClear();
            Edata() = ERR_ExtErr{};
            Edata().ExtCode = 1234;
            EXPECT_EQ(m.call(), 7005);
            EXPECT_EQ(Edata().ExtCode, 1234);
            EXPECT_EQ(Edata().RetCode, 7005);
            std::string mod;
            std::vector<std::string> seen = TracesOf(prefix + m.suffix, &mod);
            seen.resize(std::min<size_t>(seen.size(), 3));   // then the error area as the error exit writes it
            EXPECT_EQ(seen, (std::vector<std::string>{std::string("STDE:") + m.entry, "STDX:MyRet=7005", "EXCP:Error Exit"}));
            EXPECT_EQ(mod, module);
        }
    }
}

// IntTSP, IntUDT, DdlPRC, DdlFUN and DdlUDT of 5.1 and 4.1 trace their
// entry and exit and touch nothing.
TEST_F(MvsThree, TraceOnlyMembersOfEarlierReleasesTouchNothing)
{
    s_CSS_IntCID cid{};
    cid.pCIDName = "ABC";
    for (uint8_t ver : {5, 4}) {
        const std::string prefix = ver == 5 ? "CSSDB2V0510" : "CSSDB2V0410";
        const std::string rel = ver == 5 ? "csscd51" : "csscd41";
        s_CSSIntUdt udt{};
        udt.pCid = &cid;
        udt.pName = "U1";
        CSS_UdtRec udtRec{};
        udtRec.SubType = 'B';
        udtRec.Ccsid = 'E';
        s_CSSDDL_Datatype udtDdl{};
        s_CSSIntPrc prc{};
        prc.pCid = &cid;
        prc.pName = "P1";
        s_CSSDDL_Procedure prcDdl{};
        s_CSSIntFun fun{};
        fun.pCid = &cid;
        fun.pName = "F1";
        s_CSSDDL_Function funDdl{};
        s_CSSIntTsp tsp{};
        CSS_TspRec tspRec{};
        std::snprintf(tspRec.Cid, sizeof tspRec.Cid, "ABC");
        std::snprintf(tspRec.Name, sizeof tspRec.Name, "TS1");
        const struct {
            const char* suffix;
            char module;
            std::function<int16_t()> call;
            const char* entry;
        } members[] = {
            {"IntTSP", 'm', [&] { return vec[ver]->pCssIntTSPProc(&tsp, &tspRec, 0); }, "ABC.TS1"},
            {"IntUDT", 'u', [&] { return vec[ver]->pCssIntUDTProc(&udt, &udtRec, 0); }, "ABC.U1"},
            {"DdlUDT", 'u', [&] { return vec[ver]->pCssDdlUDTProc(&udt, &udtDdl, 0); }, "ABC.U1"},
            {"DdlPRC", 'g', [&] { return vec[ver]->pCssDdlPRCProc(&prc, &prcDdl, 0); }, "ABC.P1"},
            {"DdlFUN", 'g', [&] { return vec[ver]->pCssDdlFUNProc(&fun, &funDdl, 0); }, "ABC.F1"},
        };
        for (const auto& m : members) {
            SCOPED_TRACE(prefix + m.suffix);
            VymTrcClear();
            EXPECT_EQ(m.call(), 0);
            std::string mod;
            EXPECT_EQ(TracesOf(prefix + m.suffix, &mod),
                      (std::vector<std::string>{std::string("STDE:") + m.entry, "STDX:Success"}));
            EXPECT_EQ(mod, rel + m.module);
        }
        EXPECT_EQ(udt.SubType, 0);
        EXPECT_EQ(udt.Ccsid, 0);
        EXPECT_EQ(tsp.DBMS.DB261.pBPname, nullptr);
        const s_CSSDDL_Datatype none{};
        EXPECT_EQ(std::memcmp(&udtDdl, &none, sizeof none), 0);
        const s_CSSDDL_Procedure nop{};
        EXPECT_EQ(std::memcmp(&prcDdl, &nop, sizeof nop), 0);
    }
}


// Two threads on two releases at once through the libraries catalog services
// bound: each reads its own alias (a mirror of the same schema for its
// release) many times through its release's vector, each answer as its
// release gives it, and every statement runs in its release's own package.
class MvsTwoReleases : public MvsThree {
protected:
    void SetUp() override
    {
        MvsThree::SetUp();
        if (HasFatalFailure())
            return;
        vymdb2rt::Register();
        rdb = static_cast<RDB_PubFunc*>(VymCompVector(KQT_COMP_RDB));
        auto* dss = static_cast<DSS_PubFunc*>(VymCompVector(KQT_COMP_DSS));
        const std::string src = home_ + "/two.sqlite";
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(src.c_str(), &db), SQLITE_OK);
        const std::string schema = std::string(kDb2Schema) +
                                   "CREATE TABLE Memos (Id INTEGER PRIMARY KEY, Topic VARCHAR(255) NOT NULL);";
        EXPECT_EQ(sqlite3_exec(db, schema.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        vymmirror::Model m;
        std::string why;
        ASSERT_TRUE(vymmirror::ReadModel(src, &m, &why)) << why;
        for (uint8_t ver : {4, 5, 6}) {
            const std::string out = home_ + "/two" + std::to_string(ver) + ".sqlite";
            const vymmirror::Release* r = vymmirror::FindRelease('2', ver);
            ASSERT_NE(r, nullptr) << int(ver);
            ASSERT_TRUE(vymmirror::WriteMirror(m, *r, "ABC", "VYMCOLL", out, &why)) << why;
            DSS_DBAliasRec rec{};
            std::snprintf(rec.Name, sizeof rec.Name, "%s", AliasOf(ver).c_str());
            std::snprintf(rec.ConnectStr, sizeof rec.ConnectStr, "Fixture=%s", out.c_str());
            std::snprintf(rec.StoredProcQual, sizeof rec.StoredProcQual, "VYMCOLL");
            rec.DBMSType = '2';
            rec.DBAliasDBMSDLLVer = ver;
            ASSERT_EQ(dss->DSSPutDBAlias(&rec), 0) << int(ver);
        }
        VymSetTraceMask(KQT_COMP_CSS, 0);   // the threads' answers are the test, not their traces
    }
    void TearDown() override
    {
        vymdb2rt::Unregister();
        vymdb2rt::Reset();
        MvsThree::TearDown();
    }
    static std::string AliasOf(uint8_t ver) { return "M" + std::to_string(ver) + "1"; }

    // One round of a release's reads on its own connection: the table's
    // trigger count availability and the long VARCHAR's internal type, as
    // the release's row of the differences table has them. Empty when so.
    std::string Round(uint8_t ver, s_RDBConnCB* conn, KQT_HHEAP heap)
    {
        const MvsDiffRow& diff = MvsDiffOf(ver);
        const CSS_DBMSFvec* v = vec[ver];
        s_CSS_IntDBAlias alias{};
        const std::string name = AliasOf(ver);
        alias.pName = name.c_str();
        s_CSS_IntCID cid{};
        cid.pDBAlias = &alias;
        cid.pCIDName = "ABC";
        CSS_ObjRec obj{};
        obj.pDBA = &alias;
        obj.pCID = &cid;
        std::snprintf(obj.OName, sizeof obj.OName, "Orders");
        CSS_TblRec t{};
        t.pBldObj = &obj;
        if (const int16_t rc = v->pCssGetTblRec(conn, &t))
            return "GTbl " + std::to_string(rc);
        if (t.Type != 'T' || t.TrigCntAvail != diff.TrigCntAvail)
            return std::string("GTbl type ") + t.Type + " TrigCntAvail " + std::to_string(t.TrigCntAvail);
        s_CSS_IntTbl memos{};
        memos.pDBAlias = &alias;
        memos.pCID = &cid;
        memos.pTblName = "Memos";
        memos.Type = 'T';
        memos.Insertable = memos.Updatable = 1;
        CSS_ColRec c{};
        c.pTbl = &memos;
        c.hColHeap = heap;
        if (const int16_t rc = v->pCssGetColRec(conn, &c))
            return "GCol " + std::to_string(rc);
        const CSS_ColEle* topic = c.pCols ? c.pCols->pNext : nullptr;
        const int16_t want = 255 > diff.VarcharMax ? -1 : 12;
        if (c.NumCols != 2 || !topic || std::strcmp(topic->ColName, "Topic") != 0 || topic->DBMSIntType != want)
            return "GCol " + std::to_string(c.NumCols) + " " + (topic ? std::string(topic->ColName) + " " +
                                                                           std::to_string(topic->DBMSIntType)
                                                                     : std::string("-"));
        rdb->RDBCommitConn(env->EnvGetTLS(), conn);   // as catalog services' bracket ends
        return "";
    }
    // Each of `vers` on a thread of its own, `rounds` times; the first
    // wrong answer of each.
    std::vector<std::string> TwoAtOnce(std::vector<uint8_t> vers, int rounds)
    {
        std::vector<std::string> wrong(vers.size());
        RunThreads(env, static_cast<int>(vers.size()), [&](int i) {
            const uint8_t ver = vers[static_cast<size_t>(i)];
            s_RDBConnCB* conn = nullptr;
            if (rdb->RDBGethConn(AliasOf(ver).c_str(), &conn) != 0 || !conn) {
                wrong[static_cast<size_t>(i)] = "no connection";
                return;
            }
            auto* mem = static_cast<MEM_PubFunc*>(VymCompVector(KQT_COMP_MEM));
            KQT_HHEAP heap{};
            mem->MemHeapOpen(&heap, 4, 0);
            for (int r = 0; r < rounds && wrong[static_cast<size_t>(i)].empty(); ++r) {
                wrong[static_cast<size_t>(i)] = Round(ver, conn, heap);
                if (!wrong[static_cast<size_t>(i)].empty())
                    wrong[static_cast<size_t>(i)] = "round " + std::to_string(r) + ": " + wrong[static_cast<size_t>(i)];
            }
            mem->MemHeapClose(heap);
        });
        return wrong;
    }
    // The packages the call log shows statements of (package sets aside).
    static std::set<std::string> Packages()
    {
        std::set<std::string> out;
        for (const vymdb2rt::LogEntry& e : vymdb2rt::Log()) {
            if (e.section != 0)
                out.insert(e.package);
            EXPECT_TRUE(e.sqlcode == 0 || e.sqlcode == 100) << e.package << " " << e.section << ": " << e.sqlcode
                                                            << " " << e.detail;
        }
        return out;
    }
    RDB_PubFunc* rdb = nullptr;
};

TEST_F(MvsTwoReleases, TwoThreadsReadTwoReleasesEachAsItsReleaseGivesIt)
{
    const struct {
        uint8_t a, b;
    } pairs[] = {{5, 4}, {6, 5}};
    for (const auto& p : pairs) {
        SCOPED_TRACE(std::to_string(p.a) + " and " + std::to_string(p.b));
        vymdb2rt::Reset();
        // each alone first: the answers the threads must give
        EXPECT_EQ(TwoAtOnce({p.a}, 1), std::vector<std::string>{""});
        EXPECT_EQ(TwoAtOnce({p.b}, 1), std::vector<std::string>{""});
        vymdb2rt::Reset();
        EXPECT_EQ(TwoAtOnce({p.a, p.b}, 40), (std::vector<std::string>{"", ""}));
        EXPECT_EQ(Packages(), (std::set<std::string>{PackageOf(p.a), PackageOf(p.b)}));
    }
}

}  // namespace
