// cssci92i - indexes of the Informix drivers (module cssci92i, 7.23
// cssci72i): a table's indexes with their key columns (GIdx, CSSGIDX) and
// the unique constraints that use them (CSSGUNQ), the indexes of a database
// by kind (ILst, CSSLIDX), the driver's part of a cached index (IntIDX) and
// of the index and unique key data definition objects (DdlIDX, DdlUNQ).
#include "cssifx.h"
#include "cssdrvx.h"
#include "cssnotice.h"

#include <cstdio>

namespace {

// The flags, the driver's part and the key columns of one CSSGIDX row in
// its index set: 0, or the exit of a damaged row (more key columns than
// the row holds, or one the table does not have; never read past either).
// A column taken twice is an index of that shape, listed as it stands.
template <class Rec>
int16_t FillSet(IfxCall& c, const s_CSS_IntTbl* tbl, const Rec& out, CSS_IdxSet* e, CSS_IdxDDL* ddl)
{
    e->UniqueFlag = out.UnqIdx.C == 'U' || out.UnqIdx.C == 'u';
    e->IdxPK = out.PkdIdx.C == 'Y';
    e->UnqRel = out.UnqRel.C == 'Y';
    e->DriRel = out.DriRel.C == 'Y';
    e->ClusterFlag = out.ClsIdx.C == 'Y';
    e->BldIndex = 0;
    e->SysName = e->IndexName[0] == ' ';
    s_Ifx72_IdxRec* x = IfxIdxRecPart(ddl->DBMS);
    x->UnqRel = out.UnqRel.C;
    x->DriRel = out.DriRel.C;
    x->ObjState = out.ObjSta.C;
    if (out.KeyCnt < 0 || out.KeyCnt > IFX_MAX_KEYS)
        return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "KeyCnt=%d %s", out.KeyCnt, e->IndexName);
    for (int j = 0; j < out.KeyCnt; ++j) {
        const char* col = IfxKeyColumn(tbl, out.Keys[j]);
        if (!col)
            return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "Key=%d %s", out.Keys[j], e->IndexName);
        std::snprintf(e->Col[j].ColName, sizeof e->Col[j].ColName, "%s", col);
        e->Col[j].Ordering = out.Keys[j] < 0 ? 'D' : 'A';
    }
    e->NumCols = out.KeyCnt;
    return 0;
}

// The unique constraints of the table, each into the first index set
// carrying one whose name is the constraint's index (a row of no such set
// is passed over, with a notice naming it). The owner and name keep their fields' 8 and 18
// characters: longer ones are refused naming the field, never cut.
template <class K>
int16_t ReadUnique(IfxCall& c, CSS_IdxRec* q, const IfxObjEQC& in)
{
    s_CSS_IntTbl* tbl = q->pTbl;
    if (int16_t rc = IfxStatementFor(c, "CSSGUNQ", 1, tbl->pDBAlias))
        return rc;
    typename K::UnqRec out{};
    int32_t rows = 0;
    return IfxRowLoop(c, IFX_TBLEQC, in, IFX_UNQREC, out, &rows, [&]() -> int16_t {
        char owner[CSS_NAME_LEN], name[CSS_NAME_LEN], idx[CSS_NAME_LEN];
        IfxTrim(out.Owner, c.R.Owner, owner, sizeof owner);
        IfxTrim(out.Name, c.R.Name, name, sizeof name);
        IfxTrim(out.IdxName, c.R.Name, idx, sizeof idx);
        CSS_IdxSet* e = q->pIdx;
        while (e && !(e->UnqRel && std::strcmp(e->IndexName, idx) == 0))
            e = e->pNext;
        if (!e || !e->pIdxDDL) {
            CssSkipNotice(c.Td(), "Informix", CssNoticeTable(tbl), std::string("unique constraint ") + name,
                          std::string("the table has no index ") + idx + " carrying a unique constraint");
            return 0;
        }
        s_Ifx72_IdxRec* x = IfxIdxRecPart(e->pIdxDDL->DBMS);
        if (std::strlen(owner) >= sizeof x->UnqOwner)
            return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "UnqOwner %s", owner);
        if (std::strlen(name) >= sizeof x->UnqName)
            return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "UnqName %s", name);
        std::memcpy(x->UnqOwner, owner, std::strlen(owner) + 1);
        std::memcpy(x->UnqName, name, std::strlen(name) + 1);
        x->UnqState = out.ObjSta.C;
        // The name Informix gives an unnamed unique constraint.
        char sys[32];
        std::snprintf(sys, sizeof sys, "u%d_%d", tbl->DBMSIntID, out.UnqConId);
        x->UnqSName = std::strcmp(name, sys) == 0;
        return 0;
    });
}

template <class K>
int16_t GIdx(IfxCall& c, CSS_IdxRec* q, const IfxNames& n)
{
    s_CSS_IntTbl* tbl = q->pTbl;
    IfxObjEQC in{tbl->DBMSIntID};
    typename K::IdxRec out{};
    if (int16_t rc = IfxStatementFor(c, "CSSGIDX", 1, tbl->pDBAlias))
        return rc;
    CSS_IdxSet** next = &q->pIdx;
    while (*next)
        next = &(*next)->pNext;
    bool unique = false;
    int32_t rows = 0;
    int16_t rc = IfxRowLoop(c, IFX_TBLEQC, in, IFX_IDXREC, out, &rows, [&]() -> int16_t {
        auto* e = static_cast<CSS_IdxSet*>(IfxElement(q->hIdxHeap, CssIdxSetBytes(IFX_MAX_KEYS)));
        auto* ddl = e ? static_cast<CSS_IdxDDL*>(IfxElement(q->hIdxHeap, sizeof(CSS_IdxDDL))) : nullptr;
        if (!ddl)
            return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "%s.%s.%s", n.Alias, n.Cid, n.Name);
        IfxTrim(out.Owner, c.R.Owner, e->CreatorID, sizeof e->CreatorID);
        IfxTrim(out.NameLen, out.Name, c.R.Name, e->IndexName, sizeof e->IndexName);
        e->pIdxDDL = ddl;
        q->DDLData = 1;
        if (int16_t r = FillSet(c, tbl, out, e, ddl))
            return r;
        unique = unique || e->UnqRel;
        *next = e;
        next = &e->pNext;
        ++q->NumIdx;
        return 0;
    });
    if (rc)
        return rc;
    if (rows == 0)
        return IfxNotFound(c, __LINE__, "%s.%s.%s", n.Alias, n.Cid, n.Name);
    if (unique)
        if (int16_t r = ReadUnique<K>(c, q, in))
            return r;
    return IfxSuccess(c, __LINE__, "Exit Success");
}

template <class K>
int16_t ILst(IfxCall& c, CSS_ILCtlRec* q, const char* alias)
{
    // The element's alias field holds 12 characters: a longer name would be
    // cut into another alias's.
    if (std::strlen(alias) >= CSS_ALIAS_LEN)
        return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "DBAliasName");
    if (int16_t rc = IfxStatementFor(c, "CSSLIDX", 2, q->pDBA))
        return rc;
    IfxIltSQC in{static_cast<int16_t>(q->ExclType & ~1), q->InclType};
    typename K::IltRec out{};
    CSS_PubFunc* css = cssgfloc();
    const bool exclude = (q->ExclType & 1) && q->pExclList && css && css->pCSSFindTblList;
    s_CSSDbmsIndexList** next = &q->pIdxList;
    while (*next)
        next = &(*next)->pNext;
    int32_t rows = 0;
    int16_t rc = IfxRowLoop(c, IFX_ILTSQC, in, IFX_ILTREC, out, &rows, [&]() -> int16_t {
        char owner[CSS_NAME_LEN], table[CSS_NAME_LEN];
        IfxTrim(out.TOwner, c.R.Owner, owner, sizeof owner);
        IfxTrim(out.TName, c.R.Name, table, sizeof table);
        if (exclude && css->pCSSFindTblList(q->pExclList, alias, owner, table))
            return 0;
        if (!CssDrvIndexWanted(out.UnqIdx.C, q->InclType))
            return 0;
        char index[CSS_NAME_LEN];
        IfxTrim(out.INameLen, out.IName, c.R.Name, index, sizeof index);
        if (out.KeyCnt < 0 || out.KeyCnt > IFX_MAX_KEYS)
            return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "KeyCnt=%d %s", out.KeyCnt, index);
        auto* e = static_cast<s_CSSDbmsIndexList*>(
            IfxElement(q->hListHeap, CssDbmsIndexListBytes(out.KeyCnt), true));
        if (!e)
            return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "IdxEle DBA=%s", alias);
        std::memcpy(e->DBAliasName, alias, std::strlen(alias) + 1);
        std::memcpy(e->CreatorID, owner, sizeof owner);
        std::memcpy(e->TableName, table, sizeof table);
        IfxTrim(out.IOwner, c.R.Owner, e->DefinerID, sizeof e->DefinerID);
        std::memcpy(e->IndexName, index, sizeof index);
        e->PrimaryKey = out.UnqIdx.C == 'P';
        e->Unique = out.UnqIdx.C == 'U';
        e->NumCols = out.KeyCnt;
        for (int j = 0; j < out.KeyCnt; ++j) {
            IfxTrim(out.Keys[j].CNameLen, out.Keys[j].CName, c.R.Name, e->Col[j].ColName, sizeof e->Col[j].ColName);
            e->Col[j].Ordering = static_cast<uint8_t>(out.Keys[j].Order.C);
            // A key column has a name: a row without one is damaged (one
            // named twice is an index of that shape).
            if (!e->Col[j].ColName[0])
                return IfxRefuse(c, CSSERR_CTLBLKFAIL, __LINE__, "Key=%d %s Missing", j + 1, index);
        }
        *next = e;
        next = &e->pNext;
        ++q->NumRecs;
        return 0;
    });
    if (rc)
        return rc;
    if (rows == 0)
        return IfxNotFound(c, __LINE__, "DBAlias=%s No Index records", alias);
    return IfxSuccess(c, __LINE__);
}

const char* Text(const char* s) { return s ? s : ""; }

}  // namespace

int16_t IfxGIdx(CSS_HCONN hCtlgConn, CSS_IdxRec* q)
{
    IfxCall c('i', "GIdx", "Get Index Failure", hCtlgConn);
    IfxNames n = IfxNamesOf(q ? q->pTbl : nullptr);
    if (int16_t rc = IfxTblStart(c, __LINE__, q ? q->pTbl : nullptr, n))
        return rc;
    return IfxIs921() ? GIdx<Ifx921>(c, q, n) : GIdx<Ifx723>(c, q, n);
}

int16_t IfxILst(CSS_HCONN hCtlgConn, CSS_ILCtlRec* q)
{
    IfxCall c('i', "ILst", "Index List Failure", hCtlgConn);
    const char* alias = q->pDBA ? Text(q->pDBA->pName) : "";
    IfxEntry(c, __LINE__, "%s", alias);
    if (!c.Svc)
        return IfxNoBlock(c, __LINE__);
    return IfxIs921() ? ILst<Ifx921>(c, q, alias) : ILst<Ifx723>(c, q, alias);
}

int16_t IfxIntIDX(s_CSSIntIdx* idx, CSS_IdxDDL* ddl, int16_t)
{
    IfxCall c('i', "IntIDX", "Index Infx 7.2.3", nullptr);
    const char* table = idx && idx->pTbl ? Text(idx->pTbl->pTblName) : "";
    IfxEntry(c, __LINE__, "%s.%s.%s", idx ? Text(idx->pCreatorID) : "", table, idx ? Text(idx->pIndexName) : "");
    if (!idx || !ddl)
        return IfxSuccess(c, __LINE__);
    const s_Ifx72_IdxRec* from = IfxIdxRecPart(ddl->DBMS);
    s_Ifx72_Idx* to = IfxIdxPart(idx->DBMS);
    to->UnqRel = from->UnqRel;
    to->DriRel = from->DriRel;
    to->ObjState = from->ObjState;
    if (from->UnqRel == 'Y') {
        for (auto [text, out] : {std::pair{from->UnqOwner, &to->pUnqOwner}, std::pair{from->UnqName, &to->pUnqName}})
            if (int16_t rc = memgfloc()->MemSinkString(text, out)) {
                KqtErrPush(&c.Td()->Edata, 1, CSSERR_STRSINKFAIL, "Index Infx 7.2.3");
                return IfxFailTail(c, rc, __LINE__);
            }
        to->UnqState = from->UnqState;
        to->UnqSName = from->UnqSName;
    }
    return IfxSuccess(c, __LINE__);
}

int16_t IfxDdlIDX(s_CSSIntIdx* idx, s_CSSDDL_Index* d, int16_t)
{
    IfxCall c('i', "DdlIDX", "DDL IDX Failure", nullptr);
    IfxEntry(c, __LINE__, "%s.%s", idx ? Text(idx->pCreatorID) : "", idx ? Text(idx->pIndexName) : "");
    if (idx && d) {
        s_Informix72_Idx* x = IfxDdlIdx(d->DbmsData);
        x->Clustered = idx->ClusterFlag ? 'Y' : 'N';
        u_CSS_DbmsIdxArea part = CssIdxPart(idx);
        x->ObjState = IfxIdxPart(part)->ObjState;
    }
    return IfxSuccess(c, __LINE__);
}

int16_t IfxDdlUNQ(s_CSSIntIdx* idx, s_CSSDDL_UnqKey* d, int16_t)
{
    IfxCall c('i', "DdlUNQ", "DDL UNQ Failure", nullptr);
    IfxEntry(c, __LINE__, "%s.%s", idx ? Text(idx->pCreatorID) : "", idx ? Text(idx->pIndexName) : "");
    if (idx && d) {
        u_CSS_DbmsIdxArea part = CssIdxPart(idx);
        const s_Ifx72_Idx* from = IfxIdxPart(part);
        d->NameOpt = from->UnqSName == 1 ? 'S' : 'E';
        d->pName = from->pUnqName;
        s_Informix72_Unq* x = IfxDdlUnq(d->DbmsData);
        x->pOwner = from->pUnqOwner;
        x->ObjState = from->UnqState;
    }
    return IfxSuccess(c, __LINE__);
}
