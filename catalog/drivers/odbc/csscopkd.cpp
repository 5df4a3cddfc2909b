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
    const char* alias = obj->pDBAlias && obj->pDBAlias->pName ? obj->pDBAlias->pName : "";
    const char* cid = obj->pCID && obj->pCID->pCIDName ? obj->pCID->pCIDName : "";
    CsoEntry(c, __LINE__, "%s.%s.%s", alias, cid, obj->pObjName);
    if (!c.Cb->GetPKsAvail)
        return CsoUnsupported(c, "ODBC Driver SQLPrimaryKeys");
    if (CsoOpen(c, 0))
        return CsoFailTail(c, RDB_DBMS_ERROR, __LINE__);

    CSS_ODBC_PKdRec row{};
    bool owner = c.OwnerAllowed();
    c.Step = CSO_PRIMARYKEYS;
    if (!CsoOk(SQLPrimaryKeys(c.Stmt[0], nullptr, 0, owner ? CsoArg(cid) : nullptr, owner ? CsoLen(cid) : 0,
                              CsoArg(obj->pObjName), CsoLen(obj->pObjName))))
        return CsoFailTail(c, CsoOdbcFail(c, 0, CSO_PRIMARYKEYS), __LINE__);
    if (!BindPKdRec(c, 0, row))
        return CsoFailTail(c, CsoOdbcFail(c, 0, CSO_BINDCOL), __LINE__);

    // The columns keep the order of the rows, which ODBC delivers by KEY_SEQ.
    int16_t count = 0;
    for (;;) {
        c.Step = CSO_FETCH;
        SQLRETURN r = SQLFetch(c.Stmt[0]);
        if (r == SQL_NO_DATA)
            break;
        if (!CsoOk(r))
            return CsoFailTail(c, CsoOdbcFail(c, 0, CSO_FETCH), __LINE__);
        // The record holds 64 key columns: a longer key is refused, never written past them.
        if (count == CSS_MAX_KEY_COLS)
            return CsoRefuse(c, CSSERR_INVALID_PK, __LINE__, "PKCols>%d Tbl=%s", CSS_MAX_KEY_COLS, obj->pObjName);
        CsoName(pBPKd->ColName[count], row.ColName, row.ColNameLen);
        row = CSS_ODBC_PKdRec{};
        ++count;
    }
    if (count == 0) {
        ENV_ThrdDesc* td = c.Td();
        std::snprintf(td->WorkBuff, sizeof td->WorkBuff, "DBAlias=%s Cid=%s,Tbl=%s", alias, cid, obj->pObjName);
        td->Edata.ExtCode = CSSERR_CACHENOTFND;
        KqtSetToken(td->Edata.Token1, td->WorkBuff);
        td->Edata.ErrCompId = KQT_COMP_CSS;
        td->Edata.RetCode = CSSERR_CACHENOTFND;
        if (CsoDrop(c, 0))
            return CsoFailTail(c, RDB_DBMS_ERROR, __LINE__);
        return c.Fr.Result(CSSERR_CACHENOTFND);
    }
    pBPKd->NumCols = count;
    if (CsoDrop(c, 0))
        return CsoFailTail(c, RDB_DBMS_ERROR, __LINE__);
    return CsoSuccess(c, __LINE__);
}

int16_t CSSODBCV0210PLst(CSS_HCONN hCtlgConn, CSS_PLCtlRec* pPkdLst)
{
    CsoCall c(kModule, "CSSODBCV0210PLst", "PKList Failure", hCtlgConn);
    CSS_PLCtlRec* q = pPkdLst;
    CsoEntry(c, __LINE__, "%s.%s", q->CidName, q->TblName);
    if (!c.Cb->GetPKsAvail)
        return CsoUnsupported(c, "ODBC Driver SQLPrimaryKeys");
    if (CsoOpen(c, 0) || CsoOpen(c, 1))
        return CsoFailTail(c, RDB_DBMS_ERROR, __LINE__);

    CSS_ODBC_ObjRec row{};
    CSS_ODBC_PKdRec key{};
    bool owner = c.OwnerAllowed();
    c.Step = CSO_TABLES;
    // The request's patterns go unescaped: '%' and '_' act as wildcards.
    if (!CsoOk(SQLTables(c.Stmt[0], nullptr, 0, owner ? CsoArg(q->CidName) : nullptr,
                         owner ? CsoLen(q->CidName) : 0, CsoArg(q->TblName), CsoLen(q->TblName), CsoArg(QryTyp0),
                         sizeof QryTyp0 - 1)))
        return CsoFailTail(c, CsoOdbcFail(c, 0, CSO_TABLES), __LINE__);
    if (!CsoBindObjRec(c, 0, row))
        return CsoFailTail(c, CsoOdbcFail(c, 0, CSO_BINDCOL), __LINE__);

    int32_t count = 0;
    s_CSSPKList** next = &q->pPkList;
    for (;;) {
        c.Step = CSO_FETCH;
        SQLRETURN r = SQLFetch(c.Stmt[0]);
        if (r == SQL_NO_DATA)
            break;
        if (!CsoOk(r))
            return CsoFailTail(c, CsoOdbcFail(c, 0, CSO_FETCH), __LINE__);
        char cid[CSO_NAME], name[CSO_NAME];
        CsoName(cid, row.Cid, row.CidLen);
        CsoName(name, row.Name, row.NameLen);
        key = CSS_ODBC_PKdRec{};
        c.Step = CSO_PRIMARYKEYS;
        if (!CsoOk(SQLPrimaryKeys(c.Stmt[1], nullptr, 0, owner ? CsoArg(cid) : nullptr, owner ? CsoLen(cid) : 0,
                                  CsoArg(name), CsoLen(name))))
            return CsoFailTail(c, CsoOdbcFail(c, 1, CSO_PRIMARYKEYS), __LINE__);
        c.Step = CSO_FETCH;
        r = SQLFetch(c.Stmt[1]);
        if (r != SQL_NO_DATA && !CsoOk(r))
            return CsoFailTail(c, CsoOdbcFail(c, 1, CSO_FETCH), __LINE__);
        if (r != SQL_NO_DATA) {
            void* mem = nullptr;
            if (memgfloc()->MemHeapAllocEntry(q->hListHeap, sizeof(s_CSSPKList), &mem) != 0 || !mem)
                return CsoNoElement(c, KQT_FAILED, __LINE__, "GetColEle Cid=%s,Tbl=%s", q->CidName, q->TblName);
            auto* e = static_cast<s_CSSPKList*>(mem);
            if (owner)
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
    if (CsoDrop(c, 0) || CsoDrop(c, 1))
        return CsoFailTail(c, RDB_DBMS_ERROR, __LINE__);
    return CsoSuccess(c, __LINE__);
}
