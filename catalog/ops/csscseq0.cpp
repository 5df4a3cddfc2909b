// csscseq0 - the sequence operations: one sequence described from the cache
// (CSSGetSequence, loading it through the driver when needed), and the
// sequences whose creator and name match two patterns, listed by the driver
// without caching them (CSSSeqList).
#include "cssnobj.h"

namespace {

constexpr const char* kModule = "csscseq0";

// Trace arguments pass through here because the entry trace runs before any null check, and a null
// must not reach a %s format.
const char* Str(const char* s) { return s ? s : ""; }

// Needs a non-null string. "PAY%" and "PAY_1" count as patterns, "PAY1" does not.
bool HasPattern(const char* s) { return std::strpbrk(s, "%_") != nullptr; }

// Strictly less than, so that the terminating zero still fits in a field of CSS_NAME_LEN
// characters. The caller tests for null first.
bool Fits(const char* s) { return std::strlen(s) < static_cast<size_t>(CSS_NAME_LEN); }

}  // namespace

// The result borrows from the cache: its text fields are pointers copied from the located record,
// not copies of the text. On any error the caller's structure is left as it was.
int16_t CSSGetSequence(const char* pDBAliasName, const char* pCreatorID, const char* pSeqName,
                       s_CSS_SEQUENCE* pSequence)
{
    return CssOperation(kModule, "CSSGetSequence", [&](CssOp* op) -> int16_t {
        CssOpTrcEntry(op, __LINE__, "%s.%s.%s", Str(pDBAliasName), Str(pCreatorID), Str(pSeqName));
        if (!pSequence)
            return CssOpReturnError(op, CSSERR_INVALID_PARM, "CSSERR_INVALID_PARM", __LINE__, "pSequence");
        s_CSSIntSeq* q = nullptr;
        int16_t rc = CSSLocateSeq(pDBAliasName, pCreatorID, pSeqName, &q);
        // Translated before the error test, so that a caller sees "object not found" instead of a
        // cache code. Other codes pass through unchanged.
        if (rc == CSSERR_CACHENOTFND)
            rc = CSSERR_OBJ_NOT_FOUND;
        if (rc != 0)
            return CssOpBubble(op, rc, "CSSLocateSeq", __LINE__);
        s_CSS_SEQUENCE& out = *pSequence;
        out.pSeqCreator = q->pCid->pCIDName;
        out.pSeqName = q->pName;
        out.pIncrement = q->pIncr;
        out.pMinValue = q->pMinValue;
        out.pMaxValue = q->pMaxValue;
        out.Cache = q->Cache;
        out.Cycle = q->Cycle;
        out.Order = q->Order;
        out.NoMin = q->NoMin;
        out.NoMax = q->NoMax;
        out.pStartValue = q->pStartValue;
        out.pDType = q->pDType;
        out.pDTypeCid = q->pDTypeCid;
        out.Precision = q->Precision;
        out.Udt = q->Udt;
        return CssOpSuccess(op, __LINE__);
    });
}

// The checks run in a fixed order: output pointers, alias, feature gate, connection, then the two
// names. A call with several faults therefore reports the earliest one.
int16_t CSSSeqList(const char* pDBAliasName, const char* pCreatorID, const char* pSequenceName,
                   s_CSSSeqList** ppSeqList, CSS_PHRTN phRDBMem)
{
    return CssOperation(kModule, "CSSSeqList", [&](CssOp* op) -> int16_t {
        CssOpTrcEntry(op, __LINE__, "%s.%s.%s", Str(pDBAliasName), Str(pCreatorID), Str(pSequenceName));
        if (!ppSeqList || !phRDBMem)
            return CssOpReturnError(op, CSSERR_INVALID_PARM, "CSSERR_INVALID_PARM", __LINE__,
                                    ppSeqList ? "phRDBMem" : "ppSeqList");
        *ppSeqList = nullptr;
        *phRDBMem = 0;
        ERR_ExtErr& e = op->pTd->Edata;
        // Zeroed, so the list pointer is null until the driver fills it.
        CSS_QLCtlRec req{};
        int16_t rc = CssOpLocateAlias(op, pDBAliasName, "DBaliasName", &req.pDBA);
        if (rc != 0)
            return rc;
        if (CssGateCheck(CSS_GATE_SEQUENCE, req.pDBA->DBMSType, req.pDBA->DBAliasDBMSDLLVer, &e) != 0)
            return CssOpReturnError(op, CSSERR_INFO_UNAVAIL, "CSSERR_INFO_UNAVAIL", __LINE__);
        s_RDBConnCB* conn = nullptr;
        if ((rc = CssCtlgConn(req.pDBA, &conn)) != 0)
            return CssOpBubble(op, rc, "RDBGetCtlgConn", __LINE__);
        // Names and patterns longer than their request fields are refused
        // rather than cut.
        if (!pCreatorID || !Fits(pCreatorID))
            return CssOpReturnError(op, CSSERR_INVALID_PARM, "CSSERR_INVALID_PARM", __LINE__, "CreatorID");
        // An empty string passes this test, since only null and overlong names are refused. The
        // test must stay ahead of the strcpy calls, which check no length.
        if (!pSequenceName || !Fits(pSequenceName))
            return CssOpReturnError(op, CSSERR_INVALID_PARM, "CSSERR_INVALID_PARM", __LINE__, "SequenceName");
        std::strcpy(req.CidName, pCreatorID);
        std::strcpy(req.SeqName, pSequenceName);
        // Bit 1 marks a pattern in the creator, bit 2 one in the name: "PAY%" with "SEQ1" gives 1,
        // "PAY" with "SEQ%" gives 2, two patterns give 3 and two plain names 0.
        req.SelMode = static_cast<int16_t>((HasPattern(pCreatorID) ? 1 : 0) | (HasPattern(pSequenceName) ? 2 : 0));
        if ((rc = rdbgfloc()->RDBOpenRtnHeap(1, &req.hListHeap, &op->hRtn)) != 0)
            return CssOpBubble(op, rc, "RDBOpenRtnHeap", __LINE__);
        CSS_DBMSFvec* v = CssConnVec(conn);
        // The gate passed for this alias, but the connected driver may still lack the member.
        if (!v->pCssGetSeqList) {
            KqtErrPush(&e, 1, CSSERR_INFO_UNAVAIL, CssGateText(CSS_GATE_SEQUENCE));
            return CssOpReturnError(op, CSSERR_INFO_UNAVAIL, "CSSERR_INFO_UNAVAIL", __LINE__);
        }
        CssOpTrcDetail(op, __LINE__, "%s.%s.%s", req.pDBA->pName, req.CidName, req.SeqName);
        // The driver's "nothing found" is the operation's 7021.
        const char* tag = nullptr;
        // The code is translated inside the lambda, so CssOpConsistentCall already sees the
        // translated value. The tag it sets names the step that failed for the bubble below.
        rc = CssOpConsistentCall(op, conn, "CSSDBMSGetSeqList", &tag, [&] {
            int16_t r = v->pCssGetSeqList(conn, &req);
            return r == CSSERR_CACHENOTFND ? int16_t{CSSERR_OBJ_NOT_FOUND} : r;
        });
        if (rc != 0)
            return CssOpBubble(op, rc, tag, __LINE__);
        // Reached on success alone. Every earlier return after the reset leaves the caller with a
        // null list and a zero handle.
        return CssOpHandOver(op, ppSeqList, req.pSeqList, phRDBMem, __LINE__);
    });
}
