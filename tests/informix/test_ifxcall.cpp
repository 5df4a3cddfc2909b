// The catalog procedure call of the Informix drivers: statement texts from
// the engine's call log (owners of 1, 8, 9 and 30 characters), owners
// outside the safe form refused before any call, faults at the open, at
// fetch k and at allocation k, and the not-found answer of a single-row
// procedure, on both releases.
#include "ifxfix.h"

namespace {

using IfxCallTest = IfxTest;
using vymprocs::At;
using vymprocs::Row;

// Counts the entries by following pNext, and a null head gives 0. The fault cases need this count
// of their own, because there NumRecs does not tell how many entries were kept.
int Chain(const s_CSSTblList* e)
{
    int n = 0;
    for (; e; e = e->pNext)
        ++n;
    return n;
}

// Holds the request of a list call, which is also where the driver leaves its answer: the chain in
// pTblList and the count in NumRecs. Read both before the next Run, which clears them.
class ListCall {
public:
    CSS_TLCtlRec req{};
    int16_t Run(IfxTest* t, s_RDBConnCB* conn, s_CSS_IntDBAlias* dba, KQT_HHEAP heap, const char* cid = "%",
                const char* name = "%", char synonyms = 'Z')
    {
        req = CSS_TLCtlRec{};
        req.pDBA = dba;
        req.hListHeap = heap;
        req.SelMode = 3;
        req.EleType1 = 'T';
        req.EleType2 = 'V';
        req.EleType3 = 'Z';
        req.EleType4 = synonyms;
        // The pattern goes in as an argument of "%s", since the default "%" would be a broken
        // format string. One longer than the field is cut and still terminated.
        std::snprintf(req.CidName, sizeof req.CidName, "%s", cid);
        std::snprintf(req.TblName, sizeof req.TblName, "%s", name);
        (void)t;
        return CssConnVec(conn)->pCssGetTblList(conn, &req);
    }
};

TEST_P(IfxCallTest, TheOwnerEndsInColumn27AndLongerOwnersFollowTheKeyword)
{
    // With 9 characters the padding has just run out, and 30 is the longest owner accepted, as the
    // next test has 31 refused.
    for (size_t n : {size_t{1}, size_t{8}, size_t{9}, size_t{30}}) {
        std::string owner(n, 'o');
        std::string alias = "IFX" + std::to_string(n);
        AddIfx(owner, alias.c_str());
        s_RDBConnCB* conn = Conn(alias.c_str());
        vymprocs::Reset();
        ListCall l;
        ASSERT_EQ(l.Run(this, conn, Dba(alias.c_str()), Heap()), 0) << n << ": " << Edata().Token1;
        // The keyword takes 17 characters. An owner of 1 gets 8 blanks, so its quote stands at
        // offset 25 and the owner in column 27; an owner of 8 gets 1 blank, has its quote at
        // offset 18 and again ends in column 27.
        std::string expected = "EXECUTE PROCEDURE" + std::string(n < 9 ? 9 - n : 0, ' ') + "\"" + owner + "\"." +
                               Proc("CSSLTBL") + "(?,?,?,?,?,?,?)";
        EXPECT_EQ(LastText(), expected) << n;
        // For 30 characters the unsigned 26 - n would wrap around, and the owner ends past column
        // 27 anyway.
        if (n <= 9) {
            EXPECT_EQ(LastText().find('"'), 26u - n) << n;   // column 27 - n
        }
        EXPECT_EQ(Count("close"), 1);
        EXPECT_EQ(Chain(l.req.pTblList), 3);
        EXPECT_EQ(l.req.NumRecs, 3);
    }
}

TEST_P(IfxCallTest, AnOwnerOutsideTheSafeFormIsRefusedBeforeAnyCall)
{
    AddIfx();
    s_RDBConnCB* conn = Conn();
    // A copy, so that the bad owners never reach the alias block the connection uses.
    s_CSS_IntDBAlias bad = *Dba();
    std::string longer(31, 'o');
    // The last owner has 31 characters, one more than the longest accepted. The others are empty
    // or hold a quote, a blank, an apostrophe or a semicolon.
    for (const char* owner : {"vym\".x", "", "a b", "o'x", "x;y", longer.c_str()}) {
        bad.pStoredProcQual = owner;
        vymprocs::Reset();
        Fresh();
        int before = VymSysErrCount();
        ListCall l;
        EXPECT_EQ(l.Run(this, conn, &bad, Heap()), KQT_FAILED) << owner;
        EXPECT_EQ(Edata().ExtCode, CSSERR_INVALID_PARM);
        EXPECT_STREQ(Edata().Token1, "StoredProcQual");
        EXPECT_TRUE(vymprocs::Log().empty());
        EXPECT_EQ(VymSysErrCount(), before + 1);
    }
}

TEST_P(IfxCallTest, FaultsCloseTheCursorOnceAndTheAllocationFailureShiftsOnce)
{
    AddIfx();
    s_RDBConnCB* conn = Conn();
    std::vector<Row> rows;
    for (const char* t : {"a1", "a2", "a3", "a4"})
        rows.push_back(Row{int64_t{0}, std::string("T"), std::string("informix"), std::string(t)});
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
        vymprocs::Script("IFX", Proc("CSSLTBL"), {}, rows);
        std::string what = k.what;
        if (what == "open")
            vymprocs::InjectFault({Proc("CSSLTBL"), 1, At::Open, 1, 7500});
        else if (what == "fetch 3")
            vymprocs::InjectFault({Proc("CSSLTBL"), 1, At::Fetch, 3, 7500});
        else
            VymFaultSet("MemHeapAllocEntry", 3);
        VymTrcClear();
        Fresh();
        int before = VymSysErrCount();
        ListCall l;
        EXPECT_EQ(l.Run(this, conn, Dba(), Heap(), "a%"), k.rc) << what;
        // Disarmed before the checks, so that an allocation fault cannot reach into the next case.
        VymFaultClearAll();
        EXPECT_EQ(Chain(l.req.pTblList), k.kept) << what;
        // NumRecs stays 0 even where two entries hang on the chain, so after a failure it does not
        // measure the list.
        EXPECT_EQ(l.req.NumRecs, 0) << what;
        EXPECT_EQ(Count("close"), k.closes) << what;
        EXPECT_EQ(VymSysErrCount() - before, k.reports) << what;
        EXPECT_EQ(Traced("EXCP", Fn("TLst")), 1) << what;
        EXPECT_EQ(Edata().RetCode, k.rc) << what;
        EXPECT_EQ(Edata().ErrCompId, KQT_COMP_CSS) << what;
        if (k.rc == KQT_FAILED) {
            EXPECT_EQ(Edata().ExtCode, CSSERR_CTLBLKFAIL);
            EXPECT_STREQ(Edata().Token1, "a%.%");
            EXPECT_EQ(Edata().AncCode, 0);   // moved down one level, once
        }
    }
    // Nothing was kept of the failures: the next call reads anew.
    vymprocs::Reset();
    vymprocs::Script("IFX", Proc("CSSLTBL"), {}, rows);
    ListCall l;
    EXPECT_EQ(l.Run(this, conn, Dba(), Heap(), "a%"), 0);
    EXPECT_EQ(l.req.NumRecs, 4);
}

TEST_P(IfxCallTest, AnEmptySingleRowAnswerIs7071WithoutAnErrorTrace)
{
    AddIfx();
    s_RDBConnCB* conn = Conn();
    VymTrcCapture(1);
    Fresh();
    int before = VymSysErrCount();
    CSS_TblRec q;
    CSS_ObjRec o;
    s_CSS_IntCID c;
    // No row is an answer and not a fault: the error data is filled in, but the trace shows a
    // standard exit with 7071 and no system error is reported.
    EXPECT_EQ(GetTbl(conn, "informix", "nothing", &q, &o, &c), CSSERR_CACHENOTFND);
    EXPECT_EQ(Edata().ExtCode, CSSERR_CACHENOTFND);
    EXPECT_STREQ(Edata().Token1, "informix.nothing");
    EXPECT_EQ(Edata().RetCode, CSSERR_CACHENOTFND);
    EXPECT_EQ(Traced("EXCP", Fn("GTbl")), 0);
    EXPECT_EQ(Traced("STDX", Fn("GTbl"), "MyRet=7071"), 1);
    EXPECT_EQ(VymSysErrCount(), before);
    EXPECT_EQ(Count("close"), 1);
}

TEST_P(IfxCallTest, ExactNamesLongerThanTheirFieldAre7071WithoutACallPatternsAreCut)
{
    AddIfx();
    s_RDBConnCB* conn = Conn();
    std::string longOwner(Rel().Owner + 1, 'o'), longName(Rel().Name_ + 1, 'n');
    CSS_TblRec q;
    CSS_ObjRec o;
    s_CSS_IntCID c;
    vymprocs::Reset();
    // Cutting an exact name could find another object whose name is the shortened one, so the
    // driver answers not found by itself.
    EXPECT_EQ(GetTbl(conn, longOwner.c_str(), "customer", &q, &o, &c), CSSERR_CACHENOTFND);
    // Where the width already reaches CSS_NAME_LEN - 1, one more character would leave no room for
    // the terminator in an array of CSS_NAME_LEN.
    if (Rel().Name_ < CSS_NAME_LEN - 1) {
        EXPECT_EQ(GetTbl(conn, "informix", longName.c_str(), &q, &o, &c), CSSERR_CACHENOTFND);
    }
    EXPECT_TRUE(vymprocs::Log().empty());
    // A name of exactly the field's width is sent whole.
    std::string full(Rel().Name_, 'n');
    EXPECT_EQ(GetTbl(conn, "informix", full.c_str(), &q, &o, &c), CSSERR_CACHENOTFND);
    // The return code is the same as for the names too long, so only the logged open proves that
    // this one was sent.
    ASSERT_EQ(Count("open"), 1);
    // Patterns are cut to their fields.
    vymprocs::Reset();
    ListCall l;
    std::string pat = std::string(Rel().Owner, 'i') + "xyz";
    EXPECT_EQ(l.Run(this, conn, Dba(), Heap(), pat.c_str(), "%"), CSSERR_CACHENOTFND);
    ASSERT_EQ(Count("open"), 1);
    for (const vymprocs::LogEntry& e : vymprocs::Log()) {
        if (e.what != "open")
            continue;
        // The part that fits must be among the logged arguments and the pattern with its "xyz"
        // must not, which tells a cut from a pattern sent whole.
        EXPECT_NE(e.detail.find(std::string(Rel().Owner, 'i')), std::string::npos) << e.detail;
        EXPECT_EQ(e.detail.find(pat), std::string::npos) << e.detail;
    }
}

INSTANTIATE_TEST_SUITE_P(Releases, IfxCallTest, ::testing::ValuesIn(kIfxReleases), IfxParamName);

}  // namespace
