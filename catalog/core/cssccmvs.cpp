// cssccmvs - what the DB2 for MVS relationship import and the link refresh
// share: the ordered work list of relationships on their way into the
// directory, and the key column lists made from the driver's answers. A
// count, a position or a name from the driver is checked before it is used:
// nothing is written outside a list or cut to fit.
#include "cssmvs.h"

#include <cstdio>
#include <cstring>

namespace {

// <0, 0, >0 as the key (cid, tbl, rel) sorts before, with or after the record.
int Compare(const CssMvsList* list, const char* cid, const char* tbl, const char* rel, const s_CSS_Rel_MVSRec* r)
{
    const s_RDBRelIntHdr& d = r->Def;
    if (int c = std::strcmp(cid, d.pDepCreatorID))
        return c;
    if (int c = std::strcmp(tbl, d.pDepTableName))
        return c;
    int c = std::strcmp(rel, d.pRelName);
    return list->DescRel ? -c : c;
}

bool Same(const s_CSS_Rel_MVSRec* r, const char* cid, const char* tbl, const char* rel)
{
    const s_RDBRelIntHdr& d = r->Def;
    return std::strcmp(cid, d.pDepCreatorID) == 0 && std::strcmp(tbl, d.pDepTableName) == 0 &&
           std::strcmp(rel, d.pRelName) == 0;
}

}  // namespace

void CssMvsInsert(CssMvsList* list, s_CSS_Rel_MVSRec* rec)
{
    const s_RDBRelIntHdr& d = rec->Def;
    s_CSS_Rel_MVSRec** at = &list->pFirst;
    while (*at && Compare(list, d.pDepCreatorID, d.pDepTableName, d.pRelName, *at) > 0)
        at = &(*at)->pNext;
    rec->pNext = *at;
    *at = rec;
    rec->BldId = ++list->Count;
}

s_CSS_Rel_MVSRec* CssMvsFind(const CssMvsList* list, s_CSS_Rel_MVSRec* hint, const char* cid, const char* tbl,
                             const char* rel)
{
    if (hint && Same(hint, cid, tbl, rel))
        return hint;
    for (s_CSS_Rel_MVSRec* r = list->pFirst; r; r = r->pNext) {
        int c = Compare(list, cid, tbl, rel, r);
        if (c == 0)
            return r;
        if (c < 0)
            break;
    }
    return nullptr;
}

int16_t CssMvsColList(KQT_HHEAP heap, int n, int16_t numCols, s_RDBRelIntColList** out)
{
    *out = nullptr;
    void* blk = nullptr;
    if (int16_t rc = memgfloc()->MemHeapAllocEntry(heap, static_cast<uint32_t>(RdbRelColListSize(n)), &blk))
        return rc;
    std::memset(blk, 0, RdbRelColListSize(n));
    *out = static_cast<s_RDBRelIntColList*>(blk);
    (*out)->NumCols = numCols;
    return 0;
}

namespace {

// The parent table with its columns and indexes cached; null when any of
// them cannot be had (*why: the text of the trace, or empty).
s_CSS_IntTbl* ParentTable(s_CSS_IntDBAlias* dba, const char* cid, const char* tbl, const char** why)
{
    ENV_ThrdDesc* td = envgfloc()->EnvGetTLS();
    s_CSS_IntObj* obj = nullptr;
    if (CSSLocateTbl(dba->pName, nullptr, cid, tbl, &obj) != 0 || !obj->pTbl) {
        std::snprintf(td->WorkBuff, KQT_WORKBUFF_LEN, "Locate ParTbl fail %s.%s", cid, tbl);
        *why = td->WorkBuff;
        return nullptr;
    }
    s_CSS_IntTbl* t = obj->pTbl;
    if (!CssTblCols(t) && (CSSGetTblCols(t) != 0 || !CssTblCols(t))) {
        std::snprintf(td->WorkBuff, KQT_WORKBUFF_LEN, "Locate ParCols fail %s.%s", cid, tbl);
        *why = td->WorkBuff;
        return nullptr;
    }
    if (CSSGetTblIdx(t) != 0)
        return nullptr;
    return t;
}

const s_CSSIntCol* ColumnNamed(const s_CSS_IntTbl* t, const char* sunk)
{
    const s_CSS_IntColArray* a = CssTblCols(t);
    for (int i = 0; a && i < a->NumCols; ++i)
        if (a->Col[i].pColName == sunk)
            return &a->Col[i];
    return nullptr;
}

}  // namespace

int16_t CssMvsParentKey(s_CSS_IntDBAlias* dba, KQT_HHEAP heap, const CSS_Cid_RelEnt* e,
                        s_RDBRelIntColList** out, const char** why)
{
    *out = nullptr;
    *why = "";
    const int n = e->ColCount;
    const char* parDb = CssMvsField(e->ParDbName);
    if (parDb && !parDb[0]) {
        // The parent's primary key, resolved by the constraint build.
        if (int16_t rc = CssMvsColList(heap, n, static_cast<int16_t>(n), out))
            return rc;
        for (int k = 0; k < n; ++k) {
            (*out)->Col[k].pColName = CssAnchor()->pRelColId;
            (*out)->Col[k].DataType = CSS_MVS_NUMBERED;
        }
        return 0;
    }
    const char *cid = CssMvsField(e->ParCIDName), *tbl = CssMvsField(e->ParTblName),
               *idxName = CssMvsField(e->DepDbName);
    if (!parDb || !cid || !tbl || !idxName)
        return CSSERR_CACHENOTFND;
    const s_CSS_IntTbl* t = ParentTable(dba, cid, tbl, why);
    const char* sunk = nullptr;
    if (!t || memgfloc()->MemSinkVerify(idxName, &sunk, 0) != 0)
        return CSSERR_CACHENOTFND;
    const s_CSSIntIdx* x = CssTblIdx(t);
    while (x && x->pIndexName != sunk)
        x = x->pNext;
    if (!x)
        return CSSERR_CACHENOTFND;
    if (x->HighKeyCnt != n || x->NumCols < n) {
        // The index cannot be the relationship's parent key.
        ENV_ThrdDesc* td = envgfloc()->EnvGetTLS();
        std::snprintf(td->WorkBuff, KQT_WORKBUFF_LEN, "ParIdx %s keys %hd not %d", idxName, x->HighKeyCnt, n);
        *why = td->WorkBuff;
        return CSSERR_INVALID_PK;
    }
    if (int16_t rc = CssMvsColList(heap, n, static_cast<int16_t>(n), out))
        return rc;
    for (int k = 0; k < n; ++k) {
        s_RDBRelIntColEntry& c = (*out)->Col[k];
        c.pColName = x->Col[k].pColName;
        if (const s_CSSIntCol* col = ColumnNamed(t, c.pColName)) {
            c.DataType = col->DataType;
            c.DelimNeeded = col->DelimNeeded;
        }
    }
    return 0;
}

int16_t CssMvsDepKey(s_CSS_Rel_MVSRec* rec, int16_t colSeq, int16_t colIdx)
{
    s_RDBRelIntColList* dep = rec->Def.pDepColList;
    if (!dep)
        return CSSERR_INVALID_FK;
    if (dep->NumCols >= rec->NumCol)
        rec->DefInErr = CSS_MVS_KEYS_OVER;
    // A position outside the key, or one given twice (that leaves a hole in
    // the key), is a bad position.
    if (colIdx < 1 || colIdx > rec->NumCol)
        rec->DefInErr = CSS_MVS_KEYS_POS;
    else if (!rec->DefInErr && dep->Col[colIdx - 1].pColName)
        rec->DefInErr = CSS_MVS_KEYS_POS;
    if (rec->DefInErr)
        return CSSERR_INVALID_FK;
    char text[8];
    std::snprintf(text, sizeof text, "%4.4hd", colSeq);
    const char* sunk = nullptr;
    if (int16_t rc = memgfloc()->MemSinkString(text, &sunk)) {
        KqtErrPush(&envgfloc()->EnvGetTLS()->Edata, 1, CSSERR_STRSINKFAIL, "ColSeqText");
        return rc;
    }
    s_RDBRelIntColEntry& c = dep->Col[colIdx - 1];
    c.pColName = sunk;
    c.DataType = CSS_MVS_NUMBERED;
    ++dep->NumCols;
    return 0;
}

bool CssMvsComplete(const s_CSS_Rel_MVSRec* rec)
{
    const s_RDBRelIntHdr& d = rec->Def;
    return rec->DefInErr == 0 && rec->NumCol > 0 && d.pParColList && d.pDepColList &&
           d.pDepColList->NumCols == rec->NumCol;
}
