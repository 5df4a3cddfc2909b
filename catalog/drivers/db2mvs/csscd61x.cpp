// csscd61x - the DBMS services of the DB2 for MVS driver (ESrv): the
// dependency service (0x10000, request 23) reads the pairs of a creator's
// objects in which one depends on the other; any other service is accepted
// and does nothing.
#include "cssd2int.h"
#include "cssdep.h"
#include "cssobj.h"

#include <cstring>

int16_t MvsESrv(CSS_HCONN hCtlgConn, s_CSS_SrvRec* pSrv)
{
    MvsOp op(MVS_M_ESRV);
    MvsEntry(op, __LINE__, "SrvId=%ld", static_cast<long>(pSrv->SrvId));
    if (pSrv->SrvId != CSS_SRV_DEPENDENCIES)
        return MvsExit(op, 0, __LINE__);
    s_SrvAcqDep& d = pSrv->SrvReq.SrvAcqDep;
    if (d.pDepOwner && strnlen(d.pDepOwner, MVS_CID_MAX + 1) > MVS_CID_MAX)
        return MvsRefuse(op, __LINE__, d.pDepOwner, "", "creator over 8 characters");
    return MvsExit(op, MvsESql(hCtlgConn, reinterpret_cast<uint8_t*>(&d), MVS_RQ_DEPS), __LINE__);
}
