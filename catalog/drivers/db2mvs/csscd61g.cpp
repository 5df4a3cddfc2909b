// csscd61g - the triggers and routines of the DB2 for MVS driver: a table's
// triggers and one trigger's text (GTri, requests 24 and 25), a function's
// or procedure's specific routines with their parameter, result and cast
// lists (GPrc, requests 26 and 27), the routines matching a creator and a
// name (FLst, request 28), and the data definition sets of a cached
// procedure or function (DdlPRC, DdlFUN). This release reads no packages
// and no routine texts.
#include "cssd2int.h"
#include "cssddl.h"
#include "cssobj.h"
#include "envcgref.h"
#include "kqterr.h"

#include <algorithm>
#include <cstring>

namespace {

const char* Str(const char* s) { return s ? s : ""; }

// An owner over 8 or a name over 18 characters fits no host variable:
// refused before any statement.
const char* NamesRefused(const char* owner, const char* name)
{
    if (std::strlen(owner) > MVS_CID_MAX)
        return "owner over 8 characters";
    return std::strlen(name) > MVS_NAME_MAX ? "name over 18 characters" : nullptr;
}

// A release that reads no triggers or routines (5.1, 4.1): after its entry
// trace the member ends with 7005, the error area's ExtCode as it was.
bool Unread(size_t member)
{
    return MvsBound().Forms[member] == MVS_UNREAD;
}

}  // namespace

int16_t MvsGTri(CSS_HCONN hCtlgConn, s_CSS_TrigRec* pBTri)
{
    MvsOp op(MVS_M_GTRI);
    if (pBTri->ReqType == 'B') {
        const s_CSS_IntTbl* t = pBTri->pTbl;
        if (Unread(MVS_M_GTRI)) {
            MvsEntry(op, __LINE__, "%s.%s.%s", t && t->pDBAlias ? Str(t->pDBAlias->pName) : "",
                     t && t->pCID ? Str(t->pCID->pCIDName) : "", t ? Str(t->pTblName) : "");
            return MvsExit(op, CSSERR_INFO_UNAVAIL, __LINE__);
        }
        if (const int16_t rc = MvsEnterObject(op, __LINE__, t ? t->pDBAlias : nullptr, t ? t->pCID : nullptr,
                                              t ? t->pTblName : nullptr))
            return rc;
        return MvsExit(op, MvsESql(hCtlgConn, reinterpret_cast<uint8_t*>(pBTri), MVS_RQ_GTRI), __LINE__);
    }
    const s_CSS_IntTri* g = pBTri->pTri;
    const char* owner = g ? Str(g->pOwner) : "";
    const char* name = g ? Str(g->pName) : "";
    const s_CSS_IntTbl* t = g ? g->pTbl : pBTri->pTbl;
    MvsEntry(op, __LINE__, "%s.%s.%s", t && t->pDBAlias ? Str(t->pDBAlias->pName) : "", owner, name);
    if (Unread(MVS_M_GTRI))
        return MvsExit(op, CSSERR_INFO_UNAVAIL, __LINE__);
    if (const char* why = NamesRefused(owner, name))
        return MvsRefuse(op, __LINE__, owner, name, why);
    return MvsExit(op, MvsESql(hCtlgConn, reinterpret_cast<uint8_t*>(pBTri), MVS_RQ_TTXT), __LINE__);
}

// Definitions ('B') of functions (request 26) and procedures (27); a text
// request has nothing to read here, a package request is not found.
int16_t MvsGPrc(CSS_HCONN hCtlgConn, s_CSS_ProcRec* pBPrc)
{
    MvsOp op(MVS_M_GPRC);
    MvsEntry(op, __LINE__, "%s.%s.%s", pBPrc->pDBA ? Str(pBPrc->pDBA->pName) : "", pBPrc->Owner, pBPrc->Name);
    if (Unread(MVS_M_GPRC))
        return MvsExit(op, CSSERR_INFO_UNAVAIL, __LINE__);
    const char sub = pBPrc->SubType;
    if (sub != 'F' && sub != 'P')
        return op.Fr.Result(CSSERR_CACHENOTFND);   // neither insert text nor exit trace
    if (pBPrc->ReqType != 'B')
        return MvsExit(op, 0, __LINE__);
    if (const char* why = NamesRefused(pBPrc->Owner, pBPrc->Name))
        return MvsRefuse(op, __LINE__, pBPrc->Owner, pBPrc->Name, why);
    const int16_t request = sub == 'F' ? MVS_RQ_GFUN : MVS_RQ_GPRC;
    return MvsExit(op, MvsESql(hCtlgConn, reinterpret_cast<uint8_t*>(pBPrc), request), __LINE__);
}

int16_t MvsFLst(CSS_HCONN hCtlgConn, s_CSS_FLCtlRec* pPrcLst)
{
    MvsOp op(MVS_M_FLST);
    s_CSS_FLCtlRec& l = *pPrcLst;
    MvsEntry(op, __LINE__, "Entered Cid=%s Name=%s", l.CidName, l.PrcName);
    if (Unread(MVS_M_FLST))
        return MvsExit(op, CSSERR_INFO_UNAVAIL, __LINE__);
    if (const char* why = MvsNamesRefused(l.CidName, l.PrcName, l.SelMode, 3))
        return MvsRefuse(op, __LINE__, l.CidName, l.PrcName, why);
    return MvsExit(op, MvsESql(hCtlgConn, reinterpret_cast<uint8_t*>(pPrcLst), MVS_RQ_FLST), __LINE__);
}

// ---- data definition sets of procedures and functions -----------------------------------
namespace {

// The error exit of a data definition member: the area shifted one level,
// 7080 naming the object.
int16_t DdlFailed(MvsOp& op, const char* what, int32_t line)
{
    KqtErrPush(&op.Td()->Edata, 1, CSSERR_CREDDLERR, what);
    return MvsExit(op, CSSERR_CREDDLERR, line);
}

// A set's run options copied into the data definition heap; false when
// they cannot be.
bool CopyRunOptions(ENV_ThrdDesc* td, const char* from, char** to)
{
    if (!from)
        return true;
    const size_t n = std::strlen(from);
    auto* e = static_cast<char*>(Db2DdlEntry(td, n + 1));
    if (!e)
        return false;
    std::memcpy(e, from, n + 1);
    *to = e;
    return true;
}

// A new data definition set of R with room for the external name, chained
// after `*last`.
template <class R>
R* NewSet(ENV_ThrdDesc* td, R** head, R** last, int16_t extLen, const char* ext)
{
    const size_t k = static_cast<size_t>(std::max<int16_t>(extLen, 0));
    auto* e = static_cast<R*>(Db2DdlEntry(td, offsetof(R, ExtSrcName) + k + 1));
    if (!e)
        return nullptr;
    (*last ? (*last)->pNext : *head) = e;
    *last = e;
    e->ExtSrcLen = static_cast<int16_t>(k);
    std::memcpy(e->ExtSrcName, ext, k);
    return e;
}

// A function's list copied only when it holds entries.
bool CopyFilled(ENV_ThrdDesc* td, const s_CSSINT_CallParm* from, s_CSSDDL_CallParm** to)
{
    return !from || from->ParmCnt <= 0 || Db2CopyCallList(td, from, to);
}

template <class Rec>
void DdlEntryTrace(MvsOp& op, int32_t line, const Rec* pInt)
{
    MvsEntry(op, line, "%s.%s", pInt && pInt->pCid ? Str(pInt->pCid->pCIDName) : "", pInt ? Str(pInt->pName) : "");
}

}  // namespace

int16_t MvsDdlPRC(s_CSSIntPrc* pInt, s_CSSDDL_Procedure* pBld, int16_t /*mode*/)
{
    MvsOp op(MVS_M_DDLPRC);
    DdlEntryTrace(op, __LINE__, pInt);
    if (!pInt || !pBld)
        return MvsExit(op, 0, __LINE__);
    auto* d = reinterpret_cast<s_Db2MVS61_Prc*>(pBld->DbmsData.Area);
    d->SetCnt = pInt->DB2Cnt;
    ENV_ThrdDesc* td = op.Td();
    s_CSSDDL_DB2Proc* last = nullptr;
    for (auto* p = static_cast<const s_Db2UDB_Prc*>(pInt->pDB2Proc); p; p = p->pNext) {
        s_CSSDDL_DB2Proc* e = NewSet(td, &d->pPrcSet, &last, p->ExtSrcLen, p->ExtSrcName);
        if (!e)
            return DdlFailed(op, "PrcDDLObj", __LINE__);
        e->pSpecTxt = p->pSpecTxt;
        e->ResultSet = p->ResultSet;
        e->Language = p->Language;
        e->ParmStyle = p->ParmStyle;
        e->SpecTxt = p->SpecTxt;
        e->Determin = p->Determin;
        e->Fenced = p->Fenced;
        e->ProgMain = p->ProgMain;
        const s_IntDb2MVS61_Prc& a = p->Rel.MVS61;
        s_Db2DDLMVS61_Prc& b = e->Rel.MVS61;
        b.ASUTime = a.ASUTime;
        b.pCollectionID = a.pCollectionID;
        b.pWLMEnvironment = a.pWLMEnvironment;
        b.SameWLMEnv = a.SameWLMEnv;
        b.NullCall = a.NullCall;
        b.DBInfo = a.DBInfo;
        b.Resident = a.Resident;
        b.CommitOnRet = a.CommitOnRet;
        b.Security = a.Security;
        b.SQLAccess = p->SQLAccess;
        // A procedure's list is copied whenever it exists, empty or not.
        if (!CopyRunOptions(td, a.pRunOptions, &b.pRunOptions) || !Db2CopyCallList(td, p->pPrcParm, &e->pPrcParm))
            return DdlFailed(op, "PrcDDLObj", __LINE__);
    }
    return MvsExit(op, 0, __LINE__);
}

int16_t MvsDdlFUN(s_CSSIntFun* pInt, s_CSSDDL_Function* pBld, int16_t /*mode*/)
{
    MvsOp op(MVS_M_DDLFUN);
    DdlEntryTrace(op, __LINE__, pInt);
    if (!pInt || !pBld)
        return MvsExit(op, 0, __LINE__);
    auto* d = reinterpret_cast<s_Db2MVS61_Fun*>(pBld->DbmsData.Area);
    d->SetCnt = pInt->DB2Cnt;
    ENV_ThrdDesc* td = op.Td();
    s_CSSDDL_DB2Func* last = nullptr;
    for (auto* f = static_cast<const s_Db2UDB_Fun*>(pInt->pDB2Func); f; f = f->pNext) {
        s_CSSDDL_DB2Func* e = NewSet(td, &d->pFunSet, &last, f->ExtSrcLen, f->ExtSrcName);
        if (!e)
            return DdlFailed(op, "FunDDLObj", __LINE__);
        e->pSpecTxt = f->pSpecTxt;
        e->pSrcCid = f->pSrcCid;
        e->pSrcSpecTxt = f->pSrcSpecTxt;
        e->Type = f->Type;
        e->Mode = f->Mode;
        e->SpecTxt = f->SpecTxt;
        e->SrcBltIn = f->SrcBltIn;
        e->SrcSpecTxt = f->SrcSpecTxt;
        const s_IntDb2MVS61_Fun& a = f->Rel.MVS61;
        s_DDLDb2MVS61_Fun& b = e->Rel.MVS61;
        Db2CopyFunctionAttributes(a, b);
        b.Security = a.Security;
        b.ScratchPadLen = a.ScratchPadLen;
        b.ASUTime = a.ASUTime;
        b.pCollectionID = a.pCollectionID;
        b.pWLMEnvironment = a.pWLMEnvironment;
        b.Resident = a.Resident;
        b.ProgMain = a.ProgMain;
        b.CastFun = a.CastFun;
        b.SameWLM = a.SameWLMEnv;
        if (!CopyRunOptions(td, a.pRunOptions, &b.pRunOptions) || !CopyFilled(td, f->pFunParm, &e->pFunParm) ||
            !CopyFilled(td, f->pFunRets, &e->pFunRets) || !CopyFilled(td, f->pFunCast, &e->pFunCast) ||
            (f->Mode == 'S' && !CopyFilled(td, a.pFunParm, &b.pFunParm)))
            return DdlFailed(op, "FunDDLObj", __LINE__);
    }
    return MvsExit(op, 0, __LINE__);
}
