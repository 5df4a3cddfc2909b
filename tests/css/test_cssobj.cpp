// The named-object operations against the fake driver: lookups of one
// synonym, alias or routine; the five object lists and their one request
// bracket (gates, parameter checks, patterns, not-found codes); a table's
// triggers; the name-space check and compile errors. Every exit is checked
// to leave no cache lock, no consistent read and no return memory behind.
#include "cssfix.h"
#include "cssnobj.h"

#include <string>
#include <vector>

namespace {

// One value stands for each list operation, so a table row or a loop can cover all five. OpName,
// MemberOffset and CallList each switch on it, and their default branch is the defaults list: a
// value added here but not there would run silently as Dflt.
enum class ListOp { Syn, Proc, Udt, Rule, Dflt };

const char* OpName(ListOp op)
{
    switch (op) {
    case ListOp::Syn: return "CSSSynList";
    case ListOp::Proc: return "CSSProcList";
    case ListOp::Udt: return "CSSUdtList";
    case ListOp::Rule: return "CSSRuleList";
    default: return "CSSDfltList";
    }
}

// The number is used in two ways: Calls takes it as it stands to count calls, while scripting and
// throwing pass it through CssDrvSlot first. ServeTellers repeats the same five numbers, so a
// change here has to be made there too.
int MemberOffset(ListOp op)
{
    switch (op) {
    case ListOp::Syn: return 152;
    case ListOp::Proc: return 144;
    case ListOp::Udt: return 164;
    case ListOp::Rule: return 168;
    default: return 172;
    }
}

// One list operation through its own signature; the first element and the
// return memory as the caller gets them.
int16_t CallList(ListOp op, const char* alias, const char* cid, const char* name, int16_t kind, void** list,
                 KQT_HRTN* mem)
{
    // Kind reaches synonyms and routines and is dropped for the other three, whose signatures have
    // none. The list pointer is untyped here, so callers of this helper test it for null and do
    // not walk the elements; tests that read elements call the typed functions.
    switch (op) {
    case ListOp::Syn:
        return CSSSynList(alias, cid, name, kind, reinterpret_cast<s_CSSSynList**>(list), mem);
    case ListOp::Proc:
        return CSSProcList(alias, cid, name, kind, reinterpret_cast<s_CSSProcList**>(list), mem);
    case ListOp::Udt:
        return CSSUdtList(alias, cid, name, reinterpret_cast<s_CSSUdtList**>(list), mem);
    case ListOp::Rule:
        return CSSRuleList(alias, cid, name, reinterpret_cast<s_CSSRuleList**>(list), mem);
    default:
        return CSSDfltList(alias, cid, name, reinterpret_cast<s_CSSDfltList**>(list), mem);
    }
}

// Tests set up aliases through NewAlias, make a call and then run ExpectNoLocks. The other half of
// the promise, no memory left behind, is checked separately by comparing Leaks() taken before the
// calls with the holdings afterwards.
class CssObjTest : public CssTblTest {
protected:
    // A DB alias served by the fake driver whose cache entry carries the
    // product letter and release `ver` that the gates read.
    void NewAlias(const char* name, char type, uint16_t ver = kFakeDrvVer)
    {
        // The order matters: the record is registered first, CSSCreateDBAlias then makes the cache
        // entry, and only after that is there an entry whose release can be overwritten. A failed
        // ASSERT leaves this helper alone, and the calling test runs on.
        DSS_DBAliasRec rec = AliasRec(name, type);
        AddAlias(rec);
        ASSERT_EQ(CSSCreateDBAlias(&rec), 0);
        Alias(name)->DBAliasDBMSDLLVer = ver;
    }
    // No cache lock and no consistent read is left with the thread.
    void ExpectNoLocks()
    {
        // The lock count, the four held flags and the thread's connection are checked separately,
        // so a flag left set is caught even when the count has gone back to 0.
        EXPECT_EQ(tb->CacheCnt, 0);
        EXPECT_FALSE(tb->OperFltrHeldR || tb->OperFltrHeldW || tb->ConnFltrHeldR || tb->ConnFltrHeldW);
        EXPECT_EQ(tb->hRDBConn, nullptr);
    }
    void TearDown() override
    {
        // Faults are cleared before the base class tears down, so one that a test armed is no
        // longer in force while the fixture cleans up.
        VymFaultClearAll();
        CssTblTest::TearDown();
    }
    // Calls of the driver member so far. Tests compare it before and after an operation: no change
    // proves that the refusal came before the driver was asked, and one more proves that the
    // request got through.
    int Member(ListOp op) { return Calls(MemberOffset(op)); }
};

// ---- lists: gates ---------------------------------------------------------------------------

struct ListGate {
    // One row is an alias of a given product letter and release, and the answer one list operation
    // must give there. Kind is 0 in the rows of the lists that take none.
    ListOp Op;
    char Type;
    uint16_t Ver;
    int16_t Kind;
    const char* Refusal;   // Token1 of the 7005, null when the driver is asked
};

// Neighbouring rows mark the limits. User types on '2' pass at release 6 and are refused at 5;
// routines on 'C' pass with kind 3 and are refused with kind 4, so that gate looks at the kind as
// well as the product. The refusal text differs by operation and is compared exactly.
const ListGate kListGates[] = {
    {ListOp::Syn, 'O', 36, 1, nullptr},
    {ListOp::Syn, 'I', 21, 1, nullptr},
    {ListOp::Syn, 'C', 29, 1, nullptr},
    {ListOp::Syn, '2', 5, 1, nullptr},
    {ListOp::Syn, 'M', 16, 1, "NoDBMSSupport"},
    {ListOp::Syn, 'S', 15, 1, "NoDBMSSupport"},
    {ListOp::Syn, 'G', 26, 1, "NoDBMSSupport"},
    {ListOp::Proc, 'C', 29, 1, nullptr},
    {ListOp::Proc, 'C', 29, 3, nullptr},
    {ListOp::Proc, 'C', 29, 4, "NO_DBMS_SUPPORT"},
    {ListOp::Proc, 'G', 26, 5, "NO_DBMS_SUPPORT"},
    {ListOp::Proc, 'O', 36, 7, nullptr},
    {ListOp::Proc, '2', 5, 2, nullptr},
    {ListOp::Proc, 'M', 16, 1, "NO_DBMS_SUPPORT"},
    {ListOp::Udt, 'C', 29, 0, nullptr},
    {ListOp::Udt, 'G', 26, 0, nullptr},
    {ListOp::Udt, 'S', 15, 0, nullptr},
    {ListOp::Udt, '2', 6, 0, nullptr},
    {ListOp::Udt, '2', 5, 0, "UDTs not supported by DBMS"},
    {ListOp::Udt, 'O', 36, 0, "UDTs not supported by DBMS"},
    {ListOp::Udt, 'I', 21, 0, "UDTs not supported by DBMS"},
    {ListOp::Udt, 'M', 16, 0, "UDTs not supported by DBMS"},
    {ListOp::Rule, 'G', 25, 0, nullptr},
    {ListOp::Rule, 'S', 13, 0, nullptr},
    {ListOp::Rule, 'C', 29, 0, "Rules not supported by DBMS"},
    {ListOp::Rule, 'O', 36, 0, "Rules not supported by DBMS"},
    {ListOp::Dflt, 'S', 15, 0, nullptr},
    {ListOp::Dflt, 'G', 24, 0, nullptr},
    {ListOp::Dflt, '2', 6, 0, "Defaults not supported by DBMS"},
    {ListOp::Dflt, 'M', 16, 0, "Defaults not supported by DBMS"},
};

TEST_F(CssObjTest, ListGatesByProductAndRelease)
{
    int n = 0;
    for (const ListGate& g : kListGates) {
        SCOPED_TRACE(testing::Message() << OpName(g.Op) << " type " << g.Type << " release " << g.Ver << " kind "
                                        << g.Kind);
        // Each row gets an alias of its own, LG0, LG1 and so on, so no row meets a cache entry
        // carrying the type or release of another.
        const std::string alias = "LG" + std::to_string(n++);
        NewAlias(alias.c_str(), g.Type, g.Ver);
        const int before = Member(g.Op);
        // Both results start with a value that is not null, so finding them null afterwards proves
        // that the operation cleared them, on a refusal too.
        void* list = reinterpret_cast<void*>(1);
        KQT_HRTN mem = 1;
        // Patterns that match nothing: an admitted list reaches the driver.
        const int16_t rc = CallList(g.Op, alias.c_str(), "NOBODY", "NOTHING", g.Kind, &list, &mem);
        ExpectNoLocks();
        EXPECT_EQ(list, nullptr);
        EXPECT_EQ(mem, 0u);
        if (g.Refusal) {
            EXPECT_EQ(rc, CSSERR_INFO_UNAVAIL);
            EXPECT_EQ(Edata().ExtCode, CSSERR_INFO_UNAVAIL);
            EXPECT_STREQ(Edata().Token1, g.Refusal);
            EXPECT_EQ(Member(g.Op), before);
        } else {
            // An admitted row still fails, because nothing matches the patterns. Which not-found
            // code each list gives is tested elsewhere; here it is enough that the code is not the
            // gate's and that the driver was called once.
            EXPECT_NE(rc, CSSERR_INFO_UNAVAIL);
            EXPECT_EQ(Member(g.Op), before + 1);
        }
    }
}

TEST_F(CssObjTest, TheGateComesBeforeTheParameterChecks)
{
    NewAlias("MSSQL", 'G', 26);
    void* list = nullptr;
    KQT_HRTN mem = 0;
    // Null patterns and kind 0 would give CSSERR_INVALID_PARM for CreatorID on an alias that
    // passes the gate, as the first row of ParmCases shows. Getting the gate's answer instead
    // fixes the order of the two checks.
    EXPECT_EQ(CallList(ListOp::Syn, "MSSQL", nullptr, nullptr, 0, &list, &mem), CSSERR_INFO_UNAVAIL);
    EXPECT_STREQ(Edata().Token1, "NoDBMSSupport");
    ExpectNoLocks();
}

TEST_F(CssObjTest, ADriverWithoutTheListMemberAnswers7005)
{
    // FAKE does list user types while this member is set, so the refusal comes from the null
    // pointer alone, though it carries the same text as the product gate. The pointer is put back
    // right after the call, and the check in between is an EXPECT, which does not leave the test
    // early.
    auto saved = vec->pCssGetUdtList;
    vec->pCssGetUdtList = nullptr;
    void* list = nullptr;
    KQT_HRTN mem = 0;
    EXPECT_EQ(CallList(ListOp::Udt, "FAKE", "%", "%", 0, &list, &mem), CSSERR_INFO_UNAVAIL);
    vec->pCssGetUdtList = saved;
    EXPECT_STREQ(Edata().Token1, "UDTs not supported by DBMS");
    ExpectNoLocks();
}

// ---- lists: parameters -------------------------------------------------------------------------

const std::string k64(64, 'A');
// One character more than the longest pattern accepted. Both strings live as long as the program,
// which the rows of ParmCases need, since they keep bare pointers into them.
const std::string k65(65, 'A');

// One request and the parameter it must be refused for. Cid and Name are borrowed pointers and may
// be null, which is a case of its own beside the empty string.
struct ParmCase {
    ListOp Op;
    const char* Cid;
    const char* Name;
    int16_t Kind;
    const char* Refused;   // Token1 of the 7011, null when the driver is asked
};

// Rows with several bad values show the order of the checks: null, null, 0 is refused for
// CreatorID, and "%", null, 0 for NamePatern before RecType. Synonyms refuse an empty pattern,
// while routines and user types let it through. Kinds 0 and 4 fall outside the range for synonyms,
// 0 and 8 outside that for routines.
std::vector<ParmCase> ParmCases()
{
    return {
        {ListOp::Syn, nullptr, nullptr, 0, "CreatorID"},
        {ListOp::Syn, "", "%", 1, "CreatorID"},
        {ListOp::Syn, "%", nullptr, 0, "NamePatern"},
        {ListOp::Syn, "%", "", 1, "NamePatern"},
        {ListOp::Syn, "%", "%", 0, "RecType"},
        {ListOp::Syn, "%", "%", 4, "RecType"},
        {ListOp::Syn, k65.c_str(), "%", 1, "CreatorID"},
        {ListOp::Syn, "%", k65.c_str(), 1, "NamePatern"},
        {ListOp::Syn, k64.c_str(), k64.c_str(), 3, nullptr},
        {ListOp::Proc, "", "", 1, nullptr},   // empty patterns go to the driver
        {ListOp::Proc, nullptr, "%", 1, "CreatorID"},
        {ListOp::Proc, "%", nullptr, 1, "ProcedureName"},
        {ListOp::Proc, "%", "%", 0, "ProcType"},
        {ListOp::Proc, "%", "%", 8, "ProcType"},
        {ListOp::Proc, "%", k65.c_str(), 1, "ProcedureName"},
        {ListOp::Udt, nullptr, "%", 0, "CreatorID"},
        {ListOp::Udt, "%", nullptr, 0, "UdtName"},
        {ListOp::Udt, "", "", 0, nullptr},
        {ListOp::Udt, k65.c_str(), "%", 0, "CreatorID"},
        {ListOp::Rule, "%", nullptr, 0, "RuleName"},
        {ListOp::Rule, "%", k65.c_str(), 0, "RuleName"},
        {ListOp::Dflt, nullptr, nullptr, 0, "CreatorID"},
        {ListOp::Dflt, "%", nullptr, 0, "DefaultName"},
        {ListOp::Dflt, "%", k65.c_str(), 0, "DefaultName"},
    };
}

TEST_F(CssObjTest, ParametersAreCheckedInOrderAndLongPatternsRefused)
{
    NewAlias("MSSQL", 'G', 26);   // keeps user types, rules and defaults
    // Both connections are made before the holdings are counted, so that what they keep belongs to
    // the baseline and is not taken for a leak at the end.
    Conn("FAKE");
    Conn("MSSQL");
    const VymLeaks before = Leaks();
    for (const ParmCase& c : ParmCases()) {
        SCOPED_TRACE(testing::Message() << OpName(c.Op) << " " << (c.Cid ? c.Cid : "(null)") << " "
                                        << (c.Name ? c.Name : "(null)") << " " << c.Kind);
        // The alias has to pass the gate, or CSSERR_INFO_UNAVAIL would hide the parameter check.
        // Type 'G' at release 26 passes for user types, rules and defaults but is refused for
        // synonyms, so synonyms and routines go to FAKE.
        const char* alias = c.Op == ListOp::Syn || c.Op == ListOp::Proc ? "FAKE" : "MSSQL";
        const int calls = Member(c.Op);
        void* list = reinterpret_cast<void*>(1);
        KQT_HRTN mem = 1;
        const int16_t rc = CallList(c.Op, alias, c.Cid, c.Name, c.Kind, &list, &mem);
        ExpectNoLocks();
        EXPECT_EQ(list, nullptr);
        EXPECT_EQ(mem, 0u);
        if (c.Refused) {
            EXPECT_EQ(rc, CSSERR_INVALID_PARM);
            EXPECT_EQ(Edata().ExtCode, CSSERR_INVALID_PARM);
            EXPECT_STREQ(Edata().Token1, c.Refused);
            EXPECT_EQ(Member(c.Op), calls);
        } else {
            // The return code is left open here, because it depends on what the patterns happen to
            // match; the call count alone shows that the parameters were accepted.
            EXPECT_EQ(Member(c.Op), calls + 1);
        }
    }
    ExpectSameHoldings(before);
}

// What the driver is told.
struct Told {
    // SelMode 0 is a proper answer, so the fields start at -1. A request that did not reach the
    // driver then fails the comparison instead of looking like SelMode 0.
    int16_t SelMode = -1;
    int16_t Kind = -1;
    std::string Cid, Name;
};
// The serving lambdas capture nothing, so they leave what they saw here. A test has to reset it
// before each call, or it would read the request before.
Told g_told;

// SelMode and CidName have the same names in all five request records and are read through the
// template. The object name and the kind are held in differently named fields, or have no field,
// so the caller passes them in.
template <class Rec>
int16_t Tell(const Rec* r, const char* name, int16_t kind)
{
    g_told.SelMode = r->SelMode;
    g_told.Cid = r->CidName;
    g_told.Name = name;
    g_told.Kind = kind;
    // Answering not found ends the request without the handler having to build elements or return
    // memory.
    return CSSERR_CACHENOTFND;
}

// The request arrives as an untyped pointer, and nothing checks the cast: each record type must be
// the one its list operation passes to that slot. The three lists without a kind report 0.
void ServeTellers(FakeDrvCtl* ctl)
{
    ctl->Serve(static_cast<int>(CssDrvSlot(152)), [](int, void*, void* q, void*, int16_t) {
        auto* r = static_cast<s_CSS_YLCtlRec*>(q);
        return Tell(r, r->SynName, r->RecType);
    });
    ctl->Serve(static_cast<int>(CssDrvSlot(144)), [](int, void*, void* q, void*, int16_t) {
        auto* r = static_cast<s_CSS_FLCtlRec*>(q);
        return Tell(r, r->PrcName, r->SubType);
    });
    ctl->Serve(static_cast<int>(CssDrvSlot(164)), [](int, void*, void* q, void*, int16_t) {
        auto* r = static_cast<CSS_ULCtlRec*>(q);
        return Tell(r, r->UdtName, 0);
    });
    ctl->Serve(static_cast<int>(CssDrvSlot(168)), [](int, void*, void* q, void*, int16_t) {
        auto* r = static_cast<CSS_LLCtlRec*>(q);
        return Tell(r, r->RuleName, 0);
    });
    ctl->Serve(static_cast<int>(CssDrvSlot(172)), [](int, void*, void* q, void*, int16_t) {
        auto* r = static_cast<CSS_ELCtlRec*>(q);
        return Tell(r, r->DfltName, 0);
    });
}

TEST_F(CssObjTest, SelModeCountsTheUnderscoreForSynonymsAndRoutinesOnly)
{
    NewAlias("MSSQL", 'G', 26);
    ServeTellers(ctl);
    // SelMode is a sum: 1 when the creator is a pattern, 2 when the name is. For routines KQT_EMO
    // and ADD_ORDER give 1 + 2 = 3, because the underscore counts. For user types KQT_EMO and Z_P
    // give 0, and KQ% with Z_P gives 1, because there only the percent sign counts.
    struct {
        ListOp Op;
        const char* Cid;
        const char* Name;
        int16_t Kind;
        int16_t SelMode;
    } cases[] = {
        {ListOp::Syn, "KQTDEMO", "CUST_SYN", 2, 2},   {ListOp::Syn, "KQT%", "CUSTSYN", 3, 1},
        {ListOp::Syn, "KQTDEMO", "CUSTSYN", 1, 0},    {ListOp::Proc, "KQT_EMO", "ADD_ORDER", 3, 3},
        {ListOp::Proc, "KQTDEMO", "ADDORDER", 1, 0},  {ListOp::Udt, "KQT_EMO", "Z_P", 0, 0},
        {ListOp::Udt, "KQ%", "Z_P", 0, 1},            {ListOp::Rule, "SALES", "ZIP_RULE", 0, 0},
        {ListOp::Rule, "SALES", "ZIP%", 0, 2},        {ListOp::Dflt, "%", "%", 0, 3},
        {ListOp::Dflt, "SA_ES", "NONE_DFT", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << OpName(c.Op) << " " << c.Cid << "." << c.Name);
        g_told = Told{};
        void* list = nullptr;
        KQT_HRTN mem = 0;
        const char* alias = c.Op == ListOp::Syn || c.Op == ListOp::Proc ? "FAKE" : "MSSQL";
        CallList(c.Op, alias, c.Cid, c.Name, c.Kind, &list, &mem);
        EXPECT_EQ(g_told.SelMode, c.SelMode);
        EXPECT_EQ(g_told.Cid, c.Cid);
        EXPECT_EQ(g_told.Name, c.Name);
        // For the other three the handler fills in a 0 of its own, so a comparison would say
        // nothing about the request.
        if (c.Op == ListOp::Syn || c.Op == ListOp::Proc) {
            EXPECT_EQ(g_told.Kind, c.Kind);
        }
    }
    // A pattern of the full 64 characters reaches the driver whole.
    g_told = Told{};
    void* list = nullptr;
    KQT_HRTN mem = 0;
    CallList(ListOp::Syn, "FAKE", k64.c_str(), "%", 1, &list, &mem);
    EXPECT_EQ(g_told.Cid, k64);
}

TEST_F(CssObjTest, NothingFoundGivesEachListsCodeWithNothingLeftOpen)
{
    NewAlias("MSSQL", 'G', 26);
    Conn("FAKE");
    Conn("MSSQL");
    const VymLeaks before = Leaks();
    // Synonyms and routines share one code, while user types, rules and defaults have one each.
    // All five come from the same driver answer, so the translation is made per operation.
    const struct {
        ListOp Op;
        int16_t Code;
    } cases[] = {{ListOp::Syn, CSSERR_OBJ_NOT_FOUND},
                 {ListOp::Proc, CSSERR_OBJ_NOT_FOUND},
                 {ListOp::Udt, CSSERR_UDT_NOT_FOUND},
                 {ListOp::Rule, CSSERR_RULE_NOT_FOUND},
                 {ListOp::Dflt, CSSERR_DFLT_NOT_FOUND}};
    for (const auto& c : cases) {
        SCOPED_TRACE(OpName(c.Op));
        void* list = reinterpret_cast<void*>(1);
        KQT_HRTN mem = 1;
        const char* alias = c.Op == ListOp::Syn || c.Op == ListOp::Proc ? "FAKE" : "MSSQL";
        // Kind 1 is within range for synonyms and routines and is dropped by CallList for the
        // rest, so every row gets past the parameter checks.
        EXPECT_EQ(CallList(c.Op, alias, "NOBODY", "NOTHING", 1, &list, &mem), c.Code);
        EXPECT_EQ(list, nullptr);
        EXPECT_EQ(mem, 0u);
        ExpectNoLocks();
        // Another failure of the driver is passed on, also with nothing open.
        ctl->Script(static_cast<int>(CssDrvSlot(MemberOffset(c.Op))), RDB_DBMS_ERROR, 1);
        // Here list and mem are already null from the call before, so the checks below show that a
        // driver failure leaves nothing in them, not that it clears them.
        EXPECT_EQ(CallList(c.Op, alias, "%", "%", 1, &list, &mem), RDB_DBMS_ERROR);
        EXPECT_EQ(list, nullptr);
        EXPECT_EQ(mem, 0u);
        ExpectNoLocks();
    }
    ExpectSameHoldings(before);
}

// The two codes differ on purpose of the check: the function returns CSSERR_DBALIAS_UNKNOWN, while
// ExtCode says CSSERR_INVALID_PARM with the parameter's name in Token1, and AuxCode and Token2
// carry the alias code and the name asked for.
TEST_F(CssObjTest, AnUnknownAliasAnswers7004Over7011ForLists)
{
    for (ListOp op : {ListOp::Syn, ListOp::Proc, ListOp::Udt, ListOp::Rule, ListOp::Dflt}) {
        SCOPED_TRACE(OpName(op));
        void* list = reinterpret_cast<void*>(1);
        KQT_HRTN mem = 1;
        EXPECT_EQ(CallList(op, "NOALIAS", "%", "%", 1, &list, &mem), CSSERR_DBALIAS_UNKNOWN);
        EXPECT_EQ(Edata().ExtCode, CSSERR_INVALID_PARM);
        EXPECT_STREQ(Edata().Token1, "DBaliasName");
        EXPECT_EQ(Edata().AuxCode, CSSERR_DBALIAS_UNKNOWN);
        EXPECT_STREQ(Edata().Token2, "DBAName=NOALIAS");
        EXPECT_EQ(list, nullptr);
        EXPECT_EQ(mem, 0u);
        ExpectNoLocks();
    }
}

TEST_F(CssObjTest, ListsHandTheDriversElementsToTheCaller)
{
    NewAlias("ORA", 'O', 36);
    s_CSSSynList* syn = nullptr;
    KQT_HRTN mem = 0;
    ASSERT_EQ(CSSSynList("ORA", "KQTDEMO", "%", 1, &syn, &mem), 0);
    ExpectNoLocks();
    ASSERT_NE(syn, nullptr);
    EXPECT_STREQ(syn->Name, "CUST_SYN");
    EXPECT_EQ(syn->Remote, 'N');
    ASSERT_NE(syn->pNext, nullptr);
    EXPECT_STREQ(syn->pNext->Name, "FAR_SYN");
    EXPECT_STREQ(syn->pNext->RefCreatorID, "FARSCHEMA");
    EXPECT_EQ(syn->pNext->Remote, 'Y');
    EXPECT_EQ(syn->pNext->Public, 'Y');
    EXPECT_EQ(syn->pNext->pNext, nullptr);
    // The elements belong to the return memory, so this one call releases the whole list.
    // Everything read from syn has to be read before it; the same holds for the two lists below.
    EXPECT_EQ(rdb->RDBFreeMem(mem), 0);

    s_CSSProcList* prc = nullptr;
    // 7 is the highest kind accepted for routines, since 8 is refused. Its result mixes several
    // SubType letters, and joining them in list order checks the number, the kinds and the order
    // of the elements in one comparison.
    ASSERT_EQ(CSSProcList("ORA", "%", "%", 7, &prc, &mem), 0);
    std::string kinds;
    for (const s_CSSProcList* e = prc; e; e = e->pNext)
        kinds += e->SubType;
    EXPECT_EQ(kinds, "PFOO");
    EXPECT_EQ(rdb->RDBFreeMem(mem), 0);

    s_CSSUdtList* udt = nullptr;
    // The creator is literal and the name a pattern, so the single element shows that both
    // restrict the result.
    ASSERT_EQ(CSSUdtList("FAKE", "SALES", "Z%", &udt, &mem), 0);
    ASSERT_NE(udt, nullptr);
    EXPECT_STREQ(udt->CreatorID, "SALES");
    EXPECT_STREQ(udt->Name, "ZIP");
    EXPECT_EQ(udt->pNext, nullptr);
    EXPECT_EQ(rdb->RDBFreeMem(mem), 0);
    ExpectNoLocks();
}

// ---- lookups --------------------------------------------------------------------------------------

TEST_F(CssObjTest, SynonymsAndAliasesTellRemoteBothWays)
{
    NewAlias("ORA", 'O', 36);
    s_CSSSynonym y{};
    // Synonyms are asked of ORA because FAKE refuses them with NoDBMSSupport; the aliases further
    // down are asked of FAKE.
    ASSERT_EQ(CSSGetSynonym("ORA", "KQTDEMO", "CUST_SYN", &y), 0);
    ExpectNoLocks();
    EXPECT_STREQ(y.pOwner, "KQTDEMO");
    EXPECT_STREQ(y.pName, "CUST_SYN");
    EXPECT_STREQ(y.pRefOwner, "KQTDEMO");
    EXPECT_STREQ(y.pRefName, "CUSTOMER");
    EXPECT_EQ(y.pLink, nullptr);
    EXPECT_EQ(y.Remote, 'N');
    EXPECT_EQ(y.Public, 0);
    // The record is used again without being cleared. It holds a null pLink, Remote 'N' and Public
    // 0 from the lookup before, so the values expected now can only come from this call.
    ASSERT_EQ(CSSGetSynonym("ORA", "KQTDEMO", "FAR_SYN", &y), 0);
    EXPECT_STREQ(y.pLink, "FARLINK");
    EXPECT_EQ(y.Remote, 'Y');
    EXPECT_EQ(y.Public, 1);
    EXPECT_EQ(y.RefType, 1);

    s_CSSAlias a{};
    // An alias tells a remote target by pLocation where a synonym has pLink; in both, a null
    // pointer goes with Remote 'N'.
    ASSERT_EQ(CSSGetAlias("FAKE", "KQTDEMO", "CUST_ALS", &a), 0);
    EXPECT_EQ(a.pLocation, nullptr);
    EXPECT_EQ(a.Remote, 'N');
    ASSERT_EQ(CSSGetAlias("FAKE", "KQTDEMO", "FAR_ALS", &a), 0);
    EXPECT_STREQ(a.pLocation, "FARLOC");
    EXPECT_EQ(a.Remote, 'Y');
    EXPECT_STREQ(a.pRefOwner, "FARSCHEMA");
    ExpectNoLocks();
}

TEST_F(CssObjTest, RoutinesAndPackagesTellTheirTextLengths)
{
    NewAlias("ORA", 'O', 36);
    s_CSS_PROCEDURE p{};
    ASSERT_EQ(CSSGetProcedure("FAKE", "KQTDEMO", "ADD_ORDER", &p), 0);
    EXPECT_STREQ(p.pName, "ADD_ORDER");
    // The length includes the terminator, hence strlen + 1. A caller can size a buffer by it
    // directly and must not add another byte.
    EXPECT_EQ(p.TextLen, static_cast<int32_t>(std::strlen("CREATE PROCEDURE ADD_ORDER(IN ID INTEGER) BEGIN END") + 1));
    s_CSS_FUNCTION f{};
    ASSERT_EQ(CSSGetFunction("FAKE", "KQTDEMO", "TAX", &f), 0);
    EXPECT_STREQ(f.pOwner, "KQTDEMO");
    EXPECT_GT(f.TextLen, 0);
    s_CSS_PACKAGE k{};
    // Packages are asked of ORA, since FAKE refuses them with NOT_ORACLE_DBMS. Specification and
    // body are measured separately, each with its terminator.
    ASSERT_EQ(CSSGetPackage("ORA", "KQTDEMO", "BILLING", &k), 0);
    EXPECT_EQ(k.TextLen, static_cast<int32_t>(std::strlen("PACKAGE BILLING IS PROCEDURE RUN; END;") + 1));
    EXPECT_EQ(k.BodyLen,
              static_cast<int32_t>(std::strlen("PACKAGE BODY BILLING IS PROCEDURE RUN IS BEGIN NULL; END; END;") + 1));
    ASSERT_EQ(CSSGetPackage("ORA", "KQTDEMO", "UTIL", &k), 0);
    // A package without a body gives 0 and not 1, so no terminator is counted for a missing text.
    // The record still held the body length of BILLING, so the 0 has to be written by the lookup.
    EXPECT_EQ(k.BodyLen, 0);
    ExpectNoLocks();
}

TEST_F(CssObjTest, LookupFailuresLeaveTheCallersRecordAlone)
{
    NewAlias("ORA", 'O', 36);
    s_CSSSynonym y;
    // Filling the record with 0x5A makes any write visible to memcmp, even one that stores null or
    // zero; in a zeroed record such a write would go unnoticed.
    std::memset(&y, 0x5A, sizeof y);
    const s_CSSSynonym untouched = y;
    // Not in the catalog: 7071 reaches the caller as 7021.
    EXPECT_EQ(CSSGetSynonym("ORA", "KQTDEMO", "NO_SYN", &y), CSSERR_OBJ_NOT_FOUND);
    EXPECT_EQ(std::memcmp(&y, &untouched, sizeof y), 0);
    ExpectNoLocks();
    // The product's refusal passes through with its text.
    EXPECT_EQ(CSSGetSynonym("FAKE", "KQTDEMO", "CUST_SYN", &y), CSSERR_INFO_UNAVAIL);
    EXPECT_EQ(Edata().ExtCode, CSSERR_INFO_UNAVAIL);
    EXPECT_STREQ(Edata().Token1, "NoDBMSSupport");
    EXPECT_EQ(std::memcmp(&y, &untouched, sizeof y), 0);
    s_CSS_PACKAGE k;
    std::memset(&k, 0x5A, sizeof k);
    const s_CSS_PACKAGE pkgBefore = k;
    EXPECT_EQ(CSSGetPackage("FAKE", "KQTDEMO", "BILLING", &k), CSSERR_INFO_UNAVAIL);
    EXPECT_STREQ(Edata().Token1, "NOT_ORACLE_DBMS");
    EXPECT_EQ(std::memcmp(&k, &pkgBefore, sizeof k), 0);
    s_CSS_PROCEDURE p{};
    // Single lookups give the same return code for an unknown alias as the lists do.
    EXPECT_EQ(CSSGetProcedure("NOALIAS", "KQTDEMO", "ADD_ORDER", &p), CSSERR_DBALIAS_UNKNOWN);
    // A failing driver read is passed on unchanged.
    ctl->Script(static_cast<int>(CssDrvSlot(140)), RDB_DBMS_ERROR, 1);
    EXPECT_EQ(CSSGetFunction("FAKE", "KQTDEMO", "TAX", reinterpret_cast<s_CSS_FUNCTION*>(&p)), RDB_DBMS_ERROR);
    ExpectNoLocks();
}

// ---- triggers ---------------------------------------------------------------------------------------

TEST_F(CssObjTest, TriggersComeInTheReverseOfTheCachesChain)
{
    RDB_TblDef h = Handle("KQTDEMO", "CUSTOMER");
    s_CSSTrigger* list = nullptr;
    KQT_HRTN mem = 0;
    ASSERT_EQ(CSSTblTriggers(&h, &list, &mem), 0);
    ExpectNoLocks();
    // Inserting at the front turns the chain round: triggers cached as T1, T2, T3 end up here as
    // T3, T2, T1, which is the order the returned list must have.
    std::vector<std::string> cache, result;
    // The chain is read after CSSTblTriggers, since it is that call which brings the triggers into
    // the cache.
    for (const s_CSS_IntTri* r = Table("KQTDEMO", "CUSTOMER")->pTri; r; r = r->pNext)
        cache.insert(cache.begin(), r->pName);
    for (const s_CSSTrigger* e = list; e; e = e->pNext)
        result.push_back(e->pName);
    // Without the count, two empty lists would compare equal and the test would pass with nothing
    // read.
    EXPECT_EQ(cache.size(), 3u);
    EXPECT_EQ(result, cache);
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list->pTblOwner, "KQTDEMO");
    EXPECT_STREQ(list->pTblName, "CUSTOMER");
    EXPECT_STREQ(list->pOwner, "KQTDEMO");
    EXPECT_EQ(list->Enabled, 1);
    EXPECT_EQ(list->Insert, 'Y');
    EXPECT_EQ(list->Update, 'N');
    EXPECT_EQ(list->Timing, 'A');
    EXPECT_EQ(list->Mode, 'R');
    EXPECT_EQ(list->EleRef, 0);
    EXPECT_EQ(rdb->RDBFreeMem(mem), 0);
}

TEST_F(CssObjTest, TriggerAnswersByHandleAndTable)
{
    // The three handles are taken before the holdings are counted, so whatever is cached for them
    // is part of the baseline.
    RDB_TblDef orders = Handle("KQTDEMO", "ORDERS");
    RDB_TblDef view = Handle("KQTDEMO", "CUST_CITY");
    RDB_TblDef cust = Handle("KQTDEMO", "CUSTOMER");
    const VymLeaks before = Leaks();
    s_CSSTrigger* list = reinterpret_cast<s_CSSTrigger*>(1);
    KQT_HRTN mem = 1;
    // None: 0 with both results null.
    EXPECT_EQ(CSSTblTriggers(&orders, &list, &mem), 0);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(mem, 0u);
    ExpectNoLocks();
    EXPECT_EQ(CSSTblTriggers(&view, &list, &mem), CSSERR_NOT_TABLE);
    ExpectNoLocks();
    // Stamps out of range, before anything else; ExtCode is not set.
    for (int16_t stamp : {int16_t{4999}, static_cast<int16_t>(a->CacheInstance + 1)}) {
        // The stamp is changed in a copy, because cust has to stay usable for the steps below. The
        // two stamps lie on either side of the range, the upper one just one past the current
        // CacheInstance.
        RDB_TblDef bad = cust;
        bad.CacheInstance = stamp;
        const int before136 = Calls(136);
        EXPECT_EQ(CSSTblTriggers(&bad, &list, &mem), CSSERR_INVALID_HANDLE);
        EXPECT_EQ(Edata().ExtCode, 0);
        EXPECT_EQ(Calls(136), before136);
        ExpectNoLocks();
    }
    // ODBC and DB2 for MVS tables: 7005.
    s_CSS_IntDBAlias* fake = Alias("FAKE");
    // The product letter is changed in the cache entry itself and set to DBMS_DB2UDB as soon as
    // the call returns, ahead of the checks. Left as it was, the gate would also stop the read
    // further down.
    for (char type : {DBMS_ODBC, DBMS_DB2MVS}) {
        fake->DBMSType = type;
        list = reinterpret_cast<s_CSSTrigger*>(1);
        EXPECT_EQ(CSSTblTriggers(&cust, &list, &mem), CSSERR_INFO_UNAVAIL);
        fake->DBMSType = DBMS_DB2UDB;
        EXPECT_EQ(Edata().ExtCode, CSSERR_INFO_UNAVAIL);
        EXPECT_STREQ(Edata().Token1, "NO_DBMS_SUPPORT");
        EXPECT_EQ(list, nullptr);
        ExpectNoLocks();
    }
    // A failed read of the triggers is passed on with nothing open.
    ctl->Script(static_cast<int>(CssDrvSlot(136)), RDB_DBMS_ERROR, 1);
    // The scripted error is met only because no earlier call in this test has loaded the triggers
    // of CUSTOMER: the ones above were refused first. A successful call on cust before this line
    // would fill the cache, and the driver would not be asked.
    EXPECT_EQ(CSSTblTriggers(&cust, &list, &mem), RDB_DBMS_ERROR);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(mem, 0u);
    ExpectNoLocks();
    ExpectSameHoldings(before);
}

TEST_F(CssObjTest, AStaleHandleIsRelocatedAndRewrittenOr7003WhenGone)
{
    RDB_TblDef h = Handle("KQTDEMO", "CUSTOMER");
    // Both copies are taken before the refresh, so both carry the old stamp. They differ in the
    // name alone.
    RDB_TblDef gone = h;
    gone.pObjName = "NO_SUCH_TABLE";
    ASSERT_EQ(CSSCacheReFresh(), 0);
    s_CSSTrigger* list = nullptr;
    KQT_HRTN mem = 0;
    ASSERT_EQ(CSSTblTriggers(&h, &list, &mem), 0);
    // The handle is rewritten in place: the caller's own h now has the current stamp and points to
    // the new cache object, so later uses need no second search.
    EXPECT_EQ(h.CacheInstance, a->CacheInstance);
    EXPECT_EQ(h.pCacheObj, Table("KQTDEMO", "CUSTOMER")->pObj);
    EXPECT_NE(list, nullptr);
    EXPECT_EQ(rdb->RDBFreeMem(mem), 0);
    // This handle still has the old pCacheObj of CUSTOMER. That it is not found shows the search
    // goes by name and does not rely on the stale pointer.
    EXPECT_EQ(CSSTblTriggers(&gone, &list, &mem), CSSERR_TBL_NOT_FOUND);
    EXPECT_EQ(list, nullptr);
    ExpectNoLocks();
}

TEST_F(CssObjTest, AnElementThatCannotBeAllocatedLeavesNoReturnMemory)
{
    RDB_TblDef h = Handle("KQTDEMO", "CUSTOMER");
    Table("KQTDEMO", "CUSTOMER");
    s_CSSTrigger* list = nullptr;
    KQT_HRTN mem = 0;
    // Loading the triggers and freeing this first result before the count keeps the filling of the
    // cache out of the faulted call, so its allocations serve the result and the holdings can be
    // compared exactly.
    ASSERT_EQ(CSSTblTriggers(&h, &list, &mem), 0);   // triggers cached
    EXPECT_EQ(rdb->RDBFreeMem(mem), 0);
    const VymLeaks before = Leaks();
    VymFaultSet("MemHeapAllocEntry", 2);
    EXPECT_NE(CSSTblTriggers(&h, &list, &mem), 0);
    // list and mem still held the values of the freed first result when the call began, so these
    // checks show that a failure clears them and the caller cannot free the memory twice.
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(mem, 0u);
    ExpectNoLocks();
    ExpectSameHoldings(before);
}

// ---- name space ------------------------------------------------------------------------------------

struct NameCase {
    // One question about a name and its answer. WithCase is no part of the request: the test sets
    // it on the connection.
    const char* Cid;
    const char* Name;
    uint8_t Type;
    bool WithCase;
    int16_t Rc;
    uint8_t Found;
};

// Finding the kind asked for is not enough for 0. CUST_SYN is asked as 14 and found as 14, yet it
// refers to CUSTOMER, so the answer is CSSERR_NAME_CONFLICT. MIXED turns from 0 to a conflict
// through the case setting alone.
const NameCase kNameCases[] = {
    {"KQTDEMO", "CUSTOMER", 1, false, 0, 1},                        // the object named
    {"kqtdemo", "customer", 1, true, 0, 1},                         // (the driver finds it)
    {"KQTDEMO", "CUSTOMER", 2, false, CSSERR_NAME_CONFLICT, 1},     // another kind
    {"KQTDEMO", "CUST_SYN", 14, false, CSSERR_NAME_CONFLICT, 14},   // refers to another object
    {"KQTDEMO", "MIXED", 1, false, 0, 1},                           // refers to itself, in lower case
    {"KQTDEMO", "MIXED", 1, true, CSSERR_NAME_CONFLICT, 1},
    {"KQTDEMO", "FREE_NAME", 1, false, CSSERR_OBJ_NOT_FOUND, 0},
    {"KQTDEMO", "LOCKED", 1, false, CSSERR_TYPE_CONFLICT, 0},
    {"KQTDEMO", "", 1, false, CSSERR_UNNAMED_OBJECT, 0},
    {"SALES", "NOCREATE", 1, false, CSSERR_OBJ_NOT_CREATABLE, 0},
    {"KQTDEMO", "BROKEN", 1, false, RDB_DBMS_ERROR, 0},             // the driver's -1
};

TEST_F(CssObjTest, NameSpaceAnswers)
{
    s_RDBConnCB* conn = Conn("FAKE");
    for (const NameCase& c : kNameCases) {
        SCOPED_TRACE(testing::Message() << c.Cid << "." << c.Name << " type " << int{c.Type} << " case " << c.WithCase);
        // The connection is shared by all rows, so each row sets the flag and inherits nothing
        // from the row before. After the loop it stays at 0, the value of the last row, and the
        // checks below run with that.
        conn->pAttr->CompareCaseSensitive = c.WithCase ? 1 : 0;
        // A fresh zeroed request for each row keeps the kind found by one row from passing for the
        // answer of the next.
        s_CSS_CheckNameSpace p{};
        p.pDBAliasName = "FAKE";
        p.pCreatorID = c.Cid;
        p.pObjectName = c.Name;
        p.ucObjectType = c.Type;
        EXPECT_EQ(CSSCheckNameSpace(&p), c.Rc);
        EXPECT_EQ(p.ucObjectTypeFound, c.Found);
        ExpectNoLocks();
    }
    // The conflict names and flags as the driver wrote them.
    s_CSS_CheckNameSpace p{};
    p.pDBAliasName = "FAKE";
    p.pCreatorID = "KQTDEMO";
    p.pObjectName = "CUST_SYN";
    p.ucObjectType = 14;
    EXPECT_EQ(CSSCheckNameSpace(&p), CSSERR_NAME_CONFLICT);
    EXPECT_STREQ(p.pConflictCreator, "KQTDEMO");
    EXPECT_STREQ(p.pConflictObjectName, "CUSTOMER");
    p.pObjectName = "ADD_ORDER";
    p.ucObjectType = 16;
    EXPECT_EQ(CSSCheckNameSpace(&p), 0);
    EXPECT_EQ(p.ucFlags, 1);
    // The driver's own 7022 is not one of its answers.
    ctl->Script(static_cast<int>(CssDrvSlot(120)), CSSERR_NAME_CONFLICT, 1);
    // CSSCheckNameSpace works out CSSERR_NAME_CONFLICT itself, so the same code from the driver
    // counts as unexpected and becomes RDB_DBMS_ERROR. Capture starts just before the call, so
    // that the one trace line counted belongs to it.
    VymTrcCapture(1);
    EXPECT_EQ(CSSCheckNameSpace(&p), RDB_DBMS_ERROR);
    EXPECT_EQ(CountTrace("EXCP", "Bubble RC from CSSDBMSCheckNameSpace"), 1);
    ExpectNoLocks();
}

struct Sent {
    std::string Cid, Name, Qual, QualCid;
    // 99 is neither the 0 expected nor the 7 the caller puts in, so a request that was not
    // recorded shows up in the flag check.
    uint8_t Flags = 99;
};
Sent g_sent;

// The texts are copied into strings, so the test can compare them after the call, when the request
// record may be gone.
int16_t RecordNameRequest(int, void*, void* q, void*, int16_t)
{
    auto* r = static_cast<CSS_CNS_CtlRec*>(q);
    g_sent = {r->pCreatorID, r->pObjectName, r->pObjectQualifier, r->pQualifierCreator, r->ucFlags};
    return CSSERR_OBJ_NOT_FOUND;
}

TEST_F(CssObjTest, NameSpaceDefaultsForNullTexts)
{
    ctl->Serve(static_cast<int>(CssDrvSlot(120)), RecordNameRequest);
    // A null text is sent as an empty one, except the qualifier's creator, which falls back to the
    // object's creator: KQTDEMO with a null QualCid sends KQTDEMO. With both null it is empty, and
    // a given SALES is kept even when the creator is null.
    struct {
        const char* Cid;
        const char* Qual;
        const char* QualCid;
        Sent Expected;
    } cases[] = {
        {nullptr, nullptr, nullptr, {"", "", "", "", 0}},
        {"KQTDEMO", nullptr, nullptr, {"KQTDEMO", "", "", "KQTDEMO", 0}},
        {"KQTDEMO", "CUSTOMER", "SALES", {"KQTDEMO", "", "CUSTOMER", "SALES", 0}},
        {nullptr, "CUSTOMER", "SALES", {"", "", "CUSTOMER", "SALES", 0}},
    };
    for (const auto& c : cases) {
        s_CSS_CheckNameSpace p{};
        p.pDBAliasName = "FAKE";
        p.pCreatorID = c.Cid;
        p.pObjectQualifier = c.Qual;
        p.pQualifierCreator = c.QualCid;
        p.ucFlags = 7;   // the request's flags start at 0 whatever the caller's hold
        g_sent = Sent{};
        // No row sets an object name, yet each request is recorded, so an empty name is not
        // stopped before the driver; the driver itself judges it.
        EXPECT_EQ(CSSCheckNameSpace(&p), CSSERR_OBJ_NOT_FOUND);
        EXPECT_EQ(g_sent.Cid, c.Expected.Cid);
        EXPECT_EQ(g_sent.Name, c.Expected.Name);
        EXPECT_EQ(g_sent.Qual, c.Expected.Qual);
        EXPECT_EQ(g_sent.QualCid, c.Expected.QualCid);
        EXPECT_EQ(g_sent.Flags, 0);
    }
}

// A driver that fills a conflict name to its last byte, without a terminator.
int16_t FullConflictName(int, void*, void* q, void*, int16_t)
{
    auto* r = static_cast<CSS_CNS_CtlRec*>(q);
    // The kind asked for is echoed and the entry is marked as referring to something, so the
    // outcome depends on the conflict names alone.
    r->ucObjectTypeFound = r->ucObjectType;
    r->ucRefEntity = 1;
    std::memset(r->pConflictCreator, 'A', CSS_NAME_LEN);
    std::snprintf(r->pConflictObjectName, CSS_NAME_LEN, "T");
    return 0;
}

TEST_F(CssObjTest, ConflictNamesAreReadWithinTheirFields)
{
    ctl->Serve(static_cast<int>(CssDrvSlot(120)), FullConflictName);
    // As long as the field itself, so it equals the conflict creator only if the comparison stops
    // at the field's end; reading on could pick up the bytes behind it.
    const std::string full(CSS_NAME_LEN, 'A');
    s_CSS_CheckNameSpace p{};
    p.pDBAliasName = "FAKE";
    p.pCreatorID = full.c_str();
    p.pObjectName = "T";
    p.ucObjectType = 1;
    EXPECT_EQ(CSSCheckNameSpace(&p), 0);
    // One character longer than the field. A comparison limited to CSS_NAME_LEN characters on both
    // sides would call the names equal, so this guards against accepting a mere prefix.
    const std::string longer = full + "A";
    p.pCreatorID = longer.c_str();
    EXPECT_EQ(CSSCheckNameSpace(&p), CSSERR_NAME_CONFLICT);
    ExpectNoLocks();
}

TEST_F(CssObjTest, NameSpaceAndErrorsOfProductsWithoutThem)
{
    NewAlias("ODBC", 'M', 16);
    NewAlias("MSSQL", 'G', 26);
    const int before = Calls(120);
    s_CSS_CheckNameSpace p{};
    p.pDBAliasName = "ODBC";
    p.pCreatorID = "X";
    p.pObjectName = "Y";
    // Type 'M' is refused before the driver is asked, which the unchanged call count below
    // confirms.
    EXPECT_EQ(CSSCheckNameSpace(&p), CSSERR_INFO_UNAVAIL);
    EXPECT_EQ(Edata().ExtCode, CSSERR_INFO_UNAVAIL);
    EXPECT_STREQ(Edata().Token1, "NO_DBMS_SUPPORT");
    EXPECT_EQ(Calls(120), before);
    ExpectNoLocks();
    for (const char* alias : {"FAKE", "MSSQL"}) {
        SCOPED_TRACE(alias);
        s_CSSErrorMsgParam e{};
        e.pDBAliasName = alias;
        e.pCreatorID = "KQTDEMO";
        e.pObjName = "BILLING";
        e.ObjType = 17;
        // Both results start out set, so the null checks below prove that a refusal clears them.
        e.pError = reinterpret_cast<s_CSSErrorMsg*>(1);
        e.hRDBMem = 1;
        EXPECT_EQ(CSSGetErrors(&e), CSSERR_INFO_UNAVAIL);
        EXPECT_EQ(Edata().ExtCode, CSSERR_INFO_UNAVAIL);
        EXPECT_STREQ(Edata().Token1, "NO_DBMS_SUPPORT");
        EXPECT_EQ(e.pError, nullptr);
        EXPECT_EQ(e.hRDBMem, 0u);
        // Compared with 0 and not with an earlier count, because no call in this test gets as far
        // as this member.
        EXPECT_EQ(Calls(160), 0);
        ExpectNoLocks();
    }
}

TEST_F(CssObjTest, AnUnknownAliasAnswers7004WithItsOwnExtCodeForNameSpaceAndErrors)
{
    s_CSS_CheckNameSpace p{};
    // The alias is the only field filled in, so the answer also shows that it is looked up before
    // the other fields matter. Here ExtCode repeats the alias code, unlike for the lists.
    p.pDBAliasName = "NOALIAS";
    EXPECT_EQ(CSSCheckNameSpace(&p), CSSERR_DBALIAS_UNKNOWN);
    EXPECT_EQ(Edata().ExtCode, CSSERR_DBALIAS_UNKNOWN);
    EXPECT_STREQ(Edata().Token1, "DBaliasName");
    EXPECT_EQ(Edata().AuxCode, CSSERR_DBALIAS_UNKNOWN);
    ExpectNoLocks();
    s_CSSErrorMsgParam e{};
    e.pDBAliasName = "NOALIAS";
    EXPECT_EQ(CSSGetErrors(&e), CSSERR_DBALIAS_UNKNOWN);
    EXPECT_EQ(Edata().ExtCode, CSSERR_DBALIAS_UNKNOWN);
    EXPECT_STREQ(Edata().Token1, "DBaliasName");
    ExpectNoLocks();
}

TEST_F(CssObjTest, CompileErrorsOfAnOracleObject)
{
    NewAlias("ORA", 'O', 36);
    s_CSSErrorMsgParam e{};
    e.pDBAliasName = "ORA";
    e.pCreatorID = "KQTDEMO";
    e.pObjName = "BILLING";
    e.ObjType = 17;
    ASSERT_EQ(CSSGetErrors(&e), 0);
    ExpectNoLocks();
    ASSERT_NE(e.pError, nullptr);
    EXPECT_EQ(e.pError->LineNo, 3);
    EXPECT_EQ(e.pError->Position, 12);
    EXPECT_EQ(e.pError->SeqNo, 1);
    EXPECT_STREQ(e.pError->Msg, "PLS-00201: identifier 'RUN_ALL' must be declared");
    ASSERT_NE(e.pError->pNext, nullptr);
    EXPECT_EQ(e.pError->pNext->LineNo, 7);
    EXPECT_EQ(e.pError->pNext->pNext, nullptr);
    // The messages live in the return memory handed back in e, which the caller owns; the whole
    // chain goes with this one call.
    EXPECT_EQ(rdb->RDBFreeMem(e.hRDBMem), 0);
    // None: the driver's 0 with no element.
    e = s_CSSErrorMsgParam{"ORA", "KQTDEMO", "ADD_ORDER", 16, nullptr, 0};
    EXPECT_EQ(CSSGetErrors(&e), 0);
    EXPECT_EQ(e.pError, nullptr);
    EXPECT_EQ(e.hRDBMem, 0u);
    // The driver's other codes pass unchanged.
    ctl->Script(static_cast<int>(CssDrvSlot(160)), RDB_DBMS_ERROR, 1);
    EXPECT_EQ(CSSGetErrors(&e), RDB_DBMS_ERROR);
    ExpectNoLocks();
}

// ---- exceptions ------------------------------------------------------------------------------------

TEST_F(CssObjTest, ADriverThrowingLeavesNoLockNorMemory)
{
    NewAlias("ORA", 'O', 36);
    NewAlias("MSSQL", 'G', 26);
    // The handle and the connections come before the baseline, so only what a thrown call leaves
    // behind can make a difference. The handle does not bring in the triggers, which is why the
    // later trigger call still asks the driver and meets the exception.
    RDB_TblDef h = Handle("KQTDEMO", "CUSTOMER");
    Conn("ORA");
    Conn("MSSQL");
    const VymLeaks before = Leaks();
    for (ListOp op : {ListOp::Syn, ListOp::Proc, ListOp::Udt, ListOp::Rule, ListOp::Dflt}) {
        SCOPED_TRACE(OpName(op));
        ctl->Throw(static_cast<int>(CssDrvSlot(MemberOffset(op))), 1);
        void* list = reinterpret_cast<void*>(1);
        KQT_HRTN mem = 1;
        // The alias must pass the gate for its operation, or the call would end before it reached
        // the member that throws.
        const char* alias = op == ListOp::Syn || op == ListOp::Proc ? "ORA" : "MSSQL";
        // The exception does not cross the interface: the caller sees KQT_FAILED with both results
        // cleared.
        EXPECT_EQ(CallList(op, alias, "%", "%", 1, &list, &mem), KQT_FAILED);
        EXPECT_EQ(list, nullptr);
        EXPECT_EQ(mem, 0u);
        ExpectNoLocks();
        // Compared after every operation, so a leak is reported under the name of the list that
        // caused it.
        ExpectSameHoldings(before);
    }
    ctl->Throw(static_cast<int>(CssDrvSlot(136)), 1);
    s_CSSTrigger* tri = nullptr;
    KQT_HRTN mem = 0;
    EXPECT_EQ(CSSTblTriggers(&h, &tri, &mem), KQT_FAILED);
    ExpectNoLocks();
    ExpectSameHoldings(before);
    ctl->Throw(static_cast<int>(CssDrvSlot(120)), 1);
    s_CSS_CheckNameSpace p{};
    // The alias is enough to get to the driver, since null texts are sent as empty ones.
    p.pDBAliasName = "FAKE";
    EXPECT_EQ(CSSCheckNameSpace(&p), KQT_FAILED);
    ExpectNoLocks();
    ctl->Throw(static_cast<int>(CssDrvSlot(160)), 1);
    s_CSSErrorMsgParam e{"ORA", "KQTDEMO", "BILLING", 17, nullptr, 0};
    EXPECT_EQ(CSSGetErrors(&e), KQT_FAILED);
    ExpectNoLocks();
    ctl->Throw(static_cast<int>(CssDrvSlot(148)), 1);
    s_CSSSynonym y{};
    EXPECT_EQ(CSSGetSynonym("ORA", "KQTDEMO", "CUST_SYN", &y), KQT_FAILED);
    ExpectNoLocks();
    // This last comparison also covers the name-space and compile-error calls, after which only
    // the locks were checked.
    ExpectSameHoldings(before);
}

}  // namespace
