// fakelist - the fake driver's object lists, name-space answers and compile
// errors: the lists of synonyms and aliases, routines, user types, rules and
// defaults (the same objects as its lookups serve), a name-space answer
// scripted per creator and name, and the compile errors of a package.
// A pattern the request marks as one (SelMode) is matched with LIKE, any
// other name exactly without regard to case.
#include "cssint.h"
#include "cssobj.h"
#include "fakedrv.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

namespace {

void Put(char* field, size_t size, const char* text) { std::snprintf(field, size, "%s", text ? text : ""); }

// A null on either side is never equal, not even to another null, so a request without a name
// matches no row exactly.
bool Same(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }

bool Matches(const char* text, const char* pattern, bool isPattern)
{
    if (!isPattern)
        return Same(text, pattern);
    // Patterns go through the CSS component's own LIKE function. If its table or that entry is
    // missing, nothing matches.
    CSS_PubFunc* css = cssgfloc();
    return css && css->pCSSLikeString && css->pCSSLikeString(text, pattern) != 0;
}

// Bit 1 of selMode marks the creator as a pattern, bit 2 the name. With selMode 2, creator
// "kqtdemo" and name "CUST%", the creator is compared exactly without regard to case and the name
// with LIKE, which selects CUST_SYN and CUST_ALS.
bool Selected(int16_t selMode, const char* cid, const char* name, const char* cidPat, const char* namePat)
{
    return Matches(cid, cidPat, selMode & 1) && Matches(name, namePat, selMode & 2);
}

// Allocates one element from the request's heap and chains it at the end.
template <class Ele>
Ele* Append(KQT_HHEAP heap, Ele** first, Ele** last, int32_t* num)
{
    void* blk = nullptr;
    // On failure list and count stay as they were, and the callers turn the null into
    // CSSERR_CTLBLKFAIL.
    if (memgfloc()->MemHeapAllocEntry(heap, sizeof(Ele), &blk) != 0)
        return nullptr;
    auto* e = static_cast<Ele*>(blk);
    // Zeroing ends the list at this element. The caller's last pointer must start as null: the
    // statement below then sets the head of the list, and later calls set the pNext of the
    // previous element.
    std::memset(e, 0, sizeof(Ele));
    (*last ? (*last)->pNext : *first) = e;
    *last = e;
    ++*num;
    return e;
}

// ---- synonyms and aliases ---------------------------------------------------------------
struct Syn {
    char Kind;   // 'S' synonym (RecType bit 1), 'A' alias (bit 2)
    const char* Owner;
    const char* Name;
    const char* RefOwner;
    const char* RefName;
    bool Remote;
    bool Public;
};
const Syn kSyns[] = {
    {'S', "KQTDEMO", "CUST_SYN", "KQTDEMO", "CUSTOMER", false, false},
    {'S', "KQTDEMO", "FAR_SYN", "FARSCHEMA", "ORDERS", true, true},
    {'A', "KQTDEMO", "CUST_ALS", "KQTDEMO", "CUSTOMER", false, false},
    {'A', "KQTDEMO", "FAR_ALS", "FARSCHEMA", "ORDERS", true, false},
};

int16_t ServeSynList(s_CSS_YLCtlRec* r)
{
    s_CSSSynList* last = nullptr;
    for (const Syn& s : kSyns) {
        // RecType is a bit mask, so 3 asks for synonyms and aliases together, in the order of
        // kSyns.
        const int bit = s.Kind == 'S' ? 1 : 2;
        if (!(r->RecType & bit) || !Selected(r->SelMode, s.Owner, s.Name, r->CidName, r->SynName))
            continue;
        // Append counts up NumRecs, which also decides between 0 and 7071 at the end, so the
        // request must arrive with it at 0.
        s_CSSSynList* e = Append(r->hListHeap, &r->pSynList, &last, &r->NumRecs);
        if (!e)
            return CSSERR_CTLBLKFAIL;
        Put(e->CreatorID, sizeof e->CreatorID, s.Owner);
        Put(e->Name, sizeof e->Name, s.Name);
        Put(e->RefCreatorID, sizeof e->RefCreatorID, s.RefOwner);
        Put(e->RefName, sizeof e->RefName, s.RefName);
        e->SubType = s.Kind;
        e->Public = s.Public ? 'Y' : 'N';
        e->Remote = s.Remote ? 'Y' : 'N';
    }
    return r->NumRecs ? 0 : CSSERR_CACHENOTFND;
}

// ---- routines ----------------------------------------------------------------------------
struct Routine {
    char Kind;   // 'P' (bit 1), 'F' (bit 2), 'O' package (bit 4)
    const char* Owner;
    const char* Name;
};
const Routine kRoutines[] = {
    {'P', "KQTDEMO", "ADD_ORDER"},
    {'F', "KQTDEMO", "TAX"},
    {'O', "KQTDEMO", "BILLING"},
    {'O', "KQTDEMO", "UTIL"},
};

// Any kind other than 'P' and 'F' counts as a package. A SubType of 5 thus selects ADD_ORDER,
// BILLING and UTIL but not TAX.
int KindBit(char kind) { return kind == 'P' ? 1 : kind == 'F' ? 2 : 4; }

int16_t ServePrcList(s_CSS_FLCtlRec* r)
{
    s_CSSProcList* last = nullptr;
    for (const Routine& p : kRoutines) {
        if (!(r->SubType & KindBit(p.Kind)) || !Selected(r->SelMode, p.Owner, p.Name, r->CidName, r->PrcName))
            continue;
        s_CSSProcList* e = Append(r->hListHeap, &r->pPrcList, &last, &r->NumRecs);
        if (!e)
            return CSSERR_CTLBLKFAIL;
        Put(e->CreatorID, sizeof e->CreatorID, p.Owner);
        Put(e->ProcName, sizeof e->ProcName, p.Name);
        e->SubType = p.Kind;
    }
    return r->NumRecs ? 0 : CSSERR_CACHENOTFND;
}

// ---- user types, rules and defaults --------------------------------------------------------
struct Named {
    const char* Owner;
    const char* Name;
};
const Named kUdts[] = {{"KQTDEMO", "MONEY"}, {"SALES", "ZIP"}};
const Named kRules[] = {{"SALES", "ZIP_RULE"}, {"SALES", "LONG_RULE"}};
const Named kDefaults[] = {{"KQTDEMO", "ZERO_DFT"}, {"SALES", "NONE_DFT"}};

// The three requests and their elements differ only in their types.
template <class Rec, class Ele, size_t N>
int16_t ServeNamed(Rec* r, Ele** first, const char* namePat, const Named (&rows)[N])
{
    // The array comes in by reference with its length N, so the loop covers exactly its rows. The
    // name pattern is a parameter of its own because each request keeps it in a differently named
    // field.
    Ele* last = nullptr;
    for (const Named& n : rows) {
        if (!Selected(r->SelMode, n.Owner, n.Name, r->CidName, namePat))
            continue;
        Ele* e = Append(r->hListHeap, first, &last, &r->NumRecs);
        if (!e)
            return CSSERR_CTLBLKFAIL;
        Put(e->CreatorID, sizeof e->CreatorID, n.Owner);
        Put(e->Name, sizeof e->Name, n.Name);
    }
    return r->NumRecs ? 0 : CSSERR_CACHENOTFND;
}

// ---- name space ------------------------------------------------------------------------------
// Object kinds: 1 table, 2 view, 13 alias, 14 synonym, 16 procedure, 17 package.
struct NameAnswer {
    const char* Owner;
    const char* Name;
    int16_t Rc;
    uint8_t Found;
    uint8_t RefEntity;
    const char* ConflictOwner;
    const char* ConflictName;
    uint8_t Flags;
};
// The first row that fits answers, so a second row for the same creator and name would never be
// reached. Rc is returned as it stands, which is how the error cases are scripted.
const NameAnswer kNames[] = {
    {"KQTDEMO", "CUSTOMER", 0, 1, 0, "", "", 0},
    {"KQTDEMO", "CUST_CITY", 0, 2, 0, "", "", 0},
    {"KQTDEMO", "CUST_SYN", 0, 14, 1, "KQTDEMO", "CUSTOMER", 0},   // stands for CUSTOMER
    {"KQTDEMO", "MIXED", 0, 1, 1, "kqtdemo", "mixed", 0},          // its own name in lower case
    {"KQTDEMO", "ADD_ORDER", 0, 16, 0, "", "", 1},
    {"KQTDEMO", "LOCKED", CSSERR_TYPE_CONFLICT, 0, 0, "", "", 0},
    {"KQTDEMO", "", CSSERR_UNNAMED_OBJECT, 0, 0, "", "", 0},
    {"SALES", "NOCREATE", CSSERR_OBJ_NOT_CREATABLE, 0, 0, "", "", 0},
    {"KQTDEMO", "BROKEN", KQT_FAILED, 0, 0, "", "", 0},
};

int16_t ServeNameSpace(CSS_CNS_CtlRec* r)
{
    for (const NameAnswer& a : kNames) {
        // The row with the empty name answers a request whose name is "", while a null name
        // matches no row and ends as not found.
        if (!Same(a.Owner, r->pCreatorID) || !Same(a.Name, r->pObjectName))
            continue;
        // These are set for error rows too: LOCKED returns its conflict code with 0 as the type
        // found.
        r->ucObjectTypeFound = a.Found;
        r->ucRefEntity = a.RefEntity;
        r->ucFlags = a.Flags;
        // The conflict names are written only when the row refers to another object, CUST_SYN
        // giving KQTDEMO and CUSTOMER. Otherwise the caller's buffers keep their content. Both
        // must have room for CSS_NAME_LEN bytes.
        if (a.RefEntity) {
            Put(r->pConflictCreator, CSS_NAME_LEN, a.ConflictOwner);
            Put(r->pConflictObjectName, CSS_NAME_LEN, a.ConflictName);
        }
        return a.Rc;
    }
    return CSSERR_OBJ_NOT_FOUND;
}

// ---- compile errors ---------------------------------------------------------------------------
struct CompileError {
    const char* Owner;
    const char* Name;
    uint8_t Type;
    int32_t Line;
    int32_t Position;
    const char* Msg;
};
const CompileError kErrors[] = {
    {"KQTDEMO", "BILLING", 17, 3, 12, "PLS-00201: identifier 'RUN_ALL' must be declared"},
    {"KQTDEMO", "BILLING", 17, 7, 1, "PLS-00103: Encountered the symbol \"END\""},
};

// The object's errors in a return memory of their own, through the caller's record.
int16_t ServeErrors(CSS_GEM_CtlRec* r)
{
    s_CSSErrorMsgParam* p = r->pArg;
    if (!p)
        return KQT_FAILED;
    // Cleared before anything can fail, so the caller never finds an old list or memory handle in
    // the record.
    p->pError = nullptr;
    p->hRDBMem = 0;
    KQT_HHEAP heap = 0;
    s_CSSErrorMsg* last = nullptr;
    int32_t seq = 0;
    for (const CompileError& c : kErrors) {
        // The type must agree as well as the names, so BILLING asked for as anything but 17 has no
        // errors.
        if (c.Type != p->ObjType || !Same(c.Owner, p->pCreatorID) || !Same(c.Name, p->pObjName))
            continue;
        // The return memory is opened at the first matching error only. An object without errors
        // thus returns 0 with a null list and nothing to free.
        if (!p->hRDBMem && rdbgfloc()->RDBOpenRtnHeap(1, &heap, &p->hRDBMem) != 0)
            return CSSERR_CTLBLKFAIL;
        void* blk = nullptr;
        // The message text lies inside the element, so each one is sized by the length of its own
        // text.
        const size_t size = CssErrorMsgSize(std::strlen(c.Msg));
        if (memgfloc()->MemHeapAllocEntry(heap, static_cast<int32_t>(size), &blk) != 0) {
            // The earlier elements live in this return memory and go with it, so list pointer and
            // handle must be reset to keep the caller from using or freeing them again.
            rdbgfloc()->RDBFreeMem(p->hRDBMem);
            p->pError = nullptr;
            p->hRDBMem = 0;
            return CSSERR_CTLBLKFAIL;
        }
        auto* e = static_cast<s_CSSErrorMsg*>(blk);
        std::memset(e, 0, size);
        e->LineNo = c.Line;
        e->Position = c.Position;
        e->SeqNo = ++seq;
        // The extra byte takes the terminating zero along.
        std::memcpy(e->Msg, c.Msg, std::strlen(c.Msg) + 1);
        (last ? last->pNext : p->pError) = e;
        last = e;
    }
    // No errors is a normal result here, unlike the lists above, which return 7071 when empty.
    return 0;
}

}  // namespace

FakeDrvServer FakeListServer(int slot)
{
// Expands to a case label and its return. The call argument is written in terms of r, the request
// that the macro itself casts to the given type, so that name must stay the same in both places.
#define SERVE(off, type, call) \
    case static_cast<int>(CssDrvSlot(off)): \
        return [](int, void*, void* req, void*, int16_t) { auto* r = static_cast<type*>(req); return call; }
    switch (slot) {
        SERVE(120, CSS_CNS_CtlRec, ServeNameSpace(r));
        SERVE(144, s_CSS_FLCtlRec, ServePrcList(r));
        SERVE(152, s_CSS_YLCtlRec, ServeSynList(r));
        SERVE(160, CSS_GEM_CtlRec, ServeErrors(r));
        // ServeNamed gets the address of the request's own list head, from which the compiler
        // deduces the element type; the same goes for rules and defaults.
        SERVE(164, CSS_ULCtlRec, ServeNamed(r, &r->pUdtList, r->UdtName, kUdts));
        SERVE(168, CSS_LLCtlRec, ServeNamed(r, &r->pRuleList, r->RuleName, kRules));
        SERVE(172, CSS_ELCtlRec, ServeNamed(r, &r->pDfltList, r->DfltName, kDefaults));
    default:
        return nullptr;
    }
#undef SERVE
}
