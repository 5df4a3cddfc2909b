// The primary key and index caches, their operations and the table lists
// against the fake driver's fixture catalog: keys from column marks, the
// driver and the directory, view keys and indexes, the directory's notices,
// index chains, index lists with exclusions, and failures never cached.
#include "cssd2mv.h"
#include "cssfix.h"
#include "cssnobj.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

class CssKeyTest : public CssTblTest {
protected:
    int16_t GetPK(s_CSS_IntTbl* t) { return Unbound(CSSGetTblPK(t)); }
    int16_t GetIdx(s_CSS_IntTbl* t) { return Unbound(CSSGetTblIdx(t)); }
    void PutDirKey(const char* creator, const char* table, std::vector<const char*> cols)
    {
        s_DSS_PKData k{};
        std::snprintf(k.DBAliasName, sizeof k.DBAliasName, "FAKE");
        std::snprintf(k.TblCreator, sizeof k.TblCreator, "%s", creator);
        std::snprintf(k.TblName, sizeof k.TblName, "%s", table);
        std::snprintf(k.Description, sizeof k.Description, "key of %s", table);
        k.NumCols = static_cast<int16_t>(cols.size());
        for (size_t i = 0; i < cols.size(); ++i)
            k.Col[i] = cols[i];
        ASSERT_EQ(dss->DSSPutPK(&k), 0);
    }
    static std::vector<std::string> KeyCols(const s_CSSIntPK* k)
    {
        std::vector<std::string> out;
        for (int i = 0; k && i < k->NumCols; ++i)
            out.push_back(k->Col[i].pColName);
        return out;
    }
    static std::vector<std::string> Chain(const s_CSS_IntTbl* t)
    {
        std::vector<std::string> out;
        for (const s_CSSIntIdx* x = CssTblIdx(t); x; x = x->pNext)
            out.push_back(x->pIndexName);
        return out;
    }
};

TEST_F(CssKeyTest, AKeyFromColumnMarksIsCompletedOnlyWhenNamesAreAskedFor)
{
    RDB_TblDef h = Handle("LAB", "DOCS");
    s_CSSPK pk{};
    ASSERT_EQ(CSSTblPK(&h, &pk, 0), 0);
    EXPECT_EQ(Calls(48), 0);   // the marks answered
    EXPECT_EQ(pk.Type, 'D');
    EXPECT_EQ(pk.NumCols, 2);
    EXPECT_STREQ(pk.Col[0].pColName, "C");
    EXPECT_STREQ(pk.Col[1].pColName, "A");
    EXPECT_EQ(pk.Col[2].pColName, nullptr);
    EXPECT_EQ(pk.pPKName, nullptr);
    EXPECT_EQ(+tb->AltDataReq, 0);

    // Mode 1 asks the driver once for the names; the fixture names none.
    RDB_TblDef c = Handle("KQTDEMO", "CUSTOMER");
    ASSERT_EQ(CSSTblPK(&c, &pk, 1), 0);
    EXPECT_EQ(Calls(48), 1);
    EXPECT_STREQ(pk.pPKName, "SYS_C0042");
    EXPECT_EQ(pk.NameOpt, 'S');
    EXPECT_EQ(+tb->AltDataReq, 0);   // cleared on the way out
    ASSERT_EQ(CSSTblPK(&c, &pk, 1), 0);
    EXPECT_EQ(Calls(48), 1);
    RDB_TblDef o = Handle("KQTDEMO", "ORDERS");
    ASSERT_EQ(CSSTblPK(&o, &pk, 1), 0);
    EXPECT_EQ(pk.NameOpt, 'E');
    EXPECT_EQ(tb->CacheCnt, 0);
}

TEST_F(CssKeyTest, AKeylessTableAnswers7006OnceAndThenFromTheCache)
{
    RDB_TblDef h = Handle("LAB", "NOKEY");
    s_CSSPK pk{};
    pk.NumCols = 77;
    EXPECT_EQ(CSSTblPK(&h, &pk, 0), CSSERR_PK_NOT_FOUND);
    EXPECT_EQ(pk.NumCols, 77);   // untouched
    EXPECT_EQ(Calls(48), 1);
    EXPECT_EQ(CSSTblPK(&h, &pk, 0), CSSERR_PK_NOT_FOUND);
    EXPECT_EQ(Calls(48), 1);
}

TEST_F(CssKeyTest, ATransientFailureIsNeverCachedAsNoKey)
{
    s_CSS_IntTbl* t = Table("LAB", "NOKEY");
    ctl->Script(static_cast<int>(CssDrvSlot(48)), RDB_DBMS_ERROR, 1);
    EXPECT_EQ(GetPK(t), RDB_DBMS_ERROR);
    EXPECT_EQ(+t->PKAvail, CSS_AVAIL_UNKNOWN);
    EXPECT_EQ(GetPK(t), CSSERR_PK_NOT_FOUND);
    EXPECT_EQ(Calls(48), 2);
    EXPECT_EQ(+t->PKAvail, CSS_AVAIL_NO);
}

TEST_F(CssKeyTest, DirectoryKeysComeUnderTheTableNameOrTheGenericCreator)
{
    PutDirKey("*", "NOKEY", {"code"});
    s_CSS_IntTbl* t = Table("LAB", "NOKEY");
    ASSERT_EQ(GetPK(t), 0);
    const s_CSSIntPK* k = CssTblPK(t);
    EXPECT_EQ(k->Type, 'P');
    EXPECT_EQ(k->Generic, 1);
    EXPECT_EQ(KeyCols(k), std::vector<std::string>{"CODE"});   // spelled as the table spells it
    EXPECT_EQ(k->pName, nullptr);
}

TEST_F(CssKeyTest, ADirectoryKeyNamingAMissingColumnAnswers7007AndTheTableCountsAsKeyless)
{
    PutDirKey("LAB", "NOKEY", {"CODE", "NOSUCH"});
    s_CSS_IntTbl* t = Table("LAB", "NOKEY");
    EXPECT_EQ(GetPK(t), CSSERR_INVALID_PK);
    EXPECT_EQ(Edata().ExtCode, CSSERR_INVALID_PK);
    EXPECT_STREQ(Edata().Token1, "NOSUCH");
    EXPECT_EQ(+t->PKAvail, CSS_AVAIL_NO);
    EXPECT_EQ(CssTblPK(t), nullptr);
    EXPECT_EQ(GetPK(t), CSSERR_PK_NOT_FOUND);
}

TEST_F(CssKeyTest, AViewsKeyConcatenatesTheKeysOfItsBaseTablesItShows)
{
    s_CSS_IntTbl* v = Table("LAB", "ORD_KEYS");
    ASSERT_EQ(GetPK(v), 0);
    const s_CSSIntPK* k = CssTblPK(v);
    EXPECT_EQ(k->Type, 'P');
    EXPECT_EQ(KeyCols(k), (std::vector<std::string>{"ORDER_ID", "CUST_ID"}));
    // Computed again, the same key stays.
    ASSERT_EQ(GetPK(v), 0);
    EXPECT_EQ(CssTblPK(v), k);
    // A view without the base key's column has no key.
    s_CSS_IntTbl* w = Table("KQTDEMO", "CUST_CITY");
    EXPECT_EQ(GetPK(w), CSSERR_PK_NOT_FOUND);
    EXPECT_STREQ(Edata().Token1, "ViewKeysNotFound");
    // A view that is not operational.
    s_CSS_IntTbl* dead = Table("KQTDEMO", "DEAD_VIEW");
    EXPECT_EQ(GetPK(dead), CSSERR_INVALID_VIEW);
    EXPECT_STREQ(Edata().Token1, "BadViewState");
}

TEST_F(CssKeyTest, ADeletedDirectoryKeyGoesWithTheKeysOfItsViews)
{
    PutDirKey("LAB", "NOKEY", {"CODE"});
    s_CSS_IntTbl* t = Table("LAB", "NOKEY");
    s_CSS_IntTbl* v = Table("LAB", "NOKEY_V");
    ASSERT_EQ(GetPK(v), 0);
    EXPECT_EQ(KeyCols(CssTblPK(v)), std::vector<std::string>{"CODE"});
    ASSERT_NE(CssTblPK(t), nullptr);
    // A notice about a key of another creator's table changes nothing.
    EXPECT_EQ(CSSPKDefNotify('D', "FAKE", "KQTDEMO", "NOKEY"), 0);
    EXPECT_NE(CssTblPK(t), nullptr);
    ASSERT_EQ(dss->DSSDelPK("FAKE", "LAB", "NOKEY"), 0);
    EXPECT_EQ(CSSPKDefNotify('D', "FAKE", "LAB", "NOKEY"), 0);
    EXPECT_EQ(CssTblPK(t), nullptr);
    EXPECT_EQ(+t->PKAvail, CSS_AVAIL_UNKNOWN);
    EXPECT_EQ(CssTblPK(v), nullptr);
    EXPECT_EQ(+v->PKAvail, CSS_AVAIL_UNKNOWN);
    EXPECT_EQ(tb->CacheCnt, 0);
    // Looked up again: no key now.
    EXPECT_EQ(GetPK(t), CSSERR_PK_NOT_FOUND);
    // A key added for it later is found after the notice.
    PutDirKey("LAB", "NOKEY", {"DESCR"});
    EXPECT_EQ(GetPK(t), CSSERR_PK_NOT_FOUND);
    EXPECT_EQ(CSSPKDefNotify('A', "FAKE", "LAB", "NOKEY"), 0);
    ASSERT_EQ(GetPK(t), 0);
    EXPECT_EQ(KeyCols(CssTblPK(t)), std::vector<std::string>{"DESCR"});
    // A name never cached is no work at all.
    EXPECT_EQ(CSSPKDefNotify('D', "FAKE", "LAB", "NEVER_SEEN_ANYWHERE"), 0);
}

TEST_F(CssKeyTest, IndexesAreChainedNewestFirstWithTheirHighKeyCount)
{
    s_CSS_IntTbl* t = Table("KQTDEMO", "ORDERS");
    ASSERT_EQ(GetIdx(t), 0);
    EXPECT_EQ(Chain(t), (std::vector<std::string>{"IX_ORD_CUST", "PK_ORDERS"}));
    const s_CSSIntIdx* x = CssTblIdx(t);
    EXPECT_EQ(x->NumCols, 2);
    EXPECT_EQ(x->HighKeyCnt, 1);   // one included column
    EXPECT_EQ(x->pNext->HighKeyCnt, 1);
    EXPECT_EQ(+t->IdxAvail, CSS_AVAIL_YES);
    // The key index is linked to the key the column marks built.
    const s_CSSIntPK* k = CssTblPK(t);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->pReqIdx, x->pNext);
    EXPECT_EQ(+k->IdxAvail, 1);
    EXPECT_EQ(k->pName, nullptr);
    ASSERT_EQ(GetIdx(t), 0);
    EXPECT_EQ(Calls(44), 1);

    RDB_TblDef h = Handle("KQTDEMO", "CUSTOMER");
    struct {
        int16_t Kind;
        std::vector<std::string> Names;
    } cases[] = {{' ', {"PK_CUSTOMER", "IX_CITY"}}, {'U', {"PK_CUSTOMER"}}, {'C', {"IX_CITY"}}, {'X', {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Kind);
        s_CSSIndexList* list = nullptr;
        KQT_HRTN mem = 0;
        ASSERT_EQ(CSSTblIndexes(&h, c.Kind, &list, &mem), 0);
        std::vector<std::string> names;
        for (const s_CSSIndexList* e = list; e; e = e->pNext)
            names.push_back(e->pIndexName);
        EXPECT_EQ(names, c.Names);
        if (list && c.Kind == 'C') {
            ASSERT_EQ(list->NumCols, 2);
            EXPECT_EQ(list->Col[1].Ordering, 'D');
            EXPECT_STREQ(list->Col[1].pColName, "NAME");
        }
        if (list && c.Kind == 'U') {
            EXPECT_EQ(+list->PKIdx, 1);
        }
        rdb->RDBFreeMem(mem);
    }
    EXPECT_EQ(tb->CacheCnt, 0);
}

// The columns of CUSTOMER without their key marks.
int16_t ColumnsWithoutMarks(int, void*, void* req, void*, int16_t)
{
    auto* r = static_cast<CSS_ColRec*>(req);
    CSS_ColEle* last = nullptr;
    for (const char* name : {"CUST_ID", "NAME", "CITY"}) {
        void* blk = nullptr;
        memgfloc()->MemHeapAllocEntry(r->hColHeap, static_cast<int32_t>(CssColEleBytes(0)), &blk);
        auto* e = static_cast<CSS_ColEle*>(blk);
        std::strcpy(e->ColName, name);
        e->Class = 1;
        e->Len = 10;
        (last ? last->pNext : r->pCols) = e;
        last = e;
        ++r->NumCols;
    }
    return 0;
}

TEST_F(CssKeyTest, APrimaryKeyIndexDescribesTheKeyOfATableThatHasNone)
{
    ctl->Serve(static_cast<int>(CssDrvSlot(60)), ColumnsWithoutMarks);
    s_CSS_IntTbl* t = Table("KQTDEMO", "CUSTOMER");
    ASSERT_EQ(GetIdx(t), 0);
    const s_CSSIntPK* k = CssTblPK(t);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->Type, 'D');
    EXPECT_EQ(KeyCols(k), std::vector<std::string>{"CUST_ID"});
    EXPECT_EQ(k->Defer, 'N');
    EXPECT_EQ(k->DeferInit, 'I');
    ASSERT_NE(k->pReqIdx, nullptr);
    EXPECT_STREQ(k->pReqIdx->pIndexName, "PK_CUSTOMER");
    EXPECT_EQ(+k->IdxAvail, 1);
    EXPECT_EQ(Calls(48), 0);   // no key read of its own
}

TEST_F(CssKeyTest, ATableWithoutIndexesAnswersEmptyAndOnlyTheCatalogsNoIsKept)
{
    s_CSS_IntTbl* t = Table("LAB", "NOKEY");
    ctl->Script(static_cast<int>(CssDrvSlot(44)), RDB_DBMS_ERROR, 1);
    EXPECT_EQ(GetIdx(t), RDB_DBMS_ERROR);
    EXPECT_EQ(+t->IdxAvail, CSS_AVAIL_UNKNOWN);
    EXPECT_EQ(CssTblIdx(t), nullptr);
    EXPECT_EQ(GetIdx(t), CSSERR_CACHENOTFND);
    EXPECT_EQ(+t->IdxAvail, CSS_AVAIL_NO);
    RDB_TblDef h = Handle("LAB", "NOKEY");
    s_CSSIndexList* list = reinterpret_cast<s_CSSIndexList*>(this);
    KQT_HRTN mem = 7;
    EXPECT_EQ(CSSTblIndexes(&h, ' ', &list, &mem), 0);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(mem, 0u);
    EXPECT_EQ(Calls(44), 2);
}

int16_t TooManyKeyColumns(int, void*, void* req, void*, int16_t)
{
    auto* r = static_cast<CSS_IdxRec*>(req);
    void* blk = nullptr;
    memgfloc()->MemHeapAllocEntryLong(r->hIdxHeap, static_cast<uint32_t>(CssIdxSetBytes(1)), &blk);
    auto* e = static_cast<CSS_IdxSet*>(blk);
    std::strcpy(e->IndexName, "IX_BAD");
    e->NumCols = 65;
    r->pIdx = e;
    r->NumIdx = 1;
    return 0;
}

TEST_F(CssKeyTest, AnIndexOfMoreColumnsThanASetHoldsFailsTheLoad)
{
    s_CSS_IntTbl* t = Table("LAB", "NOKEY");
    ctl->Serve(static_cast<int>(CssDrvSlot(44)), TooManyKeyColumns);
    EXPECT_EQ(GetIdx(t), CSSERR_CREIDXERR);
    EXPECT_STREQ(Edata().Token1, "NumCols=65 KeyCols=0");
    EXPECT_EQ(CssTblIdx(t), nullptr);
    EXPECT_EQ(+t->IdxAvail, CSS_AVAIL_UNKNOWN);
}

TEST_F(CssKeyTest, AViewInheritsTheIndexesOfTheKeyColumnsItShows)
{
    s_CSS_IntTbl* v = Table("LAB", "ORD_KEYS");
    ASSERT_EQ(GetIdx(v), 0);
    std::vector<std::string> got;
    for (const s_CSSIntIdx* x = CssTblIdx(v); x; x = x->pNext) {
        std::string cols;
        for (int i = 0; i < x->NumCols; ++i)
            cols += std::string(i ? "," : "") + x->Col[i].pColName;
        got.push_back(std::string(x->pIndexName) + "(" + cols + ")" + (x->PartialFlag ? " partial" : "") + " high=" +
                      std::to_string(x->HighKeyCnt));
    }
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"IX_CITY(CITY) partial high=1", "PK_CUSTOMER(CUST_ID) high=1",
                                             "PK_ORDERS(ORDER_ID) high=1"}));
    s_CSS_IntTbl* names = Table("LAB", "CUST_NAMES");
    ASSERT_EQ(GetIdx(names), 0);
    const s_CSSIntIdx* x = CssTblIdx(names);
    ASSERT_NE(x, nullptr);
    EXPECT_STREQ(x->pIndexName, "IX_CITY");
    EXPECT_EQ(+x->PartialFlag, 1);
    EXPECT_EQ(x->HighKeyCnt, 0);
    EXPECT_EQ(x->pNext, nullptr);
}

TEST_F(CssKeyTest, DeletingATableDropsTheIndexesItsViewsComputedFromIt)
{
    s_CSS_IntTbl* base = Table("KQTDEMO", "CUSTOMER");
    s_CSS_IntTbl* v = Table("LAB", "CUST_NAMES");
    ASSERT_EQ(GetIdx(v), 0);
    ASSERT_NE(CssTblIdx(v), nullptr);
    EXPECT_EQ(CSSCacheDelIdx(base, nullptr), 0);
    EXPECT_EQ(CssTblIdx(base), nullptr);
    EXPECT_EQ(CssTblIdx(v), nullptr);
}

TEST_F(CssKeyTest, RemovingAnAliasFreesViewsAndBaseTablesInAnyOrder)
{
    // Views in LAB over tables in KQTDEMO, with keys and indexes computed
    // from their base tables: the creators go one after the other, the
    // views' (newest) first.
    GetIdx(Table("KQTDEMO", "CUSTOMER"));
    GetIdx(Table("KQTDEMO", "ORDERS"));
    for (const char* v : {"ORD_KEYS", "CUST_NAMES", "NOKEY_V"}) {
        s_CSS_IntTbl* t = Table("LAB", v);
        GetPK(t);
        GetIdx(t);
    }
    EXPECT_EQ(CSSRemoveDBAlias("FAKE"), 0);
    EXPECT_EQ(tb->CacheCnt, 0);
}

// The records cache's frees of watched index records, seen through the
// memory vector as each record goes back to the heap (never read after).
struct IndexFrees {
    static inline std::mutex Mu;
    static inline MEM_PubFunc* Real = nullptr;
    static inline std::set<const void*> Watched;
    static inline int Freed = 0, WithSecret = 0;
    static constexpr char kSecret[] = "SECRET7";
    static int16_t Free(KQT_HHEAP h, uint32_t size, void* p)
    {
        {
            std::lock_guard<std::mutex> lk(Mu);
            if (Watched.erase(p)) {
                ++Freed;
                WithSecret += memmem(p, size, kSecret, sizeof kSecret - 1) != nullptr;
            }
        }
        return Real->MemEHeapFreeEntry(h, size, p);
    }
};

// A cached index of DB2 for MVS keeps its own copy of the data set
// password: however catalog services drops the index (alone, with its
// table's, with the table, with the alias; a view's derived index before
// or after its base), the record is wiped before it is freed, and freed once.
TEST_F(CssKeyTest, ADroppedIndexIsWipedBeforeItIsFreedWhateverTheOrder)
{
    struct Case {
        const char* name;
        std::function<void(s_CSS_IntTbl* base, s_CSS_IntTbl* view)> drop;
    } cases[] = {
        {"one index, then the alias", [](s_CSS_IntTbl* b, s_CSS_IntTbl*) { EXPECT_EQ(CSSCacheDelIdx(b, CssTblIdx(b)), 0); }},
        {"the table's indexes", [](s_CSS_IntTbl* b, s_CSS_IntTbl*) { EXPECT_EQ(CSSCacheDelIdx(b, nullptr), 0); }},
        {"the view's, then the base's", [](s_CSS_IntTbl* b, s_CSS_IntTbl* v) {
             EXPECT_EQ(CSSCacheDelIdx(v, nullptr), 0);
             EXPECT_EQ(CSSCacheDelIdx(b, nullptr), 0);
         }},
        {"the base table", [](s_CSS_IntTbl* b, s_CSS_IntTbl*) { EXPECT_EQ(CSSCacheDelTbl(b->pObj), 0); }},
        {"the view, then the base table", [](s_CSS_IntTbl* b, s_CSS_IntTbl* v) {
             EXPECT_EQ(CSSCacheDelTbl(v->pObj), 0);
             EXPECT_EQ(CSSCacheDelTbl(b->pObj), 0);
         }},
        {"the alias", nullptr},
    };
    MEM_PubFunc watched = *memgfloc();
    watched.MemEHeapFreeEntry = &IndexFrees::Free;
    IndexFrees::Real = memgfloc();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s_CSS_IntTbl* base = Table("KQTDEMO", "CUSTOMER");
        s_CSS_IntTbl* view = Table("LAB", "CUST_NAMES");
        ASSERT_TRUE(base && view);
        ASSERT_EQ(GetIdx(view), 0);
        ASSERT_NE(CssTblIdx(view), nullptr);
        // What the driver's IntIDX leaves in each base index's release part.
        size_t n = 0;
        for (s_CSSIntIdx* x = CssTblIdx(base); x; x = x->pNext, ++n) {
            s_DB261_Idx& d = MvsIdx(x->DBMS)->DB261;
            std::memcpy(d.DsetPassCopy, IndexFrees::kSecret, sizeof IndexFrees::kSecret);
            d.pDsetPass = d.DsetPassCopy;
            IndexFrees::Watched.insert(x);
        }
        ASSERT_GT(n, 0u);
        for (s_CSSIntIdx* x = CssTblIdx(view); x; x = x->pNext)
            IndexFrees::Watched.insert(x);
        const size_t all = IndexFrees::Watched.size();
        IndexFrees::Freed = IndexFrees::WithSecret = 0;
        EnvBind.pCompVec[KQT_COMP_MEM] = &watched;
        if (c.drop)
            c.drop(base, view);
        const int dropped = c.drop ? IndexFrees::Freed : 1;
        // The rest go with the alias; the alias comes back for the next case.
        EXPECT_EQ(CSSRemoveDBAlias("FAKE"), 0);
        EnvBind.pCompVec[KQT_COMP_MEM] = IndexFrees::Real;
        EXPECT_GT(dropped, 0);
        EXPECT_EQ(IndexFrees::Freed, static_cast<int>(all));
        EXPECT_TRUE(IndexFrees::Watched.empty());
        EXPECT_EQ(IndexFrees::WithSecret, 0);
        IndexFrees::Watched.clear();
        DSS_DBAliasRec rec = AliasRec("FAKE");
        ASSERT_EQ(CSSCreateDBAlias(&rec), 0);
    }
}

TEST_F(CssKeyTest, ThreadsAskingForOneTablesKeysIndexesAndAttributesLoadEachOnce)
{
    RDB_TblDef h = Handle("KQTDEMO", "CUSTOMER");
    constexpr int kThreads = 8;
    Meeting start(kThreads);
    Threads(kThreads, [&](int i) {
        RDB_TblDef mine = h;
        start.Arrive();
        s_CSSPK pk{};
        EXPECT_EQ(CSSTblPK(&mine, &pk, i % 2), 0);
        EXPECT_EQ(pk.NumCols, 1);
        s_CSSIndexList* list = nullptr;
        KQT_HRTN mem = 0;
        EXPECT_EQ(CSSTblIndexes(&mine, ' ', &list, &mem), 0);
        EXPECT_NE(list, nullptr);
        rdb->RDBFreeMem(mem);
        s_CSSColAttrReq q{};
        CssSetColReqWord(&q, (1u << 0) | (1u << 10) | (1u << 12));
        s_CSSColAttr* attr = nullptr;
        EXPECT_EQ(CSSColAttr(&mine, &q, &attr, &mem), 0);
        rdb->RDBFreeMem(mem);
        RDB_ColList* cols = nullptr;
        EXPECT_EQ(CSSTblCols(&mine, &cols, &mem), 0);
        rdb->RDBFreeMem(mem);
    });
    EXPECT_EQ(Calls(60), 1);
    EXPECT_EQ(Calls(44), 1);
    EXPECT_EQ(Calls(64), 1);
    EXPECT_LE(Calls(48), 1);
    EXPECT_EQ(Chain(static_cast<s_CSS_IntObj*>(h.pCacheObj)->pTbl),
              (std::vector<std::string>{"IX_CITY", "PK_CUSTOMER"}));
}

// Whether the captured trace shows a bind of `filter` as lock `type` in
// `mode` entered.
bool BindEntered(KQT_HFILTER filter, int type, int mode)
{
    char entry[48];
    std::snprintf(entry, sizeof entry, "Token=%08X Type=%d Mode=%d", filter, type, mode);
    return CountTrace("STDE", entry, "CSSBindChain") > 0;
}

// Waits (bounded) until `done` says so.
bool WaitUntil(const std::function<bool()>& done)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done() && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    return done();
}

// An index load called through the vector by a thread that holds nothing
// takes the table's filters before the creator's load mutex: waiting for a
// filter while holding the load mutex could wait for a thread that holds
// the filter and waits for the load.
TEST_F(CssKeyTest, AnIndexLoadTakesTheTablesFiltersBeforeTheLoadMutex)
{
    s_CSS_IntTbl* t = Table("KQTDEMO", "CUSTOMER");
    ASSERT_NE(t, nullptr);
    const KQT_HFILTER chain = t->pDBAlias->AccFilter;
    VymSetTraceMask(KQT_COMP_CSS, 0x3);
    VymTrcCapture(1);
    Meeting start(2);
    bool loadMutexFree = false;
    int16_t rc = -2;
    Threads(2, [&](int i) {
        if (i == 1) {
            start.Arrive();
            rc = CSSCacheAddIdx(t);
            CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
            return;
        }
        // Another thread's hold on the creator chain that the load waits for.
        ASSERT_EQ(env->EnvAWriteFilter(chain, 0, 0), 0);
        start.Arrive();
        EXPECT_TRUE(WaitUntil([&] { return BindEntered(chain, CSS_LOCK_CREATOR, CSS_MODE_READ); }));
        std::recursive_mutex& load = CssLoadMutex(t->pCID);
        loadMutexFree = load.try_lock();
        if (loadMutexFree)
            load.unlock();
        env->EnvRWriteFilter(chain);
    });
    VymSetTraceMask(KQT_COMP_CSS, 0);
    EXPECT_TRUE(loadMutexFree);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(Chain(t), (std::vector<std::string>{"IX_CITY", "PK_CUSTOMER"}));
}

// A notice dropping a key of creator LAB while a column load of KQTDEMO
// looks up a user type across the creators (so under LAB too), and a third
// thread holds LAB's chain and waits for that load. A notice that waited
// for LAB's chain for write would have the load's read queue behind it.
struct NoticeDuringLoad {
    s_CSS_IntDBAlias* Dba = nullptr;
    FakeDrvCtl* Ctl = nullptr;
    CSS_DBMSFvec* Vec = nullptr;
    Meeting* Ready = nullptr;
    KQT_HFILTER Lab = 0;
    std::atomic<bool> First{true};
    std::atomic<bool> NoticeDone{false};
    int16_t Rc = -2;
    s_CSSIntUdt* Udt = nullptr;
} g_nd;

// Whether the notice has come to LAB's chain: the captured trace shows a
// bind of it (in either mode) entered after the notice's own entry. Nobody
// else binds that chain meanwhile: the locate before the meeting took it.
bool NoticeAtLabChain()
{
    char entry[48];
    std::snprintf(entry, sizeof entry, "Token=%08X Type=%d ", g_nd.Lab, CSS_LOCK_OBJECT);
    bool inNotice = false;
    for (int i = 0; i < VymTrcCount(); ++i) {
        VymTrcRec r{};
        VymTrcGet(i, &r);
        if (r.Comp != KQT_COMP_CSS || std::string(r.Kind) != "STDE")
            continue;
        const std::string func = r.Func;
        if (func == "CSSPKDefNotify")
            inNotice = true;
        else if (inNotice && func == "CSSBindChain" && std::strstr(r.Text, entry))
            return true;
    }
    return false;
}

// pCssGetColRec: the first call looks a user type up by number once the
// notice has come to LAB's chain (or is done); every call answers the
// fixture's columns. The load does not wait for the notice to finish: the
// notice drops the key under LAB's load mutex, and the creators share 64
// load mutexes, so LAB's may be the one this load holds for KQTDEMO.
int16_t ColumnsDuringANotice(int slot, void* conn, void* req, void*, int16_t)
{
    if (g_nd.First.exchange(false)) {
        g_nd.Ready->Arrive();
        WaitUntil([] { return g_nd.NoticeDone || NoticeAtLabChain(); });
        g_nd.Rc = cssgfloc()->pCSSLocateUdt(g_nd.Dba, nullptr, nullptr, 102, &g_nd.Udt);
    }
    g_nd.Ctl->Serve(slot, nullptr);
    return g_nd.Vec->pCssGetColRec(static_cast<CSS_HCONN>(conn), static_cast<CSS_ColRec*>(req));
}

TEST_F(CssKeyTest, AKeyNoticeDoesNotMakeALoadWaitForAThreadWaitingForTheLoad)
{
    PutDirKey("LAB", "NOKEY", {"CODE"});
    s_CSS_IntTbl* nokey = Table("LAB", "NOKEY");
    s_CSS_IntTbl* customer = Table("KQTDEMO", "CUSTOMER");
    ASSERT_EQ(GetPK(nokey), 0);
    ASSERT_EQ(dss->DSSDelPK("FAKE", "LAB", "NOKEY"), 0);
    Meeting ready(3);
    g_nd.Dba = customer->pDBAlias;
    g_nd.Ctl = ctl;
    g_nd.Vec = vec;
    g_nd.Ready = &ready;
    g_nd.Lab = nokey->pCID->AccFilter;
    g_nd.First = true;
    g_nd.NoticeDone = false;
    g_nd.Rc = -2;
    g_nd.Udt = nullptr;
    ctl->Serve(static_cast<int>(CssDrvSlot(60)), ColumnsDuringANotice);
    VymSetTraceMask(KQT_COMP_CSS, 0x3);
    VymTrcCapture(1);
    int16_t rcs[3] = {-2, -2, -2};
    Threads(3, [&](int i) {
        if (i == 0) {
            rcs[0] = CSSGetTblCols(customer);   // the load, holding KQTDEMO's load mutex
        } else if (i == 1) {
            // Holds LAB's chain for read, then wants the same columns.
            s_CSS_IntObj* obj = nullptr;
            rcs[1] = CSSLocateTbl("FAKE", nullptr, "LAB", "NOKEY", &obj);
            ready.Arrive();
            if (rcs[1] == 0)
                rcs[1] = CSSGetTblCols(customer);
        } else {
            ready.Arrive();
            rcs[2] = CSSPKDefNotify('D', "FAKE", "LAB", "NOKEY");
            g_nd.NoticeDone = true;
        }
        CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
    });
    VymSetTraceMask(KQT_COMP_CSS, 0);
    EXPECT_EQ(rcs[0], 0);
    EXPECT_EQ(rcs[1], 0);
    EXPECT_EQ(rcs[2], 0);
    EXPECT_EQ(g_nd.Rc, 0);
    ASSERT_NE(g_nd.Udt, nullptr);
    EXPECT_STREQ(g_nd.Udt->pName, "ZIP");
    EXPECT_EQ(CssTblPK(nokey), nullptr);
    EXPECT_EQ(+nokey->PKAvail, CSS_AVAIL_UNKNOWN);
    EXPECT_EQ(GetPK(nokey), CSSERR_PK_NOT_FOUND);
}

// ---- table lists and index lists ----------------------------------------------------------

std::vector<std::string> ListNames(const s_CSS_Rel_TblHdr& h)
{
    std::vector<std::string> out;
    for (const s_CSSTblRelList* e = h.p1stTbl; e; e = e->pNext)
        out.push_back(std::string(e->pTblDBAlias) + "." + e->pTblCID + "." + e->pTblName);
    return out;
}

TEST_F(CssKeyTest, TableListsSortTableNamesDescendingAndHoldEachOnce)
{
    s_CSS_Rel_TblHdr h{};
    EXPECT_EQ(CSSFindTblList(&h, "A", "C", "T1"), 0);
    EXPECT_EQ(h.hRDBMem, 0u);
    for (const char* t : {"T1", "T3", "T2"})
        ASSERT_EQ(CSSAddTblList(&h, "A", "C", t), 0);
    EXPECT_EQ(ListNames(h), (std::vector<std::string>{"A.C.T3", "A.C.T2", "A.C.T1"}));
    ASSERT_EQ(CSSAddTblList(&h, "B", "C", "T1"), 0);
    ASSERT_EQ(CSSAddTblList(&h, "A", "D", "T9"), 0);
    ASSERT_EQ(CSSAddTblList(&h, "A", "C", "T2"), 0);
    EXPECT_EQ(ListNames(h), (std::vector<std::string>{"A.C.T3", "A.C.T2", "A.C.T1", "A.D.T9", "B.C.T1"}));
    EXPECT_EQ(h.NumEnt, 5);
    EXPECT_EQ(CSSFindTblList(&h, "A", "D", "T9"), 1);
    EXPECT_EQ(CSSFindTblList(&h, "A", "D", "T8"), 0);
    EXPECT_EQ(CSSFindTblList(&h, "a", "C", "T1"), 0);
    EXPECT_EQ(rdb->RDBFreeMem(h.hRDBMem), 0);
}

TEST_F(CssKeyTest, IndexListsLeaveOutTablesWithADirectoryKey)
{
    auto list = [&](int16_t excl, int16_t incl, int16_t expect = 0) {
        s_CSSDbmsIndexList* l = nullptr;
        KQT_HRTN mem = 0;
        std::vector<std::string> out;
        EXPECT_EQ(CSSIdxList("FAKE", excl, incl, &l, &mem), expect);
        for (const s_CSSDbmsIndexList* e = l; e; e = e->pNext)
            out.push_back(std::string(e->TableName) + "." + e->IndexName);
        if (mem)
            rdb->RDBFreeMem(mem);
        return out;
    };
    EXPECT_EQ(list(0, 7), (std::vector<std::string>{"CUSTOMER.PK_CUSTOMER", "CUSTOMER.IX_CITY", "ORDERS.PK_ORDERS",
                                                   "ORDERS.IX_ORD_CUST"}));
    PutDirKey("KQTDEMO", "ORDERS", {"ORDER_ID"});
    VymLeaks before = Leaks();
    EXPECT_EQ(list(1, 7), (std::vector<std::string>{"CUSTOMER.PK_CUSTOMER", "CUSTOMER.IX_CITY"}));
    EXPECT_EQ(Leaks().Heaps, before.Heaps);   // the exclusion list is given back
    EXPECT_EQ(list(0, 0, CSSERR_INVALID_PARM), std::vector<std::string>{});
    EXPECT_STREQ(Edata().Token1, "IncludeType");
    EXPECT_EQ(list(8, 1, CSSERR_INVALID_PARM), std::vector<std::string>{});
    EXPECT_STREQ(Edata().Token1, "ExcludeTable");
    EXPECT_EQ(tb->CacheCnt, 0);
}

TEST_F(CssKeyTest, KeyListsMergeTheDirectorysKeysAfterTheDriversInOrder)
{
    PutDirKey("KQTDEMO", "ORDERS", {"ORDER_ID"});
    PutDirKey("LAB", "NOKEY", {"CODE"});
    PutDirKey("KQTDEMO", "AAA", {"X"});
    struct {
        int16_t Type;
        std::vector<std::string> Names;
    } cases[] = {
        {1, {"KQTDEMO.CUSTOMER:D", "KQTDEMO.ORDERS:D", "LAB.DOCS:D", "SALES.REGION:D"}},
        {2, {"KQTDEMO.AAA:P", "KQTDEMO.ORDERS:P", "LAB.NOKEY:P"}},
        {3,
         {"KQTDEMO.AAA:P", "KQTDEMO.CUSTOMER:D", "KQTDEMO.ORDERS:D", "KQTDEMO.ORDERS:P", "LAB.DOCS:D", "LAB.NOKEY:P",
          "SALES.REGION:D"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Type);
        s_CSSPKList* l = nullptr;
        KQT_HRTN mem = 0;
        ASSERT_EQ(CSSPKList("FAKE", "%", "%", c.Type, &l, &mem), 0);
        std::vector<std::string> names;
        for (const s_CSSPKList* e = l; e; e = e->pNext)
            names.push_back(std::string(e->CreatorID) + "." + e->TableName + ":" + static_cast<char>(e->Type));
        EXPECT_EQ(names, c.Names);
        if (c.Type == 2) {
            EXPECT_STREQ(l->Description, "key of AAA");
        }
        rdb->RDBFreeMem(mem);
    }
    s_CSSPKList* l = nullptr;
    KQT_HRTN mem = 0;
    EXPECT_EQ(CSSPKList("FAKE", "", "%", 1, &l, &mem), CSSERR_INVALID_PARM);
    EXPECT_STREQ(Edata().Token1, "CreatorID");
    EXPECT_EQ(CSSPKList("FAKE", "%", "%", 4, &l, &mem), CSSERR_INVALID_PARM);
    EXPECT_STREQ(Edata().Token1, "PKType");
    EXPECT_EQ(CSSPKList("NOSUCH", "%", "%", 1, &l, &mem), CSSERR_DBALIAS_UNKNOWN);
    EXPECT_EQ(Edata().AuxCode, CSSERR_DBALIAS_UNKNOWN);
    EXPECT_EQ(tb->CacheCnt, 0);
}

// An index whose definition data is read again: the loads of data definition
// requests run the driver's IntIDX for an index already linked while other
// threads' data definition members copy its driver part out. The fake
// driver's part is one letter over the whole area, the load's: a copy that
// mixes letters is torn, and under ThreadSanitizer a store beside a copy is
// reported.
struct PartRace {
    static inline std::atomic<int> Loads{0};
    static inline std::atomic<int> LinkedRuns{0};
    static inline std::atomic<int> Bad{0};
    static char Letter(int load) { return load % 2 ? 'b' : 'a'; }
    static bool Uniform(const u_CSS_DbmsIdxArea& a)
    {
        const char c = static_cast<char>(a.Area[0]);
        return (c == 'a' || c == 'b') &&
               std::all_of(a.Area, a.Area + sizeof a.Area, [c](uint8_t b) { return b == static_cast<uint8_t>(c); });
    }
    // pCssGetIdxRec: one index, with its driver record.
    static int16_t GetIdx(int, void*, void* req, void*, int16_t)
    {
        auto* r = static_cast<CSS_IdxRec*>(req);
        void* set = nullptr;
        void* ddl = nullptr;
        if (memgfloc()->MemHeapAllocEntry(r->hIdxHeap, static_cast<int32_t>(CssIdxSetBytes(1)), &set) ||
            memgfloc()->MemHeapAllocEntry(r->hIdxHeap, sizeof(CSS_IdxDDL), &ddl))
            return CSSERR_CTLBLKFAIL;
        auto* e = static_cast<CSS_IdxSet*>(std::memset(set, 0, CssIdxSetBytes(1)));
        auto* d = static_cast<CSS_IdxDDL*>(std::memset(ddl, 0, sizeof(CSS_IdxDDL)));
        std::memset(d->DBMS.Area, Letter(Loads++), sizeof d->DBMS.Area);
        e->IdxOBid = d->IdxOBid = 4242;
        e->pIdxDDL = d;
        std::snprintf(e->CreatorID, sizeof e->CreatorID, "KQTDEMO");
        std::snprintf(e->IndexName, sizeof e->IndexName, "IX_PART");
        e->NumCols = 1;
        std::snprintf(e->Col[0].ColName, sizeof e->Col[0].ColName, "CUSTNO");
        e->Col[0].Ordering = 'A';
        r->pIdx = e;
        r->NumIdx = 1;
        return 0;
    }
    // pCssIntIDXProc: the driver record into the index's part; an index
    // already linked is filled through a copy that leads back to it.
    static int16_t IntIdx(int, void* idx, void* ddl, void*, int16_t)
    {
        auto* x = static_cast<s_CSSIntIdx*>(idx);
        if (x->pHome) {
            ++LinkedRuns;
            if (x->pHome != CssTblIdx(x->pTbl) || CssIdxHome(x) != x->pHome)
                ++Bad;
        }
        std::memcpy(x->DBMS.Area, static_cast<CSS_IdxDDL*>(ddl)->DBMS.Area, sizeof x->DBMS.Area);
        return 0;
    }
    // pCssDdlIDXProc: the part copied out as the drivers do.
    static int16_t DdlIdx(int, void* idx, void*, void*, int16_t)
    {
        if (!Uniform(CssIdxPart(static_cast<s_CSSIntIdx*>(idx))))
            ++Bad;
        return 0;
    }
};

TEST_F(CssKeyTest, AnIndexPartRewrittenByALoadIsStoredUnderTheRecordMutex)
{
    PartRace::Loads = PartRace::LinkedRuns = PartRace::Bad = 0;
    ctl->Serve(static_cast<int>(CssDrvSlot(44)), PartRace::GetIdx);
    ctl->Serve(static_cast<int>(CssDrvSlot(184)), PartRace::IntIdx);
    ctl->Serve(static_cast<int>(CssDrvSlot(272)), PartRace::DdlIdx);
    s_CSS_IntTbl* t = Table("KQTDEMO", "CUSTOMER");
    ASSERT_EQ(GetIdx(t), 0);
    ASSERT_EQ(Chain(t), std::vector<std::string>{"IX_PART"});
    s_CSSIntIdx* x = CssTblIdx(t);
    EXPECT_EQ(PartRace::LinkedRuns.load(), 0);
    constexpr int kLoads = 150;
    std::atomic<bool> stop{false};
    std::atomic<int> failed{0};
    Threads(3, [&](int i) {
        if (i == 0) {
            // A data definition request: the driver never marks the data
            // as read, so every request reads it again.
            CssThreadBlock(env->EnvGetTLS())->DDLGenActive = 1;
            for (int n = 0; n < kLoads; ++n)
                if (Unbound(CSSGetTblIdx(t)) != 0)
                    ++failed;
            stop = true;
            return;
        }
        s_CSSDDL_Index obj{};
        while (!stop)
            if (vec->pCssDdlIDXProc(x, &obj, 0) != 0)
                ++failed;
    });
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(PartRace::Bad.load(), 0);
    EXPECT_EQ(PartRace::LinkedRuns.load(), kLoads);
    // Still the one record, holding the last load's part.
    EXPECT_EQ(CssTblIdx(t), x);
    EXPECT_EQ(Chain(t), std::vector<std::string>{"IX_PART"});
    EXPECT_EQ(static_cast<char>(CssIdxPart(x).Area[7]), PartRace::Letter(PartRace::Loads - 1));
    ctl->Reset();
}

}  // namespace
