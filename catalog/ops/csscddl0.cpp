// csscddl0 - data definition objects: CSSGetDDLObject (entry 128) builds a
// caller's request (tables, their keys, indexes, triggers and
// relationships, the named objects, the views on the tables and what the
// chosen objects require, tied together) in a heap it hands to the caller;
// CSSChkDDLRel and CSSChkDDLIdx (entries 156, 160) look for a constraint or
// an index in the cache that matches a relationship or index object.
#include "cssddlb.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kModule = "csscddl0";
// Entry trace, refusal and failure exit all report under this one site, so a line written by
// Refuse or FailRun still carries the entry's name.
const KqtSite kGetSite{KQT_COMP_CSS, kModule, "CSSGetDDLObject"};

const char* Str(const char* s) { return s ? s : ""; }

// The exception filter's bookkeeping around a guarded body.
struct Guard {
    s_Env_Frame* F;
    ERR_XcptRec Rec{};
    // Lets Unlink run more than once: the normal path and Caught both unlink early, and the
    // destructor then finds nothing left to do. Without it the frame would be unlinked twice.
    bool Linked = true;
    Guard(s_Env_Frame* f, const char* func) : F(f) { KqtGuardLink(f, &Rec, func); }
    ~Guard() { Unlink(); }
    void Unlink()
    {
        if (Linked)
            KqtGuardUnlink(F, &Rec);
        Linked = false;
    }
    void Caught(int32_t line)
    {
        // The line goes into the record before the error manager is handed it, and the record is
        // unlinked only after that call has returned.
        Rec.Line = line;
        errgfloc()->ErrRetryMgr(nullptr, &Rec);
        Unlink();
    }
};

// One run of CSSGetDDLObject on the caller's thread.
struct Run {
    s_CSSDDL_Definitions* D;
    CssFrame& Fr;
    ENV_ThrdDesc* Td;
    CSS_ThrdBlk* Tb;
    s_CSSDDL_ProgressReport Rep{};
    std::vector<const char*> Aliases;    // distinct sunk alias names, in order of first appearance
    s_CSSDep_NameSet* Set = nullptr;     // the name set of the stage under way
    // The size given to MemFree must be the size the set was allocated with, so it is kept beside
    // the pointer and both are reset together.
    uint32_t SetSize = 0;
    // Set only once MemHeapOpen has succeeded. FailRun closes the heap only when this is true, so
    // a run whose heap never opened closes nothing.
    bool HeapOpen = false;
    std::vector<int16_t> Inst;           // the cache instance each table was loaded under
};

// The caller's abort byte, read atomically; a null pointer never aborts.
bool Aborted(const Run& r)
{
    return r.D->pAbortSemaphore && __atomic_load_n(r.D->pAbortSemaphore, __ATOMIC_ACQUIRE) != 0;
}
// Returns from the function it stands in, so use it only where nothing is waiting to be freed
// there. After a dependency query, whose result memory must be released, the code puts the abort
// code in `rc` instead and falls through to the release.
#define ABORT_CHECK(r)                      \
    do {                                    \
        if (Aborted(r))                     \
            return CSSERR_PRODUCT_ABORT;    \
    } while (0)

void Notify(Run& r, int32_t ev, int32_t cur = 0, const char* alias = nullptr, const char* cid = nullptr,
            const char* name = nullptr)
{
    if (!r.D->pNotifyExit)
        return;
    r.Rep.FuncCode = ev;
    // One report block serves the whole run. These two events leave its table fields as the event
    // before them set them; every other event overwrites them, with zero and nulls where the
    // caller gives no values.
    if (ev != CSSDDL_EV_RELS_END && ev != CSSDDL_EV_DONE) {
        r.Rep.CurTable = cur;
        r.Rep.pDBAlias = alias;
        r.Rep.pCID = cid;
        r.Rep.pTableName = name;
    }
    r.D->pNotifyExit(r.D->pProdAnchor, &r.Rep);
}

// The failure record of the run ("Tbl=...", "Obj=...", "Rels ...").
void Record(Run& r, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void Record(Run& r, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(r.Tb->Buffer, sizeof r.Tb->Buffer, fmt, ap);
    va_end(ap);
    // vsnprintf returns the length the full text would have had, so the stored length is clipped:
    // with a buffer of 100 bytes, a text of 130 characters is stored as 99. A length above zero is
    // what tells FailRun that the run left a text.
    r.Tb->FmtLen = static_cast<int16_t>(n < 0 ? 0 : std::min<int>(n, sizeof r.Tb->Buffer - 1));
}

// Compares pointers, not text. This holds because a sunk name has one address, so pass the alias
// of a built object and not the caller's own string from TblSet, which would enter the list as a
// second alias of the same name.
void JoinAlias(Run& r, const char* alias)
{
    if (!alias)
        return;
    for (const char* a : r.Aliases)
        if (a == alias)
            return;
    r.Aliases.push_back(alias);
}

// May be called with no set allocated. Stages that return early with an error leave their set in
// place and rely on FailRun to free it here.
void FreeSet(Run& r)
{
    if (r.Set)
        memgfloc()->MemFree(r.Set, r.SetSize, 0);
    r.Set = nullptr;
    r.SetSize = 0;
}

// Frees the previous stage's set first, so a run holds at most one. The zeroed memory gives a
// Count of 0 to start from.
bool AllocSet(Run& r, int n)
{
    FreeSet(r);
    r.SetSize = CssDepNameSetSize(n);
    r.Set = static_cast<s_CSSDep_NameSet*>(memgfloc()->MemAlloc(r.SetSize, 0));
    if (r.Set)
        std::memset(r.Set, 0, r.SetSize);
    return r.Set != nullptr;
}

int16_t Push7080(Run& r, const char* tag)
{
    KqtErrPush(&r.Td->Edata, 1, CSSERR_CREDDLERR, tag);
    return CSSERR_CREDDLERR;
}

// The set is refilled for each alias: an entry starts clean, since a query
// leaves the status and result object of a name its graph lacks as they
// were, and the previous alias's result objects are freed.
void AddName(Run& r, const char* owner, const char* name, int16_t type, void* ref)
{
    // Count is not checked against the set's room: the stage must have allocated enough.
    // ViewExpansion allows one name for each requested table, Dependencies uses DepCapacity.
    s_CSSDep_Name& n = r.Set->Set[r.Set->Count++];
    n = s_CSSDep_Name{};
    n.pOwner = owner;
    n.pName = name;
    n.Type = type;
    // Ties the name to the object the request already has. ViewsOfAlias and ExpandAlias pass over
    // result objects that carry such a reference, so they do not build again what was put in as
    // input.
    n.pCallRef = ref;
}

// ---- tables ----------------------------------------------------------------------------
int16_t TableFailure(Run& r, s_CSSDDL_TblId& t)
{
    Record(r, "Tbl=%s.%s.%s rc=%ld", Str(t.pDBAlias), Str(t.pCID), Str(t.pName), static_cast<long>(t.TableRC));
    // Only a database error keeps its code. Any other failure reaches the caller as the general
    // object error, and the table's own code survives in the record text and in TableRC.
    return t.TableRC == KQT_DBMS_ERROR ? int16_t{KQT_DBMS_ERROR} : int16_t{CSSERR_DDLOBJECT_ERROR};
}

// An attribute that the product does not have is no failure of the table.
int16_t Attr(int16_t rc) { return rc == CSSWARN_ATTR_NOT_AVAIL ? int16_t{0} : rc; }

// Runs in order through locate, table attributes, columns and column attributes, stopping at the
// first failure. The result is kept in TableRC at each step, which is where TableFailure reads it.
int16_t LoadTable(s_CSSDDL_TblId& t, int16_t* inst)
{
    s_CSS_IntObj* obj = nullptr;
    t.TableRC = CSSLocateTbl(t.pDBAlias, nullptr, t.pCID, t.pName, &obj);
    if (t.TableRC != 0)
        return t.TableRC;
    // Read under the locate's locks: the records found stand while it holds.
    *inst = CssCurInstance(CssAnchor());
    // A locate can succeed without yielding a table record; that is turned into "not found" here,
    // before anything below follows the pointer.
    if (!obj || !obj->pTbl)
        return t.TableRC = CSSERR_TBL_NOT_FOUND;
    if (obj->pDBAlias && obj->pDBAlias->DBMSType == DBMS_ODBC)
        return t.TableRC = CSSERR_INFO_UNAVAIL;   // ODBC aliases give no data definition objects
    s_CSS_IntTbl* tbl = obj->pTbl;
    t.pRef = tbl;
    s_CSSTblAttrReq ta{};
    // Switches on the request flags in the first two bytes in one go; the reserved bits among them
    // are then put back to zero. The rest of the structure keeps the zeros of its initialiser.
    std::memset(&ta, 0xFF, 2);
    ta.ResvBits = 0;
    ta.GetCacheReqData = 'D';
    if ((t.TableRC = Attr(CSSGetTblAttr(tbl, &ta))) != 0)
        return t.TableRC;
    if ((t.TableRC = CSSGetTblCols(tbl)) != 0)
        return t.TableRC;
    s_CSSColAttrReq ca{};
    std::memset(&ca, 0xFF, 2);
    ca.GetResvFlags = 0;
    ca.GetCacheReqData = 'D';
    return t.TableRC = Attr(CSSGetColAttr(tbl, &ca));
}

int16_t OneTable(Run& r, int i)
{
    s_CSSDDL_TblId& t = r.D->TblSet[i];
    ABORT_CHECK(r);
    t.pRef = nullptr;
    // The turn is taken before the table is located, so a thread waiting
    // for it holds none of the table's locks.
    const std::string key = std::string(Str(t.pDBAlias)) + '\x1f' + Str(t.pCID) + '\x1f' + Str(t.pName);
    // Held until the function returns, so loading and all the builders fall within one turn. The
    // separator in the key keeps names apart: alias "AB" with owner "C" and alias "A" with owner
    // "BC" would otherwise give the same key.
    CssDdlTableTurn turn(key);
    if (LoadTable(t, &r.Inst[static_cast<size_t>(i)]) != 0)
        return TableFailure(r, t);
    ABORT_CHECK(r);
    int16_t rc = CSSBldDDLTbl(r.D, &t);
    // The table's flags share their word with the attributes another
    // thread's fetch stores under the record mutex: read under it.
    const s_CSS_IntTbl* ref = t.pRef;
    const bool view = CssRecordRead([ref] { return ref->Type == 'V'; });
    const bool iot = CssRecordRead([ref] { return ref->DBMSAuxData.DBMSType == DBMS_ORACLE && ref->Ora8IOT != 0; });
    // Key, indexes and triggers are built for tables only, and only when more than base data is
    // wanted. An Oracle table with Ora8IOT set gets its key object even if Pkd is off, while
    // indexes, unique keys and triggers still follow their own flags.
    if (rc == 0 && !r.D->BaseTblData && !view) {
        if (r.D->Pkd || iot) {
            ABORT_CHECK(r);
            rc = CSSBldDDLPkd(r.D, &t);
        }
        if (rc == 0 && (r.D->Index || r.D->Unq)) {
            ABORT_CHECK(r);
            rc = CSSBldDDLIdx(r.D, &t);
        }
        if (rc == 0 && r.D->Trigger) {
            ABORT_CHECK(r);
            rc = CSSBldDDLTri(r.D, &t);
        }
    } else if (rc == 0 && iot) {
        // Reached for a view or when only base table data is wanted: with Ora8IOT set the key is
        // still built, but no indexes or triggers.
        ABORT_CHECK(r);
        rc = CSSBldDDLPkd(r.D, &t);
    }
    // The test below looks at TableRC alone, so a builder that returns a failure without noting it
    // there would go unseen. The step builders do this when pRef or pTbl is null.
    if (rc != 0 && t.TableRC == 0)
        t.TableRC = rc;
    if (t.TableRC != 0)
        return TableFailure(r, t);
    return 0;
}

// Each table's locks are given back once it is built: a later step that
// reads its cached records finds it anew (CssDdlTableAgain).
int16_t Tables(Run& r)
{
    // Sized once for the whole request; OneTable, CSSBldDDLRel and TablesAgain index it by the
    // table's position in TblSet.
    r.Inst.assign(static_cast<size_t>(r.D->TblCount), int16_t{0});
    for (int i = 0; i < r.D->TblCount; ++i) {
        s_CSSDDL_TblId& t = r.D->TblSet[i];
        int16_t rc = OneTable(r, i);
        // Comes before the test of `rc` so that a failed table gives its locks back too.
        CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
        if (rc != 0)
            return rc;
        Notify(r, CSSDDL_EV_TABLE, i + 1, t.pDBAlias, t.pCID, t.pName);
    }
    return 0;
}

int16_t Relationships(Run& r)
{
    ABORT_CHECK(r);
    if (!r.D->BaseTblData && r.D->Rel) {
        Notify(r, CSSDDL_EV_RELS_START);
        if (int16_t rc = CSSBldDDLRel(r.D, r.Inst.data())) {
            // Tables has succeeded by now, which leaves each TableRC at 0, so a nonzero one was
            // set by the relationship step. The failure then names that table; otherwise it is
            // recorded for the relationships as a whole.
            for (int i = 0; i < r.D->TblCount; ++i)
                if (r.D->TblSet[i].TableRC != 0)
                    return TableFailure(r, r.D->TblSet[i]);
            Record(r, "Rels rc=%hd", rc);
            return rc == KQT_DBMS_ERROR ? int16_t{KQT_DBMS_ERROR} : int16_t{CSSERR_DDLOBJECT_ERROR};
        }
        Notify(r, CSSDDL_EV_RELS_END);
    }
    ABORT_CHECK(r);
    return 0;
}

// ---- named objects ---------------------------------------------------------------------
int16_t ObjectFailure(Run& r, const s_CSSDDL_ObjId& o)
{
    Record(r, "Obj=%s.%s.%s rc=%hd", Str(o.pDBAlias), Str(o.pCID), Str(o.pName), o.ObjRC);
    return o.ObjRC == KQT_DBMS_ERROR ? int16_t{KQT_DBMS_ERROR} : int16_t{CSSERR_DDLOBJECT_ERROR};
}

// The sunk alias name of a built object.
const char* ObjAlias(const s_CSSDDL_ObjId& o)
{
    const u_CSSDDL_Obj& x = o.OType;
    // The generic member tells whether an object was built at all, whatever its type. Type then
    // picks the member to read, so it must still be the type the object was built under. Null goes
    // through JoinAlias without effect.
    if (!x.pObj)
        return nullptr;
    switch (o.Type) {
    case CSSDDL_VIEW: return x.pVue->pDBAlias;
    case CSSDDL_SEQUENCE: return x.pSeq->pDBAlias;
    case CSSDDL_RULE: return x.pRul->pDBAlias;
    case CSSDDL_DEFAULT: return x.pDft->pDBAlias;
    case CSSDDL_UDT: return x.pUdt->pDBAlias;
    case CSSDDL_ALIAS: return x.pAls->pDBAlias;
    case CSSDDL_SYNONYM: return x.pSyn->pDBAlias;
    case CSSDDL_FUNCTION: return x.pFun->pDBAlias;
    case CSSDDL_PROCEDURE: return x.pPrc->pDBAlias;
    case CSSDDL_PACKAGE: return x.pPkg->pDBAlias;
    default: return nullptr;
    }
}

// An unknown type is reported through `badType` and not by the code alone, since a builder may
// return the same code for reasons of its own. NamedObjects adds the text with the object's type
// only for the unknown type.
int16_t BuildNamed(Run& r, s_CSSDDL_ObjId& o, bool* badType)
{
    *badType = false;
    switch (o.Type) {
    case CSSDDL_VIEW: return CSSBldDDLVue(r.D, &o);
    case CSSDDL_SEQUENCE: return CSSBldDDLSeq(r.D, &o);
    case CSSDDL_RULE: return CSSBldDDLRul(r.D, &o);
    case CSSDDL_DEFAULT: return CSSBldDDLDft(r.D, &o);
    case CSSDDL_UDT: return CSSBldDDLUdt(r.D, &o);
    case CSSDDL_ALIAS: return CSSBldDDLAls(r.D, &o);
    case CSSDDL_SYNONYM: return CSSBldDDLSyn(r.D, &o);
    case CSSDDL_FUNCTION: return CSSBldDDLFun(r.D, &o);
    case CSSDDL_PROCEDURE: return CSSBldDDLPrc(r.D, &o);
    case CSSDDL_PACKAGE: return CSSBldDDLPkg(r.D, &o);
    default: *badType = true; return CSSERR_INVALID_PARM;
    }
}

int16_t NamedObjects(Run& r)
{
    s_CSSDDL_ObjList* list = r.D->pExpObj;
    if (!list)
        return 0;
    ABORT_CHECK(r);
    Notify(r, CSSDDL_EV_OBJS_START);
    for (int i = 0; i < list->Count; ++i) {
        s_CSSDDL_ObjId& o = list->ObjId[i];
        // For a view ObjRC also carries something into the builder: this value marks it as asked
        // for by name. ViewsOfAlias calls the same builder with ObjRC at 0.
        if (o.Type == CSSDDL_VIEW)
            o.ObjRC = CSSDDL_EXPLICIT_VIEW;
        bool badType = false;
        int16_t rc = BuildNamed(r, o, &badType);
        if (badType) {
            char text[KQT_TOKEN_LEN];
            std::snprintf(text, sizeof text, "Obj=%s Type=%hd", Str(o.pName), o.Type);
            KqtErrPush(&r.Td->Edata, 0, CSSERR_INVALID_PARM, text);
            return CSSERR_INVALID_PARM;
        }
        if (rc != 0) {
            // A code the builder noted itself is kept, as it may say more than the returned one;
            // ObjectFailure reports ObjRC, not `rc`.
            if (o.ObjRC == 0)
                o.ObjRC = rc;
            return ObjectFailure(r, o);
        }
        ABORT_CHECK(r);
        Notify(r, CSSDDL_EV_OBJ);
        // A named object may belong to an alias that none of the tables has. Joining it here makes
        // the view and dependency stages visit that alias too.
        JoinAlias(r, ObjAlias(o));
    }
    return 0;
}

// ---- views on the tables ------------------------------------------------------------------
// The request's tables (those of `alias`, or all when it is null) found
// again under the step's locks, and which of them are tables, not views; a
// table that has gone fails as that table.
int16_t TablesAgain(Run& r, const char* alias, std::vector<bool>* isTable)
{
    int16_t rc = CssDdlHoldCache();
    for (int i = 0; rc == 0 && i < r.D->TblCount; ++i) {
        s_CSSDDL_TblId& t = r.D->TblSet[i];
        // Entries passed over keep the flag the caller gave them. The alias is compared by
        // address, so it must come from the run's alias list.
        if (!t.pTbl || (alias && t.pTbl->pDBAlias != alias))
            continue;
        rc = CssDdlTableAgain(&t, &r.Inst[static_cast<size_t>(i)]);
        if (rc != 0)
            rc = TableFailure(r, t);
        else
            (*isTable)[static_cast<size_t>(i)] = t.pRef->Type == 'T';
    }
    // Reached on success and failure alike. The caller needs only the flags copied out above, so
    // no cache lock has to outlive this call.
    CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
    return rc;
}

// The names come from the request's own table objects, which no refresh frees.
int16_t ViewsOfAlias(Run& r, const char* alias, const std::vector<bool>& isTable)
{
    r.Set->Count = 0;
    for (int i = 0; i < r.D->TblCount; ++i) {
        s_CSSDDL_TblId& t = r.D->TblSet[i];
        // The flag is tested first for a reason: TablesAgain sets it only for entries that have a
        // table object, so pTbl can be followed after it.
        if (isTable[static_cast<size_t>(i)] && t.pTbl->pDBAlias == alias)
            AddName(r, t.pTbl->pCid, t.pTbl->pName, CSS_DEP_TABLE, &t);
    }
    if (r.Set->Count == 0)
        return 0;
    s_CSS_DepReq req{};
    req.pDBAliasName = alias;
    req.pInputSet = r.Set;
    req.ProcOpts = CSS_DEP_OPT_PARTIAL;
    ABORT_CHECK(r);
    Notify(r, CSSDDL_EV_VIEWS_START, 0, alias);
    if (cssgfloc()->pCSSTableDepViews(&req) != 0) {
        // The alias may have gone since the tables were found: that names
        // the table, as the other steps do.
        std::vector<bool> again(isTable);
        if (int16_t rc = TablesAgain(r, alias, &again))
            return rc;
        // The alias's tables were all found again, so the failure belongs to the query itself and
        // is reported as such.
        return Push7080(r, "VueDepNameScan");
    }
    // An abort is put in `rc` and not returned at once, because the query's result memory must
    // still be released. Each loop below tests `rc`, so the first failure or the abort runs
    // straight down to that release.
    int16_t rc = Aborted(r) ? int16_t{CSSERR_PRODUCT_ABORT} : int16_t{0};
    if (rc == 0)
        Notify(r, CSSDDL_EV_VIEWS_END, 0, alias);
    for (int i = 0; rc == 0 && req.ResultCnt && i < r.Set->Count; ++i) {
        const s_CSSDep_Name& in = r.Set->Set[i];
        if (in.Status == CSS_DEP_NOTFOUND || in.Status == CSS_DEP_NODESC || !in.pDepObj)
            continue;
        for (s_CSSDep_Desc* d = in.pDepObj->pRefChain; rc == 0 && d; d = d->pNextRef) {
            s_CSSDep_Obj* v = d->pRefObj;
            // Skips views the query marks as partly outside the set, and those that already belong
            // to the request.
            if (!v || v->Status == CSS_DEP_PARTIAL_OUT || v->pCallRef)
                continue;
            s_CSSDDL_ObjId o{};
            o.pDBAlias = alias;
            o.pCID = v->pOwner;
            o.pName = v->pName;
            o.Type = CSSDDL_VIEW;
            if (CSSBldDDLVue(r.D, &o) != 0)
                rc = ObjectFailure(r, o);
        }
    }
    // Must stay behind the loop: the owner and name in `o` come from the result, and ObjectFailure
    // has to format them before this memory goes.
    if (req.hRDBMem)
        rdbgfloc()->RDBFreeMem(req.hRDBMem);
    return rc;
}

int16_t ViewExpansion(Run& r)
{
    if (!r.D->View || r.Aliases.empty())
        return 0;
    if (!AllocSet(r, r.D->TblCount))
        return Push7080(r, "VueDepNameSet");
    // Filled once for the tables of all aliases, before the first query, so a table that has gone
    // fails the run before any view is built.
    std::vector<bool> isTable(static_cast<size_t>(r.D->TblCount), false);
    if (int16_t rc = TablesAgain(r, nullptr, &isTable))
        return rc;
    // Walks a copy of the list, so a JoinAlias during the pass could not invalidate the iteration;
    // an alias joined then would not be visited by this pass.
    for (const char* alias : std::vector<const char*>(r.Aliases))
        if (int16_t rc = ViewsOfAlias(r, alias, isTable))
            return rc;
    FreeSet(r);
    return 0;
}

// ---- what the chosen objects require -------------------------------------------------------
// Walks every object of list k whose alias is `alias`.
template <class Obj, class F>
void EachOf(Obj* first, const char* alias, F f)
{
    // Compares addresses, like JoinAlias. It fits because both the list objects and the alias list
    // hold the sunk name.
    for (Obj* o = first; o; o = o->pNext)
        if (o->pDBAlias == alias)
            f(o);
}

int16_t BuildRequired(Run& r, const char* alias, const s_CSSDep_Obj* x)
{
    s_CSSDDL_ObjId o{};
    o.pDBAlias = alias;
    o.pCID = x->pOwner;
    o.pName = x->pName;
    int16_t rc = 0;
    switch (x->Type) {
    case CSS_DEP_SEQUENCE: o.Type = CSSDDL_SEQUENCE; rc = CSSBldDDLSeq(r.D, &o); break;
    case CSS_DEP_PROCEDURE: o.Type = CSSDDL_PROCEDURE; rc = CSSBldDDLPrc(r.D, &o); break;
    case CSS_DEP_FUNCTION: o.Type = CSSDDL_FUNCTION; rc = CSSBldDDLFun(r.D, &o); break;
    case CSS_DEP_PACKAGE: o.Type = CSSDDL_PACKAGE; rc = CSSBldDDLPkg(r.D, &o); break;
    case CSS_DEP_SYNONYM: o.Type = CSSDDL_SYNONYM; rc = CSSBldDDLSyn(r.D, &o); break;
    case CSS_DEP_ALIAS: o.Type = CSSDDL_ALIAS; rc = CSSBldDDLAls(r.D, &o); break;
    // Tables, views and triggers found by the query end here: they are not added to the request
    // merely because something refers to them.
    default: return 0;
    }
    if (rc == 0)
        return 0;
    if (o.Type == CSSDDL_PACKAGE && o.ObjRC == CSSERR_OBJ_NOT_FOUND) {
        KqtErrClear(&r.Td->Edata);   // a package the catalog does not hold is passed over
        return 0;
    }
    return ObjectFailure(r, o);
}

// Upper bound for the names ExpandAlias or LinkAlias can add for one alias. With 3 tables, 2
// triggers, 1 view and 1 sequence that is also the one named object, it gives 3+2+1+1+1 = 8;
// counting the sequence twice only leaves spare room. It follows the list counters, so if the
// expansion adds 4 functions the linking pass needs 12, and Dependencies calls it again.
int DepCapacity(const s_CSSDDL_Definitions* d)
{
    const s_CSSDDL_ObjectCount& c = d->Cnt;
    return d->TblCount + c.CntTri + c.CntVue + c.CntSeq + c.CntSyn + c.CntAls + c.CntFun + c.CntPrc + c.CntPkg +
           (d->pExpObj ? d->pExpObj->Count : 0);
}

// Adds the named objects as starting points of the search, and only under Explode. Views are left
// to ExpandAlias, which takes them from the view list. Rules, defaults and user types add no name.
void ExplicitInputs(Run& r, const char* alias)
{
    if (!r.D->Explode || !r.D->pExpObj)
        return;
    for (int i = 0; i < r.D->pExpObj->Count; ++i) {
        s_CSSDDL_ObjId& o = r.D->pExpObj->ObjId[i];
        // An object that was not built has no member to read a name from, so the pointer is tested
        // before the alias.
        if (!o.OType.pObj || ObjAlias(o) != alias)
            continue;
        switch (o.Type) {
        case CSSDDL_SEQUENCE: AddName(r, o.OType.pSeq->pCid, o.OType.pSeq->pName, CSS_DEP_SEQUENCE, o.OType.pObj); break;
        case CSSDDL_SYNONYM: AddName(r, o.OType.pSyn->pCid, o.OType.pSyn->pName, CSS_DEP_SYNONYM, o.OType.pObj); break;
        case CSSDDL_ALIAS: AddName(r, o.OType.pAls->pCid, o.OType.pAls->pName, CSS_DEP_ALIAS, o.OType.pObj); break;
        case CSSDDL_FUNCTION: AddName(r, o.OType.pFun->pCid, o.OType.pFun->pName, CSS_DEP_FUNCTION, o.OType.pObj); break;
        case CSSDDL_PROCEDURE: AddName(r, o.OType.pPrc->pCid, o.OType.pPrc->pName, CSS_DEP_PROCEDURE, o.OType.pObj); break;
        case CSSDDL_PACKAGE: AddName(r, o.OType.pPkg->pCid, o.OType.pPkg->pName, CSS_DEP_PACKAGE, o.OType.pObj); break;
        default: break;
        }
    }
}

int16_t ExpandAlias(Run& r, const char* alias)
{
    r.Set->Count = 0;
    EachOf(r.D->p1stTbl, alias, [&](s_CSSDDL_Table* o) { AddName(r, o->pCid, o->pName, CSS_DEP_TABLE, o); });
    EachOf(r.D->p1stTri, alias, [&](s_CSSDDL_Trigger* o) { AddName(r, o->pCid, o->pName, CSS_DEP_TRIGGER, o); });
    EachOf(r.D->p1stVue, alias, [&](s_CSSDDL_View* o) {
        // A view with ExpObj 'Y' is a starting point only under Explode. Other views in the list
        // always are, so what they require is looked up in either case.
        if (o->ExpObj != 'Y' || r.D->Explode)
            AddName(r, o->pCid, o->pName, CSS_DEP_VIEW, o);
    });
    ExplicitInputs(r, alias);
    const s_CSSDDL_Definitions& d = *r.D;
    s_CSS_DepReq req{};
    req.pDBAliasName = alias;
    req.pInputSet = r.Set;
    req.ProcOpts = CSS_DEP_OPT_REQUIRES | CSS_DEP_OPT_REFERRERS;
    // The terms share no bits, so adding them works like combining flags: Trigger and Sequence
    // alone give 4+8 = 12. Func adds 544, which is 512+32, where LinkAlias adds only 32 for the
    // same flag. All together they make 1020, well within the 16-bit field.
    req.InclTypes = static_cast<int16_t>((d.Trigger ? 4 : 0) + (d.Sequence ? 8 : 0) + (d.Alias ? 256 : 0) +
                                         (d.Synonym ? 128 : 0) + (d.Func ? 544 : 0) + (d.Proc ? 16 : 0) +
                                         (d.Package ? 64 : 0));
    ABORT_CHECK(r);
    Notify(r, CSSDDL_EV_DEPS_START, 0, alias);
    // With no names for the alias the query is not made. The request structure then keeps its
    // zeros, so the result loop and the release below do nothing, yet both events are still sent.
    if (r.Set->Count == 0 || cssgfloc()->pCSSObjDepends(&req) != 0) {
        if (r.Set->Count != 0)
            return Push7080(r, "ObjDepNameScan");
    }
    int16_t rc = Aborted(r) ? int16_t{CSSERR_PRODUCT_ABORT} : int16_t{0};
    if (rc == 0)
        Notify(r, CSSDDL_EV_DEPS_END, 0, alias);
    for (const s_CSSDep_Obj* x = req.ResultCnt ? req.p1stResult : nullptr; rc == 0 && x; x = x->pNext)
        if (x->Status != CSS_DEP_NODESC && !x->pCallRef)
            rc = BuildRequired(r, alias, x);
    if (req.hRDBMem)
        rdbgfloc()->RDBFreeMem(req.hRDBMem);
    return rc;
}

// Second pass over an alias: takes every object now in the nine lists, including those the
// expansion added, asks how they depend on one another and records each dependency found. It
// builds no new objects.
int16_t LinkAlias(Run& r, const char* alias)
{
    r.Set->Count = 0;
    auto add = [&](auto* first, int16_t type) {
        EachOf(first, alias, [&](auto* o) { AddName(r, o->pCid, o->pName, type, o); });
    };
    add(r.D->p1stTbl, CSS_DEP_TABLE);
    add(r.D->p1stTri, CSS_DEP_TRIGGER);
    add(r.D->p1stVue, CSS_DEP_VIEW);
    add(r.D->p1stSeq, CSS_DEP_SEQUENCE);
    add(r.D->p1stSyn, CSS_DEP_SYNONYM);
    add(r.D->p1stAls, CSS_DEP_ALIAS);
    add(r.D->p1stFun, CSS_DEP_FUNCTION);
    add(r.D->p1stPrc, CSS_DEP_PROCEDURE);
    add(r.D->p1stPkg, CSS_DEP_PACKAGE);
    const s_CSSDDL_Definitions& d = *r.D;
    s_CSS_DepReq req{};
    req.pDBAliasName = alias;
    req.pInputSet = r.Set;
    req.ProcOpts = CSS_DEP_OPT_REQUIRES | CSS_DEP_OPT_REFERRERS | CSS_DEP_OPT_AMONG;
    // The 1 is always present, the other terms follow the request's flags: View and Proc alone
    // give 1+2+16 = 19.
    req.InclTypes = static_cast<int16_t>(1 + (d.View ? 2 : 0) + (d.Trigger ? 4 : 0) + (d.Sequence ? 8 : 0) +
                                         (d.Alias ? 256 : 0) + (d.Synonym ? 128 : 0) + (d.Func ? 32 : 0) +
                                         (d.Proc ? 16 : 0) + (d.Package ? 64 : 0));
    ABORT_CHECK(r);
    Notify(r, CSSDDL_EV_LINK_START, 0, alias);
    if (r.Set->Count != 0 && cssgfloc()->pCSSObjDepends(&req) != 0)
        return Push7080(r, "UpdDepLinkScan");
    int16_t rc = Aborted(r) ? int16_t{CSSERR_PRODUCT_ABORT} : int16_t{0};
    if (rc == 0)
        Notify(r, CSSDDL_EV_LINK_END, 0, alias);
    for (s_CSSDep_Obj* x = req.ResultCnt ? req.p1stResult : nullptr; rc == 0 && x; x = x->pNext) {
        if (x->Status == CSS_DEP_NODESC)
            continue;
        for (s_CSSDep_Desc* q = x->pReqChain; rc == 0 && q; q = q->pNextReq)
            if (CSSUpdDDLDep(r.D, alias, x, q->pReqObj, q->Mode) != 0)
                rc = Push7080(r, "UpdTieDesc");
        // The arguments change places against the loop above. There `x` needs the object at the
        // other end; here the object at the other end needs `x`. Either way the one that requires
        // is passed first and the one required second.
        for (s_CSSDep_Desc* q = x->pRefChain; rc == 0 && q; q = q->pNextRef)
            if (CSSUpdDDLDep(r.D, alias, q->pRefObj, x, q->Mode) != 0)
                rc = Push7080(r, "UpdTieDesc");
    }
    if (req.hRDBMem)
        rdbgfloc()->RDBFreeMem(req.hRDBMem);
    return rc;
}

// Flags outside this list, such as those for keys, indexes, rules or defaults, do not start the
// dependency stage by themselves.
bool DependenciesWanted(const s_CSSDDL_Definitions* d)
{
    return d->Alias || d->Synonym || d->Func || d->Proc || d->Package || d->Sequence || d->Explode || d->View ||
           d->Trigger;
}

int16_t Dependencies(Run& r)
{
    if (!DependenciesWanted(r.D) || r.Aliases.empty())
        return 0;
    if (!AllocSet(r, DepCapacity(r.D)))
        return Push7080(r, "ScanDepNameSet");
    // All aliases are expanded before the first one is linked, so that LinkAlias works on complete
    // lists.
    for (const char* alias : std::vector<const char*>(r.Aliases))
        if (int16_t rc = ExpandAlias(r, alias))
            return rc;
    FreeSet(r);
    if (!AllocSet(r, DepCapacity(r.D)))
        return Push7080(r, "LinkDepNameSet");
    for (const char* alias : std::vector<const char*>(r.Aliases))
        if (int16_t rc = LinkAlias(r, alias))
            return rc;
    FreeSet(r);
    return 0;
}

// ---- set-up, completion and the failure exit ---------------------------------------------
void ClearLists(s_CSSDDL_Definitions* d, bool ends)
{
    // With `ends` set, the end of an empty list is the address of its head, so an append can store
    // through the end pointer without treating an empty list apart. Without it both are null, the
    // state a failed request leaves behind.
    for (int k = 0; k < CSSDDL_NUM_LISTS; ++k) {
        *CssDdlListHead(d, k) = nullptr;
        *CssDdlListEnd(d, k) = ends ? CssDdlListHead(d, k) : nullptr;
        *CssDdlListCount(d, k) = 0;
    }
}

// Takes the run off the thread block so that the thread can start another request. The heap itself
// is not touched: on success it is already the caller's through hDefHeap, on failure FailRun
// closes it.
void EndRun(Run& r)
{
    r.Tb->DDLGenActive = 0;
    r.Tb->hDDLHeap = 0;
    r.Tb->pDDLDef = nullptr;
}

int16_t Body(Run& r)
{
    s_CSSDDL_Definitions* d = r.D;
    r.Rep.MaxTable = d->TblCount;
    r.Rep.pObjCount = &d->Cnt;
    KQT_HHEAP heap = 0;
    // A failure here leaves HeapOpen false and the thread block unmarked; FailRun copes with both.
    if (int16_t rc = memgfloc()->MemHeapOpen(&heap, 4, 0)) {
        KqtErrPush(&r.Td->Edata, 1, CSSERR_CTLBLKFAIL, "OpenDDLObjHeap");
        return rc;
    }
    r.HeapOpen = true;
    r.Tb->DDLGenActive = 1;
    r.Tb->hDDLHeap = heap;
    d->hDefHeap = heap;
    r.Tb->pDDLDef = d;
    ClearLists(d, true);
    // Changes the caller's own block: asking for defaults or rules switches user types on as well,
    // before any stage reads the flag.
    if (d->Default || d->Rule)
        d->Udt = 1;
    Notify(r, CSSDDL_EV_START);
    if (int16_t rc = Tables(r))
        return rc;
    if (int16_t rc = Relationships(r))
        return rc;
    if (!d->BaseTblData) {
        // The aliases are taken from the built table objects, which hold the sunk names, and not
        // from TblSet. Tables come before named objects, which fixes the order in which later
        // stages visit the aliases.
        for (s_CSSDDL_Table* t = d->p1stTbl; t; t = t->pNext)
            JoinAlias(r, t->pDBAlias);
        if (int16_t rc = NamedObjects(r))
            return rc;
        if (int16_t rc = ViewExpansion(r))
            return rc;
        if (int16_t rc = Dependencies(r))
            return rc;
    }
    // An empty list's end still holds the address of its head, which only served appending. The
    // caller gets null for both; lists with members keep their ends.
    for (int k = 0; k < CSSDDL_NUM_LISTS; ++k)
        if (*CssDdlListCount(d, k) == 0)
            *CssDdlListEnd(d, k) = nullptr;
    // The run is over and its locks are given back before the final notice, so the caller's exit
    // is called when this thread no longer counts as generating.
    EndRun(r);
    CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
    Notify(r, CSSDDL_EV_DONE);
    return 0;
}

int16_t FailRun(Run& r, int16_t rc)
{
    ERR_ExtErr& e = r.Td->Edata;
    // Only a failure that left a text gets a record of its own on top. Without one, as after
    // Push7080, the record already pushed stays the first.
    if (r.Tb->FmtLen > 0) {
        KqtErrShift(&e, 2);   // the records below it (a table, a relationship) stay
        e.ExtCode = rc;
        KqtSetToken(e.Token1, r.Tb->Buffer);
        KqtTrc(&r.Fr.f, kGetSite, "EXCP", __LINE__, "%s", r.Tb->Buffer);
    }
    e.ErrCompId = KQT_COMP_CSS;
    e.RetCode = rc;
    // Unbinding and closing the heap may write to the error area, so the finished record is set
    // aside here and put back once the clean-up is done.
    const ERR_ExtErr saved = e;
    EndRun(r);
    FreeSet(r);
    CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
    // This takes away the objects built so far. The lists and the table pointers in the caller's
    // block must therefore be cleared below, or they would point into a closed heap. TableRC is
    // left alone so the caller can see which table failed.
    if (r.HeapOpen)
        memgfloc()->MemHeapClose(r.D->hDefHeap);
    r.D->hDefHeap = 0;
    r.HeapOpen = false;
    ClearLists(r.D, false);
    for (int i = 0; i < r.D->TblCount; ++i) {
        r.D->TblSet[i].pTbl = nullptr;
        r.D->TblSet[i].pRef = nullptr;
    }
    e = saved;
    KqtTrcErr(&r.Fr.f, kGetSite, "EXCP", __LINE__, "Error Exit");
    // Raised only for an internal failure, and not while the thread is already marked as handling
    // an error, which keeps one error from raising another.
    if (rc == KQT_FAILED && !(r.Td->Flags & KQT_TDF_ERRACTIVE))
        errgfloc()->ErrSysErr("Get DDLObj failed", e.Token1);
    return r.Fr.Result(rc);
}

// A check before anything is set up: 7011 with its text.
int16_t Refuse(CssFrame& fr, ENV_ThrdDesc* td, const char* text)
{
    // Does not go through FailRun: when the refusal is because a request is under way on this
    // thread, EndRun would end that request.
    KqtErrPush(&td->Edata, 0, CSSERR_INVALID_PARM, text);
    td->Edata.ErrCompId = KQT_COMP_CSS;
    td->Edata.RetCode = CSSERR_INVALID_PARM;
    KqtTrcErr(&fr.f, kGetSite, "EXCP", __LINE__, "Error Exit");
    return fr.Result(CSSERR_INVALID_PARM);
}

// The application's lowest address: nothing a caller allocates lies below it.
constexpr uintptr_t kLoAddress = 0x10000;

}  // namespace

int16_t CSSGetDDLObject(s_CSSDDL_Definitions* pDDef)
{
    CssFrame fr;
    ENV_ThrdDesc* td = fr.Td();
    CSS_ThrdBlk* tb = td ? CssThreadBlock(td) : nullptr;
    if (!td || !tb)
        return fr.Result(KQT_FAILED);
    CssErrReset(td);
    tb->FmtLen = 0;
    // Must precede the entry trace and the checks after it, as they read the block.
    if (!pDDef || reinterpret_cast<uintptr_t>(pDDef) < kLoAddress)
        return Refuse(fr, td, "NoDDLDefBlock");
    if (KqtTrcEntryOn(&fr.f))
        KqtTrc(&fr.f, kGetSite, "STDE", __LINE__, "DDL Def=%p TblCnt=%ld", static_cast<void*>(pDDef),
               static_cast<long>(pDDef->TblCount));
    if (pDDef->TblCount < 1)
        return Refuse(fr, td, "NoTableNames");
    if (pDDef->hExcHeap == 0)
        return Refuse(fr, td, "NoExcHeapHdl");
    if (tb->DDLGenActive)
        return Refuse(fr, td, "DDLGenActive");   // a request is under way on this thread
    Run r{pDDef, fr, td, tb, {}, {}, nullptr, 0, false, {}};
    int16_t rc = 0;
    Guard g(&fr.f, "CSSGetDDLObject");
    try {
        rc = Body(r);
        g.Unlink();
    } catch (...) {
        g.Caught(__LINE__);
        // A text left from before the exception may be about something else. With the length at 0,
        // FailRun leaves the error record in its place instead of pushing that text on top.
        tb->FmtLen = 0;
        rc = KQT_FAILED;
    }
    // The failure exit runs outside the try block and after the guard has been unlinked, so an
    // exception thrown in it would not be caught here.
    return rc == 0 ? fr.Result(0) : FailRun(r, rc);
}

// ---- the similarity checks -------------------------------------------------------------------
namespace {

// The documented size of the caller's name buffers.
constexpr size_t kNameBuf = 129;

struct Check {
    CssFrame& Fr;
    ENV_ThrdDesc* Td;
    KqtSite Site;
};

// A failure of a check: the code and text, locks released with the error
// area kept, "Error Exit" unless the answer is "not found".
int16_t CheckFail(Check& c, int16_t rc, const char* text, bool quiet)
{
    ERR_ExtErr& e = c.Td->Edata;
    e.ExtCode = rc;
    KqtSetToken(e.Token1, text);
    e.ErrCompId = KQT_COMP_CSS;
    e.RetCode = rc;
    const ERR_ExtErr saved = e;
    // The record is copied before the unbind and restored after it, so the caller sees this
    // failure and not something written while locks were released.
    CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
    e = saved;
    if (!quiet)
        KqtTrcErr(&c.Fr.f, c.Site, "EXCP", __LINE__, "Error Exit");
    return c.Fr.Result(rc);
}

// Writes at most 128 characters and the terminator; longer names are cut. A null name gives an
// empty string, and a caller who passed no buffer gets no name.
void CopyName(char** ppOut, const char* name)
{
    if (!ppOut || !*ppOut)
        return;
    std::snprintf(*ppOut, kNameBuf, "%s", Str(name));
}

// The cached table of an element's names; 0, or the failure (taken).
int16_t Locate(Check& c, const s_CSSDDL_Table* t, const char* what, const char* view, const char* remote,
               int16_t notFound, s_CSS_IntTbl** out)
{
    s_CSS_IntObj* obj = nullptr;
    int16_t rc = CSSLocateTbl(t->pDBAlias, nullptr, t->pCid, t->pName, &obj);
    if (rc == 0 && (!obj || !obj->pTbl))
        rc = CSSERR_CACHENOTFND;
    if (rc != 0) {
        // Gives the cache's own "not found" the code the caller chose. A table that is not found
        // is an ordinary answer of a check and is not traced as an error. CheckFail has done all
        // reporting by then, so callers just return the code.
        rc = rc == CSSERR_CACHENOTFND ? notFound : rc;
        return CheckFail(c, rc, what, rc == CSSERR_TBL_NOT_FOUND);
    }
    if (obj->pTbl->Type == 'V')
        return CheckFail(c, CSSERR_NOT_TABLE, view, false);
    if (CssTblRemote(obj->pTbl))
        return CheckFail(c, CSSERR_REMOTE_TABLE, remote, false);
    *out = obj->pTbl;
    return 0;
}

// The name of column `seq` of a table's cached columns (null when out of range).
const char* ColName(s_CSS_IntTbl* t, int seq)
{
    // The load's result is not looked at; what counts is whether the columns are there afterwards.
    // Positions start at 0, so in a table of 3 columns 2 is the last and 3 gives null.
    if (!CssTblCols(t))
        CSSGetTblCols(t);
    const s_CSS_IntColArray* a = CssTblCols(t);
    return a && seq >= 0 && seq < a->NumCols ? a->Col[seq].pColName : nullptr;
}

// Null equals nothing, not even another null, so a column whose name cannot be had makes the
// comparison fail.
bool SameText(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

// True when the constraint has the same parent and the same columns in the same order. Parents are
// compared by address, as both are cached table records.
bool Matches(const s_CSS_Rel_Constraint* k, s_CSS_IntTbl* par, s_CSS_IntTbl* dep, const RDB_RelData& rel)
{
    if (k->pParTbl != par || k->NumDepCols != rel.pDepCols->NumCols)
        return false;
    for (int i = 0; i < k->NumDepCols; ++i)
        if (!SameText(ColName(dep, k->ColSeq[i]), rel.pDepCols->Col[i].pColName))
            return false;
    // An object that lists no parent columns is matched on its dependent columns alone.
    if (!rel.pParCols)
        return true;
    if (k->NumParCols != rel.pParCols->NumCols)
        return false;
    for (int j = 0; j < k->NumParCols; ++j)
        if (!SameText(ColName(par, k->ColSeq[k->NumDepCols + j]), rel.pParCols->Col[j].pColName))
            return false;
    return true;
}

int16_t ChkRel(Check& c, s_CSSDDL_RelKey* pRelDDL, char** ppRelName, uint8_t* pSysName)
{
    if (!pRelDDL || !pRelDDL->pParTbl)
        return CheckFail(c, CSSERR_INVALID_PARM, "DDL ParTbl NULL", false);
    if (!pRelDDL->pDepTbl)
        return CheckFail(c, CSSERR_INVALID_PARM, "DDL DepTbl NULL", false);
    const RDB_RelData& rel = pRelDDL->RelDetail;
    if (!rel.pDepCols)
        return CheckFail(c, CSSERR_INVALID_PARM, "RelDDL DepCols NULL", false);
    s_CSS_IntTbl* par = nullptr;
    s_CSS_IntTbl* dep = nullptr;
    if (int16_t rc = Locate(c, pRelDDL->pParTbl, "DDL ParTbl Locate", "DDL ParTbl is a View", "DDL ParTbl is Remote",
                            CSSERR_TBL_NOT_FOUND, &par))
        return rc;
    if (int16_t rc = Locate(c, pRelDDL->pDepTbl, "DDL DepTbl Locate", "DDL DepTbl is a View", "DDL DepTbl is Remote",
                            CSSERR_TBL_NOT_FOUND, &dep))
        return rc;
    // The constraints must be in the cache before the chain below is walked. The call gets the
    // address of `dep`, so the chain is read through the pointer it leaves there.
    if (int16_t rc = CSSCacheBldConSet(dep->pDBAlias->pName, dep->pCID->pCIDName, nullptr, &dep))
        return CheckFail(c, rc, "DepTbl Constraint Set", false);
    for (const s_CSS_Rel_Constraint* k = dep->CChain.pDep; k; k = k->pDepNext)
        if (Matches(k, par, dep, rel)) {
            // A constraint may have no link; it still counts as a match, with an empty name and a
            // system-name answer of 0. Name and flag are copied out before the unbind, while the
            // cached records are still held.
            const s_CSS_Rel_Link* l = k->pRelLink;
            CopyName(ppRelName, l ? l->pRelName : nullptr);
            if (pSysName)
                *pSysName = l && l->SysName ? 1 : 0;
            CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
            return c.Fr.Result(0);
        }
    return CheckFail(c, CSSERR_FK_NOT_FOUND, "No Similar Constraint", true);
}

// An index with a system-given name never matches. Otherwise number, order, names and orderings of
// the columns must all agree: an index on (A, B) does not match one on (B, A). Uniqueness is not
// compared.
bool SameIndex(const s_CSSIntIdx* x, const s_CSSDDL_Index* e)
{
    if (x->SysName || x->NumCols != e->ColCount)
        return false;
    for (int i = 0; i < e->ColCount; ++i)
        if (x->Col[i].Ordering != e->Col[i].Ordering || !SameText(x->Col[i].pColName, e->Col[i].pColName))
            return false;
    return true;
}

int16_t ChkIdx(Check& c, s_CSSDDL_Index* pIdxDDL, char** ppIdxName)
{
    if (!pIdxDDL || !pIdxDDL->pTbl)
        return CheckFail(c, CSSERR_INVALID_PARM, "DDL Table NULL", false);
    // An index object without columns would match any cached index that has none, so it is refused
    // first.
    if (pIdxDDL->ColCount < 1)
        return CheckFail(c, CSSERR_INVALID_PARM, "RelIdx bad ColCount", false);
    s_CSS_IntTbl* t = nullptr;
    if (int16_t rc = Locate(c, pIdxDDL->pTbl, "Table Locate", "Table is a View", "Table is Remote",
                            CSSERR_TBL_NOT_FOUND, &t))
        return rc;
    if (int16_t rc = CSSGetTblIdx(t)) {
        // Here "not in the cache" means that the table has no index to compare with, so it becomes
        // the same quiet answer as finding no similar one.
        rc = rc == CSSERR_CACHENOTFND ? int16_t{CSSERR_OBJECT_NOT_FOUND} : rc;
        return CheckFail(c, rc, "Index Acquire", rc == CSSERR_OBJECT_NOT_FOUND);
    }
    for (const s_CSSIntIdx* x = CssTblIdx(t); x; x = x->pNext)
        if (SameIndex(x, pIdxDDL)) {
            // The first match in the chain gives the name, copied while the locks still hold the
            // index record.
            CopyName(ppIdxName, x->pIndexName);
            CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
            return c.Fr.Result(0);
        }
    return CheckFail(c, CSSERR_OBJECT_NOT_FOUND, "No Similar Index", true);
}

// Common frame of the two checks. The body returns a code that already went through the frame's
// Result, so it is passed on as it is; only an exception is turned into a failure here, after the
// guard has recorded it.
template <class Body>
int16_t Checked(const char* func, const char* title, Body body)
{
    CssFrame fr;
    ENV_ThrdDesc* td = fr.Td();
    if (!td)
        return fr.Result(KQT_FAILED);
    CssErrReset(td);
    Check c{fr, td, {KQT_COMP_CSS, kModule, func}};
    Guard g(&fr.f, func);
    try {
        int16_t rc = body(c);
        g.Unlink();
        return rc;
    } catch (...) {
        g.Caught(__LINE__);
        int16_t rc = CheckFail(c, KQT_FAILED, "Exception", false);
        if (!(td->Flags & KQT_TDF_ERRACTIVE))
            errgfloc()->ErrSysErr(title, td->Edata.Token1);
        return rc;
    }
}

}  // namespace

// Returns 0 with the name of the first matching constraint. Both outputs are written only on a
// match, and each may be null if the caller does not want it.
int16_t CSSChkDDLRel(s_CSSDDL_RelKey* pRelDDL, char** ppRelName, uint8_t* pSysName)
{
    return Checked("CSSChkDDLRel", "Similiar Rel failed",
                   [&](Check& c) { return ChkRel(c, pRelDDL, ppRelName, pSysName); });
}

int16_t CSSChkDDLIdx(s_CSSDDL_Index* pIdxDDL, char** ppIdxName)
{
    return Checked("CSSChkDDLIdx", "Similiar Idx failed", [&](Check& c) { return ChkIdx(c, pIdxDDL, ppIdxName); });
}
