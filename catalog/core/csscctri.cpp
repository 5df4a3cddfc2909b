// csscctri - routines (procedures, functions, packages) cached under their
// creators on the pattern of the sequence cache; the triggers of a table,
// loaded all at once on the table record; and the texts of views, triggers
// and routines, read from the catalog on demand and handed to the caller.
#include "cssnobj.h"

#include <cstdio>

// ---- routines --------------------------------------------------------------------------

namespace {

// Records of these types go to the shared CssNob calls as plain void pointers, so pName, and pCid
// in a package, must sit where CssNobHead has it. Moving such a field stops the build here, not at
// run time.
static_assert(offsetof(s_CSSIntPrc, pName) == offsetof(CssNobHead, pName) &&
              offsetof(s_CSSIntFun, pName) == offsetof(CssNobHead, pName) &&
              offsetof(s_CSSIntPkg, pName) == offsetof(CssNobHead, pName) &&
              offsetof(s_CSSIntPkg, pCid) == offsetof(CssNobHead, pCid));

// Starts each load from a zeroed request, so nothing of an earlier answer survives. ReqOwner,
// ReqName and ReqCidNum point into l.Req itself, which lets shared code work with the owner, name
// and creator number without knowing the request type. A copy of the load would still point into
// the first one.
void PrepareRoutine(CssNobLoad& l, char subType)
{
    l.Req.Prc = s_CSS_ProcRec{};
    l.Req.Prc.pDBA = l.Dba;
    l.Req.Prc.ReqType = 'B';
    l.Req.Prc.SubType = subType;
    l.ReqOwner = l.Req.Prc.Owner;
    l.ReqName = l.Req.Prc.Name;
    l.ReqCidNum = &l.Req.Prc.CidIntId;
}

// One test serves all three kinds, because the driver answers procedures, functions and packages
// through the same member and tells them apart by SubType.
bool HasPrcMember(const CSS_DBMSFvec* v) { return v->pCssGetPrcData != nullptr; }
int16_t AskPrc(const CSS_DBMSFvec* v, CssNobLoad& l) { return v->pCssGetPrcData(l.Conn, &l.Req.Prc); }

// The driver's internalise member decides whether the routine is cached.
template <class Rec, class Member>
int16_t Internalise(CssNobLoad& l, Rec* rec, Member CSS_DBMSFvec::*member)
{
    // A missing vector or member counts as consent and gives 0. Otherwise the driver's code goes
    // back unchanged, and a nonzero one makes the fill fail.
    CSS_DBMSFvec* v = CssAliasVector(l.Dba);
    return v && v->*member ? (v->*member)(rec, &l.Req.Prc, 0) : 0;
}

// A procedure or function record from the answer: the name under `label`,
// the text length and the DB2 UDB drivers' description chain (`from` the
// answer into `db2`), then the driver's internalise `member`.
template <class Rec>
int16_t FillCallable(CssNobLoad& l, void* out, const char* label, void* s_CSS_ProcRec::*from, void* Rec::*db2,
                     int16_t (*CSS_DBMSFvec::*member)(Rec*, s_CSS_ProcRec*, int16_t))
{
    auto* x = static_cast<Rec*>(out);
    s_CSS_ProcRec& r = l.Req.Prc;
    // The name is stored first, so a failure here ends the fill before the driver's internalise
    // member has seen the record.
    if (!CssNobSink(l.Td, r.Name, &x->pName, label))
        return CSSERR_STRSINKFAIL;
    x->DBMSIntId = r.DBMSIntId;
    x->TextLen = r.TextPLen;
    // Only the pointer is taken over, so record and answer refer to the same chain. The two member
    // pointers pair the fields: pDB2Proc goes to pDB2Proc for a procedure, pDB2Fun to pDB2Func for
    // a function.
    x->*db2 = r.*from;
    x->DB2Cnt = r.DB2Cnt;
    // Runs last because the driver's member receives the record together with the answer and
    // should find the common fields already set.
    return Internalise(l, x, member);
}

int16_t FillPrc(CssNobLoad& l, void* out)
{
    return FillCallable(l, out, "ProcName", &s_CSS_ProcRec::pDB2Proc, &s_CSSIntPrc::pDB2Proc,
                        &CSS_DBMSFvec::pCssIntPRCProc);
}

int16_t FillFun(CssNobLoad& l, void* out)
{
    return FillCallable(l, out, "FuncName", &s_CSS_ProcRec::pDB2Fun, &s_CSSIntFun::pDB2Func,
                        &CSS_DBMSFvec::pCssIntFUNProc);
}

int16_t FillPkg(CssNobLoad& l, void* out)
{
    // A package has two texts, so it carries two lengths and ORAIntBdy as well as DBMSIntId, and
    // does not fit FillCallable, which handles a single length and a description chain.
    auto* p = static_cast<s_CSSIntPkg*>(out);
    s_CSS_ProcRec& r = l.Req.Prc;
    if (!CssNobSink(l.Td, r.Name, &p->pName, "PkgName"))
        return CSSERR_STRSINKFAIL;
    p->DBMSIntId = r.DBMSIntId;
    p->ORAIntBdy = r.ORAIntBdy;
    p->TextPLen = r.TextPLen;
    p->TextBLen = r.TextBLen;
    return Internalise(l, p, &CSS_DBMSFvec::pCssIntPKGProc);
}

// The entries are positional and must follow the field order of CssNobKind. The first lambda
// yields the address of the creator's pPrc, not its value, so shared code can change the head of
// that chain. The record size given here has to belong to the type that FillPrc casts to.
const CssNobKind kPrc = {
    "csscctri", "CSSLocatePrc", "CSSCacheAddPrc", "CSSCacheDelPrc",
    "Locate Procedure Failure", "Add Procedure Failure", "Delete Procedure Failure",
    "Old CID", "New CID", false, CSS_GATE_PROCEDURE, sizeof(s_CSSIntPrc), "FreePrcRec",
    [](s_CSS_IntCID* c) { return reinterpret_cast<void**>(&c->pPrc); },
    [](CssNobLoad& l) { PrepareRoutine(l, 'P'); }, HasPrcMember, AskPrc, FillPrc,
};
const CssNobKind kFun = {
    "csscctri", "CSSLocateFun", "CSSCacheAddFun", "CSSCacheDelFun",
    "Locate Function Failure", "Add Function Failure", "Delete Function Failure",
    "Old CID", "New CID", false, CSS_GATE_FUNCTION, sizeof(s_CSSIntFun), "FreeFunRec",
    [](s_CSS_IntCID* c) { return reinterpret_cast<void**>(&c->pFun); },
    [](CssNobLoad& l) { PrepareRoutine(l, 'F'); }, HasPrcMember, AskPrc, FillFun,
};
// Packages are requested as 'O', since 'P' already means a procedure. Prepare uses the same three
// letters when it asks for texts, so a change has to be made in both places.
const CssNobKind kPkg = {
    "csscctri", "CSSLocatePkg", "CSSCacheAddPkg", "CSSCacheDelPkg",
    "Locate Package Failure", "Add Package Failure", "Delete Package Failure",
    "Old CID", "New CID", false, CSS_GATE_PACKAGE, sizeof(s_CSSIntPkg), "FreePkgRec",
    [](s_CSS_IntCID* c) { return reinterpret_cast<void**>(&c->pPkg); },
    [](CssNobLoad& l) { PrepareRoutine(l, 'O'); }, HasPrcMember, AskPrc, FillPkg,
};

}  // namespace

// This and the wrappers below only tie a kind to its record type. The cast to void** takes away
// the compiler's check, so the kind passed must be the one whose record the output pointer names.
int16_t CSSLocatePrc(const char* pDBAName, const char* pCidName, const char* pName, s_CSSIntPrc** ppPrc)
{
    return CssNobLocate(kPrc, pDBAName, pCidName, pName, reinterpret_cast<void**>(ppPrc));
}
int16_t CSSLocateFun(const char* pDBAName, const char* pCidName, const char* pName, s_CSSIntFun** ppFun)
{
    return CssNobLocate(kFun, pDBAName, pCidName, pName, reinterpret_cast<void**>(ppFun));
}
int16_t CSSLocatePkg(const char* pDBAName, const char* pCidName, const char* pName, s_CSSIntPkg** ppPkg)
{
    return CssNobLocate(kPkg, pDBAName, pCidName, pName, reinterpret_cast<void**>(ppPkg));
}
int16_t CSSCacheAddPrc(s_CSS_IntDBAlias* pDBA, s_CSS_IntCID* pCid, s_CSS_CidRec* pCrec, const char* pName,
                       s_CSSIntPrc** ppPrc)
{
    return CssNobAdd(kPrc, pDBA, pCid, pCrec, pName, reinterpret_cast<void**>(ppPrc));
}
int16_t CSSCacheAddFun(s_CSS_IntDBAlias* pDBA, s_CSS_IntCID* pCid, s_CSS_CidRec* pCrec, const char* pName,
                       s_CSSIntFun** ppFun)
{
    return CssNobAdd(kFun, pDBA, pCid, pCrec, pName, reinterpret_cast<void**>(ppFun));
}
int16_t CSSCacheAddPkg(s_CSS_IntDBAlias* pDBA, s_CSS_IntCID* pCid, s_CSS_CidRec* pCrec, const char* pName,
                       s_CSSIntPkg** ppPkg)
{
    return CssNobAdd(kPkg, pDBA, pCid, pCrec, pName, reinterpret_cast<void**>(ppPkg));
}
int16_t CSSCacheDelPrc(s_CSS_IntCID* pCid, s_CSSIntPrc* pPrc) { return CssNobDelete(kPrc, pCid, pPrc); }
int16_t CSSCacheDelFun(s_CSS_IntCID* pCid, s_CSSIntFun* pFun) { return CssNobDelete(kFun, pCid, pFun); }
int16_t CSSCacheDelPkg(s_CSS_IntCID* pCid, s_CSSIntPkg* pPkg) { return CssNobDelete(kPkg, pCid, pPkg); }

// ---- triggers ----------------------------------------------------------------------------

namespace {

const KqtSite kGetTriSite{KQT_COMP_CSS, "csscctri", "CSSGetTblTri"};
// TriFail recognises the load by comparing Func with the one held here, so CSSCacheAddTri has to
// pass this site for its "no triggers" result to stay out of the trace.
const KqtSite kAddTriSite{KQT_COMP_CSS, "csscctri", "CSSCacheAddTri"};
const KqtSite kDelTriSite{KQT_COMP_CSS, "csscctri", "CSSCacheDelTri"};
const KqtSite kTextSite{KQT_COMP_CSS, "csscctri", "CSSAcquireText"};

// The error exit of the trigger and text functions; only the load keeps
// its 7071 ("no triggers") out of the trace.
int16_t TriFail(CssFrame& fr, const KqtSite& s, int16_t rc, const char* title, int32_t line)
{
    return CssNobExit(fr, s, rc, title, line, rc == CSSERR_CACHENOTFND && s.Func == kAddTriSite.Func);
}

// Accepts an empty chain. The next pointer is read before the entry is freed, because it lives
// inside that entry. Entries must come from hRECCache, where BuildTriggers allocates them.
void FreeTriChain(s_CSS_IntTri* t)
{
    while (t) {
        s_CSS_IntTri* next = t->pNext;
        memgfloc()->MemEHeapFreeEntry(CssAnchor()->hRECCache, sizeof *t, t);
        t = next;
    }
}

// The cached records of the driver's elements, in the reverse of its order.
int16_t BuildTriggers(ENV_ThrdDesc* td, s_CSS_IntTbl* tbl, const s_CSS_TrigRec& req, s_CSS_IntTri** chain)
{
    *chain = nullptr;
    CSS_DBMSFvec* v = CssAliasVector(tbl->pDBAlias);
    int n = 0;
    // Both the end of the list and NumRec stop the loop: with NumRec 3 and five elements linked,
    // three records are built.
    for (s_CSS_TrigSet* e = req.pTrgSet; e && n < req.NumRec; e = e->pNext, ++n) {
        void* blk = nullptr;
        int16_t rc = memgfloc()->MemEHeapAllocEntry(CssAnchor()->hRECCache, sizeof(s_CSS_IntTri), &blk);
        if (rc != 0) {
            KqtErrPush(&td->Edata, 1, CSSERR_CREIDXERR, "HeapAllocFail");
            return rc;
        }
        auto* t = static_cast<s_CSS_IntTri*>(blk);
        // The record joins the chain before it is filled, so every later error return leaves it
        // where the caller's FreeTriChain finds it. That needs no more than a valid pNext. Pushing
        // at the head is what reverses the order: elements 1, 2, 3 become 3, 2, 1.
        t->pNext = *chain;
        *chain = t;
        // Forces an end on both names in the driver's element before they are read as strings. A
        // name that fills its whole array loses its last character.
        e->Owner[CSS_NAME_LEN - 1] = e->Name[CSS_NAME_LEN - 1] = '\0';
        if (!CssNobSink(td, e->Owner, &t->pOwner, "TriText") || !CssNobSink(td, e->Name, &t->pName, "TriText"))
            return CSSERR_STRSINKFAIL;
        // The way back from a trigger to its table; Prepare relies on it to find the alias and
        // table when the trigger's text is requested.
        t->pTbl = tbl;
        t->DBMSIntId = e->DBMSIntId;
        t->TextLen = e->TextLen;
        t->Enabled = e->Enabled;
        t->Append = e->Append;
        t->Ins = e->Ins;
        t->Upd = e->Upd;
        t->Del = e->Del;
        t->Timing = e->Timing;
        t->Mode = e->Mode;
        t->ObjState = e->ObjState;
        // The member is optional. A nonzero answer for one trigger fails the whole load, so a
        // table gets all the triggers read or none.
        if (v && v->pCssIntTRIProc && (rc = v->pCssIntTRIProc(t, e, 0)) != 0)
            return rc;
    }
    return 0;
}

// The driver's read of the table's triggers into a work heap.
int16_t ReadTriggers(CssFrame& fr, s_CSS_IntTbl* tbl, s_CSS_TrigRec& req)
{
    ENV_ThrdDesc* td = fr.Td();
    s_RDBConnCB* conn = nullptr;
    int16_t rc = CssCtlgConn(tbl->pDBAlias, &conn);
    if (rc != 0)
        return rc;
    CSS_DBMSFvec* v = CssConnVec(conn);
    // Tested before CssReadStart, so a driver without trigger support is turned away with no read
    // begun.
    if (!v->pCssGetTrgData) {
        KqtErrPush(&td->Edata, 1, CSSERR_INFO_UNAVAIL, "NO_DBMS_SUPPORT");
        return CSSERR_INFO_UNAVAIL;
    }
    if ((rc = CssReadStart(&fr.f, kAddTriSite, conn, tbl->pDBAlias->pName, tbl->pCID->pCIDName, tbl->pTblName)) != 0)
        return rc;
    // The driver's call is an argument, so it finishes before CssReadEnd starts, and CssReadEnd
    // receives its result code.
    return CssReadEnd(conn, v->pCssGetTrgData(conn, &req));
}

}  // namespace

s_CSS_IntTri* CssFirstTri(const s_CSS_IntTbl* pTbl)
{
    // The lock covers only the fetch of the head and is released on return. A caller that walks
    // the chain has to rule out a CSSCacheDelTri on it by other means.
    std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
    return pTbl->pTri;
}

int16_t CSSCacheAddTri(s_CSS_IntTbl* pTbl)
{
    CssFrame fr;
    ENV_ThrdDesc* td = fr.Td();
    const char* title = "Add Table Trigger Failure";
    if (!td)
        return fr.Result(KQT_FAILED);
    if (!pTbl) {
        KqtErrPush(&td->Edata, 1, CSSERR_INVALID_PARM, "pTbl");
        return TriFail(fr, kAddTriSite, CSSERR_INVALID_PARM, title, __LINE__);
    }
    if (KqtTrcEntryOn(&fr.f))
        KqtTrc(&fr.f, kAddTriSite, "STDE", __LINE__, "%s.%s.%s", pTbl->pDBAlias->pName, pTbl->pCID->pCIDName,
               pTbl->pTblName);
    {
        // A table already known to have no triggers is answered from the record, without a
        // connection or a driver call. CSSCacheDelTri lifts that state again.
        std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
        if (pTbl->TriAvail == CSS_AVAIL_NO)
            return TriFail(fr, kAddTriSite, CSSERR_CACHENOTFND, title, __LINE__);
    }
    s_CSS_TrigRec req{};
    req.pTbl = pTbl;
    // 'B' asks for the table's triggers as a set; Prepare sends 'T' through the same driver member
    // for the text of a single one.
    req.ReqType = 'B';
    // A failed open returns before HeapScope exists, so no close is attempted on a heap that was
    // not opened.
    if (int16_t rc = memgfloc()->MemHeapOpen(&req.hTrgHeap, 28, 0)) {
        td->Edata.ExtCode = CSSERR_CTLBLKFAIL;
        KqtSetToken(td->Edata.Token1, "OpenTrgBldHeap");
        return TriFail(fr, kAddTriSite, rc, title, __LINE__);
    }
    int16_t rc = 0;
    s_CSS_IntTri* chain = nullptr;
    {
        // Closed on every way out, an exception from the driver included.
        struct HeapScope {
            KQT_HHEAP h;
            ~HeapScope() { memgfloc()->MemHeapClose(h); }
        } heap{req.hTrgHeap};
        // Both steps stay inside the scope, because the driver's elements belong to the work heap.
        // BuildTriggers moves what must last into hRECCache entries before that heap closes.
        rc = ReadTriggers(fr, pTbl, req);
        if (rc == 0)
            rc = BuildTriggers(td, pTbl, req, &chain);
    }
    // The chain is still private to this call, so it can be freed without the record lock.
    // CssReadAbandon follows any failure, including one in BuildTriggers after the read itself has
    // ended.
    if (rc != 0) {
        FreeTriChain(chain);
        if (CSS_ThrdBlk* tb = CssThreadBlock(td))
            CssReadAbandon(tb);
        return TriFail(fr, kAddTriSite, rc, title, __LINE__);
    }
    // A driver that answers 0 with no elements leaves pTri and TriAvail as they were, and the call
    // still succeeds.
    if (chain) {
        // Loads run under read locks: the first one to finish is kept.
        std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
        // If two threads load the same table, the second finds pTri set and frees its own chain,
        // so pointers already taken from the first stay valid.
        if (pTbl->pTri) {
            FreeTriChain(chain);
        } else {
            // Chain and state change under one lock, so another holder of the lock does not see
            // triggers without CSS_AVAIL_YES.
            pTbl->pTri = chain;
            pTbl->TriAvail = CSS_AVAIL_YES;
        }
    }
    return fr.Success(kAddTriSite, __LINE__);
}

int16_t CSSGetTblTri(s_CSS_IntTbl* pTbl)
{
    CssFrame fr;
    ENV_ThrdDesc* td = fr.Td();
    const char* title = "Get Table Trigger Failure";
    if (!td)
        return fr.Result(KQT_FAILED);
    CSS_ThrdBlk* tb = CssThreadBlock(td);
    if (!tb || !pTbl) {
        KqtErrPush(&td->Edata, 1, tb ? CSSERR_INVALID_PARM : CSSERR_TBLKFAIL, tb ? "pTbl" : "CssThreadBlock");
        return TriFail(fr, kGetTriSite, KQT_FAILED, title, __LINE__);
    }
    const s_CSS_IntDBAlias* dba = pTbl->pDBAlias;
    if (KqtTrcEntryOn(&fr.f))
        KqtTrc(&fr.f, kGetTriSite, "STDE", __LINE__, "%s.%s.%s", dba->pName, pTbl->pCID->pCIDName, pTbl->pTblName);
    if (int16_t rc = CssGateCheck(CSS_GATE_TRIGGER, dba->DBMSType, dba->DBAliasDBMSDLLVer, &td->Edata))
        return TriFail(fr, kGetTriSite, rc, title, __LINE__);
    if (int16_t rc = CssBindTable(tb, pTbl))
        return TriFail(fr, kGetTriSite, rc, title, __LINE__);
    // Triggers are looked up for type 'T' only. Other types leave with CSSERR_NOT_TABLE through
    // fr.Result, without the error exit of TriFail.
    if (pTbl->Type != 'T')
        return fr.Result(CSSERR_NOT_TABLE);
    // The load runs only while the chain is empty, and with the record lock released, since
    // CSSCacheAddTri takes that lock itself.
    if (!CssFirstTri(pTbl)) {
        int16_t rc = CSSCacheAddTri(pTbl);
        if (rc != 0) {
            // Only "the table has none" is remembered; a failed read (a
            // lost connection, storage) is asked again next time.
            std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
            // pTri is tested again under the lock, because another thread may have stored a chain
            // since the check above; CSS_AVAIL_NO must not be set over it.
            if (!pTbl->pTri && rc == CSSERR_CACHENOTFND)
                pTbl->TriAvail = CSS_AVAIL_NO;
        }
        // Having no triggers is an ordinary answer, so the caller gets the code without a failure
        // title. Other codes go through TriFail below.
        if (rc == CSSERR_CACHENOTFND)
            return fr.Result(rc);
        if (rc != 0)
            return TriFail(fr, kGetTriSite, rc, title, __LINE__);
    }
    return fr.Success(kGetTriSite, __LINE__);
}

// Removes one trigger, or all of them when pTri is null. A null table, or a trigger that is not on
// the chain, counts as success.
int16_t CSSCacheDelTri(s_CSS_IntTbl* pTbl, s_CSS_IntTri* pTri)
{
    CssFrame fr;
    ENV_ThrdDesc* td = fr.Td();
    if (!td)
        return fr.Result(KQT_FAILED);
    if (!pTbl)
        return fr.Result(0);
    if (KqtTrcEntryOn(&fr.f))
        KqtTrc(&fr.f, kDelTriSite, "STDE", __LINE__, "%s.%s.%s.%s", pTbl->pDBAlias->pName, pTbl->pCID->pCIDName,
               pTbl->pTblName, pTri ? pTri->pName : "*");
    int16_t rc = 0;
    {
        std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
        // link is the address of the pointer that leads to the current record, so the head needs
        // no special case. With A, B, C and pTri = B, link moves on to A's pNext, which then
        // receives C. With pTri null it stays on the head, and each pass removes the first record.
        for (s_CSS_IntTri** link = &pTbl->pTri; *link;) {
            s_CSS_IntTri* t = *link;
            if (pTri && t != pTri) {
                link = &t->pNext;
                continue;
            }
            *link = t->pNext;
            // The record is already unlinked here, so a failed free does not leave the chain
            // pointing at it. The loop then stops and the remaining records stay cached.
            if (memgfloc()->MemEHeapFreeEntry(CssAnchor()->hRECCache, sizeof *t, t) != 0)
                rc = KQT_FAILED;
            if (pTri || rc != 0)
                break;
        }
        // With the chain empty the state returns to unknown, even from CSS_AVAIL_NO, so the next
        // CSSGetTblTri asks the driver again. If some records remain, the state stays and the
        // shorter chain is what callers get.
        if (!pTbl->pTri)
            pTbl->TriAvail = CSS_AVAIL_UNKNOWN;
    }
    if (rc != 0) {
        KqtErrPush(&td->Edata, 1, CSSERR_DBAHEAPFAIL, "TriRec Free");
        return TriFail(fr, kDelTriSite, rc, "Delete Table Trigger Failure", __LINE__);
    }
    return fr.Success(kDelTriSite, __LINE__);
}

// ---- object texts ---------------------------------------------------------------------------

namespace {

// One text request: its records, the alias it reads and the outputs.
struct TextReq {
    // A request uses one of the three records, chosen by object type. All start zeroed, so
    // DropTexts finds null text pointers when the driver was not reached.
    s_CSS_ViewRec View{};
    s_CSS_TrigRec Trig{};
    s_CSS_ProcRec Proc{};
    s_CSS_IntDBAlias* Dba = nullptr;
};

void FillRoutine(TextReq& q, const s_CSS_IntCID* cid, const char* name, char subType)
{
    q.Dba = cid->pDBAlias;
    q.Proc.pDBA = q.Dba;
    // 'T' asks for the text, where PrepareRoutine sends 'B' for the record.
    q.Proc.ReqType = 'T';
    q.Proc.SubType = subType;
    // snprintf cuts a name that is too long for its field and still terminates it.
    std::snprintf(q.Proc.Owner, sizeof q.Proc.Owner, "%s", cid->pCIDName);
    std::snprintf(q.Proc.Name, sizeof q.Proc.Name, "%s", name);
}

// The level-16 trace of the text about to be read.
__attribute__((format(printf, 2, 3))) void TraceLine(const s_Env_Frame* f, const char* fmt, ...)
{
    // Leaves before any formatting when level 16 is off. The line number traced below is this
    // function's own, not that of the caller.
    if (!KqtTrcLevelOn(f, 16))
        return;
    char kind[5];
    KqtLevelKind(16, kind);
    va_list ap;
    va_start(ap, fmt);
    KqtTrcV(f, kTextSite, kind, __LINE__, fmt, ap);
    va_end(ap);
}

void TraceText(const s_Env_Frame* f, const char* what, const s_CSS_IntDBAlias* dba, const char* owner,
               const char* name)
{
    TraceLine(f, "%s Text %s.%s.%s", what, dba->pName, owner, name);
}

// Fills the request of the kind; false for a kind that has no text here.
bool Prepare(const s_Env_Frame* f, void* obj, int16_t type, TextReq& q)
{
    // obj is cast on the strength of type alone, so the caller must pass the record type that
    // belongs to it. Dba is set in every branch that returns true, and CSSAcquireText needs it for
    // the connection.
    switch (type) {
    case CSS_OTYPE_VIEW: {
        auto* t = static_cast<s_CSS_IntTbl*>(obj);
        q.Dba = t->pDBAlias;
        q.View.pTbl = t;
        TraceText(f, "View", q.Dba, t->pCID->pCIDName, t->pTblName);
        return true;
    }
    case CSS_OTYPE_TRIGGER: {
        auto* r = static_cast<s_CSS_IntTri*>(obj);
        const s_CSS_IntTbl* t = r->pTbl;
        q.Dba = t->pDBAlias;
        q.Trig.pTbl = r->pTbl;
        q.Trig.pTri = r;
        q.Trig.ReqType = 'T';
        TraceLine(f, "Trigger Text %s.%s.%s->%s.%s Len=%ld", q.Dba->pName, t->pCID->pCIDName, t->pTblName,
                  r->pOwner, r->pName, static_cast<long>(r->TextLen));
        return true;
    }
    case CSS_OTYPE_FUNCTION: {
        auto* r = static_cast<s_CSSIntFun*>(obj);
        FillRoutine(q, r->pCid, r->pName, 'F');
        q.Proc.DBMSIntId = r->DBMSIntId;
        // The length cached with the record goes along in the request, so it is present before the
        // driver answers; Deliver has to allow for that.
        q.Proc.TextPLen = r->TextLen;
        TraceText(f, "Function", q.Dba, r->pCid->pCIDName, r->pName);
        return true;
    }
    case CSS_OTYPE_PROCEDURE: {
        auto* r = static_cast<s_CSSIntPrc*>(obj);
        FillRoutine(q, r->pCid, r->pName, 'P');
        q.Proc.DBMSIntId = r->DBMSIntId;
        q.Proc.TextPLen = r->TextLen;
        q.Proc.pDB2Proc = r->pDB2Proc;
        TraceText(f, "Procedure", q.Dba, r->pCid->pCIDName, r->pName);
        return true;
    }
    case CSS_OTYPE_PACKAGE: {
        auto* r = static_cast<s_CSSIntPkg*>(obj);
        FillRoutine(q, r->pCid, r->pName, 'O');
        q.Proc.DBMSIntId = r->DBMSIntId;
        q.Proc.ORAIntBdy = r->ORAIntBdy;
        q.Proc.TextPLen = r->TextPLen;
        q.Proc.TextBLen = r->TextBLen;
        TraceText(f, "Package", q.Dba, r->pCid->pCIDName, r->pName);
        return true;
    }
    default:
        return false;
    }
}

// The kind's driver member; 7005 when the driver has none.
int16_t CallMember(ENV_ThrdDesc* td, s_RDBConnCB* conn, int16_t type, TextReq& q)
{
    CSS_DBMSFvec* v = CssConnVec(conn);
    // Prepare has already refused types without a text, so whatever is neither view nor trigger is
    // a routine. A missing member falls through to the error at the end.
    if (type == CSS_OTYPE_VIEW && v->pCssGetVueText)
        return v->pCssGetVueText(conn, &q.View);
    if (type == CSS_OTYPE_TRIGGER && v->pCssGetTrgData)
        return v->pCssGetTrgData(conn, &q.Trig);
    if (type != CSS_OTYPE_VIEW && type != CSS_OTYPE_TRIGGER && v->pCssGetPrcData)
        return v->pCssGetPrcData(conn, &q.Proc);
    KqtErrPush(&td->Edata, 1, CSSERR_INFO_UNAVAIL, "NO_DBMS_SUPPORT");
    return CSSERR_INFO_UNAVAIL;
}

// The texts the driver handed over. A driver may answer 0 without a text
// (DB2 UDB 6.10 keeps no routine texts): the request then still holds the
// cached length it was sized by, so a text that did not come is reported
// as none, length 0, never with that length.
void Deliver(int16_t type, const TextReq& q, char** ppText1, char** ppText2, int32_t* pLen1, int32_t* pLen2)
{
    switch (type) {
    case CSS_OTYPE_VIEW:
        *ppText1 = q.View.pViewText;
        *pLen1 = q.View.pViewText ? q.View.LenViewText : 0;
        break;
    case CSS_OTYPE_TRIGGER:
        *ppText1 = q.Trig.pText;
        *pLen1 = q.Trig.pText ? q.Trig.TextLen : 0;
        break;
    default:
        *ppText1 = q.Proc.pTextP;
        *pLen1 = q.Proc.pTextP ? q.Proc.TextPLen : 0;
        // Functions may pass a null ppText2; only packages are required to give one. For a
        // procedure with a text of 500 and its body at offset 120, pLen1 gets 500, pLen2 gets 120
        // and ppText2 is left alone.
        if (ppText2 && type != CSS_OTYPE_PROCEDURE)
            *ppText2 = q.Proc.pTextB;
        // A procedure's second length is its body's offset in its text.
        if (pLen2)
            *pLen2 = (type == CSS_OTYPE_PROCEDURE ? q.Proc.pTextP : q.Proc.pTextB) ? q.Proc.TextBLen : 0;
        break;
    }
}

// The texts a failed request still holds: a driver may have handed over
// part of them before it failed (a package's head before its body), and no
// caller takes a text from a failed request.
void DropTexts(int16_t type, TextReq& q)
{
    // The pointer comes in by reference and is cleared, so dropping the same text twice frees it
    // once. A negative length is passed to MemFree as 0.
    auto drop = [](char*& text, int32_t size) {
        if (text)
            memgfloc()->MemFree(text, static_cast<uint32_t>(size > 0 ? size : 0), 0);
        text = nullptr;
    };
    switch (type) {
    case CSS_OTYPE_VIEW:
        drop(q.View.pViewText, q.View.LenViewText);
        break;
    case CSS_OTYPE_TRIGGER:
        drop(q.Trig.pText, q.Trig.TextLen);
        break;
    default:
        drop(q.Proc.pTextP, q.Proc.TextPLen);
        drop(q.Proc.pTextB, q.Proc.TextBLen);
        break;
    }
}

}  // namespace

int16_t CSSAcquireText(void* pObj, int16_t OType, char** ppText1, char** ppText2, int32_t* pLen1, int32_t* pLen2)
{
    CssFrame fr;
    ENV_ThrdDesc* td = fr.Td();
    const char* title = "Acquire Text Failure";
    if (!td)
        return fr.Result(KQT_FAILED);
    if (KqtTrcEntryOn(&fr.f))
        KqtTrc(&fr.f, kTextSite, "STDE", __LINE__, "Entered");
    // A package needs both pairs of outputs. For other kinds the second pair is optional, and it
    // is not cleared below either.
    if (!ppText1 || !pLen1 || (OType == CSS_OTYPE_PACKAGE && (!ppText2 || !pLen2))) {
        KqtErrPush(&td->Edata, 1, CSSERR_INVALID_PARM, !ppText1 ? "ppText1" : !pLen1 ? "pLen1" : "ppText2");
        return TriFail(fr, kTextSite, CSSERR_INVALID_PARM, title, __LINE__);
    }
    *ppText1 = nullptr;
    *pLen1 = 0;
    if (OType == CSS_OTYPE_PACKAGE) {
        *ppText2 = nullptr;
        *pLen2 = 0;
    }
    TextReq q;
    // A null object or a kind without text is no error: the call succeeds with the null text and
    // zero length set above.
    if (!pObj || !Prepare(&fr.f, pObj, OType, q)) {
        return fr.Success(kTextSite, __LINE__);
    }
    s_RDBConnCB* conn = nullptr;
    int16_t rc = CssCtlgConn(q.Dba, &conn);
    // When CssNoCtlgConn recognises the code as a missing catalog connection, the caller sees
    // CSSERR_OBJ_NOT_FOUND instead.
    if (rc != 0 && CssNoCtlgConn(rc, td))
        rc = CSSERR_OBJ_NOT_FOUND;
    if (rc == 0) {
        CssFollowConnection(q.Dba, conn);
        // Each step runs only if the one before it gave 0, so the driver is not asked for a text
        // unless both the consistency start and the commit went through.
        rc = CSSConsistStart(conn, 2, 1);
        if (rc == 0)
            rc = rdbgfloc()->RDBCommitConn(td, conn);
        if (rc == 0)
            rc = CssReadEnd(conn, CallMember(td, conn, OType, q));
    }
    if (rc != 0) {
        // Must run before the return, since q holds the only pointers to any partial text and is
        // gone afterwards. The caller's outputs still have their cleared values, because Deliver
        // is reached only on success.
        DropTexts(OType, q);
        if (CSS_ThrdBlk* tb = CssThreadBlock(td))
            CssReadAbandon(tb);
        fr.Result(rc);
        td->Edata.ErrCompId = KQT_COMP_CSS;
        td->Edata.RetCode = rc;
        KqtTrc(&fr.f, kTextSite, "EXCP", __LINE__, "Error Exit");
        // Only the general KQT_FAILED is reported through ErrSysErr, and not while
        // KQT_TDF_ERRACTIVE is set on the thread. Specific codes are left to the caller.
        if (rc == KQT_FAILED && !(td->Flags & KQT_TDF_ERRACTIVE))
            errgfloc()->ErrSysErr(title, td->Edata.Token1);
        return rc;
    }
    // From here the text belongs to the caller; this function keeps no copy and does not free it.
    Deliver(OType, q, ppText1, ppText2, pLen1, pLen2);
    return fr.Success(kTextSite, __LINE__);
}
