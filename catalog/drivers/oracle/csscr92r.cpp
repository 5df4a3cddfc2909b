// csscr92r - referential constraints of the Oracle catalog driver: GRel
// reads the constraints a creator's tables take part in, GCon the key
// columns of one constraint, RLst lists foreign keys by the selection digit.
#include "csscr92.h"
#include "cssrel.h"

#include <algorithm>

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
    // A parent table the catalog does not hold (the row names none) is
    // given without the parent's names: the relationship's constraint build
    // fails naming it, and the creator's other relationships stay sound.
    if (!e->ParTblName[0])
        e->ParCIDName[0] = '\0';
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

namespace {

// A key the catalog damaged fails naming the relationship and the cause:
// 7015 for the dependent's side, 7007 for the parent's. Catalog services
// would pass such a relationship over, and it would vanish from every list.
int16_t BadKey(OraCall& c, int32_t line, const CSS_RelConSet* set, bool parent, const char* what, const std::string& v)
{
    return OraRefuse(c, parent ? CSSERR_INVALID_PK : CSSERR_INVALID_FK, line, "Rel=%s %s%s",
                     set->pRelName ? set->pRelName : "", what, v.c_str());
}

// One key column of a side: its column number turned into its position in
// the table's cached columns (the numbers may have gaps); kept as it is when
// the columns are not cached (nothing to find it in). 0, or BadKey's exit.
int16_t TakeKeyColumn(OraCall& c, CSS_RelConSet* set, CSS_Rel_ConEnt* e, int32_t colNo)
{
    const bool parent = e->Type == 0;
    const s_CSS_IntTbl* t = parent ? set->pPTBL : set->pDTBL;
    const int pos = t && CssTblCols(t) ? OraColPos(t, colNo) : std::clamp<int32_t>(colNo, 0, INT16_MAX);
    if (!pos)
        return BadKey(c, __LINE__, set, parent, "ColId=", std::to_string(colNo));
    e->ColSeq = static_cast<int16_t>(pos);
    return 0;
}

// The name of the cached column at `pos`, else the position.
std::string ColumnName(const s_CSS_IntTbl* t, int pos)
{
    const s_CSS_IntColArray* cols = t ? CssTblCols(t) : nullptr;
    return cols && pos >= 1 && pos <= cols->NumCols ? cols->Col[pos - 1].pColName : std::to_string(pos);
}

// One side's key: positions 1 to n once each, no column twice.
int16_t SideWhole(OraCall& c, const CSS_RelConSet* set, bool parent, int n)
{
    const CSS_Rel_ConEnt* at[DSS_MAX_KEYCOLS] = {};
    for (const CSS_Rel_ConEnt* e = set->pCon; e; e = e->pNext) {
        if ((e->Type == 0) != parent)
            continue;
        if (e->ColIdx < 1 || e->ColIdx > n || at[e->ColIdx - 1])
            return BadKey(c, __LINE__, set, parent, "KeySeq=", std::to_string(e->ColIdx));
        for (int k = 0; k < n; ++k)
            if (at[k] && at[k]->ColSeq == e->ColSeq)
                return BadKey(c, __LINE__, set, parent, "Col=", ColumnName(parent ? set->pPTBL : set->pDTBL, e->ColSeq));
        at[e->ColIdx - 1] = e;
    }
    return 0;
}

// Both sides whole, with as many columns each.
int16_t KeyWhole(OraCall& c, const CSS_RelConSet* set)
{
    int count[2] = {};
    for (const CSS_Rel_ConEnt* e = set->pCon; e; e = e->pNext)
        ++count[e->Type == 0];
    const int n = count[1];
    if (n < 1 || n > DSS_MAX_KEYCOLS || count[0] != n)
        return BadKey(c, __LINE__, set, false, "NumCols=", std::to_string(n));
    if (int16_t rc = SideWhole(c, set, false, n))
        return rc;
    return SideWhole(c, set, true, n);
}

}  // namespace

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
        e->ColIdx = static_cast<int16_t>(std::clamp<int32_t>(r.Int(CnColPos), INT16_MIN, INT16_MAX));
        e->Type = r.Int(CnConId) == set->ParConIntId ? 0 : 1;
        if (int16_t bad = TakeKeyColumn(c, set, e, r.Int(CnColId)))
            return bad;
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
    if (int16_t bad = KeyWhole(c, set))
        return bad;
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
    // A relationship whose parent table the catalog does not hold is listed
    // without the parent's names: the list's reader names it and leaves it
    // out, the sound ones listed (GRel gives it so too).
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
