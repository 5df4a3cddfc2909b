// test_db2tri - the DB2 UDB driver's triggers over the mirror of the test
// schema and scripted rows: a table's triggers with their letters and text
// lengths, a table without triggers, one trigger's text (one of 65536
// bytes, one grown since its list was read, one that is gone).
#include "db2drv.h"
#include "vymtest.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using V = vymdb2rt::Value;

class Db2Tri : public Db2Tbl {
protected:
    void SetUp() override
    {
        Db2Tbl::SetUp();
        dba.pName = const_cast<char*>("DB2FX");
        tbl.pDBAlias = &dba;
        tbl.pCID = &cid;
        tbl.pTblName = "Orders";
    }
    int16_t Triggers(const char* table, s_CSS_TrigRec* r)
    {
        *r = s_CSS_TrigRec{};
        tbl.pTblName = table;
        r->pTbl = &tbl;
        r->hTrgHeap = heap;
        r->ReqType = 'B';
        return Db2GTri(conn, r);
    }
    // The text of trigger ABC.name, cached with `textLen`; the buffer is
    // given back here.
    int16_t Text(const char* name, int32_t textLen, std::string* text, int32_t* size, char reqType = 'T')
    {
        s_CSS_IntTri tri{};
        tri.pTbl = &tbl;
        tri.pOwner = "ABC";
        tri.pName = name;
        tri.TextLen = textLen;
        s_CSS_TrigRec r{};
        r.pTri = &tri;
        r.ReqType = reqType;
        const int16_t rc = Db2GTri(conn, &r);
        if (r.pText) {
            *text = r.pText;
            *size = r.TextLen;
            EXPECT_EQ(r.pText[r.TextLen - 1], '\0');
            mem->MemFree(r.pText, static_cast<uint32_t>(r.TextLen), 0);
        }
        return rc;
    }
    s_CSS_IntDBAlias dba{};
    s_CSS_IntTbl tbl{};
};

vymprocs::Row TriRow(const char* name, const char* time, const char* event, const char* gran, const char* valid)
{
    return {V{std::string("ABC     ")}, V{std::string(name)}, V{std::string(time)}, V{std::string(event)},
            V{std::string(gran)},        V{std::string(valid)}, V{int64_t{12}}};
}

TEST_F(Db2Tri, TheTriggersOfATableInTheirOrder)
{
    s_CSS_TrigRec r;
    ASSERT_EQ(Triggers("Orders", &r), 0) << Edata().Token1;
    ASSERT_EQ(r.NumRec, 2);
    const s_CSS_TrigSet* a = r.pTrgSet;
    ASSERT_NE(a, nullptr);
    const s_CSS_TrigSet* b = a->pNext;
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(a->Owner, "ABC");
    EXPECT_STREQ(a->Name, "OrdersNew");
    EXPECT_EQ(a->Timing, 'A');
    EXPECT_EQ(a->Ins, 'Y');
    EXPECT_EQ(a->Upd, 'N');
    EXPECT_EQ(a->Del, 'N');
    EXPECT_EQ(a->Mode, 'R');
    EXPECT_EQ(int{a->Enabled}, 1);
    const std::string text = "CREATE TRIGGER OrdersNew AFTER INSERT ON Orders BEGIN UPDATE Orders SET Note = 'new' "
                             "WHERE Id = new.Id; END";
    EXPECT_EQ(a->TextLen, static_cast<int32_t>(text.size()) + 1);
    EXPECT_STREQ(b->Name, "OrdersUpd");
    EXPECT_EQ(b->Timing, 'B');
    EXPECT_EQ(b->Upd, 'Y');
    EXPECT_EQ(Statements(65), 5);   // OPEN, two rows, the end, CLOSE

    std::string got;
    int32_t size = 0;
    ASSERT_EQ(Text("OrdersNew", a->TextLen, &got, &size), 0) << Edata().Token1;
    EXPECT_EQ(got, text);
    EXPECT_EQ(size, a->TextLen);
}

TEST_F(Db2Tri, LettersAsFetched)
{
    // Event none of I, U, D: all three 'N'; only 'Y' enables.
    vymdb2rt::Script("RU0R2530", 65, {},
                     {TriRow("T1", "B", "X", "S", "N"), TriRow("T2", "A", "D", "R", "X"),
                      TriRow("T3", "I", "U", "S", "Y")});
    const Db2TriggerFlags want[] = {
        {'B', 'N', 'N', 'N', 'S', 0}, {'A', 'N', 'N', 'Y', 'R', 0}, {'I', 'N', 'Y', 'N', 'S', 1}};
    s_CSS_TrigRec r;
    ASSERT_EQ(Triggers("Orders", &r), 0);
    ASSERT_EQ(r.NumRec, 3);
    const s_CSS_TrigSet* e = r.pTrgSet;
    for (const Db2TriggerFlags& w : want) {
        ASSERT_NE(e, nullptr);
        SCOPED_TRACE(e->Name);
        ExpectTriggerFlags(e, w);
        EXPECT_EQ(e->TextLen, 13);
        e = e->pNext;
    }
}

// NumRec counts in 16 bits: 32767 triggers are read, a 32768th fails the
// read, never a negative count.
TEST_F(Db2Tri, TriggersPastA16BitCountFail)
{
    s_CSS_TrigRec r;
    vymdb2rt::Script("RU0R2530", 65, {}, std::vector<vymprocs::Row>(32767, TriRow("T", "A", "I", "R", "Y")));
    ASSERT_EQ(Triggers("Orders", &r), 0) << Edata().Token1;
    EXPECT_EQ(r.NumRec, 32767);
    for (int rows : {32768, 65536}) {
        SCOPED_TRACE(rows);
        vymdb2rt::Reset();
        vymdb2rt::Script("RU0R2530", 65, {}, std::vector<vymprocs::Row>(rows, TriRow("T", "A", "I", "R", "Y")));
        EXPECT_EQ(Triggers("Orders", &r), -1);
        EXPECT_EQ(Edata().ExtCode, DB2_NO_STORAGE);
        EXPECT_STREQ(Edata().Token1, "NumRec");
        EXPECT_EQ(r.NumRec, 0);
    }
}

TEST_F(Db2Tri, ATableWithoutTriggersIs7071)
{
    s_CSS_TrigRec r;
    EXPECT_EQ(Triggers("BigOrders", &r), DB2_NOT_FOUND);
    EXPECT_STREQ(Edata().Token1, "Cid=ABC,Tbl=BigOrders");
    EXPECT_EQ(r.pTrgSet, nullptr);
    EXPECT_EQ(r.NumRec, 0);
}

TEST_F(Db2Tri, TextsWholeWhateverTheCachedLength)
{
    const std::string big(65536, 'x');
    RunSql("UPDATE udb_triggers SET text = '" + big + "' WHERE trigname = 'LinesGone'");
    std::string got;
    int32_t size = 0;
    // The most the host variable holds: one byte more for the terminator.
    ASSERT_EQ(Text("LinesGone", 65537, &got, &size), 0) << Edata().Token1;
    EXPECT_EQ(got, big);
    EXPECT_EQ(size, 65537);
    // Grown since the list was read: the buffer takes the whole text.
    ASSERT_EQ(Text("LinesGone", 10, &got, &size), 0);
    EXPECT_EQ(got, big);
    EXPECT_EQ(size, 65537);
    // Any request type but 'B' asks for a text; a shorter text keeps the
    // cached size, zero-filled behind it.
    ASSERT_EQ(Text("LinesGone2", 400, &got, &size, 'X'), 0);
    EXPECT_EQ(got, "CREATE TRIGGER LinesGone2 AFTER DELETE ON Lines BEGIN SELECT 1; END");
    EXPECT_EQ(size, 400);
    // A cached length no text can reach (a damaged catalog): storage for
    // what the host variable can bring, not the 2 GB claimed.
    ASSERT_EQ(Text("LinesGone2", 2000000000, &got, &size), 0);
    EXPECT_EQ(got, "CREATE TRIGGER LinesGone2 AFTER DELETE ON Lines BEGIN SELECT 1; END");
    EXPECT_EQ(size, 65537);
    // Gone from the catalog: the DB2 error report.
    EXPECT_EQ(Text("NoSuch", 10, &got, &size), DB2_DBMS_ERROR);
}

}  // namespace
