// The catalog procedure call of the SQL Server drivers and the members built
// on it: statement texts from the engine's call log, the owner's safe form,
// faults at the open, at fetch k and at allocation k, creators, tables,
// segments and the signature, each on the three releases.
#include "mssfix.h"

namespace {

using MssCallTest = MssTest;
using vymprocs::At;
using vymprocs::Row;

// Walks the pNext links and returns how many elements hang there, 0 for a null head. The fault
// test needs it because a failed list leaves NumRecs at 0 even though elements are already
// chained.
int Chain(const s_CSS_CidRec* e)
{
    int n = 0;
    for (; e; e = e->pNext)
        ++n;
    return n;
}

// In all three cases the procedure name starts at the same offset. Counted from 0 that is 37: 27
// blanks + 6 for "{call " + 4 for "dbo.", or 28 + 6 + 3 for "sp_", or 0 + 6 + 31 for thirty
// letters and the dot. The padding therefore shrinks as the owner grows, and 30 characters use it
// up.
TEST_P(MssCallTest, ListTextsKeepTheirBlanksAndTheOwnerEndsAtColumn35)
{
    struct Case {
        std::string owner;
        std::string text;
    } cases[] = {
        {"dbo", std::string(27, ' ') + "{call dbo." + Proc("CSSGETCIDLIST") + "(?)}"},
        {"sp_", std::string(28, ' ') + "{call sp_" + Proc("CSSGETCIDLIST") + "(?)}"},
        {std::string(30, 'O'), "{call " + std::string(30, 'O') + "." + Proc("CSSGETCIDLIST") + "(?)}"},
    };
    // Numbers the aliases MSS1, MSS2 and MSS3, so each owner is tried on an alias and a connection
    // of its own.
    int n = 0;
    for (const Case& k : cases) {
        std::string alias = "MSS" + std::to_string(++n);
        AddMss(k.owner, alias.c_str());
        s_RDBConnCB* conn = Conn(alias.c_str());
        s_CSS_IntDBAlias* dba = Dba(alias.c_str());
        // The flag is set for the owner "sp_" alone, whose text is joined to the procedure name
        // without a dot.
        EXPECT_EQ(dba->SybSysProc, k.owner == "sp_");
        CSS_CLCtlRec req;
        // Emptied after the connection is there, so the text and the single close checked below
        // belong to the list call.
        vymprocs::Reset();
        ASSERT_EQ(CidList(conn, dba, "%", &req), 0) << k.owner << ": " << Edata().Token1;
        EXPECT_EQ(LastText(), k.text) << k.owner;
        ASSERT_EQ(req.NumRecs, 1);
        EXPECT_STREQ(req.pCidRecs->CName, "dbo");
        EXPECT_EQ(req.pCidRecs->DBMSIntID, 1);
        EXPECT_EQ(req.pCidRecs->pDBA, dba);
        EXPECT_EQ(req.pCidRecs->QName[0], '\0');
        EXPECT_EQ(Count("close"), 1);
    }
}

TEST_P(MssCallTest, AnOwnerOutsideTheSafeFormIsRefusedBeforeAnyCall)
{
    AddMss();
    s_RDBConnCB* conn = Conn();
    // A copy of the alias block: the bad owners go into it and the driver's own block keeps its
    // valid one.
    s_CSS_IntDBAlias bad = *Dba();
    // The nullptr entry is a marker, not a null owner: it selects the string of 31 letters, one
    // more than the longest owner accepted in the test above.
    for (const char* owner : std::vector<const char*>{"dbo}; DROP TABLE x --", "", "a.b", "O'Brien", "x y", nullptr}) {
        std::string longer(31, 'o');
        bad.pStoredProcQual = owner ? owner : longer.c_str();
        vymprocs::Reset();
        Fresh();
        int before = VymSysErrCount();
        CSS_CLCtlRec req;
        EXPECT_EQ(CidList(conn, &bad, "%", &req), KQT_FAILED) << (owner ? owner : "31 characters");
        EXPECT_EQ(Edata().ExtCode, CSSERR_INVALID_PARM);
        EXPECT_STREQ(Edata().Token1, "StoredProcQual");
        EXPECT_TRUE(vymprocs::Log().empty());
        // Each refusal adds exactly one system error, unlike the not-found answer, which adds
        // none.
        EXPECT_EQ(VymSysErrCount(), before + 1);
    }
}

TEST_P(MssCallTest, CreatorsInRowOrderAndTheNotFoundAnswer)
{
    AddMss();
    s_RDBConnCB* conn = Conn();
    // Each row is a name and its number. The names are deliberately not in alphabetical order (KQT
    // before KA), so a list that sorted them would fail, and -1 checks that a negative number
    // comes through unchanged.
    vymprocs::Script("MSS", Proc("CSSGETCIDLIST"), {"K%"},
                     {Row{std::string("KQT"), int64_t{5}}, Row{std::string("KA"), int64_t{-1}},
                      Row{std::string("KZ"), int64_t{7}}});
    VymTrcCapture(1);
    CSS_CLCtlRec req;
    ASSERT_EQ(CidList(conn, Dba(), "K%", &req), 0);
    ASSERT_EQ(req.NumRecs, 3);
    EXPECT_STREQ(req.pCidRecs->CName, "KQT");
    EXPECT_EQ(req.pCidRecs->pNext->DBMSIntID, -1);
    EXPECT_STREQ(req.pCidRecs->pNext->pNext->CName, "KZ");
    EXPECT_EQ(req.pCidRecs->pNext->pNext->pNext, nullptr);
    EXPECT_EQ(Traced("STDE", Fn("CLst"), Is65() ? "Get CidList Entered Cid=K%" : "Entered Cid=K%"), 1);
    EXPECT_EQ(Traced("STDX", Fn("CLst"), Is65() ? "Get CidList Exit" : "Exit Success"), 1);

    // From here on the request is used a second time, for a pattern without creators. Not found is
    // an ordinary answer: the exit trace shows the code, but there is no EXCP trace and no system
    // error.
    int before = VymSysErrCount();
    EXPECT_EQ(CidList(conn, Dba(), "X%", &req), CSSERR_CACHENOTFND);
    EXPECT_EQ(Traced("STDX", Fn("CLst"), "MyRet=7071"), 1);
    EXPECT_EQ(Edata().ExtCode, CSSERR_CACHENOTFND);
    EXPECT_STREQ(Edata().Token1, "Cid=X%");
    EXPECT_EQ(Edata().ErrCompId, KQT_COMP_CSS);
    EXPECT_EQ(Traced("EXCP", Fn("CLst")), 0);
    EXPECT_EQ(VymSysErrCount(), before);
    // The request held three creators after the first call, so null here means the old chain is
    // not left behind for a caller to read.
    EXPECT_EQ(req.pCidRecs, nullptr);
}

TEST_P(MssCallTest, FaultsCloseTheCursorOnceAndKeepTheElements)
{
    AddMss();
    s_RDBConnCB* conn = Conn();
    std::vector<Row> rows;
    for (const char* c : {"A1", "A2", "A3", "A4"})
        rows.push_back(Row{std::string(c), int64_t{1}});
    vymprocs::Script("MSS", Proc("CSSGETCIDLIST"), {"A%"}, rows);
    // Per fault: the elements still chained, the return code, the closes and the system errors. A
    // failed open has no cursor to close. Fetch 3 and allocation 3 both fail after two complete
    // elements, so 2 are kept and the cursor is closed once. The engine's 7500 is passed on
    // without a system error, whereas the failed allocation is reported once as KQT_FAILED.
    struct Case {
        const char* what;
        int kept;
        int16_t rc;
        int closes;
        int reports;
    } cases[] = {{"open", 0, 7500, 0, 0}, {"fetch 3", 2, 7500, 1, 0}, {"alloc 3", 2, KQT_FAILED, 1, 1}};
    VymTrcCapture(1);
    for (const Case& k : cases) {
        vymprocs::Reset();
        vymprocs::Script("MSS", Proc("CSSGETCIDLIST"), {"A%"}, rows);
        if (std::string(k.what) == "open")
            vymprocs::InjectFault({Proc("CSSGETCIDLIST"), 1, At::Open, 1, 7500});
        else if (std::string(k.what) == "fetch 3")
            vymprocs::InjectFault({Proc("CSSGETCIDLIST"), 1, At::Fetch, 3, 7500});
        else
            VymFaultSet("MemHeapAllocEntry", 3);
        // Capture stays on for the whole loop, so the trace is emptied here. Otherwise the EXCP
        // entry of an earlier case would be counted in this one.
        VymTrcClear();
        Fresh();
        int before = VymSysErrCount();
        CSS_CLCtlRec req;
        req.NumRecs = 0;
        td->Edata.ExtCode = 4242;   // what was there before
        EXPECT_EQ(CidList(conn, Dba(), "A%", &req), k.rc) << k.what;
        // Disarmed before the checks, so that an allocation fault that is still pending cannot
        // strike in later code.
        VymFaultClearAll();
        EXPECT_EQ(Chain(req.pCidRecs), k.kept) << k.what;
        // The count stays 0 even where two elements are chained: it is not brought up to date on
        // failure, and a caller has to follow the chain to find what was kept.
        EXPECT_EQ(req.NumRecs, 0) << k.what;
        EXPECT_EQ(Count("close"), k.closes) << k.what;
        EXPECT_EQ(VymSysErrCount() - before, k.reports) << k.what;
        EXPECT_EQ(Traced("EXCP", Fn("CLst")), 1) << k.what;
        EXPECT_EQ(Edata().RetCode, k.rc) << k.what;
        // In this case the driver itself finds the failure, so the 4242 set above must have given
        // way to its own code and to a token naming the step and the pattern.
        if (k.rc == KQT_FAILED) {
            EXPECT_EQ(Edata().ExtCode, CSSERR_CTLBLKFAIL);
            EXPECT_STREQ(Edata().Token1, "GetCidEle Cid=A%");
        }
    }
}

TEST_P(MssCallTest, NamesThatDoNotFitAreRefusedNeverCut)
{
    AddMss();
    s_RDBConnCB* conn = Conn();
    CSS_CLCtlRec req;
    // On 6.5 the length is checked on the pattern, before the engine is called. The other releases
    // are tested on the name that comes back in a row, hence the early return.
    if (Is65()) {
        // A pattern beyond the 30 characters of the 6.5 records: no call.
        std::string p(31, 'P');
        vymprocs::Reset();
        EXPECT_EQ(CidList(conn, Dba(), p.c_str(), &req), KQT_FAILED);
        EXPECT_STREQ(Edata().Token1, "PatternLen");
        EXPECT_TRUE(vymprocs::Log().empty());
        return;
    }
    // A creator of 100 characters does not fit the 65 bytes of CName.
    vymprocs::Script("MSS", Proc("CSSGETCIDLIST"), {"L%"}, {Row{std::string(100, 'L'), int64_t{3}}});
    EXPECT_EQ(CidList(conn, Dba(), "L%", &req), KQT_FAILED);
    EXPECT_EQ(Edata().ExtCode, CSSERR_CTLBLKFAIL);
    EXPECT_STREQ(Edata().Token1, "CName");
    // The row was already fetched when the name proved too long, so the refusal still has to close
    // the cursor.
    EXPECT_EQ(Count("close"), 1);
    // 64 characters fit.
    vymprocs::Reset();
    // The upper limit: 64 letters and the terminating null fill the 65 bytes exactly.
    vymprocs::Script("MSS", Proc("CSSGETCIDLIST"), {"M%"}, {Row{std::string(64, 'M'), int64_t{3}}});
    ASSERT_EQ(CidList(conn, Dba(), "M%", &req), 0);
    EXPECT_EQ(std::string(req.pCidRecs->CName), std::string(64, 'M'));
}

// A creator or table name that is NULL, which the catalog never holds, is a
// damaged catalog row: the list fails naming the field, never an entry
// without its name.
TEST_P(MssCallTest, ListRowsWithoutANameAreRefused)
{
    AddMss();
    s_RDBConnCB* conn = Conn();
    const vymprocs::Value null{};
    const std::string dbo = "dbo", t = "T";
    // An empty string counts as a missing name just like NULL. In the other cases the damaged row
    // follows a good one, so the list must also fail when it has already built an element.
    struct Case {
        const char* proc;
        std::vector<Row> rows;
        const char* token;
    } cases[] = {
        {"CSSGETCIDLIST", {Row{dbo, int64_t{1}}, Row{null, int64_t{2}}}, "CName"},
        {"CSSGETCIDLIST", {Row{std::string(), int64_t{2}}}, "CName"},
        {"CSSGETTBLLIST", {Row{dbo, std::string("t1"), t, int64_t{0}}, Row{null, std::string("t2"), t, int64_t{0}}},
         "TblCreator"},
        {"CSSGETTBLLIST", {Row{dbo, std::string("t1"), t, int64_t{0}}, Row{dbo, null, t, int64_t{0}}}, "TblName"},
    };
    for (const Case& k : cases) {
        vymprocs::Reset();
        vymprocs::Script("MSS", Proc(k.proc), {}, k.rows);
        int16_t rc;
        // Both branches leave their result in rc for the shared checks. The table list has its
        // request filled by hand, with 'T' and 'V' to ask for tables and views.
        if (std::string(k.proc) == "CSSGETCIDLIST") {
            CSS_CLCtlRec req;
            rc = CidList(conn, Dba(), "%", &req);
        } else {
            CSS_TLCtlRec req{};
            req.pDBA = Dba();
            req.hListHeap = Heap();
            req.EleType1 = 'T';
            req.EleType2 = 'V';
            std::snprintf(req.CidName, sizeof req.CidName, "%%");
            std::snprintf(req.TblName, sizeof req.TblName, "%%");
            rc = Vec(conn)->pCssGetTblList(conn, &req);
        }
        EXPECT_EQ(rc, KQT_FAILED) << k.proc << " " << k.token;
        EXPECT_EQ(Edata().ExtCode, CSSERR_CTLBLKFAIL) << k.proc << " " << k.token;
        EXPECT_STREQ(Edata().Token1, k.token) << k.proc;
        // A refusal in the middle of the rows still closes the cursor, and does so once.
        EXPECT_EQ(Count("close"), 1) << k.proc << " " << k.token;
    }
}

TEST_P(MssCallTest, TableListTypeCodesAndRows)
{
    AddMss();
    s_RDBConnCB* conn = Conn();
    // 'Z' in either place leaves that kind out and is sent as 32. On 2000 and 7.0 a wanted kind is
    // sent as 1 and the third code repeats the first. On 6.5 tables send 1 and 3, views 2. So
    // 'Z','V' gives 32, 1, 32 or 32, 2, 32, and only the view v1 comes back.
    struct Case {
        char t, v;
        const char* codes;     // 2000 and 7.0
        const char* codes65;
        int rows;
    } cases[] = {
        {'T', 'V', "ObjType1=1, ObjType2=1, ObjType3=1", "ObjType1=1, ObjType2=2, ObjType3=3", 3},
        {'T', 'Z', "ObjType1=1, ObjType2=32, ObjType3=1", "ObjType1=1, ObjType2=32, ObjType3=3", 2},
        {'Z', 'V', "ObjType1=32, ObjType2=1, ObjType3=32", "ObjType1=32, ObjType2=2, ObjType3=32", 1},
        {'Z', 'Z', "ObjType1=32, ObjType2=32, ObjType3=32", "ObjType1=32, ObjType2=32, ObjType3=32", 0},
    };
    for (const Case& k : cases) {
        CSS_TLCtlRec req{};
        req.pDBA = Dba();
        req.hListHeap = Heap();
        req.EleType1 = k.t;
        req.EleType2 = k.v;
        req.SetRowCnt = 1;
        std::snprintf(req.CidName, sizeof req.CidName, "dbo");
        std::snprintf(req.TblName, sizeof req.TblName, "%%");
        vymprocs::Reset();
        int16_t rc = Vec(conn)->pCssGetTblList(conn, &req);
        std::string detail = LastOpenDetail();
        // Cut off before the patterns, so that only the three type codes are compared.
        EXPECT_EQ(detail.substr(0, detail.find(", CidPattern")), Is65() ? k.codes65 : k.codes);
        EXPECT_EQ(LastText().substr(0, 27), std::string(27, ' '));
        // With both kinds left out the call is still made, as the codes checked above show. It
        // finds nothing, and the token is the creator and table pattern joined by a dot.
        if (k.rows == 0) {
            EXPECT_EQ(rc, CSSERR_CACHENOTFND);
            EXPECT_STREQ(Edata().Token1, "dbo.%");
            continue;
        }
        ASSERT_EQ(rc, 0) << Edata().Token1;
        EXPECT_EQ(req.NumRecs, k.rows);
        std::string got;
        // Puts creator, name and type of each element into one string, so a single comparison
        // covers the rows, their order and their types.
        for (const s_CSSTblList* e = req.pTblList; e; e = e->pNext)
            got += std::string(e->TblCreator) + "." + e->TblName + ":" + e->TblType + " ";
        const char* want = k.rows == 3 ? "dbo.lines:T dbo.orders:T dbo.v1:V " : k.rows == 2 ? "dbo.lines:T dbo.orders:T "
                                                                                             : "dbo.v1:V ";
        EXPECT_EQ(got, want);
    }
}

TEST_P(MssCallTest, SegmentByNameAndTheSegmentList)
{
    AddMss();
    s_RDBConnCB* conn = Conn();
    // A row is the status, then the segment's number. 0x11 & 0x10 is 0x10, so FG1 is the default
    // segment. 0x01 & 0x10 is 0, so FG2 is not, except on 6.5.
    vymprocs::Script("MSS", Proc("CSSGETSEGMENT"), {"FG1"}, {Row{int64_t{0x11}, int64_t{-3}}});
    vymprocs::Script("MSS", Proc("CSSGETSEGMENT"), {"FG2"}, {Row{int64_t{0x01}, int64_t{4}}});
    CSS_TspRec q{};
    q.pDBA = Dba();
    std::snprintf(q.Name, sizeof q.Name, "FG1");
    ASSERT_EQ(Vec(conn)->pCssGetSpcData(conn, &q), 0);
    EXPECT_EQ(q.TspIntID, -3);
    EXPECT_EQ(q.DefSeg, 'Y');
    EXPECT_EQ(q.Type, 'A');
    EXPECT_EQ(q.Implicit, 'N');
    // Unlike the creator and table lists, this call has no blanks in front of its text.
    EXPECT_EQ(LastText(), "{call dbo." + Proc("CSSGETSEGMENT") + "(?)}");
    // The record still says 'Y' from FG1, so on 2000 and 7.0 the 'N' expected next must really be
    // written.
    std::snprintf(q.Name, sizeof q.Name, "FG2");
    ASSERT_EQ(Vec(conn)->pCssGetSpcData(conn, &q), 0);
    EXPECT_EQ(q.DefSeg, Is65() ? 'Y' : 'N');   // 6.5: any status; else bit 0x10

    CSS_TspRec none{};
    none.pDBA = q.pDBA;
    std::snprintf(none.Name, sizeof none.Name, "NOPE");
    EXPECT_EQ(Vec(conn)->pCssGetSpcData(conn, &none), CSSERR_CACHENOTFND);
    EXPECT_STREQ(Edata().Token1, "DBAlias=MSS Spc=NOPE");
    // Not found leaves the record as it was: Type is still the 0 it started with, not the 'A' of a
    // segment that was read.
    EXPECT_EQ(none.Type, 0);
    if (Is65()) {
        // A name no 6.5 segment can have: not found without a call.
        std::snprintf(none.Name, sizeof none.Name, "%s", std::string(31, 'S').c_str());
        vymprocs::Reset();
        // A segment name that is too long is answered as not found, whereas a creator pattern that
        // is too long for 6.5 is a failure.
        EXPECT_EQ(Vec(conn)->pCssGetSpcData(conn, &none), CSSERR_CACHENOTFND);
        EXPECT_TRUE(vymprocs::Log().empty());
    }

    // The mirror's segments: 2000 and 7.0 one file group, 6.5 three segments.
    CSS_SLCtlRec l{};
    l.pDBA = q.pDBA;
    l.hListHeap = Heap();
    ASSERT_EQ(Vec(conn)->pCssGetSpcList(conn, &l), 0);
    EXPECT_EQ(l.NumRecs, Is65() ? 3 : 1);
    EXPECT_STREQ(l.pSpcList->Name, Is65() ? "system" : "PRIMARY");
    EXPECT_EQ(l.pSpcList->Type, 'A');
    EXPECT_EQ(LastText(), "{call dbo." + Proc("CSSSEGLIST") + "}");
    vymprocs::Reset();
    // An empty result is scripted in place of the mirror's segments, since the mirror has at least
    // one on each release.
    vymprocs::Script("MSS", Proc("CSSSEGLIST"), {}, {});
    CSS_SLCtlRec e{};
    e.pDBA = q.pDBA;
    e.hListHeap = Heap();
    EXPECT_EQ(Vec(conn)->pCssGetSpcList(conn, &e), CSSERR_CACHENOTFND);
    EXPECT_STREQ(Edata().Token1, "Segments");
    EXPECT_EQ(e.NumRecs, 0);
}

TEST_P(MssCallTest, SignatureCaseAndItsFailures)
{
    AddMss();
    s_RDBConnCB* conn = Conn();
    // Only a capital "T" turns case-sensitive comparison on. A small "t", an empty string and "F"
    // all turn it off.
    struct Case {
        const char* c;
        uint8_t sensitive;
    } cases[] = {{"T", 1}, {"t", 0}, {"", 0}, {"F", 0}};
    for (const Case& k : cases) {
        vymprocs::Reset();
        vymprocs::Script("MSS", Proc("CSSGETSIGNATURE"), {},
                         {Row{std::string("Jan 01 2001 12:00AM"), std::string("pubs"), std::string(k.c)}});
        // 7 is neither of the two values the driver sets, so the check below can tell a written
        // setting from an untouched one.
        conn->pAttr->CompareCaseSensitive = 7;
        s_CSS_DBSigRec sig{};
        ASSERT_EQ(Vec(conn)->pCssGetDbmSign(conn, &sig), 0);
        // The date and the database name are joined with nothing between them.
        EXPECT_STREQ(sig.DBSignature, "Jan 01 2001 12:00AMpubs");
        EXPECT_EQ(conn->pAttr->CompareCaseSensitive, k.sensitive) << k.c;
    }
    EXPECT_EQ(LastText(), "{call dbo." + Proc("CSSGETSIGNATURE") + "}");

    // A failed call leaves the connection's setting; no row is a failure.
    conn->pAttr->CompareCaseSensitive = 7;
    vymprocs::Reset();
    vymprocs::Script("MSS", Proc("CSSGETSIGNATURE"), {}, {});
    VymTrcCapture(1);
    s_CSS_DBSigRec sig{};
    // A missing row is passed on as end of data and traced as an exception, not turned into the
    // not-found answer the lists give.
    EXPECT_EQ(Vec(conn)->pCssGetDbmSign(conn, &sig), RDB_END_OF_DATA);
    EXPECT_EQ(Traced("EXCP", Fn("GSig")), 1);
    EXPECT_EQ(conn->pAttr->CompareCaseSensitive, 7);
    if (!Is65()) {
        // ProcDate and CurrDB beyond the 64 characters of DBSignature.
        vymprocs::Reset();
        // 40 + 30 = 70 characters, 6 too many. The row also says "T", so a setting that is still 7
        // shows that it is not changed when the signature is refused.
        vymprocs::Script("MSS", Proc("CSSGETSIGNATURE"), {},
                         {Row{std::string(40, 'D'), std::string(30, 'B'), std::string("T")}});
        EXPECT_EQ(Vec(conn)->pCssGetDbmSign(conn, &sig), KQT_FAILED);
        EXPECT_STREQ(Edata().Token1, "DBSignature");
        EXPECT_EQ(conn->pAttr->CompareCaseSensitive, 7);
    }
}

TEST_P(MssCallTest, SignatureOwnerComesFromTheConnection)
{
    AddMss();
    s_RDBConnCB* conn = Conn();
    // Kept so that the connection gets its own owner back at the end of the test.
    const char* keep = conn->pDBAliasStoredProcQual;
    struct Case {
        const char* owner;
        std::string text;
    } cases[] = {{"sp_", "{call sp_" + Proc("CSSGETSIGNATURE") + "}"},
                 {"SP_", "{call SP_." + Proc("CSSGETSIGNATURE") + "}"},
                 {"dbo", "{call dbo." + Proc("CSSGETSIGNATURE") + "}"}};
    for (const Case& k : cases) {
        conn->pDBAliasStoredProcQual = k.owner;
        vymprocs::Reset();
        s_CSS_DBSigRec sig{};
        // The result is not checked, because only the text sent to the engine matters here.
        Vec(conn)->pCssGetDbmSign(conn, &sig);
        EXPECT_EQ(LastText(), k.text) << k.owner;
    }
    conn->pDBAliasStoredProcQual = "a;b";
    vymprocs::Reset();
    s_CSS_DBSigRec sig{};
    // An owner set on the connection passes the same check as one from the alias block, and is
    // refused before any call is made.
    EXPECT_EQ(Vec(conn)->pCssGetDbmSign(conn, &sig), KQT_FAILED);
    EXPECT_STREQ(Edata().Token1, "StoredProcQual");
    EXPECT_TRUE(vymprocs::Log().empty());
    conn->pDBAliasStoredProcQual = keep;
}

// Through catalog services: tables, creators (7017 when none matches) and
// the signature.
TEST_P(MssCallTest, ThroughCatalogServices)
{
    AddMss();
    // The expected signature is the mirror's own date directly followed by its database name,
    // vymcat.
    ExpectThroughCatalogServices("MSS", "Jan  1 2001 12:00AMvymcat");
}

// Runs each test above once per entry of kMssReleases. The expectations branch on Is65(), so a
// further release would be held to those of 2000 and 7.0.
INSTANTIATE_TEST_SUITE_P(Releases, MssCallTest, ::testing::ValuesIn(kMssReleases), MssParamName);

}  // namespace
