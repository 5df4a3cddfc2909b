// The remote procedure calls of the Sybase drivers and the members built on
// them, each on the three releases: statement texts from the engine's call
// log, owners outside the safe form, 30-byte names and patterns, faults,
// creators, tables, segments, the signature, and catalog services.
#include "sybfix.h"

namespace {

using SybCallTest = SybTest;
using vymprocs::At;
using vymprocs::Row;

// Counts the entries by following pNext, without looking at NumRecs, so a test can see what a
// failed request left linked while its count stayed 0. A null head gives 0.
int Chain(const s_CSS_CidRec* e)
{
    int n = 0;
    for (; e; e = e->pNext)
        ++n;
    return n;
}

// The list form hands over its leading blanks; the owner ends just before
// the '.' at column 30, "sp_" runs into the name; no call keyword, no marker.
TEST_P(SybCallTest, ListTextsKeepTheirBlanksAndTheOwnerEndsAtColumn29)
{
    // In all three texts the procedure name starts at offset 31: 27 blanks, "dbo" and '.', or 28
    // blanks and "sp_" with no dot, or 30 characters of owner and '.'. A shorter owner gets more
    // blanks in front, and the procedure name does not move.
    struct Case {
        std::string owner;
        std::string text;
    } cases[] = {
        {"dbo", std::string(27, ' ') + "dbo." + Proc("CSSGETCIDLIST")},
        {"sp_", std::string(28, ' ') + "sp_" + Proc("CSSGETCIDLIST")},
        {std::string(30, 'O'), std::string(30, 'O') + "." + Proc("CSSGETCIDLIST")},
    };
    int n = 0;
    for (const Case& k : cases) {
        // Each owner gets an alias of its own, SYB1 to SYB3, because the owner is given when the
        // alias is added.
        std::string alias = "SYB" + std::to_string(++n);
        AddSyb(k.owner, alias.c_str());
        s_RDBConnCB* conn = Conn(alias.c_str());
        s_CSS_IntDBAlias* dba = Dba(alias.c_str());
        CSS_CLCtlRec req;
        // Reset comes after the connection and the alias block are fetched, so the one "close"
        // counted below belongs to the list call.
        vymprocs::Reset();
        ASSERT_EQ(CidList(conn, dba, "%", &req), 0) << k.owner << ": " << Edata().Token1;
        EXPECT_EQ(LastText(), k.text) << k.owner;
        // An ASSERT, because the next lines read through pCidRecs and would crash on an empty
        // list.
        ASSERT_EQ(req.NumRecs, 1);
        EXPECT_STREQ(req.pCidRecs->CName, "dbo");
        EXPECT_EQ(req.pCidRecs->DBMSIntID, 1);
        // This has to stand before the segment lookup, which makes a call of its own on the same
        // log.
        EXPECT_EQ(Count("close"), 1);
        // The segment lookup hands its text over from the owner.
        CSS_TspRec q{};
        q.pDBA = dba;
        std::snprintf(q.Name, sizeof q.Name, "default");
        ASSERT_EQ(Vec(conn)->pCssGetSpcData(conn, &q), 0) << Edata().Token1;
        // The expected text has no blanks in front: "dbo." and the name, or "sp_" and the name
        // with no dot, since "sp_" is the start of the name itself.
        EXPECT_EQ(LastText(), (k.owner == "sp_" ? "sp_" : k.owner + ".") + Proc("CSSGETSEGMENT"));
    }
}

TEST_P(SybCallTest, AnOwnerOutsideTheSafeFormIsRefusedBeforeAnyCall)
{
    AddSyb();
    s_RDBConnCB* conn = Conn();
    // A copy of the alias block, so that the bad owners do not reach the block which Dba() hands
    // out. The connection keeps its good owner, so the refusal must come from the alias block
    // passed in.
    s_CSS_IntDBAlias bad = *Dba();
    // One character more than the 30 that the test above accepts. The string is declared outside
    // the loop because pStoredProcQual takes just the pointer.
    std::string longer(31, 'o');
    for (const char* owner : {"dbo; DROP TABLE x --", "", "a.b", "O'Brien", "x y", longer.c_str()}) {
        bad.pStoredProcQual = owner;
        vymprocs::Reset();
        Fresh();
        CSS_CLCtlRec req;
        EXPECT_EQ(CidList(conn, &bad, "%", &req), KQT_FAILED) << owner;
        EXPECT_EQ(Edata().ExtCode, CSSERR_INVALID_PARM) << owner;
        EXPECT_STREQ(Edata().Token1, "StoredProcQual");
        EXPECT_TRUE(vymprocs::Log().empty()) << owner;
        EXPECT_EQ(req.pCidRecs, nullptr);
    }
}

// Into the 30-byte input fields: a pattern over 30 characters is refused
// (-1, 7060 "PatternLen"), an exact name over 30 cannot exist (7071); no call.
TEST_P(SybCallTest, InputsBeyondThirtyCharactersMakeNoCall)
{
    AddSyb();
    s_RDBConnCB* conn = Conn();
    // The two sides of the limit: 31 characters must be stopped before the engine, 30 must reach
    // it.
    const std::string p31(31, 'P'), p30(30, 'P');
    CSS_CLCtlRec req;
    vymprocs::Reset();
    EXPECT_EQ(CidList(conn, Dba(), p31.c_str(), &req), KQT_FAILED);
    EXPECT_EQ(Edata().ExtCode, CSSERR_CTLBLKFAIL);
    EXPECT_STREQ(Edata().Token1, "PatternLen");
    CSS_TLCtlRec t{};
    t.pDBA = Dba();
    t.hListHeap = Heap();
    t.EleType1 = 'T';
    // The creator pattern is a valid "%", so the refusal can come from the table pattern alone.
    std::snprintf(t.CidName, sizeof t.CidName, "%%");
    std::snprintf(t.TblName, sizeof t.TblName, "%s", p31.c_str());
    EXPECT_EQ(Vec(conn)->pCssGetTblList(conn, &t), KQT_FAILED);
    EXPECT_STREQ(Edata().Token1, "PatternLen");
    // A segment is looked up by exact name, so one that is too long is answered as not found, and
    // the token still carries all 31 characters.
    CSS_TspRec s{};
    s.pDBA = Dba();
    std::snprintf(s.Name, sizeof s.Name, "%s", p31.c_str());
    EXPECT_EQ(Vec(conn)->pCssGetSpcData(conn, &s), CSSERR_CACHENOTFND);
    EXPECT_EQ(std::string(Edata().Token1), "DBAlias=SYB Spc=" + p31);
    // The log was last reset before the first of the three requests, so this one check covers the
    // creator list, the table list and the segment.
    EXPECT_TRUE(vymprocs::Log().empty());
    // Thirty characters travel whole.
    EXPECT_EQ(CidList(conn, Dba(), p30.c_str(), &req), CSSERR_CACHENOTFND);
    EXPECT_EQ(std::string(Edata().Token1), "Cid=" + p30);
    EXPECT_NE(LastOpenDetail().find("@CidPattern='" + p30 + "'"), std::string::npos) << LastOpenDetail();
}

// A creator name of 30 characters arrives without a terminator and stands
// whole in CName.
TEST_P(SybCallTest, ThirtyCharacterCreatorStandsWhole)
{
    AddSyb();
    s_RDBConnCB* conn = Conn();
    const std::string name(30, 'C');
    // The short "c2" follows the 30-character name on purpose: characters left in the input field
    // from the first row would show up behind it. The id -2 checks that the sign survives.
    vymprocs::Script("SYB", Proc("CSSGETCIDLIST"), {"C%"},
                     {Row{name, int64_t{-2}}, Row{std::string("c2"), int64_t{7}}});
    CSS_CLCtlRec req;
    ASSERT_EQ(CidList(conn, Dba(), "C%", &req), 0) << Edata().Token1;
    ASSERT_EQ(Chain(req.pCidRecs), 2);
    EXPECT_EQ(std::string(req.pCidRecs->CName), name);
    EXPECT_EQ(req.pCidRecs->DBMSIntID, -2);
    EXPECT_STREQ(req.pCidRecs->pNext->CName, "c2");
    EXPECT_EQ(req.NumRecs, 2);
}

// A creator or table name that is NULL, which the catalog never holds, is a
// damaged catalog row: the list fails naming the field, never an entry
// without its name.
TEST_P(SybCallTest, ListRowsWithoutANameAreRefused)
{
    AddSyb();
    s_RDBConnCB* conn = Conn();
    const vymprocs::Value null{};
    const std::string dbo = "dbo", t = "T";
    // The good row comes first in each case, so the damaged one is met when the list already has
    // an entry and the cursor is open.
    struct Case {
        const char* proc;
        std::vector<Row> rows;
        const char* token;
    } cases[] = {
        {"CSSGETCIDLIST", {Row{dbo, int64_t{1}}, Row{null, int64_t{2}}}, "CName"},
        {"CSSGETTBLLIST", {Row{dbo, std::string("t1"), t, int64_t{0}}, Row{null, std::string("t2"), t, int64_t{0}}},
         "TblCreator"},
        {"CSSGETTBLLIST", {Row{dbo, std::string("t1"), t, int64_t{0}}, Row{dbo, null, t, int64_t{0}}}, "TblName"},
    };
    for (const Case& k : cases) {
        vymprocs::Reset();
        vymprocs::Script("SYB", Proc(k.proc), {}, k.rows);
        int16_t rc;
        // The two lists take different request records, so the procedure name picks the request;
        // the checks after it are shared.
        if (std::string(k.proc) == "CSSGETCIDLIST") {
            CSS_CLCtlRec req;
            rc = CidList(conn, Dba(), "%", &req);
        } else {
            CSS_TLCtlRec req{};
            req.pDBA = Dba();
            req.hListHeap = Heap();
            req.EleType1 = 'T';
            std::snprintf(req.CidName, sizeof req.CidName, "%%");
            std::snprintf(req.TblName, sizeof req.TblName, "%%");
            rc = Vec(conn)->pCssGetTblList(conn, &req);
        }
        EXPECT_EQ(rc, KQT_FAILED) << k.proc << " " << k.token;
        EXPECT_EQ(Edata().ExtCode, CSSERR_CTLBLKFAIL) << k.proc << " " << k.token;
        EXPECT_STREQ(Edata().Token1, k.token) << k.proc;
        // A refusal in the middle of the rows must still close the cursor, and not close it twice.
        EXPECT_EQ(Count("close"), 1) << k.proc << " " << k.token;
    }
}

TEST_P(SybCallTest, FaultsCloseTheCursorOnceAndKeepTheElements)
{
    AddSyb();
    s_RDBConnCB* conn = Conn();
    std::vector<Row> rows;
    for (const char* c : {"A1", "A2", "A3", "A4"})
        rows.push_back(Row{std::string(c), int64_t{1}});
    // With the four rows A1 to A4, a failed open keeps nothing and has no cursor to close. A
    // failure at the third fetch or the third allocation keeps A1 and A2 and closes once. The
    // engine's 7500 is passed on as it is, while the failed allocation gives KQT_FAILED.
    struct Case {
        const char* what;
        int kept;
        int16_t rc;
        int closes;
    } cases[] = {{"open", 0, 7500, 0}, {"fetch 3", 2, 7500, 1}, {"alloc 3", 2, KQT_FAILED, 1}};
    VymTrcCapture(1);
    for (const Case& k : cases) {
        vymprocs::Reset();
        vymprocs::Script("SYB", Proc("CSSGETCIDLIST"), {"A%"}, rows);
        if (std::string(k.what) == "open")
            vymprocs::InjectFault({Proc("CSSGETCIDLIST"), 1, At::Open, 1, 7500});
        else if (std::string(k.what) == "fetch 3")
            vymprocs::InjectFault({Proc("CSSGETCIDLIST"), 1, At::Fetch, 3, 7500});
        else
            VymFaultSet("MemHeapAllocEntry", 3);
        // Capture stays on for the whole loop, so the trace is emptied for each case; otherwise
        // the count of one error exit would add up over the cases.
        VymTrcClear();
        Fresh();
        CSS_CLCtlRec req;
        EXPECT_EQ(CidList(conn, Dba(), "A%", &req), k.rc) << k.what;
        // The fault is cleared before the checks, so it cannot hit an allocation of a later case.
        VymFaultClearAll();
        EXPECT_EQ(Chain(req.pCidRecs), k.kept) << k.what;
        // The count stays 0 although entries are linked, so after an error a caller cannot take
        // NumRecs for the length of the chain.
        EXPECT_EQ(req.NumRecs, 0) << k.what;
        EXPECT_EQ(Count("close"), k.closes) << k.what;
        EXPECT_EQ(Traced("EXCP", Fn("CLst")), 1) << k.what;
        if (k.rc == KQT_FAILED) {
            EXPECT_STREQ(Edata().Token1, "GetCidEle Cid=A%");
        }
    }
}

// ObjType1..3 start at 1, 2, 3 and become 32 for the kinds not wanted; an
// error exit of the table list is traced "RC=%hd Diag=%s".
TEST_P(SybCallTest, TableListTypeCodesRowsAndItsErrorTrace)
{
    AddSyb();
    s_RDBConnCB* conn = Conn();
    // Tables go with codes 1 and 3, views with code 2. With 'T' and 'Z' just the second becomes
    // 32; with 'Z' and 'V' the first and third do. 'Z' asks for neither kind.
    struct Case {
        char t, v;
        const char* codes;
        const char* want;
    } cases[] = {
        {'T', 'V', "@ObjType1=1, @ObjType2=2, @ObjType3=3", "dbo.lines:T dbo.orders:T dbo.v1:V "},
        {'T', 'Z', "@ObjType1=1, @ObjType2=32, @ObjType3=3", "dbo.lines:T dbo.orders:T "},
        {'Z', 'V', "@ObjType1=32, @ObjType2=2, @ObjType3=32", "dbo.v1:V "},
        {'Z', 'Z', "@ObjType1=32, @ObjType2=32, @ObjType3=32", ""},
    };
    for (const Case& k : cases) {
        CSS_TLCtlRec req{};
        req.pDBA = Dba();
        req.hListHeap = Heap();
        req.EleType1 = k.t;
        req.EleType2 = k.v;
        std::snprintf(req.CidName, sizeof req.CidName, "dbo");
        std::snprintf(req.TblName, sizeof req.TblName, "%%");
        vymprocs::Reset();
        int16_t rc = Vec(conn)->pCssGetTblList(conn, &req);
        std::string detail = LastOpenDetail();
        // Compares the part before the patterns. If "@CidPattern" is missing, find gives npos and
        // the whole detail is compared, so the failure message shows it.
        EXPECT_EQ(detail.substr(0, detail.find(", @CidPattern")), k.codes);
        EXPECT_EQ(LastText(), std::string(27, ' ') + "dbo." + Proc("CSSGETTBLLIST"));
        if (!*k.want) {
            EXPECT_EQ(rc, CSSERR_CACHENOTFND);
            EXPECT_STREQ(Edata().Token1, "Cid=dbo,Tbl=%");
            continue;
        }
        ASSERT_EQ(rc, 0) << Edata().Token1;
        std::string got;
        for (const s_CSSTblList* e = req.pTblList; e; e = e->pNext)
            got += std::string(e->TblCreator) + "." + e->TblName + ":" + e->TblType + " ";
        EXPECT_EQ(got, k.want);
    }
    VymTrcCapture(1);
    vymprocs::InjectFault({Proc("CSSGETTBLLIST"), 0, At::Fetch, 1, 7500});
    CSS_TLCtlRec req{};
    req.pDBA = Dba();
    req.hListHeap = Heap();
    req.EleType1 = 'T';
    std::snprintf(req.CidName, sizeof req.CidName, "%%");
    std::snprintf(req.TblName, sizeof req.TblName, "%%");
    Fresh();
    EXPECT_EQ(Vec(conn)->pCssGetTblList(conn, &req), 7500);
    // Built from the error data after the call, so the trace line and the reported token have to
    // agree.
    const std::string diag = "RC=7500 Diag=" + std::string(Edata().Token1);
    EXPECT_EQ(Traced("EXCP", Fn("TLst"), diag.c_str()), 1);
    EXPECT_EQ(Traced("EXCP", Fn("TLst")), 0);   // not "Error Exit"
}

TEST_P(SybCallTest, AnyNonZeroSegmentStatusIsTheDefaultSegment)
{
    AddSyb();
    s_RDBConnCB* conn = Conn();
    // The status is 0x40 and not 1, so a test for one particular value would fail here. The id -3
    // must come through the 16-bit field with its sign.
    vymprocs::Script("SYB", Proc("CSSGETSEGMENT"), {"S1"}, {Row{int64_t{0x40}, int64_t{-3}}});
    vymprocs::Script("SYB", Proc("CSSGETSEGMENT"), {"S2"}, {Row{int64_t{0}, int64_t{4}}});
    struct Case {
        const char* name;
        int16_t id;
        char def;
    } cases[] = {{"S1", -3, 'Y'}, {"S2", 4, 'N'}};
    for (const Case& k : cases) {
        CSS_TspRec q{};
        q.pDBA = Dba();
        std::snprintf(q.Name, sizeof q.Name, "%s", k.name);
        ASSERT_EQ(Vec(conn)->pCssGetSpcData(conn, &q), 0);
        EXPECT_EQ(q.TspIntID, k.id);
        EXPECT_EQ(q.DefSeg, k.def) << k.name;
        EXPECT_EQ(q.Type, 'A');
        EXPECT_EQ(q.Implicit, 'N');
    }
    CSS_TspRec none{};
    none.pDBA = Dba();
    std::snprintf(none.Name, sizeof none.Name, "NOPE");
    EXPECT_EQ(Vec(conn)->pCssGetSpcData(conn, &none), CSSERR_CACHENOTFND);
    EXPECT_STREQ(Edata().Token1, "DBAlias=SYB Spc=NOPE");

    // The mirror's segments.
    CSS_SLCtlRec l{};
    l.pDBA = Dba();
    l.hListHeap = Heap();
    VymTrcCapture(1);
    ASSERT_EQ(Vec(conn)->pCssGetSpcList(conn, &l), 0);
    EXPECT_EQ(l.NumRecs, 3);
    EXPECT_STREQ(l.pSpcList->Name, "system");
    // Unlike the creator and table lists, the segment list hands over its text without blanks in
    // front.
    EXPECT_EQ(LastText(), "dbo." + Proc("CSSSEGLIST"));
    EXPECT_EQ(Traced("STDX", Fn("SLst"), Is11() ? "Exit Success" : "Exit"), 1);
}

// The signature: CatalogIDCase 'M' whatever Case says, CompareCaseSensitive
// by Case; a failure writes neither. Its owner is the connection's.
TEST_P(SybCallTest, SignatureSetsTheConnectionOnlyWhenRead)
{
    AddSyb();
    s_RDBConnCB* conn = Conn();
    // The procedure's name differs between releases, so it is taken from the release's own table
    // of names.
    const std::string proc = Proc(Traits().Names[SYB_SIGNATURE]);
    for (const char* c : {"T", "F", ""}) {
        vymprocs::Reset();
        vymprocs::Script("SYB", proc, {}, {Row{std::string("Jan 01 2003"), std::string("pubs2"), std::string(c)}});
        // 7 and 'X' are values that a successful read does not leave behind, so a field that was
        // not written can be told from one that was.
        conn->pAttr->CompareCaseSensitive = 7;
        conn->pAttr->CatalogIDCase = 'X';
        s_CSS_DBSigRec sig{};
        ASSERT_EQ(Vec(conn)->pCssGetDbmSign(conn, &sig), 0) << Edata().Token1;
        // The signature is the first two columns joined with nothing between them; the third
        // column is the Case that decides CompareCaseSensitive.
        EXPECT_STREQ(sig.DBSignature, "Jan 01 2003pubs2");
        EXPECT_EQ(conn->pAttr->CatalogIDCase, 'M') << c;
        // "T" gives 1; both "F" and an empty Case give 0.
        EXPECT_EQ(conn->pAttr->CompareCaseSensitive, std::string(c) == "T" ? 1 : 0) << c;
    }
    EXPECT_EQ(LastText(), "dbo." + proc);
    conn->pAttr->CompareCaseSensitive = 7;
    conn->pAttr->CatalogIDCase = 'X';
    vymprocs::Reset();
    vymprocs::Script("SYB", proc, {}, {});
    s_CSS_DBSigRec sig{};
    // No row at all is reported as the end of data, and the failed open below as its own 7500. The
    // two fields are checked after both, so neither failure may have touched them.
    EXPECT_EQ(Vec(conn)->pCssGetDbmSign(conn, &sig), RDB_END_OF_DATA);
    vymprocs::InjectFault({proc, 0, At::Open, 1, 7500});
    EXPECT_EQ(Vec(conn)->pCssGetDbmSign(conn, &sig), 7500);
    EXPECT_EQ(conn->pAttr->CompareCaseSensitive, 7);
    EXPECT_EQ(conn->pAttr->CatalogIDCase, 'X');

    // The owner is changed on the connection itself, so the old pointer is kept and put back at
    // the end.
    const char* keep = conn->pDBAliasStoredProcQual;
    conn->pDBAliasStoredProcQual = "sp_";
    vymprocs::Reset();
    // The result is left unchecked because this step is about the statement text.
    Vec(conn)->pCssGetDbmSign(conn, &sig);
    EXPECT_EQ(LastText(), "sp_" + proc);   // 11.3: sp_KQTS11V0107_CSSGETSIGNATURE
    conn->pDBAliasStoredProcQual = "a;b";
    vymprocs::Reset();
    EXPECT_EQ(Vec(conn)->pCssGetDbmSign(conn, &sig), KQT_FAILED);
    EXPECT_STREQ(Edata().Token1, "StoredProcQual");
    EXPECT_TRUE(vymprocs::Log().empty());
    conn->pDBAliasStoredProcQual = keep;
}

// Through catalog services: tables, creators (7017 when none matches), the
// signature and a user type.
TEST_P(SybCallTest, ThroughCatalogServices)
{
    AddSyb();
    ExpectThroughCatalogServices("SYB", "Jan  1 2003 12:00AMvymcat");
    s_RDBConnCB* conn = Conn();
    // The connection was not set by hand here, so the 'M' comes from a signature read on the way
    // through catalog services.
    EXPECT_EQ(conn->pAttr->CatalogIDCase, 'M');

    // The built-in type 13 ("intn", four bytes) by its number.
    s_CSSIntUdt* udt = nullptr;
    int16_t rc = css->pCSSLocateUdt(Dba(), nullptr, nullptr, 13, &udt);
    // Stands before the ASSERTs, which leave the test at once when they fail and would skip the
    // release of the holds.
    css->pCSSUnBindChain(0, 0, CSS_UNBIND_ALL);   // the lookup's holds
    ASSERT_EQ(rc, 0) << Edata().Token1;
    ASSERT_NE(udt, nullptr);
    EXPECT_STREQ(udt->pName, "intn");
    EXPECT_EQ(udt->Datatype, 22);
    EXPECT_EQ(udt->DBMSIntType, 3);
    EXPECT_EQ(udt->Length, 4);
    EXPECT_EQ(udt->NullValid, 1);
}

// Runs every test above once for each release in kSybReleases, so an expectation that differs on
// 11.3 has to ask Is11().
INSTANTIATE_TEST_SUITE_P(Releases, SybCallTest, ::testing::ValuesIn(kSybReleases), MssParamName);

}  // namespace
