// Checks, rules and defaults of the Sybase drivers on the three releases:
// texts laid out by their stored lengths (12.5.0 and 11.9.2: pieces placed
// by "lendat"/"Datlen", blanks where a piece falls short, one blank and the
// terminator at the end), the pieces that do not fit refused, negative
// lengths refused; 11.3's growing texts; system names by the table's
// prefix; the rule and default lists.
#include "sybfix.h"

namespace {

using vymprocs::Row;

class SybChkTest : public SybTest, protected MssTblRefs {
protected:
    void SetUp() override
    {
        SybTest::SetUp();
        AddSyb();
        conn = Conn();
        Place(Dba(), "orders_history");
    }
    // A CSSGETCHECK row: 11.3 has no stored length.
    Row ChkRow(int64_t id, int64_t col, int64_t datlen, const std::string& name) const
    {
        return Is11() ? Row{id, col, name} : Row{id, col, datlen, name};
    }
    // A text row: (characters, stored length); 11.3 the characters only.
    Row TextRow(int64_t seq, const std::string& text, int64_t stored, bool check) const
    {
        if (Is11())
            return Row{text};
        return check ? Row{seq, stored, text} : Row{stored, text};
    }
    int16_t Load(const std::vector<Row>& rows, CSS_CheckRec* q, std::vector<CSS_CheckSet*>* out)
    {
        VymTrcClear();
        VymTrcCapture(1);
        return ChkRequest(conn, "SYB", rows, this, q, out);
    }
    s_RDBConnCB* conn = nullptr;
};

TEST_P(SybChkTest, ChecksWithTheirTextsAndSystemNames)
{
    vymprocs::Reset();
    const std::string a(200, 'a'), b(50, 'b');
    // (200 of 255) then (50 of 50): 305 characters, blanks at 200 to 254.
    vymprocs::Script("SYB", Proc("CSSEXPCHECK"), {"101"},
                     {TextRow(1, a, 255, true), TextRow(2, b, 50, true)});
    vymprocs::Script("SYB", Proc("CSSEXPCHECK"), {"102"}, {});
    vymprocs::Script("SYB", Proc("CSSEXPCHECK"), {"103"}, {TextRow(1, "x > 0", 5, true)});
    CSS_CheckSet* e = nullptr;
    CSS_CheckRec q;
    std::vector<CSS_CheckSet*> got;
    ASSERT_EQ(Load({ChkRow(101, 2, 305, "orders_his_1234567890"), ChkRow(102, 0, 0, "orders_his_123456789"),
                    ChkRow(103, 0, 5, "orders_history_1234567890")},
                   &q, &got),
              0)
        << Edata().Token1;
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(q.NumChk, 3);
    EXPECT_GE(Count("commit"), 3);
    EXPECT_EQ(Traced("STDX", Fn("GChk"), Is11() ? "Get Checks Exit" : "Exit"), 1);
    e = got[0];
    EXPECT_EQ(e->DBMSIntId, 101);
    EXPECT_EQ(e->ColId, 2);
    EXPECT_EQ(e->Column, 1);
    EXPECT_EQ(e->Enabled, 1);
    EXPECT_EQ(e->NoRepl, 0);
    // Ten characters of the table, '_' and ten more: the server's name.
    EXPECT_EQ(got[0]->SysName, 1);
    EXPECT_EQ(got[1]->SysName, 0);
    EXPECT_EQ(got[2]->SysName, 0);
    EXPECT_EQ(got[1]->Column, 0);
    EXPECT_EQ(got[2]->Enabled, 1);
    ASSERT_NE(e->pText, nullptr);
    if (Is11()) {
        // The pieces one after the other, as they came.
        EXPECT_EQ(e->TextLen, 250);
        EXPECT_EQ(std::string(e->pText), a + b);
        EXPECT_EQ(got[1]->TextLen, 0);
        EXPECT_STREQ(got[1]->pText, "");
        return;
    }
    EXPECT_EQ(e->TextLen, 306);
    EXPECT_EQ(std::string(e->pText, 306), a + std::string(55, ' ') + b + " ");
    EXPECT_EQ(e->pText[306], '\0');
    // No rows and no stored length: one blank and the terminator.
    EXPECT_EQ(got[1]->TextLen, 1);
    EXPECT_EQ(std::string(got[1]->pText, 2), std::string(" \0", 2));
    EXPECT_EQ(got[2]->TextLen, 6);
    EXPECT_STREQ(got[2]->pText, "x > 0 ");
}

// Pieces that would leave the check's area, or that claim more than their
// own stored length, and stored lengths below 0, are refused.
TEST_P(SybChkTest, PiecesOutsideTheStoredLengthAreRefused)
{
    if (Is11())
        GTEST_SKIP() << "11.3 keeps no stored lengths";
    struct Case {
        int64_t datlen;
        std::vector<Row> text;
        const char* token;
    } cases[] = {
        {10, {TextRow(1, std::string(8, 'a'), 8, true), TextRow(2, "bcd", 3, true)}, "TextOverflow"},
        {10, {TextRow(1, std::string(20, 'a'), 5, true)}, "TextOverflow"},
        {10, {TextRow(1, "a", -1, true)}, "TextOverflow"},
        {-1, {}, "Datlen"},
        {(int64_t{16} << 20) + 1, {}, "Datlen"},   // a damaged row: its area is not taken
    };
    for (const Case& k : cases) {
        vymprocs::Reset();
        vymprocs::Script("SYB", Proc("CSSEXPCHECK"), {"101"}, k.text);
        CSS_CheckRec q;
        std::vector<CSS_CheckSet*> got;
        EXPECT_EQ(Load({ChkRow(101, 0, k.datlen, "c1")}, &q, &got), KQT_FAILED) << k.datlen;
        EXPECT_EQ(Edata().ExtCode, CSSERR_CTLBLKFAIL);
        EXPECT_STREQ(Edata().Token1, k.token);
        EXPECT_EQ(Count("open"), Count("close"));
    }
    vymprocs::Reset();
    CSS_CheckRec q;
    std::vector<CSS_CheckSet*> got;
    EXPECT_EQ(Load({}, &q, &got), CSSERR_CACHENOTFND);
    EXPECT_STREQ(Edata().Token1, "Cid=dbo,Tbl=orders_history");
    EXPECT_EQ(q.NumChk, 0);
}

INSTANTIATE_TEST_SUITE_P(Releases, SybChkTest, ::testing::ValuesIn(kSybReleases), MssParamName);

class SybRuleTest : public SybTest {
protected:
    void SetUp() override
    {
        SybTest::SetUp();
        AddSyb();
        conn = Conn();
        none.pCIDName = "";
        dbo.pCIDName = "dbo";
    }
    // The text's rows: pieces of 255 (an empty one after each with `empty`).
    std::vector<Row> Pieces(const std::string& text, bool empty) const
    {
        std::vector<Row> rows;
        for (size_t at = 0; at < text.size(); at += 255) {
            std::string piece = text.substr(at, 255);
            rows.push_back(Is11() ? Row{piece} : Row{static_cast<int64_t>(piece.size()), piece});
            if (empty)
                rows.push_back(Is11() ? Row{std::string()} : Row{int64_t{0}, std::string()});
        }
        return rows;
    }
    int16_t Get(bool rule, bool byName, int64_t datlen, const std::vector<Row>& text, s_CSS_RuleRec* q)
    {
        vymprocs::Reset();
        const std::string kind = rule ? "RULE" : "DFLT";
        Row get{int64_t{3}, datlen, std::string("r1"), std::string("dbo")};
        Row find{int64_t{77}, int64_t{3}, datlen, std::string("r1"), std::string("dbo")};
        if (Is11()) {
            get.erase(get.begin() + 1);
            find.erase(find.begin() + 2);
        }
        vymprocs::Script("SYB", Proc(("CSSGET" + kind).c_str()), {}, {get});
        vymprocs::Script("SYB", Proc(("CSSFIND" + kind).c_str()), {}, {find});
        vymprocs::Script("SYB", Proc(("CSSEXP" + kind).c_str()), {}, text);
        *q = s_CSS_RuleRec{};
        q->pDBA = Dba();
        q->pCid = byName ? &dbo : &none;
        q->DBMSIntId = byName ? 0 : 77;
        q->WStgLen = static_cast<int32_t>(sizeof q->Text);
        std::snprintf(q->Name, sizeof q->Name, "r1");
        Fresh();
        return rule ? Vec(conn)->pCssGetRulData(conn, q)
                    : Vec(conn)->pCssGetDftData(conn, reinterpret_cast<s_CSS_DfltRec*>(q));
    }
    void Release(s_CSS_RuleRec* q)
    {
        if (q->pText && q->pText != q->Text)
            mem->MemFree(q->pText, static_cast<uint32_t>(q->WStgLen), 0);
    }
    s_RDBConnCB* conn = nullptr;
    s_CSS_IntCID none{}, dbo{};
};

// 12.5.0 and 11.9.2: "Datlen" 4094 stays in the record's Text, 4095 takes
// an area of 4097 bytes; 11.3 grows as SQL Server does (4095 in the
// record, 4096 in 8192 bytes, 8192 in 16384).
TEST_P(SybRuleTest, TextsByTheirStoredLengthOrGrowing)
{
    struct Case {
        size_t len;
        int32_t wstg;
        bool byName;
    };
    const std::vector<Case> laid = {{4094, 4096, false}, {4095, 4097, true}, {40, 4096, true}};
    const std::vector<Case> grown = {{4095, 4096, false}, {4096, 8192, true}, {8192, 16384, false}};
    for (bool rule : {true, false}) {
        for (const Case& k : Is11() ? grown : laid) {
            std::string head = rule ? "create rule dbo.r1 as " : "create default dbo.r1 as ";
            std::string text = head + std::string(k.len - head.size(), 'x');
            s_CSS_RuleRec q;
            ASSERT_EQ(Get(rule, k.byName, static_cast<int64_t>(k.len), Pieces(text, !rule), &q), 0)
                << k.len << " " << Edata().Token1;
            EXPECT_EQ(q.DBMSIntId, 77);
            EXPECT_EQ(q.CidIntId, 3);
            EXPECT_STREQ(q.CidName, "dbo");
            EXPECT_STREQ(q.Name, "r1");
            // The stored length and one blank (11.3: the text's own length).
            const size_t textLen = Is11() ? k.len : k.len + 1;
            EXPECT_EQ(q.TextLen, static_cast<int32_t>(textLen)) << k.len;
            EXPECT_EQ(q.WStgLen, k.wstg) << k.len;
            EXPECT_EQ(q.pText == q.Text, k.wstg == 4096) << k.len;
            EXPECT_EQ(std::string(q.pText, head.size()), std::string(head.size(), ' ')) << k.len;
            EXPECT_EQ(std::string(q.pText + head.size(), k.len - head.size()), std::string(k.len - head.size(), 'x'));
            if (!Is11()) {
                EXPECT_EQ(q.pText[k.len], ' ');
            }
            EXPECT_EQ(q.pText[textLen], '\0');
            EXPECT_EQ(Count("open"), 2);
            EXPECT_EQ(Count("commit"), 1);
            Release(&q);
        }
    }
}

TEST_P(SybRuleTest, LengthsOutsideTheAreaAreRefusedAndTheAreaGivenBack)
{
    if (Is11())
        GTEST_SKIP() << "11.3 keeps no stored lengths";
    struct Case {
        int64_t datlen;
        std::vector<Row> text;
        const char* token;
    } cases[] = {
        {5000, {Row{int64_t{4000}, std::string(255, 'a')}, Row{int64_t{1001}, std::string(10, 'b')}}, "TextOverflow"},
        {100, {Row{int64_t{10}, std::string(11, 'a')}}, "TextOverflow"},
        {100, {Row{int64_t{-5}, std::string()}}, "TextOverflow"},
        {-1, {}, "Datlen"},
        {(int64_t{16} << 20) + 1, {}, "Datlen"},   // a damaged row: its area is not taken
    };
    for (bool rule : {true, false})
        for (const Case& k : cases) {
            s_CSS_RuleRec q;
            EXPECT_EQ(Get(rule, false, k.datlen, k.text, &q), KQT_FAILED) << k.datlen;
            EXPECT_EQ(Edata().ExtCode, CSSERR_CTLBLKFAIL);
            EXPECT_STREQ(Edata().Token1, k.token);
            // The work area is given back: the record's own Text again.
            EXPECT_TRUE(q.pText == nullptr || q.pText == q.Text);
            EXPECT_EQ(Count("open"), Count("close"));
        }
}

TEST_P(SybRuleTest, NotFoundAndTheLists)
{
    for (bool rule : {true, false}) {
        vymprocs::Reset();
        s_CSS_RuleRec q{};
        q.pDBA = Dba();
        q.pCid = &none;
        q.DBMSIntId = 5;
        Fresh();
        const std::string kind = rule ? "RULE" : "DFLT";
        vymprocs::Script("SYB", Proc(("CSSGET" + kind).c_str()), {}, {});
        int16_t rc = rule ? Vec(conn)->pCssGetRulData(conn, &q)
                          : Vec(conn)->pCssGetDftData(conn, reinterpret_cast<s_CSS_DfltRec*>(&q));
        EXPECT_EQ(rc, CSSERR_CACHENOTFND);
        EXPECT_STREQ(Edata().Token1, rule ? "System Rule" : "System Default");
        vymprocs::Script("SYB", Proc(("CSSGET" + kind + "LIST").c_str()), {},
                         {Row{std::string("dbo"), std::string("r1")}, Row{std::string("dbo"), std::string("r2")}});
        Fresh();
        int32_t n = 0;
        std::string names;
        if (rule) {
            CSS_LLCtlRec l{};
            l.pDBA = Dba();
            l.hListHeap = Heap();
            std::snprintf(l.CidName, sizeof l.CidName, "d%%");
            std::snprintf(l.RuleName, sizeof l.RuleName, "%%");
            ASSERT_EQ(Vec(conn)->pCssGetRuleList(conn, &l), 0) << Edata().Token1;
            n = l.NumRecs;
            for (auto* e = l.pRuleList; e; e = e->pNext)
                names += std::string(e->CreatorID) + "." + e->Name + " ";
        } else {
            CSS_ELCtlRec l{};
            l.pDBA = Dba();
            l.hListHeap = Heap();
            std::snprintf(l.CidName, sizeof l.CidName, "d%%");
            std::snprintf(l.DfltName, sizeof l.DfltName, "%%");
            ASSERT_EQ(Vec(conn)->pCssGetDfltList(conn, &l), 0) << Edata().Token1;
            n = l.NumRecs;
            for (auto* e = l.pDfltList; e; e = e->pNext)
                names += std::string(e->CreatorID) + "." + e->Name + " ";
        }
        EXPECT_EQ(n, 2);
        EXPECT_EQ(names, "dbo.r1 dbo.r2 ");
        // The list's statement is handed over with its leading blanks.
        EXPECT_EQ(LastText(), std::string(27, ' ') + "dbo." + Proc(("CSSGET" + kind + "LIST").c_str()));
    }
}

INSTANTIATE_TEST_SUITE_P(Releases, SybRuleTest, ::testing::ValuesIn(kSybReleases), MssParamName);

}  // namespace
