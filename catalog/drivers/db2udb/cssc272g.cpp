// cssc272g - the triggers and routines of the DB2 UDB driver: a table's
// triggers and one trigger's text (GTri, requests 24 and 25), the routines
// matching a creator and a name (FLst, request 28), the specific routines of
// a function or procedure and their texts (GPrc, requests 26, 27, 32, 33),
// and the data definition parts of a cached procedure or function (DdlPRC,
// DdlFUN: their texts through catalog services), and the hooks of triggers,
// routines and packages.
#include "cssdb2fr.h"
#include "cssdbint.h"
#include "cssddl.h"
#include "cssobj.h"
#include "envcgref.h"
#include "kqterr.h"

#include <algorithm>
#include <cstring>

namespace {

const char* Or(const char* s) { return s ? s : ""; }

// The routine forms of 6.10 serve 6.10, 5.20 and 5.00: no texts, no SQL
// access letter, NoSql a bit of the cached function.
bool Routines610()
{
    const Db2Release& r = Db2Bound();
    return r.Forms610 || r.DllVer < DBMSDLLVER_DB2UDB_0610;
}

}  // namespace

int16_t Db2GTri(CSS_HCONN hCtlgConn, s_CSS_TrigRec* pBTri)
{
    Db2Op op("cssc272g", "GTri", "Get Trigger Failure");
    const s_CSS_IntTbl* t = pBTri->pTbl;
    const bool list = pBTri->ReqType == 'B';
    const s_CSS_IntTbl* of = list ? t : pBTri->pTri ? pBTri->pTri->pTbl : nullptr;
    const char* alias = of && of->pDBAlias ? Or(of->pDBAlias->pName) : "";
    if (list)
        Db2EntryOf(op, __LINE__, t ? t->pDBAlias : nullptr, t ? t->pCID : nullptr, t ? t->pTblName : nullptr);
    else
        Db2Entry(op, __LINE__, "%s.%s.%s", alias, pBTri->pTri ? Or(pBTri->pTri->pOwner) : "",
                 pBTri->pTri ? Or(pBTri->pTri->pName) : "");
    if (int16_t rc = Db2ESql(hCtlgConn, reinterpret_cast<uint8_t*>(pBTri), list ? DB2_RQ_GTRI : DB2_RQ_TTXT))
        return Db2FailKeep(op, rc, __LINE__);
    return Db2Success(op, __LINE__);
}

int16_t Db2FLst(CSS_HCONN hCtlgConn, s_CSS_FLCtlRec* pPrcLst)
{
    Db2Op op("cssc272g", "FLst", "Get FuncList Failure");
    Db2Entry(op, __LINE__, "%s.%s", pPrcLst->CidName, pPrcLst->PrcName);
    if (!Db2SelModeOk(op, pPrcLst->SelMode))
        return Db2Fail(op, CSSERR_INFO_UNAVAIL, __LINE__);
    if (int16_t rc = Db2ESql(hCtlgConn, reinterpret_cast<uint8_t*>(pPrcLst), DB2_RQ_FLST))
        return Db2FailKeep(op, rc, __LINE__);
    return Db2Success(op, __LINE__);
}

// Definitions ('B') of functions (request 26) and procedures (27); texts
// ('T') are read by requests 32 and 33. Packages: this release has none.
// 6.10, 5.20 and 5.00 keep no routine texts: a text request runs nothing and
// answers 0 without a text.
int16_t Db2GPrc(CSS_HCONN hCtlgConn, s_CSS_ProcRec* pBPrc)
{
    Db2Op op("cssc272g", "GPrc", "Get Function Failure");
    Db2Entry(op, __LINE__, "%s.%s.%s", pBPrc->pDBA ? Or(pBPrc->pDBA->pName) : "", pBPrc->Owner, pBPrc->Name);
    const char sub = pBPrc->SubType;
    if (sub != 'F' && sub != 'P')
        return op.Fr.Result(DB2_NOT_FOUND);   // nothing traced or recorded as an error
    int16_t request = -1;
    if (pBPrc->ReqType == 'B')
        request = sub == 'F' ? DB2_RQ_GFUN : DB2_RQ_GPRC;
    else if (pBPrc->ReqType == 'T' && !Routines610())
        request = sub == 'F' ? DB2_RQ_FTXT : DB2_RQ_PTXT;
    if (request >= 0)
        if (int16_t rc = Db2ESql(hCtlgConn, reinterpret_cast<uint8_t*>(pBPrc), request))
            return Db2Fail(op, rc, __LINE__);
    return Db2Success(op, __LINE__);
}

// ---- data definitions of procedures and functions ----------------------------------------
namespace {

// A zeroed entry of the thread's data definition heap; null when none can
// be had.
void* DdlEntry(Db2Op& op, size_t size)
{
    return Db2DdlEntry(op.Td(), size);
}

// The text the catalog hands over copied into the data definition heap (its
// length up to the terminator) and the storage given back whole.
bool KeepText(Db2Op& op, char* text, int32_t size, uint32_t* len, char** out)
{
    if (!text || size <= 0)
        return true;
    const size_t n = strnlen(text, static_cast<size_t>(size));
    auto* copy = static_cast<char*>(DdlEntry(op, n + 1));
    if (copy) {
        std::memcpy(copy, text, n);
        *len = static_cast<uint32_t>(n);
        *out = copy;
    }
    memgfloc()->MemFree(text, static_cast<uint32_t>(size), 0);
    return copy != nullptr;
}

// The error exit of a data definition member: the area shifted one level,
// 7080 naming the object.
int16_t DdlFailed(Db2Op& op, const char* what, int32_t line)
{
    KqtErrPush(&op.Td()->Edata, 1, CSSERR_CREDDLERR, what);
    return Db2Fail(op, CSSERR_CREDDLERR, line);
}

// A 6.10 function's attributes: the nine bits by name (NoSql is the
// fourth of the cached bits, the seventh of the data definition's); no SQL
// access letter.
void Copy610Attributes(const s_IntDb2UDB61_Fun& a, s_DDLDb2UDB72_Fun& b)
{
    Db2CopyFunctionBits(a, b);
    b.NoSql = a.NoSql;
}

CSS_PubFunc* Css() { return static_cast<CSS_PubFunc*>(EnvBind.pCompVec[KQT_COMP_CSS]); }

// A function's text and predicate text from catalog services (every
// function, whatever its language) into its data definition part.
bool KeepFunctionTexts(Db2Op& op, const s_CSSIntFun& fun, const char* specific, s_DDLDb2UDB72_Fun& b)
{
    s_CSSIntFun one = fun;
    one.pName = specific;
    char* text = nullptr;
    char* pred = nullptr;
    int32_t size = 0, predSize = 0;
    CSS_PubFunc* css = Css();
    if (!css || !css->pCSSAcquireText || css->pCSSAcquireText(&one, CSS_OTYPE_FUNCTION, &text, &pred, &size, &predSize))
        return false;
    const bool kept = KeepText(op, text, size, &b.TextLen, &b.pText);
    return KeepText(op, pred, predSize, &b.PredTextLen, &b.pPredText) && kept;
}

template <class Rec>
void DdlEntryTrace(Db2Op& op, int32_t line, const Rec* pInt)
{
    Db2Entry(op, line, "%s.%s", pInt && pInt->pCid ? Or(pInt->pCid->pCIDName) : "", pInt ? Or(pInt->pName) : "");
}

}  // namespace

void Db2FunctionRel0610(s_Db2UDB_Fun* f)
{
    const s_IntDb2UDB72_Fun a = f->Rel.DB272;
    s_IntDb2UDB61_Fun& b = f->Rel.DB261;
    b = s_IntDb2UDB61_Fun{};
    Db2CopyFunctionBits(a, b);
    b.NoSql = a.SQLAccess == 'N';
}

int16_t Db2DdlPRC(s_CSSIntPrc* pInt, s_CSSDDL_Procedure* pBld, int16_t /*mode*/)
{
    Db2Op op("cssc272g", "DdlPRC", "Update Fields Failure");
    DdlEntryTrace(op, __LINE__, pInt);
    if (!pInt || !pBld)
        return Db2Success(op, __LINE__);
    static_assert(sizeof(s_Db2UDB72_Prc) <= sizeof pBld->DbmsData.Area);
    auto* d = reinterpret_cast<s_Db2UDB72_Prc*>(pBld->DbmsData.Area);
    d->SetCnt = pInt->DB2Cnt;
    s_CSSDDL_DB2Proc* last = nullptr;
    for (auto* p = static_cast<const s_Db2UDB_Prc*>(pInt->pDB2Proc); p; p = p->pNext) {
        const size_t k = static_cast<size_t>(std::max<int16_t>(p->ExtSrcLen, 0));
        auto* e = static_cast<s_CSSDDL_DB2Proc*>(DdlEntry(op, offsetof(s_CSSDDL_DB2Proc, ExtSrcName) + std::max<size_t>(k, 1)));
        if (!e)
            return DdlFailed(op, "PrcDDLObj", __LINE__);
        (last ? last->pNext : d->pPrcSet) = e;
        last = e;
        e->pSpecTxt = p->pSpecTxt;
        e->ResultSet = p->ResultSet;
        e->ExtSrcLen = static_cast<int16_t>(k);
        e->Language = p->Language;
        e->ParmStyle = p->ParmStyle;
        e->SpecTxt = p->SpecTxt;
        e->Determin = p->Determin;
        e->Fenced = p->Fenced;
        e->ProgMain = p->ProgMain;
        std::memcpy(e->ExtSrcName, p->ExtSrcName, k);
        // 6.10 and 5.x read no SQL access, null call or DB info and keep no text.
        if (!Routines610()) {
            e->Rel.DB272.SQLAccess = p->SQLAccess;
            e->Rel.DB272.NullCall = p->Rel.DB272.NullCall;
            e->Rel.DB272.DBInfo = p->Rel.DB272.DBInfo;
        }
        if (p->Language == 'S' && !Routines610()) {   // only SQL procedures have a text
            s_CSSIntPrc one = *pInt;
            one.pName = p->pSpecTxt;
            char* text = nullptr;
            int32_t size = 0, body = 0;
            CSS_PubFunc* css = Css();
            if (!css || !css->pCSSAcquireText ||
                css->pCSSAcquireText(&one, CSS_OTYPE_PROCEDURE, &text, nullptr, &size, &body))
                return DdlFailed(op, "PrcDDLObj", __LINE__);
            if (size)
                e->Rel.DB272.BodyOffset = static_cast<uint32_t>(body);
            if (!KeepText(op, text, size, &e->Rel.DB272.TextLen, &e->Rel.DB272.pText))
                return DdlFailed(op, "PrcDDLObj", __LINE__);
        }
        if (!Db2CopyCallList(op.Td(), p->pPrcParm, &e->pPrcParm))
            return DdlFailed(op, "PrcDDLObj", __LINE__);
    }
    return Db2Success(op, __LINE__);
}

int16_t Db2DdlFUN(s_CSSIntFun* pInt, s_CSSDDL_Function* pBld, int16_t /*mode*/)
{
    Db2Op op("cssc272g", "DdlFUN", "Update Fields Failure");
    DdlEntryTrace(op, __LINE__, pInt);
    if (!pInt || !pBld)
        return Db2Success(op, __LINE__);
    static_assert(sizeof(s_Db2UDB72_Fun) <= sizeof pBld->DbmsData.Area);
    auto* d = reinterpret_cast<s_Db2UDB72_Fun*>(pBld->DbmsData.Area);
    d->SetCnt = pInt->DB2Cnt;
    s_CSSDDL_DB2Func* last = nullptr;
    for (auto* f = static_cast<const s_Db2UDB_Fun*>(pInt->pDB2Func); f; f = f->pNext) {
        const size_t k = static_cast<size_t>(std::max<int16_t>(f->ExtSrcLen, 0));
        auto* e = static_cast<s_CSSDDL_DB2Func*>(DdlEntry(op, offsetof(s_CSSDDL_DB2Func, ExtSrcName) + std::max<size_t>(k, 1)));
        if (!e)
            return DdlFailed(op, "FunDDLObj", __LINE__);
        (last ? last->pNext : d->pFunSet) = e;
        last = e;
        e->pSpecTxt = f->pSpecTxt;
        e->pSrcCid = f->pSrcCid;
        e->pSrcSpecTxt = f->pSrcSpecTxt;
        e->ExtSrcLen = static_cast<int16_t>(k);
        e->Type = f->Type;
        e->Mode = f->Mode;
        e->SpecTxt = f->SpecTxt;
        e->SrcBltIn = f->SrcBltIn;
        e->SrcSpecTxt = f->SrcSpecTxt;
        std::memcpy(e->ExtSrcName, f->ExtSrcName, k);
        s_DDLDb2UDB72_Fun& b = e->Rel.DB272;
        if (Routines610()) {
            Copy610Attributes(f->Rel.DB261, b);   // no SQL access letter, no texts
        } else {
            Db2CopyFunctionAttributes(f->Rel.DB272, b);
            if (!KeepFunctionTexts(op, *pInt, f->pSpecTxt, b))
                return DdlFailed(op, "FunDDLObj", __LINE__);
        }
        if (!Db2CopyCallList(op.Td(), f->pFunParm, &e->pFunParm) || !Db2CopyCallList(op.Td(), f->pFunRets, &e->pFunRets) ||
            !Db2CopyCallList(op.Td(), f->pFunCast, &e->pFunCast))
            return DdlFailed(op, "FunDDLObj", __LINE__);
    }
    return Db2Success(op, __LINE__);
}

// The trigger and routine members with nothing to do. A trigger's hooks
// name its table.
namespace {

int16_t TriggerHook(const char* suffix, int32_t line, const s_CSS_IntTri* pInt)
{
    const s_CSS_IntTbl* t = pInt ? pInt->pTbl : nullptr;
    return Db2Hook("cssc272g", suffix, line, "%s.%s", t && t->pCID && t->pCID->pCIDName ? t->pCID->pCIDName : "",
                   t && t->pTblName ? t->pTblName : "");
}

}  // namespace

int16_t Db2IntTRI(s_CSS_IntTri* pInt, s_CSS_TrigSet* /*pBld*/, int16_t /*phase*/)
{
    return TriggerHook("IntTRI", __LINE__, pInt);
}

int16_t Db2DdlTRI(s_CSS_IntTri* pInt, s_CSSDDL_Trigger* /*pBld*/, int16_t /*mode*/)
{
    return TriggerHook("DdlTRI", __LINE__, pInt);
}

int16_t Db2IntPRC(s_CSSIntPrc* pInt, s_CSS_ProcRec* /*pBld*/, int16_t /*phase*/)
{
    return Db2HookNamed("cssc272g", "IntPRC", __LINE__, pInt);
}

int16_t Db2IntFUN(s_CSSIntFun* pInt, s_CSS_ProcRec* /*pBld*/, int16_t /*phase*/)
{
    return Db2HookNamed("cssc272g", "IntFUN", __LINE__, pInt);
}

int16_t Db2IntPKG(s_CSSIntPkg* pInt, s_CSS_ProcRec* /*pBld*/, int16_t /*phase*/)
{
    return Db2HookNamed("cssc272g", "IntPKG", __LINE__, pInt);
}

int16_t Db2DdlPKG(s_CSSIntPkg* pInt, s_CSSDDL_Package* /*pBld*/, int16_t /*mode*/)
{
    return Db2HookNamed("cssc272g", "DdlPKG", __LINE__, pInt);
}
