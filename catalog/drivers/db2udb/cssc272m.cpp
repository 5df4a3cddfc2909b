// cssc272m - the storage operations of the DB2 UDB driver: one table space
// by name (GSpc, request 17), all table spaces of the database (SLst,
// request 18) and the database signature (GSig, request 21); the hooks of
// table spaces, clusters, buffer pools, storage groups, node groups and
// rollback segments.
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

// The storage members with nothing to do. A table space's cache entry is
// built from the request record; the others are never called, and their
// untyped records give no names to trace.
int16_t Db2IntTSP(void* /*pSpace*/, CSS_TspRec* pBSpc, int16_t /*phase*/)
{
    return Db2Hook("cssc272m", "IntTSP", __LINE__, "%s.%s", pBSpc ? pBSpc->Cid : "", pBSpc ? pBSpc->Name : "");
}

int16_t Db2DdlTSP(void*, void*, int16_t)
{
    Db2Op op("cssc272m", "DdlTSP", "Update Fields Failure");   // no entry trace
    return Db2Success(op, __LINE__);
}

int16_t Db2IntCLS(void*, void*, int16_t) { return Db2Hook("cssc272m", "IntCLS", __LINE__, "%s.%s", "", ""); }
int16_t Db2DdlCLS(void*, void*, int16_t) { return Db2Hook("cssc272m", "DdlCLS", __LINE__, "%s.%s", "", ""); }
int16_t Db2IntBUF(void*, void*, int16_t) { return Db2Hook("cssc272m", "IntBUF", __LINE__, "%s", ""); }
int16_t Db2DdlBUF(void*, void*, int16_t) { return Db2Hook("cssc272m", "DdlBUF", __LINE__, "%s", ""); }
int16_t Db2IntSTG(void*, void*, int16_t) { return Db2Hook("cssc272m", "IntSTG", __LINE__, "%s", ""); }
int16_t Db2DdlSTG(void*, void*, int16_t) { return Db2Hook("cssc272m", "DdlSTG", __LINE__, "%s", ""); }
int16_t Db2IntNOD(void*, void*, int16_t) { return Db2Hook("cssc272m", "IntNOD", __LINE__, "%s", ""); }
int16_t Db2DdlNOD(void*, void*, int16_t) { return Db2Hook("cssc272m", "DdlNOD", __LINE__, "%s", ""); }
int16_t Db2IntROL(void*, void*, int16_t) { return Db2Hook("cssc272m", "IntROL", __LINE__, "%s", ""); }
int16_t Db2DdlROL(void*, void*, int16_t) { return Db2Hook("cssc272m", "DdlROL", __LINE__, "%s", ""); }
