// fakedrvmvsr - the fake driver's relationships as a DB2 for MVS driver
// reads them, for an asking alias of DBMS type '2': the relationships of a
// creator or of the whole alias (pCssGetRelSet, with the parent key's index,
// the key column count and the catalog's time stamp), their key columns by
// column number (pCssGetConSet, form 2, for two creators or the alias), and
// one relationship's key lists answered from its copy of kind 'D' in the
// directory (form 3): 7012 when there is none, 7072 when its time stamp is
// not the link's. Other products' aliases get 7071 as before.
#include "cssint.h"
#include "cssrel.h"
#include "fakedrv.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

// ServeRelSet hands out only the first 19 characters, which drops the fraction ".000001".
constexpr const char* kStamp = "2026-01-02-03.04.05.000001";

const FakeDrvMvsKey kKey2[] = {{2, 1}};
const FakeDrvMvsKey kKey1[] = {{1, 1}};
const FakeDrvMvsKey kKey3[] = {{3, 1}};
const FakeDrvMvsKey kKeyMore[] = {{2, 1}, {1, 1}};
const FakeDrvMvsKey kKeyPos[] = {{2, 3}};

// FK_NOKEY has no key columns, so it appears in the relationship set but adds nothing to the key
// column list. FK_DOCS_A and FK_DOCS_B differ only in name. FK_BAD_MORE claims one column but
// carries two keys, so column count and key list disagree there.
const FakeDrvMvsRel kDefault[] = {
    {"KQTDEMO", "CUSTOMER", "KQTDEMO", "ORDERS", "FK_ORD_CUST", 1, "", "", kStamp, 'C', kKey2, 1},
    {"KQTDEMO", "CUSTOMER", "SALES", "REGION", "FK_REG_CUST", 1, "DSNDB04", "PK_CUSTOMER", kStamp, 'R', kKey1, 1},
    {"SYSIBM", "SYSTABLES", "SYSIBM", "SYSCOLAUTH", "DSNAT#AF", 1, "", "", kStamp, 'C', kKey1, 1},
    {"SYSIBM", "SYSTABLES", "SYSIBM", "SYSVLTREE", "DSNVT#VL", 1, "", "", kStamp, 'C', kKey1, 1},
    {"KQTDEMO", "CUSTOMER", "LAB", "NOKEY", "FK_NOKEY", 0, "", "", kStamp, 'R', nullptr, 0},
    {"KQTDEMO", "CUSTOMER", "LAB", "DOCS", "FK_DOCS_A", 1, "", "", kStamp, 'R', kKey3, 1},
    {"KQTDEMO", "CUSTOMER", "LAB", "DOCS", "FK_DOCS_B", 1, "", "", kStamp, 'R', kKey3, 1},
    {"KQTDEMO", "CUSTOMER", "KQTDEMO", "ORDERS", "FK_BAD_MORE", 1, "", "", kStamp, 'R', kKeyMore, 2},
    {"KQTDEMO", "CUSTOMER", "KQTDEMO", "ORDERS", "FK_BAD_POS", 1, "", "", kStamp, 'R', kKeyPos, 1},
};

// Guards the three variables below; they are read and changed only with it held.
std::mutex g_mu;
const FakeDrvMvsRel* g_rels = kDefault;
int g_numRels = sizeof kDefault / sizeof kDefault[0];
std::map<std::string, std::string> g_stamps;   // time stamps changed by the test

// The array is not copied, so the test must keep it alive while it is set. Null brings back
// kDefault and ignores n. Changed time stamps are dropped under the same lock, so none of them
// carries over to the new rows.
void SetRels(const FakeDrvMvsRel* rels, int n)
{
    std::lock_guard<std::mutex> lk(g_mu);
    g_rels = rels ? rels : kDefault;
    g_numRels = rels ? n : static_cast<int>(sizeof kDefault / sizeof kDefault[0]);
    g_stamps.clear();
}

// Stamps are kept by relationship name alone, so relationships of the same name share one. A null
// rel drops all changes; a null stamp stores an empty one, which then replaces the row's own.
void SetStamp(const char* rel, const char* stamp)
{
    std::lock_guard<std::mutex> lk(g_mu);
    if (!rel)
        g_stamps.clear();
    else
        g_stamps[rel] = stamp ? stamp : "";
}

// Copies rows and stamps under one lock, so a caller gets a matching pair and can loop without
// holding the mutex. The copied rows still point to the original key arrays.
std::vector<FakeDrvMvsRel> Rels(std::map<std::string, std::string>* stamps)
{
    std::lock_guard<std::mutex> lk(g_mu);
    *stamps = g_stamps;
    return {g_rels, g_rels + g_numRels};
}

bool Mvs(const s_CSS_IntDBAlias* dba) { return dba && dba->DBMSType == DBMS_DB2MVS; }

void Put(char* field, size_t n, const char* text) { std::snprintf(field, n, "%s", text ? text : ""); }

// A relationship belongs to a creator on either side. With the default rows SALES selects just
// FK_REG_CUST, as its dependent, and LAB selects three; "%" selects all.
bool OfCreator(const FakeDrvMvsRel& r, const char* cid)
{
    return std::strcmp(cid, "%") == 0 || std::strcmp(r.ParCid, cid) == 0 || std::strcmp(r.DepCid, cid) == 0;
}

int16_t ServeRelSet(CSS_Cid_RelSet* req)
{
    if (!Mvs(req->pDBA))
        return CSSERR_CACHENOTFND;
    std::map<std::string, std::string> stamps;
    const std::vector<FakeDrvMvsRel> rels = Rels(&stamps);
    CSS_Cid_RelEnt** tail = &req->pRel;
    int n = 0;
    for (const FakeDrvMvsRel& r : rels) {
        // A null creator name becomes "", which matches none of the default rows and so ends in
        // 7071.
        if (!OfCreator(r, req->pCIDName ? req->pCIDName : ""))
            continue;
        int16_t rc = 0;
        auto* e = NewElement<CSS_Cid_RelEnt>(req->hMemHeap, &rc);
        if (!e)
            return rc;
        Put(e->ParCIDName, sizeof e->ParCIDName, r.ParCid);
        Put(e->DepCIDName, sizeof e->DepCIDName, r.DepCid);
        Put(e->ParTblName, sizeof e->ParTblName, r.ParTbl);
        Put(e->DepTblName, sizeof e->DepTblName, r.DepTbl);
        Put(e->RelName, sizeof e->RelName, r.Name);
        Put(e->ParDbName, sizeof e->ParDbName, r.ParDb);
        Put(e->DepDbName, sizeof e->DepDbName, r.DepDb);
        auto s = stamps.find(r.Name);
        // A stamp changed by the test wins over the row's own; both are cut to 19 characters.
        std::snprintf(e->TimeStamp, sizeof e->TimeStamp, "%.19s", s != stamps.end() ? s->second.c_str() : r.TimeStamp);
        e->ColCount = r.ColCount;
        e->DeleteRule = static_cast<uint8_t>(r.DeleteRule);
        e->UpdateRule = 'R';
        e->Enabled = 1;
        // n counts the selected rows, so the ids depend on the filter: FK_REG_CUST gets 100 and
        // 200 when SALES asks, but 101 and 201 with "%". The two ranges stay apart for up to 100
        // rows.
        e->ParConIntId = 100 + n;
        e->DepConIntId = 200 + n;
        *tail = e;
        tail = &e->pNext;
        ++n;
    }
    req->NumRels = static_cast<int16_t>(n);
    return n ? 0 : CSSERR_CACHENOTFND;
}

KQT_HHEAP RecHeap()
{
    void* a = nullptr;
    envgfloc()->EnvGetCompDB(0, KQT_COMP_CSS, &a);
    return static_cast<CSS_DescBlk*>(a)->hRECCache;
}

// The size is worked out again from NumCols, so that must be unchanged since the allocation. The
// heap must be the one handed to IntGetKQTRel; a null list is skipped.
void FreeList(s_RDBRelIntColList* l)
{
    if (l)
        memgfloc()->MemEHeapFreeEntry(RecHeap(), RdbRelColListSize(l->NumCols), l);
}

// One relationship's key lists from its copy in the directory.
int16_t ServeFromCopy(CSS_RelConSet* req)
{
    const s_CSS_Rel_Link* l = req->pRLnk;
    if (!l || !l->Rptr.Lnk.pDepCID)
        return KQT_FAILED;
    const s_CSS_IntCID* dep = l->Rptr.Lnk.pDepCID;
    s_RDBRelIntHdr def{};
    // The copy is looked up under the dependent side: its alias, creator and table, then the
    // relationship name. The column lists come from the record heap.
    int16_t rc = dssgfloc()->IntGetKQTRel(dep->pDBAlias->pName, dep->pCIDName, l->pDepTblName, l->pRelName,
                                          DSS_REL_MVS, &def, RecHeap());
    if (rc == DSS_NOT_FOUND)
        return CSSERR_FK_NOT_FOUND;
    if (rc != 0)
        return rc;
    if (std::strcmp(def.ModDateTime, req->pTimeStamp ? req->pTimeStamp : "") != 0) {
        // Until they are handed to the request the lists belong to this function, so a stamp that
        // differs has to free both before returning.
        FreeList(def.pParColList);
        FreeList(def.pDepColList);
        return CSSERR_BADTIMESTAMP;
    }
    req->CType = 3;
    // From here on the request holds both lists, and nothing in this function frees them any more.
    req->pRDepCol = def.pDepColList;
    req->pRParCol = def.pParColList;
    return 0;
}

int16_t ServeConSet(CSS_RelConSet* req)
{
    if (!Mvs(req->pDBA))
        return CSSERR_CACHENOTFND;
    if (req->PType == 0)
        return ServeFromCopy(req);
    // PType 2 takes every creator, any other value but 0 the creator in pPCID. Without a pPCID the
    // empty name matches no default row.
    const char* cid = req->PType == 2 ? "%" : req->pPCID ? req->pPCID->pCIDName : "";
    std::map<std::string, std::string> stamps;
    req->CType = 2;
    CSS_Rel_ConMVS** tail = &req->pMCon;
    // Key column entries carry no time stamp, so stamps is filled only because Rels asks for it.
    for (const FakeDrvMvsRel& r : Rels(&stamps)) {
        if (!OfCreator(r, cid))
            continue;
        // Each key column gives one element: FK_BAD_MORE gives two, FK_NOKEY none. If only
        // relationships without keys are selected, the answer is therefore 7071.
        for (int k = 0; k < r.NumKeys; ++k) {
            int16_t rc = 0;
            auto* e = NewElement<CSS_Rel_ConMVS>(req->hMemHeap, &rc);
            if (!e)
                return rc;
            Put(e->CIDName, sizeof e->CIDName, r.DepCid);
            Put(e->TblName, sizeof e->TblName, r.DepTbl);
            Put(e->RelName, sizeof e->RelName, r.Name);
            e->ColSeq = r.Keys[k].ColSeq;
            e->ColIdx = r.Keys[k].ColIdx;
            *tail = e;
            tail = &e->pNext;
            // Counts on from the caller's value, which must be 0 for the return code below to be
            // right.
            ++req->NumRecs;
        }
    }
    return req->NumRecs ? 0 : CSSERR_CACHENOTFND;
}

}  // namespace

FakeDrvServer FakeMvsRelServer(int slot)
{
    switch (slot) {
    case static_cast<int>(CssDrvSlot(52)):
        return [](int, void*, void* req, void*, int16_t) { return ServeRelSet(static_cast<CSS_Cid_RelSet*>(req)); };
    case static_cast<int>(CssDrvSlot(56)):
        return [](int, void*, void* req, void*, int16_t) { return ServeConSet(static_cast<CSS_RelConSet*>(req)); };
    default:
        return nullptr;
    }
}

// Gives the test its two hooks through the control block, so it can swap rows and stamps without
// seeing this file's globals.
void FakeMvsRelFill(FakeDrvCtl* ctl)
{
    ctl->MvsRelSet = SetRels;
    ctl->MvsStamp = SetStamp;
}

// Null brings back the default rows and also clears the changed time stamps; the count is ignored.
void FakeMvsRelReset() { SetRels(nullptr, 0); }
