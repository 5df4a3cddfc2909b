// cssci92r - relationships of the Informix drivers (module cssci92r, 7.23
// cssci72r): the referential constraints of a creator's tables (GRel,
// CSSGREL), the key columns of one of them (GCon, CSSGCON), the
// relationships matching creator, table and name patterns (RLst, CSSLREL)
// and a relationship's part of its data definition object (DdlREL).
#include "cssifx.h"

#include <algorithm>
#include <cstdio>

namespace {

const char* Text(const char* s) { return s ? s : ""; }
const char* CidOf(const s_CSS_IntCID* c) { return c ? Text(c->pCIDName) : ""; }
const char* TblOf(const s_CSS_IntTbl* t) { return t ? Text(t->pTblName) : ""; }

// One CSSGREL row into a relationship entry.
template <class Rec>
void FillRel(const IfxCall& c, const Rec& out, CSS_Cid_RelEnt* e)
{
    e->ParTblIntId = out.ParTid;
    e->DepTblIntId = out.DepTid;
    e->ParConIntId = out.DepRid;     // the relationship's own constraint
    e->DepConIntId = out.ParRid;     // the parent's key constraint
    e->DeleteRule = static_cast<uint8_t>(out.DelRule.C);
    e->UpdateRule = static_cast<uint8_t>(out.UpdRule.C);
    e->ObjState = static_cast<uint8_t>(out.ObjStat.C);
    e->ParConType = static_cast<uint8_t>(out.ParType.C);
    e->Enabled = out.ObjStat.C != 'D';
    IfxTrim(out.ParOwner, c.R.Owner, e->ParCIDName, sizeof e->ParCIDName);
    IfxTrim(out.DepOwner, c.R.Owner, e->DepCIDName, sizeof e->DepCIDName);
    IfxTrim(out.RelOwner, c.R.Owner, e->RelCIDName, sizeof e->RelCIDName);
    IfxTrim(out.RelNameLen, out.RelName, c.R.Name, e->RelName, sizeof e->RelName);
    IfxTrim(out.ParTable, c.R.Name, e->ParTblName, sizeof e->ParTblName);
    IfxTrim(out.DepTable, c.R.Name, e->DepTblName, sizeof e->DepTblName);
    // The two database name fields carry the parent's and the dependent's
    // index names, which GCon hands back.
    IfxTrim(out.ParIndex, c.R.Name, e->ParDbName, sizeof e->ParDbName);
    IfxTrim(out.DepIndex, c.R.Name, e->DepDbName, sizeof e->DepDbName);
    // The name Informix gives an unnamed relationship, formed with the
    // parent's table number as the catalog procedure forms it.
    char sys[32];
    std::snprintf(sys, sizeof sys, "r%d_%d", out.ParTid, out.DepRid);
    e->SysName = std::strcmp(e->RelName, sys) == 0;
}

template <class K>
int16_t GRel(IfxCall& c, CSS_Cid_RelSet* q, const char* alias, const char* cid)
{
    typename K::RelSQC in{};
    // A creator longer than the field names none of the release's: a cut
    // one could name another.
    if (!IfxSet(in.Owner, cid))
        return IfxNotFound(c, __LINE__, "DBAlias=%s Cid=%s", alias, cid);
    if (int16_t rc = IfxStatementFor(c, "CSSGREL", 1, q->pDBA))
        return rc;
    typename K::RelRec out{};
    CSS_Cid_RelEnt** next = &q->pRel;
    while (*next)
        next = &(*next)->pNext;
    int32_t rows = 0;
    int16_t rc = IfxRowLoop(c, IFX_RELSQC, in, IFX_RELREC, out, &rows, [&]() -> int16_t {
        auto* e = static_cast<CSS_Cid_RelEnt*>(IfxElement(q->hMemHeap, sizeof(CSS_Cid_RelEnt)));
        if (!e)
            return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "GetRelEle Cid=%s", cid);
        FillRel(c, out, e);
        // A reference whose parent table the catalog lacks is given without
        // the parent's names: its constraint build fails naming it, never
        // passed over, and the creator's other relationships stay sound.
        if (!e->ParTblName[0] || !e->ParCIDName[0])
            e->ParTblName[0] = e->ParCIDName[0] = '\0';
        *next = e;
        next = &e->pNext;
        return 0;
    });
    if (rc)
        return rc;
    if (rows == 0)
        return IfxNotFound(c, __LINE__, "DBAlias=%s Cid=%s", alias, cid);
    q->NumRels = static_cast<int16_t>(rows);
    return IfxSuccess(c, __LINE__);
}

// A relationship's key that the catalog damaged fails naming the
// relationship: -1 with 7007 for the parent's key, 7015 for the
// dependent's, "Rel=<name> <what>".
int16_t BadKey(IfxCall& c, int32_t line, const CSS_RelConSet* q, bool parent, const char* what)
{
    return IfxRefuse(c, parent ? CSSERR_INVALID_PK : CSSERR_INVALID_FK, line, "Rel=%s %s", Text(q->pRelName), what);
}

// The length of one side's key (`keys`: column numbers in key order, 0
// after the last), each number checked against the side's cached table:
// -1 with `what` telling the fault when a number follows the key's end (a
// position is missing), is negative (a key column has no ordering), names
// no column of the table or one column twice. Without cached columns the
// numbers are taken as they are.
int KeyLength(const s_CSS_IntTbl* t, const int16_t* keys, char* what, size_t size)
{
    int len = 0;
    while (len < IFX_MAX_KEYS && keys[len] != 0)
        ++len;
    for (int j = len; j < IFX_MAX_KEYS; ++j)
        if (keys[j] != 0) {
            std::snprintf(what, size, "KeySeq=%d Missing", len + 1);
            return -1;
        }
    const bool cached = t && CssTblCols(t);
    for (int j = 0; j < len; ++j) {
        const char* fault = keys[j] < 0 || (cached && IfxColumnIndex(t, keys[j]) < 0) ? ""
                            : IfxKeyRepeated(keys, j)                                  ? " Repeated"
                                                                                       : nullptr;
        if (fault) {
            std::snprintf(what, size, "KeySeq=%d ColNo=%d%s", j + 1, keys[j], fault);
            return -1;
        }
    }
    return len;
}

// One side's key as column entries of `type`: `ColSeq` the column's place
// in its cached table (counting from 1), `ColIdx` the key position. The
// count, or -1 when an entry cannot be had.
int AppendKey(CSS_RelConSet* q, CSS_Rel_ConEnt**& next, const s_CSS_IntTbl* t, const int16_t* keys, int len,
              uint8_t type)
{
    for (int j = 0; j < len; ++j) {
        auto* e = static_cast<CSS_Rel_ConEnt*>(IfxElement(q->hMemHeap, sizeof(CSS_Rel_ConEnt)));
        if (!e)
            return -1;
        e->ColSeq = t && CssTblCols(t) ? static_cast<int16_t>(IfxColumnIndex(t, keys[j]) + 1) : keys[j];
        e->ColIdx = static_cast<int16_t>(j + 1);
        e->Type = type;
        ++q->NumRecs;
        *next = e;
        next = &e->pNext;
    }
    return len;
}

template <class K>
int16_t GCon(IfxCall& c, CSS_RelConSet* q, const char* notFound, const char* alias)
{
    const s_Int_Val_Dbms& v = q->pRLnk->Ivals.DBMS;
    typename K::ConSQC in{};
    in.DepTid = v.DepTblIntId;
    in.ParTid = v.ParTblIntId;
    if (!IfxSet(in.DepIndex, v.pDepDBName) || !IfxSet(in.ParIndex, v.pParDBName))
        return IfxNotFoundText(c, __LINE__, notFound);
    if (int16_t rc = IfxStatementFor(c, "CSSGCON", 4, q->pDBA))
        return rc;
    IfxConRec out{};
    if (int16_t rc = IfxOneRow(c, IFX_CONSQC, in, IFX_CONREC, out, __LINE__, notFound))
        return rc;
    q->CType = 0;
    CSS_Rel_ConEnt** next = &q->pCon;
    while (*next)
        next = &(*next)->pNext;
    char what[KQT_TOKEN_LEN];
    const int parLen = KeyLength(q->pPTBL, out.RKey, what, sizeof what);
    if (parLen < 0)
        return BadKey(c, __LINE__, q, true, what);
    const int depLen = KeyLength(q->pDTBL, out.FKey, what, sizeof what);
    if (depLen < 0)
        return BadKey(c, __LINE__, q, false, what);
    // Both keys pair column by column: the shorter misses a position (the
    // constraint build would pass such a relationship over unseen). Two
    // empty keys are no key (7071 below).
    if (parLen != depLen) {
        std::snprintf(what, sizeof what, "KeySeq=%d Missing", std::min(parLen, depLen) + 1);
        return BadKey(c, __LINE__, q, parLen < depLen, what);
    }
    int par = AppendKey(q, next, q->pPTBL, out.RKey, parLen, 0);
    int dep = par < 0 ? -1 : AppendKey(q, next, q->pDTBL, out.FKey, depLen, 1);
    if (dep < 0)
        return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "ConEle DBA=%s PCid=%s,PTbl=%s", alias, CidOf(q->pPCID),
                         TblOf(q->pPTBL));
    q->NumCols = static_cast<int16_t>(std::max(par, dep));
    if (q->NumRecs < 1)
        return IfxNotFoundText(c, __LINE__, notFound);
    return IfxSuccess(c, __LINE__);
}

template <class K>
int16_t RLst(IfxCall& c, CSS_RLCtlRec* q, const char* alias)
{
    // The elements' alias fields hold 12 characters: a longer name would be
    // cut into another alias's.
    if (std::strlen(alias) >= CSS_ALIAS_LEN)
        return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "DBAliasName");
    typename K::RltSQC in{};
    in.Mode = q->SelMode;
    IfxSetCut(in.UidPat, q->CidName);
    IfxSetCut(in.TblPat, q->TblName);
    IfxSetCut(in.RelPat, q->RelName);
    if (int16_t rc = IfxStatementFor(c, "CSSLREL", 4, q->pDBA))
        return rc;
    typename K::RltRec out{};
    s_CSSFKList** next = &q->pFkList;
    while (*next)
        next = &(*next)->pNext;
    int32_t rows = 0;
    int16_t rc = IfxRowLoop(c, IFX_RLTSQC, in, IFX_RLTREC, out, &rows, [&]() -> int16_t {
        auto* e = static_cast<s_CSSFKList*>(IfxElement(q->hListHeap, sizeof(s_CSSFKList)));
        if (!e)
            return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "GetRelEle Cid=%s,Tbl=%s", q->CidName, q->TblName);
        e->Type = 'D';
        IfxTrim(out.DepOwner, c.R.Owner, e->DepCID, sizeof e->DepCID);
        IfxTrim(out.ParOwner, c.R.Owner, e->ParCID, sizeof e->ParCID);
        IfxTrim(out.DepTblName, c.R.Name, e->DepTblName, sizeof e->DepTblName);
        IfxTrim(out.ParTblName, c.R.Name, e->ParTblName, sizeof e->ParTblName);
        IfxTrim(out.RelName, c.R.Name, e->RelName, sizeof e->RelName);
        // A relationship whose parent table the catalog lacks is listed
        // without the parent's names: the list's reader names it and leaves
        // it out, the sound ones listed (GRel gives it so too).
        if (!e->ParTblName[0] || !e->ParCID[0])
            e->ParTblName[0] = e->ParCID[0] = '\0';
        std::memcpy(e->DepDBAlias, alias, std::strlen(alias) + 1);
        std::memcpy(e->ParDBAlias, alias, std::strlen(alias) + 1);
        *next = e;
        next = &e->pNext;
        return 0;
    });
    if (rc)
        return rc;
    if (rows == 0)
        return IfxNotFound(c, __LINE__, "Cid=%s,Tbl=%s", q->CidName, q->TblName);
    q->NumRecs = rows;
    return IfxSuccess(c, __LINE__);
}

}  // namespace

int16_t IfxGRel(CSS_HCONN hCtlgConn, CSS_Cid_RelSet* q)
{
    IfxCall c('r', "GRel", "RelLink Failure", hCtlgConn);
    const char* alias = q->pDBA ? Text(q->pDBA->pName) : "";
    const char* cid = Text(q->pCIDName);
    IfxEntry(c, __LINE__, "%s.%s", alias, cid);
    if (!c.Svc)
        return IfxNoBlock(c, __LINE__);
    return IfxIs921() ? GRel<Ifx921>(c, q, alias, cid) : GRel<Ifx723>(c, q, alias, cid);
}

int16_t IfxGCon(CSS_HCONN hCtlgConn, CSS_RelConSet* q)
{
    IfxCall c('r', "GCon", "Constraint Failure", hCtlgConn);
    const char* alias = q->pDBA ? Text(q->pDBA->pName) : "";
    IfxEntry(c, __LINE__, "%s.%s.%s %s.%s", alias, CidOf(q->pPCID), TblOf(q->pPTBL), CidOf(q->pDCID),
             TblOf(q->pDTBL));
    if (!c.Svc)
        return IfxNoBlock(c, __LINE__);
    if (!q->pRLnk)
        return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "pRLnk");
    char notFound[CSS_ALIAS_LEN + 2 * CSS_NAME_LEN + 16];
    std::snprintf(notFound, sizeof notFound, "DBA=%s Par=%s.%s", alias, CidOf(q->pPCID), TblOf(q->pPTBL));
    return IfxIs921() ? GCon<Ifx921>(c, q, notFound, alias) : GCon<Ifx723>(c, q, notFound, alias);
}

int16_t IfxRLst(CSS_HCONN hCtlgConn, CSS_RLCtlRec* q)
{
    IfxCall c('r', "RLst", "RelList Failure", hCtlgConn);
    const char* alias = q->pDBA ? Text(q->pDBA->pName) : "";
    IfxEntry(c, __LINE__, "%s.%s.%s.%s", alias, q->CidName, q->TblName, q->RelName);
    if (!c.Svc)
        return IfxNoBlock(c, __LINE__);
    return IfxIs921() ? RLst<Ifx921>(c, q, alias) : RLst<Ifx723>(c, q, alias);
}

int16_t IfxDdlREL(s_CSS_Rel_Link* l, s_CSSDDL_RelKey* d, int16_t)
{
    IfxCall c('r', "DdlREL", "DDL REL Failure", nullptr);
    IfxEntry(c, __LINE__, "%s.%s.%s", l ? Text(l->pRelOwner) : "", l ? Text(l->pDepTblName) : "",
             l ? Text(l->pRelName) : "");
    if (l && d) {
        s_Informix72_Rel* x = IfxDdlRel(d->DbmsData);
        x->pOwner = l->pRelOwner;
        x->ObjState = static_cast<char>(l->ObjState);
        x->DeleteRule = static_cast<char>(l->DeleteRule);
        x->UpdateRule = static_cast<char>(l->UpdateRule);
    }
    return IfxSuccess(c, __LINE__);
}
