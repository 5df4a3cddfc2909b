// cssc272p - the primary key operations of the DB2 UDB driver: a table's key
// (GPKd, request 6: its columns in key order and, with alternate data, its
// name), the tables that have one (PLst, request 10) and the internalise
// hook of a key catalog services built itself (IntPKD); the key's data
// definition hook (DdlPKD).
#include "cssdbint.h"
#include "cssobj.h"

#include <cstring>

namespace {

const char* TableName(const s_CSS_IntTbl* t) { return t && t->pTblName ? t->pTblName : ""; }

}  // namespace

int16_t Db2GPKd(CSS_HCONN hCtlgConn, CSS_PKRec* pBPKd)
{
    Db2Op op("cssc272p", "GPKd", "Get PKDEF Failure");
    const s_CSS_IntTbl* t = pBPKd->pTbl;
    Db2EntryOf(op, __LINE__, t ? t->pDBAlias : nullptr, t ? t->pCID : nullptr, TableName(t));
    if (int16_t rc = Db2ESql(hCtlgConn, reinterpret_cast<uint8_t*>(pBPKd), DB2_RQ_GPKD))
        return Db2Fail(op, rc, __LINE__);
    return Db2Success(op, __LINE__);
}

int16_t Db2PLst(CSS_HCONN hCtlgConn, CSS_PLCtlRec* pPkdLst)
{
    Db2Op op("cssc272p", "PLst", "Get PkdList Failure");
    Db2Entry(op, __LINE__, "%s.%s", pPkdLst->CidName, pPkdLst->TblName);
    if (!Db2SelModeOk(op, pPkdLst->SelMode))
        return Db2Fail(op, CSSERR_INFO_UNAVAIL, __LINE__);
    if (int16_t rc = Db2ESql(hCtlgConn, reinterpret_cast<uint8_t*>(pPkdLst), DB2_RQ_PLST))
        return Db2Fail(op, rc, __LINE__);
    return Db2Success(op, __LINE__);
}

int16_t Db2IntPKD(s_CSSIntPK* pPKD, void* pPKRec, int16_t phase)
{
    Db2Op op("cssc272p", "IntPKD", "Update Fields Failure");
    Db2Entry(op, __LINE__, "%s.%s", pPKD && pPKD->pCidName ? pPKD->pCidName : "",
             pPKD && pPKD->pName ? pPKD->pName : "");
    // Phase 1: a key catalog services built takes the name the table read gave.
    const s_CSS_IntTbl* t = phase == 1 && pPKRec ? static_cast<CSS_SetPKRec*>(pPKRec)->pTbl : nullptr;
    if (pPKD && t) {
        const char* name = Db2Aux(&t->DBMSAuxData)->pPKeyName;
        pPKD->pName = name;
        if (name)
            pPKD->SysName = std::strncmp(name, "SQL", 3) == 0;
    }
    return Db2Success(op, __LINE__);
}

// A key's data definition stays as catalog services built it.
int16_t Db2DdlPKD(s_CSSIntPK* pPKD, s_CSSDDL_PriKey* /*pBld*/, int16_t /*mode*/)
{
    return Db2Hook("cssc272p", "DdlPKD", __LINE__, "%s.%s", pPKD && pPKD->pCidName ? pPKD->pCidName : "",
                   pPKD && pPKD->pName ? pPKD->pName : "");
}
