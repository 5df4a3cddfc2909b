// cssc272s - the creator list of the DB2 UDB driver (CLst, request 12): the
// schemas of the catalog by exact name or pattern.
#include "cssdbint.h"

int16_t Db2CLst(CSS_HCONN hCtlgConn, CSS_CLCtlRec* pCidLst)
{
    Db2Op op("cssc272s", "CLst", "CidList Failure");
    Db2Entry(op, __LINE__, "%s", pCidLst->CidName);
    if (int16_t rc = Db2ESql(hCtlgConn, reinterpret_cast<uint8_t*>(pCidLst), DB2_RQ_CLST))
        return Db2Fail(op, rc, __LINE__);
    return Db2Success(op, __LINE__);
}
