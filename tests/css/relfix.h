// relfix.h - the relationship fixture of the catalog services tests: the
// relationships the fake driver's pCssGetRelSet answers (served from the
// test program), relationship definitions of the directory, and a fixture
// with two more aliases of the fake driver.
#pragma once

#include "cssfix.h"
#include "cssrel.h"

#include <strings.h>

#include <string>
#include <vector>

// One relationship the fake catalog knows.
struct RelSpec {
    const char* ParCid;
    const char* ParTbl;
    const char* DepCid;
    const char* DepTbl;
    const char* Name;
    char DeleteRule = 'R';
    const char* ParDb = "";
    const char* DepDb = "";
};

// The relationships pCssGetRelSet answers with (every element in which the
// asked creator owns the parent or the dependent table).
inline std::vector<RelSpec>& RelCatalog()
{
    static std::vector<RelSpec> rels;
    return rels;
}

inline int16_t ServeRelSet(int, void*, void* req, void*, int16_t)
{
    auto* r = static_cast<CSS_Cid_RelSet*>(req);
    const char* cid = r->pCIDName ? r->pCIDName : "";
    CSS_Cid_RelEnt* last = nullptr;
    int n = 0;
    for (const RelSpec& s : RelCatalog()) {
        if (strcasecmp(s.ParCid, cid) != 0 && strcasecmp(s.DepCid, cid) != 0)
            continue;
        void* blk = nullptr;
        if (memgfloc()->MemHeapAllocEntry(r->hMemHeap, sizeof(CSS_Cid_RelEnt), &blk) != 0)
            return KQT_FAILED;
        auto* e = static_cast<CSS_Cid_RelEnt*>(blk);
        std::snprintf(e->ParCIDName, sizeof e->ParCIDName, "%s", s.ParCid);
        std::snprintf(e->DepCIDName, sizeof e->DepCIDName, "%s", s.DepCid);
        std::snprintf(e->ParTblName, sizeof e->ParTblName, "%s", s.ParTbl);
        std::snprintf(e->DepTblName, sizeof e->DepTblName, "%s", s.DepTbl);
        std::snprintf(e->RelName, sizeof e->RelName, "%s", s.Name);
        std::snprintf(e->ParDbName, sizeof e->ParDbName, "%s", s.ParDb);
        std::snprintf(e->DepDbName, sizeof e->DepDbName, "%s", s.DepDb);
        std::snprintf(e->TimeStamp, sizeof e->TimeStamp, "2026-01-02-03.04.05");
        e->DeleteRule = static_cast<uint8_t>(s.DeleteRule);
        e->UpdateRule = 'R';
        e->Enabled = 1;
        e->SysName = std::strncmp(s.Name, "SQL", 3) == 0;
        e->Validated = 'Y';
        e->ParConIntId = 10 + n;
        e->DepConIntId = 20 + n;
        (last ? last->pNext : r->pRel) = e;
        last = e;
        ++n;
    }
    r->NumRels = static_cast<int16_t>(n);
    return n ? 0 : CSSERR_CACHENOTFND;
}

// A relationship definition for the directory: kind, dependent side, parent
// side, name and key columns (parent, dependent).
struct DirRel {
    char Kind;
    const char* DepAlias;
    const char* DepCid;
    const char* DepTbl;
    const char* ParAlias;
    const char* ParCid;
    const char* ParTbl;
    const char* Name;
    std::vector<std::string> ParCols{"CUST_ID"};
    std::vector<std::string> DepCols{"CUST_ID"};
    int16_t DataType = 999;
    const char* Description = "";
};

// Stores a definition; the column lists live in the caller's vectors.
inline int16_t PutDirRel(DSS_PubFunc* dss, const DirRel& d)
{
    auto list = [&](const std::vector<std::string>& cols, std::vector<char>& mem) {
        mem.assign(RdbRelColListSize(static_cast<int>(cols.size())), 0);
        auto* l = reinterpret_cast<s_RDBRelIntColList*>(mem.data());
        l->NumCols = static_cast<int16_t>(cols.size());
        for (size_t i = 0; i < cols.size(); ++i) {
            l->Col[i].pColName = cols[i].c_str();
            l->Col[i].DataType = d.DataType;
        }
        return l;
    };
    std::vector<char> par, dep;
    s_RDBRelIntHdr h{};
    h.Type = d.Kind;
    h.pDepDBAliasName = d.DepAlias;
    h.pDepCreatorID = d.DepCid;
    h.pDepTableName = d.DepTbl;
    h.pParDBAliasName = d.ParAlias;
    h.pParCreatorID = d.ParCid;
    h.pParTableName = d.ParTbl;
    h.pRelName = d.Name;
    std::snprintf(h.Description, sizeof h.Description, "%s", d.Description);
    h.pParColList = list(d.ParCols, par);
    h.pDepColList = list(d.DepCols, dep);
    return dss->IntCreKQTRel(&h);
}

// The fake driver's alias FAKE with two more of its aliases, FAKE2 and
// SYB (Sybase), the relationship catalog emptied and served.
class CssRelTest : public CssTblTest {
protected:
    void SetUp() override
    {
        CssTblTest::SetUp();
        RelCatalog().clear();
        AddAlias(AliasRec("FAKE2"));
        ASSERT_EQ(CSSCreateDBAlias(&Rec("FAKE2")), 0);
        ctl->Serve(static_cast<int>(CssDrvSlot(52)), ServeRelSet);
    }
    void TearDown() override
    {
        RelCatalog().clear();
        CssTblTest::TearDown();
    }
    DSS_DBAliasRec& Rec(const char* name)
    {
        static DSS_DBAliasRec rec;
        rec = AliasRec(name);
        return rec;
    }
    // Builds a creator's links and gives the locks back.
    int16_t Build(const char* alias, const char* cid, s_CSS_IntCID** out = nullptr)
    {
        s_CSS_IntCID* c = nullptr;
        int16_t rc = CSSCacheBldCidRLink(alias, nullptr, cid, &c);
        CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
        if (out)
            *out = c;
        return rc;
    }
    s_CSS_IntCID* Cid(const char* alias, const char* name)
    {
        for (s_CSS_IntCID* c = Alias(alias)->p1stCID; c; c = c->pNext)
            if (std::strcmp(c->pCIDName, name) == 0)
                return c;
        return nullptr;
    }
    // The relationship names of a chain, head first.
    static std::vector<std::string> Names(s_CSS_Rel_Link* head, bool parChain)
    {
        std::vector<std::string> out;
        for (s_CSS_Rel_Link* l = head; l; l = parChain ? l->pParNext : l->pDepNext)
            out.push_back(l->pRelName);
        return out;
    }
    int RelSetCalls() { return Calls(52); }
};

using Strs = std::vector<std::string>;

// The key columns pCssGetConSet answers for a relationship name: CType 0 or
// 1 elements (type 0 parent), or CType 3 ready lists.
struct ConElem {
    uint8_t Type;
    int16_t ColSeq;
    int16_t ColIdx;
    const char* ColName = "";
};
struct ConSpec {
    const char* Rel;
    uint8_t CType = 0;
    std::vector<ConElem> Elems;
    int16_t NumCols = 1;
    std::vector<std::pair<std::string, int16_t>> DepList = {};   // CType 3: name, data type
    std::vector<std::pair<std::string, int16_t>> ParList = {};
};
inline std::vector<ConSpec>& ConCatalog()
{
    static std::vector<ConSpec> cons;
    return cons;
}

inline s_RDBRelIntColList* ReadyList(const std::vector<std::pair<std::string, int16_t>>& cols)
{
    void* blk = nullptr;
    if (memgfloc()->MemEHeapAllocEntry(CssAnchor()->hRECCache, RdbRelColListSize(static_cast<int>(cols.size())),
                                       &blk) != 0)
        return nullptr;
    auto* l = static_cast<s_RDBRelIntColList*>(blk);
    l->NumCols = static_cast<int16_t>(cols.size());
    for (size_t i = 0; i < cols.size(); ++i) {
        const char* name = nullptr;
        memgfloc()->MemSinkString(cols[i].first.c_str(), &name);
        l->Col[i].pColName = name;
        l->Col[i].DataType = cols[i].second;
    }
    return l;
}

inline int16_t ServeConSet(int, void*, void* req, void*, int16_t)
{
    auto* r = static_cast<CSS_RelConSet*>(req);
    for (const ConSpec& s : ConCatalog()) {
        if (!r->pRelName || std::strcmp(s.Rel, r->pRelName) != 0)
            continue;
        r->CType = s.CType;
        if (s.CType == 3) {
            r->pRDepCol = ReadyList(s.DepList);
            r->pRParCol = ReadyList(s.ParList);
            return 0;
        }
        r->NumCols = s.NumCols;
        CSS_Rel_ConEnt* last = nullptr;
        for (const ConElem& e : s.Elems) {
            void* blk = nullptr;
            if (memgfloc()->MemHeapAllocEntry(r->hMemHeap, sizeof(CSS_Rel_ConEnt), &blk) != 0)
                return KQT_FAILED;
            auto* c = static_cast<CSS_Rel_ConEnt*>(blk);
            c->Type = e.Type;
            c->ColSeq = e.ColSeq;
            c->ColIdx = e.ColIdx;
            std::snprintf(c->ColName, sizeof c->ColName, "%s", e.ColName);
            (last ? last->pNext : r->pCon) = c;
            last = c;
            ++r->NumRecs;
        }
        return 0;
    }
    return CSSERR_CACHENOTFND;
}

// The relationships of the fake catalog with their key columns:
// ORDERS -> CUSTOMER, SALES.REGION -> CUSTOMER, CUSTOMER -> CUSTOMER.
class CssConTest : public CssRelTest {
protected:
    void SetUp() override
    {
        CssRelTest::SetUp();
        RelCatalog() = {
            {"KQTDEMO", "CUSTOMER", "KQTDEMO", "ORDERS", "FK_ORD_CUST", 'C'},
            {"KQTDEMO", "CUSTOMER", "SALES", "REGION", "FK_REG_CUST"},
            {"KQTDEMO", "CUSTOMER", "KQTDEMO", "CUSTOMER", "FK_CUST_SELF"},
        };
        ConCatalog() = {
            {"FK_ORD_CUST", 0, {{1, 2, 1}, {0, 1, 1}}},
            {"FK_REG_CUST", 1, {{0, 0, 1, "NAME"}, {1, 0, 1, "NAME"}}},
            {"FK_CUST_SELF", 0, {{0, 1, 1}, {1, 1, 1}}},
        };
        ctl->Serve(static_cast<int>(CssDrvSlot(56)), ServeConSet);
    }
    void TearDown() override
    {
        ConCatalog().clear();
        CssRelTest::TearDown();
    }
    // CSSCacheLocRel with the locks given back.
    int16_t Loc(char kind, const char* cid, const char* tbl, const char* rel, s_CSS_Rel_Link** out = nullptr,
                uint8_t mode = 1, const char* alias = "FAKE")
    {
        s_CSS_Rel_Link* l = nullptr;
        int16_t rc = CSSCacheLocRel(kind, mode, alias, cid, tbl, rel, &l);
        CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
        if (out)
            *out = l;
        return rc;
    }
    s_CSS_IntTbl* Table(const char* cid, const char* name, const char* alias = "FAKE")
    {
        s_CSS_IntObj* obj = nullptr;
        EXPECT_EQ(CSSLocateTbl(alias, nullptr, cid, name, &obj), 0);
        CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
        return obj ? obj->pTbl : nullptr;
    }
    static std::vector<std::string> Cols(const s_RDBRelIntColList* l)
    {
        std::vector<std::string> out;
        for (int i = 0; l && i < l->NumCols; ++i)
            out.push_back(l->Col[i].pColName);
        return out;
    }
    int ConSetCalls() { return Calls(56); }
    // A relationship of two key columns, for the tests that need one:
    // SALES.REGION (CUST_ID, NAME) -> KQTDEMO.CUSTOMER (CUST_ID, NAME).
    void AddTwoColumnRel()
    {
        RelCatalog().push_back({"KQTDEMO", "CUSTOMER", "SALES", "REGION", "FK_REG_CUST2"});
        ConCatalog().push_back({"FK_REG_CUST2", 0, {{1, 1, 1}, {1, 2, 2}, {0, 1, 1}, {0, 2, 2}}, 2});
    }
};
