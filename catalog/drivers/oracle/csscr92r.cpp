// csscr92r - referential constraints of the Oracle catalog driver: GRel
// reads the constraints a creator's tables take part in, GCon the key
// columns of one constraint, RLst lists foreign keys by the selection digit.
#include "csscr92.h"
#include "cssrel.h"

namespace {

enum {
    RsDepCid, RsDepTbl, RsRel, RsParCid, RsParTbl, RsDepCidId, RsParCidId, RsDepConId, RsParConId, RsEnable,
    RsDefer, RsDeferInit, RsValidated, RsDeleteRule
};
enum { RiCidNum, RiCidName };
enum { CnConId, CnColId, CnColPos };
enum { RlCid, RlTbl, RlRel };
enum { LtDepCid, LtDepTbl, LtRel, LtParCid, LtParTbl };

uint8_t DeleteRule(int32_t rule)
{
    switch (rule) {
    case 1: return 'C';
    case 2: return 'N';
    case 3: return 0;
    default: return 'R';
    }
}

// Whether a row may be taken for the creator: its number learnt from the
// first row that names it, then every row must involve it.
enum class Take { Row, Stop };
Take Involves(const OraRec& r, std::string_view cid, int32_t* num)
{
    for (int f : {RsDepCid, RsDepTbl, RsRel, RsParCid, RsParTbl})
        if (r.VarLen(f) > static_cast<int16_t>(kOraNameMax))
            return Take::Stop;
    if (*num == 0) {
        if (r.Var(RsDepCid).substr(0, cid.size()) == cid)
            *num = r.Int(RsDepCidId);
        else if (r.Var(RsParCid).substr(0, cid.size()) == cid)
            *num = r.Int(RsParCidId);
        return Take::Row;
    }
    return r.Int(RsDepCidId) == *num || r.Int(RsParCidId) == *num ? Take::Row : Take::Stop;
}

void FillRelation(CSS_Cid_RelEnt* e, const OraRec& r)
{
    e->Enabled = r.Int(RsEnable) > 0;
    e->Defer = r.Chr(RsDefer);
    e->DeferInit = static_cast<uint8_t>(r.Chr(RsDeferInit));
    e->Validated = r.Chr(RsValidated);
    e->ParCIDIntId = r.Int(RsParCidId);
    e->DepCIDIntId = r.Int(RsDepCidId);
    e->ParConIntId = r.Int(RsParConId);
    e->DepConIntId = r.Int(RsDepConId);
    // 8.0.3 returns the rule's letter, kept as it comes.
    e->DeleteRule = OraRel().Letters8 ? static_cast<uint8_t>(r.ChrOf(":DeleteRule")) : DeleteRule(r.Int(RsDeleteRule));
    OraCopy(e->DepCIDName, sizeof e->DepCIDName, r.Var(RsDepCid));
    OraCopy(e->DepTblName, sizeof e->DepTblName, r.Var(RsDepTbl));
    OraCopy(e->RelName, sizeof e->RelName, r.Var(RsRel));
    OraCopy(e->ParCIDName, sizeof e->ParCIDName, r.Var(RsParCid));
    OraCopy(e->ParTblName, sizeof e->ParTblName, r.Var(RsParTbl));
    e->SysName = r.Var(RsRel).substr(0, 4) == "SYS_";
}

}  // namespace

int16_t OraGRel(CSS_HCONN conn, CSS_Cid_RelSet* set)
{
    OraCall c('r', "GRel", "Get RelLink Failure", conn);
    const char* alias = set->pDBA && set->pDBA->pName ? set->pDBA->pName : "";
    const char* cidName = set->pCIDName ? set->pCIDName : "";
    OraEntry(c, __LINE__, OraAliasTexts() ? "Get RelLink Entered DBAlias=%s Cid=%s" : "%s.%s", alias, cidName);
    if (OraRel().Texts7)
        c.ExitText = "GET RelLink Exit";
    c.Owner = set->pDBA ? set->pDBA->pStoredProcQual : nullptr;
    const std::string_view cid(cidName);
    if (cid.size() > kOraNameMax)
        return OraNotFound(c, __LINE__, "DBAlias=%s Cid=%s", alias, cidName);
    OraRec in(OraRelSQC), r(OraRelRec);
    in.SetInt(RiCidNum, set->DBMSIntId ? set->DBMSIntId : -1);
    in.SetVar(RiCidName, cid);
    OraCursor cur(c, PrcRelLink);
    if (int16_t rc = cur.Open(&in, &r))
        return OraFail(c, rc, __LINE__);
    int32_t num = 0;
    int count = 0;
    CSS_Cid_RelEnt** tail = &set->pRel;
    int16_t rc = 0;
    while ((rc = cur.Fetch()) == 0) {
        if (Involves(r, cid, &num) == Take::Stop) {
            rc = RDB_END_OF_DATA;
            break;
        }
        auto* e = static_cast<CSS_Cid_RelEnt*>(OraAllocZero(set->hMemHeap, sizeof(CSS_Cid_RelEnt)));
        if (!e) {
            cur.Close();
            return OraNoStorage(c, __LINE__, "GetRelEle Cid=%s", cidName);
        }
        FillRelation(e, r);
        *tail = e;
        tail = &e->pNext;
        ++count;
    }
    cur.Close();
    if (rc != RDB_END_OF_DATA)
        return OraFail(c, rc, __LINE__);
    if (count == 0)
        return OraNotFound(c, __LINE__, "DBAlias=%s Cid=%s", alias, cidName);
    set->NumRels = static_cast<int16_t>(count);
    return OraSuccess(c, __LINE__);
}

int16_t OraGCon(CSS_HCONN conn, CSS_RelConSet* set)
{
    OraCall c('r', "GCon", "Get Constraint Failure", conn);
    const char* alias = set->pDBA && set->pDBA->pName ? set->pDBA->pName : "";
    const char* pCid = set->pPCID && set->pPCID->pCIDName ? set->pPCID->pCIDName : "";
    const char* pTbl = set->pPTBL && set->pPTBL->pTblName ? set->pPTBL->pTblName : "";
    const char* dCid = set->pDCID && set->pDCID->pCIDName ? set->pDCID->pCIDName : "";
    const char* dTbl = set->pDTBL && set->pDTBL->pTblName ? set->pDTBL->pTblName : "";
    OraEntry(c, __LINE__,
             Ora8iTexts() ? "Get Constraint Entered DBAlias=%s PCid=%s PTbl=%s DCid=%s DTbl=%s" : "%s.%s.%s %s.%s",
             alias, pCid, pTbl, dCid, dTbl);
    if (Ora8iTexts())
        c.ExitText = "GET Constraint Exit";
    c.Owner = set->pDBA ? set->pDBA->pStoredProcQual : nullptr;
    OraRec in(OraConSQC), r(OraConRec);
    in.SetInt(0, set->ParConIntId);
    in.SetInt(1, set->DepConIntId);
    OraCursor cur(c, PrcConDetail);
    if (int16_t rc = cur.Open(&in, &r))
        return OraFail(c, rc, __LINE__);
    int rows = 0, parents = 0;
    CSS_Rel_ConEnt** tail = &set->pCon;
    bool refused = false;
    const int16_t rc = OraEachRow(cur, &refused, [&]() -> int16_t {
        auto* e = static_cast<CSS_Rel_ConEnt*>(OraAllocZero(set->hMemHeap, sizeof(CSS_Rel_ConEnt)));
        if (!e)
            return OraNoStorage(c, __LINE__, Ora8iTexts() ? "ConEle DBA=%s PCid=%s,PTbl=%s" : "%s.%s.%s", alias, pCid,
                                pTbl);
        e->ColSeq = static_cast<int16_t>(r.Int(CnColId));
        e->ColIdx = static_cast<int16_t>(r.Int(CnColPos));
        e->Type = r.Int(CnConId) == set->ParConIntId ? 0 : 1;
        parents += e->Type == 0;
        *tail = e;
        tail = &e->pNext;
        ++rows;
        return 0;
    });
    if (refused)
        return rc;
    if (rc)
        return OraFail(c, rc, __LINE__);
    if (rows == 0)
        return OraNotFound(c, __LINE__, "DBA=%s PCid=%s,PTbl=%s", alias, pCid, pTbl);
    set->NumCols = static_cast<int16_t>(parents);
    set->NumRecs = static_cast<int16_t>(rows);
    set->CType = 0;
    return OraSuccess(c, __LINE__);
}

int16_t OraRLst(CSS_HCONN conn, CSS_RLCtlRec* rec)
{
    OraCall c('r', "RLst", "Get RelList Failure", conn);
    const char* alias = rec->pDBA && rec->pDBA->pName ? rec->pDBA->pName : "";
    OraEntry(c, __LINE__, Ora8iTexts() ? "Get RelList Entered DBA=%s Cid=%s Tbl=%s Rel=%s" : "%s.%s.%s.%s", alias,
             rec->CidName, rec->TblName, rec->RelName);
    if (Ora8iTexts())
        c.ExitText = "Get RelList Exit";
    c.Owner = rec->pDBA ? rec->pDBA->pStoredProcQual : nullptr;
    OraRec in(OraRltSQC), r(OraRltRec);
    in.SetVar(RlCid, OraPattern(rec->CidName, sizeof rec->CidName));
    in.SetVar(RlTbl, OraPattern(rec->TblName, sizeof rec->TblName));
    in.SetVar(RlRel, OraPattern(rec->RelName, sizeof rec->RelName));
    OraCursor cur(c, PrcRelList);
    if (int16_t rc = cur.Open(&in, &r, rec->SelMode & 7))
        return OraFail(c, rc, __LINE__);
    int32_t count = 0;
    s_CSSFKList** tail = &rec->pFkList;
    bool refused = false;
    const int16_t rc = OraEachRow(cur, &refused, [&]() -> int16_t {
        auto* e = static_cast<s_CSSFKList*>(OraAllocZero(rec->hListHeap, sizeof(s_CSSFKList)));
        if (!e)
            return OraNoStorage(c, __LINE__, Ora8iTexts() ? "GetRelEle Cid=%s,Tbl=%s" : "%s.%s", rec->CidName,
                                rec->TblName);
        e->Type = 'D';
        OraCopy(e->DepDBAlias, sizeof e->DepDBAlias, alias);
        OraCopy(e->ParDBAlias, sizeof e->ParDBAlias, alias);
        OraCopy(e->DepCID, sizeof e->DepCID, r.Var(LtDepCid));
        OraCopy(e->DepTblName, sizeof e->DepTblName, r.Var(LtDepTbl));
        OraCopy(e->RelName, sizeof e->RelName, r.Var(LtRel));
        OraCopy(e->ParCID, sizeof e->ParCID, r.Var(LtParCid));
        OraCopy(e->ParTblName, sizeof e->ParTblName, r.Var(LtParTbl));
        *tail = e;
        tail = &e->pNext;
        ++count;
        return 0;
    });
    return OraListEnd(c, __LINE__, rc, refused, count, &rec->NumRecs, Ora8iTexts() ? "Cid=%s,Tbl=%s" : "%s.%s",
                      rec->CidName, rec->TblName);
}

int16_t OraIntREL(s_CSS_Rel_Link*, CSS_Cid_RelEnt* ent, int16_t)
{
    OraCall c('r', "IntREL", "Update Fields Failure", nullptr);
    OraEntry(c, __LINE__, "%s.%s", ent ? ent->DepCIDName : "", ent ? ent->RelName : "");
    return OraSuccess(c, __LINE__);
}

int16_t OraDdlREL(s_CSS_Rel_Link* link, s_CSSDDL_RelKey* obj, int16_t)
{
    OraCall c('r', "DdlREL", "Update Fields Failure", nullptr);
    OraEntry(c, __LINE__, "%s", obj && obj->pName ? obj->pName : "");
    if (!link || !obj)
        return OraSuccess(c, __LINE__);
    if (OraRel().Parts7) {
        // 7.3's part holds the delete rule alone.
        CssDdlOraPart<s_Oracle7_Rel>(obj)->DeleteRule = static_cast<char>(link->DeleteRule);
        return OraSuccess(c, __LINE__);
    }
    auto* o = CssDdlOraPart<s_Oracle8_Rel>(obj);
    o->DeleteRule = static_cast<char>(link->DeleteRule);
    o->Deferrable = link->Deferred ? 'Y' : 'N';
    o->DeferInitial = static_cast<char>(link->DeferInit);
    o->Validated = link->Validated ? 'Y' : 'N';
    return OraSuccess(c, __LINE__);
}
