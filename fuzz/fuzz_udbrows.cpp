// fuzz_udbrows - the DB2 UDB catalog driver's readers of fetched rows for
// indexes (GIdx, ILst), relationships (GRel, GCon, RLst), checks (GChk, then
// IntCHK on each) and aliases (GSyn, YLst): the first byte picks the member,
// the second its options (index kinds and exclusions, the list's SelMode,
// whether a 256-byte inbound code page table follows), the rest is what the
// catalog answers. The driver's modules and the shared DB2 frame are
// compiled into the target over a client runtime stand-in of its own that
// serves these bytes: every OPEN, CLOSE and package set succeeds; each FETCH
// or SELECT INTO takes one control byte (end of data, a database error, a
// row, a row the runtime cut, or the last row again many times) and fills the
// statement's output host variables as the runtime does, never past their
// lengths: a string of a length byte's worth of characters and its
// terminator, fixed characters, integers as they come, a CLOB of a 16-bit
// length, an indicator byte where the variable has one. Every name must
// stay within its field, counts within the elements chained, key columns
// within their room, check texts terminated at their length.
#include "cssdbint.h"
#include "cssobj.h"
#include "cssrel.h"
#include "sqlrt.h"
#include "fuzzenv.h"
#include "vymhost.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string g_home;
s_CSS_IntDBAlias g_alias;
s_CSS_IntCID g_cid;
s_RDBConnCB g_conn;

// What the catalog answers for the input being run.
const uint8_t* g_data = nullptr;
size_t g_size = 0, g_at = 0;
sqlca* g_ca = nullptr;
std::vector<sqla_setd_list> g_out;
// The bytes of the last row served, and how often it is served again.
size_t g_lastAt = 0;
uint32_t g_repeat = 0;

uint8_t Byte()
{
    return g_at < g_size ? g_data[g_at++] : 0;
}

void Bytes(void* to, size_t n)
{
    const size_t k = std::min(n, g_size - std::min(g_at, g_size));
    std::memcpy(to, g_data + g_at, k);
    std::memset(static_cast<char*>(to) + k, 'A', n - k);
    g_at += k;
}

// One output host variable from the input, as the runtime writes it.
void Fill(const sqla_setd_list& v)
{
    if ((v.sqltype & 1) && v.sqlind) {
        *v.sqlind = (Byte() & 1) ? -1 : 0;
        if (*v.sqlind < 0)
            return;   // a null leaves the variable as it was
    }
    auto* p = static_cast<char*>(v.sqldata);
    switch (v.sqltype & ~1) {
    case SQLRT_CSTR: {
        const size_t n = v.sqllen ? Byte() % v.sqllen : 0;
        Bytes(p, n);
        if (v.sqllen)
            p[n] = '\0';
        break;
    }
    case SQLRT_VARCHAR: {
        uint16_t n = 0;
        Bytes(&n, sizeof n);
        n = static_cast<uint16_t>(n % (v.sqllen + 1));
        std::memcpy(p, &n, sizeof n);
        Bytes(p + sizeof n, n);
        break;
    }
    case SQLRT_CLOB:
    case SQLRT_BLOB: {
        uint16_t raw = 0;
        Bytes(&raw, sizeof raw);
        const uint32_t n = raw % (v.sqllen + 1);
        std::memcpy(p, &n, sizeof n);
        Bytes(p + sizeof n, n);
        break;
    }
    default:   // characters, integers, floats: sqllen bytes as they come
        Bytes(p, v.sqllen);
        break;
    }
}

void SetCode(int32_t code, bool cut)
{
    g_ca->sqlcode = code;
    std::memset(g_ca->sqlwarn, ' ', sizeof g_ca->sqlwarn);
    if (cut)
        g_ca->sqlwarn[0] = g_ca->sqlwarn[1] = 'W';
    std::memcpy(g_ca->sqlstate, code < 0 ? "42704" : code == 100 ? "02000" : "00000", 5);
}

void Serve()
{
    if (g_repeat) {   // the last row again, from the same bytes
        --g_repeat;
        const size_t end = g_at;
        g_at = g_lastAt;
        for (const sqla_setd_list& v : g_out)
            Fill(v);
        g_at = end;
        SetCode(0, false);
        return;
    }
    if (g_at >= g_size) {
        SetCode(100, false);
        return;
    }
    const uint8_t ctl = Byte();
    switch (ctl % 8) {
    case 0: SetCode(100, false); return;
    case 1: SetCode(-204, false); return;
    case 3:
        g_repeat = (ctl >> 3) * 256u;
        break;
    default: break;
    }
    g_lastAt = g_at;
    for (const sqla_setd_list& v : g_out)
        Fill(v);
    SetCode(0, ctl % 8 == 2);
}

void Stop()
{
    VymEnvStop();
    std::error_code ec;
    std::filesystem::remove_all(g_home, ec);
}

// A cached table T1 of creator C1 with four columns, each with the driver's
// part of a cached column.
struct FakeTable {
    s_CSS_IntTbl Tbl{};
    std::vector<char> Cols;
    std::vector<s_CSS_IntAuxCol> Aux;
};

void MakeTable(FakeTable* t)
{
    static const char* const names[] = {"A", "B", "C", "D"};
    t->Cols.assign(CssColBlockBytes(4, false), 0);
    t->Aux.assign(4, s_CSS_IntAuxCol{});
    auto* a = reinterpret_cast<s_CSS_IntColArray*>(t->Cols.data());
    a->NumCols = 4;
    for (int i = 0; i < 4; ++i) {
        a->Col[i].pColName = names[i];
        a->Col[i].pAuxData = &t->Aux[static_cast<size_t>(i)];
    }
    t->Tbl.pDBAlias = &g_alias;
    t->Tbl.pCID = &g_cid;
    t->Tbl.pTblName = "T1";
    t->Tbl.Type = 'T';
    t->Tbl.CntCols = 4;
    t->Tbl.pCols = a;
}

// No more than the field holds, and terminated within it.
void CheckName(const char* field, size_t size)
{
    if (strnlen(field, size) >= size)
        abort();
}
#define CHECK_NAME(f) CheckName(f, sizeof f)

// A chain of exactly `n` elements.
template <class E>
void CheckCount(const E* e, int64_t n)
{
    int64_t k = 0;
    for (; e; e = e->pNext)
        if (++k > n)
            abort();
    if (k != n)
        abort();
}

void RunGIdx(KQT_HHEAP heap)
{
    FakeTable t;
    MakeTable(&t);
    CSS_IdxRec r{};
    r.pTbl = &t.Tbl;
    r.hIdxHeap = heap;
    r.ReqDDLData = 1;
    if (Db2GIdx(&g_conn, &r) != 0)
        return;
    CheckCount(r.pIdx, r.NumIdx);
    for (const CSS_IdxSet* e = r.pIdx; e; e = e->pNext) {
        CHECK_NAME(e->CreatorID);
        CHECK_NAME(e->IndexName);
        // The driver makes room for 16 key columns.
        if (e->NumCols < 0 || e->NumCols > 16 || e->KeyCols < 0 || e->KeyCols > 16 || !e->pIdxDDL)
            abort();
        for (int j = 0; j < e->NumCols; ++j)
            CHECK_NAME(e->Col[j].ColName);
    }
}

void RunILst(KQT_HHEAP heap, uint8_t opts)
{
    CSS_ILCtlRec l{};
    l.pDBA = &g_alias;
    l.hListHeap = heap;
    l.InclType = opts & 7;
    l.ExclType = (opts >> 3) & 6;
    if (Db2ILst(&g_conn, &l) != 0)
        return;
    CheckCount(l.pIdxList, l.NumRecs);
    for (const s_CSSDbmsIndexList* e = l.pIdxList; e; e = e->pNext) {
        CHECK_NAME(e->DBAliasName);
        CHECK_NAME(e->CreatorID);
        CHECK_NAME(e->TableName);
        CHECK_NAME(e->DefinerID);
        CHECK_NAME(e->IndexName);
        if (e->NumCols < 0)
            abort();
        for (int j = 0; j < e->NumCols; ++j)
            CHECK_NAME(e->Col[j].ColName);
    }
}

void RunGRel(KQT_HHEAP heap)
{
    CSS_Cid_RelSet r{};
    r.pDBA = &g_alias;
    r.pCIDName = "C1";
    r.hMemHeap = heap;
    if (Db2GRel(&g_conn, &r) != 0)
        return;
    CheckCount(r.pRel, r.NumRels);
    for (const CSS_Cid_RelEnt* e = r.pRel; e; e = e->pNext) {
        CHECK_NAME(e->ParCIDName);
        CHECK_NAME(e->DepCIDName);
        CHECK_NAME(e->RelName);
        CHECK_NAME(e->ParTblName);
        CHECK_NAME(e->DepTblName);
        CHECK_NAME(e->ParDbName);
    }
}

void RunGCon(KQT_HHEAP heap)
{
    FakeTable par, dep;
    MakeTable(&par);
    MakeTable(&dep);
    dep.Tbl.pTblName = "T2";
    s_CSS_Rel_Link link{};
    link.Ivals.DBMS.pParDBName = "PK1";
    CSS_RelConSet r{};
    r.pDBA = &g_alias;
    r.pPCID = r.pDCID = &g_cid;
    r.pPTBL = &par.Tbl;
    r.pDTBL = &dep.Tbl;
    r.pRLnk = &link;
    r.pRelName = "R1";
    r.hMemHeap = heap;
    if (Db2GCon(&g_conn, &r) != 0)
        return;
    if (r.NumCols < 0 || r.NumRecs != 2 * r.NumCols)
        abort();
    int64_t n = 0;
    for (const CSS_Rel_ConEnt* e = r.pCon; e; e = e->pNext) {
        if (++n > 2 * int64_t{r.NumCols} || e->ColIdx < 1 || e->ColIdx > r.NumCols)
            abort();
        CHECK_NAME(e->ColName);
    }
}

void RunRLst(KQT_HHEAP heap, uint8_t opts)
{
    CSS_RLCtlRec l{};
    l.pDBA = &g_alias;
    l.hListHeap = heap;
    l.SelMode = opts & 7;
    std::snprintf(l.CidName, sizeof l.CidName, "%s", (opts & 1) ? "C%" : "C1");
    std::snprintf(l.TblName, sizeof l.TblName, "%s", (opts & 2) ? "T%" : "T1");
    std::snprintf(l.RelName, sizeof l.RelName, "%s", (opts & 4) ? "%" : "R1");
    if (Db2RLst(&g_conn, &l) != 0)
        return;
    CheckCount(l.pFkList, l.NumRecs);
    for (const s_CSSFKList* e = l.pFkList; e; e = e->pNext) {
        CHECK_NAME(e->DepDBAlias);
        CHECK_NAME(e->DepCID);
        CHECK_NAME(e->DepTblName);
        CHECK_NAME(e->RelName);
        CHECK_NAME(e->ParDBAlias);
        CHECK_NAME(e->ParCID);
        CHECK_NAME(e->ParTblName);
    }
}

void RunGChk(KQT_HHEAP heap)
{
    FakeTable t;
    MakeTable(&t);
    CSS_CheckRec r{};
    r.pTbl = &t.Tbl;
    r.hChkHeap = heap;
    if (Db2GChk(&g_conn, &r) != 0)
        return;
    CheckCount(r.pChk, r.NumChk);
    for (CSS_CheckSet* e = r.pChk; e; e = e->pNext) {
        CHECK_NAME(e->Name);
        CHECK_NAME(e->ColName);
        if (e->TextLen < 0 || !e->pText || e->pText[e->TextLen] != '\0')
            abort();
        if (e->Column && (e->ColId < 1 || e->ColId > 4))
            abort();
        // The check as catalog services caches it, then the driver's hook.
        std::vector<char> area(CssChkBytes(e->TextLen), 0);
        auto* ic = reinterpret_cast<s_CSSInt_Chk*>(area.data());
        ic->pTbl = &t.Tbl;
        ic->pName = e->Name;
        ic->TextLen = e->TextLen;
        ic->ColId = e->ColId;
        ic->Column = e->Column;
        ic->VirtExp = e->VirtExp;
        std::memcpy(ic->Text, e->pText, static_cast<size_t>(e->TextLen) + 1);
        Db2IntCHK(ic, e, 1);
    }
}

void RunGSyn(uint8_t opts)
{
    s_CSS_SynRec r{};
    r.pDBA = &g_alias;
    r.SubType = (opts & 1) ? 'S' : 'A';
    std::snprintf(r.Owner, sizeof r.Owner, "C1");
    std::snprintf(r.Name, sizeof r.Name, "A1");
    if (Db2GSyn(&g_conn, &r) != 0)
        return;
    CHECK_NAME(r.Owner);
    CHECK_NAME(r.Name);
    CHECK_NAME(r.RefOwner);
    CHECK_NAME(r.RefName);
    CHECK_NAME(r.RefLName);
}

void RunYLst(KQT_HHEAP heap, uint8_t opts)
{
    s_CSS_YLCtlRec l{};
    l.pDBA = &g_alias;
    l.hListHeap = heap;
    l.RecType = static_cast<int16_t>(1 + (opts & 3) % 3);
    l.SelMode = (opts >> 2) & 3;
    std::snprintf(l.CidName, sizeof l.CidName, "%s", (l.SelMode & 1) ? "C%" : "C1");
    std::snprintf(l.SynName, sizeof l.SynName, "%s", (l.SelMode & 2) ? "A%" : "A1");
    if (Db2YLst(&g_conn, &l) != 0)
        return;
    CheckCount(l.pSynList, l.NumRecs);
    for (const s_CSSSynList* e = l.pSynList; e; e = e->pNext) {
        CHECK_NAME(e->CreatorID);
        CHECK_NAME(e->Name);
        CHECK_NAME(e->RefCreatorID);
        CHECK_NAME(e->RefName);
    }
}

}  // namespace

// ---- the client runtime stand-in ---------------------------------------------------
extern "C" {

int sqlastrt(void*, void*, struct sqlca* ca)
{
    g_ca = ca;
    g_out.clear();
    SetCode(0, false);
    return 0;
}

int sqlaaloc(uint16_t, uint16_t, uint16_t, void*)
{
    SetCode(0, false);
    return 0;
}

int sqlasetd(uint16_t id, uint16_t, uint16_t n, struct sqla_setd_list* entries, void*)
{
    if (id == SQLRT_OUTPUT_LIST)
        g_out.assign(entries, entries + n);
    return 0;
}

int sqlacall(uint16_t callType, uint16_t, uint16_t, uint16_t outId, void*)
{
    if ((callType == SQLRT_FETCH || callType == SQLRT_SELECT_INTO) && outId == SQLRT_OUTPUT_LIST)
        Serve();
    else
        SetCode(0, false);
    return 0;
}

int sqlastop(void*)
{
    return 0;
}

int sqlaintp_api(char* buf, int16_t bufSize, int16_t, const char*, struct sqlca* ca)
{
    return buf && bufSize > 0 ? std::snprintf(buf, static_cast<size_t>(bufSize), "SQL%d", ca ? ca->sqlcode : 0) : -1;
}

int sqlogstt(char* buf, int16_t bufSize, int16_t, const char* sqlstate)
{
    return buf && bufSize > 0 ? std::snprintf(buf, static_cast<size_t>(bufSize), "%.5s", sqlstate ? sqlstate : "") : -1;
}

}  // extern "C"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_home = FuzzEnvStart();
    atexit(Stop);
    for (int k = 0; k < KQT_NUM_COMPS; ++k)
        EnvBind.pCompVec[k] = VymCompVector(static_cast<int16_t>(k));
    static CSS_DBMSFvec vec;
    Db2Bind(&vec, Db2Releases[0], true);
    g_alias.pName = "FUZZ";
    g_cid.pDBAlias = &g_alias;
    g_cid.pCIDName = "C1";
    g_conn.DBMSType = DBMS_DB2UDB;
    g_conn.pDBAliasName = "FUZZ";
    g_conn.pDBAliasStoredProcQual = "VYMCOLL";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t member = data[0], opts = data[1];
    data += 2;
    size -= 2;
    // An inbound code page table: its terminator stays one.
    uint8_t table[256];
    g_conn.pInputCPXlateTable = nullptr;
    if ((opts & 0x80) && size >= sizeof table) {
        std::memcpy(table, data, sizeof table);
        table[0] = 0;
        g_conn.pInputCPXlateTable = table;
        data += sizeof table;
        size -= sizeof table;
    }
    g_data = data;
    g_size = size;
    g_at = g_lastAt = 0;
    g_repeat = 0;
    MEM_PubFunc* mem = memgfloc();
    KQT_HHEAP heap = 0;
    if (mem->MemHeapOpen(&heap, 16, 150) != 0)
        abort();
    switch (member % 8) {
    case 0: RunGIdx(heap); break;
    case 1: RunILst(heap, opts); break;
    case 2: RunGRel(heap); break;
    case 3: RunGCon(heap); break;
    case 4: RunRLst(heap, opts); break;
    case 5: RunGChk(heap); break;
    case 6: RunGSyn(opts); break;
    default: RunYLst(heap, opts); break;
    }
    mem->MemHeapClose(heap);
    return 0;
}
