// test_db2idx - the DB2 UDB driver's indexes: a table's indexes with their
// flags, key columns and storage values over scripted rows and the mirror;
// the index list by kind, variant and exclusion; the internalise and data
// definition members.
#include "db2drv.h"
#include "cssddl.h"
#include "cssnotice.h"
#include "vymtest.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

using V = vymdb2rt::Value;

// Section 11's row: icname, iname, uniquerule, keyobid, userdef, sysreq,
// pctfree, t2 ('C' clustering), keycolumns, keyunique, minpctused, revscan.
struct IdxRow {
    std::string name;
    char rule = 'D';
    int64_t obid = 1, userdef = 1, sysreq = 0;
    char cluster = 'R';
    int64_t keycols = 1, unique = -1;
    vymprocs::Row Row() const
    {
        return {V{std::string("ABC     ")}, V{name}, V{std::string(1, rule)}, V{obid}, V{userdef}, V{sysreq},
                V{int64_t{10}}, V{std::string(1, cluster)}, V{keycols}, V{unique}, V{int64_t{20}}, V{std::string("Y")}};
    }
};

// n key column rows C1..Cn (section 12 and 46: colname, keyseq, order).
std::vector<vymprocs::Row> KeyRows(int n)
{
    std::vector<vymprocs::Row> rows;
    for (int i = 1; i <= n; ++i)
        rows.push_back({V{"C" + std::to_string(i)}, V{int64_t{i}}, V{std::string(i % 2 ? "A" : "D")}});
    return rows;
}

// The table list catalog services would hand over: Lines excluded, unless
// a test names others.
std::vector<std::string> g_asked;
std::vector<std::string> g_excluded;
int FindExcluded(s_CSS_Rel_TblHdr*, const char* dba, const char* cid, const char* tbl)
{
    g_asked.push_back(std::string(dba) + ":" + cid + ":" + tbl);
    return std::find(g_excluded.begin(), g_excluded.end(), tbl) != g_excluded.end() ? 1 : 0;
}

class Db2Index : public Db2Tbl {
protected:
    void SetUp() override
    {
        Db2Tbl::SetUp();
        fake.pCSSFindTblList = &FindExcluded;
        saved = EnvBind.pCompVec[KQT_COMP_CSS];
        EnvBind.pCompVec[KQT_COMP_CSS] = &fake;
        g_asked.clear();
        g_excluded = {"Lines"};
    }
    void TearDown() override
    {
        EnvBind.pCompVec[KQT_COMP_CSS] = saved;
        Db2Tbl::TearDown();
    }
    int16_t Indexes(const char* table, CSS_IdxRec* r, int16_t keyObid = 0)
    {
        tbl = s_CSS_IntTbl{};
        tbl.pCID = &cid;
        tbl.pTblName = table;
        Db2Aux(&tbl.DBMSAuxData)->KeyOBid = keyObid;
        *r = CSS_IdxRec{};
        r->pTbl = &tbl;
        r->hIdxHeap = heap;
        return Db2GIdx(conn, r);
    }
    // Each index with as many key rows as its count (its included columns
    // among them).
    std::vector<CSS_IdxSet*> Scripted(const std::vector<IdxRow>& rows, int16_t keyObid = 0)
    {
        std::vector<vymprocs::Row> r;
        for (const IdxRow& x : rows) {
            r.push_back(x.Row());
            vymdb2rt::Script("RU0R2530", 12, {"ABC     ", x.name}, KeyRows(static_cast<int>(x.keycols)));
        }
        vymdb2rt::Script("RU0R2530", 11, {}, r);
        CSS_IdxRec rec;
        EXPECT_EQ(Indexes("T", &rec, keyObid), 0) << Edata().ExtCode << " " << Edata().Token1;
        std::vector<CSS_IdxSet*> out;
        for (CSS_IdxSet* e = rec.pIdx; e; e = e->pNext)
            out.push_back(e);
        EXPECT_EQ(rec.NumIdx, static_cast<int16_t>(out.size()));
        return out;
    }
    int16_t List(int16_t excl, int16_t incl, CSS_ILCtlRec* l, bool withList = true)
    {
        *l = CSS_ILCtlRec{};
        dba.pName = "DB2FX";
        l->pDBA = &dba;
        l->hListHeap = heap;
        l->ExclType = excl;
        l->InclType = incl;
        l->pExclList = withList ? &excluded : nullptr;
        return Db2ILst(conn, l);
    }
    static std::string Names(const CSS_ILCtlRec& l)
    {
        std::string s;
        for (const s_CSSDbmsIndexList* e = l.pIdxList; e; e = e->pNext)
            s += std::string(e->TableName) + "." + e->IndexName + (e->PrimaryKey ? "+P" : "") + (e->Unique ? "+U" : "") +
                 ":" + std::to_string(e->NumCols) + " ";
        return s;
    }
    // The inputs of the OPEN statements of a section, in order.
    static std::vector<std::string> Opens(int section)
    {
        std::vector<std::string> out;
        for (const vymdb2rt::LogEntry& e : vymdb2rt::Log())
            if (e.section == section && e.callType == SQLRT_OPEN)
                out.push_back(e.inputs);
        return out;
    }
    CSS_PubFunc fake{};
    void* saved = nullptr;
    s_CSS_IntTbl tbl{};
    s_CSS_IntDBAlias dba{};
    s_CSS_Rel_TblHdr excluded{};
};

TEST_F(Db2Index, FlagsOfEachIndexFromItsRow)
{
    struct Case {
        IdxRow row;
        int unique, unqRel, pk, sys, cluster, numCols, keyCols;
    } cases[] = {
        {{"UQ1", 'U', 2, 0, 1, 'R', 3, 3}, 1, 1, 0, 0, 0, 3, 3},          // made by a UNIQUE constraint
        {{"UQ2", 'U', 3, 1, 1, 'R', 3, 3}, 1, 0, 0, 0, 0, 3, 3},          // user defined
        {{"SQL0614", 'P', 4, 0, 1, 'R', 2, 2}, 0, 0, 1, 1, 0, 2, 2},      // key index: not UniqueFlag
        {{"XSQL", 'D', 5}, 0, 0, 0, 0, 0, 1, 1},                          // "SQL" not first
        {{"INC", 'U', 6, 1, 0, 'R', 5, 3}, 1, 0, 0, 0, 0, 5, 3},          // two included columns
        {{"DUP4", 'D', 7, 1, 0, 'C', 4, -1}, 0, 0, 0, 0, 1, 4, 4},        // clustering, KeyCols = keycolumns
        {{"OBID", 'D', 9}, 0, 0, 1, 0, 0, 1, 1},                          // the table's key index by id
    };
    std::vector<IdxRow> rows;
    for (const Case& c : cases)
        rows.push_back(c.row);
    std::vector<CSS_IdxSet*> got = Scripted(rows, 9);
    ASSERT_EQ(got.size(), std::size(cases));
    for (size_t i = 0; i < got.size(); ++i) {
        const Case& c = cases[i];
        const CSS_IdxSet* e = got[i];
        SCOPED_TRACE(c.row.name);
        EXPECT_STREQ(e->IndexName, c.row.name.c_str());
        EXPECT_STREQ(e->CreatorID, "ABC");   // the table's creator, not as the catalog pads it
        EXPECT_EQ(e->IdxOBid, c.row.obid);
        EXPECT_EQ(int{e->UniqueFlag}, c.unique);
        EXPECT_EQ(int{e->UnqRel}, c.unqRel);
        EXPECT_EQ(int{e->IdxPK}, c.pk);
        EXPECT_EQ(int{e->SysName}, c.sys);
        EXPECT_EQ(int{e->ClusterFlag}, c.cluster);
        EXPECT_EQ(e->NumCols, c.numCols);
        EXPECT_EQ(e->KeyCols, c.keyCols);
        EXPECT_STREQ(e->Col[0].ColName, "C1");
        EXPECT_EQ(e->Col[c.numCols - 1].Ordering, c.numCols % 2 ? 'A' : 'D');
        ASSERT_NE(e->pIdxDDL, nullptr);
        const s_D272_IdxRec* d = Db2Idx(e->pIdxDDL->DBMS);
        EXPECT_EQ(d->PctFree, 10);
        EXPECT_EQ(d->MinPctUsed, 20);
        EXPECT_EQ(d->RevScan, 'Y');
    }
    EXPECT_EQ(Opens(12).size(), std::size(cases));   // one key cursor per index
}

// The element holds 16 key columns: counts above what was stored are cut
// to it, so catalog services never reads past the element. A count beyond
// the key rows the catalog gives (a damaged catalog) fails the read naming
// the index, never an index listed with fewer columns than its count.
TEST_F(Db2Index, CountsNeverExceedTheKeyRowsStored)
{
    std::vector<CSS_IdxSet*> got = Scripted({{"WIDE", 'U', 1, 1, 0, 'R', 20, 18}, {"SHORT", 'U', 2, 1, 0, 'R', 3, 2}});
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0]->NumCols, 16);
    EXPECT_EQ(got[0]->KeyCols, 16);
    EXPECT_STREQ(got[0]->Col[15].ColName, "C16");
    EXPECT_EQ(got[1]->NumCols, 3);
    EXPECT_EQ(got[1]->KeyCols, 2);
    vymdb2rt::Reset();
    vymdb2rt::Script("RU0R2530", 11, {}, {IdxRow{"FEW", 'D', 1, 1, 0, 'R', 4, -1}.Row()});
    vymdb2rt::Script("RU0R2530", 12, {}, KeyRows(2));   // the catalog claims more than it gives
    CSS_IdxRec rec;
    EXPECT_EQ(Indexes("T", &rec), -1);
    EXPECT_EQ(Edata().ExtCode, 7067);
    EXPECT_STREQ(Edata().Token1, "Idx=FEW NumCols=4");
}

// The count takes in an index's included columns: one below the key rows is
// a damaged count, never the last key columns read as included ones.
TEST_F(Db2Index, ACountBelowTheKeyRowsFails)
{
    vymdb2rt::Script("RU0R2530", 11, {}, {IdxRow{"LESS", 'U', 1, 1, 0, 'R', 2, 2}.Row()});
    vymdb2rt::Script("RU0R2530", 12, {}, KeyRows(3));
    CSS_IdxRec rec;
    EXPECT_EQ(Indexes("T", &rec), -1);
    EXPECT_EQ(Edata().ExtCode, 7067);
    EXPECT_STREQ(Edata().Token1, "Idx=LESS NumCols=2");
}

// More key rows than a 16-bit count reaches (a damaged catalog): those past
// the element's room are read and dropped, none written outside it.
TEST_F(Db2Index, KeyRowsBeyondA16BitCountStayOutsideTheElement)
{
    std::vector<vymprocs::Row> keys;
    for (int i = 0; i < 32770; ++i)
        keys.push_back({V{"C" + std::to_string(i + 1)}, V{int64_t{i % 16 + 1}}, V{std::string("A")}});
    vymdb2rt::Script("RU0R2530", 11, {}, {IdxRow{"HUGE", 'U', 1, 1, 0, 'R', 16, -1}.Row(), IdxRow{"NEXT", 'D', 2}.Row()});
    vymdb2rt::Script("RU0R2530", 12, {"ABC     ", "HUGE"}, keys);
    vymdb2rt::Script("RU0R2530", 12, {"ABC     ", "NEXT"}, KeyRows(1));
    CSS_IdxRec rec;
    ASSERT_EQ(Indexes("T", &rec), 0) << Edata().ExtCode << " " << Edata().Token1;
    ASSERT_EQ(rec.NumIdx, 2);
    EXPECT_EQ(rec.pIdx->NumCols, 16);
    EXPECT_STREQ(rec.pIdx->Col[15].ColName, "C16");
    EXPECT_STREQ(rec.pIdx->pNext->IndexName, "NEXT");
    EXPECT_STREQ(rec.pIdx->pNext->Col[0].ColName, "C1");
}

// More indexes than the 16-bit NumIdx counts (a damaged catalog) fail the
// read naming the count, never a negative count.
TEST_F(Db2Index, IndexesPastA16BitCountFail)
{
    vymdb2rt::Script("RU0R2530", 11, {}, std::vector<vymprocs::Row>(32768, IdxRow{"IX"}.Row()));
    vymdb2rt::Script("RU0R2530", 12, {}, KeyRows(1));
    CSS_IdxRec rec;
    EXPECT_EQ(Indexes("T", &rec), -1);
    EXPECT_EQ(Edata().ExtCode, DB2_NO_STORAGE);
    EXPECT_STREQ(Edata().Token1, "NumIdx");
}

// The key column cursor gets the names as the catalog gave them, the
// element the translated ones.
TEST_F(Db2Index, KeyCursorTakesTheUntranslatedNames)
{
    std::array<uint8_t, 256> in{};
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<uint8_t>(i == 'q' ? 'Q' : i);
    conn->pInputCPXlateTable = in.data();
    std::vector<CSS_IdxSet*> got = Scripted({{"idxq"}}, 1);
    conn->pInputCPXlateTable = nullptr;
    ASSERT_EQ(got.size(), 1u);
    EXPECT_STREQ(got[0]->IndexName, "idxQ");
    ASSERT_EQ(Opens(12).size(), 1u);
    EXPECT_NE(Opens(12)[0].find("idxq"), std::string::npos) << Opens(12)[0];
}

TEST_F(Db2Index, NoIndexIs7071AndAFaultIsReadAnewNextTime)
{
    CSS_IdxRec r;
    EXPECT_EQ(Indexes("BigOrders", &r), DB2_NOT_FOUND);   // a view has none
    EXPECT_STREQ(Edata().Token1, "Cid=ABC,Tbl=BigOrders");
    EXPECT_EQ(r.pIdx, nullptr);

    for (int section : {11, 12}) {
        SCOPED_TRACE(section);
        vymdb2rt::Reset();
        vymdb2rt::InjectFault({"RU0R2530", section, SQLRT_FETCH, 1, -911, "40001"});
        EXPECT_EQ(Indexes("Lines", &r), DB2_DBMS_ERROR);
        EXPECT_STREQ(Edata().Token1, "SQL Error=-911");
        EXPECT_EQ(r.NumIdx, 0);
        rdb->RDBCommitConn(env->EnvGetTLS(), conn);
        ASSERT_EQ(Indexes("Lines", &r), 0) << Edata().Token1;
        EXPECT_EQ(r.NumIdx, 1);
    }
}

// Over the mirror: the key's index and a UNIQUE constraint's, key order kept.
TEST_F(Db2Index, MirrorGivesTheConstraintIndexes)
{
    CSS_IdxRec r;
    ASSERT_EQ(Indexes("Lines", &r), 0) << Edata().Token1;
    ASSERT_EQ(r.NumIdx, 1);
    EXPECT_EQ(r.DDLData, 1);
    const CSS_IdxSet* e = r.pIdx;
    EXPECT_EQ(e->IdxPK, 1);
    EXPECT_EQ(e->UniqueFlag, 0);
    EXPECT_EQ(e->NumCols, 2);
    EXPECT_STREQ(e->Col[0].ColName, "OrderId");
    EXPECT_STREQ(e->Col[1].ColName, "LineNo");
    EXPECT_EQ(e->Col[1].Ordering, 'A');
    ASSERT_EQ(Indexes("Orders", &r), 0) << Edata().Token1;
    ASSERT_EQ(r.NumIdx, 2);
    EXPECT_EQ(r.pIdx->UniqueFlag, 1);
    EXPECT_EQ(r.pIdx->UnqRel, 1);   // made by the constraint
    EXPECT_EQ(r.pIdx->IdxPK, 0);
    EXPECT_STREQ(r.pIdx->Col[0].ColName, "Code");
    // The key is SQLite's row id: DB2 holds it with an index of its own.
    const CSS_IdxSet* key = r.pIdx->pNext;
    EXPECT_EQ(key->IdxPK, 1);
    EXPECT_EQ(key->NumCols, 1);
    EXPECT_STREQ(key->Col[0].ColName, "Id");
}

TEST_F(Db2Index, ListLettersAndVariantByChoice)
{
    struct Case {
        int16_t excl, incl;
        int section;
        const char* letters;
    } cases[] = {
        {0, 3, 42, "t1='P', t2='U', t3=' '"}, {2, 4, 43, "t1=' ', t2=' ', t3='D'"},
        {4, 7, 44, "t1='P', t2='U', t3='D'"}, {6, 7, 45, "t1='P', t2='U', t3='D'"},
        {7, 7, 45, "t1='P', t2='U', t3='D'"}, {1, 7, 42, "t1='P', t2='U', t3='D'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.excl) + "/" + std::to_string(c.incl));
        vymdb2rt::Reset();
        CSS_ILCtlRec l;
        List(c.excl, c.incl, &l);
        ASSERT_EQ(Opens(c.section).size(), 1u);
        EXPECT_EQ(Opens(c.section)[0], c.letters);
    }
}

TEST_F(Db2Index, ListOverTheMirrorWithExclusion)
{
    CSS_ILCtlRec l;
    ASSERT_EQ(List(0, 7, &l), 0) << Edata().Token1;
    EXPECT_EQ(Names(l), "Lines.SYS_C1+P:2 Orders.SYS_C2+U:1 Orders.SYS_C3+P:1 ");
    EXPECT_EQ(l.NumRecs, 3);
    EXPECT_STREQ(l.pIdxList->DBAliasName, "DB2FX");
    EXPECT_STREQ(l.pIdxList->Col[1].ColName, "LineNo");
    EXPECT_TRUE(g_asked.empty());   // ExclType 0: no exclusion test

    ASSERT_EQ(List(1, 7, &l), 0) << Edata().Token1;   // Lines excluded, Orders kept
    EXPECT_EQ(Names(l), "Orders.SYS_C2+U:1 Orders.SYS_C3+P:1 ");
    // The excluded tables are asked for by their creator as catalog
    // services names it, not as the catalog pads it.
    EXPECT_EQ(g_asked, (std::vector<std::string>{"DB2FX:ABC:Lines", "DB2FX:ABC:Orders", "DB2FX:ABC:Orders"}));
    g_asked.clear();
    ASSERT_EQ(List(1, 7, &l, false), 0);   // no list: nothing excluded
    EXPECT_EQ(l.NumRecs, 3);
    EXPECT_TRUE(g_asked.empty());

    g_excluded = {"Lines", "Orders"};
    ASSERT_EQ(List(1, 1, &l), 0);   // every row fetched is excluded
    EXPECT_EQ(l.NumRecs, 0);
    EXPECT_EQ(l.pIdxList, nullptr);
    EXPECT_EQ(List(0, 4, &l), DB2_NOT_FOUND);   // no 'D' index at all
    EXPECT_STREQ(Edata().Token1, "Cid=,Tbl=");
}

// An index whose column count disagrees with its key rows (fewer, more, 0
// or a count no index has) is left out of the list with a notice naming it,
// never listed as a shorter or longer key; the rows past the count are read,
// never stored.
TEST_F(Db2Index, AListedIndexWhoseCountDisagreesWithItsKeyRowsIsLeftOutByName)
{
    auto row = [](const char* name, int64_t cols) -> vymprocs::Row {
        return {V{std::string("ABC     ")}, V{std::string("T")}, V{std::string(name)}, V{std::string("ABC")}, V{cols},
                V{std::string("U")}};
    };
    vymdb2rt::Script("RU0R2530", 42, {},
                     {row("ONE", 1), row("THREE", 3), row("NONE", 0), row("DAMAGED", 32767), row("FIVE", 5),
                      row("MINUS", -1)});
    vymdb2rt::Script("RU0R2530", 46, {}, KeyRows(3));
    // A thread block of catalog services for the driver's notices.
    ENV_ThrdDesc* td = env->EnvGetTLS();
    CSS_ThrdBlk tb{};
    auto* was = td->pCssTb;
    td->pCssTb = &tb;
    CSS_ILCtlRec l;
    const int16_t rc = List(0, 7, &l);
    td->pCssTb = was;
    ASSERT_EQ(rc, 0) << Edata().Token1;
    EXPECT_EQ(Names(l), "T.THREE+U:3 ");
    EXPECT_STREQ(l.pIdxList->Col[2].ColName, "C3");
    EXPECT_EQ(l.pIdxList->Col[1].Ordering, 'D');
    EXPECT_STREQ(l.pIdxList->DefinerID, "ABC");
    std::vector<std::string> said;
    td->pCssTb = &tb;
    CssTakeNotices(td, [&](const char* text) { said.emplace_back(text); });
    td->pCssTb = was;
    const std::string list = "DB2 UDB: index list: index ABC.";
    EXPECT_EQ(said, (std::vector<std::string>{
                        list + "ONE skipped: its column count 1 disagrees with its 3 key rows",
                        list + "NONE skipped: its column count 0 disagrees with its 3 key rows",
                        list + "DAMAGED skipped: its column count 32767 disagrees with its 3 key rows",
                        list + "FIVE skipped: its column count 5 disagrees with its 3 key rows",
                        list + "MINUS skipped: its column count -1 disagrees with its 3 key rows",
                    }));
}

TEST_F(Db2Index, InternaliseAndDataDefinitionOfIncludedColumns)
{
    std::vector<CSS_IdxSet*> got =
        Scripted({{"INC", 'U', 1, 1, 0, 'C', 5, 3}, {"DUP", 'D', 2, 1, 0, 'R', 4, -1}, {"UQ", 'U', 3, 1, 0, 'R', 2, 2}});
    ASSERT_EQ(got.size(), 3u);
    struct Want {
        int incl, high;
        char clustered;
        int16_t keyCount;
    } want[] = {{1, 3, 'Y', 3}, {0, 0, 'N', 77}, {0, 0, 'N', 77}};
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(got[i]->IndexName);
        std::vector<char> block(CssIdxBytes(got[i]->NumCols), 0);
        auto* x = reinterpret_cast<s_CSSIntIdx*>(block.data());
        x->pTbl = &tbl;
        x->pIndexName = got[i]->IndexName;
        x->UniqueFlag = got[i]->UniqueFlag;
        x->ClusterFlag = got[i]->ClusterFlag;
        got[i]->pIdxDDL->pIdxBld = got[i];
        EXPECT_EQ(Db2IntIDX(x, got[i]->pIdxDDL, 0), 0);
        EXPECT_EQ(int{x->UDB52Incl}, want[i].incl);
        EXPECT_EQ(x->HighKeyCnt, want[i].high);
        EXPECT_EQ(Db2Idx(x->DBMS)->PctFree, 10);
        s_CSSDDL_Index ddl{};
        auto* d = reinterpret_cast<s_Db2CS72_Idx*>(ddl.DbmsData.Area);
        d->KeyCount = 77;
        EXPECT_EQ(Db2DdlIDX(x, &ddl, 0), 0);
        EXPECT_EQ(d->Clustered, want[i].clustered);
        EXPECT_EQ(d->KeyCount, want[i].keyCount);
        EXPECT_EQ(d->MinPctUsed, 20);
        EXPECT_EQ(d->RevScan, 'Y');
        EXPECT_EQ(Db2DdlUNQ(x, nullptr, 0), 0);
    }
}

}  // namespace
