// The dependency graph and the dependency queries: the node array, builds
// across creators, cycles, the four queries with their statuses, options,
// selections and exclusions, counts that do not wrap, and queries and
// builds on several threads.
#include "cssfix.h"
#include "cssdepg.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Owner and Name may be null, which the exclusion tests use for a field that is not set.
struct Obj {
    const char* Owner;
    const char* Name;
    int16_t Type;
};

// A name set the queries take: one block sized for its entries.
class NameSet {
public:
    // The block starts zeroed and is sized for the count given, which may be 0. The entries keep
    // the callers' string pointers, so the strings must outlive the set.
    NameSet(std::initializer_list<Obj> objs) : mem_(CssDepNameSetSize(static_cast<int>(objs.size())))
    {
        set()->Count = static_cast<int16_t>(objs.size());
        int i = 0;
        for (const Obj& o : objs)
            set()->Set[i++] = s_CSSDep_Name{o.Owner, o.Name, o.Type, 0, nullptr, nullptr};
    }
    // The address is taken from the block on each call and not stored, so it cannot go stale when
    // the object is moved.
    s_CSSDep_NameSet* set() { return reinterpret_cast<s_CSSDep_NameSet*>(mem_.data()); }
    // There is no range check: the index must be below Count.
    s_CSSDep_Name& operator[](int i) { return set()->Set[i]; }

private:
    std::vector<char> mem_;
};

// The text form that results are compared in: LAB, V1 and the view type 2 give LAB.V1:2. Neither
// owner nor name may be null, as both become strings.
std::string Key(const char* owner, const char* name, int16_t type)
{
    return std::string(owner) + "." + name + ":" + std::to_string(type);
}
std::string Key(const s_CSSDep_Obj* o) { return Key(o->pOwner, o->pName, o->Type); }

// Failure messages print optional owners and names through this, because a null char pointer must
// not be streamed.
const char* Str(const char* s) { return s ? s : "(null)"; }

using Strs = std::vector<std::string>;
using StrSet = std::set<std::string>;

class CssDepTest : public CssTblTest {
protected:
    void SetUp() override
    {
        CssTblTest::SetUp();
        // Goes back to the compiled-in dependency set, so a set scripted by one test does not
        // reach the next.
        ctl->DepSet(nullptr, 0);
    }
    void TearDown() override
    {
        // Injected faults are cleared first; one left by a test that stopped early could otherwise
        // make the cleanup fail.
        VymFaultClearAll();
        for (KQT_HRTN h : results_)
            rdb->RDBFreeMem(h);
        CssTblTest::TearDown();
    }
    // The fake driver answers for this alias too, so one dependency set can be built under the
    // rules of another DBMS type.
    void AddOtherAlias(const char* name, char type)
    {
        AddAlias(AliasRec(name, type));
        DSS_DBAliasRec rec = AliasRec(name, type);
        ASSERT_EQ(CSSCreateDBAlias(&rec), 0);
    }
    // Each entry names the required object first (owner, name, type) and then the object that
    // refers to it. Swapping the halves turns the dependency round.
    void Script(std::vector<FakeDrvDep> deps) { ctl->DepSet(deps.data(), static_cast<int>(deps.size())); }
    // A build with its locks given back.
    int16_t Build(const char* cid, const char* alias = "FAKE", s_CSS_IntCID** out = nullptr)
    {
        // This starts as null and is handed out even when the build fails, so a test can tell
        // whether a creator was cached along with the error.
        s_CSS_IntCID* c = nullptr;
        int16_t rc = Unbound(CSSCacheBldDepGraph(alias, cid, &c));
        if (out)
            *out = c;
        return rc;
    }
    // Answers null when the node is not there. The error record is cleared so that a failed lookup
    // does not show up in a later check of Edata.
    s_Cssint_DepNode* Node(const char* owner, const char* name, int16_t type, const char* alias = "FAKE")
    {
        s_Cssint_DepNode* n = nullptr;
        int16_t rc = Unbound(CSSCacheLocDep(Alias(alias), owner, name, type, &n));
        KqtErrClear(&Edata());
        return rc == 0 ? n : nullptr;
    }
    // The names a node requires, or that refer to it, in chain order.
    static Strs Required(const s_Cssint_DepNode* n)
    {
        Strs out;
        // A link sits in two chains at once: this one, owned by the object that requires, through
        // pNextReq, and the required object's chain of referrers through pNextRef.
        for (const s_DepLink* l = n->pHocReq; l; l = l->pNextReq)
            out.push_back(Key(l->pReqNode->pOwner, l->pReqNode->pName, l->ReqType));
        return out;
    }
    static Strs Referring(const s_Cssint_DepNode* n)
    {
        Strs out;
        for (const s_DepLink* l = n->pHocRef; l; l = l->pNextRef)
            out.push_back(Key(l->pRefNode->pOwner, l->pRefNode->pName, l->RefType));
        return out;
    }
    // A level count of 0 sets no limit. The default type mask 0x3FF has the ten bits from 1 to 512
    // set, which lets in the table type 1 up to the function instance 512.
    s_CSS_DepReq Req(NameSet* in, int16_t opts = 0, int16_t levels = 0, int16_t incl = 0x3FF)
    {
        s_CSS_DepReq r{};
        r.pDBAliasName = "FAKE";
        r.pInputSet = in ? in->set() : nullptr;
        r.ProcOpts = opts;
        r.MaxLevelCnt = levels;
        r.InclTypes = incl;
        return r;
    }
    // Runs a query; its result memory is released at the end of the test,
    // and no cache lock is left held.
    int16_t Run(int16_t (*query)(s_CSS_DepReq*), s_CSS_DepReq& r)
    {
        int16_t rc = query(&r);
        // A zero handle means the query kept no result memory, so there is nothing to free later.
        if (r.hRDBMem)
            results_.push_back(r.hRDBMem);
        EXPECT_EQ(tb->CacheCnt, 0);
        // The gate has to be free after a failed query as well. Requests without an alias name are
        // checked against FAKE.
        EXPECT_FALSE(CssDepGateHeld(Alias(r.pDBAliasName ? r.pDBAliasName : "FAKE")));
        return rc;
    }
    // Indexes the result chain by key and reports an object that is listed twice. Indexing the map
    // with a key that is absent adds a null pointer, so a test should know the key is there before
    // following it.
    static std::map<std::string, const s_CSSDep_Obj*> Results(const s_CSS_DepReq& r)
    {
        std::map<std::string, const s_CSSDep_Obj*> out;
        for (const s_CSSDep_Obj* o = r.p1stResult; o; o = o->pNext) {
            EXPECT_EQ(out.count(Key(o)), 0u) << "listed twice: " << Key(o);
            out[Key(o)] = o;
        }
        return out;
    }
    // Goes through Results, so comparing keys also catches duplicates that the set alone would
    // hide.
    static StrSet Keys(const s_CSS_DepReq& r)
    {
        StrSet out;
        for (auto& [k, o] : Results(r))
            out.insert(k);
        return out;
    }
    // Walks only the requires chains, so a descriptor is counted at the object that requires and
    // not again at the one required.
    static int Descriptors(const s_CSS_DepReq& r)
    {
        int n = 0;
        for (const s_CSSDep_Obj* o = r.p1stResult; o; o = o->pNext)
            for (const s_CSSDep_Desc* d = o->pReqChain; d; d = d->pNextReq)
                ++n;
        return n;
    }

    std::vector<KQT_HRTN> results_;
};

// ---- the node array ------------------------------------------------------------------

class CssDepArrayTest : public CssDepTest {
protected:
    void SetUp() override
    {
        CssDepTest::SetUp();
        // A creator read with no entries gives the alias its graph, empty.
        ctl->DepAnswer("EMPTY", 0);
        ASSERT_EQ(Build("EMPTY"), CSSERR_CACHENOTFND);
        dba = Alias("FAKE");
        ASSERT_NE(dba->DepCtl.pList, nullptr);
        bool took = false;
        // The gate is held from here to TearDown, because the tests add nodes directly and not
        // through a build. took confirms that this call took it, so TearDown is right to give it
        // back.
        ASSERT_EQ(CssDepGateTake(dba, &took), 0);
        ASSERT_TRUE(took);
    }
    void TearDown() override
    {
        // The gate and the locks go back before the base class tears down the environment they
        // belong to.
        CssDepGateGive(dba);
        CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
        CssDepTest::TearDown();
    }
    s_Cssint_DepNode* Add(const char* owner, const char* name, int16_t type = CSS_DEP_TABLE)
    {
        s_Cssint_DepNode t{};
        // The names are sunk first and the template carries the sunk pointers. The template lives
        // on the stack; the node handed back is the one the array holds.
        EXPECT_EQ(memgfloc()->MemSinkString(owner, &t.pOwner), 0);
        EXPECT_EQ(memgfloc()->MemSinkString(name, &t.pName), 0);
        t.Type = type;
        s_Cssint_DepNode* n = nullptr;
        EXPECT_EQ(CSSCacheAddDep(td, dba, &t, &n), 0);
        return n;
    }
    // Only slots from EStart up to CMax - 1 hold nodes, so the index must lie in that range.
    s_Cssint_DepNode* Slot(uint32_t i) { return static_cast<s_Cssint_DepNode*>(dba->DepCtl.pList[i]); }
    Strs Order()
    {
        Strs out;
        const s_CSS_DepListCtl& g = dba->DepCtl;
        for (uint32_t i = g.EStart; i < g.CMax; ++i)
            out.push_back(Key(Slot(i)->pOwner, Slot(i)->pName, Slot(i)->Type));
        return out;
    }
    s_CSS_IntDBAlias* dba = nullptr;
};

TEST_F(CssDepArrayTest, TheFirstNodeTakesTheLastSlot)
{
    // The array fills from its high end: of 2048 slots the first node takes number 2047, and
    // EStart marks the lowest slot in use.
    const s_CSS_DepListCtl& g = dba->DepCtl;
    EXPECT_EQ(g.CMax, 2048u);
    EXPECT_EQ(g.Size, 2048u * sizeof(void*));
    EXPECT_EQ(g.CActive, 0u);
    s_Cssint_DepNode* b = Add("O", "B");
    EXPECT_EQ(g.EStart, 2047u);
    EXPECT_EQ(g.CActive, 1u);
    EXPECT_EQ(Slot(2047), b);
}

TEST_F(CssDepArrayTest, NodesStayInKeyOrderAndOnlySmallerKeysMove)
{
    s_Cssint_DepNode* b = Add("O", "B");
    // Below every key: the slot before EStart, nothing moves.
    s_Cssint_DepNode* a = Add("O", "A");
    EXPECT_EQ(Slot(2047), b);
    EXPECT_EQ(Slot(2046), a);
    // Above every key: the smaller keys move down one slot.
    s_Cssint_DepNode* c = Add("O", "C");
    EXPECT_EQ(Slot(2047), c);
    EXPECT_EQ(Slot(2046), b);
    EXPECT_EQ(Slot(2045), a);
    // In the middle: just before the first greater key.
    s_Cssint_DepNode* ab = Add("O", "AB");
    // Before this insert A, B and C are in slots 2045 to 2047. A moves down to 2044 and AB takes
    // 2045, while the greater keys B and C stay where they are.
    EXPECT_EQ(Slot(2046), b);
    EXPECT_EQ(Slot(2045), ab);
    EXPECT_EQ(Slot(2044), a);
    EXPECT_EQ(dba->DepCtl.EStart, 2044u);
    // The owner orders before the name; bytes compare unsigned.
    Add("N", "Z");
    // The first byte is 0xC3, 195 as an unsigned value and so above the letter C at 67. Compared
    // as signed characters it would be negative and sort first.
    Add("O", "\xC3\x84");
    EXPECT_EQ(Order(), (Strs{"N.Z:1", "O.A:1", "O.AB:1", "O.B:1", "O.C:1", "O.\xC3\x84:1"}));
}

TEST_F(CssDepArrayTest, ADuplicateKeyAnswersTheNodeThatIsThere)
{
    s_Cssint_DepNode* first = Add("O", "T", CSS_DEP_TABLE);
    // The second insert leaves the count alone and hands back the first node, so callers can add
    // without looking the key up first.
    s_Cssint_DepNode* again = Add("O", "T", CSS_DEP_TABLE);
    EXPECT_EQ(again, first);
    EXPECT_EQ(dba->DepCtl.CActive, 1u);
    // The same owner and name as another type is another node.
    EXPECT_NE(Add("O", "T", CSS_DEP_VIEW), first);
    EXPECT_EQ(dba->DepCtl.CActive, 2u);
}

TEST_F(CssDepArrayTest, AliasesAndFunctionInstancesSortBeforeTheSmallTypes)
{
    for (int16_t t : {CSS_DEP_VIEW, CSS_DEP_TABLE, CSS_DEP_FUNCINST, CSS_DEP_SYNONYM, CSS_DEP_ALIAS})
        Add("O", "X", t);
    // This is not numeric order. It is the order the two bytes of the type give with the low byte
    // compared first: 256 is 0 then 1, 512 is 0 then 2, and a table is 1 then 0.
    EXPECT_EQ(Order(), (Strs{"O.X:256", "O.X:512", "O.X:1", "O.X:2", "O.X:128"}));
    // Found by the same order.
    KqtErrClear(&Edata());
    // Insert and lookup have to agree on this order, or a node that is present would not be found.
    s_Cssint_DepNode* n = nullptr;
    EXPECT_EQ(CSSCacheLocDep(dba, "O", "X", CSS_DEP_FUNCINST, &n), 0);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->Type, CSS_DEP_FUNCINST);
}

TEST_F(CssDepArrayTest, The2049thNodeGrowsTheArrayBy2048Slots)
{
    char name[16];
    std::vector<s_Cssint_DepNode*> nodes;
    // Descending keys: each goes below the others.
    for (int i = 2049; i >= 2; --i) {
        std::snprintf(name, sizeof name, "N%05d", i);
        nodes.push_back(Add("O", name));
    }
    const s_CSS_DepListCtl& g = dba->DepCtl;
    EXPECT_EQ(g.CActive, 2048u);
    EXPECT_EQ(g.EStart, 0u);
    EXPECT_EQ(g.CMax, 2048u);
    // With no slot left below, the array doubles and the old nodes move to the upper half: slot 0
    // becomes 2048 and slot 2047 becomes 4095. The new smallest key goes just below them, into
    // 2047.
    s_Cssint_DepNode* last = Add("O", "N00001");
    EXPECT_EQ(g.CMax, 4096u);
    EXPECT_EQ(g.Size, 4096u * sizeof(void*));
    EXPECT_EQ(g.CActive, 2049u);
    EXPECT_EQ(g.EStart, 2047u);
    EXPECT_EQ(Slot(2047), last);
    EXPECT_EQ(Slot(2048), nodes.back());
    EXPECT_EQ(Slot(4095), nodes.front());
    // Every node is still found.
    for (s_Cssint_DepNode* n : {nodes.front(), nodes[1000], last}) {
        // The array holds pointers, so growing moves the slots and not the nodes; a node pointer
        // taken before the growth still compares equal.
        s_Cssint_DepNode* found = nullptr;
        EXPECT_EQ(CSSCacheLocDep(dba, n->pOwner, n->pName, n->Type, &found), 0);
        EXPECT_EQ(found, n);
    }
}

TEST_F(CssDepTest, ALookupWithoutOwnerOrWithANameNeverSunkIsNotFound)
{
    ASSERT_EQ(Build("KQTDEMO"), 0);
    s_CSS_IntDBAlias* dba = Alias("FAKE");
    s_Cssint_DepNode* n = nullptr;
    // A null owner is answered as not found, not as a bad parameter.
    EXPECT_EQ(Unbound(CSSCacheLocDep(dba, nullptr, "ORDERS", CSS_DEP_TABLE, &n)), CSSERR_CACHENOTFND);
    EXPECT_EQ(Unbound(CSSCacheLocDep(dba, "KQTDEMO", "NEVER_SUNK_ANYWHERE_91", CSS_DEP_TABLE, &n)),
              CSSERR_CACHENOTFND);
    EXPECT_EQ(Edata().ExtCode, CSSERR_CACHENOTFND);
    // The error names the key as owner and name joined by a dot, without the type.
    EXPECT_STREQ(Edata().Token1, "KQTDEMO.NEVER_SUNK_ANYWHERE_91");
    EXPECT_EQ(n, nullptr);
}

// ---- builds --------------------------------------------------------------------------

TEST_F(CssDepTest, ABuildReadsEveryCreatorItLeadsToOnce)
{
    s_CSS_IntCID* cid = nullptr;
    ASSERT_EQ(Build("KQTDEMO", "FAKE", &cid), 0);
    ASSERT_NE(cid, nullptr);
    EXPECT_STREQ(cid->pCIDName, "KQTDEMO");
    // Only KQTDEMO was asked for; the build goes on to the other creators that its dependencies
    // name and reads each of them once.
    for (const char* c : {"KQTDEMO", "SALES", "LAB", "PUBLIC"})
        EXPECT_EQ(ctl->DepAsked(c), 1) << c;
    // SALES was read by the same build: asking for it reads nothing.
    s_CSS_IntCID* sales = nullptr;
    ASSERT_EQ(Build("SALES", "FAKE", &sales), 0);
    EXPECT_TRUE(sales->DepGraphBld);
    EXPECT_EQ(ctl->DepAsked("SALES"), 1);
    // Dependencies that both creators' reads deliver are linked once.
    s_Cssint_DepNode* cust = Node("KQTDEMO", "CUSTOMER", CSS_DEP_TABLE);
    ASSERT_NE(cust, nullptr);
    // The view SALES.CUST_REGION requires this table across creators. Were that dependency linked
    // once for each creator's read, the count would be 4.
    EXPECT_EQ(cust->RefCnt, 3);
    // A set hides duplicates, which is why the count is checked separately above.
    StrSet refs;
    for (const std::string& s : Referring(cust))
        refs.insert(s);
    EXPECT_EQ(refs, (StrSet{"KQTDEMO.CUST_CITY:2", "KQTDEMO.ORDER_CUST:2", "SALES.CUST_REGION:2"}));
    s_Cssint_DepNode* region = Node("SALES", "REGION", CSS_DEP_TABLE);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->RefCnt, 2);
    // The creators met have their driver ids.
    EXPECT_EQ(sales->DBMSIntID, 11);
}

TEST_F(CssDepTest, OraclePublicSynonymsDoNotBringInTheirOwner)
{
    AddOtherAlias("ORA", DBMS_ORACLE);
    // Both entries come with the read of SCOTT, so the synonym's node and its link exist although
    // PUBLIC itself is not read.
    Script({{"SCOTT", "EMP", CSS_DEP_TABLE, "PUBLIC", "EMP", CSS_DEP_SYNONYM},
            {"SCOTT", "EMP", CSS_DEP_TABLE, "SCOTT", "EMP_V", CSS_DEP_VIEW}});
    ASSERT_EQ(Build("SCOTT", "ORA"), 0);
    EXPECT_EQ(ctl->DepAsked("PUBLIC"), 0);
    s_Cssint_DepNode* syn = Node("PUBLIC", "EMP", CSS_DEP_SYNONYM, "ORA");
    ASSERT_NE(syn, nullptr);
    EXPECT_EQ(Required(syn), Strs{"SCOTT.EMP:1"});
    // On another product the synonym's owner is read like any creator.
    ASSERT_EQ(Build("SCOTT", "FAKE"), 0);
    EXPECT_EQ(ctl->DepAsked("PUBLIC"), 1);
}

TEST_F(CssDepTest, OnlyANothingReadIsRemembered)
{
    ctl->DepAnswer("EMPTY", 0);   // 0 with no entries
    const struct {
        const char* Creator;
        int16_t First;        // the first build's answer
        int16_t Again;        // the next build's
        int Asked;            // driver calls after both
    } cases[] = {
        {"NODEPS", CSSERR_CACHENOTFND, CSSERR_CACHENOTFND, 2},   // the driver's 7071: asked again
        {"EMPTY", CSSERR_CACHENOTFND, CSSERR_CACHENOTFND, 1},    // read, and nothing in it
        {"KQTDEMO", 0, 0, 1},
    };
    // NODEPS is asked twice because the driver itself answered not found. EMPTY was read
    // successfully, so the creator counts as built and the second not-found comes from the cache.
    for (const auto& c : cases) {
        s_CSS_IntCID* cid = nullptr;
        EXPECT_EQ(Build(c.Creator, "FAKE", &cid), c.First) << c.Creator;
        // The creator is cached and handed out either way.
        ASSERT_NE(cid, nullptr) << c.Creator;
        EXPECT_STREQ(cid->pCIDName, c.Creator);
        EXPECT_EQ(Build(c.Creator), c.Again) << c.Creator;
        EXPECT_EQ(ctl->DepAsked(c.Creator), c.Asked) << c.Creator;
    }
    char deps[64];
    std::snprintf(deps, sizeof deps, "Deps for %s", "EMPTY");
    // This answer comes from the cache as well, and it still has to fill in the error with the
    // creator's name.
    Build("EMPTY");
    EXPECT_EQ(Edata().ExtCode, CSSERR_CACHENOTFND);
    EXPECT_STREQ(Edata().Token1, deps);
}

TEST_F(CssDepTest, AFailedReadIsAskedAgain)
{
    // One failure is scripted for the driver's dependency call, so the first build fails on its
    // first read and the second gets real answers.
    ctl->Script(static_cast<int>(CssDrvSlot(124)), KQT_DBMS_ERROR, 1);
    EXPECT_EQ(Build("KQTDEMO"), KQT_DBMS_ERROR);
    EXPECT_EQ(Build("KQTDEMO"), 0);
    EXPECT_EQ(ctl->CallCount(static_cast<int>(CssDrvSlot(124))), 5);   // the failure, KQTDEMO, SALES, LAB, PUBLIC
    s_Cssint_DepNode* orders = Node("KQTDEMO", "ORDERS", CSS_DEP_TABLE);
    ASSERT_NE(orders, nullptr);
    // The four referrers are ORDER_CUST, ORD_AUDIT, BILL and the PUBLIC synonym. Links doubled by
    // the repeated build would raise the count.
    EXPECT_EQ(orders->RefCnt, 4);
}

TEST_F(CssDepTest, AnOdbcAliasHasNoDependencies)
{
    AddOtherAlias("ODBC", DBMS_ODBC);
    EXPECT_EQ(Build("KQTDEMO", "ODBC"), CSSERR_INFO_UNAVAIL);
    NameSet in{{"KQTDEMO", "ORDERS", CSS_DEP_TABLE}};
    s_CSSDep_Name one{"KQTDEMO", "BILL", CSS_DEP_PROCEDURE, 0, nullptr, nullptr};
    // The request is complete for all four queries, with an input set, a reference object and a
    // chain option, so the refusal can only come from the alias type.
    for (auto q : {CSSTableDepViews, CSSObjDepends, CSSObjRefers, CSSTblsRelTrig}) {
        s_CSS_DepReq r = Req(&in, CSS_DEP_OPT_REQUIRES);
        r.pDBAliasName = "ODBC";
        r.pRefObject = &one;
        EXPECT_EQ(Run(q, r), CSSERR_INFO_UNAVAIL);
        EXPECT_EQ(r.hRDBMem, 0u);
    }
    // The alias type is checked before any read, so the driver's dependency call is not reached.
    EXPECT_EQ(ctl->CallCount(static_cast<int>(CssDrvSlot(124))), 0);
}

// A creator's read links all of its dependencies or none: a read that fails
// part-way and is repeated links each dependency once.
TEST_F(CssDepTest, AReadThatFailsPartWayLeavesNoLinksToDouble)
{
    const std::string longCid(CSS_DEP_CID_MAX + 1, 'C');
    // A name of CSS_DEP_NAME_LEN characters fills the whole field and leaves no room for the
    // closing zero.
    const std::string unterminated(CSS_DEP_NAME_LEN, 'N');
    const struct {
        const char* Why;
        FakeDrvDep Bad;
        const char* Field;
    } cases[] = {
        {"creator over 64", {"LAB", "T1", CSS_DEP_TABLE, longCid.c_str(), "V2", CSS_DEP_VIEW}, "RefCIDName"},
        {"name without its zero", {"LAB", unterminated.c_str(), CSS_DEP_TABLE, "LAB", "V2", CSS_DEP_VIEW}, "ReqName"},
    };
    for (const auto& c : cases) {
        // The refresh drops what the case before has cached, so LAB is read anew.
        ASSERT_EQ(CSSCacheReFresh(), 0);
        // The good entry comes first, so there is something to link before the bad one is met. If
        // that link stayed behind, the repeated read would give T1 three referrers and not two.
        Script({{"LAB", "T1", CSS_DEP_TABLE, "LAB", "V1", CSS_DEP_VIEW}, c.Bad});
        EXPECT_EQ(Build("LAB"), CSSERR_INVALID_PARM) << c.Why;
        EXPECT_EQ(Edata().ExtCode, CSSERR_INVALID_PARM) << c.Why;
        EXPECT_STREQ(Edata().Token1, c.Field) << c.Why;
        Script({{"LAB", "T1", CSS_DEP_TABLE, "LAB", "V1", CSS_DEP_VIEW},
                {"LAB", "T1", CSS_DEP_TABLE, "LAB", "V2", CSS_DEP_VIEW}});
        ASSERT_EQ(Build("LAB"), 0) << c.Why;
        s_Cssint_DepNode* t1 = Node("LAB", "T1", CSS_DEP_TABLE);
        ASSERT_NE(t1, nullptr);
        // New links go to the front of the chain, so V2, delivered after V1, is listed first.
        EXPECT_EQ(Referring(t1), (Strs{"LAB.V2:2", "LAB.V1:2"})) << c.Why;
        EXPECT_EQ(t1->RefCnt, 2) << c.Why;
    }
}

TEST_F(CssDepTest, AnAllocationFailingAtAnyPointLeavesNoLinksToDouble)
{
    const std::vector<FakeDrvDep> deps = {
        {"LAB", "T1", CSS_DEP_TABLE, "LAB", "V1", CSS_DEP_VIEW},
        {"LAB", "T2", CSS_DEP_TABLE, "LAB", "V1", CSS_DEP_VIEW},
        {"SALES", "T3", CSS_DEP_TABLE, "LAB", "V1", CSS_DEP_VIEW},
    };
    bool finished = false;
    // Each round fails a later allocation. The loop ends with the first build that succeeds
    // despite the fault, which means nth has passed the last allocation a build makes.
    for (int nth = 1; nth < 40 && !finished; ++nth) {
        ASSERT_EQ(CSSCacheReFresh(), 0);
        Script(deps);
        VymFaultSet("MemEHeapAllocEntry", nth);
        finished = Build("LAB") == 0;
        VymFaultClearAll();
        KqtErrClear(&Edata());
        // Whatever the failed build left behind, the next one has to succeed and end with the same
        // counts.
        ASSERT_EQ(Build("LAB"), 0) << nth;
        s_Cssint_DepNode* v1 = Node("LAB", "V1", CSS_DEP_VIEW);
        ASSERT_NE(v1, nullptr) << nth;
        EXPECT_EQ(v1->ReqCnt, 3) << nth;
        EXPECT_EQ(Required(v1).size(), 3u) << nth;
        // The links are checked from the tables' side too, since a link could be left in one of
        // its two chains only.
        for (const char* t : {"T1", "T2"}) {
            s_Cssint_DepNode* n = Node("LAB", t, CSS_DEP_TABLE);
            ASSERT_NE(n, nullptr);
            EXPECT_EQ(n->RefCnt, 1) << nth << " " << t;
        }
    }
    // Without this check the loop could run out at 39 with later allocations untried, and the test
    // would still pass.
    EXPECT_TRUE(finished);
}

TEST_F(CssDepTest, ACreatorNameOver64CharactersIsRefused)
{
    const std::string name(CSS_DEP_CID_MAX + 1, 'X');
    s_CSS_IntCID* cid = nullptr;
    EXPECT_EQ(Build(name.c_str(), "FAKE", &cid), CSSERR_INVALID_PARM);
    // The name is refused before a creator entry is made, unlike a creator without dependencies,
    // which is cached and handed out.
    EXPECT_EQ(cid, nullptr);
    EXPECT_EQ(ctl->CallCount(static_cast<int>(CssDrvSlot(124))), 0);
    NameSet in{{name.c_str(), "T", CSS_DEP_TABLE}};
    s_CSS_DepReq r = Req(&in);
    EXPECT_EQ(Run(CSSTableDepViews, r), CSSERR_INVALID_PARM);
    EXPECT_EQ(r.hRDBMem, 0u);
    // Exactly 64 characters are accepted: the answer is not found and no longer a bad parameter.
    EXPECT_EQ(Build(std::string(CSS_DEP_CID_MAX, 'X').c_str()), CSSERR_CACHENOTFND);
}

// ---- cycles ----------------------------------------------------------------------------

TEST_F(CssDepTest, CyclesEndWithEachObjectOnceAndOneDescriptorPerLinkFollowed)
{
    // In the first case A requires B, B requires C and C requires A, so a walk that did not mark
    // the objects it has seen would not end. In the last case an object requires itself: one
    // object with one descriptor.
    const struct {
        const char* Why;
        std::vector<FakeDrvDep> Deps;   // empty: the compiled-in set
        Obj Start;
        size_t Objects;
        int Links;
    } cases[] = {
        {"within a creator",
         {{"LAB", "B", CSS_DEP_PROCEDURE, "LAB", "A", CSS_DEP_PROCEDURE},
          {"LAB", "C", CSS_DEP_PROCEDURE, "LAB", "B", CSS_DEP_PROCEDURE},
          {"LAB", "A", CSS_DEP_PROCEDURE, "LAB", "C", CSS_DEP_PROCEDURE}},
         {"LAB", "A", CSS_DEP_PROCEDURE}, 3, 3},
        {"across creators", {}, {"LAB", "STEP_A", CSS_DEP_PROCEDURE}, 3, 3},
        {"itself", {}, {"LAB", "RECURSE", CSS_DEP_PROCEDURE}, 1, 1},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(CSSCacheReFresh(), 0);
        if (c.Deps.empty())
            ctl->DepSet(nullptr, 0);
        else
            Script(c.Deps);
        for (int16_t opts : {int16_t(CSS_DEP_OPT_REQUIRES), int16_t(CSS_DEP_OPT_REFERRERS),
                             int16_t(CSS_DEP_OPT_REQUIRES | CSS_DEP_OPT_REFERRERS)}) {
            NameSet in{c.Start};
            s_CSS_DepReq r = Req(&in, opts);
            ASSERT_EQ(Run(CSSObjDepends, r), 0) << c.Why;
            EXPECT_EQ(Results(r).size(), c.Objects) << c.Why << " " << opts;
            EXPECT_EQ(r.ResultCnt, static_cast<int16_t>(c.Objects)) << c.Why;
            // With both options the links are followed once in each direction: three links give
            // six descriptors, while the objects are still listed once, so there are three.
            const int sides = opts == (CSS_DEP_OPT_REQUIRES | CSS_DEP_OPT_REFERRERS) ? 2 : 1;
            EXPECT_EQ(Descriptors(r), c.Links * sides) << c.Why << " " << opts;
        }
        // The graph holds each link once.
        s_Cssint_DepNode* start = Node(c.Start.Owner, c.Start.Name, c.Start.Type);
        ASSERT_NE(start, nullptr);
        // An object that requires itself counts its one link on both sides, so the same numbers
        // hold for RECURSE.
        EXPECT_EQ(start->ReqCnt, 1) << c.Why;
        EXPECT_EQ(start->RefCnt, 1) << c.Why;
    }
}

// ---- queries -------------------------------------------------------------------------

TEST_F(CssDepTest, ObjRefersAnswersWhatAnObjectRequires)
{
    // An object missing from the graph and one that is there but requires nothing get different
    // statuses; both leave the set empty.
    const struct {
        Obj What;
        int16_t Status;
        StrSet Required;
    } cases[] = {
        {{"KQTDEMO", "NOSUCH", CSS_DEP_VIEW}, CSS_DEP_NOTFOUND, {}},
        {{"KQTDEMO", "CUSTOMER", CSS_DEP_TABLE}, CSS_DEP_NODESC, {}},
        // DB2 UDB: the function, not its instance.
        {{"KQTDEMO", "BILL", CSS_DEP_PROCEDURE}, 0, {"KQTDEMO.ORDERS:1", "KQTDEMO.TAX:32"}},
        {{"KQTDEMO", "ORDER_CUST", CSS_DEP_VIEW}, 0, {"KQTDEMO.ORDERS:1", "KQTDEMO.CUSTOMER:1"}},
    };
    for (const auto& c : cases) {
        s_CSSDep_Name obj{c.What.Owner, c.What.Name, c.What.Type, 0, nullptr, nullptr};
        s_CSS_DepReq r = Req(nullptr);
        r.pRefObject = &obj;
        // The odd starting value shows that the query writes Status even when the answer is 0.
        r.Status = 99;
        ASSERT_EQ(Run(CSSObjRefers, r), 0) << c.What.Name;
        EXPECT_EQ(r.Status, c.Status) << c.What.Name;
        StrSet got;
        // The set pointer is null when nothing is required, so it is tested before Count is read.
        for (int i = 0; r.pRefObjSet && i < r.pRefObjSet->Count; ++i) {
            const s_CSSDep_Name& e = r.pRefObjSet->Set[i];
            got.insert(Key(e.pOwner, e.pName, e.Type));
            EXPECT_EQ(e.Status, 1);   // the mode
        }
        EXPECT_EQ(got, c.Required) << c.What.Name;
        // Result memory is kept only when there is a set to return; the two empty cases leave the
        // handle at 0.
        EXPECT_EQ(r.hRDBMem != 0, !c.Required.empty()) << c.What.Name;
        EXPECT_EQ(r.ResultCnt, static_cast<int16_t>(c.Required.size())) << c.What.Name;
    }
}

TEST_F(CssDepTest, ObjRefersKeepsTheInstanceOutsideDb2Udb)
{
    AddOtherAlias("ORA", DBMS_ORACLE);
    // On FAKE the same procedure answers the function TAX of type 32. Here it answers the instance
    // TAX_I of type 512, as the graph holds it.
    s_CSSDep_Name obj{"KQTDEMO", "BILL", CSS_DEP_PROCEDURE, 0, nullptr, nullptr};
    s_CSS_DepReq r = Req(nullptr);
    r.pDBAliasName = "ORA";
    r.pRefObject = &obj;
    ASSERT_EQ(Run(CSSObjRefers, r), 0);
    ASSERT_NE(r.pRefObjSet, nullptr);
    StrSet got;
    for (int i = 0; i < r.pRefObjSet->Count; ++i)
        got.insert(Key(r.pRefObjSet->Set[i].pOwner, r.pRefObjSet->Set[i].pName, r.pRefObjSet->Set[i].Type));
    EXPECT_EQ(got, (StrSet{"KQTDEMO.ORDERS:1", "KQTDEMO.TAX_I:512"}));
}

TEST_F(CssDepTest, TableDepViewsListsEachViewOnceWithItsStatuses)
{
    int ref = 7;
    NameSet in{{"KQTDEMO", "CUSTOMER", CSS_DEP_TABLE},
               {"KQTDEMO", "NOSUCH", CSS_DEP_TABLE},
               {"KQTDEMO", "ORDER_SEQ", CSS_DEP_SEQUENCE},
               {"KQTDEMO", "ORDERS", CSS_DEP_TABLE}};
    // The caller's reference is carried over to the result object for this input, where it is
    // checked below.
    in[0].pCallRef = &ref;
    // Both fields of the missing input are set beforehand. The query must overwrite the status but
    // leave pDepObj alone; the pointer is only compared and not followed.
    in[1].Status = 55;
    in[1].pDepObj = reinterpret_cast<s_CSSDep_Obj*>(&ref);
    s_CSS_DepReq r = Req(&in);
    ASSERT_EQ(Run(CSSTableDepViews, r), 0);
    EXPECT_EQ(in[0].Status, 0);
    EXPECT_EQ(in[1].Status, CSS_DEP_NOTFOUND);
    EXPECT_EQ(in[1].pDepObj, reinterpret_cast<s_CSSDep_Obj*>(&ref));   // untouched
    EXPECT_EQ(in[2].Status, CSS_DEP_NODESC);                            // no view on it
    auto res = Results(r);
    EXPECT_EQ(Keys(r), (StrSet{"KQTDEMO.CUSTOMER:1", "KQTDEMO.ORDER_SEQ:8", "KQTDEMO.ORDERS:1", "KQTDEMO.CUST_CITY:2",
                               "KQTDEMO.ORDER_CUST:2", "SALES.CUST_REGION:2"}));
    // Three inputs were found and three views depend on them. The missing input gets a status but
    // no result object.
    EXPECT_EQ(r.ResultCnt, 6);
    EXPECT_EQ(r.p1stResult, in[0].pDepObj);
    EXPECT_EQ(r.p1stResult->pCallRef, &ref);
    EXPECT_EQ(r.pLastResult->pNext, nullptr);
    EXPECT_EQ(res["KQTDEMO.ORDER_SEQ:8"]->Status, CSS_DEP_NODESC);
    // A view on two of the inputs: once, with two descriptors.
    EXPECT_EQ(res["KQTDEMO.ORDER_CUST:2"]->ReqCnt, 2);
    EXPECT_EQ(res["KQTDEMO.CUSTOMER:1"]->RefCnt, 3);
    EXPECT_EQ(res["KQTDEMO.CUST_CITY:2"]->Status, 0);   // without option 1
}

TEST_F(CssDepTest, NothingFoundReleasesTheResultMemory)
{
    const VymLeaks before = Leaks();
    NameSet in{{"KQTDEMO", "NOSUCH", CSS_DEP_TABLE}};
    s_CSS_DepReq r = Req(&in);
    // ResultCnt keeps its old value when nothing is found, so a caller has to look at hRDBMem or
    // p1stResult before trusting the count.
    r.ResultCnt = 9;
    ASSERT_EQ(Run(CSSTableDepViews, r), 0);
    EXPECT_EQ(in[0].Status, CSS_DEP_NOTFOUND);
    EXPECT_EQ(r.hRDBMem, 0u);
    EXPECT_EQ(r.ResultCnt, 9);
    EXPECT_EQ(r.p1stResult, nullptr);
    EXPECT_EQ(Leaks().Heaps, before.Heaps);
}

// Partial dependents with inputs T1 and T2: D distinct tables a view
// requires, R distinct inputs among its descriptors; 3 when D > R, 4 when
// D = R < 2, else unchanged.
TEST_F(CssDepTest, PartialDependentsCountDistinctTables)
{
    // Reads as view v requires table t; the entry itself puts the required table first.
    auto view = [](const char* v, const char* t) { return FakeDrvDep{"LAB", t, CSS_DEP_TABLE, "LAB", v, CSS_DEP_VIEW}; };
    Script({view("V_T1", "T1"),
            view("V_T1_T3_T4", "T1"), view("V_T1_T3_T4", "T3"), view("V_T1_T3_T4", "T4"),
            view("V_T1_T2", "T1"), view("V_T1_T2", "T2"),
            view("V_T1_T3", "T1"), view("V_T1_T3", "T3"),
            view("V_T1_TWICE", "T1"), view("V_T1_TWICE", "T1"),
            view("V_T1_T2_T3", "T1"), view("V_T1_T2_T3", "T2"), view("V_T1_T2_T3", "T3")});
    NameSet in{{"LAB", "T1", CSS_DEP_TABLE}, {"LAB", "T2", CSS_DEP_TABLE}};
    s_CSS_DepReq r = Req(&in, CSS_DEP_OPT_PARTIAL);
    ASSERT_EQ(Run(CSSTableDepViews, r), 0);
    auto res = Results(r);
    // V_T1 has D = R = 1 and gets 4. V_T1_T3_T4 has D = 3 and R = 1 and gets 3. V_T1_T2 has D = R
    // = 2 and keeps 0. V_T1_TWICE delivers T1 twice, but distinct tables count, so it ends like
    // V_T1.
    const struct {
        const char* View;
        int16_t Status;
    } cases[] = {
        {"V_T1", CSS_DEP_PARTIAL_IN},
        {"V_T1_T3_T4", CSS_DEP_PARTIAL_OUT},
        {"V_T1_T2", 0},
        {"V_T1_T3", CSS_DEP_PARTIAL_OUT},
        {"V_T1_TWICE", CSS_DEP_PARTIAL_IN},
        {"V_T1_T2_T3", CSS_DEP_PARTIAL_OUT},
    };
    for (const auto& c : cases) {
        // A view missing from the results shows up here as null, and the check below stops the
        // test before it is followed.
        const s_CSSDep_Obj* o = res[Key("LAB", c.View, CSS_DEP_VIEW)];
        ASSERT_NE(o, nullptr) << c.View;
        EXPECT_EQ(o->Status, c.Status) << c.View;
    }
    EXPECT_EQ(res["LAB.T1:1"]->Status, 0);
}

TEST_F(CssDepTest, ObjDependsWithOneLevelGivesTheDirectNeighbours)
{
    NameSet in{{"KQTDEMO", "ORDERS", CSS_DEP_TABLE}};
    s_CSS_DepReq r = Req(&in, CSS_DEP_OPT_REQUIRES | CSS_DEP_OPT_REFERRERS, 1);
    ASSERT_EQ(Run(CSSObjDepends, r), 0);
    EXPECT_EQ(Keys(r), (StrSet{"KQTDEMO.ORDERS:1", "KQTDEMO.ORDER_CUST:2", "KQTDEMO.ORD_AUDIT:4", "PUBLIC.ORDERS:128",
                               "KQTDEMO.BILL:16"}));
    // Each query gets a fresh input set, because the queries write their answers into the entries.
    NameSet all{{"KQTDEMO", "ORDERS", CSS_DEP_TABLE}};
    s_CSS_DepReq r0 = Req(&all, CSS_DEP_OPT_REQUIRES | CSS_DEP_OPT_REFERRERS, 0);
    ASSERT_EQ(Run(CSSObjDepends, r0), 0);
    StrSet keys = Keys(r0);
    // None of these is a direct neighbour. CUST_REGION takes three steps: ORDER_CUST requires
    // ORDERS and also CUSTOMER, and CUSTOMER is required by CUST_REGION.
    for (const char* k : {"KQTDEMO.BILLING:64", "KQTDEMO.TAX:32", "SALES.CUST_REGION:2", "KQTDEMO.ORDER_SEQ:8"})
        EXPECT_EQ(keys.count(k), 1u) << k;
    // Types outside InclTypes are not added.
    NameSet tables{{"KQTDEMO", "ORDERS", CSS_DEP_TABLE}};
    s_CSS_DepReq rt = Req(&tables, CSS_DEP_OPT_REQUIRES | CSS_DEP_OPT_REFERRERS, 0, CSS_DEP_VIEW | CSS_DEP_TABLE);
    ASSERT_EQ(Run(CSSObjDepends, rt), 0);
    EXPECT_EQ(Keys(rt), (StrSet{"KQTDEMO.ORDERS:1", "KQTDEMO.ORDER_CUST:2", "KQTDEMO.CUSTOMER:1", "KQTDEMO.CUST_CITY:2",
                                "SALES.CUST_REGION:2", "SALES.REGION:1"}));
}

TEST_F(CssDepTest, OptionEightRelatesTheInputsOnly)
{
    NameSet in{{"KQTDEMO", "ORDERS", CSS_DEP_TABLE},
               {"KQTDEMO", "ORDER_CUST", CSS_DEP_VIEW},
               {"KQTDEMO", "CUSTOMER", CSS_DEP_TABLE},
               {"KQTDEMO", "ORDER_SEQ", CSS_DEP_SEQUENCE}};
    // The option only narrows a walk, so it needs a chain option beside it; alone it is refused as
    // a bad request.
    s_CSS_DepReq r = Req(&in, CSS_DEP_OPT_REQUIRES | CSS_DEP_OPT_AMONG);
    ASSERT_EQ(Run(CSSObjDepends, r), 0);
    auto res = Results(r);
    // Only the four inputs are listed; BILL and the other objects that refer to ORDERS stay out.
    EXPECT_EQ(res.size(), 4u);
    EXPECT_EQ(res["KQTDEMO.ORDER_CUST:2"]->ReqCnt, 2);
    EXPECT_EQ(Descriptors(r), 2);
    EXPECT_EQ(in[3].Status, CSS_DEP_NODESC);
    EXPECT_EQ(res["KQTDEMO.ORDER_SEQ:8"]->Status, CSS_DEP_NODESC);
    // ORDERS requires none of the inputs but is required by ORDER_CUST, and that is enough for
    // status 0.
    EXPECT_EQ(in[0].Status, 0);
}

TEST_F(CssDepTest, SelectionsByOwnerAndName)
{
    // An empty or null pattern selects nothing out, and a percent sign matches any run of
    // characters. Where both are given, both must match. The input CUSTOMER stays listed even when
    // it does not match, as with owner SALES.
    const struct {
        const char* Owner;
        const char* Name;
        StrSet Keys;
    } cases[] = {
        {"SALES", nullptr, {"KQTDEMO.CUSTOMER:1", "SALES.CUST_REGION:2"}},
        {"", "CUST%", {"KQTDEMO.CUSTOMER:1", "KQTDEMO.CUST_CITY:2", "SALES.CUST_REGION:2"}},
        {"KQT%", "ORDER_CUST", {"KQTDEMO.CUSTOMER:1", "KQTDEMO.ORDER_CUST:2"}},
    };
    for (const auto& c : cases) {
        NameSet in{{"KQTDEMO", "CUSTOMER", CSS_DEP_TABLE}};
        s_CSS_DepReq r = Req(&in, CSS_DEP_OPT_REFERRERS);
        r.pSelOwner = c.Owner;
        r.pSelName = c.Name;
        ASSERT_EQ(Run(CSSObjDepends, r), 0);
        EXPECT_EQ(Keys(r), c.Keys) << Str(c.Owner) << " " << Str(c.Name);
    }
}

// An exclusion entry excludes an object when every field it sets matches.
TEST_F(CssDepTest, ExclusionsMatchOnEveryFieldTheyName)
{
    // These are the objects that refer to ORDERS directly; the query below stops after one level,
    // so nothing else can appear.
    const StrSet all{"KQTDEMO.ORDER_CUST:2", "KQTDEMO.ORD_AUDIT:4", "PUBLIC.ORDERS:128", "KQTDEMO.BILL:16"};
    // Null, an empty string and type 0 all mean that the field is not set. An entry that sets no
    // field excludes nothing, where matching on no condition would exclude everything.
    const struct {
        Obj Excl;
        StrSet Gone;
    } cases[] = {
        {{nullptr, nullptr, CSS_DEP_SYNONYM}, {"PUBLIC.ORDERS:128"}},
        {{"PUBLIC", nullptr, 0}, {"PUBLIC.ORDERS:128"}},
        {{"", "ORDERS", 0}, {"PUBLIC.ORDERS:128"}},
        {{"KQTDEMO", nullptr, 0}, {"KQTDEMO.ORDER_CUST:2", "KQTDEMO.ORD_AUDIT:4", "KQTDEMO.BILL:16"}},
        {{"KQTDEMO", "BILL", CSS_DEP_PROCEDURE}, {"KQTDEMO.BILL:16"}},
        {{"KQTDEMO", "BILL", CSS_DEP_FUNCTION}, {}},
        {{"SALES", "BILL", CSS_DEP_PROCEDURE}, {}},
        {{"", "", 0}, {}},
        {{nullptr, nullptr, 0}, {}},
    };
    for (const auto& c : cases) {
        NameSet in{{"KQTDEMO", "ORDERS", CSS_DEP_TABLE}};
        NameSet excl{c.Excl};
        // The query resets both fields of an exclusion entry, so they start with values that would
        // show if it did not.
        excl[0].Status = 9;
        excl[0].pDepObj = reinterpret_cast<s_CSSDep_Obj*>(&excl);
        s_CSS_DepReq r = Req(&in, CSS_DEP_OPT_REFERRERS, 1);
        r.pExclSet = excl.set();
        ASSERT_EQ(Run(CSSObjDepends, r), 0);
        // The input stays listed although some entries match it: owner KQTDEMO alone and name
        // ORDERS alone both describe the table itself.
        StrSet want{"KQTDEMO.ORDERS:1"};
        for (const std::string& k : all)
            if (!c.Gone.count(k))
                want.insert(k);
        EXPECT_EQ(Keys(r), want) << Str(c.Excl.Owner) << "." << Str(c.Excl.Name) << ":" << c.Excl.Type;
        EXPECT_EQ(excl[0].Status, 0);
        EXPECT_EQ(excl[0].pDepObj, nullptr);
    }
}

TEST_F(CssDepTest, AFailedExclusionCopyFailsTheQuery)
{
    NameSet in{{"KQTDEMO", "ORDERS", CSS_DEP_TABLE}};
    NameSet excl{{"KQTDEMO", "BILL", 0}};
    s_CSS_DepReq r = Req(&in, CSS_DEP_OPT_REFERRERS);
    r.pExclSet = excl.set();
    const VymLeaks before = Leaks();
    // Fails the next MemAlloc, which is the one the query makes for its own copy of the exclusion
    // set.
    VymFaultSet("MemAlloc", 1);
    EXPECT_EQ(Run(CSSObjDepends, r), KQT_FAILED);
    VymFaultClearAll();
    EXPECT_STREQ(td->pErrMsg, "ExclSetMemAlloc");
    EXPECT_EQ(r.hRDBMem, 0u);
    // Neither a block nor a heap may be left behind, since the caller gets no handle through which
    // to free it.
    EXPECT_EQ(Leaks().Blocks, before.Blocks);
    EXPECT_EQ(Leaks().Heaps, before.Heaps);
    // The same query runs once storage is there, and frees its copy.
    EXPECT_EQ(Run(CSSObjDepends, r), 0);
}

TEST_F(CssDepTest, TblsRelTrigFollowsTriggersToTheTablesTheyTouch)
{
    // A trigger requires the table it is on and the tables it touches; both come as the same kind
    // of entry, so the graph does not tell them apart.
    auto trg = [](const char* t, const char* trigger) {
        return FakeDrvDep{"LAB", t, CSS_DEP_TABLE, "LAB", trigger, CSS_DEP_TRIGGER};
    };
    Script({trg("T1", "TRG1"), trg("T2", "TRG1"),                   // on T1, touches T2
            trg("T2", "TRG2"), trg("T3", "TRG2"),                     // on T2, touches T3
            {"LAB", "T1", CSS_DEP_TABLE, "LAB", "V1", CSS_DEP_VIEW}});
    // Without a limit the walk goes from T1 through TRG1 to T2 and through TRG2 to T3. One level
    // ends after the first trigger, at T2. Triggers are passed through but not listed, and the
    // view V1 plays no part.
    const struct {
        int16_t Levels;
        StrSet Keys;
    } cases[] = {
        {0, {"LAB.T1:1", "LAB.T2:1", "LAB.T3:1"}},
        {1, {"LAB.T1:1", "LAB.T2:1"}},
    };
    for (const auto& c : cases) {
        NameSet in{{"LAB", "T1", CSS_DEP_TABLE}};
        int ref = 1;
        in[0].pCallRef = &ref;
        s_CSS_DepReq r = Req(&in, CSS_DEP_OPT_REQUIRES, c.Levels);
        ASSERT_EQ(Run(CSSTblsRelTrig, r), 0);
        EXPECT_EQ(Keys(r), c.Keys) << c.Levels;
        for (auto& [k, o] : Results(r)) {
            // The results are a plain list of tables: no descriptors are built, and the caller's
            // reference set on the input is not passed on.
            EXPECT_EQ(o->Status, CSS_DEP_NODESC) << k;
            EXPECT_EQ(o->pCallRef, nullptr) << k;
        }
        EXPECT_EQ(in[0].Status, CSS_DEP_NODESC);
        EXPECT_EQ(Descriptors(r), 0);
    }
}

TEST_F(CssDepTest, BadRequestsAre7011WithTheParameterNamed)
{
    NameSet in{{"KQTDEMO", "ORDERS", CSS_DEP_TABLE}};
    // A set with Count 0, for the cases that expect InputSetCnt.
    NameSet none = NameSet(std::initializer_list<Obj>{});
    const struct {
        int16_t (*Query)(s_CSS_DepReq*);
        const char* Parm;
        // The lambdas capture nothing, so they convert to plain function pointers; that is why the
        // empty set is handed in as an argument.
        void (*Spoil)(s_CSS_DepReq&, NameSet&);
    } cases[] = {
        {CSSTableDepViews, "ReqBlk", nullptr},
        {CSSTableDepViews, "DBAliasName", [](s_CSS_DepReq& r, NameSet&) { r.pDBAliasName = ""; }},
        {CSSTableDepViews, "InputSetPtr", [](s_CSS_DepReq& r, NameSet&) { r.pInputSet = nullptr; }},
        {CSSTableDepViews, "InputSetCnt", [](s_CSS_DepReq& r, NameSet& n) { r.pInputSet = n.set(); }},
        {CSSObjDepends, "ProcOpts xxxChain", [](s_CSS_DepReq& r, NameSet&) { r.ProcOpts = CSS_DEP_OPT_AMONG; }},
        {CSSObjDepends, "InputSetCnt", [](s_CSS_DepReq& r, NameSet& n) { r.pInputSet = n.set(); }},
        {CSSTblsRelTrig, "xxxChain", [](s_CSS_DepReq& r, NameSet&) { r.ProcOpts = 0; }},
        {CSSTblsRelTrig, "InclTypes", [](s_CSS_DepReq& r, NameSet&) { r.InclTypes = 0; }},
        {CSSObjRefers, "DBAliasName", [](s_CSS_DepReq& r, NameSet&) { r.pDBAliasName = nullptr; }},
        {CSSObjRefers, "RefObjectPtr", [](s_CSS_DepReq& r, NameSet&) { r.pRefObject = nullptr; }},
    };
    s_CSSDep_Name one{"KQTDEMO", "BILL", CSS_DEP_PROCEDURE, 0, nullptr, nullptr};
    for (const auto& c : cases) {
        // The request is valid for all four queries until Spoil changes one field, so the
        // parameter named must be the one that was spoiled.
        s_CSS_DepReq r = Req(&in, CSS_DEP_OPT_REQUIRES);
        r.pRefObject = &one;
        if (c.Spoil)
            c.Spoil(r, none);
        // A case without Spoil passes a null request. Run cannot be used here, because it takes
        // the request by reference.
        EXPECT_EQ(c.Query(c.Spoil ? &r : nullptr), CSSERR_INVALID_PARM) << c.Parm;
        // A bad request is reported through AuxCode and Token2 with ExtCode left at 0, whereas the
        // failed builds above set ExtCode and Token1.
        EXPECT_EQ(Edata().AuxCode, CSSERR_INVALID_PARM) << c.Parm;
        EXPECT_STREQ(Edata().Token2, c.Parm);
        EXPECT_EQ(Edata().ExtCode, 0) << c.Parm;
        EXPECT_STREQ(td->pErrMsg, "CSSERR_INVALID_PARM");
        EXPECT_EQ(r.hRDBMem, 0u);
    }
    EXPECT_EQ(ctl->CallCount(static_cast<int>(CssDrvSlot(124))), 0);
}

// 16-bit counts stay at 32767: a view on 32768 tables.
TEST_F(CssDepTest, CountsStayAt32767)
{
    std::vector<std::string> names;
    // Five padded digits make text order equal number order, and counting down lets each new name
    // sort below those before it.
    for (int i = 32768; i >= 1; --i) {
        char n[16];
        std::snprintf(n, sizeof n, "T%05d", i);
        names.emplace_back(n);
    }
    // The entries point into the strings, so they are made only once names is complete: growing
    // the vector moves short strings and would leave the pointers dangling.
    std::vector<FakeDrvDep> deps;
    for (const std::string& n : names)
        deps.push_back({"BIG", n.c_str(), CSS_DEP_TABLE, "BIG", "V", CSS_DEP_VIEW});
    Script(deps);
    ASSERT_EQ(Build("BIG"), 0);
    s_Cssint_DepNode* v = Node("BIG", "V", CSS_DEP_VIEW);
    ASSERT_NE(v, nullptr);
    // The view has 32768 requirements, one more than 16 bits can count; a wrapped count would read
    // -32768.
    EXPECT_EQ(v->ReqCnt, INT16_MAX);
    // The requirement set holds as many entries as it has room for.
    s_CSSDep_Name obj{"BIG", "V", CSS_DEP_VIEW, 0, nullptr, nullptr};
    s_CSS_DepReq refers = Req(nullptr);
    refers.pRefObject = &obj;
    ASSERT_EQ(Run(CSSObjRefers, refers), 0);
    EXPECT_EQ(refers.Status, 0);
    ASSERT_NE(refers.pRefObjSet, nullptr);
    // One of the 32768 required tables is therefore left out of the set.
    EXPECT_EQ(refers.pRefObjSet->Count, INT16_MAX);
    EXPECT_EQ(refers.ResultCnt, INT16_MAX);
    // 32769 objects, 32768 descriptors on the view.
    NameSet in{{"BIG", "V", CSS_DEP_VIEW}};
    s_CSS_DepReq r = Req(&in, CSS_DEP_OPT_REQUIRES);
    ASSERT_EQ(Run(CSSObjDepends, r), 0);
    // The chain holds the view and 32768 tables, 32769 objects, while the count stops at 32767.
    // Whoever needs them all has to follow the chain to its null end, as the loop below does.
    EXPECT_EQ(r.ResultCnt, INT16_MAX);
    EXPECT_EQ(r.p1stResult->ReqCnt, INT16_MAX);
    int objects = 0;
    for (const s_CSSDep_Obj* o = r.p1stResult; o; o = o->pNext)
        ++objects;
    EXPECT_EQ(objects, 32769);
}

// ---- threads ---------------------------------------------------------------------------

// Queries and builds on one alias from several threads finish, the cache
// refreshed under them now and then (run under ThreadSanitizer too).
TEST_F(CssDepTest, QueriesAndBuildsOnSeveralThreadsFinish)
{
    // The threads add up their failures here, and the test's own thread checks the sum once they
    // are done.
    std::atomic<int> failures{0};
    Threads(6, [&](int t) {
        const char* creators[] = {"KQTDEMO", "SALES", "LAB"};
        for (int i = 0; i < 25; ++i) {
            // The last of the six threads does the refreshing and building, with a refresh in
            // every fifth of its 25 rounds; the other five run queries.
            if (t == 5) {
                if (i % 5 == 0)
                    failures += CSSCacheReFresh() != 0;
                s_CSS_IntCID* cid = nullptr;
                int16_t rc = CSSCacheBldDepGraph("FAKE", creators[i % 3], &cid);
                // The locks a build leaves with this thread are given back in each round, before
                // the next refresh.
                CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
                failures += rc != 0;
                continue;
            }
            // Some of these names do not exist, such as STEP_A as a table. That is a status on the
            // entry and not a failed query, so the return code stays 0.
            NameSet in{{creators[(t + i) % 3], t % 2 ? "ORDERS" : "STEP_A", CSS_DEP_TABLE},
                       {"KQTDEMO", "CUSTOMER", CSS_DEP_TABLE}};
            // The request is made by hand and its memory freed at once; Run would append to
            // results_, which the threads would then share without a lock.
            s_CSS_DepReq r{};
            r.pDBAliasName = "FAKE";
            r.pInputSet = in.set();
            r.ProcOpts = CSS_DEP_OPT_REQUIRES | CSS_DEP_OPT_REFERRERS | CSS_DEP_OPT_PARTIAL;
            r.InclTypes = 0x3FF;
            int16_t (*queries[])(s_CSS_DepReq*) = {CSSTableDepViews, CSSObjDepends, CSSTblsRelTrig};
            // The same index picks the creator above and the query here, so a creator always meets
            // the same query, while the threads are at different pairs at any one step.
            failures += queries[(t + i) % 3](&r) != 0;
            if (r.hRDBMem)
                rdbgfloc()->RDBFreeMem(r.hRDBMem);
            s_CSSDep_Name one{"KQTDEMO", "BILL", CSS_DEP_PROCEDURE, 0, nullptr, nullptr};
            s_CSS_DepReq o{};
            o.pDBAliasName = "FAKE";
            o.pRefObject = &one;
            failures += CSSObjRefers(&o) != 0;
            if (o.hRDBMem)
                rdbgfloc()->RDBFreeMem(o.hRDBMem);
        }
    });
    EXPECT_EQ(failures.load(), 0);
    // After the refreshes and rebuilds the graph must still answer in full: CUSTOMER and its three
    // views.
    NameSet in{{"KQTDEMO", "CUSTOMER", CSS_DEP_TABLE}};
    s_CSS_DepReq r = Req(&in);
    ASSERT_EQ(Run(CSSTableDepViews, r), 0);
    EXPECT_EQ(r.ResultCnt, 4);
}

}  // namespace
