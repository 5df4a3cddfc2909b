// csscutl0 - operations that serve more than the cached definitions: the
// signature a driver reads from a database (CSSGetDBSignature), a product
// service of the driver (CSSDBMSService: the Informix violations tables),
// and the source text of a view, trigger or routine (CSSGetObjSource).
#include "cssnobj.h"

#include <cctype>

namespace {

// Three independent operations share the error style of BadParm and the driver call through
// CssOpConsistentCall or CSSAcquireText. CSSGetDBSignature builds its own frame and exception
// handling, while the other two run inside CssOperation. CSSDBMSService translates the caller's
// block into a driver request and writes the answers back into that block. CSSGetObjSource finds
// the cached record, obtains one or two texts for it, joins them in a single return block and
// passes ownership to the caller.
constexpr const char* kModule = "csscutl0";

const char* Str(const char* s) { return s ? s : ""; }
// Treats null and "" alike, for parameters that must hold a name.
bool Empty(const char* s) { return !s || !*s; }

// A parameter check of these operations: 7011 and the reason go to AuxCode
// and Token2, ExtCode and Token1 stay as they are.
int16_t BadParm(CssOp* op, const char* why, int32_t line)
{
    // The line comes in as a parameter so that the error records the place of the failed check and
    // not this helper.
    op->pTd->Edata.AuxCode = CSSERR_INVALID_PARM;
    KqtSetToken(op->pTd->Edata.Token2, why);
    return CssOpReturnError(op, CSSERR_INVALID_PARM, "CSSERR_INVALID_PARM", line);
}

}  // namespace

// Runs within the caller's own catalog work: it takes no cache lock and
// releases none, so its exits are the frame's plain ones.
int16_t CSSGetDBSignature(s_RDBConnCB* hCtlgConn, char* pSignature)
{
    // The frame lives on the stack, and each path after it ends in CssOpLeave, even when
    // CssOpEnter fails.
    CssOp op;
    CssOp* o = &op;
    if (CssOpEnter(o, kModule, "CSSGetDBSignature") != 0)
        return CssOpLeave(o);
    const KqtSite& s = o->Site;
    s_Env_Frame* f = &o->Frame;
    // There is no CssOperation around this function, so exceptions have to be caught here.
    try {
        o->pTb->hRDBConn = hCtlgConn;
        // Formatting is skipped when tracing is off. The pointer is narrowed to unsigned for %08X,
        // so a 64-bit address appears without its upper half.
        if (KqtTrcEntryOn(f))
            KqtTrc(f, s, "STDE", __LINE__, "Conn=%08X", static_cast<unsigned>(reinterpret_cast<uintptr_t>(hCtlgConn)));
        s_CSS_DBSigRec req{};
        // Has to come before the gate check, which reads the type and version from the connection.
        if (!hCtlgConn || !pSignature) {
            KqtReturnError(f, s, CSSERR_INVALID_PARM, "CSSERR_INVALID_PARM", __LINE__, hCtlgConn ? "pSignature" : "hCtlgConn");
            return CssOpLeave(o);
        }
        if (CssGateCheck(CSS_GATE_SIGNATURE, hCtlgConn->DBMSType, hCtlgConn->DBMSDLLVer, &o->pTd->Edata) != 0) {
            KqtReturnError(f, s, CSSERR_INFO_UNAVAIL, "CSSERR_INFO_UNAVAIL", __LINE__);
            return CssOpLeave(o);
        }
        CSS_DBMSFvec* v = CssConnVec(hCtlgConn);
        if (!v || !v->pCssGetDbmSign) {
            KqtReturnError(f, s, CSSERR_INFO_UNAVAIL, "CSSERR_INFO_UNAVAIL", __LINE__, "pCssGetDbmSign");
            return CssOpLeave(o);
        }
        const char* tag = nullptr;
        int16_t rc = CssOpConsistentCall(o, hCtlgConn, "CSSDBMSGetDBSign", &tag,
                                    [&] { return v->pCssGetDbmSign(hCtlgConn, &req); });
        if (rc != 0) {
            KqtBubble(f, s, rc, tag, __LINE__);
            return CssOpLeave(o);
        }
        // Ends the text in the last byte whatever the driver wrote, cutting a signature that fills
        // the field.
        req.DBSignature[CSS_SIGNATURE_LEN - 1] = '\0';
        // Copies the full field and not just the text, so pSignature must have room for
        // CSS_SIGNATURE_LEN bytes. The driver filled a local record, so a failed call leaves the
        // caller's buffer alone.
        std::memcpy(pSignature, req.DBSignature, CSS_SIGNATURE_LEN);
        KqtGuardUnlink(f, &o->Xcpt);
        KqtSuccess(f, s, __LINE__);
    } catch (...) {
        // An exception can leave the consistent call before its normal end, so the bracket on the
        // connection is ended before the exception is recorded.
        CSSConsistEnd(hCtlgConn);
        KqtGuardException(f, s, &o->Xcpt, __LINE__);
    }
    return CssOpLeave(o);
}

// Validation goes from the block to the alias, the database type and the target table. The
// caller's answer fields are written only after the driver has succeeded.
int16_t CSSDBMSService(const char* pDBAliasName, s_Css_Dbms_Block* pSrvBlk)
{
    return CssOperation(kModule, "CSSDBMSService", [&](CssOp* op) -> int16_t {
        CssOpTrcEntry(op, __LINE__, "%s SrvBlk=%p", Str(pDBAliasName), static_cast<void*>(pSrvBlk));
        s_CSS_SrvRec req{};
        if (!pSrvBlk)
            return BadParm(op, "ServBlkPtrNull", __LINE__);
        // The request id decides which member of DBMSReq is read below; this is the one id
        // accepted.
        if (pSrvBlk->ReqId != CSS_DBMSREQ_IFX_VIOLATIONS)
            return BadParm(op, "ServReqIdBad", __LINE__);
        ERR_ExtErr& e = op->pTd->Edata;
        s_CSS_IntDBAlias* dba = nullptr;
        int16_t rc = CSSCacheLocDBA(pDBAliasName, &dba);
        if (rc != 0) {
            // Moves the lookup's code and token to the fields BadParm uses, so callers find the
            // reason in the same place for both kinds of failure.
            e.AuxCode = e.ExtCode;
            std::memcpy(e.Token2, e.Token1, sizeof e.Token2);
            return CssOpBubble(op, rc, "LocateDBAlias", __LINE__);
        }
        s_RDBConnCB* conn = nullptr;
        if ((rc = CssCtlgConn(dba, &conn)) != 0)
            return CssOpBubble(op, rc, "RDBGetCtlgConn", __LINE__);
        req.pSrvDBA = dba;
        req.SrvId = pSrvBlk->ReqId;
        // A reference into the caller's block: the target is read through it and the answers are
        // stored through it.
        s_ReqIfxVio& vio = pSrvBlk->DBMSReq.IfxVioReq;
        if (!CssGateAdmits(CSS_GATE_IFX_SERVICE, dba->DBMSType, dba->DBAliasDBMSDLLVer))
            return BadParm(op, CssGateText(CSS_GATE_IFX_SERVICE), __LINE__);
        if (!vio.pTarTbl)
            return BadParm(op, "pTarTblNULL", __LINE__);
        // Compares addresses, not text. Handles from CSSGetTblHandle carry the cached alias's own
        // pName, so they match; an equal name stored elsewhere is refused.
        if (vio.pTarTbl->pDBAliasName != dba->pName)
            return BadParm(op, "DBAliasNameErr", __LINE__);
        // The handle is checked and, when older than the cache, located again.
        s_CSS_IntObj* obj = nullptr;
        if ((rc = CssOpHandleObj(op, vio.pTarTbl, &obj)) != 0)
            return rc;
        req.pSrvTbl = obj->pTbl;
        CssOpTrcDetail(op, __LINE__, "IFX Violations Table %s.%s.%s", dba->pName, obj->pCID->pCIDName,
                       obj->pObjName);
        CSS_DBMSFvec* v = CssConnVec(conn);
        if (!v->pCssExeDbmsSrv)
            return CssOpReturnError(op, CSSERR_INFO_UNAVAIL, "CSSERR_INFO_UNAVAIL", __LINE__, "pCssExeDbmsSrv");
        const char* tag = nullptr;
        rc = CssOpConsistentCall(op, conn, "CSSDBMSExeDbmsSrv", &tag, [&] { return v->pCssExeDbmsSrv(conn, &req); });
        if (rc != 0)
            return CssOpBubble(op, rc, tag, __LINE__);
        // The owner and name pointers are passed on without copying the strings.
        const s_SrvIfxVio& got = req.SrvReq.SrvIfxVio;
        vio.pVioOwner = got.pVioOwner;
        vio.pVioName = got.pVioName;
        vio.pDiaOwner = got.pDiaOwner;
        vio.pDiaName = got.pDiaName;
        return CssOpSuccess(op, __LINE__);
    });
}

namespace {

// The cached record whose text is asked for; non-zero: the exit has run.
int16_t FindSourceObject(CssOp* op, const char* alias, const char* owner, const char* name, const char* tblOwner,
                         const char* tblName, int16_t type, void** rec)
{
    // *rec must be null on entry, because the trigger search uses it as its stop condition and as
    // its found flag.
    int16_t rc = 0;
    s_CSS_IntObj* obj = nullptr;
    switch (type) {
    case CSS_OTYPE_VIEW:
        rc = CSSLocateTbl(alias, nullptr, owner, name, &obj);
        if (rc == CSSERR_CACHENOTFND)
            rc = CSSERR_TBL_NOT_FOUND;
        if (rc != 0)
            return CssOpBubble(op, rc, "CSSLocateTbl", __LINE__);
        // A view's columns are fetched before its record is returned, and a failure there ends the
        // request.
        if ((rc = CSSGetTblCols(obj->pTbl)) != 0)
            return CssOpBubble(op, rc, "GetTblCols", __LINE__);
        *rec = obj->pTbl;
        return 0;
    case CSS_OTYPE_TRIGGER: {
        // Triggers hang on their table's record, so the table is located first and the trigger's
        // own owner takes no part in the search.
        rc = CSSLocateTbl(alias, nullptr, tblOwner, tblName, &obj);
        if (rc == CSSERR_CACHENOTFND)
            rc = CSSERR_TBL_NOT_FOUND;
        if (rc != 0)
            return CssOpBubble(op, rc, "CSSLocateTbl", __LINE__);
        // A code of CSSERR_CACHENOTFND is an error here, whereas CSSTblTriggers takes it as an
        // empty result: the caller has named a particular trigger.
        if ((rc = CSSGetTblTri(obj->pTbl)) != 0)
            return CssOpBubble(op, rc, "CSSGetTblTri", __LINE__);
        char scan[CSS_NAME_LEN];
        const char* sunk = nullptr;
        // The name is converted by CssScanName and looked up among the sunk strings, after which
        // the chain is compared by address. If either step fails, no trigger can match and *rec
        // stays null.
        if (CssScanName(obj->pDBAlias, name, scan) && memgfloc()->MemSinkVerify(scan, &sunk, 0) == 0)
            for (s_CSS_IntTri* t = CssFirstTri(obj->pTbl); t && !*rec; t = t->pNext)
                if (t->pName == sunk)
                    *rec = t;
        return *rec ? 0 : BadParm(op, "NoTriNameInTable", __LINE__);
    }
    case CSS_OTYPE_FUNCTION:
        rc = CSSLocateFun(alias, owner, name, reinterpret_cast<s_CSSIntFun**>(rec));
        return rc ? CssOpBubble(op, rc, "LocateFunc", __LINE__) : 0;
    case CSS_OTYPE_PROCEDURE:
        rc = CSSLocatePrc(alias, owner, name, reinterpret_cast<s_CSSIntPrc**>(rec));
        return rc ? CssOpBubble(op, rc, "LocateProc", __LINE__) : 0;
    // Stands for packages: CSSGetObjSource has already refused types that HasText does not list.
    default:
        rc = CSSLocatePkg(alias, owner, name, reinterpret_cast<s_CSSIntPkg**>(rec));
        return rc ? CssOpBubble(op, rc, "LocatePkg", __LINE__) : 0;
    }
}

// Keeps unknown types from reaching the default branch of FindSourceObject. A type added here
// needs its own case there.
bool HasText(int16_t t)
{
    return t == CSS_OTYPE_VIEW || t == CSS_OTYPE_TRIGGER || t == CSS_OTYPE_FUNCTION || t == CSS_OTYPE_PROCEDURE ||
           t == CSS_OTYPE_PACKAGE;
}

// The driver's texts, released once they are copied or on failure.
struct Texts {
    char* T1 = nullptr;
    char* T2 = nullptr;
    // The lengths are also the sizes given to MemFree, so they must keep the values that came with
    // the texts. CSSGetObjSource puts its adjusted lengths in separate variables.
    int32_t L1 = 0;
    int32_t L2 = 0;
    ~Texts()
    {
        if (T1)
            memgfloc()->MemFree(T1, static_cast<uint32_t>(L1), 0);
        if (T2)
            memgfloc()->MemFree(T2, static_cast<uint32_t>(L2), 0);
    }
};

}  // namespace

int16_t CSSGetObjSource(const char* pDBAName, const char* pOwner, const char* pName, const char* pTblOwner,
                        const char* pTblName, int16_t ObjType, int32_t* pTextLen1, int32_t* pTextLen2,
                        char** ppText1, char** ppText2, CSS_PHRTN phRDBMem)
{
    return CssOperation(kModule, "CSSGetObjSource", [&](CssOp* op) -> int16_t {
        if (pDBAName && pOwner && pName)
            CssOpTrcEntry(op, __LINE__, "%s.%s.%s Type=%hd", pDBAName, pOwner, pName, static_cast<short>(ObjType));
        if (Empty(pDBAName))
            return BadParm(op, "NoDBAliasName", __LINE__);
        if (Empty(pOwner))
            return BadParm(op, "NoOwnerName", __LINE__);
        if (Empty(pName))
            return BadParm(op, "NoObjectName", __LINE__);
        if (!HasText(ObjType))
            return BadParm(op, "InvalidObjType", __LINE__);
        if (ObjType == CSS_OTYPE_TRIGGER && Empty(pTblOwner) && Empty(pTblName))
            return BadParm(op, "NoTblOwnerOrName", __LINE__);
        // The second length and text pointer are required, cleared and filled for packages alone;
        // other types may pass null for them.
        const bool pkg = ObjType == CSS_OTYPE_PACKAGE;
        if (!pTextLen1 || !ppText1 || !phRDBMem || (pkg && (!pTextLen2 || !ppText2)))
            return BadParm(op, "NullOutput", __LINE__);
        *pTextLen1 = 0;
        *ppText1 = nullptr;
        *phRDBMem = 0;
        if (pkg) {
            *pTextLen2 = 0;
            *ppText2 = nullptr;
        }
        // Starts as null, as the trigger search in FindSourceObject requires.
        void* rec = nullptr;
        if (int16_t rc = FindSourceObject(op, pDBAName, pOwner, pName, pTblOwner, pTblName, ObjType, &rec))
            return rc;
        // Declared before the call, so whatever text was obtained is freed on each way out,
        // including a failed call.
        Texts t;
        if (int16_t rc = CSSAcquireText(rec, ObjType, &t.T1, &t.T2, &t.L1, &t.L2))
            return CssOpBubble(op, rc, "AcquireTxt", __LINE__);
        // A null text or a length of zero or less counts as no text. For l2, a second text of
        // another type is ignored too, though still freed.
        const int32_t l1 = t.T1 && t.L1 > 0 ? t.L1 : 0;
        const int32_t l2 = pkg && t.T2 && t.L2 > 0 ? t.L2 : 0;
        if (l1 == 0 && l2 == 0)   // no text (a DB2 UDB 6.10 routine): none, length 0, no storage
            return CssOpSuccess(op, __LINE__);
        void* blk = nullptr;
        // One block holds both texts: lengths 100 and 40 take 141 bytes, with the second text at
        // offset 100. No separator lies between them, so the first must be read by its length.
        if (int16_t rc = rdbgfloc()->RDBGetRtnCalloc(static_cast<uint32_t>(l1 + l2 + 1), &blk, &op->hRtn))
            return CssOpBubble(op, rc, "RDBCalloc", __LINE__);
        char* out = static_cast<char*>(blk);
        if (l1)
            std::memcpy(out, t.T1, static_cast<size_t>(l1));
        if (l2)
            std::memcpy(out + l1, t.T2, static_cast<size_t>(l2));
        *ppText1 = out;
        *pTextLen1 = l1;
        // A package without a body keeps its null second text. With a body alone, both pointers
        // hold the same address and the first length is 0.
        if (l2) {
            *ppText2 = out + l1;
            *pTextLen2 = l2;
        }
        *phRDBMem = op->hRtn;
        // The handle now belongs to the caller; clearing it leaves the operation with no claim on
        // that memory when it exits.
        op->hRtn = 0;
        return CssOpSuccess(op, __LINE__);
    });
}
