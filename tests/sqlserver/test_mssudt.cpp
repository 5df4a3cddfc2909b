// User data types of the SQL Server drivers on the three releases: the
// lookup by number (empty creator name) and by creator and name, the base
// type from the release's data type table, and the list.
#include "mssfix.h"

namespace {

using MssUdtTest = MssTest;
using vymprocs::Row;

// A result row of the lookups: by number without the last column.
Row UdtRow(bool byName, const char* name, int64_t type, int64_t len, int64_t allowNulls, int64_t dft, int64_t chk)
{
    // The columns are read back by position: the ninth, 1, is the DBMSCidID the test expects, and
    // the tenth is the creator's name. The values 10 and 2 are the same in each case and are not
    // checked.
    Row r{std::string(name), type, len, int64_t{10}, int64_t{2}, allowNulls, dft, chk, int64_t{1}, std::string("dbo")};
    if (byName)
        r.push_back(int64_t{0x10007});
    // 0x10007 has 7 in its low 16 bits, which is the DBMSTypeID the case by name expects.
    return r;
}

// Each case scripts one result row, runs the lookup and compares the filled record field by field.
// The base type's name, class and sign are not in the row, so they have to come from the driver's
// own table, found by the type number.
TEST_P(MssUdtTest, LookupByNumberOrNameAndItsBaseType)
{
    AddMss();
    s_RDBConnCB* conn = Conn();
    s_CSS_IntCID anyone{};
    s_CSS_IntCID dbo{};
    dbo.pCIDName = "dbo";
    // The odd values aim at the flag rules. In the second case dft 3 and chk -1 must give ReqDflt
    // true and ReqRule false. In the third, allowNulls 2 must not count as "nulls allowed", and
    // type 250 must give class 99, datatype 199 and an empty base name, still with return code 0.
    struct Case {
        bool byName;
        int64_t type, len, allowNulls, dft, chk;
        uint8_t cls, datatype;
        const char* base;
        bool isSigned;
    } cases[] = {
        {false, 56, 4, 1, 0, 5, 6, 22, "int", true},
        {true, 48, 1, 0, 3, -1, 6, 20, "tinyint", false},
        {false, 250, 4, 2, 0, 0, 99, 199, "", false},   // not in the table: the end row
    };
    for (const Case& k : cases) {
        // 7.0's lookup by name keeps the older prefix.
        std::string want = k.byName && Rel().Ver == 25 ? "KQTM70V0100_CSSFINDDATATYPE"
                                                       : Proc(k.byName ? "CSSFINDDATATYPE" : "CSSGETDATATYPE");
        // Reset comes before Script, so a case can be answered only by its own row and not by one
        // left from the case before.
        vymprocs::Reset();
        vymprocs::Script("MSS", want, {}, {UdtRow(k.byName, "ut1", k.type, k.len, k.allowNulls, k.dft, k.chk)});
        CSS_UdtRec q{};
        q.pDBA = Dba();
        q.pCid = k.byName ? &dbo : &anyone;
        q.DBMSTypeID = 7;
        // By number the caller's name must play no part: "ignored" goes in and the row's "ut1" has
        // to replace it.
        std::snprintf(q.Name, sizeof q.Name, "%s", k.byName ? "ut1" : "ignored");
        Fresh();
        ASSERT_EQ(Vec(conn)->pCssGetUdtData(conn, &q), 0) << Edata().Token1;
        EXPECT_NE(LastText().find(want), std::string::npos) << LastText();
        EXPECT_STREQ(q.Name, "ut1");
        // The caller by number gave no creator, so "dbo" here can only have come from the row.
        if (!k.byName) {
            EXPECT_STREQ(q.CidName, "dbo");
        }
        EXPECT_EQ(q.DBMSTypeID, 7);
        EXPECT_EQ(q.Class, k.cls) << k.type;
        EXPECT_EQ(q.Datatype, k.datatype) << k.type;
        EXPECT_STREQ(q.BaseName, k.base);
        EXPECT_EQ(q.Signed, k.isSigned) << k.type;
        // Exactly 1 means nulls are valid; a test for nonzero would fail on the third case's 2.
        EXPECT_EQ(q.NullValid, k.allowNulls == 1);
        // Only ids above zero count as a bound rule or default. The id itself is still handed on
        // unchanged, so chk -1 gives ReqRule false with DBMSRulID -1.
        EXPECT_EQ(q.ReqRule, k.chk > 0);
        EXPECT_EQ(q.ReqDflt, k.dft > 0);
        EXPECT_EQ(q.DBMSRulID, k.chk);
        EXPECT_EQ(q.Length, k.len);
        EXPECT_EQ(q.DBMSCidID, 1);
        // The lookup closes what it opened exactly once, also when the type is not in the table.
        EXPECT_EQ(Count("close"), 1);
    }
    // Not found: the number the caller gave.
    vymprocs::Reset();
    CSS_UdtRec q{};
    q.pDBA = Dba();
    q.pCid = &dbo;
    // 12 differs from the 7 used above, so "Type=12" in the error text must come from this record,
    // even though the lookup goes by creator and name.
    q.DBMSTypeID = 12;
    std::snprintf(q.Name, sizeof q.Name, "nothing");
    EXPECT_EQ(Vec(conn)->pCssGetUdtData(conn, &q), CSSERR_CACHENOTFND);
    EXPECT_STREQ(Edata().Token1, "DBAlias=MSS Type=12");
}

TEST_P(MssUdtTest, SixFiveIntegerOfBaseType38ByItsLength)
{
    // The skip leaves the test body at once, so on the other releases no alias is added.
    if (!Is65())
        GTEST_SKIP() << "6.5 only";
    AddMss();
    s_RDBConnCB* conn = Conn();
    s_CSS_IntCID anyone{};
    // For type 38 the length decides: 1 gives datatype 20, unsigned, and 4 gives 22, signed, the
    // same results that types 48 and 56 give in the test above.
    struct Case {
        int64_t len;
        uint8_t datatype;
        int16_t icode;
        bool isSigned;
    } cases[] = {{1, 20, -6, false}, {2, 21, 5, true}, {4, 22, 4, true}};
    for (const Case& k : cases) {
        vymprocs::Reset();
        vymprocs::Script("MSS", Proc("CSSGETDATATYPE"), {}, {UdtRow(false, "i38", 38, k.len, 1, 0, 0)});
        CSS_UdtRec q{};
        q.pDBA = Dba();
        q.pCid = &anyone;
        q.DBMSTypeID = 101;
        ASSERT_EQ(Vec(conn)->pCssGetUdtData(conn, &q), 0) << Edata().Token1;
        EXPECT_EQ(q.Datatype, k.datatype) << k.len;
        EXPECT_EQ(q.DBMSIntType, k.icode) << k.len;
        EXPECT_EQ(q.Signed, k.isSigned) << k.len;
    }
}

TEST_P(MssUdtTest, ListInRowOrderAndNotFound)
{
    AddMss();
    s_RDBConnCB* conn = Conn();
    // The three strings are the arguments the call is to pass: creator, name pattern and SelMode
    // as text. The rows come as u2 before u1 on purpose, so a driver that sorted its list would
    // fail.
    vymprocs::Script("MSS", Proc("CSSGETUDTLIST"), {"dbo", "u%", "2"},
                     {Row{std::string("dbo"), std::string("u2")}, Row{std::string("dbo"), std::string("u1")}});
    CSS_ULCtlRec q{};
    q.pDBA = Dba();
    q.hListHeap = Heap();
    q.SelMode = 2;
    std::snprintf(q.CidName, sizeof q.CidName, "dbo");
    // The doubled percent sign is snprintf's escape; the record holds "u%".
    std::snprintf(q.UdtName, sizeof q.UdtName, "u%%");
    ASSERT_EQ(Vec(conn)->pCssGetUdtList(conn, &q), 0) << Edata().Token1;
    ASSERT_EQ(q.NumRecs, 2);
    EXPECT_STREQ(q.pUdtList->Name, "u2");
    EXPECT_STREQ(q.pUdtList->pNext->Name, "u1");
    // The last element must end the chain with null, since callers walk it by pNext.
    EXPECT_EQ(q.pUdtList->pNext->pNext, nullptr);
    EXPECT_EQ(LastText().substr(0, 27), std::string(27, ' '));
    // The mirror holds no user types.
    vymprocs::Reset();
    CSS_ULCtlRec none{};
    none.pDBA = Dba();
    none.hListHeap = Heap();
    std::snprintf(none.CidName, sizeof none.CidName, "%%");
    std::snprintf(none.UdtName, sizeof none.UdtName, "%%");
    EXPECT_EQ(Vec(conn)->pCssGetUdtList(conn, &none), CSSERR_CACHENOTFND);
    EXPECT_STREQ(Edata().Token1, "Cid=%,UDT=%");
    EXPECT_EQ(none.pUdtList, nullptr);
}

// A failing list traces "RC=%hd Diag=%s" as its error record; not found
// writes none.
TEST_P(MssUdtTest, ListFailureTracesItsDiagnosis)
{
    AddMss();
    s_RDBConnCB* conn = Conn();
    // The whole record is cleared on each run, so a list head or count from the run before cannot
    // pass for a result of this one. The trace is cleared too, so the counts below belong to a
    // single call.
    auto list = [&](CSS_ULCtlRec* q) {
        *q = CSS_ULCtlRec{};
        q->pDBA = Dba();
        q->hListHeap = Heap();
        q->SelMode = 2;
        std::snprintf(q->CidName, sizeof q->CidName, "dbo");
        std::snprintf(q->UdtName, sizeof q->UdtName, "u%%");
        Fresh();
        VymTrcClear();
        return Vec(conn)->pCssGetUdtList(conn, q);
    };
    auto script = [&] {
        vymprocs::Reset();
        vymprocs::Script("MSS", Proc("CSSGETUDTLIST"), {"dbo", "u%", "2"},
                         {Row{std::string("dbo"), std::string("u2")}, Row{std::string("dbo"), std::string("u1")}});
    };
    CSS_ULCtlRec q;
    VymTrcCapture(1);
    script();
    // The fault is armed after script() and cleared right after the call, so it cannot reach the
    // runs that follow.
    VymFaultSet("MemHeapAllocEntry", 2);
    EXPECT_EQ(list(&q), KQT_FAILED);
    VymFaultClearAll();
    EXPECT_EQ(Edata().ExtCode, CSSERR_CTLBLKFAIL);
    EXPECT_STREQ(Edata().Token1, "GetLstEle Cid=dbo,UDT=u%");
    EXPECT_EQ(Traced("EXCP", Fn("ULst"), "RC=-1 Diag=GetLstEle Cid=dbo,UDT=u%"), 1);
    EXPECT_EQ(Traced("EXCP", Fn("ULst")), 0);
    script();
    // The fault is added after script(), because script() starts with a Reset. The injected 7500
    // must come back unchanged as the return code.
    vymprocs::InjectFault({Proc("CSSGETUDTLIST"), 1, vymprocs::At::Fetch, 1, 7500});
    EXPECT_EQ(list(&q), 7500);
    // The expected text is built from Token1, so the trace and the error data must agree, whatever
    // the wording is.
    EXPECT_EQ(Traced("EXCP", Fn("ULst"), "RC=7500 Diag=" + std::string(Edata().Token1)), 1);
    vymprocs::Reset();
    EXPECT_EQ(list(&q), CSSERR_CACHENOTFND);
    // 7071 is the value of CSSERR_CACHENOTFND; this is the record a not-found list would leave if
    // it were traced like a failure.
    EXPECT_EQ(Traced("EXCP", Fn("ULst"), "RC=7071 Diag=Cid=dbo,UDT=u%"), 0);
    EXPECT_EQ(Traced("EXCP", Fn("ULst")), 0);
}

// The rule and default lists: elements in row order, 7071 and an element
// refused with their own texts and the "RC=%hd Diag=%s" record.
TEST_P(MssUdtTest, RuleAndDefaultLists)
{
    AddMss();
    s_RDBConnCB* conn = Conn();
    VymTrcCapture(1);
    for (bool rules : {true, false}) {
        const std::string proc = Proc(rules ? "CSSGETRULELIST" : "CSSGETDFLTLIST");
        const std::string what = rules ? "Rule" : "Default";
        const std::string fn = Fn(rules ? "LLst" : "ELst");
        auto script = [&] {
            vymprocs::Reset();
            vymprocs::Script("MSS", proc, {"dbo", "r%", "2"},
                             {Row{std::string("dbo"), std::string("r2")}, Row{std::string("dbo"), std::string("r1")}});
        };
        // Both lists take the same control record shape: the one they are given.
        auto list = [&](int32_t* num, std::string* names) {
            // The control record lives only inside its branch, so the count and the names are
            // copied out before it goes. Names are joined as "creator.name " with a trailing
            // blank, hence "dbo.r2 dbo.r1 " further down.
            KQT_HHEAP heap = Heap();
            Fresh();
            VymTrcClear();
            int16_t rc;
            names->clear();
            if (rules) {
                CSS_LLCtlRec q{};
                q.pDBA = Dba();
                q.hListHeap = heap;
                q.SelMode = 2;
                std::snprintf(q.CidName, sizeof q.CidName, "dbo");
                std::snprintf(q.RuleName, sizeof q.RuleName, "r%%");
                rc = Vec(conn)->pCssGetRuleList(conn, &q);
                *num = q.NumRecs;
                for (const s_CSSRuleList* e = q.pRuleList; e; e = e->pNext)
                    *names += std::string(e->CreatorID) + "." + e->Name + " ";
            } else {
                CSS_ELCtlRec q{};
                q.pDBA = Dba();
                q.hListHeap = heap;
                q.SelMode = 2;
                std::snprintf(q.CidName, sizeof q.CidName, "dbo");
                std::snprintf(q.DfltName, sizeof q.DfltName, "r%%");
                rc = Vec(conn)->pCssGetDfltList(conn, &q);
                *num = q.NumRecs;
                for (const s_CSSDfltList* e = q.pDfltList; e; e = e->pNext)
                    *names += std::string(e->CreatorID) + "." + e->Name + " ";
            }
            return rc;
        };
        int32_t num = 0;
        std::string names;
        script();
        ASSERT_EQ(list(&num, &names), 0) << Edata().Token1;
        EXPECT_EQ(num, 2);
        EXPECT_EQ(names, "dbo.r2 dbo.r1 ");
        EXPECT_EQ(LastText().substr(0, 27), std::string(27, ' '));
        EXPECT_EQ(Traced("STDE", fn, "Entered Cid=dbo " + what + "=r%"), 1);
        script();
        VymFaultSet("MemHeapAllocEntry", 2);
        EXPECT_EQ(list(&num, &names), KQT_FAILED);
        VymFaultClearAll();
        // A failure part way must not leave a partial count behind.
        EXPECT_EQ(num, 0);
        EXPECT_EQ(std::string(Edata().Token1), "GetLstEle Cid=dbo," + what + "=r%");
        EXPECT_EQ(Traced("EXCP", fn, "RC=-1 Diag=GetLstEle Cid=dbo," + what + "=r%"), 1);
        vymprocs::Reset();
        EXPECT_EQ(list(&num, &names), CSSERR_CACHENOTFND);
        EXPECT_EQ(std::string(Edata().Token1), "Cid=dbo," + what + "=r%");
        EXPECT_EQ(Traced("EXCP", fn), 0);
    }
    // The check's data definition part: its NoRepl (6.5: none).
    std::vector<char> block(CssChkBytes(0), 0);
    // The check record's size is worked out by CssChkBytes, so it is laid over a zeroed byte
    // block. The block owns the storage and must outlive chk.
    auto* chk = reinterpret_cast<s_CSSInt_Chk*>(block.data());
    chk->NoRepl = 1;
    s_CSSDDL_Check obj{};
    ASSERT_EQ(Vec(conn)->pCssDdlCHKProc(chk, &obj, 0), 0);
    EXPECT_EQ(obj.DbmsData.Area[0], Is65() ? 0 : 'Y');
    chk->NoRepl = 0;
    // obj is not cleared between the calls, so 'N' has to overwrite the 'Y' of the first one.
    ASSERT_EQ(Vec(conn)->pCssDdlCHKProc(chk, &obj, 0), 0);
    EXPECT_EQ(obj.DbmsData.Area[0], Is65() ? 0 : 'N');
    // These procedures must answer 0 even with null for the object, and the last two with null for
    // both pointers.
    EXPECT_EQ(Vec(conn)->pCssIntCHKProc(chk, nullptr, 0), 0);
    EXPECT_EQ(Vec(conn)->pCssIntRULProc(nullptr, nullptr, 0), 0);
    EXPECT_EQ(Vec(conn)->pCssDdlDFTProc(nullptr, nullptr, 0), 0);
}

// Rules and defaults by number or by name, their texts in the record up to
// 4095 bytes and in a doubling work area beyond, empty pieces, none found,
// and the CREATE clause blanked by catalog services.
TEST_P(MssUdtTest, RulesAndDefaultsWithTheirTexts)
{
    AddMss();
    s_RDBConnCB* conn = Conn();
    s_CSS_IntCID none{}, dbo{};
    none.pCIDName = "";
    dbo.pCIDName = "dbo";
    // Cuts a text into rows of at most 255 bytes, as the text procedure returns it: 4095 bytes
    // make 16 full pieces and one of 15. Releases other than 6.5 put a running number in front.
    // The empty rows take numbers as well but must add nothing to the text's length.
    auto pieces = [&](const std::string& text, bool withEmpty) {
        std::vector<Row> rows;
        int64_t seq = 0;
        for (size_t at = 0; at < text.size(); at += 255) {
            std::string piece = text.substr(at, 255);
            if (Is65())
                rows.push_back(Row{piece});
            else
                rows.push_back(Row{++seq, piece});
            if (withEmpty)
                rows.push_back(Is65() ? Row{std::string()} : Row{++seq, std::string()});
        }
        return rows;
    };
    for (bool rule : {true, false}) {
        const char* get = rule ? "CSSGETRULE" : "CSSGETDFLT";
        const char* find = rule ? "CSSFINDRULE" : "CSSFINDDFLT";
        const char* exp = rule ? "CSSEXPRULE" : "CSSEXPDFLT";
        // The terminator decides the size: 4095 bytes plus one fill the record's 4096 exactly,
        // 4096 need 4097 and so 8192, and 8192 need 8193 and so 16384.
        struct Case {
            size_t len;
            int32_t wstg;
            bool byName;
        } cases[] = {{4095, 4096, false}, {4096, 8192, true}, {8192, 16384, false}, {40, 4096, true}};
        for (const Case& k : cases) {
            std::string head = rule ? "create rule dbo.r1 as " : "create default dbo.r1 as ";
            // k.len must not be below the clause's length, or the unsigned subtraction wraps. The
            // shortest case, 40, leaves 18 for a rule (clause of 22) and 15 for a default (25).
            std::string text = head + std::string(k.len - head.size(), 'x');
            vymprocs::Reset();
            vymprocs::Script("MSS", Proc(get), {}, {Row{int64_t{3}, std::string("r1"), std::string("dbo")}});
            vymprocs::Script("MSS", Proc(find), {},
                             {Row{int64_t{77}, int64_t{3}, std::string("r1"), std::string("dbo")}});
            vymprocs::Script("MSS", Proc(exp), {}, pieces(text, !rule));
            s_CSS_RuleRec q{};
            q.pDBA = Dba();
            q.pCid = k.byName ? &dbo : &none;
            // By name the number goes in as 0, so the 77 expected later must come from the first
            // column of the find row.
            q.DBMSIntId = k.byName ? 0 : 77;
            std::snprintf(q.Name, sizeof q.Name, "r1");
            Fresh();
            // One record serves both calls through the cast, which holds only while the rule and
            // default records share their layout.
            int16_t rc = rule ? Vec(conn)->pCssGetRulData(conn, &q)
                              : Vec(conn)->pCssGetDftData(conn, reinterpret_cast<s_CSS_DfltRec*>(&q));
            ASSERT_EQ(rc, 0) << k.len << " " << Edata().Token1;
            EXPECT_EQ(q.DBMSIntId, 77);
            EXPECT_EQ(q.CidIntId, 3);
            EXPECT_STREQ(q.CidName, "dbo");
            EXPECT_STREQ(q.Name, "r1");
            EXPECT_EQ(q.TextLen, static_cast<int32_t>(k.len));
            EXPECT_EQ(q.WStgLen, k.wstg) << k.len;
            EXPECT_EQ(q.pText == q.Text, k.wstg == 4096) << k.len;
            // The CREATE clause is blanked; the expression is what is left.
            EXPECT_EQ(std::string(q.pText, head.size()), std::string(head.size(), ' ')) << k.len;
            // TextLen still counts the blanked clause while ExecLen leaves it out: 40 and 18 for
            // the short rule.
            EXPECT_EQ(q.ExecLen, static_cast<int32_t>(k.len - head.size()));
            EXPECT_EQ(q.pText[q.TextLen], '\0');
            // One open for the lookup and one for the text.
            EXPECT_EQ(Count("open"), 2);
            // A grown work area belongs to the caller after success. It is freed with WStgLen as
            // its size, so that field must hold the size really allocated.
            if (q.pText != q.Text)
                mem->MemFree(q.pText, static_cast<uint32_t>(q.WStgLen), 0);
        }
        // Not found by number or by name.
        for (bool byName : {false, true}) {
            vymprocs::Reset();
            s_CSS_RuleRec q{};
            q.pDBA = Dba();
            q.pCid = byName ? &dbo : &none;
            q.DBMSIntId = 5;
            std::snprintf(q.Name, sizeof q.Name, "nosuch");
            Fresh();
            int16_t rc = rule ? Vec(conn)->pCssGetRulData(conn, &q)
                              : Vec(conn)->pCssGetDftData(conn, reinterpret_cast<s_CSS_DfltRec*>(&q));
            EXPECT_EQ(rc, CSSERR_CACHENOTFND);
            // The text is fixed for each kind and names neither the number nor the name asked for.
            EXPECT_STREQ(Edata().Token1, rule ? "System Rule" : "System Default");
        }
    }
}

// A text read that fails after its work area has grown gives the area back:
// the record's own Text is the text again, nothing is left to the caller.
TEST_P(MssUdtTest, AFailedTextReadGivesItsWorkAreaBack)
{
    AddMss();
    s_RDBConnCB* conn = Conn();
    s_CSS_IntCID none{};
    none.pCIDName = "";
    for (bool rule : {true, false}) {
        const char* get = rule ? "CSSGETRULE" : "CSSGETDFLT";
        const char* exp = rule ? "CSSEXPRULE" : "CSSEXPDFLT";
        std::vector<Row> rows;
        const std::string piece(255, 'x');
        for (int64_t seq = 1; seq <= 40; ++seq)   // 10,200 bytes: two doublings
            rows.push_back(Is65() ? Row{piece} : Row{seq, piece});
        vymprocs::Reset();
        vymprocs::Script("MSS", Proc(get), {}, {Row{int64_t{3}, std::string("r1"), std::string("dbo")}});
        vymprocs::Script("MSS", Proc(exp), {}, rows);
        // The failure comes at fetch 38, when the area has already doubled twice: 17 pieces (4335
        // bytes) pass 4096 and 33 pieces (8415 bytes) pass 8192.
        vymprocs::InjectFault({Proc(exp), 1, vymprocs::At::Fetch, 38, 7500});
        s_CSS_RuleRec q{};
        q.pDBA = Dba();
        q.pCid = &none;
        q.DBMSIntId = 77;
        Fresh();
        const int16_t rc = rule ? Vec(conn)->pCssGetRulData(conn, &q)
                                : Vec(conn)->pCssGetDftData(conn, reinterpret_cast<s_CSS_DfltRec*>(&q));
        EXPECT_NE(rc, 0) << rule;
        // A caller that sees an error does not look for an area to free, so pText must point into
        // the record again and WStgLen must match it.
        EXPECT_EQ(q.pText, q.Text) << rule;
        EXPECT_EQ(q.WStgLen, static_cast<int32_t>(sizeof q.Text)) << rule;
        // Reached with a grown area only if the expectation above failed; it then keeps the test
        // from leaking as well.
        if (q.pText != q.Text)
            mem->MemFree(q.pText, static_cast<uint32_t>(q.WStgLen), 0);
    }
}

// Runs each test above once for every release in kMssReleases; Is65(), Rel() and Proc() are what
// make the expectations differ between them.
INSTANTIATE_TEST_SUITE_P(Releases, MssUdtTest, ::testing::ValuesIn(kMssReleases), MssParamName);

}  // namespace
