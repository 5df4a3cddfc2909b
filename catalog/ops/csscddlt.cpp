// csscddlt - what every data definition builder uses: the builders' frame
// and exits, appending to the request's lists, objects and texts in the
// request's heap, the ties between objects (CSSBldDDLTie), the ties of one
// dependency (CSSUpdDDLDep) and the reference lists of texts.
#include "cssddlb.h"

#include <cstring>

namespace {

constexpr const char* kModule = "csscddlt";

// Printing a null pointer through %s is undefined, so optional name parts pass through here before
// they reach a trace call.
const char* Str(const char* s) { return s ? s : ""; }

}  // namespace

// ---- the builders' frame ----------------------------------------------------------------
int16_t CssDdlBld::Fail(int16_t rc, int32_t line, const char* title)
{
    Fr.Result(rc);
    if (!Td)
        return rc;
    Td->Edata.ErrCompId = KQT_COMP_CSS;
    Td->Edata.RetCode = rc;
    KqtTrcErr(&Fr.f, Site, "EXCP", line, "Error Exit");
    if (rc == KQT_FAILED && !(Td->Flags & KQT_TDF_ERRACTIVE))
        errgfloc()->ErrSysErr(title, Td->Edata.Token1);
    return rc;
}

int16_t CssDdlBld::Ok(int32_t line, const char* text)
{
    if (KqtTrcExitOn(&Fr.f))
        KqtTrc(&Fr.f, Site, "STDX", line, "%s", text);
    return Fr.Result(0);
}

// Pushes the failed allocation's tag as an error token and returns the code, but leaves the frame
// alone. A builder still has to call Fail afterwards, as CSSBldDDLTie does.
int16_t CssDdlBld::NoHeap(const char* tag)
{
    if (Td)
        KqtErrPush(&Td->Edata, 1, CSSERR_CREDDLERR, tag);
    return CSSERR_CREDDLERR;
}

// ---- the request's tables after their locks were given back ---------------------------
int16_t CssDdlHoldCache()
{
    const CSS_DescBlk* a = CssAnchor();
    if (!a)
        return KQT_FAILED;
    if (int16_t rc = CSSBindChain(a->hCacheFilter, CSS_LOCK_CACHE, CSS_MODE_READ))
        return rc;
    return CSSBindChain(a->AccFilter, CSS_LOCK_DBALIAS, CSS_MODE_READ);
}

// Revalidates a table pointer that was kept while no locks were held. It is reused only if the
// instance number still equals the one saved with it; otherwise the table is located again by
// alias, creator and name.
int16_t CssDdlTableAgain(s_CSSDDL_TblId* pTid, int16_t* pLoadInst)
{
    // The caller's locks keep the instance from moving while it is compared.
    const int16_t now = CssCurInstance(CssAnchor());
    if (pTid->pRef && *pLoadInst == now)
        return 0;
    // Cleared before the search so that a failed lookup can't leave the pointer of an earlier
    // instance behind.
    pTid->pRef = nullptr;
    s_CSS_IntObj* obj = nullptr;
    int16_t rc = CSSLocateTbl(pTid->pDBAlias, nullptr, pTid->pCID, pTid->pName, &obj);
    // A search that succeeds without yielding a table counts as not found, so a return of 0
    // guarantees a usable pRef.
    if (rc == 0 && (!obj || !obj->pTbl))
        rc = CSSERR_TBL_NOT_FOUND;
    if (rc != 0)
        return static_cast<int16_t>(pTid->TableRC = rc);
    // Pointer and instance number change together and only on success; the check at the top relies
    // on them being a pair.
    pTid->pRef = obj->pTbl;
    *pLoadInst = now;
    return 0;
}

// ---- lists, objects, texts ------------------------------------------------------------------
CSS_DBMSFvec* CssDdlVector(uint8_t ver)
{
    // The version indexes a per-version table, so a value at or above CSS_NUM_DBMSVER gives null
    // instead of a lookup.
    return ver < CSS_NUM_DBMSVER ? CssMappedVector(CssAnchor(), ver) : nullptr;
}

// Appends in constant time to list k. The end pointer holds the address of the last link cell, not
// of the last object: after A is added it points at A's first member, so adding B writes A's link.
// An object must arrive with a null link, as CssDdlAlloc leaves it, or the list has no end, and it
// can be in one such list at a time.
void CssDdlAppend(s_CSSDDL_Definitions* pDef, int k, void* obj)
{
    // A null end marks a list that is still empty, so the first object is written into the head
    // cell itself.
    void*** end = CssDdlListEnd(pDef, k);
    if (!*end)
        *end = CssDdlListHead(pDef, k);
    **end = obj;
    *end = static_cast<void**>(obj);   // the object's first member is its link
    ++*CssDdlListCount(pDef, k);
}

// Returns zeroed memory from the request's heap, or null on failure. Builders depend on the zeroes
// for null links and empty tie chains.
void* CssDdlAlloc(s_CSSDDL_Definitions* pDef, size_t size)
{
    void* blk = nullptr;
    // The heap call takes a signed 32-bit size, so a larger request is refused before the cast
    // could turn it negative.
    if (size > INT32_MAX || memgfloc()->MemHeapAllocEntry(pDef->hDefHeap, static_cast<int32_t>(size), &blk) != 0)
        return nullptr;
    if (blk)
        std::memset(blk, 0, size);
    return blk;
}

// Copies len bytes and adds a terminator, so the source needs none. A negative length gives null;
// a length of 0 gives an empty string, which keeps null free to mean failure.
char* CssDdlCopyText(s_CSSDDL_Definitions* pDef, const char* text, int32_t len)
{
    if (len < 0)
        return nullptr;
    void* blk = nullptr;
    // The cast comes before the addition: for len 2147483647 the sum is 2147483648, which fits
    // unsigned but would overflow a signed int.
    if (memgfloc()->MemHeapAllocEntryLong(pDef->hDefHeap, static_cast<uint32_t>(len) + 1, &blk) != 0 || !blk)
        return nullptr;
    char* p = static_cast<char*>(blk);
    if (len > 0 && text)
        std::memcpy(p, text, static_cast<size_t>(len));
    p[len] = '\0';
    return p;
}

// Moves a text into the request's heap and releases the acquired block. copyFailed tells a failed
// copy from a failed acquisition, which the return code alone might not. An absent text succeeds
// as an empty string of length 0.
int16_t CssDdlTakeText(s_CSSDDL_Definitions* pDef, void* rec, int16_t kind, char** out, int32_t* len,
                       bool* copyFailed)
{
    *out = nullptr;
    *len = 0;
    *copyFailed = false;
    char* text = nullptr;
    int32_t size = 0;
    if (int16_t rc = CSSAcquireText(rec, kind, &text, nullptr, &size, nullptr))
        return rc;
    // The acquired size counts the allocation; the text ends at its zero.
    int32_t n = text ? static_cast<int32_t>(strnlen(text, static_cast<size_t>(size > 0 ? size : 0))) : 0;
    char* copy = CssDdlCopyText(pDef, text, n);
    // Freed with the acquired size, not the text length: a 100-byte block holding "abc" is copied
    // as 4 bytes but given back as 100. This comes before the copy is checked, so the block is
    // released on both paths.
    if (text)
        memgfloc()->MemFree(text, static_cast<uint32_t>(size), 0);
    if (!copy) {
        *copyFailed = true;
        return CSSERR_CREDDLERR;
    }
    *out = copy;
    *len = n;
    return 0;
}

// ---- reference lists --------------------------------------------------------------------
int16_t DepToDdlObj(int32_t depType)
{
    // Object type codes by the number of the lowest set dependency bit.
    static const int16_t kCode[] = {CSSDDL_TABLE,     CSSDDL_VIEW,      CSSDDL_TRIGGER, CSSDDL_SEQUENCE,
                                    CSSDDL_PROCEDURE, CSSDDL_FUNCTION,  CSSDDL_PACKAGE, CSSDDL_SYNONYM,
                                    CSSDDL_ALIAS,     CSSDDL_FUNCTION};
    // Must be handled first, because __builtin_ctz is undefined for zero.
    if (depType == 0)
        return kCode[0];
    const int bit = __builtin_ctz(static_cast<uint32_t>(depType));
    return bit < static_cast<int>(sizeof kCode / sizeof kCode[0]) ? kCode[bit] : 0;
}

// Builds one block holding the count and the entries for what the named object refers to. No
// references is a success with *out left null, so callers must test the pointer as well as the
// code.
int16_t CssDdlRefList(s_CSSDDL_Definitions* pDef, const char* alias, const char* cid, const char* name,
                      int16_t depType, s_CSSDDL_RefList** out)
{
    *out = nullptr;
    s_CSSDep_Name obj{};
    obj.pOwner = cid;
    obj.pName = name;
    obj.Type = depType;
    s_CSS_DepReq req{};
    req.pDBAliasName = alias;
    req.pRefObject = &obj;
    if (int16_t rc = CSSObjRefers(&req))
        return rc;
    int16_t rc = 0;
    if (req.ResultCnt > 0 && req.pRefObjSet) {
        // The block is sized by ResultCnt, but only entries present in the set are read: with
        // ResultCnt 5 and Count 3, three are filled and Count becomes 3.
        const int n = std::min<int>(req.ResultCnt, req.pRefObjSet->Count);
        void* blk = nullptr;
        if (memgfloc()->MemHeapAllocEntryLong(pDef->hDefHeap, static_cast<uint32_t>(CssDdlRefListBytes(req.ResultCnt)),
                                              &blk) != 0 ||
            !blk) {
            rc = CSSERR_CREDDLERR;
        } else {
            auto* list = static_cast<s_CSSDDL_RefList*>(blk);
            std::memset(list, 0, CssDdlRefListBytes(req.ResultCnt));
            list->Count = static_cast<int16_t>(n);
            for (int i = 0; i < n; ++i) {
                const s_CSSDep_Name& r = req.pRefObjSet->Set[i];
                s_CSSDDL_RefId& e = list->Ref[i];
                e.pDBAlias = alias;
                e.pCID = r.pOwner;
                e.pName = r.pName;
                e.Type = DepToDdlObj(r.Type);
                e.Mode = r.Status;
            }
            *out = list;
        }
    }
    // Reached after a failed allocation too, since that branch only sets rc instead of returning.
    if (req.hRDBMem)
        rdbgfloc()->RDBFreeMem(req.hRDBMem);
    return rc;
}

// ---- ties ---------------------------------------------------------------------------------
int16_t CSSBldDDLTie(s_CSSDDL_Definitions* pDef, void* pTar, void* pEle, s_CSSDDL_TieDesc** ppChain, long TieType,
                     short Opts)
{
    CssDdlBld b(kModule, "CSSBldDDLTie");
    if (b.EntryOn())
        KqtTrc(&b.Fr.f, b.Site, "STDE", __LINE__, "T=%p E=%p ppChain=%p(%p) Type=%ld", pTar, pEle,
               static_cast<void*>(ppChain), ppChain ? static_cast<void*>(*ppChain) : nullptr, TieType);
    // With bit 1 of Opts set, a target already on the chain is left as it is and the call
    // succeeds. Only the target is compared, so a second tie to it with another TieType isn't
    // added either.
    if (Opts & 1)
        for (s_CSSDDL_TieDesc* t = *ppChain; t; t = t->pNextTar)
            if (t->TarDef.pObj == pTar)
                return b.Fr.Result(0);
    auto* tie = static_cast<s_CSSDDL_TieDesc*>(CssDdlAlloc(pDef, sizeof(s_CSSDDL_TieDesc)));
    if (!tie) {
        b.NoHeap("TieDDLObj");
        return b.Fail(CSSERR_CREDDLERR, __LINE__, "Update DDL Tie failed");
    }
    tie->TieId = static_cast<int32_t>(TieType);
    // New ties go to the front, so a chain lists its targets in reverse order of their creation.
    tie->pNextTar = *ppChain;
    *ppChain = tie;
    tie->TarDef.pObj = pTar;
    tie->EleRef.pObj = pEle;
    return b.Fr.Result(0);
}

namespace {

// The tie chains of the objects that dependencies join.
enum Chain { REQ_TBL, REQ_VUE, REQ_SEQ, REQ_PRC, REQ_FUN, REQ_PKG, REQ_SYN, REQ_ALS, REQ_OBJ, CRE_SYN, CRE_ALS };

// Picks a chain by value from types that carry different sets of chains. The requires tests drop
// branches for members T lacks, so one body compiles for every object type, and asking for a chain
// T doesn't have gives null.
template <class T>
s_CSSDDL_TieDesc** Req(T* o, Chain c)
{
    if constexpr (requires { o->pREQTbl; })
        if (c == REQ_TBL)
            return &o->pREQTbl;
    if constexpr (requires { o->pREQVue; })
        if (c == REQ_VUE)
            return &o->pREQVue;
    if constexpr (requires { o->pREQSeq; })
        if (c == REQ_SEQ)
            return &o->pREQSeq;
    if constexpr (requires { o->pREQPrc; })
        if (c == REQ_PRC)
            return &o->pREQPrc;
    if constexpr (requires { o->pREQFun; })
        if (c == REQ_FUN)
            return &o->pREQFun;
    if constexpr (requires { o->pREQPkg; })
        if (c == REQ_PKG)
            return &o->pREQPkg;
    if constexpr (requires { o->pREQSyn; })
        if (c == REQ_SYN)
            return &o->pREQSyn;
    if constexpr (requires { o->pREQAls; })
        if (c == REQ_ALS)
            return &o->pREQAls;
    if constexpr (requires { o->pREQObj; })
        if (c == REQ_OBJ)
            return &o->pREQObj;
    if constexpr (requires { o->pCRESyn; })
        if (c == CRE_SYN)
            return &o->pCRESyn;
    if constexpr (requires { o->pCREAls; })
        if (c == CRE_ALS)
            return &o->pCREAls;
    return nullptr;
}

// The chain `c` of the object a dependency object stands for (by its type).
s_CSSDDL_TieDesc** ChainOf(void* obj, int16_t depType, Chain c)
{
    if (!obj)
        return nullptr;
    switch (depType) {
    case CSS_DEP_TABLE: return Req(static_cast<s_CSSDDL_Table*>(obj), c);
    case CSS_DEP_VIEW: return Req(static_cast<s_CSSDDL_View*>(obj), c);
    case CSS_DEP_TRIGGER: return Req(static_cast<s_CSSDDL_Trigger*>(obj), c);
    case CSS_DEP_SEQUENCE: return Req(static_cast<s_CSSDDL_Sequence*>(obj), c);
    case CSS_DEP_PROCEDURE: return Req(static_cast<s_CSSDDL_Procedure*>(obj), c);
    case CSS_DEP_FUNCTION: return Req(static_cast<s_CSSDDL_Function*>(obj), c);
    case CSS_DEP_PACKAGE: return Req(static_cast<s_CSSDDL_Package*>(obj), c);
    case CSS_DEP_SYNONYM: return Req(static_cast<s_CSSDDL_Synonym*>(obj), c);
    case CSS_DEP_ALIAS: return Req(static_cast<s_CSSDDL_Alias*>(obj), c);
    default: return nullptr;
    }
}

// Parents in the column order of the tie tables.
constexpr int16_t kParents[] = {CSS_DEP_TABLE,    CSS_DEP_VIEW,    CSS_DEP_SEQUENCE, CSS_DEP_PROCEDURE,
                                CSS_DEP_FUNCTION, CSS_DEP_PACKAGE, CSS_DEP_SYNONYM,  CSS_DEP_ALIAS};
// Runs parallel to kParents and to the columns of kTies; all three must be reordered or extended
// together.
constexpr Chain kReqChain[] = {REQ_TBL, REQ_VUE, REQ_SEQ, REQ_PRC, REQ_FUN, REQ_PKG, REQ_SYN, REQ_ALS};

// One row per dependent type, one column per parent type. For a view on a function, column 4 of
// the view row gives Main 51 and no secondary tie.
struct TieRow {
    int16_t Dependent;
    int32_t Main[8];         // 0: no tie
    int32_t Secondary[8];    // on the parent's pCRESyn or pCREAls
};
const TieRow kTies[] = {
    {CSS_DEP_VIEW, {49, 50, 0, 0, 51, 0, 52, 53}, {}},
    {CSS_DEP_TRIGGER, {129, 130, 134, 132, 131, 133, 134, 135}, {}},
    {CSS_DEP_PROCEDURE, {81, 82, 87, 84, 83, 85, 86, 0}, {}},
    {CSS_DEP_FUNCTION, {65, 66, 70, 68, 67, 69, 71, 0}, {}},
    {CSS_DEP_PACKAGE, {97, 98, 103, 100, 99, 101, 102, 0}, {}},
    {CSS_DEP_SYNONYM, {113, 114, 119, 116, 115, 117, 118, 0}, {13, 54, 110, 88, 72, 104, 120, 0}},
    {CSS_DEP_ALIAS, {122, 123, 0, 0, 0, 0, 0, 124}, {12, 55, 0, 0, 0, 0, 0, 125}},
};
constexpr int16_t kTriggerOnOwnTable = 98;   // the trigger's own table: the builder tied it already

}  // namespace

// Records that pDob depends on pPob. The main tie sits on the dependent and targets the parent;
// synonyms and aliases also get a secondary tie on the parent that targets them. A synonym on a
// table thus puts tie 13 on the table's pCRESyn and tie 113 on the synonym's pREQObj. Repeating a
// call adds nothing, as both ties are made with the duplicate check on.
int16_t CSSUpdDDLDep(s_CSSDDL_Definitions* pDef, const char* pDBAlias, s_CSSDep_Obj* pDob, s_CSSDep_Obj* pPob,
                     short Mode)
{
    CssDdlBld b(kModule, "CSSUpdDDLDep");
    if (!pDob || !pPob)
        return b.Fr.Result(0);
    if (b.EntryOn())
        KqtTrc(&b.Fr.f, b.Site, "STDE", __LINE__, "Dob=%s.%s.%s Pob=%s.%s.%s D=%hd P=%hd", Str(pDBAlias),
               Str(pDob->pOwner), Str(pDob->pName), Str(pDBAlias), Str(pPob->pOwner), Str(pPob->pName), pDob->Type,
               pPob->Type);
    const TieRow* row = nullptr;
    for (const TieRow& r : kTies)
        if (r.Dependent == pDob->Type)
            row = &r;
    int col = -1;
    for (int i = 0; i < 8; ++i)
        if (kParents[i] == pPob->Type)
            col = i;
    // A type pair outside the tables is not an error; it simply produces no tie.
    if (!row || col < 0)
        return b.Fr.Result(0);
    // Either object may not have been built, leaving its reference null. A tie needs both ends, so
    // it is then skipped and the call still succeeds.
    void* dep = pDob->pCallRef;
    void* par = pPob->pCallRef;
    const bool forName = pDob->Type == CSS_DEP_SYNONYM || pDob->Type == CSS_DEP_ALIAS;
    if (int32_t kind = row->Secondary[col]) {
        s_CSSDDL_TieDesc** chain = ChainOf(par, pPob->Type, pDob->Type == CSS_DEP_SYNONYM ? CRE_SYN : CRE_ALS);
        if (chain && dep)
            if (int16_t rc = CSSBldDDLTie(pDef, dep, par, chain, kind, 1))
                return b.Fail(rc, __LINE__, "Update DDL Tie failed");
    }
    int32_t kind = row->Main[col];
    if (pDob->Type == CSS_DEP_TRIGGER && pPob->Type == CSS_DEP_TABLE && Mode == kTriggerOnOwnTable)
        kind = 0;
    if (kind) {
        // Synonyms and aliases keep whatever they stand for on the single pREQObj chain; other
        // dependents have a separate chain for each parent type.
        s_CSSDDL_TieDesc** chain = ChainOf(dep, pDob->Type, forName ? REQ_OBJ : kReqChain[col]);
        if (chain && par)
            if (int16_t rc = CSSBldDDLTie(pDef, par, dep, chain, kind, 1))
                return b.Fail(rc, __LINE__, "Update DDL Tie failed");
    }
    return b.Fr.Result(0);
}

// The table space builder: nothing is built for table spaces.
int16_t CSSBldDDLSpc(s_CSSDDL_Definitions* pDef, s_CSSDDL_TblId* pTid)
{
    CssDdlBld b(kModule, "CSSBldDDLSpc");
    (void)pDef;
    if (b.EntryOn() && pTid)
        KqtTrc(&b.Fr.f, b.Site, "STDE", __LINE__, "%s.%s.%s", Str(pTid->pDBAlias), Str(pTid->pCID), Str(pTid->pName));
    return b.Ok(__LINE__);
}
