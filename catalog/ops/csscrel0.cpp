// csscrel0 - the relationship operations: CSSTblFK (one named relationship
// of a dependent table, with its key column lists on request), CSSGetRel
// (the named relationship between two tables) and CSSRelKeys (every
// relationship between two tables). Lists and key column copies live in
// return memory that the caller releases once with RDBFreeMem; a failure
// leaves none behind.
#include "cssint.h"
#include "cssrel.h"

namespace {

const char* Str(const char* s) { return s ? s : ""; }

// The common cache filter and the DB alias chain for read, so that no
// refresh drops the generic links while they are read.
int16_t BindCache(CssOp* op)
{
    if (op->pTb->SrvRequest)
        return 0;
    if (int16_t rc = CSSBindChain(op->pDb->hCacheFilter, CSS_LOCK_CACHE, CSS_MODE_READ))
        return CssOpBubble(op, rc, "CSSBindChain", __LINE__);
    if (int16_t rc = CSSBindChain(op->pDb->AccFilter, CSS_LOCK_DBALIAS, CSS_MODE_READ))
        return CssOpBubble(op, rc, "CSSBindChain", __LINE__);
    return 0;
}

// The dependent table of CSSTblFK: a local table.
int16_t DependentTable(CssOp* op, const s_CSS_FKData* fk)
{
    s_CSS_IntObj* obj = nullptr;
    int16_t rc = CSSLocateTbl(fk->pDepDBAlias, nullptr, fk->pDepCID, fk->pDepTblName, &obj);
    if (rc == CSSERR_CACHENOTFND)
        rc = CSSERR_TBL_NOT_FOUND;
    if (rc != 0)
        return CssOpBubble(op, rc, "CSSLocateTbl", __LINE__);
    // The object itself must be a table: an alias or synonym shares its
    // target's record, which says 'T'.
    if (obj->Type != 'T' || !obj->pTbl)
        return CssOpReturnError(op, CSSERR_NOT_TABLE, "CSSERR_NOT_TABLE", __LINE__);
    if (obj->pTbl->RemoteObj)
        return CssOpReturnError(op, CSSERR_REMOTE_TABLE, "CSSERR_REMOTE_TABLE", __LINE__);
    return 0;
}

void Describe(CSS_DescBlk* a, const s_CSS_Rel_Link* l, s_CSS_FKData* fk)
{
    fk->Type = l->Type;
    if (l->TypeGEN) {
        fk->pDepDBAlias = l->Rptr.Gen.pDepDBAName;
        fk->pParDBAlias = l->Rptr.Gen.pParDBAName;
        fk->pParCID = a->dGCid.pCIDName;
    } else {
        fk->pParDBAlias = l->Rptr.Lnk.pParCID->pDBAlias->pName;
        fk->pParCID = l->Rptr.Lnk.pParCID->pCIDName;
    }
    fk->pParTblName = l->pParTblName;
    fk->DeleteRule = l->DeleteRule;
    fk->NameOpt = l->SysName ? 'S' : 'E';
}

// CSSGetRel and CSSRelKeys: the list of CSSBldRelKeys, handed over only with
// at least one entry.
void RelList(CssOp* op, const char* const names[6], const char* rel, uint8_t complete, uint8_t detail,
             s_CSSRelList** ppRelList, CSS_PHRTN phRDBMem)
{
    if (!ppRelList || !phRDBMem) {
        CssOpReturnError(op, CSSERR_INVALID_PARM, "CSSERR_INVALID_PARM", __LINE__,
                         ppRelList ? "phRDBMem" : "ppRelList");
        return;
    }
    *ppRelList = nullptr;
    *phRDBMem = 0;
    s_CSSRelList* list = nullptr;
    KQT_HRTN mem = 0;
    int16_t rc = CSSBldRelKeys(names[0], names[1], names[2], names[3], names[4], names[5], rel, complete, detail,
                               &list, &mem);
    if (rc == CSSERR_CACHENOTFND)
        rc = CSSERR_TBL_NOT_FOUND;
    op->hRtn = mem;
    if (rc != 0) {
        CssOpBubble(op, rc, "CSSBldRelKeys", __LINE__);
        return;
    }
    if (!list || !list->pFirst) {
        CssOpReturnError(op, CSSERR_FK_NOT_FOUND, "CSSERR_FK_NOT_FOUND", __LINE__);
        return;
    }
    op->hRtn = 0;
    *ppRelList = list;
    *phRDBMem = mem;
    CssOpSuccess(op, __LINE__);
}

}  // namespace

int16_t CSSTblFK(s_CSS_FKData* pFK, uint8_t Detail, CSS_PHRTN phRDBMem)
{
    return CssOperation("csscrel0", "CSSTblFK", [&](CssOp* op) {
        if (!pFK || (Detail == 1 && !phRDBMem)) {
            CssOpReturnError(op, CSSERR_INVALID_PARM, "CSSERR_INVALID_PARM", __LINE__, pFK ? "phRDBMem" : "pFK");
            return;
        }
        CssOpTrcEntry(op, __LINE__, "%s.%s.%s %s.%s.%s.%s", Str(pFK->pParDBAlias), Str(pFK->pParCID),
                      Str(pFK->pParTblName), Str(pFK->pDepDBAlias), Str(pFK->pDepCID), Str(pFK->pDepTblName),
                      Str(pFK->pRelName));
        if (BindCache(op))
            return;
        s_CSS_Rel_Link* l = nullptr;
        uint8_t detail = Detail;
        if (pFK->pDepCID && pFK->pDepCID[0] == '*') {
            detail = 0;   // a generic relationship has no key columns of its own
            if (int16_t rc = CSSCacheLocRel('G', 1, pFK->pDepDBAlias, pFK->pDepCID, pFK->pDepTblName, pFK->pRelName,
                                            &l)) {
                CssOpBubble(op, rc, "CSSLocateRel-Generic", __LINE__);
                return;
            }
        } else {
            if (DependentTable(op, pFK))
                return;
            if (int16_t rc = CSSCacheLocRel('Z', 1, pFK->pDepDBAlias, pFK->pDepCID, pFK->pDepTblName, pFK->pRelName,
                                            &l)) {
                CssOpBubble(op, rc, "CSSLocateRel-DBMS", __LINE__);
                return;
            }
        }
        if (detail == 1) {
            KQT_HHEAP heap = 0;
            KQT_HRTN mem = 0;
            if (int16_t rc = rdbgfloc()->RDBOpenRtnHeap(1, &heap, &mem)) {
                CssOpBubble(op, rc, "RDBOpenRtnHeap", __LINE__);
                return;
            }
            op->hRtn = mem;
            RDB_RelData rel{};
            if (int16_t rc = CSSCacheCpyConDtl(l, l->Rptr.Lnk.pParTbl, l->Rptr.Lnk.pDepTbl, nullptr, nullptr, &rel,
                                               heap)) {
                CssOpBubble(op, rc, "CSSCopyRelDtl", __LINE__);
                return;
            }
            pFK->Rel = rel;
            op->hRtn = 0;
            *phRDBMem = mem;
        }
        Describe(op->pDb, l, pFK);
        CssOpSuccess(op, __LINE__);
    });
}

int16_t CSSGetRel(const char* p1stDBAlias, const char* p1stCIDName, const char* p1stTblName, const char* p2ndDBAlias,
                  const char* p2ndCIDName, const char* p2ndTblName, const char* pRelName, s_CSSRelList** ppRelList,
                  CSS_PHRTN phRDBMem)
{
    return CssOperation("csscrel0", "CSSGetRel", [&](CssOp* op) {
        CssOpTrcEntry(op, __LINE__, "%s %s.%s.%s %s.%s.%s", Str(pRelName), Str(p1stDBAlias), Str(p1stCIDName),
                      Str(p1stTblName), Str(p2ndDBAlias), Str(p2ndCIDName), Str(p2ndTblName));
        const char* names[6] = {p1stDBAlias, p1stCIDName, p1stTblName, p2ndDBAlias, p2ndCIDName, p2ndTblName};
        if (!pRelName) {
            CssOpReturnError(op, CSSERR_INVALID_PARM, "CSSERR_INVALID_PARM", __LINE__, "pRelName");
            return;
        }
        RelList(op, names, pRelName, 1, 1, ppRelList, phRDBMem);
    });
}

int16_t CSSRelKeys(const char* p1stDBAlias, const char* p1stCIDName, const char* p1stTblName, const char* p2ndDBAlias,
                   const char* p2ndCIDName, const char* p2ndTblName, uint8_t Complete, uint8_t Detail,
                   s_CSSRelList** ppRelList, CSS_PHRTN phRDBMem)
{
    return CssOperation("csscrel0", "CSSRelKeys", [&](CssOp* op) {
        CssOpTrcEntry(op, __LINE__, "%s.%s.%s %s.%s.%s", Str(p1stDBAlias), Str(p1stCIDName), Str(p1stTblName),
                      Str(p2ndDBAlias), Str(p2ndCIDName), Str(p2ndTblName));
        const char* names[6] = {p1stDBAlias, p1stCIDName, p1stTblName, p2ndDBAlias, p2ndCIDName, p2ndTblName};
        RelList(op, names, nullptr, Complete, Detail, ppRelList, phRDBMem);
    });
}
