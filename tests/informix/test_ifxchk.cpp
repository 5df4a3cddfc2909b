// Check constraints of the Informix drivers: constraints of one, two and no
// columns, the generated name, the state, texts joined from their pieces
// (on the stack, then grown on the heap past 8191 and 16383 characters), a
// commit before each text, damaged pieces refused and faults passed on, on
// both releases.
#include "ifxfix.h"

#include <optional>

namespace {

using IfxChkTest = IfxTest;
using vymprocs::At;
using vymprocs::Row;

Row ChkRow(const IfxRelease& r, int32_t id, int col, const char* state, const std::string& name)
{
    return Row{int64_t{id}, int64_t{col}, std::string(state), Pad("informix", r.Owner), Pad(name, r.Name_)};
}
// A text piece: the characters and the count the procedure claims.
Row Piece(int seq, const std::string& text, std::optional<int> trueLen = {})
{
    return Row{int64_t{seq}, int64_t{trueLen.value_or(static_cast<int>(text.size()))}, text};
}
// The pieces of a text of `n` characters (32 each, the last shorter).
std::vector<Row> Pieces(size_t n, char ch = 'x')
{
    std::vector<Row> rows;
    for (size_t at = 0; at < n; at += 32)
        rows.push_back(Piece(static_cast<int>(rows.size()) + 1, std::string(std::min<size_t>(32, n - at), ch)));
    return rows;
}

class ChkTest : public IfxChkTest {
protected:
    void SetUp() override
    {
        IfxChkTest::SetUp();
        AddIfx();
        conn_ = Conn();
    }
    int16_t Get(int32_t tid = 105)
    {
        q = CSS_CheckRec{};
        q.pTbl = FakeTbl(tid);
        q.hChkHeap = Heap();
        return Vec(conn_)->pCssGetChkData(conn_, &q);
    }
    std::vector<const CSS_CheckSet*> Sets() const
    {
        std::vector<const CSS_CheckSet*> v;
        for (const CSS_CheckSet* e = q.pChk; e; e = e->pNext)
            v.push_back(e);
        return v;
    }
    s_RDBConnCB* conn_ = nullptr;
    CSS_CheckRec q{};
};

TEST_P(ChkTest, ConstraintsColumnsNamesAndStates)
{
    vymprocs::Script("IFX", Proc("CSSGCHK"), {},
                     {ChkRow(Rel(), 7, 3, "E", "c105_7"), ChkRow(Rel(), 8, 1, "D", "ck_pair"),
                      ChkRow(Rel(), 8, 2, "D", "ck_pair"), ChkRow(Rel(), 9, 0, "E", "C105_9"),
                      ChkRow(Rel(), 10, 4, "E", "c104_10")});
    vymprocs::Script("IFX", Proc("CSSECHK"), {"7"},
                     {Piece(1, std::string(32, 'a')), Piece(2, std::string(32, 'b')), Piece(3, "0123456789")});
    ASSERT_EQ(Get(), 0) << Edata().Token1;
    std::vector<const CSS_CheckSet*> v = Sets();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(q.NumChk, 4);
    struct Want {
        int32_t id;
        int col;
        bool column, enabled, sysName;
        char state;
        const char* name;
    } want[] = {
        {7, 3, true, true, true, 'E', "c105_7"},
        {8, 0, false, false, false, 'D', "ck_pair"},
        {9, 0, false, true, false, 'E', "C105_9"},
        {10, 4, true, true, false, 'E', "c104_10"},
    };
    for (size_t i = 0; i < v.size(); ++i) {
        EXPECT_EQ(v[i]->DBMSIntId, want[i].id) << i;
        EXPECT_EQ(v[i]->ColId, want[i].col) << i;
        EXPECT_EQ(v[i]->Column, want[i].column) << i;
        EXPECT_EQ(v[i]->Enabled, want[i].enabled) << i;
        EXPECT_EQ(v[i]->SysName, want[i].sysName) << i;
        EXPECT_EQ(v[i]->ObjState, want[i].state) << i;
        EXPECT_STREQ(v[i]->Name, want[i].name) << i;
        EXPECT_STREQ(v[i]->Owner, "informix") << i;
    }
    // 32 + 32 + 10 characters and a blank after the short piece.
    EXPECT_EQ(v[0]->TextLen, 75);
    EXPECT_EQ(std::string(v[0]->pText), std::string(32, 'a') + std::string(32, 'b') + "0123456789 ");
    // No text rows: an empty text in a one-byte area.
    EXPECT_EQ(v[1]->TextLen, 0);
    ASSERT_NE(v[1]->pText, nullptr);
    EXPECT_STREQ(v[1]->pText, "");
    // One commit before each constraint's text.
    EXPECT_EQ(Count("commit"), 4);
    EXPECT_EQ(Opens(Proc("CSSECHK")), 4);
}

// Texts around the stack buffer's 8191 characters and the first heap
// area's 16383: whole, terminated and of their exact length.
TEST_P(ChkTest, LongTextsGrowOnTheHeap)
{
    for (size_t n : {8190u, 8191u, 8192u, 16383u, 16384u, 20000u}) {
        vymprocs::Reset();
        vymprocs::Script("IFX", Proc("CSSGCHK"), {}, {ChkRow(Rel(), 7, 0, "E", "ck")});
        vymprocs::Script("IFX", Proc("CSSECHK"), {}, Pieces(n));
        ASSERT_EQ(Get(), 0) << n << " " << Edata().Token1;
        const CSS_CheckSet* e = q.pChk;
        // A last piece shorter than 32 is followed by a blank.
        size_t want = n + (n % 32 ? 1 : 0);
        ASSERT_EQ(static_cast<size_t>(e->TextLen), want) << n;
        EXPECT_EQ(std::strlen(e->pText), want) << n;
        EXPECT_EQ(std::string(e->pText, n), std::string(n, 'x')) << n;
    }
}

// A piece claiming more characters than it returned (or fewer than none)
// is refused: never read past the record.
TEST_P(ChkTest, DamagedPiecesAreRefused)
{
    struct Case {
        const char* what;
        Row piece;
        const char* token;
    } cases[] = {
        {"more than returned", Piece(1, "abc", 4), "TrueLen=4 ck"},
        {"more than a piece", Piece(1, std::string(32, 'a'), 33), "TrueLen=33 ck"},
        {"negative", Piece(1, "abc", -2), "TrueLen=-2 ck"},
    };
    for (const Case& k : cases) {
        vymprocs::Reset();
        vymprocs::Script("IFX", Proc("CSSGCHK"), {}, {ChkRow(Rel(), 7, 0, "E", "ck")});
        vymprocs::Script("IFX", Proc("CSSECHK"), {}, {k.piece});
        Fresh();
        EXPECT_EQ(Get(), KQT_FAILED) << k.what;
        EXPECT_EQ(Edata().ExtCode, CSSERR_CTLBLKFAIL) << k.what;
        EXPECT_STREQ(Edata().Token1, k.token) << k.what;
    }
}

TEST_P(ChkTest, NoneFaultsAndAllocation)
{
    VymTrcCapture(1);
    VymTrcClear();
    vymprocs::Script("IFX", Proc("CSSGCHK"), {}, {});
    EXPECT_EQ(Get(), CSSERR_CACHENOTFND);
    EXPECT_STREQ(Edata().Token1, "informix.customer");
    EXPECT_EQ(Traced("EXCP", Fn("GChk")), 0);
    // Faults at the open or first fetch of the constraints are passed on.
    for (At at : {At::Open, At::Fetch}) {
        vymprocs::Reset();
        vymprocs::InjectFault({Proc("CSSGCHK"), 1, at, 1, 7500});
        Fresh();
        EXPECT_EQ(Get(), 7500);
        EXPECT_EQ(q.NumChk, 0);
    }
    // A fault in the middle of the second text: both entries stay, the
    // first with its text.
    vymprocs::Reset();
    vymprocs::Script("IFX", Proc("CSSGCHK"), {}, {ChkRow(Rel(), 7, 0, "E", "a"), ChkRow(Rel(), 8, 0, "E", "b")});
    vymprocs::Script("IFX", Proc("CSSECHK"), {}, Pieces(100));
    vymprocs::InjectFault({Proc("CSSECHK"), 2, At::Fetch, 3, 7500});
    Fresh();
    EXPECT_EQ(Get(), 7500);
    EXPECT_EQ(q.NumChk, 2);
    ASSERT_EQ(Sets().size(), 2u);
    EXPECT_EQ(q.pChk->TextLen, 101);
    EXPECT_EQ(q.pChk->pNext->pText, nullptr);
    EXPECT_EQ(Count("close"), 3);
    // The entry, then the text area, cannot be had.
    for (const char* what : {"MemHeapAllocEntry", "MemHeapAllocEntryLong"}) {
        vymprocs::Reset();
        vymprocs::Script("IFX", Proc("CSSGCHK"), {}, {ChkRow(Rel(), 7, 0, "E", "a")});
        vymprocs::Script("IFX", Proc("CSSECHK"), {}, Pieces(10));
        Fresh();
        VymFaultSet(what, 1);
        EXPECT_EQ(Get(), KQT_FAILED) << what;
        VymFaultClearAll();
        EXPECT_EQ(Edata().ExtCode, CSSERR_CTLBLKFAIL) << what;
        EXPECT_STREQ(Edata().Token1, "ChkEle informix.customer") << what;
    }
}

TEST_P(IfxChkTest, DataDefinitionCheck)
{
    AddIfx();
    s_RDBConnCB* conn = Conn();
    s_CSSInt_Chk chk{};
    chk.pCidName = "informix";
    chk.pName = "ck";
    chk.ObjState = 'D';
    s_CSSDDL_Check d{};
    ASSERT_EQ(Vec(conn)->pCssDdlCHKProc(&chk, &d, 0), 0);
    EXPECT_STREQ(IfxDdlChk(d.DbmsData)->pOwner, "informix");
    EXPECT_EQ(IfxDdlChk(d.DbmsData)->ObjState, 'D');
}

INSTANTIATE_TEST_SUITE_P(Releases, ChkTest, ::testing::ValuesIn(kIfxReleases), IfxParamName);
INSTANTIATE_TEST_SUITE_P(Releases, IfxChkTest, ::testing::ValuesIn(kIfxReleases), IfxParamName);

}  // namespace
