// csscopkd - the ODBC catalog driver's primary key members:
// CSSODBCV0210GPKd (the key columns of one table through SQLPrimaryKeys) and
// CSSODBCV0210PLst (the tables matching two patterns that have a key).
#include "cssoint.h"

namespace {

constexpr char kModule[] = "csscopkd";

bool BindPKdRec(CsoCall& c, int i, CSS_ODBC_PKdRec& r)
{
    return CsoBind(c, i, 1, SQL_C_CHAR, r.Qual, sizeof r.Qual, &r.QualLen) &&
           CsoBind(c, i, 2, SQL_C_CHAR, r.Cid, sizeof r.Cid, &r.CidLen) &&
           CsoBind(c, i, 3, SQL_C_CHAR, r.Name, sizeof r.Name, &r.NameLen) &&
           CsoBind(c, i, 4, SQL_C_CHAR, r.ColName, sizeof r.ColName, &r.ColNameLen) &&
           CsoBind(c, i, 5, SQL_C_SSHORT, &r.KeySeq, sizeof r.KeySeq, &r.KeySeqLen);
}

}  // namespace

int16_t CSSODBCV0210GPKd(CSS_HCONN hCtlgConn, CSS_PKRec* pBPKd)
{
    CsoCall c(kModule, "CSSODBCV0210GPKd", "PKDEF Failure", hCtlgConn);
    s_CSS_IntObj* obj = pBPKd->pTbl->pObj;
    const char* alias = CsoAliasOf(obj);
    const char* cid = CsoCidOf(obj);
    CsoEntry(c, __LINE__, "%s.%s.%s", alias, cid, obj->pObjName);
    if (!c.Cb->GetPKsAvail)
        return CsoUnsupported(c, "ODBC Driver SQLPrimaryKeys");
    CSS_ODBC_PKdRec row{};
    if (CsoOpen(c, 0) || CsoPrimaryKeys(c, 0, cid, obj->pObjName))
        return CsoFailTail(c, RDB_DBMS_ERROR, __LINE__);
    if (!BindPKdRec(c, 0, row))
        return CsoFailTail(c, CsoOdbcFail(c, 0, CSO_BINDCOL), __LINE__);

    // The columns keep the order of the rows, which ODBC delivers by KEY_SEQ.
    int16_t count = 0;
    for (int f; (f = CsoFetch(c, 0)) != 0;) {
        if (f < 0)
            return CsoFailTail(c, RDB_DBMS_ERROR, __LINE__);
        // The record holds 64 key columns: a longer key is refused, never written past them.
        if (count == CSS_MAX_KEY_COLS)
            return CsoRefuse(c, CSSERR_INVALID_PK, __LINE__, "PKCols>%d Tbl=%s", CSS_MAX_KEY_COLS, obj->pObjName);
        // Only the key's columns: its name, owner and flags stay as catalog
        // services set them (PK_NAME is not read).
        CsoName(pBPKd->ColName[count], row.ColName, row.ColNameLen);
        row = CSS_ODBC_PKdRec{};
        ++count;
    }
    if (count == 0) {
        ENV_ThrdDesc* td = c.Td();
        std::snprintf(td->WorkBuff, sizeof td->WorkBuff, "DBAlias=%s Cid=%s,Tbl=%s", alias, cid, obj->pObjName);
        CsoSetError(c, CSSERR_CACHENOTFND, td->WorkBuff);
        if (CsoDrop(c, 0))
            return CsoFailTail(c, RDB_DBMS_ERROR, __LINE__);
        return c.Fr.Result(CSSERR_CACHENOTFND);
    }
    pBPKd->NumCols = count;
    return CsoFinish(c, __LINE__);
}

int16_t CSSODBCV0210PLst(CSS_HCONN hCtlgConn, CSS_PLCtlRec* pPkdLst)
{
    CsoCall c(kModule, "CSSODBCV0210PLst", "PKList Failure", hCtlgConn);
    CSS_PLCtlRec* q = pPkdLst;
    CsoEntry(c, __LINE__, "%s.%s", q->CidName, q->TblName);
    if (!c.Cb->GetPKsAvail)
        return CsoUnsupported(c, "ODBC Driver SQLPrimaryKeys");
    CSS_ODBC_ObjRec row{};
    // The request's patterns go unescaped: '%' and '_' act as wildcards.
    if (CsoOpen(c, 0) || CsoOpen(c, 1) || CsoTables(c, 0, q->CidName, q->TblName, QryTyp0))
        return CsoFailTail(c, RDB_DBMS_ERROR, __LINE__);
    if (!CsoBindObjRec(c, 0, row))
        return CsoFailTail(c, CsoOdbcFail(c, 0, CSO_BINDCOL), __LINE__);

    int32_t count = 0;
    s_CSSPKList** next = &q->pPkList;
    for (int f; (f = CsoFetch(c, 0)) != 0;) {
        if (f < 0)
            return CsoFailTail(c, RDB_DBMS_ERROR, __LINE__);
        char cid[CSO_NAME], name[CSO_NAME];
        CsoName(cid, row.Cid, row.CidLen);
        CsoName(name, row.Name, row.NameLen);
        // A table is listed when its key statement gives a first row.
        int keyed = CsoPrimaryKeys(c, 1, cid, name) ? -1 : CsoFetch(c, 1);
        if (keyed < 0)
            return CsoFailTail(c, RDB_DBMS_ERROR, __LINE__);
        if (keyed) {
            auto* e = static_cast<s_CSSPKList*>(CsoElement(q->hListHeap, sizeof(s_CSSPKList)));
            if (!e)
                return CsoNoElement(c, KQT_FAILED, __LINE__, "GetColEle Cid=%s,Tbl=%s", q->CidName, q->TblName);
            if (c.OwnerAllowed())
                std::memcpy(e->CreatorID, cid, sizeof cid);
            std::memcpy(e->TableName, name, sizeof name);
            e->Type = 'D';
            *next = e;
            next = &e->pNext;
            ++count;
        }
        if (CsoClose(c, 1))
            return CsoFailTail(c, RDB_DBMS_ERROR, __LINE__);
        row = CSS_ODBC_ObjRec{};
    }
    if (count == 0)
        return CsoNotFound(c, true, __LINE__, "Cid=%s,Tbl=%s", q->CidName, q->TblName);
    q->NumRecs = count;
    return CsoFinish(c, __LINE__);
}
