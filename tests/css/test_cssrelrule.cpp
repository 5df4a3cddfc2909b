// One rule for a relationship that cannot be built: the link keeps its mark
// and its code, and every request of the catalog services vector that builds,
// merges or lists relationships passes it over, answering the tables' other
// relationships whole; only a request for that relationship itself fails,
// with its code and its record naming it. Each form of damage is crossed with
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

// A relationship the catalog cannot build, the code and record a request for
// it answers, and which of CUSTOMER, ORDERS and SALES.REGION it joins.
struct Form {
    const char* What;
    const char* Rel;
    const char* DepCid;
    const char* DepTbl;
    int16_t Code;
    std::set<std::string> Joins;     // "CREATOR.TABLE" of the three
    const char* Record = "";         // what the record says besides "Rel=R"
    char Kind = 'Z';                 // how the request for it alone looks it up
};

const Form kForms[] = {
    {"parent is a view", "VIEW_P", "SALES", "REGION", CSSERR_INVALID_PK, {"SALES.REGION"}, "ParentTblView=CUST_CITY"},
    {"parent missing", "FK_REG_GONE", "SALES", "REGION", CSSERR_TBL_NOT_FOUND, {"SALES.REGION"},
     "ParentTbl=GONE Missing"},
    {"parent dropped after the link was cached", "FK_REG_DOCS", "SALES", "REGION", CSSERR_TBL_NOT_FOUND,
     {"SALES.REGION"}, "ParentTbl=DOCS Missing"},
    {"dependent with a damaged column", "DMG_P", "LAB", "NOKEY", CSSERR_TBL_NOT_FOUND, {"KQTDEMO.CUSTOMER"},
     "DependentTblColLocate"},
    {"directory parent key column missing", "KEY_P", "SALES", "REGION", CSSERR_INVALID_PK,
     {"SALES.REGION", "KQTDEMO.CUSTOMER"}, "KQTKey CName=NO_COL"},
    {"dependent key column missing", "FK_REG_NOCOL", "SALES", "REGION", CSSERR_INVALID_FK,
     {"SALES.REGION", "KQTDEMO.CUSTOMER"}, "CName=NO_COL"},
    {"dependent key naming one column twice", "FK_REG_TWICE", "SALES", "REGION", CSSERR_INVALID_FK,
     {"SALES.REGION", "KQTDEMO.CUSTOMER"}, "Col=NAME Repeated"},
    {"directory parent key naming one column twice", "REP_P", "SALES", "REGION", CSSERR_INVALID_PK,
     {"SALES.REGION", "KQTDEMO.CUSTOMER"}, "Col=CUST_ID Repeated"},
    {"directory parent missing", "DIR_GONE", "SALES", "REGION", CSSERR_TBL_NOT_FOUND, {"SALES.REGION"},
     "ParentTbl=GONE Missing"},
    // A generic relationship applied to the creator: its model link.
    {"generic key column missing", "GEN_NOCOL", "KQTDEMO", "ORDERS", CSSERR_INVALID_PK,
     {"KQTDEMO.ORDERS", "KQTDEMO.CUSTOMER"}, "KQTKey CName=NO_COL", 'M'},
    {"generic to a missing table", "GEN_GONE", "KQTDEMO", "ORDERS", CSSERR_TBL_NOT_FOUND, {"KQTDEMO.ORDERS"},
     "ParentTbl=GONE Missing", 'M'},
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
    bool Joins(const char* cid, const char* tbl) const { return F().Joins.count(Key(cid, tbl)) != 0; }
    // The first of the three tables the relationship joins.
    std::pair<const char*, const char*> Damaged() const
    {
        for (const auto& t : kSet)
            if (Joins(t[0], t[1]))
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
    // The relationship asked for itself: its code, and its record naming it.
    void ExpectNamed(const char* op, int16_t rc)
    {
        const std::string area = Area(Ed());
        SCOPED_TRACE(std::string(op) + ": " + area);
        // A key that does not fit answers its own code (7007, 7015, 7016);
        // any other build failure answers not found, its code a level below.
        const bool own = F().Code == CSSERR_INVALID_PK || F().Code == CSSERR_INVALID_FK || F().Code == CSSERR_INVALID_REL;
        EXPECT_EQ(rc, own ? F().Code : CSSERR_FK_NOT_FOUND);
        EXPECT_EQ(Ed().ExtCode, own ? F().Code : CSSERR_FK_NOT_FOUND);
        EXPECT_EQ(Ed().AuxCode, own ? Ed().AuxCode : F().Code);
        EXPECT_NE(area.find(std::string("Rel=") + F().Rel), std::string::npos);
        EXPECT_NE(area.find(F().Record), std::string::npos) << F().Record;
    }
    // The names of a relationship list.
    static std::set<std::string> Names(const s_CSSRelList* list)
    {
        std::set<std::string> got;
        for (const s_CSSRelListEnt* e = list ? list->pFirst : nullptr; e; e = e->pNext)
            got.insert(e->pRelName);
        return got;
    }
    // The relationships of a table that the damage leaves whole, as on the
    // undamaged catalog.
    static std::set<std::string> SoundOf(const std::string& key)
    {
        if (key == "KQTDEMO.CUSTOMER")
            return {"FK_CUST_SELF", "FK_ORD_CUST", "FK_REG_CUST"};
        if (key == "KQTDEMO.ORDERS")
            return {"FK_ORD_CUST"};
        return {"FK_REG_CUST"};
    }

    // ---- the requests ----
    // The relationship itself, by name of its dependent table; a sound one
    // of ORDERS beside it.
    void TblFK()
    {
        for (const bool damaged : {true, false}) {
            s_CSS_FKData fk{};
            fk.pDepDBAlias = "FAKE";
            fk.pDepCID = damaged ? F().DepCid : "KQTDEMO";
            fk.pDepTblName = damaged ? F().DepTbl : "ORDERS";
            fk.pRelName = damaged ? F().Rel : "FK_ORD_CUST";
            KQT_HRTN mem = 0;
            const int16_t rc = F().Kind == 'M' && damaged
                                   ? Loc('M', F().DepCid, F().DepTbl, F().Rel)
                                   : CSSTblFK(&fk, 1, &mem);
            if (damaged)
                ExpectNamed("CSSTblFK", rc);
            else
                EXPECT_EQ(rc, 0) << Area(Ed());
            if (mem)
                rdb->RDBFreeMem(mem);
            CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
        }
    }
    // The relationship asked for by name between its two tables fails with
    // its code; CUSTOMER and ORDERS answer FK_ORD_CUST whole.
    void Keys(bool named)
    {
        s_CSSRelList* list = nullptr;
        KQT_HRTN mem = 0;
        if (named && F().Kind != 'M') {
            const std::string rel = F().Rel;
            const char* par = rel == "VIEW_P" ? "CUST_CITY" : "CUSTOMER";
            const int16_t rc = CSSGetRel("FAKE", F().DepCid, F().DepTbl, "FAKE", "KQTDEMO", par, F().Rel, &list, &mem);
            // A side the catalog lacks, or a view whose base table holds no
            // constraint of it, is not there to ask: the catalog answers why.
            EXPECT_NE(rc, 0);
            EXPECT_EQ(list, nullptr);
            if (mem)
                rdb->RDBFreeMem(mem);
            mem = 0;
        }
        int16_t rc = named ? CSSGetRel("FAKE", "KQTDEMO", "CUSTOMER", "FAKE", "KQTDEMO", "ORDERS", "FK_ORD_CUST", &list, &mem)
                           : CSSRelKeys("FAKE", "KQTDEMO", "CUSTOMER", "FAKE", "KQTDEMO", "ORDERS", 1, 1, &list, &mem);
        EXPECT_EQ(rc, 0) << Area(Ed());
        EXPECT_EQ(Names(list), std::set<std::string>{"FK_ORD_CUST"});
        if (mem)
            rdb->RDBFreeMem(mem);
        // The damaged table against SALES.REGION and CUSTOMER: its sound
        // relationship listed, the damaged one not.
        if (!named && Joins("SALES", "REGION")) {
            list = nullptr;
            mem = 0;
            EXPECT_EQ(CSSRelKeys("FAKE", "SALES", "REGION", "FAKE", "KQTDEMO", "CUSTOMER", 0, 1, &list, &mem), 0)
                << Area(Ed());
            EXPECT_EQ(Names(list), std::set<std::string>{"FK_REG_CUST"});
            if (mem)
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
        l->Tbl[0].pTblName = "CUSTOMER";
        EXPECT_EQ(CSSRelTbls("FAKE", cid, tbl, l), 0) << Area(Ed());
        EXPECT_EQ(l->Tbl[0].ErrorRC, 0);
        EXPECT_EQ(l->Tbl[0].RelatedFlag, 1);   // every one of the three is related to CUSTOMER
        l->Tbl[0].pTblName = "ORDERS";
        EXPECT_EQ(CSSRelTbls("FAKE", "KQTDEMO", "CUSTOMER", l), 0) << Area(Ed());
        EXPECT_EQ(l->Tbl[0].RelatedFlag, 1);
    }
    // Every entry examined (0) and whole; the damaged relationship in none.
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
            EXPECT_EQ(l->Tbl[k].ErrorRC, 0) << kSet[k][1];
        EXPECT_EQ(CssRelSetFailure(envgfloc()->EnvGetTLS(), l), 0);
        std::set<std::string> got;
        for (int k = 0; k < 3; ++k)
            for (const s_CSSRelListEnt* r = l->Tbl[k].p1st; r; r = r->pNext)
                got.insert(r->pRelName);
        EXPECT_EQ(got, (std::set<std::string>{"FK_CUST_SELF", "FK_ORD_CUST", "FK_REG_CUST"}));
        if (h)
            rdb->RDBFreeMem(h);
    }
    // Each of the three tables' relationships, whole, the damaged one left
    // out; and the relationship asked for alone still answers its code.
    void AllTblRels()
    {
        for (const auto& t : kSet) {
            s_CSSFKList* f = nullptr;
            KQT_HRTN mem = 0;
            ASSERT_EQ(CSSAllTblRels("FAKE", t[0], t[1], "%", "%", "%", "%", 3, 0, &f, &mem), 0)
                << Key(t[0], t[1]) << " " << Area(Ed());
            std::set<std::string> got;
            for (; f; f = f->pNext)
                got.insert(f->RelName);
            EXPECT_EQ(got, SoundOf(Key(t[0], t[1]))) << Key(t[0], t[1]);
            if (mem)
                rdb->RDBFreeMem(mem);
            CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
        }
        TblFK();
    }
    void AllRelTbls()
    {
        auto [cid, tbl] = Damaged();
        s_CSSTblRelList* list = nullptr;
        KQT_HRTN mem = 0;
        EXPECT_EQ(CSSAllRelTbls("FAKE", cid, tbl, nullptr, "%", "%", "%", 0, 3, &list, &mem), 0) << Area(Ed());
        std::set<std::string> got;
        for (; list; list = list->pNext)
            got.insert(std::string(list->pTblCID) + "." + list->pTblName);
        EXPECT_EQ(got.count("KQTDEMO.GONE") + got.count("LAB.DOCS") + got.count("KQTDEMO.CUST_CITY"), 0u);
        EXPECT_NE(got.size(), 0u);
        if (mem)
            rdb->RDBFreeMem(mem);
    }
    // Relationships, triggers, indexes and keys of the three tables: the
    // three sound relationships built, the damaged one passed over.
    void Ddl()
    {
        int32_t rels = -1;
        EXPECT_EQ(RunDdl({{"KQTDEMO", "CUSTOMER"}, {"KQTDEMO", "ORDERS"}, {"SALES", "REGION"}}, &rels), 0)
            << Area(Ed());
        EXPECT_EQ(rels, 3);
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

TEST_P(RelRuleTest, EveryRequestAnswersTheOthersAndTheRelationshipItselfItsCode)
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
                EXPECT_EQ(rc, 0) << cid << "." << tbl;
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
