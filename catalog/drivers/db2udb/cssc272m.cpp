// cssc272m - the storage operations of the DB2 UDB driver: one table space
// by name (GSpc, request 17), all table spaces of the database (SLst,
// request 18) and the database signature (GSig, request 21).
#include "cssdbint.h"
#include "cssobj.h"
#include "cssspc.h"

namespace {

const char* AliasName(const s_CSS_IntDBAlias* a) { return a && a->pName ? a->pName : ""; }

// The operations add nothing to what the embedded SQL function fills.
template <class R>
int16_t Pass(Db2Op& op, CSS_HCONN conn, R* rec, int16_t request)
{
    if (int16_t rc = Db2ESql(conn, reinterpret_cast<uint8_t*>(rec), request))
        return Db2Fail(op, rc, __LINE__);
    return Db2Success(op, __LINE__, "Exit");
}

}  // namespace

int16_t Db2GSpc(CSS_HCONN hCtlgConn, CSS_TspRec* pBSpc)
{
    Db2Op op("cssc272m", "GSpc", "Get Tablespace Failure");
    Db2Entry(op, __LINE__, "%s.%s", AliasName(pBSpc->pDBA), pBSpc->Name);
    return Pass(op, hCtlgConn, pBSpc, DB2_RQ_GSPC);
}

int16_t Db2SLst(CSS_HCONN hCtlgConn, CSS_SLCtlRec* pSpcLst)
{
    Db2Op op("cssc272m", "SLst", "Get SpcList Failure");
    Db2Entry(op, __LINE__, "Entered");
    return Pass(op, hCtlgConn, pSpcLst, DB2_RQ_SLST);
}

int16_t Db2GSig(CSS_HCONN hCtlgConn, s_CSS_DBSigRec* pBSig)
{
    Db2Op op("cssc272m", "GSig", "Get Signature Failure");
    Db2Entry(op, __LINE__, "Conn=%08X", static_cast<unsigned>(reinterpret_cast<uintptr_t>(hCtlgConn)));
    return Pass(op, hCtlgConn, pBSig, DB2_RQ_GSIG);
}
