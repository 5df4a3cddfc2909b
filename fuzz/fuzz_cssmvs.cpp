// fuzz_cssmvs - the key column lists of DB2 for MVS relationships on their
// way into the directory (cssccmvs, compiled into the target), from driver
// answers made of the input: byte 0 picks the list order and the number of
// relationships; each relationship takes four bytes (dependent table and
// name from small sets, ColCount, the parent key: the primary key, a
// two-column or a one-column index of the parent, or an index it lacks);
// the rest are key column elements of three bytes (the relationship, the
// column number, the key position). The work list must stay in its order,
// no list may hold more entries than its key, and a relationship that may
// go to the directory must have every key column named.
#include "cssmvs.h"
#include "fuzzenv.h"
#include "vymhost.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

void QHdynamn(int16_t) {}

namespace {

std::string g_home;
CSS_DescBlk g_anchor;
s_CSS_IntDBAlias g_alias;
s_CSS_IntCID g_cid;
s_CSS_IntObj g_obj;
s_CSS_IntTbl g_tbl;
std::vector<char> g_cols, g_idx2, g_idx1;

const char* Sink(const char* s)
{
    const char* out = nullptr;
    if (memgfloc()->MemSinkString(s, &out) != 0)
        abort();
    return out;
}

// An index of the parent over its first n columns.
s_CSSIntIdx* MakeIndex(std::vector<char>& mem, const char* name, int n, s_CSSIntIdx* next)
{
    mem.assign(CssIdxBytes(n), 0);
    auto* x = reinterpret_cast<s_CSSIntIdx*>(mem.data());
    x->pNext = next;
    x->pTbl = &g_tbl;
    x->NumCols = x->HighKeyCnt = static_cast<int16_t>(n);
    x->pIndexName = Sink(name);
    for (int i = 0; i < n; ++i)
        x->Col[i].pColName = CssTblCols(&g_tbl)->Col[i].pColName;
    return x;
}

void Stop()
{
    VymEnvStop();
    std::filesystem::remove_all(g_home);
}

const char* const kTables[] = {"DOCS", "ORDERS", "REGION"};
const char* const kRels[] = {"FK_A", "FK_B", "FK_C", "FK_D"};

}  // namespace

// ---- stand-ins for the cache services the module calls --------------------------------
CSS_DescBlk* CssAnchor() { return &g_anchor; }

int16_t CSSLocateTbl(const char*, const char*, const char* cid, const char* name, s_CSS_IntObj** out)
{
    *out = nullptr;
    if (std::strcmp(cid, "KQTDEMO") != 0 || std::strcmp(name, "CUSTOMER") != 0)
        return CSSERR_CACHENOTFND;
    *out = &g_obj;
    return 0;
}
int16_t CSSGetTblCols(s_CSS_IntTbl*) { return 0; }
int16_t CSSGetTblIdx(s_CSS_IntTbl*) { return 0; }

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_home = FuzzEnvStart();
    atexit(Stop);
    for (int k = 0; k < KQT_NUM_COMPS; ++k)
        EnvBind.pCompVec[k] = VymCompVector(static_cast<int16_t>(k));
    g_anchor.pRelColId = Sink("0P0");
    g_alias.pName = Sink("MVS");
    g_alias.DBMSType = DBMS_DB2MVS;
    g_cid.pDBAlias = &g_alias;
    g_cid.pCIDName = Sink("KQTDEMO");
    g_obj.pTbl = &g_tbl;
    g_tbl.pObj = &g_obj;
    g_tbl.pDBAlias = &g_alias;
    g_tbl.pCID = &g_cid;
    g_tbl.Type = 'T';
    g_cols.assign(CssColBlockBytes(3, false), 0);
    auto* a = reinterpret_cast<s_CSS_IntColArray*>(g_cols.data());
    a->NumCols = 3;
    const char* names[] = {"CUST_ID", "NAME", "CITY"};
    for (int i = 0; i < 3; ++i) {
        a->Col[i].pColName = Sink(names[i]);
        a->Col[i].DataType = static_cast<uint8_t>(10 + i);
    }
    g_tbl.pCols = a;
    g_tbl.p1stIdx = MakeIndex(g_idx2, "IX2", 2, MakeIndex(g_idx1, "IX1", 1, nullptr));
    return 0;
}

namespace {

int Order(const CssMvsList& l, const s_CSS_Rel_MVSRec* a, const s_CSS_Rel_MVSRec* b)
{
    if (int c = std::strcmp(a->Def.pDepTableName, b->Def.pDepTableName))
        return c;
    int c = std::strcmp(a->Def.pRelName, b->Def.pRelName);
    return l.DescRel ? -c : c;
}

void Check(const CssMvsList& list)
{
    for (const s_CSS_Rel_MVSRec* r = list.pFirst; r; r = r->pNext) {
        if (r->pNext && Order(list, r, r->pNext) > 0)
            abort();   // out of order
        const s_RDBRelIntColList* dep = r->Def.pDepColList;
        if (dep && (dep->NumCols < 0 || dep->NumCols > r->NumCol))
            abort();   // more entries than the key
        if (!CssMvsComplete(r))
            continue;
        for (int k = 0; k < r->NumCol; ++k) {
            const char* d = dep->Col[k].pColName;
            if (!d || std::strlen(d) < 4 || !r->Def.pParColList->Col[k].pColName)
                abort();   // a hole in a key that would be stored
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    KQT_HHEAP heap = 0;
    if (memgfloc()->MemHeapOpen(&heap, 1, 0) != 0)
        abort();
    CssMvsList list;
    list.DescRel = data[0] & 1;
    const int n = 1 + (data[0] >> 1) % 8;
    size_t at = 1;
    std::vector<s_CSS_Rel_MVSRec*> recs;
    for (int i = 0; i < n && at + 4 <= size; ++i, at += 4) {
        CSS_Cid_RelEnt e{};
        std::snprintf(e.ParCIDName, sizeof e.ParCIDName, "KQTDEMO");
        std::snprintf(e.ParTblName, sizeof e.ParTblName, "CUSTOMER");
        e.ColCount = static_cast<int8_t>(data[at + 2]);
        const int kind = data[at + 3] % 4;
        if (kind > 0) {
            std::snprintf(e.ParDbName, sizeof e.ParDbName, "DSNDB04");
            std::snprintf(e.DepDbName, sizeof e.DepDbName, "%s", kind == 1 ? "IX2" : kind == 2 ? "IX1" : "IXNONE");
        }
        if (e.ColCount < 1 || e.ColCount > DSS_MAX_KEYCOLS)
            continue;
        s_RDBRelIntColList *par = nullptr, *dep = nullptr;
        const char* why = "";
        if (CssMvsParentKey(&g_alias, heap, &e, &par, &why) != 0 || CssMvsColList(heap, e.ColCount, 0, &dep) != 0)
            continue;
        void* blk = nullptr;
        if (memgfloc()->MemHeapAllocEntry(heap, sizeof(s_CSS_Rel_MVSRec), &blk) != 0)
            abort();
        std::memset(blk, 0, sizeof(s_CSS_Rel_MVSRec));
        auto* r = static_cast<s_CSS_Rel_MVSRec*>(blk);
        r->NumCol = e.ColCount;
        r->Def.pDepCreatorID = "LAB";
        r->Def.pDepTableName = kTables[data[at] % 3];
        r->Def.pRelName = kRels[data[at + 1] % 4];
        r->Def.pParColList = par;
        r->Def.pDepColList = dep;
        CssMvsInsert(&list, r);
        recs.push_back(r);
    }
    s_CSS_Rel_MVSRec* last = nullptr;
    for (; !recs.empty() && at + 3 <= size; at += 3) {
        const s_CSS_Rel_MVSRec* want = recs[data[at] % recs.size()];
        s_CSS_Rel_MVSRec* r = CssMvsFind(&list, last, "LAB", want->Def.pDepTableName, want->Def.pRelName);
        if (!r)
            abort();   // every listed record is found
        last = r;
        int16_t rc = CssMvsDepKey(r, static_cast<int8_t>(data[at + 1]), static_cast<int8_t>(data[at + 2]));
        if (rc != 0 && rc != CSSERR_INVALID_FK)
            abort();
    }
    Check(list);
    memgfloc()->MemHeapClose(heap);
    return 0;
}
