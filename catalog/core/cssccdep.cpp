// cssccdep - the dependency graph of a DB alias: one node per object (owner,
// name, type) in a sorted pointer array, one link per dependency between a
// required object and an object that refers to it. A creator's dependencies
// are read once from the driver's dependency service, together with those
// of every creator they lead to; nothing is removed until the cache is
// refreshed or reset.
//
// The alias's list gate serialises every change and every walk of its
// graph. Whether a thread holds it is the thread's own mark: the routines
// a holder calls must not take it again, and no other thread may take the
// mark for the gate. A build holds the alias's creator chain for write
// before it takes the gate; a query holds the chain for read before it
// takes the gate, so the two never wait for each other in a circle.
#include "cssdepg.h"
#include "cssrel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

const KqtSite kLocSite{KQT_COMP_CSS, "cssccdep", "CSSCacheLocDep"};
const KqtSite kAddSite{KQT_COMP_CSS, "cssccdep", "CSSCacheAddDep"};
const KqtSite kBldSite{KQT_COMP_CSS, "cssccdep", "CSSCacheBldDepGraph"};
const KqtSite kObjSite{KQT_COMP_CSS, "cssccdep", "CSSBldDepObj"};
constexpr int kDriverTraceLevel = 16;

// The aliases whose list gate this thread holds.
thread_local std::vector<const s_CSS_IntDBAlias*> t_gates;

const char* Str(const char* s) { return s ? s : ""; }

// The node key's type order: the low-order byte first, then the high-order
// byte, so 256 and 512 sort before the codes below 256.
unsigned TypeKey(int16_t type)
{
    const auto t = static_cast<uint16_t>(type);
    return static_cast<unsigned>(((t & 0xFFu) << 8) | (t >> 8));
}

int KeyCmp(const char* owner, const char* name, int16_t type, const s_Cssint_DepNode* n)
{
    if (owner != n->pOwner)
        if (int c = std::strcmp(owner, n->pOwner))
            return c;
    if (name != n->pName)
        if (int c = std::strcmp(name, n->pName))
            return c;
    const unsigned a = TypeKey(type), b = TypeKey(n->Type);
    return a < b ? -1 : a > b ? 1 : 0;
}

// Where a key is in the array: the node, or the last node compared and how
// the key compares with it (Last is CMax when the array is empty).
struct Pos {
    s_Cssint_DepNode* Node = nullptr;
    uint32_t Last = 0;
    int Cmp = 0;
};

Pos Search(const s_CSS_DepListCtl& g, const char* owner, const char* name, int16_t type)
{
    Pos p;
    p.Last = g.CMax;
    if (g.CActive == 0 || !g.pList)
        return p;
    auto** list = reinterpret_cast<s_Cssint_DepNode**>(g.pList);
    int64_t lo = g.EStart, hi = static_cast<int64_t>(g.CMax) - 1;
    while (lo <= hi) {
        const int64_t mid = (lo + hi) / 2;
        const int c = KeyCmp(owner, name, type, list[mid]);
        p.Last = static_cast<uint32_t>(mid);
        p.Cmp = c;
        if (c == 0) {
            p.Node = list[mid];
            return p;
        }
        if (c < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return p;
}

// The failure exit of the graph routines: ErrCompId and RetCode, "Error
// Exit" (not for 7071) and, for -1, the report.
int16_t Failed(CssFrame& fr, const KqtSite& s, int16_t rc, const char* title, int32_t line)
{
    return fr.Result(CssFuncFail(&fr.f, s, rc, title, line));
}

// A code of our own with its insert text, the earlier code moved down a level.
int16_t Push(ENV_ThrdDesc* td, int32_t code, const char* insert, int16_t rc)
{
    KqtErrPush(&td->Edata, 1, code, insert);
    return rc;
}

}  // namespace

bool CssDepGateHeld(const s_CSS_IntDBAlias* pDBA)
{
    return std::find(t_gates.begin(), t_gates.end(), pDBA) != t_gates.end();
}

int16_t CssDepGateTake(s_CSS_IntDBAlias* pDBA, bool* took)
{
    *took = false;
    if (CssDepGateHeld(pDBA))
        return 0;
    if (!pDBA->DepCtl.ListGate)
        return KQT_FAILED;
    if (int16_t rc = envgfloc()->EnvClsGate(pDBA->DepCtl.ListGate))
        return rc;
    t_gates.push_back(pDBA);
    *took = true;
    return 0;
}

void CssDepGateGive(s_CSS_IntDBAlias* pDBA)
{
    auto it = std::find(t_gates.begin(), t_gates.end(), pDBA);
    if (it == t_gates.end())
        return;
    t_gates.erase(it);
    envgfloc()->EnvOpeGate(pDBA->DepCtl.ListGate);
}

int16_t CSSCacheLocDep(s_CSS_IntDBAlias* pDBA, const char* pOwner, const char* pName, int16_t Type,
                       s_Cssint_DepNode** ppNode)
{
    CssFrame fr;
    ENV_ThrdDesc* td = fr.Td();
    if (!td)
        return fr.Result(KQT_FAILED);
    CSS_ThrdBlk* tb = CssThreadBlock(td);
    const char* title = "Locate DepNode Failure";
    if (ppNode)
        *ppNode = nullptr;
    if (!tb || !pDBA || !ppNode)
        return Failed(fr, kLocSite, Push(td, tb ? CSSERR_INVALID_PARM : CSSERR_TBLKFAIL, tb ? "pDBA" : "CssThreadBlock",
                                         KQT_FAILED), title, __LINE__);
    if (KqtTrcEntryOn(&fr.f))
        KqtTrc(&fr.f, kLocSite, "STDE", __LINE__, "%s.%s.%s Type=%hd", pDBA->pName, Str(pOwner), Str(pName),
               static_cast<short>(Type));
    char reason[KQT_TOKEN_LEN];
    std::snprintf(reason, sizeof reason, "%1.30s.%1.30s", Str(pOwner), Str(pName));
    auto notFound = [&](int32_t line) {
        return CssQuietAnswer(fr, kLocSite, CSSERR_CACHENOTFND, false, reason, "Element Not Found", line);
    };
    if (!pOwner || !pName)
        return notFound(__LINE__);
    if (!tb->SrvRequest)
        if (int16_t rc = CSSBindChain(pDBA->AccFilter, CSS_LOCK_CREATOR, CSS_MODE_READ))
            return Failed(fr, kLocSite, rc, title, __LINE__);
    const char* owner = nullptr;
    const char* name = nullptr;
    for (auto [text, out] : {std::pair{pOwner, &owner}, std::pair{pName, &name}}) {
        int16_t rc = memgfloc()->MemSinkVerify(text, out, 0);
        if (rc == MEMERR_NOT_SUNK)
            return notFound(__LINE__);
        if (rc != 0)
            return Failed(fr, kLocSite, rc, title, __LINE__);
    }
    // An alias without a graph has no node.
    if (!pDBA->DepCtl.ListGate)
        return notFound(__LINE__);
    bool took = false;
    if (int16_t rc = CssDepGateTake(pDBA, &took))
        return Failed(fr, kLocSite, Push(td, CSSERR_DEPCTLGATEFAIL, "ListGateAcq", rc), title, __LINE__);
    int16_t rc = 0;
    try {
        const Pos p = Search(pDBA->DepCtl, owner, name, Type);
        *ppNode = p.Node;
    } catch (...) {
        rc = KQT_FAILED;
    }
    if (took)
        CssDepGateGive(pDBA);
    if (rc != 0)
        return Failed(fr, kLocSite, rc, title, __LINE__);
    if (!*ppNode)
        return notFound(__LINE__);
    if (KqtTrcExitOn(&fr.f))
        KqtTrc(&fr.f, kLocSite, "STDX", __LINE__, "Success Node=%p", static_cast<void*>(*ppNode));
    return fr.Result(0);
}

namespace {

// Makes room for one more node: a region of 2048 more slots, the nodes
// moved to its end. `ins` moves with them.
int16_t GrowArray(ENV_ThrdDesc* td, s_CSS_DepListCtl& g, uint32_t* ins)
{
    const uint32_t size = g.Size + CSS_DEP_SLOTS * static_cast<uint32_t>(sizeof(void*));
    void* region = nullptr;
    if (envgfloc()->EnvGetVStg(&region, size, CSS_HEAP_POOL, 0) != 0 || !region)
        return Push(td, CSSERR_CTLBLKFAIL, "GetVSTG NewGraphList", CSSERR_CTLBLKFAIL);
    const uint32_t cmax = size / static_cast<uint32_t>(sizeof(void*));
    const uint32_t estart = cmax - g.CActive;
    auto** to = static_cast<void**>(region);
    std::memcpy(to + estart, g.pList + g.EStart, static_cast<size_t>(g.CActive) * sizeof(void*));
    *ins += cmax - g.CMax;
    envgfloc()->EnvFreeVStg(g.pList, g.Size, CSS_HEAP_POOL);
    g.pList = to;
    g.Size = size;
    g.CMax = cmax;
    g.EStart = estart;
    return 0;
}

}  // namespace

int16_t CSSCacheAddDep(ENV_ThrdDesc* td, s_CSS_IntDBAlias* pDBA, const s_Cssint_DepNode* pTemplate,
                       s_Cssint_DepNode** ppNode)
{
    CssFrame fr;
    if (!td)
        td = fr.Td();
    const char* title = "Add DepNode Failure";
    if (ppNode)
        *ppNode = nullptr;
    if (!td || !pDBA || !pTemplate || !ppNode || !pDBA->DepCtl.pList)
        return Failed(fr, kAddSite, td ? Push(td, CSSERR_INVALID_PARM, "pDBA", KQT_FAILED) : KQT_FAILED, title,
                      __LINE__);
    s_CSS_DepListCtl& g = pDBA->DepCtl;
    try {
        const Pos p = Search(g, pTemplate->pOwner, pTemplate->pName, pTemplate->Type);
        if (p.Node) {
            *ppNode = p.Node;
            return fr.Result(0);
        }
        uint32_t ins = g.CActive == 0 ? g.CMax : p.Last + (p.Cmp > 0 ? 1 : 0);
        void* blk = nullptr;
        if (memgfloc()->MemEHeapAllocEntry(CssAnchor()->hDEPCache, sizeof(s_Cssint_DepNode), &blk) != 0 || !blk)
            return Failed(fr, kAddSite, Push(td, CSSERR_DEPCTLHEAPFAIL, "NewDepNode", CSSERR_DEPCTLHEAPFAIL), title,
                          __LINE__);
        auto* node = static_cast<s_Cssint_DepNode*>(blk);
        *node = *pTemplate;
        if (g.CActive == g.CMax) {
            if (int16_t rc = GrowArray(td, g, &ins)) {
                memgfloc()->MemEHeapFreeEntry(CssAnchor()->hDEPCache, sizeof *node, node);
                return Failed(fr, kAddSite, rc, title, __LINE__);
            }
        }
        if (g.CActive == 0) {
            g.pList[g.CMax - 1] = node;
            g.EStart = g.CMax - 1;
        } else if (ins == g.EStart) {
            g.pList[g.EStart - 1] = node;
            --g.EStart;
        } else {
            std::memmove(g.pList + g.EStart - 1, g.pList + g.EStart, static_cast<size_t>(ins - g.EStart) * sizeof(void*));
            g.pList[ins - 1] = node;
            --g.EStart;
        }
        ++g.CActive;
        *ppNode = node;
        return fr.Result(0);
    } catch (...) {
        td->Edata.ExtCode = td->Edata.ExtCode ? td->Edata.ExtCode : KQT_FAILED;
        return Failed(fr, kAddSite, static_cast<int16_t>(td->Edata.ExtCode & 0xFFFF), title, __LINE__);
    }
}

int16_t CSSBldDepObj(ENV_ThrdDesc* td, KQT_HHEAP hHeap, uint32_t Token, s_Cssint_DepNode* pNode,
                     s_CSSDep_Obj** ppTail, s_CSSDep_Obj** ppObj)
{
    CssFrame fr;
    (void)td;
    if (ppObj)
        *ppObj = nullptr;
    if (!pNode || !ppTail || !*ppTail || !ppObj)
        return fr.Result(KQT_FAILED);
    if (KqtTrcEntryOn(&fr.f))
        KqtTrc(&fr.f, kObjSite, "STDE", __LINE__, "%s.%s Type=%hd", pNode->pOwner, pNode->pName,
               static_cast<short>(pNode->Type));
    void* blk = nullptr;
    if (int16_t rc = memgfloc()->MemHeapAllocEntry(hHeap, sizeof(s_CSSDep_Obj), &blk); rc != 0 || !blk) {
        KqtTrc(&fr.f, kObjSite, "EXCP", __LINE__, "Error Exit");
        return fr.Result(rc != 0 ? rc : int16_t{KQT_FAILED});
    }
    auto* obj = static_cast<s_CSSDep_Obj*>(blk);
    obj->pOwner = pNode->pOwner;
    obj->pName = pNode->pName;
    obj->Type = pNode->Type;
    obj->pCacheRef = pNode;
    pNode->ScanToken = Token;
    pNode->pDepObj = obj;
    (*ppTail)->pNext = obj;
    *ppTail = obj;
    *ppObj = obj;
    return fr.Success(kObjSite, __LINE__);
}

// ---- the build ------------------------------------------------------------------------
namespace {

// A dependency of a creator's read, allocated before any is chained.
struct PendingDep {
    s_DepLink* Link;
};

struct DepBuild {
    CssFrame& Fr;
    ENV_ThrdDesc* Td;
    s_CSS_IntDBAlias* Dba = nullptr;
    s_RDBConnCB* Conn = nullptr;
    std::vector<const char*> Work;           // sunk creator names, in order
    bool WriteHeld = false;
    bool GateTook = false;
    KQT_HHEAP ReqHeap = 0;
    std::vector<s_DepLink*> Pending;         // links of the read under way
    std::vector<s_CSS_IntCID*> Others;       // creators met in it
    explicit DepBuild(CssFrame& fr) : Fr(fr), Td(fr.Td()) {}
    ~DepBuild()
    {
        for (s_DepLink* l : Pending)
            memgfloc()->MemEHeapFreeEntry(CssAnchor()->hDEPCache, sizeof *l, l);
        if (ReqHeap)
            memgfloc()->MemHeapClose(ReqHeap);
        if (GateTook)
            CssDepGateGive(Dba);
    }
    DepBuild(const DepBuild&) = delete;
    DepBuild& operator=(const DepBuild&) = delete;
};

int16_t Sink(ENV_ThrdDesc* td, const char* text, const char** out)
{
    if (memgfloc()->MemSinkString(text, out) != 0 || !*out)
        return Push(td, CSSERR_STRSINKFAIL, "ObjName", CSSERR_STRSINKFAIL);
    return 0;
}

// A creator of the alias, if cached: 0 (null when not), or -1.
int16_t LocCreator(DepBuild& b, const char* name, s_CSS_IntCID** cid)
{
    *cid = nullptr;
    const ERR_ExtErr saved = b.Td->Edata;
    int16_t rc = CSSCacheLocCid(b.Dba, nullptr, name, cid);
    if (rc == KQT_FAILED)
        return rc;
    if (rc != 0)
        *cid = nullptr;
    b.Td->Edata = saved;
    return 0;
}

// A creator met in the graph, cached from its name and the driver's id.
int16_t AddCreator(DepBuild& b, const char* name, int32_t intId, s_CSS_IntCID** cid)
{
    s_CSS_CidRec c{};
    c.pDBA = b.Dba;
    if (std::strlen(name) >= sizeof c.CName)
        return Push(b.Td, CSSERR_INVALID_PARM, "CIDName", CSSERR_INVALID_PARM);
    std::strcpy(c.CName, name);
    c.DBMSIntID = intId;
    c.CIDDelimNeeded = rdbgfloc()->RDBDelimNeeded(name, b.Conn) == 1;
    return CSSCacheAddCid(&c, cid);
}

int16_t FindOrAddCreator(DepBuild& b, const char* name, int32_t intId, s_CSS_IntCID** cid)
{
    if (int16_t rc = LocCreator(b, name, cid))
        return rc;
    return *cid ? 0 : AddCreator(b, name, intId, cid);
}

// The graph's gate and node array, made by the alias's first build.
int16_t OpenGraph(DepBuild& b)
{
    s_CSS_DepListCtl& g = b.Dba->DepCtl;
    if (g.ListGate)
        return 0;
    KQT_HGATE gate = 0;
    if (int16_t rc = envgfloc()->EnvCreGate(&gate))
        return Push(b.Td, CSSERR_DEPCTLGATEFAIL, "CreateFailed", rc);
    const uint32_t size = CSS_DEP_SLOTS * static_cast<uint32_t>(sizeof(void*));
    void* region = nullptr;
    if (int16_t rc = envgfloc()->EnvGetVStg(&region, size, CSS_HEAP_POOL, 0); rc != 0 || !region) {
        envgfloc()->EnvDelGate(gate);
        return Push(b.Td, CSSERR_CTLBLKFAIL, "GetVSTGErr DepGraphList", rc ? rc : int16_t{KQT_FAILED});
    }
    g.pList = static_cast<void**>(region);
    g.Size = size;
    g.CMax = CSS_DEP_SLOTS;
    g.CActive = 0;
    g.EStart = 0;
    g.ListGate = gate;
    return 0;
}

// A text of a driver entry: terminated within its field, and a creator name
// of at most 64 characters; otherwise 7011 naming the field.
int16_t EntryText(DepBuild& b, const char (&field)[CSS_DEP_NAME_LEN], const char* what, bool creator,
                  const char** out)
{
    const size_t n = strnlen(field, sizeof field);
    if (n == sizeof field || (creator && n > static_cast<size_t>(CSS_DEP_CID_MAX)))
        return Push(b.Td, CSSERR_INVALID_PARM, what, CSSERR_INVALID_PARM);
    return Sink(b.Td, field, out);
}

bool OracleSynonymOwner(const DepBuild& b, const s_CSS_DepEnt& e)
{
    return b.Dba->DBMSType == DBMS_ORACLE && ((e.ReqCIDIntId == 1 && e.ReqType == CSS_DEP_SYNONYM) ||
                                             (e.RefCIDIntId == 1 && e.RefType == CSS_DEP_SYNONYM));
}

int16_t Node(DepBuild& b, const char* owner, const char* name, int16_t type, s_Cssint_DepNode** out)
{
    s_Cssint_DepNode t{};
    t.pOwner = owner;
    t.pName = name;
    t.Type = type;
    return CSSCacheAddDep(b.Td, b.Dba, &t, out);
}

// One entry of the read: its creators, nodes and link (kept, not chained).
int16_t TakeEntry(DepBuild& b, const char* cur, const s_CSS_DepEnt& e)
{
    const char *reqCid = nullptr, *refCid = nullptr, *reqName = nullptr, *refName = nullptr;
    int16_t rc = 0;
    if ((rc = EntryText(b, e.ReqCIDName, "ReqCIDName", true, &reqCid)) ||
        (rc = EntryText(b, e.ReqName, "ReqName", false, &reqName)) ||
        (rc = EntryText(b, e.RefCIDName, "RefCIDName", true, &refCid)) ||
        (rc = EntryText(b, e.RefName, "RefName", false, &refName)))
        return rc;
    const bool reqOther = reqCid != cur;
    const char* otherName = reqOther ? reqCid : refCid != cur ? refCid : nullptr;
    if (otherName) {
        s_CSS_IntCID* other = nullptr;
        if ((rc = FindOrAddCreator(b, otherName, reqOther ? e.ReqCIDIntId : e.RefCIDIntId, &other)))
            return rc;
        // Its own read has put this dependency into the graph already.
        if (other->DepGraphBld)
            return 0;
        if (std::find(b.Others.begin(), b.Others.end(), other) == b.Others.end())
            b.Others.push_back(other);
        if (!OracleSynonymOwner(b, e) && std::find(b.Work.begin(), b.Work.end(), otherName) == b.Work.end())
            b.Work.push_back(otherName);
    }
    s_Cssint_DepNode *req = nullptr, *ref = nullptr;
    if ((rc = Node(b, reqCid, reqName, e.ReqType, &req)) || (rc = Node(b, refCid, refName, e.RefType, &ref)))
        return rc;
    void* blk = nullptr;
    if (memgfloc()->MemEHeapAllocEntry(CssAnchor()->hDEPCache, sizeof(s_DepLink), &blk) != 0 || !blk)
        return Push(b.Td, CSSERR_DEPCTLHEAPFAIL, "DepNodeLink", CSSERR_CRELNKERR);
    auto* l = static_cast<s_DepLink*>(blk);
    l->pReqNode = req;
    l->pRefNode = ref;
    l->ReqType = req->Type;
    l->RefType = ref->Type;
    l->DepMode = e.DepMode;
    b.Pending.push_back(l);
    return 0;
}

// Chains every link of the read, each at the head of its two chains.
void ChainLinks(DepBuild& b)
{
    for (s_DepLink* l : b.Pending) {
        l->pNextRef = l->pReqNode->pHocRef;
        l->pReqNode->pHocRef = l;
        CssDepCount(&l->pReqNode->RefCnt);
        l->pNextReq = l->pRefNode->pHocReq;
        l->pRefNode->pHocReq = l;
        CssDepCount(&l->pRefNode->ReqCnt);
    }
    b.Pending.clear();
    for (s_CSS_IntCID* c : b.Others)
        c->DepObjBld = 1;
}

// Asks the driver for one creator's dependencies: 0 with the chain in *req,
// or the driver's or the read's code.
int16_t AskDriver(DepBuild& b, s_CSS_IntCID* cid, const char* name, s_CSS_SrvRec* srv)
{
    if (KqtTrcLevelOn(&b.Fr.f, kDriverTraceLevel)) {
        char kind[5];
        KqtLevelKind(kDriverTraceLevel, kind);
        KqtTrc(&b.Fr.f, kBldSite, kind, __LINE__, "%s.%s", b.Dba->pName, name);
    }
    srv->SrvId = CSS_SRV_DEPENDENCIES;
    srv->pSrvDBA = b.Dba;
    s_SrvAcqDep& r = srv->SrvReq.SrvAcqDep;
    r.pDepOwner = name;
    r.DBMSIntID = cid ? cid->DBMSIntID : 0;
    if (memgfloc()->MemHeapOpen(&b.ReqHeap, 4, 0) != 0) {
        b.ReqHeap = 0;
        KqtErrPush(&b.Td->Edata, 0, CSSERR_CTLBLKFAIL, "OpenDepEntSetHeap");
        return CSSERR_CTLBLKFAIL;
    }
    r.hMemHeap = b.ReqHeap;
    CSS_DBMSFvec* v = CssConnVec(b.Conn);
    if (!v || !v->pCssExeDbmsSrv)
        return CSSERR_INFO_UNAVAIL;
    if (int16_t rc = CSSConsistStart(b.Conn, 2, 1))
        return rc;
    if (int16_t rc = rdbgfloc()->RDBCommitConn(b.Td, b.Conn))
        return rc;
    const int16_t drv = v->pCssExeDbmsSrv(b.Conn, srv);
    rdbgfloc()->RDBCommitConn(b.Td, b.Conn);
    CSSConsistEnd(b.Conn);
    return drv;
}

// Reads one creator of the work list into the graph; *out the creator.
int16_t ReadCreator(DepBuild& b, const char* name, s_CSS_IntCID** out)
{
    s_CSS_IntCID* cid = nullptr;
    int16_t rc = LocCreator(b, name, &cid);
    if (rc != 0)
        return rc;
    if (cid && cid->DepGraphBld) {
        *out = cid;
        return 0;
    }
    if (!b.WriteHeld) {
        if ((rc = CssHoldCreatorChains({b.Dba})))
            return rc;
        b.WriteHeld = true;
        // Another thread may have read it while this one waited.
        if ((rc = LocCreator(b, name, &cid)))
            return rc;
        if (cid && cid->DepGraphBld) {
            *out = cid;
            return 0;
        }
    }
    if ((rc = OpenGraph(b)))
        return rc;
    if (!b.GateTook && !CssDepGateHeld(b.Dba)) {
        if ((rc = CssDepGateTake(b.Dba, &b.GateTook)))
            return Push(b.Td, CSSERR_DEPCTLGATEFAIL, "ListGateAcq", rc);
    }
    s_CSS_SrvRec srv{};
    const int16_t drv = AskDriver(b, cid, name, &srv);
    if (!cid && (rc = AddCreator(b, name, srv.SrvReq.SrvAcqDep.DBMSIntID, &cid)))
        return rc;
    *out = cid;
    if (drv == CSSERR_CACHENOTFND) {
        // Not remembered: a later build asks again.
        KqtErrClear(&b.Td->Edata);
        memgfloc()->MemHeapClose(b.ReqHeap);
        b.ReqHeap = 0;
        return 0;
    }
    if (drv != 0)
        return drv;
    int entries = 0;
    b.Others.clear();
    for (const s_CSS_DepEnt* e = srv.SrvReq.SrvAcqDep.p1stRec; e; e = e->pNext, ++entries)
        if ((rc = TakeEntry(b, name, *e)))
            return rc;
    ChainLinks(b);
    memgfloc()->MemHeapClose(b.ReqHeap);
    b.ReqHeap = 0;
    cid->DepGraphBld = 1;
    if (entries > 0)
        cid->DepObjBld = 1;
    return 0;
}

}  // namespace

int16_t CSSCacheBldDepGraph(const char* pDBAliasName, const char* pCidName, s_CSS_IntCID** ppCid)
{
    CssFrame fr;
    ENV_ThrdDesc* td = fr.Td();
    if (!td || !CssThreadBlock(td))
        return fr.Result(KQT_FAILED);
    const char* title = "CID DepGraph Failure";
    if (KqtTrcEntryOn(&fr.f))
        KqtTrc(&fr.f, kBldSite, "STDE", __LINE__, "%s.%s", Str(pDBAliasName), Str(pCidName));
    if (ppCid)
        *ppCid = nullptr;
    DepBuild b(fr);
    if (int16_t rc = CSSCacheLocDBA(pDBAliasName, &b.Dba))
        return fr.Result(rc);
    if (b.Dba->DBMSType == DBMS_ODBC) {
        if (KqtTrcExitOn(&fr.f))
            KqtTrc(&fr.f, kBldSite, "STDX", __LINE__, "INFO UNAVAIL");
        return fr.Result(CSSERR_INFO_UNAVAIL);
    }
    // A creator name holds at most 64 characters.
    if (!ppCid || !pCidName || std::strlen(pCidName) > static_cast<size_t>(CSS_DEP_CID_MAX))
        return Failed(fr, kBldSite, Push(td, CSSERR_INVALID_PARM, "CIDName", CSSERR_INVALID_PARM), title, __LINE__);
    int16_t rc = 0;
    const char* first = nullptr;
    if ((rc = CssCtlgConn(b.Dba, &b.Conn)) || (rc = Sink(td, pCidName, &first)))
        return Failed(fr, kBldSite, rc, title, __LINE__);
    b.Work.push_back(first);
    s_CSS_IntCID* out = nullptr;
    for (size_t i = 0; i < b.Work.size(); ++i) {
        s_CSS_IntCID* cid = nullptr;
        if ((rc = ReadCreator(b, b.Work[i], &cid)))
            return Failed(fr, kBldSite, rc, title, __LINE__);
        if (i == 0)
            out = cid;
    }
    *ppCid = out;
    if (!out || !out->DepObjBld) {
        char reason[KQT_TOKEN_LEN];
        std::snprintf(reason, sizeof reason, "Deps for %s", pCidName);
        return CssQuietAnswer(fr, kBldSite, CSSERR_CACHENOTFND, false, reason, "Element Not Found", __LINE__);
    }
    return fr.Success(kBldSite, __LINE__);
}
