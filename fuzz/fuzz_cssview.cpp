// fuzz_cssview - the view mapping (CSSCacheMapView with both select parsers
// and the compilation) over a fake view: the first byte picks the DBMS type
// of the connection, the rest is the view's text. The view modules are
// compiled into the target; the cache services they call are stand-ins here
// over a small catalog (alias FUZZ, creator C1: tables T1 (A, B, C; A must
// be inserted) and T2 (A, D; D auto-updated), and the view C1.V of columns
// A, B, C). A mapping either succeeds with every base column inside its
// table, or fails with 7010 or -1; the text comes back the same but for
// blanks in place of TABs and carriage returns.
#include "cssview.h"
#include "dssvec.h"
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

constexpr char kTypes[] = {'C', '2', 'O', 'S', 'G', 'I', 'X'};
s_RDBConnCB g_conn[sizeof kTypes];
std::string g_home;
CSS_DescBlk g_anchor;
KqtReadMostlyLock g_mu;
s_CSS_IntDBAlias g_alias;
s_CSS_IntCID g_cid;

struct FakeTable {
    s_CSS_IntObj Obj{};
    s_CSS_IntTbl Tbl{};
    std::vector<char> Cols;   // the column array
};
FakeTable g_t1, g_t2, g_view;

const char* Sink(const char* s)
{
    const char* out = nullptr;
    if (memgfloc()->MemSinkString(s, &out) != 0)
        abort();
    return out;
}

void MakeTable(FakeTable* t, const char* name, char type, std::initializer_list<const char*> cols)
{
    t->Obj.pDBAlias = &g_alias;
    t->Obj.pCID = &g_cid;
    t->Obj.pObjName = Sink(name);
    t->Obj.pTbl = &t->Tbl;
    t->Obj.Type = type;
    t->Tbl.pObj = &t->Obj;
    t->Tbl.pDBAlias = &g_alias;
    t->Tbl.pCID = &g_cid;
    t->Tbl.pTblName = t->Obj.pObjName;
    t->Tbl.Type = type;
    t->Tbl.Status = type == 'V' ? 'V' : 'A';
    t->Tbl.Updatable = t->Tbl.Insertable = t->Tbl.Deletable = 1;
    t->Cols.assign(offsetof(s_CSS_IntColArray, Col) + cols.size() * sizeof(s_CSSIntCol), 0);
    auto* a = reinterpret_cast<s_CSS_IntColArray*>(t->Cols.data());
    a->NumCols = static_cast<int16_t>(cols.size());
    int i = 0;
    for (const char* c : cols) {
        a->Col[i].pColName = Sink(c);
        a->Col[i].Updatable = a->Col[i].Insertable = 1;
        ++i;
    }
    t->Tbl.pCols = a;
    t->Tbl.CntCols = a->NumCols;
}

void Stop()
{
    VymEnvStop();
    std::filesystem::remove_all(g_home);
}

}  // namespace

// ---- stand-ins for the cache services the view modules call ------------------
CSS_DescBlk* CssAnchor() { return &g_anchor; }
KqtReadMostlyLock& CssRecordMutex() { return g_mu; }

int16_t CSSLocateTbl(const char* alias, const char*, const char* cid, const char* name, s_CSS_IntObj** out)
{
    *out = nullptr;
    if (!alias || !cid || !name || std::strcmp(alias, "FUZZ") != 0 || std::strcmp(cid, "C1") != 0)
        return CSSERR_TBL_NOT_FOUND;
    for (FakeTable* t : {&g_t1, &g_t2})
        if (std::strcmp(name, t->Tbl.pTblName) == 0) {
            *out = &t->Obj;
            return 0;
        }
    return CSSERR_TBL_NOT_FOUND;
}
int16_t CSSGetTblCols(s_CSS_IntTbl*) { return 0; }
int16_t CSSGetColAttr(s_CSS_IntTbl*, s_CSSColAttrReq*) { return 0; }
int16_t CSSGetTblAttr(s_CSS_IntTbl*, const s_CSSTblAttrReq*) { return 0; }

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_home = FuzzEnvStart();
    atexit(Stop);
    // The view modules reach the environment through the binding globals.
    for (int k = 0; k < KQT_NUM_COMPS; ++k)
        EnvBind.pCompVec[k] = VymCompVector(static_cast<int16_t>(k));
    auto* rdb = static_cast<RDB_PubFunc*>(VymCompVector(KQT_COMP_RDB));
    auto* dss = static_cast<DSS_PubFunc*>(VymCompVector(KQT_COMP_DSS));
    for (size_t i = 0; i < sizeof kTypes; ++i) {
        DSS_DBAliasRec rec{};
        std::snprintf(rec.Name, sizeof rec.Name, "T%c", kTypes[i]);
        rec.DBMSType = kTypes[i];
        rec.DBAliasDBMSDLLVer = 29;
        s_RDBConnCB* c = nullptr;
        if (dss->DSSPutDBAlias(&rec) != 0 || rdb->RDBGethConn(rec.Name, &c) != 0)
            abort();
        g_conn[i] = *c;
    }
    g_anchor.pNULLStr = Sink("");
    g_alias.pName = Sink("FUZZ");
    g_cid.pDBAlias = &g_alias;
    g_cid.pCIDName = Sink("C1");
    MakeTable(&g_t1, "T1", 'T', {"A", "B", "C"});
    MakeTable(&g_t2, "T2", 'T', {"A", "D"});
    MakeTable(&g_view, "V", 'V', {"A", "B", "C"});
    reinterpret_cast<s_CSS_IntColArray*>(g_t1.Cols.data())->Col[0].MustInsert = 1;
    reinterpret_cast<s_CSS_IntColArray*>(g_t2.Cols.data())->Col[1].AutoUpdate = 1;
    return 0;
}

bool Inside(const s_CSSIntCol* c, const FakeTable& t)
{
    const auto* a = reinterpret_cast<const s_CSS_IntColArray*>(t.Cols.data());
    return c >= a->Col && c < a->Col + a->NumCols;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string expect = text.substr(0, std::strlen(text.c_str()));
    for (char& ch : expect)
        if (ch == '\t' || ch == '\r')
            ch = ' ';
    std::vector<char> mem(CssViewMapBytes(3));
    auto* map = reinterpret_cast<s_CSS_IntViewMap*>(mem.data());
    map->pViewTbl = &g_view.Tbl;
    map->pViewText = text.data();
    map->ViewTextLen = static_cast<int32_t>(text.size());
    map->hCtlgConn = &g_conn[data[0] % sizeof kTypes];
    map->NumCols = 3;
    const int16_t rc = CSSCacheMapView(map);
    if (rc != 0 && rc != CSSERR_VIEWSYNC && rc != KQT_FAILED)
        abort();
    if (text.substr(0, expect.size()) != expect)
        abort();   // the text given back
    for (int i = 0; rc == 0 && i < 3; ++i) {
        const s_CSS_IntViewMapCol& c = map->Col[i];
        if (c.pColTbl && !((c.pColTbl == &g_t1.Tbl && Inside(c.pCol, g_t1)) ||
                           (c.pColTbl == &g_t2.Tbl && Inside(c.pCol, g_t2))))
            abort();
    }
    return 0;
}
