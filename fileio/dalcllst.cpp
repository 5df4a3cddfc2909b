// dalcllst - the linked list object: an intrusive doubly linked list whose
// links live inside the elements, behind a reference-counted object with a
// table of ten methods. The list never allocates or frees elements, and has
// no lock: each user guards its lists.
#include "dalint.h"

#include <cstring>

namespace {

const char* const kModule = "dalcllst";
constexpr int16_t kSubpool = 191;

LinkedListObject* Obj(iLL* pI)
{
    return reinterpret_cast<LinkedListObject*>(pI);
}

OSIO_ListLink* LinkOf(const LinkedListObject* o, void* element)
{
    return reinterpret_cast<OSIO_ListLink*>(static_cast<char*>(element) + o->LinkOffset);
}

void* ElementOf(const LinkedListObject* o, OSIO_ListLink* link)
{
    return reinterpret_cast<char*>(link) - o->LinkOffset;
}

using LlCall = OsioMethodCall;

void Enter(LlCall& c, const char* func)
{
    OSIO_MethodEnter(c, kModule, func);
}

// QueryInterface, AddRef, Release and the creator answer a value.
uint32_t LeaveValue(LlCall& c, uintptr_t value, int32_t line)
{
    OSIO_MethodLeaveValue(c, value, line);
    return static_cast<uint32_t>(value);
}

// The other methods answer a result whose low 16 bits go to RetCode.
uint32_t LeaveResult(LlCall& c, uint32_t result, int32_t line)
{
    return OSIO_MethodLeave(c, result, line);
}

bool SameIid(const KQT_IID* a, const KQT_IID& b)
{
    return a && std::memcmp(a, &b, sizeof b) == 0;
}

uint32_t LL_AddRef(iLL* pI)
{
    LlCall c;
    Enter(c, "LL_AddRef");
    uint32_t count = static_cast<uint32_t>(++Obj(pI)->RefCount);
    return LeaveValue(c, count, __LINE__);
}

uint32_t LL_QueryInterface(iLL* pI, const KQT_IID* riid, void** ppvObj)
{
    LlCall c;
    Enter(c, "LL_QueryInterface");
    if (!SameIid(riid, IID_KQT_IUnknown) && !SameIid(riid, IID_iLL)) {
        if (ppvObj)
            *ppvObj = nullptr;
        return LeaveValue(c, OSIO_RC_NOINTERFACE, __LINE__);
    }
    if (ppvObj)
        *ppvObj = pI;
    LL_AddRef(pI);
    return LeaveValue(c, 0, __LINE__);
}

// The last release frees the list object; listed elements stay as they are.
uint32_t LL_Release(iLL* pI)
{
    LlCall c;
    Enter(c, "LL_Release");
    LinkedListObject* o = Obj(pI);
    int32_t count = --o->RefCount;
    if (count == 0) {
        o->Itf.lpVtbl = nullptr;
        memgfloc()->MemFree(o, sizeof *o, kSubpool);
    }
    return LeaveValue(c, static_cast<uint32_t>(count), __LINE__);
}

uint32_t LL_SetOffset(iLL* pI, int32_t offset)
{
    LlCall c;
    Enter(c, "LL_SetOffset");
    Obj(pI)->LinkOffset = static_cast<int16_t>(offset);
    return LeaveResult(c, 0, __LINE__);
}

// Links the element at the front or at the end.
void Link(LinkedListObject* o, void* element, bool front)
{
    OSIO_ListLink* l = LinkOf(o, element);
    OSIO_ListLink*& nearEnd = front ? o->pFirst : o->pLast;
    OSIO_ListLink*& farEnd = front ? o->pLast : o->pFirst;
    l->pNext = front ? nearEnd : nullptr;
    l->pPrev = front ? nullptr : nearEnd;
    l->pOwner = o;
    if (nearEnd)
        (front ? nearEnd->pPrev : nearEnd->pNext) = l;
    nearEnd = l;
    if (!farEnd)
        farEnd = l;
    ++o->Count;
}

// Unlinks `l`, which the list holds, and clears it.
void Unlink(LinkedListObject* o, OSIO_ListLink* l)
{
    if (l == o->pFirst)
        o->pFirst = l->pNext;
    if (l == o->pLast)
        o->pLast = l->pPrev;
    if (l->pNext)
        l->pNext->pPrev = l->pPrev;
    if (l->pPrev)
        l->pPrev->pNext = l->pNext;
    *l = OSIO_ListLink{};
    --o->Count;
}

uint32_t LL_Insert(iLL* pI, void* element)
{
    LlCall c;
    Enter(c, "LL_Insert");
    if (element)
        Link(Obj(pI), element, false);
    return LeaveResult(c, 0, __LINE__);
}

uint32_t LL_InsertFront(iLL* pI, void* element)
{
    LlCall c;
    Enter(c, "LL_InsertFront");
    if (element)
        Link(Obj(pI), element, true);
    return LeaveResult(c, 0, __LINE__);
}

// Unlinks the given element, or the first one when none is given.
uint32_t LL_Remove(iLL* pI, void* element, void** out)
{
    LlCall c;
    Enter(c, "LL_Remove");
    LinkedListObject* o = Obj(pI);
    OSIO_ListLink* l = element ? LinkOf(o, element) : o->pFirst;
    if (!l) {
        if (out)
            *out = nullptr;
        return LeaveResult(c, OSIO_RC_BAD_CALL, __LINE__);
    }
    if (out)
        *out = ElementOf(o, l);
    Unlink(o, l);
    return LeaveResult(c, 0, __LINE__);
}

// The element after (bForward) or before the given one; without one, the
// first or the last.
uint32_t Step(const char* func, iLL* pI, void* element, void** out, bool bForward)
{
    LlCall c;
    Enter(c, func);
    LinkedListObject* o = Obj(pI);
    if (!out)
        return LeaveResult(c, OSIO_RC_BAD_CALL, __LINE__);
    OSIO_ListLink* l;
    if (element)
        l = bForward ? LinkOf(o, element)->pNext : LinkOf(o, element)->pPrev;
    else
        l = bForward ? o->pFirst : o->pLast;
    *out = l ? ElementOf(o, l) : nullptr;
    return LeaveResult(c, l ? 0 : OSIO_RC_BAD_CALL, __LINE__);
}

uint32_t LL_Next(iLL* pI, void* element, void** out)
{
    return Step("LL_Next", pI, element, out, true);
}

uint32_t LL_Prev(iLL* pI, void* element, void** out)
{
    return Step("LL_Prev", pI, element, out, false);
}

uint32_t LL_GetCount(iLL* pI, uint32_t* out)
{
    LlCall c;
    Enter(c, "LL_GetCount");
    if (out)
        *out = Obj(pI)->Count;
    return LeaveResult(c, 0, __LINE__);
}

const iLLVtbl kMethods = {
    LL_QueryInterface, LL_AddRef, LL_Release, LL_SetOffset, LL_Insert,
    LL_Remove,         LL_Next,   LL_Prev,    LL_GetCount,  LL_InsertFront,
};

}  // namespace

iLL* CreateInstanceOfLinkedList(void)
{
    LlCall c;
    Enter(c, "CreateInstanceOfLinkedList");
    auto* o = static_cast<LinkedListObject*>(memgfloc()->MemAlloc(sizeof(LinkedListObject), kSubpool));
    if (!o) {
        LeaveValue(c, 0, __LINE__);
        return nullptr;
    }
    std::memset(o, 0, sizeof *o);
    o->Itf.lpVtbl = &kMethods;
    KqtSetHeader(&o->Header, sizeof *o, "LinkedListObject", KQT_CBID_LIST);
    o->RefCount = 1;
    LeaveValue(c, reinterpret_cast<uintptr_t>(o), __LINE__);
    return &o->Itf;
}

// ---- the moves without a method's frame --------------------------------------------

void OSIO_ListAppend(iLL* pI, void* element)
{
    Link(Obj(pI), element, false);
}

void OSIO_ListPrepend(iLL* pI, void* element)
{
    Link(Obj(pI), element, true);
}

void* OSIO_ListTake(iLL* pI, void* element)
{
    LinkedListObject* o = Obj(pI);
    OSIO_ListLink* l = element ? LinkOf(o, element) : o->pFirst;
    if (!l)
        return nullptr;
    Unlink(o, l);
    return ElementOf(o, l);
}

void* OSIO_ListAfter(iLL* pI, void* element)
{
    LinkedListObject* o = Obj(pI);
    OSIO_ListLink* l = element ? LinkOf(o, element)->pNext : o->pFirst;
    return l ? ElementOf(o, l) : nullptr;
}

uint32_t OSIO_ListCount(iLL* pI)
{
    return Obj(pI)->Count;
}
