// csscspc0 - the storage operations: whether a table space, segment or
// dbspace exists (CSSChkTblSpc), the data definition element of a DB2 for
// MVS table space with its partitions (CSSGetMVSTblSpc), both from the
// storage cache, and the table spaces of a database and the databases of a
// DB2 for MVS subsystem, listed by the driver every time (CSSTSPList,
// CSSDBList).
#include "cssint.h"

#include <cstring>

namespace {

constexpr const char* kModule = "csscspc0";

// Lets the entry traces print null arguments, which have not been checked at that point, as empty
// text.
const char* Str(const char* s) { return s ? s : ""; }
// Null and the empty string both count as "not given".
bool Given(const char* s) { return s && *s; }
// A null string is never longer than the limit. The limit counts characters without the
// terminating zero.
bool Longer(const char* s, size_t n) { return s && std::strlen(s) > n; }

// The field must hold CSS_NAME_LEN bytes. Null text gives an empty field, and longer text is cut
// to CSS_NAME_LEN - 1 characters without an error, so callers that may not cut have to test the
// length first.
void Copy(char* field, const char* text)
{
    std::strncpy(field, Str(text), CSS_NAME_LEN - 1);
    // strncpy writes no terminator when the text fills the whole count, so the last byte is set
    // here.
    field[CSS_NAME_LEN - 1] = '\0';
}

// A DB2 for MVS alias needs a database name; every other alias refuses one.
int16_t CheckDBName(CssOp* op, const s_CSS_IntDBAlias* dba, const char* pDBName)
{
    // An empty name is treated like a missing one and refused too.
    if (dba->DBMSType == DBMS_DB2MVS && !Given(pDBName))
        return CssOpReturnError(op, CSSERR_INVALID_PARM, "CSSERR_INVALID_PARM", __LINE__, "DBNameRequired");
    // An empty string is accepted here as "no database", so callers may pass either null or "".
    if (dba->DBMSType != DBMS_DB2MVS && Given(pDBName))
        return CssOpReturnError(op, CSSERR_INVALID_PARM, "CSSERR_INVALID_PARM", __LINE__, "DBNameInvalid");
    return 0;
}

// Names no container of the product can carry: DB2 for MVS database and
// table space names have 8 characters at most, DB2 UDB table space names 18.
bool CannotExist(const s_CSS_IntDBAlias* dba, const char* pDBName, const char* pTspName)
{
    // With the limit of 8, a name of 8 characters goes on to the lookup and one of 9 is reported
    // as absent. One overlong name of the two is enough.
    if (dba->DBMSType == DBMS_DB2MVS)
        return Longer(pDBName, 8) || Longer(pTspName, 8);
    // The database name is not looked at for this type, because CheckDBName has already refused a
    // non-empty one.
    if (dba->DBMSType == DBMS_DB2UDB)
        return Longer(pTspName, 18);
    return false;
}

// There are three outcomes: an error code, success with Exists at 1, and success with Exists at 0.
// A caller has to look at Exists as well as at the return code.
int16_t Check(CssOp* op, const char* pDBAliasName, const char* pDBName, const char* pTspName,
              s_CSS_Tblspace* pTspDsc)
{
    if (!pTspDsc || !pTspName)
        return CssOpReturnError(op, CSSERR_INVALID_PARM, "CSSERR_INVALID_PARM", __LINE__,
                                pTspDsc ? "pTspName" : "pTspDsc");
    // Cleared before the alias is located, so that even a failing call leaves Exists at 0 and the
    // names empty. The branches below rely on it for the fields they do not set.
    std::memset(pTspDsc, 0, sizeof *pTspDsc);
    s_CSS_IntDBAlias* dba = nullptr;
    if (int16_t rc = CssOpLocateAlias(op, pDBAliasName, "DBAliasName", &dba))
        return rc;
    // Runs before CannotExist, so that a missing or unwanted database name is an error and not
    // just "does not exist".
    if (int16_t rc = CheckDBName(op, dba, pDBName))
        return rc;
    // A name that is too long is answered without a cache lookup, as success with Exists still 0.
    if (CannotExist(dba, pDBName, pTspName))
        return CssOpSuccess(op, __LINE__);
    s_CSS_Tblspace& d = *pTspDsc;
    int16_t rc = 0;
    // Names the locate routine for the error report. The first two branches replace it, the last
    // one keeps it.
    const char* tag = "CSSCacheLocTsp";
    // These two types look up a segment by its name alone. Type and Implicit are fixed values
    // here, while the default flag comes from the cached segment.
    if (dba->DBMSType == DBMS_SYBASE || dba->DBMSType == DBMS_MSSQL) {
        tag = "CSSCacheLocSeg";
        s_CSSIntSeg* g = nullptr;
        if ((rc = CSSCacheLocSeg(dba, pTspName, &g)) == 0) {
            d.Implicit = 'N';
            d.Type = 'A';
            d.Default = g->DefSeg;
            Copy(d.Name, g->pName);
        }
    } else if (dba->DBMSType == DBMS_INFORMIX) {
        tag = "CSSCacheLocDsp";
        s_CSSIntDbs* x = nullptr;
        // The type comes from the cached dbspace. Implicit and Default are set to 'N' whatever the
        // record holds.
        if ((rc = CSSCacheLocDsp(dba, pTspName, &x)) == 0) {
            d.Implicit = 'N';
            d.Type = x->Type;
            d.Default = 'N';
            Copy(d.Name, x->pName);
        }
    } else {
        s_CSSIntTsp* t = nullptr;
        if ((rc = CSSCacheLocTsp(dba, pDBName, pTspName, &t)) == 0) {
            d.Implicit = t->Implicit;
            d.Type = t->Type;
            d.Default = 'N';
            // CheckDBName lets a non-empty database name through for DB2 for MVS alone, so for the
            // other types DBName keeps the zeros of the memset.
            if (Given(pDBName))
                Copy(d.DBName, t->pDBName);
            Copy(d.Name, t->pName);
        }
    }
    // Not found is an answer here, not a failure: Exists stays 0 and the operation succeeds. Other
    // codes are passed up with the tag of the branch that ran.
    if (rc == 0)
        d.Exists = 1;
    else if (rc != CSSERR_CACHENOTFND)
        return CssOpBubble(op, rc, tag, __LINE__);
    return CssOpSuccess(op, __LINE__);
}

// The element and its partitions from the heap; a failure closes the heap.
int16_t HeapFail(CssOp* op, KQT_HHEAP h, int16_t rc, const char* what)
{
    // Closing the heap drops the element and all partitions built so far in one step. BuildTsp has
    // not yet set the caller's pointers, so none of them refers to the closed heap.
    memgfloc()->MemHeapClose(h);
    KqtErrPush(&op->pTd->Edata, 1, CSSERR_CREDDLERR, what);
    return CssOpBubble(op, rc, what, __LINE__);
}

// Allocates the element and its partition entries from one new heap, which goes to the caller
// through phMem. The copy is shallow: names and pCid are pointers taken from the alias and the
// cached record, so the heap does not hold their text.
int16_t BuildTsp(CssOp* op, const s_CSS_IntDBAlias* dba, const s_CSSIntTsp* t, s_CSSDDL_Tablespace** ppDTbSpace,
                 KQT_HHEAP* phMem)
{
    MEM_PubFunc* mem = memgfloc();
    KQT_HHEAP h = 0;
    // A failure here bypasses HeapFail, because there is no heap to close yet.
    if (int16_t rc = mem->MemHeapOpen(&h, 4, 0)) {
        KqtErrPush(&op->pTd->Edata, 0, CSSERR_CTLBLKFAIL, "OpenDDLObjHeap");
        return CssOpBubble(op, rc, "OpenDDLObjHeap", __LINE__);
    }
    void* blk = nullptr;
    if (int16_t rc = mem->MemHeapAllocEntry(h, sizeof(s_CSSDDL_Tablespace), &blk))
        return HeapFail(op, h, rc, "CSSDDL_Tablespace");
    auto* e = static_cast<s_CSSDDL_Tablespace*>(blk);
    // The zeros matter: they end the partition chain at its last entry and leave pPartition null
    // for a table space without partitions.
    std::memset(e, 0, sizeof *e);
    e->pDBAlias = dba->pName;
    e->pCid = t->pCid;
    e->pName = t->pName;
    e->DBMSType = dba->DBMSType;
    e->DBMSDLLVer = static_cast<uint8_t>(dba->DBAliasDBMSDLLVer);
    // Whatever release cached it, the part reads as the 6.1 member.
    const s_DB261_Tsp& c = t->DBMS.DB261;
    s_Db2MVS61_Tsp& m = e->DbmsData.MVS61;
    m.pDbname = t->pDBName;
    m.Implicit = t->Implicit;
    m.NumParts = c.NumParts;
    m.SegSize = c.SegSize;
    m.Close = c.Close;
    m.Erase = c.Erase;
    m.LockRule = c.LockRule;
    m.LockMax = c.LockMax;
    m.pBPname = c.pBPname;
    m.PgSize = c.PgSize;
    m.DsSize = c.DsSize;
    m.NumTables = c.NumTables;
    m.MaxRows = c.MaxRows;
    m.LockPart = c.LockPart;
    m.Log = c.Log;
    m.Status = c.Status;
    m.MemCluster = c.MemCluster;
    m.Large = c.Large;
    m.Lob = c.Lob;
    m.CcsId = c.CcsId;
    // Points at the link to be filled next, first the head and then the pNext of the latest entry.
    // This keeps the cached order and needs no special case for the first partition.
    s_CSSDDL_MVSTbsPart** tail = &m.pPartition;
    for (const s_CSSINT_MVSTbsPart* p = c.pPartition; p; p = p->pNext) {
        // If the third of four allocations fails, HeapFail releases the element and the first two
        // partitions together.
        if (int16_t rc = mem->MemHeapAllocEntry(h, sizeof(s_CSSDDL_MVSTbsPart), &blk))
            return HeapFail(op, h, rc, "CSSDDL_MVSTbsPart");
        auto* d = static_cast<s_CSSDDL_MVSTbsPart*>(blk);
        std::memset(d, 0, sizeof *d);
        d->PartId = p->PartId;
        d->PriQty = p->PriQty;
        d->SecQty = p->SecQty;
        d->FreePage = p->FreePage;
        d->PctFree = p->PctFree;
        d->Compress = p->Compress;
        d->GbpCache = p->GbpCache;
        d->TrackMod = p->TrackMod;
        d->Spare = p->Spare;
        d->pICid = p->pICid;
        d->pIName = p->pIName;
        d->pVcatName = p->pVcatName;
        d->pStgName = p->pStgName;
        *tail = d;
        // With partitions 1 and 2, the head receives 1, then the pNext of 1 receives 2, whose own
        // pNext stays null from the memset.
        tail = &d->pNext;
    }
    *ppDTbSpace = e;
    *phMem = h;
    // The two outputs are set just before this return, once the chain is complete, so a caller
    // never receives a partly built element.
    return CssOpSuccess(op, __LINE__);
}

// A table space that does not exist gives success with a null element and a zero heap handle, so
// callers must test the pointer before using it. A heap is opened on the path through BuildTsp
// alone.
int16_t GetMVS(CssOp* op, const char* pDBAliasName, const char* pDBName, const char* pTspName,
               s_CSSDDL_Tablespace** ppDTbSpace, KQT_HHEAP* phMem)
{
    if (!ppDTbSpace || !phMem || !pTspName)
        return CssOpReturnError(op, CSSERR_INVALID_PARM, "CSSERR_INVALID_PARM", __LINE__,
                                !ppDTbSpace ? "ppDTbSpace" : !phMem ? "phMem" : "pTspName");
    *ppDTbSpace = nullptr;
    *phMem = 0;
    s_CSS_IntDBAlias* dba = nullptr;
    if (int16_t rc = CssOpLocateAlias(op, pDBAliasName, "DBAliasName", &dba))
        return rc;
    // Tested before the database name, so another type of alias is told that the information is
    // unavailable, whatever names were passed.
    if (dba->DBMSType != DBMS_DB2MVS)
        return CssOpReturnError(op, CSSERR_INFO_UNAVAIL, "CSSERR_INFO_UNAVAIL", __LINE__, "NOT_SUPPORTED_BY_DBMS");
    if (!Given(pDBName))
        return CssOpReturnError(op, CSSERR_INVALID_PARM, "CSSERR_INVALID_PARM", __LINE__, "DBNameRequired");
    if (CannotExist(dba, pDBName, pTspName))
        return CssOpSuccess(op, __LINE__);
    s_CSSIntTsp* t = nullptr;
    int16_t rc = CSSCacheLocTsp(dba, pDBName, pTspName, &t);
    // Leaves the outputs at the null and zero set above, the same answer as for a name that is too
    // long.
    if (rc == CSSERR_CACHENOTFND)
        return CssOpSuccess(op, __LINE__);
    if (rc != 0)
        return CssOpBubble(op, rc, "CSSCacheLocTsp", __LINE__);
    return BuildTsp(op, dba, t, ppDTbSpace, phMem);
}

// The driver's list inside a consistent read; 7071 is an empty list.
template <class Req, class Call>
int16_t CallList(CssOp* op, Req& req, const char* memberTag, Call call)
{
    // The request must already hold its located alias in pDBA. This routine opens the list heap
    // into the request, and the driver call passed in works on that same request.
    s_RDBConnCB* conn = nullptr;
    if (int16_t rc = CssCtlgConn(req.pDBA, &conn))
        return CssOpBubble(op, rc, "RDBGetCtlgConn", __LINE__);
    if (int16_t rc = rdbgfloc()->RDBOpenRtnHeap(1, &req.hListHeap, &op->hRtn))
        return CssOpBubble(op, rc, "RDBOpenRtnHeap", __LINE__);
    CSS_DBMSFvec* v = CssConnVec(conn);
    const char* tag = nullptr;
    // Each list supplies its own driver member through the lambda, so connection, heap and error
    // handling are shared.
    int16_t rc = CssOpConsistentCall(op, conn, memberTag, &tag, [&] { return call(v, conn); });
    // Not found ends as 0 and the caller goes on to hand over the request's list pointer, which
    // started as null. CSSSeqList differs: it reports the same driver answer as an error.
    if (rc != 0 && rc != CSSERR_CACHENOTFND)
        return CssOpBubble(op, rc, tag, __LINE__);
    return 0;
}

}  // namespace

int16_t CSSChkTblSpc(const char* pDBAliasName, const char* pDBName, const char* pTspName, s_CSS_Tblspace* pTspDsc)
{
    return CssOperation(kModule, "CSSChkTblSpc", [&](CssOp* op) -> int16_t {
        CssOpTrcEntry(op, __LINE__, "%s.%s.%s", Str(pDBAliasName), Str(pDBName), Str(pTspName));
        return Check(op, pDBAliasName, pDBName, pTspName, pTspDsc);
    });
}

int16_t CSSGetMVSTblSpc(const char* pDBAliasName, const char* pDBName, const char* pTspName,
                        s_CSSDDL_Tablespace** ppDTbSpace, KQT_HHEAP* phMem)
{
    return CssOperation(kModule, "CSSGetMVSTblSpc", [&](CssOp* op) -> int16_t {
        CssOpTrcEntry(op, __LINE__, "%s.%s.%s", Str(pDBAliasName), Str(pDBName), Str(pTspName));
        return GetMVS(op, pDBAliasName, pDBName, pTspName, ppDTbSpace, phMem);
    });
}

// The database name follows the rule of CheckDBName: required for DB2 for MVS, refused for other
// types. The outputs are reset before the alias is located, so later failures leave them empty.
int16_t CSSTSPList(const char* pDBAliasName, const char* pDBName, s_CSS_TspList** ppTSPList, CSS_PHRTN phRDBMem)
{
    return CssOperation(kModule, "CSSTSPList", [&](CssOp* op) -> int16_t {
        CssOpTrcEntry(op, __LINE__, "%s.%s", Str(pDBAliasName), Str(pDBName));
        if (!ppTSPList || !phRDBMem)
            return CssOpReturnError(op, CSSERR_INVALID_PARM, "CSSERR_INVALID_PARM", __LINE__,
                                    ppTSPList ? "phRDBMem" : "ppTSPList");
        *ppTSPList = nullptr;
        *phRDBMem = 0;
        CSS_SLCtlRec req{};
        if (int16_t rc = CssOpLocateAlias(op, pDBAliasName, "DBaliasName", &req.pDBA))
            return rc;
        if (int16_t rc = CheckDBName(op, req.pDBA, pDBName))
            return rc;
        // A name longer than the request's field is refused, never cut.
        if (Longer(pDBName, CSS_NAME_LEN - 1))
            return CssOpReturnError(op, CSSERR_INVALID_PARM, "CSSERR_INVALID_PARM", __LINE__, "DBNameInvalid");
        // A null name leaves the request's field empty from its initialization. The length test
        // above means that Copy cannot cut anything here.
        if (pDBName)
            Copy(req.DBName, pDBName);
        CssOpTrcDetail(op, __LINE__, "%s.%s", req.pDBA->pName, req.DBName);
        // A driver without this member is noticed inside the call, after the connection and the
        // heap have been opened. The code then comes back through CallList as an ordinary error.
        int16_t rc = CallList(op, req, "CSSDBMSGetTSPList", [&](CSS_DBMSFvec* v, s_RDBConnCB* conn) {
            return v->pCssGetSpcList ? v->pCssGetSpcList(conn, &req) : int16_t{CSSERR_INFO_UNAVAIL};
        });
        if (rc != 0)
            return rc;
        return CssOpHandOver(op, ppTSPList, req.pSpcList, phRDBMem, __LINE__);
    });
}

int16_t CSSDBList(const char* pDBAliasName, s_CSS_DbList** ppDBList, CSS_PHRTN phRDBMem)
{
    return CssOperation(kModule, "CSSDBList", [&](CssOp* op) -> int16_t {
        CssOpTrcEntry(op, __LINE__, "%s", Str(pDBAliasName));
        if (!ppDBList || !phRDBMem)
            return CssOpReturnError(op, CSSERR_INVALID_PARM, "CSSERR_INVALID_PARM", __LINE__,
                                    ppDBList ? "phRDBMem" : "ppDBList");
        *ppDBList = nullptr;
        *phRDBMem = 0;
        CSS_DLCtlRec req{};
        if (int16_t rc = CssOpLocateAlias(op, pDBAliasName, "DBaliasName", &req.pDBA))
            return rc;
        // Refused before CallList, so no catalog connection is requested for another type of
        // alias.
        if (req.pDBA->DBMSType != DBMS_DB2MVS)
            return CssOpReturnError(op, CSSERR_INFO_UNAVAIL, "CSSERR_INFO_UNAVAIL", __LINE__, "NotDB2MVS");
        CssOpTrcDetail(op, __LINE__, "%s", req.pDBA->pName);
        int16_t rc = CallList(op, req, "CSSDBMSGetDBList", [&](CSS_DBMSFvec* v, s_RDBConnCB* conn) {
            return v->pCssGetDbnList ? v->pCssGetDbnList(conn, &req) : int16_t{CSSERR_INFO_UNAVAIL};
        });
        if (rc != 0)
            return rc;
        // If the driver found nothing, this still runs and the operation succeeds.
        return CssOpHandOver(op, ppDBList, req.pDBList, phRDBMem, __LINE__);
    });
}
