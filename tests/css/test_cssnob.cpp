// The named objects against the fake driver's fixture: the product gates,
// sequences, synonyms and aliases, routines, triggers, object texts, user
// types, rules and defaults, and their operations.
#include "cssfix.h"
#include "cssnobj.h"

#include <string>
#include <vector>

namespace {

// Gives the tests below short forms for alias setup, creator lookup, call counting and error
// checks. A locate leaves the cache locks it took bound to the calling thread, so the tests call
// Release once they are done locating. The record pointers they go on using stay good because
// nothing has deleted the records in between.
class CssNobTest : public CssTblTest {
protected:
    // A DB alias in the directory and the cache, served by the fake driver
    // when its release is the driver's.
    s_CSS_IntDBAlias* NewAlias(const char* name, char type, uint16_t ver = kFakeDrvVer)
    {
        // The record goes into the directory before CSSCreateDBAlias makes its cache entry. The
        // result is checked with EXPECT because gtest allows ASSERT in void functions only. After
        // a failure the helper therefore still returns, and a test that depends on the alias
        // checks the pointer itself.
        DSS_DBAliasRec rec = AliasRec(name, type, ver);
        AddAlias(rec);
        EXPECT_EQ(CSSCreateDBAlias(&rec), 0);
        return Alias(name);
    }
    s_CSS_IntCID* Cid(const char* alias, const char* name)
    {
        // The locate's return code is dropped on purpose: cid starts null, so a creator that is
        // not cached comes back as null. ACreatorMetInsideALoad relies on that to show that SALES
        // is still new. The lock is released before the return, so the caller holds a plain
        // pointer.
        s_CSS_IntCID* cid = nullptr;
        CSSCacheLocCid(Alias(alias), "", name, &cid);
        CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
        return cid;
    }
    // Taken before and after a step. Equal numbers show that the step was answered without going
    // to the driver.
    int AllCalls() { return ctl->CallCount(-1); }
    void Release() { CSSUnBindChain(0, 0, CSS_UNBIND_ALL); }
    // The error area holds nothing but ErrCompId and RetCode.
    void ExpectOnlyRetCode(int16_t rc)
    {
        // The expected area is zero but for two fields and is compared byte by byte, so a leftover
        // token, ExtCode or AuxCode makes the check fail. The message prints ExtCode and Token1,
        // which usually tell which error got in.
        ERR_ExtErr e{};
        e.ErrCompId = KQT_COMP_CSS;
        e.RetCode = rc;
        EXPECT_EQ(std::memcmp(&Edata(), &e, sizeof e), 0) << "ExtCode=" << Edata().ExtCode << " " << Edata().Token1;
    }
    void TearDown() override
    {
        // An armed allocation fault would otherwise still be waiting when the base class cleans
        // up, and could strike there instead of in the test.
        VymFaultClearAll();
        CssTblTest::TearDown();
    }
};

// ---- product gates --------------------------------------------------------------------

struct GateCase {
    CssGate Gate;
    char Type;
    uint16_t Ver;
    // For an admitted row the test demands merely that the gate's own refusal does not appear. The
    // locate of NOSUCH may still fail for another reason.
    bool Admits;
};

// One row per product and release that the gates tell apart.
const GateCase kGateCases[] = {
    {CSS_GATE_SEQUENCE, 'O', 36, true},    {CSS_GATE_SEQUENCE, 'C', 29, true},
    {CSS_GATE_SEQUENCE, 'C', 28, false},   {CSS_GATE_SEQUENCE, 'C', 3, false},
    {CSS_GATE_SEQUENCE, 'G', 26, false},
    {CSS_GATE_SEQUENCE, 'M', 16, false},   {CSS_GATE_SYNONYM, 'O', 11, true},
    {CSS_GATE_SYNONYM, 'I', 21, true},     {CSS_GATE_SYNONYM, 'C', 29, false},
    {CSS_GATE_SYNONYM, '2', 6, false},     {CSS_GATE_SYNONYM, 'S', 15, false},
    {CSS_GATE_SYNONYM, 'G', 26, false},    {CSS_GATE_SYNONYM, 'M', 16, false},
    {CSS_GATE_ALIAS, 'C', 29, true},       {CSS_GATE_ALIAS, '2', 5, true},
    {CSS_GATE_ALIAS, 'O', 36, false},      {CSS_GATE_ALIAS, 'I', 20, false},
    {CSS_GATE_PROCEDURE, 'M', 16, false},  {CSS_GATE_PROCEDURE, '2', 5, false},
    {CSS_GATE_PROCEDURE, '2', 6, true},    {CSS_GATE_PROCEDURE, 'G', 26, true},
    {CSS_GATE_PROCEDURE, 'S', 14, true},   {CSS_GATE_PROCEDURE, 'I', 20, true},
    {CSS_GATE_PROCEDURE, 'C', 0, false},   {CSS_GATE_FUNCTION, '2', 6, true},
    {CSS_GATE_FUNCTION, 'S', 15, true},    {CSS_GATE_FUNCTION, 'G', 26, true},
    {CSS_GATE_FUNCTION, 'S', 14, false},   {CSS_GATE_FUNCTION, 'G', 25, false},
    {CSS_GATE_FUNCTION, 'I', 21, false},   {CSS_GATE_FUNCTION, 'C', 28, true},
    {CSS_GATE_FUNCTION, 'O', 9, true},     {CSS_GATE_PACKAGE, 'O', 36, true},
    {CSS_GATE_PACKAGE, 'C', 29, false},    {CSS_GATE_PACKAGE, 'S', 15, false},
    {CSS_GATE_TRIGGER, '2', 5, false},     {CSS_GATE_TRIGGER, '2', 6, true},
    {CSS_GATE_TRIGGER, 'M', 16, false},    {CSS_GATE_TRIGGER, 'C', 29, true},
};

// The expected refusal texts are spelled out here rather than taken from CssGateText, so the test
// compares two independent sources. Procedure, function and trigger share the default text; a gate
// added later lands there too unless it gets its own case.
const char* GateTag(CssGate g)
{
    switch (g) {
    case CSS_GATE_SEQUENCE:
        return "NOT_SUPPORTED_BY_DBMS";
    case CSS_GATE_SYNONYM:
    case CSS_GATE_ALIAS:
        return "NoDBMSSupport";
    case CSS_GATE_PACKAGE:
        return "NOT_ORACLE_DBMS";
    default:
        return "NO_DBMS_SUPPORT";
    }
}

// The locate of a gated kind, by the gate.
int16_t LocateByGate(CssGate g, const char* alias, const char* cid, const char* name)
{
    // The record found is thrown away, as the caller looks at the return code and the error area
    // alone. Triggers have no case and would end in KQT_FAILED, which is why the caller skips them
    // first.
    void* rec = nullptr;
    switch (g) {
    case CSS_GATE_SEQUENCE:
        return CSSLocateSeq(alias, cid, name, reinterpret_cast<s_CSSIntSeq**>(&rec));
    case CSS_GATE_SYNONYM:
        return CSSLocateSyn(alias, cid, name, reinterpret_cast<s_CSSIntSyn**>(&rec));
    case CSS_GATE_ALIAS:
        return CSSLocateAls(alias, cid, name, reinterpret_cast<s_CSSIntAls**>(&rec));
    case CSS_GATE_PROCEDURE:
        return CSSLocatePrc(alias, cid, name, reinterpret_cast<s_CSSIntPrc**>(&rec));
    case CSS_GATE_FUNCTION:
        return CSSLocateFun(alias, cid, name, reinterpret_cast<s_CSSIntFun**>(&rec));
    case CSS_GATE_PACKAGE:
        return CSSLocatePkg(alias, cid, name, reinterpret_cast<s_CSSIntPkg**>(&rec));
    default:
        return KQT_FAILED;
    }
}

TEST_F(CssNobTest, ProductGatesRefuseWith7005AndTheirTextBeforeAnyDriverCall)
{
    // Numbers the aliases GATE0, GATE1 and so on, so that each row that reaches a locate works
    // with a fresh alias of its own type and release. Trigger rows do not use up a number.
    int n = 0;
    for (const GateCase& c : kGateCases) {
        SCOPED_TRACE(testing::Message() << "gate " << c.Gate << " type " << c.Type << " release " << c.Ver);
        EXPECT_EQ(CssGateAdmits(c.Gate, c.Type, c.Ver), c.Admits);
        EXPECT_STREQ(CssGateText(c.Gate), GateTag(c.Gate));
        // LocateByGate has no locate for a trigger, so these rows test the predicate and the text
        // and stop here.
        if (c.Gate == CSS_GATE_TRIGGER)
            continue;
        // Through the locate: the alias's letter and release decide, with the
        // fake driver serving whatever passes.
        std::string name = "GATE" + std::to_string(n++);
        s_CSS_IntDBAlias* dba = NewAlias(name.c_str(), c.Type, c.Ver);
        ASSERT_NE(dba, nullptr);
        // Counted after the alias is made, so driver calls during its creation are not charged to
        // the gate. The error area is cleared next, as AuxCode must be 0 after a refusal and a
        // value left by the previous row would spoil that.
        const int before = AllCalls();
        KqtErrClear(&Edata());
        int16_t rc = LocateByGate(c.Gate, name.c_str(), "KQTDEMO", "NOSUCH");
        Release();
        if (c.Admits) {
            // Past the gate: a driver may still lack the member (7005 naming it), never the gate's refusal.
            EXPECT_FALSE(rc == CSSERR_INFO_UNAVAIL && std::string(Edata().Token1) == GateTag(c.Gate)) << Edata().Token1;
        } else {
            EXPECT_EQ(rc, CSSERR_INFO_UNAVAIL);
            EXPECT_EQ(Edata().ExtCode, CSSERR_INFO_UNAVAIL);
            EXPECT_STREQ(Edata().Token1, GateTag(c.Gate));
            EXPECT_EQ(Edata().AuxCode, 0);   // nothing moved
            EXPECT_EQ(AllCalls(), before);
        }
    }
}

// ---- sequences ---------------------------------------------------------------------------

TEST_F(CssNobTest, ASequenceIsReadOnceAndItsNewCreatorTakesTheDriversOwner)
{
    // The request uses lower-case names and the record comes back in upper case, so the names are
    // folded on the way. The caller passed no number for the creator, so the 7 found in its
    // DBMSIntID can come from the driver's answer alone.
    s_CSSIntSeq* seq = nullptr;
    ASSERT_EQ(CSSLocateSeq("FAKE", "kqtdemo", "order_seq", &seq), 0);
    Release();
    ASSERT_NE(seq, nullptr);
    EXPECT_EQ(Calls(128), 1);
    EXPECT_STREQ(seq->pName, "ORDER_SEQ");
    EXPECT_STREQ(seq->pCid->pCIDName, "KQTDEMO");
    EXPECT_EQ(seq->pCid->DBMSIntID, 7);
    EXPECT_EQ(seq->DBMSIntID, 500);
    EXPECT_STREQ(seq->pIncr, "1");
    EXPECT_STREQ(seq->pMinValue, "1");
    EXPECT_STREQ(seq->pMaxValue, "999999");
    EXPECT_EQ(seq->pDType, nullptr);
    EXPECT_EQ(Calls(204), 1);   // internalised once
    s_CSSIntSeq* again = nullptr;
    ASSERT_EQ(CSSLocateSeq("FAKE", "KQTDEMO", "ORDER_SEQ", &again), 0);
    Release();
    // Pointer equality is the proof of a cache hit: the upper-case request gives the very record
    // that the lower-case one made, and the read count stays at 1.
    EXPECT_EQ(again, seq);
    EXPECT_EQ(Calls(128), 1);
    // A second sequence goes in front; an empty MinValue keeps the driver's pointer.
    s_CSSIntSeq* big = nullptr;
    ASSERT_EQ(CSSLocateSeq("FAKE", "KQTDEMO", "BIG_SEQ", &big), 0);
    Release();
    // BIG_SEQ was cached last and heads the creator's chain, with ORDER_SEQ behind it. It also has
    // a user type, so the type's name and creator are filled and Udt is 1, while ORDER_SEQ has no
    // type name at all.
    EXPECT_EQ(big->pCid->pSeq, big);
    EXPECT_EQ(big->pNext, seq);
    EXPECT_EQ(big->pMinValue, nullptr);
    EXPECT_STREQ(big->pDType, "MONEY");
    EXPECT_STREQ(big->pDTypeCid, "KQTDEMO");
    EXPECT_EQ(big->Udt, 1);
}

TEST_F(CssNobTest, NamesAreFoldedWhereTheCatalogKeepsLowerCase)
{
    s_RDBConnCB* conn = Conn("FAKE");
    // With this setting the creator is kept as "kqtdemo" although the test asks for "KQTDEMO".
    // Both spellings of the sequence then reach one record, with one driver read between them.
    conn->pAttr->CatalogIDCase = 'M';
    s_CSSIntSeq* seq = nullptr;
    s_CSSIntSeq* again = nullptr;
    ASSERT_EQ(CSSLocateSeq("FAKE", "KQTDEMO", "lower_seq", &seq), 0);
    ASSERT_EQ(CSSLocateSeq("FAKE", "KQTDEMO", "LOWER_SEQ", &again), 0);
    Release();
    EXPECT_EQ(again, seq);
    EXPECT_EQ(Calls(128), 1);
    EXPECT_STREQ(seq->pCid->pCIDName, "kqtdemo");
    // Compared with case: the upper-case name is not the cached one, and
    // the driver is asked; its answer is the record cached already.
    conn->pAttr->CompareCaseSensitive = 1;
    Alias("FAKE")->Sensitive = 1;   // as the last load left it
    ASSERT_EQ(CSSLocateSeq("FAKE", "kqtdemo", "LOWER_SEQ", &again), 0);
    Release();
    EXPECT_EQ(Calls(128), 2);
    EXPECT_EQ(again, seq);
    EXPECT_EQ(seq->pNext, nullptr);
    conn->pAttr->CatalogIDCase = 0;
    conn->pAttr->CompareCaseSensitive = 0;
}

TEST_F(CssNobTest, NotInTheCatalogAnswers7021WithOnlyErrCompIdAndRetCode)
{
    // Capture starts before the failing locate so that the count below covers it. A missing object
    // is an ordinary answer and must not leave an "Error Exit" in the trace.
    VymTrcCapture(1);
    // The output starts as a made-up non-null pointer. Finding null afterwards shows that the
    // locate cleared it, not that it was null all along.
    s_CSSIntSeq* seq = reinterpret_cast<s_CSSIntSeq*>(1);
    EXPECT_EQ(CSSLocateSeq("FAKE", "KQTDEMO", "GONE_SEQ", &seq), CSSERR_OBJ_NOT_FOUND);
    Release();
    EXPECT_EQ(seq, nullptr);
    ExpectOnlyRetCode(CSSERR_OBJ_NOT_FOUND);
    EXPECT_EQ(CountTrace("EXCP", "Error Exit"), 0);
    // Not remembered: the driver is asked again.
    EXPECT_EQ(CSSLocateSeq("FAKE", "KQTDEMO", "GONE_SEQ", &seq), CSSERR_OBJ_NOT_FOUND);
    Release();
    // Two locates, two reads: a miss leaves nothing in the cache that would answer the second
    // request.
    EXPECT_EQ(Calls(128), 2);
    // An alias the cache does not hold: the alias lookup's own answer.
    EXPECT_EQ(CSSLocateSeq("NOALIAS", "KQTDEMO", "ORDER_SEQ", &seq), CSSERR_DBALIAS_UNKNOWN);
    Release();
}

TEST_F(CssNobTest, ASequenceWhoseNamesCannotBeSunkIsNotCached)
{
    // This first locate is needed for the fault count. With creator and connection already in
    // place, the strings sunk next belong to BIG_SEQ, so the second one is its increment, as
    // Token1 "Incr" confirms. Without it the fault could strike an earlier string.
    s_CSSIntSeq* seq = nullptr;
    ASSERT_EQ(CSSLocateSeq("FAKE", "KQTDEMO", "ORDER_SEQ", &seq), 0);   // creator and connection in place
    Release();
    VymFaultSet("MemSinkString", 2);   // the increment
    EXPECT_EQ(CSSLocateSeq("FAKE", "KQTDEMO", "BIG_SEQ", &seq), CSSERR_STRSINKFAIL);
    Release();
    EXPECT_EQ(Edata().ExtCode, CSSERR_STRSINKFAIL);
    EXPECT_STREQ(Edata().Token1, "Incr");
    EXPECT_EQ(seq, nullptr);
    // Walks the whole chain of the creator, since a record linked before its strings were complete
    // would show up here even though the output pointer is null.
    for (s_CSSIntSeq* q = Cid("FAKE", "KQTDEMO")->pSeq; q; q = q->pNext)
        EXPECT_STRNE(q->pName, "BIG_SEQ");
}

TEST_F(CssNobTest, RemovingACreatorFreesItsSequencesAndRoutines)
{
    s_CSS_IntDBAlias* ora = NewAlias("ORA", 'O');
    s_CSSIntSeq* seq = nullptr;
    s_CSSIntPkg* pkg = nullptr;
    ASSERT_EQ(CSSLocateSeq("ORA", "KQTDEMO", "ORDER_SEQ", &seq), 0);
    ASSERT_EQ(CSSLocatePkg("ORA", "KQTDEMO", "BILLING", &pkg), 0);
    Release();
    // The creator is fetched from the record before CSSCacheDelSeq, because the sequence must not
    // be read once it has been deleted.
    s_CSS_IntCID* cid = seq->pCid;
    // The sequence is removed by itself, which empties its chain, while the package stays.
    // Deleting the creator thus has to deal with a creator that still owns a routine.
    ASSERT_EQ(CSSCacheDelSeq(cid, seq), 0);
    EXPECT_EQ(cid->pSeq, nullptr);
    ASSERT_EQ(CSSCacheDelCid(cid), 0);
    Release();
    // KQTDEMO was the one creator cached under ORA, so removing it leaves the alias with an empty
    // chain.
    EXPECT_EQ(ora->p1stCID, nullptr);
    // Both are read again.
    ASSERT_EQ(CSSLocatePkg("ORA", "KQTDEMO", "BILLING", &pkg), 0);
    Release();
    // One read came from the first locate of BILLING and one from this repeat. A count of 1 would
    // mean that the package had outlived its creator in the cache.
    EXPECT_EQ(Calls(140), 2);
}

// ---- synonyms and aliases -------------------------------------------------------------------

TEST_F(CssNobTest, SynonymsKeepTheirLinkAndAliasesAreReadOnce)
{
    NewAlias("ORA", 'O');
    s_CSSIntSyn* local = nullptr;
    s_CSSIntSyn* far = nullptr;
    ASSERT_EQ(CSSLocateSyn("ORA", "KQTDEMO", "CUST_SYN", &local), 0);
    ASSERT_EQ(CSSLocateSyn("ORA", "KQTDEMO", "FAR_SYN", &far), 0);
    Release();
    // A synonym without a link keeps a null pointer, not an empty string, so callers can tell a
    // local target from a remote one by testing the pointer.
    EXPECT_EQ(local->pLink, nullptr);
    EXPECT_STREQ(local->pRefName, "CUSTOMER");
    EXPECT_STREQ(far->pLink, "FARLINK");
    EXPECT_STREQ(far->pRefOwner, "FARSCHEMA");
    EXPECT_EQ(far->Public, 1);
    EXPECT_EQ(Calls(224), 2);   // internalised

    s_CSSIntAls* als = nullptr;
    s_CSSIntAls* again = nullptr;
    ASSERT_EQ(CSSLocateAls("FAKE", "KQTDEMO", "FAR_ALS", &als), 0);
    ASSERT_EQ(CSSLocateAls("FAKE", "KQTDEMO", "FAR_ALS", &again), 0);
    Release();
    EXPECT_EQ(als, again);
    EXPECT_STREQ(als->pLocation, "FARLOC");
    // Synonyms and aliases are read through the same driver member: two synonyms make 2 calls, the
    // first locate of FAR_ALS makes 3, and the repeat comes from the cache.
    EXPECT_EQ(Calls(148), 3);

    VymTrcCapture(1);
    EXPECT_EQ(CSSLocateAls("FAKE", "KQTDEMO", "NO_ALS", &als), CSSERR_OBJ_NOT_FOUND);
    Release();
    // The empty text is used in place of "Error Exit", so this check is wider than the one for
    // sequences and expects no EXCP entry for the miss.
    EXPECT_EQ(CountTrace("EXCP", ""), 0);
    ExpectOnlyRetCode(CSSERR_OBJ_NOT_FOUND);
}

// ---- routines -------------------------------------------------------------------------------

TEST_F(CssNobTest, AFailingInternaliseLeavesTheChainUnchanged)
{
    NewAlias("ORA", 'O');
    // Caching a procedure first puts the creator in place. A failed function locate can then be
    // judged by what it does to an existing creator: pFun must stay null and pPrc must still point
    // at the procedure.
    s_CSSIntPrc* prc = nullptr;
    ASSERT_EQ(CSSLocatePrc("ORA", "KQTDEMO", "ADD_ORDER", &prc), 0);   // creator cached
    Release();
    s_CSS_IntCID* cid = prc->pCid;
    // The failure is armed for one call. The driver's routine read goes through and the step that
    // turns its answer into a cached record fails. The same locate further down then succeeds
    // without further setup.
    ctl->Script(static_cast<int>(CssDrvSlot(212)), KQT_FAILED, 1);   // pCssIntFUNProc
    s_CSSIntFun* fun = nullptr;
    EXPECT_EQ(CSSLocateFun("ORA", "KQTDEMO", "TAX", &fun), KQT_FAILED);
    Release();
    EXPECT_EQ(fun, nullptr);
    EXPECT_EQ(cid->pFun, nullptr);
    EXPECT_EQ(cid->pPrc, prc);
    ASSERT_EQ(CSSLocateFun("ORA", "KQTDEMO", "TAX", &fun), 0);
    Release();
    EXPECT_EQ(cid->pFun, fun);
    // A single entry after two attempts shows that the failed one left nothing in the chain.
    EXPECT_EQ(fun->pNext, nullptr);
}

TEST_F(CssNobTest, APackageCachesHeadAndBody)
{
    NewAlias("ORA", 'O');
    s_CSSIntPkg* billing = nullptr;
    s_CSSIntPkg* util = nullptr;
    ASSERT_EQ(CSSLocatePkg("ORA", "KQTDEMO", "BILLING", &billing), 0);
    ASSERT_EQ(CSSLocatePkg("ORA", "KQTDEMO", "UTIL", &util), 0);
    Release();
    // BILLING has a head and a body, UTIL a head alone. A missing body is recorded as number 0 and
    // length 0, and those values are what later tells a text request that there is no second text.
    EXPECT_NE(billing->DBMSIntId, 0);
    EXPECT_NE(billing->ORAIntBdy, 0);
    EXPECT_GT(billing->TextPLen, 0);
    EXPECT_GT(billing->TextBLen, 0);
    EXPECT_EQ(util->TextBLen, 0);
    EXPECT_EQ(util->ORAIntBdy, 0);

    // Texts are handed over in blocks of the memory component. The caller owns them and gives them
    // back through MemFree with the length that came with the text.
    MEM_PubFunc* mem = static_cast<MEM_PubFunc*>(VymCompVector(KQT_COMP_MEM));
    char* t1 = nullptr;
    char* t2 = nullptr;
    int32_t l1 = 0, l2 = 0;
    ASSERT_EQ(CSSAcquireText(billing, CSS_OTYPE_PACKAGE, &t1, &t2, &l1, &l2), 0);
    EXPECT_STREQ(t1, "PACKAGE BILLING IS PROCEDURE RUN; END;");
    EXPECT_STREQ(t2, "PACKAGE BODY BILLING IS PROCEDURE RUN IS BEGIN NULL; END; END;");
    // Lengths count the terminating zero. BILLING's head has 38 characters, so l1 is 39, and that
    // same number is the size to free.
    EXPECT_EQ(l1, static_cast<int32_t>(std::strlen(t1) + 1));
    mem->MemFree(t1, static_cast<uint32_t>(l1), 0);
    mem->MemFree(t2, static_cast<uint32_t>(l2), 0);
    // A made-up pointer shows that a package without a body has its second text set to null, not
    // left as the caller had it.
    t2 = reinterpret_cast<char*>(1);
    ASSERT_EQ(CSSAcquireText(util, CSS_OTYPE_PACKAGE, &t1, &t2, &l1, &l2), 0);
    EXPECT_STREQ(t1, "PACKAGE UTIL IS END;");
    EXPECT_EQ(t2, nullptr);
    EXPECT_EQ(l2, 0);
    mem->MemFree(t1, static_cast<uint32_t>(l1), 0);
}

// ---- texts -------------------------------------------------------------------------------

TEST_F(CssNobTest, TextsByKind)
{
    NewAlias("ORA", 'O');
    // Used to give back the texts that CSSAcquireText hands over; ExpectSameHoldings at the end
    // would notice one that was not freed.
    MEM_PubFunc* mem = static_cast<MEM_PubFunc*>(VymCompVector(KQT_COMP_MEM));
    s_CSSIntPrc* prc = nullptr;
    s_CSSIntFun* fun = nullptr;
    ASSERT_EQ(CSSLocatePrc("ORA", "KQTDEMO", "ADD_ORDER", &prc), 0);
    ASSERT_EQ(CSSLocateFun("ORA", "KQTDEMO", "TAX", &fun), 0);
    s_CSS_IntObj* view = nullptr;
    ASSERT_EQ(CSSLocateTbl("FAKE", nullptr, "KQTDEMO", "CUST_CITY", &view), 0);
    Release();
    // Taken after the locates, because the records they cache stay held. From here on just the
    // text blocks come and go.
    const VymLeaks before = Leaks();
    // Obj is untyped, so Type decides how it is read: a view passes its table record, a routine
    // its own record. The sequence and rule rows pass the procedure merely to have a pointer, as
    // those kinds have no text.
    struct Case {
        void* Obj;
        int16_t Type;
        const char* Text;   // null: none
    } cases[] = {
        {prc, CSS_OTYPE_SEQUENCE, nullptr},
        {prc, CSS_OTYPE_RULE, nullptr},
        {view->pTbl, CSS_OTYPE_VIEW, "SELECT NAME, CITY FROM KQTDEMO.CUSTOMER"},
        {fun, CSS_OTYPE_FUNCTION, "CREATE FUNCTION TAX(A DECIMAL) RETURNS DECIMAL RETURN A * 0.2"},
        {prc, CSS_OTYPE_PROCEDURE, "CREATE PROCEDURE ADD_ORDER(IN ID INTEGER) BEGIN END"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Type);
        const int calls = AllCalls();
        // Both outputs start with values that cannot be right, so a kind without text must really
        // set them to null and 0. The driver call count must not move for such a kind.
        char* t1 = reinterpret_cast<char*>(1);
        int32_t l1 = -1;
        // Without second outputs: the first text only.
        ASSERT_EQ(CSSAcquireText(c.Obj, c.Type, &t1, nullptr, &l1, nullptr), 0);
        if (!c.Text) {
            EXPECT_EQ(t1, nullptr);
            EXPECT_EQ(l1, 0);
            EXPECT_EQ(AllCalls(), calls);
            continue;
        }
        EXPECT_STREQ(t1, c.Text);
        EXPECT_EQ(l1, static_cast<int32_t>(std::strlen(c.Text) + 1));
        mem->MemFree(t1, static_cast<uint32_t>(l1), 0);
    }
    // A procedure leaves a second text alone but gives the body's length.
    char* t1 = nullptr;
    // The value 2 marks the pointer as untouched. A procedure request returns it unchanged and
    // sets l2 to 0, whereas a package request without a body clears the pointer.
    char* t2 = reinterpret_cast<char*>(2);
    int32_t l1 = 0, l2 = -1;
    ASSERT_EQ(CSSAcquireText(prc, CSS_OTYPE_PROCEDURE, &t1, &t2, &l1, &l2), 0);
    EXPECT_EQ(t2, reinterpret_cast<char*>(2));
    EXPECT_EQ(l2, 0);
    mem->MemFree(t1, static_cast<uint32_t>(l1), 0);
    ExpectSameHoldings(before);
    // A driver without the member answers 7005.
    auto saved = vec->pCssGetVueText;
    // Takes the member out of the shared driver vector for one call and puts it back at once. The
    // call is checked with EXPECT, which carries on after a mismatch, so the restore is reached
    // either way.
    vec->pCssGetVueText = nullptr;
    EXPECT_EQ(CSSAcquireText(view->pTbl, CSS_OTYPE_VIEW, &t1, nullptr, &l1, nullptr), CSSERR_INFO_UNAVAIL);
    vec->pCssGetVueText = saved;
    EXPECT_EQ(t1, nullptr);
    Release();
}

// A driver may answer a text request 0 without a text (DB2 UDB 6.10 keeps
// no routine texts): none is reported, length 0, never the cached length
// the request was sized by nor an area the caller held before; the source
// of such a routine is none, without storage.
int16_t NoText(CSS_HCONN, s_CSS_ProcRec*) { return 0; }

TEST_F(CssNobTest, ATextRequestAnsweredWithoutTextReportsNone)
{
    NewAlias("ORA", 'O');
    s_CSSIntPrc* prc = nullptr;
    s_CSSIntFun* fun = nullptr;
    ASSERT_EQ(CSSLocatePrc("ORA", "KQTDEMO", "ADD_ORDER", &prc), 0);
    ASSERT_EQ(CSSLocateFun("ORA", "KQTDEMO", "TAX", &fun), 0);
    Release();
    // The cached lengths are made non-zero by hand so that a wrong answer can be seen. If the
    // request reported the size it had prepared for, l1 would be 40 or 60 instead of 0.
    prc->TextLen = 40;
    fun->TextLen = 60;
    auto saved = vec->pCssGetPrcData;
    // Replaces the routine read for both kinds, since procedures and functions fetch their text
    // through this one member.
    vec->pCssGetPrcData = &NoText;
    const VymLeaks before = Leaks();
    const struct {
        void* Obj;
        int16_t Type;
    } cases[] = {{prc, CSS_OTYPE_PROCEDURE}, {fun, CSS_OTYPE_FUNCTION}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Type);
        char* t1 = reinterpret_cast<char*>(1);
        char* t2 = nullptr;
        int32_t l1 = -1, l2 = -1;
        ASSERT_EQ(CSSAcquireText(c.Obj, c.Type, &t1, &t2, &l1, &l2), 0);
        EXPECT_EQ(t1, nullptr);
        EXPECT_EQ(l1, 0);
        EXPECT_EQ(t2, nullptr);
        EXPECT_EQ(l2, 0);
    }
    // A function's second text: an area the caller held is not handed back.
    char* t1 = nullptr;
    // A function differs from a procedure here: its request clears the second text, while
    // TextsByKind shows a procedure leaving it alone.
    char* t2 = reinterpret_cast<char*>(2);
    int32_t l1 = 0, l2 = 0;
    ASSERT_EQ(CSSAcquireText(fun, CSS_OTYPE_FUNCTION, &t1, &t2, &l1, &l2), 0);
    EXPECT_EQ(t2, nullptr);
    for (int16_t type : {CSS_OTYPE_PROCEDURE, CSS_OTYPE_FUNCTION}) {
        SCOPED_TRACE(type);
        // CSSGetObjSource returns its texts in storage named by this handle. With no text there is
        // nothing to store, so the handle stays 0 and there is nothing for the caller to free.
        KQT_HRTN mem = 0;
        t1 = reinterpret_cast<char*>(1);
        l1 = -1;
        EXPECT_EQ(CSSGetObjSource("ORA", "KQTDEMO", type == CSS_OTYPE_PROCEDURE ? "ADD_ORDER" : "TAX", nullptr, nullptr,
                                  type, &l1, &l2, &t1, &t2, &mem),
                  0);
        EXPECT_EQ(t1, nullptr);
        EXPECT_EQ(l1, 0);
        EXPECT_EQ(mem, 0u);
    }
    vec->pCssGetPrcData = saved;
    ExpectSameHoldings(before);
    Release();
}

// A driver may fail a text request after it handed part of the texts over
// (a package's head before its body failed, a view text before its last
// piece): the failed request gives back every text it holds, as no caller
// takes one from it.
char* DriverText(const char* text, int32_t* size)
{
    *size = static_cast<int32_t>(std::strlen(text) + 1);
    // The block comes from the memory component, as a driver's text does, so the request under
    // test can release it there and the holdings check can see it. The size includes the
    // terminator: "CREATE TRIGGER" gives 15.
    auto* mem = static_cast<MEM_PubFunc*>(VymCompVector(KQT_COMP_MEM));
    auto* blk = static_cast<char*>(mem->MemAlloc(static_cast<uint32_t>(*size), 0));
    std::memcpy(blk, text, static_cast<size_t>(*size));
    return blk;
}
int16_t FailAfterView(CSS_HCONN, s_CSS_ViewRec* q)
{
    // Hands over the text and its length before failing, so the request has a block in hand when
    // the error arrives.
    q->pViewText = DriverText("SELECT NAME FROM", &q->LenViewText);
    return KQT_FAILED;
}
int16_t FailAfterTrigger(CSS_HCONN, s_CSS_TrigRec* q)
{
    q->pText = DriverText("CREATE TRIGGER", &q->TextLen);
    return KQT_FAILED;
}
int16_t FailAfterRoutine(CSS_HCONN, s_CSS_ProcRec* q)
{
    // Fills head and body whatever kind was asked for. The function row thus also receives a body,
    // and the request has to give back both blocks for it, not the first alone.
    q->pTextP = DriverText("PACKAGE BILLING IS", &q->TextPLen);
    q->pTextB = DriverText("PACKAGE BODY BILLING", &q->TextBLen);
    return KQT_FAILED;
}

TEST_F(CssNobTest, AFailedTextRequestGivesBackWhatTheDriverHandedOver)
{
    NewAlias("ORA", 'O');
    s_CSSIntPkg* pkg = nullptr;
    s_CSSIntFun* fun = nullptr;
    ASSERT_EQ(CSSLocatePkg("ORA", "KQTDEMO", "BILLING", &pkg), 0);
    ASSERT_EQ(CSSLocateFun("ORA", "KQTDEMO", "TAX", &fun), 0);
    s_CSS_IntObj* view = nullptr;
    ASSERT_EQ(CSSLocateTbl("FAKE", nullptr, "KQTDEMO", "CUST_CITY", &view), 0);
    s_CSS_IntObj* obj = nullptr;
    ASSERT_EQ(CSSLocateTbl("FAKE", nullptr, "KQTDEMO", "CUSTOMER", &obj), 0);
    // The trigger row needs a cached trigger record, and locating a table does not bring its
    // triggers. They are loaded here, while the real driver member is still in place.
    ASSERT_EQ(CSSGetTblTri(obj->pTbl), 0);
    Release();
    ASSERT_NE(obj->pTbl->pTri, nullptr);
    const auto savedView = vec->pCssGetVueText;
    const auto savedTrig = vec->pCssGetTrgData;
    const auto savedPrc = vec->pCssGetPrcData;
    vec->pCssGetVueText = &FailAfterView;
    vec->pCssGetTrgData = &FailAfterTrigger;
    vec->pCssGetPrcData = &FailAfterRoutine;
    // The snapshot follows the locates and the trigger load, as their cached records remain. What
    // differs after a request can then only be a text that was not given back.
    const VymLeaks before = Leaks();
    const struct {
        void* Obj;
        int16_t Type;
    } cases[] = {{view->pTbl, CSS_OTYPE_VIEW},
                 {obj->pTbl->pTri, CSS_OTYPE_TRIGGER},
                 {fun, CSS_OTYPE_FUNCTION},
                 {pkg, CSS_OTYPE_PACKAGE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Type);
        char* t1 = nullptr;
        char* t2 = nullptr;
        int32_t l1 = -1, l2 = -1;
        EXPECT_EQ(CSSAcquireText(c.Obj, c.Type, &t1, &t2, &l1, &l2), KQT_FAILED);
        EXPECT_EQ(t1, nullptr);
        EXPECT_EQ(l1, 0);
        // Compared after each kind rather than once at the end, so a block left over is reported
        // under the type that caused it.
        ExpectSameHoldings(before);
    }
    vec->pCssGetVueText = savedView;
    vec->pCssGetTrgData = savedTrig;
    vec->pCssGetPrcData = savedPrc;
    Release();
}

// A sequence of a DB2 UDB 7.10 or 6.10 alias is refused at the gate: the
// drivers of those releases have no sequence members to call.
TEST_F(CssNobTest, GetSequenceOfAnEarlierDb2ReleaseIsRefusedAtTheGate)
{
    // The two releases become aliases UDB28 and UDB3. The call count is taken after the alias
    // exists, so an equal number afterwards means that the refusal came ahead of the driver.
    for (uint16_t ver : {uint16_t{28}, uint16_t{3}}) {
        SCOPED_TRACE(ver);
        const std::string name = "UDB" + std::to_string(ver);
        ASSERT_NE(NewAlias(name.c_str(), 'C', ver), nullptr);
        const int calls = AllCalls();
        KqtErrClear(&Edata());
        s_CSS_SEQUENCE seq{};
        EXPECT_EQ(CSSGetSequence(name.c_str(), "KQTDEMO", "ORDER_SEQ", &seq), CSSERR_INFO_UNAVAIL);
        EXPECT_STREQ(Edata().Token1, "NOT_SUPPORTED_BY_DBMS");
        EXPECT_EQ(AllCalls(), calls);
        // The caller's block was zeroed and must still be empty, as a refusal describes no
        // sequence.
        EXPECT_EQ(seq.pSeqName, nullptr);
        Release();
    }
}

// ---- triggers -----------------------------------------------------------------------------

TEST_F(CssNobTest, TriggersAreLoadedOnceInReverseOrder)
{
    s_CSS_IntObj* obj = nullptr;
    ASSERT_EQ(CSSLocateTbl("FAKE", nullptr, "KQTDEMO", "CUSTOMER", &obj), 0);
    s_CSS_IntTbl* t = obj->pTbl;
    ASSERT_EQ(CSSGetTblTri(t), 0);
    // The second request is answered from the loaded chain: the driver read count stays at 1 and
    // the chain still holds three triggers, not six.
    ASSERT_EQ(CSSGetTblTri(t), 0);
    Release();
    EXPECT_EQ(Calls(136), 1);
    std::vector<std::string> names;
    for (s_CSS_IntTri* r = t->pTri; r; r = r->pNext)
        names.push_back(r->pName);
    // Each trigger goes in front of the one before, so walking the chain gives the driver's order
    // backwards: CUST_INS was linked first and ends up last.
    EXPECT_EQ(names, (std::vector<std::string>{"CUST_DEL", "CUST_UPD", "CUST_INS"}));
    EXPECT_EQ(t->TriAvail, CSS_AVAIL_YES);
    EXPECT_EQ(t->pTri->pTbl, t);
    EXPECT_EQ(t->pTri->Del, 'Y');
    EXPECT_EQ(Calls(196), 3);   // internalised one by one

    // A trigger's text; then one dropped since it was cached.
    MEM_PubFunc* mem = static_cast<MEM_PubFunc*>(VymCompVector(KQT_COMP_MEM));
    char* text = nullptr;
    int32_t len = 0;
    ASSERT_EQ(CSSAcquireText(t->pTri, CSS_OTYPE_TRIGGER, &text, nullptr, &len, nullptr), 0);
    EXPECT_STREQ(text, "CREATE TRIGGER CUST_DEL AFTER DELETE ON CUSTOMER");
    mem->MemFree(text, static_cast<uint32_t>(len), 0);
    // A text request reads the trigger from the driver again, through the same member as the load.
    // One scripted miss therefore plays a trigger dropped after it was cached.
    ctl->Script(static_cast<int>(CssDrvSlot(136)), CSSERR_CACHENOTFND, 1);
    VymTrcCapture(1);
    EXPECT_EQ(CSSAcquireText(t->pTri, CSS_OTYPE_TRIGGER, &text, nullptr, &len, nullptr), CSSERR_CACHENOTFND);
    // Unlike a locate that finds nothing, this miss counts as an error and is traced. The record
    // was in the cache, so the driver was expected to know it.
    EXPECT_EQ(CountTrace("EXCP", "Error Exit", "CSSAcquireText"), 1);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(len, 0);

    // Emptied, the chain is loaded again on the next request.
    ASSERT_EQ(CSSCacheDelTri(t, nullptr), 0);
    EXPECT_EQ(t->pTri, nullptr);
    EXPECT_EQ(t->TriAvail, CSS_AVAIL_UNKNOWN);
    ASSERT_EQ(CSSGetTblTri(t), 0);
    Release();
    // The four reads are the first load, the text of CUST_DEL, the scripted miss and the load
    // after the chain was emptied.
    EXPECT_EQ(Calls(136), 4);
}

TEST_F(CssNobTest, TriggerAnswersForViewsTablesWithoutAndFailedReads)
{
    s_CSS_IntObj* view = nullptr;
    s_CSS_IntObj* orders = nullptr;
    ASSERT_EQ(CSSLocateTbl("FAKE", nullptr, "KQTDEMO", "CUST_CITY", &view), 0);
    ASSERT_EQ(CSSLocateTbl("FAKE", nullptr, "KQTDEMO", "ORDERS", &orders), 0);
    // A view is refused before the driver is asked, as the count of 0 in the next line shows.
    EXPECT_EQ(CSSGetTblTri(view->pTbl), CSSERR_NOT_TABLE);
    EXPECT_EQ(Calls(136), 0);
    // A failed read is not taken for "no triggers".
    ctl->Script(static_cast<int>(CssDrvSlot(136)), RDB_DBMS_ERROR, 1);
    EXPECT_EQ(CSSGetTblTri(orders->pTbl), RDB_DBMS_ERROR);
    // The state stays unknown after an error, and that is what makes the next request ask again.
    // Recording "none" here would hide the table's triggers until the cache was emptied.
    EXPECT_EQ(orders->pTbl->TriAvail, CSS_AVAIL_UNKNOWN);
    // None: asked once, remembered.
    EXPECT_EQ(CSSGetTblTri(orders->pTbl), CSSERR_CACHENOTFND);
    EXPECT_EQ(CSSGetTblTri(orders->pTbl), CSSERR_CACHENOTFND);
    Release();
    // The failed read and the one that found nothing make 2. The last request is answered from
    // CSS_AVAIL_NO.
    EXPECT_EQ(Calls(136), 2);
    EXPECT_EQ(orders->pTbl->TriAvail, CSS_AVAIL_NO);
}

// ---- user types, rules, defaults --------------------------------------------------------------

TEST_F(CssNobTest, UserTypesAreFoundByNumberAcrossCreatorsAndTakeTheDriversCreator)
{
    s_CSS_IntDBAlias* dba = Alias("FAKE");
    s_CSSIntUdt* zip = nullptr;
    // Neither creator nor name: the creator comes from the driver's answer.
    ASSERT_EQ(CSSLocateUdt(dba, nullptr, nullptr, 102, &zip), 0);
    Release();
    ASSERT_NE(zip, nullptr);
    EXPECT_STREQ(zip->pName, "ZIP");
    EXPECT_STREQ(zip->pBaseName, "CHAR");
    EXPECT_STREQ(zip->pCid->pCIDName, "SALES");
    EXPECT_EQ(zip->pCid->DBMSIntID, 8);
    // The type remembers that a rule is bound to it by number, but pRul stays null: locating the
    // type does not load the rule. MONEY has no rule, so its number and flag are both 0.
    EXPECT_EQ(zip->RulIntId, 201);
    EXPECT_EQ(zip->Rule, 1);
    EXPECT_EQ(zip->pRul, nullptr);
    // Named creator not cached: created with the driver's number.
    s_CSSIntUdt* money = nullptr;
    ASSERT_EQ(CSSLocateUdt(dba, "KQTDEMO", "MONEY", 0, &money), 0);
    Release();
    EXPECT_EQ(money->pCid->DBMSIntID, 7);
    EXPECT_EQ(money->RulIntId, 0);
    EXPECT_EQ(money->Rule, 0);
    EXPECT_EQ(Calls(68), 2);
    // Cached: by number under any creator, without the driver.
    s_CSSIntUdt* again = nullptr;
    // 101 is MONEY's number. With neither creator nor name given, the search goes through the
    // creators already cached and finds it without a driver call; the next line does the same for
    // ZIP by name.
    ASSERT_EQ(CSSLocateUdt(dba, nullptr, nullptr, 101, &again), 0);
    ASSERT_EQ(CSSLocateUdt(dba, nullptr, "ZIP", 0, &zip), 0);
    Release();
    EXPECT_EQ(again, money);
    EXPECT_EQ(Calls(68), 2);
    // Not there: 7071, quietly, and not remembered.
    VymTrcCapture(1);
    EXPECT_EQ(CSSLocateUdt(dba, nullptr, "NOTYPE", 0, &again), CSSERR_CACHENOTFND);
    Release();
    EXPECT_EQ(again, nullptr);
    EXPECT_EQ(CountTrace("EXCP", "Error Exit"), 0);
}

TEST_F(CssNobTest, ALongRuleIsStoredWholeAndTheDriversAreaFreed)
{
    s_CSS_IntDBAlias* dba = Alias("FAKE");
    const VymLeaks before = Leaks();
    s_CSSIntRul* rule = nullptr;
    ASSERT_EQ(CSSLocateRule(dba, "SALES", "LONG_RULE", 0, &rule), 0);
    Release();
    EXPECT_EQ(rule->LenText, 5000);
    EXPECT_EQ(std::strlen(rule->Text), 5000u);
    // Checks the last character, so a text cut short would be noticed. The fixture's pattern
    // repeats every 26 letters: 4999 % 26 is 7, so the character must be 'h'.
    EXPECT_EQ(rule->Text[4999], static_cast<char>('a' + 4999 % 26));
    // The rule itself stays cached, yet the number of blocks is as before, so the area in which
    // the driver delivered the long text has been released.
    EXPECT_EQ(Leaks().Blocks, before.Blocks);
    s_CSSIntDft* dft = nullptr;
    ASSERT_EQ(CSSLocateSysDft(dba, nullptr, nullptr, 301, &dft), 0);
    Release();
    EXPECT_STREQ(dft->Text, "create default KQTDEMO.ZERO_DFT as 0");
    EXPECT_STREQ(dft->pCid->pCIDName, "KQTDEMO");
    // Found again by number under any creator, without the driver.
    s_CSSIntDft* again = nullptr;
    ASSERT_EQ(CSSLocateSysDft(dba, nullptr, nullptr, 301, &again), 0);
    Release();
    EXPECT_EQ(again, dft);
    // One read for the default, made by the first locate. The rule above went through a different
    // member, or this would be 2.
    EXPECT_EQ(Calls(96), 1);
}

TEST_F(CssNobTest, ALockedCallStartsNoConsistentReadOfItsOwn)
{
    s_CSS_IntDBAlias* dba = Alias("FAKE");
    s_RDBConnCB* conn = Conn("FAKE");
    // The driver's caller holds a consistent read, as a column load does.
    ASSERT_EQ(CSSConsistStart(conn, 2, 1), 0);
    // The read may be held through the operation filter or the connection filter, for reading or
    // writing. The four flags are therefore tested together; this test cares that a read is open,
    // not in which form.
    const bool held = tb->OperFltrHeldR || tb->OperFltrHeldW || tb->ConnFltrHeldR || tb->ConnFltrHeldW;
    ASSERT_TRUE(held);
    // Tells the locate that its caller already holds the consistent read. If the locate opened and
    // closed one of its own, closing it would end the caller's read as well.
    tb->LockedCall = 1;
    s_CSSIntDft* dft = nullptr;
    ASSERT_EQ(CSSLocateSysDft(dba, "SALES", "NONE_DFT", 0, &dft), 0);
    // Cleared before the checks so that the later MONEY lookup runs as an ordinary call and has to
    // bracket its own read.
    tb->LockedCall = 0;
    EXPECT_TRUE(tb->OperFltrHeldR || tb->OperFltrHeldW || tb->ConnFltrHeldR || tb->ConnFltrHeldW);
    CSSConsistEnd(conn);
    Release();
    // Without LockedCall the add brackets its read itself and ends it.
    s_CSSIntUdt* udt = nullptr;
    ASSERT_EQ(CSSLocateUdt(dba, "KQTDEMO", "MONEY", 0, &udt), 0);
    EXPECT_FALSE(tb->OperFltrHeldR || tb->OperFltrHeldW || tb->ConnFltrHeldR || tb->ConnFltrHeldW);
    Release();
}

TEST_F(CssNobTest, ASearchOverManyCreatorsKeepsOneCreatorLockAtATime)
{
    s_CSS_IntDBAlias* dba = Alias("FAKE");
    // Makes OWNER000 to OWNER299 so that the search by number has a long chain to walk. The lock
    // is released after each add; otherwise the adds themselves would pile up the locks that the
    // test is about to count.
    for (int i = 0; i < 300; ++i) {
        s_CSS_CidRec crec{};
        crec.pDBA = dba;
        std::snprintf(crec.CName, sizeof crec.CName, "OWNER%03d", i);
        s_CSS_IntCID* cid = nullptr;
        ASSERT_EQ(CSSCacheAddCid(&crec, &cid), 0);
        Release();
    }
    s_CSSIntDft* dft = nullptr;
    ASSERT_EQ(CSSLocateSysDft(dba, nullptr, nullptr, 302, &dft), 0);
    // A search that kept the lock of every creator it passed would hold over 300 here. The limit
    // of 16 leaves room for the locks that a single locate needs.
    EXPECT_LT(tb->CacheCnt, 16);
    Release();
    EXPECT_STREQ(dft->pName, "NONE_DFT");
    // The creator it was found under keeps its lock until the operation ends.
    ASSERT_EQ(CSSLocateSysDft(dba, nullptr, nullptr, 302, &dft), 0);
    EXPECT_TRUE(CssLockHeld(tb, dft->pCid->AccFilter));
    Release();
}

// ---- creator lists ---------------------------------------------------------------------------

TEST_F(CssNobTest, CreatorListsPointAtTheCachesNames)
{
    // SYSIBM is cached beforehand so that the list meets one known creator and one new one. The
    // first name must point into this record, and the second request must give the same SYSCAT
    // pointer as the first.
    s_CSS_IntCID* sys = nullptr;
    s_CSS_CidRec crec{};
    crec.pDBA = Alias("FAKE");
    std::strcpy(crec.CName, "SYSIBM");
    ASSERT_EQ(CSSCacheAddCid(&crec, &sys), 0);
    Release();
    s_CSS_CidList* l1 = nullptr;
    s_CSS_CidList* l2 = nullptr;
    KQT_HRTN m1 = 0, m2 = 0;
    ASSERT_EQ(CSSCidList("FAKE", "SYS%", &l1, &m1), 0);
    ASSERT_EQ(CSSCidList("FAKE", "SYS%", &l2, &m2), 0);
    ASSERT_EQ(l1->NumCids, 2);
    EXPECT_EQ(l1->pCidName[0], sys->pCIDName);   // already cached: not added again
    EXPECT_STREQ(l1->pCidName[1], "SYSCAT");
    EXPECT_EQ(l1->pCidName[1], l2->pCidName[1]);
    EXPECT_EQ(Alias("FAKE")->UserIdFetch, 1);
    // The list call drops its own locks, so no Release is needed. The two handles free the lists,
    // while the names they pointed at stay with the cached creators.
    EXPECT_EQ(tb->CacheCnt, 0);
    EXPECT_EQ(rdb->RDBFreeMem(m1), 0);
    EXPECT_EQ(rdb->RDBFreeMem(m2), 0);
    int creators = 0;
    for (s_CSS_IntCID* c = Alias("FAKE")->p1stCID; c; c = c->pNext)
        ++creators;
    // Two requests for two names leave two creators: SYSIBM from the start and SYSCAT added once.
    EXPECT_EQ(creators, 2);

    const VymLeaks before = Leaks();
    EXPECT_EQ(CSSCidList("FAKE", "NOBODY%", &l1, &m1), CSSERR_CID_NOT_FOUND);
    EXPECT_EQ(l1, nullptr);
    EXPECT_EQ(m1, 0u);
    EXPECT_EQ(CSSCidList("FAKE", nullptr, &l1, &m1), CSSERR_INVALID_PARM);
    EXPECT_STREQ(Edata().Token1, "CidName");
    // An unknown alias is answered with its own return code, but the error area classes it as a
    // bad parameter and names "DBalias" as the one at fault.
    EXPECT_EQ(CSSCidList("NOALIAS", "X", &l1, &m1), CSSERR_DBALIAS_UNKNOWN);
    EXPECT_EQ(Edata().ExtCode, CSSERR_INVALID_PARM);
    EXPECT_STREQ(Edata().Token1, "DBalias");
    ExpectSameHoldings(before);
}

// ---- sequence operations ------------------------------------------------------------------

int16_t g_selMode;
// Stands in for the driver's list member. It notes the selection mode it was given and reports
// nothing found, which CSSSeqList turns into CSSERR_OBJ_NOT_FOUND. The mode goes into a global
// because the handler sees nothing of the test but the driver's arguments.
int16_t RecordSelMode(int, void*, void* req, void*, int16_t)
{
    g_selMode = static_cast<CSS_QLCtlRec*>(req)->SelMode;
    return CSSERR_CACHENOTFND;
}

TEST_F(CssNobTest, SequenceListsSelectByPattern)
{
    struct {
        const char* Cid;
        const char* Name;
        int Count;
    } lists[] = {{"KQTDEMO", "%", 2}, {"%", "%SEQ", 3}, {"SALES", "INV_SEQ", 1}};
    for (const auto& c : lists) {
        SCOPED_TRACE(c.Cid);
        s_CSSSeqList* list = nullptr;
        KQT_HRTN mem = 0;
        ASSERT_EQ(CSSSeqList("FAKE", c.Cid, c.Name, &list, &mem), 0);
        int n = 0;
        for (s_CSSSeqList* e = list; e; e = e->pNext)
            ++n;
        EXPECT_EQ(n, c.Count);
        EXPECT_EQ(rdb->RDBFreeMem(mem), 0);
        EXPECT_EQ(tb->CacheCnt, 0);
    }
    // What the driver is told; nothing found gives 7021 and no list.
    ctl->Serve(static_cast<int>(CssDrvSlot(132)), RecordSelMode);
    struct {
        const char* Cid;
        const char* Name;
        // The mode adds 1 for a pattern in the creator and 2 for one in the name. "KQT_EMO" with a
        // plain name gives 1, "%" with "X%" gives 3, two plain names give 0. An underscore counts
        // as a pattern too, so the names written ORDERSEQ and INVSEQ carry none.
        int16_t SelMode;
    } modes[] = {{"KQTDEMO", "%", 2}, {"KQT_EMO", "ORDERSEQ", 1}, {"%", "X%", 3}, {"SALES", "INVSEQ", 0}};
    const VymLeaks before = Leaks();
    for (const auto& c : modes) {
        SCOPED_TRACE(c.Cid);
        // List and handle start with made-up values, so null and 0 afterwards show that an empty
        // result clears both outputs.
        s_CSSSeqList* list = reinterpret_cast<s_CSSSeqList*>(1);
        KQT_HRTN mem = 1;
        EXPECT_EQ(CSSSeqList("FAKE", c.Cid, c.Name, &list, &mem), CSSERR_OBJ_NOT_FOUND);
        EXPECT_EQ(g_selMode, c.SelMode);
        EXPECT_EQ(list, nullptr);
        EXPECT_EQ(mem, 0u);
    }
    ExpectSameHoldings(before);
}

TEST_F(CssNobTest, SequenceListRefusalsOpenNoHeapAndHoldNoLock)
{
    s_CSSSeqList* list = nullptr;
    KQT_HRTN mem = 0;
    NewAlias("UDB710", 'C', 28);
    // Opens the connection and makes the alias before the snapshot, as both stay in place. A
    // difference found later can then only come from a refused call.
    Conn("FAKE");
    const VymLeaks before = Leaks();
    EXPECT_EQ(CSSSeqList("FAKE", nullptr, "%", &list, &mem), CSSERR_INVALID_PARM);
    EXPECT_STREQ(Edata().Token1, "CreatorID");
    EXPECT_EQ(CSSSeqList("UDB710", "KQTDEMO", "%", &list, &mem), CSSERR_INFO_UNAVAIL);
    EXPECT_STREQ(Edata().Token1, "NOT_SUPPORTED_BY_DBMS");
    EXPECT_EQ(CSSSeqList("NOALIAS", "KQTDEMO", "%", &list, &mem), CSSERR_DBALIAS_UNKNOWN);
    EXPECT_STREQ(Edata().Token1, "DBaliasName");
    EXPECT_EQ(tb->CacheCnt, 0);
    // Neither the missing creator, the refused release nor the unknown alias may get as far as the
    // driver's list member.
    EXPECT_EQ(Calls(132), 0);
    ExpectSameHoldings(before);
}

TEST_F(CssNobTest, GetSequenceDescribesTheCachedRecord)
{
    s_CSS_SEQUENCE s{};
    ASSERT_EQ(CSSGetSequence("FAKE", "KQTDEMO", "BIG_SEQ", &s), 0);
    EXPECT_STREQ(s.pSeqCreator, "KQTDEMO");
    EXPECT_STREQ(s.pSeqName, "BIG_SEQ");
    EXPECT_STREQ(s.pIncrement, "10");
    EXPECT_STREQ(s.pDTypeCid, "KQTDEMO");
    EXPECT_EQ(s.Udt, 1);
    EXPECT_EQ(s.Precision, 15);
    EXPECT_EQ(s.Cache, 20);
    // The call ends its own operation and leaves no lock, unlike a bare locate. It is checked
    // again after the two failing calls, which have to clean up just the same.
    EXPECT_EQ(tb->CacheCnt, 0);
    EXPECT_EQ(CSSGetSequence("FAKE", "KQTDEMO", "GONE_SEQ", &s), CSSERR_OBJ_NOT_FOUND);
    EXPECT_EQ(CSSGetSequence("NOALIAS", "KQTDEMO", "BIG_SEQ", &s), CSSERR_DBALIAS_UNKNOWN);
    EXPECT_EQ(tb->CacheCnt, 0);
}

// ---- signature, service, source ------------------------------------------------------------

TEST_F(CssNobTest, SignatureOfACatalogConnection)
{
    char sig[CSS_SIGNATURE_LEN] = {};
    s_RDBConnCB* conn = Conn("FAKE");
    ASSERT_EQ(CSSGetDBSignature(conn, sig), 0);
    EXPECT_STREQ(sig, "FAKE-SIGNATURE");
    // A bare block on the stack is enough, as the connection type decides. The driver vector is
    // filled in so that the refusal cannot be put down to a missing member; the unchanged call
    // count shows that the member was not used.
    s_RDBConnCB odbc{};
    odbc.DBMSType = DBMS_ODBC;
    odbc.pCSSDBMSFuncs = vec;
    const int calls = Calls(116);
    EXPECT_EQ(CSSGetDBSignature(&odbc, sig), CSSERR_INFO_UNAVAIL);
    EXPECT_EQ(Edata().ExtCode, CSSERR_INFO_UNAVAIL);
    EXPECT_STREQ(Edata().Token1, "ODBC Connection");
    EXPECT_EQ(Calls(116), calls);
}

TEST_F(CssNobTest, DBMSServiceChecksItsBlockAndRefreshesAStaleHandle)
{
    NewAlias("IFX", 'I');
    NewAlias("ORA", 'O');
    // One handle belongs to IFX and one to FAKE. Each bad row breaks one condition: the request
    // number, the alias's type, the missing table, or a handle that was made for another alias.
    RDB_TblDef ifx{};
    RDB_TblDef other{};
    ASSERT_EQ(CSSGetTblHandle("IFX", "KQTDEMO", "CUSTOMER", &ifx), 0);
    ASSERT_EQ(CSSGetTblHandle("FAKE", "KQTDEMO", "CUSTOMER", &other), 0);
    struct {
        const char* Alias;
        int32_t ReqId;
        RDB_TblDef* Tbl;
        const char* Why;
    } bad[] = {{"IFX", 2, &ifx, "ServReqIdBad"},
               {"ORA", 1, &ifx, "NotInfxDBalias"},
               {"IFX", 1, nullptr, "pTarTblNULL"},
               {"IFX", 1, &other, "DBAliasNameErr"}};
    for (const auto& b : bad) {
        SCOPED_TRACE(b.Why);
        s_Css_Dbms_Block blk{};
        blk.ReqId = b.ReqId;
        blk.DBMSReq.IfxVioReq.pTarTbl = b.Tbl;
        EXPECT_EQ(CSSDBMSService(b.Alias, &blk), CSSERR_INVALID_PARM);
        // These parameter errors are reported through AuxCode and Token2 and leave ExtCode at 0,
        // unlike the gates, which set ExtCode and Token1.
        EXPECT_EQ(Edata().AuxCode, CSSERR_INVALID_PARM);
        EXPECT_STREQ(Edata().Token2, b.Why);
        EXPECT_EQ(Edata().ExtCode, 0);
        EXPECT_EQ(tb->CacheCnt, 0);
    }
    EXPECT_EQ(CSSDBMSService("IFX", nullptr), CSSERR_INVALID_PARM);
    EXPECT_STREQ(Edata().Token2, "ServBlkPtrNull");
    EXPECT_EQ(Calls(124), 0);

    // Makes the handle stale: ifx was filled under the earlier cache instance. The service has to
    // renew it before using it, which is seen by the handle then carrying the current instance.
    ASSERT_EQ(CSSCacheReFresh(), 0);
    s_Css_Dbms_Block blk{};
    blk.ReqId = CSS_DBMSREQ_IFX_VIOLATIONS;
    blk.DBMSReq.IfxVioReq.pTarTbl = &ifx;
    ASSERT_EQ(CSSDBMSService("IFX", &blk), 0);
    EXPECT_EQ(ifx.CacheInstance, CssCurInstance(a));
    EXPECT_STREQ(blk.DBMSReq.IfxVioReq.pVioName, "CUSTOMER_VIO");
    EXPECT_STREQ(blk.DBMSReq.IfxVioReq.pDiaName, "CUSTOMER_DIA");
    EXPECT_STREQ(blk.DBMSReq.IfxVioReq.pVioOwner, "KQTDEMO");
    EXPECT_EQ(tb->CacheCnt, 0);
}

TEST_F(CssNobTest, ObjectSourceChecksAndTexts)
{
    NewAlias("ORA", 'O');
    int32_t l1 = -1, l2 = -1;
    char* t1 = nullptr;
    char* t2 = nullptr;
    KQT_HRTN mem = 0;
    struct {
        const char* Alias;
        const char* Owner;
        const char* Name;
        const char* TblOwner;
        const char* TblName;
        // The object type as a bare number. The calls further down use 2 for a view, 12 for a
        // trigger, 16 for a procedure and 17 for a package; 3 is refused. A trigger also needs the
        // owner and name of its table.
        int16_t Type;
        const char* Why;
    } bad[] = {
        {"", "KQTDEMO", "X", nullptr, nullptr, 2, "NoDBAliasName"},
        {"ORA", nullptr, "X", nullptr, nullptr, 2, "NoOwnerName"},
        {"ORA", "KQTDEMO", "", nullptr, nullptr, 2, "NoObjectName"},
        {"ORA", "KQTDEMO", "X", nullptr, nullptr, 3, "InvalidObjType"},
        {"ORA", "KQTDEMO", "X", "", nullptr, 12, "NoTblOwnerOrName"},
        {"FAKE", "KQTDEMO", "NO_TRIGGER", "KQTDEMO", "CUSTOMER", 12, "NoTriNameInTable"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.Why);
        // Many of these rows are refused for what they lack. The last names a real table and fails
        // after its triggers were searched, so it also shows that the locks taken on the way are
        // dropped.
        EXPECT_EQ(CSSGetObjSource(b.Alias, b.Owner, b.Name, b.TblOwner, b.TblName, b.Type, &l1, &l2, &t1, &t2, &mem),
                  CSSERR_INVALID_PARM);
        EXPECT_EQ(Edata().AuxCode, CSSERR_INVALID_PARM);
        EXPECT_STREQ(Edata().Token2, b.Why);
        EXPECT_EQ(Edata().ExtCode, 0);
        EXPECT_EQ(mem, 0u);
        EXPECT_EQ(tb->CacheCnt, 0);
    }
    // A package: the body right behind the package header, in one block.
    ASSERT_EQ(CSSGetObjSource("ORA", "KQTDEMO", "BILLING", nullptr, nullptr, 17, &l1, &l2, &t1, &t2, &mem), 0);
    EXPECT_STREQ(t1, "PACKAGE BILLING IS PROCEDURE RUN; END;");
    // l1 counts the terminator, so the body starts right behind it: the head has 38 characters and
    // a zero, and t2 is t1 + 39. One handle covers both texts, so a single RDBFreeMem frees them.
    EXPECT_EQ(t2, t1 + l1);
    EXPECT_STREQ(t2, "PACKAGE BODY BILLING IS PROCEDURE RUN IS BEGIN NULL; END; END;");
    EXPECT_EQ(rdb->RDBFreeMem(mem), 0);
    ASSERT_EQ(CSSGetObjSource("ORA", "KQTDEMO", "UTIL", nullptr, nullptr, 17, &l1, &l2, &t1, &t2, &mem), 0);
    EXPECT_EQ(l2, 0);
    EXPECT_EQ(t2, nullptr);
    EXPECT_EQ(rdb->RDBFreeMem(mem), 0);
    // A trigger of a table.
    ASSERT_EQ(CSSGetObjSource("FAKE", "KQTDEMO", "CUST_UPD", "KQTDEMO", "CUSTOMER", 12, &l1, &l2, &t1, &t2, &mem), 0);
    EXPECT_STREQ(t1, "CREATE TRIGGER CUST_UPD AFTER UPDATE ON CUSTOMER");
    EXPECT_EQ(rdb->RDBFreeMem(mem), 0);
    // A view, its columns cached on the way.
    ASSERT_EQ(CSSGetObjSource("FAKE", "KQTDEMO", "CUST_CITY", nullptr, nullptr, 2, &l1, &l2, &t1, &t2, &mem), 0);
    EXPECT_STREQ(t1, "SELECT NAME, CITY FROM KQTDEMO.CUSTOMER");
    EXPECT_EQ(rdb->RDBFreeMem(mem), 0);
    EXPECT_EQ(Calls(60), 1);
    // A routine that is not there: the locate's answer, outputs cleared.
    EXPECT_EQ(CSSGetObjSource("ORA", "KQTDEMO", "NOPROC", nullptr, nullptr, 16, &l1, &l2, &t1, &t2, &mem),
              CSSERR_OBJ_NOT_FOUND);
    EXPECT_EQ(t1, nullptr);
    EXPECT_EQ(l1, 0);
    EXPECT_EQ(mem, 0u);
    EXPECT_EQ(tb->CacheCnt, 0);
}

}  // namespace

namespace {

// ---- concurrency ---------------------------------------------------------------------------

TEST_F(CssNobTest, ThreadsMissingTheSameObjectsLinkEachOnce)
{
    // Four threads ask for the same three things at once. The results are gathered per thread and
    // checked after the threads have ended, so the checks run in one place.
    constexpr int kThreads = 4;
    s_CSS_IntDBAlias* dba = Alias("FAKE");
    s_CSSIntSeq* seqs[kThreads] = {};
    s_CSSIntUdt* udts[kThreads] = {};
    int16_t rcs[kThreads][3] = {};
    Meeting start(kThreads);
    Threads(kThreads, [&](int i) {
        // Holds each thread until all have arrived, so that they miss the empty cache together.
        // Without it the first could finish its reads before the others began, and there would be
        // no race to test.
        start.Arrive();
        rcs[i][0] = CSSLocateSeq("FAKE", "KQTDEMO", "ORDER_SEQ", &seqs[i]);
        rcs[i][1] = CSSLocateUdt(dba, nullptr, "MONEY", 0, &udts[i]);
        s_CSS_IntObj* obj = nullptr;
        rcs[i][2] = CSSLocateTbl("FAKE", nullptr, "KQTDEMO", "CUSTOMER", &obj);
        if (rcs[i][2] == 0)
            rcs[i][2] = CSSGetTblTri(obj->pTbl);
        // Each thread lets go of its own locks; the main thread's Release would not do it for
        // them.
        CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
    });
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(rcs[i][0], 0);
        EXPECT_EQ(rcs[i][1], 0);
        EXPECT_EQ(rcs[i][2], 0);
        EXPECT_EQ(seqs[i], seqs[0]);
        EXPECT_EQ(udts[i], udts[0]);
    }
    s_CSS_IntCID* cid = Cid("FAKE", "KQTDEMO");
    ASSERT_NE(cid, nullptr);
    EXPECT_EQ(cid->pSeq, seqs[0]);
    // A thread that lost the race must take the record already linked and not add its own copy, so
    // each chain holds one entry although four threads missed it.
    EXPECT_EQ(cid->pSeq->pNext, nullptr);
    EXPECT_EQ(cid->pUdt->pNext, nullptr);
    s_CSS_IntObj* obj = nullptr;
    ASSERT_EQ(CSSLocateTbl("FAKE", nullptr, "KQTDEMO", "CUSTOMER", &obj), 0);
    int n = 0;
    for (s_CSS_IntTri* t = CssFirstTri(obj->pTbl); t; t = t->pNext)
        ++n;
    Release();
    // The fixture's three triggers, once. Loads that had each been linked would give up to twelve.
    EXPECT_EQ(n, 3);
}

}  // namespace

namespace {

// ---- a driver calling back from inside a column load ---------------------------------------

struct Callback {
    s_CSS_IntDBAlias* Dba = nullptr;
    // Starts at a value the test does not accept, so a handler that was never reached fails the
    // check on Rc instead of passing for success.
    int16_t Rc = -2;
    s_CSSIntUdt* Udt = nullptr;
    bool LockedCall = false;
    bool ReadStillOpen = false;
} g_cb;

bool ReadOpen(const CSS_ThrdBlk* tb)
{
    return tb->OperFltrHeldR || tb->OperFltrHeldW || tb->ConnFltrHeldR || tb->ConnFltrHeldW;
}

// pCssGetColRec of a table with a user type column: the driver looks the
// type up through the vector while the column read is open.
int16_t ColumnsWithUserType(int, void*, void*, void*, int16_t)
{
    // The handler runs on the loading thread and fetches that thread's block itself, being a plain
    // function outside the test class. LockedCall is noted before the lookup and the open read
    // after it, as the lookup is what might end the read.
    CSS_ThrdBlk* tb = CssThreadBlock(envgfloc()->EnvGetTLS());
    g_cb.LockedCall = tb->LockedCall;
    g_cb.Rc = cssgfloc()->pCSSLocateUdt(g_cb.Dba, "KQTDEMO", "MONEY", 0, &g_cb.Udt);
    g_cb.ReadStillOpen = ReadOpen(tb);
    return CSSERR_CACHENOTFND;
}

TEST_F(CssNobTest, AUserTypeLookedUpFromInsideAColumnLoadKeepsTheLoadsConsistentRead)
{
    // The record is global and is reset first, so results of an earlier run cannot satisfy the
    // checks.
    g_cb = Callback{};
    g_cb.Dba = Alias("FAKE");
    s_CSS_IntObj* obj = nullptr;
    ASSERT_EQ(CSSLocateTbl("FAKE", nullptr, "KQTDEMO", "CUSTOMER", &obj), 0);
    // The test means something only if this connection uses the operation filter for consistent
    // reads; otherwise the load would hold no read that the lookup could end.
    ASSERT_TRUE(Conn("FAKE")->UseConsistOperFilter);
    ctl->Serve(static_cast<int>(CssDrvSlot(60)), ColumnsWithUserType);
    // The result is not checked: the handler answers that there are no columns, so the load itself
    // is bound to come back without any.
    CSSGetTblCols(obj->pTbl);
    Release();
    EXPECT_EQ(g_cb.Rc, 0);
    EXPECT_TRUE(g_cb.LockedCall);
    EXPECT_TRUE(g_cb.ReadStillOpen);   // no consistent read of its own ended the load's
    ASSERT_NE(g_cb.Udt, nullptr);
    EXPECT_STREQ(g_cb.Udt->pName, "MONEY");
    EXPECT_EQ(Calls(68), 1);
}

// A driver meeting a user type of a creator not cached yet from inside a
// column load, while another thread holds the alias's creator chain and
// waits for the same load: the new creator must not wait for that thread.
struct NewCreatorCallback {
    s_CSS_IntDBAlias* Dba = nullptr;
    FakeDrvCtl* Ctl = nullptr;
    CSS_DBMSFvec* Vec = nullptr;
    Meeting* BothIn = nullptr;
    // Lets one call alone do the lookup. The exchange returns the old value and clears it in one
    // step, so two threads entering together could not both see true.
    std::atomic<bool> First{true};
    int16_t Rc = -2;
    s_CSSIntUdt* Udt = nullptr;
} g_nc;

// pCssGetColRec: the first call looks the type up once the other thread
// holds the creator chain; every call answers the fixture's columns.
int16_t ColumnsMeetingANewCreator(int slot, void* conn, void* req, void*, int16_t)
{
    if (g_nc.First.exchange(false)) {
        // Waits until the other thread has located the table and so holds the creator chain.
        // Looking SALES up before that would miss the situation the test is about.
        g_nc.BothIn->Arrive();
        g_nc.Rc = cssgfloc()->pCSSLocateUdt(g_nc.Dba, "SALES", "ZIP", 0, &g_nc.Udt);
    }
    // Takes this handler off the slot so that the call below gets the fixture's own answer. With
    // the handler still in place that call would come straight back here without end.
    g_nc.Ctl->Serve(slot, nullptr);
    return g_nc.Vec->pCssGetColRec(static_cast<CSS_HCONN>(conn), static_cast<CSS_ColRec*>(req));
}

TEST_F(CssNobTest, ACreatorMetInsideALoadDoesNotWaitForAThreadWaitingForTheLoad)
{
    s_CSS_IntDBAlias* dba = Alias("FAKE");
    s_CSS_IntObj* obj = nullptr;
    ASSERT_EQ(CSSLocateTbl("FAKE", nullptr, "KQTDEMO", "CUSTOMER", &obj), 0);
    Release();
    // The lookup has to create a creator, so SALES must not be cached yet. If it were, the test
    // would pass without needing the chain.
    ASSERT_EQ(Cid("FAKE", "SALES"), nullptr);
    Meeting bothIn(2);
    // Set field by field because the atomic member makes the struct impossible to assign as a
    // whole. It is done before the handler goes in and before the threads start.
    g_nc.Dba = dba;
    g_nc.Ctl = ctl;
    g_nc.Vec = vec;
    g_nc.BothIn = &bothIn;
    g_nc.First = true;
    g_nc.Rc = -2;
    g_nc.Udt = nullptr;
    ctl->Serve(static_cast<int>(CssDrvSlot(60)), ColumnsMeetingANewCreator);
    int16_t rcs[2] = {-2, -2};
    s_CSS_IntColArray* cols[2] = {};
    Threads(2, [&](int i) {
        if (i == 0) {
            // The load: its creator's load mutex is held while the driver reads.
            rcs[0] = CSSGetTblCols(obj->pTbl);
        } else {
            // Holds the creator chain for read, then wants the same columns.
            s_CSS_IntObj* mine = nullptr;
            rcs[1] = CSSLocateTbl("FAKE", nullptr, "KQTDEMO", "CUSTOMER", &mine);
            // Arrives before looking at its own result. If the locate failed and the thread left
            // without arriving, the loading thread would wait in the handler for good.
            bothIn.Arrive();
            if (rcs[1] == 0)
                rcs[1] = CSSGetTblCols(mine->pTbl);
        }
        // Both threads read the column array while their locks are still held; the unbind follows.
        // Equal pointers afterwards show that the second thread took over the first one's load.
        cols[i] = CssTblCols(obj->pTbl);
        CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
    });
    EXPECT_EQ(rcs[0], 0);
    EXPECT_EQ(rcs[1], 0);
    EXPECT_EQ(g_nc.Rc, 0);
    ASSERT_NE(g_nc.Udt, nullptr);
    EXPECT_STREQ(g_nc.Udt->pCid->pCIDName, "SALES");
    // One column array (the scripted call and the fixture's answer it passed
    // on), one new creator.
    EXPECT_EQ(Calls(60), 2);
    EXPECT_NE(cols[0], nullptr);
    EXPECT_EQ(cols[1], cols[0]);
    int sales = 0;
    for (s_CSS_IntCID* c = dba->p1stCID; c; c = c->pNext)
        sales += std::strcmp(c->pCIDName, "SALES") == 0;
    EXPECT_EQ(sales, 1);
    EXPECT_EQ(Cid("FAKE", "SALES"), g_nc.Udt->pCid);
}

}  // namespace

namespace {

TEST_F(CssNobTest, ADriverThrowingInsideAnOperationLeavesNoLockNorMemory)
{
    Conn("FAKE");
    s_CSSSeqList* list = nullptr;
    KQT_HRTN mem = 0;
    // This first call makes what would stay behind in any case, so that the snapshot after it can
    // demand that the two throwing calls leave nothing more.
    ASSERT_EQ(CSSSeqList("FAKE", "KQTDEMO", "%", &list, &mem), 0);   // connection and creators in place
    EXPECT_EQ(rdb->RDBFreeMem(mem), 0);
    const VymLeaks before = Leaks();
    // The driver's list member throws on its next call. The exception must not reach the caller:
    // it becomes KQT_FAILED, with list and handle cleared. The sequence read gets the same
    // treatment next.
    ctl->Throw(static_cast<int>(CssDrvSlot(132)), 1);
    EXPECT_EQ(CSSSeqList("FAKE", "KQTDEMO", "%", &list, &mem), KQT_FAILED);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(mem, 0u);
    ctl->Throw(static_cast<int>(CssDrvSlot(128)), 1);
    s_CSS_SEQUENCE s{};
    EXPECT_EQ(CSSGetSequence("FAKE", "KQTDEMO", "ORDER_SEQ", &s), KQT_FAILED);
    EXPECT_EQ(tb->CacheCnt, 0);
    // Locks and consistent read are checked apart, as a thrown exception skips the normal end of
    // the operation and either could be left open.
    EXPECT_FALSE(tb->OperFltrHeldR || tb->OperFltrHeldW || tb->ConnFltrHeldR || tb->ConnFltrHeldW);
    ExpectSameHoldings(before);
    // Nothing half-made was cached: the next call reads the sequence.
    ASSERT_EQ(CSSGetSequence("FAKE", "KQTDEMO", "ORDER_SEQ", &s), 0);
    EXPECT_STREQ(s.pSeqName, "ORDER_SEQ");
}

}  // namespace
