// fakeddl - the fake driver's data definition members: each marks the
// object's product part (FakeDdlArea: the mark, its slot and value), and
// the column member fills the temporary rule set of the table build from
// the columns' auxiliary areas (FakeDrvColArea), pointing the places of
// rule and default objects into the column and user-type objects, as a
// product's driver does.
#include "cssint.h"
#include "fakedrv.h"

#include <cstring>

namespace {

FakeDdlArea* Mark(u_CSSDDL_DbmsData& d, int slot, int16_t value)
{
    static_assert(sizeof(FakeDdlArea) <= sizeof d.Area);
    auto* a = reinterpret_cast<FakeDdlArea*>(d.Area);
    std::memcpy(a->Mark, FAKEDRV_DDL_MARK, sizeof a->Mark);
    a->Slot = static_cast<int16_t>(slot);
    a->Value = value;
    return a;
}

template <class T>
int16_t MarkObj(int slot, void* obj, int16_t value)
{
    if (obj)
        Mark(static_cast<T*>(obj)->DbmsData, slot, value);
    return 0;
}

int16_t Columns(int slot, void* colArray, void* table, void* firstCol)
{
    auto* cols = static_cast<s_CSS_IntColArray*>(colArray);
    auto* tbl = static_cast<s_CSS_IntTbl*>(table);
    auto* set = tbl ? static_cast<s_CSS_Tmp_RSet*>(tbl->pRSet) : nullptr;
    auto* c = static_cast<s_CSSDDL_Column*>(firstCol);
    for (int i = 0; cols && c && i < cols->NumCols; ++i, c = c->pNext) {
        FakeDdlArea* a = Mark(c->DbmsData, slot, 0);
        if (!set)
            continue;
        const s_CSSIntCol& k = cols->Col[i];
        s_Tmp_RCol& e = set->Col[i];
        const auto* aux = k.pAuxData ? reinterpret_cast<const FakeDrvColArea*>(k.pAuxData->DBMS.Area) : nullptr;
        // The marks change with attribute fetches: read under the record mutex.
        const CssColMerged m = CssColMergedOf(k);
        if (m.SysRule && aux) {
            e.pRul = aux->pRul;
            e.RulIntId = aux->RulIntId;
            e.ppRul = &e.pRul;
            e.ppDColRul = &a->pRul;
        }
        if (m.SysDflt && aux) {
            e.pDft = aux->pDft;
            e.ppDColDft = &a->pDft;
        }
        if (c->pDataType) {
            auto* u = reinterpret_cast<FakeDdlArea*>(c->pDataType->DbmsData.Area);
            e.ppDUdtRul = &u->pRul;
            e.ppDUdtDft = &u->pDft;
        }
    }
    return 0;
}

}  // namespace

FakeDrvServer FakeDdlServer(int slot)
{
#define DDL(off, T)                                                                                    \
    case static_cast<int>(CssDrvSlot(off)):                                                            \
        return [](int s, void*, void* obj, void*, int16_t v) { return MarkObj<T>(s, obj, v); }
    switch (slot) {
    case static_cast<int>(CssDrvSlot(264)):
        // The table member also completes views (value 99).
        return [](int s, void*, void* obj, void*, int16_t v) {
            return v == 99 ? MarkObj<s_CSSDDL_View>(s, obj, v) : MarkObj<s_CSSDDL_Table>(s, obj, v);
        };
    case static_cast<int>(CssDrvSlot(268)):
        return [](int s, void* cols, void* tbl, void* first, int16_t) { return Columns(s, cols, tbl, first); };
        DDL(272, s_CSSDDL_Index);
        DDL(276, s_CSSDDL_UnqKey);
        DDL(280, s_CSSDDL_PriKey);
        DDL(284, s_CSSDDL_Check);
        DDL(288, s_CSSDDL_Trigger);
        DDL(292, s_CSSDDL_RelKey);
        DDL(296, s_CSSDDL_Sequence);
        DDL(300, s_CSSDDL_Procedure);
        DDL(304, s_CSSDDL_Function);
        DDL(308, s_CSSDDL_Package);
        DDL(312, s_CSSDDL_Alias);
        DDL(316, s_CSSDDL_Synonym);
        DDL(320, s_CSSDDL_Datatype);
        DDL(324, s_CSSDDL_Rule);
        DDL(328, s_CSSDDL_Default);
    default:
        return nullptr;
    }
#undef DDL
}
