// The column cache, the column operations and the check constraint cache
// against the fake driver's fixture catalog: LOB presentation order and
// offsets, key marks, extended attributes fetched once, the driver's
// failures, bad positions from a driver, and two threads loading one table.
#include "cssfix.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

class CssColTest : public CssTblTest {
protected:
    int16_t GetCols(s_CSS_IntTbl* t) { return Unbound(CSSGetTblCols(t)); }
    std::vector<std::string> ColNames(const RDB_ColList* l)
    {
        std::vector<std::string> out;
        for (int i = 0; l && i < l->NumCols; ++i)
            out.push_back(std::string(l->Col[i].ColDef.pColName) + "@" + std::to_string(l->Col[i].Offset));
        return out;
    }
};

s_CSSColAttrReq Req(uint16_t word)
{
    s_CSSColAttrReq q{};
    CssSetColReqWord(&q, word);
    return q;
}

TEST_F(CssColTest, LobColumnsArePresentedLastWithOffsetsForThatOrder)
{
    RDB_TblDef h = Handle("LAB", "DOCS");
    RDB_ColList* list = nullptr;
    KQT_HRTN mem = 0;
    ASSERT_EQ(CSSTblCols(&h, &list, &mem), 0);
    ASSERT_NE(list, nullptr);
    // Each offset follows the one before in the presented order.
    ASSERT_EQ(list->NumCols, 5);
    std::vector<std::string> names;
    for (int i = 0; i < list->NumCols; ++i)
        names.push_back(list->Col[i].ColDef.pColName);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "C", "E", "B", "D"}));
    EXPECT_EQ(list->Col[0].Offset, 0);
    for (int i = 1; i < list->NumCols; ++i)
        EXPECT_GT(list->Col[i].Offset, list->Col[i - 1].Offset) << i;
    const s_CSS_IntColArray* a = CssTblCols(static_cast<s_CSS_IntObj*>(h.pCacheObj)->pTbl);
    ASSERT_TRUE(a->LobColSeq);
    EXPECT_EQ(std::vector<int>(a->pLobColSeq, a->pLobColSeq + 5), (std::vector<int>{0, 2, 4, 1, 3}));
    EXPECT_EQ(rdb->RDBFreeMem(mem), 0);

    s_CSSColAttrReq q = Req(1u << 12);   // GetColNum alone: always available
    s_CSSColAttr* attr = nullptr;
    ASSERT_EQ(CSSColAttr(&h, &q, &attr, &mem), 0);
    std::vector<int> nums;
    for (int i = 0; i < attr->NumCols; ++i)
        nums.push_back(attr->Col[i].ColNum);
    EXPECT_EQ(nums, (std::vector<int>{0, 2, 4, 1, 3}));
    EXPECT_EQ(CssColAvailWord(attr), 0x1000);
    EXPECT_EQ(Calls(64), 0);   // nothing asked of the driver
    EXPECT_EQ(rdb->RDBFreeMem(mem), 0);
    EXPECT_EQ(tb->CacheCnt, 0);
}

TEST_F(CssColTest, LobColumnsAtTheEndKeepTheColumnOrder)
{
    s_CSS_IntTbl* t = Table("KQTDEMO", "ORDERS");
    ASSERT_EQ(GetCols(t), 0);
    const s_CSS_IntColArray* a = CssTblCols(t);
    ASSERT_TRUE(a->LobColSeq);
    EXPECT_EQ(std::vector<int>(a->pLobColSeq, a->pLobColSeq + 4), (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(CssColTest, NumbersKeepScaleAndPrecisionOthersDoNot)
{
    RDB_TblDef h = Handle("KQTDEMO", "ORDERS");
    RDB_ColList* list = nullptr;
    KQT_HRTN mem = 0;
    ASSERT_EQ(CSSTblCols(&h, &list, &mem), 0);
    const RDB_ColDef& amount = list->Col[2].ColDef;
    EXPECT_STREQ(amount.pColName, "AMOUNT");
    EXPECT_EQ(amount.Precision, 9);
    EXPECT_EQ(amount.Scale, 2);
    EXPECT_EQ(+amount.Signed, 1);
    EXPECT_EQ(+amount.Nullable, 1);
    const RDB_ColDef& notes = list->Col[3].ColDef;
    EXPECT_EQ(notes.Class, 9);
    EXPECT_EQ(notes.Precision, 0);
    rdb->RDBFreeMem(mem);
}

TEST_F(CssColTest, KeyMarksBuildAnUnnamedKeyInKeyOrder)
{
    s_CSS_IntTbl* t = Table("LAB", "DOCS");
    ASSERT_EQ(GetCols(t), 0);
    const s_CSSIntPK* k = CssTblPK(t);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->Type, 'D');
    EXPECT_EQ(k->NumCols, 2);
    EXPECT_STREQ(k->Col[0].pColName, "C");   // KeySeq 1
    EXPECT_STREQ(k->Col[1].pColName, "A");   // KeySeq 2
    EXPECT_EQ(k->pName, nullptr);
    EXPECT_EQ(t->PKAvail, CSS_AVAIL_YES);
    // The key is internalised by the driver from its description.
    EXPECT_EQ(Calls(188), 1);
    // A view's columns carry no key marks.
    s_CSS_IntTbl* v = Table("KQTDEMO", "CUST_CITY");
    ASSERT_EQ(GetCols(v), 0);
    EXPECT_EQ(CssTblPK(v), nullptr);
}

// A driver answering with bad key positions or too few elements.
int16_t BadKeySeq(int, void*, void* req, void*, int16_t)
{
    auto* r = static_cast<CSS_ColRec*>(req);
    void* blk = nullptr;
    memgfloc()->MemHeapAllocEntry(r->hColHeap, static_cast<int32_t>(CssColEleBytes(0)), &blk);
    auto* e = static_cast<CSS_ColEle*>(blk);
    std::strcpy(e->ColName, "K");
    e->KeySeq = 65;
    r->pCols = e;
    r->NumCols = 1;
    return 0;
}
int16_t TooFewElements(int, void*, void* req, void*, int16_t)
{
    static_cast<CSS_ColRec*>(req)->NumCols = 3;   // and no element at all
    return 0;
}

TEST_F(CssColTest, BadPositionsFromADriverFailTheLoadAndNothingIsCached)
{
    s_CSS_IntTbl* t = Table("LAB", "NOKEY");
    const int getCol = static_cast<int>(CssDrvSlot(60));
    struct {
        FakeDrvServer Server;
        int16_t Code;
        const char* Token;
    } cases[] = {{BadKeySeq, CSSERR_INVALID_PK, "KeySeq=65 Col=K"}, {TooFewElements, CSSERR_INVALID_HANDLE, "ColCountMisMatch"}};
    VymLeaks before = Leaks();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Token);
        ctl->Serve(getCol, c.Server);
        EXPECT_EQ(GetCols(t), c.Code);
        EXPECT_EQ(Edata().ExtCode, c.Code);
        EXPECT_STREQ(Edata().Token1, c.Token);
        EXPECT_EQ(CssTblCols(t), nullptr);
        EXPECT_EQ(CssTblPK(t), nullptr);
    }
    EXPECT_EQ(Leaks().Heaps, before.Heaps);
    // The next load asks the driver again.
    ctl->Serve(getCol, nullptr);
    EXPECT_EQ(GetCols(t), 0);
    EXPECT_EQ(CssTblCols(t)->NumCols, 2);
}

TEST_F(CssColTest, AFailedLoadLeavesNothingCachedAndIsTriedAgain)
{
    s_CSS_IntTbl* t = Table("KQTDEMO", "CUSTOMER");
    ctl->Script(static_cast<int>(CssDrvSlot(60)), RDB_DBMS_ERROR, 1);
    EXPECT_EQ(GetCols(t), RDB_DBMS_ERROR);
    EXPECT_EQ(CssTblCols(t), nullptr);
    EXPECT_EQ(+tb->LockedCall, 0);
    EXPECT_EQ(+tb->OperFltrHeldR, 0);
    EXPECT_EQ(GetCols(t), 0);
    EXPECT_EQ(Calls(60), 2);
    // Cached now: no third read.
    EXPECT_EQ(GetCols(t), 0);
    EXPECT_EQ(Calls(60), 2);
    // A table the catalog no longer has answers 7003.
    s_CSS_IntTbl* n = Table("LAB", "NOKEY");
    ctl->Script(static_cast<int>(CssDrvSlot(60)), CSSERR_CACHENOTFND, 1);
    EXPECT_EQ(GetCols(n), CSSERR_TBL_NOT_FOUND);
}

TEST_F(CssColTest, ExtendedAttributesAreFetchedOnce)
{
    RDB_TblDef h = Handle("KQTDEMO", "CUSTOMER");
    // Updatable, DefaultData, DefaultValue, Label.
    s_CSSColAttrReq q = Req((1u << 0) | (1u << 6) | (1u << 8) | (1u << 10));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        s_CSSColAttr* attr = nullptr;
        KQT_HRTN mem = 0;
        ASSERT_EQ(CSSColAttr(&h, &q, &attr, &mem), 0);
        ASSERT_EQ(attr->NumCols, 3);
        EXPECT_EQ(CssColAvailWord(attr), CssColReqWord(&q));
        EXPECT_STREQ(attr->Col[1].pLabel, "Customer name");
        EXPECT_STREQ(attr->Col[2].pDefaultValue, "'LONDON'");
        EXPECT_EQ(+attr->Col[2].DefaultData, 1);
        EXPECT_EQ(+attr->Col[0].Updatable, 1);
        rdb->RDBFreeMem(mem);
    }
    EXPECT_EQ(Calls(64), 1);
    // Once fetched, an attribute still unknown is reported missing without
    // asking the driver again.
    s_CSSColAttrReq ut = Req(1u << 9);
    s_CSSColAttr* attr = nullptr;
    KQT_HRTN mem = 0;
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(CSSColAttr(&h, &ut, &attr, &mem), CSSWARN_ATTR_NOT_AVAIL);
        ASSERT_NE(attr, nullptr);
        EXPECT_EQ(CssColAvailWord(attr), 0);
        rdb->RDBFreeMem(mem);
    }
    EXPECT_EQ(Calls(64), 1);
    // A reserved request bit is never available.
    s_CSSColAttrReq resv = Req(1u << 14);
    EXPECT_EQ(CSSColAttr(&h, &resv, &attr, &mem), CSSWARN_ATTR_NOT_AVAIL);
    rdb->RDBFreeMem(mem);
    EXPECT_EQ(tb->CacheCnt, 0);
}

// CUSTOMER's answer to the request word `w`: the code, the available word
// and, per column, the value of each bit asked.
struct AttrAnswerOf {
    int16_t Rc = 0;
    uint16_t Avail = 0;
    std::vector<std::string> Values;   // per column, the bits asked
};

AttrAnswerOf AttrAnswer(RDB_TblDef h, uint16_t w)
{
    s_CSSColAttrReq q{};
    CssSetColReqWord(&q, w);
    s_CSSColAttr* a = nullptr;
    KQT_HRTN mem = 0;
    AttrAnswerOf out;
    out.Rc = CSSColAttr(&h, &q, &a, &mem);
    if (a) {
        out.Avail = CssColAvailWord(a);
        auto text = [](const char* t) { return std::string(t ? t : "(null)"); };
        for (int i = 0; i < a->NumCols; ++i) {
            const s_CSSColAttrCol& c = a->Col[i];
            const std::string v[14] = {std::to_string(c.Updatable), std::to_string(c.Insertable),
                                       std::to_string(c.MustInsert), std::to_string(c.AutoUpdate),
                                       std::to_string(c.Searchable), std::to_string(c.Orderable),
                                       std::to_string(c.DefaultData), std::to_string(c.DefaultType),
                                       text(c.pDefaultValue), text(c.pUserType), text(c.pLabel),
                                       std::to_string(c.Identity), std::to_string(c.ColNum),
                                       std::to_string(c.DBMSLen)};
            std::string col;
            for (int b = 0; b < 14; ++b)
                if (w & (1u << b))
                    col += " " + v[b];
            out.Values.push_back(col);
        }
    }
    if (mem)
        rdbgfloc()->RDBFreeMem(mem);
    CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
    return out;
}

// Every attribute request, preceded by every other request kind (each single
// bit, every bit at once, and the attributes of a view over the table): a
// bit the answer marks available carries the value the request made alone
// on a fresh cache gives. Extended attributes are fetched once per table, so
// a bit the first fetch did not ask may stay unknown (7002, not available),
// but never reads available with another value.
TEST_F(CssColTest, AnAttributeMarkedAvailableCarriesItsValueWhateverWasAskedBefore)
{
    auto fresh = [] {
        ASSERT_EQ(CSSCacheReFresh(), 0);
        CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
    };
    struct Before {
        std::string What;
        const char* Name;
        uint16_t Word;
    };
    std::vector<Before> befores;
    for (int b = 0; b < 14; ++b)
        befores.push_back({"bit " + std::to_string(b), "CUSTOMER", static_cast<uint16_t>(1u << b)});
    befores.push_back({"every bit", "CUSTOMER", 0x3fff});
    befores.push_back({"the view CUST_CITY", "CUST_CITY", 0x3fff});
    int compared = 0;
    for (int b = 0; b < 14; ++b) {
        const uint16_t w = static_cast<uint16_t>(1u << b);
        fresh();
        const AttrAnswerOf alone = AttrAnswer(Handle("KQTDEMO", "CUSTOMER"), w);
        for (const Before& p : befores) {
            fresh();
            AttrAnswer(Handle("KQTDEMO", p.Name), p.Word);
            const AttrAnswerOf after = AttrAnswer(Handle("KQTDEMO", "CUSTOMER"), w);
            if (!(after.Avail & w))
                continue;
            ++compared;
            EXPECT_EQ(after.Avail & w, alone.Avail & w) << "bit " << b << " after " << p.What;
            EXPECT_EQ(after.Values, alone.Values) << "bit " << b << " after " << p.What;
        }
    }
    EXPECT_GT(compared, 14);
}

// The column's default, asked after a first fetch that asked only its text
// or a label, or after the view over the table: DefaultData is set beside
// the text that made it available.
TEST_F(CssColTest, ADefaultTextSetsDefaultDataWhicheverRequestCameFirst)
{
    const struct {
        const char* What;
        const char* Name;
        uint16_t Word;
    } firsts[] = {{"GetDefaultValue", "CUSTOMER", 1u << 8},
                  {"GetLabel", "CUSTOMER", 1u << 10},
                  {"the view CUST_CITY", "CUST_CITY", 0x3fff}};
    for (const auto& f : firsts) {
        ASSERT_EQ(CSSCacheReFresh(), 0);
        CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
        AttrAnswer(Handle("KQTDEMO", f.Name), f.Word);
        const AttrAnswerOf a = AttrAnswer(Handle("KQTDEMO", "CUSTOMER"), (1u << 6) | (1u << 8));
        if (!(a.Avail & (1u << 6)))
            continue;   // not fetched by the first request: unknown, never wrong
        ASSERT_EQ(a.Values.size(), 3u) << f.What;
        EXPECT_EQ(a.Values[2], " 1 'LONDON'") << f.What;
    }
}

TEST_F(CssColTest, ADriverWithoutExtendedAttributesAnswers7005AndIsAskedAgain)
{
    RDB_TblDef h = Handle("KQTDEMO", "ORDERS");
    s_CSS_IntTbl* t = static_cast<s_CSS_IntObj*>(h.pCacheObj)->pTbl;
    ctl->Script(static_cast<int>(CssDrvSlot(64)), CSSERR_INFO_UNAVAIL, 1);
    s_CSSColAttrReq q = Req((1u << 0) | (1u << 12));
    s_CSSColAttr* attr = nullptr;
    KQT_HRTN mem = 0;
    EXPECT_EQ(CSSColAttr(&h, &q, &attr, &mem), CSSWARN_ATTR_NOT_AVAIL);
    ASSERT_NE(attr, nullptr);
    EXPECT_EQ(CssColAvailWord(attr), 0x1000);   // Updatable missing
    rdb->RDBFreeMem(mem);
    EXPECT_EQ(+t->ColExtAcq, 0);
    EXPECT_EQ(CSSColAttr(&h, &q, &attr, &mem), 0);
    rdb->RDBFreeMem(mem);
    EXPECT_EQ(Calls(64), 2);
}

int16_t TooManyExtended(int, void*, void* req, void*, int16_t)
{
    static_cast<CSS_ColRec*>(req)->NumCols = 9;
    return 0;
}

TEST_F(CssColTest, MoreExtendedElementsThanColumnsAnswers7001)
{
    s_CSS_IntTbl* t = Table("KQTDEMO", "CUSTOMER");
    ASSERT_EQ(GetCols(t), 0);
    ctl->Serve(static_cast<int>(CssDrvSlot(64)), TooManyExtended);
    std::memset(&Edata(), 0, sizeof Edata());
    Edata().ExtCode = 1234;
    s_CSSColAttrReq q = Req(1u << 10);
    EXPECT_EQ(CSSGetColAttr(t, &q), CSSERR_INVALID_HANDLE);
    CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
    EXPECT_EQ(Edata().ExtCode, CSSERR_INVALID_HANDLE);
    EXPECT_STREQ(Edata().Token1, "ColCountMisMatch");
    EXPECT_EQ(Edata().AuxCode, 0);   // written over, not moved down
    EXPECT_EQ(+t->ColExtAcq, 0);
    // Without columns there is nothing to complete.
    s_CSS_IntTbl* n = Table("LAB", "NOKEY");
    EXPECT_EQ(CSSGetColAttr(n, &q), CSSERR_CACHENOTFND);
    EXPECT_STREQ(Edata().Token1, "NoTableColumns");
}

uint16_t g_askedWord;   // the request word the extended member got

int16_t RecordAsked(int, void*, void* req, void*, int16_t)
{
    g_askedWord = CssColReqWord(&static_cast<CSS_ColRec*>(req)->UpdRqBlk);
    return 0;
}

TEST_F(CssColTest, AViewIsNeverAskedForUpdatableInsertableOrAutoUpdate)
{
    s_CSS_IntTbl* v = Table("KQTDEMO", "CUST_CITY");
    ASSERT_EQ(GetCols(v), 0);
    // The base table's column bits, which the views' own rest on, as its driver gives them.
    s_CSS_IntTbl* customer = Table("KQTDEMO", "CUSTOMER");
    ASSERT_EQ(GetCols(customer), 0);
    s_CSSColAttrReq baseBits = Req((1u << 0) | (1u << 1) | (1u << 2) | (1u << 3));
    ASSERT_EQ(CSSGetColAttr(customer, &baseBits), 0);
    CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
    ctl->Serve(static_cast<int>(CssDrvSlot(64)), RecordAsked);
    s_CSSColAttrReq q = Req((1u << 0) | (1u << 1) | (1u << 3) | (1u << 10));
    ASSERT_EQ(CSSGetColAttr(v, &q), 0);
    CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
    EXPECT_EQ(g_askedWord, 1u << 10);   // the label only
    EXPECT_EQ(+v->ColExtAcq, 1);
    // Those three alone: the mapping answers them, no driver call.
    s_CSS_IntTbl* w = Table("LAB", "CUST_NAMES");
    ASSERT_EQ(GetCols(w), 0);
    s_CSSColAttrReq three = Req((1u << 0) | (1u << 1) | (1u << 3));
    const int before = Calls(64);
    ASSERT_EQ(CSSGetColAttr(w, &three), 0);
    CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
    EXPECT_EQ(Calls(64), before);
    EXPECT_EQ(+w->ColUpdatableAvail, CSS_AVAIL_YES);
    EXPECT_EQ(+CssTblCols(w)->Col[0].Updatable, 1);
    // The mapping told the view's columns their base columns.
    const s_CSS_IntColArray* a = CssTblCols(v);
    s_CSS_IntTbl* base = Table("KQTDEMO", "CUSTOMER");
    EXPECT_EQ(a->Col[1].pViewBaseTable, base);
    ASSERT_NE(a->Col[1].pViewBaseCol, nullptr);
    EXPECT_STREQ(a->Col[1].pViewBaseCol->pColName, "CITY");
}

TEST_F(CssColTest, TwoThreadsLoadingOneTablesColumnsBuildOneArray)
{
    s_CSS_IntTbl* t = Table("KQTDEMO", "CUSTOMER");
    constexpr int kThreads = 8;
    std::vector<const s_CSS_IntColArray*> seen(kThreads);
    Meeting start(kThreads);
    Threads(kThreads, [&](int i) {
        start.Arrive();
        EXPECT_EQ(CSSGetTblCols(t), 0);
        seen[i] = CssTblCols(t);
        EXPECT_EQ(CssTblPK(t)->NumCols, 1);
        CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
    });
    EXPECT_EQ(Calls(60), 1);
    for (const s_CSS_IntColArray* a : seen)
        EXPECT_EQ(a, seen[0]);
}

// What the driver's members saw of the table while they internalised the
// columns and the key their marks make.
struct SeenAtInternalise {
    int Calls = 0;
    bool ColsPublished = false;
    bool KeyLinked = false;
};
SeenAtInternalise g_atIntCol, g_atIntKey;
int16_t g_intColResult = 0;

void Look(SeenAtInternalise* seen, const s_CSS_IntTbl* t)
{
    ++seen->Calls;
    seen->ColsPublished = CssTblCols(t) != nullptr;
    seen->KeyLinked = CssTblPK(t) != nullptr;
}

int16_t LookAtIntCol(int, void*, void* tbl, void*, int16_t mode)
{
    if (mode != 0)
        return 0;
    Look(&g_atIntCol, static_cast<const s_CSS_IntTbl*>(tbl));
    return g_intColResult;
}

int16_t LookAtIntKey(int, void*, void* rec, void*, int16_t)
{
    Look(&g_atIntKey, static_cast<const CSS_SetPKRec*>(rec)->pTbl);
    return 0;
}

// Another thread finds a table's columns, and its key, without the load
// mutex: neither is published before the driver has internalised it, and
// a driver failing to internalise the columns leaves nothing cached.
TEST_F(CssColTest, ColumnsAndTheirKeyArePublishedOnlyWhole)
{
    g_atIntCol = g_atIntKey = {};
    ctl->Serve(static_cast<int>(CssDrvSlot(180)), LookAtIntCol);
    ctl->Serve(static_cast<int>(CssDrvSlot(188)), LookAtIntKey);
    s_CSS_IntTbl* t = Table("KQTDEMO", "CUSTOMER");
    g_intColResult = KQT_FAILED;
    EXPECT_NE(GetCols(t), 0);
    EXPECT_EQ(CssTblCols(t), nullptr);
    EXPECT_EQ(CssTblPK(t), nullptr);
    EXPECT_EQ(g_atIntKey.Calls, 0);
    g_intColResult = 0;
    ASSERT_EQ(GetCols(t), 0);
    EXPECT_EQ(g_atIntCol.Calls, 2);
    EXPECT_FALSE(g_atIntCol.ColsPublished);
    EXPECT_FALSE(g_atIntCol.KeyLinked);
    EXPECT_EQ(g_atIntKey.Calls, 1);
    EXPECT_FALSE(g_atIntKey.ColsPublished);
    EXPECT_FALSE(g_atIntKey.KeyLinked);
    ASSERT_NE(CssTblPK(t), nullptr);
    EXPECT_EQ(CssTblPK(t)->NumCols, 1);
}

TEST_F(CssColTest, ChecksAreFiledUnderTheirColumnNewestFirstOrUnderTheTable)
{
    s_CSS_IntTbl* t = Table("KQTDEMO", "CUSTOMER");
    ASSERT_EQ(CSSCacheAddChk(t), 0);
    CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
    EXPECT_EQ(+t->ChkEleBld, 1);
    const s_CSS_IntColArray* a = CssTblCols(t);
    EXPECT_EQ(+a->ColChkActv, 1);
    EXPECT_EQ(+a->Col[2].ColCheck, 1);
    const s_CSSInt_Chk* c = a->Col[2].pAuxData->pChk;
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->pName, "CK_CITY2");
    ASSERT_NE(c->pCNext, nullptr);
    EXPECT_STREQ(c->pCNext->pName, "CK_CITY");
    EXPECT_EQ(c->pCNext->TextLen, 10);
    EXPECT_EQ(std::string(c->pCNext->Text, 11), std::string("CITY <> ''\0", 11));
    const s_CSSInt_Chk* tc = t->pChk;
    ASSERT_NE(tc, nullptr);
    EXPECT_STREQ(tc->pName, "CK_CUST");
    EXPECT_EQ(+tc->Column, 0);
    EXPECT_EQ(tc->pNext, nullptr);
    EXPECT_STREQ(tc->pCidName, "KQTDEMO");
    EXPECT_EQ(Calls(192), 3);   // each internalised
}

int16_t CheckOnColumnZero(int, void*, void* req, void*, int16_t)
{
    auto* r = static_cast<CSS_CheckRec*>(req);
    void* blk = nullptr;
    memgfloc()->MemHeapAllocEntry(r->hChkHeap, sizeof(CSS_CheckSet), &blk);
    auto* e = static_cast<CSS_CheckSet*>(blk);
    std::strcpy(e->Name, "CK_BAD");
    e->Column = 1;
    e->ColId = 0;
    e->pText = "X";
    e->TextLen = 1;
    r->pChk = e;
    r->NumChk = 1;
    return 0;
}

TEST_F(CssColTest, ChecksThatAreNotThereOrCannotBeFiledLeaveTheTableAsItWas)
{
    s_CSS_IntTbl* t = Table("LAB", "NOKEY");
    VymTrcCapture(1);
    EXPECT_EQ(CSSCacheAddChk(t), CSSERR_CACHENOTFND);
    EXPECT_EQ(CountTrace("EXCP", "Error Exit", "CSSCacheAddChk"), 0);
    EXPECT_EQ(+t->ChkEleBld, 0);
    ctl->Serve(static_cast<int>(CssDrvSlot(88)), CheckOnColumnZero);
    EXPECT_EQ(CSSCacheAddChk(t), CSSERR_CRECONERR);
    EXPECT_STREQ(Edata().Token1, "ColId=0 CK_BAD");
    EXPECT_EQ(+t->ChkEleBld, 0);
    EXPECT_EQ(t->pChk, nullptr);
    CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
}

}  // namespace
