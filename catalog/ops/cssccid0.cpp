// cssccid0 - the creator list (CSSCidList): the creators of a DB alias whose
// name matches a name or LIKE pattern, as the driver lists them, entered in
// the creator cache where they are new, and answered with the cache's names.
#include "cssclrd.h"
#include "cssnobj.h"

namespace {

// Answers a creator request in one pass: locate the alias, connect to its catalog, let the driver
// build a chain of matching creators, and turn that chain into a block of names. ReadList runs the
// driver call and CacheCreator maps each element to its cached creator. The chain hangs off the
// request record, whose heap closes when the operation ends, while the answer points at the names
// of the cache entries. Each helper leaves the name of its current step in a tag, so a failure can
// be reported under the right call.
constexpr const char* kModule = "cssccid0";

const char* Str(const char* s) { return s ? s : ""; }

bool DelimNeeded(const char* name, s_RDBConnCB* conn) { return rdbgfloc()->RDBDelimNeeded(name, conn) != 0; }

// The cached creator of one listed element, added when it is new; *tag
// names the failing step.
int16_t CacheCreator(s_CSS_CidRec* e, s_RDBConnCB* conn, s_CSS_IntCID** cid, const char** tag)
{
    // Both fields are cut at their last byte first, because the lookup and the delimiter checks
    // read them as terminated strings.
    e->QName[CSS_QUAL_LEN - 1] = '\0';
    e->CName[CSS_NAME_LEN - 1] = '\0';
    *tag = "CSSCacheLocCid";
    int16_t rc = CSSCacheLocCid(e->pDBA, e->QName, e->CName, cid);
    // Only "not found" leads on to the add; success and real failures both go straight back. The
    // delimiter flags are therefore worked out just for new creators.
    if (rc != CSSERR_CACHENOTFND)
        return rc;
    e->QualDelimNeeded = e->QName[0] && DelimNeeded(e->QName, conn);
    e->CIDDelimNeeded = DelimNeeded(e->CName, conn);
    *tag = "CSSCacheAddCid";
    return CSSCacheAddCid(e, cid);
}

// The driver's list, read between commits inside a consistent read.
int16_t ReadList(CssOp* op, s_RDBConnCB* conn, CSS_CLCtlRec* req, const char** tag)
{
    CSS_DBMSFvec* v = CssConnVec(conn);
    *tag = "CSSDBMSGetCidList";
    if (!v->pCssGetCidList) {
        KqtErrPush(&op->pTd->Edata, 1, CSSERR_INFO_UNAVAIL, "pCssGetCidList");
        return CSSERR_INFO_UNAVAIL;
    }
    CssOpTrcDetail(op, __LINE__, "%s.%s", req->pDBA->pName, req->CidName);
    return CssOpListRead(op, conn, "CSSDBMSGetCidList", tag, [&] { return v->pCssGetCidList(conn, req); });
}

}  // namespace

int16_t CSSCidList(const char* pDBAlias, const char* pCidName, s_CSS_CidList** ppCidList, CSS_PHRTN phRDBMem)
{
    return CssOperation(kModule, "CSSCidList", [&](CssOp* op) -> int16_t {
        CssOpTrcEntry(op, __LINE__, "%s.%s", Str(pDBAlias), Str(pCidName));
        if (!ppCidList || !phRDBMem)
            return CssOpReturnError(op, CSSERR_INVALID_PARM, "CSSERR_INVALID_PARM", __LINE__,
                                    ppCidList ? "phRDBMem" : "ppCidList");
        *ppCidList = nullptr;
        *phRDBMem = 0;
        CSS_CLCtlRec req{};
        int16_t rc = CssOpLocateAlias(op, pDBAlias, "DBalias", &req.pDBA);
        if (rc != 0)
            return rc;
        s_RDBConnCB* conn = nullptr;
        if ((rc = CssCtlgConn(req.pDBA, &conn)) != 0)
            return CssOpBubble(op, rc, "RDBGetCtlgConn", __LINE__);
        if (!pCidName || std::strlen(pCidName) >= static_cast<size_t>(CSS_NAME_LEN))
            return CssOpReturnError(op, CSSERR_INVALID_PARM, "CSSERR_INVALID_PARM", __LINE__, "CidName");
        std::strcpy(req.CidName, pCidName);
        // One wildcard character is enough for pattern mode: PAYROLL gives 0, but PAY_1 gives 1
        // because of its underscore.
        req.SelMode = std::strpbrk(pCidName, "%_") ? 1 : 0;
        if ((rc = memgfloc()->MemHeapOpen(&req.hListHeap, 1, 0)) != 0)
            return CssOpBubble(op, rc, "MemHeapOpen", __LINE__);
        // Declared right after the heap opens, so every later return closes it, the error exits
        // included.
        struct HeapScope {
            KQT_HHEAP h;
            ~HeapScope() { memgfloc()->MemHeapClose(h); }
        } heap{req.hListHeap};
        const char* tag = nullptr;
        rc = ReadList(op, conn, &req, &tag);
        if (rc == CSSERR_CACHENOTFND)
            return CssOpReturnError(op, CSSERR_CID_NOT_FOUND, "CSSERR_CID_NOT_FOUND", __LINE__);
        if (rc != 0)
            return CssOpBubble(op, rc, tag, __LINE__);
        // A negative count is taken as zero, which still yields a valid empty list.
        const int n = req.NumRecs > 0 ? req.NumRecs : 0;
        void* blk = nullptr;
        if ((rc = rdbgfloc()->RDBGetRtnCalloc(static_cast<uint32_t>(CssCidListSize(n)), &blk, &op->hRtn)) != 0)
            return CssOpBubble(op, rc, "RDBGetRtnCalloc", __LINE__);
        auto* list = static_cast<s_CSS_CidList*>(blk);
        int i = 0;
        // Both the chain's end and n stop the loop, so the block cannot overrun. With NumRecs 5
        // and a chain of three, NumCids becomes 3.
        for (s_CSS_CidRec* el = req.pCidRecs; el && i < n; el = el->pNext) {
            if (!el->pDBA)
                el->pDBA = req.pDBA;
            s_CSS_IntCID* cid = nullptr;
            if ((rc = CacheCreator(el, conn, &cid, &tag)) != 0)
                return CssOpBubble(op, rc, tag, __LINE__);
            list->pCidName[i++] = cid->pCIDName;
        }
        list->NumCids = i;
        {
            std::lock_guard<KqtReadMostlyLock> lk(CssRecordMutex());
            req.pDBA->UserIdFetch = 1;
        }
        return CssOpHandOver(op, ppCidList, list, phRDBMem, __LINE__);
    });
}
