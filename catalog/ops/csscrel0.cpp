// csscrel0 - the relationship operations: CSSTblFK (one named relationship
// of a dependent table, with its key column lists on request), CSSGetRel
// (the named relationship between two tables) and CSSRelKeys (every
// relationship between two tables). Lists and key column copies live in
// return memory that the caller releases once with RDBFreeMem; a failure
// leaves none behind.
#include "cssint.h"
#include "cssrel.h"

namespace {

// Answers questions about foreign keys from the cache, the driver and the directory. CSSTblFK,
// CSSGetRel and CSSRelKeys look up cached relationships, CSSFKList merges a driver chain with a
// directory chain, and CSSMergeRels walks the cached constraint chains of a set of tables pair by
// pair. CSSTblFK and CSSMergeRels bind the cache chains first, because they follow links inside
// it. While an operation runs, op->hRtn holds its return memory; clearing it just before success
// passes the memory to the caller. CssRelSetFailure turns the per-entry codes of a merge into one
// reported failure.
const char* Str(const char* s) { return s ? s : ""; }

// The common cache filter and the DB alias chain for read, so that no
// refresh drops the generic links while they are read.
int16_t BindCache(CssOp* op)
{
    // With SrvRequest set, neither chain is bound here and the walk goes ahead without them.
    if (op->pTb->SrvRequest)
        return 0;
    // The cache filter is bound before the alias chain. A failure has already been reported by
    // CssOpBubble, so callers just leave on a nonzero result.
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
    // The cache's general not-found code becomes the table's own, which is what callers of the
    // operation test for a missing table.
    if (rc == CSSERR_CACHENOTFND)
        rc = CSSERR_TBL_NOT_FOUND;
    if (rc != 0)
        return CssOpBubble(op, rc, "CSSLocateTbl", __LINE__);
    // The object itself must be a table: an alias or synonym shares its
    // target's record, which says 'T'.
    if (obj->Type != 'T' || !obj->pTbl)
        return CssOpReturnError(op, CSSERR_NOT_TABLE, "CSSERR_NOT_TABLE", __LINE__);
    if (CssTblRemote(obj->pTbl))
        return CssOpReturnError(op, CSSERR_REMOTE_TABLE, "CSSERR_REMOTE_TABLE", __LINE__);
    return 0;
}

// Rewrites the caller's block from the link found. It stores pointers to the cache's strings, not
// copies. It has to run after the lookup, since for a generic link it replaces pDepDBAlias, one of
// the search keys.
void Describe(CSS_DescBlk* a, const s_CSS_Rel_Link* l, s_CSS_FKData* fk)
{
    fk->Type = l->Type;
    // TypeGEN decides which part of Rptr may be read. A generic link carries alias names only, so
    // the parent creator is taken from the DB block's dGCid; other links reach alias and creator
    // through pParCID, and pDepDBAlias stays as the caller gave it.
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
    // names holds alias, creator and table of the first table, then the same three of the second.
    // A null rel asks for every relationship between them.
    int16_t rc = CSSBldRelKeys(names[0], names[1], names[2], names[3], names[4], names[5], rel, complete, detail,
                               &list, &mem);
    if (rc == CSSERR_CACHENOTFND)
        rc = CSSERR_TBL_NOT_FOUND;
    // Stored before rc is looked at, so that the operation holds the memory on the error return
    // and on the empty list alike.
    op->hRtn = mem;
    if (rc != 0) {
        CssOpBubble(op, rc, "CSSBldRelKeys", __LINE__);
        return;
    }
    // No relationship is an error here, not an empty list, and both output parameters keep the
    // null and 0 set above.
    if (!list || !list->pFirst) {
        CssOpReturnError(op, CSSERR_FK_NOT_FOUND, "CSSERR_FK_NOT_FOUND", __LINE__);
        return;
    }
    // From here the memory belongs to the caller; leaving the handle in op would give it two
    // owners.
    op->hRtn = 0;
    *ppRelList = list;
    *phRDBMem = mem;
    CssOpSuccess(op, __LINE__);
}

}  // namespace

// The caller's block is both input and output: the dependent names and pRelName select the link,
// and Describe then fills in the parent side, the rule and the type. Key columns are copied for
// Detail 1 only.
int16_t CSSTblFK(s_CSS_FKData* pFK, uint8_t Detail, CSS_PHRTN phRDBMem)
{
    return CssOperation("csscrel0", "CSSTblFK", [&](CssOp* op) {
        // The memory handle is needed only for key columns, so phRDBMem may be null with any
        // Detail other than 1.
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
        // A dependent creator that starts with '*' marks a generic relationship. It is looked up
        // with 'G', and the check for a local dependent table is skipped.
        if (pFK->pDepCID && pFK->pDepCID[0] == '*') {
            detail = 0;   // a generic relationship has no key columns of its own
            if (int16_t rc = CSSCacheLocRel('G', 1, pFK->pDepDBAlias, pFK->pDepCID, pFK->pDepTblName, pFK->pRelName,
                                            &l)) {
                CssOpBubble(op, rc, "CSSLocateRel-Generic", __LINE__);
                return;
            }
        } else {
            // DependentTable has already reported its error, so nothing is added here.
            if (DependentTable(op, pFK))
                return;
            if (int16_t rc = CSSCacheLocRel('Z', 1, pFK->pDepDBAlias, pFK->pDepCID, pFK->pDepTblName, pFK->pRelName,
                                            &l)) {
                CssOpBubble(op, rc, "CSSLocateRel-DBMS", __LINE__);
                return;
            }
        }
        // Reads Rptr.Lnk, which is why the generic branch sets detail to 0 first. When this block
        // is skipped, *phRDBMem is not written.
        if (detail == 1) {
            KQT_HHEAP heap = 0;
            KQT_HRTN mem = 0;
            if (int16_t rc = rdbgfloc()->RDBOpenRtnHeap(1, &heap, &mem)) {
                CssOpBubble(op, rc, "RDBOpenRtnHeap", __LINE__);
                return;
            }
            op->hRtn = mem;
            // Built in a local and assigned to pFK only after the copy succeeds, so a failure
            // leaves the caller's Rel as it was.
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
        // The name is checked here because RelList takes a null one as a request for every
        // relationship, which is how CSSRelKeys uses it.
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

// ---- CSSFKList: the foreign keys of an alias ---------------------------------------------------
//
// The driver's relationships and the directory's, merged into one chain in
// the caller's return memory. Only the alias comes from the cache.

namespace {

bool HasPattern(const char* s) { return std::strpbrk(s, "%_") != nullptr; }

// A name without its trailing blanks, upper-cased; false when it is longer
// than `size` - 1 characters.
bool LocalName(const char* in, char* out, size_t size)
{
    // A null name counts as an empty one and succeeds, so callers that need a name must test the
    // result for emptiness.
    size_t n = in ? std::strlen(in) : 0;
    while (n > 0 && in[n - 1] == ' ')
        --n;
    // The length is tested after trimming. With size 4, "abc" followed by two blanks gives ABC,
    // while "abcd" fails because no room is left for the terminator.
    if (n >= size)
        return false;
    if (n)
        std::memcpy(out, in, n);
    out[n] = '\0';
    rdbgfloc()->RDBstrupr(out);
    return true;
}

// A selection: present, and no longer than a name field.
const char* BadSelection(const char* sel, const char* parm)
{
    // Returns the parameter's name when the selection is bad and null when it is good, so the
    // result can go straight into the error message.
    return !sel || !sel[0] || std::strlen(sel) >= static_cast<size_t>(CSS_NAME_LEN) ? parm : nullptr;
}

// Copies the texts into the entry's own fields, cutting what is too long, so that the directory's
// memory can be released after the merge.
void CopyDirRel(const s_DSSRelList* d, s_CSSFKList* e)
{
    auto put = [](char* field, size_t size, const char* text) { std::snprintf(field, size, "%s", text); };
    put(e->DepDBAlias, sizeof e->DepDBAlias, d->DepDBAliasName);
    put(e->DepCID, sizeof e->DepCID, d->DepCreatorID);
    put(e->DepTblName, sizeof e->DepTblName, d->DepTableName);
    put(e->RelName, sizeof e->RelName, d->RelName);
    e->Type = d->Type;
    put(e->ParDBAlias, sizeof e->ParDBAlias, d->ParDBAliasName);
    put(e->ParCID, sizeof e->ParCID, d->ParCreatorID);
    put(e->ParTblName, sizeof e->ParTblName, d->ParTableName);
    put(e->Description, sizeof e->Description, d->Description);
    put(e->ModUserId, sizeof e->ModUserId, d->ModUserId);
    put(e->ModDateTime, sizeof e->ModDateTime, d->ModDateTime);
    put(e->BaseDepCreatorID, sizeof e->BaseDepCreatorID, d->BaseDepCreatorID);
    put(e->BaseParCreatorID, sizeof e->BaseParCreatorID, d->BaseParCreatorID);
}

// Whether the walk passes the cursor for the new element: the driver's
// chain is sorted by creator and table; within one table a directory
// relationship goes before the first whose name is lower or equal.
bool PassOver(const s_CSSFKList* cur, const s_CSSFKList* add)
{
    if (int c = std::strcmp(cur->DepCID, add->DepCID))
        return c < 0;
    if (int c = std::strcmp(cur->DepTblName, add->DepTblName))
        return c < 0;
    // Names run downwards within a table: adding R2 to R3, R1 passes R3 and stops at R1, giving
    // R3, R2, R1. An equal name also stops the walk, so the directory's element goes before the
    // driver's, unlike in the primary key list.
    return std::strcmp(cur->RelName, add->RelName) > 0;
}

// The directory's elements into the driver's chain; 0 or the allocation's code.
int16_t MergeDirRels(CSS_RLCtlRec* rec, const s_DSSRelList* dir)
{
    // With no driver records there is no order to merge into, so the directory's elements go on
    // the end of the chain in the order they came.
    const bool append = rec->NumRecs == 0;
    s_CSSFKList** at = &rec->pFkList;
    if (append)
        while (*at)
            at = &(*at)->pNext;
    int32_t added = 0;
    for (const s_DSSRelList* d = dir; d; d = d->pNext) {
        void* blk = nullptr;
        if (int16_t rc = memgfloc()->MemHeapAllocEntry(rec->hListHeap, sizeof(s_CSSFKList), &blk))
            return rc;
        auto* e = static_cast<s_CSSFKList*>(blk);
        CopyDirRel(d, e);
        // The cursor stays in front of the element just added, so the next one is compared with
        // it. With R5 from the driver and R1, R2 from the directory for one table, R1 lands after
        // R5, then R2 stops at R1, giving R5, R2, R1. The cursor does not go back, so the
        // directory's list must come in creator and table order.
        if (!append)
            while (*at && PassOver(*at, e))
                at = &(*at)->pNext;
        e->pNext = *at;
        *at = e;
        if (append)
            at = &e->pNext;
        ++added;
    }
    // Counted once at the end, so a failed allocation leaves NumRecs at the driver's count.
    rec->NumRecs += added;
    return 0;
}

}  // namespace

// FKType chooses the sources: bit 1 the driver, bit 2 the directory, 3 both. The driver is read
// first because its chain is what the directory's elements are merged into. An empty result is not
// turned into an error here.
int16_t CSSFKList(const char* pDBAlias, const char* pSelCIDName, const char* pSelTblName, const char* pSelRelName,
                  uint8_t FKType, s_CSSFKList** ppFKL, CSS_PHRTN phRDBMem)
{
    return CssOperation("csscrel0", "CSSFKList", [&](CssOp* op) -> int16_t {
        CssOpTrcEntry(op, __LINE__, "%s.%s,%s.%s", Str(pDBAlias), Str(pSelCIDName), Str(pSelTblName),
                      Str(pSelRelName));
        if (!ppFKL || !phRDBMem)
            return CssOpReturnError(op, CSSERR_INVALID_PARM, "CSSERR_INVALID_PARM", __LINE__,
                                    ppFKL ? "phRDBMem" : "ppFKL");
        *ppFKL = nullptr;
        *phRDBMem = 0;
        char alias[CSS_ALIAS_LEN];
        char rel[CSS_NAME_LEN];
        if (!LocalName(pDBAlias, alias, sizeof alias))
            return CssOpReturnError(op, CSSERR_INVALID_PARM, "CSSERR_INVALID_PARM", __LINE__, "DBalias");
        // A name that does not fit is only remembered here; alias and connection failures are
        // reported first, and then the selections in parameter order.
        const bool relFits = LocalName(pSelRelName, rel, sizeof rel);
        CSS_RLCtlRec rec{};
        if (int16_t rc = CssOpLocateAlias(op, alias, "DBalias", &rec.pDBA))
            return rc;
        s_RDBConnCB* conn = nullptr;
        if (int16_t rc = CssCtlgConn(rec.pDBA, &conn))
            return CssOpBubble(op, rc, "RDBGetCtlgConn", __LINE__);
        const char* bad = BadSelection(pSelCIDName, "SelCIDName");
        if (!bad)
            bad = BadSelection(pSelTblName, "SelTblName");
        if (!bad && (!relFits || !rel[0]))
            bad = "SelRelName";
        if (!bad && (FKType & 3) == 0)
            bad = "FKType";
        if (bad)
            return CssOpReturnError(op, CSSERR_INVALID_PARM, "CSSERR_INVALID_PARM", __LINE__, bad);
        std::strcpy(rec.CidName, pSelCIDName);
        std::strcpy(rec.TblName, pSelTblName);
        std::strcpy(rec.RelName, pSelRelName);
        // One bit for each name with a pattern: 1 creator, 2 table, 4 relationship. PAY, EMP% and
        // R_1 give 2 + 4 = 6, as an underscore counts too.
        rec.SelMode = static_cast<int16_t>((HasPattern(rec.CidName) ? 1 : 0) + (HasPattern(rec.TblName) ? 2 : 0) +
                                           (HasPattern(rec.RelName) ? 4 : 0));
        if (int16_t rc = rdbgfloc()->RDBOpenRtnHeap(1, &rec.hListHeap, &op->hRtn))
            return CssOpBubble(op, rc, "RDBOpenRtnHeap", __LINE__);
        if (FKType & 1) {
            CssOpTrcDetail(op, __LINE__, "%s.%s,%s.%s", Str(pDBAlias), Str(pSelCIDName), Str(pSelTblName),
                           Str(pSelRelName));
            CSS_DBMSFvec* v = CssConnVec(conn);
            const char* tag = nullptr;
            int16_t rc = CssOpConsistentCall(op, conn, "CSSDBMSGetRelList", &tag, [&]() -> int16_t {
                // Tested inside the call, so a driver without this member fails like a failed
                // read, under the tag that the bracket sets.
                if (!v || !v->pCssGetRelList) {
                    KqtErrPush(&op->pTd->Edata, 1, CSSERR_INFO_UNAVAIL, "DBMS FKList");
                    return CSSERR_INFO_UNAVAIL;
                }
                return v->pCssGetRelList(conn, &rec);
            });
            // Not found is an empty driver list. The error area is cleared so that the operation
            // does not go on to succeed with a stale record in it, and the directory may still add
            // its elements.
            if (rc == CSSERR_CACHENOTFND) {
                rec.pFkList = nullptr;   // nothing matches: no error here
                rec.NumRecs = 0;
                KqtErrClear(&op->pTd->Edata);
            } else if (rc != 0) {
                return CssOpBubble(op, rc, tag, __LINE__);
            }
        }
        if (FKType & 2) {
            s_DSSRelList* dir = nullptr;
            KQT_HRTN hDir = 0;
            // The directory is asked with the trimmed, upper-cased alias and relationship name,
            // but with the creator and table as the caller wrote them.
            int16_t rc = dssgfloc()->IdxKQTRel(alias, pSelCIDName, pSelTblName, rel, &dir, &hDir);
            // Other nonzero codes mean that the directory adds nothing, and the driver's chain
            // goes out as it is.
            if (rc == KQT_FAILED)
                return CssOpBubble(op, rc, "DSSIdxKQTRel", __LINE__);
            if (rc == 0) {
                rc = MergeDirRels(&rec, dir);
                // Freed before rc is tested, so the directory's memory goes on both outcomes; the
                // merged entries hold their own copies.
                rdbgfloc()->RDBFreeMem(hDir);
                if (rc != 0)
                    return CssOpBubble(op, rc, "MemHeapAllocEntry", __LINE__);
            }
        }
        return CssOpHandOver(op, ppFKL, rec.pFkList, phRDBMem, __LINE__);
    });
}

// ---- CSSMergeRels: the relationships within a set of tables ------------------------------------
//
// For every pair of the caller's tables and views (each also with itself),
// the relationships that join them, appended to the parent entry's chain.

namespace {

// These codes stop the whole merge and undo it. Any other code stays in the ErrorRC of its entry,
// and the remaining pairs go on.
bool MergeFatal(int16_t rc) { return rc == KQT_FAILED || rc == CSSERR_DBALIAS_UNKNOWN || rc == RDB_DBMS_ERROR; }

// What an entry held before the call: restored when the call fails.
struct EntryState {
    // Decides whether the pointers below count: with 0 relationships, p1st and pLast are saved and
    // put back but not followed.
    int32_t NumRels;
    s_CSSRelListEnt* p1st;
    s_CSSRelListEnt* pLast;
    s_CSSRelListEnt* LastNext;   // the caller's last element links the new ones
    uint8_t RelatedFlag;
};

// The state of one CSSMergeRels call, shared by the helpers below. T runs parallel to L->Tbl and
// stays null for an entry whose table was not found. In RelType, bit 1 asks for DBMS relationships
// and bit 2 for the others.
struct Merge {
    uint8_t Detail;
    uint8_t RelType;
    KQT_HHEAP Heap;
    s_CSSRelTblList* L;
    std::vector<s_CSS_IntTbl*> T;
    bool CacheRef = false;   // the pair's entries carry the cached link
    int Found = 0;           // relationships found in the current direction
};

// The link's own TypeDBM picks the bit to test, so with RelType 2 a DBMS relationship is passed
// over even when it sits in a chain being walked.
bool Wanted(const Merge& m, const s_CSS_Rel_Constraint* c)
{
    return c->pRelLink->TypeDBM ? (m.RelType & 1) != 0 : (m.RelType & 2) != 0;
}

// Picks one of four chain heads: the constraints where the table is the parent or the dependent,
// ordinary or generic. The caller must follow pParNext for a parent chain and pDepNext for a
// dependent one, since one constraint is linked into both.
s_CSS_Rel_Constraint* Chain(s_CSS_IntTbl* t, bool par, bool generic)
{
    return par ? (generic ? t->CChain.pGPar : t->CChain.pPar) : (generic ? t->CChain.pGDep : t->CChain.pDep);
}
// The same choice for a view, whose chains hold cross-references to constraints; these are
// followed by pVueNext in both roles.
s_CSS_Rel_ViewXref* XChain(s_CSS_IntTbl* v, bool par, bool generic)
{
    return CssXrefHead(par ? (generic ? v->CChain.pGPar : v->CChain.pPar) : (generic ? v->CChain.pGDep : v->CChain.pDep));
}

// One relationship entry for table entry `to`; its code, with the entry's
// ErrorRC set when it fails.
int16_t Emit(Merge& m, int to, s_CSS_Rel_Constraint* c, s_CSS_Rel_ViewXref* px, s_CSS_Rel_ViewXref* dx,
             s_CSS_IntTbl* pv, s_CSS_IntTbl* dv, void* handle)
{
    s_CSSRelListEnt* e = nullptr;
    if (int16_t rc = CSSBldRelEnt(c, px, dx, pv, dv, handle, &e, m.Detail, 0, m.Heap)) {
        // A nonzero ErrorRC also shuts the entry out of the pairs that follow, because the pair
        // loop tests it before calling MergePair.
        m.L->Tbl[to].ErrorRC = rc;
        return rc;
    }
    if (m.CacheRef)
        e->pCacheRef = c->pRelLink;
    // The count, not p1st, tells whether the chain is empty, so old pointers in an entry with 0
    // relationships are ignored. The first entry sets p1st, and later ones hang on pLast->pNext.
    // An entry that came in with 2 relationships gets its third behind the caller's own last
    // element.
    s_CSSRelTblEntry& t = m.L->Tbl[to];
    (t.NumRels < 1 ? t.p1st : t.pLast->pNext) = e;
    t.pLast = e;
    ++t.NumRels;
    t.RelatedFlag = 1;
    ++m.Found;
    return 0;
}

// One direction of a pair: the first chain, then (for the others' kind, when
// the first found nothing) the generic chain. `scan(generic)` walks one.
template <class Scan>
int16_t Direction(Merge& m, Scan scan)
{
    // Reset for each direction, so a relationship found one way does not keep the generic chain
    // from being searched the other way.
    m.Found = 0;
    if (int16_t rc = scan(false))
        return rc;
    if (m.Found == 0 && (m.RelType & 2))
        return scan(true);
    return 0;
}

// Finds the relationships both ways between entries i and j. In each branch the new element goes
// to the entry on the parent side and carries the UserHandle of the dependent side. In the
// arguments of Emit, the parent's cross-reference and view come before the dependent's. The four
// branches differ only in which side is a view and so has to be reached through cross-references.
int16_t MergePair(Merge& m, int i, int j)
{
    s_CSSRelTblEntry& P = m.L->Tbl[i];
    s_CSSRelTblEntry& D = m.L->Tbl[j];
    s_CSS_IntTbl* pt = m.T[i];
    s_CSS_IntTbl* dt = m.T[j];
    // One side asking with 'D' is enough for the elements of the pair to carry the cached link.
    m.CacheRef = P.CacheSrvReq == 'D' || D.CacheSrvReq == 'D';
    // Any type other than 'T' is handled as a view.
    const bool pv = pt->Type != 'T';
    const bool dv = dt->Type != 'T';
    int16_t rc = 0;
    if (!pv && !dv) {
        rc = Direction(m, [&](bool g) -> int16_t {
            for (s_CSS_Rel_Constraint* c = Chain(pt, true, g); c; c = c->pParNext)
                if (c->pDepTbl == dt && Wanted(m, c))
                    if (int16_t r = Emit(m, i, c, nullptr, nullptr, nullptr, nullptr, D.UserHandle))
                        return r;
            return 0;
        });
        // When both entries stand for the same table, the first direction has already found its
        // relationships to itself. Walking the dependent chain too would add each of them a second
        // time.
        if (rc == 0 && pt != dt)
            rc = Direction(m, [&](bool g) -> int16_t {
                for (s_CSS_Rel_Constraint* c = Chain(pt, false, g); c; c = c->pDepNext)
                    if (c->pParTbl == dt && Wanted(m, c))
                        if (int16_t r = Emit(m, j, c, nullptr, nullptr, nullptr, nullptr, P.UserHandle))
                            return r;
                return 0;
            });
    } else if (!pv) {
        rc = Direction(m, [&](bool g) -> int16_t {
            // Starts from the view's chain and compares the other end of the constraint with the
            // table. Cross-references with ViewRef set are passed over in each of the view scans.
            for (s_CSS_Rel_ViewXref* x = XChain(dt, true, g); x; x = x->pVueNext)
                if (!x->ViewRef && x->pConstraint->pDepTbl == pt && Wanted(m, x->pConstraint))
                    if (int16_t r = Emit(m, j, x->pConstraint, x, nullptr, dt, nullptr, P.UserHandle))
                        return r;
            return 0;
        });
        if (rc == 0)
            rc = Direction(m, [&](bool g) -> int16_t {
                for (s_CSS_Rel_ViewXref* x = XChain(dt, false, g); x; x = x->pVueNext)
                    if (!x->ViewRef && x->pConstraint->pParTbl == pt && Wanted(m, x->pConstraint))
                        if (int16_t r = Emit(m, i, x->pConstraint, nullptr, x, nullptr, dt, D.UserHandle))
                            return r;
                return 0;
            });
    } else if (!dv) {
        rc = Direction(m, [&](bool g) -> int16_t {
            for (s_CSS_Rel_ViewXref* x = XChain(pt, true, g); x; x = x->pVueNext)
                if (!x->ViewRef && x->pConstraint->pDepTbl == dt && Wanted(m, x->pConstraint))
                    if (int16_t r = Emit(m, i, x->pConstraint, x, nullptr, pt, nullptr, D.UserHandle))
                        return r;
            return 0;
        });
        if (rc == 0)
            rc = Direction(m, [&](bool g) -> int16_t {
                for (s_CSS_Rel_ViewXref* x = XChain(pt, false, g); x; x = x->pVueNext)
                    if (!x->ViewRef && !x->SelfRef && x->pConstraint->pParTbl == dt && Wanted(m, x->pConstraint))
                        if (int16_t r = Emit(m, j, x->pConstraint, nullptr, x, nullptr, pt, P.UserHandle))
                            return r;
                return 0;
            });
    } else {
        // Two views: a cross-reference of one and the other's to the same constraint.
        auto partner = [](s_CSS_Rel_ViewXref* head, const s_CSS_Rel_Constraint* c) {
            // Returns the first cross-reference to that constraint, or null when the other view
            // does not take part in it; the pair then gets nothing for this constraint.
            for (s_CSS_Rel_ViewXref* y = head; y; y = y->pVueNext)
                if (!y->ViewRef && y->pConstraint == c)
                    return y;
            return static_cast<s_CSS_Rel_ViewXref*>(nullptr);
        };
        rc = Direction(m, [&](bool g) -> int16_t {
            for (s_CSS_Rel_ViewXref* x = XChain(pt, true, g); x; x = x->pVueNext)
                if (!x->ViewRef && Wanted(m, x->pConstraint))
                    if (s_CSS_Rel_ViewXref* y = partner(XChain(dt, false, g), x->pConstraint))
                        if (int16_t r = Emit(m, i, x->pConstraint, x, y, pt, dt, D.UserHandle))
                            return r;
            return 0;
        });
        if (rc == 0)
            rc = Direction(m, [&](bool g) -> int16_t {
                for (s_CSS_Rel_ViewXref* x = XChain(pt, false, g); x; x = x->pVueNext)
                    if (!x->ViewRef && !x->SelfRef && Wanted(m, x->pConstraint))
                        if (s_CSS_Rel_ViewXref* y = partner(XChain(dt, true, g), x->pConstraint))
                            if (int16_t r = Emit(m, j, x->pConstraint, y, x, dt, pt, P.UserHandle))
                                return r;
                return 0;
            });
    }
    return rc;
}

}  // namespace

int16_t CSSMergeRels(uint8_t Detail, uint8_t RelType, s_CSSRelTblList* pRelTbls, CSS_PHRTN phRDBMem)
{
    // Kept outside the operation, so that the entries can still be put back after CssOperation has
    // returned.
    std::vector<EntryState> saved;
    s_CSSRelTblList* list = pRelTbls;
    // A failure gives the caller's entries back as they came: nothing they
    // hold points into the released heap.
    auto restore = [&] {
        for (size_t k = 0; k < saved.size(); ++k) {
            s_CSSRelTblEntry& e = list->Tbl[k];
            e.NumRels = saved[k].NumRels;
            e.p1st = saved[k].p1st;
            e.pLast = saved[k].pLast;
            e.RelatedFlag = saved[k].RelatedFlag;
            // Emit may have linked a new element behind the caller's last one. Putting its old
            // pNext back cuts the chain off from the heap that goes away with the failure.
            if (e.NumRels > 0 && e.pLast)
                e.pLast->pNext = saved[k].LastNext;
        }
    };
    int16_t rc = CssOperation("csscrel0", "CSSMergeRels", [&](CssOp* op) -> int16_t {
        CssOpTrcEntry(op, __LINE__, "NumTbls=%hd", static_cast<short>(pRelTbls ? pRelTbls->NumTbls : 0));
        if (!pRelTbls || !phRDBMem)
            return CssOpReturnError(op, CSSERR_INVALID_PARM, "CSSERR_INVALID_PARM", __LINE__,
                                    pRelTbls ? "phRDBMem" : "pRelTbls");
        if ((RelType & 3) == 0)
            return CssOpReturnError(op, CSSERR_INVALID_PARM, "CSSERR_INVALID_PARM", __LINE__, "RelType");
        *phRDBMem = 0;
        // An empty set succeeds with a memory handle of 0 and without binding the cache.
        const int n = pRelTbls->NumTbls;
        if (n < 1)
            return CssOpSuccess(op, __LINE__);
        if (BindCache(op))
            return 0;
        Merge m{Detail, RelType, 0, pRelTbls, std::vector<s_CSS_IntTbl*>(static_cast<size_t>(n), nullptr)};
        // Each entry is saved before the first pair is walked, because a pair can change either of
        // its two entries.
        for (int k = 0; k < n; ++k) {
            const s_CSSRelTblEntry& e = pRelTbls->Tbl[k];
            saved.push_back({e.NumRels, e.p1st, e.pLast, e.NumRels > 0 && e.pLast ? e.pLast->pNext : nullptr,
                             e.RelatedFlag});
        }
        if (int16_t r = rdbgfloc()->RDBOpenRtnHeap(1, &m.Heap, &op->hRtn))
            return CssOpBubble(op, r, "RDBOpenRtnHeap", __LINE__);
        // The record of the first entry that failed (the relationship and its
        // damage, as the walk named them) is what the error area holds at
        // the end, so that its callers can fail by name.
        bool failed = false;
        ERR_ExtErr first{};
        for (int k = 0; k < n; ++k) {
            s_CSSRelTblEntry& e = pRelTbls->Tbl[k];
            s_CSS_IntObj* obj = nullptr;
            // A table that cannot be located does not end the loop. Its code stays in ErrorRC, and
            // the pair loop below decides whether it is fatal.
            e.ErrorRC = CSSLocateTbl(e.pDBAlias, nullptr, e.pCID, e.pTblName, &obj);
            if (e.ErrorRC == 0 && (!obj || !obj->pTbl))
                e.ErrorRC = CSSERR_TBL_NOT_FOUND;
            if (e.ErrorRC == 0) {
                s_CSS_IntTbl* t = obj->pTbl;
                // Takes the address of t, so T must be filled from t after the call and not from
                // obj. An entry whose call failed is stored as well, but the pair loop does not
                // use it.
                e.ErrorRC = CSSCacheBldConSet(t->pDBAlias->pName, t->pCID->pCIDName, nullptr, &t);
                m.T[static_cast<size_t>(k)] = t;
            }
            if (e.ErrorRC != 0 && !failed) {
                failed = true;
                first = op->pTd->Edata;
            }
        }
        // Starting j at i visits each pair once, including a table with itself; MergePair covers
        // both directions. For n = 3 the order is 0-0, 0-1, 0-2, 1-1, 1-2, 2-2.
        for (int i = 0; i < n; ++i)
            for (int j = i; j < n; ++j) {
                const s_CSSRelTblEntry& P = pRelTbls->Tbl[i];
                const s_CSSRelTblEntry& D = pRelTbls->Tbl[j];
                if (KqtTrcEntryOn(&op->Frame))
                    KqtTrc(&op->Frame, op->Site, "STDE", __LINE__,
                           "MergeTbls PDBAlias=%s PCid=%s PTbl=%s PRC=%hdDDBAlias=%s DCid=%s DTbl=%s DRC=%hd",
                           Str(P.pDBAlias), Str(P.pCID), Str(P.pTblName), static_cast<short>(P.ErrorRC),
                           Str(D.pDBAlias), Str(D.pCID), Str(D.pTblName), static_cast<short>(D.ErrorRC));
                // An entry that failed earlier brings its code to each of its pairs, so a fatal
                // one stops the merge at its first pair. An unknown alias in entry 2 of 3 is met
                // at pair 0-2, and what 0-0 and 0-1 added is undone.
                int16_t r = P.ErrorRC != 0 ? P.ErrorRC : D.ErrorRC;
                if (r == 0)
                    r = MergePair(m, i, j);
                if (MergeFatal(r)) {
                    // Puts back the chains but not ErrorRC, so the caller can still see which
                    // entry failed.
                    restore();
                    return CssOpBubble(op, r, "CSSBldRelTbls", __LINE__);
                }
            }
        *phRDBMem = op->hRtn;
        op->hRtn = 0;
        // Later lookups and pairs may have written over the error area. The operation still
        // succeeds, so callers must look at the ErrorRC of the entries too.
        if (failed)
            op->pTd->Edata = first;
        return CssOpSuccess(op, __LINE__);
    });
    // May run after the restore above. That does no harm, because it only writes saved values into
    // the caller's own entries and elements.
    if (rc == KQT_FAILED && !saved.empty() && list)
        restore();   // an exception left the pairs half done
    return rc;
}

// Picks the entry to blame for rc, adds a record that names its table, and returns the code to
// fail with. A null list, or one without a failed entry, gives rc back unchanged.
int16_t CssRelSetFailure(ENV_ThrdDesc* td, const s_CSSRelTblList* list, int16_t rc)
{
    const s_CSSRelTblEntry* at = nullptr;
    // Takes the first failed entry, then prefers the first whose code equals rc. With rc 8 and
    // entries 0, 5, 8, it holds the 5, goes on and ends with the 8; with rc 0 it stops at the 5.
    for (int k = 0; list && k < list->NumTbls && !(at && (rc == 0 || at->ErrorRC == rc)); ++k)
        if (list->Tbl[k].ErrorRC != 0 && (!at || list->Tbl[k].ErrorRC == rc))
            at = &list->Tbl[k];
    if (!at)
        return rc;
    char text[KQT_TOKEN_LEN];
    std::snprintf(text, sizeof text, "Tbl=%s.%s.%s rc=%hd", Str(at->pDBAlias), Str(at->pCID), Str(at->pTblName),
                  static_cast<short>(at->ErrorRC));
    if (td)
        KqtErrPush(&td->Edata, 2, at->ErrorRC, text);
    // A nonzero rc is kept even when the entry named in the record failed with another code; only
    // 0 is replaced by the entry's code.
    return rc != 0 ? rc : at->ErrorRC;
}
