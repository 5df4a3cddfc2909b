// csscd61s - the creator list of the DB2 for MVS driver: CLst (request 12),
// the creators of the catalog's tables equal to or matching a creator id.
#include "cssd2int.h"

int16_t MvsCLst(CSS_HCONN hCtlgConn, CSS_CLCtlRec* pCidLst)
{
    MvsOp op(MVS_M_CLST);
    MvsEntry(op, __LINE__, "%s", pCidLst->CidName);
    if (const char* why = MvsNamesRefused(pCidLst->CidName, nullptr, pCidLst->SelMode, 1))
        return MvsRefuse(op, __LINE__, pCidLst->CidName, "", why);
    const int16_t rc = MvsESql(hCtlgConn, reinterpret_cast<uint8_t*>(pCidLst), MVS_RQ_CLST);
    return MvsExit(op, rc, __LINE__);
}
