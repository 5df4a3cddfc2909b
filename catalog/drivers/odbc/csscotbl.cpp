// csscotbl - the ODBC catalog driver's table members: CSSODBCV0210GTbl (one
// table or view for the cache's table load), CSSODBCV0210ETbl (its row
// count) and CSSODBCV0210TLst (the tables and views matching two patterns).
#include "cssoint.h"

namespace {

constexpr char kModule[] = "csscotbl";

}  // namespace

// Binds the five columns of a SQLTables result and stops at the first failure. The record must
// outlive the fetches, and callers clear it between rows so that nothing of the previous row
// remains.
bool CsoBindObjRec(CsoCall& c, int i, CSS_ODBC_ObjRec& r)
{
    return CsoBind(c, i, 1, SQL_C_CHAR, r.Qual, sizeof r.Qual, &r.QualLen) &&
           CsoBind(c, i, 2, SQL_C_CHAR, r.Cid, sizeof r.Cid, &r.CidLen) &&
           CsoBind(c, i, 3, SQL_C_CHAR, r.Name, sizeof r.Name, &r.NameLen) &&
           CsoBind(c, i, 4, SQL_C_CHAR, r.Type, sizeof r.Type, &r.TypeLen) &&
           CsoBind(c, i, 5, SQL_C_CHAR, r.Desc, sizeof r.Desc, &r.DescLen);
}

// The kind, flags and attribute states of a table request from its TABLE_TYPE.
void CsoSetTableKind(CSS_TblRec* t, const CSS_ODBC_ObjRec& row, s_RDBConnAttr* attr)
{
    CSS_ObjRec* o = t->pBldObj;
    // The length is bounded by the field, and serves below to tell the two table types apart.
    size_t typeLen = strnlen(row.Type, sizeof row.Type);
    // A type other than the three tested here leaves the kind and flags of the request as they
    // were.
    if (std::strcmp(row.Type, "VIEW") == 0) {
        o->Type = t->Type = t->Status = 'V';
        t->Updatable = t->Insertable = t->Deletable = 1;
        t->UpdatableAvail = t->InsertableAvail = t->DeletableAvail = CSS_AVAIL_NO;
        t->LabelAvail = t->RowCountAvail = CSS_AVAIL_NO;
    } else if (std::strcmp(row.Type, "TABLE") == 0 || std::strcmp(row.Type, "SYSTEM TABLE") == 0) {
        o->Type = t->Type = 'T';
        t->Status = 'V';
        // TABLE has 5 characters and gives 1; SYSTEM TABLE has 12 and gives 0.
        uint8_t user = typeLen <= 5;   // a "SYSTEM TABLE" takes no changes
        t->Updatable = t->Insertable = t->Deletable = user;
        t->UpdatableAvail = t->InsertableAvail = t->DeletableAvail = CSS_AVAIL_YES;
        t->LabelAvail = CSS_AVAIL_NO;
        t->TrigCntAvail = CSS_AVAIL_YES;
        t->BaseTblAvail = CSS_AVAIL_NO;
    }
    // Without connection attributes PosUpdDel keeps its value.
    if (attr && attr->PositionedUpd != 'N')
        t->PosUpdDel = 1;
}

// Loads one table by its exact name. The statement is dropped before the request is filled, so a
// failure leaves the request's names and flags unchanged.
int16_t CSSODBCV0210GTbl(CSS_HCONN hCtlgConn, CSS_TblRec* pBTbl)
{
    CsoCall c(kModule, "CSSODBCV0210GTbl", "BaseTable Failure", hCtlgConn);
    CSS_ObjRec* o = pBTbl->pBldObj;
    const char* alias = o->pDBA && o->pDBA->pName ? o->pDBA->pName : "";
    const char* cid = o->pCID && o->pCID->pCIDName ? o->pCID->pCIDName : "";
    CsoEntry(c, __LINE__, "%s.%s.%s", alias, cid, o->OName);

    char escCid[CSO_NAME], escName[CSO_NAME];
    if (CsoAlloc(c, 0))
        return CsoFailTail(c, RDB_DBMS_ERROR, __LINE__);
    // SQLTables reads owner and name as search patterns, in which A_B would also match AXB, so the
    // request's names go through this call first. It sits between allocation and options, which is
    // why CsoOpen is not used.
    CSSODBCV0210SrchPat(hCtlgConn, cid, escCid, o->OName, escName);
    if (CsoOptions(c, 0))
        return CsoFailTail(c, RDB_DBMS_ERROR, __LINE__);

    CSS_ODBC_ObjRec row{};
    if (CsoTables(c, 0, escCid, escName, QryType))
        return CsoFailTail(c, RDB_DBMS_ERROR, __LINE__);
    if (!CsoBindObjRec(c, 0, row))
        return CsoFailTail(c, CsoOdbcFail(c, 0, CSO_BINDCOL), __LINE__);
    // One row is enough, since the patterns stand for a single table.
    int f = CsoFetch(c, 0);
    if (f == 0)
        return CsoNotFound(c, false, __LINE__, "Cid=%s,Tbl=%s", cid, o->OName);
    // The row stays usable after the drop, because the driver wrote it to this frame.
    if (f < 0 || CsoDrop(c, 0))
        return CsoFailTail(c, RDB_DBMS_ERROR, __LINE__);

    // The names come from the request, not from the row.
    if (c.OwnerAllowed())
        std::snprintf(pBTbl->CName, sizeof pBTbl->CName, "%s", cid);
    std::snprintf(pBTbl->TName, sizeof pBTbl->TName, "%s", o->OName);
    CsoSetTableKind(pBTbl, row, c.Attr());
    return CsoSuccess(c, __LINE__);
}

int16_t CSSODBCV0210ETbl(CSS_HCONN hCtlgConn, CSS_TblRec* pBTbl)
{
    CsoCall c(kModule, "CSSODBCV0210ETbl", "ExtTable Failure", hCtlgConn);
    // CsoFailTail passes this setting on, so it must be set before the first exit that can fail.
    c.TailTrace = false;
    s_CSS_IntObj* obj = pBTbl->pObj;
    const char* cid = CsoCidOf(obj);
    CsoEntry(c, __LINE__, "%s.%s.%s", CsoAliasOf(obj), cid, obj->pObjName);
    if (!c.Cb->GetStatsAvail)
        return CsoUnsupported(c, "ODBC Driver SQLStatistics");
    // Views are refused before a statement is opened, and so is a request for the view's status.
    if (obj->Type == 'V' || pBTbl->UpdRqBlk.GetViewStatus)
        return CsoUnsupported(c, "ODBC Driver View Text");

    CSS_ODBC_ObjExp row{};
    // SQLStatistics takes no search patterns: the names go as they are.
    if (CsoOpen(c, 0) || CsoStatistics(c, 0, cid, obj->pObjName, SQL_INDEX_UNIQUE))
        return CsoFailTail(c, RDB_DBMS_ERROR, __LINE__);
    if (!CsoBindObjExp(c, 0, row))
        return CsoFailTail(c, CsoOdbcFail(c, 0, CSO_BINDCOL), __LINE__);
    int32_t count = -1;
    // The last argument lets a row that came with SQL_SUCCESS_WITH_INFO supply the count. If no
    // row does, the count stays -1 and that is what is stored.
    if (CsoTableRowCount(c, 0, row, &count, true))
        return CsoFailTail(c, RDB_DBMS_ERROR, __LINE__);
    pBTbl->RowCount = count;
    pBTbl->RowCountAvail = CSS_AVAIL_YES;
    // Dropped directly and not through CsoDrop, so the result of the drop does not fail a member
    // that already has its count. The slot is cleared because the handle is no longer to be used.
    SQLFreeStmt(c.Stmt[0], SQL_DROP);
    c.Stmt[0] = SQL_NULL_HSTMT;
    return CsoSuccess(c, __LINE__);
}

// Binds the 13 columns of a SQLStatistics result by their ODBC numbers; the order of the calls
// does not matter. The index member and both row count users share it.
bool CsoBindObjExp(CsoCall& c, int i, CSS_ODBC_ObjExp& r)
{
    return CsoBind(c, i, 1, SQL_C_CHAR, r.Qual, sizeof r.Qual, &r.QualLen) &&
           CsoBind(c, i, 2, SQL_C_CHAR, r.Cid, sizeof r.Cid, &r.CidLen) &&
           CsoBind(c, i, 3, SQL_C_CHAR, r.Name, sizeof r.Name, &r.NameLen) &&
           CsoBind(c, i, 5, SQL_C_CHAR, r.IdxQual, sizeof r.IdxQual, &r.IdxQualLen) &&
           CsoBind(c, i, 6, SQL_C_CHAR, r.IdxName, sizeof r.IdxName, &r.IdxNameLen) &&
           CsoBind(c, i, 9, SQL_C_CHAR, r.ColName, sizeof r.ColName, &r.ColNameLen) &&
           CsoBind(c, i, 13, SQL_C_CHAR, r.FilterCond, sizeof r.FilterCond, &r.FilterCondLen) &&
           CsoBind(c, i, 4, SQL_C_SSHORT, &r.NonUnq, sizeof r.NonUnq, &r.NonUnqLen) &&
           CsoBind(c, i, 7, SQL_C_SSHORT, &r.Type, sizeof r.Type, &r.TypeLen) &&
           CsoBind(c, i, 8, SQL_C_SSHORT, &r.IdxSeq, sizeof r.IdxSeq, &r.IdxSeqLen) &&
           CsoBind(c, i, 10, SQL_C_CHAR, r.Collate, sizeof r.Collate, &r.CollateLen) &&
           CsoBind(c, i, 11, SQL_C_SLONG, &r.RowCnt, sizeof r.RowCnt, &r.RowCntLen) &&
           CsoBind(c, i, 12, SQL_C_SLONG, &r.PageCnt, sizeof r.PageCnt, &r.PageCntLen);
}

namespace {

// The row count of one listed table: CARDINALITY of its table statistics
// row on the statistics statement, -1 when it has none. 0 or 7500.
int16_t ListRowCount(CsoCall& c, const CSS_ODBC_ObjRec& t, CSS_ODBC_ObjExp& s, int32_t* count)
{
    // The statement stays bound to this record from table to table, so clearing it keeps the
    // previous table's count from being taken for this one.
    s = CSS_ODBC_ObjExp{};
    *count = -1;
    if (CsoStatistics(c, 1, t.Cid, t.Name, SQL_INDEX_UNIQUE) || CsoTableRowCount(c, 1, s, count))
        return RDB_DBMS_ERROR;
    // Closing instead of dropping keeps the bindings, and the statement is ready for the next
    // table.
    return CsoClose(c, 1);
}

}  // namespace

// Statement 0 walks the tables while statement 1, when row counts are wanted, is run once per
// table. Both are open at the same time, so the data source must allow two active statements.
int16_t CSSODBCV0210TLst(CSS_HCONN hCtlgConn, CSS_TLCtlRec* pTblLst)
{
    CsoCall c(kModule, "CSSODBCV0210TLst", "TblList Failure", hCtlgConn);
    CSS_TLCtlRec* q = pTblLst;
    CsoEntry(c, __LINE__, "%s.%s", q->CidName, q->TblName);
    // One type alone narrows the query; both or neither ask for tables and views together.
    bool tables = q->EleType1 == 'T', views = q->EleType2 == 'V';
    const char* types = QryType;
    if (tables && !views)
        types = QryTyp0;
    else if (views && !tables)
        types = QryTyp1;
    // Tested even when the request wants no row counts, since the statistics statement is bound in
    // either case.
    if (!c.Cb->GetStatsAvail)
        return CsoUnsupported(c, "ODBC Driver SQLStatistics");
    CSS_ODBC_ObjRec row{};
    CSS_ODBC_ObjExp stats{};
    // The request's patterns go unescaped: '%' and '_' act as wildcards.
    if (CsoOpen(c, 0) || CsoOpen(c, 1) || CsoTables(c, 0, q->CidName, q->TblName, types))
        return CsoFailTail(c, RDB_DBMS_ERROR, __LINE__);
    if (!CsoBindObjRec(c, 0, row))
        return CsoFailTail(c, CsoOdbcFail(c, 0, CSO_BINDCOL), __LINE__);
    // Bound once before the loop; CsoClose leaves these bindings in place.
    if (!CsoBindObjExp(c, 1, stats))
        return CsoFailTail(c, CsoOdbcFail(c, 1, CSO_BINDCOL), __LINE__);

    int32_t count = 0;
    s_CSSTblList** next = &q->pTblList;
    for (int f; (f = CsoFetch(c, 0)) != 0;) {
        if (f < 0)
            return CsoFailTail(c, RDB_DBMS_ERROR, __LINE__);
        int32_t rows = 0;
        // Runs before the element is allocated, so a failed count adds nothing to the list.
        if (q->SetRowCnt && ListRowCount(c, row, stats, &rows))
            return CsoFailTail(c, RDB_DBMS_ERROR, __LINE__);
        auto* e = static_cast<s_CSSTblList*>(CsoElement(q->hListHeap, sizeof(s_CSSTblList)));
        if (!e)
            return CsoNoElement(c, KQT_FAILED, __LINE__, "GetColEle Cid=%s,Tbl=%s", q->CidName, q->TblName);
        if (c.OwnerAllowed())
            CsoName(e->TblCreator, row.Cid, row.CidLen);
        CsoName(e->TblName, row.Name, row.NameLen);
        // Any type other than VIEW is listed as T, system tables included.
        e->TblType = std::strcmp(row.Type, "VIEW") == 0 ? 'V' : 'T';
        if (q->SetRowCnt)
            e->TblRowCount = rows;
        *next = e;
        // Appending through the link pointer keeps the order of the rows without walking the list.
        next = &e->pNext;
        ++count;
        row = CSS_ODBC_ObjRec{};
    }
    if (count == 0)
        return CsoNotFound(c, true, __LINE__, "Cid=%s,Tbl=%s", q->CidName, q->TblName);
    // Set only after the last row, so a list that failed partway does not get a new count.
    q->NumRecs = count;
    return CsoFinish(c, __LINE__);
}
