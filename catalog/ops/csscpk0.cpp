// csscpk0 - the primary key operations: the key of a table handle from the
// key cache (CSSTblPK), and the tables of an alias that have a key, the
// driver's list merged with the keys defined in the directory (CSSPKList).
#include "cssclrd.h"
#include "cssint.h"

#include <cstdio>

namespace {

// Reads primary keys from two places. CSSTblPK resolves one table handle, turns away invalid views
// and remote tables, has the key loaded into the cache and copies it to the caller's block.
// CSSPKList checks the selection, opens a return heap, reads the driver's list into a control
// record and then merges the directory's keys into that same chain. The driver must come first
// there, because the merge walks its sorted list. Both run inside CssOperation, and op->hRtn keeps
// the list memory until the hand over.
constexpr const char* kModule = "csscpk0";

const char* Str(const char* s) { return s ? s : ""; }

bool HasPattern(const char* s) { return std::strpbrk(s, "%_") != nullptr; }

// AltDataReq is set while CSSTblPK runs for Mode 1, and cleared on every exit.
struct AltDataScope {
    // Stays null until Set, so the destructor leaves the flag alone when Mode was not 1 or the
    // call ended before that.
    CSS_ThrdBlk* Tb = nullptr;
    void Set(CSS_ThrdBlk* tb)
    {
        Tb = tb;
        tb->AltDataReq = 1;
    }
    ~AltDataScope()
    {
        if (Tb)
            Tb->AltDataReq = 0;
    }
};

// Fills the caller's block under the record lock. The names go over as pointers taken from the
// cached record, not as text, so they last only as long as the record's own strings.
void CopyKey(const s_CSSIntPK* k, s_CSSPK* out)
{
    std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
    *out = s_CSSPK{};
    out->Type = k->Type;
    out->Generic = k->Generic;
    out->NameOpt = k->SysName ? 'S' : 'E';
    out->NumCols = k->NumCols;
    out->pPKName = k->pName;
    for (int i = 0; i < k->NumCols && i < CSS_MAX_KEY_COLS; ++i)
        out->Col[i].pColName = k->Col[i].pColName;
}

// (creator, table) order of the lists, as strcmp gives it.
int Order(const char* c1, const char* t1, const char* c2, const char* t2)
{
    int c = std::strcmp(c1, c2);
    return c != 0 ? c : std::strcmp(t1, t2);
}

void CopyText(char* out, size_t size, const char* in)
{
    std::snprintf(out, size, "%s", in);
}

// Merges the directory's keys into the driver's sorted list; a directory key
// of a table the DBMS also lists follows the DBMS element.
int16_t MergeDirectory(KQT_HHEAP heap, const s_DSSPKList* d, CSS_PLCtlRec* rec)
{
    // The cursor does not go back between elements, so the directory's list must come in the same
    // strcmp order for the result to stay sorted. With A.T1, A.T3 from the driver and A.T1, A.T2
    // from the directory, the chain becomes A.T1 (driver), A.T1 (directory), A.T2, A.T3, and
    // NumRecs goes from 2 to 4.
    s_CSSPKList** at = &rec->pPkList;
    for (; d; d = d->pNext) {
        void* blk = nullptr;
        if (memgfloc()->MemHeapAllocEntry(heap, sizeof(s_CSSPKList), &blk) != 0)
            return KQT_FAILED;
        auto* e = static_cast<s_CSSPKList*>(blk);
        CopyText(e->CreatorID, sizeof e->CreatorID, d->TblCreator);
        CopyText(e->TableName, sizeof e->TableName, d->TblName);
        CopyText(e->Description, sizeof e->Description, d->Description);
        CopyText(e->ModDateTime, sizeof e->ModDateTime, d->ModDateTime);
        CopyText(e->ModUserID, sizeof e->ModUserID, d->ModUserID);
        CopyText(e->BaseTblCreator, sizeof e->BaseTblCreator, d->BaseTblCreator);
        e->Type = 'P';
        while (*at && Order((*at)->CreatorID, (*at)->TableName, e->CreatorID, e->TableName) <= 0)
            at = &(*at)->pNext;
        e->pNext = *at;
        *at = e;
        at = &e->pNext;
        ++rec->NumRecs;
    }
    return 0;
}

// The driver's list, in its catalog read bracket; *tag names what failed.
int16_t ReadPKList(CssOp* op, s_RDBConnCB* conn, CSS_PLCtlRec* rec, const char** tag)
{
    CSS_DBMSFvec* v = CssConnVec(conn);
    *tag = "CSSDBMSGetPKList";
    if (!v->pCssGetPKDList) {
        KqtErrPush(&op->pTd->Edata, 1, CSSERR_INFO_UNAVAIL, "pCssGetPKDList");
        return CSSERR_INFO_UNAVAIL;
    }
    CssOpTrcDetail(op, __LINE__, "%s.%s.%s", rec->pDBA->pName, rec->CidName, rec->TblName);
    return CssOpListRead(op, conn, "CSSDBMSGetPKList", tag, [&]() -> int16_t {
        int16_t rc = v->pCssGetPKDList(conn, rec);
        // Not found becomes 0 in here, before CssOpListRead sees it, so that a failing second
        // commit still fails the operation when the list is empty.
        if (rc == CSSERR_CACHENOTFND) {
            // Nothing found: an empty list.
            rec->pPkList = nullptr;
            rec->NumRecs = 0;
            rc = 0;
        }
        return rc;
    });
}

}  // namespace

int16_t CSSTblPK(RDB_TblDef* pdTbl, s_CSSPK* pPK, int16_t Mode)
{
    // Declared outside the operation, so the flag is cleared after CssOperation has returned,
    // whichever return the body took.
    AltDataScope alt;
    return CssOperation(kModule, "CSSTblPK", [&](CssOp* op) -> int16_t {
        if (pdTbl)
            CssOpTrcEntry(op, __LINE__, "%s.%s.%s", Str(pdTbl->pDBAliasName), Str(pdTbl->pCIDName),
                          Str(pdTbl->pObjName));
        if (!pPK)
            return CssOpReturnError(op, CSSERR_INVALID_PARM, "CSSERR_INVALID_PARM", __LINE__, "pPK");
        if (Mode == 1)
            alt.Set(op->pTb);
        s_CSS_IntObj* obj = nullptr;
        if (int16_t rc = CssOpHandleObj(op, pdTbl, &obj))
            return rc;
        s_CSS_IntTbl* t = obj->pTbl;
        char type, status;
        bool remote;
        {
            // One lock for the three fields, so that the checks below judge a single state of the
            // record.
            std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
            type = t->Type;
            status = t->Status;
            remote = t->RemoteObj;
        }
        if (type == 'V' && status != 'V')
            return CssOpReturnError(op, CSSERR_INVALID_VIEW, "CSSERR_INVALID_VIEW", __LINE__);
        if (type != 'V' && remote)
            return CssOpReturnError(op, CSSERR_INFO_UNAVAIL, "CSSERR_INFO_UNAVAIL", __LINE__);
        if (int16_t rc = CSSGetTblPK(t))
            return CssOpBubble(op, rc == CSSERR_CACHENOTFND ? int16_t{CSSERR_TBL_NOT_FOUND} : rc, "CSSGetTblPK",
                               __LINE__);
        // A good CSSGetTblPK does not promise a key: a table without one shows up here as null.
        const s_CSSIntPK* k = CssTblPK(t);
        if (!k)
            return CssOpReturnError(op, CSSERR_PK_NOT_FOUND, "CSSERR_PK_NOT_FOUND", __LINE__);
        CopyKey(k, pPK);
        if (int16_t rc = CSSUnBindChain(0, 0, CSS_UNBIND_ALL))
            return CssOpBubble(op, rc, "UnLock CS Cache", __LINE__);
        return CssOpSuccess(op, __LINE__);
    });
}

int16_t CSSPKList(const char* pDBAliasName, const char* pCreatorID, const char* pTableName, int16_t PKType,
                  s_CSSPKList** ppPKList, CSS_PHRTN phRDBMem)
{
    return CssOperation(kModule, "CSSPKList", [&](CssOp* op) -> int16_t {
        CssOpTrcEntry(op, __LINE__, "%s.%s.%s", Str(pDBAliasName), Str(pCreatorID), Str(pTableName));
        if (!ppPKList || !phRDBMem)
            return CssOpReturnError(op, CSSERR_INVALID_PARM, "CSSERR_INVALID_PARM", __LINE__,
                                    ppPKList ? "phRDBMem" : "ppPKList");
        *ppPKList = nullptr;
        *phRDBMem = 0;
        CSS_PLCtlRec rec{};
        if (int16_t rc = CssOpLocateAlias(op, pDBAliasName, "DBaliasName", &rec.pDBA))
            return rc;
        s_RDBConnCB* conn = nullptr;
        // The connection comes before the parameter checks and for every PKType, so a failure to
        // connect is reported ahead of a bad name.
        if (int16_t rc = CssCtlgConn(rec.pDBA, &conn))
            return CssOpBubble(op, rc, "RDBGetCtlgConn", __LINE__);
        const bool odbc = rec.pDBA->DBMSType == DBMS_ODBC;
        const char* creator = pCreatorID ? pCreatorID : "";
        // Names the first parameter at fault, or null. An empty creator passes only for ODBC. The
        // length tests leave room for the terminator, which the strcpy calls below depend on.
        const char* bad = (!creator[0] && !odbc) || std::strlen(creator) >= sizeof rec.CidName ? "CreatorID"
                          : !pTableName || !pTableName[0] || std::strlen(pTableName) >= sizeof rec.TblName
                              ? "TableName"
                          : (PKType & 3) == 0 ? "PKType"
                                              : nullptr;
        if (bad)
            return CssOpReturnError(op, CSSERR_INVALID_PARM, "CSSERR_INVALID_PARM", __LINE__, bad);
        std::strcpy(rec.CidName, creator);
        std::strcpy(rec.TblName, pTableName);
        // Bit 1 marks a pattern in the creator, bit 2 one in the table name. An underscore counts
        // as a pattern: PAY with EMP_ACT gives 2, and PAY% with EMP_ACT gives 3.
        rec.SelMode = static_cast<int16_t>((HasPattern(rec.CidName) ? 1 : 0) + (HasPattern(rec.TblName) ? 2 : 0));
        if (int16_t rc = rdbgfloc()->RDBOpenRtnHeap(1, &rec.hListHeap, &op->hRtn))
            return CssOpBubble(op, rc, "RDBOpenRtnHeap", __LINE__);
        if (PKType & 1) {
            const char* tag = nullptr;
            if (int16_t rc = ReadPKList(op, conn, &rec, &tag))
                return CssOpBubble(op, rc, tag, __LINE__);
        }
        if (PKType & 2) {
            s_DSSPKList* dir = nullptr;
            KQT_HRTN hDir = 0;
            int16_t rc = dssgfloc()->IdxPK(pDBAliasName, rec.CidName, rec.TblName, &dir, &hDir);
            // Only KQT_FAILED ends the operation. Another nonzero code means no directory keys are
            // merged, and the driver's list goes out alone.
            if (rc == KQT_FAILED)
                return CssOpBubble(op, rc, "DSSIdxPK", __LINE__);
            if (rc == 0) {
                rc = MergeDirectory(rec.hListHeap, dir, &rec);
                // The merge has copied the texts, so the directory's memory can go. It is freed
                // before rc is tested so that a failed merge does not leak it.
                rdbgfloc()->RDBFreeMem(hDir);
                if (rc != 0)
                    return CssOpBubble(op, rc, "MemHeapAllocEntry", __LINE__);
            }
        }
        return CssOpHandOver(op, ppPKList, rec.pPkList, phRDBMem, __LINE__);
    });
}
