// csscd61m - the storage members of the DB2 for MVS driver built so far:
// GSig (request 21), the database signature of the connection: the label of
// the package's catalog row in the alias's collection. GSig writes its error
// record for every failure, 7071 included.
#include "cssd2int.h"

int16_t MvsGSig(CSS_HCONN hCtlgConn, s_CSS_DBSigRec* pBSig)
{
    MvsOp op(MVS_M_GSIG);
    MvsEntry(op, __LINE__, "Conn=%08X", static_cast<unsigned>(reinterpret_cast<uintptr_t>(hCtlgConn)));
    const int16_t rc = MvsESql(hCtlgConn, reinterpret_cast<uint8_t*>(pBSig), MVS_RQ_GSIG);
    return MvsExit(op, rc, __LINE__, true);
}
