// aplcini2 - initialisation phase 2: consistency filters, the compiled key
// copy and per-column copies and compares, the chain of processing steps
// from the process order, and the delta area.
#include "aplint.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

const char* const kModule = "aplcini2";
KqtSite Site() { return AplSite(kModule, "InitPhase2"); }

const s_RDBColListEntry* UserEntry(const sXFCol* c)
{
    return c ? static_cast<const s_RDBColListEntry*>(c->pUser) : nullptr;
}

int16_t AllocCopy(s_Env_Frame* f, KQT_HHEAP heap, int n, s_COLCopyList** out)
{
    void* mem = nullptr;
    size_t size = offsetof(s_COLCopyList, Col) + static_cast<size_t>(n < 1 ? 1 : n) * sizeof(s_COLCopyEntry);
    if (int16_t rc = memgfloc()->MemHeapAllocEntryLong(heap, static_cast<uint32_t>(size), &mem))
        return KqtUnexpected(f, Site(), rc, "Mem_HeapAllocEntry", __LINE__);
    *out = static_cast<s_COLCopyList*>(mem);
    (*out)->NumCols = static_cast<int16_t>(n);
    return 0;
}

int16_t Compile(s_Env_Frame* f, s_COLCopyList* list)
{
    if (int16_t rc = AplCol()->ColCopyCompile(list))
        return KqtUnexpected(f, Site(), rc, "COLCopyCompile", __LINE__);
    return 0;
}

// Step 1.2: from a fetched row into the key record.
int16_t KeyCopy(s_Env_Frame* f, KQT_HHEAP heap, s_APLTable* t)
{
    const RDB_ColList* row = t->pPKColListwRowOffsets;
    const RDB_ColList* rec = t->pPKColListwPKRecOffsets;
    if (!row || !rec || row->NumCols != rec->NumCols || row->NumCols < 1)
        return 0;
    s_COLCopyList* list = nullptr;
    if (int16_t rc = AllocCopy(f, heap, row->NumCols, &list))
        return rc;
    for (int32_t i = 0; i < row->NumCols; ++i) {
        list->Col[i].Src = list->Col[i].Dst = row->Col[i].ColDef;
        list->Col[i].SrcOffset = row->Col[i].Offset;
        list->Col[i].DstOffset = rec->Col[i].Offset;
    }
    if (int16_t rc = Compile(f, list))
        return rc;
    t->pPKCopyList = list;
    return 0;
}

// A one-column compare of two rows, copied into the request heap.
int16_t Compare(s_Env_Frame* f, KQT_HHEAP heap, const s_APLTable* t, const s_RDBColListEntry* e, int32_t offset2,
                void** out)
{
    s_COLCmprList list{};
    list.NumCols = 1;
    list.CompareType = 82;
    list.BinPadChar = static_cast<uint8_t>(t->BinPadChar);
    list.Col[0].ColDef = e->ColDef;
    list.Col[0].Offset1 = e->Offset;
    list.Col[0].Offset2 = offset2;
    list.Col[0].Order = 'A';
    void* compiled = nullptr;
    int32_t len = 0;
    if (int16_t rc = AplCol()->ColCmprCompile(&list, &compiled, &len))
        return KqtUnexpected(f, Site(), rc, "COLCmprCompile", __LINE__);
    void* mem = nullptr;
    int16_t rc = len > 0 ? memgfloc()->MemHeapAllocEntryLong(heap, static_cast<uint32_t>(len), &mem) : KQT_FAILED;
    if (rc == 0)
        std::memcpy(mem, compiled, static_cast<size_t>(len));
    std::free(compiled);
    if (rc)
        return KqtUnexpected(f, Site(), rc, "Mem_HeapAllocEntry", __LINE__);
    *out = mem;
    return 0;
}

// Steps 1.3 to 1.5 for one column of the table's column array.
int16_t ColumnOps(s_Env_Frame* f, KQT_HHEAP heap, const s_APLTable* t, s_APLColEntry* c)
{
    const s_RDBColListEntry* e = UserEntry(c->pApplyXFCol);
    if (!e)
        return 0;
    s_COLCopyList* copy = nullptr;
    if (int16_t rc = AllocCopy(f, heap, 1, &copy))
        return rc;
    copy->Col[0].Src = copy->Col[0].Dst = e->ColDef;
    copy->Col[0].SrcOffset = copy->Col[0].DstOffset = e->Offset;
    if (int16_t rc = Compile(f, copy))
        return rc;
    c->pCopyToDBMS = copy;
    bool conflictable = c->Flags & APL_CE_CONFLICTABLE;
    // The before image is laid out as the conflict file's table: its value
    // lies at that file's offset, the database row's at the apply row's.
    if (c->pCRXFCol && (conflictable || (t->CheckForConflicts && t->ConflictsRule == 'X')))
        if (int16_t rc = Compare(f, heap, t, e, c->pCRXFCol->Offset, &c->pCRDBCmpr))
            return rc;
    if (conflictable)
        if (int16_t rc = Compare(f, heap, t, e, e->Offset, &c->pApplyDBCmpr))
            return rc;
    return 0;
}

bool SameText(const char* a, const char* b, bool anyCase)
{
    a = a ? a : "";
    b = b ? b : "";
    return (anyCase ? strcasecmp(a, b) : std::strcmp(a, b)) == 0;
}

s_APLTable* FindTable(s_AplCB* cb, const s_RDBProcOrderEntry& e, bool anyCase)
{
    for (s_APLTable* t = cb->pTableList; t; t = t->pNext) {
        if (!SameText(t->pDBAlias, e.pDBAlias, false) || !SameText(t->pTableName, e.pTableName, anyCase))
            continue;
        if (t->pCreatorID && t->pCreatorID[0] && !SameText(t->pCreatorID, e.pCreatorID, anyCase))
            continue;
        return t;
    }
    return nullptr;
}

// The table an entry of the order names, when validation found it in the file.
s_APLTable* StepTable(s_AplCB* cb, const s_RDBProcOrderEntry& e)
{
    s_APLTable* t = FindTable(cb, e, false);
    if (!t)
        t = FindTable(cb, e, true);
    return t && t->pXFTable ? t : nullptr;
}

}  // namespace

int16_t AplBuildStepChain(s_Env_Frame* f, s_AplCB* cb)
{
    const s_RDBProcOrder* po = cb->pProcessOrder;
    if (!po || po->NumTbls <= 0)
        return 0;
    const int n = po->NumTbls;
    s_APLNode** tail = &cb->pProcessNodeList;
    while (*tail)
        tail = &(*tail)->pNext;
    auto add = [&](const s_RDBProcOrderEntry& e, char type, int step) -> int16_t {
        s_APLTable* t = StepTable(cb, e);
        if (!t)
            return 0;
        void* mem = nullptr;
        if (int16_t rc = memgfloc()->MemHeapAllocEntry(cb->hHeap, sizeof(s_APLNode), &mem))
            return KqtUnexpected(f, Site(), rc, "Mem_HeapAllocEntry", __LINE__);
        auto* node = static_cast<s_APLNode*>(mem);
        node->pAPLTable = t;
        node->StepNum = static_cast<int16_t>(step);
        node->CycleNode = e.InACycle ? 1 : 0;
        node->ProcessType = type;
        *tail = node;
        tail = &node->pNext;
        return 0;
    };
    auto inserts = [&](int base) -> int16_t {
        for (int i = 0; i < n; ++i)
            if (int16_t rc = add(po->Tbl[i], 'I', po->Tbl[i].StepNumber + base))
                return rc;
        return 0;
    };
    auto deletes = [&](int top) -> int16_t {
        for (int i = n - 1; i >= 0; --i)
            if (int16_t rc = add(po->Tbl[i], 'D', top - po->Tbl[i].StepNumber))
                return rc;
        return 0;
    };
    if (!cb->ProcessDelsFirst) {
        if (int16_t rc = inserts(0))
            return rc;
        return deletes(2 * n + 1);
    }
    if (int16_t rc = deletes(n + 1))
        return rc;
    return inserts(n + 1);
}

int16_t InitPhase2(ENV_ThrdDesc* td, s_AplCB* cb)
{
    s_Env_Frame frame;
    envgfloc()->EnvKnlFrmPro(&frame, KQT_COMP_APL);
    s_Env_Frame* f = &frame;
    f->FcA_ThrdBlk = td;
    if (KqtTrcEntryOn(f))
        KqtTrc(f, Site(), "STDE", __LINE__, "%s", "");
    int16_t rc = 0;
    int32_t maxCols = 0;
    for (s_APLTable* t = cb->pTableList; t && !rc; t = t->pNext) {
        if (!t->pXFTable)
            continue;
        rc = AplRdb()->RDBGetConsistFilter(t->hConn, &t->hConsistFilter);
        if (rc == RDB_NO_CONSIST_FILTER) {
            t->hConsistFilter = 0;
            rc = 0;
        } else if (rc) {
            rc = KqtUnexpected(f, Site(), rc, "RDBGetConsistFilter", __LINE__);
            break;
        }
        rc = KeyCopy(f, cb->hHeap, t);
        for (int16_t i = 0; !rc && t->pColArray && i < t->pColArray->NumCols; ++i)
            rc = ColumnOps(f, cb->hHeap, t, &t->pColArray->Col[i]);
        if (t->pXFTable->NumDCols > maxCols)
            maxCols = t->pXFTable->NumDCols;
    }
    if (!rc)
        rc = AplBuildStepChain(f, cb);
    if (!rc) {
        void* mem = nullptr;
        size_t size = static_cast<size_t>(maxCols) + 10;
        if (size < sizeof(sXFDELTA))
            size = sizeof(sXFDELTA);
        if ((rc = memgfloc()->MemHeapAllocEntryLong(cb->hHeap, static_cast<uint32_t>(size), &mem)))
            rc = KqtUnexpected(f, Site(), rc, "Mem_HeapAllocEntry", __LINE__);
        else {
            cb->pDelta = static_cast<sXFDELTA*>(mem);
            cb->pDelta->MaxCols = static_cast<int16_t>(maxCols);
        }
    }
    if (!rc)
        rc = KqtSuccess(f, Site(), __LINE__);
    envgfloc()->EnvKnlFrmEpi(&frame, KQT_COMP_APL);
    return rc;
}
