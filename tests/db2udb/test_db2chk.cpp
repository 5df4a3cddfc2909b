// test_db2chk - the DB2 UDB driver's check constraints over scripted rows:
// constraints grouped from their column rows, a single column resolved to
// its cached position, a generated column's expression hung on its column,
// a text that fills the whole CLOB, and the count after a fault.
#include "db2drv.h"
#include "vymtest.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using V = vymdb2rt::Value;

vymprocs::Row ChkRow(const char* name, const char* col, const char* role = "R")
{
    return {V{std::string(name)}, V{std::string(col)}, V{std::string(role)}};
}

class Db2Chk : public Db2Tbl {
protected:
    void SetUp() override
    {
        Db2Tbl::SetUp();
        arr = std::make_unique<uint8_t[]>(sizeof(s_CSS_IntColArray) + 3 * sizeof(s_CSSIntCol));
        cols = new (arr.get()) s_CSS_IntColArray{};
        cols->NumCols = 4;
        const char* names[] = {"A", "B", "C", "D"};
        for (int i = 0; i < 4; ++i) {
            ASSERT_EQ(mem->MemSinkString(names[i], &cols->Col[i].pColName), 0);
            cols->Col[i].pAuxData = &aux[i];
        }
        tbl.pCID = &cid;
        tbl.pTblName = "T";
        tbl.CntCols = 4;
        tbl.pCols = cols;
    }
    int16_t Checks(CSS_CheckRec* r)
    {
        *r = CSS_CheckRec{};
        r->pTbl = &tbl;
        r->hChkHeap = heap;
        return Db2GChk(conn, r);
    }
    std::unique_ptr<uint8_t[]> arr;
    s_CSS_IntColArray* cols = nullptr;
    s_CSS_IntAuxCol aux[4]{};
    s_CSS_IntTbl tbl{};
};

TEST_F(Db2Chk, ConstraintsGroupedAndTheirColumnsResolved)
{
    vymdb2rt::Script("RU0R2530", 38, {},
                     {ChkRow("CK3", "A"), ChkRow("CK3", "B"), ChkRow("CK3", "C"), ChkRow("CK4", "D"),
                      ChkRow("GEN", "D", "T"), ChkRow("GEN", "A"), ChkRow("SQL0101", "B"),
                      ChkRow("SQ_1", "B"), ChkRow("XSQL", "B")});
    vymdb2rt::Script("RU0R2530", 39, {}, {{V{std::string("A > 0")}}});
    struct Want {
        const char* name;
        int column, colId, virt, sys;
    } want[] = {{"CK3", 0, 3, 0, 0},     {"CK4", 1, 4, 0, 0},  {"GEN", 1, 4, 1, 0},
                {"SQL0101", 1, 2, 0, 1}, {"SQ_1", 1, 2, 0, 0}, {"XSQL", 1, 2, 0, 0}};
    CSS_CheckRec r;
    ASSERT_EQ(Checks(&r), 0) << Edata().Token1;
    EXPECT_EQ(r.NumChk, 6);
    EXPECT_EQ(Statements(39), 6);   // one text statement per constraint
    const CSS_CheckSet* e = r.pChk;
    for (const Want& w : want) {
        SCOPED_TRACE(w.name);
        ASSERT_NE(e, nullptr);
        EXPECT_STREQ(e->Name, w.name);
        EXPECT_EQ(int{e->Column}, w.column);
        if (w.column) {
            EXPECT_EQ(e->ColId, w.colId);
        }
        EXPECT_EQ(int{e->VirtExp}, w.virt);
        EXPECT_EQ(int{e->SysName}, w.sys);
        EXPECT_EQ(int{e->Enabled}, 1);
        EXPECT_STREQ(e->pText, "A > 0");
        EXPECT_EQ(e->TextLen, 5);
        e = e->pNext;
    }
    EXPECT_EQ(e, nullptr);

    // The generated column's expression: the column points at the cached check's text.
    const CSS_CheckSet* gen = r.pChk->pNext->pNext;
    std::vector<char> block(CssChkBytes(gen->TextLen), 0);
    auto* x = reinterpret_cast<s_CSSInt_Chk*>(block.data());
    x->pTbl = &tbl;
    x->pName = "GEN";
    x->Column = x->VirtExp = 1;
    x->TextLen = gen->TextLen;
    std::memcpy(x->Text, gen->pText, static_cast<size_t>(gen->TextLen) + 1);
    EXPECT_EQ(Db2IntCHK(x, const_cast<CSS_CheckSet*>(gen), 0), 0);
    EXPECT_EQ(Db2Col(&aux[3])->pVCol, x->Text);
    EXPECT_EQ(Db2Col(&aux[3])->LenVCol, 5);
    x->VirtExp = 0;   // a column check: nothing hung
    Db2Col(&aux[3])->pVCol = nullptr;
    EXPECT_EQ(Db2IntCHK(x, const_cast<CSS_CheckSet*>(gen), 0), 0);
    EXPECT_EQ(Db2Col(&aux[3])->pVCol, nullptr);
}

// A check column row naming a column the table lacks (a damaged catalog
// row) fails the read naming the column and the check: never a check of the
// whole table, nor one of several columns counting it.
TEST_F(Db2Chk, ACheckOnAColumnTheTableLacksFails)
{
    const std::vector<vymprocs::Row> cases[] = {
        {ChkRow("CK4", "D"), ChkRow("CKX", "NOPE")},
        {ChkRow("CKX", "A"), ChkRow("CKX", "NOPE"), ChkRow("CKX", "B")},
        {ChkRow("CKX", "NOPE"), ChkRow("CKX", "B")},
    };
    for (const std::vector<vymprocs::Row>& rows : cases) {
        SCOPED_TRACE(rows.size());
        vymdb2rt::Reset();
        vymdb2rt::Script("RU0R2530", 38, {}, rows);
        vymdb2rt::Script("RU0R2530", 39, {}, {{V{std::string("A > 0")}}});
        CSS_CheckRec r;
        EXPECT_EQ(Checks(&r), -1);
        EXPECT_EQ(Edata().ExtCode, 7075);
        EXPECT_STREQ(Edata().Token1, "Col=NOPE CKX");
    }
}

// 6.10 has no generated columns: its check internalise hangs nothing on a
// column, whatever the cached check says; 7.10 does as 7.20.
TEST_F(Db2Chk, SixTenHangsNoExpressionOnAColumn)
{
    const char* text = "A + 1";
    std::vector<char> block(CssChkBytes(5), 0);
    auto* x = reinterpret_cast<s_CSSInt_Chk*>(block.data());
    x->pTbl = &tbl;
    x->pName = "GEN";
    x->Column = x->VirtExp = 1;
    x->TextLen = 5;
    std::memcpy(x->Text, text, 6);
    const struct {
        uint8_t ver;
        bool hung;
    } cases[] = {{DBMSDLLVER_DB2UDB_0720, true}, {DBMSDLLVER_DB2UDB_0710, true}, {DBMSDLLVER_DB2UDB_0610, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int{c.ver});
        const Db2BoundRelease bound(c.ver);
        Db2Col(&aux[1])->pVCol = nullptr;
        Db2Col(&aux[1])->LenVCol = 0;
        CSS_CheckSet set{};
        set.ColId = 2;
        EXPECT_EQ(Db2IntCHK(x, &set, 0), 0);
        EXPECT_EQ(Db2Col(&aux[1])->pVCol, c.hung ? x->Text : nullptr);
        EXPECT_EQ(Db2Col(&aux[1])->LenVCol, c.hung ? 5 : 0);
    }
}

// More checks than the 16-bit NumChk counts (a damaged catalog) fail the
// read naming the count, never a negative count.
TEST_F(Db2Chk, ChecksPastA16BitCountFail)
{
    std::vector<vymprocs::Row> rows;
    for (int i = 0; i < 32768; ++i)
        rows.push_back({V{"K" + std::to_string(i)}, V{std::string("A")}, V{std::string("R")}});
    vymdb2rt::Script("RU0R2530", 38, {}, rows);
    vymdb2rt::Script("RU0R2530", 39, {}, {{V{std::string("A > 0")}}});
    CSS_CheckRec r;
    EXPECT_EQ(Checks(&r), -1);
    EXPECT_EQ(Edata().ExtCode, DB2_NO_STORAGE);
    EXPECT_STREQ(Edata().Token1, "NumChk");
    EXPECT_EQ(r.NumChk, 32767);
}

// A constraint of more column rows than its 16-bit ColId counts (a damaged
// catalog) fails the read naming the field: the count never wraps back to
// 1, which made a constraint over many columns a single column's.
TEST_F(Db2Chk, ColumnRowsPastA16BitColIdFail)
{
    vymdb2rt::Script("RU0R2530", 38, {}, std::vector<vymprocs::Row>(32767, ChkRow("WIDE", "A")));
    vymdb2rt::Script("RU0R2530", 39, {}, {{V{std::string("A > 0")}}});
    CSS_CheckRec r;
    ASSERT_EQ(Checks(&r), 0) << Edata().Token1;
    ASSERT_NE(r.pChk, nullptr);
    EXPECT_EQ(r.pChk->ColId, 32767);
    EXPECT_EQ(int{r.pChk->Column}, 0);

    vymdb2rt::Reset();
    vymdb2rt::Script("RU0R2530", 38, {}, std::vector<vymprocs::Row>(65537, ChkRow("WIDE", "A")));
    vymdb2rt::Script("RU0R2530", 39, {}, {{V{std::string("A > 0")}}});
    EXPECT_EQ(Checks(&r), -1);
    EXPECT_EQ(Edata().ExtCode, DB2_NO_STORAGE);
    EXPECT_STREQ(Edata().Token1, "ColId");
    EXPECT_EQ(r.pChk, nullptr);   // the constraint is not handed over
}

TEST_F(Db2Chk, NoCheckAFullClobAndTheCountAfterAFault)
{
    CSS_CheckRec r;
    ASSERT_EQ(Checks(&r), 0) << Edata().Token1;   // the mirror has none
    EXPECT_EQ(r.NumChk, 0);
    EXPECT_EQ(r.pChk, nullptr);

    vymdb2rt::Script("RU0R2530", 38, {}, {ChkRow("BIG", "A")});
    vymdb2rt::Script("RU0R2530", 39, {}, {{V{std::string(65536, 'x')}}});
    ASSERT_EQ(Checks(&r), 0) << Edata().Token1;
    ASSERT_EQ(r.NumChk, 1);
    EXPECT_EQ(r.pChk->TextLen, 65536);
    EXPECT_EQ(r.pChk->pText[65536], '\0');

    vymdb2rt::Reset();
    vymdb2rt::Script("RU0R2530", 38, {}, {ChkRow("C1", "A"), ChkRow("C2", "B"), ChkRow("C3", "C")});
    vymdb2rt::Script("RU0R2530", 39, {}, {{V{std::string("A > 0")}}});
    vymdb2rt::InjectFault({"RU0R2530", 38, SQLRT_FETCH, 3, -911, "40001"});
    EXPECT_EQ(Checks(&r), DB2_DBMS_ERROR);
    EXPECT_EQ(r.NumChk, 2);   // the constraints begun before the fault
    rdb->RDBCommitConn(env->EnvGetTLS(), conn);
    vymdb2rt::Reset();
    vymdb2rt::Script("RU0R2530", 38, {}, {ChkRow("C1", "A")});
    vymdb2rt::Script("RU0R2530", 39, {"nobody", "none", "none"}, {{V{std::string("x")}}});   // no text
    EXPECT_EQ(Checks(&r), DB2_DBMS_ERROR);
    EXPECT_STREQ(Edata().Token1, "SQL Error=100");
}

}  // namespace

namespace {

// A mirror of a table with a column check, a named table check and a
// generated column: each check with the columns it uses, the unnamed one
// and the generated column's expression named by the system, the
// expression's own column first.
TEST_F(Db2Chk, MirrorWritesChecksWithTheirColumns)
{
    ASSERT_NO_FATAL_FAILURE(ConnectToMirrorOf("DB2CHK", "CREATE TABLE T (A INTEGER CHECK (A > 0), B INTEGER, C TEXT,"
                                                        " D INTEGER GENERATED ALWAYS AS (B + 1),"
                                                        " CONSTRAINT Pair CHECK (B < \"D\" AND [C] <> 'A'))"));
    CSS_CheckRec r;
    ASSERT_EQ(Checks(&r), 0) << Edata().Token1;
    ASSERT_EQ(r.NumChk, 3);
    const CSS_CheckSet* pair = r.pChk;   // in name order
    EXPECT_STREQ(pair->Name, "Pair");
    EXPECT_EQ(pair->ColId, 3);   // B, C and D: the 'A' in quotes is no column
    EXPECT_EQ(int{pair->Column}, 0);
    EXPECT_EQ(int{pair->SysName}, 0);
    EXPECT_NE(std::string(pair->pText).find("B < \"D\""), std::string::npos) << pair->pText;
    const CSS_CheckSet* a = pair->pNext;
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->Name, "SQL000000000000001");
    EXPECT_EQ(int{a->SysName}, 1);
    EXPECT_EQ(int{a->Column}, 1);
    EXPECT_EQ(a->ColId, 1);
    EXPECT_NE(std::string(a->pText).find("A > 0"), std::string::npos) << a->pText;
    const CSS_CheckSet* gen = a->pNext;
    ASSERT_NE(gen, nullptr);
    EXPECT_STREQ(gen->Name, "SQL000000000000002");
    EXPECT_EQ(int{gen->VirtExp}, 1);
    EXPECT_EQ(int{gen->Column}, 1);
    EXPECT_STREQ(gen->ColName, "D");
    EXPECT_EQ(gen->ColId, 4);
    EXPECT_STREQ(gen->pText, "(B + 1)");
}

}  // namespace
