// cssc272t - the table operations of the DB2 UDB driver: one table, view or
// alias (GTbl, request 0) and the table list (TLst, request 9), and the
// frame every driver operation shares around the embedded SQL function.
#include "cssdbint.h"
#include "cssobj.h"
#include "cssint.h"
#include "kqterr.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// The error title of the bound release: 6.10 and before name nine
// operations' failures their own way.
const char* ReleaseTitle(const char* title)
{
    // The match is on the whole title, so "BaseTable Failure" becomes "Get BaseTable Failure",
    // while a title without a row, such as "Update Fields Failure", comes back as it was passed. A
    // new operation whose title differs between releases needs its own row here.
    static const char* const kGetTitles[][2] = {
        {"BaseTable Failure", "Get BaseTable Failure"}, {"TblList Failure", "Get TblList Failure"},
        {"ViewText Failure", "Get ViewText Failure"},   {"RelLink Failure", "Get RelLink Failure"},
        {"Constraint Failure", "Get Constraint Failure"}, {"RelList Failure", "Get RelList Failure"},
        {"CidList Failure", "Get CidList Failure"},     {"Datatype Failure", "Get Datatype Failure"},
        {"ExecSvc Failure", "Exec Service Request Failure"},
    };
    if (Db2Bound().GetTitles)
        for (const auto& t : kGetTitles)
            if (std::strcmp(title, t[0]) == 0)
                return t[1];
    return title;
}

}  // namespace

// The traces name the bound release's function and source module
// ("cssc272t" becomes "cssc271t" in 7.10).
Db2Op::Db2Op(const char* module, const char* suffix, const char* title)
    : Site{KQT_COMP_CSS, Module, Name}, Title(ReleaseTitle(title))
{
    // Site was set up from Module and Name in the initialiser list, before either held text, so
    // both must be filled here before the first trace. With the 7.20 prefix "CSSDB22V0720" and the
    // suffix "GTbl" the name is "CSSDB22V0720GTbl".
    std::snprintf(Name, sizeof Name, "%s%s", Db2Bound().Prefix, suffix);
    const char* own = Db2Bound().Module;
    // The release's prefix replaces as many leading characters of `module` as it has itself, so
    // `module` must be at least that long. "cssc271" has 7 characters, which leaves the "t" of
    // "cssc272t" to be appended.
    std::snprintf(Module, sizeof Module, "%s%s", own ? own : "", own ? module + std::strlen(own) : module);
}

void Db2Entry(Db2Op& op, int32_t line, const char* fmt, ...)
{
    // Formatting is skipped when the entry trace is off, but the caller's arguments are evaluated
    // either way. That is why callers test each pointer before they follow it and pass "" for a
    // missing name.
    if (!KqtTrcEntryOn(&op.Fr.f))
        return;
    va_list ap;
    va_start(ap, fmt);
    KqtTrcV(&op.Fr.f, op.Site, "STDE", line, fmt, ap);
    va_end(ap);
}

void Db2EntryOf(Db2Op& op, int32_t line, const s_CSS_IntDBAlias* a, const s_CSS_IntCID* cid, const char* name)
{
    // Each missing part prints as empty and the dots stay, so an object with no alias, creator or
    // name traces as "..".
    Db2Entry(op, line, "%s.%s.%s", a && a->pName ? a->pName : "", cid && cid->pCIDName ? cid->pCIDName : "",
             name ? name : "");
}

int16_t Db2Hook(const char* module, const char* suffix, int32_t line, const char* fmt, ...)
{
    Db2Op op(module, suffix, "Update Fields Failure");
    // The trace steps of Db2Entry are repeated because a function with "..." cannot hand its
    // variable arguments on to another such function.
    if (KqtTrcEntryOn(&op.Fr.f)) {
        va_list ap;
        va_start(ap, fmt);
        KqtTrcV(&op.Fr.f, op.Site, "STDE", line, fmt, ap);
        va_end(ap);
    }
    return Db2Success(op, line);
}

const char* Db2ExitText(const char* early) { return Db2Bound().Forms610 ? early : "Success"; }

int16_t Db2Success(Db2Op& op, int32_t line, const char* text)
{
    if (KqtTrcExitOn(&op.Fr.f))
        KqtTrc(&op.Fr.f, op.Site, "STDX", line, "%s", text);
    return op.Fr.Result(0);
}

namespace {

// Common error exit behind Db2Fail and Db2FailKeep. The exit trace comes first, then the error
// area if wanted, the error trace, the report to the user, and last the frame's result.
int16_t FailExit(Db2Op& op, int16_t rc, int32_t line, bool setArea)
{
    ENV_ThrdDesc* td = op.Td();
    if (KqtTrcExitOn(&op.Fr.f))
        KqtTrc(&op.Fr.f, op.Site, "STDX", line, "MyRet=%hd", rc);
    // ErrCompId and RetCode are overwritten only for Db2Fail. Db2ESrv goes through Db2FailKeep, so
    // the values already in the area survive.
    if (setArea) {
        td->Edata.ErrCompId = KQT_COMP_CSS;
        td->Edata.RetCode = rc;
    }
    // An object that is not found (7071) is an ordinary answer to a lookup, so it leaves no error
    // trace, though the exit trace still shows the code.
    if (rc != DB2_NOT_FOUND)
        KqtTrcErr(&op.Fr.f, op.Site, "EXCP", line, "Error Exit");
    // Only KQT_FAILED is reported under the operation's title. Codes such as 7500 or 7071 just go
    // back to the caller, and nothing is reported while KQT_TDF_ERRACTIVE is set.
    if (rc == KQT_FAILED && !(td->Flags & KQT_TDF_ERRACTIVE))
        errgfloc()->ErrSysErr(op.Title, td->Edata.Token1);
    return op.Fr.Result(rc);
}

}  // namespace

int16_t Db2Fail(Db2Op& op, int16_t rc, int32_t line) { return FailExit(op, rc, line, true); }
int16_t Db2FailKeep(Db2Op& op, int16_t rc, int32_t line) { return FailExit(op, rc, line, false); }

bool Db2SelModeOk(Db2Op& op, int16_t selMode)
{
    if (selMode >= 0 && selMode <= 3)
        return true;
    // The refused value goes into the error text, for example "SelMode=4". This function only
    // fills the error area: the caller must still leave through Db2Fail. Db2RLst does not use it,
    // since its own modes run from 0 to 7.
    std::snprintf(op.Td()->WorkBuff, sizeof op.Td()->WorkBuff, "SelMode=%hd", selMode);
    KqtErrPush(&op.Td()->Edata, 1, CSSERR_INFO_UNAVAIL, op.Td()->WorkBuff);
    return false;
}

namespace {

const char* AliasOf(const CSS_ObjRec* o) { return o->pDBA && o->pDBA->pName ? o->pDBA->pName : ""; }
const char* CidOf(const CSS_ObjRec* o) { return o->pCID && o->pCID->pCIDName ? o->pCID->pCIDName : ""; }

bool IsOneOf(const char* s, std::initializer_list<const char*> names)
{
    // The comparison is exact and case-sensitive, so a name padded with blanks would not match.
    for (const char* n : names)
        if (!std::strcmp(s, n))
            return true;
    return false;
}

void SetAll(CSS_TblRec* t, bool upd, bool ins, bool del, uint8_t avail)
{
    t->Updatable = upd;
    t->Insertable = ins;
    t->Deletable = del;
    t->UpdatableAvail = t->InsertableAvail = t->DeletableAvail = avail;
}

void ViewKind(CSS_TblRec* t, const char* cid)
{
    CSS_ObjRec* o = t->pBldObj;
    o->Type = 'V';
    // A view or table is its own target, so its own name and creator go into TName and CName. For
    // an alias Db2GTbl leaves both fields as the request filled them.
    std::snprintf(t->TName, sizeof t->TName, "%s", o->OName);
    std::snprintf(t->CName, sizeof t->CName, "%s", cid);
    // Only 'X' becomes 'I'; every other status, blank included, becomes 'V'.
    t->Status = t->Status == 'X' ? 'I' : 'V';
    const bool objViews = !Db2Bound().Forms500;   // 5.00 has no OBJCAT and OBJSTAT views of its own
    // SYSCAT views take no changes and SYSSTAT views take updates only, both as known facts. For
    // any other creator the three flags are false but marked unknown, so they must not be read as
    // a refusal. Under the 5.00 forms a view of OBJSTAT ends in that last branch too.
    if (!std::strcmp(cid, "SYSCAT") || (objViews && !std::strcmp(cid, "OBJCAT")))
        SetAll(t, false, false, false, CSS_AVAIL_YES);
    else if (!std::strcmp(cid, "SYSSTAT") || (objViews && !std::strcmp(cid, "OBJSTAT")))
        SetAll(t, true, false, false, CSS_AVAIL_YES);
    else
        SetAll(t, false, false, false, CSS_AVAIL_UNKNOWN);
    t->LabelAvail = CSS_AVAIL_UNKNOWN;
    t->RowCountAvail = CSS_AVAIL_NO;
}

void TableKind(CSS_TblRec* t, const char* cid)
{
    CSS_ObjRec* o = t->pBldObj;
    o->Type = 'T';
    std::snprintf(t->TName, sizeof t->TName, "%s", o->OName);
    std::snprintf(t->CName, sizeof t->CName, "%s", cid);
    t->Status = 'V';
    // Of the SYSIBM tables only the five listed count as updatable, and none takes inserts or
    // deletes: SYSTABLES gets true, false, false and SYSVIEWS three times false. Tables of other
    // creators get all three.
    if (!std::strcmp(cid, "SYSIBM"))
        SetAll(t, IsOneOf(o->OName, {"SYSCOLUMNS", "SYSINDEXES", "SYSCOLDIST", "SYSTABLES", "SYSFUNCTIONS"}), false,
               false, CSS_AVAIL_YES);
    else
        SetAll(t, true, true, true, CSS_AVAIL_YES);
    t->LabelAvail = CSS_AVAIL_UNKNOWN;
    t->RowCountAvail = CSS_AVAIL_YES;
    t->TrigCntAvail = CSS_AVAIL_UNKNOWN;
    t->BaseTblAvail = CSS_AVAIL_NO;
    if (t->TBSpace[0]) {
        // Starting from null keeps an indeterminate pointer out of the auxiliary data should the
        // sink fail without setting it. In this request the text in TBSpace goes to pPKeyName,
        // whereas Db2ETbl stores its TBSpace in pTBSpace.
        const char* sunk = nullptr;
        memgfloc()->MemSinkString(t->TBSpace, &sunk);   // a name not kept does not fail the request
        Db2Aux(&t->TblAux)->pPKeyName = sunk;
    }
    t->TblAux.DBMSType = 'C';
    t->TblAux.DBMSRel = Db2Bound().DllVer;
}

}  // namespace

int16_t Db2GTbl(CSS_HCONN hCtlgConn, CSS_TblRec* pBTbl)
{
    Db2Op op("cssc272t", "GTbl", "BaseTable Failure");
    CSS_ObjRec* o = pBTbl->pBldObj;
    Db2Entry(op, __LINE__, "%s.%s.%s", AliasOf(o), CidOf(o), o->OName);
    // The kind-specific steps below work on what this request reads, starting with the type
    // letter, so a failure must return before them.
    if (int16_t rc = Db2ESql(hCtlgConn, reinterpret_cast<uint8_t*>(pBTbl), DB2_RQ_GTBL))
        return Db2Fail(op, rc, __LINE__);
    o->DBMSIntID = 0;
    o->PublicSyn = 0;
    pBTbl->RemoteObj = 0;
    // The letter read into the table record decides the object's type. With a letter other than
    // these three, o->Type keeps its earlier value.
    switch (pBTbl->Type) {
    case 'A': o->Type = 'A'; break;
    case 'V': ViewKind(pBTbl, CidOf(o)); break;
    case 'T': TableKind(pBTbl, CidOf(o)); break;
    default: break;
    }
    // Any value but 'N' turns positioned update and delete on. Without a connection or its
    // attributes PosUpdDel is left alone; it is not cleared here.
    if (hCtlgConn && hCtlgConn->pAttr && hCtlgConn->pAttr->PositionedUpd != 'N')
        pBTbl->PosUpdDel = 1;
    return Db2Success(op, __LINE__);
}

int16_t Db2TLst(CSS_HCONN hCtlgConn, CSS_TLCtlRec* pTblLst)
{
    Db2Op op("cssc272t", "TLst", "TblList Failure");
    Db2Entry(op, __LINE__, "%s.%s", pTblLst->CidName, pTblLst->TblName);
    if (!Db2SelModeOk(op, pTblLst->SelMode))
        return Db2Fail(op, CSSERR_INFO_UNAVAIL, __LINE__);
    if (int16_t rc = Db2ESql(hCtlgConn, reinterpret_cast<uint8_t*>(pTblLst), DB2_RQ_TLST))
        return Db2Fail(op, rc, __LINE__);
    // 5.00 is tested first because its text differs from the "Exit" that Db2ExitText gives under
    // the 6.10 forms. Other releases trace "Success".
    return Db2Success(op, __LINE__, Db2Bound().Forms500 ? "Get TblList Exit" : Db2ExitText("Exit"));
}

int16_t Db2VTxt(CSS_HCONN hCtlgConn, s_CSS_ViewRec* pVue)
{
    Db2Op op("cssc272t", "VTxt", "ViewText Failure");
    const s_CSS_IntTbl* t = pVue->pTbl;
    // The null tests on the table serve the trace alone; the request gets the whole record, with
    // or without a table.
    Db2EntryOf(op, __LINE__, t ? t->pDBAlias : nullptr, t ? t->pCID : nullptr, t ? t->pTblName : nullptr);
    if (int16_t rc = Db2ESql(hCtlgConn, reinterpret_cast<uint8_t*>(pVue), DB2_RQ_VTXT))
        return Db2Fail(op, rc, __LINE__);
    return Db2Success(op, __LINE__);
}

int16_t Db2Sink(Db2Op& op, const char* text, const char** out, const char* field)
{
    const int16_t rc = memgfloc()->MemSinkString(text, out);
    if (rc == 0)
        return 0;
    ERR_ExtErr& e = op.Td()->Edata;
    // The earlier code and token must move down before 7058 and the field name overwrite them. If
    // ExtCode was 7060, AuxCode ends as 7060 and ExtCode as 7058, with the field, say
    // "IDX_TBSpace", in Token1.
    e.AuxCode = e.ExtCode;
    std::memcpy(e.Token2, e.Token1, sizeof e.Token2);
    e.ExtCode = 7058;
    KqtSetToken(e.Token1, field);
    return rc;
}

namespace {

// Sinks `text` into *out; on failure -1 with 7058 naming the field.
bool Sink(Db2Op& op, const char* text, const char** out, const char* field)
{
    return Db2Sink(op, text, out, field) == 0;
}

}  // namespace

int16_t Db2ETbl(CSS_HCONN hCtlgConn, CSS_TblRec* pBTbl)
{
    Db2Op op("cssc272t", "ETbl", "Get ExtTable Failure");
    const s_CSS_IntObj* o = pBTbl->pObj;
    Db2EntryOf(op, __LINE__, o ? o->pDBAlias : nullptr, o ? o->pCID : nullptr, o ? o->pObjName : nullptr);
    if (int16_t rc = Db2ESql(hCtlgConn, reinterpret_cast<uint8_t*>(pBTbl), DB2_RQ_ETBL))
        return Db2Fail(op, rc, __LINE__);
    // The trigger count that TableKind marked as unknown is available once this extended read has
    // succeeded, whether or not the DB2 part is wanted.
    pBTbl->TrigCntAvail = CSS_AVAIL_YES;
    // Without 'Y' the caller did not ask for the DB2 part, so the auxiliary data is neither
    // stamped nor filled.
    if (pBTbl->GetDBMSAux != 'Y')
        return Db2Success(op, __LINE__);
    pBTbl->TblAux.DBMSType = 'C';
    pBTbl->TblAux.DBMSRel = Db2Bound().DllVer;
    s_AuxD272* aux = Db2Aux(&pBTbl->TblAux);
    if (aux->ChkCount > 0 && o && o->pTbl)
        CssMarkTblChecks(o->pTbl, true);
    // The chain stops at the first name that cannot be kept, so Token1 names that field and the
    // later names are not tried. Unlike in TableKind, a failed sink fails the whole operation.
    if (!Sink(op, pBTbl->TBSpace, &aux->pTBSpace, "TBSpace") ||
        !Sink(op, pBTbl->IDX_TBSpace, &aux->pIDX_TBSpace, "IDX_TBSpace") ||
        !Sink(op, pBTbl->OBJ_TBSpace, &aux->pOBJ_TBSpace, "OBJ_TBSpace"))
        return Db2Fail(op, KQT_FAILED, __LINE__);
    return Db2Success(op, __LINE__);
}

int16_t Db2IntTBL(s_CSS_IntTbl* pTbl, CSS_TblRec* /*pBTbl*/, int16_t phase)
{
    Db2Op op("cssc272t", "IntTBL", "Update Fields Failure");
    Db2Entry(op, __LINE__, "%s.%s", pTbl && pTbl->pCID && pTbl->pCID->pCIDName ? pTbl->pCID->pCIDName : "",
             pTbl && pTbl->pTblName ? pTbl->pTblName : "");
    auto* css = static_cast<CSS_PubFunc*>(EnvBind.pCompVec[KQT_COMP_CSS]);
    // The table spaces are looked up in phase 1 only, and only when the catalog services component
    // is registered; otherwise the hook succeeds without change.
    if (phase != 1 || !pTbl || !css)
        return Db2Success(op, __LINE__);
    // A table space that cannot be located leaves its pointer null.
    s_AuxD272* aux = Db2Aux(&pTbl->DBMSAuxData);
    const auto locate = [&](const char* name, void** out) {
        s_CSSIntTsp* tsp = nullptr;
        // The target is written only on a hit. A null or empty name is not looked up, and a failed
        // lookup leaves the pointer as it was without failing the hook.
        if (name && name[0] && css->pCSSCacheLocTsp(pTbl->pDBAlias, nullptr, name, &tsp) == 0)
            *out = tsp;
    };
    locate(aux->pTBSpace, &aux->pTblSpc);
    locate(aux->pIDX_TBSpace, &aux->pIdxSpc);
    locate(aux->pOBJ_TBSpace, &aux->pLobSpc);
    return Db2Success(op, __LINE__);
}

int16_t Db2DdlTBL(s_CSS_IntTbl* pTbl, s_CSSDDL_Table* pBld, int16_t mode)
{
    Db2Op op("cssc272t", "DdlTBL", "Update Fields Failure");
    Db2Entry(op, __LINE__, "%s.%s", pTbl && pTbl->pCID && pTbl->pCID->pCIDName ? pTbl->pCID->pCIDName : "",
             pTbl && pTbl->pTblName ? pTbl->pTblName : "");
    if (mode != 0 || !pTbl || !pBld)
        return Db2Success(op, __LINE__);   // a view's object has no DB2 part
    // The sunk texts of the cache are shared, not copied.
    const s_AuxD272* aux = Db2Aux(&pTbl->DBMSAuxData);
    s_Db2CS72_Tbl* d = Db2DdlTbl(pBld);
    // The table space name goes into the common part of the definition, the index and LOB space
    // names into the DB2 part. As all three point at the cache's texts, the definition must not
    // free them or outlive them.
    pBld->pTSpcName = aux->pTBSpace;
    d->pISpcName = aux->pIDX_TBSpace;
    d->pLSpcName = aux->pOBJ_TBSpace;
    d->DataCap = aux->DataCapture;
    d->PartMode = aux->PartMode;
    d->LogAttr = aux->LogAttr;
    // Fields common to all releases must be set above this return, since a 5.00 library leaves
    // here with Append and PctFree untouched.
    if (Db2Bound().Forms500)
        return Db2Success(op, __LINE__);   // 5.00's table definition has no append mode nor percent free
    d->Append = aux->Append;
    d->PctFree = aux->PctFree;
    return Db2Success(op, __LINE__);
}
