// fakedrvdep - the fake driver's dependency service (pCssExeDbmsSrv with
// service 0x10000): every dependency of its set in which the asked creator
// owns the required or the referring object, allocated from the request's
// heap. The compiled-in set has dependencies across creators, an Oracle
// public synonym (creator PUBLIC, internal id 1), a DB2 UDB function
// instance, and cycles; a test replaces it with its own and scripts single
// creators' answers.
#include "cssint.h"
#include "cssobj.h"
#include "fakedrv.h"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

const FakeDrvDep kDeps[] = {
    // views on tables, one across creators
    {"KQTDEMO", "CUSTOMER", CSS_DEP_TABLE, "KQTDEMO", "CUST_CITY", CSS_DEP_VIEW},
    {"KQTDEMO", "ORDERS", CSS_DEP_TABLE, "KQTDEMO", "ORDER_CUST", CSS_DEP_VIEW},
    {"KQTDEMO", "CUSTOMER", CSS_DEP_TABLE, "KQTDEMO", "ORDER_CUST", CSS_DEP_VIEW},
    {"KQTDEMO", "CUSTOMER", CSS_DEP_TABLE, "SALES", "CUST_REGION", CSS_DEP_VIEW},
    {"SALES", "REGION", CSS_DEP_TABLE, "SALES", "CUST_REGION", CSS_DEP_VIEW},
    // a trigger on ORDERS that updates REGION and draws from a sequence
    {"KQTDEMO", "ORDERS", CSS_DEP_TABLE, "KQTDEMO", "ORD_AUDIT", CSS_DEP_TRIGGER},
    {"SALES", "REGION", CSS_DEP_TABLE, "KQTDEMO", "ORD_AUDIT", CSS_DEP_TRIGGER},
    {"KQTDEMO", "ORDER_SEQ", CSS_DEP_SEQUENCE, "KQTDEMO", "ORD_AUDIT", CSS_DEP_TRIGGER},
    // a public synonym
    {"KQTDEMO", "ORDERS", CSS_DEP_TABLE, "PUBLIC", "ORDERS", CSS_DEP_SYNONYM},
    // a procedure using an instance of a function, in a package
    {"KQTDEMO", "TAX", CSS_DEP_FUNCTION, "KQTDEMO", "TAX_I", CSS_DEP_FUNCINST},
    {"KQTDEMO", "TAX_I", CSS_DEP_FUNCINST, "KQTDEMO", "BILL", CSS_DEP_PROCEDURE},
    {"KQTDEMO", "ORDERS", CSS_DEP_TABLE, "KQTDEMO", "BILL", CSS_DEP_PROCEDURE},
    {"KQTDEMO", "BILL", CSS_DEP_PROCEDURE, "KQTDEMO", "BILLING", CSS_DEP_PACKAGE},
    // a cycle across two creators, and a procedure calling itself
    {"LAB", "STEP_B", CSS_DEP_PROCEDURE, "LAB", "STEP_A", CSS_DEP_PROCEDURE},
    {"SALES", "STEP_C", CSS_DEP_PROCEDURE, "LAB", "STEP_B", CSS_DEP_PROCEDURE},
    {"LAB", "STEP_A", CSS_DEP_PROCEDURE, "SALES", "STEP_C", CSS_DEP_PROCEDURE},
    {"LAB", "RECURSE", CSS_DEP_PROCEDURE, "LAB", "RECURSE", CSS_DEP_PROCEDURE},
};

struct Dep {
    std::string ReqOwner, ReqName, RefOwner, RefName;
    int16_t ReqType, RefType, Mode;
};

std::mutex g_mu;
std::vector<Dep> g_deps;
bool g_scripted;
std::map<std::string, int16_t> g_answers;   // upper-cased creator -> its answer
std::map<std::string, int> g_asked;
std::vector<std::string> g_creators;        // internal ids: 10 + position

std::string Key(const char* s)
{
    std::string k = s ? s : "";
    for (char& c : k)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return k;
}

void Load(const FakeDrvDep* deps, int n)
{
    g_deps.clear();
    for (int i = 0; i < n; ++i) {
        const FakeDrvDep& d = deps[i];
        g_deps.push_back({d.ReqOwner, d.ReqName, d.RefOwner, d.RefName, d.ReqType, d.RefType, d.Mode});
    }
}

void EnsureLoaded()
{
    if (!g_scripted && g_deps.empty())
        Load(kDeps, static_cast<int>(sizeof kDeps / sizeof kDeps[0]));
}

// The creator's internal id: the owner of the public synonyms is 1.
int32_t CidId(const std::string& name)
{
    if (Key(name.c_str()) == "PUBLIC")
        return 1;
    for (size_t i = 0; i < g_creators.size(); ++i)
        if (g_creators[i] == Key(name.c_str()))
            return static_cast<int32_t>(10 + i);
    g_creators.push_back(Key(name.c_str()));
    return static_cast<int32_t>(10 + g_creators.size() - 1);
}

// A text in a field of the entry; one that does not fit fills it without a zero.
template <size_t N>
void Put(char (&field)[N], const std::string& text)
{
    const size_t n = text.size() < N ? text.size() : N;
    std::memcpy(field, text.data(), n);
    if (n < N)
        field[n] = '\0';
}

void DepSet(const FakeDrvDep* deps, int n)
{
    std::lock_guard<std::mutex> lk(g_mu);
    g_scripted = deps != nullptr;
    g_deps.clear();
    if (deps)
        Load(deps, n);
}

void DepAnswer(const char* creator, int16_t rc)
{
    std::lock_guard<std::mutex> lk(g_mu);
    g_answers[Key(creator)] = rc;
}

int DepAsked(const char* creator)
{
    std::lock_guard<std::mutex> lk(g_mu);
    auto it = g_asked.find(Key(creator));
    return it == g_asked.end() ? 0 : it->second;
}

}  // namespace

int16_t FakeDepServe(s_CSS_SrvRec* srv)
{
    s_SrvAcqDep& q = srv->SrvReq.SrvAcqDep;
    if (!q.pDepOwner || !q.hMemHeap)
        return KQT_FAILED;
    std::lock_guard<std::mutex> lk(g_mu);
    EnsureLoaded();
    const std::string owner = Key(q.pDepOwner);
    ++g_asked[owner];
    if (q.DBMSIntID == 0)
        q.DBMSIntID = CidId(owner);
    auto answer = g_answers.find(owner);
    if (answer != g_answers.end() && answer->second != 0)
        return answer->second;
    s_CSS_DepEnt* last = nullptr;
    for (const Dep& d : g_deps) {
        if (Key(d.ReqOwner.c_str()) != owner && Key(d.RefOwner.c_str()) != owner)
            continue;
        void* blk = nullptr;
        if (memgfloc()->MemHeapAllocEntry(q.hMemHeap, sizeof(s_CSS_DepEnt), &blk) != 0)
            return CSSERR_CTLBLKFAIL;
        auto* e = static_cast<s_CSS_DepEnt*>(blk);
        Put(e->ReqCIDName, d.ReqOwner);
        Put(e->ReqName, d.ReqName);
        Put(e->RefCIDName, d.RefOwner);
        Put(e->RefName, d.RefName);
        e->ReqCIDIntId = CidId(d.ReqOwner);
        e->RefCIDIntId = CidId(d.RefOwner);
        e->ReqType = d.ReqType;
        e->RefType = d.RefType;
        e->DepMode = d.Mode;
        (last ? last->pNext : q.p1stRec) = e;
        last = e;
        ++q.RecCnt;
    }
    if (q.RecCnt == 0 && answer == g_answers.end())
        return CSSERR_CACHENOTFND;
    return 0;
}

void FakeDepFill(FakeDrvCtl* ctl)
{
    ctl->DepSet = DepSet;
    ctl->DepAnswer = DepAnswer;
    ctl->DepAsked = DepAsked;
}

void FakeDepReset()
{
    std::lock_guard<std::mutex> lk(g_mu);
    g_deps.clear();
    g_scripted = false;
    g_answers.clear();
    g_asked.clear();
    g_creators.clear();
}
