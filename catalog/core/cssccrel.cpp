// cssccrel - table lists: a sorted chain of table names in return memory,
// built by the operation that owns it (an index list's exclusion list, the
// relationship operations' results and work lists) and searched by drivers
// through the vector while that operation's driver call runs.
//
// The chain is ordered by DB alias name ascending, creator ascending and
// table name DESCENDING (unsigned bytes), with no table twice; the elements
// point at the texts they were given.
#include "cssint.h"

namespace {

const KqtSite kAddSite{KQT_COMP_CSS, "cssccrel", "CSSAddTblList"};
const KqtSite kFindSite{KQT_COMP_CSS, "cssccrel", "CSSFindTblList"};

const char* Str(const char* s) { return s ? s : ""; }

// strcmp compares as unsigned bytes.
int Cmp(const char* a, const char* b) { return std::strcmp(Str(a), Str(b)); }

// The element at which the walk for a table ends (null: the end of the
// chain), and the link that points at it.
s_CSSTblRelList** Walk(s_CSS_Rel_TblHdr* h, const char* dba, const char* cid, const char* tbl)
{
    s_CSSTblRelList** at = &h->p1stTbl;
    for (; *at; at = &(*at)->pNext) {
        const s_CSSTblRelList* e = *at;
        int c = Cmp(e->pTblDBAlias, dba);
        if (c == 0)
            c = Cmp(e->pTblCID, cid);
        if (c == 0)
            c = -Cmp(e->pTblName, tbl);   // table names descend
        if (c >= 0)
            break;
    }
    return at;
}

bool Same(const s_CSSTblRelList* e, const char* dba, const char* cid, const char* tbl)
{
    return e && Cmp(e->pTblDBAlias, dba) == 0 && Cmp(e->pTblCID, cid) == 0 && Cmp(e->pTblName, tbl) == 0;
}

}  // namespace

int16_t CSSAddTblList(s_CSS_Rel_TblHdr* pThdr, const char* pDbaName, const char* pCidName, const char* pTblName)
{
    CssFrame fr;
    if (!fr.Td() || !pThdr)
        return fr.Result(KQT_FAILED);
    if (KqtTrcEntryOn(&fr.f))
        KqtTrc(&fr.f, kAddSite, "STDE", __LINE__, "%s.%s.%s", Str(pDbaName), Str(pCidName), Str(pTblName));
    if (!pThdr->hRDBMem) {
        if (int16_t rc = rdbgfloc()->RDBOpenRtnHeap(1, &pThdr->hRDBHeap, &pThdr->hRDBMem))
            return fr.Result(CssFuncFail(&fr.f, kAddSite, rc, "Add Table List Failure", __LINE__));
    }
    s_CSSTblRelList** at = Walk(pThdr, pDbaName, pCidName, pTblName);
    if (!Same(*at, pDbaName, pCidName, pTblName)) {
        void* blk = nullptr;
        if (int16_t rc = memgfloc()->MemHeapAllocEntry(pThdr->hRDBHeap, sizeof(s_CSSTblRelList), &blk))
            return fr.Result(CssFuncFail(&fr.f, kAddSite, rc, "Add Table List Failure", __LINE__));
        auto* e = static_cast<s_CSSTblRelList*>(blk);
        e->pTblDBAlias = pDbaName;
        e->pTblCID = pCidName;
        e->pTblName = pTblName;
        e->pNext = *at;
        *at = e;
        ++pThdr->NumEnt;
    }
    if (KqtTrcExitOn(&fr.f))
        KqtTrc(&fr.f, kAddSite, "STDX", __LINE__, "Success");
    return fr.Result(0);
}

int CSSFindTblList(s_CSS_Rel_TblHdr* pThdr, const char* pDbaName, const char* pCidName, const char* pTblName)
{
    CssFrame fr;
    if (!fr.Td())
        return 0;
    if (KqtTrcEntryOn(&fr.f))
        KqtTrc(&fr.f, kFindSite, "STDE", __LINE__, "%s.%s.%s", Str(pDbaName), Str(pCidName), Str(pTblName));
    const bool found = pThdr && Same(*Walk(pThdr, pDbaName, pCidName, pTblName), pDbaName, pCidName, pTblName);
    if (KqtTrcExitOn(&fr.f))
        KqtTrc(&fr.f, kFindSite, "STDX", __LINE__, "%s", found ? "TRUE" : "FALSE");
    fr.Result(0);
    return found ? 1 : 0;
}
