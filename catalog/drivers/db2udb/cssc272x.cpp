// cssc272x - the service request of the DB2 UDB driver: the dependencies of
// a creator's objects (service 0x10000, request 23), one element per
// dependency for catalog services' dependency graph. No other service is
// served: such a request reads and writes nothing.
#include "cssdbint.h"
#include "cssdep.h"
#include "cssobj.h"

int16_t Db2ESrv(CSS_HCONN hCtlgConn, s_CSS_SrvRec* pSrv)
{
    Db2Op op("cssc272x", "ESrv", "ExecSvc Failure");
    Db2Entry(op, __LINE__, "SrvId=%ld", static_cast<long>(pSrv->SrvId));
    if (pSrv->SrvId != CSS_SRV_DEPENDENCIES)
        return Db2Success(op, __LINE__, Db2ExitText("Exit Success"));
    if (int16_t rc = Db2ESql(hCtlgConn, reinterpret_cast<uint8_t*>(&pSrv->SrvReq), DB2_RQ_ESRV))
        return Db2FailKeep(op, rc, __LINE__);
    return Db2Success(op, __LINE__, Db2ExitText("Exit Success"));
}
