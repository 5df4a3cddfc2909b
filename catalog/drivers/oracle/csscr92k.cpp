// csscr92k - check constraints of the Oracle catalog driver: GChk reads a
// table's checks and then the text of each, DdlCHK copies a cached check's
// states into its data definition object; and the internalise and data
// definition members of the kinds that have nothing Oracle-specific to add,
// which only trace.
#include "csscr92.h"

#include <algorithm>

namespace {

enum { CkName, CkConId, CkColId, CkEnabled, CkTextLen, CkDefer, CkDeferInit, CkValidated };

}  // namespace

int16_t OraGChk(CSS_HCONN conn, CSS_CheckRec* rec)
{
    OraCall c('k', "GChk", "Get Checks Failure", conn);
    s_CSS_IntTbl* t = rec->pTbl;
    const OraNames n = OraNamesOf(t);
    OraEntry(c, __LINE__, OraAliasTexts() ? "Get Check Entered DBAlias=%s Cid=%s Tbl=%s" : "%s.%s.%s", n.Alias,
             n.Cid, n.Tbl);
    if (OraRel().Texts7) {
        c.ExitText = "Get ExtCols Exit";
        c.Title = "Get ExtCols Failure";
    }
    c.Owner = t && t->pDBAlias ? t->pDBAlias->pStoredProcQual : nullptr;
    OraRec in(OraObjEQC), r(OraChkRec);
    in.SetInt(0, t ? t->DBMSIntID : 0);
    OraCursor cur(c, PrcGetCheck);
    if (int16_t rc = cur.Open(&in, &r))
        return OraFail(c, rc, __LINE__);
    CSS_CheckSet** tail = &rec->pChk;
    int16_t count = 0;
    bool refused = false;
    int16_t rc = OraEachRow(cur, &refused, [&]() -> int16_t {
        auto* e = static_cast<CSS_CheckSet*>(OraAllocZero(rec->hChkHeap, sizeof(CSS_CheckSet)));
        if (!e)
            return OraNoStorage(c, __LINE__, "GetChkEle Cid=%s,Tbl=%s", n.Cid, n.Tbl);
        const std::string_view name = r.Var(CkName);
        e->DBMSIntId = r.Int(CkConId);
        e->Column = r.Int(CkColId) > 0;
        // A column check names its column by number; catalog services files
        // it by the column's position (the table's columns are cached first).
        const int32_t colNo = r.Int(CkColId);
        e->ColId = static_cast<int16_t>(!e->Column ? 0 : t && CssTblCols(t) ? OraColPos(t, colNo) : colNo);
        if (e->Column && !e->ColId)
            return OraRefuse(c, CSSERR_CRECONERR, __LINE__, "ColId=%d %.*s", colNo,
                             static_cast<int>(name.size()), name.data());
        e->TextLen = r.Int(CkTextLen);
        e->Defer = static_cast<uint8_t>(r.Chr(CkDefer));
        e->DeferInit = static_cast<uint8_t>(r.Chr(CkDeferInit));
        e->Validated = r.Chr(CkValidated) == 'Y';
        e->Enabled = r.Int(CkEnabled) > 0;
        OraCopy(e->Name, sizeof e->Name, name);
        e->SysName = name.substr(0, 4) == "SYS_";
        *tail = e;
        tail = &e->pNext;
        ++count;
        return 0;
    });
    if (refused)
        return rc;
    if (rc)
        return OraFail(c, rc, __LINE__);
    if (count == 0)
        return OraNotFound(c, __LINE__, "Cid=%s,Tbl=%s", n.Cid, n.Tbl);
    rec->NumChk = count;
    // Each check's text, whole: the record holds the longest the procedure gives.
    OraRec text(OraChkTxt);
    for (CSS_CheckSet* e = rec->pChk; e; e = e->pNext) {
        in.SetInt(0, e->DBMSIntId);
        rc = OraOneRow(c, PrcExpCheck, &in, &text);
        if (rc == RDB_END_OF_DATA) {
            e->pText = nullptr;
            e->TextLen = 0;
            continue;
        }
        if (rc)
            return OraFail(c, rc, __LINE__);
        const std::string_view s = text.Var(0);
        auto* area = static_cast<char*>(OraAllocZero(rec->hChkHeap, s.size() + 1));
        if (!area)
            return OraNoStorage(c, __LINE__, "GetChkEle Cid=%s,Tbl=%s", n.Cid, n.Tbl);
        std::memcpy(area, s.data(), s.size());
        e->TextLen = static_cast<int32_t>(s.size());
        e->pText = area;
    }
    return OraSuccess(c, __LINE__);
}

int16_t OraDdlCHK(s_CSSInt_Chk* chk, s_CSSDDL_Check* obj, int16_t)
{
    OraCall c('k', "DdlCHK", "Update Fields Failure", nullptr);
    OraEntry(c, __LINE__, "%s.%s.%s", chk && chk->pTbl && chk->pTbl->pTblName ? chk->pTbl->pTblName : "",
             chk && chk->pCidName ? chk->pCidName : "", chk && chk->pName ? chk->pName : "");
    // 7.3's part of a check is spare: nothing to write.
    if (!chk || !obj || OraRel().Parts7)
        return OraSuccess(c, __LINE__);
    auto* o = CssDdlOraPart<s_Oracle8_Chk>(obj);
    o->Deferrable = static_cast<char>(chk->Defer);
    o->DeferInitial = static_cast<char>(chk->DeferInit);
    o->Validated = chk->Validated ? 'Y' : 'N';
    return OraSuccess(c, __LINE__);
}

// ---- members with nothing Oracle-specific to do ---------------------------------------------

namespace {

int16_t Quiet(char module, const char* member, const char* a, const char* b)
{
    OraCall c(module, member, "", nullptr);
    OraEntry(c, __LINE__, "%s.%s", a ? a : "", b ? b : "");
    return OraSuccess(c, __LINE__);
}

}  // namespace

int16_t OraIntCHK(s_CSSInt_Chk* chk, CSS_CheckSet*, int16_t)
{
    OraCall c('k', "IntCHK", "", nullptr);
    OraEntry(c, __LINE__, "%s.%s.%s", chk && chk->pTbl && chk->pTbl->pTblName ? chk->pTbl->pTblName : "",
             chk && chk->pCidName ? chk->pCidName : "", OraNameOf(chk));
    return OraSuccess(c, __LINE__);
}
int16_t OraIntRUL(s_CSSIntRul* r, s_CSS_RuleRec*, int16_t) { return Quiet('k', "IntRUL", OraCidOf(r), OraNameOf(r)); }
int16_t OraDdlRUL(s_CSSIntRul* r, s_CSSDDL_Rule*, int16_t) { return Quiet('k', "DdlRUL", OraCidOf(r), OraNameOf(r)); }
int16_t OraIntDFT(s_CSSIntDft* d, s_CSS_DfltRec*, int16_t) { return Quiet('k', "IntDFT", OraCidOf(d), OraNameOf(d)); }
int16_t OraDdlDFT(s_CSSIntDft* d, s_CSSDDL_Default*, int16_t) { return Quiet('k', "DdlDFT", OraCidOf(d), OraNameOf(d)); }
int16_t OraIntTSP(void*, CSS_TspRec* r, int16_t) { return Quiet('m', "IntTSP", r ? r->Cid : "", r ? r->Name : ""); }
