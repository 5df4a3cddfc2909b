// One rule for a relationship that cannot be built: every request of the
// catalog services vector that builds, merges or lists relationships fails
// with its code and names it (and, over a set of tables, the table), never
// answering 0 with a table's relationships missing; the sound relationships
// of other tables are still answered. Each form of damage is crossed with
// every such request, alone, beside walks on 4 threads, and after a refresh.
#include "cssddlb.h"
#include "relfix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <regex>
#include <set>
#include <tuple>
#include <string>
#include <vector>

namespace {

// A relationship the catalog cannot build, and the tables whose walks fail
// on it (the others of CUSTOMER, ORDERS and SALES.REGION stay sound).
struct Form {
    const char* What;
    const char* Rel;
    const char* DepCid;
    const char* DepTbl;
    int16_t Code;
    std::set<std::string> Failing;   // "CREATOR.TABLE"
    const char* Record = "";         // what the failure's record says besides "Rel=R"
};

const Form kForms[] = {
    {"parent is a view", "VIEW_P", "SALES", "REGION", CSSERR_INVALID_PK, {"SALES.REGION"}},
    {"parent missing", "FK_REG_GONE", "SALES", "REGION", CSSERR_INVALID_PK, {"SALES.REGION"}},
    {"parent dropped after the link was cached", "FK_REG_DOCS", "SALES", "REGION", CSSERR_INVALID_PK,
     {"SALES.REGION"}},
    {"dependent with a damaged column", "DMG_P", "LAB", "NOKEY", CSSERR_CRECOLERR, {"KQTDEMO.CUSTOMER"}},
    // An invalid key fails the walks of both of its tables, each time.
    {"directory parent key column missing", "KEY_P", "SALES", "REGION", CSSERR_INVALID_PK,
     {"SALES.REGION", "KQTDEMO.CUSTOMER"}, "KQTKey CName=NO_COL"},
    {"dependent key column missing", "FK_REG_NOCOL", "SALES", "REGION", CSSERR_INVALID_FK,
     {"SALES.REGION", "KQTDEMO.CUSTOMER"}, "CName=NO_COL"},
    {"dependent key naming one column twice", "FK_REG_TWICE", "SALES", "REGION", CSSERR_INVALID_FK,
     {"SALES.REGION", "KQTDEMO.CUSTOMER"}, "Col=NAME Repeated"},
    {"directory parent key naming one column twice", "REP_P", "SALES", "REGION", CSSERR_INVALID_PK,
     {"SALES.REGION", "KQTDEMO.CUSTOMER"}, "Col=CUST_ID Repeated"},
    {"directory parent missing", "DIR_GONE", "SALES", "REGION", CSSERR_INVALID_PK, {"SALES.REGION"},
     "ParentTbl=GONE Missing"},
    // A generic relationship whose key does not fit a creator's tables is no
    // relationship of them: they are answered whole without it.
    {"generic key column missing", "GEN_NOCOL", "KQTDEMO", "ORDERS", 0, {}},
    // A generic relationship applies to a creator where both of its tables
    // are: to a table the catalog lacks it is no relationship of ORDERS.
    {"generic to a missing table", "GEN_GONE", "KQTDEMO", "ORDERS", 0, {}},
};
constexpr int kNumForms = sizeof kForms / sizeof kForms[0];

enum Mode { kAlone, kThreads, kRefresh };
const char* const kModeNames[] = {"Alone", "BesideWalks", "AfterRefresh"};

const char* const kSet[][2] = {{"KQTDEMO", "CUSTOMER"}, {"KQTDEMO", "ORDERS"}, {"SALES", "REGION"}};

std::string Key(const char* cid, const char* tbl) { return std::string(cid) + "." + tbl; }

class RelRuleTest : public CssConTest, public ::testing::WithParamInterface<std::tuple<int, int>> {
public:
    const Form& F() const { return kForms[std::get<0>(GetParam())]; }
    Mode M() const { return static_cast<Mode>(std::get<1>(GetParam())); }

    void SetUp() override
    {
        CssConTest::SetUp();
        const std::string rel = F().Rel;
        if (rel == "VIEW_P")
            Dir({'P', "FAKE", "SALES", "REGION", "FAKE", "KQTDEMO", "CUST_CITY", "VIEW_P", {"NAME"}, {"NAME"}});
        if (rel == "FK_REG_GONE") {
            RelCatalog().push_back({"KQTDEMO", "GONE", "SALES", "REGION", "FK_REG_GONE"});
            ConCatalog().push_back({"FK_REG_GONE", 0, {{1, 1, 1}, {0, 1, 1}}});
        }
        if (rel == "FK_REG_DOCS") {
            RelCatalog().push_back({"LAB", "DOCS", "SALES", "REGION", "FK_REG_DOCS"});
            ConCatalog().push_back({"FK_REG_DOCS", 0, {{1, 1, 1}, {0, 3, 1}}});
            ASSERT_EQ(Build("FAKE", "SALES"), 0);
            ctl->Alter("LAB", "DOCS", 'D');
        }
        if (rel == "DMG_P") {
            Dir({'P', "FAKE", "LAB", "NOKEY", "FAKE", "KQTDEMO", "CUSTOMER", "DMG_P", {"CUST_ID"}, {"CODE"}});
            ctl->Alter("LAB", "NOKEY", 'C');
        }
        if (rel == "KEY_P")
            Dir({'P', "FAKE", "SALES", "REGION", "FAKE", "KQTDEMO", "CUSTOMER", "KEY_P", {"NO_COL"}, {"NAME"}});
        if (rel == "FK_REG_NOCOL") {
            RelCatalog().push_back({"KQTDEMO", "CUSTOMER", "SALES", "REGION", "FK_REG_NOCOL"});
            ConCatalog().push_back({"FK_REG_NOCOL", 1, {{0, 0, 1, "NAME"}, {1, 0, 1, "NO_COL"}}});
        }
        if (rel == "FK_REG_TWICE") {
            RelCatalog().push_back({"KQTDEMO", "CUSTOMER", "SALES", "REGION", "FK_REG_TWICE"});
            ConCatalog().push_back(
                {"FK_REG_TWICE", 3, {}, 0, {{"NAME", 12}, {"NAME", 12}}, {{"CUST_ID", 12}, {"NAME", 12}}});
        }
        if (rel == "REP_P")
            Dir({'P', "FAKE", "SALES", "REGION", "FAKE", "KQTDEMO", "CUSTOMER", "REP_P", {"CUST_ID", "CUST_ID"},
                 {"CUST_ID", "NAME"}});
        if (rel == "DIR_GONE")
            Dir({'P', "FAKE", "SALES", "REGION", "FAKE", "KQTDEMO", "GONE", "DIR_GONE", {"CUST_ID"}, {"CUST_ID"}});
        if (rel == "GEN_NOCOL")
            Dir({'G', "*", "*", "ORDERS", "*", "*", "CUSTOMER", "GEN_NOCOL", {"NO_COL"}, {"CUST_ID"}});
        if (rel == "GEN_GONE")
            Dir({'G', "*", "*", "ORDERS", "*", "*", "GONE", "GEN_GONE"});
    }
    void Dir(DirRel d)
    {
        d.DataType = RDB_DT_VARCHAR;
        ASSERT_EQ(PutDirRel(dss, d), 0);
    }
    bool Fails(const char* cid, const char* tbl) const { return F().Failing.count(Key(cid, tbl)) != 0; }
    // The first table whose walk fails, else ORDERS.
    std::pair<const char*, const char*> Damaged() const
    {
        for (const auto& t : kSet)
            if (Fails(t[0], t[1]))
                return {t[0], t[1]};
        return {"KQTDEMO", "ORDERS"};
    }

    // The calling thread's error area.
    static ERR_ExtErr& Ed() { return envgfloc()->EnvGetTLS()->Edata; }
    static std::string Area(const ERR_ExtErr& e)
    {
        return std::to_string(e.ExtCode) + " " + e.Token1 + " | " + std::to_string(e.AuxCode) + " " + e.Token2 +
               " | " + std::to_string(e.AncCode) + " " + e.Token3 + " | " + e.Token4;
    }
    // A failure by the rule: the code, and the relationship named.
    void ExpectNamed(const char* op, int16_t rc, int16_t code, const std::vector<std::string>& names = {})
    {
        const std::string area = Area(Ed());
        SCOPED_TRACE(std::string(op) + ": " + area);
        EXPECT_EQ(rc, code);
        EXPECT_NE(area.find(std::string("Rel=") + F().Rel), std::string::npos);
        EXPECT_NE(area.find(F().Record), std::string::npos) << F().Record;
        for (const std::string& n : names)
            EXPECT_NE(area.find(n), std::string::npos) << n;
    }

    // ---- the requests ----
    // A named relationship of its dependent table.
    void TblFK()
    {
        s_CSS_FKData fk{};
        fk.pDepDBAlias = "FAKE";
        fk.pDepCID = F().Code ? F().DepCid : "KQTDEMO";
        fk.pDepTblName = F().Code ? F().DepTbl : "ORDERS";
        fk.pRelName = F().Code ? F().Rel : "FK_ORD_CUST";
        KQT_HRTN mem = 0;
        int16_t rc = CSSTblFK(&fk, 1, &mem);
        if (F().Code)
            ExpectNamed("CSSTblFK", rc, F().Code);
        else
            EXPECT_EQ(rc, 0) << Area(Ed());
        if (mem)
            rdb->RDBFreeMem(mem);
    }
    // The damaged table against ORDERS (a sound one); ORDERS against
    // CUSTOMER where both are sound.
    void Keys(bool named)
    {
        auto [cid, tbl] = Damaged();
        s_CSSRelList* list = nullptr;
        KQT_HRTN mem = 0;
        int16_t rc = named ? CSSGetRel("FAKE", cid, tbl, "FAKE", "KQTDEMO", "ORDERS", "FK_ORD_CUST", &list, &mem)
                           : CSSRelKeys("FAKE", cid, tbl, "FAKE", "KQTDEMO", "ORDERS", 1, 1, &list, &mem);
        if (F().Code)
            ExpectNamed(named ? "CSSGetRel" : "CSSRelKeys", rc, F().Code);
        if (mem)
            rdb->RDBFreeMem(mem);
        if (!Fails("KQTDEMO", "CUSTOMER")) {
            EXPECT_EQ(CSSRelKeys("FAKE", "KQTDEMO", "CUSTOMER", "FAKE", "KQTDEMO", "ORDERS", 1, 1, &list, &mem), 0)
                << Area(Ed());
            ASSERT_NE(list, nullptr);
            EXPECT_STREQ(list->pFirst->pRelName, "FK_ORD_CUST");
            rdb->RDBFreeMem(mem);
        }
    }
    void GetRel() { Keys(true); }
    void RelKeys() { Keys(false); }
    void RelTbls()
    {
        auto [cid, tbl] = Damaged();
        std::vector<char> mem(CssRelTblListBytes(1), 0);
        auto* l = reinterpret_cast<s_CSSRelTblList*>(mem.data());
        l->NumTbls = 1;
        l->Tbl[0].pDBAlias = "FAKE";
        l->Tbl[0].pCID = "KQTDEMO";
        l->Tbl[0].pTblName = "ORDERS";
        int16_t rc = CSSRelTbls("FAKE", cid, tbl, l);
        if (F().Code)
            ExpectNamed("CSSRelTbls", rc, F().Code);
        else
            EXPECT_EQ(rc, 0);
        // ORDERS is sound in every form: its parent answered.
        l->Tbl[0].pCID = "KQTDEMO";
        l->Tbl[0].pTblName = "CUSTOMER";
        EXPECT_EQ(CSSRelTbls("FAKE", "KQTDEMO", "ORDERS", l), 0) << Area(Ed());
        EXPECT_EQ(l->Tbl[0].RelatedFlag, 1);
    }
    // Each entry by its code; the first failed entry's record kept; every
    // sound entry whole (CUSTOMER parents all three relationships).
    void Merge()
    {
        std::vector<char> mem(CssRelTblListBytes(3), 0);
        auto* l = reinterpret_cast<s_CSSRelTblList*>(mem.data());
        l->NumTbls = 3;
        for (int k = 0; k < 3; ++k) {
            l->Tbl[k].pDBAlias = "FAKE";
            l->Tbl[k].pCID = kSet[k][0];
            l->Tbl[k].pTblName = kSet[k][1];
        }
        KQT_HRTN h = 0;
        ASSERT_EQ(CSSMergeRels(0, 3, l, &h), 0) << Area(Ed());
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(l->Tbl[k].ErrorRC, Fails(kSet[k][0], kSet[k][1]) ? F().Code : 0) << kSet[k][1];
        if (F().Code) {
            const int16_t rc = CssRelSetFailure(envgfloc()->EnvGetTLS(), l);
            auto [cid, tbl] = Damaged();
            ExpectNamed("CSSMergeRels", rc, F().Code, {"Tbl=FAKE." + Key(cid, tbl)});
        } else {
            EXPECT_EQ(CssRelSetFailure(envgfloc()->EnvGetTLS(), l), 0);
        }
        if (!Fails("KQTDEMO", "CUSTOMER")) {
            std::set<std::string> got;
            for (const s_CSSRelListEnt* r = l->Tbl[0].p1st; r; r = r->pNext)
                got.insert(r->pRelName);
            // A pair with a table whose walk failed is passed over: that
            // table's code stands for the pair.
            std::set<std::string> want{"FK_CUST_SELF", "FK_ORD_CUST"};
            if (!Fails("SALES", "REGION"))
                want.insert("FK_REG_CUST");
            EXPECT_EQ(got, want);
        }
        if (h)
            rdb->RDBFreeMem(h);
    }
    void AllTblRels()
    {
        auto [cid, tbl] = Damaged();
        s_CSSFKList* f = nullptr;
        KQT_HRTN mem = 0;
        int16_t rc = CSSAllTblRels("FAKE", cid, tbl, "%", "%", "%", "%", 3, 0, &f, &mem);
        if (F().Code)
            ExpectNamed("CSSAllTblRels", rc, F().Code);
        if (mem)
            rdb->RDBFreeMem(mem);
        mem = 0;
        ASSERT_EQ(CSSAllTblRels("FAKE", "KQTDEMO", "ORDERS", "%", "%", "%", "%", 3, 0, &f, &mem), 0) << Area(Ed());
        std::set<std::string> got;
        for (; f; f = f->pNext)
            got.insert(f->RelName);
        EXPECT_EQ(got, std::set<std::string>{"FK_ORD_CUST"});
        if (mem)
            rdb->RDBFreeMem(mem);
        // The generic relationship was applied and found invalid, not absent.
        if (std::string(F().Rel) == "GEN_NOCOL")
            EXPECT_EQ(Loc('M', "KQTDEMO", "ORDERS", "GEN_NOCOL"), CSSERR_INVALID_PK);
    }
    void AllRelTbls()
    {
        auto [cid, tbl] = Damaged();
        s_CSSTblRelList* list = nullptr;
        KQT_HRTN mem = 0;
        int16_t rc = CSSAllRelTbls("FAKE", cid, tbl, nullptr, "%", "%", "%", 0, 3, &list, &mem);
        if (F().Code)
            ExpectNamed("CSSAllRelTbls", rc, F().Code);
        if (mem)
            rdb->RDBFreeMem(mem);
    }
    // Relationships, triggers, indexes and keys of the three tables.
    void Ddl()
    {
        int16_t rc = RunDdl({{"KQTDEMO", "CUSTOMER"}, {"KQTDEMO", "ORDERS"}, {"SALES", "REGION"}}, nullptr);
        if (F().Code) {
            auto [cid, tbl] = Damaged();
            ExpectNamed("CSSGetDDLObject", rc, CSSERR_DDLOBJECT_ERROR,
                        {"Rels rc=" + std::to_string(F().Code), "Tbl=FAKE." + Key(cid, tbl)});
        } else {
            EXPECT_EQ(rc, 0) << Area(Ed());
        }
        // The sound tables alone: answered with their relationships.
        std::vector<std::pair<const char*, const char*>> sound;
        for (const auto& t : kSet)
            if (!Fails(t[0], t[1]))
                sound.push_back({t[0], t[1]});
        int32_t rels = -1;
        ASSERT_EQ(RunDdl(sound, &rels), 0) << Area(Ed());
        EXPECT_EQ(rels, Fails("KQTDEMO", "CUSTOMER") ? 0 : Fails("SALES", "REGION") ? 2 : 3);
    }
    int16_t RunDdl(const std::vector<std::pair<const char*, const char*>>& tables, int32_t* rels)
    {
        const size_t bytes = CssDdlDefBytes(static_cast<int>(tables.size()));
        auto* d = static_cast<s_CSSDDL_Definitions*>(std::calloc(1, bytes));
        d->TblCount = static_cast<int32_t>(tables.size());
        d->hExcHeap = 1;
        for (size_t i = 0; i < tables.size(); ++i) {
            d->TblSet[i].pDBAlias = "FAKE";
            d->TblSet[i].pCID = tables[i].first;
            d->TblSet[i].pName = tables[i].second;
        }
        d->Rel = d->Trigger = d->Index = d->Pkd = 1;
        int16_t rc = CSSGetDDLObject(d);
        if (rels)
            *rels = d->Cnt.CntRel;
        if (d->hDefHeap)
            memgfloc()->MemHeapClose(d->hDefHeap);
        std::free(d);
        return rc;
    }

    // Every request of the table below, once.
    void AllRequests();
};

// The requests of the vector that touch relationships: each runs, or says
// why it builds none. A vector entry whose name speaks of relationships
// must be here (checked against the vector's own names).
struct Request {
    int Offset;
    void (RelRuleTest::*Run)();   // null: builds no relationship
    const char* Why;
};
const Request kRequests[] = {
    {84, &RelRuleTest::TblFK, ""},
    {88, &RelRuleTest::GetRel, ""},
    {92, &RelRuleTest::RelKeys, ""},
    {96, &RelRuleTest::RelTbls, ""},
    {100, &RelRuleTest::Merge, ""},
    {104, &RelRuleTest::AllTblRels, ""},
    {108, &RelRuleTest::AllRelTbls, ""},
    {112, nullptr, "lists the catalog's and the directory's rows, builds none"},
    {116, nullptr, "copies DB2 for MVS catalog rows into the directory"},
    {120, nullptr, "removes the DB2 for MVS copy"},
    {128, &RelRuleTest::Ddl, ""},
    {156, nullptr, "checks one given definition against the dependent's walk (fails as the walk)"},
    {160, nullptr, "an index"},
    {228, nullptr, "a notice: changes what is cached, answers nothing"},
    {300, nullptr, "the tables triggers touch"},
    {332, nullptr, "an index object"},
};

void RelRuleTest::AllRequests()
{
    for (const Request& q : kRequests)
        if (q.Run)
            (this->*q.Run)();
}

TEST(RelRuleVector, EveryRelationshipEntryOfTheVectorIsARequestOfTheRule)
{
    const std::regex related("Rel|FK|DDL");
    std::set<int> listed;
    for (const Request& q : kRequests)
        listed.insert(q.Offset);
    for (int off = 32; off <= 352; off += 4) {
        const std::string name = CssOperationName(off);
        if (std::regex_search(name, related))
            EXPECT_EQ(listed.count(off), 1u) << name << " at " << off << " is not in the rule's table";
    }
    for (const Request& q : kRequests)
        EXPECT_TRUE(std::regex_search(std::string(CssOperationName(q.Offset)), related)) << q.Offset;
}

TEST_P(RelRuleTest, EveryRequestFailsByNameAndSoundTablesAreAnswered)
{
    SCOPED_TRACE(F().What);
    switch (M()) {
    case kAlone:
        AllRequests();
        AllRequests();   // each time it is asked
        break;
    case kThreads: {
        std::atomic<int> done{0};
        Threads(5, [&](int i) {
            if (i == 0) {
                AllRequests();
                done = 1;
                return;
            }
            while (!done) {
                auto [cid, tbl] = kSet[i % 3];
                s_CSS_IntTbl* t = nullptr;
                const int16_t rc = CSSCacheBldConSet("FAKE", cid, tbl, &t);
                CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
                EXPECT_EQ(rc, Fails(cid, tbl) ? F().Code : 0) << cid << "." << tbl;
            }
        });
        break;
    }
    case kRefresh:
        AllRequests();
        ASSERT_EQ(CSSCacheReFresh(), 0);
        CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
        AllRequests();
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, RelRuleTest, ::testing::Combine(::testing::Range(0, kNumForms), ::testing::Range(0, 3)),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>>& i) {
                             std::string n = kForms[std::get<0>(i.param)].Rel;
                             n.erase(std::remove(n.begin(), n.end(), '_'), n.end());
                             return n + kModeNames[std::get<1>(i.param)];
                         });

}  // namespace
