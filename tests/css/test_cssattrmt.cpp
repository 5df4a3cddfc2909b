// Column attributes fetched again and again on some threads while others
// build from the same tables' cached columns without the record mutex: the
// DB2 for MVS import and link refresh (parent keys from the parent's
// columns and index), the constraint builds behind foreign keys, and data
// definition requests with their keys, relationships and columns. An
// attribute merge writes only the column's attribute word, default and
// label; the word those builders read never changes after the columns are
// published. Under ThreadSanitizer a read beside a merged attribute is
// reported; every answer equals the one made alone.
#include "cssddlb.h"
#include "relfix.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace {

using Strs = std::vector<std::string>;
using Tables = std::vector<std::pair<const char*, const char*>>;

// Makes the next fetch of `t` ask its driver again for the attributes the
// column load leaves unknown and merge them into the published columns, as
// the first fetch after a load does: those states are forgotten under the
// record mutex (searchable and orderable come with the load).
void Forget(s_CSS_IntTbl* t)
{
    std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
    t->ColUpdatableAvail = t->ColInsertableAvail = t->ColMustInsertAvail = 0;
    t->ColDefaultDataAvail = t->ColDefaultValueAvail = t->ColDefaultTypeAvail = 0;
    t->ColUserTypeAvail = t->ColLabelAvail = t->ColAutoUpdateAvail = 0;
    t->ColIdentityAvail = 0;
    t->ColExtAcq = t->ColDDLAcq = 0;
}

s_CSS_IntTbl* Locate(const char* alias, const char* cid, const char* tbl)
{
    s_CSS_IntObj* obj = nullptr;
    CSSLocateTbl(alias, nullptr, cid, tbl, &obj);
    CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
    return obj ? obj->pTbl : nullptr;
}

// Every attribute of every column through CSSColAttr (which fetches what
// the table does not know), as text: the answer's code first.
std::string ColAttr(const char* alias, const char* cid, const char* tbl)
{
    RDB_TblDef h{};
    if (CSSGetTblHandle(alias, cid, tbl, &h) != 0)
        return "no handle";
    s_CSSColAttrReq q{};
    CssSetColReqWord(&q, 0x3fff);
    s_CSSColAttr* out = nullptr;
    KQT_HRTN mem = 0;
    const int16_t rc = CSSColAttr(&h, &q, &out, &mem);
    std::string s = std::to_string(rc);
    for (int i = 0; out && i < out->NumCols; ++i) {
        const s_CSSColAttrCol& c = out->Col[i];
        s += std::string(" ") + c.pName + ":" + std::to_string(c.Updatable) + std::to_string(c.Insertable) +
             std::to_string(c.MustInsert) + std::to_string(c.Searchable) + std::to_string(c.Orderable) +
             std::to_string(c.DefaultData) + std::to_string(c.DefaultType) + "/" +
             (c.pDefaultValue ? c.pDefaultValue : "") + "/" + (c.pLabel ? c.pLabel : "") + "/" +
             std::to_string(c.DBMSLen);
    }
    if (mem)
        rdbgfloc()->RDBFreeMem(mem);
    return s;
}

std::string Keys(const s_RDBRelIntColList* l)
{
    std::string s;
    for (int i = 0; l && i < l->NumCols; ++i)
        s += std::string(l->Col[i].pColName) + "/" + std::to_string(l->Col[i].DataType) + "/" +
             std::to_string(l->Col[i].DelimNeeded) + " ";
    return s;
}

// A foreign key's parent and dependent key columns, with their types and
// delimiting flags.
std::string ForeignKey(const char* alias, const char* cid, const char* tbl, const char* rel)
{
    s_CSS_FKData fk{};
    fk.pDepDBAlias = alias;
    fk.pDepCID = cid;
    fk.pDepTblName = tbl;
    fk.pRelName = rel;
    KQT_HRTN mem = 0;
    const int16_t rc = CSSTblFK(&fk, 1, &mem);
    std::string s = std::to_string(rc);
    if (rc == 0)
        s += " par " + Keys(fk.Rel.pParCols) + "dep " + Keys(fk.Rel.pDepCols);
    if (mem)
        rdbgfloc()->RDBFreeMem(mem);
    return s;
}

// A data definition request over `tables` with keys, indexes and
// relationships: its counts, columns, keys and relationship keys as text.
std::string Definitions(const char* alias, const Tables& tables)
{
    std::vector<char> blk(CssDdlDefBytes(static_cast<int>(tables.size())), 0);
    auto* d = reinterpret_cast<s_CSSDDL_Definitions*>(blk.data());
    d->TblCount = static_cast<int32_t>(tables.size());
    d->hExcHeap = 1;
    for (size_t i = 0; i < tables.size(); ++i) {
        d->TblSet[i].pDBAlias = alias;
        d->TblSet[i].pCID = tables[i].first;
        d->TblSet[i].pName = tables[i].second;
    }
    d->Pkd = d->Index = d->Rel = 1;
    const int16_t rc = CSSGetDDLObject(d);
    std::string s = std::to_string(rc);
    for (int k = 0; rc == 0 && k < CSSDDL_NUM_LISTS; ++k)
        s += "," + std::to_string(*CssDdlListCount(d, k));
    if (rc == 0) {
        for (auto* t = static_cast<s_CSSDDL_Table*>(*CssDdlListHead(d, CSSDDL_L_TBL)); t; t = t->pNext)
            for (s_CSSDDL_Column* c = t->pCols; c; c = c->pNext)
                s += std::string(" ") + c->pName + "/" + std::to_string(c->RDBType) + "/" + std::to_string(c->Length) +
                     "/" + std::to_string(c->Nulls) + "/" + c->DftMode + "/" + std::to_string(c->DftLen);
        for (auto* k = static_cast<s_CSSDDL_PriKey*>(*CssDdlListHead(d, CSSDDL_L_PKD)); k; k = k->pNext) {
            s += std::string(" pk ") + (k->pName ? k->pName : "") + k->Enabled;
            for (int j = 0; j < k->ColCount; ++j)
                s += std::string(" ") + k->Col[j].pColName;
        }
        for (auto* r = static_cast<s_CSSDDL_RelKey*>(*CssDdlListHead(d, CSSDDL_L_REL)); r; r = r->pNext)
            s += std::string(" rel ") + (r->pName ? r->pName : "") + " " + Keys(r->RelDetail.pParCols) + "-> " +
                 Keys(r->RelDetail.pDepCols);
    }
    if (d->hDefHeap)
        memgfloc()->MemHeapClose(d->hDefHeap);
    return s;
}

// One reader's work: its answer, asked on several threads.
struct Reader {
    const char* What;
    std::function<std::string()> Ask;
    bool Solo = false;   // asked on the first reader thread only
};

// Runs every reader alone for its answer, then `readers` threads that ask
// them in turn while `tables.size()` threads each fetch the attributes of
// one table again (forgetting them first), for a few seconds. The answers
// on every thread equal those made alone.
void Race(const std::function<void(int, const std::function<void(int)>&)>& threads, const char* alias,
          const Tables& tables, const std::vector<Reader>& readers, int readerThreads)
{
    std::vector<std::string> alone, attrs;
    for (const Reader& r : readers)
        alone.push_back(r.Ask());
    std::vector<s_CSS_IntTbl*> tbls;
    for (const auto& [cid, tbl] : tables) {
        attrs.push_back(ColAttr(alias, cid, tbl));
        tbls.push_back(Locate(alias, cid, tbl));
        ASSERT_NE(tbls.back(), nullptr) << cid << "." << tbl;
    }
    for (size_t i = 0; i < readers.size(); ++i)
        ASSERT_EQ(std::stoi(alone[i]), 0) << readers[i].What << ": " << alone[i];
    const int fetchers = static_cast<int>(tables.size());
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    std::atomic<int> bad{0}, rounds{0};
    std::vector<std::string> firstBad(readers.size() + tables.size());
    threads(fetchers + readerThreads, [&](int i) {
        for (int n = 0; n == 0 || std::chrono::steady_clock::now() < until; ++n) {
            if (i < fetchers) {
                Forget(tbls[i]);
                const auto& [cid, tbl] = tables[i];
                if (std::string got = ColAttr(alias, cid, tbl); got != attrs[i] && bad++ == 0)
                    firstBad[readers.size() + i] = got;
                continue;
            }
            const size_t r = static_cast<size_t>(i - fetchers + n) % readers.size();
            if (readers[r].Solo && i != fetchers)
                continue;
            if (std::string got = readers[r].Ask(); got != alone[r] && bad++ == 0)
                firstBad[r] = got;
            ++rounds;
        }
    });
    EXPECT_EQ(bad.load(), 0);
    for (size_t i = 0; i < firstBad.size(); ++i)
        if (!firstBad[i].empty())
            ADD_FAILURE() << (i < readers.size() ? readers[i].What : "attributes") << ": " << firstBad[i] << "\nalone: "
                          << (i < readers.size() ? alone[i] : attrs[i - readers.size()]);
    EXPECT_GT(rounds.load(), 0);
    EXPECT_EQ(CssCacheCheck(), 0);
}

// ---- DB2 for MVS: the import, the link refresh, foreign keys and definitions ----------

class CssAttrRaceMvsTest : public CssIntTest {
protected:
    void WriteRegistry() override { WriteCssRegistry(home_, "RXvCSSD2 = rx0fkd00\n[FAKEDRIVER]\nDBMSDLLVer = 6\n"); }
    void SetUp() override
    {
        CssIntTest::SetUp();
        dss = static_cast<DSS_PubFunc*>(VymCompVector(KQT_COMP_DSS));
        DSS_DBAliasRec rec = AliasRec("MVS", DBMS_DB2MVS, 6);
        ASSERT_EQ(dss->DSSPutDBAlias(&rec), 0);
        ASSERT_EQ(CSSInitAllDBAlias(), 0);
        ASSERT_EQ(dss->DSSOpen(), 0);
        CSS_DBMSFvec* vec = MapDriver(CSSMapDBMSDLL, 6);
        ASSERT_NE(vec, nullptr);
        ctl = FakeDriverCtl(vec);
        ASSERT_NE(ctl, nullptr);
    }
    // The import's count and the copy of SALES.REGION's relationship, whose
    // parent key comes from the parent's index and columns.
    std::string Import()
    {
        int16_t count = -1;
        const int16_t rc = CSSBldMVSRels("MVS", &count);
        std::string s = std::to_string(rc) + " " + std::to_string(count);
        KQT_HHEAP h = 0;
        memgfloc()->MemHeapOpen(&h, 1, 0);
        s_RDBRelIntHdr d{};
        if (dss->IntGetKQTRel("MVS", "SALES", "REGION", "FK_REG_CUST", DSS_REL_MVS, &d, h) == 0)
            s += " par " + Keys(d.pParColList) + "dep " + Keys(d.pDepColList);
        memgfloc()->MemHeapClose(h);
        return s;
    }
    // A foreign key whose copy is stale each time: its link is refreshed
    // from the catalog (the parent key built again) before it answers.
    std::string Refreshed(const char* cid, const char* tbl, const char* rel)
    {
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "2026-07-07-07.07.%02d.000000", stampSeq++ % 60);
        ctl->MvsStamp(rel, stamp);
        return ForeignKey("MVS", cid, tbl, rel);
    }

    DSS_PubFunc* dss = nullptr;
    FakeDrvCtl* ctl = nullptr;
    std::atomic<int> stampSeq{0};
};

TEST_F(CssAttrRaceMvsTest, KeysAndDefinitionsWhileAttributesAreMerged)
{
    int16_t count = 0;
    ASSERT_EQ(CSSBldMVSRels("MVS", &count), 0);
    const Tables tables = {{"KQTDEMO", "CUSTOMER"}, {"KQTDEMO", "ORDERS"}, {"LAB", "DOCS"}, {"SALES", "REGION"}};
    const std::vector<Reader> readers = {
        // Two imports at once each count only what the directory took from it.
        {"import", [&] { return Import(); }, true},
        {"FK_ORD_CUST", [&] { return ForeignKey("MVS", "KQTDEMO", "ORDERS", "FK_ORD_CUST"); }},
        {"FK_REG_CUST", [&] { return ForeignKey("MVS", "SALES", "REGION", "FK_REG_CUST"); }},
        {"FK_DOCS_A refreshed", [&] { return Refreshed("LAB", "DOCS", "FK_DOCS_A"); }},
        {"definitions", [&] { return Definitions("MVS", {{"KQTDEMO", "CUSTOMER"}, {"KQTDEMO", "ORDERS"}}); }},
    };
    Race([&](int n, const std::function<void(int)>& body) { Threads(n, body); }, "MVS", tables, readers, 4);
}

// ---- the other families: constraint builds, foreign keys and definitions --------------

class CssAttrRaceTest : public CssConTest {};

TEST_F(CssAttrRaceTest, KeysAndDefinitionsWhileAttributesAreMerged)
{
    const Tables tables = {{"KQTDEMO", "CUSTOMER"}, {"KQTDEMO", "ORDERS"}, {"SALES", "REGION"}};
    const std::vector<Reader> readers = {
        {"FK_ORD_CUST", [] { return ForeignKey("FAKE", "KQTDEMO", "ORDERS", "FK_ORD_CUST"); }},
        {"FK_REG_CUST", [] { return ForeignKey("FAKE", "SALES", "REGION", "FK_REG_CUST"); }},
        {"FK_CUST_SELF", [] { return ForeignKey("FAKE", "KQTDEMO", "CUSTOMER", "FK_CUST_SELF"); }},
        {"definitions",
         [] { return Definitions("FAKE", {{"KQTDEMO", "CUSTOMER"}, {"KQTDEMO", "ORDERS"}, {"SALES", "REGION"}}); }},
    };
    Race([&](int n, const std::function<void(int)>& body) { Threads(n, body); }, "FAKE", tables, readers, 4);
}

}  // namespace
