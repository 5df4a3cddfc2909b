// cssci92p - primary keys of the Informix drivers (module cssci92p, 7.23
// cssci72p): a table's primary key with its key columns (GPKd, CSSGPKD),
// the tables that have one (PLst, CSSLPKD) and the key's owner and state in
// its data definition object (DdlPKD).
#include "cssifx.h"

#include <cstdio>

namespace {

template <class K>
int16_t GPKd(IfxCall& c, CSS_PKRec* q, const IfxNames& n)
{
    s_CSS_IntTbl* tbl = q->pTbl;
    IfxObjEQC in{tbl->DBMSIntID};
    typename K::PkdRec out{};
    if (int16_t rc = IfxStatementFor(c, "CSSGPKD", 1, tbl->pDBAlias))
        return rc;
    char none[3 * CSS_NAME_LEN + 32];
    std::snprintf(none, sizeof none, "DBAlias=%s Cid=%s,Tbl=%s", n.Alias, n.Cid, n.Name);
    if (int16_t rc = IfxOneRow(c, IFX_TBLEQC, in, IFX_PKDREC, out, __LINE__, none))
        return rc;
    IfxTrim(out.PKOwner, c.R.Owner, q->Owner, sizeof q->Owner);
    IfxTrim(out.PKName, c.R.Name, q->Name, sizeof q->Name);
    IfxTrim(out.IdxOwner, c.R.Owner, q->IOwner, sizeof q->IOwner);
    IfxTrim(out.IdxName, c.R.Name, q->IName, sizeof q->IName);
    // A key of more columns than the record holds, naming a column the
    // table does not have or one column twice, is damaged: refused rather
    // than read past or listed.
    if (out.KeyCnt < 0 || out.KeyCnt > IFX_MAX_KEYS)
        return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "KeyCnt=%d %s", out.KeyCnt, q->Name);
    for (int i = 0; i < out.KeyCnt; ++i) {
        const char* col = IfxKeyColumn(tbl, out.Keys[i]);
        if (!col)
            return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "Key=%d %s", out.Keys[i], q->Name);
        if (IfxKeyRepeated(out.Keys, i))
            return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "Key=%d %s Repeated", out.Keys[i], q->Name);
        std::snprintf(q->ColName[i], sizeof q->ColName[i], "%s", col);
    }
    q->DBMSId = out.PkConId;
    q->NumCols = out.KeyCnt;
    q->ObjState = static_cast<uint8_t>(out.ObjSta.C);
    q->Enabled = out.ObjSta.C != 'D';
    // The name Informix gives an unnamed primary key.
    char sys[32];
    std::snprintf(sys, sizeof sys, "u%d_%d", tbl->DBMSIntID, out.PkConId);
    q->SysName = std::strcmp(q->Name, sys) == 0;
    return IfxSuccess(c, __LINE__);
}

template <class K>
int16_t PLst(IfxCall& c, CSS_PLCtlRec* q)
{
    typename K::PltSQC in{};
    typename K::PltRec out{};
    in.Mode = q->SelMode;
    IfxSetCut(in.UidPat, q->CidName);
    IfxSetCut(in.TblPat, q->TblName);
    if (int16_t rc = IfxStatementFor(c, "CSSLPKD", 3, q->pDBA))
        return rc;
    s_CSSPKList** next = &q->pPkList;
    while (*next)
        next = &(*next)->pNext;
    int32_t rows = 0;
    int16_t rc = IfxRowLoop(c, IFX_PLTSQC, in, IFX_PLTREC, out, &rows, [&]() -> int16_t {
        void* p = nullptr;
        if (memgfloc()->MemHeapAllocEntry(q->hListHeap, sizeof(s_CSSPKList), &p) != 0 || !p)
            return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "PkdEle %s.%s", q->CidName, q->TblName);
        auto* e = static_cast<s_CSSPKList*>(p);
        *e = s_CSSPKList{};
        IfxTrim(out.Owner, c.R.Owner, e->CreatorID, sizeof e->CreatorID);
        IfxTrim(out.Table, c.R.Name, e->TableName, sizeof e->TableName);
        e->Type = 'D';
        *next = e;
        next = &e->pNext;
        return 0;
    });
    return IfxListEnd(c, __LINE__, rc, rows, q->CidName, q->TblName, &q->NumRecs);
}

}  // namespace

int16_t IfxGPKd(CSS_HCONN hCtlgConn, CSS_PKRec* q)
{
    IfxCall c('p', "GPKd", "Get PKDEF Failure", hCtlgConn);
    IfxNames n = IfxNamesOf(q ? q->pTbl : nullptr);
    if (int16_t rc = IfxTblStart(c, __LINE__, q ? q->pTbl : nullptr, n))
        return rc;
    return IfxIs921() ? GPKd<Ifx921>(c, q, n) : GPKd<Ifx723>(c, q, n);
}

int16_t IfxPLst(CSS_HCONN hCtlgConn, CSS_PLCtlRec* q)
{
    IfxCall c('p', "PLst", "Get PkdList Failure", hCtlgConn);
    IfxEntry(c, __LINE__, "%s.%s", q->CidName, q->TblName);
    if (!c.Svc)
        return IfxNoBlock(c, __LINE__);
    return IfxIs921() ? PLst<Ifx921>(c, q) : PLst<Ifx723>(c, q);
}

int16_t IfxDdlPKD(s_CSSIntPK* pk, s_CSSDDL_PriKey* d, int16_t)
{
    IfxCall c('p', "DdlPKD", "DDL PKD Failure", nullptr);
    IfxEntry(c, __LINE__, "%s.%s", pk && pk->pCidName ? pk->pCidName : "", pk && pk->pName ? pk->pName : "");
    if (pk && d) {
        s_Informix72_Pkd* x = IfxDdlPkd(d->DbmsData);
        x->pOwner = pk->pCidName;
        x->ObjState = static_cast<char>(pk->ObjState);
    }
    return IfxSuccess(c, __LINE__);
}
