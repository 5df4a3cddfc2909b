// cssccns0 - whether a proposed object name is free in a database's name
// space (CSSCheckNameSpace) and the compile errors that an Oracle database
// keeps for a stored object (CSSGetErrors): one request each to the alias's
// catalog driver inside a consistent read, its answer interpreted here.
#include "cssnobj.h"

#include <strings.h>

namespace {

// Both operations locate the alias, connect, check that the driver offers the function, and make
// one driver call through CssOpConsistentCall. They then separate a failure of the surrounding
// steps, which bubbles up as an error, from a code of the driver call itself, which may be a
// regular answer. Regular answers leave through Answer, which fills the thread's error fields
// directly. For the name check, a driver result of 0 only means that an object was found, and
// Compare decides whether that is a conflict.
constexpr const char* kModule = "cssccns0";
constexpr const char* kNoSupport = "NO_DBMS_SUPPORT";

const char* Str(const char* s) { return s ? s : ""; }

// The exit of the answers (found, free, the driver's verdicts, 7005): the
// code with its symbolic name, every cache lock released.
int16_t Answer(CssOp* op, int16_t rc, const char* symName, int32_t line)
{
    // A server request keeps its cache bindings here; for other callers the whole chain is
    // unbound.
    if (!op->pTb->SrvRequest)
        CSSUnBindChain(0, 0, CSS_UNBIND_ALL);
    // The frame's guard is taken off before the result is stored, as control goes straight back to
    // the caller from here.
    KqtGuardUnlink(&op->Frame, &op->Xcpt);
    op->Frame.FcA_RetData.RetCode = rc;
    ENV_ThrdDesc* td = op->pTd;
    td->ErrRC = rc;
    td->pErrMsg = symName;
    td->ErrLine = line;
    td->Edata.RetCode = rc;
    // The component id is set for nonzero codes only, so a success leaves the earlier value
    // standing.
    if (rc != 0)
        td->Edata.ErrCompId = KQT_COMP_CSS;
    if (KqtTrcExitOn(&op->Frame))
        KqtTrc(&op->Frame, op->Site, "STDX", line, "rc=%s, Line=%ld", symName, static_cast<long>(line));
    return rc;
}

int16_t Unavailable(CssOp* op, int32_t line)
{
    KqtErrPush(&op->pTd->Edata, 0, CSSERR_INFO_UNAVAIL, kNoSupport);
    return Answer(op, CSSERR_INFO_UNAVAIL, "CSSERR_INFO_UNAVAIL", line);
}

// The alias entry; on failure 7004 "DBaliasName" over the lookup's reason.
int16_t LocateAlias(CssOp* op, const char* name, s_CSS_IntDBAlias** ppDBA)
{
    int16_t rc = CSSCacheLocDBA(name, ppDBA);
    if (rc != 0) {
        // The lookup's own code still goes to the bubble; the pushed entry only adds which
        // parameter was at fault.
        KqtErrPush(&op->pTd->Edata, 1, CSSERR_DBALIAS_UNKNOWN, "DBaliasName");
        return CssOpBubble(op, rc, "LocateDBAlias", __LINE__);
    }
    return 0;
}

// A name the driver wrote into a 65-byte field, read within the field,
// against a proposed name.
bool SameName(const char* field, const char* name, bool withCase)
{
    // The search for the terminator stops at the field's size, so a completely filled field is not
    // read past its end. Lengths must agree before any bytes are compared: EMP against EMPL is 3
    // against 4 and fails at once.
    const size_t n = strnlen(field, CSS_NAME_LEN);
    if (std::strlen(name) != n)
        return false;
    return withCase ? std::memcmp(field, name, n) == 0 : strncasecmp(field, name, n) == 0;
}

struct Verdict {
    int16_t Rc;
    const char* Name;
};

// The answer to a found object (driver's 0): the same object, or a conflict.
Verdict Compare(const CSS_CNS_CtlRec& r, const s_RDBConnCB* conn)
{
    // Without connection attributes the comparison ignores case.
    const bool withCase = conn->pAttr && (conn->pAttr->CompareCaseSensitive & 1);
    // A different type is a conflict by itself. With equal types the names count only when
    // ucRefEntity is set, and then either a differing creator or a differing object name is
    // enough. With equal types and ucRefEntity 0 the answer is success without the conflict fields
    // being read.
    const bool conflict = r.ucObjectTypeFound != r.ucObjectType ||
                          (r.ucRefEntity && (!SameName(r.pConflictCreator, r.pCreatorID, withCase) ||
                                             !SameName(r.pConflictObjectName, r.pObjectName, withCase)));
    return conflict ? Verdict{CSSERR_NAME_CONFLICT, "CSSERR_NAME_CONFLICT"} : Verdict{0, "KQT_SUCCESS"};
}

// The driver's verdicts that are answers; anything else is a failure.
const Verdict kDriverAnswers[] = {
    {CSSERR_OBJ_NOT_FOUND, "CSSERR_OBJ_NOT_FOUND"},
    {CSSERR_TYPE_CONFLICT, "CSSERR_TYPE_CONFLICT"},
    {CSSERR_UNNAMED_OBJECT, "CSSERR_UNNAMED_OBJECT"},
    {CSSERR_OBJ_NOT_CREATABLE, "CSSERR_OBJ_NOT_CREATABLE"},
};

// Null means that the code is not in the table; the caller then reports a general DBMS error
// instead of the driver's code.
const Verdict* DriverAnswer(int16_t rc)
{
    for (const Verdict& v : kDriverAnswers)
        if (v.Rc == rc)
            return &v;
    return nullptr;
}

}  // namespace

int16_t CSSCheckNameSpace(s_CSS_CheckNameSpace* param)
{
    return CssOperation(kModule, "CSSCheckNameSpace", [&](CssOp* op) -> int16_t {
        if (!param)
            return CssOpReturnError(op, CSSERR_INVALID_PARM, "CSSERR_INVALID_PARM", __LINE__, "param");
        CssOpTrcEntry(op, __LINE__, "%s.%s.%s", Str(param->pDBAliasName), Str(param->pCreatorID),
                      Str(param->pObjectName));
        CssOpTrcDetail(op, __LINE__, "%s.%s.%s", Str(param->pDBAliasName), Str(param->pCreatorID),
                       Str(param->pObjectName));
        CSS_CNS_CtlRec req{};
        if (int16_t rc = LocateAlias(op, param->pDBAliasName, &req.pDBA))
            return rc;
        // Tested before the connection is made, so an ODBC alias is turned down without a catalog
        // connection.
        if (req.pDBA->DBMSType == DBMS_ODBC)
            return Unavailable(op, __LINE__);
        s_RDBConnCB* conn = nullptr;
        if (int16_t rc = CssCtlgConn(req.pDBA, &conn))
            return CssOpBubble(op, rc, "RDBGetCtlgConn", __LINE__);
        CSS_DBMSFvec* v = CssConnVec(conn);
        if (!v || !v->pCssChkNameSpc)
            return Unavailable(op, __LINE__);
        // Missing names become empty strings, so the driver and SameName get a readable pointer.
        // The creator has to be set before the qualifier's creator, which falls back to it.
        req.pCreatorID = Str(param->pCreatorID);
        req.pObjectName = Str(param->pObjectName);
        req.pObjectQualifier = Str(param->pObjectQualifier);
        req.pQualifierCreator = param->pQualifierCreator ? param->pQualifierCreator : req.pCreatorID;
        // These are the caller's own fields, passed on as they are: what the driver writes there
        // is what Compare reads and what the caller sees afterwards.
        req.pConflictCreator = param->pConflictCreator;
        req.pConflictObjectName = param->pConflictObjectName;
        req.ucObjectType = param->ucObjectType;
        const char* member = "CSSDBMSCheckNameSpace";
        const char* tag = nullptr;
        int16_t rc = CssOpConsistentCall(op, conn, member, &tag, [&] { return v->pCssChkNameSpc(conn, &req); });
        // The tags are compared as pointers, not as text. A failure under a tag other than this
        // very pointer did not come from the driver call, so it must not be read as a verdict on
        // the name.
        if (rc != 0 && tag != member)
            return CssOpBubble(op, rc, tag, __LINE__);
        // Copied back before the code is examined, so the caller gets the found type and flags
        // with the driver's negative verdicts too.
        param->ucObjectTypeFound = req.ucObjectTypeFound;
        param->ucFlags = req.ucFlags;
        if (rc == 0) {
            const Verdict verdict = Compare(req, conn);
            return Answer(op, verdict.Rc, verdict.Name, __LINE__);
        }
        if (const Verdict* a = DriverAnswer(rc))
            return Answer(op, a->Rc, a->Name, __LINE__);
        return CssOpBubble(op, KQT_DBMS_ERROR, member, __LINE__);
    });
}

int16_t CSSGetErrors(s_CSSErrorMsgParam* pArg)
{
    return CssOperation(kModule, "CSSGetErrors", [&](CssOp* op) -> int16_t {
        if (!pArg)
            return CssOpReturnError(op, CSSERR_INVALID_PARM, "CSSERR_INVALID_PARM", __LINE__, "pArg");
        CssOpTrcEntry(op, __LINE__, "%s.%s.%s type=%d", Str(pArg->pDBAliasName), Str(pArg->pCreatorID),
                      Str(pArg->pObjName), pArg->ObjType);
        CssOpTrcDetail(op, __LINE__, "%s.%s.%s type=%d", Str(pArg->pDBAliasName), Str(pArg->pCreatorID),
                       Str(pArg->pObjName), pArg->ObjType);
        CSS_GEM_CtlRec req{};
        if (int16_t rc = LocateAlias(op, pArg->pDBAliasName, &req.pDBA))
            return rc;
        s_RDBConnCB* conn = nullptr;
        if (int16_t rc = CssCtlgConn(req.pDBA, &conn))
            return CssOpBubble(op, rc, "RDBGetCtlgConn", __LINE__);
        CSS_DBMSFvec* v = CssConnVec(conn);
        if (conn->DBMSType != DBMS_ORACLE || !v || !v->pCssGetErrMsg) {
            // The outputs are cleared on this exit so that the caller finds no message list or
            // memory handle left from an earlier call.
            pArg->pError = nullptr;
            pArg->hRDBMem = 0;
            return Unavailable(op, __LINE__);
        }
        // The driver receives the caller's parameter block itself, so no results need copying back
        // after the call.
        req.pArg = pArg;
        const char* member = "CSSDBMSGetErrors";
        const char* tag = nullptr;
        int16_t rc = CssOpConsistentCall(op, conn, member, &tag, [&] { return v->pCssGetErrMsg(conn, &req); });
        if (rc != 0 && tag != member)
            return CssOpBubble(op, rc, tag, __LINE__);
        return Answer(op, rc, "KQT_SUCCESS", __LINE__);
    });
}
