// fakedrv - a catalog driver for the catalog services tests: it fills every
// member of its release's driver vector with a function that records the
// call and answers what the test scripted, and keeps a small fixture
// catalog that member servers answer from.
#include "cssint.h"
#include "fakedrv.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cctype>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>
#include <string>

// The servers of columns, keys, indexes and checks (fakedrvk), null for other slots.
FakeDrvServer FakeDrvKeyServer(int slot);
// The servers of object lists, name-space answers and compile errors (fakelist).
FakeDrvServer FakeListServer(int slot);

namespace {

// ---- the fixture catalog -------------------------------------------------------
const FakeDrvColumn kCustomerCols[] = {
    {"CUST_ID", "INTEGER", 4, 0, 1},
    {"NAME", "VARCHAR", 40, 0, 0, 0, 0, nullptr, "Customer name"},
    {"CITY", "VARCHAR", 30, 1, 0, 0, 0, "'LONDON'"},
};
const FakeDrvColumn kOrdersCols[] = {
    {"ORDER_ID", "INTEGER", 4, 0, 1},
    {"CUST_ID", "INTEGER", 4, 0, 0},
    {"AMOUNT", "DECIMAL", 11, 1, 0, 9, 2},
    {"NOTES", "CLOB", 65536, 1, 0},
};
// Keys, indexes and checks of the tables above, and of the LAB tables.
const FakeDrvIndex kCustomerIdx[] = {
    {"PK_CUSTOMER", 1, 0, 1, 0, {"CUST_ID"}},
    {"IX_CITY", 0, 1, 0, 0, {"CITY", "NAME-"}},
};
const FakeDrvIndex kOrdersIdx[] = {
    {"PK_ORDERS", 1, 0, 1, 0, {"ORDER_ID"}},
    {"IX_ORD_CUST", 1, 0, 0, 1, {"CUST_ID", "AMOUNT"}},
};
const FakeDrvCheck kCustomerChk[] = {
    {"CK_CITY", "CITY <> ''", 3},
    {"CK_CUST", "CUST_ID > 0", 0},
    {"CK_CITY2", "CITY <> 'X'", 3},
};
const FakeDrvColumn kDocsCols[] = {
    {"A", "CHAR", 8, 0, 2},
    {"B", "CLOB", 100000, 1, 0},
    {"C", "INTEGER", 4, 0, 1},
    {"D", "BLOB", 100000, 1, 0},
    {"E", "CHAR", 8, 1, 0},
};
const FakeDrvColumn kNoKeyCols[] = {
    {"CODE", "CHAR", 4, 0, 0},
    {"DESCR", "VARCHAR", 60, 1, 0},
};
const FakeDrvColumn kOrdKeysCols[] = {
    {"ORDER_ID", "INTEGER", 4, 0, 0},
    {"CUST_ID", "INTEGER", 4, 0, 0},
    {"CITY", "VARCHAR", 30, 1, 0},
};
const FakeDrvColumn kCustNamesCols[] = {
    {"NAME", "VARCHAR", 40, 0, 0},
};
const FakeDrvColumn kCityViewCols[] = {
    {"NAME", "VARCHAR", 40, 0, 0},
    {"CITY", "VARCHAR", 30, 1, 0},
};
const FakeDrvColumn kOrderCustCols[] = {
    {"ORDER_ID", "INTEGER", 4, 0, 0},
    {"NAME", "VARCHAR", 40, 0, 0},
    {"AMOUNT", "DECIMAL", 11, 1, 0},
};
#define CUST_VIEW(n)                                                                                   \
    {.Creator = "KQTDEMO", .Name = "CV" #n, .Type = 'V', .Cols = kCityViewCols, .NumCols = 2,             \
     .ViewText = "SELECT NAME, CITY FROM KQTDEMO.CUSTOMER"}
const FakeDrvTable kCatalog[] = {
    {.Creator = "KQTDEMO", .Name = "CUSTOMER", .Type = 'T', .Cols = kCustomerCols, .NumCols = 3,
     .Label = "Customers", .RowCount = 42, .Updatable = 1, .TrigCnt = {1, 2, 0}, .PKName = "SYS_C0042",
     .Idx = kCustomerIdx, .NumIdx = 2, .Chk = kCustomerChk, .NumChk = 3},
    {.Creator = "KQTDEMO", .Name = "ORDERS", .Type = 'T', .Cols = kOrdersCols, .NumCols = 4, .LabelAvail = 2,
     .RowCount = 7, .Updatable = 1, .PKName = "PK_ORDERS", .Idx = kOrdersIdx, .NumIdx = 2},
    {.Creator = "KQTDEMO", .Name = "CUST_CITY", .Type = 'V', .Cols = kCityViewCols, .NumCols = 2,
     .ViewText = "SELECT NAME, CITY FROM KQTDEMO.CUSTOMER"},
    {.Creator = "SALES", .Name = "REGION", .Type = 'T', .Cols = kCustomerCols, .NumCols = 2, .Updatable = 1},
    {.Creator = "KQTDEMO", .Name = "ORDER_CUST", .Type = 'V', .Cols = kOrderCustCols, .NumCols = 3,
     .ViewText = "SELECT O.ORDER_ID, C.NAME, O.AMOUNT\nFROM KQTDEMO.ORDERS O, KQTDEMO.CUSTOMER C\n"
                 "WHERE O.CUST_ID = C.CUST_ID"},
    // A view whose text shows fewer columns than the view has.
    {.Creator = "KQTDEMO", .Name = "BAD_VIEW", .Type = 'V', .Cols = kCityViewCols, .NumCols = 2,
     .ViewText = "SELECT NAME FROM KQTDEMO.CUSTOMER"},
    {.Creator = "KQTDEMO", .Name = "DEAD_VIEW", .Type = 'V', .Cols = kCityViewCols, .NumCols = 2,
     .ViewText = "SELECT NAME, CITY FROM KQTDEMO.GONE", .Status = 'X'},
    {.Creator = "KQTDEMO", .Name = "CUST", .Type = 'A', .TargetCreator = "KQTDEMO", .TargetName = "CUSTOMER"},
    {.Creator = "SALES", .Name = "ORD_SYN", .Type = 'S', .TargetCreator = "KQTDEMO", .TargetName = "ORDERS"},
    {.Creator = "KQTDEMO", .Name = "FAR_ORD", .Type = 'A', .Cols = kOrdersCols, .NumCols = 4,
     .TargetLoc = "FARDB", .TargetCreator = "FARSCHEMA", .TargetName = "FAR_ORDERS", .Remote = 1, .RowCount = 900},
    // Seven more views of CUSTOMER: its view list grows past 6 slots.
    CUST_VIEW(1), CUST_VIEW(2), CUST_VIEW(3), CUST_VIEW(4), CUST_VIEW(5), CUST_VIEW(6), CUST_VIEW(7),
    // Synonyms that stand for each other.
    {.Creator = "KQTDEMO", .Name = "LOOP_A", .Type = 'S', .TargetCreator = "KQTDEMO", .TargetName = "LOOP_B"},
    {.Creator = "KQTDEMO", .Name = "LOOP_B", .Type = 'S', .TargetCreator = "KQTDEMO", .TargetName = "LOOP_A"},
    // LOB columns among the others, key marks out of column order.
    {.Creator = "LAB", .Name = "DOCS", .Type = 'T', .Cols = kDocsCols, .NumCols = 5, .Updatable = 1},
    // No key and no index.
    {.Creator = "LAB", .Name = "NOKEY", .Type = 'T', .Cols = kNoKeyCols, .NumCols = 2, .Updatable = 1},
    // Views over keyed tables: all key columns shown, and part of an index.
    {.Creator = "LAB", .Name = "ORD_KEYS", .Type = 'V', .Cols = kOrdKeysCols, .NumCols = 3,
     .ViewText = "SELECT O.ORDER_ID, C.CUST_ID, C.CITY FROM KQTDEMO.ORDERS O, KQTDEMO.CUSTOMER C"},
    {.Creator = "LAB", .Name = "CUST_NAMES", .Type = 'V', .Cols = kCustNamesCols, .NumCols = 1,
     .ViewText = "SELECT NAME FROM KQTDEMO.CUSTOMER"},
    {.Creator = "LAB", .Name = "NOKEY_V", .Type = 'V', .Cols = kNoKeyCols, .NumCols = 2,
     .ViewText = "SELECT CODE, DESCR FROM LAB.NOKEY"},
};
#undef CUST_VIEW
constexpr int kNumTables = sizeof kCatalog / sizeof kCatalog[0];

}  // namespace

// The fixture for the servers of columns, keys, indexes and checks (fakedrvk).
const FakeDrvTable* FakeDrvFixture(int* n)
{
    *n = sizeof kCatalog / sizeof kCatalog[0];
    return kCatalog;
}

namespace {

// The tables Alter changed: "CREATOR.NAME" and how.
std::mutex g_altMu;
std::vector<std::pair<std::string, char>> g_altered;

std::string AltKey(const char* creator, const char* name)
{
    std::string k = std::string(creator) + "." + name;
    for (char& ch : k)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return k;
}

void Alter(const char* creator, const char* name, char how)
{
    std::lock_guard<std::mutex> lk(g_altMu);
    if (!creator || !name) {
        g_altered.clear();
        return;
    }
    g_altered.emplace_back(AltKey(creator, name), how);
}

}  // namespace

char FakeDrvAltered(const char* creator, const char* name)
{
    if (!creator || !name)
        return 0;
    std::lock_guard<std::mutex> lk(g_altMu);
    const std::string k = AltKey(creator, name);
    for (const auto& a : g_altered)
        if (a.first == k)
            return a.second;
    return 0;
}

namespace {

const FakeDrvTable* Find(const char* creator, const char* name)
{
    if (FakeDrvAltered(creator, name) == 'D')
        return nullptr;
    for (const FakeDrvTable& t : kCatalog)
        if (creator && name && strcasecmp(t.Creator, creator) == 0 && strcasecmp(t.Name, name) == 0)
            return &t;
    return nullptr;
}

bool Owned(char type) { return type == 'T' || type == 'V'; }

char StatusOf(const FakeDrvTable& t) { return t.Status ? t.Status : t.Type == 'V' ? 'V' : 'A'; }

void Put(char* field, size_t size, const char* text) { std::snprintf(field, size, "%s", text ? text : ""); }

uint8_t g_boundVer;

// pCssGetTblRec: the object named by the request's creator and OName.
int16_t ServeGetTbl(void* req)
{
    auto* r = static_cast<CSS_TblRec*>(req);
    CSS_ObjRec* o = r ? r->pBldObj : nullptr;
    if (!o || !o->pCID)
        return KQT_FAILED;
    const FakeDrvTable* t = Find(o->pCID->pCIDName, o->OName);
    if (!t)
        return CSSERR_CACHENOTFND;
    o->Type = t->Type;
    o->DBMSIntID = static_cast<int32_t>(100 + (t - kCatalog));
    r->Type = t->Type;
    r->DBMSIntID = o->DBMSIntID;
    if (Owned(t->Type)) {
        Put(r->CName, sizeof r->CName, t->Creator);
        Put(r->TName, sizeof r->TName, t->Name);
    } else {
        Put(r->LName, sizeof r->LName, t->TargetLoc);
        Put(r->CName, sizeof r->CName, t->TargetCreator);
        Put(r->TName, sizeof r->TName, t->TargetName);
        r->RemoteObj = t->Remote;
    }
    if (Owned(t->Type) || t->Remote) {
        r->Status = StatusOf(*t);
        r->CntCols = t->NumCols;
        r->PosUpdDel = t->Type != 'V';
        r->RowCount = t->RowCount;
        r->RowCountAvail = t->Remote ? CSS_AVAIL_YES : CSS_AVAIL_UNKNOWN;
        // The driver's own part of the table.
        r->TblAux.DBMSType = o->pDBA ? o->pDBA->DBMSType : 'C';
        r->TblAux.DBMSRel = g_boundVer;
        Put(reinterpret_cast<char*>(r->TblAux.DBMS.Area), sizeof r->TblAux.DBMS.Area, t->Name);
    }
    return 0;
}

// pCssExpTblRec: the attributes asked for the cached object.
int16_t ServeExpTbl(void* req)
{
    auto* r = static_cast<CSS_TblRec*>(req);
    const s_CSS_IntObj* obj = r ? r->pObj : nullptr;
    if (!obj)
        return KQT_FAILED;
    const FakeDrvTable* t = Find(obj->pCID->pCIDName, obj->pObjName);
    if (!t)
        return CSSERR_CACHENOTFND;
    const s_CSSTblAttrReq& u = r->UpdRqBlk;
    if (u.GetUpdatable || u.GetInsertable || u.GetDeletable) {
        r->Updatable = r->Insertable = r->Deletable = t->Updatable;
        r->UpdatableAvail = r->InsertableAvail = r->DeletableAvail = CSS_AVAIL_YES;
    }
    if (u.GetLabel) {
        r->LabelAvail = t->LabelAvail ? t->LabelAvail : uint8_t{CSS_AVAIL_YES};
        Put(r->Label, sizeof r->Label, r->LabelAvail == CSS_AVAIL_YES ? t->Label : "");
    }
    if (u.GetRowCount) {
        r->RowCount = t->RowCount;
        r->RowCountAvail = CSS_AVAIL_YES;
    }
    if (u.GetTrigCnt) {
        r->InsTCnt = t->TrigCnt[0];
        r->UpdTCnt = t->TrigCnt[1];
        r->DelTCnt = t->TrigCnt[2];
        r->TrigCntAvail = CSS_AVAIL_YES;
    }
    if (u.GetViewStatus) {
        r->Status = StatusOf(*t);
        if (r->pViewText && t->ViewText) {
            r->pViewText->LenViewText = static_cast<int32_t>(std::strlen(t->ViewText));
            std::memcpy(r->pViewText->ViewText, t->ViewText, std::strlen(t->ViewText));
        }
    }
    if (r->GetDBMSAux == 'Y')
        Put(reinterpret_cast<char*>(r->TblAux.DBMS.Area), sizeof r->TblAux.DBMS.Area, "DDL");
    return 0;
}

bool Like(const char* text, const char* pattern)
{
    CSS_PubFunc* css = cssgfloc();
    return css && css->pCSSLikeString ? css->pCSSLikeString(text, pattern) != 0 : std::strcmp(text, pattern) == 0;
}

// pCssGetTblList: the fixture's objects of the kinds asked whose creator and
// name match the patterns, in fixture order, from the request's heap.
int16_t ServeTblList(void* req)
{
    auto* r = static_cast<CSS_TLCtlRec*>(req);
    if (!r)
        return KQT_FAILED;
    s_CSSTblList* last = nullptr;
    for (const FakeDrvTable& t : kCatalog) {
        const char kinds[] = {r->EleType1, r->EleType2, r->EleType3, r->EleType4, '\0'};
        if (!std::strchr(kinds, t.Type) || !Like(t.Creator, r->CidName) || !Like(t.Name, r->TblName))
            continue;
        void* blk = nullptr;
        if (memgfloc()->MemHeapAllocEntry(r->hListHeap, sizeof(s_CSSTblList), &blk) != 0)
            return CSSERR_CTLBLKFAIL;
        auto* e = static_cast<s_CSSTblList*>(blk);
        Put(e->TblCreator, sizeof e->TblCreator, t.Creator);
        Put(e->TblName, sizeof e->TblName, t.Name);
        e->TblType = t.Type;
        e->TblRowCount = r->SetRowCnt ? t.RowCount : 0;
        (last ? last->pNext : r->pTblList) = e;
        last = e;
        ++r->NumRecs;
    }
    return 0;
}

extern FakeDrvCtl g_ctl;

// The members that serve the fixture catalog unless a test scripts them.
FakeDrvServer DefaultServer(int slot)
{
    switch (slot) {
    case static_cast<int>(CssDrvSlot(36)):
        return [](int, void*, void* req, void*, int16_t) { return ServeGetTbl(req); };
    case static_cast<int>(CssDrvSlot(40)):
        return [](int, void*, void* req, void*, int16_t) { return ServeExpTbl(req); };
    case static_cast<int>(CssDrvSlot(72)):
        return [](int, void*, void* req, void*, int16_t) { return ServeTblList(req); };
    default:
        if (FakeDrvServer key = FakeDrvKeyServer(slot))
            return key;
        if (FakeDrvServer list = FakeListServer(slot))
            return list;
        if (FakeDrvServer spc = FakeSpcServer(slot))
            return spc;
        if (FakeDrvServer rel = FakeMvsRelServer(slot))
            return rel;
        if (FakeDrvServer ddl = FakeDdlServer(slot))
            return ddl;
        return FakeObjServer(slot, &g_ctl);
    }
}

// ---- recording and scripts ------------------------------------------------------
struct Script {
    int16_t Rc = 0;
    int RcTimes = 0;       // < 0: every call
    int ThrowTimes = 0;
    FakeDrvServer Server = nullptr;
};

std::mutex g_mu;
Script g_scripts[CSS_DRV_MEMBERS];
FakeDrvCall g_calls[FAKEDRV_MAX_CALLS];
int g_numCalls;
int g_callCount[CSS_DRV_MEMBERS];
FakeDrvCtl g_ctl;

bool IsGetOrList(int slot) { return slot < static_cast<int>(CssDrvSlot(176)); }

bool Take(int& times)
{
    if (times == 0)
        return false;
    if (times > 0)
        --times;
    return true;
}

// The answer of one call: a thrown exception, a scripted code, a server's
// answer or the default.
int16_t Called(int slot, void* a1, void* a2, void* a3, int16_t value)
{
    FakeDrvServer server;
    {
        std::lock_guard<std::mutex> lk(g_mu);
        if (g_numCalls < FAKEDRV_MAX_CALLS)
            g_calls[g_numCalls++] = {static_cast<int16_t>(slot), a1, a2, value,
                                     std::hash<std::thread::id>{}(std::this_thread::get_id())};
        ++g_callCount[slot];
        Script& s = g_scripts[slot];
        if (Take(s.ThrowTimes))
            throw std::runtime_error("fake driver member failed");
        if (Take(s.RcTimes))
            return s.Rc;
        server = s.Server ? s.Server : DefaultServer(slot);
    }
    if (server)
        return server(slot, a1, a2, a3, value);
    return IsGetOrList(slot) ? CSSERR_CACHENOTFND : 0;
}

// The members: one function per slot, in the member's own signature.
template <class T>
void Collect(T arg, void** ptrs, int& n, int16_t& value)
{
    if constexpr (std::is_pointer_v<T>)
        ptrs[n++] = const_cast<void*>(static_cast<const void*>(arg));
    else
        value = static_cast<int16_t>(arg);
}

template <int Slot, class F>
struct Member;
template <int Slot, class... A>
struct Member<Slot, int16_t (*)(A...)> {
    static int16_t Fn(A... args)
    {
        void* ptrs[4] = {};
        int n = 0;
        int16_t value = 0;
        (Collect(args, ptrs, n, value), ...);
        return Called(Slot, ptrs[0], ptrs[1], ptrs[2], value);
    }
};

struct MemberEntry {
    int Offset;
    const char* Name;
    void (*Put)(CSS_DBMSFvec* v, bool fill);
};

#define FAKE_MEMBER(off, member)                                                            \
    {off, #member, [](CSS_DBMSFvec* v, bool fill) {                                          \
         static_assert(offsetof(CSS_DBMSFvec, member) == CssDrvOffset(off));                 \
         v->member = fill ? &Member<static_cast<int>(CssDrvSlot(off)), decltype(v->member)>::Fn \
                          : nullptr;                                                         \
     }}

const MemberEntry kMembers[] = {
    FAKE_MEMBER(36, pCssGetTblRec),   FAKE_MEMBER(40, pCssExpTblRec),   FAKE_MEMBER(44, pCssGetIdxRec),
    FAKE_MEMBER(48, pCssGetPKDRec),   FAKE_MEMBER(52, pCssGetRelSet),   FAKE_MEMBER(56, pCssGetConSet),
    FAKE_MEMBER(60, pCssGetColRec),   FAKE_MEMBER(64, pCssExpColRec),   FAKE_MEMBER(68, pCssGetUdtData),
    FAKE_MEMBER(72, pCssGetTblList),  FAKE_MEMBER(76, pCssGetPKDList),  FAKE_MEMBER(80, pCssGetRelList),
    FAKE_MEMBER(84, pCssGetCidList),  FAKE_MEMBER(88, pCssGetChkData),  FAKE_MEMBER(92, pCssGetRulData),
    FAKE_MEMBER(96, pCssGetDftData),  FAKE_MEMBER(100, pCssGetSpcData), FAKE_MEMBER(104, pCssGetSpcList),
    FAKE_MEMBER(108, pCssGetDbnList), FAKE_MEMBER(112, pCssGetIdxList), FAKE_MEMBER(116, pCssGetDbmSign),
    FAKE_MEMBER(120, pCssChkNameSpc), FAKE_MEMBER(124, pCssExeDbmsSrv), FAKE_MEMBER(128, pCssGetSeqRec),
    FAKE_MEMBER(132, pCssGetSeqList), FAKE_MEMBER(136, pCssGetTrgData), FAKE_MEMBER(140, pCssGetPrcData),
    FAKE_MEMBER(144, pCssGetPrcList), FAKE_MEMBER(148, pCssGetSynData), FAKE_MEMBER(152, pCssGetSynList),
    FAKE_MEMBER(156, pCssGetVueText), FAKE_MEMBER(160, pCssGetErrMsg),  FAKE_MEMBER(164, pCssGetUdtList),
    FAKE_MEMBER(168, pCssGetRuleList), FAKE_MEMBER(172, pCssGetDfltList),
    FAKE_MEMBER(176, pCssIntTBLProc), FAKE_MEMBER(180, pCssIntCOLProc), FAKE_MEMBER(184, pCssIntIDXProc),
    FAKE_MEMBER(188, pCssIntPKDProc), FAKE_MEMBER(192, pCssIntCHKProc), FAKE_MEMBER(196, pCssIntTRIProc),
    FAKE_MEMBER(200, pCssIntRELProc), FAKE_MEMBER(204, pCssIntSEQProc), FAKE_MEMBER(208, pCssIntPRCProc),
    FAKE_MEMBER(212, pCssIntFUNProc), FAKE_MEMBER(216, pCssIntPKGProc), FAKE_MEMBER(220, pCssIntALSProc),
    FAKE_MEMBER(224, pCssIntSYNProc), FAKE_MEMBER(228, pCssIntUDTProc), FAKE_MEMBER(232, pCssIntRULProc),
    FAKE_MEMBER(236, pCssIntDFTProc), FAKE_MEMBER(240, pCssIntTSPProc), FAKE_MEMBER(244, pCssIntCLSProc),
    FAKE_MEMBER(248, pCssIntBUFProc), FAKE_MEMBER(252, pCssIntSTGProc), FAKE_MEMBER(256, pCssIntNODProc),
    FAKE_MEMBER(260, pCssIntROLProc),
    FAKE_MEMBER(264, pCssDdlTBLProc), FAKE_MEMBER(268, pCssDdlCOLProc), FAKE_MEMBER(272, pCssDdlIDXProc),
    FAKE_MEMBER(276, pCssDdlUNQProc), FAKE_MEMBER(280, pCssDdlPKDProc), FAKE_MEMBER(284, pCssDdlCHKProc),
    FAKE_MEMBER(288, pCssDdlTRIProc), FAKE_MEMBER(292, pCssDdlRELProc), FAKE_MEMBER(296, pCssDdlSEQProc),
    FAKE_MEMBER(300, pCssDdlPRCProc), FAKE_MEMBER(304, pCssDdlFUNProc), FAKE_MEMBER(308, pCssDdlPKGProc),
    FAKE_MEMBER(312, pCssDdlALSProc), FAKE_MEMBER(316, pCssDdlSYNProc), FAKE_MEMBER(320, pCssDdlUDTProc),
    FAKE_MEMBER(324, pCssDdlRULProc), FAKE_MEMBER(328, pCssDdlDFTProc), FAKE_MEMBER(332, pCssDdlTSPProc),
    FAKE_MEMBER(336, pCssDdlCLSProc), FAKE_MEMBER(340, pCssDdlBUFProc), FAKE_MEMBER(344, pCssDdlSTGProc),
    FAKE_MEMBER(348, pCssDdlNODProc), FAKE_MEMBER(352, pCssDdlROLProc),
};
static_assert(sizeof kMembers / sizeof kMembers[0] == CSS_DRV_MEMBERS);
#undef FAKE_MEMBER

// ---- the control block ---------------------------------------------------------
bool ValidSlot(int slot) { return slot >= 0 && slot < CSS_DRV_MEMBERS; }

void Reset()
{
    std::lock_guard<std::mutex> lk(g_mu);
    for (Script& s : g_scripts)
        s = Script{};
    std::memset(g_callCount, 0, sizeof g_callCount);
    g_numCalls = 0;
    FakeDepReset();
    FakeMvsRelReset();
    Alter(nullptr, nullptr, 0);
}

// Changes the script of a member under the lock.
template <class Change>
void Update(int slot, Change change)
{
    std::lock_guard<std::mutex> lk(g_mu);
    if (ValidSlot(slot))
        change(g_scripts[slot]);
}

void SetScript(int slot, int16_t rc, int times)
{
    Update(slot, [&](Script& s) {
        s.Rc = rc;
        s.RcTimes = times;
    });
}

void SetThrow(int slot, int times)
{
    Update(slot, [&](Script& s) { s.ThrowTimes = times; });
}

void SetServer(int slot, FakeDrvServer server)
{
    Update(slot, [&](Script& s) { s.Server = server; });
}

int CallCount(int slot)
{
    std::lock_guard<std::mutex> lk(g_mu);
    if (slot < 0)
        return g_numCalls;
    return ValidSlot(slot) ? g_callCount[slot] : 0;
}

int Calls(FakeDrvCall* out, int max)
{
    std::lock_guard<std::mutex> lk(g_mu);
    int n = g_numCalls < max ? g_numCalls : max;
    for (int i = 0; i < n; ++i)
        out[i] = g_calls[i];
    return n;
}

const char* MemberName(int slot)
{
    return ValidSlot(slot) ? kMembers[slot].Name : "";
}

// The release to bind: [FAKEDRIVER] DBMSDLLVer of registry.ini, else 29.
uint8_t Release()
{
    char buf[16] = {};
    uint32_t type = 0;
    uint32_t len = sizeof buf;
    if (envgfloc()->EnvGetRegKey(KQT_REG_ENV_SECTION, "FAKEDRIVER", "DBMSDLLVer", &type, buf, &len) == 0) {
        long v = std::strtol(buf, nullptr, 10);
        if (v >= 0 && v < CSS_NUM_DBMSVER)
            return static_cast<uint8_t>(v);
    }
    return FAKEDRV_DEFAULT_VER;
}

// The vector of its release in catalog services' anchor (null: nothing to bind).
CSS_DBMSFvec* Vector(uint8_t ver)
{
    void* anchor = nullptr;
    envgfloc()->EnvGetCompDB(0, KQT_COMP_CSS, &anchor);
    return anchor ? static_cast<CSS_DescBlk*>(anchor)->pDBMSVec[ver] : nullptr;
}

void FillControl(uint8_t ver)
{
    g_ctl = FakeDrvCtl{};
    CssSetHeader(&g_ctl.Header, sizeof g_ctl, "FakeDriverCtl", KQT_CBID_COLVEC);
    g_ctl.DBMSDLLVer = ver;
    g_ctl.Reset = Reset;
    g_ctl.Script = SetScript;
    g_ctl.Throw = SetThrow;
    g_ctl.Serve = SetServer;
    g_ctl.CallCount = CallCount;
    g_ctl.Calls = Calls;
    g_ctl.MemberName = MemberName;
    g_ctl.Find = Find;
    g_ctl.Alter = Alter;
    g_ctl.pCatalog = kCatalog;
    g_ctl.NumTables = kNumTables;
    FakeDepFill(&g_ctl);
    FakeMvsRelFill(&g_ctl);
}

}  // namespace

void QHdynamn(int16_t mode)
{
    CssFrame fr;
    uint8_t ver = mode == 1 ? Release() : g_boundVer;
    if (CSS_DBMSFvec* v = Vector(ver)) {
        if (mode == 1) {
            Reset();
            FillControl(ver);
            g_boundVer = ver;
        }
        for (const MemberEntry& m : kMembers)
            m.Put(v, mode == 1);
        v->pDBMSImpColVec = mode == 1 ? &g_ctl : nullptr;
    }
}
