// Triggers and procedures of the Informix drivers: a table's triggers
// (events, states, their text areas' sizes), one trigger's text joined from
// its pieces (blanks after short pieces and before the action part, the
// area grown past the cached size, faults giving it back), procedures and
// their texts, the procedure list and the trigger's data definition part,
// on both releases.
#include "ifxfix.h"

namespace {

using IfxTriTest = IfxTest;
using vymprocs::At;
using vymprocs::Row;

// Calls the Informix driver through its connection's function vector and checks what comes back
// when the catalog procedures behind it return scripted rows, no rows or an injected fault. TriRow
// and TxtRow build those rows, and TriTest fills the request blocks. A request of type 'B' fetches
// descriptions, among them an id and a text area size, and one of type 'T' uses both to fetch the
// text itself. The text comes back in an area the test must free with the size the driver
// reported. The last data test runs the same two steps over a mirror catalog instead of scripted
// rows.
Row TriRow(const IfxRelease& r, int32_t id, int32_t len, const char* event, const std::string& name,
           const char* status = "E")
{
    // Owner and name are padded to the widths of the release under test, so the plain "ann" and
    // "t_ins" expected later also show that the driver trims them.
    return Row{int64_t{id}, int64_t{len}, std::string(event), Pad("ann", r.Owner), Pad(name, r.Name_),
               std::string(status)};
}
// Builds one piece of a text: its part, "D" or "A", its number within that part, its true length
// and its characters. A negative trueLen takes the length from the text; passing a larger one
// imitates a piece whose trailing blanks were lost on the way.
Row TxtRow(const char* part, int seq, const std::string& text, int trueLen = -1)
{
    return Row{std::string(part), int64_t{seq}, int64_t{trueLen < 0 ? static_cast<int>(text.size()) : trueLen}, text};
}

class TriTest : public IfxTriTest {
protected:
    void SetUp() override
    {
        IfxTriTest::SetUp();
        AddIfx();
        conn_ = Conn();
    }
    // Asks for all triggers of a table. The block is cleared on each call, so nothing from an
    // earlier request can satisfy a later check, and the elements go to a heap from the fixture.
    int16_t Triggers(s_CSS_TrigRec* q, int32_t tid = 100)
    {
        *q = s_CSS_TrigRec{};
        q->pTbl = FakeTbl(tid);
        q->hTrgHeap = Heap();
        q->ReqType = 'B';
        return Vec(conn_)->pCssGetTrgData(conn_, q);
    }
    // Asks for the text of one trigger, with textLen playing the area size cached by an earlier
    // 'B' request. The request only points to the trigger, so that lives in the member tri_ and
    // outlasts this call.
    int16_t Text(s_CSS_TrigRec* q, int32_t textLen)
    {
        tri_ = s_CSS_IntTri{};
        tri_.pTbl = FakeTbl(100);
        tri_.pOwner = "ann";
        tri_.pName = "trg";
        tri_.DBMSIntId = 6001;
        tri_.TextLen = textLen;
        *q = s_CSS_TrigRec{};
        q->pTri = &tri_;
        q->ReqType = 'T';
        // A pointer that is neither null nor usable: a test that later finds null knows the driver
        // cleared it, not that it was null from the start.
        q->pText = reinterpret_cast<char*>(0x1);
        return Vec(conn_)->pCssGetTrgData(conn_, q);
    }
    void Free(s_CSS_TrigRec* q)
    {
        // The size comes from the request and not from tri_, because the driver may have grown the
        // area and stored the new size there.
        if (q->pText && q->pText != reinterpret_cast<char*>(0x1))
            mem->MemFree(q->pText, static_cast<uint32_t>(q->TextLen), 0);
        q->pText = nullptr;
    }
    s_RDBConnCB* conn_ = nullptr;
    s_CSS_IntTri tri_{};
};

TEST_P(TriTest, TriggersOfATable)
{
    // The argument "100" is the table id Triggers uses by default. The lengths 300, 256, 0 and 10
    // probe the rounding of the area size on both sides of a 256 byte piece.
    vymprocs::Script("IFX", Proc("CSSGTRI"), {"100"},
                     {TriRow(Rel(), 6001, 300, "I", "t_ins"), TriRow(Rel(), 6002, 256, "U", "t_upd", "D"),
                      TriRow(Rel(), 6003, 0, "D", "t_del"), TriRow(Rel(), 6004, 10, "S", "t_sel")});
    s_CSS_TrigRec q{};
    ASSERT_EQ(Triggers(&q), 0) << Edata().Token1;
    EXPECT_EQ(q.NumRec, 4);
    struct Want {
        int32_t id, area;
        const char* yes;
        bool enabled;
        char state;
        const char* name;
    } want[] = {
        {6001, 514, "YNN", true, 'E', "t_ins"}, {6002, 258, "NYN", false, 'D', "t_upd"},
        {6003, 2, "NNY", true, 'E', "t_del"}, {6004, 258, "NNN", true, 'E', "t_sel"},
    };
    int i = 0;
    for (s_CSS_TrigSet* e = q.pTrgSet; e; e = e->pNext, ++i) {
        // Stops a list that is longer than expected, or linked to itself, before want is read past
        // its end.
        ASSERT_LT(i, 4);
        EXPECT_EQ(e->DBMSIntId, want[i].id) << i;
        EXPECT_EQ(e->TextLen, want[i].area) << i;
        EXPECT_EQ((std::string{e->Ins, e->Upd, e->Del}), want[i].yes) << i;
        EXPECT_EQ(e->Enabled, want[i].enabled) << i;
        EXPECT_EQ(e->ObjState, want[i].state) << i;
        EXPECT_EQ(e->Timing, 'X');
        EXPECT_EQ(e->Mode, 'S');
        EXPECT_STREQ(e->Owner, "ann");
        EXPECT_STREQ(e->Name, want[i].name);
    }
    // None: 7071 with alias, creator and table; a fault at the first fetch
    // is passed on, never taken for none.
    vymprocs::Reset();
    vymprocs::Script("IFX", Proc("CSSGTRI"), {}, {});
    EXPECT_EQ(Triggers(&q), CSSERR_CACHENOTFND);
    EXPECT_STREQ(Edata().Token1, "IFX.informix,customer");
    vymprocs::Reset();
    vymprocs::InjectFault({Proc("CSSGTRI"), 1, At::Fetch, 1, 7500});
    Fresh();
    EXPECT_EQ(Triggers(&q), 7500);
    // The cursor has to be closed on the error path too, and just once.
    EXPECT_EQ(Count("close"), 1);
    // A reported length that leaves no area size is refused.
    vymprocs::Reset();
    // Rounding 2147483647 up to a multiple of 256 gives 2147483648, which no longer fits the 32
    // bit size.
    vymprocs::Script("IFX", Proc("CSSGTRI"), {}, {TriRow(Rel(), 6001, INT32_MAX, "I", "t_ins")});
    Fresh();
    EXPECT_EQ(Triggers(&q), KQT_FAILED);
    EXPECT_EQ(Edata().ExtCode, CSSERR_CTLBLKFAIL);
}

TEST_P(TriTest, TextJoinedFromItsPieces)
{
    std::string full(256, 'h');
    // The piece number starts again at 0 for the action part, so the part letter and not the
    // number marks the change.
    vymprocs::Script("IFX", Proc("CSSTTRI"), {"6001"},
                     {TxtRow("D", 0, full), TxtRow("D", 1, "header"), TxtRow("A", 0, "begin"),
                      TxtRow("A", 1, "end", 5)});
    s_CSS_TrigRec q{};
    ASSERT_EQ(Text(&q, 514), 0) << Edata().Token1;
    // 256 joined directly, a blank after a short piece, one before the
    // action part; TrueLen past what a piece returned counts blanks.
    EXPECT_EQ(std::string(q.pText), full + "header " + " begin " + "end   ");
    EXPECT_EQ(q.TextLen, 514);
    Free(&q);
    // A text longer than the cached size: the area grows, its size handed back.
    vymprocs::Reset();
    std::vector<Row> rows;
    for (int k = 0; k < 5; ++k)
        rows.push_back(TxtRow("A", k, std::string(256, static_cast<char>('a' + k))));
    vymprocs::Script("IFX", Proc("CSSTTRI"), {}, rows);
    ASSERT_EQ(Text(&q, 258), 0) << Edata().Token1;
    // Five full pieces make 1280 characters, and the blank before the action part, written even
    // with no header ahead of it, makes 1281. With the terminator that is 1282, which is exactly 5
    // * 256 + 2.
    ASSERT_EQ(std::strlen(q.pText), 1281u);
    EXPECT_EQ(q.pText[0], ' ');
    EXPECT_GE(q.TextLen, 1282);
    EXPECT_EQ((q.TextLen - 2) % 256, 0);
    Free(&q);
    // No piece: 7071 naming the trigger, nothing left to the caller.
    vymprocs::Reset();
    vymprocs::Script("IFX", Proc("CSSTTRI"), {}, {});
    EXPECT_EQ(Text(&q, 258), CSSERR_CACHENOTFND);
    EXPECT_STREQ(Edata().Token1, "IFX.ann,trg");
    EXPECT_EQ(q.pText, nullptr);
}

// A fault in the middle of a text gives the area back and leaves no pointer.
TEST_P(TriTest, FaultMidTextFreesTheArea)
{
    vymprocs::Script("IFX", Proc("CSSTTRI"), {}, {TxtRow("A", 0, "one"), TxtRow("A", 1, "two")});
    // The fault hits the second fetch, when the first piece has already been taken and there is an
    // area to give back.
    vymprocs::InjectFault({Proc("CSSTTRI"), 1, At::Fetch, 2, 7500});
    Fresh();
    s_CSS_TrigRec q{};
    EXPECT_EQ(Text(&q, 258), 7500);
    EXPECT_EQ(q.pText, nullptr);
    EXPECT_EQ(Count("close"), 1);
    // The area cannot be had: -1 with 7060 naming the trigger.
    vymprocs::Reset();
    vymprocs::Script("IFX", Proc("CSSTTRI"), {}, {TxtRow("A", 0, "one")});
    VymFaultSet("MemAlloc", 1);
    Fresh();
    EXPECT_EQ(Text(&q, 258), KQT_FAILED);
    EXPECT_STREQ(Edata().Token1, "TrgText ann.trg");
    EXPECT_EQ(q.pText, nullptr);
}

TEST_P(TriTest, ProceduresAndTheirTexts)
{
    vymprocs::Script("IFX", Proc("CSSGPRC"), {"ann", "prc"},
                     {Row{int64_t{7001}, int64_t{300}, Pad("ann", Rel().Owner), Pad("prc", Rel().Name_)}});
    // The id 7001 and the area size for this text come from the 'B' request below, so the same
    // block must go through 'B' before 'T'.
    vymprocs::Script("IFX", Proc("CSSTPRC"), {"7001"},
                     {Row{int64_t{0}, int64_t{256}, std::string(256, 'p')}, Row{int64_t{1}, int64_t{4}, std::string("done")}});
    s_CSS_ProcRec q{};
    q.pDBA = Dba();
    q.ReqType = 'B';
    q.SubType = 'P';
    std::snprintf(q.Owner, sizeof q.Owner, "ann");
    std::snprintf(q.Name, sizeof q.Name, "prc");
    VymTrcCapture(1);
    ASSERT_EQ(Vec(conn_)->pCssGetPrcData(conn_, &q), 0) << Edata().Token1;
    EXPECT_EQ(q.DBMSIntId, 7001);
    EXPECT_EQ(q.TextPLen, 514);
    EXPECT_EQ(Traced("STDX", Fn("GPrc"), "Exit"), 1);
    q.ReqType = 'T';
    ASSERT_EQ(Vec(conn_)->pCssGetPrcData(conn_, &q), 0) << Edata().Token1;
    // The full first piece is joined without a blank, while the short "done" gets one even though
    // it is last.
    EXPECT_EQ(std::string(q.pTextP), std::string(256, 'p') + "done ");
    mem->MemFree(q.pTextP, static_cast<uint32_t>(q.TextPLen), 0);
    // A function is not an Informix procedure here: 7005 without a call.
    vymprocs::Reset();
    q.SubType = 'F';
    q.ReqType = 'B';
    EXPECT_EQ(Vec(conn_)->pCssGetPrcData(conn_, &q), CSSERR_INFO_UNAVAIL);
    EXPECT_EQ(Count("open"), 0);
    // A fault in the text: the area given back, no pointer.
    vymprocs::Reset();
    vymprocs::Script("IFX", Proc("CSSTPRC"), {}, {Row{int64_t{0}, int64_t{3}, std::string("abc")}});
    // With a single row scripted, the second fetch is the one that would have reported the end of
    // the text.
    vymprocs::InjectFault({Proc("CSSTPRC"), 1, At::Fetch, 2, 7500});
    q.SubType = 'P';
    q.ReqType = 'T';
    Fresh();
    EXPECT_EQ(Vec(conn_)->pCssGetPrcData(conn_, &q), 7500);
    EXPECT_EQ(q.pTextP, nullptr);
    // None: 7071 with owner and name.
    vymprocs::Reset();
    q.ReqType = 'B';
    std::snprintf(q.Name, sizeof q.Name, "none");
    EXPECT_EQ(Vec(conn_)->pCssGetPrcData(conn_, &q), CSSERR_CACHENOTFND);
    EXPECT_STREQ(Edata().Token1, "ann.none");
}

TEST_P(TriTest, ProcedureList)
{
    // Clears and fills a list request for one subtype, then runs it. The doubled percent signs are
    // format escapes: both patterns are a single "%", which is why the message below reads "%.%".
    auto list = [&](int16_t sub, s_CSS_FLCtlRec* l) {
        *l = s_CSS_FLCtlRec{};
        l->pDBA = Dba();
        l->hListHeap = Heap();
        l->SubType = sub;
        l->SelMode = 3;
        std::snprintf(l->CidName, sizeof l->CidName, "%%");
        std::snprintf(l->PrcName, sizeof l->PrcName, "%%");
        return Vec(conn_)->pCssGetPrcList(conn_, l);
    };
    s_CSS_FLCtlRec l{};
    VymTrcCapture(1);
    // Subtype 2 finds nothing without opening a cursor, whereas subtypes 1 and 3 go on to the list
    // procedure.
    EXPECT_EQ(list(2, &l), CSSERR_OBJ_NOT_FOUND);
    EXPECT_EQ(Count("open"), 0);
    EXPECT_EQ(list(1, &l), CSSERR_OBJ_NOT_FOUND);
    EXPECT_STREQ(Edata().Token1, "%.%");
    // An empty list is an ordinary answer, so it must leave no exception entry in the trace.
    EXPECT_EQ(Traced("EXCP", Fn("FLst")), 0);
    vymprocs::Script("IFX", Proc("CSSLPRC"), {},
                     {Row{Pad("ann", Rel().Owner), Pad("p1", Rel().Name_)}, Row{Pad("bob", Rel().Owner), Pad("p2", Rel().Name_)}});
    ASSERT_EQ(list(3, &l), 0) << Edata().Token1;
    ASSERT_EQ(l.NumRecs, 2);
    EXPECT_STREQ(l.pPrcList->CreatorID, "ann");
    EXPECT_STREQ(l.pPrcList->pNext->ProcName, "p2");
    EXPECT_EQ(l.pPrcList->SubType, 'P');
}

// Over the mirror: a trigger's text from the source, a procedure the test adds.
TEST_P(IfxTriTest, OverTheMirror)
{
    // This test uses the plain fixture because TriTest's SetUp already calls AddIfx without
    // arguments, and here the alias needs its own catalog and rows.
    AddIfx("vymcat", "IFX",
           "INSERT INTO cat_trigger VALUES (1, 2, 'trg_ins', 'CREATE TRIGGER trg_ins AFTER INSERT ON customer"
           " BEGIN SELECT 1; END', 'I', 0);"
           "INSERT INTO cat_routine VALUES (1, 1, 'prc', 'P', 'CREATE PROCEDURE prc() END PROCEDURE');");
    s_RDBConnCB* conn = Conn();
    s_CSS_TrigRec q{};
    q.pTbl = FakeTbl(101);
    q.hTrgHeap = Heap();
    q.ReqType = 'B';
    ASSERT_EQ(Vec(conn)->pCssGetTrgData(conn, &q), 0) << Edata().Token1;
    ASSERT_EQ(q.NumRec, 1);
    s_CSS_IntTri tri{};
    tri.pTbl = q.pTbl;
    tri.pOwner = "informix";
    tri.pName = "trg_ins";
    // Id and area size are carried over from the 'B' answer, as a real caller would do.
    tri.DBMSIntId = q.pTrgSet->DBMSIntId;
    tri.TextLen = q.pTrgSet->TextLen;
    s_CSS_TrigRec t{};
    t.pTri = &tri;
    t.ReqType = 'T';
    ASSERT_EQ(Vec(conn)->pCssGetTrgData(conn, &t), 0) << Edata().Token1;
    // The source has one blank before BEGIN and the joined text has two, plus one at the end, by
    // the same joining rules as for scripted pieces.
    EXPECT_EQ(std::string(t.pText), "CREATE TRIGGER trg_ins AFTER INSERT ON customer  BEGIN SELECT 1; END ");
    mem->MemFree(t.pText, static_cast<uint32_t>(t.TextLen), 0);
    s_CSS_ProcRec p{};
    p.pDBA = Dba();
    p.ReqType = 'B';
    p.SubType = 'P';
    std::snprintf(p.Owner, sizeof p.Owner, "informix");
    std::snprintf(p.Name, sizeof p.Name, "prc");
    ASSERT_EQ(Vec(conn)->pCssGetPrcData(conn, &p), 0) << Edata().Token1;
    p.ReqType = 'T';
    ASSERT_EQ(Vec(conn)->pCssGetPrcData(conn, &p), 0) << Edata().Token1;
    EXPECT_STREQ(p.pTextP, "CREATE PROCEDURE prc() END PROCEDURE ");
    mem->MemFree(p.pTextP, static_cast<uint32_t>(p.TextPLen), 0);
}

TEST_P(TriTest, DdlTriggerPart)
{
    s_CSS_IntTri tri{};
    tri.pOwner = "ann";
    tri.pName = "trg";
    tri.ObjState = 'D';
    s_CSSDDL_Trigger d{};
    // The state has to reach the driver's own area within the definition block, which IfxDdlTri
    // reads back.
    EXPECT_EQ(Vec(conn_)->pCssDdlTRIProc(&tri, &d, 0), 0);
    EXPECT_EQ(IfxDdlTri(d.DbmsData)->ObjState, 'D');
}

// The alias and the derived fixture count as two suites, so each needs its own instantiation for
// its tests to run on the releases.
INSTANTIATE_TEST_SUITE_P(Releases, IfxTriTest, ::testing::ValuesIn(kIfxReleases), IfxParamName);
INSTANTIATE_TEST_SUITE_P(Releases, TriTest, ::testing::ValuesIn(kIfxReleases), IfxParamName);

}  // namespace
