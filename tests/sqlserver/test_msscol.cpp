// Columns of the SQL Server drivers on the three releases: types and
// lengths through the release's data type table, identities, collations,
// user types, column numbers with gaps, and the cached part of a column.
#include "mssfix.h"

#include <atomic>

namespace {

using MssColTest = MssTest;
using vymprocs::Row;
using vymprocs::Value;

// One scripted column: 2000 and 7.0 user type numbers (6.5's where they differ).
struct ColIn {
    // colStat and autoVal reach the row on 2000 and 7.0 only, and the two collations on 2000 only.
    // ColRow leaves them out elsewhere, so one table of cases can serve the three releases.
    int64_t no, status, colStat, userType, dataType, len, prec, scale;
    std::string name;
    std::string autoVal{};
    std::string collate{}, dbCollate{};
};

// Field positions depend on the release, and tests that overwrite one field rely on them. The name
// is at index 9 on 2000 and 7.0. It is at index 8 on 6.5, whose row has no ColStat after the
// status.
Row ColRow(uint8_t ver, const ColIn& c)
{
    if (ver == 24)
        return Row{c.no, c.status, c.userType, c.dataType, c.len, c.prec, c.scale, int64_t{0}, c.name};
    // 7.0 stops at these eleven values, and 2000 appends the column's collation and then the
    // database's, for thirteen.
    Row r{c.no, c.status, c.colStat, c.userType, c.dataType, c.len, c.prec, c.scale, int64_t{0}, c.name, c.autoVal};
    if (ver == 26) {
        r.push_back(c.collate);
        r.push_back(c.dbCollate);
    }
    return r;
}

// The identity values of AutoVal: three values of width w and one byte.
std::string AutoVal(int w, int64_t inc, int64_t seed)
{
    // The first w bytes stay zero, the increment follows and then the seed, each with its least
    // significant byte first. AutoVal(2, 10, -5) gives seven bytes: 00 00 0A 00 FB FF 00.
    std::string v(3 * w + 1, '\0');
    for (int i = 0; i < w; ++i) {
        // The cast to unsigned comes before the shift, so a negative value is cut to its low w
        // bytes in two's complement: -5 in two bytes is FFFB, stored as FB FF.
        v[w + i] = static_cast<char>((static_cast<uint64_t>(inc) >> (8 * i)) & 0xFF);
        v[2 * w + i] = static_cast<char>((static_cast<uint64_t>(seed) >> (8 * i)) & 0xFF);
    }
    return v;
}
// Decimal identities: sign bytes 23 and 43, magnitudes from 24 and 44
// (least significant byte first; `seedTop` fills the seed's top 8 bytes).
std::string DecimalAutoVal(bool incPositive, uint64_t inc, bool seedPositive, uint64_t seed, uint64_t seedTop = 0)
{
    // 61 bytes follow the same rule as AutoVal with a width of 20: the increment's part starts at
    // 20 and the seed's at 40, each with its sign at offset 3 and its magnitude from offset 4.
    // Only the seed can go beyond 64 bits here; the increment's upper bytes stay zero.
    std::string v(61, '\0');
    v[23] = incPositive ? 1 : 0;
    v[43] = seedPositive ? 1 : 0;
    for (int i = 0; i < 8; ++i) {
        v[24 + i] = static_cast<char>((inc >> (8 * i)) & 0xFF);
        v[44 + i] = static_cast<char>((seed >> (8 * i)) & 0xFF);
        v[52 + i] = static_cast<char>((seedTop >> (8 * i)) & 0xFF);
    }
    return v;
}

class MssColFix : public MssColTest {
protected:
    // Builds the table descriptor by hand, so the driver's column calls can be made without a
    // catalog lookup first. tbl points at the fixture's own cid, which therefore has to live as
    // long as tbl does. Tests change single fields, such as the object number, before they load.
    void SetUp() override
    {
        MssColTest::SetUp();
        AddMss();
        conn = Conn();
        cid.pCIDName = "dbo";
        tbl.pDBAlias = Dba();
        tbl.pCID = &cid;
        tbl.pTblName = "t1";
        tbl.Type = 'T';
        tbl.Insertable = tbl.Updatable = 1;
        tbl.DBMSIntID = 42;
    }
    // GCol over scripted rows; the elements in order.
    int16_t Load(const std::vector<ColIn>& cols, CSS_ColRec* q, std::vector<CSS_ColEle*>* out)
    {
        std::vector<Row> rows;
        for (const ColIn& c : cols)
            rows.push_back(ColRow(Rel().Ver, c));
        return LoadRows(rows, q, out);
    }
    // Runs one column call from a clean start: old scripts are dropped, the rows are scripted for
    // CSSGETCOLUMN, and the request is zeroed before its table and heap are set. The chain is
    // collected even when the call fails, so a caller has to check the return code before using
    // the elements. The pointers in out are borrowed from the request's chain.
    int16_t LoadRows(const std::vector<Row>& rows, CSS_ColRec* q, std::vector<CSS_ColEle*>* out)
    {
        vymprocs::Reset();
        vymprocs::Script("MSS", Proc("CSSGETCOLUMN"), {}, rows);
        *q = CSS_ColRec{};
        q->pTbl = &tbl;
        q->hColHeap = Heap();
        Fresh();
        int16_t rc = Vec(conn)->pCssGetColRec(conn, q);
        // The user type lookups bind chains as a catalog operation would; it ends them.
        css->pCSSUnBindChain(0, 0, CSS_UNBIND_ALL);
        out->clear();
        for (CSS_ColEle* e = q->pCols; e; e = e->pNext)
            out->push_back(e);
        return rc;
    }
    s_RDBConnCB* conn = nullptr;
    s_CSS_IntCID cid{};
    s_CSS_IntTbl tbl{};
};

// A column row whose name, type or length is NULL, which the catalog never
// holds, is a damaged catalog: the columns fail naming the field, never a
// column without a name or of length 0.
TEST_P(MssColFix, ARowWithoutANameTypeOrLengthIsRefused)
{
    // The indexes in the table below count ColStat, which stands before all three fields. On 6.5,
    // 9, 4 and 5 therefore become 8, 3 and 4.
    const size_t shift = Is65() ? 1 : 0;   // 6.5's row has no ColStat
    struct Case {
        size_t field;   // in the row of 2000 and 7.0
        const char* token;
    } cases[] = {{9, "ColName"}, {4, "DataType"}, {5, "ColLen"}};
    for (const Case& k : cases) {
        // The first row is sound and the second is damaged, so the refusal comes after one column
        // has already been read. The call must still fail as a whole and close its cursor exactly
        // once.
        std::vector<Row> rows = {ColRow(Rel().Ver, {1, 0, 0, 56, 56, 4, 10, 0, "id"}),
                                 ColRow(Rel().Ver, {2, 8, 8, 56, 56, 4, 10, 0, "qty"})};
        rows[1][k.field - shift] = vymprocs::Value{};
        CSS_ColRec q;
        std::vector<CSS_ColEle*> got;
        EXPECT_EQ(LoadRows(rows, &q, &got), KQT_FAILED) << k.token;
        EXPECT_STREQ(Edata().Token1, k.token);
        EXPECT_EQ(Edata().ExtCode, CSSERR_CTLBLKFAIL) << k.token;
        EXPECT_EQ(Count("close"), 1) << k.token;
    }
}

// Len is the mapped length and DBMSLen the one in the row, and they often differ: nv50 has 100 in
// the row and a Len of 50, and d18 has 9 and 11. The length also takes part in choosing the type:
// i38 with length 2 becomes 21, while a plain 56 of length 4 becomes 22 in the test of column
// numbers.
TEST_P(MssColFix, TypesAndLengths)
{
    bool m65 = Is65();
    struct Case {
        ColIn in;
        int32_t len;
        uint8_t dataType;
        int16_t intType;
        bool searchable;
        bool only2000;   // 2000 and 7.0 only
    } cases[] = {
        {{1, 0, 0, m65 ? 24 : 106, 106, 9, 18, 2, "d18"}, 11, 32, 3, true, false},
        {{2, 0, 0, m65 ? 24 : 106, 106, 17, 38, 0, "d38"}, 19, 32, 3, true, false},
        {{3, 0, 0, m65 ? 24 : 106, 106, 5, 1, 0, "d1"}, 4, 32, 3, true, false},
        {{4, 8, 0, m65 ? 19 : 35, 35, 16, 0, 0, "txt"}, 32, 70, 405, false, false},
        {{5, 0, 0, m65 ? 8 : 62, 62, 4, 24, 0, "f4"}, 4, 24, 7, true, false},
        {{6, 0, 0, 56, 38, 2, 5, 0, "i38"}, 2, 21, 5, true, true},
        {{7, 0, 0, 200, 200, 4, 0, 0, "unknown"}, 4, 199, 0, false, true},
        {{8, 0, 0, 231, 231, 100, 0, 0, "nv50"}, 50, 199, 410, false, true},
    };
    // The cases marked only2000 are left out on 6.5, so five columns are loaded there and eight
    // elsewhere. The checking loop must skip the same cases and advance i only for loaded ones, or
    // expectations would be compared with the wrong column.
    std::vector<ColIn> in;
    for (const Case& k : cases)
        if (!m65 || !k.only2000)
            in.push_back(k.in);
    CSS_ColRec q;
    std::vector<CSS_ColEle*> got;
    ASSERT_EQ(Load(in, &q, &got), 0) << Edata().Token1;
    ASSERT_EQ(got.size(), in.size());
    EXPECT_EQ(q.NumCols, static_cast<int16_t>(in.size()));
    EXPECT_EQ(q.LobColSeq, 1);
    size_t i = 0;
    for (const Case& k : cases) {
        if (m65 && k.only2000)
            continue;
        const CSS_ColEle* e = got[i++];
        EXPECT_STREQ(e->ColName, k.in.name.c_str());
        EXPECT_EQ(e->Len, k.len) << k.in.name;
        EXPECT_EQ(e->DataType, k.dataType) << k.in.name;
        EXPECT_EQ(e->DBMSIntType, k.intType) << k.in.name;
        EXPECT_EQ(e->Searchable, k.searchable) << k.in.name;
        EXPECT_EQ(e->DBMSLen, k.in.len) << k.in.name;
        EXPECT_EQ(e->ColNo, k.in.no);
    }
    // Nullable from Status (6.5: ColStat): no MustInsert.
    EXPECT_EQ(got[3]->Nullable, 1);
    // Fixed indexes work on each release because the cases that 6.5 skips come last: got[3] is
    // txt, the one case with 8 in its status, and got[0] is d18, which is not nullable and so must
    // be inserted.
    EXPECT_EQ(got[3]->MustInsert, 0);
    EXPECT_EQ(got[0]->MustInsert, 1);
    EXPECT_EQ(got[0]->Insertable, 1);
    // No row: 7071.
    EXPECT_EQ(Load({}, &q, &got), CSSERR_CACHENOTFND);
    EXPECT_STREQ(Edata().Token1, Is65() ? "Cid=dbo,Tbl=t1" : "Ele dbo.t1");
}

// Checks which identity values are kept as text beside the column. A seed of 1 with an increment
// of 1 leaves both pointers null, and any other pair keeps both, so (-5, 1) still stores its
// increment "1".
TEST_P(MssColFix, IdentitySeedsAndIncrements)
{
    if (Is65())
        GTEST_SKIP() << "6.5 has no seeds or increments";
    struct Case {
        std::string autoVal;
        const char* seed;    // null: none kept
        const char* inc;
    } cases[] = {
        {AutoVal(1, 1, 1), nullptr, nullptr},
        {AutoVal(1, 5, 100), "100", "5"},
        {AutoVal(2, 10, -5), "-5", "10"},
        {AutoVal(4, 1, -5), "-5", "1"},   // kept: only 1 and 1 is the default
        {AutoVal(4, 1, 1), nullptr, nullptr},
        {DecimalAutoVal(true, 1, false, 7), "-7", "1"},
        {DecimalAutoVal(true, 1, true, 1), nullptr, nullptr},
        {DecimalAutoVal(false, 2, true, 10000), "10000", "-2"},
        // The widest decimal: written by the column services, 38 digits.
        {DecimalAutoVal(true, 1, false, 0x098A223FFFFFFFFFull, 0x4B3B4CA85A86C47Aull), "-99999999999999999999999999999999999999", "1"},
    };
    std::vector<ColIn> in;
    int64_t no = 0;
    // The rows differ only in number, name and AutoVal; type 56 and length 4 stay the same even
    // for the decimal cases. The width of the values can therefore come only from AutoVal itself,
    // whose sizes here are 4, 7, 13 and 61 bytes.
    for (const Case& k : cases)
        in.push_back({++no, 0x80, 0x08, 56, 56, 4, 10, 0, "c" + std::to_string(no), k.autoVal});
    CSS_ColRec q;
    std::vector<CSS_ColEle*> got;
    ASSERT_EQ(Load(in, &q, &got), 0) << Edata().Token1;
    ASSERT_EQ(got.size(), std::size(cases));
    for (size_t i = 0; i < got.size(); ++i) {
        const s_Mss80_ColRec* d = MssAux80Col(got[i]->DBMS);
        EXPECT_EQ(got[i]->Identity, 1);
        EXPECT_EQ(got[i]->AutoUpdate, 1);
        EXPECT_EQ(got[i]->NoRepl, 1);
        EXPECT_EQ(got[i]->MustInsert, 0);
        // A null pointer is turned into "(none)" on both sides, so a seed that was not kept
        // matches only a case that expects none.
        EXPECT_STREQ(d->pSeedVal ? d->pSeedVal : "(none)", cases[i].seed ? cases[i].seed : "(none)") << i;
        EXPECT_STREQ(d->pSeedInc ? d->pSeedInc : "(none)", cases[i].inc ? cases[i].inc : "(none)") << i;
    }
}

TEST_P(MssColFix, CollationKeptOnlyWhenNotTheDatabases)
{
    if (Rel().Ver != 26)
        GTEST_SKIP() << "2000 only";
    CSS_ColRec q;
    std::vector<CSS_ColEle*> got;
    // Column a has Latin1_CS in a Latin1_CI database and keeps its collation; column b has the
    // database's own, so its pointer stays null.
    ASSERT_EQ(Load({{1, 0, 0, 167, 167, 10, 0, 0, "a", "", "Latin1_CS", "Latin1_CI"},
                    {2, 0, 0, 167, 167, 10, 0, 0, "b", "", "Latin1_CI", "Latin1_CI"}},
                   &q, &got),
              0);
    EXPECT_STREQ(MssAux80Col(got[0]->DBMS)->pCollate, "Latin1_CS");
    EXPECT_EQ(MssAux80Col(got[1]->DBMS)->pCollate, nullptr);
}

// On 2000 and 7.0 the map is indexed by column number less one and holds the column's position in
// the chain. Numbers 1, 3 and 5 fill map[0], map[2] and map[4] with 0, 1 and 2, and the gap at 2
// stays -1. 6.5 has no map in this test; there the renumbering of object 2 turns 9 into 7 and
// leaves 5 alone.
TEST_P(MssColFix, ColumnNumbersWithGapsAndUserTypes)
{
    CSS_ColRec q;
    std::vector<CSS_ColEle*> got;
    int16_t map[5] = {-1, -1, -1, -1, -1};
    if (!Is65()) {
        MssAux80(tbl.DBMSAuxData)->pColIdSub = map;
        MssAux80(tbl.DBMSAuxData)->MaxColId = 5;
    } else {
        tbl.DBMSIntID = 2;   // 6.5's object 2: numbers above 6 lowered by 2
    }
    // Column b carries this user type over base type 56, and no row is scripted for the type. The
    // lookup finds nothing, yet the load must succeed with the base type's mapping, 22, and the
    // user type's number kept in the driver's part.
    int64_t udt = Is65() ? 100 : 257;
    ASSERT_EQ(Load({{1, 0, 0, 56, 56, 4, 10, 0, "a"},
                    {3, 0, 0, udt, 56, 4, 10, 0, "b"},
                    {5, 0, 0, 56, 56, 4, 10, 0, "c"},
                    {9, 0, 0, 56, 56, 4, 10, 0, "d"}},
                   &q, &got),
              0);
    if (!Is65()) {
        EXPECT_EQ(map[0], 0);
        EXPECT_EQ(map[1], -1);
        EXPECT_EQ(map[2], 1);
        EXPECT_EQ(map[4], 2);
        EXPECT_EQ(got[3]->ColNo, 9);   // beyond the map: the map is left alone
    } else {
        EXPECT_EQ(got[3]->ColNo, 7);
        EXPECT_EQ(got[2]->ColNo, 5);
    }
    // A user type the catalog does not hold keeps its base type's mapping.
    EXPECT_EQ(got[1]->UdtBuild, 1);
    EXPECT_EQ(MssAux80Col(got[1]->DBMS)->UdtTypeId, udt);
    EXPECT_EQ(got[1]->DataType, 22);
    EXPECT_EQ(got[1]->UtypeText, 0);
    EXPECT_EQ(q.UserTypeAvail, CSS_AVAIL_UNKNOWN);
}

// A failed element, a failed fetch: the cursor closed once, no count.
TEST_P(MssColFix, FailuresKeepNoCount)
{
    std::vector<Row> rows;
    for (int64_t n = 1; n <= 3; ++n)
        rows.push_back(ColRow(Rel().Ver, {n, 0, 0, 56, 56, 4, 10, 0, "c" + std::to_string(n)}));
    vymprocs::Reset();
    vymprocs::Script("MSS", Proc("CSSGETCOLUMN"), {}, rows);
    VymFaultSet("MemHeapAllocEntry", 2);
    CSS_ColRec q{};
    q.pTbl = &tbl;
    q.hColHeap = Heap();
    Fresh();
    EXPECT_EQ(Vec(conn)->pCssGetColRec(conn, &q), KQT_FAILED);
    // Cleared before the checks, so the fault cannot reach an allocation made after the call under
    // test.
    VymFaultClearAll();
    EXPECT_STREQ(Edata().Token1, Is65() ? "GetColEle Cid=dbo,Tbl=t1" : "ColEle dbo.t1");
    // Three rows were waiting, but a failed call must not report a partial count, since a caller
    // could take it for a narrower table.
    EXPECT_EQ(q.NumCols, 0);
    EXPECT_EQ(Count("close"), 1);
}

INSTANTIATE_TEST_SUITE_P(Releases, MssColFix, ::testing::ValuesIn(kMssReleases), MssParamName);

}  // namespace

namespace {

// Adds cached columns to the table, which the extended column call, the cache phases and the data
// definition call work against. Cache has to run before Ext, because the driver checks the rows
// against the table's column count.
class MssEColFix : public MssColFix {
protected:
    // A cached column array of n columns for the table.
    void Cache(int n)
    {
        // block_ owns the storage and cols_ is only a view into it. Calling Cache again replaces
        // both the block and the auxiliary parts, so pointers taken from them earlier are no
        // longer valid.
        block_.assign(CssColBlockBytes(n, false) + 16, 0);
        cols_ = reinterpret_cast<s_CSS_IntColArray*>(block_.data());
        cols_->NumCols = static_cast<int16_t>(n);
        tbl.pCols = cols_;
        tbl.CntCols = static_cast<int16_t>(n);
        aux_.assign(static_cast<size_t>(n), s_CSS_IntAuxCol{});
        // The addresses are taken after aux_ has its final size. Growing the vector later would
        // move its elements and leave the columns pointing at freed memory.
        for (int i = 0; i < n; ++i)
            cols_->Col[i].pAuxData = &aux_[static_cast<size_t>(i)];
    }
    int16_t Ext(const std::vector<Row>& rows, CSS_ColRec* q, std::vector<CSS_ColEle*>* out)
    {
        vymprocs::Reset();
        vymprocs::Script("MSS", Proc("CSSEXPCOLUMN"), {}, rows);
        *q = CSS_ColRec{};
        q->pTbl = &tbl;
        q->hColHeap = Heap();
        Fresh();
        int16_t rc = Vec(conn)->pCssExpColRec(conn, q);
        css->pCSSUnBindChain(0, 0, CSS_UNBIND_ALL);
        out->clear();
        for (CSS_ColEle* e = q->pCols; e; e = e->pNext)
            out->push_back(e);
        return rc;
    }
    // The default's number comes before the rule's: dftid ends up in DftIntId and chkid in
    // RulIntId. lenDft is the length of the whole text, not of this row's piece, and seq numbers
    // the pieces from 0.
    static Row ExtRow(int64_t no, const char* rule, const char* sdft, int64_t dftid, int64_t chkid, int64_t lenDft,
                      int64_t seq, const std::string& text)
    {
        return Row{no, std::string(rule), std::string(sdft), std::string(""), dftid, chkid, lenDft, seq, text};
    }
    std::vector<char> block_;
    s_CSS_IntColArray* cols_ = nullptr;
    std::vector<s_CSS_IntAuxCol> aux_;
};

TEST_P(MssEColFix, DefaultsJoinedStrippedAndComputedTextKept)
{
    Cache(4);
    // 302 characters with the parentheses, sent as pieces of 255 and 47, both announcing 302. The
    // two rows for column 2 must join into one element, so five rows give four columns.
    std::string longText = "(" + std::string(300, 'x') + ")";
    std::vector<Row> rows = {
        ExtRow(1, "", "D", 0, 0, 3, 0, "(0)"),
        ExtRow(2, "", "D", 0, 0, static_cast<int64_t>(longText.size()), 0, longText.substr(0, 255)),
        ExtRow(2, "", "D", 0, 0, static_cast<int64_t>(longText.size()), 1, longText.substr(255)),
        ExtRow(3, "", Is65() ? "" : "V", 0, 0, 7, 0, "([a]+1)"),
        ExtRow(4, "B", "B", 77, 66, 0, 0, ""),
    };
    CSS_ColRec q;
    std::vector<CSS_ColEle*> got;
    ASSERT_EQ(Ext(rows, &q, &got), 0) << Edata().Token1;
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(q.NumCols, 4);
    // The outer parentheses of a default are overwritten with blanks rather than removed, so "(0)"
    // keeps its length of 3. A computed column's text keeps its parentheses, as the check on
    // got[2] shows.
    EXPECT_STREQ(got[0]->DefValue, " 0 ");
    EXPECT_EQ(got[0]->DefaultType, 'X');
    EXPECT_EQ(std::string(got[1]->DefValue), " " + std::string(300, 'x') + " ");
    if (!Is65()) {
        EXPECT_EQ(got[2]->Computed, 1);
        EXPECT_STREQ(got[2]->DefValue, "([a]+1)");
    }
    EXPECT_EQ(got[3]->SysRule, 1);
    EXPECT_EQ(got[3]->SysDflt, 1);
    EXPECT_EQ(MssAux80Col(got[3]->DBMS)->RulIntId, 66);
    EXPECT_EQ(MssAux80Col(got[3]->DBMS)->DftIntId, 77);
    // The bound default was looked up after the close: no nested open, and
    // every cursor (the default's own too) closed.
    EXPECT_EQ(Count("violation"), 0);
    EXPECT_EQ(Count("close"), Count("open"));

    // Phase 1 keeps the computed text in the cache at its own size; phase 2 gives it back.
    if (!Is65()) {
        // Cache leaves the columns zeroed, so the computed flag is set on the cached column by
        // hand before phase 1 runs over the array and the chain together.
        cols_->Col[2].Computed = 1;
        ASSERT_EQ(Vec(conn)->pCssIntCOLProc(cols_, &tbl, &q, 1), 0);
        const s_Mss80_Col* a = MssAux80CCol(aux_[2].DBMS);
        ASSERT_NE(a->pVCol, nullptr);
        EXPECT_STREQ(a->pVCol, "([a]+1)");
        EXPECT_EQ(a->LenVCol, 7);
        EXPECT_EQ(MssAux80CCol(aux_[3].DBMS)->DftIntId, 77);
        // Phase 2 needs no chain, hence the null request. The pointer has to be null afterwards,
        // or the cached column would still refer to a text already given back.
        ASSERT_EQ(Vec(conn)->pCssIntCOLProc(cols_, &tbl, nullptr, 2), 0);
        EXPECT_EQ(a->pVCol, nullptr);
    }
}

// With one cached column, a row for column 2 is refused under the token CntCols. A negative length
// is refused, and so is a text of 7 characters announced as 2. An answer with no rows is a
// different outcome, CSSERR_CACHENOTFND, with the same token on the three releases.
TEST_P(MssEColFix, RowsBeyondTheCachedColumnsAndBadLengthsFail)
{
    Cache(1);
    CSS_ColRec q;
    std::vector<CSS_ColEle*> got;
    EXPECT_EQ(Ext({ExtRow(1, "", "D", 0, 0, 1, 0, "1"), ExtRow(2, "", "D", 0, 0, 1, 0, "2")}, &q, &got), KQT_FAILED);
    EXPECT_STREQ(Edata().Token1, "CntCols");
    EXPECT_EQ(Count("close"), 1);
    EXPECT_EQ(Ext({ExtRow(1, "", "D", 0, 0, -4, 0, "1")}, &q, &got), KQT_FAILED);
    EXPECT_STREQ(Edata().Token1, "LenDft");
    // A text longer than announced is not written past its element.
    EXPECT_EQ(Ext({ExtRow(1, "", "D", 0, 0, 2, 0, "(12345)")}, &q, &got), KQT_FAILED);
    EXPECT_STREQ(Edata().Token1, "LenDft");
    EXPECT_EQ(Ext({}, &q, &got), CSSERR_CACHENOTFND);
    EXPECT_STREQ(Edata().Token1, "dbo.t1");
}

// The column options and bindings of a data definition: identities,
// computed text, collation, the rule and default bindings in the table's
// rule set; a chain shorter than the cached columns stops the walk.
TEST_P(MssEColFix, DataDefinitionOptionsAndBindings)
{
    Cache(4);
    // Each column carries one concern: the first an identity with its seed and collation, the
    // second a computed text and the GUID flag, the third a rule and a default, and the fourth a
    // user type with a rule.
    s_CSSIntCol* c = cols_->Col;
    s_Mss80_Col* a[4];
    for (int i = 0; i < 4; ++i)
        a[i] = MssAux80CCol(aux_[static_cast<size_t>(i)].DBMS);
    c[0].Identity = c[0].IdentNoRepl = 1;
    a[0]->pSeedVal = "-5";
    a[0]->pSeedIncr = "1";
    a[0]->pCollate = "Latin1_CS";
    char vcol[] = "([a]+1)";
    c[1].Computed = 1;
    a[1]->pVCol = vcol;
    a[1]->LenVCol = 7;
    c[1].GuidCol = 1;
    c[2].SysRule = c[2].SysDflt = 1;
    a[2]->RulIntId = 66;
    // No object lives at either address, so the driver may only copy these pointers into the rule
    // set and must not follow them.
    a[2]->pRule = reinterpret_cast<s_CSSIntRul*>(0x1000);
    a[2]->pSysDft = reinterpret_cast<s_CSSIntDft*>(0x2000);
    c[3].Udt = c[3].SysRule = 1;
    // Sized for four columns and zeroed, so a filled entry can come only from the call. tbl
    // borrows this local buffer, which is why pRSet is set back to null at the end of the test.
    std::vector<char> set(CssTmpRSetBytes(4), 0);
    auto* rset = reinterpret_cast<s_CSS_Tmp_RSet*>(set.data());
    tbl.pRSet = rset;
    s_CSSDDL_Datatype type{};
    s_CSSDDL_Column d[4]{};
    for (int i = 0; i < 3; ++i)
        d[i].pNext = &d[i + 1];
    d[3].pDataType = &type;
    auto* tb = static_cast<CSS_ThrdBlk*>(td->pCssTb);
    s_CSSDDL_Definitions def{};
    def.Udt = 1;
    tb->pDDLDef = &def;
    ASSERT_EQ(Vec(conn)->pCssDdlCOLProc(cols_, &tbl, d, 0), 0);
    // def is a local, so the thread block must not keep its address. The null also means that the
    // calls below run without user types being asked for.
    tb->pDDLDef = nullptr;
    auto part = [&](int i) { return MssDdlPart<s_Sqlserver80_Col>(d[i].DbmsData); };
    if (!Is65()) {
        EXPECT_STREQ(part(0)->pSeedVal, "-5");
        EXPECT_STREQ(part(0)->pSeedIncr, "1");
        EXPECT_EQ(part(0)->NoRepl, 'Y');
        EXPECT_EQ(part(0)->VirtCol, 'N');
        EXPECT_EQ(part(0)->GuidCol, 'N');
        EXPECT_STREQ(part(0)->pCollate ? part(0)->pCollate : "(none)", Rel().Ver == 26 ? "Latin1_CS" : "(none)");
        EXPECT_EQ(part(1)->VirtCol, 'Y');
        EXPECT_EQ(part(1)->GuidCol, 'Y');
        // Compares addresses, not characters: the definition refers to the cached text itself
        // instead of a copy, so that text has to outlive its use.
        EXPECT_EQ(part(1)->pVirtCol, vcol);
        EXPECT_EQ(part(1)->LenVCol, 7);
        EXPECT_EQ(part(1)->pSeedVal, nullptr);
    } else {
        EXPECT_EQ(part(0)->pSeedVal, nullptr);
        EXPECT_EQ(part(1)->VirtCol, 0);
    }
    const s_Tmp_RCol& r = rset->Col[2];
    EXPECT_EQ(r.pRul, a[2]->pRule);
    // Besides the values, the rule set records where they live: the slot in the cached column and
    // the slot in the definition's column. Both must be the real fields, not copies.
    EXPECT_EQ(r.ppRul, &a[2]->pRule);
    EXPECT_EQ(r.RulIntId, 66);
    EXPECT_EQ(r.ppDColRul, &part(2)->pRule);
    EXPECT_EQ(r.pDft, a[2]->pSysDft);
    EXPECT_EQ(r.ppDColDft, &part(2)->pSysDft);
    auto* udt = MssDdlPart<s_Sqlserver80_Udt>(type.DbmsData);
    EXPECT_EQ(rset->Col[3].ppDUdtRul, &udt->pREQRule);
    EXPECT_EQ(rset->Col[3].ppDUdtDft, &udt->pREQDft);
    EXPECT_EQ(rset->Col[3].ppDColRul, &part(3)->pRule);

    // Three objects for four cached columns: the fourth entry stays empty.
    std::fill(set.begin(), set.end(), 0);
    d[2].pNext = nullptr;
    ASSERT_EQ(Vec(conn)->pCssDdlCOLProc(cols_, &tbl, d, 0), 0);
    EXPECT_EQ(rset->Col[3].ppDColRul, nullptr);
    EXPECT_EQ(rset->Col[2].RulIntId, 66);
    // Without user types asked for, no type bindings; a table count below the array's stops there too.
    std::fill(set.begin(), set.end(), 0);
    // The chain is complete again, so only the count of 3 can stop the walk before the fourth
    // column.
    d[2].pNext = &d[3];
    tbl.CntCols = 3;
    ASSERT_EQ(Vec(conn)->pCssDdlCOLProc(cols_, &tbl, d, 0), 0);
    EXPECT_EQ(rset->Col[3].ppDUdtRul, nullptr);
    EXPECT_EQ(rset->Col[3].ppDColRul, nullptr);
    tbl.pRSet = nullptr;
}

// Attribute fetches store their bindings and computed texts in published
// columns (phase 1) while data definition requests copy them out on other
// threads: under ThreadSanitizer a store beside a copy is reported, and a
// computed text a copy holds is never given back under it.
class MssEColRaceFix : public MssEColFix {};

TEST_P(MssEColRaceFix, AttributeFetchesBesideDataDefinitions)
{
    Cache(4);
    const std::vector<Row> rows = {
        ExtRow(1, "", "D", 0, 0, 3, 0, "(0)"),
        ExtRow(2, "", Is65() ? "" : "V", 0, 0, 7, 0, "([a]+1)"),
        ExtRow(3, "B", "", 0, 66, 0, 0, ""),
        ExtRow(4, "", "", 0, 0, 0, 0, ""),
    };
    CSS_ColRec q;
    std::vector<CSS_ColEle*> got;
    ASSERT_EQ(Ext(rows, &q, &got), 0) << Edata().Token1;
    // These flags are set, and phase 1 is run once, before the threads start. Otherwise the
    // copying thread could see a column without its rule number or text and count that as an
    // error.
    cols_->Col[1].Computed = !Is65();
    cols_->Col[2].SysRule = 1;
    ASSERT_EQ(Vec(conn)->pCssIntCOLProc(cols_, &tbl, &q, 1), 0);
    CSS_DBMSFvec* vec = Vec(conn);
    std::atomic<int> bad{0};
    std::atomic<bool> stop{false};
    RunThreads(
        env, 2,
        [&](int i) {
            if (i == 0) {
                while (!stop)
                    if (vec->pCssIntCOLProc(cols_, &tbl, &q, 1) != 0)
                        ++bad;
                return;
            }
            std::vector<char> set(CssTmpRSetBytes(4), 0);
            auto* rset = reinterpret_cast<s_CSS_Tmp_RSet*>(set.data());
            for (int n = 0; n < 2000; ++n) {
                // Clearing the set each round makes the 66 prove this round's copy, not one left
                // from the round before.
                std::fill(set.begin(), set.end(), 0);
                s_CSSDDL_Column d[4]{};
                for (int k = 0; k < 3; ++k)
                    d[k].pNext = &d[k + 1];
                tbl.pRSet = rset;   // read by this thread alone
                if (vec->pCssDdlCOLProc(cols_, &tbl, d, 0) != 0 || rset->Col[2].RulIntId != 66)
                    ++bad;
                const auto* part = MssDdlPart<s_Sqlserver80_Col>(d[1].DbmsData);
                const char* text = part->pVirtCol;
                // Reads exactly LenVCol characters while the other thread goes on storing, so a
                // text released or replaced too early would show up as a mismatch.
                if (!Is65() && (!text || std::string(text, static_cast<size_t>(part->LenVCol)) != "([a]+1)"))
                    ++bad;
            }
            // The storing thread loops until this is set, so the copying loop counts its errors
            // and does not leave early; a return before this line would keep the test from ending.
            stop = true;
        },
        [this] { css->pCssThreadAct(); }, [this] { css->pCssThreadTerm(); });
    tbl.pRSet = nullptr;
    EXPECT_EQ(bad.load(), 0);
    // Gives the computed texts back once both threads have finished, when no copy can still be
    // using them.
    ASSERT_EQ(Vec(conn)->pCssIntCOLProc(cols_, &tbl, nullptr, 2), 0);
}

// Tests belong to the fixture they are declared with, so each derived fixture needs its own
// instantiation to run on the releases. The tests of MssColFix are not run again through it.
INSTANTIATE_TEST_SUITE_P(Releases, MssEColFix, ::testing::ValuesIn(kMssReleases), MssParamName);
INSTANTIATE_TEST_SUITE_P(Releases, MssEColRaceFix, ::testing::ValuesIn(kMssReleases), MssParamName);

}  // namespace

namespace {

// Through catalog services, on a schema with defaults: columns, their
// attributes (the extended call), and two threads reading one alias's
// tables and columns at once.
class MssColCssTest : public MssTest {
protected:
    // The extra table and view are written to the source and the database closed before AddMss, so
    // that the alias it adds includes them.
    void SetUp() override
    {
        MssTest::SetUp();
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(src_.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TABLE customers (id INTEGER NOT NULL, name VARCHAR(30) DEFAULT 'x',"
                               " credit DECIMAL(18,2) DEFAULT 0, note TEXT);"
                               "CREATE VIEW order_totals AS SELECT oid, count(*) AS n FROM lines GROUP BY oid;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
        AddMss();
    }
};

TEST_P(MssColCssTest, ColumnsAndTheirDefaults)
{
    RDB_TblDef def{};
    ASSERT_EQ(css->pCSSGetTblHandle("MSS", "dbo", "customers", &def), 0) << Edata().Token1;
    RDB_ColList* list = nullptr;
    KQT_HRTN h = 0;
    ASSERT_EQ(css->pCSSTblCols(&def, &list, &h), 0) << Edata().Token1;
    ASSERT_EQ(list->NumCols, 4);
    // The handle stands for the memory behind the list, so the list must not be read after this.
    // The handle is set to 0 again before the next call that fills it.
    rdb->RDBFreeMem(h);
    s_CSSColAttrReq req{};
    req.GetDefaultValue = req.GetDefaultData = req.GetMustInsert = 1;
    s_CSSColAttr* attr = nullptr;
    h = 0;
    ASSERT_EQ(css->pCSSColAttr(&def, &req, &attr, &h), 0) << Edata().Token1;
    ASSERT_EQ(attr->NumCols, 4);
    // The schema says DEFAULT 'x', but the value comes back with a blank on each side, just as the
    // driver test expects for a text in parentheses.
    EXPECT_STREQ(attr->Col[1].pDefaultValue ? attr->Col[1].pDefaultValue : "(none)", " 'x' ");
    EXPECT_STREQ(attr->Col[2].pDefaultValue ? attr->Col[2].pDefaultValue : "(none)", " 0 ");
    // id is NOT NULL and has no default, so an insert has to supply it.
    EXPECT_EQ(attr->Col[0].MustInsert, 1);
    rdb->RDBFreeMem(h);
    RDB_TblDef view{};
    ASSERT_EQ(css->pCSSGetTblHandle("MSS", "dbo", "order_totals", &view), 0) << Edata().Token1;
    h = 0;
    ASSERT_EQ(css->pCSSTblCols(&view, &list, &h), 0) << Edata().Token1;
    EXPECT_EQ(list->NumCols, 2);
    rdb->RDBFreeMem(h);
}

// Each thread reads its own table for ten rounds through the one alias, with its handle, list and
// definition local to the round. Only the alias and what lies behind it are shared.
TEST_P(MssColCssTest, TwoThreadsReadTablesAndColumns)
{
    std::atomic<int> failures{0};
    const char* tables[] = {"customers", "orders"};
    RunThreads(
        env, 2,
        [&](int i) {
            for (int k = 0; k < 10; ++k) {
                RDB_TblDef def{};
                RDB_ColList* list = nullptr;
                KQT_HRTN h = 0;
                // The columns are asked for only if the table was found, and memory is released
                // only when both calls succeeded. Failures are counted atomically and checked
                // after the threads have ended.
                if (css->pCSSGetTblHandle("MSS", "dbo", tables[i], &def) != 0 ||
                    css->pCSSTblCols(&def, &list, &h) != 0)
                    ++failures;
                else
                    rdb->RDBFreeMem(h);
            }
        },
        [this] { css->pCssThreadAct(); }, [this] { css->pCssThreadTerm(); });
    EXPECT_EQ(failures.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Releases, MssColCssTest, ::testing::ValuesIn(kMssReleases), MssParamName);

}  // namespace
